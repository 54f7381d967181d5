#pragma once
// What the quantification views' and panes' tests share: the framework with the schema, the experiment model and
// the second-derivative service, the matrix bridge and the fit library for standard curves; model objects made by
// class id and kept; linear curves from standards; second-derivative analyses of the analysis tests' experiment,
// and dilution plates of them calculated on the real libraries.

#include "analysis/framework/impZDAnalysis.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/quantification/quant/DLLStdCurveAlgorithm.h"
#include "analysis/quantification/quant/impBaseQuantCalculators.h"
#include "analysis/quantification/quant/impQuantAnalysisSample.h"
#include "analysis/quantification/quant/impStdCurveCalc.h"
#include "analysis/quantification/quant/impStdCurve.h"
#include "analysis/quantification/quant/impStdCurveSampleSource.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/charts/uZDDesignedChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace QuantViewsKit {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace BaseModel;
using namespace QuantModel;
using Rtl::Intf;

inline void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// A standard of a curve: concentration and Cp.
struct TStd {
    double Concentration;
    double Cp;
};

// Ten-fold steps from 10 to 1e7, 3.32 cycles apart.
inline std::vector<TStd> SevenSteps() {
    std::vector<TStd> steps;
    for (int e = 1; e <= 7; ++e) steps.push_back({std::pow(10.0, e), 36.0 - 3.32 * (e - 1)});
    return steps;
}

// The tests' charts: no select and zoom buttons.
class TQuantTestChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TQuantTestChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};
inline const Rtl::TClassRegistrar RegisterQuantTestChart(TQuantTestChart::StaticClass());

// A new designer of the class on a new 560 x 400 chart of the form, their one link joined to the form's selection
// list of that name.
template <class D>
D* AttachDesigner(UiKit::TForm* form, TQuantTestChart*& chart, const std::string& selections = "Selections1") {
    auto* designer = Rtl::New<D>(form);
    designer->SetName("Designer1");
    chart = Rtl::New<TQuantTestChart>(form);
    chart->SetName("Chart1");
    chart->SetParent(form);
    chart->SetBounds(0, 0, 560, 400);
    chart->Loading = true;
    BaseViews::TDesignerLink* link = chart->DesignerLinks().Add();
    link->Designer_ = "Designer1";
    link->Selections_ = selections;
    chart->Loaded();
    return designer;
}

// The sample's results as the calculators give them: positive with the Cp, then the concentration.
inline void GiveResults(TQuantAnalysisSample* s, double cp, double concentration, TConcentrationState state = csNormal) {
    Intf<TCyclingData> cycling(Rtl::New<TCyclingData>(pdcPositive, cp, cpsNormal, false, s->GetPosition(), true, ""));
    s->Assign(cycling.get());
    Intf<TStdCurveData> conc(Rtl::New<TStdCurveData>(concentration, state, s->GetPosition(), true, ""));
    s->Assign(conc.get());
}

// The quantification sample of the analysis at the index.
inline TQuantAnalysisSample* QuantSampleOf(IBaseQuantAnalysis* a, std::int32_t i) {
    Intf<IQuantAnalysisSample> s = a->GetQuantSample(i);
    return s ? dynamic_cast<TQuantAnalysisSample*>(Rtl::As<IEMRoot>(s)->GetObject()) : nullptr;
}

struct TQuantFramework {
    // Loads the model's services and the second-derivative service; more services are loaded before Start.
    TQuantFramework() {
        Core::setMainThread();
        // The second-derivative package is linked for its service, which is loaded by name.
        [[maybe_unused]] const Rtl::TClass service = &AbsQuantModel::TTN3AbsQuantService::StaticClass();
        Harness.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Harness.Load("KORAL_Experiment_Model"));
        AbsQuant = Harness.Load("KORAL_TN3AbsQuantService") != nullptr;
    }
    // The matrix bridge as a package, then the services' start; the fit library by its test name.
    void Start() {
        ResetMathBridgeForTests();
        Harness.Manager->SetUsePackages(true);
        Harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Harness.Manager->SetUsePackages(false);
        Harness.Manager->AfterLoad();
        TStdCurveDLL::Release();
        TStdCurveDLL::SetFileNameForTests("StdCurveFit15");
    }
    ~TQuantFramework() {
        Pump();
        Keep.clear();
        TStdCurveDLL::Release();
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    bool Ready() const { return Service && AbsQuant && Bridge; }

    Intf<IEMRoot> Make(const std::string& classId) {
        Intf<IEMRoot> root = Service->CreateObject(classId, nullptr, "");
        Keep.push_back(root);
        return root;
    }
    // A linear curve assigned from standards named S0, S1, ... at A1, A2, ...
    TStdCurve* CurveOf(const std::vector<TStd>& standards) {
        Intf<IEMList> list = Rtl::As<IEMList>(Make("EMList"));
        std::int32_t i = 0;
        for (const TStd& s : standards) {
            auto* item = Rtl::New<TStdCurveSampleSource>(pdcPositive, s.Concentration, s.Cp, "", "S" + std::to_string(i),
                                                         "A" + std::to_string(i + 1), i, true, true);
            list->Add(item->AsEMRoot(), false);
            ++i;
        }
        auto* curve = dynamic_cast<TStdCurve*>(Make("StdCurve")->GetObject());
        curve->SetMethod(scmLinear);
        curve->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(list)->GetObject()));
        return curve;
    }
    // A second-derivative analysis, not calculated, of an experiment of that many samples whose program 0 has
    // that many cycles; sample s reads fluor(s, cycle) in channel 0.
    IBaseQuantAnalysis* NewAnalysis(std::int32_t samples = 4,
                                    const std::function<double(std::int32_t, std::int32_t)>& fluor =
                                        [](std::int32_t s, std::int32_t c) { return 100.0 * s + c; },
                                    std::int32_t cycles = 40) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Quantification run");
        Keep.push_back(root);
        auto* e = dynamic_cast<TKitExperiment*>(root->GetObject());
        WriteKitAmplification(e, samples, cycles, 0, fluor);
        e->Run()->Programs[0]->Cycles = cycles;
        Intf<AbsQuantModel::I2ndDerivativeSetup> setup = Rtl::As<AbsQuantModel::I2ndDerivativeSetup>(
            BaseRuntime::Schema()->CreateObject("2ndDerivSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType(AbsQuantModel::TTN3AbsQuantService::AnalysisName).get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(
            BaseRuntime::Schema()->FindObjectClass(AbsQuantModel::TTN3AbsQuantService::AnalysisName).get(), setup.get());
        return Rtl::As<IBaseQuantAnalysis>(a).get();
    }

    // A dilution plate calculated on the real libraries: well w crosses near PlateCp(w) with an efficiency of 1.9;
    // the first wells are standards whose concentrations follow their crossing points, the other wells replicate
    // pairs (each odd well a replicate of the one before it). Null when it does not calculate.
    static double PlateCp(std::int32_t w) { return 16 + 14.0 * static_cast<double>(w % 29) / 29; }
    static double PlateConcentration(std::int32_t w) { return 1e6 * std::pow(1.9, 16 - PlateCp(w)); }
    IBaseQuantAnalysis* NewCalculatedPlate(std::int32_t wells, std::int32_t standards, std::int32_t cycles = 45) {
        IBaseQuantAnalysis* a = NewAnalysis(
            wells,
            [](std::int32_t s, std::int32_t c) {
                const double n = std::pow(1.9, c + 1.0 - PlateCp(s));
                return 800 + 2 * (c + 1.0) + 3000 * n / (1 + n) + 4 * std::sin(3.7 * (c + 1.0) + s);
            },
            cycles);
        Intf<IAnlsAndSampleInfo> infos = a ? a->GetExpData()->GetAnlsAndSampleInfo() : nullptr;
        for (std::int32_t w = standards; infos && w + 1 < wells; w += 2)
            Rtl::As<IGeneralReplicateProperty>(infos->GetSampleInfo(w + 1)->PropertyByType("Replicate of", -1))->SetReplOf(w);
        for (std::int32_t w = 0; infos && w < standards; ++w) {
            Intf<ISampleInfo> info = infos->GetSampleInfo(w);
            Rtl::As<IQuantSampleTypeProperty>(info->PropertyByType("Quantification Sample Type", 0))->SetSampleType(qsStandard);
            Rtl::As<IBaseQuantConcProperty>(info->PropertyByType("Concentration", 0))->SetConcentration(PlateConcentration(w));
        }
        auto* analysis = a ? dynamic_cast<TBaseAnalysis*>(Rtl::As<IEMRoot>(Intf<IBaseQuantAnalysis>(a))->GetObject()) : nullptr;
        if (!analysis) return nullptr;
        // Made without standards, the analysis took an efficiency curve.
        if (standards > 0) a->UseInRunCurve();
        analysis->Calculate(false);
        return analysis->GetCalculationState() == csCalculated ? a : nullptr;
    }

    TnTest::TServiceHarness Harness;
    Intf<IEMExpModelService> Service;
    Intf<IMatLabService> Bridge;
    bool AbsQuant = false;
    std::vector<Intf<IEMRoot>> Keep;
};

} // namespace QuantViewsKit
