#pragma once
// What the views' tests share: the framework with the endpoint service, and an endpoint analysis on an experiment
// of the analysis tests' family whose melting program's two readings the test gives.

#include "analysis/endpointgeno/impEndptGenoAnalysis.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/core/MainLoop.h"

#include <functional>
#include <vector>

namespace EndptGenoViewsKit {

using namespace AnalysisKit;
using EndpointGenoModel::IEndptGenoSetup;
using EndpointGenoModel::TEndptGenoAnalysis;
using Rtl::Intf;

using TReading = std::function<double(std::int32_t sample, std::int32_t channel)>;

struct TEndptGenoFramework {
    // Loads the model's services and the endpoint service; more services are loaded before Start.
    TEndptGenoFramework() {
        Core::setMainThread();
        Harness.Load("Schema");
        Harness.Load("Publisher");
        Harness.Load("SummaryGenerator");
        Service = Rtl::Supports<IEMExpModelService>(Harness.Load("KORAL_Experiment_Model"));
        Harness.Load("KORAL_EndptGenoService");
        TKitRun::ProgramCount = 2;
    }
    void Start() { Harness.Manager->AfterLoad(); }
    ~TEndptGenoFramework() { Experiments.clear(); }

    // The last reading is the peak (a melting program has no baseline of its own); allele X is channel 0, allele Y
    // channel 1. The analysis reports its whole subset.
    TEndptGenoAnalysis* NewAnalysis(std::int32_t samples, const TReading& value) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        Experiments.push_back(root);
        Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
        Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
        acquisitions->Initialize(samples, 3);
        for (std::uint32_t c = 1; c <= 2; ++c) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            cycle->CycleNo = c;
            for (std::int32_t p = 0; p < samples; ++p)
                for (std::uint32_t ch = 0; ch < 3; ++ch) {
                    auto* reading = Rtl::New<TFloatFloAcquisition>();
                    reading->SampleNo = static_cast<std::uint32_t>(p);
                    reading->Channel = ch;
                    reading->Fluor = value(p, static_cast<std::int32_t>(ch));
                    cycle->AddAcquisition(reading);
                }
            acquisitions->AddCycle(cycle, false);
        }
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        e->Run()->CompletedProgramNo = 0;
        e->Run()->Programs[0]->Mode = "Melting Curves";
        Intf<IEndptGenoSetup> setup = Rtl::As<IEndptGenoSetup>(Schema()->CreateObject("EndptGenoSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("EndPtGenotyping").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        setup->GetWtChannelRatio()->SetNumeratorIndex(0);
        setup->GetMutChannelRatio()->SetNumeratorIndex(1);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("EndPtGenotyping").get(), setup.get());
        auto* analysis = ObjectOf<TEndptGenoAnalysis>(a);
        analysis->SetReportSubset(analysis->GetSubset().get());
        return analysis;
    }

    TnTest::TServiceHarness Harness;
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Experiments;
};

} // namespace EndptGenoViewsKit
