#pragma once
// Test aid of the melt-genotyping analysis tests: a genotyping algorithm that answers from a script, and plates of
// two genotypes with their sample types and genotypes, each with a "Melt Curve Genotyping" analysis.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/meltgeno/impMeltGenoAnalysis.h"
#include "analysis/melting/meltgeno/intMeltTyperAlgorithm.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/intMatLabService.h"
#include "platform/testsupport/PlateCurves.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace MeltGenoKit {

using namespace AnalysisKit;
using namespace AnalysisModel;
using MeltGenoModel::IMeltTyperAlgorithm;
using TVec = std::vector<double>;

// ---- A scripted genotyping algorithm: each run takes the next answer (groups per sample in input order, the
// standards chosen, counted from 1, and the window used).
struct TTyperAnswer {
    std::vector<std::int32_t> Groups;
    std::vector<std::int32_t> Chosen;
    double MinTemp = 0, MaxTemp = 0;
};
struct TTyperScript {
    std::deque<TTyperAnswer> Answers;
    std::vector<std::int32_t> Columns;
    std::vector<std::int32_t> StandardCounts;
    double Sensitivity = 0, MinTemp = -1, MaxTemp = -1;
};
inline TTyperScript Typer;

class TScriptedTyper : public TEMAlgorithm, public IMeltTyperAlgorithm {
    TN_CLASS(TScriptedTyper, TEMAlgorithm, IMeltTyperAlgorithm)
    TN_FORWARD_IINTERFACE(TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    TtcFloatMatrix GetSampleInfo() override { return {}; }
    TtcIntegerArray GetGroup() override { return TtcIntegerArray::FromSpan(std::span<const std::int32_t>(Answer.Groups)); }
    TtcDoubleArray GetScore() override { return Values(0.9); }
    TtcDoubleArray GetResolution() override { return Values(0.2); }
    std::int32_t GetNumGroups() override { return 2; }
    TtcIntegerArray GetStdSet() override { return TtcIntegerArray::FromSpan(std::span<const std::int32_t>(Answer.Chosen)); }
    double GetOutMinTemp() override { return Answer.MinTemp; }
    double GetOutMaxTemp() override { return Answer.MaxTemp; }
    void SetSmoothTemps(const TtcDoubleArray&) override {}
    void SetSmoothFlors(const TtcFloatMatrix& value) override { Columns = value.Length(); }
    void SetMeltNoise(const TtcDoubleArray&) override {}
    void SetCall(const MeltModel::TMeltDetectorCallArray&) override {}
    void SetTm(const TtcFloatMatrix&) override {}
    void SetHeight(const TtcFloatMatrix&) override {}
    void SetStdFlors(const TtcFloatMatrix& value) override { Standards = value.Length(); }
    void SetStdTemps(const TtcFloatMatrix&) override {}
    void SetMinTemp(double value) override { Typer.MinTemp = value; }
    void SetMaxTemp(double value) override { Typer.MaxTemp = value; }
    void SetThreshold(double) override {}
    void SetResolution(double) override {}
    void SetSensitivity(double value) override { Typer.Sensitivity = value; }
    void SetMaxPossibleSamples(std::int32_t) override {}

protected:
    void DoCalculate() override {
        Typer.Columns.push_back(Columns);
        Typer.StandardCounts.push_back(Standards);
        if (!Typer.Answers.empty()) {
            Answer = Typer.Answers.front();
            Typer.Answers.pop_front();
        }
        Answer.Groups.resize(static_cast<std::size_t>(Columns), 1);
    }
    std::string DoGetVersion() override { return "T"; }

private:
    TtcDoubleArray Values(double v) { return TtcDoubleArray::FromSpan(std::vector<double>(Answer.Groups.size(), v)); }
    TTyperAnswer Answer;
    std::int32_t Columns = 0, Standards = 0;
};
inline const Rtl::TClassRegistrar RegisterScriptedTyper(TScriptedTyper::StaticClass());

struct TWell {
    TGroupingSampleType Type = mstUnknown;
    std::string Genotype;
};

inline TVec Axis(double from, double to, std::size_t points) {
    TVec T(points);
    for (std::size_t k = 0; k < points; ++k) T[k] = from + (to - from) * static_cast<double>(k) / static_cast<double>(points - 1);
    return T;
}

// The matrix bridge package that runs the melt libraries, registered with the framework; nil when it did not load.
// ResetMathBridgeForTests undoes it at the end.
inline Intf<BaseModel::IMatLabService> LoadMeltBridge(TnTest::TServiceHarness& framework) {
    BaseModel::ResetMathBridgeForTests();
    framework.Manager->SetUsePackages(true);
    framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
    Intf<BaseModel::IMatLabService> bridge = BaseModel::MathBridge();
    framework.Manager->SetUsePackages(false);
    return bridge;
}

// The well's sample type and genotype on every channel.
inline void SetWell(TKitExperiment* e, std::int32_t p, const TWell& well) {
    Intf<ISampleInfo> info = e->GetAnalysisAndSampleInfo()->GetSampleInfo(p);
    for (std::int32_t c = 0; c < 3; ++c) {
        if (Intf<IProperty> prop = info->PropertyByType("Melt Geno Sample Type", c))
            Rtl::As<IGroupingSampleTypeProperty>(prop)->SetSampleType(well.Type);
        // A genotype can be given only to a sample of a type that has one.
        if (well.Genotype.empty()) continue;
        if (Intf<IProperty> prop = info->PropertyByType("Melt Geno Genotype", c))
            Rtl::As<IGenotypeSampleProperty>(prop)->SetText(well.Genotype);
    }
}

// 128 readings from 40 to 96 degrees (melt data range 41 to 95): even wells melt 2 degrees below odd ones.
inline Intf<IEMRoot> NewPlate(const std::vector<TWell>& wells, const TVec& T = Axis(40, 96, 128),
                              const std::string& name = "Run 1") {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, name);
    auto* e = ObjectOf<TKitExperiment>(root);
    const double mid = (T.front() + T.back()) / 2;
    std::vector<TVec> curves;
    for (std::size_t p = 0; p < wells.size(); ++p)
        curves.push_back(TnTest::MeltModel::Curve({{p % 2 ? mid + 1 : mid - 1, 0.8, 1.0}}, T, unsigned(p + 1), 0.0005));
    WriteMeltReadings(e, T, curves);
    for (std::size_t p = 0; p < wells.size(); ++p) SetWell(e, static_cast<std::int32_t>(p), wells[p]);
    return root;
}

// An analysis of the class id (by default "Melt Curve Genotyping") on program 0 and every sample.
inline MeltGenoModel::TMeltGenoAnalysis* AddGenotyping(TKitExperiment* e,
                                                       const std::string& classId = "Qual_Mut_Detection") {
    Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                      e->GetAnalysisTypes()->FindAnalysisType(classId).get());
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass(classId).get(), setup.get());
    auto* analysis = ObjectOf<MeltGenoModel::TMeltGenoAnalysis>(a);
    EXPECT_NE(analysis, nullptr);
    return analysis;
}

} // namespace MeltGenoKit
