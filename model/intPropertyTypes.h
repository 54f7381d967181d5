#pragma once
// Property types as the model's schema, samples and utilities see them (the property-type classes come with
// their own units).

#include "platform/rtl/Interface.h"

#include <cstdint>
#include <string>

namespace Rtl {
class TStrings;
}

namespace BaseModel {

// A property type (the property classes come with their own units).
struct IPropertyType : Rtl::IInterface {
    TN_INTERFACE(IPropertyType, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E15}");
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual std::string GetPropertyClass() = 0;
    virtual void SetPropertyClass(const std::string& value) = 0;
    virtual bool GetReadOnly() = 0;
};

struct ISamplePropertyType : IPropertyType {
    TN_INTERFACE(ISamplePropertyType, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E42}");
    virtual std::string GetAnalysisClass() = 0;
    virtual void SetAnalysisClass(const std::string& value) = 0;
    virtual bool GetIsChannelProperty() = 0;
    virtual void SetIsChannelProperty(bool value) = 0;
    virtual bool GetShowInSelector() = 0;
    virtual void SetShowInSelector(bool value) = 0;
    virtual bool GetShowInTable() = 0;
    virtual void SetShowInTable(bool value) = 0;
};

// A list of property types (class id "PropertyTypeList") with the alias strings of the properties.
struct IPropertyTypeList : Rtl::IInterface {
    TN_INTERFACE(IPropertyTypeList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E41}");
    virtual std::int32_t AddPropertyType(IPropertyType* type) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IPropertyType> GetItems(std::int32_t index) = 0;
    virtual Rtl::Intf<IPropertyType> FindByName(const std::string& typeName) = 0;
    virtual Rtl::Intf<IPropertyType> FindByPropertyClass(const std::string& classId) = 0;
    // alias=value pairs.
    virtual Rtl::TStrings* GetAliases() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};

} // namespace BaseModel
