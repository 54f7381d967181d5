#pragma once
// Property types as the model's schema, samples and utilities see them (the property-type classes come with
// their own units).

#include "platform/rtl/Interface.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>

namespace Rtl {
class TStrings;
}

namespace BaseModel {

struct IExperimentDataSource;
struct IPropertyList;
struct IProperty;
struct IDetectionFormat;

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
    // The operations below came later; their defaults raise EEMException 1049 "... is not offered by this
    // object", so property types of older code need not answer them.
    virtual void SetReadOnly(bool value);
    // Binds the property to this type and applies the property's defaults.
    virtual void ApplyDefaults(IProperty* property);
    // A new property of the type's class, bound to the type and with its defaults; changes of the property
    // reach the owner when one is given.
    virtual Rtl::Intf<IProperty> CreateProperty(Rtl::IInterface* owner);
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
    // Later operations (defaults raise 1049).
    virtual bool GetCanConfigure();
    virtual std::uint8_t GetSelectorOrder();
    virtual void SetSelectorOrder(std::uint8_t value);
    virtual std::uint8_t GetTableOrder();
    virtual void SetTableOrder(std::uint8_t value);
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
    // Later operations (defaults raise 1049).
    // Types of the source found here under another name (through an alias) take the source's name; the others
    // are added.
    virtual void AddProperties(IPropertyTypeList* source);
    // A new property list (class id "PropertyList") with one property per type, in order.
    virtual Rtl::Intf<IPropertyList> CreateProperties(Rtl::IInterface* owner);
    // The first type of exactly that name, taken out of the list; nil when none.
    virtual Rtl::Intf<IPropertyType> DeleteProperty(const std::string& name);
    virtual std::int32_t IndexOfName(const std::string& name);
    // At the position clamped to 0..count; a list that owns its items takes a copy of the type.
    virtual void InsertProperty(IPropertyType* type, std::int32_t position);
    virtual bool GetOwnsItems();
    virtual void SetOwnsItems(bool value);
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

// What a property type uses to bind a property to itself.
struct IPropertyEx : Rtl::IInterface {
    TN_INTERFACE(IPropertyEx, "{AE299458-4A56-45BD-99CA-F74C1E32BF4A}");
    virtual void SetPropertyType(IPropertyType* type) = 0;
};

// Enumeration property types: descriptions, ordinals and colours of the values.
struct IEnumPropertyType : Rtl::IInterface {
    TN_INTERFACE(IEnumPropertyType, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E61}");
    virtual Rtl::PTypeInfo GetEnumTypeInfo() = 0;
    virtual std::int32_t DescriptionToOrd(const std::string& text) = 0;
    virtual bool HasDescription(const std::string& text) = 0;
    virtual std::int32_t OrdToColor(std::int32_t ordinal) = 0;
    virtual std::string OrdToDescription(std::int32_t ordinal) = 0;
    // Later operations (defaults raise 1049).
    virtual std::int32_t GetColors(std::int32_t index);
    virtual std::int32_t GetCount();
    virtual std::string GetDescriptions(std::int32_t index);
    // The list receives every description.
    virtual void DescriptionsToStrings(Rtl::TStrings* list);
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
    // Later operations (defaults raise 1049).
    // The first property whose type object has exactly that name (properties without a type are passed by).
    virtual Rtl::Intf<IProperty> PropertyByTypeName(const std::string& typeName);
    virtual void RemoveProperty(IProperty* property);
    // Kept in the order of the type names while sorted; duplicates of a type name as the mode says.
    virtual bool GetSorted();
    virtual void SetSorted(bool value);
    virtual Rtl::TDuplicates GetDuplicates();
    virtual void SetDuplicates(Rtl::TDuplicates value);
    // Change reports held back until the matching end (nested).
    virtual void BeginUpdate();
    virtual void EndUpdate();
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
    // Later operations (defaults raise 1049).
    // The detection format's active channels; 0 and empty names without a format or outside the range.
    virtual std::int32_t GetActiveChannelCount();
    virtual std::string GetActiveChannelName(std::int32_t index);
    virtual Rtl::Intf<IPropertyList> GetAnalysisProperties();
    virtual Rtl::Intf<IDetectionFormat> GetDetectionFormat();
    // The sample information list (an ISampleInfoList of the samples' unit).
    virtual Rtl::Intf<Rtl::IInterface> GetSampleInfoList();
    virtual std::string GetVisibleSelectorFilter();
    virtual std::string GetVisibleWorkflow();
    // Follows the format's active channels and selects them all; reports "DetectionFormat".
    virtual void SetDetectionFormat(IDetectionFormat* format);
    virtual void SetVisibleSelectorFilter(const std::string& value);
    virtual void SetVisibleWorkflow(const std::string& value);
    virtual void EnableParentNotification();
    virtual void InhibitParentNotification();
    // The first sample information whose property of that type (channel -1: the sample's own) has exactly the
    // text; nil when none.
    virtual Rtl::Intf<ISampleInfo> FindSampleInfoByProperty(const std::string& typeName, const std::string& text,
                                                            std::int32_t channel);
    virtual Rtl::Intf<ISampleInfo> FindSampleInfoAt(std::int32_t position);
    virtual bool HasPosAsStr(const std::string& text);
    // Available property types become read-only unless the logged-in user may modify them.
    virtual void UpdatePropertyTypeReadOnly(bool checkExperiment);
    // The available sample property types shown in the selector (table), in their order; kept until a change.
    virtual Rtl::Intf<IPropertyTypeList> VisibleSelectorSamplePropertyTypes();
    virtual Rtl::Intf<IPropertyTypeList> VisibleTableSamplePropertyTypes();
};

} // namespace BaseModel
