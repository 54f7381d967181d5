// libScanNormalize1.so loaded by file name, as the gene-scanning analysis loads it: exports and count texts;
// the normalisation between windows, its fit objective and the window search against GNU Octave's
// transcription (tests/data/scan_normalize_reference.txt); blend sizes, crossing baselines, derivative units
// and refused windows; the objective's terms and its empty score; the search's scale filter, sign, peak
// rules, grid order, penalty and fallback windows; every code of the scanning entry with its outputs; and the
// public melt curves.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/BrokenWells.h"
#include "platform/testsupport/MxArrays.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ScanNormalize1Tests {

using TVec = std::vector<double>;
using TNorm = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*);
using TObj = mxArray* (*)(mxArray*, mxArray*);
using TAuto = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*);
using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*,
                            mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                            mxArray*);
using TMlx = void (*)(int, mxArray**, int, mxArray**);

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs =
        TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "scan_normalize_reference.txt"));
    return refs;
}
const TVec& RefValues(const std::string& name) {
    return Ref().at(name).Values;
}

struct TArrays : TnTest::TMxArrays {
    mxArray* Ref(const std::string& name) {
        const auto& r = ScanNormalize1Tests::Ref().at(name);
        return Matrix(r.Dims[0], r.Dims[1], r.Values);
    }
};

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

// A melt curve on sloping baselines, falling through its melting temperature.
double Melt(double t, double tm, double w, double hi0, double hi1, double lo0, double lo1) {
    const double s = 1 / (1 + std::exp(-(t - tm) / w));
    return (hi0 + hi1 * (t - 65)) * (1 - s) + (lo0 + lo1 * (t - 65)) * s;
}
struct TRun {
    TVec T;
    std::size_t M = 0, K = 0;
    TVec F, D; // by columns
};
// K melts on 65 .. 95 degrees in steps of dT with melting temperatures around tm; derivative by central
// differences.
TRun MakeRun(std::size_t K, double dT = 0.2, double tm = 80, double span = 0.6) {
    TRun r;
    for (std::size_t n = 0; 65 + static_cast<double>(n) * dT <= 95 + 1e-9; ++n)
        r.T.push_back(65 + static_cast<double>(n) * dT);
    r.M = r.T.size();
    r.K = K;
    r.F.resize(r.M * K);
    for (std::size_t k = 0; k < K; ++k)
        for (std::size_t n = 0; n < r.M; ++n)
            r.F[n + k * r.M] = Melt(r.T[n], tm + span * std::sin(1.7 * static_cast<double>(k)), 0.7,
                                    1000 + 3.0 * k, -8, 150, -2) +
                               0.3 * std::sin(3.7 * r.T[n] + static_cast<double>(k));
    r.D.assign(r.M * K, 0.0);
    for (std::size_t k = 0; k < K; ++k) {
        for (std::size_t n = 1; n + 1 < r.M; ++n)
            r.D[n + k * r.M] = (r.F[n + 1 + k * r.M] - r.F[n - 1 + k * r.M]) / (2 * dT);
        r.D[k * r.M] = r.D[1 + k * r.M];
        r.D[r.M - 1 + k * r.M] = r.D[r.M - 2 + k * r.M];
    }
    return r;
}

class ScanNormalize1 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>("ScanNormalize1"); }
    static void TearDownTestSuite() { Lib.reset(); }
    void TearDown() override { mlfWarningState("on"); }
    template <class F> static F Get(const std::string& n) { return Lib->Get<F>(n); }
    static std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;

    struct TNormOut {
        TVec T, F, DF;
        std::size_t Rows = 0;
        std::string Err;
    };
    static TNormOut Normalize(const TVec& limits, const TVec& temps, std::size_t M, std::size_t K,
                              const TVec& f) {
        TArrays a;
        mxArray *nf = nullptr, *ndf = nullptr, *err = nullptr;
        mxArray* nt = Get<TNorm>("mlfScanningNormalizeFluors")(&nf, &ndf, &err, a.Row(limits),
                                                               a.Column(temps), a.Matrix(M, K, f));
        TNormOut o{Values(nt), Values(nf), Values(ndf), mxGetM(nf), Text(err)};
        for (mxArray* x : {nt, nf, ndf, err})
            mxDestroyArray(x);
        return o;
    }
    struct TAutoOut {
        TVec TL, TR, Negs;
        bool TRSet = false;
        std::string Err;
    };
    static TAutoOut Auto(const TVec& temps, std::size_t M, std::size_t K, const TVec& f, const TVec& d) {
        TArrays a;
        mxArray *tr = nullptr, *negs = nullptr, *err = nullptr;
        mxArray* tl = Get<TAuto>("mlfScanningAutoNormalizeFluors")(&tr, &negs, &err, a.Column(temps),
                                                                   a.Matrix(M, K, f), a.Matrix(M, K, d));
        TAutoOut o{Values(tl), Values(tr), Values(negs), tr && !mxIsEmpty(tr), Text(err)};
        for (mxArray* x : {tl, tr, negs, err})
            mxDestroyArray(x);
        return o;
    }
    struct TEntryOut {
        TVec NT, NF, NDF, TL, TR, Call;
        std::size_t Rows = 0, Cols = 0;
        std::string Err;
    };
    struct TEntryIn {
        TVec Limits = {0, 0, 0, 0};
        TVec Temps;
        std::size_t M = 0, K = 0;
        TVec F, D;
        TVec Noise, Call;
        std::string Debug;
        bool TempsAsRow = false;
    };
    static TEntryOut Entry(const TEntryIn& in) {
        TArrays a;
        mxArray *nf = nullptr, *ndf = nullptr, *tl = nullptr, *tr = nullptr, *call = nullptr, *err = nullptr;
        mxArray* temps = in.TempsAsRow ? a.Row(in.Temps) : a.Column(in.Temps);
        mxArray* nt = Get<TEntry>("mlfScanningNorm_Interface")(
            &nf, &ndf, &tl, &tr, &call, &err, a.Row(in.Limits), temps, a.Matrix(in.M, in.K, in.F),
            a.Column(in.Temps), a.Matrix(in.M, in.K, in.F), a.Matrix(in.M, in.K, in.D), a.Column(in.Noise),
            a.Row(in.Call), a.Num(96), a.Str(in.Debug));
        TEntryOut o{Values(nt),   Values(nf), Values(ndf), Values(tl), Values(tr),
                    Values(call), mxGetM(nf), mxGetN(nf),  Text(err)};
        for (mxArray* x : {nt, nf, ndf, tl, tr, call, err})
            mxDestroyArray(x);
        return o;
    }
    static TEntryIn EntryRun(std::size_t K) {
        const TRun r = MakeRun(K);
        TEntryIn in;
        in.Temps = r.T;
        in.M = r.M;
        in.K = K;
        in.F = r.F;
        in.D = r.D;
        in.Noise.assign(K, 0.3);
        in.Call.assign(K, 1);
        return in;
    }
};
std::unique_ptr<TnTest::TAlgorithmLibrary> ScanNormalize1::Lib;

TEST_F(ScanNormalize1, ExportsItsRoutinesWithTheirCounts) {
    for (const char* name :
         {"ScanNormalize1Initialize", "ScanNormalize1Terminate", "TnFileVersion", "mlfScanningNorm_Interface",
          "mlxScanningNorm_Interface", "mlfScanningNormalizeFluors", "mlxScanningNormalizeFluors",
          "mlfScanningAutoNormalizeFluors", "mlxScanningAutoNormalizeFluors",
          "mlfScanningNormalizeFitObjective", "mlxScanningNormalizeFitObjective", "mlfMeltDetectorInterface",
          "mlfSNRNegativeFilter"})
        EXPECT_TRUE(Lib->Has(name)) << name;
    struct TCount {
        const char* Entry;
        int In, Out;
    };
    for (const TCount& c :
         {TCount{"mlxScanningNorm_Interface", 10, 7}, TCount{"mlxScanningNormalizeFluors", 3, 4},
          TCount{"mlxScanningAutoNormalizeFluors", 3, 4}, TCount{"mlxScanningNormalizeFitObjective", 2, 1}}) {
        std::vector<mxArray*> ins(static_cast<std::size_t>(c.In + 1), nullptr);
        for (auto& p : ins)
            p = mxCreateDoubleScalar(1);
        mxArray* outs[8] = {};
        const std::string tooMany =
            TnTest::MessageOf<Mx::ERunTime>([&] { Get<TMlx>(c.Entry)(1, outs, c.In + 1, ins.data()); });
        EXPECT_NE(tooMany.find("more than the declared number of inputs (" + std::to_string(c.In) + ")"),
                  std::string::npos)
            << c.Entry << ": " << tooMany;
        const std::string tooManyOut =
            TnTest::MessageOf<Mx::ERunTime>([&] { Get<TMlx>(c.Entry)(c.Out + 1, outs, 0, ins.data()); });
        EXPECT_NE(tooManyOut.find("more than the declared number of outputs (" + std::to_string(c.Out) + ")"),
                  std::string::npos)
            << c.Entry << ": " << tooManyOut;
        for (mxArray* p : ins)
            mxDestroyArray(p);
    }
}

TEST_F(ScanNormalize1, NormalisationObjectiveAndSearchAgreeWithOctave) {
    const auto& run = Ref().at("run_F");
    const std::size_t M = run.Dims[0], K = run.Dims[1];
    const TVec& T = RefValues("run_T");
    const TNormOut man = Normalize({70, 72, 88, 90}, T, M, K, run.Values);
    ExpectClose(man.T, RefValues("man_NT"), 1e-10, "man_NT");
    ExpectClose(man.F, RefValues("man_NF"), 1e-10, "man_NF");
    ExpectClose(man.DF, RefValues("man_NDF"), 1e-10, "man_NDF");
    EXPECT_EQ(man.Err, "");
    const TNormOut edge =
        Normalize({65.6, 66.2, 93.6, 94.2}, T, M, 3, TVec(run.Values.begin(), run.Values.begin() + 3 * M));
    ExpectClose(edge.T, RefValues("edge_NT"), 1e-10, "edge_NT");
    ExpectClose(edge.F, RefValues("edge_NF"), 1e-10, "edge_NF");
    ExpectClose(edge.DF, RefValues("edge_NDF"), 1e-10, "edge_NDF");
    // Crossing baselines: the second sample is all zeros.
    TVec v(run.Values.begin(), run.Values.begin() + M);
    for (double t : T)
        v.push_back(100 + 20 * std::fabs(t - 80));
    const TNormOut cross = Normalize({70, 72, 88, 90}, T, M, 2, v);
    ExpectClose(cross.F, RefValues("cross_NF"), 1e-10, "cross_NF");
    ExpectClose(cross.DF, RefValues("cross_NDF"), 1e-10, "cross_NDF");
    for (std::size_t i = cross.Rows; i < 2 * cross.Rows; ++i)
        ASSERT_EQ(cross.F[i], 0.0);
    // The objective of the normalised run, of one sample and of two, with differences over one step.
    const std::size_t rows = man.Rows;
    auto score = [&](const std::vector<std::size_t>& cols) {
        TArrays a;
        TVec f, d;
        for (std::size_t c : cols) {
            for (std::size_t i = 0; i < rows; ++i)
                f.push_back(man.F[i + c * rows]);
            for (std::size_t i = 1; i + 1 < rows; ++i)
                d.push_back((man.F[i + 1 + c * rows] - man.F[i - 1 + c * rows]) / 0.2);
        }
        mxArray* o = Get<TObj>("mlfScanningNormalizeFitObjective")(a.Matrix(rows, cols.size(), f),
                                                                   a.Matrix(rows - 2, cols.size(), d));
        const TVec r = Values(o);
        mxDestroyArray(o);
        return r;
    };
    ExpectClose(score({0, 1, 2, 3, 4, 5, 6, 7}), RefValues("obj_all"), 1e-10, "obj_all");
    ExpectClose(score({0}), RefValues("obj_one"), 1e-10, "obj_one");
    ExpectClose(score({1, 6}), RefValues("obj_two"), 1e-10, "obj_two");
    // The window search over the whole run and without the two-transition sample. In the first the first grid
    // candidate ties with the starting windows (the starting windows stay) before a later one wins; in the
    // second a candidate that zeroes one sample would win without its penalty of 10.
    const TAutoOut a = Auto(T, M, K, run.Values, RefValues("run_D"));
    ExpectClose(a.TL, RefValues("auto_TL"), 1e-10, "auto_TL");
    ExpectClose(a.TR, RefValues("auto_TR"), 1e-10, "auto_TR");
    EXPECT_EQ(a.Negs, RefValues("auto_Negs"));
    EXPECT_EQ(a.Err, "");
    TVec f1, d1;
    for (std::size_t c : {0, 1, 2, 3, 4, 7}) {
        f1.insert(f1.end(), run.Values.begin() + static_cast<std::ptrdiff_t>(c * M),
                  run.Values.begin() + static_cast<std::ptrdiff_t>((c + 1) * M));
        d1.insert(d1.end(), RefValues("run_D").begin() + static_cast<std::ptrdiff_t>(c * M),
                  RefValues("run_D").begin() + static_cast<std::ptrdiff_t>((c + 1) * M));
    }
    const TAutoOut b = Auto(T, M, 6, f1, d1);
    ExpectClose(b.TL, RefValues("auto1_TL"), 1e-10, "auto1_TL");
    ExpectClose(b.TR, RefValues("auto1_TR"), 1e-10, "auto1_TR");
    EXPECT_EQ(b.Negs, RefValues("auto1_Negs"));
}

// The least-squares line (intercept, slope) of f over the points whose temperature lies in [lo, hi], skipping
// the first three and last four points as the normalisation does.
std::pair<double, double> Line(const TVec& t, const TVec& f, double lo, double hi) {
    double n = 0, st = 0, sf = 0;
    for (std::size_t i = 3; i + 4 < t.size(); ++i)
        if (t[i] >= lo && t[i] <= hi) {
            n += 1;
            st += t[i];
            sf += f[i];
        }
    const double mt = st / n, mf = sf / n;
    double sxx = 0, sxy = 0;
    for (std::size_t i = 3; i + 4 < t.size(); ++i)
        if (t[i] >= lo && t[i] <= hi) {
            sxx += (t[i] - mt) * (t[i] - mt);
            sxy += (t[i] - mt) * (f[i] - mf);
        }
    const double slope = sxy / sxx;
    return {mf - slope * mt, slope};
}

TEST_F(ScanNormalize1, BlendWidthsDerivativeUnitsAndCut) {
    const TRun r = MakeRun(1);
    const TVec f(r.F.begin(), r.F.begin() + static_cast<std::ptrdiff_t>(r.M));
    struct TCase {
        TVec Limits;
        std::size_t Quarter; // the points after the start of the low window from which the blend is over
        double MiddleWeight; // the low weight at the window's first point
    };
    // Gaps of 1.62 degrees give a computed width of 4 points, raised to 5 (quarter 3); a gap of 0.22 degrees
    // gives a blend of one point (weight (tanh(-3) + 1) / 2 at the window's start).
    for (const TCase& c : {TCase{{69.99, 71.61, 88, 89.61}, 3, 0.5},
                           TCase{{69.99, 70.21, 88, 90.01}, 1, (std::tanh(-3.0) + 1) / 2},
                           TCase{{69.99, 72.01, 88, 90.01}, 3, 0.5}}) {
        const TNormOut o = Normalize(c.Limits, r.T, r.M, 1, f);
        ASSERT_EQ(o.Err, "");
        const auto [l0, l1] = Line(r.T, f, c.Limits[0], c.Limits[1]);
        const auto [h0, h1] = Line(r.T, f, c.Limits[2], c.Limits[3]);
        ASSERT_EQ(o.T.size(), o.Rows);
        EXPECT_NEAR(o.T.front(), c.Limits[0], 0.02);
        EXPECT_NEAR(o.T.back(), c.Limits[3], 0.02);
        for (std::size_t i = 0; i < o.Rows; ++i) {
            const double t = o.T[i];
            const std::size_t n = static_cast<std::size_t>(std::lround((t - 65) / 0.2));
            const double plain = (f[n] - (h0 + h1 * t)) / ((l0 + l1 * t) - (h0 + h1 * t));
            if (i == 0) {
                EXPECT_NEAR(o.F[i], c.MiddleWeight + (1 - c.MiddleWeight) * plain, 1e-9) << c.Limits[1];
            }
            if (i >= c.Quarter) { EXPECT_NEAR(o.F[i], plain, 1e-9) << c.Limits[1] << " row " << i; }
            if (i > 0 && i < c.Quarter) {
                EXPECT_GT(std::fabs(o.F[i] - plain), 1e-9) << c.Limits[1] << " row " << i;
            }
        }
        // Derivative per degree from the points on both sides; negative where the curve melts.
        for (std::size_t i = 1; i + 1 < o.Rows; ++i)
            EXPECT_NEAR(o.DF[i], (o.F[i + 1] - o.F[i - 1]) / 0.4, 1e-9);
        EXPECT_LT(*std::min_element(o.DF.begin(), o.DF.end()), -0.3);
    }
    // The same curve on half-degree steps: the derivative is still per degree.
    const TRun h = MakeRun(1, 0.5);
    const TNormOut oh = Normalize({70, 72, 88, 90}, h.T, h.M, 1,
                                  TVec(h.F.begin(), h.F.begin() + static_cast<std::ptrdiff_t>(h.M)));
    for (std::size_t i = 1; i + 1 < oh.Rows; ++i)
        EXPECT_NEAR(oh.DF[i], (oh.F[i + 1] - oh.F[i - 1]) / 1.0, 1e-9);
}

TEST_F(ScanNormalize1, WindowsOutOfOrderOrWithoutPointsAreRunTimeErrors) {
    const TRun r = MakeRun(2);
    for (const TVec& limits : {TVec{72, 70, 88, 90}, TVec{70, 72, 90, 88}, TVec{70, 89, 88, 90}}) {
        const std::string m = TnTest::MessageOf<Mx::ERunTime>([&] { Normalize(limits, r.T, r.M, 2, r.F); });
        EXPECT_NE(m.find("increasing order"), std::string::npos) << m;
    }
    // A window outside the data or inside its first three points holds no usable point.
    for (const TVec& limits : {TVec{40, 50, 88, 90}, TVec{65, 65.4, 88, 90}, TVec{70, 72, 100, 110}})
        EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] {
                      Normalize(limits, r.T, r.M, 2, r.F);
                  }).find("Index exceeds"),
                  std::string::npos);
    // Through the entry in manual mode both are code 6425 with the run time's text.
    TEntryIn in = EntryRun(2);
    in.Limits = {72, 70, 88, 90};
    const TEntryOut o = Entry(in);
    EXPECT_EQ(o.Err.rfind("Error 6425: Matlab Error occured in Scanning Normalization\r\n", 0), 0u) << o.Err;
    EXPECT_NE(o.Err.find("increasing order"), std::string::npos);
    EXPECT_TRUE(o.NT.empty() && o.NF.empty() && o.NDF.empty() && o.TL.empty());
    EXPECT_EQ(o.Call, in.Call);
    in.Limits = {40, 50, 88, 90};
    EXPECT_EQ(
        Entry(in).Err,
        "Error 6425: Matlab Error occured in Scanning Normalization\r\nIndex exceeds matrix dimensions.");
}

TEST_F(ScanNormalize1, ObjectiveTermsWeightsAndEmptyScore) {
    // 20 rows: 1 in rows 1-7, 0.5 in rows 8-13, 0 in rows 14-20. Transition rows 8-13: median 10.5 (52.5 %),
    // six rows (30 %): Position 2.25, Length 16; term 5 (rows 1-8) 5 x 0.5.
    auto curve = [](double first = 1, double last = 0) {
        TVec f(20, 0.0);
        for (std::size_t i = 0; i < 7; ++i)
            f[i] = 1;
        for (std::size_t i = 7; i < 13; ++i)
            f[i] = 0.5;
        f[0] = first;
        f[19] = last;
        return f;
    };
    auto score = [&](const TVec& f, std::size_t k, const TVec& d, std::size_t dr) {
        TArrays a;
        mxArray* o = Get<TObj>("mlfScanningNormalizeFitObjective")(a.Matrix(20, k, f), a.Matrix(dr, k, d));
        const TVec v = Values(o);
        mxDestroyArray(o);
        return v;
    };
    const double base = 4 * 5 * 0.5 / 20 + 2.25 + 16;
    EXPECT_NEAR(score(curve(), 1, TVec(18, 0.0), 18).at(0), base, 1e-12);
    // Squared differences weigh nothing; the rising parts weigh 1 per element and M K.
    TVec d(18, 0.0);
    d[3] = 2;
    d[4] = -3;
    EXPECT_NEAR(score(curve(), 1, d, 18).at(0), base + 2.0 / 20, 1e-12);
    // Overshoot weighs 10 (and enters term 5), undershoot 1 (and enters term 6 with its factor 5).
    EXPECT_NEAR(score(curve(1.1), 1, TVec(18, 0.0), 18).at(0), base + 10 * 0.1 / 20 + 4 * 5 * 0.1 / 20,
                1e-12);
    EXPECT_NEAR(score(curve(1, -0.2), 1, TVec(18, 0.0), 18).at(0), base + 0.2 / 20 + 5 * 0.2 / 20, 1e-12);
    // Two samples: the six terms are divided by M K, the spread is not; one identical sample adds nothing.
    TVec two = curve();
    const TVec other = curve(1, 0.01);
    two.insert(two.end(), other.begin(), other.end());
    EXPECT_NEAR(score(two, 2, TVec(36, 0.0), 18).at(0), (4 * 5 * 1.0 + 5 * 0.01) / 40 + 2.25 + 16 + 0.01 / 20,
                1e-12);
    TVec same = curve();
    same.insert(same.end(), same.begin(), same.end());
    EXPECT_NEAR(score(same, 2, TVec(36, 0.0), 18).at(0), base, 1e-12);
    // A median at 60 % of the rows over half of them scores no position and no length.
    TVec centred(20, 0.0);
    for (std::size_t i = 0; i < 7; ++i)
        centred[i] = 1;
    for (std::size_t i = 7; i < 17; ++i)
        centred[i] = 0.5; // rows 8-17: median 12.5 -> 62.5 %, half of the rows
    EXPECT_NEAR(score(centred, 1, TVec(18, 0.0), 18).at(0),
                (4 * 5 * 0.5 + 5 * 0.5 * 2) / 20 + std::pow((12.5 / 20 - 0.6) / 0.05, 2), 1e-12);
    // Curves that never enter the band between 0.02 and 0.98 have no score; nor has a set of no curves.
    TVec step(20, 1.0);
    for (std::size_t i = 10; i < 20; ++i)
        step[i] = 0;
    EXPECT_TRUE(score(step, 1, TVec(18, 0.0), 18).empty());
    EXPECT_TRUE(score({}, 0, {}, 0).empty());
}

TEST_F(ScanNormalize1, SearchFiltersBySignScaleAndPeaksAndFallsBack) {
    const TRun r = MakeRun(6);
    const TAutoOut base = Auto(r.T, r.M, 6, r.F, r.D);
    ASSERT_EQ(base.Err, "");
    EXPECT_EQ(base.Negs, TVec(6, 0.0));
    ASSERT_EQ(base.TL.size(), 4u);
    EXPECT_TRUE(base.TL[0] < base.TL[1] && base.TL[1] < base.TL[2] && base.TL[2] < base.TL[3]);
    // The melting peaks lie inside the peak range, and the windows on either side of it.
    EXPECT_LE(base.TR[0], 80.2);
    EXPECT_GE(base.TR[1], 79.8);
    EXPECT_LT(base.TL[1], base.TR[0]);
    EXPECT_GT(base.TL[2], base.TR[1]);
    // The same derivative with melting peaks as maxima gives the same windows.
    TVec neg = r.D;
    for (double& v : neg)
        v = -v;
    const TAutoOut flipped = Auto(r.T, r.M, 6, r.F, neg);
    EXPECT_EQ(flipped.TL, base.TL);
    EXPECT_EQ(flipped.TR, base.TR);
    // A sample of a fifth of the others' range is set aside before any peak search.
    TVec small = r.F;
    for (std::size_t n = 0; n < r.M; ++n)
        small[n + 2 * r.M] = 0.2 * small[n + 2 * r.M];
    EXPECT_EQ(Auto(r.T, r.M, 6, small, r.D).Negs, (TVec{0, 0, -1, 0, 0, 0}));
    // A shoulder below 35 % of the sample's peak does not move the peak range; one above does.
    TVec shoulder = r.D, strong = r.D;
    for (std::size_t k = 0; k < 6; ++k)
        for (std::size_t n = 0; n < r.M; ++n) {
            const double bump = std::exp(-std::pow((r.T[n] - 86) / 0.5, 2));
            const double peak = *std::min_element(r.D.begin() + static_cast<std::ptrdiff_t>(k * r.M),
                                                  r.D.begin() + static_cast<std::ptrdiff_t>((k + 1) * r.M));
            shoulder[n + k * r.M] += 0.3 * peak * bump;
            strong[n + k * r.M] += 0.6 * peak * bump;
        }
    EXPECT_EQ(Auto(r.T, r.M, 6, r.F, shoulder).TR, base.TR);
    const TAutoOut two = Auto(r.T, r.M, 6, r.F, strong);
    EXPECT_NEAR(two.TR[1], 86, 0.3);
    auto objectiveAt = [&](const TVec& limits) {
        const TNormOut o = Normalize(limits, r.T, r.M, 6, r.F);
        TVec d;
        for (std::size_t k = 0; k < 6; ++k)
            for (std::size_t i = 1; i + 1 < o.Rows; ++i)
                d.push_back((o.F[i + 1 + k * o.Rows] - o.F[i - 1 + k * o.Rows]) / 0.2);
        TArrays a;
        mxArray* v = Get<TObj>("mlfScanningNormalizeFitObjective")(a.Matrix(o.Rows, 6, o.F),
                                                                   a.Matrix(o.Rows - 2, 6, d));
        const double s = mxGetScalar(v);
        mxDestroyArray(v);
        return s;
    };
    // The winner has a score.
    EXPECT_TRUE(std::isfinite(objectiveAt(base.TL)));
    // Fallback: no point above 71 degrees ends the search with the windows one and two degrees inside the
    // ends, no peak range and no sample calls.
    TVec cool = r.T;
    for (double& t : cool)
        t -= 30;
    const TAutoOut none = Auto(cool, r.M, 6, r.F, r.D);
    EXPECT_EQ(none.Err, "Auto-Normalization Error = Index exceeds matrix dimensions.");
    EXPECT_TRUE(none.Negs.empty());
    EXPECT_FALSE(none.TRSet);
    ExpectClose(none.TL, {36, 37, 63, 64}, 1e-12, "fallback");
    // A sample without any allowed peak (flat derivative) ends it after the peak range was found.
    TVec flat = r.D;
    std::fill(flat.begin() + static_cast<std::ptrdiff_t>(2 * r.M),
              flat.begin() + static_cast<std::ptrdiff_t>(3 * r.M), 0.0);
    const TAutoOut nopeak = Auto(r.T, r.M, 6, r.F, flat);
    EXPECT_EQ(nopeak.Err.rfind("Auto-Normalization Error = ", 0), 0u) << nopeak.Err;
    EXPECT_TRUE(nopeak.TRSet);
    ExpectClose(nopeak.TL, {66, 67, 93, 94}, 1e-12, "fallback");
}

TEST_F(ScanNormalize1, EveryCodeOfTheEntryWithItsOutputs) {
    const TEntryIn run = EntryRun(6);
    // 6001: three or five limits, before any data is looked at.
    for (const TVec& limits : {TVec{0, 0, 0}, TVec{0, 0, 0, 0, 0}}) {
        TEntryIn in;
        in.Limits = limits;
        const TEntryOut o = Entry(in);
        EXPECT_EQ(o.Err, "Error 6001: Error occured in Scanning Normalization\r\nIncorrect input dimensions");
        EXPECT_TRUE(o.NT.empty() && o.NF.empty() && o.TL.empty() && o.TR.empty() && o.Call.empty());
    }
    // 6002: automatic mode with the temperatures as a row, or of another length.
    {
        TEntryIn in = run;
        in.TempsAsRow = true;
        EXPECT_EQ(Entry(in).Err,
                  "Error 6002: Error occured in Scanning Normalization\r\nIncorrect input dimensions");
        in = run;
        in.Temps.pop_back();
        EXPECT_EQ(Entry(in).Err.substr(0, 12), "Error 6002: ");
    }
    // Success, automatic: every sample takes part, curves near 100 in the low window and 0 in the high one.
    const TEntryOut ok = Entry(run);
    ASSERT_EQ(ok.Err, "");
    EXPECT_EQ(ok.Call, TVec(6, 1.0));
    ASSERT_EQ(ok.TL.size(), 4u);
    ASSERT_EQ(ok.TR.size(), 2u);
    ASSERT_EQ(ok.Cols, 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(ok.NF[1 + k * ok.Rows], 100, 3);
        EXPECT_NEAR(ok.NF[ok.Rows - 1 + k * ok.Rows], 0, 3);
        EXPECT_LT(*std::min_element(ok.NDF.begin() + static_cast<std::ptrdiff_t>(k * ok.Rows),
                                    ok.NDF.begin() + static_cast<std::ptrdiff_t>((k + 1) * ok.Rows)),
                  -30);
    }
    EXPECT_NEAR(ok.NT.front(), ok.TL[0], 0.2 + 1e-9);
    // A sample the caller marked -1 never takes part; its columns are zeros.
    {
        TEntryIn in = run;
        in.Call[4] = -1;
        const TEntryOut o = Entry(in);
        ASSERT_EQ(o.Err, "");
        EXPECT_EQ(o.Call, (TVec{1, 1, 1, 1, -1, 1}));
        for (std::size_t i = 0; i < o.Rows; ++i)
            EXPECT_EQ(o.NF[i + 4 * o.Rows], 0.0);
    }
    // 6003 at the start: every sample marked -1.
    {
        TEntryIn in = run;
        in.Call.assign(6, -1);
        const TEntryOut o = Entry(in);
        EXPECT_EQ(o.Err, "Warning 6003: All samples are called negative by Scanning Auto-Normalization");
        EXPECT_EQ(o.Call, TVec(6, -1.0));
        EXPECT_TRUE(o.NF.empty() && o.TL.empty() && o.TR.empty());
    }
    // 6003 after the search: every sample's baselines cross (a steeply rising high baseline), so the search
    // sets every sample aside; its windows and peak range come back.
    {
        TEntryIn in = run;
        for (std::size_t k = 0; k < 6; ++k)
            for (std::size_t n = 0; n < in.M; ++n) {
                const double t = in.Temps[n];
                in.F[n + k * in.M] = Melt(t, 80 + 0.1 * static_cast<double>(k), 0.7, 1000, -8, 150, 60);
                in.D[n + k * in.M] = 0;
            }
        for (std::size_t k = 0; k < 6; ++k)
            for (std::size_t n = 1; n + 1 < in.M; ++n)
                in.D[n + k * in.M] = (in.F[n + 1 + k * in.M] - in.F[n - 1 + k * in.M]) / 0.4;
        const TEntryOut o = Entry(in);
        EXPECT_EQ(o.Err, "Warning 6003: All samples are called negative by Scanning Auto-Normalization");
        EXPECT_EQ(o.Call, TVec(6, -1.0));
        EXPECT_EQ(o.TL.size(), 4u);
        EXPECT_EQ(o.TR.size(), 2u);
        EXPECT_TRUE(o.NF.empty());
    }
    // Only the points at or above 70 degrees reach the presence call: a jagged start does not make a curve
    // negative.
    {
        TEntryIn in = run;
        for (std::size_t n = 0; n < in.M && in.Temps[n] < 69.9; n += 2)
            in.F[n + in.M] += 3000;
        const TEntryOut o = Entry(in);
        EXPECT_EQ(o.Call, TVec(6, 1.0)) << o.Err;
        // Over all points the same presence call finds the jagged curve negative.
        using TMdi = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                  mxArray*, mxArray*);
        TArrays a;
        mxArray* f = a.Matrix(in.M, 6, in.F);
        mxArray* flag = Get<TMdi>("mlfMeltDetectorInterface")(nullptr, nullptr, a.Num(0), f, a.Num(0), f,
                                                              a.Num(0), a.Str("Scanning"), a.Num(0));
        EXPECT_EQ(Values(flag).at(1), 1);
        mxDestroyArray(flag);
    }
    // A curve without a transition is called negative by the presence call and does not take part.
    {
        TEntryIn in = run;
        for (std::size_t n = 0; n < in.M; ++n)
            in.F[n + 2 * in.M] = 900 - 2 * in.Temps[n];
        for (std::size_t n = 0; n < in.M; ++n)
            in.D[n + 2 * in.M] = -2;
        const TEntryOut o = Entry(in);
        EXPECT_EQ(o.Call[2], -1);
        EXPECT_EQ(o.Err, "");
    }
    // 6004: no point above 71 degrees; fallback windows, no peak range, the calls as decided before.
    {
        TEntryIn in = run;
        for (double& t : in.Temps)
            t -= 30;
        const TEntryOut o = Entry(in);
        EXPECT_EQ(o.Err, "Error 6004: Error occured in Scanning Auto-Normalization\r\n"
                         "Auto-Normalization Error = Index exceeds matrix dimensions.");
        ExpectClose(o.TL, {36, 37, 63, 64}, 1e-12, "fallback");
        EXPECT_TRUE(o.TR.empty() && o.NF.empty());
        EXPECT_EQ(o.Call.size(), 6u);
    }
    // Manual mode: windows used unchanged, the calls as given (a call of 0 takes part, -2 does not).
    {
        TEntryIn in = run;
        in.Limits = {70, 72, 88, 90};
        in.Call = {1, 0, -2, 1, -1, 1};
        const TEntryOut o = Entry(in);
        ASSERT_EQ(o.Err, "");
        EXPECT_EQ(o.TL, in.Limits);
        EXPECT_TRUE(o.TR.empty());
        EXPECT_EQ(o.Call, in.Call);
        const TNormOut n = Normalize(in.Limits, in.Temps, in.M, 1,
                                     TVec(in.F.begin() + static_cast<std::ptrdiff_t>(in.M),
                                          in.F.begin() + static_cast<std::ptrdiff_t>(2 * in.M)));
        for (std::size_t i = 0; i < o.Rows; ++i) {
            EXPECT_NEAR(o.NF[i + o.Rows], 100 * n.F[i], 1e-9);
            EXPECT_NEAR(o.NDF[i + o.Rows], 100 * n.DF[i], 1e-9);
            EXPECT_EQ(o.NF[i + 2 * o.Rows], 0.0);
            EXPECT_EQ(o.NF[i + 4 * o.Rows], 0.0);
        }
    }
    // 6007: manual mode with no sample taking part.
    {
        TEntryIn in = run;
        in.Limits = {70, 72, 88, 90};
        in.Call.assign(6, -1);
        const TEntryOut o = Entry(in);
        EXPECT_EQ(o.Err, "Error 6007: All samples are negative; Can not normalize");
        EXPECT_EQ(o.TL, in.Limits);
        EXPECT_EQ(o.Call, in.Call);
        EXPECT_TRUE(o.NF.empty());
    }
    // 6005: every sample's baselines cross inside the range.
    {
        TEntryIn in = run;
        in.Limits = {70, 72, 88, 90};
        for (std::size_t k = 0; k < 6; ++k)
            for (std::size_t n = 0; n < in.M; ++n)
                in.F[n + k * in.M] = 100 + (20 + k) * std::fabs(in.Temps[n] - 80);
        const TEntryOut o = Entry(in);
        EXPECT_EQ(o.Err,
                  "Error 6005: Error occured in Scanning Normalization\r\nNormalization cannot be computed");
        EXPECT_TRUE(o.NF.empty());
        EXPECT_EQ(o.TL, in.Limits);
    }
    // 6425: a noise list that does not fit the samples; a debug file that cannot be written.
    {
        TEntryIn in = run;
        in.Noise = {0.3, 0.3};
        EXPECT_EQ(Entry(in).Err.rfind("Error 6425: Matlab Error occured in Scanning Normalization\r\n", 0),
                  0u);
        in = run;
        in.Debug = "/proc/no/such/folder/scan.mat";
        const TEntryOut o = Entry(in);
        EXPECT_EQ(o.Err.rfind("Error 6425: ", 0), 0u) << o.Err;
        EXPECT_EQ(o.Call, in.Call);
    }
    // The debug file holds the ten inputs under their names.
    {
        TnTest::TempFolder dir;
        TEntryIn in = run;
        in.Debug = dir.File("scan.mat");
        ASSERT_EQ(Entry(in).Err, "");
        for (const char* name :
             {"TempLimitsIn", "TempsIn", "FlorsIn", "SmoothTempsIn", "SmoothFlorsIn", "SmoothDFlorsIn",
              "MeltNoise", "CallIn", "MaxPossibleSamples", "DebugFileName"}) {
            mxArray* v = mlfLoadVariable(in.Debug.c_str(), name);
            EXPECT_NE(v, nullptr) << name;
            mxDestroyArray(v);
        }
    }
}

// ---- the public melt curves: first column the temperature, then one column per well.

TEST_F(ScanNormalize1, PublicMeltCurvesNormaliseAroundTheirPeaks) {
    // The search takes every allowed derivative maximum above 71 degrees: on C317 and the vimentin set the
    // falling pre-melt baseline itself reaches 35 % of some wells' melting peak, so the peak range starts at
    // the first retained row above 71 degrees there. No well is set aside. C316 meets every criterion.
    struct TSet {
        const char* File;
        std::size_t MaxSetAside;
        bool LowEndAtPeaks;
        double PointTolerance; // 0: no pointwise check
    };
    for (const TSet& set : {TSet{"C316.melt.hr.tsv", 0, true, 5}, TSet{"C317.melt.hr.tsv", 0, false, 10},
                            TSet{"VIMCFX96_meltcurve.tsv", 0, false, 10}}) {
        const std::string name = set.File;
        const std::string file = TnTest::PublicDataPath(__FILE__, "public-curves/" + name);
        const TnTest::TMeltCurves s = TnTest::ReadMeltCurves(file);
        TEntryIn in;
        in.Temps = s.T;
        in.M = s.T.size();
        in.K = s.Wells.Curves.size();
        const double dT = (s.T.back() - s.T.front()) / static_cast<double>(in.M - 1);
        TVec peaks;
        for (const TVec& c : s.Wells.Curves) {
            in.F.insert(in.F.end(), c.begin(), c.end());
            TVec d(in.M);
            for (std::size_t n = 1; n + 1 < in.M; ++n)
                d[n] = (c[n + 1] - c[n - 1]) / (2 * dT);
            d[0] = d[1];
            d[in.M - 1] = d[in.M - 2];
            in.D.insert(in.D.end(), d.begin(), d.end());
            std::size_t at = 0;
            for (std::size_t n = 1; n + 1 < in.M; ++n)
                if (s.T[n] > 71 && (at == 0 || d[n] < d[at])) at = n;
            peaks.push_back(s.T[at]);
        }
        const double lowPeak = *std::min_element(peaks.begin(), peaks.end());
        const double highPeak = *std::max_element(peaks.begin(), peaks.end());
        const TAutoOut a = Auto(in.Temps, in.M, in.K, in.F, in.D);
        ASSERT_EQ(a.Err, "") << name;
        ASSERT_EQ(a.TR.size(), 2u) << name;
        const auto setAside = static_cast<std::size_t>(std::count(a.Negs.begin(), a.Negs.end(), -1.0));
        EXPECT_LE(setAside, set.MaxSetAside) << name;
        EXPECT_NEAR(a.TR[1], highPeak, 1) << name;
        EXPECT_LE(a.TR[0], lowPeak + 1) << name;
        if (set.LowEndAtPeaks) { EXPECT_NEAR(a.TR[0], lowPeak, 1) << name; }
        if (set.PointTolerance == 0) continue;
        in.Limits = a.TL;
        in.Noise.assign(in.K, 0.0);
        in.Call.assign(in.K, 1);
        const TEntryOut o = Entry(in);
        ASSERT_EQ(o.Err, "") << name;
        for (std::size_t k = 0; k < in.K; ++k) {
            double lowSum = 0, highSum = 0, lowN = 0, highN = 0;
            for (std::size_t i = 0; i < o.Rows; ++i) {
                const double t = o.NT[i], v = o.NF[i + k * o.Rows];
                if (t >= a.TL[0] && t <= a.TL[1]) {
                    EXPECT_NEAR(v, 100, set.PointTolerance) << name << " well " << k << " at " << t;
                    lowSum += v;
                    lowN += 1;
                }
                if (t >= a.TL[2] && t <= a.TL[3]) {
                    EXPECT_NEAR(v, 0, set.PointTolerance) << name << " well " << k << " at " << t;
                    highSum += v;
                    highN += 1;
                }
            }
            EXPECT_NEAR(lowSum / lowN, 100, 5) << name << " well " << k;
            EXPECT_NEAR(highSum / highN, 0, 5) << name << " well " << k;
        }
    }
}

// The public melts as the scanning analysis hands them over: smoothed by the melt smoother library (512 points
// at level 1, and 128 at level 2), C317 from 70 degrees. Every well normalises: none set aside, each normalised
// curve near 1 over the low window and near 0 over the high one. (The search's grid alone leaves a high window
// on the end of the melt on the vimentin set and a low one on C317's steep pre-melt baseline: their baselines
// cross and 58 and 1 wells were set aside.)
TEST_F(ScanNormalize1, SmoothedPublicMeltsNormaliseEveryWell) {
    using TSmoother2 = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                                    mxArray*);
    TnTest::TAlgorithmLibrary denoise("MeltDenoiseVer2");
    const auto smoother = denoise.Get<TSmoother2>("mlfMeltSmoother2");
    for (const auto& [name, from] : {std::pair<std::string, double>{"C316.melt.hr.tsv", 0.0},
                                     {"C317.melt.hr.tsv", 70.0},
                                     {"VIMCFX96_meltcurve.tsv", 0.0}})
        for (const double points : {512.0, 128.0}) {
            SCOPED_TRACE(name + ", " + std::to_string(points) + " points");
            TnTest::TMeltCurves s = TnTest::ReadMeltCurves(TnTest::PublicDataPath(__FILE__, "public-curves/" + name));
            const auto first = static_cast<std::ptrdiff_t>(
                std::find_if(s.T.begin(), s.T.end(), [&](double t) { return t >= from; }) - s.T.begin());
            s.T.erase(s.T.begin(), s.T.begin() + first);
            TVec all, temps;
            for (auto& c : s.Wells.Curves) {
                c.erase(c.begin(), c.begin() + first);
                all.insert(all.end(), c.begin(), c.end());
                temps.insert(temps.end(), s.T.begin(), s.T.end());
            }
            const std::size_t M = s.T.size(), K = s.Wells.Curves.size();
            TArrays a;
            mxArray *F = nullptr, *D = nullptr, *N = nullptr, *E = nullptr;
            mxArray* g = smoother(&F, &D, &N, &E, a.Matrix(M, K, temps), a.Matrix(M, K, all), mlfScalar(points),
                                  mlfScalar(points == 512 ? 1 : 2), mxCreateString(""));
            ASSERT_EQ(Text(E), "");
            const TVec grid = Values(g), f = Values(F);
            const auto rows = static_cast<std::size_t>(points);
            const TAutoOut w = Auto(grid, rows, K, f, Values(D));
            for (mxArray* x : {g, F, D, N, E}) mxDestroyArray(x);
            ASSERT_EQ(w.Err, "");
            ASSERT_EQ(w.Negs.size(), K);
            for (std::size_t k = 0; k < K; ++k) EXPECT_EQ(w.Negs[k], 0) << "well " << s.Wells.Wells[k];
            ASSERT_EQ(w.TL.size(), 4u);
            const TNormOut n = Normalize(w.TL, grid, rows, K, f);
            ASSERT_EQ(n.Err, "");
            for (std::size_t k = 0; k < K; ++k) {
                double low = 0, lowN = 0, high = 0, highN = 0;
                for (std::size_t i = 0; i < n.Rows; ++i) {
                    const double t = n.T[i], v = n.F[i + k * n.Rows];
                    if (t >= w.TL[0] && t <= w.TL[1]) low += v, lowN += 1;
                    if (t >= w.TL[2] && t <= w.TL[3]) high += v, highN += 1;
                }
                EXPECT_NEAR(low / lowN, 1, 0.05) << "well " << s.Wells.Wells[k];
                EXPECT_NEAR(high / highN, 0, 0.05) << "well " << s.Wells.Wells[k];
            }
        }
}

// One well of a public plate broken at a time (a NaN or an infinite value, NaN only, a spike; the first, one in
// the middle, the last) in the smoothed curves the normalisation takes, with windows chosen (automatic mode) and
// with the clean plate's windows given: nothing is thrown, the windows and every other well's call and
// normalised curves are the clean run's to the last bit, and the broken well is called negative with zero
// curves (a spike: its own curve, whatever it makes of it).
TEST_F(ScanNormalize1, OneBrokenWellChangesNoOtherWell) {
    using TSmoother2 = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                                    mxArray*);
    TnTest::TAlgorithmLibrary denoise("MeltDenoiseVer2");
    const auto smoother = denoise.Get<TSmoother2>("mlfMeltSmoother2");
    for (const auto& [name, from] : {std::pair<std::string, double>{"C316.melt.hr.tsv", 0.0},
                                     {"C317.melt.hr.tsv", 70.0},
                                     {"VIMCFX96_meltcurve.tsv", 0.0}}) {
        TnTest::TMeltCurves s = TnTest::ReadMeltCurves(TnTest::PublicDataPath(__FILE__, "public-curves/" + name));
        const auto first = static_cast<std::ptrdiff_t>(
            std::find_if(s.T.begin(), s.T.end(), [&](double t) { return t >= from; }) - s.T.begin());
        s.T.erase(s.T.begin(), s.T.begin() + first);
        TVec all, temps;
        for (auto& c : s.Wells.Curves) {
            c.erase(c.begin(), c.begin() + first);
            all.insert(all.end(), c.begin(), c.end());
            temps.insert(temps.end(), s.T.begin(), s.T.end());
        }
        const std::size_t M = s.T.size(), K = s.Wells.Curves.size();
        TEntryIn in;
        {
            TArrays a;
            mxArray *F = nullptr, *D = nullptr, *N = nullptr, *E = nullptr;
            mxArray* g = smoother(&F, &D, &N, &E, a.Matrix(M, K, temps), a.Matrix(M, K, all), mlfScalar(512),
                                  mlfScalar(1), mxCreateString(""));
            in.Temps = Values(g);
            in.F = Values(F);
            in.D = Values(D);
            in.Noise = Values(N);
            for (mxArray* x : {g, F, D, N, E}) mxDestroyArray(x);
        }
        in.M = 512;
        in.K = K;
        in.Call.assign(K, 0);
        const TEntryOut autoClean = Entry(in);
        ASSERT_EQ(autoClean.Err, "") << name;
        for (const bool automatic : {true, false}) {
            TEntryIn base = in;
            if (!automatic) base.Limits = autoClean.TL;
            const TEntryOut clean = automatic ? autoClean : Entry(base);
            ASSERT_EQ(clean.Err, "") << name;
            const std::size_t rows = clean.Rows;
            for (const TnTest::TMeltBreak& b : TnTest::MeltBreaks())
                for (const std::size_t w : TnTest::WellsToBreak(K)) {
                    SCOPED_TRACE(name + (automatic ? ", automatic" : ", given windows") + ", well " +
                                 std::to_string(w + 1) + " with " + b.Name);
                    TEntryIn broken = base;
                    broken.F = TnTest::WithBrokenColumn(base.F, 512, w, b.Kind);
                    broken.D = TnTest::WithBrokenColumn(base.D, 512, w, b.Kind);
                    TEntryOut r;
                    EXPECT_NO_THROW(r = Entry(broken));
                    ASSERT_EQ(r.Err, "");
                    EXPECT_EQ(r.TL, clean.TL);
                    ASSERT_EQ(r.Rows, rows);
                    ASSERT_EQ(r.Call.size(), K);
                    for (std::size_t k = 0; k < K; ++k) {
                        if (k == w) continue;
                        EXPECT_EQ(r.Call[k], clean.Call[k]) << "well " << k + 1;
                        EXPECT_TRUE(TnTest::SameColumn(r.NF, clean.NF, rows, k)) << "well " << k + 1;
                        EXPECT_TRUE(TnTest::SameColumn(r.NDF, clean.NDF, rows, k)) << "well " << k + 1;
                    }
                    if (b.Kind == TnTest::EMeltBreak::Spike) {
                        // Chosen windows: the spike is no melt curve; given ones: the well's own curve.
                        if (automatic) EXPECT_EQ(r.Call[w], -1);
                        continue;
                    }
                    EXPECT_EQ(r.Call[w], -1);
                    EXPECT_TRUE(std::all_of(r.NF.begin() + static_cast<std::ptrdiff_t>(rows * w),
                                            r.NF.begin() + static_cast<std::ptrdiff_t>(rows * (w + 1)),
                                            [](double v) { return v == 0; }));
                }
        }
    }
}

// A run of one, three or twelve readings (a public plate cut short) normalises nothing: an error or the warning
// that every sample is negative, and no curves.
TEST_F(ScanNormalize1, ShortRunsNormaliseNothing) {
    const TnTest::TMeltCurves s =
        TnTest::ReadMeltCurves(TnTest::PublicDataPath(__FILE__, "public-curves/C316.melt.hr.tsv"));
    for (const std::ptrdiff_t n : {1, 3, 12}) {
        SCOPED_TRACE(std::to_string(n) + " readings");
        TEntryIn in;
        in.Temps = TVec(s.T.begin() + 100, s.T.begin() + 100 + n);
        in.M = static_cast<std::size_t>(n);
        in.K = s.Wells.Curves.size();
        for (const TVec& c : s.Wells.Curves) in.F.insert(in.F.end(), c.begin() + 100, c.begin() + 100 + n);
        in.D.assign(in.F.size(), 0.0);
        in.Noise.assign(in.K, 0.001);
        in.Call.assign(in.K, 0);
        const TEntryOut o = Entry(in);
        EXPECT_TRUE(o.Err.rfind("Error 6004: ", 0) == 0 || o.Err.rfind("Warning 6003: ", 0) == 0) << o.Err;
        EXPECT_EQ(o.Rows, 0u);
        EXPECT_TRUE(o.NF.empty());
    }
}

} // namespace ScanNormalize1Tests
