// The first-generation Tm calling of libMeltGenotyper2.so, loaded by file name: the melt-curve analysis on curves
// built from the peak model (one and two transitions, a shoulder, both chemistries, seeded noise) and its
// decisions, the block analysis and the entry's blocks and error texts, the Tm steps of melt genotyping on this
// Tm calling, the melt-genotyping entry end to end and the public melting curves.

#include "algorithms/meltgenotyper2/TmCallSteps.h"
#include "algorithms/meltgenotyper2/TransitionRows.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/BrokenWells.h"
#include "platform/testsupport/OneCore.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace MeltTmCallingTests {

using TVec = std::vector<double>;
using TAnalysis = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TFinder = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                             mxArray*);
using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                            mxArray*, mxArray*);
using TGlobal = mxArray* (*)(const char*, mxArray*);

TVec Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}
std::vector<mwSize> Dims(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}
mxArray* Matrix(std::size_t m, std::size_t n, const TVec& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
mxArray* Row(const TVec& v) { return Matrix(1, v.size(), v); }
mxArray* Column(const TVec& v) { return Matrix(v.size(), 1, v); }
std::string Text(const mxArray* a) {
    char* s = a && mxIsChar(a) ? mxArrayToString(a) : nullptr;
    std::string v = s ? s : "";
    mxFree(s);
    return v;
}

TVec Grid(double lo = 60, double hi = 95) {
    TVec t(128);
    for (int i = 0; i < 128; ++i) t[static_cast<std::size_t>(i)] = lo + (hi - lo) * i / 127;
    return t;
}

struct TTransition {
    double Tm, Width, Share;
};

// A melt curve from the peak model: sloped baselines weighted by the melted fraction of logistic transitions,
// seeded noise; SYBR curves carry a decaying background at the cold end.
TVec Curve(const std::vector<TTransition>& tr, const TVec& T, unsigned seed, double noise, bool sybr = false) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> n(0.0, 1.0);
    TVec f(T.size());
    for (std::size_t j = 0; j < T.size(); ++j) {
        double melt = 0;
        for (const auto& t : tr) melt += t.Share / (1 + std::exp(-(T[j] - t.Tm) / (0.5 * t.Width)));
        const double upper = 1.0 - 0.004 * (T[j] - T.front()), lower = 0.05 - 0.001 * (T[j] - T.front());
        f[j] = upper * (1 - melt) + lower * melt + noise * n(gen);
        if (sybr) f[j] += 0.3 * std::exp(-(T[j] - T.front()) / 4.0);
    }
    return f;
}

TVec Derivative(const TVec& f, const TVec& T) {
    const std::size_t m = f.size();
    TVec d(m);
    for (std::size_t r = 1; r + 1 < m; ++r) d[r] = (f[r + 1] - f[r - 1]) / (T[r + 1] - T[r - 1]);
    d[0] = d[1];
    d[m - 1] = d[m - 2];
    return d;
}

class MeltTmCalling : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Lib = std::make_unique<TnTest::TAlgorithmLibrary>("MeltGenotyper2");
        // The library's globals made once: the analyses replace their values, and the tests count arrays.
        const auto global = Lib->Get<TGlobal>("TnLibraryGlobal");
        for (const char* g : {"F", "Fapprox", "Fback", "MaxAnneal", "NumStdDev", "SYBRSettings", "T", "Tau", "TmFlag",
                              "TmSpecified", "UseCMeltPeakTm", "WindowSize", "WindowSize2", "cps2ndDer", "cpsComplete",
                              "cpsIncomplete", "cpsNegative", "cpsPunt", "cpsUnknown", "numFunEvals"}) {
            mxArray* zero = mxCreateDoubleMatrix(1, 1, mxREAL);
            mxDestroyArray(global(g, zero));
            mxDestroyArray(zero);
        }
    }
    static void TearDownTestSuite() { Lib.reset(); }
    void SetUp() override {
        Live = mclLiveArrayCount();
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        mlfRestorePreviousContext(0, 0);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    long Live = 0;

public:
    template <class F> static F Entry(const char* name) { return Lib->Get<F>(name); }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
};

struct TOne {
    double N;
    TVec Resampled, Results;
};

TOne Analyse(const TVec& T, const TVec& f, double noise, double method, bool sybr) {
    const auto a = MeltTmCalling::Lib->Get<TAnalysis>("mlfMeltCurveAnalysis");
    mxArray *rd = nullptr, *rs = nullptr;
    mxArray* n = a(&rd, &rs, Column(T), Column(f), Column(Derivative(f, T)), mlfScalar(noise), mlfScalar(method),
                   mlfScalar(sybr ? 1 : 0));
    return {mxGetScalar(n), Values(rd), Values(rs)};
}

struct TCall {
    TVec Results, NumMelts, CallOut;
    std::vector<mwSize> Dims;
    std::string ErrMsg;
};

void Columns(const std::vector<TVec>& curves, const TVec& T, TVec& f, TVec& d) {
    for (const auto& c : curves) {
        f.insert(f.end(), c.begin(), c.end());
        const TVec dc = Derivative(c, T);
        d.insert(d.end(), dc.begin(), dc.end());
    }
}

TCall CallTms(const TVec& T, const std::vector<TVec>& curves, const TVec& noise, const TVec& call, double maxPeaks,
              const char* chemistry, double maxSamples = -1) {
    TVec f, d;
    Columns(curves, T, f, d);
    const std::size_t S = curves.size();
    mxArray *num = nullptr, *co = nullptr, *e = nullptr;
    mxArray* r = MeltTmCalling::Entry<TEntry>("mlfTmCalling_Interface")(
        &num, &co, &e, Column(T), Matrix(T.size(), S, f), Matrix(T.size(), S, d), Row(noise), Row(call),
        mlfScalar(maxPeaks), mxCreateString(chemistry), mlfScalar(maxSamples));
    return {Values(r), Values(num), Values(co), Dims(r), Text(e)};
}

TCall FindTms(const TVec& T, const std::vector<TVec>& curves, const TVec& noise, const TVec& call, double maxPeaks,
              const char* chemistry, double roughness = 0) {
    TVec f, d;
    Columns(curves, T, f, d);
    for (std::size_t k = 0; k < d.size(); ++k) d[k] += (k % 2 ? roughness : -roughness);
    const std::size_t S = curves.size();
    mxArray *num = nullptr, *co = nullptr, *e = nullptr;
    mxArray* r = MeltTmCalling::Entry<TFinder>("mlfFastTmFinder")(&num, &co, &e, Column(T), Matrix(T.size(), S, f),
                                                                  Matrix(T.size(), S, d), Row(noise), Row(call),
                                                                  mlfScalar(maxPeaks), mxCreateString(chemistry));
    return {Values(r), Values(num), Values(co), Dims(r), Text(e)};
}

double Global(const char* name) {
    mxArray* v = MeltTmCalling::Entry<TGlobal>("TnLibraryGlobal")(name, nullptr);
    const double x = mxIsEmpty(v) ? NAN : mxGetScalar(v);
    mxDestroyArray(v);
    return x;
}

struct TModelCase {
    std::vector<TTransition> Tr;
    bool Sybr;
    double Noise;
    std::size_t Peaks;
};

TEST_F(MeltTmCalling, ModelCurvesGiveTheirPeaksWithinATenthOfADegree) {
    const TVec T = Grid();
    const std::vector<TModelCase> cases = {
        {{{78, 1.0, 1.0}}, false, 0, 1},
        {{{70, 0.9, 1.0}}, false, 0, 1},
        {{{72, 1.0, 0.5}, {84, 1.0, 0.5}}, false, 0, 2},
        {{{80, 1.0, 1.0}}, true, 0, 1},
        {{{78, 1.0, 1.0}}, false, 2e-6, 1},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TModelCase& c = cases[i];
        SCOPED_TRACE(i);
        const TOne o = Analyse(T, Curve(c.Tr, T, static_cast<unsigned>(11 + i), c.Noise, c.Sybr), c.Noise, 6, c.Sybr);
        ASSERT_EQ(o.N, static_cast<double>(c.Peaks));
        TVec tms;
        for (std::size_t p = 0; p < c.Peaks; ++p) tms.push_back(o.Results[5 * p]);
        std::sort(tms.begin(), tms.end());
        for (std::size_t p = 0; p < c.Peaks; ++p) {
            EXPECT_NEAR(tms[p], c.Tr[p].Tm, 0.1) << "peak " << p;
            EXPECT_GT(o.Results[5 * p + 1], 0);
            EXPECT_GT(o.Results[5 * p + 2], 0);
            EXPECT_GT(o.Results[5 * p + 3], 0);
        }
        ASSERT_EQ(o.Resampled.size(), 4 * T.size());
        EXPECT_EQ(TVec(o.Resampled.begin(), o.Resampled.begin() + 128), T);
    }
    // A shoulder beside the main transition: the main peak found where it is.
    const TOne sh = Analyse(T, Curve({{78, 1.0, 0.8}, {81, 1.0, 0.2}}, T, 5, 0), 0, 6, false);
    ASSERT_GE(sh.N, 1);
    EXPECT_NEAR(sh.Results[0], 78, 0.3);
}

using TAbandon = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*);

TEST_F(MeltTmCalling, AnalysisDecisions) {
    const TVec T = Grid();
    // At most two peaks: the search starts at one peak and a three-transition curve keeps at most two.
    const TOne m2 = Analyse(T, Curve({{78, 1.0, 1.0}}, T, 1, 0), 0, 2, false);
    EXPECT_EQ(m2.N, 1);
    EXPECT_NEAR(m2.Results[0], 78, 0.1);
    const TOne three = Analyse(T, Curve({{68, 0.8, 0.3}, {76, 0.9, 0.35}, {86, 0.9, 0.35}}, T, 1, 0), 0, 2, false);
    EXPECT_LE(three.N, 2);
    for (std::size_t p = 2; p < 6; ++p) EXPECT_EQ(three.Results[5 * p], 0);
    // A fit whose derivative misses the data by more than half the melt peak is replaced by the direct estimate.
    const TVec missed = Curve({{72, 1.0, 0.5}, {84, 1.0, 0.5}}, T, 16, 2e-6);
    const TOne a = Analyse(T, missed, 2e-6, 6, false);
    mxArray *rd = nullptr, *rs = nullptr;
    mxArray* n = Entry<TAbandon>("mlfAbandonFit")(&rd, &rs, Column(T), Column(missed), Column(Derivative(missed, T)), mlfScalar(0));
    EXPECT_EQ(a.N, mxGetScalar(n));
    EXPECT_EQ(a.Results, Values(rs));
    EXPECT_EQ(a.Resampled, Values(rd));
}

TEST_F(MeltTmCalling, MoreCandidatesThanPlacesStartFromTheLargest) {
    const TVec T = Grid();
    // A rough curve gives the search more candidates than places (at two peaks and at six): the fit starts from the
    // largest shares of the fall and finds the transition, with no noise added (the same answer every time, for
    // every noise level, also 0 or not finite).
    const TVec rough = Curve({{78, 1.0, 1.0}}, T, 3, 0.002);
    for (double method : {2.0, 6.0})
        for (double noise : {0.002, 0.0, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
            SCOPED_TRACE(noise);
            SCOPED_TRACE(method);
            const TOne o = Analyse(T, rough, noise, method, false);
            ASSERT_EQ(o.N, 1);
            EXPECT_NEAR(o.Results[0], 78, 0.1);
            EXPECT_GT(o.Results[3], 0);
            const TOne again = Analyse(T, rough, noise, method, false);
            EXPECT_EQ(again.Results, o.Results);
            EXPECT_EQ(again.Resampled, o.Resampled);
            ASSERT_EQ(o.Resampled.size(), 512u);
            EXPECT_EQ(TVec(o.Resampled.begin() + 128, o.Resampled.begin() + 256), rough);
        }
    // A rising curve is not fitted at all.
    TVec rising = Curve({{78, 1.0, 1.0}}, T, 3, 0);
    std::reverse(rising.begin(), rising.end());
    EXPECT_EQ(Analyse(T, rising, 0.001, 6, false).N, 0);
}

// One bad well among good ones, asking for six peaks and for two: a smooth weak peak and a flat curve, which
// give the start-value search fewer candidates than places, a curve of NaN and one whose readings break off
// (a run of NaN) have no peak and are called negative; every other well keeps its Tm, and no text.
TEST_F(MeltTmCalling, EveryOtherWellKeepsItsTmsBesideABadOne) {
    const TVec T = Grid();
    std::vector<TVec> plate;
    TVec truth;
    for (unsigned s = 0; s < 6; ++s) {
        truth.push_back(77.5 + 0.2 * s);
        plate.push_back(Curve({{truth.back(), 1.0, 1.0}}, T, 20 + s, 0.002, true));
    }
    TVec flat(128), broken = plate[0];
    for (std::size_t j = 0; j < 128; ++j)
        flat[j] = 1.0 - 0.001 * static_cast<double>(j);
    for (std::size_t j = 40; j < 60; ++j)
        broken[j] = std::nan("");
    const std::size_t bad = 3; // the bad well's place on the plate
    const struct {
        const char* What;
        TVec Curve;
    } rows[] = {
        {"weak peak", Curve({{80, 1.0, 0.05}}, T, 0, 0.0, true)},
        {"flat", flat},
        {"NaN", TVec(128, std::nan(""))},
        {"broken off", broken},
    };
    for (const auto& row : rows)
        for (double maxPeaks : {6.0, 2.0}) {
            SCOPED_TRACE(std::string(row.What) + ", " + std::to_string(maxPeaks) + " peaks");
            std::vector<TVec> curves = plate;
            curves.insert(curves.begin() + bad, row.Curve);
            const std::size_t S = curves.size();
            const TCall r = CallTms(T, curves, TVec(S, 0.002), TVec(S, 0.0), maxPeaks, "SYBR");
            EXPECT_EQ(r.ErrMsg, "");
            ASSERT_EQ(r.NumMelts.size(), S);
            ASSERT_EQ(r.CallOut.size(), S);
            ASSERT_EQ(r.Results.size(), 30 * S);
            EXPECT_EQ(r.NumMelts[bad], 0);
            EXPECT_EQ(r.CallOut[bad], 1);
            for (std::size_t w = 0; w < S; ++w) {
                if (w == bad) continue;
                const std::size_t g = w < bad ? w : w - 1;
                EXPECT_EQ(r.CallOut[w], 0) << "well " << w + 1;
                ASSERT_GE(r.NumMelts[w], 1) << "well " << w + 1;
                std::size_t tallest = 0;
                for (std::size_t p = 1; p < static_cast<std::size_t>(r.NumMelts[w]); ++p)
                    if (r.Results[30 * w + 5 * p + 3] > r.Results[30 * w + 5 * tallest + 3]) tallest = p;
                EXPECT_NEAR(r.Results[30 * w + 5 * tallest], truth[g], 0.3) << "well " << w + 1;
            }
        }
}

TEST_F(MeltTmCalling, KnownMeltShapeHoldsItsTmValuesWithTheFileAndIsFittedWithout) {
    const TVec T = Grid();
    const TVec two = Curve({{72, 1.0, 0.5}, {84, 1.0, 0.5}}, T, 1, 0);
    const TOne fitted = Analyse(T, two, 0, 6, false);
    ASSERT_EQ(fitted.N, 2);
    EXPECT_NEAR(fitted.Results[0], 72, 0.1);
    EXPECT_NEAR(fitted.Results[5], 84, 0.1);
    // A file of known shapes made here: every shape is this curve, known with its transitions at 73 and 85.
    TnTest::TempFolder folder;
    {
        std::vector<float> block;
        for (int s = 0; s < 94; ++s)
            for (double v : two) block.push_back(static_cast<float>(v));
        for (int k = 0; k < 6; ++k)
            for (int s = 0; s < 94; ++s)
                block.push_back(k == 0 ? static_cast<float>((73 - 60) / 35.0) : k == 1 ? static_cast<float>((85 - 60) / 35.0) : NAN);
        std::ofstream out(folder.Path() / "KnownMeltParams.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * sizeof(float)));
    }
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    const TOne known = Analyse(T, two, 0, 6, false);
    // SYBR curves never look the shapes up.
    const TOne sybr = Analyse(T, two, 0, 6, true);
    std::filesystem::current_path(here);
    ASSERT_GE(known.N, 1);
    EXPECT_NEAR(known.Results[0], 73, 1e-4);
    if (known.N == 2) { EXPECT_NEAR(known.Results[5], 85, 1e-4); }
    EXPECT_NE(sybr.Results[0], known.Results[0]);
}

TEST_F(MeltTmCalling, BlockAnalysisGroupsCleansUpAndCalls) {
    const TVec T = Grid();
    const TVec one = Curve({{78, 1.0, 1.0}}, T, 1, 0), two = Curve({{72, 1.0, 0.5}, {84, 1.0, 0.5}}, T, 2, 0);
    // All negative: nothing analysed.
    TCall r = FindTms(T, {one, two}, {0, 0}, {1, 1}, 6, "Normal");
    EXPECT_EQ(r.ErrMsg, "");
    EXPECT_EQ(r.Results, TVec(60, 0.0));
    EXPECT_EQ(r.NumMelts, (TVec{0, 0}));
    EXPECT_EQ(r.CallOut, (TVec{1, 1}));
    // Replicates of two kinds, a negative and a flat curve (no peak: called negative).
    const std::vector<TVec> plate = {one, Curve({{78, 1.0, 1.0}}, T, 3, 0), two, Curve({{72, 1.0, 0.5}, {84, 1.0, 0.5}}, T, 4, 0),
                                     one, TVec(128, 0.5)};
    r = FindTms(T, plate, TVec(6, 0.0), {0, 0, 0, 0, 1, 0}, 6, "Normal");
    ASSERT_EQ(r.ErrMsg, "");
    ASSERT_EQ(r.Dims, (std::vector<mwSize>{5, 6, 6}));
    EXPECT_EQ(r.NumMelts, (TVec{1, 1, 2, 2, 0, 0}));
    EXPECT_EQ(r.CallOut, (TVec{0, 0, 0, 0, 1, 1}));
    EXPECT_NEAR(r.Results[0], 78, 0.1);
    EXPECT_NEAR(r.Results[30], 78, 0.1);
    EXPECT_NEAR(r.Results[60], 72, 0.1);
    EXPECT_NEAR(r.Results[65], 84, 0.1);
    EXPECT_NEAR(r.Results[95], 84, 0.1);
    // After the clean-up no kept peak has a width, area or height at or below 0, and the pages are left-aligned.
    for (std::size_t s = 0; s < 6; ++s)
        for (std::size_t p = 0; p < 6; ++p) {
            const double* c = &r.Results[30 * s + 5 * p];
            if (p < r.NumMelts[s]) {
                EXPECT_GT(c[1], 0);
                EXPECT_GT(c[2], 0);
                EXPECT_GT(c[3], 0);
            } else {
                EXPECT_EQ(c[0], 0);
            }
        }
    // A noisy positive with a rough derivative is a weak positive; at a noise of exactly 0.1 it is not.
    const TCall weak = FindTms(T, {one}, {0.2}, {0}, 6, "Normal", 0.01);
    const TCall edge = FindTms(T, {one}, {0.1}, {0}, 6, "Normal", 0.01);
    const TCall smooth = FindTms(T, {one}, {0.2}, {0}, 6, "Normal");
    ASSERT_EQ(weak.ErrMsg, "");
    ASSERT_EQ(weak.NumMelts, TVec{1});
    EXPECT_EQ(weak.CallOut, TVec{2});
    EXPECT_EQ(edge.CallOut, TVec{0});
    EXPECT_EQ(smooth.CallOut, TVec{0});
}

TEST_F(MeltTmCalling, EntryCutsRunsIntoBlocksOf96) {
    const TVec T = Grid();
    const TVec one = Curve({{78, 1.0, 1.0}}, T, 1, 0);
    // No samples: one empty pass.
    TCall r = CallTms(T, {}, {}, {}, 6, "Normal");
    EXPECT_EQ(r.ErrMsg, "");
    EXPECT_EQ(r.Dims, (std::vector<mwSize>{5, 6, 0}));
    EXPECT_TRUE(r.NumMelts.empty());
    EXPECT_TRUE(r.CallOut.empty());
    EXPECT_EQ(Global("UseCMeltPeakTm"), 0);
    // 96 and 200 samples (negatives but for one positive per block): blocks analysed on their own.
    for (std::size_t S : {96u, 200u}) {
        SCOPED_TRACE(S);
        std::vector<TVec> curves(S, one);
        TVec call(S, 1.0);
        for (std::size_t b = 0; b < S; b += 96) call[b + 1 < S ? b + 1 : b] = 0;
        r = CallTms(T, curves, TVec(S, 0.0), call, 6, "Normal");
        ASSERT_EQ(r.ErrMsg, "");
        ASSERT_EQ(r.Dims, (std::vector<mwSize>{5, 6, S}));
        for (std::size_t s = 0; s < S; ++s) {
            EXPECT_EQ(r.NumMelts[s], call[s] == 1 ? 0 : 1) << s;
            EXPECT_EQ(r.CallOut[s], call[s] == 1 ? 1 : 0) << s;
            if (call[s] == 0) { EXPECT_NEAR(r.Results[30 * s], 78, 0.1) << s; }
        }
    }
    // An error in the third block (a curve of the wrong length for its noise list) discards the first two.
    std::vector<TVec> curves(200, one);
    TVec noise(199, 0.0);
    r = CallTms(T, curves, noise, TVec(200, 1.0), 6, "Normal");
    EXPECT_EQ(r.ErrMsg.rfind("Error 6100: Matlab Error occured in Genotyping Tm Calculations\r\n", 0), 0u) << r.ErrMsg;
    EXPECT_EQ(std::count(r.ErrMsg.begin(), r.ErrMsg.end(), '\n'), 1);
    EXPECT_TRUE(r.Results.empty() && r.NumMelts.empty() && r.CallOut.empty());
    // Curves not of 128 points end in 6100 too, and so does a peak count without a parameter set.
    r = CallTms(T, {one}, {0}, {0}, 4, "Normal");
    EXPECT_EQ(r.ErrMsg.rfind("Error 6100: ", 0), 0u) << r.ErrMsg;
    const TVec T64 = Grid(60, 95);
    const TVec shortT(T64.begin(), T64.begin() + 64), shortF(one.begin(), one.begin() + 64);
    r = CallTms(shortT, {shortF}, {0}, {0}, 6, "Normal");
    EXPECT_EQ(r.ErrMsg.rfind("Error 6100: ", 0), 0u) << r.ErrMsg;
    EXPECT_TRUE(r.Results.empty());
    // A non-negative sample limit selects the route without a minimiser: the fit fails, 6100; the switch stays set.
    r = CallTms(T, {one}, {0}, {0}, 6, "Normal", 0);
    EXPECT_EQ(Global("UseCMeltPeakTm"), 1);
    EXPECT_EQ(r.ErrMsg.rfind("Error 6100: ", 0), 0u) << r.ErrMsg;
    r = CallTms(T, {one}, {0}, {0}, 6, "Normal", -1);
    EXPECT_EQ(Global("UseCMeltPeakTm"), 0);
    EXPECT_EQ(r.ErrMsg, "");
    EXPECT_EQ(r.NumMelts, TVec{1});
}

TEST_F(MeltTmCalling, BlockMembersRejectedOrWithoutPeakAndAFailedTyping) {
    const TVec T = Grid();
    // Members whose Tm lies more than three degrees from their standard's are analysed alone: every curve ends
    // with its own Tm.
    const std::vector<TVec> shifted = {Curve({{78, 1.0, 1.0}}, T, 1, 0), Curve({{78, 1.0, 1.0}}, T, 2, 0),
                                       Curve({{82.5, 1.0, 1.0}}, T, 3, 0), Curve({{82.5, 1.0, 1.0}}, T, 4, 0)};
    const TCall r = FindTms(T, shifted, TVec(4, 0.0), TVec(4, 0.0), 6, "Normal");
    ASSERT_EQ(r.ErrMsg, "");
    EXPECT_EQ(r.NumMelts, (TVec{1, 1, 1, 1}));
    for (std::size_t s = 0; s < 4; ++s) EXPECT_NEAR(r.Results[30 * s], s < 2 ? 78 : 82.5, 0.1) << s;
    // Rough replicates (more peak candidates than places): each keeps its one transition, called positive.
    std::vector<TVec> rough;
    for (unsigned k = 0; k < 3; ++k) rough.push_back(Curve({{78, 1.0, 1.0}}, T, 20 + k, 0.003));
    const TCall found = FindTms(T, rough, TVec(3, 0.003), TVec(3, 0.0), 6, "Normal");
    ASSERT_EQ(found.ErrMsg, "");
    EXPECT_EQ(found.NumMelts, TVec(3, 1.0));
    EXPECT_EQ(found.CallOut, TVec(3, 0.0));
    for (std::size_t s = 0; s < 3; ++s) EXPECT_NEAR(found.Results[30 * s], 78, 0.1) << s;
    // Rising replicates: their standard ends without a peak, and so does every member (called negative).
    std::vector<TVec> rising;
    for (unsigned k = 0; k < 3; ++k) {
        rising.push_back(Curve({{78, 1.0, 1.0}}, T, 20 + k, 0.003));
        std::reverse(rising.back().begin(), rising.back().end());
    }
    const TCall none = FindTms(T, rising, TVec(3, 0.003), TVec(3, 0.0), 6, "Normal");
    ASSERT_EQ(none.ErrMsg, "");
    EXPECT_EQ(none.NumMelts, TVec(3, 0.0));
    EXPECT_EQ(none.CallOut, TVec(3, 1.0));
    EXPECT_EQ(none.Results, TVec(90, 0.0));
    // A typing that fails (a temperature span too narrow for its window): no groups, every curve analysed alone,
    // the typing's text handed on, also by the entry.
    const TVec narrow = Grid(70, 75);
    const TVec a = Curve({{72.5, 0.3, 1.0}}, narrow, 1, 0), b = Curve({{72.5, 0.3, 1.0}}, narrow, 2, 0);
    const TCall failed = FindTms(narrow, {a, b, a}, TVec(3, 0.0), TVec(3, 0.0), 6, "Normal");
    EXPECT_EQ(failed.ErrMsg, "Matlab error in Genotyping");
    ASSERT_EQ(failed.NumMelts.size(), 3u);
    const std::vector<TVec> narrowPlate = {a, b, a};
    for (std::size_t s = 0; s < 3; ++s) {
        const TOne alone = Analyse(narrow, narrowPlate[s], 0, 6, false);
        EXPECT_EQ(failed.NumMelts[s], alone.N) << s;
        EXPECT_EQ(TVec(failed.Results.begin() + static_cast<std::ptrdiff_t>(30 * s), failed.Results.begin() + static_cast<std::ptrdiff_t>(30 * s + 30)),
                  alone.Results) << s;
    }
    EXPECT_EQ(CallTms(narrow, narrowPlate, TVec(3, 0.0), TVec(3, 0.0), 6, "Normal").ErrMsg, "Matlab error in Genotyping");
}

TEST(MeltTmCallingSteps, CleanUpAndCallAgreeWithOctave) {
    const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "tmcall_steps_reference.txt"));
    const auto ref = [&](const char* name) { return refs.at(name).Values; };
    TVec results = ref("Results"), numMelts = ref("NumMelts");
    MeltGenotyper2::TmSteps::CleanUp(results, numMelts);
    const TVec want = ref("CleanResults"), wantN = ref("CleanNumMelts");
    ASSERT_EQ(results.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(results[i], want[i], 1e-12 * std::max(1.0, std::fabs(want[i]))) << i;
    EXPECT_EQ(numMelts, wantN);
    TVec callIn(24, 0.0);
    callIn[3] = 1;
    callIn[8] = 2;
    EXPECT_EQ(MeltGenotyper2::TmSteps::MeltCall(callIn, numMelts, ref("dFluors"), 128, ref("Noise")), ref("CallOut"));
}

// A group's accepted members share the rounded mean shoulder mark of each of the standard's peaks (halves away from
// zero), group after group; a lone member and a standard without peaks change nothing.
TEST(MeltTmCallingSteps, SharedShoulderMarksAgreeWithOctave) {
    const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "tmcall_steps_reference.txt"));
    const auto ref = [&](const std::string& name) { return refs.at(name).Values; };
    TVec results = ref("ShoulderPages");
    const TVec peaks = ref("ShoulderPeaks");
    for (std::size_t g = 0; g < peaks.size(); ++g)
        MeltGenotyper2::TmSteps::AverageShoulders(results, ref("ShoulderGroup" + std::to_string(g + 1)),
                                                  static_cast<std::size_t>(peaks[g]));
    EXPECT_EQ(results, ref("ShoulderResults"));
    EXPECT_NE(results, ref("ShoulderPages"));
}

// The model's transitions, however they are taken, are the C library's tanh to the last bit: on the fits' sample
// axis at slopes and positions across and beyond it, on magnitudes from 2^-40 to 2^6 of either sign (every branch
// of the computation, the smallest left to the library), at the branches' edges, and on infinities and NaN.
TEST(MeltTmCallingSteps, TransitionRowsAreTheLibraryTanhBitForBit) {
    struct TRow {
        double K, Tm;
        TVec Tau;
    };
    TVec axis(128);
    for (std::size_t j = 0; j < 128; ++j) axis[j] = static_cast<double>(j) / 127;
    std::vector<TRow> rows;
    for (double k : {1.0, 10.0, 19.0, 20.0, 37.5, 100.0, 200.0, 400.0})
        for (double tm : {-0.3, 0.0, 0.05, 0.4999, 0.5, 0.93, 1.0, 1.4}) rows.push_back({k, tm, axis});
    std::mt19937_64 rng(72);
    std::uniform_real_distribution<double> u(0, 1);
    for (int r = 0; r < 400; ++r) {
        TVec v(131); // not a multiple of four: the last samples one by one
        for (double& x : v) x = std::ldexp(0.5 + u(rng), static_cast<int>(-40 + 47 * u(rng))) * (u(rng) < 0.5 ? -1 : 1);
        rows.push_back({1.0, 0.0, v});
    }
    TVec edges;
    for (double e : {1.0, 22.0, 0.34657359027997264, 0.5198603854199589, 19.408121055678468, 3.725290298461914e-09})
        for (double d = -4; d <= 4; ++d) {
            double w = e;
            for (int s = 0; s < std::fabs(d); ++s) w = std::nextafter(w, d < 0 ? 0.0 : 100.0);
            edges.push_back(w);
            edges.push_back(-w);
        }
    for (double x : {0.0, -0.0, HUGE_VAL, -HUGE_VAL, std::nan(""), 1e-300, 700.0}) edges.push_back(x);
    rows.push_back({1.0, 0.0, edges});
    // Groups of four that lie wholly at or above 1 in magnitude, with and without infinities and NaN among them.
    rows.push_back({1.0, 0.0, {2.0, HUGE_VAL, 3.0, std::nan(""), 25.0, -HUGE_VAL, 1.5, 40.0, 1.0, -1.0, 21.9, -30.0}});
    for (const TRow& row : rows) {
        TVec got(row.Tau.size());
        MeltGenotyper2::TransitionRow(row.K, row.Tm, row.Tau.data(), row.Tau.size(), got.data());
        for (std::size_t j = 0; j < got.size(); ++j) {
            const double want = std::tanh(row.K * (row.Tau[j] - row.Tm));
            ASSERT_EQ(std::memcmp(&want, &got[j], sizeof want), 0)
                << "tanh(" << row.K * (row.Tau[j] - row.Tm) << ") " << want << " vs " << got[j];
        }
    }
    RecordProperty("vectorised", MeltGenotyper2::TransitionRowsVectorised() ? 1 : 0);
}

using TDivision = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                               mxArray*, mxArray*);
using TRecombine = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*, mxArray*);
using TTyper = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                            mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TSmoother = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*);

TVec Join(const std::vector<TVec>& cols) {
    TVec v;
    for (const auto& c : cols) v.insert(v.end(), c.begin(), c.end());
    return v;
}

TEST_F(MeltTmCalling, DivisionSplitsGroupsByTheTruePeaksOfThisTmCalling) {
    const auto division = Entry<TDivision>("mlfTmGroupDivision2");
    const TVec T = Grid();
    // Group 1 melts in one peak, group 2 in two, group 3 not at all (no peak: single).
    const std::vector<TVec> stds = {Curve({{78, 1.0, 1.0}}, T, 1, 0), Curve({{72, 1.0, 0.5}, {84, 1.0, 0.5}}, T, 2, 0),
                                    TVec(128, 0.4)};
    const TVec groups = {1, 1, 2, 2, 3, 0, 5};
    const TVec ndx = {1, 3, 5};
    const std::size_t n = groups.size();
    TVec info(n * 3), scores(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        info[i] = groups[i];
        info[i + n] = 0.9 - 0.01 * static_cast<double>(i);
        info[i + 2 * n] = 0.3 + 0.01 * static_cast<double>(i);
        for (std::size_t j = 0; j < n; ++j) scores[i + n * j] = 0.5 + 0.01 * static_cast<double>(i) + 0.001 * static_cast<double>(j);
    }
    const auto run = [&](const TVec& noise, TVec& hom, TVec& homFlors, TVec& homIndex, TVec& hetIndex) {
        mxArray *h = nullptr, *hf = nullptr, *hi = nullptr, *he = nullptr;
        mxArray* out = division(&h, &hf, &hi, &he, Column(T), Matrix(128, 3, Join(stds)), Row(noise), Row(ndx),
                                Matrix(n, 3, info), Matrix(n, n, scores));
        hom = Values(h);
        homFlors = Values(hf);
        homIndex = Values(hi);
        hetIndex = Values(he);
        return Values(out);
    };
    TVec hom, homFlors, homIndex, hetIndex;
    const TVec newInfo = run({0, 0, 0}, hom, homFlors, homIndex, hetIndex);
    EXPECT_EQ(hom, (TVec{1, 5}));
    EXPECT_EQ(homFlors, Join({stds[0], stds[2]}));
    EXPECT_EQ(homIndex, (TVec{1, 2, 5}));
    EXPECT_EQ(hetIndex, (TVec{3, 4, 6})); // sample 7 (group 5 of 3) is in neither list
    ASSERT_EQ(newInfo.size(), n * 5);
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const bool single = groups[i] == 1 || groups[i] == 3;
        EXPECT_EQ(newInfo[i], groups[i] == 1 ? 1 : groups[i] == 3 ? 2 : 0);
        EXPECT_EQ(newInfo[i + n], single ? info[i + n] : 0);
        EXPECT_EQ(newInfo[i + 3 * n], single ? scores[i] : 0);
        EXPECT_EQ(newInfo[i + 4 * n], single ? scores[i + n * 4] : 0);
    }
    // A failing Tm calling (a noise list too short): every sample goes the multi-peak way.
    const TVec failed = run({0}, hom, homFlors, homIndex, hetIndex);
    EXPECT_EQ(failed, TVec(n * 3, 0.0));
    EXPECT_TRUE(hom.empty() && homFlors.empty() && homIndex.empty());
    EXPECT_EQ(hetIndex, (TVec{1, 2, 3, 4, 5, 6, 7}));
}

// A second peak lower than a fifth of the taller one, as the fits lay into a long sloping background, does not
// make a group multi-peak; one above that share does.
TEST_F(MeltTmCalling, DivisionLeavesMinorPeaksOut) {
    const auto division = Entry<TDivision>("mlfTmGroupDivision2");
    const TVec T = Grid();
    struct TCase {
        double Share;
        bool Single;
    };
    // Peaks a seventh and just under a fifth of the tallest are minor; just over a fifth and nearly half are
    // not.
    for (const TCase c : {TCase{0.12, true}, TCase{0.155, true}, TCase{0.17, false}, TCase{0.3, false}}) {
        SCOPED_TRACE(c.Share);
        const TVec standard = Curve({{66, 1.0, c.Share}, {82, 1.0, 1 - c.Share}}, T, 7, 0);
        // The Tm calling keeps both peaks either way.
        const TCall tm = CallTms(T, {standard}, {0}, {0}, 6, "Normal");
        ASSERT_EQ(tm.ErrMsg, "");
        ASSERT_EQ(tm.NumMelts, TVec{2});
        const double ratio = std::min(tm.Results[3], tm.Results[8]) / std::max(tm.Results[3], tm.Results[8]);
        EXPECT_EQ(ratio < 0.2, c.Single) << ratio;
        EXPECT_GE(ratio, 0.1);
        // Samples 1 and 2 in the standard's group, sample 3 in none.
        mxArray *hom = nullptr, *homFlors = nullptr, *homIndex = nullptr, *hetIndex = nullptr;
        const TVec info = Values(division(&hom, &homFlors, &homIndex, &hetIndex, Column(T), Column(standard), Row({0}),
                                          Row({1}), Matrix(3, 3, {1, 1, 0, 0.9, 0.8, 0, 0.3, 0.2, 0}),
                                          Matrix(3, 3, {1, 0.9, 0.1, 0.9, 1, 0.2, 0.1, 0.2, 1})));
        EXPECT_EQ(Values(hom), c.Single ? TVec{1} : TVec{});
        EXPECT_EQ(Values(homIndex), c.Single ? (TVec{1, 2}) : TVec{});
        EXPECT_EQ(Values(hetIndex), c.Single ? TVec{3} : (TVec{1, 2, 3}));
        EXPECT_EQ(info, c.Single ? (TVec{1, 1, 0, 0.9, 0.8, 0, 0.3, 0.2, 0, 1, 0.9, 0}) : TVec(9, 0.0));
    }
}

TEST_F(MeltTmCalling, RecombinationMergesAlikeTwoPeakGroups) {
    const auto recombine = Entry<TRecombine>("mlfTmGroupReCombination2");
    const TVec T = Grid();
    // Groups 1 and 2 melt alike in two peaks, group 3 in two peaks far from them, group 4 in one.
    const std::vector<TVec> stds = {Curve({{72, 1.0, 0.5}, {84, 1.0, 0.5}}, T, 1, 0),
                                    Curve({{72.2, 1.0, 0.5}, {84.1, 1.0, 0.5}}, T, 2, 0),
                                    Curve({{68, 1.0, 0.5}, {88, 1.0, 0.5}}, T, 3, 0), Curve({{78, 1.0, 1.0}}, T, 4, 0)};
    const TVec groups = {1, 1, 2, 2, 3, 3, 4, 0};
    const std::size_t n = groups.size();
    TVec info(n * 7, 0.0);
    for (std::size_t i = 0; i < n; ++i) info[i] = groups[i];
    const auto run = [&](const TVec& noise, TVec& stdSet, TVec& tmScores) {
        mxArray *ss = nullptr, *sf = nullptr, *tm = nullptr;
        mxArray* out = recombine(&ss, &sf, &tm, Column(T), Matrix(128, 4, Join(stds)), Row(noise), Matrix(n, 7, info),
                                 Row({1, 3, 5, 7}), mlfScalar(1), mlfScalar(0.5), mlfScalar(0.1));
        stdSet = Values(ss);
        tmScores = Values(tm);
        return Values(out);
    };
    TVec stdSet, tmScores;
    const TVec out = run({0, 0, 0, 0}, stdSet, tmScores);
    // Group 2 joins group 1 (its representative the first's), the later groups move down by one.
    EXPECT_EQ(stdSet, (TVec{1, 5, 7}));
    ASSERT_EQ(out.size(), n * 6);
    EXPECT_EQ(TVec(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)), (TVec{1, 1, 1, 1, 2, 2, 3, 0}));
    // Members of the merged group score 1 against their own standard or the group-to-group score, at least the
    // threshold; the sample matrix is symmetric, 1 within a group of a class and 0 for the one-peak group.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_GE(out[i + n], 0.5) << i;
    EXPECT_EQ(out[n], 1);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) EXPECT_EQ(tmScores[i + n * j], tmScores[j + n * i]);
    EXPECT_EQ(tmScores[0 + n * 1], 1);
    EXPECT_EQ(tmScores[6 + n * 6], 0);
    EXPECT_LT(tmScores[0 + n * 4], 0.5);
    // A failing Tm calling: no sample keeps a group, no standard is returned.
    const TVec failed = run({0}, stdSet, tmScores);
    EXPECT_EQ(failed, TVec(n * 3, 0.0));
    EXPECT_TRUE(stdSet.empty());
}

struct TTyped {
    TVec Info, StdSet;
    double NGroups = 0;
    std::string Err;
    TVec Range;
};

TTyped Type(const TVec& T, const std::vector<TVec>& curves, const TVec& noise, const TVec& call, double sensitivity) {
    mxArray *ng = nullptr, *ss = nullptr, *range = nullptr, *e = nullptr;
    const std::size_t S = curves.size();
    mxArray* info = MeltTmCalling::Entry<TTyper>("mlfMeltTyper_Interface2")(
        &ng, &ss, &range, &e, Column(T), Matrix(T.size(), S, Join(curves)), Column(noise), Column(call), mxCreateDoubleMatrix(0, 0, mxREAL),
        mxCreateDoubleMatrix(0, 0, mxREAL), mxCreateDoubleMatrix(0, 0, mxREAL), mxCreateDoubleMatrix(0, 0, mxREAL),
        Row({0, 0}), mlfScalar(0.7), mlfScalar(0.1), mlfScalar(sensitivity), mlfScalar(384), mxCreateString(""));
    return {Values(info), Values(ss), mxGetScalar(ng), Text(e), Values(range)};
}

TEST_F(MeltTmCalling, GenotypingEntrySplitsByThisLibrarysTmCalling) {
    const TVec T = Grid();
    std::vector<TVec> curves;
    for (int rep = 0; rep < 4; ++rep) {
        curves.push_back(Curve({{78, 1.0, 1.0}}, T, static_cast<unsigned>(rep), 0));
        curves.push_back(Curve({{72, 1.0, 0.5}, {84, 1.0, 0.5}}, T, static_cast<unsigned>(10 + rep), 0));
    }
    const TTyped r = Type(T, curves, TVec(8, 0.0005), TVec(8, 1.0), 1);
    ASSERT_EQ(r.Err, "");
    EXPECT_EQ(r.NGroups, 2);
    ASSERT_EQ(r.Info.size(), 24u);
    for (std::size_t s = 2; s < 8; ++s) EXPECT_EQ(r.Info[s], r.Info[s % 2]) << s;
    EXPECT_NE(r.Info[0], r.Info[1]);
    EXPECT_GT(r.Info[0], 0);
    EXPECT_GT(r.Info[1], 0);
}

// The temperature of the largest -dF/dT of a curve, a degree or more inside its span.
double PeakOf(const TVec& t, const TVec& f) {
    double best = -INFINITY, at = 0;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i] < t.front() + 1 || t[i] > t.back() - 1) continue;
        const double d = -(f[i + 1] - f[i - 1]) / (t[i + 1] - t[i - 1]);
        if (d > best) {
            best = d;
            at = t[i];
        }
    }
    return at;
}

// The temperature of the largest -dF/dT of a curve between grid points: the vertex of the parabola through the
// central differences at the grid's largest one and its two neighbours.
double SteepestFall(const TVec& t, const TVec& f) {
    const double at = PeakOf(t, f);
    std::size_t i = 1;
    while (i + 2 < t.size() && t[i] != at) ++i;
    if (i < 2 || i + 2 >= t.size()) return at;
    const double a = f[i - 2] - f[i], b = f[i - 1] - f[i + 1], c = f[i] - f[i + 2];
    const double bend = a - 2 * b + c;
    return bend < 0 ? at + 0.5 * (a - c) / bend * (t[i + 1] - t[i]) : at;
}

// The public curves through the smoother: every well is called positive with its tallest peak within half a
// degree of the curve's steepest fall, the tallest peaks of the plate's replicates spread by at most 0.2 degree
// (standard deviation), and the genotyping entry's Tm split forms one main group without an error text.
// The same values to the last bit (NaN included).
bool SameBits(const TVec& a, const TVec& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Every global of the library as the call left it.
std::vector<TVec> Globals() {
    std::vector<TVec> v;
    for (const char* g : {"F", "Fapprox", "Fback", "MaxAnneal", "NumStdDev", "SYBRSettings", "T", "Tau", "TmFlag",
                          "TmSpecified", "UseCMeltPeakTm", "WindowSize", "WindowSize2", "cps2ndDer", "cpsComplete",
                          "cpsIncomplete", "cpsNegative", "cpsPunt", "cpsUnknown", "numFunEvals"}) {
        mxArray* a = MeltTmCalling::Entry<TGlobal>("TnLibraryGlobal")(g, nullptr);
        v.push_back(Values(a));
        mxDestroyArray(a);
    }
    return v;
}

// The blocks of a run, their groups and the curves analysed alone are spread over the processors the process may
// use: on one core the entry gives the same bits, and leaves the library's globals as it does on all of them.
// Plates: model curves over three blocks (three genotypes, members far from their standard, negatives, curves of
// no group) and a public plate tiled to three blocks.
TEST_F(MeltTmCalling, OneCoreGivesTheSameBitsAsAll) {
    if (mclUsableCores() < 2) GTEST_SKIP() << "the process may use one processor only: nothing to compare";
    const TVec T = Grid();
    struct TPlate {
        std::string Name;
        TVec T;
        std::vector<TVec> Curves;
        TVec Noise, Call;
        const char* Chemistry;
    };
    std::vector<TPlate> plates;
    {
        TPlate p{"model", T, {}, {}, {}, "Normal"};
        for (unsigned s = 0; s < 230; ++s) {
            static const std::vector<std::vector<TTransition>> kinds = {
                {{78, 1.0, 1.0}}, {{82.5, 1.0, 1.0}}, {{76, 0.8, 0.5}, {84, 1.0, 0.5}}};
            const std::vector<TTransition> tr =
                s % 7 == 6 ? std::vector<TTransition>{{72 + 0.07 * s, 1.2, 1.0}} : kinds[s % 3];
            p.Curves.push_back(Curve(tr, T, 300 + s, 0.002));
            p.Noise.push_back(0.002);
            p.Call.push_back(s % 19 == 0 ? 1 : 0);
        }
        plates.push_back(std::move(p));
    }
    {
        TnTest::TAlgorithmLibrary scanCore("ScanCore1");
        const auto smoother = scanCore.Get<TSmoother>("mlfMeltSmoother");
        const TnTest::TMeltColumns plate =
            TnTest::ReadMeltColumns(TnTest::PublicDataPath(__FILE__, "public-curves/C317.melt.hr.tsv"));
        const std::size_t m = plate.Temps.size(), k = plate.Wells.size();
        mxArray *F = nullptr, *D = nullptr, *N = nullptr;
        mxArray* grid = smoother(&F, &D, &N, Column(plate.Temps), Matrix(m, k, plate.AllByColumns()));
        TPlate p{"C317 x 3", Values(grid), {}, {}, {}, "SYBR"};
        const TVec fs = Values(F), noise = Values(N);
        for (std::size_t copy = 0; copy < 3; ++copy)
            for (std::size_t w = 0; w < k; ++w) {
                p.Curves.emplace_back(fs.begin() + static_cast<std::ptrdiff_t>(128 * w),
                                      fs.begin() + static_cast<std::ptrdiff_t>(128 * (w + 1)));
                p.Noise.push_back(noise[w]);
                p.Call.push_back(0);
            }
        plates.push_back(std::move(p));
    }
    for (const TPlate& p : plates) {
        SCOPED_TRACE(p.Name);
        const TCall all = CallTms(p.T, p.Curves, p.Noise, p.Call, 6, p.Chemistry);
        const std::vector<TVec> globalsAll = Globals();
        TCall one;
        std::vector<TVec> globalsOne;
        {
            const TnTest::TOneCore pinned;
            ASSERT_TRUE(pinned.Pinned());
            ASSERT_EQ(mclUsableCores(), 1u);
            one = CallTms(p.T, p.Curves, p.Noise, p.Call, 6, p.Chemistry);
            globalsOne = Globals();
        }
        ASSERT_EQ(all.ErrMsg, "");
        EXPECT_EQ(one.ErrMsg, all.ErrMsg);
        ASSERT_EQ(all.NumMelts.size(), p.Curves.size());
        EXPECT_GT(std::count_if(all.NumMelts.begin(), all.NumMelts.end(), [](double n) { return n > 0; }), 0);
        EXPECT_TRUE(SameBits(one.Results, all.Results));
        EXPECT_TRUE(SameBits(one.NumMelts, all.NumMelts));
        EXPECT_TRUE(SameBits(one.CallOut, all.CallOut));
        EXPECT_EQ(one.Dims, all.Dims);
        ASSERT_EQ(globalsOne.size(), globalsAll.size());
        for (std::size_t g = 0; g < globalsAll.size(); ++g) EXPECT_TRUE(SameBits(globalsOne[g], globalsAll[g])) << g;
    }
}

TEST_F(MeltTmCalling, PublicMeltCurves) {
    TnTest::TAlgorithmLibrary scanCore("ScanCore1");
    const auto smoother = scanCore.Get<TSmoother>("mlfMeltSmoother");
    const auto entry = Entry<TEntry>("mlfTmCalling_Interface");
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        SCOPED_TRACE(name);
        const TnTest::TMeltColumns plate = TnTest::ReadMeltColumns(file);
        const std::size_t m = plate.Temps.size(), k = plate.Wells.size();
        mxArray *F = nullptr, *D = nullptr, *N = nullptr;
        mxArray* grid = smoother(&F, &D, &N, Column(plate.Temps), Matrix(m, k, plate.AllByColumns()));
        mxArray *num = nullptr, *call = nullptr, *e = nullptr;
        mxArray* res = entry(&num, &call, &e, grid, F, D, N, Row(TVec(k, 0.0)), mlfScalar(6), mxCreateString("Normal"),
                             mlfScalar(-1));
        ASSERT_EQ(Text(e), "");
        const TVec g = Values(grid), fs = Values(F), r = Values(res), nm = Values(num), co = Values(call);
        ASSERT_EQ(nm.size(), k);
        ASSERT_EQ(co.size(), k);
        std::size_t withPeaks = 0;
        double sum = 0, sumSq = 0;
        for (std::size_t w = 0; w < k; ++w) {
            SCOPED_TRACE(w);
            EXPECT_EQ(co[w], 0);
            if (nm[w] == 0) continue;
            ++withPeaks;
            std::size_t best = 0;
            for (std::size_t c = 1; c < static_cast<std::size_t>(nm[w]); ++c)
                if (r[30 * w + 5 * c + 3] > r[30 * w + 5 * best + 3]) best = c;
            const TVec curve(fs.begin() + static_cast<std::ptrdiff_t>(128 * w), fs.begin() + static_cast<std::ptrdiff_t>(128 * (w + 1)));
            const double tm = r[30 * w + 5 * best];
            EXPECT_LE(std::fabs(tm - SteepestFall(g, curve)), 0.5);
            sum += tm;
            sumSq += tm * tm;
        }
        ASSERT_EQ(withPeaks, k);
        const double mean = sum / static_cast<double>(k);
        const double sd = std::sqrt(std::max(0.0, (sumSq - static_cast<double>(k) * mean * mean) / static_cast<double>(k - 1)));
        EXPECT_LE(sd, 0.2);
        RecordProperty(std::string(name) + ".tallestTmSd", std::to_string(sd));
        RecordProperty(std::string(name) + ".wellsWithPeaks", static_cast<int>(withPeaks));
        const TVec noise = Values(N);
        std::vector<TVec> curves;
        for (std::size_t w = 0; w < k; ++w)
            curves.emplace_back(fs.begin() + static_cast<std::ptrdiff_t>(128 * w), fs.begin() + static_cast<std::ptrdiff_t>(128 * (w + 1)));
        const TTyped t = Type(g, curves, noise, TVec(k, 1.0), 1);
        EXPECT_EQ(t.Err, "");
        // One group: the small peaks the fits lay into the long sloping background before the melt (C317: near 58
        // and 69 degrees, a seventh to just under a fifth of the main peak's height) do not make it multi-peak. The
        // CFX plate may keep a curve apart, as the melt-analysis library's typing does.
        const bool cfx = std::string(name) == "VIMCFX96_meltcurve.tsv";
        ASSERT_GE(t.Info.size(), k);
        std::size_t inFirst = 0;
        for (std::size_t w = 0; w < k; ++w) inFirst += t.Info[w] == 1;
        RecordProperty(std::string(name) + ".genotypeGroups", static_cast<int>(t.NGroups));
        RecordProperty(std::string(name) + ".inFirstGroup", static_cast<int>(inFirst));
        if (cfx) {
            EXPECT_GE(t.NGroups, 1);
            EXPECT_GE(static_cast<double>(inFirst), 0.95 * static_cast<double>(k));
            continue;
        }
        EXPECT_EQ(t.NGroups, 1);
        EXPECT_EQ(inFirst, k);
        // The group is a single-peak one: its representative, normalised in the entry's window as the entry
        // hands it on, passes the division as single-peak, with every sample.
        ASSERT_EQ(t.StdSet.size(), 1u);
        ASSERT_EQ(t.Range.size(), 2u);
        const std::size_t rep = static_cast<std::size_t>(t.StdSet[0]) - 1;
        ASSERT_LT(rep, k);
        const TVec& rc = curves[rep];
        double lo = INFINITY, hi = -INFINITY;
        for (std::size_t i = 0; i < g.size(); ++i)
            if (g[i] >= t.Range[0] && g[i] <= t.Range[1]) {
                lo = std::min(lo, rc[i]);
                hi = std::max(hi, rc[i]);
            }
        TVec normalised(rc.size());
        for (std::size_t i = 0; i < rc.size(); ++i) normalised[i] = (rc[i] - lo) / ((2.220446049250313e-16 + hi) - lo);
        TVec info(k * 3, 0.0);
        for (std::size_t w = 0; w < k; ++w) info[w] = 1;
        mxArray *hom = nullptr, *homFlors = nullptr, *homIndex = nullptr, *hetIndex = nullptr;
        Entry<TDivision>("mlfTmGroupDivision2")(&hom, &homFlors, &homIndex, &hetIndex, Column(g), Column(normalised),
                                                Row({noise[rep]}), Row({t.StdSet[0]}), Matrix(k, 3, info),
                                                Matrix(k, k, TVec(k * k, 0.0)));
        EXPECT_EQ(Values(hom), TVec{t.StdSet[0]});
        EXPECT_EQ(Values(homIndex).size(), k);
        EXPECT_TRUE(Values(hetIndex).empty());
    }
}

// One well of a public plate (smoothed by the melt-analysis library) broken at a time: a NaN or an infinite value,
// NaN only, a spike; the first, one in the middle, the last; SYBR Green with two peaks on every plate, six peaks
// of the normal chemistry on C317. Nothing is thrown and no error text comes back; a curve holding a value that is
// no number is negative without peaks. Every other well keeps its call, and its results to the last bit, unless
// the broken well's absence made the grouping choose another standard for its group: its members are then fitted
// from that one's Tm values, and their tallest peak stays within half a degree (the small peaks that six-peak
// fits lay into C317's sloping background move further, and may come and go).
TEST_F(MeltTmCalling, OneBrokenWellChangesNoOtherWell) {
    TnTest::TAlgorithmLibrary scanCore("ScanCore1");
    const auto smoother = scanCore.Get<TSmoother>("mlfMeltSmoother");
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const TnTest::TMeltColumns plate =
            TnTest::ReadMeltColumns(TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name));
        const std::size_t m = plate.Temps.size(), k = plate.Wells.size();
        mxArray *F = nullptr, *D = nullptr, *N = nullptr;
        mxArray* grid = smoother(&F, &D, &N, Column(plate.Temps), Matrix(m, k, plate.AllByColumns()));
        const TVec g = Values(grid), fs = Values(F), noise = Values(N);
        std::vector<TVec> curves;
        for (std::size_t w = 0; w < k; ++w)
            curves.emplace_back(fs.begin() + static_cast<std::ptrdiff_t>(128 * w),
                                fs.begin() + static_cast<std::ptrdiff_t>(128 * (w + 1)));
        std::vector<std::pair<double, const char*>> modes = {{2, "SYBR"}};
        if (std::string(name) == "C317.melt.hr.tsv") modes.push_back({6, "Normal"});
        for (const auto& [peaks, chem] : modes) {
            const TCall clean = CallTms(g, curves, noise, TVec(k, 0.0), peaks, chem);
            ASSERT_EQ(clean.ErrMsg, "") << name;
            std::size_t moved = 0;
            const auto tallest = [](const TCall& c, std::size_t s) {
                std::size_t best = 0;
                for (std::size_t p = 1; p < static_cast<std::size_t>(c.NumMelts[s]); ++p)
                    if (c.Results[30 * s + 5 * p + 3] > c.Results[30 * s + 5 * best + 3]) best = p;
                return c.Results[30 * s + 5 * best];
            };
            for (const TnTest::TMeltBreak& b : TnTest::MeltBreaks())
                for (const std::size_t w : TnTest::WellsToBreak(k)) {
                    SCOPED_TRACE(std::string(name) + ", " + chem + " " + std::to_string(peaks) + ", well " +
                                 std::to_string(w + 1) + " with " + b.Name);
                    std::vector<TVec> broken = curves;
                    broken[w] = TnTest::BrokenCurve(curves[w], b.Kind);
                    TCall r;
                    EXPECT_NO_THROW(r = CallTms(g, broken, noise, TVec(k, 0.0), peaks, chem));
                    EXPECT_EQ(r.ErrMsg, "");
                    ASSERT_EQ(r.Results.size(), clean.Results.size());
                    ASSERT_EQ(r.CallOut.size(), k);
                    bool anyMoved = false;
                    for (std::size_t s = 0; s < k; ++s) {
                        if (s == w) continue;
                        EXPECT_EQ(r.CallOut[s], clean.CallOut[s]) << "well " << s + 1;
                        if (r.NumMelts[s] == clean.NumMelts[s] && TnTest::SameBits(&r.Results[30 * s], &clean.Results[30 * s], 30))
                            continue;
                        anyMoved = true;
                        ASSERT_GT(r.NumMelts[s], 0) << "well " << s + 1;
                        EXPECT_NEAR(tallest(r, s), tallest(clean, s), 0.5) << "well " << s + 1;
                    }
                    moved += anyMoved ? 1 : 0;
                    if (b.Kind == TnTest::EMeltBreak::Spike) continue; // a curve like another: its answer is its own
                    EXPECT_EQ(r.NumMelts[w], 0);
                    EXPECT_EQ(r.CallOut[w], 1);
                    EXPECT_TRUE(std::all_of(r.Results.begin() + static_cast<std::ptrdiff_t>(30 * w),
                                            r.Results.begin() + static_cast<std::ptrdiff_t>(30 * (w + 1)),
                                            [](double v) { return v == 0; }));
                }
            RecordProperty(std::string(name) + "." + chem + ".cases_moving_others", static_cast<int>(moved));
        }
    }
}

} // namespace MeltTmCallingTests
