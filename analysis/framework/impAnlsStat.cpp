/*
 * Groups the included samples of an analysis by base position and keeps one statistic for each
 * group of two or more. TAnlsStatList::Assign creates the statistics and fills them through
 * AddSample; the figures come only from a later Calculate, which hands over to DoCalculate of the
 * derived class. Calculate empties the sample list at its end, so afterwards the stored count, the
 * joined positions and the master name describe the group, and these three are what the stream
 * code here writes. Samples must therefore be added afresh before each calculation.
 */
#include "analysis/framework/impAnlsStat.h"

#include "model/intDUDuvModelSvc.h"
#include "foundation/framework/system/intSchema.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <vector>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace AnalysisModel {

namespace {
// Text order without regard to case.
int CompareText(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::toupper(static_cast<unsigned char>(a[i]));
        const int y = std::toupper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text comes first, so "A1" precedes "A10". Digits
    // compare as characters, so "A10" precedes "A2".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Goes from the interface to the implementing object and casts that to the list. Gives null for an
// empty reference or an object that is no list. The raw pointer holds no reference, so the
// caller's Intf must outlive its use.
IEMList* SampleListOf(const Intf<IAnalysisSampleList>& list) {
    Intf<IEMRoot> root = list ? Rtl::Supports<IEMRoot>(list.get()) : nullptr;
    return root ? dynamic_cast<IEMList*>(root->GetObject()) : nullptr;
}
} // namespace

// ---- TAnlsStatistic

void TAnlsStatistic::Constructed() {
    TEMRoot::Constructed();
    // The registered "TAnalysisSampleList" class, named by its native class to spare the look-up by name.
    FSamples = Rtl::As<IAnalysisSampleList>(
        intDUDuvModelSvc::ExpModel()->CreateObject(&TAnalysisSampleList::StaticClass(), nullptr, ""));
    // The samples belong to their analysis; the statistic only refers to them.
    SampleListOf(FSamples)->SetOwnsItems(false);
}

std::int32_t TAnlsStatistic::GetSampleCount() {
    IEMList* list = SampleListOf(FSamples);
    return list ? list->GetCount() : 0;
}

void TAnlsStatistic::AddSample(IAnalysisSample* sample) {
    if (!sample) return;
    IEMList* list = SampleListOf(FSamples);
    // The first sample of an empty list fixes the base position. Later samples are not compared
    // with it, so the caller has to pass samples of one group only.
    if (list->GetCount() == 0) FBasePosition = sample->GetBasePosition();
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(sample);
    list->Add(root.get(), false);
    // Figures worked out for the former set of samples no longer hold once one is added.
    ClearCalculations();
}

void TAnlsStatistic::Calculate() {
    IEMList* list = SampleListOf(FSamples);
    FSampleCount = list->GetCount();
    if (FSampleCount < 2) throw Rtl::EAssertionFailed("Cannot call Calculate with less than 2 samples");
    std::vector<std::string> ids;
    for (std::int32_t i = 0; i < FSampleCount; ++i) {
        Intf<IAnalysisSample> sample = FSamples->GetSample(i);
        const std::string text = sample ? sample->GetPosAsStr() : std::string();
        // Keeps ids sorted and free of duplicates by inserting at the lower bound. The positions
        // "b2", "A1", "B2" give "A1, b2": the spelling met first stays, while FSampleCount is
        // still 3.
        const auto at = std::lower_bound(ids.begin(), ids.end(), text,
                                         [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
        if (at != ids.end() && CompareText(*at, text) == 0) continue;
        ids.insert(at, text);
    }
    // At least one entry exists here, since two or more samples were required and the first text
    // is always inserted.
    std::string joined = ids.front();
    for (std::size_t i = 1; i < ids.size(); ++i) joined += ", " + ids[i];
    FSampleIDs = joined;
    // Must run before the list is cleared below, because the derived statistic reads its samples
    // from that list.
    DoCalculate();
    list->Clear(false, false);
}

void TAnlsStatistic::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    ClearCalculations();
    // A shallow clear drops the figures but keeps the samples; only a deep one empties the list as
    // well.
    if (deep) SampleListOf(FSamples)->Clear(notify, deep);
}

void TAnlsStatistic::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    FSampleIDs = reader->ReadString("SampleIDs", FSampleIDs);
    // Zero marks a missing count, which is then derived from the commas: "A1, B1, C1" holds two,
    // giving 3.
    FSampleCount = reader->ReadInteger("SampleCount", 0);
    FMasterSample = reader->ReadString("SampleMaster", FMasterSample);
    // Older streams keep only the joined positions.
    if (FSampleCount == 0)
        FSampleCount = static_cast<std::int32_t>(std::count(FSampleIDs.begin(), FSampleIDs.end(), ',')) + 1;
}

void TAnlsStatistic::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // The inherited part goes first and the entry names match those in LoadFromStream; change both
    // methods together.
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteString(FSampleIDs, "SampleIDs");
    writer->WriteInteger(FSampleCount, "SampleCount");
    writer->WriteString(FMasterSample, "SampleMaster");
}

// ---- TAnlsStatList

Intf<IAnlsStatistic> TAnlsStatList::GetStat(std::int32_t index) {
    Intf<IEMRoot> item = GetItems(index);
    return item ? Rtl::Supports<IAnlsStatistic>(item) : nullptr;
}

void TAnlsStatList::SetStat(std::int32_t index, IAnlsStatistic* stat) {
    Intf<IEMRoot> root = stat ? Rtl::Supports<IEMRoot>(stat) : nullptr;
    SetItems(index, root.get());
}

void TAnlsStatList::Calculate() {
    // An exception from one statistic, such as for fewer than two samples, ends the loop and
    // leaves the later ones uncalculated.
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IAnlsStatistic> stat = GetStat(i)) stat->Calculate();
}

void TAnlsStatList::ClearCalculations() {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IAnlsStatistic> stat = GetStat(i)) stat->ClearCalculations();
}

std::int32_t TAnlsStatList::IndexOfBasePosition(std::int32_t position) {
    // Searches from the end, so if several statistics share a position the one with the highest
    // index is found.
    for (std::int32_t i = GetCount() - 1; i >= 0; --i)
        if (Intf<IAnlsStatistic> stat = GetStat(i); stat && stat->GetBasePosition() == position) return i;
    return -1;
}

std::string TAnlsStatList::GetStatClassName() {
    // Assign asks for the name only when it meets a group of two or more, so a list without such a
    // group never gets here.
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must override GetStatClassName");
}

void TAnlsStatList::Assign(Rtl::TPersistent* source) {
    Intf<IAnalysisSampleList> samples;
    if (Intf<ISampleAnalysis> analysis = source ? source->GetInterface<ISampleAnalysis>() : nullptr) {
        samples = analysis->GetSampleList();
        // An analysis without a sample list leaves the present statistics untouched, whereas an
        // empty sample list clears them.
        if (!samples) return;
    } else if (Intf<IAnalysisSampleList> list = source ? source->GetInterface<IAnalysisSampleList>() : nullptr) {
        samples = list;
    } else {
        TEMList::Assign(source);
        return;
    }
    IEMList* sourceList = SampleListOf(samples);
    const std::int32_t count = sourceList ? sourceList->GetCount() : 0;
    BeginUpdate();
    try {
        Clear(true, true);
        // Each base position gets one statistic here, so a map answers what IndexOfBasePosition would. Groups
        // of a single sample would be dropped at the end: they are not made at all.
        std::unordered_map<std::int32_t, std::int32_t> groupSize;
        // The first pass notes the included samples in list order and counts each base. Bases 5,
        // 7, 5 give a size of 2 for base 5 and 1 for base 7, so the second pass makes one
        // statistic for 5 and skips the sample at 7.
        std::vector<std::pair<Intf<IAnalysisSample>, std::int32_t>> included;
        included.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            Intf<IAnalysisSample> sample = samples->GetSample(i);
            if (!sample || !sample->GetIsIncluded()) continue;
            const std::int32_t base = sample->GetBasePosition();
            ++groupSize[base];
            included.emplace_back(sample, base);
        }
        std::unordered_map<std::int32_t, Intf<IAnlsStatistic>> byPosition;
        Intf<IObjectClass> statClass;
        for (auto& [sample, base] : included) {
            if (groupSize[base] < 2) continue;
            Intf<IAnlsStatistic> stat;
            if (auto found = byPosition.find(base); found != byPosition.end()) {
                stat = found->second;
            } else {
                // The class is looked up once, at the first statistic needed, and reused for the
                // other groups.
                if (!statClass) {
                    const std::string name = GetStatClassName();
                    statClass = Schema()->FindObjectClass(name);
                    if (!statClass) throw Rtl::EAssertionFailed("No statistic class " + name);
                }
                Intf<IEMRoot> created = intDUDuvModelSvc::ExpModel()->CreateObject(statClass.get(), AsEMRoot(), "");
                Add(created.get(), true);
                stat = Rtl::As<IAnlsStatistic>(created);
                // The first included sample of the group in list order becomes the master.
                stat->SetMasterSample(sample->GetName());
                byPosition.emplace(base, stat);
            }
            stat->AddSample(sample.get());
        }
    } catch (...) {
        // Balances BeginUpdate on failure too; the statistics added so far stay in the list.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

namespace {
const Rtl::TClassRegistrar RegisterAnlsStatistic(TAnlsStatistic::StaticClass());
const Rtl::TClassRegistrar RegisterAnlsStatList(TAnlsStatList::StaticClass());
} // namespace

} // namespace AnalysisModel
