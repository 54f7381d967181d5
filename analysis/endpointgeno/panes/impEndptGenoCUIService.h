#pragma once
// The service of the endpoint genotyping panes ("KORAL_EndptGeno_CUI"): once every service is loaded it registers
// the analysis's report parts, the sample editor's editors and columns of the two endpoint sample properties and
// the endpoint workflow, and answers the analysis's request for an external experiment with the choice dialog;
// unloading takes all of it back. The panes register with the pane factory from their own units.

#include "analysis/ui/panes/fSampleEditorWorkflowGrouping.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/services/uService.h"

#include <cstdint>
#include <string>

namespace EndpointGenoPanes {

inline constexpr const char* SampleTypePropertyName = "EndPt Sample Type";
inline constexpr const char* GenotypePropertyName = "EndPt Genotype";
inline constexpr const char* ExtExpAuthor = "EndptGenotyping";
inline constexpr const char* ExtExpArticleName = "SelectExternalExperiment";

// The sample editor's page for endpoint genotyping: the grouping workflow over the endpoint properties.
class TSampleEditorWorkflowEndPtGeno : public AnalysisPanes::TSampleEditorWorkflowGrouping {
    TN_CLASS(TSampleEditorWorkflowEndPtGeno, AnalysisPanes::TSampleEditorWorkflowGrouping)
public:
    explicit TSampleEditorWorkflowEndPtGeno(Rtl::TComponent* owner = nullptr);
    static std::string Name() { return "Endpt Geno"; }
    static std::int32_t Priority() { return 500; }
    std::string GetSampleTypeConstant() override { return SampleTypePropertyName; }
    std::string GetGenotypeConstant() override { return GenotypePropertyName; }
};

class TEndptGenoCUIService : public BaseRuntime::TService {
    TN_CLASS(TEndptGenoCUIService, BaseRuntime::TService)
public:
    static constexpr const char* VersionDescription = "End-point Genotyping CUI Service";
    void AfterConstruction() override;
    void HandleSelectExtExp(BaseRuntime::IPubArticle* article);

protected:
    void DoAllServicesLoaded() override;
    void DoLoaded() override { BaseRuntime::TService::DoLoaded(); }
    void DoUnloading() override;

private:
    Rtl::Intf<BaseRuntime::IPublisher> FPublisher;
    bool FRegistered = false;
};

} // namespace EndpointGenoPanes
