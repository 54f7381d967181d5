// libMeltDenoiseVer2.so loaded by file name, as the melt smoother binding loads it: its exports and version text;
// the smoother against GNU Octave's transcription (tests/data/meltdenoise_reference.txt) for several grid sizes
// and smoothing levels; the error text for bad shapes, NaN, too few readings and bad settings; the debug file;
// and the public melt curves, whose smoothed melting peaks lie where the raw curves put them.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/MxArrays.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace MeltDenoiseVer2Tests {

using TVec = std::vector<double>;
using TSmoother2 = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*);

// The reference text is read on the first call and kept in a function static, so the tests share
// one parsed copy. Callers look names up with at(), which throws on a name the file lacks and so
// fails the test instead of comparing against nothing.
const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs =
        TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "meltdenoise_reference.txt"));
    return refs;
}

// Every array a test makes goes through Keep, as Call does with the results, so no test destroys
// one itself. FromRef reads the first two dimensions of a reference entry, which therefore needs
// at least two.
struct TArrays : TnTest::TMxArrays {
    mxArray* FromRef(const std::string& name) {
        const auto& r = Ref().at(name);
        return Matrix(r.Dims.at(0), r.Dims.at(1), r.Values);
    }
    mxArray* Scalar(double v) { return Keep(mlfScalar(v)); }
    mxArray* Text(const std::string& s) { return Keep(mxCreateString(s.c_str())); }
};

// The values come out in the array's own column order, so with n grid points the value at point i
// of sample k is element i + n * k. A null array or one without real data gives an empty list.
TVec Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}

std::string TextOf(const mxArray* a) {
    // An empty text is the library's sign of success, so a missing or non-text output must not
    // read as one. The marker makes a comparison with "" fail in that case.
    if (!a || !mxIsChar(a)) return "<not text>";
    char* t = mxArrayToString(a);
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}

struct TResult {
    mxArray *T = nullptr, *F = nullptr, *D = nullptr, *N = nullptr, *Err = nullptr;
};

class MeltDenoiseVer2 : public ::testing::Test {
protected:
    TnTest::TAlgorithmLibrary Lib{"MeltDenoiseVer2"};
    TArrays A;
    TResult Call(mxArray* temps, mxArray* fluors, double numPoints, double sensitivity,
                 const std::string& debug = "") {
        // The smoother returns its first output and hands the other four back through pointers, in
        // the order curves, derivatives, noise, error text. The default debug name is empty, which
        // means that no debug file is written.
        TResult r;
        r.T = A.Keep(Lib.Get<TSmoother2>("mlfMeltSmoother2")(&r.F, &r.D, &r.N, &r.Err, temps, fluors,
                                                             A.Scalar(numPoints), A.Scalar(sensitivity),
                                                             A.Text(debug)));
        A.Keep(r.F);
        A.Keep(r.D);
        A.Keep(r.N);
        A.Keep(r.Err);
        return r;
    }
};

void ExpectClose(const mxArray* got, const std::string& ref, double rel) {
    const auto& r = Ref().at(ref);
    // The shape is checked before the values because the loop indexes the reference by the length
    // of the result. The tolerance is relative with a floor of 1: at 1e-9 a reference of 200
    // allows 2e-7, while one of 0.01 allows 1e-9. A NaN result fails.
    ASSERT_EQ(mxGetM(got), r.Dims.at(0)) << ref;
    ASSERT_EQ(mxGetN(got), r.Dims.at(1)) << ref;
    const TVec v = Values(got);
    for (std::size_t i = 0; i < v.size(); ++i)
        ASSERT_NEAR(v[i], r.Values[i], rel * std::max(std::fabs(r.Values[i]), 1.0)) << ref << " at " << i;
}

TEST_F(MeltDenoiseVer2, ExportsItsEntriesAndAVersionText) {
    EXPECT_NE(Lib.Get<void (*)(int, mxArray**, int, mxArray**)>("mlxMeltSmoother2"), nullptr);
    const char* version = Lib.Get<const char*>("TnFileVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_FALSE(std::string(version).empty());
    // The melt-analysis library's own entry is carried inside, not offered.
    EXPECT_FALSE(Lib.Has("mlfMeltSmoother"));
}

TEST_F(MeltDenoiseVer2, SmootherAgreesWithOctaveForEveryGridSizeAndLevel) {
    for (const char* c : {"case1", "case2", "case3", "case4"}) {
        const std::string p = c;
        // Each case carries its own settings in the reference: the first value is the number of
        // grid points, which must also be the row count of the returned grid, and the second is
        // the smoothing level.
        const TVec args = Ref().at(p + "_args").Values;
        const TResult r = Call(A.FromRef("in_temps"), A.FromRef("in_flors"), args[0], args[1]);
        ASSERT_EQ(TextOf(r.Err), "") << p;
        EXPECT_EQ(mxGetM(r.T), static_cast<std::size_t>(args[0])) << p;
        ExpectClose(r.T, p + "_T", 1e-9);
        ExpectClose(r.F, p + "_F", 1e-9);
        ExpectClose(r.D, p + "_D", 1e-9);
        ExpectClose(r.N, p + "_noise", 1e-9);
    }
}

TEST_F(MeltDenoiseVer2, ZeroPaddedShorterSampleIsSmoothedOnItsOwnReadings) {
    TVec t, f;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 60; ++i) {
            // The second sample stops after 50 readings, at 60 + 0.5 * 49 = 84.5 degrees, and is
            // filled up with zeros, while the first runs on to 89.5. The common grid must
            // therefore end near 84.5, and a zero taken for a reading would spoil this.
            const bool pad = k == 1 && i >= 50;
            const double T = 60 + 0.5 * i;
            t.push_back(pad ? 0 : T);
            f.push_back(pad ? 0 : 500 / (1 + std::exp((T - 75) / 1.5)) + 20);
        }
    const TResult r = Call(A.Matrix(60, 2, t), A.Matrix(60, 2, f), 128, 2);
    ASSERT_EQ(TextOf(r.Err), "");
    EXPECT_NEAR(Values(r.T).back(), 60 + 0.5 * 49 - 0.1, 1e-9); // the grid ends inside the shorter sample
    for (double v : Values(r.F))
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(mxGetN(r.F), 2u);
}

TEST_F(MeltDenoiseVer2, BadInputGivesAnErrorTextAndEmptyResults) {
    // Five good readings, one more than the minimum of four, serve as the sound part of the cases
    // below, so that each case is refused for the reason it names.
    const TVec t5 = {60, 61, 62, 63, 64}, f5 = {5, 4, 3, 2, 1};
    struct TCase {
        const char* Name;
        mxArray* T;
        mxArray* F;
        double NumPoints, Sensitivity;
        const char* Says;
    };
    // The row count is checked before the usable readings, hence two different texts for too few:
    // three rows give "at least 4", while five rows with two zero temperatures, or with one NaN
    // and one infinite fluorescence, leave three usable readings and give "No sample has 4".
    const TCase cases[] = {
        {"rows differ", A.Matrix(5, 1, t5), A.Matrix(4, 1, {5, 4, 3, 2}), 128, 2, "same size"},
        {"columns differ", A.Matrix(5, 1, t5), A.Matrix(5, 2, {5, 4, 3, 2, 1, 5, 4, 3, 2, 1}), 128, 2, "same size"},
        {"three readings", A.Matrix(3, 1, {60, 61, 62}), A.Matrix(3, 1, {3, 2, 1}), 128, 2, "at least 4"},
        {"three used readings", A.Matrix(5, 1, {60, 61, 62, 0, 0}), A.Matrix(5, 1, f5), 128, 2, "No sample has 4"},
        {"three numbers, one NaN, one infinite", A.Matrix(5, 1, t5), A.Matrix(5, 1, {5, std::nan(""), 3, INFINITY, 1}),
         128, 2, "No sample has 4"},
        {"no samples", A.Matrix(5, 0, {}), A.Matrix(5, 0, {}), 128, 2, "no samples"},
        {"text temperatures", A.Text("hot"), A.Matrix(5, 1, f5), 128, 2, "real matrices"},
        {"three grid points", A.Matrix(5, 1, t5), A.Matrix(5, 1, f5), 3, 2, "NumPoints"},
        {"fractional grid", A.Matrix(5, 1, t5), A.Matrix(5, 1, f5), 128.5, 2, "NumPoints"},
        {"level 11", A.Matrix(5, 1, t5), A.Matrix(5, 1, f5), 128, 11, "Sensitivity"},
        {"negative level", A.Matrix(5, 1, t5), A.Matrix(5, 1, f5), 128, -1, "Sensitivity"},
    };
    for (const TCase& c : cases) {
        const TResult r = Call(c.T, c.F, c.NumPoints, c.Sensitivity);
        const std::string err = TextOf(r.Err);
        EXPECT_NE(err.find(c.Says), std::string::npos) << c.Name << ": " << err;
        // The error text has to be a single line, and the four results must be empty arrays, so
        // that a caller never finds half a result beside an error.
        EXPECT_EQ(err.find('\n'), std::string::npos) << c.Name;
        for (const mxArray* a : {r.T, r.F, r.D, r.N})
            EXPECT_EQ(mxGetNumberOfElements(a), 0u) << c.Name;
    }
}

TEST_F(MeltDenoiseVer2, DebugFileHoldsTheCallOnlyWhenNamed) {
    TnTest::TempFolder folder;
    // The folder "sub" does not exist yet, so writing the debug file has to create it. The count
    // of 2 at the end relies on this: one folder and one file after both calls, the second of
    // which names no file.
    const auto file = std::filesystem::path(folder.Path()) / "sub" / "smooth.mat";
    const TResult r = Call(A.FromRef("in_temps"), A.FromRef("in_flors"), 128, 2, file.string());
    ASSERT_EQ(TextOf(r.Err), "");
    ASSERT_TRUE(std::filesystem::exists(file));
    mxArray* back = A.Keep(mlfLoadVariable(file.string().c_str(), "SmoothFluors"));
    // Compared without a tolerance, because a MAT file that stores doubles gives back the same
    // bits.
    EXPECT_EQ(Values(back), Values(r.F));
    Call(A.FromRef("in_temps"), A.FromRef("in_flors"), 128, 2, "");
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(folder.Path()),
                            std::filesystem::recursive_directory_iterator()),
              2); // the folder and the one file
}

// ---- the public melt curves

// The raw melting peak above 70 degrees: -dF/dT by central differences of the 1-degree moving mean. Zero when the
// curve has no clear peak there (its height under twice the median slope size).
double RawPeak(const TVec& T, const TVec& F) {
    const std::size_t M = T.size();
    const double dT = T[1] - T[0];
    // Half the window in samples, taken from the first temperature step, so the readings are
    // assumed to be evenly spaced. With a step of 0.5 degrees it is 1, and each mean covers three
    // readings that span 1 degree; at both ends the window is cut short and divided by what is
    // left.
    const std::size_t half = static_cast<std::size_t>(std::lround(0.5 / dT));
    TVec mean(M);
    for (std::size_t i = 0; i < M; ++i) {
        const std::size_t lo = i >= half ? i - half : 0, hi = std::min(M - 1, i + half);
        double s = 0;
        for (std::size_t j = lo; j <= hi; ++j)
            s += F[j];
        mean[i] = s / static_cast<double>(hi - lo + 1);
    }
    double best = -1e300, at = 0;
    TVec sizes;
    // Slopes of the whole curve go into the median, but only those above 70 degrees can be the
    // peak. With a median size of 10, a best slope of 20 still counts as no clear peak and one of
    // 21 is accepted.
    for (std::size_t i = 1; i + 1 < M; ++i) {
        const double d = -(mean[i + 1] - mean[i - 1]) / (T[i + 1] - T[i - 1]);
        sizes.push_back(std::fabs(d));
        if (T[i] > 70 && d > best) {
            best = d;
            at = T[i];
        }
    }
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
    return best > 2 * sizes[sizes.size() / 2] ? at : 0;
}

TEST_F(MeltDenoiseVer2, PublicMeltPeaksLieWhereTheRawCurvesPutThem) {
    for (const char* name : {"C316.melt.hr.tsv", "C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        const TnTest::TMeltCurves s = TnTest::ReadMeltCurves(file);
        const std::size_t M = s.T.size(), K = s.Wells.Curves.size();
        TVec T, F;
        // The wells share one temperature axis, but the smoother wants a temperature column per
        // sample, so the axis is repeated for every well.
        for (const TVec& c : s.Wells.Curves) {
            T.insert(T.end(), s.T.begin(), s.T.end());
            F.insert(F.end(), c.begin(), c.end());
        }
        for (const auto& [points, level] : {std::pair{128, 2}, std::pair{512, 1}}) {
            const TResult r = Call(A.Matrix(M, K, T), A.Matrix(M, K, F), points, level);
            ASSERT_EQ(TextOf(r.Err), "") << name;
            const TVec grid = Values(r.T), D = Values(r.D);
            const std::size_t n = grid.size();
            std::size_t checked = 0;
            for (std::size_t k = 0; k < K; ++k) {
                const double raw = RawPeak(s.T, s.Wells.Curves[k]);
                if (raw == 0) continue;
                double best = -1e300, at = 0;
                for (std::size_t i = 0; i < n; ++i)
                    if (grid[i] > 70 && -D[i + n * k] > best) {
                        best = -D[i + n * k];
                        at = grid[i];
                    }
                EXPECT_NEAR(at, raw, 0.5) << name << " well " << s.Wells.Wells[k] << " at " << points;
                ++checked;
            }
            // Wells without a clear raw peak are skipped, so this guards against a run that
            // compares almost nothing: with 96 wells at least 25 must have been checked.
            EXPECT_GT(checked, K / 4) << name;
        }
    }
}

} // namespace MeltDenoiseVer2Tests
