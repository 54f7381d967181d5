/*
 * Prepares a chart designer for printing a melt analysis. CreateDesigner decides between curves
 * and peaks, and DoSetupAnalysisChart, shared by both report classes, then fills that designer
 * with the channel ratio, report samples, analysis and detection format. The sample source belongs
 * to the report object and the designer gets a plain pointer to it, so the source has to outlive
 * the designer's use of it.
 */
#include "analysis/melting/melt/views/MeltAnalysisReport.h"

#include "analysis/melting/melt/views/impMeltCharts.h"

namespace MeltViews {

using Rtl::Intf;

void TReportMeltCurveDesignerIntf::BeforeDestruction() {
    // The base clean-up goes first, while the source handed to the designer still exists.
    AnalysisViews::TAnalysisDesignerIntf::BeforeDestruction();
    FSamples.reset();
    FAnalysis = nullptr;
}

BaseViews::TChartDesigner* TReportMeltCurveDesignerIntf::CreateDesigner() {
    return Rtl::New<TZDMeltCurveDesigner>(nullptr);
}

BaseViews::TChartDesigner* TReportMeltPeakDesignerIntf::CreateDesigner() {
    return Rtl::New<TZDMeltPeakDesigner>(nullptr);
}

void TReportMeltCurveDesignerIntf::DoSetupAnalysisChart(AnalysisModel::IBaseAnalysis* analysis) {
    AnalysisViews::TAnalysisDesignerIntf::DoSetupAnalysisChart(analysis);
    Intf<MeltModel::IEMBaseMeltAnalysis> melt = Rtl::Supports<MeltModel::IEMBaseMeltAnalysis>(analysis);
    auto* designer = dynamic_cast<AnalysisViews::TAnalysisCurveDesigner*>(Designer());
    // An analysis of another kind keeps the base set-up alone: FAnalysis and FSamples stay as they
    // were, null on a fresh object.
    if (!melt || !designer) return;
    FAnalysis = melt;
    Intf<BaseModel::IChannelRatio> ratio = melt->GetChannelRatio();
    if (Intf<BaseViews::IDesignerLinkList> links = designer->GetActiveLinks())
        for (std::int32_t i = 0; i < links->GetCount(); ++i) {
            Intf<BaseViews::IDesignerLink> link = links->GetLink(i);
            Intf<BaseViews::IChartSettings> settings = link ? link->GetSettings() : nullptr;
            Intf<BaseModel::IChannelRatio> target = settings ? settings->GetChannelRatio() : nullptr;
            if (!target || !ratio) continue;
            target->AssignNumerator(ratio.get());
            target->AssignDenominator(ratio.get());
        }
    // Created once; a later set-up reuses the source and swaps its list.
    if (!FSamples) {
        FSamples.reset(Rtl::New<BaseViews::TEMListObjectSource>(nullptr));
        FSamples->SetActive(true);
    }
    Intf<AnalysisModel::ISampleAnalysis> samples = Rtl::Supports<AnalysisModel::ISampleAnalysis>(melt);
    FSamples->SetEMList(samples ? Rtl::Supports<BaseStore::IEMList>(samples->GetReportSampleList()).get() : nullptr);
    designer->SetSampleObjectList(FSamples.get());
    designer->SetAnalysis(Rtl::Supports<AnalysisModel::IAcqAwareAnalysis>(melt).get());
    Intf<AnalysisModel::IDataAwareAnalysis> aware = Rtl::Supports<AnalysisModel::IDataAwareAnalysis>(melt);
    Intf<BaseModel::IExperimentDataSource> data = aware ? aware->GetExpData() : nullptr;
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    // A null at some step of the chain above ends here as a null format, which is still passed on
    // instead of skipping the call.
    designer->SetDetectionFormat(programs ? programs->GetDetectionFormat().get() : nullptr);
}

namespace {
const Rtl::TClassRegistrar RegisterMeltReportCharts[] = {
    Rtl::TClassRegistrar(TReportMeltCurveDesignerIntf::StaticClass()),
    Rtl::TClassRegistrar(TReportMeltPeakDesignerIntf::StaticClass()),
};
} // namespace

} // namespace MeltViews
