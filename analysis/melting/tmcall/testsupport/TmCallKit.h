#pragma once
// Test aid of the Tm-calling tests: melt curves of the peak model for the analysis tests' experiments, and a
// "Tm Calling" analysis added to them through its registered type.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/tmcall/impZDMeltPeakAnalysis.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/testsupport/PlateCurves.h"

#include <vector>

namespace TmCallTests {

using namespace AnalysisKit;
using namespace AnalysisModel;

// 151 points from 60 to 90 degrees.
inline std::vector<double> MeltAxis() {
    std::vector<double> T(151);
    for (std::size_t j = 0; j < T.size(); ++j) T[j] = 60.0 + 0.2 * static_cast<double>(j);
    return T;
}

// Well p: one transition at 72 + (p mod 8) degrees; every third well a second one 8 degrees above it. With
// shoulders, every fifth well (p mod 5 = 4) has a small transition 2.5 degrees above its main one instead.
inline std::vector<std::vector<double>> ModelCurves(std::size_t wells, const std::vector<double>& T, bool sybr = false,
                                                    bool shoulders = false) {
    std::vector<std::vector<double>> curves;
    for (std::size_t p = 0; p < wells; ++p) {
        const double tm = 72.0 + static_cast<double>(p % 8);
        std::vector<TnTest::MeltModel::TTransition> tr;
        if (shoulders && p % 5 == 4) {
            tr = {{tm, 0.8, 0.8}, {tm + 2.5, 0.6, 0.2}};
        } else {
            tr = {{tm, 0.8, p % 3 == 2 ? 0.6 : 1.0}};
            if (p % 3 == 2) tr.push_back({tm + 8.0, 0.8, 0.4});
        }
        curves.push_back(TnTest::MeltModel::Curve(tr, T, static_cast<unsigned>(p + 1), 0.0005, sybr));
    }
    return curves;
}

// The framework of the Tm-calling tests: the experiment model, the Tm-calling service and the matrix bridge package
// that runs the melt libraries; true when all of them loaded. ReleaseMathBridge undoes the bridge at the end.
inline bool LoadTmCallFramework(TnTest::TServiceHarness& framework, Rtl::Intf<BaseModel::IMatLabService>& bridge) {
    framework.Load("Schema");
    if (!framework.Load("KORAL_Experiment_Model") || !framework.Load("KORAL_MeltPeakService")) return false;
    BaseModel::ResetMathBridgeForTests();
    framework.Manager->SetUsePackages(true);
    framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
    bridge = BaseModel::MathBridge();
    framework.Manager->SetUsePackages(false);
    framework.Manager->AfterLoad();
    return bridge != nullptr;
}

inline void ReleaseMathBridge(Rtl::Intf<BaseModel::IMatLabService>& bridge) {
    bridge = nullptr;
    BaseModel::ResetMathBridgeForTests();
}

inline TmCallModel::TEMMeltPeakAnalysis* AddTmCalling(TKitExperiment* e) {
    Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                      e->GetAnalysisTypes()->FindAnalysisType("Tm Peak Analysis").get());
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("Tm Peak Analysis").get(), setup.get());
    return ObjectOf<TmCallModel::TEMMeltPeakAnalysis>(a);
}

inline TmCallModel::TMeltPeakAnalysisSample* PeakSample(TmCallModel::TEMMeltPeakAnalysis* a, std::int32_t index) {
    return ObjectOf<TmCallModel::TMeltPeakAnalysisSample>(a->GetSampleList()->GetSample(index));
}

} // namespace TmCallTests
