// The fit-points crossing-point pipeline on a plate of 384 wells x 45 cycles, background already subtracted as
// the calculator hands the curves over: a fixed threshold (aim 3 ms), and the automatic threshold with 24
// standards, about 114 standard-curve fits on the fit library through the matrix bridge (aim 150 ms).

#include "analysis/quantification/fitpoints/uTN3QuantAnalysis.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>

namespace {

using namespace BaseRuntime;
using namespace FitPointsModel;
using Rtl::Intf;

constexpr std::int32_t Wells = 384, Cycles = 45, StandardWells = 24;

// Well w crosses near cycle 16 + 14 (w mod 29) / 29 with an efficiency of 1.9.
double CpOf(std::int32_t w) { return 16 + 14.0 * static_cast<double>(w % 29) / 29; }
double Amplification(double c, std::int32_t w) {
    const double n = std::pow(1.9, c - CpOf(w));
    return 0.5 + 3000 * n / (1 + n) + 4 * std::sin(3.7 * c + static_cast<double>(w));
}

struct TPlate {
    TPlate() {
        Core::setMainThread();
        BaseModel::ResetMathBridgeForTests();
        Harness.Manager->SetUsePackages(true);
        Harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = BaseModel::MathBridge();
        Harness.Manager->SetUsePackages(false);
        if (!Bridge) throw std::runtime_error("no matrix bridge");
        Data = CotcDataSet::CreateInstance();
        for (std::int32_t w = 0; w < Wells; ++w) {
            std::vector<double> x(Cycles), y(Cycles);
            for (std::int32_t c = 0; c < Cycles; ++c) {
                x[static_cast<std::size_t>(c)] = c + 1;
                y[static_cast<std::size_t>(c)] = Amplification(c + 1.0, w);
            }
            Data->AppendArray(x, y);
            // The standards' concentrations follow their crossing points: ten-fold per log2(10) cycles.
            Conc.push_back(w < StandardWells ? std::pow(1.9, 40 - CpOf(w)) : 0);
        }
    }
    Intf<Ttn3_Quantification> Pipeline(bool automatic) const {
        Intf<Ttn3_Quantification> q(Rtl::New<Ttn3_Quantification>());
        q->SetActiveSamples(std::vector<bool>(Wells, true));
        q->AutoThreshold = automatic;
        q->SetMethod(amFirstN);
        q->SetBackground(bgNone);
        q->SetNumFitPoints(4);
        q->SetNumSamples(Wells);
        q->SetDSIn(Data.get());
        q->SetSampleConcentration(Conc);
        std::vector<bool> standard(Wells, false);
        for (std::int32_t w = 0; w < StandardWells; ++w)
            standard[static_cast<std::size_t>(w)] = true;
        q->SetSampleIsStandard(standard);
        q->SetNoiseBandYPosition(30);
        q->SetThreshold(150);
        q->LastCycle = Cycles;
        return q;
    }
    TnTest::TServiceHarness Harness;
    Intf<BaseModel::IMatLabService> Bridge;
    Intf<ItcDataSet> Data;
    std::vector<double> Conc;
};

TPlate& Plate() {
    static TPlate plate;
    return plate;
}

void BM_FitPointsFixedThreshold(benchmark::State& state) {
    const TPlate& plate = Plate();
    for (auto _ : state) {
        Intf<Ttn3_Quantification> q = plate.Pipeline(false);
        q->Calc();
        benchmark::DoNotOptimize(q->GetCrossingPoint());
    }
}
BENCHMARK(BM_FitPointsFixedThreshold)->Unit(benchmark::kMillisecond);

void BM_FitPointsAutomaticThreshold(benchmark::State& state) {
    const TPlate& plate = Plate();
    for (auto _ : state) {
        Intf<Ttn3_Quantification> q = plate.Pipeline(true);
        q->Calc();
        if (!q->GetStdLineValid()) state.SkipWithError("no standard line");
        benchmark::DoNotOptimize(q->GetThreshold());
    }
}
BENCHMARK(BM_FitPointsAutomaticThreshold)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
