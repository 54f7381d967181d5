// The common report sections of analyses.

#include "analysis/ui/AnalysisReport.h"

#include "model/intRun.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSample.h"
#include "ui/charts/uZDChartDesigners.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace AnalysisViews {

using namespace BaseViews;
using AnalysisModel::IBaseAnalysis;
using AnalysisModel::ISampleAnalysis;
using BaseRuntime::NelkoES_Info;
using Rtl::Intf;

// Registers the report sections that analyses share and later fills them with data. The
// subsections registered here under an analysis class name are fetched again by
// TAnalysisReportIntf::AddSections under the same name, and InitializeSubSection then gives each
// of them its source, going down the tree. TAnalysisSubsetSource is the source of the subset row
// and stays not ready until it has an analysis. Charts take a separate path: DoSetupAnalysisChart
// stores the sample analysis and its report sample count, and ConvertIdxToPos reads both, so setup
// has to come before any index is converted.
void RegisterAnalysisCommon(IEMReportService* service, const std::string& analysisClassName, bool withSubset) {
    if (!service) return;
    service->RegisterSubSection(analysisClassName, "Analysis Header", "Analysis", "AnalysisHeader.rtm", false);
    // The subset row's parent is the analysis's own section: a first-level subsection of it (a parent named like
    // the section would be looked for among the section's records, and refused).
    if (withSubset) service->RegisterSubSection(analysisClassName, "Subset", "Subset", "AnalysisSubset.rtm", false);
    service->RegisterSubSection(analysisClassName, "Analysis Notes", "Analysis", "AnalysisNotes.rtm", true);
    // The field list is keyed by "Subset" and not by the analysis class, so the call for a second
    // analysis class finds the name present and adds nothing.
    std::vector<std::string> fields = service->GetClassFields("Subset");
    if (std::find(fields.begin(), fields.end(), "SubsetName") == fields.end())
        service->RegisterClassFields("Subset", {"SubsetName"});
}

// The type of FReportObject picks the route: an analysis gets its section with sources attached,
// an object class of category "Analysis" gets the bare section, and anything else raises error
// 7203.
void TAnalysisReportIntf::AddSections(IEMReport* report, IEMSectionListExt* sections) {
    TEMReportObjectIntf::AddSections(report, sections);
    if (Intf<IBaseAnalysis> analysis = Rtl::Supports<IBaseAnalysis>(FReportObject)) {
        analysis->Prepare();
        Intf<BaseModel::IEMRoot> root = Rtl::Supports<BaseModel::IEMRoot>(analysis);
        Intf<BaseRuntime::IObjectClass> cls = root ? root->GetObjectClass() : nullptr;
        const std::string className = cls ? cls->GetName() : std::string();
        Intf<IEMSection> section = FReportService->GetReportSection(report, className);
        // An analysis whose section has no subsections is left out of the report without an error.
        if (!section || !section->GetSubSectionList() || section->GetSubSectionList()->GetCount() == 0) return;
        if (Intf<BaseModel::IEMNamedObject> named = Rtl::Supports<BaseModel::IEMNamedObject>(section))
            named->SetName(analysis->GetDisplayName());
        sections->AddSection(section.get());
        for (const Intf<IEMSubSection>& sub : section->GetSubSections())
            InitializeSubSection(section.get(), sub.get(), analysis.get());
        return;
    }
    Intf<BaseRuntime::IObjectClass> cls = Rtl::Supports<BaseRuntime::IObjectClass>(FReportObject);
    if (!cls || cls->GetCategory() != "Analysis")
        throw EReportException("Must have an Analysis or Analysis ObjectClass to Initialize " +
                                   std::string(ClassName()) + ".",
                               7203, NelkoES_Info);
    Intf<IEMSection> section = FReportService->GetReportSection(report, cls->GetName());
    if (!section) return;
    if (Intf<BaseModel::IEMNamedObject> named = Rtl::Supports<BaseModel::IEMNamedObject>(section))
        named->SetName(cls->GetName());
    sections->AddSection(section.get());
}

// Class names are compared without regard to case. A class not known here has its source cleared,
// so a descendant must not pass on a subsection whose source it has just set itself.
void TAnalysisReportIntf::InitializeSubSection(IEMSection* section, IEMSubSection* subSection, IBaseAnalysis* analysis) {
    const std::string className = subSection->GetSubSectionClassName();
    if (Rtl::SameText(className, "Analysis")) {
        subSection->SetObjectSource(
            CreateRootObjectSource(Rtl::Supports<BaseModel::IEMRoot>(analysis).get(), std::string()).get());
    } else if (Rtl::SameText(className, "Subset")) {
        // For an analysis without sample support the subsection is left as it is; it is not
        // cleared as in the last branch.
        if (Intf<ISampleAnalysis> sampleAnalysis = Rtl::Supports<ISampleAnalysis>(analysis)) {
            auto* source = Rtl::New<TAnalysisSubsetSource>(ControlOwner());
            source->SetAnalysis(sampleAnalysis.get());
            subSection->SetObjectSource(static_cast<ViewKit::IQblObjectSource*>(source));
        }
    } else {
        subSection->SetObjectSource(nullptr);
    }
    std::vector<Intf<IEMSubSection>> children = subSection->GetSubSections();
    // Children are visited whatever became of their parent, last to first. The test runs before
    // the decrement, so three children give 2, 1, 0 and an empty list never enters the loop.
    for (std::size_t i = children.size(); i-- > 0;) InitializeSubSection(section, children[i].get(), analysis);
}

TAnalysisSubsetSource::TAnalysisSubsetSource(Rtl::TComponent* owner) : ViewKit::TQblObjectSource(owner) {
    SetPropertyNames({"SubsetName"});
    SetIsReady(false);
}

// Readiness is worked out again on each call, so passing null makes the source not ready.
void TAnalysisSubsetSource::SetAnalysis(ISampleAnalysis* analysis) {
    FAnalysis = analysis;
    SetIsReady(EvaluateReady());
}

// The row is ignored because there is only one. A missing analysis, another property, or a subset
// that is absent or cannot be named gives Null instead of an error.
Rtl::Variant TAnalysisSubsetSource::DoGetValue(int, const std::string& property) {
    if (!FAnalysis || !Rtl::SameText(property, "SubsetName")) return Rtl::Variant::Null();
    Intf<AnalysisModel::ISubsetAware> aware = Rtl::Supports<AnalysisModel::ISubsetAware>(FAnalysis);
    Intf<BaseModel::ISampleSubset> subset = aware ? aware->GetSubset() : nullptr;
    Intf<BaseModel::IEMNamedObject> named = Rtl::Supports<BaseModel::IEMNamedObject>(subset);
    return named ? Rtl::Variant(named->GetName()) : Rtl::Variant::Null();
}

// ---- TAnalysisDesignerIntf

void TAnalysisDesignerIntf::DoSetupChart(BaseModel::IEMRoot* object) {
    if (Intf<IBaseAnalysis> analysis = Rtl::Supports<IBaseAnalysis>(object)) {
        DoSetupAnalysisChart(analysis.get());
        return;
    }
    // Null has to be ruled out before the object is asked for its class. The error then tells the
    // cases apart: 7206 for null, 7204 for an object with a class, 7205 for one without.
    if (!object)
        throw EReportException("Must pass an analysis to TAnalysisDesignerIntf.DoSetupChart.", 7206, NelkoES_Info);
    if (Intf<BaseRuntime::IObjectClass> cls = object->GetObjectClass())
        throw EReportException(cls->GetName() + " cannot be used with an AnalysisChart.", 7204, NelkoES_Info);
    throw EReportException("Passed an object to " + std::string(ClassName()) +
                               ".DoSetupChart that does not support IBaseAnalysis.",
                           7205, NelkoES_Info);
}

void TAnalysisDesignerIntf::DoSetupAnalysisChart(IBaseAnalysis* analysis) {
    // This is assigned on every call, so an analysis without sample support clears the one before
    // it. The count then becomes 0, which turns index conversion off and keeps the legend on.
    FSampleAnalysis = Rtl::Supports<ISampleAnalysis>(analysis);
    Intf<AnalysisModel::IAnalysisSampleList> samples = FSampleAnalysis ? FSampleAnalysis->GetReportSampleList() : nullptr;
    Intf<BaseModel::IEMList> list = Rtl::Supports<BaseModel::IEMList>(samples);
    if (!samples) {
        FReportSampleCount = 0;
        return;
    }
    FReportSampleCount = list ? list->GetCount() : 0;
    // The samples' colours and line styles of the experiment's sample information.
    Intf<AnalysisModel::IDataAwareAnalysis> dataAware = Rtl::Supports<AnalysisModel::IDataAwareAnalysis>(analysis);
    Intf<BaseModel::IExperimentDataSource> data = dataAware ? dataAware->GetExpData() : nullptr;
    if (Designer() && data) {
        auto* decorators = Rtl::New<BaseModel::TSampleDecoratorAdaptor>(data->GetAnlsAndSampleInfo().get());
        // Holds a reference to the new adaptor until the designer has been given it.
        Intf<BaseModel::ISampleDecorationAware> keep(static_cast<BaseModel::ISampleDecorationAware*>(decorators));
        Designer()->SetSampleDecorators(keep.get());
    }
    BaseViews::TDesignerLinkList& links = Chart()->DesignerLinks();
    for (std::int32_t i = 0; i < links.Count(); ++i) {
        BaseViews::TDesignerLink* link = links.Items(i);
        // Links to other designers keep their plain indexes. The handler captures this object,
        // which must therefore live as long as the links can call it.
        if (Rtl::Supports<BaseViews::ISampleChartDesigner>(link->GetDesigner()))
            link->SetOnConvertIdxToPos(
                [this](Rtl::TObject* sender, std::int32_t& value) { ConvertIdxToPos(sender, value); });
    }
}

// With three report samples at positions 4, 9 and 12, index 1 becomes 9, while -1 and 3 stay as
// they are. The sample list is fetched on each call, but the upper bound is the count taken at
// chart setup.
void TAnalysisDesignerIntf::ConvertIdxToPos(Rtl::TObject*, std::int32_t& value) {
    if (!FSampleAnalysis || value < 0 || value >= FReportSampleCount) return;
    Intf<AnalysisModel::IAnalysisSampleList> samples = FSampleAnalysis->GetReportSampleList();
    if (Intf<AnalysisModel::IAnalysisSample> sample = samples ? samples->GetSample(value) : nullptr)
        value = sample->GetPosition();
}

// The inherited search goes first. For a data-aware analysis the result is true even when a link
// from data to programs is missing and the format is null, so a caller must test the format as
// well.
bool TAnalysisDesignerIntf::FindDetectionFormat(Rtl::IInterface* object, Intf<BaseModel::IDetectionFormat>& format) {
    if (TEMReportChartDesignerIntf::FindDetectionFormat(object, format)) return true;
    Intf<AnalysisModel::IDataAwareAnalysis> analysis = Rtl::Supports<AnalysisModel::IDataAwareAnalysis>(object);
    if (!analysis) return false;
    Intf<BaseModel::IExperimentDataSource> data = analysis->GetExpData();
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    format = programs ? programs->GetDetectionFormat() : nullptr;
    return true;
}

} // namespace AnalysisViews

namespace {
// Constructing this static object is what registers the class; nothing else here refers to it.
const Rtl::TClassRegistrar RegisterAnalysisReportIntf(AnalysisViews::TAnalysisReportIntf::StaticClass());
}
