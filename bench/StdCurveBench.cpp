// Standard curves of the quantification model on one core: "StdCurveCalc" giving 384 samples their
// concentrations through a non-linear curve of 24 standards (aim 1.5 ms), an efficiency curve anchored by three
// standards over 384 samples (aim 0.1 ms), and a curve assigned from 384 sample sources with the refresh of its
// fit statistics (aim 1.5 ms). Curves, source lists and the fit library are made before timing; each request
// takes a fresh input, as the analysis does.

#include "analysis/quantification/quant/impStdCurve.h"
#include "analysis/quantification/quant/impStdCurveSampleSource.h"
#include "analysis/quantification/quant/intStdCurveCalc.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impDUDuvModel.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace AnalysisModel;
using namespace BaseModel;
using namespace QuantModel;
using Rtl::Intf;

constexpr std::int32_t Samples = 384;

struct TCurveFixture {
    // The order of the steps matters: the thread is marked as the main one first, the schema and
    // the model are loaded before AfterLoad, and the curves come last because they are created
    // through Service.
    TCurveFixture() {
        Core::setMainThread();
        Harness.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Harness.Load("KORAL_Experiment_Model"));
        Harness.Manager->AfterLoad();
        ResetMathBridgeForTests();
        // Packages are switched on just for registering the bridge and fetching it. MathBridge()
        // has to be called before they are switched off again.
        Harness.Manager->SetUsePackages(true);
        Harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Harness.Manager->SetUsePackages(false);
        // Six concentrations in quadruplicate, bending away from a line at the low end.
        std::vector<std::pair<double, double>> standards;
        // This makes 6 x 4 = 24 standards whose Cp falls by 3.3 per decade. For c = 1, r = 0 the
        // Cp is 38 - 3.3 + 0.8 - 0.075 = 35.425; the 0.8 applies to the lowest concentration alone
        // and makes the bend.
        for (int c = 1; c <= 6; ++c)
            for (int r = 0; r < 4; ++r)
                standards.push_back({std::pow(10.0, c), 38 - 3.3 * c + (c == 1 ? 0.8 : 0) + 0.05 * (r - 1.5)});
        NonLinear = NewCurve();
        NonLinear->Assign(Persistent(List(standards, true)));
        Efficiency = NewCurve();
        Efficiency->SetEfficiency(1.95);
        // All three anchors share the concentration 1000 and scatter evenly around Cp 28.0. The
        // raw pointer outlives the temporary reference because List also stores the root in Keep.
        Efficiency->SetAnchorStandards(List({{1000, 27.9}, {1000, 28.0}, {1000, 28.1}}, true).get());
        std::vector<std::pair<double, double>> samples, sources;
        for (std::int32_t i = 0; i < Samples; ++i) {
            // The concentration starts at 0 since it is what the calculation has to find. Cp runs
            // from 16 to about 35.95, slightly past both ends of the standards (18.125 to 35.575),
            // so some samples lie outside the curve's range.
            samples.push_back({0, 16 + 20.0 * i / Samples});
            // Each of the six concentrations gets 64 sources. Unlike the standards above, they
            // follow a straight line of slope -3.3, with an added scatter of 0 to 0.06.
            sources.push_back({std::pow(10.0, 1 + i % 6), 38 - 3.3 * (1 + i % 6) + 0.01 * (i % 7)});
        }
        SampleList = List(samples, false);
        SourceList = List(sources, true);
    }
    // The caller gets a plain pointer and must not free it: the reference put into Keep holds the
    // curve for as long as the fixture lives.
    TStdCurve* NewCurve() {
        Intf<IEMRoot> root = Service->CreateObject("StdCurve", nullptr, "");
        Keep.push_back(root);
        return dynamic_cast<TStdCurve*>(root->GetObject());
    }
    Intf<IEMList> List(const std::vector<std::pair<double, double>>& items, bool standards) {
        Intf<IEMRoot> root = Service->CreateObject("EMList", nullptr, "");
        Keep.push_back(root);
        Intf<IEMList> list = Rtl::As<IEMList>(root);
        std::int32_t i = 0;
        for (const auto& [conc, cp] : items) {
            // Items are numbered from 0 in list order, so the index passed to GetData in Calculate
            // fits the order in which the pairs were given.
            auto* s = Rtl::New<TStdCurveSampleSource>(pdcPositive, conc, cp, "", "S", "A1", i++, true, standards);
            list->Add(s->AsEMRoot(), false);
        }
        return list;
    }
    static Rtl::TPersistent* Persistent(const Intf<IEMList>& list) {
        return dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(list)->GetObject());
    }
    // The calculator and its input are made anew on each call, so their creation is part of the
    // measured time. The curve and SampleList are shared by all calls.
    double Calculate(TStdCurve* curve) {
        Intf<ICalculator> calculator = CreateCalculator("StdCurveCalc");
        Intf<IStdCurveSampleInput> input = Rtl::As<IStdCurveSampleInput>(calculator->CreateInput());
        input->SetStdCurve(curve);
        input->SetSampleList(SampleList.get());
        Intf<IStdCurveSampleOutput> out = Rtl::As<IStdCurveSampleOutput>(calculator->Calculate(input.get()));
        // Reading the last sample, index 383, needs an output with all 384 entries.
        return out->GetData(Samples - 1)->GetConcentration();
    }
    TnTest::TServiceHarness Harness;
    Intf<IEMExpModelService> Service;
    Intf<IMatLabService> Bridge;
    // NonLinear, Efficiency and the curves handed out by NewCurve are plain pointers into objects
    // held here, so entries must not be removed while those are in use.
    std::vector<Intf<IEMRoot>> Keep;
    TStdCurve* NonLinear = nullptr;
    TStdCurve* Efficiency = nullptr;
    Intf<IEMList> SampleList, SourceList;
};

TCurveFixture& Fixture() {
    static TCurveFixture* f = new TCurveFixture; // the framework stays for the process
    return *f;
}

void BM_StdCurveCalcNonLinear(benchmark::State& state) {
    TCurveFixture& f = Fixture();
    // No return is needed: after SkipWithError the loop below runs no iterations.
    if (!f.NonLinear->GetIsValid()) state.SkipWithError("curve not valid");
    for (auto _ : state) benchmark::DoNotOptimize(f.Calculate(f.NonLinear));
}
BENCHMARK(BM_StdCurveCalcNonLinear)->Unit(benchmark::kMicrosecond);

void BM_EfficiencyCurveAnchored(benchmark::State& state) {
    TCurveFixture& f = Fixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.Calculate(f.Efficiency));
}
BENCHMARK(BM_EfficiencyCurveAnchored)->Unit(benchmark::kMicrosecond);

void BM_CurveAssignedFromSources(benchmark::State& state) {
    TCurveFixture& f = Fixture();
    // One curve is reused for the whole run, so an iteration covers assigning over earlier
    // contents, not creating a curve. Each run of this function adds one more curve to Keep.
    TStdCurve* curve = f.NewCurve();
    for (auto _ : state) {
        curve->Assign(TCurveFixture::Persistent(f.SourceList));
        benchmark::DoNotOptimize(curve->GetSlope());
    }
    // The sources fall by about 3.3 per decade, so a slope of exactly 0 means that no fit took
    // place. The check stands after the loop to stay out of the timing.
    if (curve->GetSampleCount() != Samples || curve->GetSlope() == 0) state.SkipWithError("no statistics");
}
BENCHMARK(BM_CurveAssignedFromSources)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
