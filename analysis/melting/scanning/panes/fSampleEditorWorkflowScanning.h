#pragma once
// The sample editor's page for gene scanning: the grouping workflow over the scanning sample type and genotype.

#include "analysis/ui/panes/fSampleEditorWorkflowGrouping.h"

#include <cstdint>
#include <string>

namespace ScanPanes {

inline constexpr const char* ScanningSampleTypeProperty = "Scanning Sample Type";
inline constexpr const char* ScanningGenotypeProperty = "Scanning Genotype";

class TSampleEditorWorkflowScanning : public AnalysisPanes::TSampleEditorWorkflowGrouping {
    TN_CLASS(TSampleEditorWorkflowScanning, AnalysisPanes::TSampleEditorWorkflowGrouping)
public:
    using AnalysisPanes::TSampleEditorWorkflowGrouping::TSampleEditorWorkflowGrouping;
    static std::string WorkflowName() { return "Scanning"; }
    static std::int32_t Priority() { return 400; }
    std::string GetGenotypeConstant() override { return ScanningGenotypeProperty; }
    std::string GetSampleTypeConstant() override { return ScanningSampleTypeProperty; }
};

} // namespace ScanPanes
