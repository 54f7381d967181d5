// The Tm-editing and Tm-calling libraries, loaded by file name: the Tm editing entry on curves built from the
// peak model (ordering, chemistry, refits that find nothing, its error texts and what a failure discards), the
// Tm calling answering as the melt-analysis library does, and the public melting curves.

#include "algorithms/tmeditor1/TmEditSteps.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/MxArrays.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace TmLibrariesTests {

using TVec = std::vector<double>;
using TEditing = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                              mxArray*);
using TCalling = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                              mxArray*, mxArray*, mxArray*);
using TSmoother = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*);

TVec Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}
std::vector<mwSize> Dims(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}
mxArray* Matrix(std::size_t m, std::size_t n, const TVec& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
mxArray* Row(const TVec& v) { return Matrix(1, v.size(), v); }
mxArray* Column(const TVec& v) { return Matrix(v.size(), 1, v); }
std::string Text(const mxArray* a) {
    char* s = a ? mxArrayToString(a) : nullptr;
    std::string v = s ? s : "";
    mxFree(s);
    return v;
}

TVec Grid(double lo = 60, double hi = 95) {
    TVec t(128);
    for (int i = 0; i < 128; ++i) t[static_cast<std::size_t>(i)] = lo + (hi - lo) * i / 127;
    return t;
}

using TnTest::MeltModel::Curve;
using TnTest::MeltModel::Derivative;
using TnTest::MeltModel::TTransition;

class TmLibraries : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Editor = std::make_unique<TnTest::TAlgorithmLibrary>("TmEditor1");
        Caller = std::make_unique<TnTest::TAlgorithmLibrary>("TmCaller1");
        mclSetNativeFolder(nullptr);
    }
    static void TearDownTestSuite() {
        Caller.reset();
        Editor.reset();
    }
    void SetUp() override {
        Live = mclLiveArrayCount();
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        mlfRestorePreviousContext(0, 0);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
public:
    static TEditing EditorEntry() { return Editor->Get<TEditing>("mlfTmEditing_Interface"); }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Editor, Caller;

protected:
    long Live = 0;
};

struct TEdit {
    TVec Results, NumMelts;
    std::vector<mwSize> Dims;
    std::string ErrMsg;
};

TEdit Edit(const TVec& T, const std::vector<TVec>& curves, std::size_t K, const TVec& tmValues, const char* chemistry,
           const char* debugFile = "", double maxPeaks = 2, double maxSamples = 96) {
    const auto entry = TmLibraries::EditorEntry();
    TVec f, d;
    for (const auto& c : curves) {
        f.insert(f.end(), c.begin(), c.end());
        const TVec dc = Derivative(c, T);
        d.insert(d.end(), dc.begin(), dc.end());
    }
    const std::size_t S = curves.size();
    mxArray *num = nullptr, *err = nullptr;
    mxArray* res = entry(&num, &err, Column(T), Matrix(T.size(), S, f), Matrix(T.size(), S, d),
                         Matrix(K, K ? tmValues.size() / K : 0, tmValues), mlfScalar(maxPeaks), mxCreateString(chemistry),
                         mlfScalar(maxSamples), mxCreateString(debugFile));
    return {Values(res), Values(num), Dims(res), Text(err)};
}


TEST(TmEditingSteps, UserValuesAndKeptPagesAgreeWithOctave) {
    const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "tmedit_steps_reference.txt"));
    const auto ref = [&](const char* name) { return refs.at(name).Values; };
    const TVec values = ref("TmValues"), pages = ref("Pages"), flags = ref("Flags"), want = ref("Results"),
               counts = ref("Counts");
    const std::size_t K = 6, S = 16;
    for (std::size_t j = 0; j < S; ++j) {
        SCOPED_TRACE(j);
        const TVec user = TmEditor1::Steps::UserValues(&values[K * j], K);
        EXPECT_EQ(static_cast<double>(user.size()), counts[j]);
        const TVec page = TmEditor1::Steps::KeptPage(TVec(pages.begin() + static_cast<std::ptrdiff_t>(30 * j), pages.begin() + static_cast<std::ptrdiff_t>(30 * j + 30)),
                                                     TVec(flags.begin() + static_cast<std::ptrdiff_t>(7 * j), flags.begin() + static_cast<std::ptrdiff_t>(7 * j + 7)), user);
        for (std::size_t i = 0; i < 30; ++i) {
            const double w = want[30 * j + i];
            EXPECT_NEAR(page[i], w, 1e-12 * std::max(1.0, std::fabs(w))) << i;
            EXPECT_GE(page[i], 0);
        }
    }
}

TEST_F(TmLibraries, NoSamplesGiveEmptyPagesAndNoText) {
    const TEdit e = Edit(Grid(), {}, 0, {}, "Normal");
    EXPECT_EQ(e.ErrMsg, "");
    EXPECT_EQ(e.Dims, (std::vector<mwSize>{5, 6, 0}));
    EXPECT_TRUE(e.NumMelts.empty());
}

TEST_F(TmLibraries, EditingRefitsAtTheGivenValuesInAscendingOrder) {
    const TVec T = Grid();
    const std::vector<TVec> plate = {Curve({{78, 1.0, 1.0}}, T, 1, 0.0005), Curve({{72, 1.0, 0.5}, {84, 1.0, 0.5}}, T, 2, 0.0005),
                                     Curve({{75, 1.0, 1.0}}, T, 3, 0.0005), Curve({{78, 1.0, 1.0}}, T, 4, 0.0005)};
    // Three rows per sample, a fifth column beyond the samples: unsorted values with a zero between them, values
    // that are none (zero, negative, not a number), and one outside the curve, where the refit finds nothing.
    const TVec values = {78, 0, 0, 84, 0, 72, 0, -1, NAN, 120, 0, 0, 50, 60, 70};
    const TEdit e = Edit(T, plate, 3, values, "Normal");
    ASSERT_EQ(e.ErrMsg, "");
    ASSERT_EQ(e.Dims, (std::vector<mwSize>{5, 6, 4}));
    EXPECT_EQ(e.NumMelts, (TVec{1, 2, 0, 1}));
    EXPECT_EQ(e.Results[0], 78);
    EXPECT_EQ(e.Results[30], 72);
    EXPECT_EQ(e.Results[35], 84);
    for (std::size_t s : {0u, 1u})
        for (std::size_t p = 0; p < e.NumMelts[s]; ++p)
            for (std::size_t row = 1; row < 4; ++row) EXPECT_GT(e.Results[30 * s + 5 * p + row], 0) << s << " " << p;
    // A sample without values: an all-zero page.
    EXPECT_EQ(TVec(e.Results.begin() + 60, e.Results.begin() + 90), TVec(30, 0.0));
    // A refit that finds nothing keeps the given value, with width, area, height and shoulder 0.
    TVec nothing(30, 0.0);
    nothing[0] = 120;
    EXPECT_EQ(TVec(e.Results.begin() + 90, e.Results.end()), nothing);
    for (double v : e.Results) EXPECT_GE(v, 0);
    // The fifth column of values, the samples limit and a single sample's matrix.
    const TEdit one = Edit(T, {plate[0]}, 3, {78, 0, 0, 1, 2, 3}, "Normal");
    EXPECT_EQ(one.Dims, (std::vector<mwSize>{5, 6}));
    EXPECT_EQ(one.Results, TVec(e.Results.begin(), e.Results.begin() + 30));
    // The samples limit has no effect.
    const TEdit limit = Edit(T, plate, 3, values, "Normal", "", 2, -1);
    EXPECT_EQ(limit.Results, e.Results);
    EXPECT_EQ(limit.NumMelts, e.NumMelts);
}

TEST_F(TmLibraries, ChemistryTextIsSybrInAnyCaseAndOtherwiseNormal) {
    const TVec T = Grid();
    const std::vector<TVec> plate = {Curve({{80, 1.0, 1.0}}, T, 3, 0.0005, true), Curve({{73, 0.9, 0.5}, {85, 0.9, 0.5}}, T, 4, 0.0005, true)};
    const TVec values = {80, 0, 73, 85};
    const TEdit upper = Edit(T, plate, 2, values, "SYBR"), lower = Edit(T, plate, 2, values, "sybr");
    const TEdit normal = Edit(T, plate, 2, values, "Normal"), green = Edit(T, plate, 2, values, "SYBR Green");
    ASSERT_EQ(upper.ErrMsg, "");
    EXPECT_EQ(lower.Results, upper.Results);
    EXPECT_EQ(green.Results, normal.Results);
    EXPECT_EQ(green.NumMelts, normal.NumMelts);
    EXPECT_NE(upper.Results, normal.Results);
    EXPECT_EQ(upper.NumMelts, (TVec{1, 2}));
    EXPECT_EQ(upper.Results[0], 80);
}

TEST_F(TmLibraries, EditingFailuresDiscardEverySample) {
    const TVec T = Grid();
    const TVec good = Curve({{78, 1.0, 1.0}}, T, 1, 0.0005);
    // The third of five samples is flat: its refit fails, the two refitted before it are given up.
    const TEdit third = Edit(T, {good, good, TVec(128, 0.3), good, good}, 1, {78, 78, 78, 78, 78}, "Normal");
    EXPECT_EQ(third.ErrMsg.rfind("Error 6155: Matlab Error occured in Tm Calling\r\n", 0), 0u) << third.ErrMsg;
    EXPECT_EQ(third.Dims, (std::vector<mwSize>{0, 0}));
    EXPECT_TRUE(third.NumMelts.empty());
    // The entry's own failures: fewer value columns than samples, more than six values for one sample, a debug
    // file that cannot be written.
    const auto expect6151 = [](const TEdit& e, const char* detail) {
        EXPECT_EQ(e.ErrMsg.rfind("Error 6151: Matlab Error occured in Tm Editing\r\n", 0), 0u) << e.ErrMsg;
        EXPECT_NE(e.ErrMsg.find(detail), std::string::npos) << e.ErrMsg;
        EXPECT_EQ(std::count(e.ErrMsg.begin(), e.ErrMsg.end(), '\n'), 1);
        EXPECT_TRUE(e.Results.empty() && e.NumMelts.empty());
    };
    expect6151(Edit(T, {good, good}, 1, {78}, "Normal"), "Index exceeds");
    expect6151(Edit(T, {good}, 7, {70, 72, 74, 76, 78, 80, 82}, "Normal"), "has 7 Tm values; at most 6 peaks");
    TnTest::TempFolder folder;
    const std::string unwritable = (folder.Path() / "missing" / "debug.mat").string();
    expect6151(Edit(T, {good}, 1, {78}, "Normal", unwritable.c_str()), "");
    // Six values are accepted.
    EXPECT_EQ(Edit(T, {good}, 6, {70, 72, 74, 76, 78, 80}, "Normal").ErrMsg, "");
}

TEST_F(TmLibraries, EditingDebugSaveHoldsTheInputs) {
    const TVec T = Grid();
    TnTest::TempFolder folder;
    const std::string file = (folder.Path() / "edit.mat").string();
    ASSERT_EQ(Edit(T, {Curve({{78, 1.0, 1.0}}, T, 1, 0.0005)}, 1, {78}, "Normal", file.c_str()).ErrMsg, "");
    ASSERT_TRUE(std::filesystem::exists(file));
    const char* names[] = {"Temps", "Fluors", "dFluors", "TmValues", "MaxPeaks", "Chemistry", "MaxPossibleSamples",
                           "DebugFileName"};
    for (const char* n : names) {
        mxArray* v = mlfLoadVariable(file.c_str(), n);
        EXPECT_NE(v, nullptr) << n;
        mxDestroyArray(v);
    }
}

// The minimiser is loaded once per process: a fresh process, whose search folder lacks it, shows the 6156 text.
TEST_F(TmLibraries, EditingWithoutTheMinimiserGivesTheAccessText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto child = [&] {
        TnTest::TempFolder empty;
        mclNativeCallerFolderFirst(0);
        mclSetNativeFolder(empty.Path().string().c_str());
        const TVec T = Grid();
        const TVec good = Curve({{78, 1.0, 1.0}}, T, 1, 0.0005);
        const TEdit e = Edit(T, {good, good}, 1, {78, 0}, "Normal");
        const bool ok = e.ErrMsg.rfind("Error 6156: Matlab Error: Cannot access CMeltPeakTm_2.dll\r\n", 0) == 0 &&
                        e.Results.empty() && e.NumMelts.empty();
        // A sample without values needs no minimiser.
        const bool noValues = Edit(T, {good}, 1, {0}, "Normal").ErrMsg.empty();
        std::_Exit(ok && noValues ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// A minimiser that answers with fewer parameters than it was given makes the single fit fail after the call
// itself succeeded: the fit's own text, and nothing of the samples before it. A sample without values needs no
// minimiser, so the failure comes at the second sample.
TEST_F(TmLibraries, EditingWithAMinimiserAnsweringShortGivesTheFitText) {
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "short-minimiser";
    ASSERT_TRUE(std::filesystem::exists(folder / "libCMeltPeakTm_2.so"));
    const TVec T = Grid();
    const TVec good = Curve({{78, 1.0, 1.0}}, T, 1, 0.0005);
    {
        struct TBack {
            ~TBack() {
                mclSetNativeFolder(nullptr);
                mclNativeCallerFolderFirst(1);
            }
        } back;
        mclNativeCallerFolderFirst(0);
        mclSetNativeFolder(folder.c_str());
        const TEdit e = Edit(T, {good, good, good}, 1, {0, 78, 78}, "Normal");
        EXPECT_EQ(e.ErrMsg, "Error 6157: Matlab Error occured in Tm Calling\r\nIndex exceeds matrix dimensions.");
        EXPECT_EQ(e.Dims, (std::vector<mwSize>{0, 0}));
        EXPECT_TRUE(e.Results.empty() && e.NumMelts.empty());
    }
    // The library's own minimiser again: the same samples are refitted.
    const TEdit again = Edit(T, {good, good, good}, 1, {0, 78, 78}, "Normal");
    EXPECT_EQ(again.ErrMsg, "");
    EXPECT_EQ(again.NumMelts, (TVec{0, 1, 1}));
}

TEST_F(TmLibraries, CallerAnswersAsTheMeltAnalysisLibrary) {
    TnTest::TAlgorithmLibrary scanCore("ScanCore1");
    const auto mine = Caller->Get<TCalling>("mlfTmCalling_Interface");
    const auto theirs = scanCore.Get<TCalling>("mlfTmCalling_Interface");
    const TVec T = Grid();
    TVec f, d;
    const std::vector<TVec> plate = {Curve({{78, 1.0, 1.0}}, T, 1, 0.0005), Curve({{72, 1.0, 0.5}, {84, 1.0, 0.5}}, T, 2, 0.0005),
                                     Curve({{78.2, 1.0, 1.0}}, T, 3, 0.0005), TVec(128, 0.2), Curve({{80, 1.0, 1.0}}, T, 5, 0.002)};
    for (const auto& c : plate) {
        f.insert(f.end(), c.begin(), c.end());
        const TVec dc = Derivative(c, T);
        d.insert(d.end(), dc.begin(), dc.end());
    }
    for (const char* chem : {"Normal", "SYBR"})
        for (double maxPeaks : {2.0, 6.0}) {
            SCOPED_TRACE(std::string(chem) + " " + std::to_string(maxPeaks));
            TVec out[2][3];
            std::string err[2];
            int k = 0;
            for (TCalling entry : {mine, theirs}) {
                mxArray *num = nullptr, *call = nullptr, *e = nullptr;
                mxArray* res = entry(&num, &call, &e, Column(T), Matrix(128, 5, f), Matrix(128, 5, d),
                                     Row({0.0005, 0.0005, 0.0005, 0.0005, 0.002}), Row({0, 0, 2, 0, 0}), mlfScalar(maxPeaks),
                                     mxCreateString(chem), mlfScalar(96), mxCreateString(""));
                out[k][0] = Values(res);
                out[k][1] = Values(num);
                out[k][2] = Values(call);
                err[k++] = Text(e);
            }
            EXPECT_EQ(err[0], err[1]);
            for (int o = 0; o < 3; ++o) EXPECT_EQ(out[0][o], out[1][o]) << o;
            EXPECT_FALSE(out[0][1].empty());
        }
    // The caller's record: its routines by name, and only under its own start.
    for (const char* r : {"TmCalling_Interface", "AdjustMelts", "MeltCurveJiggle", "TmGrouping", "CMeltPeakTm_2", "FminOrvane"})
        EXPECT_TRUE(Caller->Has(std::string("mlx") + r) || std::string(r) == "CMeltPeakTm_2") << r;
    EXPECT_TRUE(Caller->Has("TmCaller1Initialize"));
    EXPECT_FALSE(Caller->Has("mlfTmEditing_Interface"));
    EXPECT_TRUE(Editor->Has("mlxTmEditing_Interface"));
}

// One bad well among good ones, through the Tm calling asking for six peaks: a smooth weak peak and a flat
// curve, which give the start-value search too few candidates, and a curve of NaN have no peak and are called
// negative; a curve whose readings break off (a run of NaN) fails its own analysis, and the text says which
// sample it was. Every other well keeps its Tm, also with two peaks asked for.
TEST_F(TmLibraries, CallerGivesEveryOtherWellItsTmsBesideABadOne) {
    const auto entry = Caller->Get<TCalling>("mlfTmCalling_Interface");
    const TVec T = Grid();
    std::vector<TVec> plate;
    TVec truth;
    for (unsigned s = 0; s < 6; ++s) {
        truth.push_back(77.5 + 0.2 * s);
        plate.push_back(Curve({{truth.back(), 1.0, 1.0}}, T, 20 + s, 0.002, true));
    }
    TVec flat(128), broken = plate[0];
    for (std::size_t j = 0; j < 128; ++j)
        flat[j] = 1.0 - 0.001 * static_cast<double>(j);
    for (std::size_t j = 40; j < 60; ++j)
        broken[j] = std::nan("");
    const std::size_t bad = 3; // the bad well's place on the plate
    const struct {
        const char* What;
        TVec Curve;
        const char* Text; // what the error text says after its code line, or null for none
    } rows[] = {
        {"weak peak", Curve({{80, 1.0, 0.05}}, T, 0, 0.0, true), nullptr},
        {"flat", flat, nullptr},
        {"NaN", TVec(128, std::nan("")), nullptr},
        {"broken off", broken, "Sample 4: "},
    };
    for (const auto& row : rows)
        for (double maxPeaks : {6.0, 2.0}) {
            SCOPED_TRACE(std::string(row.What) + ", " + std::to_string(maxPeaks) + " peaks");
            std::vector<TVec> curves = plate;
            curves.insert(curves.begin() + bad, row.Curve);
            TVec f, d;
            for (const auto& c : curves) {
                f.insert(f.end(), c.begin(), c.end());
                const TVec dc = Derivative(c, T);
                d.insert(d.end(), dc.begin(), dc.end());
            }
            const std::size_t S = curves.size();
            mxArray *num = nullptr, *call = nullptr, *e = nullptr;
            mxArray* res = entry(&num, &call, &e, Column(T), Matrix(128, S, f), Matrix(128, S, d),
                                 Row(TVec(S, 0.002)), Row(TVec(S, 0.0)), mlfScalar(maxPeaks),
                                 mxCreateString("SYBR"), mlfScalar(96), mxCreateString(""));
            const std::string text = Text(e);
            if (row.Text) {
                EXPECT_EQ(
                    text.rfind(std::string("Error 6154: Matlab Error occured in Tm Calling\r\n") + row.Text,
                               0),
                    0u)
                    << text;
            } else {
                EXPECT_EQ(text, "");
            }
            const TVec r = Values(res), n = Values(num), c = Values(call);
            ASSERT_EQ(n.size(), S);
            ASSERT_EQ(c.size(), S);
            ASSERT_EQ(r.size(), 30 * S);
            EXPECT_EQ(n[bad], 0);
            EXPECT_EQ(c[bad], 1);
            for (std::size_t k = 0; k < 30; ++k)
                EXPECT_EQ(r[30 * bad + k], 0) << k;
            for (std::size_t w = 0; w < S; ++w) {
                if (w == bad) continue;
                const std::size_t g = w < bad ? w : w - 1;
                EXPECT_EQ(c[w], 0) << "well " << w + 1;
                ASSERT_GE(n[w], 1) << "well " << w + 1;
                std::size_t tallest = 0;
                for (std::size_t p = 1; p < static_cast<std::size_t>(n[w]); ++p)
                    if (r[30 * w + 5 * p + 3] > r[30 * w + 5 * tallest + 3]) tallest = p;
                EXPECT_NEAR(r[30 * w + 5 * tallest], truth[g], 0.3) << "well " << w + 1;
            }
        }
    // Three wells broken off: the first to fail gives its text, the others are named after it.
    std::vector<TVec> curves = plate;
    for (std::size_t w : {1, 3, 4})
        curves[w] = broken;
    TVec f, d;
    for (const auto& c : curves) {
        f.insert(f.end(), c.begin(), c.end());
        const TVec dc = Derivative(c, T);
        d.insert(d.end(), dc.begin(), dc.end());
    }
    mxArray *num = nullptr, *call = nullptr, *e = nullptr;
    entry(&num, &call, &e, Column(T), Matrix(128, 6, f), Matrix(128, 6, d), Row(TVec(6, 0.002)),
          Row(TVec(6, 0.0)), mlfScalar(6), mxCreateString("SYBR"), mlfScalar(96), mxCreateString(""));
    // The three in the text: the first to fail after the code line, the other two in ascending order at the
    // end.
    const std::string text = Text(e);
    const std::string head = "Error 6154: Matlab Error occured in Tm Calling\r\nSample ";
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    const int first = std::atoi(text.c_str() + head.size());
    int a = 0, b = 0;
    const std::size_t others = text.rfind(" Samples ");
    ASSERT_NE(others, std::string::npos) << text;
    ASSERT_EQ(std::sscanf(text.c_str() + others, " Samples %d, %d failed as well.", &a, &b), 2) << text;
    EXPECT_EQ(text.substr(text.size() - 16), " failed as well.");
    EXPECT_LT(a, b);
    std::vector<int> named = {first, a, b};
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<int>{2, 4, 5})) << text;
    const TVec n = Values(num), c = Values(call);
    ASSERT_EQ(n.size(), 6u);
    for (std::size_t w : {1, 3, 4}) {
        EXPECT_EQ(n[w], 0) << w;
        EXPECT_EQ(c[w], 1) << w;
    }
    for (std::size_t w : {0, 2, 5})
        EXPECT_GE(n[w], 1) << w;
    // Twelve unlike curves lead the twelve groups there are, so the broken well (the noisiest, led last) is
    // analysed alone: it fails there the same way.
    std::vector<TVec> unlike;
    TVec tms;
    for (unsigned s = 0; s < 12; ++s) {
        tms.push_back(67 + 2 * s);
        unlike.push_back(Curve({{tms.back(), 0.6, 1.0}}, T, 40 + s, 0.002, true));
    }
    unlike.push_back(broken);
    TVec uf, ud, noise(13, 0.002);
    noise[12] = 0.0021;
    for (const auto& u : unlike) {
        uf.insert(uf.end(), u.begin(), u.end());
        const TVec du = Derivative(u, T);
        ud.insert(ud.end(), du.begin(), du.end());
    }
    mxArray *unum = nullptr, *ucall = nullptr, *ue = nullptr;
    mxArray* ures =
        entry(&unum, &ucall, &ue, Column(T), Matrix(128, 13, uf), Matrix(128, 13, ud), Row(noise),
              Row(TVec(13, 0.0)), mlfScalar(6), mxCreateString("SYBR"), mlfScalar(96), mxCreateString(""));
    const std::string alone = Text(ue);
    EXPECT_EQ(alone.rfind("Error 6154: Matlab Error occured in Tm Calling\r\nSample 13: ", 0), 0u) << alone;
    EXPECT_EQ(alone.find("as well"), std::string::npos) << alone;
    const TVec un = Values(unum), ur = Values(ures);
    ASSERT_EQ(un.size(), 13u);
    EXPECT_EQ(un[12], 0);
    for (std::size_t w = 0; w < 12; ++w) {
        ASSERT_GE(un[w], 1) << "well " << w + 1;
        std::size_t tallest = 0;
        for (std::size_t p = 1; p < static_cast<std::size_t>(un[w]); ++p)
            if (ur[30 * w + 5 * p + 3] > ur[30 * w + 5 * tallest + 3]) tallest = p;
        EXPECT_NEAR(ur[30 * w + 5 * tallest], tms[w], 0.3) << "well " << w + 1;
    }
}

// Another started library carrying routines of the same names (the first-generation fit's FitThisNumberOnly): the
// editing's refit still reaches its own by name.
TEST_F(TmLibraries, EditingBesideTheFirstGenerationLibrary) {
    const TVec T = Grid();
    const TVec one = Curve({{78, 1.0, 1.0}}, T, 1, 0.0005);
    const TEdit alone = Edit(T, {one}, 1, {78}, "Normal");
    TnTest::TAlgorithmLibrary firstGeneration("MeltGenotyper2");
    ASSERT_NE(mclFindRoutine("FitThisNumberOnly"), nullptr);
    const TEdit beside = Edit(T, {one}, 1, {78}, "Normal");
    EXPECT_EQ(beside.ErrMsg, "");
    EXPECT_EQ(beside.Results, alone.Results);
    EXPECT_EQ(beside.NumMelts, alone.NumMelts);
}

// The temperature of the largest -dF/dT of a curve, a degree or more inside its span.
double PeakOf(const TVec& t, const TVec& f) {
    double best = -INFINITY, at = 0;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i] < t.front() + 1 || t[i] > t.back() - 1) continue;
        const double d = -(f[i + 1] - f[i - 1]) / (t[i + 1] - t[i - 1]);
        if (d > best) {
            best = d;
            at = t[i];
        }
    }
    return at;
}

TEST_F(TmLibraries, PublicMeltCurvesCalledAndEdited) {
    TnTest::TAlgorithmLibrary scanCore("ScanCore1");
    const auto smoother = scanCore.Get<TSmoother>("mlfMeltSmoother");
    const auto mine = Caller->Get<TCalling>("mlfTmCalling_Interface");
    const auto theirs = scanCore.Get<TCalling>("mlfTmCalling_Interface");
    const auto edit = EditorEntry();
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        SCOPED_TRACE(name);
        const TnTest::TMeltColumns plate = TnTest::ReadMeltColumns(file);
        const std::size_t m = plate.Temps.size(), k = plate.Wells.size();
        mxArray *F = nullptr, *D = nullptr, *N = nullptr;
        mxArray* grid = smoother(&F, &D, &N, Column(plate.Temps), Matrix(m, k, plate.AllByColumns()));
        TVec res[2], num[2], call[2];
        int c = 0;
        for (TCalling entry : {mine, theirs}) {
            mxArray *n = nullptr, *co = nullptr, *e = nullptr;
            mxArray* r = entry(&n, &co, &e, grid, F, D, N, Row(TVec(k, 0.0)), mlfScalar(2), mxCreateString("SYBR"), mlfScalar(96),
                               mxCreateString(""));
            ASSERT_EQ(Text(e), "");
            res[c] = Values(r);
            num[c] = Values(n);
            call[c++] = Values(co);
        }
        EXPECT_EQ(res[0], res[1]);
        EXPECT_EQ(num[0], num[1]);
        EXPECT_EQ(call[0], call[1]);
        // Each well edited at the smoothed curve's own peak: that Tm back, with a positive width, area and height.
        const TVec g = Values(grid), fs = Values(F);
        TVec tms(k);
        for (std::size_t w = 0; w < k; ++w) tms[w] = PeakOf(g, TVec(fs.begin() + static_cast<std::ptrdiff_t>(128 * w), fs.begin() + static_cast<std::ptrdiff_t>(128 * (w + 1))));
        mxArray *n = nullptr, *e = nullptr;
        mxArray* r = edit(&n, &e, grid, F, D, Row(tms), mlfScalar(2), mxCreateString("SYBR"), mlfScalar(96), mxCreateString(""));
        ASSERT_EQ(Text(e), "");
        const TVec er = Values(r);
        for (std::size_t w = 0; w < k; ++w) {
            EXPECT_EQ(er[30 * w], tms[w]) << w;
            EXPECT_GT(er[30 * w + 1], 0) << w;
            EXPECT_GT(er[30 * w + 2], 0) << w;
            EXPECT_GT(er[30 * w + 3], 0) << w;
        }
    }
}

} // namespace TmLibrariesTests
