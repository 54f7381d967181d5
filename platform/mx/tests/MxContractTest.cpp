// The array run time's contract, item by item: one table of operations against GNU Octave's values
// (tests/data/mx_contract.txt, written by make_mx_contract.m; relative tolerance 1e-12), and one table of the
// run time's own cases that Octave cannot give (error texts, conditions, control, files, random draws).

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace MxContractTests {

// Fills an m by n matrix from values listed column by column, the order in which mxArray stores
// them: Mat(2, 2, {1, 3, 2, 4}) is the matrix with rows 1 2 and 3 4. The copy's length comes from
// v alone, so v must hold exactly m * n values.
mxArray* Mat(mwSize m, mwSize n, const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    // An empty vector may have a null data pointer, which memcpy must not get even for a length of
    // zero.
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
mxArray* Row(const std::vector<double>& v) { return Mat(1, v.size(), v); }
mxArray* S(double d) { return mlfScalar(d); }
// Gives the elements as doubles in storage order. Comparisons return logical arrays, whose
// elements are not doubles, so they are read through mxGetLogicals and become 0 or 1. Pass double
// or logical arrays here; the array itself stays with its owner.
std::vector<double> Vals(const mxArray* a) {
    std::vector<double> r(mxGetNumberOfElements(a));
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = mxIsLogical(a) ? mxGetLogicals(a)[i] : mxGetPr(a)[i];
    return r;
}
// The two pointers select the vector's range constructor, so the result has one entry per
// dimension, not two entries.
std::vector<mwSize> Dims(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}
// Copies the text before freeing the buffer that mxArrayToString allocated. A null result, as for
// an array that is not text, turns into an empty string.
std::string Str(const mxArray* a) {
    char* t = mxArrayToString(a);
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}
// One subscript indexes linearly, two give rows and columns. The vector is taken by value because
// the run time wants a pointer to non-const entries. A null entry stands for a whole dimension:
// the mtimes case takes rows 1 to 3 of M with all its columns.
mxArray* Idx(mxArray* a, std::vector<mxArray*> idx) { return mlfIndexRef(a, static_cast<int>(idx.size()), idx.data()); }

// The simplex search's objective, called by name: (p1 - 1)^2 + 10 (p2 + 2)^2.
void Bowl(int nlhs, mxArray* plhs[], int, mxArray* prhs[]) {
    // The point is read as two doubles, so the search must start from a two-element array.
    const double* p = mxGetPr(prhs[0]);
    // The least value, 0, lies at (1, -2); at the search's starting point (0, 0) the value is 1 +
    // 40 = 41.
    plhs[0] = mlfScalar((p[0] - 1) * (p[0] - 1) + 10 * (p[1] + 2) * (p[1] + 2));
    (void)nlhs;
}
// The text must equal the name passed to mlfFminsearch, which finds the function through this
// table once mclLibInit has registered it.
const mlfFunctionTableEntry BowlTable[] = {{"ContractBowl", Bowl, 1, 1, nullptr}};

// Runs each test inside its own run-time context and checks that no array outlives it. This is why
// the tests can leave temporary results undestroyed: the context frees them when it is closed.
// Arrays held through mlfAssign are not temporary and must be destroyed by the test itself.
class MxContract : public ::testing::Test {
protected:
    void SetUp() override {
        // Counted before the context opens, so that arrays already alive at that point are not
        // blamed on the test.
        Live = mclLiveArrayCount();
        // Saved before the next line replaces it, since TearDown has to put the same handler back.
        Old = mlfGetErrorHandler();
        mlfSetErrorHandler([](const char*, int) {}); // raised texts are checked where they are caught
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        // Must come before the count below, because closing the context is what releases the
        // temporaries.
        mlfRestorePreviousContext(0, 0);
        mlfSetErrorHandler(Old);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    long Live = 0;
    mlfErrorHandlerFcn Old = nullptr;
};

// Each case is a function that builds its result when the loop reaches it, and the loop compares
// shape first, then values, with the reference of the same name. The order of the table matters:
// sort_v fills sortPerm for sort_v_perm, and fft_re fills F for fft_im and ifft.
TEST_F(MxContract, OperationsAgreeWithOctave) {
    const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "mx_contract.txt"));
    const double nan = std::nan("");
    // Listed by columns, so the first row is 4 1 7. Linear index 6 is row 2 of column 2, hence
    // index_linear picks 4, 9 and 10.
    mxArray* M = Mat(4, 3, {4, 2, 8, 2, 1, 9, 1, 2, 7, 3, 6, 10});
    // Has a NaN and repeated values on purpose of the sort, min and isnan cases: the least value 1
    // stands at positions 2 and 5, and the mask v > 4 leaves 5, 9, 6, 5.
    mxArray* v = Row({3, 1, nan, 4, 1, 5, 9, 2, 6, 5});
    mxArray* A = Mat(3, 3, {4, 3, 2, -2, 6, 1, 1, -4, 8});
    mxArray* b = Mat(3, 1, {12, -25, 32});
    // Unevenly spaced but ascending from 0 to 8, so the queries -1 and 9 of interp1_linear fall
    // outside the range.
    mxArray* x = Row({0, 0.5, 1.7, 2, 3.1, 4, 5.5, 6, 7.2, 8});
    std::vector<double> yv;
    // The corrcoef, polyfit and interp1 cases all use this curve; changing the formula or x moves
    // their results away from the stored references.
    for (double t : Vals(x)) yv.push_back(std::sin(t) + 0.1 * t * t);
    mxArray* y = Row(yv);
    // Shared by the three Fourier cases and held through mlfAssign, so it outlives the case that
    // fills it and is destroyed at the end of the test.
    mxArray* F = nullptr;
    mxArray *sortPerm = nullptr, *minAt = nullptr, *maxAt = nullptr;
    // Makes ContractBowl known by name, which the simplex search after the loop depends on.
    mclLibInit("MxContractTest", BowlTable, 1, nullptr, 0);
    const std::vector<std::pair<std::string, std::function<mxArray*()>>> cases = {
        {"divide_by_zero", [&] { return mlfRdivide(Row({1, -1, 0}), Row({0, 0, 0})); }},
        {"nan_compare", [&] { return Row({Vals(mlfLt(S(nan), S(1)))[0], Vals(mlfGt(S(nan), S(1)))[0],
                                          Vals(mlfEq(S(nan), S(nan)))[0], Vals(mlfNe(S(nan), S(nan)))[0]}); }},
        {"eps", [&] { return mlfEps(); }},
        {"size_M", [&] { return mlfSize(M, nullptr); }},
        {"length_M", [&] { return mlfLength(M); }},
        {"length_empty", [&] { return mlfLength(mlfZeros(S(0), S(3), nullptr)); }},
        {"zeros_2x3", [&] { return mlfZeros(S(2), S(3), nullptr); }},
        {"ones_3x2", [&] { return mlfOnes(S(3), S(2), nullptr); }},
        {"repmat", [&] { return mlfRepmat(Mat(2, 2, {1, 3, 2, 4}), S(2), S(3)); }},
        {"squeeze", [&] { const mwSize d[3] = {1, 2, 3}; return mlfSqueeze(mlfReshape(mlfColon(S(1), nullptr, S(6)), 3, d)); }},
        {"cat3", [&] { return mlfCat(S(3), Mat(2, 2, {1, 3, 2, 4}), Mat(2, 2, {5, 7, 6, 8})); }},
        {"cat1_empty", [&] { return mlfCat(S(1), mclCreateEmptyArray(), Row({1, 2, 3})); }},
        {"horzcat_empty", [&] { return mlfHorzcat(mlfHorzcat(mclCreateEmptyArray(), Row({1, 2})), mclCreateEmptyArray()); }},
        {"colon_away", [&] { return mlfColon(S(5), S(1), S(1)); }},
        {"colon_down", [&] { return mlfColon(S(5), S(-2), S(0)); }},
        {"index_sub", [&] { return Idx(M, {Row({2, 3}), Row({1, 3})}); }},
        {"index_linear", [&] { return Idx(M, {Row({1, 6, 12})}); }},
        {"index_mask", [&] { return Idx(v, {mlfFind(mlfGt(v, S(4)))}); }},
        {"index_end", [&] { return Idx(M, {S(4), S(3 - 1)}); }},
        {"grow", [&] { mxArray* g = nullptr; mlfAssign(&g, Row({1, 2})); mxArray* i = S(5); mlfIndexAssign(&g, 1, &i, S(7));
                       // Writing element 5 of a two-element row fills the gap with zeros: 1 2 0 0
                       // 7. The case returns a copy because g is held through mlfAssign and has to
                       // be destroyed here.
                       mxArray* r = mxDuplicateArray(g); mxDestroyArray(g); return r; }},
        {"grow_matrix", [&] { mxArray* g = nullptr; mlfAssign(&g, mxDuplicateArray(M)); mxArray* i[2] = {S(5), S(4)};
                              // Writing at row 5, column 4 enlarges the 4 by 3 copy to 5 by 4; M
                              // itself must stay unchanged for the later cases.
                              mlfIndexAssign(&g, 2, i, S(1)); mxArray* r = mxDuplicateArray(g); mxDestroyArray(g); return r; }},
        {"delete", [&] { mxArray* g = nullptr; mlfAssign(&g, mxDuplicateArray(v)); mlfIndexDelete(&g, Row({2, 4}));
                         // Both positions refer to the row before deletion: removing 2 and 4 from
                         // v leaves 3, NaN, 1, 5, 9, 2, 6, 5.
                         mxArray* r = mxDuplicateArray(g); mxDestroyArray(g); return r; }},
        {"elementwise", [&] { return mlfMinus(mlfPlus(mlfTimes(Row({1, 2, 3}), Row({4, 5, 6})), mlfRdivide(S(2), Row({1, 2, 4}))),
                                              mlfPower(Row({1, 2, 3}), S(2))); }},
        {"abs_sqrt_exp_log", [&] { return Row({Vals(mlfAbs(S(-2.5)))[0], Vals(mlfSqrt(S(2)))[0], Vals(mlfExp(S(1.5)))[0],
                                               Vals(mlfLog(S(10)))[0]}); }},
        {"tan_tanh_atan", [&] { return Row({Vals(mlfTan(S(0.7)))[0], Vals(mlfTanh(S(0.7)))[0], Vals(mlfAtan(S(-3)))[0]}); }},
        {"floor_ceil_fix", [&] { return Row({Vals(mlfFloor(S(-2.5)))[0], Vals(mlfCeil(S(-2.5)))[0], Vals(mlfFix(S(-2.5)))[0],
                                             Vals(mlfFix(S(2.7)))[0]}); }},
        {"round_halves", [&] { return mlfRound(Row({-2.5, -1.5, -0.5, 0.5, 1.5, 2.5})); }},
        {"rem", [&] { return mlfRem(Row({-7.5, 7.5, 10, -10}), Row({2, 2, 3, 3})); }},
        {"isnan", [&] { return mlfIsnan(v); }},
        {"mtimes", [&] { return mlfMtimes(A, Idx(M, {Row({1, 2, 3}), nullptr})); }},
        {"mrdivide", [&] { return mlfMrdivide(mlfTranspose(b), A); }},
        {"mldivide", [&] { return mlfMldivide(A, b); }},
        {"mpower", [&] { return mlfMpower(A, S(3)); }},
        {"transpose", [&] { return mlfTranspose(M); }},
        {"sum_M", [&] { return mlfSum(M, nullptr); }},
        {"mean_M", [&] { return mlfMean(M, nullptr); }},
        {"median_M", [&] { return mlfMedian(M); }},
        {"median_even", [&] { return mlfMedian(Row({4, 1, 3, 2})); }},
        {"std_M", [&] { return mlfStd(M); }},
        {"min_v", [&] { mxArray* m = mlfMin(&minAt, v, nullptr); return mlfHorzcat(m, minAt); }},
        {"max_first", [&] { mxArray* m = mlfMax(&maxAt, Row({nan, 2, 7, 7, nan}), nullptr); return mlfHorzcat(m, maxAt); }},
        {"max_pair", [&] { return mlfMaxPair(Row({1, 5, 3}), Row({4, 2, 6})); }},
        {"sort_v", [&] { return mlfSort(&sortPerm, v); }},
        {"sort_v_perm", [&] { return sortPerm; }},
        {"diff_M", [&] { return mlfDiff(M); }},
        {"norms", [&] { return Row({Vals(mlfNormP(A, nullptr))[0], Vals(mlfNormP(A, S(1)))[0],
                                    Vals(mlfNormP(A, S(INFINITY)))[0], Vals(mlfNormP(Row({3, 4}), S(2)))[0]}); }},
        {"any_all", [&] { return Row({Vals(mlfAny(Row({0, 0, 1})))[0], Vals(mlfAll(Row({1, 1, 0})))[0],
                                      Vals(mlfAny(mclCreateEmptyArray()))[0], Vals(mlfAll(mclCreateEmptyArray()))[0]}); }},
        {"any_M", [&] { return mlfAny(mlfGt(M, S(8))); }},
        {"all_M", [&] { return mlfAll(mlfGt(M, S(1))); }},
        {"find", [&] { return mlfFind(Row({0, 3, 0, 5, 1})); }},
        {"unique", [&] { return mlfUnique(nullptr, Row({3, 1, 4, 1, 5, 9, 2, 6, 5, 3})); }},
        {"intersect", [&] { return mlfIntersect(Row({5, 1, 3, 3, 7}), Row({3, 7, 9, 1})); }},
        {"setdiff", [&] { return mlfSetdiff(Row({5, 1, 3, 3, 7}), Row({3, 9})); }},
        {"corrcoef", [&] { return mlfCorrcoef(x, y); }},
        {"isequal", [&] { return Row({Vals(mlfIsequal(Row({1, 2}), Row({1, 2})))[0], Vals(mlfIsequal(Row({1, 2}), Mat(2, 1, {1, 2})))[0]}); }},
        {"isnumeric", [&] { return Row({Vals(mlfIsnumeric(S(5)))[0], Vals(mlfIsnumeric(mxCreateString("a")))[0]}); }},
        {"polyfit", [&] { return mlfPolyfit(nullptr, x, y, S(3)); }},
        {"polyval", [&] { return mlfPolyval(Row({1, -2, 0.5}), Row({0, 1.5, 3})); }},
        {"interp1_linear", [&] { return mlfInterp1(x, y, Row({-1, 0.25, 3, 7.9, 9})); }},
        {"interp1_cubic", [&] { return mlfInterp1Method(x, y, Row({0.25, 1, 3, 5, 7.9}), "cubic"); }},
        {"fft_re", [&] { mlfAssign(&F, mlfFft(Row({1, 2, 3, 4, 0, -1, -2, -3}))); return mlfReal(F); }},
        {"fft_im", [&] { return mlfImag(F); }},
        {"ifft", [&] { return mlfReal(mlfIfft(F)); }},
        {"nextpow2", [&] { return Row({Vals(mlfNextpow2(S(1)))[0], Vals(mlfNextpow2(S(5)))[0], Vals(mlfNextpow2(S(64)))[0],
                                       Vals(mlfNextpow2(S(100)))[0]}); }},
        {"strmatch_exact", [&] {
             // Rows of a character matrix share one width, so "ab" is stored with a trailing
             // blank, and the exact match has to cope with that padding. The temporary vector
             // lives until the call has returned.
             mxArray* list = mxCreateCharMatrixFromStrings(3, std::vector<const char*>{"ab ", "abc", "ab "}.data());
             return mlfStrmatch(mxCreateString("ab"), list, "exact"); }},
        {"findstr", [&] { return mlfFindstr(mxCreateString("abcabcab"), mxCreateString("ab")); }},
        {"strcmpi", [&] { return Row({Vals(mlfStrcmpi(mxCreateString("Calc1"), mxCreateString("CALC1")))[0],
                                      Vals(mlfStrcmpi(mxCreateString("Calc1"), mxCreateString("Calc2")))[0]}); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        const auto ref = refs.find(name);
        // Stops the test on a name without a reference, since the lines below read through ref.
        ASSERT_NE(ref, refs.end());
        mxArray* got = make();
        ASSERT_NE(got, nullptr);
        std::vector<mwSize> want(ref->second.Dims.begin(), ref->second.Dims.end());
        // Compares shape apart from the values, so a row returned in place of a column fails even
        // if the numbers agree.
        EXPECT_EQ(Dims(got), want);
        const std::vector<double> g = Vals(got), w = ref->second.Values;
        // Must be fatal, as the loop below indexes g by the size of w.
        ASSERT_EQ(g.size(), w.size());
        // The tolerance is relative to the largest finite reference value of the whole array, not
        // to each element: with references 1000 and 0, both may be off by 1e-9. This leaves room
        // for rounding residue next to large values. If all are zero, the floor of 1e-300 keeps
        // the tolerance just above zero.
        double scale = 0;
        for (double e : w) if (std::isfinite(e)) scale = std::max(scale, std::fabs(e));
        for (std::size_t i = 0; i < w.size(); ++i) {
            // NaN equals nothing, itself included, and infinities have no useful difference, so
            // both are handled before the numeric comparison. An infinity must also match in sign:
            // divide_by_zero gives Inf, -Inf and NaN.
            if (std::isnan(w[i])) EXPECT_TRUE(std::isnan(g[i])) << i;
            else if (std::isinf(w[i])) EXPECT_EQ(g[i], w[i]) << i;
            else EXPECT_NEAR(g[i], w[i], 1e-12 * std::max(scale, 1e-300)) << i;
        }
    }
    // The simplex search with options made by optimset: Octave's vertex, to the tolerance the options ask for.
    const char* names[] = {"TolX", "TolFun", "MaxIter", "MaxFunEvals"};
    // Paired with names by position, so both lists must keep the same order and length.
    mxArray* values[] = {S(1e-10), S(1e-10), S(2000), S(4000)};
    mxArray* options = mlfOptimset(4, names, values);
    EXPECT_EQ(Vals(mlfGetField(options, "TolX")), (std::vector<double>{1e-10}));
    mxArray* best = mlfFminsearch(nullptr, nullptr, "ContractBowl", Row({0, 0}), options);
    const auto& fm = refs.at("fminsearch").Values;
    // An absolute tolerance, 100 times TolX, because the search stops at a vertex close to the
    // minimum (1, -2) rather than exactly on it.
    EXPECT_NEAR(Vals(best)[0], fm[0], 1e-8);
    EXPECT_NEAR(Vals(best)[1], fm[1], 1e-8);
    // The count of 1 makes optimset read just the first of the values. A misspelt option has to
    // raise an error instead of being ignored.
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { mlfOptimset(1, std::vector<const char*>{"Tolx2"}.data(), values); }),
              "optimset: unrecognized option 'Tolx2'.");
    // F does not belong to the context, so it has to go before TearDown counts the live arrays.
    mxDestroyArray(F);
    mclLibTerm("MxContractTest");
}

// The run time's own cases, each a check that names the contract item it holds.
TEST_F(MxContract, OwnCases) {
    TnTest::TempFolder dir;
    int evaluated = 0;
    // Counts before it raises, so evaluated == 0 proves that the right-hand operand was not run.
    // The declared bool lets the call stand as an operand of && and ||.
    auto raising = [&]() -> bool { ++evaluated; mlfError("never reached"); };
    // Each check returns true if the item holds, and cleans up what it holds through mlfAssign
    // before returning.
    const std::vector<std::pair<std::string, std::function<bool()>>> cases = {
        {"index out of range is a run-time error", [] {
             // Reading past the end raises an error, whereas writing past it enlarges the array,
             // as in the grow case above.
             return TnTest::MessageOf<Mx::ERunTime>([] { mxArray* i = S(5); mlfIndexRef(Row({1, 2}), 1, &i); }) ==
                    "Index exceeds matrix dimensions."; }},
        {"deletion out of range is a run-time error", [] {
             mxArray* g = nullptr; mlfAssign(&g, Row({1, 2}));
             // Any text will do here; what counts is that an Mx::ERunTime was raised.
             const bool ok = !TnTest::MessageOf<Mx::ERunTime>([&] { mlfIndexDelete(&g, S(3)); }).empty();
             mxDestroyArray(g); return ok; }},
        {"a column stays a column after deletion", [] {
             // Deleting the middle of a 3 by 1 column must give 2 by 1, not 1 by 2.
             mxArray* g = nullptr; mlfAssign(&g, Mat(3, 1, {1, 2, 3})); mlfIndexDelete(&g, S(2));
             const bool ok = Dims(g) == std::vector<mwSize>{2, 1}; mxDestroyArray(g); return ok; }},
        {"and: stops once decided", [&] { evaluated = 0; const bool r = mlfTobool(S(0)) && raising(); return !r && evaluated == 0; }},
        {"or: stops once decided", [&] { evaluated = 0; const bool r = mlfTobool(S(1)) || raising(); return r && evaluated == 0; }},
        {"an empty condition is false", [] { return !mlfTobool(mclCreateEmptyArray()); }},
        {"a condition with a zero element is false", [] { return !mlfTobool(Row({1, 0, 1})); }},
        {"sprintf %s with \\r\\n", [] {
             // The doubled backslashes put the characters \r\n into the format as written escapes,
             // so mlfSprintf itself has to turn them into a carriage return and a line feed.
             mxArray* args[] = {mxCreateString("Error 6520: "), mxCreateString("fit"), mxCreateString("why")};
             return Str(mlfSprintf(mxCreateString("%s%s\\r\\n%s"), 3, args)) == "Error 6520: fit\r\nwhy"; }},
        {"sprintf numbers", [] {
             mxArray* args[] = {S(3), S(2.5)};
             return Str(mlfSprintf(mxCreateString("n=%d x=%g %%"), 2, args)) == "n=3 x=2.5 %"; }},
        {"try/catch with lasterr; error raises its text", [] {
             // The token from entering the try context is handed back in the catch, so that the
             // run time can unwind the contexts left open by the error. The text must still be
             // readable through mlfLasterr afterwards.
             const int t = mclEnterTryContext();
             try { mlfError("my failure"); } catch (const Mx::ERunTime&) { mclCatchTryContext(t); }
             return std::string(mlfLasterr()) == "my failure"; }},
        {"warning off silences warnings", [] {
             // Static because the handler is a plain function pointer and its lambda cannot
             // capture; it is reset because a static keeps its value if the test runs again in the
             // same process.
             static int seen = 0; seen = 0;
             mlfErrorHandlerFcn old = mlfGetErrorHandler();
             mlfSetErrorHandler([](const char*, int) { ++seen; });
             // Only "loud" may reach the handler, hence the expected count of 1. Warnings are
             // switched on again before the case ends.
             mlfWarningState("off"); mlfWarning("quiet"); mlfWarningState("on"); mlfWarning("loud");
             mlfSetErrorHandler(old); return seen == 1; }},
        {"rand is uniform in (0, 1) and repeats after a reseed", [] {
             mclRandReseed(); const std::vector<double> a = Vals(mlfRand(S(50), S(20)));
             mclRandReseed(); const std::vector<double> b = Vals(mlfRand(S(50), S(20)));
             double mean = 0; for (double e : a) mean += e / static_cast<double>(a.size());
             // Both draws must agree bit for bit, and the end points 0 and 1 are excluded. For
             // 1000 uniform draws the mean has a standard error of about 0.009, so 0.05 is a wide
             // margin.
             return a == b && *std::min_element(a.begin(), a.end()) > 0 && *std::max_element(a.begin(), a.end()) < 1 &&
                    std::fabs(mean - 0.5) < 0.05; }},
        {"version is a text", [] { mxArray* t = mlfVersion(); return mxIsChar(t) && !Str(t).empty(); }},
        {"save of the workspace to a MAT file", [&] {
             const std::string f = dir.File("w.mat");
             const char* n1[] = {"A"}; mxArray* v1[] = {Row({1, 2})};
             const char* n2[] = {"B"}; mxArray* v2[] = {mxCreateString("b")};
             // The first save creates the file and the second, with "u", adds to it; reading A
             // back afterwards shows that the update kept it.
             mlfSave(f.c_str(), "w", 1, n1, v1); mlfSave(f.c_str(), "u", 1, n2, v2);
             mxArray* a = mlfLoadVariable(f.c_str(), "A"); mxArray* bb = mlfLoadVariable(f.c_str(), "B");
             const bool ok = Vals(a) == std::vector<double>{1, 2} && Str(bb) == "b";
             mxDestroyArray(a); mxDestroyArray(bb); return ok; }},
        {"structures: fields set and read", [] {
             // Starting from null, the first mlfSetField has to create the structure and the
             // second has to extend it, which gives two fields.
             mxArray* s = nullptr; mlfSetField(&s, "Tm", S(81.5)); mlfSetField(&s, "Name", mxCreateString("x"));
             const bool ok = Vals(mlfGetField(s, "Tm"))[0] == 81.5 && Str(mlfGetField(s, "Name")) == "x" &&
                             mxGetNumberOfFields(s) == 2;
             mxDestroyArray(s); return ok; }},
        {"the numbers of inputs and outputs of a call are checked", [] {
             // Looks for the end of the message alone, so the wording before it is not fixed by
             // this check.
             return TnTest::MessageOf<Mx::ERunTime>([] { mclCheckArgCounts("F", 1, 2, 1, 0, 0); })
                        .find("more than the declared number of outputs (1).") != std::string::npos; }},
        {"rem(x, 0) is NaN", [] { return std::isnan(Vals(mlfRem(S(5), S(0)))[0]); }},
        {"strmatch without exact takes prefixes", [] {
             // Rows 1 and 2 begin with "ab"; row 3 contains it, but not at the start, so it must
             // not match.
             mxArray* list = mxCreateCharMatrixFromStrings(3, std::vector<const char*>{"ab ", "abc", "xab"}.data());
             return Vals(mlfStrmatch(mxCreateString("ab"), list, nullptr)) == std::vector<double>{1, 2}; }},
    };
    // A failed check does not stop the loop, so one run reports every item that does not hold,
    // each by its name.
    for (const auto& [name, check] : cases) EXPECT_TRUE(check()) << name;
}

} // namespace MxContractTests
