// The run time's built-ins against GNU Octave's values (tests/data/mx_builtins.txt), its own size rules, the
// library frame (routine tables, start and stop, argument-count texts, unassigned outputs, try contexts), MAT
// files with append, and values printed under their names.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace MxBuiltinsTests {

// Expected result of one case. Values stand in storage order, first dimension fastest, because the
// tests compare them index by index with the cells of the array they got. Dims is kept apart from
// them, so a right list of numbers in a wrong shape still fails.
struct TRef {
    std::vector<mwSize> Dims;
    std::vector<double> Values;
};

// Each line of the file is one case: its name, the number of dimensions, that many sizes, then
// values up to the end of the line. "x 2 1 3 5 6 7" gives Dims {1, 3} and Values {5, 6, 7}. The
// value count is not checked against the sizes here; the tests compare both with the array they
// got.
std::map<std::string, TRef> LoadReference() {
    std::map<std::string, TRef> refs;
    std::istringstream in(TnTest::ReadFile(TnTest::DataPath(__FILE__, "mx_builtins.txt")));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string name;
        std::size_t nd = 0;
        l >> name >> nd;
        TRef r;
        r.Dims.resize(nd);
        for (auto& d : r.Dims) l >> d;
        // Values are read as words and then converted, since reading a double straight from a
        // stream stops at "NaN". strtod also takes "Inf" and "-Inf". Octave's missing value "NA"
        // is treated as NaN.
        std::string v;
        while (l >> v) r.Values.push_back(v == "NaN" || v == "NA" ? std::nan("") : std::strtod(v.c_str(), nullptr));
        // A name that occurs twice keeps the values of its later line.
        refs[name] = r;
    }
    return refs;
}

// Lets the tests write a matrix as it is read on paper, row by row, although the array stores
// columns. byRows must hold at least m * n values, as the loop reads that many without a check.
mxArray* Matrix(mwSize m, mwSize n, std::vector<double> byRows) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    // With m = 2, n = 3 and {1, 2, 3, 4, 5, 6}, the element i = 1, j = 0 is byRows[3] = 4 and goes
    // to cell 1, so the cells hold 1, 4, 2, 5, 3, 6. Expected values of linear indexing below
    // depend on this order.
    for (mwSize i = 0; i < m; ++i)
        for (mwSize j = 0; j < n; ++j) mxGetPr(a)[i + m * j] = byRows[i * n + j];
    return a;
}

// Copies the elements in storage order as doubles. Comparisons and set tests return logical
// arrays, whose cells are not doubles, so those go through their own accessor and come out as 0 or
// 1. One helper can then compare both classes with the reference numbers.
std::vector<double> ValuesOf(const mxArray* a) {
    std::vector<double> v(mxGetNumberOfElements(a));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = mxIsLogical(a) ? mxGetLogicals(a)[i] : mxGetPr(a)[i];
    return v;
}

// Both entries in the braces are pointers, which do not convert to mwSize, so this builds the
// vector from the range between them and not from a list of two numbers.
std::vector<mwSize> DimsOf(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}

// A context per test: every temporary goes when it closes.
class MxBuiltins : public ::testing::Test {
protected:
    // The count is taken before the context opens, so the arrays the test makes are not part of
    // it. Reversing the two lines would count anything the context itself created as if it had
    // been there before.
    void SetUp() override {
        Live = mclLiveArrayCount();
        mlfEnterNewContext(0, 0);
    }
    // Closing comes first because it releases the temporaries; the count is compared afterwards.
    // What is still live then was bound to a variable or otherwise taken out of the context, and
    // the test has to destroy it itself.
    void TearDown() override {
        mlfRestorePreviousContext(0, 0);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    // Arrays alive before the test. The comparison is with this number and not with 0, so arrays
    // held elsewhere in the process do not fail it.
    long Live = 0;
};

// Each case pairs a name in the reference file with a lambda that makes the call. Nothing is
// computed until the loop runs the lambda, which is what lets one case read an output variable
// that another case fills.
TEST_F(MxBuiltins, AgreeWithOctave) {
    const auto refs = LoadReference();
    // A file cut short, or one that was read as nothing, fails here with its count, ahead of the
    // messages of single cases.
    ASSERT_GE(refs.size(), 40u);
    mxArray* A = Matrix(2, 3, {1, 2, 3, 4, 5, 6});
    const mwSize bd[3] = {2, 3, 4};
    mxArray* B = mxCreateNumericArray(3, bd, mxDOUBLE_CLASS, mxREAL);
    // The 24 elements are 1/7, 2/7 up to 24/7 in storage order, so each has its own value and a
    // wrong stride or page shows up. Sevenths are not exact in binary, which makes sums over them
    // sensitive to rounding.
    for (int i = 0; i < 24; ++i) mxGetPr(B)[i] = (i + 1) / 7.0;
    mxArray* v = Matrix(1, 8, {3, 1, 4, 1, 5, 9, 2, 6});
    mxArray* M = Matrix(4, 3, {4, 1, 7, 2, 9, 3, 8, 5, 6, 1, 2, 10});
    mxArray* K = Matrix(3, 3, {0.7, 0.2, 0.05, 0.25, 0.6, 0.15, 0.05, 0.2, 0.8});
    mxArray* R = Matrix(3, 3, {1, 2, 3, 2, 4, 6, 1, 0, 1});
    mxArray* P = Matrix(3, 3, {4, 1, 0, 1, 3, 1, 0, 1, 2});
    auto s = [](double x) { return mlfScalar(x); };
    // The first page of the three-dimensional array, as B(:,:,1): a null index stands for a whole
    // dimension. It gives a 2-by-3 matrix of 1/7 to 6/7, the same size as A, as the element-wise
    // cases need.
    mxArray* B1 = nullptr;
    {
        mxArray* idx[3] = {nullptr, nullptr, s(1)};
        B1 = mlfIndexRef(B, 3, idx);
    }
    // Stands for B(:,2,[1 3]). Column 2 of page 1 is elements 3 and 4; page 3 starts after 12
    // elements, so its column 2 is elements 15 and 16. The result is 2-by-1-by-2 with 3/7, 4/7,
    // 15/7 and 16/7.
    mxArray* idx2[3] = {nullptr, s(2), Matrix(1, 2, {1, 3})};
    // Linear positions count down the columns from 1. A is stored as 1, 4, 2, 5, 3, 6, so
    // positions 2, 5 and 6 pick 4, 3 and 6.
    mxArray* lin[1] = {Matrix(1, 3, {2, 5, 6})};
    mxArray* col[1] = {Matrix(2, 1, {1, 3})};
    // Captured by reference below: the case that finds the minimum or maximum fills the variable,
    // and the "_idx" case returns it. Read before that call it would still be null and fail the
    // check for a result.
    mxArray *minIdx = nullptr, *maxIdx = nullptr;
    const std::map<std::string, std::function<mxArray*()>> cases = {
        {"size_B", [&] { return mlfSize(B, nullptr); }},
        {"sum_A_1", [&] { return mlfSum(A, s(1)); }},
        {"sum_A_2", [&] { return mlfSum(A, s(2)); }},
        {"sum_B_3", [&] { return mlfSum(B, s(3)); }},
        {"find_A_gt_2", [&] { return mlfFind(mlfGt(A, s(2))); }},
        {"find_v_gt_3", [&] { return mlfFind(mlfGt(v, s(3))); }},
        {"A_pow_2", [&] { return mlfPower(A, s(2)); }},
        {"A_rdiv_B1", [&] { return mlfRdivide(A, B1); }},
        {"A_times_3", [&] { return mlfTimes(A, s(3)); }},
        {"A_minus_B1", [&] { return mlfMinus(A, B1); }},
        {"abs_negA", [&] { return mlfAbs(mlfTimes(A, s(-1))); }},
        {"sqrt_A", [&] { return mlfSqrt(A); }},
        {"ceil_A4", [&] { return mlfCeil(mlfRdivide(A, s(4))); }},
        {"floor_A4", [&] { return mlfFloor(mlfRdivide(A, s(4))); }},
        {"diff_v", [&] { return mlfDiff(v); }},
        {"diff_M", [&] { return mlfDiff(M); }},
        {"min_A_2", [&] { return mlfMin(&minIdx, A, s(2)); }},
        {"min_A_2_idx", [&] { return minIdx; }},
        {"max_M_1", [&] { return mlfMax(&maxIdx, M, s(1)); }},
        {"max_M_1_idx", [&] { return maxIdx; }},
        {"max_B_3", [&] { return mlfMax(nullptr, B, s(3)); }},
        {"min_v", [&] { return mlfMin(nullptr, v, nullptr); }},
        {"mean_B_3", [&] { return mlfMean(B, s(3)); }},
        {"mean_A_2", [&] { return mlfMean(A, s(2)); }},
        {"mean_M", [&] { return mlfMean(M, nullptr); }},
        {"median_M", [&] { return mlfMedian(M); }},
        {"median_v", [&] { return mlfMedian(v); }},
        {"reshape_A_3_2", [&] { const mwSize d[2] = {3, 2}; return mlfReshape(A, 2, d); }},
        {"transpose_A", [&] { return mlfTranspose(A); }},
        {"B_idx_2_13", [&] { return mlfIndexRef(B, 3, idx2); }},
        {"A_idx_lin", [&] { return mlfIndexRef(A, 1, lin); }},
        {"v_idx_col", [&] { return mlfIndexRef(v, 1, col); }},
        {"ones_2_3", [&] { return mlfOnes(s(2), s(3), nullptr); }},
        {"zeros_3", [&] { return mlfZeros(s(3), nullptr); }},
        {"eps", [&] { return mlfEps(); }},
        {"norm_K", [&] { return mlfNorm(K); }},
        {"norm_v", [&] { return mlfNorm(v); }},
        {"pinv_K", [&] { return mlfPinv(K, mlfTimes(s(0.01), mlfNorm(K))); }},
        {"pinv_R", [&] { return mlfPinv(R, mlfTimes(s(0.01), mlfNorm(R))); }},
        {"pinv_A", [&] { return mlfPinv(A, nullptr); }},
        {"inv_P", [&] { return mlfInv(P); }},
        {"interp1", [&] { return mlfInterp1(Matrix(1, 4, {1, 2, 4, 8}), Matrix(1, 4, {10, 20, 15, 0}), Matrix(1, 6, {0, 1, 1.5, 3, 8, 9})); }},
        {"interp1_col", [&] { return mlfInterp1(Matrix(3, 1, {1, 2, 4}), Matrix(3, 1, {3, 5, 1}), Matrix(3, 1, {1.25, 4, 4.5})); }},
    };
    // Ordered so that an index output is read after the call that makes it.
    const char* order[] = {"min_A_2", "min_A_2_idx", "max_M_1", "max_M_1_idx"};
    // The names that depend on order go in first, then the map's remaining names in alphabetical
    // order. The search before each push keeps the first four from running a second time.
    std::vector<std::string> names(std::begin(order), std::end(order));
    for (const auto& [name, fn] : cases)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Checked before the lookup, so a case without a reference line is reported by name
        // instead of ending in the exception that at() throws.
        ASSERT_EQ(refs.count(name), 1u);
        const TRef& ref = refs.at(name);
        mxArray* got = cases.at(name)();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(DimsOf(got), ref.Dims);
        const std::vector<double> values = ValuesOf(got);
        // The loop indexes both lists with the same i, so unequal lengths must end the test here.
        ASSERT_EQ(values.size(), ref.Values.size());
        // NaN compares unequal to everything, itself included, so it needs a branch of its own.
        // For numbers the tolerance is relative above 1 and absolute below: a reference of 250
        // allows 2.5e-10, one of 0.01 allows 1e-12.
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (std::isnan(ref.Values[i])) EXPECT_TRUE(std::isnan(values[i])) << i;
            else EXPECT_NEAR(values[i], ref.Values[i], 1e-12 * std::max(1.0, std::fabs(ref.Values[i]))) << i;
        }
    }
}

TEST_F(MxBuiltins, RunTimeRulesHoldWhereOctaveDiffers) {
    mxArray* row = mlfOnes(mlfScalar(1), mlfScalar(3), nullptr);
    mxArray* column = mlfOnes(mlfScalar(3), mlfScalar(1), nullptr);
    // No broadcasting: a row and a column are not element-wise operands.
    EXPECT_THROW(mlfTimes(row, column), Mx::ERunTime);
    // One size before the closing null makes a square, so this adds a 1-by-3 row to a 2-by-2
    // matrix, where neither the sizes nor the element counts match.
    EXPECT_THROW(mlfPlus(row, mlfOnes(mlfScalar(2), nullptr)), Mx::ERunTime);
    // A scalar operand goes with any size.
    EXPECT_EQ(ValuesOf(mlfTimes(row, mlfScalar(2))), (std::vector<double>{2, 2, 2}));
}

// Inputs for which there is no usable answer must raise an error instead of returning numbers.
// Where a caller may rely on the text, the message is compared too and not just the exception's
// type.
TEST_F(MxBuiltins, InterpolationNodesMustBeDistinctAndDecompositionsFinite) {
    // The node 2 occurs twice with the values 2 and 3, so the line through that interval would
    // divide by a zero width. The query 1.5 lies in the sound interval, which shows that the nodes
    // are checked as a whole.
    mxArray* x = Matrix(1, 3, {1, 2, 2});
    mxArray* y = Matrix(1, 3, {1, 2, 3});
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mlfInterp1(x, y, mlfScalar(1.5)); }),
              "interp1: the nodes must be distinct.");
    // One NaN off the diagonal is enough to refuse the pseudo-inverse; the norm below does the
    // same for one infinity.
    mxArray* k = Matrix(2, 2, {1, std::nan(""), 0, 1});
    EXPECT_THROW(mlfPinv(k, mlfScalar(0.01)), Mx::ERunTime);
    EXPECT_THROW(mlfNorm(Matrix(2, 2, {1, INFINITY, 0, 1})), Mx::ERunTime);
    mxArray* a = Matrix(2, 2, {1, 2, 3, 4});
    // A 2-by-2 matrix has linear positions 1 to 4, so 5 is the first one outside. Reading beyond
    // the end is an error, while writing there makes the array grow, as the next test shows.
    mxArray* bad[1] = {mlfScalar(5)};
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mlfIndexRef(a, 1, bad); }), "Index exceeds matrix dimensions.");
}

// Covers how assignment makes and enlarges arrays, then how texts and cells compare. The growth
// cases come first and release their variables before the text cases begin.
TEST_F(MxBuiltins, IndexedAssignmentGrowsAndComparesNames) {
    mxArray* var = nullptr;
    mxArray* at3[1] = {mlfScalar(3)};
    // Assigning at position 3 of a variable that holds nothing creates a row long enough to reach
    // it and fills the skipped positions with zeros: 0, 0, 7.
    mlfIndexAssign(&var, 1, at3, mlfScalar(7));
    EXPECT_EQ(DimsOf(var), (std::vector<mwSize>{1, 3}));
    EXPECT_EQ(ValuesOf(var), (std::vector<double>{0, 0, 7}));
    mxArray* page[3] = {nullptr, nullptr, mlfScalar(2)};
    mxArray* cube = mlfOnes(mlfScalar(2), mlfScalar(2), nullptr);
    // Page 2 of a 2-by-2 matrix does not exist yet, so the matrix becomes 2-by-2-by-2. Its old
    // four ones stay as page 1, and the scalar is spread over the four cells of the new page.
    mlfIndexAssign(&cube, 3, page, mlfScalar(5));
    EXPECT_EQ(DimsOf(cube), (std::vector<mwSize>{2, 2, 2}));
    EXPECT_EQ(ValuesOf(cube), (std::vector<double>{1, 1, 1, 1, 5, 5, 5, 5}));
    // The assignments bound these arrays to the variables, so closing the context does not release
    // them. Left out, they would show up in the count that the fixture compares.
    mxDestroyArray(var);
    mxDestroyArray(cube);

    // The rows of a character matrix have one length. "FAM" is filled with two blanks to match
    // "VIC  ", which is why the row taken out of it equals "FAM" only once the trailing blanks are
    // removed.
    const char* padded[] = {"FAM", "VIC  "};
    mxArray* names = mxCreateCharMatrixFromStrings(2, padded);
    mxArray* row1[2] = {mlfScalar(1), nullptr};
    mxArray* fam = mlfIndexRef(names, 2, row1);
    EXPECT_FALSE(mlfTobool(mlfStrcmp(fam, mxCreateString("FAM")))); // padded to the longest row
    EXPECT_TRUE(mlfTobool(mlfStrcmp(mlfDeblank(fam), mxCreateString("FAM"))));
    // The inner call turns an empty 0-by-0 cell array into one cell, the outer adds the second
    // beside it, so the list grows as a row.
    mxArray* list = mlfCellAppend(mlfCellAppend(mxCreateCellMatrix(0, 0), mxCreateString("a")), mxCreateString("bc"));
    EXPECT_EQ(DimsOf(list), (std::vector<mwSize>{1, 2}));
    // Cells are numbered from 0 here, so 1 is the second. The text is a separate allocation, not
    // an array of the context, and goes back through mxFree.
    char* second = mxArrayToString(mxGetCell(list, 1));
    EXPECT_STREQ(second, "bc");
    mxFree(second);
    EXPECT_TRUE(mlfTobool(mlfIsempty(mclCreateEmptyArray())));
    // Both hold four ones, but as 2-by-2 and 1-by-4: equality needs the same shape and not just
    // the same elements. The line after it compares cell contents, with a copy as the other side.
    EXPECT_FALSE(mlfTobool(mlfIsequal(mlfOnes(mlfScalar(2), nullptr), mlfOnes(mlfScalar(1), mlfScalar(4), nullptr))));
    EXPECT_TRUE(mlfTobool(mlfIsequal(list, mxDuplicateArray(list))));
}

// Follows one file through its life: written, added to, read back variable by variable, then
// written anew. The values include a matrix, a character matrix, a cell array and a variable
// without a value.
TEST_F(MxBuiltins, SavedValuesReadBackAndAppendAdds) {
    TnTest::TempFolder folder;
    const std::string file = (std::filesystem::path(folder.Path()) / "dump.mat").string();
    mxArray* a = Matrix(2, 3, {1, 2, 3, 4, 5, 6});
    const char* rows[] = {"FAM", "ROX"};
    mxArray* text = mxCreateCharMatrixFromStrings(2, rows);
    mxArray* cell = mlfCellAppend(mxCreateCellMatrix(0, 0), mxCreateString("msg"));
    const char* first[] = {"a", "names", "unset"};
    // The null stands for a variable that has no value. It is still written under its name and
    // reads back as an empty array, so a reader can tell it from a name that is not in the file,
    // which gives null.
    mxArray* firstValues[] = {a, text, nullptr};
    mlfSave(file.c_str(), "w", 3, first, firstValues);
    const char* second[] = {"msgs"};
    mxArray* secondValues[] = {cell};
    // Adds one variable to the existing file. The reads that follow ask for the three earlier
    // names as well, so they fail if appending had replaced the file or damaged its earlier part.
    mlfSave(file.c_str(), "a", 1, second, secondValues);
    mxArray* ra = mlfLoadVariable(file.c_str(), "a");
    ASSERT_NE(ra, nullptr);
    EXPECT_EQ(DimsOf(ra), DimsOf(a));
    EXPECT_EQ(ValuesOf(ra), ValuesOf(a));
    mxArray* rn = mlfLoadVariable(file.c_str(), "names");
    ASSERT_NE(rn, nullptr);
    EXPECT_TRUE(mlfTobool(mlfStrcmp(rn, text)));
    mxArray* ru = mlfLoadVariable(file.c_str(), "unset");
    ASSERT_NE(ru, nullptr);
    EXPECT_TRUE(mxIsEmpty(ru));
    mxArray* rc = mlfLoadVariable(file.c_str(), "msgs");
    ASSERT_NE(rc, nullptr);
    EXPECT_TRUE(mlfTobool(mlfIsequal(rc, cell)));
    // "w" starts the file again.
    mlfSave(file.c_str(), "w", 1, second, secondValues);
    // The file was just written with "msgs" alone, so the earlier "a" is gone. A missing name is
    // answered with null and not with an error.
    EXPECT_EQ(mlfLoadVariable(file.c_str(), "a"), nullptr);
    // Loaded arrays are released by the test itself, after the last comparison that uses them.
    for (mxArray* x : {ra, rn, ru, rc}) mxDestroyArray(x);
    // The folder "none" was not made, so the file cannot be created, not even by the append mode,
    // which otherwise works on a path with or without a file. The failure must reach the caller as
    // a run-time error.
    const std::string blocked = (std::filesystem::path(folder.Path()) / "none" / "x.mat").string();
    EXPECT_THROW(mlfSave(blocked.c_str(), "a", 1, second, secondValues), Mx::ERunTime);
}

// The print handler is a plain function pointer and cannot carry an object of the test, so the
// captured text lives in a namespace variable. A test that uses it has to clear it first.
std::string Printed;
void CapturePrint(const char* text) { Printed += text; }

// What the error handler heard, in order: the text, and 1 for an error or 0 for a warning. It is
// shared by several tests, so each clears it before installing the capture.
std::vector<std::pair<std::string, int>> Reported;
void CaptureError(const char* text, int isError) { Reported.emplace_back(text, isError); }

TEST_F(MxBuiltins, NamedValuesGoToThePrintHandler) {
    // The handler belongs to the run time and not to the fixture, so the test remembers the old
    // one and puts it back before it checks the text.
    const mlfPrintHandlerFcn old = mlfGetPrintHandler();
    Printed.clear();
    mlfSetPrintHandler(CapturePrint);
    mlfPrintNamed("mittel", mlfScalar(1.2345678));
    mlfSetPrintHandler(old);
    EXPECT_EQ(Printed, "mittel = 1.2346\n");
}

// A library of two routines whose start and stop are counted.
int Starts = 0, Stops = 0;
// The two counters show how often a library's own start and stop really ran, as opposed to how
// often they were asked for.
void StartA() { ++Starts; }
void StopA() { ++Stops; }
// Returns a copy of its first input. The counts are checked before any argument is touched, and
// the output is a duplicate, so that caller and routine do not end up with one array under two
// owners.
void Echo(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    mclCheckArgCounts("Echo", 1, nlhs, 1, nrhs, 2);
    plhs[0] = mxDuplicateArray(prhs[0]);
}
// The entry gives the declared inputs (2) before the declared outputs (1), while mclCheckArgCounts
// takes outputs first. The two orders are easy to swap when a routine is added.
const mlfFunctionTableEntry Table[] = {{"Echo", Echo, 2, 1, nullptr}};
// Each pair holds a start function and its matching stop. The first belongs to the built-in part,
// which keeps a start count of its own, so the test can see that a library starts and stops that
// part together with itself.
const mclInitTermFunction Pairs[] = {{libmmfileInitialize, libmmfileTerminate}, {StartA, StopA}};

// Starting and stopping are counted: two starts need two stops. The start functions run at the
// first start and the stop functions at the last stop, and the routines can be found by name just
// in between.
TEST_F(MxBuiltins, LibrariesStartOnceStopLastAndCountTheBuiltInPart) {
    Starts = Stops = 0;
    // Other libraries may already have started the built-in part, so the later checks are made
    // against this number plus one and not against 1.
    const int mmfile = libmmfileStartCount();
    EXPECT_FALSE(mclLibIsStarted("TestLib"));
    EXPECT_THROW(mclCheckLibStarted("TestLib"), Mx::ERunTime);
    mclLibInit("TestLib", Table, 1, Pairs, 2);
    // The second start adds to the library's count and nothing else: StartA has run once, and the
    // built-in part's count has gone up by one, not two.
    mclLibInit("TestLib", Table, 1, Pairs, 2);
    EXPECT_EQ(Starts, 1);
    EXPECT_EQ(libmmfileStartCount(), mmfile + 1);
    EXPECT_NE(mclFindRoutine("Echo"), nullptr);
    mxArray* out[1] = {nullptr};
    mxArray* in[1] = {mlfScalar(4)};
    mclFeval("Echo", 1, out, 1, in);
    EXPECT_EQ(mxGetScalar(out[0]), 4.0);
    // One start is still open after this, so the stop function must not have run. The second call
    // closes the last one, and the routine then disappears from the lookup by name.
    mclLibTerm("TestLib");
    EXPECT_EQ(Stops, 0);
    mclLibTerm("TestLib");
    EXPECT_EQ(Stops, 1);
    EXPECT_EQ(libmmfileStartCount(), mmfile);
    EXPECT_EQ(mclFindRoutine("Echo"), nullptr);
    // With the library stopped, the name leads nowhere and the call is an error, although the same
    // call succeeded a few lines above.
    EXPECT_THROW(mclFeval("Echo", 1, out, 1, in), Mx::ERunTime);
}

TEST_F(MxBuiltins, ArgumentCountTextsNameRoutineLineAndCount) {
    // The numbers after the name are the line, the outputs asked for and declared, then the inputs
    // given and declared. Here 7 outputs exceed 6, while 4 inputs of 4 are in order, so the text
    // speaks of outputs.
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([] { mclCheckArgCounts("MakeCCValidate", 1, 7, 6, 4, 4); }),
              "Run-time Error: File: MakeCCValidate Line: 1 Column: 1 The function \"MakeCCValidate\" was called with "
              "more than the declared number of outputs (6).");
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([] { mclCheckArgCounts("flatfield_par", 16, 1, 5, 3, 2); }),
              "Run-time Error: File: flatfield_par Line: 16 Column: 1 The function \"flatfield_par\" was called with "
              "more than the declared number of inputs (2).");
    // Counts equal to the declared ones are accepted; the limit is crossed from one more on.
    EXPECT_NO_THROW(mclCheckArgCounts("x", 1, 2, 2, 3, 3));
}

// An error inside a try context is kept for mlfLasterr and stays silent; outside, it also goes to
// the handler. Both paths throw, so the difference shows in the captured reports and not in the
// exception.
TEST_F(MxBuiltins, TryContextsKeepErrorsFromTheHandlerAndCloseInnerContexts) {
    const mlfErrorHandlerFcn old = mlfGetErrorHandler();
    Reported.clear();
    mlfSetErrorHandler(CaptureError);
    const int depth = mclContextDepth();
    // The token marks the state on entry. It is handed back on the catch path, where it tells how
    // far the contexts opened since then have to be closed.
    const int token = mclEnterTryContext();
    EXPECT_EQ(mclInTryContext(), 1);
    try {
        // This context has no closing call of its own, because the error leaves the block first.
        // The array made in it is there so that a context left open would also show up as a live
        // array.
        mlfEnterNewContext(0, 0);
        mlfOnes(mlfScalar(3), nullptr);
        mlfError("inner failure");
    } catch (const Mx::ERunTime&) {
        // Closes the inner context together with the try context. The depth checked next must be
        // the one from before entry; otherwise later temporaries would belong to a context that
        // nobody closes.
        mclCatchTryContext(token);
    }
    EXPECT_EQ(mclContextDepth(), depth);
    EXPECT_EQ(mclInTryContext(), 0);
    EXPECT_STREQ(mlfLasterr(), "inner failure");
    EXPECT_TRUE(Reported.empty());
    // Outside a try context the handler hears it; an output never assigned is warned about and becomes [].
    EXPECT_THROW(mlfError("outer failure"), Mx::ERunTime);
    mxArray* output = nullptr;
    // Takes the variable's address because it may have to fill it. The output is still null, so
    // the call reports the output's name and leaves an empty array in its place, which keeps the
    // caller from receiving null.
    mclValidateOutputWarning(&output, "pos_x_max", "flat_max_pos");
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(mxIsEmpty(output));
    mxDestroyArray(output);
    mlfSetErrorHandler(old);
    // Two reports and no more: the failure inside the try context is not among them. The size is
    // asserted because the next lines read both entries.
    ASSERT_EQ(Reported.size(), 2u);
    EXPECT_EQ(Reported[0], std::make_pair(std::string("outer failure"), 1));
    EXPECT_NE(Reported[1].first.find("pos_x_max"), std::string::npos);
    EXPECT_EQ(Reported[1].second, 0);
}

// Needs no context, as no array is made. The folder set by the program is tried first, then
// dropped with null, after which the folder is derived from the environment.
TEST(MxDumpFolder, ComesFromTheProgramOrTheDataHome) {
    mclSetDumpFolder("/tmp/given");
    EXPECT_STREQ(mclGetDumpFolder(), "/tmp/given");
    mclSetDumpFolder(nullptr);
    // XDG_DATA_HOME counts when it is set and not empty; otherwise the usual ".local/share" under
    // HOME is expected. The test works this out from the same environment the process runs in, so
    // it holds on machines with either setting.
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string expected = data && *data ? std::string(data) + "/Thermion7"
                                               : std::string(std::getenv("HOME")) + "/.local/share/Thermion7";
    EXPECT_EQ(std::string(mclGetDumpFolder()), expected);
}

// Covers sorting, counting, rounding, the two cubic interpolations and the smoothing spline. The
// cases are run in the order they are written, then the inputs that the spline must refuse follow.
TEST_F(MxBuiltins, DataBuiltinsAndTheSmoothingSplineAgreeWithOctave) {
    const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "mx_data_builtins.txt"));
    const double nan = std::nan("");
    mxArray* v = Matrix(1, 10, {3, 1, nan, 4, 1, 5, 9, 2, 6, 5});
    mxArray* M = Matrix(4, 3, {4, 1, 7, 2, 9, 3, 8, 1, 6, 2, 2, 10});
    mxArray* x = Matrix(1, 10, {0, 0.5, 1.7, 2, 3.1, 4, 5.5, 6, 7.2, 8});
    std::vector<double> yv;
    // Smooth but not a polynomial, so the interpolation and the spline cannot reproduce it by
    // chance. It is computed from the sites of x, which are unevenly spaced.
    for (double t : ValuesOf(x)) yv.push_back(std::sin(t) + 0.1 * t * t);
    mxArray* y = Matrix(1, 10, yv);
    mxArray* w = Matrix(1, 10, {1, 2, 1, 0.5, 1, 3, 1, 1, 2, 1});
    // The queries lie on sites (0, 1.7 and 8), between them, and outside the range 0 to 8 on both
    // sides (-0.5 and 8.5), so extrapolation is compared as well.
    mxArray* xi = Matrix(1, 8, {-0.5, 0, 0.25, 1.7, 2.5, 7.9, 8, 8.5});
    auto s = [](double d) { return mlfScalar(d); };
    // Second outputs of the calls below. A case that returns one of them stands after the case
    // that fills it.
    mxArray *perm = nullptr, *permM = nullptr, *lastRow = nullptr, *lastCol = nullptr, *maxAt = nullptr, *minAt = nullptr;
    // A vector and not a map, as the order matters: "sort_v" has to run before "sort_v_perm" can
    // return the permutation. Moving a pair apart is harmless, swapping it is not.
    const std::vector<std::pair<std::string, std::function<mxArray*()>>> cases = {
        {"sort_v", [&] { return mlfSort(&perm, v); }},
        {"sort_v_perm", [&] { return perm; }},
        {"sort_M", [&] { return mlfSort(&permM, M); }},
        {"sort_M_perm", [&] { return permM; }},
        {"unique_row", [&] { return mlfUnique(&lastRow, Matrix(1, 10, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3})); }},
        {"unique_row_last", [&] { return lastRow; }},
        {"unique_col", [&] { return mlfUnique(&lastCol, Matrix(5, 1, {2, 7, 2, 1, 7})); }},
        {"unique_col_last", [&] { return lastCol; }},
        {"histc_row", [&] { return mlfHistc(Matrix(1, 8, {60.2, 61, 61.5, 63, 64, 59, 65, 64.99}), mlfColon(s(60), s(1), s(64))); }},
        {"histc_col", [&] { return mlfHistc(Matrix(5, 1, {1, 2, 2, 3.5, 4}), Matrix(4, 1, {1, 2, 3, 4})); }},
        {"colon_frac", [&] { return mlfColon(s(60.3), s(1), s(65.2)); }},
        {"colon_step", [&] { return mlfColon(s(1), s(0.1), s(1.5)); }},
        {"round", [&] { return mlfRound(Matrix(1, 7, {-2.5, -1.5, -0.5, 0.5, 1.5, 2.5, 2.4999})); }},
        {"sign", [&] { return mlfSign(Matrix(1, 3, {-3, 0, 2.5})); }},
        {"median_M", [&] { return mlfMedian(M); }},
        {"median_v4", [&] { return mlfMedian(Matrix(1, 4, {4, 1, 3, 2})); }},
        {"max_nan", [&] {
             // The call has to be finished before its second output is read. Written as one
             // expression, the order in which the two arguments are evaluated would be open, and a
             // null index could be passed. The NaNs are passed over and the first of the equal
             // values counts: 7 at position 3.
             mxArray* m = mlfMax(&maxAt, Matrix(1, 5, {nan, 2, 7, 7, nan}), nullptr);
             return mlfHorzcat(m, maxAt);
         }},
        {"min_nan", [&] {
             // Value and position side by side, so one reference line checks both: the smallest
             // number is 1, found first at position 3, with the leading NaN ignored.
             mxArray* m = mlfMin(&minAt, Matrix(1, 4, {nan, 2, 1, 1}), nullptr);
             return mlfHorzcat(m, minAt);
         }},
        {"pchip", [&] { return mlfInterp1Method(x, y, xi, "cubic"); }},
        {"pchip_flat", [&] { return mlfInterp1Method(Matrix(1, 4, {1, 2, 3, 4}), Matrix(1, 4, {1, 1, 2, 2}), Matrix(1, 3, {1.5, 2.5, 3.5}), "pchip"); }},
        {"csaps_w", [&] { return mclSmoothingSpline(x, y, s(0.8), xi, w); }},
        {"csaps_1", [&] { return mclSmoothingSpline(x, y, s(1), xi, nullptr); }},
        {"csaps_0", [&] { return mclSmoothingSpline(x, y, s(0), xi, nullptr); }},
        {"csaps_2pts", [&] { return mclSmoothingSpline(Matrix(1, 2, {1, 3}), Matrix(1, 2, {2, 6}), s(0.5), Matrix(1, 3, {0, 2, 4}), nullptr); }},
        {"fnval_pp", [&] { return mclPpval(mclSmoothingSpline(x, y, s(0.3), nullptr, nullptr), Matrix(1, 3, {0.1, 3, 6.5})); }},
    };
    for (const auto& [name, fn] : cases) {
        SCOPED_TRACE(name);
        ASSERT_EQ(refs.count(name), 1u);
        const auto& ref = refs.at(name);
        mxArray* got = fn();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(DimsOf(got), ref.Dims);
        const std::vector<double> values = ValuesOf(got);
        ASSERT_EQ(values.size(), ref.Values.size());
        // The search from position 0 asks whether the name begins with "csaps". Those cases and
        // "fnval_pp" come from the smoothing spline and are allowed 1e-8, the others 1e-10.
        const double rel = name.rfind("csaps", 0) == 0 || name == "fnval_pp" ? 1e-8 : 1e-10;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (std::isnan(ref.Values[i])) EXPECT_TRUE(std::isnan(values[i])) << i;
            else EXPECT_NEAR(values[i], ref.Values[i], rel * std::max(1.0, std::fabs(ref.Values[i]))) << i;
        }
    }
    // The spline needs two distinct sites without NaN, and a parameter in [0, 1].
    EXPECT_THROW(mclSmoothingSpline(Matrix(1, 1, {1}), Matrix(1, 1, {2}), s(0.5), nullptr, nullptr), Mx::ERunTime);
    // A site given twice is refused even though two different ones remain. The next line has a NaN
    // among the sites, the one after it a parameter of 1.5, above the upper limit of 1.
    EXPECT_THROW(mclSmoothingSpline(Matrix(1, 3, {1, 2, 2}), Matrix(1, 3, {2, 3, 4}), s(0.5), nullptr, nullptr), Mx::ERunTime);
    EXPECT_THROW(mclSmoothingSpline(Matrix(1, 3, {1, nan, 3}), Matrix(1, 3, {2, 3, 4}), s(0.5), nullptr, nullptr), Mx::ERunTime);
    EXPECT_THROW(mclSmoothingSpline(x, y, s(1.5), nullptr, nullptr), Mx::ERunTime);
    EXPECT_THROW(mlfInterp1Method(x, y, xi, "akima"), Mx::ERunTime);
    // Without query points the spline itself is returned, as a structure in piecewise form that
    // mclPpval can evaluate later. With query points, as in most cases above, the values come back
    // directly.
    mxArray* pp = mclSmoothingSpline(x, y, s(0.5), nullptr, nullptr);
    EXPECT_TRUE(mxIsStruct(pp));
    char* form = mxArrayToString(mxGetField(pp, 0, "form"));
    EXPECT_STREQ(form, "pp");
    mxFree(form);
    // An order of 4 means four coefficients per piece, a cubic. Fields are read here through
    // mxGetField, which hands out the array in the slot and not a copy.
    EXPECT_EQ(mxGetScalar(mxGetField(pp, 0, "order")), 4);
}

// Runs like the test before it: cases in written order, with outputs of one case read by later
// ones. The reference file holds infinities as well as NaN, so the comparison has a branch for
// each.
TEST_F(MxBuiltins, ElementaryLinearAlgebraSetsPagesAndFitsAgreeWithOctave) {
    const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "mx_tmcalling_builtins.txt"));
    const double nan = std::nan("");
    mxArray* x = Matrix(1, 7, {-3, -0.5, 0, 1e-8, 0.7, 2, 25});
    mxArray* A = Matrix(3, 3, {4, -2, 1, 3, 6, -4, 2, 1, 8});
    mxArray* b = Matrix(3, 1, {12, -25, 32});
    mxArray* xs = Matrix(1, 6, {1, 2, 3, 4, 5, 6});
    mxArray* ys = Matrix(1, 6, {1.1, 1.9, 3.2, 3.9, 5.3, 5.8});
    auto s = [](double d) { return mlfScalar(d); };
    // "pages" is more than a case's result: three checks after the loop use it again, so it has to
    // outlive the lambda that fills it.
    mxArray *loc = nullptr, *locM = nullptr, *S1 = nullptr, *S2 = nullptr, *S3 = nullptr, *pages = nullptr;
    // Reads a field of the structure that polyfit fills in. It may be called only after the fit
    // has run, as a variable that is still null is no structure and would raise an error.
    const auto field = [](mxArray* st, const char* name) { return mlfGetField(st, name); };
    const std::vector<std::pair<std::string, std::function<mxArray*()>>> cases = {
        {"tanh", [&] { return mlfTanh(x); }},
        {"exp", [&] { return mlfExp(x); }},
        {"log", [&] { return mlfLog(Matrix(1, 6, {0, 1e-300, 0.5, 1, 2.5, 1e10})); }},
        {"mldivide", [&] { return mlfMldivide(A, b); }},
        {"mldivide_2", [&] { return mlfMldivide(A, mlfHorzcat(b, mlfPlus(mlfTimes(s(2), b), s(1)))); }},
        {"mldivide_ls", [&] { return mlfMldivide(Matrix(4, 2, {1, 1, 1, 2, 1, 3, 1, 4}), Matrix(4, 1, {6, 5, 7, 10})); }},
        {"mldivide_scalar", [&] { return mlfMldivide(s(4), Matrix(1, 2, {2, 6})); }},
        {"rcond", [&] { return mlfRcond(A); }},
        {"rcond_hilbert", [&] {
             // The 6-by-6 Hilbert matrix, 1/(i + j - 1), is a standard example of bad
             // conditioning. Its reciprocal condition number is tiny, and under the absolute
             // tolerance for values below 1 the check shows just that it is close to 0. The matrix
             // is symmetric, so filling by rows or columns makes no difference.
             std::vector<double> h;
             for (int i = 1; i <= 6; ++i)
                 for (int j = 1; j <= 6; ++j) h.push_back(1.0 / (i + j - 1));
             return mlfRcond(Matrix(6, 6, h));
         }},
        {"rcond_singular", [&] { return mlfRcond(Matrix(2, 2, {1, 2, 2, 4})); }},
        {"rcond_empty", [&] { return mlfRcond(mxCreateDoubleMatrix(0, 0, mxREAL)); }},
        {"union_rows", [&] { return mlfUnion(Matrix(1, 4, {3, 1, 2, nan}), Matrix(1, 3, {2, 5, nan})); }},
        {"union_mixed", [&] { return mlfUnion(Matrix(2, 1, {3, 1}), Matrix(1, 2, {2, 5})); }},
        {"union_scalar", [&] { return mlfUnion(s(5), Matrix(1, 2, {2, 5})); }},
        {"setdiff_row", [&] { return mlfSetdiff(Matrix(1, 5, {3, 1, 2, 2, 7}), Matrix(1, 2, {2, 5})); }},
        {"setdiff_col", [&] { return mlfSetdiff(Matrix(3, 1, {3, 1, 2}), Matrix(1, 4, {1, 2, 3, 4})); }},
        {"setdiff_nan", [&] { return mlfSetdiff(Matrix(1, 3, {1, nan, 3}), s(3)); }},
        {"ismember_tf", [&] { return mlfIsmember(&loc, Matrix(1, 5, {1, 2, 3, 2, nan}), Matrix(1, 3, {2, 2, 1})); }},
        {"ismember_loc", [&] { return loc; }},
        {"ismember_M_tf", [&] { return mlfIsmember(&locM, Matrix(2, 2, {4, 1, 2, 9}), Matrix(1, 3, {9, 4, 4})); }},
        {"ismember_M_loc", [&] { return locM; }},
        {"pages", [&] {
             // Starts with three pages of zeros. Page 2 exists and is replaced; page 4 is one
             // beyond the end, so the array grows to 2-by-3-by-4. Pages are counted from 1, and
             // pages 1 and 3 keep their zeros.
             const mwSize d[3] = {2, 3, 3};
             pages = mxCreateNumericArray(3, d, mxDOUBLE_CLASS, mxREAL);
             mlfSetPage(&pages, 2, Matrix(2, 3, {1, 2, 3, 4, 5, 6}));
             mlfSetPage(&pages, 4, Matrix(2, 3, {7, 8, 9, 1, 2, 3}));
             return pages;
         }},
        {"page2", [&] { return mlfPage(pages, 2); }},
        // The residual norm of polyfit's structure, as the validation's line-fit rule reads it.
        {"polyfit1_p", [&] { return mlfPolyfit(&S1, xs, ys, s(1)); }},
        {"polyfit1_normr", [&] { return field(S1, "normr"); }},
        {"polyfit1_df", [&] { return field(S1, "df"); }},
        {"polyfit2_p", [&] { return mlfPolyfit(&S2, mlfTranspose(xs), mlfTranspose(ys), s(2)); }},
        {"polyfit2_normr", [&] { return field(S2, "normr"); }},
        {"polyfit_exact_p", [&] { return mlfPolyfit(&S3, Matrix(1, 2, {1, 2}), Matrix(1, 2, {3, 5}), s(1)); }},
        {"polyfit_exact_normr", [&] { return field(S3, "normr"); }},
    };
    for (const auto& [name, fn] : cases) {
        SCOPED_TRACE(name);
        ASSERT_EQ(refs.count(name), 1u);
        const auto& ref = refs.at(name);
        mxArray* got = fn();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(DimsOf(got), ref.Dims);
        const std::vector<double> values = ValuesOf(got);
        ASSERT_EQ(values.size(), ref.Values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            // An infinite reference is compared exactly, as a difference of two infinities is NaN
            // and would fail any tolerance. The logarithm of 0 is such a case.
            if (std::isnan(ref.Values[i])) EXPECT_TRUE(std::isnan(values[i])) << i;
            else if (std::isinf(ref.Values[i])) EXPECT_EQ(values[i], ref.Values[i]) << i;
            else EXPECT_NEAR(values[i], ref.Values[i], 1e-10 * std::max(1.0, std::fabs(ref.Values[i]))) << i;
        }
    }
    // The class is checked here because the comparison above turns logical values into numbers and
    // would accept a double array too.
    EXPECT_TRUE(mxIsLogical(mlfIsmember(nullptr, s(1), s(1))));
    // No complex numbers: the logarithm of a negative number is a run-time error.
    EXPECT_THROW(mlfLog(Matrix(1, 2, {1, -1})), Mx::ERunTime);
    // A condition number needs a square matrix, and 1-by-2 is not. The next line divides a system
    // of three rows by a right side of two.
    EXPECT_THROW(mlfRcond(Matrix(1, 2, {1, 2})), Mx::ERunTime);
    EXPECT_THROW(mlfMldivide(A, Matrix(2, 1, {1, 2})), Mx::ERunTime);
    // A page beyond the array, a page of other sizes.
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mlfPage(pages, 5); }), "Index exceeds matrix dimensions.");
    // The pages are 2-by-3, so a 1-by-2 page does not fit, even though page 1 itself exists.
    EXPECT_THROW(mlfSetPage(&pages, 1, Matrix(1, 2, {1, 2})), Mx::ERunTime);
    // A singular system is warned about and gives infinities; a NaN makes the estimate 0.
    EXPECT_EQ(mxGetScalar(mlfRcond(Matrix(2, 2, {1, nan, 0, 1}))), 0);
    // The second row is twice the first while the right side is not, so no solution exists. The
    // call still returns, and infinity in the first cell tells the caller what the warning said.
    EXPECT_TRUE(std::isinf(mxGetPr(mlfMldivide(Matrix(2, 2, {1, 2, 2, 4}), Matrix(2, 1, {1, 1})))[0]));
    mxDestroyArray(pages); // a page assignment binds the variable's new array, as any assignment does
}

// Builds structures by assignment and by the cell-level calls, and follows each change through to
// the slots. It ends with a round trip through a file, which is why the first structures are
// destroyed only on the last line.
TEST_F(MxBuiltins, StructuresGrowByAssignmentAndNameAMissingField) {
    mxArray* p = nullptr;
    // The variable is null, so this assignment first makes it a one-element structure without
    // fields and then adds the field. The second name is appended; the third assignment finds
    // "Method" and replaces its value.
    mlfSetField(&p, "Method", mlfScalar(2));
    mlfSetField(&p, "TRange", Matrix(1, 2, {60, 95}));
    mlfSetField(&p, "Method", mlfScalar(6)); // an existing field keeps its place
    ASSERT_TRUE(mxIsStruct(p));
    EXPECT_EQ(mxGetNumberOfFields(p), 2);
    EXPECT_STREQ(mxGetFieldNameByNumber(p, 0), "Method");
    // mlfGetField gives a copy of the field's value, so changing the result would not change the
    // structure. mxGetField, used further down, gives the slot's own array or null.
    EXPECT_EQ(mxGetScalar(mlfGetField(p, "Method")), 6);
    EXPECT_EQ(ValuesOf(mlfGetField(p, "TRange")), (std::vector<double>{60, 95}));
    // The message carries the name asked for. A value that is no structure is refused earlier and
    // with another text, as the next check shows, since there are no fields to search in it.
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mlfGetField(p, "Stop"); }), "Reference to non-existent field 'Stop'.");
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mlfGetField(mlfScalar(1), "Stop"); }),
              "Attempt to reference a field of a non-structure array.");
    mxArray* copy = mxDuplicateArray(p);
    mlfSetField(&p, "Method", mlfScalar(2));
    EXPECT_EQ(mxGetScalar(mxGetField(copy, 0, "Method")), 6); // copies are deep
    const char* names[] = {"a", "b"};
    // Two elements of two fields make four slots, all unset. A slot is found at element * fields +
    // field, so field "b" of the second element is slot 1 * 2 + 1 = 3.
    mxArray* two = mxCreateStructMatrix(1, 2, 2, names);
    EXPECT_EQ(mxGetField(two, 1, "b"), nullptr);
    mxSetField(two, 1, "b", mlfScalar(3));
    // With two elements the slots have to be laid out anew, three per element. The value set above
    // moves from slot 3 to slot 1 * 3 + 1 = 4, and the next line checks that it is still found
    // under its name.
    mxAddField(two, "c");
    EXPECT_EQ(mxGetScalar(mxGetField(two, 1, "b")), 3);
    // Field numbers start at 0, so the third field has number 2.
    EXPECT_EQ(mxGetFieldNumber(two, "c"), 2);
    // The first character has to be a letter. The check comes before the structure is changed, so
    // a refused name leaves no trace.
    EXPECT_THROW(mxAddField(two, "1bad"), Mx::ERunTime);
    // A field added to a one-element structure goes after the others; slots set by number take a bound value as a
    // copy; a number or element the structure lacks is an error; names hold at most 63 characters.
    const char* xy[] = {"x", "y"};
    mxArray* one = mxCreateStructMatrix(1, 1, 2, xy);
    // Field number 1 of element 0 is "y". The value 7 is read again after "z" has been added, to
    // show that adding a field to a single element leaves the earlier slots where they are.
    mxSetFieldByNumber(one, 0, 1, mlfScalar(7));
    EXPECT_EQ(mxAddField(one, "z"), 2);
    // The name exists already, so its number is returned and nothing is added. A caller can
    // therefore ask for a field without first looking whether it is there.
    EXPECT_EQ(mxAddField(one, "y"), 1);
    EXPECT_EQ(mxGetScalar(mxGetField(one, 0, "y")), 7);
    EXPECT_EQ(mxGetField(one, 0, "x"), nullptr);
    EXPECT_EQ(mxGetField(one, 0, "z"), nullptr);
    // A value that a variable already holds is stored as a copy. The pointers have to differ while
    // the numbers agree; if they were the same array, destroying both the structure and the
    // variable would release it twice.
    mxArray* bound = nullptr;
    mlfAssign(&bound, mlfScalar(4));
    mxSetFieldByNumber(one, 0, 2, bound);
    EXPECT_NE(mxGetField(one, 0, "z"), bound);
    EXPECT_EQ(mxGetScalar(mxGetField(one, 0, "z")), 4);
    // The structure has the fields 0 to 2 and the element 0, so field 3 and, on the next line,
    // element 1 are each the first number outside. A plain scalar is refused before its sizes
    // matter.
    EXPECT_THROW(mxSetFieldByNumber(one, 0, 3, mlfScalar(1)), Mx::ERunTime);
    EXPECT_THROW(mxSetFieldByNumber(one, 1, 0, mlfScalar(1)), Mx::ERunTime);
    EXPECT_THROW(mxSetFieldByNumber(mlfScalar(1), 0, 0, mlfScalar(1)), Mx::ERunTime);
    // The longest name that is accepted. With 64 letters the check meets one more character after
    // it has counted 63, and refuses.
    EXPECT_EQ(mxAddField(one, std::string(63, 'a').c_str()), 3);
    EXPECT_THROW(mxAddField(one, std::string(64, 'a').c_str()), Mx::ERunTime);
    EXPECT_THROW(mxAddField(one, "a-b"), Mx::ERunTime);
    // x, y, z and the name of 63 letters: the repeated "y" and the refused names added nothing.
    EXPECT_EQ(mxGetNumberOfFields(one), 4);
    mxDestroyArray(one);
    mxDestroyArray(bound);
    // Growth by assignment: a write beyond the end extends a row with zeros.
    mxArray* row = Matrix(1, 2, {5, 6});
    // Position 2 exists and is overwritten; position 5 lies three beyond the end, so the row grows
    // to five elements and the skipped positions 3 and 4 become 0. The scalar goes to both
    // positions.
    mxArray* at[1] = {Matrix(1, 2, {2, 5})};
    mlfIndexAssign(&row, 1, at, mlfScalar(-1));
    EXPECT_EQ(ValuesOf(row), (std::vector<double>{5, -1, 0, 0, -1}));
    mxDestroyArray(row);
    // Saved in parts ("w", then "u"), structures read back field by field.
    TnTest::TempFolder folder;
    const std::string file = (std::filesystem::path(folder.Path()) / "p.mat").string();
    const char* first[] = {"Parameter"};
    mxArray* firstValues[] = {p};
    mlfSave(file.c_str(), "w", 1, first, firstValues);
    const char* second[] = {"two"};
    mxArray* secondValues[] = {two};
    // Adds "two" to the file and keeps what is in it: "Parameter" is read back only after this
    // second save.
    mlfSave(file.c_str(), "u", 1, second, secondValues);
    mxArray* back = mlfLoadVariable(file.c_str(), "Parameter");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(mlfTobool(mlfIsequal(mlfGetField(back, "TRange"), Matrix(1, 2, {60, 95}))));
    // The value is 2 and not 6, because the field was set once more after the copy was taken. It
    // is the state at the time of saving that counts.
    EXPECT_EQ(mxGetScalar(mlfGetField(back, "Method")), 2);
    mxArray* backTwo = mlfLoadVariable(file.c_str(), "two");
    ASSERT_NE(backTwo, nullptr);
    EXPECT_EQ(mxGetNumberOfElements(backTwo), 2u);
    EXPECT_EQ(mxGetScalar(mxGetField(backTwo, 1, "b")), 3);
    EXPECT_TRUE(mxIsEmpty(mxGetField(backTwo, 0, "a"))); // an unset field is saved as []
    for (mxArray* a : {p, copy, two, back, backTwo}) mxDestroyArray(a);
}

// A routine of two outputs called by name with the number of outputs wanted.
void Pair(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    // The counts are checked against 2 outputs and 1 input before the first input is read.
    mclCheckArgCounts("Pair", 1, nlhs, 2, nrhs, 1);
    plhs[0] = mlfPlus(prhs[0], mlfScalar(1));
    // The second output is computed only if it was asked for. The caller's list has as many places
    // as it wants outputs, so writing plhs[1] for a caller that wants one would go past its end.
    if (nlhs > 1) plhs[1] = mlfTimes(prhs[0], mlfScalar(2));
}
const mlfFunctionTableEntry PairTable[] = {{"Pair", Pair, 1, 2, nullptr}};
// This library has no start function of its own, just the built-in part that it starts and stops
// with itself.
const mclInitTermFunction PairStart[] = {{libmmfileInitialize, libmmfileTerminate}};

// Three matters in turn: what reading an unset variable does, how the warning switch affects it,
// and how many outputs a call by name passes on. The capture is installed for the first two and
// taken out before the third.
TEST_F(MxBuiltins, WarningsOffReadsOfUnsetVariablesAndCallsByNameWithAnOutputCount) {
    const mlfErrorHandlerFcn old = mlfGetErrorHandler();
    Reported.clear();
    mlfSetErrorHandler(CaptureError);
    // An unset local variable is no error: it is reported as a warning and replaced by an empty
    // array. An unset input, further down, raises an error.
    mxArray* local = mclReadLocal(nullptr, "Tmin");
    EXPECT_TRUE(mxIsEmpty(local));
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_NE(Reported[0].first.find("'Tmin'"), std::string::npos);
    // The switch holds for the whole process and not for this context, so it has to be turned on
    // again before the test ends, or tests that wait for a warning would fail.
    mlfWarningState("off");
    EXPECT_EQ(mclWarningsOn(), 0);
    mlfWarning("silent");
    mclReadLocal(nullptr, "x");
    // Still the one report from before: neither the direct warning nor the read of an unset
    // variable reached the handler while warnings were off.
    EXPECT_EQ(Reported.size(), 1u);
    mlfWarningState("on");
    // A word other than "on" and "off" is an error and leaves the switch as it was.
    EXPECT_THROW(mlfWarningState("maybe"), Mx::ERunTime);
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([] { mclReadInput(nullptr, "Noise"); }),
              "Undefined function or variable 'Noise' (an input argument).");
    mxArray* given = mlfScalar(1);
    // A given input is passed through as the same array, without a copy, so reading an argument
    // costs nothing and gives the caller no new array to look after.
    EXPECT_EQ(mclReadInput(given, "Noise"), given);
    mlfSetErrorHandler(old);
    mclLibInit("PairLib", PairTable, 1, PairStart, 1);
    mxArray* out[2] = {nullptr, nullptr};
    mxArray* in[1] = {mlfScalar(4)};
    // Both outputs are asked for, so the routine fills both places: 4 + 1 = 5 and 4 * 2 = 8.
    // Asking for three, as below, exceeds the two that are declared and is refused.
    mclFeval("Pair", 2, out, 1, in);
    EXPECT_EQ(mxGetScalar(out[0]), 5);
    EXPECT_EQ(mxGetScalar(out[1]), 8);
    mxArray* more[3] = {nullptr, nullptr, nullptr};
    EXPECT_THROW(mclFeval("Pair", 3, more, 1, in), Mx::ERunTime);
    mclLibTerm("PairLib");
}

// Correlation coefficients (values from GNU Octave 7: corrcoef([1 2 3], [2 4 7]), corrcoef(1:4, [2 4 7 1])).
TEST_F(MxBuiltins, CorrelationCoefficientsAgreeWithOctave) {
    // The expected numbers are written with all their digits, so the tolerance can be as tight as
    // 1e-15. The size assertion ends the lambda alone; the test goes on after it.
    const auto near = [](const std::vector<double>& got, const std::vector<double>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-15 * std::max(1.0, std::fabs(want[i]))) << i;
    };
    mxArray* c = mlfCorrcoef(Matrix(1, 3, {1, 2, 3}), Matrix(1, 3, {2, 4, 7}));
    EXPECT_EQ(DimsOf(c), (std::vector<mwSize>{2, 2}));
    // The result is the full symmetric matrix, with 1 on the diagonal and the coefficient twice.
    // The deviations from the means multiply to 5, and 5 / sqrt(2 * 114 / 9) is 0.9934.
    near(ValuesOf(c), {1, 0.99339926779878285, 0.99339926779878285, 1});
    // A row and a column of the same length are accepted together. The products of the deviations
    // are 2.25, -0.25, 1.75 and -3.75, which add up to exactly 0.
    near(ValuesOf(mlfCorrcoef(Matrix(1, 4, {1, 2, 3, 4}), Matrix(4, 1, {2, 4, 7, 1}))), {1, 0, 0, 1});
    EXPECT_THROW(mlfCorrcoef(Matrix(1, 2, {1, 2}), Matrix(1, 3, {1, 2, 3})), Mx::ERunTime);
}

TEST_F(MxBuiltins, MedianAlongAGivenDimensionAgreesWithOctave) {
    const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "mx_median_builtins.txt"));
    const double nan = std::nan("");
    // Row 4 holds a NaN, so its median is NaN, and so is that of column 3. The matrix is given by
    // rows, as everywhere with this helper.
    mxArray* a = Matrix(4, 5, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 0.5, -2, nan, 4, 1});
    mxArray* a4 = Matrix(4, 4, {3, 1, 4, 1, 9, 2, 6, 5, 5, 8, 9, 7, 0.5, -2, nan, 4});
    std::vector<double> pages(24);
    for (std::size_t i = 0; i < 24; ++i) pages[i] = static_cast<double>(i + 1);
    // Row 2 of page 3 would be 14, 16, 18 with the median 16. With -5 in the middle the median
    // becomes 14, so taking the middle element without sorting gives a wrong answer.
    pages[15] = -5; // B(2, 2, 3): element 2 + (2 - 1) * 2 + (3 - 1) * 6 = 16
    const mwSize dims[3] = {2, 3, 4};
    mxArray* b = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
    std::copy(pages.begin(), pages.end(), mxGetPr(b));
    // The third dimension of a plain matrix has length 1, so "median_dim3" returns each element as
    // its own median. The four-column case has an even count and takes the mean of the two middle
    // values: 3, 1, 4, 1 gives 2.
    const struct {
        const char* Name;
        mxArray* In;
        double Dim;
    } cases[] = {{"median_dim2", a, 2},       {"median_dim1", a, 1},
                 {"median_dim2_even", a4, 2}, {"median_row_dim2", Matrix(1, 4, {4, -1, 2.5, 7}), 2},
                 {"median_col_dim2", Matrix(3, 1, {4, -1, 2.5}), 2},
                 {"median_dim3", a, 3},       {"median_page_dim2", b, 2}};
    for (const auto& c : cases) {
        mxArray* r = mlfMedianDim(c.In, mxCreateDoubleScalar(c.Dim));
        const TnTest::TArrayRef& want = refs.at(c.Name);
        EXPECT_EQ(DimsOf(r), std::vector<mwSize>(want.Dims.begin(), want.Dims.end())) << c.Name;
        const std::vector<double> got = ValuesOf(r);
        ASSERT_EQ(got.size(), want.Values.size()) << c.Name;
        // Compared exactly: a median is one of the elements or the mean of two, so there is no sum
        // over many values that could round differently.
        for (std::size_t i = 0; i < got.size(); ++i)
            if (std::isnan(want.Values[i])) EXPECT_TRUE(std::isnan(got[i])) << c.Name << " " << i;
            else EXPECT_EQ(got[i], want.Values[i]) << c.Name << " " << i;
    }
    // The run time's rules where Octave refuses: [] for a 0-by-0 array, NaN for lines of no values.
    EXPECT_EQ(DimsOf(mlfMedianDim(mxCreateDoubleMatrix(0, 0, mxREAL), mxCreateDoubleScalar(2))), (std::vector<mwSize>{0, 0}));
    // Three rows without a single value: there is one median per row, and each is NaN. This
    // differs from the 0-by-0 array above, which stays empty.
    const std::vector<double> none = ValuesOf(mlfMedianDim(mxCreateDoubleMatrix(3, 0, mxREAL), mxCreateDoubleScalar(2)));
    ASSERT_EQ(none.size(), 3u);
    EXPECT_TRUE(std::isnan(none[0]) && std::isnan(none[2]));
    // A dimension is a whole number from 1 on, so both 0 and 1.5 are refused.
    EXPECT_THROW(mlfMedianDim(a, mxCreateDoubleScalar(0)), Mx::ERunTime);
    EXPECT_THROW(mlfMedianDim(a, mxCreateDoubleScalar(1.5)), Mx::ERunTime);
}

} // namespace MxBuiltinsTests

// Polynomials, Savitzky-Golay filters, the simplex search, power-of-two Fourier transforms, nextpow2, fix and std
// against GNU Octave (tests/data/mx_crossing_builtins.txt, written by make_mx_crossing_builtins.m).
namespace MxCrossingBuiltinsTests {

// Reads the file at the first call and keeps it for the rest of the process, so the tests here
// share one copy and may hold references into it.
const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "mx_crossing_builtins.txt"));
    return refs;
}

mxArray* Row(const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(1, v.size(), mxREAL);
    std::copy(v.begin(), v.end(), mxGetPr(a));
    return a;
}

// Copies the real part in storage order. A null array or one without data gives an empty vector,
// so a missing result shows up as a wrong size and not as a crash. An imaginary part has to be
// taken out with mlfImag first.
std::vector<double> All(const mxArray* a) {
    return a && mxGetPr(a) ? std::vector<double>(mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)) : std::vector<double>{};
}

// A tolerance of 0 demands equal values. The size assertion leaves only this helper; the calling
// test continues with its next check.
void ExpectNear(const std::vector<double>& got, const std::string& name, double rel = 1e-9) {
    SCOPED_TRACE(name);
    const auto& want = Ref().at(name).Values;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], rel * std::max(1.0, std::fabs(want[i]))) << "element " << i;
}

void ExpectShape(const mxArray* a, const std::string& name) {
    const auto& d = Ref().at(name).Dims;
    EXPECT_EQ(std::vector<mwSize>(mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)), d) << name;
}

class MxCrossingBuiltins : public ::testing::Test {
protected:
    // Same order as in the first fixture: count, then open. Several fixtures further down derive
    // from this one and get the context and the leak check without repeating them.
    void SetUp() override {
        Live = mclLiveArrayCount();
        mlfEnterNewContext(0, 0);
    }
    // The context's temporaries have to be gone before the comparison, so the close comes first.
    void TearDown() override {
        mlfRestorePreviousContext(0, 0);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    long Live = 0;
};

TEST_F(MxCrossingBuiltins, PolynomialFitsOfDegreeOneTwoAndFourAndTheirResidualNorms) {
    std::vector<double> x, y;
    // A parabola with a small sine on top, at 20 to 29 and not near 0. The sine leaves a residual
    // for the norm to measure, and the distance from 0 makes the powers of x almost parallel,
    // which is harder on the fit.
    for (int k = 20; k <= 29; ++k) {
        x.push_back(k);
        y.push_back(3 + 0.5 * k - 0.01 * k * k + 0.1 * std::sin(3.0 * k));
    }
    struct TCase {
        const char* Name;
        std::vector<double> X, Y;
        int Degree;
    };
    // The last case fits five coefficients to six points, so one degree of freedom is left.
    const TCase cases[] = {{"polyfit1", x, y, 1}, {"polyfit2", x, y, 2}, {"polyfit4", {0, 1, 2, 3, 4, 5}, {1, 3, 2, 5, 4, 6}, 4}};
    for (const TCase& c : cases) {
        mxArray* S = nullptr;
        mxArray* p = mlfPolyfit(&S, Row(c.X), Row(c.Y), mlfScalar(c.Degree));
        ExpectShape(p, c.Name);
        ExpectNear(All(p), c.Name);
        ExpectNear(All(mlfGetField(S, "normr")), std::string(c.Name) + "_normr");
        // Points minus coefficients: ten points and degree 2 give 10 - 2 - 1 = 7.
        EXPECT_EQ(mxGetScalar(mlfGetField(S, "df")), static_cast<double>(c.X.size()) - c.Degree - 1);
        if (c.Degree == 1) ExpectNear(All(mlfGetField(S, "R")), "polyfit1_R");
        // The plain form gives the same coefficients and norm.
        std::vector<double> q(static_cast<std::size_t>(c.Degree) + 1);
        // The plain form writes into memory of the caller and checks nothing about its length, so
        // q has to hold degree + 1 values before the call.
        double normr = 0;
        mclPolyfit(c.X.data(), c.Y.data(), c.X.size(), c.Degree, q.data(), &normr);
        ExpectNear(q, c.Name);
        ExpectNear({normr}, std::string(c.Name) + "_normr");
        mxDestroyArray(S);
    }
    // Coefficients run from the highest power down: 2x^3 - 3x^2 + 0.5x + 1, which is 6 at x = 2.
    // The result keeps the 2-by-3 shape of the points.
    mxArray* xs = MxBuiltinsTests::Matrix(2, 3, {-1.5, 0, 0.25, 2, 3.5, 10});
    mxArray* v = mlfPolyval(Row({2, -3, 0.5, 1}), xs);
    ExpectShape(v, "polyval");
    ExpectNear(All(v), "polyval");
    // Fewer distinct points than coefficients, and vectors of different sizes, are refused.
    EXPECT_THROW(mlfPolyfit(nullptr, Row({1, 1, 1}), Row({1, 2, 3}), mlfScalar(1)), Mx::ERunTime);
    // Two abscissae for three values, then a negative degree: both are refused before anything is
    // fitted.
    EXPECT_THROW(mlfPolyfit(nullptr, Row({1, 2}), Row({1, 2, 3}), mlfScalar(1)), Mx::ERunTime);
    EXPECT_THROW(mlfPolyfit(nullptr, Row({1, 2, 3}), Row({1, 2, 3}), mlfScalar(-1)), Mx::ERunTime);
}

// The plain form keeps the factorisations of abscissae it met before; the form with the structure factors afresh
// every time. Fits over stretches of one run's cycles that share their length, their ends or their degree, met
// again after others, must give the same bits either way.
TEST_F(MxCrossingBuiltins, AFitOverAbscissaeMetBeforeGivesTheBitsOfAFreshOne) {
    std::vector<double> cycles, fluor;
    // Readings like an amplification curve: a baseline that rises slowly, a step of 3000 centred
    // at cycle 22.5, and a ripple. At cycle 22.5 the step has reached half its height.
    for (int k = 1; k <= 45; ++k) {
        cycles.push_back(k);
        fluor.push_back(800 + 2 * k + 3000 / (1 + std::pow(1.9, 22.5 - k)) + 4 * std::sin(3.7 * k));
    }
    // Two variants that are easily mistaken for the cycles. "shifted" has the same length and
    // spacing but other values; "scaled" gets the first and last cycle put back, so it agrees in
    // length and both ends while the 43 values between differ.
    std::vector<double> shifted(cycles), scaled(cycles);
    for (double& v : shifted) v += 0.5;
    for (double& v : scaled) v *= 1.25;
    scaled.back() = cycles.back(); // the same ends as the cycles, other values between
    scaled.front() = cycles.front();
    // A stretch of one of the three abscissa vectors: where it begins, how many values it takes,
    // and the degree of the fit. The vector is held by pointer and has to outlive the cases.
    struct TCase {
        const std::vector<double>* X;
        std::size_t From, N;
        int Degree;
    };
    // Neighbouring cases differ in one respect: the start (2 or 3), the length (10 or 11), the
    // degree (1 or 2) or the vector. Taking one kept factorisation for another would change the
    // coefficients of at least one of them.
    const TCase cases[] = {{&cycles, 0, 45, 1}, {&shifted, 0, 45, 1}, {&scaled, 0, 45, 1}, {&cycles, 2, 10, 1},
                           {&cycles, 3, 10, 1}, {&cycles, 2, 11, 1}, {&cycles, 2, 10, 2}, {&shifted, 2, 10, 2},
                           {&cycles, 17, 5, 2},  {&cycles, 18, 5, 2},  {&cycles, 0, 6, 4},   {&scaled, 0, 45, 4}};
    // Compares the bytes of the doubles, which is stricter than ==: 0 and -0 differ here, and a
    // last-digit difference from another order of operations is caught.
    const auto bits = [](const std::vector<double>& v) {
        std::string s(v.size() * sizeof(double), '\0');
        std::memcpy(s.data(), v.data(), s.size());
        return s;
    };
    // The first pass meets each stretch for the first time, apart from what other tests left
    // behind. The second and third meet it again after the other eleven.
    for (int pass = 0; pass < 3; ++pass)
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const TCase& c = cases[i];
            // Each pass its own readings: a factorisation met before must not carry the readings it was met with.
            std::vector<double> y(fluor.begin() + static_cast<std::ptrdiff_t>(c.From),
                                  fluor.begin() + static_cast<std::ptrdiff_t>(c.From + c.N));
            // In pass 0 the term is 0 and the readings stay as they are; later passes change each
            // of them, also depending on the case.
            for (std::size_t k = 0; k < y.size(); ++k) y[k] += pass * std::cos(static_cast<double>(k + i));
            const std::vector<double> x(c.X->begin() + static_cast<std::ptrdiff_t>(c.From),
                                        c.X->begin() + static_cast<std::ptrdiff_t>(c.From + c.N));
            mxArray* S = nullptr;
            mxArray* fresh = mlfPolyfit(&S, Row(x), Row(y), mlfScalar(c.Degree));
            std::vector<double> kept(static_cast<std::size_t>(c.Degree) + 1);
            // Without a place for the norm, null is accepted, and the coefficients alone are
            // compared.
            mclPolyfit(x.data(), y.data(), x.size(), c.Degree, kept.data(), nullptr);
            EXPECT_EQ(bits(kept), bits(All(fresh))) << "case " << i << ", pass " << pass;
            // Both go at the end of each round, so the 36 rounds do not pile up arrays until the
            // context closes.
            mxDestroyArray(S);
            mxDestroyArray(fresh);
        }
    // A refused fit is refused again: nothing of it is kept.
    const std::vector<double> same = {3, 3, 3, 3}, y = {1, 2, 3, 4};
    // Four equal abscissae cannot carry a line. The second round asks again with the same ones,
    // when a half-finished entry from the first would be found.
    for (int k = 0; k < 2; ++k) {
        double p[2];
        EXPECT_THROW(mclPolyfit(same.data(), y.data(), same.size(), 1, p, nullptr), Mx::ERunTime);
    }
}

TEST_F(MxCrossingBuiltins, SavitzkyGolayDesignAndFilterWithFittedEndFrames) {
    mxArray* G = nullptr;
    // Degree 2 over a frame of 9. The call gives the smoothing matrix as its result and the matrix
    // of the derivative filters in the variable.
    mxArray* B = mlfSgolay(&G, mlfScalar(2), mlfScalar(9));
    ExpectShape(B, "sgolay_B_2_9");
    ExpectNear(All(B), "sgolay_B_2_9", 1e-12);
    ExpectShape(G, "sgolay_G_2_9");
    ExpectNear(All(G), "sgolay_G_2_9", 1e-12);
    // The same variable receives the filters of the second design. Degree 4 over 11 points is less
    // well conditioned, hence the wider tolerance.
    mlfSgolay(&G, mlfScalar(4), mlfScalar(11));
    ExpectNear(All(G), "sgolay_G_4_11", 1e-10);
    mxArray* v = mxCreateDoubleMatrix(20, 1, mxREAL);
    for (int i = 0; i < 20; ++i) mxGetPr(v)[i] = std::sin(0.3 * (i + 1)) + 0.05 * std::cos(7.0 * (i + 1));
    mxArray* s = mlfSgolayfilt(v, mlfScalar(2), mlfScalar(9));
    ExpectShape(s, "sgolayfilt_2_9");
    ExpectNear(All(s), "sgolayfilt_2_9", 1e-12);
    // A quadratic passes unchanged, ends included; a two-column matrix is filtered per column.
    mxArray* q = mxCreateDoubleMatrix(12, 2, mxREAL);
    // The first column is the parabola 0.5i^2 - 3i + 1; the second, which starts 12 cells later,
    // takes the first 12 values of the noisy signal. If the columns ran into each other, the
    // parabola's last values would come out wrong.
    for (int i = 0; i < 12; ++i) {
        mxGetPr(q)[i] = 0.5 * i * i - 3 * i + 1;
        mxGetPr(q)[12 + i] = mxGetPr(v)[i];
    }
    const std::vector<double> fq = All(mlfSgolayfilt(q, mlfScalar(2), mlfScalar(9)));
    // A local fit of degree 2 reproduces a parabola wherever the frame lies, so the end values,
    // which come from the fitted end frames, must be as exact as the middle.
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(fq[static_cast<std::size_t>(i)], 0.5 * i * i - 3 * i + 1, 1e-10);
    struct TBad {
        double K, F;
        mwSize N;
    };
    // An even frame of 8 has no centre point; a degree of 9 needs more than 9 points; and 8
    // samples do not fill a frame of 9.
    for (const TBad& b : {TBad{2, 8, 20}, TBad{9, 9, 20}, TBad{2, 9, 8}})
        EXPECT_THROW(mlfSgolayfilt(mxCreateDoubleMatrix(b.N, 1, mxREAL), mlfScalar(b.K), mlfScalar(b.F)), Mx::ERunTime)
            << b.K << " " << b.F << " " << b.N;
}

// The Rosenbrock function: a narrow curved valley with its minimum 0 at (1, 1). From the start
// (-1.2, 1) it begins at 100 * 0.44^2 + 2.2^2 = 24.2. The second parameter is the caller's data,
// which is not needed here.
double Rosen(const double* z, void*) {
    return 100 * (z[1] - z[0] * z[0]) * (z[1] - z[0] * z[0]) + (1 - z[0]) * (1 - z[0]);
}
// A weighted sum of squares with its minimum 0 at (1, 2, 3, 4, 5, 6). It reads six coordinates
// whatever the caller passes, so the start has to have six.
double Quad(const double* z, void*) {
    double s = 0;
    for (int k = 0; k < 6; ++k) s += (z[k] - (k + 1)) * (z[k] - (k + 1)) * (k + 1);
    return s;
}

// The same function in the form of a library routine, so that a search by name and one by pointer
// can be held against the same reference values.
void RosenByName(int, mxArray* plhs[], int, mxArray* prhs[]) {
    plhs[0] = mlfScalar(Rosen(mxGetPr(prhs[0]), nullptr));
}

// Following the reference step by step means more than finding the minimum: flag, iterations and
// number of evaluations have to agree as well.
TEST_F(MxCrossingBuiltins, SimplexSearchFollowsOctavesStepsAndLimits) {
    const double nan = std::nan("");
    struct TCase {
        const char* Name;
        mclObjectiveFcn F;
        std::vector<double> X0;
        mclFminsearchOptions Options;
    };
    // NaN in an option means that it is not given and the default applies. The first option is the
    // iteration limit and the third the tolerance on x, as the search by name below sets them for
    // the same reference.
    const TCase cases[] = {
        {"fminsearch_default", Rosen, {-1.2, 1}, {nan, nan, nan, nan}},
        {"fminsearch_maxiter", Rosen, {-1.2, 1}, {30, nan, 1e-6, nan}},
        {"fminsearch_six", Quad, {0, 0, 0, 0, 0, 0}, {100, 500, 1e-6, nan}},
    };
    for (const TCase& c : cases) {
        std::vector<double> x = c.X0;
        double fval = 0;
        int iterations = 0, count = 0;
        // x is both the start and the result, which is why each round works on a copy of the
        // case's start.
        const int flag = mclFminsearch(c.F, nullptr, x.size(), x.data(), &c.Options, &fval, &iterations, &count);
        std::vector<double> got = x;
        // Joined into one list in the order of the reference line: the point, the value, the flag,
        // the iterations, the evaluations. For two coordinates the value therefore stands at index
        // 2, which the checks by name rely on.
        got.insert(got.end(), {fval, static_cast<double>(flag), static_cast<double>(iterations), static_cast<double>(count)});
        ExpectNear(got, c.Name, 1e-9);
    }
    // By name, through a routine of a started library, with the options as a structure.
    const mlfFunctionTableEntry table[] = {{"rosenByName", RosenByName, 1, 1, nullptr}};
    // A library may have no start functions at all: null and a count of 0.
    mclLibInit("MxCrossingBuiltinsTest", table, 1, nullptr, 0);
    mxArray* options = nullptr;
    // The options structure grows out of the null variable by assignment. Fields that are not set
    // stay at their defaults.
    mlfSetField(&options, "MaxIter", mlfScalar(30));
    mlfSetField(&options, "TolX", mlfScalar(1e-6));
    mxArray *fval = nullptr, *flag = nullptr;
    mxArray* x = mlfFminsearch(&fval, &flag, "rosenByName", Row({-1.2, 1}), options);
    const auto& want = Ref().at("fminsearch_maxiter").Values;
    EXPECT_NEAR(mxGetPr(x)[0], want[0], 1e-9);
    EXPECT_NEAR(mxGetPr(x)[1], want[1], 1e-9);
    EXPECT_NEAR(mxGetScalar(fval), want[2], 1e-9);
    // 30 iterations are not enough from this start, so the search ends at its limit and says so
    // with 0.
    EXPECT_EQ(mxGetScalar(flag), 0);
    mclLibTerm("MxCrossingBuiltinsTest");
    // A variable built by field assignment holds its array beyond the context, so it is destroyed
    // by hand.
    mxDestroyArray(options);
    EXPECT_THROW(mlfFminsearch(nullptr, nullptr, "noSuchRoutine", Row({1}), nullptr), Mx::ERunTime);
}

// Goes forward, back and through a matrix, comparing real and imaginary parts apart, since the
// reference file holds real numbers only.
TEST_F(MxCrossingBuiltins, FourierTransformsOfPowerOfTwoLengthAreComplex) {
    mxArray* s = Row({1, 2, 0, -1, 3, 5, -2, 4});
    EXPECT_FALSE(mxIsComplex(s));
    mxArray* F = mlfFft(s);
    ASSERT_TRUE(mxIsComplex(F));
    ExpectShape(F, "fft8_re");
    ExpectNear(All(mlfReal(F)), "fft8_re", 1e-12);
    ExpectNear(All(mlfImag(F)), "fft8_im", 1e-12);
    mxArray* copy = mxDuplicateArray(F);
    // A copy has to take the imaginary part along; a duplicate that carried just the real cells
    // would pass the checks on the real part.
    EXPECT_EQ(std::vector<double>(mxGetPi(copy), mxGetPi(copy) + 8), All(mlfImag(F)));
    // The inverse of the transform gives the eight samples again in its real part, with an
    // imaginary part near 0.
    mxArray* I = mlfIfft(F);
    ExpectNear(All(mlfReal(I)), "ifft8_re", 1e-12);
    ExpectNear(All(mlfImag(I)), "ifft8_im", 1e-12);
    // Two columns of 16 are transformed each on its own. One transform over all 32 values would
    // also be a power of two, so the length check would not catch that mistake; the values do.
    mxArray* M = mxCreateDoubleMatrix(16, 2, mxREAL);
    for (int i = 0; i < 32; ++i) mxGetPr(M)[i] = std::sin(i + 1.0);
    mxArray* FM = mlfFft(M);
    ExpectNear(All(mlfReal(FM)), "fft16_re", 1e-12);
    ExpectNear(All(mlfImag(FM)), "fft16_im", 1e-12);
    // Three values are refused with a message that names the rule; they are not filled up with
    // zeros to four. An empty array is let through and stays empty.
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { mlfFft(Row({1, 2, 3})); }).find("power of two"), std::string::npos);
    EXPECT_TRUE(mxIsEmpty(mlfFft(mclCreateEmptyArray())));
    mxDestroyArray(copy);
}

TEST_F(MxCrossingBuiltins, NextPowerOfTwoTruncationAndStandardDeviation) {
    // The smallest exponent whose power of two reaches the magnitude: 5 gives 3, as 8 is the first
    // power not below it; 0.3 gives -1; -7 counts as 7 and gives 3. The results are whole numbers,
    // so no tolerance is allowed.
    ExpectNear(All(mlfNextpow2(Row({0, 1, 2, 3, 4, 5, 40, 0.3, -7, 1024, 1025}))), "nextpow2", 0);
    // Truncation goes towards zero on both sides: -2.5 becomes -2 and 2.5 becomes 2.
    ExpectNear(All(mlfFix(Row({-2.5, -1.2, -0.5, 0, 0.5, 1.7, 2.5}))), "fix", 0);
    // Divides by one less than the count: the mean is 5, the squares add up to 32, and the result
    // is sqrt(32 / 7). A single value would divide by 0 and gives 0 instead, as checked below.
    ExpectNear(All(mlfStd(Row({2, 4, 4, 4, 5, 5, 7, 9}))), "std_row", 1e-12);
    mxArray* sm = mlfStd(MxBuiltinsTests::Matrix(4, 2, {1, 2, 3, 5, 4, 9, 10, 11}));
    ExpectShape(sm, "std_matrix");
    ExpectNear(All(sm), "std_matrix", 1e-12);
    ExpectNear(All(mlfStd(mlfScalar(5))), "std_one", 0);
    EXPECT_TRUE(std::isnan(mxGetScalar(mlfNextpow2(mlfScalar(std::nan(""))))));
}

} // namespace MxCrossingBuiltinsTests

// Set operations, arctangent, decimal logarithm, range, left division and the weighted smoothing spline with a
// given parameter against GNU Octave (tests/data/mx_detection_builtins.txt, written by make_mx_detection_builtins.m).
namespace MxDetectionBuiltinsTests {

// Each namespace reads its own file because case names repeat between them: "atan" stands in this
// one and in that of the shape tests, with other inputs.
const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "mx_detection_builtins.txt"));
    return refs;
}

// Infinite references are compared exactly and the rest with a tolerance. There is no branch for
// NaN, so a case whose reference holds one cannot be checked with this helper.
void ExpectRef(const mxArray* got, const std::string& name, double rel = 1e-12) {
    SCOPED_TRACE(name);
    ASSERT_NE(got, nullptr);
    const auto& r = Ref().at(name);
    EXPECT_EQ(std::vector<mwSize>(mxGetDimensions(got), mxGetDimensions(got) + mxGetNumberOfDimensions(got)), r.Dims);
    const std::vector<double> v = MxCrossingBuiltinsTests::All(got);
    ASSERT_EQ(v.size(), r.Values.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (std::isinf(r.Values[i]))
            EXPECT_EQ(v[i], r.Values[i]) << "element " << i;
        else
            EXPECT_NEAR(v[i], r.Values[i], rel * std::max(1.0, std::fabs(r.Values[i]))) << "element " << i;
    }
}

using MxCrossingBuiltinsTests::Row;
mxArray* Col(const std::vector<double>& v) { return mlfTranspose(Row(v)); }

// Adds nothing but a suite name of its own; the context and the leak check are inherited.
class MxDetectionBuiltins : public MxCrossingBuiltinsTests::MxCrossingBuiltins {};

TEST_F(MxDetectionBuiltins, SetsAreSortedWithoutRepeatsInTheShapeOfTheirInputs) {
    // Both lists have repeats and are unsorted. Expected are 1, 2, 3, 5, 7, 8, 9 for the union, 3
    // and 7 for the intersection, and 1, 5, 9 for the difference.
    const std::vector<double> a = {5, 3, 9, 3, 1, 7}, b = {7, 2, 3, 8, 2};
    ExpectRef(mlfUnion(Row(a), Row(b)), "union_rows", 0);
    ExpectRef(mlfUnion(Col(a), Row(b)), "union_col", 0);
    ExpectRef(mlfIntersect(Row(a), Row(b)), "intersect_rows", 0);
    ExpectRef(mlfSetdiff(Row(a), Row(b)), "setdiff_rows", 0);
    ExpectRef(mlfSetdiff(Col(a), Row(b)), "setdiff_col", 0);
    // Empty sets and NaN: a NaN never equals another value, so it stays in a difference and leaves an intersection.
    EXPECT_TRUE(mxIsEmpty(mlfIntersect(Row({1, 2}), Row({3}))));
    EXPECT_EQ(mxGetN(mlfUnion(mclCreateEmptyArray(), Row({2, 1}))), 2u);
    const double nan = std::nan("");
    // Both NaNs stay, though the second set holds one too, and they are not merged with each other
    // as repeats; the 1 is removed. The result has two elements.
    const std::vector<double> d = MxCrossingBuiltinsTests::All(mlfSetdiff(Row({nan, 1, nan}), Row({1, nan})));
    ASSERT_EQ(d.size(), 2u);
    EXPECT_TRUE(std::isnan(d[0]) && std::isnan(d[1]));
    EXPECT_TRUE(mxIsEmpty(mlfIntersect(Row({nan}), Row({nan}))));
}

TEST_F(MxDetectionBuiltins, ArctangentLogarithmAndRangeAgreeWithOctave) {
    const double inf = std::numeric_limits<double>::infinity();
    ExpectRef(mlfAtan(Row({-inf, -2, -0.5, 0, 0.25, 1, 30, inf})), "atan");
    // The logarithm of 0 is minus infinity and an ordinary result, while that of a negative number
    // would be complex and is refused.
    ExpectRef(mlfLog10(Row({0, 1e-3, 0.5, 1, 2, 10, 12345})), "log10");
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { mlfLog10(mlfScalar(-1)); }).find("not real"), std::string::npos);
    // Largest minus smallest, column by column. The first column holds 1, 7, 2 and -5 and gives
    // 12. A row is taken as one line of values, and a NaN in it is passed over: 5 - 2 = 3.
    ExpectRef(mlfRange(MxBuiltinsTests::Matrix(4, 3, {1, 4, -2, 7, 0, 3, 2, 9, 3, -5, 1, 8})), "range_matrix", 0);
    ExpectRef(mlfRange(Row({3, -1, 4, 1, 5})), "range_row", 0);
    EXPECT_EQ(mxGetScalar(mlfRange(Row({2, std::nan(""), 5}))), 3);
}

TEST_F(MxDetectionBuiltins, LeftDivisionOfSquareAndTallSystems) {
    mxArray* A = MxBuiltinsTests::Matrix(3, 3, {4, -2, 1, 3, 6, -4, 2, 1, 8});
    // Two right sides solved in one call, one per column.
    mxArray* B = MxBuiltinsTests::Matrix(3, 2, {12, 1, -25, 0, 32, 2});
    ExpectRef(mlfMldivide(A, B), "mldivide_square", 1e-12);
    // Six rows of 1, i and i^2, so dividing by it fits a parabola through six values: more
    // equations than unknowns, solved by least squares.
    std::vector<double> d;
    for (int i = 1; i <= 6; ++i)
        for (int j = 0; j < 3; ++j) d.push_back(std::pow(i, j));
    ExpectRef(mlfMldivide(MxBuiltinsTests::Matrix(6, 3, d), Col({2.1, 3.9, 8.2, 13.8, 22.1, 31.9})), "mldivide_tall",
              1e-10);
    // A wider system gets its minimum-norm solution.
    mxArray* wide = mlfMldivide(Row({1, 2}), mlfScalar(1));
    ASSERT_EQ(mxGetM(wide), 2u);
    EXPECT_NEAR(mxGetPr(wide)[0], 0.2, 1e-15);
    EXPECT_NEAR(mxGetPr(wide)[1], 0.4, 1e-15);
    mxDestroyArray(wide);
    // The matrix has three rows and the right side one, so they do not go together.
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { mlfMldivide(A, Row({1, 2})); }).find("nonconformant"),
              std::string::npos);
    // A singular system is warned about and gives values that are not finite.
    mlfWarningState("off");
    // Made while warnings are off, so the expected warning does not clutter the output. The values
    // are copied out and the switch is back on before the check.
    const std::vector<double> s = MxCrossingBuiltinsTests::All(
        mlfMldivide(MxBuiltinsTests::Matrix(2, 2, {1, 2, 2, 4}), Col({1, 1})));
    mlfWarningState("on");
    EXPECT_FALSE(std::isfinite(s[0]) && std::isfinite(s[1]));
}

TEST_F(MxDetectionBuiltins, WeightedSmoothingSplineWithAGivenParameterAgreesWithOctave) {
    mxArray* x = Row({1, 2, 3, 4, 5, 6, 7, 8});
    mxArray* v = Row({1.2, 1.9, 3.4, 3.7, 5.6, 5.8, 7.4, 8.1});
    mxArray* w = Row({1, 2, 1, 3, 1, 1, 2, 1});
    // Without query points this gives the piecewise form, which is then evaluated at five points.
    // The second case passes the sites as query points and gets the smoothed values in one step.
    // Both use the weights, so each path is checked with them.
    mxArray* pp = mclSmoothingSpline(x, v, mlfScalar(0.3), nullptr, w);
    ExpectRef(mclPpval(pp, Row({1, 1.5, 2, 4.25, 8})), "csaps_w03", 1e-9);
    ExpectRef(mclSmoothingSpline(x, v, mlfScalar(0.5), x, w), "csaps_w05_sites", 1e-9);
}

} // namespace MxDetectionBuiltinsTests
// Tangent, arctangent, repmat, sort along a dimension, linear interpolation (NaN outside the nodes), unique and
// std against GNU Octave (tests/data/mx_shape_builtins.txt, written by make_mx_shape_builtins.m).
namespace MxShapeBuiltinsTests {

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "mx_shape_builtins.txt"));
    return refs;
}

// Compares values (NaN with NaN) and the shape with the reference; the array is destroyed.
void Expect(mxArray* a, const std::string& name, double rel = 0) {
    // The array is destroyed at the end because this fixture opens no context: there is nothing
    // that would release a temporary later. A result may therefore be handed over directly from
    // the call that makes it, and must not be used afterwards.
    SCOPED_TRACE(name);
    const auto& r = Ref().at(name);
    EXPECT_EQ(std::vector<mwSize>(mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)), r.Dims);
    const std::vector<double> got = MxCrossingBuiltinsTests::All(a);
    ASSERT_EQ(got.size(), r.Values.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(r.Values[i]))
            EXPECT_TRUE(std::isnan(got[i])) << "element " << i;
        else if (rel == 0)
            EXPECT_EQ(got[i], r.Values[i]) << "element " << i;
        else
            EXPECT_NEAR(got[i], r.Values[i], rel * std::max(1.0, std::fabs(r.Values[i]))) << "element " << i;
    }
    mxDestroyArray(a);
}

class MxShapeBuiltins : public ::testing::Test {
protected:
    // Unlike the other fixtures, this one counts arrays without a context around the test. It
    // shows that the functions leave nothing behind when they are called outside one, so each
    // argument and result has to be released by hand.
    void SetUp() override { Live = mclLiveArrayCount(); }
    void TearDown() override { EXPECT_EQ(mclLiveArrayCount(), Live); }
    // Arguments made for one check, destroyed with the fixture's check.
    mxArray* Keep(mxArray* a) {
        Made.push_back(a);
        return a;
    }
    // Hides the free function of the same name and records the array, so arguments can be written
    // inline in a call and still be released.
    mxArray* Row(const std::vector<double>& v) { return Keep(MxCrossingBuiltinsTests::Row(v)); }
    mxArray* Mat(mwSize m, mwSize n, const std::vector<double>& byRows) { return Keep(MxBuiltinsTests::Matrix(m, n, byRows)); }
    mxArray* Num(double v) { return Keep(mlfScalar(v)); }
    // Has to be the last step of a test, ahead of the count in TearDown. The list is emptied too,
    // so a second call does not release the same arrays again.
    void Drop() {
        for (mxArray* a : Made)
            mxDestroyArray(a);
        Made.clear();
    }
    std::vector<mxArray*> Made;
    long Live = 0;
};

TEST_F(MxShapeBuiltins, TangentsAndArctangentsAgreeWithOctave) {
    const double inf = std::numeric_limits<double>::infinity();
    // The inputs include the doubles nearest to pi/4 and pi/2. The latter is not exactly pi/2, so
    // its tangent is a finite number of about 1.6e16, and the tolerance grows with it.
    Expect(mlfTan(Row({-1.2, -0.3, 0, 0.25, 0.7853981633974483, 1.3, 1.5707963267948966})), "tan", 1e-15);
    Expect(mlfAtan(Row({-inf, -4, -0.5, 0, 0.1, 1, 3.5, 1e6, inf, std::nan("")})), "atan", 1e-15);
    Expect(mlfAtan(Mat(2, 2, {0.2, -3, 7, 0.01})), "atan_matrix", 1e-15);
    Drop();
}

TEST_F(MxShapeBuiltins, RepmatTilesDownAndAcross) {
    // Three rows by four copies across give 3-by-4. The next cases give 3-by-2 and, with a block
    // repeated in both directions, 4-by-6.
    Expect(mlfRepmat(Mat(3, 1, {1, 2, 3}), Num(1), Num(4)), "repmat_col");
    Expect(mlfRepmat(Row({0.5, 0.25}), Num(3), Num(1)), "repmat_row");
    Expect(mlfRepmat(Mat(2, 2, {1, 2, 3, 4}), Num(2), Num(3)), "repmat_block");
    // No copies down and two across: an empty array that still has its four columns, so it can be
    // joined with others of that width.
    mxArray* none = mlfRepmat(Row({1, 2}), Num(0), Num(2));
    EXPECT_EQ(mxGetM(none), 0u);
    EXPECT_EQ(mxGetN(none), 4u);
    mxDestroyArray(none);
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mlfRepmat(Row({1}), Num(1.5), Num(1)); }),
              "repmat: the row count must be a whole-number scalar.");
    Drop();
}

TEST_F(MxShapeBuiltins, SortAlongEitherDimensionIsStableWithNaNLast) {
    // By rows: 3, 1, NaN, 2, then 0.5, 0.5, -1, NaN, then 4, NaN, NaN, 4. Sorting the second row
    // gives -1, 0.5, 0.5, NaN with the positions 3, 1, 2, 4: the equal values keep their order.
    const std::vector<double> s{3, 1, std::nan(""), 2, 0.5, 0.5, -1, std::nan(""), 4, std::nan(""), std::nan(""), 4};
    mxArray* perm = nullptr;
    Expect(mlfSortDim(&perm, Mat(3, 4, s), Num(2)), "sort2");
    Expect(perm, "sort2_perm");
    Expect(mlfSortDim(&perm, Mat(3, 4, s), Num(1)), "sort1");
    Expect(perm, "sort1_perm");
    // A matrix has no third dimension to sort along. Null for the permutation is accepted when the
    // caller does not need it.
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mlfSortDim(nullptr, Mat(2, 2, {1, 2, 3, 4}), Num(3)); }),
              "sort: the dimension must be 1 or 2 for a matrix.");
    Drop();
}

TEST_F(MxShapeBuiltins, LinearInterpolationUniqueAndStdAgreeWithOctave) {
    // 0 and 1.3 lie outside the nodes and give NaN; 0.449 lies just before the node 0.45, in a
    // steep and narrow interval where an error in choosing the interval would show.
    Expect(mlfInterp1(Row({0.1, 0.4, 0.45, 1.2}), Row({2, -1, 0.5, 3}),
                      Row({0, 0.1, 0.25, 0.4, 0.449, 0.45, 1, 1.2, 1.3})),
           "interp1", 1e-14);
    // The positions output is not wanted, so null is passed. The row has repeats and a NaN; the
    // next case checks that a column stays a column.
    Expect(mlfUnique(nullptr, Row({3, 1, 2, 3, std::nan(""), 1, 0.5})), "unique");
    Expect(mlfUnique(nullptr, Mat(4, 1, {4, 4, 1, 2})), "unique_col");
    Expect(mlfStd(Mat(5, 1, {0.2, 0.21, 0.19, 0.2, 0.205})), "std_col", 1e-14);
    Drop();
}

} // namespace MxShapeBuiltinsTests

// Spline interpolation, running sums, identity and the single-linkage tree with its cut against GNU Octave
// (tests/data/mx_cluster_builtins.txt, written by make_mx_cluster_builtins.m).
namespace MxClusterBuiltinsTests {

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "mx_cluster_builtins.txt"));
    return refs;
}

// Knows no NaN or infinity, as the reference values it is used with are finite. The default
// tolerance is wider than in the other namespaces; exact cases pass 0.
void ExpectRef(const mxArray* got, const std::string& name, double rel = 1e-10) {
    SCOPED_TRACE(name);
    ASSERT_NE(got, nullptr);
    const auto& r = Ref().at(name);
    EXPECT_EQ(std::vector<mwSize>(mxGetDimensions(got), mxGetDimensions(got) + mxGetNumberOfDimensions(got)), r.Dims);
    const std::vector<double> v = MxCrossingBuiltinsTests::All(got);
    ASSERT_EQ(v.size(), r.Values.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(v[i], r.Values[i], rel * std::max(1.0, std::fabs(r.Values[i]))) << "element " << i;
}

using MxCrossingBuiltinsTests::Row;
mxArray* Col(const std::vector<double>& v) { return mlfTranspose(Row(v)); }

class MxClusterBuiltins : public MxCrossingBuiltinsTests::MxCrossingBuiltins {};

TEST_F(MxClusterBuiltins, NotAKnotSplineInterpolatesAndExtrapolatesAsOctave) {
    const std::vector<double> x = {0.3, 1.1, 1.9, 3.2, 4.0, 5.5, 6.1, 7.8}, y = {1.0, 0.6, -0.2, 0.4, 1.7, 0.9, -0.8, 0.3};
    // Two queries lie on nodes, two outside them on either side. Outside, the end pieces are
    // continued, where linear interpolation would give NaN.
    const std::vector<double> xi = {-1, 0.3, 0.8, 2.5, 4.4, 6.0, 7.8, 9.5};
    ExpectRef(mlfInterp1Method(Row(x), Row(y), Row(xi), "spline"), "spline8");
    // The same nodes in mixed order, each still with its own value. The function has to sort them
    // itself. The queries are a column this time, which also decides the shape of the result.
    const std::vector<int> p = {2, 0, 7, 1, 4, 3, 6, 5};
    std::vector<double> sx, sy;
    for (int k : p) {
        sx.push_back(x[k]);
        sy.push_back(y[k]);
    }
    ExpectRef(mlfInterp1Spline(Row(sx), Row(sy), Col(xi)), "spline8_shuffled");
    // Four nodes (one cubic), three (the parabola) and two (the line).
    for (std::size_t n : {4u, 3u, 2u}) {
        // With fewer nodes there are too few pieces for the usual end conditions, so the curve is
        // a polynomial through all of them.
        const std::vector<double> xn(x.begin(), x.begin() + n), yn(y.begin(), y.begin() + n);
        ExpectRef(mlfInterp1Spline(Row(xn), Row(yn), Row(xi)), "spline" + std::to_string(n));
    }
    // The second column holds the squares of the first, so the two differ in shape and size. Each
    // column is interpolated over the same nodes.
    std::vector<double> twoColumns = y;
    for (double v : y) twoColumns.push_back(v * v);
    mxArray* Y = mxCreateDoubleMatrix(8, 2, mxREAL);
    std::copy(twoColumns.begin(), twoColumns.end(), mxGetPr(Y));
    ExpectRef(mlfInterp1Spline(Col(x), Y, Col(xi)), "spline_columns");
    // A cubic is reproduced exactly, also beyond the nodes.
    const auto cubic = [](double t) { return 0.5 * t * t * t - 2 * t * t + t - 3; };
    std::vector<double> cy;
    for (double t : x) cy.push_back(cubic(t));
    const std::vector<double> got = MxCrossingBuiltinsTests::All(mlfInterp1Spline(Row(x), Row(cy), Row(xi)));
    for (std::size_t k = 0; k < xi.size(); ++k) EXPECT_NEAR(got[k], cubic(xi[k]), 1e-9) << xi[k];
    // Three refusals told apart by a word of their message: too few nodes, a node given twice, and
    // a method name that is not known.
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { mlfInterp1Spline(Row({1}), Row({2}), Row({1})); }).find("two nodes"),
              std::string::npos);
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { mlfInterp1Spline(Row({1, 1, 2}), Row({2, 3, 4}), Row({1})); })
                  .find("distinct"),
              std::string::npos);
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { mlfInterp1Method(Row({1, 2}), Row({2, 3}), Row({1}), "akima"); })
                  .find("unknown method"),
              std::string::npos);
}

TEST_F(MxClusterBuiltins, RunningSumsAndIdentity) {
    // Sums run down each column: 1, 7, 2, -5 becomes 1, 8, 10, 5. A row is summed along its length
    // instead: 3, 2, 6, 7, 12.
    ExpectRef(mlfCumsum(MxBuiltinsTests::Matrix(4, 3, {1, 4, -2, 7, 0, 3, 2, 9, 3, -5, 1, 8})), "cumsum_matrix", 0);
    ExpectRef(mlfCumsum(Row({3, -1, 4, 1, 5})), "cumsum_row", 0);
    ExpectRef(mlfEye(mlfScalar(3), mlfScalar(4)), "eye34", 0);
    // A null column count makes the matrix square. A size of 0 gives an empty matrix and no error.
    mxArray* square = mlfEye(mlfScalar(2), nullptr);
    EXPECT_EQ(MxCrossingBuiltinsTests::All(square), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_TRUE(mxIsEmpty(mlfEye(mlfScalar(0), nullptr)));
    EXPECT_TRUE(mxIsEmpty(mlfCumsum(mclCreateEmptyArray())));
}

TEST_F(MxClusterBuiltins, SingleLinkageTreeAndItsCutIntoAtMostNClusters) {
    // Seven points on a line with gaps of 1, 0.5, 2.5, 0.2, 4.8 and 0.7. In single linkage
    // clusters join at the smallest gap between them, so the merges come at 0.2, 0.5, 0.7, 1, 2.5
    // and 4.8.
    const std::vector<double> p = {0, 1, 1.5, 4, 4.2, 9, 9.7};
    // The distances of all pairs in the order (1,2), (1,3) up to (6,7), 7 * 6 / 2 = 21 of them.
    // The tree function works out the number of points from this length and relies on this order.
    std::vector<double> y;
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = i + 1; j < p.size(); ++j) y.push_back(std::fabs(p[i] - p[j]));
    mxArray* Z = mlfSingleLinkage(Row(y));
    ExpectRef(Z, "linkage", 1e-12);
    // Cutting into two separates 9 and 9.7 from the rest; three also splits off 4 and 4.2; four
    // leaves the point 0 alone. The labels are whole numbers and compared exactly.
    for (int n = 1; n <= 4; ++n) ExpectRef(mlfClusterMaxclust(Z, mlfScalar(n)), "cluster" + std::to_string(n), 0);
    // More clusters than points: every point alone.
    EXPECT_EQ(MxCrossingBuiltinsTests::All(mlfClusterMaxclust(Z, mlfScalar(10))),
              (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
    // Two points; a vector that is no pair count; a cut into no cluster.
    EXPECT_EQ(MxCrossingBuiltinsTests::All(mlfSingleLinkage(mlfScalar(2.5))), (std::vector<double>{1, 2, 2.5}));
    // Two distances fit no number of points: two points have one, three have three.
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { mlfSingleLinkage(Row({1, 2})); }).find("m(m-1)/2"),
              std::string::npos);
    EXPECT_NE(TnTest::MessageOf<Mx::ERunTime>([&] { mlfClusterMaxclust(Z, mlfScalar(0)); }).find("positive"),
              std::string::npos);
    // A NaN distance joins last.
    mxArray* withNaN = mlfSingleLinkage(Row({std::nan(""), 1, 2}));
    // Points 1 and 3 join first at 1. Point 2 is then NaN from one member and 2 from the other,
    // and the number counts. Cell 5 of the 2-by-3 result is the distance of the second merge.
    EXPECT_EQ(mxGetPr(withNaN)[5], 2);
}

// The same tree and cuts against the statistics package's linkage and cluster (tests/data/mx_linkage_statistics.txt,
// written by make_mx_linkage_statistics.m): clusters compared after numbering them by size.
std::vector<double> NumberedBySize(const std::vector<double>& labels) {
    // Cluster numbers are arbitrary, so two programs can agree on the groups and still label them
    // differently. Here the largest cluster becomes 1, the next 2 and so on: 7, 7, 7, 2, 2, 5
    // becomes 1, 1, 1, 2, 2, 3.
    std::map<double, int> count;
    for (double l : labels) ++count[l];
    std::vector<std::pair<int, double>> order;
    // The size is stored negated so that ascending order puts the largest cluster first. Clusters
    // of equal size follow in the order of their original labels.
    for (const auto& [l, n] : count) order.emplace_back(-n, l);
    std::sort(order.begin(), order.end());
    std::map<double, double> rank;
    for (std::size_t k = 0; k < order.size(); ++k) rank[order[k].second] = static_cast<double>(k + 1);
    std::vector<double> r;
    for (double l : labels) r.push_back(rank[l]);
    return r;
}

TEST_F(MxClusterBuiltins, TreeAndCutsAgreeWithTheStatisticsPackage) {
    static const auto refs =
        TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "mx_linkage_statistics.txt"));
    mxArray* Z = mlfSingleLinkage(Row(refs.at("distances").Values));
    const std::vector<double> z = MxCrossingBuiltinsTests::All(Z), want = refs.at("tree").Values;
    ASSERT_EQ(z.size(), want.size());
    // The tree has three columns: the two clusters joined and their distance. Stored by columns,
    // merge r has its members at r and r + rows and its distance at r + 2 * rows.
    const std::size_t rows = z.size() / 3;
    for (std::size_t r = 0; r < rows; ++r) {
        // Which of the two members is named first carries no meaning, so the smaller is compared
        // with the smaller and the larger with the larger.
        EXPECT_EQ(std::min(z[r], z[r + rows]), std::min(want[r], want[r + rows])) << "merge " << r + 1;
        EXPECT_EQ(std::max(z[r], z[r + rows]), std::max(want[r], want[r + rows])) << "merge " << r + 1;
        EXPECT_NEAR(z[r + 2 * rows], want[r + 2 * rows], 1e-12) << "merge " << r + 1;
    }
    for (int n = 1; n <= 4; ++n) {
        const std::vector<double> got = MxCrossingBuiltinsTests::All(mlfClusterMaxclust(Z, mlfScalar(n)));
        EXPECT_EQ(NumberedBySize(got), NumberedBySize(refs.at("maxclust" + std::to_string(n)).Values)) << n;
    }
}

} // namespace MxClusterBuiltinsTests

// Matrix products and powers (the sum of an adjacency matrix's powers that tests a cluster for connection) and
// sprintf's %s over character matrices, against GNU Octave (tests/data/mx_melt_builtins.txt, written by
// make_mx_melt_builtins.m; texts as character codes).
namespace MxMeltBuiltinsTests {

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "mx_melt_builtins.txt"));
    return refs;
}

// Texts are stored in the reference file as character codes. The cells are read as unsigned, so a
// code above 127 does not turn negative and can be compared with the number in the file.
void ExpectRef(const mxArray* got, const std::string& name, double rel = 1e-12) {
    SCOPED_TRACE(name);
    ASSERT_NE(got, nullptr);
    const auto& r = Ref().at(name);
    EXPECT_EQ(std::vector<mwSize>(mxGetDimensions(got), mxGetDimensions(got) + mxGetNumberOfDimensions(got)), r.Dims);
    std::vector<double> v;
    if (mxIsChar(got)) {
        const auto* c = static_cast<const char*>(mxGetData(got));
        for (mwSize i = 0; i < mxGetNumberOfElements(got); ++i) v.push_back(static_cast<unsigned char>(c[i]));
    } else {
        v = MxCrossingBuiltinsTests::All(got);
    }
    ASSERT_EQ(v.size(), r.Values.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(v[i], r.Values[i], rel * std::max(1.0, std::fabs(r.Values[i]))) << "element " << i;
}

mxArray* Matrix(mwSize m, mwSize n, const std::vector<double>& byRows) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    for (mwSize i = 0; i < m; ++i)
        for (mwSize j = 0; j < n; ++j) mxGetPr(a)[i + m * j] = byRows[i * n + j];
    return a;
}

class MxMeltBuiltins : public MxCrossingBuiltinsTests::MxCrossingBuiltins {};

TEST_F(MxMeltBuiltins, MatrixProductsAndPowersAgreeWithOctave) {
    // Similarities of four samples, symmetric with 1 on the diagonal. Above 0.7 lie the pairs 1-2
    // and 2-3, and nothing links the fourth sample.
    mxArray* S = Matrix(4, 4, {1, 0.8, 0.5, 0.2, 0.8, 1, 0.9, 0.1, 0.5, 0.9, 1, 0.3, 0.2, 0.1, 0.3, 1});
    // The comparison gives ones on the diagonal too, as each sample is like itself; subtracting
    // the identity removes them, so that a step in the graph leads to another sample.
    mxArray* A = mlfMinus(mlfGt(S, mlfScalar(0.7)), mlfEye(mlfScalar(4), mlfScalar(4)));
    ExpectRef(A, "adjacency");
    mxArray* sum = mxCreateDoubleMatrix(4, 4, mxREAL);
    // An entry of the p-th power counts the ways from one sample to another in p steps. Samples 1
    // and 3 have no direct link but one way of two steps, so their entry in the sum is positive.
    // Four samples need no longer ways.
    for (int p = 1; p <= 4; ++p) sum = mlfPlus(sum, mlfMpower(A, mlfScalar(p)));
    ExpectRef(sum, "power_sum"); // the fourth sample reaches no other: its row and column hold zeros
    // The operand is the logical result of a comparison and is multiplied as numbers. Power 0
    // gives the identity, and a negative power goes through the inverse.
    ExpectRef(mlfMpower(mlfGt(S, mlfScalar(0.7)), mlfScalar(3)), "logical_cube");
    ExpectRef(mlfMpower(A, mlfScalar(0)), "power_zero");
    mxArray* B = Matrix(3, 3, {2, 1, 0, 1, 3, 1, 0, 1, 4});
    ExpectRef(mlfMpower(B, mlfScalar(-2)), "power_negative", 1e-12);
    ExpectRef(mlfMpower(B, mlfScalar(7)), "power_seven");
    // A 2-by-0 times a 0-by-3 matrix has the outer sizes, 2-by-3, and is filled with zeros, since
    // each entry is a sum of no terms.
    ExpectRef(mlfMtimes(mxCreateDoubleMatrix(2, 0, mxREAL), mxCreateDoubleMatrix(0, 3, mxREAL)), "product_empty");
    // Row times column is one number, 4 + 10 + 18 = 32; column times row, next, is a 2-by-3
    // matrix. A scalar operand multiplies each element and needs no matching size.
    ExpectRef(mlfMtimes(MxCrossingBuiltinsTests::Row({1, 2, 3}), Matrix(3, 1, {4, 5, 6})), "product_row_column");
    ExpectRef(mlfMtimes(Matrix(2, 1, {1, 2}), MxCrossingBuiltinsTests::Row({3, 4, 5})), "product_column_row");
    ExpectRef(mlfMtimes(mlfScalar(2.5), B), "product_scalar");
    // A power needs a square matrix, and a product as many columns on the left as rows on the
    // right; 3 and 2 do not match.
    EXPECT_THROW(mlfMpower(Matrix(2, 3, {1, 2, 3, 4, 5, 6}), mlfScalar(2)), Mx::ERunTime);
    EXPECT_THROW(mlfMtimes(Matrix(2, 3, {1, 2, 3, 4, 5, 6}), Matrix(2, 2, {1, 2, 3, 4})), Mx::ERunTime);
}

TEST_F(MxMeltBuiltins, SprintfTakesCharacterMatricesWholeWithTheirBlanksAndAnyLength) {
    const char* rows[] = {"Std1 ", "Std22"};
    mxArray* names = mxCreateCharMatrixFromStrings(2, rows);
    // The arguments are taken by value because the call needs a pointer to a list it may write to,
    // which a list written in braces at the call does not offer.
    const auto sprintf = [](const char* format, std::vector<mxArray*> args) {
        return mlfSprintf(mxCreateString(format), static_cast<int>(args.size()), args.data());
    };
    // A whole matrix given to one %s is read down its columns, so the two names come out
    // interleaved, not one after the other. To print a name its row has to be taken out first, as
    // below.
    ExpectRef(sprintf("%s", {names}), "sprintf_matrix");
    mxArray* row1[2] = {mlfScalar(1), nullptr};
    mxArray* first = mlfIndexRef(names, 2, row1);
    ExpectRef(sprintf("[%s]", {first}), "sprintf_row");
    mxArray* row2[2] = {mlfScalar(2), nullptr};
    // The message grows by feeding the previous text back in as an argument. Each step must keep
    // the blanks and brackets of the one before; the first name keeps its trailing blank in front
    // of the comma.
    mxArray* t = sprintf("Error 6022 in Scanning: Problem grouping internal standard(s) [%s", {first});
    t = sprintf("%s, %s", {t, mlfIndexRef(names, 2, row2)});
    t = sprintf("%s].", {t});
    ExpectRef(t, "sprintf_6022");
    // 603 characters in total, so a result buffer of a small fixed size would cut the text or
    // overflow.
    ExpectRef(sprintf("%s, %s", {mxCreateString(std::string(600, 'x').c_str()), mxCreateString("y")}), "sprintf_long");
    // A width fills with blanks on the left, and with a minus on the right: six blanks before
    // "ab", four after "cd".
    ExpectRef(sprintf("<%8s|%-6s>", {mxCreateString("ab"), mxCreateString("cd")}), "sprintf_width");
}

} // namespace MxMeltBuiltinsTests

// ---- the quasi-Newton minimiser (mclFminOrvane; by name mclFminOrvaneByName) against GNU Octave's fminunc from
// the same starts (tests/data/mx_fminunc.txt, written by make_mx_fminunc.m), its limits and non-finite objectives.
namespace MxFminOrvaneTests {

// The lines have the same layout as in the other reference files, but the sizes are read and
// dropped: the values are enough, as each case is a plain list. For the minima it is the point
// followed by the value there.
std::map<std::string, std::vector<double>> FminRef() {
    std::map<std::string, std::vector<double>> refs;
    std::istringstream in(TnTest::ReadFile(TnTest::DataPath(__FILE__, "mx_fminunc.txt")));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string name;
        std::size_t nd = 0, d = 0;
        l >> name >> nd;
        for (std::size_t k = 0; k < nd; ++k) l >> d;
        std::string v;
        while (l >> v) refs[name].push_back(std::strtod(v.c_str(), nullptr)); // NaN and Inf included
    }
    return refs;
}

double Rosen(const double* x, void*) {
    return 100 * (x[1] - x[0] * x[0]) * (x[1] - x[0] * x[0]) + (1 - x[0]) * (1 - x[0]);
}
double Quad6(const double* z, void*) {
    double s = 0;
    for (int k = 0; k < 6; ++k) s += (z[k] - (k + 1)) * (z[k] - (k + 1)) * (k + 1);
    return s;
}
// A tilted bowl with its minimum 2 at (3, -1). The mixed term makes the coordinates depend on each
// other, and the offset of 2 shows whether the value is returned and not taken as 0.
double Bowl(const double* x, void*) {
    return (x[0] - 3) * (x[0] - 3) + 10 * (x[1] + 1) * (x[1] + 1) + (x[0] - 3) * (x[1] + 1) + 2;
}
// NaN beyond x = 2 along the first coordinate: the search must back away from it.
double Fenced(const double* x, void*) {
    // The minimum at (1.9, 0) lies just 0.1 before the region without values, so a step that is
    // slightly too long lands in it.
    return x[0] > 2 ? std::nan("") : (x[0] - 1.9) * (x[0] - 1.9) + x[1] * x[1];
}
double AlwaysNaN(const double*, void*) {
    return std::nan("");
}
int Calls = 0;
// Finite at the start alone, compared exactly, so each other point the search tries gives
// infinity. The counter shows whether it gives up or goes on trying.
double InfAwayFromStart(const double* x, void*) {
    ++Calls;
    return x[0] == 5 && x[1] == 5 ? 1.0 : INFINITY;
}

// The routine is called with two inputs although the objective needs one, so its table entry
// declares two. The assertion returns before the output is set if the count is wrong.
void BowlByName(int, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    ASSERT_EQ(nrhs, 2); // the trial point and an empty array
    EXPECT_TRUE(mxIsEmpty(prhs[1]));
    plhs[0] = mlfScalar(Bowl(mxGetPr(prhs[0]), nullptr));
}

class MxFminOrvane : public ::testing::Test {
protected:
    void SetUp() override {
        Live = mclLiveArrayCount();
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        mlfRestorePreviousContext(0, 0);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    long Live = 0;
};

// Compares the end points and not the path, unlike the simplex search: another quasi-Newton method
// may take other steps to the same minimum. The limits are checked as upper bounds.
TEST_F(MxFminOrvane, ReachesOctavesMinimaWithinItsLimits) {
    const auto refs = FminRef();
    struct TCase {
        const char* Name;
        mclObjectiveFcn F;
        std::vector<double> X0;
        // How far the point may lie from the reference. The Rosenbrock valley is so flat along its
        // floor that two good minima can differ by about 1e-3, so its tolerance is much wider than
        // those of the bowls.
        double TolX;
    };
    const TCase cases[] = {{"fminunc_rosen", Rosen, {-1.2, 1}, 2e-3},
                           {"fminunc_quad6", Quad6, {0, 0, 0, 0, 0, 0}, 1e-5},
                           {"fminunc_bowl", Bowl, {0, 0}, 1e-5}};
    for (const TCase& c : cases) {
        std::vector<double> x = c.X0;
        double fval = 0;
        int iterations = 0, count = 0;
        const int flag = mclFminOrvane(c.F, nullptr, x.size(), x.data(), nullptr, &fval, &iterations, &count);
        const std::vector<double>& want = refs.at(c.Name);
        // The reference has one entry more than the point: its last is the value at the minimum.
        ASSERT_EQ(want.size(), x.size() + 1) << c.Name;
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], want[i], c.TolX) << c.Name << " " << i;
        EXPECT_NEAR(fval, want.back(), 1e-5 * std::max(1.0, std::fabs(want.back()))) << c.Name;
        // No options were given, so these are the default limits: 400 iterations and 100
        // evaluations for each variable, that is 200 for two and 600 for six.
        EXPECT_LE(iterations, 400) << c.Name;
        EXPECT_LE(count, 100 * static_cast<int>(x.size())) << c.Name;
        EXPECT_GE(flag, 0) << c.Name;
    }
}

TEST_F(MxFminOrvane, LimitsAndNonFiniteObjectives) {
    // At most MaxIter iterations: flag 0.
    std::vector<double> x = {-1.2, 1};
    int iterations = 0, count = 0;
    // The first option limits the iterations, the second the evaluations, and NaN leaves the
    // default in place. With one limit set at a time, it is clear which of them ended the search.
    const mclFminOrvaneOptions three = {3, std::nan(""), std::nan(""), std::nan("")};
    EXPECT_EQ(mclFminOrvane(Rosen, nullptr, 2, x.data(), &three, nullptr, &iterations, &count), 0);
    EXPECT_EQ(iterations, 3);
    // At most MaxFunEvals evaluations: flag 0, never one more.
    x = {-1.2, 1};
    const mclFminOrvaneOptions few = {std::nan(""), 17, std::nan(""), std::nan("")};
    EXPECT_EQ(mclFminOrvane(Rosen, nullptr, 2, x.data(), &few, nullptr, nullptr, &count), 0);
    // Evaluations for the gradient count too, so the limit can fall in the middle of one. It has
    // to hold exactly even there.
    EXPECT_EQ(count, 17);
    // NaN at the start: ends at once with flag -1, the start vector unchanged.
    x = {1, 2};
    double fval = 0;
    // A single evaluation is enough to see that there is nothing to start from. The value NaN is
    // still reported, while the point is left for the caller as it was.
    EXPECT_EQ(mclFminOrvane(AlwaysNaN, nullptr, 2, x.data(), nullptr, &fval, nullptr, &count), -1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(x, (std::vector<double>{1, 2}));
    EXPECT_TRUE(std::isnan(fval));
    // Infinite everywhere but the start: the gradient is not finite, flag -1 within the limits.
    x = {5, 5};
    Calls = 0;
    // The start has a value but its differences are infinite, so no direction can be formed. The
    // best value known, 1 at the start, is returned with the failure flag.
    EXPECT_EQ(mclFminOrvane(InfAwayFromStart, nullptr, 2, x.data(), nullptr, &fval, nullptr, &count), -1);
    EXPECT_LE(Calls, 200);
    EXPECT_EQ(fval, 1);
    // A NaN region next to the minimum: the line search backs away from it and the search converges.
    x = {0, 1};
    // Flag 1 means that the search converged; a NaN met on the way is treated as a bad step and
    // not as the end.
    EXPECT_EQ(mclFminOrvane(Fenced, nullptr, 2, x.data(), nullptr, &fval, nullptr, &count), 1);
    EXPECT_NEAR(x[0], 1.9, 1e-5);
    EXPECT_NEAR(x[1], 0, 1e-5);
    EXPECT_LE(count, 200);
}

TEST_F(MxFminOrvane, ByNameFindsTheObjectiveOnce) {
    const mlfFunctionTableEntry table[] = {{"bowlByName", BowlByName, 2, 1, nullptr}};
    mclLibInit("MxFminOrvaneTest", table, 1, nullptr, 0);
    mxArray *fval = nullptr, *flag = nullptr, *output = nullptr;
    // A new matrix is filled with zeros, which is the start (0, 0) of the reference case.
    mxArray* start = mxCreateDoubleMatrix(1, 2, mxREAL);
    // The routine is looked up by name among the started libraries. Value, flag and the structure
    // with the counts come back through the variables, each of which may be null, as the refused
    // calls below pass them.
    mxArray* x = mclFminOrvaneByName(&fval, &flag, &output, "bowlByName", start);
    const auto want = FminRef().at("fminunc_bowl");
    EXPECT_NEAR(mxGetPr(x)[0], want[0], 1e-5);
    EXPECT_NEAR(mxGetPr(x)[1], want[1], 1e-5);
    EXPECT_NEAR(mxGetScalar(fval), want[2], 1e-9);
    EXPECT_EQ(mxGetScalar(flag), 1);
    EXPECT_EQ(mxGetM(x), 1u); // the shape of the start
    EXPECT_GT(mxGetScalar(mxGetField(output, 0, "funcCount")), 0);
    EXPECT_GT(mxGetScalar(mxGetField(output, 0, "iterations")), 0);
    mclLibTerm("MxFminOrvaneTest");
    // The library was stopped on the line above, so the same call that just worked now finds no
    // routine.
    EXPECT_THROW(mclFminOrvaneByName(nullptr, nullptr, nullptr, "bowlByName", start), Mx::ERunTime);
    EXPECT_THROW(mclFminOrvaneByName(nullptr, nullptr, nullptr, "", start), Mx::ERunTime);
    EXPECT_THROW(mclFminOrvaneByName(nullptr, nullptr, nullptr, "bowlByName", mclCreateEmptyArray()), Mx::ERunTime);
}

} // namespace MxFminOrvaneTests

namespace MxFminOrvaneTests {

TEST_F(MxFminOrvane, InfNormHoldsNaNAsOctaveDoes) {
    const auto want = FminRef().at("norm_inf");
    // Asks for the norm with p = infinity: for a vector the largest magnitude, for a matrix the
    // largest sum of magnitudes in a row. 1, 2 over -3, 4 gives 7, and the vector -4, 2 gives 4.
    const auto inf = [](mxArray* a) { return mxGetScalar(mlfNormP(a, mlfScalar(INFINITY))); };
    const double nan = std::nan("");
    const std::vector<double> got = {inf(MxBuiltinsTests::Matrix(1, 3, {1, nan, 3})), inf(MxBuiltinsTests::Matrix(2, 2, {1, nan, 2, 3})),
                                     inf(MxBuiltinsTests::Matrix(1, 2, {-4, 2})),     inf(MxBuiltinsTests::Matrix(1, 2, {1, -INFINITY})),
                                     inf(MxBuiltinsTests::Matrix(2, 2, {1, 2, -3, 4})), inf(mxCreateDoubleMatrix(0, 0, mxREAL))};
    // The results are listed in the order of the reference line, which holds one number per
    // matrix, so a case may only be added to both at the same place.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i])) EXPECT_TRUE(std::isnan(got[i])) << i;
        else EXPECT_EQ(got[i], want[i]) << i;
    }
}

} // namespace MxFminOrvaneTests

namespace MxFindCountTests {

// find(a, n) against Octave's answers (data/make_mx_find.m): sizes, then values.
TEST(MxFindCount, FirstPositionsAsOctaveGivesThem) {
    // There is no fixture here, so the test opens its context itself and closes it on its last
    // line; the arrays of the cases belong to it.
    mlfEnterNewContext(0, 0);
    // Fills the cells in storage order, unlike the helpers that take rows. {1, 3, 2, 0} as 2-by-2
    // therefore has its zero at position 4, and the positions found are 1, 2, 3.
    const auto m = [](std::size_t r, std::size_t c, const std::vector<double>& v) {
        mxArray* a = mxCreateDoubleMatrix(r, c, mxREAL);
        for (std::size_t i = 0; i < v.size(); ++i) mxGetPr(a)[i] = v[i];
        return a;
    };
    // The shape is part of the expectation: nothing found in a row gives 1-by-0, nothing in a
    // 2-by-2 matrix 0-by-1, and nothing in a 0-by-0 array 0-by-0. The limit is a maximum, so
    // asking for 5 with three present gives three.
    struct TCase {
        mxArray* A;
        double N;
        std::size_t Rows, Cols;
        std::vector<double> Want;
    };
    const double nan = std::nan("");
    const std::vector<TCase> cases = {
        {m(1, 5, {0, 3, 0, 5, 6}), 2, 1, 2, {2, 4}}, {m(4, 1, {0, 3, 0, 5}), 1, 1, 1, {2}},
        {m(0, 0, {}), 1, 0, 0, {}},                   {m(1, 2, {0, 0}), 1, 1, 0, {}},
        {m(1, 2, {1, 2}), 0, 1, 0, {}},               {m(1, 0, {}), 2, 1, 0, {}},
        {m(2, 2, {0, 0, 0, 0}), 2, 0, 1, {}},         {m(2, 2, {1, 3, 2, 0}), 5, 3, 1, {1, 2, 3}},
        {m(1, 3, {nan, 0, -1}), 3, 1, 2, {1, 3}}};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        mxArray* r = mlfFindCount(cases[k].A, mlfScalar(cases[k].N));
        EXPECT_EQ(mxGetM(r), cases[k].Rows) << k;
        EXPECT_EQ(mxGetN(r), cases[k].Cols) << k;
        // Positions count from 1. NaN is not zero and counts as found, as the last case shows with
        // positions 1 and 3.
        EXPECT_EQ(std::vector<double>(mxGetPr(r), mxGetPr(r) + mxGetNumberOfElements(r)), cases[k].Want) << k;
    }
    for (double bad : {1.5, -1.0, nan}) {
        // Stays empty if the call does not throw, and the comparison with the message then fails,
        // so a count that is wrongly accepted is noticed. A fraction, a negative number and NaN
        // share one text.
        std::string e;
        try {
            mlfFindCount(m(1, 2, {1, 2}), mlfScalar(bad));
        } catch (const Mx::ERunTime& x) {
            e = x.what();
        }
        EXPECT_EQ(e, "find: N must be a non-negative integer") << bad;
    }
    mlfRestorePreviousContext(0, 0);
}

} // namespace MxFindCountTests
