/*
 * Builds complete gene-scanning analyses in memory for tests, running the production scanning code
 * on synthetic melting curves. Start loads the schema, the experiment model and the scanning
 * service, connects the matrix bridge and registers the analysis type, so it has to succeed before
 * Plate is called. Plate writes curves into a new experiment, marks standards and negative
 * controls, then adds and optionally calculates the analysis. The kit keeps each experiment until
 * Stop releases them and takes the registrations back.
 */
#pragma once
// Test aid of the gene-scanning views and panes: the framework with the scanning service and the matrix bridge,
// and plates of two genotypes 2 degrees apart (151 points from 65 degrees, seeded noise) with a "Gene Scanning"
// analysis that the real scanning libraries calculate. Header only.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/scanning/impScanningAnalysis.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/PlateCurves.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ScanKit {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace GroupingModel;
using namespace ScanModel;

// One instance serves one test: Start, any number of Plate calls, then Stop. Plate hands out raw
// pointers into experiments that the kit holds through Plates, so they should not be used after
// Stop.
struct TScanFramework {
    // Loads the framework; false when the bridge is missing.
    bool Start() {
        Core::setMainThread();
        Harness.Load("Schema");
        if (!Harness.Load("KORAL_Experiment_Model") || !Harness.Load("KORAL_ScanningService")) return false;
        // Drops any bridge cached by an earlier test, so that the one fetched below comes from
        // this manager.
        ResetMathBridgeForTests();
        // Package mode is on just while the bridge is registered and fetched; the remaining
        // services run without packages.
        Harness.Manager->SetUsePackages(true);
        Harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Harness.Manager->SetUsePackages(false);
        Harness.Manager->AfterLoad();
        // The type name and caption given here are repeated in Stop, and both places must change
        // together.
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("Scanning").get(),
                                                                "Kit Scanning", "AnlsKitExperiment", {});
        return bool(Bridge);
    }
    void Stop() {
        // The experiments go first, while their analysis type is still registered and the bridge
        // is still held.
        Plates.clear();
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("Scanning", "Kit Scanning");
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Core::processPending();
    }
    // Wells of two genotypes (79 and 81 degrees by parity); the wells in `flat` do not melt. Wells in
    // `standards` are melt standards ("low" or "high" by parity), those in `negatives` negative controls.
    TScanningAnalysis* Plate(std::size_t wells, const std::set<std::size_t>& flat = {},
                             const std::set<std::size_t>& standards = {}, const std::set<std::size_t>& negatives = {},
                             TgrStandardMode mode = smAutoGroup, bool calculate = true) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Scan Plate");
        auto* e = ObjectOf<TKitExperiment>(root);
        Plates.push_back(root);
        std::vector<double> T;
        // 151 points in steps of 0.2 run from 65.0 to 95.0 degrees, so both melting points lie
        // well inside the range.
        for (std::size_t k = 0; k < 151; ++k) T.push_back(65.0 + 0.2 * static_cast<double>(k));
        std::vector<std::vector<double>> curves;
        // Well 0 melts at 79 degrees and well 1 at 81. The seed p + 1 gives each well its own
        // noise, yet the same noise in every run. A flat well is a constant 0.02.
        for (std::size_t p = 0; p < wells; ++p)
            curves.push_back(flat.count(p) ? std::vector<double>(T.size(), 0.02)
                                           : TnTest::MeltModel::Curve({{p % 2 ? 81.0 : 79.0, 0.8, 1.0}}, T,
                                                                      static_cast<unsigned>(p + 1), 0.0005));
        WriteMeltReadings(e, T, curves);
        // The sample properties are stored per channel, so the marks are repeated for channels 0
        // to 2.
        for (std::int32_t c = 0; c < 3; ++c)
            for (std::size_t p = 0; p < wells; ++p) {
                if (!standards.count(p) && !negatives.count(p)) continue;
                Intf<ISampleInfo> info = e->GetAnalysisAndSampleInfo()->GetSampleInfo(static_cast<std::int32_t>(p));
                // A well listed in both sets becomes a negative control, but still receives the
                // genotype text below.
                Rtl::As<IGroupingSampleTypeProperty>(info->PropertyByType("Scanning Sample Type", c))
                    ->SetSampleType(negatives.count(p) ? mstNegControl : mstMeltStd);
                if (standards.count(p))
                    Rtl::As<IGenotypeSampleProperty>(info->PropertyByType("Scanning Genotype", c))
                        ->SetText(p % 2 ? "high" : "low");
            }
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("Scanning").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        auto* a = ObjectOf<TScanningAnalysis>(e->AddAnalysis(Schema()->FindObjectClass("Scanning").get(), setup.get()));
        EXPECT_NE(a, nullptr);
        // EXPECT_NE records the failure without leaving the function, so the null case needs its
        // own return.
        if (!a) return nullptr;
        a->SetName("Scan 1");
        a->Prepare();
        // The mode and the report subset are set before Calculate, so the calculation already runs
        // with them.
        a->SetStandardMode(mode);
        Rtl::Supports<IReportSubsetAware>(a->AsEMRoot())->SetReportSubset(e->SampleSubsets()->GetDefaultSubset().get());
        // With calculate false the analysis stays prepared but uncalculated, which lets a test
        // look at a view before any results exist.
        if (calculate) {
            a->Calculate(false);
            EXPECT_EQ(a->GetCalculationState(), csCalculated)
                << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : std::string());
        }
        return a;
    }
    static TScanningSample* Sample(TScanningAnalysis* a, std::int32_t i) {
        return ObjectOf<TScanningSample>(a->GetSampleList()->GetSample(i));
    }
    TnTest::TServiceHarness Harness;
    Intf<BaseModel::IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Plates;
};

} // namespace ScanKit
