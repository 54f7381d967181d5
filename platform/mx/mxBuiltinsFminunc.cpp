// The unconstrained quasi-Newton minimiser: BFGS on the inverse Hessian, a forward-difference gradient and a
// backtracking line search that takes a quadratic model first and cubic ones after. Every evaluation counts
// against the limit, so a NaN or infinite objective can end a search early but never stretch it.

#include "platform/mx/mx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace MxBuiltinsFminunc {

namespace {

using TVec = std::vector<double>;

// Thrown by Eval and caught in Run, so running out of evaluations leaves a gradient or line search
// from any depth without a status to pass back.
struct TLimitReached {};

// A NaN field means the option is not set and takes the fallback, just as a null options pointer
// does for all of them.
double Option(const mclFminOrvaneOptions* o, double mclFminOrvaneOptions::*field, double fallback) {
    if (!o) return fallback;
    const double v = o->*field;
    return std::isnan(v) ? fallback : v;
}

double InfNorm(const TVec& v) {
    double m = 0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

double Dot(const TVec& a, const TVec& b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// One object serves one minimisation: Evals is not reset by Run, so a second Run would go on
// spending the same budget.
class TSearch {
public:
    TSearch(mclObjectiveFcn f, void* data, mwSize n, const mclFminOrvaneOptions* o)
        : F(f), Data(data), N(n), MaxIter(Option(o, &mclFminOrvaneOptions::MaxIter, 400)),
          MaxEvals(Option(o, &mclFminOrvaneOptions::MaxFunEvals, 100.0 * static_cast<double>(n))),
          TolX(Option(o, &mclFminOrvaneOptions::TolX, 1e-6)), TolFun(Option(o, &mclFminOrvaneOptions::TolFun, 1e-6)) {}

    double Eval(const TVec& x) {
        // The test comes before the call, so the count cannot pass the limit: with a limit of 300,
        // call 300 runs and call 301 throws.
        if (static_cast<double>(Evals) >= MaxEvals) throw TLimitReached{};
        ++Evals;
        return F(x.data(), Data);
    }

    // Forward differences, each step relative to the coordinate's size; false when a difference is not finite.
    bool Gradient(const TVec& x, double fx, TVec& g) {
        // About 1.5e-8, the usual balance for forward differences between truncation error, which
        // grows with the step, and rounding error, which grows as it shrinks.
        const double root = std::sqrt(std::numeric_limits<double>::epsilon());
        TVec t = x;
        for (mwSize i = 0; i < N; ++i) {
            double h = root * std::max(std::fabs(x[i]), 1.0);
            // For x[i] = 1000 the step is about 1.5e-5; for 1e8 it would be about 1.5 and is cut
            // to 0.1.
            h = std::min(std::max(h, 1e-8), 0.1);
            t[i] = x[i] + h;
            h = t[i] - x[i]; // the step as represented
            const double ft = Eval(t);
            // Put back before the next coordinate, so each difference moves one coordinate only. A
            // full gradient costs N evaluations.
            t[i] = x[i];
            g[i] = (ft - fx) / h;
            if (!std::isfinite(g[i])) return false;
        }
        return true;
    }

    // Backtracking along d from x (objective fx, slope gd < 0): the accepted step length, or 0 when none lowers
    // the objective enough before the step falls below what the tolerance resolves.
    double LineSearch(const TVec& x, double fx, const TVec& d, double gd, double alpha, double& fNew, TVec& xNew) {
        const double dn = InfNorm(d);
        double aPrev = 0, fPrev = 0;
        bool first = true;
        for (;;) {
            for (mwSize i = 0; i < N; ++i) xNew[i] = x[i] + alpha * d[i];
            fNew = Eval(xNew);
            // Sufficient decrease: with fx = 10, gd = -4 and alpha = 1, the trial must reach
            // 9.9996 or less. On acceptance xNew and fNew already hold the new point.
            if (std::isfinite(fNew) && fNew <= fx + 1e-4 * alpha * gd) return alpha;
            double next;
            if (!std::isfinite(fNew)) {
                next = 0.1 * alpha;
            } else if (first) {
                // The minimum of the parabola through fx, the slope gd and fNew. With fx = 10, gd
                // = -4, alpha = 1 and fNew = 12 it is 4 / 12, about 0.33. The divisor is positive
                // because the trial was just rejected.
                next = -gd * alpha * alpha / (2 * (fNew - fx - gd * alpha));
            } else {
                // Cubic through f(0), f'(0), f(alpha) and f(aPrev).
                const double r1 = fNew - fx - gd * alpha, r2 = fPrev - fx - gd * aPrev;
                const double a = (r1 / (alpha * alpha) - r2 / (aPrev * aPrev)) / (alpha - aPrev);
                const double b = (-aPrev * r1 / (alpha * alpha) + alpha * r2 / (aPrev * aPrev)) / (alpha - aPrev);
                // Without a cubic term the model is a parabola, and the general formula would
                // divide by zero.
                if (a == 0) {
                    next = -gd / (2 * b);
                } else {
                    const double disc = b * b - 3 * a * gd;
                    next = disc < 0 ? 0.5 * alpha : (-b + std::sqrt(disc)) / (3 * a);
                }
            }
            // After a NaN or infinite trial, fPrev spoils the cubic's coefficients; the step is
            // then simply halved.
            if (!std::isfinite(next)) next = 0.5 * alpha;
            // Keeping the new step between a tenth and a half of the old one makes the loop shrink
            // steadily, whatever the model proposes.
            next = std::min(std::max(next, 0.1 * alpha), 0.5 * alpha);
            aPrev = alpha;
            fPrev = fNew;
            alpha = next;
            first = false;
            // alpha * dn is the largest move of any coordinate; with TolX = 1e-6 the search gives
            // up below 1e-12. xNew and fNew then hold a rejected trial, which the caller must not
            // take over.
            if (alpha * dn < 1e-3 * TolX * 1e-3) return 0;
        }
    }

    // Minimises in place: x0 is both start and result. Returns 1 when converged or no further
    // descent is found, 0 when a limit is reached, and -1 when the objective or a gradient
    // difference is not finite.
    int Run(double* x0, double* fval, int* iterations) {
        TVec x(x0, x0 + N), g(N), gNew(N), d(N), xNew(N), s(N), y(N), Hy(N);
        TVec H(N * N, 0.0);
        const auto identity = [&] {
            std::fill(H.begin(), H.end(), 0.0);
            for (mwSize i = 0; i < N; ++i) H[i * N + i] = 1;
        };
        identity();
        int flag = 0, iter = 0;
        double fx = 0;
        // Stays false if the evaluation limit stops even the first call; fval is then NaN.
        bool haveF = false;
        try {
            fx = Eval(x);
            haveF = true;
            if (!std::isfinite(fx)) {
                flag = -1;
            } else if (!Gradient(x, fx, g)) {
                flag = -1;
            } else {
                bool fresh = true; // H is the identity: the first step is scaled to the gradient
                for (;;) {
                    // Must precede the step scaling below, which divides by this norm.
                    if (InfNorm(g) == 0) {
                        flag = 1;
                        break;
                    }
                    if (static_cast<double>(iter) >= MaxIter) {
                        flag = 0;
                        break;
                    }
                    for (mwSize i = 0; i < N; ++i) {
                        double v = 0;
                        for (mwSize j = 0; j < N; ++j) v -= H[i * N + j] * g[j];
                        d[i] = v;
                    }
                    double gd = Dot(g, d);
                    // Written as a negation so that a NaN slope also leads to the restart.
                    if (!(gd < 0)) { // not downhill: start again from the steepest descent
                        identity();
                        fresh = true;
                        for (mwSize i = 0; i < N; ++i) d[i] = -g[i];
                        gd = Dot(g, d);
                    }
                    // On a fresh start no coordinate moves by more than 1 at first: a largest
                    // gradient element of 50 gives alpha0 = 0.02. Once H holds curvature, the full
                    // step is tried first.
                    const double alpha0 = fresh ? std::min(1.0, 1.0 / InfNorm(g)) : 1.0;
                    double fNew = 0;
                    const double alpha = LineSearch(x, fx, d, gd, alpha0, fNew, xNew);
                    ++iter;
                    if (alpha == 0) {
                        if (!fresh) { // the curvature model failed: one more try along the gradient
                            // The line search changed only xNew and fNew, so x, fx and g still
                            // belong together and the loop can go round again. The retry counts as
                            // another iteration.
                            identity();
                            fresh = true;
                            continue;
                        }
                        flag = 1;
                        break;
                    }
                    for (mwSize i = 0; i < N; ++i) s[i] = xNew[i] - x[i];
                    const double df = fx - fNew;
                    x = xNew;
                    fx = fNew;
                    // Both the step and the change in value must be small, so a short step on a
                    // steep slope does not end the search. The 1e-300 keeps the value bound above
                    // zero when fx is 0.
                    if (InfNorm(s) < TolX * std::max(1.0, InfNorm(x)) && std::fabs(df) < TolFun * std::max(std::fabs(fx), 1e-300)) {
                        flag = 1;
                        break;
                    }
                    if (!Gradient(x, fx, gNew)) {
                        flag = -1;
                        break;
                    }
                    for (mwSize i = 0; i < N; ++i) y[i] = gNew[i] - g[i];
                    g = gNew;
                    const double sy = Dot(s, y);
                    // Only clearly positive curvature is used, as it keeps H positive definite and
                    // the next direction downhill. Otherwise H stays as it is.
                    if (sy > 1e-12 * std::sqrt(Dot(s, s) * Dot(y, y))) {
                        if (fresh) { // scale the identity to the curvature seen along the first step
                            // In one dimension, s = 0.5 and y = 2 give 1 / 4 = 0.25, the inverse
                            // of the second derivative y / s = 4.
                            const double scale = sy / Dot(y, y);
                            for (double& h : H) h *= scale;
                        }
                        // H = (I - rho s y') H (I - rho y s') + rho s s'
                        const double rho = 1 / sy;
                        // H * y is finished before H is changed, since the update below needs the
                        // old product. Expanding the formula this way relies on H being symmetric
                        // and avoids matrix products.
                        for (mwSize i = 0; i < N; ++i) {
                            double v = 0;
                            for (mwSize j = 0; j < N; ++j) v += H[i * N + j] * y[j];
                            Hy[i] = v;
                        }
                        const double yHy = Dot(y, Hy);
                        for (mwSize i = 0; i < N; ++i)
                            for (mwSize j = 0; j < N; ++j)
                                H[i * N + j] += -rho * (Hy[i] * s[j] + s[i] * Hy[j]) +
                                                (rho * rho * yHy + rho) * s[i] * s[j];
                        fresh = false;
                    }
                }
            }
        } catch (const TLimitReached&) {
            // x and fx are replaced together only after an accepted step, so they still describe
            // the last accepted point, not the trial that was cut short.
            flag = 0;
        }
        std::memcpy(x0, x.data(), N * sizeof(double));
        if (fval) *fval = haveF ? fx : std::numeric_limits<double>::quiet_NaN();
        if (iterations) *iterations = iter;
        return flag;
    }

    mclObjectiveFcn F;
    void* Data;
    mwSize N;
    double MaxIter, MaxEvals, TolX, TolFun;
    long Evals = 0;
};

// Holds borrowed pointers only; the name, the routine and x0 must outlive the search.
struct TByName {
    mlxFunctionPtr Fun;
    mxArray* Shape; // x0, whose shape every trial point takes
    const char* Name;
};

// Adapts a routine taking arrays to the plain objective signature, with this struct passed through
// data. A context for each evaluation keeps temporaries from piling up over hundreds of calls.
double CallByName(const double* x, void* data) {
    auto* d = static_cast<TByName*>(data);
    mlfEnterNewContext(0, 0);
    double v = 0;
    try {
        // Temporaries of this context: restoring it frees them.
        mxArray* xa = mxDuplicateArray(d->Shape);
        std::memcpy(mxGetPr(xa), x, mxGetNumberOfElements(xa) * sizeof(double));
        mxArray* out[1] = {nullptr};
        mxArray* in[2] = {xa, mclCreateEmptyArray()};
        d->Fun(1, out, 2, in);
        if (!out[0] || mxGetNumberOfElements(out[0]) != 1 || !mxIsDouble(out[0])) {
            mxDestroyArray(out[0]);
            mlfError((std::string("fminOrvane: the objective ") + d->Name + " must return a real scalar.").c_str());
        }
        v = mxGetScalar(out[0]);
        mxDestroyArray(out[0]);
    } catch (...) {
        // An error must restore the context too, or enter and restore calls would no longer pair
        // up.
        mlfRestorePreviousContext(0, 0);
        throw;
    }
    mlfRestorePreviousContext(0, 0);
    return v;
}

} // namespace

} // namespace MxBuiltinsFminunc

extern "C" {

int mclFminOrvane(mclObjectiveFcn f, void* data, mwSize n, double* x, const mclFminOrvaneOptions* options,
                  double* fval, int* iterations, int* funcCount) {
    MxBuiltinsFminunc::TSearch s(f, data, n, options);
    const int flag = s.Run(x, fval, iterations);
    // Read from the object after Run, so it includes the evaluations spent on gradients and
    // rejected steps.
    if (funcCount) *funcCount = static_cast<int>(s.Evals);
    return flag;
}

mxArray* mclFminOrvaneByName(mxArray** fval, mxArray** exitflag, mxArray** output, const char* fun, mxArray* x0) {
    using namespace MxBuiltinsFminunc;
    if (!fun || !*fun) mlfError("fminOrvane: no objective named.");
    if (!x0 || !mxIsDouble(x0) || mxIsEmpty(x0)) mlfError("fminOrvane: X0 must be a non-empty double array.");
    // Looked up once: every evaluation of this minimisation calls the same entry.
    const mlfFunctionTableEntry* e = mclFindRoutine(fun);
    if (!e || !e->function) mlfError((std::string("Undefined function '") + fun + "'.").c_str());
    TByName d{e->function, x0, fun};
    // The search overwrites its start point, so it works on a copy; x0 stays intact and also
    // serves as the shape for every trial.
    mxArray* x = mxDuplicateArray(x0);
    double fv = 0;
    int iterations = 0, count = 0;
    int flag = 0;
    try {
        // Null options select the defaults: 400 iterations, 100 evaluations per unknown and
        // tolerances of 1e-6.
        flag = mclFminOrvane(CallByName, &d, mxGetNumberOfElements(x0), mxGetPr(x), nullptr, &fv, &iterations, &count);
    } catch (...) {
        // The copy belongs to this function until it is returned, so an error from the objective
        // has to free it here.
        mxDestroyArray(x);
        throw;
    }
    if (fval) *fval = mlfScalar(fv);
    if (exitflag) *exitflag = mlfScalar(flag);
    if (output) {
        mxArray* s = nullptr;
        mlfSetField(&s, "iterations", mlfScalar(iterations));
        mlfSetField(&s, "funcCount", mlfScalar(count));
        mlfSetField(&s, "algorithm", mxCreateString("medium-scale: Quasi-Newton line search"));
        *output = mlfReturnValue(s);
    }
    return x;
}

} // extern "C"
