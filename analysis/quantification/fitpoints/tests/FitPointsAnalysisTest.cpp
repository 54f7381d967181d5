// The fit-points analysis loaded by a real service manager: the service's registrations and their undoing, the
// settings' clamps and tolerances, the background statistics (baseline adjustment, ZeroAdjust, display offset,
// noise band), the background offsets (7080, 7081), the range text, the streams of class versions 1, 3 and 5 and
// the template stream, equivalence, the template check and the noise-band warning.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/fitpoints/impFitPointsService.h"
#include "analysis/quantification/fitpoints/tests/FitPointsTestKit.h"
#include "foundation/framework/system/intSchema.h"
#include "persistence/uZDXML.h"
#include "platform/testsupport/Raises.h"

#include <cmath>

namespace FitPointsTests {

using namespace AnalysisKit;
using namespace QuantModel;

namespace {
std::string ReplacedOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}
// The value element of a key in a stream, e.g. name="StdDev" ... up to its closing tag.
std::string ElementOf(const std::string& xml, const std::string& key) {
    const std::size_t at = xml.find("name=\"" + key + "\"");
    if (at == std::string::npos) return {};
    const std::size_t open = xml.rfind('<', at), close = xml.find('>', xml.find("</", at));
    return xml.substr(open, close + 1 - open);
}
std::string WithValue(const std::string& xml, const std::string& key, const std::string& value) {
    const std::string element = ElementOf(xml, key);
    const std::size_t start = element.find('>') + 1, end = element.rfind("</");
    return ReplacedOnce(xml, element, element.substr(0, start) + value + element.substr(end));
}
} // namespace

class FitPointsAnalysisTest : public FitLibraryTest {
protected:
    void SetUp() override {
        FitLibraryTest::SetUp();
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Framework.Load("KORAL_FitPointsService"));
        Framework.Manager->AfterLoad();
    }
    void TearDown() override {
        Experiments.clear();
        FitLibraryTest::TearDown();
    }
    TKitExperiment* NewExperiment(std::int32_t samples, const std::function<double(std::int32_t, std::int32_t)>& fluor,
                                  std::int32_t cycles = 40) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Fit points run");
        auto* e = dynamic_cast<TKitExperiment*>(root->GetObject());
        // Cycle numbers count from 0, as the instruments' stores keep them.
        WriteKitAmplification(e, samples, cycles, 0, fluor, 0);
        e->Run()->Programs[0]->Cycles = cycles;
        Experiments.push_back(root);
        return e;
    }
    TFitPointsAnalysis* AddAnalysis(TKitExperiment* e) {
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType(TFitPointsService::AnalysisName).get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass(TFitPointsService::AnalysisName).get(), setup.get());
        return ObjectOf<TFitPointsAnalysis>(a);
    }
    static std::string XmlOf(TFitPointsAnalysis* a, TQblStreamOptions options = 0) {
        return BaseStore::uZDXML::ObjectToXMLString(static_cast<IFitPointsAnalysis*>(a), false, true, false, options);
    }
    static void Read(TFitPointsAnalysis* a, const std::string& xml) {
        BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IFitPointsAnalysis*>(a), nullptr, true, false, true);
    }
    // Sample 0 falls through its background (cycles 2 to 6 read 98 ... 94) down to 90 at cycle 10, then rises by
    // 10 a cycle; the other samples are that curve raised by 1000 s.
    static double Falling(std::int32_t s, std::int32_t a) {
        const double cycle = a + 1;
        return 1000.0 * s + (cycle <= 10 ? 100 - cycle : 90 + 10 * (cycle - 10));
    }
    std::vector<Intf<IEMRoot>> Experiments;
};

bool CategoryHolds(const std::string& group, const std::string& type) {
    Intf<IEMAnalysisGroupList> groups = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisGroups();
    const std::int32_t k = groups->IndexOfGroup(group);
    return k >= 0 && groups->GetGroups(k)->GetAnalysisTypes()->FindAnalysisType(type);
}

TEST_F(FitPointsAnalysisTest, TheServiceRegistersTheTypeAndItsClassesAndTakesThemBackAtUnloading) {
    Intf<IObjectClass> cls = Schema()->FindObjectClass("FitPointsAnalysis");
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->GetDescription(), "Abs Quant/Fit Points");
    EXPECT_EQ(cls->GetShortName(), "Abs Quant/Fit Pts");
    EXPECT_EQ(cls->GetCategory(), "Analysis");
    EXPECT_EQ(cls->GetNativeClass(), &TFitPointsAnalysis::StaticClass());
    Intf<IAnalysisType> type = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("FitPointsAnalysis");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->GetSetupInfoClass()->GetName(), "ProgramSetup");
    EXPECT_TRUE(CategoryHolds("Quantification Analysis", "FitPointsAnalysis"));
    Intf<IObjectClass> sample = Schema()->FindObjectClass("FitPointsSample");
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->GetDescription(), "Fit Points Sample");
    EXPECT_TRUE(intDUDuvModelSvc::ExpModelSchema()->GetSampleChannelProperties()->FindByName("Concentration"));
    // The methods read and write by their text forms.
    EXPECT_EQ(Rtl::GetEnumName(Rtl::TypeInfo<TNoisebandMethod>(), nbFluor), "nbFluor");
    std::string text;
    ASSERT_TRUE(Rtl::FindIntToIdent(Rtl::TypeInfo<TNoisebandMethod>())(nbStdDev, text));
    EXPECT_EQ(text, "STD Mult");
    ASSERT_TRUE(Rtl::FindIntToIdent(Rtl::TypeInfo<TThresholdMethod>())(tmManual, text));
    EXPECT_EQ(text, "Manual");
    std::int64_t value = -1;
    ASSERT_TRUE(Rtl::FindIdentToInt(Rtl::TypeInfo<TNoisebandMethod>())("Noiseband (Fluor)", value));
    EXPECT_EQ(value, nbFluor);

    ASSERT_TRUE(Framework.Unload("KORAL_FitPointsService"));
    EXPECT_FALSE(Schema()->FindObjectClass("FitPointsAnalysis"));
    EXPECT_FALSE(CategoryHolds("Quantification Analysis", "FitPointsAnalysis"));
    EXPECT_FALSE(intDUDuvModelSvc::ExpModelSchema()->GetSampleChannelProperties()->FindByName("Concentration"));
}

TEST_F(FitPointsAnalysisTest, TheHeaderSheetIsOneLineOfThirteenCaptions) {
    const std::string sheet = TFitPointsService::HeaderSheet();
    EXPECT_NE(sheet.find("<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/>"), std::string::npos);
    EXPECT_NE(sheet.find("<text>\"Analysis Name\"&#9;</text><text>Included&#9;</text><text>Position&#9;</text>"
                         "<text>\"SampleName\"&#9;</text>"),
              std::string::npos);
    EXPECT_NE(sheet.find("<text>CpState&#9;</text><text>CalcConcUncertain</text></xsl:template>"), std::string::npos);
    std::size_t captions = 0;
    for (std::size_t at = sheet.find("<text>"); at != std::string::npos; at = sheet.find("<text>", at + 1)) ++captions;
    EXPECT_EQ(captions, 13u);
}

TEST_F(FitPointsAnalysisTest, TheSettersClampAndIgnoreChangesWithinTheirTolerance) {
    TFitPointsAnalysis* a = AddAnalysis(NewExperiment(2, Falling));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetCycleCount(), 40);
    EXPECT_EQ(a->GetLastCycle(), 40);
    TChangeCounter changes(a->AsEMRoot());
    a->SetCalculatedForTest();
    a->SetNumFitPoints(2);
    EXPECT_EQ(changes.Count("NumFitPoints"), 0);
    EXPECT_TRUE(a->GetCalculated());
    for (auto [asked, stored] : std::vector<std::pair<int, int>>{{1, 2}, {11, 10}, {5, 5}, {10, 10}}) {
        a->SetNumFitPoints(asked);
        EXPECT_EQ(a->GetNumFitPoints(), stored) << asked;
    }
    EXPECT_FALSE(a->GetCalculated());

    // A threshold within 1e-4 of the current one changes nothing; a real change makes the method manual.
    const double threshold = a->GetThreshold();
    a->SetCalculatedForTest();
    a->SetThreshold(threshold + 0.9e-4);
    EXPECT_EQ(a->GetThreshold(), threshold);
    EXPECT_EQ(a->GetThresholdMethod(), tmAuto);
    EXPECT_TRUE(a->GetCalculated());
    a->SetThreshold(threshold + 1.1e-4);
    EXPECT_EQ(a->GetThreshold(), threshold + 1.1e-4);
    EXPECT_EQ(a->GetThresholdMethod(), tmManual);
    EXPECT_FALSE(a->GetCalculated());
    a->SetThreshold(std::numeric_limits<double>::infinity());
    EXPECT_EQ(a->GetThreshold(), 0);
    // Back to automatic: the threshold is the noise band (no standards).
    a->SetThresholdMethod(tmAuto);
    EXPECT_EQ(a->GetThreshold(), a->GetNoiseBand());

    // The noise band by hand makes the method "Fluor"; the multiplier follows it.
    const double band = a->GetNoiseBand();
    a->SetNoiseBand(band + 0.5e-4);
    EXPECT_EQ(a->GetNoisebandMethod(), nbAuto);
    a->SetNoiseBand(band + 2);
    EXPECT_EQ(a->GetNoisebandMethod(), nbFluor);
    EXPECT_NEAR(a->GetStdDevMultiplier(), (band + 2 - a->GetMinFluor() - a->GetZeroAdjust()) / a->GetStandardDeviation(),
                1e-9);
    a->SetShowFitPoints(true);
    EXPECT_EQ(changes.Count("ShowFitPoints"), 1);
}

TEST_F(FitPointsAnalysisTest, TheBackgroundStatisticsAdjustEachSampleAndLiftTheCurvesAboveZero) {
    TFitPointsAnalysis* a = AddAnalysis(NewExperiment(2, Falling));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetBackgroundRange(), "2-6");
    // Background 98..94 around its mean 96: the lowest adjusted value is 90 - 96 = -6, the highest of the raised
    // curve 1390 - 1096 = 294; +6 lifts them to 0 and 300, and the display offset is 10^(2 - 2) = 1.
    EXPECT_DOUBLE_EQ(a->GetZeroAdjust(), 6);
    EXPECT_DOUBLE_EQ(a->GetMinFluor(), 1);
    EXPECT_DOUBLE_EQ(a->GetMaxFluor(), 301);
    EXPECT_DOUBLE_EQ(a->GetFitPointsSample(0)->GetBaselineAdjustment(), 96 - 6 - 1);
    EXPECT_DOUBLE_EQ(a->GetFitPointsSample(1)->GetBaselineAdjustment(), 1096 - 6 - 1);
    // Ten values 2, 1, 0, -1, -2 twice: sample deviation sqrt(20 / 9).
    EXPECT_NEAR(a->GetStandardDeviation(), std::sqrt(20.0 / 9), 1e-12);
    EXPECT_EQ(a->GetNoisebandMethod(), nbAuto);
    EXPECT_EQ(a->GetStdDevMultiplier(), 12);
    EXPECT_NEAR(a->GetNoiseBand(), 12 * std::sqrt(20.0 / 9) + 1 + 6, 1e-12);
    // An excluded sample's background no longer counts: the deviation is that of five values.
    a->GetSampleList()->GetSample(1)->SetIsIncluded(false);
    EXPECT_NEAR(a->GetStandardDeviation(), std::sqrt(10.0 / 4), 1e-12);

    // A multiple of the deviation; then StdDev 0 with the band by hand keeps the multiplier.
    a->SetStdDevMultiplier(3);
    EXPECT_EQ(a->GetNoisebandMethod(), nbStdDev);
    EXPECT_NEAR(a->GetNoiseBand(), 3 * std::sqrt(10.0 / 4) + 7, 1e-12);
    a->SetStdDev(0);
    a->SetNoiseBand(50);
    EXPECT_EQ(a->GetNoisebandMethod(), nbFluor);
    EXPECT_EQ(a->GetStdDevMultiplier(), 3);
    EXPECT_EQ(XmlOf(a).find("INF"), std::string::npos);
    EXPECT_EQ(XmlOf(a).find("inf"), std::string::npos);
}

TEST_F(FitPointsAnalysisTest, ARunShorterThanTheMinimumRangeSettlesItsCycleRange) {
    // Eight cycles cannot hold the eleven-cycle minimum: each end moves the other once and the range stays.
    TFitPointsAnalysis* a = AddAnalysis(NewExperiment(1, Falling, 8));
    EXPECT_EQ(a->GetCycleCount(), 8);
    EXPECT_EQ(a->GetFirstCycle(), 1);
    EXPECT_EQ(a->GetLastCycle(), 11);
    a->SetFirstCycle(3);
    EXPECT_EQ(a->GetFirstCycle(), 1);
    a->SetLastCycle(5);
    EXPECT_EQ(a->GetLastCycle(), 11);
}

TEST_F(FitPointsAnalysisTest, OneBackgroundValueHasNoDeviation) {
    TFitPointsAnalysis* a = AddAnalysis(NewExperiment(1, Falling));
    a->SetBackgroundOffset(1, 2);
    a->GetSampleList()->GetSample(0)->SetIsIncluded(true);
    EXPECT_GT(a->GetStandardDeviation(), 0);
    // A stream whose background range is a single cycle: one value, deviation 0.
    // A stream whose background range is a single cycle and without statistics: they are computed on loading.
    Read(a, WithValue(WithValue(WithValue(XmlOf(a), "BackgroundStop", "1"), "BackgroundStart", "1"), "StdDev", "0"));
    ASSERT_EQ(a->GetBackgroundRange(), "2-2");
    EXPECT_EQ(a->GetStandardDeviation(), 0);
    EXPECT_EQ(a->GetFitPointsSample(0)->GetBaselineAdjustment(), 98 - a->GetZeroAdjust() - 1);
}

TEST_F(FitPointsAnalysisTest, TheNoiseBandOfTheAutomaticMethodIsTwelveDeviationsAboveTheLowestFluorescence) {
    TFitPointsAnalysis* a = AddAnalysis(NewExperiment(1, Falling));
    // StdDev 0.5, MinFluor 0.2, ZeroAdjust 0 as stored statistics; the stored LastCycle keeps them.
    std::string xml = XmlOf(a);
    for (auto [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"StdDev", "0.5"}, {"MinFluor", "0.2"}, {"MaxFluor", "10"}, {"ZeroAdjust", "0"}, {"NoisebandMethod", "2"}})
        xml = WithValue(xml, key, value);
    Read(a, xml);
    ASSERT_EQ(a->GetStandardDeviation(), 0.5);
    ASSERT_EQ(a->GetNoisebandMethod(), nbStdDev);
    a->SetNoisebandMethod(nbAuto);
    EXPECT_DOUBLE_EQ(a->GetNoiseBand(), 6.2);
    EXPECT_EQ(a->GetStdDevMultiplier(), 12);
}

TEST_F(FitPointsAnalysisTest, TheBackgroundOffsetsRefuseAnEmptyRange) {
    TFitPointsAnalysis* a = AddAnalysis(NewExperiment(1, Falling));
    EXPECT_EQ(ErrorNoOf([&] { a->SetBackgroundOffset(5, 5); }), 7080);
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { a->SetBackgroundOffset(6, 5); }),
              "BackgroundOffsetStart must be < BackgroundOffsetStop");
    // Past the last cycle: stop clamps to LastCycle - FirstCycle - 1 = 38, and a start there leaves nothing.
    EXPECT_EQ(a->MaxBackgroundOffset(), 38);
    a->SetBackgroundOffset(3, 45);
    EXPECT_EQ(a->GetBackgroundOffsetStart(), 3);
    EXPECT_EQ(a->GetBackgroundOffsetStop(), 38);
    // The single setters clamp to each other.
    a->SetBackgroundOffsetStart(40);
    EXPECT_EQ(a->GetBackgroundOffsetStart(), 37);
    a->SetBackgroundOffsetStop(2);
    EXPECT_EQ(a->GetBackgroundOffsetStop(), 38);
    a->SetBackgroundOffset(1, 5);
    EXPECT_EQ(a->GetBackgroundRange(), "2-6");
    EXPECT_EQ(a->GetMinimumCycleRange(), 11);
    // The cycle range keeps at least eleven cycles.
    a->SetFirstCycle(35);
    EXPECT_EQ(a->GetFirstCycle(), 29);
    a->SetLastCycle(3);
    EXPECT_EQ(a->GetFirstCycle(), 1);
    EXPECT_EQ(a->GetLastCycle(), 12);
    // A run of one cycle leaves the last cycle unknown: no background range fits.
    TFitPointsAnalysis* shortRun = AddAnalysis(NewExperiment(1, Falling, 1));
    ASSERT_EQ(shortRun->GetLastCycle(), -1);
    EXPECT_EQ(ErrorNoOf([&] { shortRun->SetBackgroundOffset(1, 5); }), 7081);
    EXPECT_EQ(shortRun->GetBackgroundOffsetStop(), 5);
}

TEST_F(FitPointsAnalysisTest, OlderStreamsAreMendedAndRecomputed) {
    TFitPointsAnalysis* a = AddAnalysis(NewExperiment(1, Falling));
    const double deviation = a->GetStandardDeviation();
    const std::string xml = XmlOf(a);
    ASSERT_NE(xml.find("version=\"5\""), std::string::npos);
    // Version 1 with a noise band and threshold of 0 and an empty background range.
    std::string v1 = WithValue(WithValue(xml, "Noiseband", "0"), "Threshold", "0");
    v1 = WithValue(WithValue(v1, "BackgroundStart", "4"), "BackgroundStop", "4");
    v1 = WithValue(WithValue(v1, "ThresholdMethod", "1"), "NoisebandMethod", "1");
    TFitPointsAnalysis* old = AddAnalysis(NewExperiment(1, Falling));
    Read(old, ReplacedOnce(v1, "version=\"5\"", "version=\"1\""));
    EXPECT_EQ(old->GetNoiseBand(), 1.0);
    EXPECT_EQ(old->GetThreshold(), 1.0);
    EXPECT_EQ(old->GetBackgroundOffsetStop(), 5);
    // Version 3 with ZeroAdjust 0: the statistics are computed again; with ZeroAdjust set they stay.
    const std::string v3 = ReplacedOnce(WithValue(xml, "StdDev", "0.25"), "version=\"5\"", "version=\"3\"");
    TFitPointsAnalysis* three = AddAnalysis(NewExperiment(1, Falling));
    Read(three, WithValue(v3, "ZeroAdjust", "0"));
    EXPECT_DOUBLE_EQ(three->GetStandardDeviation(), deviation);
    Read(three, WithValue(v3, "ZeroAdjust", "6"));
    EXPECT_EQ(three->GetStandardDeviation(), 0.25);
    Read(three, ReplacedOnce(WithValue(xml, "StdDev", "0.25"), "version=\"5\"", "version=\"4\""));
    EXPECT_EQ(three->GetStandardDeviation(), 0.25);
}

TEST_F(FitPointsAnalysisTest, StreamsCarryTheSettingsAndTemplatesNoStatistics) {
    TKitExperiment* e = NewExperiment(2, Falling);
    TFitPointsAnalysis* a = AddAnalysis(e);
    a->SetNumFitPoints(4);
    a->SetFirstCycle(2);
    a->SetBackgroundOffset(2, 7);
    a->SetThreshold(30);
    a->SetShowFitPoints(true);
    const std::string xml = XmlOf(a);
    TFitPointsAnalysis* back = AddAnalysis(e);
    Read(back, xml);
    EXPECT_TRUE(back->EquivalentTo(Rtl::As<IIntfPersistent>(Intf<IFitPointsAnalysis>(a)).get()));
    EXPECT_EQ(back->GetNumFitPoints(), 4);
    EXPECT_EQ(back->GetBackgroundRange(), "4-9");
    EXPECT_EQ(back->GetThresholdMethod(), tmManual);
    EXPECT_TRUE(back->GetShowFitPoints());
    EXPECT_DOUBLE_EQ(back->GetZeroAdjust(), a->GetZeroAdjust());
    back->SetNumFitPoints(5);
    EXPECT_FALSE(back->EquivalentTo(Rtl::As<IIntfPersistent>(Intf<IFitPointsAnalysis>(a)).get()));

    const std::string tpl = XmlOf(a, 16);
    // A template stream names no keys: after the base's last key (ExtStdRqAnchor, behind the statistics method)
    // come the ten settings and not the five statistics.
    auto keysAfterStatMethod = [](const std::string& text, const std::string& method) {
        const std::size_t from = text.find(method), to = text.find("</obj>", from);
        std::size_t props = 0;
        for (std::size_t at = text.find("<prop", from); at < to; at = text.find("<prop", at + 1)) ++props;
        return props;
    };
    EXPECT_EQ(keysAfterStatMethod(xml, "name=\"StatMethod\""), 1u + 15u);
    EXPECT_EQ(keysAfterStatMethod(tpl, ">qsMean<"), 1u + 10u);
}

TEST_F(FitPointsAnalysisTest, ABackgroundBeyondTheDataIsReportedSilentlyAndTheRestCounts) {
    TFitPointsAnalysis* a = AddAnalysis(NewExperiment(1, Falling));
    Framework.Errors->Reports.clear();
    // A stored background of cycles 37 to 43 over 40 cycles, without statistics: recomputed on loading.
    Read(a, WithValue(WithValue(WithValue(XmlOf(a), "BackgroundStart", "36"), "BackgroundStop", "42"), "StdDev", "0"));
    ASSERT_EQ(a->GetBackgroundRange(), "37-43");
    std::size_t silent = 0;
    for (const auto& report : Framework.Errors->Reports) {
        if (report.ErrorNo != 7219) continue;
        ++silent;
        EXPECT_EQ(report.Severity, NelkoES_Info);
        EXPECT_EQ(report.Message, "tried to get the fluoresence for an acquisition index not in the acquisition "
                                  "table.DoCalculateStdDev TFitPointsAnalysis");
    }
    EXPECT_EQ(silent, 3u);
    // The four cycles there (37 .. 40 read 360 .. 390 around their mean 375): deviation of 15, 5, -5, -15.
    EXPECT_NEAR(a->GetStandardDeviation(), std::sqrt(500.0 / 3), 1e-9);
}

TEST_F(FitPointsAnalysisTest, TheDiagnosticDumpListsTheSettingsAndTheSamples) {
    TFitPointsAnalysis* a = AddAnalysis(NewExperiment(2, Falling, 12));
    a->SetThreshold(30);
    Rtl::TStringList settings, samples;
    a->DataForTesting(&settings, &samples);
    ASSERT_EQ(settings.Count(), 2);
    EXPECT_EQ(settings.Strings(0), "First Cycle  Last Cycle  BackgroundStart  BackgroundStop  CycleCount  Threshold  "
                                   "Noiseband  StdDevMult  ThresholdAuto");
    char expected[128];
    std::snprintf(expected, sizeof expected, "1 12 2 6 12 30 %.4g 12  1", a->GetNoiseBand());
    EXPECT_EQ(settings.Strings(1), expected);
    ASSERT_EQ(samples.Count(), 3);
    EXPECT_EQ(samples.Strings(0).rfind("SamplePos    Cycle01    Cycle02 ", 0), 0u) << samples.Strings(0);
    EXPECT_NE(samples.Strings(0).find(" FP1  Cycle      Fluor     FP2  Cycle      Fluor        Cp  Std  Included"),
              std::string::npos)
        << samples.Strings(0);
    EXPECT_EQ(samples.Strings(1).rfind("0            99.0000 98.0000 ", 0), 0u) << samples.Strings(1);
}

TEST_F(FitPointsAnalysisTest, ATemplateWithAnEmptyBackgroundCannotBeApplied) {
    TKitExperiment* e = NewExperiment(1, Falling);
    TFitPointsAnalysis* a = AddAnalysis(e);
    TFitPointsAnalysis* source = AddAnalysis(e);
    auto templateOf = [&](TFitPointsAnalysis* from) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Template", nullptr, "Tpl");
        Experiments.push_back(root);
        Intf<IEMTemplate> tpl = Rtl::As<IEMTemplate>(root);
        tpl->ExtractFrom(from->AsEMRoot(), "Kit");
        return tpl;
    };
    Rtl::TStringList reasons;
    EXPECT_TRUE(a->CanApplyTemplate(templateOf(source).get(), &reasons));
    Read(source, WithValue(WithValue(XmlOf(source), "BackgroundStart", "5"), "BackgroundStop", "5"));
    ASSERT_EQ(source->GetBackgroundOffsetStart(), 5);
    EXPECT_FALSE(a->CanApplyTemplate(templateOf(source).get(), &reasons));
    ASSERT_EQ(reasons.Count(), 1);
    EXPECT_EQ(reasons.Strings(0), "BackgroundOffsetStart is >= BackgroundOffsetStop");
}

TEST_F(FitPointsAnalysisTest, TheSamplesKeepTheirFitPointsAndBackground) {
    TFitPointsAnalysis* a = AddAnalysis(NewExperiment(1, Falling));
    Intf<IFitPointsSample> sample = a->GetFitPointsSample(0);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(sample.get(), false, true, false, 0);
    ASSERT_NE(ElementOf(xml, "BaselineAdjust"), "");
    ASSERT_NE(ElementOf(xml, "FitPoints"), "");
    Intf<IFitPointsSample> copy = Rtl::As<IFitPointsSample>(intDUDuvModelSvc::ExpModel()->CreateObject("FitPointsSample", nullptr, ""));
    BaseStore::uZDXML::XMLStringToObject(xml, copy.get(), nullptr, true, false, true);
    EXPECT_DOUBLE_EQ(copy->GetBaselineAdjustment(), sample->GetBaselineAdjustment());
    EXPECT_EQ(copy->GetFitPoints().Length(), 0);
    // In an analysis of the same run: equivalent until the background differs by more than the tolerance.
    TFitPointsAnalysis* twin = AddAnalysis(NewExperiment(1, Falling));
    Intf<IFitPointsSample> other = twin->GetFitPointsSample(0);
    EXPECT_TRUE(Rtl::As<IIntfPersistent>(other)->EquivalentTo(Rtl::As<IIntfPersistent>(sample).get()));
    other->SetBaselineAdjustment(sample->GetBaselineAdjustment() + 0.05);
    EXPECT_TRUE(Rtl::As<IIntfPersistent>(other)->EquivalentTo(Rtl::As<IIntfPersistent>(sample).get()));
    other->SetBaselineAdjustment(sample->GetBaselineAdjustment() + 1);
    EXPECT_FALSE(Rtl::As<IIntfPersistent>(other)->EquivalentTo(Rtl::As<IIntfPersistent>(sample).get()));
}

} // namespace FitPointsTests

namespace FitPointsTests {

// Gathers the noise-band warnings: the positions they name and whether they arrived on the main thread.
class FitPointsWarningTest : public FitPointsAnalysisTest {
protected:
    void SetUp() override {
        FitPointsAnalysisTest::SetUp();
        Nelko()->GetPublisher()->Subscribe("FitPoints", "NoiseBandFluor", Handler());
    }
    void TearDown() override {
        Nelko()->GetPublisher()->Unsubscribe("FitPoints", "NoiseBandFluor", Handler());
        FitPointsAnalysisTest::TearDown();
    }
    TArticleHandler Handler() { return TArticleHandler::Bind<&FitPointsWarningTest::OnWarning>(this); }
    void OnWarning(IPubArticle* article) {
        Intf<IBackFluorNoisebandWarningArticle> w = Rtl::Supports<IBackFluorNoisebandWarningArticle>(article);
        ASSERT_TRUE(w);
        OnMain.push_back(Core::isMainThread());
        Analyses.push_back(w->GetAnalysis());
        std::vector<std::int32_t> positions;
        Intf<IEMList> list = Rtl::As<IEMList>(w->GetSampleList());
        for (std::int32_t i = 0; i < list->GetCount(); ++i)
            positions.push_back(w->GetSampleList()->GetSample(i)->GetPosition());
        Positions.push_back(positions);
    }
    std::vector<bool> OnMain;
    std::vector<Intf<IFitPointsAnalysis>> Analyses;
    std::vector<std::vector<std::int32_t>> Positions;
};

TEST_F(FitPointsWarningTest, BackgroundAboveTheNoiseBandIsAnnouncedOnTheMainThreadAndTheCalculationGoesOn) {
    // Sample 1's background is flat, so only sample 0's background (9 .. 5 above its adjustment) can reach a band.
    TFitPointsAnalysis* a = AddAnalysis(NewExperiment(3, [](std::int32_t s, std::int32_t c) {
        return s == 1 ? (c < 10 ? 200.0 : 200.0 + 10 * (c - 9)) : Falling(s == 2 ? 1 : 0, c);
    }));
    // The automatic band lies above every background: no warning.
    a->Calculate(false);
    ASSERT_TRUE(a->GetCalculated());
    EXPECT_TRUE(Positions.empty());
    // The check starts at the cycle value (counted from 0) of the background start, 2: sample 0 reads 97 there, 8
    // above its adjustment of 89, and sample 1 stays 7 above its own. A band of 7 is reached by samples 0 and 2.
    a->SetNoiseBand(7);
    a->Calculate(false);
    EXPECT_TRUE(a->GetCalculated());
    ASSERT_EQ(Positions.size(), 1u);
    EXPECT_EQ(Positions[0], (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(Analyses[0].get(), static_cast<IFitPointsAnalysis*>(a));
    EXPECT_TRUE(OnMain[0]);
    // On the calculation thread: handed to the main thread, which is waiting for the calculation.
    a->SetUseBackgroundCalculation(true);
    a->InvalidateCalculation();
    a->Calculate(false);
    a->WaitForCalculation(true);
    EXPECT_TRUE(a->GetCalculated());
    ASSERT_EQ(Positions.size(), 2u);
    EXPECT_EQ(Positions[1], (std::vector<std::int32_t>{0, 2}));
    EXPECT_TRUE(OnMain[1]);
}

} // namespace FitPointsTests
