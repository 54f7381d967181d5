// MeltCurveAnalysis: the melting peaks of one sample. The normalised curve is fitted with one, two, ... melting
// transitions until a fit is acceptable (or the best one up to the stop count is taken); the review loop drops peaks
// without a position, restarts when a peak lies before the weighted range and merges peaks closer than the cut-off
// (one more fit from the merged positions); then the fitted peaks become temperatures, widths, areas and heights and
// are validated, and one more pass may refit with a candidate fewer or more. The fits of one call are bounded (see
// MaxFits), so the review ends on any curve.

#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"
#include "algorithms/scancore1/tmcalling/TmHelpers.h"

extern "C" {
mxArray* mlfRescaleValidate(mxArray** ErrFlag, mxArray** ErrMsg, mxArray** Tau, mxArray** ScaleFluors, mxArray* Temps,
                            mxArray* Fluors);
mxArray* mlfTmValidateResults(mxArray** Results, mxArray** Keep, mxArray** TooWide, mxArray** WarningFlags,
                              mxArray* Parameter, mxArray* ScaledResults, mxArray* Noise, mxArray* StdFlag,
                              mxArray* dFluors, mxArray* dFluorsIn, mxArray* Tm_ndx);
}

namespace ScanCore::Tm::Analysis {

// The most fits one analysis makes: at the bound the review ends as its last case does, with the best fit so far.
constexpr int MaxFits = 100;

void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"Temps", "Fluors", "dFluors", "NoiseVal", "Weight", "Chemistry", "Parameter", "StdFlag", "dFluorsIn"};
const char* const OutNames[] = {"NumMelts", "ResampledData", "Results", "WeightedNorm", "WarningFlags", "Tm", "Width", "Area", "ErrMsg"};
const TRoutine Routine{LibraryName, "MeltCurveAnalysis", 1, 9, 9, OutNames, Body, InNames};

struct TPeaks {
    TVec Tm, Width, Area;
    void Reorder(const std::vector<std::size_t>& o) {
        Tm = Pick(Tm, o);
        Area = Pick(Area, o);
        Width = Pick(Width, o);
    }
    void KeepPositive() {
        std::vector<std::size_t> k;
        for (std::size_t i = 0; i < Tm.size(); ++i)
            if (Tm[i] > 0) k.push_back(i);
        Reorder(k);
    }
    // Every close pair k-1, k (k in index, 1-based) merged at once from the values before: k takes the mean
    // position and the summed area and steepness, k-1 is zeroed.
    void Merge(const std::vector<double>& index) {
        const TPeaks old = *this;
        for (double k : index) {
            const auto i = static_cast<std::size_t>(k) - 1;
            Tm.at(i) = (old.Tm.at(i) + old.Tm.at(i - 1)) / 2;
            Area.at(i) = old.Area.at(i) + old.Area.at(i - 1);
            Width.at(i) = old.Width.at(i) + old.Width.at(i - 1);
        }
        for (double k : index) {
            const auto i = static_cast<std::size_t>(k) - 2;
            Tm[i] = Area[i] = Width[i] = 0;
        }
    }
};

// Where the fitted peak curve tops out between two neighbouring positions (0..1) of peaks that are merged
// without a new fit: the merged peak's position when the curve has a single top there, refined between the
// grid points around it. NaN when the curve has two tops there (or a NaN, or no grid point between them): the
// merged peak then takes the mean position. The mean alone would put a tall peak merged with a lower
// neighbour on the flank of the curve it reports, well below its top.
double MergedTop(double a, double b, const TVec& tau, const TVec& dFpeak) {
    std::vector<std::size_t> in;
    for (std::size_t j = 0; j < tau.size() && j < dFpeak.size(); ++j) {
        if (std::isnan(dFpeak[j])) return NaN();
        if (tau[j] >= a && tau[j] <= b) in.push_back(j);
    }
    if (in.empty()) return NaN();
    std::size_t top = 0;
    for (std::size_t i = 1; i < in.size(); ++i)
        if (dFpeak[in[i]] > dFpeak[in[top]]) top = i;
    for (std::size_t i = 1; i < in.size(); ++i)
        if (i <= top ? dFpeak[in[i]] < dFpeak[in[i - 1]] : dFpeak[in[i]] > dFpeak[in[i - 1]]) return NaN();
    const std::size_t j = in[top];
    double at = tau[j];
    if (j > 0 && j + 1 < dFpeak.size() && j + 1 < tau.size()) {
        const double lo = dFpeak[j - 1], mid = dFpeak[j], hi = dFpeak[j + 1], curv = lo - 2 * mid + hi;
        if (curv < 0) at += 0.5 * (lo - hi) / curv * (tau[j + 1] - tau[j]);
    }
    return std::clamp(at, a, b);
}

// k + 1 for every neighbouring pair of the positions closer than the cut-off (degrees).
std::vector<double> ClosePairs(const TVec& tm, double span, double cutoff) {
    std::vector<double> r;
    for (std::size_t k = 0; k + 1 < tm.size(); ++k)
        if ((tm[k + 1] - tm[k]) * span < cutoff) r.push_back(static_cast<double>(k + 2));
    return r;
}

void Body(int, mxArray** out, mxArray* const* in) {
    mlfWarningState("off");
    mxArray* tempsA = Input(Routine, in, 0);
    mxArray* fluorsA = Input(Routine, in, 1);
    mxArray* dFluorsA = Input(Routine, in, 2);
    const double noiseVal = Doubles(Input(Routine, in, 3)).at(0);
    mxArray* weightA = Input(Routine, in, 4);
    mxArray* P = Input(Routine, in, 6);
    mxArray* stdFlagA = Input(Routine, in, 7);
    mxArray* dFluorsInA = Input(Routine, in, 8);
    const TVec temps = Doubles(tempsA), fluors = Doubles(fluorsA), dFluors = Doubles(dFluorsA), weight = Doubles(weightA);
    const std::size_t M = fluors.size();
    TVar errMsg;
    errMsg = mxCreateString("");
    // Outputs as they stand; written to the output slots on every way out.
    double numMelts = 0, weightedNorm = 0;
    TVec dF(dFluors.size());
    for (std::size_t i = 0; i < dF.size(); ++i) dF[i] = -dFluors[i];
    TVec resampled;
    const auto resample = [&](const TVec& third, const TVec& fourth) {
        if (temps.size() != M || third.size() != M || fourth.size() != M)
            mlfError("horizontal dimensions mismatch");
        resampled.reserve(4 * M); // the four columns in one allocation
        resampled = temps;
        resampled.insert(resampled.end(), fluors.begin(), fluors.end());
        resampled.insert(resampled.end(), third.begin(), third.end());
        resampled.insert(resampled.end(), fourth.begin(), fourth.end());
    };
    resample(fluors, dFluors);
    TVec results(30, 0.0);
    std::size_t resultCols = 6;
    TVec flags(7, 0.0);
    TPeaks pk;
    bool peaksSet = false;
    const auto publish = [&] {
        Set(out[0], mlfScalar(numMelts));
        Set(out[1], NewMatrix(M, 4, resampled));
        Set(out[2], NewBlock(results, resultCols));
        Set(out[3], mlfScalar(weightedNorm));
        Set(out[4], NewRow(flags));
        Set(out[5], peaksSet ? NewRow(pk.Tm) : mclCreateEmptyArray());
        Set(out[6], peaksSet ? NewRow(pk.Width) : mclCreateEmptyArray());
        Set(out[7], peaksSet ? NewRow(pk.Area) : mclCreateEmptyArray());
        Set(out[8], errMsg);
    };
    const double sybrP = Field(P, "SYBR");
    // Outputs through pointers are temporaries of this routine's context.
    mxArray *errFlag = nullptr, *validateMsg = nullptr, *tauA = nullptr, *scaleA = nullptr;
    TVar returnFlag;
    returnFlag = mlfRescaleValidate(&errFlag, &validateMsg, &tauA, &scaleA, tempsA, fluorsA);
    errMsg = validateMsg;
    // A constant curve leaves no scale: it is refused whatever the chemistry.
    if ((sybrP == 0 && (mlfTobool(returnFlag) || mlfTobool(errFlag))) || mxIsEmpty(tauA)) return publish();
    const TVec tau = Doubles(tauA), probe = Doubles(scaleA);
    if (temps.size() < 2 || tau.size() < 2) mlfError("Index exceeds matrix dimensions.");
    const double dT = temps[1] - temps[0], dTau = tau[1] - tau[0];
    const double negativeFitThreshold = std::max(0.02, noiseVal);
    const double acceptable = std::min(negativeFitThreshold, Field(P, "FitThreshold"));
    RunProtected("Error 6154: ", "Matlab Error occured in Tm Calling", errMsg, [&] {
        const double stopP = Field(P, "Stop");
        TVar guessesA, areasA, findFailed;
        Call("VKTFindMelt", {&guessesA, &areasA, &findFailed}, {scaleA, mlfScalar(stopP), mlfScalar(sybrP)});
        // A curve with fewer candidate peaks than the search asks for (one more than the six of the six-peak
        // settings) still has the ones it has: the search is asked for one peak fewer at a time, down to two, and
        // the fits then stop at that many peaks. A curve whose first search succeeds is analysed as before.
        double found = stopP;
        for (double fewer = stopP - 1; mlfTobool(findFailed) && fewer >= 2; fewer -= 1) {
            Call("VKTFindMelt", {&guessesA, &areasA, &findFailed}, {scaleA, mlfScalar(fewer), mlfScalar(sybrP)});
            found = fewer;
        }
        // Too few candidate peaks for the search (a flat, smooth or broken curve): every start position is 0
        // and no fit could start from one. The sample has no melting peak; it is not an error of the
        // analysis, which would cost every other sample of the run its result.
        if (mlfTobool(findFailed)) {
            flags[2] = 1;
            return;
        }
        TVec guesses = Doubles(guessesA), areaValues = Doubles(areasA);
        TVec tmValues = guesses;
        double totalAreaGuess = 0;
        for (double d : dFluors) totalAreaGuess += -d * dT;
        pk.Tm = tmValues;
        pk.Width = TVec(6, 0.0);
        pk.Area = areaValues;
        peaksSet = true;
        TVec fbest = fluors, fback;
        bool refit = false, finalFit = true, threshold = true, outOfRange = false, haveBest = false, capped = false;
        int finalKount = 0, swap = 1, combined = 0, fits = 0;
        double least = 100, bestFit = 0, N = 0, stop = found;
        TPeaks save;
        TVec saveFbest, saveFback;
        const auto [tLow, tHigh] = MinMax(temps);
        const double trange = tHigh - tLow;
        const double startFit = Field(P, "StartFit");
        TVar trangeA, sybrSettings;
        trangeA = mlfScalar(trange);
        sybrSettings = mlfGetField(P, "SYBRSettings");
        TVec residues(M), wr;
        const auto restoreBest = [&] {
            if (!haveBest) mlfError("Undefined function or variable 'BestFit'.");
            N = bestFit;
            pk = save;
            fbest = saveFbest;
            fback = saveFback;
            weightedNorm = least;
        };
        // One fit with N peaks; false when the fit reported an error (its text is the analysis' text).
        const auto fitOnce = [&]() -> bool {
            TVec av = Head(areaValues, N);
            bool allZero = true;
            for (double a : av)
                if (a != 0) allZero = false;
            if (allZero)
                for (std::size_t i = 0; i < av.size(); ++i) areaValues[i] = av[i] = 0.1;
            const double total = Sum(av);
            TVec areaX(av.size()), widthValues(av.size());
            for (std::size_t i = 0; i < av.size(); ++i) areaX[i] = av[i] / total;
            for (std::size_t i = 0; i < av.size(); ++i) {
                const double height = -At(dFluors, 128 * At(guesses, static_cast<double>(i + 1)));
                const double guess = totalAreaGuess * areaX[i] / height;
                // A negative guess: the real part of its logarithm, as complex arithmetic would hand it on.
                double w = std::log(std::fabs(guess / 10)) / std::log(0.1);
                if (w < 0.15) w = 0.15;
                if (w > 0.8) w = 0.8;
                widthValues[i] = w;
            }
            TVec x = Head(tmValues, N);
            x.insert(x.end(), widthValues.begin(), widthValues.end());
            const TVec ax = Head(areaX, N - 1);
            x.insert(x.end(), ax.begin(), ax.end());
            ++fits;
            TVar tmA, wA, aA, fbA, fkA, eA;
            Call("FitThisNumberOnly", {&tmA, &wA, &aA, &fbA, &fkA, &eA},
                 {scaleA, NewRow(x), tauA, trangeA, mlfScalar(0), mlfScalar(0), sybrSettings});
            AssignValues(pk.Tm, tmA);
            AssignValues(pk.Width, wA);
            AssignValues(pk.Area, aA);
            if (!mxIsEmpty(eA)) {
                errMsg = eA.A;
                return false;
            }
            AssignValues(fbest, fbA);
            AssignValues(fback, fkA);
            if (fbest.size() != M || probe.size() != M || weight.size() != M) mlfError("operator -: nonconformant arguments");
            wr.resize(M);
            for (std::size_t j = 0; j < M; ++j) {
                residues[j] = probe[j] - fbest[j];
                wr[j] = weight[j] * residues[j];
            }
            weightedNorm = Norm(wr) / static_cast<double>(M);
            if (weightedNorm < least) {
                least = weightedNorm;
                bestFit = N;
                haveBest = true;
                save = pk;
                saveFbest = fbest;
                saveFback = fback;
            }
            if (combined == 1 && weightedNorm > 2 * acceptable) {
                restoreBest();
                combined = 2;
            }
            return true;
        };
        TVec keep;
        bool ended = false; // the analysis ended before its clean-up (no peak area)
        while (finalFit) {
            ++finalKount;
            while (threshold) {
                bool fitFlag = true;
                if (refit && swap == -1) {
                    refit = false;
                    const auto a = static_cast<std::size_t>(N) - 1;
                    if (N < 1 || a + 1 >= guesses.size()) mlfError("Index exceeds matrix dimensions.");
                    std::swap(guesses[a], guesses[a + 1]);
                    N = startFit;
                } else if (outOfRange) {
                    N = startFit;
                    least = 100;
                    outOfRange = false;
                } else if (refit) {
                    N = 0;
                    for (double t : tmValues)
                        if (t > 0) N += 1;
                    swap = 1;
                } else {
                    N = startFit;
                }
                while (fitFlag) {
                    if (fits >= MaxFits) {
                        if (haveBest) restoreBest();
                        capped = true;
                        break;
                    }
                    if (!fitOnce()) return;
                    double worst = 0;
                    for (std::size_t j = 0; j < M; ++j) worst = std::max(worst, std::fabs(residues[j] * weight[j]));
                    const double method = Field(P, "Method");
                    if (refit) {
                        fitFlag = false;
                    } else if (weightedNorm < acceptable && worst < negativeFitThreshold) {
                        fitFlag = false;
                    } else if (N == stop && swap == 1 && std::fmod(method, 10) == 2) {
                        swap = 0;
                        const auto a = static_cast<std::size_t>(N) - 1;
                        if (N < 1 || a + 1 >= tmValues.size()) mlfError("Index exceeds matrix dimensions.");
                        std::swap(tmValues[a], tmValues[a + 1]);
                    } else if (N >= stop && (bestFit != N || least > acceptable)) {
                        restoreBest();
                        fitFlag = false;
                    } else if (N >= stop) {
                        fitFlag = false;
                    } else {
                        N += 1;
                    }
                }
                // Review of the fit.
                pk.Reorder(AscendingOrder(pk.Tm));
                bool allPositive = true, allInRange = true;
                double firstWeighted = 0;
                for (std::size_t j = 0; j < weight.size(); ++j)
                    if (weight[j] == 1) {
                        firstWeighted = static_cast<double>(j + 1);
                        break;
                    }
                if (firstWeighted == 0) mlfError("nonconformant arguments (no point of the curve has weight 1)");
                for (double t : pk.Tm) {
                    if (!(t > 0)) allPositive = false;
                    if (!(128 * t > firstWeighted)) allInRange = false;
                }
                const std::vector<double> close = ClosePairs(pk.Tm, trange, Field(P, "Cutoff"));
                if (capped) {
                    threshold = false;
                } else if (!allPositive) {
                    pk.KeepPositive();
                    tmValues = pk.Tm;
                    refit = true;
                } else if (!allInRange && N > 1) {
                    stop = N - 1;
                    outOfRange = true;
                } else if (!close.empty() && combined != 2) {
                    pk.Merge(close);
                    refit = true;
                    combined = 1;
                } else {
                    threshold = false;
                }
                bool somePositive = true;
                for (double t : pk.Tm)
                    if (!(t > 0)) somePositive = false;
                if (!somePositive) {
                    if (std::abs(swap) == 1) {
                        swap = 1;
                        pk.KeepPositive();
                        tmValues = pk.Tm;
                    } else {
                        swap -= 1;
                    }
                }
                std::vector<std::size_t> o = AscendingOrder(pk.Area);
                std::reverse(o.begin(), o.end());
                pk.Reorder(o);
            }
            // Curves of the final fit.
            if (fbest.size() != M) mlfError("Index exceeds matrix dimensions.");
            TVec dFbest = CentralDerivative(fbest, dTau), dFpeak(M);
            if (fback.size() != M) mlfError("operator -: nonconformant arguments");
            for (std::size_t j = 0; j < M; ++j) dFpeak[j] = dFbest[j] - fback[j];
            bool hasNaN = false;
            for (double v : fbest)
                if (std::isnan(v)) hasNaN = true;
            const bool scaled = hasNaN || [&] {
                const auto [lo, hi] = MinMax(fbest);
                return hi - lo != 0;
            }();
            if (scaled) {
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
                dFbest = CentralDerivative(fbest, dT);
                const auto [bLow, bHigh] = MinMax(dFbest);
                const auto [pLow, pHigh] = MinMax(dFpeak);
                const double scale = (bHigh - bLow) / (pHigh - pLow);
                for (double& v : dFpeak) v = -scale * v;
            } else {
                fbest.assign(M, 0.0);
                dFbest = fbest;
            }
            // Merge of close peaks on every final pass.
            {
                TVec sorted = pk.Tm;
                std::sort(sorted.begin(), sorted.end());
                const std::vector<double> close = ClosePairs(sorted, trange, Field(P, "Cutoff2"));
                if (!close.empty()) {
                    pk.Reorder(AscendingOrder(pk.Tm));
                    TVec tops;
                    for (double k : close) {
                        const auto i = static_cast<std::size_t>(k) - 1;
                        tops.push_back(scaled ? MergedTop(pk.Tm.at(i - 1), pk.Tm.at(i), tau, dFpeak) : NaN());
                    }
                    pk.Merge(close);
                    // A pair whose upper peak also merges upward was zeroed by that merge and stays so.
                    for (std::size_t c = 0; c < close.size(); ++c)
                        if (!std::isnan(tops[c]) && std::find(close.begin(), close.end(), close[c] + 1) == close.end())
                            pk.Tm[static_cast<std::size_t>(close[c]) - 1] = tops[c];
                    pk.KeepPositive();
                    flags[1] = 1;
                }
            }
            // The library's RescaleTmResults on the values at hand (no arrays made for it).
            std::size_t preCols = 0;
            const TVec preV = RescaledResults(pk.Tm, pk.Area, pk.Width, tempsA, temps, nullptr, dFpeak, dFbest, dFluors,
                                              false, preCols);
            TVar pre;
            pre = NewBlock(preV, preCols);
            if (Sum(preV) == 0) {
                results = preV;
                resultCols = preCols;
                numMelts = 0;
                flags[2] = 1;
                resample(fbest, dF);
                ended = true;
                return;
            }
            mxArray *res = nullptr, *keepA = nullptr, *tooWideA = nullptr, *filterA = nullptr;
            TVar nm;
            nm = mlfTmValidateResults(&res, &keepA, &tooWideA, &filterA, P, pre, mlfScalar(noiseVal), stdFlagA,
                                      dFluorsA, dFluorsInA, NewRow(pk.Tm));
            numMelts = Num(nm);
            results = Doubles(res);
            resultCols = mxGetN(res);
            keep = Doubles(keepA);
            for (std::size_t c = 0; c < resultCols; ++c) {
                double& s = results[4 + 5 * c];
                if (s == 2) s = sybrP != 0 ? 1 : 0;
            }
            const TVec ff = Doubles(filterA);
            for (std::size_t k = 0; k < 4 && k < ff.size(); ++k) flags[3 + k] = ff[k];
            bool tooWide = false;
            for (double t : Doubles(tooWideA))
                if (t != 0) tooWide = true;
            double shoulderSum = 0;
            for (std::size_t c = 0; c < resultCols; ++c) shoulderSum += results[4 + 5 * c];
            const double method = Field(P, "Method");
            const double nTm = static_cast<double>(pk.Tm.size());
            if (finalKount >= 2) {
                finalFit = false;
                if (combined >= 1 && tooWide) flags[1] = 1;
            } else if (shoulderSum == numMelts && numMelts > 0) {
                threshold = refit = finalFit = true;
                combined = 1;
                tmValues = Head(guesses, nTm - 1);
            } else if (tooWide && numMelts == method) {
                finalFit = false;
                flags[0] = 1;
            } else if (tooWide) {
                threshold = refit = finalFit = true;
                combined = 0;
                flags[6] = 0;
                tmValues = Head(guesses, std::min(nTm + 1, method));
            } else if (numMelts == nTm) {
                finalFit = false;
            } else if (numMelts == 0 && nTm > 1) {
                swap = 0;
                threshold = refit = finalFit = true;
                combined = 0;
                tmValues = Head(guesses, nTm - 1);
            } else {
                finalFit = false;
            }
            if (!finalFit) {
                // Clean-up after the last pass.
                resample(fbest, dF);
            }
        }
        if (ended) return;
        double largestArea = NaN();
        for (std::size_t c = 0; c < resultCols; ++c) largestArea = std::isnan(largestArea) ? results[2 + 5 * c] : std::max(largestArea, results[2 + 5 * c]);
        if (largestArea < 0.01) {
            numMelts = 0;
            std::fill(results.begin(), results.end(), 0.0);
        }
        for (double& v : results)
            if (v == HUGE_VAL || std::isnan(v)) v = 0;
        double shoulderSum = 0;
        for (std::size_t c = 0; c < resultCols; ++c) shoulderSum += results[4 + 5 * c];
        if (shoulderSum == numMelts && numMelts > 0) {
            const auto maxloc = static_cast<double>(Extreme<true>(dF.data(), dF.size()).second);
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
        // Only the accepted peaks: those whose rank in ascending position is kept, in their present order.
        const std::vector<std::size_t> order = AscendingOrder(pk.Tm);
        std::vector<double> rank(pk.Tm.size());
        for (std::size_t r = 0; r < order.size(); ++r) rank[order[r]] = static_cast<double>(r + 1);
        std::vector<std::size_t> kept;
        for (std::size_t i = 0; i < rank.size(); ++i)
            if (std::find(keep.begin(), keep.end(), rank[i]) != keep.end()) kept.push_back(i);
        pk.Reorder(kept);
    });
    publish();
}

} // namespace ScanCore::Tm::Analysis

using namespace ScanCore::Tm::Analysis;

TN_CALIB_EXPORT mxArray* mlfMeltCurveAnalysis(mxArray** ResampledData, mxArray** Results, mxArray** WeightedNorm,
                                              mxArray** WarningFlags, mxArray** Tm, mxArray** Width, mxArray** Area,
                                              mxArray** ErrMsg, mxArray* Temps, mxArray* Fluors, mxArray* dFluors,
                                              mxArray* NoiseVal, mxArray* Weight, mxArray* Chemistry,
                                              mxArray* Parameter, mxArray* StdFlag, mxArray* dFluorsIn) {
    mxArray** outs[8] = {ResampledData, Results, WeightedNorm, WarningFlags, Tm, Width, Area, ErrMsg};
    mxArray* ins[9] = {Temps, Fluors, dFluors, NoiseVal, Weight, Chemistry, Parameter, StdFlag, dFluorsIn};
    return ArrayEntry(Routine, outs, ins);
}

TN_CALIB_EXPORT void mlxMeltCurveAnalysis(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
