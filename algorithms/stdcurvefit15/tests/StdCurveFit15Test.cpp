// libStdCurveFit15.so loaded by file name, as the quantification analysis loads it: exports, start and stop,
// argument-count texts; the straight line, the Method 1 window, a single concentration and the in-run shift
// against GNU Octave's transcription (tests/data/stdcurve_reference.txt); range flags at and beyond the limits;
// the non-linear path through the real native curve, checked by its properties; NaN crossing points; error
// 6520, the fit's bare message and the native routine's count text; the debug file.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/BrokenWells.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace StdCurveFit15Tests {

using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*,
                            mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TMlx = void (*)(int, mxArray**, int, mxArray**);

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "stdcurve_reference.txt"));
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
std::vector<mwSize> Dims(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}
mxArray* Column(const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(v.size(), 1, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
std::string Text(const mxArray* a) {
    if (!a || !mxIsChar(a)) return "(not text)";
    char* t = mxArrayToString(a);
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}

void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double rel) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << "element " << i;
        else
            EXPECT_NEAR(got[i], want[i], rel * std::max(1.0, std::fabs(want[i]))) << "element " << i;
    }
}

void ExpectRef(const mxArray* got, const std::string& name, double rel = 1e-12) {
    SCOPED_TRACE(name);
    ASSERT_NE(got, nullptr);
    const auto& r = Ref().at(name);
    EXPECT_EQ(Dims(got), r.Dims);
    ExpectClose(Values(got), r.Values, rel);
}

struct TResult {
    mxArray* LogConcOut = nullptr;
    mxArray* Out[7] = {}; // Efficiency, FitError, SampleFlag, LinkConc, Slope, YIntercept, ErrMsg
    mxArray* Efficiency() const { return Out[0]; }
    double FitError() const { return mxGetScalar(Out[1]); }
    mxArray* SampleFlag() const { return Out[2]; }
    double LinkConc() const { return mxGetScalar(Out[3]); }
    double Slope() const { return mxGetScalar(Out[4]); }
    double YIntercept() const { return mxGetScalar(Out[5]); }
    std::string ErrMsg() const { return Text(Out[6]); }
};

std::vector<std::pair<std::string, int>> Reported;
void CaptureError(const char* text, int isError) {
    Reported.emplace_back(text, isError);
}

class StdCurveFit15 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>("StdCurveFit15"); }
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
    static TResult Run(mxArray* cpStd, mxArray* logStd, mxArray* cpOut, mxArray* cpInRun, mxArray* logInRun,
                       mxArray* method, mxArray* debug = nullptr) {
        TResult r;
        r.LogConcOut = Lib->Get<TEntry>("mlfStdCurve_Interface")(
            &r.Out[0], &r.Out[1], &r.Out[2], &r.Out[3], &r.Out[4], &r.Out[5], &r.Out[6], cpStd, logStd, cpOut,
            cpInRun, logInRun, method, debug ? debug : mxCreateString(""));
        return r;
    }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    long Live = 0;
    mlfErrorHandlerFcn OldHandler = nullptr;
};

// Curved standards: six concentrations in triplicate whose crossing points bend away from a line at the low
// end, so that the line misses them by more than their spread.
struct TCurved {
    std::vector<double> Cp, Log;
    TCurved() {
        const double noise[3] = {0.04, -0.03, 0.0};
        for (int c = 1; c <= 6; ++c)
            for (int r = 0; r < 3; ++r) {
                const double x = c;
                Log.push_back(x);
                Cp.push_back(38 - 3.3 * x + (x < 3 ? 0.8 * (3 - x) * (3 - x) : 0.0) + noise[r]);
            }
    }
};

TEST(StdCurveFit15Library, StartsStopsAndExportsItsEntries) {
    TnTest::TAlgorithmLibrary lib("StdCurveFit15", false);
    for (const char* name : {"StdCurveFit15Initialize", "StdCurveFit15Terminate", "TnFileVersion",
                             "mlfStdCurve_Interface", "mlxStdCurve_Interface", "mlfStdCurve", "mlxStdCurve",
                             "mlfNVeltraStdCrv", "mlfVeltraStdCrv", "mlfVVeltraStdCrv", "mlxVeltraStdCrv"})
        EXPECT_TRUE(lib.Has(name)) << name;
    const int mmfile = libmmfileStartCount();
    mxArray* one = mlfScalar(1);
    EXPECT_THROW(lib.Get<TEntry>("mlfStdCurve_Interface")(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                          nullptr, one, one, one, one, one, one, one),
                 Mx::ERunTime);
    lib.Start();
    EXPECT_EQ(libmmfileStartCount(), mmfile + 1);
    EXPECT_NE(mclFindRoutine("StdCurve"), nullptr);
    EXPECT_NE(mclFindRoutine("VeltraStdCrv"), nullptr);
    lib.Stop();
    EXPECT_EQ(libmmfileStartCount(), mmfile);
    EXPECT_EQ(mclFindRoutine("StdCurve_Interface"), nullptr);
    // Started again, the constants are rebuilt: a failed call gives the entry's own texts.
    lib.Start();
    mxArray* err = nullptr;
    mxArray* r = lib.Get<TEntry>("mlfStdCurve_Interface")(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &err,
                                                          one, one, one, one, one, one, one);
    char* text = mxArrayToString(err);
    EXPECT_EQ(std::string(text).rfind("Error 6520: Matlab Error occured in Standard Curve\r\n", 0), 0u);
    mxFree(text);
    lib.Stop();
    for (mxArray* a : {one, err, r})
        mxDestroyArray(a);
}

TEST_F(StdCurveFit15, FevalEntriesRefuseMoreThanTheDeclaredCounts) {
    struct TCase {
        const char* Entry;
        int Nlhs, Nrhs;
        const char* Text;
    } cases[] = {
        {"mlxStdCurve_Interface", 9, 7,
         "Run-time Error: File: StdCurve_Interface Line: 1 Column: 1 The function \"StdCurve_Interface\" was called "
         "with more than the declared number of outputs (8)."},
        {"mlxStdCurve_Interface", 1, 8,
         "Run-time Error: File: StdCurve_Interface Line: 1 Column: 1 The function \"StdCurve_Interface\" was called "
         "with more than the declared number of inputs (7)."},
        {"mlxStdCurve", 8, 6,
         "Run-time Error: File: StdCurve Line: 1 Column: 1 The function \"StdCurve\" was called with more than the "
         "declared number of outputs (7)."},
        {"mlxStdCurve", 1, 7,
         "Run-time Error: File: StdCurve Line: 1 Column: 1 The function \"StdCurve\" was called with more than the "
         "declared number of inputs (6)."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Entry);
        std::vector<mxArray*> in(static_cast<std::size_t>(c.Nrhs), mlfScalar(1));
        std::vector<mxArray*> out(static_cast<std::size_t>(c.Nlhs), nullptr);
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>(
                      [&] { Lib->Get<TMlx>(c.Entry)(c.Nlhs, out.data(), c.Nrhs, in.data()); }),
                  c.Text);
    }
}

TEST_F(StdCurveFit15, StraightLineWindowSingleConcentrationAndShiftAgreeWithOctave) {
    for (const std::string n : {"line", "window", "single", "shift"}) {
        SCOPED_TRACE(n);
        mxArray* cpStd = FromRef(n + "_CpStdIn");
        mxArray* cpOut = FromRef(n + "_CpOut");
        const std::vector<double> before = Values(cpStd);
        const TResult r = Run(cpStd, FromRef(n + "_LogConcStdIn"), cpOut, FromRef(n + "_CpInRun"),
                              FromRef(n + "_LogConcInRun"), FromRef(n + "_Method"));
        // One concentration gives no line: the outputs as before, with the text that says so.
        EXPECT_EQ(r.ErrMsg(), n == "single" ? "At least two standard concentrations are required" : "");
        ExpectRef(r.LogConcOut, n + "_LogConcOut");
        ExpectRef(r.Efficiency(), n + "_Efficiency");
        ExpectRef(r.Out[1], n + "_FitError");
        ExpectRef(r.SampleFlag(), n + "_SampleFlag");
        ExpectRef(r.Out[3], n + "_LinkConc");
        ExpectRef(r.Out[4], n + "_Slope");
        ExpectRef(r.Out[5], n + "_YIntercept");
        EXPECT_EQ(Values(cpStd), before); // borrowed inputs stay as they were
    }
}

TEST_F(StdCurveFit15, RangeFlagsAtAndBeyondTheLimitsAndNaNCrossingPoints) {
    // Cp = 40 - 4 log c through 1..4: the fit and its inversion are exact in binary, so 36 and 24 land on the
    // limits themselves.
    std::vector<double> cp, lc;
    for (int c = 1; c <= 4; ++c)
        for (int r = 0; r < 2; ++r) {
            lc.push_back(c);
            cp.push_back(40 - 4.0 * c);
        }
    const TResult r = Run(Column(cp), Column(lc), Column({36, 36.001, 24, 23.999, std::nan(""), 30}),
                          mclCreateEmptyArray(), mclCreateEmptyArray(), mlfScalar(2));
    EXPECT_EQ(r.ErrMsg(), "");
    const std::vector<double> l = Values(r.LogConcOut);
    EXPECT_EQ(l[0], 1.0);
    EXPECT_LT(l[1], 1.0);
    EXPECT_EQ(l[2], 4.0);
    EXPECT_GT(l[3], 4.0);
    EXPECT_TRUE(std::isnan(l[4]));
    EXPECT_EQ(Values(r.SampleFlag()), (std::vector<double>{0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(Dims(r.SampleFlag()), (std::vector<mwSize>{1, 6}));
    EXPECT_EQ(r.Slope(), -4.0);
    EXPECT_EQ(r.YIntercept(), 40.0);
    EXPECT_NEAR(Values(r.Efficiency())[0], std::pow(10.0, 0.25), 1e-15);
}

TEST_F(StdCurveFit15, NonLinearPathFollowsTheNativeCurve) {
    const TCurved s;
    std::vector<double> cpOut;
    for (double c = 16.0; c <= 37.0; c += 0.75)
        cpOut.push_back(c);
    cpOut.push_back(std::nan(""));
    mxArray* cpOutA = Column(cpOut);
    const TResult r = Run(Column(s.Cp), Column(s.Log), cpOutA, mclCreateEmptyArray(), mclCreateEmptyArray(),
                          mlfScalar(0));
    ASSERT_EQ(r.ErrMsg(), "");
    const std::vector<double> L = Values(r.LogConcOut);
    ASSERT_EQ(L.size(), cpOut.size());
    // A NaN crossing point: NaN, not flagged.
    EXPECT_TRUE(std::isnan(L.back()));
    EXPECT_EQ(Values(r.SampleFlag()).back(), 0.0);
    // Monotone: a later crossing point never gives a higher concentration.
    for (std::size_t k = 1; k + 1 < L.size(); ++k)
        EXPECT_LE(L[k], L[k - 1]) << k;
    EXPECT_EQ(mxGetNumberOfElements(r.Efficiency()), 1u);

    // The fitted log concentration of every standard from the native curve itself.
    std::vector<double> conc = {1, 2, 3, 4, 5, 6}, med(6), dev(6);
    for (int c = 0; c < 6; ++c) {
        std::vector<double> rep(s.Cp.begin() + 3 * c, s.Cp.begin() + 3 * c + 3);
        std::sort(rep.begin(), rep.end());
        med[static_cast<std::size_t>(c)] = rep[1];
        const double m = (rep[0] + rep[1] + rep[2]) / 3;
        dev[static_cast<std::size_t>(c)] =
            std::sqrt(((rep[0] - m) * (rep[0] - m) + (rep[1] - m) * (rep[1] - m) + (rep[2] - m) * (rep[2] - m)) / 2);
    }
    mxArray* concA = Column(conc);
    mxArray* medA = Column(med);
    mxArray* eff = Column(std::vector<double>(6, 0.0));
    mxArray* args[8] = {concA, medA, Column(dev), mlfScalar(6), mlfScalar(1), medA, eff, mlfScalar(6)};
    mclCallNative("VeltraStdCrv", 0, nullptr, 8, args);
    const std::vector<double> E = Values(eff), U = Values(concA), Mc = Values(medA);
    double squares = 0;
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(E[k], U[k], 0.1) << "standard " << U[k];
        squares += (E[k] - U[k]) * (E[k] - U[k]);
    }
    EXPECT_NEAR(r.FitError(), std::sqrt(squares) / 6, 1e-12);
    // The secant between the two standards of the highest fitted concentrations.
    std::vector<std::size_t> i(6);
    std::iota(i.begin(), i.end(), std::size_t{0});
    std::stable_sort(i.begin(), i.end(), [&](std::size_t a, std::size_t b) { return E[a] < E[b]; });
    const double slope = (Mc[i[4]] - Mc[i[5]]) / (E[i[4]] - E[i[5]]);
    EXPECT_NEAR(r.Slope(), slope, 1e-12 * std::fabs(slope));
    EXPECT_NEAR(mxGetScalar(r.Efficiency()), std::pow(10.0, -1 / slope), 1e-12);
    // The link concentration: where the last marked drop of the two-step slope begins.
    std::vector<std::size_t> order(cpOut.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::isnan(L[b]) ? !std::isnan(L[a]) : L[a] < L[b];
    });
    std::vector<double> C, Ls, M, dM;
    for (std::size_t k : order) {
        C.push_back(cpOut[k]);
        Ls.push_back(L[k]);
    }
    for (std::size_t k = 0; k + 2 < C.size(); ++k)
        M.push_back((C[k + 2] - C[k]) / (Ls[k + 2] - Ls[k]));
    std::vector<std::size_t> valid;
    for (std::size_t k = 0; k < M.size(); ++k)
        if (!std::isnan(M[k])) valid.push_back(k);
    for (std::size_t k = 0; k + 1 < valid.size(); ++k)
        dM.push_back(M[valid[k + 1]] - M[valid[k]]);
    const double bound = std::accumulate(dM.begin(), dM.end(), 0.0) / static_cast<double>(dM.size()) /
                         static_cast<double>(valid.size());
    double link = 0;
    for (std::size_t k = 0; k < dM.size(); ++k)
        if (dM[k] < bound && std::fabs(dM[k]) > 1e-5) link = std::pow(10.0, Ls[valid[k]]);
    EXPECT_GT(link, 0.0);
    EXPECT_NEAR(r.LinkConc(), link, 1e-12 * link);
    // The straight-line intercept stays.
    EXPECT_NE(r.YIntercept(), 0.0);
}

TEST_F(StdCurveFit15, InRunShiftOnTheNonLinearPathMovesOnlyTheConcentrations) {
    const TCurved s;
    mxArray* cpOut = Column({18, 22.5, 27, 31.5});
    const TResult plain = Run(Column(s.Cp), Column(s.Log), cpOut, mclCreateEmptyArray(), mclCreateEmptyArray(),
                              mlfScalar(0));
    const TResult shifted = Run(Column(s.Cp), Column(s.Log), cpOut, Column({25.9, 26.3, 26.0}), mlfScalar(3.5),
                                mlfScalar(0));
    ASSERT_EQ(shifted.ErrMsg(), "");
    EXPECT_EQ(mxGetNumberOfElements(shifted.Efficiency()), 1u); // the non-linear path
    // The calibrator's median crossing point through the native curve of the same standards.
    const TResult calibrator = Run(Column(s.Cp), Column(s.Log), Column({26.0}), mclCreateEmptyArray(),
                                   mclCreateEmptyArray(), mlfScalar(0));
    const double delta = 3.5 - mxGetScalar(calibrator.LogConcOut);
    const std::vector<double> p = Values(plain.LogConcOut), q = Values(shifted.LogConcOut);
    ASSERT_EQ(p.size(), q.size());
    for (std::size_t k = 0; k < p.size(); ++k)
        EXPECT_NEAR(q[k], p[k] + delta, 1e-12) << k;
    EXPECT_EQ(shifted.Slope(), plain.Slope());
    EXPECT_EQ(shifted.FitError(), plain.FitError());
    EXPECT_EQ(shifted.LinkConc(), plain.LinkConc());
    EXPECT_EQ(mxGetScalar(shifted.Efficiency()), mxGetScalar(plain.Efficiency()));
}

TEST_F(StdCurveFit15, ThreeConcentrationsAndMethodTwoStayOnTheLine) {
    const TCurved s;
    const TResult line = Run(Column(s.Cp), Column(s.Log), Column({20, 30}), mclCreateEmptyArray(),
                             mclCreateEmptyArray(), mlfScalar(2));
    EXPECT_EQ(line.LinkConc(), 0.0);
    EXPECT_EQ(mxGetNumberOfElements(line.Efficiency()), 2u); // the line's efficiency, one per sample
    const std::vector<double> cp3(s.Cp.begin(), s.Cp.begin() + 9), lc3(s.Log.begin(), s.Log.begin() + 9);
    const TResult three = Run(Column(cp3), Column(lc3), Column({20, 30}), mclCreateEmptyArray(),
                              mclCreateEmptyArray(), mlfScalar(0));
    EXPECT_EQ(mxGetNumberOfElements(three.Efficiency()), 2u);
    EXPECT_EQ(three.ErrMsg(), "");
}

TEST_F(StdCurveFit15, FailuresComeBackAsTexts) {
    // A failure of the fit: its own catch, the run time's message alone; the outputs are the failure values.
    const TResult unequal = Run(Column({30, 27, 24}), Column({1, 2, 3, 4, 5}), Column({25, 26}),
                                mclCreateEmptyArray(), mclCreateEmptyArray(), mlfScalar(2));
    EXPECT_EQ(unequal.ErrMsg(), "Index exceeds matrix dimensions.");
    EXPECT_EQ(Values(unequal.LogConcOut), (std::vector<double>{0, 0}));
    EXPECT_EQ(unequal.FitError(), 0.0);
    // The flags still follow, from the zero log concentrations: below the lowest standard.
    EXPECT_EQ(Values(unequal.SampleFlag()), (std::vector<double>{1, 1}));
    // No standard within 2 cycles of the samples with Method 1.
    const TResult none = Run(Column({30, 27, 24}), Column({1, 2, 3}), Column({10, 11}), mclCreateEmptyArray(),
                             mclCreateEmptyArray(), mlfScalar(1));
    EXPECT_NE(none.ErrMsg(), "");
    EXPECT_EQ(none.ErrMsg().find("Error 6520"), std::string::npos);
    // The native curve refusing its queries (it takes doubles only): its run-time message reaches the fit's catch.
    const TCurved s;
    const mwSize two[2] = {2, 1};
    mxArray* logical = mxCreateLogicalArray(2, two);
    mxGetLogicals(logical)[0] = 1;
    const TResult refused = Run(Column(s.Cp), Column(s.Log), logical, mclCreateEmptyArray(), mclCreateEmptyArray(),
                                mlfScalar(0));
    EXPECT_EQ(refused.ErrMsg(), "VeltraStdCrv: the standards and queries must be double arrays.");
    EXPECT_EQ(refused.FitError(), 0.0);
    EXPECT_NE(refused.Slope(), 0.0); // the straight-line values stay
    EXPECT_NE(refused.YIntercept(), 0.0);
    EXPECT_EQ(Values(refused.LogConcOut), (std::vector<double>{0, 0}));
    TnTest::TempFolder empty;
    // A debug file that cannot be written: error 6520 with the entry's text and the run time's message.
    const TResult failed = Run(Column(s.Cp), Column(s.Log), Column({20, 30}), mclCreateEmptyArray(),
                               mclCreateEmptyArray(), mlfScalar(2),
                               mxCreateString((empty.Path() / "no" / "such" / "folder.mat").c_str()));
    const std::string head = "Error 6520: Matlab Error occured in Standard Curve\r\n";
    EXPECT_EQ(failed.ErrMsg().substr(0, head.size()), head);
    EXPECT_GT(failed.ErrMsg().size(), head.size());
    EXPECT_EQ(Values(failed.LogConcOut), (std::vector<double>{0, 0}));
    EXPECT_EQ(Values(failed.Efficiency()), (std::vector<double>{0, 0}));
    EXPECT_EQ(failed.FitError(), 0.0);
    // The same failure reports the same fit error on every run.
    const TResult again = Run(Column(s.Cp), Column(s.Log), Column({20, 30}), mclCreateEmptyArray(),
                              mclCreateEmptyArray(), mlfScalar(2),
                              mxCreateString((empty.Path() / "no" / "such" / "folder.mat").c_str()));
    EXPECT_EQ(again.FitError(), failed.FitError());
    EXPECT_TRUE(Reported.empty() || Reported.front().second == 0); // nothing raised to the caller
}

TEST_F(StdCurveFit15, NativeRoutineRunsByNameAndChecksItsCount) {
    std::vector<mxArray*> seven;
    for (int k = 0; k < 7; ++k)
        seven.push_back(mlfScalar(1));
    const auto v = Lib->Get<void (*)(mxArray*, ...)>("mlfVVeltraStdCrv");
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] {
                  v(seven[0], seven[1], seven[2], seven[3], seven[4], seven[5], seven[6], static_cast<mxArray*>(nullptr));
              }),
              "Eight inputs required.");
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mclFeval("VeltraStdCrv", 0, nullptr, 7, seven.data()); }),
              "Eight inputs required.");
    // Eight inputs through the stub: the results land in input 7.
    mxArray* result = Column({0, 0});
    mxArray* n = nullptr;
    const auto withCount = Lib->Get<void (*)(int, mlfVarargoutList*, mxArray*, ...)>("mlfNVeltraStdCrv");
    withCount(0, mlfVarargout(&n, nullptr), Column({1, 2, 3}), Column({30, 27, 24}), Column({0.1, 0.1, 0.1}),
              mlfScalar(3), mlfScalar(1), Column({28.5, 25.5}), result, mlfScalar(2), static_cast<mxArray*>(nullptr));
    ExpectClose(Values(result), {1.5, 2.5}, 1e-12);
    ASSERT_NE(n, nullptr);
    mxDestroyArray(n);
}

TEST_F(StdCurveFit15, DebugFileHoldsTheInputsAndOnlyFirstOutputWhenNoOthersAreWanted) {
    TnTest::TempFolder folder;
    const std::string file = (folder.Path() / "std.mat").string();
    mxArray* cpOut = Column({25, 26});
    TResult r = Run(FromRef("line_CpStdIn"), FromRef("line_LogConcStdIn"), cpOut, mclCreateEmptyArray(),
                    mclCreateEmptyArray(), mlfScalar(2), mxCreateString(file.c_str()));
    EXPECT_EQ(r.ErrMsg(), "");
    mxArray* saved = mlfLoadVariable(file.c_str(), "CpOut");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(Values(saved), Values(cpOut));
    mxArray* name = mlfLoadVariable(file.c_str(), "DebugFileName");
    EXPECT_EQ(Text(name), file);
    mxDestroyArray(saved);
    mxDestroyArray(name);
    mxArray* only = Lib->Get<TEntry>("mlfStdCurve_Interface")(
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FromRef("line_CpStdIn"),
        FromRef("line_LogConcStdIn"), cpOut, mclCreateEmptyArray(), mclCreateEmptyArray(), mlfScalar(2),
        mxCreateString(""));
    EXPECT_EQ(Values(only), Values(r.LogConcOut));
}

// A dilution series of real curve shapes: C317's wells moved later by k log2(10) cycles (k = 0 .. 4, ten-fold
// steps), crossing points from the crossing-point library, the line of Method 2 through twelve standards per step,
// four more wells per step held out as samples.
TEST_F(StdCurveFit15, DilutionSeriesOfRealCurvesGivesTheIdealLine) {
    const std::string file = TnTest::PublicDataPath(__FILE__, "public-curves/C317.amp.tsv");
    const TnTest::TPlateCurves plate = TnTest::ReadPlateCurves(file);
    ASSERT_GE(plate.Curves.size(), 80u);
    const std::size_t m = plate.Curves[0].size();
    constexpr std::size_t Steps = 5, Standards = 12, HeldOut = 4;
    std::vector<double> fluor, cycles, logConc;
    for (std::size_t k = 0; k < Steps; ++k)
        for (std::size_t w = 0; w < Standards + HeldOut; ++w) {
            const auto moved = TnTest::ShiftedLater(plate.Curves[k * (Standards + HeldOut) + w],
                                                    static_cast<double>(k) * std::log2(10.0));
            fluor.insert(fluor.end(), moved.begin(), moved.end());
            for (std::size_t c = 1; c <= m; ++c) cycles.push_back(static_cast<double>(c));
            logConc.push_back(-static_cast<double>(k));
        }
    const std::size_t s = logConc.size();
    TnTest::TAlgorithmLibrary crossing("CrossPoint12");
    using TFinder = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
    mxArray *flag = nullptr, *err = nullptr;
    mxArray* cycleA = mxCreateDoubleMatrix(m, s, mxREAL);
    mxArray* fluorA = mxCreateDoubleMatrix(m, s, mxREAL);
    std::memcpy(mxGetPr(cycleA), cycles.data(), cycles.size() * sizeof(double));
    std::memcpy(mxGetPr(fluorA), fluor.data(), fluor.size() * sizeof(double));
    mxArray* cpA = crossing.Get<TFinder>("mlfCpFinder_Interface")(
        &flag, &err, cycleA, fluorA, Column(std::vector<double>(s, 1.0)), Column(std::vector<double>(s, 0.0)),
        mlfScalar(96), mxCreateString(""));
    ASSERT_EQ(Text(err), "");
    const std::vector<double> cp = Values(cpA);
    ASSERT_EQ(cp.size(), s);
    EXPECT_EQ(Values(flag), std::vector<double>(s, 0.0));
    std::vector<double> cpStd, logStd, cpOut, logOut;
    for (std::size_t j = 0; j < s; ++j) {
        const bool standard = j % (Standards + HeldOut) < Standards;
        (standard ? cpStd : cpOut).push_back(cp[j]);
        (standard ? logStd : logOut).push_back(logConc[j]);
    }
    const TResult r = Run(Column(cpStd), Column(logStd), Column(cpOut), mclCreateEmptyArray(), mclCreateEmptyArray(),
                          mlfScalar(2));
    EXPECT_EQ(r.ErrMsg(), "");
    EXPECT_GE(r.Slope(), -3.6);
    EXPECT_LE(r.Slope(), -3.1);
    for (double e : Values(r.Efficiency())) {
        EXPECT_GE(e, 1.9);
        EXPECT_LE(e, 2.1);
    }
    EXPECT_LE(r.FitError(), 0.1);
    const std::vector<double> found = Values(r.LogConcOut);
    ASSERT_EQ(found.size(), logOut.size());
    for (std::size_t j = 0; j < found.size(); ++j) EXPECT_NEAR(found[j], logOut[j], 0.05) << "sample " << j;
    // Flagged exactly when outside the standards' range: none of the inner steps; the end steps' samples only
    // when they land beyond the end (the recovered 0 may lie a trace above it).
    const std::vector<double> flags = Values(r.SampleFlag());
    ASSERT_EQ(flags.size(), found.size());
    for (std::size_t j = 0; j < found.size(); ++j) {
        EXPECT_EQ(flags[j], found[j] > 0 || found[j] < -4 ? 1 : 0) << "sample " << j;
        if (logOut[j] < 0 && logOut[j] > -4) {
            EXPECT_EQ(flags[j], 0) << "sample " << j;
        }
    }
    RecordProperty("slope", std::to_string(r.Slope()));
    RecordProperty("fit error", std::to_string(r.FitError()));
}

// ---- The non-linear path against the Octave transcription of the fit and the native curve (which sorts the
// standards' arrays and raises their spreads in place, so every later call of it reads them as it left them):
// bends at either end, the Method 1 window, an in-run calibrator, two samples, the lowest standard crossing
// before the next, and standards the native curve's own line holds without a break.

TEST_F(StdCurveFit15, NonLinearPathAgreesWithOctave) {
    for (const std::string n : {"curved", "curved_window", "curved_shift", "curved_two", "curved_high", "curved_drop",
                                "near_line", "spread_raised"}) {
        SCOPED_TRACE(n);
        mxArray* cpStd = FromRef(n + "_CpStdIn");
        mxArray* logStd = FromRef(n + "_LogConcStdIn");
        const std::vector<double> cpBefore = Values(cpStd), logBefore = Values(logStd);
        const TResult r = Run(cpStd, logStd, FromRef(n + "_CpOut"), FromRef(n + "_CpInRun"),
                              FromRef(n + "_LogConcInRun"), FromRef(n + "_Method"));
        EXPECT_EQ(r.ErrMsg(), "");
        ExpectRef(r.LogConcOut, n + "_LogConcOut", 1e-10);
        ExpectRef(r.Efficiency(), n + "_Efficiency", 1e-10);
        ExpectRef(r.Out[1], n + "_FitError", 1e-10);
        ExpectRef(r.SampleFlag(), n + "_SampleFlag");
        ExpectRef(r.Out[3], n + "_LinkConc", 1e-10);
        ExpectRef(r.Out[4], n + "_Slope", 1e-10);
        ExpectRef(r.Out[5], n + "_YIntercept", 1e-10);
        // The native curve reorders the fit's own copies, never the caller's.
        EXPECT_EQ(Values(cpStd), cpBefore);
        EXPECT_EQ(Values(logStd), logBefore);
    }
}

} // namespace StdCurveFit15Tests

namespace StdCurveFit15Tests {

// The line stays unless it misses a concentration's median by more than the spread of its replicates, the spread
// taken over n - 1: hand-made standards at log concentrations 1 to 4 whose misses lie between the spread over n
// and over n - 1, misses of exactly 0 beside a spread of 0 (one replicate each), and one miss above its spread.
TEST_F(StdCurveFit15, ReplicateSpreadOverNMinusOneAndAStrictMissDecideThePath) {
    struct TCase {
        const char* What;
        std::vector<double> Median, HalfSpread; // no half spread: one replicate per concentration
        bool Line;
    };
    const TCase cases[] = {
        {"misses between the spreads over n and n - 1", {33, 30.2, 26.8, 24}, {0.05, 0.15, 0.15, 0.05}, true},
        {"misses of exactly 0 and spreads of 0", {33, 30, 27, 24}, {}, true},
        {"one miss above its spread", {33, 30.2, 26.8, 24}, {0.03, 0.15, 0.15, 0.05}, false},
    };
    const std::vector<double> cpOut = {22, 26, 30};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<double> cp, lc;
        for (std::size_t i = 0; i < c.Median.size(); ++i) {
            const double x = static_cast<double>(i + 1);
            if (c.HalfSpread.empty()) {
                cp.push_back(c.Median[i]);
                lc.push_back(x);
            } else {
                cp.insert(cp.end(), {c.Median[i] - c.HalfSpread[i], c.Median[i] + c.HalfSpread[i]});
                lc.insert(lc.end(), {x, x});
            }
        }
        // The least-squares line through the medians and its misses.
        const double n = static_cast<double>(c.Median.size());
        double mx = 0, my = 0;
        for (std::size_t i = 0; i < c.Median.size(); ++i) {
            mx += static_cast<double>(i + 1) / n;
            my += c.Median[i] / n;
        }
        double sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < c.Median.size(); ++i) {
            sxx += (static_cast<double>(i + 1) - mx) * (static_cast<double>(i + 1) - mx);
            sxy += (static_cast<double>(i + 1) - mx) * (c.Median[i] - my);
        }
        const double slope = sxy / sxx, intercept = my - slope * mx;
        double squares = 0;
        for (std::size_t i = 0; i < c.Median.size(); ++i) {
            const double miss = slope * static_cast<double>(i + 1) + intercept - c.Median[i];
            squares += miss * miss;
        }
        const TResult r = Run(Column(cp), Column(lc), Column(cpOut), mclCreateEmptyArray(), mclCreateEmptyArray(),
                              mlfScalar(0));
        ASSERT_EQ(r.ErrMsg(), "");
        if (c.Line) {
            // The line's answer: one efficiency per sample, no link concentration, the line's own fit error.
            EXPECT_EQ(mxGetNumberOfElements(r.Efficiency()), cpOut.size());
            EXPECT_EQ(r.LinkConc(), 0.0);
            EXPECT_NEAR(r.Slope(), slope, 1e-12);
            EXPECT_NEAR(r.FitError(), std::sqrt(squares) / n, 1e-12);
            const std::vector<double> L = Values(r.LogConcOut);
            ASSERT_EQ(L.size(), cpOut.size());
            for (std::size_t k = 0; k < L.size(); ++k) EXPECT_NEAR(L[k], (cpOut[k] - intercept) / slope, 1e-12);
        } else {
            // The native curve's answer: one efficiency from its secant.
            EXPECT_EQ(mxGetNumberOfElements(r.Efficiency()), 1u);
        }
    }
}

// The public plate of 384 as five ten-fold steps of 76 wells (the first 12 of each the standards, the others
// samples), placed by the crossing-point entry, one well broken at a time in each way. The broken well has no
// crossing point. A broken sample gets no concentration (and no range flag), every other output keeps its bits;
// a broken standard is left out of the line: the outputs are those of the clean plate without that standard.
TEST_F(StdCurveFit15, OneBrokenWellChangesNoOtherResultAndGetsNoConcentration) {
    const TnTest::TPlateCurves plate = TnTest::PublicPlate384(__FILE__);
    constexpr std::size_t Steps = 5, PerStep = 76, Standards = 12;
    const std::vector<std::vector<double>> series = TnTest::DilutionSeries(plate, Steps, PerStep);
    const std::size_t m = series[0].size(), s = series.size();
    ASSERT_EQ(s, Steps * PerStep);
    TnTest::TAlgorithmLibrary crossing("CrossPoint12");
    using TFinder = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
    const auto place = [&](const std::vector<std::vector<double>>& curves) {
        std::vector<double> cycles;
        for (std::size_t j = 0; j < s; ++j)
            for (std::size_t c = 1; c <= m; ++c) cycles.push_back(static_cast<double>(c));
        const std::vector<double> fluor = TnTest::ByColumns(curves);
        mxArray *flag = nullptr, *err = nullptr;
        mxArray* cycleA = mxCreateDoubleMatrix(m, s, mxREAL);
        mxArray* fluorA = mxCreateDoubleMatrix(m, s, mxREAL);
        std::memcpy(mxGetPr(cycleA), cycles.data(), cycles.size() * sizeof(double));
        std::memcpy(mxGetPr(fluorA), fluor.data(), fluor.size() * sizeof(double));
        mxArray* cpA = crossing.Get<TFinder>("mlfCpFinder_Interface")(
            &flag, &err, cycleA, fluorA, Column(std::vector<double>(s, 1.0)), Column(std::vector<double>(s, 0.0)),
            mlfScalar(384), mxCreateString(""));
        EXPECT_EQ(Text(err), "");
        const std::vector<double> cp = Values(cpA);
        for (mxArray* a : {cpA, flag, err}) mxDestroyArray(a);
        return cp;
    };
    struct TCurve {
        std::vector<double> LogConc, Efficiency, Flag;
        double FitError, LinkConc, Slope, YIntercept;
        std::string ErrMsg;
    };
    // The standard curve of the placed wells, leaving out well `without` (none when s).
    const auto curve = [&](const std::vector<double>& cp, std::size_t without) {
        std::vector<double> cpStd, logStd, cpOut;
        for (std::size_t j = 0; j < s; ++j) {
            if (j == without) continue;
            if (j % PerStep < Standards) {
                cpStd.push_back(cp[j]);
                logStd.push_back(-static_cast<double>(j / PerStep));
            } else {
                cpOut.push_back(cp[j]);
            }
        }
        TResult r = Run(Column(cpStd), Column(logStd), Column(cpOut), mclCreateEmptyArray(), mclCreateEmptyArray(),
                        mlfScalar(2));
        TCurve c{Values(r.LogConcOut), Values(r.Efficiency()), Values(r.SampleFlag()), r.FitError(), r.LinkConc(),
                 r.Slope(), r.YIntercept(), r.ErrMsg()};
        mxDestroyArray(r.LogConcOut);
        for (mxArray* a : r.Out) mxDestroyArray(a);
        return c;
    };
    const auto sameBits = [](const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
    };
    const std::vector<double> cleanCp = place(series);
    const TCurve clean = curve(cleanCp, s);
    ASSERT_EQ(clean.ErrMsg, "");
    ASSERT_LT(clean.Slope, -2); // the four plates' own levels bend it a little off the ideal -3.32
    for (TnTest::TBreak b : TnTest::AllBreaks())
        for (std::size_t well : TnTest::WellsToBreak(s)) {
            const bool standard = well % PerStep < Standards;
            SCOPED_TRACE(TnTest::BreakName(b) + " in " + (standard ? "standard " : "sample ") + std::to_string(well));
            std::vector<std::vector<double>> curves = series;
            curves[well] = TnTest::Broken(curves[well], b);
            const std::vector<double> cp = place(curves);
            ASSERT_EQ(cp.size(), s);
            EXPECT_TRUE(std::isnan(cp[well])) << cp[well];
            const TCurve got = curve(cp, s);
            EXPECT_EQ(got.ErrMsg, "");
            // What the curve must be: the clean plate's, or for a standard the clean plate's without it.
            const TCurve want = standard ? curve(cleanCp, well) : clean;
            EXPECT_TRUE(TnTest::SameBits(got.Slope, want.Slope) && TnTest::SameBits(got.YIntercept, want.YIntercept) &&
                        TnTest::SameBits(got.FitError, want.FitError) && TnTest::SameBits(got.LinkConc, want.LinkConc));
            if (standard) {
                EXPECT_TRUE(sameBits(got.LogConc, want.LogConc));
                EXPECT_TRUE(sameBits(got.Flag, want.Flag));
                continue;
            }
            // The samples before the broken one.
            std::size_t index = 0;
            for (std::size_t j = 0; j < well; ++j) index += j % PerStep < Standards ? 0 : 1;
            ASSERT_EQ(got.LogConc.size(), clean.LogConc.size());
            EXPECT_TRUE(std::isnan(got.LogConc[index]));
            EXPECT_EQ(got.Flag[index], 0);
            std::size_t changed = 0;
            for (std::size_t k = 0; k < clean.LogConc.size(); ++k)
                if (k != index && (!TnTest::SameBits(got.LogConc[k], clean.LogConc[k]) ||
                                   !TnTest::SameBits(got.Flag[k], clean.Flag[k])))
                    ++changed;
            EXPECT_EQ(changed, 0u);
        }
}

} // namespace StdCurveFit15Tests
