#pragma once
// What the views' tests share: the framework with the endpoint service, and an endpoint analysis on an experiment
// of the analysis tests' family whose melting program's two readings the test gives.

#include "analysis/endpointgeno/testsupport/EndptGenoKit.h"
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
    }
    void Start() { Harness.Manager->AfterLoad(); }
    ~TEndptGenoFramework() { Experiments.clear(); }

    // The last reading is the peak (a melting program has no baseline of its own); allele X is channel 0, allele Y
    // channel 1. The analysis reports its whole subset.
    TEndptGenoAnalysis* NewAnalysis(std::int32_t samples, const TReading& value) {
        EndptGenoKit::TKitAnalysisOptions options;
        options.Samples = samples;
        return EndptGenoKit::NewKitAnalysis(
            options, [&](std::int32_t s, std::int32_t ch, std::uint32_t) { return value(s, ch); }, Experiments);
    }

    TnTest::TServiceHarness Harness;
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Experiments;
};

} // namespace EndptGenoViewsKit
