// libQuantCurveCheck1.so loaded by file name: start, stop and start again; null output pointers; the feval
// entries' count texts; every code of the per-curve check on its edge cases; the driver's order of findings and
// its own failure; the public amplification plates (none flagged) and a copy with two readings missing in a row;
// one broken well of a public plate of 384 listed alone with its reason.

#include "algorithms/curvecheck/tests/CurveCheckTestAids.h"
#include "platform/testsupport/BrokenWells.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QuantCurveCheckTests {

using namespace CurveCheckTestAids;

// Cycle numbers one apart starting at `from`: Steps(12) is 1 to 12 and Steps(12, -5) is -5 to 6.
// Tests make a gap by raising the tail of the result, so that a single step changes and the rest
// stay at 1.
std::vector<double> Steps(std::size_t n, double from = 1) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = from + static_cast<double>(i);
    return v;
}
// A curve that passes the check when paired with Steps: 100, 103.5, 114 and so on, up to 523.5 for
// twelve readings and 5423.5 for forty. Each reading is above the one before, so a flat, clipped
// or falling curve arises only where a test changes the values.
std::vector<double> Rising(std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = 100 + 3.5 * static_cast<double>(i * i);
    return v;
}

// The fixture template takes this object by reference, so it has to live at namespace scope. Its
// address also makes the fixture a type of its own, with its own static Lib and Reported.
constexpr TCheckNames Names{"QuantCurveCheck1", "mlfQuantCurveValidate", "mlfQuantCurveValidateSample"};
class QuantCurveCheck : public TCurveCheckTest<Names> {};

// Sends each row of a table through the per-curve routine alone and compares code and text.
// Several rows carry two faults at once and so pin the order of the checks; others sit on both
// sides of a limit.
TEST_F(QuantCurveCheck, EveryCodeOnItsEdgeCase) {
    const std::string missing = "Too much missing fluorescence acquisition data";
    std::vector<double> oneGap = Steps(12);
    for (std::size_t i = 4; i < oneGap.size(); ++i) oneGap[i] += 1; // steps 1, 1, 1, 2, 1, ...
    std::vector<double> twoInRow = Steps(12);
    // Cycles 1, 2, 3, 4, 7, 8 up to 14: one step of 3, which is two missing readings side by side
    // and gives code 6.
    for (std::size_t i = 4; i < twoInRow.size(); ++i) twoInRow[i] += 2;
    std::vector<double> twoGaps = oneGap;
    // Adds a second step of 2 to the first: 1, 2, 3, 4, 6, 7, 8, 9, 11 up to 14. Neither gap alone
    // is two readings wide, so the code is 7 and not 6.
    for (std::size_t i = 8; i < twoGaps.size(); ++i) twoGaps[i] += 1;
    // The same cycles that give code 6 with a rising curve. Paired with flat fluorescence they
    // have to give 5, which fixes that the flat test comes before the cycle tests.
    std::vector<double> faultyCycles = twoInRow;
    // Rows worth knowing before a limit is moved: ten readings fail with 8 and eleven pass; a
    // spread of 2e-13 still counts as constant. Reading 20 of the forty is 1500 between 1363.5 and
    // 1643.5: adding 1000 is a spike, while adding 4 % gives 1560, still between its neighbours,
    // and passes. Clipping at 3000 leaves eleven equal readings at the top (positions 29 to 39)
    // and gives 12, while three equal top readings pass.
    const struct {
        const char* Name;
        std::vector<double> Cycles, Fluors;
        double Code;
        std::string Text;
    } cases[] = {
        {"valid", Steps(40), Rising(40), 0, ""},
        {"empty cycles", {}, Rising(12), -2, "Empty Cycles Array"},
        {"empty fluorescence", Steps(12), {}, -3, "Empty Fluorescence Array"},
        {"sizes differ", Steps(12), Rising(13), -4, "Cycle and Fluorescence data matrices must be identically sized"},
        {"flat", Steps(12), std::vector<double>(12, 7.25), 5, "Fluorescence is constant"},
        {"flat before cycle tests", faultyCycles, std::vector<double>(12, 7.25), 5, "Fluorescence is constant"},
        {"one missing reading passes", oneGap, Rising(12), 0, ""},
        {"two missing in a row", twoInRow, Rising(12), 6, missing},
        {"two separate gaps", twoGaps, Rising(12), 7, missing},
        {"ten readings", Steps(10), Rising(10), 8, "At least 11 cycles of data are required"},
        {"eleven readings pass", Steps(11), Rising(11), 0, ""},
        {"below the flat limit", Steps(12), [] { std::vector<double> v(12, 1.0); v[3] += 2e-13; return v; }(), 5,
         "Fluorescence is constant"},
        {"a reading not a number", Steps(12), [] { auto v = Rising(12); v[5] = NAN; return v; }(), 9,
         "Fluorescence reading is not a number"},
        {"too short before not a number", Steps(10), [] { auto v = Rising(10); v[5] = NAN; return v; }(), 8,
         "At least 11 cycles of data are required"},
        {"an infinite reading", Steps(12), [] { auto v = Rising(12); v[5] = -INFINITY; return v; }(), 10,
         "Fluorescence reading is infinite"},
        {"a spike", Steps(40), [] { auto v = Rising(40); v[20] += 1000; return v; }(), 11, "Fluorescence has a spike"},
        {"a dip", Steps(40), [] { auto v = Rising(40); v[20] -= 1000; return v; }(), 11, "Fluorescence has a spike"},
        {"a spike at the last reading", Steps(40), [] { auto v = Rising(40); v[39] += 2000; return v; }(), 11,
         "Fluorescence has a spike"},
        {"a step of 5 % is no spike", Steps(40), [] { auto v = Rising(40); v[20] += 0.04 * v[20]; return v; }(), 0, ""},
        {"a clipped top", Steps(40), [] { auto v = Rising(40); for (double& x : v) x = std::min(x, 3000.0); return v; }(),
         12, "Fluorescence is saturated"},
        {"a plateau whose largest reading recurs apart passes", Steps(40),
         [] {
             // Climbs by 145 to 2855 at position 19, then alternates 2999 and 3000. The largest
             // reading occurs ten times but never twice in a row, so this row separates a noisy
             // plateau from a clipped one: counting equal maxima without looking at their places
             // would flag it.
             std::vector<double> v(40);
             for (std::size_t i = 0; i < 40; ++i)
                 v[i] = i < 20 ? 100 + 145 * static_cast<double>(i) : (i % 2 ? 3000.0 : 2999.0);
             return v;
         }(),
         0, ""},
        {"three equal top readings pass", Steps(40),
         [] { auto v = Rising(40); for (std::size_t i = 37; i < 40; ++i) v[i] = v[36] + 1; return v; }(), 0, ""},
        {"falling", Steps(40), [] { auto v = Rising(40); for (double& x : v) x = -x; return v; }(), 13,
         "Fluorescence falls through the run"},
    };
    // Empty input reaches the routine as a 0 x 1 matrix. The rows with one side empty also differ
    // in size, yet expect -2 or -3, so the empty tests must stay ahead of the size test with its
    // -4.
    for (const auto& c : cases) {
        const auto r = One(c.Cycles, c.Fluors);
        EXPECT_EQ(r.first, c.Code) << c.Name;
        EXPECT_EQ(r.second, c.Text) << c.Name;
    }
    // A text input is no curve for the size test, a cell fails inside the check.
    mxArray* msg = nullptr;
    // The cell has twelve elements like the readings, so a size mismatch cannot be the reason for
    // the result. The inputs are made inside the call and not destroyed here, yet TearDown expects
    // the live count of SetUp again: they must be gone by then even though the check failed.
    mxArray* code = Lib->Get<TSample>("mlfQuantCurveValidateSample")(&msg, mxCreateCellMatrix(12, 1), Column(Rising(12)));
    EXPECT_EQ(mxGetScalar(code), -1);
    EXPECT_EQ(Text(msg), "Matlab Error in QuantCurveValidateSample");
    mxDestroyArray(code);
    mxDestroyArray(msg);
}

// Places two faulty curves among eight and expects their positions counted from 1, then covers the
// shapes of the outputs when there is nothing to report or nothing to read.
TEST_F(QuantCurveCheck, DriverListsFailingCurvesInOrder) {
    const std::size_t M = 20, S = 8;
    std::vector<double> cyc, flu;
    for (std::size_t j = 0; j < S; ++j) {
        std::vector<double> c = Steps(M), f = Rising(M);
        if (j == 2) f.assign(M, 3.0);                                      // code 5
        if (j == 6) for (std::size_t i = 10; i < M; ++i) c[i] += 2;       // code 6
        // Matrices are stored column by column, so appending whole curves one after another gives
        // one curve per column: column j starts at element j * M.
        cyc.insert(cyc.end(), c.begin(), c.end());
        flu.insert(flu.end(), f.begin(), f.end());
    }
    const TFindings f = Run(Matrix(M, S, cyc), Matrix(M, S, flu));
    // Curves 2 and 6 of the loop, counted from 0, are columns 3 and 7. Index, codes and texts run
    // in parallel, so entry k of each belongs to the same finding.
    EXPECT_EQ(f.Index, (std::vector<double>{3, 7}));
    EXPECT_EQ(f.Codes, (std::vector<double>{5, 6}));
    EXPECT_EQ(f.Texts, (std::vector<std::string>{"Fluorescence is constant", "Too much missing fluorescence acquisition data"}));
    // Findings come as rows, here 1 x 2, while the empty result further down is 0 x 0 and not 1 x
    // 0. A caller that looks at the dimensions depends on both.
    EXPECT_EQ(f.IndexDims, (std::vector<mwSize>{1, 2}));
    EXPECT_EQ(f.TextDims, (std::vector<mwSize>{1, 2}));

    // All valid, or no curves at all: [], [] and an empty cell.
    for (auto* fluor : {Matrix(M, 2, [&] { auto v = Rising(M); v.insert(v.end(), v.begin(), v.end()); return v; }()),
                        Matrix(M, 0, {})}) {
        // The cycles are built anew for each round because a matrix handed to Run is not used
        // again. They keep two columns even against fluorescence with none, and no finding is
        // expected: the number of curves follows the fluorescence.
        std::vector<double> c = Steps(M);
        c.insert(c.end(), c.begin(), c.end());
        const TFindings none = Run(Matrix(M, 2, c), fluor);
        EXPECT_TRUE(none.Index.empty());
        EXPECT_EQ(none.IndexDims, (std::vector<mwSize>{0, 0}));
        EXPECT_EQ(none.CodeDims, (std::vector<mwSize>{0, 0}));
        EXPECT_TRUE(none.TextsAreCell);
        EXPECT_EQ(none.TextDims, (std::vector<mwSize>{0, 0}));
    }
    // Columns but no rows: every curve flagged, -2 when the cycles have no rows either.
    const TFindings rowless = Run(Matrix(0, 3, {}), Matrix(0, 3, {}));
    EXPECT_EQ(rowless.Index, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(rowless.Codes, (std::vector<double>{-2, -2, -2}));
}

// The expected findings come from the per-curve routine itself, so this test shows that the two
// entries agree, not that a code is right. The table of edge cases holds the fixed codes, and a
// change to a rule has to reach both entries.
TEST_F(QuantCurveCheck, DriverListsWhatThePerCurveRoutineGives) {
    const double nan = std::nan("");
    const std::size_t M = 12;
    auto with = [](std::vector<double> v, std::size_t at, double x) { v[at] = x; return v; };
    // Raises the readings from position `from` to the end, which alters only the step into that
    // position. With 4 and 2 the cycles go 4, 7; with 6 and -3 they go 6, 4, a step backwards.
    auto shifted = [](std::vector<double> v, std::size_t from, double by) {
        for (std::size_t i = from; i < v.size(); ++i) v[i] += by;
        return v;
    };
    const std::vector<double> flat(M, 7.25), allNan(M, nan);
    // Cycles and fluorescence of each curve, side by side: passes, every code the columns can reach, and missing
    // (NaN) readings in each place.
    const std::vector<std::pair<std::vector<double>, std::vector<double>>> curves = {
        {Steps(M), Rising(M)},
        {Steps(M), flat},
        {shifted(Steps(M), 4, 2), flat},
        {shifted(Steps(M), 4, 1), Rising(M)},
        {shifted(Steps(M), 4, 2), Rising(M)},
        {shifted(shifted(Steps(M), 4, 1), 8, 1), Rising(M)},
        {Steps(M), with(Rising(M), 0, nan)},
        {Steps(M), with(flat, 5, nan)},
        {Steps(M), with(flat, 0, nan)},
        {Steps(M), allNan},
        {with(Steps(M), 3, nan), Rising(M)},
        {with(Steps(M), 0, nan), Rising(M)},
        {allNan, Rising(M)},
        {allNan, allNan},
        {shifted(Steps(M), 6, -3), Rising(M)},
        {Steps(M, -5), with(flat, 11, 7.25 + 1e-13)},
        {Steps(M), with(flat, 11, 7.25 + 1e-11)},
    };
    // The helper wants all cycles and all fluorescence as separate lists in the same curve order,
    // since it pairs them by position when it calls the per-curve routine.
    std::vector<std::vector<double>> cycles, fluors;
    for (const auto& c : curves) {
        cycles.push_back(c.first);
        fluors.push_back(c.second);
    }
    ExpectDriverAsPerCurve(cycles, fluors, "twelve cycles");
    // Too few cycles, a single reading per curve, and cycles and fluorescence of unequal lengths.
    for (std::size_t m : {std::size_t{10}, std::size_t{1}, std::size_t{2}}) {
        // Cuts the curves to their first m readings. The cut must be the same for every curve,
        // because the helper takes the row count of each matrix from its first curve alone.
        std::vector<std::vector<double>> c, f;
        for (std::size_t j = 0; j < curves.size(); ++j) {
            c.emplace_back(curves[j].first.begin(), curves[j].first.begin() + static_cast<std::ptrdiff_t>(m));
            f.emplace_back(curves[j].second.begin(), curves[j].second.begin() + static_cast<std::ptrdiff_t>(m));
        }
        ExpectDriverAsPerCurve(c, f, std::to_string(m) + " cycles");
        // The shortened cycles against the full twelve readings: both sides have the same number
        // of columns but not of rows, so the driver has to treat a size mismatch as the per-curve
        // routine does.
        ExpectDriverAsPerCurve(c, fluors, std::to_string(m) + " cycles against twelve readings");
    }
}

TEST_F(QuantCurveCheck, DriverFailureIsOneMoreFinding) {
    // Curve 1 fails its check, then the cycles run out of columns at curve 3.
    const std::size_t M = 12;
    std::vector<double> cyc = Steps(M), flu(M, 4.0);
    auto c2 = Steps(M);
    cyc.insert(cyc.end(), c2.begin(), c2.end());
    std::vector<double> more = Rising(M);
    for (int k = 0; k < 2; ++k) flu.insert(flu.end(), more.begin(), more.end());
    // The fluorescence has three columns and the cycles two, so curves 1 and 2 are checked before
    // the read for curve 3 fails.
    const TFindings f = Run(Matrix(M, 2, cyc), Matrix(M, 3, flu));
    // The finding made before the failure is kept. The failure is appended with index 1, which is
    // not the curve it happened at (3), so a reader of the findings has to look for code -1 before
    // taking an index as a curve.
    EXPECT_EQ(f.Index, (std::vector<double>{1, 1}));
    EXPECT_EQ(f.Codes, (std::vector<double>{5, -1}));
    EXPECT_EQ(f.Texts, (std::vector<std::string>{"Fluorescence is constant", "Matlab Error in QuantCurveValidate"}));
    EXPECT_TRUE(Reported.empty()) << "a trapped failure reaches no handler";
}

TEST_F(QuantCurveCheck, NullOutputPointersAndFevalCounts) {
    std::vector<double> flat(12, 1.0);
    // A caller may pass null for the codes and the texts and still gets the index as the return
    // value. The live count in TearDown also catches an output that was built but had nowhere to
    // go.
    mxArray* idx = Lib->Get<TDriver>("mlfQuantCurveValidate")(nullptr, nullptr, Column(Steps(12)), Column(flat));
    EXPECT_EQ(Values(idx), (std::vector<double>{1}));
    mxDestroyArray(idx);
    mxArray* code = Lib->Get<TSample>("mlfQuantCurveValidateSample")(nullptr, Column(Steps(12)), Column(flat));
    EXPECT_EQ(mxGetScalar(code), 5);
    mxDestroyArray(code);

    // The driver declares three outputs and two inputs, the per-curve routine two and two. Each
    // row goes one over a single count and leaves the other within its limit, so the text must
    // name the right one.
    const struct {
        const char* Entry;
        int Out, In;
        std::string Text;
    } cases[] = {
        {"mlxQuantCurveValidate", 4, 2,
         "Run-time Error: File: QuantCurveValidate Line: 1 Column: 1 The function \"QuantCurveValidate\" was called "
         "with more than the declared number of outputs (3)."},
        {"mlxQuantCurveValidate", 1, 3,
         "Run-time Error: File: QuantCurveValidate Line: 1 Column: 1 The function \"QuantCurveValidate\" was called "
         "with more than the declared number of inputs (2)."},
        {"mlxQuantCurveValidateSample", 3, 2,
         "Run-time Error: File: QuantCurveValidateSample Line: 1 Column: 1 The function \"QuantCurveValidateSample\" "
         "was called with more than the declared number of outputs (2)."},
        {"mlxQuantCurveValidateSample", 1, 3,
         "Run-time Error: File: QuantCurveValidateSample Line: 1 Column: 1 The function \"QuantCurveValidateSample\" "
         "was called with more than the declared number of inputs (2)."},
    };
    for (const auto& c : cases) {
        // Three inputs are made for every row, also where only two are announced in the count. The
        // outputs start as null so that the check below can tell whether the entry wrote to any
        // slot.
        mxArray* in[3] = {Column(Steps(12)), Column(flat), Column(flat)};
        mxArray* out[4] = {};
        EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { Lib->Get<TMlx>(c.Entry)(c.Out, out, c.In, in); }), c.Text);
        for (mxArray* o : out) EXPECT_EQ(o, nullptr) << "nothing ran";
    }
    // Through feval with its declared counts: all three outputs.
    mxArray* in[2] = {Column(Steps(12)), Column(flat)};
    mxArray* out[3] = {};
    Lib->Get<TMlx>("mlxQuantCurveValidate")(3, out, 2, in);
    // The slots hold index, codes and texts in that order, as Findings expects them, and Findings
    // destroys all three.
    const TFindings f = Findings(out[0], out[1], out[2]);
    EXPECT_EQ(f.Codes, (std::vector<double>{5}));
    // A missing trailing input is absent: the driver's read of it fails inside its trap.
    mxArray* half[1] = {Column(Steps(12))};
    mxArray* out1[1] = {};
    Lib->Get<TMlx>("mlxQuantCurveValidate")(1, out1, 1, half);
    // The 1 is the index of the driver's failure entry, as in DriverFailureIsOneMoreFinding; it
    // does not say that curve 1 was checked and found faulty.
    EXPECT_EQ(Values(out1[0]), (std::vector<double>{1}));
    mxDestroyArray(out1[0]);
}

// A plain TEST without the fixture, because it starts and stops the library itself. It therefore
// also has to enter and leave a context by hand around each call.
TEST(QuantCurveCheckLibrary, StartsStopsAndStartsAgain) {
    TnTest::TAlgorithmLibrary lib("QuantCurveCheck1", false);
    for (const char* name : {"QuantCurveCheck1Initialize", "QuantCurveCheck1Terminate", "TnFileVersion",
                             "mlfQuantCurveValidate", "mlxQuantCurveValidate", "mlfQuantCurveValidateSample",
                             "mlxQuantCurveValidateSample"})
        EXPECT_TRUE(lib.Has(name)) << name;
    // Fetched once before the first start and used through both rounds and after the last stop, so
    // the entry must stay at its place while the library is stopped and started.
    const auto sample = lib.Get<TSample>("mlfQuantCurveValidateSample");
    for (int round = 0; round < 2; ++round) {
        lib.Start();
        mlfEnterNewContext(0, 0);
        mxArray* msg = nullptr;
        // Ten readings give code 8, whose text is one of the library's constants. The second round
        // fails if Stop drops them and Start does not build them again.
        mxArray* code = sample(&msg, Column(Steps(10)), Column(Rising(10)));
        EXPECT_EQ(mxGetScalar(code), 8) << "constants rebuilt on start " << round;
        EXPECT_EQ(Text(msg), "At least 11 cycles of data are required");
        mxDestroyArray(code);
        mxDestroyArray(msg);
        mlfRestorePreviousContext(0, 0);
        lib.Stop();
    }
    mlfEnterNewContext(0, 0);
    // After the last Stop the call has to raise an error that reaches the caller. This differs
    // from a failure inside a running library, which is trapped and comes back as code -1.
    EXPECT_FALSE(TnTest::MessageOf<Mx::ERunTime>([&] { sample(nullptr, Column(Steps(12)), Column(Rising(12))); }).empty());
    mlfRestorePreviousContext(0, 0);
}

TEST_F(QuantCurveCheck, PublicPlatesPassAndGapsAreFlagged) {
    for (const char* name : {"C316.amp.tsv", "C317.amp.tsv", "VIMCFX96_60.tsv", "VIMCFX96_69.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        TCurveTable t = ReadCurveTable(file);
        // A file that cannot be opened yields a table without wells, and a run over no curves
        // reports no findings. Without this line the test would pass on a missing file; it also
        // guards the use of Wells[0] below.
        ASSERT_GE(t.Wells.size(), 96u) << name;
        // The analyses hand over the cycle numbers; one table's first columns hold fractional reading positions.
        for (std::size_t i = 0; i < t.Readings.size(); ++i) t.Readings[i] = static_cast<double>(i + 1);
        mxArray *cyc = nullptr, *flu = nullptr;
        ToMatrices(t, cyc, flu);
        const TFindings f = Run(cyc, flu);
        EXPECT_TRUE(f.Index.empty()) << name << ": " << f.Index.size() << " flagged";

        // A copy whose first curve lacks two readings in a row.
        TCurveTable gap = t;
        gap.Wells.resize(1);
        std::vector<double> cycles = gap.Readings, fluors = gap.Wells[0];
        // Takes out positions 10 and 11, so the cycles go from 10 to 13, a step of 3 as in the
        // code 6 case. Both vectors lose the same positions; otherwise the sizes would differ and
        // the code would be -4.
        cycles.erase(cycles.begin() + 10, cycles.begin() + 12);
        fluors.erase(fluors.begin() + 10, fluors.begin() + 12);
        const auto r = One(cycles, fluors);
        EXPECT_EQ(r.first, 6) << name;
    }
}

// One well of a public plate of 384 broken at a time, in each way: the check lists that well alone (its index,
// counted from 1) with the reason, and no other.
TEST_F(QuantCurveCheck, OneBrokenWellIsListedAloneWithItsReason) {
    const TnTest::TPlateCurves plate = TnTest::PublicPlate384(__FILE__);
    ASSERT_EQ(plate.Curves.size(), 384u);
    const std::size_t m = plate.Curves[0].size(), s = plate.Curves.size();
    std::vector<double> cycles;
    for (std::size_t w = 0; w < s; ++w)
        for (std::size_t i = 0; i < m; ++i) cycles.push_back(static_cast<double>(i + 1));
    // The plate must pass unbroken first. Otherwise a well that is flagged anyway would show up
    // beside the broken one in the rounds below.
    EXPECT_TRUE(Run(Matrix(m, s, cycles), Matrix(m, s, TnTest::ByColumns(plate.Curves))).Index.empty());
    // The code and text expected for each kind of break. Two pairs share a reason: a short run is
    // reported as readings that are not numbers, and a huge value as a spike.
    const auto reason = [](TnTest::TBreak b) -> std::pair<double, std::string> {
        switch (b) {
        case TnTest::TBreak::NotANumber:
        case TnTest::TBreak::ShortRun: return {9, "Fluorescence reading is not a number"};
        case TnTest::TBreak::Infinite: return {10, "Fluorescence reading is infinite"};
        case TnTest::TBreak::Huge:
        case TnTest::TBreak::Spike: return {11, "Fluorescence has a spike"};
        case TnTest::TBreak::Saturated: return {12, "Fluorescence is saturated"};
        case TnTest::TBreak::Falling: return {13, "Fluorescence falls through the run"};
        }
        // Reached by a kind of break without a case above. Code 0 is no finding, so the comparison
        // of codes fails and points to the missing entry.
        return {0, ""};
    };
    for (TnTest::TBreak b : TnTest::AllBreaks())
        for (std::size_t well : TnTest::WellsToBreak(s)) {
            SCOPED_TRACE(TnTest::BreakName(b) + " in " + plate.Wells[well]);
            // A fresh copy for each round, so that one broken well does not remain in the next.
            // The broken curve has to keep its length, because the matrix is still sized m x s and
            // filled from the joined values.
            std::vector<std::vector<double>> curves = plate.Curves;
            curves[well] = TnTest::Broken(curves[well], b);
            const TFindings f = Run(Matrix(m, s, cycles), Matrix(m, s, TnTest::ByColumns(curves)));
            // Comparing the whole index vector checks both that the well is listed and that no
            // other is. For the first well the expected index is 1.
            ASSERT_EQ(f.Index, std::vector<double>{static_cast<double>(well + 1)});
            EXPECT_EQ(f.Codes, std::vector<double>{reason(b).first});
            EXPECT_EQ(f.Texts, std::vector<std::string>{reason(b).second});
        }
}

} // namespace QuantCurveCheckTests
