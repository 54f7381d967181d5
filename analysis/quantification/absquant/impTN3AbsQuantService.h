#pragma once
// The analysis type "Legacy Absolute Quantification Analysis" ("Abs Quant/2nd Derivative Max") and its service
// ("KORAL_TN3AbsQuantService"): once all services are loaded it registers the quantification classes and
// properties, the analysis class and type under "Quantification Analysis", the two style sheets of the text
// export and the sample-editor columns; at unloading it takes them back.

#include "analysis/framework/impBaseAnalysisService.h"
#include "analysis/quantification/absquant/impZDQuantAnalysis.h"
#include "foundation/framework/services/uServiceForward.h"

#include <string>
#include <vector>

namespace AbsQuantModel {

// The class the analysis type creates; its class name keys the export's style sheets.
class TTN3AbsQuantAnalysis : public TEMQuantAnalysis {
    TN_CLASS(TTN3AbsQuantAnalysis, TEMQuantAnalysis)
};

class TTN3AbsQuantService : public AnalysisModel::TBaseAnalysisService, public ITN3AbsQuantService {
    TN_CLASS(TTN3AbsQuantService, AnalysisModel::TBaseAnalysisService, ITN3AbsQuantService)
    TN_FORWARD_ISERVICE(AnalysisModel::TBaseAnalysisService)
public:
    static constexpr const char* AnalysisName = "Legacy Absolute Quantification Analysis";
    static constexpr const char* Description = "Abs Quant/2nd Derivative Max";
    static constexpr const char* Category = "Quantification Analysis";
    static constexpr const char* ColumnPrefix = "Abs Quant";
    void AfterConstruction() override;
    static std::vector<std::string> GetAnalysisNames() { return {Description, AnalysisName}; }

    // The header line of the text export: thirteen tab-separated captions.
    static const std::string& HeaderSheet();

protected:
    void RegisterAnalysis() override;
    void UnregisterAnalysis() override;
    void RegisterAnalysisProperties() override;
    void UnregisterAnalysisProperties() override;
};

} // namespace AbsQuantModel
