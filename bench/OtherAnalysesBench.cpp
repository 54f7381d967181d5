// The other analyses, one row each: the user-defined analysis's values of 384 samples x 20 user columns written
// (entries made) and read back through the sample interface (aim 2 ms).
#include "analysis/userdef/impUsrDefAnalysis.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
