/*
 * Holds the shared behaviour of experiment properties, with text, double, enumeration and integer
 * values tied to a sample position and, in the channel variants, to a channel. Text given to a
 * double or enumeration property passes ValidateString, which relies on the overridable
 * IsValidString, and then a typed setter that stores the value, calls updateDefault and reports
 * through Modified. A property finds its type object by name, either while loading or when a data
 * source is attached, and later steps such as enumeration streaming depend on that binding.
 * Changes in one replicate reach the others through PropertyChanged and TakeValueOf, which stop
 * when the values already agree.
 */
#include "model/samples/impZDSampleProperty.h"

#include "model/impZDSchema.h"
#include "model/samples/impZDSampleInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {
// The line break goes in only when there is already a message, so a single reason stays on one
// line.
std::string JoinPropertyMessages(const std::string& a, const std::string& b) { return a.empty() ? b : a + "\r\n" + b; }

// A null list counts as "not found", so callers can try one list after another without testing
// each one first.
Intf<IPropertyType> FindIn(const Intf<IPropertyTypeList>& list, const std::string& name) {
    return list ? list->FindByName(name) : nullptr;
}
Intf<IPropertyType> FindClassIn(const Intf<IPropertyTypeList>& list, const std::string& classId) {
    return list ? list->FindByPropertyClass(classId) : nullptr;
}
} // namespace

// ---- TProperty

std::string TProperty::GetPropertyTypeName() {
    // A bound type outranks the stored name. The stored name is what remains for lookups until a
    // type has been found.
    if (FPropertyType) return FPropertyType->GetName();
    return FPropertyTypeName;
}

// The base accepts any text. It also clears the message, so overrides that call it first start
// from an empty one and leave no stale text behind.
bool TProperty::IsValidString(const std::string&, std::string& message) {
    message.clear();
    return true;
}

// Turns a failed check into an exception that carries the message from IsValidString. Code after a
// call to this can rely on the text having passed.
void TProperty::ValidateString(const std::string& text) {
    std::string message;
    if (!IsValidString(text, message)) throw EEMException(message, 1048, NelkoES_Warning);
}

std::string TProperty::GetAsString() {
    throw Rtl::Exception(std::string("Class ") + std::string(ClassName()) + " needs to override GetAsString and not call inherited.");
}

void TProperty::SetAsString(const std::string&) {
    throw Rtl::Exception(std::string("Class ") + std::string(ClassName()) + " needs to override SetAsString and not call inherited.");
}

void TProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // Only the name is restored here, not the type object. Binding happens in
    // TSampleProperty::LoadFromStream or in ChangedExpData.
    FPropertyTypeName = reader->ReadString("PropertyTypeName", FPropertyTypeName);
    // Older streams may carry the type itself instead of its name.
    if (version < 3 && FPropertyTypeName.empty()) {
        // The stored type object serves only to supply its name and is then dropped; the property
        // still gets bound to the type found under that name.
        Intf<IQblStreamable> stored = reader->ReadObject(owner, "PropertyType", nullptr);
        if (Intf<IPropertyType> type = Rtl::Supports<IPropertyType>(stored)) FPropertyTypeName = type->GetName();
    }
}

void TProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    // Writes the getter's result rather than the field, so a bound type's own name is stored even
    // if the field holds something else.
    writer->WriteString(GetPropertyTypeName(), "PropertyTypeName");
}

// ---- TExpDataProperty

void TExpDataProperty::SetExpData(IExperimentDataSource* data) {
    // Setting the same source again is a no-op, so the type lookup and whatever overrides of
    // ChangedExpData do are not repeated.
    if (data == FExpData) return;
    FExpData = data;
    ChangedExpData();
}

// Looks the type up again by name in the new data source. Analysis types come first, so a name
// present in both lists binds to the analysis type. With no source, no info or no match, the
// present binding is kept.
void TExpDataProperty::ChangedExpData() {
    if (!FExpData) return;
    Intf<IAnlsAndSampleInfo> info = FExpData->GetAnlsAndSampleInfo();
    if (!info) return;
    const std::string name = GetPropertyTypeName();
    Intf<IPropertyType> type = FindIn(info->GetAvailableAnalysisPropertyTypes(), name);
    if (!type) type = FindIn(info->GetAvailableSamplePropertyTypes(), name);
    if (type) SetPropertyType(type.get());
}

// ---- TSampleProperty

Intf<ISamplePropertyType> TSampleProperty::GetSamplePropertyType() {
    return Rtl::Supports<ISamplePropertyType>(FPropertyType);
}

void TSampleProperty::SetPosition(std::int32_t position) {
    if (position == FPosition) return;
    FPosition = position;
    ChangedPosition();
}

// The value setters below call this after storing a new value, and AfterLoad calls it for old
// streams, so a concrete class without its own version throws on the first changed value.
void TSampleProperty::updateDefault() {
    throw Rtl::Exception("Class " + std::string(ClassName()) + " needs to override updateDefault and not call inherited.");
}

// A read-only property refuses any text, even text equal to its present value. The reason is
// appended to the base message instead of replacing it, and derived checks that call this first
// stop here.
bool TSampleProperty::IsValidString(const std::string& text, std::string& message) {
    bool ok = TExpDataProperty::IsValidString(text, message);
    if (GetReadOnly()) {
        message = JoinPropertyMessages(message, "Cannot assign a value to a read-only property.");
        ok = false;
    }
    return ok;
}

// Only the flag is set here. Derived classes call this first and store the default value
// afterwards; where they use a setter, updateDefault runs after the flag is set and has the last
// word on it.
void TSampleProperty::ApplyDefault() {
    TExpDataProperty::ApplyDefault();
    FIsDefault = true;
}

void TSampleProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TExpDataProperty::LoadFromStream(reader, owner, version);
    // Bind the type again: by name among the schema's sample, then channel types; else by property class.
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    Intf<IPropertyTypeList> sample = schema->GetSampleProperties();
    Intf<IPropertyTypeList> channel = schema->GetSampleChannelProperties();
    Intf<IPropertyType> type = FindIn(sample, FPropertyTypeName);
    if (!type) type = FindIn(channel, FPropertyTypeName);
    if (!type) {
        // The registered object class supplies the identifier when there is one, otherwise
        // GetClassId does. This runs only when neither list knew the name, and sample types again
        // come before channel types.
        const std::string classId = GetObjectClass() ? GetObjectClass()->GetName() : GetClassId();
        type = FindClassIn(sample, classId);
        if (!type) type = FindClassIn(channel, classId);
    }
    // Binding must be done before derived loaders read their values: TEnumSampleProperty asks the
    // type for its enumeration info and throws without one. If nothing matched, the stored name
    // stays available through GetPropertyTypeName.
    if (type) SetPropertyType(type.get());
    // Assigned directly, so ChangedPosition does not run during loading.
    FPosition = reader->ReadInteger("Position", 0);
    FIsDefault = reader->ReadBoolean("IsDefault", FIsDefault);
}

void TSampleProperty::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TExpDataProperty::AfterLoad(reader, owner, version);
    // For streams up to version 3 the default state is worked out again instead of relying on the
    // flag that was read. It cannot be done in LoadFromStream, because derived classes read their
    // values only after that base call returns.
    if (version <= 3) updateDefault();
}

void TSampleProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TExpDataProperty::SaveToStream(writer, owner);
    writer->WriteInteger(FPosition, "Position");
    writer->WriteBoolean(GetIsDefault(), "IsDefault");
}

namespace {
// Returns -1 for a property without a channel, so two such properties compare as being on the same
// channel, while one with channel 0 and one without do not match.
std::int32_t ChannelOf(IInterface* property) {
    Intf<IChannelProperty> channel = Rtl::Supports<IChannelProperty>(property);
    return channel ? channel->GetChannel() : -1;
}
} // namespace

// Copies the value of another property while keeping this one's position and channel, then reports
// one change. A null source, the property itself or an equivalent value ends it early; without
// that last test the report could set replicates updating each other endlessly.
void TSampleProperty::TakeValueOf(IProperty* source) {
    if (!source || source == static_cast<IProperty*>(this)) return;
    if (IsEquivalentString(source->GetAsString())) return;
    // Assign needs the implementing object rather than the interface, so a source that is not a
    // TPersistent is ignored.
    auto* from = dynamic_cast<Rtl::TPersistent*>(source);
    if (!from) return;
    // A number's text may be blank (zero, or hidden while read-only) or rounded, so it never matches: numbers are
    // compared as numbers, or two replicates would hand the same value back and forth for ever.
    auto* mine = dynamic_cast<TDoubleSampleProperty*>(this);
    auto* theirs = dynamic_cast<TDoubleSampleProperty*>(from);
    // Equal numbers with different read-only states do not stop here, so that Assign can still
    // bring the state across.
    if (mine && theirs && mine->GetAsDouble() == theirs->GetAsDouble() && GetReadOnly() == source->GetReadOnly())
        return;
    // Position and channel say where this property belongs, not what it holds, so they are saved
    // before Assign and put back whatever Assign copies. The position is restored through the
    // field, which avoids a ChangedPosition call for a move that did not happen.
    const std::int32_t position = FPosition;
    const std::int32_t channel = ChannelOf(static_cast<IProperty*>(this));
    Assign(from);
    FPosition = position;
    if (channel >= 0) Rtl::Supports<IChannelProperty>(static_cast<IProperty*>(this))->SetChannel(channel);
    // Assign in the value classes writes fields without any notice, so the change has to be
    // reported here.
    Modified(AsEMRoot(), GetPropertyTypeName(), mtUpdate);
}

// Handles two cases. If this sample has itself become a replicate, the value is fetched from the
// master sample. Otherwise, if the same kind of property changed on a sample of the same group,
// the value is taken straight from the changed property.
void TSampleProperty::PropertyChanged(ISampleInfo* info, IProperty* changed, bool isReplicate) {
    if (!GetIsReplicated() || !changed || !info) return;
    Intf<ISampleProperty> other = Rtl::Supports<ISampleProperty>(changed);
    if (!other) return;
    Intf<IAnlsAndSampleInfo> all = FExpData ? FExpData->GetAnlsAndSampleInfo() : nullptr;
    Intf<IGeneralReplicateProperty> replicate = Rtl::Supports<IGeneralReplicateProperty>(changed);
    if (isReplicate && replicate && other->GetPosition() == FPosition) {
        // The own sample joined a group: take the master's value.
        const std::int32_t master = replicate->GetReplOf();
        // A negative number means there is no master, and a master equal to the own position means
        // this sample leads the group. In both cases there is nothing to fetch.
        if (master < 0 || master == FPosition || !all) return;
        Intf<ISampleInfo> masterInfo = all->GetSampleInfo(master);
        if (!masterInfo) return;
        // Asks for the property of the same type and channel on the master. If the master has
        // none, TakeValueOf receives null and does nothing.
        TakeValueOf(masterInfo->PropertyByType(GetPropertyTypeName(), ChannelOf(static_cast<IProperty*>(this))).get());
        return;
    }
    if (changed->GetPropertyTypeName() != GetPropertyTypeName()) return;
    if (ChannelOf(changed) != ChannelOf(static_cast<IProperty*>(this))) return;
    // Reduces the changed sample to the base position of its group. For example, a change at
    // position 7 whose base is 2 gives 2, which matches when info also has base 2. If the sample
    // cannot be looked up, its own position is used as the base.
    std::int32_t base = other->GetPosition();
    if (all && base >= 0) {
        Intf<ISampleInfo> source = all->GetSampleInfo(base);
        if (source) base = source->GetBasePosition();
    }
    if (base == info->GetBasePosition()) TakeValueOf(changed);
}

// ---- Text

std::string TTextProperty::GetPropertyName() {
    throw Rtl::Exception("Class " + std::string(ClassName()) + " must overide GetPropertyName and not call inherited.");
}

std::string TTextProperty::ForceConstraints(const std::string& text) { return Rtl::Trim(text); }

// Validation sees the text as typed, while comparison and storage use the constrained form. With
// "abc" stored, setting " abc " trims to the same value and therefore reports no change.
void TTextProperty::SetText(const std::string& text) {
    ValidateString(text);
    const std::string value = ForceConstraints(text);
    if (value == FText) return;
    FText = value;
    updateDefault();
    Modified(AsEMRoot(), GetPropertyName(), mtUpdate);
}

void TTextProperty::ApplyDefault() {
    TSampleProperty::ApplyDefault();
    // Writes the field directly instead of calling SetText, so the default also goes in while the
    // property is read-only, and updateDefault does not disturb the flag set just above. The
    // notice goes out even if the text is unchanged.
    FText = GetDefaultText();
    Modified(AsEMRoot(), GetPropertyName(), mtUpdate);
}

void TTextProperty::Assign(Rtl::TPersistent* source) {
    TSampleProperty::Assign(source);
    // A source of another kind contributes only what the base Assign takes from it. No notice is
    // sent; the caller reports the change.
    if (auto* other = dynamic_cast<TTextProperty*>(source)) {
        FText = other->FText;
        FIsDefault = other->FIsDefault;
    }
}

void TTextProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProperty::LoadFromStream(reader, owner, version);
    // GetPropertyName is the stream key as well as the name used in change notices, so changing
    // what it returns cuts the property off from values already saved. Trimming matches what
    // ForceConstraints does on input.
    FText = Rtl::Trim(reader->ReadString(GetPropertyName(), FText));
}

void TTextProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleProperty::SaveToStream(writer, owner);
    writer->WriteString(FText, GetPropertyName());
}

// ---- Channel index

void TChannelProperty::SetChannel(std::int32_t channel) {
    if (channel == FChannel) return;
    FChannel = channel;
    ChangedChannel();
}

void TChannelProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    FChannel = reader->ReadInteger("ChannelIdx", FChannel);
    // Loading a channel for a sample property marks that property's type as a channel type. This
    // has an effect only if the type is already bound, hence the channel is loaded after the
    // property's own data.
    if (auto* property = dynamic_cast<TSampleProperty*>(owner))
        if (Intf<ISamplePropertyType> type = property->GetSamplePropertyType()) type->SetIsChannelProperty(true);
}

void TChannelProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteInteger(FChannel, "ChannelIdx");
}

// The channel object comes from the model's factory by class name. Save and Load work on this
// object, so Create has to run before either of them.
void TOwnedChannel::Create(IEMRoot* owner) {
    FChannel = Rtl::As<IChannelProperty>(intDUDuvModelSvc::ExpModel()->CreateObject("ChannelProperty", owner, ""));
}

void TOwnedChannel::Save(IQblStreamWriter* writer, Rtl::TObject* context) {
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FChannel).get(), context, "ChannelProp");
}

void TOwnedChannel::Load(IQblStreamReader* reader, Rtl::TObject* context) {
    // Reads into the existing channel object instead of putting a new one in its place.
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FChannel).get(), context, "ChannelProp");
}

void TTextChannelProperty::Constructed() {
    // The channel is created before the inherited Constructed, so it already exists for anything
    // that step triggers. The double, enumeration and integer channel classes keep the same order.
    FChannelObject.Create(AsEMRoot());
    TTextProperty::Constructed();
}
void TTextChannelProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TTextProperty::LoadFromStream(reader, owner, version);
    FChannelObject.Load(reader, this);
}
void TTextChannelProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TTextProperty::SaveToStream(writer, owner);
    FChannelObject.Save(writer, this);
}

// ---- Double

namespace {
// Surrounding blanks are ignored, but blank text is not a number and yields false. Both families
// of double properties parse through this function.
bool DoubleTextValid(const std::string& text, double& value) { return Rtl::TryStrToFloat(Rtl::Trim(text), value); }
} // namespace

std::string TDoubleSampleProperty::GetPropertyName() {
    Rtl::Assert(false, std::string(ClassName()) + " must override GetPropertyName", "impZDSample");
    return {};
}

bool TDoubleSampleProperty::IsValidDouble(double, std::string& message) {
    message.clear();
    return true;
}

std::string TDoubleSampleProperty::GetAsString() {
    return uZDutils::ztFormatFloat(FValue, GetFormatType(), GetCustomFormat());
}

// Checks run from general to specific: read-only state first, then whether the text is a number,
// then whether IsValidDouble accepts that number. The first failure decides the message.
bool TDoubleSampleProperty::IsValidString(const std::string& text, std::string& message) {
    if (!TSampleProperty::IsValidString(text, message)) return false;
    double value = 0;
    if (!DoubleTextValid(text, value)) {
        message = "\"" + text + "\" is not a valid double value in " + std::string(ClassName());
        return false;
    }
    return IsValidDouble(value, message);
}

void TDoubleSampleProperty::SetAsString(const std::string& text) {
    ValidateString(text);
    double value = 0;
    // The result can be ignored because ValidateString has already thrown for text that does not
    // parse.
    DoubleTextValid(text, value);
    SetAsDouble(value);
}

// Repeats the IsValidDouble check because callers such as ApplyDefault come here without going
// through text. Read-only state is not tested, which lets a default be stored in a read-only
// property.
void TDoubleSampleProperty::SetAsDouble(double value) {
    if (value == FValue) return;
    std::string message;
    if (!IsValidDouble(value, message)) throw EEMException(message, 1075, NelkoES_Warning);
    FValue = value;
    updateDefault();
    Modified(AsEMRoot(), GetPropertyName(), mtUpdate);
}

// Compares the parsed number exactly. With 2.5 stored, "2.5" and "2.50" both match, but a stored
// 1.2345 does not match its rounded text "1.23".
bool TDoubleSampleProperty::IsEquivalentString(const std::string& text) {
    double value = 0;
    return DoubleTextValid(text, value) && value == FValue;
}

void TDoubleSampleProperty::ApplyDefault() {
    TSampleProperty::ApplyDefault();
    SetAsDouble(GetDefaultDouble());
}

void TDoubleSampleProperty::Assign(Rtl::TPersistent* source) {
    TSampleProperty::Assign(source);
    if (auto* other = dynamic_cast<TDoubleSampleProperty*>(source)) {
        FValue = other->FValue;
        // Copied along with the value so that a replicate also shows whether its value is the
        // default one.
        FIsDefault = other->FIsDefault;
    }
}

void TDoubleSampleProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProperty::LoadFromStream(reader, owner, version);
    FValue = reader->ReadDouble(GetPropertyName(), FValue);
}

void TDoubleSampleProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleProperty::SaveToStream(writer, owner);
    writer->WriteDouble(FValue, GetPropertyName());
}

void TDoubleSampleChannelProperty::Constructed() {
    FChannelObject.Create(AsEMRoot());
    TDoubleSampleProperty::Constructed();
}
void TDoubleSampleChannelProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TDoubleSampleProperty::LoadFromStream(reader, owner, version);
    FChannelObject.Load(reader, owner);
}
void TDoubleSampleChannelProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TDoubleSampleProperty::SaveToStream(writer, owner);
    FChannelObject.Save(writer, owner);
}

void TDoubleSampleROCapableChannelProperty::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    Modified(AsEMRoot(), "ReadOnly", mtUpdate);
}
std::string TDoubleSampleROCapableChannelProperty::GetAsString() {
    // Read-only hides the number from display only; FValue keeps it, and it is still compared,
    // assigned and saved.
    return FReadOnly ? std::string() : TDoubleSampleChannelProperty::GetAsString();
}
void TDoubleSampleROCapableChannelProperty::ApplyDefault() {
    TDoubleSampleChannelProperty::ApplyDefault();
    // Sets the field directly, so no "ReadOnly" notice is sent here, unlike in SetReadOnly.
    FReadOnly = true;
}
void TDoubleSampleROCapableChannelProperty::Assign(Rtl::TPersistent* source) {
    TDoubleSampleChannelProperty::Assign(source);
    if (auto* other = dynamic_cast<TDoubleSampleROCapableChannelProperty*>(source)) FReadOnly = other->FReadOnly;
}
void TDoubleSampleROCapableChannelProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner,
                                                           std::uint16_t version) {
    TDoubleSampleChannelProperty::LoadFromStream(reader, owner, version);
    FReadOnly = reader->ReadBoolean("ReadOnly", FReadOnly);
}
void TDoubleSampleROCapableChannelProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TDoubleSampleChannelProperty::SaveToStream(writer, owner);
    writer->WriteBoolean(FReadOnly, "ReadOnly");
}

// ---- Enumeration

Intf<IEnumPropertyType> TEnumSampleProperty::EnumType() {
    if (!FPropertyType)
        throw Rtl::Exception("Property " + std::string(ClassName()) +
                             " does not have a property type (which should be of type \"" + GetPropertyTypeName() +
                             "\").");
    Intf<IEnumPropertyType> type = Rtl::Supports<IEnumPropertyType>(FPropertyType);
    if (!type) {
        // Goes through IVodRoot to the implementing object, only to name its class in the error
        // message.
        Intf<IVodRoot> root = Rtl::Supports<IVodRoot>(FPropertyType);
        const std::string typeClass = root ? std::string(root->GetObject()->ClassName()) : std::string("?");
        throw Rtl::Exception("Property type \"" + FPropertyType->GetName() + "\" (implemented by " +
                             std::string(ClassName()) + ") needs a PropertyType (currently has " + typeClass +
                             ") which overrides GetEnumPropertyType and does not call inherited.");
    }
    return type;
}

bool TEnumSampleProperty::IsValidString(const std::string& text, std::string& message) {
    if (!TSampleProperty::IsValidString(text, message)) return false;
    if (!EnumType()->HasDescription(text)) {
        message = text + " is not a valid value for " + std::string(ClassName());
        return false;
    }
    return true;
}

void TEnumSampleProperty::SetAsString(const std::string& text) {
    ValidateString(text);
    // Validation has just confirmed that the type knows this description, so the conversion has an
    // ordinal to return.
    SetAsOrdinal(EnumType()->DescriptionToOrd(text));
}

void TEnumSampleProperty::SetAsOrdinal(std::int32_t ordinal) {
    if (ordinal == FOrdinal) return;
    FOrdinal = ordinal;
    updateDefault();
    Modified(AsEMRoot(), GetPropertyName(), mtUpdate);
}

void TEnumSampleProperty::ApplyDefault() {
    TSampleProperty::ApplyDefault();
    SetAsOrdinal(GetDefaultOrdinal());
}

void TEnumSampleProperty::Assign(Rtl::TPersistent* source) {
    TSampleProperty::Assign(source);
    if (auto* other = dynamic_cast<TEnumSampleProperty*>(source)) FOrdinal = other->FOrdinal;
}

void TEnumSampleProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProperty::LoadFromStream(reader, owner, version);
    // The inherited load must come first because it binds the type that EnumType needs. If no type
    // was found, loading stops here with an exception.
    FOrdinal = reader->ReadEnum(EnumType()->GetEnumTypeInfo(), GetPropertyName(), FOrdinal);
}

void TEnumSampleProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleProperty::SaveToStream(writer, owner);
    // Saving needs the bound type as well, so an enumeration property without one cannot be
    // written.
    writer->WriteEnum(EnumType()->GetEnumTypeInfo(), FOrdinal, GetPropertyName());
}

void TEnumSampleChannelProperty::Constructed() {
    FChannelObject.Create(AsEMRoot());
    TEnumSampleProperty::Constructed();
}
void TEnumSampleChannelProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEnumSampleProperty::LoadFromStream(reader, owner, version);
    FChannelObject.Load(reader, owner);
}
void TEnumSampleChannelProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEnumSampleProperty::SaveToStream(writer, owner);
    FChannelObject.Save(writer, owner);
}

void TEnumROCapableSampleChannelProperty::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    Modified(AsEMRoot(), "ReadOnly", mtUpdate);
}
void TEnumROCapableSampleChannelProperty::ApplyDefault() {
    TEnumSampleChannelProperty::ApplyDefault();
    // Goes through SetReadOnly, so a switch to read-only sends its own notice in addition to the
    // one for the value.
    SetReadOnly(true);
}
void TEnumROCapableSampleChannelProperty::Assign(Rtl::TPersistent* source) {
    TEnumSampleChannelProperty::Assign(source);
    if (auto* other = dynamic_cast<TEnumROCapableSampleChannelProperty*>(source)) FReadOnly = other->FReadOnly;
}
void TEnumROCapableSampleChannelProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner,
                                                         std::uint16_t version) {
    TEnumSampleChannelProperty::LoadFromStream(reader, owner, version);
    FReadOnly = reader->ReadBoolean("ReadOnly", FReadOnly);
}
void TEnumROCapableSampleChannelProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEnumSampleChannelProperty::SaveToStream(writer, owner);
    writer->WriteBoolean(FReadOnly, "ReadOnly");
}

// ---- Integer

std::string TIntegerSampleProperty::GetPropertyName() {
    Rtl::Assert(false, std::string(ClassName()) + " must override GetPropertyName", "impZDSample");
    return {};
}

// The default and both limits come from the bound type. Without an integer type each of them is 0,
// so a minimum and maximum of 0 may simply mean that no such type is bound.
std::int32_t TIntegerSampleProperty::GetDefaultInteger() {
    Intf<IIntegerPropertyType> type = Rtl::Supports<IIntegerPropertyType>(FPropertyType);
    return type ? type->GetDefaultValue() : 0;
}
std::int32_t TIntegerSampleProperty::GetMaxValue() {
    Intf<IIntegerPropertyType> type = Rtl::Supports<IIntegerPropertyType>(FPropertyType);
    return type ? type->GetMaxValue() : 0;
}
std::int32_t TIntegerSampleProperty::GetMinValue() {
    Intf<IIntegerPropertyType> type = Rtl::Supports<IIntegerPropertyType>(FPropertyType);
    return type ? type->GetMinValue() : 0;
}

void TIntegerSampleProperty::SetInteger(std::int32_t value) {
    if (value == FValue) return;
    FValue = value;
    updateDefault();
    Modified(AsEMRoot(), GetPropertyName(), mtUpdate);
}

void TIntegerSampleProperty::SetAsString(const std::string& text) { SetInteger(Rtl::StrToInt(Rtl::Trim(text))); }

// Compares numbers rather than characters, so "7" and " 007 " both match a stored 7, while blank
// text matches nothing.
bool TIntegerSampleProperty::IsEquivalentString(const std::string& text) {
    std::int32_t value = 0;
    return Rtl::TryStrToInt(Rtl::Trim(text), value) && value == FValue;
}

void TIntegerSampleProperty::ApplyDefault() {
    TSampleProperty::ApplyDefault();
    SetInteger(GetDefaultInteger());
}

void TIntegerSampleProperty::Assign(Rtl::TPersistent* source) {
    TSampleProperty::Assign(source);
    if (auto* other = dynamic_cast<TIntegerSampleProperty*>(source)) FValue = other->FValue;
}

void TIntegerSampleProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProperty::LoadFromStream(reader, owner, version);
    FValue = reader->ReadInteger(GetPropertyName(), FValue);
}

void TIntegerSampleProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleProperty::SaveToStream(writer, owner);
    writer->WriteInteger(FValue, GetPropertyName());
}

void TIntegerSampleChannelProperty::Constructed() {
    FChannelObject.Create(AsEMRoot());
    TIntegerSampleProperty::Constructed();
}
void TIntegerSampleChannelProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner,
                                                   std::uint16_t version) {
    TIntegerSampleProperty::LoadFromStream(reader, owner, version);
    FChannelObject.Load(reader, owner);
}
void TIntegerSampleChannelProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TIntegerSampleProperty::SaveToStream(writer, owner);
    FChannelObject.Save(writer, owner);
}

void TIntegerROCapableSampleChannelProperty::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    Modified(AsEMRoot(), "ReadOnly", mtUpdate);
}
void TIntegerROCapableSampleChannelProperty::ApplyDefault() {
    TIntegerSampleChannelProperty::ApplyDefault();
    SetReadOnly(true);
}
// In automatic mode the read-only state depends on the surrounding data, so it is worked out again
// when the data source changes, and likewise in ChangedPosition when the sample moves. The
// inherited call goes first so that a newly found type is already bound.
void TIntegerROCapableSampleChannelProperty::ChangedExpData() {
    TIntegerSampleChannelProperty::ChangedExpData();
    if (FAutoReadOnly) UpdateReadOnly();
}
void TIntegerROCapableSampleChannelProperty::ChangedPosition() {
    TIntegerSampleChannelProperty::ChangedPosition();
    if (FAutoReadOnly) UpdateReadOnly();
}
void TIntegerROCapableSampleChannelProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner,
                                                            std::uint16_t version) {
    TIntegerSampleChannelProperty::LoadFromStream(reader, owner, version);
    // A stream without a "ReadOnly" entry turns on automatic mode, with true as the starting
    // state. Since SaveToStream writes the entry every time, a property saved once comes back with
    // a fixed state and automatic mode off.
    FAutoReadOnly = !reader->HasName("ReadOnly");
    FReadOnly = reader->ReadBoolean("ReadOnly", true);
}
void TIntegerROCapableSampleChannelProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TIntegerSampleChannelProperty::SaveToStream(writer, owner);
    writer->WriteBoolean(FReadOnly, "ReadOnly");
}

// ---- TDoubleProperty

std::string TDoubleProperty::GetPropertyName() {
    Rtl::Assert(false, std::string(ClassName()) + " must override GetPropertyName", "impZDSample");
    return {};
}
bool TDoubleProperty::IsValidDouble(double, std::string& message) {
    message.clear();
    return true;
}
std::string TDoubleProperty::GetAsString() { return uZDutils::ztFormatFloat(FValue, GetFormatType(), GetCustomFormat()); }
// Follows the same steps as the sample version but builds on TExpDataProperty, so there is no
// read-only check.
bool TDoubleProperty::IsValidString(const std::string& text, std::string& message) {
    if (!TExpDataProperty::IsValidString(text, message)) return false;
    double value = 0;
    if (!DoubleTextValid(text, value)) {
        message = "\"" + text + "\" is not a valid double value in " + std::string(ClassName());
        return false;
    }
    return IsValidDouble(value, message);
}
void TDoubleProperty::SetAsString(const std::string& text) {
    ValidateString(text);
    double value = 0;
    DoubleTextValid(text, value);
    SetAsDouble(value);
}
// Unlike the sample version there is no default state to update, so a new value is only checked,
// stored and reported.
void TDoubleProperty::SetAsDouble(double value) {
    if (value == FValue) return;
    std::string message;
    if (!IsValidDouble(value, message)) throw EEMException(message, 1075, NelkoES_Warning);
    FValue = value;
    Modified(AsEMRoot(), GetPropertyName(), mtUpdate);
}
bool TDoubleProperty::IsEquivalentString(const std::string& text) {
    double value = 0;
    return DoubleTextValid(text, value) && value == FValue;
}
void TDoubleProperty::Assign(Rtl::TPersistent* source) {
    TExpDataProperty::Assign(source);
    // Writes the field without a notice or a validity check; whoever calls Assign has to report
    // the change.
    if (auto* other = dynamic_cast<TDoubleProperty*>(source)) FValue = other->FValue;
}
void TDoubleProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // The inherited load restores the type name but binds nothing. The type is found later, when
    // SetExpData supplies a data source.
    TExpDataProperty::LoadFromStream(reader, owner, version);
    FValue = reader->ReadDouble(GetPropertyName(), FValue);
}
void TDoubleProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TExpDataProperty::SaveToStream(writer, owner);
    writer->WriteDouble(FValue, GetPropertyName());
}

} // namespace BaseModel
