// The array run time itself: shapes, storage, contexts, variables, cells, handlers and allocation.

#include "platform/mx/mx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace MxTests {

std::vector<mwSize> DimsOf(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}

TEST(MxRunTime, ShapesFollowTheSizeList) {
    struct TCase {
        std::vector<mwSize> In;
        std::vector<mwSize> Out;
    };
    const TCase cases[] = {
        {{}, {0, 0}}, {{4}, {1, 4}}, {{3, 2}, {3, 2}}, {{2, 3, 4}, {2, 3, 4}}, {{2, 3, 1}, {2, 3}}, {{2, 1, 3}, {2, 1, 3}},
    };
    for (const TCase& c : cases) {
        mxArray* a = mxCreateNumericArray(c.In.size(), c.In.data(), mxDOUBLE_CLASS, mxREAL);
        EXPECT_EQ(DimsOf(a), c.Out);
        mwSize n = 1;
        for (mwSize d : c.Out) n *= d;
        EXPECT_EQ(mxGetNumberOfElements(a), n);
        if (n) {
            ASSERT_NE(mxGetPr(a), nullptr);
            EXPECT_EQ(mxGetPr(a)[n - 1], 0.0);
        } else {
            EXPECT_EQ(mxGetPr(a), nullptr);
        }
        mxDestroyArray(a);
    }
}

TEST(MxRunTime, ColumnsCountEverySizeAfterTheFirst) {
    const mwSize d[3] = {2, 3, 4};
    mxArray* a = mxCreateNumericArray(3, d, mxDOUBLE_CLASS, mxREAL);
    EXPECT_EQ(mxGetM(a), 2u);
    EXPECT_EQ(mxGetN(a), 12u);
    EXPECT_TRUE(mxIsDouble(a));
    EXPECT_FALSE(mxIsChar(a));
    EXPECT_STREQ(mxGetClassName(a), "double");
    mxDestroyArray(a);
}

TEST(MxRunTime, OnesAndZerosTakeTheirSizesFromScalars) {
    mxArray* three = mlfScalar(3);
    mxArray* two = mlfScalar(2);
    mxArray* ones = mlfOnes(three, nullptr);
    mxArray* zeros = mlfZeros(two, three, nullptr);
    EXPECT_EQ(DimsOf(ones), (std::vector<mwSize>{3, 3}));
    EXPECT_EQ(mxGetPr(ones)[8], 1.0);
    EXPECT_EQ(DimsOf(zeros), (std::vector<mwSize>{2, 3}));
    EXPECT_EQ(mxGetPr(zeros)[5], 0.0);
    for (mxArray* a : {three, two, ones, zeros}) mxDestroyArray(a);
}

TEST(MxRunTime, ACharacterMatrixPadsShortRowsWithBlanksInStorageOrder) {
    const char* rows[] = {"ab", "abcd"};
    mxArray* c = mxCreateCharMatrixFromStrings(2, rows);
    EXPECT_EQ(DimsOf(c), (std::vector<mwSize>{2, 4}));
    char* text = mxArrayToString(c);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "aabb c d");
    mxFree(text);
    mxDestroyArray(c);
    mxArray* s = mxCreateString("h\xC3\xA4");
    EXPECT_EQ(mxGetNumberOfElements(s), 3u); // the text's bytes
    EXPECT_TRUE(mxIsChar(s));
    mxDestroyArray(s);
    mxArray* n = mlfScalar(1);
    EXPECT_EQ(mxArrayToString(n), nullptr);
    mxDestroyArray(n);
}

TEST(MxRunTime, AContextFreesWhatNoVariableBound) {
    const long before = mclLiveArrayCount();
    mxArray* kept = nullptr;
    mlfEnterNewContext(0, 0);
    EXPECT_EQ(mclContextDepth(), 1);
    mlfScalar(1);
    mlfScalar(2);
    mlfAssign(&kept, mlfScalar(3));
    EXPECT_EQ(mclLiveArrayCount(), before + 3);
    mlfRestorePreviousContext(0, 0);
    EXPECT_EQ(mclContextDepth(), 0);
    EXPECT_EQ(mclLiveArrayCount(), before + 1);
    EXPECT_EQ(mxGetScalar(kept), 3.0);
    mxDestroyArray(kept);
    EXPECT_EQ(mclLiveArrayCount(), before);
}

TEST(MxRunTime, AReturnedValueOutlivesItsContextAndBelongsToTheCallersContext) {
    const long before = mclLiveArrayCount();
    mlfEnterNewContext(0, 0); // the caller's
    mlfEnterNewContext(0, 0); // the routine's
    mxArray* local = nullptr;
    mlfAssign(&local, mlfScalar(7));
    mlfRestorePreviousContext(0, 0);
    mxArray* result = mlfReturnValue(local);
    EXPECT_EQ(mxGetScalar(result), 7.0);
    EXPECT_EQ(mclLiveArrayCount(), before + 1);
    mlfRestorePreviousContext(0, 0); // nobody bound it: gone
    EXPECT_EQ(mclLiveArrayCount(), before);
}

TEST(MxRunTime, AssigningABoundArrayCopiesItAndReassigningFreesTheOldValue) {
    const long before = mclLiveArrayCount();
    mxArray* a = nullptr;
    mxArray* b = nullptr;
    mlfAssign(&a, mlfScalar(1));
    mlfAssign(&b, a);
    EXPECT_NE(a, b);
    EXPECT_EQ(mxGetScalar(b), 1.0);
    mlfAssign(&b, mlfScalar(2));
    EXPECT_EQ(mclLiveArrayCount(), before + 2);
    mlfAssign(&a, nullptr);
    EXPECT_EQ(a, nullptr);
    mxDestroyArray(b);
    EXPECT_EQ(mclLiveArrayCount(), before);
}

TEST(MxRunTime, ACellOwnsItsElements) {
    const long before = mclLiveArrayCount();
    const mwSize d[1] = {2};
    mxArray* cell = mxCreateCellArray(1, d);
    EXPECT_EQ(mxGetN(cell), 2u);
    mxSetCell(cell, 0, mxCreateString("x"));
    mxSetCell(cell, 0, mxCreateString("y")); // the old element goes
    mxSetCell(cell, 1, mlfScalar(4));
    EXPECT_EQ(mclLiveArrayCount(), before + 3);
    char* text = mxArrayToString(mxGetCell(cell, 0));
    EXPECT_STREQ(text, "y");
    mxFree(text);
    mxDestroyArray(cell);
    EXPECT_EQ(mclLiveArrayCount(), before);
}

std::string LastError;
int LastFlag = -1;
void RecordError(const char* text, int flag) {
    LastError = text;
    LastFlag = flag;
}
std::string Printed;
void RecordPrint(const char* text) { Printed += text; }

TEST(MxRunTime, ARunTimeErrorReachesTheHandlerAndTheCallerAsAnException) {
    const mlfErrorHandlerFcn previousError = mlfGetErrorHandler();
    const mlfPrintHandlerFcn previousPrint = mlfGetPrintHandler();
    LastError.clear();
    Printed.clear();
    mlfSetErrorHandler(&RecordError);
    EXPECT_EQ(mlfGetErrorHandler(), &RecordError);
    mxArray* n = mlfScalar(1);
    try {
        mxGetCell(n, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Mx::ERunTime& e) {
        EXPECT_STREQ(e.what(), "mxGetCell: the array is not a cell array.");
    }
    EXPECT_EQ(LastError, "mxGetCell: the array is not a cell array.");
    EXPECT_EQ(LastFlag, 1);
    mxDestroyArray(n);
    mlfSetPrintHandler(&RecordPrint);
    mlfPrintf("%d-%s", 5, "x");
    EXPECT_EQ(Printed, "5-x");
    mlfSetErrorHandler(previousError);
    mlfSetPrintHandler(previousPrint);
}

int Allocations = 0;
void* CountingMalloc(std::size_t n) {
    ++Allocations;
    return std::malloc(n);
}

TEST(MxRunTime, BuffersComeFromTheInstalledAllocation) {
    Allocations = 0;
    mlfSetLibraryAllocFcns(nullptr, &std::free, nullptr, &CountingMalloc);
    mxArray* s = mxCreateString("abc");
    char* text = mxArrayToString(s);
    EXPECT_EQ(Allocations, 1);
    mxFree(text);
    mlfSetLibraryAllocFcns(nullptr, nullptr, nullptr, nullptr);
    mxDestroyArray(s);
    EXPECT_GT(mxGetEps(), 0.0);
    EXPECT_LT(mxGetEps(), 1e-15);
}

} // namespace MxTests
