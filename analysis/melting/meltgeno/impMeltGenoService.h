#pragma once
// The service of the "Melt Curve Genotyping" analysis ("KORAL_QualMutDetectService"): once all services are
// loaded it registers the analysis and sample classes, the analysis type under "Melting Curve Analysis", the two
// per-channel sample properties with their sample-editor columns and the style sheets of the text export; at
// unloading it takes them back.

#include "analysis/framework/impBaseAnalysisService.h"
#include "analysis/melting/grouping/impGroupingAnalysis.h"
#include "analysis/melting/meltgeno/intMeltGenoService.h"
#include "foundation/framework/services/uServiceForward.h"

#include <string>
#include <vector>

namespace MeltGenoModel {

class TEMMutDetectService : public AnalysisModel::TBaseAnalysisService, public IEMMutDetectService {
    TN_CLASS(TEMMutDetectService, AnalysisModel::TBaseAnalysisService, IEMMutDetectService)
    TN_FORWARD_ISERVICE(AnalysisModel::TBaseAnalysisService)
public:
    static constexpr const char* AnalysisName = "Qual_Mut_Detection";
    static constexpr const char* Category = "Melting Curve Analysis";
    void AfterConstruction() override;
    void GetAnalysisNames(std::vector<std::string>& names) { names.push_back(AnalysisName); }
    bool GetCanDoFactorII() override;
    // The text export's header line.
    static const std::string& HeaderSheet();

protected:
    void RegisterAnalysis() override;
    void RegisterAnalysisProperties() override;
    void UnregisterAnalysis() override;
    void UnregisterAnalysisProperties() override;
};

class TMeltGenoSampleTypeImporter : public GroupingModel::TGroupingSESampleTypeImporter {
    TN_CLASS(TMeltGenoSampleTypeImporter, GroupingModel::TGroupingSESampleTypeImporter)
public:
    std::string GetPropertyName() override { return "Melt Geno Sample Type"; }
};

class TMeltGenoSampleTypeExporter : public AnalysisModel::TGroupingSESampleTypeExporter {
    TN_CLASS(TMeltGenoSampleTypeExporter, AnalysisModel::TGroupingSESampleTypeExporter)
public:
    std::string GetPropertyName() override { return "Melt Geno Sample Type"; }
};

class TMeltGenoGenotypeImporter : public GroupingModel::TGroupingSEGenotypeImporter {
    TN_CLASS(TMeltGenoGenotypeImporter, GroupingModel::TGroupingSEGenotypeImporter)
public:
    std::string GetPropertyName() override { return "Melt Geno Genotype"; }
};

class TMeltGenoGenotypeExporter : public AnalysisModel::TGroupingSEGenotypeExporter {
    TN_CLASS(TMeltGenoGenotypeExporter, AnalysisModel::TGroupingSEGenotypeExporter)
public:
    std::string GetPropertyName() override { return "Melt Geno Genotype"; }
};

} // namespace MeltGenoModel
