// libNaQuantCalc10.so loaded by file name: exports, start and stop, argument-count texts; both entries against
// GNU Octave's transcription (tests/data/naquant_reference.txt); the worked example; too few standards; every
// check text, the unassigned model statistics after a failed check, and the run-time error texts of both entries.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NaQuantCalc10Tests {

using TQuant = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                            mxArray*);
using TCheck = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TMlx = void (*)(int, mxArray**, int, mxArray**);

// The file is read once, on the first call, and shared by the tests that follow.
const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "naquant_reference.txt"));
    return refs;
}
// Values are given column by column, so {19, 21, 199, 201, ...} with dims {2, 5} puts 19 and 21 in
// the first sample. The caller must not pass more values than the dims hold, since all of v is
// copied.
mxArray* Matrix(const std::vector<mwSize>& dims, const std::vector<double>& v) {
    mxArray* a = mxCreateNumericArray(dims.size(), dims.data(), mxDOUBLE_CLASS, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
// A name absent from the reference file makes at() throw, which fails the test instead of
// comparing against nothing.
mxArray* FromRef(const std::string& name) {
    const auto& r = Ref().at(name);
    return Matrix(r.Dims, r.Values);
}
mxArray* Row(const std::vector<double>& v) {
    return Matrix({1, v.size()}, v);
}
// A null or dataless array gives an empty vector, so a missing output shows up as a failed
// comparison, not a crash.
std::vector<double> Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}
std::vector<mwSize> Dims(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}
// The marker text keeps a missing or non-character output apart from a real empty message, which
// is what success returns. mxArrayToString allocates its result, hence the mxFree.
std::string Text(const mxArray* a) {
    if (!a || !mxIsChar(a)) return "(not text)";
    char* t = mxArrayToString(a);
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}
// NaN must meet NaN. Elsewhere the tolerance is relative above 1 and absolute below it: with rel =
// 1e-12 a wanted 200 allows 2e-10 and a wanted 0 allows 1e-12. The size assertion leaves only this
// helper, not the calling test.
void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double rel) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << "element " << i;
        else
            EXPECT_NEAR(got[i], want[i], rel * std::max(1.0, std::fabs(want[i]))) << "element " << i;
    }
}

// Global because the run time's handler is a plain function that carries no state of its own.
std::vector<std::pair<std::string, int>> Reported;
void CaptureError(const char* text, int isError) {
    Reported.emplace_back(text, isError);
}

// Bare pointers in the order of the entries' inputs. A copy shares the arrays, and nothing here
// frees them; the fixture's context does.
struct TInputs {
    mxArray* In[7] = {};
};

// One loaded library serves the whole suite, while each test gets its own array context and error
// handler. Tests can therefore drop results and replaced inputs without destroying them: leaving
// the context releases them, and the live count must then be back where it began.
class NaQuantCalc10 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>("NaQuantCalc10"); }
    static void TearDownTestSuite() { Lib.reset(); }
    void SetUp() override {
        // Counted before the context is entered, so whatever the test creates falls inside the
        // comparison in TearDown.
        Live = mclLiveArrayCount();
        OldHandler = mlfGetErrorHandler();
        Reported.clear();
        mlfSetErrorHandler(CaptureError);
        // Another library of the process may have switched the run time's warnings off.
        mlfWarningState("on");
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        // The context has to end before the count is compared, or the test's own arrays would
        // still be live.
        mlfRestorePreviousContext(0, 0);
        mlfSetErrorHandler(OldHandler);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    // Goes through the exported C entry, looked up by name. Tests that need only the results pass
    // null for stats or err.
    static mxArray* Quant(const TInputs& i, mxArray** stats, mxArray** err) {
        return Lib->Get<TQuant>("mlfNAQuant_Interface")(stats, err, i.In[0], i.In[1], i.In[2], i.In[3], i.In[4],
                                                         i.In[5], i.In[6]);
    }
    static mxArray* Check(const TInputs& i, mxArray** err) {
        return Lib->Get<TCheck>("mlfNAQuant_Check_Interface")(err, i.In[0], i.In[1], i.In[2], i.In[3], i.In[4],
                                                               i.In[5], i.In[6]);
    }
    // The names stand in input order, so index k fills the argument of the same position.
    static TInputs Reference() {
        TInputs i;
        const char* names[7] = {"Time", "Temps", "Fluors", "Concs", "Replicates", "SampleType", "Alpha"};
        for (int k = 0; k < 7; ++k)
            i.In[k] = FromRef(names[k]);
        return i;
    }
    // The worked example: standards 10 and 100 (labels 1 and 2) at 20 and 200, unknowns at 100, 300 and 10; two
    // readings per sample.
    static TInputs Example() {
        TInputs i;
        i.In[0] = Matrix({2, 5}, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2});
        // Only the shape of the temperatures matters to the library, so one constant serves.
        i.In[1] = Matrix({2, 5}, std::vector<double>(10, 60.0));
        i.In[2] = Matrix({2, 5}, {19, 21, 199, 201, 99, 101, 300, 300, 10, 10});
        i.In[3] = Row({10, 100, 0, 0, 0});
        i.In[4] = Row({1, 2, 3, 4, 5});
        i.In[5] = Row({1, 1, 0, 0, 0});
        i.In[6] = mlfScalar(0.05);
        return i;
    }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    long Live = 0;
    mlfErrorHandlerFcn OldHandler = nullptr;
};

TEST(NaQuantCalc10Library, StartsStopsAndExportsItsEntries) {
    // Loaded without being started, so that the exports can be checked before Start and the
    // routine table after it.
    TnTest::TAlgorithmLibrary lib("NaQuantCalc10", false);
    for (const char* name : {"NaQuantCalc10Initialize", "NaQuantCalc10Terminate", "TnFileVersion",
                             "mlfNAQuant_Interface", "mlxNAQuant_Interface", "mlfNAQuant_Check_Interface",
                             "mlxNAQuant_Check_Interface"})
        EXPECT_TRUE(lib.Has(name)) << name;
    lib.Start();
    EXPECT_NE(mclFindRoutine("NAQuant_Check_Interface"), nullptr);
    lib.Stop();
    EXPECT_EQ(mclFindRoutine("NAQuant_Interface"), nullptr);
    // This test runs outside the fixture, so no context frees the scalar and it is destroyed by
    // hand below.
    mxArray* one = mlfScalar(1);
    // Once stopped, the entry must refuse with a run-time error even though its arguments are
    // complete.
    EXPECT_THROW(lib.Get<TCheck>("mlfNAQuant_Check_Interface")(nullptr, one, one, one, one, one, one, one),
                 Mx::ERunTime);
    mxDestroyArray(one);
}

TEST_F(NaQuantCalc10, FevalEntriesRefuseMoreThanTheDeclaredCounts) {
    // One slot more than declared on each side: 8 inputs against 7 and 4 outputs against 3. The
    // same scalar fills each input, since the count is refused before the values matter.
    std::vector<mxArray*> in(8, mlfScalar(1));
    std::vector<mxArray*> out(4, nullptr);
    // The line number in the text is the one given in the routine's declaration, so changing it
    // there changes this message.
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { Lib->Get<TMlx>("mlxNAQuant_Interface")(4, out.data(), 7, in.data()); }),
              "Run-time Error: File: NAQuant_Interface Line: 61 Column: 1 The function \"NAQuant_Interface\" was "
              "called with more than the declared number of outputs (3).");
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { Lib->Get<TMlx>("mlxNAQuant_Check_Interface")(1, out.data(), 8, in.data()); }),
              "Run-time Error: File: NAQuant_Check_Interface Line: 46 Column: 1 The function "
              "\"NAQuant_Check_Interface\" was called with more than the declared number of inputs (7).");
}

TEST_F(NaQuantCalc10, BothEntriesAgreeWithOctave) {
    const TInputs i = Reference();
    mxArray* stats = nullptr;
    mxArray* err = nullptr;
    mxArray* results = Quant(i, &stats, &err);
    EXPECT_EQ(Text(err), "");
    EXPECT_EQ(Dims(results), Ref().at("Results").Dims);
    ExpectClose(Values(results), Ref().at("Results").Values, 1e-12);
    ExpectClose(Values(stats), Ref().at("ModelStats").Values, 1e-12);
    mxArray* checkErr = nullptr;
    mxArray* mean = Check(i, &checkErr);
    EXPECT_EQ(Text(checkErr), "");
    EXPECT_EQ(Dims(mean), Ref().at("MeanFluors").Dims);
    ExpectClose(Values(mean), Ref().at("MeanFluors").Values, 1e-12);
}

TEST_F(NaQuantCalc10, WorkedExampleAndTooFewStandards) {
    mxArray* stats = nullptr;
    mxArray* err = nullptr;
    const std::vector<double> r = Values(Quant(Example(), &stats, &err));
    EXPECT_EQ(Text(err), "");
    ASSERT_EQ(r.size(), 15u);
    // Row 1 of sample k is r[3 * k]. The standards give slope 2 and intercept 0, so sample 3 with
    // mean 100 reads 50, inside 10 to 100, and stays positive.
    EXPECT_NEAR(r[6], 50, 1e-12);
    // A mean of 300 reads 150, above the highest concentration 100, hence the minus sign.
    EXPECT_NEAR(r[9], -150, 1e-12);
    // A mean of 10 reads 5, below the lowest positive concentration 10.
    EXPECT_NEAR(r[12], -5, 1e-12);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(r[3 * k + 1], 0.0);
        EXPECT_EQ(r[3 * k + 2], 0.0);
    }
    // Slope, intercept and correlation sit at positions 1, 4 and 7; the other five are NaN.
    ExpectClose(Values(stats), {2, NAN, NAN, 0, NAN, NAN, 1, NAN}, 1e-12);
    // A mean fluorescence below the intercept gives 0.
    TInputs low = Example();
    // The last mean becomes -10 and reads -5, which is raised to 0. The range marking then negates
    // that 0, and -0.0 still equals 0.0 in the comparison.
    low.In[2] = Matrix({2, 5}, {19, 21, 199, 201, 99, 101, 300, 300, -10, -10});
    EXPECT_EQ(Values(Quant(low, nullptr, nullptr))[12], 0.0);
    // One replicate label, or one concentration, among the standards: all zero, no text.
    for (int which : {4, 3}) {
        TInputs few = Example();
        // Index 4 is Replicates and 3 is Concs. Only the two standards count, so the differing
        // labels 3, 4 and 5 of the unknowns do not help.
        few.In[which] = which == 4 ? Row({1, 1, 3, 4, 5}) : Row({10, 10, 0, 0, 0});
        mxArray* s = nullptr;
        mxArray* e = nullptr;
        EXPECT_EQ(Values(Quant(few, &s, &e)), std::vector<double>(15, 0.0));
        EXPECT_EQ(Values(s), std::vector<double>(8, 0.0));
        EXPECT_EQ(Text(e), "");
    }
}

TEST_F(NaQuantCalc10, CheckTextsAndRunTimeErrors) {
    struct TCase {
        // Breaks one copy of the worked example; every case starts from a fresh one.
        std::function<void(TInputs&)> Spoil;
        const char* Text;
    };
    const std::vector<TCase> cases = {
        {[](TInputs& i) { i.In[1] = Matrix({2, 4}, std::vector<double>(8, 60.0)); },
         "Temperature & Time matrices of different size."},
        {[](TInputs& i) { i.In[2] = Matrix({5, 2}, std::vector<double>(10, 1.0)); },
         "Fluorescence & Time matrices of different size."},
        {[](TInputs& i) { i.In[3] = Matrix({5, 1}, {10, 100, 0, 0, 0}); }, "Concentrations matrix incorrectly sized."},
        {[](TInputs& i) { i.In[4] = Matrix({5, 1}, {1, 2, 3, 4, 5}); }, "Replicates matrix incorrectly sized."},
        {[](TInputs& i) { i.In[5] = Row({1, 1, 0, 0}); }, "Sample Type matrix incorrectly sized."},
        {[](TInputs& i) { i.In[6] = Row({0.05, 0.05}); }, "Alpha incorrectly sized."},
        {[](TInputs& i) { i.In[6] = mlfScalar(-0.1); }, "Invalid value of Alpha"},
        {[](TInputs& i) { i.In[6] = mlfScalar(1.5); }, "Invalid value of Alpha"},
        // The first failing check speaks.
        {[](TInputs& i) {
             // Both Alpha and the concentrations are wrong here; the concentrations are checked
             // earlier, so their text wins.
             i.In[6] = mlfScalar(2);
             i.In[3] = Row({1});
         },
         "Concentrations matrix incorrectly sized."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TInputs i = Example();
        c.Spoil(i);
        // Cleared per case because exactly one warning is expected from the call below.
        Reported.clear();
        mxArray* stats = nullptr;
        mxArray* err = nullptr;
        mxArray* results = Quant(i, &stats, &err);
        EXPECT_EQ(Text(err), c.Text);
        EXPECT_TRUE(mxIsEmpty(results));
        // The model statistics were never assigned: [] after the run time's warning naming them.
        ASSERT_NE(stats, nullptr);
        EXPECT_TRUE(mxIsEmpty(stats));
        ASSERT_EQ(Reported.size(), 1u);
        EXPECT_NE(Reported[0].first.find("ModelStats"), std::string::npos);
        // 0 means it was reported as a warning, not as an error.
        EXPECT_EQ(Reported[0].second, 0);
        // The check called directly must give the same text, which shows that the quantification
        // passes it on unchanged.
        mxArray* checkErr = nullptr;
        EXPECT_TRUE(mxIsEmpty(Check(i, &checkErr)));
        EXPECT_EQ(Text(checkErr), c.Text);
    }
    // Alpha at its limits passes; one reading per sample gives that reading.
    for (double alpha : {0.0, 1.0}) {
        TInputs i = Example();
        i.In[6] = mlfScalar(alpha);
        mxArray* e = nullptr;
        // The means of the example's five columns, for instance (19 + 21) / 2 = 20.
        EXPECT_EQ(Values(Check(i, &e)), (std::vector<double>{20, 200, 100, 300, 10}));
        EXPECT_EQ(Text(e), "");
    }
    TInputs one = Example();
    // With a single row the mean must still be taken per column: averaging along the row would
    // turn 3 to 7 into a single 5.
    one.In[0] = Row({1, 1, 1, 1, 1});
    one.In[1] = Row({60, 60, 60, 60, 60});
    one.In[2] = Row({3, 4, 5, 6, 7});
    EXPECT_EQ(Values(Check(one, nullptr)), (std::vector<double>{3, 4, 5, 6, 7}));
    // Alpha that cannot be compared: the run time's bare message from the check.
    TInputs cellAlpha = Example();
    // A 1 x 1 cell passes the size check and fails only when its value is read, still inside the
    // data check, whose errors carry no prefix.
    cellAlpha.In[6] = mxCreateCellMatrix(1, 1);
    mxArray* e1 = nullptr;
    Quant(cellAlpha, nullptr, &e1);
    EXPECT_NE(Text(e1), "");
    // Both prefixes contain this word, so its absence rules out either one.
    EXPECT_EQ(Text(e1).find("NAQuant"), std::string::npos);
    // Readings that cannot be averaged: the check's own prefix, handed on unchanged.
    TInputs cellFluors = Example();
    // The shape is right, so the data check passes and the failure comes later, when the readings
    // are fetched for averaging.
    cellFluors.In[2] = mxCreateCellMatrix(2, 5);
    mxArray* e2 = nullptr;
    Quant(cellFluors, nullptr, &e2);
    // rfind with position 0 asks whether the text starts with the prefix; the next line makes sure
    // that a message follows it.
    EXPECT_EQ(Text(e2).rfind("NAQuant_Check_Interface error: ", 0), 0u) << Text(e2);
    EXPECT_GT(Text(e2).size(), std::string("NAQuant_Check_Interface error: ").size());
    // Labels that cannot be compared: the quantification's prefix.
    TInputs cellLabels = Example();
    // Labels are checked for shape only, so the error arises in the quantification itself, after
    // it has stored the zero statistics.
    cellLabels.In[4] = mxCreateCellMatrix(1, 5);
    mxArray* e3 = nullptr;
    mxArray* s3 = nullptr;
    Quant(cellLabels, &s3, &e3);
    EXPECT_EQ(Text(e3).rfind("NAQuant error: ", 0), 0u) << Text(e3);
    EXPECT_EQ(Values(s3), std::vector<double>(8, 0.0)); // what it held when the error struck
}

} // namespace NaQuantCalc10Tests
