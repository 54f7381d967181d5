/*
 * Checks at compile time that four amplification enums take one byte, and decides whether a run
 * program can serve a quantification analysis.
 */
#include "analysis/framework/intCycling.h"

#include "model/intRun.h"

#include <type_traits>

namespace AnalysisModel {

static_assert(sizeof(TCyclingCalcMode) == 1 && sizeof(TPCRDetectorCall) == 1 && sizeof(TCpState) == 1 &&
              sizeof(TCrossingPointStatus) == 1);

bool ValidQuantProgram(BaseModel::IEMRunProgram* program) {
    return program && program->GetAnalysisMode() == "Quantification" && program->GetHasAcquisitions();
}

} // namespace AnalysisModel
