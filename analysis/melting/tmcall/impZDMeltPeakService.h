#pragma once
// The service of the "Tm Calling" analysis ("KORAL_MeltPeakService"): once all services are loaded it registers
// the analysis class, its analysis type under "Melting Curve Analysis" and the two style sheets of its text
// export; at unloading it takes them back.

#include "analysis/framework/impBaseAnalysisService.h"
#include "analysis/melting/tmcall/intZDMeltPeakAnalysis.h"
#include "foundation/framework/services/uServiceForward.h"

#include <string>
#include <vector>

namespace TmCallModel {

class TEMMeltPeakService : public AnalysisModel::TBaseAnalysisService, public IEMMeltPeakService {
    TN_CLASS(TEMMeltPeakService, AnalysisModel::TBaseAnalysisService, IEMMeltPeakService)
    TN_FORWARD_ISERVICE(AnalysisModel::TBaseAnalysisService)
public:
    static constexpr const char* AnalysisName = "Tm Peak Analysis";
    static constexpr const char* Category = "Melting Curve Analysis";
    void AfterConstruction() override;
    std::vector<std::string> GetAnalysisNames() { return {AnalysisName}; }

    // The text export's style sheets: the header line and one line per analysis sample.
    static const std::string& HeaderSheet();
    static const std::string& RowSheet();

protected:
    void RegisterAnalysis() override;
    void UnregisterAnalysis() override;
};

} // namespace TmCallModel
