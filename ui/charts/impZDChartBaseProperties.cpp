// Chart property objects: defaults, comparison, copying, change broadcasts and their keyed stream.

#include "ui/charts/impZDChartBaseProperties.h"

#include "ui/charts/intZDChart.h"

#include "model/intDUDuvModelSvc.h"
#include "persistence/intZDDatabase.h"
#include "persistence/uPersStateMachine.h"
#include "platform/rtl/TypInfo.h"
#include "platform/ui/chartkit/Chart.h"

namespace BaseViews {

// The enumerators and the name list are paired by position, so both must keep the same order. The
// numeric values matter too, because ApplyTitleProperty casts them straight to the chart's own
// alignment type.
enum TChartAlignment : std::uint8_t { caLeftJustify, caRightJustify, caCenter };
TN_ENUM_TYPEINFO(TChartAlignment, "TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"})

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// Gives null for a null source or one of another class, and the Assign methods then skip the
// fields of that level. Assigning a point property to a line property therefore copies colour and
// visibility, which both classes share, and leaves style and width alone.
template <class T>
T* Same(Rtl::TPersistent* source) {
    return dynamic_cast<T*>(source);
}

// The counterpart of Same for the Equals methods: it goes from the interface to the object behind
// it first, and a null interface or an object of another class gives null.
template <class T>
T* SameOf(IIntfPersistent* other) {
    return other ? dynamic_cast<T*>(other->GetAsObject()) : nullptr;
}

// Colours are stored as text, so ReadColor has to understand whatever ColorToString produces.
void WriteColor(IQblStreamWriter* writer, std::int32_t color, const std::string& key) {
    writer->WriteString(impSampleProperties::ColorToString(color), key);
}

// A missing key yields the text of the current colour, which converts back to that colour. Text
// that cannot be converted returns current rather than the local variable, so a half-done
// conversion is not used.
std::int32_t ReadColor(IQblStreamReader* reader, std::int32_t current, const std::string& key) {
    const std::string text = reader->ReadString(key, impSampleProperties::ColorToString(current));
    std::int32_t color = current;
    return impSampleProperties::StringToColor(text, color) ? color : current;
}

// A model object of the class made through the model service when it runs (so it is wired into the model's
// change notification), else by the class itself.
Intf<IEMRoot> MakeModelObject(Rtl::TClass cls, IEMRoot* owner) {
    // The owner is passed on this path alone; an object made by the class itself below starts
    // without one.
    if (intDUDuvModelSvc::ExpModelIsLoaded()) return intDUDuvModelSvc::ExpModel()->CreateObject(cls, owner, "");
    // A class that does not descend from TEMRoot fails the cast and gives null, so callers have to
    // check the result.
    auto* made = dynamic_cast<TEMRoot*>(cls->Create());
    return made ? Intf<IEMRoot>(made->AsEMRoot()) : nullptr;
}

} // namespace

// ---- Coloured

void TChartColoredProperty::DoApplyDefaults(bool notify) {
    // The base runs first throughout this family, so a derived class can replace a default set
    // below it, as the title does with the font name and size of the text property.
    TChartBaseProperty::DoApplyDefaults(notify);
    FColor = 0;
}

// Each level copies its own fields and then reports a change, so one Assign on a line property
// calls Modified here, in the visible level and in the line level. A handler reached by an earlier
// call can still see the old style and width.
void TChartColoredProperty::Assign(Rtl::TPersistent* source) {
    TChartBaseProperty::Assign(source);
    if (auto* src = Same<TChartColoredProperty>(source)) {
        FColor = src->FColor;
        Modified(AsEMRoot(), "", mtUpdate);
    }
}

// The levels are compared from the base up, and the first difference ends the comparison. If the
// other object does not have this level, the result of the base levels stands.
bool TChartColoredProperty::Equals(IIntfPersistent* other) {
    if (!TChartBaseProperty::Equals(other)) return false;
    auto* o = SameOf<TChartColoredProperty>(other);
    return !o || o->FColor == FColor;
}

void TChartColoredProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartBaseProperty::SaveToStream(writer, owner);
    WriteColor(writer, FColor, "Color");
}

// The held value serves as the fallback for the key, so a stream without it leaves the field as it
// was. The key must match the one in SaveToStream.
void TChartColoredProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChartBaseProperty::LoadFromStream(reader, owner, version);
    FColor = ReadColor(reader, FColor, "Color");
}

// ---- Visible

void TChartVisibleProperty::DoApplyDefaults(bool notify) {
    TChartColoredProperty::DoApplyDefaults(notify);
    FVisible = true;
}

void TChartVisibleProperty::Assign(Rtl::TPersistent* source) {
    TChartColoredProperty::Assign(source);
    if (auto* src = Same<TChartVisibleProperty>(source)) {
        FVisible = src->FVisible;
        Modified(AsEMRoot(), "", mtUpdate);
    }
}

bool TChartVisibleProperty::Equals(IIntfPersistent* other) {
    if (!TChartColoredProperty::Equals(other)) return false;
    auto* o = SameOf<TChartVisibleProperty>(other);
    return !o || o->FVisible == FVisible;
}

void TChartVisibleProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartColoredProperty::SaveToStream(writer, owner);
    writer->WriteBoolean(FVisible, "Visible");
}

void TChartVisibleProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChartColoredProperty::LoadFromStream(reader, owner, version);
    FVisible = reader->ReadBoolean("Visible", FVisible);
}

// ---- Line

void TChartLineProperty::DoApplyDefaults(bool notify) {
    TChartVisibleProperty::DoApplyDefaults(notify);
    FStyle = psSolid;
    FWidth = 1;
}

void TChartLineProperty::Assign(Rtl::TPersistent* source) {
    TChartVisibleProperty::Assign(source);
    // Both fields are copied before Modified, so handlers called from this level see a complete
    // line.
    if (auto* src = Same<TChartLineProperty>(source)) {
        FStyle = src->FStyle;
        FWidth = src->FWidth;
        Modified(AsEMRoot(), "", mtUpdate);
    }
}

bool TChartLineProperty::Equals(IIntfPersistent* other) {
    if (!TChartVisibleProperty::Equals(other)) return false;
    auto* o = SameOf<TChartLineProperty>(other);
    return !o || (o->FStyle == FStyle && o->FWidth == FWidth);
}

void TChartLineProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartVisibleProperty::SaveToStream(writer, owner);
    // The style goes through the pen style type info, and LoadFromStream must use the same one to
    // read it back.
    writer->WriteEnum(PenStyleTypeInfo(), FStyle, "Style");
    writer->WriteInteger(FWidth, "Width");
}

void TChartLineProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChartVisibleProperty::LoadFromStream(reader, owner, version);
    // A missing or unknown style reads as a solid line, whatever was held before.
    FStyle = reader->ReadEnum(PenStyleTypeInfo(), "Style", psSolid);
    // Unlike the style, a missing width keeps the value held before the load.
    FWidth = reader->ReadInteger("Width", FWidth);
}

// ---- Point

void TChartPointProperty::DoApplyDefaults(bool notify) {
    TChartVisibleProperty::DoApplyDefaults(notify);
    // The point style starts as psNothing although the visible level has just set FVisible to
    // true, so the two settings are independent.
    FPointStyle = psNothing;
}

void TChartPointProperty::Assign(Rtl::TPersistent* source) {
    TChartVisibleProperty::Assign(source);
    if (auto* src = Same<TChartPointProperty>(source)) {
        FPointStyle = src->FPointStyle;
        Modified(AsEMRoot(), "", mtUpdate);
    }
}

bool TChartPointProperty::Equals(IIntfPersistent* other) {
    if (!TChartVisibleProperty::Equals(other)) return false;
    auto* o = SameOf<TChartPointProperty>(other);
    return !o || o->FPointStyle == FPointStyle;
}

void TChartPointProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartVisibleProperty::SaveToStream(writer, owner);
    writer->WriteEnum(SeriesPointerStyleTypeInfo(), FPointStyle, "PointStyle");
}

void TChartPointProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChartVisibleProperty::LoadFromStream(reader, owner, version);
    // A missing point style keeps the current one; the line property falls back to a fixed style
    // instead.
    FPointStyle = reader->ReadEnum(SeriesPointerStyleTypeInfo(), "PointStyle", FPointStyle);
}

// ---- Text

void TChartTextProperty::DoApplyDefaults(bool notify) {
    TChartBaseProperty::DoApplyDefaults(notify);
    FColor = 0;
    FFontName = DefaultChartFontName;
    FSize = DefaultChartFontSize;
    FBold = false;
    FItalic = false;
    FVisible = true;
}

void TChartTextProperty::Assign(Rtl::TPersistent* source) {
    TChartBaseProperty::Assign(source);
    // The six fields are copied first and reported by one Modified at this level. A field added to
    // this class needs a matching entry here and in Equals, SaveToStream, LoadFromStream and
    // DoApplyDefaults.
    if (auto* src = Same<TChartTextProperty>(source)) {
        FBold = src->FBold;
        FColor = src->FColor;
        FFontName = src->FFontName;
        FItalic = src->FItalic;
        FSize = src->FSize;
        FVisible = src->FVisible;
        Modified(AsEMRoot(), "", mtUpdate);
    }
}

bool TChartTextProperty::Equals(IIntfPersistent* other) {
    if (!TChartBaseProperty::Equals(other)) return false;
    auto* o = SameOf<TChartTextProperty>(other);
    // The font name is compared as an exact string, so names differing just in case count as a
    // difference.
    return !o || (o->FBold == FBold && o->FColor == FColor && o->FFontName == FFontName && o->FItalic == FItalic &&
                  o->FSize == FSize && o->FVisible == FVisible);
}

void TChartTextProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartBaseProperty::SaveToStream(writer, owner);
    writer->WriteBoolean(FBold, "Bold");
    WriteColor(writer, FColor, "Color");
    writer->WriteString(FFontName, "FontName");
    writer->WriteBoolean(FItalic, "Italic");
    writer->WriteInteger(FSize, "Size");
    writer->WriteBoolean(FVisible, "Visible");
}

// The keys carry the same names as in SaveToStream, and each one falls back to the current value,
// so a partial stream changes just the settings it contains.
void TChartTextProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChartBaseProperty::LoadFromStream(reader, owner, version);
    FBold = reader->ReadBoolean("Bold", FBold);
    FColor = ReadColor(reader, FColor, "Color");
    FFontName = reader->ReadString("FontName", FFontName);
    FItalic = reader->ReadBoolean("Italic", FItalic);
    FSize = reader->ReadInteger("Size", FSize);
    FVisible = reader->ReadBoolean("Visible", FVisible);
}

void TChartAxisLabelProperty::DoApplyDefaults(bool notify) {
    TChartTextProperty::DoApplyDefaults(notify);
    // Has to follow the base call, which sets the size to DefaultChartFontSize and would otherwise
    // overwrite the 8.
    FSize = 8;
}

void TChartAxisTitleProperty::DoApplyDefaults(bool notify) {
    TChartTextProperty::DoApplyDefaults(notify);
    // Axis titles differ from axis labels in this one default: both use size 8, but titles are
    // bold.
    FBold = true;
    FSize = 8;
}

void TChartTitleProperty::DoApplyDefaults(bool notify) {
    TChartTextProperty::DoApplyDefaults(notify);
    // Replaces the font name and size just set by the text level; colour, bold, italic and
    // visibility keep the text defaults.
    FFontName = DefaultChartTitleFontName;
    FSize = DefaultChartTitleFontSize;
    FAlignment = caCenter;
}

void TChartTitleProperty::Assign(Rtl::TPersistent* source) {
    TChartTextProperty::Assign(source);
    if (auto* src = Same<TChartTitleProperty>(source)) {
        FAlignment = src->FAlignment;
        Modified(AsEMRoot(), "", mtUpdate);
    }
}

bool TChartTitleProperty::Equals(IIntfPersistent* other) {
    if (!TChartTextProperty::Equals(other)) return false;
    auto* o = SameOf<TChartTitleProperty>(other);
    return !o || o->FAlignment == FAlignment;
}

void TChartTitleProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartTextProperty::SaveToStream(writer, owner);
    // Uses the type info declared at the top of this file, as LoadFromStream does, so the writing
    // and reading sides agree on the alignment values.
    writer->WriteEnum(Rtl::TypeInfo<TChartAlignment>(), FAlignment, "Alignment");
}

void TChartTitleProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChartTextProperty::LoadFromStream(reader, owner, version);
    FAlignment = reader->ReadEnum(Rtl::TypeInfo<TChartAlignment>(), "Alignment", FAlignment);
}

// ---- Axis scale

void TChartAxisScale::Assign(Rtl::TPersistent* source) {
    // A matching source is handled completely here and the base Assign is skipped; the base sees
    // just sources of another class. The four values are copied before the single Modified, so a
    // handler does not see a new minimum beside an old maximum.
    if (auto* src = Same<TChartAxisScale>(source)) {
        FAutoScale = src->FAutoScale;
        FIncrement = src->FIncrement;
        FMaximum = src->FMaximum;
        FMinimum = src->FMinimum;
        Modified(AsEMRoot(), "", mtUpdate);
        return;
    }
    TEMRoot::Assign(source);
}

bool TChartAxisScale::Equals(IIntfPersistent* other) {
    // A true answer from the base settles the matter. Otherwise the values are compared through
    // the interface, so another implementation of IChartAxisScale can be equal too, while null or
    // an object without that interface is not. The doubles are compared exactly, with no
    // tolerance.
    if (TEMRoot::Equals(other)) return true;
    Intf<IChartAxisScale> o = other ? Rtl::Supports<IChartAxisScale>(Intf<Rtl::IInterface>(other)) : nullptr;
    if (!o) return false;
    return o->GetAutoScale() == FAutoScale && o->GetMaximum() == FMaximum && o->GetMinimum() == FMinimum &&
           o->GetIncrement() == FIncrement;
}

void TChartAxisScale::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteBoolean(FAutoScale, "AutoScale");
    writer->WriteDouble(FIncrement, "Increment");
    writer->WriteDouble(FMaximum, "Maximum");
    writer->WriteDouble(FMinimum, "Minimum");
}

// The limits and the increment are read even when automatic scaling is on, so the manual settings
// survive a save and load.
void TChartAxisScale::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    FAutoScale = reader->ReadBoolean("AutoScale", FAutoScale);
    FIncrement = reader->ReadDouble("Increment", FIncrement);
    FMaximum = reader->ReadDouble("Maximum", FMaximum);
    FMinimum = reader->ReadDouble("Minimum", FMinimum);
}

// ---- Axis-scale property

namespace {
// Adding and removing both build the handler here, from the same method and object. That match is
// what lets a removal find the handler added earlier.
TModificationEvent ScaleHandlerOf(TChartAxisScaleProperty* p) {
    return TModificationEvent::Bind<&TChartAxisScaleProperty::ScaleModified>(p);
}
} // namespace

// Makes the two scales and listens to them before the base Constructed runs, so whatever the base
// calls finds them in place. Listening is what turns a change of a single scale into a change of
// this property.
void TChartAxisScaleProperty::Constructed() {
    for (Intf<IChartAxisScale>* scale : {&FX, &FY}) {
        *scale = Intf<IChartAxisScale>(Rtl::New<TChartAxisScale>());
        Rtl::As<IEMRoot>(*scale)->AddModifiedHandler(ScaleHandlerOf(this));
    }
    TChartBaseProperty::Constructed();
}

void TChartAxisScaleProperty::BeforeDestruction() {
    for (Intf<IChartAxisScale>* scale : {&FX, &FY})
        if (*scale) {
            // The handler comes off before the reference is dropped. Another holder may keep the
            // scale alive, and a later change to it would otherwise call into this destroyed
            // object.
            Rtl::As<IEMRoot>(*scale)->RemoveModifiedHandler(ScaleHandlerOf(this));
            *scale = nullptr;
        }
    TChartBaseProperty::BeforeDestruction();
}

// Passes a change of either scale on as a change of this property. The key is empty, so listeners
// cannot tell from it which axis changed.
void TChartAxisScaleProperty::ScaleModified(Rtl::TObject*, IEMRoot*, const std::string&, TModificationType) {
    Modified(AsEMRoot(), "", mtUpdate);
}

void TChartAxisScaleProperty::DoApplyDefaults(bool notify) {
    TChartBaseProperty::DoApplyDefaults(notify);
    // Quietly: a default is no change of the user's.
    for (Intf<IChartAxisScale>* scale : {&FX, &FY})
        if (*scale) {
            auto* s = dynamic_cast<TChartAxisScale*>(Rtl::As<IEMRoot>(*scale)->GetObject());
            // Only this property's own forwarding is switched off for the reset; other handlers on
            // the scale stay attached. The handler must go back on afterwards, or later edits of
            // the scale would no longer reach this property's listeners.
            Rtl::As<IEMRoot>(*scale)->RemoveModifiedHandler(ScaleHandlerOf(this));
            // Automatic scaling is the one setting reset here; minimum, maximum and increment keep
            // their values.
            s->SetAutoScale(true);
            Rtl::As<IEMRoot>(*scale)->AddModifiedHandler(ScaleHandlerOf(this));
        }
}

// Copies the values of the given scale into the own one instead of replacing the object. The
// handler attached in Constructed therefore stays in place, and references to the own scale held
// elsewhere stay current. Null, or the own scale itself, changes nothing and reports nothing.
void TChartAxisScaleProperty::SetScale(Intf<IChartAxisScale>& own, IChartAxisScale* value, const char* key) {
    if (!value || static_cast<Rtl::IInterface*>(value) == static_cast<Rtl::IInterface*>(own.get())) return;
    Intf<IIntfPersistent> target = Rtl::Supports<IIntfPersistent>(own);
    Intf<IIntfPersistent> source = Rtl::Supports<IIntfPersistent>(Intf<Rtl::IInterface>(value));
    if (target && source) target->AssignIntf(source.get());
    // This report carries the axis key and comes on top of whatever ScaleModified forwards while
    // the values are copied.
    Modified(AsEMRoot(), key, mtUpdate);
}

void TChartAxisScaleProperty::Assign(Rtl::TPersistent* source) {
    TChartBaseProperty::Assign(source);
    if (auto* src = Same<TChartAxisScaleProperty>(source)) {
        // The values are copied scale by scale, so the two properties keep separate scale objects
        // and a later change to one does not show in the other.
        Rtl::As<IIntfPersistent>(FX)->AssignIntf(Rtl::As<IIntfPersistent>(src->FX).get());
        Rtl::As<IIntfPersistent>(FY)->AssignIntf(Rtl::As<IIntfPersistent>(src->FY).get());
        Modified(AsEMRoot(), "", mtUpdate);
    }
}

bool TChartAxisScaleProperty::Equals(IIntfPersistent* other) {
    if (!TChartBaseProperty::Equals(other)) return false;
    auto* o = SameOf<TChartAxisScaleProperty>(other);
    if (!o) return true;
    // Both scales must match, and the rules of TChartAxisScale::Equals apply to each.
    return Rtl::As<IIntfPersistent>(FX)->Equals(Rtl::As<IIntfPersistent>(o->FX).get()) &&
           Rtl::As<IIntfPersistent>(FY)->Equals(Rtl::As<IIntfPersistent>(o->FY).get());
}

void TChartAxisScaleProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartBaseProperty::SaveToStream(writer, owner);
    // The scales are nested objects under their own keys, with this property as the owner passed
    // to the stream.
    writer->WriteObject(Rtl::As<IQblStreamable>(FX).get(), this, "Xaxis");
    writer->WriteObject(Rtl::As<IQblStreamable>(FY).get(), this, "Yaxis");
}

void TChartAxisScaleProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChartBaseProperty::LoadFromStream(reader, owner, version);
    // Reads into the existing scale objects instead of making new ones, so the handlers attached
    // in Constructed remain valid.
    reader->ReadObject(Rtl::As<IQblStreamable>(FX).get(), this, "Xaxis");
    reader->ReadObject(Rtl::As<IQblStreamable>(FY).get(), this, "Yaxis");
}

// ---- Chart property

void TChartProperty::EnsureRegisteredProperties() {
    Intf<IChartRegistry> registry = ChartRegistry();
    for (std::int32_t i = 0; i < registry->GetChartCount(); ++i) {
        Rtl::TGUID iid{};
        registry->GetChartPropertyGUIDAt(i, iid);
        Rtl::TClass cls = registry->GetChartPropertyClassAt(i);
        if (FindProperty("", iid) || !cls) continue;
        Intf<IEMRoot> made = MakeModelObject(cls, AsEMRoot());
        Intf<IAppProperty> property = made ? Rtl::Supports<IAppProperty>(made) : nullptr;
        // An object that does not offer IAppProperty is passed over, and the loop goes on with the
        // next kind.
        if (property) GetProperties()->Add(property.get(), false);
    }
}

void TChartProperty::Constructed() {
    EnsureRegisteredProperties();
    TChartBaseProperty::Constructed();
}

void TChartProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChartBaseProperty::LoadFromStream(reader, owner, version);
    // Runs again after loading because the stream may lack kinds that are registered now. Filling
    // in after the read keeps the loaded settings and adds just what is missing.
    EnsureRegisteredProperties();
}

// Does nothing unless the persistent state is dirty or outdated. Otherwise it reloads through the
// database, when the persistence manager offers one, and then announces a change, which happens
// even if there was no database to reload from.
void TChartProperty::Reload() {
    TPersistentState* state = GetPTState();
    const bool stale = dynamic_cast<TPersistentDirty*>(state) || dynamic_cast<TPersistentOutdated*>(state);
    if (!stale) return;
    if (Intf<IPersistenceMgr> mgr = GetPersistenceMgr())
        if (Intf<IDatabase> db = Rtl::Supports<IDatabase>(mgr))
            db->ReloadObject(static_cast<IPersistenceCapable*>(this));
    // The children are fetched after the reload, so the loop covers the list as it stands then.
    // Each child reports its own change before this property does, which reaches listeners
    // attached to a single child.
    Intf<IAppProperties> children = GetProperties();
    for (std::int32_t i = 0; i < children->GetCount(); ++i)
        if (Intf<IEMRoot> child = Rtl::Supports<IEMRoot>(children->GetItems(i)))
            child->Modified(child.get(), "", mtUpdate);
    Modified(AsEMRoot(), "", mtUpdate);
}

// ---- Sample properties

void TZDSampleProperty::Constructed() {
    // The line is made before the base Constructed runs. It can end up null if the object made
    // does not offer IChartLineProperty, which is why the methods below check FLineInfo.
    Intf<IEMRoot> made = MakeModelObject(&TChartLineProperty::StaticClass(), AsEMRoot());
    FLineInfo = made ? Rtl::Supports<IChartLineProperty>(made) : nullptr;
    FPointStyle = psNothing;
    TAppProperty::Constructed();
}

void TZDSampleProperty::SetLineInfo(IChartLineProperty* value) {
    if (static_cast<Rtl::IInterface*>(value) == static_cast<Rtl::IInterface*>(FLineInfo.get())) return;
    // Holds on to the given object itself, unlike SetScale, which copies values. Changes made to
    // the line by another holder therefore show here, and null is accepted and clears it.
    FLineInfo = Intf<IChartLineProperty>(value);
    Modified(AsEMRoot(), "LineInfo", mtUpdate);
}

void TZDSampleProperty::SetPointStyle(std::int32_t value) {
    // Setting the same style again is no change, so listeners are not called.
    if (value == FPointStyle) return;
    FPointStyle = value;
    Modified(AsEMRoot(), "PointStyle", mtUpdate);
}

void TZDSampleProperty::Assign(Rtl::TPersistent* source) {
    TAppProperty::Assign(source);
    if (auto* src = Same<TZDSampleProperty>(source)) {
        FName = src->FName;
        // Copies the values into the own line and keeps the object. If either side has no line,
        // the own one stays as it is, while name and point style are still copied.
        if (FLineInfo && src->FLineInfo)
            Rtl::As<IIntfPersistent>(FLineInfo)->AssignIntf(Rtl::As<IIntfPersistent>(src->FLineInfo).get());
        FPointStyle = src->FPointStyle;
        Modified(AsEMRoot(), "", mtUpdate);
    }
}

bool TZDSampleProperty::Equals(IIntfPersistent* other) {
    if (!TAppProperty::Equals(other)) return false;
    auto* o = SameOf<TZDSampleProperty>(other);
    if (!o) return true;
    // Two properties without a line can be equal, but one with and one without cannot. FName takes
    // no part in the comparison made here.
    if (!FLineInfo || !o->FLineInfo) return !FLineInfo && !o->FLineInfo && FPointStyle == o->FPointStyle;
    return Rtl::As<IIntfPersistent>(FLineInfo)->Equals(Rtl::As<IIntfPersistent>(o->FLineInfo).get()) &&
           FPointStyle == o->FPointStyle;
}

void TZDSampleProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAppProperty::SaveToStream(writer, owner);
    if (FLineInfo) writer->WriteObject(Rtl::As<IQblStreamable>(FLineInfo).get(), this, "LineInfo");
    // Stored as a plain number, whereas TChartPointProperty writes its style through the enum's
    // type info. Renumbering the point styles would change the meaning of values already stored
    // here.
    writer->WriteInteger(FPointStyle, "PointStyle");
}

void TZDSampleProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAppProperty::LoadFromStream(reader, owner, version);
    // Reads into the line made in Constructed; without a line the stored one is not read.
    if (FLineInfo) reader->ReadObject(Rtl::As<IQblStreamable>(FLineInfo).get(), this, "LineInfo");
    FPointStyle = reader->ReadInteger("PointStyle", FPointStyle);
}

// An index within the existing children gives that child's own name. A negative index or one past
// the end falls through to a generated name.
std::string TZDSamplesProperty::MakeName(std::int32_t index) {
    Intf<IAppProperties> children = GetProperties();
    if (index >= 0 && index < children->GetCount()) return children->GetItems(index)->GetPropertyName();
    return MakeNamePrim(index);
}

// Indexes count from 0 and names from 1, so index 0 gives "Sample 1" and index 4 gives "Sample 5".
std::string TZDSamplesProperty::MakeNamePrim(std::int32_t index) { return "Sample " + std::to_string(index + 1); }

void TZDSamplesProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // Per-sample settings are never stored; saving lets them go.
    Rtl::As<IEMRoot>(GetProperties())->Clear(false, true);
    // Must come after the clearing, so that the base has no per-sample children left to write.
    TAppProperty::SaveToStream(writer, owner);
}

void TZDSamplesProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    try {
        TAppProperty::LoadFromStream(reader, owner, version);
    } catch (const Rtl::EClassNotFound&) {
        // A stream may name a class that is not known here. The children read so far are dropped
        // and the load ends normally, so the rest of the chart settings can still be read; other
        // exceptions pass on to the caller.
        Rtl::As<IEMRoot>(GetProperties())->Clear(false, true);
    }
}

// ---- Registration

namespace {

// Runs during static initialisation. The list holds the concrete classes; the coloured, visible
// and text levels serve as bases and are not in it.
const Rtl::TClassRegistrar RegisterClasses[] = {
    Rtl::TClassRegistrar(TChartLineProperty::StaticClass()),      Rtl::TClassRegistrar(TChartPointProperty::StaticClass()),
    Rtl::TClassRegistrar(TChartTitleProperty::StaticClass()),     Rtl::TClassRegistrar(TChartAxisLabelProperty::StaticClass()),
    Rtl::TClassRegistrar(TChartAxisTitleProperty::StaticClass()), Rtl::TClassRegistrar(TChartAxisScaleProperty::StaticClass()),
    Rtl::TClassRegistrar(TChartAxisScale::StaticClass()),         Rtl::TClassRegistrar(TChartProperty::StaticClass()),
    Rtl::TClassRegistrar(TZDSampleProperty::StaticClass()),       Rtl::TClassRegistrar(TZDSamplesProperty::StaticClass()),
};

// Ties the registration of the four base kinds to the lifetime of one static object. What is
// registered here is what EnsureRegisteredProperties adds to a chart property; line and point
// properties are not registered in this place.
struct TChartPropertyRegistration {
    TChartPropertyRegistration() {
        Intf<IChartRegistry> r = ChartRegistry();
        r->RegisterChartProperty("BaseChartTitle", &TChartTitleProperty::StaticClass(), IChartTitleProperty::IID);
        r->RegisterChartProperty("BaseChartAxisLabel", &TChartAxisLabelProperty::StaticClass(),
                                 IChartAxisLabelProperty::IID);
        r->RegisterChartProperty("BaseChartAxisTitle", &TChartAxisTitleProperty::StaticClass(),
                                 IChartAxisTitleProperty::IID);
        r->RegisterChartProperty("BaseChartAxisScale", &TChartAxisScaleProperty::StaticClass(),
                                 IChartAxisScaleProperty::IID);
    }
    ~TChartPropertyRegistration() {
        Intf<IChartRegistry> r = ChartRegistry();
        // These names must match the ones used in the constructor. A kind added there and not here
        // would stay registered after this object is gone.
        for (const char* name : {"BaseChartTitle", "BaseChartAxisLabel", "BaseChartAxisTitle", "BaseChartAxisScale"})
            r->UnregisterChartProperty(name);
    }
};
// Constructed before main starts, so ChartRegistry() has to be usable during static
// initialisation.
const TChartPropertyRegistration Registration;

} // namespace

// ---- Applying the base properties to a chart

namespace {

// Takes the current font by value and replaces five attributes, so other attributes the font may
// have keep the chart's setting.
ChartKit::TFont FontOf(IChartTextProperty* p, ChartKit::TFont font) {
    font.Name = p->GetFontName();
    font.Size = p->GetSize();
    font.Color = p->GetColor();
    font.Bold = p->GetBold();
    font.Italic = p->GetItalic();
    return font;
}

} // namespace

// The alignment is a separate argument because IChartTextProperty is the common text interface,
// while alignment belongs to the title interface.
void ApplyTitleProperty(ChartKit::TCustomChart& chart, IChartTextProperty* title, std::int32_t alignment) {
    if (!title) return;
    chart.Title.Font = FontOf(title, chart.Title.Font);
    chart.Title.Visible = title->GetVisible();
    // Converted by number, not by name, so the order of TChartAlignment has to agree with that of
    // the chart's alignment type.
    chart.Title.Alignment = static_cast<ChartKit::TTextAlignment>(alignment);
    chart.Invalidate();
}

void ApplyAxisTitleProperty(ChartKit::TCustomChart& chart, IChartTextProperty* property) {
    if (!property) return;
    for (int i = 0; i < chart.AxisCount(); ++i) {
        ChartKit::TChartAxis& axis = chart.Axis(i);
        // Hidden axes are left untouched. An axis shown later keeps its old title font until the
        // properties are applied again.
        if (!axis.Visible) continue;
        axis.Title.Font = FontOf(property, axis.Title.Font);
        // Shows or hides the title alone; the axis itself stays visible.
        axis.Title.Visible = property->GetVisible();
    }
    chart.Invalidate();
}

void ApplyAxisLabelProperty(ChartKit::TCustomChart& chart, IChartTextProperty* property) {
    if (!property) return;
    for (int i = 0; i < chart.AxisCount(); ++i) {
        ChartKit::TChartAxis& axis = chart.Axis(i);
        // Skips hidden axes just as the axis titles do, so the labels of an axis shown later also
        // need another pass.
        if (!axis.Visible) continue;
        axis.LabelsFont = FontOf(property, axis.LabelsFont);
        axis.LabelsVisible = property->GetVisible();
    }
    chart.Invalidate();
}

void ApplyChartBaseProperties(ChartKit::TCustomChart& chart, IAppProperty* appProperty, IAppProperty* containerProperty) {
    // Looks in the chart's own property first and falls back to the container's. Each kind is
    // looked up separately, so a chart can use its own title together with the container's axis
    // scale. A kind found in neither place leaves that part of the chart unchanged.
    auto find = [&](const Rtl::TGUID& iid) -> Intf<IAppProperty> {
        Intf<IAppProperty> found = appProperty ? appProperty->FindProperty("", iid) : nullptr;
        if (!found && containerProperty) found = containerProperty->FindProperty("", iid);
        return found;
    };
    if (Intf<IChartTitleProperty> t = Rtl::Supports<IChartTitleProperty>(find(IChartTitleProperty::IID)))
        ApplyTitleProperty(chart, t.get(), t->GetAlignment());
    // Found by the axis title's own interface id but used through the common text interface, since
    // fonts and visibility are all that is applied.
    if (Intf<IChartTextProperty> t = Rtl::Supports<IChartTextProperty>(find(IChartAxisTitleProperty::IID)))
        ApplyAxisTitleProperty(chart, t.get());
    if (Intf<IChartTextProperty> t = Rtl::Supports<IChartTextProperty>(find(IChartAxisLabelProperty::IID)))
        ApplyAxisLabelProperty(chart, t.get());
    if (Intf<IChartAxisScaleProperty> s = Rtl::Supports<IChartAxisScaleProperty>(find(IChartAxisScaleProperty::IID))) {
        auto apply = [](ChartKit::TChartAxis& axis, IChartAxisScale* scale) {
            // The limits are handed over even when automatic scaling is on, so the axis also
            // receives the stored manual range.
            axis.Minimum = scale->GetMinimum();
            axis.Maximum = scale->GetMaximum();
            axis.Automatic = scale->GetAutoScale();
            axis.Increment = scale->GetIncrement();
        };
        // X goes to the bottom axis and Y to the left one. Other axes get no scale from here,
        // although their titles and labels are styled above while they are visible.
        apply(chart.BottomAxis(), s->GetX().get());
        apply(chart.LeftAxis(), s->GetY().get());
        chart.Invalidate();
    }
}

} // namespace BaseViews
