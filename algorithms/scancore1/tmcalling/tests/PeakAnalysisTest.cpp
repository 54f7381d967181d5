// The peak fit, validation, analysis, refit, preparation, grouping and the Tm-calling entry of libScanCore1.so,
// loaded by file name: GNU Octave's transcription for what does not pass through the native minimiser
// (tests/data/peakanalysis_reference.txt), curves built from the model for what does, the decision cases, the
// faults mended and the public melting curves.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/OneCore.h"
#include "platform/testsupport/BrokenWells.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace PeakAnalysisTests {

using TVec = std::vector<double>;

using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                            mxArray*, mxArray*, mxArray*);

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "peakanalysis_reference.txt"));
    return refs;
}

mxArray* FromRef(const std::string& name) {
    const auto& r = Ref().at(name);
    mxArray* a = mxCreateNumericArray(r.Dims.size(), r.Dims.data(), mxDOUBLE_CLASS, mxREAL);
    if (!r.Values.empty()) std::memcpy(mxGetPr(a), r.Values.data(), r.Values.size() * sizeof(double));
    return a;
}

TVec Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}

std::vector<mwSize> Dims(const mxArray* a) { return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)}; }

mxArray* Matrix(std::size_t m, std::size_t n, const TVec& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
mxArray* Row(const TVec& v) { return Matrix(1, v.size(), v); }
mxArray* Column(const TVec& v) { return Matrix(v.size(), 1, v); }

std::string Text(const mxArray* a) {
    char* s = mxArrayToString(a);
    std::string v = s ? s : "";
    mxFree(s);
    return v;
}

void ExpectClose(const TVec& got, const TVec& want, double rel = 1e-10) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i])) EXPECT_TRUE(std::isnan(got[i])) << "element " << i;
        else EXPECT_NEAR(got[i], want[i], rel * std::max(1.0, std::fabs(want[i]))) << "element " << i;
    }
}

TVec Grid(double lo = 60, double hi = 95) {
    TVec t(128);
    for (int i = 0; i < 128; ++i) t[static_cast<std::size_t>(i)] = lo + (hi - lo) * i / 127;
    return t;
}

using TnTest::MeltModel::Curve;
using TnTest::MeltModel::Derivative;
using TnTest::MeltModel::TTransition;

class PeakAnalysis : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Lib = std::make_unique<TnTest::TAlgorithmLibrary>("ScanCore1");
        mclSetNativeFolder(nullptr);
    }
    static void TearDownTestSuite() { Lib.reset(); }
    void SetUp() override {
        Live = mclLiveArrayCount();
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        mlfRestorePreviousContext(0, 0);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    template <class F> static F Entry(const char* name) { return Lib->Get<F>(name); }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    long Live = 0;
};

struct TPlateResult {
    TVec Results, NumMelts, CallOut;
    std::vector<mwSize> Dims;
    std::string ErrMsg;
};

TPlateResult RunPlate(TEntry entry, const TVec& T, const std::vector<TVec>& curves, const TVec& noise, const TVec& call, double maxPeaks,
                      const char* chemistry, const char* debugFile = "") {
    TVec f, d;
    for (const auto& c : curves) {
        f.insert(f.end(), c.begin(), c.end());
        const TVec dc = Derivative(c, T);
        d.insert(d.end(), dc.begin(), dc.end());
    }
    mxArray *num = nullptr, *callOut = nullptr, *err = nullptr;
    mxArray* res = entry(&num, &callOut, &err, Column(T), Matrix(T.size(), curves.size(), f), Matrix(T.size(), curves.size(), d),
                         Row(noise), Row(call), mlfScalar(maxPeaks), mxCreateString(chemistry), mlfScalar(384),
                         mxCreateString(debugFile));
    return {Values(res), Values(num), Values(callOut), Dims(res), Text(err)};
}


using TObjective = mxArray* (*)(mxArray*, mxArray*);
using TFit = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                          mxArray*, mxArray*, mxArray*);
using TValidate = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                               mxArray*, mxArray*, mxArray*);
using TParams = mxArray* (*)(mxArray*, mxArray*, mxArray*, mxArray*);
using TAdjust = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TScorer = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*);
using TGrouping = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TAnalysis = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**,
                               mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TJiggle = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                             mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TSmoother = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*);

// The presets the reference script writes, built by the library (the last is one no preset gives: SYBR with one
// peak at most, for the validation's remaining branch).
mxArray* Preset(TParams params, const std::string& name, const TVec& T) {
    if (name == "N2") return params(Column(T), mlfScalar(2), mxCreateString("Normal"), mlfScalar(0));
    if (name == "S2") return params(Column(T), mlfScalar(2), mxCreateString("SYBR"), mlfScalar(0));
    if (name == "S6") return params(Column(T), mlfScalar(6), mxCreateString("SYBR"), mlfScalar(0));
    if (name == "G2") return params(Column(T), mlfScalar(2), mxCreateString("SYBR"), mlfScalar(1));
    mxArray* p = params(Column(T), mlfScalar(2), mxCreateString("Normal"), mlfScalar(0));
    mlfSetField(&p, "Method", mlfScalar(1));
    mlfSetField(&p, "SYBR", mlfScalar(1));
    return p;
}

TEST_F(PeakAnalysis, ObjectiveAgreesWithOctaveInEveryLayout) {
    const auto objective = Entry<TObjective>("mlfFitObjectiveFunction");
    mexPutVariable("global", "F", FromRef("obj_F"));
    mexPutVariable("global", "Tau", FromRef("obj_Tau"));
    mexPutVariable("global", "SYBRSettings", Row({10, 1}));
    for (const char* c : {"free2", "anneal", "fixed", "penalty", "singular", "one"}) {
        SCOPED_TRACE(c);
        const std::string n = std::string("obj_") + c;
        mexPutVariable("global", "MaxAnneal", FromRef(n + "_MaxAnneal"));
        mexPutVariable("global", "TmFlag", FromRef(n + "_TmFlag"));
        mexPutVariable("global", "TmSpecified", FromRef(n + "_TmSpecified"));
        mxArray* err = objective(FromRef(n + "_X"), mclCreateEmptyArray());
        ExpectClose(Values(err), Ref().at(n + "_Err").Values);
        mxArray* fa = mexGetVariable("global", "Fapprox");
        mxArray* fb = mexGetVariable("global", "Fback");
        ExpectClose(Values(fa), Ref().at(n + "_Fapprox").Values, 1e-9);
        ExpectClose(Values(fb), Ref().at(n + "_Fback").Values, 1e-9);
        EXPECT_EQ(Dims(fa), (std::vector<mwSize>{128, 1}));
    }
    // A singular background: no fit, so the error is the curve's own measure plus the penalty.
    EXPECT_EQ(Values(mexGetVariable("global", "Fapprox")).size(), 128u);
    // The fit state must hold 128 rows: the run time's error reaches the caller.
    mexPutVariable("global", "F", Column(TVec(10, 1.0)));
    EXPECT_THROW(objective(Row({0.5, 0.5}), nullptr), Mx::ERunTime);
    mclClearWorkspaces();
}

TEST_F(PeakAnalysis, ValidationAgreesWithOctaveInEveryBranch) {
    const auto validate = Entry<TValidate>("mlfTmValidateResults");
    const auto params = Entry<TParams>("mlfMeltAnalysisParams");
    const TVec T = Grid();
    int compared = 0;
    for (int b = 1; b <= 6; ++b)
        for (const char* preset : {"N2", "S2", "S6", "G2", "X"})
            for (int nz = 1; nz <= 2; ++nz)
                for (int d = 1; d <= 2; ++d)
                    for (int sf = 0; sf <= 1; ++sf) {
                        const std::string name = "val_" + std::to_string(b) + "_" + preset + "_" + std::to_string(nz) + "_" +
                                                 std::to_string(d) + "_" + std::to_string(sf);
                        SCOPED_TRACE(name);
                        mxArray* block = FromRef("val_block" + std::to_string(b));
                        TVec tm;
                        for (int c = 0; c < 6; ++c)
                            if (mxGetPr(block)[5 * c] > 0) tm.push_back((mxGetPr(block)[5 * c] - 60) / 35);
                        mxArray* dF = FromRef(d == 1 ? "val_dF" : "val_dF2");
                        mxArray *res = nullptr, *keep = nullptr, *tooWide = nullptr, *flags = nullptr;
                        mxArray* n = validate(&res, &keep, &tooWide, &flags, Preset(params, preset, T), block,
                                              mlfScalar(nz == 1 ? 0.001 : 0.03), mlfScalar(sf), dF, dF, Row(tm));
                        TVec got = {mxGetScalar(n)};
                        for (double v : Values(res)) got.push_back(v);
                        got.push_back(static_cast<double>(mxGetNumberOfElements(keep)));
                        for (double v : Values(keep)) got.push_back(v);
                        got.push_back(static_cast<double>(mxGetNumberOfElements(tooWide)));
                        for (double v : Values(tooWide)) got.push_back(v);
                        for (double v : Values(flags)) got.push_back(v);
                        ExpectClose(got, Ref().at(name).Values);
                        ++compared;
                    }
    EXPECT_EQ(compared, 240);
    // A structure without a preset fails on its first missing field (the caller's trap reports it).
    mxArray *res = nullptr, *keep = nullptr, *tooWide = nullptr, *flags = nullptr;
    mxArray* bare = params(Column(T), mlfScalar(4), mxCreateString("Normal"), mlfScalar(0));
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] {
                  validate(&res, &keep, &tooWide, &flags, bare, FromRef("val_block1"), mlfScalar(0.01), mlfScalar(0),
                           FromRef("val_dF"), FromRef("val_dF"), Row({0.3, 0.6, 0.5}));
              }),
              "Reference to non-existent field 'MinTmRange'.");
    // All zeros: nothing kept, nothing flagged.
    mxArray* n = validate(&res, &keep, &tooWide, &flags, Preset(params, "N2", T), Matrix(5, 6, TVec(30, 0.0)), mlfScalar(0.01),
                          mlfScalar(0), FromRef("val_dF"), FromRef("val_dF"), mxCreateDoubleMatrix(1, 0, mxREAL));
    EXPECT_EQ(mxGetScalar(n), 0);
    EXPECT_EQ(Values(flags), TVec(4, 0.0));
    EXPECT_EQ(mxGetScalar(tooWide), 0);
}

TEST_F(PeakAnalysis, PreparationAgreesWithOctaveForBothChemistriesAndFailsWithTheInputsBack) {
    const auto adjust = Entry<TAdjust>("mlfAdjustMelts");
    const TVec T = Grid();
    for (const char* chem : {"Normal", "SYBR"}) {
        SCOPED_TRACE(chem);
        const std::string n = std::string("adj_") + chem;
        mxArray* F = FromRef(n + "_F");
        mxArray* D = FromRef(n + "_D");
        mxArray *dOut = nullptr, *w = nullptr;
        mxArray* fOut = adjust(&dOut, &w, Column(T), F, D, Row({1, 2, 3}), mxCreateString(chem));
        ExpectClose(Values(fOut), Ref().at(n + "_group_F").Values, 1e-9);
        ExpectClose(Values(dOut), Ref().at(n + "_group_D").Values, 1e-9);
        ExpectClose(Values(w), Ref().at(n + "_group_W").Values);
        // The column outside the group passes bit for bit.
        EXPECT_TRUE(std::equal(mxGetPr(fOut) + 3 * 128, mxGetPr(fOut) + 4 * 128, mxGetPr(F) + 3 * 128));
        // A successful preparation masks rows 1..10 at least.
        for (int r = 0; r < 10; ++r) EXPECT_EQ(mxGetPr(w)[r], 0);
        mxArray* one = mlfIndexRef(F, 2, std::vector<mxArray*>{nullptr, mlfScalar(4)}.data());
        mxArray* oneD = mlfIndexRef(D, 2, std::vector<mxArray*>{nullptr, mlfScalar(4)}.data());
        fOut = adjust(&dOut, &w, Column(T), one, oneD, mlfScalar(1), mxCreateString(std::string(chem) == "SYBR" ? "sybr" : "x"));
        ExpectClose(Values(fOut), Ref().at(n + "_one_F").Values, 1e-9);
        ExpectClose(Values(dOut), Ref().at(n + "_one_D").Values, 1e-9);
        ExpectClose(Values(w), Ref().at(n + "_one_W").Values);
        // Failures: no sample, and a curve that rises (no melt, no bounds): the inputs back, every weight 1.
        for (mxArray* grouped : {mxCreateDoubleMatrix(1, 0, mxREAL), mlfScalar(1)}) {
            TVec rise(128);
            for (int r = 0; r < 128; ++r) rise[static_cast<std::size_t>(r)] = r * r;
            mxArray* fIn = mxIsEmpty(grouped) ? one : Column(rise);
            mxArray* dIn = Column(Derivative(Values(fIn), T));
            fOut = adjust(&dOut, &w, Column(T), fIn, dIn, grouped, mxCreateString(chem));
            EXPECT_EQ(Values(fOut), Values(fIn));
            EXPECT_EQ(Values(dOut), Values(dIn));
            EXPECT_EQ(Values(w), TVec(128, 1.0));
        }
    }
}

TEST_F(PeakAnalysis, PairScorerWorkedExampleAndBothNames) {
    const TVec T = Grid();
    for (const char* name : {"mlfTmPairScorer", "mlfScanPairScorer"}) {
        const auto scorer = Entry<TScorer>(name);
        mxArray* score = nullptr;
        // Two curves 0.01 apart on every row; the band of rows 40..89 holds 50 of them.
        TVec apart(256, 0.0);
        std::fill(apart.begin() + 128, apart.end(), 0.01);
        mxArray* dist = scorer(&score, Matrix(128, 2, apart),
                               mclCreateEmptyArray(), Column({40, 89}), mlfScalar(3));
        ExpectClose(Values(dist), Ref().at("pair_worked_D").Values);
        ExpectClose(Values(score), Ref().at("pair_worked_S").Values);
        EXPECT_NEAR(mxGetPr(dist)[1], 0.181, 0.0005);
        EXPECT_NEAR(mxGetPr(score)[1], 0.745, 0.0005);
        dist = scorer(&score, FromRef("grp_F"), Column(T), Row({20, 100}), mlfScalar(3));
        ExpectClose(Values(dist), Ref().at("pair_grp_D").Values);
        ExpectClose(Values(score), Ref().at("pair_grp_S").Values);
        // One curve; an empty band gives NaN everywhere.
        dist = scorer(&score, Column(TVec(128, 1.0)), mclCreateEmptyArray(), Row({5, 9}), mlfScalar(3));
        EXPECT_EQ(Values(dist), TVec{0});
        EXPECT_EQ(Values(score), TVec{1});
        dist = scorer(&score, FromRef("grp_F"), mclCreateEmptyArray(), Row({200, 300}), mlfScalar(3));
        for (double v : Values(score)) EXPECT_TRUE(std::isnan(v));
    }
}

TEST_F(PeakAnalysis, GroupingAgreesWithOctave) {
    const auto grouping = Entry<TGrouping>("mlfTmGrouping");
    const TVec T = Grid();
    struct TCase {
        const char* Info;
        const char* Std;
        mxArray* F;
        mxArray* Noise;
        mxArray* Call;
        TVec Range;
    };
    const TCase cases[] = {
        {"grp14_info", "grp14_std", FromRef("grp_F"), FromRef("grp_noise"), Row(TVec(14, 0.0)), {0, 0}},
        {"grpband_info", "grpband_std", FromRef("grp_F"), FromRef("grp_noise"), FromRef("grp_call"), {70, 88}},
        {"grpsim_info", "grpsim_std", FromRef("grpsim_F"), Row({0.003, 0.001, 0.002, 0.004, 0.002, 0.001}),
         Row({0, 0, 2, 0, 0, 1}), {0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Info);
        mxArray *n = nullptr, *std = nullptr, *err = nullptr;
        mxArray* info = grouping(&n, &std, &err, Column(T), c.F, c.Noise, c.Call, Row(c.Range), mlfScalar(3));
        ExpectClose(Values(info), Ref().at(c.Info).Values);
        ExpectClose(Values(std), Ref().at(c.Std).Values);
        EXPECT_EQ(mxGetScalar(n), static_cast<double>(mxGetNumberOfElements(std)));
        EXPECT_EQ(Text(err), "");
    }
    // Fourteen dissimilar curves: twelve groups of one, two samples left without a group.
    mxArray *n = nullptr, *std = nullptr, *err = nullptr;
    mxArray* info = grouping(&n, &std, &err, Column(T), FromRef("grp_F"), FromRef("grp_noise"), Row(TVec(14, 0.0)),
                             Row({0, 0}), mlfScalar(3));
    EXPECT_EQ(mxGetScalar(n), 12);
    EXPECT_EQ(std::count(mxGetPr(info), mxGetPr(info) + 14, 0.0), 2);
    // Every sample negative: the routine's own failure text, zeros.
    info = grouping(&n, &std, &err, Column(T), FromRef("grp_F"), FromRef("grp_noise"), Row(TVec(14, 1.0)), Row({0, 0}),
                    mlfScalar(3));
    EXPECT_EQ(Text(err).rfind("Error 6152: Matlab Error occured in Tm Grouping\r\n", 0), 0u);
    EXPECT_EQ(Values(info), TVec(42, 0.0));
    EXPECT_EQ(mxGetScalar(n), 0);
}

// ---- through the native minimiser

struct TModelCase {
    std::vector<TTransition> Tr;
    bool Sybr;
};

TEST_F(PeakAnalysis, ModelCurvesGiveTheirPeaksWithinATenthOfADegree) {
    const TVec T = Grid();
    const std::vector<TModelCase> cases = {
        {{{78, 1.0, 1.0}}, false},
        {{{70, 0.9, 1.0}}, false},
        {{{72, 1.0, 0.5}, {84, 1.0, 0.5}}, false},
        {{{68, 0.8, 0.3}, {76, 0.9, 0.35}, {86, 0.9, 0.35}}, false},
        {{{80, 1.0, 1.0}}, true},
        {{{73, 0.9, 0.5}, {85, 0.9, 0.5}}, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        const std::size_t peaks = c.Tr.size();
        const TPlateResult r = RunPlate(Entry<TEntry>("mlfTmCalling_Interface"), T,
                                        {Curve(c.Tr, T, static_cast<unsigned>(7 + i), 0.0005, c.Sybr)}, {0.0005}, {0},
                                        peaks > 2 ? 6 : 2, c.Sybr ? "SYBR" : "Normal");
        ASSERT_EQ(r.ErrMsg, "");
        ASSERT_EQ(r.NumMelts.size(), 1u);
        EXPECT_EQ(r.NumMelts[0], static_cast<double>(peaks));
        EXPECT_EQ(r.CallOut, TVec{0});
        for (std::size_t k = 0; k < peaks && k < static_cast<std::size_t>(r.NumMelts[0]); ++k)
            EXPECT_NEAR(r.Results[5 * k], c.Tr[k].Tm, 0.1) << "peak " << k;
    }
}

TEST_F(PeakAnalysis, EntryCallsAndChemistries) {
    const auto entry = Entry<TEntry>("mlfTmCalling_Interface");
    const TVec T = Grid();
    const std::vector<TVec> plate = {Curve({{78, 1.0, 1.0}}, T, 1, 0.0005), Curve({{72, 1.0, 0.5}, {84, 1.0, 0.5}}, T, 2, 0.0005),
                                     Curve({{78.2, 1.0, 1.0}}, T, 3, 0.0005), TVec(128, 0.2)};
    const TVec noise = {0.0005, 0.0006, 0.0007, 0.0005};
    // All negative: nothing analysed.
    TPlateResult r = RunPlate(entry, T, plate, noise, {1, 1, 1, 1}, 2, "Normal");
    EXPECT_EQ(r.ErrMsg, "");
    EXPECT_EQ(r.Results, TVec(5 * 6 * 4, 0.0));
    EXPECT_EQ(r.Dims, (std::vector<mwSize>{5, 6, 4}));
    EXPECT_EQ(r.NumMelts, TVec(4, 0.0));
    EXPECT_EQ(r.CallOut, TVec(4, 1.0));
    // "simple" is "Normal"; a weak positive with peaks stays 2, the flat curve without any turns 1.
    r = RunPlate(entry, T, plate, noise, {0, 2, 0, 2}, 2, "Normal");
    const TPlateResult simple = RunPlate(entry, T, plate, noise, {0, 2, 0, 2}, 2, "simple");
    EXPECT_EQ(r.ErrMsg, "");
    EXPECT_EQ(simple.Results, r.Results);
    EXPECT_EQ(simple.NumMelts, r.NumMelts);
    EXPECT_EQ(r.NumMelts[0], 1);
    EXPECT_EQ(r.NumMelts[1], 2);
    EXPECT_EQ(r.NumMelts[3], 0);
    EXPECT_EQ(r.CallOut, (TVec{0, 2, 0, 1}));
    // The filter's negatives: a noise as large as the curve's range.
    r = RunPlate(entry, T, plate, {0.0005, 5, 0.0007, 0.0005}, {0, 0, 0, 0}, 2, "Normal");
    EXPECT_EQ(r.CallOut[1], 1);
    EXPECT_EQ(r.NumMelts[1], 0);
    for (int e = 0; e < 30; ++e) EXPECT_EQ(r.Results[30 + static_cast<std::size_t>(e)], 0);
    // MaxPeaks 4 leaves the parameters incomplete: 6150 and empty numbers.
    r = RunPlate(entry, T, plate, noise, {0, 0, 0, 0}, 4, "Normal");
    EXPECT_EQ(r.ErrMsg.rfind("Error 6150: Matlab Error occured in Tm Calling\r\n", 0), 0u) << r.ErrMsg;
    EXPECT_EQ(std::count(r.ErrMsg.begin(), r.ErrMsg.end(), '\n'), 1);
    EXPECT_TRUE(r.Results.empty() && r.NumMelts.empty() && r.CallOut.empty());
    EXPECT_EQ(r.Dims, (std::vector<mwSize>{0, 0}));
    // An unknown chemistry fails the same way; with every sample negative nothing fails.
    r = RunPlate(entry, T, plate, noise, {0, 0, 0, 0}, 2, "Green");
    EXPECT_EQ(r.ErrMsg.rfind("Error 6150: ", 0), 0u);
    r = RunPlate(entry, T, plate, noise, {1, 1, 1, 1}, 4, "Normal");
    EXPECT_EQ(r.ErrMsg, "");
}

TEST_F(PeakAnalysis, ZeroSignalFlatNaNAndOneSamplePlatesEnd) {
    const auto entry = Entry<TEntry>("mlfTmCalling_Interface");
    const TVec T = Grid();
    const TVec good = Curve({{78, 1.0, 1.0}}, T, 1, 0.0005);
    // A zero curve leads a group of its own: it ends negative, the others keep their peaks.
    TPlateResult r = RunPlate(entry, T, {TVec(128, 0.0), good}, {0.0001, 0.0005}, {0, 0}, 2, "Normal");
    EXPECT_EQ(r.ErrMsg, "");
    EXPECT_EQ(r.CallOut, (TVec{1, 0}));
    EXPECT_EQ(r.NumMelts[1], 1);
    // Flat curves, under both chemistries (a flat SYBR curve is refused like any other, not a failed plate), NaN
    // curves and NaN noise: a result or a text, never a hang.
    for (const char* chem : {"Normal", "SYBR"}) {
        SCOPED_TRACE(chem);
        r = RunPlate(entry, T, {TVec(128, 3.0), good}, {0.001, 0.0005}, {0, 0}, 2, chem);
        EXPECT_EQ(r.ErrMsg, "");
        EXPECT_EQ(r.CallOut[0], 1);
        TVec nan = good;
        for (std::size_t j = 40; j < 60; ++j) nan[j] = std::nan("");
        r = RunPlate(entry, T, {nan, TVec(128, std::nan("")), good}, {0.001, std::nan(""), 0.0005}, {0, 0, 0}, 2, chem);
        EXPECT_TRUE(r.ErrMsg.empty() || r.ErrMsg.rfind("Error 61", 0) == 0) << r.ErrMsg;
        if (r.ErrMsg.empty()) {
            EXPECT_EQ(r.CallOut[1], 1);
        }
    }
    // One sample: a group of its own, analysed as a standard and refitted around its own peaks; that refit is what
    // comes back.
    const auto adjust = Entry<TAdjust>("mlfAdjustMelts");
    const auto analysis = Entry<TAnalysis>("mlfMeltCurveAnalysis");
    const auto jiggle = Entry<TJiggle>("mlfMeltCurveJiggle");
    const auto params = Entry<TParams>("mlfMeltAnalysisParams");
    r = RunPlate(entry, T, {good}, {0.0005}, {0}, 2, "Normal");
    ASSERT_EQ(r.ErrMsg, "");
    mxArray* D = Column(Derivative(good, T));
    mxArray *dAdj = nullptr, *w = nullptr;
    mxArray* fAdj = adjust(&dAdj, &w, Column(T), Column(good), D, mlfScalar(1), mxCreateString("Normal"));
    mxArray* P = params(Column(T), mlfScalar(2), mxCreateString("Normal"), mlfScalar(0));
    mxArray *res = nullptr, *norm = nullptr, *tm = nullptr, *width = nullptr, *area = nullptr, *err = nullptr;
    mxArray* n = analysis(nullptr, &res, &norm, nullptr, &tm, &width, &area, &err, Column(T), fAdj, dAdj, mlfScalar(0.0005), w,
                          mxCreateString("Normal"), P, mlfScalar(1), D);
    ASSERT_EQ(Text(err), "");
    TVec stdTemps;
    for (int c = 0; c < static_cast<int>(mxGetScalar(n)); ++c) stdTemps.push_back(mxGetPr(res)[5 * c]);
    mxArray *jres = nullptr, *jerr = nullptr;
    mxArray* jn = jiggle(nullptr, &jres, nullptr, &jerr, Column(T), fAdj, dAdj, w, Row(stdTemps), n, mlfScalar(0.0005), P, norm,
                         tm, width, area, D);
    EXPECT_EQ(r.NumMelts, TVec{mxGetScalar(jn)});
    EXPECT_EQ(r.Results, Values(jres));
}

TEST_F(PeakAnalysis, DebugSaveHoldsTheInputsAndNoNameWritesNothing) {
    const auto entry = Entry<TEntry>("mlfTmCalling_Interface");
    const TVec T = Grid();
    TnTest::TempFolder folder;
    const std::string file = (std::filesystem::path(folder.Path()) / "tmcalling_debug.mat").string();
    const TVec curve = Curve({{78, 1.0, 1.0}}, T, 1, 0.0005);
    TPlateResult r = RunPlate(entry, T, {curve}, {0.0005}, {0}, 2, "Normal", file.c_str());
    EXPECT_EQ(r.ErrMsg, "");
    mxArray* saved = mlfLoadVariable(file.c_str(), "FluorsIn");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(Values(saved), curve);
    mxDestroyArray(saved);
    saved = mlfLoadVariable(file.c_str(), "Results"); // saved before any output was set
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(mxIsEmpty(saved));
    mxDestroyArray(saved);
    saved = mlfLoadVariable(file.c_str(), "Chemistry");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(Text(saved), "Normal");
    mxDestroyArray(saved);
    const auto before = std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator());
    r = RunPlate(entry, T, {curve}, {0.0005}, {0}, 2, "Normal", "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), before);
    // A debug file that cannot be written fails the call with the entry's text.
    r = RunPlate(entry, T, {curve}, {0.0005}, {0}, 2, "Normal", (folder.Path() / "missing" / "x.mat").string().c_str());
    EXPECT_EQ(r.ErrMsg.rfind("Error 6150: ", 0), 0u);
}

TEST_F(PeakAnalysis, AnalysisFlagsAndErrorTexts) {
    const auto analysis = Entry<TAnalysis>("mlfMeltCurveAnalysis");
    const auto params = Entry<TParams>("mlfMeltAnalysisParams");
    const auto fit = Entry<TFit>("mlfFitThisNumberOnly");
    const TVec T = Grid();
    mxArray* P = params(Column(T), mlfScalar(2), mxCreateString("Normal"), mlfScalar(0));
    TVec weight(128, 1.0);
    for (int r = 0; r < 10; ++r) weight[static_cast<std::size_t>(r)] = 0;
    const auto run = [&](const TVec& f, mxArray* p, std::string& err, TVec& flags, TVec& results) {
        mxArray *res = nullptr, *norm = nullptr, *fl = nullptr, *e = nullptr;
        mxArray* D = Column(Derivative(f, T));
        mxArray* n = analysis(nullptr, &res, &norm, &fl, nullptr, nullptr, nullptr, &e, Column(T), Column(f), D, mlfScalar(0.0005),
                              Column(weight), mxCreateString("Normal"), p, mlfScalar(0), D);
        err = Text(e);
        flags = Values(fl);
        results = Values(res);
        return mxGetScalar(n);
    };
    std::string err;
    TVec flags, results;
    // A peak below the lowest Tm allowed is dropped and flagged (the validation's first flag, element 4).
    double n = run(Curve({{64, 0.7, 0.4}, {80, 1.0, 0.6}}, T, 5, 0.0005), P, err, flags, results);
    EXPECT_EQ(err, "");
    EXPECT_EQ(flags.size(), 7u);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(flags[3], 1);
    EXPECT_NEAR(results[0], 80, 0.2);
    // Fewer start candidates than six peaks need (a smooth weak peak, a flat curve, a curve of NaN): no peak,
    // the no-peak flag, no text.
    {
        mxArray* S6 = params(Column(T), mlfScalar(6), mxCreateString("SYBR"), mlfScalar(0));
        TVec flat(128);
        for (std::size_t j = 0; j < 128; ++j)
            flat[j] = 1.0 - 0.001 * static_cast<double>(j);
        const struct {
            const char* What;
            TVec Curve;
        } rows[] = {{"weak peak", Curve({{80, 1.0, 0.05}}, T, 0, 0.0, true)},
                    {"flat", flat},
                    {"NaN", TVec(128, std::nan(""))}};
        for (const auto& row : rows) {
            SCOPED_TRACE(row.What);
            n = run(row.Curve, S6, err, flags, results);
            EXPECT_EQ(err, "");
            EXPECT_EQ(n, 0);
            EXPECT_EQ(flags, (TVec{0, 0, 1, 0, 0, 0, 0}));
            EXPECT_EQ(results, TVec(30, 0.0));
        }
    }
    // A parameter structure without Stop: the analysis' own text, one CR LF.
    mxArray* noStop = params(Column(T), mlfScalar(2), mxCreateString("Normal"), mlfScalar(0));
    mxArray* empty = mxCreateStructMatrix(1, 1, 0, nullptr);
    for (const char* f : {"SYBR", "FitThreshold", "SYBRSettings", "StartFit"}) mlfSetField(&empty, f, mlfGetField(noStop, f));
    run(Curve({{78, 1.0, 1.0}}, T, 5, 0.0005), empty, err, flags, results);
    EXPECT_EQ(err.rfind("Error 6154: Matlab Error occured in Tm Calling\r\n", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\r'), 1);
    TVec tau(128), data(128);
    for (int j = 0; j < 128; ++j) {
        tau[static_cast<std::size_t>(j)] = j / 127.0;
        data[static_cast<std::size_t>(j)] = 1 - (1 + std::tanh(10 * (tau[static_cast<std::size_t>(j)] - 0.5))) / 2;
    }
    // The minimiser refusing its call (three parameters fit no layout): 6156, every numeric output empty. (A
    // library that cannot be loaded ends the same way; the minimiser is loaded once per process, so that case is
    // the native suite's.)
    mxArray *w = nullptr, *a = nullptr, *fb = nullptr, *fk = nullptr, *e = nullptr;
    mxArray* tm = fit(&w, &a, &fb, &fk, &e, Column(data), Row({0.45, 0.4, 0.5}), Column(tau), mlfScalar(35), mlfScalar(0),
                      mlfScalar(0), Row({10, 1}));
    const std::string text = Text(e);
    EXPECT_EQ(text.rfind("Error 6156: Matlab Error: Cannot access CMeltPeakTm_2.dll\r\n", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_TRUE(mxIsEmpty(tm) && mxIsEmpty(w) && mxIsEmpty(a) && mxIsEmpty(fb) && mxIsEmpty(fk));
    // Any other failure of the fit is 6157 (here an input the caller did not give).
    tm = fit(&w, &a, &fb, &fk, &e, nullptr, Row({0.45, 0.4}), Column(tau), mlfScalar(35), mlfScalar(0), mlfScalar(0), Row({10, 1}));
    EXPECT_EQ(Text(e), "Error 6157: Matlab Error occured in Tm Calling\r\nUndefined function or variable 'data' (an input argument).");
    // One peak: one position, one steepness, amplitude exactly 1; the fitted curve a column, the background a row.
    tm = fit(&w, &a, &fb, &fk, &e, Column(data), Row({0.45, 0.4}), Column(tau), mlfScalar(35), mlfScalar(0), mlfScalar(0),
             Row({10, 1}));
    EXPECT_EQ(Text(e), "");
    EXPECT_NEAR(mxGetScalar(tm), 0.5, 0.01);
    EXPECT_EQ(Values(a), TVec{1});
    EXPECT_EQ(Dims(fb), (std::vector<mwSize>{128, 1}));
    EXPECT_EQ(Dims(fk), (std::vector<mwSize>{1, 128}));
    // Fixed positions come back unchanged; three free peaks have amplitudes summing to 1.
    tm = fit(&w, &a, &fb, &fk, &e, Column(data), Row({0.4, 0.5, 0.5}), Column(tau), mlfScalar(35), mlfScalar(1),
             Row({0.3, 0.5}), Row({10, 1}));
    EXPECT_EQ(Values(tm), (TVec{0.3, 0.5}));
    tm = fit(&w, &a, &fb, &fk, &e, Column(data), Row({0.3, 0.5, 0.7, 0.4, 0.4, 0.4, 0.3, 0.3}), Column(tau), mlfScalar(35),
             mlfScalar(0), mlfScalar(0), Row({10, 1}));
    ASSERT_EQ(Values(a).size(), 3u);
    EXPECT_DOUBLE_EQ(Values(a)[2], 1 - Values(a)[0] - Values(a)[1]);
}

TEST_F(PeakAnalysis, RefitWorkedExampleRefusalsAndItsErrorText) {
    const auto jiggle = Entry<TJiggle>("mlfMeltCurveJiggle");
    const auto params = Entry<TParams>("mlfMeltAnalysisParams");
    const TVec T = Grid();
    const TVec f = Curve({{72.5, 1.0, 0.5}, {81, 1.0, 0.5}}, T, 4, 0.0005);
    TVec weight(128, 1.0);
    for (int r = 0; r < 10; ++r) weight[static_cast<std::size_t>(r)] = 0;
    mxArray* N2 = params(Column(T), mlfScalar(2), mxCreateString("Normal"), mlfScalar(0));
    mxArray* S2 = params(Column(T), mlfScalar(2), mxCreateString("SYBR"), mlfScalar(0));
    struct TOut {
        double N;
        TVec Results, Flags;
        std::string Err;
    };
    const auto run = [&](const TVec& curve, const TVec& tmValues, double numIn, double noise, mxArray* p, double fitThreshold,
                         mxArray* tmSpec, mxArray* widthSpec, mxArray* areaSpec) {
        mxArray *res = nullptr, *fl = nullptr, *e = nullptr;
        mxArray* Dc = Column(Derivative(curve, T));
        mxArray* n = jiggle(nullptr, &res, &fl, &e, Column(T), Column(curve), Dc, Column(weight), Row(tmValues), mlfScalar(numIn),
                            mlfScalar(noise), p, mlfScalar(fitThreshold), tmSpec, widthSpec, areaSpec, Dc);
        return TOut{mxGetScalar(n), Values(res), Values(fl), Text(e)};
    };
    // [72.5 0 81.0] with two peaks: held at 72.5 and 81.0.
    TOut o = run(f, {72.5, 0, 81.0}, 2, 0.0005, N2, 0, mclCreateEmptyArray(), mclCreateEmptyArray(), mclCreateEmptyArray());
    EXPECT_EQ(o.Err, "");
    EXPECT_EQ(o.N, 2);
    EXPECT_NEAR(o.Results[0], 72.5, 1e-9);
    EXPECT_NEAR(o.Results[5], 81.0, 1e-9);
    EXPECT_EQ(o.Flags, TVec(7, 0.0));
    // Two values for three peaks: back at once with zeros.
    o = run(f, {72.5, 0, 81.0}, 3, 0.0005, N2, 0, mclCreateEmptyArray(), mclCreateEmptyArray(), mclCreateEmptyArray());
    EXPECT_EQ(o.N, 3);
    EXPECT_EQ(o.Results, TVec(30, 0.0));
    // Free positions from the standard's fit: accepted near the truth; refused when the peaks come closer than the
    // third cut-off, when the weighted misfit passes the standard's, or when one residual is too large.
    const mxArray* none = nullptr;
    (void)none;
    o = run(f, {72.5, 81.0}, 2, 0.0005, N2, 0.0003, Row({0.357, 0.6}), Row({0.5, 0.5}), Row({0.5}));
    EXPECT_EQ(o.Err, "");
    EXPECT_EQ(o.N, 2);
    EXPECT_NEAR(o.Results[0], 72.5, 0.1);
    EXPECT_NEAR(o.Results[5], 81.0, 0.1);
    const TVec close = Curve({{76, 0.5, 0.5}, {77.5, 0.5, 0.5}}, T, 4, 0.0);
    o = run(close, {76, 77.5}, 2, 0.0005, S2, 0.0003, Row({0.457, 0.5}), Row({0.5, 0.5}), Row({0.5}));
    EXPECT_EQ(o.N, 0);
    EXPECT_EQ(o.Results, TVec(30, 0.0));
    EXPECT_EQ(o.Err, "");
    TVec rough = f;
    rough[64] += 0.08; // one weighted residual of about 0.08 on a curve of range 1
    o = run(rough, {72.5, 81.0}, 2, 0.01, N2, 0.5, Row({0.357, 0.6}), Row({0.5, 0.5}), Row({0.5}));
    EXPECT_EQ(o.N, 0);
    o = run(rough, {72.5, 81.0}, 2, 0.2, N2, 0.5, Row({0.357, 0.6}), Row({0.5, 0.5}), Row({0.5}));
    EXPECT_EQ(o.N, 2);
    const TVec one = Curve({{78, 1.0, 1.0}}, T, 4, 0.003);
    o = run(one, {72.5, 81.0}, 2, 0.0005, N2, 0.0, Row({0.357, 0.6}), Row({0.5, 0.5}), Row({0.5}));
    EXPECT_EQ(o.N, 0);
    // A steepness list shorter than the peaks: 6155 with one CR LF.
    o = run(f, {72.5, 81.0}, 2, 0.0005, N2, 0.0003, Row({0.357, 0.6}), Row({0.5}), Row({0.5}));
    EXPECT_EQ(o.Err.rfind("Error 6155: Matlab Error occured in Tm Calling\r\n", 0), 0u) << o.Err;
    EXPECT_EQ(std::count(o.Err.begin(), o.Err.end(), '\n'), 1);
    EXPECT_EQ(o.N, 2);
}


// ---- the public melting curves


// The temperature of the largest -dF/dT of a raw curve over a moving mean one degree wide, a degree or more inside
// the measured span.
double RawPeak(const TVec& t, const TVec& f) {
    const std::size_t n = t.size();
    TVec d(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) d[i] = -(f[i + 1] - f[i - 1]) / (t[i + 1] - t[i - 1]);
    double best = -INFINITY, at = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (t[i] < t.front() + 1 || t[i] > t.back() - 1) continue;
        double s = 0, c = 0;
        for (std::size_t j = 1; j + 1 < n; ++j)
            if (std::fabs(t[j] - t[i]) <= 0.5 + 1e-9) {
                s += d[j];
                c += 1;
            }
        if (s / c > best) {
            best = s / c;
            at = t[i];
        }
    }
    return at;
}

TEST_F(PeakAnalysis, PublicMeltCurvesTiledToAFullPlate) {
    const auto smoother = Entry<TSmoother>("mlfMeltSmoother");
    const auto entry = Entry<TEntry>("mlfTmCalling_Interface");
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        SCOPED_TRACE(name);
        const TnTest::TMeltColumns plate = TnTest::ReadMeltColumns(file);
        const std::size_t m = plate.Temps.size(), k = plate.Wells.size();
        mxArray *F = nullptr, *D = nullptr, *N = nullptr;
        mxArray* grid = smoother(&F, &D, &N, Column(plate.Temps), Matrix(m, k, plate.AllByColumns()));
        ASSERT_EQ(mxGetNumberOfElements(grid), 128u);
        // 96 wells tiled four times: 384 samples.
        TVec f4, d4, n4;
        for (int copy = 0; copy < 4; ++copy) {
            f4.insert(f4.end(), mxGetPr(F), mxGetPr(F) + 128 * k);
            d4.insert(d4.end(), mxGetPr(D), mxGetPr(D) + 128 * k);
            n4.insert(n4.end(), mxGetPr(N), mxGetPr(N) + k);
        }
        const std::size_t S = 4 * k;
        mxArray *num = nullptr, *callOut = nullptr, *err = nullptr;
        mxArray* res = entry(&num, &callOut, &err, grid, Matrix(128, S, f4), Matrix(128, S, d4), Row(n4), Row(TVec(S, 0.0)),
                             mlfScalar(2), mxCreateString("SYBR"), mlfScalar(384), mxCreateString(""));
        ASSERT_EQ(Text(err), "");
        ASSERT_EQ(Dims(res), (std::vector<mwSize>{5, 6, S}));
        TVec tallest(S);
        for (std::size_t s = 0; s < S; ++s) {
            EXPECT_EQ(mxGetPr(callOut)[s], 0) << "sample " << s + 1;
            EXPECT_GE(mxGetPr(num)[s], 1) << "sample " << s + 1;
            const double* r = mxGetPr(res) + 30 * s;
            std::size_t best = 0;
            for (std::size_t c = 1; c < static_cast<std::size_t>(mxGetPr(num)[s]); ++c)
                if (r[3 + 5 * c] > r[3 + 5 * best]) best = c;
            tallest[s] = r[5 * best];
            // Every well within half a degree, also those whose fit holds a tall peak merged with a lower
            // neighbour (two wells of C317).
            const double off = std::fabs(tallest[s] - RawPeak(plate.Temps, plate.Wells[s % k]));
            EXPECT_LE(off, 0.5) << "sample " << s + 1;
        }
        double mean = 0, var = 0;
        for (double t : tallest) mean += t / static_cast<double>(S);
        for (double t : tallest) var += (t - mean) * (t - mean) / static_cast<double>(S - 1);
        EXPECT_LE(std::sqrt(var), 0.2);
        RecordProperty(std::string(name) + ".tm", std::to_string(mean) + " sd " + std::to_string(std::sqrt(var)));
    }
}

// Every public well (SYBR Green, one clear melting peak each) is called positive with that peak among its peaks
// under the six-peak settings as under the two-peak ones: the six-peak search asks for more candidate peaks than
// these curves hold. Within half a degree of the raw curve's peak with two peaks; with six, a few wells of the
// coarser plate (half-degree steps) have their main melt split over three peaks, one within 0.8 degree.
TEST_F(PeakAnalysis, SixPeakSettingsFindTheMainPeakOfEveryPublicWell) {
    const auto smoother = Entry<TSmoother>("mlfMeltSmoother");
    const auto entry = Entry<TEntry>("mlfTmCalling_Interface");
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const TnTest::TMeltColumns plate =
            TnTest::ReadMeltColumns(TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name));
        const std::size_t m = plate.Temps.size(), k = plate.Wells.size();
        mxArray *F = nullptr, *D = nullptr, *N = nullptr;
        mxArray* grid = smoother(&F, &D, &N, Column(plate.Temps), Matrix(m, k, plate.AllByColumns()));
        for (const auto& [peaks, chem] : {std::pair{6.0, "SYBR"}, {2.0, "SYBR"}}) {
            SCOPED_TRACE(std::string(name) + ", " + chem + ", " + std::to_string(peaks) + " peaks");
            mxArray *num = nullptr, *callOut = nullptr, *err = nullptr;
            mxArray* res = entry(&num, &callOut, &err, grid, F, D, N, Row(TVec(k, 0.0)), mlfScalar(peaks),
                                 mxCreateString(chem), mlfScalar(384), mxCreateString(""));
            ASSERT_EQ(Text(err), "");
            for (std::size_t s = 0; s < k; ++s) {
                EXPECT_EQ(mxGetPr(callOut)[s], 0) << "well " << s + 1;
                const auto n = static_cast<std::size_t>(mxGetPr(num)[s]);
                ASSERT_GE(n, 1u) << "well " << s + 1;
                const double* r = mxGetPr(res) + 30 * s;
                const double raw = RawPeak(plate.Temps, plate.Wells[s]);
                double nearest = HUGE_VAL;
                for (std::size_t c = 0; c < n; ++c) nearest = std::min(nearest, std::fabs(r[5 * c] - raw));
                EXPECT_LE(nearest, peaks == 2 ? 0.5 : 0.8) << "well " << s + 1;
            }
        }
    }
}

// The same values to the last bit (NaN included).
bool SameBits(const TVec& a, const TVec& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The entry's groups and the curves it analyses alone are spread over the processors the process may use: on one
// core it gives the same bits. Plates: model curves of three genotypes with negatives, shifted members and curves
// of no group; the same with wells whose readings break off (each fails its own analysis: no peak, the same text
// naming the same wells); a public plate tiled to 384 wells.
TEST_F(PeakAnalysis, OneCoreGivesTheSameBitsAsAll) {
    if (mclUsableCores() < 2) GTEST_SKIP() << "the process may use one processor only: nothing to compare";
    const auto smoother = Entry<TSmoother>("mlfMeltSmoother");
    const auto entry = Entry<TEntry>("mlfTmCalling_Interface");
    const TVec T = Grid();
    struct TPlate {
        std::string Name;
        TVec T;
        std::vector<TVec> Curves;
        TVec Noise, Call;
        const char* Chemistry;
        bool Broken; // some wells fail their own analysis
    };
    std::vector<TPlate> plates;
    {
        TPlate p{"model", T, {}, {}, {}, "Normal", false};
        for (unsigned s = 0; s < 200; ++s) {
            static const std::vector<std::vector<TTransition>> kinds = {
                {{78, 1.0, 1.0}}, {{82.5, 1.0, 1.0}}, {{72, 1.0, 0.5}, {84, 1.0, 0.5}}};
            const std::vector<TTransition> tr =
                s % 7 == 6 ? std::vector<TTransition>{{72 + 0.07 * s, 1.2, 1.0}} : kinds[s % 3];
            p.Curves.push_back(Curve(tr, T, 500 + s, 0.0005));
            p.Noise.push_back(0.0005);
            p.Call.push_back(s % 19 == 0 ? 1 : 0);
        }
        plates.push_back(std::move(p));
    }
    {
        TPlate p = plates.back();
        p.Name = "model, readings broken off";
        p.Broken = true;
        for (std::size_t w : {3u, 50u, 51u, 120u, 199u})
            for (std::size_t j = 40; j < 60; ++j) p.Curves[w][j] = std::nan("");
        plates.push_back(std::move(p));
    }
    {
        const TnTest::TMeltColumns plate =
            TnTest::ReadMeltColumns(TnTest::PublicDataPath(__FILE__, "public-curves/C316.melt.hr.tsv"));
        const std::size_t m = plate.Temps.size(), k = plate.Wells.size();
        mxArray *F = nullptr, *D = nullptr, *N = nullptr;
        mxArray* grid = smoother(&F, &D, &N, Column(plate.Temps), Matrix(m, k, plate.AllByColumns()));
        TPlate p{"C316 x 4", Values(grid), {}, {}, {}, "SYBR", false};
        const TVec fs = Values(F), noise = Values(N);
        for (std::size_t copy = 0; copy < 4; ++copy)
            for (std::size_t w = 0; w < k; ++w) {
                p.Curves.emplace_back(fs.begin() + static_cast<std::ptrdiff_t>(128 * w),
                                      fs.begin() + static_cast<std::ptrdiff_t>(128 * (w + 1)));
                p.Noise.push_back(noise[w]);
                p.Call.push_back(0);
            }
        plates.push_back(std::move(p));
    }
    for (const TPlate& p : plates) {
        SCOPED_TRACE(p.Name);
        const TPlateResult all = RunPlate(entry, p.T, p.Curves, p.Noise, p.Call, 2, p.Chemistry);
        TPlateResult one;
        {
            const TnTest::TOneCore pinned;
            ASSERT_TRUE(pinned.Pinned());
            ASSERT_EQ(mclUsableCores(), 1u);
            one = RunPlate(entry, p.T, p.Curves, p.Noise, p.Call, 2, p.Chemistry);
        }
        if (p.Broken)
            EXPECT_EQ(all.ErrMsg.rfind("Error 6154: Matlab Error occured in Tm Calling\r\nSample ", 0), 0u) << all.ErrMsg;
        else
            ASSERT_EQ(all.ErrMsg, "");
        EXPECT_EQ(one.ErrMsg, all.ErrMsg);
        ASSERT_EQ(all.NumMelts.size(), p.Curves.size());
        EXPECT_GT(std::count_if(all.NumMelts.begin(), all.NumMelts.end(), [](double n) { return n > 0; }), 0);
        EXPECT_TRUE(SameBits(one.Results, all.Results));
        EXPECT_TRUE(SameBits(one.NumMelts, all.NumMelts));
        EXPECT_TRUE(SameBits(one.CallOut, all.CallOut));
        EXPECT_EQ(one.Dims, all.Dims);
    }
}

// One analysis of a decision case: its outputs and the number of native fits it made.
struct TDecision {
    double N;
    TVec Results, Flags, Tm;
    std::string Err;
    long Fits;
};

class PeakAnalysisDecisions : public PeakAnalysis {
protected:
    const TVec T = Grid();
    TVec Weight = Weighted(10);
    // Weight 0 on the first `skipped` points, 1 after.
    static TVec Weighted(int skipped) {
        TVec w(128, 1.0);
        for (int r = 0; r < skipped; ++r)
            w[static_cast<std::size_t>(r)] = 0;
        return w;
    }
    TDecision Run(const TVec& f, mxArray* p, const TVec& weight) const {
        const auto analysis = Entry<TAnalysis>("mlfMeltCurveAnalysis");
        const auto fits = Entry<long (*)()>("TnNativeFitCount");
        mxArray *res = nullptr, *norm = nullptr, *fl = nullptr, *tm = nullptr, *e = nullptr;
        mxArray* D = Column(Derivative(f, T));
        const long before = fits();
        mxArray* n = analysis(nullptr, &res, &norm, &fl, &tm, nullptr, nullptr, &e, Column(T), Column(f), D, mlfScalar(0.0005),
                              Column(weight), mxCreateString("Normal"), p, mlfScalar(0), D);
        return TDecision{mxGetScalar(n), Values(res), Values(fl), Values(tm), Text(e), fits() - before};
    }
    // The two-peak "Normal" presets (or another method's), with the fields given replaced.
    mxArray* With(std::initializer_list<std::pair<const char*, double>> fields, double method = 2,
                  const char* chemistry = "Normal") const {
        mxArray* p = Entry<TParams>("mlfMeltAnalysisParams")(Column(T), mlfScalar(method),
                                                             mxCreateString(chemistry), mlfScalar(0));
        for (const auto& [name, v] : fields) mlfSetField(&p, name, mlfScalar(v));
        return p;
    }
};

TEST_F(PeakAnalysisDecisions, AnalysisDecisions) {
    using TOut = TDecision;
    const auto run = [&](const TVec& f, mxArray* p, const TVec& weight) { return Run(f, p, weight); };
    const TVec& weight = Weight;
    const auto with = [&](std::initializer_list<std::pair<const char*, double>> fields, double method = 2) {
        return With(fields, method);
    };
    const TVec two = Curve({{74, 0.8, 0.5}, {84, 0.8, 0.5}}, T, 9, 0.004);
    // No fit acceptable: a two-peak preset exchanges the last start position once more at the stop count, a
    // six-peak one does not.
    const TOut m2 = run(two, with({{"FitThreshold", 1e-12}}), weight);
    const TOut m6 = run(two, with({{"FitThreshold", 1e-12}, {"Stop", 2}, {"Method", 6}}, 6), weight);
    EXPECT_EQ(m2.Err, "");
    EXPECT_EQ(m6.Err, "");
    EXPECT_EQ(m2.Fits, m6.Fits + 1) << m2.Fits << " " << m6.Fits;
    // Close peaks: merged in the review by Cutoff (one more fit from the merged position) or after it by Cutoff2
    // (no fit, flag 2).
    const TVec close = Curve({{77, 0.6, 0.5}, {80, 0.6, 0.5}}, T, 9, 0.0005);
    const TOut plain = run(close, with({{"Cutoff", 0}, {"Cutoff2", 0}, {"FitThreshold", 1e-7}}), weight);
    ASSERT_EQ(plain.Err, "");
    ASSERT_EQ(plain.N, 2);
    const TOut byCutoff2 = run(close, with({{"Cutoff", 0}, {"Cutoff2", 5}, {"FitThreshold", 1e-7}}), weight);
    EXPECT_EQ(byCutoff2.N, 1);
    EXPECT_EQ(byCutoff2.Flags[1], 1);
    EXPECT_NEAR(byCutoff2.Results[0], (plain.Results[0] + plain.Results[5]) / 2, 0.5);
    const TOut byCutoff = run(close, with({{"Cutoff", 5}, {"Cutoff2", 0}, {"FitThreshold", 1e-7}}), weight);
    EXPECT_EQ(byCutoff.Flags[1], 0);
    EXPECT_GT(byCutoff.Fits, plain.Fits);
    // A peak at or before the first weighted point: fewer peaks from the start again.
    TVec late(128, 1.0);
    for (int r = 0; r < 40; ++r) late[static_cast<std::size_t>(r)] = 0;
    const TOut restart = run(Curve({{68, 0.6, 0.4}, {84, 0.8, 0.6}}, T, 9, 0.0005), with({{"FitThreshold", 1e-7}}), late);
    EXPECT_EQ(restart.Err, "");
    ASSERT_GE(restart.N, 1);
    EXPECT_NEAR(restart.Results[0], 84, 0.3);
    // Fits per analysis stay bounded whatever the curve.
    EXPECT_LE(m2.Fits, 100);
}

// Two fitted peaks merged without a new fit (closer than Cutoff2) whose fitted peak curve has a single top
// between them: the merged peak lies at that top, refined between grid points, not at the mean of their
// positions, which would put a tall peak merged with a lower neighbour on the flank of the curve it reports.
// (Two peaks whose curve has two tops there keep the mean: AnalysisDecisions.)
TEST_F(PeakAnalysisDecisions, PeaksMergedWithoutAFitTakeTheSingleTopTheyForm) {
    const std::vector<TTransition> leaning = {{78.3, 1.2, 0.4}, {80, 0.8, 0.6}};
    const TDecision apart = Run(Curve(leaning, T, 9, 0.0005),
                                With({{"Cutoff", 0}, {"Cutoff2", 0}, {"FitThreshold", 1e-7}}), Weight);
    ASSERT_EQ(apart.N, 2);
    const TDecision onTop = Run(Curve(leaning, T, 9, 0.0005),
                                With({{"Cutoff", 0}, {"Cutoff2", 5}, {"FitThreshold", 1e-7}}), Weight);
    ASSERT_EQ(onTop.N, 1);
    EXPECT_EQ(onTop.Flags[1], 1);
    TVec fine(3501);
    for (std::size_t i = 0; i < fine.size(); ++i)
        fine[i] = 60 + 0.01 * static_cast<double>(i);
    const TVec d = Derivative(Curve(leaning, fine, 9, 0.0), fine);
    const double top = fine[static_cast<std::size_t>(std::min_element(d.begin(), d.end()) - d.begin())];
    EXPECT_NEAR(onTop.Results[0], top, 0.2);
    EXPECT_GT(std::fabs((apart.Results[0] + apart.Results[5]) / 2 - top), 0.5);
}

// Every accepted peak a shoulder (a lower transition on the flank of a taller one that the Tm range rejects):
// one more pass refits with one candidate fewer. Its single fit stands when within twice the acceptable limit
// (one peak for the whole fall); past that the best fit comes back and its lone shoulder is returned
// unflagged. Either way two fits in the first pass and one in the second.
TEST_F(PeakAnalysisDecisions, EveryPeakAShoulderRefitsWithOneCandidateFewer) {
    const TVec flank = Curve({{62.2, 2.2, 0.85}, {65, 1.0, 0.15}}, T, 9, 0.0005);
    const struct {
        double FitThreshold;
        bool RefitStands;
    } rows[] = {{0.0004, true}, {0.0002, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.FitThreshold);
        const TDecision o = Run(flank, With({{"FitThreshold", row.FitThreshold}}, 2, "SYBR"), Weighted(5));
        ASSERT_EQ(o.Err, "");
        ASSERT_EQ(o.N, 1);
        EXPECT_EQ(o.Fits, 3);
        EXPECT_EQ(o.Results[4], 0);
        ASSERT_EQ(o.Tm.size(), 1u);
        if (row.RefitStands) {
            EXPECT_GT(o.Results[0], 62.7);
            EXPECT_LT(o.Results[0], 64.5);
            EXPECT_EQ(o.Flags[3], 0); // the last validation rejected nothing
        } else {
            EXPECT_NEAR(o.Results[0], 65, 0.1);
            EXPECT_NEAR(o.Tm[0], 5.0 / 35, 0.1 / 35);
            EXPECT_EQ(o.Flags[3], 1); // the taller peak lies below the Tm range again
        }
    }
}

TEST_F(PeakAnalysis, ExportsAndFevalCounts) {
    for (const char* r : {"FitThisNumberOnly", "FitObjectiveFunction", "TmValidateResults", "MeltCurveAnalysis", "MeltCurveJiggle",
                          "AdjustMelts", "TmPairScorer", "ScanPairScorer", "TmGrouping", "TmCalling_Interface"}) {
        EXPECT_TRUE(Lib->Has(std::string("mlf") + r)) << r;
        EXPECT_TRUE(Lib->Has(std::string("mlx") + r)) << r;
        ASSERT_NE(mclFindRoutine(r), nullptr) << r;
    }
    EXPECT_TRUE(Lib->Has("TnNativeFitCount"));
    // Too many inputs through the generic entry: the run time's count text naming the routine.
    std::vector<mxArray*> in(14, nullptr);
    for (auto& a : in) a = mlfScalar(0);
    mxArray* out[5] = {};
    const std::string text = TnTest::MessageOf<Mx::ERunTime>([&] { mclFeval("MeltCurveJiggle", 1, out, 14, in.data()); });
    EXPECT_NE(text.find("MeltCurveJiggle"), std::string::npos) << text;
}


// The minimiser is loaded once per process: a fresh process, whose search folder lacks it, shows the 6156 text.
TEST_F(PeakAnalysis, AFolderWithoutTheMinimiserGivesTheAccessText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto fit = Entry<TFit>("mlfFitThisNumberOnly");
    const auto analysis = Entry<TAnalysis>("mlfMeltCurveAnalysis");
    const auto params = Entry<TParams>("mlfMeltAnalysisParams");
    const auto child = [&] {
            TnTest::TempFolder empty;
            mclNativeCallerFolderFirst(0); // else the minimiser beside the library is found
            mclSetNativeFolder(empty.Path().string().c_str());
            TVec tau(128), data(128);
            for (std::size_t j = 0; j < 128; ++j) {
                tau[j] = static_cast<double>(j) / 127;
                data[j] = 1 - (1 + std::tanh(10 * (tau[j] - 0.5))) / 2;
            }
            mxArray *w = nullptr, *a = nullptr, *fb = nullptr, *fk = nullptr, *e = nullptr;
            mxArray* tm = fit(&w, &a, &fb, &fk, &e, Column(data), Row({0.45, 0.4}), Column(tau), mlfScalar(35), mlfScalar(0),
                              mlfScalar(0), Row({10, 1}));
            const std::string text = Text(e);
            const bool fitOk = text.rfind("Error 6156: Matlab Error: Cannot access CMeltPeakTm_2.dll\r\n", 0) == 0 &&
                               std::count(text.begin(), text.end(), '\n') == 1 && mxIsEmpty(tm) && mxIsEmpty(fb);
            // The analysis hands the fit's text on unchanged.
            const TVec T = Grid();
            const TVec f = Curve({{78, 1.0, 1.0}}, T, 1, 0.0005);
            mxArray* D = Column(Derivative(f, T));
            mxArray* err = nullptr;
            analysis(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &err, Column(T), Column(f), D, mlfScalar(0.0005),
                     Column(TVec(128, 1.0)), mxCreateString("Normal"),
                     params(Column(T), mlfScalar(2), mxCreateString("Normal"), mlfScalar(0)), mlfScalar(0), D);
            const bool analysisOk = Text(err).rfind("Error 6156: Matlab Error: Cannot access CMeltPeakTm_2.dll\r\n", 0) == 0;
            // The entry stops at the first sample with that text: no sample could be fitted, so the run has
            // no result rather than every sample called negative.
            const TPlateResult plate =
                RunPlate(Entry<TEntry>("mlfTmCalling_Interface"), T,
                         {f, Curve({{80, 1.0, 1.0}}, T, 2, 0.0005)}, {0.0005, 0.0005}, {0, 0}, 2, "Normal");
            const bool entryOk =
                plate.ErrMsg.rfind("Error 6156: Matlab Error: Cannot access CMeltPeakTm_2.dll\r\n", 0) == 0 &&
                plate.Results.empty() && plate.NumMelts.empty() && plate.CallOut.empty();
            // Straight out: the child leaves its open call context and loaded libraries to the system.
            std::_Exit(fitOk && analysisOk && entryOk ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

} // namespace PeakAnalysisTests

namespace PeakAnalysisTests {

// One well of a public plate broken at a time (a NaN or an infinite value, NaN only, a spike in the raw readings
// before smoothing), the first, one in the middle and the last, in both chemistries, through the library's Tm
// calling and the Tm-calling library's: nothing is thrown, a curve holding a value that is no number comes back
// negative without peaks and the text names it (a curve of NaN only is an empty well: negative, no text); every other well keeps its call and its number of peaks, and
// its results to the last bit unless the broken well led its group (its members are then refitted around
// another standard: within half a degree).
TEST_F(PeakAnalysis, OneBrokenWellChangesNoOtherWell) {
    const auto smoother = Entry<TSmoother>("mlfMeltSmoother");
    TnTest::TAlgorithmLibrary caller("TmCaller1");
    std::size_t cases = 0, moved = 0;
    for (const TEntry entry : {Entry<TEntry>("mlfTmCalling_Interface"), caller.Get<TEntry>("mlfTmCalling_Interface")})
        for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
            const TnTest::TMeltColumns plate =
                TnTest::ReadMeltColumns(TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name));
            const std::size_t m = plate.Temps.size(), k = plate.Wells.size();
            mxArray *F = nullptr, *D = nullptr, *N = nullptr;
            mxArray* grid = smoother(&F, &D, &N, Column(plate.Temps), Matrix(m, k, plate.AllByColumns()));
            const TVec f = Values(F), d = Values(D), n = Values(N);
            for (const char* chem : {"SYBR", "Normal"}) {
                const auto run = [&](const TVec& fs, const TVec& ds, const TVec& ns) {
                    mxArray *num = nullptr, *callOut = nullptr, *err = nullptr;
                    TPlateResult r;
                    const auto call = [&] {
                        mxArray* res = entry(&num, &callOut, &err, grid, Matrix(128, k, fs), Matrix(128, k, ds), Row(ns),
                                             Row(TVec(k, 0.0)), mlfScalar(2), mxCreateString(chem), mlfScalar(384),
                                             mxCreateString(""));
                        r = {Values(res), Values(num), Values(callOut), Dims(res), Text(err)};
                    };
                    EXPECT_NO_THROW(call());
                    return r;
                };
                const TPlateResult clean = run(f, d, n);
                ASSERT_EQ(clean.ErrMsg, "") << name << " " << chem;
                for (const TnTest::TMeltBreak& b : TnTest::MeltBreaks())
                    for (const std::size_t w : TnTest::WellsToBreak(k)) {
                        SCOPED_TRACE(std::string(name) + " " + chem + ", well " + std::to_string(w + 1) + " with " + b.Name);
                        TVec bf = f, bd = d, bn = n;
                        if (b.Kind == TnTest::EMeltBreak::Spike) { // in the raw readings: the well smoothed on its own
                            TVec raw = plate.AllByColumns();
                            raw = TnTest::WithBrokenColumn(raw, m, w, b.Kind);
                            mxArray *F2 = nullptr, *D2 = nullptr, *N2 = nullptr;
                            smoother(&F2, &D2, &N2, Column(plate.Temps), Matrix(m, k, raw));
                            bf = Values(F2);
                            bd = Values(D2);
                            bn = Values(N2);
                        } else {
                            bf = TnTest::WithBrokenColumn(f, 128, w, b.Kind);
                            bd = TnTest::WithBrokenColumn(d, 128, w, b.Kind);
                        }
                        const TPlateResult r = run(bf, bd, bn);
                        ASSERT_EQ(r.Results.size(), clean.Results.size()) << r.ErrMsg;
                        ASSERT_EQ(r.CallOut.size(), k);
                        ++cases;
                        bool anyMoved = false;
                        for (std::size_t s = 0; s < k; ++s) {
                            if (s == w) continue;
                            EXPECT_EQ(r.CallOut[s], clean.CallOut[s]) << "well " << s + 1;
                            EXPECT_EQ(r.NumMelts[s], clean.NumMelts[s]) << "well " << s + 1;
                            if (TnTest::SameColumn(r.Results, clean.Results, 30, s)) continue;
                            anyMoved = true;
                            for (std::size_t c = 0; c < static_cast<std::size_t>(clean.NumMelts[s]); ++c)
                                EXPECT_NEAR(r.Results[30 * s + 5 * c], clean.Results[30 * s + 5 * c], 0.5) << "well " << s + 1;
                        }
                        moved += anyMoved ? 1 : 0;
                        if (b.Kind == TnTest::EMeltBreak::Spike) {
                            // Smoothed, the spike is a curve like another: the well is analysed, and its answer
                            // is its own.
                            EXPECT_TRUE(r.ErrMsg.empty()) << r.ErrMsg;
                            continue;
                        }
                        EXPECT_EQ(r.CallOut[w], 1);
                        EXPECT_EQ(r.NumMelts[w], 0);
                        EXPECT_TRUE(std::all_of(r.Results.begin() + static_cast<std::ptrdiff_t>(30 * w),
                                                r.Results.begin() + static_cast<std::ptrdiff_t>(30 * (w + 1)),
                                                [](double v) { return v == 0; }));
                        if (b.Kind == TnTest::EMeltBreak::AllNaN) // a well without readings: no melt, and no fault
                            EXPECT_EQ(r.ErrMsg, "");
                        else
                            EXPECT_EQ(r.ErrMsg, "Error 6154: Matlab Error occured in Tm Calling\r\nSample " +
                                                    std::to_string(w + 1) +
                                                    ": its melt curve holds readings that are not numbers.");
                    }
            }
        }
    // Only a broken well that led its group moves other wells' Tms: the last well of two of the plates.
    EXPECT_LE(moved, cases / 6);
    RecordProperty("moved", std::to_string(moved) + " of " + std::to_string(cases));
    std::printf("moved %zu of %zu\n", moved, cases);
}

// Calls without melt curves (a smoothing that gave nothing, as for a plate of one reading) are an error, not
// calls that come back as they went in.
TEST_F(PeakAnalysis, CallsWithoutCurvesAreAnErrorNotPositives) {
    const auto smoother = Entry<TSmoother>("mlfMeltSmoother");
    const auto entry = Entry<TEntry>("mlfTmCalling_Interface");
    const TnTest::TMeltColumns plate =
        TnTest::ReadMeltColumns(TnTest::PublicDataPath(__FILE__, "public-curves/C316.melt.hr.tsv"));
    const std::size_t k = plate.Wells.size();
    TVec one;
    for (const TVec& w : plate.Wells) one.push_back(w[0]);
    mxArray *F = nullptr, *D = nullptr, *N = nullptr;
    mxArray* grid = smoother(&F, &D, &N, Column({plate.Temps[0]}), Matrix(1, k, one));
    ASSERT_TRUE(mxIsEmpty(grid)); // one reading makes no curve
    mxArray *num = nullptr, *callOut = nullptr, *err = nullptr;
    mxArray* res = entry(&num, &callOut, &err, grid, F, D, N, Row(TVec(k, 0.0)), mlfScalar(2), mxCreateString("SYBR"),
                         mlfScalar(384), mxCreateString(""));
    EXPECT_EQ(Text(err), "Error 6150: Matlab Error occured in Tm Calling\r\nThere are no melt curves to call: the melt "
                         "data gave none.");
    EXPECT_TRUE(mxIsEmpty(res) && mxIsEmpty(num) && mxIsEmpty(callOut));
    // Fewer curves than calls: the calls beyond them would come back untouched.
    const TVec T = Grid();
    const TPlateResult r = RunPlate(entry, T, {Curve({{78, 1.0, 1.0}}, T, 1, 0.0005)}, {0.0005}, {0, 0, 0}, 2, "Normal");
    EXPECT_EQ(r.ErrMsg, "Error 6150: Matlab Error occured in Tm Calling\r\nThere are melt curves of 1 samples for the "
                        "calls of 3 samples.");
    EXPECT_TRUE(r.CallOut.empty());
}

} // namespace PeakAnalysisTests
