#pragma once
// Property types as the model's schema, samples and utilities see them (the property-type classes come with
// their own units).

#include "platform/rtl/Interface.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>

namespace Rtl {
class TStrings;
}

namespace BaseModel {

struct IExperimentDataSource;
struct IPropertyList;

// A set of integers (channel indexes, for instance).
struct IEMIntegerSet : Rtl::IInterface {
    TN_INTERFACE(IEMIntegerSet, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E40}");
    virtual std::int32_t GetCount() = 0;
    // The member at that index (0 .. GetCount() - 1), in ascending order.
    virtual std::int32_t GetItems(std::int32_t index) = 0;
};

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

// A property of a model object: typed value with a text form, bound to its property type.
struct IProperty : Rtl::IInterface {
    TN_INTERFACE(IProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E60}");
    virtual Rtl::Intf<IPropertyType> GetPropertyType() = 0;
    virtual void SetPropertyType(IPropertyType* type) = 0;
    // The type's name, else the stored name.
    virtual std::string GetPropertyTypeName() = 0;
    virtual std::string GetAsString() = 0;
    virtual void SetAsString(const std::string& text) = 0;
    virtual bool IsValidString(const std::string& text, std::string& message) = 0;
    // EEMException 1048 with the reason when IsValidString refuses.
    virtual void ValidateString(const std::string& text) = 0;
    virtual bool GetReadOnly() = 0;
    virtual bool IsEquivalentString(const std::string& text) = 0;
};

// Enumeration property types: descriptions, ordinals and colours of the values.
struct IEnumPropertyType : Rtl::IInterface {
    TN_INTERFACE(IEnumPropertyType, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E61}");
    virtual Rtl::PTypeInfo GetEnumTypeInfo() = 0;
    virtual std::int32_t DescriptionToOrd(const std::string& text) = 0;
    virtual bool HasDescription(const std::string& text) = 0;
    virtual std::int32_t OrdToColor(std::int32_t ordinal) = 0;
    virtual std::string OrdToDescription(std::int32_t ordinal) = 0;
};

struct IIntegerPropertyType : Rtl::IInterface {
    TN_INTERFACE(IIntegerPropertyType, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E62}");
    virtual std::int32_t GetDefaultValue() = 0;
    virtual std::int32_t GetMaxValue() = 0;
    virtual std::int32_t GetMinValue() = 0;
    virtual void SetDefaultValue(std::int32_t value) = 0;
    virtual void SetMaxValue(std::int32_t value) = 0;
    virtual void SetMinValue(std::int32_t value) = 0;
};

// The properties of one model object, one per property type (class id "PropertyList").
struct IPropertyList : Rtl::IInterface {
    TN_INTERFACE(IPropertyList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E95}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IProperty> GetItems(std::int32_t index) = 0;
    // The property of that type name; nil when there is none.
    virtual Rtl::Intf<IProperty> GetValues(const std::string& typeName) = 0;
    virtual std::int32_t AddProperty(IProperty* property) = 0;
    virtual void ApplyDefaults() = 0;
    virtual Rtl::Intf<IProperty> PropertyByType(IPropertyType* type) = 0;
};

// The properties of one sample: the sample's own and, per detection channel, a list of channel properties.
struct ISampleInfo : Rtl::IInterface {
    TN_INTERFACE(ISampleInfo, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E6C}");
    // The master's position for a replicate, else the own position; cached.
    virtual std::int32_t GetBasePosition() = 0;
    virtual Rtl::Intf<IPropertyList> GetChannelProperties(std::int32_t channel) = 0;
    virtual std::int32_t GetChannelPropertiesCount() = 0;
    virtual std::int32_t GetContainerPosition() = 0;
    virtual Rtl::Intf<IPropertyTypeList> GetDefaultChannelPropertyTypes() = 0;
    virtual Rtl::Intf<IPropertyTypeList> GetDefaultSamplePropertyTypes() = 0;
    virtual IExperimentDataSource* GetExpData() = 0;
    virtual Rtl::Intf<IPropertyList> GetSampleProperties() = 0;
    virtual void SetChannelPropertiesCount(std::int32_t value) = 0;
    virtual void SetContainerPosition(std::int32_t value) = 0;
    virtual void SetDefaultChannelPropertyTypes(IPropertyTypeList* types) = 0;
    virtual void SetDefaultSamplePropertyTypes(IPropertyTypeList* types) = 0;
    virtual void SetExpData(IExperimentDataSource* data) = 0;
    // Tells the sample's properties about a changed property of this or another sample.
    virtual void NotifyPropertyChanged(IProperty* changed, bool isReplicate) = 0;
    virtual Rtl::Intf<IProperty> PropertyByType(IPropertyType* type) = 0;
    // The property of that type (channel -1: the sample's own), made when the schema knows the type; nil when
    // there is none.
    virtual Rtl::Intf<IProperty> PropertyByType(const std::string& typeName, std::int32_t channel) = 0;
};

// The analysis-and-sample information of an experiment, as far as properties and the display adaptor use it.
struct IAnlsAndSampleInfo : Rtl::IInterface {
    TN_INTERFACE(IAnlsAndSampleInfo, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E63}");
    virtual std::int32_t GetSampleInfoCount() = 0;
    // Sample information for that many positions.
    virtual void SetSampleInfoCount(std::int32_t count) = 0;
    virtual Rtl::Intf<ISampleInfo> GetSampleInfo(std::int32_t index) = 0;
    virtual Rtl::Intf<IPropertyTypeList> GetAvailableAnalysisPropertyTypes() = 0;
    virtual Rtl::Intf<IPropertyTypeList> GetAvailableSamplePropertyTypes() = 0;
    // The sample information whose position text is that text; nil when none.
    virtual Rtl::Intf<ISampleInfo> FindSampleInfo(const std::string& positionText) = 0;
    // The indexes of the channels the user has selected; nil or empty when none is.
    virtual Rtl::Intf<IEMIntegerSet> GetSelectedChannels() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};

} // namespace BaseModel
