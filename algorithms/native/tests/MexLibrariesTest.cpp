// The routines called by name through the array run time: the frame's argument errors and usage texts, the
// pair scorer, the standard curve and the melt resampling.

#include "algorithms/native/MatlabInterface.h"
#include "algorithms/native/tests/NativeCall.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/ReferenceData.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace MexLibrariesTests {

using namespace NativeTests;

// Owns the input and output arrays of a call and frees them when a test leaves its scope, also
// when a fatal assertion returns early. Tests fill In, store the result of Call in Out, or go
// through RunTimeError when a message is wanted. An array swapped out of either list must be freed
// or put back by the test itself.
struct TArrays {
    std::vector<mxArray*> In, Out;
    ~TArrays() {
        DestroyAll(In);
        DestroyAll(Out);
    }
};

// Turns the run-time error of a call into its text and gives "(no error)" when the call returns.
// Other exception types pass through and fail the test. The inputs stay with the caller.
std::string RunTimeError(const char* name, int nlhs, const std::vector<mxArray*>& in) {
    try {
        auto out = Call(name, nlhs, in);
        DestroyAll(out);
    } catch (const Mx::ERunTime& e) {
        return e.what();
    }
    return "(no error)";
}

// ---- the frame, seen through the melt resampling routine

struct TFrameCase {
    const char* Title;
    // A third form, "v:RxC=value", gives a matrix filled with one value.
    std::vector<std::string> Layout; // "s:text" a string, "m:RxC" a matrix of that size
    // Number of outputs requested from the routine.
    int Outputs;
    // The text expected ahead of the usage lines.
    const char* Printed;
};

// Builds one input from its short description. "m:5x2" becomes a 5 by 2 matrix holding 1 to 10, so
// a single column read as temperatures rises steadily; "v:1x1=0.5" becomes the scalar 0.5.
mxArray* Make(const std::string& spec) {
    if (spec.rfind("s:", 0) == 0) return mxCreateString(spec.c_str() + 2);
    std::size_t r = 0, c = 0;
    // Skips the two-character prefix. Reading stops at the equals sign of the "v:" form, whose
    // value is picked up separately below.
    std::sscanf(spec.c_str() + 2, "%zux%zu", &r, &c);
    std::vector<double> v(r * c);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 1.0 + static_cast<double>(i);
    // Replaces the rising numbers where the value itself matters, as for the smoothing parameter.
    if (spec.rfind("v:", 0) == 0) v.assign(r * c, std::stod(spec.substr(spec.find('=') + 1)));
    return Matrix(r, c, v);
}

const char* const ResampleUsage =
    "\t [SmoothFlors,dF,ResampledFlors] = CMeltRegrid('Resample', temps, flors, SmoothingParam, T, dT)\n";
// Has no line feed at its end, unlike the usage of Resample, so the comparison below is sensitive
// to the order in which the two are joined.
const char* const NoiseUsage = "\t MeltNoise = CMeltRegrid('MeltNoise', temps, flors, SmoothingParam, T, dT)";

// Argument errors are printed, not thrown. The frame then returns without setting outputs, and it
// is the caller by name that raises an error about them.
TEST(MexFrame, ArgumentErrorsPrintTextAndUsageAndAssignNoOutput) {
    const std::string help = std::string("\t CMeltRegrid('Help')\n") + ResampleUsage + NoiseUsage;
    // The valid layout is command, 5x1, 5x2, 0.5, 4x1, 1x1, and a row departs from it in the point
    // its title names. The numbers in the messages do not count the command: "Input args 1 and 2"
    // are the temperatures and the curves.
    const std::vector<TFrameCase> cases = {
        {"no input", {}, 1, " First argument must be a command specification\n\nUSAGE:\n"},
        {"number first", {"m:1x1"}, 1, " First argument must be a command specification\n\nUSAGE:\n"},
        {"unknown", {"s:Smooth"}, 1, " Unknown Command\n\nUSAGE:\n"},
        {"help", {"s:Help"}, 0, " Unknown Command\n\nUSAGE:\n"},
        {"too few", {"s:Resample", "m:5x1", "m:5x2"}, 3, " Too few input arguments\n\nUSAGE:\n"},
        {"too many", {"s:MeltNoise", "m:5x1", "m:5x2", "v:1x1=0.5", "m:4x1", "m:1x1", "m:1x1"}, 1,
         " Too many input arguments\n\nUSAGE:\n"},
        {"rows", {"s:Resample", "m:4x1", "m:5x2", "v:1x1=0.5", "m:4x1", "m:1x1"}, 3,
         " Input args 1 and 2 expected to have same number of rows\n\nUSAGE:\n"},
        {"cols", {"s:Resample", "m:5x3", "m:5x2", "v:1x1=0.5", "m:4x1", "m:1x1"}, 3,
         " Input args 1 and 2 expected to have same number of cols\n\nUSAGE:\n"},
        {"s scalar", {"s:Resample", "m:5x1", "m:5x2", "m:1x2", "m:4x1", "m:1x1"}, 3,
         " Input arg 3 expected to be a scalar\n\nUSAGE:\n"},
        {"T column", {"s:Resample", "m:5x1", "m:5x2", "v:1x1=0.5", "m:4x2", "m:1x1"}, 3,
         " Input arg  4, wrong number of cols.Expected 1\n\nUSAGE:\n"},
        {"dT scalar", {"s:MeltNoise", "m:5x1", "m:5x2", "v:1x1=0.5", "m:4x1", "m:2x1"}, 1,
         " Input arg 5 expected to be a scalar\n\nUSAGE:\n"},
        {"s one", {"s:Resample", "m:5x1", "m:5x2", "v:1x1=1", "m:4x1", "m:1x1"}, 3,
         " Input arg 3 (Numeric) has unexpected or illegal value\n\nUSAGE:\n"},
        {"short grid", {"s:Resample", "m:5x1", "m:5x2", "v:1x1=0.5", "m:2x1", "m:1x1"}, 3,
         " Input arg  4, wrong number of rows. Expected 3\n\nUSAGE:\n"},
        {"outputs few", {"s:Resample", "m:5x1", "m:5x2", "v:1x1=0.5", "m:4x1", "m:1x1"}, 2,
         " Too few output arguments\n\nUSAGE:\n"},
        {"outputs many", {"s:MeltNoise", "m:5x1", "m:5x2", "v:1x1=0.5", "m:4x1", "m:1x1"}, 2,
         " Too many output arguments\n\nUSAGE:\n"},
        // Inputs are judged first: a bad output count behind bad inputs reports the inputs.
        {"inputs first", {"s:MeltNoise", "m:4x1", "m:5x2", "v:1x1=0.5", "m:4x1", "m:1x1"}, 3,
         " Input args 1 and 2 expected to have same number of rows\n\nUSAGE:\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        TArrays a;
        for (const auto& s : c.Layout) a.In.push_back(Make(s));
        // Created after the inputs and before the call, so that it holds the text of this case
        // alone.
        TPrintCapture capture;
        const std::string error = RunTimeError("CMeltRegrid", c.Outputs, a.In);
        // Without a known command the full help is expected, also for "Help" itself; a known
        // command narrows it to its own usage.
        std::string usage = help;
        if (c.Layout.size() && c.Layout[0] == "s:Resample") usage = ResampleUsage;
        if (c.Layout.size() && c.Layout[0] == "s:MeltNoise") usage = NoiseUsage;
        EXPECT_EQ(std::string(c.Printed) + usage, capture.Text());
        // With no output requested there is nothing left unassigned, so the same printed error
        // passes without an exception.
        if (c.Outputs > 0)
            EXPECT_EQ("One or more output arguments not assigned during call to 'CMeltRegrid'.", error);
        else
            EXPECT_EQ("(no error)", error);
    }
}

TEST(MexFrame, CallByNameRefusesPathsAndMissingLibraries) {
    EXPECT_NE(RunTimeError("../CMeltRegrid", 1, {}).find("Invalid routine name"), std::string::npos);
    EXPECT_NE(RunTimeError("NoSuchRoutine", 1, {}).find("Undefined function 'NoSuchRoutine'"), std::string::npos);
    // The failed calls must leave no open context behind.
    EXPECT_EQ(0, mclContextDepth());
}

TEST(MexFrame, WorkspacesKeepCopies) {
    const std::vector<double> v = {1, 2, 3, 4, 5, 6};
    // Clears what other tests in the same process may have stored.
    mclClearWorkspaces();
    mxArray* a = Matrix(2, 3, v);
    // Zero reports success; an unknown workspace and an empty name are both refused with 1.
    EXPECT_EQ(0, mexPutVariable("base", "A", a));
    EXPECT_EQ(1, mexPutVariable("nowhere", "A", a));
    EXPECT_EQ(1, mexPutVariable("base", "", a));
    // Changes the array after it was stored. The values read back must still be the old ones,
    // which shows that the workspace holds a copy.
    mxGetPr(a)[0] = 99;
    mxArray* back = mexGetVariable("base", "A");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(v, Values(back));
    EXPECT_EQ(nullptr, mexGetVariable("global", "A"));
    // mexGetVariable hands out a copy that belongs to the caller, so both this one and the
    // original are freed here.
    mxDestroyArray(back);
    mxDestroyArray(a);
    mclClearWorkspaces();
    EXPECT_EQ(nullptr, mexGetVariablePtr("base", "A"));
}

// A frame object whose steps are recorded, to see the order of the call sequence.
class TRecordingInterface : public CMatlabInterface {
public:
    // Each step appends its name and a blank, so one string comparison checks which steps ran and
    // in what order.
    std::string Steps;
    // Set by a test to make the matching check fail.
    e_error InputResult = e_NoError, OutputResult = e_NoError;
    int IsKnownCommand() override { return 0; }
    void PrintUsage(int) override { Steps += "usage "; }
    e_error CheckInputs(int, const mxArray*[]) override {
        Steps += "inputs ";
        // Fail takes the error code and two numbers; 4 and 7 are distinct so that the test can
        // tell them apart in the text and in Dbg1 and Dbg2.
        return InputResult == e_NoError ? e_NoError : Fail(InputResult, 4, 7);
    }
    e_error CheckOutputs(int, mxArray*[]) override {
        Steps += "outputs ";
        return OutputResult;
    }
    void ReadInputs(int, const mxArray*[]) override { Steps += "read "; }
    void Compute() override { Steps += "compute "; }
    void WriteOutputs(int, mxArray*[]) override { Steps += "write "; }
    void Allocate() override { Steps += "allocate "; }
    void Release() override { Steps += "release "; }
};

TEST(MexFrame, CallSequenceAndErrorTexts) {
    TRecordingInterface ok;
    EXPECT_FALSE(ok.IsCommand("Help")); // no command read yet
    EXPECT_FALSE(ok.IsCommand(""));
    EXPECT_EQ(0, ok.Dbg1());
    ok.Call(0, nullptr, 0, nullptr);
    // Both checks come before anything is read or allocated, and the release follows the writing
    // of the outputs.
    EXPECT_EQ("inputs outputs read allocate compute write release ", ok.Steps);
    TRecordingInterface bad;
    bad.InputResult = e_SameRows;
    // Both checks are set to fail, but the outputs are never looked at once the inputs were
    // refused.
    bad.OutputResult = e_TooManyOutputs;
    TPrintCapture capture;
    bad.Call(0, nullptr, 0, nullptr);
    // After a refused input the usage is printed and nothing else runs; there is no release
    // because nothing was allocated.
    EXPECT_EQ("inputs usage ", bad.Steps);
    EXPECT_EQ(" Input args 4 and 7 expected to have same number of rows\n", capture.Text());
    EXPECT_EQ(4, bad.Dbg1());
    EXPECT_EQ(7, bad.Dbg2());
    // Dumping "no error" must not print the usage again, so the recorded steps stay as they were.
    bad.DumpError(e_NoError);
    EXPECT_EQ("inputs usage ", bad.Steps);
    // The same pair, 4 and 7, goes into each text. The cell message uses both numbers, the others
    // below use the first or none, and a code without a text of its own falls back to "Unknown
    // Error".
    const std::vector<std::pair<e_error, const char*>> texts = {
        {e_CellFormat, "Cell 4 (Struct) in input arg 7 has wrong format"},
        {e_UnknownString, "Input arg 4:  string value unknown"},
        {e_StructFormat, "Input arg 4 (Struct) has the wrong field format"},
        {e_NotStruct, "Input arg 4 expected to be a struct"},
        {e_NotString, "Input arg 4 expected to be a string"},
        {static_cast<e_error>(18), "Unknown Error"},
    };
    for (const auto& [code, text] : texts) EXPECT_EQ(text, MatlabErrorText(code, 4, 7));
    mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
    EXPECT_TRUE(CMatlabInterface::IsScalar(a));
    mxDestroyArray(a);
}

TEST(MexFrame, UtilityExportsIntoWorkspaces) {
    mclClearWorkspaces();
    const double v[6] = {1, 2, 3, 4, 5, 6};
    // Six values as 2 rows and 3 columns, stored column by column, so reading them back gives the
    // order of v.
    CMatlabUtil::ExportMatrix(v, 2, 3, "M");
    const mxArray* m = mexGetVariablePtr("base", "M");
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(2u, mxGetM(m));
    EXPECT_EQ(std::vector<double>(v, v + 6), Values(m));
    // The last three values go to the global workspace as a column. The name is the same as in the
    // base workspace, and the two must not overwrite each other.
    CMatlabUtil::ExportArray(v + 3, 3, "M", "global");
    mxArray* g = CMatlabUtil::ImportGlobal("M");
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(3u, mxGetM(g));
    EXPECT_EQ((std::vector<double>{4, 5, 6}), Values(g));
    // The imported array is a copy owned by the test, whereas the pointer m above belongs to the
    // workspace and must not be freed here.
    mxDestroyArray(g);
    EXPECT_EQ(nullptr, CMatlabUtil::ImportGlobal("Missing"));
    EXPECT_EQ(mxGetEps(), CMatlabUtil::GetEps());
    mxArray* s = CMatlabUtil::CreateDoubleScalar(2.5);
    EXPECT_EQ(2.5, mxGetScalar(s));
    mxDestroyArray(s);
    mclClearWorkspaces();
}

// ---- pair scorer

TEST(PairScorer, DistancesAndScoresAgainstReference) {
    const auto ref = TnTest::TReferenceData::Load(TnTest::DataPath(__FILE__, "pairscorer_reference.txt"));
    const auto& fl = ref.Entry("fluors").Values;
    const auto& tset = ref.Entry("tset").Values;
    TArrays a;
    // The curves have 30 rows, so their number follows from the length of the data. The last two
    // inputs are the largest shift and the score factor.
    a.In = {Matrix(1, tset.size(), tset), Matrix(30, fl.size() / 30, fl), mxCreateDoubleScalar(3),
            mxCreateDoubleScalar(0.05)};
    a.Out = Call("PairScorer", 2, a.In);
    EXPECT_TRUE(ref.Matches("dist", Values(a.Out[0])));
    EXPECT_TRUE(ref.Matches("score", Values(a.Out[1])));
}

TEST(PairScorer, EdgeCases) {
    // Curve 2 = 3 x curve 1 + 2; curve 3 constant; curve 4 shifted by one row.
    std::vector<double> fl;
    const int rows = 12;
    // Filled curve by curve, because matrices are stored by columns.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < rows; ++r) {
            const double base = 1.0 / (1.0 + std::exp(-(r - 6.0))) + 0.01 * r * r;
            // The base curve one row further on: replacing r by r + 1 in base gives exactly this
            // expression.
            const double shifted = 1.0 / (1.0 + std::exp(-(r - 5.0))) + 0.01 * (r + 1) * (r + 1);
            fl.push_back(c == 0 ? base : c == 1 ? 3 * base + 2 : c == 2 ? 4.0 : shifted);
        }
    // One-based rows. With a shift of 1 the rows 2 to 10 are read, which stay inside the 12
    // available.
    const std::vector<double> tset = {3, 4, 5, 6, 7, 8, 9};
    for (double shift : {0.0, 1.0}) {
        SCOPED_TRACE(shift);
        TArrays a;
        a.In = {Matrix(tset.size(), 1, tset), Matrix(rows, 4, fl), mxCreateDoubleScalar(shift),
                mxCreateDoubleScalar(0.0)};
        a.Out = Call("PairScorer", 2, a.In);
        const auto d = Values(a.Out[0]);
        const auto s = Values(a.Out[1]);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(0.0, d[i + 4 * i], 1e-9);
        // Curve 2 is a scaled and offset copy of curve 1, which the fitted line removes
        // completely, whatever the shift.
        EXPECT_NEAR(0.0, d[1], 1e-9);
        EXPECT_EQ(d[1], d[4]);
        for (double v : s) EXPECT_EQ(1.0, v); // factor 0
        // Elements 12 and 3 are the same pair, curves 1 and 4, seen from either side of the
        // diagonal. Without a shift a clear distance must remain.
        if (shift == 0.0) EXPECT_GT(d[3 * 4], 1e-3);
        else EXPECT_NEAR(0.0, d[3], 1e-9); // shifted curve explained by shift 1
    }
}

// Every ordered pair and shift fitted and summed point by point: what the matrix products must reproduce.
void DirectPairDistances(const std::vector<double>& tset, const std::vector<double>& fl, long rows, long n, long s,
                         std::vector<double>& dist) {
    // Number of rows compared. The caller must choose tset and s so that every shifted row lies
    // inside the curves; nothing is checked here.
    const long c = static_cast<long>(tset.size());
    const double C = static_cast<double>(c);
    dist.assign(static_cast<std::size_t>(n * n), 0.0);
    for (long i = 0; i < n; ++i)
        for (long j = 0; j < n; ++j) {
            double best = HUGE_VAL;
            // Tries each shift from -s to s and keeps the smallest distance.
            for (long k = -s; k <= s; ++k) {
                double sx = 0, sxx = 0, sy = 0, sxy = 0;
                for (long t = 0; t < c; ++t) {
                    // The rows are one-based, the vector is not.
                    const long r = static_cast<long>(tset[static_cast<std::size_t>(t)]) - 1;
                    // Only the explaining curve i is shifted; curve j is read at the rows as
                    // given.
                    const double x = fl[static_cast<std::size_t>(r + k + i * rows)], y = fl[static_cast<std::size_t>(r + j * rows)];
                    sx += x;
                    sxx += x * x;
                    sy += y;
                    sxy += x * y;
                }
                // Determinant of the least-squares line y = a * x + b. It is 0 when x is constant
                // over the rows: for 45 values of 0.5 it is 45 * 11.25 - 22.5 * 22.5 = 0.
                const double D = C * sxx - sx * sx;
                // Used when no line can be fitted: slope 1 and offset 0 leave the plain difference
                // of the two curves.
                double a = 1, b = 0;
                if (D != 0) {
                    a = (C * sxy - sx * sy) / D;
                    b = (sy * sxx - sx * sxy) / D;
                }
                double sse = 0;
                for (long t = 0; t < c; ++t) {
                    const long r = static_cast<long>(tset[static_cast<std::size_t>(t)]) - 1;
                    const double e = fl[static_cast<std::size_t>(r + j * rows)] - a * fl[static_cast<std::size_t>(r + k + i * rows)] - b;
                    sse += e * e;
                }
                // Root of the squared error sum, scaled by 128 over the number of rows.
                const double d = 128 * std::sqrt(sse) / C;
                if (d < best) best = d;
            }
            // Column i explains row j, so the two directions of a pair land on either side of the
            // diagonal.
            dist[static_cast<std::size_t>(j + i * n)] = best;
        }
    for (long i = 0; i < n; ++i)
        for (long j = i; j < n; ++j) {
            // The worse direction counts for both: distances of 0.1 one way and 0.3 the other way
            // both become 0.3. This makes the matrix symmetric.
            const double m = std::max(dist[static_cast<std::size_t>(i + j * n)], dist[static_cast<std::size_t>(j + i * n)]);
            dist[static_cast<std::size_t>(i + j * n)] = dist[static_cast<std::size_t>(j + i * n)] = m;
        }
}

TEST(PairScorer, MatrixProductsEqualThePointByPointSums) {
    // Seeded curves of three shapes with small noise, identical copies, a flat curve and a scaled copy: distances
    // from near zero to large, across more than one block of columns.
    const long rows = 60, n = 80, s = 4;
    std::vector<double> fl(static_cast<std::size_t>(rows * n));
    // A fixed seed and unsigned arithmetic, which wraps around by definition, give the same curves
    // on every platform.
    unsigned state = 12345;
    const auto noise = [&] {
        state = state * 1103515245u + 12345u;
        // Lies between -0.002 and just under 0.002.
        return (static_cast<double>((state >> 8) % 10000) / 10000 - 0.5) * 0.004;
    };
    for (long k = 0; k < n; ++k)
        for (long r = 0; r < rows; ++r) {
            const double t = static_cast<double>(r);
            // Three midpoints, 25, 30 and 35, taken in turn.
            const double tm = 25.0 + 5 * static_cast<double>(k % 3);
            double v = 1 / (1 + std::exp((t - tm) / 2));
            // The order of the cases matters: k = 38 meets the flat and the scaled condition and
            // becomes flat. Curves 0 and 39 get no noise and share the midpoint 25, so they are
            // identical copies.
            if (k % 7 == 3) v = 0.5;                            // flat
            else if (k % 11 == 5) v = 3 * v + 1;                // scaled
            else if (k % 13 != 0) v += noise();                 // noisy; every 13th exactly the model
            fl[static_cast<std::size_t>(r + k * rows)] = v;
        }
    std::vector<double> tset;
    // Rows 8 to 52 shifted by up to 4 reach from 4 to 56, inside the 60 rows.
    for (int r = 8; r <= 52; ++r) tset.push_back(r);
    TArrays a;
    a.In = {Matrix(tset.size(), 1, tset), Matrix(rows, n, fl), mxCreateDoubleScalar(s), mxCreateDoubleScalar(2.5)};
    a.Out = Call("PairScorer", 2, a.In);
    std::vector<double> want;
    DirectPairDistances(tset, fl, rows, n, s, want);
    const std::vector<double> got = Values(a.Out[0]), score = Values(a.Out[1]);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t e = 0; e < got.size(); ++e) {
        // Identical curves leave distances of rounding size (about 1e-14), which the two summation orders do not share.
        EXPECT_NEAR(got[e], want[e], 1e-12 * std::fabs(want[e]) + 1e-12) << "element " << e;
        // The score falls from 1 with the squared product of factor and distance: a distance of
        // 0.4 gives exp(-1), about 0.368.
        EXPECT_NEAR(score[e], std::exp(-(2.5 * want[e]) * (2.5 * want[e])), 1e-12) << "element " << e;
    }
}

TEST(PairScorer, APairScoresAlikeOnPlatesOfEverySize) {
    // The cross sums are taken directly for two or three curves, by vectors of four curves on larger plates of
    // fours, and by the blocked product otherwise: each keeps one order of summation, so a pair of curves gets the
    // same distance, to the last bit, whatever plate it is scored in.
    const long rows = 70, n = 80, s = 3;
    std::vector<double> fl(static_cast<std::size_t>(rows * n));
    unsigned state = 777;
    for (long k = 0; k < n; ++k)
        for (long r = 0; r < rows; ++r) {
            state = state * 1103515245u + 12345u;
            // Noise of at most 0.005 to either side keeps the rounding of the sums from being
            // trivially equal.
            const double wiggle = (static_cast<double>((state >> 8) % 10000) / 10000 - 0.5) * 0.01;
            const double tm = 30.0 + 0.37 * static_cast<double>(k % 17);
            fl[static_cast<std::size_t>(r + k * rows)] = 1 / (1 + std::exp((static_cast<double>(r) - tm) / 2.5)) + wiggle;
        }
    std::vector<double> tset;
    // Rows 5 to 64 with a shift of 3 use rows 2 to 67 of 70.
    for (int r = 5; r <= 64; ++r) tset.push_back(r);
    // Scores the first m curves alone. They are the leading columns, so curve i is the same on
    // each plate.
    const auto distances = [&](long m) {
        TArrays a;
        a.In = {Matrix(tset.size(), 1, tset),
                Matrix(rows, static_cast<std::size_t>(m), std::vector<double>(fl.begin(), fl.begin() + rows * m)),
                mxCreateDoubleScalar(s), mxCreateDoubleScalar(0.5)};
        a.Out = Call("PairScorer", 2, a.In);
        return Values(a.Out[0]);
    };
    const std::vector<double> all = distances(n);
    // The smaller plates are compared with the full one element by element. The same pair sits at
    // i + j * m in one result and at i + j * n in the other.
    for (long m : {2L, 3L, 4L, 8L, 12L, 16L, 72L}) {
        const std::vector<double> part = distances(m);
        ASSERT_EQ(part.size(), static_cast<std::size_t>(m * m));
        for (long j = 0; j < m; ++j)
            for (long i = 0; i < m; ++i)
                EXPECT_EQ(part[static_cast<std::size_t>(i + j * m)], all[static_cast<std::size_t>(i + j * n)])
                    << "plate of " << m << ", pair " << i << ", " << j;
    }
}

TEST(PairScorer, UsageAndRowsOutsideTheCurves) {
    TArrays a;
    // Valid as it stands, and just so: rows 2 to 4 with a shift of 1 touch rows 1 and 5, the first
    // and last of the curves.
    a.In = {Matrix(1, 3, {2, 3, 4}), Matrix(5, 2, {}), mxCreateDoubleScalar(1), mxCreateDoubleScalar(1)};
    EXPECT_EQ("[Dist,Score] = PairScorer(TSet,Fluors,MaxShift,ScoreFactor)", RunTimeError("PairScorer", 1, a.In));
    // Copies the pointers only; the arrays still belong to a.
    std::vector<mxArray*> three(a.In.begin(), a.In.begin() + 3);
    EXPECT_EQ("[Dist,Score] = PairScorer(TSet,Fluors,MaxShift,ScoreFactor)", RunTimeError("PairScorer", 2, three));
    mxGetPr(a.In[2])[0] = 2; // row 2 - 2 = 0 lies before the curves
    EXPECT_NE(RunTimeError("PairScorer", 2, a.In).find("outside the rows"), std::string::npos);
    mxGetPr(a.In[2])[0] = -1;
    EXPECT_NE(RunTimeError("PairScorer", 2, a.In).find("MaxShift"), std::string::npos);
    // Kept aside while an empty row list takes its place. The empty one is freed and this one put
    // back, so the destructor frees each array once.
    mxArray* tset = a.In[0];
    a.In[0] = Matrix(1, 0, {});
    EXPECT_NE(RunTimeError("PairScorer", 2, a.In).find("TSet is empty"), std::string::npos);
    mxDestroyArray(a.In[0]);
    a.In[0] = tset;
    // A valid shift again, so that the next error can come from the upper end alone.
    mxGetPr(a.In[2])[0] = 1;
    mxGetPr(a.In[0])[2] = 5; // 5 + 1 beyond 5 rows
    EXPECT_NE(RunTimeError("PairScorer", 2, a.In).find("outside the rows"), std::string::npos);
}

// ---- standard curve

struct TStdCurve {
    // The standards with their spreads, and the positions Xq at which the curve is wanted.
    std::vector<double> Y, X, S, Xq;
    double Tol = 3.0;
    // Filled by RunStdCurve: the curve at Xq, and the standards as the routine left them.
    std::vector<double> Yq, YAfter, XAfter, SAfter;
};

// Passes the standards and reads everything back. The routine works in place: the seventh input
// receives the curve values, and the first three come back sorted and with raised spreads.
void RunStdCurve(TStdCurve& t) {
    TArrays a;
    const auto n = t.Y.size(), m = t.Xq.size();
    a.In = {Matrix(n, 1, t.Y), Matrix(n, 1, t.X), Matrix(n, 1, t.S), mxCreateDoubleScalar(static_cast<double>(n)),
            mxCreateDoubleScalar(t.Tol), Matrix(m, 1, t.Xq), Matrix(m, 1, {}), mxCreateDoubleScalar(static_cast<double>(m))};
    a.Out = Call("VeltraStdCrv", 1, a.In);
    // The only output is a 0; the results are in the inputs.
    EXPECT_EQ(std::vector<double>{0.0}, Values(a.Out[0]));
    t.Yq = Values(a.In[6]);
    t.YAfter = Values(a.In[0]);
    t.XAfter = Values(a.In[1]);
    t.SAfter = Values(a.In[2]);
}

TEST(VeltraStdCrv, LineWithoutBreakSortsAndRaisesInPlace) {
    TStdCurve t;
    t.X = {2, 4, 1, 3, 5};
    for (double x : t.X) t.Y.push_back(30 - 3.3 * x);
    // The mean is 1.0 / 5 = 0.2. The 0.1 belongs to x = 2 and the 0.3 to x = 4, which shows after
    // sorting whether the spreads moved along with their standards.
    t.S = {0.1, 0.3, 0.2, 0.2, 0.2};
    t.Xq = {0.5, 6, 98.5};
    RunStdCurve(t);
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5}), t.XAfter);
    EXPECT_EQ((std::vector<double>{0.2, 0.2, 0.2, 0.3, 0.2}), t.SAfter); // 0.1 raised to the mean 0.2
    // Every standard lies on the line: no break, the line up to x = 99.
    EXPECT_TRUE(t.YAfter[0] > t.YAfter[4]);
    // The last query, 98.5, is close to the end of the line at 99 and must still give 30 - 3.3 *
    // 98.5 = -295.05.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(30 - 3.3 * t.Xq[i], t.Yq[i], 1e-9) << i;
}

TEST(VeltraStdCrv, BreakAgainstReference) {
    const auto ref = TnTest::TReferenceData::Load(TnTest::DataPath(__FILE__, "stdcurve_reference.txt"));
    const auto& x = ref.Entry("x").Values;
    const auto& y = ref.Entry("y").Values;
    const auto& s = ref.Entry("s").Values;
    // Handed over in a shuffled order: the routine sorts them in place.
    const std::vector<std::size_t> order = {3, 0, 9, 5, 1, 8, 4, 6, 2, 7};
    TStdCurve t;
    for (std::size_t i : order) {
        // The three values of a standard are shuffled together, so they still belong to each
        // other.
        t.X.push_back(x[i]);
        t.Y.push_back(y[i]);
        t.S.push_back(s[i]);
    }
    t.Xq = ref.Entry("xq").Values;
    t.Tol = ref.Entry("tol").Values[0];
    RunStdCurve(t);
    // Checks the reference data, not the routine, which does not return the break: the case is
    // meant to have one.
    EXPECT_EQ(6.0, ref.Entry("break").Values[0]);
    EXPECT_TRUE(ref.Matches("yq", t.Yq));
    EXPECT_TRUE(ref.Matches("y_sorted", t.YAfter));
    EXPECT_TRUE(ref.Matches("x_sorted", t.XAfter));
    EXPECT_TRUE(ref.Matches("s_raised", t.SAfter));
}

TEST(VeltraStdCrv, SingularCorrectionsAreSkipped) {
    // An exact line: the breaks with one or two points beyond them have singular corrections (error 1e10);
    // the others fit with error 0 and a zero correction, so the curve stays the line beyond the break too.
    TStdCurve t;
    for (int i = 1; i <= 5; ++i) {
        t.X.push_back(i);
        t.Y.push_back(10 - i);
        t.S.push_back(1);
    }
    t.Xq = {3, 100};
    // With a tolerance of 0, unlike the default of 3 in the test of a line without a break.
    t.Tol = 0;
    RunStdCurve(t);
    EXPECT_NEAR(7.0, t.Yq[0], 1e-12);
    // The line continued to x = 100: 10 - 100 = -90.
    EXPECT_NEAR(-90.0, t.Yq[1], 1e-9);
}

TEST(VeltraStdCrv, OneAndTwoStandards) {
    TStdCurve one;
    one.Y = {20};
    one.X = {3};
    one.S = {1};
    one.Xq = {1, 5};
    RunStdCurve(one);
    // A single standard determines no line, and the curve values are 0 rather than an error.
    EXPECT_EQ((std::vector<double>{0, 0}), one.Yq);
    TStdCurve two;
    two.Y = {10, 20};
    two.X = {4, 2};
    two.S = {1, 1};
    two.Xq = {3, 6};
    RunStdCurve(two);
    // The line through (2, 20) and (4, 10) has slope -5, so it passes 15 at x = 3 and 0 at x = 6.
    // The standards are given in falling order of x.
    EXPECT_NEAR(15, two.Yq[0], 1e-12);
    EXPECT_NEAR(0, two.Yq[1], 1e-12);
}

TEST(VeltraStdCrv, BendingEndGetsQuarticBeyondTheBreak) {
    TStdCurve t;
    // A line up to x = 5, bending away beyond it.
    for (int i = 1; i <= 9; ++i) {
        const double x = i;
        t.X.push_back(x);
        // Follows 40 - 3x up to x = 5; at x = 9 the bend takes off another 0.5 * 16 = 8.
        t.Y.push_back(40 - 3 * x - (x > 5 ? 0.5 * (x - 5) * (x - 5) : 0.0));
        t.S.push_back(0.01);
    }
    t.Xq = {2, 5.5, 9};
    t.Tol = 1;
    RunStdCurve(t);
    EXPECT_NEAR(34, t.Yq[0], 0.2);
    EXPECT_NEAR(40 - 27 - 8, t.Yq[2], 0.5);
    // The straight line would give 13 here, so a routine that ignored the bend would be noticed.
    EXPECT_NE(40 - 3 * 9.0, t.Yq[2]);
}

TEST(VeltraStdCrv, InputCountAndCountsBeyondTheArrays) {
    TArrays a;
    // Two standards but a count of 3, and one query position.
    a.In = {Matrix(2, 1, {1, 2}), Matrix(2, 1, {1, 2}), Matrix(2, 1, {1, 1}), mxCreateDoubleScalar(3),
            mxCreateDoubleScalar(1), Matrix(1, 1, {1}), Matrix(1, 1, {0}), mxCreateDoubleScalar(1)};
    EXPECT_NE(RunTimeError("VeltraStdCrv", 1, a.In).find("n exceeds"), std::string::npos);
    // The first count is made valid so that the second check is reached, with 4 queries claimed
    // for arrays of one.
    mxGetPr(a.In[3])[0] = 2;
    mxGetPr(a.In[7])[0] = 4;
    EXPECT_NE(RunTimeError("VeltraStdCrv", 1, a.In).find("m exceeds"), std::string::npos);
    std::vector<mxArray*> seven(a.In.begin(), a.In.begin() + 7);
    EXPECT_EQ("Eight inputs required.", RunTimeError("VeltraStdCrv", 1, seven));
}

// ---- melt resampling

TEST(CMeltRegrid, ResampleAndNoiseAgainstReference) {
    const auto ref = TnTest::TReferenceData::Load(TnTest::DataPath(__FILE__, "cmeltregrid_reference.txt"));
    const auto& x = ref.Entry("temps").Values;
    const auto& y = ref.Entry("flors").Values;
    const auto& grid = ref.Entry("grid").Values;
    // The curves are stored one after another, each with as many readings as there are
    // temperatures.
    const std::size_t p = x.size(), c = y.size() / p;
    for (double s : {0.0, 0.3, 0.9}) {
        // The reference names carry ten times the smoothing parameter: 0.3 is looked up as
        // "smooth_3".
        const std::string tag = std::to_string(static_cast<int>(s * 10));
        SCOPED_TRACE(tag);
        TArrays a;
        a.In = {mxCreateString("Resample"), Matrix(p, 1, x), Matrix(p, c, y), mxCreateDoubleScalar(s),
                Matrix(grid.size(), 1, grid), mxCreateDoubleScalar(0.25)};
        a.Out = Call("CMeltRegrid", 3, a.In);
        EXPECT_TRUE(ref.Matches("smooth_" + tag, Values(a.Out[0])));
        EXPECT_TRUE(ref.Matches("df_" + tag, Values(a.Out[1])));
        // Looked up without the tag: the resampled curves must be the same for every smoothing
        // parameter.
        EXPECT_TRUE(ref.Matches("resampled", Values(a.Out[2])));
        TArrays b;
        b.In = {mxCreateString("MeltNoise"), Matrix(p, 1, x), Matrix(p, c, y), mxCreateDoubleScalar(s),
                Matrix(grid.size(), 1, grid), mxCreateDoubleScalar(0.25)};
        b.Out = Call("CMeltRegrid", 1, b.In);
        // One noise value per curve, as a column.
        EXPECT_EQ(c, mxGetM(b.Out[0]));
        EXPECT_TRUE(ref.Matches("noise_" + tag, Values(b.Out[0])));
    }
}

TEST(CMeltRegrid, EdgeCases) {
    const std::vector<double> x = {60, 61, 62.5, 63, 65, 66};
    const std::vector<double> y = {10, 9, 7, 4, 2, 1.5, 5, 5, 5, 5, 5, 5};
    // One temperature column per curve: the second curve's own column.
    std::vector<double> temps2 = x;
    // The second column is one degree higher, so the grid point 60 lies before its first
    // temperature, 61.
    for (double v : x) temps2.push_back(v + 1);
    TArrays a;
    a.In = {mxCreateString("Resample"), Matrix(6, 2, temps2), Matrix(6, 2, y), mxCreateDoubleScalar(0.6),
            Matrix(6, 1, x), mxCreateDoubleScalar(1)};
    a.Out = Call("CMeltRegrid", 3, a.In);
    const auto resampled = Values(a.Out[2]);
    // The grid equals the temperatures of the first curve, so the values must be its own readings.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(y[i], resampled[i], 1e-10) << i; // interpolates the data
    for (std::size_t i = 6; i < 11; ++i) EXPECT_NEAR(5.0, resampled[i], 1e-10);
    // s = 0: the smoothed curve is the interpolating one.
    mxGetPr(a.In[3])[0] = 0;
    DestroyAll(a.Out);
    a.Out = Call("CMeltRegrid", 3, a.In);
    EXPECT_EQ(Values(a.Out[0]), Values(a.Out[2]));
    const auto df = Values(a.Out[1]);
    // At both ends the derivative repeats its neighbour.
    EXPECT_EQ(df[0], df[1]);
    EXPECT_EQ(df[5], df[4]);
    // A constant curve has no noise.
    TArrays b;
    // A grid of a single point is accepted here, while Resample asks for at least three.
    b.In = {mxCreateString("MeltNoise"), Matrix(6, 1, x), Matrix(6, 2, y), mxCreateDoubleScalar(0.8),
            Matrix(1, 1, {1}), mxCreateDoubleScalar(1)};
    b.Out = Call("CMeltRegrid", 1, b.In);
    EXPECT_GT(Values(b.Out[0])[0], 0.0);
    // Exactly 0, not just small, for the curve whose readings are all 5.
    EXPECT_EQ(0.0, Values(b.Out[0])[1]);
}

// ---- spline crossing point

TEST(SplineCross, CrossingPointsAgainstReference) {
    const auto ref = TnTest::TReferenceData::Load(TnTest::DataPath(__FILE__, "splinecross_reference.txt"));
    const auto& guess = ref.Entry("guess").Values;
    const auto& y = ref.Entry("y").Values;
    const auto& w = ref.Entry("w").Values;
    // Two guesses per curve give the number of curves, and the readings divided by it the points
    // per curve.
    const std::size_t c = guess.size() / 2, p = y.size() / c;
    std::vector<double> x;
    // The positions 1 to p are repeated for each curve, since X has a column per curve.
    for (std::size_t k = 0; k < c; ++k)
        for (std::size_t i = 0; i < p; ++i) x.push_back(static_cast<double>(i + 1));
    TArrays a;
    a.In = {Matrix(2, c, guess), Matrix(p, c, x), Matrix(p, c, y), Matrix(p, c, w)};
    a.Out = Call("SplineCross", 1, a.In);
    ASSERT_EQ(1u, mxGetM(a.Out[0]));
    EXPECT_TRUE(ref.Matches("cp", Values(a.Out[0])));
    // Guesses far outside the curve are pulled back inside by the penalties.
    mxGetPr(a.In[0])[0] = -2;
    mxGetPr(a.In[0])[1] = 44;
    DestroyAll(a.Out);
    a.Out = Call("SplineCross", 1, a.In);
    const double cp = Values(a.Out[0])[0];
    EXPECT_GT(cp, 1.0);
    EXPECT_LT(cp, static_cast<double>(p));
}

TEST(SplineCross, ZeroWeightsGiveCrossingPointOne) {
    std::vector<double> x, y;
    for (int i = 1; i <= 20; ++i) {
        x.push_back(i);
        // Flat up to 10 and rising by 10 per point after it, with the guesses 8 and 14 on either
        // side of the bend. The bend is plain to see, so the expected 1 is due to the weights
        // alone.
        y.push_back(i > 10 ? 10.0 * (i - 10) : 0.0);
    }
    TArrays a;
    a.In = {Matrix(2, 1, {8, 14}), Matrix(20, 1, x), Matrix(20, 1, y), Matrix(20, 1, {})};
    a.Out = Call("SplineCross", 1, a.In);
    EXPECT_EQ(std::vector<double>{1.0}, Values(a.Out[0]));
}

TEST(SplineCross, ArgumentErrors) {
    struct TCase {
        std::vector<std::string> Layout;
        int Outputs;
        const char* Printed;
    };
    // There is no command here, so the messages count from the first input. Where two inputs are
    // wrong the weights are reported first: with 2 columns in both the guesses and the weights the
    // message names 4 and 2, and with Y and the weights both off in rows it does so too.
    const std::vector<TCase> cases = {
        {{"m:2x3", "m:5x3", "m:5x3"}, 1, " Too few input arguments\n"},
        {{"m:2x3", "m:5x3", "m:5x3", "m:5x3", "m:5x3"}, 1, " Too many input arguments\n"},
        {{"m:3x3", "m:5x3", "m:5x3", "m:5x3"}, 1, " Input arg  1, wrong number of rows. Expected 2\n"},
        {{"m:2x2", "m:5x3", "m:5x3", "m:5x2"}, 1, " Input args 4 and 2 expected to have same number of cols\n"},
        {{"m:2x2", "m:5x3", "m:5x3", "m:5x3"}, 1, " Input args 1 and 2 expected to have same number of cols\n"},
        {{"m:2x3", "m:5x3", "m:4x3", "m:6x3"}, 1, " Input args 4 and 2 expected to have same number of rows\n"},
        {{"m:2x3", "m:5x3", "m:4x3", "m:5x3"}, 1, " Input args 3 and 2 expected to have same number of rows\n"},
        {{"m:2x3", "m:5x3", "m:5x3", "m:5x3"}, 2, " Too many output arguments\n"},
        {{"m:2x3", "m:5x3", "m:5x3", "m:5x3"}, 0, " Too few output arguments\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Printed);
        TArrays a;
        for (const auto& s : c.Layout) a.In.push_back(Make(s));
        TPrintCapture capture;
        // The returned text is not needed: the printed one is judged, and with no output requested
        // nothing would be raised.
        RunTimeError("SplineCross", c.Outputs, a.In);
        // The usage names CCpFinder although the routine is called as SplineCross, and it follows
        // the error directly, without the heading that CMeltRegrid prints.
        EXPECT_EQ(std::string(c.Printed) + "\t CP = CCpFinder(Guess, X, Y, Weight)\n", capture.Text());
    }
}

} // namespace MexLibrariesTests
