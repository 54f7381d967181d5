/*
 * Feeds the groups table of a report and connects tables and sample sources to report subsections.
 * TGroupingTableSource takes an analysis, builds a row order sorted by group name in
 * EvaluateReady, and DoGetValue maps each row through that order to a sample of the report list.
 * The free functions turn the colour compensation and standard mode settings into report text.
 */
#include "analysis/melting/grouping/views/impGroupingTables.h"

#include "analysis/melting/grouping/views/impGroupingComps.h"

#include <utility>

namespace GroupingViews {

using GroupingModel::IGroupingSample;
using Rtl::Intf;
using Rtl::Variant;

// The position of a name here is the case number in DoGetValue; reordering the list means
// renumbering the cases there.
std::vector<std::string> GroupsTableFieldNames() {
    return {"GroupId",    "GroupName", "ResolutionDiff", "SimToSample", "SimToStd",
            "GenoType",   "SampleName", "Included",      "SampleNumber", "SampleType"};
}

TGroupingTableSource::TGroupingTableSource(Rtl::TComponent* owner) : ViewKit::TQblObjectSource(owner) {
    SetPropertyNames(GroupsTableFieldNames());
    // Stays not ready until EvaluateReady finds an analysis.
    SetIsReady(false);
}

Intf<AnalysisModel::IAnalysisSampleList> TGroupingTableSource::ReportList() {
    return FAnalysis ? FAnalysis->GetReportSampleList() : nullptr;
}

void TGroupingTableSource::SetGroupingAnalysis(GroupingModel::IGroupingAnalysis* analysis) {
    FAnalysis = Intf<GroupingModel::IGroupingAnalysis>(analysis);
    EvaluateReady();
}

// Rebuilds the row order from the current report list. FRowSample holds the list index shown in
// each row and FRowGroupName its sort key. Both are a snapshot, so a later change of groups shows
// in the order only after another call.
bool TGroupingTableSource::EvaluateReady() {
    const bool ready = FAnalysis != nullptr;
    SetIsReady(ready);
    FRowSample.clear();
    FRowGroupName.clear();
    if (!ready) return false;
    Intf<AnalysisModel::IAnalysisSampleList> list = ReportList();
    Intf<BaseStore::IEMList> items = list ? Rtl::Supports<BaseStore::IEMList>(list) : nullptr;
    const std::size_t n = items ? static_cast<std::size_t>(items->GetCount()) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        FRowSample.push_back(static_cast<std::int32_t>(i));
        Intf<IGroupingSample> sample = Rtl::Supports<IGroupingSample>(list->GetSample(static_cast<std::int32_t>(i)));
        // A sample without the grouping interface gets an empty name and so sorts to the top.
        FRowGroupName.push_back(sample ? sample->GetGroupName() : std::string());
    }
    // Neighbours swapped until a pass swaps none: rows of one group keep the report list's order.
    for (bool swapped = true; swapped;) {
        swapped = false;
        // Groups "2", "1", "2", "1" turn FRowSample from 0, 1, 2, 3 into 1, 3, 0, 2. The
        // comparison must stay strict: with >= equal names would swap forever. Names compare as
        // text, so "10" comes before "2". Writing j + 1 < n rather than j < n - 1 keeps an empty
        // list from wrapping around.
        for (std::size_t j = 0; j + 1 < n; ++j)
            if (FRowGroupName[j] > FRowGroupName[j + 1]) {
                std::swap(FRowGroupName[j], FRowGroupName[j + 1]);
                std::swap(FRowSample[j], FRowSample[j + 1]);
                swapped = true;
            }
    }
    return true;
}

// Counts the live report list, whereas DoGetValue is bounded by the snapshot: a row beyond
// FRowSample reads as Null until EvaluateReady runs again.
int TGroupingTableSource::GetRowCount() {
    if (!FAnalysis) return ViewKit::TQblObjectSource::GetRowCount();
    Intf<BaseStore::IEMList> items = Rtl::Supports<BaseStore::IEMList>(ReportList());
    return items ? items->GetCount() : 0;
}

Variant TGroupingTableSource::DoGetValue(int row, const std::string& property) {
    if (!FAnalysis || row < 0 || static_cast<std::size_t>(row) >= FRowSample.size()) return Variant::Null();
    Intf<AnalysisModel::IAnalysisSampleList> list = ReportList();
    Intf<IGroupingSample> sample =
        list ? Rtl::Supports<IGroupingSample>(list->GetSample(FRowSample[static_cast<std::size_t>(row)])) : nullptr;
    if (!sample) return Variant::Null();
    const int column = IndexOfPropertyName(property);
    // GroupId and GroupName both show the group's name.
    switch (column) {
    case 0:
    case 1: return Variant(sample->GetGroupName());
    case 2: return Variant(sample->GetResolution());
    case 3: return Variant::Null();
    case 4: return Variant(sample->GetScore());
    case 5: return Variant(sample->GetGenotype());
    // An asterisk marks a manually set group: "S1" becomes "S1*".
    case 6: return Variant(sample->GetName() + (sample->GetIsManualGroup() ? "*" : ""));
    case 7: return Variant(sample->GetIsIncluded());
    case 8: return Variant(sample->GetPosAsStr());
    case 9: return Variant(sample->GetSampleTypeDesc());
    // Columns past the ten fixed ones are left to ExtraValue; a negative index gives Null.
    default: return column < 0 ? Variant::Null() : ExtraValue(row, column, sample.get());
    }
}

void TGroupingReportIntf::UseTable(BaseViews::IEMSubSection* subSection, ViewKit::TQblObjectSource* table) {
    AddControl(table);
    table->SetActive(true);
    subSection->SetObjectSource(static_cast<ViewKit::IQblObjectSource*>(table));
}

// The class name and the list are set before activation, so the source already has its rows when
// it becomes active.
void TGroupingReportIntf::UseSampleSource(BaseViews::IEMSubSection* subSection, const std::string& metaClass,
                                          AnalysisModel::IAnalysisSampleList* samples) {
    auto* source = Rtl::New<TGroupSampleObjectSource>(nullptr);
    AddControl(source);
    source->SetMetaClassName(metaClass);
    source->SetEMList(Rtl::Supports<BaseStore::IEMList>(Intf<AnalysisModel::IAnalysisSampleList>(samples)).get());
    source->SetActive(true);
    subSection->SetObjectSource(static_cast<BaseViews::IEMListObjectSource*>(source));
}

// "Off" stands for a null analysis, one without the subset interface, and an empty name alike.
std::string ColourCompText(Rtl::IInterface* analysis) {
    auto subset = analysis ? Rtl::Supports<AnalysisModel::ISubsetAnalysis>(analysis) : nullptr;
    const std::string name = subset ? subset->GetCCName() : std::string();
    return name.empty() ? std::string("Off") : name;
}

// The analysis must not be null, as it is used unchecked. The canonical text may be null, and that
// mode then yields Null.
Variant StandardModeText(GroupingModel::IGroupingAnalysis* analysis, const char* canonical) {
    switch (analysis->GetStandardMode()) {
    case GroupingModel::smAutoGroup: return Variant(std::string("Auto-Group"));
    case GroupingModel::smUseInternal: return Variant(std::string("Use In-run"));
    case GroupingModel::smUseExternal: {
        auto named = Rtl::Supports<BaseStore::IEMNamedObject>(analysis->GetStandard());
        // Without a named standard the text is "Use External ()".
        return Variant("Use External (" + (named ? named->GetName() : std::string()) + ")");
    }
    case GroupingModel::smNotSet: return Variant(std::string("Not Set"));
    case GroupingModel::smCanonicalGroup: return canonical ? Variant(std::string(canonical)) : Variant::Null();
    }
    return Variant::Null();
}

namespace {
const Rtl::TClassRegistrar RegisterGroupingTables[] = {
    Rtl::TClassRegistrar(TGroupingTableSource::StaticClass()),
    Rtl::TClassRegistrar(TGroupingReportIntf::StaticClass()),
};
} // namespace

} // namespace GroupingViews
