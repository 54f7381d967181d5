// The peak model's fit and objective. FitThisNumberOnly hands one normalised melt curve and a start vector to the
// native melt-peak minimiser and unpacks the fitted positions, steepness factors and amplitudes (the last amplitude
// is 1 minus the others). FitObjectiveFunction evaluates the model's own objective for a parameter vector against
// the fit state held as global variables of the run time, leaving the fitted curve and its background slope in two
// more globals.

#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"
#include "algorithms/scancore1/tmcalling/TmHelpers.h"

#include <atomic>

// The native minimiser in the run time's calling form: 7 outputs and 8 inputs, the first input
// being the name of the action.
extern "C" void mlxCMeltPeakTm_2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);

namespace ScanCore::Tm::Fit {

// Native fits asked for since the library loaded: a figure for benchmarks and diagnostics.
std::atomic<long> NativeFits{0};

void FitBody(int, mxArray** out, mxArray* const* in);
const char* const FitIn[] = {"data", "X", "Tau", "Trange", "TmFlag", "TmSpecified", "SYBRSettings"};
const char* const FitOut[] = {"Tm", "Width", "Amp", "Fbest", "Fback", "ErrMsg"};
// The 7 and 6 are the lengths of FitIn and FitOut; FitBody uses the same positions.
const TRoutine FitRoutine{LibraryName, "FitThisNumberOnly", 1, 7, 6, FitOut, FitBody, FitIn};

void FitBody(int, mxArray** out, mxArray* const* in) {
    TVar err;
    err = mxCreateString("");
    // The five numeric outputs start as empty arrays, so a failure at any later step still hands
    // back something for each.
    for (int k = 0; k < 5; ++k) Set(out[k], mclCreateEmptyArray());
    RunProtected("Error 6157: ", "Matlab Error occured in Tm Calling", err, [&] {
        mxArray* data = Input(FitRoutine, in, 0);
        mxArray* x = Input(FitRoutine, in, 1);
        mxArray* tau = Input(FitRoutine, in, 2);
        mxArray* trange = Input(FitRoutine, in, 3);
        mxArray* tmFlag = Input(FitRoutine, in, 4);
        mxArray* tmSpecified = Input(FitRoutine, in, 5);
        mxArray* sybr = Input(FitRoutine, in, 6);
        TVar xout, fxmin, exitflag, numIter, fapprox, fback, funEvals;
        // A protected call inside a protected call: a failure of the native routine gets its own
        // error number, and the false result then skips the unpacking.
        const bool called = RunProtected("Error 6156: ", "Matlab Error: Cannot access CMeltPeakTm_2.dll", err, [&] {
            // Through the stub's array entry (no output list to build): the outputs are temporaries of this
            // context; the locals bind them.
            mxArray* v[7] = {};
            mxArray* args[8] = {mxCreateString("MinimizeOF"), x, data, tau, tmFlag, tmSpecified, sybr, trange};
            // Counted before the call, so an attempt that fails is included. Relaxed order is
            // enough for a figure that guards no other data.
            NativeFits.fetch_add(1, std::memory_order_relaxed);
            mlxCMeltPeakTm_2(7, v, 8, args);
            xout = v[0];
            fxmin = v[1];
            exitflag = v[2];
            numIter = v[3];
            fapprox = v[4];
            fback = v[5];
            funEvals = v[6];
        });
        if (!called) return;
        Move(out[4], fback);
        TVar fbest;
        // The fitted curve as a column: a real row of doubles is its own values in a column.
        if (mxIsDouble(fapprox) && !mxIsComplex(fapprox) && mxGetNumberOfDimensions(fapprox) == 2 && mxGetM(fapprox) == 1)
            fbest = mclCreateDoubleMatrixFrom(mxGetN(fapprox), 1, mxGetN(fapprox) ? mxGetPr(fapprox) : nullptr);
        else
            fbest = mlfTranspose(fapprox);
        const TVec xo = Doubles(xout);
        // The length of the start vector, not of the answer, decides how many peaks are unpacked.
        const double L = static_cast<double>(mxGetNumberOfElements(x));
        const auto part = [&](double from, double to) { // xo(from..to), 1-based, with the run time's index check
            TVec r;
            for (double k = from; k <= to; k += 1) r.push_back(At(xo, k));
            return r;
        };
        double N;
        TVec amp;
        // Free positions: N positions, N steepness factors and N - 1 amplitudes. Five values give
        // 5 / 3, rounded to 2 peaks: positions at 1 and 2, factors at 3 and 4, one amplitude at 5.
        if (Doubles(tmFlag).at(0) == 0) {
            N = RoundAway(L / 3);
            Set(out[0], NewRow(part(1, N)));
            Set(out[1], NewRow(part(N + 1, 2 * N)));
            if (N > 1) amp = part(2 * N + 1, 3 * N - 1);
        } else {
            // Held positions: the vector has 2N - 1 values, so the half must round up. Three
            // values give 1.5 and thus 2 peaks. The positions were not fitted and are copied from
            // the input.
            N = RoundAway(L / 2);
            Set(out[0], mxDuplicateArray(tmSpecified));
            Set(out[1], NewRow(part(1, N)));
            if (N > 1) amp = part(N + 1, static_cast<double>(xo.size()));
        }
        // The first N - 1 amplitudes are summed and the last slot gets the rest, so the amplitudes
        // add up to 1: a fitted 0.7 becomes 0.7 and 0.3.
        if (N > 1) {
            double s = 0;
            for (double k = 0; k < N - 1; k += 1) s += At(amp, k + 1);
            if (amp.size() < static_cast<std::size_t>(N)) amp.resize(static_cast<std::size_t>(N), 0.0);
            amp[static_cast<std::size_t>(N) - 1] = 1 - s;
        } else {
            // A lone peak has no fitted amplitude; it takes the whole melt.
            if (amp.empty()) amp.push_back(0);
            amp[0] = 1;
        }
        Set(out[2], NewRow(amp));
        Move(out[3], fbest);
    });
    // Outside the protected block, so the message is handed over whether the fit succeeded or not.
    Move(out[5], err);
}

// ---- the objective against the global fit state

TVec Global(const char* name) {
    // A global that does not exist reads as an empty list. First then turns that into an error for
    // the scalar settings.
    const mxArray* v = mexGetVariablePtr("global", name);
    return v ? Doubles(v) : TVec{};
}

// Rows are checked apart from the element count because a 1 by 128 row also has 128 elements but
// would not fit the basis.
mwSize GlobalRows(const char* name) {
    const mxArray* v = mexGetVariablePtr("global", name);
    return v ? mxGetM(v) : 0;
}

double First(const TVec& v) {
    if (v.empty()) mlfError("Index exceeds matrix dimensions.");
    return v[0];
}

void ObjectiveBody(int, mxArray** out, mxArray* const* in);
const char* const ObjectiveIn[] = {"X", "Dummy"};
const char* const ObjectiveOut[] = {"Err"};
const TRoutine ObjectiveRoutine{LibraryName, "FitObjectiveFunction", 1, 2, 1, ObjectiveOut, ObjectiveBody, ObjectiveIn};

void ObjectiveBody(int, mxArray** out, mxArray* const* in) {
    const TVec X = Doubles(Input(ObjectiveRoutine, in, 0));
    const TVec F = Global("F"), Tau = Global("Tau");
    const double maxAnneal = First(Global("MaxAnneal"));
    const double tmFlag = First(Global("TmFlag"));
    const std::size_t M = F.size();
    // The basis is assembled with 128-row columns of ones: other lengths do not concatenate.
    if (GlobalRows("F") != 128 || GlobalRows("Tau") != 128 || Tau.size() != 128 || M != 128)
        mlfError("vertical dimensions mismatch (the fit state must hold 128 rows of F and Tau)");
    // When MaxAnneal is not 0, X carries one more value at its end, the anneal point. Adding 1
    // when it is absent makes both layouts divide evenly: two free peaks give (5 + 1) / 3 or 6 /
    // 3.
    const double addLength = maxAnneal == 0 ? 1 : 0;
    const double L = static_cast<double>(X.size());
    const auto part = [&](double from, double to) {
        TVec r;
        for (double k = from; k <= to; k += 1) r.push_back(At(X, k));
        return r;
    };
    TVec tMelt, tWidth, tAmp;
    double N;
    if (tmFlag == 0) {
        N = RoundAway((L + addLength) / 3);
        tMelt = part(1, N);
        tWidth = part(N + 1, 2 * N);
        tAmp = part(2 * N + 1, 3 * N - 1);
    } else {
        // With held positions X starts at the steepness factors, and the positions come from the
        // global TmSpecified.
        tMelt = Global("TmSpecified");
        N = RoundAway((L + addLength) / 2);
        tWidth = part(1, N);
        tAmp = part(N + 1, 2 * N - 1);
    }
    if (N > 1) {
        const double s = Sum(tAmp);
        if (tAmp.size() < static_cast<std::size_t>(N)) tAmp.resize(static_cast<std::size_t>(N), 0.0);
        // The last amplitude is derived, not searched. It turns negative when the others exceed 1,
        // and the penalty on the smallest amplitude then catches that.
        tAmp[static_cast<std::size_t>(N) - 1] = 1 - s;
    } else {
        if (tAmp.empty()) tAmp.push_back(0);
        tAmp[0] = 1;
    }
    // The last value of X, limited to between 0.1 and MaxAnneal: with a maximum of 0.3, a proposed
    // 0.5 becomes 0.3. The lower limit is applied last and so wins over a smaller maximum.
    const double tAnneal = maxAnneal > 0 ? std::max(std::min(At(X, L), maxAnneal), 0.1) : 0.0;
    const double tWide0 = 0.05;
    TVec melt(M, 0.0);
    {
        TVar tauA, arg, th;
        tauA = NewColumn(Tau);
        // Each peak adds a smooth step from 0 to its amplitude, half way up at its position. A
        // larger factor makes it steeper: with 0.5 the slope is 10, so 0.1 above the position the
        // step has reached about 0.88.
        for (double i = 1; i <= N; i += 1) {
            const double tm = At(tMelt, i), w = At(tWidth, i), amp = At(tAmp, i);
            arg = mlfTimes(mlfScalar(w / tWide0), mlfMinus(tauA, mlfScalar(tm)));
            th = mlfTanh(arg);
            const double* t = mxGetPr(th);
            for (std::size_t j = 0; j < M; ++j) melt[j] += amp * ((t[j] + 1) / 2);
        }
    }
    TVec meltOne(M), tauTa2(M);
    for (std::size_t j = 0; j < M; ++j) {
        meltOne[j] = 1 - melt[j];
        // The quadratic term acts up to the anneal point and is zero beyond it, meeting zero there
        // without a jump.
        const double heavi = Tau[j] <= tAnneal ? 1 : 0;
        const double tauTa = Tau[j] - tAnneal;
        tauTa2[j] = tauTa * tauTa * heavi;
    }
    // Normal equations of the basis MeltOne, MeltOne Tau, MeltOne TauTa2, Melt, Melt Tau.
    std::vector<TVec> basis = {meltOne, TVec(M), TVec(M), melt, TVec(M)};
    for (std::size_t j = 0; j < M; ++j) {
        basis[1][j] = meltOne[j] * Tau[j];
        basis[2][j] = meltOne[j] * tauTa2[j];
        basis[4][j] = melt[j] * Tau[j];
    }
    std::vector<std::size_t> index = {0, 1, 2, 3, 4};
    // Without an anneal point the quadratic column is zero for Tau from 0 upward, which would make
    // the matrix singular, so it is left out.
    if (maxAnneal == 0) index = {0, 1, 3, 4};
    const std::size_t n = index.size();
    TVec A(n * n), B(n);
    for (std::size_t a = 0; a < n; ++a) {
        // Sums of products between basis columns, stored column by column as the run time expects.
        // The index list maps the reduced system to the full basis.
        for (std::size_t b = 0; b < n; ++b) {
            double s = 0;
            for (std::size_t j = 0; j < M; ++j) s += basis[index[a]][j] * basis[index[b]][j];
            A[a + n * b] = s;
        }
        double s = 0;
        for (std::size_t j = 0; j < M; ++j) s += F[j] * basis[index[a]][j];
        B[a] = s;
    }
    // The coefficients stay zero when the matrix is too close to singular. The model is then zero
    // as well, and the residual is the whole curve F. A left-out column likewise keeps its zero.
    TVec lin(5, 0.0);
    TVar Am, rc;
    Am = NewMatrix(n, n, A);
    rc = mlfRcond(Am);
    if (Num(rc) > 1e-07) {
        TVar sol;
        sol = mlfMldivide(Am, NewColumn(B));
        const TVec x = Doubles(sol);
        for (std::size_t a = 0; a < n; ++a) lin[index[a]] = x[a];
    }
    TVec fapprox(M), fback(M), res(M);
    for (std::size_t j = 0; j < M; ++j) {
        fapprox[j] = (lin[0] + lin[1] * Tau[j] + lin[2] * tauTa2[j]) * meltOne[j] + (lin[3] + lin[4] * Tau[j]) * melt[j];
        // The slopes of the two straight baselines, mixed by the melted fraction. The quadratic
        // anneal term is not part of it.
        fback[j] = lin[1] * meltOne[j] + lin[4] * melt[j];
        res[j] = F[j] - fapprox[j];
    }
    {
        TVar fa, fb;
        fa = NewColumn(fapprox);
        fb = NewColumn(fback);
        // Stored before the test for no peaks, so the two globals belong to this X even when the
        // objective comes back empty.
        mexPutVariable("global", "Fapprox", fa);
        mexPutVariable("global", "Fback", fb);
    }
    if (N < 1) { // no peak: the extremes of empty lists leave the objective empty
        Set(out[0], mclCreateEmptyArray());
        return;
    }
    const auto sq = [](double v) { return v * v; };
    // Falls below zero when the steepest peak exceeds the first SYBR setting divided by 2.8; a
    // setting of 7 would allow factors up to 2.5.
    const double tmW = First(Global("SYBRSettings")) - 2.8 * Max(tWidth);
    const double tmMin = Min(tMelt);
    // The lowest position should lie at least 0.02 above the anneal point. With the point at 0.1
    // and a peak at 0.11 the shortfall is 0.01, which adds 0.0001 to the penalty.
    const double tAPen = sq(std::min(tmMin - tAnneal - 0.02, 0.0));
    // Soft limits: each term is zero inside its range and grows with the square of the excess
    // outside. Amplitudes should not be negative, positions should stay within 0 to 1, and factors
    // should be at least 0.5.
    double penalty = sq(std::min(Min(tAmp), 0.0));
    penalty += sq(std::min(tmMin, 0.0));
    penalty += sq(std::min(Min(tWidth) - 0.5, 0.0));
    penalty += tAPen;
    penalty += sq(std::max(Max(tMelt), 1.0) - 1);
    penalty += sq(std::min(tmW, 0.0));
    double sse = 0, smooth = 0;
    for (std::size_t j = 0; j < M; ++j) sse += res[j] * res[j];
    // Differences of the residual across two steps, so a misfit in shape costs more than a
    // constant offset. The two end points have no neighbour on one side and are skipped.
    for (std::size_t j = 1; j + 1 < M; ++j) smooth += sq(res[j + 1] - res[j - 1]);
    Set(out[0], mlfScalar((sse + 15 * smooth) + 10 * penalty));
}

} // namespace ScanCore::Tm::Fit

using namespace ScanCore::Tm::Fit;

TN_CALIB_EXPORT mxArray* mlfFitThisNumberOnly(mxArray** Width, mxArray** Amp, mxArray** Fbest, mxArray** Fback,
                                              mxArray** ErrMsg, mxArray* data, mxArray* X, mxArray* Tau,
                                              mxArray* Trange, mxArray* TmFlag, mxArray* TmSpecified,
                                              mxArray* SYBRSettings) {
    // Five pointers for six outputs; the positions come back as the return value.
    mxArray** outs[5] = {Width, Amp, Fbest, Fback, ErrMsg};
    mxArray* ins[7] = {data, X, Tau, Trange, TmFlag, TmSpecified, SYBRSettings};
    return ArrayEntry(FitRoutine, outs, ins);
}

TN_CALIB_EXPORT void mlxFitThisNumberOnly(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(FitRoutine, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT long TnNativeFitCount(void) {
    return NativeFits.load(std::memory_order_relaxed);
}

TN_CALIB_EXPORT mxArray* mlfFitObjectiveFunction(mxArray* X, mxArray* Dummy) {
    // The objective is the sole output and is returned directly, so the list of further outputs
    // holds just a null.
    mxArray** none[1] = {nullptr};
    mxArray* ins[2] = {X, Dummy};
    return ArrayEntry(ObjectiveRoutine, none, ins);
}

TN_CALIB_EXPORT void mlxFitObjectiveFunction(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(ObjectiveRoutine, nlhs, plhs, nrhs, prhs);
}
