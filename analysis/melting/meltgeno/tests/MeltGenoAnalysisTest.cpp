// The "Melt Curve Genotyping" analysis with its service loaded: window, thresholds, sensitivity and groups, the
// checks of standards and controls, both grouping passes on the real detector with a scripted genotyping
// algorithm, external standards, every stored form of the analysis, its samples and standards, and the service's
// registrations.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/meltgeno/impMeltGenoAnalysis.h"
#include "analysis/melting/meltgeno/impMeltGenoService.h"
#include "analysis/melting/meltgeno/intMeltGenoCalc.h"
#include "analysis/melting/meltgeno/intMeltTyperAlgorithm.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/intMatLabService.h"
#include "model/uXMLSummaryGenerator.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <regex>

namespace MeltGenoAnalysisTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace GroupingModel;
using namespace MeltGenoModel;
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
TTyperScript Typer;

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

// The number of the analysis error a call raises; 0 for none, -1 for another exception.
template <class F> long NumberOf(F&& f) {
    try {
        f();
    } catch (const EBaseAnalysis& e) {
        return static_cast<long>(e.ErrorNo());
    } catch (...) {
        return -1;
    }
    return 0;
}

// The analysis with its readiness always given, so that the calculation's own checks are reached.
class TForcedMeltGeno : public TMeltGenoAnalysis {
    TN_CLASS(TForcedMeltGeno, TMeltGenoAnalysis)
public:
    bool ReadyToCalculate(std::string&) override { return true; }
};
inline const Rtl::TClassRegistrar RegisterForced(TForcedMeltGeno::StaticClass());
inline const TModelClassIdsRegistrar ForcedIds({{"ForcedMeltGeno", "Forced genotyping", "Other", &TForcedMeltGeno::StaticClass()}});

struct TWell {
    TGroupingSampleType Type = mstUnknown;
    std::string Genotype;
};

std::vector<std::string> Names(IEMList* list) {
    std::vector<std::string> r;
    for (std::int32_t i = 0; i < list->GetCount(); ++i) r.push_back(Rtl::As<IEMNamedObject>(list->GetItems(i))->GetName());
    return r;
}

std::vector<std::string> Numbered(int from, int to) {
    std::vector<std::string> r;
    for (int k = from; k <= to; ++k) r.push_back(std::to_string(k));
    return r;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string WithoutProp(const std::string& xml, const std::string& name) {
    return std::regex_replace(xml, std::regex("<prop name=\"" + name + "\"[^>]*>[^<]*</prop>"), "");
}

TVec Axis(double from, double to, std::size_t points) {
    TVec T(points);
    for (std::size_t k = 0; k < points; ++k) T[k] = from + (to - from) * static_cast<double>(k) / static_cast<double>(points - 1);
    return T;
}

class MeltGenoAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Framework.Load("KORAL_QualMutDetectService"));
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        Framework.Manager->AfterLoad();
        ASSERT_TRUE(Bridge);
        Typer = TTyperScript();
        Swaps.push_back(std::make_unique<TAliasSwap>(TScriptedTyper::StaticClass(), "MeltTyperAlgorithm"));
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("ForcedMeltGeno").get(),
                                                                "Kit Geno", "AnlsKitExperiment", {});
    }
    void TearDown() override {
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("ForcedMeltGeno", "Kit Geno");
        Swaps.clear();
        Keep.clear();
        while (!Experiments.empty()) Experiments.pop_back();
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    // 128 readings from 40 to 96 degrees (melt data range 41 to 95): even wells melt 2 degrees below odd ones.
    TKitExperiment* NewPlate(const std::vector<TWell>& wells, const TVec& T = Axis(40, 96, 128)) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        Experiments.push_back(root);
        const double mid = (T.front() + T.back()) / 2;
        std::vector<TVec> curves;
        for (std::size_t p = 0; p < wells.size(); ++p)
            curves.push_back(TnTest::MeltModel::Curve({{p % 2 ? mid + 1 : mid - 1, 0.8, 1.0}}, T, unsigned(p + 1), 0.0005));
        WriteMeltReadings(e, T, curves);
        for (std::size_t p = 0; p < wells.size(); ++p) SetWell(e, static_cast<std::int32_t>(p), wells[p]);
        return e;
    }
    static void SetWell(TKitExperiment* e, std::int32_t p, const TWell& well) {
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
    TMeltGenoAnalysis* Add(TKitExperiment* e, const std::string& classId = "Qual_Mut_Detection") {
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType(classId).get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass(classId).get(), setup.get());
        auto* analysis = ObjectOf<TMeltGenoAnalysis>(a);
        EXPECT_NE(analysis, nullptr);
        return analysis;
    }
    TMeltGenoAnalysis* Genotyping(const std::vector<TWell>& wells) { return Add(NewPlate(wells)); }
    TMeltGenoAnalysis* Genotyping(std::size_t count) { return Genotyping(std::vector<TWell>(count)); }
    static std::string ErrorOf(TMeltGenoAnalysis* a) {
        return a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : std::string("no error");
    }
    static std::vector<std::string> GroupNames(TMeltGenoAnalysis* a) { return Names(a->GetGroups().get()); }
    static std::string GroupOf(TMeltGenoAnalysis* a, std::int32_t i) { return a->GetSample(i)->GetGroupName(); }
    bool Calculated(TMeltGenoAnalysis* a) {
        a->Calculate(false);
        return a->GetCalculationState() == csCalculated;
    }
    std::vector<std::uint32_t> Reported() const {
        std::vector<std::uint32_t> r;
        for (const auto& report : Framework.Errors->Reports) r.push_back(report.ErrorNo);
        return r;
    }
    std::string Xml(Rtl::IInterface* object) {
        return BaseStore::uZDXML::ObjectToXMLString(Rtl::As<IEMRoot>(Intf<Rtl::IInterface>(object)).get(), false, true,
                                                    false, 0);
    }
    // A new object of the class id, read from the text into the experiment.
    template <class T> T* Load(const std::string& classId, const std::string& text, TKitExperiment* e, IEMRoot* owner = nullptr) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject(classId, owner, "");
        Keep.push_back(root);
        BaseStore::uZDXML::XMLStringToObject(text, root.get(), e, true, false, true);
        return ObjectOf<T>(root);
    }
    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Experiments;
    std::vector<Intf<IEMRoot>> Keep;
    std::vector<std::unique_ptr<TAliasSwap>> Swaps;
};

// ---- Settings and groups

TEST_F(MeltGenoAnalysisTest, ANewAnalysisTakesTheMeltRangeAndResetMovesOneDegreeInside) {
    TMeltGenoAnalysis* a = Genotyping(4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetClassVersion(), 9);
    EXPECT_EQ(a->GetMinMeltTemp(), 41);
    EXPECT_EQ(a->GetMaxMeltTemp(), 95);
    EXPECT_EQ(a->GetMinTemp(), 41);
    EXPECT_EQ(a->GetMaxTemp(), 95);
    EXPECT_EQ(a->GetScoreThreshold(), 0.7);
    EXPECT_EQ(a->GetResThreshold(), 0.1);
    EXPECT_EQ(a->GetSensitivity(), gsNormal);
    EXPECT_EQ(GroupNames(a), Joined(Numbered(1, 6), {"Unknown", "Negative"}));
    EXPECT_FALSE(a->IsValidPolicy(static_cast<IMeltGenoAnalysis*>(a)));
    a->SetAlgoOptimizeMeltTemp(false);
    a->ResetSettings();
    EXPECT_EQ(a->GetMinTemp(), 42);
    EXPECT_EQ(a->GetMaxTemp(), 94);
    EXPECT_TRUE(a->GetAlgoOptimizeMeltTemp());
    // A clear restores the thresholds and the sensitivity and keeps the window.
    a->SetSensitivity(gsHigh);
    a->SetResThreshold(0.3);
    a->Clear(false, false);
    EXPECT_EQ(a->GetResThreshold(), 0.1);
    EXPECT_EQ(a->GetSensitivity(), gsNormal);
    EXPECT_EQ(a->GetMinTemp(), 42);
}

TEST_F(MeltGenoAnalysisTest, TheWindowIsClampedKeepsThreeDegreesAndAnUnchangedEndKeepsTheFlag) {
    TMeltGenoAnalysis* a = Genotyping(2);
    a->SetMaxTemp(95);
    EXPECT_TRUE(a->GetAlgoOptimizeMeltTemp());
    ASSERT_TRUE(a->SetMaxTempImpl(92, false));
    TChangeCounter changes(a->AsEMRoot());
    a->SetMinTemp(90);
    EXPECT_EQ(a->GetMinTemp(), 90);
    EXPECT_EQ(a->GetMaxTemp(), 93);
    EXPECT_FALSE(a->GetAlgoOptimizeMeltTemp());
    EXPECT_EQ(changes.Count("MaxTemp"), 1);
    EXPECT_EQ(changes.Count("MinTemp"), 1);
    a->SetMinTemp(94);
    EXPECT_EQ(a->GetMinTemp(), 92);
    EXPECT_EQ(a->GetMaxTemp(), 95);
    a->SetMaxTemp(10);
    EXPECT_EQ(a->GetMaxTemp(), 44);
    EXPECT_EQ(a->GetMinTemp(), 41);
    // The unclamped forms refuse what the melt data cannot hold.
    EXPECT_FALSE(a->SetMinTempImpl(40, true));
    EXPECT_FALSE(a->SetMinTempImpl(93, true));
    EXPECT_FALSE(a->SetMaxTempImpl(96, true));
    EXPECT_FALSE(a->SetMaxTempImpl(43, true));
    EXPECT_EQ(a->GetMinTemp(), 41);
    EXPECT_EQ(a->GetMaxTemp(), 44);
}

TEST_F(MeltGenoAnalysisTest, ThresholdsAreClampedAndTheResolutionStaysBelowTheScore) {
    TMeltGenoAnalysis* a = Genotyping(2);
    const std::string text = "Resolution threshold must be lower than the score threshold.";
    EXPECT_EQ(NumberOf([&] { a->SetResThreshold(0.7); }), 7053);
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { a->SetResThreshold(0.7); }), text);
    EXPECT_EQ(NumberOf([&] { a->SetScoreThreshold(0.1); }), 7054);
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { a->SetScoreThreshold(0.1); }), text);
    TChangeCounter changes(a->AsEMRoot());
    a->SetScoreThreshold(1.5);
    EXPECT_EQ(a->GetScoreThreshold(), 1.0);
    a->SetResThreshold(-2);
    EXPECT_EQ(a->GetResThreshold(), 0.0);
    a->SetResThreshold(0.0);
    EXPECT_EQ(changes.Count("ScoreThreshold"), 1);
    EXPECT_EQ(changes.Count("ResThreshold"), 1);
}

TEST_F(MeltGenoAnalysisTest, ResetSettingsOrdersTheThresholdsSoNeitherStepRaises) {
    struct TCase {
        double Score, Res;
        bool ScoreFirst;
    };
    for (const TCase& c : {TCase{0.05, 0.02, true}, TCase{0.1, 0.05, true}, TCase{0.3, 0.2, false}}) {
        TMeltGenoAnalysis* a = Genotyping(2);
        if (c.Res < a->GetResThreshold()) a->SetResThreshold(c.Res);
        a->SetScoreThreshold(c.Score);
        a->SetResThreshold(c.Res);
        TChangeCounter changes(a->AsEMRoot());
        EXPECT_NO_THROW(a->ResetSettings()) << c.Score;
        EXPECT_EQ(a->GetScoreThreshold(), 0.7);
        EXPECT_EQ(a->GetResThreshold(), 0.1);
        const auto score = std::find(changes.Names.begin(), changes.Names.end(), "ScoreThreshold");
        const auto res = std::find(changes.Names.begin(), changes.Names.end(), "ResThreshold");
        ASSERT_NE(score, changes.Names.end());
        EXPECT_EQ(score < res, c.ScoreFirst) << c.Score;
    }
}

TEST_F(MeltGenoAnalysisTest, HighSensitivityGivesNineNumberedGroupsAndTheInformationNamesTheStandard) {
    TMeltGenoAnalysis* a = Genotyping(2);
    TChangeCounter changes(a->AsEMRoot());
    a->SetSensitivity(gsHigh);
    EXPECT_EQ(GroupNames(a), Joined(Numbered(1, 9), {"Unknown", "Negative"}));
    EXPECT_EQ(changes.Count("Sensitivity"), 1);
    a->SetSensitivity(gsNormal);
    EXPECT_EQ(GroupNames(a), Joined(Numbered(1, 6), {"Unknown", "Negative"}));
    const std::string base = a->TGroupingAnalysis::GetInformation();
    a->SetStandardMode(smAutoGroup);
    EXPECT_EQ(a->GetInformation(), base + ", Standard: Auto Group");
    a->SetStandardMode(smUseInternal);
    EXPECT_EQ(a->GetInformation(), base + ", Standard: In-run");
    Rtl::As<IEMNamedObject>(a->GetStandard())->SetName("Std 7");
    a->SetStandardMode(smUseExternal);
    EXPECT_EQ(a->GetInformation(), base + ", Standard: Std 7");
    a->SetStandardMode(smNotSet);
    EXPECT_EQ(a->GetInformation(), base + ", Standard: ");
    EXPECT_EQ(Rtl::As<IAnalysisFilterControllerSource>(Intf<Rtl::IInterface>(static_cast<IMeltGenoAnalysis*>(a)))
                  ->GetItems(0)
                  ->GetDescription(),
              "Melt Curve Genotyping results");
}

// ---- The calculation

TEST_F(MeltGenoAnalysisTest, AutoGroupingPutsNumberedGroupsUnknownAndNegativeAndKeepsTheChosenStandards) {
    TMeltGenoAnalysis* a = Genotyping(5);
    a->Prepare();
    Typer.Answers = {{{3, 0, -3, 5, -7}, {2}, 61.4, 88.6}};
    ASSERT_TRUE(Calculated(a)) << ErrorOf(a);
    EXPECT_EQ(a->GetStandardMode(), smAutoGroup);
    EXPECT_EQ(Typer.Columns, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(GroupNames(a), Joined(Numbered(1, 6), {"Unknown", "Negative"}));
    EXPECT_EQ(GroupOf(a, 0), "3");
    EXPECT_EQ(GroupOf(a, 1), "Unknown");
    EXPECT_EQ(GroupOf(a, 2), "Negative");
    EXPECT_EQ(GroupOf(a, 3), "5");
    EXPECT_EQ(GroupOf(a, 4), "Unknown");
    EXPECT_EQ(a->GetSample(0)->GetScore(), 0.9);
    EXPECT_FALSE(a->GetSample(0)->GetIsStandard());
    EXPECT_TRUE(a->GetSample(1)->GetIsStandard());
    EXPECT_FALSE(ObjectOf<TGenotypeSample>(a->GetSample(1))->GetSmoothedMeltingCurve().empty());
    // The window the algorithm used comes back in whole degrees inside it.
    EXPECT_EQ(a->GetMaxTemp(), 88);
    EXPECT_EQ(a->GetMinTemp(), 62);
    // The run's own standard holds the chosen sample.
    ASSERT_EQ(Rtl::As<IStandard>(a->GetStandard())->GetSampleCount(), 1);
    EXPECT_EQ(Rtl::As<IStandard>(a->GetStandard())->GetSample(0)->GetPosition(), 1);
}

TEST_F(MeltGenoAnalysisTest, InRunStandardsNameTheirGroupsByGenotypeInTheOrderTheAlgorithmChoseThem) {
    TMeltGenoAnalysis* a = Genotyping({{mstMeltStd, "A"}, {mstMeltStd, "B"}, {}, {}, {}});
    a->Prepare();
    EXPECT_EQ(a->GetStandardMode(), smUseInternal);
    Typer.Answers = {{{2, 1}, {1, 2}}, {{2, 1, 2, 1, 5}, {1, 2}}};
    ASSERT_TRUE(Calculated(a)) << ErrorOf(a);
    // The first pass sees the two standards; the second all five, with the two standards as standards.
    EXPECT_EQ(Typer.Columns, (std::vector<std::int32_t>{2, 5}));
    EXPECT_EQ(Typer.StandardCounts, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(GroupNames(a), Joined({"A", "B"}, Joined(Numbered(3, 6), {"Unknown", "Negative"})));
    const std::vector<std::string> expected{"A", "B", "A", "B", "5"};
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(GroupOf(a, i), expected[static_cast<std::size_t>(i)]) << i;
    EXPECT_TRUE(a->GetSample(0)->GetIsStandard());
    EXPECT_TRUE(a->GetSample(1)->GetIsStandard());
    EXPECT_EQ(Rtl::As<IStandard>(a->GetStandard())->GetSampleCount(), 2);
    // A change of a setting drops the run's standard.
    a->SetSensitivity(gsHigh);
    EXPECT_EQ(Rtl::As<IStandard>(a->GetStandard())->GetSampleCount(), 0);
}

TEST_F(MeltGenoAnalysisTest, ANegativeControlOutsideTheNegativeGroupFailsTheSecondPass) {
    TMeltGenoAnalysis* a = Genotyping({{mstMeltStd, "A"}, {mstNegControl, ""}, {}});
    a->Prepare();
    Typer.Answers = {{{1}, {1}}, {{1, 2, 1}, {1}}};
    EXPECT_FALSE(Calculated(a));
    EXPECT_EQ(a->GetCalculationState(), csError);
    EXPECT_NE(ErrorOf(a).find("Sample \"" + a->GetSample(1)->GetName() + "\" in position " +
                              a->GetSample(1)->GetPosAsStr() + " is a negative control not in the negative group."),
              std::string::npos)
        << ErrorOf(a);
    // In the negative group it passes.
    Typer.Answers = {{{1}, {1}}, {{1, -3, 1}, {1}}};
    a->InvalidateCalculation();
    EXPECT_TRUE(Calculated(a)) << ErrorOf(a);
    EXPECT_EQ(GroupOf(a, 1), "Negative");
}

// ---- Standards and controls before the calculation

TEST_F(MeltGenoAnalysisTest, InRunGenotypesAreCountedWithoutLetterCaseAgainstTheSensitivity) {
    auto standards = [](const std::vector<std::string>& genotypes) {
        std::vector<TWell> wells;
        for (const std::string& g : genotypes) wells.push_back({mstMeltStd, g});
        wells.push_back({});
        return wells;
    };
    const std::string tooMany = "Experiment has too many melt standards";
    TMeltGenoAnalysis* seven = Genotyping(standards({"A", "B", "C", "D", "E", "F", "G"}));
    seven->Prepare();
    ASSERT_EQ(seven->GetStandardMode(), smUseInternal);
    std::string reason;
    EXPECT_FALSE(seven->ReadyToCalculate(reason));
    EXPECT_EQ(reason, tooMany);
    seven->SetSensitivity(gsHigh);
    reason.clear();
    EXPECT_TRUE(seven->ReadyToCalculate(reason)) << reason;
    // "AA" and "aa" are one genotype: six in all.
    TMeltGenoAnalysis* six = Genotyping(standards({"AA", "B", "C", "D", "E", "F", "aa"}));
    six->Prepare();
    EXPECT_TRUE(six->ReadyToCalculate(reason)) << reason;
    // Past the check of readiness the calculation raises its own numbers.
    TMeltGenoAnalysis* forced = Add(NewPlate(standards({"A", "B", "C", "D", "E", "F", "G"})), "ForcedMeltGeno");
    forced->Prepare();
    EXPECT_FALSE(Calculated(forced));
    EXPECT_NE(ErrorOf(forced).find(tooMany), std::string::npos) << ErrorOf(forced);
    TMeltGenoAnalysis* ten = Add(NewPlate(standards({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"})), "ForcedMeltGeno");
    ten->Prepare();
    ten->SetSensitivity(gsHigh);
    EXPECT_FALSE(Calculated(ten));
    EXPECT_NE(ErrorOf(ten).find(tooMany), std::string::npos) << ErrorOf(ten);
    EXPECT_TRUE(Typer.Columns.empty());
}

TEST_F(MeltGenoAnalysisTest, StandardsAndControlsNeedTheirGenotypesInReadinessAndCalculation) {
    const std::vector<TWell> wells{{mstMeltStd, "A"}, {mstPosControl, "B"}, {}};
    TMeltGenoAnalysis* a = Genotyping(wells);
    a->Prepare();
    const std::string noMatch = "Sample \"" + a->GetSample(1)->GetName() + "\" in position " +
                                a->GetSample(1)->GetPosAsStr() + " is a positive control with no matching melt standard";
    std::string reason;
    EXPECT_FALSE(a->ReadyToCalculate(reason));
    EXPECT_EQ(reason, noMatch);
    TMeltGenoAnalysis* forced = Add(NewPlate(wells), "ForcedMeltGeno");
    forced->Prepare();
    EXPECT_FALSE(Calculated(forced));
    EXPECT_NE(ErrorOf(forced).find(noMatch), std::string::npos) << ErrorOf(forced);
    // A matching standard makes it ready; without any melt standard the in-run mode is not.
    SetWell(ObjectOf<TKitExperiment>(Experiments[0]), 1, {mstPosControl, "a"});
    reason.clear();
    EXPECT_TRUE(a->ReadyToCalculate(reason)) << reason;
    TMeltGenoAnalysis* none = Genotyping({{mstPosControl, "B"}, {}});
    none->Prepare();
    none->SetStandardMode(smUseInternal);
    EXPECT_FALSE(none->ReadyToCalculate(reason));
    EXPECT_EQ(reason, "There are no melt standards defined.  Switch to Auto-Group or define melt standards in the sample editor");
    // The external mode wants a standard with samples.
    none->SetStandardMode(smUseExternal);
    EXPECT_FALSE(none->ReadyToCalculate(reason));
    EXPECT_EQ(reason, "External Standard has no samples");
}

} // namespace MeltGenoAnalysisTests
