#pragma once
// General fitting routines: a downhill-simplex minimiser (Amoeba, AmoebaEasy), a Levenberg-Marquardt
// least-squares fitter (TMarquardt, driven by Marquardt), straight-line least squares (LinearRegression), the
// line through two points (TwoPointRegression) and Pearson's correlation coefficient (PearsonsR). All values are
// doubles; floating-point faults (invalid operation, division by zero, overflow) raise the platform's errors.
// The fitter writes its progress to the global log (tcLog.h).

#include "foundation/util/arrays/tcUtil.h"
#include "platform/rtl/Object.h"

#include <cstdint>
#include <functional>
#include <span>

namespace BaseRuntime {

// The function a simplex minimises, at the point P.
using TAmoebaFunction = std::function<double(const TtcDoubleArray& p)>;
// Fills YModel (as long as X when called) with the model's values at every X for the parameters A.
using TMarquardtModel = std::function<void(std::span<const double> x, TtcDoubleArray& yModel, std::span<const double> a)>;

// Levenberg-Marquardt fit of a model to (X, Y) with a standard error per Y value. Set up with the setters, then
// Fit; the fitted parameters are in Parameters. Derivatives are numerical: forward differences with a relative
// step of 1e-3, or central ones.
class TMarquardt : public Rtl::TObject {
    TN_CLASS(TMarquardt, Rtl::TObject)
public:
    TMarquardt() = default;

    // A value <= 0 means 1e-10.
    void SetTolerance(double value);
    // A value <= 0 means 100.
    void SetMaxIterations(std::int32_t value);
    // Once the other axis is set, a different point count raises Rtl::Exception "TMarquardt.SetX: There are <n>
    // points in the X data but <m> in the Y data." (SetY alike).
    void SetX(const TtcDoubleArray& x);
    void SetY(const TtcDoubleArray& y);
    // Parameters of exactly 0 start at 1e-10 (the derivatives step relative to the value).
    void SetParameters(const TtcDoubleArray& a);
    // Empty or all exactly 0: every point gets error 1 and the result is true ("equally distributed");
    // otherwise the errors are kept and the result is false.
    bool SetErrors(const TtcDoubleArray& errors);
    void SetModel(TMarquardtModel model) { FModel = std::move(model); }
    void SetCentralDifferences(bool value) { FCentralDifferences = value; }

    // Iterates from Parameters until the chi-square stops falling (relative change below Tolerance, absolute
    // when chi-square is below 1e-10), the damping factor reaches 1e20 or Iterations passes MaxIterations. A
    // step whose matrix cannot be inverted is rejected (the damping grows tenfold); errors of the model, of the
    // error values (a standard error of 0, too few errors) and floating-point faults end the fit by raising,
    // with the last accepted parameters in Parameters.
    void Fit();
    // MaxIterations >= Iterations.
    bool WithinIterationLimit() const { return FMaxIterations >= FIterations; }

    double ChiSquare() const { return FChiSquare; }
    double Tolerance() const { return FTolerance; }
    const TtcDoubleArray& Errors() const { return FErrors; }
    std::int32_t Iterations() const { return FIterations; }
    std::int32_t MaxIterations() const { return FMaxIterations; }
    std::int32_t PointCount() const { return FPointCount; }
    std::int32_t ParamCount() const { return FParamCount; }
    const TtcDoubleArray& XData() const { return FXData; }
    const TtcDoubleArray& YData() const { return FYData; }
    double SavedChiSquare() const { return FSavedChiSquare; }
    const TtcDoubleArray& Parameters() const { return FParameters; }
    bool CentralDifferences() const { return FCentralDifferences; }

private:
    // The curvature matrix, the gradient vector and ChiSquare at the parameters A.
    void ComputeCoefficients(const TtcDoubleArray& a, TtcFloatMatrix& alpha, TtcDoubleArray& beta);
    TtcDoubleArray EvaluateModel(const TtcDoubleArray& a);
    // The trial's chi-square does not exceed the saved one by Tolerance or more.
    bool StepAccepted() const { return FChiSquare - FSavedChiSquare < FTolerance; }

    double FChiSquare = 0;
    double FTolerance = 1e-10;
    TtcDoubleArray FErrors;
    std::int32_t FIterations = 0;
    std::int32_t FMaxIterations = 0;
    std::int32_t FPointCount = 0;
    std::int32_t FParamCount = 0;
    TtcDoubleArray FXData;
    TtcDoubleArray FYData;
    TMarquardtModel FModel;
    double FSavedChiSquare = 0;
    TtcDoubleArray FParameters;
    bool FCentralDifferences = false;
};

namespace tcBestFit {

// The downhill simplex method of Nelder and Mead. Simplex holds n + 1 vertices of n coordinates (assertion);
// Values[i] must hold Func(Simplex[i]) on entry. True when the values of the highest and lowest vertex agree
// to the relative tolerance FTol: then the best vertex is Simplex[0] with its value in Values[0]. False when
// 1000 x (number of values) evaluations were made first (the best vertex is then not moved to 0). Evaluations
// counts the calls of Func made here. Errors raised by Func propagate.
bool Amoeba(TtcFloatMatrix& simplex, TtcDoubleArray& values, double fTol, const TAmoebaFunction& func,
            std::int32_t& evaluations);
// Amoeba from the start simplex X, X + Step e_1, ..., X + Step e_n, whose values it evaluates itself (counted in
// Evaluations). X receives the best vertex found, also when the evaluation limit ended the search (then the
// result is false). An empty X gives false at once.
bool AmoebaEasy(TtcDoubleArray& x, double step, double fTol, const TAmoebaFunction& func, std::int32_t& evaluations);
// Least squares Y = Slope X + Intercept. False, with the outputs 0 and ResidualSS 1.7e308, for arrays of
// different length, fewer than two points, or points whose X values or Y values are all equal.
bool LinearRegression(std::span<const double> x, std::span<const double> y, double& slope, double& intercept,
                      double& meanX, double& meanY, double& residualSS);
// The line through (X1, Y1) and (X2, Y2). The means are set first; X1 = X2 raises Rtl::EOverflow
// "TwoPointRegression: Vertical line." with Slope and Intercept untouched.
void TwoPointRegression(double x1, double x2, double y1, double y2, double& slope, double& intercept, double& meanX,
                        double& meanY);
// Pearson's correlation coefficient; 0 for arrays of different length, empty arrays, or all X or all Y equal.
double PearsonsR(std::span<const double> x, std::span<const double> y);
// Fits Model to (X, Y) with the standard errors Errors (empty or all 0: equal weights) from the start parameters
// A, which receive the last accepted parameters in every case. True when the fit ended within the iteration
// limit without an error. Tol <= 0 means 1e-10, MaxIterations <= 0 means 100. X and Y of different lengths
// raise; every other error inside the fit is swallowed and gives false.
bool Marquardt(const TMarquardtModel& model, const TtcDoubleArray& x, const TtcDoubleArray& y,
               const TtcDoubleArray& errors, TtcDoubleArray& a, double tol, bool centralDifferences,
               std::int32_t maxIterations);

} // namespace tcBestFit
} // namespace BaseRuntime
