// The common report sections of analyses.

#include "analysis/ui/AnalysisReport.h"

#include "model/samples/impZDSample.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace AnalysisViews {

using namespace BaseViews;
using AnalysisModel::IBaseAnalysis;
using AnalysisModel::ISampleAnalysis;
using BaseRuntime::NelkoES_Info;
using Rtl::Intf;

void RegisterAnalysisCommon(IEMReportService* service, const std::string& analysisClassName, bool withSubset) {
    if (!service) return;
    service->RegisterSubSection(analysisClassName, "Analysis Header", "Analysis", "AnalysisHeader.rtm", false);
    // The subset row's parent is the analysis's own section: a first-level subsection of it (a parent named like
    // the section would be looked for among the section's records, and refused).
    if (withSubset) service->RegisterSubSection(analysisClassName, "Subset", "Subset", "AnalysisSubset.rtm", false);
    service->RegisterSubSection(analysisClassName, "Analysis Notes", "Analysis", "AnalysisNotes.rtm", true);
    std::vector<std::string> fields = service->GetClassFields("Subset");
    if (std::find(fields.begin(), fields.end(), "SubsetName") == fields.end())
        service->RegisterClassFields("Subset", {"SubsetName"});
}

void TAnalysisReportIntf::AddSections(IEMReport* report, IEMSectionListExt* sections) {
    TEMReportObjectIntf::AddSections(report, sections);
    if (Intf<IBaseAnalysis> analysis = Rtl::Supports<IBaseAnalysis>(FReportObject)) {
        analysis->Prepare();
        Intf<BaseModel::IEMRoot> root = Rtl::Supports<BaseModel::IEMRoot>(analysis);
        Intf<BaseRuntime::IObjectClass> cls = root ? root->GetObjectClass() : nullptr;
        const std::string className = cls ? cls->GetName() : std::string();
        Intf<IEMSection> section = FReportService->GetReportSection(report, className);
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

void TAnalysisReportIntf::InitializeSubSection(IEMSection* section, IEMSubSection* subSection, IBaseAnalysis* analysis) {
    const std::string className = subSection->GetSubSectionClassName();
    if (Rtl::SameText(className, "Analysis")) {
        subSection->SetObjectSource(
            CreateRootObjectSource(Rtl::Supports<BaseModel::IEMRoot>(analysis).get(), std::string()).get());
    } else if (Rtl::SameText(className, "Subset")) {
        if (Intf<ISampleAnalysis> sampleAnalysis = Rtl::Supports<ISampleAnalysis>(analysis)) {
            auto* source = Rtl::New<TAnalysisSubsetSource>(ControlOwner());
            source->SetAnalysis(sampleAnalysis.get());
            subSection->SetObjectSource(static_cast<ViewKit::IQblObjectSource*>(source));
        }
    } else {
        subSection->SetObjectSource(nullptr);
    }
    std::vector<Intf<IEMSubSection>> children = subSection->GetSubSections();
    for (std::size_t i = children.size(); i-- > 0;) InitializeSubSection(section, children[i].get(), analysis);
}

TAnalysisSubsetSource::TAnalysisSubsetSource(Rtl::TComponent* owner) : ViewKit::TQblObjectSource(owner) {
    SetPropertyNames({"SubsetName"});
    SetIsReady(false);
}

void TAnalysisSubsetSource::SetAnalysis(ISampleAnalysis* analysis) {
    FAnalysis = analysis;
    SetIsReady(EvaluateReady());
}

Rtl::Variant TAnalysisSubsetSource::DoGetValue(int, const std::string& property) {
    if (!FAnalysis || !Rtl::SameText(property, "SubsetName")) return Rtl::Variant::Null();
    Intf<AnalysisModel::ISubsetAware> aware = Rtl::Supports<AnalysisModel::ISubsetAware>(FAnalysis);
    Intf<BaseModel::ISampleSubset> subset = aware ? aware->GetSubset() : nullptr;
    Intf<BaseModel::IEMNamedObject> named = Rtl::Supports<BaseModel::IEMNamedObject>(subset);
    return named ? Rtl::Variant(named->GetName()) : Rtl::Variant::Null();
}

} // namespace AnalysisViews

namespace {
const Rtl::TClassRegistrar RegisterAnalysisReportIntf(AnalysisViews::TAnalysisReportIntf::StaticClass());
}
