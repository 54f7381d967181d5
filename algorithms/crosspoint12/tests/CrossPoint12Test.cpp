// libCrossPoint12.so loaded by file name, as the absolute-quantification analysis loads it: the entry's rules
// (early, late, negative and unknown flags, the inclusive clamps at 5 and M - 5, no samples, a short call or
// early vector, a finder that places nothing), the finder's data checks and its one-curve results, the spline
// method and the fast estimate against GNU Octave's transcriptions (tests/data/crosspoint_reference.txt), curves
// that cannot be placed, and the public amplification plates through both libraries of the analysis; one broken
// well of a public plate of 384 changes no other well's crossing point (the plate finders of this library and of
// the melt-analysis library, and the entry after the detector) and gets none itself; low-noise flat controls get
// none, alone or on the plate, and every well gets the same point alone as on its plate (a spike the plate
// finders take out of its curve).

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/BrokenWells.h"
#include "platform/testsupport/OneCore.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace CrossPoint12Tests {

using TVecD = std::vector<double>;
using TInterface = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TFinder = mxArray* (*)(mxArray**, mxArray*, mxArray*);
using TSpline = mxArray* (*)(mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TOne = mxArray* (*)(mxArray*);
using TPcr = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                          mxArray*, mxArray*, mxArray*, mxArray*);
using TMlx = void (*)(int, mxArray**, int, mxArray**);

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "crosspoint_reference.txt"));
    return refs;
}
const TVecD& RefValues(const std::string& name) { return Ref().at(name).Values; }

mxArray* Matrix(std::size_t m, std::size_t n, const TVecD& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
mxArray* Column(const TVecD& v) { return Matrix(v.size(), 1, v); }
mxArray* Row(const TVecD& v) { return Matrix(1, v.size(), v); }
TVecD Values(const mxArray* a) {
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
TVecD Cycles(std::size_t m, double first = 1) {
    TVecD c(m);
    std::iota(c.begin(), c.end(), first);
    return c;
}
TVecD Repeat(const TVecD& c, std::size_t s) {
    TVecD all;
    for (std::size_t j = 0; j < s; ++j) all.insert(all.end(), c.begin(), c.end());
    return all;
}
TVecD ColumnOf(const std::string& name, std::size_t j) {
    const auto& r = Ref().at(name);
    const std::size_t m = r.Dims[0];
    return TVecD(r.Values.begin() + static_cast<std::ptrdiff_t>(j * m),
                 r.Values.begin() + static_cast<std::ptrdiff_t>((j + 1) * m));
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
double Sd(const TVecD& v) {
    const double m = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    double s = 0;
    for (double x : v) s += (x - m) * (x - m);
    return std::sqrt(s / static_cast<double>(v.size() - 1));
}

struct TIfOut {
    TVecD CP, Flag;
    std::string ErrMsg;
    bool Empty = false;
};

class CrossPoint12 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>("CrossPoint12"); }
    static void TearDownTestSuite() { Lib.reset(); }
    void SetUp() override {
        Live = mclLiveArrayCount();
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        mlfRestorePreviousContext(0, 0);
        mlfWarningState("on"); // the entry switches the run time's warnings off for the process
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    // The entry on cycles (m x cs) and curves (m x s).
    static TIfOut Interface(mxArray* cycle, mxArray* fluor, mxArray* call, mxArray* early,
                            const std::string& debugFile = "") {
        mxArray *flag = nullptr, *err = nullptr;
        mxArray* debug = mxCreateString(debugFile.c_str());
        mxArray* maxS = mlfScalar(96);
        mxArray* cp = Lib->Get<TInterface>("mlfCpFinder_Interface")(&flag, &err, cycle, fluor, call, early, maxS, debug);
        TIfOut o{Values(cp), Values(flag), Text(err), mxGetM(cp) == 0 && mxGetM(flag) == 0};
        for (mxArray* a : {cp, flag, err, debug, maxS, cycle, fluor, call, early}) mxDestroyArray(a);
        return o;
    }
    static std::pair<TVecD, std::string> Find(mxArray* cycle, mxArray* fluor) {
        mxArray* err = nullptr;
        mxArray* cp = Lib->Get<TFinder>("mlfCPFinder")(&err, cycle, fluor);
        std::pair<TVecD, std::string> r{Values(cp), Text(err)};
        if (mxIsEmpty(cp)) r.first.clear();
        for (mxArray* a : {cp, err, cycle, fluor}) mxDestroyArray(a);
        return r;
    }
    static TVecD Fast(mxArray* flors) {
        mxArray* cp = Lib->Get<TOne>("mlfFastCp")(flors);
        TVecD v = Values(cp);
        mxDestroyArray(cp);
        mxDestroyArray(flors);
        return v;
    }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    int Live = 0;
};

TEST_F(CrossPoint12, ExportsAndCountTexts) {
    for (const char* name : {"CrossPoint12Initialize", "CrossPoint12Terminate", "mlfCpFinder_Interface",
                             "mlxCpFinder_Interface", "mlfFastCp", "mlxFastCp", "mlfCPFinder", "mlxCPFinder",
                             "mlfSplineCalc", "mlxSplineCalc", "TnFileVersion"})
        EXPECT_TRUE(Lib->Has(name)) << name;
    mxArray* in[7] = {};
    mxArray* out[3] = {};
    for (auto& a : in) a = mlfScalar(0);
    try {
        Lib->Get<TMlx>("mlxCpFinder_Interface")(3, out, 7, in);
        ADD_FAILURE() << "seven inputs accepted";
    } catch (const Mx::ERunTime& e) {
        const std::string t = e.what();
        EXPECT_NE(t.find("CpFinder_Interface"), std::string::npos) << t;
        EXPECT_NE(t.find("(6)"), std::string::npos) << t;
    }
    try {
        Lib->Get<TMlx>("mlxSplineCalc")(2, out, 1, in);
        ADD_FAILURE() << "two outputs accepted";
    } catch (const Mx::ERunTime& e) {
        const std::string t = e.what();
        EXPECT_NE(t.find("SplineCalc"), std::string::npos) << t;
        EXPECT_NE(t.find("Line: 10"), std::string::npos) << t;
    }
    for (auto& a : in) mxDestroyArray(a);
    // The local routines under the builds' names: the blend's maximum of the Octave parameter vectors, and count
    // texts that name the build.
    const auto& params = Ref().at("objective_params");
    for (std::size_t k = 0; k < 4; ++k) {
        const mlfFunctionTableEntry* d2 = mclFindLocalRoutine("SplineCalc", "D2Max");
        ASSERT_NE(d2, nullptr);
        TVecD row(6);
        for (std::size_t i = 0; i < 6; ++i) row[i] = params.Values[k + i * params.Dims[0]];
        mxArray* arg[1] = {Row(row)};
        mxArray* res[1] = {nullptr};
        d2->function(1, res, 1, arg);
        ExpectClose(Values(res[0]), {RefValues("d2max")[k]}, 1e-9, "D2Max " + std::to_string(k));
        mxDestroyArray(res[0]);
        mxDestroyArray(arg[0]);
    }
    const mlfFunctionTableEntry* pulse = mclFindLocalRoutine("CPFinder", "FitF2Pulse");
    ASSERT_NE(pulse, nullptr);
    mxArray* four[4] = {mlfScalar(1), mlfScalar(1), mlfScalar(1), mlfScalar(1)};
    mxArray* got[3] = {};
    try {
        pulse->function(1, got, 4, four);
        ADD_FAILURE() << "four inputs accepted";
    } catch (const Mx::ERunTime& e) {
        EXPECT_NE(std::string(e.what()).find("File: CPFinder/FitF2Pulse"), std::string::npos) << e.what();
    }
    for (auto& a : four) mxDestroyArray(a);
}

TEST_F(CrossPoint12, EntryDecidesPerSampleAndClampsInclusively) {
    const auto& f = Ref().at("interface_fluor");
    const std::size_t m = f.Dims[0], s = f.Dims[1];
    const TIfOut o = Interface(Matrix(m, s, Repeat(Cycles(m), s)), Matrix(m, s, f.Values),
                               Row(RefValues("interface_call")), Column(RefValues("interface_early")));
    EXPECT_EQ(o.ErrMsg, "");
    // Early 1 is 5 (flag -1, the clamp includes 5), late 25 (flag 1, includes M - 5), a computed curve its finder
    // result, a negative call and an unknown early flag NaN (flag 0), an uncertain call computed: the early
    // riser's 0 lies outside the cycles and becomes the fast estimate's row.
    ExpectClose(o.CP, RefValues("interface_cp"), 1e-6, "CP");
    EXPECT_EQ(o.Flag, RefValues("interface_flag"));
    EXPECT_EQ(o.CP[5], RefValues("small_fastcp")[2]);
}

TEST_F(CrossPoint12, EntryEdgeCases) {
    const TVecD one = ColumnOf("small_curves", 0);
    const std::size_t m = one.size();
    // No samples: empty rows, no text.
    TIfOut none = Interface(Matrix(m, 0, {}), Matrix(m, 0, {}), Row({}), Row({}));
    EXPECT_FALSE(none.Empty);
    EXPECT_TRUE(none.CP.empty() && none.Flag.empty());
    EXPECT_EQ(none.ErrMsg, "");
    // A call or early vector shorter than the samples: the entry's own text, both results empty.
    const TVecD two = Repeat(one, 2);
    struct TShort {
        TVecD Call, Early;
    };
    for (const TShort& c : {TShort{{1}, {0, 0}}, TShort{{1, 1}, {0}}}) {
        const TIfOut o = Interface(Matrix(m, 2, Repeat(Cycles(m), 2)), Matrix(m, 2, two), Row(c.Call), Row(c.Early));
        EXPECT_TRUE(o.Empty);
        EXPECT_EQ(o.ErrMsg, "Matlab error in CpFinder");
    }
    // The early vector decides first: a short call vector is not read for early and late samples.
    const TIfOut fixed = Interface(Matrix(m, 2, Repeat(Cycles(m), 2)), Matrix(m, 2, two), Row({}), Row({1, -1}));
    EXPECT_EQ(fixed.CP, (TVecD{5, static_cast<double>(m) - 5}));
    EXPECT_EQ(fixed.ErrMsg, ""); // no sample reached the finder
    // The debug file holds the six inputs under their names; one that cannot be written is the entry's failure.
    TnTest::TempFolder tmp;
    const std::string file = (tmp.Path() / "cp.mat").string();
    const TIfOut saved = Interface(Matrix(m, 2, Repeat(Cycles(m), 2)), Matrix(m, 2, two), Row({1, 1}), Row({1, -1}), file);
    EXPECT_EQ(saved.CP, fixed.CP);
    for (const char* name : {"Cycle", "Fluor", "Call", "Early", "MaxPossibleSamples", "DebugFileName"}) {
        mxArray* v = mlfLoadVariable(file.c_str(), name);
        ASSERT_NE(v, nullptr) << name;
        mxDestroyArray(v);
    }
    const TIfOut unwritable = Interface(Matrix(m, 2, Repeat(Cycles(m), 2)), Matrix(m, 2, two), Row({1, 1}),
                                        Row({1, -1}), (tmp.Path() / "no" / "such" / "cp.mat").string());
    EXPECT_TRUE(unwritable.Empty);
    EXPECT_EQ(unwritable.ErrMsg, "Matlab error in CpFinder");
    // A finder that places nothing (10 cycles): that sample NaN with the finder's text; the later samples keep
    // their own places (5 for early, M - 5 = 5 for late: flag 1, then -1).
    const TVecD ten(one.begin(), one.begin() + 10);
    const TIfOut shortRun = Interface(Matrix(10, 3, Repeat(Cycles(10), 3)), Matrix(10, 3, Repeat(ten, 3)),
                                      Row({1, 1, 1}), Row({0, 1, -1}));
    ASSERT_EQ(shortRun.CP.size(), 3u);
    EXPECT_TRUE(std::isnan(shortRun.CP[0]));
    EXPECT_EQ(shortRun.CP[1], 5);
    EXPECT_EQ(shortRun.CP[2], 5);
    EXPECT_EQ(shortRun.Flag, (TVecD{0, -1, -1}));
    EXPECT_EQ(shortRun.ErrMsg, "At least 11 cycles of data are required");
}

TEST_F(CrossPoint12, CurvesThatCannotBePlacedEndInTexts) {
    const double nan = std::nan("");
    struct TCase {
        const char* Name;
        std::size_t M;
        TVecD Curve;
    };
    TVecD nanCurve(30, nan), someNan = ColumnOf("small_curves", 0), someInf = ColumnOf("small_curves", 0),
                             infCurve(30, HUGE_VAL);
    someNan[12] = nan;
    someInf[12] = HUGE_VAL;
    const TCase cases[] = {{"flat", 30, TVecD(30, 1000.0)}, {"zeros", 30, TVecD(30, 0.0)},
                           {"all NaN", 30, nanCurve},       {"one NaN", 30, someNan},
                           {"one infinite", 30, someInf},   {"all infinite", 30, infCurve},
                           {"one row", 1, {5.0}},           {"no rows", 0, {}}};
    const std::vector<std::string> texts = {"",
                                            "Matlab error in Cp Finder",
                                            "Matlab error in CpFinder",
                                            "No Fluorescence data",
                                            "At least 11 cycles of data are required"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TIfOut o = Interface(Matrix(c.M, 1, Cycles(c.M)), Matrix(c.M, 1, c.Curve), Row({1}), Row({0}));
        EXPECT_NE(std::find(texts.begin(), texts.end(), o.ErrMsg), texts.end()) << o.ErrMsg;
        if (!o.Empty) {
            ASSERT_EQ(o.CP.size(), 1u);
            EXPECT_TRUE(std::isnan(o.CP[0]) || (o.CP[0] >= 5 && o.CP[0] <= std::max<double>(5, c.M - 5.0)));
        }
        const auto [cp, text] = Find(Matrix(c.M, 1, Cycles(c.M)), Matrix(c.M, 1, c.Curve));
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
        EXPECT_NE(text, "Matlab error in CpFinder");
    }
}

TEST_F(CrossPoint12, FinderChecksAndResultsAgreeWithOctave) {
    const TVecD c = ColumnOf("small_curves", 0);
    struct TCheck {
        const char* Name;
        TVecD Cycle;
        std::size_t M, CycleS;
        std::string Text;
    };
    TVecD oneGap = Cycles(30), twoGaps = Cycles(30), wideGap = Cycles(30);
    for (std::size_t k = 10; k < 30; ++k) oneGap[k] += 1;
    for (std::size_t k = 10; k < 30; ++k) twoGaps[k] += k >= 20 ? 2 : 1;
    for (std::size_t k = 10; k < 30; ++k) wideGap[k] += 2;
    const TCheck checks[] = {
        {"one missing reading", oneGap, 30, 1, ""},
        {"two gaps", twoGaps, 30, 1, "Too much missing fluorescence acquisition data"},
        {"two readings missing in a row", wideGap, 30, 1, "Too much missing fluorescence acquisition data"},
        {"sizes differ", Cycles(30), 30, 2, "Cycle and Fluorescence data matrices must be identically sized"},
        {"10 rows", Cycles(10), 10, 1, "At least 11 cycles of data are required"},
        {"11 rows", Cycles(11), 11, 1, ""},
    };
    for (const TCheck& k : checks) {
        SCOPED_TRACE(k.Name);
        const TVecD fl(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(k.M));
        const auto [cp, text] = Find(Matrix(k.M, k.CycleS, Repeat(k.Cycle, k.CycleS)), Column(fl));
        EXPECT_EQ(text, k.Text);
        EXPECT_EQ(cp.size(), k.Text.empty() ? 1u : 0u);
    }
    EXPECT_EQ(Find(Matrix(0, 0, {}), Matrix(0, 0, {})).second, "No Fluorescence data");
    // Cycles that never advance pass the checks and fail in a line fit: the bare trap text with the points as they
    // stood; the entry passes the finder's text on.
    const auto [stood, trapped] = Find(Column(TVecD(30, 1.0)), Column(c));
    EXPECT_EQ(trapped, "Matlab error in Cp Finder");
    EXPECT_EQ(stood.size(), 1u);
    const TIfOut viaEntry = Interface(Column(TVecD(30, 1.0)), Column(c), Row({1}), Row({0}));
    EXPECT_EQ(viaEntry.ErrMsg, "Matlab error in Cp Finder");
    EXPECT_EQ(viaEntry.CP.size(), 1u);
    // Several curves at once and each alone (each alone is scaled to its own maximum: the rising curves count
    // as saturated and keep their parabola's fractional crossing point).
    const auto& sc = Ref().at("small_curves");
    ExpectClose(Find(Matrix(30, 4, Repeat(Cycles(30), 4)), Matrix(30, 4, sc.Values)).first, RefValues("small_cp"),
                1e-6, "together");
    for (std::size_t j = 0; j < 4; ++j) {
        const auto [cp, text] = Find(Column(Cycles(30)), Column(ColumnOf("small_curves", j)));
        EXPECT_EQ(text, "");
        ExpectClose(cp, {RefValues("small_cp_each")[j]}, 1e-6, "alone " + std::to_string(j));
    }
    const auto [cp1, t1] = Find(Column(Cycles(30)), Column(ColumnOf("small_curves", 0)));
    EXPECT_NE(cp1[0], std::floor(cp1[0]));
    ExpectClose(Find(Column(Cycles(24)), Column(RefValues("short_curve"))).first, RefValues("short_cp"), 1e-6, "24");
}

TEST_F(CrossPoint12, SplineMethodAndFastEstimateAgreeWithOctave) {
    // The spline method, both starts of "Calc1" and a "Calc2" start.
    const TVecD y = RefValues("objective_y");
    auto spline = [&](const char* which, mxArray* special, mxArray* start) {
        mxArray* w = mxCreateString(which);
        mxArray* x = Column(Cycles(30));
        mxArray* yy = Column(y);
        mxArray* r = Lib->Get<TSpline>("mlfSplineCalc")(w, x, yy, special, start);
        const double v = mxGetScalar(r);
        for (mxArray* a : {w, x, yy, r, special, start}) mxDestroyArray(a);
        return v;
    };
    ExpectClose({spline("Calc1", mlfScalar(1), mclCreateEmptyArray())}, RefValues("spline_calc1"), 1e-6, "calc1");
    ExpectClose({spline("Calc1", mlfScalar(0), mclCreateEmptyArray())}, RefValues("spline_calc1_diffusion"), 1e-6,
                "calc1 diffusion");
    ExpectClose({spline("Calc2", mclCreateEmptyArray(), mlfScalar(16))}, RefValues("spline_calc2"), 1e-6, "calc2");
    // The fast estimate: rows of the largest second difference, a straight line's first interior row, a kink's
    // row, too few rows empty.
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(Fast(Column(ColumnOf("small_curves", j))), (TVecD{RefValues("small_fastcp")[j]}));
    EXPECT_EQ(Fast(Column(RefValues("short_curve"))), RefValues("short_fastcp"));
    TVecD line(30), kink(30);
    for (std::size_t k = 0; k < 30; ++k) {
        line[k] = 3.0 * static_cast<double>(k);
        kink[k] = std::fabs(static_cast<double>(k + 1) - 20);
    }
    EXPECT_EQ(Fast(Column(line)), (TVecD{2}));
    EXPECT_EQ(Fast(Column(kink)), (TVecD{20}));
    EXPECT_TRUE(Fast(Column({1, 2})).empty());
}

// The public amplification plates through the analysis' two libraries: detector calls, then crossing points.
TEST_F(CrossPoint12, PublicPlatesAreCalledAndPlaced) {
    TnTest::TAlgorithmLibrary amp("AmpDetector13");
    struct TCase {
        const char* File;
        double MaxSd;
    };
    const TCase cases[] = {{"C316.amp.tsv", 0.15}, {"C317.amp.tsv", 0.15}, {"VIMCFX96_60.tsv", 0.3},
                           {"VIMCFX96_69.tsv", 0.3}};
    for (const TCase& c : cases) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + c.File);
        SCOPED_TRACE(c.File);
        const TnTest::TPlateCurves plate = TnTest::ReadPlateCurves(file);
        ASSERT_FALSE(plate.Curves.empty());
        const std::size_t m = plate.Curves[0].size(), s = plate.Curves.size();
        TVecD all;
        for (const auto& curve : plate.Curves) all.insert(all.end(), curve.begin(), curve.end());
        TVecD call, early;
        for (bool high : {false, true}) {
            mxArray *score = nullptr, *e = nullptr, *cert = nullptr, *flag = nullptr, *err = nullptr;
            mxArray* ins[7] = {Column(Cycles(m)), Matrix(m, s, all), mxCreateString("TN 1.2"), mlfScalar(0),
                               mlfScalar(96), mlfScalar(high ? 1 : 0), mxCreateString("")};
            mxArray* cl = amp.Get<TPcr>("mlfPCRDetector_Interface")(&score, &e, &cert, &flag, &err, ins[0], ins[1],
                                                                    ins[2], ins[3], ins[4], ins[5], ins[6]);
            EXPECT_EQ(Text(err), "");
            const TVecD calls = Values(cl);
            for (std::size_t w = 0; w < s; ++w) EXPECT_NE(calls[w], -1) << plate.Wells[w] << " high " << high;
            if (!high) {
                call = calls;
                early = Values(e);
            }
            for (mxArray* a : {cl, score, e, cert, flag, err}) mxDestroyArray(a);
            for (mxArray* a : ins) mxDestroyArray(a);
        }
        const TIfOut o = Interface(Matrix(m, s, Repeat(Cycles(m), s)), Matrix(m, s, all), Row(call), Row(early));
        EXPECT_EQ(o.ErrMsg, "");
        ASSERT_EQ(o.CP.size(), s);
        for (std::size_t w = 0; w < s; ++w) EXPECT_EQ(o.Flag[w], 0) << plate.Wells[w];
        EXPECT_LE(Sd(o.CP), c.MaxSd);
        RecordProperty(std::string(c.File) + " SD", std::to_string(Sd(o.CP)));
        // A curve moved log2(10) cycles later crosses that much later.
        const double shift = std::log2(10.0);
        for (std::size_t w = 0; w < s; w += 11) {
            const TVecD moved = TnTest::ShiftedLater(plate.Curves[w], shift);
            const TIfOut mo = Interface(Column(Cycles(m)), Column(moved), Row({1}), Row({0}));
            ASSERT_EQ(mo.CP.size(), 1u);
            EXPECT_NEAR(mo.CP[0] - o.CP[w], shift, 0.15) << plate.Wells[w];
        }
    }
}

// The wells of a plate shared among the cores give the bits one core gives, through the crossing-point entry and
// the amplification detector (whose undecided curves go to the finder): results, texts, the last error and the
// warning state left behind; also with one well whose cycles are numbered from 1001 (its spline's plateau start
// lies beyond the readings: its finder traps a run-time error, whose text stays the last error as when the wells
// are taken in turn). Weak curves are added to the public plate
// so that the detector leaves some undecided.
TEST_F(CrossPoint12, APlateSharedAmongCoresGivesTheBitsOfOneCore) {
    TnTest::TAlgorithmLibrary amp("AmpDetector13");
    struct TCase {
        const char* File;
        int FailingWell; // -1: none
    };
    const TCase cases[] = {{"C316.amp.tsv", -1}, {"C317.amp.tsv", 23}, {"VIMCFX96_69.tsv", 50}};
    RecordProperty("cores", TnTest::UsableCores());
    const auto bits = [](const TVecD& v) {
        std::vector<unsigned long long> b(v.size());
        if (!v.empty()) std::memcpy(b.data(), v.data(), v.size() * sizeof(double));
        return b;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " failing well " + std::to_string(c.FailingWell));
        TnTest::TPlateCurves plate =
            TnTest::ReadPlateCurves(TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + c.File));
        const std::size_t m = plate.Curves[0].size();
        for (std::size_t k = 0; k < 24; ++k) {
            TVecD weak(m);
            for (std::size_t i = 0; i < m; ++i) {
                const double n = std::pow(1.8, static_cast<double>(i) - 20 - static_cast<double>(k % 8));
                weak[i] = 1000 + (5 + 3 * static_cast<double>(k)) * n / (1 + n) + 2 * std::sin(1.7 * static_cast<double>(i * (k + 1)));
            }
            plate.Curves.push_back(weak);
        }
        const std::size_t s = plate.Curves.size();
        TVecD all, cycles;
        for (std::size_t w = 0; w < s; ++w) {
            all.insert(all.end(), plate.Curves[w].begin(), plate.Curves[w].end());
            const TVecD cyc = Cycles(m, static_cast<int>(w) == c.FailingWell ? 1001 : 1);
            cycles.insert(cycles.end(), cyc.begin(), cyc.end());
        }
        struct TOut {
            std::vector<unsigned long long> CP, Flag, Call, Score, Early;
            std::string Text, DetectorText, LastError;
            int Warnings;
        };
        const auto run = [&] {
            TOut o;
            TnTest::SetLastError("before the entries");
            mlfWarningState("on");
            mxArray *score = nullptr, *e = nullptr, *cert = nullptr, *flag = nullptr, *err = nullptr;
            mxArray* ins[7] = {Column(Cycles(m)), Matrix(m, s, all), mxCreateString("TN 1.2"), mlfScalar(0),
                               mlfScalar(384), mlfScalar(1), mxCreateString("")};
            mxArray* cl = amp.Get<TPcr>("mlfPCRDetector_Interface")(&score, &e, &cert, &flag, &err, ins[0], ins[1],
                                                                    ins[2], ins[3], ins[4], ins[5], ins[6]);
            o.Call = bits(Values(cl));
            o.Score = bits(Values(score));
            o.Early = bits(Values(e));
            o.DetectorText = Text(err);
            for (mxArray* a : {cl, score, e, cert, flag, err}) mxDestroyArray(a);
            for (mxArray* a : ins) mxDestroyArray(a);
            const TIfOut f = Interface(Matrix(m, s, cycles), Matrix(m, s, all), Row(TVecD(s, 1.0)), Row(TVecD(s, 0.0)));
            o.CP = bits(f.CP);
            o.Flag = bits(f.Flag);
            o.Text = f.ErrMsg;
            o.LastError = mlfLasterr();
            o.Warnings = mclWarningsOn();
            return o;
        };
        const TOut one = TnTest::OnOneCore(run);
        const TOut many = run();
        ASSERT_EQ(one.CP.size(), s);
        if (c.FailingWell >= 0) {
            EXPECT_EQ(one.LastError, "Index exceeds matrix dimensions.");
        }
        EXPECT_EQ(many.CP, one.CP);
        EXPECT_EQ(many.Flag, one.Flag);
        EXPECT_EQ(many.Call, one.Call);
        EXPECT_EQ(many.Score, one.Score);
        EXPECT_EQ(many.Early, one.Early);
        EXPECT_EQ(many.Text, one.Text);
        EXPECT_EQ(many.DetectorText, one.DetectorText);
        EXPECT_EQ(many.LastError, one.LastError);
        EXPECT_EQ(many.Warnings, one.Warnings);
    }
}

} // namespace CrossPoint12Tests

namespace CrossPoint12Tests {

// A flat control: a straight drift on a 5,000 baseline with readings scattered evenly within +-scatter.
TVecD FlatControl(std::size_t m, double drift, double scatter, unsigned seed) {
    TVecD f(m);
    unsigned s = seed * 2654435761u + 12345u;
    for (std::size_t i = 0; i < m; ++i) {
        s = s * 1103515245u + 12345u;
        const double u = static_cast<double>((s >> 8) & 0xFFFF) / 32767.5 - 1.0;
        f[i] = 5000 + drift * static_cast<double>(i) / static_cast<double>(m - 1) + scatter * u;
    }
    return f;
}

// The library's finder, which the entry runs one curve at a time, finds no crossing point on a flat control,
// alone or with an amplified plate; the analysis's detector calls it negative and the entry leaves it undefined;
// the amplified wells keep their crossing points.
TEST_F(CrossPoint12, FlatControlIsNegativeAloneAndWithItsPlate) {
    TnTest::TAlgorithmLibrary amp("AmpDetector13");
    const TnTest::TPlateCurves plate =
        TnTest::ReadPlateCurves(TnTest::PublicDataPath(__FILE__, "public-curves/VIMCFX96_60.tsv"));
    ASSERT_EQ(plate.Curves.size(), 96u);
    const std::size_t m = plate.Curves[0].size(), s = plate.Curves.size();
    TVecD amplified;
    for (const auto& curve : plate.Curves) amplified.insert(amplified.end(), curve.begin(), curve.end());
    const auto detector = [&](const TVecD& curves, std::size_t n) {
        mxArray *score = nullptr, *e = nullptr, *cert = nullptr, *flag = nullptr, *err = nullptr;
        mxArray* ins[7] = {Column(Cycles(m)), Matrix(m, n, curves), mxCreateString("TN 1.2"), mlfScalar(0),
                           mlfScalar(96), mlfScalar(1), mxCreateString("")};
        mxArray* cl = amp.Get<TPcr>("mlfPCRDetector_Interface")(&score, &e, &cert, &flag, &err, ins[0], ins[1], ins[2],
                                                                ins[3], ins[4], ins[5], ins[6]);
        std::pair<TVecD, TVecD> r{Values(cl), Values(e)};
        for (mxArray* a : {cl, score, e, cert, flag, err}) mxDestroyArray(a);
        for (mxArray* a : ins) mxDestroyArray(a);
        return r;
    };
    const auto [plateCP, plateText] = Find(Matrix(m, s, Repeat(Cycles(m), s)), Matrix(m, s, amplified));
    ASSERT_EQ(plateText, "");
    const auto [plateCall, plateEarly] = detector(amplified, s);
    const TIfOut plateEntry =
        Interface(Matrix(m, s, Repeat(Cycles(m), s)), Matrix(m, s, amplified), Row(plateCall), Row(plateEarly));
    struct TCase {
        double Drift, Scatter;
        unsigned Seed;
    };
    const TCase cases[] = {{140, 20, 11}, {140, 40, 12}, {-140, 30, 13}, {140, 10, 14}, {60, 25, 15}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("drift " + std::to_string(c.Drift) + " scatter " + std::to_string(c.Scatter));
        const TVecD flat = FlatControl(m, c.Drift, c.Scatter, c.Seed);
        TVecD all = amplified;
        all.insert(all.end(), flat.begin(), flat.end());
        const auto [alone, aloneText] = Find(Column(Cycles(m)), Column(flat));
        EXPECT_EQ(aloneText, "");
        EXPECT_EQ(alone, TVecD{0});
        const auto [with, withText] = Find(Matrix(m, s + 1, Repeat(Cycles(m), s + 1)), Matrix(m, s + 1, all));
        EXPECT_EQ(withText, "");
        ASSERT_EQ(with.size(), s + 1);
        EXPECT_EQ(with[s], 0);
        for (std::size_t w = 0; w < s; ++w) EXPECT_NEAR(with[w], plateCP[w], 1e-9) << plate.Wells[w];
        // Through the analysis: the detector's negative call, alone and with the plate; the entry then leaves the
        // control without a crossing point and places the amplified wells as without it.
        const auto [call, early] = detector(all, s + 1);
        const auto [aloneCall, aloneEarly] = detector(flat, 1);
        ASSERT_EQ(call.size(), s + 1);
        EXPECT_EQ(call[s], -1);
        EXPECT_EQ(aloneCall, TVecD{-1});
        const TIfOut o = Interface(Matrix(m, s + 1, Repeat(Cycles(m), s + 1)), Matrix(m, s + 1, all), Row(call),
                                   Row(early));
        ASSERT_EQ(o.CP.size(), s + 1);
        EXPECT_TRUE(std::isnan(o.CP[s]));
        EXPECT_EQ(o.Flag[s], 0);
        for (std::size_t w = 0; w < s; ++w) EXPECT_EQ(o.CP[w], plateEntry.CP[w]) << plate.Wells[w];
    }
}

} // namespace CrossPoint12Tests

namespace CrossPoint12Tests {

using TPlateFinder = mxArray* (*)(mxArray**, mxArray*, mxArray*);

// The plate finders: this library's and the melt-analysis library's, on cycles 1 .. m of every well.
struct TPlateFinders {
    mutable TnTest::TAlgorithmLibrary Melt{"ScanCore1"};
    std::pair<TVecD, std::string> Run(TnTest::TAlgorithmLibrary& lib, const char* entry, const TVecD& all,
                                      std::size_t m) const {
        const std::size_t s = all.size() / m;
        mxArray* err = nullptr;
        mxArray* cycle = Matrix(m, s, Repeat(Cycles(m), s));
        mxArray* fluor = Matrix(m, s, all);
        mxArray* cp = lib.Get<TPlateFinder>(entry)(&err, cycle, fluor);
        std::pair<TVecD, std::string> r{Values(cp), Text(err)};
        for (mxArray* a : {cp, err, cycle, fluor}) mxDestroyArray(a);
        return r;
    }
};

// The detector's calls and Early of a plate (high-confidence mode, as the analysis's default).
std::pair<TVecD, TVecD> DetectorCalls(TnTest::TAlgorithmLibrary& amp, const TVecD& all, std::size_t m) {
    const std::size_t s = all.size() / m;
    mxArray *score = nullptr, *e = nullptr, *cert = nullptr, *flag = nullptr, *err = nullptr;
    mxArray* ins[7] = {Column(Cycles(m)), Matrix(m, s, all), mxCreateString("TN 1.2"), mlfScalar(0),
                       mlfScalar(384), mlfScalar(1), mxCreateString("")};
    mxArray* cl = amp.Get<TPcr>("mlfPCRDetector_Interface")(&score, &e, &cert, &flag, &err, ins[0], ins[1], ins[2],
                                                            ins[3], ins[4], ins[5], ins[6]);
    std::pair<TVecD, TVecD> r{Values(cl), Values(e)};
    for (mxArray* a : {cl, score, e, cert, flag, err}) mxDestroyArray(a);
    for (mxArray* a : ins) mxDestroyArray(a);
    return r;
}

std::size_t ChangedOthers(const TVecD& clean, const TVecD& broken, std::size_t well) {
    std::size_t n = 0;
    for (std::size_t w = 0; w < clean.size(); ++w)
        if (w != well && (w >= broken.size() || !TnTest::SameBits(clean[w], broken[w]))) ++n;
    return n;
}

// One well of a public plate of 384 broken at a time, in each way: both plate finders and the entry (with the
// detector's calls of the broken plate) succeed without a text, give every other well the bits of the clean
// plate, and give the broken well no crossing point (0 from the finders, undefined from the entry); a spike the
// finders take out, so that the well keeps its own point there.
TEST_F(CrossPoint12, OneBrokenWellChangesNoOtherCrossingPointAndGetsNone) {
    TnTest::TAlgorithmLibrary amp("AmpDetector13");
    const TPlateFinders finders;
    const TnTest::TPlateCurves plate = TnTest::PublicPlate384(__FILE__);
    ASSERT_EQ(plate.Curves.size(), 384u);
    const std::size_t m = plate.Curves[0].size(), s = plate.Curves.size();
    const TVecD all = TnTest::ByColumns(plate.Curves);
    const auto [cleanOwn, ownText] = finders.Run(*Lib, "mlfCPFinder", all, m);
    const auto [cleanMelt, meltText] = finders.Run(finders.Melt, "mlfCPFinder2", all, m);
    ASSERT_EQ(ownText, "");
    ASSERT_EQ(meltText, "");
    const auto [call, early] = DetectorCalls(amp, all, m);
    const TIfOut cleanEntry = Interface(Matrix(m, s, Repeat(Cycles(m), s)), Matrix(m, s, all), Row(call), Row(early));
    ASSERT_EQ(cleanEntry.ErrMsg, "");
    for (std::size_t w = 0; w < s; ++w) ASSERT_GT(cleanOwn[w], 10) << plate.Wells[w];
    for (TnTest::TBreak b : TnTest::AllBreaks())
        for (std::size_t well : TnTest::WellsToBreak(s)) {
            SCOPED_TRACE(TnTest::BreakName(b) + " in " + plate.Wells[well]);
            std::vector<std::vector<double>> curves = plate.Curves;
            curves[well] = TnTest::Broken(curves[well], b);
            const TVecD broken = TnTest::ByColumns(curves);
            for (int lib = 0; lib < 2; ++lib) {
                const auto [cp, text] = lib == 0 ? finders.Run(*Lib, "mlfCPFinder", broken, m)
                                                 : finders.Run(finders.Melt, "mlfCPFinder2", broken, m);
                SCOPED_TRACE(lib == 0 ? "CPFinder" : "CPFinder2");
                EXPECT_EQ(text, "");
                ASSERT_EQ(cp.size(), s);
                EXPECT_EQ(ChangedOthers(lib == 0 ? cleanOwn : cleanMelt, cp, well), 0u);
                // The finders take an isolated spike out of its curve (the entry and the detector still mark
                // the well): the point is the one the curve has without it.
                if (b == TnTest::TBreak::Spike || b == TnTest::TBreak::Huge)
                    EXPECT_NEAR(cp[well], cleanOwn[well], 0.25);
                else
                    EXPECT_EQ(cp[well], 0);
            }
            const auto [bc, be] = DetectorCalls(amp, broken, m);
            const TIfOut o = Interface(Matrix(m, s, Repeat(Cycles(m), s)), Matrix(m, s, broken), Row(bc), Row(be));
            EXPECT_EQ(o.ErrMsg, "");
            ASSERT_EQ(o.CP.size(), s);
            EXPECT_EQ(ChangedOthers(cleanEntry.CP, o.CP, well), 0u);
            EXPECT_EQ(ChangedOthers(cleanEntry.Flag, o.Flag, well), 0u);
            EXPECT_TRUE(std::isnan(o.CP[well])) << o.CP[well];
            EXPECT_EQ(o.Flag[well], 0);
            // Handed to the entry as undecided, the broken well still gets no plausible point.
            TVecD undecided = call;
            undecided[well] = 0;
            const TIfOut u =
                Interface(Matrix(m, s, Repeat(Cycles(m), s)), Matrix(m, s, broken), Row(undecided), Row(early));
            EXPECT_TRUE(std::isnan(u.CP[well])) << u.CP[well];
        }
}

// Low-noise flat controls (a 5,000-unit baseline drifting 120 to 230 units along five courses, or falling 150,
// with noise of 2 to 6 units) get no crossing point from either plate finder, alone or among the public plate's
// wells, whose points they leave as they were; and every public well gets the same point alone as on its plate.
TEST_F(CrossPoint12, LowNoiseFlatControlsGetNoCrossingPointAloneOrOnThePlate) {
    const TPlateFinders finders;
    const TnTest::TPlateCurves plate = TnTest::PublicPlate384(__FILE__);
    const std::size_t m = plate.Curves[0].size(), s = plate.Curves.size();
    std::vector<std::vector<double>> controls;
    unsigned seed = 100;
    for (double noise : {2.0, 4.0, 6.0})
        for (int course = 0; course < 5; ++course)
            for (double drift : {120.0, 230.0, -150.0}) controls.push_back(TnTest::FlatDrift(m, drift, course, noise, seed++));
    std::vector<std::vector<double>> with = plate.Curves;
    with.insert(with.end(), controls.begin(), controls.end());
    for (int lib = 0; lib < 2; ++lib) {
        TnTest::TAlgorithmLibrary& l = lib == 0 ? *Lib : finders.Melt;
        const char* entry = lib == 0 ? "mlfCPFinder" : "mlfCPFinder2";
        SCOPED_TRACE(entry);
        const auto [clean, cleanText] = finders.Run(l, entry, TnTest::ByColumns(plate.Curves), m);
        const auto [cp, text] = finders.Run(l, entry, TnTest::ByColumns(with), m);
        EXPECT_EQ(text, "");
        ASSERT_EQ(cp.size(), with.size());
        EXPECT_EQ(ChangedOthers(clean, TVecD(cp.begin(), cp.begin() + static_cast<long>(s)), s), 0u);
        for (std::size_t k = 0; k < controls.size(); ++k) {
            EXPECT_EQ(cp[s + k], 0) << "control " << k;
            EXPECT_EQ(finders.Run(l, entry, controls[k], m).first, TVecD{0}) << "control " << k;
            const TVecD spiked = TnTest::Broken(controls[k], TnTest::TBreak::Spike);
            EXPECT_EQ(finders.Run(l, entry, spiked, m).first, TVecD{0}) << "spiked control " << k;
        }
        for (std::size_t w = 0; w < s; ++w)
            EXPECT_TRUE(TnTest::SameBits(finders.Run(l, entry, plate.Curves[w], m).first.at(0), clean[w]))
                << plate.Wells[w];
    }
}

// A plate of 3, 5 or 10 cycles: both plate finders and the entry answer with the user's text and place nothing.
TEST_F(CrossPoint12, ShortPlatesGetTheUsersTextAndNoCrossingPoint) {
    const TPlateFinders finders;
    const TnTest::TPlateCurves plate = TnTest::PublicPlate384(__FILE__);
    const std::size_t s = plate.Curves.size();
    for (std::size_t m : {3u, 5u, 10u}) {
        SCOPED_TRACE(std::to_string(m) + " cycles");
        TVecD run;
        for (const auto& c : plate.Curves) run.insert(run.end(), c.begin(), c.begin() + static_cast<long>(m));
        for (int lib = 0; lib < 2; ++lib) {
            const auto [cp, text] = lib == 0 ? finders.Run(*Lib, "mlfCPFinder", run, m)
                                             : finders.Run(finders.Melt, "mlfCPFinder2", run, m);
            EXPECT_EQ(text, "At least 11 cycles of data are required");
            EXPECT_TRUE(cp.empty());
        }
        const TIfOut o = Interface(Matrix(m, s, Repeat(Cycles(m), s)), Matrix(m, s, run), Row(TVecD(s, 1.0)),
                                   Row(TVecD(s, 0.0)));
        EXPECT_EQ(o.ErrMsg, "At least 11 cycles of data are required");
        ASSERT_EQ(o.CP.size(), s);
        for (std::size_t w = 0; w < s; ++w) EXPECT_TRUE(std::isnan(o.CP[w])) << plate.Wells[w] << " " << o.CP[w];
    }
}

} // namespace CrossPoint12Tests
