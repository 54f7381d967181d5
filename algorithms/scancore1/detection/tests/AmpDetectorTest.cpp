// The amplification and melt-curve detectors of libScanCore1.so through its exports, loaded by file name: the
// entry's instrument keys, weight rows, numbered texts and outputs on every failure path, the debug file;
// both detectors' stages and screens; the feature scores, screens, spike filter, boundary test and saturating
// fit with their edge cases and count texts; every value against GNU Octave's transcription
// (tests/data/amp_detection_reference.txt); real public curves and synthetic negatives.

#include "algorithms/common/CurveScreen.h"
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
    static const auto refs =
        TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "amp_detection_reference.txt"));
    return refs;
}

mxArray* Matrix(mwSize m, mwSize n, const TVecD& byColumns) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!byColumns.empty()) std::memcpy(mxGetPr(a), byColumns.data(), byColumns.size() * sizeof(double));
    return a;
}
mxArray* Column(const TVecD& v) {
    return Matrix(v.size(), 1, v);
}
mxArray* Row(const TVecD& v) {
    return Matrix(1, v.size(), v);
}
mxArray* FromRef(const std::string& name) {
    const auto& r = Ref().at(name);
    return Matrix(r.Dims[0], r.Dims[1], r.Values);
}
TVecD RefValues(const std::string& name) {
    return Ref().at(name).Values;
}
// Column k (from 0) of a reference matrix.
TVecD RefColumn(const std::string& name, std::size_t k) {
    const auto& r = Ref().at(name);
    return TVecD(r.Values.begin() + static_cast<long>(k * r.Dims[0]),
                 r.Values.begin() + static_cast<long>((k + 1) * r.Dims[0]));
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
        if (std::isnan(want[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << "element " << i;
        } else if (std::isinf(want[i]))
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

// Column 1 of the boundary test's model table: a rise right at the start, one point per cycle over 45 cycles.
TVecD EarlyRise() {
    static const double t1[] = {0.0376, 0.0685, 0.1243, 0.2122, 0.3382, 0.4924, 0.6478, 0.7782, 0.8682,
                                0.9270, 0.9600, 0.9784, 0.9885, 0.9936, 0.9977, 0.9977, 0.9997, 1.0002,
                                0.9994, 1.0006, 0.9990, 1.0005, 0.9999, 1.0002, 1.0003, 0.9994, 1.0010,
                                1.0000, 1.0008, 1.0010, 1.0007, 1.0009, 0.9994, 1.0001, 1.0006, 1.0006,
                                1.0001, 1.0000, 1.0008, 0.9991, 0.9993, 0.9994, 1.0003, 0.9993, 1.0007};
    return TVecD(t1, t1 + 45);
}

using TPcr = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                          mxArray*, mxArray*, mxArray*, mxArray*);
using TDet = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*);
using TOne = mxArray* (*)(mxArray*);
using TScreen = mxArray* (*)(mxArray*, mxArray*);
using TTwoOut = mxArray* (*)(mxArray**, mxArray*, mxArray*);
using TMdi = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                          mxArray*);
using TMcd = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                          mxArray*, mxArray*);

std::vector<std::pair<std::string, int>> Reported;
void CaptureError(const char* text, int isError) {
    Reported.emplace_back(text, isError);
}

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
    template <class F> static F Get(const char* name) { return Lib->Get<F>(name); }
    static TPcrOut Pcr(const TVecD& fluor, std::size_t m, const char* machine, double bias, bool high,
                       const std::string& debug = "") {
        const std::size_t s = m ? fluor.size() / m : 0;
        mxArray *score = nullptr, *early = nullptr, *cert = nullptr, *flag = nullptr, *err = nullptr;
        mxArray* cycle = Matrix(m, 1, Cycles(m));
        mxArray* call = Get<TPcr>("mlfPCRDetector_Interface")(
            &score, &early, &cert, &flag, &err, cycle, Matrix(m, s, fluor), mxCreateString(machine),
            mlfScalar(bias), mlfScalar(384), mlfScalar(high ? 1 : 0), mxCreateString(debug.c_str()));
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
        mxArray* flag = Get<TMdi>("mlfMeltDetectorInterface")(
            &dist, &score, Column(Cycles(m)), Matrix(m, k, real), mclCreateEmptyArray(), Matrix(m, k, flors),
            mlfScalar(0), mxCreateString(chemistry), mclCreateEmptyArray());
        TMeltOut o{Values(flag), Values(dist), Values(score),
                   mxIsEmpty(flag) && mxIsEmpty(dist) && mxIsEmpty(score)};
        for (mxArray* a : {flag, dist, score})
            mxDestroyArray(a);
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
    for (const char* r : {"PCRDetector_Interface",
                          "MeltDetectorInterface",
                          "MeltCurveDetector",
                          "Detector2",
                          "ProjectF",
                          "SaturatingFit",
                          "Dfdt",
                          "Detector",
                          "Change",
                          "NonLinearity",
                          "Efficiency",
                          "BrantTest",
                          "Noise",
                          "NoiseSignalRatio",
                          "Inflection",
                          "GetSmoothFit",
                          "DecreaseAll",
                          "LinearSignal",
                          "SNCall",
                          "ObviousCall",
                          "D2Call",
                          "CPScore",
                          "FilterOutliers",
                          "BoundaryCp"}) {
        EXPECT_TRUE(Lib->Has(std::string("mlf") + r)) << r;
        EXPECT_TRUE(Lib->Has(std::string("mlx") + r)) << r;
    }
    struct TCase {
        const char* Routine;
        int Line, NOut, NIn;
    };
    const TCase cases[] = {{"Change", 1, 1, 1},
                           {"NonLinearity", 1, 1, 1},
                           {"Efficiency", 9, 1, 1},
                           {"BrantTest", 1, 1, 1},
                           {"Noise", 1, 1, 1},
                           {"NoiseSignalRatio", 1, 1, 1},
                           {"Inflection", 8, 1, 1},
                           {"GetSmoothFit", 1, 2, 3},
                           {"DecreaseAll", 1, 1, 2},
                           {"LinearSignal", 1, 2, 2},
                           {"SNCall", 1, 1, 2},
                           {"ObviousCall", 1, 2, 2},
                           {"D2Call", 1, 1, 2},
                           {"CPScore", 1, 2, 3},
                           {"FilterOutliers", 1, 2, 4},
                           {"BoundaryCp", 1, 2, 1},
                           {"SaturatingFit", 1, 3, 1},
                           {"dfdt", 1, 2, 3},
                           {"ProjectF", 1, 3, 1},
                           {"Detector2", 1, 4, 2},
                           {"Detector", 1, 4, 2},
                           {"PCRDetector_Interface", 1, 6, 7},
                           {"MeltCurveDetector", 1, 3, 8},
                           {"MeltDetectorInterface", 1, 3, 7}};
    std::vector<mxArray*> out(12, nullptr), in(12, nullptr);
    for (const TCase& c : cases) {
        const std::string where = std::string("Run-time Error: File: ") + c.Routine +
                                  " Line: " + std::to_string(c.Line) + " Column: 1 The function \"" +
                                  c.Routine + "\" was called with more than the declared number of ";
        // The output count is tested first.
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>(
                      [&] { mclFeval(c.Routine, c.NOut + 1, out.data(), c.NIn + 1, in.data()); }),
                  where + "outputs (" + std::to_string(c.NOut) + ").");
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>(
                      [&] { mclFeval(c.Routine, c.NOut, out.data(), c.NIn + 1, in.data()); }),
                  where + "inputs (" + std::to_string(c.NIn) + ").");
    }
    // By name: the saturating fit's three outputs.
    mxArray* res[3] = {nullptr, nullptr, nullptr};
    mxArray* args[1] = {Column(RefColumn("feature_curves", 5))};
    mclFeval("SaturatingFit", 3, res, 1, args);
    EXPECT_EQ(mxGetM(res[0]), 40u);
    EXPECT_EQ(mxGetN(res[2]), 4u);
    for (mxArray* a : res)
        mxDestroyArray(a);
}

// ---------------------------------------------------------------------------------------------------------------
// Feature scores

TEST_F(AmpDetector, FeatureScoresAgreeWithOctave) {
    const char* entries[] = {"mlfChange",    "mlfNonLinearity", "mlfEfficiency",
                             "mlfBrantTest", "mlfNoise",        "mlfNoiseSignalRatio"};
    const TVecD want = RefValues("feature_scores");
    for (std::size_t k = 0; k < 8; ++k) {
        const TVecD f = RefColumn("feature_curves", k);
        TVecD got;
        for (const char* e : entries)
            got.push_back(One(e, f));
        mxArray* infl = Get<TOne>("mlfInflection")(Column(f));
        const TVecD iv = Values(infl);
        got.insert(got.end(), iv.begin(), iv.end());
        EXPECT_EQ(mxGetN(infl), 3u);
        mxDestroyArray(infl);
        ExpectClose(
            got, TVecD(want.begin() + static_cast<long>(9 * k), want.begin() + static_cast<long>(9 * k + 9)),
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
    for (std::size_t i = 32; i < 39; ++i)
        f[i] = 1;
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
    for (std::size_t i = 0; i < 30; ++i)
        line[i] = 0.5 + 0.01 * static_cast<double>(i);
    EXPECT_NEAR(One("mlfNoise", line), 1000 * 2.220446049250313e-16, 1e-20);
    // BrantTest with ten cycles covers cycles 9 and 10; equal slopes keep the first window (a straight line:
    // the first window's residuals are 0, so the score is the floor's reciprocal times the residual, here 0).
    EXPECT_NEAR(One("mlfBrantTest", TVecD(line.begin(), line.begin() + 12)), 0, 1e-6);
    // Too short: Change below 8 and BrantTest below 10 cycles are errors; Inflection below 9 leaves its
    // output unassigned (a warning, [] for the caller).
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { One("mlfChange", TVecD(7, 1.0)); }),
              "Index exceeds matrix dimensions.");
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { One("mlfBrantTest", TVecD(9, 1.0)); }),
              "Index exceeds matrix dimensions.");
    Reported.clear();
    mxArray* none = Get<TOne>("mlfInflection")(Column(TVecD(8, 1.0)));
    EXPECT_TRUE(mxIsEmpty(none));
    mxDestroyArray(none);
    ASSERT_FALSE(Reported.empty());
    EXPECT_NE(Reported.back().first.find("Score"), std::string::npos);
    // Inflection of a constant curve: every residual spread is 0, so Change and CPxChange stay minus
    // infinity.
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
    for (mxArray* a : {pp, at, err})
        mxDestroyArray(a);
    // NaN data: the text of the failed fit, and no fit (the caller's output is [] with a warning).
    err = nullptr;
    mxArray* bad = Get<TGsf>("mlfGetSmoothFit")(&err, Row({1, 2, 3}), Row({1, NaNv, 3}), mlfScalar(0.5));
    EXPECT_TRUE(mxIsEmpty(bad));
    EXPECT_EQ(Text(err), "csaps: the data hold NaN values.");
    for (mxArray* a : {bad, err})
        mxDestroyArray(a);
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
    for (mxArray* a : {keep, sig, change, obv})
        mxDestroyArray(a);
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
        for (mxArray* a : {res[0], res[1]})
            mxDestroyArray(a);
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
    for (std::size_t i = 0; i < 40; ++i)
        dip[i] = 10 * std::min(static_cast<double>(i + 1), 5.0);
    r = Get<TScreen>("mlfSNCall")(Column(dip), Row({1}));
    EXPECT_EQ(Values(r), (TVecD{0}));
    mxDestroyArray(r);
    // ObviousCall: a curve without an allowed second difference ends at -1.
    TVecD flat(30, 5.0);
    mxArray* ch = nullptr;
    r = Get<TTwoOut>("mlfObviousCall")(&ch, Column(flat), Row({1}));
    EXPECT_EQ(Values(r), (TVecD{-1}));
    for (mxArray* a : {r, ch})
        mxDestroyArray(a);
    // D2Call turns a kinked curve called 1 into -1; a constant column scales to NaN and is left alone.
    TVecD kink(30, 0.0);
    kink[15] = 1;
    r = Get<TScreen>("mlfD2Call")(Matrix(30, 2,
                                         [&] {
                                             TVecD v = kink;
                                             v.insert(v.end(), 30, 4.0);
                                             return v;
                                         }()),
                                  Row({1, 1}));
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
    for (std::size_t k = 1; k + 1 < n; ++k)
        f[k + 1] = 2 * f[k] - f[k - 1] + d2[k];
    const TCPScore s = CPScore(Cycles(n), f, 1);
    EXPECT_NEAR(s.Cp, 9.6, 1e-12);
    EXPECT_NEAR(s.Score, 4 * (std::log10(9.6 / 15) - 0.5), 1e-12);
    // No convex stretch: position 1 stays, the score of DeltaF / 15.
    TVecD concave(n);
    for (std::size_t k = 0; k < n; ++k)
        concave[k] = -static_cast<double>(k * k);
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
        mxArray* r = Get<TFo>("mlfFilterOutliers")(&ch, Column(Cycles(f.size())), Column(f), Column(smooth),
                                                   mlfScalar(noise));
        changed = mxGetScalar(ch);
        const TVecD v = Values(r);
        for (mxArray* a : {r, ch})
            mxDestroyArray(a);
        return v;
    };
    TVecD f(40, 1.0);
    f[19] = 11;
    double changed = 0;
    TVecD out = run(f, TVecD(40, 1.0), 1, changed);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(out, TVecD(40, 1.0));
    TVecD line(40);
    for (std::size_t i = 0; i < 40; ++i)
        line[i] = static_cast<double>(i + 1);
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
        for (mxArray* a : {flag, cout})
            mxDestroyArray(a);
        return r;
    };
    // Columns 1 and 4 of the model table laid over 45 cycles.
    TVecD col1, col4;
    {
        // 45 cycles: one cycle per point of the table.
        const double t4[] = {-0.0119, -0.0063, -0.0014, 0.0028,  0.0055,  0.0058,  0.0046,  0.0028,  0.0015,
                             0.0011,  0.0010,  0.0005,  -0.0010, -0.0018, -0.0016, -0.0010, -0.0004, -0.0001,
                             -0.0003, -0.0002, 0.0006,  0.0014,  0.0020,  0.0015,  -0.0011, -0.0034, -0.0040,
                             -0.0026, -0.0014, -0.0015, -0.0032, -0.0052, -0.0058, -0.0030, 0.0055,  0.0259,
                             0.0665,  0.1352,  0.2357,  0.3643,  0.5088,  0.6518,  0.7809,  0.8944,  0.9998};
        col1 = EarlyRise();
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

// ---------------------------------------------------------------------------------------------------------------
// Saturating fit and projection

TEST_F(AmpDetector, SaturatingFitRecoversALogisticCurve) {
    TVecD z(40);
    z[0] = 0.001;
    for (std::size_t n = 0; n + 1 < 40; ++n)
        z[n + 1] = z[n] + 0.8 * z[n] * (1 - z[n]);
    const double lo = *std::min_element(z.begin(), z.end()), hi = *std::max_element(z.begin(), z.end());
    for (double& v : z)
        v = (v - lo) / (hi - lo);
    using TSf = mxArray* (*)(mxArray**, mxArray**, mxArray*);
    mxArray *a = nullptr, *cp = nullptr;
    mxArray* fit = Get<TSf>("mlfSaturatingFit")(&a, &cp, Column(z));
    EXPECT_NEAR(mxGetScalar(a), 0.8, 0.01);
    EXPECT_EQ(Values(cp), (TVecD{8, 10, 12, 14}));
    const TSatFit direct = SaturatingFit(z);
    EXPECT_NEAR(direct.Scales, 1, 0.001);
    EXPECT_GE(direct.Z0, 0);
    EXPECT_LE(direct.Z0, 1);
    const TVecD want = RefValues("satfit_logistic");
    ExpectClose({mxGetScalar(a), direct.Scales}, {want[0], want[1]}, 1e-9, "rate and plateau");
    ExpectClose(Values(fit), RefValues("satfit_logistic_fit"), 1e-9, "fit");
    for (mxArray* x : {fit, a, cp})
        mxDestroyArray(x);
    // A noisy scaled curve and the energy of one start value.
    const TSatFit noisy = SaturatingFit(RefColumn("screen_scaled", 0));
    TVecD got = {noisy.Rate, noisy.Scales};
    got.insert(got.end(), noisy.Cp.begin(), noisy.Cp.end());
    ExpectClose(got, RefValues("satfit_noisy"), 1e-9, "noisy");
    ExpectClose(noisy.Fit, RefValues("satfit_noisy_fit"), 1e-9, "noisy fit");
    using TDf = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*);
    mxArray* dv = nullptr;
    mxArray* v =
        Get<TDf>("mlfDfdt")(&dv, mlfScalar(0.01), mlfScalar(0.7), Column(RefColumn("screen_scaled", 0)));
    ExpectClose({mxGetScalar(v), mxGetScalar(dv)}, RefValues("dfdt"), 1e-9, "dfdt");
    for (mxArray* x : {v, dv})
        mxDestroyArray(x);
}

TEST_F(AmpDetector, SaturatingFitEdges) {
    // Never rising: the rate is 0 / 0, the fit NaN and every level at M.
    TVecD falling(20);
    for (std::size_t i = 0; i < 20; ++i)
        falling[i] = 20 - static_cast<double>(i);
    const TSatFit f = SaturatingFit(falling);
    EXPECT_TRUE(std::isnan(f.Rate));
    EXPECT_EQ(f.Cp, (TVecD{20, 20, 20, 20}));
    // Rising then falling: only the rise up to the highest point counts, so how the tail falls changes
    // nothing.
    TVecD hump(30), cut(30);
    for (std::size_t i = 0; i < 30; ++i) {
        const double c = static_cast<double>(i + 1);
        hump[i] = 1 / (1 + std::exp(-(c - 12) / 1.5));
        cut[i] = hump[i];
    }
    for (std::size_t i = 22; i < 30; ++i)
        hump[i] = hump[21] - 0.01 * static_cast<double>(i - 21);
    for (std::size_t i = 0; i < 30; ++i)
        cut[i] = i < 22 ? hump[i] : hump[21] - 0.03 * static_cast<double>(i - 21);
    ASSERT_GT(cut[29], hump[0]);
    EXPECT_NEAR(SaturatingFit(hump).Rate, SaturatingFit(cut).Rate, 1e-12);
    // A slow fit that never reaches 0.9 reports M for that level.
    TVecD slow(15);
    for (std::size_t i = 0; i < 15; ++i)
        slow[i] = 0.02 * std::pow(1.15, static_cast<double>(i));
    const TSatFit s = SaturatingFit(slow);
    EXPECT_EQ(s.Cp[3], 15);
}

TEST_F(AmpDetector, ProjectFRemovesTheExponentialBaselineOnlyWhenItsLogarithmIsReal) {
    const TVecD want = RefValues("projectf");
    for (std::size_t k = 0; k < 8; ++k) {
        using TPf = mxArray* (*)(mxArray**, mxArray**, mxArray*);
        mxArray *e = nullptr, *cp = nullptr;
        mxArray* fit = Get<TPf>("mlfProjectF")(&e, &cp, Column(RefColumn("screen_curves", k)));
        TVecD got = {mxGetScalar(e)};
        const TVecD c = Values(cp);
        got.insert(got.end(), c.begin(), c.end());
        ExpectClose(
            got, TVecD(want.begin() + static_cast<long>(5 * k), want.begin() + static_cast<long>(5 * k + 5)),
            1e-9, "curve " + std::to_string(k + 1));
        for (mxArray* x : {fit, e, cp})
            mxDestroyArray(x);
    }
    const TVecD border = RefValues("border_projectf");
    for (std::size_t k = 0; k < 40; ++k) {
        const TSatFit r = ProjectF(RefColumn("border_curves", k));
        EXPECT_NEAR(r.Rate, border[5 * k], 1e-9 * std::max(1.0, std::fabs(border[5 * k])))
            << "border " << k + 1;
    }
    // A curve with negative values among its first ten (after the raise by 0.9 of the first value's height
    // above the minimum) skips the exponential baseline: the result equals the line-only projection.
    TVecD neg(30);
    for (std::size_t i = 0; i < 30; ++i)
        neg[i] = -50 + Amp(static_cast<double>(i + 1), 20, 0.9, 100, 0, 0) - 0.5 * static_cast<double>(i);
    TVecD lineOnly = neg;
    const double dF = neg[0] - *std::min_element(neg.begin(), neg.end());
    for (double& v : lineOnly)
        v += 0.9 * dF;
    ASSERT_LT(lineOnly[0], 0);
    {
        TVecD x = Cycles(10);
        const TLine l = LineFit(x.data(), lineOnly.data(), 10);
        for (std::size_t i = 0; i < 30; ++i)
            lineOnly[i] -= l.At(static_cast<double>(i + 1));
        const double lo = *std::min_element(lineOnly.begin(), lineOnly.end());
        const double hi = *std::max_element(lineOnly.begin(), lineOnly.end());
        for (double& v : lineOnly)
            v = (v - lo) / (hi - lo);
    }
    EXPECT_EQ(ProjectF(neg).Fit, SaturatingFit(lineOnly).Fit);
    // Positive values: the exponential baseline is taken out first, so the result differs.
    TVecD pos = neg;
    for (double& v : pos)
        v += 500;
    EXPECT_NE(ProjectF(pos).Fit, SaturatingFit(lineOnly).Fit);
    // Fewer than ten cycles are an error.
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { ProjectF(TVecD(9, 1.0)); }),
              "Index exceeds matrix dimensions.");
}

// ---------------------------------------------------------------------------------------------------------------
// The detectors

TCalls RunDet(const TVecD& w, const TVecD& fluor, std::size_t m, bool current) {
    TMat f(m, fluor.size() / m);
    f.V = fluor;
    return current ? Detector2(f) : Detector(w, f);
}
const TVecD PeltoBias0 = {3.6596, 31.2528, 3.2644,  1.2167, -125.5088,
                          -0.062, 17.3323, -3.3114, 0.0039, 3.6942};

TEST_F(AmpDetector, BothDetectorsAgreeWithOctave) {
    for (const char* set : {"", "border_"}) {
        const std::string curves = std::string(set) + (std::string(set).empty() ? "screen_curves" : "curves");
        const auto& r = Ref().at(curves);
        // The current detector on the whole run through its entry.
        mxArray *score = nullptr, *early = nullptr, *err = nullptr;
        mxArray* call = Get<TDet>("mlfDetector2")(&score, &early, &err, Column(PeltoBias0), FromRef(curves));
        TVecD got;
        for (std::size_t k = 0; k < r.Dims[1]; ++k) {
            got.push_back(Values(call)[k]);
            got.push_back(Values(score)[k]);
            got.push_back(Values(early)[k]);
        }
        // A curve whose shape shows no reaction (a rise of a few per cent of its baseline, without a sharp bend)
        // is refused by the finder as the detector asks it for a crossing point: the same negative call, now
        // decided there (score -5).
        TVecD want = RefValues(std::string(set) + "detector2");
        for (std::size_t k = 0; k < r.Dims[1]; ++k) {
            const TVecD curve = RefColumn(curves, k);
            if (!CurveScreen::ShowsNoReaction(curve.data(), curve.size()) || want[3 * k + 1] == -5) continue;
            EXPECT_EQ(want[3 * k], -1) << curves << " sample " << k + 1;
            want[3 * k + 1] = -5;
        }
        ExpectClose(got, want, 0, curves + " Detector2");
        for (mxArray* a : {call, score, early, err})
            mxDestroyArray(a);
        // The first-generation detector one curve at a time, as the entry runs it.
        got.clear();
        for (std::size_t k = 0; k < r.Dims[1]; ++k) {
            mxArray *s1 = nullptr, *e1 = nullptr, *t1 = nullptr;
            mxArray* c1 =
                Get<TDet>("mlfDetector")(&s1, &e1, &t1, Column(PeltoBias0), Column(RefColumn(curves, k)));
            got.push_back(mxGetScalar(c1));
            got.push_back(mxGetScalar(s1));
            got.push_back(mxGetScalar(e1));
            EXPECT_EQ(Text(t1), "");
            for (mxArray* a : {c1, s1, e1, t1})
                mxDestroyArray(a);
        }
        ExpectClose(got, RefValues(std::string(set) + "detector"), 1e-9, curves + " Detector");
    }
}

TEST_F(AmpDetector, CurrentDetectorScreensInOrderAndSortsTheRest) {
    const std::size_t m = 40;
    // Falling: the maximum comes first, T2 = 0, negative. A noiseless rise has zero median noise, an infinite
    // T2 and is positive whatever its curvature (the Test 2 rules come last).
    TVecD falling(m), rise(m);
    for (std::size_t i = 0; i < m; ++i) {
        falling[i] = 1000 - 5 * static_cast<double>(i) + 2 * Jitter(m, 1)[i];
        rise[i] = 10 * static_cast<double>(i);
    }
    TVecD both = falling;
    both.insert(both.end(), rise.begin(), rise.end());
    const TCalls c = RunDet({}, both, m, true);
    EXPECT_EQ(c.Call, (TVecD{-1, 1}));
    EXPECT_EQ(c.CallScore, (TVecD{-5, 5}));
    EXPECT_EQ(c.Early, (TVecD{0, 0}));
    EXPECT_EQ(c.ErrMsg, ""); // no crossing-point search ran
    // A smooth falling curve: the first test alone would call it positive (T1 <= 0.1), the rise test (the
    // maximum before the minimum, T2 = 0) comes last and makes it negative.
    TVecD smoothFall(m);
    for (std::size_t i = 0; i < m; ++i)
        smoothFall[i] = 5000 - std::pow(static_cast<double>(i), 3) / 20;
    const TCalls sf = RunDet({}, smoothFall, m, true);
    EXPECT_LE(sf.T1[0], 0.1);
    EXPECT_EQ(sf.T2[0], 0);
    EXPECT_EQ(sf.Call, (TVecD{-1}));
    EXPECT_EQ(sf.CallScore, (TVecD{-5}));
    // The border run: every value in the detector's sets, leaning-negative curves with a large departure from
    // a straight line end at 0 with -1, and Early is always 0.
    TMat b(40, 40);
    b.V = RefValues("border_curves");
    const TCalls bc = Detector2(b);
    for (std::size_t k = 0; k < 40; ++k) {
        EXPECT_TRUE(bc.CallScore[k] == 5 || bc.CallScore[k] == -5 || bc.CallScore[k] == 1 ||
                    bc.CallScore[k] == -1 || bc.CallScore[k] == 0);
        EXPECT_EQ(bc.Early[k], 0);
        if (std::fabs(bc.CallScore[k]) == 5) {
            EXPECT_EQ(bc.Call[k] * 5, bc.CallScore[k]);
        }
    }
    // Too short for the projection (fewer than 10 cycles): an error, reported by the entry as 6200.
    TVecD shortRise(9);
    for (std::size_t i = 0; i < 9; ++i)
        shortRise[i] = 100 + Amp(static_cast<double>(i + 1), 5, 0.9, 50, 0, 0) + Jitter(9, 4)[i];
    const TPcrOut o = Pcr(shortRise, 9, "PELTO", 0, true);
    // The finder's text when it ran and refused the short curve, else empty or 6200.
    EXPECT_TRUE(o.ErrMsg.empty() || o.ErrMsg == "At least 11 cycles of data are required" ||
                o.ErrMsg.rfind("Error 6200: Matlab Error occured in PCR_Detector\r\n", 0) == 0)
        << o.ErrMsg;
}

// Every sample of a family of weak and early curves ends as the screens, the crossing-point check and the
// looser sets say (the two screening tests are kept in the detector's C++ result for this check).
TEST_F(AmpDetector, CurrentDetectorFollowsItsRulesOnEverySample) {
    const std::size_t m = 40;
    TMat run(m, 0);
    const TVecD border = RefValues("border_curves");
    run.V = border;
    run.S = 40;
    for (unsigned k = 0; k < 160; ++k) {
        const TVecD j = Jitter(m, 100 + k);
        const double cp = 8 + static_cast<double>(k % 27), e = 0.3 + 0.05 * static_cast<double>(k % 13);
        const double h = 20 + 15 * static_cast<double>(k % 11), noise = 1 + static_cast<double>(k % 5);
        const double slope = (static_cast<double>(k % 7) - 3) * 0.4;
        for (std::size_t i = 0; i < m; ++i)
            run.V.push_back(Amp(static_cast<double>(i + 1), cp, e, h, 900, slope) + noise * j[i]);
        ++run.S;
    }
    // Large rises with one spike: rough (the first test leans negative) yet high above their noise.
    for (unsigned k = 0; k < 60; ++k) {
        const TVecD j = Jitter(m, 500 + k);
        const double noise = 4 + 0.2 * static_cast<double>(k % 20),
                     spike = 150 + 10 * static_cast<double>(k % 25);
        for (std::size_t i = 0; i < m; ++i)
            run.V.push_back(
                Amp(static_cast<double>(i + 1), 24 + static_cast<double>(k % 5), 0.8, 1000, 900, 0) +
                noise * j[i] + (i == 30 ? spike : 0));
        ++run.S;
    }
    const TCalls c = Detector2(run);
    const TMat smooth = TwelvePass(run);
    std::map<std::string, int> seen;
    const TVecD cycle = Cycles(m);
    for (std::size_t k = 0; k < run.S; ++k) {
        SCOPED_TRACE("sample " + std::to_string(k + 1));
        const double t1 = c.T1[k], t2 = c.T2[k];
        double screen = NaNv;
        if (t1 <= 0.1) screen = 1;
        if (t1 >= 0.75) screen = -1;
        if (t2 >= 280) screen = 1;
        if (t2 <= 19) screen = -1;
        if (t1 <= 0.1 && t2 <= 19) ++seen["smooth but no rise"];
        if (!std::isnan(screen)) {
            ++seen["screened"];
            EXPECT_EQ(c.Call[k], screen);
            EXPECT_EQ(c.CallScore[k], 5 * screen);
            continue;
        }
        const TFinderResult f = CPFinder2(cycle, run.Column(k), m, 1, m, 1);
        if (!f.Empty && f.CP[0] <= 15) {
            ++seen["early crossing point"];
            EXPECT_EQ(c.Call[k], -1);
            EXPECT_EQ(c.CallScore[k], -5);
            continue;
        }
        const bool pu = t1 < 0.24 || t2 > 136, nu = t2 < 32 || t1 > 0.4;
        if (pu && !nu) {
            ++seen["leaning positive"];
            EXPECT_EQ(c.Call[k], 1);
            EXPECT_EQ(c.CallScore[k], 1);
        } else if (nu && !pu) {
            ++seen["leaning negative"];
            const bool far = LineDeparture(smooth.Col(k), m, c.NoiseMagnitude[k]) > 100;
            if (far) ++seen["far from a line"];
            EXPECT_EQ(c.Call[k], far ? 0 : -1);
            EXPECT_EQ(c.CallScore[k], -1);
        } else {
            ++seen[pu ? "claimed twice" : "unclaimed"];
            const double effic = ProjectF(run.Column(k)).Rate;
            const double want = effic < 0.2 ? -1 : (effic > 0.52 ? 1 : 0);
            EXPECT_EQ(c.Call[k], want);
            EXPECT_EQ(c.CallScore[k], want);
        }
    }
    for (const auto& [what, n] : seen)
        RecordProperty(what, std::to_string(n));
    // A leaning-negative sample is made uncertain when its smoothed curve lies far from a straight line: the
    // median distance in noise units. (Through the screens this needs a rise below 136 noise units whose
    // median distance from its line exceeds 100 of them, which a curve cannot have; the rule is checked on
    // its own.)
    TVecD vee(m);
    for (std::size_t i = 0; i < m; ++i)
        vee[i] = std::fabs(static_cast<double>(i) - 19.5);
    EXPECT_GT(LineDeparture(vee.data(), m, 0.01), 100);
    EXPECT_LT(LineDeparture(vee.data(), m, 1), 100);
    TVecD straight(m);
    for (std::size_t i = 0; i < m; ++i)
        straight[i] = 3 * static_cast<double>(i);
    EXPECT_NEAR(LineDeparture(straight.data(), m, 0.001), 0, 1e-6);
    for (const char* what : {"screened", "early crossing point", "leaning positive", "leaning negative",
                             "claimed twice", "unclaimed"})
        EXPECT_GT(seen[what], 0) << what;
}

TEST_F(AmpDetector, FirstGenerationDetectorStagesCapsAndEarlyFlags) {
    // Undecided border curves reach the scores: with all weights 0 the offset alone decides (capped at 5, an
    // uncertain call keeps its fractional score).
    std::size_t undecided = 40;
    const TVecD ref = RefValues("border_detector");
    for (std::size_t k = 0; k < 40; ++k)
        if (std::fabs(ref[3 * k + 1]) != 5 && ref[3 * k + 1] != 0) undecided = k;
    ASSERT_LT(undecided, 40u);
    const TVecD curve = RefColumn("border_curves", undecided);
    TVecD w(10, 0.0);
    w[9] = -7;
    TCalls c = RunDet(w, curve, 40, false);
    EXPECT_EQ(c.Call[0], 1);
    EXPECT_EQ(c.CallScore[0], 5);
    w[9] = -0.5;
    c = RunDet(w, curve, 40, false);
    EXPECT_EQ(c.Call[0], 0);
    EXPECT_DOUBLE_EQ(c.CallScore[0], 0.5);
    w[9] = 7;
    c = RunDet(w, curve, 40, false);
    EXPECT_EQ(c.Call[0], -1);
    EXPECT_EQ(c.CallScore[0], -5);
    // Each score alone (weight 1): clipped to its bounds, positions 4, 5 and 8 log-compressed.
    TVecD f = curve;
    {
        const TVecD raw = SmoothAtSites(Cycles(40), f, nullptr, 0.3);
        double rn = 0;
        for (std::size_t i = 0; i < 40; ++i)
            rn += (f[i] - raw[i]) * (f[i] - raw[i]);
        FilterOutliers(Cycles(40), f, raw, 2 * std::sqrt(rn) / 40);
        const double lo = *std::min_element(f.begin(), f.end());
        for (double& v : f)
            v -= lo;
        const double hi = *std::max_element(f.begin(), f.end());
        for (double& v : f)
            v /= hi;
        const TVecD sm = SmoothAtSites(Cycles(40), f, nullptr, 0.3);
        double n = 0;
        for (std::size_t i = 0; i < 40; ++i)
            n += (f[i] - sm[i]) * (f[i] - sm[i]);
        FilterOutliers(Cycles(40), f, sm, 2 * std::sqrt(n) / 40);
    }
    const TVecD infl = Inflection(f);
    const double t[9] = {Change(f),           NonLinearity(f), Efficiency(f), BrantTest(f), Noise(f),
                         NoiseSignalRatio(f), infl[0],         infl[1],       infl[2]};
    const double lb[9] = {-0.9088, 0.002438, 0, 0.000164, 2.0735e-07, 1, 0.0008367, 0.04447, 17.66};
    const double ub[9] = {0.9945, 0.3339, 1.119, 9.211, 0.1719, 25.09, 0.3981, 4.233, 2115};
    for (std::size_t i = 0; i < 9; ++i) {
        TVecD wi(10, 0.0);
        wi[i] = 0.001; // small enough to stay within the cap
        double v = std::min(ub[i], std::max(lb[i], t[i]));
        if (i == 3 || i == 4 || i == 7) v = std::log(v - lb[i] + 1);
        EXPECT_NEAR(RunDet(wi, curve, 40, false).CallScore[0], 0.001 * v, 1e-12) << "score " << i + 1;
    }
    // A rise right at the start: the boundary test's crossing point is below 5, so Early is 1 whatever the
    // call.
    TVecD start = EarlyRise();
    for (std::size_t i = 0; i < 45; ++i)
        start[i] = 500 + 2000 * start[i] + 0.2 * Jitter(45, 5)[i];
    EXPECT_EQ(RunDet(PeltoBias0, start, 45, false).Early[0], 1);
    // Four cycles: the screens fail after the spike filter (the straight-line screen needs cycle 5); the
    // error is swallowed and the calls made so far stand (DecreaseAll: no window, -1), Early stays 0.
    const TCalls four = RunDet(PeltoBias0, {1, 2, 3, 4}, 4, false);
    EXPECT_EQ(four.Call, (TVecD{-1}));
    EXPECT_EQ(four.CallScore, (TVecD{-5}));
    EXPECT_EQ(four.Early, (TVecD{0}));
    // A NaN reading fails the spike filter before the filtered curves exist: the call ends with an error.
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] {
                  TVecD v(20, 1.0);
                  v[4] = NaNv;
                  RunDet(PeltoBias0, v, 20, false);
              }),
              "Undefined function or variable 'FixedFluor'.");
    // A flat curve of zeros: normalised with a maximum of 1, decided by the screens without a hang.
    const TCalls zeros = RunDet(PeltoBias0, TVecD(30, 0.0), 30, false);
    EXPECT_EQ(zeros.Call, (TVecD{-1}));
}

// ---------------------------------------------------------------------------------------------------------------
// The entry

TEST_F(AmpDetector, EntryPicksWeightRowsByInstrumentAndBias) {
    TVecD run;
    for (std::size_t k = 0; k < 12; ++k) {
        const TVecD c = RefColumn("border_curves", k);
        run.insert(run.end(), c.begin(), c.end());
    }
    for (bool high : {false, true}) {
        const TPcrOut pelto = Pcr(run, 40, "PELTO", 0, high), vkt = Pcr(run, 40, "VKT", 0, high);
        EXPECT_EQ(pelto.Call, vkt.Call);
        EXPECT_EQ(pelto.CallScore, vkt.CallScore);
        EXPECT_EQ(pelto.ErrMsg, "");
        // Certainty and flags follow the calls and scores.
        for (std::size_t k = 0; k < 12; ++k) {
            EXPECT_DOUBLE_EQ(pelto.Certainty[k], std::fabs(pelto.CallScore[k] / 5));
            EXPECT_EQ(pelto.SampleFlag[k], pelto.Call[k] == 0 ? 1 : 0);
            EXPECT_LE(std::fabs(pelto.CallScore[k]), 5);
            if (high) {
                EXPECT_EQ(pelto.Early[k], 0);
                EXPECT_TRUE(pelto.Certainty[k] == 0 || pelto.Certainty[k] == 0.2 || pelto.Certainty[k] == 1);
            }
        }
    }
    // "TN 1.2" and "TN 1.3" use block 3 like "TN 1.1"; "MIRDA" its own block.
    const TPcrOut tn11 = Pcr(run, 40, "TN 1.1", 1, false), tn13 = Pcr(run, 40, "TN 1.3", 1, false);
    EXPECT_EQ(tn11.CallScore, tn13.CallScore);
    // Bias 2 with "PELTO" reads row 4, the first row of "MIRDA".
    const TPcrOut p2 = Pcr(run, 40, "PELTO", 2, false), m1 = Pcr(run, 40, "MIRDA", -1, false);
    EXPECT_EQ(p2.CallScore, m1.CallScore);
    EXPECT_EQ(p2.ErrMsg, "");
    // Bias 2 with "VKT" reads row 10: error 6200 with the run time's message after CR LF.
    const TPcrOut v2 = Pcr(run, 40, "VKT", 2, false);
    EXPECT_EQ(v2.ErrMsg,
              "Error 6200: Matlab Error occured in PCR_Detector\r\nIndex exceeds matrix dimensions.");
    EXPECT_EQ(v2.Call, TVecD(12, 0.0));
    EXPECT_EQ(v2.SampleFlag, TVecD(12, 1.0));
    EXPECT_EQ(v2.Early, TVecD(12, 0.0));
    // Unknown keys, letter case included: 6201, zeros and flags.
    for (const char* key : {"pelto", "Vkt", "", "TN 1.4"}) {
        const TPcrOut u = Pcr(run, 40, key, 0, true);
        EXPECT_EQ(u.ErrMsg, "Error 6201: Unknown instrument type specified.") << key;
        EXPECT_EQ(u.Call, TVecD(12, 0.0));
        EXPECT_EQ(u.CallScore, TVecD(12, 0.0));
        EXPECT_EQ(u.Certainty, TVecD(12, 0.0));
        EXPECT_EQ(u.SampleFlag, TVecD(12, 1.0));
    }
    // No columns: five empty rows and no text.
    const TPcrOut none = Pcr({}, 40, "PELTO", 0, false);
    EXPECT_TRUE(none.Call.empty() && none.SampleFlag.empty() && none.Early.empty());
    EXPECT_EQ(none.ErrMsg, "");
}

TEST_F(AmpDetector, EntryFailuresKeepEarlyAndTheDebugFileHoldsTheInputs) {
    // The first sample rises at the start (Early 1); the second holds a NaN: it alone is left undecided and
    // uncertain, without a text, and the first keeps what it gets alone.
    TVecD run = EarlyRise();
    for (std::size_t i = 0; i < 45; ++i)
        run[i] = 500 + 2000 * run[i] + 0.2 * Jitter(45, 5)[i];
    const TPcrOut alone = Pcr(TVecD(run.begin(), run.begin() + 45), 45, "TN 1.2", 0, false);
    TVecD bad(45, 100.0);
    bad[10] = NaNv;
    run.insert(run.end(), bad.begin(), bad.end());
    TnTest::TempFolder tmp;
    const std::string file = (tmp.Path() / "debug.mat").string();
    const TPcrOut o = Pcr(run, 45, "TN 1.2", 0, false, file);
    EXPECT_EQ(o.ErrMsg, "");
    EXPECT_EQ(o.Early, (TVecD{1, 0}));
    EXPECT_EQ(o.Call, (TVecD{alone.Call[0], 0}));
    EXPECT_EQ(o.SampleFlag, (TVecD{alone.SampleFlag[0], 1}));
    // The seven inputs under their names.
    for (const char* name :
         {"Cycle", "Fluor", "MachineType", "Bias", "MaxPossibleSamples", "HighConfidence", "DebugFileName"}) {
        mxArray* v = mlfLoadVariable(file.c_str(), name);
        ASSERT_NE(v, nullptr) << name;
        mxDestroyArray(v);
    }
    mxArray* fl = mlfLoadVariable(file.c_str(), "Fluor");
    EXPECT_EQ(mxGetM(fl), 45u);
    EXPECT_EQ(mxGetN(fl), 2u);
    mxDestroyArray(fl);
    mxArray* mt = mlfLoadVariable(file.c_str(), "MachineType");
    EXPECT_EQ(Text(mt), "TN 1.2");
    mxDestroyArray(mt);
    // An unwritable debug file is an error before any work: 6200, all calls 0, Early zeros.
    const TPcrOut w = Pcr(run, 45, "PELTO", 0, false, (tmp.Path() / "no" / "such" / "folder.mat").string());
    EXPECT_EQ(w.ErrMsg.rfind("Error 6200: Matlab Error occured in PCR_Detector\r\n", 0), 0u) << w.ErrMsg;
    EXPECT_EQ(w.Early, (TVecD{0, 0}));
}

TEST_F(AmpDetector, DegenerateRunsEndInTheEntrysOutputs) {
    struct TCase {
        const char* Name;
        TVecD Fluor;
        std::size_t M;
    };
    std::vector<TCase> cases;
    for (std::size_t m = 8; m <= 11; ++m) {
        TVecD v(m);
        for (std::size_t i = 0; i < m; ++i)
            v[i] = 100 + Amp(static_cast<double>(i + 1), 6, 0.9, 300, 0, 0) + Jitter(m, 2)[i];
        cases.push_back({"short", v, m});
    }
    TVecD withNaN(40, 100.0);
    withNaN[20] = NaNv;
    cases.push_back({"NaN", withNaN, 40});
    cases.push_back({"constant", TVecD(40, 250.0), 40});
    cases.push_back({"zeros", TVecD(40, 0.0), 40});
    for (const TCase& c : cases)
        for (bool high : {false, true}) {
            const TPcrOut o = Pcr(c.Fluor, c.M, "PELTO", 0, high);
            SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.M) + (high ? " current" : " first"));
            ASSERT_EQ(o.Call.size(), 1u);
            // Success, the finder's text for a curve it refused (the current detector), or 6200 with the
            // message.
            EXPECT_TRUE(o.ErrMsg.empty() || o.ErrMsg == "At least 11 cycles of data are required" ||
                        o.ErrMsg.rfind("Error 6200: Matlab Error occured in PCR_Detector\r\n", 0) == 0)
                << o.ErrMsg;
            // A reading that is not a number leaves the curve undecided and uncertain, in either mode.
            if (std::string(c.Name) == "NaN") {
                EXPECT_EQ(o.ErrMsg, "");
                EXPECT_EQ(o.Call[0], 0);
            }
            // Fewer than 11 cycles: the user's text in either mode.
            if (c.M < 11) {
                EXPECT_EQ(o.ErrMsg, "At least 11 cycles of data are required");
            }
            if (std::string(c.Name) == "constant" || std::string(c.Name) == "zeros") {
                EXPECT_EQ(o.Call[0], -1);
            }
            if (o.ErrMsg.rfind("Error 6200", 0) == 0) {
                EXPECT_EQ(o.SampleFlag[0], 1);
            }
            EXPECT_EQ(o.SampleFlag[0], o.Call[0] == 0 ? 1 : 0);
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Melt curves

TEST_F(AmpDetector, MeltDetectorAgreesWithOctaveAndKeepsItsChemistries) {
    const auto& r = Ref().at("melt_curves");
    const std::size_t m = r.Dims[0], k = r.Dims[1];
    for (const auto& [chem, name] :
         {std::pair<const char*, const char*>{"Normal", "melt_normal"}, {"SYBR", "melt_sybr"}}) {
        const TMeltOut o = Melt(r.Values, r.Values, m, chem);
        const TVecD want = RefValues(name);
        TVecD got;
        for (std::size_t j = 0; j < k; ++j) {
            got.push_back(o.Flag[j]);
            got.push_back(o.Dist[j]);
            got.push_back(o.Score[j]);
        }
        ExpectClose(got, want, 1e-9, chem);
    }
    // Through the detector's own entry with the thresholds given.
    mxArray *dist = nullptr, *score = nullptr;
    mxArray* flag = Get<TMcd>("mlfMeltCurveDetector")(
        &dist, &score, mclCreateEmptyArray(), FromRef("melt_curves"), FromRef("melt_curves"),
        mclCreateEmptyArray(), mlfScalar(1.0), mlfScalar(0.83), mlfScalar(0.29), mlfScalar(0));
    EXPECT_EQ(Values(flag),
              (TVecD{RefValues("melt_sybr")[0], RefValues("melt_sybr")[3], RefValues("melt_sybr")[6],
                     RefValues("melt_sybr")[9], RefValues("melt_sybr")[12], RefValues("melt_sybr")[15]}));
    for (mxArray* a : {flag, dist, score})
        mxDestroyArray(a);
    // Unknown keys behave as "Normal"; "DyvoraPlus" calls no more curves negative than "Normal".
    const TMeltOut normal = Melt(r.Values, r.Values, m, "Normal");
    for (const char* key : {"", "normal", "Other"})
        EXPECT_EQ(Melt(r.Values, r.Values, m, key).Flag, normal.Flag) << key;
    const TMeltOut dyvora = Melt(r.Values, r.Values, m, "DyvoraPlus");
    for (std::size_t j = 0; j < k; ++j)
        if (dyvora.Flag[j] == 1) {
            EXPECT_EQ(normal.Flag[j], 1);
        }
    for (const char* key : {"Simple", "DyvoraPlus_Restriction", "Scanning"})
        for (double f : Melt(r.Values, r.Values, m, key).Flag)
            EXPECT_NE(f, 2) << key; // no weak band
    // An exact exponential decay is background for every chemistry.
    TVecD decay(60);
    for (std::size_t i = 0; i < 60; ++i)
        decay[i] = 3000 * std::exp(-0.03 * static_cast<double>(i));
    for (const char* key : {"Normal", "SYBR", "Simple", "DyvoraPlus", "DyvoraPlus_Restriction", "Scanning"}) {
        const TMeltOut d = Melt(decay, decay, 60, key);
        EXPECT_EQ(d.Flag, (TVecD{1})) << key;
        EXPECT_NEAR(d.Dist[0], 0, 1e-6);
        EXPECT_NEAR(d.Score[0], 1, 1e-9);
    }
    // A curve at or below zero is raised before the logarithm.
    TVecD low = decay;
    for (double& v : low)
        v -= 3000;
    const TMeltOut lo = Melt(low, low, 60, "Normal");
    ASSERT_EQ(lo.Dist.size(), 1u);
    EXPECT_TRUE(std::isfinite(lo.Dist[0]));
    // The first ten and last eleven points never change the distance.
    TVecD edged = RefColumn("melt_curves", 0), moved = edged;
    for (std::size_t i = 0; i < 10; ++i)
        moved[i] += 1;
    for (std::size_t i = m - 11; i < m; ++i)
        moved[i] -= 1;
    // Raising points changes the scaling only when they hold an extreme; keep them inside the range.
    EXPECT_NEAR(Melt(edged, edged, m, "Normal").Dist[0], Melt(edged, moved, m, "Normal").Dist[0], 1e-3);
    // Fewer than 11 points: three empty arrays.
    const TMeltOut few = Melt(TVecD(10, 1.0), TVecD(10, 1.0), 10, "Normal");
    EXPECT_TRUE(few.Empty);
}

TEST_F(AmpDetector, DegenerateMeltCurvesEndInOutputsOrEmptyArrays) {
    // 8 to 10 points: three empty arrays; 11 points: every point is outside the weighted middle, so the
    // distance is 0 and the curve reads as background.
    for (std::size_t m = 8; m <= 10; ++m)
        EXPECT_TRUE(Melt(TVecD(m, 2.0), TVecD(m, 2.0), m, "Normal").Empty) << m;
    TVecD eleven(11);
    for (std::size_t i = 0; i < 11; ++i)
        eleven[i] = 100 - static_cast<double>(i * i);
    const TMeltOut o11 = Melt(eleven, eleven, 11, "SYBR");
    ASSERT_FALSE(o11.Empty);
    EXPECT_EQ(o11.Dist, (TVecD{0}));
    EXPECT_EQ(o11.Flag, (TVecD{1}));
    // NaN, constant and zero curves: outputs of one value per curve (NaN distances pass no threshold), no
    // hang.
    TVecD withNaN(40, 5.0);
    withNaN[20] = NaNv;
    for (const TVecD& v : {withNaN, TVecD(40, 7.0), TVecD(40, 0.0)}) {
        const TMeltOut o = Melt(v, v, 40, "Normal");
        ASSERT_FALSE(o.Empty);
        ASSERT_EQ(o.Flag.size(), 1u);
        EXPECT_TRUE(o.Flag[0] == 0 || o.Flag[0] == 1 || o.Flag[0] == 2);
    }
    // A curve of constant fluorescence shows no transition: negative, distance 0, score 1.
    for (const TVecD& v : {TVecD(40, 7.0), TVecD(40, 0.0)}) {
        const TMeltOut o = Melt(v, v, 40, "Normal");
        EXPECT_EQ(o.Flag, TVecD{1});
        EXPECT_EQ(o.Dist, TVecD{0});
        EXPECT_EQ(o.Score, TVecD{1});
    }
    // No curves: empty rows.
    const TMeltOut none = Melt({}, {}, 40, "Normal");
    EXPECT_TRUE(none.Flag.empty() && none.Dist.empty() && none.Score.empty());
}

TEST_F(AmpDetector, MeltRulesForSybrBendingAndJaggedness) {
    const std::size_t m = 60;
    // A score of about 0.5: weakly positive with "SYBR", present with "Normal".
    TMat curves(m, 1);
    const TMeltThresholds sybr = MeltThresholds("SYBR"), normal = MeltThresholds("Normal");
    // Search a bump height that puts the score between the SYBR thresholds.
    TVecD chosen;
    for (double h = 10; h < 3000 && chosen.empty(); h *= 1.15) {
        TVecD v(m);
        for (std::size_t i = 0; i < m; ++i) {
            const double t = static_cast<double>(i);
            v[i] = 4000 * std::exp(-0.02 * t) + h * std::exp(-((t - 30) / 4) * ((t - 30) / 4));
        }
        curves.V = v;
        const TMeltCalls c = MeltCurveDetector(curves, curves, sybr, false);
        if (c.NegScore[0] > 0.35 && c.NegScore[0] < 0.55) chosen = v;
    }
    ASSERT_FALSE(chosen.empty());
    curves.V = chosen;
    const TMeltCalls cs = MeltCurveDetector(curves, curves, sybr, false);
    const TMeltCalls cn = MeltCurveDetector(curves, curves, normal, false);
    EXPECT_EQ(cs.NegFlag[0], 2);
    EXPECT_EQ(cn.NegFlag[0], 0);
    // Bending rule: a curve threshold below the quadratic's coefficient makes the weak sample negative.
    TMeltThresholds strict = sybr;
    strict.Curve = -1000;
    EXPECT_EQ(MeltCurveDetector(curves, curves, strict, false).NegFlag[0], 1);
    // Jaggedness: a saw-tooth on the measured curve makes it negative.
    TMat jag = curves;
    for (std::size_t i = 0; i < m; i += 2)
        jag.V[i] += 4000;
    EXPECT_EQ(MeltCurveDetector(jag, curves, normal, false).NegFlag[0], 1);
    // The amplification check: every second row negated, each column's minimum added (as the detector does)
    // or subtracted; the first-generation detector sees only shifted, scaled or differenced values, so both
    // give the same calls.
    const auto& r = Ref().at("melt_curves");
    TMat mc(r.Dims[0], r.Dims[1]);
    mc.V = r.Values;
    for (std::size_t j = 0; j < mc.S; ++j) {
        const std::size_t half = mc.M / 2;
        TMat plus(half, 1), minus(half, 1);
        for (std::size_t i = 0; i < half; ++i)
            plus.V[i] = minus.V[i] = -mc(2 * i + 1, j);
        const double lo = *std::min_element(plus.V.begin(), plus.V.end());
        for (std::size_t i = 0; i < half; ++i) {
            plus.V[i] += lo;
            minus.V[i] -= lo;
        }
        const TPcrResult a = PCRDetectorRun(plus, "TN 1.2", -1, false),
                         b = PCRDetectorRun(minus, "TN 1.2", -1, false);
        EXPECT_EQ(a.Call, b.Call) << "curve " << j + 1;
        EXPECT_NEAR(a.CallScore[0], b.CallScore[0], 1e-6) << "curve " << j + 1;
    }
    const TMeltCalls checked = MeltCurveDetector(mc, mc, sybr, true);
    const TMeltCalls plain = MeltCurveDetector(mc, mc, sybr, false);
    for (std::size_t j = 0; j < mc.S; ++j)
        if (plain.NegFlag[j] == 1) { // the check only ever adds negatives
            EXPECT_EQ(checked.NegFlag[j], 1);
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Real public curves and synthetic negatives

struct TPlateData {
    std::vector<std::string> Wells;
    std::vector<TVecD> Curves;
    TVecD X;
};

TPlateData ReadTsv(const std::string& file) {
    TPlateData p;
    std::istringstream in(TnTest::ReadFile(file));
    std::string line;
    std::getline(in, line);
    std::vector<std::string> head;
    {
        std::istringstream h(line);
        std::string t;
        while (std::getline(h, t, '\t'))
            head.push_back(t);
    }
    std::vector<std::size_t> cols;
    for (std::size_t k = 0; k < head.size(); ++k) {
        const std::string& h = head[k];
        if (h.size() >= 2 && h[0] >= 'A' && h[0] <= 'H' && std::all_of(h.begin() + 1, h.end(), ::isdigit)) {
            cols.push_back(k);
            p.Wells.push_back(h);
        }
    }
    p.Curves.resize(cols.size());
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream l(line);
        std::string t;
        while (std::getline(l, t, '\t'))
            f.push_back(t);
        p.X.push_back(std::strtod(f[cols[0] - 1].c_str(), nullptr));
        for (std::size_t k = 0; k < cols.size(); ++k)
            p.Curves[k].push_back(cols[k] < f.size() ? std::strtod(f[cols[k]].c_str(), nullptr) : NaNv);
    }
    return p;
}

TEST_F(AmpDetector, PublicAmplificationCurvesAreCalledPositiveByBothDetectors) {
    for (const char* name : {"C316.amp.tsv", "C317.amp.tsv", "VIMCFX96_60.tsv", "VIMCFX96_69.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        const TPlateData p = ReadTsv(file);
        const std::size_t m = p.Curves[0].size();
        TVecD all;
        for (const TVecD& c : p.Curves)
            all.insert(all.end(), c.begin(), c.end());
        for (const char* machine : {"TN 1.2", "PELTO"})
            for (bool high : {false, true}) {
                const TPcrOut o = Pcr(all, m, machine, 0, high);
                EXPECT_EQ(o.ErrMsg, "") << name;
                std::size_t positive = 0;
                for (std::size_t w = 0; w < p.Curves.size(); ++w) {
                    EXPECT_EQ(o.Call[w], 1) << name << " " << machine << (high ? " current " : " first ")
                                            << p.Wells[w] << " score " << o.CallScore[w];
                    EXPECT_EQ(o.SampleFlag[w], 0) << name << " " << p.Wells[w];
                    positive += o.Call[w] == 1;
                }
                RecordProperty(std::string(name) + " " + machine + (high ? " current" : " first"),
                               std::to_string(positive));
            }
    }
}

TEST_F(AmpDetector, PublicMeltCurvesArePresentAtTheirOwnPointsAndResampled) {
    for (const char* name : {"C316.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        const TPlateData p = ReadTsv(file);
        const std::size_t m = p.X.size();
        TVecD all, resampled;
        for (const TVecD& c : p.Curves) {
            all.insert(all.end(), c.begin(), c.end());
            for (std::size_t i = 0; i < 128; ++i) {
                const double t = p.X.front() + (p.X.back() - p.X.front()) * static_cast<double>(i) / 127;
                std::size_t j =
                    static_cast<std::size_t>(std::upper_bound(p.X.begin(), p.X.end(), t) - p.X.begin());
                j = std::min(std::max<std::size_t>(j, 1), m - 1);
                const double w = (t - p.X[j - 1]) / (p.X[j] - p.X[j - 1]);
                resampled.push_back(c[j - 1] + w * (c[j] - c[j - 1]));
            }
        }
        for (const char* chem : {"Normal", "SYBR"}) {
            const TMeltOut own = Melt(all, all, m, chem), r128 = Melt(resampled, resampled, 128, chem);
            for (std::size_t w = 0; w < p.Curves.size(); ++w) {
                EXPECT_EQ(own.Flag[w], 0)
                    << name << " " << chem << " " << p.Wells[w] << " score " << own.Score[w];
                EXPECT_EQ(r128.Flag[w], 0)
                    << name << " " << chem << " 128 " << p.Wells[w] << " score " << r128.Score[w];
            }
        }
    }
}

TEST_F(AmpDetector, SyntheticNegativesAreCalledNegativeOrFlagged) {
    const std::size_t m = 40;
    TVecD run;
    std::size_t s = 0;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const TVecD j = Jitter(m, seed);
        TVecD flat(m), line(m), fall(m), decay(m);
        for (std::size_t i = 0; i < m; ++i) {
            const double c = static_cast<double>(i + 1);
            flat[i] = 1000 + 8 * j[i];
            line[i] = 800 + 3 * seed * c + 6 * j[i];
            fall[i] = 1500 - 4 * seed * c + 5 * j[i];
            decay[i] = 900 + 600 * std::exp(-c / (3.0 + seed)) + 4 * j[i];
        }
        for (const TVecD* v : {&flat, &line, &fall, &decay}) {
            run.insert(run.end(), v->begin(), v->end());
            ++s;
        }
    }
    for (const char* machine : {"TN 1.2", "PELTO"})
        for (bool high : {false, true}) {
            const TPcrOut o = Pcr(run, m, machine, 0, high);
            for (std::size_t k = 0; k < s; ++k)
                EXPECT_TRUE(o.Call[k] == -1 || o.SampleFlag[k] == 1)
                    << machine << (high ? " current" : " first") << " sample " << k << " score "
                    << o.CallScore[k];
        }
    // Melt backgrounds: exponential decays with noise are negative for both chemistries.
    TVecD melts;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const TVecD j = Jitter(71, seed + 10);
        for (std::size_t i = 0; i < 71; ++i)
            melts.push_back(5000 * std::exp(-0.02 * seed * static_cast<double>(i)) + 3 * j[i]);
    }
    for (const char* chem : {"Normal", "SYBR"})
        for (double f : Melt(melts, melts, 71, chem).Flag)
            EXPECT_EQ(f, 1) << chem;
}

} // namespace AmpDetectorTests

namespace AmpDetectorTests {

// A flat control: a straight drift on a 5,000 baseline with readings scattered about it.
TVecD FlatControl(std::size_t m, double drift, double scatter, unsigned seed) {
    const TVecD j = Jitter(m, seed);
    TVecD f(m);
    for (std::size_t i = 0; i < m; ++i)
        f[i] = 5000 + drift * static_cast<double>(i) / static_cast<double>(m - 1) + scatter * j[i];
    return f;
}

// A well's call must not hang on its company: the finder, run on a flat control alone (as the detector's screen
// runs it) or with an amplified plate, finds no crossing point; the detector calls it negative either way; the
// plate's amplified wells keep their calls and crossing points, since no real curve stays within its noise.
TEST_F(AmpDetector, FlatControlIsNegativeAloneAndWithItsPlate) {
    const TPlateData plate =
        ReadTsv(TnTest::PublicDataPath(__FILE__, "public-curves/VIMCFX96_60.tsv"));
    ASSERT_EQ(plate.Curves.size(), 96u);
    const std::size_t m = plate.Curves[0].size(), s = plate.Curves.size();
    const TVec cycle = [&] {
        TVec c(m);
        std::iota(c.begin(), c.end(), 1.0);
        return c;
    }();
    const auto cycles = [&](std::size_t n) {
        TVec all;
        for (std::size_t k = 0; k < n; ++k) all.insert(all.end(), cycle.begin(), cycle.end());
        return all;
    };
    TVec amplified;
    for (const TVecD& c : plate.Curves) amplified.insert(amplified.end(), c.begin(), c.end());
    const TFinderResult alonePlate = CPFinder2(cycles(s), amplified, m, s, m, s);
    TMat ampMat(m, s);
    ampMat.V = amplified;
    const TCalls plateCalls = Detector2(ampMat);
    struct TCase {
        double Drift, Scatter;
        unsigned Seed;
    };
    const TCase cases[] = {{140, 20, 1}, {140, 40, 2}, {-140, 30, 3}, {140, 10, 4}, {60, 25, 5}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("drift " + std::to_string(c.Drift) + " scatter " + std::to_string(c.Scatter));
        const TVecD flat = FlatControl(m, c.Drift, c.Scatter, c.Seed);
        EXPECT_TRUE(RiseWithinNoise(cycle.data(), flat.data(), m));
        const TFinderResult alone = CPFinder2(cycle, flat, m, 1, m, 1);
        ASSERT_EQ(alone.ErrMsg, "");
        EXPECT_EQ(alone.CP, TVec{0});
        EXPECT_EQ(alone.Status.at(0), TVec{cpsNegative});
        TVec all = amplified;
        all.insert(all.end(), flat.begin(), flat.end());
        const TFinderResult with = CPFinder2(cycles(s + 1), all, m, s + 1, m, s + 1);
        ASSERT_EQ(with.ErrMsg, "");
        ASSERT_EQ(with.CP.size(), s + 1);
        EXPECT_EQ(with.CP[s], 0);
        EXPECT_EQ(with.Status[s], TVec{cpsNegative});
        // The detector: the same negative call alone and with the plate, the plate's calls as without it.
        TMat one(m, 1);
        one.V = flat;
        TMat both(m, s + 1);
        both.V = all;
        const TCalls a = Detector2(one), b = Detector2(both);
        EXPECT_EQ(a.Call[0], -1);
        EXPECT_EQ(b.Call[s], -1);
        EXPECT_EQ(a.CallScore[0], b.CallScore[s]);
        for (std::size_t w = 0; w < s; ++w) {
            EXPECT_NEAR(with.CP[w], alonePlate.CP[w], 1e-9) << plate.Wells[w];
            EXPECT_EQ(b.Call[w], plateCalls.Call[w]) << plate.Wells[w];
            EXPECT_EQ(b.Call[w], 1) << plate.Wells[w];
        }
    }
    // No amplified well of the public plates stays within its noise, so the finder treats each as before.
    for (const char* name : {"C316.amp.tsv", "C317.amp.tsv", "VIMCFX96_60.tsv", "VIMCFX96_69.tsv"}) {
        const TPlateData p = ReadTsv(TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name));
        for (std::size_t w = 0; w < p.Curves.size(); ++w)
            EXPECT_FALSE(RiseWithinNoise(cycle.data(), p.Curves[w].data(), m)) << name << " " << p.Wells[w];
    }
    for (std::size_t w = 0; w < s; ++w) EXPECT_GT(alonePlate.CP[w], 15) << plate.Wells[w];
}

} // namespace AmpDetectorTests
