#include "model/samples/impSampleProperties.h"

#include "model/uModelClassIds.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <cstdio>
#include <cstdlib>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

TN_ENUM_TYPEINFO(TPenStyle, "TPenStyle",
                 {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"});
TN_ENUM_TYPEINFO(TSeriesPointerStyle, "TSeriesPointerStyle",
                 {"psRectangle", "psCircle", "psTriangle", "psDownTriangle", "psCross", "psDiagCross", "psStar",
                  "psDiamond", "psSmallDot", "psNothing", "psLeftTriangle"});

Rtl::PTypeInfo PenStyleTypeInfo() { return Rtl::TypeInfo<TPenStyle>(); }
Rtl::PTypeInfo SeriesPointerStyleTypeInfo() { return Rtl::TypeInfo<TSeriesPointerStyle>(); }

// ---- Property types

Intf<IProperty> TPropertyType::CreateProperty(IEMRoot* owner) {
    Intf<IProperty> property =
        Rtl::As<IProperty>(intDUDuvModelSvc::ExpModel()->CreateObject(FPropertyClass, owner, std::string()));
    property->SetPropertyType(this);
    return property;
}

std::int32_t TEnumSamplePropertyType::DescriptionToOrd(const std::string& text) {
    return Rtl::GetEnumValue(GetEnumTypeInfo(), text);
}
bool TEnumSamplePropertyType::HasDescription(const std::string& text) {
    return GetEnumTypeInfo() && Rtl::GetEnumValue(GetEnumTypeInfo(), text) >= 0;
}
std::int32_t TEnumSamplePropertyType::OrdToColor(std::int32_t ordinal) {
    return DefaultColors[static_cast<std::size_t>((ordinal % 12 + 12) % 12)];
}
std::string TEnumSamplePropertyType::OrdToDescription(std::int32_t ordinal) {
    return GetEnumTypeInfo() ? Rtl::GetEnumName(GetEnumTypeInfo(), ordinal) : std::string();
}

// ---- Colour texts: the platform's standard colour identifiers, else "$" and eight hexadecimal digits.

namespace {
struct TColorName {
    std::int32_t Value;
    const char* Name;
};
constexpr TColorName ColorNames[] = {
    {0x000000, "clBlack"},   {0x000080, "clMaroon"},     {0x008000, "clGreen"},   {0x008080, "clOlive"},
    {0x800000, "clNavy"},    {0x800080, "clPurple"},     {0x808000, "clTeal"},    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},  {0x0000FF, "clRed"},        {0x00FF00, "clLime"},    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},    {0xFF00FF, "clFuchsia"},    {0xFFFF00, "clAqua"},    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"},   {0xA4A0A0, "clMedGray"},
    {0x1FFFFFFF, "clNone"},  {0x20000000, "clDefault"},
};
} // namespace

std::string impSampleProperties::ColorToString(std::int32_t color) {
    for (const TColorName& c : ColorNames)
        if (c.Value == color) return c.Name;
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(color));
    return text;
}

bool impSampleProperties::StringToColor(const std::string& text, std::int32_t& color) {
    const std::string t = Rtl::Trim(text);
    for (const TColorName& c : ColorNames)
        if (Rtl::SameText(c.Name, t)) {
            color = c.Value;
            return true;
        }
    if (t.size() > 1 && t[0] == '$' && t.size() <= 9) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(t.c_str() + 1, &end, 16);
        if (end && *end == '\0') {
            color = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
            return true;
        }
        return false;
    }
    return Rtl::TryStrToInt(t, color);
}

// ---- Colour property

void TSampleColorProperty::SetColor(std::int32_t color) {
    if (color == FColor) return;
    FColor = color;
    updateDefault();
    Modified(AsEMRoot(), "Color", mtUpdate);
}

bool TSampleColorProperty::IsValidString(const std::string& text, std::string& message) {
    if (!TSampleProperty::IsValidString(text, message)) return false;
    std::int32_t color = 0;
    if (impSampleProperties::StringToColor(text, color)) return true;
    message = "'" + text + "' is not a valid color value";
    return false;
}

void TSampleColorProperty::SetAsString(const std::string& text) {
    ValidateString(text);
    std::int32_t color = 0;
    impSampleProperties::StringToColor(text, color);
    SetColor(color);
}

void TSampleColorProperty::ApplyDefault() {
    TSampleProperty::ApplyDefault();
    if (FPosition >= 0) SetColor(DefaultColors[static_cast<std::size_t>(FPosition % 12)]);
}

void TSampleColorProperty::Assign(Rtl::TPersistent* source) {
    TSampleProperty::Assign(source);
    if (auto* other = dynamic_cast<TSampleColorProperty*>(source)) FColor = other->FColor;
}

void TSampleColorProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProperty::LoadFromStream(reader, owner, version);
    std::string text;
    if (reader->HasName("Color"))
        text = reader->ReadString("Color", "");
    else if (reader->HasName("AsString"))
        text = reader->ReadString("AsString", "");
    std::int32_t color = 0x808080; // mid grey when the stream holds no colour
    if (!text.empty() && !impSampleProperties::StringToColor(text, color)) color = 0x808080;
    FColor = color;
}

void TSampleColorProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleProperty::SaveToStream(writer, owner);
    writer->WriteString(impSampleProperties::ColorToString(FColor), "Color");
}

// ---- Width

void TSampleWidthProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TIntegerSampleProperty::LoadFromStream(reader, owner, version);
    if (version < 2) SetInteger(reader->ReadInteger("Width", 0));
}

// ---- Adaptor

Intf<IProperty> TSampleDecoratorAdaptor::PropertyOf(std::int32_t index, const std::string& typeName) {
    if (!FInfo) return nullptr;
    Intf<ISampleInfo> info = FInfo->GetSampleInfo(index);
    return info ? info->PropertyByType(typeName, -1) : nullptr;
}

std::int32_t TSampleDecoratorAdaptor::GetCount() { return FInfo ? FInfo->GetSampleInfoCount() : 0; }

std::int32_t TSampleDecoratorAdaptor::GetSampleColor(std::int32_t index) {
    Intf<ISampleColorProperty> color = Rtl::Supports<ISampleColorProperty>(PropertyOf(index, "Color"));
    return color ? color->GetColor() : clDefaultColor;
}

std::int32_t TSampleDecoratorAdaptor::GetSampleColorByPosition(std::int32_t position) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<ISampleProperty> pos = Rtl::Supports<ISampleProperty>(PropertyOf(i, "Position"));
        if (pos && pos->GetPosition() == position) return GetSampleColor(i);
    }
    return clDefaultColor;
}

std::int32_t TSampleDecoratorAdaptor::GetLineStyle(std::int32_t index) {
    Intf<ISampleLineStyleProperty> style = Rtl::Supports<ISampleLineStyleProperty>(PropertyOf(index, "Line Style"));
    return style ? style->GetStyle() : psSolid;
}

std::int32_t TSampleDecoratorAdaptor::GetLineWidth(std::int32_t index) {
    Intf<ISampleWidthProperty> width = Rtl::Supports<ISampleWidthProperty>(PropertyOf(index, "Width"));
    return width ? width->GetWidth() : 1;
}

std::int32_t TSampleDecoratorAdaptor::GetPointStyle(std::int32_t index) {
    Intf<ISamplePointStyleProperty> style = Rtl::Supports<ISamplePointStyleProperty>(PropertyOf(index, "Point Style"));
    return style ? style->GetStyle() : psNothing;
}

// ---- Unit start

namespace {
const Rtl::TClassRegistrar Registrars[] = {
    Rtl::TClassRegistrar(TSampleColorProperty::StaticClass()),
    Rtl::TClassRegistrar(TSampleWidthProperty::StaticClass()),
    Rtl::TClassRegistrar(TSampleWidthPropertyType::StaticClass()),
    Rtl::TClassRegistrar(TSampleLineStylePropertyType::StaticClass()),
    Rtl::TClassRegistrar(TSampleLineStyleProperty::StaticClass()),
    Rtl::TClassRegistrar(TSamplePointStylePropertyType::StaticClass()),
    Rtl::TClassRegistrar(TSamplePointStyleProperty::StaticClass()),
};
const TModelClassIdsRegistrar DisplayClassIds({
    {"SamplePrefColor", "Sample color preference", "Other", &TSampleColorProperty::StaticClass()},
    {"SamplePrefWidth", "Sample width preference", "Other", &TSampleWidthProperty::StaticClass()},
    {"SamplePrefWidthType", "Sample width preference type", "Other", &TSampleWidthPropertyType::StaticClass()},
    {"SamplePrefLineStyleType", "Sample line style preference type", "Other",
     &TSampleLineStylePropertyType::StaticClass()},
    {"SamplePrefLineStyle", "Sample line style preference", "Other", &TSampleLineStyleProperty::StaticClass()},
    {"SamplePrefPointStyleType", "Sample point style preference type", "Other",
     &TSamplePointStylePropertyType::StaticClass()},
    {"SamplePrefPointStyle", "Sample point style preference", "Other", &TSamplePointStyleProperty::StaticClass()},
});
} // namespace

} // namespace BaseModel
