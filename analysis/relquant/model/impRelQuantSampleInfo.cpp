/*
 * Turns the positions and data indexes kept in pairings into the actual samples behind a result,
 * and keeps the groupings and small info lists that go with them. AddResult picks the pairing
 * lists of a result, AddSamplesOf resolves each entry to its gene data and replicate samples, and
 * AddSample wraps each one and puts it in a sorted list. A sample info reads its display values
 * from the quantification sample when asked, but takes its sort keys once in Initialize, so it
 * must be initialised before it is added. The model creates most objects here by class id, which
 * ties the code to the registrations at the end.
 */
#include "analysis/relquant/model/impRelQuantSampleInfo.h"

#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"

#include <cstring>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace QuantModel;
using Rtl::Intf;

namespace RelQuantModel {

namespace {
// Creates an object through the experiment model by class id, so the id must match an entry in the
// class id table.
Intf<IEMRoot> NewObject(const std::string& classId, IEMRoot* owner) {
    return intDUDuvModelSvc::ExpModel()->CreateObject(classId, owner, "");
}
} // namespace

// ---- TPairingSampleInfo

void TPairingSampleInfo::Initialize(std::int32_t basePosition, std::int32_t dataIndex, std::int32_t channelIndex) {
    FBasePosition = basePosition;
    FDataIndex = dataIndex;
    FChannelIndex = channelIndex;
}

// A source of another class passes on only what the base class copies; the three indexes then stay
// as they are.
void TPairingSampleInfo::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    if (auto* info = dynamic_cast<TPairingSampleInfo*>(source))
        Initialize(info->FBasePosition, info->FDataIndex, info->FChannelIndex);
}

// A null or foreign object is not equivalent: the interface query leaves info null and the result
// is false.
bool TPairingSampleInfo::EquivalentTo(IIntfPersistent* other) {
    if (!TEMRoot::EquivalentTo(other)) return false;
    Intf<IPairingSampleInfo> info = other ? Rtl::Supports<IPairingSampleInfo>(other) : nullptr;
    return info && info->GetBasePosition() == FBasePosition && info->GetDataIndex() == FDataIndex;
}

void TPairingSampleInfo::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // The stored names differ from the field names and must match those in SaveToStream, or saved
    // pairings will not read back.
    FBasePosition = reader->ReadInteger("BasePosition", FBasePosition);
    FDataIndex = reader->ReadInteger("RQDataIndex", FDataIndex);
    FChannelIndex = reader->ReadInteger("RQChannelIndex", FChannelIndex);
}

void TPairingSampleInfo::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteInteger(FBasePosition, "BasePosition");
    writer->WriteInteger(FDataIndex, "RQDataIndex");
    writer->WriteInteger(FChannelIndex, "RQChannelIndex");
}

// ---- TPairingSampleInfoList

Intf<IPairingSampleInfo> TPairingSampleInfoList::GetPairingSampleInfo(std::int32_t index) {
    // Null when the item is not a pairing sample info, which is why the search below tests each
    // one.
    return Rtl::Supports<IPairingSampleInfo>(GetItems(index));
}

// Base position and data index together form the key; the first match wins, and -1 means none.
std::int32_t TPairingSampleInfoList::IndexOfSampleInfo(std::int32_t basePosition, std::int32_t dataIndex) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IPairingSampleInfo> info = GetPairingSampleInfo(i))
            if (info->GetBasePosition() == basePosition && info->GetDataIndex() == dataIndex) return i;
    return -1;
}

std::int32_t TPairingSampleInfoList::AddSampleInfo(std::int32_t basePosition, std::int32_t dataIndex,
                                                   std::int32_t channelIndex) {
    // The channel index is not part of the key. After position 5 with data index 0, the same pair
    // is refused even with another channel, while position 5 with data index 1 is accepted.
    if (IndexOfSampleInfo(basePosition, dataIndex) >= 0)
        throw EBaseAnalysis(NelkoFmt, "Sample Info for position %d DataIndex %d already exists.",
                            {basePosition, dataIndex}, 7181, NelkoES_Warning,
                            "Unable to add duplicate Pairing Sample Info.");
    Intf<IEMRoot> item = NewObject("PairSampleInfo", nullptr);
    // The item gets its values before it enters the list, so the list does not receive one that
    // still holds the default position 0 and data index 0.
    Rtl::As<IPairingSampleInfo>(item)->Initialize(basePosition, dataIndex, channelIndex);
    return Add(item.get(), true);
}

// ---- TRelQuantSampleInfo

void TRelQuantSampleInfo::Initialize(IRelQuantData* data, IRelQuantSample* sample, std::int32_t dataIndex) {
    FData = data;
    FSample = sample;
    FDataIndex = dataIndex;
    // Both sort keys are read through FData and FSample, so those must be set first. The keys are
    // copies: a later change of the channel ratio or position does not move the info in the list.
    FSortChannel = GetChannelRatio();
    FSortPosition = QuantPosition();
}

// Single way to the quantification sample for the getters below. They fetch it once, test it, and
// give a neutral value when there is no sample or it has no quantification sample.
Intf<IQuantAnalysisSample> TRelQuantSampleInfo::Quant() { return FSample ? FSample->GetQuantSample() : nullptr; }

std::int32_t TRelQuantSampleInfo::QuantPosition() {
    // The answer -1 also serves as sort key, placing such infos before those with positions from 0
    // up within one channel.
    Intf<IQuantAnalysisSample> quant = Quant();
    return quant ? quant->GetPosition() : -1;
}

std::string TRelQuantSampleInfo::GetChannelRatio() { return FData ? FData->GetChannelRatio() : std::string(); }

// A result of 0 can mean that there is no quantification sample, so callers can't take it as a
// measured value without checking.
double TRelQuantSampleInfo::GetCp() {
    Intf<IQuantAnalysisSample> quant = Quant();
    return quant ? quant->GetCp() : 0;
}

std::string TRelQuantSampleInfo::GetName() {
    Intf<IQuantAnalysisSample> quant = Quant();
    return quant ? quant->GetName() : std::string();
}

std::string TRelQuantSampleInfo::GetPosAsStr() {
    Intf<IQuantAnalysisSample> quant = Quant();
    return quant ? quant->GetPosAsStr() : std::string();
}

std::string TRelQuantSampleInfo::GetSampleType() {
    Intf<IQuantAnalysisSample> quant = Quant();
    return quant ? quant->GetSampleTypeDesc() : std::string();
}

std::string TRelQuantSampleInfo::GetTargetName() {
    Intf<IQuantAnalysisSample> quant = Quant();
    return quant ? quant->GetTargetName() : std::string();
}

// Needs just the sample's role, so unlike the combined type it works without a quantification
// sample.
TRelQuantDataType TRelQuantSampleInfo::GetTargetType() {
    return FSample ? DataTypeOfRole(FSample->GetSampleType()) : dtNone;
}

// Joins two sources, the sample type from the quantification analysis and the target type from the
// role in this analysis; without the first there is nothing to combine and the type is invalid.
TRQSampleType TRelQuantSampleInfo::GetCombinedType() {
    Intf<IQuantAnalysisSample> quant = Quant();
    return quant ? RQSampleTypeOf(quant->GetSampleType(), GetTargetType()) : rtInvalid;
}

// ---- TRelQuantSampleInfoList

void TRelQuantSampleInfoList::AfterConstruction() {
    TEMList::AfterConstruction();
    // Two infos can compare as equal, for instance two samples at the same position with the same
    // channel text, and both must stay. Real repeats are kept out by IndexOfInfo in AddSamplesOf
    // instead.
    SetDuplicates(Rtl::dupAccept);
    // The comparer is attached before sorting is switched on, so that the order comes from
    // HandleCompare from the first item on.
    if (Intf<ISortable> sortable = Rtl::Supports<ISortable>(AsEMRoot()))
        sortable->SetOnCompare(TCompareEvent::Bind<&TRelQuantSampleInfoList::HandleCompare>(this));
    SetSorted(true);
}

// Compares channel text first and position second: "a" at 7 comes before "B" at 2, while "a" at 2
// comes before "A" at 7.
std::int32_t TRelQuantSampleInfoList::HandleCompare(const void* a, const void* b) {
    Rtl::IInterface* x = nullptr;
    Rtl::IInterface* y = nullptr;
    // The arguments point at slots that hold interface pointers, not at the objects, so the
    // pointer is copied out of each slot first.
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    // The sort keys are private fields and not on the interface, hence the cast to the class,
    // which names this list as a friend.
    auto* ix = x ? dynamic_cast<TRelQuantSampleInfo*>(Rtl::Supports<IRelQuantSampleInfo>(x).get()) : nullptr;
    auto* iy = y ? dynamic_cast<TRelQuantSampleInfo*>(Rtl::Supports<IRelQuantSampleInfo>(y).get()) : nullptr;
    // An item that is null or of another kind has no keys and counts as equal to everything.
    if (!ix || !iy) return 0;
    const int byChannel = Rtl::CompareText(ix->FSortChannel, iy->FSortChannel);
    if (byChannel != 0) return byChannel < 0 ? -1 : 1;
    const std::int32_t px = ix->FSortPosition, py = iy->FSortPosition;
    // Comparing instead of subtracting can't overflow.
    return px < py ? -1 : (px > py ? 1 : 0);
}

Intf<IRelQuantSampleInfo> TRelQuantSampleInfoList::GetSampleInfo(std::int32_t index) {
    return Rtl::Supports<IRelQuantSampleInfo>(GetItems(index));
}

std::int32_t TRelQuantSampleInfoList::IndexOf(IEMRoot* item) {
    // HandleCompare would call a foreign item equal to any entry, so such items are turned away
    // before the base lookup.
    if (!item || !Rtl::Supports<IRelQuantSampleInfo>(item)) return -1;
    return TEMList::IndexOf(item);
}

// Compares by identity of both objects, not by name or position: the same sample under other gene
// data is a different entry.
std::int32_t TRelQuantSampleInfoList::IndexOfInfo(IRelQuantSample* sample, IRelQuantData* data) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IRelQuantSampleInfo> info = GetSampleInfo(i))
            if (info->GetSample().get() == sample && info->GetData().get() == data) return i;
    return -1;
}

void TRelQuantSampleInfoList::AddSample(IRelQuantSample* sample, IRelQuantData* data, std::int32_t dataIndex) {
    Intf<IEMRoot> item = NewObject("SampleInfo", nullptr);
    // Initialize sets the sort keys that the sorted list compares, so it has to come before Add.
    Rtl::As<IRelQuantSampleInfo>(item)->Initialize(data, sample, dataIndex);
    Add(item.get(), true);
}

// Resolves each pairing info in steps: data index to gene data, base position to replicate
// positions, position to index in the quantification sample list, and that index to the
// relative-quantification sample. For base position 4 with replicates 4, 5 and 6, three samples
// are added.
void TRelQuantSampleInfoList::AddSamplesOf(IRelQuantAnalysis* analysis, IPairingSampleInfoList* infos) {
    Intf<IRelQuantDataList> dataList = analysis ? analysis->GetData() : nullptr;
    Intf<IEMList> list = infos ? Rtl::Supports<IEMList>(infos) : nullptr;
    if (!dataList || !list) return;
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
        Intf<IPairingSampleInfo> info = infos->GetPairingSampleInfo(i);
        Intf<IRelQuantData> data = dataList->GetData(info->GetDataIndex());
        Intf<IBaseQuantAnalysis> quant = data ? data->GetQuant() : nullptr;
        // An entry whose gene data or quantification analysis is missing is passed over, and the
        // remaining entries still count.
        if (!quant) continue;
        Intf<IAnalysisSampleList> samples = quant->GetSampleList();
        Intf<IIntegerList> positions = data->GetReplicatePositions(info->GetBasePosition(), true);
        for (std::int32_t p = 0; positions && p < positions->GetCount(); ++p) {
            // A position is not an index. The index found in the quantification sample list is
            // used for the gene data's samples too, so both must be in the same order; the range
            // test skips positions without a counterpart.
            const std::int32_t at = samples ? samples->IndexOfPosition(positions->GetItems(p)) : -1;
            if (at < 0 || at >= data->GetSampleCount()) continue;
            Intf<IRelQuantSample> sample = data->GetSample(at);
            // The same replicate can turn up in several pairing lists, for example when a
            // calibrator is also the target.
            if (sample && IndexOfInfo(sample.get(), data.get()) < 0)
                AddSample(sample.get(), data.get(), info->GetDataIndex());
        }
    }
}

void TRelQuantSampleInfoList::AddResult(IRelQuantResult* result) {
    if (!result) return;
    Intf<IRelQuantAnalysis> analysis = result->GetAnalysis();
    // The unknown result is tried first, so a result that supports both interfaces is taken by its
    // pairing.
    if (Intf<IRelQuantUnknownResult> unknown = Rtl::Supports<IRelQuantUnknownResult>(result)) {
        Intf<IRelQuantPairing> pairing = unknown->GetPairing();
        if (!pairing) return;
        // The order of these calls does not show in the list, which sorts by channel and position.
        AddSamplesOf(analysis.get(), pairing->GetCalibratorReferences().get());
        AddSamplesOf(analysis.get(), pairing->GetCalibratorTargets().get());
        AddSamplesOf(analysis.get(), pairing->GetTargets().get());
        AddSamplesOf(analysis.get(), pairing->GetReferences().get());
    } else if (Intf<IRelQuantCalibratorResult> calibrator = Rtl::Supports<IRelQuantCalibratorResult>(result)) {
        AddSamplesOf(analysis.get(), calibrator->GetCalibratorTargets().get());
        AddSamplesOf(analysis.get(), calibrator->GetCalibratorReferences().get());
    }
}

// ---- Groupings

Intf<IPairingSampleInfoList> TSampleGrouping::GetSampleLocations() {
    // Created with this grouping as owner and then kept, so later calls return the same list with
    // its contents.
    if (!FSampleLocations) FSampleLocations = Rtl::As<IPairingSampleInfoList>(NewObject("PairSampleInfoList", AsEMRoot()));
    return FSampleLocations;
}

Intf<ISampleGrouping> TSampleGroupingList::GetSampleGrouping(std::int32_t index) {
    return Rtl::Supports<ISampleGrouping>(GetItems(index));
}

// Returns the first match, or null when no grouping has the name; nothing is created.
Intf<ISampleGrouping> TSampleGroupingList::FindSampleGrouping(const std::string& name) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<ISampleGrouping> grouping = GetSampleGrouping(i))
            if (grouping->GetSampleName() == name) return grouping;
    return nullptr;
}

Intf<ISampleGroupingList> TTargetGrouping::GetSampleGroupings() {
    // Works like GetSampleLocations one level up: the first call creates the list, even if the
    // caller merely reads it.
    if (!FSampleGroupings) FSampleGroupings = Rtl::As<ISampleGroupingList>(NewObject("SampleGroupingList", AsEMRoot()));
    return FSampleGroupings;
}

Intf<ITargetGrouping> TTargetGroupingList::GetTargetGrouping(std::int32_t index) {
    return Rtl::Supports<ITargetGrouping>(GetItems(index));
}

// The comparison respects case, unlike IndexOfTarget in the ratio infos.
std::int32_t TTargetGroupingList::IndexOfTargetName(const std::string& name) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<ITargetGrouping> grouping = GetTargetGrouping(i))
            if (grouping->GetTargetName() == name) return i;
    return -1;
}

Intf<ITargetGrouping> TTargetGroupingList::FindTargetGrouping(const std::string& name) {
    const std::int32_t index = IndexOfTargetName(name);
    return index >= 0 ? GetTargetGrouping(index) : nullptr;
}

// ---- Negative controls, target Cps and replicate results

Intf<INegativeSampleInfo> TNegativeSampleInfoList::GetItems(std::int32_t index) {
    return Rtl::Supports<INegativeSampleInfo>(GetInterfaces(index));
}

std::int32_t TNegativeSampleInfoList::AddSample(std::int32_t dataIndex, std::int32_t samplePosition) {
    // The local reference holds the new object until the list has taken it. No check for repeats
    // is made, so the same pair can be added twice.
    Intf<INegativeSampleInfo> info(static_cast<INegativeSampleInfo*>(Rtl::New<TNegativeSampleInfo>(dataIndex, samplePosition)));
    return AddInterface(info.get());
}

// The Cp list is made here, so GetCps has a list to return from the start, empty until values are
// added.
TTargetInfo::TTargetInfo(std::int32_t dataIndex, std::string target)
    : FCps(static_cast<IDoubleList*>(Rtl::New<TDoubleList>())), FDataIndex(dataIndex), FTarget(std::move(target)) {}

Intf<IResultsInfo> TResultsInfoList::GetItems(std::int32_t index) {
    return Rtl::Supports<IResultsInfo>(GetInterfaces(index));
}

namespace {
const Rtl::TClassRegistrar RegisterPairSampleInfo(TPairingSampleInfo::StaticClass());
const Rtl::TClassRegistrar RegisterPairSampleInfoList(TPairingSampleInfoList::StaticClass());
const Rtl::TClassRegistrar RegisterSampleInfo(TRelQuantSampleInfo::StaticClass());
const Rtl::TClassRegistrar RegisterSampleInfoList(TRelQuantSampleInfoList::StaticClass());
// These ids are what NewObject asks for: renaming "PairSampleInfo", "PairSampleInfoList",
// "SampleInfo" or "SampleGroupingList" here means changing the calls above as well.
const TModelClassIdsRegistrar SampleInfoClassIds({
    {"PairSampleInfo", "Pairing Sample Info", "Other", &TPairingSampleInfo::StaticClass()},
    {"PairSampleInfoList", "Pairing Sample Info List", "Other", &TPairingSampleInfoList::StaticClass()},
    {"SampleInfo", "Rel Quant Sample Info", "Other", &TRelQuantSampleInfo::StaticClass()},
    {"RQSampleInfoList", "Rel Quant Sample Info List", "Other", &TRelQuantSampleInfoList::StaticClass()},
    {"SampleGrouping", "Sample Grouping", "Other", &TSampleGrouping::StaticClass()},
    {"SampleGroupingList", "Sample Grouping List", "Other", &TSampleGroupingList::StaticClass()},
    {"TargetGrouping", "Target Grouping", "Other", &TTargetGrouping::StaticClass()},
    {"TargetGroupingList", "Target Grouping List", "Other", &TTargetGroupingList::StaticClass()},
});
} // namespace

} // namespace RelQuantModel
