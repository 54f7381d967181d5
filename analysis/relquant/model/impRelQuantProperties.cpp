/*
 * Implements the per-channel sample properties of relative quantification and registers them with
 * the experiment schema. A changed target type or efficiency reaches Modified, which pushes it to
 * the samples with the same target name, while a changed target name reaches PropertyChanged,
 * which pulls the value of the target's first other sample. Both paths share a per-thread depth
 * counter, so that a value being handed on does not start another round. The combined column
 * stores no value of its own: it splits and joins the two underlying properties. Static registrars
 * at the end make the classes known by the ids that the schema table uses.
 */
#include "analysis/relquant/model/impRelQuantProperties.h"

#include "model/intDUDuvModel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/uModelClassIds.h"

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using QuantModel::TQuantSampleType;
using Rtl::Intf;

namespace RelQuantModel {

namespace {
// Both names are keys for PropertyByType, so they must match the registered property type names
// exactly. With a wrong key the lookups find nothing and the code behaves as if the sample had no
// target.
constexpr const char* TargetNameType = "Target Name";
constexpr const char* SampleTypeName = "Quantification Sample Type";

// Returns null without a data source or sample list and for a position outside the list. With 96
// samples, 0 to 95 are valid, while -1 and 96 give null.
Intf<ISampleInfo> SampleAt(IExperimentDataSource* data, std::int32_t position) {
    Intf<IAnlsAndSampleInfo> all = data ? data->GetAnlsAndSampleInfo() : nullptr;
    if (!all || position < 0 || position >= all->GetSampleInfoCount()) return nullptr;
    return all->GetSampleInfo(position);
}

// A missing sample, a missing property and an empty text all come back as an empty string. Callers
// can therefore treat empty as "no target" with one test.
std::string TextOf(ISampleInfo* sample, const std::string& typeName, std::int32_t channel) {
    Intf<IProperty> p = sample ? sample->PropertyByType(typeName, channel) : nullptr;
    return p ? p->GetAsString() : std::string();
}

// Gives -1 for null and for a property without a channel, which keeps such a property from
// matching a real channel in the comparisons below.
std::int32_t ChannelOf(IProperty* p) {
    Intf<IChannelProperty> channel = p ? Rtl::Supports<IChannelProperty>(p) : nullptr;
    return channel ? channel->GetChannel() : -1;
}

// Keeps a per-target value equal over the samples of the property's channel that share its target name: a
// sample given the name of an existing target takes that target's value (from the first such sample), and a
// value changed on one sample is given to the others of its target by the changed property itself. Only the
// property's own channel counts: a target name or value of another channel says nothing about this one.
//
// Pushing the value, rather than having every sample listen for its target's changes, keeps the properties
// listeners of their own group only: the table's walk for each value handed on then passes the other samples
// by, where listening would have the table walk every sample once per sample of the target.
thread_local int PropagationDepth = 0;
// Counts for the length of a scope, and the destructor lowers the counter even when a setter
// throws. Otherwise one failed assignment would leave propagation switched off for the rest of the
// thread.
struct TPropagating {
    TPropagating() { ++PropagationDepth; }
    ~TPropagating() { --PropagationDepth; }
};

// Whether the two values read differently: equal numbers always read alike, so only different ones are formatted.
bool TextsDiffer(IProperty* a, IProperty* b) {
    Intf<IDoubleSampleProperty> x = Rtl::Supports<IDoubleSampleProperty>(a), y = Rtl::Supports<IDoubleSampleProperty>(b);
    // Unequal numbers are not yet a difference: if the format shows two decimals, 1.951 and 1.952
    // both read 1.95 and count as alike. Properties without a double value are compared by text
    // alone.
    if (x && y && x->GetAsDouble() == y->GetAsDouble()) return false;
    return a->GetAsString() != b->GetAsString();
}

// The own sample's target name of this channel changed: take the value of the first other sample of that target.
void AdoptFromTarget(TSampleProperty* self, std::int32_t channel, const std::string& typeName, IProperty* changed) {
    // The change comes from a propagation already under way, which takes care of the samples
    // itself.
    if (PropagationDepth > 0) return;
    IExperimentDataSource* data = self->GetExpData();
    Intf<ISampleProperty> at = changed ? Rtl::Supports<ISampleProperty>(changed) : nullptr;
    // Listeners may hear about other samples and channels too. Only a change at this property's
    // own position and channel can move it to another target.
    if (!data || !at || ChannelOf(changed) != channel || at->GetPosition() != self->GetPosition()) return;
    if (!Rtl::Supports<ITargetNameProperty>(changed)) return;
    Intf<IAnlsAndSampleInfo> all = data->GetAnlsAndSampleInfo();
    const std::string name = changed->GetAsString();
    // An empty name is not a target. Without this test all unnamed samples would be taken for one
    // group and share their values.
    if (!all || name.empty()) return;
    for (std::int32_t i = 0; i < all->GetSampleInfoCount(); ++i) {
        // The own sample already carries the new name and would match itself, so its old value
        // could be mistaken for the target's value.
        if (i == self->GetPosition()) continue;
        Intf<ISampleInfo> sample = all->GetSampleInfo(i);
        if (!sample || TextOf(sample.get(), TargetNameType, channel) != name) continue;
        if (Intf<IProperty> source = sample->PropertyByType(typeName, channel))
            if (TextsDiffer(source.get(), self)) {
                // Set before the assignment so that PushToTarget does nothing if Modified follows.
                // The value came from the target, so its samples do not need it again.
                TPropagating propagating;
                self->SetAsString(source->GetAsString());
            }
        // Ends at the first sample of the target, even if it had nothing to copy, because the
        // samples of a target are kept equal. If sample 5 is renamed to a target that samples 2
        // and 7 have, it reads sample 2 and never looks at 7.
        return;
    }
}

// The property's own value changed: the other samples of its target and channel take it.
void PushToTarget(TSampleProperty* self, std::int32_t channel, const std::string& typeName) {
    if (PropagationDepth > 0) return;
    IExperimentDataSource* data = self->GetExpData();
    Intf<IAnlsAndSampleInfo> all = data ? data->GetAnlsAndSampleInfo() : nullptr;
    if (!all) return;
    // The name is read from the own sample at the time of the change, so the value goes to the
    // target that the sample belongs to now.
    const std::string name = TextOf(SampleAt(data, self->GetPosition()).get(), TargetNameType, channel);
    if (name.empty()) return;
    // Each assignment below may trigger Modified on the receiving property. Without the guard
    // every receiver would push to the whole target again.
    TPropagating propagating;
    const std::string value = self->GetAsString();
    for (std::int32_t i = 0; i < all->GetSampleInfoCount(); ++i) {
        if (i == self->GetPosition()) continue;
        Intf<ISampleInfo> sample = all->GetSampleInfo(i);
        if (!sample || TextOf(sample.get(), TargetNameType, channel) != name) continue;
        // Samples that already read the same are left alone, which spares them a needless change
        // notification.
        if (Intf<IProperty> other = sample->PropertyByType(typeName, channel))
            if (TextsDiffer(other.get(), self)) other->SetAsString(value);
    }
}

// PropertyClass and TypeClass are class ids, not C++ names; the schema creates the property type
// from them.
struct TPropertyRow {
    const char* Name;
    const char* PropertyClass;
    const char* TypeClass;
};
// The first two names are also written out as lookup keys in the methods below, so renaming a row
// means changing those strings as well. Efficiency uses the general "SamplePropType", which is not
// among the ids registered at the end of this file.
const TPropertyRow PropertyRows[] = {
    {"Target Type", "RelQuantTargetTypeProperty", "RelQuantTargetTypePropertyType"},
    {"Efficiency", "RelQuantEfficiencyProperty", "SamplePropType"},
    {CombinedColumnName, "RelQuantSampleTargetTypeProperty", "RelQuantSampleTargetPropertyType"},
};
} // namespace

// The class ids in the rows must be registered before this runs, which the static registrars below
// do when the program or library is loaded.
void RegisterRelQuantProperties() {
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    for (const TPropertyRow& row : PropertyRows)
        schema->RegisterSampleChannelProperty(RelQuantPropertyCategory, row.Name,
                                              schema->CreatePropertyType(row.PropertyClass, row.TypeClass).get());
}

// Uses the same table and category as the registration, so a new row is removed as well without
// further code. With no schema there is nothing to do.
void UnregisterRelQuantProperties() {
    if (Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema())
        for (const TPropertyRow& row : PropertyRows) schema->UnregisterSampleChannelProperty(RelQuantPropertyCategory, row.Name);
}

// ---- TRelQuantTargetTypeProperty and TRelQuantEfficiencyProperty

void TRelQuantTargetTypeProperty::PropertyChanged(ISampleInfo* info, IProperty* changed, bool isReplicate) {
    TEnumSampleChannelProperty::PropertyChanged(info, changed, isReplicate);
    AdoptFromTarget(this, GetChannel(), "Target Type", changed);
}

void TRelQuantTargetTypeProperty::Modified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEnumSampleChannelProperty::Modified(target, propertyName, type);
    // Only an update of this very object is pushed; a modification reported for another object or
    // of another kind stops at the base class.
    if (type == mtUpdate && target == AsEMRoot()) PushToTarget(this, GetChannel(), "Target Type");
}

// Both checks run even when the first fails, so the user sees all reasons at once. If the base
// reports A and the range check B, the message is A and B on separate lines.
bool TRelQuantEfficiencyProperty::IsValidDouble(double value, std::string& message) {
    bool valid = TDoubleSampleChannelProperty::IsValidDouble(value, message);
    std::string reason;
    if (!QuantModel::ValidEfficiency(value, reason)) {
        valid = false;
        message = message.empty() ? reason : message + "\r\n" + reason;
    }
    return valid;
}

void TRelQuantEfficiencyProperty::PropertyChanged(ISampleInfo* info, IProperty* changed, bool isReplicate) {
    TDoubleSampleChannelProperty::PropertyChanged(info, changed, isReplicate);
    // What a propagation sets is a value, never a target name: nothing below can apply to it.
    if (PropagationDepth > 0) return;
    AdoptFromTarget(this, GetChannel(), "Efficiency", changed);
    Intf<ISampleProperty> at = changed ? Rtl::Supports<ISampleProperty>(changed) : nullptr;
    // AdoptFromTarget ignores an empty name, so that case is handled here. The reset stays with
    // this sample: by then its name is empty, and PushToTarget finds no target to push to.
    if (at && changed->GetPropertyTypeName() == TargetNameType && at->GetPosition() == GetPosition() &&
        changed->GetAsString().empty() && ChannelOf(changed) == GetChannel())
        SetAsDouble(GetDefaultDouble());
}

void TRelQuantEfficiencyProperty::Modified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TDoubleSampleChannelProperty::Modified(target, propertyName, type);
    if (type == mtUpdate && target == AsEMRoot()) PushToTarget(this, GetChannel(), "Efficiency");
}

// ---- TRelQuantSampleTargetTypeProperty

void TRelQuantSampleTargetTypeProperty::Constructed() {
    TSampleProperty::Constructed();
    // The channel lives in a contained object with this property as its owner. The channel
    // accessors and the stream methods dereference it, so they may be called only after
    // Constructed.
    FChannelProperty = Rtl::As<IChannelProperty>(intDUDuvModelSvc::ExpModel()->CreateObject("ChannelProperty", AsEMRoot(), ""));
}

std::int32_t TRelQuantSampleTargetTypeProperty::GetChannel() { return FChannelProperty->GetChannel(); }

void TRelQuantSampleTargetTypeProperty::SetChannel(std::int32_t channel) { FChannelProperty->SetChannel(channel); }

Intf<ISampleInfo> TRelQuantSampleTargetTypeProperty::OwnSample() { return SampleAt(GetExpData(), GetPosition()); }

TRelQuantSampleTargetType TRelQuantSampleTargetTypeProperty::GetSampleTargetType() {
    // These defaults remain for whatever cannot be found, be it the sample or one of the two
    // properties. The column then still shows a valid combination.
    TRelQuantDataType dataType = dtNone;
    TQuantSampleType sampleType = QuantModel::qsUnknown;
    if (Intf<ISampleInfo> sample = OwnSample()) {
        Intf<IProperty> type = sample->PropertyByType(SampleTypeName, GetChannel());
        if (Intf<QuantModel::IQuantSampleTypeProperty> q = type ? Rtl::Supports<QuantModel::IQuantSampleTypeProperty>(type) : nullptr)
            sampleType = q->GetSampleType();
        Intf<IProperty> target = sample->PropertyByType("Target Type", GetChannel());
        if (Intf<IRelQuantTargetTypeProperty> t = target ? Rtl::Supports<IRelQuantTargetTypeProperty>(target) : nullptr)
            dataType = t->GetTargetType();
    }
    return SampleTargetTypeOf(dataType, sampleType);
}

bool TRelQuantSampleTargetTypeProperty::IsValidString(const std::string& text, std::string& message) {
    message.clear();
    // The comparison is exact, including case and spaces. SetAsString uses the same test, so a
    // text accepted here is one that it can convert.
    for (std::int32_t i = 0; i < SampleTargetTypeCount; ++i)
        if (SampleTargetTypeDescription(i) == text) return true;
    message = "\"" + text + "\" is not a valid value for " + std::string(ClassName()) + ".";
    return false;
}

void TRelQuantSampleTargetTypeProperty::SetAsString(const std::string& text) {
    // The text is resolved completely before either property is touched, so a bad text cannot
    // leave one half changed.
    std::int32_t ordinal = -1;
    for (std::int32_t i = 0; i < SampleTargetTypeCount && ordinal < 0; ++i)
        if (SampleTargetTypeDescription(i) == text) ordinal = i;
    if (ordinal < 0) throw Rtl::Exception("\"" + text + "\" is not a valid value for " + std::string(ClassName()) + ".");
    Intf<ISampleInfo> sample = OwnSample();
    if (!sample) return;
    Intf<IProperty> type = sample->PropertyByType(SampleTypeName, GetChannel());
    // The remainder is the sample type and the quotient the target type. Ordinal 6 gives 6 % 4 = 2
    // and 6 / 4 = 1, and reading back gives 4 x 1 + 2 = 6. This holds only while the sample types
    // are numbered 0 to 3 and the target types 0 to 2.
    if (Intf<QuantModel::IQuantSampleTypeProperty> q = type ? Rtl::Supports<QuantModel::IQuantSampleTypeProperty>(type) : nullptr)
        q->SetSampleType(static_cast<TQuantSampleType>(ordinal % 4));
    Intf<IProperty> target = sample->PropertyByType("Target Type", GetChannel());
    // Each half is written if its property exists, independent of the other. A changed target type
    // can go on to the other samples of the target through that property's own Modified.
    if (Intf<IRelQuantTargetTypeProperty> t = target ? Rtl::Supports<IRelQuantTargetTypeProperty>(target) : nullptr)
        t->SetTargetType(static_cast<TRelQuantDataType>(ordinal / 4));
}

std::int32_t TRelQuantSampleTargetTypeProperty::GetColor() {
    return static_cast<std::int32_t>(DefaultColors[GetSampleTargetType() % 12]);
}

void TRelQuantSampleTargetTypeProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProperty::LoadFromStream(reader, owner, version);
    // Must follow the base data and use the same name as SaveToStream. The object is read into the
    // existing channel property made by Constructed.
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FChannelProperty).get(), this, "ChannelProp");
}

void TRelQuantSampleTargetTypeProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleProperty::SaveToStream(writer, owner);
    // This override adds only the channel; target type and sample type belong to their own
    // properties and are read from there.
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FChannelProperty).get(), this, "ChannelProp");
}

// ---- TRelQuantSampleTargetPropertyType

std::int32_t TRelQuantSampleTargetPropertyType::DescriptionToOrd(const std::string& text) {
    // The position in the description list is the ordinal, the same numbering that SetAsString
    // takes apart.
    for (std::int32_t i = 0; i < SampleTargetTypeCount; ++i)
        if (SampleTargetTypeDescription(i) == text) return i;
    return -1;
}

void TRelQuantSampleTargetPropertyType::DescriptionsToStrings(Rtl::TStrings* list) {
    if (!list) return;
    // Groups the changes so that a control attached to the list can refresh once instead of for
    // every entry. The entries are added in ordinal order, so an index in the list can serve as
    // the ordinal.
    list->BeginUpdate();
    list->Clear();
    for (std::int32_t i = 0; i < SampleTargetTypeCount; ++i) list->Add(SampleTargetTypeDescription(i));
    list->EndUpdate();
}

std::int32_t TRelQuantSampleTargetPropertyType::GetColors(std::int32_t index) {
    // In C++ the remainder of a negative number is negative, so 12 is added before the second
    // modulo. Index -1 becomes -1, then 11, and 11 stays 11; index 13 becomes 1.
    const std::int32_t entry = ((index % 12) + 12) % 12;
    return static_cast<std::int32_t>(DefaultColors[entry]);
}

bool TRelQuantSampleTargetPropertyType::EquivalentTo(IIntfPersistent* other) {
    Intf<IPropertyType> type = other ? Rtl::Supports<IPropertyType>(other) : nullptr;
    // Decided by the type's name, not its class. Null and objects that are no property type give
    // false.
    return type && (type->GetName() == SampleTypeName || type->GetName() == "Target Type");
}

// ---- TRelQuantExtRefProperty

void TRelQuantExtRefProperty::SetExtExpProgNo(std::int32_t value) {
    if (value == FExtExpProgNo) return;
    FExtExpProgNo = value;
    // Called after the field is set, so a listener that reads the property during the notification
    // gets the new number.
    Modified(AsEMRoot(), "RefExpProg", mtUpdate);
}

void TRelQuantExtRefProperty::SetExtExpSubset(const std::string& value) {
    if (value == FExtExpSubset) return;
    FExtExpSubset = value;
    Modified(AsEMRoot(), "RefExpSubset", mtUpdate);
}

void TRelQuantExtRefProperty::DoClear(bool notify, bool deep) {
    TExtExpProperty::DoClear(notify, deep);
    // Assigned directly and not through the setters, so clearing sends no "RefExpProg" or
    // "RefExpSubset" change of its own. -1 marks "no program", as in a new object.
    FExtExpProgNo = -1;
    FExtExpSubset.clear();
}

void TRelQuantExtRefProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TExtExpProperty::LoadFromStream(reader, owner, version);
    // Subset before program, the order in which SaveToStream writes them; keep the two methods in
    // step.
    FExtExpSubset = reader->ReadString("RefExpSubset", FExtExpSubset);
    FExtExpProgNo = reader->ReadInteger("RefExpProg", FExtExpProgNo);
}

void TRelQuantExtRefProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TExtExpProperty::SaveToStream(writer, owner);
    writer->WriteString(FExtExpSubset, "RefExpSubset");
    writer->WriteInteger(FExtExpProgNo, "RefExpProg");
}

namespace {
const Rtl::TClassRegistrar RegisterTargetType(TRelQuantTargetTypeProperty::StaticClass());
const Rtl::TClassRegistrar RegisterTargetTypeType(TRelQuantTargetTypePropertyType::StaticClass());
const Rtl::TClassRegistrar RegisterEfficiency(TRelQuantEfficiencyProperty::StaticClass());
const Rtl::TClassRegistrar RegisterCombined(TRelQuantSampleTargetTypeProperty::StaticClass());
const Rtl::TClassRegistrar RegisterCombinedType(TRelQuantSampleTargetPropertyType::StaticClass());
const Rtl::TClassRegistrar RegisterExtRef(TRelQuantExtRefProperty::StaticClass());
// Objects in one source file are initialized from top to bottom, so the class registrars above
// have run by now. The first list must contain the ids used in PropertyRows under exactly the same
// spelling.
const TModelClassIdsRegistrar PropertyClassIds({
    {"RelQuantTargetTypeProperty", "Rel Quant Target Type Property", "Other", &TRelQuantTargetTypeProperty::StaticClass()},
    {"RelQuantTargetTypePropertyType", "Rel Quant Target Type Property Type", "Other",
     &TRelQuantTargetTypePropertyType::StaticClass()},
    {"RelQuantEfficiencyProperty", "Rel Quant Efficiency Property", "Other", &TRelQuantEfficiencyProperty::StaticClass()},
    {"RelQuantSampleTargetTypeProperty", "Rel Quant Sample Target Type Property", "Other",
     &TRelQuantSampleTargetTypeProperty::StaticClass()},
    {"RelQuantSampleTargetPropertyType", "Rel Quant Sample Target Property Type", "Other",
     &TRelQuantSampleTargetPropertyType::StaticClass()},
    {"RelQuantExtRefProperty", "Rel Quant External Reference Property", "Other", &TRelQuantExtRefProperty::StaticClass()},
},
    // The class ids under which stored analyses name these classes.
    {{"RQTargetPropertyType", "RelQuantTargetTypePropertyType"},
     {"RQTargetProperty", "RelQuantTargetTypeProperty"},
     {"RQSampleTargetProperty", "RelQuantSampleTargetTypeProperty"},
     {"RQSampleTargetPropertyType", "RelQuantSampleTargetPropertyType"},
     {"RQExtRefProp", "RelQuantExtRefProperty"},
     {"RQEffProp", "RelQuantEfficiencyProperty"}});
} // namespace

} // namespace RelQuantModel
