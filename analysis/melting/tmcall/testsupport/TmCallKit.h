#pragma once
// Test aid of the Tm-calling tests: melt curves of the peak model for the analysis tests' experiments, an editing
// algorithm whose answers the test scripts (swapped in under the editing library's alias), and a "Tm Calling"
// analysis added to the experiments through its registered type.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/tmcall/intTmEditingAlgorithm.h"
#include "analysis/melting/tmcall/impZDMeltPeakAnalysis.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/intMatLabService.h"
#include "platform/testsupport/PlateCurves.h"

#include <algorithm>
#include <string>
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

// ---- An editing algorithm of the test: what it was given, and the answer the test scripts.

struct TEditScript {
    // Per sample column: the Tms it answers (page 1); pages 2-4 are 1 + peak, 10 + peak, 100 + peak.
    std::vector<std::vector<double>> Tms;
    double ShoulderIndicator = 0.0;
    // The refit fits nothing: pages 2-5 hold 0 while page 1 keeps the Tms, as the library answers then.
    bool NoPeaks = false;
    std::string Error;
    // Seen.
    std::vector<double> Temps;
    std::vector<std::vector<double>> TmValues, Flors;
    std::int32_t MaxPeaks = 0, MaxSamples = 0, Runs = 0;
    std::string Chemistry;
};
inline TEditScript Edit;

class TTestEditing : public BaseModel::TEMAlgorithm, public TmCallModel::ITmEditingAlgorithm {
    TN_CLASS(TTestEditing, BaseModel::TEMAlgorithm, TmCallModel::ITmEditingAlgorithm)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    BaseRuntime::TtcFloatMatrix GetTm() override { return Page(0); }
    BaseRuntime::TtcFloatMatrix GetWidth() override { return Page(1); }
    BaseRuntime::TtcFloatMatrix GetArea() override { return Page(2); }
    BaseRuntime::TtcFloatMatrix GetHeight() override { return Page(3); }
    BaseRuntime::TtcBooleanMatrix GetShoulder() override {
        const BaseRuntime::TtcFloatMatrix p = Page(4);
        BaseRuntime::TtcBooleanMatrix r;
        r.SetLength(p.Length());
        for (std::int32_t i = 0; i < p.Length(); ++i) {
            r[i].SetLength(p[i].Length());
            for (std::int32_t j = 0; j < p[i].Length(); ++j) r[i][j] = p[i][j] > 0.5;
        }
        return r;
    }
    BaseRuntime::TtcIntegerArray GetNumMelts() override {
        BaseRuntime::TtcIntegerArray r;
        r.SetLength(static_cast<std::int32_t>(Edit.Tms.size()));
        for (std::size_t s = 0; s < Edit.Tms.size(); ++s)
            r[static_cast<std::int32_t>(s)] = static_cast<std::int32_t>(
                std::count_if(Edit.Tms[s].begin(), Edit.Tms[s].end(), [](double v) { return v > 0; }));
        return r;
    }
    void SetSmoothTemps(const BaseRuntime::TtcDoubleArray& v) override { Edit.Temps.assign(v.begin(), v.end()); }
    void SetSmoothFlors(const BaseRuntime::TtcFloatMatrix& v) override {
        Edit.Flors.clear();
        for (std::int32_t i = 0; i < v.Length(); ++i) Edit.Flors.emplace_back(v[i].begin(), v[i].end());
    }
    void SetSmoothDFlors(const BaseRuntime::TtcFloatMatrix&) override {}
    void SetTmValues(const BaseRuntime::TtcFloatMatrix& v) override {
        Edit.TmValues.clear();
        for (std::int32_t i = 0; i < v.Length(); ++i) Edit.TmValues.emplace_back(v[i].begin(), v[i].end());
    }
    void SetMaxPeaks(std::int32_t v) override { Edit.MaxPeaks = v; }
    void SetChemistry(const std::string& v) override { Edit.Chemistry = v; }
    void SetMaxPossibleSamples(std::int32_t v) override { Edit.MaxSamples = v; }
    BaseRuntime::TtcFloatCube GetResults() override { return {}; }

protected:
    // Page k, one row per peak (6), one column per sample.
    BaseRuntime::TtcFloatMatrix Page(std::int32_t k) {
        BaseRuntime::TtcFloatMatrix m;
        m.SetLength(6);
        for (std::int32_t peak = 0; peak < 6; ++peak) {
            m[peak].SetLength(static_cast<std::int32_t>(Edit.Tms.size()));
            for (std::size_t s = 0; s < Edit.Tms.size(); ++s) {
                const double tm = peak < static_cast<std::int32_t>(Edit.Tms[s].size()) ? Edit.Tms[s][peak] : 0.0;
                const double values[5] = {tm, 1.0 + peak, 10.0 + peak, 100.0 + peak, Edit.ShoulderIndicator};
                m[peak][static_cast<std::int32_t>(s)] = tm > 0 && (k == 0 || !Edit.NoPeaks) ? values[k] : 0.0;
            }
        }
        return m;
    }
    void DoCalculate() override {
        ++Edit.Runs;
        if (!Edit.Error.empty()) SetErrorMessage(Edit.Error);
    }
    std::string DoGetVersion() override { return "E7"; }
};
inline const Rtl::TClassRegistrar RegisterTestEditing(TTestEditing::StaticClass());

// ---- The analysis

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
