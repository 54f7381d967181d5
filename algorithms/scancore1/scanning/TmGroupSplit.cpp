// The two Tm steps of melt genotyping. The division runs the Tm caller on the group representatives and
// keeps the groups whose representative melts in one true peak (shoulders and minor peaks not counted); the
// others, with the samples of no group, are handed back for regrouping. The recombination runs the Tm caller on
// the regrouped representatives, merges groups of equal peak count whose peak patterns (temperatures and areas)
// are alike, and scores every sample of such a class against the class's representatives. Both take the Tm
// calling as a parameter: the routines run the one of the library that carries them (LibraryTmCalling).

#include "algorithms/scancore1/scanning/MeltEntryHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <algorithm>
#include <set>

namespace ScanCore::MeltEntries {

namespace {

// The Tm caller on the curves f (one per column): the results pages, the peak counts and the error text.
struct TTmCalls {
    TVec Results; // rows x cols x K
    std::size_t Rows = 5, Cols = 6;
    TVec NumMelts;
    bool Failed = false;
};

TTmCalls CallTm(TTmCalling tmCalling, mxArray* temps, const TMatrix& f, mxArray* noise, double maxPeaks) {
    const TVec tempsV = Doubles(temps);
    if (tempsV.size() < 3) IndexError();
    const TMatrix d = Derivative(f, tempsV[2] - tempsV[0]);
    TVar results, numMelts, callOut, errMsg, fA, dA, callA, peaksA, chemistry, samples;
    fA = NewMatrix(f.M, f.N, f.V);
    dA = NewMatrix(d.M, d.N, d.V);
    callA = NewRow(TVec(f.N, 0.0));
    peaksA = mlfScalar(maxPeaks);
    chemistry = mxCreateString("Normal");
    samples = mlfScalar(-1);
    {
        mxArray *n = nullptr, *c = nullptr, *e = nullptr; // temporaries of this context, bound below
        results = tmCalling(&n, &c, &e, temps, fA, dA, noise, callA, peaksA, chemistry, samples);
        numMelts = n;
        callOut = c;
        errMsg = e;
    }
    TTmCalls t;
    if (!mxIsEmpty(errMsg)) {
        t.Failed = true;
        return t;
    }
    t.Results = Doubles(results);
    const mwSize* dims = mxGetDimensions(results);
    t.Rows = mxGetNumberOfDimensions(results) >= 1 ? dims[0] : 0;
    t.Cols = mxGetNumberOfDimensions(results) >= 2 ? dims[1] : 0;
    t.NumMelts = Doubles(numMelts);
    if (t.Rows < 5 || t.NumMelts.size() < f.N || t.Results.size() < t.Rows * t.Cols * f.N) IndexError();
    return t;
}

double Page(const TTmCalls& t, std::size_t g, std::size_t row, std::size_t col) { // 0-based
    return t.Results[row + t.Rows * (col + t.Cols * g)];
}

// Peaks that are not shoulders: the peak count less the shoulder flags of the page.
double TruePeaks(const TTmCalls& t, std::size_t g) {
    double s = 0;
    for (std::size_t c = 0; c < t.Cols; ++c) s += Page(t, g, 4, c);
    return t.NumMelts[g] - s;
}

// The share of the tallest peak below which a peak does not make a group multi-peak in the division.
constexpr double MinorPeakShare = 0.2;

// The true peaks on which the division may split a group: those of TruePeaks less the minor ones, the peaks
// lower than a fifth of the tallest of the page. The fits keep peaks down to a tenth of the tallest, and on
// measured curves whose fluorescence falls long and curved before the melt (the dye's own decline with
// temperature) they lay such small peaks into that background; a one-product group would then be handed to the
// regrouping and split by them. A fifth is twice the least relative height the fits keep, the bar the
// known-shape validation sets. A minor peak takes off only its share that is not a shoulder.
double DivisionPeaks(const TTmCalls& t, std::size_t g) {
    double truePeaks = TruePeaks(t, g);
    const double count = t.NumMelts[g];
    const std::size_t listed = count > 0 ? std::min(t.Cols, static_cast<std::size_t>(count)) : 0;
    double tallest = 0;
    for (std::size_t c = 0; c < listed; ++c) tallest = std::max(tallest, Page(t, g, 3, c));
    for (std::size_t c = 0; c < listed; ++c)
        if (Page(t, g, 3, c) < MinorPeakShare * tallest) truePeaks -= std::max(0.0, 1 - Page(t, g, 4, c));
    return truePeaks;
}

// ---- TmGroupDivision2
void DivisionBody(int, mxArray** out, mxArray* const* in);
void DivideGroups(TTmCalling tmCalling, mxArray** out, mxArray* const* in);
const char* const DivisionIn[] = {"Temps", "Flors", "Noise", "FlorsNdx", "SampleInfo", "ScoreMatrix"};
const char* const DivisionOut[] = {"NewSampleInfo", "HomStdSet", "HomSFlors", "HomIndex", "HetIndex"};
const TRoutine Division{LibraryName, "TmGroupDivision2", 1, 6, 5, DivisionOut, DivisionBody, DivisionIn};

void DivisionBody(int, mxArray** out, mxArray* const* in) {
    DivideGroups(LibraryTmCalling, out, in);
}

void DivideGroups(TTmCalling tmCalling, mxArray** out, mxArray* const* in) {
    mxArray* temps = Input(Division, in, 0);
    const TMatrix flors = Clustering::Of(Input(Division, in, 1));
    mxArray* noise = Input(Division, in, 2);
    const TVec florsNdx = Doubles(Input(Division, in, 3));
    const TMatrix info = Clustering::Of(Input(Division, in, 4));
    const TMatrix scores = Clustering::Of(Input(Division, in, 5));
    const std::size_t n = info.M, K = flors.N;
    if (info.N < 3 && n > 0) IndexError();
    const TTmCalls tm = CallTm(tmCalling, temps, flors, noise, 6);
    TMatrix newInfo = Zeros(n, 3);
    TVec homStdSet, homIndex, hetIndex;
    TMatrix homSFlors{flors.M, 0, {}};
    if (tm.Failed) {
        for (std::size_t i = 0; i < n; ++i) hetIndex.push_back(static_cast<double>(i + 1));
    } else {
        for (std::size_t g = 0; g < K; ++g) {
            const double group = static_cast<double>(g + 1);
            TVec members;
            for (std::size_t i = 0; i < n; ++i)
                if (info(i, 0) == group) members.push_back(static_cast<double>(i + 1));
            if (DivisionPeaks(tm, g) <= 1) {
                homStdSet.push_back(florsNdx[Ix(group, florsNdx.size())]);
                AppendColumns(homSFlors, PickColumns(flors, {group}));
                homIndex.insert(homIndex.end(), members.begin(), members.end());
                const double h = static_cast<double>(homStdSet.size());
                for (double r : members) {
                    const std::size_t i = static_cast<std::size_t>(r) - 1;
                    At(newInfo, i, 0) = h;
                    At(newInfo, i, 1) = info(i, 1);
                    At(newInfo, i, 2) = info(i, 2);
                }
            } else {
                hetIndex.insert(hetIndex.end(), members.begin(), members.end());
            }
        }
        for (std::size_t h = 0; h < homStdSet.size(); ++h) {
            AddZeroColumns(newInfo, 1);
            const std::size_t col = Ix(homStdSet[h], scores.N);
            for (double r : homIndex) At(newInfo, Ix(r, n), 3 + h) = scores(Ix(r, scores.M), col);
        }
        for (std::size_t i = 0; i < n; ++i)
            if (info(i, 0) == 0) hetIndex.push_back(static_cast<double>(i + 1));
        std::sort(homIndex.begin(), homIndex.end());
        std::sort(hetIndex.begin(), hetIndex.end());
    }
    Set(out[0], NewMatrix(newInfo.M, newInfo.N, newInfo.V));
    Set(out[1], RowOrEmpty(homStdSet));
    Set(out[2], MatrixOrEmpty(homSFlors));
    Set(out[3], RowOrEmpty(homIndex));
    Set(out[4], RowOrEmpty(hetIndex));
}

// ---- TmGroupReCombination2
void RecombineBody(int, mxArray** out, mxArray* const* in);
void RecombineGroups(TTmCalling tmCalling, mxArray** out, mxArray* const* in);
const char* const RecombineIn[] = {"Temps",     "HetFlors",    "HetNoise",           "HetSampleInfo",
                                   "HetStdSet", "Sensitivity", "Tm_Score_Threshold", "Tm_Resolution_Threshold"};
const char* const RecombineOut[] = {"OutSampleInfo", "OutStdSet", "OutStdFlors", "TmScoreMatrix"};
const TRoutine Recombine{LibraryName, "TmGroupReCombination2", 1, 8, 4, RecombineOut, RecombineBody, RecombineIn};

// A cluster is connected when, in the graph joining members that score above the threshold, every member
// reaches every other: the sum of the adjacency matrix's powers 1..m has no zero entry.
bool Connected(const TMatrix& score, const std::vector<std::size_t>& members, double threshold) {
    const std::size_t m = members.size();
    TVar adj, sum;
    {
        TVec a(m * m, 0.0);
        for (std::size_t j = 0; j < m; ++j)
            for (std::size_t i = 0; i < m; ++i)
                a[i + m * j] = (score(members[i], members[j]) > threshold ? 1.0 : 0.0) - (i == j ? 1.0 : 0.0);
        adj = NewMatrix(m, m, a);
    }
    sum = NewMatrix(m, m, TVec(m * m, 0.0));
    for (std::size_t p = 1; p <= m; ++p) sum = mlfPlus(sum, mlfMpower(adj, mlfScalar(static_cast<double>(p))));
    for (double v : Doubles(sum))
        if (v == 0) return false;
    return true;
}

void RecombineBody(int, mxArray** out, mxArray* const* in) {
    RecombineGroups(LibraryTmCalling, out, in);
}

void RecombineGroups(TTmCalling tmCalling, mxArray** out, mxArray* const* in) {
    mxArray* temps = Input(Recombine, in, 0);
    TMatrix stdFlors = Clustering::Of(Input(Recombine, in, 1));
    mxArray* noise = Input(Recombine, in, 2);
    const TMatrix hetInfo = Clustering::Of(Input(Recombine, in, 3));
    TVec stdSet = Doubles(Input(Recombine, in, 4));
    const double sensitivity = ScalarOf(Recombine, in, 5);
    double scoreThreshold = ScalarOf(Recombine, in, 6);
    const double resThreshold = ScalarOf(Recombine, in, 7);
    double wLocation = 0, wArea = 0, tmFactor = 0, maxPeaks = 0;
    if (sensitivity == 1) {
        wLocation = 1.6666666666666667;
        wArea = 5.555555555555555;
        tmFactor = 0.25;
        maxPeaks = 6;
    } else if (sensitivity == 3) {
        wLocation = 1.0;
        wArea = 0.25;
        tmFactor = 0.95;
        scoreThreshold = 0.4;
        maxPeaks = 2;
    } else {
        mlfError("Undefined function or variable 'TmLocation_weigth'.");
    }
    const std::size_t n = hetInfo.M, width = hetInfo.N;
    TMatrix info = Zeros(n, width);
    for (std::size_t i = 0; i < n; ++i) At(info, i, 0) = hetInfo(i, 0);
    TMatrix tmScores = Zeros(n, n);
    TTmCalls tm = CallTm(tmCalling, temps, stdFlors, noise, maxPeaks);
    if (tm.Failed) {
        Set(out[0], NewMatrix(n, 3, TVec(n * 3, 0.0)));
        Set(out[1], mclCreateEmptyArray());
        Set(out[2], mclCreateEmptyArray());
        Set(out[3], NewMatrix(n, n, tmScores.V));
        return;
    }
    const auto samplesOf = [&](double g) {
        std::vector<std::size_t> s;
        for (std::size_t i = 0; i < n; ++i)
            if (info(i, 0) == g) s.push_back(i);
        return s;
    };
    const std::size_t pageSize = tm.Rows * tm.Cols;
    for (double c = 2; c <= maxPeaks; c += 1) {
        TVec classGroups; // current group numbers, ascending
        for (std::size_t g = 0; g < tm.NumMelts.size(); ++g)
            if (TruePeaks(tm, g) == c) classGroups.push_back(static_cast<double>(g + 1));
        const std::size_t L = classGroups.size();
        if (L == 0) continue;
        // Peak tables: the columns that are not shoulders, left-aligned.
        std::vector<std::vector<std::size_t>> kept(L);
        for (std::size_t a = 0; a < L; ++a) {
            const std::size_t g = static_cast<std::size_t>(classGroups[a]) - 1;
            for (std::size_t col = 0; col < tm.Cols; ++col)
                if (Page(tm, g, 4, col) == 0) kept[a].push_back(col);
        }
        std::size_t widest = 0;
        for (const auto& k : kept) widest = std::max(widest, k.size());
        const auto peakValue = [&](std::size_t a, std::size_t row, std::size_t k) {
            if (k >= kept[a].size()) return 0.0;
            return Page(tm, static_cast<std::size_t>(classGroups[a]) - 1, row, kept[a][k]);
        };
        TMatrix dist = Zeros(L, L), score = Zeros(L, L);
        for (std::size_t a = 0; a < L; ++a)
            for (std::size_t b = 0; b < L; ++b) {
                double dl = 0, da = 0;
                for (std::size_t k = 0; k < widest; ++k) {
                    dl += std::fabs(peakValue(a, 0, k) - peakValue(b, 0, k));
                    da += std::fabs(peakValue(a, 2, k) - peakValue(b, 2, k));
                }
                At(dist, a, b) = wLocation * dl + wArea * da;
                const double x = tmFactor * At(dist, a, b);
                At(score, a, b) = std::exp(-(x * x));
            }
        for (std::size_t a = 0; a < L; ++a) {
            const auto sa = samplesOf(classGroups[a]);
            for (std::size_t i : sa)
                for (std::size_t j : sa) At(tmScores, i, j) = 1;
            for (std::size_t b = a + 1; b < L; ++b)
                for (std::size_t i : sa)
                    for (std::size_t j : samplesOf(classGroups[b])) At(tmScores, i, j) = At(tmScores, j, i) = score(a, b);
        }
        // The merge decision: one cluster label per class member.
        std::vector<double> labels(L);
        std::size_t numCluster = L;
        if (L == 2) {
            numCluster = score(0, 1) > scoreThreshold ? 1 : 2;
            labels = numCluster == 1 ? std::vector<double>{1, 1} : std::vector<double>{1, 2};
        } else if (L >= 3) {
            const TVec distVec = Clustering::ExtractDistVec(dist);
            std::vector<double> tree((L - 1) * 3);
            mclSingleLinkage(distVec.data(), L, tree.data());
            for (numCluster = 1; numCluster <= L; ++numCluster) {
                if (numCluster == 1)
                    std::fill(labels.begin(), labels.end(), 1.0);
                else
                    mclClusterCut(tree.data(), L, numCluster, labels.data());
                bool accepted = true;
                for (std::size_t lab = 1; lab <= numCluster && accepted; ++lab) {
                    std::vector<std::size_t> members;
                    for (std::size_t a = 0; a < L; ++a)
                        if (labels[a] == static_cast<double>(lab)) members.push_back(a);
                    if (members.size() >= 2) accepted = Connected(score, members, scoreThreshold);
                }
                if (accepted) break;
            }
            numCluster = std::min(numCluster, L);
        } else {
            labels = {1};
        }
        // Merges: per cluster, the keeper (lowest group number) takes the representative's standard, the other
        // members are deleted from the highest group number down.
        std::vector<std::size_t> position(L); // class member -> its index in classGroups (changes on removal)
        for (std::size_t a = 0; a < L; ++a) position[a] = a;
        std::vector<bool> removed(L, false);
        for (std::size_t lab = 1; lab <= numCluster; ++lab) {
            std::vector<std::size_t> members;
            for (std::size_t a = 0; a < L; ++a)
                if (labels[a] == static_cast<double>(lab)) members.push_back(a);
            if (members.size() < 2) continue;
            std::size_t rep = members[0];
            double best = -1;
            for (std::size_t a : members) {
                double s = 0;
                for (std::size_t b : members) s += score(b, a) * score(b, a);
                if (s > best) {
                    best = s;
                    rep = a;
                }
            }
            const auto groupOf = [&](std::size_t a) { return classGroups[position[a]]; };
            const std::size_t keeperG = static_cast<std::size_t>(groupOf(members[0])) - 1;
            const std::size_t repG = static_cast<std::size_t>(groupOf(rep)) - 1;
            stdSet[keeperG] = stdSet[repG];
            std::copy_n(stdFlors.V.begin() + static_cast<std::ptrdiff_t>(stdFlors.M * repG), stdFlors.M,
                        stdFlors.V.begin() + static_cast<std::ptrdiff_t>(stdFlors.M * keeperG));
            for (auto it = members.rbegin(); it + 1 != members.rend(); ++it) {
                const std::size_t a = *it;
                const double g = groupOf(a), keeper = groupOf(members[0]);
                const std::size_t gi = static_cast<std::size_t>(g) - 1;
                stdSet.erase(stdSet.begin() + static_cast<std::ptrdiff_t>(gi));
                RemoveColumn(stdFlors, gi);
                for (std::size_t i = 0; i < n; ++i)
                    if (info(i, 0) == g) At(info, i, 0) = keeper;
                if (3 + gi < info.N) RemoveColumn(info, 3 + gi);
                for (std::size_t i = 0; i < n; ++i)
                    if (info(i, 0) > g) At(info, i, 0) -= 1;
                tm.Results.erase(tm.Results.begin() + static_cast<std::ptrdiff_t>(pageSize * gi),
                                 tm.Results.begin() + static_cast<std::ptrdiff_t>(pageSize * (gi + 1)));
                tm.NumMelts.erase(tm.NumMelts.begin() + static_cast<std::ptrdiff_t>(gi));
                const std::size_t p = position[a];
                classGroups.erase(classGroups.begin() + static_cast<std::ptrdiff_t>(p));
                for (double& cg : classGroups)
                    if (cg > g) cg -= 1;
                removed[a] = true;
                for (std::size_t b = 0; b < L; ++b)
                    if (!removed[b] && position[b] > p) position[b] -= 1;
            }
        }
        // Scores of the class's samples against the class's representatives.
        std::vector<std::size_t> classSamples;
        for (std::size_t i = 0; i < n; ++i)
            if (std::find(classGroups.begin(), classGroups.end(), info(i, 0)) != classGroups.end()) classSamples.push_back(i);
        for (double g : classGroups) {
            const std::size_t gi = static_cast<std::size_t>(g) - 1;
            const std::size_t rep = Ix(stdSet[gi], n);
            if (3 + gi >= info.N) IndexError();
            const auto own = samplesOf(g);
            for (std::size_t i : own) At(info, i, 1) = std::max(scoreThreshold, tmScores(i, rep));
            for (std::size_t i : classSamples) At(info, i, 3 + gi) = tmScores(i, rep);
            for (std::size_t i : own) At(info, i, 3 + gi) = info(i, 1);
        }
        for (double g : classGroups) {
            const std::size_t gi = static_cast<std::size_t>(g) - 1;
            const auto own = samplesOf(g);
            for (std::size_t i : own) {
                if (classGroups.size() == 1) {
                    At(info, i, 2) = info(i, 1);
                    continue;
                }
                double other = -HUGE_VAL;
                for (double h : classGroups)
                    if (h != g) other = std::max(other, info(i, 3 + static_cast<std::size_t>(h) - 1));
                At(info, i, 2) = info(i, 3 + gi) - other;
            }
            if (classGroups.size() > 1)
                for (std::size_t i : own)
                    if (info(i, 2) < resThreshold) At(info, i, 0) = 0;
        }
    }
    Set(out[0], NewMatrix(info.M, info.N, info.V));
    Set(out[1], RowOrEmpty(stdSet));
    Set(out[2], MatrixOrEmpty(stdFlors));
    Set(out[3], NewMatrix(n, n, tmScores.V));
}

} // namespace

} // namespace ScanCore::MeltEntries

using namespace ScanCore::MeltEntries;

TN_CALIB_EXPORT mxArray* mlfTmGroupDivision2(mxArray** HomStdSet, mxArray** HomSFlors, mxArray** HomIndex,
                                             mxArray** HetIndex, mxArray* Temps, mxArray* Flors, mxArray* Noise,
                                             mxArray* FlorsNdx, mxArray* SampleInfo, mxArray* ScoreMatrix) {
    mxArray** outs[4] = {HomStdSet, HomSFlors, HomIndex, HetIndex};
    mxArray* ins[6] = {Temps, Flors, Noise, FlorsNdx, SampleInfo, ScoreMatrix};
    return ArrayEntry(Division, outs, ins);
}
TN_CALIB_EXPORT void mlxTmGroupDivision2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Division, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfTmGroupReCombination2(mxArray** OutStdSet, mxArray** OutStdFlors, mxArray** TmScoreMatrix,
                                                  mxArray* Temps, mxArray* HetFlors, mxArray* HetNoise,
                                                  mxArray* HetSampleInfo, mxArray* HetStdSet, mxArray* Sensitivity,
                                                  mxArray* Tm_Score_Threshold, mxArray* Tm_Resolution_Threshold) {
    mxArray** outs[3] = {OutStdSet, OutStdFlors, TmScoreMatrix};
    mxArray* ins[8] = {Temps, HetFlors, HetNoise, HetSampleInfo, HetStdSet, Sensitivity, Tm_Score_Threshold,
                       Tm_Resolution_Threshold};
    return ArrayEntry(Recombine, outs, ins);
}
TN_CALIB_EXPORT void mlxTmGroupReCombination2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Recombine, nlhs, plhs, nrhs, prhs);
}
