#pragma once
// The service of the "Gene Scanning" analysis ("KORAL_ScanningService"): once all services are loaded it registers
// the analysis and sample classes, the analysis type under "Melting Curve Analysis", the two scanning sample
// properties with their sample-editor columns and the style sheets of the text export; at unloading it takes them
// back.

#include "analysis/framework/impBaseAnalysisService.h"
#include "analysis/framework/impGrouping.h"
#include "analysis/melting/grouping/impGroupingAnalysis.h"
#include "foundation/framework/services/uServiceForward.h"

#include <string>
#include <vector>

namespace ScanModel {

class TScanningSampleTypeImporter : public GroupingModel::TGroupingSESampleTypeImporter {
    TN_CLASS(TScanningSampleTypeImporter, GroupingModel::TGroupingSESampleTypeImporter)
public:
    std::string GetPropertyName() override { return "Scanning Sample Type"; }
};

class TScanningSampleTypeExporter : public AnalysisModel::TGroupingSESampleTypeExporter {
    TN_CLASS(TScanningSampleTypeExporter, AnalysisModel::TGroupingSESampleTypeExporter)
public:
    std::string GetPropertyName() override { return "Scanning Sample Type"; }
};

class TScanningGenotypeImporter : public GroupingModel::TGroupingSEGenotypeImporter {
    TN_CLASS(TScanningGenotypeImporter, GroupingModel::TGroupingSEGenotypeImporter)
public:
    std::string GetPropertyName() override { return "Scanning Genotype"; }
};

class TScanningGenotypeExporter : public AnalysisModel::TGroupingSEGenotypeExporter {
    TN_CLASS(TScanningGenotypeExporter, AnalysisModel::TGroupingSEGenotypeExporter)
public:
    std::string GetPropertyName() override { return "Scanning Genotype"; }
};

class TEMScanningService : public AnalysisModel::TBaseAnalysisService {
    TN_CLASS(TEMScanningService, AnalysisModel::TBaseAnalysisService)
public:
    static constexpr const char* AnalysisName = "Scanning";
    static constexpr const char* Category = "Melting Curve Analysis";
    void AfterConstruction() override;
    std::vector<std::string> GetAnalysisNames() { return {AnalysisName}; }
    // The text export's header line.
    static const std::string& HeaderSheet();

protected:
    void RegisterAnalysis() override;
    void RegisterAnalysisProperties() override;
    void UnregisterAnalysis() override;
    void UnregisterAnalysisProperties() override;
};

} // namespace ScanModel
