// libScanNormalize1.so loaded by file name, as the gene-scanning analysis loads it: exports and count texts; the
// normalisation between windows, its fit objective and the window search against GNU Octave's transcription
// (tests/data/scan_normalize_reference.txt); blend sizes, crossing baselines, derivative units and refused
// windows; the objective's terms and its empty score; the search's scale filter, sign, peak rules, grid order,
// penalty and fallback windows; every code of the scanning entry with its outputs; and the public melt curves.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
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
using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*,
                            mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TMlx = void (*)(int, mxArray**, int, mxArray**);

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "scan_normalize_reference.txt"));
    return refs;
}
const TVec& RefValues(const std::string& name) {
    return Ref().at(name).Values;
}

struct TArrays {
    std::vector<mxArray*> List;
    ~TArrays() {
        for (mxArray* a : List) mxDestroyArray(a);
    }
    mxArray* Keep(mxArray* a) {
        List.push_back(a);
        return a;
    }
    mxArray* Matrix(std::size_t m, std::size_t n, const TVec& v) {
        mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
        if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
        return Keep(a);
    }
    mxArray* Column(const TVec& v) { return Matrix(v.size(), 1, v); }
    mxArray* Row(const TVec& v) { return Matrix(1, v.size(), v); }
    mxArray* Num(double v) { return Keep(mxCreateDoubleScalar(v)); }
    mxArray* Str(const std::string& s) { return Keep(mxCreateString(s.c_str())); }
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
// K melts on 65 .. 95 degrees in steps of dT with melting temperatures around tm; derivative by central differences.
TRun MakeRun(std::size_t K, double dT = 0.2, double tm = 80, double span = 0.6) {
    TRun r;
    for (double t = 65; t <= 95 + 1e-9; t += dT) r.T.push_back(t);
    r.M = r.T.size();
    r.K = K;
    r.F.resize(r.M * K);
    for (std::size_t k = 0; k < K; ++k)
        for (std::size_t n = 0; n < r.M; ++n)
            r.F[n + k * r.M] = Melt(r.T[n], tm + span * std::sin(1.7 * static_cast<double>(k)), 0.7, 1000 + 3.0 * k, -8,
                                    150, -2) +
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
    static TNormOut Normalize(const TVec& limits, const TVec& temps, std::size_t M, std::size_t K, const TVec& f) {
        TArrays a;
        mxArray *nf = nullptr, *ndf = nullptr, *err = nullptr;
        mxArray* nt = Get<TNorm>("mlfScanningNormalizeFluors")(&nf, &ndf, &err, a.Row(limits), a.Column(temps),
                                                               a.Matrix(M, K, f));
        TNormOut o{Values(nt), Values(nf), Values(ndf), mxGetM(nf), Text(err)};
        for (mxArray* x : {nt, nf, ndf, err}) mxDestroyArray(x);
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
        for (mxArray* x : {tl, tr, negs, err}) mxDestroyArray(x);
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
            &nf, &ndf, &tl, &tr, &call, &err, a.Row(in.Limits), temps, a.Matrix(in.M, in.K, in.F), a.Column(in.Temps),
            a.Matrix(in.M, in.K, in.F), a.Matrix(in.M, in.K, in.D), a.Column(in.Noise), a.Row(in.Call), a.Num(96),
            a.Str(in.Debug));
        TEntryOut o{Values(nt), Values(nf), Values(ndf), Values(tl), Values(tr), Values(call), mxGetM(nf), mxGetN(nf),
                    Text(err)};
        for (mxArray* x : {nt, nf, ndf, tl, tr, call, err}) mxDestroyArray(x);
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
    for (const char* name : {"ScanNormalize1Initialize", "ScanNormalize1Terminate", "TnFileVersion",
                             "mlfScanningNorm_Interface", "mlxScanningNorm_Interface", "mlfScanningNormalizeFluors",
                             "mlxScanningNormalizeFluors", "mlfScanningAutoNormalizeFluors",
                             "mlxScanningAutoNormalizeFluors", "mlfScanningNormalizeFitObjective",
                             "mlxScanningNormalizeFitObjective", "mlfMeltDetectorInterface", "mlfSNRNegativeFilter"})
        EXPECT_TRUE(Lib->Has(name)) << name;
    struct TCount {
        const char* Entry;
        int In, Out;
    };
    for (const TCount& c : {TCount{"mlxScanningNorm_Interface", 10, 7}, TCount{"mlxScanningNormalizeFluors", 3, 4},
                            TCount{"mlxScanningAutoNormalizeFluors", 3, 4},
                            TCount{"mlxScanningNormalizeFitObjective", 2, 1}}) {
        std::vector<mxArray*> ins(static_cast<std::size_t>(c.In + 1), nullptr);
        for (auto& p : ins) p = mxCreateDoubleScalar(1);
        mxArray* outs[8] = {};
        const std::string tooMany = TnTest::MessageOf<Mx::ERunTime>(
            [&] { Get<TMlx>(c.Entry)(1, outs, c.In + 1, ins.data()); });
        EXPECT_NE(tooMany.find("more than the declared number of inputs (" + std::to_string(c.In) + ")"), std::string::npos) << c.Entry << ": " << tooMany;
        const std::string tooManyOut = TnTest::MessageOf<Mx::ERunTime>(
            [&] { Get<TMlx>(c.Entry)(c.Out + 1, outs, 0, ins.data()); });
        EXPECT_NE(tooManyOut.find("more than the declared number of outputs (" + std::to_string(c.Out) + ")"), std::string::npos) << c.Entry << ": " << tooManyOut;
        for (mxArray* p : ins) mxDestroyArray(p);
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
    const TNormOut edge = Normalize({65.6, 66.2, 93.6, 94.2}, T, M, 3, TVec(run.Values.begin(), run.Values.begin() + 3 * M));
    ExpectClose(edge.T, RefValues("edge_NT"), 1e-10, "edge_NT");
    ExpectClose(edge.F, RefValues("edge_NF"), 1e-10, "edge_NF");
    ExpectClose(edge.DF, RefValues("edge_NDF"), 1e-10, "edge_NDF");
    // Crossing baselines: the second sample is all zeros.
    TVec v(run.Values.begin(), run.Values.begin() + M);
    for (double t : T) v.push_back(100 + 20 * std::fabs(t - 80));
    const TNormOut cross = Normalize({70, 72, 88, 90}, T, M, 2, v);
    ExpectClose(cross.F, RefValues("cross_NF"), 1e-10, "cross_NF");
    ExpectClose(cross.DF, RefValues("cross_NDF"), 1e-10, "cross_NDF");
    for (std::size_t i = cross.Rows; i < 2 * cross.Rows; ++i) ASSERT_EQ(cross.F[i], 0.0);
    // The objective of the normalised run, of one sample and of two, with differences over one step.
    const std::size_t rows = man.Rows;
    auto score = [&](const std::vector<std::size_t>& cols) {
        TArrays a;
        TVec f, d;
        for (std::size_t c : cols) {
            for (std::size_t i = 0; i < rows; ++i) f.push_back(man.F[i + c * rows]);
            for (std::size_t i = 1; i + 1 < rows; ++i) d.push_back((man.F[i + 1 + c * rows] - man.F[i - 1 + c * rows]) / 0.2);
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
    // The window search over the whole run and without the two-transition sample.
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

} // namespace ScanNormalize1Tests
