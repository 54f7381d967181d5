// libScanCore1.so loaded by file name, as the scanning analysis loads it: the library exports and their start
// and stop, the two entry forms with their argument-count texts, absent inputs, borrowed inputs; the noise
// filter, the temperature offsets and crossings against GNU Octave's transcription
// (tests/data/scanning_reference.txt) and their edge cases; the melt smoother on real, repeated-temperature
// and degenerate curves and its dump; both melt smoothers (this library's and the melt smoother library's) on
// public plates with one well broken at a time.

#include "algorithms/common/CalibFrame.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/BrokenWells.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ScanCore1Tests {

using TMlx = void (*)(int, mxArray**, int, mxArray**);
using TFilter = mxArray* (*)(mxArray*, mxArray*, mxArray*);
using TOffset = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*);
using TCrossing = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*);
using TSmoother = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*);

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "scanning_reference.txt"));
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

mxArray* Matrix(mwSize m, mwSize n, const std::vector<double>& byColumns) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!byColumns.empty()) std::memcpy(mxGetPr(a), byColumns.data(), byColumns.size() * sizeof(double));
    return a;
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

void ExpectRef(const mxArray* got, const std::string& name, double rel = 1e-10) {
    SCOPED_TRACE(name);
    ASSERT_NE(got, nullptr);
    const auto& r = Ref().at(name);
    EXPECT_EQ(Dims(got), r.Dims);
    ExpectClose(Values(got), r.Values, rel);
}

std::vector<std::pair<std::string, int>> Reported;
void CaptureError(const char* text, int isError) {
    Reported.emplace_back(text, isError);
}

// One library for the suite; a call context per test, whose temporaries go when it closes.
class ScanCore1 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>("ScanCore1"); }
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
    template <class F> static F Entry(const char* name) { return Lib->Get<F>(name); }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    long Live = 0;
    mlfErrorHandlerFcn OldHandler = nullptr;
};

TEST(ScanCore1Library, StartsStopsAndExportsItsEntries) {
    const int mmfile = libmmfileStartCount();
    TnTest::TAlgorithmLibrary lib("ScanCore1", false);
    EXPECT_FALSE(mclLibIsStarted("ScanCore1"));
    for (const char* name : {"ScanCore1Initialize",
                             "ScanCore1Terminate",
                             "TnFileVersion",
                             "mlfSNRNegativeFilter",
                             "mlxSNRNegativeFilter",
                             "mlfTempOffsetHigh2",
                             "mlxTempOffsetHigh2",
                             "mlfTempOffsetLow2",
                             "mlxTempOffsetLow2",
                             "mlfCrossing2",
                             "mlxCrossing2",
                             "mlfMeltSmoother",
                             "mlxMeltSmoother",
                             "mlfMeltAnalysisParams",
                             "mlfVKTFindMelt",
                             "mlfComputeShoulders",
                             "mlfRescaleValidate",
                             "mlfRescaleTmResults",
                             "mlfCsaps",
                             "mlxCsaps",
                             "mlfFnval",
                             "mlxFnval",
                             "mlfLinkage",
                             "mlxLinkage",
                             "mlfCluster",
                             "mlxCluster"})
        EXPECT_TRUE(lib.Has(name)) << name;
    // Nothing of the routines' insides is exported.
    EXPECT_FALSE(lib.Has("LibraryName"));
    const auto filter = lib.Get<TFilter>("mlfSNRNegativeFilter");
    mxArray* one = mlfScalar(1);
    EXPECT_THROW(filter(one, one, one), Mx::ERunTime); // outside start and stop
    lib.Start();
    EXPECT_TRUE(mclLibIsStarted("ScanCore1"));
    EXPECT_EQ(libmmfileStartCount(), mmfile + 1);
    EXPECT_NE(mclFindRoutine("crossing2"), nullptr);
    EXPECT_NE(mclFindRoutine("MeltSmoother"), nullptr);
    mxArray* zero = mlfScalar(0);
    mxArray* r = filter(one, zero, one);
    EXPECT_EQ(Values(r), std::vector<double>{1});
    mxDestroyArray(zero);
    mxDestroyArray(r);
    lib.Stop();
    EXPECT_FALSE(mclLibIsStarted("ScanCore1"));
    EXPECT_EQ(libmmfileStartCount(), mmfile);
    EXPECT_EQ(mclFindRoutine("crossing2"), nullptr);
    mxDestroyArray(one);
}

TEST_F(ScanCore1, FevalEntriesRefuseMoreThanTheDeclaredCounts) {
    struct TCase {
        const char* Entry;
        int Nlhs, Nrhs;
        const char* Text;
    };
    const TCase cases[] = {
        {"mlxSNRNegativeFilter", 2, 3,
         "Run-time Error: File: SNRNegativeFilter Line: 1 Column: 1 The function \"SNRNegativeFilter\" was "
         "called with "
         "more than the declared number of outputs (1)."},
        {"mlxSNRNegativeFilter", 1, 4,
         "Run-time Error: File: SNRNegativeFilter Line: 1 Column: 1 The function \"SNRNegativeFilter\" was "
         "called with "
         "more than the declared number of inputs (3)."},
        {"mlxTempOffsetHigh2", 4, 1,
         "Run-time Error: File: TempOffsetHigh2 Line: 1 Column: 1 The function \"TempOffsetHigh2\" was "
         "called with more "
         "than the declared number of outputs (3)."},
        {"mlxTempOffsetLow2", 1, 5,
         "Run-time Error: File: TempOffsetLow2 Line: 1 Column: 1 The function \"TempOffsetLow2\" was called "
         "with more "
         "than the declared number of inputs (4)."},
        {"mlxCrossing2", 3, 1,
         "Run-time Error: File: crossing2 Line: 1 Column: 1 The function \"crossing2\" was called with more "
         "than the "
         "declared number of outputs (2)."},
        {"mlxMeltSmoother", 5, 2,
         "Run-time Error: File: MeltSmoother Line: 1 Column: 1 The function \"MeltSmoother\" was called with "
         "more than "
         "the declared number of outputs (4)."},
        {"mlxMeltSmoother", 1, 3,
         "Run-time Error: File: MeltSmoother Line: 1 Column: 1 The function \"MeltSmoother\" was called with "
         "more than "
         "the declared number of inputs (2)."},
        {"mlxCsaps", 3, 1,
         "Run-time Error: File: csaps Line: 1 Column: 1 The function \"csaps\" was called with more than the "
         "declared "
         "number of outputs (2)."},
        {"mlxLinkage", 1, 3,
         "Run-time Error: File: linkage Line: 1 Column: 1 The function \"linkage\" was called with more than "
         "the "
         "declared number of inputs (2)."},
        {"mlxFnval", 2, 9,
         "Run-time Error: File: fnval Line: 1 Column: 1 The function \"fnval\" was called with more than the "
         "declared "
         "number of outputs (1)."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Entry);
        std::vector<mxArray*> in(static_cast<std::size_t>(c.Nrhs), mlfScalar(1));
        std::vector<mxArray*> out(static_cast<std::size_t>(c.Nlhs), nullptr);
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>(
                      [&] { Entry<TMlx>(c.Entry)(c.Nlhs, out.data(), c.Nrhs, in.data()); }),
                  c.Text);
    }
    // The spline pair wraps the run time's: values at points, or the piecewise form that fnval evaluates.
    mxArray* x = Matrix(1, 5, {1, 2, 3, 4, 6});
    mxArray* y = Matrix(1, 5, {2, 1, 3, 5, 4});
    mxArray* at = Matrix(1, 3, {1.5, 2.5, 5});
    mxArray* p = nullptr;
    const auto csaps =
        Entry<mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*)>("mlfCsaps");
    mxArray* values = csaps(&p, x, y, mlfScalar(0.8), at, nullptr);
    EXPECT_EQ(Values(values), Values(mclSmoothingSpline(x, y, mlfScalar(0.8), at, nullptr)));
    EXPECT_EQ(mxGetScalar(p), 0.8);
    mxArray* pp = csaps(nullptr, x, y, mlfScalar(0.8), nullptr, nullptr);
    const auto fnval = Entry<mxArray* (*)(mxArray*, ...)>("mlfFnval");
    EXPECT_EQ(Values(fnval(pp, at, static_cast<mxArray*>(nullptr))), Values(values));
    // The native pair scorer runs by name through the library's table; the native routine checks the counts.
    mxArray* scores[2] = {nullptr, nullptr};
    mxArray* pairIn[4] = {Matrix(1, 2, {2, 3}), Matrix(5, 2, {1, 2, 3, 4, 5, 2, 4, 6, 8, 10}), mlfScalar(1),
                          mlfScalar(1)};
    mclFeval("PairScorer", 2, scores, 4, pairIn);
    ASSERT_NE(scores[1], nullptr);
    EXPECT_EQ(Dims(scores[0]), (std::vector<mwSize>{2, 2}));
    EXPECT_EQ(mxGetPr(scores[1])[0], 1); // exp(0) on the diagonal
    EXPECT_EQ(mxGetPr(scores[0])[1], mxGetPr(scores[0])[2]);
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mclFeval("PairScorer", 1, scores, 4, pairIn); }),
              "[Dist,Score] = PairScorer(TSet,Fluors,MaxShift,ScoreFactor)");
    mxArray* seven[7] = {};
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] {
                  mclFeval("CMeltPeakTm_2", 7, seven, 4, pairIn);
              }).find("[Xout, fxmin"),
              std::string::npos);
    // Single linkage and its cut are the library's own, over the run time's: both calling forms of the cut give
    // the same clusters, and the forms not built are refused by name.
    const auto mlfLinkage = Entry<mxArray* (*)(mxArray*, mxArray*)>("mlfLinkage");
    const auto mlfCluster = Entry<mxArray* (*)(mxArray*, mxArray*, mxArray*, mxArray*)>("mlfCluster");
    // Four points on a line at 0, 1, 5 and 6: pairs (1,2) (1,3) (1,4) (2,3) (2,4) (3,4).
    mxArray* dist = Matrix(1, 6, {1, 5, 6, 4, 5, 1});
    mxArray* tree = mlfLinkage(dist, mxCreateString("single"));
    mxArray* expected = mlfSingleLinkage(dist);
    ASSERT_EQ(Dims(tree), Dims(expected));
    for (mwSize i = 0; i < 9; ++i)
        EXPECT_EQ(mxGetPr(tree)[i], mxGetPr(expected)[i]) << i;
    mxArray* byCount = mlfCluster(tree, mlfScalar(2), nullptr, nullptr);
    mxArray* byName = mlfCluster(tree, mxCreateString("maxclust"), mlfScalar(2), nullptr);
    ASSERT_EQ(mxGetNumberOfElements(byCount), 4U);
    const double* c = mxGetPr(byCount);
    EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(c[2], c[3]);
    EXPECT_NE(c[0], c[2]);
    for (mwSize i = 0; i < 4; ++i)
        EXPECT_EQ(mxGetPr(byName)[i], c[i]) << i;
    mxArray* out[1] = {nullptr};
    mxArray* linkIn[2] = {dist, nullptr};
    Entry<TMlx>("mlxLinkage")(1, out, 1, linkIn); // the method may be left out
    ASSERT_NE(out[0], nullptr);
    EXPECT_EQ(mxGetPr(out[0])[6], 1); // the first merge, at distance 1
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { mlfLinkage(dist, mxCreateString("average")); })
                  .find("'average' is not part of this build"),
              std::string::npos);
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] {
                  mlfCluster(tree, mxCreateString("cutoff"), mlfScalar(2), nullptr);
              }).find("only 'maxclust'"),
              std::string::npos);
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { mlfCluster(tree, mlfScalar(2), mlfScalar(3), nullptr); })
                  .find("depth"),
              std::string::npos);
    mxArray* in[2] = {mlfScalar(1), mlfScalar(2)};
    EXPECT_NE(
        TnTest::MessageOf<Mx::ERunTime>([&] { Entry<TMlx>("mlxCluster")(1, out, 5, in); }).find("cluster"),
        std::string::npos);
}

// The toolbox routines carried by name only: entries exported, declared counts in the table, the exact count
// texts of the feval entry, then a run-time error naming the routine (from every entry form).
TEST_F(ScanCore1, ToolboxRoutinesByNameOnlyKeepTheirChecksAndNameThemselves) {
    struct TCase {
        const char* Name;
        int In, Out; // -1 a variable list, -(k+1) k named then a list
    };
    const TCase cases[] = {
        {"inconsistent", 2, 1}, {"ppbrk", 2, -1},
        {"ppmak", 3, 1},    {"ppual", 3, 1},       {"fn2fm", 3, 1},        {"npval", -1, 1},
        {"sorted", 2, 1},   {"fnbrk", 2, -1},      {"pp2sp", 2, 1},        {"sp2bb", 1, 1},
        {"sp2pp", 1, 1},    {"spbrk", 2, -1},      {"spmak", 3, 1},        {"range", 1, 1},
        {"sgolay2", -3, 2}, {"sgolayfilt2", 5, 1}, {"rpbrk", 2, -1},       {"rsbrk", 2, -1},
        {"brk2knt", 2, 1},  {"knt2brk", 1, 2},     {"sprfn", 2, 1},        {"subplus", 1, 1},
        {"sprpp", 2, 2},    {"fnrfn", 2, 1},       {"knt2mlt", 1, 2},      {"BFGS", -9, 6},
        {"pprfn", 2, 1},    {"cubici1", 5, 1},     {"cubici2", 3, 1},      {"cubici3", 5, 2},
        {"searchq", 9, 6},  {"quadi", 2, 1},       {"fminOrvane", 2, 4},
    };
    using TVarOut = void (*)(mlfVarargoutList*, mxArray*, ...);
    using TNOut = void (*)(int, mlfVarargoutList*, mxArray*, ...);
    using TNoOut = void (*)(mxArray*, ...);
    const auto countText = [](const std::string& name, const char* what, int n) {
        return "Run-time Error: File: " + name + " Line: 1 Column: 1 The function \"" + name +
               "\" was called with more than the declared number of " + what + " (" + std::to_string(n) +
               ").";
    };
    const auto namesItself = [](const std::string& message, const std::string& name) {
        return message == "Run-time Error: " + name +
                              ": this toolbox routine is not part of this build of the "
                              "library.";
    };
    std::vector<mxArray*> in(12, nullptr);
    for (mxArray*& a : in)
        a = mlfScalar(1);
    std::vector<mxArray*> out(8, nullptr);
    for (const TCase& c : cases) {
        const std::string name = c.Name;
        SCOPED_TRACE(name);
        const std::string upper =
            static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))) + name.substr(1);
        const auto* row = mclFindRoutine(c.Name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->nin, c.In);
        EXPECT_EQ(row->nout, c.Out);
        const auto mlx = Entry<TMlx>(("mlx" + upper).c_str());
        if (c.Out >= 0) {
            EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mlx(c.Out + 1, out.data(), 0, in.data()); }),
                      countText(name, "outputs", c.Out));
        }
        if (c.In >= 0) {
            EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mlx(1, out.data(), c.In + 1, in.data()); }),
                      countText(name, "inputs", c.In));
        }
        const int given = c.In >= 0 ? c.In : -c.In - 1 + 2;
        EXPECT_TRUE(namesItself(
            TnTest::MessageOf<Mx::ERunTime>([&] { mlx(1, out.data(), given, in.data()); }), name));
        if (c.Out >= 0) {
            EXPECT_TRUE(Lib->Has("mlf" + upper));
            EXPECT_FALSE(Lib->Has("mlfN" + upper));
            continue;
        }
        // Variable outputs: three C entries; the inputs are a null-terminated list and are counted.
        mxArray* first = nullptr;
        mxArray* second = nullptr;
        const auto plain = Entry<TVarOut>(("mlf" + upper).c_str());
        const auto withCount = Entry<TNOut>(("mlfN" + upper).c_str());
        const auto none = Entry<TNoOut>(("mlfV" + upper).c_str());
        EXPECT_TRUE(namesItself(TnTest::MessageOf<Mx::ERunTime>([&] {
                                    plain(mlfVarargout(&first, &second, nullptr), in[0], in[1], nullptr);
                                }),
                                name));
        EXPECT_TRUE(namesItself(TnTest::MessageOf<Mx::ERunTime>(
                                    [&] { withCount(3, mlfVarargout(&first, nullptr), in[0], nullptr); }),
                                name));
        EXPECT_TRUE(namesItself(
            TnTest::MessageOf<Mx::ERunTime>([&] { none(static_cast<mxArray*>(nullptr)); }), name));
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { none(in[0], in[1], in[2], nullptr); }),
                  countText(name, "inputs", c.In));
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(second, nullptr);
    }
    // The C entries of fixed-count routines, each form of argument list once.
    mxArray* o = nullptr;
    mxArray* o5[5] = {};
    const auto check = [&](const char* name, auto call) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(namesItself(TnTest::MessageOf<Mx::ERunTime>(call), name));
    };
    check("ppual", [&] { Entry<mxArray* (*)(mxArray*, mxArray*, mxArray*)>("mlfPpual")(in[0], in[1], in[2]); });
    check("knt2brk", [&] { Entry<mxArray* (*)(mxArray**, mxArray*)>("mlfKnt2brk")(&o, in[0]); });
    check("npval", [&] { Entry<mxArray* (*)(mxArray*, ...)>("mlfNpval")(in[0], in[1], nullptr); });
    check("sgolay2", [&] {
        Entry<mxArray* (*)(mxArray**, mxArray*, mxArray*, ...)>("mlfSgolay2")(nullptr, in[0], in[1], nullptr);
    });
    check("BFGS", [&] {
        Entry<mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*,
                           mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, ...)>("mlfBFGS")(
            &o5[0], &o5[1], &o5[2], &o5[3], &o5[4], in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7],
            nullptr);
    });
    EXPECT_EQ(o, nullptr);
    for (mxArray* a : o5)
        EXPECT_EQ(a, nullptr);
}

// The variable-output C entries of the native routines: the output list's length (plus the explicit count of
// the N form) is the number of outputs asked for; outputs beyond the list are dropped.
TEST_F(ScanCore1, NativeRoutinesTakeAnOutputListFromC) {
    using TVarOut = void (*)(mlfVarargoutList*, mxArray*, ...);
    using TNOut = void (*)(int, mlfVarargoutList*, mxArray*, ...);
    using TNoOut = void (*)(mxArray*, ...);
    for (const char* name :
         {"mlfPairScorer", "mlfNPairScorer", "mlfVPairScorer", "mlxPairScorer", "mlfCMeltPeakTm_2",
          "mlfNCMeltPeakTm_2", "mlfVCMeltPeakTm_2", "mlxCMeltPeakTm_2"})
        EXPECT_TRUE(Lib->Has(name)) << name;
    EXPECT_EQ(mclVarargoutCount(nullptr), 0);
    {
        // The list hands out as many values as it has variables; a null value leaves its variable alone.
        mxArray* a = nullptr;
        mxArray* keep = mlfScalar(7);
        mxArray* b = keep;
        mlfVarargoutList* list = mlfVarargout(&a, &b, nullptr);
        EXPECT_EQ(mclVarargoutCount(list), 2);
        mxArray* values[3] = {mlfScalar(1), nullptr, mlfScalar(3)};
        mclVarargoutHandOut(list, 3, values);
        EXPECT_EQ(mxGetScalar(a), 1);
        EXPECT_EQ(b, keep);
        mclVarargoutFree(mlfVarargout(nullptr));
    }
    mxArray* tset = Matrix(1, 3, {2, 3, 4});
    mxArray* fluors = Matrix(5, 2, {1, 2, 3, 4, 5, 2, 4, 7, 8, 10});
    mxArray* shift = mlfScalar(1);
    mxArray* factor = mlfScalar(0.5);
    mxArray* want[2] = {nullptr, nullptr};
    mxArray* pairIn[4] = {tset, fluors, shift, factor};
    mclFeval("PairScorer", 2, want, 4, pairIn);
    const auto plain = Entry<TVarOut>("mlfPairScorer");
    const auto withCount = Entry<TNOut>("mlfNPairScorer");
    const auto none = Entry<TNoOut>("mlfVPairScorer");
    mxArray* dist = nullptr;
    mxArray* score = nullptr;
    plain(mlfVarargout(&dist, &score, nullptr), tset, fluors, shift, factor, nullptr);
    ASSERT_NE(dist, nullptr);
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(Values(dist), Values(want[0]));
    EXPECT_EQ(Values(score), Values(want[1]));
    EXPECT_GT(mxGetPr(dist)[1], 0); // the two curves differ
    // One variable and one more output asked for: the second is dropped.
    mxArray* onlyDist = nullptr;
    withCount(1, mlfVarargout(&onlyDist, nullptr), tset, fluors, shift, factor, nullptr);
    EXPECT_EQ(Values(onlyDist), Values(want[0]));
    // No list at all: both outputs computed and dropped.
    withCount(2, nullptr, tset, fluors, shift, factor, nullptr);
    // The native routine checks its own counts: an empty list, no outputs, three outputs.
    const std::string usage = "[Dist,Score] = PairScorer(TSet,Fluors,MaxShift,ScoreFactor)";
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>(
                  [&] { plain(mlfVarargout(nullptr), tset, fluors, shift, factor, nullptr); }),
              usage);
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { none(tset, fluors, shift, factor, nullptr); }), usage);
    mxArray* untouched = nullptr;
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] {
                  withCount(2, mlfVarargout(&untouched, nullptr), tset, fluors, shift, factor, nullptr);
              }),
              usage);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>(
                  [&] { plain(mlfVarargout(&dist, &score, nullptr), tset, fluors, nullptr); }),
              usage);
    // The melt-peak minimiser: one free peak on a sigmoid melt of 128 readings.
    std::vector<double> tau(128), flors(128);
    for (int j = 0; j < 128; ++j) {
        tau[static_cast<std::size_t>(j)] = j / 127.0;
        flors[static_cast<std::size_t>(j)] = 1 - 0.5 * (1 + std::tanh(20 * (j / 127.0 - 0.5)));
    }
    mxArray* cmd = mxCreateString("MinimizeOF");
    mxArray* x0 = Matrix(1, 2, {0.45, 0.3});
    mxArray* f = Matrix(1, 128, flors);
    mxArray* t = Matrix(1, 128, tau);
    mxArray* tmFlag = mlfScalar(0);
    mxArray* tmSpecified = Matrix(1, 0, {});
    mxArray* sybr = Matrix(1, 3, {0, 0, 0});
    mxArray* trange = mlfScalar(35);
    mxArray* r[7] = {};
    Entry<TVarOut>("mlfCMeltPeakTm_2")(mlfVarargout(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], nullptr),
                                       cmd, x0, f, t, tmFlag, tmSpecified, sybr, trange, nullptr);
    for (mxArray* a : r)
        ASSERT_NE(a, nullptr);
    EXPECT_EQ(Dims(r[0]), (std::vector<mwSize>{1, 2}));
    EXPECT_EQ(Dims(r[4]), (std::vector<mwSize>{1, 128}));
    EXPECT_LT(mxGetScalar(r[1]), 1e-2); // the model fits a clean melt closely
    EXPECT_NEAR(mxGetPr(r[0])[0], 0.5, 0.05);
    mxArray* xOnly = nullptr;
    Entry<TNOut>("mlfNCMeltPeakTm_2")(6, mlfVarargout(&xOnly, nullptr), cmd, x0, f, t, tmFlag, tmSpecified,
                                      sybr, trange, nullptr);
    EXPECT_EQ(Values(xOnly), Values(r[0]));
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] {
                  Entry<TNoOut>("mlfVCMeltPeakTm_2")(cmd, x0, f, t, tmFlag, tmSpecified, sybr, trange,
                                                     nullptr);
              }).find("[Xout, fxmin"),
              std::string::npos);
}

TEST_F(ScanCore1, EntriesReadInputsTheyMayNotChangeAndNameAnAbsentOne) {
    mxArray* T = FromRef("off1_T");
    mxArray* F = FromRef("off1_F");
    mxArray* D = FromRef("off1_D");
    const std::vector<double> before = Values(D);
    // Every output pointer null: the routine still runs and returns its first output.
    mxArray* h = Entry<TOffset>("mlfTempOffsetHigh2")(nullptr, nullptr, T, F, D, mlfScalar(1));
    ExpectClose(Values(h), {Ref().at("off1_high1").Values[0]}, 1e-10);
    EXPECT_EQ(Values(D), before);
    mxArray* flors = FromRef("snr1_flors");
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>(
                  [&] { Entry<TFilter>("mlfSNRNegativeFilter")(flors, nullptr, mlfScalar(1)); }),
              "Undefined function or variable 'Noise' (an input argument).");
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>(
                  [&] { Entry<TOffset>("mlfTempOffsetLow2")(nullptr, nullptr, T, F, D, nullptr); }),
              "Undefined function or variable 'TmFlag' (an input argument).");
    // Through the feval entry missing trailing inputs are absent too.
    mxArray* out[1] = {nullptr};
    mxArray* in[1] = {flors};
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { Entry<TMlx>("mlxSNRNegativeFilter")(1, out, 1, in); }),
              "Undefined function or variable 'Noise' (an input argument).");
}

TEST_F(ScanCore1, NoiseFilterAgreesWithOctaveAndItsEdgeCases) {
    const auto filter = Entry<TFilter>("mlfSNRNegativeFilter");
    for (int c = 1; c <= 4; ++c) {
        const std::string p = "snr" + std::to_string(c);
        mxArray* call = FromRef(p + "_call");
        ExpectRef(filter(FromRef(p + "_flors"), FromRef(p + "_noise"), call), p + "_out");
        EXPECT_EQ(Values(call), Ref().at(p + "_call").Values); // the caller's calls stay as they were
    }
    // Relative noise levels as rows of a 2-row plate of range 1: (levels, expected calls of [1 ...]).
    struct TCase {
        std::vector<double> Levels;
        std::vector<double> Calls;
    };
    const TCase cases[] = {
        {{0.1, 0.2, 5.8, 7.4}, {1, 1, -1, -1}},          // midpoint 3.0 is the threshold
        {{0.1, 0.2, 0.3, 6.0, 12.0}, {1, 1, 1, -1, -1}}, // 3.15
        {{2.0, 7.0, 9.0}, {1, -1, -1}},                  // 4.5 equals the cap
        {{1.0, 2.0, 3.0}, {1, 1, 1}},                    // gaps of exactly 1.0 are no jump
        {{1.0, 2.0000002, 4.4}, {1, -1, -1}},            // a gap just over 1.0 is one
        {{5.0, 1.0}, {-1, 1}},                           // two samples: 4.5 whatever the levels
        {{0, 0, 0, 0}, {1, 1, 1, 1}},                    // no noise marks nothing
        {{std::nan(""), 0.1, 9.0}, {1, 1, -1}},          // NaN is never at or above the threshold
    };
    for (const TCase& c : cases) {
        const mwSize k = c.Levels.size();
        std::vector<double> fl(2 * k, 0.0);
        for (mwSize j = 0; j < k; ++j)
            fl[2 * j + 1] = 1;
        mxArray* out =
            filter(Matrix(2, k, fl), Matrix(k, 1, c.Levels), Matrix(1, k, std::vector<double>(k, 1.0)));
        // The range guard makes a level a hair smaller than noise / range.
        EXPECT_EQ(Values(out), c.Calls) << c.Levels[0];
    }
    // A flat curve with noise is negative; one without noise is not; -1 stays, 0 stays below the threshold.
    mxArray* out =
        filter(Matrix(2, 3, {5, 5, 5, 5, 0, 1}), Matrix(3, 1, {0.001, 0, 0.1}), Matrix(1, 3, {0, -1, 0}));
    EXPECT_EQ(Values(out), (std::vector<double>{-1, -1, 0}));
    // One temperature row: one range over all samples divides every noise value.
    out = filter(Matrix(1, 3, {0, 2, 1}), Matrix(3, 1, {1, 9.5, 2}), Matrix(3, 1, {1, 1, 1}));
    EXPECT_EQ(Values(out), (std::vector<double>{1, -1, 1}));
    // A noise row against the column of ranges is the run time's dimension error.
    EXPECT_THROW(filter(Matrix(2, 3, {0, 1, 0, 1, 0, 1}), Matrix(1, 3, {1, 1, 1}), Matrix(1, 3, {1, 1, 1})),
                 Mx::ERunTime);
}

TEST_F(ScanCore1, CrossingsAgreeWithOctaveAndKeepTheirEdges) {
    const auto crossing = Entry<TCrossing>("mlfCrossing2");
    mxArray* t0 = nullptr;
    ExpectRef(crossing(&t0, FromRef("cross1_S"), nullptr, nullptr, nullptr), "cross1_ind");
    ExpectRef(t0, "cross1_t0");
    mxArray* linear = nullptr;
    mlfSetField(&linear, "interpolation", mxCreateString("linear"));
    ExpectRef(crossing(&t0, FromRef("cross1_S"), FromRef("cross2_t"), mlfScalar(0.25), linear), "cross2_ind");
    ExpectRef(t0, "cross2_t0");
    ExpectRef(crossing(&t0, mlfTranspose(FromRef("cross1_S")), mlfTranspose(FromRef("cross2_t")),
                       mlfScalar(1), linear),
              "cross3_ind");
    ExpectRef(t0, "cross3_t0");
    // Touching the level at an interior sample gives both neighbours' pairs; with "linear" both at that
    // sample.
    EXPECT_EQ(Values(crossing(&t0, Matrix(1, 5, {2, 1, 0, 1, 2}), Matrix(1, 5, {10, 20, 30, 40, 50}), nullptr,
                              linear)),
              (std::vector<double>{2, 3}));
    ExpectClose(Values(t0), {30, 30}, 1e-12);
    // The last sample on the level gives n - 1; one sample gives nothing; "Linear" does not interpolate.
    EXPECT_EQ(Values(crossing(nullptr, Matrix(1, 4, {3, 2, 1, 0}), nullptr, nullptr, nullptr)),
              std::vector<double>{3});
    EXPECT_TRUE(mxIsEmpty(crossing(&t0, mlfScalar(5), nullptr, nullptr, nullptr)));
    EXPECT_TRUE(mxIsEmpty(t0));
    mxArray* upper = nullptr;
    mlfSetField(&upper, "interpolation", mxCreateString("Linear"));
    crossing(&t0, Matrix(1, 3, {1, -1, -3}), Matrix(1, 3, {1, 2, 3}), nullptr, upper);
    EXPECT_EQ(Values(t0), std::vector<double>{1});
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] {
                  crossing(nullptr, Matrix(1, 3, {1, 2, 3}), Matrix(1, 2, {1, 2}), nullptr, nullptr);
              }),
              "t and S must be of identical length!");
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] {
                  crossing(nullptr, Matrix(1, 3, {1, 2, 3}), nullptr, nullptr, mlfScalar(1));
              }),
              "Attempt to reference a field of a non-structure array.");
    mxArray* none = mxCreateStructMatrix(1, 1, 0, nullptr);
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] {
                  crossing(nullptr, Matrix(1, 3, {1, 2, 3}), nullptr, nullptr, none);
              }),
              "Reference to non-existent field 'interpolation'.");
    mxDestroyArray(linear);
    mxDestroyArray(upper);
}

TEST_F(ScanCore1, OffsetsAgreeWithOctaveForEveryModeFlag) {
    const auto high = Entry<TOffset>("mlfTempOffsetHigh2");
    const auto low = Entry<TOffset>("mlfTempOffsetLow2");
    for (int p = 1; p <= 3; ++p)
        for (int flag = 0; flag <= 2; ++flag) {
            const std::string name = "off" + std::to_string(p);
            SCOPED_TRACE(name + " flag " + std::to_string(flag));
            mxArray *peak = nullptr, *zero = nullptr;
            mxArray* offset = high(&peak, &zero, FromRef(name + "_T"), FromRef(name + "_F"),
                                   FromRef(name + "_D"), mlfScalar(flag));
            ExpectClose({mxGetScalar(offset), mxGetScalar(peak), mxGetScalar(zero)},
                        Ref().at(name + "_high" + std::to_string(flag)).Values, 1e-10);
            offset = low(&peak, &zero, FromRef(name + "_T"), FromRef(name + "_F"), FromRef(name + "_D"),
                         mlfScalar(flag));
            ExpectClose({mxGetScalar(offset), mxGetScalar(peak), mxGetScalar(zero)},
                        Ref().at(name + "_low" + std::to_string(flag)).Values, 1e-10);
        }
}

TEST_F(ScanCore1, OffsetSearchesEndOnDegenerateCurves) {
    const auto high = Entry<TOffset>("mlfTempOffsetHigh2");
    const auto low = Entry<TOffset>("mlfTempOffsetLow2");
    std::vector<double> t(128);
    for (int i = 0; i < 128; ++i)
        t[static_cast<std::size_t>(i)] = 60 + 35.0 * i / 127;
    mxArray* T = Matrix(128, 1, t);
    const double nan = std::nan("");
    // NaN, flat and one-sample plates, each mode: an answer or a run-time error, never a hang.
    const std::vector<std::vector<double>> plates = {
        std::vector<double>(128 * 3, nan), std::vector<double>(128 * 3, 0.0), std::vector<double>(128, -1.0)};
    for (const auto& d : plates)
        for (int flag = 0; flag <= 2; ++flag) {
            const mwSize k = d.size() / 128;
            mxArray* D = Matrix(128, k, d);
            mxArray* F = Matrix(128, k, std::vector<double>(d.size(), 1.0));
            mxArray *peak = nullptr, *zero = nullptr;
            try {
                high(&peak, &zero, T, F, D, mlfScalar(flag));
            } catch (const Mx::ERunTime&) {
            }
            try {
                low(&peak, &zero, T, F, D, mlfScalar(flag));
            } catch (const Mx::ERunTime&) {
            }
        }
    // No samples at all: no bin qualifies, so no offset.
    mxArray* empty = mxCreateDoubleMatrix(128, 0, mxREAL);
    EXPECT_TRUE(mxIsEmpty(high(nullptr, nullptr, T, empty, empty, mlfScalar(0))));
    EXPECT_TRUE(mxIsEmpty(low(nullptr, nullptr, T, empty, empty, mlfScalar(1))));
    // Other than 128 rows is refused by the high routine; the low one takes any length of 2 or more.
    mxArray* short3 = Matrix(3, 1, {1, 2, 3});
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] {
                  high(nullptr, nullptr, Matrix(3, 1, {60, 61, 62}), short3, short3, mlfScalar(0));
              }),
              "TempOffsetHigh2: the curves must have 128 temperature rows.");
    EXPECT_NO_THROW(
        low(nullptr, nullptr, Matrix(3, 1, {60, 61, 62}), short3, Matrix(3, 1, {0, -1, 0}), mlfScalar(0)));
    // Temperatures that do not ascend would make the one-degree steps of the searches run for ever.
    std::vector<double> down(t.rbegin(), t.rend());
    mxArray* F = Matrix(128, 1, std::vector<double>(128, 1.0));
    EXPECT_THROW(high(nullptr, nullptr, Matrix(128, 1, down), F, F, mlfScalar(1)), Mx::ERunTime);
    EXPECT_THROW(low(nullptr, nullptr, Matrix(128, 1, down), F, F, mlfScalar(1)), Mx::ERunTime);
}

TEST_F(ScanCore1, SmootherAgreesWithOctaveOnIrregularRepeatedAndSharedTemperatures) {
    const auto smoother = Entry<TSmoother>("mlfMeltSmoother");
    for (const char* c : {"smooth1", "smooth2"}) {
        const std::string p = c;
        mxArray *F = nullptr, *D = nullptr, *N = nullptr;
        ExpectRef(smoother(&F, &D, &N, FromRef(p + "_temps"), FromRef(p + "_flors")), p + "_T", 1e-10);
        ExpectRef(F, p + "_F", 1e-8);
        ExpectRef(D, p + "_D", 1e-8);
        ExpectRef(N, p + "_noise", 1e-8);
    }
    // One column for every curve gives what the column repeated does.
    mxArray* T = FromRef("smooth2_temps");
    mxArray *F1 = nullptr, *F2 = nullptr;
    smoother(&F1, nullptr, nullptr, T, FromRef("smooth2_flors"));
    smoother(&F2, nullptr, nullptr, mlfHorzcat(T, T), FromRef("smooth2_flors"));
    EXPECT_EQ(Values(F1), Values(F2));
    // The flat curve: its value everywhere, no slope, no noise.
    mxArray *F = nullptr, *D = nullptr, *N = nullptr;
    mxArray* grid = smoother(&F, &D, &N, FromRef("smooth1_temps"), FromRef("smooth1_flors"));
    EXPECT_EQ(mxGetM(grid), 128u);
    for (mwSize i = 0; i < 128; ++i) {
        EXPECT_EQ(mxGetPr(F)[i + 128 * 3], 321);
        EXPECT_EQ(mxGetPr(D)[i + 128 * 3], 0);
    }
    EXPECT_EQ(mxGetPr(N)[3], 0);
}

TEST_F(ScanCore1, SmootherSkipsMissingTemperaturesAndGivesEmptyOutputsAndADumpOnFailure) {
    const auto smoother = Entry<TSmoother>("mlfMeltSmoother");
    TnTest::TempFolder folder;
    const std::string old = mclGetDumpFolder();
    mclSetDumpFolder(folder.Path().c_str());
    const auto dump = std::filesystem::path(folder.Path()) / "MeltSmootherErrorData.mat";
    std::vector<double> t, f;
    for (int i = 0; i < 40; ++i) {
        t.push_back(60 + 0.5 * i);
        f.push_back(100 - i + 0.5 * std::sin(i));
    }
    t[0] = 0;  // a temperature of 0 takes no part in the grid limits
    t[7] = -5; // nor a negative one, and neither enters the spline
    f[9] = std::nan("");
    mxArray *F = nullptr, *D = nullptr, *N = nullptr;
    mxArray* grid = smoother(&F, &D, &N, Matrix(40, 1, t), Matrix(40, 1, f));
    ASSERT_EQ(mxGetNumberOfElements(grid), 128u);
    EXPECT_NEAR(mxGetPr(grid)[0], 60.5 + 0.1, 1e-12);
    EXPECT_NEAR(mxGetPr(grid)[127], 79.5 - 0.1, 1e-12);
    EXPECT_TRUE(std::isfinite(mxGetScalar(N)));
    for (double v : Values(F))
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_FALSE(std::filesystem::exists(dump));
    // One point, rows that differ and an absent input end in the catch branch: four [] and the dump.
    struct TCase {
        mxArray* Temps;
        mxArray* Flors;
    };
    const TCase failing[] = {{Matrix(1, 1, {70}), Matrix(1, 1, {5})},
                             {Matrix(3, 1, {60, 61, 62}), Matrix(4, 1, {1, 2, 3, 4})},
                             {Matrix(3, 1, {60, 61, 62}), nullptr},
                             {Matrix(3, 1, {0, -1, 0}), Matrix(3, 1, {1, 2, 3})}};
    for (const TCase& c : failing) {
        std::filesystem::remove(dump);
        F = D = N = nullptr;
        mxArray* g = smoother(&F, &D, &N, c.Temps, c.Flors);
        for (mxArray* o : {g, F, D, N}) {
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(Dims(o), (std::vector<mwSize>{0, 0}));
        }
        ASSERT_TRUE(std::filesystem::exists(dump));
        mxArray* saved = mlfLoadVariable(dump.c_str(), "temps");
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(mxGetNumberOfElements(saved), mxGetNumberOfElements(c.Temps));
        mxDestroyArray(saved);
        // Both saves went into the one file: names from either half read back.
        mxArray* first = mlfLoadVariable(dump.c_str(), "FLORS");
        mxArray* last = mlfLoadVariable(dump.c_str(), "NumPoints");
        EXPECT_NE(first, nullptr);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(mxGetScalar(last), 128);
        mxDestroyArray(first);
        mxDestroyArray(last);
    }
    EXPECT_TRUE(Reported.empty()); // the failure is the routine's own: nothing reached the error handler
    // An unwritable dump folder is logged as a warning and skipped; the call still returns normally.
    const auto blocked = std::filesystem::path(folder.Path()) / "file";
    std::ofstream(blocked) << "x";
    mclSetDumpFolder((blocked / "sub").c_str());
    mlfWarningState("off"); // as an interface routine leaves it: the lost dump is logged all the same
    mxArray* g = smoother(nullptr, nullptr, nullptr, Matrix(1, 1, {70}), Matrix(1, 1, {5}));
    EXPECT_EQ(mclWarningsOn(), 0);
    mlfWarningState("on");
    EXPECT_TRUE(mxIsEmpty(g));
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_EQ(Reported[0].second, 0);
    EXPECT_NE(Reported[0].first.find("MeltSmootherErrorData.mat"), std::string::npos);
    mclSetDumpFolder(old.c_str());
}

// An interface routine on the library frame, as the entries of the library build theirs: warnings off, then
// the protected block with the debug save first; x below 0 fails inside the block.
namespace Probe {
using namespace CalibFrame;
void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"x", "DebugFileName"};
const char* const OutNames[] = {"ErrMsg", "y"};
const TRoutine Routine{"ScanCore1", "Probe", 1, 2, 2, OutNames, Body, InNames};
void Body(int, mxArray** out, mxArray* const* in) {
    mlfWarningState("off");
    TVar errMsg, y;
    const bool ok = RunProtected("Error 6150: ", "Matlab Error occured in Tm Calling", errMsg, [&] {
        mxArray* debug = in[1];
        if (debug && !mxIsEmpty(debug)) {
            char* file = mxArrayToString(debug);
            const std::string name = file ? file : "";
            mxFree(file);
            SaveVariables(name.c_str(),
                          {{"x", in[0]}, {"DebugFileName", in[1]}, {"y", nullptr}, {"ErrMsg", nullptr}}, 2);
        }
        errMsg = mxCreateString("");
        if (mxGetScalar(Input(Routine, in, 0)) < 0) mlfError("Index exceeds matrix dimensions.");
        y = mlfPlus(in[0], mlfScalar(1));
    });
    if (!ok) y = mclCreateEmptyArray();
    Move(out[0], errMsg);
    Move(out[1], y);
}
} // namespace Probe

TEST_F(ScanCore1, InterfaceRoutinesReportTheirFailuresAsTextsAndSaveTheirInputs) {
    TnTest::TempFolder folder;
    const std::string file = (std::filesystem::path(folder.Path()) / "debug.mat").string();
    mxArray* y = nullptr;
    mxArray** outs[1] = {&y};
    mxArray* ok[2] = {mlfScalar(2), mxCreateString("")};
    mxArray* msg = CalibFrame::ArrayEntry(Probe::Routine, outs, ok);
    EXPECT_TRUE(mxIsEmpty(msg));
    EXPECT_EQ(mxGetScalar(y), 3);
    EXPECT_FALSE(std::filesystem::exists(file)); // an empty DebugFileName writes nothing
    mxArray* failing[2] = {mlfScalar(-1), mxCreateString(file.c_str())};
    msg = CalibFrame::ArrayEntry(Probe::Routine, outs, failing);
    char* text = mxArrayToString(msg);
    EXPECT_STREQ(text, "Error 6150: Matlab Error occured in Tm Calling\r\nIndex exceeds matrix dimensions.");
    mxFree(text);
    EXPECT_TRUE(mxIsEmpty(y));
    EXPECT_TRUE(Reported.empty()); // the routine's own error never reached the error handler
    mxArray* saved = mlfLoadVariable(file.c_str(), "x");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(mxGetScalar(saved), -1);
    mxDestroyArray(saved);
    saved = mlfLoadVariable(file.c_str(), "y"); // from the last run of the save: only the inputs hold values
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(mxIsEmpty(saved));
    mxDestroyArray(saved);
    // Warnings stay off after the call.
    EXPECT_EQ(mclWarningsOn(), 0);
    mlfWarningState("on");
}

// A real plate: the temperature column and one column per well, from a tab-separated file.
struct TPlate {
    std::vector<double> Temps;
    std::vector<std::vector<double>> Wells;
};

TPlate ReadPlate(const std::string& file) {
    TPlate p;
    std::istringstream in(TnTest::ReadFile(file));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string cell;
        std::vector<double> row;
        while (std::getline(l, cell, '\t'))
            row.push_back(std::strtod(cell.c_str(), nullptr));
        if (row.size() < 2) continue;
        if (p.Wells.empty()) p.Wells.resize(row.size() - 1);
        p.Temps.push_back(row[0]);
        for (std::size_t w = 1; w < row.size() && w - 1 < p.Wells.size(); ++w)
            p.Wells[w - 1].push_back(row[w]);
    }
    return p;
}

// The temperature of the largest -dF/dT of a raw curve, over a moving mean one degree wide, a degree or more
// inside the measured span (the first readings of a melt settle with a fall of their own).
double RawPeak(const std::vector<double>& t, const std::vector<double>& f) {
    const std::size_t n = t.size();
    std::vector<double> d(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i)
        d[i] = -(f[i + 1] - f[i - 1]) / (t[i + 1] - t[i - 1]);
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

TEST_F(ScanCore1, SmootherOnPublicMeltCurvesKeepsEveryPeakAndCallsNoWellNegative) {
    const auto smoother = Entry<TSmoother>("mlfMeltSmoother");
    const auto filter = Entry<TFilter>("mlfSNRNegativeFilter");
    struct TCase {
        const char* File;
        double Peak;
    };
    const TCase plates[] = {
        {"C316.melt.hr.tsv", 85.6}, {"C317.melt.hr.tsv", 84.7}, {"VIMCFX96_meltcurve.tsv", 82.1}};
    for (const TCase& c : plates) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + c.File);
        SCOPED_TRACE(c.File);
        const TPlate plate = ReadPlate(file);
        const mwSize m = plate.Temps.size(), k = plate.Wells.size();
        ASSERT_GT(m, 20u);
        std::vector<double> all;
        for (const auto& w : plate.Wells)
            all.insert(all.end(), w.begin(), w.end());
        mxArray *F = nullptr, *D = nullptr, *N = nullptr;
        mxArray* grid = smoother(&F, &D, &N, Matrix(m, 1, plate.Temps), Matrix(m, k, all));
        ASSERT_EQ(mxGetNumberOfElements(grid), 128u);
        const double lo = *std::min_element(plate.Temps.begin(), plate.Temps.end());
        const double hi = *std::max_element(plate.Temps.begin(), plate.Temps.end());
        EXPECT_NEAR(mxGetPr(grid)[0], lo + 0.1, 1e-9);
        EXPECT_NEAR(mxGetPr(grid)[127], hi - 0.1, 1e-9);
        // Evenly spaced between those ends.
        const double step = (hi - lo - 0.2) / 127;
        for (mwSize r = 1; r < 128; ++r)
            EXPECT_NEAR(mxGetPr(grid)[r] - mxGetPr(grid)[r - 1], step, 1e-9) << "grid point " << r;
        std::vector<double> raw;
        double largest = 0;
        for (mwSize w = 0; w < k; ++w) {
            const double* d = mxGetPr(D) + 128 * w;
            mwSize at = 0; // the largest -dF/dT a degree or more inside the span
            for (mwSize r = 0; r < 128; ++r) {
                const double tr = mxGetPr(grid)[r];
                if (tr >= lo + 1 && tr <= hi - 1 && (at == 0 || d[r] < d[at])) at = r;
            }
            const double rawPeak = RawPeak(plate.Temps, plate.Wells[w]);
            raw.push_back(rawPeak);
            EXPECT_NEAR(mxGetPr(grid)[at], rawPeak, 0.5) << "well " << w + 1;
            largest = std::max(largest, std::fabs(mxGetPr(grid)[at] - rawPeak));
        }
        std::sort(raw.begin(), raw.end());
        EXPECT_NEAR(raw[raw.size() / 2], c.Peak, 0.3);
        RecordProperty(std::string(c.File) + ".median", std::to_string(raw[raw.size() / 2]));
        mxArray* calls = filter(F, N, mlfOnes(mlfScalar(static_cast<double>(k)), mlfScalar(1), nullptr));
        const std::vector<double> called = Values(calls);
        ASSERT_EQ(called.size(), k);
        const auto negatives = std::count(called.begin(), called.end(), -1.0);
        EXPECT_EQ(negatives, 0);
        EXPECT_EQ(std::count(called.begin(), called.end(), 1.0), static_cast<std::ptrdiff_t>(k));
        RecordProperty(std::string(c.File) + ".largest_peak_deviation", std::to_string(largest));
        RecordProperty(std::string(c.File) + ".grid_step", std::to_string(step));
        RecordProperty(std::string(c.File) + ".negative_wells", std::to_string(negatives));
    }
}

// One well of a public plate broken at a time (a NaN or an infinite reading, NaN only, a spike; the first, one in
// the middle, the last; and one whose readings stop short), through this library's smoother and the melt smoother
// library's at both of its stored settings: nothing is thrown, the grid and every other well's curve, derivative
// and noise are the clean run's to the last bit. The broken well: a missing or infinite reading is left out of its
// spline (finite curve, noise measured on the other readings), NaN only gives NaN throughout (noise NaN), a spike
// a noise far above its clean one, readings that stop short no value beyond the last.
TEST_F(ScanCore1, SmoothersGiveEveryOtherWellItsCleanCurveBesideABrokenOne) {
    using TSmoother2 = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                                    mxArray*);
    TnTest::TAlgorithmLibrary denoise("MeltDenoiseVer2");
    const auto own = Entry<TSmoother>("mlfMeltSmoother");
    const auto second = denoise.Get<TSmoother2>("mlfMeltSmoother2");
    struct TOut {
        std::vector<double> T, F, D, N;
        std::string Err;
    };
    // Way 0: this library's; 1 and 2: the melt smoother library's at 128 points, level 2, and 512 points, level 1
    // (temperatures one column per sample, as its binding gives them).
    const auto smooth = [&](int way, const std::vector<double>& temps, const std::vector<double>& all, mwSize m,
                            mwSize k) {
        TOut o;
        const auto call = [&] {
            mxArray *F = nullptr, *D = nullptr, *N = nullptr, *E = nullptr;
            mxArray* T = nullptr;
            if (way == 0) {
                T = own(&F, &D, &N, Matrix(m, 1, temps), Matrix(m, k, all));
            } else {
                std::vector<double> wide;
                for (mwSize w = 0; w < k; ++w) wide.insert(wide.end(), temps.begin(), temps.end());
                T = second(&F, &D, &N, &E, Matrix(m, k, wide), Matrix(m, k, all), mlfScalar(way == 1 ? 128 : 512),
                           mlfScalar(way == 1 ? 2 : 1), mxCreateString(""));
                char* t = mxArrayToString(E);
                o.Err = t ? t : "";
                mxFree(t);
            }
            o = {Values(T), Values(F), Values(D), Values(N), o.Err};
        };
        EXPECT_NO_THROW(call());
        return o;
    };
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const TPlate plate = ReadPlate(TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name));
        const mwSize m = plate.Temps.size(), k = plate.Wells.size();
        std::vector<double> all;
        for (const auto& w : plate.Wells) all.insert(all.end(), w.begin(), w.end());
        for (int way : {0, 1, 2}) {
            const TOut clean = smooth(way, plate.Temps, all, m, k);
            ASSERT_EQ(clean.Err, "");
            const std::size_t n = clean.T.size();
            ASSERT_EQ(clean.F.size(), n * k);
            for (const TnTest::TMeltBreak& b : TnTest::MeltBreaks())
                for (const std::size_t w : TnTest::WellsToBreak(k)) {
                    SCOPED_TRACE(std::string(name) + ", smoother " + std::to_string(way) + ", well " +
                                 std::to_string(w + 1) + " with " + b.Name);
                    const TOut r = smooth(way, plate.Temps, TnTest::WithBrokenColumn(all, m, w, b.Kind), m, k);
                    ASSERT_EQ(r.Err, "");
                    ASSERT_TRUE(TnTest::SameBits(r.T.data(), clean.T.data(), n)) << "the grid moved";
                    ASSERT_EQ(r.F.size(), clean.F.size());
                    ASSERT_EQ(r.N.size(), clean.N.size());
                    for (std::size_t s = 0; s < k; ++s) {
                        if (s == w) continue;
                        EXPECT_TRUE(TnTest::SameColumn(r.F, clean.F, n, s)) << "curve of well " << s + 1;
                        EXPECT_TRUE(TnTest::SameColumn(r.D, clean.D, n, s)) << "derivative of well " << s + 1;
                        EXPECT_TRUE(TnTest::SameBits(&r.N[s], &clean.N[s], 1)) << "noise of well " << s + 1;
                    }
                    const auto finite = [&](const std::vector<double>& v) {
                        return std::all_of(v.begin() + static_cast<std::ptrdiff_t>(n * w),
                                           v.begin() + static_cast<std::ptrdiff_t>(n * (w + 1)),
                                           [](double x) { return std::isfinite(x); });
                    };
                    const auto allNaN = [&](const std::vector<double>& v) {
                        return std::all_of(v.begin() + static_cast<std::ptrdiff_t>(n * w),
                                           v.begin() + static_cast<std::ptrdiff_t>(n * (w + 1)),
                                           [](double x) { return std::isnan(x); });
                    };
                    switch (b.Kind) {
                    case TnTest::EMeltBreak::NaNReading:
                    case TnTest::EMeltBreak::InfReading:
                        EXPECT_TRUE(finite(r.F) && finite(r.D));
                        EXPECT_TRUE(std::isfinite(r.N[w]));
                        break;
                    case TnTest::EMeltBreak::AllNaN:
                        EXPECT_TRUE(allNaN(r.F) && allNaN(r.D));
                        EXPECT_TRUE(std::isnan(r.N[w]));
                        break;
                    case TnTest::EMeltBreak::Spike:
                        EXPECT_GT(r.N[w], 5 * clean.N[w]);
                        break;
                    }
                }
            // A well whose readings stop a third of the way: its curve up to its last reading, no value beyond
            // (no extrapolation); the grid and the others as they were.
            for (const std::size_t w : TnTest::WellsToBreak(k)) {
                SCOPED_TRACE(std::string(name) + ", smoother " + std::to_string(way) + ", well " +
                             std::to_string(w + 1) + " stopping short");
                std::vector<double> cut = all;
                for (mwSize i = m / 3; i < m; ++i) cut[m * w + i] = std::nan("");
                const TOut r = smooth(way, plate.Temps, cut, m, k);
                ASSERT_EQ(r.Err, "");
                ASSERT_TRUE(TnTest::SameBits(r.T.data(), clean.T.data(), n));
                for (std::size_t s = 0; s < k; ++s)
                    if (s != w) EXPECT_TRUE(TnTest::SameColumn(r.F, clean.F, n, s)) << "well " << s + 1;
                const double last = plate.Temps[m / 3 - 1];
                for (std::size_t i = 0; i < n; ++i)
                    EXPECT_EQ(std::isnan(r.F[n * w + i]), r.T[i] > last) << "at " << r.T[i];
            }
        }
    }
}

// Too few readings for a curve at all: this library's smoother fails as it always has (empty outputs, the dump),
// the melt smoother library's names the lack; a plate whose every well is NaN is no plate of curves either.
TEST_F(ScanCore1, SmoothersRefuseAPlateWithoutACurve) {
    using TSmoother2 = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                                    mxArray*);
    TnTest::TempFolder folder;
    const std::string old = mclGetDumpFolder();
    mclSetDumpFolder(folder.Path().c_str());
    TnTest::TAlgorithmLibrary denoise("MeltDenoiseVer2");
    const auto own = Entry<TSmoother>("mlfMeltSmoother");
    const auto second = denoise.Get<TSmoother2>("mlfMeltSmoother2");
    const double nan = std::nan("");
    struct TCase {
        const char* Name;
        mwSize M;
        std::vector<double> T, F; // two wells
        const char* Says;
    };
    const TCase cases[] = {
        {"one reading", 1, {70, 70}, {5, 6}, "at least 4"},
        {"NaN throughout", 5, {60, 61, 62, 63, 64, 60, 61, 62, 63, 64}, std::vector<double>(10, nan), "No sample has 4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        mxArray *F = nullptr, *D = nullptr, *N = nullptr, *E = nullptr;
        mxArray* g = own(&F, &D, &N, Matrix(c.M, 2, c.T), Matrix(c.M, 2, c.F));
        for (mxArray* o : {g, F, D, N}) EXPECT_TRUE(mxIsEmpty(o));
        F = D = N = nullptr;
        g = second(&F, &D, &N, &E, Matrix(c.M, 2, c.T), Matrix(c.M, 2, c.F), mlfScalar(128), mlfScalar(2),
                   mxCreateString(""));
        for (mxArray* o : {g, F, D, N}) EXPECT_TRUE(mxIsEmpty(o));
        char* t = mxArrayToString(E);
        EXPECT_NE(std::string(t ? t : "").find(c.Says), std::string::npos) << (t ? t : "");
        mxFree(t);
    }
    mclSetDumpFolder(old.c_str());
}

} // namespace ScanCore1Tests
