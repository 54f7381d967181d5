#pragma once
// The standard-curve fit through StdCurveFit15: the arrays go to the library as rows (concentrations as their
// base-10 logarithms unless given so), in one exchange under the matrix bridge's lock, and the eight outputs come
// back. Any non-empty error output fails the calculation and leaves the earlier results as they were.

#include "analysis/quantification/quant/intStdCurveAlgorithm.h"
#include "model/samples/impColorCompAlgorithms.h"

namespace QuantModel {

class TStdCurveAlgorithm : public BaseModel::TEMAlgorithm, public IStdCurveAlgorithm {
    TN_CLASS(TStdCurveAlgorithm, BaseModel::TEMAlgorithm, IStdCurveAlgorithm)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    std::vector<double> GetCalculatedConcentrations() override { return FCalculatedConcentrations; }
    std::vector<double> GetEfficiencies() override { return FEfficiencies; }
    std::vector<bool> GetExtrapolated() override { return FExtrapolated; }
    double GetFitError() override { return FFitError; }
    double GetLinkConc() override { return FLinkConc; }
    double GetSlope() override { return FSlope; }
    double GetYIntercept() override { return FYIntercept; }
    void SetAnchorCrossingPoints(const std::vector<double>& value) override { FAnchorCrossingPoints = value; }
    void SetAnchorConcentrations(const std::vector<double>& value) override { FAnchorConcentrations = value; }
    void SetConcentrationAlreadyLog(bool value) override { FConcentrationAlreadyLog = value; }
    void SetCrossingPointsToCalculate(const std::vector<double>& value) override { FCrossingPointsToCalculate = value; }
    void SetKnownCrossingPoints(const std::vector<double>& value) override { FKnownCrossingPoints = value; }
    void SetKnownConcentrations(const std::vector<double>& value) override { FKnownConcentrations = value; }
    void SetMethod(TStdCurveMethod value) override { FMethod = value; }

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    std::vector<double> FKnownCrossingPoints;
    std::vector<double> FKnownConcentrations;
    std::vector<double> FCrossingPointsToCalculate;
    std::vector<double> FAnchorCrossingPoints;
    std::vector<double> FAnchorConcentrations;
    TStdCurveMethod FMethod = scmNonLinear;
    bool FConcentrationAlreadyLog = false;
    std::vector<double> FCalculatedConcentrations;
    std::vector<double> FEfficiencies;
    std::vector<bool> FExtrapolated;
    double FFitError = 0;
    double FLinkConc = 0;
    double FSlope = 0;
    double FYIntercept = 0;
};

} // namespace QuantModel
