// The crossing-point routines of libScanCore1.so through its exports, loaded by file name: the finder's data checks,
// statuses, clamps and trapped failures; the spline method with both start guesses; the local routines through the
// routines' local-routine tables (filters, preparation, saturation estimate, curve checks, the simplex minimiser and
// their count texts); every value against GNU Octave's transcription (tests/data/detection_reference.txt); the
// properties of real public curves and of synthetic ten-fold dilutions.

#include "algorithms/scancore1/detection/DetectionRoutines.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/OneCore.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

// The routines' objects linked into this test need the name of a library that carries them.
namespace ScanCore {
const char LibraryName[] = "ScanCore1";
}

namespace CPFinderTests {

using TFinder = mxArray* (*)(mxArray**, mxArray*, mxArray*);
using TSpline = mxArray* (*)(mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TMlx = void (*)(int, mxArray**, int, mxArray**);

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "detection_reference.txt"));
    return refs;
}

mxArray* FromRef(const std::string& name) {
    const auto& r = Ref().at(name);
    mxArray* a = mxCreateNumericArray(r.Dims.size(), r.Dims.data(), mxDOUBLE_CLASS, mxREAL);
    if (!r.Values.empty()) std::memcpy(mxGetPr(a), r.Values.data(), r.Values.size() * sizeof(double));
    return a;
}

std::vector<double> Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}

mxArray* Matrix(mwSize m, mwSize n, const std::vector<double>& byColumns) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!byColumns.empty()) std::memcpy(mxGetPr(a), byColumns.data(), byColumns.size() * sizeof(double));
    return a;
}
mxArray* Column(const std::vector<double>& v) { return Matrix(v.size(), 1, v); }
mxArray* Row(const std::vector<double>& v) { return Matrix(1, v.size(), v); }

std::vector<double> Cycles(std::size_t m, double first = 1) {
    std::vector<double> c(m);
    std::iota(c.begin(), c.end(), first);
    return c;
}

// A cycle matrix of m rows, the same column s times.
mxArray* CycleMatrix(const std::vector<double>& c, std::size_t s) {
    std::vector<double> all;
    for (std::size_t j = 0; j < s; ++j) all.insert(all.end(), c.begin(), c.end());
    return Matrix(c.size(), s, all);
}

void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double rel, const std::string& what) {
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

void ExpectRef(const mxArray* got, const std::string& name, double rel = 1e-9) {
    ASSERT_NE(got, nullptr) << name;
    const auto& r = Ref().at(name);
    EXPECT_EQ(std::vector<mwSize>(mxGetDimensions(got), mxGetDimensions(got) + mxGetNumberOfDimensions(got)), r.Dims)
        << name;
    ExpectClose(Values(got), r.Values, rel, name);
}

// An amplification curve: logistic growth over a sloped background.
double Amp(double c, double cp, double e, double height = 3000, double base = 800, double slope = 2) {
    const double n = std::pow(1 + e, c - cp);
    return base + slope * c + height * n / (1 + n);
}

std::vector<std::pair<std::string, int>> Reported;
void CaptureError(const char* text, int isError) { Reported.emplace_back(text, isError); }

class CPFinder : public ::testing::Test {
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
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    static TFinder Finder() { return Lib->Get<TFinder>("mlfCPFinder2"); }
    static TSpline Spline() { return Lib->Get<TSpline>("mlfSplineCalc2"); }
    // The finder's crossing points and text.
    static std::pair<std::vector<double>, std::string> Find(mxArray* cycle, mxArray* fluor) {
        mxArray* err = nullptr;
        mxArray* cp = Finder()(&err, cycle, fluor);
        char* t = mxArrayToString(err);
        std::string text = t ? t : "";
        mxFree(t);
        std::pair<std::vector<double>, std::string> r{Values(cp), text};
        if (mxIsEmpty(cp)) r.first.clear();
        return r;
    }
    // A local routine through its routine's local table: nlhs outputs into out.
    static void Local(const char* routine, const char* local, int nlhs, mxArray** out, std::vector<mxArray*> in) {
        const mlfFunctionTableEntry* e = mclFindLocalRoutine(routine, local);
        ASSERT_NE(e, nullptr) << routine << "/" << local;
        e->function(nlhs, out, static_cast<int>(in.size()), in.data());
    }
    static mxArray* Local1(const char* routine, const char* local, std::vector<mxArray*> in) {
        mxArray* out[1] = {nullptr};
        Local(routine, local, 1, out, std::move(in));
        return out[0];
    }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    long Live = 0;
    mlfErrorHandlerFcn OldHandler = nullptr;
};

TEST_F(CPFinder, EntriesAndTheirCountTextsIncludingTheLocalRoutines) {
    for (const char* name : {"mlfCPFinder2", "mlxCPFinder2", "mlfSplineCalc2", "mlxSplineCalc2"})
        EXPECT_TRUE(Lib->Has(name)) << name;
    for (const char* name : {"mlfAmoeba", "mlxAmoeba", "mlfCache_Prepare", "mlxFitF2Pulse", "mlfDiffusionFilter"})
        EXPECT_FALSE(Lib->Has(name)) << name; // local routines are not exported
    struct TCase {
        const char* Routine;
        const char* Local; // null: the routine's own feval entry
        int Nlhs, Nrhs;
        const char* Text;
    };
    const TCase cases[] = {
        {"CPFinder2", nullptr, 3, 2,
         "Run-time Error: File: CPFinder2 Line: 1 Column: 1 The function \"CPFinder2\" was called with more than the "
         "declared number of outputs (2)."},
        {"CPFinder2", nullptr, 1, 3,
         "Run-time Error: File: CPFinder2 Line: 1 Column: 1 The function \"CPFinder2\" was called with more than the "
         "declared number of inputs (2)."},
        {"SplineCalc2", nullptr, 2, 5,
         "Run-time Error: File: SplineCalc2 Line: 10 Column: 1 The function \"SplineCalc2\" was called with more than "
         "the declared number of outputs (1)."},
        {"SplineCalc2", nullptr, 1, 6,
         "Run-time Error: File: SplineCalc2 Line: 10 Column: 1 The function \"SplineCalc2\" was called with more than "
         "the declared number of inputs (5)."},
        {"SplineCalc2", "Amoeba", 4, 0,
         "Run-time Error: File: SplineCalc2/Amoeba Line: 265 Column: 1 The function \"Amoeba\" was called with more "
         "than the declared number of outputs (3)."},
        {"SplineCalc2", "AmoTry", 6, 0,
         "Run-time Error: File: SplineCalc2/AmoTry Line: 320 Column: 1 The function \"AmoTry\" was called with more "
         "than the declared number of outputs (5)."},
        {"SplineCalc2", "GetSums", 1, 4,
         "Run-time Error: File: SplineCalc2/GetSums Line: 340 Column: 1 The function \"GetSums\" was called with more "
         "than the declared number of inputs (3)."},
        {"SplineCalc2", "Xchg", 3, 2,
         "Run-time Error: File: SplineCalc2/Xchg Line: 350 Column: 1 The function \"Xchg\" was called with more than "
         "the declared number of outputs (2)."},
        {"SplineCalc2", "DiffusionFilter", 1, 4,
         "Run-time Error: File: SplineCalc2/DiffusionFilter Line: 235 Column: 1 The function \"DiffusionFilter\" was "
         "called with more than the declared number of inputs (3)."},
        {"CPFinder2", "FitF2Pulse", 4, 3,
         "Run-time Error: File: CPFinder2/FitF2Pulse Line: 520 Column: 1 The function \"FitF2Pulse\" was called with "
         "more than the declared number of outputs (3)."},
        {"CPFinder2", "Cache_Prepare", 1, 3,
         "Run-time Error: File: CPFinder2/Cache_Prepare Line: 150 Column: 1 The function \"Cache_Prepare\" was called "
         "with more than the declared number of inputs (2)."},
    };
    std::vector<mxArray*> out(8, nullptr), in(8, nullptr);
    for (const TCase& c : cases) {
        const std::string text = TnTest::MessageOf<Mx::ERunTime>([&] {
            if (c.Local)
                mclFindLocalRoutine(c.Routine, c.Local)->function(c.Nlhs, out.data(), c.Nrhs, in.data());
            else
                mclFeval(c.Routine, c.Nlhs, out.data(), c.Nrhs, in.data());
        });
        EXPECT_EQ(text, c.Text);
    }
    // Two outputs by name: the crossing points and the empty text.
    mxArray* res[2] = {nullptr, nullptr};
    mxArray* args[2] = {FromRef("plate_curves"), FromRef("plate_curves")};
    args[0] = CycleMatrix(Cycles(40), 6);
    mclFeval("CPFinder2", 2, res, 2, args);
    ExpectRef(res[0], "plate_cp", 1e-6);
    EXPECT_TRUE(mxIsChar(res[1]) && mxIsEmpty(res[1]));
    mxDestroyArray(res[0]);
    mxDestroyArray(res[1]);
    // An input the caller did not give is named.
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { Finder()(nullptr, args[0], nullptr); }),
              "Undefined function or variable 'Fluor' (an input argument).");
}

TEST_F(CPFinder, DataChecksAnswerWithTheirTexts) {
    const std::string missing = "Too much missing fluorescence acquisition data";
    std::vector<double> gap1 = Cycles(40), gap2 = Cycles(40), step3 = Cycles(40);
    for (std::size_t i = 20; i < 40; ++i) gap1[i] += 1; // one reading missing
    for (std::size_t i = 10; i < 40; ++i) gap2[i] += 1;
    for (std::size_t i = 30; i < 40; ++i) gap2[i] += 1; // two
    for (std::size_t i = 25; i < 40; ++i) step3[i] += 2; // a step of 3
    std::vector<double> curve;
    for (double c : Cycles(40)) curve.push_back(Amp(c, 22, 0.95));
    struct TCase {
        const char* What;
        mxArray* Cycle;
        mxArray* Fluor;
        const char* Text; // null: accepted
    };
    std::vector<double> c11(curve.begin(), curve.begin() + 11), c10(curve.begin(), curve.begin() + 10);
    const TCase cases[] = {
        {"empty fluorescence", Column(Cycles(40)), mclCreateEmptyArray(), "No Fluorescence data"},
        {"sizes differ", Column(Cycles(39)), Column(curve), "Cycle and Fluorescence data matrices must be identically sized"},
        {"one reading missing", Column(gap1), Column(curve), nullptr},
        {"two readings missing", Column(gap2), Column(curve), missing.c_str()},
        {"a step of three", Column(step3), Column(curve), missing.c_str()},
        {"ten cycles", Column(Cycles(10)), Column(c10), "At least 11 cycles of data are required"},
        {"eleven cycles", Column(Cycles(11)), Column(c11), nullptr},
        // Two columns that each miss one reading make two gaps over all columns.
        {"one gap in each of two columns", CycleMatrix(gap1, 2), Matrix(40, 2, [&] {
             std::vector<double> v = curve;
             v.insert(v.end(), curve.begin(), curve.end());
             return v;
         }()), missing.c_str()},
    };
    for (const TCase& c : cases) {
        const auto [cp, text] = Find(c.Cycle, c.Fluor);
        if (c.Text) {
            EXPECT_EQ(text, c.Text) << c.What;
            EXPECT_TRUE(cp.empty()) << c.What;
        } else {
            EXPECT_EQ(text, "") << c.What;
            EXPECT_EQ(cp.size(), 1u) << c.What;
        }
    }
}

TEST_F(CPFinder, StatusesAndCrossingPointsAgreeWithOctave) {
    // A clear curve (complete), a late one, one still rising at the end (the cycle of row M - 4), an early riser, a
    // flat noisy well and a straight drift (both 0).
    const auto [cp, text] = Find(CycleMatrix(Cycles(40), 6), FromRef("plate_curves"));
    EXPECT_EQ(text, "");
    ExpectClose(cp, Ref().at("plate_cp").Values, 1e-6, "plate_cp");
    EXPECT_EQ(cp[2], 36);
    EXPECT_EQ(cp[4], 0);
    EXPECT_EQ(cp[5], 0);
    const auto [dcp, dtext] = Find(CycleMatrix(Cycles(40), 15), FromRef("dilution_curves"));
    EXPECT_EQ(dtext, "");
    ExpectClose(dcp, Ref().at("dilution_cp").Values, 1e-6, "dilution_cp");
}

TEST_F(CPFinder, ClampsTakeTheCycleOfRowMMinusFourFromTheFirstColumnAndKeepPointsWithinZeroAndM) {
    // A curve still rising at its end gets the cycle number of row M - 4 of the first column; cycle numbers that do
    // not equal row positions show the clamps: beyond M becomes M, below 0 becomes 0.
    const std::vector<double>& plate = Ref().at("plate_curves").Values;
    const std::vector<double> rising(plate.begin() + 80, plate.begin() + 120); // the third well
    struct TCase {
        double FirstCycle;
        double Want;
    };
    for (const TCase& c : {TCase{1, 36}, TCase{21, 40}, TCase{-37, 0}}) {
        const auto [cp, text] = Find(Column(Cycles(40, c.FirstCycle)), Column(rising));
        EXPECT_EQ(text, "") << c.FirstCycle;
        ASSERT_EQ(cp.size(), 1u);
        EXPECT_EQ(cp[0], c.Want) << c.FirstCycle;
    }
    // With two columns the clamp value comes from the first column of the cycles.
    std::vector<double> cyc = Cycles(40, 1), second = Cycles(40, 3);
    cyc.insert(cyc.end(), second.begin(), second.end());
    std::vector<double> two = rising;
    two.insert(two.end(), rising.begin(), rising.end());
    const auto [cp2, text2] = Find(Matrix(40, 2, cyc), Matrix(40, 2, two));
    EXPECT_EQ(text2, "");
    EXPECT_EQ(cp2, (std::vector<double>{36, 36}));
}

TEST_F(CPFinder, FailuresInsideTheFinderBecomeItsTextAndNothingHangs) {
    std::vector<double> curve;
    for (double c : Cycles(40)) curve.push_back(Amp(c, 22, 0.95));
    // Cycle numbers that never change pass the checks; the background line cannot be fitted.
    const auto [cp, text] = Find(Column(std::vector<double>(40, 5)), Column(curve));
    EXPECT_EQ(text.rfind("Matlab error in Cp Finder2 ", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("Matlab error in Cp Finder2 ").size());
    EXPECT_TRUE(cp.empty());
    // Cycle numbers far from the row positions put the spline's rows outside the data: the text, and the points as
    // they stood (all ones before any sample was done).
    const auto [ones, why] = Find(Column(Cycles(40, 101)), Column(curve));
    EXPECT_EQ(why, "Matlab error in Cp Finder2 Index exceeds matrix dimensions.");
    EXPECT_EQ(ones, std::vector<double>{1});
    // Flat, zero, NaN and short inputs end with a text or 0, never a hang.
    const double nan = std::nan("");
    const std::vector<std::vector<double>> odd = {std::vector<double>(40, 0.0), std::vector<double>(40, 1234.5),
                                                  std::vector<double>(40, nan), std::vector<double>(11, 7.0)};
    for (const auto& v : odd) {
        const auto [c, t] = Find(Column(Cycles(v.size())), Column(v));
        if (t.empty()) {
            ASSERT_EQ(c.size(), 1u);
            EXPECT_EQ(c[0], 0);
        } else {
            EXPECT_EQ(t.rfind("Matlab error in Cp Finder2 ", 0), 0u) << t;
        }
    }
    // The spline method alone: too few points for the filters is a run-time error of the call.
    EXPECT_THROW(Spline()(mxCreateString("Calc1"), Row({1, 2}), Row({1, 2}), mlfScalar(0), nullptr), Mx::ERunTime);
}

TEST_F(CPFinder, CheckAgainstMaximumRecomputesOnlyPointsAfterTheRawMaximum) {
    mxArray* C = CycleMatrix(Cycles(40), 6);
    ExpectRef(Local1("CPFinder2", "CheckAgainstMaximum", {C, FromRef("plate_curves"), Row({30, 39, 39, 30, 38, 20})}),
              "against_max", 1e-9);
    // At or before the maximum nothing changes.
    std::vector<double> curve;
    for (double c : Cycles(40)) curve.push_back(Amp(c, 22, 0.95));
    EXPECT_EQ(Values(Local1("CPFinder2", "CheckAgainstMaximum", {Column(Cycles(40)), Column(curve), Row({21.5})})),
              std::vector<double>{21.5});
    // A raw maximum in row M - 1 with a crossing point after it lies beyond the second differences: an error.
    curve[38] = 1e6;
    EXPECT_THROW(Local1("CPFinder2", "CheckAgainstMaximum", {Column(Cycles(40)), Column(curve), Row({39.5})}),
                 Mx::ERunTime);
    // Through the finder: a curve that falls after an early peak has its point moved before the maximum.
    std::vector<double> falling;
    for (double c : Cycles(40)) falling.push_back(c <= 28 ? Amp(c, 24, 0.95) : Amp(28, 24, 0.95) - 60 * (c - 28));
    const auto [cp, text] = Find(Column(Cycles(40)), Column(falling));
    EXPECT_EQ(text, "");
    ASSERT_EQ(cp.size(), 1u);
    EXPECT_LE(cp[0], 28);
    EXPECT_GT(cp[0], 15);
}

TEST_F(CPFinder, SplineMethodsStartGuessesAndPenaltiesAgreeWithOctave) {
    mxArray* c = Column(Cycles(40));
    mxArray* plate = FromRef("plate_curves");
    mxArray* idx[2] = {nullptr, mlfScalar(1)};
    mxArray* y = mlfIndexRef(plate, 2, idx);
    mxArray* idx2[2] = {nullptr, mlfScalar(2)};
    mxArray* late = mlfIndexRef(plate, 2, idx2);
    mxArray* empty = mclCreateEmptyArray();
    ExpectRef(Spline()(mxCreateString("Calc1"), c, y, mlfScalar(1), empty), "spline_calc1_fourier", 1e-6);
    ExpectRef(Spline()(mxCreateString("Calc1"), c, y, mlfScalar(0), empty), "spline_calc1_diffusion", 1e-6);
    ExpectRef(Spline()(mxCreateString("Calc2"), c, y, empty, mlfScalar(24)), "spline_calc2", 1e-6);
    ExpectRef(Spline()(mxCreateString("Calc1"), c, late, mlfScalar(1), empty), "spline_late", 1e-6);
    // "Calc2" ignores the flag, even an absent one; "Calc1" with an empty flag uses the diffusion filter; an empty
    // method passes both tests; a leading part names a method.
    const double calc2 = Ref().at("spline_calc2").Values[0];
    EXPECT_NEAR(mxGetScalar(Spline()(mxCreateString("Calc2"), c, y, mlfScalar(1), mlfScalar(24))), calc2, 1e-6);
    EXPECT_NEAR(mxGetScalar(Spline()(mxCreateString("Calc2"), c, y, nullptr, mlfScalar(24))), calc2, 1e-6);
    const double diffusion = Ref().at("spline_calc1_diffusion").Values[0];
    EXPECT_NEAR(mxGetScalar(Spline()(mxCreateString("Calc1"), c, y, empty, nullptr)), diffusion, 1e-6);
    EXPECT_NEAR(mxGetScalar(Spline()(mxCreateString(""), c, y, mlfScalar(1), nullptr)), diffusion, 1e-6);
    EXPECT_NEAR(mxGetScalar(Spline()(mxCreateString("Calc"), c, y, mlfScalar(1), nullptr)), diffusion, 1e-6);
    // "Calc1" needs its flag; "Calc2" its start.
    EXPECT_THROW(Spline()(mxCreateString("Calc1"), c, y, nullptr, nullptr), Mx::ERunTime);
    EXPECT_THROW(Spline()(mxCreateString("Calc2"), c, y, empty, empty), Mx::ERunTime);
    // A start far outside the data puts the baseline rows outside it: an index error of the call.
    EXPECT_THROW(Spline()(mxCreateString("Calc2"), c, y, empty, mlfScalar(-30)), Mx::ERunTime);
    // The residual weights, the misfit with its penalties (x2 before x1; x1 before the data and x2 after it).
    mxArray* W = FromRef("weight");
    ExpectRef(W, "weight", 0);
    std::vector<double> errors;
    for (const std::vector<double>& s : {std::vector<double>{2, 800, 1, 3500, 18, 28}, {2, 800, 1, 3500, 28, 18},
                                         {2, 800, 1, 3500, -2, 45}})
        errors.push_back(mxGetScalar(Local1("SplineCalc2", "ErrorFunction", {Row(s), c, y, W})));
    ExpectClose(errors, Ref().at("error_function").Values, 1e-9, "error_function");
    const double plain = errors[0];
    EXPECT_EQ(mxGetScalar(Local1("SplineCalc2", "ErrorFunction", {Row({2, 800, 1, std::nan(""), 18, 28}), c, y, W})),
              INFINITY);
    EXPECT_GT(plain, 0);
    // The crossing point of a parameter vector; the blend's own value at its joins.
    std::vector<double> d2;
    for (const std::vector<double>& s : {std::vector<double>{2, 800, 1, 3500, 18, 28}, {0, 0, 0, 0, 0, 1}, {1, 0, 1, 0, 10, 20}})
        d2.push_back(mxGetScalar(Local1("SplineCalc2", "D2Max", {Row(s)})));
    ExpectClose(d2, Ref().at("d2max").Values, 1e-12, "d2max");
    // The third derivative of any blend of these polynomials has a real zero (their second derivatives vanish at
    // both joins), so minus infinity cannot come from real parameters: a zero leading coefficient gives the one
    // linear root.
    EXPECT_NEAR(mxGetScalar(Local1("SplineCalc2", "D2Max", {Row({1, 0, 0, 0.5, 0, 2})})), 1, 1e-12);
    mxArray* s = Row({2, 800, 1, 3500, 18, 28});
    EXPECT_NEAR(mxGetScalar(Local1("SplineCalc2", "C2Fit", {mlfScalar(18), s})), 2 * 18 + 800, 1e-9);
    EXPECT_NEAR(mxGetScalar(Local1("SplineCalc2", "C2Fit", {mlfScalar(28), s})), 28 + 3500, 1e-9);
    EXPECT_NEAR(mxGetScalar(Local1("SplineCalc2", "C2Fit", {mlfScalar(5), s})), 2 * 5 + 800, 1e-12);
    EXPECT_NEAR(mxGetScalar(Local1("SplineCalc2", "C2Fit", {mlfScalar(35), s})), 35 + 3500, 1e-12);
}

TEST_F(CPFinder, FiltersAgreeWithOctaveAndKeepTheirEdges) {
    mxArray* plate = FromRef("plate_curves");
    mxArray* idx[2] = {nullptr, mlfScalar(1)};
    mxArray* y = mlfIndexRef(plate, 2, idx);
    mxArray* expanded = Local1("SplineCalc2", "ExpandArray", {y});
    ExpectRef(expanded, "expand");
    EXPECT_EQ(mxGetNumberOfElements(expanded), 64u);
    mxArray* back = Local1("SplineCalc2", "ContractArray", {expanded, mlfScalar(40)});
    ExpectRef(back, "contract");
    EXPECT_EQ(mxGetPr(back)[0], mxGetPr(y)[0]);
    EXPECT_EQ(mxGetPr(back)[39], mxGetPr(y)[39]);
    ExpectRef(Local1("SplineCalc2", "FourierSmoothingThreshhold", {y, mlfScalar(0)}), "fourier_threshold_0");
    ExpectRef(Local1("SplineCalc2", "FourierSmoothingThreshhold", {y, mlfScalar(0.05)}), "fourier_threshold_005");
    ExpectRef(Local1("SplineCalc2", "FourierSmoothingNodes", {y, mlfScalar(7)}), "fourier_nodes_7");
    ExpectRef(Local1("SplineCalc2", "DiffusionFilter", {y, mlfScalar(10), mlfScalar(0.125)}), "diffusion");
    ExpectRef(Local1("SplineCalc2", "SampledSecondDerivative", {y}), "second_derivative");
    // Power-of-two lengths come back unchanged through threshold 0; all nodes kept is expand-and-contract.
    std::vector<double> v32(32);
    for (int i = 0; i < 32; ++i) v32[static_cast<std::size_t>(i)] = std::sin(0.4 * i) * 100 + i;
    ExpectClose(Values(Local1("SplineCalc2", "FourierSmoothingThreshhold", {Column(v32), mlfScalar(0)})), v32, 1e-12,
                "threshold 0 on 32");
    ExpectClose(Values(Local1("SplineCalc2", "FourierSmoothingNodes", {y, mlfScalar(64)})), Ref().at("contract").Values,
                1e-9, "all nodes");
    // Diffusion: no passes is the input; a straight line stays; the ends never move.
    ExpectClose(Values(Local1("SplineCalc2", "DiffusionFilter", {y, mlfScalar(0), mlfScalar(0.125)})), Values(y), 0,
                "no passes");
    const std::vector<double> line = {1, 3, 5, 7, 9, 11};
    ExpectClose(Values(Local1("SplineCalc2", "DiffusionFilter", {Row(line), mlfScalar(25), mlfScalar(0.125)})), line,
                1e-12, "line");
    ExpectClose(Values(Local1("CPFinder2", "DiffusionFilter2", {Row(line), mlfScalar(25), mlfScalar(0.125)})), line,
                1e-12, "line 2");
    EXPECT_EQ(Values(Local1("SplineCalc2", "SampledSecondDerivative", {Row({1, 4, 9, 16})})),
              (std::vector<double>{2, 2, 2, 2}));
    EXPECT_EQ(Values(Local1("SplineCalc2", "SampledSecondDerivative", {Row(line)})), std::vector<double>(6, 0.0));
    // No value for an empty input, a count below 2 or a length that is not a power of two; too short a vector for
    // the second derivative.
    EXPECT_THROW(Local1("SplineCalc2", "ContractArray", {mclCreateEmptyArray(), mlfScalar(4)}), Mx::ERunTime);
    EXPECT_THROW(Local1("SplineCalc2", "ContractArray", {Row({1, 2, 3, 4}), mlfScalar(1)}), Mx::ERunTime);
    EXPECT_THROW(Local1("SplineCalc2", "ContractArray", {Row({1, 2, 3}), mlfScalar(2)}), Mx::ERunTime);
    EXPECT_THROW(Local1("SplineCalc2", "SampledSecondDerivative", {Row({1, 2})}), Mx::ERunTime);
    EXPECT_TRUE(mxIsEmpty(Local1("SplineCalc2", "ExpandArray", {mclCreateEmptyArray()})));
}

TEST_F(CPFinder, AmoebaConvergesStopsAtItsCapsAndAlwaysEnds) {
    mxArray* c = Column(Cycles(40));
    mxArray* plate = FromRef("plate_curves");
    mxArray* idx[2] = {nullptr, mlfScalar(1)};
    mxArray* y = mlfIndexRef(plate, 2, idx);
    mxArray* W = FromRef("weight");
    const std::vector<double> g = {0, 0, 180, -2500, 20, 30}, step = {1, 10, 10, 100, 2, 2};
    std::vector<double> p(42), yv(7);
    for (std::size_t i = 0; i < 7; ++i)
        for (std::size_t j = 0; j < 6; ++j) p[i + 7 * j] = g[j] + (i == j + 1 ? step[j] : 0);
    for (std::size_t i = 0; i < 7; ++i) {
        std::vector<double> v(6);
        for (std::size_t j = 0; j < 6; ++j) v[j] = p[i + 7 * j];
        yv[i] = mxGetScalar(Local1("SplineCalc2", "ErrorFunction", {Row(v), c, y, W}));
    }
    mxArray* fn = mxCreateString("ErrorFunction");
    mxArray* out[3] = {nullptr, nullptr, nullptr};
    Local("SplineCalc2", "Amoeba", 3, out, {Matrix(7, 6, p), Column(yv), mlfScalar(1e-6), fn, c, y, W});
    ExpectRef(out[0], "amoeba_p", 1e-9);
    ExpectClose({mxGetScalar(out[1]), mxGetScalar(out[2])}, Ref().at("amoeba_result").Values, 0, "amoeba_result");
    // Values that already agree: at once, Result 1, the best vertex first.
    std::vector<double> same = {5, 5, 5, 4.9999999, 5, 5, 5};
    mxArray* o2[3] = {nullptr, nullptr, nullptr};
    Local("SplineCalc2", "Amoeba", 3, o2, {Matrix(7, 6, p), Column(same), mlfScalar(1e-6), fn, c, y, W});
    EXPECT_EQ(mxGetScalar(o2[1]), 1);
    EXPECT_EQ(mxGetScalar(o2[2]), 0);
    for (std::size_t j = 0; j < 6; ++j) EXPECT_EQ(mxGetPr(o2[0])[7 * j], p[3 + 7 * j]);
    // A tolerance of 0 is never met: the run ends at its caps with Result 0.
    mxArray* o3[3] = {nullptr, nullptr, nullptr};
    Local("SplineCalc2", "Amoeba", 3, o3, {Matrix(7, 6, p), Column(yv), mlfScalar(0), fn, c, y, W});
    EXPECT_EQ(mxGetScalar(o3[1]), 0);
    // Values all zero make the relative spread not a number: the run still ends, Result 0.
    mxArray* zeros = Column(std::vector<double>(40, 0.0));
    std::vector<double> pin(42);
    for (std::size_t i = 0; i < 7; ++i)
        for (std::size_t j = 0; j < 6; ++j) pin[i + 7 * j] = (j == 4 ? 10.0 : j == 5 ? 20.0 : 0.0) + 0.01 * static_cast<double>(i);
    mxArray* o4[3] = {nullptr, nullptr, nullptr};
    Local("SplineCalc2", "Amoeba", 3, o4,
          {Matrix(7, 6, pin), Column(std::vector<double>(7, 0.0)), mlfScalar(1e-6), fn, c, zeros, zeros});
    EXPECT_EQ(mxGetScalar(o4[1]), 0);
    // A reflection that beats the best vertex is followed by an expansion, which replaces it only when lower.
    mxArray* t[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    Local("SplineCalc2", "AmoTry", 5, t,
          {mlfScalar(-1), Matrix(7, 6, p), Local1("SplineCalc2", "GetSums", {Matrix(7, 6, p), mlfScalar(7), mlfScalar(6)}),
           Column(yv), mlfScalar(6), mlfScalar(1), mlfScalar(0), c, y, W});
    EXPECT_EQ(mxGetScalar(t[4]), 1);
    const bool better = mxGetScalar(t[0]) < yv[0];
    EXPECT_EQ(mxGetPr(t[3])[0], better ? mxGetScalar(t[0]) : yv[0]);
    // Support functions: the column sums in row order, and the exchange.
    EXPECT_EQ(Values(Local1("SplineCalc2", "GetSums", {Matrix(3, 2, {1, 2, 3, 4, 5, 6}), mlfScalar(3), mlfScalar(2)})),
              (std::vector<double>{6, 15}));
    mxArray* x[2] = {nullptr, nullptr};
    Local("SplineCalc2", "Xchg", 2, x, {mlfScalar(1), mlfScalar(2)});
    EXPECT_EQ(mxGetScalar(x[0]), 2);
    EXPECT_EQ(mxGetScalar(x[1]), 1);
    for (mxArray* a : {out[0], out[1], out[2], o2[0], o2[1], o2[2], o3[0], o3[1], o3[2], o4[0], o4[1], o4[2], t[0], t[1],
                       t[2], t[3], t[4], x[0], x[1]})
        mxDestroyArray(a);
}

TEST_F(CPFinder, PreparationSaturationAndCurveChecksAgreeWithOctave) {
    mxArray* C = CycleMatrix(Cycles(40), 6);
    mxArray* P = FromRef("plate_curves");
    mxArray* o[8] = {};
    Local("CPFinder2", "Cache_Prepare", 8, o, {C, P});
    ExpectRef(o[1], "prep_Fraw");
    ExpectRef(o[2], "prep_Fy");
    ExpectRef(o[3], "prep_F1y");
    ExpectRef(o[4], "prep_F2y");
    ExpectRef(o[5], "prep_BGStart", 0);
    ExpectRef(o[6], "prep_BGStop", 0);
    ExpectRef(o[7], "prep_AllSD");
    EXPECT_EQ(Values(o[0]), Values(C));
    mxArray* s[2] = {};
    Local("CPFinder2", "ScaleSample", 2, s, {P});
    ExpectRef(s[0], "scale_sat", 1e-9);
    ExpectRef(s[1], "scale_sn", 1e-9);
    Local("CPFinder2", "ScaleSample", 2, s, {FromRef("dilution_curves")});
    ExpectRef(s[0], "scale_sat_dilution", 0);
    // A flat sample runs its prediction to 101; data of all zeros too.
    Local("CPFinder2", "ScaleSample", 2, s, {Matrix(40, 2, std::vector<double>(80, 3.0))});
    EXPECT_EQ(Values(s[0]), (std::vector<double>{101, 101}));
    Local("CPFinder2", "ScaleSample", 2, s, {Matrix(40, 1, std::vector<double>(40, 0.0))});
    EXPECT_EQ(Values(s[0]), (std::vector<double>{101}));
    {
        const double mx = *std::max_element(Ref().at("plate_curves").Values.begin(), Ref().at("plate_curves").Values.end());
        std::vector<double> norm = Ref().at("plate_curves").Values;
        for (double& v : norm) v /= mx;
        mxArray* d[3] = {};
        Local("CPFinder2", "dydt", 3, d, {Row(std::vector<double>(6, 0.5)), mlfScalar(0.7), mlfScalar(0.25), Matrix(40, 6, norm)});
        std::vector<double> got = Values(d[0]);
        got.push_back(mxGetScalar(d[1]));
        got.push_back(mxGetScalar(d[2]));
        ExpectClose(got, Ref().at("dydt").Values, 1e-9, "dydt");
    }
    std::vector<double> mm(30), pulse(18), sig(6);
    for (std::size_t i = 0; i < 6; ++i) {
        mxArray* col[2] = {nullptr, mlfScalar(static_cast<double>(i + 1))};
        mxArray* fx = mlfIndexRef(o[0], 2, col);
        mxArray* fraw = mlfIndexRef(o[1], 2, col);
        mxArray* fy = mlfIndexRef(o[2], 2, col);
        mxArray* f1 = mlfIndexRef(o[3], 2, col);
        mxArray* f2 = mlfIndexRef(o[4], 2, col);
        mxArray* r[5] = {};
        Local("CPFinder2", "CalculateMinMax", 5, r, {fy, f1, f2});
        for (std::size_t k = 0; k < 5; ++k) mm[i + 6 * k] = mxGetScalar(r[k]);
        mxArray* q[3] = {};
        Local("CPFinder2", "FitF2Pulse", 3, q, {fx, f2, r[4]});
        for (std::size_t k = 0; k < 3; ++k) pulse[i + 6 * k] = mxGetScalar(q[k]);
        sig[i] = mxGetScalar(Local1("CPFinder2", "CheckSignificance",
                                    {fx, fraw, fy, f1, f2, mlfScalar(mxGetPr(o[5])[i]), mlfScalar(mxGetPr(o[6])[i]), o[7]}));
        // The relaxed order test keeps the status 0 and gives the row of the second derivative's maximum.
        mxArray* cr[2] = {};
        Local("CPFinder2", "CheckCompleteReaction", 2, cr, {mlfScalar(0), fy, f1, f2, mlfScalar(1)});
        EXPECT_EQ(mxGetScalar(cr[0]), 0);
        EXPECT_EQ(mxGetScalar(cr[1]), mxGetScalar(r[4]));
        // A status given is returned unchanged and the row is not produced.
        Local("CPFinder2", "CheckCompleteReaction", 2, cr, {mlfScalar(-1), fy, f1, f2, mlfScalar(0)});
        EXPECT_EQ(mxGetScalar(cr[0]), -1);
        EXPECT_TRUE(mxIsEmpty(cr[1]));
    }
    ExpectClose(mm, Ref().at("minmax").Values, 0, "minmax");
    ExpectClose(pulse, Ref().at("pulse").Values, 1e-9, "pulse");
    ExpectClose(sig, Ref().at("significance").Values, 0, "significance");
    mxArray* p[3] = {};
    Local("CPFinder2", "PseudoSavitzkyGolay", 3, p, {Column(Cycles(40)), mlfIndexRef(P, 2, std::vector<mxArray*>{nullptr, mlfScalar(1)}.data()),
                                                 mlfScalar(2), mlfScalar(9)});
    ExpectRef(p[0], "psg_sY");
    ExpectRef(p[1], "psg_sYp");
    ExpectRef(p[2], "psg_sYpp");
    // The path-length ratio: noise, a monotone stretch (1) and a constant one (0).
    std::vector<double> snr;
    for (const auto& [from, to] : {std::pair<int, int>{1, 10}, {15, 25}}) {
        mxArray* col[2] = {mlfColon(mlfScalar(from), nullptr, mlfScalar(to)), mlfScalar(from == 1 ? 5 : 1)};
        snr.push_back(mxGetScalar(Local1("CPFinder2", "SampledSNRatio", {mlfIndexRef(P, 2, col)})));
    }
    snr.push_back(mxGetScalar(Local1("CPFinder2", "SampledSNRatio", {Column(std::vector<double>(5, 0.0))})));
    ExpectClose(snr, Ref().at("snr").Values, 1e-12, "snr");
    // Trimming never starts before row 6 and stops short of the end.
    mxArray* tr[2] = {};
    Local("CPFinder2", "TrimInitialGarbage", 2, tr, {Row({5, 4, 3, 2, 1, -1, 2, 3, 4, 5})});
    EXPECT_EQ(mxGetScalar(tr[1]), 6);
    Local("CPFinder2", "TrimInitialGarbage", 2, tr, {Row({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})});
    EXPECT_EQ(mxGetScalar(tr[1]), 9);
    EXPECT_EQ(Values(tr[0]), (std::vector<double>{9, 10}));
    // A parabola that opens upward: no maximum, its vertex returned with Result 0 and the unknown status.
    std::vector<double> up(40, 0.0);
    up[17] = 10; // rows 18, 20 and 22: a peak at 20 between two higher shoulders of the fitted stretch
    up[19] = 12;
    up[21] = 10;
    mxArray* q[3] = {};
    Local("CPFinder2", "FitF2Pulse", 3, q, {Column(Cycles(40)), Column(up), mlfScalar(20)});
    EXPECT_EQ(mxGetScalar(q[0]), 0);
    EXPECT_EQ(mxGetScalar(q[1]), 5);
    EXPECT_NEAR(mxGetScalar(q[2]), 20, 1e-9);
    // A vertex after the end window is held at the cycle of row M - 4, incomplete, Result 1.
    std::vector<double> late(40);
    for (std::size_t k = 0; k < 40; ++k) late[k] = -(k + 1.0 - 38.5) * (k + 1.0 - 38.5);
    Local("CPFinder2", "FitF2Pulse", 3, q, {Column(Cycles(40)), Column(late), mlfScalar(38)});
    EXPECT_EQ(mxGetScalar(q[0]), 1);
    EXPECT_EQ(mxGetScalar(q[1]), 1);
    EXPECT_EQ(mxGetScalar(q[2]), 36);
    // A straight line is not significant.
    std::vector<double> straight(40);
    for (std::size_t k = 0; k < 40; ++k) straight[k] = 3.0 * k;
    mxArray* st = Column(straight);
    EXPECT_EQ(mxGetScalar(Local1("CPFinder2", "CheckSignificance",
                                 {Column(Cycles(40)), st, st, Column(std::vector<double>(40, 3.0)),
                                  Column(std::vector<double>(40, 0.0)), mlfScalar(3), mlfScalar(10), mlfScalar(1)})),
              2);
}

// A plate's wells as columns, cycles 1..M: the columns whose heading is a well name (A1, A01, ...).
struct TPlate {
    std::vector<std::string> Wells;
    std::vector<std::vector<double>> Curves;
};

TPlate ReadPlate(const std::string& file) {
    TPlate p;
    std::istringstream in(TnTest::ReadFile(file));
    std::string line;
    std::getline(in, line);
    std::vector<std::string> head;
    {
        std::istringstream h(line);
        std::string t;
        while (std::getline(h, t, '\t')) head.push_back(t);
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
        while (std::getline(l, t, '\t')) f.push_back(t);
        for (std::size_t k = 0; k < cols.size(); ++k)
            p.Curves[k].push_back(cols[k] < f.size() ? std::strtod(f[cols[k]].c_str(), nullptr) : std::nan(""));
    }
    return p;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
double Sd(const std::vector<double>& v) {
    const double m = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    double s = 0;
    for (double x : v) s += (x - m) * (x - m);
    return std::sqrt(s / static_cast<double>(v.size() - 1));
}

TEST_F(CPFinder, PublicCurvesGetConsistentCrossingPoints) {
    struct TCase {
        const char* File;
        double MaxSd;
    };
    const TCase cases[] = {{"C316.amp.tsv", 0.15}, {"C317.amp.tsv", 0.15}, {"VIMCFX96_60.tsv", 0.3}, {"VIMCFX96_69.tsv", 0.3}};
    std::map<std::string, std::vector<double>> byFile;
    for (const TCase& c : cases) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + c.File);
        const TPlate plate = ReadPlate(file);
        ASSERT_EQ(plate.Curves.size(), 96u) << c.File;
        std::vector<double> cps;
        for (std::size_t w = 0; w < plate.Curves.size(); ++w) {
            // One curve per call, as the detector calls the finder.
            const auto& curve = plate.Curves[w];
            const auto [cp, text] = Find(Column(Cycles(curve.size())), Column(curve));
            ASSERT_EQ(text, "") << c.File << " " << plate.Wells[w];
            ASSERT_EQ(cp.size(), 1u);
            EXPECT_GE(cp[0], 15) << c.File << " " << plate.Wells[w];
            EXPECT_LE(cp[0], 25) << c.File << " " << plate.Wells[w];
            cps.push_back(cp[0]);
        }
        const double median = Median(cps);
        for (std::size_t w = 0; w < cps.size(); ++w)
            EXPECT_LE(std::fabs(cps[w] - median), 1.5) << c.File << " " << plate.Wells[w];
        EXPECT_LE(Sd(cps), c.MaxSd) << c.File;
        RecordProperty(std::string(c.File) + " median", std::to_string(median));
        RecordProperty(std::string(c.File) + " SD", std::to_string(Sd(cps)));
        byFile[c.File] = cps;
    }
    if (byFile.count("VIMCFX96_60.tsv") && byFile.count("VIMCFX96_69.tsv")) {
        for (std::size_t w = 0; w < 96; ++w) {
            EXPECT_LE(std::fabs(byFile["VIMCFX96_60.tsv"][w] - byFile["VIMCFX96_69.tsv"][w]), 0.5) << "well " << w;
        }
    }
}

// The wells of a plate shared among the cores give the bits one core gives: crossing points, text, the last error
// and the warning state left behind; also when one well in the middle fails (its last cycle far out, so that its
// spline's plateau start lies beyond the readings): the wells before it keep their points, those after it the
// value the finder starts them with, as when the wells are taken in turn.
TEST_F(CPFinder, APlateSharedAmongCoresGivesTheBitsOfOneCore) {
    struct TCase {
        const char* File;
        int FailingWell; // -1: none
    };
    const TCase cases[] = {{"C316.amp.tsv", -1}, {"VIMCFX96_60.tsv", -1}, {"C316.amp.tsv", 40}, {"C317.amp.tsv", 7}};
    RecordProperty("cores", TnTest::UsableCores());
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " failing well " + std::to_string(c.FailingWell));
        const TPlate plate = ReadPlate(TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + c.File));
        const std::size_t m = plate.Curves[0].size(), s = plate.Curves.size();
        std::vector<double> fluor, cycles;
        for (std::size_t w = 0; w < s; ++w) {
            fluor.insert(fluor.end(), plate.Curves[w].begin(), plate.Curves[w].end());
            std::vector<double> cyc = Cycles(m);
            if (static_cast<int>(w) == c.FailingWell) cyc.back() = 1000;
            cycles.insert(cycles.end(), cyc.begin(), cyc.end());
        }
        struct TOut {
            std::vector<double> CP;
            std::string Text, LastError;
            int Warnings;
        };
        const auto run = [&] {
            TnTest::SetLastError("before the finder");
            mlfWarningState("off");
            const auto [cp, text] = Find(Matrix(m, s, cycles), Matrix(m, s, fluor));
            return TOut{cp, text, mlfLasterr(), mclWarningsOn()};
        };
        const TOut one = TnTest::OnOneCore(run);
        const TOut many = run();
        if (c.FailingWell >= 0)
            EXPECT_EQ(one.Text.rfind("Matlab error in Cp Finder2 ", 0), 0u) << one.Text;
        else
            EXPECT_EQ(one.Text, "");
        ASSERT_EQ(one.CP.size(), s);
        ASSERT_EQ(many.CP.size(), s);
        for (std::size_t w = 0; w < s; ++w)
            EXPECT_EQ(std::memcmp(&one.CP[w], &many.CP[w], sizeof(double)), 0)
                << plate.Wells[w] << ": " << one.CP[w] << " and " << many.CP[w];
        EXPECT_EQ(many.Text, one.Text);
        EXPECT_EQ(many.LastError, one.LastError);
        EXPECT_EQ(many.Warnings, one.Warnings);
    }
    mlfWarningState("on");
}

// Threads the system will not give leave their wells to the calling thread: in a child process whose address space
// has no room for another thread's stack, the plate finder with all the cores still gives the bits of one core.
TEST_F(CPFinder, APlateWithoutRoomForThreadsIsFoundOnTheCallingThread) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own reservations take the address space this test limits";
#endif
    const TPlate plate = ReadPlate(TnTest::PublicDataPath(__FILE__, "public-curves/C316.amp.tsv"));
    const std::size_t m = plate.Curves[0].size(), s = plate.Curves.size();
    std::vector<double> fluor;
    for (const auto& c : plate.Curves) fluor.insert(fluor.end(), c.begin(), c.end());
    const auto one = TnTest::OnOneCore([&] { return Find(CycleMatrix(Cycles(m), s), Matrix(m, s, fluor)); });
    ASSERT_EQ(one.first.size(), s);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        // Room for the plate's arrays, not for a thread's stack (8 MiB by default).
        std::ifstream status("/proc/self/status");
        std::string line;
        long vm = 0;
        while (std::getline(status, line))
            if (line.rfind("VmSize:", 0) == 0) vm = std::atol(line.c_str() + 7);
        const rlimit limit{static_cast<rlim_t>(vm + 4096) * 1024, static_cast<rlim_t>(vm + 4096) * 1024};
        setrlimit(RLIMIT_AS, &limit);
        char answer = 'n';
        try {
            const auto many = Find(CycleMatrix(Cycles(m), s), Matrix(m, s, fluor));
            const bool same = many.second == one.second && many.first.size() == one.first.size() &&
                              std::memcmp(many.first.data(), one.first.data(), s * sizeof(double)) == 0;
            answer = same ? 'y' : 'n';
        } catch (...) {
            answer = 'x'; // escaped the finder
        }
        if (write(fds[1], &answer, 1) != 1) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    char answer = 0;
    const ssize_t got = read(fds[0], &answer, 1);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;
    ASSERT_EQ(got, 1);
    EXPECT_EQ(answer, 'y');
}

TEST_F(CPFinder, TenFoldDilutionsAreOrderedWithTheSlopeOfTheirEfficiency) {
    const auto [cp, text] = Find(CycleMatrix(Cycles(40), 15), FromRef("dilution_curves"));
    ASSERT_EQ(text, "");
    ASSERT_EQ(cp.size(), 15u);
    const std::vector<double>& lg = Ref().at("dilution_log10").Values;
    const double effs[3] = {0.9, 1.0, 1.1};
    for (std::size_t e = 0; e < 3; ++e) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t k = 0; k < 5; ++k) {
            const double x = lg[e * 5 + k], y = cp[e * 5 + k];
            if (k > 0) {
                EXPECT_GT(y, cp[e * 5 + k - 1]) << "efficiency " << effs[e];
            }
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double slope = (5 * sxy - sx * sy) / (5 * sxx - sx * sx);
        EXPECT_NEAR(slope, -1 / std::log10(1 + effs[e]), 0.1) << "efficiency " << effs[e];
    }
}

// The statuses are not among the finder's outputs: they are read from the routines' objects linked into this test,
// each with the crossing point it leaves.
TEST_F(CPFinder, EachStatusKeepsOrDropsItsCrossingPoint) {
    using namespace ScanCore::Detection;
    const auto run = [](const std::string& set) {
        const auto& v = Ref().at(set);
        std::vector<double> cyc;
        for (std::size_t j = 0; j < v.Dims[1]; ++j) {
            const std::vector<double> c = Cycles(40);
            cyc.insert(cyc.end(), c.begin(), c.end());
        }
        return CPFinder2(cyc, v.Values, 40, v.Dims[1], 40, v.Dims[1]);
    };
    const TFinderResult plate = run("plate_curves"), dilution = run("dilution_curves");
    std::vector<double> early;
    // Its second derivative peaks before the data; on a baseline near zero, so that its rise is no small share of
    // it (on a high baseline the same few per cent show no reaction at all).
    for (double c : Cycles(40)) early.push_back(Amp(c, -5, 0.95, 3000, -2900));
    const TFinderResult none = CPFinder2(Cycles(40), early, 40, 1, 40, 1);
    struct TCase {
        const char* What;
        const TFinderResult& Result;
        std::size_t Sample;
        std::vector<double> Status;
        double CP; // NaN: the reference value
    };
    const double ref = std::nan("");
    const TCase cases[] = {
        {"complete", plate, 0, {cpsComplete}, ref},
        {"incomplete at the cycle of row M - 4", plate, 2, {cpsIncomplete}, 36},
        {"negative (flat)", plate, 4, {cpsNegative}, 0},
        {"negative (drift)", plate, 5, {cpsNegative}, 0},
        {"punt, saturated: the parabola's point stays", dilution, 6, {cpsPunt, cpsComplete}, ref},
        {"punt, saturated, no parabola", plate, 3, {cpsPunt, cpsComplete}, 0},
        {"unknown", none, 0, {cpsUnknown}, 0},
    };
    for (const TCase& c : cases) {
        ASSERT_EQ(c.Result.ErrMsg, "") << c.What;
        EXPECT_EQ(c.Result.Status.at(c.Sample), c.Status) << c.What;
        const double want = !std::isnan(c.CP)                  ? c.CP
                            : &c.Result == &plate ? Ref().at("plate_cp").Values[c.Sample]
                                                  : Ref().at("dilution_cp").Values[c.Sample];
        EXPECT_NEAR(c.Result.CP.at(c.Sample), want, 1e-6) << c.What;
    }
    EXPECT_GT(dilution.CP[6], 0);
}

} // namespace CPFinderTests

namespace CPFinderTests {

// The curve checks on hand-made series of 40 rows (1-based rows below). The derivatives hold -1 up to row 6 and 0
// after it, so their start-up run ends at row 6 and each extreme sits where it is put.
struct TShape {
    double FMin, FMax, F1Max, F2Max, F2Min;
};
struct TSeries {
    std::vector<double> Fy, F1y, F2y;
};
TSeries MadeSeries(const TShape& s) {
    TSeries r{std::vector<double>(40, 0.0), std::vector<double>(40, 0.0), std::vector<double>(40, 0.0)};
    for (std::size_t k = 0; k < 6; ++k) r.F1y[k] = r.F2y[k] = -1;
    const auto at = [](std::vector<double>& v, double row, double value) { v[static_cast<std::size_t>(row) - 1] = value; };
    at(r.Fy, s.FMin, -1);
    at(r.Fy, s.FMax, 1);
    at(r.F1y, s.F1Max, 1);
    at(r.F2y, s.F2Max, 1);
    at(r.F2y, s.F2Min, -2);
    return r;
}

// The strict order test (FMin <= F2Max <= F1Max <= F2Min <= FMax) gives 1 or -1; the relaxed one, which the finder
// uses, leaves the status 0; both give the row of the second derivative's maximum.
TEST_F(CPFinder, StrictOrderTestOfTheCharacteristicRows) {
    struct TCase {
        const char* What;
        TShape Rows;
        double Strict;
    };
    const TCase cases[] = {
        {"in order", {3, 38, 18, 12, 24}, 1},
        {"in order, three rows equal", {12, 24, 12, 12, 24}, 1},
        {"in order, the first derivative's maximum on the second's minimum", {3, 38, 18, 12, 18}, 1},
        {"minimum after the second derivative's maximum", {13, 38, 18, 12, 24}, -1},
        {"second derivative's maximum after the first's", {3, 38, 18, 19, 24}, -1},
        {"first derivative's maximum after the second's minimum", {3, 38, 25, 12, 24}, -1},
        {"second derivative's minimum after the maximum", {3, 23, 18, 12, 24}, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TSeries s = MadeSeries(c.Rows);
        const ScanCore::Detection::TMinMax mm =
            ScanCore::Detection::CalculateMinMax(s.Fy.data(), s.F1y.data(), s.F2y.data(), 40);
        EXPECT_EQ((std::vector<double>{mm.FMin, mm.FMax, mm.F1Max, mm.F2Max, mm.F2Min}),
                  (std::vector<double>{c.Rows.FMin, c.Rows.FMax, c.Rows.F1Max, c.Rows.F2Max, c.Rows.F2Min}));
        double strict = 0, relaxed = 0;
        EXPECT_EQ(ScanCore::Detection::CheckCompleteReaction(strict, s.Fy.data(), s.F1y.data(), s.F2y.data(), 40, false),
                  c.Rows.F2Max);
        EXPECT_EQ(strict, c.Strict);
        EXPECT_EQ(ScanCore::Detection::CheckCompleteReaction(relaxed, s.Fy.data(), s.F1y.data(), s.F2y.data(), 40, true),
                  c.Rows.F2Max);
        EXPECT_EQ(relaxed, 0);
    }
}

// A second-derivative minimum before its maximum moves behind the maximum (to the lowest row from the maximum on)
// only when the second derivative falls from the maximum through row M - 6, so that row M - 5 is reached.
TEST_F(CPFinder, SecondDerivativeMinimumMovesBehindItsMaximumOnlyWhenItFallsToRowMMinusFive) {
    struct TCase {
        const char* What;
        double LastFalling; // rows 15 .. LastFalling fall, the next row lies Step above the last
        double Step;
        double F2Min;
    };
    const TCase cases[] = {
        {"falls through row M - 6", 34, 1, 37},
        {"rises at row M - 6", 33, 1, 10},
        {"stays level right after the maximum", 15, 0, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<double> fy(40, 0.0), f1y(40, 0.0), f2y(40, 0.0);
        for (std::size_t k = 0; k < 6; ++k) f1y[k] = f2y[k] = -1;
        fy[38] = 1;
        f1y[19] = 1;
        f2y[9] = -5;  // row 10: the lowest of all, before the maximum
        f2y[14] = 10; // row 15: the maximum
        for (double row = 16; row <= c.LastFalling; ++row) f2y[static_cast<std::size_t>(row) - 1] = 10 - 0.25 * (row - 15);
        f2y[static_cast<std::size_t>(c.LastFalling)] = f2y[static_cast<std::size_t>(c.LastFalling) - 1] + c.Step;
        f2y[36] = -4; // row 37: the lowest from the maximum on
        const ScanCore::Detection::TMinMax mm =
            ScanCore::Detection::CalculateMinMax(fy.data(), f1y.data(), f2y.data(), 40);
        EXPECT_EQ(mm.F2Max, 15);
        EXPECT_EQ(mm.F2Min, c.F2Min);
    }
}

} // namespace CPFinderTests
