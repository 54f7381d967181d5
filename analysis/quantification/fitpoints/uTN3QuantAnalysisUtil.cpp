/*
 * Gives each analysis step a fresh result array, one unknown crossing point per record, so nothing
 * from an earlier run carries over.
 */
#include "analysis/quantification/fitpoints/uTN3QuantAnalysisUtil.h"

namespace FitPointsModel {

void InitCrossingPoints(Ttn3_CrossingPoints& cps, std::int32_t n) {
    // The array type is shared by reference, so a new one is made first and holders of the old
    // results keep them.
    cps = Ttn3_CrossingPoints();
    cps.SetLength(n);
    for (Ttn3_CrossingPoint& cp : cps) {
        cp = Ttn3_CrossingPoint();
        cp.Status = {cpsUnknown};
        cp.Diagnosis.M1.SetLength(11);
        cp.Diagnosis.M2.SetLength(11);
    }
}

} // namespace FitPointsModel
