// libAmpDetector13.so loaded by file name: the amplification entry's weight rows by instrument and bias (groups
// 1 to 3, rows 1 to 9, a bias moving the row out of the table or to a fraction), the unnumbered texts, certainty
// and flags, Early kept when a later sample fails, and no columns; one broken well of a public plate of 384
// changes no other well's outputs in either mode and is left undecided and uncertain; low-noise flat controls are
// negative alone and on the plate; runs of 3 and 5 cycles get the user's text and no call.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/BrokenWells.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace AmpDetector13Tests {

using TVecD = std::vector<double>;
using TPcr = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                          mxArray*, mxArray*, mxArray*, mxArray*);

mxArray* Matrix(std::size_t m, std::size_t n, const TVecD& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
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
TVecD Jitter(std::size_t n, unsigned seed) {
    TVecD v(n);
    unsigned s = seed * 2654435761u + 12345u;
    for (double& x : v) {
        s = s * 1103515245u + 12345u;
        x = static_cast<double>((s >> 8) & 0xFFFF) / 32767.5 - 1.0;
    }
    return v;
}
// Weak and clear curves over m cycles: rises of 0.5 to 40 noise units at various cycles, and flat noise.
TVecD Family(std::size_t m, std::size_t count) {
    TVecD run;
    for (std::size_t k = 0; k < count; ++k) {
        const TVecD j = Jitter(m, 300 + static_cast<unsigned>(k));
        const double height = k % 4 == 3 ? 0 : 2.0 + 4.0 * static_cast<double>(k % 7), cp = 14 + static_cast<double>(k % 15);
        for (std::size_t c = 0; c < m; ++c) {
            const double n = std::pow(1.9, static_cast<double>(c + 1) - cp);
            run.push_back(500 + 0.05 * static_cast<double>(c) + height * n / (1 + n) + 2 * j[c]);
        }
    }
    return run;
}

struct TOut {
    TVecD Call, CallScore, Early, Certainty, SampleFlag;
    std::string ErrMsg;
};

class AmpDetector13 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>("AmpDetector13"); }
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
    static TOut Pcr(const TVecD& fluor, std::size_t m, const char* machine, double bias, bool high,
                    const std::string& debug = "") {
        const std::size_t s = m ? fluor.size() / m : 0;
        mxArray *score = nullptr, *early = nullptr, *cert = nullptr, *flag = nullptr, *err = nullptr;
        mxArray* ins[7] = {Matrix(m, 1, TVecD(m, 1.0)), Matrix(m, s, fluor), mxCreateString(machine), mlfScalar(bias),
                           mlfScalar(96), mlfScalar(high ? 1 : 0), mxCreateString(debug.c_str())};
        mxArray* call = Lib->Get<TPcr>("mlfPCRDetector_Interface")(&score, &early, &cert, &flag, &err, ins[0], ins[1],
                                                                   ins[2], ins[3], ins[4], ins[5], ins[6]);
        TOut o{Values(call), Values(score), Values(early), Values(cert), Values(flag), Text(err)};
        for (mxArray* a : {call, score, early, cert, flag, err}) mxDestroyArray(a);
        for (mxArray* a : ins) mxDestroyArray(a);
        return o;
    }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    int Live = 0;
};

TEST_F(AmpDetector13, ExportsTheEntryAndTheDetectors) {
    for (const char* name : {"AmpDetector13Initialize", "AmpDetector13Terminate", "mlfPCRDetector_Interface",
                             "mlxPCRDetector_Interface", "mlfDetector", "mlfDetector2", "TnFileVersion"})
        EXPECT_TRUE(Lib->Has(name)) << name;
    EXPECT_FALSE(Lib->Has("ScanCore1Initialize"));
}

TEST_F(AmpDetector13, WeightRowsFollowInstrumentGroupAndBias) {
    const std::size_t m = 40, s = 24;
    const TVecD run = Family(m, s);
    for (double bias : {-1.0, 0.0, 1.0}) {
        const TOut pelto = Pcr(run, m, "PELTO", bias, false);
        ASSERT_EQ(pelto.ErrMsg, "");
        // Group 3 ("TN 1.1" .. "VKT") weighs as group 1.
        for (const char* key : {"TN 1.1", "TN 1.2", "TN 1.3", "VKT"}) {
            const TOut o = Pcr(run, m, key, bias, false);
            EXPECT_EQ(o.CallScore, pelto.CallScore) << key << " bias " << bias;
            EXPECT_EQ(o.Call, pelto.Call) << key;
        }
        for (std::size_t k = 0; k < s; ++k) {
            EXPECT_DOUBLE_EQ(pelto.Certainty[k], std::fabs(pelto.CallScore[k] / 5));
            EXPECT_EQ(pelto.SampleFlag[k], pelto.Call[k] == 0 ? 1 : 0);
            EXPECT_LE(std::fabs(pelto.CallScore[k]), 5);
        }
    }
    // "MIRDA" weighs with rows of its own: some weak curve scores otherwise.
    const TOut pelto = Pcr(run, m, "PELTO", 0, false), mirda = Pcr(run, m, "MIRDA", 0, false);
    EXPECT_NE(pelto.CallScore, mirda.CallScore);
    // A bias outside -1 .. 1 that stays in the table reads another group's row without a word: "PELTO" with
    // bias 2 is row 4, "MIRDA" with bias -1.
    const TOut p2 = Pcr(run, m, "PELTO", 2, false), m1 = Pcr(run, m, "MIRDA", -1, false);
    EXPECT_EQ(p2.CallScore, m1.CallScore);
    EXPECT_EQ(p2.ErrMsg, "");
}

TEST_F(AmpDetector13, FailuresAndUnknownKeysGiveTheLibrarysTexts) {
    const std::size_t m = 40, s = 6;
    const TVecD run = Family(m, s);
    struct TCase {
        const char* Key;
        double Bias;
        const char* Text;
    };
    const TCase cases[] = {
        {"pelto", 0, "Unknown instrument type specified."},
        {"TN 1.4", 0, "Unknown instrument type specified."},
        {"", 0, "Unknown instrument type specified."},
        // Row 0, row 10 and a fractional row are the run time's index errors.
        {"PELTO", -2, "Matlab error in PCR_Detector Subscript indices must either be real positive integers or logicals."},
        {"VKT", 2, "Matlab error in PCR_Detector Index exceeds matrix dimensions."},
        {"MIRDA", 0.5, nullptr},
    };
    for (const TCase& c : cases) {
        for (bool high : {false, true}) {
            const TOut o = Pcr(run, m, c.Key, c.Bias, high);
            if (c.Text)
                EXPECT_EQ(o.ErrMsg, c.Text) << c.Key << " " << c.Bias;
            else
                EXPECT_EQ(o.ErrMsg.rfind("Matlab error in PCR_Detector ", 0), 0u) << o.ErrMsg;
            EXPECT_EQ(o.Call, TVecD(s, 0.0));
            EXPECT_EQ(o.CallScore, TVecD(s, 0.0));
            EXPECT_EQ(o.Certainty, TVecD(s, 0.0));
            EXPECT_EQ(o.SampleFlag, TVecD(s, 1.0));
            EXPECT_EQ(o.Early, TVecD(s, 0.0));
        }
    }
    // No columns: empty rows, no text.
    const TOut none = Pcr({}, m, "PELTO", 0, false);
    EXPECT_TRUE(none.Call.empty() && none.Early.empty() && none.SampleFlag.empty());
    EXPECT_EQ(none.ErrMsg, "");
}

TEST_F(AmpDetector13, ASampleThatCannotBeJudgedIsUndecidedAlone) {
    // A rise right at the start (Early 1), then a curve holding a NaN: the second is left undecided and
    // uncertain, without a text; the first keeps what it gets alone.
    static const double rise[] = {0.0376, 0.0685, 0.1243, 0.2122, 0.3382, 0.4924, 0.6478, 0.7782, 0.8682,
                                  0.9270, 0.9600, 0.9784, 0.9885, 0.9936, 0.9977, 0.9977, 0.9997, 1.0002,
                                  0.9994, 1.0006, 0.9990, 1.0005, 0.9999, 1.0002, 1.0003, 0.9994, 1.0010,
                                  1.0000, 1.0008, 1.0010, 1.0007, 1.0009, 0.9994, 1.0001, 1.0006, 1.0006,
                                  1.0001, 1.0000, 1.0008, 0.9991, 0.9993, 0.9994, 1.0003, 0.9993, 1.0007};
    const TVecD j = Jitter(45, 5);
    TVecD run;
    for (std::size_t i = 0; i < 45; ++i) run.push_back(500 + 2000 * rise[i] + 0.2 * j[i]);
    const TOut alone = Pcr(run, 45, "TN 1.2", 0, false);
    TVecD bad(45, 100.0);
    bad[10] = std::nan("");
    run.insert(run.end(), bad.begin(), bad.end());
    for (bool high : {false, true}) {
        SCOPED_TRACE(high ? "high confidence" : "high sensitivity");
        const TOut o = Pcr(run, 45, "TN 1.2", 0, high);
        EXPECT_EQ(o.ErrMsg, "");
        if (!high) {
            EXPECT_EQ(o.Early, (TVecD{1, 0}));
            EXPECT_EQ(o.Call, (TVecD{alone.Call[0], 0}));
            EXPECT_EQ(o.SampleFlag, (TVecD{alone.SampleFlag[0], 1}));
        }
        EXPECT_EQ(o.Call[1], 0);
        EXPECT_EQ(o.SampleFlag[1], 1);
    }
    // An unwritable debug file fails before any sample: Early the presets.
    TnTest::TempFolder tmp;
    const TOut w = Pcr(run, 45, "PELTO", 0, false, (tmp.Path() / "no" / "such" / "folder.mat").string());
    EXPECT_EQ(w.ErrMsg.rfind("Matlab error in PCR_Detector ", 0), 0u) << w.ErrMsg;
    EXPECT_EQ(w.Early, (TVecD{0, 0}));
}

// Every other well's outputs bit for bit as on the clean plate.
void ExpectOthersUnchanged(const TOut& clean, const TOut& broken, std::size_t well, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(broken.Call.size(), clean.Call.size());
    std::size_t changed = 0;
    for (std::size_t w = 0; w < clean.Call.size(); ++w) {
        if (w == well) continue;
        if (!TnTest::SameBits(broken.Call[w], clean.Call[w]) ||
            !TnTest::SameBits(broken.CallScore[w], clean.CallScore[w]) ||
            !TnTest::SameBits(broken.Early[w], clean.Early[w]) ||
            !TnTest::SameBits(broken.Certainty[w], clean.Certainty[w]) ||
            !TnTest::SameBits(broken.SampleFlag[w], clean.SampleFlag[w]))
            ++changed;
    }
    EXPECT_EQ(changed, 0u);
}

// One well of a public plate of 384 broken at a time, in each way, in both modes: the plate call succeeds without
// a text, every other well's call, score, Early, certainty and flag are those of the clean plate, and the broken
// well is left undecided and uncertain (call 0, flag 1).
TEST_F(AmpDetector13, OneBrokenWellChangesNoOtherAndIsLeftUncertain) {
    const TnTest::TPlateCurves plate = TnTest::PublicPlate384(__FILE__);
    ASSERT_EQ(plate.Curves.size(), 384u);
    const std::size_t m = plate.Curves[0].size();
    for (bool high : {false, true}) {
        SCOPED_TRACE(high ? "high confidence" : "high sensitivity");
        const TOut clean = Pcr(TnTest::ByColumns(plate.Curves), m, "TN 1.2", 0, high);
        ASSERT_EQ(clean.ErrMsg, "");
        for (std::size_t w = 0; w < plate.Curves.size(); ++w) ASSERT_EQ(clean.Call[w], 1) << plate.Wells[w];
        for (TnTest::TBreak b : TnTest::AllBreaks())
            for (std::size_t well : TnTest::WellsToBreak(plate.Curves.size())) {
                const std::string what = TnTest::BreakName(b) + " in " + plate.Wells[well];
                std::vector<std::vector<double>> curves = plate.Curves;
                curves[well] = TnTest::Broken(curves[well], b);
                const TOut o = Pcr(TnTest::ByColumns(curves), m, "TN 1.2", 0, high);
                EXPECT_EQ(o.ErrMsg, "") << what;
                ExpectOthersUnchanged(clean, o, well, what);
                ASSERT_EQ(o.Call.size(), plate.Curves.size());
                EXPECT_EQ(o.Call[well], 0) << what;
                EXPECT_EQ(o.SampleFlag[well], 1) << what;
                EXPECT_EQ(o.Certainty[well], 0) << what;
            }
    }
}

// Flat negative controls as real ones read (a 5,000-unit baseline drifting 120 to 230 units, straight, slowly
// starting, creeping, in a slow S or as a square root, or falling 150, with noise of 2 to 6 units) are negative
// in both modes, alone and among the public plate's wells, whose calls they leave as they were; with a spike
// they are undecided and uncertain, never positive.
TEST_F(AmpDetector13, LowNoiseFlatControlsAreNegativeAloneAndOnThePlate) {
    const TnTest::TPlateCurves plate = TnTest::PublicPlate384(__FILE__);
    const std::size_t m = plate.Curves[0].size();
    std::vector<std::vector<double>> controls;
    unsigned seed = 1;
    for (double noise : {2.0, 4.0, 6.0})
        for (int course = 0; course < 5; ++course)
            for (double drift : {120.0, 230.0, -150.0}) controls.push_back(TnTest::FlatDrift(m, drift, course, noise, seed++));
    for (bool high : {false, true}) {
        SCOPED_TRACE(high ? "high confidence" : "high sensitivity");
        const TOut clean = Pcr(TnTest::ByColumns(plate.Curves), m, "TN 1.2", 0, high);
        std::vector<std::vector<double>> with = plate.Curves;
        with.insert(with.end(), controls.begin(), controls.end());
        const TOut o = Pcr(TnTest::ByColumns(with), m, "TN 1.2", 0, high);
        EXPECT_EQ(o.ErrMsg, "");
        ASSERT_EQ(o.Call.size(), with.size());
        for (std::size_t w = 0; w < plate.Curves.size(); ++w)
            EXPECT_TRUE(TnTest::SameBits(o.Call[w], clean.Call[w]) && TnTest::SameBits(o.SampleFlag[w], clean.SampleFlag[w]))
                << plate.Wells[w];
        for (std::size_t k = 0; k < controls.size(); ++k) {
            EXPECT_EQ(o.Call[plate.Curves.size() + k], -1) << "control " << k;
            EXPECT_EQ(o.SampleFlag[plate.Curves.size() + k], 0) << "control " << k;
            const TOut alone = Pcr(controls[k], m, "TN 1.2", 0, high);
            EXPECT_EQ(alone.Call, TVecD{-1}) << "control " << k;
            // With a spike it is no positive: undecided and uncertain.
            const TOut spiked = Pcr(TnTest::Broken(controls[k], TnTest::TBreak::Spike), m, "TN 1.2", 0, high);
            EXPECT_EQ(spiked.Call, TVecD{0}) << "control " << k;
            EXPECT_EQ(spiked.SampleFlag, TVecD{1}) << "control " << k;
        }
    }
}

// A plate of 3 or 5 cycles (the public plate's first readings): no curve is called, every one is uncertain, and
// the text is the user's, in both modes.
TEST_F(AmpDetector13, ShortPlatesGetTheUsersTextAndNoCall) {
    const TnTest::TPlateCurves plate = TnTest::PublicPlate384(__FILE__);
    for (std::size_t m : {3u, 5u, 10u})
        for (bool high : {false, true}) {
            SCOPED_TRACE(std::to_string(m) + (high ? " cycles, high confidence" : " cycles, high sensitivity"));
            TVecD run;
            for (const auto& c : plate.Curves) run.insert(run.end(), c.begin(), c.begin() + static_cast<long>(m));
            const TOut o = Pcr(run, m, "TN 1.2", 0, high);
            EXPECT_EQ(o.ErrMsg, "At least 11 cycles of data are required");
            EXPECT_EQ(o.Call, TVecD(plate.Curves.size(), 0.0));
            EXPECT_EQ(o.SampleFlag, TVecD(plate.Curves.size(), 1.0));
        }
}

} // namespace AmpDetector13Tests
