#pragma once
// What other packages ask of an analysis pane: whether the user may edit the analysis it shows.

#include "platform/rtl/Interface.h"

namespace AnalysisPanes {

struct IBaseAnalysisPane : Rtl::IInterface {
    TN_INTERFACE(IBaseAnalysisPane, "{0B7E2C41-6A3D-4E58-9F12-C8D4A1B36E70}");
    virtual bool GetEditAnalysis() = 0;
};

} // namespace AnalysisPanes
