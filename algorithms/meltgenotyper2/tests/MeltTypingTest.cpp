// The first-generation melt typing of libMeltGenotyper2.so, loaded by file name: curve grouping and standards,
// the typing entry with and without standard curves, the fit score, the Tm-value check of a group, the
// chemistry presence call; Octave transcriptions and the public melting curves.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/BrokenWells.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace MeltTypingTests {

using TVec = std::vector<double>;

struct TOwned {
    mxArray* A = nullptr;
    TOwned() = default;
    explicit TOwned(mxArray* a) : A(a) {}
    TOwned(const TOwned&) = delete;
    TOwned& operator=(const TOwned&) = delete;
    TOwned(TOwned&& o) noexcept : A(o.A) { o.A = nullptr; }
    ~TOwned() { mxDestroyArray(A); }
    operator mxArray*() const { return A; }
};

mxArray* Kept(mxArray* a) {
    mxArray* v = nullptr;
    mlfAssign(&v, a);
    return v;
}
TOwned Matrix(std::size_t m, std::size_t n, const TVec& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return TOwned(Kept(a));
}
TOwned Column(const TVec& v) { return Matrix(v.size(), 1, v); }
TOwned Row(const TVec& v) { return Matrix(1, v.size(), v); }
TOwned Scalar(double v) { return TOwned(Kept(mlfScalar(v))); }
TOwned Text(const char* s) { return TOwned(Kept(mxCreateString(s))); }
TOwned Empty() { return TOwned(Kept(mxCreateDoubleMatrix(0, 0, mxREAL))); }
TVec ValuesOf(const mxArray* a) {
    if (!a || mxIsEmpty(a)) return {};
    const double* p = mxGetPr(a);
    return TVec(p, p + mxGetNumberOfElements(a));
}
std::string TextOf(const mxArray* a) {
    if (!a || !mxIsChar(a)) return "";
    char* s = mxArrayToString(a);
    std::string t = s ? s : "";
    mxFree(s);
    return t;
}

// A routine of the started library called through its feval entry; the outputs are the caller's.
std::vector<TOwned> Call(const char* routine, int nout, std::vector<mxArray*> in) {
    std::vector<mxArray*> out(static_cast<std::size_t>(nout), nullptr);
    mclFeval(routine, nout, out.data(), static_cast<int>(in.size()), in.data());
    std::vector<TOwned> r;
    for (mxArray* a : out) r.emplace_back(a ? Kept(a) : nullptr);
    return r;
}
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Mx::ERunTime& e) {
        return e.what();
    }
    return "";
}

TVec Axis(double lo, double hi, std::size_t n) {
    TVec v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = lo + (hi - lo) * static_cast<double>(i) / static_cast<double>(n - 1);
    return v;
}

// A melting curve: falling transitions at the given temperatures (amplitudes, width), over a falling baseline.
TVec Melt(const TVec& t, const TVec& tms, const TVec& amps, double width = 1.2, double noise = 0, unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> n(0, 1);
    TVec f(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        double v = 0.2 - 0.004 * (t[i] - t[0]);
        for (std::size_t k = 0; k < tms.size(); ++k) v += amps[k] / (1 + std::exp((t[i] - tms[k]) / width));
        f[i] = v + (noise > 0 ? noise * n(rng) : 0);
    }
    return f;
}

TVec Join(const std::vector<TVec>& cols) {
    TVec v;
    for (const TVec& c : cols) v.insert(v.end(), c.begin(), c.end());
    return v;
}

struct TTyped {
    TVec Info; // S x 3 by columns
    std::size_t S = 0;
    double NGroups = -1;
    TVec StdSet;
    std::string ErrMsg;
    double Group(std::size_t s) const { return Info[s]; }
    double Score(std::size_t s) const { return Info[s + S]; }
    double Resolution(std::size_t s) const { return Info[s + 2 * S]; }
};

TTyped Type(const TVec& t, const std::vector<TVec>& curves, const TVec& call, const TVec& range, double threshold,
            double resolution, double sensitivity, const std::vector<TVec>& stds = {}, const TVec& stdT = {}) {
    TOwned temps = Column(t), flors = Matrix(t.size(), curves.size(), Join(curves)), c = Row(call),
           r = Row(range), th = Scalar(threshold), res = Scalar(resolution), sens = Scalar(sensitivity);
    TOwned st = stds.empty() ? Empty() : Matrix(stdT.size(), stds.size(), Join(std::vector<TVec>(stds.size(), stdT)));
    TOwned sf = stds.empty() ? Empty() : Matrix(stdT.size(), stds.size(), Join(stds));
    TOwned maxSamples = Scalar(96);
    std::vector<mxArray*> out(4, nullptr);
    std::vector<mxArray*> in = {temps, flors, c, st, sf, r, th, res, sens, maxSamples};
    // The standard set stays unassigned after an early failure: the frame gives [] with its warning.
    TTyped x;
    mclFeval("MeltTyper_Interface", 4, out.data(), 10, in.data());
    std::vector<TOwned> keep;
    for (mxArray* a : out) keep.emplace_back(a ? Kept(a) : nullptr);
    x.Info = ValuesOf(keep[0]);
    x.S = mxGetM(keep[0]);
    x.NGroups = mxGetScalar(keep[1]);
    x.StdSet = ValuesOf(keep[2]);
    x.ErrMsg = TextOf(keep[3]);
    return x;
}

struct TLibFixture : ::testing::Test {
    TnTest::TAlgorithmLibrary Lib{"MeltGenotyper2"};
};

// ---- grouping and standard choice

using MeltTypingGrouping = TLibFixture;

struct TGrouped {
    TVec StdSet, NegScore, Scores;
    std::size_t SCols = 0;
};

TGrouped Group(const TVec& t, const std::vector<TVec>& curves, double threshold, double res, double minGroups,
               double maxGroups, double factor = 3.5) {
    // The curves normalised between the rows the typing would use (1 at row 10, 0 at row 110).
    std::vector<TVec> norm = curves;
    for (TVec& c : norm) {
        const double hi = c[9], lo = c[109];
        for (double& v : c) v = (v - lo) / (hi - lo);
    }
    TOwned tt = Column(t), f = Matrix(t.size(), norm.size(), Join(norm)), range = Row({11, 110}), shift = Scalar(3),
           th = Scalar(threshold), rs = Scalar(res), mn = Scalar(minGroups), mx = Scalar(maxGroups), sf = Scalar(factor);
    const auto out = Call("GroupCurves", 4, {tt, f, range, shift, th, rs, mn, mx, sf});
    TGrouped g;
    g.SCols = mxGetN(out[0]);
    g.Scores = ValuesOf(out[1]);
    g.NegScore = ValuesOf(out[2]);
    g.StdSet = ValuesOf(out[3]);
    return g;
}

TEST_F(MeltTypingGrouping, TwoCurvesStayTogetherOrSplitAtTheSecondTry) {
    const TVec t = Axis(60, 95, 128);
    const TVec a = Melt(t, {75}, {1}), b = Melt(t, {75.2}, {1}, 1.2, 0.002, 3), c = Melt(t, {86}, {1});
    const TGrouped same = Group(t, {a, b}, 0.7, 0, 0, 9);
    EXPECT_EQ(same.StdSet, (TVec{1}));
    EXPECT_EQ(same.SCols, 1u);
    const TGrouped apart = Group(t, {a, c}, 0.7, 0, 0, 9);
    EXPECT_EQ(apart.StdSet, (TVec{1, 2}));
    EXPECT_EQ(apart.SCols, 2u);
    ASSERT_EQ(apart.Scores.size(), 4u);
    EXPECT_EQ(apart.Scores[0], 1);
    EXPECT_LT(apart.Scores[1], 0.7);
}

TEST_F(MeltTypingGrouping, AllAlikeSucceedWithOneGroup) {
    const TVec t = Axis(60, 95, 128);
    std::vector<TVec> curves;
    for (unsigned k = 0; k < 6; ++k) curves.push_back(Melt(t, {78}, {1}, 1.2, 0.001, k + 1));
    const TGrouped g = Group(t, curves, 0.7, 0, 0, 9);
    ASSERT_EQ(g.StdSet.size(), 1u);
    EXPECT_GE(g.StdSet[0], 1);
    EXPECT_LE(g.StdSet[0], 6);
    EXPECT_EQ(g.NegScore.size(), 6u);
}

TEST_F(MeltTypingGrouping, WithoutSuccessTheFewestUnassignedWin) {
    const TVec t = Axis(60, 95, 128);
    const std::vector<TVec> curves = {Melt(t, {66}, {1}), Melt(t, {74}, {1}), Melt(t, {82}, {1}), Melt(t, {88}, {1})};
    // No score reaches 1.1: every try leaves all four unassigned, and the smallest group count wins the tie.
    EXPECT_EQ(Group(t, curves, 1.1, 0, 0, 3).StdSet.size(), 1u);
    // The same with the smallest and largest counts equal counts as success at that count.
    EXPECT_EQ(Group(t, curves, 1.1, 0, 3, 3).StdSet.size(), 3u);
    // Room for every curve: four groups.
    EXPECT_EQ(Group(t, curves, 0.7, 0, 0, 9).StdSet, (TVec{1, 2, 3, 4}));
    // A smallest count above the largest ends in a run-time error, not in an endless search.
    EXPECT_NE(ErrorOf([&] { Group(t, curves, 1.1, 0, 5, 3); }), "");
}

TEST_F(MeltTypingGrouping, ChooseStdsTakesTheCentralCurve) {
    struct TCase {
        TVec Clusters, Dist, Scores;
        double NumGroups;
        TVec StdSet;
        TVec MaxSimilarity; // empty: no value
    };
    const TCase cases[] = {
        // a cluster of two at distance d: both row sums d, the first is the standard
        {{1, 1}, {0, 0.3, 0.3, 0}, {1, 0.5, 0.5, 1}, 1, {1}, {0}},
        // three in a cluster: the middle one has the smallest sum
        {{1, 1, 1}, {0, 1, 2, 1, 0, 1, 2, 1, 0}, {1, .9, .8, .9, 1, .9, .8, .9, 1}, 1, {2}, {0}},
        // two clusters: the largest score between the standards that is not exactly 1
        {{1, 2, 1}, {0, 3, 1, 3, 0, 3, 1, 3, 0}, {1, .4, .9, .4, 1, .4, .9, .4, 1}, 2, {1, 2}, {0.4}},
        // standards alike to the last digit: no value
        {{1, 2}, {0, 0, 0, 0}, {1, 1, 1, 1}, 2, {1, 2}, {}},
        // no positive row sum: the first member
        {{1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, 1, {1}, {0}},
    };
    for (const TCase& c : cases) {
        const std::size_t K = c.Clusters.size();
        TOwned cl = Column(c.Clusters), n = Scalar(c.NumGroups), d = Matrix(K, K, c.Dist), s = Matrix(K, K, c.Scores);
        const auto out = Call("ChooseStds", 2, {cl, n, d, s});
        EXPECT_EQ(ValuesOf(out[0]), c.StdSet);
        EXPECT_EQ(ValuesOf(out[1]), c.MaxSimilarity);
    }
    // A cluster number with no member is a run-time error.
    TOwned cl = Column({1, 1, 1}), n = Scalar(2), d = Matrix(3, 3, TVec(9, 1)), s = Matrix(3, 3, TVec(9, 0.5));
    EXPECT_NE(ErrorOf([&] { Call("ChooseStds", 2, {cl, n, d, s}); }), "");
}

TEST_F(MeltTypingGrouping, SharedRoutinesAnswerUnderTheirNames) {
    TOwned d = Matrix(3, 3, {0, 1, 2, 1, 0, 3, 2, 3, 0});
    EXPECT_EQ(ValuesOf(Call("ExtractDistVec", 1, {d})[0]), (TVec{1, 2, 3}));
    TOwned idx = Column({2, 1, 1, 3, 1, 2});
    EXPECT_EQ(ValuesOf(Call("SortClusters", 1, {idx})[0]), (TVec{2, 1, 1, 3, 1, 2}));
    TOwned sh = Scalar(3), dT = Scalar(0.5), tset = Column({3, 4, 5}), m = Scalar(10);
    EXPECT_EQ(ValuesOf(Call("ComputeMaxShift", 1, {sh, dT, tset, m})[0]), (TVec{2}));
    TOwned y = Row({1, 5, 4}), method = Text("single");
    const auto z = Call("linkage", 1, {y, method});
    TOwned crit = Text("maxclust"), two = Scalar(2);
    const TVec byName = ValuesOf(Call("cluster", 1, {z[0], crit, two})[0]);
    const TVec byCount = ValuesOf(Call("cluster", 1, {z[0], two})[0]);
    EXPECT_EQ(byName, byCount);
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName[0], byName[1]);
    EXPECT_NE(byName[0], byName[2]);
    TOwned scores = Matrix(2, 2, {1, 0.8, 0.8, 1}), set = Column({1}), none = Empty(), th = Scalar(0.7), rs = Scalar(0);
    EXPECT_EQ(ValuesOf(Call("ScoreCurves", 1, {set, scores, none, th, rs})[0]), (TVec{1, 1, 1, 0.8, 1, 0.8, 1, 0.8}));
}

// ---- the typing entry

using MeltTyperEntry = TLibFixture;

TEST_F(MeltTyperEntry, AllNegativeAndOneSample) {
    const TVec t = Axis(60, 95, 128);
    const TVec a = Melt(t, {75}, {1});
    const TTyped none = Type(t, {a, a, a}, {1, 1, 1}, {60, 95}, 0.7, 0, 3);
    EXPECT_EQ(none.NGroups, 0);
    EXPECT_EQ(none.Info, (TVec{-3, -3, -3, 1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(none.ErrMsg.empty());
    const TTyped one = Type(t, {a, a, a}, {1, 0, 1}, {60, 95}, 0.7, 0, 3);
    EXPECT_EQ(one.NGroups, 1);
    EXPECT_EQ(one.Info, (TVec{-3, 1, -3, 1, 1, 1, 1, 1, 1}));
    // Its position among the non-negative samples, not its sample number.
    EXPECT_EQ(one.StdSet, (TVec{1}));
    // All wells empty: flat zero curves called negative.
    const TTyped zeros = Type(t, {TVec(128, 0.0), TVec(128, 0.0)}, {1, 1}, {60, 95}, 0.7, 0, 3);
    EXPECT_EQ(zeros.NGroups, 0);
    EXPECT_EQ(zeros.Info, (TVec{-3, -3, 1, 1, 1, 1}));
    // The same empty wells not called negative: flat curves coincide and form one group, without a failure.
    const TTyped flat = Type(t, {TVec(128, 0.0), TVec(128, 0.0), TVec(128, 0.0)}, {0, 0, 0}, {60, 95}, 0.7, 0, 3);
    EXPECT_TRUE(flat.ErrMsg.empty()) << flat.ErrMsg;
    EXPECT_EQ(flat.NGroups, 1);
    EXPECT_EQ(flat.Info, (TVec{1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(MeltTyperEntry, TwoIdenticalCurvesAndAWindowWiderThanTheData) {
    const TVec t = Axis(60, 95, 128);
    const TVec a = Melt(t, {75}, {1});
    const TTyped same = Type(t, {a, a}, {0, 0}, {62, 93}, 0.7, 0, 1);
    EXPECT_EQ(same.NGroups, 1);
    EXPECT_EQ(same.Info, (TVec{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(same.StdSet, (TVec{1}));
    const TVec b = Melt(t, {76.5}, {1}, 1.4);
    const TTyped wide = Type(t, {a, b}, {0, 0}, {0, 200}, 0, 0, 3);
    const TTyped edge = Type(t, {a, b}, {0, 0}, {60, 95}, 0, 0, 3);
    const TTyped inner = Type(t, {a, b}, {0, 0}, {70, 85}, 0, 0, 3);
    EXPECT_EQ(wide.Info, edge.Info); // clipped to one degree and a row inside each end
    EXPECT_NE(wide.Info, inner.Info);
}

TEST_F(MeltTyperEntry, PresetsScaleTheScoreAndAnUnknownPresetFails) {
    const TVec t = Axis(60, 95, 128);
    const TVec a = Melt(t, {75}, {1}), b = Melt(t, {75.6}, {1}, 1.3);
    std::map<double, double> score;
    const std::map<double, double> factor = {{1, 3.5}, {3, 1.5}, {4, 7}, {5, 15}};
    for (const auto& [sens, f] : factor) {
        const TTyped x = Type(t, {a, b}, {0, 0}, {60, 95}, 0, 0, sens);
        ASSERT_EQ(x.NGroups, 1) << sens;
        score[sens] = std::min(x.Score(0), x.Score(1));
    }
    // exp(-(f d)^2): one distance behind every preset's score (floored to four decimals).
    const double d = std::sqrt(-std::log(score[5])) / 15;
    for (const auto& [sens, f] : factor) EXPECT_NEAR(score[sens], std::exp(-(f * d) * (f * d)), 1e-3) << sens;
    EXPECT_GT(score[3] - score[5], 0.5);
    // At most seven groups with preset 3, nine with the others.
    std::vector<TVec> many;
    for (int k = 0; k < 10; ++k) many.push_back(Melt(t, {66.0 + 2.5 * k}, {1}, 0.6));
    EXPECT_LE(Type(t, many, TVec(10, 0.0), {60, 95}, 0.9, 0, 3).NGroups, 7);
    EXPECT_GT(Type(t, many, TVec(10, 0.0), {60, 95}, 0.9, 0, 4).NGroups, 7);
    for (double bad : {0.0, 2.0, 6.0}) {
        const TTyped x = Type(t, {a, b}, {0, 0}, {60, 95}, 0.7, 0, bad);
        EXPECT_EQ(x.ErrMsg, "Matlab error in Genotyping") << bad;
        EXPECT_EQ(x.NGroups, 0);
        EXPECT_TRUE(x.Info.empty());
        EXPECT_TRUE(x.StdSet.empty()); // never assigned: [] after the frame's warning
    }
}

TEST_F(MeltTyperEntry, StandardsScoringOneWithEachOtherEndInTheCaughtError) {
    const TVec t = Axis(60, 95, 128);
    const TVec a = Melt(t, {75}, {1});
    // No score reaches 1.5: the second try splits two identical curves, whose standards score exactly 1.
    const TTyped x = Type(t, {a, a}, {0, 0}, {60, 95}, 1.5, 0, 1);
    EXPECT_EQ(x.ErrMsg, "Matlab error in Genotyping");
    EXPECT_EQ(x.NGroups, 0);
    EXPECT_TRUE(x.Info.empty());
}

TEST_F(MeltTyperEntry, StandardsNameTheGroups) {
    const TVec t = Axis(60, 95, 128);
    const TVec stdT = Axis(58, 97, 157);
    const TVec lowStd = Melt(stdT, {72}, {1}), highStd = Melt(stdT, {84}, {1});
    std::vector<TVec> samples;
    for (unsigned k = 0; k < 3; ++k) samples.push_back(Melt(t, {72}, {1}, 1.2, 0.002, k + 1));
    for (unsigned k = 0; k < 3; ++k) samples.push_back(Melt(t, {84}, {1}, 1.2, 0.002, k + 10));
    samples.push_back(Melt(t, {70}, {1}));
    const TVec call = {0, 0, 0, 0, 0, 0, 1};
    const TTyped named = Type(t, samples, call, {62, 93}, 0.7, 0, 3, {lowStd, highStd}, stdT);
    ASSERT_TRUE(named.ErrMsg.empty()) << named.ErrMsg;
    EXPECT_EQ(named.NGroups, 2);
    EXPECT_TRUE(named.StdSet.empty());
    for (std::size_t s = 0; s < 3; ++s) EXPECT_EQ(named.Group(s), 1) << s;
    for (std::size_t s = 3; s < 6; ++s) EXPECT_EQ(named.Group(s), 2) << s;
    EXPECT_EQ(named.Group(6), -3); // no negative standard
    const TTyped swapped = Type(t, samples, call, {62, 93}, 0.7, 0, 3, {highStd, lowStd}, stdT);
    for (std::size_t s = 0; s < 3; ++s) EXPECT_EQ(swapped.Group(s), 2) << s;
    for (std::size_t s = 3; s < 6; ++s) EXPECT_EQ(swapped.Group(s), 1) << s;
    // Two standards in one group: its samples belong to none.
    const TTyped twice = Type(t, samples, call, {62, 93}, 0.7, 0, 3, {lowStd, lowStd, highStd}, stdT);
    for (std::size_t s = 0; s < 3; ++s) {
        EXPECT_EQ(twice.Group(s), 0) << s;
        EXPECT_EQ(twice.Score(s), 0) << s;
    }
    for (std::size_t s = 3; s < 6; ++s) EXPECT_EQ(twice.Group(s), 3) << s;
    EXPECT_EQ(twice.NGroups, 1);
    // One sample with standards is grouped against them.
    const TTyped single = Type(t, {samples[4], samples[0]}, {0, 1}, {62, 93}, 0.7, 0, 3, {lowStd, highStd}, stdT);
    ASSERT_TRUE(single.ErrMsg.empty()) << single.ErrMsg;
    EXPECT_EQ(single.Group(0), 2);
    EXPECT_EQ(single.Group(1), -3);
    // Only negative samples with standards: nothing to name, the negatives keep their row.
    const TTyped negatives = Type(t, {samples[0]}, {1}, {62, 93}, 0.7, 0, 3, {lowStd}, stdT);
    EXPECT_TRUE(negatives.ErrMsg.empty()) << negatives.ErrMsg;
    EXPECT_EQ(negatives.Info, (TVec{-3, 1, 1}));
}

TEST_F(MeltTyperEntry, NegativeStandardsNameTheNegativeSamples) {
    // Rows: three samples, then one positive standard (group 1 of the typing).
    const TVec posInfo = {1, 2, 1, 1, 0.9, 0.8, 0.95, 1, 0.5, 0.3, 0.6, 1};
    struct TCase {
        TVec NegStd;
        TVec NegRow;
    };
    const TCase cases[] = {{{}, {-3, 1, 1}}, {{4}, {4, 1, 1}}, {{4, 5}, {0, 0, 0}}};
    for (const TCase& c : cases) {
        TOwned info = Matrix(4, 3, posInfo), n = Scalar(2), nonNegs = Row({1, 2, 4}), negs = Row({3}),
               pos = Column({1}), neg = c.NegStd.empty() ? Empty() : Column(c.NegStd);
        const auto out = Call("ExtractStdResults", 2, {info, n, nonNegs, negs, pos, neg});
        const TVec v = ValuesOf(out[0]);
        ASSERT_EQ(v.size(), 12u);
        // Samples 1 and 4 share the standard's group and are named 1; sample 2's group has no standard.
        EXPECT_EQ((TVec{v[0], v[1], v[3]}), (TVec{1, 0, 1}));
        EXPECT_EQ((TVec{v[4], v[5], v[7]}), (TVec{0.9, 0, 0.95}));
        EXPECT_EQ((TVec{v[2], v[6], v[10]}), c.NegRow);
        EXPECT_EQ(mxGetScalar(out[1]), c.NegRow[0] > 0 ? 2 : 1);
    }
}

// ---- the fit score

using MeltTypingFitEval = TLibFixture;

struct TEval {
    double NumMelts = -1, NGroups = -1;
    TVec Score, Fit;
};

TEval Evaluate(const TnTest::TAlgorithmLibrary& lib, const TVec& t, const TVec& f, double n, const TVec& tm) {
    TOwned temps = Column(t), flors = Column(f), method = Scalar(6), sybr = Scalar(0);
    auto p = Call("MeltAnalysisParams", 3, {temps, flors, method, sybr});
    // The fit state the Tm calling sets before its fits.
    const auto global = lib.Get<mxArray* (*)(const char*, mxArray*)>("TnLibraryGlobal");
    {
        TOwned flag = Scalar(0), held = Row({}), anneal = Scalar(0.2), settings = Row({10, 1});
        for (const auto& [name, value] : std::vector<std::pair<const char*, mxArray*>>{
                 {"Tau", p[1]}, {"TmFlag", flag}, {"TmSpecified", held}, {"MaxAnneal", anneal}, {"SYBRSettings", settings}})
            mxDestroyArray(global(name, value));
    }
    TVec d(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::size_t lo = i ? i - 1 : 0, hi = std::min(i + 1, t.size() - 1);
        d[i] = (f[hi] - f[lo]) / (t[hi] - t[lo]);
    }
    TOwned df = Column(d), nn = Scalar(n);
    mxArray* guess = mxCreateCellMatrix(1, 3);
    mxSetCell(guess, 0, mxDuplicateArray(Row(tm)));
    mxSetCell(guess, 1, mxDuplicateArray(Row(TVec(tm.size(), 1.0))));
    mxSetCell(guess, 2, mxDuplicateArray(Row(TVec(tm.size(), 1.0 / static_cast<double>(tm.size())))));
    TOwned g(Kept(guess));
    const auto out = Call("FitEval", 4, {p[1], p[2], temps, flors, df, nn, g, p[0]});
    TEval e;
    e.NumMelts = mxGetScalar(out[1]);
    e.NGroups = mxGetScalar(out[2]);
    e.Score = ValuesOf(out[3]);
    e.Fit = ValuesOf(mxGetCell(out[0], 3));
    // The score is the typing of data and fit under the parameters' window and thresholds.
    TOwned both = Matrix(t.size(), 2, Join({ValuesOf(p[2]), e.Fit})), call = Row({0, 0}), none = Empty();
    mxArray* tr = mxGetField(p[0], 0, "TRange");
    TOwned th(Kept(mxDuplicateArray(mxGetField(p[0], 0, "Threshold1")))), rs = Scalar(0), sens = Scalar(1);
    std::vector<mxArray*> o(4, nullptr);
    std::vector<mxArray*> in = {temps, both, call, none, none, tr, th, rs, sens};
    mclFeval("MeltTyper_Interface", 2, o.data(), 9, in.data());
    TOwned info(Kept(o[0])), groups(Kept(o[1]));
    const TVec v = ValuesOf(info);
    EXPECT_EQ(mxGetScalar(groups), e.NGroups);
    if (v.size() == 6) {
        const double want = e.NGroups == 1 ? std::min(v[2], v[3]) : 1 - std::max(v[4], v[5]);
        EXPECT_EQ(e.Score, (TVec{want}));
    }
    return e;
}

TEST_F(MeltTypingFitEval, OneGroupScoresTheLowerSimilarityAndSeparateGroupsScoreLow) {
    const TVec t = Axis(60, 95, 128);
    const TVec two = Melt(t, {72, 84}, {0.5, 0.5}, 0.8);
    const TEval good = Evaluate(Lib, t, two, 2, {(72 - 60) / 35.0, (84 - 60) / 35.0});
    EXPECT_EQ(good.NGroups, 1);
    ASSERT_EQ(good.Score.size(), 1u);
    EXPECT_GT(good.Score[0], 0.9);
    const TEval poor = Evaluate(Lib, t, two, 1, {(78 - 60) / 35.0});
    ASSERT_EQ(poor.Score.size(), 1u);
    EXPECT_EQ(poor.NGroups, 2); // a one-transition fit of two transitions is a group of its own
    EXPECT_LT(poor.Score[0], good.Score[0]);
}

TEST_F(MeltTypingFitEval, ValidationMayKeepFewerPeaksThanAsked) {
    const TVec t = Axis(60, 95, 128);
    const TVec one = Melt(t, {78}, {1}, 0.8);
    const TEval e = Evaluate(Lib, t, one, 3, {(70 - 60) / 35.0, (78 - 60) / 35.0, (86 - 60) / 35.0});
    EXPECT_LT(e.NumMelts, 3);
    EXPECT_EQ(e.Score.size(), 1u);
}

// ---- the Tm-value check

using MeltTypingValidate = TLibFixture;

struct TValidated {
    TVec Accepted, Rejected;
};

TValidated Validate(const TVec& t, const std::vector<TVec>& fits, const std::vector<TVec>& data, const TVec& stdFit,
                    double stdError, const std::vector<TVec>& tms, const TVec& stdTms, double tmThreshold,
                    const TVec& grouped) {
    const std::size_t G = fits.size(), P = stdTms.size();
    TOwned temps = Column(t), fit = Matrix(t.size(), G, Join(fits)), fl = Matrix(t.size(), G, Join(data)),
           sf = Column(stdFit), se = Scalar(stdError), st = Row(stdTms), th = Scalar(tmThreshold), g = Row(grouped);
    const mwSize dims[3] = {1, P, G};
    mxArray* sm = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
    const TVec all = Join(tms);
    std::memcpy(mxGetPr(sm), all.data(), all.size() * sizeof(double));
    TOwned s(Kept(sm));
    const auto out = Call("ValidateTmValues", 2, {temps, fit, fl, sf, se, s, st, th, g});
    return {ValuesOf(out[0]), ValuesOf(out[1])};
}

TEST_F(MeltTypingValidate, EachTestRejectsOnItsOwn) {
    const TVec t = Axis(60, 95, 128);
    const TVec fit = Melt(t, {78}, {1}), other = Melt(t, {88}, {1}, 0.6);
    TVec wobbly = fit;
    wobbly[60] += 0.2; // one row far from the fit
    struct TCase {
        const char* What;
        TVec Fit, Data, Tm;
        bool Rejected;
    };
    const TCase cases[] = {
        {"alike", fit, fit, {78.2}, false},
        {"Tm exactly at the threshold", fit, fit, {81}, false},
        {"Tm beyond the threshold", fit, fit, {81.01}, true},
        {"fit in another group than the standard", other, other, {78}, true},
        {"fit unlike its data", fit, other, {78}, true},
        {"one row beyond 1.5 errors", fit, wobbly, {78}, true},
    };
    for (const TCase& c : cases) {
        const TValidated v = Validate(t, {fit, c.Fit}, {fit, c.Data}, fit, 0.1, {{78}, c.Tm}, {78}, 3, {7, 9});
        EXPECT_EQ(v.Accepted, c.Rejected ? TVec{7} : (TVec{7, 9})) << c.What;
        EXPECT_EQ(v.Rejected, c.Rejected ? TVec{9} : TVec{}) << c.What;
    }
}

TEST_F(MeltTypingValidate, OrderAndRepeatsAndTheFailedGroupTest) {
    const TVec t = Axis(60, 95, 128);
    const TVec fit = Melt(t, {78}, {1}), other = Melt(t, {88}, {1}, 0.6);
    // Sample 5 fails three tests and is listed once; the accepted come in rising order.
    const TValidated v = Validate(t, {fit, other, fit}, {fit, fit, fit}, fit, 0.1, {{78}, {90}, {78}}, {78}, 3,
                                  {12, 5, 3});
    EXPECT_EQ(v.Accepted, (TVec{3, 12}));
    EXPECT_EQ(v.Rejected, (TVec{5}));
    // The first three degrees never enter the typing: a difference only there rejects nothing but the error test.
    TVec early = fit;
    for (std::size_t i = 0; i < 10; ++i) early[i] += 0.05;
    const TValidated e = Validate(t, {early}, {early}, fit, 0.1, {{78}}, {78}, 3, {1});
    EXPECT_EQ(e.Accepted, (TVec{1}));
    // A failed group typing leaves no standard's row: the error leaves the routine.
    const TVec flat(128, 0.0);
    EXPECT_NE(ErrorOf([&] { Validate(Axis(60, 61, 128), {flat}, {flat}, flat, 0.1, {{78}}, {78}, 3, {1}); }), "");
}

// ---- the presence call

using MeltTypingPresence = TLibFixture;

struct TPresence {
    TVec Flag, Dist, Score;
};

TPresence Presence(const TVec& t, const std::vector<TVec>& curves, mxArray* chemistry, int inputs = 7) {
    TOwned temps = Column(t), flors = Matrix(t.size(), curves.size(), Join(curves)), noise = Scalar(0.001),
           count = Scalar(static_cast<double>(curves.size()));
    std::vector<mxArray*> in = {temps, flors, temps, flors, noise, chemistry, count};
    if (inputs == 4) in = {temps, flors, noise, count};
    const auto out = Call("MeltDetectorInterface", 3, in);
    return {ValuesOf(out[0]), ValuesOf(out[1]), ValuesOf(out[2])};
}

TEST_F(MeltTypingPresence, ChemistryTableLetterCaseAndTheFourInputCall) {
    const TVec t = Axis(60, 95, 128);
    std::vector<TVec> curves = {Melt(t, {78}, {1}), Melt(t, {70}, {0.3}, 2), TVec(128, 0.0)};
    for (double& v : curves[2]) v = 0.5;
    for (std::size_t i = 0; i < 128; ++i) curves[2][i] -= 0.002 * static_cast<double>(i);
    TOwned normal = Text("Normal");
    const TPresence n = Presence(t, curves, normal);
    ASSERT_EQ(n.Flag.size(), 3u);
    EXPECT_EQ(n.Flag[0], 0);
    EXPECT_EQ(n.Flag[2], 1);
    // A negative score threshold of 0.4 against 0.96: the call follows the table.
    const double s = n.Score[1];
    TOwned restriction = Text("DyvoraPlus_Restriction"), dyvora = Text("DyvoraPlus");
    const TPresence r = Presence(t, curves, restriction), d = Presence(t, curves, dyvora);
    EXPECT_EQ(r.Score, d.Score); // the thresholds decide, not the scores
    if (s > 0.4 && s < 0.96) {
        EXPECT_NE(r.Flag[1], d.Flag[1]);
    }
    // Letter case counts: "normal" takes the last row, which equals "Normal".
    TOwned lower = Text("normal"), scanning = Text("Scanning"), other = Text("Anything");
    EXPECT_EQ(Presence(t, curves, lower).Flag, n.Flag);
    EXPECT_EQ(Presence(t, curves, other).Flag, n.Flag);
    EXPECT_EQ(Presence(t, curves, scanning).Score, n.Score);
    TOwned sybrLower = Text("sybr"), sybr = Text("SYBR");
    EXPECT_EQ(Presence(t, curves, sybrLower).Flag, n.Flag);
    const TPresence y = Presence(t, curves, sybr);
    EXPECT_EQ(y.Flag.size(), 3u);
    EXPECT_EQ(y.Flag[2], 1);
    // The standards' analysis calls it with four inputs: the missing chemistry empties all three outputs.
    // Empty wells: no melting transition.
    EXPECT_EQ(Presence(t, {TVec(128, 0.0), TVec(128, 0.0)}, normal).Flag, (TVec{1, 1}));
    const TPresence four = Presence(t, curves, nullptr, 4);
    EXPECT_TRUE(four.Flag.empty());
    EXPECT_TRUE(four.Dist.empty());
    EXPECT_TRUE(four.Score.empty());
}

// ---- Octave transcriptions (tests/data/make_melttyping_reference.m)

const std::map<std::string, TnTest::TArrayRef>& Octave() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "melttyping_reference.txt"));
    return refs;
}
const TVec& Want(const std::string& name) {
    const auto it = Octave().find(name);
    if (it == Octave().end()) throw std::runtime_error("no reference value " + name);
    return it->second.Values;
}
std::vector<TVec> ColumnsOf(const TVec& v, std::size_t m) {
    std::vector<TVec> c;
    for (std::size_t k = 0; k + m <= v.size(); k += m) c.emplace_back(v.begin() + static_cast<long>(k), v.begin() + static_cast<long>(k + m));
    return c;
}
void ExpectAbs(const TVec& got, const TVec& want, double tol, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}
// Group numbers exact, scores and resolutions to 1e-4.
void ExpectInfo(const TTyped& x, const TVec& want, const std::string& what) {
    ASSERT_EQ(x.Info.size(), want.size()) << what;
    const std::size_t S = want.size() / 3;
    for (std::size_t s = 0; s < S; ++s) {
        EXPECT_EQ(x.Info[s], want[s]) << what << " sample " << s + 1;
        EXPECT_NEAR(x.Info[s + S], want[s + S], 1e-4) << what << " sample " << s + 1;
        EXPECT_NEAR(x.Info[s + 2 * S], want[s + 2 * S], 1e-4) << what << " sample " << s + 1;
    }
}

using MeltTypingOctave = TLibFixture;

TEST_F(MeltTypingOctave, GroupingAndStandardChoice) {
    const TVec t = Want("T");
    const std::vector<TVec> norm = ColumnsOf(Want("group_F"), 128);
    const TVec cases = Want("group_cases");
    const std::size_t n = cases.size() / 4;
    for (std::size_t c = 0; c < n; ++c) {
        const std::string k = "group_" + std::to_string(c + 1) + "_";
        TOwned tt = Column(t), f = Matrix(128, norm.size(), Join(norm)), range = Row({11, 110}), shift = Scalar(3),
               th = Scalar(cases[c]), rs = Scalar(cases[c + n]), mn = Scalar(cases[c + 2 * n]),
               mx = Scalar(cases[c + 3 * n]), sf = Scalar(3.5);
        const auto out = Call("GroupCurves", 4, {tt, f, range, shift, th, rs, mn, mx, sf});
        EXPECT_EQ(ValuesOf(out[3]), Want(k + "StdSet")) << k;
        ExpectAbs(ValuesOf(out[1]), Want(k + "PSM"), 1e-9, k + "PSM");
        ExpectAbs(ValuesOf(out[2]), Want(k + "NegScore"), 1e-9, k + "NegScore");
    }
    const TVec d = Want("choose_D");
    TOwned cl = Row(Want("choose_clusters")), ng = Scalar(3), dm = Matrix(9, 9, d), sm = Matrix(9, 9, Want("choose_S"));
    const auto out = Call("ChooseStds", 2, {cl, ng, dm, sm});
    EXPECT_EQ(ValuesOf(out[0]), Want("choose_StdSet"));
    ASSERT_EQ(ValuesOf(out[1]).size(), 1u);
    EXPECT_NEAR(ValuesOf(out[1])[0], Want("choose_MaxSimilarity")[0], 1e-9 * Want("choose_MaxSimilarity")[0] + 1e-300);
}

TEST_F(MeltTypingOctave, TypingWithAndWithoutStandards) {
    const TVec t = Want("T");
    const std::vector<TVec> curves = ColumnsOf(Want("F"), 128);
    const TVec call = Want("typing_call"), cases = Want("typing_cases");
    const std::size_t n = cases.size() / 3;
    for (std::size_t c = 0; c < n; ++c) {
        const std::string k = "typing_" + std::to_string(c + 1) + "_";
        const TTyped x = Type(t, curves, call, {62, 93}, cases[c + n], cases[c + 2 * n], cases[c]);
        ASSERT_TRUE(x.ErrMsg.empty()) << k << x.ErrMsg;
        ExpectInfo(x, Want(k + "SampleInfo"), k);
        EXPECT_EQ(x.NGroups, Want(k + "NGroups")[0]) << k;
        EXPECT_EQ(x.StdSet, Want(k + "StdSet")) << k;
    }
    const TVec stdT = Want("std_T");
    const std::vector<TVec> stds = ColumnsOf(Want("std_F"), stdT.size());
    const std::vector<std::vector<TVec>> sets = {{stds[0], stds[1], stds[2]},
                                                 {stds[2], stds[0], stds[1]},
                                                 {stds[0], stds[0], stds[1], stds[2]}};
    for (std::size_t c = 0; c < sets.size(); ++c) {
        const std::string k = "std_" + std::to_string(c + 1) + "_";
        const TTyped x = Type(t, curves, call, {62, 93}, 0.7, 0, 3, sets[c], stdT);
        ASSERT_TRUE(x.ErrMsg.empty()) << k << x.ErrMsg;
        ExpectInfo(x, Want(k + "SampleInfo"), k);
        EXPECT_EQ(x.NGroups, Want(k + "NGroups")[0]) << k;
    }
}

TEST_F(MeltTypingOctave, FitScoresAndTheTmValueCheck) {
    const TVec t = Want("T");
    const TVec data = Want("fit_data");
    const std::vector<TVec> fits = ColumnsOf(Want("fit_curves"), 128);
    const TVec want = Want("fit_scores");
    for (std::size_t k = 0; k < fits.size(); ++k) {
        const TTyped x = Type(t, {data, fits[k]}, {0, 0}, {63, 95}, 0.72, 0, 1);
        ASSERT_EQ(x.Info.size(), 6u);
        const double score = x.NGroups == 1 ? std::min(x.Score(0), x.Score(1))
                                            : 1 - std::max(x.Resolution(0), x.Resolution(1));
        EXPECT_NEAR(score, want[k], 1e-4) << "fit " << k + 1;
    }
    const std::vector<TVec> fit = ColumnsOf(Want("validate_fit"), 128), fl = ColumnsOf(Want("validate_data"), 128);
    const TVec tm = Want("validate_tm");
    const std::vector<TVec> tms = ColumnsOf(tm, 2);
    const TValidated v = Validate(t, fit, fl, Want("validate_std"), 0.1, tms, Want("validate_stdtm"), 3,
                                  Want("validate_grouped"));
    EXPECT_EQ(v.Accepted, Want("validate_accepted"));
    EXPECT_EQ(v.Rejected, Want("validate_rejected"));
}

// ---- the public melting curves, resampled to 128 points over their span

struct TPublicMelts {
    TVec Grid;
    std::vector<TVec> Curves;
};

TPublicMelts ReadPublicMelts(const std::string& file, double from = -1e300) {
    const TnTest::TPlateCurves plate = TnTest::ReadPlateCurves(file);
    TVec temps;
    std::istringstream in(TnTest::ReadFile(file));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        if (!line.empty()) temps.push_back(std::strtod(line.c_str(), nullptr));
    TPublicMelts m;
    m.Grid = Axis(std::max(temps.front(), from), temps.back(), 128);
    for (const TVec& y : plate.Curves) {
        TVec r(128);
        std::size_t k = 0;
        for (std::size_t i = 0; i < 128; ++i) {
            while (k + 2 < temps.size() && temps[k + 1] < m.Grid[i]) ++k;
            const double u = (m.Grid[i] - temps[k]) / (temps[k + 1] - temps[k]);
            r[i] = y[k] + u * (y[k + 1] - y[k]);
        }
        m.Curves.push_back(r);
    }
    return m;
}

using MeltTypingPublic = TLibFixture;

TEST_F(MeltTypingPublic, ReplicatesFormOneGroupAndAreCalledPresent) {
    // C317 starts at 50 degrees: over its whole span the long flat start reads as background in 8 of its wells,
    // so its presence is judged from 70 degrees on, as the scanning normalisation hands curves to the call.
    struct TSet {
        const char* File;
        double PresenceFrom;
    };
    for (const TSet& set : {TSet{"C317.melt.hr.tsv", 70}, TSet{"VIMCFX96_meltcurve.tsv", -1e300}}) {
        const char* name = set.File;
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        const TPublicMelts m = ReadPublicMelts(file);
        ASSERT_EQ(m.Curves.size(), 96u) << name;
        const TVec range = {m.Grid.front(), m.Grid.back()};
        const TTyped x = Type(m.Grid, m.Curves, TVec(96, 0.0), range, 0.7, 0, 3);
        ASSERT_TRUE(x.ErrMsg.empty()) << name << " " << x.ErrMsg;
        std::map<double, int> sizes;
        for (std::size_t s = 0; s < 96; ++s) ++sizes[x.Group(s)];
        int largest = 0;
        for (const auto& [g, n] : sizes)
            if (g > 0) largest = std::max(largest, n);
        EXPECT_GE(largest, 90) << name << ": " << x.NGroups << " groups";
        RecordProperty(std::string(name) + " largest group", largest);
        RecordProperty(std::string(name) + " groups", static_cast<int>(x.NGroups));
        // A curve of two transitions 15 degrees apart, over the replicate's own levels, is a group of its own.
        const TVec& rep = m.Curves[0];
        const double hi = *std::max_element(rep.begin(), rep.end()), lo = *std::min_element(rep.begin(), rep.end());
        const double mid = (m.Grid.front() + m.Grid.back()) / 2;
        TVec two = Melt(m.Grid, {mid - 7.5, mid + 7.5}, {0.5, 0.5}, 0.7);
        for (double& v : two) v = lo + (hi - lo) * v;
        const TTyped pair = Type(m.Grid, {rep, two}, {0, 0}, range, 0.7, 0, 3);
        EXPECT_EQ(pair.NGroups, 2) << name;
        // Every replicate carries a melting transition.
        TOwned normal = Text("Normal");
        const TPublicMelts judged = ReadPublicMelts(file, set.PresenceFrom);
        const TPresence p = Presence(judged.Grid, judged.Curves, normal);
        ASSERT_EQ(p.Flag.size(), 96u) << name;
        for (std::size_t w = 0; w < 96; ++w) EXPECT_EQ(p.Flag[w], 0) << name << " well " << w;
    }
}

// One well of a public plate broken at a time (a NaN or an infinite value, NaN only, a spike; the first, one in
// the middle, the last): nothing is thrown, no error text; a curve holding a value that is no number is negative
// (-3) before the grouping, a spiked one a group of its own, and every other well's row is the clean run's to the
// last bit, with the clean run's representative.
TEST_F(MeltTypingPublic, OneBrokenWellChangesNoOtherWell) {
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const TPublicMelts m = ReadPublicMelts(TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name));
        const TVec range = {m.Grid.front(), m.Grid.back()};
        const std::size_t k = m.Curves.size();
        const TTyped clean = Type(m.Grid, m.Curves, TVec(k, 0.0), range, 0.7, 0, 3);
        ASSERT_EQ(clean.ErrMsg, "") << name;
        ASSERT_EQ(clean.S, k);
        for (const TnTest::TMeltBreak& b : TnTest::MeltBreaks())
            for (const std::size_t w : TnTest::WellsToBreak(k)) {
                SCOPED_TRACE(std::string(name) + ", well " + std::to_string(w + 1) + " with " + b.Name);
                std::vector<TVec> curves = m.Curves;
                curves[w] = TnTest::BrokenCurve(m.Curves[w], b.Kind);
                TTyped r;
                EXPECT_NO_THROW(r = Type(m.Grid, curves, TVec(k, 0.0), range, 0.7, 0, 3));
                EXPECT_EQ(r.ErrMsg, "");
                ASSERT_EQ(r.S, k);
                for (std::size_t s = 0; s < k; ++s) {
                    if (s == w) continue;
                    const double was[3] = {clean.Group(s), clean.Score(s), clean.Resolution(s)},
                                 is[3] = {r.Group(s), r.Score(s), r.Resolution(s)};
                    EXPECT_TRUE(TnTest::SameBits(was, is, 3)) << "well " << s + 1;
                }
                ASSERT_FALSE(r.StdSet.empty());
                EXPECT_EQ(r.StdSet[0], clean.StdSet[0]);
                if (b.Kind == TnTest::EMeltBreak::Spike)
                    EXPECT_GE(r.Group(w), 2);
                else
                    EXPECT_EQ(r.Group(w), -3);
            }
    }
}

} // namespace MeltTypingTests
