// The amplification curve detector called by name: calls, scores, the hard rules and the argument errors.

#include "algorithms/native/tests/NativeCall.h"
#include "platform/testsupport/ReferenceData.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace CurveSpotterTests {

using namespace NativeTests;

// Rows of every Fluor matrix built from Curve; each curve fills one column.
const int Cycles = 45;

// Builds a reproducible test curve. The seed depends only on the kind, so asking twice for one
// kind gives identical data, which the tests comparing two runs rely on.
std::vector<double> Curve(int kind) {
    std::vector<double> y;
    unsigned seed = 77u + static_cast<unsigned>(kind);
    for (int i = 0; i < Cycles; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The remainder 0..999 is scaled to noise from -1 up to 0.998.
        const double noise = (static_cast<double>((seed >> 16) % 1000) / 1000.0 - 0.5) * 2.0;
        const double x = i + 1;
        switch (kind) {
        // A logistic step of height 2000 with its midpoint at cycle 24, well inside the run.
        case 0: y.push_back(100 + 0.3 * x + 2000 / (1 + std::exp(-(x - 24) / 1.6)) + noise); break; // amplifies
        case 1: y.push_back(250.0); break;                                                           // constant
        case 2: y.push_back(100 + 0.2 * x + 3 * noise); break;                                       // drift, noise
        // Only the last four cycles rise, by 60, 240, 540 and 960, so the bend lies at the very
        // end.
        case 3: y.push_back(100 + (x > 41 ? 60.0 * (x - 41) * (x - 41) : 0.0) + 0.01 * noise); break; // late rise
        default: y.push_back(100 + 0.1 * noise); break;
        }
    }
    return y;
}

const std::vector<double> Weights = {2, 1, 1, 0.5, -1, -0.2, 1, 0.5, 0.001, 1};

struct TRun {
    std::vector<double> Call, Score, Change, Tests;
    std::string ErrMsg;
    std::vector<std::size_t> TestsDims;
};

// Runs the detector on curves laid end to end, one per column, with two ic values per curve. Ask
// for four outputs or five: the first four are read unconditionally, and the Tests fields stay
// empty without the fifth.
TRun Detect(const std::vector<std::vector<double>>& curves, const std::vector<double>& ic, int outputs,
         const std::vector<double>* thresholds = nullptr, const std::vector<double>& weights = Weights) {
    std::vector<double> fl;
    for (const auto& c : curves) fl.insert(fl.end(), c.begin(), c.end());
    std::vector<mxArray*> in = {Matrix(1, 10, weights), Matrix(Cycles, curves.size(), fl), Matrix(2, curves.size(), ic)};
    if (thresholds) in.push_back(Matrix(1, 5, *thresholds));
    auto out = Call("CurveSpotter", outputs, in);
    TRun r;
    r.Call = Values(out[0]);
    r.Score = Values(out[1]);
    r.Change = Values(out[2]);
    char* text = mxArrayToString(out[3]);
    // A null string becomes "?", so a missing message cannot pass for the empty one that means
    // success.
    r.ErrMsg = text ? text : "?";
    mxFree(text);
    EXPECT_EQ(1u, mxGetM(out[0]));
    // The change output has one row per curve, while the call output has a single row.
    EXPECT_EQ(curves.size(), mxGetM(out[2]));
    if (outputs == 5) {
        r.Tests = Values(out[4]);
        const mwSize* d = mxGetDimensions(out[4]);
        r.TestsDims.assign(d, d + mxGetNumberOfDimensions(out[4]));
    }
    // The results were copied into r above, so both argument lists can be released here.
    DestroyAll(out);
    DestroyAll(in);
    return r;
}

TEST(CurveSpotter, CallsScoresAndRules) {
    const std::vector<std::vector<double>> curves = {Curve(0), Curve(1), Curve(2), Curve(3)};
    // The first value of each pair is 0, so none of these curves is treated as an internal
    // control.
    const std::vector<double> ic = {0, 1, 0, 1, 0, 1, 0, 1};
    const TRun r = Detect(curves, ic, 5);
    EXPECT_EQ("", r.ErrMsg);
    EXPECT_EQ(1.0, r.Call[0]); // clear amplification
    EXPECT_EQ(5.0, r.Score[0]);
    // The change has to exceed 25, the first of the default thresholds.
    EXPECT_GT(r.Change[0], 25.0);
    EXPECT_EQ(-1.0, r.Call[1]); // constant curve
    EXPECT_EQ(-5.0, r.Score[1]);
    EXPECT_EQ(0.0, r.Change[1]);
    EXPECT_EQ(-1.0, r.Call[2]); // drift and noise only
    // Nine features for each of four curves, stored curve by curve, so the first nine values
    // belong to the amplified one.
    EXPECT_EQ((std::vector<std::size_t>{9, 4}), r.TestsDims);
    ASSERT_EQ(36u, r.Tests.size());
    // The transformed features lie within their limits (the log-transformed ones from 0).
    for (std::size_t i = 0; i < 36; ++i) EXPECT_TRUE(std::isfinite(r.Tests[i])) << i;
    EXPECT_NE(0.0, r.Tests[2]); // logit slope of the amplified curve
    // Without the Tests output the scores stay the same.
    const TRun four = Detect(curves, ic, 4);
    EXPECT_EQ(r.Call, four.Call);
    EXPECT_EQ(r.Score, four.Score);
    EXPECT_TRUE(four.Tests.empty());
    // The default thresholds are 25, 50, 0.1, 32, 8.
    const std::vector<double> defaults = {25, 50, 0.1, 32, 8};
    // Passing the defaults explicitly must give the same results as leaving the argument out.
    const TRun explicitDefaults = Detect(curves, ic, 4, &defaults);
    EXPECT_EQ(r.Call, explicitDefaults.Call);
    EXPECT_EQ(r.Score, explicitDefaults.Score);
    EXPECT_EQ(r.Change, explicitDefaults.Change);
}

TEST(CurveSpotter, CallsScoresAndFeaturesAgainstReference) {
    const auto ref = TnTest::TReferenceData::Load(TnTest::DataPath(__FILE__, "curvespotter_reference.txt"));
    const auto& fl = ref.Entry("fluor").Values;
    const auto& ic = ref.Entry("icflag").Values;
    // The flags come two per curve, so their count gives the number of curves, and the
    // fluorescence count then gives the cycles.
    const std::size_t curves = ic.size() / 2, cycles = fl.size() / curves;
    std::vector<mxArray*> in = {Matrix(1, 10, ref.Entry("weights").Values), Matrix(cycles, curves, fl),
                                Matrix(2, curves, ic)};
    auto out = Call("CurveSpotter", 5, in);
    EXPECT_TRUE(ref.Matches("call", Values(out[0])));
    EXPECT_TRUE(ref.Matches("score", Values(out[1])));
    EXPECT_TRUE(ref.Matches("change", Values(out[2])));
    EXPECT_TRUE(ref.Matches("tests", Values(out[4])));
    DestroyAll(out);
    DestroyAll(in);
}

TEST(CurveSpotter, LateRiseIsCalledZero) {
    // The second-difference peak lies in the last five cycles: 0, with a steep stretch to keep it.
    const std::vector<double> thresholds = {25, 50, 0.1, 32, 0};
    // The last threshold is 0 here instead of the default 8.
    const TRun r = Detect({Curve(3)}, {0, 1}, 4, &thresholds);
    EXPECT_EQ(0.0, r.Call[0]);
    EXPECT_EQ(0.0, r.Score[0]);
    // An internal control with the same decision is negative.
    const TRun ic = Detect({Curve(3)}, {1, 1}, 4, &thresholds);
    EXPECT_EQ(-1.0, ic.Call[0]);
    EXPECT_EQ(-5.0, ic.Score[0]);
}

TEST(CurveSpotter, UndecidedInternalControlBetweenMinusOneAndOne) {
    // No rule decides (T2 below any change, T1 above it, T3 0); the weights give the score 0.
    const std::vector<double> thresholds = {1e9, 1e9, -1, 0, 0};
    const std::vector<double> zero(10, 0.0);
    // Both columns hold the same curve and differ only in the flag, so the differing calls are due
    // to the internal control rule alone.
    const TRun r = Detect({Curve(2), Curve(2)}, {1, 1, 0, 1}, 4, &thresholds, zero);
    EXPECT_EQ(-1.0, r.Call[0]);
    EXPECT_EQ(-5.0, r.Score[0]);
    EXPECT_EQ(0.0, r.Call[1]);
    EXPECT_EQ(0.0, r.Score[1]);
}

TEST(CurveSpotter, SetsOfCurvesKeepTheirPlaces) {
    // Two sets of two curves: outputs at s + k x S.
    std::vector<double> fl;
    // The kinds 0, 1, 1, 0 must come back as 1, -1, -1, 1, so a result stored in the wrong place
    // is noticed.
    for (int kind : {0, 1, 1, 0}) {
        const auto c = Curve(kind);
        fl.insert(fl.end(), c.begin(), c.end());
    }
    const mwSize dims[3] = {Cycles, 2, 2};
    mxArray* cube = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
    std::copy(fl.begin(), fl.end(), mxGetPr(cube));
    std::vector<mxArray*> in = {Matrix(1, 10, Weights), cube, Matrix(2, 2, {0, 1, 0, 1})};
    auto out = Call("CurveSpotter", 4, in);
    EXPECT_EQ(2u, mxGetM(out[0]));
    EXPECT_EQ(2u, mxGetN(out[0]));
    EXPECT_EQ((std::vector<double>{1, -1, -1, 1}), Values(out[0]));
    DestroyAll(out);
    DestroyAll(in);
}

TEST(CurveSpotter, ArgumentErrors) {
    // Argument shapes in order, the number of outputs asked for, and the first line the function
    // prints before it fails.
    struct TCase {
        std::vector<std::pair<std::size_t, std::size_t>> Shapes;
        int Outputs;
        const char* Printed;
    };
    const std::vector<TCase> cases = {
        {{{1, 10}, {45, 3}}, 4, " Too few input arguments\n"},
        {{{1, 10}, {45, 3}, {2, 3}, {1, 5}, {1, 1}}, 4, " Too many input arguments\n"},
        {{{1, 9}, {45, 3}, {2, 3}}, 4, " Input arg  0, wrong number of cols.Expected 10\n"},
        {{{2, 10}, {45, 3}, {2, 3}}, 4, " Input arg  0, wrong number of rows. Expected 1\n"},
        {{{1, 10}, {8, 3}, {2, 3}}, 4, " Input arg  1, wrong number of rows. Expected 9\n"},
        {{{1, 10}, {45, 3}, {3, 3}}, 4, " Input arg  2, wrong number of rows. Expected 2\n"},
        {{{1, 10}, {45, 3}, {2, 4}}, 4, " Input args 1 and 2 expected to have same number of cols\n"},
        {{{1, 10}, {45, 3}, {2, 3}, {2, 5}}, 4, " Input arg  3, wrong number of rows. Expected 1\n"},
        {{{1, 10}, {45, 3}, {2, 3}, {1, 4}}, 4, " Input arg  3, wrong number of cols.Expected 5\n"},
        {{{1, 10}, {45, 3}, {2, 3}}, 3, " Too few output arguments\n"},
        {{{1, 10}, {45, 3}, {2, 3}}, 6, " Too many output arguments\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Printed);
        std::vector<mxArray*> in;
        // The contents are plain ones, because the shapes and counts are what these cases get
        // wrong.
        for (const auto& [r, k] : c.Shapes) in.push_back(Matrix(r, k, std::vector<double>(r * k, 1.0)));
        // A new capture for each case, so the text compared below holds only what this call
        // printed.
        TPrintCapture capture;
        std::vector<mxArray*> out;
        EXPECT_THROW(out = Call("CurveSpotter", c.Outputs, in), Mx::ERunTime);
        // The usage line follows every message, so the whole printed text is compared and not just
        // its start.
        EXPECT_EQ(std::string(c.Printed) +
                      "\t [Call,CallScore,FluorChange,ErrMsg, <Tests>] = \t CurveSpotter(ScoreWeight,Fluor,ICFlag, <Thresholds>)\n",
                  capture.Text());
        DestroyAll(in);
    }
    // A four-dimensional Fluor.
    const mwSize dims[4] = {45, 3, 2, 2};
    std::vector<mxArray*> in = {Matrix(1, 10, Weights), mxCreateNumericArray(4, dims, mxDOUBLE_CLASS, mxREAL),
                                Matrix(2, 3, {})};
    TPrintCapture capture;
    EXPECT_THROW(Call("CurveSpotter", 4, in), Mx::ERunTime);
    // Too many dimensions are reported with the row-count message, although there are 45 rows.
    // Only the start of the text is checked here.
    EXPECT_EQ(0u, capture.Text().find(" Input arg  1, wrong number of rows. Expected 9\n"));
    DestroyAll(in);
}

TEST(CurveSpotter, NumericRoutinesAndSplineExports) {
    char buf[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string folder(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    folder = folder.substr(0, folder.rfind('/'));
    void* lib = ::dlopen((folder + "/libCurveSpotter.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, lib);
    using TGcvspl = void (*)(const double*, const double*, const int*, const double*, const double*, const int*,
                             const int*, const int*, const int*, const double*, double*, const int*, double*, int*);
    using TSplder = double (*)(const int*, const int*, const int*, const double*, const double*, const double*, int*,
                               double*);
    // These two take every argument by pointer, in the Fortran manner, which is why even constants
    // such as m and nn are named variables below.
    auto gcvspl = reinterpret_cast<TGcvspl>(::dlsym(lib, "gcvspl_"));
    auto splder = reinterpret_cast<TSplder>(::dlsym(lib, "splder_"));
    auto quad = reinterpret_cast<double (*)(const double*, const double*, int)>(::dlsym(lib, "CalcMaxQuadResidue"));
    auto median5 = reinterpret_cast<double (*)(const double*, int)>(::dlsym(lib, "Median5"));
    auto stddev = reinterpret_cast<double (*)(const double*, int)>(::dlsym(lib, "StdDev"));
    auto lp = reinterpret_cast<double (*)(const double*, const double*, int, double)>(::dlsym(lib, "LpDist"));
    auto fn = reinterpret_cast<int (*)()>(::dlsym(lib, "fnCurveSpotter"));
    ASSERT_TRUE(gcvspl && splder && quad && median5 && stddev && lp && fn);
    EXPECT_EQ(42, fn());
    const double x[6] = {0, 1, 2.5, 3, 4, 6}, y[6] = {1, 3, 2, 5, 4, 4.5}, wx[6] = {1, 1, 1, 1, 1, 1}, wy = 1;
    const int ny = 6, m = 2, nn = 6, k = 1, md = 2, nc = 6;
    double c[6] = {}, wk[64] = {};
    // Starts at -1 so that the 0 expected below has to be written by the call.
    int ier = -1;
    const double p0 = 0.0;
    gcvspl(x, y, &ny, wx, &wy, &m, &nn, &k, &md, &p0, c, &nc, wk, &ier);
    EXPECT_EQ(0, ier);
    int l = 0, der = 0;
    double q[4];
    // Derivative order 0 asks for the spline's own value, which must hit each data point. The
    // variable l carries the interval found from one call to the next, and q is scratch space of
    // 2m = 4 values.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(y[i], splder(&der, &m, &nn, &x[i], x, c, &l, q), 1e-12);
    const int badMode = 3;
    gcvspl(x, y, &ny, wx, &wy, &m, &nn, &k, &badMode, &p0, c, &nc, wk, &ier);
    // An unsupported mode is reported through ier and not by an exception.
    EXPECT_EQ(3, ier);
    // A parabola has no residue; one point off it has.
    double px[5] = {0, 1, 2, 3, 4}, py[5];
    for (int i = 0; i < 5; ++i) py[i] = 2 - px[i] + 0.5 * px[i] * px[i];
    EXPECT_NEAR(0.0, quad(px, py, 5), 1e-10);
    // The x values may be left out by passing null; the parabola still has no residue then.
    EXPECT_NEAR(0.0, quad(nullptr, py, 5), 1e-10);
    // Raises the middle point by 1. A least-squares parabola absorbs 17/35 of that and leaves
    // about 0.51 there, above the limit of 0.3.
    py[2] += 1;
    EXPECT_GT(quad(px, py, 5), 0.3);
    const double v[7] = {9, 5, 1, 7, 3, 0, 0};
    // The first five values sort to 1, 3, 5, 7, 9, so the median is 5; the zeros at the end must
    // not be included.
    EXPECT_EQ(5.0, median5(v, 0));
    // The mean is 5 and the squared deviations add up to 40. The expected root of 10 means
    // division by n - 1 = 4.
    EXPECT_NEAR(std::sqrt(10.0), stddev(v, 5), 1e-12);
    const double a[2] = {3, 4}, b[2] = {0, 0};
    // With exponent 2 this is the ordinary distance: the root of 9 + 16 is 5.
    EXPECT_NEAR(5.0, lp(a, b, 2, 2.0), 1e-12);
}

} // namespace CurveSpotterTests
