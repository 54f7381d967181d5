// libScanTempShift1.so loaded by file name, as the gene-scanning analysis loads it: exports and count texts;
// the shift at several levels, the crossing-temperature search and the shift objective against GNU Octave's
// transcription (tests/data/scan_tshift_reference.txt); the codes 6011, 6012 and 6430, level scaling, level
// 0, the one-row move, the cap at 150, the derivative's tail, a flat window, an empty selection, the debug
// file; and the public melt curves normalised by libScanNormalize1.so and shifted at level 50.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/MxArrays.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ScanTempShift1Tests {

using TVec = std::vector<double>;
using TShiftFn = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                              mxArray*, mxArray*);
using TFind = mxArray* (*)(mxArray*, mxArray*, mxArray*);
using TFit = mxArray* (*)(mxArray*);
using TMlx = void (*)(int, mxArray**, int, mxArray**);
using TAuto = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*);
using TNorm = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*);

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs =
        TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "scan_tshift_reference.txt"));
    return refs;
}
const TVec& RefValues(const std::string& name) {
    return Ref().at(name).Values;
}

struct TArrays : TnTest::TMxArrays {};

TVec Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}
std::string Text(const mxArray* a) {
    if (!a || !mxIsChar(a)) return "(not text)";
    char* t = mxArrayToString(a);
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}
void ExpectClose(const TVec& got, const TVec& want, double rel, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], rel * std::max(1.0, std::fabs(want[i]))) << what << " element " << i;
}

struct TOut {
    TVec T, F, DF;
    std::size_t Rows = 0, Cols = 0;
    std::string Err;
};

class ScanTempShift1 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>("ScanTempShift1"); }
    static void TearDownTestSuite() { Lib.reset(); }
    void TearDown() override { mlfWarningState("on"); }
    template <class F> static F Get(const std::string& n) { return Lib->Get<F>(n); }
    static std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;

    static TOut Shift(const TVec& temps, std::size_t M, std::size_t K, const TVec& f, double level,
                      const TVec& call, bool tempsAsRow = false, const std::string& debug = "") {
        TArrays a;
        mxArray *sf = nullptr, *sdf = nullptr, *err = nullptr;
        mxArray* st = Get<TShiftFn>("mlfScanningTShift_Interface")(
            &sf, &sdf, &err, tempsAsRow ? a.Row(temps) : a.Column(temps), a.Matrix(M, K, f), a.Num(level),
            a.Row(call), a.Num(96), a.Str(debug));
        TOut o{Values(st), Values(sf), Values(sdf), mxGetM(sf), mxGetN(sf), Text(err)};
        for (mxArray* x : {st, sf, sdf, err})
            mxDestroyArray(x);
        return o;
    }
    static TOut RefShift(double level, const TVec& call) {
        const auto& f = Ref().at("run_F");
        return Shift(RefValues("run_T"), f.Dims[0], f.Dims[1], f.Values, level, call);
    }
};
std::unique_ptr<TnTest::TAlgorithmLibrary> ScanTempShift1::Lib;

TEST_F(ScanTempShift1, ExportsItsRoutinesWithTheirCounts) {
    for (const char* name :
         {"ScanTempShift1Initialize", "ScanTempShift1Terminate", "TnFileVersion",
          "mlfScanningTShift_Interface", "mlxScanningTShift_Interface", "mlfScanningFindTemp",
          "mlxScanningFindTemp", "mlfScanningFitFunction", "mlxScanningFitFunction"})
        EXPECT_TRUE(Lib->Has(name)) << name;
    struct TCount {
        const char* Entry;
        int In, Out;
    };
    for (const TCount& c : {TCount{"mlxScanningTShift_Interface", 6, 4}, TCount{"mlxScanningFindTemp", 3, 1},
                            TCount{"mlxScanningFitFunction", 1, 1}}) {
        std::vector<mxArray*> ins(static_cast<std::size_t>(c.In + 1), nullptr);
        for (auto& p : ins)
            p = mxCreateDoubleScalar(1);
        mxArray* outs[8] = {};
        EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] {
                      Get<TMlx>(c.Entry)(1, outs, c.In + 1, ins.data());
                  }).find("more than the declared number of inputs (" + std::to_string(c.In) + ")"),
                  std::string::npos)
            << c.Entry;
        EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] {
                      Get<TMlx>(c.Entry)(c.Out + 1, outs, 0, ins.data());
                  }).find("more than the declared number of outputs (" + std::to_string(c.Out) + ")"),
                  std::string::npos)
            << c.Entry;
        for (mxArray* p : ins)
            mxDestroyArray(p);
    }
}

TEST_F(ScanTempShift1, ShiftFindTempAndObjectiveAgreeWithOctave) {
    const TVec& call = RefValues("run_Call");
    struct TCase {
        double Level;
        const char* Name;
    };
    for (const TCase& c : {TCase{50, "l50"}, TCase{0.2, "l20"}, TCase{0.001, "l01"}}) {
        const TOut o = RefShift(c.Level, call);
        ASSERT_EQ(o.Err, "") << c.Name;
        EXPECT_EQ(o.T, RefValues("run_T"));
        ExpectClose(o.F, RefValues(std::string(c.Name) + "_SF"), 1e-10, std::string(c.Name) + "_SF");
        ExpectClose(o.DF, RefValues(std::string(c.Name) + "_SDF"), 1e-10, std::string(c.Name) + "_SDF");
        if (c.Level == 50) {
            // The library-wide extended curve of the last shifted sample.
            const mxArray* sample = mexGetVariablePtr("global", "Sample");
            ASSERT_NE(sample, nullptr);
            ExpectClose(Values(sample), RefValues("l50_Sample"), 1e-10, "Sample");
        }
    }
    // Level 0: the curves unchanged, the derivative's last four rows those of row M - 3.
    const TOut zero = RefShift(0, call);
    EXPECT_EQ(zero.F, Ref().at("run_F").Values);
    ExpectClose(zero.DF, RefValues("l0_SDF"), 1e-10, "l0_SDF");
    // A flat curve: its window slope is exactly 0, so it keeps its coarse shift alone (finite values).
    const auto& flat = Ref().at("flat_F");
    const TOut f = Shift(RefValues("run_T"), flat.Dims[0], flat.Dims[1], flat.Values, 50, {1, 1, 1});
    ExpectClose(f.F, RefValues("flat_SF"), 1e-10, "flat_SF");
    ExpectClose(f.DF, RefValues("flat_SDF"), 1e-10, "flat_SDF");
    for (std::size_t i = 0; i + 1 < f.Rows; ++i)
        EXPECT_EQ(f.F[i + f.Rows], 64.0);
    // The crossing temperature of one curve.
    TArrays a;
    const TVec& T = RefValues("run_T");
    const auto& run = Ref().at("run_F");
    const std::size_t M = run.Dims[0];
    auto column = [&](std::size_t k) {
        return TVec(run.Values.begin() + static_cast<std::ptrdiff_t>(k * M),
                    run.Values.begin() + static_cast<std::ptrdiff_t>((k + 1) * M));
    };
    struct TFindCase {
        std::size_t Col;
        double Level;
        const char* Name;
    };
    for (const TFindCase& c :
         {TFindCase{0, 50, "find_50"}, TFindCase{1, 10, "find_10"}, TFindCase{0, 150, "find_edge"}}) {
        mxArray* r = Get<TFind>("mlfScanningFindTemp")(a.Column(T), a.Column(column(c.Col)), a.Num(c.Level));
        ExpectClose(Values(r), RefValues(c.Name), 1e-10, c.Name);
        mxDestroyArray(r);
    }
    // The shift objective reads Tau, Sample, SLevel and StdTemp from the global workspace.
    mexPutVariable("global", "Tau", a.Column(T));
    mexPutVariable("global", "Sample", a.Column(column(1)));
    mexPutVariable("global", "SLevel", a.Num(50));
    mexPutVariable("global", "StdTemp", a.Num(82.1));
    for (const auto& [guess, name] : {std::pair{0.0, "fit_0"}, std::pair{0.3, "fit_03"}}) {
        mxArray* r = Get<TFit>("mlfScanningFitFunction")(a.Num(guess));
        ExpectClose(Values(r), RefValues(name), 1e-10, name);
        mxDestroyArray(r);
    }
    // Without the values the objective is a run-time error of the caller's.
    mclClearWorkspaces();
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] {
                  mxDestroyArray(Get<TFit>("mlfScanningFitFunction")(a.Num(0)));
              }).find("'Tau'"),
              std::string::npos);
}

TEST_F(ScanTempShift1, CodesLevelsSelectionAndEdges) {
    const TVec& T = RefValues("run_T");
    const auto& run = Ref().at("run_F");
    const std::size_t M = run.Dims[0], K = run.Dims[1];
    const TVec& F = run.Values;
    const TVec call(K, 1.0);
    const std::string e6011 =
        "Error 6011: Error occured in Scanning Temperature Shift\r\nIncorrect input dimensions";
    const std::string e6012 =
        "Error 6012: Error occured in Scanning Temperature Shift\r\nIncorrect value of ShiftLevel";
    // 6011: temperatures as a row (even of matching length), of another length, or no curves.
    for (const TOut& o :
         {Shift(T, M, K, F, 50, call, true), Shift(TVec(T.begin(), T.end() - 1), M, K, F, 50, call),
          Shift(T, M, 0, {}, 50, {})}) {
        EXPECT_EQ(o.Err, e6011);
        EXPECT_TRUE(o.T.empty() && o.F.empty() && o.DF.empty());
    }
    // 6012 above 99 or below 0; 99 itself is accepted.
    EXPECT_EQ(Shift(T, M, K, F, 99.5, call).Err, e6012);
    EXPECT_EQ(Shift(T, M, K, F, -0.1, call).Err, e6012);
    EXPECT_EQ(Shift(T, M, K, F, 99, call).Err, "");
    // A level between 0 and 1 is a fraction; 1 itself stays 1.
    EXPECT_EQ(Shift(T, M, K, F, 0.05, call).F, Shift(T, M, K, F, 5, call).F);
    EXPECT_NE(Shift(T, M, K, F, 1, call).F, Shift(T, M, K, F, 100 * 0.999, call).F);
    // Unselected and all-zero samples stay zero; the last row of every shifted column is 0.
    TVec withZero = F;
    std::fill(withZero.begin() + static_cast<std::ptrdiff_t>(2 * M),
              withZero.begin() + static_cast<std::ptrdiff_t>(3 * M), 0.0);
    TVec calls = call;
    calls[4] = -1;
    const TOut sel = Shift(T, M, K, withZero, 50, calls);
    for (std::size_t i = 0; i < M; ++i) {
        EXPECT_EQ(sel.F[i + 2 * M], 0.0);
        EXPECT_EQ(sel.F[i + 4 * M], 0.0);
        EXPECT_EQ(sel.DF[i + 2 * M], 0.0);
        EXPECT_EQ(sel.DF[i + 4 * M], 0.0);
    }
    for (std::size_t k = 0; k < K; ++k)
        EXPECT_EQ(sel.F[M - 1 + k * M], 0.0);
    // The same curve in every column: each moves by one row (row j holds input row j + 1).
    TVec same;
    for (std::size_t k = 0; k < 3; ++k)
        same.insert(same.end(), F.begin(), F.begin() + static_cast<std::ptrdiff_t>(M));
    const TOut one = Shift(T, M, 3, same, 50, {1, 1, 1});
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i + 1 < M; ++i)
            EXPECT_NEAR(one.F[i + k * M], F[i + 1], 1e-9);
    // Derivative tail: from the largest derivative after the crossing row on, the derivative is flat.
    for (std::size_t k = 0; k < 3; ++k) {
        const double* d = &one.DF[k * M];
        for (std::size_t i = M - 4; i < M; ++i)
            EXPECT_EQ(d[i], d[M - 4]) << i;
        // The held value is the largest derivative between the crossing row and row M - 3.
        const double top = *std::max_element(d + (M - 4) - 20, d + (M - 3));
        EXPECT_EQ(d[M - 1], top);
    }
    // A steep curve whose low extension rises above 150 is capped there after the shift.
    TVec steep(M * 3);
    for (std::size_t i = 0; i < M; ++i) {
        steep[i] = 100 / (1 + std::exp((T[i] - 75.4) / 0.3));
        steep[i + M] = 100 / (1 + std::exp((T[i] - 80) / 0.3));
        steep[i + 2 * M] = steep[i + M];
    }
    const TOut capped = Shift(T, M, 3, steep, 50, {1, 1, 1});
    EXPECT_EQ(*std::max_element(capped.F.begin(), capped.F.end()), 150.0);
    // Level 0 leaves values above 150 alone.
    TVec high = F;
    high[0] = 170;
    EXPECT_EQ(Shift(T, M, K, high, 0, call).F[0], 170.0);
    // No selected sample: zero columns, the axis, no error.
    const TOut none = Shift(T, M, K, F, 50, TVec(K, -1.0));
    EXPECT_EQ(none.Err, "");
    EXPECT_EQ(none.T, T);
    EXPECT_EQ(none.F, TVec(M * K, 0.0));
    EXPECT_EQ(none.DF, TVec(M * K, 0.0));
    // Fewer than 7 points with a level, fewer than 4 without: 6430 with the run time's text.
    const TVec t6(T.begin(), T.begin() + 6), f6(F.begin(), F.begin() + 6);
    EXPECT_EQ(Shift(t6, 6, 1, f6, 50, {1})
                  .Err.rfind("Error 6430: Matlab Error occured in Scanning Temperature Shift\r\n", 0),
              0u);
    EXPECT_EQ(Shift(t6, 6, 1, f6, 0, {1}).Err, "");
    EXPECT_EQ(
        Shift(TVec(T.begin(), T.begin() + 3), 3, 1, TVec(F.begin(), F.begin() + 3), 0, {1}).Err.substr(0, 12),
        "Error 6430: ");
    // The debug file holds the six inputs.
    TnTest::TempFolder dir;
    const std::string file = dir.File("shift.mat");
    ASSERT_EQ(Shift(T, M, K, F, 50, call, false, file).Err, "");
    for (const char* name :
         {"TempsIn", "FlorsIn", "ShiftLevel", "Call", "MaxPossibleSamples", "DebugFileName"}) {
        mxArray* v = mlfLoadVariable(file.c_str(), name);
        EXPECT_NE(v, nullptr) << name;
        mxDestroyArray(v);
    }
    EXPECT_EQ(Shift(T, M, K, F, 50, call, false, "/proc/no/such/shift.mat").Err.substr(0, 12),
              "Error 6430: ");
}

// ---- the public melt curves: normalised by the scanning library, then shifted at level 50.

TEST_F(ScanTempShift1, PublicReplicatesCrossTheLevelTogetherAfterTheShift) {
    TnTest::TAlgorithmLibrary norm("ScanNormalize1");
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        const TnTest::TMeltCurves s = TnTest::ReadMeltCurves(file);
        const std::size_t M = s.T.size(), K = s.Wells.Curves.size();
        const double dT = s.T[1] - s.T[0];
        TVec F, D;
        for (const TVec& c : s.Wells.Curves) {
            F.insert(F.end(), c.begin(), c.end());
            TVec d(M);
            for (std::size_t n = 1; n + 1 < M; ++n)
                d[n] = (c[n + 1] - c[n - 1]) / (2 * dT);
            d[0] = d[1];
            d[M - 1] = d[M - 2];
            D.insert(D.end(), d.begin(), d.end());
        }
        TArrays a;
        mxArray *tr = nullptr, *negs = nullptr, *err = nullptr;
        mxArray* tl = norm.Get<TAuto>("mlfScanningAutoNormalizeFluors")(&tr, &negs, &err, a.Column(s.T),
                                                                        a.Matrix(M, K, F), a.Matrix(M, K, D));
        a.Keep(tl);
        a.Keep(tr);
        a.Keep(negs);
        a.Keep(err);
        ASSERT_EQ(Text(err), "") << name;
        mxArray *nf = nullptr, *ndf = nullptr, *nerr = nullptr;
        mxArray* nt = norm.Get<TNorm>("mlfScanningNormalizeFluors")(&nf, &ndf, &nerr, tl, a.Column(s.T),
                                                                    a.Matrix(M, K, F));
        a.Keep(nt);
        a.Keep(nf);
        a.Keep(ndf);
        a.Keep(nerr);
        const std::size_t MM = mxGetM(nf);
        TVec nfv = Values(nf);
        for (double& v : nfv)
            v *= 100;
        TVec calls;
        for (double n : Values(negs))
            calls.push_back(n == 0 ? 1 : -1);
        const TOut o = Shift(Values(nt), MM, K, nfv, 50, calls);
        ASSERT_EQ(o.Err, "") << name;
        TVec crossing;
        for (std::size_t k = 0; k < K; ++k) {
            if (calls[k] != 1) continue;
            const double* c = &o.F[k * MM];
            for (std::size_t i = 0; i + 2 < MM; ++i)
                if (c[i] >= 50 && c[i + 1] < 50) {
                    crossing.push_back(o.T[i] + (c[i] - 50) / (c[i] - c[i + 1]) * (o.T[i + 1] - o.T[i]));
                    break;
                }
        }
        ASSERT_GE(crossing.size(), K - 2) << name;
        const auto [lo, hi] = std::minmax_element(crossing.begin(), crossing.end());
        EXPECT_LE(*hi - *lo, dT + 1e-9) << name;
    }
}

} // namespace ScanTempShift1Tests
