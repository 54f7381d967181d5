// The other analyses, one row each: the user-defined analysis's values of 384 samples x 20 user columns written
// (entries made) and read back through the sample interface (aim 2 ms); the basic fluorescence calculator on 384
// samples x 151 acquisitions (aim 2 ms), beside the store's reading of them and the figures alone; the colour compensation analysis of a 96-well calibration run (aim
// 50 ms, the calibration libraries' share apart: their two calculations timed alone).
#include "analysis/basicfluor/impBasicFluorAnalysis.h"
#include "analysis/basicfluor/impBasicFluorCalculator.h"
#include "analysis/colorcomp/impColorCompAnalysis.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/userdef/impUsrDefAnalysis.h"
#include "model/samples/impCCCalculators.h"
#include "model/samples/intMatLabService.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace BaseModel;

struct TUserDefFramework {
    TUserDefFramework() {
        // Named here so that the package (and the model under it) is linked and its services registered.
        benchmark::DoNotOptimize(&UserDefModel::TUserDefinedSample::StaticClass());
        Core::setMainThread();
        Harness.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Harness.Load("KORAL_Experiment_Model"));
        Harness.Load("KORAL_UserDefinedAnalysisService");
        Harness.Manager->AfterLoad();
    }
    TnTest::TServiceHarness Harness;
    Rtl::Intf<IEMExpModelService> Service;
};

void BM_UserDefinedValues384x20(benchmark::State& state) {
    static TUserDefFramework framework;
    constexpr int Samples = 384, Columns = 20;
    std::vector<Rtl::Intf<UserDefModel::IUserDefinedSample>> samples;
    for (int i = 0; i < Samples; ++i)
        samples.push_back(Rtl::As<UserDefModel::IUserDefinedSample>(framework.Service->CreateObject("UsrDefSample", nullptr, "")));
    std::vector<std::string> names, values;
    for (int c = 0; c < Columns; ++c) names.push_back("Result column " + std::to_string(c + 1));
    for (int i = 0; i < Samples * Columns; ++i) values.push_back("value " + std::to_string(i * 7919 % 10007));
    std::size_t read = 0;
    for (auto _ : state) {
        for (int i = 0; i < Samples; ++i)
            for (int c = 0; c < Columns; ++c) samples[i]->SetData(names[c], 0, values[i * Columns + c]);
        for (int i = 0; i < Samples; ++i)
            for (int c = 0; c < Columns; ++c) read += samples[i]->GetData(names[c], 0).size();
        // The entries go again untimed, so that every round makes them anew.
        state.PauseTiming();
        for (int i = 0; i < Samples; ++i)
            for (int c = 0; c < Columns; ++c) samples[i]->SetData(names[c], 0, std::string());
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(read);
}
BENCHMARK(BM_UserDefinedValues384x20)->Unit(benchmark::kMicrosecond);

// ---- Basic fluorescence and colour compensation on the analysis tests' family

using namespace AnalysisKit;

// The plate of the calibration run: 96 wells.
class TBenchPlate96 : public TEMContainer {
    TN_CLASS(TBenchPlate96, TEMContainer)
public:
    std::int32_t GetSampleCount() override { return 96; }
};
const Rtl::TClassRegistrar RegisterBenchPlate(TBenchPlate96::StaticClass());

struct TAnalysesFramework {
    TAnalysesFramework() {
        benchmark::DoNotOptimize(&BasicFluorModel::TBasicFluorSample::StaticClass());
        benchmark::DoNotOptimize(&ColorCompModel::TCCSample::StaticClass());
        Core::setMainThread();
        Harness.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Harness.Load("KORAL_Experiment_Model"));
        Harness.Load("KORAL_BasicFluorService");
        Harness.Load("KORAL_ColourCompensationService");
        Harness.Manager->AfterLoad();
        ResetMathBridgeForTests();
        Harness.Manager->SetUsePackages(true);
        Harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Harness.Manager->SetUsePackages(false);
    }
    // samples x steps readings of three channels in program 0: fluorescence by the well's dye (-1 water).
    TKitExperiment* Experiment(std::int32_t samples, std::int32_t steps, const std::vector<std::int32_t>& dyes) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Bench run");
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        e->Run()->Programs[0]->Mode = "Color Compensation";
        Intf<IAcquisitionStore> store =
            Rtl::As<IAcquisitionStore>(Service->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
        store->Initialize(samples, 3);
        for (std::int32_t a = 0; a < steps; ++a) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
            const double t = 40 + 30.0 * a / std::max(1, steps - 1);
            for (std::int32_t s = 0; s < samples; ++s)
                for (std::uint32_t c = 0; c < 3; ++c) {
                    auto* r = Rtl::New<TFloatFloAcquisition>();
                    r->SampleNo = static_cast<std::uint32_t>(s);
                    r->Channel = c;
                    r->Temperature = t;
                    r->Time = static_cast<std::uint32_t>(a);
                    const std::int32_t dye = dyes.empty() ? -1 : dyes[static_cast<std::size_t>(s)];
                    const double share = dye < 0 ? 0 : (static_cast<std::int32_t>(c) == dye ? 1000 : 100);
                    r->Fluor = 100 + 5 * c + share * (1 - 0.002 * (t - 40)) + 0.01 * s + std::sin(0.1 * a);
                    cycle->AddAcquisition(r);
                }
            store->AddCycle(cycle, false);
        }
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        e->Run()->Container = Rtl::As<IEMContainer>(Service->CreateObject(&TBenchPlate96::StaticClass(), nullptr, ""));
        Keep.push_back(root);
        return e;
    }
    Intf<ICoreAnalysis> Add(TKitExperiment* e, const char* name) {
        Intf<AnalysisModel::IProgramSetupInfo> setup =
            Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType(name).get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        return e->AddAnalysis(Schema()->FindObjectClass(name).get(), setup.get());
    }
    TnTest::TServiceHarness Harness;
    Rtl::Intf<IEMExpModelService> Service;
    Rtl::Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Keep;
};
TAnalysesFramework& Analyses() {
    static TAnalysesFramework framework;
    return framework;
}

// The calculator on 384 samples x 151 readings through the acquisition provider: a new calculator each round,
// so nothing is answered from kept results.
void BM_BasicFluorCalculator384x151(benchmark::State& state) {
    TAnalysesFramework& f = Analyses();
    static TKitExperiment* e = f.Experiment(384, 151, {});
    static Intf<ICoreAnalysis> analysis = f.Add(e, BasicFluorModel::AnalysisName);
    auto* a = ObjectOf<BasicFluorModel::TBasicFluorAnalysis>(Rtl::As<IEMRoot>(analysis));
    Intf<IDetectionFormat> format = e->Run()->Format;
    for (auto _ : state) {
        Intf<ICalculator> calculator = CreateCalculator("BasicFluorCalculator");
        Intf<IChannelCalcInput> input = Rtl::As<IChannelCalcInput>(calculator->CreateInput());
        input->Initialize(a->GetAcquisitionProvider().get(), e->SampleSubsets()->GetDefaultSubset().get());
        input->SetProgramNo(0);
        input->SetMaxPossibleSamples(384);
        input->SetDetectionFormat(format.get());
        input->SetNumerator(Rtl::As<IChannelList>(format)->GetChannelItems(0).get());
        Intf<BasicFluorModel::IBasicFluorOutput> out = Rtl::As<BasicFluorModel::IBasicFluorOutput>(calculator->Calculate(input.get()));
        benchmark::DoNotOptimize(out->GetCount());
    }
}
BENCHMARK(BM_BasicFluorCalculator384x151)->Unit(benchmark::kMillisecond);

// The share of the acquisition store in that: the same readings taken from the provider alone.
void BM_BasicFluorStoreRead384x151(benchmark::State& state) {
    TAnalysesFramework& f = Analyses();
    static TKitExperiment* e = f.Experiment(384, 151, {});
    static Intf<ICoreAnalysis> analysis = f.Add(e, BasicFluorModel::AnalysisName);
    auto* a = ObjectOf<BasicFluorModel::TBasicFluorAnalysis>(Rtl::As<IEMRoot>(analysis));
    Intf<ISampleList> samples = e->SampleSubsets()->GetDefaultSubset()->GetSampleList();
    for (auto _ : state) {
        TFloatCube fluor, temps;
        TSampleNoArray numbers;
        a->GetAcquisitionProvider()->GetFluorTemp(0, samples.get(), fluor, temps, numbers);
        benchmark::DoNotOptimize(fluor.data());
    }
}
BENCHMARK(BM_BasicFluorStoreRead384x151)->Unit(benchmark::kMillisecond);

// The figures themselves: 384 curves of 151 readings.
void BM_BasicFluorFigures384x151(benchmark::State& state) {
    std::vector<std::vector<double>> f(384, std::vector<double>(151)), t(384, std::vector<double>(151));
    for (std::size_t s = 0; s < 384; ++s)
        for (std::size_t j = 0; j < 151; ++j) {
            f[s][j] = 100 + 0.01 * double(s) + std::sin(0.1 * double(j));
            t[s][j] = 40 + 0.2 * double(j);
        }
    for (auto _ : state)
        for (std::size_t s = 0; s < 384; ++s)
            benchmark::DoNotOptimize(BasicFluorModel::TBasicFluorCalculator::Figures(f[s], t[s]).Derivative.data());
}
BENCHMARK(BM_BasicFluorFigures384x151)->Unit(benchmark::kMicrosecond);

// Two water wells and two of each dye, the rest water.
std::vector<std::int32_t> CalibrationDyes() {
    std::vector<std::int32_t> dyes(96, -1);
    for (std::int32_t w = 90; w < 96; ++w) dyes[static_cast<std::size_t>(w)] = (w - 90) / 2;
    return dyes;
}
TKitExperiment* CalibrationRun() {
    static TKitExperiment* e = [] {
        TKitExperiment* made = Analyses().Experiment(96, 16, CalibrationDyes());
        const std::vector<std::int32_t> dyes = CalibrationDyes();
        for (std::int32_t w = 0; w < 96; ++w)
            Rtl::As<ICCDominantChannelProperty>(
                made->GetAnlsAndSampleInfo()->GetSampleInfo(w)->PropertyByType("Dominant Channel", -1))
                ->SetDominantChannel(static_cast<std::uint16_t>(dyes[static_cast<std::size_t>(w)] + 1));
        return made;
    }();
    return e;
}

// The whole analysis: its checks, the pre-compensation calculator, the compensation object made and calculated.
void BM_ColorCompAnalysis96(benchmark::State& state) {
    TKitExperiment* e = CalibrationRun();
    static Intf<ICoreAnalysis> analysis = Analyses().Add(e, ColorCompModel::AnalysisName);
    auto* a = ObjectOf<ColorCompModel::TColorCompAnalysis>(Rtl::As<IEMRoot>(analysis));
    for (auto _ : state) {
        a->InvalidateCalculation();
        a->Calculate(true);
        if (!a->GetCalculated()) state.SkipWithError("the calibration was not calculated");
    }
}
BENCHMARK(BM_ColorCompAnalysis96)->Unit(benchmark::kMillisecond);

// The libraries' share: the pre-compensation calculator's library calls (check and data set) and the compensation
// object's (check and compensation), each through its calculator alone.
void BM_ColorCompLibraries96(benchmark::State& state) {
    TKitExperiment* e = CalibrationRun();
    static Intf<ICoreAnalysis> analysis = Analyses().Add(e, ColorCompModel::AnalysisName);
    auto* a = ObjectOf<ColorCompModel::TColorCompAnalysis>(Rtl::As<IEMRoot>(analysis));
    a->Calculate(true);
    Intf<ICCAnalysisColorCompensation> cc = a->GetColorCompensation();
    Intf<ICalculator> precomp = CreateCalculator("PreCompCalculator");
    for (auto _ : state) {
        Intf<ICCSmoothInput> input = Rtl::As<ICCSmoothInput>(precomp->CreateInput());
        a->SetCalcInputs(input.get());
        benchmark::DoNotOptimize(precomp->Calculate(input.get()).get());
        cc->ClearCalculation();
        benchmark::DoNotOptimize(cc->Calculate(true));
    }
}
BENCHMARK(BM_ColorCompLibraries96)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
