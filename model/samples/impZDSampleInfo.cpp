/*
 * Keeps the editable properties of each sample in a table and tells the other samples when one
 * property changes. A sample holds one sample-level list and one list per channel, made from their
 * types when first asked for. A change reaches the table's DoModified, is described once as a
 * TSampleChange, and goes to the samples through NotifyChange, which picks the lists to tell. A
 * per-table walk index skips samples that would ignore the change; a shared numbered log of walk
 * state changes tells when its entries are out of date. Replicates share the base position of
 * their master, and that base decides who belongs to a group.
 */
#include "model/samples/impZDSampleInfo.h"

#include "foundation/base/objects/QblExceptions.h"
#include "foundation/framework/system/intSchema.h"
#include "model/impZDSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <typeinfo>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {
const char* const PositionType = "Position";
const char* const ReplicateType = "Replicate of";
const char* const NameType = "Sample Name";

Intf<IEMRoot> CreateModelObject(const std::string& classId, IEMRoot* owner) {
    return Rtl::As<IEMRoot>(intDUDuvModelSvc::ExpModel()->CreateObject(classId, owner, ""));
}

Intf<IAnlsAndSampleInfo> InfoOf(IExperimentDataSource* data) {
    return data ? data->GetAnlsAndSampleInfo() : nullptr;
}

// Gives -1 for no sample, no replicate entry or an entry that names nobody. For a TSampleInfo this
// read can create the entry, because its PropertyByType makes what is missing.
std::int32_t ReplOfAt(ISampleInfo* info) {
    if (!info) return -1;
    Intf<IGeneralReplicateProperty> p = Rtl::Supports<IGeneralReplicateProperty>(info->PropertyByType(ReplicateType, -1));
    return p ? p->GetReplOf() : -1;
}

// Empty entries are skipped, and the count is read again on every pass, so entries appended by the
// callback are visited too.
void ForEachProperty(IPropertyList* list, const std::function<void(IProperty*)>& f) {
    if (!list) return;
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        if (Intf<IProperty> p = list->GetItems(i)) f(p.get());
}

std::string JoinLines(const std::string& a, const std::string& b) { return a.empty() ? b : a + "\r\n" + b; }
} // namespace

// Makes one property per type, in the order of the types. Without types the result is an empty
// list, not null; a type slot that is empty is passed over.
Intf<IPropertyList> impZDSampleInfo::CreateProperties(IPropertyTypeList* types, IEMRoot* owner) {
    Intf<IPropertyList> list = Rtl::As<IPropertyList>(CreateModelObject("PropertyList", owner));
    // The walk owner is set before the first AddProperty, so that a listening entry announces its
    // change under the right sample. An owner that is not a TSampleInfo gives null, which stands
    // for any sample and makes the indexes start over.
    if (auto* own = dynamic_cast<TPropertyList*>(list.get()))
        own->SetWalkOwner(owner ? dynamic_cast<TSampleInfo*>(owner->GetObject()) : nullptr);
    if (!types) return list;
    for (std::int32_t i = 0; i < types->GetCount(); ++i) {
        Intf<IPropertyType> type = types->GetItems(i);
        if (!type) continue;
        Intf<IProperty> p = Rtl::As<IProperty>(CreateModelObject(type->GetPropertyClass(), owner));
        // The type goes in before the property joins the list, since AddProperty asks for the type
        // name to find duplicates and the sorted place.
        p->SetPropertyType(type.get());
        list->AddProperty(p.get());
    }
    return list;
}

// ---- What tables' walk indexes rely on

namespace {

// Every announced change of a sample's walk state, numbered; the last few name their sample (nil: any sample), so
// that an index made a little earlier remakes only those entries. Never freed: samples may go while the
// libraries go down.
struct TWalkLog {
    // Guards Changed together with the step of Stamp. Stamp is atomic as well, so that a walk can
    // compare it without taking the lock.
    std::mutex Lock;
    // Starts at 1, which leaves 0 free as the table's mark for an index that is not valid.
    std::atomic<std::uint64_t> Stamp{1};
    // A ring: the change numbered s lies in slot s % 64, so change 70 is in slot 6 and overwrites
    // change 6.
    std::array<TSampleInfo*, 64> Changed{};
};
TWalkLog& WalkLog() {
    static auto* log = new TWalkLog();
    return *log;
}

// The samples named since the stamp, up to the present one; false when more changed than the log holds or a
// change named no sample.
bool ChangedSince(std::uint64_t from, std::uint64_t& now, std::vector<TSampleInfo*>& changed) {
    TWalkLog& log = WalkLog();
    std::lock_guard<std::mutex> guard(log.Lock);
    now = log.Stamp.load();
    // With from 70 and now 73 the slots 7, 8 and 9 are read. A distance of 64 still fits exactly;
    // at 65 the oldest change has been overwritten, so the caller must rebuild everything. Equal
    // stamps give true with nothing added.
    if (now - from > log.Changed.size()) return false;
    for (std::uint64_t s = from + 1; s <= now; ++s) {
        TSampleInfo* info = log.Changed[s % log.Changed.size()];
        // Samples gathered before this point stay in the output, so the caller must not use it
        // after false.
        if (!info) return false;
        changed.push_back(info);
    }
    return true;
}

// When switched off, NotifyThroughIndex handles no sample and DoModified walks the whole table.
std::atomic<bool> WalkIndexUsed{true};

} // namespace

// Must be called after any change that DescribeForWalk would see: base position, data, the lists
// or their listeners. Null forces a full rebuild in each table that uses the log.
void TSampleInfo::WalkStateChanged(TSampleInfo* info) {
    TWalkLog& log = WalkLog();
    std::lock_guard<std::mutex> guard(log.Lock);
    const std::uint64_t s = log.Stamp.load() + 1;
    // The slot is filled before the new stamp is stored, and both happen under the lock, so a
    // reader that sees the number under the lock also finds its sample.
    log.Changed[s % log.Changed.size()] = info;
    log.Stamp.store(s);
}

// ---- TPropertyList

void TPropertyList::Constructed() {
    FList = Rtl::As<IEMList>(CreateModelObject("EMList", AsEMRoot()));
    // The inner list takes duplicates because the rule for them is kept in AddProperty, which
    // compares type names rather than objects.
    FList->SetDuplicates(Rtl::dupAccept);
    FList->SetOwnsItems(true);
    SetupChildModification(FList.get());
    TEMRoot::Constructed();
}

// The index is checked here and throws when out of range; an entry that is no IProperty comes back
// as null.
Intf<IProperty> TPropertyList::GetItems(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<std::size_t>(index)];
}

// Rebuilds the parallel vectors and the listener flags from FList. It has to follow every change
// of FList other than a plain append, or positions in FItems and FSampleItems no longer match the
// stored entries.
void TPropertyList::Reindex() {
    const bool wantedOther = FAnyWantsOther;
    const std::int32_t listeners = FReplicateListeners;
    TGeneralReplicateProperty* const plain = FPlainReplicateListener;
    FItems.clear();
    FSampleItems.clear();
    FAnyWants = FAnyWantsOther = false;
    FReplicateListeners = 0;
    FPlainReplicateListener = nullptr;
    // Entries are added without announcing, so that a long list takes up one slot of the log at
    // most instead of one per listener.
    for (std::int32_t i = 0; i < FList->GetCount(); ++i) Append(FList->GetItems(i), false);
    // Compared with the values saved on entry: a rebuild that leaves these three as they were
    // gives the walk indexes no reason to refresh.
    if (FAnyWantsOther != wantedOther || FReplicateListeners != listeners || FPlainReplicateListener != plain)
        TSampleInfo::WalkStateChanged(FWalkOwner);
}

// Adds exactly one element to both vectors, null where the interface is missing, so that index i
// means the same entry in FList, FItems and FSampleItems.
void TPropertyList::Append(const Intf<IEMRoot>& item, bool announce) {
    FItems.push_back(item ? Rtl::Supports<IProperty>(item) : nullptr);
    FSampleItems.push_back(item ? Rtl::Supports<ISampleProperty>(item) : nullptr);
    const Intf<ISampleProperty>& q = FSampleItems.back();
    if (q && q->GetWantPropertyChangedNotification()) {
        FAnyWants = true;
        auto* own = dynamic_cast<TSampleProperty*>(q.get());
        // Listeners fall into three kinds: those for replicate changes, those for their own group,
        // and the rest. The walk index treats each kind differently.
        if (own && own->GetWantsOnlyReplicateChanges()) {
            // Only a replicate entry of our own class is known to act as the walk index expects.
            ++FReplicateListeners;
            // The exact class is compared because a derived one could override PropertyChanged.
            // With a second listener the count becomes 2 and the pointer goes back to null, so
            // DescribeForWalk no longer takes the list as quiet for replicate changes.
            FPlainReplicateListener = FReplicateListeners == 1 && typeid(*own) == typeid(TGeneralReplicateProperty)
                                          ? dynamic_cast<TGeneralReplicateProperty*>(own)
                                          : nullptr;
        } else if (!own || !own->GetWantsOnlyOwnGroupChanges()) {
            // An entry of another class counts here too, as nothing is known of its limits. One
            // that wants its own group's changes needs no flag, because the index does not skip a
            // sample of the changed group.
            FAnyWantsOther = true;
        }
        // An entry that does not listen leaves the flags alone and needs no announcement.
        if (announce) TSampleInfo::WalkStateChanged(FWalkOwner);
    }
}

// Compares names one by one and returns the first match in list order, which matters when
// duplicates are accepted.
Intf<IProperty> TPropertyList::GetValues(const std::string& typeName) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IProperty> p = GetItems(i); p && p->GetPropertyTypeName() == typeName) return p;
    return nullptr;
}

// Returns the index at which the property now stands. Under dupIgnore that is the index of the
// entry already there, and the new property is not stored.
std::int32_t TPropertyList::AddProperty(IProperty* property) {
    Intf<IEMRoot> item = Rtl::As<IEMRoot>(Intf<IProperty>(property));
    const std::string name = property->GetPropertyTypeName();
    if (FDuplicates != Rtl::dupAccept)
        for (std::int32_t i = 0; i < GetCount(); ++i)
            if (FItems[static_cast<std::size_t>(i)] && FItems[static_cast<std::size_t>(i)]->GetPropertyTypeName() == name) {
                if (FDuplicates == Rtl::dupIgnore) return i;
                throw Rtl::EListError("String list does not allow duplicates");
            }
    std::int32_t index;
    if (FSorted) {
        // After every entry of an equal or lower name: equal names keep their order of arrival.
        index = 0;
        // With A, C, C in the list, a new C goes to index 3 and a new B to index 1. An empty entry
        // ends the search, so the new one is put in front of it.
        while (index < GetCount() && FItems[static_cast<std::size_t>(index)] &&
               FItems[static_cast<std::size_t>(index)]->GetPropertyTypeName() <= name)
            ++index;
        FList->Insert(index, item.get());
    } else {
        // The count before the call shows afterwards whether Add really put the item at the end;
        // if not, the full Reindex below runs.
        const std::int32_t before = FList->GetCount();
        index = FList->Add(item.get(), false);
        // Appended: only the new entry joins the indexes (a list of properties is made one by one).
        if (index == before && FList->GetCount() == before + 1 &&
            static_cast<std::int32_t>(FItems.size()) == before) {
            Append(FList->GetItems(index));
            return index;
        }
    }
    // Reached after an insertion in the middle or an Add that did something other than append,
    // when the later entries may have shifted.
    Reindex();
    return index;
}

// Turning sorting off leaves the entries in their present order; turning it on sorts them at once.
void TPropertyList::SetSorted(bool value) {
    if (value == FSorted) return;
    FSorted = value;
    if (!FSorted) return;
    std::vector<std::pair<std::string, std::int32_t>> order;
    for (std::int32_t i = 0; i < GetCount(); ++i)
        order.emplace_back(FItems[static_cast<std::size_t>(i)] ? FItems[static_cast<std::size_t>(i)]->GetPropertyTypeName() : std::string(), i);
    // Stable, so equal names keep their order, which is the same rule that AddProperty follows.
    // Empty entries sort under an empty name and come first.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Intf<IEMRoot>> items;
    // The target order is collected before anything moves, since the indexes in order are those of
    // the unsorted list.
    for (const auto& [name, i] : order) items.push_back(FList->GetItems(i));
    for (std::int32_t to = 0; to < static_cast<std::int32_t>(items.size()); ++to) {
        // The present place is looked up anew because each move shifts others. C, A, B becomes A,
        // C, B by moving 1 to 0, then A, B, C by moving 2 to 1, and the last entry already stands
        // right.
        const std::int32_t from = FList->IndexOf(items[static_cast<std::size_t>(to)].get());
        if (from != to) FList->Move(from, to);
    }
    Reindex();
}

// EndUpdate is called on the error path as well, so that each BeginUpdate has its counterpart.
void TPropertyList::ApplyDefaults() {
    BeginUpdate();
    try {
        for (std::int32_t i = 0; i < GetCount(); ++i)
            if (Intf<IEMRoot> p = Rtl::Supports<IEMRoot>(GetItems(i))) p->ApplyDefault();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

Intf<IProperty> TPropertyList::PropertyByType(IPropertyType* type) {
    return type ? GetValues(type->GetName()) : nullptr;
}

// Asks the type object for its name, while GetValues asks the property itself; a property without
// a type cannot match here.
Intf<IProperty> TPropertyList::PropertyByTypeName(const std::string& typeName) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IProperty> p = GetItems(i);
        Intf<IPropertyType> type = p ? p->GetPropertyType() : nullptr;
        if (type && type->GetName() == typeName) return p;
    }
    return nullptr;
}

void TPropertyList::RemoveProperty(IProperty* property) {
    Intf<IEMRoot> item = Rtl::Supports<IEMRoot>(property);
    if (!item) return;
    // A negative result means that the entry was not in the list, and then the indexes are still
    // right.
    if (FList->Remove(item.get()) >= 0) Reindex();
}

void TExpAwarePropertyList::SetExpData(IExperimentDataSource* data) {
    FExpData = data;
    for (std::int32_t i = 0; i < GetCount(); ++i) intDUDuvModel::UpdateExpData(GetItems(i).get(), data);
}

void TPropertyList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // The stream fills FList directly, past AddProperty, so the indexes and listener flags are
    // made afterwards.
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FList).get(), this, "Properties");
    Reindex();
}

void TPropertyList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // All entries are checked before the first write, so a refused entry does not leave half a
    // list in the stream. Empty entries pass.
    for (std::int32_t i = 0; i < FList->GetCount(); ++i)
        if (Intf<IEMRoot> item = FList->GetItems(i); item && !Rtl::Supports<IQblStreamable>(item))
            throw EEMException("Tried to save an item in the list which didn't implement IQblStreamable!", 1047,
                               NelkoES_Warning);
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FList).get(), this, "Properties");
}

// ---- TChannelPropertiesList

void TChannelPropertiesList::Constructed() {
    // One entry per channel, the channel number being the index; a channel that has no properties
    // yet is an empty slot or lies beyond the end.
    FList = Rtl::As<IEMList>(CreateModelObject("EMList", AsEMRoot()));
    FList->SetDuplicates(Rtl::dupAccept);
    FList->SetOwnsItems(true);
    SetupChildModification(FList.get());
    TEMRoot::Constructed();
}

// Gives null for a channel out of range instead of throwing. TSampleInfo relies on this to find
// out that a channel's list has still to be made.
Intf<IPropertyList> TChannelPropertiesList::GetChannelProperties(std::int32_t channel) {
    if (channel < 0 || channel >= static_cast<std::int32_t>(FLists.size())) return nullptr;
    return FLists[static_cast<std::size_t>(channel)];
}

// Keeps two vectors in step with FList: the interface for general use and the TPropertyList behind
// it, null for a list of another class.
void TChannelPropertiesList::Reindex() {
    FLists.clear();
    FOwnLists.clear();
    for (std::int32_t i = 0; i < FList->GetCount(); ++i) {
        Intf<IEMRoot> item = FList->GetItems(i);
        FLists.push_back(item ? Rtl::Supports<IPropertyList>(item) : nullptr);
        FOwnLists.push_back(dynamic_cast<TPropertyList*>(FLists.back().get()));
        // Every list gets the sample as its walk owner, so a listener added to a channel later is
        // announced under that sample.
        if (FOwnLists.back()) FOwnLists.back()->SetWalkOwner(FWalkOwner);
    }
    TSampleInfo::WalkStateChanged(FWalkOwner);
}

// Stores the list in the channel's slot, replacing what was there, and then gives its properties
// the channel number and the data. A null list or a negative channel throws before anything has
// changed.
void TChannelPropertiesList::SetChannelProperties(std::int32_t channel, IPropertyList* list) {
    Intf<IEMRoot> root = list ? Rtl::Supports<IEMRoot>(list) : nullptr;
    if (!root) throw Rtl::EListError("Item does not support IEMRoot.");
    if (channel < 0) throw Rtl::EListError("Index " + std::to_string(channel) + " out of bounds.");
    if (channel >= FList->GetCapacity()) {
        Intf<IDetectionFormat> format = intRun::DetectionFormatOf(FExpData);
        Intf<IEMList> formatChannels = format ? Rtl::Supports<IEMList>(format) : nullptr;
        const std::int32_t channels = formatChannels ? formatChannels->GetCount() : 0;
        // Room is made for the whole detection format at once: channel 2 of a format with 6
        // channels sets the capacity to 6. Without a format it is channel + 1.
        FList->SetCapacity(std::max(channels, channel + 1));
    }
    while (FList->GetCount() <= channel) FList->Add(nullptr, false);
    // The slot exists by now: with one entry and channel 3, empty slots 1, 2 and 3 were added
    // first.
    FList->SetItems(channel, root.get());
    // Done before the properties are told anything, so that GetChannelProperties already finds the
    // new list if one of them asks.
    Reindex();
    ForEachProperty(list, [&](IProperty* p) {
        if (Intf<IChannelProperty> c = Rtl::Supports<IChannelProperty>(p)) c->SetChannel(channel);
        intDUDuvModel::UpdateExpData(p, FExpData);
    });
}

void TChannelPropertiesList::SetExpData(IExperimentDataSource* data) {
    FExpData = data;
    for (std::int32_t i = 0; i < FList->GetCount(); ++i)
        ForEachProperty(GetChannelProperties(i).get(), [&](IProperty* p) { intDUDuvModel::UpdateExpData(p, data); });
}

void TChannelPropertiesList::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::AfterLoad(reader, owner, version);
    // Streams before version 3 leave the channel number to be set here from the slot in which the
    // list was stored.
    if (version >= 3) return;
    for (std::int32_t i = 0; i < FList->GetCount(); ++i)
        ForEachProperty(GetChannelProperties(i).get(), [&](IProperty* p) {
            if (Intf<IChannelProperty> c = Rtl::Supports<IChannelProperty>(p)) c->SetChannel(i);
        });
}

void TChannelPropertiesList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FList).get(), this, "ChannelProperties");
    // The lists came in through FList, so FLists, FOwnLists and the walk owners are set up only
    // now.
    Reindex();
}

void TChannelPropertiesList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FList).get(), this, "ChannelProperties");
}

// ---- TSampleInfo

// Gone: an entry naming it must not be trusted again (another object may take its place in a table).
TSampleInfo::~TSampleInfo() { WalkStateChanged(nullptr); }

// Sums up what TSampleWalkEntry::Ignores needs to pass over this sample. It may only claim quiet
// where NotifyChange would tell nobody, or nobody who acts; in doubt the entry stays loud.
void TSampleInfo::DescribeForWalk(TSampleWalkEntry& entry) {
    entry.Own = this;
    // Set first, so that leaving early gives an entry which is told of each change.
    entry.Always = true;
    // Without data a sample is only in a table of other data, whose walk always tells it.
    if (!FExpData) return;
    // As a change finds it; a base not known yet is worked out again on every change, so nothing is kept then.
    entry.Base = GetBasePosition();
    entry.Always = entry.Base == -1;
    // True without a sample-level list, as there is nobody to tell. A list of another class counts
    // as not quiet, because its listeners are not tracked.
    entry.SampleQuiet = !FSampleProperties || (FOwnSampleProperties && !FOwnSampleProperties->AnyWantsOtherNotification());
    // Of a replicate change only the listeners of the sample-level list and of every channel list hear: quiet
    // when that is at most one plain replicate entry of the sample-level list.
    entry.ReplicateQuiet = false;
    entry.Replicate = nullptr;
    // Either no entry listens to replicate changes, or one of the plain class does. For the
    // latter, Ignores repeats the entry's own decision.
    if (FOwnSampleProperties && FOwnChannels && !FOwnSampleProperties->AnyWantsOtherNotification() &&
        (FOwnSampleProperties->ReplicateListeners() == 0 || FOwnSampleProperties->PlainReplicateListener())) {
        bool quiet = true;
        // Channels without a list are passed over; one channel list with a listener, or of another
        // class, is enough to end the quiet state.
        for (std::int32_t c = 0; quiet && c < FOwnChannels->ListCount(); ++c) {
            TPropertyList* own = nullptr;
            if (FOwnChannels->ListAt(c, own) && (!own || own->AnyWantsNotification())) quiet = false;
        }
        entry.ReplicateQuiet = quiet;
        // Kept as a pointer, because the entry's position and value are read when a change comes
        // in, not now.
        if (quiet) entry.Replicate = FOwnSampleProperties->PlainReplicateListener();
    }
    entry.ChannelsKnown = FOwnChannels != nullptr;
    entry.QuietChannels = 0;
    if (!FOwnChannels) return;
    // One bit per channel, for channels 0 to 63; Ignores does not read a bit for higher ones.
    for (std::int32_t c = 0; c < 64; ++c) {
        TPropertyList* own = nullptr;
        const IPropertyList* list = FOwnChannels->ListAt(c, own);
        // A channel without a list falls back to the sample-level list, as in NotifyChange. If
        // channels 0 and 2 have quiet lists, the others have none and the sample-level list is not
        // quiet, the mask is 1 + 4 = 5.
        if (list ? own && !own->AnyWantsOtherNotification() : entry.SampleQuiet) entry.QuietChannels |= std::uint64_t(1) << c;
    }
}

void TSampleInfo::Constructed() {
    FChannelProperties = Rtl::As<IChannelPropertiesList>(CreateModelObject("ChanPropList", AsEMRoot()));
    // Null if the created object is of another class; the methods below then go through the
    // interface.
    FOwnChannels = dynamic_cast<TChannelPropertiesList*>(FChannelProperties.get());
    if (FOwnChannels) FOwnChannels->SetWalkOwner(this);
    SetupChildModification(Rtl::As<IEMRoot>(FChannelProperties).get());
    TEMRoot::Constructed();
}

void TSampleInfo::InitProperty(IProperty* property) {
    if (Intf<ISamplePropertyEx> ex = Rtl::Supports<ISamplePropertyEx>(property)) {
        // Data and position are given before ApplyDefault, so that a default depending on them is
        // worked out from the right values.
        ex->SetExpData(FExpData);
        ex->SetPosition(FContainerPosition);
    }
    // A new property starts from its type's default (an integer property would otherwise hold 0 even where
    // its type allows no such value).
    if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(Intf<IProperty>(property))) root->ApplyDefault();
}

// Makes the list on first use from the default types, which must have been assigned by then. Even
// a plain read through PropertyByType can therefore change the sample.
Intf<IPropertyList> TSampleInfo::GetSampleProperties() {
    if (FSampleProperties) return FSampleProperties;
    if (!FDefaultSamplePropertyTypes)
        throw Rtl::Exception("Cannot get SampleProperties without assigning DefaultSamplePropertyTypes.");
    // A counter and not a flag, since creating one property can lead to creating another. While it
    // is above 0, DoNotifyParent passes nothing on, so that filling a sample does not look like an
    // edit.
    ++FNotifyLock;
    try {
        // Stored before the properties are initialised: a lookup made meanwhile must find this
        // list and not start a second one.
        FSampleProperties = impZDSampleInfo::CreateProperties(FDefaultSamplePropertyTypes.get(), AsEMRoot());
        FOwnSampleProperties = dynamic_cast<TPropertyList*>(FSampleProperties.get());
        if (FOwnSampleProperties) FOwnSampleProperties->SetWalkOwner(this);
        // An index made earlier holds the sample as one without a sample-level list, which is no
        // longer true.
        WalkStateChanged(this);
        SetupChildModification(Rtl::As<IEMRoot>(FSampleProperties).get());
        ForEachProperty(FSampleProperties.get(), [&](IProperty* p) { InitProperty(p); });
    } catch (...) {
        --FNotifyLock;
        throw;
    }
    --FNotifyLock;
    return FSampleProperties;
}

Intf<IPropertyList> TSampleInfo::GetChannelProperties(std::int32_t channel) {
    // The larger of the slots present and the active channel count: with 2 slots and 6 active
    // channels, 0 to 5 are accepted and 6 throws.
    const std::int32_t bound = std::max(FChannelProperties->GetCount(), FChannelPropertiesCount);
    if (channel < 0 || channel >= bound) throw Rtl::EListError("Index " + std::to_string(channel) + " out of bounds.");
    if (Intf<IPropertyList> list = FChannelProperties->GetChannelProperties(channel)) return list;
    Intf<IPropertyList> list;
    ++FNotifyLock;
    try {
        list = impZDSampleInfo::CreateProperties(FDefaultChannelPropertyTypes.get(), AsEMRoot());
        // This also sets the channel number and passes on the channel list's data before
        // InitProperty applies the defaults.
        FChannelProperties->SetChannelProperties(channel, list.get());
        ForEachProperty(list.get(), [&](IProperty* p) { InitProperty(p); });
        // A replicate's channel made after it joined its group starts with the master's values.
        const std::int32_t base = GetBasePosition();
        // True for a replicate but not for its master. A sample at position 5 that names 2 has
        // base 2 and is told; the master at position 2 has base 2 as well and is left alone.
        if (base >= 0 && base != FContainerPosition) {
            Intf<IProperty> replicate = PropertyByType(ReplicateType, -1);
            ForEachProperty(list.get(), [&](IProperty* p) {
                // Each new property is told as if the replicate entry had just changed, which is
                // the message on which a group is brought in line.
                if (Intf<ISampleProperty> q = Rtl::Supports<ISampleProperty>(p)) q->PropertyChanged(this, replicate.get(), true);
            });
        }
    } catch (...) {
        --FNotifyLock;
        throw;
    }
    --FNotifyLock;
    return list;
}

void TSampleInfo::SetContainerPosition(std::int32_t value) {
    if (value == FContainerPosition) return;
    FContainerPosition = value;
    // The base may be the sample's own position, so the kept value is dropped before the
    // properties hear of the new one.
    FBasePosition = -1;
    WalkStateChanged(this);
    auto give = [&](IProperty* p) {
        if (Intf<ISamplePropertyEx> ex = Rtl::Supports<ISamplePropertyEx>(p)) ex->SetPosition(value);
    };
    // Reads the field, not GetSampleProperties, so that moving a sample does not create its lists;
    // lists made later get the position in InitProperty.
    ForEachProperty(FSampleProperties.get(), give);
    for (std::int32_t i = 0; i < FChannelProperties->GetCount(); ++i)
        ForEachProperty(FChannelProperties->GetChannelProperties(i).get(), give);
}

void TSampleInfo::SetExpData(IExperimentDataSource* data) {
    if (data == FExpData) return;
    // Stored first, so that whatever the properties ask of the sample while being told is answered
    // with the new data.
    FExpData = data;
    WalkStateChanged(this);
    auto give = [&](IProperty* p) { intDUDuvModel::UpdateExpData(p, data); };
    ForEachProperty(FSampleProperties.get(), give);
    Rtl::As<IExpDataAware>(FChannelProperties)->SetExpData(data);
}

// The base is the master's position for a replicate and the sample's own position otherwise:
// position 5 naming 2 gives 2, naming nobody gives 5. The result is kept; -1 means not known and
// is worked out again at the next call.
std::int32_t TSampleInfo::GetBasePosition() {
    if (FBasePosition != -1) return FBasePosition;
    std::int32_t base = ReplOfAt(this);
    if (base < 0) base = GetPosition();
    FBasePosition = base;
    return base;
}

std::string TSampleInfo::GetName() {
    Intf<IProperty> p = PropertyByType(NameType, -1);
    return p ? p->GetAsString() : std::string();
}

std::string TSampleInfo::GetPosAsStr() {
    Intf<IProperty> p = PropertyByType(PositionType, -1);
    return p ? p->GetAsString() : std::string();
}

// Comes from the position entry, not from FContainerPosition, and is -1 if that entry is no
// general position property.
std::int32_t TSampleInfo::GetPosition() {
    Intf<IProperty> p = PropertyByType(PositionType, -1);
    if (!Rtl::Supports<IGeneralPositionProperty>(p)) return -1;
    return Rtl::As<ISampleProperty>(p)->GetPosition();
}

Intf<IProperty> TSampleInfo::PropertyByType(IPropertyType* type) {
    return type ? PropertyByType(type->GetName(), -1) : nullptr;
}

// Returns the entry of that name, or makes and adds one if the schema knows the type; null if it
// does not. A channel of -1 leaves the channel number unset.
Intf<IProperty> TSampleInfo::FindOrCreate(IPropertyList* list, bool channelTypes, const std::string& typeName,
                                          std::int32_t channel) {
    if (Intf<IProperty> found = list->GetValues(typeName)) return found;
    // Only a property not made yet needs the schema's types.
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    Intf<IPropertyTypeList> known = channelTypes ? schema->GetSampleChannelProperties() : schema->GetSampleProperties();
    Intf<IPropertyType> type = known ? known->FindByName(typeName) : nullptr;
    if (!type) return nullptr;
    Intf<IProperty> p = Rtl::As<IProperty>(CreateModelObject(type->GetPropertyClass(), AsEMRoot()));
    p->SetPropertyType(type.get());
    // The new entry is added and given its default without telling the parent, because a lookup
    // must not count as a change by the user.
    ++FNotifyLock;
    try {
        list->AddProperty(p.get());
        InitProperty(p.get());
        if (channel >= 0)
            if (Intf<IChannelProperty> c = Rtl::Supports<IChannelProperty>(p)) c->SetChannel(channel);
    } catch (...) {
        --FNotifyLock;
        throw;
    }
    --FNotifyLock;
    return p;
}

// Looks in the channel's list first and falls back to the sample-level list when the channel types
// do not know the name. A negative channel goes straight to the sample level; one beyond the bound
// throws in GetChannelProperties.
Intf<IProperty> TSampleInfo::PropertyByType(const std::string& typeName, std::int32_t channel) {
    Intf<IProperty> result;
    if (channel >= 0) result = FindOrCreate(GetChannelProperties(channel).get(), true, typeName, channel);
    if (!result) result = FindOrCreate(GetSampleProperties().get(), false, typeName, -1);
    return result;
}

// Null without data, without a selected channel or when the type cannot be compared. An empty name
// stands for the position.
Intf<IEMComparable> TSampleInfo::ComparableTypeOf(const std::string& name) {
    Intf<IAnlsAndSampleInfo> all = InfoOf(FExpData);
    Intf<IEMIntegerSet> selected = all ? all->GetSelectedChannels() : nullptr;
    if (!selected || selected->GetCount() <= 0) return nullptr;
    // One selected channel compares that channel's property; several have no single channel to speak for them.
    std::int32_t channel = selected->GetCount() == 1 ? selected->GetItems(0) : -1;
    Intf<IProperty> property = PropertyByType(name.empty() ? std::string(PositionType) : name, channel);
    Intf<IPropertyType> type = property ? property->GetPropertyType() : nullptr;
    return type ? Rtl::Supports<IEMComparable>(type) : nullptr;
}

std::int16_t TSampleInfo::GetComparableCounts(const std::string& name) {
    Intf<IEMComparable> comparable = ComparableTypeOf(name);
    return comparable ? comparable->GetComparableCounts(name) : std::int16_t(-1);
}

void* TSampleInfo::GetComparisonMethod(const std::string& name, std::int16_t index) {
    Intf<IEMComparable> comparable = ComparableTypeOf(name);
    return comparable ? comparable->GetComparisonMethod(name, index) : nullptr;
}

// The slots can outnumber the active channels, for example after the active count went from 6 to
// 4; then 4 lists are told and the two surplus ones are not.
std::int32_t TSampleInfo::ExistingChannelLists() {
    return std::min(FChannelProperties->GetCount(), FChannelPropertiesCount);
}

// Tells the entries of one list in two steps, choosing first and calling afterwards. In the same
// group every sample property is told; outside it only those that ask for it.
void TSampleInfo::NotifyList(IPropertyList* list, TPropertyList* own, IProperty* changed, bool isReplicate,
                             bool sameGroup) {
    if (!list) return;
    // Properties may be added while the group is brought in line: walk a snapshot.
    std::vector<Intf<ISampleProperty>> targets;
    // Saves going through the list when no entry would be chosen. The same-group case must not
    // stop here, as its entries are told without having asked.
    if (own && !sameGroup && !(isReplicate ? own->AnyWantsNotification() : own->AnyWantsOtherNotification())) return;
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
        Intf<ISampleProperty> q;
        if (own) {
            // Takes the pointer kept by Append, which spares an interface query per entry and
            // change.
            if (ISampleProperty* p = own->SamplePropertyAt(i)) q = Intf<ISampleProperty>(p);
        } else if (Intf<IProperty> p = list->GetItems(i)) {
            q = Rtl::Supports<ISampleProperty>(p);
        }
        // The changed entry is not told of its own change. Casting to void* gives the address of
        // the whole object, since two interfaces of one object can have different addresses.
        if (!q || dynamic_cast<void*>(q.get()) == dynamic_cast<void*>(changed)) continue;
        if (sameGroup || q->GetWantPropertyChangedNotification()) targets.push_back(std::move(q));
    }
    for (auto& q : targets) q->PropertyChanged(this, changed, isReplicate);
}

// Works out once what each sample would otherwise ask of the changed property again. With no data,
// or a property that is no ISampleProperty, HasData stays false and the lists are not told.
TSampleChange TSampleInfo::MakeChange(IProperty* changed, bool isReplicate, IExperimentDataSource* data) {
    TSampleChange change;
    change.Changed = changed;
    change.IsReplicate = isReplicate;
    if (!changed) return change;
    change.Source = Rtl::Supports<ISampleProperty>(changed);
    change.TypeName = changed->GetPropertyTypeName();
    change.IsReplicateType = change.TypeName == ReplicateType;
    change.IsPositionType = change.TypeName == PositionType;
    if (Intf<IChannelProperty> channel = Rtl::Supports<IChannelProperty>(changed)) change.Channel = channel->GetChannel();
    Intf<IAnlsAndSampleInfo> all = InfoOf(data);
    change.HasData = all && change.Source;
    if (!change.HasData) return change;
    const std::int32_t position = change.Source->GetPosition();
    // Stands as the base when the position lies outside the table or holds no sample.
    change.SourceBase = position;
    if (change.IsReplicateType)
        if (Intf<IGeneralReplicateProperty> replicate = Rtl::Supports<IGeneralReplicateProperty>(changed)) {
            change.ReplicateKnown = true;
            change.SourcePosition = position;
            change.NewReplOf = replicate->GetReplOf();
        }
    if (position >= 0 && position < all->GetSampleInfoCount())
        if (Intf<ISampleInfo> at = all->GetSampleInfo(position)) {
            // The changed sample's own base position may have changed with it.
            if (change.TypeName == ReplicateType || change.TypeName == PositionType)
                if (auto* own = dynamic_cast<TSampleInfo*>(at.get())) {
                    // Must come before the base is asked below. If the sample at position 5 now
                    // names 2, its old base 5 is dropped and SourceBase becomes 2, so the group it
                    // has just joined is recognised.
                    own->FBasePosition = -1;
                    WalkStateChanged(own);
                }
            change.SourceBase = at->GetBasePosition();
        }
    return change;
}

void TSampleInfo::NotifyPropertyChanged(IProperty* changed, bool isReplicate) {
    // The way in for callers without a prepared change; it describes the change against this
    // sample's own data.
    NotifyChange(MakeChange(changed, isReplicate, FExpData));
}

// First brings the kept base up to date, then chooses the lists. The order matters, because the
// test for the same group compares against that base.
void TSampleInfo::NotifyChange(const TSampleChange& change) {
    if (!change.Changed) return;
    // Only the own replicate entry or position decides the base position.
    if ((change.IsReplicateType || change.IsPositionType) && change.Source &&
        change.Source->GetPosition() == FContainerPosition) {
        // Kept to see whether the base really moves; -1 means it was not known, and then the
        // change is announced in any case.
        const std::int32_t known = FBasePosition;
        FBasePosition = -1;
        // With data the base is worked out below anyway: a base that comes out as it was leaves the walk
        // indexes as they are (the change itself was announced when it was described), so that a table's walk
        // need not start over after the changed sample.
        if (!change.HasData || !FExpData || known == -1 || GetBasePosition() != known) WalkStateChanged(this);
    }
    // The lists are told only with experiment data.
    if (!change.HasData || !FExpData) return;
    IProperty* changed = change.Changed;
    const bool isReplicate = change.IsReplicate;
    // If position 2 changes and this sample at position 5 is its replicate, both bases are 2 and
    // all its sample properties in the chosen list are told.
    const bool sameGroup = change.SourceBase == GetBasePosition();
    TPropertyList* own = nullptr;
    Intf<IPropertyList> channelList;
    // A change in a channel goes to the same channel here. If this sample has no list for it, the
    // sample-level list is told instead.
    if (change.Channel >= 0) {
        if (FOwnChannels)
            channelList = FOwnChannels->ListAt(change.Channel, own);
        else
            channelList = FChannelProperties->GetChannelProperties(change.Channel);
        if (channelList && !FOwnChannels) own = dynamic_cast<TPropertyList*>(channelList.get());
    }
    if (channelList) {
        NotifyList(channelList.get(), own, changed, isReplicate, sameGroup);
    } else if (FSampleProperties) {
        // Uses the field, so that a sample whose list has not been made yet is not filled just to
        // be told.
        NotifyList(FSampleProperties.get(), FOwnSampleProperties, changed, isReplicate, sameGroup);
    }
    // Joining or leaving a group concerns the channel values too, so the existing channel lists
    // hear of it in addition to the list above.
    if (change.IsReplicateType)
        for (std::int32_t i = 0; i < ExistingChannelLists(); ++i) {
            TPropertyList* ownList = nullptr;
            Intf<IPropertyList> list;
            if (FOwnChannels) {
                list = FOwnChannels->ListAt(i, ownList);
            } else {
                list = FChannelProperties->GetChannelProperties(i);
                ownList = dynamic_cast<TPropertyList*>(list.get());
            }
            NotifyList(list.get(), ownList, changed, isReplicate, sameGroup);
        }
}

void TSampleInfo::ApplyDefault() {
    BeginUpdate();
    try {
        TEMRoot::ApplyDefault();
        for (std::int32_t i = 0; i < FChannelProperties->GetCount(); ++i)
            if (Intf<IPropertyList> list = FChannelProperties->GetChannelProperties(i)) list->ApplyDefaults();
        // Creates the sample-level list if needed, whereas channels without a list stay without
        // one; their defaults are applied when the list is made.
        GetSampleProperties()->ApplyDefaults();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TSampleInfo::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    FBasePosition = -1;
    // With the position at -1, a later SetContainerPosition hands a real position to the
    // properties again.
    FContainerPosition = -1;
    FEmptyPosition = false;
    WalkStateChanged(this);
}

void TSampleInfo::SetEmptyPosition(bool value) {
    if (value == FEmptyPosition) return;
    FEmptyPosition = value;
    Modified(AsEMRoot(), "EmptyPosition", mtUpdate);
}

void TSampleInfo::DoNotifyParent(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    // Holds back messages to the parent while entries are created or loaded. Each block that
    // raises the counter lowers it on the error path too, or the sample would stay silent for
    // good.
    if (FNotifyLock > 0) return;
    TEMRoot::DoNotifyParent(target, propertyName, type);
}

// Reads in the order in which SaveToStream writes. Position and data are given out last, when both
// the channel lists and the sample-level list are there to receive them.
void TSampleInfo::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    ++FNotifyLock;
    try {
        reader->ReadObject(Rtl::Supports<IQblStreamable>(FChannelProperties).get(), this, "ChannelProperties");
        FChannelPropertiesCount = reader->ReadInteger("ChannelPropertyCount", FChannelPropertiesCount);
        if (reader->ReadBoolean("HasSampleProperties", false)) {
            Intf<IPropertyList> list = Rtl::As<IPropertyList>(CreateModelObject("PropertyList", AsEMRoot()));
            reader->ReadObject(Rtl::Supports<IQblStreamable>(list).get(), this, "SampleProperties");
            // The list read from the stream replaces the present one, so the direct pointer and
            // the walk owner are renewed with it.
            FSampleProperties = list;
            FOwnSampleProperties = dynamic_cast<TPropertyList*>(FSampleProperties.get());
            if (FOwnSampleProperties) FOwnSampleProperties->SetWalkOwner(this);
            WalkStateChanged(this);
            SetupChildModification(Rtl::As<IEMRoot>(list).get());
        }
        FEmptyPosition = !reader->OptionsAreSet(TEMSample::TemplateStreamOption) &&
                         reader->ReadBoolean("EmptyPosition", false);
        const std::int32_t position = reader->ReadInteger("ContainerPosition", 0);
        FContainerPosition = -2; // the setter hands the position on even when it is unchanged
        SetContainerPosition(position);
        // Cleared and set again because SetExpData returns early for unchanged data, and the
        // properties just read have not been given it yet.
        IExperimentDataSource* data = FExpData;
        FExpData = nullptr;
        SetExpData(data);
    } catch (...) {
        --FNotifyLock;
        throw;
    }
    --FNotifyLock;
}

void TSampleInfo::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FChannelProperties).get(), this, "ChannelProperties");
    writer->WriteInteger(FChannelPropertiesCount, "ChannelPropertyCount");
    writer->WriteInteger(FContainerPosition, "ContainerPosition");
    // Written before the list itself, as the reader uses it to decide whether an object follows.
    writer->WriteBoolean(FSampleProperties != nullptr, "HasSampleProperties");
    if (FSampleProperties)
        writer->WriteObject(Rtl::Supports<IQblStreamable>(FSampleProperties).get(), this, "SampleProperties");
    // Written when true and left out otherwise; the reader takes false for a missing value. In a
    // template it is neither written nor read.
    if (FEmptyPosition && !writer->OptionsAreSet(TEMSample::TemplateStreamOption))
        writer->WriteBoolean(true, "EmptyPosition");
}

// ---- TSampleInfoList

void TSampleInfoList::Constructed() {
    TEMList::Constructed();
    SetDuplicates(Rtl::dupAccept);
}

// The settings that every sample of the table shares, given to a sample when it is made and again
// after loading.
void TSampleInfoList::HandSettingsTo(ISampleInfo* info) {
    if (!info) return;
    info->SetChannelPropertiesCount(FActiveChannelCount);
    info->SetDefaultChannelPropertyTypes(FDefaultChannelPropertyTypes.get());
    info->SetDefaultSamplePropertyTypes(FDefaultSamplePropertyTypes.get());
}

// The bound is the sample count, not the number of stored items, since samples are made when first
// asked for. With a count of 96 and 3 items, index 10 adds empty slots up to 10 and puts a new
// sample there.
Intf<ISampleInfo> TSampleInfoList::GetSampleInfo(std::int32_t index) {
    if (index < 0 || index >= FSampleCount)
        throw EEMException("List index out of bounds (" + std::to_string(index) + ")", 1074, NelkoES_Warning);
    if (index < TEMList::GetCount())
        if (Intf<IEMRoot> item = TEMList::GetItems(index)) return Rtl::Supports<ISampleInfo>(item);
    Intf<ISampleInfo> info = Rtl::As<ISampleInfo>(CreateModelObject("SamplePropInfo", nullptr));
    // The default types must be in place before the sample is used, or GetSampleProperties throws.
    HandSettingsTo(info.get());
    info->SetContainerPosition(index);
    info->SetExpData(FExpData);
    if (index >= GetCapacity()) {
        // The capacity grows in steps: index 40 sets it to 96. From 384 on, growth is left to the
        // list.
        if (index < 32) SetCapacity(32);
        else if (index < 96) SetCapacity(96);
        else if (index < 384) SetCapacity(384);
    }
    while (TEMList::GetCount() <= index) Add(nullptr, false);
    SetItems(index, Rtl::As<IEMRoot>(info).get());
    return info;
}

// Goes through GetSampleInfo, so empty slots before the match are filled on the way.
std::int32_t TSampleInfoList::IndexOfPosition(std::int32_t position) {
    for (std::int32_t i = 0; i < TEMList::GetCount(); ++i)
        if (Rtl::As<IEMSamplePosition>(GetSampleInfo(i))->GetPosition() == position) return i;
    return -1;
}

// An empty slot gives an empty text, or has its sample made first if fillEmpty is set.
std::string TSampleInfoList::PosAsStrAt(std::int32_t index, bool fillEmpty) {
    // The table's own samples are asked directly: asking each for its interfaces costs more than the answer.
    Intf<IEMRoot> item = TEMList::GetItems(index);
    if (auto* own = item ? dynamic_cast<TSampleInfo*>(item->GetObject()) : nullptr) return own->GetPosAsStr();
    if (!item && !fillEmpty) return {};
    return Rtl::As<IEMSamplePosition>(GetSampleInfo(index))->GetPosAsStr();
}

std::int32_t TSampleInfoList::IndexOfPosAsStr(const std::string& text) {
    // Looking a table's positions up one by one (as an import does) would read every position each time.
    if (auto hint = FPosTextHints.find(text); hint != FPosTextHints.end()) {
        // A hint may be out of date, so it counts only if the slot still exists, is filled and
        // still shows the same text. Otherwise the full search below runs.
        const std::int32_t i = hint->second;
        if (i < TEMList::GetCount() && TEMList::GetItems(i) && PosAsStrAt(i, false) == text) return i;
    }
    // The full search remakes all hints; entries from an older state of the table must not be
    // mixed with the new ones.
    FPosTextHints.clear();
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < TEMList::GetCount(); ++i) {
        // Beyond the answer, empty slots stay empty, as a search that stops at the answer leaves them.
        const bool empty = !TEMList::GetItems(i);
        if (empty && found >= 0) continue;
        const std::string at = PosAsStrAt(i, true);
        // emplace keeps the first index for a text that occurs twice, which agrees with found
        // being the first match.
        FPosTextHints.emplace(at, i);
        if (found < 0 && at == text) found = i;
    }
    return found;
}

Intf<ISampleInfo> TSampleInfoList::GetByPosition(std::int32_t position) {
    const std::int32_t i = IndexOfPosition(position);
    return i < 0 ? nullptr : GetSampleInfo(i);
}

Intf<ISampleInfo> TSampleInfoList::GetByPosAsStr(const std::string& text) {
    const std::int32_t i = IndexOfPosAsStr(text);
    return i < 0 ? nullptr : GetSampleInfo(i);
}

// Raising the count makes no samples; they follow on demand. Lowering it deletes from the end, so
// the indexes of the remaining ones do not shift. A negative value empties the table.
void TSampleInfoList::SetSampleCount(std::int32_t value) {
    if (value == FSampleCount) return;
    while (TEMList::GetCount() > std::max(value, 0)) Delete(TEMList::GetCount() - 1, true);
    FSampleCount = value;
}

void TSampleInfoList::SetActiveChannelCount(std::int32_t value) {
    if (value == FActiveChannelCount) return;
    FActiveChannelCount = value;
    // Reaches the samples that exist; later ones get the value through HandSettingsTo.
    for (std::int32_t i = 0; i < TEMList::GetCount(); ++i)
        if (Intf<ISampleInfo> info = Rtl::Supports<ISampleInfo>(TEMList::GetItems(i)))
            info->SetChannelPropertiesCount(value);
}

void TSampleInfoList::SetDefaultChannelPropertyTypes(IPropertyTypeList* types) {
    if (types == FDefaultChannelPropertyTypes.get()) return;
    FDefaultChannelPropertyTypes = types;
    for (std::int32_t i = 0; i < TEMList::GetCount(); ++i)
        if (Intf<ISampleInfo> info = Rtl::Supports<ISampleInfo>(TEMList::GetItems(i)))
            info->SetDefaultChannelPropertyTypes(types);
}

void TSampleInfoList::SetDefaultSamplePropertyTypes(IPropertyTypeList* types) {
    if (types == FDefaultSamplePropertyTypes.get()) return;
    FDefaultSamplePropertyTypes = types;
    for (std::int32_t i = 0; i < TEMList::GetCount(); ++i)
        if (Intf<ISampleInfo> info = Rtl::Supports<ISampleInfo>(TEMList::GetItems(i)))
            info->SetDefaultSamplePropertyTypes(types);
}

void TSampleInfoList::SetExpData(IExperimentDataSource* data) {
    if (data == FExpData) return;
    FExpData = data;
    // The index covers a sample only if its data is the table's, so with new data every entry has
    // to be described again.
    TSampleInfo::WalkStateChanged(nullptr);
    for (std::int32_t i = 0; i < TEMList::GetCount(); ++i)
        if (Intf<ISampleInfo> info = Rtl::Supports<ISampleInfo>(TEMList::GetItems(i))) info->SetExpData(data);
}

// Works in two rounds over the samples present. All replicate links are cleared first, so that in
// the second round a default set on one sample is not carried over to a group that is about to
// vanish.
void TSampleInfoList::ApplyDefault() {
    auto existing = [&](const std::function<void(ISampleInfo*)>& f) {
        for (std::int32_t i = 0; i < TEMList::GetCount(); ++i)
            if (Intf<ISampleInfo> info = Rtl::Supports<ISampleInfo>(TEMList::GetItems(i))) f(info.get());
    };
    BeginUpdate();
    try {
        existing([](ISampleInfo* info) {
            if (Intf<IGeneralReplicateProperty> r =
                    Rtl::Supports<IGeneralReplicateProperty>(info->PropertyByType(ReplicateType, -1)))
                r->SetReplOf(-1);
        });
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    BeginUpdate();
    try {
        existing([](ISampleInfo* info) { Rtl::As<IEMRoot>(Intf<ISampleInfo>(info))->ApplyDefault(); });
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Passes an update of a sample property on to the samples. Through SetReplOf a sample told here
// can lead back into this method; that ends because setting an unchanged value reports nothing.
void TSampleInfoList::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMList::DoModified(target, propertyName, type);
    if (type != mtUpdate || !target) return;
    Intf<IProperty> changed = Rtl::Supports<IProperty>(target);
    if (!changed || !Rtl::Supports<ISampleProperty>(target)) return;
    const bool isReplicate = changed->GetPropertyTypeName() == ReplicateType;
    const TSampleChange change = TSampleInfo::MakeChange(changed.get(), isReplicate, FExpData);
    // The first sample still to be told. It stays 0 when the index cannot be used, and the loop
    // then covers the whole table.
    std::int32_t from = 0;
    // A change of a replicate entry that is one of ours goes through the index too (see TSampleWalkEntry).
    if (change.HasData && ((!isReplicate && !change.IsReplicateType && !change.IsPositionType) ||
                           (isReplicate && change.ReplicateKnown && change.Channel < 0)))
        from = NotifyThroughIndex(change);
    for (std::int32_t i = from; i < TEMList::GetCount(); ++i) {
        Intf<IEMRoot> item = TEMList::GetItems(i);
        // The table's own samples are found by their class (cheaper than a cast search per sample and change).
        Rtl::TObject* object = item ? item->GetObject() : nullptr;
        auto* own = object && object->InheritsFrom(TSampleInfo::StaticClass()) ? static_cast<TSampleInfo*>(object) : nullptr;
        // The prepared change was made with the table's data, so it fits a sample with the same
        // data; any other sample describes the change for itself. For an empty slot GetSampleInfo
        // makes the sample first.
        if (own && own->GetExpData() == FExpData)
            own->NotifyChange(change);
        else
            GetSampleInfo(i)->NotifyPropertyChanged(changed.get(), isReplicate);
    }
}

void TSampleInfoList::SetWalkIndexUsed(bool used) { WalkIndexUsed = used; }

// True means that telling the sample would have no effect. A wrong false costs one call, a wrong
// true loses a change, so each case not covered gives false.
bool TSampleWalkEntry::Ignores(const TSampleChange& change) const {
    if (!Own || Always) return false;
    // Members of the changed group are told whatever their listeners want.
    if (Base == change.SourceBase) return false;
    if (change.IsReplicateType || change.IsPositionType) {
        // A change of position, which has no ReplicateKnown, ends here and is told to everyone.
        if (!change.ReplicateKnown || !change.IsReplicate || change.Channel >= 0 || !ReplicateQuiet) return false;
        if (!Replicate) return true;
        // As TGeneralReplicateProperty::PropertyChanged decides, with the entry's values of the moment.
        const std::int32_t p = Replicate->GetPosition();
        // The three tests match the branches of PropertyChanged. If position 5 now names 2, an
        // entry at 7 holding -1 is passed over, while the entry at 2 is told, because it becomes a
        // master.
        return change.NewReplOf != p && change.SourcePosition != p && Replicate->GetReplOf() != p;
    }
    if (change.Channel < 0) return SampleQuiet;
    return ChannelsKnown && change.Channel < 64 && ((QuietChannels >> change.Channel) & 1) != 0;
}

// Compares the stored items with those seen when the index was made. This notices samples put in,
// removed or exchanged, which the log of changes need not name.
bool TSampleInfoList::SameItemsFrom(std::int32_t index) {
    const std::int32_t n = TEMList::GetCount();
    if (n != static_cast<std::int32_t>(FWalk.size()) || FWalkIdentities.size() != FWalk.size()) return false;
    return FItems->StoredFromAre(index, FWalkIdentities);
}

void TSampleInfoList::DescribeItem(std::int32_t index, TSampleWalkEntry& entry) {
    // Cleared first: an empty slot, a sample of another class or one with other data keeps Own at
    // null and is therefore told of each change.
    entry = TSampleWalkEntry{};
    entry.Identity = FItems->StoredAt(index);
    Intf<IEMRoot> item = TEMList::GetItems(index);
    Rtl::TObject* object = item ? item->GetObject() : nullptr;
    auto* own = object && object->InheritsFrom(TSampleInfo::StaticClass()) ? static_cast<TSampleInfo*>(object) : nullptr;
    if (own && own->GetExpData() == FExpData) own->DescribeForWalk(entry);
}

// Brings the index up to the present stamp and returns true if it can be used. It describes all
// items when there is no valid index, the items differ or the log does not reach back far enough,
// and otherwise only the samples named since.
bool TSampleInfoList::RefreshWalkIndex() {
    const std::int32_t n = TEMList::GetCount();
    bool whole = FWalkStamp == 0 || !SameItemsFrom(0);
    std::vector<TSampleInfo*> changed;
    std::uint64_t now = 0;
    if (!whole && !ChangedSince(FWalkStamp, now, changed)) whole = true;
    if (whole) {
        // Read before the samples are described, so that a change happening meanwhile shows up in
        // the comparison at the end.
        now = WalkLog().Stamp.load();
    } else if (now == FWalkStamp) {
        return true;
    }
    // If describing a sample throws, the 0 stays and the next call starts from nothing instead of
    // using a half-made index.
    FWalkStamp = 0; // until it is whole again
    if (whole) {
        FWalk.assign(static_cast<std::size_t>(n), TSampleWalkEntry{});
        FWalkIdentities.assign(static_cast<std::size_t>(n), nullptr);
        for (std::int32_t i = 0; i < n; ++i) {
            DescribeItem(i, FWalk[static_cast<std::size_t>(i)]);
            FWalkIdentities[static_cast<std::size_t>(i)] = FWalk[static_cast<std::size_t>(i)].Identity;
        }
    } else {
        // An entry without Own matches no name and stays as it is, which does no harm because it
        // is told anyway.
        for (std::int32_t i = 0; i < n; ++i)
            if (TSampleInfo* own = FWalk[static_cast<std::size_t>(i)].Own;
                own && std::find(changed.begin(), changed.end(), own) != changed.end())
                DescribeItem(i, FWalk[static_cast<std::size_t>(i)]);
    }
    // Describing asks for base positions, which can create properties and so announce new changes.
    // The result is then given up with the stamp at 0, and the caller takes the full walk.
    if (WalkLog().Stamp.load() != now) return false;
    FWalkStamp = now;
    return true;
}

// Returns the index from which the full walk has to go on: 0 if the index was not used, the item
// count if every sample has been dealt with.
std::int32_t TSampleInfoList::NotifyThroughIndex(const TSampleChange& change) {
    if (!WalkIndexUsed || !RefreshWalkIndex()) return 0;
    const std::uint64_t stamp = FWalkStamp;
    const std::int32_t n = static_cast<std::int32_t>(FWalk.size());
    for (std::int32_t i = 0; i < n; ++i) {
        // A copy, since telling the sample can bring another change and with it a rebuild of
        // FWalk.
        const TSampleWalkEntry entry = FWalk[static_cast<std::size_t>(i)];
        if (entry.Ignores(change)) continue;
        if (!entry.Own) {
            GetSampleInfo(i)->NotifyPropertyChanged(change.Changed, change.IsReplicate);
            // Such a sample may have done anything, or was only just made for an empty slot, so
            // the rest is left to the full walk.
            return i + 1;
        }
        entry.Own->NotifyChange(change);
        // What the sample did may have changed the table or its samples: the full walk takes over.
        if (WalkLog().Stamp.load() != stamp || FWalkStamp != stamp || !SameItemsFrom(i + 1)) return i + 1;
    }
    return n;
}

// The default types are not read by LoadFromStream, so the loaded samples receive them here
// together with the channel count.
void TSampleInfoList::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMList::AfterLoad(reader, owner, version);
    for (std::int32_t i = 0; i < TEMList::GetCount(); ++i)
        if (Intf<ISampleInfo> info = Rtl::Supports<ISampleInfo>(TEMList::GetItems(i))) HandSettingsTo(info.get());
}

void TSampleInfoList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMList::LoadFromStream(reader, owner, version);
    FActiveChannelCount = reader->ReadInteger("ActiveChannelCount", 0);
    FSampleCount = reader->ReadInteger("SampleInfoCount", -1);
    // A stream without the count gets it from the number of items read.
    if (FSampleCount == -1) FSampleCount = TEMList::GetCount();
    for (std::int32_t i = 0; i < TEMList::GetCount(); ++i)
        if (Intf<ISampleInfo> info = Rtl::Supports<ISampleInfo>(TEMList::GetItems(i))) info->SetExpData(FExpData);
}

void TSampleInfoList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMList::SaveToStream(writer, owner);
    writer->WriteInteger(FActiveChannelCount, "ActiveChannelCount");
    writer->WriteInteger(FSampleCount, "SampleInfoCount");
}

// ---- General properties

std::string TGeneralPositionProperty::GetAsString() {
    // Without a container the position is shown counting from 1, so position 0 reads as 1.
    if (Intf<IEMContainer> container = intRun::ContainerOf(FExpData)) return container->CalcPosAsStr(FPosition);
    return std::to_string(FPosition + 1);
}

std::int32_t TGeneralPositionProperty::GetColor() {
    // Brings negative positions into the range 0 to 11 as well: -1 % 12 is -1 in C++, plus 12
    // gives 11. Position 13 gives 1.
    const std::int32_t i = ((FPosition % 12) + 12) % 12;
    return static_cast<std::int32_t>(DefaultColors[i]);
}

void TGeneralReplicateProperty::SetReplOf(std::int32_t value) {
    // This test also stops the round of messages between samples, since Modified can lead back
    // here through PropertyChanged.
    if (value == FReplOf) return;
    FReplOf = value;
    updateDefault();
    Modified(AsEMRoot(), "ReplicateOf", mtUpdate);
}

std::string TGeneralReplicateProperty::GetAsString() {
    if (FReplOf < 0) return {};
    if (Intf<IEMContainer> container = intRun::ContainerOf(FExpData)) return container->CalcPosAsStr(FReplOf);
    return std::to_string(FReplOf + 1);
}

void TGeneralReplicateProperty::SetAsString(const std::string& text) {
    const std::string upper = Rtl::UpperCase(text);
    ValidateString(upper);
    // Blank text means no replicate and is stored as -1.
    if (Rtl::Trim(upper).empty()) {
        SetReplOf(-1);
        return;
    }
    // The text is turned into a position by the container, in upper case like the text that was
    // validated.
    SetReplOf(intRun::ContainerOf(FExpData)->CalcPosFromStr(upper));
}

// Tells whether a sample other than the one at position names it as master. Without data the
// answer is false.
bool TGeneralReplicateProperty::OthersName(std::int32_t position) {
    Intf<IAnlsAndSampleInfo> all = InfoOf(FExpData);
    if (!all) return false;
    // Replicates mostly follow their master: start the search right after it (the answer does not depend on
    // the order).
    const std::int32_t n = all->GetSampleInfoCount();
    const std::int32_t start = position >= 0 && position < n ? position + 1 : 0;
    for (std::int32_t k = 0; k < n; ++k) {
        // Wraps round the end: position 3 of 8 is searched as 4, 5, 6, 7, 0, 1, 2, and 3 itself is
        // skipped.
        const std::int32_t i = (start + k) % n;
        if (i == position) continue;
        if (ReplOfAt(all->GetSampleInfo(i).get()) == position) return true;
    }
    return false;
}

// Adds every reason found to the message, one per line. It returns at once where the later checks
// would lack a container or a usable position.
bool TGeneralReplicateProperty::IsValidString(const std::string& text, std::string& message) {
    bool ok = TSampleProperty::IsValidString(text, message);
    Intf<IAnlsAndSampleInfo> all = InfoOf(FExpData);
    Intf<IEMContainer> container = intRun::ContainerOf(FExpData);
    if (!all || !container) {
        message = JoinLines(message, "Cannot validate Replicate property without valid ExpData set.");
        return false;
    }
    if (!Rtl::Trim(text).empty()) {
        std::string reason;
        if (!container->ValidPosFromStr(text, reason)) {
            message = JoinLines(message, reason);
            return false;
        }
        const std::int32_t n = all->GetSampleInfoCount();
        const std::int32_t t = container->CalcPosFromStr(text);
        // Guards against chains from the master's side: a sample that others name may not become a
        // replicate itself.
        if (FReplOf < 0 || FReplOf == FPosition)
            for (std::int32_t i = 0; i < n; ++i)
                if (i != FPosition && ReplOfAt(all->GetSampleInfo(i).get()) == FPosition) {
                    message = JoinLines(message, "Sample already has replicates.");
                    ok = false;
                }
        if (t == FPosition) {
            message = JoinLines(message, "A sample cannot be a replicate of itself.");
            ok = false;
        } else if (t >= 0 && t < n) {
            // Guards against chains from the other side. The target may name nobody or itself, as
            // a master does: naming 2 is accepted if 2 holds -1 or 2, but not if it holds 4.
            const std::int32_t theirs = ReplOfAt(all->GetSampleInfo(t).get());
            if (theirs >= 0 && theirs != t) {
                message = JoinLines(message, "Cannot be a replicate of a replicate.");
                ok = false;
            }
        } else {
            message = JoinLines(message, text + " is out of range for the current sample info.");
            ok = false;
        }
    } else if (FReplOf >= 0 && FReplOf == FPosition) {
        // A master holds its own position, and that mark goes away when its last replicate leaves,
        // not by blanking the text.
        message = JoinLines(message, "Cannot set ReplOf for master positions.");
        ok = false;
    }
    return ok;
}

// Keeps the master's mark in step with its replicates. When 5 starts to name 2, the entry at 2
// sets itself to 2; when 5 lets go and no other sample names 2, that entry goes back to -1.
void TGeneralReplicateProperty::PropertyChanged(ISampleInfo*, IProperty* changed, bool isReplicate) {
    if (!isReplicate || changed == static_cast<IProperty*>(this)) return;
    Intf<IGeneralReplicateProperty> other = Rtl::Supports<IGeneralReplicateProperty>(changed);
    Intf<ISampleProperty> at = Rtl::Supports<ISampleProperty>(changed);
    if (!other || !at) return;
    const std::int32_t p = FPosition;
    if (other->GetReplOf() == p) {
        SetReplOf(p);
    } else if (at->GetPosition() == p && OthersName(p)) {
        // The changed entry stands at this position while others name it, so the master's mark is
        // put back.
        SetReplOf(p);
    } else if (FReplOf == p && !OthersName(p)) {
        SetReplOf(-1);
    }
}

void TGeneralReplicateProperty::ApplyDefault() {
    TSampleProperty::ApplyDefault();
    // Goes through the setter, so the samples are told if a link is dropped.
    SetReplOf(-1);
}

void TGeneralReplicateProperty::Assign(Rtl::TPersistent* source) {
    TSampleProperty::Assign(source);
    if (auto* other = dynamic_cast<TGeneralReplicateProperty*>(source)) {
        // Written directly and not through SetReplOf, so copying sends no update message from
        // here; updateDefault must then be called by hand.
        FReplOf = other->FReplOf;
        updateDefault();
    }
}

void TGeneralReplicateProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProperty::LoadFromStream(reader, owner, version);
    FReplOf = reader->ReadInteger("ReplicateOf", -1);
    updateDefault();
}

void TGeneralReplicateProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleProperty::SaveToStream(writer, owner);
    writer->WriteInteger(FReplOf, "ReplicateOf");
}

// Trimmed before it is cut, so leading blanks do not use up any of the 25 characters.
std::string TNameProperty::ForceConstraints(const std::string& text) { return Rtl::Trim(text).substr(0, 25); }

// Runs the checks of the base class too and adds its own reason, so that both appear in the
// message.
bool TGeneralNameProperty::IsValidString(const std::string& text, std::string& message) {
    bool ok = TNameProperty::IsValidString(text, message);
    if (Rtl::Trim(text).empty()) {
        message = JoinLines(message, text.empty() ? "Sample name cannot be blank." : "Sample name cannot be all spaces.");
        ok = false;
    }
    return ok;
}

void TGeneralNameProperty::ChangedPosition() {
    // A name still at its default is worked out anew for the new position; one that was entered
    // stays.
    if (FIsDefault) {
        FText = GetDefaultText();
        Modified(AsEMRoot(), GetPropertyName(), mtUpdate);
    }
}

// Nothing is stored: the text is asked of the data's subsets for the present position on each
// call, and is empty without them.
std::string TGeneralSubsetProperty::GetAsString() {
    if (!FExpData) return {};
    Intf<ISampleSubsetList> subsets = Rtl::Supports<ISampleSubsetList>(FExpData->GetSubsets());
    return subsets ? subsets->SubsetsContaining(FPosition) : std::string();
}

void TGeneralSubsetProperty::SetAsString(const std::string&) {
    throw BaseRuntime::ENotImplemented("Cannot set the subset property directly at this time.");
}

void TTargetNameProperty::Constructed() {
    // Created before the base class finishes, and so before any load can read into it.
    FChannelObject.Create(AsEMRoot());
    TNameProperty::Constructed();
}

void TTargetNameProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TNameProperty::LoadFromStream(reader, owner, version);
    // Follows the base class's part, in the same order as SaveToStream writes it.
    FChannelObject.Load(reader, this);
}

void TTargetNameProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TNameProperty::SaveToStream(writer, owner);
    FChannelObject.Save(writer, this);
}

int TGeneralPositionPropertyType::sortSamplePropertyAscending(IInterface* a, IInterface* b) {
    Intf<ISampleProperty> pa = Rtl::Supports<IGeneralPositionProperty>(a) ? Rtl::Supports<ISampleProperty>(a) : nullptr;
    Intf<ISampleProperty> pb = Rtl::Supports<IGeneralPositionProperty>(b) ? Rtl::Supports<ISampleProperty>(b) : nullptr;
    // Returns 0, meaning equal, when either side is no general position property.
    if (!pa || !pb) return 0;
    return pa->GetPosition() < pb->GetPosition() ? -1 : pa->GetPosition() > pb->GetPosition() ? 1 : 0;
}

int TGeneralPositionPropertyType::sortPropertyDescending(IInterface* a, IInterface* b) {
    Intf<ISampleInfo> sa = Rtl::Supports<ISampleInfo>(a), sb = Rtl::Supports<ISampleInfo>(b);
    if (!sa || !sb) return 0;
    auto key = [](ISampleInfo* info) {
        Intf<ISampleProperty> p = Rtl::Supports<ISampleProperty>(info->PropertyByType(PositionType, -1));
        // Without a usable position entry the sample is placed by its base position.
        if (!p || !Rtl::Supports<IGeneralPositionProperty>(p)) return info->GetBasePosition();
        Intf<IEMContainer> container = intRun::ContainerOf(info->GetExpData());
        // The container turns a position into its place in the order; without one the bare
        // position is the key.
        return container ? container->Order(p->GetPosition(), 1) : p->GetPosition();
    };
    const std::int32_t ka = key(sa.get()), kb = key(sb.get());
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

namespace {
// These objects register their classes while the program starts up, before any model object is
// created by its id.
const Rtl::TClassRegistrar RegisterPropertyListClass(TPropertyList::StaticClass());
const Rtl::TClassRegistrar RegisterExpPropListClass(TExpAwarePropertyList::StaticClass());
const Rtl::TClassRegistrar RegisterIntegerPropTypeClass(TIntegerSamplePropertyType::StaticClass());
const Rtl::TClassRegistrar RegisterPropertyClass(TProperty::StaticClass());
const Rtl::TClassRegistrar RegisterChanPropListClass(TChannelPropertiesList::StaticClass());
const Rtl::TClassRegistrar RegisterSampleInfoClass(TSampleInfo::StaticClass());
const Rtl::TClassRegistrar RegisterSampleInfoListClass(TSampleInfoList::StaticClass());
const Rtl::TClassRegistrar RegisterPositionPropertyClass(TGeneralPositionProperty::StaticClass());
const Rtl::TClassRegistrar RegisterReplicatePropertyClass(TGeneralReplicateProperty::StaticClass());
const Rtl::TClassRegistrar RegisterNamePropertyClass(TGeneralNameProperty::StaticClass());
const Rtl::TClassRegistrar RegisterNotesPropertyClass(TGeneralNotesProperty::StaticClass());
const Rtl::TClassRegistrar RegisterSubsetPropertyClass(TGeneralSubsetProperty::StaticClass());
const Rtl::TClassRegistrar RegisterTargetNamePropertyClass(TTargetNameProperty::StaticClass());
const Rtl::TClassRegistrar RegisterSamplePropTypeClass(TSamplePropertyType::StaticClass());
const Rtl::TClassRegistrar RegisterPositionTypeClass(TGeneralPositionPropertyType::StaticClass());
const Rtl::TClassRegistrar RegisterContainerClass(TEMContainer::StaticClass());
// Ties each id to its class. CreateModelObject asks for "PropertyList", "ChanPropList" and
// "SamplePropInfo" by these very strings, so an id changed here must be changed there too.
const TModelClassIdsRegistrar SampleInfoClassIds({
    {"PropertyList", "Property List", "Other", &TPropertyList::StaticClass()},
    {"ExpPropList", "ExpDataAware Property List", "Other", &TExpAwarePropertyList::StaticClass()},
    {"SampleIntegerPropType", "Integer sample property type", "Other", &TIntegerSamplePropertyType::StaticClass()},
    {"Property", "Typed property", "Other", &TProperty::StaticClass()},
    {"ChanPropList", "Channel Properties List", "Other", &TChannelPropertiesList::StaticClass()},
    {"SamplePropInfo", "Sample Information", "Other", &TSampleInfo::StaticClass()},
    {"SampleInfoList", "Sample Information List", "Other", &TSampleInfoList::StaticClass()},
    {"SamplePropType", "Sample Property Type", "Other", &TSamplePropertyType::StaticClass()},
    {"SamplePosPropType", "Sample Position Property Type", "Other", &TGeneralPositionPropertyType::StaticClass()},
    {"GenSampleEditPosition", "Position", "Other", &TGeneralPositionProperty::StaticClass()},
    {"GenSampleEditReplicate", "Replicate of", "Other", &TGeneralReplicateProperty::StaticClass()},
    {"GenSampleEditName", "Sample Name", "Other", &TGeneralNameProperty::StaticClass()},
    {"GenSampleEditNotes", "Notes", "Other", &TGeneralNotesProperty::StaticClass()},
    {"GenSampleEditSubset", "Subsets", "Other", &TGeneralSubsetProperty::StaticClass()},
    {"TargetName", "Target Name", "Other", &TTargetNameProperty::StaticClass()},
    {"EMContainer", "Sample Container", "Other", &TEMContainer::StaticClass()},
});
} // namespace

} // namespace BaseModel
