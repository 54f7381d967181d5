#include "model/samples/impZDSample.h"

#include "foundation/base/objects/QblTypInfo.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

#include <climits>
#include <cstdio>
#include <limits>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {

constexpr const char* EmptyPositionPrefix = "Empty Position ";
constexpr std::size_t EmptyPositionPrefixLength = 15;

int Sign(std::int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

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
        return Sign(static_cast<std::int64_t>(KeyOf(a, FOrder)) - KeyOf(b, FOrder));
    }

private:
    TSampleListSortOrder FOrder;
};

TPositionComparer RowColComparer(ssoRowCol);
TPositionComparer ColRowComparer(ssoColRow);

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
    TPropertyComparitor(std::string name, std::int16_t descending) : FName(std::move(name)), FDescending(descending) {}
    int Compare(IInterface* a, IInterface* b) override {
        const int c = PropertyText(a, FName).compare(PropertyText(b, FName));
        int result = c < 0 ? -1 : (c > 0 ? 1 : 0);
        if (FDescending) result = -result;
        if (result != 0) return result;
        const int tie = RowColComparer.Compare(a, b);
        return FDescending ? -tie : tie;
    }

private:
    std::string FName;
    std::int16_t FDescending;
};

class TSamplePositionComparableHelper {
public:
    std::int16_t GetComparableCounts(const std::string&) { return 2; }
    void* GetComparisonMethod(const std::string& name, std::int16_t index) {
        if (name == "PosAsStr")
            return static_cast<TSampleItemComparer*>(index == 0 ? &RowColComparer : &ColRowComparer);
        char key[32];
        std::snprintf(key, sizeof key, "%12d", static_cast<int>(index));
        auto& slot = FComparers[name + key];
        if (!slot) slot = std::make_unique<TPropertyComparitor>(name, index);
        return static_cast<TSampleItemComparer*>(slot.get());
    }

private:
    std::map<std::string, std::unique_ptr<TPropertyComparitor>> FComparers;
};

// ---- TEMSample

const Rtl::TPropertyTable& TEMSample::PublishedProperties() {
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

TEMSample::~TEMSample() = default;

void TEMSample::Constructed() {
    Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    // The acquisition list's own class when it is part of the build, else a plain model list.
    Rtl::TClass acquisitions = Rtl::GetClass("TEMAcquisitionList");
    FAcquisitions = Rtl::Supports<IEMList>(
        model->CreateObject(acquisitions ? acquisitions : &TEMList::StaticClass(), AsEMRoot(), std::string()));
    FSampleTargets = Rtl::Supports<IEMList>(model->CreateObject(&TEMList::StaticClass(), AsEMRoot(), std::string()));
    TEMNamedObject::Constructed();
}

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

bool TEMSample::GetHasAcquisitions(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= FAcquisitionCounts.size())
        throw Rtl::ERangeError("Range check error");
    return FAcquisitionCounts[static_cast<std::size_t>(index)] > 0;
}

bool TEMSample::NameOK(const std::string& name, std::string& message) {
    message.clear();
    if (name.empty()) message = "Sample name cannot be blank.";
    return message.empty();
}

void TEMSample::DoSetName(const std::string& value) {
    std::string message;
    if (!NameOK(value, message)) throw EInvalidName(message, 1056, NelkoES_Warning);
    TEMNamedObject::DoSetName(value);
}

std::int32_t TEMSample::Order(TSampleListSortOrder sortOrder) {
    return sortOrder == ssoRowCol ? FPosition : -FPosition;
}

void TEMSample::SetNotes(const std::string& value) {
    if (value == FNotes) return;
    FNotes = value;
    Modified(AsEMRoot(), "Notes", mtUpdate);
}

void TEMSample::SetPosition(std::int32_t value) {
    if (value == FPosition) return;
    FPosition = value;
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
    UpdateEmptyPositionSampleName();
    Modified(AsEMRoot(), "EmptyPosition", mtUpdate);
}

void TEMSample::UpdateEmptyPositionSampleName() {
    const std::string name = GetName();
    const bool prefixed = name.compare(0, EmptyPositionPrefixLength, EmptyPositionPrefix) == 0;
    if (FEmptyPosition && !prefixed)
        SetName(EmptyPositionPrefix + name);
    else if (!FEmptyPosition && prefixed)
        SetName(name.substr(EmptyPositionPrefixLength));
}

void TEMSample::AssignSimplePropsTo(IEMSample* target) {
    target->SetNotes(FNotes);
    target->SetEmptyPosition(FEmptyPosition);
}

Intf<IEMRoot> TEMSample::CreateCompressableItem() {
    return intDUDuvModelSvc::ExpModel()->CreateObject("TEMAcquisition", nullptr, std::string());
}

Intf<IEMRoot> TEMSample::GetOwner() { return Rtl::Supports<IEMRoot>(FSampleList); }

void TEMSample::SetOwner(IEMRoot* owner) {
    FSampleList = owner ? Rtl::As<ISampleEditor>(Intf<IEMRoot>(owner)) : nullptr;
}

std::int16_t TEMSample::GetComparableCounts(const std::string& name) { return FComparable->GetComparableCounts(name); }
void* TEMSample::GetComparisonMethod(const std::string& name, std::int16_t index) {
    return FComparable->GetComparisonMethod(name, index);
}

void TEMSample::Assign(Rtl::TPersistent* source) {
    TEMNamedObject::Assign(source);
    auto* other = dynamic_cast<TEMSample*>(source);
    if (!other) return;
    if (auto* targets = dynamic_cast<Rtl::TPersistent*>(other->FSampleTargets->GetObject()))
        if (auto* mine = dynamic_cast<Rtl::TPersistent*>(FSampleTargets->GetObject())) mine->Assign(targets);
    other->AssignSimplePropsTo(this);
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
    if (deep) {
        if (FAcquisitions) FAcquisitions->Clear(notify, deep);
        if (FSampleTargets) FSampleTargets->Clear(notify, deep);
    }
    FNotes.clear();
    FReplicateOf = 0;
    FEmptyPosition = false;
    ClearSummaryInfo();
    FMaxTempChange.clear();
    FPosition = -1;
}

void TEMSample::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::AfterLoad(reader, owner, version);
}

void TEMSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    if (Intf<IQblStreamable> targets = Rtl::Supports<IQblStreamable>(FSampleTargets))
        reader->ReadObject(targets.get(), this, "SampleTargets");
    FNotes = reader->ReadString("Notes", FNotes);
    FReplicateOf = reader->ReadInteger("ReplicateOf", FReplicateOf);
    FPosition = reader->ReadInteger("Position", FPosition);
    FPosAsStr = reader->ReadString("PosAsStr", "");
    if (reader->OptionsAreSet(TemplateStreamOption)) return;

    const std::int32_t columns = reader->ReadStartList("Acq_Columns");
    if (columns > 0) {
        // The columns are read so that the stream stays in step; the acquisition list rebuilds its rows from
        // them once its class is part of the build.
        for (std::int32_t i = 0; i < columns; ++i) {
            std::string name, text;
            reader->ReadListItem(name, text);
        }
    }
    reader->ReadEndList();
    FEmptyPosition = reader->ReadBoolean("EmptyPosition", false);
    FRunErrorCount = reader->ReadInteger("ErrorCount", 0);
    FFirstRunError = reader->ReadByte("FirstError", 0);

    if (version < 2) {
        FAcquisitionCounts.clear();
        FMaxTempChange.clear();
        return;
    }
    const std::int32_t counts = reader->ReadStartList("AcqCount");
    if (counts < 0) return; // no list: both arrays stay as they were
    std::vector<std::int32_t> acqCounts;
    for (std::int32_t i = 0; i < counts; ++i) acqCounts.push_back(Rtl::StrToInt(reader->ReadListItem()));
    reader->ReadEndList();
    std::vector<double> changes;
    const std::int32_t changeCount = reader->ReadStartList("TempChange");
    // Read with "." whatever the locale; no process-wide setting is touched.
    for (std::int32_t i = 0; i < changeCount; ++i) changes.push_back(Rtl::StrToFloat(reader->ReadListItem()));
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
    writer->WriteString(FPosAsStr, "Position");
}

// ---- TSampleList

void TSampleList::Constructed() {
    TEMList::Constructed();
    FPositionSorted = true;
}

Intf<IEMSample> TSampleList::SampleAt(std::int32_t index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    return Rtl::Supports<IEMSample>(FItems[static_cast<std::size_t>(index)]);
}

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
    if (FOwnsItems)
        if (Intf<IEMSample> sample = Rtl::Supports<IEMSample>(item))
            if (sample->GetPosition() == -1) sample->SetPosition(GetCount());
    const std::int32_t index = TEMList::Add(item, notify);
    CheckSortedState(index);
    return index;
}

void TSampleList::Insert(std::int32_t index, IEMRoot* item) {
    if (FOwnsItems)
        if (Intf<IEMSample> sample = Rtl::Supports<IEMSample>(item))
            if (sample->GetPosition() == -1) sample->SetPosition(GetCount());
    TEMList::Insert(index, item);
    CheckSortedState(index);
}

void TSampleList::Move(std::int32_t from, std::int32_t to) {
    TEMList::Move(from, to);
    CheckSortedState(from);
    CheckSortedState(to);
}

void TSampleList::Assign(Rtl::TPersistent* source) {
    TEMList::Assign(source);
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

std::int32_t TSamplePosList::IndexOfPosition(std::int32_t position) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMSamplePosition> pos = GetPosItem(i); pos && pos->GetPosition() == position) return i;
    return -1;
}

void impZDSample::ValidateSampleCounts(std::int32_t templateCount, std::int32_t experimentCount) {
    if (templateCount == experimentCount) return;
    throw EEMException("Cannot apply a template with " + std::to_string(templateCount) +
                           " samples to an experiment with " + std::to_string(experimentCount) + " samples.",
                       1055, NelkoES_Warning);
}

// ---- Unit start: classes by name and the unit's class ids (those of later units join when they are built).

namespace {
const Rtl::TClassRegistrar RegisterSampleClass(TEMSample::StaticClass());
const Rtl::TClassRegistrar RegisterSampleListClass(TSampleList::StaticClass());
const Rtl::TClassRegistrar RegisterSamplePosListClass(TSamplePosList::StaticClass());
const TModelClassIdsRegistrar SampleClassIds({
    {"EMSample", "Sample", "Other", &TEMSample::StaticClass()},
    {"SamplePosList", "SamplePosList", "Sample List", &TSamplePosList::StaticClass()},
    {"SampleList", "Samplelist", "Sample List", &TSampleList::StaticClass()},
});
} // namespace

} // namespace BaseModel
