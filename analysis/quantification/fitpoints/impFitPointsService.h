#pragma once
// The analysis type "FitPointsAnalysis" ("Abs Quant/Fit Points") and its service ("KORAL_FitPointsService"):
// once all services are loaded it registers the quantification classes and properties, the analysis class and
// type under "Quantification Analysis" and the two style sheets of the text export; at unloading it takes them
// back.

#include "analysis/framework/impBaseAnalysisService.h"
#include "analysis/quantification/fitpoints/impFitPointsAnalysis.h"

#include <string>
#include <vector>

namespace FitPointsModel {

class TFitPointsService : public AnalysisModel::TBaseAnalysisService {
    TN_CLASS(TFitPointsService, AnalysisModel::TBaseAnalysisService)
public:
    static constexpr const char* AnalysisName = "FitPointsAnalysis";
    static constexpr const char* Description = "Abs Quant/Fit Points";
    static constexpr const char* Category = "Quantification Analysis";
    void AfterConstruction() override;
    static std::vector<std::string> GetAnalysisNames() { return {AnalysisName}; }

    // The header line of the text export: thirteen tab-separated captions.
    static const std::string& HeaderSheet();

protected:
    void RegisterAnalysis() override;
    void UnregisterAnalysis() override;
    void RegisterAnalysisProperties() override;
    void UnregisterAnalysisProperties() override;
};

} // namespace FitPointsModel
