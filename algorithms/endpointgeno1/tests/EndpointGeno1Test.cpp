// libEndpointGeno1.so loaded by file name, as the endpoint genotyping analysis loads it: exports and count
// texts (local routines included); the angular sweep with both pickers, the three-class line search, the
// negative cutoff, the class assignment and the standards check against GNU Octave's transcription
// (tests/data/endpoint_reference.txt); the pickers', sweeps', cluster-direction and class-assignment cases;
// the entry's split, Baseline and MaxPossibleSamples without effect, error 6275 and the debug file; and made
// runs of both chemistries whose samples must land in their generating clusters or among the negatives.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/BrokenWells.h"
#include "platform/testsupport/GenotypeRuns.h"
#include "platform/testsupport/MxArrays.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace EndpointGeno1Tests {

using TVec = std::vector<double>;
using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                            mxArray*);
using TClass = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                            mxArray*);
using TModes = mxArray* (*)(mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);

constexpr double Pi = 3.141592653589793;

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "endpoint_reference.txt"));
    return refs;
}
const TVec& RefValues(const std::string& name) {
    return Ref().at(name).Values;
}

// Arrays made for one call, destroyed together.
struct TArrays : TnTest::TMxArrays {
    mxArray* Ref(const std::string& name) {
        const auto& r = EndpointGeno1Tests::Ref().at(name);
        mxArray* a = mxCreateNumericArray(r.Dims.size(), r.Dims.data(), mxDOUBLE_CLASS, mxREAL);
        if (!r.Values.empty()) std::memcpy(mxGetPr(a), r.Values.data(), r.Values.size() * sizeof(double));
        return Keep(a);
    }
    // A character matrix of the rows, padded with blanks to one width.
    mxArray* Names(const std::vector<std::string>& rows) {
        std::vector<const char*> p;
        for (const auto& r : rows)
            p.push_back(r.c_str());
        return Keep(mxCreateCharMatrixFromStrings(rows.size(), p.data()));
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
std::string CodesText(const TVec& v) {
    std::string s;
    for (double c : v)
        s.push_back(static_cast<char>(c));
    return s;
}

void ExpectClose(const TVec& got, const TVec& want, double rel, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << what << " element " << i;
        else
            EXPECT_NEAR(got[i], want[i], rel * std::max(1.0, std::fabs(want[i]))) << what << " element " << i;
    }
}

// Made runs: clusters at chosen angles, negatives near the origin (the shared test aid).
using TCluster = TnTest::TGenotypeCluster;
using TRun = TnTest::TGenotypeRun;
using TnTest::MakeGenotypeRun;
double Jitter(int k, double a) {
    return TnTest::GenotypeJitter(k, a);
}
TRun MakeRun(const std::vector<TCluster>& clusters, int negatives, double angleSpread = 2.5,
             double radialSpread = 0.1) {
    return MakeGenotypeRun(clusters, negatives, angleSpread, radialSpread);
}

struct TGenotype {
    TVec Call, Score;
    std::string ErrMsg;
};

class EndpointGeno1 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>("EndpointGeno1"); }
    static void TearDownTestSuite() { Lib.reset(); }
    void SetUp() override {
        Live = mclLiveArrayCount();
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        mlfRestorePreviousContext(0, 0);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    static TGenotype Take(mxArray* call, mxArray* score, mxArray* err) {
        TGenotype g{Values(call), Values(score), Text(err)};
        if (call && mxIsEmpty(call)) g.Call.clear();
        mxDestroyArray(call);
        mxDestroyArray(score);
        mxDestroyArray(err);
        return g;
    }
    // The entry on a 2 x K matrix of the channels.
    static TGenotype Genotype(TArrays& a, mxArray* flors, mxArray* baseline, double chemistry,
                              mxArray* stdClass, mxArray* names, double maxSamples = 384,
                              mxArray* debug = nullptr) {
        mxArray* score = nullptr;
        mxArray* err = nullptr;
        mxArray* call = Lib->Get<TEntry>("mlfEndPointGenotyping_Interface")(
            &score, &err, flors, baseline, a.Num(chemistry), stdClass, names, a.Num(maxSamples),
            debug ? debug : a.Str(""));
        return Take(call, score, err);
    }
    static TGenotype GenotypeRun(const TRun& run, double chemistry, TVec stdClass = {},
                                 std::vector<std::string> names = {}) {
        TArrays a;
        const std::size_t K = run.X.size();
        TVec flors(2 * K), base(2 * K, 0.0);
        for (std::size_t k = 0; k < K; ++k) {
            flors[2 * k] = run.X[k];
            flors[2 * k + 1] = run.Y[k];
        }
        if (stdClass.empty()) stdClass.assign(K, 0.0);
        if (names.empty())
            for (std::size_t k = 0; k < K; ++k)
                names.push_back("S" + std::to_string(k + 1));
        return Genotype(a, a.Matrix(2, K, flors), a.Matrix(2, K, base), chemistry, a.Column(stdClass),
                        a.Names(names));
    }
    static TGenotype Classify(TArrays& a, const TVec& x, const TVec& y, const TVec& stdClass, mxArray* names,
                              double chemistry) {
        mxArray* score = nullptr;
        mxArray* err = nullptr;
        mxArray* zeros = a.Column(TVec(x.size(), 0.0));
        mxArray* call =
            Lib->Get<TEntry>("mlfEPDataClassify")(&score, &err, a.Column(x), zeros, a.Column(y), zeros,
                                                  a.Column(stdClass), names, a.Num(chemistry));
        return Take(call, score, err);
    }
    static TGenotype ClassFromLine(const TVec& lines, const TVec& x, const TVec& y, double negCutoff,
                                   const TVec& r, double doUnknowns, double unknownCutoff) {
        TArrays a;
        mxArray* score = nullptr;
        mxArray* call = Lib->Get<TClass>("mlfEPCalcClassFromLine")(
            &score, a.Matrix(lines.size() / 2, 2, lines), a.Column(x), a.Column(y), a.Num(negCutoff),
            a.Column(r), a.Column(TVec(x.size(), 0.0)), a.Num(doUnknowns), a.Num(unknownCutoff));
        return Take(call, score, nullptr);
    }
    static TVec FindModes(const TVec& theta, const TVec& r, double cutoff, double xRange, double yRange,
                          double chemistry) {
        TArrays a;
        mxArray* lines = Lib->Get<TModes>("mlfEPFindModes")(a.Column(theta), a.Column(r), a.Num(cutoff),
                                                            a.Num(xRange), a.Num(yRange), a.Num(chemistry));
        const TVec v = Values(lines);
        mxDestroyArray(lines);
        return v;
    }
    // A local routine by feval through its routine's table; the outputs come back as values.
    static std::vector<TVec> Local(const char* routine, const char* local, int nlhs,
                                   std::vector<mxArray*> in) {
        const mlfFunctionTableEntry* e = mclFindLocalRoutine(routine, local);
        EXPECT_NE(e, nullptr) << routine << "/" << local;
        std::vector<mxArray*> out(static_cast<std::size_t>(nlhs), nullptr);
        e->function(nlhs, out.data(), static_cast<int>(in.size()), in.data());
        std::vector<TVec> r;
        for (mxArray* o : out) {
            if (o && mxIsChar(o)) {
                const std::string t = Text(o);
                r.emplace_back(t.begin(), t.end());
            } else {
                r.push_back(Values(o));
            }
            mxDestroyArray(o);
        }
        return r;
    }
    struct TSweepOut {
        double ModeSeparation;
        TVec MaxLoc;
        double XCut, YCut;
        TVec Sweep, Edges;
        double MinAngle, MaxAngle, Wid;
    };
    static TSweepOut Sweep(const TVec& theta, const TVec& r, double mode) {
        TArrays a;
        const auto o = Local("EPFindModes", "CalcSweep", 9,
                             {a.Column(theta), a.Column(r), a.Num(180), a.Num(3), a.Num(mode)});
        const auto one = [](const TVec& v) { return v.empty() ? std::nan("") : v[0]; };
        return {one(o[0]), o[1], one(o[2]), one(o[3]), o[4], o[5], one(o[6]), one(o[7]), one(o[8])};
    }
    static TVec Picker(const char* which, const TVec& x, double l) {
        TArrays a;
        return Local("EPFindModes", which, 2, {a.Column(x), a.Num(l)})[1];
    }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    long Live = 0;
};

// Slopes of a Lines result (3 x 2 by columns): the first column.
TVec Slopes(const TVec& lines) {
    return {lines[0], lines[1], lines[2]};
}

TEST_F(EndpointGeno1, ExportsAndCountTextsOfEntriesAndLocalRoutines) {
    for (const char* name :
         {"EndpointGeno1Initialize", "EndpointGeno1Terminate", "mlfEndPointGenotyping_Interface",
          "mlxEndPointGenotyping_Interface", "mlfEPDataClassify", "mlxEPDataClassify",
          "mlfEPCalcClassFromLine", "mlxEPCalcClassFromLine", "mlfEPFindModes", "mlxEPFindModes"})
        EXPECT_TRUE(Lib->Has(name)) << name;
    for (const char* name : {"mlfCalcSweep", "mlxFindLines", "mlfCheckStandards"})
        EXPECT_FALSE(Lib->Has(name)) << name;
    struct TCase {
        const char* Routine;
        const char* Local;
        int Nlhs, Nrhs;
        const char* Text;
    };
    const auto text = [](const std::string& file, const std::string& name, int line, const char* what,
                         int n) {
        return "Run-time Error: File: " + file + " Line: " + std::to_string(line) +
               " Column: 1 The function \"" + name + "\" was called with more than the declared number of " +
               what + " (" + std::to_string(n) + ").";
    };
    struct TLocalCase {
        const char* Routine;
        const char* Local;
        int Line, NIn, NOut;
    };
    const TLocalCase locals[] = {
        {"EPFindModes", "CheckTwoPeak", 86, 6, 2},      {"EPFindModes", "FindLines", 132, 4, 2},
        {"EPFindModes", "CalcSweep", 227, 5, 9},        {"EPFindModes", "localMinA", 307, 2, 2},
        {"EPFindModes", "localMinB", 343, 2, 2},        {"EPDataClassify", "CheckStandards", 52, 3, 2},
        {"EPDataClassify", "CreateErrorMsg", 94, 3, 1}, {"EPDataClassify", "EPFindNegCutoff", 106, 1, 1},
    };
    std::vector<mxArray*> out(12, nullptr), in(12, nullptr);
    for (const TLocalCase& c : locals) {
        const mlfFunctionTableEntry* e = mclFindLocalRoutine(c.Routine, c.Local);
        ASSERT_NE(e, nullptr) << c.Local;
        const std::string file = std::string(c.Routine) + "/" + c.Local;
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { e->function(c.NOut + 1, out.data(), 0, in.data()); }),
                  text(file, c.Local, c.Line, "outputs", c.NOut));
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { e->function(1, out.data(), c.NIn + 1, in.data()); }),
                  text(file, c.Local, c.Line, "inputs", c.NIn));
    }
    const TLocalCase entries[] = {{"EndPointGenotyping_Interface", nullptr, 1, 7, 3},
                                  {"EPDataClassify", nullptr, 1, 7, 3},
                                  {"EPCalcClassFromLine", nullptr, 1, 8, 2},
                                  {"EPFindModes", nullptr, 1, 6, 1}};
    for (const TLocalCase& c : entries) {
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>(
                      [&] { mclFeval(c.Routine, c.NOut + 1, out.data(), 0, in.data()); }),
                  text(c.Routine, c.Routine, 1, "outputs", c.NOut));
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>(
                      [&] { mclFeval(c.Routine, 1, out.data(), c.NIn + 1, in.data()); }),
                  text(c.Routine, c.Routine, 1, "inputs", c.NIn));
    }
}

// ---- against the Octave transcription

TEST_F(EndpointGeno1, SweepsOfAMadeRunMatchTheTranscriptionInBothModes) {
    TArrays a;
    const TVec theta = RefValues("run_Theta"), r = RefValues("run_R");
    const double cutoff = Local("EPDataClassify", "EPFindNegCutoff", 1, {a.Ref("run_R")})[0][0];
    EXPECT_NEAR(cutoff, RefValues("run_Cutoff")[0], 1e-12);
    TVec th, rr;
    for (std::size_t k = 0; k < r.size(); ++k)
        if (r[k] > cutoff) {
            th.push_back(theta[k]);
            rr.push_back(r[k]);
        }
    for (const char* mode : {"sweep1", "sweep2"}) {
        const std::string m = mode;
        const TSweepOut s = Sweep(th, rr, m == "sweep1" ? 1 : 0);
        EXPECT_EQ(s.ModeSeparation, RefValues(m + "_ModeSeparation")[0]) << m;
        EXPECT_EQ(s.MaxLoc, RefValues(m + "_MaxLoc")) << m;
        ExpectClose(s.Sweep, RefValues(m + "_Sweep"), 1e-12, m + " sweep");
        ExpectClose(s.Edges, RefValues(m + "_Edges"), 1e-15, m + " grid");
        EXPECT_DOUBLE_EQ(s.MinAngle, RefValues(m + "_MinAngle")[0]);
        EXPECT_DOUBLE_EQ(s.MaxAngle, RefValues(m + "_MaxAngle")[0]);
        EXPECT_NEAR(s.Wid, RefValues(m + "_Wid")[0], 1e-15);
        if (m == "sweep1") {
            EXPECT_DOUBLE_EQ(s.XCut, 40 * Pi / 180);
            EXPECT_DOUBLE_EQ(s.YCut, 50 * Pi / 180);
        }
    }
}

TEST_F(EndpointGeno1, LineSearchOfBothChemistriesAndASinglePeakMatchTheTranscription) {
    TArrays a;
    const auto lines = [&](const char* sweep, const char* sr, double l) {
        return Local("EPFindModes", "FindLines", 1,
                     {a.Ref("sweep2_Edges"), a.Ref(sweep), a.Ref(sr), a.Num(l)})[0];
    };
    const double l = RefValues("sweep2_ModeSeparation")[0];
    ExpectClose(lines("sweep2_Sweep", "find_srV", l), RefValues("find_LinesV"), 1e-12, "Veltra windows");
    ExpectClose(lines("sweep2_Sweep", "find_srH", l), RefValues("find_LinesH"), 1e-12, "Hydrolix windows");
    // A single peak inside class 3's window: classes 1 and 2 fall to the valley tests.
    const TVec single = lines("single_Sweep", "find_srH", 20);
    ExpectClose(single, RefValues("single_Lines"), 1e-12, "single peak");
    EXPECT_EQ(single[0], -1);
    EXPECT_EQ(single[1], -1);
    EXPECT_GT(single[2], 0);
}

TEST_F(EndpointGeno1, SweepWithEveryAngleAboveHalfAWindowHasNoPhantomPeakAtZero) {
    const TSweepOut s = Sweep(RefValues("high_Theta"), RefValues("high_R"), 1);
    EXPECT_EQ(s.MaxLoc, RefValues("high_MaxLoc"));
    ExpectClose(s.Sweep, RefValues("high_Sweep"), 1e-12, "sweep");
    // The lowest grid angles lie below the first node: their window holds no sample.
    EXPECT_EQ(s.Sweep[0], 0);
    for (double v : s.Sweep)
        EXPECT_FALSE(std::isnan(v));
    EXPECT_NE(s.MaxLoc.front(), 1);
}

TEST_F(EndpointGeno1, ClassAssignmentMatchesTheTranscription) {
    const TVec r = RefValues("run_R");
    const double cutoff = RefValues("run_Cutoff")[0];
    for (const char* c : {"class", "class2"}) {
        const std::string n = c;
        const TGenotype g = ClassFromLine(RefValues(n + "_Lines"), RefValues("class_X"), RefValues("class_Y"),
                                          cutoff, r, 1, n == "class" ? 0.6 : 0.54);
        EXPECT_EQ(g.Call, RefValues(n + "_Call")) << n;
        ExpectClose(g.Score, RefValues(n + "_Score"), 1e-12, n + " scores");
    }
}

TEST_F(EndpointGeno1, StandardsChecksAndTheirMessagesMatchTheTranscription) {
    for (int k = 1; k <= 6; ++k) {
        TArrays a;
        const std::string n = "std" + std::to_string(k);
        mxArray* names = a.Names({"A1", "B12", "C3", "H10"});
        const auto o =
            Local("EPDataClassify", "CheckStandards", 2, {a.Ref(n + "_Call"), a.Ref(n + "_StdClass"), names});
        EXPECT_EQ(o[0][0], RefValues(n + "_code")[0]) << n;
        EXPECT_EQ(CodesText(o[1]), CodesText(RefValues(n + "_msg"))) << n;
    }
}

// ---- the standards check's cases

TEST_F(EndpointGeno1, StandardsChecksInOrderWithPaddedNames) {
    struct TCase {
        TVec Call, StdClass;
        double Code;
        std::string Msg;
    };
    const TCase cases[] = {
        {{1, 2, 3, 1}, {0, 0, 0, 0}, 0, ""},
        // A standard called unknown and a control called class 1: only the first check speaks.
        {{1, 0, 3, 1}, {0, 2, 0, 4}, 1, "6280: Standards were called negative or unknown: B12"},
        {{1, 2, 3, 0}, {0, 0, 0, 4}, 2, "6281: Negative controls were called positive: H10"},
        {{1, 1, 3, 4}, {1, 2, 0, 0}, 3, "6282: Conflicting Standards called in same group: A1 , B12"},
        {{1, 2, 3, 4}, {1, 0, 1, 0}, 4, "6283: Common Standards called in different groups: A1 , C3 "},
        {{4, 2, 3, 4}, {1, 0, 0, 0}, 1, "6280: Standards were called negative or unknown: A1 "},
    };
    for (const TCase& c : cases) {
        TArrays a;
        mxArray* names = a.Names({"A1", "B12", "C3", "H10"});
        const auto o =
            Local("EPDataClassify", "CheckStandards", 2, {a.Column(c.Call), a.Column(c.StdClass), names});
        EXPECT_EQ(o[0][0], c.Code);
        EXPECT_EQ(std::string(o[1].begin(), o[1].end()), c.Msg);
    }
    TArrays a;
    const auto msg = Local("EPDataClassify", "CreateErrorMsg", 1,
                           {a.Str("6280: Standards were called negative or unknown"), a.Row({1, 2}),
                            a.Names({"A1", "B12", "C"})})[0];
    EXPECT_EQ(std::string(msg.begin(), msg.end()),
              "6280: Standards were called negative or unknown: A1 , B12");
    const auto bare =
        Local("EPDataClassify", "CreateErrorMsg", 1, {a.Str("text"), a.Row({}), a.Names({"A1"})})[0];
    EXPECT_EQ(std::string(bare.begin(), bare.end()), "text");
}

// ---- the negative cutoff

TEST_F(EndpointGeno1, NegativeCutoffNeedsATightLowGroupAndAnEmptyGap) {
    TArrays a;
    const auto cutoff = [&](const TVec& r) {
        return Local("EPDataClassify", "EPFindNegCutoff", 1, {a.Column(r)})[0][0];
    };
    // Densely spread radii: every gap above a low group holds more samples than allowed, no cutoff.
    TVec spread;
    for (int k = 0; k < 400; ++k)
        spread.push_back(0.0025 * k);
    EXPECT_EQ(cutoff(spread), 0);
    // One low sample and a gap above it: accepted at the first level, in the middle of the gap.
    const TVec one{0.0, 0.6, 0.7, 0.8, 0.9, 1.0, 0.65, 0.75, 0.85, 0.95};
    EXPECT_NEAR(cutoff(one), 0.0 + 0.5 * 1.0 * 1 / 50 + 0.05 / 2, 1e-15);
    // The same sample with another one inside the gap above the first levels: a later level is taken.
    TVec crowded = one;
    crowded.push_back(0.03);
    const double c = cutoff(crowded);
    EXPECT_GT(c, 0.03);
    EXPECT_LT(c, 0.6);
}

// ---- class assignment

TEST_F(EndpointGeno1, ClassAssignmentCases) {
    const double s1 = std::tan(10 * Pi / 180), s3 = std::tan(80 * Pi / 180);
    // No line: every sample unknown with score 1, whatever its radius.
    TGenotype g =
        ClassFromLine({-1, -1, -1, 0, 0, 0}, {0.5, 0.001}, {0.5, 0.001}, 0.1, {0.7, 0.0014}, 1, 0.6);
    EXPECT_EQ(g.Call, (TVec{0, 0}));
    EXPECT_EQ(g.Score, (TVec{1, 1}));
    // Only row 2: every sample 2, then unknowns and negatives.
    g = ClassFromLine({-1, 1, -1, 0, 0, 0}, {0.5, 0.01}, {0.5, 0.01}, 0.1, {0.7071, 0.0141}, 1, 0.6);
    EXPECT_EQ(g.Call, (TVec{2, 4}));
    EXPECT_EQ(g.Score[1], 0);
    // Equally far from lines 1 and 3: the first minimum, score 0, unknown under any positive cutoff.
    const double x = 0.6, y = 0.4;
    g = ClassFromLine({1, -1, 1, 0, 0, 0}, {x}, {y}, 0, {std::hypot(x, y)}, 0, 0.6);
    EXPECT_EQ(g.Call, TVec{1});
    EXPECT_EQ(g.Score, TVec{0});
    g = ClassFromLine({1, -1, 1, 0, 0, 0}, {x}, {y}, 0, {std::hypot(x, y)}, 1, 0.01);
    EXPECT_EQ(g.Call, TVec{0});
    EXPECT_NEAR(g.Score[0], 0, 1e-12);
    // Slopes below eps are measured vertically: slope 0 and -0.5 both with factor 1.
    g = ClassFromLine({0, -0.5, 0, 0}, {0.4}, {0.1}, 0, {0.41}, 0, 0.6);
    EXPECT_EQ(g.Call, TVec{1}); // |0.1 - 0| = 0.1 against |0.1 + 0.2| = 0.3
    // A sample on a line: score 1. A slope of 0.5 measured perpendicularly.
    g = ClassFromLine({0.5, 2, 0, 0}, {0.8}, {0.4}, 0, {std::hypot(0.8, 0.4)}, 1, 0.6);
    EXPECT_EQ(g.Call, TVec{1});
    EXPECT_EQ(g.Score, TVec{1});
    // Negatives override unknowns (a cutoff above every score makes every sample unknown first).
    g = ClassFromLine({s1, 1, s3, 0, 0, 0}, {0.06, 0.3}, {0.04, 0.2}, 0.2, {0.0721, 0.3606}, 1, 2);
    EXPECT_EQ(g.Call, (TVec{4, 0}));
    EXPECT_EQ(g.Score[0], 0);
    EXPECT_GT(g.Score[1], 0);
    // A radius equal to the cutoff is not negative; its distance from the negative region is 0, the smallest,
    // so its score is 1 and it keeps its nearest line.
    g = ClassFromLine({s1, 1, s3, 0, 0, 0}, {0.3}, {0.2}, 0.2, {0.2}, 1, 0.6);
    EXPECT_EQ(g.Call, TVec{2});
    EXPECT_EQ(g.Score, TVec{1});
    // Unknown test off: scores stay 0, negatives are still marked.
    g = ClassFromLine({s1, 1, s3, 0, 0, 0}, {0.05, 0.9}, {0.05, 0.1}, 0.2, {0.0707, 0.905}, 0, 0.6);
    EXPECT_EQ(g.Call, (TVec{4, 1}));
    EXPECT_EQ(g.Score, (TVec{0, 0}));
    // Rows instead of columns are the run time's error.
    TArrays a;
    mxArray* score = nullptr;
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] {
                  Lib->Get<TClass>("mlfEPCalcClassFromLine")(
                      &score, a.Matrix(3, 2, {1, 1, 1, 0, 0, 0}), a.Row({0.1, 0.2}), a.Row({0.1, 0.2}),
                      a.Num(0), a.Row({0.1, 0.2}), a.Num(0), a.Num(1), a.Num(0.6));
              }),
              "Matrix dimensions must agree.");
}

// ---- the pickers and the sweep settings

TEST_F(EndpointGeno1, PickerCases) {
    TVec x{1, 3, 3, 2, 1, 0.5, 0.4, 0.3, 0.2, 0.1, 0.05, 4, 0.1};
    // Position 2 is a peak (its equal right neighbour does not reject it); the next tested is 4.
    EXPECT_EQ(Picker("localMinA", x, 2), (TVec{2, 12}));
    // An equal left neighbour within L rejects a position.
    EXPECT_EQ(Picker("localMinA", TVec{0, 1, 5, 5, 1, 0, 0, 0}, 2), TVec{3});
    // A flat top at 10 to 12: reported at round((10 + 13) / 2) = 12.
    TVec flat(30, 0.0);
    for (int k = 0; k < 30; ++k)
        flat[static_cast<std::size_t>(k)] = k < 9 ? k * 0.1 : (k < 12 ? 2.0 : 1.0 - 0.02 * k);
    EXPECT_EQ(Picker("localMinB", flat, 4), TVec{12});
    // A flat top running to the end counts at its middle.
    TVec tail(20, 1.0);
    tail[0] = 0;
    EXPECT_EQ(Picker("localMinB", tail, 5), TVec{12}); // round((2 + 21) / 2), halves away from zero
}

TEST_F(EndpointGeno1, SweepSettingsAndGridsOnTheCases) {
    // A single sample at 0.3 rad in the first mode: the window is half the angle.
    TSweepOut s = Sweep({0.3}, {1}, 1);
    EXPECT_DOUBLE_EQ(s.Wid, 0.15);
    EXPECT_EQ(s.Edges.size(), 180u);
    EXPECT_DOUBLE_EQ(s.Edges[179], (Pi / 2 * 179) / 180);
    // All samples at one angle in the second mode: widened, separation 36, the flat top at position 91.
    s = Sweep({0.7, 0.7, 0.7}, {1, 1, 1}, 0);
    EXPECT_DOUBLE_EQ(s.MinAngle, 0.7 - Pi / 4);
    EXPECT_DOUBLE_EQ(s.MaxAngle, 0.7 + Pi / 4);
    EXPECT_DOUBLE_EQ(s.Wid, Pi / 4);
    EXPECT_EQ(s.ModeSeparation, 36);
    EXPECT_EQ(s.MaxLoc, TVec{91});
    EXPECT_DOUBLE_EQ(s.Edges.front(), 0.7 - Pi / 8 + (Pi / 8) / 2);
    // First mode, lowest angle 0.2 with a window of 0.07 (60 samples up to 1.4 rad): the lowest grid angles
    // carry 0 and position 1 is no peak.
    TVec th;
    for (int k = 0; k < 60; ++k)
        th.push_back(0.2 + 1.2 * k / 59);
    s = Sweep(th, TVec(60, 1.0), 1);
    EXPECT_NEAR(s.Wid, 0.07, 1e-15);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(s.Sweep[static_cast<std::size_t>(k)], 0)
            << k; // 0 to 4.5 degrees, below the first node 0.0825
    EXPECT_TRUE(s.MaxLoc.empty() || s.MaxLoc.front() != 1);
    // No sample: one node only, the run time's interpolation error.
    TArrays a;
    mxArray* out[9] = {};
    mxArray* in[5] = {a.Column({}), a.Column({}), a.Num(180), a.Num(3), a.Num(1)};
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>(
                  [&] { mclFindLocalRoutine("EPFindModes", "CalcSweep")->function(9, out, 5, in); }),
              "interp1: at least two nodes are needed.");
}

TEST_F(EndpointGeno1, MorePeaksThanKeptWithEqualHeightsAtTheCut) {
    // Four plateaus of heights 5, 3, 5, 3 (samples of radius 1 at one angle each): the highest three survive
    // and, of the two equal heights at the cut, the later position.
    TVec theta, r;
    const double deg[4] = {10, 30, 50, 70};
    const int count[4] = {5, 3, 5, 3};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < count[c]; ++i) {
            theta.push_back(deg[c] * Pi / 180);
            r.push_back(1);
        }
    const TSweepOut s = Sweep(theta, r, 1);
    ASSERT_EQ(s.MaxLoc.size(), 3u);
    const auto angle = [&](double p) { return s.Edges[static_cast<std::size_t>(p) - 1] * 180 / Pi; };
    EXPECT_NEAR(angle(s.MaxLoc[0]), 10, 2.5);
    EXPECT_NEAR(angle(s.MaxLoc[1]), 50, 2.5);
    EXPECT_NEAR(angle(s.MaxLoc[2]), 70, 2.5);
    EXPECT_EQ(s.Sweep[static_cast<std::size_t>(s.MaxLoc[2]) - 1], 3);
}

TEST_F(EndpointGeno1, LineSearchChoiceCases) {
    TArrays a;
    TVec grid(180);
    for (int k = 0; k < 180; ++k)
        grid[static_cast<std::size_t>(k)] = 0.1 + 1.3 * k / 179;
    const auto lines = [&](const TVec& sweep, const TVec& srByRows, double l) {
        TVec sr(12);
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 4; ++j)
                sr[static_cast<std::size_t>(c + 3 * j)] = srByRows[static_cast<std::size_t>(4 * c + j)];
        return Slopes(Local("EPFindModes", "FindLines", 1,
                            {a.Row(grid), a.Column(sweep), a.Matrix(3, 4, sr), a.Num(l)})[0]);
    };
    // The best class-3 position within 2L of the start: only class 3, no valley test.
    TVec sweep(180, 0.0);
    for (int k = 0; k < 5; ++k)
        sweep[static_cast<std::size_t>(7 + k)] = TVec{1, 2, 3, 2, 1}[static_cast<std::size_t>(k)];
    EXPECT_EQ(lines(sweep, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 30, 40}, 20), (TVec{-1, -1, std::tan(grid[9])}));
    // Every score 0: Best3 equals Best1, so the multi-class branch takes class 3 at the first position.
    EXPECT_EQ(lines(TVec(180, 0.0), {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 20),
              (TVec{-1, -1, std::tan(grid[0])}));
    // Class 1 best near the end, where no class 2 or 3 position can follow: class 1 alone.
    sweep.assign(180, 0.0);
    for (int k = 0; k < 5; ++k)
        sweep[static_cast<std::size_t>(167 + k)] = TVec{1, 2, 3, 2, 1}[static_cast<std::size_t>(k)];
    EXPECT_EQ(lines(sweep, {1, 1, 180, 180, 1, 1, 1, 1, 1, 1, 1, 1}, 20),
              (TVec{std::tan(grid[169]), -1, -1}));
    // A flat sweep between the class-1 and class-2 positions drops class 1 and keeps class 2.
    sweep.assign(180, 1.0);
    for (int k = 0; k < 9; ++k)
        sweep[static_cast<std::size_t>(146 + k)] = 2 + (k < 5 ? k : 8 - k);
    const TVec flat = lines(sweep, {1, 1, 40, 50, 40, 50, 90, 100, 90, 100, 180, 180}, 20);
    EXPECT_EQ(flat[0], -1);
}

// ---- cluster directions

TEST_F(EndpointGeno1, CheckTwoPeakCases) {
    TArrays a;
    TVec grid(180);
    for (int k = 0; k < 180; ++k)
        grid[static_cast<std::size_t>(k)] = (Pi / 2 * k) / 180;
    const auto two = [&](double deg1, double deg2, double xr, double yr, double chem) {
        const TVec loc{deg1 * 2 + 1, deg2 * 2 + 1};
        return Local("EPFindModes", "CheckTwoPeak", 2,
                     {a.Row(loc), a.Column(TVec(180, 0.0)), a.Row(grid), a.Num(xr), a.Num(yr), a.Num(chem)});
    };
    auto o = two(30, 70, 1, 1, 0);
    EXPECT_EQ(o[0][0], 1);
    EXPECT_EQ(o[1][0], -1);
    EXPECT_DOUBLE_EQ(o[1][1], std::tan(grid[60]));
    EXPECT_DOUBLE_EQ(o[1][2], std::tan(grid[140]));
    o = two(30, 70, 0.5, 1, 0);
    EXPECT_EQ(o[0][0], 2);
    EXPECT_DOUBLE_EQ(o[1][0], std::tan(grid[60]));
    EXPECT_EQ(o[1][1], -1);
    o = two(20, 40, 1, 1, 1);
    EXPECT_EQ(o[0][0], 3);
    EXPECT_EQ(o[1][2], -1);
    o = two(24, 60, 5, 0.1, 1);
    EXPECT_EQ(o[0][0], 2);
}

TEST_F(EndpointGeno1, ClusterDirectionsFirstSweepAcceptanceAndRejections) {
    const auto polar = [](const std::vector<TCluster>& clusters, TVec& theta, TVec& r) {
        int k = 0;
        for (const TCluster& c : clusters)
            for (int i = 0; i < c.Count; ++i, ++k) {
                theta.push_back((c.AngleDeg + 2 * Jitter(k, 0.4)) * Pi / 180);
                r.push_back(c.Radius * (1 + 0.1 * Jitter(k, 1.3)));
            }
    };
    // Three clear clusters: accepted, the tangents of three first-sweep grid angles, ascending.
    TVec theta, r;
    polar({{12, 30, 0.9}, {45, 30, 0.8}, {78, 30, 0.9}}, theta, r);
    TVec lines = FindModes(theta, r, 0.05, 1, 1, 0);
    const TSweepOut first = Sweep(theta, r, 1);
    ASSERT_EQ(first.MaxLoc.size(), 3u);
    for (int c = 0; c < 3; ++c)
        EXPECT_DOUBLE_EQ(
            lines[static_cast<std::size_t>(c)],
            std::tan(first.Edges[static_cast<std::size_t>(first.MaxLoc[static_cast<std::size_t>(c)]) - 1]));
    EXPECT_EQ(TVec(lines.begin() + 3, lines.end()), (TVec{0, 0, 0}));
    // Rejections, each case checked to be the one it claims: the lines then do not come from the first sweep.
    struct TReject {
        std::vector<TCluster> Clusters;
        const char* Why;
    };
    const TReject rejects[] = {
        {{{3, 30, 0.9}, {52, 30, 0.8}, {59, 30, 0.9}, {85, 3, 0.5}}, "spacing"},
        {{{42, 30, 0.9}, {60, 30, 0.8}, {82, 30, 0.9}}, "low"},
        {{{5, 30, 0.9}, {25, 30, 0.8}, {46, 30, 0.9}}, "high"},
        {{{12, 30, 0.9}, {70, 30, 0.8}}, "count"},
    };
    for (const TReject& c : rejects) {
        theta.clear();
        r.clear();
        int k = 0;
        for (const TCluster& cl : c.Clusters)
            for (int i = 0; i < cl.Count; ++i, ++k) {
                theta.push_back((cl.AngleDeg + 0.3 * Jitter(k, 0.4)) * Pi / 180);
                r.push_back(cl.Radius * (1 + 0.1 * Jitter(k, 1.3)));
            }
        const TSweepOut s = Sweep(theta, r, 1);
        const std::string why = c.Why;
        const auto& m = s.MaxLoc;
        const auto edge = [&](double p) { return s.Edges[static_cast<std::size_t>(p) - 1]; };
        if (why == "count") {
            EXPECT_NE(m.size(), 3u);
        } else {
            ASSERT_EQ(m.size(), 3u) << why;
            EXPECT_GT(s.MaxAngle - s.MinAngle, 0.29) << why;
            if (why == "spacing") {
                EXPECT_TRUE(m[2] - m[1] <= 16 || m[1] - m[0] <= 16);
            }
            if (why == "low") {
                EXPECT_GE(edge(m[0]), 40 * Pi / 180);
            }
            if (why == "high") {
                EXPECT_LE(edge(m[2]), 50 * Pi / 180);
            }
        }
        lines = FindModes(theta, r, 0.05, 1, 1, 0);
        TVec firstSlopes;
        for (double p : m)
            firstSlopes.push_back(std::tan(edge(p)));
        EXPECT_NE(Slopes(lines), firstSlopes) << why;
        // Every line lies on the second sweep's grid (no single-cluster case applies to these spreads).
        const TSweepOut second = Sweep(theta, r, 0);
        for (double sl : Slopes(lines)) {
            if (sl == -1) continue;
            EXPECT_TRUE(std::find_if(second.Edges.begin(), second.Edges.end(),
                                     [&](double e) { return std::fabs(std::tan(e) - sl) < 1e-12; }) !=
                        second.Edges.end())
                << why;
        }
    }
}

TEST_F(EndpointGeno1, SingleClusterCases) {
    TVec theta, r;
    for (int k = 0; k < 20; ++k) {
        theta.push_back(0.2 + 0.2 * k / 19);
        r.push_back(0.8 + 0.01 * (k % 3));
    }
    double mean = 0;
    for (double t : theta)
        mean += t;
    mean /= 20;
    // Class 1 only: the spread 0.2 rad is under 0.247, every angle below 0.63 (chemistry 0).
    EXPECT_EQ(FindModes(theta, r, 0.05, 1, 1, 0), (TVec{std::tan(mean), -1, -1, 0, 0, 0}));
    // Class 3 only: angles above 1.13.
    TVec high;
    for (double t : theta)
        high.push_back(t + 1.0);
    EXPECT_EQ(FindModes(high, r, 0.05, 1, 1, 0), (TVec{-1, -1, std::tan(mean + 1.0), 0, 0, 0}));
    // Class 3 only for chemistry 1 above 0.63.
    TVec mid;
    for (double t : theta)
        mid.push_back(t * 0.5 + 0.7);
    double midMean = 0;
    for (double t : mid)
        midMean += t;
    midMean /= 20;
    EXPECT_EQ(FindModes(mid, r, 0.05, 1, 1, 1), (TVec{-1, -1, std::tan(midMean), 0, 0, 0}));
    // Class 2 only: spread under 0.17, neither wholly below 0.63 nor above 1.13 (chemistry 0).
    EXPECT_EQ(FindModes(mid, r, 0.05, 1, 1, 0), (TVec{-1, std::tan(midMean), -1, 0, 0, 0}));
}

// ---- the entry

TEST_F(EndpointGeno1, EntrySplitsTheChannelsAndBaselineAndMaxSamplesHaveNoEffect) {
    const TRun run = MakeRun({{12, 30, 0.9}, {45, 20, 0.7}, {77, 25, 0.85}}, 10);
    const std::size_t K = run.X.size();
    TArrays a;
    TVec flors(2 * K), base(2 * K);
    for (std::size_t k = 0; k < K; ++k) {
        flors[2 * k] = run.X[k];
        flors[2 * k + 1] = run.Y[k];
        base[2 * k] = 100 + 7.0 * k;
        base[2 * k + 1] = -50.0 * static_cast<double>(k % 5);
    }
    std::vector<std::string> names;
    for (std::size_t k = 0; k < K; ++k)
        names.push_back("W" + std::to_string(k));
    mxArray* n = a.Names(names);
    mxArray* stdClass = a.Column(TVec(K, 0.0));
    const TGenotype direct = Classify(a, run.X, run.Y, TVec(K, 0.0), n, 1);
    const TGenotype zeros =
        Genotype(a, a.Matrix(2, K, flors), a.Matrix(2, K, TVec(2 * K, 0.0)), 1, stdClass, n);
    const TGenotype other = Genotype(a, a.Matrix(2, K, flors), a.Matrix(2, K, base), 1, stdClass, n, 96);
    EXPECT_EQ(zeros.ErrMsg, "");
    EXPECT_EQ(zeros.Call, direct.Call);
    EXPECT_EQ(zeros.Score, direct.Score);
    EXPECT_EQ(other.Call, zeros.Call);
    EXPECT_EQ(other.Score, zeros.Score);
    EXPECT_EQ(zeros.Call.size(), K);
}

TEST_F(EndpointGeno1, NormalisationShiftsEachChannelAndScalesBothByOneFactor) {
    // The same run with other backgrounds per channel and another common gain: the same calls, scores to
    // rounding.
    const TRun run = MakeRun({{12, 30, 0.9}, {45, 20, 0.7}, {77, 25, 0.85}}, 10);
    TRun other = run;
    for (std::size_t k = 0; k < run.X.size(); ++k) {
        other.X[k] = 1000 + 2.5 * (run.X[k] - 400);
        other.Y[k] = -200 + 2.5 * (run.Y[k] - 650);
    }
    const TGenotype g = GenotypeRun(run, 0), h = GenotypeRun(other, 0);
    EXPECT_EQ(g.Call, h.Call);
    ExpectClose(h.Score, g.Score, 1e-9, "scores");
    // A gain on one channel only turns the angles: the clusters keep their classes, the scores change.
    TRun tilted = run;
    for (double& y : tilted.Y)
        y *= 3;
    const TGenotype t = GenotypeRun(tilted, 0);
    EXPECT_EQ(t.Call, g.Call);
    EXPECT_NE(t.Score, g.Score);
}

TEST_F(EndpointGeno1, FailuresComeBackAsThe6275TextAndTheDebugFileComesFirst) {
    TnTest::TempFolder folder;
    const std::string file = folder.File("ep_debug.mat");
    TArrays a;
    // One channel row: the split fails; the debug file was written before.
    TGenotype g = Genotype(a, a.Matrix(1, 3, {1, 2, 3}), a.Matrix(2, 3, TVec(6, 0.0)), 0, a.Column({0, 0, 0}),
                           a.Names({"A", "B", "C"}), 384, a.Str(file));
    EXPECT_TRUE(g.Call.empty());
    EXPECT_TRUE(g.Score.empty());
    EXPECT_EQ(g.ErrMsg, "6275:  Matlab error in PCR End Point Genotyping\r\nError occured in "
                        "EndPointGenotyping_Interface\r\nIndex exceeds matrix dimensions.");
    ASSERT_TRUE(std::filesystem::exists(file));
    mxArray* saved = mlfLoadVariable(file.c_str(), "EP_Flors");
    EXPECT_EQ(Values(saved), (TVec{1, 2, 3}));
    mxDestroyArray(saved);
    mxArray* savedName = mlfLoadVariable(file.c_str(), "DebugFileName");
    EXPECT_EQ(Text(savedName), file);
    mxDestroyArray(savedName);
    // A baseline of one row fails the same way.
    g = Genotype(a, a.Matrix(2, 3, {1, 2, 3, 4, 5, 6}), a.Matrix(1, 3, TVec(3, 0.0)), 0, a.Column({0, 0, 0}),
                 a.Names({"A", "B", "C"}));
    EXPECT_TRUE(g.Call.empty());
    EXPECT_EQ(g.ErrMsg.rfind("6275:  Matlab error in PCR End Point Genotyping\r\n", 0), 0u);
    // Degenerate runs: all samples equal, no sample at all, no sample above the cutoff.
    for (const TVec& flors : {TVec{5, 5, 5, 5, 5, 5}, TVec{}}) {
        const std::size_t K = flors.size() / 2;
        std::vector<std::string> names(K, "N");
        g = Genotype(a, a.Matrix(2, K, flors), a.Matrix(2, K, TVec(2 * K, 0.0)), 0, a.Column(TVec(K, 0.0)),
                     a.Names(names));
        EXPECT_TRUE(g.Call.empty());
        EXPECT_EQ(g.ErrMsg, "6275:  Matlab error in PCR End Point Genotyping\r\nError occured in "
                            "EndPointGenotyping_Interface\r\ninterp1: at least two nodes are needed.");
    }
    TArrays b;
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] {
                  Lib->Get<TModes>("mlfEPFindModes")(b.Column({0.3, 0.4}), b.Column({0.1, 0.2}), b.Num(0.5),
                                                     b.Num(1), b.Num(1), b.Num(0));
              }),
              "interp1: at least two nodes are needed.");
}

// ---- made runs

TEST_F(EndpointGeno1, MadeRunsOfBothChemistriesLandInTheirClusters) {
    struct TCase {
        std::vector<TCluster> Clusters;
        int Negatives;
        double Chemistry;
    };
    const TCase cases[] = {
        {{{12, 40, 0.9}, {45, 30, 0.7}, {77, 35, 0.85}}, 12, 0},
        {{{12, 40, 0.9}, {45, 30, 0.7}, {77, 35, 0.85}}, 12, 1},
        {{{8, 60, 0.95}, {44, 20, 0.6}, {80, 8, 0.9}}, 6, 0},
        {{{15, 25, 0.8}, {75, 25, 0.8}}, 8, 0},
        {{{20, 25, 0.8}, {70, 25, 0.8}}, 8, 1},
        {{{45, 40, 0.8}}, 8, 0},
    };
    for (const TCase& c : cases) {
        const TRun run = MakeRun(c.Clusters, c.Negatives);
        // The first sample of every cluster a standard of its class, the last negative a negative control.
        TVec stdClass(run.X.size(), 0.0);
        for (std::size_t k = 0; k < run.X.size(); ++k)
            if (run.Truth[k] < 4 && (k == 0 || run.Truth[k - 1] != run.Truth[k])) {
                const double deg = c.Clusters[static_cast<std::size_t>(run.Truth[k]) - 1].AngleDeg;
                stdClass[k] = deg < 30 ? 1 : (deg > 60 ? 3 : 2);
            }
        stdClass.back() = 4;
        const TGenotype g = GenotypeRun(run, c.Chemistry, stdClass);
        ASSERT_EQ(g.ErrMsg, "");
        ASSERT_EQ(g.Call.size(), run.X.size());
        // The classes of the clusters by their angle: below 30 degrees class 1, above 60 class 3, else
        // class 2.
        for (std::size_t k = 0; k < run.X.size(); ++k) {
            const int truth = run.Truth[k];
            double want = 4;
            if (truth < 4) {
                const double deg = c.Clusters[static_cast<std::size_t>(truth) - 1].AngleDeg;
                want = deg < 30 ? 1 : (deg > 60 ? 3 : 2);
            }
            EXPECT_EQ(g.Call[k], want) << "sample " << k << " chemistry " << c.Chemistry;
            if (truth < 4) {
                EXPECT_GE(g.Score[k], c.Chemistry > 0 ? 0.54 : 0.6) << "sample " << k;
            }
        }
    }
}

TEST_F(EndpointGeno1, RunWithEveryAngleAboveHalfAWindowKeepsItsClassOneCluster) {
    // Three clusters of unequal size; the lowest Y of the run is a negative, which the cutoff drops, so after
    // the shift every selected angle lies more than half a window above 0.
    TRun run = MakeRun({{22, 50, 0.9}, {48, 14, 0.75}, {74, 30, 0.85}}, 6, 2.0, 0.08);
    for (double chem : {0.0, 1.0}) {
        const TGenotype g = GenotypeRun(run, chem);
        ASSERT_EQ(g.ErrMsg, "");
        for (std::size_t k = 0; k < run.X.size(); ++k)
            EXPECT_EQ(g.Call[k], static_cast<double>(run.Truth[k]))
                << "sample " << k << " chemistry " << chem;
    }
    // The selected angles really all lie above half the first sweep's window.
    TArrays a;
    const std::size_t K = run.X.size();
    TVec x = run.X, y = run.Y;
    const double mx = *std::min_element(x.begin(), x.end()), my = *std::min_element(y.begin(), y.end());
    TVec theta, r;
    for (std::size_t k = 0; k < K; ++k) {
        x[k] -= mx;
        y[k] -= my;
    }
    const double scale =
        std::max(*std::max_element(x.begin(), x.end()), *std::max_element(y.begin(), y.end()));
    TVec rr;
    for (std::size_t k = 0; k < K; ++k)
        rr.push_back(std::sqrt(std::pow(x[k] / scale, 2) + std::pow(y[k] / scale, 2)));
    const double cutoff = Local("EPDataClassify", "EPFindNegCutoff", 1, {a.Column(rr)})[0][0];
    for (std::size_t k = 0; k < K; ++k)
        if (rr[k] > cutoff) {
            theta.push_back(std::atan((y[k] / scale) / (x[k] / scale)));
            r.push_back(rr[k]);
        }
    const TSweepOut s = Sweep(theta, r, 1);
    EXPECT_GT(*std::min_element(theta.begin(), theta.end()), s.Wid / 2);
    EXPECT_EQ(s.Sweep[0], 0);
}

TEST_F(EndpointGeno1, UnknownCutoffDependsOnTheChemistry) {
    // A probe between the class-1 and class-2 clusters, moved until its score lies between 0.54 and 0.6:
    // called under chemistry 1, unknown under chemistry 0 (the first sweep decides the lines for both).
    const TRun base = MakeRun({{12, 40, 0.9}, {45, 30, 0.7}, {77, 35, 0.85}}, 12);
    double lo = 12, hi = 28;
    TGenotype g1, g0;
    bool found = false;
    for (int it = 0; it < 60 && !found; ++it) {
        const double deg = (lo + hi) / 2;
        TRun run = base;
        const double th = deg * Pi / 180;
        run.X.push_back(400 + 6000 * 0.8 * std::cos(th));
        run.Y.push_back(650 + 6000 * 0.8 * std::sin(th));
        run.Truth.push_back(1);
        g1 = GenotypeRun(run, 1);
        ASSERT_EQ(g1.ErrMsg, "");
        const double score = g1.Score.back();
        if (score > 0.55 && score < 0.59) {
            found = true;
            g0 = GenotypeRun(run, 0);
        } else if (score > 0.57) {
            lo = deg;
        } else {
            hi = deg;
        }
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(g0.Score.back(), g1.Score.back());
    EXPECT_EQ(g1.Call.back(), 1);
    EXPECT_EQ(g0.Call.back(), 0);
}

TEST_F(EndpointGeno1, RunsThatContradictTheirStandardsReturnTheirTexts) {
    const TRun run = MakeRun({{12, 10, 0.9}, {45, 10, 0.7}, {77, 10, 0.85}}, 4);
    const std::size_t K = run.X.size();
    std::vector<std::string> names;
    for (std::size_t k = 0; k < K; ++k)
        names.push_back(k == 0 ? "A1" : (k == 10 ? "B12" : (k == 30 ? "H1" : "S" + std::to_string(k))));
    const auto with = [&](std::vector<std::pair<std::size_t, double>> roles) {
        TVec std(K, 0.0);
        for (auto [k, v] : roles)
            std[k] = v;
        return GenotypeRun(run, 0, std, names);
    };
    // Consistent standards pass.
    TGenotype g = with({{0, 1}, {10, 2}, {20, 3}, {30, 4}});
    EXPECT_EQ(g.ErrMsg, "");
    EXPECT_EQ(g.Call.size(), K);
    const std::string a1 = "A1 ", b12 = "B12", h1 = "H1 "; // rows padded to the widest name
    g = with({{30, 2}});
    EXPECT_EQ(g.ErrMsg, "6280: Standards were called negative or unknown: " + h1);
    // The debug file is written before the check fails.
    {
        TnTest::TempFolder folder;
        const std::string file = folder.File("failed_check.mat");
        TArrays a;
        TVec flors(2 * K), stdc(K, 0.0);
        for (std::size_t k = 0; k < K; ++k) {
            flors[2 * k] = run.X[k];
            flors[2 * k + 1] = run.Y[k];
        }
        stdc[30] = 2;
        const TGenotype d = Genotype(a, a.Matrix(2, K, flors), a.Matrix(2, K, TVec(2 * K, 0.0)), 0,
                                     a.Column(stdc), a.Names(names), 384, a.Str(file));
        EXPECT_EQ(d.ErrMsg, g.ErrMsg);
        mxArray* saved = mlfLoadVariable(file.c_str(), "StdClass");
        EXPECT_EQ(Values(saved), stdc);
        mxDestroyArray(saved);
    }
    EXPECT_TRUE(g.Call.empty());
    EXPECT_TRUE(g.Score.empty());
    g = with({{0, 4}});
    EXPECT_EQ(g.ErrMsg, "6281: Negative controls were called positive: " + a1);
    g = with({{0, 1}, {1, 2}});
    EXPECT_EQ(g.ErrMsg.rfind("6282: Conflicting Standards called in same group: " + a1 + ", S1 ", 0), 0u);
    g = with({{0, 1}, {10, 1}});
    EXPECT_EQ(g.ErrMsg, "6283: Common Standards called in different groups: " + a1 + ", " + b12);
}

} // namespace EndpointGeno1Tests

namespace EndpointGeno1Tests {

// Hand-made line searches on a sweep of zeros with a few raised grid points (1-based positions), the windows
// given per class as s1 s2 s3 s4 and L = 20: the diagonal class's bonus of 1.1 against a bump a third of the way
// out, and the class-3 position exactly L, L - 1, 2L and 2L + 1 steps away.
TEST_F(EndpointGeno1, LineSearchBonusAndSeparationCases) {
    TArrays a;
    TVec grid(180);
    for (int k = 0; k < 180; ++k) grid[static_cast<std::size_t>(k)] = 0.1 + 1.3 * k / 179;
    const auto at = [&](int position) { return std::tan(grid[static_cast<std::size_t>(position - 1)]); };
    struct TCase {
        const char* What;
        std::vector<std::pair<int, double>> Raised;
        TVec SrByRows;
        TVec Lines; // the expected slopes of classes 1 to 3
    };
    const TVec none = {1, 1, 1, 1};
    const auto windows = [](const TVec& c1, const TVec& c2, const TVec& c3) {
        TVec r = c1;
        r.insert(r.end(), c2.begin(), c2.end());
        r.insert(r.end(), c3.begin(), c3.end());
        return r;
    };
    const TCase cases[] = {
        // Class 2's bonus peaks at 1.1 in the middle (100) of its span 40..160 and is a third of that at 60: a
        // bump of 0.7 there (0.7 + 0.367) stays below 1.1, a bump of 0.8 beats it.
        {"the bonus of 1.1 beats a bump of 0.7", {{60, 0.7}}, windows(none, {40, 40, 160, 160}, none),
         {-1, at(100), -1}},
        {"a bump of 0.8 beats the bonus", {{60, 0.8}}, windows(none, {40, 40, 160, 160}, none), {-1, at(60), -1}},
        // Class 2 peaks at 80 and class 3 at 100 (exactly L later): both kept.
        {"class 3 exactly L after class 2", {{80, 0.5}, {100, 0.5}},
         windows(none, {70, 70, 90, 90}, {90, 90, 110, 110}), {-1, at(80), at(100)}},
        // Class 3 peaks at 99, one step short: it moves to 100, where the flat sweep drops it.
        {"class 3 one step short of L after class 2", {{80, 0.5}, {99, 0.5}},
         windows(none, {70, 70, 90, 90}, {89, 89, 109, 109}), {-1, at(80), -1}},
        // Class 3 best at 2L = 40: alone, without a class-2 position.
        {"class 3 at 2L stands alone", {{10, 0.5}, {40, 1}}, windows(none, {5, 5, 15, 15}, {30, 30, 50, 50}),
         {-1, -1, at(40)}},
        // Class 3 best at 2L + 1 = 41: class 2 placed at L + 1 = 21, kept by the valley test.
        {"class 3 at 2L + 1 takes class 2 at L + 1", {{10, 0.5}, {21, 0.3}, {41, 1}},
         windows(none, {5, 5, 15, 15}, {31, 31, 51, 51}), {-1, at(21), at(41)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TVec sweep(180, 0.0);
        for (const auto& [position, value] : c.Raised) sweep[static_cast<std::size_t>(position - 1)] = value;
        TVec sr(12);
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4; ++j)
                sr[static_cast<std::size_t>(k + 3 * j)] = c.SrByRows[static_cast<std::size_t>(4 * k + j)];
        const TVec lines = Slopes(
            Local("EPFindModes", "FindLines", 1, {a.Row(grid), a.Column(sweep), a.Matrix(3, 4, sr), a.Num(20)})[0]);
        EXPECT_EQ(lines, c.Lines);
    }
}

// A two-colour end-point run made of the public plate of 384: well w of the plate reads, in each colour, a
// background of 300 and its own rise (last reading less first, relative to its plate's median rise) at the
// share its class gives (w mod 4: 1 the first colour, 2 both at 70 %, 3 the second colour, 4 neither), with its
// own noise (its second reading less its first) on the colours that do not rise.
TRun PublicEndpointRun(const char* testFile) {
    const TnTest::TPlateCurves plate = TnTest::PublicPlate384(testFile);
    TRun run;
    for (std::size_t p = 0; p < 4; ++p) {
        std::vector<double> rises;
        for (std::size_t w = 96 * p; w < 96 * (p + 1); ++w) rises.push_back(plate.Curves[w].back() - plate.Curves[w].front());
        std::nth_element(rises.begin(), rises.begin() + 48, rises.end());
        const double median = rises[48];
        for (std::size_t w = 96 * p; w < 96 * (p + 1); ++w) {
            const auto& c = plate.Curves[w];
            const double rise = 6000 * (c.back() - c.front()) / median, noise = 20 * (c[1] - c[0]) / median;
            const int cls = static_cast<int>(w % 4) + 1;
            const double x = cls == 1 ? 1.0 : cls == 2 ? 0.7 : 0.0, y = cls == 3 ? 1.0 : cls == 2 ? 0.7 : 0.0;
            run.X.push_back(300 + x * rise + (x == 0 ? noise : 0));
            run.Y.push_back(300 + y * rise + (y == 0 ? -noise : 0));
            run.Truth.push_back(cls);
        }
    }
    return run;
}

// One well of the run broken at a time (a reading of either colour that is not a number or infinite, or a run
// that stopped before its end reading): the entry answers without a text, the broken well is undetermined (call 0,
// score 0), and every other well gets the bits it gets when the broken well is not on the plate at all.
TEST_F(EndpointGeno1, OneWellWithoutReadingsIsUndeterminedAndChangesNoOther) {
    const TRun run = PublicEndpointRun(__FILE__);
    const std::size_t K = run.X.size();
    const TGenotype clean = GenotypeRun(run, 0);
    ASSERT_EQ(clean.ErrMsg, "");
    ASSERT_EQ(clean.Call.size(), K);
    std::size_t right = 0;
    for (std::size_t k = 0; k < K; ++k) right += clean.Call[k] == run.Truth[k] ? 1 : 0;
    EXPECT_GE(right, K * 9 / 10);
    struct TBreakCase {
        const char* Name;
        bool InX;
        double Value;
    };
    const TBreakCase breaks[] = {{"NaN reading of the first colour", true, std::nan("")},
                                 {"infinite reading of the second colour", false, INFINITY},
                                 {"short run (no end reading)", true, std::nan("")},
                                 {"minus infinite reading", true, -INFINITY}};
    for (const TBreakCase& b : breaks)
        for (std::size_t well : TnTest::WellsToBreak(K)) {
            SCOPED_TRACE(std::string(b.Name) + " in well " + std::to_string(well));
            TRun broken = run;
            (b.InX ? broken.X : broken.Y)[well] = b.Value;
            const TGenotype g = GenotypeRun(broken, 0);
            EXPECT_EQ(g.ErrMsg, "");
            ASSERT_EQ(g.Call.size(), K);
            EXPECT_EQ(g.Call[well], 0);
            EXPECT_EQ(g.Score[well], 0);
            TRun without = run;
            without.X.erase(without.X.begin() + static_cast<long>(well));
            without.Y.erase(without.Y.begin() + static_cast<long>(well));
            without.Truth.erase(without.Truth.begin() + static_cast<long>(well));
            const TGenotype w = GenotypeRun(without, 0);
            ASSERT_EQ(w.Call.size(), K - 1);
            std::size_t changed = 0;
            for (std::size_t k = 0, j = 0; k < K; ++k) {
                if (k == well) continue;
                if (!TnTest::SameBits(g.Call[k], w.Call[j]) || !TnTest::SameBits(g.Score[k], w.Score[j])) ++changed;
                ++j;
            }
            EXPECT_EQ(changed, 0u);
        }
}

} // namespace EndpointGeno1Tests
