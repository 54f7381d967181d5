// The matrix bridge: conversions (checked against the reference values GNU Octave wrote), the run-time
// handlers, the memory hand-over, the matrix service and its accessor.

#include "mathbridge/impMatLabService.h"
#include "mathbridge/uMatLabErrorHandler.h"
#include "mathbridge/uMatLabMemoryMgr.h"
#include "mathbridge/uMatLabUtils.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "platform/core/DebugOutput.h"
#include "platform/mx/mx.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/ReferenceData.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace MatLabBridgeTests {

using namespace MathBridge;
using namespace MathBridge::uMatLabUtils;
using BaseRuntime::TtcDoubleArray;
using BaseRuntime::TtcFloatCube;
using BaseRuntime::TtcFloatMatrix;
using BaseRuntime::TtcIntegerArray;
using BaseRuntime::TtcStringArray;

// The static is filled on the first call and shared by the tests after it, so the reference file
// is read once.
const TnTest::TReferenceData& Ref() {
    static const TnTest::TReferenceData ref =
        TnTest::TReferenceData::Load(TnTest::DataPath(__FILE__, "mx_reference.txt"));
    return ref;
}

// The two pointers select vector's range constructor, which also turns the dimensions into
// doubles, the one element type the reference comparison and the literals here use.
std::vector<double> DimsOf(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}

// Returns the elements in storage order, which is column by column, not row by row. An array that
// is not character data is read as doubles, so do not pass a cell array.
std::vector<double> Storage(const mxArray* a) {
    if (mxIsChar(a)) {
        char* text = mxArrayToString(a);
        std::vector<double> v;
        // The cast keeps bytes above 127 positive, so \xC3 becomes 195 and not -61. The element
        // count ends the loop, not a terminating zero.
        for (std::size_t i = 0; i < mxGetNumberOfElements(a); ++i) v.push_back(static_cast<unsigned char>(text[i]));
        mxFree(text);
        return v;
    }
    const double* pr = mxGetPr(a);
    return {pr, pr + mxGetNumberOfElements(a)};
}

// An owned run-time array for the length of a test.
struct TArray {
    explicit TArray(mxArray* a) : A(a) {}
    ~TArray() { mxDestroyArray(A); }
    // A copy would destroy the same array twice.
    TArray(const TArray&) = delete;
    TArray& operator=(const TArray&) = delete;
    mxArray* A;
};

// Rows may differ in length, which gives the jagged matrix the short-row test needs.
TtcFloatMatrix Matrix(std::initializer_list<std::initializer_list<double>> rows) {
    TtcFloatMatrix m;
    m.SetLength(static_cast<std::ptrdiff_t>(rows.size()));
    int i = 0;
    for (auto r : rows) m[i++] = TtcDoubleArray(r);
    return m;
}

// Copies into plain vectors so that a whole matrix can be compared with a literal in one
// expectation.
std::vector<std::vector<double>> Rows(const TtcFloatMatrix& m) {
    std::vector<std::vector<double>> r;
    for (const TtcDoubleArray& row : m) r.emplace_back(row.begin(), row.end());
    return r;
}

// ---- conversions against GNU Octave

TEST(MatLabUtils, ACubeIsStoredAsOctaveStoresIt) {
    TtcFloatCube cube;
    cube.SetLength(2);
    for (int i = 0; i < 2; ++i) {
        cube[i].SetLength(3);
        for (int j = 0; j < 3; ++j) {
            cube[i][j].SetLength(4);
            // Each value spells out its own position, counted from one: i=1, j=2, k=3 gives 200 +
            // 30 + 4 = 234. Any mix-up of dimensions therefore shows in the value.
            for (int k = 0; k < 4; ++k) cube[i][j][k] = 100 * (i + 1) + 10 * (j + 1) + (k + 1);
        }
    }
    TArray a(FloatCubeToMxArray(cube));
    EXPECT_TRUE(Ref().Matches("cube_dims", DimsOf(a.A)));
    EXPECT_TRUE(Ref().Matches("cube_storage", Storage(a.A)));
    const TtcFloatCube back = MxArrayToFloatCube(a.A);
    ASSERT_EQ(back.Length(), 2);
    // These two elements have different numbers at each index, so a conversion that swapped
    // dimensions in both directions and one that swapped in only one direction are told apart
    // together with the storage check above.
    EXPECT_EQ(back[1][2][3], 234.0);
    EXPECT_EQ(back[0][1][2], 123.0);
}

// The nested matrix, the flat row-major run and the integers describe the same 2 by 3 matrix, so
// all must match the one reference entry. Column by column that storage is 1, 4, 2, 5, 3, 6.
TEST(MatLabUtils, MatricesAreStoredAsOctaveStoresThem) {
    const TtcFloatMatrix m = Matrix({{1, 2, 3}, {4, 5, 6}});
    TArray plain(FloatMatrixToMxMatrix(m, false));
    EXPECT_TRUE(Ref().Matches("matrix_dims", DimsOf(plain.A)));
    EXPECT_TRUE(Ref().Matches("matrix_storage", Storage(plain.A)));
    // Transposing gives 3 by 2, whose columns are the original rows, so the storage reads 1, 2, 3,
    // 4, 5, 6.
    TArray transposed(FloatMatrixToMxMatrix(m, true));
    EXPECT_TRUE(Ref().Matches("matrix_transposed_storage", Storage(transposed.A)));
    const double rowMajor[] = {1, 2, 3, 4, 5, 6};
    // The 6 is the number of values in the run and agrees with 2 times 3; a count that disagrees
    // with the shape gives the empty array, as a later test shows.
    TArray fromRun(FloatMatrixToMxMatrix(rowMajor, 6, {2, 3}));
    EXPECT_TRUE(Ref().Matches("matrix_storage", Storage(fromRun.A)));
    const std::int32_t ints[] = {1, 2, 3, 4, 5, 6};
    TArray fromInts(IntegerMatrixToMxMatrix(ints, {2, 3}));
    EXPECT_TRUE(Ref().Matches("matrix_storage", Storage(fromInts.A)));
}

// Each text is one row, padded to the longest. "ab" and "abcd" make a 2 by 4 matrix stored by
// columns: a, a, b, b, blank, c, blank, d.
TEST(MatLabUtils, CharacterMatricesHoldTheTextsBytesPaddedWithBlanks) {
    TArray c(StringArrayToMxArray(TtcStringArray{"ab", "abcd"}));
    EXPECT_TRUE(Ref().Matches("char_dims", DimsOf(c.A)));
    EXPECT_TRUE(Ref().Matches("char_storage", Storage(c.A)));
    // Width is counted in bytes, not characters: the first text has two bytes and the second four
    // (one for x, three for the other sign), so the first row gets two blanks.
    TArray u(StringArrayToMxArray(TtcStringArray{"\xC3\xA4", "x\xE2\x82\xAC"}));
    EXPECT_TRUE(Ref().Matches("utf8_char_dims", DimsOf(u.A)));
    EXPECT_TRUE(Ref().Matches("utf8_char_storage", Storage(u.A)));
    TArray s(StringToMxArray("\xC3\xA4\xE2\x82\xAC"));
    EXPECT_TRUE(Ref().Matches("utf8_string_dims", DimsOf(s.A)));
    EXPECT_TRUE(Ref().Matches("utf8_string_storage", Storage(s.A)));
    // The padding is not trimmed on the way back, because a character matrix cannot tell it from
    // blanks that belonged to the text.
    const TtcStringArray back = MxArrayToStringArray(c.A);
    ASSERT_EQ(back.Length(), 2);
    EXPECT_EQ(back[0], "ab  ");
    EXPECT_EQ(back[1], "abcd");
    EXPECT_EQ(MxArrayToStr(s.A), "\xC3\xA4\xE2\x82\xAC");
}

TEST(MatLabUtils, OnesAndZerosHaveOctavesSizes) {
    // A single dimension n means n by n, hence the nine ones expected below.
    TArray ones(CreateOnesMxArray({3}));
    EXPECT_TRUE(Ref().Matches("ones_3_dims", DimsOf(ones.A)));
    EXPECT_EQ(Storage(ones.A), std::vector<double>(9, 1.0));
    // A trailing dimension of 1 is dropped, so this is 2 by 3, while the 1 in the middle of the
    // next shape has to stay.
    TArray z(CreateZerosMxArray({2, 3, 1}));
    EXPECT_TRUE(Ref().Matches("zeros_2_3_1_dims", DimsOf(z.A)));
    TArray z3(CreateZerosMxArray({2, 1, 3}));
    EXPECT_TRUE(Ref().Matches("zeros_2_1_3_dims", DimsOf(z3.A)));
    // A shape with four dimensions is not built: the result has no elements, where 1 by 2 by 3 by
    // 4 would have 24.
    TArray four(CreateOnesMxArray({1, 2, 3, 4}));
    EXPECT_EQ(mxGetNumberOfElements(four.A), 0u);
    TArray generic(CreateMxArray({2, 2}));
    EXPECT_EQ(Storage(generic.A), std::vector<double>(4, 0.0));
}

// Inputs and expected results both come from the reference file and are matched by position, so
// the two lists must be changed together.
TEST(MatLabUtils, IntegersRoundToEvenAndClampAsOctaveDoes) {
    const auto& in = Ref().Entry("round_input").Values;
    TArray a(FloatArrayToMxArray(in.data(), static_cast<std::int32_t>(in.size())));
    const TtcIntegerArray r = MxArrayToIntegerArray(a.A);
    EXPECT_TRUE(Ref().Matches("round_expected", std::vector<double>(r.begin(), r.end())));
    const auto& b = Ref().Entry("bool_input").Values;
    TArray ba(FloatArrayToMxArray(b.data(), static_cast<std::int32_t>(b.size())));
    const auto flags = MxArrayToBooleanArray(ba.A);
    // The flags become 1 and 0 because the reference entries are compared as doubles.
    std::vector<double> got;
    for (bool f : flags) got.push_back(f ? 1 : 0);
    EXPECT_TRUE(Ref().Matches("bool_expected", got));
}

// ---- the conversion rules

TEST(MatLabUtils, ShortRowsGiveZerosInBothOrientations) {
    // The second row lacks its third value. That place must read as zero in the 2 by 3 result and,
    // transposed, at the end of the third row of the 3 by 2 result.
    const TtcFloatMatrix m = Matrix({{1, 2, 3}, {4, 5}});
    TArray plain(FloatMatrixToMxMatrix(m, false));
    EXPECT_EQ(Rows(MxArrayToFloatMatrix(plain.A, false)), (std::vector<std::vector<double>>{{1, 2, 3}, {4, 5, 0}}));
    TArray transposed(FloatMatrixToMxMatrix(m, true));
    EXPECT_EQ(DimsOf(transposed.A), (std::vector<double>{3, 2}));
    EXPECT_EQ(Rows(MxArrayToFloatMatrix(transposed.A, false)),
              (std::vector<std::vector<double>>{{1, 4}, {2, 5}, {3, 0}}));
}

TEST(MatLabUtils, MatricesComeBackInBothOrientations) {
    const TtcFloatMatrix m = Matrix({{1, 2, 3}, {4, 5, 6}});
    TArray a(FloatMatrixToMxMatrix(m, false));
    EXPECT_EQ(Rows(MxArrayToFloatMatrix(a.A, false)), Rows(m));
    EXPECT_EQ(Rows(MxArrayToFloatMatrix(a.A, true)), (std::vector<std::vector<double>>{{1, 4}, {2, 5}, {3, 6}}));
    TArray t(FloatMatrixToMxMatrix(m, true));
    // Transposing on the way in and again on the way out cancels, so the original matrix returns.
    EXPECT_EQ(Rows(MxArrayToFloatMatrix(t.A, true)), Rows(m));
    EXPECT_EQ(Rows(TransposeFloatMatrix(m)), (std::vector<std::vector<double>>{{1, 4}, {2, 5}, {3, 6}}));
}

// False makes a column and true makes a row, for doubles, integers and booleans alike; integers
// and booleans are stored as doubles.
TEST(MatLabUtils, VectorsAreColumnsOrRows) {
    const TtcDoubleArray v{1, 2, 3};
    TArray column(FloatArrayToMxMatrix(v, false));
    EXPECT_EQ(DimsOf(column.A), (std::vector<double>{3, 1}));
    TArray row(FloatArrayToMxMatrix(v, true));
    EXPECT_EQ(DimsOf(row.A), (std::vector<double>{1, 3}));
    TArray ints(IntegerArrayToMxMatrix(TtcIntegerArray{7, -8}, false));
    EXPECT_EQ(Storage(ints.A), (std::vector<double>{7, -8}));
    TArray bools(BooleanArrayToMxMatrix(BaseRuntime::TtcBooleanArray{true, false}, true));
    EXPECT_EQ(DimsOf(bools.A), (std::vector<double>{1, 2}));
    EXPECT_EQ(Storage(bools.A), (std::vector<double>{1, 0}));
    const TtcDoubleArray back = MxArrayToFloatArray(column.A);
    EXPECT_EQ(std::vector<double>(back.begin(), back.end()), (std::vector<double>{1, 2, 3}));
}

// Unusable input must give a real 0 by 0 double array, not null, so callers can pass the result on
// without a check. The cases include a null pointer with a positive count, a shape of three
// dimensions for a matrix and a count of 2 for a 1 by 1 shape.
TEST(MatLabUtils, EmptyInputGivesTheEmptyArray) {
    const double one = 1;
    std::vector<mxArray*> empties = {
        FloatArrayToMxArray(TtcDoubleArray{}),
        FloatArrayToMxMatrix(TtcDoubleArray{}, true),
        IntegerArrayToMxArray(nullptr, 3),
        FloatMatrixToMxMatrix(TtcFloatMatrix{}, false),
        FloatCubeToMxArray(TtcFloatCube{}),
        FloatMatrixToMxMatrix(&one, {1, 1, 1}),
        FloatMatrixToMxMatrix(&one, 2, {1, 1}),
        StringToMxArray(""),
        CreateMxArray({}),
        setDoubleToPmx(1, 2, 1, 2, true),
    };
    for (mxArray* a : empties) {
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(mxIsDouble(a));
        EXPECT_EQ(DimsOf(a), (std::vector<double>{0, 0}));
        // These arrays have no TArray around them, so the loop destroys each one itself.
        mxDestroyArray(a);
    }
}

TEST(MatLabUtils, CellsOfStringsComeBackWhole) {
    // Cells keep each text's own length without padding, and the empty text in the middle must
    // keep its place so that "three" stays third.
    TArray cell(StringArrayToMxCellArray(TtcStringArray{"one", "", "three"}));
    EXPECT_TRUE(mxIsCell(cell.A));
    EXPECT_TRUE(mxIsDouble(mxGetCell(cell.A, 1))); // an empty text is the empty numeric array
    const TtcStringArray back = MxArrayToStringArray(cell.A);
    ASSERT_EQ(back.Length(), 3);
    EXPECT_EQ(back[0], "one");
    EXPECT_EQ(back[1], "");
    EXPECT_EQ(back[2], "three");
}

TEST(MatLabUtils, ScalarsAndMissingArrays) {
    // A missing array converts to a value instead of failing: NaN as a number, false as a boolean.
    EXPECT_TRUE(std::isnan(MxArrayToDouble(nullptr)));
    EXPECT_FALSE(MxArrayToBoolean(nullptr));
    TArray minusOne(DoubleToPMxArray(-1));
    EXPECT_TRUE(MxArrayToBoolean(minusOne.A));
    // NaN differs from zero, so a plain comparison with zero would call it true; the conversion
    // has to test for it separately.
    TArray nan(mlfScalar(std::nan("")));
    EXPECT_FALSE(MxArrayToBoolean(nan.A));
    TArray t(BooleanToMxArray(true));
    EXPECT_EQ(MxArrayToDouble(t.A), 1.0);
    TArray empty(CreateEmptyMxArray());
    EXPECT_TRUE(std::isnan(MxArrayToDouble(empty.A)));
    EXPECT_EQ(MxArrayToFloatArray(empty.A).Length(), 0);
    TArray pair(setDoubleToPmx(3, 4, 1, 2, false));
    EXPECT_EQ(DimsOf(pair.A), (std::vector<double>{2, 1}));
    EXPECT_EQ(Storage(pair.A), (std::vector<double>{3, 4}));
    // A flat array is stored as one row, so it reads back as a matrix with a single row of two
    // values.
    TArray flat(FloatArrayToMxArray(TtcDoubleArray{1, 2}));
    const TtcFloatMatrix m = MxArrayToFloatMatrix(flat.A, false);
    EXPECT_EQ(Rows(m), (std::vector<std::vector<double>>{{1, 2}}));
    TArray twoByThree(FloatMatrixToMxMatrix(Matrix({{1, 2, 3}, {4, 5, 6}}), false));
    // A 2 by 3 matrix read as a cube gets depth 1, which puts its last value, 6, at [1][2][0].
    const TtcFloatCube cube = MxArrayToFloatCube(twoByThree.A);
    ASSERT_EQ(cube.Length(), 2);
    EXPECT_EQ(cube[0].Length(), 3);
    EXPECT_EQ(cube[1][2].Length(), 1);
    EXPECT_EQ(cube[1][2][0], 6.0);
}

TEST(MatLabUtils, ConversionsLeaveNoContextOpenAndNoArrayBehind) {
    // Other tests may leave arrays alive, so the counts are compared with this starting value and
    // not with zero.
    const long before = mclLiveArrayCount();
    mlfEnterNewContext(0, 0);
    // Binding takes the array out of the context's care, so it survives the restore and the test
    // must destroy it.
    mxArray* kept = AssignMxArray(FloatArrayToMxArray(TtcDoubleArray{1, 2, 3}));
    FloatArrayToMxArray(TtcDoubleArray{4}); // not bound: the context takes it
    CreateOnesMxArray({2, 2});              // the same
    EXPECT_EQ(mclContextDepth(), 1);
    // A numeric array has no text, and this path too must close whatever context the conversion
    // opens; the depth check that follows would otherwise see more than 1.
    EXPECT_EQ(MxArrayToStr(kept), "");
    EXPECT_EQ(mclContextDepth(), 1);
    mlfRestorePreviousContext(0, 0);
    // Three arrays were made and two were left unbound, so just the bound one remains.
    EXPECT_EQ(mclLiveArrayCount(), before + 1);
    mxDestroyArray(kept);
    EXPECT_EQ(mclLiveArrayCount(), before);
}

// ---- handlers

struct TListener {
    std::vector<std::string> Texts;
    // The event is bound to the listener's address, so a listener must outlive the binding or be
    // unbound first.
    void Take(const std::string& aMsg) { Texts.push_back(aMsg); }
};

// Three error texts of 100 make 300 characters, cut to 255: all of a and b and 55 of c. The text
// "later" finds no room, and the one passed with false is not collected, yet the listener receives
// all five.
TEST(MatLabErrorHandler, CollectsAtMost255CharactersOfErrorText) {
    Rtl::Intf<IMatLabErrorHandler> h(static_cast<IMatLabErrorHandler*>(Rtl::New<TMatLabErrorHandler>()));
    // The interface reference owns the object; the raw pointer below is needed to read ErrorText
    // and is valid as long as h is.
    auto* object = static_cast<TMatLabErrorHandler*>(h.get());
    TListener listener;
    h->SetOnError(TOnMatLabMsgEvent::Bind<&TListener::Take>(&listener));
    const std::string a(100, 'a'), b(100, 'b'), c(100, 'c');
    h->HandleError(a, true);
    h->HandleError("not an error", false);
    h->HandleError(b, true);
    h->HandleError(c, true);
    h->HandleError("later", true);
    EXPECT_EQ(object->ErrorText(), (a + b + c).substr(0, 255));
    EXPECT_EQ(listener.Texts.size(), 5u);
    EXPECT_EQ(listener.Texts[1], "not an error");
}

TEST(MatLabErrorHandler, TheExitAnnouncementReportsAndReturns) {
    // The harness must exist before the handler reports, because it supplies the error service
    // that records the reports.
    TnTest::TServiceHarness harness;
    Rtl::Intf<IMatLabErrorHandler> h(static_cast<IMatLabErrorHandler*>(Rtl::New<TMatLabErrorHandler>()));
    TListener printed;
    h->SetOnPrint(TOnMatLabMsgEvent::Bind<&TListener::Take>(&printed));
    // This text speaks of exiting in lower case within a sentence and must not be taken for the
    // run time's exit announcement.
    h->HandlePrint("all is well, exiting later");
    EXPECT_TRUE(harness.Errors->Reports.empty());
    h->HandleError("Index exceeds matrix dimensions.", true);
    // The announcement turns the error text collected so far into one report with severity Error.
    h->HandlePrint("\nEXITING\n");
    ASSERT_EQ(harness.Errors->Reports.size(), 1u);
    EXPECT_NE(harness.Errors->Reports[0].Message.find("Index exceeds matrix dimensions."), std::string::npos);
    EXPECT_EQ(harness.Errors->Reports[0].Severity, BaseRuntime::NelkoES_Error);
    EXPECT_EQ(printed.Texts.size(), 2u); // and the process is still here
}

// This uses the process-wide handler, which earlier service loads may already have installed; the
// registration count must be 1 either way.
TEST(MatLabErrorHandler, InstallsTheRunTimeHandlersOnceAndCollectsRunTimeErrors) {
    Rtl::Intf<IMatLabErrorHandler> h = MLErrorHandler();
    h->InstallHandlers();
    h->InstallHandlers();
    EXPECT_TRUE(h->GetInstalled());
    EXPECT_EQ(MLErrorHandlerObject()->Registrations(), 1);
    TListener errors;
    h->SetOnError(TOnMatLabMsgEvent::Bind<&TListener::Take>(&errors));
    ASSERT_NE(mlfGetErrorHandler(), nullptr); // the handler object's callback, registered once
    // The run time calls the handler first and then throws, so the text is with the listener by
    // the time the exception is caught.
    EXPECT_THROW(mlfError("Matrix must be square."), Mx::ERunTime);
    ASSERT_EQ(errors.Texts.size(), 1u);
    EXPECT_EQ(errors.Texts[0], "Matrix must be square.");
    // Searches instead of comparing for equality, since the shared handler may still hold error
    // texts from earlier tests.
    EXPECT_NE(MLErrorHandlerObject()->ErrorText().find("Matrix must be square."), std::string::npos);
    // The shared handler outlives the local listener, so leaving it bound would leave a dangling
    // pointer.
    h->SetOnError(nullptr);
}

TEST(MatLabErrorHandler, TheListenerMadeLastTakesTheTexts) {
    Rtl::Intf<IMatLabErrorHandler> h = MLErrorHandler();
    // Installing the log listener after the console one moves both events to the log, which then
    // collects errors and prints in order of arrival.
    Rtl::Intf<Rtl::IInterface> console = InstallConsoleErrorHandler();
    Rtl::Intf<ILogErrorHandler> log = InstallLogErrorHandler();
    h->HandleError("to the log", false);
    h->HandlePrint(" and printed");
    EXPECT_EQ(log->GetLog(), "to the log and printed");
    console = nullptr; // the earlier listener goes; the later one stays bound
    h->HandlePrint("!");
    EXPECT_EQ(log->GetLog(), "to the log and printed!");
    log->SetLog("x");
    EXPECT_EQ(log->GetLog(), "x");
    log->ClearLog();
    EXPECT_EQ(log->GetLog(), "");
    // The bindings are checked after both the installed listener and the local reference have been
    // let go.
    ReleaseInstalledListener();
    log = nullptr;
    EXPECT_FALSE(h->GetOnError().Assigned());
    EXPECT_FALSE(h->GetOnPrint().Assigned());
    Rtl::Intf<Rtl::IInterface> debug = InstallDebugErrorHandler();
    EXPECT_TRUE(h->GetOnPrint().Assigned());
    ReleaseInstalledListener();
    debug = nullptr;
    EXPECT_FALSE(h->GetOnPrint().Assigned());
}

TEST(MatLabMemoryMgr, AllocationsRefuseZeroAndOverflow) {
    using namespace uMatLabMemoryMgr;
    EXPECT_EQ(ZeroFilledAlloc(0, 8), nullptr);
    EXPECT_EQ(ZeroFilledAlloc(8, 0), nullptr);
    EXPECT_EQ(ZeroFilledAlloc(SIZE_MAX / 2, 4), nullptr); // the product does not fit
    // Three elements of five bytes make 15, so index 14 is the last byte and shows that the fill
    // reaches the end.
    auto* block = static_cast<unsigned char*>(ZeroFilledAlloc(3, 5));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[14], 0);
    Release(block);
    // Resizing from null acts as an allocation, and resizing to zero returns null, after which r
    // is not used again.
    void* r = Resize(nullptr, 16);
    EXPECT_NE(r, nullptr);
    EXPECT_EQ(Resize(r, 0), nullptr);
    EXPECT_EQ(Alloc(0), nullptr);
    Release(nullptr);
    EXPECT_FALSE(IsMLMemoryMgrEnabled());
    InstallMatLabMemoryManager();
    EXPECT_TRUE(IsMLMemoryMgrEnabled());
    // This array is made while the manager is installed but destroyed at the end of the test,
    // after it is uninstalled, so destroying must cope with that change.
    TArray s(StringToMxArray("abc"));
    EXPECT_EQ(MxArrayToStr(s.A), "abc");
    UninstallMatLabMemoryManager();
    EXPECT_FALSE(IsMLMemoryMgrEnabled());
}

// ---- the service and its accessor

TEST(MatLabService, TheLockLivesFromLoadedToUnloading) {
    // An object that was created but not loaded by the service manager has not run DoLoaded and so
    // has no lock.
    Rtl::TOwned<TMatLabService> loose(Rtl::New<TMatLabService>());
    EXPECT_EQ(loose->GetMatLabController(), nullptr);
    TnTest::TServiceHarness harness;
    Rtl::Intf<BaseRuntime::IService> service = harness.Load("MatLabService");
    Rtl::Intf<BaseModel::IMatLabService> bridge = Rtl::Supports<BaseModel::IMatLabService>(service);
    ASSERT_TRUE(bridge);
    Core::TCriticalSection* lock = bridge->GetMatLabController();
    ASSERT_NE(lock, nullptr);
    lock->Enter();
    lock->Enter(); // re-entrant
    lock->Leave();
    lock->Leave();
    EXPECT_TRUE(MLErrorHandler()->GetInstalled());
    // Both references must go before the unload, which is expected to succeed here; a service
    // still in use is reported instead.
    bridge = nullptr;
    service = nullptr;
    EXPECT_TRUE(harness.Unload("MatLabService"));
}

TEST(MatLabService, TheLibrariesDumpFolderComesFromTheSettings) {
    TnTest::TempFolder temp;
    // Both scopes point into the temporary folder, so the test neither reads nor changes the
    // settings of the machine it runs on.
    Settings::SetFolder(Settings::TRootKey::CurrentUser, (temp.Path() / "user").string());
    Settings::SetFolder(Settings::TRootKey::LocalMachine, (temp.Path() / "machine").string());
    const std::string folder = (temp.Path() / "dumps").string();
    {
        // The inner block closes the store before the service opens the same key.
        Settings::TSettingsStore store(Settings::TRootKey::CurrentUser);
        ASSERT_TRUE(store.OpenKey(TMatLabService::DumpFolderKey, true));
        store.WriteString(TMatLabService::DumpFolderValue, folder);
    }
    {
        TnTest::TServiceHarness harness;
        Rtl::Intf<BaseRuntime::IService> service = harness.Load("MatLabService");
        // Nothing was written machine-wide, so this shows that the user's value alone is enough.
        EXPECT_EQ(std::string(mclGetDumpFolder()), folder);
        service = nullptr;
        EXPECT_TRUE(harness.Unload("MatLabService"));
    }
    // The dump folder belongs to the process and unloading does not reset it, so the test clears
    // it for those that follow.
    mclSetDumpFolder(nullptr);
    Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
    Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
}

TEST(MatLabService, UnloadingFreesTheLockAndDropsTheCachedService) {
    // The accessor keeps its state for the life of the process; resetting it here frees this test
    // from what earlier ones left behind.
    BaseModel::ResetMathBridgeForTests();
    TnTest::TServiceHarness harness;
    harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
    Rtl::Intf<BaseModel::IMatLabService> held = BaseModel::MathBridge();
    ASSERT_NE(held->GetMatLabController(), nullptr);
    harness.Unload("MatLabService"); // still held here: reported, but unloaded all the same
    // The reference keeps the object alive, but DoUnloading has freed the lock, so a holder must
    // be ready for null.
    EXPECT_EQ(held->GetMatLabController(), nullptr);
    held = nullptr;
    EXPECT_THROW(BaseModel::MathBridge(), BaseRuntime::EServiceMgrNotRegistered); // asked again, not cached
    BaseModel::ResetMathBridgeForTests();
}

TEST(MatLabService, MathBridgeCachesTheServiceUntilItUnloads) {
    BaseModel::ResetMathBridgeForTests();
    TnTest::TServiceHarness harness;
    harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
    // A raw pointer is taken on purpose of the count: it adds no reference, so the cache is the
    // sole holder on this side and the unload can succeed. It must not be used after that.
    BaseModel::IMatLabService* first = BaseModel::MathBridge().get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(BaseModel::MathBridge().get(), first);
    EXPECT_NE(first->GetMatLabController(), nullptr);
    EXPECT_TRUE(harness.Unload("MatLabService"));
    // The cache was dropped by the unloading service: the next call asks the service manager again.
    EXPECT_THROW(BaseModel::MathBridge(), BaseRuntime::EServiceMgrNotRegistered);
    // The failed request above has to be forgotten first, since the accessor does not try again
    // after a failure.
    BaseModel::ResetMathBridgeForTests();
    harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
    Rtl::Intf<BaseModel::IMatLabService> second = BaseModel::MathBridge();
    ASSERT_TRUE(second);
    EXPECT_NE(second->GetMatLabController(), nullptr);
    second = nullptr;
    // Drops the cached reference while the harness still exists.
    BaseModel::ClearServiceVar();
}

TEST(MatLabService, AFailedLoadIsFinal) {
    BaseModel::ResetMathBridgeForTests();
    TnTest::TServiceHarness harness; // "MatLabService" is not registered
    // The first failure carries the message for the user, which is checked apart from the
    // technical one.
    try {
        BaseModel::MathBridge();
        ADD_FAILURE() << "no exception";
    } catch (const BaseRuntime::ENelkoException& e) {
        EXPECT_EQ(e.UserMessage(), "No calculations are possible, unable to load MatLab Service");
    }
    // A load could succeed from here on, so the exception below proves that the accessor remembers
    // the failure and does not ask the manager again. The second failure has its own number and is
    // just a warning.
    harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
    try {
        BaseModel::MathBridge();
        ADD_FAILURE() << "no exception";
    } catch (const BaseRuntime::EServiceMgrError& e) {
        EXPECT_EQ(e.ErrorNo(), 6001);
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
        EXPECT_EQ(e.Message(), "No calculations are possible, unable to load MatLab Service");
    }
    // Clears the remembered failure; without this later tests in the same process could not get
    // the service.
    BaseModel::ResetMathBridgeForTests();
}

} // namespace MatLabBridgeTests
