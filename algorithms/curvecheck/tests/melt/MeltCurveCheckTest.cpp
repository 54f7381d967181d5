// libMeltCurveCheck1.so loaded by file name: start, stop and start again; null output pointers; the feval
// entries' count texts; every code of the per-curve check on its edge cases; the driver's order of findings and
// its own failure; the public melt sets (none flagged) and a curve with a 3.1-degree gap.

#include "algorithms/curvecheck/tests/CurveCheckTestAids.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace MeltCurveCheckTests {

using namespace CurveCheckTestAids;

// n temperatures from `from` in steps of `step`.
std::vector<double> Temps(std::size_t n, double from, double step) {
    std::vector<double> v(n);
    // Each value is computed from the start and not by adding up steps, so rounding does not build
    // up. Temps(6, 60, 3) ends at exactly 75, which the case on the 15-degree limit needs.
    for (std::size_t i = 0; i < n; ++i) v[i] = from + step * static_cast<double>(i);
    return v;
}
// A melt signal that drops by 2.5 per reading: 1000, 997.5, 995 and so on. With two or more
// readings it is never constant, so a fault found in a curve that uses it comes from the
// temperatures.
std::vector<double> Falling(std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = 1000 - 2.5 * static_cast<double>(i);
    return v;
}

// Refers to the melt library through the same fixture template; the separate object gives this
// suite its own loaded library and its own list of reported texts.
constexpr TCheckNames Names{"MeltCurveCheck1", "mlfMeltCurveValidate", "mlfMeltCurveValidateSample"};
class MeltCurveCheck : public TCurveCheckTest<Names> {};

// Runs the per-curve routine on one curve at a time, with rows on both sides of the 15-degree and
// the 3-degree limit and rows whose second fault must stay hidden behind the first.
TEST_F(MeltCurveCheck, EveryCodeOnItsEdgeCase) {
    const std::string gap = "Temperature gap in data > 3 degrees";
    std::vector<double> with31 = Temps(11, 60, 1.5);
    // The temperatures go from 67.5 to 70.6 at position 6 and end at 76.6. The range is 16.6
    // degrees, so the range test passes and only the gap can be the reason.
    for (std::size_t i = 6; i < with31.size(); ++i) with31[i] += 1.6; // one step of 3.1
    // Both limits are themselves allowed: a range of 15 and steps of 3 pass, while 14.9 and 3.1
    // fail. Three flat readings over 2 degrees give 5 and not 6, so the flat test comes first.
    // Temperatures falling from 95 to 70.5 pass: their range counts whatever the direction, but a
    // step of -3.5 is not above 3.
    const struct {
        const char* Name;
        std::vector<double> T, F;
        double Code;
        std::string Text;
    } cases[] = {
        {"valid", Temps(61, 60, 0.5), Falling(61), 0, ""},
        {"empty temperatures", {}, Falling(5), -2, "Empty Temperature Array"},
        {"empty fluorescence", Temps(5, 60, 5), {}, -3, "Empty Fluorescence Array"},
        {"sizes differ", Temps(5, 60, 5), Falling(6), -4,
         "Temperatures and Fluorescence data matrices must be identically sized"},
        {"flat before temperature tests", Temps(3, 60, 1), std::vector<double>(3, 2.0), 5, "Fluorescence is constant"},
        {"exactly 15 degrees", Temps(6, 60, 3), Falling(6), 0, ""},
        {"14.9 degrees", Temps(150, 60, 0.1), Falling(150), 6, "Temperature range < 15 degrees"},
        {"steps of exactly 3", Temps(8, 60, 3), Falling(8), 0, ""},
        {"one step of 3.1", with31, Falling(11), 7, gap},
        {"two readings 20 degrees apart", {60, 80}, {5, 1}, 7, gap},
        {"falling temperatures never fail the gap test", Temps(8, 95, -3.5), Falling(8), 0, ""},
        {"three readings, no count test", {60, 62, 75}, {9, 8, 1}, 7, gap},
    };
    for (const auto& c : cases) {
        const auto r = One(c.T, c.F);
        EXPECT_EQ(r.first, c.Code) << c.Name;
        EXPECT_EQ(r.second, c.Text) << c.Name;
    }
    mxArray* msg = nullptr;
    // This time the fluorescence is the cell. It has five elements like the temperatures, so the
    // sizes agree and the result is the routine's own trapped failure.
    mxArray* code = Lib->Get<TSample>("mlfMeltCurveValidateSample")(&msg, Column(Temps(5, 60, 5)), mxCreateCellMatrix(5, 1));
    EXPECT_EQ(mxGetScalar(code), -1);
    EXPECT_EQ(Text(msg), "Matlab Error in MeltCurveValidateSample");
    mxDestroyArray(code);
    mxDestroyArray(msg);
}

// Compares the driver over all curves at once with the per-curve routine on each alone. No code is
// written down here, so a wrong rule shared by both would pass; the fixed codes are in
// EveryCodeOnItsEdgeCase.
TEST_F(MeltCurveCheck, DriverListsWhatThePerCurveRoutineGives) {
    const double nan = std::nan("");
    const std::size_t M = 11;
    auto with = [](std::vector<double> v, std::size_t at, double x) { v[at] = x; return v; };
    // Moves the tail so that only the step into `from` changes. On steps of 1.5, a shift of 1.6 at
    // position 6 gives a step of 3.1, just over the limit, and a shift of 1.5 gives 3, which is
    // allowed.
    auto shifted = [](std::vector<double> v, std::size_t from, double by) {
        for (std::size_t i = from; i < v.size(); ++i) v[i] += by;
        return v;
    };
    const std::vector<double> flat(M, 2.0), allNan(M, nan);
    // Temperatures and fluorescence of each curve, side by side: passes, every code the columns can reach, and
    // missing (NaN) readings in each place.
    const std::vector<std::pair<std::vector<double>, std::vector<double>>> curves = {
        {Temps(M, 60, 1.5), Falling(M)},
        {Temps(M, 60, 1.5), flat},
        {Temps(M, 60, 1.4), Falling(M)},
        {Temps(M, 60, 1.5), Falling(M)},
        {shifted(Temps(M, 60, 1.5), 6, 1.6), Falling(M)},
        {shifted(Temps(M, 60, 1.5), 6, 1.5), Falling(M)},
        {Temps(M, 95, -3.5), Falling(M)},
        {Temps(M, 60, 1.5), with(Falling(M), 0, nan)},
        {Temps(M, 60, 1.5), with(flat, 4, nan)},
        {Temps(M, 60, 1.5), allNan},
        {with(Temps(M, 60, 1.5), 5, nan), Falling(M)},
        {with(Temps(M, 60, 3.5), 0, nan), Falling(M)},
        {with(Temps(M, 60, 1.5), 10, nan), Falling(M)},
        {allNan, Falling(M)},
        {allNan, allNan},
        {Temps(M, 60, 1.5), with(flat, 10, 2.0 + 1e-13)},
    };
    std::vector<std::vector<double>> temps, fluors;
    for (const auto& c : curves) {
        temps.push_back(c.first);
        fluors.push_back(c.second);
    }
    ExpectDriverAsPerCurve(temps, fluors, "eleven readings");
    // A single reading or two per curve, and temperatures and fluorescence of unequal lengths.
    for (std::size_t m : {std::size_t{1}, std::size_t{2}}) {
        // Every curve is cut to the same m readings, since the helper sizes the matrix from the
        // first one.
        std::vector<std::vector<double>> t, f;
        for (std::size_t j = 0; j < curves.size(); ++j) {
            t.emplace_back(curves[j].first.begin(), curves[j].first.begin() + static_cast<std::ptrdiff_t>(m));
            f.emplace_back(curves[j].second.begin(), curves[j].second.begin() + static_cast<std::ptrdiff_t>(m));
        }
        ExpectDriverAsPerCurve(t, f, std::to_string(m) + " readings");
        // One or two temperatures against eleven readings: the columns match and the rows do not,
        // so both entries have to answer the mismatch alike.
        ExpectDriverAsPerCurve(t, fluors, std::to_string(m) + " temperatures against eleven readings");
    }
}

TEST_F(MeltCurveCheck, DriverOrderEmptyOutputsAndItsOwnFailure) {
    const std::size_t M = 40, S = 6;
    std::vector<double> t, f;
    for (std::size_t j = 0; j < S; ++j) {
        std::vector<double> tj = Temps(M, 60, 0.75), fj = Falling(M);
        // Column 2 counted from 1. Its temperatures stay valid, so the flat signal is its only
        // fault.
        if (j == 1) fj.assign(M, 1.0);           // code 5
        if (j == 4) tj = Temps(M, 60, 0.3);      // 11.7 degrees: code 6
        t.insert(t.end(), tj.begin(), tj.end());
        f.insert(f.end(), fj.begin(), fj.end());
    }
    const TFindings found = Run(Matrix(M, S, t), Matrix(M, S, f));
    // Curve 2 before curve 5: the findings follow the columns, not the codes.
    EXPECT_EQ(found.Index, (std::vector<double>{2, 5}));
    EXPECT_EQ(found.Codes, (std::vector<double>{5, 6}));
    EXPECT_EQ(found.Texts, (std::vector<std::string>{"Fluorescence is constant", "Temperature range < 15 degrees"}));

    const TFindings none = Run(Matrix(M, 1, Temps(M, 60, 0.75)), Matrix(M, 1, Falling(M)));
    EXPECT_TRUE(none.Index.empty());
    EXPECT_TRUE(none.TextsAreCell);
    EXPECT_EQ(none.TextDims, (std::vector<mwSize>{0, 0}));

    // Temperatures with fewer columns than the fluorescence: the driver's own text after curve 2's finding.
    const TFindings failed = Run(Matrix(M, 2, std::vector<double>(t.begin(), t.begin() + 2 * M)), Matrix(M, S, f));
    // Curve 2's finding is kept, and the failure follows with index 1 although it arose at curve
    // 3. The short curve 5 is missing from the list because the driver did not get that far.
    EXPECT_EQ(failed.Index, (std::vector<double>{2, 1}));
    EXPECT_EQ(failed.Codes, (std::vector<double>{5, -1}));
    EXPECT_EQ(failed.Texts.back(), "Matlab Error in MeltCurveValidate");
    EXPECT_TRUE(Reported.empty());
}

TEST_F(MeltCurveCheck, NullOutputPointersAndFevalCounts) {
    // Two readings 20 degrees apart break the gap rule, so there is a finding to return even
    // though the codes and texts have no place to go.
    mxArray* idx = Lib->Get<TDriver>("mlfMeltCurveValidate")(nullptr, nullptr, Column({60, 80}), Column({3, 1}));
    EXPECT_EQ(Values(idx), (std::vector<double>{1}));
    mxDestroyArray(idx);
    // Each row exceeds one count only. The third passes a single input, which is not refused as
    // such: too few inputs are allowed by the count test, too many outputs are not.
    const struct {
        const char* Entry;
        int Out, In;
        std::string Text;
    } cases[] = {
        {"mlxMeltCurveValidate", 4, 2,
         "Run-time Error: File: MeltCurveValidate Line: 1 Column: 1 The function \"MeltCurveValidate\" was called "
         "with more than the declared number of outputs (3)."},
        {"mlxMeltCurveValidate", 1, 3,
         "Run-time Error: File: MeltCurveValidate Line: 1 Column: 1 The function \"MeltCurveValidate\" was called "
         "with more than the declared number of inputs (2)."},
        {"mlxMeltCurveValidateSample", 3, 1,
         "Run-time Error: File: MeltCurveValidateSample Line: 1 Column: 1 The function \"MeltCurveValidateSample\" "
         "was called with more than the declared number of outputs (2)."},
        {"mlxMeltCurveValidateSample", 2, 3,
         "Run-time Error: File: MeltCurveValidateSample Line: 1 Column: 1 The function \"MeltCurveValidateSample\" "
         "was called with more than the declared number of inputs (2)."},
    };
    for (const auto& c : cases) {
        mxArray* in[3] = {Column({60, 80}), Column({3, 1}), Column({3, 1})};
        mxArray* out[4] = {};
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { Lib->Get<TMlx>(c.Entry)(c.Out, out, c.In, in); }), c.Text);
        // The entry has to refuse the call before it writes an output, so each slot is still null.
        for (mxArray* o : out) EXPECT_EQ(o, nullptr);
    }
}

// Works without the fixture because it drives Start and Stop itself, and so opens its own context
// for each round.
TEST(MeltCurveCheckLibrary, StartsStopsAndStartsAgain) {
    TnTest::TAlgorithmLibrary lib("MeltCurveCheck1", false);
    for (const char* name : {"MeltCurveCheck1Initialize", "MeltCurveCheck1Terminate", "mlfMeltCurveValidate",
                             "mlxMeltCurveValidate", "mlfMeltCurveValidateSample", "mlxMeltCurveValidateSample"})
        EXPECT_TRUE(lib.Has(name)) << name;
    const auto sample = lib.Get<TSample>("mlfMeltCurveValidateSample");
    for (int round = 0; round < 2; ++round) {
        lib.Start();
        mlfEnterNewContext(0, 0);
        mxArray* msg = nullptr;
        // 60 to 70 is a range of 10 degrees, so the range test answers with 6 before the gap of 10
        // is looked at. The second round repeats it to show that the text survives a stop and a
        // new start.
        mxArray* code = sample(&msg, Column({60, 70}), Column({5, 1}));
        EXPECT_EQ(mxGetScalar(code), 6) << round;
        EXPECT_EQ(Text(msg), "Temperature range < 15 degrees");
        mxDestroyArray(code);
        mxDestroyArray(msg);
        mlfRestorePreviousContext(0, 0);
        lib.Stop();
    }
}

TEST_F(MeltCurveCheck, PublicMeltSetsPassAndAGapIsFlagged) {
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        const TCurveTable t = ReadCurveTable(file);
        // An unreadable file gives a table with no wells, which would pass as having no findings;
        // this stops the test instead.
        ASSERT_GE(t.Wells.size(), 96u) << name;
        mxArray *temp = nullptr, *flu = nullptr;
        ToMatrices(t, temp, flu);
        const TFindings f = Run(temp, flu);
        EXPECT_TRUE(f.Index.empty()) << name << ": " << f.Index.size() << " flagged";

        // The first curve with the temperatures above its middle moved up so that one step is 3.1 degrees.
        std::vector<double> temps = t.Readings;
        const std::size_t mid = temps.size() / 2;
        // What the middle step lacks to 3.1 degrees: if the table has a step of 0.5 there, the
        // shift is 2.6.
        const double shift = 3.1 - (temps[mid] - temps[mid - 1]);
        // Moving the whole upper half keeps its other steps as they were and leaves the number of
        // temperatures equal to that of the readings, so the gap is the only thing added.
        for (std::size_t i = mid; i < temps.size(); ++i) temps[i] += shift;
        EXPECT_EQ(One(temps, t.Wells[0]).first, 7) << name;
    }
}

} // namespace MeltCurveCheckTests
