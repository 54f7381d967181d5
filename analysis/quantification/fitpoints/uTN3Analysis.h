#pragma once
// The step base of the fit-points pipeline: every step turns its input data set into its output data set. Steps
// hand data sets on by reference, so one step's output may be the very object that is the next step's input.

#include "foundation/util/numerics/tcData.h"
#include "platform/rtl/Classes.h"

#include <cstdint>

namespace FitPointsModel {

enum Ttn3_XAxis : std::uint8_t { xaTime, xaTemperature, xaCycles, xaCalculated, xaNothing, xaUnknown };

// The x and y values of curve Index of the set, as copies.
void CurveOf(BaseRuntime::ItcDataSet* set, std::int32_t index, BaseRuntime::TtcDoubleArray& x,
             BaseRuntime::TtcDoubleArray& y);

class Ttn3_TNAnalysis : public Rtl::TInterfacedObject {
    TN_CLASS(Ttn3_TNAnalysis, Rtl::TInterfacedObject)
public:
    Ttn3_TNAnalysis();
    // A missing data set is replaced by a new empty one.
    virtual void SetDSIn(BaseRuntime::ItcDataSet* value);
    void SetDSOut(BaseRuntime::ItcDataSet* value);
    const Rtl::Intf<BaseRuntime::ItcDataSet>& GetDSIn() const { return FDSIn; }
    const Rtl::Intf<BaseRuntime::ItcDataSet>& GetDSOut() const { return FDSOut; }
    void ClearDSIn();
    void ClearDSOut();
    virtual void Clear();
    virtual void Calc() {}

protected:
    Rtl::Intf<BaseRuntime::ItcDataSet> FDSIn;
    Rtl::Intf<BaseRuntime::ItcDataSet> FDSOut;
};

} // namespace FitPointsModel
