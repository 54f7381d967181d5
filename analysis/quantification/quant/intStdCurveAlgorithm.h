#pragma once
// The standard-curve fit as an algorithm object (alias "StdCurveAlgorithm"): Cp against log concentration of the
// standards, optionally anchored by standards of the present run, by one of three methods; the concentrations of
// the Cps to calculate come back on the linear scale with the fit's statistics and extrapolation flags.

#include "analysis/quantification/quant/intStdCurve.h"
#include "model/samples/intZDAlgorithm.h"

#include <vector>

namespace QuantModel {

struct IStdCurveAlgorithm : BaseModel::IEMAlgorithm {
    TN_INTERFACE(IStdCurveAlgorithm, "{5F0B3D86-2A71-4E9C-8B45-D16E7C09A3F2}");
    virtual std::vector<double> GetCalculatedConcentrations() = 0;
    virtual std::vector<double> GetEfficiencies() = 0;
    virtual std::vector<bool> GetExtrapolated() = 0;
    virtual double GetFitError() = 0;
    virtual double GetLinkConc() = 0;
    virtual double GetSlope() = 0;
    virtual double GetYIntercept() = 0;
    virtual void SetAnchorCrossingPoints(const std::vector<double>& value) = 0;
    virtual void SetAnchorConcentrations(const std::vector<double>& value) = 0;
    virtual void SetConcentrationAlreadyLog(bool value) = 0;
    virtual void SetCrossingPointsToCalculate(const std::vector<double>& value) = 0;
    virtual void SetKnownCrossingPoints(const std::vector<double>& value) = 0;
    virtual void SetKnownConcentrations(const std::vector<double>& value) = 0;
    virtual void SetMethod(TStdCurveMethod value) = 0;
};

} // namespace QuantModel
