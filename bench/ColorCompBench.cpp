// Colour compensation of a 384-well, 45-cycle, 6-channel run through a colour-compensation object and through its
// compensate calculator alone (store cubes, swaps, checks, conversions, both library calls; aim within 100 ms), the
// two library calls alone on converted arrays (their own share), and every well read compensated through the
// acquisition provider (aim within 20 ms).

#include "mathbridge/uMatLabUtils.h"
#include "model/impDUDuvModelSvc.h"
#include "model/intChannel.h"
#include "model/intRun.h"
#include "model/samples/ColorCompDLL.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impCCCalculators.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/impZDColorComp.h"
#include "model/samples/intMatLabService.h"

#include "foundation/testsupport/ServiceHarness.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace {

constexpr int Wells = 384, Cycles = 45, Channels = 6, Nodes = 25;

double Crosstalk(int c, int d, double t) { return (c == d ? 40.0 : 4.0 / (1 + std::abs(c - d))) * (1.0 - 0.004 * (t - 40)); }
double Water(int c, double t) { return 100 + 10 * c + 0.5 * (t - 40); }
double NodeTemp(int u) { return 40 + 2 * u; }

class TBenchDataSet : public Rtl::TInterfacedObject, public ICCSmoothedData {
    TN_CLASS(TBenchDataSet, Rtl::TInterfacedObject, ICCSmoothedData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void SetAvailableSamples(std::int32_t, bool) override {}
    TtcBooleanArray GetAvailableChannels() override { return Data.CanCompensate; }
    std::int32_t GetChannelCount() override { return Data.CanCompensate.Length(); }
    TCCSmoothedDataRec GetData() override { return Data; }
    void SetData(const TCCSmoothedDataRec& value) override { Data = value; }
    std::int32_t IndexOfDye(const std::string&) override { return -1; }
    TCCSmoothedDataRec Data;
};

class TBenchCC : public TColorCompensation {
    TN_CLASS(TBenchCC, TColorCompensation)
public:
    std::string GetId() override { return "Bench"; }
    TFloatCube GetCompensated(std::int32_t) override { return Compensated; }
    std::string GetSourceID() override { return "Bench"; }
    std::int32_t GetChannelCount() override { return Channels; }
    bool GetRequestedChannels(std::int32_t) override { return true; }
    Intf<ICCSmoothedData> GetSmoothedData() override { return Set; }
    Intf<ICCSmoothedData> Set;
    TFloatCube Compensated;
};

// The run as a colour-compensation object sees it: format, capacity and acquisition store.
class TBenchSource : public Rtl::TInterfacedObject,
                     public IBaseRun,
                     public IBaseRunProtocol,
                     public IBaseRunProgramList,
                     public IRunAcquisitions,
                     public IExperimentDataSource {
    TN_CLASS(TBenchSource, Rtl::TInterfacedObject, IBaseRun, IBaseRunProtocol, IBaseRunProgramList, IRunAcquisitions,
             IExperimentDataSource)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<IBaseRunProtocol> GetProtocol() override { return Intf<IBaseRunProtocol>(static_cast<IBaseRunProtocol*>(this)); }
    Intf<IBaseRunProgramList> GetPrograms() override {
        return Intf<IBaseRunProgramList>(static_cast<IBaseRunProgramList*>(this));
    }
    std::int32_t GetCount() override { return 1; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return Format; }
    Intf<IEMContainer> GetContainer() override { return nullptr; }
    Intf<IBaseAcquisitionStore> GetAcquisitionStore() override { return Store; }
    Intf<IAnlsAndSampleInfo> GetAnlsAndSampleInfo() override { return nullptr; }
    Intf<IBaseRun> GetRun() override { return Intf<IBaseRun>(static_cast<IBaseRun*>(this)); }
    Intf<IEMList> GetSubsets() override { return nullptr; }
    Intf<IDetectionFormat> Format;
    Intf<IBaseAcquisitionStore> Store;
};

struct TRun {
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<IMatLabService> Bridge;
    Intf<IChannelList> ChannelList;
    Intf<IEMList> Master, Subsets;
    Intf<IAcquisitionStore> Store;
    TBenchCC* CC = nullptr;
    Intf<IColorCompensation> KeepCC;

    TRun() {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        Framework.Manager->AfterLoad();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = BaseModel::MathBridge();
        Framework.Manager->SetUsePackages(false);
        ChannelList = Rtl::Supports<IChannelList>(Service->CreateObject("DetectionFormat", nullptr, ""));
        ChannelList->SetActiveChannelsAsString("[470-530, 470-580, 530-580, 530-640, 580-640, 580-680]");
        Master = Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, ""));
        for (int p = 0; p < Wells; ++p) {
            Intf<IEMRoot> s = Service->CreateObject("EMSample", nullptr, "S" + std::to_string(p));
            Rtl::Supports<IEMSample>(s)->SetPosition(p);
            Master->Add(s.get(), true);
        }
        Subsets = Rtl::Supports<IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
        Rtl::Supports<ISampleSubsetList>(Subsets)->CreateDefaultSubset(Rtl::Supports<ISampleList>(Master).get(), "");
        Store = Rtl::As<IAcquisitionStore>(Service->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
        Store->Initialize(Wells, Channels);
        for (int a = 0; a < Cycles; ++a) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 1;
            cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
            const double t = 60;
            for (int s = 0; s < Wells; ++s)
                for (int c = 0; c < Channels; ++c) {
                    auto* r = Rtl::New<TFloatFloAcquisition>();
                    r->SampleNo = static_cast<std::uint32_t>(s);
                    r->Channel = static_cast<std::uint32_t>(c);
                    r->Temperature = t;
                    double v = Water(c, t);
                    for (int d = 0; d < Channels; ++d) v += ((s + d) % 5) * 0.3 * Crosstalk(c, d, t);
                    r->Fluor = v;
                    cycle->AddAcquisition(r);
                }
            Store->AddCycle(cycle, false);
        }
        auto* set = Rtl::New<TBenchDataSet>();
        Intf<ICCSmoothedData> keepSet(static_cast<ICCSmoothedData*>(set));
        TCCSmoothedDataRec& d = set->Data;
        d.Fluorescence.SetLength(Nodes);
        d.Temperature.SetLength(Nodes);
        for (int u = 0; u < Nodes; ++u) {
            d.Fluorescence[u].SetLength(1 + Channels);
            for (int col = 0; col <= Channels; ++col) {
                d.Fluorescence[u][col].SetLength(Channels);
                for (int c = 0; c < Channels; ++c)
                    d.Fluorescence[u][col][c] = Water(c, NodeTemp(u)) + (col ? Crosstalk(c, col - 1, NodeTemp(u)) : 0);
            }
            d.Temperature[u].SetLength(1);
            d.Temperature[u][0] = TtcDoubleArray{NodeTemp(u)};
        }
        d.CanCompensate.SetLength(Channels);
        d.DyeNames.SetLength(Channels);
        for (int c = 0; c < Channels; ++c) {
            d.CanCompensate[c] = true;
            d.DyeNames[c] = ChannelList->GetActiveItems(c)->GetWaveLengthsDescription();
        }
        CC = Rtl::New<TBenchCC>();
        KeepCC = Intf<IColorCompensation>(static_cast<IColorCompensation*>(CC));
        CC->Set = keepSet;
    }
    Intf<ISampleSubset> Subset() { return Rtl::Supports<ISampleSubsetList>(Subsets)->GetDefaultSubset(); }
    // Through a colour-compensation object: its rebuild, the calculator, checks, conversions, libraries, swaps.
    TFloatCube CompensateThroughTheObject() {
        auto* source = Rtl::New<TBenchSource>();
        Intf<IExperimentDataSource> keep(static_cast<IExperimentDataSource*>(source));
        source->Format = Rtl::As<IDetectionFormat>(ChannelList);
        source->Store = Store;
        Intf<IColorCompensation> cc = Rtl::As<IColorCompensation>(Service->CreateObject("ColorCompensation", nullptr, ""));
        cc->Initialize(CC->Set->GetData(), Subset().get(), 1u, keep.get());
        cc->SetMaxPossibleSamples(Wells);
        cc->SetUncompensated(Store.get());
        if (!cc->Calculate(true)) return {};
        return cc->GetCompensated(1);
    }
    TFloatCube Compensate() {
        Intf<ICalculator> calc(static_cast<ICalculator*>(Rtl::New<TCompensateCalculator>()));
        Intf<ICompensateInput> in = Rtl::As<ICompensateInput>(calc->CreateInput());
        in->Initialize(Store.get(), Subset().get(), CC);
        in->SetProgramNo(1);
        in->SetMaxPossibleSamples(Wells);
        in->SetChannelList(ChannelList.get());
        return Rtl::As<ICompensateOutput>(calc->Calculate(in.get()))->GetCompensatedFluor();
    }
};

TRun& Run() {
    static std::unique_ptr<TRun> run(new TRun());
    return *run;
}

void BM_CompensateA384x45x6Run(benchmark::State& state) {
    TRun& run = Run();
    for (auto _ : state) {
        TFloatCube out = run.Compensate();
        benchmark::DoNotOptimize(out);
        if (out.size() != Wells) state.SkipWithError("not every well was compensated");
    }
}
BENCHMARK(BM_CompensateA384x45x6Run)->Unit(benchmark::kMillisecond);

void BM_CompensateA384x45x6RunThroughTheObject(benchmark::State& state) {
    TRun& run = Run();
    for (auto _ : state) {
        TFloatCube out = run.CompensateThroughTheObject();
        benchmark::DoNotOptimize(out);
        if (out.size() != Wells) state.SkipWithError("not every well was compensated");
    }
}
BENCHMARK(BM_CompensateA384x45x6RunThroughTheObject)->Unit(benchmark::kMillisecond);

// The libraries' own share: the check and the compensation on arrays converted once.
void BM_LibraryCallsAlone(benchmark::State& state) {
    TRun& run = Run();
    TFloatCube fluor, temp;
    TSampleNoArray nos;
    run.Store->GetFluorTemp(1, Rtl::Supports<ISampleList>(run.Master).get(), fluor, temp, nos, -1);
    const TCCSmoothedDataRec d = run.CC->Set->GetData();
    using namespace MathBridge::uMatLabUtils;
    mxArray* expT = FloatCubeToMxArray(SwapCube(temp));
    mxArray* expF = FloatCubeToMxArray(SwapCube(fluor));
    TtcStringArray names = d.DyeNames;
    mxArray* expN = StringArrayToMxArray(names);
    mxArray* ccT = FloatCubeToMxArray(d.Temperature);
    mxArray* ccF = FloatCubeToMxArray(d.Fluorescence);
    mxArray* ccN = StringArrayToMxArray(names);
    mxArray* doC = BooleanArrayToMxMatrix(d.CanCompensate, false);
    mxArray* cap = DoubleToPMxArray(Wells);
    mxArray* dbg = StringToMxArray("");
    Rtl::TOwned<TApplyCCValidateDLL> check(Rtl::New<TApplyCCValidateDLL>());
    Rtl::TOwned<TApplyColorCompObjectDLL> apply(Rtl::New<TApplyColorCompObjectDLL>());
    for (auto _ : state) {
        mxArray *codes = nullptr, *msgs = nullptr, *wi = nullptr, *wc = nullptr, *wm = nullptr, *err = nullptr;
        mxArray* idx = check->ApplyCCValidate(&codes, &msgs, &wi, &wc, &wm, expT, expF, expN, ccF, ccT, ccN, doC);
        mxArray* out = apply->ApplyColorCompObject(&err, expT, expF, expN, ccF, ccT, ccN, doC, cap, dbg);
        if (mxGetNumberOfElements(out) != static_cast<std::size_t>(Wells * Cycles * Channels))
            state.SkipWithError("the library refused the run");
        for (mxArray* a : {idx, codes, msgs, wi, wc, wm, err, out}) mxDestroyArray(a);
    }
    for (mxArray* a : {expT, expF, expN, ccT, ccF, ccN, doC, cap, dbg}) mxDestroyArray(a);
}
BENCHMARK(BM_LibraryCallsAlone)->Unit(benchmark::kMillisecond);

void BM_ProviderReadsEveryWellCompensated(benchmark::State& state) {
    TRun& run = Run();
    run.CC->Compensated = run.Compensate();
    Intf<IAcquisitionProvider> provider(static_cast<IAcquisitionProvider*>(Rtl::New<TAcquisitionProvider>()));
    provider->SetAcquisitionStore(run.Store.get());
    provider->SetCC(run.CC);
    Intf<ISampleList> all = Rtl::Supports<ISampleList>(run.Master);
    for (auto _ : state) {
        TFloatCube fluor, cycles;
        TSampleNoArray nos;
        provider->GetFluorCycles(1, all.get(), fluor, cycles, nos);
        benchmark::DoNotOptimize(fluor);
        if (fluor.size() != Wells) state.SkipWithError("not every well was read");
    }
}
BENCHMARK(BM_ProviderReadsEveryWellCompensated)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
