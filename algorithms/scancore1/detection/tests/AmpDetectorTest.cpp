// The amplification and melt-curve detectors of libScanCore1.so through its exports, loaded by file name: the
// entry's instrument keys, weight rows, numbered texts and outputs on every failure path, the debug file; both
// detectors' stages and screens; the feature scores, screens, spike filter, boundary test and saturating fit with
// their edge cases and count texts; every value against GNU Octave's transcription
// (tests/data/amp_detection_reference.txt); real public curves and synthetic negatives.

#include "algorithms/scancore1/detection/AmpDetection.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace AmpDetectorTests {

using namespace ScanCore::Detection;
using TVecD = std::vector<double>;

constexpr double Inf = std::numeric_limits<double>::infinity();
const double NaNv = std::nan("");

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "amp_detection_reference.txt"));
    return refs;
}

mxArray* Matrix(mwSize m, mwSize n, const TVecD& byColumns) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!byColumns.empty()) std::memcpy(mxGetPr(a), byColumns.data(), byColumns.size() * sizeof(double));
    return a;
}
mxArray* Column(const TVecD& v) { return Matrix(v.size(), 1, v); }
mxArray* Row(const TVecD& v) { return Matrix(1, v.size(), v); }
mxArray* FromRef(const std::string& name) {
    const auto& r = Ref().at(name);
    return Matrix(r.Dims[0], r.Dims[1], r.Values);
}
TVecD RefValues(const std::string& name) { return Ref().at(name).Values; }
// Column k (from 0) of a reference matrix.
TVecD RefColumn(const std::string& name, std::size_t k) {
    const auto& r = Ref().at(name);
    return TVecD(r.Values.begin() + static_cast<long>(k * r.Dims[0]), r.Values.begin() + static_cast<long>((k + 1) * r.Dims[0]));
}
TVecD Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}
std::string Text(const mxArray* a) {
    char* t = a ? mxArrayToString(a) : nullptr;
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}
TVecD Cycles(std::size_t m) {
    TVecD c(m);
    std::iota(c.begin(), c.end(), 1.0);
    return c;
}

void ExpectClose(const TVecD& got, const TVecD& want, double rel, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << "element " << i;
        else if (std::isinf(want[i]))
            EXPECT_EQ(got[i], want[i]) << "element " << i;
        else
            EXPECT_NEAR(got[i], want[i], rel * std::max(1.0, std::fabs(want[i]))) << "element " << i;
    }
}

// An amplification curve: logistic growth over a sloped background.
double Amp(double c, double cp, double e, double height, double base, double slope) {
    const double n = std::pow(1 + e, c - cp);
    return base + slope * c + height * n / (1 + n);
}
// A fixed pseudo-random noise sequence in -1 .. 1.
TVecD Jitter(std::size_t n, unsigned seed) {
    TVecD v(n);
    unsigned s = seed * 2654435761u + 12345u;
    for (double& x : v) {
        s = s * 1103515245u + 12345u;
        x = static_cast<double>((s >> 8) & 0xFFFF) / 32767.5 - 1.0;
    }
    return v;
}

using TPcr = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                          mxArray*, mxArray*, mxArray*, mxArray*);
using TDet = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*);
using TOne = mxArray* (*)(mxArray*);
using TScreen = mxArray* (*)(mxArray*, mxArray*);
using TTwoOut = mxArray* (*)(mxArray**, mxArray*, mxArray*);
using TMdi = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TMcd = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                          mxArray*);

std::vector<std::pair<std::string, int>> Reported;
void CaptureError(const char* text, int isError) { Reported.emplace_back(text, isError); }

struct TPcrOut {
    TVecD Call, CallScore, Early, Certainty, SampleFlag;
    std::string ErrMsg;
};
struct TMeltOut {
    TVecD Flag, Dist, Score;
    bool Empty = false;
};

class AmpDetector : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>("ScanCore1"); }
    static void TearDownTestSuite() { Lib.reset(); }
    void SetUp() override {
        Live = mclLiveArrayCount();
        OldHandler = mlfGetErrorHandler();
        Reported.clear();
        mlfSetErrorHandler(CaptureError);
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        mlfRestorePreviousContext(0, 0);
        mlfSetErrorHandler(OldHandler);
        mlfWarningState("on"); // the entries switch the run time's warnings off for the process
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    template <class F>
    static F Get(const char* name) {
        return Lib->Get<F>(name);
    }
    static TPcrOut Pcr(const TVecD& fluor, std::size_t m, const char* machine, double bias, bool high,
                       const std::string& debug = "") {
        const std::size_t s = m ? fluor.size() / m : 0;
        mxArray *score = nullptr, *early = nullptr, *cert = nullptr, *flag = nullptr, *err = nullptr;
        mxArray* cycle = Matrix(m, 1, Cycles(m));
        mxArray* call = Get<TPcr>("mlfPCRDetector_Interface")(
            &score, &early, &cert, &flag, &err, cycle, Matrix(m, s, fluor), mxCreateString(machine), mlfScalar(bias),
            mlfScalar(384), mlfScalar(high ? 1 : 0), mxCreateString(debug.c_str()));
        TPcrOut o{Values(call), Values(score), Values(early), Values(cert), Values(flag), Text(err)};
        for (mxArray* a : {call, score, early, cert, flag, err}) {
            EXPECT_EQ(mxGetM(a), a == err ? mxGetM(a) : 1u);
            mxDestroyArray(a);
        }
        return o;
    }
    static TMeltOut Melt(const TVecD& real, const TVecD& flors, std::size_t m, const char* chemistry) {
        const std::size_t k = m ? flors.size() / m : 0;
        mxArray *dist = nullptr, *score = nullptr;
        mxArray* flag = Get<TMdi>("mlfMeltDetectorInterface")(&dist, &score, Column(Cycles(m)), Matrix(m, k, real),
                                                                mclCreateEmptyArray(), Matrix(m, k, flors),
                                                                mlfScalar(0), mxCreateString(chemistry),
                                                                mclCreateEmptyArray());
        TMeltOut o{Values(flag), Values(dist), Values(score), mxIsEmpty(flag) && mxIsEmpty(dist) && mxIsEmpty(score)};
        for (mxArray* a : {flag, dist, score}) mxDestroyArray(a);
        return o;
    }
    static double One(const char* entry, const TVecD& f) {
        mxArray* r = Get<TOne>(entry)(Column(f));
        const double v = mxGetScalar(r);
        mxDestroyArray(r);
        return v;
    }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    long Live = 0;
    mlfErrorHandlerFcn OldHandler = nullptr;
};

// ---------------------------------------------------------------------------------------------------------------
// Entries and count texts

TEST_F(AmpDetector, EveryRoutineIsExportedWithItsCountTexts) {
    for (const char* r : {"PCRDetector_Interface", "MeltDetectorInterface", "MeltCurveDetector", "Detector2",
                          "ProjectF", "SaturatingFit", "Dfdt", "Detector", "Change", "NonLinearity", "Efficiency",
                          "BrantTest", "Noise", "NoiseSignalRatio", "Inflection", "GetSmoothFit", "DecreaseAll",
                          "LinearSignal", "SNCall", "ObviousCall", "D2Call", "CPScore", "FilterOutliers", "BoundaryCp"}) {
        EXPECT_TRUE(Lib->Has(std::string("mlf") + r)) << r;
        EXPECT_TRUE(Lib->Has(std::string("mlx") + r)) << r;
    }
    struct TCase {
        const char* Routine;
        int Line, NOut, NIn;
    };
    const TCase cases[] = {{"Change", 1, 1, 1},       {"NonLinearity", 1, 1, 1},     {"Efficiency", 9, 1, 1},
                           {"BrantTest", 1, 1, 1},    {"Noise", 1, 1, 1},            {"NoiseSignalRatio", 1, 1, 1},
                           {"Inflection", 8, 1, 1},   {"GetSmoothFit", 1, 2, 3},     {"DecreaseAll", 1, 1, 2},
                           {"LinearSignal", 1, 2, 2}, {"SNCall", 1, 1, 2},           {"ObviousCall", 1, 2, 2},
                           {"D2Call", 1, 1, 2},       {"CPScore", 1, 2, 3},          {"FilterOutliers", 1, 2, 4},
                           {"BoundaryCp", 1, 2, 1},   {"SaturatingFit", 1, 3, 1},    {"dfdt", 1, 2, 3},
                           {"ProjectF", 1, 3, 1},     {"Detector2", 1, 4, 2},        {"Detector", 1, 4, 2},
                           {"PCRDetector_Interface", 1, 6, 7}, {"MeltCurveDetector", 1, 3, 8},
                           {"MeltDetectorInterface", 1, 3, 7}};
    std::vector<mxArray*> out(12, nullptr), in(12, nullptr);
    for (const TCase& c : cases) {
        const std::string where = std::string("Run-time Error: File: ") + c.Routine + " Line: " + std::to_string(c.Line) +
                                  " Column: 1 The function \"" + c.Routine + "\" was called with more than the declared number of ";
        // The output count is tested first.
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mclFeval(c.Routine, c.NOut + 1, out.data(), c.NIn + 1, in.data()); }),
                  where + "outputs (" + std::to_string(c.NOut) + ").");
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mclFeval(c.Routine, c.NOut, out.data(), c.NIn + 1, in.data()); }),
                  where + "inputs (" + std::to_string(c.NIn) + ").");
    }
    // By name: the saturating fit's three outputs.
    mxArray* res[3] = {nullptr, nullptr, nullptr};
    mxArray* args[1] = {Column(RefColumn("feature_curves", 5))};
    mclFeval("SaturatingFit", 3, res, 1, args);
    EXPECT_EQ(mxGetM(res[0]), 40u);
    EXPECT_EQ(mxGetN(res[2]), 4u);
    for (mxArray* a : res) mxDestroyArray(a);
}

// ---------------------------------------------------------------------------------------------------------------
// Feature scores

TEST_F(AmpDetector, FeatureScoresAgreeWithOctave) {
    const char* entries[] = {"mlfChange", "mlfNonLinearity", "mlfEfficiency", "mlfBrantTest", "mlfNoise",
                             "mlfNoiseSignalRatio"};
    const TVecD want = RefValues("feature_scores");
    for (std::size_t k = 0; k < 8; ++k) {
        const TVecD f = RefColumn("feature_curves", k);
        TVecD got;
        for (const char* e : entries) got.push_back(One(e, f));
        mxArray* infl = Get<TOne>("mlfInflection")(Column(f));
        const TVecD iv = Values(infl);
        got.insert(got.end(), iv.begin(), iv.end());
        EXPECT_EQ(mxGetN(infl), 3u);
        mxDestroyArray(infl);
        ExpectClose(got, TVecD(want.begin() + static_cast<long>(9 * k), want.begin() + static_cast<long>(9 * k + 9)),
                    1e-9, "curve " + std::to_string(k + 1));
    }
    const TVecD c1 = RefColumn("feature_curves", 0), c2 = RefColumn("feature_curves", 1);
    const TVecD f10(c1.begin(), c1.begin() + 10);
    ExpectClose({One("mlfBrantTest", f10), One("mlfEfficiency", f10), One("mlfNoiseSignalRatio", f10)},
                RefValues("feature_short10"), 1e-9, "ten cycles");
    const TVecD f9(c2.begin(), c2.begin() + 9);
    mxArray* i9 = Get<TOne>("mlfInflection")(Column(f9));
    ExpectClose(Values(i9), RefValues("inflection9"), 1e-9, "nine cycles");
    mxDestroyArray(i9);
}

TEST_F(AmpDetector, FeatureScoresKeepTheirEdges) {
    // Change reads cycles 2 to 8 and M-7 to M-1 only.
    TVecD f(40, 0.0);
    for (std::size_t i = 32; i < 39; ++i) f[i] = 1;
    const double base = One("mlfChange", f);
    EXPECT_DOUBLE_EQ(base, 1);
    f[0] = 50;
    f[39] = -50;
    EXPECT_DOUBLE_EQ(One("mlfChange", f), base);
    // Efficiency: 0 for a constant and for a falling curve, positive for a logistic rise.
    EXPECT_EQ(One("mlfEfficiency", TVecD(40, 3.0)), 0);
    TVecD falling(40), rising(40);
    for (std::size_t i = 0; i < 40; ++i) {
        falling[i] = 1 - static_cast<double>(i) / 39;
        rising[i] = 1 / (1 + std::exp(-(static_cast<double>(i) - 20) / 2));
    }
    EXPECT_EQ(One("mlfEfficiency", falling), 0);
    EXPECT_GT(One("mlfEfficiency", rising), 0);
    EXPECT_EQ(One("mlfEfficiency", TVecD(7, 1.0)), 0);
    // Path length per rise: 1 for a strictly rising curve, infinite for a falling one.
    EXPECT_DOUBLE_EQ(One("mlfNoiseSignalRatio", rising), 1);
    EXPECT_EQ(One("mlfNoiseSignalRatio", falling), Inf);
    // A straight line: the spline reproduces it and the floor applies.
    TVecD line(30);
    for (std::size_t i = 0; i < 30; ++i) line[i] = 0.5 + 0.01 * static_cast<double>(i);
    EXPECT_NEAR(One("mlfNoise", line), 1000 * 2.220446049250313e-16, 1e-20);
    // BrantTest with ten cycles covers cycles 9 and 10; equal slopes keep the first window (a straight line: the
    // first window's residuals are 0, so the score is the floor's reciprocal times the residual, here 0).
    EXPECT_NEAR(One("mlfBrantTest", TVecD(line.begin(), line.begin() + 12)), 0, 1e-6);
    // Too short: Change below 8 and BrantTest below 10 cycles are errors; Inflection below 9 leaves its output
    // unassigned (a warning, [] for the caller).
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { One("mlfChange", TVecD(7, 1.0)); }), "Index exceeds matrix dimensions.");
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { One("mlfBrantTest", TVecD(9, 1.0)); }), "Index exceeds matrix dimensions.");
    Reported.clear();
    mxArray* none = Get<TOne>("mlfInflection")(Column(TVecD(8, 1.0)));
    EXPECT_TRUE(mxIsEmpty(none));
    mxDestroyArray(none);
    ASSERT_FALSE(Reported.empty());
    EXPECT_NE(Reported.back().first.find("Score"), std::string::npos);
    // Inflection of a constant curve: every residual spread is 0, so Change and CPxChange stay minus infinity.
    mxArray* flat = Get<TOne>("mlfInflection")(Column(TVecD(20, 2.0)));
    EXPECT_EQ(Values(flat), (TVecD{0, -Inf, -Inf}));
    mxDestroyArray(flat);
}

TEST_F(AmpDetector, SmoothFitAveragesRepeatedSitesAndReportsFailures) {
    using TGsf = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*);
    mxArray* err = nullptr;
    mxArray* pp = Get<TGsf>("mlfGetSmoothFit")(&err, Row({1, 1, 2}), Row({3, 5, 7}), mlfScalar(0.7));
    EXPECT_EQ(Text(err), "");
    ASSERT_TRUE(mxIsStruct(pp));
    mxArray* at = mclPpval(pp, Row({1, 1.5, 2}));
    ExpectClose(Values(at), RefValues("smoothfit_repeated"), 1e-9, "weights 2 and 1");
    const TSmoothFit u = UniqueRuns({2, 1, 1}, {7, 3, 5});
    EXPECT_EQ(u.X, (TVecD{1, 2}));
    EXPECT_EQ(u.Y, (TVecD{4, 7}));
    EXPECT_EQ(u.W, (TVecD{2, 1}));
    for (mxArray* a : {pp, at, err}) mxDestroyArray(a);
    // NaN data: the text of the failed fit, and no fit (the caller's output is [] with a warning).
    err = nullptr;
    mxArray* bad = Get<TGsf>("mlfGetSmoothFit")(&err, Row({1, 2, 3}), Row({1, NaNv, 3}), mlfScalar(0.5));
    EXPECT_TRUE(mxIsEmpty(bad));
    EXPECT_EQ(Text(err), "csaps: the data hold NaN values.");
    for (mxArray* a : {bad, err}) mxDestroyArray(a);
    // Noise does not look at the text: it fails itself.
    EXPECT_FALSE(TnTest::MessageOf<Mx::ERunTime>([&] { One("mlfNoise", {1, 2, NaNv, 4, 5}); }).empty());
}

// ---------------------------------------------------------------------------------------------------------------
// Screens

TEST_F(AmpDetector, ScreensAgreeWithOctave) {
    const TVecD nan8(8, NaNv);
    const auto screen = [&](const char* entry, const std::string& curves) {
        mxArray* s = Get<TScreen>(entry)(FromRef(curves), Row(nan8));
        const TVecD v = Values(s);
        mxDestroyArray(s);
        return v;
    };
    ExpectClose(screen("mlfDecreaseAll", "screen_scaled"), RefValues("decreaseall"), 0, "DecreaseAll");
    ExpectClose(screen("mlfSNCall", "screen_curves"), RefValues("sncall"), 0, "SNCall");
    ExpectClose(screen("mlfD2Call", "screen_curves"), RefValues("d2call"), 0, "D2Call");
    mxArray* sig = nullptr;
    mxArray* keep = Get<TTwoOut>("mlfLinearSignal")(&sig, FromRef("screen_curves"), Row(nan8));
    ExpectClose(Values(keep), RefValues("linearsignal_keep"), 1e-9, "LinearSignal");
    ExpectClose(Values(sig), nan8, 0, "LinearSignal leaves the calls");
    mxArray* change = nullptr;
    mxArray* obv = Get<TTwoOut>("mlfObviousCall")(&change, FromRef("screen_curves"), Row(nan8));
    ExpectClose(Values(obv), RefValues("obviouscall"), 0, "ObviousCall");
    ExpectClose(Values(change), RefValues("obviouscall_change"), 1e-9, "FluorChange");
    EXPECT_EQ(mxGetN(change), 1u);
    for (mxArray* a : {keep, sig, change, obv}) mxDestroyArray(a);
    // CPScore on each smoothed curve.
    const TVecD want = RefValues("cpscore");
    for (std::size_t k = 0; k < 8; ++k) {
        TMat one(40, 1);
        one.V = RefColumn("screen_curves", k);
        const TMat s = TwelvePass(one);
        mxArray* args[3] = {Column(Cycles(40)), Column(s.V), mlfScalar(1)};
        mxArray* res[2] = {nullptr, nullptr};
        mclFeval("CPScore", 2, res, 3, args);
        ExpectClose({mxGetScalar(res[0]), mxGetScalar(res[1])}, {want[2 * k], want[2 * k + 1]}, 1e-9,
                    "CPScore " + std::to_string(k + 1));
        for (mxArray* a : {res[0], res[1]}) mxDestroyArray(a);
    }
}

TEST_F(AmpDetector, ScreensKeepTheirRules) {
    // DecreaseAll with 8 cycles: no window, every sample not already -1 becomes -1.
    mxArray* r = Get<TScreen>("mlfDecreaseAll")(Matrix(8, 3, TVecD(24, 1.0)), Row({NaNv, 1, 0}));
    EXPECT_EQ(Values(r), (TVecD{-1, -1, -1}));
    mxDestroyArray(r);
    // The window slope must exceed 0.01: a slope just above rises, one far below does not.
    TMat f(12, 2);
    for (std::size_t i = 0; i < 12; ++i) {
        f(i, 0) = 0.0101 * static_cast<double>(i);
        f(i, 1) = 0.0099 * static_cast<double>(i);
    }
    TVecD sig = {NaNv, NaNv};
    DecreaseAll(f, sig);
    EXPECT_TRUE(std::isnan(sig[0]));
    EXPECT_EQ(sig[1], -1);
    // SNCall: an early sharp bend (the deepest second difference at cycle 5) turns a positive call into 0.
    TVecD dip(40);
    for (std::size_t i = 0; i < 40; ++i) dip[i] = 10 * std::min(static_cast<double>(i + 1), 5.0);
    r = Get<TScreen>("mlfSNCall")(Column(dip), Row({1}));
    EXPECT_EQ(Values(r), (TVecD{0}));
    mxDestroyArray(r);
    // ObviousCall: a curve without an allowed second difference ends at -1.
    TVecD flat(30, 5.0);
    mxArray* ch = nullptr;
    r = Get<TTwoOut>("mlfObviousCall")(&ch, Column(flat), Row({1}));
    EXPECT_EQ(Values(r), (TVecD{-1}));
    for (mxArray* a : {r, ch}) mxDestroyArray(a);
    // D2Call turns a kinked curve called 1 into -1; a constant column scales to NaN and is left alone.
    TVecD kink(30, 0.0);
    kink[15] = 1;
    r = Get<TScreen>("mlfD2Call")(Matrix(30, 2, [&] {
        TVecD v = kink;
        v.insert(v.end(), 30, 4.0);
        return v;
    }()), Row({1, 1}));
    EXPECT_EQ(Values(r), (TVecD{-1, 1}));
    mxDestroyArray(r);
}

TEST_F(AmpDetector, CPScoreInterpolatesThePeakOfTheSecondDifference) {
    // Second differences -0.1 everywhere except 0.1, 0.2, 0.5, 0.3, 0.1 at positions 8 .. 12.
    const std::size_t n = 20;
    TVecD d2(n, -0.1);
    d2[7] = 0.1;
    d2[8] = 0.2;
    d2[9] = 0.5;
    d2[10] = 0.3;
    d2[11] = 0.1;
    TVecD f(n, 0.0);
    for (std::size_t k = 1; k + 1 < n; ++k) f[k + 1] = 2 * f[k] - f[k - 1] + d2[k];
    const TCPScore s = CPScore(Cycles(n), f, 1);
    EXPECT_NEAR(s.Cp, 9.6, 1e-12);
    EXPECT_NEAR(s.Score, 4 * (std::log10(9.6 / 15) - 0.5), 1e-12);
    // No convex stretch: position 1 stays, the score of DeltaF / 15.
    TVecD concave(n);
    for (std::size_t k = 0; k < n; ++k) concave[k] = -static_cast<double>(k * k);
    const TCPScore c = CPScore(Cycles(n), concave, 3);
    EXPECT_EQ(c.Cp, 1);
    EXPECT_NEAR(c.Score, 4 * (std::log10(std::max(0.01, 3.0 / 15)) - 0.5), 1e-12);
}

// ---------------------------------------------------------------------------------------------------------------
// Spike filter and boundary test

TEST_F(AmpDetector, FilterOutliersReplacesIsolatedSpikesOnly) {
    using TFo = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*);
    const auto run = [&](const TVecD& f, const TVecD& smooth, double noise, double& changed) {
        mxArray* ch = nullptr;
        mxArray* r = Get<TFo>("mlfFilterOutliers")(&ch, Column(Cycles(f.size())), Column(f), Column(smooth), mlfScalar(noise));
        changed = mxGetScalar(ch);
        const TVecD v = Values(r);
        for (mxArray* a : {r, ch}) mxDestroyArray(a);
        return v;
    };
    TVecD f(40, 1.0);
    f[19] = 11;
    double changed = 0;
    TVecD out = run(f, TVecD(40, 1.0), 1, changed);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(out, TVecD(40, 1.0));
    TVecD line(40);
    for (std::size_t i = 0; i < 40; ++i) line[i] = static_cast<double>(i + 1);
    TVecD spiked = line;
    spiked[19] += 10;
    out = run(spiked, line, 1, changed);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(out[19], 21); // the median of cycles 18 .. 22 of the input
    // Ends never change; a curve without a sign change pattern comes back unchanged.
    TVecD ends = line;
    ends[0] += 50;
    ends[39] -= 50;
    out = run(ends, line, 1, changed);
    EXPECT_EQ(out[0], ends[0]);
    EXPECT_EQ(out[39], ends[39]);
    out = run(line, line, 1, changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(out, line);
    // NaN noise finds nothing.
    out = run(f, TVecD(40, 1.0), NaNv, changed);
    EXPECT_EQ(changed, 0);
    // Octave's case: a noisy curve with two spikes.
    out = run(RefValues("filter_in"), RefValues("filter_smooth"), RefValues("filter_noise")[0], changed);
    EXPECT_EQ(changed, RefValues("filter_changed")[0]);
    ExpectClose(out, RefValues("filter_out"), 1e-12, "two spikes");
}

TEST_F(AmpDetector, BoundaryCpRecognisesStartAndEndRises) {
    const auto run = [&](const TVecD& s) {
        mxArray* cout = nullptr;
        mxArray* flag = Get<TTwoOut>("mlfBoundaryCp")(&cout, Column(s), nullptr);
        const std::pair<double, double> r{mxGetScalar(flag), mxGetScalar(cout)};
        for (mxArray* a : {flag, cout}) mxDestroyArray(a);
        return r;
    };
    // Columns 1 and 4 of the model table laid over 45 cycles.
    TVecD col1, col4;
    {
        // 45 cycles: one cycle per point of the table.
        const double t1[] = {0.0376, 0.0685, 0.1243, 0.2122, 0.3382, 0.4924, 0.6478, 0.7782, 0.8682, 0.9270, 0.9600,
                             0.9784, 0.9885, 0.9936, 0.9977, 0.9977, 0.9997, 1.0002, 0.9994, 1.0006, 0.9990, 1.0005,
                             0.9999, 1.0002, 1.0003, 0.9994, 1.0010, 1.0000, 1.0008, 1.0010, 1.0007, 1.0009, 0.9994,
                             1.0001, 1.0006, 1.0006, 1.0001, 1.0000, 1.0008, 0.9991, 0.9993, 0.9994, 1.0003, 0.9993,
                             1.0007};
        const double t4[] = {-0.0119, -0.0063, -0.0014, 0.0028, 0.0055, 0.0058, 0.0046, 0.0028, 0.0015, 0.0011,
                             0.0010, 0.0005, -0.0010, -0.0018, -0.0016, -0.0010, -0.0004, -0.0001, -0.0003, -0.0002,
                             0.0006, 0.0014, 0.0020, 0.0015, -0.0011, -0.0034, -0.0040, -0.0026, -0.0014, -0.0015,
                             -0.0032, -0.0052, -0.0058, -0.0030, 0.0055, 0.0259, 0.0665, 0.1352, 0.2357, 0.3643,
                             0.5088, 0.6518, 0.7809, 0.8944, 0.9998};
        col1.assign(t1, t1 + 45);
        col4.assign(t4, t4 + 45);
    }
    EXPECT_EQ(run(col1), (std::pair<double, double>{1, 4}));
    EXPECT_EQ(run(col4), (std::pair<double, double>{1, 38}));
    TVecD ramp(45, 0.0), line(45);
    for (std::size_t n = 0; n < 45; ++n) {
        if (n + 1 >= 15) ramp[n] = static_cast<double>(n + 1 - 15) / 30;
        line[n] = static_cast<double>(n) / 44;
    }
    EXPECT_EQ(run(ramp), (std::pair<double, double>{-1, 15}));
    const auto l = run(line);
    EXPECT_EQ(l.first, 0);
    EXPECT_TRUE(std::isnan(l.second));
    // A constant or NaN curve matches nothing.
    for (const TVecD& bad : {TVecD(45, 0.5), TVecD(45, NaNv)}) {
        const auto b = run(bad);
        EXPECT_EQ(b.first, 0);
        EXPECT_TRUE(std::isnan(b.second));
    }
    // A falling ramp never fires the third test of the second stage.
    TVecD down = ramp;
    std::reverse(down.begin(), down.end());
    EXPECT_NE(run(down).first, -1);
    // Octave's calls on the scaled screen curves.
    const TVecD want = RefValues("boundary");
    for (std::size_t k = 0; k < 8; ++k) {
        const auto b = run(RefColumn("screen_scaled", k));
        ExpectClose({b.first, b.second}, {want[2 * k], want[2 * k + 1]}, 0, "curve " + std::to_string(k + 1));
    }
}

} // namespace AmpDetectorTests
