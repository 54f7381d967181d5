/*
 * Declares a chain of property types and the properties they describe, joined through interfaces.
 * The base type handles creation, sorting and streaming; the sample type adds selector and table
 * settings, and below it the enumeration and integer types add value lists and numeric comparison.
 * Concrete types supply little more than their limits or type information. Chart code needs none
 * of these classes: it asks the adaptor, which finds a sample's property by type name and queries
 * it for a small interface such as ISampleWidthProperty.
 */
#pragma once
// Sample display preferences (colour, line width, line style, point style) as sample properties, their
// property types, the platform's colour texts, and the adaptor that hands the preferences to chart code by
// sample index or position.

#include "model/samples/impZDSample.h"
#include "model/samples/impZDSampleProperty.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

// ---- Property types (the base type classes the display preferences build on)

// A comparer of two items by this type's property (ascending or descending), handed out by property types as
// the opaque pointer of IEMComparable::GetComparisonMethod.
class TPropertyType;
// Lives inside a property type and carries only a back pointer and a direction. TPropertyType's
// constructor must set Type before use, as Compare follows it without a check.
struct TPropertyTypeComparer : TSampleItemComparer {
    TPropertyType* Type = nullptr;
    bool Descending = false;
    int Compare(Rtl::IInterface* a, Rtl::IInterface* b) override;
};

// Base of the property types: a named description that can create properties of the class given by
// FPropertyClass and compare them. Subclasses normally change sorting by overriding
// sortPropertyAscending alone.
class TPropertyType : public TEMRoot, public IPropertyType, public BaseRuntime::IRegisterable, public IEMComparable {
    TN_CLASS(TPropertyType, TEMRoot, IPropertyType, BaseRuntime::IRegisterable, IEMComparable)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    TPropertyType();
    std::string GetName() override { return FName; }
    // Stores the name without a notification. EquivalentTo, AfterLoad and the sample sort all
    // identify a type by this name, so changing it changes what they find.
    void SetName(const std::string& value) override { FName = value; }
    std::string GetPropertyClass() override { return FPropertyClass; }
    // No change notification.
    void SetPropertyClass(const std::string& value) override { FPropertyClass = value; }
    bool GetReadOnly() override { return FReadOnly; }
    void SetReadOnly(bool value) override { FReadOnly = value; }
    void ApplyDefaults(IProperty* property) override;
    Rtl::Intf<IProperty> CreateProperty(Rtl::IInterface* owner) override;

    std::int32_t GetRegistrationCount() override { return FRegistrationCount; }
    // Both counters return the value after the change, so a caller can see from the result when
    // the last registration has gone.
    std::int32_t DecRegistrationCount() override { return --FRegistrationCount; }
    std::int32_t IncRegistrationCount() override { return ++FRegistrationCount; }

    // Two ways: ascending (index 0) and descending (index 1).
    std::int16_t GetComparableCounts(const std::string& name) override { return 2; }
    void* GetComparisonMethod(const std::string& name, std::int16_t index) override;
    // Both items must be properties; their texts compared case-sensitively.
    virtual int sortPropertyAscending(Rtl::IInterface* a, Rtl::IInterface* b);
    // Not virtual on purpose of consistency: it negates the ascending result, so the two orders
    // are always mirror images. Overrides must therefore return small values such as -1, 0 and 1,
    // since the lowest int cannot be negated.
    int sortPropertyDescending(Rtl::IInterface* a, Rtl::IInterface* b) { return -sortPropertyAscending(a, b); }

    // Another property type of exactly the same name.
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    // Takes over the property class from another TPropertyType.
    void Assign(Rtl::TPersistent* source) override;
    // A type stored without its property class takes the class of the registered type of its name.
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    // Reads the name and property class; a class still empty afterwards is looked up in AfterLoad,
    // which needs the name to be in place.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FName;
    std::string FPropertyClass;
    // Read-only state and registration count belong to the live object: they are neither streamed
    // nor copied by Assign.
    bool FReadOnly = false;
    std::int32_t FRegistrationCount = 0;
    // Held by value, so GetComparisonMethod can return their addresses without allocating. Those
    // addresses are valid only while this type exists.
    TPropertyTypeComparer FAscending, FDescending;
};

// Adds where and in what order a sample property is shown, and whether it belongs to a channel.
// Sorting changes as well: given two samples, it first looks up each one's property of this type.
class TSamplePropertyType : public TPropertyType, public ISamplePropertyType {
    TN_CLASS(TSamplePropertyType, TPropertyType, ISamplePropertyType)
    TN_FORWARD_IINTERFACE(TPropertyType)
public:
    // This and the forwards through CreateProperty pass straight to TPropertyType, so a change of
    // behaviour belongs there.
    std::string GetName() override { return TPropertyType::GetName(); }
    void SetName(const std::string& v) override { TPropertyType::SetName(v); }
    std::string GetPropertyClass() override { return TPropertyType::GetPropertyClass(); }
    void SetPropertyClass(const std::string& v) override { TPropertyType::SetPropertyClass(v); }
    bool GetReadOnly() override { return TPropertyType::GetReadOnly(); }
    void SetReadOnly(bool v) override { TPropertyType::SetReadOnly(v); }
    void ApplyDefaults(IProperty* p) override { TPropertyType::ApplyDefaults(p); }
    Rtl::Intf<IProperty> CreateProperty(Rtl::IInterface* owner) override { return TPropertyType::CreateProperty(owner); }
    std::string GetAnalysisClass() override { return FAnalysisClass; }
    // Fixed at true; a type that must not be configured has to override it.
    bool GetCanConfigure() override { return true; }
    bool GetIsChannelProperty() override { return FIsChannelProperty; }
    std::uint8_t GetSelectorOrder() override { return FSelectorOrder; }
    bool GetShowInSelector() override { return FShowInSelector; }
    bool GetShowInTable() override { return FShowInTable; }
    std::uint8_t GetTableOrder() override { return FTableOrder; }
    // Each setter reports a change of its field's name.
    void SetAnalysisClass(const std::string& v) override;
    // Also affects sorting: a channel property is compared only while exactly one channel is
    // selected.
    void SetIsChannelProperty(bool v) override;
    void SetSelectorOrder(std::uint8_t v) override;
    void SetShowInSelector(bool v) override;
    void SetShowInTable(bool v) override;
    void SetTableOrder(std::uint8_t v) override;

    // Sample infos are compared by their properties of this type; other items as properties.
    int sortPropertyAscending(Rtl::IInterface* a, Rtl::IInterface* b) override;
    // Override point for comparing two values once the properties are found. sortPropertyAscending
    // calls it only with two non-null properties, so overrides need not handle samples or missing
    // values.
    virtual int sortSamplePropertyAscending(IProperty* a, IProperty* b);

    // Copies the base part and then all six settings, without raising Modified.
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FAnalysisClass;
    bool FIsChannelProperty = false;
    std::uint8_t FSelectorOrder = 0;
    // A newly made type is shown in both selector and table until told otherwise.
    bool FShowInSelector = true;
    bool FShowInTable = true;
    std::uint8_t FTableOrder = 0;
};

// Values of an enumeration: one description per identifier (carrying its ordinal), one colour per description.
class TEnumSamplePropertyType : public TSamplePropertyType, public IEnumPropertyType {
    TN_CLASS(TEnumSamplePropertyType, TSamplePropertyType, IEnumPropertyType)
    TN_FORWARD_IINTERFACE(TSamplePropertyType)
public:
    // Frees the description list.
    ~TEnumSamplePropertyType() override;
    // Fills the lists once the object is fully built, when the virtual GetEnumTypeInfo reaches the
    // concrete class.
    void Constructed() override;
    // Indexes are places in the description list from 0 to GetCount() - 1; others raise a range
    // error. The methods with Ord in their names work with stored ordinals instead.
    std::int32_t GetColors(std::int32_t index) override;
    std::int32_t GetCount() override;
    std::string GetDescriptions(std::int32_t index) override;
    // Abstract: each enumeration type names its type information.
    Rtl::PTypeInfo GetEnumTypeInfo() override;
    void DescriptionsToStrings(Rtl::TStrings* list) override;
    // Without regard to case; an unknown text is an index error.
    std::int32_t DescriptionToOrd(const std::string& text) override;
    bool HasDescription(const std::string& text) override;
    // Throws if the ordinal is unknown or has no colour; there is no fallback colour.
    std::int32_t OrdToColor(std::int32_t ordinal) override;
    std::string OrdToDescription(std::int32_t ordinal) override;

protected:
    // The enumeration's clear-text names, entry i carrying ordinal i; colour i the default colour i mod 12.
    virtual void InitProperties(Rtl::TStringList* descriptions, std::vector<std::int32_t>& colors);
    // Made on first use where the type information is only known after construction.
    void EnsureDescriptions();

    // Owned by this object and null until EnsureDescriptions runs. Each entry's object slot holds
    // an ordinal, not an object.
    Rtl::TStringList* FDescriptions = nullptr;
    // Parallel to FDescriptions: colour i belongs to description i, so an override of
    // InitProperties must fill both in the same order.
    std::vector<std::int32_t> FColors;
};

// Sorts by numeric value instead of text, and holds the default and limits of an integer property.
// The setters only store; they send no notification.
class TIntegerSamplePropertyType : public TSamplePropertyType, public IIntegerPropertyType {
    TN_CLASS(TIntegerSamplePropertyType, TSamplePropertyType, IIntegerPropertyType)
    TN_FORWARD_IINTERFACE(TSamplePropertyType)
public:
    std::int32_t GetDefaultValue() override { return FDefault; }
    std::int32_t GetMaxValue() override { return FMax; }
    std::int32_t GetMinValue() override { return FMin; }
    void SetDefaultValue(std::int32_t v) override { FDefault = v; }
    void SetMaxValue(std::int32_t v) override { FMax = v; }
    void SetMinValue(std::int32_t v) override { FMin = v; }
    // The texts as integers; a text that is not one counts as the default value.
    int sortSamplePropertyAscending(IProperty* a, IProperty* b) override;

protected:
    // Also the value that sorting gives to a text that is not a number.
    std::int32_t FDefault = 0;
    std::int32_t FMin = 0;
    std::int32_t FMax = 0;
};

// ---- Display preferences

enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// Unscoped like TPenStyle, so the enumerators of both share one namespace and no name may occur
// twice. The order fixes the ordinals, psRectangle 0 to psLeftTriangle 10, and must match the name
// list in the source file.
enum TSeriesPointerStyle : std::uint8_t {
    psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psStar, psDiamond, psSmallDot,
    psNothing, psLeftTriangle
};
Rtl::PTypeInfo PenStyleTypeInfo();
Rtl::PTypeInfo SeriesPointerStyleTypeInfo();

// The value ColorToString writes as "clDefault". The adaptor returns it when a sample has no
// colour property, so callers can tell that from a real colour.
inline constexpr std::int32_t clDefaultColor = 0x20000000;

namespace impSampleProperties {
// The platform's colour identifier ("clRed"), else "$" and eight upper-case hexadecimal digits.
std::string ColorToString(std::int32_t color);
// An identifier (any case), "$" and hexadecimal digits, or a decimal number; false for anything else.
bool StringToColor(const std::string& text, std::int32_t& color);
} // namespace impSampleProperties

// Lets the adaptor read a colour as a number without knowing the property class or parsing its
// text.
struct ISampleColorProperty : Rtl::IInterface {
    TN_INTERFACE(ISampleColorProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E70}");
    virtual std::int32_t GetColor() = 0;
    virtual void SetColor(std::int32_t color) = 0;
};
// The width as an integer; the adaptor uses 1 where a sample has no property with this interface.
struct ISampleWidthProperty : Rtl::IInterface {
    TN_INTERFACE(ISampleWidthProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E71}");
    virtual std::int32_t GetWidth() = 0;
    virtual void SetWidth(std::int32_t width) = 0;
};
// Styles travel as plain integers holding TPenStyle ordinals, for example 1 for psDash.
struct ISampleLineStyleProperty : Rtl::IInterface {
    TN_INTERFACE(ISampleLineStyleProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E72}");
    virtual std::int32_t GetStyle() = 0;
    virtual void SetStyle(std::int32_t style) = 0;
};
// Has the same methods as the line style interface but its own id, so a query cannot mistake one
// style for the other. The integers here are TSeriesPointerStyle ordinals.
struct ISamplePointStyleProperty : Rtl::IInterface {
    TN_INTERFACE(ISamplePointStyleProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E73}");
    virtual std::int32_t GetStyle() = 0;
    virtual void SetStyle(std::int32_t style) = 0;
};

// Holds a colour number and offers it as text for editing and streaming. Its starting value
// depends on the sample's position, not on a default stored in a type.
class TSampleColorProperty : public TSampleProperty, public ISampleColorProperty, public IColorAwareProperty {
    TN_CLASS(TSampleColorProperty, TSampleProperty, ISampleColorProperty, IColorAwareProperty)
    TN_FORWARD_IINTERFACE(TSampleProperty)
public:
    std::int32_t GetColor() override { return FColor; }
    // The route for edits, which notifies on a real change; loading and Assign set the field
    // directly.
    void SetColor(std::int32_t color) override;
    // Gives a colour name where one exists and hexadecimal otherwise, in a form StringToColor
    // accepts again.
    std::string GetAsString() override { return impSampleProperties::ColorToString(FColor); }
    void SetAsString(const std::string& text) override;
    bool IsValidString(const std::string& text, std::string& message) override;
    std::string GetDisplayString() { return "(Color)"; }
    // A colour never counts as default, even when ApplyDefault has just chosen it; updateDefault
    // keeps the inherited flag in line with that.
    bool GetIsDefault() override { return false; }
    void updateDefault() override { FIsDefault = false; }
    bool GetIsReplicated() override { return false; }
    void ApplyDefault() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // Mid grey, the same value LoadFromStream uses when it finds no usable colour. It remains
    // until a colour is set or a position of 0 or more supplies one.
    std::int32_t FColor = 0x808080;
};

// The value lives in the inherited FValue, so the width interface and the integer property share
// one number.
class TSampleWidthProperty : public TIntegerSampleProperty, public ISampleWidthProperty {
    TN_CLASS(TSampleWidthProperty, TIntegerSampleProperty, ISampleWidthProperty)
    TN_FORWARD_IINTERFACE(TIntegerSampleProperty)
public:
    // LoadFromStream branches on the version it is given: 1 reads the separate "Width" entry, 5
    // relies on the base class alone.
    static std::uint16_t StaticClassVersion() { return 5; }
    std::int32_t GetWidth() override { return FValue; }
    // Goes through the inherited SetInteger rather than writing FValue, so both ways of setting
    // the width share one path.
    void SetWidth(std::int32_t width) override { SetInteger(width); }
    std::string GetPropertyName() override { return "Width"; }
    bool GetIsReplicated() override { return false; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
};

// Common base of the line and point styles; it only switches replication off for both.
class TSampleStyleProperty : public TEnumSampleProperty {
    TN_CLASS(TSampleStyleProperty, TEnumSampleProperty)
public:
    bool GetIsReplicated() override { return false; }
};

class TSampleLineStyleProperty : public TSampleStyleProperty, public ISampleLineStyleProperty {
    TN_CLASS(TSampleLineStyleProperty, TSampleStyleProperty, ISampleLineStyleProperty)
    TN_FORWARD_IINTERFACE(TSampleStyleProperty)
public:
    // The interface's style is the inherited enumeration ordinal, so setting either one changes
    // the other.
    std::int32_t GetStyle() override { return FOrdinal; }
    void SetStyle(std::int32_t style) override { SetAsOrdinal(style); }
    // Equals the adaptor's fallback, so a sample at the default and one without the property are
    // drawn with the same line.
    std::int32_t GetDefaultOrdinal() override { return psSolid; }
    std::string GetPropertyName() override { return "LineStyle"; }
};

class TSamplePointStyleProperty : public TSampleStyleProperty, public ISamplePointStyleProperty {
    TN_CLASS(TSamplePointStyleProperty, TSampleStyleProperty, ISamplePointStyleProperty)
    TN_FORWARD_IINTERFACE(TSampleStyleProperty)
public:
    std::int32_t GetStyle() override { return FOrdinal; }
    void SetStyle(std::int32_t style) override { SetAsOrdinal(style); }
    // Ordinal 9, no marker. The adaptor returns the same for a sample without this property;
    // change both together.
    std::int32_t GetDefaultOrdinal() override { return psNothing; }
    std::string GetPropertyName() override { return "PointStyle"; }
};

class TSampleWidthPropertyType : public TIntegerSamplePropertyType {
    TN_CLASS(TSampleWidthPropertyType, TIntegerSamplePropertyType)
public:
    // Widths run from 1 to 50 with a default of 1. Through the inherited sort, a width text that
    // is not a number is ordered as 1.
    TSampleWidthPropertyType() {
        FDefault = 1;
        FMin = 1;
        FMax = 50;
    }
};
class TSampleLineStylePropertyType : public TEnumSamplePropertyType {
    TN_CLASS(TSampleLineStylePropertyType, TEnumSamplePropertyType)
public:
    // Called through EnsureDescriptions to build the list; without this override the base version
    // throws.
    Rtl::PTypeInfo GetEnumTypeInfo() override { return PenStyleTypeInfo(); }
};
class TSamplePointStylePropertyType : public TEnumSamplePropertyType {
    TN_CLASS(TSamplePointStylePropertyType, TEnumSamplePropertyType)
public:
    // Supplies eleven names, so each marker gets a different entry of the twelve default colours;
    // a thirteenth name would start the rotation again.
    Rtl::PTypeInfo GetEnumTypeInfo() override { return SeriesPointerStyleTypeInfo(); }
};

// ---- The adaptor for chart code

struct ISampleDecorationAware : Rtl::IInterface {
    // Most calls take a sample index from 0 to GetCount() - 1. GetSampleColorByPosition takes the
    // sample's position value instead, which need not equal its index.
    TN_INTERFACE(ISampleDecorationAware, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E74}");
    virtual std::int32_t GetCount() = 0;
    virtual std::int32_t GetSampleColor(std::int32_t index) = 0;
    virtual std::int32_t GetSampleColorByPosition(std::int32_t position) = 0;
    virtual std::int32_t GetLineStyle(std::int32_t index) = 0;
    virtual std::int32_t GetLineWidth(std::int32_t index) = 0;
    virtual std::int32_t GetPointStyle(std::int32_t index) = 0;
};
struct ISampleColorAware : Rtl::IInterface {
    // A narrower interface for callers that need only colours by index. The adaptor answers it and
    // ISampleDecorationAware with the same GetSampleColor.
    TN_INTERFACE(ISampleColorAware, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E75}");
    virtual std::int32_t GetSampleColor(std::int32_t index) = 0;
};

// Stores no display values itself: each call looks the property up again, so a changed colour or
// style shows at the next call.
class TSampleDecoratorAdaptor : public Rtl::TInterfacedObject, public ISampleDecorationAware, public ISampleColorAware {
    TN_CLASS(TSampleDecoratorAdaptor, Rtl::TInterfacedObject, ISampleDecorationAware, ISampleColorAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // A null source is allowed: the count is then 0 and the getters return their defaults.
    explicit TSampleDecoratorAdaptor(IAnlsAndSampleInfo* info = nullptr) : FInfo(info) {}
    std::int32_t GetCount() override;
    std::int32_t GetSampleColor(std::int32_t index) override;
    std::int32_t GetSampleColorByPosition(std::int32_t position) override;
    std::int32_t GetLineStyle(std::int32_t index) override;
    std::int32_t GetLineWidth(std::int32_t index) override;
    std::int32_t GetPointStyle(std::int32_t index) override;

private:
    // Shared lookup behind the getters. A null result means there is nothing to read, and each
    // getter then picks its own default.
    Rtl::Intf<IProperty> PropertyOf(std::int32_t index, const std::string& typeName);
    // Held through an interface reference rather than a bare pointer, so the adaptor keeps its own
    // hold on the source.
    Rtl::Intf<IAnlsAndSampleInfo> FInfo;
};

} // namespace BaseModel
