/*
 * Implements samples, the ordered list that holds them, named subsets of such a list, and the list
 * of those subsets. A subset refers to samples of a master list by position and follows that list
 * through a modified handler. Where no master is known yet, as when a template is loaded, the
 * positions wait in a pending set until SetMasterList resolves them. The sample list keeps a
 * sorted flag, updated as items are added, moved or given a new position, which decides between a
 * binary and a linear search. The subset list guards names, ids and the default subset at index 0.
 * Registrars at the end make the classes creatable by name at program start.
 */
#include "model/samples/impZDSample.h"

#include "model/impCompressable.h"
#include "model/impExpModelQuery.h"
#include "model/samples/impZDSampleProperty.h"
#include "model/intChannel.h"
#include "model/intPropertyTypes.h"

#include "foundation/base/objects/QblTypInfo.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {

constexpr const char* EmptyPositionPrefix = "Empty Position ";
// Must equal the length of the prefix with its trailing space (5 + 1 + 8 + 1 = 15), because
// UpdateEmptyPositionSampleName both compares and cuts by it.
constexpr std::size_t EmptyPositionPrefixLength = 15;

int Sign(std::int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Gives the number an item is sorted by. An item's own Order answer comes first, then its plain
// position, negated for the other order so that one ascending comparison serves both: positions 5
// and 9 become -5 and -9, and 9 comes first. An item with neither interface gets the largest key
// and so lands last in either order.
std::int32_t KeyOf(IInterface* item, TSampleListSortOrder order) {
    if (Intf<IEMOrderedSamplePosition> ordered = Rtl::Supports<IEMOrderedSamplePosition>(item))
        return ordered->Order(order);
    if (Intf<IEMSamplePosition> pos = Rtl::Supports<IEMSamplePosition>(item))
        return order == ssoRowCol ? pos->GetPosition() : -pos->GetPosition();
    return std::numeric_limits<std::int32_t>::max();
}

class TPositionComparer : public TSampleItemComparer {
public:
    explicit TPositionComparer(TSampleListSortOrder order) : FOrder(order) {}
    int Compare(IInterface* a, IInterface* b) override {
        // The keys are widened to 64 bits before the subtraction. The largest 32-bit key minus a
        // negative one would overflow 32 bits and turn the result round.
        return Sign(static_cast<std::int64_t>(KeyOf(a, FOrder)) - KeyOf(b, FOrder));
    }

private:
    TSampleListSortOrder FOrder;
};

// Shared by all samples: GetComparisonMethod hands out the addresses of these two objects and
// TPropertyComparitor breaks its ties with the first. They have static lifetime and must not be
// freed by whoever receives them.
TPositionComparer RowColComparer(ssoRowCol);
TPositionComparer ColRowComparer(ssoColRow);

// Reads a property as text in two steps. A property-aware item is asked by name first; if it is
// not aware, or does not know the name, the value is read from the object behind IVodRoot. An item
// that offers neither way cannot be sorted and raises an exception.
std::string PropertyText(IInterface* item, const std::string& name) {
    if (Intf<IQblPropertyAware> aware = Rtl::Supports<IQblPropertyAware>(item))
        if (Intf<IQblProperty> prop = aware->GetPropByName(name)) return prop->GetAsString();
    Intf<IVodRoot> root = Rtl::Supports<IVodRoot>(item);
    if (!root) throw Rtl::Exception("Tried to sort something that wasn't PropertyAware or SelfAware.");
    return QblTypInfo::GetStringProperty(root->GetObject(), name);
}

} // namespace

// A comparer of one property and sort order: the property texts compared case-sensitively, ties by position.
class TPropertyComparitor : public TSampleItemComparer {
public:
    // The second argument is the comparison index passed on by GetComparisonMethod: 0 sorts
    // ascending, any other value descending.
    TPropertyComparitor(std::string name, std::int16_t descending) : FName(std::move(name)), FDescending(descending) {}
    int Compare(IInterface* a, IInterface* b) override {
        const int c = PropertyText(a, FName).compare(PropertyText(b, FName));
        // Reduced to -1, 0 or 1 before it may be negated, since compare promises only a sign. The
        // values are compared as text, so "10" comes before "9".
        int result = c < 0 ? -1 : (c > 0 ? 1 : 0);
        if (FDescending) result = -result;
        if (result != 0) return result;
        // The tie is negated too, so for different positions the descending order is the exact
        // mirror of the ascending one.
        const int tie = RowColComparer.Compare(a, b);
        return FDescending ? -tie : tie;
    }

private:
    std::string FName;
    std::int16_t FDescending;
};

// Hands out comparers as untyped pointers and owns the ones made per property. Each sample has a
// helper of its own, so a property comparer got from a sample is gone when that sample is
// destroyed; the two position comparers outlive it.
class TSamplePositionComparableHelper {
public:
    // Two comparisons for any name, at index 0 and 1: ascending and descending, or the two
    // position orders for PosAsStr.
    std::int16_t GetComparableCounts(const std::string&) { return 2; }
    void* GetComparisonMethod(const std::string& name, std::int16_t index) {
        // The position text is sorted by the numeric position behind it, not by its characters,
        // which would put "10" before "2".
        if (name == "PosAsStr")
            return static_cast<TSampleItemComparer*>(index == 0 ? &RowColComparer : &ColRowComparer);
        char key[32];
        // The index is padded to twelve characters, so name and index cannot run into each other
        // in the key: "A1" with 1 and "A" with 11 give different keys. An int16 needs at most six
        // characters, well within the buffer.
        std::snprintf(key, sizeof key, "%12d", static_cast<int>(index));
        auto& slot = FComparers[name + key];
        // Made at the first request and reused afterwards. The map owns it through a pointer, so
        // the address handed out stays the same when further comparers are added.
        if (!slot) slot = std::make_unique<TPropertyComparitor>(name, index);
        // Cast to the base class before it becomes void*, because the receiver can only turn the
        // pointer back into exactly the type it was made from.
        return static_cast<TSampleItemComparer*>(slot.get());
    }

private:
    std::map<std::string, std::unique_ptr<TPropertyComparitor>> FComparers;
};

// ---- TEMSample

const Rtl::TPropertyTable& TEMSample::PublishedProperties() {
    // Built once, at the first call. Writing goes through the setters, so a value set by property
    // name has the same side effects as a direct call: the change notice, and the renaming done by
    // SetEmptyPosition.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TEMSample>()
            .Property("Notes", [](TEMSample& s) { return s.GetNotes(); },
                      [](TEMSample& s, const std::string& v) { s.SetNotes(v); })
            .Property("Position", [](TEMSample& s) { return s.GetPosition(); },
                      [](TEMSample& s, std::int32_t v) { s.SetPosition(v); })
            .Property("PosAsStr", [](TEMSample& s) { return s.GetPosAsStr(); },
                      [](TEMSample& s, const std::string& v) { s.SetPosAsStr(v); })
            .Property("EmptyPosition", [](TEMSample& s) { return s.GetEmptyPosition(); },
                      [](TEMSample& s, bool v) { s.SetEmptyPosition(v); })
            .Build();
    return table;
}

TEMSample::TEMSample() : FComparable(std::make_unique<TSamplePositionComparableHelper>()) {}

// Defined here, where TSamplePositionComparableHelper is a complete type, which the unique_ptr
// needs in order to delete it.
TEMSample::~TEMSample() = default;

// Makes the two child lists with this sample as their owner, before the inherited step runs.
// Methods such as ClearModified and ApplyDefault use them without a null test, so both must exist
// from here on.
void TEMSample::Constructed() {
    Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    // The acquisition list's own class when it is part of the build, else a plain model list.
    Rtl::TClass acquisitions = Rtl::GetClass("TEMAcquisitionList");
    FAcquisitions = Rtl::Supports<IEMList>(
        model->CreateObject(acquisitions ? acquisitions : &TEMList::StaticClass(), AsEMRoot(), std::string()));
    FSampleTargets = Rtl::Supports<IEMList>(model->CreateObject(&TEMList::StaticClass(), AsEMRoot(), std::string()));
    TEMNamedObject::Constructed();
}

// Leaves FMaxTempChange as it is; DoClear empties that array in a step of its own.
void TEMSample::ClearSummaryInfo() {
    FRunErrorCount = 0;
    FFirstRunError = 0;
    FAcquisitionCounts.clear();
}

void TEMSample::SetSummaryInfo(std::int32_t runErrorCount, std::uint8_t firstRunError,
                               std::vector<std::int32_t> acqCounts, std::vector<double> maxTempChange) {
    FRunErrorCount = runErrorCount;
    FFirstRunError = firstRunError;
    FAcquisitionCounts = std::move(acqCounts);
    FMaxTempChange = std::move(maxTempChange);
}

// True when the count at this index is above zero. With counts {40, 0}, index 0 gives true, index
// 1 false, and index 2 raises a range error. After a clear, or after loading a stream older than
// version 2, the array is empty and every index raises it.
bool TEMSample::GetHasAcquisitions(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= FAcquisitionCounts.size())
        throw Rtl::ERangeError("Range check error");
    return FAcquisitionCounts[static_cast<std::size_t>(index)] > 0;
}

// The message doubles as the result: it is emptied first, and staying empty means the name is
// accepted.
bool TEMSample::NameOK(const std::string& name, std::string& message) {
    message.clear();
    if (name.empty()) message = "Sample name cannot be blank.";
    return message.empty();
}

void TEMSample::DoSetName(const std::string& value) {
    std::string message;
    // Checked before the inherited call, so a refused name leaves the old one in place.
    if (!NameOK(value, message)) throw EInvalidName(message, 1056, NelkoES_Warning);
    TEMNamedObject::DoSetName(value);
}

// The second order is simply the first reversed, by negating the position. KeyOf applies the same
// rule to items that have no order of their own.
std::int32_t TEMSample::Order(TSampleListSortOrder sortOrder) {
    return sortOrder == ssoRowCol ? FPosition : -FPosition;
}

void TEMSample::SetNotes(const std::string& value) {
    // An equal value returns before the notice, so writing back an unchanged value does not mark
    // the sample as modified. The other setters here do the same.
    if (value == FNotes) return;
    FNotes = value;
    Modified(AsEMRoot(), "Notes", mtUpdate);
}

void TEMSample::SetPosition(std::int32_t value) {
    if (value == FPosition) return;
    FPosition = value;
    // TSampleList::DoModified looks for exactly this property name to recheck its order, so the
    // two texts must stay the same.
    Modified(AsEMRoot(), "Position", mtUpdate);
}

void TEMSample::SetPosAsStr(const std::string& value) {
    if (value == FPosAsStr) return;
    FPosAsStr = value;
    Modified(AsEMRoot(), "PosAsStr", mtUpdate);
}

void TEMSample::SetEmptyPosition(bool value) {
    if (value == FEmptyPosition) return;
    FEmptyPosition = value;
    // Runs after the flag is set, because it decides by the flag, and before the notice, so that a
    // listener sees the flag and the name already in agreement.
    UpdateEmptyPositionSampleName();
    Modified(AsEMRoot(), "EmptyPosition", mtUpdate);
}

// Brings the name in line with the flag. "S1" becomes "Empty Position S1" when the flag is set and
// "S1" again when it is cleared. Testing for the prefix first keeps it from being added twice, and
// a name shorter than the prefix simply counts as not prefixed.
void TEMSample::UpdateEmptyPositionSampleName() {
    const std::string name = GetName();
    const bool prefixed = name.compare(0, EmptyPositionPrefixLength, EmptyPositionPrefix) == 0;
    if (FEmptyPosition && !prefixed)
        SetName(EmptyPositionPrefix + name);
    else if (!FEmptyPosition && prefixed)
        SetName(name.substr(EmptyPositionPrefixLength));
}

// Works through the target's setters, so the target raises its own notices and SetEmptyPosition
// may also rename it.
void TEMSample::AssignSimplePropsTo(IEMSample* target) {
    target->SetNotes(FNotes);
    target->SetEmptyPosition(FEmptyPosition);
}

// The row factory that LoadFromStream passes on for old column tables. The item is made without an
// owner; the list that rebuilds the rows receives it.
Intf<IEMRoot> TEMSample::CreateCompressableItem() {
    return intDUDuvModelSvc::ExpModel()->CreateObject("TEMAcquisition", nullptr, std::string());
}

Intf<IEMRoot> TEMSample::GetOwner() {
    return FSampleList ? Rtl::Supports<IEMRoot>(Intf<ISampleEditor>(FSampleList)) : nullptr;
}

// A null owner detaches the sample. The owner is held as an ISampleEditor, and GetOwner asks that
// interface for IEMRoot again.
void TEMSample::SetOwner(IEMRoot* owner) {
    FSampleList = owner ? Rtl::As<ISampleEditor>(Intf<IEMRoot>(owner)).get() : nullptr;
}

std::int16_t TEMSample::GetComparableCounts(const std::string& name) { return FComparable->GetComparableCounts(name); }
void* TEMSample::GetComparisonMethod(const std::string& name, std::int16_t index) {
    return FComparable->GetComparisonMethod(name, index);
}

// Copies another sample into this one. A source of another class gets only the inherited part. The
// targets are copied into this sample's own list, so the two samples do not share one.
void TEMSample::Assign(Rtl::TPersistent* source) {
    TEMNamedObject::Assign(source);
    auto* other = dynamic_cast<TEMSample*>(source);
    if (!other) return;
    if (auto* targets = dynamic_cast<Rtl::TPersistent*>(other->FSampleTargets->GetObject()))
        if (auto* mine = dynamic_cast<Rtl::TPersistent*>(FSampleTargets->GetObject())) mine->Assign(targets);
    // After the inherited part, since SetEmptyPosition looks at the name as it stands then: a name
    // that already carries the prefix is not given a second one.
    other->AssignSimplePropsTo(this);
    // Written straight to the field, so no "Position" notice is raised. TSampleList::Assign
    // therefore checks the order itself once the items are copied.
    FPosition = other->FPosition;
}

void TEMSample::ApplyDefault() {
    TEMNamedObject::ApplyDefault();
    SetNotes("");
    FReplicateOf = 0;
    FSampleTargets->ApplyDefault();
}

void TEMSample::ClearModified() {
    TEMNamedObject::ClearModified();
    FAcquisitions->ClearModified();
    FSampleTargets->ClearModified();
}

void TEMSample::DoClear(bool notify, bool deep) {
    TEMNamedObject::DoClear(notify, deep);
    // The child lists are emptied only by a deep clear; the sample's own fields below are reset in
    // either case.
    if (deep) {
        if (FAcquisitions) FAcquisitions->Clear(notify, deep);
        if (FSampleTargets) FSampleTargets->Clear(notify, deep);
    }
    FNotes.clear();
    FReplicateOf = 0;
    FEmptyPosition = false;
    ClearSummaryInfo();
    FMaxTempChange.clear();
    // -1 means that no position has been given yet. TSampleList::Add and Insert replace it with a
    // real one.
    FPosition = -1;
}

void TEMSample::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::AfterLoad(reader, owner, version);
}

// Reads the values by the names and in the order used by SaveToStream. The parts after the
// template test belong to a run and are read only from full streams.
void TEMSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    if (Intf<IQblStreamable> targets = Rtl::Supports<IQblStreamable>(FSampleTargets))
        reader->ReadObject(targets.get(), this, "SampleTargets");
    FNotes = reader->ReadString("Notes", FNotes);
    FReplicateOf = reader->ReadInteger("ReplicateOf", FReplicateOf);
    FPosition = reader->ReadInteger("Position", FPosition);
    FPosAsStr = reader->ReadString("PosAsStr", "");
    // A template holds no run data, so the fields below keep their present values. SaveToStream
    // leaves out EmptyPosition under the same option.
    if (reader->OptionsAreSet(TemplateStreamOption)) return;

    const std::int32_t columns = reader->ReadStartList("Acq_Columns");
    if (columns > 0) {
        // Older samples kept their own acquisitions as a compressed column table; the list rebuilds them, one
        // item per row, by the sample's own row factory.
        TStringArray names, texts;
        // The two arrays run in parallel: entry i of both belongs to column i. The items are read
        // even when the acquisition list turns out not to take a table, so the reader still moves
        // past them.
        for (std::int32_t i = 0; i < columns; ++i) {
            std::string name, text;
            reader->ReadListItem(name, text);
            names.push_back(std::move(name));
            texts.push_back(std::move(text));
        }
        if (Intf<IEMCompressableList> list = FAcquisitions ? Rtl::Supports<IEMCompressableList>(FAcquisitions) : nullptr)
            list->ApplyCompressedTable([this] { return Rtl::Supports<IEMCompressable>(CreateCompressableItem()); },
                                       names, texts, false, version);
    }
    reader->ReadEndList();
    FEmptyPosition = reader->ReadBoolean("EmptyPosition", false);
    FRunErrorCount = reader->ReadInteger("ErrorCount", 0);
    FFirstRunError = reader->ReadByte("FirstError", 0);

    // Older streams carry no counts or temperature changes. The arrays are emptied so that values
    // from before the load do not survive as if they belonged to this sample.
    if (version < 2) {
        FAcquisitionCounts.clear();
        FMaxTempChange.clear();
        return;
    }
    const std::int32_t counts = reader->ReadStartList("AcqCount");
    if (counts < 0) return; // no list: both arrays stay as they were
    // Both arrays are gathered locally and moved into the fields together at the end, so a text
    // that fails to convert leaves the previous arrays untouched.
    std::vector<std::int32_t> acqCounts;
    for (std::int32_t i = 0; i < counts; ++i) acqCounts.push_back(Rtl::StrToInt(reader->ReadListItem()));
    reader->ReadEndList();
    std::vector<double> changes;
    const std::int32_t changeCount = reader->ReadStartList("TempChange");
    // Read with "." whatever the locale; no process-wide setting is touched.
    for (std::int32_t i = 0; i < changeCount; ++i) changes.push_back(Rtl::StrToFloat(reader->ReadListItem()));
    // A missing change list has no end to read. The counts are still taken over then, together
    // with an empty array of changes.
    if (changeCount >= 0) reader->ReadEndList();
    FAcquisitionCounts = std::move(acqCounts);
    FMaxTempChange = std::move(changes);
}

void TEMSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    if (Intf<IQblStreamable> targets = Rtl::Supports<IQblStreamable>(FSampleTargets))
        writer->WriteObject(targets.get(), this, "SampleTargets");
    writer->WriteString(FNotes, "Notes");
    writer->WriteInteger(FReplicateOf, "ReplicateOf");
    writer->WriteInteger(FPosition, "Position");
    writer->WriteString(FPosAsStr, "PosAsStr");
    if (!writer->OptionsAreSet(TemplateStreamOption)) writer->WriteBoolean(FEmptyPosition, "EmptyPosition");
}

void TEMSample::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMNamedObject::SaveSummary(verbosity, writer);
    writer->WriteString(FNotes, "Notes");
    // In the summary, "Position" is the position text, whereas SaveToStream writes the number
    // under that name.
    writer->WriteString(FPosAsStr, "Position");
}

// ---- TSampleList

void TSampleList::Constructed() {
    TEMList::Constructed();
    // An empty list counts as sorted. CheckSortedState can only take this mark away from here on.
    FPositionSorted = true;
}

// An index out of range gives null, not an exception. GetByPosition depends on this when it passes
// on the -1 of a failed search.
Intf<IEMSample> TSampleList::SampleAt(std::int32_t index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    return Rtl::Supports<IEMSample>(IdentityAt(index));
}

// Tests whether the item at this index still fits between its neighbours. If the list was sorted
// before one item changed, only those two pairs can have broken, so the rest need not be read.
// Appending position 1 to 0, 1, 2 clears the flag because 2 > 1; equal neighbours are allowed. The
// flag is never set back here, only by Constructed, Assign and DoClear.
void TSampleList::CheckSortedState(std::int32_t index) {
    if (!FPositionSorted || index < 0 || index >= GetCount()) return;
    Intf<IEMSample> here = SampleAt(index);
    if (!here) {
        FPositionSorted = false;
        return;
    }
    if (index > 0) {
        Intf<IEMSample> before = SampleAt(index - 1);
        if (!before || before->GetPosition() > here->GetPosition()) {
            FPositionSorted = false;
            return;
        }
    }
    if (index + 1 < GetCount()) {
        Intf<IEMSample> after = SampleAt(index + 1);
        if (!after || here->GetPosition() > after->GetPosition()) FPositionSorted = false;
    }
}

std::int32_t TSampleList::Add(IEMRoot* item, bool notify) {
    // A list that does not own its items, such as the member list of a subset, must not number
    // them, since their positions belong to the master list. In an owning list a sample at -1 gets
    // the current count, so the fourth sample gets position 3. This happens before the item is
    // added, so the count does not yet include it and the order check sees the final value.
    if (FOwnsItems)
        if (Intf<IEMSample> sample = Rtl::Supports<IEMSample>(item))
            if (sample->GetPosition() == -1) sample->SetPosition(GetCount());
    const std::int32_t index = TEMList::Add(item, notify);
    CheckSortedState(index);
    return index;
}

void TSampleList::Insert(std::int32_t index, IEMRoot* item) {
    // As in Add, the new position is the count and not the index. A new sample inserted at the
    // front of positions 0, 1, 2 gets 3, which clears the sorted flag and turns searches linear.
    if (FOwnsItems)
        if (Intf<IEMSample> sample = Rtl::Supports<IEMSample>(item))
            if (sample->GetPosition() == -1) sample->SetPosition(GetCount());
    TEMList::Insert(index, item);
    CheckSortedState(index);
}

void TSampleList::Move(std::int32_t from, std::int32_t to) {
    TEMList::Move(from, to);
    // Items between the two places shift by one but keep their order among themselves, so only the
    // two ends can have new neighbours out of order.
    CheckSortedState(from);
    CheckSortedState(to);
}

void TSampleList::Assign(Rtl::TPersistent* source) {
    TEMList::Assign(source);
    // Set to true before the loop, because CheckSortedState returns at once on an unsorted list
    // and could not judge the new contents. The loop ends at the first pair out of order.
    FPositionSorted = true;
    for (std::int32_t i = 0; FPositionSorted && i < GetCount(); ++i) CheckSortedState(i);
}

void TSampleList::ApplyDefault() {
    TEMList::ApplyDefault();
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMRoot> item = TEMList::GetItems(i)) item->ApplyDefault();
}

void TSampleList::DoClear(bool notify, bool deep) {
    TEMList::DoClear(notify, deep);
    FPositionSorted = true;
}

void TSampleList::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMList::DoModified(target, propertyName, type);
    // A sample's position can change after it was added, which may break the order the binary
    // search depends on. An item that is not in this list is ignored.
    if (propertyName == "Position" && target) {
        const std::int32_t index = IndexOf(target);
        if (index >= 0) CheckSortedState(index);
    }
}

std::vector<std::int32_t> TSampleList::GetSamplePositions() {
    std::vector<std::int32_t> positions(static_cast<std::size_t>(GetCount()));
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<std::int32_t>(i);
    return positions;
}

// Gives the index of the sample at a position, or -1. In a sorted list with positions 0, 2, 5 a
// search for 5 looks at index 1, moves the lower end to 2 and finds it there. With duplicate
// positions the two ways can differ: for 4, 4, 4 the binary search answers index 1, the linear one
// index 0. The linear search skips items that are not samples, while the binary one raises an
// exception on them.
std::int32_t TSampleList::IndexOfPosition(std::int32_t position) {
    if (FPositionSorted) {
        std::int32_t lo = 0, hi = GetCount() - 1;
        while (hi >= lo) {
            const std::int32_t mid = (lo + hi) / 2;
            Intf<IEMSample> sample = SampleAt(mid);
            if (!sample)
                throw Rtl::Exception("Index " + std::to_string(lo) + " and/or " + std::to_string(hi) +
                                     " of the sample list does not support the IEMSample interface.");
            if (sample->GetPosition() < position) {
                lo = mid + 1;
            } else {
                hi = mid - 1;
                if (sample->GetPosition() == position) return mid;
            }
        }
        return -1;
    }
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMSample> sample = SampleAt(i); sample && sample->GetPosition() == position) return i;
    return -1;
}

Intf<IEMSample> TSampleList::GetByPosition(std::int32_t position) { return SampleAt(IndexOfPosition(position)); }

Intf<IEMSample> TSampleList::GetSampleItems(std::int32_t index) { return Rtl::Supports<IEMSample>(TEMList::GetItems(index)); }

// Compares the text exactly, case included, and answers the first match; the sorted flag is of no
// help here because it is about the numeric positions.
Intf<IEMSample> TSampleList::GetByPositionAsStr(const std::string& text) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMSample> sample = SampleAt(i); sample && sample->GetPosAsStr() == text) return sample;
    return nullptr;
}

void TSampleList::SetSampleItems(std::int32_t index, IEMSample* sample) {
    TEMList::SetItems(index, Rtl::Supports<IEMRoot>(sample).get());
}

Intf<IEMSamplePosition> TSampleList::GetPosItem(std::int32_t index) {
    return Rtl::Supports<IEMSamplePosition>(TEMList::GetItems(index));
}

// ---- TSamplePosList

Intf<IEMSamplePosition> TSamplePosList::GetPosItem(std::int32_t index) {
    return Rtl::Supports<IEMSamplePosition>(GetItems(index));
}

// This list keeps no sorted flag, so it is searched from the front. Items without a position are
// passed over.
std::int32_t TSamplePosList::IndexOfPosition(std::int32_t position) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMSamplePosition> pos = GetPosItem(i); pos && pos->GetPosition() == position) return i;
    return -1;
}

// ---- TSampleSubset

namespace {
Rtl::TOwned<TIntegerSet> NewSet() { return Rtl::NewOwned<TIntegerSet>(); }
std::string Trimmed(const std::string& s) { return Rtl::Trim(s); }
} // namespace

// The master's handler is bound to this object. Without the removal the master would go on calling
// a destroyed subset.
TSampleSubset::~TSampleSubset() { DetachFromMaster(); }

void TSampleSubset::Constructed() {
    FSampleList = Rtl::Supports<ISampleList>(intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", AsEMRoot(), ""));
    // The samples belong to the master list; the subset only refers to them. It is switched off
    // before any sample is added, and it also keeps TSampleList::Add from giving them new
    // positions.
    Members()->SetOwnsItems(false);
    TEMNamedObject::Constructed();
}

// The member list as an IEMList. The pointer is good as long as FSampleList holds the list, so it
// should not be kept beyond the subset.
IEMList* TSampleSubset::Members() { return Rtl::Supports<IEMList>(FSampleList).get(); }

// Removes the handler from the present master but leaves FMasterList set. Callers must run it
// before they change that field, or the old master keeps the handler.
void TSampleSubset::DetachFromMaster() {
    if (FMasterList)
        if (Intf<IEMRoot> master = Rtl::Supports<IEMRoot>(FMasterList))
            master->RemoveModifiedHandler(TModificationEvent::Bind<&TSampleSubset::HandleMasterModified>(this));
}

// Refuses a name that is blank after trimming, though the accepted name is stored untrimmed. A
// real change is put to the owning list before it is made, so a refusal leaves the old name. A
// subset without such an owner passes unchecked; AddNewItem tests the name itself for that reason.
void TSampleSubset::SetName(const std::string& value) {
    if (Trimmed(value).empty()) throw ESubsetName("Blank subset name not allowed.", 1065, NelkoES_Warning);
    if (value != GetName())
        if (auto* list = FOwner ? dynamic_cast<TSampleSubsetList*>(FOwner->GetObject()) : nullptr)
            list->CheckRename(AsEMRoot(), value);
    TEMNamedObject::SetName(value);
}

void TSampleSubset::SetForAnalysis(bool value) {
    if (value == FForAnalysis) return;
    FForAnalysis = value;
    Modified(AsEMRoot(), "ForAnalysis", mtUpdate);
}

void TSampleSubset::SetForReport(bool value) {
    if (value == FForReport) return;
    FForReport = value;
    Modified(AsEMRoot(), "ForReport", mtUpdate);
}

void TSampleSubset::SetID(std::uint16_t value) {
    if (value == FSubsetID) return;
    FSubsetID = value;
    Modified(AsEMRoot(), "SubsetID", mtUpdate);
}

// Switching on also sets both usage marks and fills the subset from the master, which must be
// assigned: InitForAllSampleUse raises 1062 otherwise. The flag has to be set first because that
// method does nothing without it. Switching off changes neither the marks nor the members.
void TSampleSubset::SetUseAllSamples(bool value) {
    if (value == FUseAllSamples) return;
    FUseAllSamples = value;
    if (value) {
        SetForReport(true);
        SetForAnalysis(true);
        InitForAllSampleUse();
    }
    Modified(AsEMRoot(), "UseAllSamples", mtUpdate);
}

void TSampleSubset::InitForAllSampleUse() {
    if (!FUseAllSamples) return;
    if (!FMasterList)
        throw EEMException("Internal error: called InitForAllSampleUse on a sample subset with an unassigned MasterList!",
                           1062, NelkoES_Warning);
    IEMList* members = Members();
    Intf<IEMList> master = Rtl::Supports<IEMList>(FMasterList);
    // BeginUpdate must be matched by EndUpdate on every way out, so the exception path ends the
    // update too and then passes the exception on.
    members->BeginUpdate();
    try {
        // Not a deep clear, since the members are the master's own samples.
        members->Clear(true, false);
        for (std::int32_t i = 0; i < master->GetCount(); ++i) members->Add(master->GetItems(i).get(), true);
    } catch (...) {
        members->EndUpdate();
        throw;
    }
    members->EndUpdate();
}

// Adds the master's own sample object at this position, not a copy. A position already present is
// answered with the present sample, so repeated calls do not add it twice. A position the master
// lacks gives null and adds nothing.
Intf<IEMSample> TSampleSubset::AddSample(std::int32_t position, bool notify) {
    if (!FMasterList)
        throw EEMException("Internal error: attempted to call AddSample on a subset with no masterlist!", 1060,
                           NelkoES_Warning);
    if (Intf<IEMSample> present = FSampleList->GetByPosition(position)) return present;
    Intf<IEMSample> sample = FMasterList->GetByPosition(position);
    if (sample) Members()->Add(Rtl::Supports<IEMRoot>(sample).get(), notify);
    return sample;
}

Intf<IEMSample> TSampleSubset::RemoveSample(std::int32_t position) {
    const std::int32_t index = FSampleList->IndexOfPosition(position);
    if (index < 0) return nullptr;
    Intf<IEMSample> sample = FSampleList->GetSampleItems(index);
    Members()->Delete(index, true);
    // With one sample missing the subset no longer covers the whole master. If the flag stayed on,
    // the next refill by InitForAllSampleUse would bring the removed sample back.
    SetUseAllSamples(false);
    return sample;
}

bool TSampleSubset::HasPosition(std::int32_t position) { return FSampleList->IndexOfPosition(position) >= 0; }

// Without a master, the number of pending positions stands in for its size. This is what lets
// BeforeApplyTemplate compare a template that has only positions with a real experiment.
std::int32_t TSampleSubset::GetMasterCount() {
    if (FMasterList) return Rtl::Supports<IEMList>(FMasterList)->GetCount();
    return FPendingPositions ? FPendingPositions->GetCount() : 0;
}

// Replaces the contents of the given set. Pending positions take precedence, because while they
// wait for a master the member list does not yet reflect them.
void TSampleSubset::GetSamplePositions(TIntegerSet* positions) {
    if (FPendingPositions) {
        positions->Assign(FPendingPositions.get());
        return;
    }
    positions->Clear();
    IEMList* members = Members();
    for (std::int32_t i = 0; i < members->GetCount(); ++i)
        positions->Include(FSampleList->GetSampleItems(i)->GetPosition());
}

void TSampleSubset::AssignSamples(ISampleList* list) {
    if (auto* mine = dynamic_cast<Rtl::TPersistent*>(Members()->GetObject()))
        if (Intf<IEMList> other = Rtl::Supports<IEMList>(list))
            mine->Assign(dynamic_cast<Rtl::TPersistent*>(other->GetObject()));
    // Judged by the two counts alone: 96 members of 96 samples turn it on. The field is written
    // directly because the setter would refill the subset and change the usage marks.
    if (FMasterList) FUseAllSamples = Rtl::Supports<IEMList>(FMasterList)->GetCount() == Members()->GetCount();
}

// Rebuilds the members from a set of positions, looked up in the master. Positions the master does
// not have drop out silently: {1, 5, 200} against positions 0 to 95 leaves two members. A null set
// changes nothing, while an empty one empties the subset.
void TSampleSubset::AssignSamplePositionSet(TIntegerSet* positions, bool notify) {
    if (!FMasterList)
        throw EEMException(
            "Internal error: called AssignSamplePositionSet on a sample subset with an unassigned MasterList!", 1061,
            NelkoES_Warning);
    if (!positions) return;
    IEMList* members = Members();
    members->BeginUpdate();
    try {
        members->Clear(notify, false);
        for (std::int32_t i = 0; i < positions->GetCount(); ++i) AddSample(positions->GetItems(i), notify);
    } catch (...) {
        members->EndUpdate();
        throw;
    }
    members->EndUpdate();
}

// Moves the subset to another master while keeping its positions. Members at 0 and 3 are noted as
// positions, removed, and replaced by the new master's samples at 0 and 3. Positions already
// pending from a load are used instead of those of the members. A null master just leaves the
// subset without members.
void TSampleSubset::SetMasterList(ISampleList* list) {
    if (list == FMasterList.get()) return;
    // Before the field is replaced, since the removal goes to whichever master the field still
    // names.
    DetachFromMaster();
    FMasterList = list;
    IEMList* members = Members();
    members->BeginUpdate();
    try {
        if (FMasterList && !FPendingPositions && members->GetCount() > 0) {
            // Read from the members before the set is pending: a pending set is what GetSamplePositions answers.
            Rtl::TOwned<TIntegerSet> positions = NewSet();
            GetSamplePositions(positions.get());
            FPendingPositions = std::move(positions);
        }
        members->Clear(true, false);
        if (FPendingPositions && FMasterList) {
            AssignSamplePositionSet(FPendingPositions.get(), true);
            // Dropped only after the lookup has succeeded, so the positions are still pending if
            // it raises an exception. Once dropped, GetSamplePositions answers from the members
            // again.
            FPendingPositions.reset();
        }
        if (FMasterList) {
            Rtl::Supports<IEMRoot>(FMasterList)
                ->AddModifiedHandler(TModificationEvent::Bind<&TSampleSubset::HandleMasterModified>(this));
            // Has an effect only for a subset that uses all samples. It then takes the new master
            // whole, even if that has more samples than there were positions.
            InitForAllSampleUse();
        }
    } catch (...) {
        members->EndUpdate();
        throw;
    }
    members->EndUpdate();
}

// Keeps the members in step with the master. Notices about a single sample are dealt with first,
// then a change of the sample count, and last those about the master itself. An ordinary change to
// a sample needs no action, because master and subset hold the same object.
void TSampleSubset::HandleMasterModified(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                                         TModificationType type) {
    Intf<IEMRoot> master = Rtl::Supports<IEMRoot>(FMasterList);
    if (!master || !sender || sender != master->GetObject()) return;
    if (Intf<IEMSample> sample = Rtl::Supports<IEMSample>(target)) {
        // A new sample joins only a subset that uses all samples. A deleted one must leave any
        // subset that holds it.
        if (type == mtInsert && FUseAllSamples)
            Members()->Add(target, true);
        else if (type == mtDeleted) {
            const std::int32_t index = Members()->IndexOf(target);
            if (index >= 0) Members()->Delete(index, true);
        }
        return;
    }
    if (propertyName == "SampleInfoCount" && FUseAllSamples) {
        InitForAllSampleUse();
        return;
    }
    if (!target || target->GetObject() != master->GetObject()) return;
    if (type == mtClear) {
        Members()->Clear(true, false);
    } else if (type == mtTemplateApplied) {
        // Read from the members directly, because GetSamplePositions might answer a pending set.
        // Looking the positions up again makes the members the samples the master holds now.
        Rtl::TOwned<TIntegerSet> positions = NewSet();
        IEMList* members = Members();
        for (std::int32_t i = 0; i < members->GetCount(); ++i)
            positions->Include(FSampleList->GetSampleItems(i)->GetPosition());
        AssignSamplePositionSet(positions.get(), true);
    } else if (type == mtRefresh) {
        // Without the use-all mark this call returns at once and the members stay.
        InitForAllSampleUse();
    }
}

void TSampleSubset::DoClear(bool notify, bool deep) {
    TEMNamedObject::DoClear(notify, deep);
    FForAnalysis = false;
    FForReport = false;
    FUseAllSamples = false;
    DetachFromMaster();
    FMasterList = nullptr;
    if (deep && FSampleList) Members()->Clear(notify, deep);
}

void TSampleSubset::Assign(Rtl::TPersistent* source) {
    auto* other = dynamic_cast<TSampleSubset*>(source);
    IEMList* members = Members();
    members->BeginUpdate();
    try {
        TEMNamedObject::Assign(source);
        if (other) {
            // The handler has to move along with the master. The members are not looked up by
            // position as in SetMasterList, because they are copied from the source below.
            if (other->FMasterList != FMasterList) {
                DetachFromMaster();
                FMasterList = other->FMasterList;
                if (FMasterList)
                    Rtl::Supports<IEMRoot>(FMasterList)
                        ->AddModifiedHandler(TModificationEvent::Bind<&TSampleSubset::HandleMasterModified>(this));
            }
            FForAnalysis = other->FForAnalysis;
            FForReport = other->FForReport;
            // Needs the master set above, since switching on fills the subset from it. The member
            // list is assigned after this, so it ends with the source's members whatever the
            // filling did.
            SetUseAllSamples(other->FUseAllSamples);
            if (auto* mine = dynamic_cast<Rtl::TPersistent*>(members->GetObject()))
                mine->Assign(dynamic_cast<Rtl::TPersistent*>(other->Members()->GetObject()));
        }
    } catch (...) {
        members->EndUpdate();
        throw;
    }
    members->EndUpdate();
}

// Compares names by the inherited rule, the two usage marks and the positions. Sample objects are
// not compared, so subsets of different experiments can be equivalent; the id and the use-all mark
// are not looked at either.
bool TSampleSubset::EquivalentTo(IIntfPersistent* other) {
    if (!TEMNamedObject::EquivalentTo(other)) return false;
    Intf<ISampleSubset> subset = Rtl::Supports<ISampleSubset>(other);
    if (!subset) return false;
    if (subset->GetForAnalysis() != FForAnalysis || subset->GetForReport() != FForReport) return false;
    Rtl::TOwned<TIntegerSet> mine = NewSet(), theirs = NewSet();
    GetSamplePositions(mine.get());
    subset->GetSamplePositions(theirs.get());
    // With equal counts, finding each of these positions in the other set is enough to prove the
    // sets equal, since a set has no duplicates.
    if (mine->GetCount() != theirs->GetCount()) return false;
    for (std::int32_t i = 0; i < mine->GetCount(); ++i)
        if (!theirs->InSet(mine->GetItems(i))) return false;
    return true;
}

void TSampleSubset::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    if (!FSampleList)
        throw EEMException("Internal error: fSampleList unassigned in LoadFromStream!", 1063, NelkoES_Warning);
    // The owner passed to the load supplies the master list. Only a template may be read without
    // such a source, because its positions can wait for a master.
    Intf<IMasterListSource> source = owner ? owner->GetInterface<IMasterListSource>() : nullptr;
    Intf<ISampleList> master = source ? source->GetMasterList() : nullptr;
    if (!source && !reader->OptionsAreSet(TEMSample::TemplateStreamOption))
        throw EEMException("Internal error: aData argument did not contain reference to master list source object!",
                           1064, NelkoES_Warning);
    FForAnalysis = reader->ReadBoolean("ForAnalysis", FForAnalysis);
    FForReport = reader->ReadBoolean("ForReport", FForReport);
    FSubsetID = reader->ReadWord("SubsetID", 0);
    FUseAllSamples = reader->ReadBoolean("UseAllSamples", FUseAllSamples);
    Rtl::TOwned<TIntegerSet> positions = NewSet();
    positions->LoadFromStream(reader, this, version);
    if (master) {
        if (master.get() != FMasterList.get()) {
            DetachFromMaster();
            FMasterList = master;
            Rtl::Supports<IEMRoot>(FMasterList)
                ->AddModifiedHandler(TModificationEvent::Bind<&TSampleSubset::HandleMasterModified>(this));
        }
        // A stream may say "all samples" and yet list fewer positions than the master has, say 90
        // of 96. The listed positions win; with the flag left on, the next refill would add the
        // other six.
        if (FUseAllSamples && positions->GetCount() < Rtl::Supports<IEMList>(FMasterList)->GetCount())
            FUseAllSamples = false;
        AssignSamplePositionSet(positions.get(), false);
    } else {
        // No master yet: the positions are kept until SetMasterList can turn them into samples.
        FPendingPositions = std::move(positions);
    }
}

void TSampleSubset::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    writer->WriteBoolean(FForAnalysis, "ForAnalysis");
    writer->WriteBoolean(FForReport, "ForReport");
    writer->WriteWord(FSubsetID, "SubsetID");
    writer->WriteBoolean(FUseAllSamples, "UseAllSamples");
    Rtl::TOwned<TIntegerSet> positions = NewSet();
    // Answers the pending positions when there are any, so a subset loaded without a master can be
    // saved again without losing its contents.
    GetSamplePositions(positions.get());
    positions->SaveToStream(writer, this);
}

void TSampleSubset::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMNamedObject::SaveSummary(verbosity, writer);
    writer->WriteBoolean(FForAnalysis, "ForAnalysis");
    writer->WriteBoolean(FForReport, "ForReport");
    writer->WriteWord(FSubsetID, "SubsetID");
    writer->WriteBoolean(FUseAllSamples, "UseAllSamples");
    if (verbosity != svHigh) return;
    Rtl::TOwned<Rtl::TStringList> texts = Rtl::NewOwned<Rtl::TStringList>();
    IEMList* members = Members();
    for (std::int32_t i = 0; i < members->GetCount(); ++i) texts->Add(FSampleList->GetSampleItems(i)->GetPosAsStr());
    writer->WriteStringlist(texts.get(), "SubsetSamplePositions");
}

// ---- TSampleSubsetList

Intf<ISampleSubset> TSampleSubsetList::GetDefaultSubset() { return GetCount() == 0 ? nullptr : GetSubsets(0); }

Intf<ISampleSubset> TSampleSubsetList::GetSubsets(std::int32_t index) {
    return Rtl::Supports<ISampleSubset>(GetItems(index));
}

// Ignores case, so "plate a" finds "Plate A". The excepted item is recognised by its object,
// because two interface pointers to one object need not be equal.
std::int32_t TSampleSubsetList::IndexOfSubsetName(const std::string& name, IEMRoot* except) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IEMRoot> item = GetItems(i);
        if (except && item.get() && item->GetObject() == except->GetObject()) continue;
        if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(item); named && Rtl::SameText(named->GetName(), name))
            return i;
    }
    return -1;
}

Intf<ISampleSubset> TSampleSubsetList::CreateDefaultSubset(ISampleList* masterList, const std::string& name) {
    if (!masterList)
        throw EEMException("Internal error: argument aMasterList was unassigned on call to CreateDefaultSubset!", 1068,
                           NelkoES_Warning);
    Intf<IEMRoot> created =
        intDUDuvModelSvc::ExpModel()->CreateObject("SampleSubset", AsEMRoot(), name.empty() ? "All Samples" : name);
    Intf<ISampleSubset> subset = Rtl::As<ISampleSubset>(created);
    // The order matters: using all samples needs the master, and both must be done before Add,
    // because DoModified refuses updates to the subset at index 0.
    subset->SetMasterList(masterList);
    subset->SetUseAllSamples(true);
    Add(created.get(), true);
    return subset;
}

// Both reasons can apply and are then joined on separate lines. An empty message means that a
// subset may be added. The first subset of a list has to come from CreateDefaultSubset.
bool TSampleSubsetList::CanAddNewItem(std::string& message) {
    message.clear();
    if (GetCount() >= MaxSubsetCount()) message = "Cannot add more than " + std::to_string(MaxSubsetCount()) + " subsets.";
    if (GetCount() == 0) {
        if (!message.empty()) message += "\r\n";
        message += "Cannot add a subset without having a default subset.";
    }
    return message.empty();
}

bool TSampleSubsetList::CanAddNewItem() {
    std::string message;
    return CanAddNewItem(message);
}

// Counts up from 1 to the first free name, so gaps are filled: with "Set 1" and "Set 3" taken,
// "Set" gives "Set 2". The loop ends because the list holds a finite number of names.
std::string TSampleSubsetList::MakeUniqueSubsetName(const std::string& base) {
    const std::string stem = base.empty() ? "New Subset" : base;
    for (std::int32_t n = 1;; ++n) {
        std::string candidate = stem + " " + std::to_string(n);
        if (IndexOfSubsetName(candidate) < 0) return candidate;
    }
}

// A free name is returned as it is. If "Set" is taken the answer is "Set 1", and an empty name
// gives "New Subset 1" or the next free number.
std::string TSampleSubsetList::EnsureUniqueSubsetName(const std::string& name) {
    if (!name.empty() && IndexOfSubsetName(name) < 0) return name;
    return MakeUniqueSubsetName(name);
}

// The first subset gets id 0. After that it is the largest id plus one, so ids 0, 1, 5 give 6 and
// gaps are left alone. Only when 65535 is in use are the gaps searched from below: 0 and 65535
// give 1.
std::uint16_t TSampleSubsetList::FindNewID() {
    if (GetCount() == 0) return 0;
    std::vector<bool> used(65536, false);
    std::int32_t largest = 0;
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<ISampleSubset> s = GetSubsets(i)) {
            used[s->GetID()] = true;
            largest = std::max<std::int32_t>(largest, s->GetID());
        }
    if (largest < 65535) return static_cast<std::uint16_t>(largest + 1);
    for (std::int32_t id = 0; id < 65536; ++id)
        if (!used[static_cast<std::size_t>(id)]) return static_cast<std::uint16_t>(id);
    throw EEMException("Could not find an unused ID value!", 1073, NelkoES_Warning);
}

// Adds a subset that has no samples yet but shares the default subset's master. Name, id, master
// and marks are all set before Add, so the list receives a finished item, and FindNewID does not
// count the new subset itself.
Intf<ISampleSubset> TSampleSubsetList::AddNewItem(const std::string& name, bool forAnalysis, bool forReport,
                                                  bool notify) {
    std::string message;
    if (!CanAddNewItem(message)) throw EEMException(message, 1066, NelkoES_Warning);
    const std::string subsetName = name.empty() ? MakeUniqueSubsetName("") : name;
    if (IndexOfSubsetName(subsetName) >= 0)
        throw ESubsetName("Can't add a subset with name \"" + subsetName + "\". The name is already in use!", 1067,
                          NelkoES_Warning);
    Intf<IEMRoot> created = intDUDuvModelSvc::ExpModel()->CreateObject("SampleSubset", nullptr, "");
    Intf<ISampleSubset> subset = Rtl::As<ISampleSubset>(created);
    Rtl::Supports<IEMNamedObject>(created)->SetName(subsetName);
    subset->SetID(FindNewID());
    // The default subset exists here, because CanAddNewItem refuses an empty list.
    subset->SetMasterList(GetDefaultSubset()->GetMasterList().get());
    subset->SetForAnalysis(forAnalysis);
    subset->SetForReport(forReport);
    Add(created.get(), notify);
    return subset;
}

// Has three outcomes. An unused name adds the given subset and returns it. A name already held by
// an equal subset returns that one and adds nothing. A name held by a different subset returns
// null with the reason in the message.
Intf<ISampleSubset> TSampleSubsetList::AddSubset(ISampleSubset* subset, std::string& message) {
    message.clear();
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(subset);
    const std::int32_t index = IndexOfSubsetName(named ? named->GetName() : std::string());
    if (index < 0) {
        // The given subset may come from another experiment; its positions are kept and looked up
        // again in this list's master.
        if (Intf<ISampleSubset> def = GetDefaultSubset()) subset->SetMasterList(def->GetMasterList().get());
        Add(Rtl::Supports<IEMRoot>(subset).get(), true);
        return subset;
    }
    Intf<ISampleSubset> existing = GetSubsets(index);
    Rtl::TOwned<TIntegerSet> given = NewSet();
    subset->GetSamplePositions(given.get());
    if (Rtl::Supports<IEMList>(existing->GetSampleList())->GetCount() != given->GetCount()) {
        message = "A Subset with this name and a different number of samples already exists.";
        return nullptr;
    }
    if (existing->GetForAnalysis() != subset->GetForAnalysis()) {
        message = std::string("A subset with this name that ") + (subset->GetForAnalysis() ? "can" : "cannot") +
                  " be used for analyses already exists.";
        return nullptr;
    }
    if (existing->GetForReport() != subset->GetForReport()) {
        message = std::string("A subset with this name that ") + (subset->GetForReport() ? "can" : "cannot") +
                  " be used for reports already exists.";
        return nullptr;
    }
    Intf<ISampleList> members = existing->GetSampleList();
    // The counts are known to be equal by now, so finding each existing position among the given
    // ones is enough to show that both hold the same positions.
    for (std::int32_t i = 0; i < Rtl::Supports<IEMList>(members)->GetCount(); ++i)
        if (!given->InSet(members->GetSampleItems(i)->GetPosition())) {
            message = "A subset with this name and different positions already exists";
            return nullptr;
        }
    return existing;
}

// Lists the subsets by id plus one, not by name: ids 0 and 2 give "1, 3".
std::string TSampleSubsetList::SubsetsContaining(std::int32_t position) {
    std::string out;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<ISampleSubset> s = GetSubsets(i);
        if (!s || !s->HasPosition(position)) continue;
        if (!out.empty()) out += ", ";
        out += std::to_string(s->GetID() + 1);
    }
    return out;
}

void TSampleSubsetList::Delete(std::int32_t index, bool notify) {
    if (GetCount() > 0 && index == 0)
        throw EEMException("Internal error: can't delete the default sample subset", 1069, NelkoES_Warning);
    TEMList::Delete(index, notify);
}

void TSampleSubsetList::Assign(Rtl::TPersistent* source) {
    // Suspends the checks of CheckRename and DoModified. Copying has to change the default subset
    // and can pass through duplicate names, both of which are otherwise refused. The flag is reset
    // on the exception path as well, or the checks would stay off.
    FAssigning = true;
    try {
        TEMList::Assign(source);
    } catch (...) {
        FAssigning = false;
        throw;
    }
    FAssigning = false;
}

// Makes sure that id 0 belongs to one subset. Subsets without a stored id are read as 0; the first
// keeps it and later ones get a new id, so 0, 0, 0 becomes 0, 1, 2.
void TSampleSubsetList::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMList::AfterLoad(reader, owner, version);
    bool first = true;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<ISampleSubset> s = GetSubsets(i);
        if (!s || s->GetID() != 0) continue;
        if (first) {
            first = false;
            continue;
        }
        s->SetID(FindNewID());
    }
}

void TSampleSubsetList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    Intf<ISampleSubset> def = GetDefaultSubset();
    // Taken before the inherited load, which may replace the default subset it comes from. Subsets
    // read from a template then get this master, which resolves their pending positions.
    Intf<ISampleList> master = def ? def->GetMasterList() : nullptr;
    TEMList::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(TEMSample::TemplateStreamOption) && master)
        for (std::int32_t i = 0; i < GetCount(); ++i)
            if (Intf<ISampleSubset> s = GetSubsets(i)) s->SetMasterList(master.get());
}

void TSampleSubsetList::BeforeApplyTemplate(IEMTemplate* aTemplate) {
    TEMList::BeforeApplyTemplate(aTemplate);
    // The template holds a copy of the list it was taken from; that copy is what gets applied.
    Intf<ISampleSubsetList> other =
        aTemplate ? Rtl::Supports<ISampleSubsetList>(aTemplate->GetTplObject()) : Intf<ISampleSubsetList>();
    if (!other) return;
    Intf<ISampleSubset> theirs = other->GetDefaultSubset();
    Intf<ISampleSubset> mine = GetDefaultSubset();
    if (!theirs || !mine) return;
    // Raises an exception on different sample counts, before any of the template's subsets has
    // been given a new master.
    impZDSample::ValidateSampleCounts(theirs->GetMasterCount(), mine->GetMasterCount());
    Intf<IEMList> list = Rtl::Supports<IEMList>(other);
    // Turns the positions in the template's copy into samples of this experiment, so that the
    // subsets applied afterwards already refer to the right master.
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i)
        if (Intf<ISampleSubset> s = other->GetSubsets(i)) s->SetMasterList(mine->GetMasterList().get());
}

void TSampleSubsetList::AfterApplyTemplate(IEMTemplate* aTemplate) {
    TEMList::AfterApplyTemplate(aTemplate);
    // Giving the template's subsets another master may have marked it as modified; applying a
    // template should not leave it looking edited.
    if (Intf<IEMRoot> t = Rtl::Supports<IEMRoot>(aTemplate); t && t->GetIsModified()) t->ClearModified();
}

// Called by TSampleSubset::SetName while the old name is still in place, so a refusal needs no
// undoing. The default subset cannot be renamed, the length is counted in bytes, and the subset
// itself is left out of the search so that "abc" can become "ABC".
void TSampleSubsetList::CheckRename(IEMRoot* subset, const std::string& name) {
    if (FAssigning) return;
    if (GetCount() > 0 && GetItems(0)->GetObject() == subset->GetObject())
        throw EEMException("SUBSET-25: Attempted to update the Default Subset.", 1070, NelkoES_Warning);
    if (static_cast<std::int32_t>(name.size()) > MaxNameLength())
        throw EEMException("SUBSET-13: Attempted to set a subset name to more than " + std::to_string(MaxNameLength()) +
                               " characters.",
                           1071, NelkoES_Warning);
    if (IndexOfSubsetName(name, subset) >= 0)
        throw ESubsetName("SUBSET-26: Attempted to rename subset with a name (" + name +
                              ") already used by another subset!",
                          1072, NelkoES_Warning);
}

// Applies the same rules to updates that reach the list as notices. Any update of the default
// subset is refused, not just a new name. Unlike CheckRename it runs when the subset already holds
// the new value.
void TSampleSubsetList::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMList::DoModified(target, propertyName, type);
    if (FAssigning || type != mtUpdate || !target) return;
    Intf<ISampleSubset> subset = Rtl::Supports<ISampleSubset>(target);
    if (!subset) return;
    if (Intf<IEMRoot> def = GetCount() > 0 ? GetItems(0) : nullptr; def && def->GetObject() == target->GetObject())
        throw EEMException("SUBSET-25: Attempted to update the Default Subset.", 1070, NelkoES_Warning);
    if (propertyName != "name") return;
    const std::string name = Rtl::Supports<IEMNamedObject>(target)->GetName();
    if (static_cast<std::int32_t>(name.size()) > MaxNameLength())
        throw EEMException("SUBSET-13: Attempted to set a subset name to more than " + std::to_string(MaxNameLength()) +
                               " characters.",
                           1071, NelkoES_Warning);
    if (IndexOfSubsetName(name, target) >= 0)
        throw ESubsetName("SUBSET-26: Attempted to rename subset with a name (" + name +
                              ") already used by another subset!",
                          1072, NelkoES_Warning);
}

// Subsets are carried over by position, so a template for 96 samples fits only an experiment with
// 96.
void impZDSample::ValidateSampleCounts(std::int32_t templateCount, std::int32_t experimentCount) {
    if (templateCount == experimentCount) return;
    throw EEMException("Cannot apply a template with " + std::to_string(templateCount) +
                           " samples to an experiment with " + std::to_string(experimentCount) + " samples.",
                       1055, NelkoES_Warning);
}

// ---- Unit start: classes by name and the unit's class ids (those of later units join when they are built).

namespace {
// These objects register the classes as they are constructed at program start, which is what makes
// creation by class name work.
const Rtl::TClassRegistrar RegisterSampleClass(TEMSample::StaticClass());
const Rtl::TClassRegistrar RegisterSampleListClass(TSampleList::StaticClass());
const Rtl::TClassRegistrar RegisterSamplePosListClass(TSamplePosList::StaticClass());
const Rtl::TClassRegistrar RegisterSubsetClass(TSampleSubset::StaticClass());
const Rtl::TClassRegistrar RegisterChannelPropertyClass(TChannelProperty::StaticClass());
const Rtl::TClassRegistrar RegisterSubsetListClass(TSampleSubsetList::StaticClass());
// The first text of each entry is the id used with CreateObject, as in "SampleSubset" and
// "SampleList" above; changing one breaks those calls.
const TModelClassIdsRegistrar SampleClassIds({
    {"EMSample", "Sample", "Other", &TEMSample::StaticClass()},
    {"SamplePosList", "SamplePosList", "Sample List", &TSamplePosList::StaticClass()},
    {"SampleList", "Samplelist", "Sample List", &TSampleList::StaticClass()},
    {"SampleSubset", "Sample Subset", "Subset", &TSampleSubset::StaticClass()},
    {"SampleSubsetList", "Sample Subset List", "Subset list", &TSampleSubsetList::StaticClass()},
    {"ChannelProperty", "Channel property", "Other", &TChannelProperty::StaticClass()},
});
// The template query tool asks how many positions a template's default subset holds.
struct TDefaultSubsetSizeHook {
    // Installs the answer at program start, so the query code can ask for the size without knowing
    // the subset classes. The result -1 means there is no default subset to count, as distinct
    // from 0 for an empty one.
    TDefaultSubsetSizeHook() {
        impExpModelQuery::DefaultSubsetSize() = [](IInterface* templateObject) -> std::int32_t {
            Intf<ISampleSubsetList> subsets = Rtl::Supports<ISampleSubsetList>(templateObject);
            Intf<ISampleSubset> def = subsets ? subsets->GetDefaultSubset() : nullptr;
            Intf<IEMList> members = def ? Rtl::Supports<IEMList>(def->GetSampleList()) : nullptr;
            return members ? members->GetCount() : -1;
        };
    }
    // Takes the function away again at program end, so that it is not called after this object is
    // gone.
    ~TDefaultSubsetSizeHook() { impExpModelQuery::DefaultSubsetSize() = nullptr; }
};
const TDefaultSubsetSizeHook DefaultSubsetSizeHook;
} // namespace

// ---- ISampleEditor: what the plain sample list does not offer

namespace {
// Marked as not returning, which lets the methods below that have a result go without a return
// statement.
[[noreturn]] void EditorNotOffered(const char* operation) {
    throw EEMException(BaseRuntime::NelkoFmt, "%s is not offered by this object.", {std::string(operation)}, 1049,
                       BaseRuntime::NelkoES_Warning);
}
} // namespace

// Default bodies for the editor operations. A class that supports one overrides it; for the rest
// the caller gets error 1049 with the name of the operation, not an empty result that could pass
// for a real one.
void ISampleEditor::ClearSummaryInfo() { EditorNotOffered("ISampleEditor.ClearSummaryInfo"); }
Intf<IEMRoot> ISampleEditor::CreateSample() { EditorNotOffered("ISampleEditor.CreateSample"); }
Intf<IDetectionFormat> ISampleEditor::GetDetectionFormat() { EditorNotOffered("ISampleEditor.GetDetectionFormat"); }
std::string ISampleEditor::GetChemistryTag() { EditorNotOffered("ISampleEditor.GetChemistryTag"); }
std::string ISampleEditor::GetColorCompID() { EditorNotOffered("ISampleEditor.GetColorCompID"); }
std::string ISampleEditor::GetContainerId() { EditorNotOffered("ISampleEditor.GetContainerId"); }
std::string ISampleEditor::GetLotNo() { EditorNotOffered("ISampleEditor.GetLotNo"); }
Intf<IEMList> ISampleEditor::GetSampleModules() { EditorNotOffered("ISampleEditor.GetSampleModules"); }
void ISampleEditor::InitDetectionFormat(IDetectionFormat*) { EditorNotOffered("ISampleEditor.InitDetectionFormat"); }
void ISampleEditor::SetChemistryTag(const std::string&) { EditorNotOffered("ISampleEditor.SetChemistryTag"); }
void ISampleEditor::SetColorCompId(const std::string&) { EditorNotOffered("ISampleEditor.SetColorCompId"); }
void ISampleEditor::SetContainerId(const std::string&) { EditorNotOffered("ISampleEditor.SetContainerId"); }
bool ISampleEditor::SetDetectionFormat(IDetectionFormat*) { EditorNotOffered("ISampleEditor.SetDetectionFormat"); }
void ISampleEditor::SetLotNo(const std::string&) { EditorNotOffered("ISampleEditor.SetLotNo"); }
Intf<IEMIntegerSet> ISampleEditor::GetSelectedChannels() { EditorNotOffered("ISampleEditor.GetSelectedChannels"); }
Intf<IExperimentDataSource> ISampleEditor::GetExpData() { EditorNotOffered("ISampleEditor.GetExpData"); }

} // namespace BaseModel
