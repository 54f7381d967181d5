// libScanCore1.so loaded by file name: the standards analysis, the scoring against standards, the standard results,
// the negative scoring, the cluster helpers and the curve clustering (with the native pair scorer run by name),
// against GNU Octave's transcription (tests/data/clustering_reference.txt), their worked examples and edge cases,
// degenerate plates, a seeded synthetic plate of three genotypes and the public melting curves.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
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
#include <vector>

namespace ClusteringTests {

using TVec = std::vector<double>;
using TMlx = void (*)(int, mxArray**, int, mxArray**);
using TScoreCurves = mxArray* (*)(mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TStdResults = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TScoreNeg = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*);
using TMaxShift = mxArray* (*)(mxArray*, mxArray*, mxArray*, mxArray*);
using TOne = mxArray* (*)(mxArray*);
using TOutliers = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*);
using TChoose = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TGroup = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                            mxArray*, mxArray*, mxArray*, mxArray*);
using TAnalyze = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*);
using TAnalyze2 = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*);
using TSmoother = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*);
using TNPair = void (*)(int, mlfVarargoutList*, mxArray*, ...);

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "clustering_reference.txt"));
    return refs;
}

mxArray* FromRef(const std::string& name) {
    const auto& r = Ref().at(name);
    mxArray* a = mxCreateNumericArray(r.Dims.size(), r.Dims.data(), mxDOUBLE_CLASS, mxREAL);
    if (!r.Values.empty()) std::memcpy(mxGetPr(a), r.Values.data(), r.Values.size() * sizeof(double));
    return a;
}

TVec Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}

std::vector<mwSize> Dims(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}

// m x n from values given row by row.
mxArray* Rows(mwSize m, mwSize n, const TVec& byRows) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    for (mwSize i = 0; i < m; ++i)
        for (mwSize j = 0; j < n; ++j) mxGetPr(a)[i + m * j] = byRows[i * n + j];
    return a;
}
mxArray* Cols(mwSize m, mwSize n, const TVec& byColumns) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!byColumns.empty()) std::memcpy(mxGetPr(a), byColumns.data(), byColumns.size() * sizeof(double));
    return a;
}
mxArray* Row(const TVec& v) { return Cols(1, v.size(), v); }
mxArray* S(double v) { return mlfScalar(v); }

void ExpectRef(const mxArray* got, const std::string& name, double rel = 1e-10) {
    SCOPED_TRACE(name);
    ASSERT_NE(got, nullptr);
    const auto& r = Ref().at(name);
    EXPECT_EQ(Dims(got), r.Dims);
    const TVec v = Values(got);
    ASSERT_EQ(v.size(), r.Values.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(v[i], r.Values[i], rel * std::max(1e-300, std::fabs(r.Values[i]))) << "element " << i;
}

// The same partition of samples into clusters, whatever the numbers.
bool SamePartition(const TVec& a, const TVec& b) {
    if (a.size() != b.size()) return false;
    std::map<double, double> ab, ba;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ab.count(a[i]) && ab[a[i]] != b[i]) return false;
        if (ba.count(b[i]) && ba[b[i]] != a[i]) return false;
        ab[a[i]] = b[i];
        ba[b[i]] = a[i];
    }
    return true;
}

// A symmetric score matrix from its upper triangle given row by row (diagonal 1).
mxArray* Symmetric(mwSize n, const TVec& upper) {
    mxArray* a = mxCreateDoubleMatrix(n, n, mxREAL);
    std::size_t k = 0;
    for (mwSize i = 0; i < n; ++i) {
        mxGetPr(a)[i + n * i] = 1;
        for (mwSize j = i + 1; j < n; ++j) {
            mxGetPr(a)[i + n * j] = mxGetPr(a)[j + n * i] = upper[k++];
        }
    }
    return a;
}

class Clustering : public ::testing::Test {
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

    struct TGrouped {
        mxArray *SFlors = nullptr, *Scores = nullptr, *Neg = nullptr, *StdSet = nullptr;
    };
    static TGrouped Group(mxArray* T, mxArray* F, TVec range, double shift, double st, double rt, double minG,
                          double maxG, double factor) {
        TGrouped g;
        g.SFlors = Entry<TGroup>("mlfGroupCurves2")(&g.Scores, &g.Neg, &g.StdSet, T, F, Row(range), S(shift), S(st),
                                                    S(rt), S(minG), S(maxG), S(factor));
        return g;
    }
    // Group numbers of every sample against the standards.
    static TVec Members(const TGrouped& g, double st, double rt) {
        mxArray* info = Entry<TScoreCurves>("mlfScoreCurves2")(g.StdSet, g.Scores, g.Neg, S(st), S(rt));
        const TVec v = Values(info);
        return TVec(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mxGetM(info)));
    }
};

TEST_F(Clustering, EntriesAreExportedInTheTableWithTheirArgumentCounts) {
    struct TCase {
        const char* Name;
        int In, Out;
    };
    const TCase cases[] = {{"AnalyzeStandards", 4, 3}, {"AnalyzeStandards2", 3, 2}, {"ScoreCurves2", 5, 1},
                           {"ExtractStdResults2", 7, 2}, {"ScoreNeg2", 3, 2},     {"ComputeMaxShift2", 4, 1},
                           {"ExtractDistVec2", 1, 1},   {"FindOutliers2", 3, 2}, {"SortClusters2", 1, 1},
                           {"ChooseStds2", 6, 2},       {"GroupCurves2", 9, 4}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string name = c.Name;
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
        // Through the run time by name, too.
        EXPECT_NE(mclFindRoutine(c.Name), nullptr);
    }
}

TEST_F(Clustering, ScoreCurvesAgainstStandardsWithTiesTruncationAndThresholds) {
    const auto score = Entry<TScoreCurves>("mlfScoreCurves2");
    ExpectRef(score(Row({1, 5, 8}), FromRef("Score"), nullptr, S(0.7), S(0.1)), "Info");
    ExpectRef(score(S(5), FromRef("Score"), nullptr, S(0.7), S(0.1)), "InfoOne");
    // Four curves; curves 1 and 2 identical (score 1 to each other).
    mxArray* P = Symmetric(4, {1, 0.3, 0.2, /**/ 0.3, 0.2, /**/ 0.99996});
    // Standards 1 and 2 tie for every row: the first wins, resolution 0, which fails any positive threshold.
    TVec info = Values(score(Row({1, 2}), P, nullptr, S(0.2), S(0)));
    EXPECT_EQ(TVec(info.begin(), info.begin() + 4), (TVec{1, 1, 1, 1}));
    EXPECT_EQ(info[4 * 2 + 0], 0); // resolution of row 1
    info = Values(score(Row({1, 2}), P, nullptr, S(0.2), S(0.05)));
    EXPECT_EQ(TVec(info.begin(), info.begin() + 4), (TVec{0, 0, 0, 0}));
    // 0.99996 is reported as 0.9999; a resolution of 0.049999 as 0.0499, which fails 0.05.
    mxArray* Q = Symmetric(3, {0.99996, 0.949961, /**/ 0.2});
    info = Values(score(Row({2, 3}), Q, nullptr, S(0.5), S(0.05)));
    EXPECT_EQ(info[3 + 0], 0.9999);
    EXPECT_EQ(info[6 + 0], 0.0499);
    EXPECT_EQ(info[0], 0);
    EXPECT_EQ(info[1], 1); // resolution 0.8
    EXPECT_EQ(info[2], 2);
    // A best score exactly at the threshold keeps its group; with one standard the resolution is the score.
    info = Values(score(S(3), Q, nullptr, S(0.2), S(0.2)));
    EXPECT_EQ(mxGetN(score(S(3), Q, nullptr, S(0.2), S(0.2))), 4u);
    EXPECT_EQ(info[1], 1);
    EXPECT_EQ(info[3 + 1], 0.2);
    EXPECT_EQ(info[6 + 1], 0.2);
    EXPECT_EQ(Values(score(S(3), Q, nullptr, S(0.2001), S(0)))[1], 0);
    // A zero resolution threshold unassigns nothing when every score is at least 0.
    info = Values(score(Row({1, 2, 3}), Q, nullptr, S(0), S(0)));
    EXPECT_EQ(TVec(info.begin(), info.begin() + 3), (TVec{1, 2, 3}));
    // Columns 2 and 3 are filled for unassigned rows; the scores are not truncated.
    info = Values(score(Row({2, 3}), Q, nullptr, S(1.5), S(0)));
    EXPECT_EQ(TVec(info.begin(), info.begin() + 3), (TVec{0, 0, 0}));
    EXPECT_EQ(info[9 + 0], 0.99996);
}


TEST_F(Clustering, StandardResultsInEachBranch) {
    const auto extract = Entry<TStdResults>("mlfExtractStdResults2");
    // Samples 1..4, standards 5 and 6. Rows: group, score, resolution, two group scores.
    const auto info = [](const TVec& groups) {
        TVec rows;
        for (std::size_t i = 0; i < groups.size(); ++i)
            rows.insert(rows.end(), {groups[i], 0.9 - 0.01 * static_cast<double>(i), 0.5, 0.9, 0.1});
        return Rows(groups.size(), 5, rows);
    };
    mxArray* scores = Symmetric(6, {0.95, 0.1, 0.1, 0.9, 0.1, /**/ 0.1, 0.1, 0.92, 0.1, /**/ 0.96, 0.1, 0.93,
                                    /**/ 0.1, 0.91, /**/ 0.1});
    mxArray* status = nullptr;
    // Every standard alone in its group, plus a group of samples only (3): dissolved with score 1, resolution 1;
    // the others carry the standard numbers; an unassigned sample stays 0 with its own values.
    TVec r = Values(extract(&status, info({2, 3, 0, 1, 2, 1}), scores, nullptr, S(0.7), S(0.1), S(4), S(2)));
    EXPECT_EQ(mxGetScalar(status), 1);
    EXPECT_EQ(TVec(r.begin(), r.begin() + 4), (TVec{1, 0, 0, 2}));
    EXPECT_EQ(r[4 + 1], 1);
    EXPECT_EQ(r[8 + 1], 1);
    EXPECT_EQ(r[4 + 2], 0.88);
    EXPECT_EQ(r[8 + 2], 0.5);
    // Samples in no more groups than the standards: kept as they are, not renumbered (groups 3 and 4).
    r = Values(extract(&status, info({3, 4, 3, 0, 1, 2}), scores, nullptr, S(0.7), S(0.1), S(4), S(2)));
    EXPECT_EQ(TVec(r.begin(), r.begin() + 4), (TVec{3, 4, 3, 0}));
    EXPECT_EQ(mxGetScalar(status), 1);
    // Two standards in one group: rescored against the standards (3 + Q columns).
    mxArray* result = extract(&status, info({1, 1, 2, 1, 1, 1}), scores, nullptr, S(0.7), S(0.1), S(4), S(2));
    EXPECT_EQ(mxGetScalar(status), 1);
    ASSERT_EQ(Dims(result), (std::vector<mwSize>{4, 5}));
    r = Values(result);
    EXPECT_EQ(TVec(r.begin(), r.begin() + 4), (TVec{1, 1, 2, 2}));
    EXPECT_EQ(r[12], 0.9);      // sample 1 against standard 5
    EXPECT_EQ(r[12 + 1], 0.92); // sample 2 against standard 5
    EXPECT_EQ(r[16 + 2], 0.93); // sample 3 against standard 6
    // Two standards with identical curves: the rescoring cannot separate them.
    mxArray* same = Symmetric(6, {0.95, 0.1, 0.1, 0.9, 0.9, /**/ 0.1, 0.1, 0.92, 0.92, /**/ 0.96, 0.1, 0.1,
                                  /**/ 0.1, 0.1, /**/ 1});
    result = extract(&status, info({1, 1, 2, 1, 1, 1}), same, nullptr, S(0.7), S(0.1), S(4), S(2));
    EXPECT_EQ(mxGetScalar(status), 0);
    EXPECT_TRUE(mxIsEmpty(result));
    // No standard: every sample group is dissolved.
    r = Values(extract(&status, info({2, 1, 0, 2}), scores, nullptr, S(0.7), S(0.1), S(4), S(0)));
    EXPECT_EQ(mxGetScalar(status), 1);
    EXPECT_EQ(TVec(r.begin(), r.begin() + 4), (TVec{0, 0, 0, 0}));
    EXPECT_EQ(TVec(r.begin() + 4, r.begin() + 8), (TVec{1, 1, 0.88, 1}));
}

TEST_F(Clustering, NegativeScoresIgnoreQuadraticTrendsAndDivideByTheRowCount) {
    const auto neg = Entry<TScoreNeg>("mlfScoreNeg2");
    mxArray* tset = mlfTranspose(Row([] {
        TVec v;
        for (int r = 6; r <= 35; ++r) v.push_back(r);
        return v;
    }()));
    mxArray* score = nullptr;
    ExpectRef(neg(&score, tset, FromRef("Flors"), S(2.5)), "NegDist");
    ExpectRef(score, "NegScore");
    // A quadratic trend in the scaled positions added to every curve leaves the distances as they were.
    TVec f = Ref().at("Flors").Values;
    for (std::size_t k = 0; k < 10; ++k)
        for (std::size_t r = 0; r < 40; ++r) {
            const double tau = static_cast<double>(r + 1) / 35;
            f[r + 40 * k] += 3 - 2 * tau + 5 * tau * tau * static_cast<double>(k);
        }
    ExpectRef(neg(&score, tset, Cols(40, 10, f), S(2.5)), "NegDist", 1e-8);
    // The same window inside a matrix of twice the rows: half the distance.
    TVec twice = Ref().at("Flors").Values, wide;
    for (std::size_t k = 0; k < 10; ++k) {
        wide.insert(wide.end(), twice.begin() + static_cast<std::ptrdiff_t>(40 * k),
                    twice.begin() + static_cast<std::ptrdiff_t>(40 * k + 40));
        wide.insert(wide.end(), 40, 7.0);
    }
    const TVec half = Values(neg(&score, tset, Cols(80, 10, wide), S(2.5)));
    for (std::size_t k = 0; k < 10; ++k) EXPECT_NEAR(half[k], Ref().at("NegDist").Values[k] / 2, 1e-12);
    // A quadratic window: distance 0, score 1; a factor 0 scores every sample 1.
    TVec quad;
    for (int r = 1; r <= 40; ++r) quad.push_back(0.3 * r * r - r + 2);
    EXPECT_NEAR(mxGetScalar(neg(&score, tset, Cols(40, 1, quad), S(2.5))), 0, 1e-9);
    EXPECT_NEAR(mxGetScalar(score), 1, 1e-12);
    neg(&score, tset, FromRef("Flors"), S(0));
    EXPECT_EQ(Values(score), TVec(10, 1.0));
    // A row outside the curves is the run time's index error.
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { neg(&score, Row({39, 40, 41}), FromRef("Flors"), S(1)); })
                  .find("Index exceeds"),
              std::string::npos);
}

TEST_F(Clustering, ClusterHelpersWorkedExamples) {
    const auto shift = Entry<TMaxShift>("mlfComputeMaxShift2");
    const auto range = [](int a, int b) {
        TVec v;
        for (int r = a; r <= b; ++r) v.push_back(r);
        return Row(v);
    };
    EXPECT_EQ(mxGetScalar(shift(S(0.5), S(0.2), range(10, 150), S(200))), 3);
    EXPECT_EQ(mxGetScalar(shift(S(0.5), S(0.2), range(2, 150), S(200))), 1);
    EXPECT_EQ(mxGetScalar(shift(S(0.5), S(0.2), range(10, 199), S(200))), 1);
    EXPECT_EQ(mxGetScalar(shift(S(0), S(0.2), range(1, 200), S(200))), 0);

    const auto distVec = Entry<TOne>("mlfExtractDistVec2");
    mxArray* four = Rows(4, 4, {0, 21, 31, 41, 21, 0, 32, 42, 31, 32, 0, 43, 41, 42, 43, 0});
    EXPECT_EQ(Values(distVec(four)), (TVec{21, 31, 41, 32, 42, 43}));
    EXPECT_EQ(Values(distVec(Rows(2, 2, {0, 7, 7, 0}))), (TVec{7}));
    ExpectRef(distVec(FromRef("Dist")), "DistVec", 0);
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { distVec(S(0)); }).find("Index exceeds"), std::string::npos);

    const auto sort = Entry<TOne>("mlfSortClusters2");
    EXPECT_EQ(Values(sort(Row({2, 2, 1, 3, 3, 3}))), (TVec{2, 2, 3, 1, 1, 1}));
    EXPECT_EQ(Values(sort(Row({1, 2}))), (TVec{1, 2}));
    mxArray* column = sort(mlfTranspose(Row({3, 1, 1, 2, 3, 3})));
    EXPECT_EQ(Dims(column), (std::vector<mwSize>{6, 1}));
    EXPECT_EQ(Values(column), (TVec{1, 2, 2, 3, 1, 1}));

    const auto outliers = Entry<TOutliers>("mlfFindOutliers2");
    mxArray* outSet = nullptr;
    ExpectRef(outliers(&outSet, FromRef("Score"), S(0.7), S(0.1)), "GroupSet", 0);
    ExpectRef(outSet, "OutlierSet", 0);
    EXPECT_EQ(Values(outliers(&outSet, FromRef("Score"), S(1e-300), S(0.1))), (TVec{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(mxIsEmpty(outSet));
    // Resolution threshold 0: every sample whose best score is below both the threshold and 1.
    mxArray* P = Symmetric(3, {0.6, 0.65, /**/ 1});
    EXPECT_EQ(Values(outliers(&outSet, P, S(0.7), S(0))), (TVec{2, 3}));
    EXPECT_EQ(Values(outSet), (TVec{1}));
    EXPECT_EQ(Values(outliers(&outSet, P, S(0.7), S(0.35))), (TVec{1, 2, 3}));
}

TEST_F(Clustering, StandardsPerClusterAndTheirMerging) {
    const auto choose = Entry<TChoose>("mlfChooseStds2");
    mxArray* clusters = FromRef("Cut3");
    mxArray* maxSim = nullptr;
    ExpectRef(choose(&maxSim, clusters, S(3), FromRef("Dist"), FromRef("Score"), S(0.7), S(0.1)), "Stds3", 0);
    ExpectRef(maxSim, "MaxSim3");
    // Standards that score above the threshold merge into the one earlier in the list.
    ExpectRef(choose(&maxSim, clusters, S(3), FromRef("Dist"), FromRef("Score"), S(1e-35), S(0.1)), "StdsMerged", 0);
    ExpectRef(maxSim, "MaxSimMerged");
    // Two clusters of two whose standards score above the threshold: one standard, no similarity left.
    mxArray* D = Rows(4, 4, {0, 1, 2, 3, 1, 0, 2, 3, 2, 2, 0, 1, 3, 3, 1, 0});
    mxArray* P = Symmetric(4, {0.9, 0.8, 0.75, /**/ 0.8, 0.75, /**/ 0.9});
    mxArray* stds = choose(&maxSim, Row({1, 1, 2, 2}), S(2), D, P, S(0.7), S(0));
    EXPECT_EQ(Values(stds), (TVec{1}));
    EXPECT_TRUE(mxIsEmpty(maxSim));
    stds = choose(&maxSim, Row({1, 1, 2, 2}), S(2), D, P, S(0.85), S(0));
    EXPECT_EQ(Values(stds), (TVec{1, 3}));
    EXPECT_EQ(mxGetScalar(maxSim), 0.8);
    // A single cluster: the member with the smallest distance sum (5: member 3) and no similarity; a cluster
    // without members is an index error.
    EXPECT_EQ(mxGetScalar(choose(&maxSim, Row({1, 1, 1, 1}), S(1), D, P, S(0.7), S(0))), 3);
    EXPECT_EQ(mxGetScalar(maxSim), 0);
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { choose(&maxSim, Row({1, 1, 3, 3}), S(3), D, P, S(0.7), S(0)); })
                  .find("Index exceeds"),
              std::string::npos);
}

TEST_F(Clustering, CurveClusteringAgainstOctaveThroughOneAndSeveralPasses) {
    mxArray* T = mlfTranspose(Row([] {
        TVec v;
        for (int r = 1; r <= 40; ++r) v.push_back(0.5 * r);
        return v;
    }()));
    struct TCase {
        double St, Rt, MinG, MaxG, Factor, Shift;
    };
    const TCase cases[] = {{0.7, 0.1, 0, 9, 2.5, 2}, {0.7, 0.1, 0, 2, 2.5, 2}, {0.9, 0, 0, 27, 6, 1}};
    int n = 0;
    for (const TCase& c : cases) {
        ++n;
        SCOPED_TRACE(n);
        TGrouped g = Group(T, FromRef("Flors"), {6, 35}, c.Shift, c.St, c.Rt, c.MinG, c.MaxG, c.Factor);
        ExpectRef(g.StdSet, "GroupStd" + std::to_string(n), 0);
        ExpectRef(g.Neg, "GroupNeg" + std::to_string(n), 1e-9);
        const TVec std = Values(g.StdSet), sf = Values(g.SFlors), f = Ref().at("Flors").Values;
        ASSERT_EQ(sf.size(), 40 * std.size());
        for (std::size_t k = 0; k < std.size(); ++k)
            EXPECT_EQ(sf[40 * k + 7], f[40 * (static_cast<std::size_t>(std[k]) - 1) + 7]);
    }
    TGrouped g = Group(T, FromRef("Flors"), {6, 35}, 2, 0.7, 0.1, 0, 9, 2.5);
    ExpectRef(g.Scores, "GroupScore1", 1e-8);
}

// Curves over 128 rows: sigmoid melts at the given temperatures, seeded noise.
struct TPlateMaker {
    std::mt19937 Random{20261217};
    TVec T;
    TPlateMaker() {
        for (int r = 0; r < 128; ++r) T.push_back(70 + 20.0 * r / 127);
    }
    TVec Curve(const TVec& tms, double noise) {
        std::normal_distribution<double> n(0, noise);
        TVec c;
        for (double t : T) {
            double v = 0;
            for (double tm : tms) v += 1 / (1 + std::exp((t - tm) / 0.6)) / static_cast<double>(tms.size());
            c.push_back(v + n(Random));
        }
        return c;
    }
};

// Over rows 10..118 each column becomes 0..1, as the melt-genotyping entry normalises.
TVec Normalised(TVec f, std::size_t M) {
    for (std::size_t k = 0; k < f.size() / M; ++k) {
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (std::size_t r = 9; r < 118; ++r) {
            lo = std::min(lo, f[r + M * k]);
            hi = std::max(hi, f[r + M * k]);
        }
        for (std::size_t r = 0; r < M; ++r) f[r + M * k] = (f[r + M * k] - lo) / ((2.220446049250313e-16 + hi) - lo);
    }
    return f;
}

TEST_F(Clustering, SyntheticPlateOfThreeGenotypesGivesOneGroupEach) {
    TPlateMaker maker;
    TVec f;
    std::vector<int> genotype;
    for (int k = 0; k < 48; ++k) {
        const int g = k % 3;
        genotype.push_back(g);
        const TVec c = maker.Curve(g == 0 ? TVec{80} : g == 1 ? TVec{82} : TVec{80, 82}, 0.002);
        f.insert(f.end(), c.begin(), c.end());
    }
    TGrouped g = Group(Cols(128, 1, maker.T), Cols(128, 48, Normalised(f, 128)), {10, 118}, 0, 0.7, 0.1, 0, 9, 2.5);
    ASSERT_EQ(mxGetNumberOfElements(g.StdSet), 3u);
    const TVec members = Members(g, 0.7, 0.1);
    EXPECT_TRUE(SamePartition(members, TVec(genotype.begin(), genotype.end())));
    std::set<int> stdGenotypes;
    for (double s : Values(g.StdSet)) stdGenotypes.insert(genotype[static_cast<std::size_t>(s) - 1]);
    EXPECT_EQ(stdGenotypes.size(), 3u);
}

TEST_F(Clustering, OutliersFollowTheStandardsLastFirstUnderTheGroupLimit) {
    TPlateMaker maker;
    TVec f;
    for (int k = 1; k <= 14; ++k) {
        TVec tms = {80};
        if (k == 4) tms = {74};
        if (k == 9) tms = {77, 86};
        if (k == 12) tms = {84.5};
        const TVec c = maker.Curve(tms, 0.001);
        f.insert(f.end(), c.begin(), c.end());
    }
    mxArray* F = Cols(128, 14, Normalised(f, 128));
    mxArray* T = Cols(128, 1, maker.T);
    TGrouped g = Group(T, F, {10, 118}, 0, 0.7, 0.1, 0, 9, 2.5);
    const TVec stds = Values(g.StdSet);
    ASSERT_EQ(stds.size(), 4u);
    EXPECT_EQ(TVec(stds.begin() + 1, stds.end()), (TVec{12, 9, 4}));
    // The group limit drops the outliers appended last (the lowest-numbered first).
    g = Group(T, F, {10, 118}, 0, 0.7, 0.1, 0, 2, 2.5);
    EXPECT_EQ(Values(g.StdSet).size(), 2u);
    EXPECT_EQ(Values(g.StdSet)[1], 12);
}

TEST_F(Clustering, FewestUnassignedWinsWhenTheLimitIsReached) {
    // Three shapes of three samples each, a limit of two groups: both counts leave a shape unassigned; one group
    // leaves six samples out, two groups three, so two groups win.
    TPlateMaker maker;
    TVec f;
    for (int k = 0; k < 9; ++k) {
        const TVec c = maker.Curve({76.0 + 4 * (k % 3)}, 0.001);
        f.insert(f.end(), c.begin(), c.end());
    }
    TGrouped g = Group(Cols(128, 1, maker.T), Cols(128, 9, Normalised(f, 128)), {10, 118}, 0, 0.7, 0.1, 0, 2, 2.5);
    EXPECT_EQ(mxGetNumberOfElements(g.StdSet), 2u);
    const TVec members = Members(g, 0.7, 0.1);
    EXPECT_EQ(std::count(members.begin(), members.end(), 0.0), 3);
}

TEST_F(Clustering, DegeneratePlatesEndWithAResultOrARunTimeError) {
    TPlateMaker maker;
    const TVec a = maker.Curve({80}, 0.001), b = maker.Curve({83}, 0.001);
    mxArray* T = Cols(128, 1, maker.T);
    const auto run = [&](const TVec& f, double st, std::size_t expect) {
        const std::size_t k = f.size() / 128;
        try {
            TGrouped g = Group(T, Cols(128, k, f), {10, 118}, 0, st, 0.1, 0, 9, 2.5);
            if (expect != 0) {
                EXPECT_EQ(mxGetNumberOfElements(g.StdSet), expect);
            }
            EXPECT_EQ(mxGetN(g.SFlors), mxGetNumberOfElements(g.StdSet));
            return true;
        } catch (const Mx::ERunTime&) {
            return false;
        }
    };
    const auto join = [](std::initializer_list<TVec> cs) {
        TVec f;
        for (const TVec& c : cs) f.insert(f.end(), c.begin(), c.end());
        return f;
    };
    EXPECT_TRUE(run(Normalised(a, 128), 0.7, 1));                        // one curve: an outlier of its own
    EXPECT_TRUE(run(Normalised(join({a, a}), 128), 0.7, 1));             // two alike: one standard
    EXPECT_TRUE(run(Normalised(join({a, b}), 128), 0.7, 2));             // two different
    EXPECT_TRUE(run(Normalised(join({a, a, a, a, a}), 128), 0.7, 1));    // all alike
    EXPECT_TRUE(run(Normalised(join({a, b, a, b, a, b}), 128), 1.5, 0)); // a threshold above 1
    const TVec c = maker.Curve({75}, 0.001), d = maker.Curve({86}, 0.001);
    TGrouped all = Group(T, Cols(128, 4, Normalised(join({a, b, c, d}), 128)), {10, 118}, 0, 0.7, 0.1, 0, 9, 2.5);
    EXPECT_EQ(Values(all.StdSet), (TVec{4, 3, 2, 1}));                   // every curve an outlier
    RecordProperty("flat", run(TVec(128 * 4, 0.5), 0.7, 0) ? "result" : "error"); // all flat
    TVec withNaN = Normalised(join({a, a, b, b, a}), 128);
    for (std::size_t r = 0; r < 128; ++r) withNaN[128 * 2 + r] = std::nan("");
    RecordProperty("nan", run(withNaN, 0.7, 0) ? "result" : "error");    // a NaN column
    // A smallest group count above the limit ends after its first pass instead of trying every larger count.
    TVec many;
    for (int k = 0; k < 40; ++k) {
        const TVec c = maker.Curve({74.0 + 0.3 * k}, 0.001);
        many.insert(many.end(), c.begin(), c.end());
    }
    try {
        TGrouped g = Group(T, Cols(128, 40, Normalised(many, 128)), {10, 118}, 0, 0.7, 0.1, 12, 3, 2.5);
        EXPECT_LE(mxGetNumberOfElements(g.StdSet), 3u);
    } catch (const Mx::ERunTime&) {
    }
}

TEST_F(Clustering, PairScorerStubReportsItsUsageAndRunsByName) {
    const auto pair = Entry<TNPair>("mlfNPairScorer");
    mxArray* dist = nullptr;
    const std::string message = TnTest::MessageOf<Mx::ERunTime>([&] {
        pair(0, mlfVarargout(&dist, nullptr), Row({2, 3, 4}), FromRef("Flors"), S(1), S(2.5), nullptr);
    });
    EXPECT_EQ(message, "[Dist,Score] = PairScorer(TSet,Fluors,MaxShift,ScoreFactor)");
    mxArray* score = nullptr;
    mxArray* tset = mlfTranspose(Row([] {
        TVec v;
        for (int r = 6; r <= 35; ++r) v.push_back(r);
        return v;
    }()));
    pair(0, mlfVarargout(&dist, &score, nullptr), tset, FromRef("Flors"), S(2), S(2.5), nullptr);
    ExpectRef(dist, "Dist", 1e-9);
    ExpectRef(score, "Score", 1e-9);
}

TEST_F(Clustering, StandardsAreResampledAtTheSampleTemperatures) {
    const auto analyze = Entry<TAnalyze>("mlfAnalyzeStandards");
    const auto analyze2 = Entry<TAnalyze2>("mlfAnalyzeStandards2");
    // Three standards, each at its own temperatures; the first measured exactly at the sample temperatures.
    TVec temps, stdTemps, stdFluors;
    for (int r = 0; r < 30; ++r) temps.push_back(70 + 0.5 * r);
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 30; ++r) {
            const double t = k == 0 ? temps[static_cast<std::size_t>(r)] : 69.8 + 0.52 * r + 0.1 * k;
            stdTemps.push_back(t);
            stdFluors.push_back(1 / (1 + std::exp((t - 76 - k) / 0.8)));
        }
    mxArray *neg = nullptr, *sf = nullptr;
    mxArray* pos = analyze(&neg, &sf, Cols(30, 3, stdTemps), Cols(30, 3, stdFluors), Cols(30, 1, temps), S(96));
    EXPECT_EQ(Values(pos), (TVec{1, 2, 3}));
    EXPECT_EQ(Dims(pos), (std::vector<mwSize>{3, 1}));
    EXPECT_EQ(Dims(neg), (std::vector<mwSize>{0, 1}));
    ASSERT_EQ(Dims(sf), (std::vector<mwSize>{30, 3}));
    const TVec got = Values(sf);
    for (std::size_t r = 0; r < 30; ++r) EXPECT_NEAR(got[r], stdFluors[r], 1e-12);
    for (std::size_t r = 0; r < 30; ++r) EXPECT_NEAR(got[60 + r], 1 / (1 + std::exp((temps[r] - 78) / 0.8)), 2e-3);
    // Against Octave's spline, extrapolated beyond the standard's temperatures.
    mxArray* one = analyze(&neg, &sf, FromRef("SplineX"), FromRef("SplineY"), FromRef("SplineXi"), S(1));
    EXPECT_EQ(Values(one), (TVec{1}));
    ExpectRef(sf, "SplineYi");
    // Fewer temperature columns than standards: the run time's index error.
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] {
                  analyze(&neg, &sf, Cols(30, 2, TVec(stdTemps.begin(), stdTemps.begin() + 60)),
                          Cols(30, 3, stdFluors), Cols(30, 1, temps), S(96));
              }).find("Index exceeds"),
              std::string::npos);

    // One shared temperature column for any number of standards: smoothed on the smoother's grid, resampled.
    TVec shared(stdTemps.begin(), stdTemps.begin() + 30), fl;
    for (int k = 0; k < 4; ++k)
        for (int r = 0; r < 30; ++r) fl.push_back(1 / (1 + std::exp((shared[static_cast<std::size_t>(r)] - 75 - k) / 0.9)));
    mxArray* noise = nullptr;
    mxArray* sf2 = analyze2(&noise, Cols(30, 1, shared), Cols(30, 4, fl), Cols(20, 1, TVec(temps.begin() + 5, temps.begin() + 25)));
    ASSERT_EQ(Dims(sf2), (std::vector<mwSize>{20, 4}));
    EXPECT_EQ(Dims(noise), (std::vector<mwSize>{4, 1}));
    const TVec v2 = Values(sf2);
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t r = 0; r < 20; ++r)
            EXPECT_NEAR(v2[20 * k + r], fl[30 * k + 5 + r], 0.03) << k << " " << r;
    // A failed smoothing (a standard of one reading) leaves nothing to resample: a run-time error, and the
    // smoother's record is written.
    TnTest::TempFolder folder;
    const std::string oldDump = mclGetDumpFolder();
    mclSetDumpFolder(folder.Path().c_str());
    const bool was = mclWarningsOn() != 0;
    mlfWarningState("off");
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { analyze2(&noise, S(70), Row({0.5, 0.4}), Cols(30, 1, temps)); }),
              "(no exception)");
    mlfWarningState(was ? "on" : "off");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.Path()) / "MeltSmootherErrorData.mat"));
    mclSetDumpFolder(oldDump.c_str());
}

// A real plate: the temperature column and one column per well, from a tab-separated file.

TEST_F(Clustering, PublicMeltCurvesFallIntoOneLargeGroup) {
    const auto smoother = Entry<TSmoother>("mlfMeltSmoother");
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        SCOPED_TRACE(name);
        const TnTest::TMeltColumns plate = TnTest::ReadMeltColumns(file);
        const std::size_t wells = plate.Wells.size();
        mxArray *F = nullptr, *D = nullptr, *N = nullptr;
        mxArray* grid = smoother(&F, &D, &N, Cols(plate.Temps.size(), 1, plate.Temps),
                                 Cols(plate.Temps.size(), wells, plate.AllByColumns()));
        ASSERT_EQ(mxGetNumberOfElements(grid), 128u);
        TGrouped g = Group(grid, Cols(128, wells, Normalised(Values(F), 128)), {10, 118}, 0, 0.7, 0.1, 0, 9, 2.5);
        const TVec members = Members(g, 0.7, 0.1);
        std::map<double, int> sizes;
        for (double m : members)
            if (m > 0) ++sizes[m];
        int largest = 0;
        for (const auto& [group, n] : sizes) largest = std::max(largest, n);
        RecordProperty(std::string(name) + ".largest", std::to_string(largest));
        RecordProperty(std::string(name) + ".groups", std::to_string(mxGetNumberOfElements(g.StdSet)));
        EXPECT_GE(largest, 80) << "groups " << mxGetNumberOfElements(g.StdSet);
    }
}

} // namespace ClusteringTests
