/*
 * Connects endpoint genotyping to the report service and fills its tables and charts. Registration
 * names the subsections with their data names, and InitializeSubSection chooses an object source
 * by such a name. A chart starts in DoSetupChart, which accepts only endpoint analyses, and goes
 * on to DoSetupAnalysisChart, where each class runs its parent's setup before its own. The scatter
 * plot and the two fluorescence histories get their samples through EnsureSamples, which makes the
 * list once for each designer object; BeforeDestruction frees it.
 */
#include "analysis/endpointgeno/views/EndptGenoReport.h"

#include "analysis/endpointgeno/views/impEndptGenoCharts.h"
#include "analysis/endpointgeno/views/impEndptGenoComps.h"
#include "model/intRun.h"

namespace EndpointGenoViews {

using namespace BaseViews;
using AnalysisModel::IBaseAnalysis;
using BaseRuntime::NelkoES_Info;
using EndpointGenoModel::IEndptGenoAnalysis;
using Rtl::Intf;

namespace {
// The name is also the key by which later chart subsections find the source made by the first one.
constexpr const char* ChartsSourceName = "EndPointCharts";
} // namespace

// Does nothing without a service. The section, designer and data names used here come back in
// UnregisterEndptGenoReport and InitializeSubSection, so a renamed one has to be changed there as
// well.
void RegisterEndptGenoReport(IEMReportService* service) {
    if (!service) return;
    service->RegisterObjectIntf(EndptGenoSectionName, &TEndptGenoAnalysisIntf::StaticClass());
    service->RegisterChartDesignerIntf(ScatterDesignerName, &TReportScatterPlotDesignerIntf::StaticClass());
    service->RegisterChartDesignerIntf(AmpCurvesDesignerName, &TReportAmplifacationCurveDesignerIntf::StaticClass());
    service->RegisterChartDesignerIntf(MutAmpCurvesDesignerName,
                                       &TReportMutAmplifacationCurveDesignerIntf::StaticClass());
    struct TSub {
        const char *Name, *Data, *Template;
    };
    // Each row gives the subsection's name, its data name and its template file. The data name
    // decides the source: "EndPtGenotyping" the settings table, "EndPtGenoSample" the sample list,
    // "Charts" the shared root source. InitializeSubSection gives a source of its own choice for
    // no other name.
    for (const TSub& s : {TSub{"Settings", "EndPtGenotyping", "EndptGenoSettings.rtm"},
                          TSub{"Results", "EndPtGenoSample", "EndptGenoResults.rtm"},
                          TSub{"Endpoint Fluorescence Scatter Plot", "Charts", "EndptGenoScatterPlot.rtm"},
                          TSub{"Fluorescence History 1", "Charts", "EndptGenoAmpCurveChart.rtm"},
                          TSub{"Fluorescence History 2", "Charts", "EndptGenoMutAmpCurveChart.rtm"}})
        service->RegisterSubSection(EndptGenoSectionName, s.Name, s.Data, s.Template, true);
    AnalysisViews::RegisterAnalysisCommon(service, EndptGenoSectionName, true);
    service->RegisterClassFields("EndptGenoStats", {"SampleIDs", "MasterSample", "WTMean", "WTDeviation", "VarMean",
                                                    "VarDeviation", "ModelExtension", "Samplecount"});
    service->RegisterClassFields(EndptGenoSectionName, {"MutChannelRatioDesc", "CCName", "ProgramDesc", "StandardMode",
                                                        "EPGenoExtExperiment", "Chemistry"});
    service->RegisterClassFields("EndPtGenoSample", {"Call", "Position", "Resolution", "Score", "Type", "Name",
                                                     "Included", "Number", "Allel X", "Allele Y", "StatusCodes",
                                                     "Status"});
}

// Takes out the object interface and the three chart designers by the constants they were
// registered under, then the section itself.
void UnregisterEndptGenoReport(IEMReportService* service) {
    if (!service) return;
    service->UnregisterObjectIntf(EndptGenoSectionName);
    for (const char* name : {ScatterDesignerName, AmpCurvesDesignerName, MutAmpCurvesDesignerName})
        service->UnregisterChartDesignerIntf(name);
    service->UnregisterSection(EndptGenoSectionName);
}

// ---- Report object

void TEndptGenoAnalysisIntf::InitializeSubSection(IEMSection* section, IEMSubSection* subSection,
                                                  IBaseAnalysis* analysis) {
    // The parent's setup runs for any analysis. What follows is only for endpoint analyses; with
    // null or another kind the subsection keeps what the parent gave it.
    TAnalysisReportIntf::InitializeSubSection(section, subSection, analysis);
    Intf<IEndptGenoAnalysis> endpoint = analysis ? Rtl::Supports<IEndptGenoAnalysis>(Intf<IBaseAnalysis>(analysis)) : nullptr;
    if (!endpoint) return;
    const std::string data = subSection->GetSubSectionClassName();
    if (data == "EndPtGenotyping") {
        // The source is created with ControlOwner() as its owner, and no pointer to it is kept
        // here. It is made active only once its analysis is set.
        auto* source = Rtl::New<TEndptGenoSettingsTableSource>(ControlOwner());
        source->SetAnalysis(endpoint.get());
        source->SetActive(true);
        subSection->SetObjectSource(static_cast<ViewKit::IQblObjectSource*>(source));
    } else if (data == "EndPtGenoSample") {
        auto* source = Rtl::New<TEndptGenoSampleObjectSource>(ControlOwner());
        source->SetMetaClassName("EndPtGenoSample");
        // The rows come from the analysis's report samples, the same list the charts take in
        // EnsureSamples, so table and charts show the same samples.
        source->SetEMList(Rtl::Supports<BaseStore::IEMList>(endpoint->GetReportSampleList()).get());
        source->SetAnalysis(endpoint.get());
        source->SetActive(true);
        subSection->SetObjectSource(static_cast<IEMListObjectSource*>(source));
    } else if (data == "Charts") {
        // The three chart subsections share the one source of that name (a second of the name is refused).
        if (auto* shared = dynamic_cast<ViewKit::TQblObjectSource*>(ControlOwner()->FindComponent(ChartsSourceName)))
            subSection->SetObjectSource(shared);
        else
            subSection->SetObjectSource(
                CreateRootObjectSource(Rtl::Supports<BaseModel::IEMRoot>(endpoint).get(), ChartsSourceName).get());
    }
}

// ---- Report charts

void TEndptGenoReportDesignerBase::BeforeDestruction() {
    // The list source is freed before the parent's clean-up, and the pointer is cleared so that
    // nothing later can reach the freed object.
    if (FSamples) {
        FSamples->Free();
        FSamples = nullptr;
    }
    TAnalysisDesignerIntf::BeforeDestruction();
}

// Passes an endpoint analysis on to DoSetupAnalysisChart and refuses anything else with one of
// three errors counted from FirstError(): + 2 for no object, + 0 for an object whose class is
// known and can be named, + 1 for one without a class.
void TEndptGenoReportDesignerBase::DoSetupChart(BaseModel::IEMRoot* object) {
    if (Rtl::Supports<IEndptGenoAnalysis>(object)) {
        DoSetupAnalysisChart(Rtl::Supports<IBaseAnalysis>(object).get());
        return;
    }
    if (!object)
        throw EReportException(std::string("Must pass an analysis to ") + SetupName() + ".DoSetupChart.",
                               FirstError() + 2, NelkoES_Info);
    if (Intf<BaseRuntime::IObjectClass> cls = object->GetObjectClass())
        throw EReportException(cls->GetName() + " cannot be used with an AnalysisChart.", FirstError(), NelkoES_Info);
    throw EReportException("Passed an object to " + std::string(ClassName()) +
                               ".DoSetupChart that does not support IEndptGenoAnalysis.",
                           FirstError() + 1, NelkoES_Info);
}

// Returns true only on the call that makes the list source. The callers use this to hand the
// samples to the designer once; on later calls the existing source stays as it is.
bool TEndptGenoReportDesignerBase::EnsureSamples(IEndptGenoAnalysis* analysis) {
    if (FSamples) return false;
    FSamples = Rtl::New<TEMListObjectSource>();
    FSamples->SetEMList(Rtl::Supports<BaseStore::IEMList>(analysis->GetReportSampleList()).get());
    FSamples->SetActive(true);
    return true;
}

namespace {
// Turns the out parameter of FindDetectionFormat into a return value, which stays null when no
// format is filled in.
Intf<BaseModel::IDetectionFormat> FormatOf(AnalysisViews::TAnalysisDesignerIntf* intf, IBaseAnalysis* analysis) {
    Intf<BaseModel::IDetectionFormat> format;
    intf->FindDetectionFormat(analysis, format);
    return format;
}

// Calls f with the channel ratio of each active link. A designer without links gives no calls, and
// a link without settings or without a ratio is passed over.
template <class F>
void ForEachLinkRatio(TChartDesigner* designer, F&& f) {
    Intf<IDesignerLinkList> links = designer->GetActiveLinks();
    for (std::int32_t i = 0; links && i < links->GetCount(); ++i) {
        Intf<IChartSettings> settings = links->GetLink(i)->GetSettings();
        if (Intf<BaseModel::IChannelRatio> ratio = settings ? settings->GetChannelRatio() : nullptr) f(*ratio);
    }
}
} // namespace

TChartDesigner* TReportScatterPlotDesignerIntf::CreateDesigner() { return Rtl::New<TEndptGenoScatterDesigner>(); }

void TReportScatterPlotDesignerIntf::DoSetupAnalysisChart(IBaseAnalysis* analysis) {
    TAnalysisDesignerIntf::DoSetupAnalysisChart(analysis);
    // The parent's setup comes first, then the designer is checked for the type that
    // CreateDesigner makes. Without it, or without an endpoint analysis, only the parent's setup
    // has taken place.
    auto* designer = dynamic_cast<TEndptGenoScatterDesigner*>(Designer());
    Intf<IEndptGenoAnalysis> endpoint = Rtl::Supports<IEndptGenoAnalysis>(Intf<IBaseAnalysis>(analysis));
    if (!designer || !endpoint) return;
    designer->SetAnalysis(endpoint.get());
    designer->SetDetectionFormat(FormatOf(this, analysis).get());
    // The samples are handed over on the first setup only, while analysis, format and channel
    // ratios are set again each time.
    if (EnsureSamples(endpoint.get())) designer->SetSampleObjectList(Samples());
    ForEachLinkRatio(designer, [&](BaseModel::IChannelRatio& ratio) {
        // One ratio carries both alleles here: its numerator is taken from the Wt ratio and its
        // denominator from the Mut ratio.
        ratio.AssignNumerator(endpoint->GetWtChannelRatio().get());
        ratio.AssignDenominator(endpoint->GetMutChannelRatio().get());
    });
}

TChartDesigner* TBaseReportAmplifacationCurveDesignerIntf::CreateDesigner() {
    return Rtl::New<TEndptGenoFluorHistDesigner>();
}

// Sets up what both history charts share. The channel is left to the derived classes, which call
// UseNumeratorOf afterwards.
void TBaseReportAmplifacationCurveDesignerIntf::DoSetupAnalysisChart(IBaseAnalysis* analysis) {
    TAnalysisDesignerIntf::DoSetupAnalysisChart(analysis);
    auto* designer = dynamic_cast<TEndptGenoFluorHistDesigner*>(Designer());
    Intf<IEndptGenoAnalysis> endpoint = Rtl::Supports<IEndptGenoAnalysis>(Intf<IBaseAnalysis>(analysis));
    if (!designer || !endpoint) return;
    designer->SetAnalysis(endpoint.get());
    designer->SetDetectionFormat(FormatOf(this, analysis).get());
    designer->SetAcquisitionProvider(endpoint->GetAcquisitionProvider().get());
    // A repeated setup ends here, so the program list and the chosen program are built once and
    // are not reset.
    if (!EnsureSamples(endpoint.get())) return;
    designer->SetSampleObjectList(Samples());
    // The programs as the pane offers them: every one with acquisitions, the analysed one chosen when it cycles.
    Intf<BaseModel::IExperimentDataSource> data = endpoint->GetExpData();
    // A missing link in this chain makes those after it null, and the program list is then asked
    // for with null.
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    const TRunProgramList list = RunProgramListOf(programs.get());
    Intf<AnalysisModel::IProgramAware> info = endpoint->GetProgramInfo();
    // The value -1 equals no index in the loop, so without program information no program is
    // chosen.
    const std::int32_t analysed = info ? info->GetSelectedProgram() : -1;
    bool analysedCycles = false;
    designer->ClearPrograms();
    // The index i counts all programs of the run, including those passed over. If program 0 has no
    // acquisitions and program 1 has, only one is added, and it keeps the number 1.
    for (std::size_t i = 0; i < list.Programs.size(); ++i) {
        const TRunProgramInfo& program = list.Programs[i];
        if (!program.HasAcquisitions) continue;
        const bool cycling = program.Cycles > 1;
        const bool isAnalysed = static_cast<std::int32_t>(i) == analysed;
        if (isAnalysed) analysedCycles = cycling;
        // The analysed program is chosen only when it has more than one cycle. With a single cycle
        // it is still offered, but not chosen, and the cycle axis is not asked for below.
        designer->AddProgram(cycling, false, static_cast<std::int32_t>(i), program.Description, isAnalysed && cycling);
    }
    if (analysedCycles) designer->UseCycleAxis();
}

// Sets the numerator of each link's ratio from the given source and leaves the denominator alone.
// Both history charts get the same display name, whatever the channel.
void TBaseReportAmplifacationCurveDesignerIntf::UseNumeratorOf(BaseModel::IChannelRatio* source) {
    if (Designer()) ForEachLinkRatio(Designer(), [&](BaseModel::IChannelRatio& ratio) { ratio.AssignNumerator(source); });
    if (Designer()) Designer()->SetDisplayName("Fluorescence History");
}

// The first history shows the Wt channel. The numerator is set on each call, even when the shared
// setup returned early because the samples were already there.
void TReportAmplifacationCurveDesignerIntf::DoSetupAnalysisChart(IBaseAnalysis* analysis) {
    TBaseReportAmplifacationCurveDesignerIntf::DoSetupAnalysisChart(analysis);
    if (Intf<IEndptGenoAnalysis> endpoint = Rtl::Supports<IEndptGenoAnalysis>(Intf<IBaseAnalysis>(analysis)))
        UseNumeratorOf(endpoint->GetWtChannelRatio().get());
}

// Differs from the class above only in the ratio it reads, here the Mut one.
void TReportMutAmplifacationCurveDesignerIntf::DoSetupAnalysisChart(IBaseAnalysis* analysis) {
    TBaseReportAmplifacationCurveDesignerIntf::DoSetupAnalysisChart(analysis);
    if (Intf<IEndptGenoAnalysis> endpoint = Rtl::Supports<IEndptGenoAnalysis>(Intf<IBaseAnalysis>(analysis)))
        UseNumeratorOf(endpoint->GetMutChannelRatio().get());
}

namespace {
// Lists the four classes that RegisterEndptGenoReport hands to the service. The two shared base
// classes are not in it, as they are used only through the classes derived from them.
const Rtl::TClassRegistrar RegisterReportClasses[] = {
    Rtl::TClassRegistrar(TEndptGenoAnalysisIntf::StaticClass()),
    Rtl::TClassRegistrar(TReportScatterPlotDesignerIntf::StaticClass()),
    Rtl::TClassRegistrar(TReportAmplifacationCurveDesignerIntf::StaticClass()),
    Rtl::TClassRegistrar(TReportMutAmplifacationCurveDesignerIntf::StaticClass()),
};
} // namespace

} // namespace EndpointGenoViews
