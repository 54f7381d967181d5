// MeltTyper_Interface2: the melt-genotyping entry. Noisy samples are called negative, the analysis window is
// chosen (automatically from the curves' offsets, or as given), the curves (and any standards) are normalised in
// it and clustered; every sample is scored against the representatives; preset 1 splits the groups by their
// melting peaks and regroups the multi-peak ones; groups are mapped onto the standards when standards are given,
// and otherwise renumbered by size. One row per sample comes back, with scores truncated to two decimals. A
// sample whose curve or noise holds a value that is not a number is negative before any of it.

#include "algorithms/scancore1/scanning/GroupOrder.h"
#include "algorithms/scancore1/scanning/MeltEntryHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace ScanCore::MeltEntries::Genotyping {

namespace {

using Clustering::ScoreCurves;

void Body(int, mxArray** out, mxArray* const* in);
// Body reads its inputs by position in this list (3 is Call, 8 is TempRange, 11 is Sensitivity, 13
// is DebugFileName), and the debug save pairs these names with the arrays by the same index.
// Reordering it means changing both, as well as the ins array of the C entry.
const char* const InNames[] = {"Temps",     "FlorsIn",        "NoiseIn",        "Call",
                               "Tm",        "Height",         "StdTemps",       "StdFlors",
                               "TempRange", "ScoreThreshold", "ResolutionThreshold", "Sensitivity",
                               "MaxPossibleSamples", "DebugFileName"};
// The same order holds for out[0] to out[4] at the end of Body.
const char* const OutNames[] = {"SampleInfo", "NGroups", "StdSet", "OutTempRange", "ErrMsg"};
// The counts 14 and 5 must equal the lengths of InNames and OutNames.
const TRoutine Routine{LibraryName, "MeltTyper_Interface2", 1, 14, 5, OutNames, Body, InNames};

// The routine's variables that the debug save names besides its inputs and outputs (saved empty: none is set yet).
const char* const Locals[] = {"Flors",         "HetScoreFactor_Expand", "K",       "M",           "MaxGroups",
                              "MinGroups",     "NegScore",              "Negs",    "NewCall",     "Noise",
                              "Pos",           "PosSampleInfo",         "Q",       "Resolution",  "SFlors",
                              "ScoreFactor",   "ScoreMatrix",           "TRange",  "TShift",      "Threshold",
                              "WeakPos",       "dT"};

// One row of clustering values per preset. Number is compared with the Sensitivity input.
// ScoreFactor, TShift, MinGroups and MaxGroups go to the grouping call, and HetExpand multiplies
// ScoreFactor when multi-peak samples are regrouped.
struct TPreset {
    double Number, ScoreFactor, HetExpand, MinGroups, MaxGroups, TShift;
};
// Marks a HetExpand without a value. TmSplit raises an error if it has to regroup with it, but
// Body calls TmSplit for preset 1 only, whose HetExpand is 1.6.
constexpr double NotSet = -1;
const TPreset Presets[] = {
    {1, 2.65, 1.6, 0, 9, 2},  {3, 1.25, 1, 0, 6, 3},  {4, 7, NotSet, 0, 9, 3},  {5, 15, NotSet, 0, 9, 3},
    {13, 1, 1, 0, 9, 0.1},    {14, 1, 1, 0, 9, 0},    {15, 1, 1, 0, 9, 0.3},    {20, 2.5, 1, 0, 9, 0},
    {25, 5.5, 1, 0, 8, 0},
};

// Returns one-based positions, in ascending order, of the calls equal to code. For the call {1, 0,
// 1, -1}, code 1 gives {1, 3}. A NaN or another code lands in none of Body's three lists.
TVec PositionsOf(const TVec& call, double code) {
    TVec p;
    for (std::size_t i = 0; i < call.size(); ++i)
        if (call[i] == code) p.push_back(static_cast<double>(i + 1));
    return p;
}

// The window rows: the nearest rows to the two edges, kept about one degree inside the data.
void WindowRows(const TVec& temps, double low, double high, double& r1, double& r2) {
    // The temperature step is taken from the first two rows, so one row is not enough.
    if (temps.size() < 2) IndexError();
    const double dT = temps[1] - temps[0], M = static_cast<double>(temps.size());
    // 1 / dT rows span one degree. With dT = 0.5 and 100 rows, r1 is at least max(2, ..) + 1 = 3
    // and r2 at most min(98, ..) - 1 = 97. Even away from the ends the window starts one row above
    // the row nearest to low and ends one row below the one nearest to high. Nothing here stops r1
    // from passing r2; Normalise rejects a window without rows.
    r1 = std::max(std::ceil(1 / dT), NearestRow(temps, low)) + 1;
    r2 = std::min(std::floor(M - 1 / dT), NearestRow(temps, high)) - 1;
}

// Every value of each column becomes (v - min) / ((eps + max) - min), min and max over the window rows.
void Normalise(TMatrix& f, double r1, double r2) {
    // The rows are one-based. They are checked against the matrix height before the loops below
    // read them without a check.
    const TVec rows = Range(r1, r2);
    for (double r : rows) (void)Ix(r, f.M);
    for (std::size_t j = 0; j < f.N; ++j) {
        // NaN stands for "nothing seen yet", so the first number in the window becomes both
        // minimum and maximum. NaN readings are skipped; a column with no number in the window
        // comes out as NaN throughout.
        double lo = NaN(), hi = NaN();
        for (double r : rows) {
            const double v = f(static_cast<std::size_t>(r) - 1, j);
            if (std::isnan(v)) continue;
            if (std::isnan(lo) || v < lo) lo = v;
            if (std::isnan(hi) || v > hi) hi = v;
        }
        if (rows.empty()) lo = hi = NaN(); // min of nothing: an empty operand
        // All rows are rescaled, not just those of the window, so values outside it may leave the
        // range 0 to 1. With a window minimum of 2 and maximum of 6, a 4 becomes about 0.5 and an
        // 8 outside the window about 1.5.
        for (std::size_t i = 0; i < f.M; ++i) At(f, i, j) = (f(i, j) - lo) / ((Eps + hi) - lo);
    }
    if (rows.empty() && f.N > 0) mlfError("Nonconformant arguments: the window holds no rows.");
}

// In the result, as this file uses it, each row is a sample. Column 0 is its group (0 for none),
// column 1 its score, column 2 its lead over the best other group, and the columns from 3 on hold
// one score per representative. Many indices below rest on this layout.
TMatrix Scored(const TVec& stdSet, const TMatrix& scores, double thr, double res) {
    return ScoreCurves(stdSet, scores, thr, res);
}

// The Tm split of preset 1 (division, regrouping of the multi-peak samples, merge, scoring of the groups the
// recombination found single-peaked, dissolving and weak members).
void TmSplit(mxArray* tempsA, const TMatrix& flors, const TVec& noise, const TPreset& p, double r1, double r2,
             double threshold, double resolution, double maxGroups, const TMatrix& scoreMatrix, const TVec& negScore, TVec& stdSet,
             TMatrix& sflors, TMatrix& posInfo) {
    // These outlive the block below, which confines the call's arguments and takes over its four
    // raw output arrays.
    TVar newInfoA, homStdA, homSFlorsA, homIndexA, hetIndexA;
    {
        mxArray *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
        TVar sf, nz, ss, pi, sm;
        sf = NewMatrix(sflors.M, sflors.N, sflors.V);
        // Only the representatives' noise is passed, so that it lines up with the columns of
        // sflors.
        nz = NewRow(PickValues(noise, stdSet));
        ss = NewRow(stdSet);
        pi = NewMatrix(posInfo.M, posInfo.N, posInfo.V);
        sm = NewMatrix(scoreMatrix.M, scoreMatrix.N, scoreMatrix.V);
        newInfoA = mlfTmGroupDivision2(&a, &b, &c, &d, tempsA, sf, nz, ss, pi, sm);
        homStdA = a;
        homSFlorsA = b;
        homIndexA = c;
        hetIndexA = d;
    }
    TMatrix newInfo = Clustering::Of(newInfoA);
    // homStdSet, homIndex and hetIndex hold one-based sample positions among the columns of flors,
    // whereas hetStdSet further down holds positions within hetIndex. Mixing the two numberings
    // would pick the wrong curves.
    const TVec homStdSet = Doubles(homStdA), homIndex = Doubles(homIndexA), hetIndex = Doubles(hetIndexA);
    const TMatrix homSFlors = Clustering::Of(homSFlorsA);
    const std::size_t H = homStdSet.size();
    if (H > 0) {
        TVec tmpStdSet;
        // Translates each representative from a sample position into its place within homIndex,
        // since the score matrix cut out below is numbered that way. With homIndex {2, 5, 7} and
        // representative 5 the entry is 2.
        for (double h : homStdSet)
            for (std::size_t k = 0; k < homIndex.size(); ++k)
                if (homIndex[k] == h) tmpStdSet.push_back(static_cast<double>(k + 1));
        // The single-peak samples are scored again among themselves, now with the real resolution,
        // because Body scored preset 1 with resolution 0.
        const TMatrix tmpInfo = Scored(tmpStdSet, Pick(scoreMatrix, homIndex, homIndex), threshold, resolution);
        (void)PickValues(negScore, homIndex);
        // Only the loss of a group is taken over from the second scoring. Samples that still have
        // one keep the number the division gave them.
        for (std::size_t k = 0; k < homIndex.size(); ++k)
            if (tmpInfo(k, 0) == 0) At(newInfo, Ix(homIndex[k], newInfo.M), 0) = 0;
    }
    TVec hetStdSet;
    TMatrix hetInfo, hetSFlors;
    if (!hetIndex.empty()) {
        if (p.HetExpand == NotSet) mlfError("Undefined function or variable 'HetScoreFactor_Expand'.");
        TVar sfA, hsm, hns, hss;
        {
            mxArray *a = nullptr, *b = nullptr, *c = nullptr;
            TVar f, tr, ts, th, rz, mg, mx, sfac;
            // Only the multi-peak samples are clustered again, so every position that comes back
            // counts within hetIndex.
            const TMatrix hf = PickColumns(flors, hetIndex);
            f = NewMatrix(hf.M, hf.N, hf.V);
            tr = NewRow({r1, r2});
            ts = mlfScalar(p.TShift);
            th = mlfScalar(threshold);
            rz = mlfScalar(0);
            mg = mlfScalar(p.MinGroups);
            // The regrouping may form up to three times the usual number of groups; the surplus is
            // cut when the groups are joined to the single-peak ones.
            mx = mlfScalar(3 * maxGroups);
            // For preset 1 this is 1.6 * 2.65 = 4.24.
            sfac = mlfScalar(p.HetExpand * p.ScoreFactor);
            sfA = mlfGroupCurves2(&a, &b, &c, tempsA, f, tr, ts, th, rz, mg, mx, sfac);
            hsm = a;
            hns = b;
            hss = c;
        }
        hetSFlors = Clustering::Of(sfA);
        const TMatrix hetScores = Clustering::Of(hsm);
        hetStdSet = Doubles(hss);
        hetInfo = Scored(hetStdSet, hetScores, threshold, 0);
        // Samples that found no group are collected so that each can be made the representative of
        // a group of its own before the recombination.
        TVec unknown;
        for (std::size_t i = 0; i < hetInfo.M; ++i)
            if (hetInfo(i, 0) == 0) unknown.push_back(static_cast<double>(i + 1));
        // Keeps the total within the limit. With a limit of 27, 25 groups present and 4 samples
        // left over, only the first 2 become groups. A negative length simply skips the loop.
        const double limit = 3 * maxGroups, have = static_cast<double>(hetStdSet.size());
        const double addLength = static_cast<double>(unknown.size()) + have > limit ? limit - have
                                                                                    : static_cast<double>(unknown.size());
        for (double i = 1; i <= addLength; i += 1) {
            const double u = unknown[Ix(i, unknown.size())];
            // The curve, the representative and the score column are all extended for each new
            // group, keeping the three in step.
            AppendColumns(hetSFlors, PickColumns(flors, {hetIndex[Ix(u, hetIndex.size())]}));
            hetStdSet.push_back(u);
            // The group number is the list's size after the push: with 2 groups present, the first
            // added sample becomes group 3. Its score is set to 1, since it represents itself.
            At(hetInfo, Ix(u, hetInfo.M), 0) = static_cast<double>(hetStdSet.size());
            At(hetInfo, Ix(u, hetInfo.M), 1) = 1;
            AppendColumns(hetInfo, PickColumns(hetScores, {u}));
        }
        TVar hi, hsf, hn, hsA, sens, thA, reA;
        {
            mxArray *a = nullptr, *b = nullptr, *c = nullptr;
            hsf = NewMatrix(hetSFlors.M, hetSFlors.N, hetSFlors.V);
            // Two lookups are needed: hetStdSet gives places within hetIndex, and hetIndex gives
            // the sample positions by which noise is ordered.
            hn = NewRow(PickValues(noise, PickValues(hetIndex, hetStdSet)));
            TVar hiIn;
            hiIn = NewMatrix(hetInfo.M, hetInfo.N, hetInfo.V);
            hsA = NewRow(hetStdSet);
            sens = mlfScalar(p.Number);
            thA = mlfScalar(threshold);
            reA = mlfScalar(resolution);
            hi = mlfTmGroupReCombination2(&a, &b, &c, tempsA, hsf, hn, hiIn, hsA, sens, thA, reA);
            TVar sa, sb;
            sa = a;
            sb = b;
            // The recombination's representatives, curves and score rows replace the earlier ones
            // together. The rows of hetInfo are still matched to hetIndex by position.
            hetStdSet = Doubles(sa);
            hetSFlors = Clustering::Of(sb);
            hetInfo = Clustering::Of(hi);
        }
    }
    TVec newStdSet = homStdSet;
    TMatrix newSFlors = homSFlors;
    // Without single-peak groups the matrix may have no rows either. Giving it the height of flors
    // lets the regrouped curves be appended.
    if (newSFlors.N == 0) newSFlors = TMatrix{flors.M, 0, {}};
    if (!hetStdSet.empty()) {
        const double het = static_cast<double>(hetStdSet.size()), hd = static_cast<double>(H);
        // Single-peak groups take precedence; the regrouped ones fill what is left. With 9
        // allowed, 4 single-peak and 7 regrouped groups, 5 are kept. If nothing is left, hetLength
        // is 0.
        const double hetLengthD = hd + het > maxGroups ? maxGroups - hd : het;
        const std::size_t hetLength = hetLengthD > 0 ? static_cast<std::size_t>(hetLengthD) : 0;
        // From here on the representatives of both kinds are sample positions, which the lookups
        // in scoreMatrix below depend on.
        for (std::size_t i = 0; i < hetLength; ++i) newStdSet.push_back(hetIndex[Ix(hetStdSet[i], hetIndex.size())]);
        TVec first;
        for (std::size_t i = 0; i < hetLength; ++i) first.push_back(static_cast<double>(i + 1));
        AppendColumns(newSFlors, PickColumns(hetSFlors, first));
        for (std::size_t g = 1; g <= hetLength; ++g)
            for (std::size_t k = 0; k < hetInfo.M; ++k)
                if (hetInfo(k, 0) == static_cast<double>(g)) {
                    // Row k of hetInfo belongs to the sample hetIndex[k], so the result is written
                    // to that sample's row.
                    const std::size_t r = Ix(hetIndex[Ix(static_cast<double>(k + 1), hetIndex.size())], newInfo.M);
                    // Regrouped groups are numbered after the H single-peak ones: with H = 4,
                    // regrouped group 2 becomes group 6.
                    At(newInfo, r, 0) = static_cast<double>(g + H);
                    At(newInfo, r, 1) = hetInfo(k, 1);
                    At(newInfo, r, 2) = hetInfo(k, 2);
                }
        // The score columns of the regrouped groups go behind the existing ones. Later steps look
        // for group g in column 3 + g - 1, which needs base to be 3 + H here.
        const std::size_t base = newInfo.N;
        AddZeroColumns(newInfo, hetLength);
        if (hetLength > 0 && 3 + hetLength > hetInfo.N) IndexError();
        for (std::size_t k = 0; k < hetIndex.size(); ++k) {
            // Only multi-peak samples receive scores in the new columns; the other rows keep the
            // zeros they were created with.
            const std::size_t r = Ix(hetIndex[k], newInfo.M);
            if (k >= hetInfo.M) IndexError();
            for (std::size_t c = 0; c < hetLength; ++c) At(newInfo, r, base + c) = hetInfo(k, 3 + c);
        }
        for (std::size_t k = 0; k < hetInfo.M; ++k)
            if (hetInfo(k, 0) == 0) {
                const std::size_t r = Ix(hetIndex[Ix(static_cast<double>(k + 1), hetIndex.size())], newInfo.M);
                // A sample left without a group still gets its score and lead; its group column is
                // not written here.
                At(newInfo, r, 1) = hetInfo(k, 1);
                At(newInfo, r, 2) = hetInfo(k, 2);
            }
    }
    // Groups without scores: the regrouped groups the recombination found single-peaked.
    std::vector<std::size_t> spNdx;
    // The set removes duplicates and yields the group numbers in ascending order. The dissolving
    // loop needs that order, because removing a group lowers the numbers of those after it.
    std::set<double> spGroups;
    for (std::size_t i = 0; i < newInfo.M; ++i)
        if (newInfo(i, 0) > 0 && newInfo(i, 1) == 0 && newInfo(i, 2) == 0) {
            spNdx.push_back(i);
            spGroups.insert(newInfo(i, 0));
        }
    TVec spGrpNdx(spGroups.begin(), spGroups.end());
    const TVec spStdNdx = PickValues(newStdSet, spGrpNdx);
    // The affected samples have no scores yet, so they are read from the first clustering's
    // matrix: here against the single-peak representatives, and in the next loop against the
    // representatives of the affected groups themselves.
    for (std::size_t h = 0; h < H; ++h) {
        const std::size_t col = Ix(homStdSet[h], scoreMatrix.N);
        for (std::size_t i : spNdx) At(newInfo, i, 3 + h) = scoreMatrix(i, col);
    }
    for (std::size_t k = 0; k < spGrpNdx.size(); ++k) {
        // The column in scoreMatrix is found by the representative's sample position, the column
        // in newInfo by the group number; group 6 is written to column 8.
        const std::size_t col = Ix(spStdNdx[k], scoreMatrix.N), c = 3 + static_cast<std::size_t>(spGrpNdx[k]) - 1;
        if (c >= newInfo.N) IndexError();
        for (std::size_t i : spNdx) At(newInfo, i, c) = scoreMatrix(i, col);
    }
    for (double g : spGrpNdx) {
        const std::size_t c = 3 + static_cast<std::size_t>(g) - 1;
        for (std::size_t i = 0; i < newInfo.M; ++i) {
            if (newInfo(i, 0) != g) continue;
            // The score is the one against the sample's own group, and the lead is that score
            // minus the best of the other columns. With 0.95 for its own group and 0.80 and 0.60
            // for others, the lead is 0.95 - 0.80 = 0.15.
            At(newInfo, i, 1) = newInfo(i, c);
            double other = NaN();
            for (std::size_t o = 3; o < newInfo.N; ++o)
                if (o != c && (std::isnan(other) || newInfo(i, o) > other)) other = newInfo(i, o);
            // With no other score to compare with, the sample's own score serves as the lead.
            At(newInfo, i, 2) = std::isnan(other) ? newInfo(i, 1) : newInfo(i, 1) - other;
        }
    }
    // Dissolving: a regrouped single-peak group whose representative scores within the resolution of 1 against a
    // sample of a single-peak group is given up.
    std::vector<std::size_t> homSamples;
    for (std::size_t g = 1; g <= H; ++g)
        for (std::size_t i = 0; i < newInfo.M; ++i)
            if (newInfo(i, 0) == static_cast<double>(g)) homSamples.push_back(i);
    const std::size_t spCount = spGrpNdx.size();
    for (std::size_t k = 0; k < spCount; ++k) {
        const double g = spGrpNdx[k];
        const std::size_t col = Ix(spStdNdx[k], scoreMatrix.N);
        double least = NaN();
        for (std::size_t i : homSamples) {
            const double v = newInfo(i, 0) - scoreMatrix(i, col);
            if (std::isnan(least) || v < least) least = v;
        }
        if (homSamples.empty() || !(least < resolution)) continue;
        // Members of the group being given up become ungrouped first. Otherwise they would mix
        // with the next group, which takes over the number g below.
        for (std::size_t i = 0; i < newInfo.M; ++i)
            if (newInfo(i, 0) == g) At(newInfo, i, 0) = 0;
        // Closes the gap in the numbering. When group 5 of 7 goes, 6 becomes 5 and then 7 becomes
        // 6. Going upwards, no sample is moved twice, and the list must still have its old length
        // here so that the last group is included.
        for (double h = g + 1; h <= static_cast<double>(newStdSet.size()); h += 1)
            for (std::size_t i = 0; i < newInfo.M; ++i)
                if (newInfo(i, 0) == h) At(newInfo, i, 0) = h - 1;
        // The representative and its curve are removed at the same index, because entry g of
        // newStdSet and column g of newSFlors describe the same group.
        const std::size_t gi = Ix(g, newStdSet.size());
        newStdSet.erase(newStdSet.begin() + static_cast<std::ptrdiff_t>(gi));
        if (gi >= newSFlors.N) IndexError();
        RemoveColumn(newSFlors, gi);
        for (double& s : spGrpNdx) s -= 1;
    }
    for (double g : spGrpNdx)
        for (std::size_t i = 0; i < newInfo.M; ++i)
            if (newInfo(i, 0) == g && newInfo(i, 2) < resolution) At(newInfo, i, 0) = 0;
    // The caller's variables are replaced only at the end, since the steps above still read the
    // old ones. The representatives handed back are positions among the positive samples; Body
    // turns them into plate positions.
    stdSet = newStdSet;
    sflors = newSFlors;
    posInfo = newInfo;
}

void Body(int, mxArray** out, mxArray* const* in) {
    mlfWarningState("off");
    TVar sampleInfoA, nGroupsA, stdSetA, outRangeA, errMsg;
    errMsg = mxCreateString("");
    // An error raised inside ends the run with ok false and a message in errMsg; the block after
    // it then resets the other outputs.
    const bool ok = RunProtected("Error 6350: ", "Matlab Error occured in Genotyping", errMsg, [&] {
        mxArray* debugName = in[13];
        if (debugName && !mxIsEmpty(debugName)) {
            std::vector<TNamed> vars;
            for (int k = 0; k < 14; ++k) vars.push_back({InNames[k], in[k]});
            for (const char* n : OutNames) vars.push_back({n, nullptr});
            for (const char* n : Locals) vars.push_back({n, nullptr});
            SaveVariables(TextOf(debugName).c_str(), vars);
        }
        errMsg = mxCreateString("");
        nGroupsA = mlfScalar(0);
        sampleInfoA = mclCreateEmptyArray();
        stdSetA = mclCreateEmptyArray();
        outRangeA = mclCreateEmptyArray();
        mxArray* tempsA = Input(Routine, in, 0);
        mxArray* florsInA = Input(Routine, in, 1);
        mxArray* noiseInA = Input(Routine, in, 2);
        mxArray* callA = Input(Routine, in, 3);
        const TVec temps = Doubles(tempsA);
        const TMatrix florsIn = Clustering::Of(florsInA);
        const TVec noiseIn = Doubles(noiseInA);
        TVec call = Doubles(callA);
        // Works on the local copy, before the position lists are built, so unreadable samples land
        // among the negatives. callA keeps the calls as given, which the noise filter's branch
        // below compares against.
        const bool unreadable = CallUnreadableNegative(call, florsIn, &noiseIn);
        TVec negs = PositionsOf(call, -1), weakPos = PositionsOf(call, 0), pos = PositionsOf(call, 1);
        TMatrix flors = PickColumns(florsIn, pos);
        TVec noise = PickValues(noiseIn, pos);
        std::size_t K = flors.N;
        const double sensitivity = ScalarOf(Routine, in, 11);
        const TPreset* preset = nullptr;
        for (const TPreset& p : Presets)
            if (p.Number == sensitivity) {
                preset = &p;
                break;
            }
        // An unlisted preset leaves the clustering's values unset: the call ends here.
        if (!preset) mlfError("Undefined function or variable 'ScoreFactor'.");
        double threshold = 0, resolution = 0; // read where the clustering needs them
        double maxGroups = preset->MaxGroups;
        // Without a positive sample the noise filter is skipped and the calls stand as they are.
        if (K > 0) {
            TVar newCall;
            if (!unreadable) {
                // The filter gets all samples, not just the positives, since it looks for a gap
                // among all noise levels. With relative levels 0.5, 0.9 and 3.1 the first gap
                // above 1 gives the threshold (0.9 + 3.1) / 2 = 2, and the third sample turns
                // negative.
                CallByName("SNRNegativeFilter", {&newCall}, {florsInA, noiseInA, callA});
            } else {
                // The noise filter looks at every sample's noise against the others': the readable ones only.
                const TVec given = Doubles(callA);
                // Leaves out only samples that became negative through the check above. With given
                // calls {1, 1, -1} and current calls {1, -1, -1}, samples 1 and 3 are passed on.
                TVec readable;
                for (std::size_t k = 0; k < florsIn.N; ++k)
                    if (k >= call.size() || call[k] != -1 || given[k] == -1) readable.push_back(static_cast<double>(k + 1));
                TVar f, n, c;
                const TMatrix rf = PickColumns(florsIn, readable);
                f = NewMatrix(rf.M, rf.N, rf.V);
                // The filter divides the noise by the curves' ranges, which it holds as a column,
                // so the noise is passed as a column too.
                n = NewColumn(PickValues(noiseIn, readable));
                c = NewColumn(PickValues(call, readable));
                TVar part;
                CallByName("SNRNegativeFilter", {&part}, {f, n, c});
                // Starts from the current calls, so the samples left out stay negative. The
                // filter's answers are put back at their original positions: with readable {1, 3},
                // its second answer goes to sample 3.
                TVec all = call;
                const TVec got = Doubles(part);
                for (std::size_t j = 0; j < got.size() && j < readable.size(); ++j)
                    all[static_cast<std::size_t>(readable[j]) - 1] = got[j];
                newCall = NewMatrix(mxGetM(callA), mxGetN(callA), all);
            }
            // The filter can turn positive and weak samples negative alike, so all three lists,
            // the curves, the noise and K are rebuilt. K may be 0 afterwards.
            call = Doubles(newCall);
            negs = PositionsOf(call, -1);
            weakPos = PositionsOf(call, 0);
            pos = PositionsOf(call, 1);
            flors = PickColumns(florsIn, pos);
            noise = PickValues(noiseIn, pos);
            K = flors.N;
        }
        const TVec tempRange = Doubles(Input(Routine, in, 8));
        if (temps.size() < 2 || tempRange.empty()) IndexError();
        const double M = static_cast<double>(flors.M);
        double r1 = 0, r2 = 0;
        TVec outRange;
        // A range of only zeros asks for the automatic window.
        if (MinOf(tempRange) == 0 && MaxOf(tempRange) == 0) {
            // This window stays in use only when no positive sample is left; otherwise the curves'
            // offsets replace it below. With 400 rows it runs from row 10 to row 390, and the
            // reported range goes one row further on each side.
            r1 = 10;
            r2 = M - 10;
            outRange = {temps[Ix(9, temps.size())], temps[Ix(M - 9, temps.size())]};
            if (K > 0) {
                const TMatrix dFlors = Derivative(flors, 2 * (temps[1] - temps[0]));
                TVar low, high, fA, dA, flag;
                fA = NewMatrix(flors.M, flors.N, flors.V);
                dA = NewMatrix(dFlors.M, dFlors.N, dFlors.V);
                flag = mlfScalar(0);
                CallByName("TempOffsetLow2", {&low, nullptr, nullptr}, {tempsA, fA, dA, flag});
                CallByName("TempOffsetHigh2", {&high, nullptr, nullptr}, {tempsA, fA, dA, flag});
                // The low offset counts up from the first temperature and the high one down from
                // the last. For data from 60 to 95 with offsets 5 and 4, the edges are 65 and 91.
                // The range reported afterwards is that of the rows actually chosen.
                WindowRows(temps, Num(low) + temps[0], temps.back() - Num(high), r1, r2);
                outRange = {temps[Ix(r1, temps.size())], temps[Ix(r2, temps.size())]};
            }
        } else {
            if (tempRange.size() < 2) IndexError();
            WindowRows(temps, tempRange[0], tempRange[1], r1, r2);
            // A given range is reported back unchanged, although the rows used lie slightly inside
            // it.
            outRange = tempRange;
        }
        outRangeA = NewRow(outRange);
        const std::size_t Q = mxGetN(Input(Routine, in, 7));
        if (Q > 0) {
            TVar sflors, snoise;
            mxArray* n = nullptr;
            sflors = mlfAnalyzeStandards2(&n, Input(Routine, in, 6), Input(Routine, in, 7), tempsA);
            snoise = n;
            // The standards follow the samples as columns K + 1 to K + Q, with their noise in the
            // same order. K goes on counting samples only, and mlfExtractStdResults2 is given K
            // and Q to tell the two apart.
            AppendColumns(flors, Clustering::Of(sflors));
            const TVec sn = Doubles(snoise);
            noise.insert(noise.end(), sn.begin(), sn.end());
            // Replaces the preset's limit, so that every sample and every standard could form its
            // own group.
            maxGroups = static_cast<double>(K + Q);
        }
        // Runs after the standards are appended, so that they are scaled over the same window as
        // the samples.
        Normalise(flors, r1, r2);
        TMatrix posInfo, sflors, scoreMatrix;
        TVec stdSet, negScore;
        double nGroups = 0;
        bool grouped = false;
        // A single sample needs no clustering: it is group 1 with score and lead 1. Since grouped
        // stays false, it is not matched to standards either.
        if (K == 1) {
            nGroups = 1;
            sflors = flors;
            stdSet = {1};
            posInfo = TMatrix{1, 4, {1, 1, 1, 1}};
        } else if (K >= 2) {
            grouped = true;
            threshold = ScalarOf(Routine, in, 9);
            resolution = ScalarOf(Routine, in, 10);
            TVar sf, sm, ns, ss, fA, trA, tsA, thA, reA, mgA, mxA, sfA;
            {
                mxArray *a = nullptr, *b = nullptr, *c = nullptr;
                fA = NewMatrix(flors.M, flors.N, flors.V);
                trA = NewRow({r1, r2});
                tsA = mlfScalar(preset->TShift);
                thA = mlfScalar(threshold);
                reA = mlfScalar(resolution);
                mgA = mlfScalar(preset->MinGroups);
                mxA = mlfScalar(maxGroups);
                sfA = mlfScalar(preset->ScoreFactor);
                sf = mlfGroupCurves2(&a, &b, &c, tempsA, fA, trA, tsA, thA, reA, mgA, mxA, sfA);
                sm = a;
                ns = b;
                ss = c;
            }
            sflors = Clustering::Of(sf);
            scoreMatrix = Clustering::Of(sm);
            negScore = Doubles(ns);
            stdSet = Doubles(ss);
            // Preset 1 is scored with resolution 0, so no sample is dropped for a small lead
            // before the split by peaks, which applies the real resolution itself.
            posInfo = Scored(stdSet, scoreMatrix, threshold, preset->Number == 1 ? 0 : resolution);
            bool lost = false;
            for (double s : stdSet)
                if (posInfo(Ix(s, posInfo.M), 0) == 0) lost = true;
            // One representative without a group is enough to discard them all. The peak split is
            // then skipped, and without standards every sample ends up ungrouped.
            if (lost) {
                sflors = TMatrix{};
                stdSet.clear();
            }
            if (!stdSet.empty() && preset->Number == 1)
                TmSplit(tempsA, flors, noise, *preset, r1, r2, threshold, resolution, maxGroups, scoreMatrix, negScore,
                        stdSet, sflors, posInfo);
        }
        if (grouped && Q > 0) {
            // With standards the groups are named after them, so no representatives are reported.
            stdSet.clear();
            TVar pi, sm, ns, th, re, kA, qA, st, result;
            pi = NewMatrix(posInfo.M, posInfo.N, posInfo.V);
            sm = NewMatrix(scoreMatrix.M, scoreMatrix.N, scoreMatrix.V);
            ns = NewRow(negScore);
            th = mlfScalar(threshold);
            re = mlfScalar(resolution);
            kA = mlfScalar(static_cast<double>(K));
            qA = mlfScalar(static_cast<double>(Q));
            {
                mxArray* s = nullptr;
                result = mlfExtractStdResults2(&s, pi, sm, ns, th, re, kA, qA);
                st = s;
            }
            // A zero status means no assignment to the standards: all K samples get empty rows.
            // Otherwise the number of groups is Q, however many standards found a sample.
            if (Num(st) == 0) {
                nGroups = 0;
                posInfo = Zeros(K, 3);
            } else {
                nGroups = static_cast<double>(Q);
                posInfo = Clustering::Of(result);
            }
        } else if (grouped) {
            if (stdSet.empty()) {
                // No representative kept its own group: nothing is grouped.
                for (std::size_t i = 0; i < posInfo.M; ++i) At(posInfo, i, 0) = 0;
                nGroups = 0;
            } else {
                TVec groups(posInfo.M);
                for (std::size_t i = 0; i < posInfo.M; ++i) groups[i] = posInfo(i, 0);
                // Group numbers and representatives are passed together, so that both follow the
                // new order.
                OrderGroupsBySize(groups, stdSet);
                for (std::size_t i = 0; i < posInfo.M; ++i) At(posInfo, i, 0) = groups[i];
                // Turns positions among the positives into plate positions: with pos {2, 5, 9},
                // the representatives {3, 1} become {9, 2}.
                stdSet = PickValues(pos, stdSet);
                nGroups = static_cast<double>(sflors.N);
            }
        }
        // Result rows; the run time's matrix grows to the highest position written.
        std::size_t rows = 0;
        for (const TVec* v : {&pos, &negs, &weakPos})
            for (double p : *v) rows = std::max(rows, static_cast<std::size_t>(p));
        // posInfo may have more than K rows, as the standards come after the samples, but never
        // fewer. Only the first K are copied below.
        if (K > 0 && posInfo.M < K) IndexError();
        const std::size_t cols = std::max<std::size_t>(K > 0 ? posInfo.N : 0, (negs.empty() && weakPos.empty()) ? 0 : 3);
        // At least three columns are needed, because group, score and lead are always read below.
        // Wider score columns are held here but not returned.
        TMatrix info = Zeros(rows, std::max<std::size_t>(cols, 3));
        for (std::size_t k = 0; k < K; ++k)
            for (std::size_t c = 0; c < posInfo.N; ++c) At(info, static_cast<std::size_t>(pos[k]) - 1, c) = posInfo(k, c);
        for (double p : negs) {
            const std::size_t r = static_cast<std::size_t>(p) - 1;
            // Group -3 marks a negative sample and -2, below, a weak one, both with score and lead
            // 1. Group 0 is thus left for samples that were not assigned.
            At(info, r, 0) = -3;
            At(info, r, 1) = At(info, r, 2) = 1;
        }
        for (double p : weakPos) {
            const std::size_t r = static_cast<std::size_t>(p) - 1;
            At(info, r, 0) = -2;
            At(info, r, 1) = At(info, r, 2) = 1;
        }
        TMatrix result = Zeros(rows, 3);
        for (std::size_t r = 0; r < rows; ++r) {
            At(result, r, 0) = info(r, 0);
            // Cuts off instead of rounding: 0.987 becomes 0.98. As floor goes downwards, a
            // negative lead of -0.005 becomes -0.01.
            At(result, r, 1) = std::floor(info(r, 1) * 100) / 100;
            At(result, r, 2) = std::floor(info(r, 2) * 100) / 100;
            // Tested after the truncation, so an ungrouped sample with scores 0.004 and 0.002 also
            // gets 0.001. Truncated scores are multiples of 0.01, so this value cannot come from
            // one of them.
            if (result(r, 0) == 0 && result(r, 1) == 0 && result(r, 2) == 0) At(result, r, 1) = At(result, r, 2) = 0.001;
        }
        sampleInfoA = rows ? NewMatrix(rows, 3, result.V) : mclCreateEmptyArray();
        nGroupsA = mlfScalar(nGroups);
        // A lone positive sample's representative is named by its plate position, as every other one is.
        if (K == 1) stdSet = pos;
        // Positions among the plate's samples keep the orientation of the calls they were found in.
        stdSetA = stdSet.empty() ? mclCreateEmptyArray() : mxGetM(callA) == 1 ? NewRow(stdSet) : NewColumn(stdSet);
    });
    // The error may have struck after some outputs were filled, so they are all set back to empty;
    // errMsg keeps its text.
    if (!ok) {
        nGroupsA = mlfScalar(0);
        sampleInfoA = mclCreateEmptyArray();
        stdSetA = mclCreateEmptyArray();
        outRangeA = mclCreateEmptyArray();
    }
    Move(out[0], sampleInfoA);
    Move(out[1], nGroupsA);
    Move(out[2], stdSetA);
    Move(out[3], outRangeA);
    Move(out[4], errMsg);
}

} // namespace

} // namespace ScanCore::MeltEntries::Genotyping

using namespace ScanCore::MeltEntries::Genotyping;

TN_CALIB_EXPORT mxArray* mlfMeltTyper_Interface2(mxArray** NGroups, mxArray** StdSet, mxArray** OutTempRange,
                                                 mxArray** ErrMsg, mxArray* Temps, mxArray* FlorsIn, mxArray* NoiseIn,
                                                 mxArray* Call, mxArray* Tm, mxArray* Height, mxArray* StdTemps,
                                                 mxArray* StdFlors, mxArray* TempRange, mxArray* ScoreThreshold,
                                                 mxArray* ResolutionThreshold, mxArray* Sensitivity,
                                                 mxArray* MaxPossibleSamples, mxArray* DebugFileName) {
    // The first output, SampleInfo, is the return value, so this list starts with the second and
    // has one entry fewer than OutNames.
    mxArray** outs[4] = {NGroups, StdSet, OutTempRange, ErrMsg};
    mxArray* ins[14] = {Temps,     FlorsIn,        NoiseIn,             Call,        Tm,
                        Height,    StdTemps,       StdFlors,            TempRange,   ScoreThreshold,
                        ResolutionThreshold, Sensitivity, MaxPossibleSamples, DebugFileName};
    return ArrayEntry(Routine, outs, ins);
}
// The same routine for callers that pass counted argument lists; the shared Routine record keeps
// both entries on the same Body.
TN_CALIB_EXPORT void mlxMeltTyper_Interface2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
