#include "analysis/melting/meltgeno/views/MeltGenoReport.h"

#include "analysis/melting/grouping/views/impGroupingComps.h"
#include "analysis/melting/melt/views/MeltAnalysisReport.h"
#include "model/uZDutils.h"

#include <algorithm>
#include <utility>

namespace MeltGenoViews {

using GroupingModel::IGroupingSample;
using Rtl::Intf;
using Rtl::Variant;

std::vector<std::string> GroupsFieldNames() {
    return {"GroupId",      "GroupName", "ResolutionDiff", "SimToSample", "SimToStd",    "GenoType",
            "SampleName",   "Included",  "SampleNumber",   "SampleType",  "StatusCodes", "StatusStr"};
}

std::vector<std::string> SettingsFieldNames() {
    return {"Channel", "CCName", "SelectedProgram", "StdName", "Sensitivity", "TempRange", "Score", "Resolution"};
}

// ---- The groups table

TQualMutationTableSource::TQualMutationTableSource(Rtl::TComponent* owner) : ViewKit::TQblObjectSource(owner) {
    SetPropertyNames(GroupsFieldNames());
    SetIsReady(false);
}

Intf<AnalysisModel::IAnalysisSampleList> TQualMutationTableSource::ReportList() {
    return FAnalysis ? FAnalysis->GetReportSampleList() : nullptr;
}

void TQualMutationTableSource::SetAnalysis(MeltGenoModel::IMeltGenoAnalysis* analysis) {
    FAnalysis = Intf<MeltGenoModel::IMeltGenoAnalysis>(analysis);
    FStatusText.clear();
    FLastGroupName.clear();
    EvaluateReady();
}

bool TQualMutationTableSource::EvaluateReady() {
    const bool ready = FAnalysis != nullptr;
    SetIsReady(ready);
    FRowSample.clear();
    FRowGroupName.clear();
    if (!ready) return false;
    Intf<AnalysisModel::IAnalysisSampleList> list = ReportList();
    Intf<BaseStore::IEMList> items = list ? Rtl::Supports<BaseStore::IEMList>(list) : nullptr;
    const std::int32_t n = items ? items->GetCount() : 0;
    for (std::int32_t i = 0; i < n; ++i) {
        FRowSample.push_back(i);
        Intf<IGroupingSample> sample = Rtl::Supports<IGroupingSample>(list->GetSample(i));
        FRowGroupName.push_back(sample ? sample->GetGroupName() : std::string());
    }
    // A stable sort by ordinal comparison: rows of one group keep the report list's order.
    for (std::int32_t pass = 0; pass < n; ++pass)
        for (std::int32_t j = 0; j + 1 < n; ++j)
            if (FRowGroupName[static_cast<std::size_t>(j)] > FRowGroupName[static_cast<std::size_t>(j + 1)]) {
                std::swap(FRowGroupName[static_cast<std::size_t>(j)], FRowGroupName[static_cast<std::size_t>(j + 1)]);
                std::swap(FRowSample[static_cast<std::size_t>(j)], FRowSample[static_cast<std::size_t>(j + 1)]);
            }
    return true;
}

int TQualMutationTableSource::GetRowCount() {
    if (!FAnalysis) return ViewKit::TQblObjectSource::GetRowCount();
    Intf<BaseStore::IEMList> items = Rtl::Supports<BaseStore::IEMList>(ReportList());
    return items ? items->GetCount() : 0;
}

Variant TQualMutationTableSource::DoGetValue(int row, const std::string& property) {
    if (!FAnalysis || row < 0 || static_cast<std::size_t>(row) >= FRowSample.size()) return Variant::Null();
    Intf<AnalysisModel::IAnalysisSampleList> list = ReportList();
    Intf<IGroupingSample> sample =
        list ? Rtl::Supports<IGroupingSample>(list->GetSample(FRowSample[static_cast<std::size_t>(row)])) : nullptr;
    if (!sample) return Variant::Null();
    switch (IndexOfPropertyName(property)) {
    case 0:
    case 1: return Variant(sample->GetGroupName());
    case 2: return Variant(sample->GetResolution());
    case 3: return Variant::Null();
    case 4: return Variant(sample->GetScore());
    case 5: return Variant(sample->GetGenotype());
    case 6: return Variant(sample->GetName() + (sample->GetIsManualGroup() ? "*" : ""));
    case 7: return Variant(sample->GetIsIncluded());
    case 8: return Variant(sample->GetPosAsStr());
    case 9: return Variant(sample->GetSampleTypeDesc());
    case 10: return Variant(sample->GetStatusCodes());
    case 11: {
        const std::string& group = FRowGroupName[static_cast<std::size_t>(row)];
        if (group != FLastGroupName) {
            FLastGroupName = group;
            FStatusText.clear();
        }
        if (const std::string status = sample->GetStatus(); !status.empty()) FStatusText = status;
        return Variant(FStatusText);
    }
    default: return Variant::Null();
    }
}

// ---- The settings table

TQualMutationSettingsTableSource::TQualMutationSettingsTableSource(Rtl::TComponent* owner)
    : ViewKit::TQblObjectSource(owner) {
    SetPropertyNames(SettingsFieldNames());
    SetIsReady(false);
}

void TQualMutationSettingsTableSource::SetAnalysis(MeltGenoModel::IMeltGenoAnalysis* analysis) {
    FAnalysis = Intf<MeltGenoModel::IMeltGenoAnalysis>(analysis);
    SetIsReady(EvaluateReady());
}

Variant TQualMutationSettingsTableSource::DoGetValue(int, const std::string& property) {
    if (!FAnalysis) return Variant::Null();
    auto temperature = [](std::int32_t t) { return BaseModel::uZDutils::FormatFloat("0.#", t); };
    switch (IndexOfPropertyName(property)) {
    case 0: {
        Intf<BaseModel::IChannelRatio> ratio = FAnalysis->GetChannelRatio();
        return Variant(ratio ? ratio->AsString() : std::string());
    }
    case 1: {
        auto subset = Rtl::Supports<AnalysisModel::ISubsetAnalysis>(FAnalysis);
        const std::string name = subset ? subset->GetCCName() : std::string();
        return Variant(name.empty() ? std::string("Off") : name);
    }
    case 2: {
        Intf<AnalysisModel::IProgramAware> program = FAnalysis->GetProgramInfo();
        return Variant(program ? program->GetProgramDesc() : std::string());
    }
    case 3:
        switch (FAnalysis->GetStandardMode()) {
        case GroupingModel::smAutoGroup: return Variant(std::string("Auto-Group"));
        case GroupingModel::smUseInternal: return Variant(std::string("Use In-run"));
        case GroupingModel::smUseExternal: {
            auto named = Rtl::Supports<BaseStore::IEMNamedObject>(FAnalysis->GetStandard());
            return Variant("Use External (" + (named ? named->GetName() : std::string()) + ")");
        }
        case GroupingModel::smNotSet: return Variant(std::string("Not Set"));
        case GroupingModel::smCanonicalGroup: return Variant::Null();
        }
        return Variant::Null();
    case 4: return Variant(std::string(FAnalysis->GetSensitivity() == MeltGenoModel::gsHigh ? "High" : "Normal"));
    case 5: return Variant(temperature(FAnalysis->GetMinTemp()) + "-" + temperature(FAnalysis->GetMaxTemp()));
    case 6: return Variant(FAnalysis->GetScoreThreshold());
    case 7: return Variant(FAnalysis->GetResThreshold());
    default: return Variant::Null();
    }
}

// ---- The report object

void TQualMutationIntf::InitializeSubSection(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection,
                                             AnalysisModel::IBaseAnalysis* analysis) {
    AnalysisViews::TAnalysisReportIntf::InitializeSubSection(section, subSection, analysis);
    Intf<MeltGenoModel::IMeltGenoAnalysis> geno = analysis ? Rtl::Supports<MeltGenoModel::IMeltGenoAnalysis>(analysis) : nullptr;
    if (!subSection || !geno) return;
    const std::string className = subSection->GetSubSectionClassName();
    if (className == GroupsDataClass) {
        auto* source = Rtl::New<TQualMutationTableSource>(nullptr);
        source->SetAnalysis(geno.get());
        AddControl(source);
        source->SetActive(true);
        subSection->SetObjectSource(static_cast<ViewKit::IQblObjectSource*>(source));
    } else if (className == QualMutSection) {
        auto* source = Rtl::New<TQualMutationSettingsTableSource>(nullptr);
        source->SetAnalysis(geno.get());
        AddControl(source);
        source->SetActive(true);
        subSection->SetObjectSource(static_cast<ViewKit::IQblObjectSource*>(source));
    } else if (className == ResultsDataClass) {
        auto* source = Rtl::New<GroupingViews::TGroupSampleObjectSource>(nullptr);
        AddControl(source);
        source->SetMetaClassName(ResultsDataClass);
        source->SetEMList(Rtl::Supports<BaseStore::IEMList>(geno->GetReportSampleList()).get());
        // The report's pipelines read only running sources.
        source->SetActive(true);
        subSection->SetObjectSource(static_cast<BaseViews::IEMListObjectSource*>(source));
    }
}

void RegisterQualMutationReport(BaseViews::IEMReportService* service) {
    if (!service) return;
    service->RegisterObjectIntf(QualMutSection, &TQualMutationIntf::StaticClass());
    service->RegisterSubSection(QualMutSection, "Settings", QualMutSection, "QualMutationSettings.rtm", true);
    service->RegisterSubSection(QualMutSection, "Results", ResultsDataClass, "QualMutationResults.rtm", true);
    service->RegisterSubSection(QualMutSection, "Groups", GroupsDataClass, "QualMutationGroups.rtm", true);
    service->RegisterSubSection(QualMutSection, "Melting Curve", "Analysis", "QualMutMeltCurveChart.rtm", true);
    service->RegisterSubSection(QualMutSection, "Melting Peaks", "Analysis", "QualMutMeltPeakChart.rtm", true);
    AnalysisViews::RegisterAnalysisCommon(service, QualMutSection, true);
    service->RegisterChartDesignerIntf(QualMutMeltCurveChartName, &MeltViews::TReportMeltCurveDesignerIntf::StaticClass());
    service->RegisterChartDesignerIntf(QualMutMeltPeakChartName, &MeltViews::TReportMeltPeakDesignerIntf::StaticClass());
    service->RegisterClassFields(GroupsDataClass, GroupsFieldNames());
    service->RegisterClassFields(QualMutSection, SettingsFieldNames());
    service->RegisterClassFields(ResultsDataClass, {"DisplayGroupName"});
}

void UnregisterQualMutationReport(BaseViews::IEMReportService* service) {
    if (!service) return;
    service->UnregisterObjectIntf(QualMutSection);
    service->UnregisterChartDesignerIntf(QualMutMeltCurveChartName);
    service->UnregisterChartDesignerIntf(QualMutMeltPeakChartName);
    service->UnregisterSection(QualMutSection);
}

namespace {
const Rtl::TClassRegistrar RegisterQualMutationClasses[] = {
    Rtl::TClassRegistrar(TQualMutationIntf::StaticClass()),
    Rtl::TClassRegistrar(TQualMutationTableSource::StaticClass()),
    Rtl::TClassRegistrar(TQualMutationSettingsTableSource::StaticClass()),
};
} // namespace

} // namespace MeltGenoViews
