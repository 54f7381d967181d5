// Reading a plate run's store: the fluorescence-by-cycle cubes of a 384-well, 6-channel, 45-cycle store (one
// measurement of all channels per cycle), every well, through the logical-acquisition visit, into the caller's
// cubes of the call before (as a chart that follows a run reads them). Aim: at most 2 ms.
// The intake of one channel acquisition of 384 wells by a run (buffer, checks, and every sixth one the store's
// writer lock, a new acquisition and its event), without the backup file. Aim: at most 50 us.
// Also the full cube set of the same store (fluorescence, temperature, time) without the cube cache.

#include "instrument/plate/impVKTAcquisitionStore.h"
#include "instrument/plate/impVKTRunIntake.h"

#include <benchmark/benchmark.h>

namespace {

using namespace VKTModel::impVKTAcquisitionStore;

Rtl::Intf<IVKTAcquisitionStore> PlateStore() {
    constexpr std::int32_t wells = 384, channels = 6, cycles = 45;
    Rtl::Intf<IVKTAcquisitionStore> s(Rtl::New<TVKTAcquisitionStore>());
    s->Initialize(wells, channels);
    s->SetCubeCacheEnabled(false);
    for (std::int32_t c = 0; c < cycles; ++c) {
        auto* cycle = Rtl::New<BaseModel::TCycle>();
        cycle->CycleNo = static_cast<std::uint32_t>(c);
        s->AddCycle(cycle, false);
        for (std::int32_t ch = 0; ch < channels; ++ch) {
            auto* a = Rtl::New<TVKTFloAcquisition>();
            a->ChannelNo = static_cast<std::uint32_t>(ch);
            a->IntegrationTime = 500;
            a->ReferenceValue = 1.25;
            a->Temperature = 60.0;
            a->SetFloPointCount(wells);
            for (std::int32_t w = 0; w < wells; ++w)
                a->FloPoints[static_cast<std::size_t>(w)] = 1000.0F + static_cast<float>(w + 7 * c + 13 * ch);
            cycle->AddAcquisition(a);
        }
    }
    return s;
}

void BM_GetFluorCycles384x6x45(benchmark::State& state) {
    Rtl::Intf<IVKTAcquisitionStore> s = PlateStore();
    BaseModel::TFloatCube fluor, cycles;
    BaseModel::TSampleNoArray nos;
    for (auto _ : state) {
        s->GetFluorCycles(-1, static_cast<BaseModel::ISamplePosList*>(nullptr), fluor, cycles, nos);
        benchmark::DoNotOptimize(fluor.data());
    }
    if (fluor.size() != 384 || fluor[0].size() != 45 || fluor[0][0].size() != 6) state.SkipWithError("wrong cube");
}
BENCHMARK(BM_GetFluorCycles384x6x45)->Unit(benchmark::kMicrosecond);

// The same with new cubes on every call (nothing to reuse: every row is allocated and freed again).
void BM_GetFluorCyclesIntoNewCubes384x6x45(benchmark::State& state) {
    Rtl::Intf<IVKTAcquisitionStore> s = PlateStore();
    for (auto _ : state) {
        BaseModel::TFloatCube fluor, cycles;
        BaseModel::TSampleNoArray nos;
        s->GetFluorCycles(-1, static_cast<BaseModel::ISamplePosList*>(nullptr), fluor, cycles, nos);
        benchmark::DoNotOptimize(fluor.data());
    }
}
BENCHMARK(BM_GetFluorCyclesIntoNewCubes384x6x45)->Unit(benchmark::kMicrosecond);

void BM_AcquisitionCubes384x6x45(benchmark::State& state) {
    Rtl::Intf<IVKTAcquisitionStore> s = PlateStore();
    BaseModel::TFloatCube fluor, temp;
    BaseModel::TAcqTimeCube time;
    const BaseModel::TAcqCubeSet all{BaseModel::aqtFluor, BaseModel::aqtTemp, BaseModel::aqtTime};
    for (auto _ : state) {
        s->CreateAcquisitionCubes(-1, all, fluor, temp, time);
        benchmark::DoNotOptimize(fluor.data());
    }
}
BENCHMARK(BM_AcquisitionCubes384x6x45)->Unit(benchmark::kMicrosecond);

void BM_IntakeOneAcquisition(benchmark::State& state) {
    Rtl::Intf<IVKTAcquisitionStore> store(Rtl::New<TVKTAcquisitionStore>());
    store->Initialize(384, 6);
    VKTModel::impVKTRunIntake::TVKTIntakeHooks hooks;
    hooks.ChannelOf = [](const VKTModel::intVKTDevice::TAcqRec& r) { return r.EmissionFilter; };
    hooks.ActiveChannelCount = [] { return 6; };
    std::int64_t events = 0;
    hooks.PublishEvent = [&](DeviceModel::intZDInstrument::TEMRunEventType, std::int32_t) { ++events; };
    hooks.PublishSegmentEvent = [&](std::int32_t, std::int32_t, std::int32_t) { ++events; };
    hooks.PerformAutoBackup = [] {};
    hooks.DeleteAcquisitions = [] {};
    VKTModel::impVKTRunIntake::TVKTAcqIntake intake(store.get(), hooks);
    intake.HandleBeforeCycling();
    VKTModel::intVKTDevice::TAcqRec rec;
    rec.ProgramNo = 1;
    rec.SegmentNo = 1;
    rec.IntegrationTime = 500;
    rec.RefValue = 1.0;
    rec.ScalingFactor = 10000;
    rec.IsValid = true;
    rec.FloPoints.assign(384, 1234.5F);
    std::int64_t n = 0;
    for (auto _ : state) {
        rec.EmissionFilter = static_cast<std::int32_t>(n % 6);
        rec.CycleNo = static_cast<std::int32_t>(n / 6 + 1);
        intake.HandleVKTAcq(rec, false);
        ++n;
    }
    if (store->GetLogicalAcquisitionCount() != n / 6) state.SkipWithError("acquisitions lost");
    benchmark::DoNotOptimize(events);
}
BENCHMARK(BM_IntakeOneAcquisition)->Iterations(12000)->Repetitions(3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
