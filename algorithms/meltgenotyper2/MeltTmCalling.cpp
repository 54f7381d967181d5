// The first-generation Tm calling of MeltGenotyper2: the free peak analysis of one melt curve (the peak count
// chosen by model comparison, a swapped start, the SYBR refinement at the hot end, a known melt shape fitted with
// its Tm values held), the Tm calling of a block of curves (grouped by shape, each group's standard analysed and
// its members fitted from the standard's Tm values, rejected members and ungrouped curves analysed alone, impossible
// peaks cleaned up, the melt call with its weak positives) and the entry that cuts a run into blocks of 96. The
// melt-genotyping entry and its Tm steps are the melt-analysis library's, carried here with this Tm calling.

#include "algorithms/meltgenotyper2/MeltGenotyper2Routines.h"
#include "algorithms/meltgenotyper2/MeltTyping.h"
#include "algorithms/meltgenotyper2/TmCallSteps.h"
#include "algorithms/scancore1/scanning/MeltEntryHelpers.h"

#include "algorithms/common/PlateWorkers.h"

#include <cstdarg>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

extern "C" {
mxArray* mlfMeltAnalysisParams(mxArray** Tau, mxArray** ScaleFlors, mxArray* Temps, mxArray* Flors, mxArray* Method,
                               mxArray* SYBRFlag);
mxArray* mlfTmValidateInput(mxArray** ErrFlag, mxArray** ErrMsg, mxArray* Temps, mxArray* Flors);
mxArray* mlfCompareToMelt(mxArray* ScaleFluors, mxArray* SYBRFlag);
mxArray* mlfVKTFindMelt(mxArray** MeltAreas, mxArray** FailFlag, mxArray* Data, mxArray* MaxNumMelts, mxArray* SYBR);
mxArray* mlfFitEval(mxArray** NumMelts, mxArray** NGroups, mxArray** Score, mxArray* Tau, mxArray* ScaleFluors,
                    mxArray* Temps, mxArray* Fluors, mxArray* dFluors, mxArray* N, mxArray* TmGuess,
                    mxArray* Parameter);
mxArray* mlfCheckNextSYBR(mxArray* CurrentFit, mxArray* TmValues, mxArray* AreaValues, mxArray* WidthValues, mxArray* N,
                          mxArray* Method);
mxArray* mlfMeltCurveFit(mxArray** ResampledData, mxArray** Results, mxArray* Temps, mxArray* Fluors, mxArray* dFluors,
                         mxArray* TmValues, mxArray* Method, mxArray* SYBRFlag);
mxArray* mlfCombinePeaks(mxArray** NumMelts, mxArray* TmResults, mxArray* N, mxArray* Parameter, mxArray* Tau,
                         mxArray* ScaleFluors, mxArray* Temps, mxArray* Fluors, mxArray* dFluors);
mxArray* mlfRescaleBestFit(mxArray** dFbest, mxArray** dFpeak, mxArray** Norms, mxArray* Flors, mxArray* Fbest,
                           mxArray* Fback, mxArray* ScaleFlors, mxArray* dTau, mxArray* dT);
mxArray* mlfRescaleTmResults(mxArray* TmResults, mxArray* Temps, mxArray* dFpeak, mxArray* dFbest, mxArray* dFluors,
                             mxArray* MaxAnneal, mxArray* SkipFilter);
mxArray* mlfTmValidateResults(mxArray** Results, mxArray* Parameter, mxArray* ScaledResults, mxArray* MaxAnneal,
                              mxArray* Noise);
mxArray* mlfAbandonFit(mxArray** ResampledData, mxArray** Results, mxArray* Temps, mxArray* Fluors, mxArray* dFluors,
                       mxArray* SYBR);
mxArray* mlfTmCalling_Interface(mxArray** NumMelts, mxArray** CallOut, mxArray** ErrMsg, mxArray* Temps,
                                mxArray* Fluors, mxArray* dFluors, mxArray* Noise, mxArray* Call, mxArray* MaxPeaks,
                                mxArray* Chemistry, mxArray* MaxPossibleSamples);
}

namespace ScanCore::MeltEntries {
// The Tm steps of melt genotyping carried by this library run its first-generation Tm calling.
extern const TTmCalling LibraryTmCalling = mlfTmCalling_Interface;
} // namespace ScanCore::MeltEntries

namespace MeltGenotyper2 {

namespace {

namespace Cl = ScanCore::Clustering;
using Cl::TMatrix;

[[noreturn]] void IndexError() {
    mlfError("Index exceeds matrix dimensions.");
}

double First(const TVec& v) {
    if (v.empty()) IndexError();
    return v[0];
}

TVec CellValues(mxArray* cell, std::size_t k) {
    if (!mxIsCell(cell)) mlfError("Cell contents reference from a non-cell array object.");
    if (k >= mxGetNumberOfElements(cell)) IndexError();
    mxArray* v = mxGetCell(cell, k);
    return v ? Doubles(v) : TVec{};
}

TVec ColumnOf(const TMatrix& m, std::size_t j) {
    if (j >= m.N) IndexError();
    return TVec(m.V.begin() + static_cast<std::ptrdiff_t>(m.M * j), m.V.begin() + static_cast<std::ptrdiff_t>(m.M * (j + 1)));
}

mxArray* StartCell(const TVec& tm, const TVec& areas) {
    mxArray* c = mxCreateCellMatrix(1, 3);
    mxSetCell(c, 0, NewRow(tm));
    mxSetCell(c, 1, NewRow(TVec(tm.size(), 1.0)));
    mxSetCell(c, 2, NewRow(areas));
    return c;
}

// One melt curve's analysis; outputs are numbers and the two matrices by columns.
struct TAnalysis {
    double NumMelts = 0;
    TVec Resampled; // M x 4
    TVec Results;   // 5 x 6
};

struct TFitEval {
    TVar Fit;
    double NumMelts = 0, Groups = 0, Score = NaN();
};

void RunFitEval(TFitEval& r, mxArray* tau, mxArray* scale, mxArray* temps, mxArray* fluors, mxArray* dFluors, double n,
                mxArray* guess, mxArray* parameter) {
    mxArray *num = nullptr, *groups = nullptr, *score = nullptr;
    TVar nA, gA, sA;
    r.Fit = mlfFitEval(&num, &groups, &score, tau, scale, temps, fluors, dFluors, mlfScalar(n), guess, parameter);
    nA = num;
    gA = groups;
    sA = score;
    const TVec nv = Doubles(nA), gv = Doubles(gA), sv = Doubles(sA);
    // A typing that failed inside the evaluation gives no score: the comparisons take it as not a number.
    r.NumMelts = nv.empty() ? 0 : nv[0];
    r.Groups = gv.empty() ? 0 : gv[0];
    r.Score = sv.empty() ? NaN() : sv[0];
}

TAnalysis AnalyseCurve(mxArray* tempsA, const TVec& fluorsV, const TVec& dFluorsV, double noise, double method,
                       double sybrFlag) {
    const TVec temps = Doubles(tempsA);
    const std::size_t M = fluorsV.size();
    if (temps.size() != M || dFluorsV.size() != M) IndexError();
    TVec negD(M);
    for (std::size_t i = 0; i < M; ++i) negD[i] = -dFluorsV[i];
    TAnalysis out;
    out.Results.assign(30, 0.0);
    out.Resampled = temps;
    out.Resampled.insert(out.Resampled.end(), fluorsV.begin(), fluorsV.end());
    out.Resampled.insert(out.Resampled.end(), fluorsV.begin(), fluorsV.end());
    out.Resampled.insert(out.Resampled.end(), negD.begin(), negD.end());
    TVar fluors, dFluors, sybrA, methodA;
    fluors = NewColumn(fluorsV);
    dFluors = NewColumn(dFluorsV);
    sybrA = mlfScalar(sybrFlag);
    methodA = mlfScalar(method);
    {
        mxArray *e = nullptr, *t = nullptr;
        TVar ret, err, text;
        ret = mlfTmValidateInput(&e, &t, tempsA, fluors);
        err = e;
        text = t;
        if (IsTrue(Doubles(ret)) || IsTrue(Doubles(err))) return out;
    }
    TVar parameter, tau, scale;
    {
        mxArray *t = nullptr, *s = nullptr;
        parameter = mlfMeltAnalysisParams(&t, &s, tempsA, fluors, methodA, sybrA);
        tau = t;
        scale = s;
    }
    AssignGlobal(GTau, mxDuplicateArray(tau));
    AssignGlobal(GTmFlag, mlfScalar(0));
    {
        TVar s;
        s = mlfGetField(parameter, "SYBRSettings");
        AssignGlobal(GSYBRSettings, mxDuplicateArray(s));
    }
    const bool sybr = sybrFlag != 0;
    TVec tmValues = sybr ? TVec{NaN()} : Doubles(TVar() = mlfCompareToMelt(scale, sybrA));
    const TVec tempsRange = {Min(temps), Max(temps)};

    if (!(tmValues.size() == 1 && std::isnan(tmValues[0]))) {
        // A known melt shape: its Tm values fitted, held fixed; validated with doubled relative limits.
        const double minT = ScalarField(parameter, "MinT"), delT = ScalarField(parameter, "DelT");
        for (double& v : tmValues) v = minT + v * delT;
        TVar numA, resampledA, resultsA;
        {
            mxArray *r = nullptr, *res = nullptr;
            numA = mlfMeltCurveFit(&r, &res, tempsA, fluors, dFluors, NewRow(tmValues), mlfScalar(1), sybrA);
            resampledA = r;
            resultsA = res;
        }
        out.NumMelts = First(Doubles(numA));
        out.Resampled = Doubles(resampledA);
        out.Results = Doubles(resultsA);
        TVar doubled;
        doubled = mxDuplicateArray(parameter);
        mlfSetField(&doubled.A, "MinRelArea", mlfScalar(2 * ScalarField(parameter, "MinRelArea")));
        mlfSetField(&doubled.A, "MinRelHigh", mlfScalar(2 * ScalarField(parameter, "MinRelHigh")));
        TVar vNum, vRes;
        {
            mxArray* r = nullptr;
            vNum = mlfTmValidateResults(&r, doubled, resultsA, GlobalArray(GMaxAnneal), mlfScalar(noise));
            vRes = r;
        }
        if (First(Doubles(vNum)) > 0) {
            out.NumMelts = First(Doubles(vNum));
            out.Results = Doubles(vRes);
        }
        return out;
    }

    // Candidate peaks. More candidates than the fit has places is what a measured curve gives (every ripple of its
    // third difference is a candidate): the fit then starts from the places with the largest shares of the fall,
    // ranked as the search ranks them. Added noise could only add candidates, so the curve is searched as it is,
    // and the answer does not depend on chance.
    TVar tmA, areaA;
    {
        mxArray *a = nullptr, *f = nullptr;
        TVar fail;
        tmA = mlfVKTFindMelt(&a, &f, scale, mlfGetField(parameter, "NumFits"), sybrA);
        areaA = a;
        fail = f;
        if (IsTrue(Doubles(fail))) {
            const TPeakCandidates c = FindMeltCandidates(Doubles(scale), ScalarField(parameter, "NumFits"), sybrFlag != 0);
            tmA = NewRow(c.Largest);
            areaA = NewRow(c.LargestAreas);
        }
    }
    const TVec candTm = Doubles(tmA), candArea = Doubles(areaA);
    TVar tmGuess;
    tmGuess = StartCell(candTm, candArea);

    // The peak count: more peaks until data and fit group together or the largest count is reached.
    const double startFit = ScalarField(parameter, "StartFit");
    double N = startFit;
    TVec scoreVal;
    std::vector<std::unique_ptr<TVar>> scoreFit;
    TFitEval current;
    for (;;) {
        RunFitEval(current, tau, scale, tempsA, fluors, dFluors, N, tmGuess, parameter);
        const std::size_t at = static_cast<std::size_t>(N) - 1;
        if (scoreVal.size() <= at) scoreVal.resize(at + 1, 0.0);
        while (scoreFit.size() <= at) scoreFit.push_back(std::make_unique<TVar>());
        scoreVal[at] = current.Score;
        *scoreFit[at] = mxDuplicateArray(current.Fit);
        // N at or above the largest count also ends the search (a start above it would not).
        if (current.Groups == 1 || N >= method) break;
        N += 1;
    }
    // The best score among the counts tried (the first on a tie); the slots below the first count hold no fit, and
    // when no tried count has a score the last fit stands.
    std::size_t best = static_cast<std::size_t>(N) - 1;
    {
        bool found = false;
        for (std::size_t i = static_cast<std::size_t>(startFit) - 1; i < scoreVal.size(); ++i)
            if (!std::isnan(scoreVal[i]) && (!found || scoreVal[i] > scoreVal[best])) {
                best = i;
                found = true;
            }
    }
    double currentScore = scoreVal[best];
    TVar currentFit;
    currentFit = mxDuplicateArray(*scoreFit[best]);
    double currentNumMelts = current.NumMelts;
    const double threshold2 = ScalarField(parameter, "Threshold2");
    const auto annealOf = [](mxArray* fit) { return std::ceil(First(CellValues(fit, 5))); };

    // One peak more, when the best fit is still poor: accepted if it earns its extra free parameters.
    if (N < method && currentScore < threshold2) {
        TFitEval next;
        RunFitEval(next, tau, scale, tempsA, fluors, dFluors, N + 1, tmGuess, parameter);
        const TVec tmV = CellValues(next.Fit, 0);
        double addFreedom;
        if (sybr) addFreedom = 1 + annealOf(next.Fit);
        else addFreedom = Min(tmV) < 1.5 * First(GlobalValues(GMaxAnneal)) ? 0 : 1;
        const double nextFreedom = next.NumMelts + addFreedom;
        const double currentFreedom = currentNumMelts + annealOf(currentFit);
        const bool accept = nextFreedom <= currentFreedom
                                ? next.Score > currentScore
                                : next.Score > ScalarField(parameter, "Improvement") * currentScore;
        if (accept) {
            N += 1;
            currentFit = mxDuplicateArray(next.Fit);
            currentNumMelts = next.NumMelts;
            currentScore = next.Score;
        }
    }

    // A swapped set of start values gets one more chance when the fit scores poorly or shows a shoulder.
    TVar tmResults;
    double tmScore = currentScore;
    tmResults = mxDuplicateArray(currentFit);
    if (currentScore < threshold2 || Sum(CellValues(currentFit, 6)) > 0) {
        TVar swap;
        swap = mlfCheckNextSYBR(currentFit, tmA, areaA, NewRow(TVec(candTm.size(), 1.0)), mlfScalar(N), methodA);
        TFitEval next;
        RunFitEval(next, tau, scale, tempsA, fluors, dFluors, N, swap, parameter);
        if (next.Score > currentScore) {
            tmResults = mxDuplicateArray(next.Fit);
            tmScore = next.Score;
        }
    }
    TVec tmR = CellValues(tmResults, 0);
    N = static_cast<double>(tmR.size());

    // SYBR: a refit with a peak at the hot end, kept when it groups with the data better than the chosen fit.
    if (sybr && !tmR.empty()) {
        const double start = 100;
        double bestV = NaN();
        std::size_t i = 1;
        for (std::size_t r = 100; r <= 127; ++r) {
            const double v = At(dFluorsV, r - 1) - 2 * At(dFluorsV, r) + At(dFluorsV, r + 1);
            if (!std::isnan(v) && (std::isnan(bestV) || v > bestV)) {
                bestV = v;
                i = r - 99;
            }
        }
        const double h = std::max(std::min((start + static_cast<double>(i)) / 128, 0.98), 0.85);
        TVec tmG;
        if (N < method) {
            tmG = tmR;
            tmG.push_back(h);
            N += 1;
        } else {
            tmG = candTm;
            const std::size_t k = static_cast<std::size_t>(method);
            if (tmG.size() < k) tmG.resize(k, 0.0);
            tmG[k - 1] = h;
        }
        TVec starts;
        for (double k = 1; k <= N; k += 1) starts.push_back(tempsRange[0] + (tempsRange[1] - tempsRange[0]) * At(tmG, static_cast<std::size_t>(k)));
        TVar numA, resampledA, resultsA;
        {
            mxArray *r = nullptr, *res = nullptr;
            numA = mlfMeltCurveFit(&r, &res, tempsA, fluors, dFluors, NewRow(starts), mlfScalar(0), sybrA);
            resampledA = r;
            resultsA = res;
        }
        out.Resampled = Doubles(resampledA);
        const TVec resampled = out.Resampled;
        if (resampled.size() < 3 * M) IndexError();
        TMatrix both{M, 2, fluorsV};
        both.V.insert(both.V.end(), resampled.begin() + static_cast<std::ptrdiff_t>(2 * M),
                      resampled.begin() + static_cast<std::ptrdiff_t>(3 * M));
        const Typing::TTyping t =
            Typing::MeltTyper(temps, both, {0, 0}, nullptr, nullptr, tempsRange, 0.9, 0, 3, nullptr);
        double worst = NaN();
        for (std::size_t r = 0; r < t.SampleInfo.M; ++r) worst = MinPair(worst, t.SampleInfo(r, 1));
        if (t.NGroups == 1 && worst > tmScore) {
            out.Results = Doubles(resultsA);
            out.NumMelts = First(Doubles(numA));
            return out;
        }
    }

    // The chosen fit merged, rescaled and validated.
    TVar numA;
    {
        mxArray* n = nullptr;
        tmResults = mlfCombinePeaks(&n, tmResults, mlfScalar(out.NumMelts), parameter, tau, scale, tempsA, fluors, dFluors);
        numA = n;
    }
    out.NumMelts = First(Doubles(numA));
    TVar fbest, dFbest, dFpeak;
    {
        mxArray *d = nullptr, *p = nullptr;
        const TVec tauV = Doubles(tau);
        if (tauV.size() < 2 || temps.size() < 2) IndexError();
        fbest = mlfRescaleBestFit(&d, &p, nullptr, fluors, mxGetCell(tmResults, 3), mxGetCell(tmResults, 4), scale,
                                  mlfScalar(tauV[1] - tauV[0]), mlfScalar(temps[1] - temps[0]));
        dFbest = d;
        dFpeak = p;
    }
    TVar resultsA;
    resultsA = mlfRescaleTmResults(tmResults, tempsA, dFpeak, dFbest, dFluors, GlobalArray(GMaxAnneal), mlfScalar(0));
    out.Results = Doubles(resultsA);
    const TVec dFbestV = Doubles(dFbest), fbestV = Doubles(fbest);
    if (dFbestV.size() != M || fbestV.size() != M || out.Results.size() != 30)
        mlfError("Matrix dimensions must agree.");
    double highest = NaN(), residual = NaN();
    for (std::size_t p = 0; p < 6; ++p) highest = MaxPair(highest, out.Results[3 + 5 * p]);
    for (std::size_t r = 0; r < M; ++r) residual = MaxPair(residual, dFluorsV[r] - dFbestV[r]);
    if (highest < 2 * residual) {
        out.Results.assign(30, 0.0);
        out.NumMelts = 0;
    } else {
        mxArray* r = nullptr;
        TVar vNum, vRes;
        vNum = mlfTmValidateResults(&r, parameter, resultsA, GlobalArray(GMaxAnneal), mlfScalar(noise));
        vRes = r;
        out.NumMelts = First(Doubles(vNum));
        out.Results = Doubles(vRes);
    }
    TVec negFit(M);
    for (std::size_t r = 0; r < M; ++r) negFit[r] = -dFbestV[r];
    out.Resampled = temps;
    out.Resampled.insert(out.Resampled.end(), fluorsV.begin(), fluorsV.end());
    out.Resampled.insert(out.Resampled.end(), fbestV.begin(), fbestV.end());
    out.Resampled.insert(out.Resampled.end(), negFit.begin(), negFit.end());
    if (std::any_of(out.Results.begin(), out.Results.end(), [](double v) { return std::isnan(v); })) {
        out.Results.assign(out.Results.size(), 0.0);
        std::fill(out.Resampled.begin() + static_cast<std::ptrdiff_t>(2 * M), out.Resampled.end(), 0.0);
        out.NumMelts = 0;
    }
    if (out.NumMelts > method) {
        out.NumMelts = method;
        for (std::size_t p = static_cast<std::size_t>(std::max(method, 0.0)); p < 6; ++p)
            for (std::size_t r = 0; r < 5; ++r) out.Results[r + 5 * p] = 0;
    }
    const TVec fitD = CellValues(tmResults, 8);
    if (fitD.size() != M) mlfError("Matrix dimensions must agree.");
    double miss = 0, top = NaN();
    for (std::size_t r = 0; r < M; ++r) {
        const double d = std::fabs(dFluorsV[r] - fitD[r]);
        if (std::isnan(d) || d > miss) miss = std::isnan(d) ? miss : d;
        top = MaxPair(top, -dFluorsV[r]);
    }
    if (miss > 0.5 * top) {
        mxArray *r = nullptr, *res = nullptr;
        TVar n, rd, rs;
        n = mlfAbandonFit(&r, &res, tempsA, fluors, dFluors, sybrA);
        rd = r;
        rs = res;
        out.NumMelts = First(Doubles(n));
        out.Resampled = Doubles(rd);
        out.Results = Doubles(rs);
    }
    return out;
}

// ---- the blocks of at most 96 curves

struct TBlock {
    TVec Results, NumMelts, CallOut;
    std::string ErrMsg;
};

// One block's curves as the entry cut them.
struct TBlockInput {
    TMatrix Fluors, DFluors;
    TVec Noise, Call;
};

// The library's globals for the pieces of a plate's work that run on several threads. Every piece starts from the
// globals the calling thread held when the work began and keeps its own copies; the copies of the piece that comes
// last in the order of the block-by-block steps are handed to the calling thread at the end, so that the globals
// after the call are those the steps taken one by one leave behind.
class TGlobalsHandOver {
public:
    TGlobalsHandOver() {
        for (std::size_t k = 0; k < GlobalCount; ++k) FStart[k] = *CalibFrame::Place(GlobalSlots() + k);
    }
    ~TGlobalsHandOver() {
        for (mxArray* a : FKept) mxDestroyArray(a);
    }
    TGlobalsHandOver(const TGlobalsHandOver&) = delete;
    TGlobalsHandOver& operator=(const TGlobalsHandOver&) = delete;
    mxArray* Start(std::size_t k) const { return FStart[k]; }
    // A piece's copies at its end: kept when it is the latest piece so far, else destroyed.
    void Offer(std::uint64_t order, mxArray** own) {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FAny || order > FOrder) {
            FAny = true;
            FOrder = order;
            for (std::size_t k = 0; k < GlobalCount; ++k) std::swap(FKept[k], own[k]);
        }
        for (std::size_t k = 0; k < GlobalCount; ++k) {
            mxDestroyArray(own[k]);
            own[k] = nullptr;
        }
    }
    // On the calling thread, once every piece has ended.
    void HandBack() {
        if (!FAny) return;
        for (std::size_t k = 0; k < GlobalCount; ++k) {
            mxArray** place = CalibFrame::Place(GlobalSlots() + k);
            mxDestroyArray(*place);
            *place = FKept[k];
            FKept[k] = nullptr;
        }
        FAny = false;
    }

private:
    mxArray* FStart[GlobalCount] = {};
    mxArray* FKept[GlobalCount] = {};
    std::mutex FLock;
    std::uint64_t FOrder = 0;
    bool FAny = false;
};

// A piece's own globals while it runs on its thread.
class TPieceGlobals {
public:
    TPieceGlobals(TGlobalsHandOver& h, std::uint64_t order) : FHand(h), FOrder(order) {
        for (std::size_t k = 0; k < GlobalCount; ++k)
            if (mxArray* v = h.Start(k)) mlfAssign(&FOwn[k], mxDuplicateArray(v));
        FScope = {GlobalSlots(), GlobalCount, FOwn, CalibFrame::GlobalScope};
        CalibFrame::GlobalScope = &FScope;
    }
    ~TPieceGlobals() {
        CalibFrame::GlobalScope = FScope.Outer;
        FHand.Offer(FOrder, FOwn);
    }
    TPieceGlobals(const TPieceGlobals&) = delete;
    TPieceGlobals& operator=(const TPieceGlobals&) = delete;

private:
    TGlobalsHandOver& FHand;
    std::uint64_t FOrder;
    mxArray* FOwn[GlobalCount] = {};
    CalibFrame::TGlobalScope FScope{};
};

// A block's state through the steps. The steps of a block in the order a loop through it takes them: the typing
// (0), then for the k-th standard its analysis (1 + k (S + 2)), its members' fits (one more each) and the group's
// validation (S + 1 more), then each curve analysed alone (1 + K (S + 2) + its column).
struct TBlockWork {
    const TBlockInput* In = nullptr;
    std::size_t M = 0, S = 0;
    TBlock B;
    std::vector<std::size_t> Negs, NonNegs;
    TVec Group, StdSet;
    TMatrix BestFit;
    // The earliest step that failed, and how.
    std::uint64_t FailedAt = std::numeric_limits<std::uint64_t>::max();
    CalibFrame::TTaskFailure Failure;
    std::uint64_t GroupStep(std::size_t k) const { return 1 + static_cast<std::uint64_t>(k) * (S + 2); }
    std::uint64_t AloneStep(std::size_t m) const { return GroupStep(StdSet.size()) + m; }
};

// One group of a block: its standard's analysis, shared by its members' fits and its validation.
struct TGroupWork {
    std::size_t Block = 0, K = 0, Std = 0;
    bool Real = false;
    TAnalysis St;
    std::size_t P = 0;
    TVec StdMeltTemps, Grouped;
    double StdError = 0;
};

std::uint64_t Order(std::size_t block, std::uint64_t step) {
    return (static_cast<std::uint64_t>(block) << 40) | step;
}

// Runs the pieces (block, step, work) on the plate's threads; a piece whose block failed at an earlier step is not
// run (a loop would not have reached it); failures are noted at their blocks.
template <class F>
void RunPieces(std::vector<TBlockWork>& blocks, TGlobalsHandOver& globals,
               const std::vector<std::pair<std::size_t, std::uint64_t>>& pieces, F&& work) {
    const auto failures = CalibFrame::RunTasks(pieces.size(), [&](std::size_t i) {
        const auto [block, step] = pieces[i];
        if (step > blocks[block].FailedAt) return;
        TPieceGlobals own(globals, Order(block, step));
        work(i);
    });
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        TBlockWork& w = blocks[pieces[i].first];
        if (failures[i].Failed && pieces[i].second < w.FailedAt) {
            w.FailedAt = pieces[i].second;
            w.Failure = failures[i];
        }
    }
}

// The typing of a block: its groups and standards.
void TypeBlock(TBlockWork& w, mxArray* tempsA, bool sybr) {
    const TMatrix& fluors = w.In->Fluors;
    const TMatrix& dFluors = w.In->DFluors;
    const TVec& call = w.In->Call;
    const std::size_t M = fluors.M, S = fluors.N;
    const TVec temps = Doubles(tempsA);
    if (dFluors.M != M || dFluors.N != S) IndexError();
    w.B.Results.assign(30 * S, 0.0);
    w.B.NumMelts.assign(S, 0.0);
    w.B.CallOut = call;
    for (std::size_t i = 0; i < call.size(); ++i) (call[i] == 1 ? w.Negs : w.NonNegs).push_back(i);
    if (w.NonNegs.empty()) return;
    const double sensitivity = sybr ? 1 : 3, threshold = sybr ? 0.9 : 0.7, resolution = 0;
    if (temps.empty()) IndexError();
    const TVec tRange = {Min(temps) + 3, Max(temps) - 3};
    TMatrix passed{M, w.NonNegs.size(), {}};
    TVec passedCall;
    for (std::size_t i : w.NonNegs) {
        const TVec c = ColumnOf(fluors, i);
        passed.V.insert(passed.V.end(), c.begin(), c.end());
        passedCall.push_back(call[i]);
    }
    TVar maxSamples;
    maxSamples = mlfScalar(384);
    const Typing::TTyping typing = Typing::MeltTyper(temps, passed, passedCall, nullptr, nullptr, tRange, threshold,
                                                     resolution, sensitivity, maxSamples);
    w.Group.assign(S, 0.0);
    for (std::size_t i : w.Negs) w.Group[i] = -3;
    w.B.ErrMsg = typing.ErrMsg;
    // A typing that failed leaves no groups: every curve that is not negative is analysed alone.
    if (typing.ErrMsg.empty()) {
        if (typing.SampleInfo.M < w.NonNegs.size()) IndexError();
        for (std::size_t k = 0; k < w.NonNegs.size(); ++k) w.Group[w.NonNegs[k]] = typing.SampleInfo(k, 0);
        for (double s : typing.StdSet) {
            if (!(s >= 1) || s > static_cast<double>(w.NonNegs.size())) IndexError();
            w.StdSet.push_back(static_cast<double>(w.NonNegs[static_cast<std::size_t>(s) - 1]));
        }
    }
    w.BestFit = TMatrix{M, S, TVec(M * S, 0.0)};
}

// The Tm calling of blocks of curves, each as a block alone: its curves grouped by shape, each group's standard
// analysed and its members fitted from the standard's Tm values, rejected members and ungrouped curves analysed
// alone, impossible peaks cleaned up, the melt call with its weak positives. The pieces of every block run on the
// plate's threads; the first failure in the order of the blocks and their steps is raised.
std::vector<TBlock> FindTms(mxArray* tempsA, const std::vector<TBlockInput>& inputs, double maxPeaks, bool sybr) {
    const double sybrFlag = sybr ? 1 : 0, tmThreshold = 3;
    std::vector<TBlockWork> blocks(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        blocks[i].In = &inputs[i];
        blocks[i].M = inputs[i].Fluors.M;
        blocks[i].S = inputs[i].Fluors.N;
    }
    TGlobalsHandOver globals;
    // The typing of every block.
    {
        std::vector<std::pair<std::size_t, std::uint64_t>> pieces;
        for (std::size_t i = 0; i < blocks.size(); ++i) pieces.push_back({i, 0});
        RunPieces(blocks, globals, pieces, [&](std::size_t p) { TypeBlock(blocks[pieces[p].first], tempsA, sybr); });
    }
    // Each group's standard analysed.
    std::vector<TGroupWork> groups;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].FailedAt > 0)
            for (std::size_t k = 0; k < blocks[i].StdSet.size(); ++k)
            {
                TGroupWork g;
                g.Block = i;
                g.K = k;
                g.Std = static_cast<std::size_t>(blocks[i].StdSet[k]);
                groups.push_back(std::move(g));
            }
    {
        std::vector<std::pair<std::size_t, std::uint64_t>> pieces;
        for (const TGroupWork& g : groups) pieces.push_back({g.Block, blocks[g.Block].GroupStep(g.K)});
        RunPieces(blocks, globals, pieces, [&](std::size_t p) {
            TGroupWork& g = groups[p];
            const TBlockWork& w = blocks[g.Block];
            const std::size_t M = w.M, S = w.S, s = g.Std;
            const TVec stdFluor = ColumnOf(w.In->Fluors, s), stdPeaks = ColumnOf(w.In->DFluors, s);
            double mag = 0;
            for (double v : stdFluor) mag += std::fabs(v);
            if (!(mag > 0)) return; // not a real standard: its members are not fitted
            g.St = AnalyseCurve(tempsA, stdFluor, stdPeaks, At(w.In->Noise, s + 1), maxPeaks, sybrFlag);
            g.P = static_cast<std::size_t>(g.St.NumMelts);
            for (std::size_t q = 0; q < g.P; ++q) g.StdMeltTemps.push_back(At(g.St.Results, 5 * q + 1));
            for (std::size_t r = 0; r < M; ++r)
                g.StdError = MaxPair(g.StdError, std::fabs(stdFluor[r] - At(g.St.Resampled, 2 * M + r + 1)));
            const double groupNo = static_cast<double>(g.K + 1);
            for (std::size_t i = 0; i < S; ++i)
                if (w.Group[i] == groupNo) g.Grouped.push_back(static_cast<double>(i + 1));
            g.Real = true;
        });
    }
    // The members fitted from their standard's Tm values.
    {
        std::vector<std::pair<std::size_t, std::size_t>> members; // group, member
        std::vector<std::pair<std::size_t, std::uint64_t>> pieces;
        for (std::size_t q = 0; q < groups.size(); ++q)
            if (groups[q].Real)
                for (std::size_t j = 0; j < groups[q].Grouped.size(); ++j) {
                    members.push_back({q, j});
                    pieces.push_back({groups[q].Block, blocks[groups[q].Block].GroupStep(groups[q].K) + 1 + j});
                }
        RunPieces(blocks, globals, pieces, [&](std::size_t p) {
            const TGroupWork& g = groups[members[p].first];
            TBlockWork& w = blocks[g.Block];
            const std::size_t M = w.M, s = g.Std;
            const std::size_t m = static_cast<std::size_t>(g.Grouped[members[p].second]) - 1;
            const auto page = w.B.Results.begin() + static_cast<std::ptrdiff_t>(30 * m);
            const auto fitColumn = w.BestFit.V.begin() + static_cast<std::ptrdiff_t>(M * m);
            if (m == s) {
                w.B.NumMelts[m] = g.St.NumMelts;
                std::copy(g.St.Results.begin(), g.St.Results.end(), page);
                std::copy_n(g.St.Resampled.begin() + static_cast<std::ptrdiff_t>(2 * M), M, fitColumn);
            } else if (g.St.NumMelts == 0) {
                w.B.NumMelts[m] = 0;
                std::copy(g.St.Results.begin(), g.St.Results.end(), page);
                std::fill_n(fitColumn, M, 0.0);
            } else {
                TVar numA, resampledA, resultsA;
                {
                    mxArray *r = nullptr, *res = nullptr;
                    numA = mlfMeltCurveFit(&r, &res, tempsA, NewColumn(ColumnOf(w.In->Fluors, m)),
                                           NewColumn(ColumnOf(w.In->DFluors, m)), NewRow(g.StdMeltTemps), mlfScalar(0),
                                           mlfScalar(sybrFlag));
                    resampledA = r;
                    resultsA = res;
                }
                const TVec rs = Doubles(resultsA), rd = Doubles(resampledA);
                if (rs.size() != 30 || rd.size() < 3 * M) mlfError("Subscripted assignment dimension mismatch.");
                w.B.NumMelts[m] = First(Doubles(numA));
                std::copy(rs.begin(), rs.end(), page);
                std::copy_n(rd.begin() + static_cast<std::ptrdiff_t>(2 * M), M, fitColumn);
            }
        });
    }
    // Each group's members validated against their standard: the rejected ones are analysed alone later.
    {
        std::vector<std::size_t> real;
        std::vector<std::pair<std::size_t, std::uint64_t>> pieces;
        for (std::size_t q = 0; q < groups.size(); ++q)
            if (groups[q].Real) {
                real.push_back(q);
                pieces.push_back({groups[q].Block, blocks[groups[q].Block].GroupStep(groups[q].K) + blocks[groups[q].Block].S + 1});
            }
        RunPieces(blocks, globals, pieces, [&](std::size_t p) {
            const TGroupWork& g = groups[real[p]];
            TBlockWork& w = blocks[g.Block];
            const std::size_t M = w.M, P = g.P;
            TVec accepted, rejected;
            if (g.Grouped.size() > 1) {
                TMatrix fitCols{M, 0, {}}, dataCols{M, 0, {}};
                TVec sampleTms;
                for (double gm : g.Grouped) {
                    const std::size_t m = static_cast<std::size_t>(gm) - 1;
                    const TVec fc = ColumnOf(w.BestFit, m), dc = ColumnOf(w.In->Fluors, m);
                    fitCols.V.insert(fitCols.V.end(), fc.begin(), fc.end());
                    dataCols.V.insert(dataCols.V.end(), dc.begin(), dc.end());
                    ++fitCols.N;
                    ++dataCols.N;
                    for (std::size_t q = 0; q < P; ++q) sampleTms.push_back(w.B.Results[30 * m + 5 * q]);
                }
                Typing::ValidateTmValues(Doubles(tempsA), fitCols, dataCols, ColumnOf(w.In->Fluors, g.Std), g.StdError,
                                         sampleTms, P, g.StdMeltTemps, tmThreshold, g.Grouped, accepted, rejected);
            } else if (!g.Grouped.empty()) {
                accepted = {g.Grouped[0]};
            }
            for (double rj : rejected) {
                const std::size_t m = static_cast<std::size_t>(rj) - 1;
                w.B.NumMelts[m] = 0;
                std::fill_n(w.B.Results.begin() + static_cast<std::ptrdiff_t>(30 * m), 30, 0.0);
                w.Group[m] = 0;
            }
            TmSteps::AverageShoulders(w.B.Results, accepted, P);
        });
    }
    // The curves of no group, and the rejected members, analysed alone.
    {
        std::vector<std::pair<std::size_t, std::uint64_t>> pieces;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (blocks[i].FailedAt != std::numeric_limits<std::uint64_t>::max()) continue; // stopped earlier
            for (std::size_t m : blocks[i].NonNegs)
                if (blocks[i].Group[m] == 0) pieces.push_back({i, blocks[i].AloneStep(m)});
        }
        RunPieces(blocks, globals, pieces, [&](std::size_t p) {
            TBlockWork& w = blocks[pieces[p].first];
            const std::size_t m = static_cast<std::size_t>(pieces[p].second - w.AloneStep(0));
            const TAnalysis a = AnalyseCurve(tempsA, ColumnOf(w.In->Fluors, m), ColumnOf(w.In->DFluors, m),
                                             At(w.In->Noise, m + 1), maxPeaks, sybrFlag);
            w.B.NumMelts[m] = a.NumMelts;
            std::copy(a.Results.begin(), a.Results.end(), w.B.Results.begin() + static_cast<std::ptrdiff_t>(30 * m));
        });
    }
    // Block by block: the first failure stops the work; impossible peaks removed, then the melt call with its weak
    // positives.
    std::vector<TBlock> out;
    for (TBlockWork& w : blocks) {
        if (w.FailedAt != std::numeric_limits<std::uint64_t>::max()) CalibFrame::RaiseFirst({w.Failure});
        TmSteps::CleanUp(w.B.Results, w.B.NumMelts);
        w.B.CallOut = TmSteps::MeltCall(w.In->Call, w.B.NumMelts, w.In->DFluors.V, w.M, w.In->Noise);
        out.push_back(std::move(w.B));
    }
    globals.HandBack();
    return out;
}

mxArray* Pages(const TVec& v, std::size_t S) {
    return S == 1 ? NewMatrix(5, 6, v) : ArrayValues::NewArray({5, 6, S}, v);
}

bool IsSybr(mxArray* chemistry) {
    if (!chemistry || !mxIsChar(chemistry)) return false;
    std::string t = ArrayValues::Text(chemistry);
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t == "SYBR";
}

// ---- the routines

const char* const AnalysisIn[] = {"Temps", "Fluors", "dFluors", "Noise", "Method", "SYBRFlag"};
const char* const AnalysisOut[] = {"NumMelts", "ResampledData", "Results"};
void AnalysisBody(int, mxArray** out, mxArray* const* in);
const char* const FinderIn[] = {"Temps", "Fluors", "dFluors", "Noise", "Call", "MaxPeaks", "Chemistry"};
const char* const FinderOut[] = {"Results", "NumMelts", "CallOut", "ErrMsg"};
void FinderBody(int, mxArray** out, mxArray* const* in);
const char* const EntryIn[] = {"Temps", "Fluors", "dFluors", "Noise", "Call", "MaxPeaks", "Chemistry",
                               "MaxPossibleSamples"};
void EntryBody(int, mxArray** out, mxArray* const* in);

} // namespace

const TRoutine MeltCurveAnalysisRoutine{LibraryName, "MeltCurveAnalysis", 1, 6, 3, AnalysisOut, AnalysisBody, AnalysisIn};
const TRoutine FastTmFinderRoutine{LibraryName, "FastTmFinder", 1, 7, 4, FinderOut, FinderBody, FinderIn};
const TRoutine TmCallingRoutine{LibraryName, "TmCalling_Interface", 1, 8, 4, FinderOut, EntryBody, EntryIn};

namespace {

double ScalarIn(const TRoutine& r, mxArray* const* in, int k) {
    return First(Doubles(Input(r, in, k)));
}

void AnalysisBody(int, mxArray** out, mxArray* const* in) {
    const TRoutine& r = MeltCurveAnalysisRoutine;
    mxArray* temps = Input(r, in, 0);
    const TAnalysis a = AnalyseCurve(temps, Doubles(Input(r, in, 1)), Doubles(Input(r, in, 2)), ScalarIn(r, in, 3),
                                     ScalarIn(r, in, 4), ScalarIn(r, in, 5));
    Set(out[0], mlfScalar(a.NumMelts));
    Set(out[1], NewMatrix(a.Resampled.size() / 4, 4, a.Resampled));
    Set(out[2], NewMatrix(5, 6, a.Results));
}

TBlock RunFinder(const TRoutine& r, mxArray* const* in, std::size_t& S, mxArray*& call) {
    mxArray* temps = Input(r, in, 0);
    const TMatrix fluors = Cl::Of(Input(r, in, 1)), dFluors = Cl::Of(Input(r, in, 2));
    call = Input(r, in, 4);
    S = fluors.N;
    const std::vector<TBlockInput> block = {{fluors, dFluors, Doubles(Input(r, in, 3)), Doubles(call)}};
    return std::move(FindTms(temps, block, ScalarIn(r, in, 5), IsSybr(Input(r, in, 6)))[0]);
}

void FinderBody(int, mxArray** out, mxArray* const* in) {
    std::size_t S = 0;
    mxArray* call = nullptr;
    const TBlock b = RunFinder(FastTmFinderRoutine, in, S, call);
    Set(out[0], Pages(b.Results, S));
    Set(out[1], NewRow(b.NumMelts));
    Set(out[2], mxGetNumberOfElements(call) == b.CallOut.size() ? ArrayValues::NewArray(ArrayValues::DimsOf(call), b.CallOut)
                                                                 : NewRow(b.CallOut));
    Set(out[3], mxCreateString(b.ErrMsg.c_str()));
}

void EntryBody(int, mxArray** out, mxArray* const* in) {
    const TRoutine& r = TmCallingRoutine;
    mlfWarningState("off");
    TVar results, numMelts, callOut, errMsg;
    errMsg = mxCreateString("");
    const bool ok = RunProtected("Error 6100: ", "Matlab Error occured in Genotyping Tm Calculations", errMsg, [&] {
        mxArray* temps = Input(r, in, 0);
        const TMatrix fluors = Cl::Of(Input(r, in, 1)), dFluors = Cl::Of(Input(r, in, 2));
        const std::size_t S = fluors.N, M = fluors.M;
        TVec resultsV(30 * S, 0.0), numMeltsV(S, 0.0), callOutV;
        const TVec samples = Doubles(Input(r, in, 7));
        const bool negative = !samples.empty() && std::all_of(samples.begin(), samples.end(), [](double v) { return v < 0; });
        AssignGlobal(GUseCMeltPeakTm, mlfScalar(negative ? 0 : 1));
        const TVec noise = Doubles(Input(r, in, 3)), call = Doubles(Input(r, in, 4));
        const double maxPeaks = ScalarIn(r, in, 5);
        const bool sybr = IsSybr(Input(r, in, 6));
        std::string text;
        std::vector<TBlockInput> inputs;
        // A block that cannot be cut (too few noise or call values) fails after the blocks before it.
        std::string cutFailure;
        bool cut = true;
        for (std::size_t g = 0; g <= S / 96 && cut; ++g) {
            const std::size_t from = 96 * g, to = std::min(from + 96, S);
            TBlockInput b{{M, to > from ? to - from : 0, {}}, {M, to > from ? to - from : 0, {}}, {}, {}};
            try {
                for (std::size_t j = from; j < to; ++j) {
                    const TVec f = ColumnOf(fluors, j), d = ColumnOf(dFluors, j);
                    b.Fluors.V.insert(b.Fluors.V.end(), f.begin(), f.end());
                    b.DFluors.V.insert(b.DFluors.V.end(), d.begin(), d.end());
                    b.Noise.push_back(At(noise, j + 1));
                    b.Call.push_back(At(call, j + 1));
                }
                inputs.push_back(std::move(b));
            } catch (const Mx::ERunTime& e) {
                cutFailure = e.what();
                cut = false;
            }
        }
        // The blocks are independent: their pieces run together.
        const std::vector<TBlock> blocks = FindTms(temps, inputs, maxPeaks, sybr);
        if (!cut) mlfError(cutFailure.c_str());
        for (std::size_t g = 0; g < blocks.size(); ++g) {
            const TBlock& b = blocks[g];
            const std::size_t from = 96 * g;
            text = b.ErrMsg; // the last block's text
            std::copy(b.Results.begin(), b.Results.end(), resultsV.begin() + static_cast<std::ptrdiff_t>(30 * from));
            std::copy(b.NumMelts.begin(), b.NumMelts.end(), numMeltsV.begin() + static_cast<std::ptrdiff_t>(from));
            callOutV.insert(callOutV.end(), b.CallOut.begin(), b.CallOut.end());
        }
        results = Pages(resultsV, S);
        numMelts = NewRow(numMeltsV);
        callOut = callOutV.empty() ? mclCreateEmptyArray() : NewRow(callOutV);
        errMsg = mxCreateString(text.c_str());
    });
    if (!ok) {
        results = mclCreateEmptyArray();
        numMelts = mclCreateEmptyArray();
        callOut = mclCreateEmptyArray();
    }
    Move(out[0], results);
    Move(out[1], numMelts);
    Move(out[2], callOut);
    Move(out[3], errMsg);
}

struct TListFree {
    void operator()(mlfVarargoutList* l) const { mclVarargoutFree(l); }
};

} // namespace

void StartTmCalling() {}
void StopTmCalling() {}

} // namespace MeltGenotyper2

using namespace MeltGenotyper2;

TN_FRAME_MLF(MeltCurveAnalysis, MeltCurveAnalysisRoutine,
             (mxArray * *ResampledData, mxArray** Results, mxArray* Temps, mxArray* Fluors, mxArray* dFluors,
              mxArray* Noise, mxArray* Method, mxArray* SYBRFlag),
             ResampledData, Results, Temps, Fluors, dFluors, Noise, Method, SYBRFlag)
TN_FRAME_MLX(MeltCurveAnalysis, MeltCurveAnalysisRoutine)
TN_FRAME_MLF(FastTmFinder, FastTmFinderRoutine,
             (mxArray * *NumMelts, mxArray** CallOut, mxArray** ErrMsg, mxArray* Temps, mxArray* Fluors,
              mxArray* dFluors, mxArray* Noise, mxArray* Call, mxArray* MaxPeaks, mxArray* Chemistry),
             NumMelts, CallOut, ErrMsg, Temps, Fluors, dFluors, Noise, Call, MaxPeaks, Chemistry)
TN_FRAME_MLX(FastTmFinder, FastTmFinderRoutine)
TN_FRAME_MLF(TmCalling_Interface, TmCallingRoutine,
             (mxArray * *NumMelts, mxArray** CallOut, mxArray** ErrMsg, mxArray* Temps, mxArray* Fluors,
              mxArray* dFluors, mxArray* Noise, mxArray* Call, mxArray* MaxPeaks, mxArray* Chemistry,
              mxArray* MaxPossibleSamples),
             NumMelts, CallOut, ErrMsg, Temps, Fluors, dFluors, Noise, Call, MaxPeaks, Chemistry, MaxPossibleSamples)
TN_FRAME_MLX(TmCalling_Interface, TmCallingRoutine)

// The pair scorer with an output count and a list (the curve clustering's call): the native library of that name,
// run by name; the list's variables receive the outputs, and the list is freed whatever happens.
TN_CALIB_EXPORT void mlfNPairScorer(int nargout, mlfVarargoutList* varargout, mxArray* first, ...) {
    std::unique_ptr<mlfVarargoutList, TListFree> owned(varargout);
    mclCheckLibStarted(LibraryName);
    std::vector<mxArray*> in;
    va_list ap;
    va_start(ap, first);
    for (mxArray* a = first; a; a = va_arg(ap, mxArray*)) in.push_back(a);
    va_end(ap);
    const int n = nargout + mclVarargoutCount(varargout);
    std::vector<mxArray*> out(static_cast<std::size_t>(std::max(n, 0)), nullptr);
    mclCallNative("PairScorer", n, out.data(), static_cast<int>(in.size()), in.data());
    mclVarargoutHandOut(owned.release(), n, out.data());
}
