/*
 * Creates, compares, streams and looks up the display settings of samples. A property type builds
 * a property from its class name, gives it its defaults and links it to its owner; it also hands
 * out comparers that sort either samples or bare properties. Enumeration types fill parallel lists
 * of descriptions and colours on first use, and their lookups go through those lists. Colour
 * properties turn their value into text and back for editing and streaming. The adaptor reads
 * finished properties by type name and substitutes fixed defaults where one is absent. Static
 * objects at the end register the classes during program start.
 */
#include "model/samples/impSampleProperties.h"

#include "model/uModelClassIds.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"

#include <cstdio>
#include <cstdint>
#include <cstdlib>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;
using BaseModel::uZDutils::ClearTextEnums;

namespace BaseModel {

// The names stand in the order of the TPenStyle enumerators, because a name's place in the list is
// taken as its ordinal: "psDot" is third and psDot is 2. A change to the enum needs the same
// change here.
TN_ENUM_TYPEINFO(TPenStyle, "TPenStyle",
                 {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"});
// Same rule as for the pen styles: "psNothing" is the tenth name and psNothing is 9, the value the
// adaptor falls back to.
TN_ENUM_TYPEINFO(TSeriesPointerStyle, "TSeriesPointerStyle",
                 {"psRectangle", "psCircle", "psTriangle", "psDownTriangle", "psCross", "psDiagCross", "psStar",
                  "psDiamond", "psSmallDot", "psNothing", "psLeftTriangle"});

// These wrappers let the header's property types reach the type information without seeing the
// definitions above.
Rtl::PTypeInfo PenStyleTypeInfo() { return Rtl::TypeInfo<TPenStyle>(); }
Rtl::PTypeInfo SeriesPointerStyleTypeInfo() { return Rtl::TypeInfo<TSeriesPointerStyle>(); }

// ---- Property types

int TPropertyTypeComparer::Compare(IInterface* a, IInterface* b) {
    // Both branches end in the virtual sortPropertyAscending, so a subclass that overrides it
    // changes both directions at once.
    return Descending ? Type->sortPropertyDescending(a, b) : Type->sortPropertyAscending(a, b);
}

// The embedded comparers point back to the object that holds them, so a comparer must not be used
// after its type is gone.
TPropertyType::TPropertyType() {
    FAscending.Type = this;
    FDescending.Type = this;
    FDescending.Descending = true;
}

// The type is set before ApplyDefault runs, so a property whose default depends on its type
// already has one to ask. A property lacking either interface just skips that step, and null is
// ignored.
void TPropertyType::ApplyDefaults(IProperty* property) {
    if (!property) return;
    if (Intf<IPropertyEx> ex = Rtl::Supports<IPropertyEx>(property)) ex->SetPropertyType(this);
    if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(property)) root->ApplyDefault();
}

// Defaults go in first; only then is the new property passed to the owner's
// SetupChildModification, and only if both sides support IEMRoot. Otherwise the property is
// returned without that link.
Intf<IProperty> TPropertyType::CreateProperty(IInterface* owner) {
    Intf<IProperty> property =
        Rtl::As<IProperty>(intDUDuvModelSvc::ExpModel()->CreateObject(FPropertyClass, nullptr, std::string()));
    ApplyDefaults(property.get());
    Intf<IEMRoot> ownerRoot = Rtl::Supports<IEMRoot>(owner);
    Intf<IEMRoot> child = Rtl::Supports<IEMRoot>(property);
    if (ownerRoot && child) ownerRoot->SetupChildModification(child.get());
    return property;
}

// The name is ignored. The cast to TSampleItemComparer comes before the conversion to void*, so
// the receiver must cast back to exactly that type. The pointer refers to a member of this object
// and must not be freed; an index other than 0 or 1 gives null.
void* TPropertyType::GetComparisonMethod(const std::string&, std::int16_t index) {
    if (index == 0) return static_cast<TSampleItemComparer*>(&FAscending);
    if (index == 1) return static_cast<TSampleItemComparer*>(&FDescending);
    return nullptr;
}

int TPropertyType::sortPropertyAscending(IInterface* a, IInterface* b) {
    Intf<IProperty> pa = Rtl::Supports<IProperty>(a), pb = Rtl::Supports<IProperty>(b);
    if (!pa || !pb)
        throw Rtl::Exception("Somehow got to TPropertyType.SortPropertyAscending with items which don't support "
                             "the IProperty interface.");
    // The result is reduced to -1, 0 or 1 because compare may return any int, and
    // sortPropertyDescending negates it. As text, "10" sorts before "9"; the integer types
    // override the comparison for that reason.
    const int c = pa->GetAsString().compare(pb->GetAsString());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool TPropertyType::EquivalentTo(IIntfPersistent* other) {
    Intf<IPropertyType> type = Rtl::Supports<IPropertyType>(other);
    return type && type->GetName() == GetName();
}

void TPropertyType::Assign(Rtl::TPersistent* source) {
    // Only a source of this class family is handled here; anything else is left to
    // TEMRoot::Assign. The field is written directly, without a notification.
    if (auto* type = dynamic_cast<TPropertyType*>(source)) {
        FPropertyClass = type->FPropertyClass;
        return;
    }
    TEMRoot::Assign(source);
}

void TPropertyType::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::AfterLoad(reader, owner, version);
    // A class name that came from the stream is kept. Without a loaded experiment model there are
    // no registered types to search, so the class stays empty.
    if (!FPropertyClass.empty() || !intDUDuvModelSvc::ExpModelIsLoaded()) return;
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    // The lists are searched in this order and the first type with the same name wins, so an
    // analysis property type takes precedence over a sample property type of that name.
    for (Intf<IPropertyTypeList> list :
         {schema->GetAnalysisProperties(), schema->GetSampleProperties(), schema->GetSampleChannelProperties()}) {
        if (!list) continue;
        for (std::int32_t i = 0; i < list->GetCount(); ++i) {
            Intf<IPropertyType> type = list->GetItems(i);
            if (type && type->GetName() == FName) {
                FPropertyClass = type->GetPropertyClass();
                return;
            }
        }
    }
}

void TPropertyType::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // The current values are passed as fallbacks for names the stream lacks. The keys must match
    // those in SaveToStream, and the base class reads first just as it writes first.
    FName = reader->ReadString("name", FName);
    FPropertyClass = reader->ReadString("PropClass", FPropertyClass);
}

void TPropertyType::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteString(FName, "name");
    writer->WriteString(FPropertyClass, "PropClass");
}

// Generates a setter that returns early on an equal value, so Modified is raised only for a real
// change. The last argument is the name reported with the change. Assign and LoadFromStream write
// the fields directly and so bypass the notification.
#define TN_SAMPLE_TYPE_SETTER(Setter, Field, Type, Name)                                                    \
    void TSamplePropertyType::Setter(Type v) {                                                              \
        if (Field == v) return;                                                                             \
        Field = v;                                                                                          \
        Modified(AsEMRoot(), Name, mtUpdate);                                                               \
    }
TN_SAMPLE_TYPE_SETTER(SetAnalysisClass, FAnalysisClass, const std::string&, "AnalysisClass")
TN_SAMPLE_TYPE_SETTER(SetIsChannelProperty, FIsChannelProperty, bool, "IsChannelProperty")
TN_SAMPLE_TYPE_SETTER(SetSelectorOrder, FSelectorOrder, std::uint8_t, "SelectorOrder")
TN_SAMPLE_TYPE_SETTER(SetShowInSelector, FShowInSelector, bool, "ShowInSelector")
TN_SAMPLE_TYPE_SETTER(SetShowInTable, FShowInTable, bool, "ShowInTable")
TN_SAMPLE_TYPE_SETTER(SetTableOrder, FTableOrder, std::uint8_t, "TableOrder")
#undef TN_SAMPLE_TYPE_SETTER

namespace {
// The property of the type that a sort by it compares: a channel property only while exactly one channel is
// selected in the experiment data (nil otherwise, and nil when the item has none).
Intf<IProperty> SortPropertyOf(ISampleInfo* info, TSamplePropertyType* type) {
    // A type without a name sorts by "Position".
    const std::string name = type->GetName().empty() ? std::string("Position") : type->GetName();
    // A channel of -1 asks for the property that belongs to no particular channel; it is replaced
    // only for channel properties.
    std::int32_t channel = -1;
    if (type->GetIsChannelProperty()) {
        IExperimentDataSource* data = info->GetExpData();
        Intf<IAnlsAndSampleInfo> anls = data ? data->GetAnlsAndSampleInfo() : nullptr;
        Intf<IEMIntegerSet> selected = anls ? anls->GetSelectedChannels() : nullptr;
        // With no channel or several selected there is no single value to compare, so the sample
        // counts as having no property.
        if (!selected || selected->GetCount() != 1) return nullptr;
        channel = selected->GetItems(0);
    }
    return info->PropertyByType(name, channel);
}
} // namespace

int TSamplePropertyType::sortPropertyAscending(IInterface* a, IInterface* b) {
    Intf<ISampleInfo> ia = Rtl::Supports<ISampleInfo>(a), ib = Rtl::Supports<ISampleInfo>(b);
    // Items that are not both samples are compared as bare properties; the base method throws if
    // they are not properties either.
    if (!ia || !ib) return TPropertyType::sortPropertyAscending(a, b);
    // With one property missing the result is 1 or -1, with both missing 0. Since the descending
    // sort negates this, samples without a property come last there.
    Intf<IProperty> pa = SortPropertyOf(ia.get(), this), pb = SortPropertyOf(ib.get(), this);
    // Items without a property to compare go first, in their own order.
    if (!pa || !pb) return pa ? 1 : pb ? -1 : 0;
    return sortSamplePropertyAscending(pa.get(), pb.get());
}

int TSamplePropertyType::sortSamplePropertyAscending(IProperty* a, IProperty* b) {
    const int c = a->GetAsString().compare(b->GetAsString());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void TSamplePropertyType::Assign(Rtl::TPersistent* source) {
    // The base call copies the property class; the fields below are copied only if the source is a
    // sample property type too.
    TPropertyType::Assign(source);
    if (auto* type = dynamic_cast<TSamplePropertyType*>(source)) {
        FAnalysisClass = type->FAnalysisClass;
        FIsChannelProperty = type->FIsChannelProperty;
        FSelectorOrder = type->FSelectorOrder;
        FShowInSelector = type->FShowInSelector;
        FShowInTable = type->FShowInTable;
        FTableOrder = type->FTableOrder;
    }
}

void TSamplePropertyType::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TPropertyType::LoadFromStream(reader, owner, version);
    // Unlike the base fields, these fall back to fixed values, so whatever the object held before
    // loading is replaced.
    FAnalysisClass = reader->ReadString("AnalysisClass", std::string());
    FIsChannelProperty = reader->ReadBoolean("IsChannelProperty", false);
    FSelectorOrder = reader->ReadByte("SelectorOrder", 0);
    FShowInSelector = reader->ReadBoolean("ShowInSelector", false);
    FShowInTable = reader->ReadBoolean("ShowInTable", false);
    FTableOrder = reader->ReadByte("TableOrder", 0);
}

void TSamplePropertyType::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TPropertyType::SaveToStream(writer, owner);
    writer->WriteString(FAnalysisClass, "AnalysisClass");
    writer->WriteBoolean(FIsChannelProperty, "IsChannelProperty");
    writer->WriteByte(FSelectorOrder, "SelectorOrder");
    writer->WriteBoolean(FShowInSelector, "ShowInSelector");
    writer->WriteBoolean(FShowInTable, "ShowInTable");
    writer->WriteByte(FTableOrder, "TableOrder");
}

TEnumSamplePropertyType::~TEnumSamplePropertyType() {
    // The list is a raw owned pointer and is still null if it was never needed.
    if (FDescriptions) FDescriptions->Free();
}

void TEnumSamplePropertyType::Constructed() {
    // Filling the lists needs the virtual GetEnumTypeInfo. Inside a C++ constructor that call
    // would reach this class's version, which throws, so it waits until construction is complete.
    TSamplePropertyType::Constructed();
    EnsureDescriptions();
}

void TEnumSamplePropertyType::EnsureDescriptions() {
    // A non-null list marks the work as done. Methods that read FDescriptions or FColors call this
    // first.
    if (FDescriptions) return;
    FDescriptions = Rtl::New<Rtl::TStringList>();
    InitProperties(FDescriptions, FColors);
}

Rtl::PTypeInfo TEnumSamplePropertyType::GetEnumTypeInfo() {
    // Reached when a concrete enumeration type does not supply its type information; the message
    // names the actual class.
    throw Rtl::EAssertionFailed(std::string("Class ") + std::string(ClassName()) +
                                " needs to override GetTypeInfo and not call inherited.");
}

void TEnumSamplePropertyType::InitProperties(Rtl::TStringList* descriptions, std::vector<std::int32_t>& colors) {
    ClearTextEnums(GetEnumTypeInfo(), descriptions);
    // Starting from empty keeps the colours in step with the descriptions if this runs again.
    colors.clear();
    for (std::int32_t i = 0; i < descriptions->Count(); ++i) {
        // The object slot holds the ordinal itself, cast to a pointer. It points to nothing and
        // must never be dereferenced or freed; OrdinalAt casts it back.
        descriptions->PutObject(i, reinterpret_cast<Rtl::TObject*>(static_cast<std::intptr_t>(i)));
        // Twelve colours are used in rotation: entry 11 takes colour 11, entry 12 starts again at
        // 0.
        colors.push_back(static_cast<std::int32_t>(DefaultColors[static_cast<std::size_t>(i % 12)]));
    }
}

std::int32_t TEnumSamplePropertyType::GetCount() {
    EnsureDescriptions();
    return FDescriptions->Count();
}

// Takes a place in the list, not an ordinal. The two agree as InitProperties fills the lists here,
// but an override may differ; OrdToColor searches by ordinal.
std::int32_t TEnumSamplePropertyType::GetColors(std::int32_t index) {
    EnsureDescriptions();
    if (index < 0 || index >= static_cast<std::int32_t>(FColors.size()))
        throw Rtl::ERangeError("Range check error");
    return FColors[static_cast<std::size_t>(index)];
}

std::string TEnumSamplePropertyType::GetDescriptions(std::int32_t index) {
    EnsureDescriptions();
    if (index < 0 || index >= FDescriptions->Count()) throw Rtl::ERangeError("Range check error");
    return FDescriptions->Get(index);
}

void TEnumSamplePropertyType::DescriptionsToStrings(Rtl::TStrings* list) {
    EnsureDescriptions();
    // The caller's list is filled from this one, which stays owned here; a null list is ignored.
    if (list) list->Assign(FDescriptions);
}

namespace {
std::int32_t OrdinalAt(Rtl::TStringList* list, std::int32_t i) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(list->GetObject(i)));
}
} // namespace

std::int32_t TEnumSamplePropertyType::DescriptionToOrd(const std::string& text) {
    EnsureDescriptions();
    // The first match wins, and its stored ordinal is returned rather than its place in the list.
    for (std::int32_t i = 0; i < FDescriptions->Count(); ++i)
        if (Sys::AnsiSameText(FDescriptions->Get(i), text)) return OrdinalAt(FDescriptions, i);
    // The upper bound is the last valid index: with seven descriptions the text reads "(0-6)".
    throw Rtl::Exception("Index -1 is out of range (0-" + std::to_string(FDescriptions->Count() - 1) + ").");
}

// Compares exactly as DescriptionToOrd does, so a caller can test a text here first and avoid the
// exception.
bool TEnumSamplePropertyType::HasDescription(const std::string& text) {
    EnsureDescriptions();
    for (std::int32_t i = 0; i < FDescriptions->Count(); ++i)
        if (Sys::AnsiSameText(FDescriptions->Get(i), text)) return true;
    return false;
}

std::int32_t TEnumSamplePropertyType::OrdToColor(std::int32_t ordinal) {
    EnsureDescriptions();
    // The list place of the matching ordinal selects the colour. The size check matters if an
    // override of InitProperties supplies fewer colours than descriptions; the search then ends in
    // the exception.
    for (std::int32_t i = 0; i < FDescriptions->Count(); ++i)
        if (OrdinalAt(FDescriptions, i) == ordinal && i < static_cast<std::int32_t>(FColors.size()))
            return FColors[static_cast<std::size_t>(i)];
    throw Rtl::Exception(Rtl::Format("Enum %d does not have an associated color.", ordinal));
}

std::string TEnumSamplePropertyType::OrdToDescription(std::int32_t ordinal) {
    EnsureDescriptions();
    for (std::int32_t i = 0; i < FDescriptions->Count(); ++i)
        if (OrdinalAt(FDescriptions, i) == ordinal) return FDescriptions->Get(i);
    throw Rtl::Exception(Rtl::Format("Enum %d does not have an associated description.", ordinal));
}

int TIntegerSamplePropertyType::sortSamplePropertyAscending(IProperty* a, IProperty* b) {
    // With a default of 1, a text such as "abc" sorts as 1, level with a real "1". Numeric
    // comparison also puts "9" before "10".
    auto value = [this](IProperty* p) {
        std::int32_t v = 0;
        return Rtl::TryStrToInt(p->GetAsString(), v) ? v : FDefault;
    };
    // Compared rather than subtracted, since the difference of two large values could overflow.
    const std::int32_t va = value(a), vb = value(b);
    return va < vb ? -1 : va > vb ? 1 : 0;
}

// ---- Colour texts: the platform's standard colour identifiers, else "$" and eight hexadecimal digits.

namespace {
struct TColorName {
    std::int32_t Value;
    const char* Name;
};
// Values have red in the lowest byte, then green, then blue, so clRed is 0x0000FF and clBlue
// 0xFF0000. No value appears twice, so a name written by ColorToString reads back as the same
// number.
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
    // The unsigned cast makes a negative value print as eight digits: -1 becomes "$FFFFFFFF". A
    // colour outside the table, such as 0x123456, becomes "$00123456".
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(color));
    return text;
}

bool impSampleProperties::StringToColor(const std::string& text, std::int32_t& color) {
    // Spaces around the text are dropped first, so " clred " still matches clRed.
    const std::string t = Rtl::Trim(text);
    for (const TColorName& c : ColorNames)
        if (Rtl::SameText(c.Name, t)) {
            color = c.Value;
            return true;
        }
    // Nine characters at most means "$" and up to eight digits, which fit in 32 bits.
    if (t.size() > 1 && t[0] == '$' && t.size() <= 9) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(t.c_str() + 1, &end, 16);
        // Parsing must have consumed the whole text: "$12G" stops at G and is refused, leaving
        // color unchanged.
        if (end && *end == '\0') {
            // Going through 32 unsigned bits brings "$FFFFFFFF" back as -1, the reverse of
            // ColorToString.
            color = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
            return true;
        }
        return false;
    }
    return Rtl::TryStrToInt(t, color);
}

// ---- Colour property

void TSampleColorProperty::SetColor(std::int32_t color) {
    // Setting the same colour again changes nothing and notifies nobody.
    if (color == FColor) return;
    FColor = color;
    // The default flag is cleared before Modified, so listeners see the finished state.
    updateDefault();
    Modified(AsEMRoot(), "Color", mtUpdate);
}

bool TSampleColorProperty::IsValidString(const std::string& text, std::string& message) {
    // The base check runs first and its message is kept if it refuses the text.
    if (!TSampleProperty::IsValidString(text, message)) return false;
    std::int32_t color = 0;
    if (impSampleProperties::StringToColor(text, color)) return true;
    message = "'" + text + "' is not a valid color value";
    return false;
}

void TSampleColorProperty::SetAsString(const std::string& text) {
    // The text is validated before it is parsed, and the result goes through SetColor so that an
    // unchanged colour raises no notification.
    ValidateString(text);
    std::int32_t color = 0;
    impSampleProperties::StringToColor(text, color);
    SetColor(color);
}

void TSampleColorProperty::ApplyDefault() {
    TSampleProperty::ApplyDefault();
    // Samples take the twelve default colours in turn: position 13 gets entry 1. A negative
    // position leaves the colour as it is.
    if (FPosition >= 0) SetColor(DefaultColors[static_cast<std::size_t>(FPosition % 12)]);
}

void TSampleColorProperty::Assign(Rtl::TPersistent* source) {
    TSampleProperty::Assign(source);
    // Copied directly, without the notification SetColor would send.
    if (auto* other = dynamic_cast<TSampleColorProperty*>(source)) FColor = other->FColor;
}

void TSampleColorProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProperty::LoadFromStream(reader, owner, version);
    std::string text;
    // "Color" is the name SaveToStream writes and takes precedence; "AsString" is read only when
    // it is absent.
    if (reader->HasName("Color"))
        text = reader->ReadString("Color", "");
    else if (reader->HasName("AsString"))
        text = reader->ReadString("AsString", "");
    std::int32_t color = 0x808080; // mid grey when the stream holds no colour
    // Text that cannot be parsed gives the same grey as no text, so loading does not fail on a bad
    // colour.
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
    // For versions below 2 the value is taken from "Width" after the base class has loaded,
    // replacing what that produced; a missing entry gives 0.
    if (version < 2) SetInteger(reader->ReadInteger("Width", 0));
}

// ---- Adaptor

Intf<IProperty> TSampleDecoratorAdaptor::PropertyOf(std::int32_t index, const std::string& typeName) {
    // No data source, no sample at the index and no such property all give null, which the getters
    // below turn into their defaults. Channel -1 asks for a property not tied to a channel.
    if (!FInfo) return nullptr;
    Intf<ISampleInfo> info = FInfo->GetSampleInfo(index);
    return info ? info->PropertyByType(typeName, -1) : nullptr;
}

std::int32_t TSampleDecoratorAdaptor::GetCount() { return FInfo ? FInfo->GetSampleInfoCount() : 0; }

std::int32_t TSampleDecoratorAdaptor::GetSampleColor(std::int32_t index) {
    // "Color" and the other names passed to PropertyOf are property type names. They differ from
    // GetPropertyName in places: "Line Style" here, "LineStyle" there.
    Intf<ISampleColorProperty> color = Rtl::Supports<ISampleColorProperty>(PropertyOf(index, "Color"));
    return color ? color->GetColor() : clDefaultColor;
}

std::int32_t TSampleDecoratorAdaptor::GetSampleColorByPosition(std::int32_t position) {
    // Searches the samples in index order and takes the first at that position. If the sample at
    // index 2 has position 5, asking for 5 returns the colour of index 2. The cost grows with the
    // number of samples on each call.
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<ISampleProperty> pos = Rtl::Supports<ISampleProperty>(PropertyOf(i, "Position"));
        if (pos && pos->GetPosition() == position) return GetSampleColor(i);
    }
    return clDefaultColor;
}

std::int32_t TSampleDecoratorAdaptor::GetLineStyle(std::int32_t index) {
    Intf<ISampleLineStyleProperty> style = Rtl::Supports<ISampleLineStyleProperty>(PropertyOf(index, "Line Style"));
    // The same default as TSampleLineStyleProperty::GetDefaultOrdinal.
    return style ? style->GetStyle() : psSolid;
}

std::int32_t TSampleDecoratorAdaptor::GetLineWidth(std::int32_t index) {
    Intf<ISampleWidthProperty> width = Rtl::Supports<ISampleWidthProperty>(PropertyOf(index, "Width"));
    // The same default width as in TSampleWidthPropertyType.
    return width ? width->GetWidth() : 1;
}

std::int32_t TSampleDecoratorAdaptor::GetPointStyle(std::int32_t index) {
    Intf<ISamplePointStyleProperty> style = Rtl::Supports<ISamplePointStyleProperty>(PropertyOf(index, "Point Style"));
    // Without a point style no marker is chosen, matching the property's own default ordinal.
    return style ? style->GetStyle() : psNothing;
}

// ---- Unit start

namespace {
// These objects exist for what their constructors do during static initialisation; nothing else
// here reads them. A new streamable preference class needs an entry here and in the table below.
const Rtl::TClassRegistrar Registrars[] = {
    Rtl::TClassRegistrar(TSampleColorProperty::StaticClass()),
    Rtl::TClassRegistrar(TSampleWidthProperty::StaticClass()),
    Rtl::TClassRegistrar(TSampleWidthPropertyType::StaticClass()),
    Rtl::TClassRegistrar(TSampleLineStylePropertyType::StaticClass()),
    Rtl::TClassRegistrar(TSampleLineStyleProperty::StaticClass()),
    Rtl::TClassRegistrar(TSamplePointStylePropertyType::StaticClass()),
    Rtl::TClassRegistrar(TSamplePointStyleProperty::StaticClass()),
};
// Ties a text id and a readable description to each class. The ids differ from the C++ class
// names, so renaming a class leaves them unchanged.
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
