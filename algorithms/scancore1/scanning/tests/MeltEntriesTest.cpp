// libScanCore1.so loaded by file name: the melt-genotyping entry and the scanning entry end to end, with their
// steps (the Tm group division and recombination, the scanning grouping, the sensitivity presets and the scanning
// standard results): Octave's transcription of both entries where no Tm split runs
// (tests/data/meltentries_reference.txt), worked examples, model curves through the Tm caller, the error texts,
// the debug saves and the public melting curves.

#include "algorithms/scancore1/scanning/GroupOrder.h"
#include "algorithms/scancore1/scanning/ScanningOrder.h"
#include "algorithms/scancore1/scanning/ScanningPresets.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/BrokenWells.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace MeltEntriesTests {

using TVec = std::vector<double>;
using TMlx = void (*)(int, mxArray**, int, mxArray**);
using TMeltTyper = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*);
using TScanning = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                               mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                               mxArray*, mxArray*);
using TDivision = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                               mxArray*, mxArray*);
using TRecombine = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*, mxArray*);
using TGroupScan = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*, mxArray*, mxArray*);
using TScanStd = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                              mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TSmoother = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*);

TVec Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}
std::vector<mwSize> Dims(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}
mxArray* Cols(mwSize m, mwSize n, const TVec& byColumns) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!byColumns.empty()) std::memcpy(mxGetPr(a), byColumns.data(), byColumns.size() * sizeof(double));
    return a;
}
// m x n from values given row by row.
mxArray* Rows(mwSize m, mwSize n, const TVec& byRows) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    for (mwSize i = 0; i < m; ++i)
        for (mwSize j = 0; j < n; ++j) mxGetPr(a)[i + m * j] = byRows[i * n + j];
    return a;
}
mxArray* Row(const TVec& v) { return Cols(1, v.size(), v); }
mxArray* Col(const TVec& v) { return Cols(v.size(), 1, v); }
mxArray* S(double v) { return mlfScalar(v); }
mxArray* E() { return mclCreateEmptyArray(); }
std::string Text(const mxArray* a) {
    if (!a || !mxIsChar(a)) return {};
    char* s = mxArrayToString(a);
    std::string v = s ? s : "";
    mxFree(s);
    return v;
}
// A character matrix of equal-length rows.
mxArray* CharRows(const std::vector<std::string>& rows) {
    const char* p[16];
    for (std::size_t i = 0; i < rows.size(); ++i) p[i] = rows[i].c_str();
    return mxCreateCharMatrixFromStrings(static_cast<mwSize>(rows.size()), p);
}
// Row r (0-based) of an m x n matrix.
TVec RowOf(const mxArray* a, std::size_t r) {
    TVec v;
    const std::size_t m = mxGetM(a), n = mxGetN(a);
    for (std::size_t j = 0; j < n; ++j) v.push_back(mxGetPr(a)[r + m * j]);
    return v;
}
TVec ColumnOf(const mxArray* a, std::size_t c) {
    const std::size_t m = mxGetM(a);
    return TVec(mxGetPr(a) + m * c, mxGetPr(a) + m * (c + 1));
}

TVec Grid(double lo = 65, double hi = 95, int n = 128) {
    TVec t(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) t[static_cast<std::size_t>(i)] = lo + (hi - lo) * i / (n - 1);
    return t;
}

struct TTransition {
    double Tm, Width, Share;
};

// A melting curve of the peak model: sloped baselines weighted by the melted fraction of sigmoid transitions,
// with seeded noise.
TVec Curve(const std::vector<TTransition>& tr, const TVec& T, unsigned seed, double noise, double scale = 1) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> n(0.0, 1.0);
    TVec f(T.size());
    for (std::size_t j = 0; j < T.size(); ++j) {
        double melt = 0;
        for (const auto& t : tr) melt += t.Share * (1 + std::tanh((T[j] - t.Tm) / t.Width)) / 2;
        const double upper = 1.0 - 0.004 * (T[j] - T.front()), lower = 0.05 - 0.001 * (T[j] - T.front());
        f[j] = scale * (upper * (1 - melt) + lower * melt) + noise * n(gen);
    }
    return f;
}

TVec Join(const std::vector<TVec>& curves) {
    TVec all;
    for (const TVec& c : curves) all.insert(all.end(), c.begin(), c.end());
    return all;
}

struct TTyped {
    TVec Info;
    std::vector<mwSize> InfoDims;
    double NGroups = -1;
    TVec StdSet, Range;
    std::string Err;
};

struct TScanned {
    TVec Info;
    std::vector<mwSize> InfoDims;
    TVec NGroups, StdSet;
    std::vector<mwSize> StdDims;
    std::string Err;
    double At(std::size_t r, std::size_t c) const { return Info[r + InfoDims[0] * c]; }
    double Std(std::size_t r, std::size_t c) const { return StdSet[r + StdDims[0] * c]; }
};

class MeltEntries : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>("ScanCore1"); }
    static void TearDownTestSuite() { Lib.reset(); }
    void SetUp() override {
        Live = mclLiveArrayCount();
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        mlfRestorePreviousContext(0, 0);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    template <class F> static F Entry(const char* name) { return Lib->Get<F>(name); }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    long Live = 0;

public:
    struct TTypeArgs {
        TVec T;
        std::vector<TVec> Curves;
        TVec Noise, Call;
        TVec StdTemps;
        std::vector<TVec> Stds;
        TVec Range = {0, 0};
        double Threshold = 0.7, Resolution = 0.1, Sensitivity = 20;
        std::string Debug;
    };
    static TTyped Type(const TTypeArgs& a) {
        mxArray *n = nullptr, *s = nullptr, *r = nullptr, *e = nullptr;
        const std::size_t M = a.T.size();
        mxArray* info = Entry<TMeltTyper>("mlfMeltTyper_Interface2")(
            &n, &s, &r, &e, Col(a.T), Cols(M, a.Curves.size(), Join(a.Curves)), Col(a.Noise), Col(a.Call), E(), E(),
            a.Stds.empty() ? E() : Col(a.StdTemps), a.Stds.empty() ? E() : Cols(a.StdTemps.size(), a.Stds.size(), Join(a.Stds)),
            Row(a.Range), S(a.Threshold), S(a.Resolution), S(a.Sensitivity), S(384), mxCreateString(a.Debug.c_str()));
        return {Values(info), Dims(info), mxIsEmpty(n) ? -1 : mxGetScalar(n), Values(s), Values(r), Text(e)};
    }

    struct TScanArgs {
        TVec T;
        std::vector<TVec> Curves;
        TVec Call;
        std::vector<TVec> Stds; // on T
        TVec StdGroups;
        std::vector<std::string> StdNames;
        TVec Range;
        double Sensitivity = 201, Threshold = 0.7, Resolution = 0.1, PlusMinus = 0, ScoreFactorIn = 0.2;
        std::string Debug;
    };
    static TScanned Scan(const TScanArgs& a) {
        mxArray *n = nullptr, *s = nullptr, *e = nullptr;
        const std::size_t M = a.T.size(), Q = a.Stds.size();
        TVec stdTemps;
        for (std::size_t q = 0; q < Q; ++q) stdTemps.insert(stdTemps.end(), a.T.begin(), a.T.end());
        mxArray* info = Entry<TScanning>("mlfScanning_Interface")(
            &n, &s, &e, Col(a.T), Cols(M, a.Curves.size(), Join(a.Curves)), Col(a.Call), Q ? Cols(M, Q, stdTemps) : E(),
            Q ? Cols(M, Q, Join(a.Stds)) : E(), Q ? Col(a.StdGroups) : E(), Q ? CharRows(a.StdNames) : E(), Row(a.Range),
            S(a.Sensitivity), S(a.Threshold), S(a.Resolution), S(a.PlusMinus), S(a.ScoreFactorIn), S(384),
            mxCreateString(a.Debug.c_str()));
        return {Values(info), Dims(info), Values(n), Values(s), Dims(s), Text(e)};
    }
};


// Genotypes of the model: homozygous at 80 or 82 degrees, and the heterozygote with both and a low heteroduplex.
std::vector<TTransition> Genotype(int g) {
    if (g == 0) return {{80, 0.8, 1.0}};
    if (g == 1) return {{82, 0.8, 1.0}};
    return {{77.5, 0.8, 0.2}, {80, 0.8, 0.4}, {82, 0.8, 0.4}};
}

// A plate of the given genotypes (seeded noise), with its noise values.
std::vector<TVec> Plate(const TVec& T, const std::vector<int>& genotypes, unsigned seed = 11) {
    std::vector<TVec> p;
    for (std::size_t i = 0; i < genotypes.size(); ++i)
        p.push_back(Curve(Genotype(genotypes[i]), T, seed + static_cast<unsigned>(i), 0.0008, 1 + 0.05 * static_cast<double>(i % 4)));
    return p;
}

TEST_F(MeltEntries, EntriesAreExportedInTheTableWithTheirArgumentCounts) {
    struct TCase {
        const char* Name;
        int In, Out;
    };
    const TCase cases[] = {{"TmGroupDivision2", 6, 5},     {"TmGroupReCombination2", 8, 4},
                           {"MeltTyper_Interface2", 14, 5}, {"GroupScanningCurves", 9, 4},
                           {"ExtractScanningStdResults", 11, 4}, {"Scanning_Interface", 15, 4}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = c.Name;
        EXPECT_TRUE(Lib->Has("mlf" + name));
        const auto mlx = Entry<TMlx>(("mlx" + name).c_str());
        std::vector<mxArray*> in(static_cast<std::size_t>(c.In + 1), S(1));
        std::vector<mxArray*> out(static_cast<std::size_t>(c.Out + 1), nullptr);
        EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { mlx(1, out.data(), c.In + 1, in.data()); })
                      .find("\"" + name + "\" was called with more than the declared number of inputs"),
                  std::string::npos);
        EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { mlx(c.Out + 1, out.data(), 0, in.data()); })
                      .find("\"" + name + "\" was called with more than the declared number of outputs"),
                  std::string::npos);
        EXPECT_NE(mclFindRoutine(c.Name), nullptr);
    }
}

TEST_F(MeltEntries, GenotypingPlatesWithoutPositivesOrWithOne) {
    const TVec T = Grid();
    TTypeArgs a;
    a.T = T;
    a.Curves = Plate(T, {0, 1, 0, 2});
    a.Noise = {0.001, 0.001, 0.001, 0.001};
    a.Call = {-1, 0, -1, 0};
    TTyped r = Type(a);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Info, (TVec{-3, -2, -3, -2, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(r.NGroups, 0);
    EXPECT_TRUE(r.StdSet.empty());
    EXPECT_EQ(r.Range, (TVec{T[8], T[128 - 10]})); // rows 9 and M - 9
    // One positive, at plate position 3: its row is [1 1 1] and its representative is named by that position. A call
    // code of no meaning is neither grouped nor flagged; the last one leaves no row.
    a.Call = {-1, 7, 1, 0, 7};
    a.Curves.push_back(a.Curves[0]);
    a.Noise.push_back(0.001);
    r = Type(a);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.InfoDims, (std::vector<mwSize>{4, 3}));
    EXPECT_EQ(r.Info, (TVec{-3, 0, 1, -2, 1, 0.001, 1, 1, 1, 0.001, 1, 1}));
    EXPECT_EQ(r.NGroups, 1);
    EXPECT_EQ(r.StdSet, TVec{3});
    // The same sample as the plate's first: the position and the count among the positives agree.
    a.Call = {1, 0, -1, -1, -1};
    r = Type(a);
    EXPECT_EQ(r.StdSet, TVec{1});
    // The filter's negatives: a noise as large as the curve's range.
    a.Call = {1, 1, 1, 1, 1};
    a.Noise = {0.001, 5, 0.001, 0.001, 0.001};
    r = Type(a);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Info[1], -3);
    EXPECT_EQ(r.Info[1 + 5], 1);
    EXPECT_EQ(r.Info[1 + 10], 1);
    EXPECT_EQ(r.Info[0], 1);
}

TEST_F(MeltEntries, GenotypingGroupsAPlateWithAutomaticAndGivenWindows) {
    const TVec T = Grid();
    TTypeArgs a;
    a.T = T;
    a.Curves = Plate(T, {0, 0, 1, 2, 0, 1, 2, 0, 0, 1});
    a.Noise = TVec(10, 0.001);
    a.Call = TVec(10, 1);
    for (double preset : {20.0, 25.0}) {
        SCOPED_TRACE(preset);
        a.Sensitivity = preset;
        a.Range = {0, 0};
        const TTyped r = Type(a);
        ASSERT_EQ(r.Err, "");
        EXPECT_EQ(r.NGroups, 3);
        // Largest group first: the five of genotype 0, then the three of genotype 1, then the two heterozygotes.
        const TVec want = {1, 1, 2, 3, 1, 2, 3, 1, 1, 2};
        EXPECT_EQ(TVec(r.Info.begin(), r.Info.begin() + 10), want);
        ASSERT_EQ(r.StdSet.size(), 3u);
        EXPECT_EQ(want[static_cast<std::size_t>(r.StdSet[0]) - 1], 1);
        EXPECT_EQ(want[static_cast<std::size_t>(r.StdSet[1]) - 1], 2);
        EXPECT_EQ(want[static_cast<std::size_t>(r.StdSet[2]) - 1], 3);
        ASSERT_EQ(r.Range.size(), 2u);
        EXPECT_LT(r.Range[0], r.Range[1]);
        EXPECT_NE(std::find(T.begin(), T.end(), r.Range[0]), T.end());
        // A given window comes back unchanged.
        a.Range = {74, 88};
        const TTyped g = Type(a);
        EXPECT_EQ(g.Err, "");
        EXPECT_EQ(g.Range, (TVec{74, 88}));
        EXPECT_EQ(TVec(g.Info.begin(), g.Info.begin() + 10), want);
    }
}

TEST_F(MeltEntries, GroupsAreRenumberedBySize) {
    // Three groups of sizes 5, 3, 5: 1 = old group 3, 2 = old group 1, 3 = old group 2.
    TVec groups = {1, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3};
    TVec stdSet = {2, 7, 11};
    ScanCore::MeltEntries::OrderGroupsBySize(groups, stdSet);
    EXPECT_EQ(groups, (TVec{2, 2, 2, 2, 2, 3, 3, 3, 1, 1, 1, 1, 1}));
    EXPECT_EQ(stdSet, (TVec{11, 2, 7}));
    // Unassigned samples stay 0.
    groups = {0, 2, 1, 2};
    stdSet = {3, 2};
    ScanCore::MeltEntries::OrderGroupsBySize(groups, stdSet);
    EXPECT_EQ(groups, (TVec{0, 1, 2, 1}));
    EXPECT_EQ(stdSet, (TVec{2, 3}));
}


// Standards of the peak model: one transition, two 4 degrees apart, and one with a shoulder.
const std::vector<TTransition> OnePeak = {{80, 0.8, 1.0}};
const std::vector<TTransition> TwoPeaks = {{78, 0.8, 0.5}, {82, 0.8, 0.5}};
const std::vector<TTransition> Shoulder = {{80, 0.8, 0.8}, {81.6, 0.5, 0.2}};


TEST_F(MeltEntries, TmSplitThroughTheEntryKeepsSingleAndShoulderGroupsAndJoinsTwoPeakPatterns) {
    const TVec T = Grid();
    TTypeArgs a;
    a.T = T;
    const std::vector<std::vector<TTransition>> kinds = {OnePeak, TwoPeaks, Shoulder, {{77.6, 0.8, 0.5}, {82.4, 0.8, 0.5}}};
    for (int rep = 0; rep < 4; ++rep)
        for (std::size_t k = 0; k < kinds.size(); ++k)
            a.Curves.push_back(Curve(kinds[k], T, static_cast<unsigned>(rep * 10 + static_cast<int>(k)), 0.0008));
    a.Noise = TVec(a.Curves.size(), 0.0008);
    a.Call = TVec(a.Curves.size(), 1);
    a.Sensitivity = 1;
    const TTyped r = Type(a);
    ASSERT_EQ(r.Err, "");
    EXPECT_EQ(r.NGroups, 3);
    ASSERT_EQ(r.StdSet.size(), 3u);
    // The two-peak curves of both patterns form the largest group; the one-peak and the shoulder curves keep
    // groups of their own.
    for (std::size_t s = 0; s < 16; ++s) {
        SCOPED_TRACE(s);
        const std::size_t kind = s % 4;
        const double g = r.Info[s];
        if (kind == 1 || kind == 3) EXPECT_EQ(g, 1);
        else EXPECT_EQ(g, r.Info[kind]);
    }
    EXPECT_NE(r.Info[0], r.Info[2]);
    EXPECT_GT(r.Info[0], 1);
    EXPECT_GT(r.Info[2], 1);
    // Every representative belongs to its own group.
    for (std::size_t g = 0; g < 3; ++g) EXPECT_EQ(r.Info[static_cast<std::size_t>(r.StdSet[g]) - 1], static_cast<double>(g + 1));
}

struct TDivided {
    TVec Info, Hom, HomFlors, HomIndex, HetIndex;
    std::vector<mwSize> InfoDims;
};

TEST_F(MeltEntries, TmDivisionSplitsGroupsByTruePeaks) {
    const auto division = Entry<TDivision>("mlfTmGroupDivision2");
    const TVec T = Grid();
    // Groups 1, 3 and 4 melt in two true peaks; group 2 in one, group 5 in one with a shoulder.
    const std::vector<TVec> stds = {Curve(TwoPeaks, T, 1, 0.0005), Curve(OnePeak, T, 2, 0.0005),
                                    Curve({{77, 0.8, 0.5}, {83, 0.8, 0.5}}, T, 3, 0.0005),
                                    Curve({{76, 0.8, 0.3}, {80, 0.8, 0.4}, {81.3, 0.5, 0.3}}, T, 4, 0.0005),
                                    Curve(Shoulder, T, 5, 0.0005)};
    const TVec groups = {1, 2, 2, 3, 0, 4, 5, 5, 7};
    const TVec ndx = {1, 2, 4, 6, 7};
    const std::size_t n = groups.size();
    TVec info(n * 3);
    TVec scores(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        info[i] = groups[i];
        info[i + n] = 0.9 - 0.01 * static_cast<double>(i);
        info[i + 2 * n] = 0.3 + 0.01 * static_cast<double>(i);
        for (std::size_t j = 0; j < n; ++j) scores[i + n * j] = 0.5 + 0.01 * static_cast<double>(i) + 0.001 * static_cast<double>(j);
    }
    const auto run = [&](const TVec& noise) {
        mxArray *hom = nullptr, *homF = nullptr, *homI = nullptr, *hetI = nullptr;
        mxArray* out = division(&hom, &homF, &homI, &hetI, Col(T), Cols(128, 5, Join(stds)), Row(noise), Row(ndx),
                                Cols(n, 3, info), Cols(n, n, scores));
        return TDivided{Values(out), Values(hom), Values(homF), Values(homI), Values(hetI), Dims(out)};
    };
    const TDivided d = run(TVec(5, 0.0005));
    EXPECT_EQ(d.Hom, (TVec{2, 7}));
    EXPECT_EQ(d.HomFlors, Join({stds[1], stds[4]}));
    EXPECT_EQ(d.HomIndex, (TVec{2, 3, 7, 8}));
    EXPECT_EQ(d.HetIndex, (TVec{1, 4, 5, 6})); // sample 9 (group 7) is in neither list
    ASSERT_EQ(d.InfoDims, (std::vector<mwSize>{n, 5}));
    // Groups 2 and 5 become 1 and 2, with their scores carried and one score column per single-peak standard.
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const bool hom = groups[i] == 2 || groups[i] == 5;
        EXPECT_EQ(d.Info[i], groups[i] == 2 ? 1 : groups[i] == 5 ? 2 : 0);
        EXPECT_EQ(d.Info[i + n], hom ? info[i + n] : 0);
        EXPECT_EQ(d.Info[i + 2 * n], hom ? info[i + 2 * n] : 0);
        EXPECT_EQ(d.Info[i + 3 * n], hom ? scores[i + n * 1] : 0);
        EXPECT_EQ(d.Info[i + 4 * n], hom ? scores[i + n * 6] : 0);
    }
    // A failing Tm call (noise values that fit no curve): every sample is multi-peak.
    const TDivided f = run(TVec{0.0005, 0.0005});
    EXPECT_EQ(f.Info, TVec(n * 3, 0.0));
    EXPECT_TRUE(f.Hom.empty() && f.HomFlors.empty() && f.HomIndex.empty());
    EXPECT_EQ(f.HetIndex, (TVec{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

struct TRecombined {
    TVec Info, StdSet, StdFlors, TmScores;
    std::vector<mwSize> InfoDims;
    double At(std::size_t r, std::size_t c) const { return Info[r + InfoDims[0] * c]; }
};

class TmRecombination : public MeltEntries {
protected:
    static TRecombined Run(const TVec& T, const std::vector<TVec>& flors, const TVec& groups, const TVec& stdSet,
                           double threshold, double resolution, double sensitivity = 1) {
        const std::size_t n = groups.size(), K = flors.size();
        TVec info(n * (3 + K), 0.0);
        for (std::size_t i = 0; i < n; ++i) info[i] = groups[i];
        mxArray *s = nullptr, *f = nullptr, *tm = nullptr;
        mxArray* out = Entry<TRecombine>("mlfTmGroupReCombination2")(&s, &f, &tm, Col(T), Cols(128, K, Join(flors)),
                                                                     Row(TVec(K, 0.0005)), Cols(n, 3 + K, info),
                                                                     Row(stdSet), S(sensitivity), S(threshold), S(resolution));
        return {Values(out), Values(s), Values(f), Values(tm), Dims(out)};
    }
};

TEST_F(TmRecombination, MergesGroupsTwoAndFourOfFive) {
    const TVec T = Grid();
    const std::vector<TVec> f = {Curve(OnePeak, T, 1, 0.0005), Curve(TwoPeaks, T, 2, 0.0005),
                                 Curve({{82, 0.8, 1.0}}, T, 3, 0.0005),
                                 Curve({{78.05, 0.8, 0.5}, {82.05, 0.8, 0.5}}, T, 4, 0.0005),
                                 Curve({{73, 0.8, 0.5}, {87, 0.8, 0.5}}, T, 5, 0.0005)};
    const TRecombined r = Run(T, f, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5}, {1, 3, 5, 7, 9}, 0.7, 0.05);
    ASSERT_EQ(r.InfoDims, (std::vector<mwSize>{10, 7}));
    EXPECT_EQ(TVec(r.Info.begin(), r.Info.begin() + 10), (TVec{1, 1, 2, 2, 3, 3, 2, 2, 4, 4}));
    EXPECT_EQ(r.StdSet, (TVec{1, 3, 5, 9}));
    EXPECT_EQ(r.StdFlors, Join({f[0], f[1], f[2], f[4]}));
    // Single-peak groups keep 0 score and resolution and no score column.
    for (std::size_t i : {0u, 1u, 4u, 5u}) {
        EXPECT_EQ(r.At(i, 1), 0);
        EXPECT_EQ(r.At(i, 2), 0);
        for (std::size_t c = 3; c < 7; ++c) EXPECT_EQ(r.At(i, c), 0);
    }
    // Old group 5's column is now column 7: its own samples hold their score there, the merged group's samples
    // their similarity to its standard.
    const double s24 = r.TmScores[2 + 10 * 6], s25 = r.TmScores[2 + 10 * 8];
    EXPECT_GT(s24, 0.7);
    EXPECT_LT(s25, 0.7);
    for (std::size_t i : {8u, 9u}) {
        EXPECT_EQ(r.At(i, 1), 1);
        EXPECT_EQ(r.At(i, 6), r.At(i, 1));
        EXPECT_EQ(r.At(i, 4), s25);
        EXPECT_EQ(r.At(i, 2), 1 - s25);
    }
    for (std::size_t i : {2u, 3u, 6u, 7u}) {
        EXPECT_EQ(r.At(i, 6), r.TmScores[i + 10 * 8]);
        EXPECT_EQ(r.At(i, 4), r.At(i, 1));
        EXPECT_EQ(r.At(i, 1), i < 4 ? 1 : std::max(0.7, s24));
    }
}

TEST_F(TmRecombination, ConnectedClusterMergesThroughItsMiddleAndTheThresholdItselfDoesNot) {
    const TVec T = Grid();
    const std::vector<TVec> f = {Curve({{78, 0.8, 0.5}, {82, 0.8, 0.5}}, T, 1, 0.0005),
                                 Curve({{78.5, 0.8, 0.5}, {82.5, 0.8, 0.5}}, T, 2, 0.0005),
                                 Curve({{79, 0.8, 0.5}, {83, 0.8, 0.5}}, T, 3, 0.0005)};
    const TVec groups = {1, 1, 2, 2, 3, 3};
    // The similarities first, with nothing alike.
    TRecombined r = Run(T, f, groups, {1, 3, 5}, 1.5, 0);
    const double ab = r.TmScores[0 + 6 * 2], bc = r.TmScores[2 + 6 * 4], ac = r.TmScores[0 + 6 * 4];
    ASSERT_GT(ab, 0.7);
    ASSERT_GT(bc, 0.7);
    ASSERT_LT(ac, 0.7);
    EXPECT_EQ(TVec(r.Info.begin(), r.Info.begin() + 6), groups);
    // A and C are joined through B: one group, the keeper group 1 with B's standard.
    r = Run(T, f, groups, {1, 3, 5}, 0.7, 0);
    EXPECT_EQ(TVec(r.Info.begin(), r.Info.begin() + 6), TVec(6, 1.0));
    EXPECT_EQ(r.StdSet, TVec{3});
    EXPECT_EQ(r.StdFlors, f[1]);
    EXPECT_EQ(r.InfoDims, (std::vector<mwSize>{6, 4}));
    EXPECT_EQ(r.At(2, 2), r.At(2, 1)); // a class of one group: resolution = score
    // Two groups whose similarity equals the threshold exactly stay apart; just below it they merge.
    const std::vector<TVec> two = {f[0], f[1]};
    r = Run(T, two, {1, 1, 2, 2}, {1, 3}, ab, 0);
    EXPECT_EQ(TVec(r.Info.begin(), r.Info.begin() + 4), (TVec{1, 1, 2, 2}));
    EXPECT_EQ(r.StdSet, (TVec{1, 3}));
    r = Run(T, two, {1, 1, 2, 2}, {1, 3}, std::nextafter(ab, 0.0), 0);
    EXPECT_EQ(TVec(r.Info.begin(), r.Info.begin() + 4), (TVec{1, 1, 1, 1}));
    EXPECT_EQ(r.StdSet, TVec{1});
    // A sample standing too close to the other group of its class is left unresolved.
    r = Run(T, two, {1, 1, 2, 2}, {1, 3}, ab, 1 - ab + 0.01);
    EXPECT_EQ(TVec(r.Info.begin(), r.Info.begin() + 4), TVec(4, 0.0));
}

TEST_F(TmRecombination, FailingTmCallAndUnknownSensitivity) {
    const TVec T = Grid();
    const std::vector<TVec> f = {Curve(TwoPeaks, T, 1, 0.0005), Curve(TwoPeaks, T, 2, 0.0005)};
    const std::size_t n = 4;
    TVec info(n * 5, 0.0);
    info[0] = info[1] = 1;
    info[2] = info[3] = 2;
    mxArray *s = nullptr, *fl = nullptr, *tm = nullptr;
    mxArray* out = Entry<TRecombine>("mlfTmGroupReCombination2")(&s, &fl, &tm, Col(T), Cols(128, 2, Join(f)), Row({1, 2, 3}),
                                                                 Cols(n, 5, info), Row({1, 3}), S(1), S(0.7), S(0.1));
    EXPECT_EQ(Values(out), TVec(n * 3, 0.0));
    EXPECT_EQ(Dims(out), (std::vector<mwSize>{n, 3}));
    EXPECT_TRUE(mxIsEmpty(s) && mxIsEmpty(fl));
    EXPECT_EQ(Values(tm), TVec(n * n, 0.0));
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] {
                  Entry<TRecombine>("mlfTmGroupReCombination2")(&s, &fl, &tm, Col(T), Cols(128, 2, Join(f)), Row({1, 1}),
                                                                Cols(n, 5, info), Row({1, 3}), S(2), S(0.7), S(0.1));
              }).find("Undefined"),
              std::string::npos);
}


TEST_F(MeltEntries, EveryScanningPresetRow) {
    using ScanCore::Scanning::ScanningPreset;
    struct TCase {
        double Sensitivity, PlusMinus, Factor, MaxGroups, MT, Threshold, Resolution, TShift;
    };
    const double In = -1; // the caller's threshold (0.33) and resolution (0.22) stay
    const TCase cases[] = {
        {1, 0, 4.65, 6, 20, In, In, 3},     {2, 0, 1.5, 6, 20, In, In, 3},      {3, 0, 4.65, 6, 20, In, In, 3},
        {4, 0, 1.5, 6, 20, In, In, 3},      {11, 0, 4.5, 9, 25, In, In, 3},     {12, 0, 6, 9, 25, In, In, 3},
        {13, 0, 4.5, 9, 25, In, In, 3},     {14, 0, 6, 9, 25, In, In, 3},       {101, -1, 4.65, 6, 20, 0.5, 0.4, 3},
        {102, 0, 4.65, 6, 20, 0.7, 0.1, 3}, {103, 1, 4.65, 6, 20, 0.85, 0.1, 3}, {104, 5, 4.65, 6, 20, 0.7, 0.1, 3},
        {102, 5, 4.65, 6, 20, 0.7, 0.1, 3}, {111, -1, 4.5, 9, 25, 0.25, 0.45, 3}, {111, 0, 4.5, 9, 25, 0.39, 0.375, 3},
        {111, 1, 4.5, 9, 25, 0.7, 0.2, 3},  {111, 2, 4.5, 9, 25, 0.7, 0.2, 3},   {112, -1, 6, 9, 25, 0.5, 0.4, 3},
        {112, 0, 6, 9, 25, 0.6, 0.3, 3},    {112, 1, 6, 9, 25, 0.7, 0.1, 3},     {112, 5, 6, 9, 25, 0.7, 0.2, 3},
        {113, -1, 3, 9, 25, 0.575, 0.325, 3}, {113, 0, 3, 9, 25, 0.7, 0.25, 3},  {113, 1, 3, 9, 25, 0.75, 0.15, 3},
        {113, 9, 3, 9, 25, 0.7, 0.25, 3},   {114, -1, 4.5, 9, 25, 0.5, 0.3, 3},  {114, 0, 4.5, 9, 25, 0.7, 0.275, 3},
        {114, 1, 4.5, 9, 25, 0.75, 0.2, 3}, {114, 9, 4.5, 9, 25, 0.7, 0.275, 3}, {211, 0, 2.75 + 5 * 0.3, 8, 20, 0.7, 0.1, 0},
        {212, 0, 2.75 + 5 * 0.3, 8, 20, 0.7, 0.1, 0}, {7, 0, 4.65, 6, 0, In, In, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Sensitivity << " / " << c.PlusMinus);
        const auto p = ScanningPreset(c.Sensitivity, &c.PlusMinus, 0.3, 0.33, 0.22);
        EXPECT_EQ(p.ScoreFactor, c.Factor);
        EXPECT_EQ(p.MaxGroups, c.MaxGroups);
        EXPECT_EQ(p.HasMeltTyperSensitivity, c.MT != 0);
        EXPECT_EQ(p.HasMeltTyperSensitivity ? p.MeltTyperSensitivity : 0, c.MT);
        EXPECT_EQ(p.Threshold, c.Threshold == In ? 0.33 : c.Threshold);
        EXPECT_EQ(p.Resolution, c.Resolution == In ? 0.22 : c.Resolution);
        EXPECT_FALSE(p.HasMT);
        EXPECT_EQ(p.TShift, c.TShift);
        EXPECT_EQ(p.MinGroups, 0);
    }
    // Preset 2 does not read the adjustment, also when it is not given; a hundreds preset without it takes the last
    // column.
    EXPECT_EQ(ScanningPreset(2, nullptr, 0, 0.33, 0.22).Threshold, 0.33);
    EXPECT_EQ(ScanningPreset(112, nullptr, 0, 0.33, 0.22).Resolution, 0.2);
    // Preset 201 from the continuous sensitivity.
    auto p = ScanningPreset(201, nullptr, 0.7, 0.33, 0.22);
    EXPECT_EQ(p.ScoreFactor, 9);
    EXPECT_EQ(p.Resolution, 0.1);
    EXPECT_EQ(p.Threshold, 0.7);
    EXPECT_TRUE(p.HasMT);
    EXPECT_EQ(p.MTThreshold, 0.98);
    EXPECT_EQ(p.MTResolution, 0.08);
    EXPECT_EQ(p.TShift, 0);
    p = ScanningPreset(201, nullptr, 0.4, 0.33, 0.22);
    EXPECT_EQ(p.ScoreFactor, 3.281);
    EXPECT_EQ(p.MTThreshold, 0.85);
    EXPECT_EQ(p.Resolution, 0.1);
    // The pieces meet at their bounds.
    const struct {
        double S, Factor, MT, MTRes;
    } pieces[] = {{0, 0.001, 0.2, 0.1},   {0.1, 0.001 + 8.2 * 0.1, 0.4, 0.1}, {0.3, 0.001 + 8.2 * 0.3, 0.7, 0.1},
                  {0.5, 3.281 + 5.719 * 0.1 / 0.3, 0.93, 0.1}, {0.9, 9 + 6 * 0.2 / 0.3, 0.993, 0.006}, {1, 15, 0.996, 0}};
    for (const auto& c : pieces) {
        SCOPED_TRACE(c.S);
        p = ScanningPreset(201, nullptr, c.S, 0.33, 0.22);
        EXPECT_NEAR(p.ScoreFactor, c.Factor, 1e-12);
        EXPECT_NEAR(p.MTThreshold, c.MT, 1e-12);
        EXPECT_NEAR(p.MTResolution, c.MTRes, 1e-12);
    }
    EXPECT_NEAR(ScanningPreset(201, nullptr, 1, 0, 0).Resolution, 0.06, 1e-12);
}

TEST_F(MeltEntries, VariantSubGroupsOrderedBySizeAndTheLargerTakesRowOne) {
    using ScanCore::MeltEntries::TScanTable;
    // Main group of 2, sub-groups 2 (one sample), 3 (three samples), an ungrouped sample close to sub-group 3 and a
    // variant without a sub-group far from it.
    const std::size_t K = 8;
    const TVec groups = {1, 1, 2, 3, 3, 3, 0, 0};
    TScanTable info{K, 5, TVec(K * 5, 0.0)};
    for (std::size_t i = 0; i < K; ++i) {
        info(i, 0) = info(i, 2) = groups[i];
        info(i, 1) = groups[i] == 1 ? 1 : groups[i] == 0 ? 0 : 2;
        info(i, 3) = info(i, 4) = 0.5;
    }
    info(7, 1) = 2;
    info(7, 2) = -4;
    TScanTable stdSet{6, 3, TVec(18, 0.0)};
    const TVec rowsIn[] = {{11, 11, 11}, {13, 0, 13}, {14, 0, 14}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (std::size_t r = 0; r < 6; ++r)
        for (std::size_t c = 0; c < 3; ++c) stdSet(r, c) = rowsIn[r][c];
    TScanTable scores{K, K, TVec(K * K, 0.1)};
    scores(6, 4) = 0.95; // sample 7 is close to a member of sub-group 3
    ScanCore::MeltEntries::OrderVariantsBySize(info, K, stdSet);
    EXPECT_EQ(TVec(info.V.begin(), info.V.begin() + K), (TVec{1, 1, 3, 2, 2, 2, 0, 0}));
    EXPECT_EQ(RowOf(Cols(6, 3, stdSet.V), 1), (TVec{14, 0, 14}));
    EXPECT_EQ(RowOf(Cols(6, 3, stdSet.V), 2), (TVec{13, 0, 13}));
    EXPECT_EQ(stdSet.M, 6u);
    ScanCore::MeltEntries::ExchangeWithLargerSubGroup(info, K, stdSet, scores, 0.1);
    EXPECT_EQ(TVec(info.V.begin(), info.V.begin() + K), (TVec{2, 2, 3, 1, 1, 1, 0, 0}));
    EXPECT_EQ(TVec(info.V.begin() + K, info.V.begin() + 2 * K), (TVec{2, 2, 2, 1, 1, 1, 0, 2}));
    EXPECT_EQ(TVec(info.V.begin() + 2 * K, info.V.begin() + 3 * K), (TVec{2, 2, 3, 1, 1, 1, 0, -4}));
    EXPECT_EQ(RowOf(Cols(6, 3, stdSet.V), 0), (TVec{14, 14, 14}));
    EXPECT_EQ(RowOf(Cols(6, 3, stdSet.V), 1), (TVec{11, 0, 11}));
    EXPECT_EQ(RowOf(Cols(6, 3, stdSet.V), 2), (TVec{13, 0, 13}));
    // Equal sizes: the higher old number comes first.
    TScanTable eq{4, 5, TVec(20, 0.0)};
    const TVec g2 = {1, 2, 3, 1};
    for (std::size_t i = 0; i < 4; ++i) eq(i, 0) = eq(i, 2) = g2[i];
    TScanTable set2{6, 3, TVec(18, 0.0)};
    set2(1, 0) = 5;
    set2(2, 0) = 6;
    ScanCore::MeltEntries::OrderVariantsBySize(eq, 4, set2);
    EXPECT_EQ(TVec(eq.V.begin(), eq.V.begin() + 4), (TVec{1, 3, 2, 1}));
    EXPECT_EQ(set2(1, 0), 6);
    EXPECT_EQ(set2(2, 0), 5);
}


// A scanning plate: six curves of the main kind (amplitudes differ), then variants whose single transition lies
// the given distances above it.
MeltEntries::TScanArgs ScanPlate(const TVec& T, const std::vector<double>& offsets) {
    MeltEntries::TScanArgs a;
    a.T = T;
    a.Range = {72, 90};
    for (int i = 0; i < 6; ++i) a.Curves.push_back(Curve(OnePeak, T, static_cast<unsigned>(100 + i), 0.0008, 1 + 0.1 * i));
    for (std::size_t i = 0; i < offsets.size(); ++i)
        a.Curves.push_back(Curve({{80 + offsets[i], 0.8, 1.0}}, T, static_cast<unsigned>(200 + i), 0.0008));
    a.Call = TVec(a.Curves.size(), 1);
    return a;
}

TEST_F(MeltEntries, ScanningPlatesWithoutPositivesOrWithOne) {
    const TVec T = Grid();
    TScanArgs a = ScanPlate(T, {});
    a.Call = {-1, 0, -1, 5, 0, -1};
    TScanned r = Scan(a);
    EXPECT_EQ(r.Err, "");
    ASSERT_EQ(r.InfoDims, (std::vector<mwSize>{6, 5}));
    for (std::size_t i = 0; i < 6; ++i) {
        const double code = a.Call[i] == -1 ? -3 : a.Call[i] == 0 ? -2 : 0;
        EXPECT_EQ(r.At(i, 0), code);
        EXPECT_EQ(r.At(i, 3), code ? 1 : 0);
        EXPECT_EQ(r.At(i, 4), code ? 1 : 0);
    }
    EXPECT_EQ(r.NGroups, (TVec{0, 0, 0}));
    EXPECT_TRUE(r.StdSet.empty());
    // One positive at plate position 4: five columns, the fifth 0, on a plate with or without other samples; its
    // standard is named by its plate position.
    a.Call = {-1, 0, -1, 1, 0, -1};
    r = Scan(a);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ((TVec{r.At(3, 0), r.At(3, 1), r.At(3, 2), r.At(3, 3), r.At(3, 4)}), (TVec{1, 1, 1, 1, 0}));
    EXPECT_EQ(r.NGroups, (TVec{1, 1, 1}));
    EXPECT_EQ(r.StdSet, (TVec{4, 4, 4}));
    a.Call = {7, 7, 7, 1, 7, 7};
    r = Scan(a);
    EXPECT_EQ(r.InfoDims, (std::vector<mwSize>{4, 5}));
    EXPECT_EQ((TVec{r.At(3, 0), r.At(3, 1), r.At(3, 2), r.At(3, 3), r.At(3, 4)}), (TVec{1, 1, 1, 1, 0}));
    EXPECT_EQ(r.At(0, 0), 0);
}

TEST_F(MeltEntries, ScanningMainGroupUngroupedCurvesAndAVariant) {
    const TVec T = Grid();
    TScanArgs a = ScanPlate(T, {0.08});
    a.Sensitivity = 1; // the caller's threshold and resolution stay
    a.Threshold = 0.01;
    a.Resolution = 0.1;
    TScanned r = Scan(a);
    ASSERT_EQ(r.Err, "");
    // Everything in the main group; the standards table has the representative's position in row 1, zeros below.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ((TVec{r.At(i, 0), r.At(i, 1), r.At(i, 2)}), (TVec{1, 1, 1}));
    EXPECT_EQ(r.NGroups, (TVec{1, 1, 1}));
    ASSERT_EQ(r.StdDims, (std::vector<mwSize>{6, 3}));
    const double rep = r.Std(0, 0);
    EXPECT_GE(rep, 1);
    EXPECT_LE(rep, 6);
    EXPECT_EQ(RowOf(Cols(6, 3, r.StdSet), 0), (TVec{rep, rep, rep}));
    for (std::size_t k = 1; k < 6; ++k) EXPECT_EQ(RowOf(Cols(6, 3, r.StdSet), k), TVec(3, 0.0));
    const double score = r.At(6, 3);
    EXPECT_EQ(r.At(6, 4), score); // main group: resolution = score
    ASSERT_GT(score, 0.2);
    ASSERT_LT(score, 0.9);
    // Just under the threshold (by less than the resolution): ungrouped, with the score and threshold - score.
    a.Threshold = score + 0.05;
    r = Scan(a);
    ASSERT_EQ(r.Err, "");
    EXPECT_EQ((TVec{r.At(6, 0), r.At(6, 1), r.At(6, 2)}), TVec(3, 0.0));
    EXPECT_NEAR(r.At(6, 3), score, 1e-4);
    EXPECT_EQ(r.At(6, 4), a.Threshold - r.At(6, 3));
    EXPECT_EQ(r.NGroups, (TVec{1, 1, 1}));
    // Further under: a variant, genotyped alone (sub-group 1, so group and call 2), its position in row 2.
    a.Threshold = score + 0.2;
    r = Scan(a);
    ASSERT_EQ(r.Err, "");
    EXPECT_EQ((TVec{r.At(6, 0), r.At(6, 1), r.At(6, 2), r.At(6, 3), r.At(6, 4)}), (TVec{2, 2, 2, 1, 1}));
    EXPECT_EQ(RowOf(Cols(6, 3, r.StdSet), 1), (TVec{7, 0, 7}));
    EXPECT_EQ(r.NGroups, (TVec{2, 1, 2}));
}

TEST_F(MeltEntries, ScanningVariantsBeyondTheGroupLimit) {
    const TVec T = Grid();
    // Seven variant kinds: five of two curves, two of one; preset 201 allows five sub-groups.
    TScanArgs a = ScanPlate(T, {1.5, 1.5, 2.5, 2.5, 3.5, 3.5, 4.5, 4.5, 5.5, 5.5, 6.5, 7.5});
    const TScanned r = Scan(a);
    ASSERT_EQ(r.Err, "");
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r.At(i, 0), 1);
    std::set<double> kept;
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const std::size_t i = 6 + 2 * k;
        EXPECT_EQ(r.At(i, 0), r.At(i + 1, 0));
        EXPECT_GE(r.At(i, 0), 2);
        EXPECT_EQ(r.At(i, 1), 2);
        EXPECT_EQ(r.At(i, 2), r.At(i, 0));
        kept.insert(r.At(i, 0));
    }
    EXPECT_EQ(kept, (std::set<double>{2, 3, 4, 5, 6}));
    for (std::size_t i : {16u, 17u}) EXPECT_EQ((TVec{r.At(i, 0), r.At(i, 1), r.At(i, 2)}), (TVec{0, 2, -4}));
    EXPECT_EQ(r.NGroups, (TVec{6, 1, 6}));
    ASSERT_EQ(r.StdDims, (std::vector<mwSize>{6, 3}));
    for (std::size_t g = 2; g <= 6; ++g) {
        const double p = r.Std(g - 1, 0);
        EXPECT_EQ(r.At(static_cast<std::size_t>(p) - 1, 0), static_cast<double>(g));
        EXPECT_EQ(r.Std(g - 1, 2), p);
        EXPECT_EQ(r.Std(g - 1, 1), 0);
    }
}

TEST_F(MeltEntries, ScanningErrorTextsEndWithOneLineBreak) {
    const TVec T = Grid();
    TScanArgs a = ScanPlate(T, {2.5, 2.5, 4.5});
    // Two or more variants under a preset other than 201: the genotyping gets no thresholds.
    a.Sensitivity = 101;
    TScanned r = Scan(a);
    EXPECT_EQ(r.Err.rfind("Error 6021: Error occured in Scanning Grouping\r\nError 6350: Matlab Error occured in Genotyping\r\n", 0), 0u) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 2); // its own, then the genotyping's
    EXPECT_TRUE(r.Info.empty());
    a.Sensitivity = 201;
    r = Scan(a);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.At(6, 0), r.At(7, 0));
    EXPECT_GT(r.At(6, 0), 1);
    EXPECT_NE(r.At(8, 0), r.At(6, 0));
    // A temperature range bar at 0 or below: no normalisation rows.
    for (const TVec& range : {TVec{0, 90}, TVec{72, -1}}) {
        a.Range = range;
        r = Scan(a);
        EXPECT_EQ(r.Err.rfind("Error 6435: Matlab Error occured in Scanning Grouping\r\n", 0), 0u) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1);
        EXPECT_TRUE(r.Info.empty());
        EXPECT_EQ(r.NGroups, (TVec{0, 0, 0}));
        EXPECT_TRUE(r.StdSet.empty());
    }
    // The genotyping entry's own: an unlisted preset.
    TTypeArgs t;
    t.T = T;
    t.Curves = Plate(T, {0, 1, 0});
    t.Noise = TVec(3, 0.001);
    t.Call = TVec(3, 1);
    t.Sensitivity = 2;
    const TTyped g = Type(t);
    EXPECT_EQ(g.Err.rfind("Error 6350: Matlab Error occured in Genotyping\r\n", 0), 0u) << g.Err;
    EXPECT_EQ(std::count(g.Err.begin(), g.Err.end(), '\n'), 1);
    EXPECT_TRUE(g.Info.empty() && g.StdSet.empty() && g.Range.empty());
    EXPECT_EQ(g.NGroups, 0);
}


TEST_F(MeltEntries, ScanningWithInternalStandards) {
    const TVec T = Grid();
    TScanArgs a = ScanPlate(T, {2.5, 2.5, 2.5});
    // Accepted: a standard of the main kind (group 10) and one of the variants (group 20).
    a.Stds = {Curve(OnePeak, T, 500, 0.0), Curve({{82.5, 0.8, 1.0}}, T, 501, 0.0)};
    a.StdGroups = {10, 20};
    a.StdNames = {"A", "B"};
    TScanned r = Scan(a);
    ASSERT_EQ(r.Err, "");
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r.At(i, 0), 1);
    for (std::size_t i = 6; i < 9; ++i) EXPECT_EQ(r.At(i, 0), 2);
    EXPECT_EQ(r.NGroups[0], 2);
    ASSERT_EQ(r.StdDims, (std::vector<mwSize>{6, 3}));
    EXPECT_GE(r.Std(0, 0), 1);
    EXPECT_LE(r.Std(0, 0), 6);
    EXPECT_GE(r.Std(1, 0), 7);
    EXPECT_EQ(r.Std(2, 0), 0);
    // Two standards of one group that fall into different groups: 6022 naming them, every group cleared.
    a.StdGroups = {10, 10};
    r = Scan(a);
    EXPECT_EQ(r.Err, "Error 6022 in Scanning: Problem grouping internal standard(s) [A, B].");
    ASSERT_EQ(r.InfoDims, (std::vector<mwSize>{9, 5}));
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ((TVec{r.At(i, 0), r.At(i, 1), r.At(i, 2)}), TVec(3, 0.0));
    // Names keep the blanks that pad their rows.
    a.StdNames = {"Std1 ", "Std22"};
    r = Scan(a);
    EXPECT_EQ(r.Err, "Error 6022 in Scanning: Problem grouping internal standard(s) [Std1 , Std22].");
    // A standard without a curve: 6026 with its name, and the outputs of a call that did nothing.
    a.Stds[1] = TVec(128, 0.0);
    r = Scan(a);
    EXPECT_EQ(r.Err, "Error 6026 in Scanning: Melting standard(s) [Std22] are not normalized properly.  Please check the "
                     "temperature range bars.");
    EXPECT_TRUE(r.Info.empty() && r.StdSet.empty());
    EXPECT_EQ(r.NGroups, (TVec{0, 0, 0}));
    a.Stds[0] = TVec(128, 0.0);
    r = Scan(a);
    EXPECT_EQ(r.Err, "Error 6026 in Scanning: Melting standard(s) [Std1 , Std22] are not normalized properly.  Please "
                     "check the temperature range bars.");
}

TEST_F(MeltEntries, ScanningStandardResultsBranches) {
    const auto results = Entry<TScanStd>("mlfExtractScanningStdResults");
    // Four samples in groups 1, 1, 2, 3 and two standards (rows 5, 6) of one standard group in group 3: the groups
    // without a standard are dissolved, group 3 becomes 1 with its standard entry.
    const TVec groups = {1, 1, 2, 3, 3, 3};
    TVec info(6 * 5, 0.0);
    for (std::size_t i = 0; i < 6; ++i) {
        info[i] = groups[i];
        info[i + 18] = 0.5 + 0.1 * static_cast<double>(i % 3);
    }
    TVec scores(36, 0.2);
    for (std::size_t i = 0; i < 6; ++i) scores[i + 6 * i] = 1;
    mxArray* stdSet = Rows(6, 3, {21, 21, 21, 22, 0, 22, 23, 0, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    mxArray *set = nullptr, *status = nullptr, *err = nullptr;
    mxArray* out = results(&set, &status, &err, Cols(6, 5, info), Cols(6, 6, scores), Row(TVec(6, 1.0)), S(0.7), S(0.1), S(4),
                           S(2), Col({5, 5}), stdSet, CharRows({"A", "B"}), Row({31, 32, 33, 34}));
    EXPECT_EQ(Text(err), "");
    EXPECT_EQ(mxGetScalar(status), 0);
    EXPECT_EQ(ColumnOf(out, 0), (TVec{0, 0, 0, 1, 3, 3}));
    EXPECT_EQ(ColumnOf(set, 0), (TVec{23, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ColumnOf(set, 2), (TVec{21, 22, 23, 0, 0, 0}));
    // The standards in different groups: regrouped around the standard with the largest least score; the
    // standards score apart, so the grouping fails with both names.
    TVec split = info;
    split[4] = 1;
    out = results(&set, &status, &err, Cols(6, 5, split), Cols(6, 6, scores), Row(TVec(6, 1.0)), S(0.7), S(0.1), S(4), S(2),
                  Col({5, 5}), stdSet, CharRows({"A", "B"}), Row({31, 32, 33, 34}));
    EXPECT_EQ(Text(err), "Error 6022 in Scanning: Problem grouping internal standard(s) [A, B].");
    EXPECT_EQ(mxGetScalar(status), 1);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(ColumnOf(out, c), TVec(6, 0.0));
    EXPECT_EQ(ColumnOf(set, 0), (TVec{21, 22, 23, 0, 0, 0})); // as it came
    // Regrouping accepted: two standard groups, each standard close to samples of its own.
    TVec close = scores;
    const auto join = [&](std::size_t a, std::size_t b) { close[a + 6 * b] = close[b + 6 * a] = 0.95; };
    join(0, 4);
    join(1, 4);
    join(2, 5);
    join(3, 5);
    out = results(&set, &status, &err, Cols(6, 5, info), Cols(6, 6, close), Row(TVec(6, 1.0)), S(0.7), S(0.1), S(4), S(2),
                  Col({5, 6}), stdSet, CharRows({"A", "B"}), Row({31, 32, 33, 34}));
    EXPECT_EQ(Text(err), "");
    EXPECT_EQ(mxGetScalar(status), 0);
    EXPECT_EQ(ColumnOf(out, 0), (TVec{1, 1, 2, 2, 1, 2}));
    EXPECT_EQ(ColumnOf(out, 1), (TVec{0.95, 0.95, 0.95, 0.95, 1, 1}));
    // Each group's standard is the sample with the largest score column (column 4) of the input.
    EXPECT_EQ(ColumnOf(set, 0), (TVec{32, 33, 0, 0, 0, 0}));
}

// The plate through the smoother, as the melt analysis hands it on: the smoother's grid and curves.
MeltEntries::TTypeArgs SmoothedPlate(TSmoother smoother, const TVec& T, const std::vector<TVec>& curves) {
    MeltEntries::TTypeArgs a;
    mxArray *F = nullptr, *D = nullptr, *N = nullptr;
    mxArray* grid = smoother(&F, &D, &N, Col(T), Cols(T.size(), curves.size(), Join(curves)));
    a.T = Values(grid);
    for (std::size_t k = 0; k < curves.size(); ++k) a.Curves.push_back(ColumnOf(F, k));
    a.Noise = TVec(curves.size(), 0.001);
    a.Call = TVec(curves.size(), 1);
    a.StdTemps = T;
    return a;
}

TEST_F(MeltEntries, GenotypingWithStandardsMappedRescoredAndInseparable) {
    const auto smoother = Entry<TSmoother>("mlfMeltSmoother");
    const TVec T = Grid();
    TTypeArgs a = SmoothedPlate(smoother, T, Plate(T, {0, 0, 1, 2, 0, 1, 2, 0}));
    a.Stds = {Curve(Genotype(1), T, 900, 0.0005), Curve(Genotype(0), T, 901, 0.0005)};
    // Mapped: the samples take the standards' numbers; the heterozygotes, with no standard, none.
    TTyped r = Type(a);
    ASSERT_EQ(r.Err, "");
    EXPECT_EQ(r.NGroups, 2);
    EXPECT_TRUE(r.StdSet.empty());
    EXPECT_EQ(TVec(r.Info.begin(), r.Info.begin() + 8), (TVec{2, 2, 1, 0, 2, 1, 0, 2}));
    // Rescored: standards 0.06 degrees apart are clustered into one group with every sample; scored against the
    // standards themselves, the samples and the standards separate again.
    const std::vector<TTransition> near = {{80.06, 0.8, 1.0}};
    const std::vector<TVec> twoKinds = {Curve(OnePeak, T, 1, 0.0008), Curve(OnePeak, T, 2, 0.0008), Curve(OnePeak, T, 3, 0.0008),
                                        Curve(near, T, 4, 0.0008),    Curve(near, T, 5, 0.0008),    Curve(near, T, 6, 0.0008)};
    TTypeArgs b = SmoothedPlate(smoother, T, twoKinds);
    b.Stds = {Curve(OnePeak, T, 7, 0.0005), Curve(near, T, 8, 0.0005)};
    r = Type(b);
    ASSERT_EQ(r.Err, "");
    EXPECT_EQ(r.NGroups, 2);
    EXPECT_EQ(TVec(r.Info.begin(), r.Info.begin() + 6), (TVec{1, 1, 1, 2, 2, 2}));
    // Inseparable when the standards stand closer still: every positive [0 0.001 0.001].
    const std::vector<TTransition> nearer = {{80.04, 0.8, 1.0}};
    b.Stds = {Curve(OnePeak, T, 7, 0.0005), Curve(nearer, T, 8, 0.0005)};
    r = Type(b);
    ASSERT_EQ(r.Err, "");
    EXPECT_EQ(r.NGroups, 0);
    EXPECT_EQ(r.Info, (TVec{0, 0, 0, 0, 0, 0, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001}));
    // Inseparable: two standards of one kind.
    a.Stds = {Curve(Genotype(0), T, 900, 0.0005), Curve(Genotype(0), T, 900, 0.0005)};
    r = Type(a);
    ASSERT_EQ(r.Err, "");
    EXPECT_EQ(r.NGroups, 0);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ((TVec{r.Info[i], r.Info[i + 8], r.Info[i + 16]}), (TVec{0, 0.001, 0.001}));
}

TEST_F(MeltEntries, DebugSavesHoldTheInputsAndNoNameWritesNothing) {
    const TVec T = Grid();
    TnTest::TempFolder folder;
    const std::string typeFile = (std::filesystem::path(folder.Path()) / "genotyping_debug.mat").string();
    const std::string scanFile = (std::filesystem::path(folder.Path()) / "scanning_debug.mat").string();
    TTypeArgs t;
    t.T = T;
    t.Curves = Plate(T, {0, 1, 0});
    t.Noise = TVec(3, 0.001);
    t.Call = TVec(3, 1);
    t.Debug = typeFile;
    EXPECT_EQ(Type(t).Err, "");
    TScanArgs s = ScanPlate(T, {2.5});
    s.Debug = scanFile;
    EXPECT_EQ(Scan(s).Err, "");
    for (const auto& [file, name, want] : {std::tuple{typeFile, "FlorsIn", Join(t.Curves)}, std::tuple{scanFile, "FlorsIn", Join(s.Curves)},
                                           std::tuple{typeFile, "Sensitivity", TVec{20}}, std::tuple{scanFile, "TempRange", TVec{72, 90}}}) {
        mxArray* saved = mlfLoadVariable(file.c_str(), name);
        ASSERT_NE(saved, nullptr) << file << " " << name;
        EXPECT_EQ(Values(saved), want);
        mxDestroyArray(saved);
    }
    for (const auto& [file, name] : {std::pair{typeFile, "SampleInfo"}, std::pair{typeFile, "TRange"}, std::pair{scanFile, "StdSet"},
                                     std::pair{scanFile, "PosSampleInfo"}}) {
        mxArray* saved = mlfLoadVariable(file.c_str(), name); // saved before any output was set
        ASSERT_NE(saved, nullptr) << name;
        EXPECT_TRUE(mxIsEmpty(saved));
        mxDestroyArray(saved);
    }
    const auto count = [&] {
        return std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator());
    };
    const auto before = count();
    t.Debug.clear();
    s.Debug.clear();
    Type(t);
    Scan(s);
    EXPECT_EQ(count(), before);
    // A file that cannot be written fails the call with the entry's text.
    t.Debug = (folder.Path() / "missing" / "x.mat").string();
    EXPECT_EQ(Type(t).Err.rfind("Error 6350: ", 0), 0u);
    s.Debug = t.Debug;
    EXPECT_EQ(Scan(s).Err.rfind("Error 6435: ", 0), 0u);
}



const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "meltentries_reference.txt"));
    return refs;
}

mxArray* FromRef(const std::string& name) {
    const auto& r = Ref().at(name);
    mxArray* a = mxCreateNumericArray(r.Dims.size(), r.Dims.data(), mxDOUBLE_CLASS, mxREAL);
    if (!r.Values.empty()) std::memcpy(mxGetPr(a), r.Values.data(), r.Values.size() * sizeof(double));
    return a;
}

void ExpectRef(const mxArray* got, const std::string& name, double rel = 1e-10) {
    SCOPED_TRACE(name);
    ASSERT_NE(got, nullptr);
    const auto& r = Ref().at(name);
    const TVec v = Values(got);
    if (r.Values.empty()) {
        EXPECT_TRUE(v.empty()) << "size " << v.size();
        return;
    }
    EXPECT_EQ(Dims(got), r.Dims);
    ASSERT_EQ(v.size(), r.Values.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(v[i], r.Values[i], rel * std::max(1e-300, std::fabs(r.Values[i]))) << "element " << i;
}

std::string RefText(const std::string& name) {
    std::string t;
    for (double c : Ref().at(name).Values) t.push_back(static_cast<char>(c));
    return t;
}

TEST_F(MeltEntries, GenotypingAgreesWithOctave) {
    struct TCase {
        const char* Name;
        double Preset;
        TVec Range;
        bool Standards;
    };
    const TCase cases[] = {{"p3", 3, {0, 0}, false},       {"p20", 20, {0, 0}, false},     {"p25", 25, {0, 0}, false},
                           {"p20given", 20, {74, 88}, false}, {"p3std", 3, {0, 0}, true}, {"p20std", 20, {0, 0}, true},
                           {"p25std", 25, {74, 88}, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string n = std::string("Geno_") + c.Name + "_";
        mxArray *ng = nullptr, *ss = nullptr, *tr = nullptr, *err = nullptr;
        mxArray* info = Entry<TMeltTyper>("mlfMeltTyper_Interface2")(
            &ng, &ss, &tr, &err, FromRef("T"), FromRef("GenoFlors"), FromRef("GenoNoise"), FromRef("GenoCall"), E(), E(),
            c.Standards ? FromRef("T") : E(), c.Standards ? FromRef("GenoStdFlors") : E(), Row(c.Range), S(0.7), S(0.1),
            S(c.Preset), S(384), mxCreateString(""));
        EXPECT_EQ(Text(err), "");
        ExpectRef(info, n + "SampleInfo");
        ExpectRef(ng, n + "NGroups");
        ExpectRef(ss, n + "StdSet");
        ExpectRef(tr, n + "Range");
    }
}

TEST_F(MeltEntries, ScanningAgreesWithOctave) {
    struct TCase {
        const char* Name;
        double Preset, ScoreFactorIn, Threshold, Resolution, PlusMinus;
        int Standards; // 0 none, 1 two groups, 2 one group
    };
    const TCase cases[] = {{"s201a", 201, 0.2, 0.7, 0.1, 0, 0}, {"s201b", 201, 0.5, 0.7, 0.1, 0, 0},
                           {"s201c", 201, 0.8, 0.7, 0.1, 0, 0}, {"s102", 102, 0.2, 0.3, 0.3, 1, 0},
                           {"s201std", 201, 0.2, 0.7, 0.1, 0, 1}, {"s201std6022", 201, 0.2, 0.7, 0.1, 0, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string n = std::string("Scan_") + c.Name + "_";
        TVec temps2 = Ref().at("T").Values;
        temps2.insert(temps2.end(), temps2.begin(), temps2.end());
        mxArray *ng = nullptr, *ss = nullptr, *err = nullptr;
        mxArray* info = Entry<TScanning>("mlfScanning_Interface")(
            &ng, &ss, &err, FromRef("T"), FromRef("ScanFlors"), FromRef("ScanCall"), c.Standards ? Cols(128, 2, temps2) : E(),
            c.Standards ? FromRef("ScanStdFlors") : E(), c.Standards == 1 ? Col({10, 20}) : c.Standards == 2 ? Col({10, 10}) : E(),
            CharRows({"Std1 ", "Std22"}), Row({72, 90}), S(c.Preset), S(c.Threshold), S(c.Resolution), S(c.PlusMinus),
            S(c.ScoreFactorIn), S(384), mxCreateString(""));
        const std::string want = RefText(n + "Err");
        if (want.rfind("Error 6021: ", 0) == 0) {
            // The run time's own message at the end is its own wording.
            const std::string head = "Error 6021: Error occured in Scanning Grouping\r\nError 6350: Matlab Error occured in Genotyping\r\n";
            EXPECT_EQ(want.rfind(head, 0), 0u);
            EXPECT_EQ(Text(err).rfind(head, 0), 0u) << Text(err);
        } else {
            EXPECT_EQ(Text(err), want);
        }
        ExpectRef(info, n + "SampleInfo");
        ExpectRef(ng, n + "NGroups");
        ExpectRef(ss, n + "StdSet");
    }
}

// A public melting-curve file: the first column the temperatures, then one column per well.

TEST_F(MeltEntries, PublicMeltCurvesTiledToAFullPlate) {
    const auto smoother = Entry<TSmoother>("mlfMeltSmoother");
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        SCOPED_TRACE(name);
        const TnTest::TMeltColumns plate = TnTest::ReadMeltColumns(file);
        const std::size_t wells = plate.Wells.size();
        mxArray *F = nullptr, *D = nullptr, *N = nullptr;
        mxArray* grid = smoother(&F, &D, &N, Cols(plate.Temps.size(), 1, plate.Temps),
                                 Cols(plate.Temps.size(), wells, plate.AllByColumns()));
        const TVec T = Values(grid);
        ASSERT_EQ(T.size(), 128u);
        std::vector<TVec> curves;
        TVec noise;
        for (std::size_t w = 0; w < 384; ++w) {
            curves.push_back(ColumnOf(F, w % wells));
            noise.push_back(Values(N)[w % wells]);
        }
        TTypeArgs t;
        t.T = T;
        t.Curves = curves;
        t.Noise = noise;
        t.Call = TVec(384, 1);
        const TTyped g = Type(t);
        ASSERT_EQ(g.Err, "");
        std::map<double, int> sizes;
        for (std::size_t w = 0; w < 384; ++w) ++sizes[g.Info[w]];
        int largest = 0;
        for (const auto& [group, n] : sizes)
            if (group > 0) largest = std::max(largest, n);
        RecordProperty(std::string(name) + ".genotyping.largest", std::to_string(largest));
        EXPECT_GE(largest, 320) << "groups " << g.NGroups;
        TScanArgs s;
        s.T = T;
        s.Curves = curves;
        s.Call = TVec(384, 1);
        s.Range = {T.front() + 5, T.back() - 5};
        s.Sensitivity = 201;
        s.ScoreFactorIn = 0.2;
        const TScanned r = Scan(s);
        ASSERT_EQ(r.Err, "");
        int main = 0;
        for (std::size_t w = 0; w < 384; ++w)
            if (r.At(w, 0) == 1) ++main;
        RecordProperty(std::string(name) + ".scanning.main", std::to_string(main));
        EXPECT_GE(main, 340) << "groups " << ::testing::PrintToString(r.NGroups);
    }
}

// One well of a public plate (smoothed by this library) broken at a time: a NaN or an infinite value, NaN only, a
// spike; the first, one in the middle, the last. Through the melt genotyping (this library's and the genotyping
// library's copy) and the scanning: nothing is thrown, no error text; a curve holding a value that is no number
// is negative (-3) before the plate is looked at, and every other well's row is the clean run's to the last bit.
// A spike makes the well a variant of its own (group 2 or more); in the scanning, a variant group of another well
// may then take the next number (the variants are numbered by size): its row is the same but for those numbers.
// The genotyping picks its representatives from the whole plate: where the broken well's absence or spike makes
// it pick another one, the wells keep their groups and their scores move by at most 0.02. Both with the window
// chosen from the curves and with the clean run's window given.
TEST_F(MeltEntries, OneBrokenWellChangesNoOtherWell) {
    TnTest::TAlgorithmLibrary genotyper("MeltGenotyper2");
    const auto smoother = Entry<TSmoother>("mlfMeltSmoother");
    const TMeltTyper typers[] = {Entry<TMeltTyper>("mlfMeltTyper_Interface2"),
                                 genotyper.Get<TMeltTyper>("mlfMeltTyper_Interface2")};
    const auto scanning = Entry<TScanning>("mlfScanning_Interface");
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const TnTest::TMeltColumns plate =
            TnTest::ReadMeltColumns(TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name));
        const std::size_t wells = plate.Wells.size();
        mxArray *F = nullptr, *D = nullptr, *N = nullptr;
        mxArray* grid = smoother(&F, &D, &N, Cols(plate.Temps.size(), 1, plate.Temps),
                                 Cols(plate.Temps.size(), wells, plate.AllByColumns()));
        const TVec T = Values(grid), noise = Values(N);
        const std::size_t M = T.size();
        std::vector<TVec> clean;
        for (std::size_t w = 0; w < wells; ++w) clean.push_back(ColumnOf(F, w));
        struct TOut {
            TVec Info;
            std::string Err;
            TVec Std, Window;
        };
        // Way 0 and 1: the genotyping of either library (window chosen, or the given one), 2: the scanning.
        TVec window = {0, 0};
        const auto run = [&](int way, const std::vector<TVec>& curves) {
            TOut o;
            const auto call = [&] {
                mxArray *a = nullptr, *b = nullptr, *c = nullptr, *e = nullptr;
                mxArray* info = way < 2
                                    ? typers[way](&a, &b, &c, &e, Col(T), Cols(M, wells, Join(curves)), Col(noise),
                                                  Col(TVec(wells, 1)), E(), E(), E(), E(), Row(window), S(0.7), S(0.1),
                                                  S(20), S(384), mxCreateString(""))
                                    : scanning(&a, &b, &e, Col(T), Cols(M, wells, Join(curves)), Col(TVec(wells, 1)),
                                               E(), E(), E(), E(), Row({T.front() + 5, T.back() - 5}), S(201), S(0.7),
                                               S(0.1), S(0), S(0.2), S(384), mxCreateString(""));
                o = {Values(info), Text(e), Values(b), way < 2 ? Values(c) : TVec{}};
            };
            EXPECT_NO_THROW(call());
            return o;
        };
        std::size_t standardsMoved = 0;
        for (int way : {0, 1, 2, 3, 4}) {
            window = {0, 0};
            if (way >= 3) window = run(way - 3, clean).Window;
            if (way >= 3) way -= 3;
            const TOut base = run(way, clean);
            ASSERT_EQ(base.Err, "") << name << " " << way;
            ASSERT_EQ(base.Info.size() % wells, 0u);
            const std::size_t cols = base.Info.size() / wells;
            const auto at = [&](const TVec& info, std::size_t r, std::size_t c) { return info[r + wells * c]; };
            for (const TnTest::TMeltBreak& b : TnTest::MeltBreaks())
                for (const std::size_t w : TnTest::WellsToBreak(wells)) {
                    SCOPED_TRACE(std::string(name) + (way == 2 ? ", scanning" : ", genotyping ") +
                                 (way == 2 ? "" : std::to_string(way)) + ", well " + std::to_string(w + 1) + " with " +
                                 b.Name);
                    std::vector<TVec> curves = clean;
                    curves[w] = TnTest::BrokenCurve(clean[w], b.Kind);
                    const TOut r = run(way, curves);
                    EXPECT_EQ(r.Err, "");
                    ASSERT_EQ(r.Info.size(), base.Info.size());
                    // The plate's representatives: when the broken well's absence (or its spike) makes the
                    // clustering choose another one, the wells of its group are scored against that one.
                    const bool otherStandard = r.Std != base.Std;
                    standardsMoved += otherStandard ? 1 : 0;
                    for (std::size_t k = 0; k < wells; ++k) {
                        if (k == w) continue;
                        bool same = true, renumbered = true, rescored = true;
                        for (std::size_t c = 0; c < cols; ++c) {
                            const double was = at(base.Info, k, c), is = at(r.Info, k, c);
                            if (TnTest::SameBits(&was, &is, 1)) continue;
                            same = false;
                            // The group numbers of a variant (columns 1 and 3) moving on as variants do.
                            renumbered = renumbered && (c == 0 || c == 2) && was > 1 && is > 1;
                            rescored = rescored && way < 2 && c > 0 && std::fabs(was - is) <= 0.02;
                        }
                        if (same) continue;
                        EXPECT_TRUE((way == 2 && b.Kind == TnTest::EMeltBreak::Spike && renumbered) ||
                                    (otherStandard && rescored))
                            << "well " << k + 1;
                    }
                    if (b.Kind == TnTest::EMeltBreak::Spike)
                        EXPECT_GE(at(r.Info, w, 0), 2);
                    else
                        EXPECT_EQ(at(r.Info, w, 0), -3);
                }
        }
        RecordProperty(std::string(name) + ".representatives_moved", std::to_string(standardsMoved));
    }
}

// A run of one, three or twelve readings (a public plate cut short) is an error of the genotyping and of the
// scanning, with no rows: never groups of wells.
TEST_F(MeltEntries, ShortRunsAreAnErrorNotGroups) {
    const TnTest::TMeltColumns plate =
        TnTest::ReadMeltColumns(TnTest::PublicDataPath(__FILE__, "public-curves/C316.melt.hr.tsv"));
    const std::size_t wells = plate.Wells.size();
    for (const std::ptrdiff_t n : {1, 3, 12}) {
        SCOPED_TRACE(std::to_string(n) + " readings");
        TVec T(plate.Temps.begin() + 100, plate.Temps.begin() + 100 + n);
        std::vector<TVec> curves;
        for (const TVec& w : plate.Wells) curves.emplace_back(w.begin() + 100, w.begin() + 100 + n);
        TTypeArgs t;
        t.T = T;
        t.Curves = curves;
        t.Noise = TVec(wells, 0.001);
        t.Call = TVec(wells, 1);
        const TTyped g = Type(t);
        EXPECT_EQ(g.Err.rfind("Error 6350: Matlab Error occured in Genotyping\r\n", 0), 0u) << g.Err;
        EXPECT_TRUE(g.Info.empty());
        TScanArgs s;
        s.T = T;
        s.Curves = curves;
        s.Call = TVec(wells, 1);
        s.Range = {T.front(), T.back()};
        const TScanned r = Scan(s);
        EXPECT_EQ(r.Err.rfind("Error 6435: Matlab Error occured in Scanning Grouping\r\n", 0), 0u) << r.Err;
        EXPECT_TRUE(r.Info.empty());
    }
}

} // namespace MeltEntriesTests
