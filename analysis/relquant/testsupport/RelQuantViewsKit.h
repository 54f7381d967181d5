/*
 * Builds real analyses, results, experiments and genes through the loaded services, so view tests
 * run on model objects with known numbers. Constructing the framework loads the base services; a
 * test may load more through Harness, then calls Start, and only then uses the creating methods.
 * AddGene ties the others together: it takes an analysis from NewAnalysis and an experiment from
 * NewExperiment. Much of what is created is also referenced from Keep, which lets the methods hand
 * out plain pointers that last as long as the framework.
 */
#pragma once
// What the views' tests share: the framework with the second-derivative and relative quantification services,
// analyses made through the registered type, results whose ratios the test sets, experiments of the analysis
// tests with genes over them.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/relquant/model/impRelQuantAnalysis.h"
#include "analysis/relquant/model/impRelQuantSetup.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RelQuantViewsKit {

using namespace AnalysisKit;
using namespace BaseModel;
using namespace BaseStore;
using namespace RelQuantModel;
using Rtl::Intf;

// Repeats the pass so that work queued while one pass runs can be handled by a later one; the
// fixed count keeps work that requeues itself from looping forever.
inline void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// A ratio result whose ratios, errors and statuses the test sets.
class TChartResult : public TRelQuantResult {
    TN_CLASS(TChartResult, TRelQuantResult)
public:
    std::string GetPairingName() override { return Name; }
    Intf<IRelQuantAnalysis> GetAnalysis() override { return Analysis; }
    double GetCorrectionFactor() override { return Correction; }
    double GetMultiplicationFactor() override { return Multiplication; }
    std::string Name;
    Intf<IRelQuantAnalysis> Analysis;
    // Factors of 1 leave a product unchanged; NewResult does not set them, so a test that needs
    // others assigns them on the result.
    double Correction = 1, Multiplication = 1;
};

// Filled by position, so the member order matters: {"A", status, 2, 0.5} gives ratio 2 with error
// 0.5, no normalized status, and a place in the chart.
struct TRatio {
    std::string Name;
    TRatioStatus Status;
    double Ratio, Error;
    TRatioStatus NormStatus = rsNone;
    double Norm = 0, NormError = 0;
    bool InChart = true;
};

struct TViewsFramework {
    // The model, the second-derivative and the relative quantification services; more are loaded before Start.
    TViewsFramework() {
        Core::setMainThread();
        Harness.Load("Schema");
        Harness.Load("Publisher");
        Harness.Load("SummaryGenerator");
        Harness.Load("KORAL_Experiment_Model");
        // The value is unused; naming the class makes the program link the service's
        // implementation, which the next line loads by name.
        [[maybe_unused]] const Rtl::TClass service = &AbsQuantModel::TTN3AbsQuantService::StaticClass();
        Harness.Load("KORAL_TN3AbsQuantService");
        Harness.Load("KORAL_RelQuantService");
    }
    // Call once, after the last Load.
    void Start() { Harness.Manager->AfterLoad(); }
    // Pending work runs first, while the objects it may refer to are still held; the objects are
    // then released while the services still exist.
    ~TViewsFramework() {
        Pump();
        Keep.clear();
    }

    TRelQuantAnalysis* NewAnalysis(TRQResultChartType type, TRQDisplayOptionsSet options, bool calculated = true) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Rel. Quant. Analysis", nullptr, "RQ");
        // Keep holds the reference behind the plain pointer returned below.
        Keep.push_back(root);
        auto* a = dynamic_cast<TRelQuantAnalysis*>(root->GetObject());
        a->SetResultChartType(type);
        a->SetDisplayOptions(options);
        // Sets the calculated state through the test interface, without running a calculation
        // here.
        if (calculated) Rtl::As<AnalysisModel::IBaseAnalysisTestAccess>(root)->SetCalculatedForTest();
        return a;
    }
    Intf<TChartResult> NewResult(const TRatio& r, IRelQuantAnalysis* analysis = nullptr) {
        Intf<TChartResult> result(Rtl::New<TChartResult>());
        result->Name = r.Name;
        result->Analysis = analysis;
        result->SetConcentrationRatio(r.Ratio);
        result->SetConcentrationRatioSTD(r.Error);
        result->SetControlStatus(rstConcentration, r.Status);
        // The flag is derived from the error: 0.2 sets it, 0 clears it. NormError sets no flag.
        result->SetHasError(rstConcentration, r.Error > 0);
        result->SetNormalizedRatio(r.Norm);
        result->SetNormalizedRatioSTD(r.NormError);
        result->SetControlStatus(rstNormalized, r.NormStatus);
        result->SetInChart(r.InChart);
        Keep.push_back(Rtl::As<IEMRoot>(Intf<IRelQuantResult>(result.get())));
        return result;
    }
    // A list of new results; results added to a given list, which may not own them.
    Intf<IRelQuantResultList> Results(const std::vector<TRatio>& ratios, IRelQuantResultList* into = nullptr,
                                      IRelQuantAnalysis* analysis = nullptr) {
        // A list passed in is used as it is and not put in Keep, so its lifetime stays with the
        // caller.
        Intf<IRelQuantResultList> list(into);
        if (!list) {
            list = Rtl::As<IRelQuantResultList>(intDUDuvModelSvc::ExpModel()->CreateObject("ResultList", nullptr, ""));
            Keep.push_back(Rtl::As<IEMRoot>(list));
        }
        for (const TRatio& r : ratios)
            list->GetEMList()->Add(Rtl::As<IEMRoot>(Intf<IRelQuantResult>(NewResult(r, analysis).get())).get(), true);
        return list;
    }
    // An experiment whose channel-0 reading a of sample s is 100 s + a.
    TKitExperiment* NewExperiment(std::int32_t samples = 8, std::int32_t cycles = 40) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run");
        auto* e = dynamic_cast<TKitExperiment*>(root->GetObject());
        // Sample 2 at reading 5 gives 205; samples keep separate value ranges while a stays below
        // 100.
        WriteKitAmplification(e, samples, cycles, 0, [](std::int32_t s, std::int32_t a) { return 100.0 * s + a; });
        // Program 0 is also the one AddGene selects in its setup.
        e->Run()->Programs[0]->Mode = "Quantification";
        Keep.push_back(root);
        return e;
    }
    // A gene of second-derivative analyses over the positions, joined to the analysis' data.
    Intf<IRelQuantData> AddGene(TRelQuantAnalysis* a, TKitExperiment* e, const std::string& target,
                                TRelQuantDataType type, const std::vector<std::int32_t>& positions) {
        Intf<IEMRoot> infoRoot = intDUDuvModelSvc::ExpModel()->CreateObject("GeneInfo", nullptr, "");
        Keep.push_back(infoRoot);
        Intf<IGeneInfo> info = Rtl::As<IGeneInfo>(infoRoot);
        info->GetChannelRatio()->Initialize(e->GetRun()->GetProtocol()->GetPrograms()->GetDetectionFormat().get(), true, false);
        info->GetChannelRatio()->SetNumeratorIndex(0);
        info->SetTargetName(target);
        info->SetDataType(type);
        for (std::int32_t p : positions) info->GetSamplePositions()->AddInteger(p);
        Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(BaseRuntime::Schema()->CreateObject("RelQuantSetup", nullptr, ""));
        // The cast goes through IEMExperiment to name one base path to IInterface, which the
        // experiment can reach through several interfaces.
        setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<IEMExperiment*>(e)),
                          intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(
                              AbsQuantModel::TTN3AbsQuantService::AnalysisName).get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<IEMRoot> dataRoot = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantData", nullptr, "");
        Intf<IRelQuantData> data = Rtl::As<IRelQuantData>(dataRoot);
        // Gene info and setup are both filled in before the data is initialized from them.
        data->Initialize(info.get(), setup.get());
        // Unlike the gene info, the data is not added to Keep.
        Rtl::As<IEMList>(a->GetData())->Add(dataRoot.get(), true);
        return data;
    }

    // Declared before Keep, so it is destroyed after it.
    TnTest::TServiceHarness Harness;
    std::vector<Intf<IEMRoot>> Keep;
};

} // namespace RelQuantViewsKit
