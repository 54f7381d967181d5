// The fit drivers of the first-generation Tm calling: a sample's melt curve fitted at given Tm values (held or
// free), the fit of N peaks in three variants, the merging of peaks closer than the analysis allows, and the
// simpler fit that replaces one whose derivative misses the data. The merge refits with fewer peaks and the
// replacement holds its positions, so the mutual calls always end.

#include "algorithms/meltgenotyper2/MeltGenotyper2Routines.h"

namespace MeltGenotyper2 {

namespace {

// The place of a name in these tables is the index the bodies use: Input(r, in, 3) of MeltCurveFit
// is TmValues, and out[1] is ResampledData. Reordering a table means changing the body and the
// callers with it.
const char* const CurveFitIn[] = {"Temps", "Fluors", "dFluors", "TmValues", "Method", "SYBRFlag"};
const char* const CurveFitOut[] = {"NumMelts", "ResampledData", "Results"};
const char* const NPeaksIn[] = {"Tau", "ScaleFluors", "Temps", "Fluors", "dFluors", "N", "TmResults", "Parameter"};
const char* const NPeaksOut[] = {"BestFitResults", "NormResidues", "NumMelts"};
const char* const CombineIn[] = {"TmResults", "N", "Parameter", "Tau", "ScaleFluors", "Temps", "Fluors", "dFluors"};
const char* const CombineOut[] = {"TmResults", "NumMelts"};
const char* const AbandonIn[] = {"Temps", "Fluors", "dFluors", "SYBR"};
const char* const AbandonOut[] = {"NumMelts", "ResampledData", "Results"};
// Declared ahead because the routines below point to the bodies, while the bodies call one another
// through the routines. The input and output counts in the routines match the lengths of the name
// tables.
void CurveFitBody(int, mxArray** out, mxArray* const* in);
void NPeaksBody(int, mxArray** out, mxArray* const* in);
void CombineBody(int, mxArray** out, mxArray* const* in);
void AbandonBody(int, mxArray** out, mxArray* const* in);
TConst CubicText;

} // namespace

const TRoutine MeltCurveFitRoutine{LibraryName, "MeltCurveFit", 1, 6, 3, CurveFitOut, CurveFitBody, CurveFitIn};
const TRoutine FitNPeaksRoutine{LibraryName, "FitNPeaks", 1, 8, 3, NPeaksOut, NPeaksBody, NPeaksIn};
const TRoutine CombinePeaksRoutine{LibraryName, "CombinePeaks", 1, 8, 2, CombineOut, CombineBody, CombineIn};
const TRoutine AbandonFitRoutine{LibraryName, "AbandonFit", 1, 4, 3, AbandonOut, AbandonBody, AbandonIn};
// MeltCurveFit reads this text as its interpolation method, so the start function has to run
// before the first fit with a given Tm, and the stop function after the last.
void StartMeltCurveFit() { CubicText.Make(mxCreateString("cubic")); }
void StopMeltCurveFit() { CubicText.Drop(); }
void StartFitNPeaks() {}
void StopFitNPeaks() {}
void StartCombinePeaks() {}
void StopCombinePeaks() {}
void StartAbandonFit() {}
void StopAbandonFit() {}

namespace {

// Added to sums that later divide, as it is in MeltCurveFit and as its square root, about 1.5e-8,
// in FitNPeaks, so that a total of zero areas does not divide by zero.
constexpr double DriversEps = 2.220446049250313e-16; // 2^-52

double DriversScalar(mxArray* a) {
    const TVec v = Doubles(a);
    if (v.empty()) mlfError("Index exceeds matrix dimensions.");
    return v[0];
}

// The index is 0-based. A filled entry is still owned by the cell, so callers copy its values out
// before they replace it with SetEntry; an entry that was never set comes back as a new empty
// array.
mxArray* CellEntry(mxArray* cell, std::size_t k) {
    if (!mxIsCell(cell)) mlfError("Cell contents reference from a non-cell array object.");
    if (k >= mxGetNumberOfElements(cell)) mlfError("Index exceeds matrix dimensions.");
    mxArray* v = mxGetCell(cell, k);
    return v ? v : mclCreateEmptyArray();
}

// A copy of a cell row with at least n entries (new ones empty).
mxArray* WidenedCell(mxArray* cell, std::size_t n) {
    // The copy is deep, so the caller's cell stays as it was when entries are replaced later. A
    // cell of 3 entries widened to 9 keeps entries 0 to 2 and gets empty arrays at 3 to 8; a
    // longer one is not cut.
    if (!mxIsCell(cell)) mlfError("Cell contents reference from a non-cell array object.");
    const std::size_t have = mxGetNumberOfElements(cell);
    mxArray* c = mxCreateCellMatrix(1, std::max(have, n));
    for (std::size_t k = 0; k < have; ++k)
        if (mxArray* v = mxGetCell(cell, k)) mxSetCell(c, k, mxDuplicateArray(v));
    for (std::size_t k = have; k < n; ++k) mxSetCell(c, k, mclCreateEmptyArray());
    return c;
}

// An output received through a pointer is a temporary of this call; bound here, it outlives the call's context
// (an output slot takes only bound arrays).
void Adopt(TVar& v) {
    mxArray* a = v.A;
    v.A = nullptr;
    v = a;
}

void SetEntry(mxArray* cell, std::size_t k, mxArray* v) {
    mxSetCell(cell, k, v); // the entry's previous array goes with it
}

// The first n values of a list (the run time's index error when it holds fewer).
TVec Head(const TVec& v, double n) {
    // The count is a double because it comes straight from an array. Zero or less gives an empty
    // list, which FitNPeaks relies on when it asks for N - 1 areas of a single peak.
    TVec h;
    for (double k = 1; k <= n; k += 1) h.push_back(At(v, static_cast<std::size_t>(k)));
    return h;
}

TVec Concat(std::initializer_list<TVec> parts) {
    TVec all;
    for (const TVec& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The stable ascending order of a list, NaN last (the run time's sort with its permutation), 0-based.
std::vector<std::size_t> AscendingOrder(const TVec& v) {
    std::vector<std::size_t> p(v.size());
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = i;
    // Two NaN values compare as equal and a NaN is never less than a number, which keeps this a
    // valid ordering for the sort. For {3, NaN, 1} the result is {2, 0, 1}.
    std::stable_sort(p.begin(), p.end(), [&](std::size_t a, std::size_t b) {
        if (std::isnan(v[b])) return !std::isnan(v[a]);
        return !std::isnan(v[a]) && v[a] < v[b];
    });
    return p;
}

// Peaks ordered by decreasing value (a stable sort of the negated values: equal ones keep their order).
std::vector<std::size_t> DescendingOrder(const TVec& v) {
    TVec neg(v.size());
    // Negating, unlike reversing the ascending order, keeps equal values in their first order and
    // NaN last: {2, 5, 5} gives {1, 2, 0}, where a reversal would give {2, 1, 0}.
    for (std::size_t i = 0; i < v.size(); ++i) neg[i] = -v[i];
    return AscendingOrder(neg);
}

TVec Pick(const TVec& v, const std::vector<std::size_t>& p) {
    TVec r(p.size());
    // At counts from 1 while the permutations count from 0, hence the added 1. The permutation may
    // be shorter than the list, in which case the rest is dropped.
    for (std::size_t i = 0; i < p.size(); ++i) r[i] = At(v, p[i] + 1);
    return r;
}

// Position of the smallest value (NaN ignored, the first on a tie; 0 when all are NaN), 0-based.
std::size_t MinIndex(const TVec& v) {
    std::size_t best = 0;
    bool found = false;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!std::isnan(v[i]) && (!found || v[i] < v[best])) {
            best = i;
            found = true;
        }
    return best;
}
// The counterpart of MinIndex, with the first of equal values winning. It also answers 0 for an
// empty list, so the caller has to rule that out before using the position.
std::size_t MaxIndex(const TVec& v) {
    std::size_t best = 0;
    bool found = false;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!std::isnan(v[i]) && (!found || v[i] > v[best])) {
            best = i;
            found = true;
        }
    return best;
}

// The fit's curves back on the instrument's scale (fitted curve, its derivative and its melting part).
struct TRescaled {
    TVar Fbest, dFbest, dFpeak;
};
void Rescale(TRescaled& r, mxArray* fluors, mxArray* fitResults, mxArray* scale, const TVec& tau, const TVec& temps) {
    // Entries 3 and 4 of the fit are converted with the first step of tau and the first step of
    // the temperatures, so both axes need two values and only their first spacing counts.
    if (tau.size() < 2 || temps.size() < 2) mlfError("Index exceeds matrix dimensions.");
    r.Fbest = Mlf(RescaleBestFitRoutine, &r.dFbest.A, &r.dFpeak.A, static_cast<mxArray**>(nullptr), fluors,
                  CellEntry(fitResults, 3), CellEntry(fitResults, 4), scale, mlfScalar(tau[1] - tau[0]),
                  mlfScalar(temps[1] - temps[0]));
}

// [a, b, c, d] of columns of M values.
mxArray* ConcatColumns(std::initializer_list<TVec> cols, std::size_t M) {
    TVec all;
    for (const TVec& c : cols) {
        if (c.size() != M) mlfError("Dimensions of matrices being concatenated are not consistent.");
        all.insert(all.end(), c.begin(), c.end());
    }
    return NewMatrix(M, cols.size(), all);
}

// Takes its list by value, so the caller's data keeps its sign. Melting makes the fluorescence
// fall, and the negated derivative turns each melt into an upward peak, which is what the heights
// and maxima here work on.
TVec Negated(TVec v) {
    for (double& x : v) x = -x;
    return v;
}

// ---- MeltCurveFit

void CurveFitBody(int, mxArray** out, mxArray* const* in) {
    const TRoutine& r = MeltCurveFitRoutine;
    mxArray* tempsA = Input(r, in, 0);
    mxArray* fluorsA = Input(r, in, 1);
    mxArray* dFluorsA = Input(r, in, 2);
    const TVec temps = Doubles(tempsA), fluors = Doubles(fluorsA), dFluors = Doubles(dFluorsA);
    const std::size_t M = temps.size();
    // The outputs are filled before any fitting because the body returns early when every given Tm
    // is 0. The caller then gets no melts, a zero table, and the raw curve in place of the fitted
    // one.
    Set(out[0], mlfScalar(0));
    Set(out[2], NewMatrix(5, 6, TVec(30, 0.0)));
    Set(out[1], ConcatColumns({temps, fluors, fluors, Negated(dFluors)}, M));
    TVar tau, scale, parameter;
    parameter = Mlf(MeltAnalysisParamsRoutine, &tau.A, &scale.A, tempsA, fluorsA, mlfScalar(6), Input(r, in, 5));
    // The fit routine is handed only tau, the scaled curve and the start values; the Tm values,
    // the held or free flag and the annealing limit are put in globals. They must be set before
    // each fit, since the nested drivers overwrite them.
    AssignGlobal(GTau, mxDuplicateArray(tau));
    AssignGlobal(GTmFlag, mlfScalar(0));
    TVar maxAnneal;
    maxAnneal = mlfGetField(parameter, "MaxAnneal");
    AssignGlobal(GMaxAnneal, mxDuplicateArray(maxAnneal));
    AssignGlobal(GSYBRSettings, mxDuplicateArray(TVar() = mlfGetField(parameter, "SYBRSettings")));
    const TVec tmValues = Doubles(Input(r, in, 3));
    // A Tm of 0 marks an empty slot. For {82, 0, 75} the defined values are {82, 75} from slots
    // {0, 2}, the empty slot is 1, the sorted list is {75, 82}, and tmIndex becomes {2, 0}, which
    // later leads each fitted peak back to its slot.
    TVec defined;
    std::vector<std::size_t> definedAt, zeroIndex;
    for (std::size_t i = 0; i < tmValues.size(); ++i)
        if (tmValues[i] != 0) {
            defined.push_back(tmValues[i]);
            definedAt.push_back(i);
        } else {
            zeroIndex.push_back(i);
        }
    const std::vector<std::size_t> order = AscendingOrder(defined);
    const TVec sortedTm = Pick(defined, order);
    std::vector<std::size_t> tmIndex(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) tmIndex[i] = definedAt[order[i]];
    const std::size_t N = sortedTm.size();
    AssignGlobal(GTmSpecified, NewRow(sortedTm));
    if (N == 0) return;
    // Start values: the melt-peak height above the curve's median level at each given Tm.
    TVec areaValues;
    {
        TVar h;
        h = mlfInterp1Method(tempsA, NewColumn(Negated(dFluors)), NewRow(sortedTm),
                             ArrayValues::Text(CubicText).c_str());
        areaValues = Doubles(h);
    }
    const double median = ArrayValues::Median(Negated(dFluors));
    // A Tm on flat or noisy ground could give a height at or below the median; the floor of 0.01
    // keeps its start area positive and so the total as well.
    for (double& a : areaValues) a = MaxPair(a - median, 0.01);
    double total = 0;
    for (double a : areaValues) total += a + DriversEps;
    TVec area;
    // Areas are shares of the total, and the last one is left out because the others determine it.
    // Heights of 3 and 1 give a start list of just {0.75}.
    for (std::size_t k = 0; k + 1 < N; ++k) area.push_back(areaValues[k] / total);
    const double minT = Min(temps), maxT = Max(temps);
    TVec tmTau(N);
    // The fit works on a temperature scale from 0 to 1: with readings from 60 to 90 degrees, a Tm
    // of 75 becomes 0.5. The global is then set again, because until here it held degrees.
    for (std::size_t k = 0; k < N; ++k) tmTau[k] = (sortedTm[k] - minT) / (maxT - minT);
    AssignGlobal(GTmSpecified, NewRow(tmTau));
    const bool held = Equals(Doubles(Input(r, in, 4)), 1);
    const TVec widths(N, 1.0);
    AssignGlobal(GTmFlag, mlfScalar(held ? 1 : 0));
    // The layout of the start list depends on the flag set just before. Two held peaks give 4
    // values (two widths, one area, 0.15), and two free peaks give 6, with the positions in front;
    // list and flag have to change together.
    const TVec start = held ? Concat({widths, area, {0.15}}) : Concat({tmTau, widths, area, {0.15}});
    TVar fit;
    fit = Mlf(FitThisNumberOnlyRoutine, tau.A, scale.A, NewRow(start));
    const TVec tauV = Doubles(tau);
    double numMelts = static_cast<double>(N);
    TRescaled rs;
    TVar results;
    if (held) {
        Rescale(rs, fluorsA, fit, scale, tauV, temps);
        results = Mlf(RescaleTmResultsRoutine, fit.A, tempsA, rs.dFpeak.A, rs.dFbest.A, dFluorsA, maxAnneal.A,
                      mlfScalar(1));
        // The columns go back to the slots the peaks were given in; empty slots are 0.
        const TVec table = Doubles(results);
        // Column k of the table is taken as the k-th Tm in ascending order. For {82, 0, 75},
        // column 0 goes to slot 2, column 1 to slot 0, and slot 1 is cleared. The columns are read
        // from a separate copy, so an exchange of two slots does not overwrite one before it is
        // moved.
        const std::size_t cols = mxGetN(results);
        std::size_t width = cols;
        for (std::size_t i : tmIndex) width = std::max(width, i + 1);
        for (std::size_t i : zeroIndex) width = std::max(width, i + 1);
        TVec placed(5 * width, 0.0);
        for (std::size_t c = 0; c < cols; ++c)
            for (std::size_t row = 0; row < 5; ++row) placed[5 * c + row] = table[5 * c + row];
        TVec moved(5 * N);
        for (std::size_t k = 0; k < N; ++k)
            for (std::size_t row = 0; row < 5; ++row) moved[5 * k + row] = k < cols ? table[5 * k + row] : 0.0;
        for (std::size_t k = 0; k < N; ++k)
            for (std::size_t row = 0; row < 5; ++row) placed[5 * tmIndex[k] + row] = moved[5 * k + row];
        for (std::size_t i : zeroIndex)
            for (std::size_t row = 0; row < 5; ++row) placed[5 * i + row] = 0;
        results = NewMatrix(5, width, placed);
    } else {
        TVar count, combined;
        // Close peaks are merged before the curves are rescaled, because a merge refits and brings
        // new curves. The count passed on at the end is the one from the validation, which may be
        // lower than the number fitted.
        combined = Mlf(CombinePeaksRoutine, &count.A, fit.A, mlfScalar(numMelts), parameter.A, tau.A, scale.A, tempsA,
                       fluorsA, dFluorsA);
        Rescale(rs, fluorsA, combined, scale, tauV, temps);
        TVar table;
        table = Mlf(RescaleTmResultsRoutine, combined.A, tempsA, rs.dFpeak.A, rs.dFbest.A, dFluorsA, maxAnneal.A,
                    mlfScalar(0));
        numMelts = DriversScalar(TVar() = Mlf(TmValidateResultsRoutine, &results.A, parameter.A, table.A,
                                              maxAnneal.A, mlfScalar(0)));
        Adopt(results);
        // A fit whose derivative misses the measured one by more than 0.3 of the peak height is replaced.
        const TVec dFbest = Doubles(rs.dFbest);
        if (dFbest.size() != dFluors.size()) mlfError("Matrix dimensions must agree.");
        double miss = 0;
        bool missNaN = false;
        for (std::size_t i = 0; i < dFbest.size(); ++i) {
            const double d = std::fabs(dFluors[i] - dFbest[i]);
            if (std::isnan(d)) missNaN = true;
            miss = std::max(miss, d);
        }
        // With a tallest measured peak of 10, a miss of 3.1 leads to the replacement and one of
        // 2.9 does not. A NaN in the difference keeps the fit, since the miss cannot be judged.
        // AbandonFit calls this routine again with Method 1, which takes the held branch and never
        // reaches this test.
        if (!missNaN && miss > 0.3 * Max(Negated(dFluors))) {
            TVar n, resampled, abandoned;
            n = Mlf(AbandonFitRoutine, &resampled.A, &abandoned.A, tempsA, fluorsA, dFluorsA, Input(r, in, 5));
            Adopt(resampled);
            Adopt(abandoned);
            Move(out[0], n);
            Move(out[1], resampled);
            Move(out[2], abandoned);
            return;
        }
    }
    Set(out[0], mlfScalar(numMelts));
    Set(out[1], ConcatColumns({temps, fluors, Doubles(rs.Fbest), Negated(Doubles(rs.dFbest))}, M));
    Move(out[2], results);
}

// ---- FitNPeaks

double ResidualNorm(mxArray* fit, const TVec& weight, const TVec& scale) {
    // The root of the summed squares is divided by the number of points, not by its root: four
    // points each off by 1 at weight 1 give 2 / 4 = 0.5. The three fits share the same points, so
    // their ranking does not depend on this.
    const TVec f = Doubles(CellEntry(fit, 3));
    if (f.size() != scale.size() || weight.size() != scale.size()) mlfError("Matrix dimensions must agree.");
    double ss = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const double d = weight[i] * (scale[i] - f[i]);
        ss += d * d;
    }
    return std::sqrt(ss) / static_cast<double>(scale.size());
}

// Three fits start from the positions, widths and areas in entries 0 to 2 of the previous result.
// The one with the smallest weighted residual goes through merging, rescaling and validation, and
// its cell is returned with the peaks ordered by area. Merging may call this routine again with
// fewer peaks, so the globals can change during that call.
void NPeaksBody(int, mxArray** out, mxArray* const* in) {
    const TRoutine& r = FitNPeaksRoutine;
    mxArray* tauA = Input(r, in, 0);
    mxArray* scaleA = Input(r, in, 1);
    mxArray* tempsA = Input(r, in, 2);
    mxArray* fluorsA = Input(r, in, 3);
    mxArray* dFluorsA = Input(r, in, 4);
    const double N = DriversScalar(Input(r, in, 5));
    mxArray* previous = Input(r, in, 6);
    mxArray* parameter = Input(r, in, 7);
    const TVec scale = Doubles(scaleA);
    const TVec tmValues = Doubles(CellEntry(previous, 0)), widthValues = Doubles(CellEntry(previous, 1)),
               areaValues = Doubles(CellEntry(previous, 2));
    const double weight2 = 2 - ScalarField(parameter, "SYBRFlag");
    const TVec weight = Field(parameter, "Weight");
    TVar maxAnneal;
    maxAnneal = mlfGetField(parameter, "MaxAnneal");
    const TVec width = Head(widthValues, N);
    const TVec tmStart = Head(tmValues, N);
    const TVec areaN = Head(areaValues, N);
    const double total = Sum(areaN) + std::sqrt(DriversEps);
    TVec area;
    for (double k = 1; k <= N - 1; k += 1) area.push_back(areaN[static_cast<std::size_t>(k) - 1] / total);

    // Fit 1: positions held, annealing on.
    AssignGlobal(GTmSpecified, NewRow(tmStart));
    AssignGlobal(GTmFlag, mlfScalar(1));
    AssignGlobal(GMaxAnneal, mxDuplicateArray(maxAnneal));
    TVar fit1;
    fit1 = Mlf(FitThisNumberOnlyRoutine, tauA, scaleA, NewRow(Concat({width, area, {0.15}})));
    const double norm1 = ResidualNorm(fit1, weight, scale);
    // Both later fits start from what fit 1 found, so fit 1 has to run first. The positions it
    // held become free start values in the other two.
    const TVec tmIn = Doubles(CellEntry(fit1, 0)), wideIn = Doubles(CellEntry(fit1, 1));
    const TVec areaIn = Head(Doubles(CellEntry(fit1, 2)), N - 1);
    // Fit 2: positions free, no annealing.
    AssignGlobal(GTmFlag, mlfScalar(0));
    AssignGlobal(GMaxAnneal, mlfScalar(0));
    TVar fit2;
    // With annealing off the start list ends at the areas; the extra 0.15 belongs only to the
    // lists of the fits that run with MaxAnneal set.
    fit2 = Mlf(FitThisNumberOnlyRoutine, tauA, scaleA, NewRow(Concat({tmIn, wideIn, areaIn})));
    const double norm2 = ResidualNorm(fit2, weight, scale);
    // Fit 3: positions free, annealing on.
    AssignGlobal(GTmFlag, mlfScalar(0));
    AssignGlobal(GMaxAnneal, mxDuplicateArray(maxAnneal));
    TVar fit3;
    fit3 = Mlf(FitThisNumberOnlyRoutine, tauA, scaleA, NewRow(Concat({tmIn, wideIn, areaIn, {0.15}})));
    const double norm3 = ResidualNorm(fit3, weight, scale);

    // With SYBRFlag 0 the norms of the two annealed fits count double. Norms of 0.3, 0.5 and 0.4
    // become 0.6, 0.5 and 0.8, so fit 2 wins; with SYBRFlag 1 they stay as they are and fit 1
    // wins. The norm returned to the caller includes this factor.
    const TVec norms = {weight2 * norm1, norm2, weight2 * norm3};
    const std::size_t minFit = MinIndex(norms);
    const double normResidues = Min(norms);
    // Only a pointer to an array that fit1, fit2 or fit3 still holds, so those three have to live
    // until the merge has used it.
    mxArray* chosen = minFit == 0 ? fit1.A : minFit == 1 ? fit2.A : fit3.A;
    TVar best, count;
    best = Mlf(CombinePeaksRoutine, &count.A, chosen,
               mlfScalar(static_cast<double>(mxGetNumberOfElements(CellEntry(chosen, 0)))), parameter, tauA, scaleA,
               tempsA, fluorsA, dFluorsA);
    // Entries 6 to 8 are filled further down, and the merged cell may be shorter than that.
    best = WidenedCell(best, 9);
    TRescaled rs;
    Rescale(rs, fluorsA, best, scaleA, Doubles(tauA), Doubles(tempsA));
    TVar scaled, results;
    scaled = Mlf(RescaleTmResultsRoutine, best.A, tempsA, rs.dFpeak.A, rs.dFbest.A, dFluorsA,
                 GlobalArray(GMaxAnneal), mlfScalar(0));
    const double numMelts =
        DriversScalar(TVar() = Mlf(TmValidateResultsRoutine, &results.A, parameter, scaled.A,
                                   mlfScalar(minFit == 0 ? 0 : 1), mlfScalar(0)));
    // The validated peaks found back among the fitted ones, then ordered by decreasing area.
    const double minT = ScalarField(parameter, "MinT"), delT = ScalarField(parameter, "DelT");
    // Positions in the cell lie on the 0 to 1 scale while the validated table is in degrees, so
    // they are converted before the comparison: 0.5 with MinT 60 and DelT 30 is 75. A validated
    // peak with no fitted one within 1e-5 degrees ends the call with an error.
    TVec tmC = Doubles(CellEntry(best, 0));
    for (double& v : tmC) v = v * delT + minT;
    const TVec table = Doubles(results);
    std::vector<std::size_t> keep;
    for (std::size_t j = 0; j < static_cast<std::size_t>(numMelts); ++j) {
        const double t = table[5 * j];
        std::size_t found = tmC.size();
        for (std::size_t i = 0; i < tmC.size() && found == tmC.size(); ++i)
            if (std::fabs(tmC[i] - t) < 1e-5) found = i;
        if (found == tmC.size())
            mlfError("In an assignment  A(I) = B, the number of elements in B and\n I must be the same.");
        keep.push_back(found);
    }
    // When validation leaves no peak, entries 0 to 2 keep the fitted values and only the count of
    // 0 tells the caller so. Otherwise all three lists are picked with the same permutations,
    // which keeps position, width and area of a peak together.
    if (!keep.empty()) {
        const TVec tmK = Pick(tmC, keep), widthK = Pick(Doubles(CellEntry(best, 1)), keep),
                   areaK = Pick(Doubles(CellEntry(best, 2)), keep);
        const std::vector<std::size_t> j = DescendingOrder(areaK);
        TVec tmOut = Pick(tmK, j);
        for (double& v : tmOut) v = (v - minT) / delT;
        SetEntry(best, 0, NewRow(tmOut));
        SetEntry(best, 1, NewRow(Pick(widthK, j)));
        SetEntry(best, 2, NewRow(Pick(areaK, j)));
    }
    const TVec scaledTable = Doubles(scaled);
    TVec shoulders;
    for (std::size_t c = 0; c < static_cast<std::size_t>(numMelts); ++c) shoulders.push_back(scaledTable[5 * c + 4]);
    SetEntry(best, 6, NewRow(shoulders));
    SetEntry(best, 7, mxDuplicateArray(rs.dFpeak));
    SetEntry(best, 8, mxDuplicateArray(rs.dFbest));
    Move(out[0], best);
    Set(out[1], mlfScalar(normResidues));
    Set(out[2], mlfScalar(numMelts));
}

// ---- CombinePeaks

void CombineBody(int, mxArray** out, mxArray* const* in) {
    const TRoutine& r = CombinePeaksRoutine;
    mxArray* results = Input(r, in, 0);
    TVec tm = Doubles(CellEntry(results, 0)), width = Doubles(CellEntry(results, 1)),
         area = Doubles(CellEntry(results, 2));
    double numMelts = static_cast<double>(tm.size());
    // Merging looks only at direct neighbours, so the peaks must be in order of Tm first. This
    // also means that the cut to N below keeps the N lowest positions.
    const std::vector<std::size_t> order = AscendingOrder(tm);
    tm = Pick(tm, order);
    width = Pick(width, order);
    area = Pick(area, order);
    const std::size_t P = order.size();
    const double N = DriversScalar(Input(r, in, 1));
    // Written as a negation so that a NaN count ends here too. The result is then a copy of the
    // input, neither sorted nor cut.
    if (!(N > 0)) {
        Set(out[0], mxDuplicateArray(results));
        Set(out[1], mlfScalar(numMelts));
        return;
    }
    tm = Head(tm, N);
    width = Head(width, N);
    area = Head(area, N);
    // Drops peaks whose position is not above 0, NaN included, from all three lists together. It
    // runs twice: first on the peaks as given, then after the merge, which marks the slots it has
    // emptied with 0.
    const auto positive = [&] {
        TVec t, w, a;
        for (std::size_t i = 0; i < tm.size(); ++i)
            if (tm[i] > 0) {
                t.push_back(tm[i]);
                w.push_back(At(width, i + 1));
                a.push_back(At(area, i + 1));
            }
        tm = t;
        width = w;
        area = a;
    };
    positive();
    mxArray* parameter = Input(r, in, 2);
    const double minT = ScalarField(parameter, "MinT"), delT = ScalarField(parameter, "DelT");
    const double cutoff = ScalarField(parameter, "Cutoff");
    std::vector<std::size_t> index; // 0-based upper peak of every close pair
    // The distance is compared in degrees: positions of 0.50 and 0.52 with a DelT of 30 lie 0.6
    // degrees apart and are merged at a Cutoff of 1. A distance equal to the cutoff is left alone.
    for (std::size_t k = 0; k + 1 < tm.size(); ++k)
        if ((tm[k + 1] * delT + minT) - (tm[k] * delT + minT) < cutoff) index.push_back(k + 1);
    bool combine = false;
    if (!index.empty() && P > 1) {
        // Every listed peak merges with its lower neighbour, all at once on the values before the merge.
        const TVec t0 = tm, w0 = width, a0 = area;
        for (std::size_t i : index) {
            tm[i] = (t0[i] + t0[i - 1]) / 2;
            width[i] = w0[i] + w0[i - 1];
            area[i] = a0[i] + a0[i - 1];
        }
        // Clearing waits until all sums are made. Peaks at 0.50 and 0.52 with areas 0.3 and 0.2
        // leave one at 0.51 with area 0.5. In a run of three close peaks only the top slot
        // remains, as the middle one is cleared as the lower neighbour of the third.
        for (std::size_t i : index) {
            tm[i - 1] = 0;
            width[i - 1] = 0;
            area[i - 1] = 0;
        }
        combine = true;
    }
    positive();
    numMelts = static_cast<double>(tm.size());
    const std::vector<std::size_t> j = DescendingOrder(area);
    TVar cell;
    cell = WidenedCell(results, 3);
    SetEntry(cell, 0, NewRow(Pick(tm, j)));
    SetEntry(cell, 1, NewRow(Pick(width, j)));
    SetEntry(cell, 2, NewRow(Pick(area, j)));
    if (combine) {
        // The merged values are only start values, so the curve is fitted again with them. At
        // least one slot was cleared, so the refit asks for fewer peaks than came in. The returned
        // count is the validated one of the refit, and its residual is not passed on.
        TVar norm, count, refit;
        refit = Mlf(FitNPeaksRoutine, &norm.A, &count.A, Input(r, in, 3), Input(r, in, 4), Input(r, in, 5),
                    Input(r, in, 6), Input(r, in, 7), mlfScalar(numMelts), cell.A, parameter);
        Adopt(count);
        Move(out[0], refit);
        Move(out[1], count);
        return;
    }
    Move(out[0], cell);
    Set(out[1], mlfScalar(numMelts));
}

// ---- AbandonFit

void AbandonBody(int, mxArray** out, mxArray* const* in) {
    // Finds Tm values without a fit: every sample climbs the negated derivative to a maximum, the
    // one or two highest maxima become temperatures, and MeltCurveFit fits peaks held there.
    const TRoutine& r = AbandonFitRoutine;
    mxArray* tempsA = Input(r, in, 0);
    mxArray* fluorsA = Input(r, in, 1);
    mxArray* dFluorsA = Input(r, in, 2);
    const TVec temps = Doubles(tempsA);
    const TVec dData = Negated(Doubles(dFluorsA));
    const std::size_t M = mxGetM(dFluorsA);
    if (M != dData.size()) mlfError("Index exceeds matrix dimensions.");
    std::vector<std::size_t> diffMax(M), evolve(M);
    for (std::size_t i = 0; i < M; ++i) {
        // The window reaches five samples to each side and is cut at the ends of the curve. Of
        // equal values the leftmost wins, which gives a flat top a single direction to move in.
        const std::size_t lo = i >= 5 ? i - 5 : 0, hi = std::min(i + 5, M - 1);
        std::size_t best = lo;
        bool found = false;
        for (std::size_t k = lo; k <= hi; ++k)
            if (!std::isnan(dData[k]) && (!found || dData[k] > dData[best])) {
                best = k;
                found = true;
            }
        diffMax[i] = best;
        evolve[i] = i;
    }
    // Every step moves a sample to a higher value, or to the left at the same value, so the climb ends; the
    // bound only guards the loop.
    for (std::size_t pass = 0; pass <= 2 * M + 2; ++pass) {
        bool changed = false;
        for (std::size_t i = 0; i < M; ++i) {
            // Each pass sends every sample on to the highest point within reach of where it
            // stands. For {1, 2, 5, 3} all four arrive at index 2 in the first pass, and the
            // second changes nothing and ends the loop.
            const std::size_t next = diffMax[evolve[i]];
            changed = changed || next != evolve[i];
            evolve[i] = next;
        }
        if (!changed) break;
        if (pass == 2 * M + 2) mlfError("Run-time Error: AbandonFit: the climb to the maxima did not settle.");
    }
    std::vector<std::size_t> tmEst(evolve.begin(), evolve.end());
    // Many samples end on the same maximum; sorting brings equal indices together so that unique
    // leaves each maximum once.
    std::sort(tmEst.begin(), tmEst.end());
    tmEst.erase(std::unique(tmEst.begin(), tmEst.end()), tmEst.end());
    TVec areaEst(tmEst.size());
    for (std::size_t k = 0; k < tmEst.size(); ++k) areaEst[k] = dData[tmEst[k]];
    TVec guess;
    const std::size_t first = MaxIndex(areaEst);
    if (tmEst.empty()) mlfError("Index exceeds matrix dimensions.");
    // The position is the sample's rank as a share of the curve, not its own temperature: index 49
    // of 100 gives 0.5, which between 60 and 90 degrees becomes 75 below.
    guess.push_back(static_cast<double>(tmEst[first] + 1) / static_cast<double>(M));
    // Sinks the highest maximum far below any real value, so the next search finds the second one
    // while the indices still match tmEst.
    areaEst[first] = -std::ldexp(1.0, 52);
    if (tmEst.size() > 1) {
        const std::size_t second = MaxIndex(areaEst);
        guess.push_back(static_cast<double>(tmEst[second] + 1) / static_cast<double>(M));
    }
    const double minT = Min(temps), maxT = Max(temps);
    for (double& g : guess) g = minT + (maxT - minT) * g;
    TVar n, resampled, results;
    // The guesses are ordered by height, not by temperature. MeltCurveFit sorts them for the fit
    // and puts the columns back in the given order, so the first column belongs to the highest
    // maximum.
    n = Mlf(MeltCurveFitRoutine, &resampled.A, &results.A, tempsA, fluorsA, dFluorsA, NewRow(guess), mlfScalar(1),
            Input(r, in, 3));
    Adopt(resampled);
    Adopt(results);
    Move(out[0], n);
    Move(out[1], resampled);
    Move(out[2], results);
}

} // namespace

} // namespace MeltGenotyper2
