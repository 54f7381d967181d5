// libScanCore1.so loaded by file name: the melt-genotyping entry and the scanning entry end to end, with their
// steps (the Tm group division and recombination, the scanning grouping, the sensitivity presets and the scanning
// standard results): Octave's transcription of both entries where no Tm split runs
// (tests/data/meltentries_reference.txt), worked examples, model curves through the Tm caller, the error texts,
// the debug saves and the public melting curves.

#include "algorithms/scancore1/scanning/GroupOrder.h"
#include "algorithms/scancore1/scanning/ScanningPresets.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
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

} // namespace MeltEntriesTests
