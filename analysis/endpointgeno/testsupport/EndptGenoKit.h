#pragma once
// What the endpoint genotyping views, panes and benchmarks share: an endpoint analysis on a new experiment of the
// analysis tests' family, with readings the caller writes. Header only.

#include "analysis/endpointgeno/impEndptGenoAnalysis.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace EndptGenoKit {

using Rtl::Intf;

// The reading of a sample's channel in a cycle (1-based).
using TCycleReading = std::function<double(std::int32_t sample, std::int32_t channel, std::uint32_t cycle)>;

struct TKitAnalysisOptions {
    std::int32_t Samples = 8;
    std::uint32_t Cycles = 2;
    std::int32_t Programs = 2;
    // The analysed program is a melting program (no baseline of its own); otherwise a quantification.
    bool Melting = true;
    // The analysed program runs one cycle (the kit's programs run forty).
    bool SingleCycle = false;
};

// A program of one cycle.
class TSingleCycleProgram : public AnalysisKit::TKitProgram {
    TN_CLASS(TSingleCycleProgram, AnalysisKit::TKitProgram)
public:
    std::int32_t GetCycles() override { return 1; }
};

// The experiment goes into experiments (which holds it); three channels, allele X is channel 0 and allele Y
// channel 1, the first program analysed over the default subset, which the analysis also reports.
inline EndpointGenoModel::TEndptGenoAnalysis* NewKitAnalysis(const TKitAnalysisOptions& options,
                                                             const TCycleReading& value,
                                                             std::vector<Intf<BaseStore::IEMRoot>>& experiments) {
    using namespace AnalysisKit;
    TKitRun::ProgramCount = options.Programs;
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
    auto* e = ObjectOf<TKitExperiment>(root);
    e->GetAnlsAndSampleInfo()->SetSampleInfoCount(options.Samples);
    experiments.push_back(root);
    Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
    Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
    acquisitions->Initialize(options.Samples, 3);
    for (std::uint32_t c = 1; c <= options.Cycles; ++c) {
        TCycle* cycle = Rtl::New<TCycle>();
        cycle->ProgramNo = 0;
        cycle->CycleNo = c;
        for (std::int32_t p = 0; p < options.Samples; ++p)
            for (std::uint32_t ch = 0; ch < 3; ++ch) {
                auto* reading = Rtl::New<TFloatFloAcquisition>();
                reading->SampleNo = static_cast<std::uint32_t>(p);
                reading->Channel = ch;
                reading->Fluor = value(p, static_cast<std::int32_t>(ch), c);
                cycle->AddAcquisition(reading);
            }
        acquisitions->AddCycle(cycle, false);
    }
    e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
    e->Run()->CompletedProgramNo = 0;
    if (options.SingleCycle) {
        e->Run()->Programs[0] = Intf<TKitProgram>(Rtl::New<TSingleCycleProgram>());
        e->Run()->Programs[0]->SetName("Program 1");
    }
    if (options.Melting) e->Run()->Programs[0]->Mode = "Melting Curves";
    Intf<EndpointGenoModel::IEndptGenoSetup> setup =
        Rtl::As<EndpointGenoModel::IEndptGenoSetup>(Schema()->CreateObject("EndptGenoSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                      e->GetAnalysisTypes()->FindAnalysisType("EndPtGenotyping").get());
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    setup->GetWtChannelRatio()->SetNumeratorIndex(0);
    setup->GetMutChannelRatio()->SetNumeratorIndex(1);
    Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("EndPtGenotyping").get(), setup.get());
    auto* analysis = ObjectOf<EndpointGenoModel::TEndptGenoAnalysis>(a);
    analysis->SetReportSubset(analysis->GetSubset().get());
    return analysis;
}

} // namespace EndptGenoKit
