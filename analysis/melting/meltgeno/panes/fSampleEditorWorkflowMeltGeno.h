#pragma once
// The sample editor's page for melt genotyping: the grouping workflow over the melt-genotyping sample type and
// genotype, with positive controls besides, which may carry a genotype too.

#include "analysis/ui/panes/fSampleEditorWorkflowGrouping.h"

#include <cstdint>
#include <string>

namespace MeltGenoPanes {

inline constexpr const char* MeltGenoSampleTypeProperty = "Melt Geno Sample Type";
inline constexpr const char* MeltGenoGenotypeProperty = "Melt Geno Genotype";

class TSampleEditorWorkflowMeltGeno : public AnalysisPanes::TSampleEditorWorkflowGrouping {
    TN_CLASS(TSampleEditorWorkflowMeltGeno, AnalysisPanes::TSampleEditorWorkflowGrouping)
public:
    explicit TSampleEditorWorkflowMeltGeno(Rtl::TComponent* owner = nullptr);
    static std::string WorkflowName() { return "Melt Geno"; }
    static std::int32_t Priority() { return 300; }
    std::string GetGenotypeConstant() override { return MeltGenoGenotypeProperty; }
    std::string GetSampleTypeConstant() override { return MeltGenoSampleTypeProperty; }
    void DoRefreshSampleType(const std::string& sampleType) override;
    bool IsGenotypeEnabled(const std::string& sampleType) override;
    void RefreshSampleTypes() override;

    void rbSTpositiveClick(Rtl::TObject*) { SetSampleType(AnalysisModel::mstPosControl); }

    BasePanes::TRadioButton* rbSTpositive = nullptr;
};

} // namespace MeltGenoPanes
