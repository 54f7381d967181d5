#pragma once
// Sample display preferences (colour, line width, line style, point style) as sample properties, their
// property types, the platform's colour texts, and the adaptor that hands the preferences to chart code by
// sample index or position.

#include "model/samples/impZDSampleProperty.h"

#include <cstdint>
#include <string>

namespace BaseModel {

// ---- Property types (the base type classes the display preferences build on)

class TPropertyType : public TEMRoot, public IPropertyType {
    TN_CLASS(TPropertyType, TEMRoot, IPropertyType)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    std::string GetName() override { return FName; }
    void SetName(const std::string& value) override { FName = value; }
    std::string GetPropertyClass() override { return FPropertyClass; }
    void SetPropertyClass(const std::string& value) override { FPropertyClass = value; }
    bool GetReadOnly() override { return false; }
    // A new property of the type's class, bound to the type.
    Rtl::Intf<IProperty> CreateProperty(IEMRoot* owner);

private:
    std::string FName;
    std::string FPropertyClass;
};

class TSamplePropertyType : public TPropertyType, public ISamplePropertyType, public BaseRuntime::IRegisterable {
    TN_CLASS(TSamplePropertyType, TPropertyType, ISamplePropertyType, BaseRuntime::IRegisterable)
    TN_FORWARD_IINTERFACE(TPropertyType)
public:
    std::string GetName() override { return TPropertyType::GetName(); }
    void SetName(const std::string& v) override { TPropertyType::SetName(v); }
    std::string GetPropertyClass() override { return TPropertyType::GetPropertyClass(); }
    void SetPropertyClass(const std::string& v) override { TPropertyType::SetPropertyClass(v); }
    bool GetReadOnly() override { return TPropertyType::GetReadOnly(); }
    std::string GetAnalysisClass() override { return FAnalysisClass; }
    void SetAnalysisClass(const std::string& v) override { FAnalysisClass = v; }
    bool GetIsChannelProperty() override { return FIsChannelProperty; }
    void SetIsChannelProperty(bool v) override { FIsChannelProperty = v; }
    bool GetShowInSelector() override { return FShowInSelector; }
    void SetShowInSelector(bool v) override { FShowInSelector = v; }
    bool GetShowInTable() override { return FShowInTable; }
    void SetShowInTable(bool v) override { FShowInTable = v; }
    std::int32_t GetRegistrationCount() override { return FRegistrationCount; }
    std::int32_t DecRegistrationCount() override { return --FRegistrationCount; }
    std::int32_t IncRegistrationCount() override { return ++FRegistrationCount; }

private:
    std::string FAnalysisClass;
    bool FIsChannelProperty = false;
    bool FShowInSelector = true;
    bool FShowInTable = true;
    std::int32_t FRegistrationCount = 0;
};

// Values of an enumeration, described by their identifiers.
class TEnumSamplePropertyType : public TSamplePropertyType, public IEnumPropertyType {
    TN_CLASS(TEnumSamplePropertyType, TSamplePropertyType, IEnumPropertyType)
    TN_FORWARD_IINTERFACE(TSamplePropertyType)
public:
    std::int32_t DescriptionToOrd(const std::string& text) override;
    bool HasDescription(const std::string& text) override;
    std::int32_t OrdToColor(std::int32_t ordinal) override;
    std::string OrdToDescription(std::int32_t ordinal) override;
};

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

protected:
    std::int32_t FDefault = 0;
    std::int32_t FMin = 0;
    std::int32_t FMax = 0;
};

// ---- Display preferences

enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TSeriesPointerStyle : std::uint8_t {
    psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psStar, psDiamond, psSmallDot,
    psNothing, psLeftTriangle
};
Rtl::PTypeInfo PenStyleTypeInfo();
Rtl::PTypeInfo SeriesPointerStyleTypeInfo();

inline constexpr std::int32_t clDefaultColor = 0x20000000;

namespace impSampleProperties {
// The platform's colour identifier ("clRed"), else "$" and eight upper-case hexadecimal digits.
std::string ColorToString(std::int32_t color);
// An identifier (any case), "$" and hexadecimal digits, or a decimal number; false for anything else.
bool StringToColor(const std::string& text, std::int32_t& color);
} // namespace impSampleProperties

struct ISampleColorProperty : Rtl::IInterface {
    TN_INTERFACE(ISampleColorProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E70}");
    virtual std::int32_t GetColor() = 0;
    virtual void SetColor(std::int32_t color) = 0;
};
struct ISampleWidthProperty : Rtl::IInterface {
    TN_INTERFACE(ISampleWidthProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E71}");
    virtual std::int32_t GetWidth() = 0;
    virtual void SetWidth(std::int32_t width) = 0;
};
struct ISampleLineStyleProperty : Rtl::IInterface {
    TN_INTERFACE(ISampleLineStyleProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E72}");
    virtual std::int32_t GetStyle() = 0;
    virtual void SetStyle(std::int32_t style) = 0;
};
struct ISamplePointStyleProperty : Rtl::IInterface {
    TN_INTERFACE(ISamplePointStyleProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E73}");
    virtual std::int32_t GetStyle() = 0;
    virtual void SetStyle(std::int32_t style) = 0;
};

class TSampleColorProperty : public TSampleProperty, public ISampleColorProperty, public IColorAwareProperty {
    TN_CLASS(TSampleColorProperty, TSampleProperty, ISampleColorProperty, IColorAwareProperty)
    TN_FORWARD_IINTERFACE(TSampleProperty)
public:
    std::int32_t GetColor() override { return FColor; }
    void SetColor(std::int32_t color) override;
    std::string GetAsString() override { return impSampleProperties::ColorToString(FColor); }
    void SetAsString(const std::string& text) override;
    bool IsValidString(const std::string& text, std::string& message) override;
    std::string GetDisplayString() { return "(Color)"; }
    bool GetIsDefault() override { return false; }
    void updateDefault() override { FIsDefault = false; }
    bool GetIsReplicated() override { return false; }
    void ApplyDefault() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::int32_t FColor = 0x808080;
};

class TSampleWidthProperty : public TIntegerSampleProperty, public ISampleWidthProperty {
    TN_CLASS(TSampleWidthProperty, TIntegerSampleProperty, ISampleWidthProperty)
    TN_FORWARD_IINTERFACE(TIntegerSampleProperty)
public:
    static std::uint16_t StaticClassVersion() { return 5; }
    std::int32_t GetWidth() override { return FValue; }
    void SetWidth(std::int32_t width) override { SetInteger(width); }
    std::string GetPropertyName() override { return "Width"; }
    bool GetIsReplicated() override { return false; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
};

class TSampleStyleProperty : public TEnumSampleProperty {
    TN_CLASS(TSampleStyleProperty, TEnumSampleProperty)
public:
    bool GetIsReplicated() override { return false; }
};

class TSampleLineStyleProperty : public TSampleStyleProperty, public ISampleLineStyleProperty {
    TN_CLASS(TSampleLineStyleProperty, TSampleStyleProperty, ISampleLineStyleProperty)
    TN_FORWARD_IINTERFACE(TSampleStyleProperty)
public:
    std::int32_t GetStyle() override { return FOrdinal; }
    void SetStyle(std::int32_t style) override { SetAsOrdinal(style); }
    std::int32_t GetDefaultOrdinal() override { return psSolid; }
    std::string GetPropertyName() override { return "LineStyle"; }
};

class TSamplePointStyleProperty : public TSampleStyleProperty, public ISamplePointStyleProperty {
    TN_CLASS(TSamplePointStyleProperty, TSampleStyleProperty, ISamplePointStyleProperty)
    TN_FORWARD_IINTERFACE(TSampleStyleProperty)
public:
    std::int32_t GetStyle() override { return FOrdinal; }
    void SetStyle(std::int32_t style) override { SetAsOrdinal(style); }
    std::int32_t GetDefaultOrdinal() override { return psNothing; }
    std::string GetPropertyName() override { return "PointStyle"; }
};

class TSampleWidthPropertyType : public TIntegerSamplePropertyType {
    TN_CLASS(TSampleWidthPropertyType, TIntegerSamplePropertyType)
public:
    TSampleWidthPropertyType() {
        FDefault = 1;
        FMin = 1;
        FMax = 50;
    }
};
class TSampleLineStylePropertyType : public TEnumSamplePropertyType {
    TN_CLASS(TSampleLineStylePropertyType, TEnumSamplePropertyType)
public:
    Rtl::PTypeInfo GetEnumTypeInfo() override { return PenStyleTypeInfo(); }
};
class TSamplePointStylePropertyType : public TEnumSamplePropertyType {
    TN_CLASS(TSamplePointStylePropertyType, TEnumSamplePropertyType)
public:
    Rtl::PTypeInfo GetEnumTypeInfo() override { return SeriesPointerStyleTypeInfo(); }
};

// ---- The adaptor for chart code

struct ISampleDecorationAware : Rtl::IInterface {
    TN_INTERFACE(ISampleDecorationAware, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E74}");
    virtual std::int32_t GetCount() = 0;
    virtual std::int32_t GetSampleColor(std::int32_t index) = 0;
    virtual std::int32_t GetSampleColorByPosition(std::int32_t position) = 0;
    virtual std::int32_t GetLineStyle(std::int32_t index) = 0;
    virtual std::int32_t GetLineWidth(std::int32_t index) = 0;
    virtual std::int32_t GetPointStyle(std::int32_t index) = 0;
};
struct ISampleColorAware : Rtl::IInterface {
    TN_INTERFACE(ISampleColorAware, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E75}");
    virtual std::int32_t GetSampleColor(std::int32_t index) = 0;
};

class TSampleDecoratorAdaptor : public Rtl::TInterfacedObject, public ISampleDecorationAware, public ISampleColorAware {
    TN_CLASS(TSampleDecoratorAdaptor, Rtl::TInterfacedObject, ISampleDecorationAware, ISampleColorAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TSampleDecoratorAdaptor(IAnlsAndSampleInfo* info = nullptr) : FInfo(info) {}
    std::int32_t GetCount() override;
    std::int32_t GetSampleColor(std::int32_t index) override;
    std::int32_t GetSampleColorByPosition(std::int32_t position) override;
    std::int32_t GetLineStyle(std::int32_t index) override;
    std::int32_t GetLineWidth(std::int32_t index) override;
    std::int32_t GetPointStyle(std::int32_t index) override;

private:
    Rtl::Intf<IProperty> PropertyOf(std::int32_t index, const std::string& typeName);
    Rtl::Intf<IAnlsAndSampleInfo> FInfo;
};

} // namespace BaseModel
