// The crosstalk library, loaded by file name as the plate instruments load it: grid correction, the
// crosstalk-versus-distance model, and spot calibration and crosstalk profiles on a synthetic plate image.

#include "algorithms/native/CrosstalkCalc.h"
#include "platform/testsupport/ReferenceData.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace CrosstalkCalcTests {

// The library's exports, looked up once.
struct TCrosstalkLib {
    // Stays null when the library cannot be loaded, which is what Lib() checks before a test calls
    // anything.
    void* Handle = nullptr;
    // The pointer types are taken from the header's declarations, so a changed signature there
    // changes the type used here, without linking against the library.
    decltype(&CrosstalkCalcVersion) Version = nullptr;
    decltype(&CTCrosstalk) Crosstalk = nullptr;
    decltype(&CTCreateFitParam) CreateFit = nullptr;
    decltype(&CTCalculateCrosstalkFit) EvalFit = nullptr;
    decltype(&CTPureToReal) PureToReal = nullptr;
    decltype(&CTCrosstalkCorrect) Correct = nullptr;
    decltype(&CTPositionCalibration) Calibrate = nullptr;
    decltype(&CTGetScanArray) ScanArray = nullptr;
    decltype(&CTCalculateBG) Background = nullptr;
    decltype(&CTCalculateCrosstalkArray) Profiles = nullptr;

    // The static local is filled by the first call and reused by the later ones, so the tests in
    // this program share one loaded library and whatever state it keeps between calls.
    static const TCrosstalkLib& Get() {
        static TCrosstalkLib lib = [] {
            TCrosstalkLib l;
            char buf[4096] = {};
            // readlink writes no terminating zero and returns the length, or -1 on failure; the
            // string is therefore built from the count, and a failure gives an empty path.
            const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
            std::string folder(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
            // Keeps the folder of the running test program, so the library must lie beside it:
            // /a/b/test becomes /a/b.
            folder = folder.substr(0, folder.rfind('/'));
            // RTLD_NOW makes unresolved symbols fail here rather than at the first call, and
            // RTLD_LOCAL keeps the library's names from serving libraries loaded later.
            l.Handle = ::dlopen((folder + "/libCrosstalkCalc.so").c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!l.Handle) return l;
            // Casts the looked-up address to the type of the member passed in. A name that is not
            // exported leaves that member null.
            auto sym = [&](auto& f, const char* name) { f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(::dlsym(l.Handle, name)); };
            sym(l.Version, "CrosstalkCalcVersion");
            sym(l.Crosstalk, "CTCrosstalk");
            sym(l.CreateFit, "CTCreateFitParam");
            sym(l.EvalFit, "CTCalculateCrosstalkFit");
            sym(l.PureToReal, "CTPureToReal");
            sym(l.Correct, "CTCrosstalkCorrect");
            sym(l.Calibrate, "CTPositionCalibration");
            sym(l.ScanArray, "CTGetScanArray");
            sym(l.Background, "CTCalculateBG");
            sym(l.Profiles, "CTCalculateCrosstalkArray");
            return l;
        }();
        return lib;
    }
};

const TCrosstalkLib& Lib() {
    const TCrosstalkLib& l = TCrosstalkLib::Get();
    // Throwing makes the running test fail with a message instead of crashing on a call through a
    // null pointer.
    if (!l.Handle || !l.Profiles || !l.Version) throw std::runtime_error("libCrosstalkCalc.so not loaded");
    return l;
}

TEST(CrosstalkCalc, VersionAndGridCorrectionAgainstReference) {
    int32_t major = 0, minor = 0;
    Lib().Version(&major, &minor);
    EXPECT_EQ(1, major);
    EXPECT_EQ(2, minor);
    const auto ref = TnTest::TReferenceData::Load(TnTest::DataPath(__FILE__, "crosstalk_reference.txt"));
    std::vector<double> v = ref.Entry("measured").Values;
    // The call below reads and writes 8 x 12 values through a bare pointer, so a wrong count has
    // to stop the test first.
    ASSERT_EQ(96u, v.size());
    EXPECT_EQ(0, Lib().Crosstalk(0.03, 0.01, 5, 8, 12, v.data()));
    EXPECT_TRUE(ref.Matches("corrected", v));
}

TEST(CrosstalkCalc, GridCorrectionEdgeCases) {
    // Coefficients 0: unchanged, a negative value included.
    std::vector<double> v = {5, -3, 7, 0, 2, 9};
    const auto before = v;
    EXPECT_EQ(0, Lib().Crosstalk(0, 0, 3, 2, 3, v.data()));
    EXPECT_EQ(before, v);
    // One bright well in a dark plate: the neighbours' negative estimates are cleared.
    std::vector<double> plate(25, 0.0);
    plate[12] = 1000;
    // Index 12 is the centre of the 5 x 5 grid (row 2, column 2). Its own value must come back as
    // exactly 1000, since its neighbours hold nothing to subtract.
    EXPECT_EQ(0, Lib().Crosstalk(0.1, 0.05, 1, 5, 5, plate.data()));
    for (std::size_t i = 0; i < plate.size(); ++i) EXPECT_EQ(i == 12 ? 1000.0 : 0.0, plate[i]) << i;
    // Bad counts: -1, no change.
    for (auto [it, rows, cols] : {std::tuple{0, 2, 3}, std::tuple{1, 0, 3}, std::tuple{1, 2, -1}}) {
        // Each tuple breaks one of iterations, rows and columns. The values are restored first so
        // that a change made by one case cannot hide in the next.
        v = before;
        EXPECT_EQ(-1, Lib().Crosstalk(0.1, 0.1, it, rows, cols, v.data()));
        EXPECT_EQ(before, v);
    }
}

TEST(CrosstalkCalc, FitAndEvaluationAgainstReference) {
    const auto ref = TnTest::TReferenceData::Load(TnTest::DataPath(__FILE__, "crosstalk_reference.txt"));
    std::vector<double> scanValues = ref.Entry("scan").Values;
    CTScan scan{static_cast<int32_t>(scanValues.size()), 3, scanValues.data()};
    std::vector<double> coef(4, 0.0);
    CTFitParam fit{4, 0.5, 0.2, 0, 0, coef.data()};
    // The two zeros in fit are outputs: the call fills in the distance range of the scan along
    // with the coefficients.
    ASSERT_EQ(0, Lib().CreateFit(&scan, &fit));
    EXPECT_TRUE(ref.Matches("coef", coef));
    EXPECT_EQ(3.0, fit.MinDistance);
    EXPECT_EQ(20.0, fit.MaxDistance);
    std::vector<double> out(scanValues.size(), 0.0);
    CTScan eval{static_cast<int32_t>(out.size()), 3, out.data()};
    ASSERT_EQ(0, Lib().EvalFit(&fit, &eval));
    EXPECT_TRUE(ref.Matches("fitted", out));
    // Too few points, a missing measurement ending the points, a degenerate basis, bad evaluation arguments.
    CTScan shortScan{3, 3, scanValues.data()};
    // Three points cannot determine the four coefficients asked for, which has its own code, -4.
    EXPECT_EQ(-4, Lib().CreateFit(&shortScan, &fit));
    std::vector<double> marked = {0.3, 0.2, 0.15, -20000, 0.1, 0.08};
    std::vector<double> c3(3, 0.0);
    CTFitParam fit3{3, 0.0, 1.0, 0, 0, c3.data()};
    CTScan markedScan{6, 2, marked.data()};
    // The scan starts at distance 2, so the marker at index 3 leaves the points at 2, 3 and 4,
    // just enough for three coefficients. MaxDistance still covers the whole scan: 2 + 6 - 1 = 7.
    ASSERT_EQ(0, Lib().CreateFit(&markedScan, &fit3));
    EXPECT_EQ(7.0, fit3.MaxDistance);
    std::vector<double> back(3, 0.0);
    CTScan backScan{3, 2, back.data()};
    ASSERT_EQ(0, Lib().EvalFit(&fit3, &backScan));
    // Three coefficients through three points leave no residual, so the evaluation must return the
    // measurements themselves.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(marked[static_cast<std::size_t>(i)], back[static_cast<std::size_t>(i)], 1e-9);
    // Removes the marker so that the failures below come from the basis and not from a lack of
    // points.
    marked[3] = 0.1;
    // Against a shift of 1e16 the distances 2 to 7 make next to no difference, so the basis
    // functions can no longer be told apart.
    CTFitParam huge{3, 1e16, 0.0, 0, 0, c3.data()};
    EXPECT_EQ(-3, Lib().CreateFit(&markedScan, &huge));
    CTFitParam pole{3, -4.0, 1.0, 0, 0, c3.data()}; // 1 / (t - 4) at t = 4
    EXPECT_EQ(-3, Lib().CreateFit(&markedScan, &pole));
    CTScan one{1, 0, back.data()};
    EXPECT_EQ(-1, Lib().EvalFit(&fit3, &one));
    EXPECT_EQ(-1, Lib().EvalFit(nullptr, &backScan));
}

TEST(CrosstalkCalc, ForwardModelAndModelCorrection) {
    // Four spots on a line 10 pixels apart, a fifth on top of the first.
    std::vector<CTSpot> spots = {{0, 0, 0, 0, 0, 0}, {10, 0, 0, 0, 0, 0}, {20, 0, 0, 0, 0, 0}, {30, 0, 0, 0, 0, 0},
                                 {0, 0, 0, 0, 0, 0}};
    double coef[2] = {0.0, 0.5}; // f(t) = 0.5 / t
    CTFitParam fit{2, 0.0, 1.0, 1.0, 15.0, coef};
    const std::vector<double> pure = {100, 0, 50, 0, 10};
    std::vector<double> values = pure;
    CTPlate plate{5, spots.data(), values.data()};
    // Works in place: values goes in as the pure signal and comes out with the neighbours' light
    // added.
    ASSERT_EQ(0, Lib().PureToReal(&fit, &plate));
    // Only neighbours 10 apart count (20 and 30 lie beyond 15, the fifth spot closer than 1).
    EXPECT_DOUBLE_EQ(100.0, values[0]);
    // At distance 10 the model gives 0.5 / 10 = 0.05. Spots 0, 2 and 4 are all 10 away from spot
    // 1, so it receives 0.05 x 160 = 8.
    EXPECT_DOUBLE_EQ(0.05 * (100 + 50 + 10), values[1]);
    EXPECT_DOUBLE_EQ(50.0, values[2]);
    EXPECT_DOUBLE_EQ(0.05 * 50, values[3]);
    EXPECT_DOUBLE_EQ(10.0, values[4]);
    // The correction takes the crosstalk back out.
    std::vector<CTSpot> rs(5);
    // Filled with -1 so that an entry the correction fails to write shows up in the comparisons.
    std::vector<double> rv(5, -1), rr(5, -1);
    CTPlateResult result{5, rs.data(), rv.data(), rr.data()};
    // The input is the output of the forward model, so this is a round trip: after 20 iterations
    // the pure values must return and the residuals must vanish.
    ASSERT_EQ(0, Lib().Correct(&plate, 20, &fit, &result));
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(pure[i], rv[i], 1e-6) << i;
        EXPECT_NEAR(0.0, rr[i], 1e-6) << i;
        EXPECT_EQ(spots[i].X, rs[i].X);
    }
    // The result must have room for exactly the plate's five spots; the mismatch has its own code,
    // -5. The count is put back afterwards so that the next error can only come from the 0
    // iterations.
    result.Count = 4;
    EXPECT_EQ(-5, Lib().Correct(&plate, 1, &fit, &result));
    result.Count = 5;
    EXPECT_EQ(-1, Lib().Correct(&plate, 0, &fit, &result));
    CTPlate empty{0, spots.data(), values.data()};
    EXPECT_EQ(-1, Lib().PureToReal(&fit, &empty));
}

// ---- spot calibration on a synthetic 16-bit image: 4 rows x 6 columns of Gaussian spots

struct TPlateImage {
    int Width = 150, Height = 110;
    std::vector<uint16_t> Pixels;
    std::vector<std::pair<double, double>> Centres;
    TPlateImage() {
        Pixels.assign(static_cast<std::size_t>(Width * Height), 0);
        // Spots lie 20 pixels apart with small offsets, so whole-pixel positions would miss the
        // 0.1 tolerance used later: row 1, column 2 is centred at (65.3, 44.6).
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 6; ++c) Centres.push_back({25.0 + 20 * c + 0.3 * (r % 2), 25.0 + 20 * r - 0.2 * (c % 3)});
        unsigned seed = 12345;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                // A fixed seed and wrapping unsigned arithmetic give the same noise on every run.
                // The remainder 0..10 puts the background between 95 and 105.
                seed = seed * 1103515245u + 12345u;
                double v = 100.0 + static_cast<double>((seed >> 16) % 11) - 5.0;
                for (const auto& [cx, cy] : Centres) {
                    const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    // Beyond 20 pixels the Gaussian is below 3000 x exp(-32), far less than one
                    // count, so skipping it changes nothing and saves time.
                    if (d2 < 400) v += 3000.0 * std::exp(-d2 / (2 * 2.5 * 2.5));
                }
                Pixels[static_cast<std::size_t>(x + y * Width)] = static_cast<uint16_t>(std::lround(v));
            }
    }
    // The image points into Pixels, so the TPlateImage has to outlive it and Pixels must not be
    // resized meanwhile.
    CTImage Image() const { return {Pixels.data(), Width, Height}; }
};

// Returned by value, so a test can alter single fields and call this again to get back to the
// common settings.
CTCalibParams Params() { return {0, 10, 0.5, 1.5, 2, 2, 2, 12}; }

TEST(CrosstalkCalc, SpotCalibrationFindsEverySpot) {
    TPlateImage plate;
    const CTImage image = plate.Image();
    std::vector<CTSpot> spots(30);
    std::vector<double> values(30, 0.0);
    // Room for 30 spots with the count, spot size and background at 0, so the values checked below
    // must come from the calibration.
    CTSpotList list{spots.data(), values.data(), 30, 0, 0, 0};
    CTCalibParams p = Params();
    ASSERT_EQ(0, Lib().Calibrate(&image, &list, &p));
    ASSERT_EQ(24, list.Count);
    EXPECT_EQ(10, list.SpotSize);
    EXPECT_NEAR(100.0, list.Background, 3.0);
    // Looks each centre up by position, so the test does not depend on the order in which spots
    // are reported.
    for (const auto& [cx, cy] : plate.Centres) {
        bool found = false;
        for (int i = 0; i < list.Count; ++i)
            if (std::fabs(spots[static_cast<std::size_t>(i)].X - cx) < 0.1 && std::fabs(spots[static_cast<std::size_t>(i)].Y - cy) < 0.1) {
                found = true;
                // The expected width is twice the Gaussian's sigma of 2.5.
                EXPECT_NEAR(5.0, spots[static_cast<std::size_t>(i)].WidthX, 0.3);
                EXPECT_NEAR(5.0, spots[static_cast<std::size_t>(i)].WidthY, 0.3);
                // -10000 stands for a spot not yet measured; the profile call further down
                // replaces it with a real value.
                EXPECT_EQ(-10000.0, values[static_cast<std::size_t>(i)]);
            }
        EXPECT_TRUE(found) << cx << "," << cy;
    }
    CTScanArray* columns = nullptr;
    CTScanArray* rows = nullptr;
    // The scan arrays are left behind by the calibration above, so this must follow it. The column
    // array has one entry per image column, and its last scanned row is 110 - 1.
    ASSERT_EQ(0, Lib().ScanArray(&columns, 0));
    ASSERT_EQ(0, Lib().ScanArray(&rows, 1));
    EXPECT_EQ(150, columns->Count);
    EXPECT_EQ(0, columns->Axis);
    EXPECT_EQ(109, columns->Last);
    EXPECT_EQ(0, rows->Count); // cleared after the calibration
    // Background with the spots left out.
    list.Background = 0;
    EXPECT_EQ(0, Lib().Background(&image, &list, &p));
    EXPECT_NEAR(100.0, list.Background, 3.0);

    // Crosstalk profiles: eight directions from distance 1 to 25.
    std::vector<std::vector<double>> dirs(static_cast<std::size_t>(list.Count) * 8, std::vector<double>(25, -7.0));
    // The sets hold raw pointers into dirs and dirPtrs, so neither may be resized before the
    // profiles are read. Direction k of spot i is dirs[i * 8 + k].
    std::vector<std::vector<double*>> dirPtrs(static_cast<std::size_t>(list.Count));
    std::vector<CTProfileSet> sets(static_cast<std::size_t>(list.Count));
    for (int i = 0; i < list.Count; ++i) {
        for (int k = 0; k < 8; ++k) dirPtrs[static_cast<std::size_t>(i)].push_back(dirs[static_cast<std::size_t>(i * 8 + k)].data());
        sets[static_cast<std::size_t>(i)] = {25, 1, dirPtrs[static_cast<std::size_t>(i)].data()};
    }
    ASSERT_EQ(0, Lib().Profiles(&image, &list, &p, sets.data()));
    for (int i = 0; i < list.Count; ++i) {
        EXPECT_GT(values[static_cast<std::size_t>(i)], 500.0);
        const CTSpot& s = spots[static_cast<std::size_t>(i)];
        if (s.X < 100) { // a neighbour 20 columns to the right: about the spot's own light
            // The profiles start at distance 1, so index 19 is distance 20 and index 9 is distance
            // 10.
            const double atNeighbour = dirs[static_cast<std::size_t>(i * 8)][19];
            EXPECT_NEAR(1.0, atNeighbour, 0.1) << i;
            EXPECT_LT(dirs[static_cast<std::size_t>(i * 8)][9], 0.05) << i; // half way: dark
        }
        if (s.Y < 30) { // upwards the margin is reached after a few distances; the rest stays untouched
            const auto& up = dirs[static_cast<std::size_t>(i * 8 + 2)];
            const int written = static_cast<int>(std::count_if(up.begin(), up.end(), [](double v) { return v != -7.0; }));
            // The spot's radius of 5 and a margin of 2 must stay inside the image: a spot at Y =
            // 24.8 gets floor(17.8) = 17 distances, and the other 8 keep the -7 fill.
            EXPECT_EQ(static_cast<int>(std::floor(s.Y - 5 - 2)), written) << i;
            EXPECT_EQ(-7.0, up.back());
        }
    }
}

TEST(CrosstalkCalc, WithoutRefinementTheCallersWidthsAreJudged) {
    TPlateImage plate;
    const CTImage image = plate.Image();
    CTCalibParams p = Params();
    p.RefinePasses = 0;
    for (double width : {5.0, 0.0}) {
        SCOPED_TRACE(width);
        // Without refinement the widths put in here are the ones checked: 5 matches half the spot
        // size of 10 and passes, while 0 fails every spot. The flags start at 1 to show that
        // calibration resets them.
        std::vector<CTSpot> spots(30, CTSpot{0, 0, width, width, 1, 1});
        std::vector<double> values(30, 0.0);
        CTSpotList list{spots.data(), values.data(), 30, 0, 0, 0};
        const int32_t result = Lib().Calibrate(&image, &list, &p);
        if (width == 5.0) {
            EXPECT_EQ(0, result);
            EXPECT_EQ(24, list.Count);
            EXPECT_EQ(0, spots[0].Flag1);
        } else {
            EXPECT_EQ(-3, result);
            EXPECT_EQ(0, list.Count);
        }
    }
}

TEST(CrosstalkCalc, PeaksCloserThanTheSpacingAreOneRun) {
    // Two spot columns 6 pixels apart whose columns above the threshold span no more than the minimum spacing
    // (12): one run start, one column of spots between them.
    const int width = 100, height = 110;
    std::vector<uint16_t> pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 100;
            for (double cx : {40.0, 46.0})
                for (double cy : {30.0, 55.0, 80.0}) {
                    const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    v += 3000 * std::exp(-d2 / (2 * 2.5 * 2.5));
                }
            pixels[static_cast<std::size_t>(x + y * width)] = static_cast<uint16_t>(std::lround(v));
        }
    const CTImage image{pixels.data(), width, height};
    std::vector<CTSpot> spots(10);
    std::vector<double> values(10);
    CTSpotList list{spots.data(), values.data(), 10, 0, 0, 0};
    CTCalibParams p = Params();
    // Widths are judged against half the spot size, so 1.0 accepts up to 10 instead of 7.5,
    // leaving room for the wider merged pairs.
    p.SizeTolerance = 1.0;
    p.ThresholdFactor = 3.0;
    ASSERT_EQ(0, Lib().Calibrate(&image, &list, &p));
    // Three rows with one merged spot each, centred midway between 40 and 46, hence 43.
    ASSERT_EQ(3, list.Count);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(43.0, spots[static_cast<std::size_t>(i)].X, 0.5) << i;
}

TEST(CrosstalkCalc, CalibrationFailures) {
    TPlateImage plate;
    const CTImage image = plate.Image();
    std::vector<CTSpot> spots(30);
    std::vector<double> values(30, 0.0);
    CTSpotList list{spots.data(), values.data(), 30, 7, 0, 0};
    CTCalibParams p = Params();
    // An abort leaves the count alone, unlike the failures below, which set it to 0; the 7 put
    // into the list makes the difference visible.
    p.Abort = 1;
    EXPECT_EQ(-3, Lib().Calibrate(&image, &list, &p));
    EXPECT_EQ(7, list.Count); // left as it was
    p = Params();
    list.Capacity = 20; // 24 spots do not fit
    EXPECT_EQ(-3, Lib().Calibrate(&image, &list, &p));
    EXPECT_EQ(0, list.Count);
    // The capacity is restored so that the next failure comes from the size check alone.
    list.Capacity = 30;
    p.SizeTolerance = 0.05; // widths of about 5 against 6.65 .. 7.35: every spot fails the size check
    p.SpotSize = 14;
    EXPECT_EQ(-3, Lib().Calibrate(&image, &list, &p));
    EXPECT_EQ(0, list.Count);
    // A profile above the threshold at the first scanned column.
    TPlateImage bright;
    for (int y = 0; y < bright.Height; ++y)
        for (int x = 0; x < 20; ++x) bright.Pixels[static_cast<std::size_t>(x + y * bright.Width)] = 5000;
    const CTImage brightImage = bright.Image();
    p = Params();
    EXPECT_EQ(-3, Lib().Calibrate(&brightImage, &list, &p));
    // A spot whose circle reaches into the margin cannot be measured.
    list.Count = 1;
    // The list is filled by hand because the profile call takes its spots from the caller. At X =
    // 4 a radius of 5 reaches past the left edge.
    list.SpotSize = 10;
    spots[0] = {4, 50, 5, 5, 0, 0};
    values[0] = -10000;
    double d[8][3];
    double* dp[8];
    for (int k = 0; k < 8; ++k) dp[k] = d[k];
    CTProfileSet set{3, 1, dp};
    EXPECT_EQ(-3, Lib().Profiles(&image, &list, &p, &set));
    const CTImage none{nullptr, 10, 10};
    EXPECT_EQ(-3, Lib().Calibrate(&none, &list, &p));
}

} // namespace CrosstalkCalcTests
