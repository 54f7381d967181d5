// The Tm-calling routines of libScanCore1.so, loaded by file name: the melt-analysis presets, the peak start
// finder, the shoulder codes and both rescaling routines, against GNU Octave's transcription
// (tests/data/tmcalling_reference.txt) and the cases their descriptions work through.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace TmCallingTests {

using TParams = mxArray* (*)(mxArray*, mxArray*, mxArray*, mxArray*);
using TFind = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*);
using TShoulders = mxArray* (*)(mxArray*, mxArray*, mxArray*);
using TValidate = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*);
using TResults = mxArray* (*)(mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);

// The file is parsed on the first call and kept in a function-local static, so every test shares
// one read-only map. Callers look names up with at(), which throws on a name the file lacks.
const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs =
        TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "tmcalling_reference.txt"));
    return refs;
}

// Builds a fresh array with the dimensions stored in the file, so a test can change or transpose
// its copy without touching the shared reference. The copy is skipped for an empty entry, which
// still keeps its shape.
mxArray* FromRef(const std::string& name) {
    const auto& r = Ref().at(name);
    mxArray* a = mxCreateNumericArray(r.Dims.size(), r.Dims.data(), mxDOUBLE_CLASS, mxREAL);
    if (!r.Values.empty()) std::memcpy(mxGetPr(a), r.Values.data(), r.Values.size() * sizeof(double));
    return a;
}

// A null array and one without data both come back as an empty vector, so comparing with an empty
// vector cannot tell them apart; the tests check Dims where the shape matters.
std::vector<double> Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}

// Unlike Values, this needs a real array: there is no null check.
std::vector<mwSize> Dims(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}

mxArray* Row(const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(1, v.size(), mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}

mxArray* Column(const std::vector<double>& v) {
    return mlfTranspose(Row(v));
}

// The tolerance is relative above magnitude 1 and absolute below it: with the default, a wanted
// 1000 allows 1e-7 and a wanted 0.01 allows 1e-10. NaN needs its own branch because it compares
// unequal even to itself. The size assertion leaves only this helper, so the calling test carries
// on after a mismatch.
void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double rel = 1e-10) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << "element " << i;
        else
            EXPECT_NEAR(got[i], want[i], rel * std::max(1.0, std::fabs(want[i]))) << "element " << i;
    }
}

// Both ends are included: 128 points make 127 steps of 35/127, about 0.276 degrees, from 60 to
// exactly 95.
std::vector<double> Grid() {
    std::vector<double> t(128);
    for (int i = 0; i < 128; ++i)
        t[static_cast<std::size_t>(i)] = 60 + 35.0 * i / 127;
    return t;
}

// The library is loaded once for the suite, while each test gets its own array context. Tests
// therefore free nothing themselves; the arrays they create must be gone once that context is
// closed.
class TmCalling : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>("ScanCore1"); }
    static void TearDownTestSuite() { Lib.reset(); }
    void SetUp() override {
        // Counted before the context opens, so that the figure covers only arrays that outlive the
        // test.
        Live = mclLiveArrayCount();
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        // The context has to close before the count is compared, since the test's arrays are still
        // alive until then. The check also covers calls that ended in an exception.
        mlfRestorePreviousContext(0, 0);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    // The caller chooses F, so the alias and the entry name have to be kept in step by hand.
    template <class F> static F Entry(const char* name) { return Lib->Get<F>(name); }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    long Live = 0;
};

// Names come in field-number order, so comparing the list also fixes the order in which the fields
// were created.
std::vector<std::string> FieldNames(const mxArray* s) {
    std::vector<std::string> n;
    for (int f = 0; f < mxGetNumberOfFields(s); ++f)
        n.emplace_back(mxGetFieldNameByNumber(s, f));
    return n;
}

// Only for fields known to exist, as mxGetField has no array to return for a missing one. Absence
// is tested with mxGetFieldNumber, which gives -1.
double Field(mxArray* s, const char* name) {
    return mxGetScalar(mxGetField(s, 0, name));
}

TEST_F(TmCalling, PresetsFollowMethodChemistryAndGenotypingFlag) {
    const auto params = Entry<TParams>("mlfMeltAnalysisParams");
    mxArray* temps = Column(Grid());
    mxArray* p = params(temps, mlfScalar(2), mxCreateString("normal"), mlfScalar(0));
    EXPECT_EQ(Field(p, "MinTmRange"), 65);
    EXPECT_EQ(Field(p, "MaxTmRange"), 92);
    EXPECT_EQ(Values(mxGetField(p, 0, "TRange")), (std::vector<double>{60, 95}));
    EXPECT_EQ(Field(p, "Cutoff"), 3);
    // Exact comparison is meant here: presets are constants, so the same literal must give the
    // same double.
    EXPECT_EQ(Field(p, "FitThreshold"), 0.00045);
    EXPECT_EQ(FieldNames(p),
              (std::vector<std::string>{
                  "StartFit",   "NumFits",     "EndFit",      "MaxWidth", "MinRelHigh", "MinRelArea",
                  "MinTmRange", "MaxTmRange",  "Cutoff",      "Cutoff2",  "Cutoff3",    "TRange",
                  "Method",     "SYBR",        "HeightWidth", "Scale1",   "Scale2",     "FitThreshold",
                  "Stop",       "NoiseThresh", "SYBRSettings"}));
    // The capital letter and the empty flag still lead to a preset, as Stop shows below: the
    // four-field fallback has no such field.
    p = params(temps, mlfScalar(6), mxCreateString("Normal"), mclCreateEmptyArray());
    EXPECT_EQ(Values(mxGetField(p, 0, "TRange")), (std::vector<double>{63, 95}));
    EXPECT_EQ(Field(p, "Stop"), 6);
    p = params(temps, mlfScalar(2), mxCreateString("SYBR"), mlfScalar(0));
    EXPECT_EQ(Field(p, "MinTmRange"), 63);
    EXPECT_EQ(Field(p, "MaxTmRange"), 94);
    EXPECT_EQ(Field(p, "SYBR"), 1);
    EXPECT_EQ(Field(p, "HighCutoffScale"), 4);
    // The set of fields depends on the preset: the normal one lists Scale1, this one lacks it and
    // has HighCutoffScale instead.
    EXPECT_EQ(mxGetFieldNumber(p, "Scale1"), -1);
    p = params(temps, mlfScalar(6), mxCreateString("sybr"), mlfScalar(0));
    EXPECT_EQ(Field(p, "MinTmRange"), 65);
    EXPECT_EQ(Field(p, "MaxTmRange"), 94.5);
    EXPECT_EQ(Field(p, "FitThreshold"), 0.00018);
    EXPECT_EQ(Field(p, "NoiseThresh"), 0.015);
    // The genotyping flag wins over the chemistry: no SYBR field, SYBR 0.
    p = params(temps, mlfScalar(2), mxCreateString("SYBR"), mlfScalar(1));
    EXPECT_EQ(Field(p, "SYBR"), 0);
    EXPECT_EQ(Field(p, "MaxWidth"), 0);
    EXPECT_EQ(mxGetFieldNumber(p, "MinRelHigh2"), -1);
    // With the flag set, even a chemistry that names no preset gets one.
    p = params(temps, mlfScalar(6), mxCreateString("x"), mlfScalar(1));
    EXPECT_EQ(Field(p, "FitThreshold"), 0.00047);
    // No preset: the four common fields only, and a reader fails on the first missing one.
    for (auto [method, chemistry, flag] :
         {std::tuple{4.0, "SYBR", 1.0}, std::tuple{2.0, "Simple", 0.0}, std::tuple{6.0, "SYBRX", 0.0}}) {
        // Each case misses in its own way: method 4 has no preset even with the flag set, "Simple"
        // is an unknown chemistry, and "SYBRX" shows that the whole string is compared, not just
        // its beginning.
        p = params(temps, mlfScalar(method), mxCreateString(chemistry), mlfScalar(flag));
        EXPECT_EQ(FieldNames(p), (std::vector<std::string>{"StartFit", "NumFits", "EndFit", "SYBRSettings"}));
        EXPECT_EQ(Values(mxGetField(p, 0, "SYBRSettings")), (std::vector<double>{10, 1}));
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mlfGetField(p, "Stop"); }),
                  "Reference to non-existent field 'Stop'.");
    }
}

TEST_F(TmCalling, StartFinderAgreesWithOctaveAndFailsWithZeros) {
    const auto find = Entry<TFind>("mlfVKTFindMelt");
    for (int c = 1; c <= 2; ++c)
        for (int m = 1; m <= 3; ++m) {
            SCOPED_TRACE(std::to_string(c) + "/" + std::to_string(m));
            mxArray *areas = nullptr, *fail = nullptr;
            mxArray* temps =
                find(&areas, &fail, FromRef("find_data" + std::to_string(c)), mlfScalar(m), mlfScalar(0));
            std::vector<double> got = Values(temps);
            for (double a : Values(areas))
                got.push_back(a);
            // The reference entries hold positions, then areas, then the failure flag in one run
            // of numbers, so the three outputs are joined in that order.
            got.push_back(mxGetScalar(fail));
            ExpectClose(got, Ref().at("find" + std::to_string(c) + "_" + std::to_string(m)).Values);
            // No position within five points of either end; the shares sum to just under 1.
            for (double t : Values(temps)) {
                // Positions are fractions of the 128 samples. The limits lie at half samples, so
                // rounding in t * 128 cannot decide the result: samples 6 to 121 pass, 5 and 122
                // do not.
                EXPECT_GT(t * 128, 5.5);
                EXPECT_LT(t * 128, 128 - 6.5);
            }
            double sum = 0;
            for (double a : Values(areas))
                sum += a;
            // Together the two checks leave only the sliver from 1 - 1e-12 up to, but not
            // including, 1.
            EXPECT_LT(sum, 1.0);
            EXPECT_NEAR(sum, 1.0, 1e-12);
        }
    // Too few candidates even at reach 1 (passes before had found some): failure, zeros.
    std::vector<double> line(128);
    for (std::size_t i = 0; i < 128; ++i)
        line[i] = 1 - static_cast<double>(i) / 127;
    mxArray *areas = nullptr, *fail = nullptr;
    // On failure both outputs are zeros with one entry more than the peaks asked for, here 41 for
    // 40.
    mxArray* temps = find(&areas, &fail, FromRef("find_data1"), mlfScalar(40), mlfScalar(0));
    EXPECT_EQ(Values(temps), std::vector<double>(41, 0.0));
    EXPECT_EQ(Values(areas), std::vector<double>(41, 0.0));
    EXPECT_EQ(mxGetScalar(fail), 1);
    EXPECT_EQ(Ref().at("find1_40").Values.back(), 1);
    // NaN and flat curves end as well; too short a curve is the run time's indexing error.
    temps = find(&areas, &fail, Column(std::vector<double>(128, std::nan(""))), mlfScalar(1), mlfScalar(0));
    // Only the shape is checked, 1 x 2 for one requested peak; the point is that the search
    // terminates.
    EXPECT_EQ(Dims(temps), (std::vector<mwSize>{1, 2}));
    temps = find(&areas, &fail, Column(std::vector<double>(128, 0.5)), mlfScalar(1), mlfScalar(0));
    EXPECT_EQ(Dims(temps), (std::vector<mwSize>{1, 2}));
    EXPECT_THROW(find(&areas, &fail, Column({1, 0.9, 0.5, 0.2, 0.1, 0}), mlfScalar(1), mlfScalar(0)),
                 Mx::ERunTime);
    // This curve has the full 128 points, so the error comes from the fractional peak count and
    // not from the length.
    EXPECT_THROW(find(&areas, &fail, Column(line), mlfScalar(1.5), mlfScalar(0)), Mx::ERunTime);
}

TEST_F(TmCalling, ShoulderCodesAgreeWithOctaveAndTheWorkedCases) {
    const auto shoulders = Entry<TShoulders>("mlfComputeShoulders");
    const double dT = 35.0 / 127;
    ExpectClose(Values(shoulders(FromRef("sh_tmA"), mlfScalar(dT), FromRef("sh_peak1"))),
                Ref().at("sh_A").Values);
    ExpectClose(Values(shoulders(FromRef("sh_tmB"), mlfScalar(dT), FromRef("sh_peak2"))),
                Ref().at("sh_B").Values);
    // The curve is transposed here, so its orientation must not matter.
    ExpectClose(Values(shoulders(FromRef("sh_tmC"), mlfScalar(dT), mlfTranspose(FromRef("sh_peak1")))),
                Ref().at("sh_C").Values);
    ExpectClose(Values(shoulders(FromRef("sh_tmC"), mlfScalar(0.7), FromRef("sh_peak1"))),
                Ref().at("sh_C_coarse").Values);
    // Empty Tm gives 1 x 0; one peak is never examined.
    EXPECT_EQ(Dims(shoulders(mxCreateDoubleMatrix(1, 0, mxREAL), mlfScalar(0.1), Row({1, 2, 3}))),
              (std::vector<mwSize>{1, 0}));
    EXPECT_EQ(Values(shoulders(Row({0.5}), mlfScalar(0.1), Row({1, 2, 3, 2, 1}))), std::vector<double>{0});
    // The null arguments prove the early exit for a single peak; with two peaks the same null
    // dFpeak raises the error checked next.
    EXPECT_EQ(Values(shoulders(Row({0.5}), nullptr, nullptr)), std::vector<double>{0}); // nothing else is read
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { shoulders(Row({0.5, 0.7}), mlfScalar(0.1), nullptr); }),
              "Undefined function or variable 'dFpeak' (an input argument).");
    // Windows of 9 samples (K = 4, M = 100, the first peak's window 46..54): slope signs chosen per case.
    struct TCase {
        std::vector<double> Signs; // the nine slopes of the window
        double Code;
    };
    // S is the sum of the slope signs and L the window length, here 9. S equal to round(2L/3)
    // gives 2, all slopes of one sign give 1, anything else 0. The first case sums to 7 - 1 + 0 =
    // 6, the second to 8 - 1 = 7, the third to -9.
    const TCase cases[] = {
        {{1, 1, 1, 1, 1, 1, 1, -1, 0}, 2}, // S = 6 = round(6)
        {{1, 1, 1, 1, 1, 1, 1, 1, -1}, 0}, // S = 7
        {{-1, -1, -1, -1, -1, -1, -1, -1, -1}, 1},
    };
    for (const TCase& c : cases) {
        // dFpeak(r+1) - dFpeak(r-1) = slope(r): build it from the slopes two steps at a time.
        std::vector<double> f(100, 0.0);
        // Index r counts from 0, so r = 45..53 are samples 46..54. f[44] and f[45] stay 0 as seeds
        // for two interleaved chains: f[46] = f[44] + Signs[0], f[47] = f[45] + Signs[1], f[48] =
        // f[46] + Signs[2].
        for (std::size_t r = 45; r < 54; ++r)
            f[r + 1] = f[r - 1] + c.Signs[r - 45];
        // The second peak is there because a lone peak is not examined; only the first code is
        // compared.
        EXPECT_EQ(Values(shoulders(Row({0.5, 0.9}), mlfScalar(0.25), Row(f)))[0], c.Code);
    }
    // dT = 0.1 (K = 10): a TmIndex of 50.4 gives the window 40..60 of 21 samples, all rising: code 1.
    std::vector<double> rising(128);
    for (std::size_t r = 0; r < 128; ++r)
        rising[r] = static_cast<double>(r);
    EXPECT_EQ(Values(shoulders(Row({50.4 / 128, 0.9}), mlfScalar(0.1), Row(rising)))[0], 1);
    // One sample in the window: S = L = 1 and round(2/3) = 1 give 2; a zero slope gives 0.
    std::vector<double> one(10, 0.0);
    one[6] = 1; // slope at sample 6 (1-based): f(7) - f(5)
    // A single rising sample also has all its slopes of one sign, so this result shows that code 2
    // takes precedence over code 1.
    EXPECT_EQ(Values(shoulders(Row({0.6, 0.1}), mlfScalar(2.5), Row(one)))[0], 2);
    EXPECT_EQ(Values(shoulders(Row({0.2, 0.9}), mlfScalar(2.5), Row(std::vector<double>(10, 0.0))))[0], 0);
    // Falling temperatures make every window empty: every code is 2.
    EXPECT_EQ(Values(shoulders(Row({0.3, 0.6}), mlfScalar(-0.1), Row(rising))), (std::vector<double>{2, 2}));
    // A NaN slope in the window leaves the code 0.
    rising[60] = std::nan("");
    EXPECT_EQ(Values(shoulders(Row({0.47, 0.9}), mlfScalar(0.1), Row(rising)))[0], 0);
}

TEST_F(TmCalling, RescaleValidateAgreesWithOctaveAndRefusesShortFlatAndRisingCurves) {
    const auto validate = Entry<TValidate>("mlfRescaleValidate");
    mxArray* T = Column(Grid());
    mxArray *err = nullptr, *msg = nullptr, *tau = nullptr, *scaled = nullptr;
    mxArray* fall = FromRef("val_fall");
    EXPECT_EQ(mxGetScalar(validate(&err, &msg, &tau, &scaled, T, fall)), 0);
    EXPECT_EQ(mxGetScalar(err), 0);
    // The message has to be an empty char array; an empty double would not do.
    EXPECT_TRUE(mxIsChar(msg) && mxIsEmpty(msg));
    ExpectClose(Values(tau), Ref().at("val_fall_tau").Values);
    ExpectClose(Values(scaled), Ref().at("val_fall_scaled").Values);
    EXPECT_EQ(Values(tau).front(), 0);
    EXPECT_EQ(Values(tau).back(), 1);
    // The same curve rising with temperature is refused.
    std::vector<double> rise = Values(fall);
    // Only the fluorescence is reversed; the temperatures still ascend, so the same values now
    // rise.
    std::reverse(rise.begin(), rise.end());
    EXPECT_EQ(mxGetScalar(validate(&err, &msg, &tau, &scaled, T, Column(rise))),
              Ref().at("val_rise_flag").Values[0]);
    // Checked against the literal as well, so a wrong flag in the reference file cannot pass
    // unnoticed.
    EXPECT_EQ(mxGetScalar(validate(&err, &msg, &tau, &scaled, T, Column(rise))), 1);
    // A constant curve: refused, Tau and ScaleFluors empty.
    EXPECT_EQ(mxGetScalar(validate(&err, &msg, &tau, &scaled, T, Column(std::vector<double>(128, 7)))), 1);
    // This refusal differs from the one for short input below, which returns the inputs instead of
    // empty arrays.
    EXPECT_TRUE(mxIsEmpty(tau));
    EXPECT_TRUE(mxIsEmpty(scaled));
    // Four degrees, 9, 10 and 11 points: refused with the inputs handed back.
    for (std::size_t n : {9u, 10u, 11u, 128u}) {
        std::vector<double> t(n), f(n);
        // Each case has one ground for refusal: the 128-point curve spans only 4 degrees, while
        // the short ones span 30 but have too few points. All of them fall, so direction plays no
        // part.
        const double span = n == 128 ? 4 : 30;
        for (std::size_t i = 0; i < n; ++i) {
            t[i] = 60 + span * static_cast<double>(i) / static_cast<double>(n - 1);
            f[i] = 100 - static_cast<double>(i * i);
        }
        SCOPED_TRACE(n);
        EXPECT_EQ(mxGetScalar(validate(&err, &msg, &tau, &scaled, Column(t), Column(f))), 1);
        // Exact equality, because the temperatures and fluorescences must come back unscaled.
        EXPECT_EQ(Values(tau), t);
        EXPECT_EQ(Values(scaled), f);
    }
    // Twelve points are enough to judge.
    std::vector<double> t(12), f(12);
    for (std::size_t i = 0; i < 12; ++i) {
        t[i] = 60 + 2.0 * static_cast<double>(i);
        f[i] = 100 - static_cast<double>(i * i);
    }
    // The curve has the same falling shape as the refused ones and spans 22 degrees, less than the
    // 30 of the refused 11 points, so the count makes the difference.
    EXPECT_EQ(mxGetScalar(validate(&err, &msg, &tau, &scaled, Column(t), Column(f))), 0);
}

TEST_F(TmCalling, RescaleTmResultsAgreesWithOctave) {
    const auto results = Entry<TResults>("mlfRescaleTmResults");
    mxArray* T = Column(Grid());
    mxArray* best = FromRef("res_dFbest");
    mxArray* meas = FromRef("res_dFluors");
    mxArray* peak = FromRef("sh_peak2");
    mxArray* a =
        results(Row({0.7, 0.2}), Row({0.4, 0.6}), Row({0.05, 0.03}), T, peak, best, meas, mlfScalar(0));
    EXPECT_EQ(Dims(a), (std::vector<mwSize>{5, 6}));
    ExpectClose(Values(a), Ref().at("res_A").Values);
    // The peak from 0.2 goes first, with its own area.
    EXPECT_NEAR(mxGetPr(a)[0], 67, 1e-9);
    EXPECT_NEAR(mxGetPr(a)[5], 84.5, 1e-9);
    // Three peaks with the last argument set to 1. Position 1.2 lies beyond the grid, whose end at
    // 95 degrees corresponds to 1.
    ExpectClose(Values(results(Row({0.3428, 0.6857, 1.2}), Row({0.5, 0.3, 0.2}), Row({1, 1, 1}), T, peak,
                               best, meas, mlfScalar(1))),
                Ref().at("res_B").Values);
    // The same peak shape at a thousandth of its height, run with the last argument at 0 and at 1
    // against separate references.
    mxArray* small = mlfTimes(mlfScalar(0.001), peak);
    ExpectClose(
        Values(results(Row({0.3, 0.5}), Row({0.5, 0.5}), Row({1, 1}), T, small, best, meas, mlfScalar(0))),
        Ref().at("res_C").Values);
    ExpectClose(
        Values(results(Row({0.3, 0.5}), Row({0.5, 0.5}), Row({1, 1}), T, small, best, meas, mlfScalar(1))),
        Ref().at("res_D").Values);
    // Fewer areas than peaks is the run time's indexing error.
    EXPECT_THROW(results(Row({0.3, 0.5}), Row({0.5}), Row({1, 1}), T, peak, best, meas, mlfScalar(0)),
                 Mx::ERunTime);
}

} // namespace TmCallingTests
