// libMeltPresence1.so loaded by file name, as the melt analysis loads it: exports and count texts (the
// six-input amplification detector); every chemistry row, the weak band, the curvature and roughness rules
// and the dye chemistry's amplification check against GNU Octave's transcription
// (tests/data/melt_presence_reference.txt); 11 to 21 points, 10 points, a flat curve, inputs that are not
// read; and the public melt curves.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/MxArrays.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"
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

namespace MeltPresence1Tests {

using TVec = std::vector<double>;
using TMdi = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                          mxArray*);
using TMcd = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                          mxArray*, mxArray*);
using TPcr = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                          mxArray*, mxArray*, mxArray*);
using TMlx = void (*)(int, mxArray**, int, mxArray**);

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs =
        TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "melt_presence_reference.txt"));
    return refs;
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

struct TCalls {
    TVec Flag, Dist, Score;
    bool Empty = false;
};

class MeltPresence1 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>("MeltPresence1"); }
    static void TearDownTestSuite() { Lib.reset(); }
    void TearDown() override { mlfWarningState("on"); }
    template <class F> static F Get(const std::string& n) { return Lib->Get<F>(n); }
    static std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;

    // The presence entry; inputs 1, 3, 5 and 7 as given (null: a 2 x 3 matrix of sevens).
    static TCalls Presence(const TVec& real, const TVec& flors, std::size_t m, mxArray* chemistry,
                           mxArray* unread = nullptr) {
        TArrays a;
        const std::size_t k = m ? flors.size() / m : 0;
        mxArray* other = unread ? unread : a.Matrix(2, 3, TVec(6, 7.0));
        mxArray *dist = nullptr, *score = nullptr;
        mxArray* flag =
            Get<TMdi>("mlfMeltDetectorInterface")(&dist, &score, other, a.Matrix(m, k, real), other,
                                                  a.Matrix(m, k, flors), other, chemistry, other);
        TCalls c{Values(flag), Values(dist), Values(score),
                 mxIsEmpty(flag) && mxIsEmpty(dist) && mxIsEmpty(score)};
        for (mxArray* x : {flag, dist, score})
            mxDestroyArray(x);
        return c;
    }
    static TCalls Presence(const TVec& real, const TVec& flors, std::size_t m, const std::string& chemistry) {
        TArrays a;
        return Presence(real, flors, m, a.Str(chemistry));
    }
    static TCalls Detector(const TVec& real, const TVec& flors, std::size_t m, double ct, double nt,
                           double wt, double sybr) {
        TArrays a;
        const std::size_t k = flors.size() / m;
        mxArray *dist = nullptr, *score = nullptr;
        mxArray* flag = Get<TMcd>("mlfMeltCurveDetector")(&dist, &score, a.Num(0), a.Matrix(m, k, real),
                                                          a.Matrix(m, k, flors), a.Num(0), a.Num(ct),
                                                          a.Num(nt), a.Num(wt), a.Num(sybr));
        TCalls c{Values(flag), Values(dist), Values(score)};
        for (mxArray* x : {flag, dist, score})
            mxDestroyArray(x);
        return c;
    }
};
std::unique_ptr<TnTest::TAlgorithmLibrary> MeltPresence1::Lib;

void ExpectCalls(const TCalls& c, const TVec& ref, const std::string& what) {
    const std::size_t k = ref.size() / 3;
    ASSERT_EQ(c.Flag.size(), k) << what;
    for (std::size_t j = 0; j < k; ++j) {
        EXPECT_EQ(c.Flag[j], ref[3 * j]) << what << " sample " << j;
        EXPECT_NEAR(c.Dist[j], ref[3 * j + 1], 1e-10 * std::max(1.0, std::fabs(ref[3 * j + 1])))
            << what << " " << j;
        EXPECT_NEAR(c.Score[j], ref[3 * j + 2], 1e-10) << what << " sample " << j;
    }
}

TEST_F(MeltPresence1, ExportsTheSixInputDetectorAndThePresenceEntry) {
    for (const char* name : {"MeltPresence1Initialize", "MeltPresence1Terminate", "TnFileVersion",
                             "mlfMeltDetectorInterface", "mlxMeltDetectorInterface", "mlfMeltCurveDetector",
                             "mlxMeltCurveDetector", "mlfPCRDetector_Interface", "mlxPCRDetector_Interface"})
        EXPECT_TRUE(Lib->Has(name)) << name;
    struct TCount {
        const char* Entry;
        int In, Out;
    };
    for (const TCount& c : {TCount{"mlxPCRDetector_Interface", 6, 6}, TCount{"mlxMeltCurveDetector", 8, 3},
                            TCount{"mlxMeltDetectorInterface", 7, 3}}) {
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

TEST_F(MeltPresence1, EveryChemistryAndRuleAgreesWithOctave) {
    const auto& curves = Ref().at("melt_curves");
    const TVec& real = Ref().at("melt_real").Values;
    const std::size_t m = curves.Dims[0];
    for (const char* key : {"Normal", "SYBR", "Simple", "DyvoraPlus", "Scanning", "dyvoraplus"})
        ExpectCalls(Presence(real, curves.Values, m, key), Ref().at(std::string("presence_") + key).Values,
                    key);
    // An unknown key and a chemistry that is not a character row take the last row, as "Normal" does.
    TArrays a;
    const TVec& normal = Ref().at("presence_Normal").Values;
    ExpectCalls(Presence(real, curves.Values, m, "Probe"), normal, "unknown key");
    ExpectCalls(Presence(real, curves.Values, m, a.Num(3)), normal, "numeric key");
    const char* rows[] = {"SYBR", "SYBR"};
    ExpectCalls(Presence(real, curves.Values, m, a.Keep(mxCreateCharMatrixFromStrings(2, rows))), normal,
                "two rows");
    // The detector with its own thresholds: the weak band (2 between the two scores), and the curvature rule
    // on a weak concave curve (last sample), which a large curvature threshold lets stay weak.
    ExpectCalls(Detector(real, curves.Values, m, 1.0, 0.83, 0.29, 0), Ref().at("detector_weak").Values,
                "weak");
    ExpectCalls(Detector(real, curves.Values, m, 0.95, 0.9, 0.05, 0), Ref().at("detector_curved").Values,
                "curved");
    ExpectCalls(Detector(real, curves.Values, m, 100, 0.9, 0.05, 0), Ref().at("detector_flatter").Values,
                "flatter");
    const TCalls weak = Detector(real, curves.Values, m, 1.0, 0.83, 0.29, 0);
    EXPECT_EQ(weak.Flag[4], 2);
    // Roughness: the jagged measured curve (sample 9) is negative although its smoothed curve shows a melt.
    EXPECT_EQ(Presence(real, curves.Values, m, "Normal").Flag[8], 1);
    EXPECT_EQ(Presence(curves.Values, curves.Values, m, "Normal").Flag[8], 0);
    // A constant curve (sample 7) is negative with distance 0 and score 1 under every chemistry.
    for (const char* key : {"Normal", "SYBR", "DyvoraPlus"}) {
        const TCalls c = Presence(real, curves.Values, m, key);
        EXPECT_EQ(c.Flag[6], 1);
        EXPECT_EQ(c.Dist[6], 0);
        EXPECT_EQ(c.Score[6], 1);
    }
}

TEST_F(MeltPresence1, ShortCurvesFlatCurvesAndInputsNotRead) {
    TArrays a;
    // 11 to 21 points: every residue weight is 0, every curve reads as background.
    for (std::size_t m : {11u, 15u, 21u}) {
        TVec f(2 * m);
        for (std::size_t i = 0; i < m; ++i) {
            f[i] = 100 / (1 + std::exp((static_cast<double>(i) - m / 2.0) / 0.7)) + 5;
            f[i + m] = 50 - static_cast<double>(i);
        }
        const TCalls c = Presence(f, f, m, "Normal");
        EXPECT_EQ(c.Flag, (TVec{1, 1})) << m;
        EXPECT_EQ(c.Dist, (TVec{0, 0})) << m;
        EXPECT_EQ(c.Score, (TVec{1, 1})) << m;
    }
    // 10 points: all three outputs empty.
    EXPECT_TRUE(Presence(TVec(10, 1.0), TVec(10, 1.0), 10, "Normal").Empty);
    EXPECT_TRUE(Presence(TVec(20, 1.0), TVec(20, 1.0), 10, "SYBR").Empty);
    const auto& curves = Ref().at("melt_curves");
    const std::size_t m = curves.Dims[0];
    // A flat curve alone, also with SYBR (no curve left for the amplification check).
    for (const char* key : {"Normal", "SYBR"}) {
        const TCalls c = Presence(TVec(40, 5.0), TVec(40, 5.0), 40, key);
        EXPECT_EQ(c.Flag, TVec{1});
        EXPECT_EQ(c.Dist, TVec{0});
        EXPECT_EQ(c.Score, TVec{1});
    }
    // Inputs 1, 3, 5 and 7 change nothing, empty or of any shape.
    const TVec& real = Ref().at("melt_real").Values;
    const TCalls a1 = Presence(real, curves.Values, m, a.Str("SYBR"));
    const TCalls a2 =
        Presence(real, curves.Values, m, a.Str("SYBR"), a.Keep(mxCreateDoubleMatrix(0, 0, mxREAL)));
    EXPECT_EQ(a1.Flag, a2.Flag);
    EXPECT_EQ(a1.Dist, a2.Dist);
}

TEST_F(MeltPresence1, AmplificationDetectorWithoutADebugFile) {
    // Rising curves and a flat one, as the melt detector hands them over: instrument "TN 1.2", bias -1.
    TArrays a;
    const std::size_t m = 35;
    TVec f(3 * m), cycle(3 * m);
    for (std::size_t i = 0; i < m; ++i) {
        const double c = static_cast<double>(i + 1);
        f[i] = 1000 / (1 + std::exp(-(c - 18) / 1.5)) + 100 + 2 * std::sin(3.1 * c);
        f[i + m] = 800 / (1 + std::exp(-(c - 22) / 1.8)) + 80 + 2 * std::sin(1.7 * c);
        f[i + 2 * m] = 100 + 2 * std::sin(2.3 * c);
        cycle[i] = cycle[i + m] = cycle[i + 2 * m] = c;
    }
    mxArray *score = nullptr, *early = nullptr, *certainty = nullptr, *flag = nullptr, *err = nullptr;
    mxArray* call = Get<TPcr>("mlfPCRDetector_Interface")(&score, &early, &certainty, &flag, &err,
                                                          a.Matrix(m, 3, cycle), a.Matrix(m, 3, f),
                                                          a.Str("TN 1.2"), a.Num(-1), a.Num(384), a.Num(0));
    EXPECT_EQ(Values(call), (TVec{1, 1, -1}));
    EXPECT_EQ(Text(err), "");
    EXPECT_EQ(Values(flag), (TVec{0, 0, 0}));
    for (mxArray* x : {call, score, early, certainty, flag, err})
        mxDestroyArray(x);
    // An unknown instrument: its text, no calls.
    call = Get<TPcr>("mlfPCRDetector_Interface")(&score, &early, &certainty, &flag, &err,
                                                 a.Matrix(m, 3, cycle), a.Matrix(m, 3, f), a.Str("Other"),
                                                 a.Num(0), a.Num(384), a.Num(0));
    EXPECT_EQ(Text(err), "Unknown instrument type specified.");
    EXPECT_EQ(Values(call), (TVec{0, 0, 0}));
    for (mxArray* x : {call, score, early, certainty, flag, err})
        mxDestroyArray(x);
    // A failure inside: the trap's text with the run time's message after one blank; calls 0.
    call = Get<TPcr>("mlfPCRDetector_Interface")(&score, &early, &certainty, &flag, &err,
                                                 a.Matrix(m, 3, cycle), a.Matrix(m, 3, f), a.Str("TN 1.2"),
                                                 a.Num(0.5), a.Num(384), a.Num(0));
    EXPECT_EQ(Text(err).rfind("Matlab error in PCR_Detector ", 0), 0u) << Text(err);
    EXPECT_EQ(Values(call), (TVec{0, 0, 0}));
    for (mxArray* x : {call, score, early, certainty, flag, err})
        mxDestroyArray(x);
}

TEST_F(MeltPresence1, PublicMeltCurvesArePresentAndADriftIsNot) {
    // C317 starts at 50 degrees in steps of 0.1: over its 451 points the long flat start makes every well
    // read as background (the distance falls with the number of points), so it is judged from 70 degrees on,
    // as the scanning normalisation hands curves to the presence call.
    struct TSet {
        const char* File;
        double From;
    };
    for (const TSet& set :
         {TSet{"C316.melt.hr.tsv", 0}, TSet{"C317.melt.hr.tsv", 70}, TSet{"VIMCFX96_meltcurve.tsv", 0}}) {
        const std::string name = set.File;
        const std::string file = TnTest::PublicDataPath(__FILE__, "public-curves/" + name);
        const TnTest::TPlateCurves p = TnTest::ReadPlateCurves(file);
        std::istringstream lines(TnTest::ReadFile(file));
        std::string line;
        std::getline(lines, line);
        std::vector<bool> keep;
        while (std::getline(lines, line))
            if (!line.empty()) keep.push_back(std::strtod(line.c_str(), nullptr) >= set.From);
        const auto m = static_cast<std::size_t>(std::count(keep.begin(), keep.end(), true));
        TVec f;
        for (const TVec& c : p.Curves)
            for (std::size_t i = 0; i < c.size(); ++i)
                if (keep[i]) f.push_back(c[i]);
        // A linear drift of the first well's size beside the wells.
        const double hi = *std::max_element(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(m));
        const double lo = *std::min_element(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(m));
        for (std::size_t i = 0; i < m; ++i)
            f.push_back(hi - (hi - lo) * static_cast<double>(i) / static_cast<double>(m - 1));
        const TCalls c = Presence(f, f, m, "Normal");
        ASSERT_EQ(c.Flag.size(), p.Curves.size() + 1) << name;
        for (std::size_t k = 0; k < p.Curves.size(); ++k)
            EXPECT_EQ(c.Flag[k], 0) << name << " " << p.Wells[k];
        EXPECT_EQ(c.Flag.back(), 1) << name;
    }
}

} // namespace MeltPresence1Tests
