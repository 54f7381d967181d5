#pragma once
// What the fit-points views' and panes' tests share: the quantification views' framework with the fit-points
// service loaded, and fit-points analyses of dilution plates (cycle numbers counted from 0, as the instruments'
// stores keep them) calculated with the real fit library.

#include "analysis/quantification/fitpoints/impFitPointsAnalysis.h"
#include "analysis/quantification/fitpoints/impFitPointsService.h"
#include "analysis/quantification/quant/testsupport/QuantViewsKit.h"

namespace FitPointsViewsKit {

using namespace QuantViewsKit;
using FitPointsModel::IFitPointsAnalysis;
using FitPointsModel::TFitPointsAnalysis;

struct TFitPointsFramework : TQuantFramework {
    TFitPointsFramework() {
        [[maybe_unused]] const Rtl::TClass service = &FitPointsModel::TFitPointsService::StaticClass();
        FitPoints = Harness.Load("KORAL_FitPointsService") != nullptr;
    }
    bool Ready() const { return TQuantFramework::Ready() && FitPoints; }

    // A fit-points analysis of a plate of that many wells, the first ones standards of the dilution plate's
    // concentrations; calculated unless told otherwise (null when it does not calculate).
    TFitPointsAnalysis* NewPlate(std::int32_t wells, std::int32_t standards, bool calculate = true,
                                 std::int32_t cycles = 45) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Fit points run");
        Keep.push_back(root);
        auto* e = dynamic_cast<TKitExperiment*>(root->GetObject());
        WriteKitAmplification(
            e, wells, cycles, 0,
            [](std::int32_t s, std::int32_t c) {
                const double n = std::pow(1.9, c + 1.0 - PlateCp(s));
                return 800 + 2 * (c + 1.0) + 3000 * n / (1 + n) + 4 * std::sin(3.7 * (c + 1.0) + s);
            },
            0);
        e->Run()->Programs[0]->Cycles = cycles;
        Intf<IAnlsAndSampleInfo> infos = e->GetAnlsAndSampleInfo();
        for (std::int32_t w = 0; w < standards; ++w) {
            Intf<ISampleInfo> info = infos->GetSampleInfo(w);
            Rtl::As<IQuantSampleTypeProperty>(info->PropertyByType("Quantification Sample Type", 0))->SetSampleType(qsStandard);
            Rtl::As<IBaseQuantConcProperty>(info->PropertyByType("Concentration", 0))->SetConcentration(PlateConcentration(w));
        }
        Intf<IProgramSetupInfo> setup =
            Rtl::As<IProgramSetupInfo>(BaseRuntime::Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType(FitPointsModel::TFitPointsService::AnalysisName).get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> added = e->AddAnalysis(
            BaseRuntime::Schema()->FindObjectClass(FitPointsModel::TFitPointsService::AnalysisName).get(), setup.get());
        auto* a = ObjectOf<TFitPointsAnalysis>(added);
        if (!a || !calculate) return a;
        a->UseInRunCurve();
        a->Calculate(false);
        return a->GetCalculationState() == csCalculated ? a : nullptr;
    }
    bool FitPoints = false;
};

inline Intf<IEMRoot> RootOf(TFitPointsAnalysis* a) { return Rtl::As<IEMRoot>(Intf<IFitPointsAnalysis>(a)); }

} // namespace FitPointsViewsKit
