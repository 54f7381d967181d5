// The Nelder-Mead simplex search as GNU Octave's fminsearch runs it (N. J. Higham's direct search): a regular
// start simplex scaled by the largest start value, reflection 1, expansion 2, contraction 1/2 and shrink 1/2, the
// vertices kept in descending order of the negated objective (a stable ascending sort, reversed), and its three
// stopping tests. Following its order of operations keeps results equal to its own to rounding.

#include "platform/mx/mx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace MxBuiltinsFminsearch {

namespace {

// Ascending with NaN last, equal values in their order; then reversed: descending, and of equal values the later
// first. The simplex is small and nearly in order after each pass, so an insertion sort in place does it. The
// vertices stay where they are: the sort moves their places in the order (at), which the values decide alone.
bool Less(double a, double b) {
    if (std::isnan(b)) return !std::isnan(a);
    return a < b;
}

template <std::size_t N> void SortDescending(std::vector<double>& f, std::vector<std::size_t>& at, std::size_t count) {
    const std::size_t m = (N ? N : count) + 1;
    for (std::size_t i = 1; i < m; ++i) {
        const double fi = f[i];
        const std::size_t ai = at[i];
        std::size_t k = i;
        for (; k > 0 && !Less(fi, f[k - 1]); --k) {
            f[k] = f[k - 1];
            at[k] = at[k - 1];
        }
        f[k] = fi;
        at[k] = ai;
    }
}

double Option(const mclFminsearchOptions* o, double mclFminsearchOptions::*field, double fallback) {
    if (!o) return fallback;
    const double v = o->*field;
    return std::isnan(v) ? fallback : v;
}

struct TByName {
    const char* Fun;
    mxArray* Shape; // x0, whose shape every trial point takes
};

double CallByName(const double* x, void* data) {
    auto* d = static_cast<TByName*>(data);
    mlfEnterNewContext(0, 0);
    double v = 0;
    try {
        mxArray* xa = mxDuplicateArray(d->Shape);
        std::memcpy(mxGetPr(xa), x, mxGetNumberOfElements(xa) * sizeof(double));
        mxArray* out[1] = {nullptr};
        mxArray* in[1] = {xa};
        mclFeval(d->Fun, 1, out, 1, in);
        if (!out[0] || mxGetNumberOfElements(out[0]) != 1 || !mxIsDouble(out[0]))
            mlfError("fminsearch: the objective must return a real scalar.");
        v = mxGetScalar(out[0]);
        mxDestroyArray(out[0]);
    } catch (...) {
        mlfRestorePreviousContext(0, 0);
        throw;
    }
    mlfRestorePreviousContext(0, 0);
    return v;
}

double FieldOr(mxArray* options, const char* name) {
    if (!options || mxIsEmpty(options) || !mxIsStruct(options)) return std::nan("");
    const mxArray* v = mxGetField(options, 0, name);
    if (!v || mxIsEmpty(v)) return std::nan("");
    if (!mxIsDouble(v) || mxGetNumberOfElements(v) != 1)
        mlfError((std::string("fminsearch: the option ") + name + " must be a scalar.").c_str());
    return mxGetScalar(v);
}

// The search itself; N is the number of unknowns when the caller's is one the library has a build for (the loops
// then have fixed lengths), 0 otherwise. The arithmetic is the same either way.
template <std::size_t N>
int Search(mclObjectiveFcn fun, void* data, mwSize count, double* x, double tol, double tolF, double maxFun,
           double maxIter, double* fval, int* iterations, int* funcCount) {
    const mwSize n = N ? N : count;
    const double dn = static_cast<double>(n);
    const double dirn = -1;
    // V holds the n + 1 vertices by columns, the one in place j of the order at column at[j]; f the negated
    // objective of the vertex in place j.
    std::vector<double> V((n + 1) * n, 0.0), f(n + 1, 0.0), trial(n);
    std::vector<std::size_t> at(n + 1);
    for (mwSize j = 0; j <= n; ++j) at[j] = j;
    const auto vertex = [&](mwSize j) { return &V[at[j] * n]; };
    auto eval = [&](const double* v) { return dirn * fun(v, data); };
    std::memcpy(V.data(), x, n * sizeof(double));
    f[0] = eval(x);
    double nf = 1;
    double scale = 0;
    for (mwSize i = 0; i < n; ++i) scale = std::max(scale, std::fabs(x[i]));
    scale = std::max(scale, 1.0);
    const double a1 = scale / (dn * std::sqrt(2.0)) * (std::sqrt(dn + 1) - 1 + dn);
    const double a2 = scale / (dn * std::sqrt(2.0)) * (std::sqrt(dn + 1) - 1);
    for (mwSize j = 1; j <= n; ++j) {
        double* vj = &V[j * n];
        for (mwSize i = 0; i < n; ++i) vj[i] = x[i] + a2;
        vj[j - 1] = x[j - 1] + a1;
        f[j] = eval(vj);
    }
    nf += dn;
    SortDescending<N>(f, at, n);
    int exitflag = 0;
    double k = 0;
    std::vector<double> vbar(n), vr(n), ve(n), vc(n), vk(n);
    for (;;) {
        k += 1;
        if (k > maxIter) break;
        if (nf >= maxFun) break;
        // Converged when the simplex is small against its best vertex and its values agree. The values are
        // compared first: while they differ (most passes) the simplex's size is not needed.
        double step = 0;
        for (mwSize j = 1; j <= n; ++j) step = std::max(step, std::fabs(f[0] - f[j]));
        if (step <= tolF) {
            const double* v1 = vertex(0);
            double size = 0, norm1 = 0;
            for (mwSize j = 1; j <= n; ++j) {
                const double* vj = vertex(j);
                double col = 0;
                for (mwSize i = 0; i < n; ++i) col += std::fabs(vj[i] - v1[i]);
                size = std::max(size, col);
            }
            for (mwSize i = 0; i < n; ++i) norm1 += std::fabs(v1[i]);
            size /= std::max(1.0, norm1);
            if (size <= tol) {
                exitflag = 1;
                break;
            }
        }
        for (mwSize i = 0; i < n; ++i) {
            double s = 0;
            for (mwSize j = 0; j < n; ++j) s += vertex(j)[i];
            vbar[i] = s / dn;
        }
        double* const worst = vertex(n);
        for (mwSize i = 0; i < n; ++i) vr[i] = 2 * vbar[i] - worst[i];
        const double fr = eval(vr.data());
        nf += 1;
        std::copy(vr.begin(), vr.end(), vk.begin());
        double fk = fr;
        if (fr > f[n - 1]) {
            if (fr > f[0]) {
                for (mwSize i = 0; i < n; ++i) ve[i] = 2 * vr[i] + (1 - 2) * vbar[i];
                const double fe = eval(ve.data());
                nf += 1;
                if (fe > f[0]) {
                    std::copy(ve.begin(), ve.end(), vk.begin());
                    fk = fe;
                }
            }
        } else {
            const double* vt = worst;
            double ft = f[n];
            if (fr > ft) {
                vt = vr.data();
                ft = fr;
            }
            for (mwSize i = 0; i < n; ++i) vc[i] = 0.5 * vt[i] + (1 - 0.5) * vbar[i];
            const double fc = eval(vc.data());
            nf += 1;
            if (fc > f[n - 1]) {
                std::copy(vc.begin(), vc.end(), vk.begin());
                fk = fc;
            } else {
                const double* best = vertex(0);
                for (mwSize j = 1; j < n; ++j) {
                    double* vj = vertex(j);
                    for (mwSize i = 0; i < n; ++i) vj[i] = (best[i] + vj[i]) / 2;
                    f[j] = eval(vj);
                }
                nf += dn - 1;
                for (mwSize i = 0; i < n; ++i) vk[i] = (best[i] + worst[i]) / 2;
                fk = eval(vk.data());
                nf += 1;
            }
        }
        std::memcpy(worst, vk.data(), n * sizeof(double));
        f[n] = fk;
        SortDescending<N>(f, at, n);
    }
    std::memcpy(x, vertex(0), n * sizeof(double));
    if (fval) *fval = dirn * f[0];
    if (iterations) *iterations = static_cast<int>(k);
    if (funcCount) *funcCount = static_cast<int>(nf);
    return exitflag;
}

} // namespace

} // namespace MxBuiltinsFminsearch

using namespace MxBuiltinsFminsearch;

extern "C" {

int mclFminsearch(mclObjectiveFcn fun, void* data, mwSize n, double* x, const mclFminsearchOptions* options,
                  double* fval, int* iterations, int* funcCount) {
    if (!fun || !x || n == 0) mlfError("fminsearch: no objective or no start point.");
    const double dn = static_cast<double>(n);
    const double tol = Option(options, &mclFminsearchOptions::TolX, 1e-4);
    const double tolF = Option(options, &mclFminsearchOptions::TolFun, 1e-4);
    const double maxFun = Option(options, &mclFminsearchOptions::MaxFunEvals, 200 * dn);
    const double maxIter = Option(options, &mclFminsearchOptions::MaxIter, 200 * dn);
    // Six unknowns: the spline crossing-point fit, run for every curve of a plate.
    if (n == 6) return Search<6>(fun, data, n, x, tol, tolF, maxFun, maxIter, fval, iterations, funcCount);
    return Search<0>(fun, data, n, x, tol, tolF, maxFun, maxIter, fval, iterations, funcCount);
}

mxArray* mlfFminsearch(mxArray** fval, mxArray** exitflag, const char* fun, mxArray* x0, mxArray* options) {
    if (!fun || !*fun) mlfError("fminsearch: no objective named.");
    if (!x0 || !mxIsDouble(x0) || mxIsEmpty(x0)) mlfError("fminsearch: X0 must be a non-empty double array.");
    mclFminsearchOptions o{FieldOr(options, "MaxIter"), FieldOr(options, "MaxFunEvals"), FieldOr(options, "TolX"),
                           FieldOr(options, "TolFun")};
    mxArray* x = mxDuplicateArray(x0);
    TByName d{fun, x0};
    double fv = 0;
    const int flag = mclFminsearch(CallByName, &d, mxGetNumberOfElements(x0), mxGetPr(x), &o, &fv, nullptr, nullptr);
    if (fval) *fval = mlfScalar(fv);
    if (exitflag) *exitflag = mlfScalar(flag);
    return x;
}

} // extern "C"
