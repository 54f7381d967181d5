// Fitting and smoothing a plate of amplification curves: 384 synthetic curves of 45 cycles each (a four-parameter
// logistic with baseline, plateau, midpoint and slope varying from well to well, plus noise). Fitted with the
// Levenberg-Marquardt routine, smoothed and differentiated with the Savitzky-Golay filter, smoothed in the
// cosine-transform domain for comparison.
#include "foundation/util/numerics/tcBestFit.h"
#include "foundation/util/numerics/tcFourier.h"
#include "foundation/util/numerics/tcMath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace BaseRuntime;

constexpr int kWells = 384;
constexpr int kCycles = 45;

// Serves both to make the curves and as the model to fit. It writes into y without sizing it, so y
// must already be as long as x, and a[3] must not be zero. At x = a[2] the exponential is 1 and
// the value is a[0] + a[1] / 2: 2100 for a baseline of 100 and a rise of 4000.
void Logistic(std::span<const double> x, TtcDoubleArray& y, std::span<const double> a) {
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = a[0] + a[1] / (1 + std::exp(-(x[i] - a[2]) / a[3]));
}

struct TPlate {
    TtcDoubleArray Cycles;
    std::vector<TtcDoubleArray> Curves;
    std::vector<TtcDoubleArray> Truth;

    TPlate() {
        // The seed is fixed, so repeated runs with the same standard library work on the same
        // curves.
        std::mt19937 gen(384);
        std::uniform_real_distribution<double> base(50, 150), plateau(2000, 8000), mid(18, 34), slope(1.5, 3);
        std::normal_distribution<double> noise(0, 1);
        Cycles.SetLength(kCycles);
        for (int i = 0; i < kCycles; ++i) Cycles[i] = i + 1;
        for (int w = 0; w < kWells; ++w) {
            // Braces fix the order of the draws from left to right; reordering them would change
            // each curve after the first draw.
            TtcDoubleArray a{base(gen), plateau(gen), mid(gen), slope(gen)};
            TtcDoubleArray y;
            y.SetLength(kCycles);
            Logistic(Cycles, y, a);
            for (double& v : y) v += 10 + 0.005 * v * noise(gen); // a noise floor plus a proportional part
            Curves.push_back(y);
            Truth.push_back(a);
        }
    }
};

// Built on the first call and then shared. The benchmarks call it ahead of their loops, which
// keeps the building out of the timing.
const TPlate& Plate() {
    static const TPlate plate;
    return plate;
}

// The start values an analysis would take from the curve itself.
TtcDoubleArray StartValues(const TtcDoubleArray& y) {
    double lo = y[0], hi = y[0];
    for (double v : y) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Finds the first reading at or above half height, stopping at the last index. With lo 100 and
    // hi 4100 the limit is 2100; if index 24 reaches it first, the start midpoint is cycle 25,
    // since cycles count from 1.
    int mid = 0;
    while (mid < kCycles - 1 && y[mid] < (lo + hi) / 2) ++mid;
    return TtcDoubleArray{lo, hi - lo, static_cast<double>(mid + 1), 2.5};
}

void BM_MarquardtFitPlate(benchmark::State& state) {
    const TPlate& plate = Plate();
    int failed = 0;
    double worstMidpoint = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counters describe one plate and do not grow with the number
        // of iterations.
        failed = 0;
        worstMidpoint = 0;
        for (int w = 0; w < kWells; ++w) {
            TtcDoubleArray a = StartValues(plate.Curves[w]);
            if (!tcBestFit::Marquardt(Logistic, plate.Cycles, plate.Curves[w], TtcDoubleArray(), a, 1e-10, false, 0))
                ++failed;
            // Here a holds the result of the fit in place of the start values. Wells whose fit
            // failed count towards the worst error too.
            worstMidpoint = std::max(worstMidpoint, std::fabs(a[2] - plate.Truth[w][2]));
            benchmark::DoNotOptimize(a.Data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kWells);
    state.counters["failed"] = failed;
    state.counters["worst_midpoint_error"] = worstMidpoint;
}
BENCHMARK(BM_MarquardtFitPlate)->Unit(benchmark::kMillisecond);

void BM_SavitzkyGolayPlate(benchmark::State& state) {
    const TPlate& plate = Plate();
    auto sg = ComathSavitzkyGolay::CreateInstance();
    sg->SetEnabled(true);
    sg->SetOrder(static_cast<std::uint16_t>(state.range(1)));
    sg->SetWindow(static_cast<std::uint16_t>(state.range(0)));
    sg->SetDerivative(static_cast<std::uint16_t>(state.range(2)));
    // Declared outside the loop, so one result array serves all wells.
    TtcDoubleArray r;
    for (auto _ : state)
        for (int w = 0; w < kWells; ++w) {
            sg->SmoothY(plate.Curves[w], r);
            benchmark::DoNotOptimize(r.Data());
        }
    state.SetItemsProcessed(state.iterations() * kWells);
}
// (window, order, derivative)
BENCHMARK(BM_SavitzkyGolayPlate)->Args({7, 2, 0})->Args({11, 3, 0})->Args({7, 2, 1})->Args({9, 3, 2})
    ->Unit(benchmark::kMillisecond);

void BM_FourierNodesPlate(benchmark::State& state) {
    const TPlate& plate = Plate();
    for (auto _ : state)
        for (int w = 0; w < kWells; ++w) benchmark::DoNotOptimize(tcFourier::FourierSmoothingNodes(plate.Curves[w], 7).Data());
    // Counts curves and not plates, which makes the reported rate curves per second.
    state.SetItemsProcessed(state.iterations() * kWells);
}
BENCHMARK(BM_FourierNodesPlate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
