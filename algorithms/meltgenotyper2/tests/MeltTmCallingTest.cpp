// The first-generation Tm calling of libMeltGenotyper2.so, loaded by file name: the melt-curve analysis on curves
// built from the peak model (one and two transitions, a shoulder, both chemistries, seeded noise) and its
// decisions, the block analysis and the entry's blocks and error texts, the Tm steps of melt genotyping on this
// Tm calling, the melt-genotyping entry end to end and the public melting curves.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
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

TEST_F(MeltTmCalling, CandidateSearchRetriesAreCappedAndEndWithoutPeak) {
    const TVec T = Grid();
    // A rough curve gives the search more candidates than places: retries add noise (which only adds candidates)
    // at most ten times, none for a noise of 0 or not finite; the analysis then ends with no peak and its
    // starting values.
    const TVec rough = Curve({{78, 1.0, 1.0}}, T, 3, 0.002);
    for (double noise : {0.002, 0.0, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
        SCOPED_TRACE(noise);
        const TOne o = Analyse(T, rough, noise, 2, false);
        EXPECT_EQ(o.N, 0);
        EXPECT_EQ(o.Results, TVec(30, 0.0));
        const TVec d = Derivative(rough, T);
        ASSERT_EQ(o.Resampled.size(), 512u);
        EXPECT_EQ(TVec(o.Resampled.begin() + 128, o.Resampled.begin() + 256), rough);
        EXPECT_EQ(TVec(o.Resampled.begin() + 256, o.Resampled.begin() + 384), rough);
        for (std::size_t r = 0; r < 128; ++r) EXPECT_EQ(o.Resampled[384 + r], -d[r]);
    }
    // A rising curve is not fitted at all.
    TVec rising = Curve({{78, 1.0, 1.0}}, T, 3, 0);
    std::reverse(rising.begin(), rising.end());
    EXPECT_EQ(Analyse(T, rising, 0.001, 6, false).N, 0);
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
    if (known.N == 2) EXPECT_NEAR(known.Results[5], 85, 1e-4);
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
            if (call[s] == 0) EXPECT_NEAR(r.Results[30 * s], 78, 0.1) << s;
        }
    }
    // An error in the third block (a curve of the wrong length for its noise list) discards the first two.
    std::vector<TVec> curves(200, one);
    TVec noise(199, 0.0);
    r = CallTms(T, curves, noise, TVec(200, 1.0), 6, "Normal");
    EXPECT_EQ(r.ErrMsg.rfind("Error 6100: Matlab Error occured in Genotyping Tm Calculations\r\n", 0), 0u) << r.ErrMsg;
    EXPECT_EQ(std::count(r.ErrMsg.begin(), r.ErrMsg.end(), '\n'), 1);
    EXPECT_TRUE(r.Results.empty() && r.NumMelts.empty() && r.CallOut.empty());
    // A peak count without a parameter set ends in 6100 too.
    r = CallTms(T, {one}, {0}, {0}, 4, "Normal");
    EXPECT_EQ(r.ErrMsg.rfind("Error 6100: ", 0), 0u) << r.ErrMsg;
    // A non-negative sample limit selects the route without a minimiser: the fit fails, 6100; the switch stays set.
    r = CallTms(T, {one}, {0}, {0}, 6, "Normal", 0);
    EXPECT_EQ(Global("UseCMeltPeakTm"), 1);
    EXPECT_EQ(r.ErrMsg.rfind("Error 6100: ", 0), 0u) << r.ErrMsg;
    r = CallTms(T, {one}, {0}, {0}, 6, "Normal", -1);
    EXPECT_EQ(Global("UseCMeltPeakTm"), 0);
    EXPECT_EQ(r.ErrMsg, "");
    EXPECT_EQ(r.NumMelts, TVec{1});
}

} // namespace MeltTmCallingTests
