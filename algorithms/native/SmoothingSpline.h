#pragma once
// The natural cubic smoothing spline of generalized cross-validatory spline smoothing in its mode with a
// prescribed smoothing parameter p: the cubic spline g with knots at the data abscissae that minimises
//   sum of w(i) (y(i) - g(x(i)))^2 + p * integral of g''(x)^2,
// natural (g'' = 0 at both ends, linear beyond them). p = 0 interpolates.

#include <vector>

namespace NativeMath {

class TSmoothingSpline {
public:
    // False (and a spline of zeros) when fewer than 1 point is given, x is not strictly increasing, p is
    // negative or not finite, or a weight is not positive.
    bool Fit(const double* x, const double* y, int n, double p, const double* w = nullptr);
    // The spline's value (derivative 0 to 3) at t.
    double Value(double t, int derivative = 0) const;
    // Values at the knots.
    const std::vector<double>& KnotValues() const { return FG; }

private:
    std::vector<double> FX, FG, FGamma; // knots, values and second derivatives at the knots
    mutable int FHint = 0;
};

// The natural interpolating cubic spline's second derivatives at the knots for the values g.
void NaturalSecondDerivatives(const double* x, const double* g, int n, std::vector<double>& gamma);

} // namespace NativeMath

extern "C" {
// The package's two routines, called with every argument by address. The coefficients C that gcvspl_ fills and
// splder_ reads are the spline's values at the knots (N per data column). Modes |MD| = 2 (prescribed p)
// with half-order M = 2 are supported; IER: 0 done, 1 bad sizes, 2 knots not strictly increasing or a weight
// not positive, 3 another mode or order.
void gcvspl_(const double* X, const double* Y, const int* NY, const double* WX, const double* WY, const int* M,
             const int* N, const int* K, const int* MD, const double* VAL, double* C, const int* NC, double* WK,
             int* IER);
double splder_(const int* IDER, const int* M, const int* N, const double* T, const double* X, const double* C,
               int* L, double* Q);
}
