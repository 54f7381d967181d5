/*
 * Holds each pipeline step's input and output data sets by reference, with a new empty set in
 * place of null, and copies single curves out for the steps to work on.
 */
#include "analysis/quantification/fitpoints/uTN3Analysis.h"

namespace FitPointsModel {

using BaseRuntime::CotcDataSet;
using BaseRuntime::ItcDataSet;

void CurveOf(ItcDataSet* set, std::int32_t index, BaseRuntime::TtcDoubleArray& x, BaseRuntime::TtcDoubleArray& y) {
    Rtl::Intf<BaseRuntime::ItcVecFloatPair> pair;
    set->GetItem(index, pair);
    Rtl::Intf<BaseRuntime::ItcVecFloat> xv, yv;
    pair->GetX(xv);
    pair->GetY(yv);
    xv->GetData(x);
    yv->GetData(y);
}

Ttn3_TNAnalysis::Ttn3_TNAnalysis() : FDSIn(CotcDataSet::CreateInstance()), FDSOut(CotcDataSet::CreateInstance()) {}

// Keeps a reference, not a copy, so the caller's later changes to the set are seen here. Null
// becomes an empty set.
void Ttn3_TNAnalysis::SetDSIn(ItcDataSet* value) { FDSIn = value ? Rtl::Intf<ItcDataSet>(value) : CotcDataSet::CreateInstance(); }

void Ttn3_TNAnalysis::SetDSOut(ItcDataSet* value) {
    FDSOut = value ? Rtl::Intf<ItcDataSet>(value) : CotcDataSet::CreateInstance();
}

void Ttn3_TNAnalysis::ClearDSIn() { FDSIn = CotcDataSet::CreateInstance(); }
void Ttn3_TNAnalysis::ClearDSOut() { FDSOut = CotcDataSet::CreateInstance(); }

void Ttn3_TNAnalysis::Clear() {
    ClearDSIn();
    ClearDSOut();
}

} // namespace FitPointsModel
