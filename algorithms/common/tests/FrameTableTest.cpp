// The frame's table-declared library form through libFrameProbe1.so loaded by file name: the routine table the
// run time sees (counts, variable outputs, local routines), the debug save written, replaced and read back, an
// unwritable debug file inside the entry's trap, a global kept between calls and gone at stop, random draws that
// repeat from one start to the next, mlfN / mlfV, and native routines found beside the calling library.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace FrameTableTests {

using TProbe = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*);
using TSpreadN = mxArray* (*)(int, mxArray**, mxArray**, mxArray*);
using TSpreadV = void (*)(mxArray*);
using TNative = mxArray* (*)(mxArray*);
using TBump = mxArray* (*)(mxArray**, mxArray*);

std::vector<double> Values(const mxArray* a) {
    if (!a || !mxIsDouble(a) || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}
std::string Text(const mxArray* a) {
    if (!a || !mxIsChar(a)) return "(not text)";
    char* t = mxArrayToString(a);
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}
mxArray* Row(const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(1, v.size(), mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}

struct TProbeResult {
    std::vector<double> Total, Draw, Calls;
    std::string Err;
};

TProbeResult CallProbe(const TnTest::TAlgorithmLibrary& lib, const std::vector<double>& values, const std::string& file) {
    mlfEnterNewContext(0, 0);
    mxArray *draw = nullptr, *calls = nullptr, *err = nullptr;
    mxArray* total = lib.Get<TProbe>("mlfProbe_Interface")(&draw, &calls, &err, Row(values), mxCreateString(file.c_str()));
    TProbeResult r{Values(total), Values(draw), Values(calls), Text(err)};
    for (mxArray* a : {total, draw, calls, err}) mxDestroyArray(a);
    mlfRestorePreviousContext(0, 0);
    return r;
}

TEST(FrameTable, RoutineTableFromTheDeclaration) {
    TnTest::TAlgorithmLibrary lib("FrameProbe1");
    const mlfFunctionTableEntry* probe = mclFindRoutine("Probe_Interface");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->nin, 2);
    EXPECT_EQ(probe->nout, 4);
    const mlfFunctionTableEntry* spread = mclFindRoutine("Spread");
    ASSERT_NE(spread, nullptr);
    EXPECT_EQ(spread->nout, -1) << "a variable list of outputs";
    const mlfFunctionTableEntry* local = mclFindLocalRoutine("Probe_Interface", "Probe_Interface/Twice");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(libmmfileStartCount() > 0, true) << "the math library's module runs first";
    lib.Stop();
    EXPECT_EQ(mclFindRoutine("Spread"), nullptr);
    lib.Start();
}

TEST(FrameTable, DebugFileWrittenReplacedAndReadBack) {
    TnTest::TAlgorithmLibrary lib("FrameProbe1");
    TnTest::TempFolder dir;
    const std::string file = (dir.Path() / "probe.mat").string();
    EXPECT_EQ(CallProbe(lib, {1, 2, 3}, "").Err, "");
    EXPECT_FALSE(std::filesystem::exists(file)) << "an empty name writes nothing";

    EXPECT_EQ(CallProbe(lib, {1, 2, 3}, file).Total, (std::vector<double>{6}));
    const auto firstSize = std::filesystem::file_size(file);
    EXPECT_EQ(CallProbe(lib, {4, 5}, file).Total, (std::vector<double>{9}));
    mxArray* values = mlfLoadVariable(file.c_str(), "Values");
    mxArray* name = mlfLoadVariable(file.c_str(), "DebugFileName");
    EXPECT_EQ(Values(values), (std::vector<double>{4, 5})) << "the second call replaced the file";
    EXPECT_EQ(Text(name), file);
    EXPECT_LT(std::filesystem::file_size(file), firstSize + 64) << "replaced, not added to";
    mxDestroyArray(values);
    mxDestroyArray(name);

    // A file that cannot be written: a run-time error inside the entry's trap, the text of its error output.
    const TProbeResult bad = CallProbe(lib, {1}, (dir.Path() / "no" / "such" / "x.mat").string());
    EXPECT_EQ(bad.Err.rfind("Error 1: Matlab Error occured in Probe\r\n", 0), 0u) << bad.Err;
    EXPECT_TRUE(bad.Total.empty());
}

TEST(FrameTable, GlobalsAndRandomDrawsFollowStartAndStop) {
    TnTest::TAlgorithmLibrary lib("FrameProbe1");
    const TProbeResult a1 = CallProbe(lib, {1}, ""), a2 = CallProbe(lib, {1}, "");
    EXPECT_EQ(a1.Calls, (std::vector<double>{1}));
    EXPECT_EQ(a2.Calls, (std::vector<double>{2})) << "the global keeps its value between calls";
    ASSERT_EQ(a1.Draw.size(), 3u);
    for (double x : a1.Draw) {
        EXPECT_GT(x, 0);
        EXPECT_LT(x, 1);
    }
    EXPECT_NE(a1.Draw, a2.Draw);
    lib.Stop();
    lib.Start();
    const TProbeResult b1 = CallProbe(lib, {1}, "");
    EXPECT_EQ(b1.Calls, (std::vector<double>{1})) << "globals are gone at stop";
    EXPECT_EQ(b1.Draw, a1.Draw) << "the generator is reseeded at each start";
}

TEST(FrameTable, VariableOutputEntries) {
    TnTest::TAlgorithmLibrary lib("FrameProbe1");
    mlfEnterNewContext(0, 0);
    mxArray *b = nullptr, *c = nullptr;
    mxArray* a = lib.Get<TSpreadN>("mlfNSpread")(3, &b, &c, Row({2}));
    EXPECT_EQ(Values(a), (std::vector<double>{2}));
    EXPECT_EQ(Values(b), (std::vector<double>{4}));
    EXPECT_EQ(Values(c), (std::vector<double>{6}));
    mxDestroyArray(a);
    mxDestroyArray(b);
    mxDestroyArray(c);
    b = c = nullptr;
    a = lib.Get<TSpreadN>("mlfNSpread")(2, &b, &c, Row({2}));
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr) << "not asked for";
    mxDestroyArray(a);
    mxDestroyArray(b);
    const long live = mclLiveArrayCount();
    lib.Get<TSpreadV>("mlfVSpread")(Row({2}));
    EXPECT_EQ(mclLiveArrayCount(), live + 1) << "only the input remains";
    mlfRestorePreviousContext(0, 0);
}

TEST(FrameTable, NativeRoutinesAreFoundBesideTheCallingLibrary) {
    TnTest::TAlgorithmLibrary lib("FrameProbe1");
    TnTest::TempFolder elsewhere;
    mclSetNativeFolder(elsewhere.Path().c_str());
    mlfEnterNewContext(0, 0);
    mxArray* found = lib.Get<TNative>("mlfRunNative")(mxCreateString("VeltraStdCrv"));
    mxArray* missing = lib.Get<TNative>("mlfRunNative")(mxCreateString("NoSuchRoutine1"));
    // Without the look beside the caller, the configured folder alone lacks it.
    mclNativeCallerFolderFirst(0);
    mxArray* hidden = lib.Get<TNative>("mlfRunNative")(mxCreateString("VeltraStdCrv"));
    mclNativeCallerFolderFirst(1);
    const std::string foundText = Text(found), missingText = Text(missing), hiddenText = Text(hidden);
    mxDestroyArray(found);
    mxDestroyArray(missing);
    mxDestroyArray(hidden);
    mlfRestorePreviousContext(0, 0);
    mclSetNativeFolder("");
    EXPECT_EQ(hiddenText.rfind("Undefined function 'VeltraStdCrv'", 0), 0u) << hiddenText;
    EXPECT_EQ(foundText.rfind("Undefined function", 0), std::string::npos) << foundText;
    EXPECT_EQ(missingText.rfind("Undefined function 'NoSuchRoutine1'", 0), 0u) << missingText;
    EXPECT_EQ(missingText.find("/build/machine"), std::string::npos) << "the recorded build folder is never searched";
}

// A body that takes its input into a variable, changes it there and hands the input back as an output works on
// copies: the caller's array, made outside any call context or as a temporary of the caller's own, stays the
// caller's, unchanged, and each output is a new array of its own.
TEST(FrameTable, InputsTakenIntoVariablesAreCopiedOnWrite) {
    TnTest::TAlgorithmLibrary lib("FrameProbe1");
    const auto bump = lib.Get<TBump>("mlfBump");
    for (const bool inContext : {false, true}) {
        SCOPED_TRACE(inContext ? "a temporary of the caller's context" : "made outside any context");
        if (inContext) mlfEnterNewContext(0, 0);
        mxArray* x = Row({5, 7});
        mxArray* same = nullptr;
        mxArray* y = bump(&same, x);
        EXPECT_EQ(Values(x), (std::vector<double>{5, 7})) << "the caller's array is unchanged";
        EXPECT_EQ(Values(y), (std::vector<double>{6, 7}));
        EXPECT_EQ(Values(same), (std::vector<double>{5, 7}));
        EXPECT_NE(y, x);
        EXPECT_NE(same, x) << "an input handed back is a copy the caller owns";
        const long live = mclLiveArrayCount();
        mxDestroyArray(y);
        mxDestroyArray(same);
        EXPECT_EQ(mclLiveArrayCount(), live - 2);
        EXPECT_EQ(Values(x), (std::vector<double>{5, 7})) << "the input outlives the outputs";
        mxDestroyArray(x);
        if (inContext) mlfRestorePreviousContext(0, 0);
    }
}

} // namespace FrameTableTests
