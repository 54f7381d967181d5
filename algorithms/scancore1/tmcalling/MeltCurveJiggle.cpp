// MeltCurveJiggle: one grouped sample fitted with its standard's peaks instead of its own search: the positions held
// at the standard's Tm values (when the standard brings no fit of its own), or free from the standard's fitted
// parameters. A free fit is refused when its weighted misfit exceeds the standard's by more than a small margin, when
// one weighted residual is too large, or when two peaks come closer than the third cut-off. An accepted fit becomes
// the sample's results block, validated and cleaned like the full analysis'.

#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"
#include "algorithms/scancore1/tmcalling/TmHelpers.h"

extern "C" {
// Returns the positions as its value and the other five outputs through the pointers, in the order
// of FitOut in PeakFit.cpp.
mxArray* mlfFitThisNumberOnly(mxArray** Width, mxArray** Amp, mxArray** Fbest, mxArray** Fback, mxArray** ErrMsg,
                              mxArray* data, mxArray* X, mxArray* Tau, mxArray* Trange, mxArray* TmFlag,
                              mxArray* TmSpecified, mxArray* SYBRSettings);
mxArray* mlfTmValidateResults(mxArray** Results, mxArray** Keep, mxArray** TooWide, mxArray** WarningFlags,
                              mxArray* Parameter, mxArray* ScaledResults, mxArray* Noise, mxArray* StdFlag,
                              mxArray* dFluors, mxArray* dFluorsIn, mxArray* Tm_ndx);
}

namespace ScanCore::Tm::Jiggle {

void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"Temps", "Fluors", "dFluors", "Weight", "TmValues", "NumMeltsIn", "Noise", "Parameter",
                               "FitThreshold", "TmSpec", "WidthSpec", "AreaSpec", "dFluorsIn"};
const char* const OutNames[] = {"NumMelts", "ResampledData", "Results", "WarningFlags", "ErrMsg"};
// The 13 and 5 are the lengths of InNames and OutNames, and Body reads its inputs and fills its
// outputs by position in those lists, so an added argument must be changed in all these places.
const TRoutine Routine{LibraryName, "MeltCurveJiggle", 1, 13, 5, OutNames, Body, InNames};

// Min and Max of a curve in one pass: NaN ignored (all NaN gives NaN), the first of equal values kept.
std::pair<double, double> MinMax(const TVec& v) {
    // Leading NaN are skipped so that lo and hi start from a number. A later NaN fails both
    // comparisons below and so leaves them alone.
    std::size_t i = 0;
    while (i < v.size() && std::isnan(v[i])) ++i;
    if (i == v.size()) return {NaN(), NaN()};
    double lo = v[i], hi = v[i];
    for (++i; i < v.size(); ++i) {
        const double x = v[i];
        if (x < lo) lo = x;
        if (x > hi) hi = x;
    }
    return {lo, hi};
}

void Body(int, mxArray** out, mxArray* const* in) {
    mlfWarningState("off");
    mxArray* tempsA = Input(Routine, in, 0);
    mxArray* fluorsA = Input(Routine, in, 1);
    mxArray* dFluorsA = Input(Routine, in, 2);
    const TVec temps = Doubles(tempsA), fluors = Doubles(fluorsA), dFluors = Doubles(dFluorsA);
    const TVec tmValuesIn = Doubles(Input(Routine, in, 4));
    // Read outside the protected block, so an empty count is raised to the caller and does not end
    // up in ErrMsg.
    const double numMeltsIn = Doubles(Input(Routine, in, 5)).at(0);
    const std::size_t M = fluors.size();
    TVar errMsg;
    errMsg = mxCreateString("");
    double numMelts = numMeltsIn;
    // These zeros are what goes back when the block below stops early: seven flags, and a results
    // block of 5 rows by 6 columns stored column after column.
    TVec flags(7, 0.0), results(30, 0.0);
    std::size_t resultCols = 6;
    TVec resampled;
    // Builds the M by 4 output column by column: temperatures, fluorescence, then the two curves
    // given. It is called again as better curves become available, so whichever call ran last
    // decides what an early exit returns.
    const auto resample = [&](const TVec& third, const TVec& fourth) {
        if (temps.size() != M || third.size() != M || fourth.size() != M) mlfError("horizontal dimensions mismatch");
        resampled.reserve(4 * M); // the four columns in one allocation
        resampled = temps;
        resampled.insert(resampled.end(), fluors.begin(), fluors.end());
        resampled.insert(resampled.end(), third.begin(), third.end());
        resampled.insert(resampled.end(), fourth.begin(), fourth.end());
    };
    resample(fluors, dFluors);
    // A return inside this lambda leaves the lambda alone. The five outputs after it are still
    // set, from whatever the shared locals hold at that moment.
    RunProtected("Error 6155: ", "Matlab Error occured in Tm Calling", errMsg, [&] {
        mxArray* weightA = Input(Routine, in, 3);
        const double noise = Doubles(Input(Routine, in, 6)).at(0);
        mxArray* P = Input(Routine, in, 7);
        const double fitThreshold = Doubles(Input(Routine, in, 8)).at(0);
        mxArray* tmSpecA = Input(Routine, in, 9);
        const TVec widthSpec = Doubles(Input(Routine, in, 10)), areaSpec = Doubles(Input(Routine, in, 11));
        mxArray* dFluorsInA = Input(Routine, in, 12);
        const TVec weight = Doubles(weightA);
        double tmFlag = 0;
        // The misfit limit is the looser of the standard's own misfit and the parameter's, plus
        // the margin: 0.003 and 0.002 give 0.0031.
        const double maxThresh = std::max(fitThreshold + 0.0001, Field(P, "FitThreshold") + 0.0001);
        // Limit for a single weighted residual. It follows the noise but does not drop under 0.02.
        const double negativeFitThreshold = std::max(0.02, noise);
        if (temps.size() < 2) mlfError("Index exceeds matrix dimensions.");
        const double dT = temps[1] - temps[0];
        const auto [tMin, tMax] = MinMax(temps);
        const double trange = tMax - tMin;
        TVec tmSpecified;
        // Zeros in TmValues count as unused slots and are dropped, so 60, 0, 72, 0 leaves two
        // positions to compare with the melt count.
        for (double v : tmValuesIn)
            if (v != 0) tmSpecified.push_back(v);
        // NaN is ordered after the numbers. A plain less-than with NaN would not be a valid
        // ordering for std::sort.
        std::sort(tmSpecified.begin(), tmSpecified.end(), [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
        // Sign turned so that a falling melt curve shows its melts as upward peaks. From the next
        // call on, the fourth output column carries this curve, even when the fit is later
        // refused.
        TVec negD(M);
        for (std::size_t i = 0; i < M && i < dFluors.size(); ++i) negD[i] = -dFluors[i];
        resample(fluors, negD);
        // Without melts, or when the count disagrees with the positions left, no fit is tried: the
        // count goes back as it came in, with zero results.
        if (numMelts == 0 || numMelts != static_cast<double>(tmSpecified.size())) return;
        TVec tau(temps.size()), probe(M);
        // The fit works on a temperature axis of 0 to 1: with a range of 60 to 95, a reading at
        // 77.5 becomes 0.5. Multiplying a difference by trange turns it back into degrees.
        for (std::size_t i = 0; i < temps.size(); ++i) tau[i] = (temps[i] - tMin) / (tMax - tMin);
        const double dTau = tau[1] - tau[0];
        const auto [fMin, fMax] = MinMax(fluors);
        for (std::size_t i = 0; i < M; ++i) probe[i] = (fluors[i] - fMin) / (fMax - fMin);
        TVec x;
        const auto n = static_cast<std::size_t>(numMelts);
        // Fixed mode: with no fitted positions from the standard and a zero misfit, the specified
        // temperatures are held and the fit gets just steepness and area starts.
        if (mxIsEmpty(tmSpecA) && fitThreshold == 0) {
            tmFlag = 1;
            TVec areaValues;
            // Reads the height of the negated derivative at each specified temperature as a first
            // guess of the peak's area. When CubicAt declines, the run time's own cubic
            // interpolation does it.
            if (!CubicAt(temps.data(), negD.data(), temps.size(), negD.size(), tmSpecified, areaValues)) {
                TVar interp;
                interp = mlfInterp1Method(NewColumn(temps), NewColumn(negD), NewRow(tmSpecified), "cubic");
                areaValues = Doubles(interp);
            }
            // The median stands in for the baseline under the peaks. The floor of 0.01 keeps a
            // peak at or below it from starting with a zero or negative share.
            const double median = ColumnMedian(negD);
            for (double& a : areaValues) {
                a -= median;
                if (a < 0.01) a = 0.01;
            }
            double total = 0;
            for (std::size_t i = 0; i < n; ++i) total += At(areaValues, static_cast<double>(i + 1)) + Eps;
            // Start vector: n steepness factors, then n - 1 area shares, since the last share is 1
            // minus the others. Areas 0.3 and 0.1 give 0.4, 0.4, 0.75. FitThisNumberOnly works the
            // peak count out from this length of 2n - 1.
            x.assign(n, 0.4);
            for (std::size_t i = 0; i + 1 < n; ++i) x.push_back(areaValues[i] / total);
            // The held positions must be on the same 0 to 1 axis as tau. This comes after the
            // interpolation, which needs them in degrees.
            for (double& t : tmSpecified) t = (t - tMin) / (tMax - tMin);
        } else {
            // Free mode: positions, steepness factors and n - 1 areas in a row, 3n - 1 values for
            // n positions. The positions are not rescaled here, so they have to arrive on the 0 to
            // 1 axis.
            x = Doubles(tmSpecA);
            const TVec w = Head(widthSpec, numMelts), a = Head(areaSpec, numMelts - 1);
            x.insert(x.end(), w.begin(), w.end());
            x.insert(x.end(), a.begin(), a.end());
        }
        TVar tmA, wA, aA, fbA, fkA, eA;
        {
            // Every library carrying this routine names its own FitThisNumberOnly: called as its entry directly.
            mxArray *w = nullptr, *a = nullptr, *fb = nullptr, *fk = nullptr, *e = nullptr;
            tmA = mlfFitThisNumberOnly(&w, &a, &fb, &fk, &e, NewColumn(probe), NewRow(x), NewColumn(tau),
                                       mlfScalar(trange), mlfScalar(tmFlag), NewRow(tmSpecified),
                                       mlfGetField(P, "SYBRSettings"));
            wA = w;
            aA = a;
            fbA = fb;
            fkA = fk;
            eA = e;
        }
        // A message from the fit is passed on unchanged, and the melt count stays as it was given.
        if (!mxIsEmpty(eA)) {
            errMsg = eA.A;
            return;
        }
        TVec tm = Doubles(tmA), width = Doubles(wA), area = Doubles(aA), fbest = Doubles(fbA), fback = Doubles(fkA);
        {
            // Areas and widths are moved by the same permutation as the positions, so entry k
            // still describes one peak. The spacing test below looks at neighbours and needs this
            // order.
            const std::vector<std::size_t> o = AscendingOrder(tm);
            tm = Pick(tm, o);
            area = Pick(area, o);
            width = Pick(width, o);
        }
        if (fbest.size() != M || weight.size() != M) mlfError("operator -: nonconformant arguments");
        // The refusal tests apply to a free fit; with held positions the result goes on without
        // them.
        if (tmFlag == 0) {
            const double cutoff3 = Field(P, "Cutoff3");
            bool close = false;
            // Positions are fractions of the range, so the gap is turned into degrees first: 0.50
            // and 0.52 over 35 degrees are 0.7 apart.
            for (std::size_t k = 0; k + 1 < tm.size(); ++k)
                if ((tm[k + 1] - tm[k]) * trange < cutoff3) close = true;
            TVec wr(M);
            double worst = 0;
            for (std::size_t j = 0; j < M; ++j) {
                wr[j] = weight[j] * (probe[j] - fbest[j]);
                worst = std::max(worst, std::fabs(wr[j]));
            }
            // A refusal reports zero melts with zero results and no error text, which keeps it
            // distinct from a failed fit.
            if (Norm(wr) / static_cast<double>(M) > maxThresh || worst > negativeFitThreshold || close) {
                numMelts = 0;
                return;
            }
        }
        TVec dFbest = CentralDerivative(fbest, dTau), dFpeak(M);
        if (fback.size() != M) mlfError("operator -: nonconformant arguments");
        // Taking the background slope off the fitted derivative leaves the part due to the melts.
        for (std::size_t j = 0; j < M; ++j) dFpeak[j] = dFbest[j] - fback[j];
        // Looked for separately because MinMax skips NaN: a fit that is constant apart from some
        // NaN would otherwise pass for a flat one.
        bool hasNaN = false;
        for (double v : fbest)
            if (std::isnan(v)) hasNaN = true;
        const auto [bestMin, bestMax] = MinMax(fbest);
        if (hasNaN || bestMax != bestMin) {
            // Least squares for fluors = p0 * fbest + p1, which brings the normalised fit back to
            // fluorescence units. For a constant fit the 2 by 2 matrix would be singular, hence
            // the test above.
            double s2 = 0, s1 = 0, sff = 0, sf = 0;
            for (std::size_t j = 0; j < M; ++j) {
                s2 += fbest[j] * fbest[j];
                s1 += fbest[j];
                sff += fluors[j] * fbest[j];
                sf += fluors[j];
            }
            TVar parms;
            parms = mlfMldivide(NewMatrix(2, 2, {s2, s1, s1, static_cast<double>(M)}), NewColumn({sff, sf}));
            const TVec pr = Doubles(parms);
            for (double& v : fbest) v = pr[0] * v + pr[1];
            // Derived again from the rescaled fit and with the step in degrees; the earlier
            // derivative was per unit of tau.
            dFbest = CentralDerivative(fbest, dT);
            const auto [dbMin, dbMax] = MinMax(dFbest);
            const auto [dpMin, dpMax] = MinMax(dFpeak);
            // Stretches the peak curve to the same height range as the rescaled derivative and
            // turns it upward. It needs dFbest already recomputed above.
            const double scale = (dbMax - dbMin) / (dpMax - dpMin);
            for (double& v : dFpeak) v = -scale * v;
        } else {
            fbest.assign(M, 0.0);
            dFbest = fbest;
        }
        // The library's RescaleTmResults on the values at hand (no arrays made for it).
        results = RescaledResults(tm, area, width, tempsA, temps, nullptr, dFpeak, dFbest, dFluors, tmFlag != 0,
                                  resultCols);
        // An all-zero block means no usable peaks. It raises the third flag; a free fit then also
        // reports zero melts, while a fixed one keeps its count.
        if (Sum(results) == 0) {
            if (tmFlag == 0) numMelts = 0;
            flags[2] = 1;
            return;
        }
        TVar pre;
        pre = NewBlock(results, resultCols);
        mxArray *res = nullptr, *filterA = nullptr; // temporaries of the routine's context
        TVar nm;
        nm = mlfTmValidateResults(&res, nullptr, nullptr, &filterA, P, pre, mlfScalar(noise), mlfScalar(tmFlag),
                                  dFluorsA, dFluorsInA, NewRow(tm));
        numMelts = Num(nm);
        results = Doubles(res);
        resultCols = mxGetN(res);
        const double sybr = Field(P, "SYBR");
        // The fifth row holds a mark per column. A 2 is settled here as 1 or 0 from the SYBR
        // parameter, because the sum below counts marks and expects 0 or 1.
        for (std::size_t c = 0; c < resultCols; ++c) {
            double& s = results[4 + 5 * c];
            if (s == 2) s = sybr != 0 ? 1 : 0;
        }
        const TVec ff = Doubles(filterA);
        // Up to four validation flags fill places 4 to 7. The first two places stay zero in this
        // routine.
        for (std::size_t k = 0; k < 4 && k < ff.size(); ++k) flags[3 + k] = ff[k];
        double shoulderSum = 0;
        for (std::size_t c = 0; c < resultCols; ++c) shoulderSum += results[4 + 5 * c];
        // When the marks add up to the melt count, the peak nearest the highest point of the
        // negated derivative loses its mark. With peaks at 70 and 80 and the top at 79.5, the
        // second is cleared; on a tie the first is.
        if (shoulderSum == numMelts && numMelts > 0) {
            const auto maxloc = static_cast<double>(Extreme<true>(negD.data(), negD.size()).second);
            const double t = At(temps, maxloc);
            std::size_t minloc = 0;
            double best = HUGE_VAL;
            for (std::size_t c = 0; c < static_cast<std::size_t>(numMelts); ++c) {
                const double d = std::fabs(results[5 * c] - t);
                if (d < best) {
                    best = d;
                    minloc = c;
                }
            }
            results[4 + 5 * minloc] = 0;
        }
        // Only a fit that got this far replaces the measured fluorescence in the third column with
        // the fitted curve.
        resample(fbest, negD);
        for (double& v : results)
            if (v == HUGE_VAL || std::isnan(v)) v = 0;
    });
    Set(out[0], mlfScalar(numMelts));
    Set(out[1], NewMatrix(M, 4, resampled));
    Set(out[2], NewBlock(results, resultCols));
    Set(out[3], NewRow(flags));
    Set(out[4], errMsg);
}

} // namespace ScanCore::Tm::Jiggle

using namespace ScanCore::Tm::Jiggle;

TN_CALIB_EXPORT mxArray* mlfMeltCurveJiggle(mxArray** ResampledData, mxArray** Results, mxArray** WarningFlags,
                                            mxArray** ErrMsg, mxArray* Temps, mxArray* Fluors, mxArray* dFluors,
                                            mxArray* Weight, mxArray* TmValues, mxArray* NumMeltsIn, mxArray* Noise,
                                            mxArray* Parameter, mxArray* FitThreshold, mxArray* TmSpec,
                                            mxArray* WidthSpec, mxArray* AreaSpec, mxArray* dFluorsIn) {
    // Four pointers for five outputs: the melt count is the function's return value.
    mxArray** outs[4] = {ResampledData, Results, WarningFlags, ErrMsg};
    mxArray* ins[13] = {Temps, Fluors, dFluors, Weight, TmValues, NumMeltsIn, Noise, Parameter, FitThreshold, TmSpec,
                        WidthSpec, AreaSpec, dFluorsIn};
    return ArrayEntry(Routine, outs, ins);
}

TN_CALIB_EXPORT void mlxMeltCurveJiggle(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
