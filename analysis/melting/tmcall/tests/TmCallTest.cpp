// The "Tm Calling" analysis: its settings and their announcements, the stream of every stored version, the
// samples' per-peak arrays, the filter controller and socket information; the manual Tm calculator on an
// editing algorithm of the test's own (what it is given, the checks of its answer) and, with the real melt
// libraries, the analysis calculated and edited by hand; the service's registrations.

#include "analysis/melting/tmcall/DLLTmEditingAlgorithm.h"
#include "analysis/melting/tmcall/impTMCalculator.h"
#include "analysis/melting/tmcall/impZDMeltPeakService.h"
#include "analysis/melting/tmcall/intTmEditingAlgorithm.h"
#include "analysis/melting/tmcall/testsupport/TmCallKit.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/intMatLabService.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace TmCallTests {

using namespace MeltModel;
using namespace TmCallModel;

// Replaces the first occurrence and hands the text back unchanged when the key is absent. A missed
// key would therefore leave a stream test running on unaltered XML, which is why the callers
// assert beforehand that their key is in the text.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// ---- The fixture: the model service and the Tm-calling service loaded, the matrix bridge as a package.

class TmCallTest : public ::testing::Test {
protected:
    // The main thread is named before the services load. A failed ASSERT in SetUp makes gtest skip
    // the test body, so the tests can rely on a loaded framework and bridge.
    void SetUp() override {
        Core::setMainThread();
        ASSERT_TRUE(LoadTmCallFramework(Framework, Bridge));
        // The script of the test's editing algorithm is shared state outside the fixture. Starting
        // from a fresh one keeps answers, run counts and error texts of one test out of the next.
        Edit = TEditScript();
    }
    // gtest destroys the fixture's members after TearDown. Swaps and experiments are emptied here
    // by hand because they would otherwise outlive the bridge that the last line releases.
    void TearDown() override {
        Swaps.clear();
        // Last made first: objects loaded into an experiment go before it.
        while (!Experiments.empty()) Experiments.pop_back();
        ReleaseMathBridge(Bridge);
    }
    // Builds an experiment with melt readings for the given number of wells. The reference pushed
    // into Experiments owns it, so the raw pointer handed back holds until TearDown.
    TKitExperiment* NewPlate(std::size_t wells) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        Experiments.push_back(root);
        const std::vector<double> T = MeltAxis();
        WriteMeltReadings(e, T, ModelCurves(wells, T));
        return e;
    }
    // Puts a Tm Calling analysis on a new plate and calculates it. The checks are EXPECTs because
    // gtest's ASSERT macros need a function returning void; the first entry of the error list is
    // printed when the state is wrong.
    TEMMeltPeakAnalysis* Calculated(std::size_t wells) {
        TEMMeltPeakAnalysis* a = AddTmCalling(NewPlate(wells));
        EXPECT_NE(a, nullptr);
        a->Calculate(false);
        EXPECT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
        return a;
    }
    // From here to TearDown the alias "TmEditingAlgorithm" stands for the test's own class, whose
    // answers come from Edit. The tests call it before the first refit; those that leave it out
    // refit with the real library.
    void UseTestEditing() {
        Swaps.push_back(std::make_unique<TAliasSwap>(TTestEditing::StaticClass(), "TmEditingAlgorithm"));
    }
    // The first error, or a stand-by text for an empty list, so that a failure message can be
    // built without reading entry 0 of nothing.
    static std::string ErrorOf(TEMMeltPeakAnalysis* a) {
        return a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : std::string("no error");
    }
    // Declared first and so destroyed last: the other members hold objects that come from the
    // loaded services.
    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
    // Holds plates as well as analyses loaded from XML, in the order they were made. The stream
    // test uses front() as the experiment of its loads, so the plate has to go in before them.
    std::vector<Intf<IEMRoot>> Experiments;
    std::vector<std::unique_ptr<TAliasSwap>> Swaps;
};

// ---- Settings

TEST_F(TmCallTest, ANewAnalysisShowsTmsAndHidesShouldersAndAfterClearShowsEveryPeak) {
    TEMMeltPeakAnalysis* a = AddTmCalling(NewPlate(4));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetFilterMethod(), mfNoShoulders);
    EXPECT_FALSE(a->GetShowShoulders());
    EXPECT_TRUE(a->GetDisplayPeakTemp());
    // The three flags are joined by "or", so one of them being on is enough to fail the line.
    EXPECT_FALSE(a->GetDisplayPeakArea() || a->GetDisplayPeakHeight() || a->GetDisplayPeakWidth());
    EXPECT_EQ(a->GetAnalysisMethod(), mamAutomatic);
    EXPECT_EQ(a->GetClassVersion(), 8);
    EXPECT_EQ(a->GetSampleClass(), "MeltPeakSample");
    EXPECT_FALSE(a->IncludeInvalidatesCalc());
    // Both values start as the opposite of what is expected, so the check shows that the call
    // writes them and does not merely leave them alone.
    bool compatible = true;
    std::string text = "x";
    a->GetMacroReportCompatibility(compatible, text);
    EXPECT_FALSE(compatible);
    EXPECT_EQ(text, "");
    a->SetAnalysisMethod(mamManual);
    a->GetMacroReportCompatibility(compatible, text);
    EXPECT_TRUE(compatible);
    EXPECT_EQ(text, "* Edit manual Tm values");
    // Gives Clear something to reset: with a relative method the threshold is the value itself, 40
    // here. Clear then ends at mfNone and not at the mfNoShoulders a new analysis starts with.
    a->SetFilterMethod(mfRelativeArea);
    a->SetAreaFilter(40);
    ASSERT_EQ(a->GetCalculatedFilter(), 40.0);
    a->Clear(true, false);
    EXPECT_EQ(a->GetFilterMethod(), mfNone);
    EXPECT_TRUE(a->GetShowShoulders());
    EXPECT_EQ(a->GetCalculatedFilter(), 0.0);
    EXPECT_EQ(a->GetMaxAmountSum(), 0.0);
    EXPECT_EQ(a->GetMaxHeight(), 0.0);
    // The policy and filter sources.
    EXPECT_TRUE(a->IsValidPolicy(static_cast<IEMMeltPeakAnalysis*>(a)));
    // An object of the same analysis that is not the policy itself, its sample list, is turned
    // down.
    EXPECT_FALSE(a->IsValidPolicy(a->GetSampleList().get()));
    EXPECT_EQ(a->GetCount(), 1);
    // The index is not used to choose: 0 and 5 give the same controller although the count is 1.
    EXPECT_EQ(a->GetItems(0).get(), a->GetItems(5).get());
    EXPECT_EQ(a->GetItems(0)->GetDescription(), "Tm results");
    // Pointer equality: asking the analysis for the interface gives the very list its getter
    // gives, not a second one.
    EXPECT_EQ(Rtl::Supports<IAnlsSocketInfoList>(static_cast<IEMMeltPeakAnalysis*>(a)).get(),
              a->GetSocketInfoList().get());
}

// Runs on a calculated analysis, since a setting that wrongly dropped the results would go
// unnoticed on one that had none.
TEST_F(TmCallTest, EachSettingIsAnnouncedByItsNameOnlyWhenItChangesAndKeepsTheCalculation) {
    TEMMeltPeakAnalysis* a = Calculated(3);
    TChangeCounter changes(a->AsEMRoot());
    // Set(false) stands for the value a new analysis has and Set(true) for the other one.
    // DispPkTemp is therefore inverted, because it starts switched on.
    struct TCase {
        const char* Name;
        std::function<void(bool)> Set;
    };
    // FilterMethod comes last on purpose: the loop leaves it at mfNone, and the shoulder check
    // after the loop reads that state.
    const TCase cases[] = {
        {"AnalysisMethod", [&](bool on) { a->SetAnalysisMethod(on ? mamManual : mamAutomatic); }},
        {"DispPkArea", [&](bool on) { a->SetDisplayPeakArea(on); }},
        {"DispPkHeight", [&](bool on) { a->SetDisplayPeakHeight(on); }},
        {"DispPkTemp", [&](bool on) { a->SetDisplayPeakTemp(!on); }},
        {"DispPkWidth", [&](bool on) { a->SetDisplayPeakWidth(on); }},
        {"FilterMethod", [&](bool on) { a->SetFilterMethod(on ? mfNone : mfNoShoulders); }},
    };
    for (const TCase& c : cases) {
        c.Set(false); // the current value
        EXPECT_EQ(changes.Count(c.Name), 0) << c.Name;
        // The first call changes the value and the second repeats it, so a count of 1 proves both
        // the announcement and the silence on a repeat.
        c.Set(true);
        c.Set(true);
        EXPECT_EQ(changes.Count(c.Name), 1) << c.Name;
        EXPECT_EQ(a->GetCalculationState(), csCalculated) << c.Name;
    }
    // The filter method reaches every sample's shoulder setting.
    EXPECT_TRUE(PeakSample(a, 2)->GetShowShoulders());
    a->SetFilterMethod(mfNoShoulders);
    EXPECT_FALSE(PeakSample(a, 2)->GetShowShoulders());
    // The area filter: relative variants take the value, the shoulder and no-filter modes store it, keep the
    // derived threshold and announce it.
    a->SetFilterMethod(mfRelativeHeight);
    // Leaves a threshold of 25 behind. The loop below needs a value other than zero to show that
    // the two modes keep it and do not recompute it.
    a->SetAreaFilter(25);
    EXPECT_EQ(a->GetCalculatedFilter(), 25.0);
    for (TEMMeltFilterMethod m : {mfNoShoulders, mfNone}) {
        a->SetFilterMethod(m);
        // Counted after the method is switched, so an announcement caused by the switch is not
        // taken for the setter's. Adding 5 to the stored value makes each call a real change.
        const int before = changes.Count("AreaFilter");
        a->SetAreaFilter(a->GetAreaFilter() + 5);
        EXPECT_EQ(changes.Count("AreaFilter"), before + 1);
        EXPECT_EQ(a->GetCalculatedFilter(), 25.0);
    }
    a->SetFilterMethod(mfAbsoluteArea);
    a->SetAreaFilter(50);
    // An absolute method derives its threshold from MaxAmountSum and does not take the 50 over, so
    // the 25 kept until now becomes 0.
    EXPECT_EQ(a->GetCalculatedFilter(), 0.0); // MaxAmountSum stays 0
    const int same = changes.Count("AreaFilter");
    a->SetAreaFilter(50);
    EXPECT_EQ(changes.Count("AreaFilter"), same);
}

// ---- Streams

TEST_F(TmCallTest, StoredVersionsLoadTheirMethodFilterAndChemistryByTheirRules) {
    TEMMeltPeakAnalysis* a = Calculated(3);
    a->SetAnalysisMethod(mamManual);
    // Peak areas are hidden in a new analysis, so a loaded one that shows them must have read the
    // flag from its stream.
    a->SetDisplayPeakArea(true);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    // The exact spelling matters: the cases below cut out or swap these very lines through
    // Replaced.
    ASSERT_NE(xml.find("<prop name=\"FilterMethod\">NoShoulders</prop>"), std::string::npos) << xml;
    ASSERT_NE(xml.find("<prop name=\"AnalysisMethod\">mamManual</prop>"), std::string::npos);
    const std::string version8 = "class=\"Tm Peak Analysis\" version=\"8\"";
    ASSERT_NE(xml.find(version8), std::string::npos);
    // Turns the current XML into one of an older version by rewriting the version number, then
    // reads it into a new analysis. Its properties remain those of version 8 except where the
    // caller changed the text, so each case shows how the reader treats them under that number.
    auto load = [&](int version, const std::string& text) {
        const std::string body = Replaced(text, version8, "class=\"Tm Peak Analysis\" version=\"" + std::to_string(version) + "\"");
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Tm Peak Analysis", nullptr, "");
        auto* b = ObjectOf<TEMMeltPeakAnalysis>(root);
        // Makes the starting method explicit: a manual method after the load can then come from
        // the stream alone.
        b->SetAnalysisMethod(mamAutomatic);
        // Goes behind the plate in the list, so TearDown releases the analysis before the
        // experiment it was read into.
        Experiments.push_back(root);
        BaseStore::uZDXML::XMLStringToObject(body, b->AsEMRoot(), ObjectOf<TKitExperiment>(Experiments.front()), true, false, true);
        return b;
    };
    const std::string filterKey = "<prop name=\"FilterMethod\">NoShoulders</prop>";
    struct TCase {
        int Version;
        const char* FilterLine;
        TEMMeltFilterMethod Filter;
    };
    // A stored relative-area method comes back as mfNone, and so does a version 2 stream without
    // the entry. Version 1 differs: its result is the mfNoShoulders of the new analysis, whatever
    // the line says.
    const TCase filters[] = {{8, "<prop name=\"FilterMethod\">RelativeArea</prop>", mfNone},
                             {8, "<prop name=\"FilterMethod\">NoShoulders</prop>", mfNoShoulders},
                             {2, "", mfNone},
                             {1, "<prop name=\"FilterMethod\">NoShoulders</prop>", mfNoShoulders}};
    for (const TCase& c : filters) {
        TEMMeltPeakAnalysis* b = load(c.Version, Replaced(xml, filterKey, c.FilterLine));
        // Version 1 reads no filter: the new analysis's own stays.
        EXPECT_EQ(b->GetFilterMethod(), c.Filter) << c.Version << c.FilterLine;
        // The display flag is read in each of these versions, 1 included. It also proves that the
        // load took place where the filter kept its initial value.
        EXPECT_TRUE(b->GetDisplayPeakArea());
    }
    // Below version 4 the method comes from "ManualTmActive".
    const std::string method = "<prop name=\"AnalysisMethod\">mamManual</prop>";
    // Version 3 with "ManualTmActive" 1 gives manual, and without the entry automatic. Version 4
    // reads "AnalysisMethod" itself, so the unchanged text gives manual.
    EXPECT_EQ(load(3, Replaced(xml, method, "<prop name=\"ManualTmActive\">1</prop>"))->GetAnalysisMethod(), mamManual);
    EXPECT_EQ(load(3, Replaced(xml, method, ""))->GetAnalysisMethod(), mamAutomatic);
    EXPECT_EQ(load(4, xml)->GetAnalysisMethod(), mamManual);
    // "SYBRgreen" below version 8 only.
    const std::string sybr = "<prop name=\"SYBRgreen\">1</prop>" + filterKey;
    EXPECT_EQ(load(7, Replaced(xml, filterKey, sybr))->GetChemistryType(), mcSyberGreen);
    EXPECT_EQ(load(7, xml)->GetChemistryType(), mcNormal);
    EXPECT_EQ(load(8, Replaced(xml, filterKey, sybr))->GetChemistryType(), mcNormal);
    // A template carries no method: the current one stays.
    const std::string templ = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, true, 0);
    EXPECT_EQ(templ.find("AnalysisMethod"), std::string::npos);
    ASSERT_NE(templ.find(filterKey), std::string::npos);
    // A template read does not take a method even when its stream names one.
    const std::string named = Replaced(templ, filterKey, method + filterKey);
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Tm Peak Analysis", nullptr, "");
    auto* t = ObjectOf<TEMMeltPeakAnalysis>(root);
    Experiments.push_back(root);
    BaseStore::uZDXML::XMLStringToObject(named, t->AsEMRoot(), ObjectOf<TKitExperiment>(Experiments.front()), true,
                                         true, true);
    EXPECT_EQ(t->GetAnalysisMethod(), mamAutomatic);
    // The display flag did come through, so the unchanged method is not simply the result of a
    // template that was not read.
    EXPECT_TRUE(t->GetDisplayPeakArea());
}

// Works on bare sample objects, without the fixture's services or an experiment. The edited data
// carry two peaks, with Tms of 66 and 77 degrees.
TEST(TmCallSample, ManualDataStreamsWithTheUserTmsAndTheStatusComesBackOnce) {
    Intf<TMeltPeakAnalysisSample> s(Rtl::New<TMeltPeakAnalysisSample>());
    Intf<TTMEditingData> edit(Rtl::New<TTMEditingData>(std::vector<double>{5, 6}, std::vector<double>{7, 8},
                                                       std::vector<double>{66, 77}, std::vector<double>{1, 2},
                                                       std::vector<bool>{false, true}, 2, -1));
    s->Assign(edit.get());
    // The same edit again: a status appended on each assignment would now read "**".
    s->Assign(edit.get());
    EXPECT_TRUE(s->GetManualTms());
    EXPECT_EQ(s->GetStatusCodes(), "*");
    EXPECT_EQ(s->GetStatusDesc(), "Manually edited");
    const std::string xml =
        BaseStore::uZDXML::ObjectToXMLString(static_cast<IMeltPeakAnalysisSample*>(s.get()), false, true, false, 0);
    EXPECT_NE(xml.find("TmsUser"), std::string::npos) << xml;
    Intf<TMeltPeakAnalysisSample> back(Rtl::New<TMeltPeakAnalysisSample>());
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IMeltPeakAnalysisSample*>(back.get()), nullptr, true, false, true);
    EXPECT_TRUE(back->GetManualTms());
    EXPECT_EQ(back->TmsUser(), (std::vector<double>{66, 77}));
    EXPECT_EQ(back->GetStatusCodes(), "*");
    // An automatic sample writes no user Tms; a template nothing of its own.
    back->ClearManualTms();
    EXPECT_EQ(back->GetStatusCodes(), "");
    EXPECT_TRUE(back->TmsUser().empty());
    const std::string automatic =
        BaseStore::uZDXML::ObjectToXMLString(static_cast<IMeltPeakAnalysisSample*>(back.get()), false, true, false, 0);
    EXPECT_EQ(automatic.find("TmsUser"), std::string::npos);
    const std::string templ =
        BaseStore::uZDXML::ObjectToXMLString(static_cast<IMeltPeakAnalysisSample*>(s.get()), false, true, true, 0);
    EXPECT_EQ(templ.find("Amounts"), std::string::npos);
}

// ---- Samples' per-peak arrays

TEST(TmCallSample, HiddenShouldersMoveTheOtherPeaksForwardAndShownOnesGiveThePeakCount) {
    Intf<TMeltPeakAnalysisSample> s(Rtl::New<TMeltPeakAnalysisSample>());
    Intf<TTMData> data(Rtl::New<TTMData>(std::vector<double>{10, 20, 30}, std::vector<double>{1, 2, 3},
                                         std::vector<double>{60.1, 72.0, 85.3}, std::vector<double>{4, 5, 6},
                                         std::vector<bool>{false, true, false}, 3, mdcPositive, std::vector<double>{},
                                         std::vector<double>{}, -1, true, std::string()));
    s->Assign(data.get());
    s->SetShowShoulders(false);
    EXPECT_EQ(s->GetPeakCount(), 2);
    // The arrays keep their length of 3: 85.3 moves from place 2 to place 1 and a zero fills the
    // end. The peak count of 2 tells how many entries are real, not the array size.
    EXPECT_EQ(s->GetTms(), (std::vector<double>{60.1, 85.3, 0.0}));
    EXPECT_EQ(s->GetAmounts(), (std::vector<double>{10, 30, 0}));
    EXPECT_EQ(s->GetWidths(), (std::vector<double>{4, 6, 0}));
    s->SetShowShoulders(true);
    // The 72.0 is back in its place, so hiding works on a view of the values and does not
    // overwrite the stored ones.
    EXPECT_EQ(s->GetTms(), (std::vector<double>{60.1, 72.0, 85.3}));
    EXPECT_EQ(s->GetHeights(), (std::vector<double>{1, 2, 3}));
    // A clear empties the arrays and keeps the manual flag.
    s->ClearCalculations();
    EXPECT_TRUE(s->GetAmounts().empty());
    EXPECT_FALSE(s->GetManualTms());
}

// ---- Filter controller and socket information

TEST_F(TmCallTest, TheFilterOffersOneItemPerPeakCountAndTheSocketsNameSampleAndTms) {
    // Six wells give both kinds of sample used below: wells 2 and 5 have two peaks, the others
    // one.
    TEMMeltPeakAnalysis* a = Calculated(6);
    Intf<IAnalysisFilterController> f = a->GetItems(0);
    auto captions = [&] {
        std::vector<std::string> r;
        for (std::int32_t i = 0; i < f->GetCaptions()->Count(); ++i) r.push_back(f->GetCaptions()->Get(i));
        return r;
    };
    // The item's index is the peak count it stands for, with "None" at 0. Later checks use the
    // count directly as an index on this ground.
    EXPECT_EQ(captions(), (std::vector<std::string>{"None", "1", "2"}));
    EXPECT_EQ(f->GetCheckedValues(), std::vector<bool>(3, true));
    EXPECT_TRUE(f->RefreshWhenModified(nullptr, nullptr, "MaxPeaks", mtUpdate));
    EXPECT_FALSE(f->RefreshWhenModified(nullptr, nullptr, "Chemistry", mtUpdate));
    a->SetMaxPeaks(6);
    // The captions follow MaxPeaks at once, before the analysis is calculated again: six peaks
    // give seven items.
    EXPECT_EQ(captions(), (std::vector<std::string>{"None", "1", "2", "3", "4", "5", "6"}));
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
    // Each sample is in the filter item of its peak count and coloured by it.
    for (std::int32_t p = 0; p < 6; ++p) {
        const std::int32_t peaks = PeakSample(a, p)->GetPeakCount();
        EXPECT_EQ(peaks, p % 3 == 2 ? 2 : 1) << p;
        // Each sample belongs to exactly one of the first three items. Well 2 has two peaks, so it
        // is in item 2 and in neither 0 nor 1.
        for (std::int32_t k = 0; k < 3; ++k) EXPECT_EQ(f->FilterIncludesSample(k, p), k == peaks) << p << " " << k;
        EXPECT_EQ(Rtl::As<ISampleColorAware>(f)->GetSampleColor(p), f->GetColors()[static_cast<std::size_t>(peaks)]);
    }
    // A position beyond the six wells is answered with false and raises nothing.
    EXPECT_FALSE(f->FilterIncludesSample(1, 17));
    Intf<IAnlsSocketInfoList> sockets = a->GetSocketInfoList();
    // Well 2 is chosen for its two peaks, which shows how several Tms are joined in one value.
    Intf<ISocketInfo> info = sockets->GetSocketInfoItems(2);
    ASSERT_EQ(info->GetCount(), 2);
    EXPECT_EQ(info->GetSocketItems(0)->GetName(), "Sample name");
    EXPECT_EQ(info->GetSocketItems(0)->GetValue(), PeakSample(a, 2)->GetName());
    EXPECT_EQ(info->GetSocketItems(1)->GetName(), "Tms");
    const std::vector<double> tms = PeakSample(a, 2)->GetTms();
    EXPECT_EQ(info->GetSocketItems(1)->GetValue(), BaseModel::uZDutils::ztFormatFloat(tms[0], zdfMeltTemp) + ", " +
                                                       BaseModel::uZDutils::ztFormatFloat(tms[1], zdfMeltTemp));
    // The valid indexes are 0 and 1; the first one past the end and a negative one both raise.
    EXPECT_THROW(info->GetSocketItems(2), Rtl::ERangeError);
    EXPECT_THROW(info->GetSocketItems(-1), Rtl::ERangeError);
    // A sample without peaks reads "None".
    PeakSample(a, 0)->ClearCalculations();
    // The list was fetched before the sample was cleared and still gives the new state, so its
    // values are read at the time of the question.
    EXPECT_EQ(sockets->GetSocketInfoItems(0)->GetSocketItems(1)->GetValue(), "None");
}

// ---- The manual Tm calculator on the test's editing algorithm

TEST_F(TmCallTest, TheRefitGetsSixTmsPerPositionItsSmoothedCurvesAndSettings) {
    UseTestEditing();
    TEMMeltPeakAnalysis* a = Calculated(4);
    // Set after the calculation and before SetCalcInputs: the refit works with the analysis's
    // current setting, which arrives at the algorithm as "SYBR".
    a->SetChemistryType(mcSyberGreen);
    // One row for each position, as the algorithm is asked for two. Each row has two positive Tms,
    // the number of positive values given below, so the calculator's count check passes.
    Edit.Tms = {{65.0, 80.5}, {65.0, 80.5}};
    // Gets the calculator by its registered name from the experiment's own manager, so the refit
    // can be driven step by step without TmsChanged. The experiment is the last one made, the
    // plate behind this analysis.
    Intf<ICalculator> calculator = Rtl::As<ICalculatorMgrAware>(Intf<IInterface>(static_cast<IEMExperiment*>(
                                       ObjectOf<TKitExperiment>(Experiments.back()))))
                                       ->GetCalculatorMgr()
                                       ->GetCalculator("TMEditCalc");
    ASSERT_TRUE(calculator);
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(calculator)->GetSaveState(), cssNone);
    EXPECT_EQ(dynamic_cast<TTMEditingCalculator*>(calculator.get())->GetDataVersion(), "E7");
    Intf<ICalcInput> input = calculator->CreateInput();
    // Order matters: the analysis first fills in its common settings, then the manual values go in
    // through the editing interface, and both must be done before Calculate, after which the input
    // is closed.
    a->SetCalcInputs(input.get());
    Intf<ITMEditingInput> editing = Rtl::As<ITMEditingInput>(input);
    // The zero is a gap in the middle and not a Tm. It is sent on in its place but does not count
    // as a peak.
    editing->SetManualTms({65.0, 0, 80.5});
    editing->SetPositions({3, 1});
    editing->SetUseShoulders(true);
    Intf<ITMEditingOutput> out = Rtl::As<ITMEditingOutput>(calculator->Calculate(input.get()));
    auto* calc = dynamic_cast<TTMEditingCalculator*>(calculator.get());
    ASSERT_NE(calc, nullptr);
    // The three values are filled up with zeros to six and apply to each of the two positions.
    EXPECT_EQ(calc->TmMatrix(), (TTmMatrix(2, {65.0, 0, 80.5, 0, 0, 0})));
    // Six rows, one column per position; the smoothed curves of the positions in their order.
    ASSERT_EQ(Edit.TmValues.size(), 6u);
    // The layout is turned round for the algorithm: a row is a peak's place and a column a
    // position. Row 0 holds 65.0 for both positions, row 2 holds 80.5, and row 1 is the gap.
    EXPECT_EQ(Edit.TmValues[0], (std::vector<double>{65.0, 65.0}));
    EXPECT_EQ(Edit.TmValues[2], (std::vector<double>{80.5, 80.5}));
    ASSERT_EQ(Edit.Flors.size(), 2u);
    // Different curves show that the two positions were not served from the same sample.
    EXPECT_NE(Edit.Flors[0], Edit.Flors[1]);
    EXPECT_EQ(Edit.Flors[0].size(), 128u);
    EXPECT_EQ(Edit.Temps.size(), 128u);
    EXPECT_EQ(Edit.Chemistry, "SYBR");
    EXPECT_EQ(Edit.MaxPeaks, 2);
    EXPECT_EQ(Edit.MaxSamples, 96);
    ASSERT_EQ(out->GetCount(), 2);
    EXPECT_EQ(out->GetData(0)->GetPosition(), 3);
    EXPECT_EQ(out->GetData(1)->GetPosition(), 1);
    // These are the Tms the algorithm answered, not the ones typed in: the gap is gone, 80.5
    // stands second, and zeros fill the row up to six.
    EXPECT_EQ(out->GetData(0)->GetUserTMs(), (std::vector<double>{65.0, 80.5, 0, 0, 0, 0}));
    EXPECT_EQ(out->GetData(0)->GetAreas(), (std::vector<double>{10, 11, 0, 0, 0, 0}));
    EXPECT_EQ(out->GetData(0)->GetTMCount(), 2);
    // The used input refuses new values.
    EXPECT_THROW(editing->SetManualTms({70}), ECalcException);
    EXPECT_THROW(editing->SetPositions({0}), ECalcException);
}

TEST_F(TmCallTest, TheRefitsChecksShouldersEightValuesAndNoReuse) {
    UseTestEditing();
    TEMMeltPeakAnalysis* a = Calculated(3);
    TChangeCounter changes(a->AsEMRoot());
    // A fractional mark has to count as a shoulder, which the check with shoulders shown confirms
    // further down.
    Edit.ShoulderIndicator = 0.51;
    // Eight values: only the first six count (the seventh would be a peak the refit does not give).
    Edit.Tms = {{61, 62, 63, 64, 65, 66}};
    // Six of the eight values are passed on and six come back, so the counts agree. Were all eight
    // counted, the refit would be refused for a differing number.
    a->TmsChanged({0}, {61, 62, 63, 64, 65, 66, 67, 68});
    EXPECT_EQ(Edit.Runs, 1);
    EXPECT_EQ(PeakSample(a, 0)->TmsUser(), (std::vector<double>{61, 62, 63, 64, 65, 66}));
    EXPECT_EQ(changes.Count("TmsUser"), 1);
    // The peak count of the analysis follows the edited sample, although the calculation itself
    // had found fewer peaks.
    EXPECT_EQ(a->GetCalcPeaks(), 6);
    // Shoulders hidden: every flag false although the algorithm marks them; shown: as marked.
    EXPECT_EQ(PeakSample(a, 0)->GetPeakIsShoulder(), std::vector<bool>(6, false));
    a->SetFilterMethod(mfNone);
    Edit.Tms = {{70, 0, 0, 0, 0, 0}};
    a->TmsChanged({0}, {70});
    EXPECT_EQ(Edit.Runs, 2); // an equal input again: calculated afresh
    a->TmsChanged({0}, {70});
    EXPECT_EQ(Edit.Runs, 3);
    EXPECT_EQ(PeakSample(a, 0)->GetPeakIsShoulder()[0], true);
    EXPECT_EQ(PeakSample(a, 0)->GetStatusCodes(), "*");
    // A refit with fewer positive Tms than given: 7102, no output applied, no announcement.
    Edit.Tms = {{70, 0, 0, 0, 0, 0}};
    const int announced = changes.Count("TmsUser");
    // EXPECT_THROW cannot look into the exception, so the number, severity and text are read in a
    // catch. ADD_FAILURE is reached if the call returns normally; an exception of another type
    // escapes and fails the test.
    try {
        a->TmsChanged({1}, {70, 75});
        ADD_FAILURE() << "no exception";
    } catch (const EManualTMError& x) {
        EXPECT_EQ(x.ErrorNo(), 7102);
        EXPECT_EQ(x.Severity(), NelkoES_Warning);
        EXPECT_STREQ(x.what(), "There is a different number of calculated tms than input tms in TTMEditingCalculator.DoCalculate");
    }
    EXPECT_FALSE(PeakSample(a, 1)->GetManualTms());
    EXPECT_EQ(changes.Count("TmsUser"), announced);
    // The library's text: 7103 with it.
    Edit.Error = "Error 6151: Matlab Error occured in Tm Editing";
    try {
        a->TmsChanged({1}, {70});
        ADD_FAILURE() << "no exception";
    } catch (const ECalcException& x) {
        EXPECT_EQ(x.ErrorNo(), 7103);
        EXPECT_EQ(x.Severity(), NelkoES_Warning);
    }
    // No positions: nothing runs.
    const int runs = Edit.Runs;
    a->TmsChanged({}, {70});
    EXPECT_EQ(Edit.Runs, runs);
}

TEST_F(TmCallTest, ARefitWithoutAPeakOrWithATmOutsideTheCurvesTemperaturesIsRefused) {
    UseTestEditing();
    TEMMeltPeakAnalysis* a = Calculated(3);
    TChangeCounter changes(a->AsEMRoot());
    // True for error 7102 and for nothing else: success and other numbers both give false, and
    // other exception types escape. A false result is therefore followed by a look at the sample
    // to prove that the edit was taken.
    const auto refused = [&](std::int32_t position, const std::vector<double>& tms) {
        try {
            a->TmsChanged({position}, tms);
        } catch (const EManualTMError& x) {
            return x.ErrorNo() == 7102;
        }
        return false;
    };
    // The curves' temperatures: the first refit shows them.
    Edit.Tms = {{70}};
    a->TmsChanged({0}, {70});
    ASSERT_FALSE(Edit.Temps.empty());
    const double low = Edit.Temps.front(), high = Edit.Temps.back();
    ASSERT_LT(low, high);
    // At both ends of the curve a Tm is taken; just beyond either it is none, although the refit answers it.
    for (const double tm : {low, high}) {
        Edit.Tms = {{tm}};
        EXPECT_FALSE(refused(0, {tm})) << tm;
        EXPECT_EQ(PeakSample(a, 0)->TmsUser()[0], tm);
    }
    const int announced = changes.Count("TmsUser");
    // The script echoes each value, so one Tm is given and one returned: the count agrees and the
    // temperature range is the reason left for refusing. Well 1 is used because well 0 is already
    // edited, and well 1 must stay automatic until the end.
    for (const double tm : {low - 0.05, high + 0.05, 120.0}) {
        Edit.Tms = {{tm}};
        EXPECT_TRUE(refused(1, {tm})) << tm;
    }
    // A refit that fits no peak hands back the value without area: refused, in one of two peaks too.
    Edit.NoPeaks = true;
    Edit.Tms = {{70}};
    EXPECT_TRUE(refused(1, {70}));
    Edit.Tms = {{70, 75}};
    EXPECT_TRUE(refused(1, {70, 75}));
    Edit.NoPeaks = false;
    EXPECT_FALSE(PeakSample(a, 1)->GetManualTms());
    // Five refusals, three by temperature and two for want of a peak, have added no announcement.
    EXPECT_EQ(changes.Count("TmsUser"), announced);
    // The same values with their peaks are taken.
    EXPECT_FALSE(refused(1, {70, 75}));
    EXPECT_TRUE(PeakSample(a, 1)->GetManualTms());
}

// Makes the calculator's CreateOutput callable from outside, so that results of a foreign kind can
// be handed to it directly.
class TOpenEditingCalculator : public TTMEditingCalculator {
    TN_CLASS(TOpenEditingCalculator, TTMEditingCalculator)
public:
    Intf<ICalcOutput> Output(ICalcResults* results) { return CreateOutput(results); }
};

TEST_F(TmCallTest, APositionWithoutSmoothedDataIsARangeErrorAndOtherKindsAreRefused) {
    UseTestEditing();
    TEMMeltPeakAnalysis* a = Calculated(3);
    Edit.Tms = {{70}};
    // The plate has wells 0 to 2. The error comes up while the input is gathered: the run counter
    // is still 0, so the algorithm was not called.
    EXPECT_THROW(a->TmsChanged({7}, {70}), Rtl::ERangeError);
    EXPECT_EQ(Edit.Runs, 0);
    // Results of another kind.
    Intf<TOpenEditingCalculator> calculator(Rtl::New<TOpenEditingCalculator>());
    Intf<TSampleResults> other(Rtl::New<TSampleResults>());
    EXPECT_THROW(calculator->Output(static_cast<ICalcResults*>(other.get())), ECalcException);
    // An input of the automatic calculator.
    Intf<ICalcInput> plain(static_cast<ICalcInput*>(static_cast<TCalcInput*>(Rtl::New<TTMInput>())));
    a->SetCalcInputs(plain.get());
    // The message has to name the interface the input lacks, which tells a caller which kind of
    // input was expected.
    EXPECT_EQ(TnTest::MessageOf<ECalcException>([&] { calculator->Calculate(plain.get()); }).find("ITMEditingInput") !=
                  std::string::npos,
              true);
    // Registrations.
    EXPECT_EQ(Rtl::GetClass("TMEditCalc"), &TTMEditingCalculator::StaticClass());
    Intf<BaseRuntime::IObjectClass> manual = Schema()->FindObjectClass("ManualInput");
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual->GetDescription(), "Input to Manual TM Calculator");
    ASSERT_TRUE(Schema()->FindObjectClass("MeltPeakSample"));
    EXPECT_EQ(Schema()->FindObjectClass("MeltPeakSample")->GetDescription(), "TM Peak Sample");
}

// ---- On the real melt libraries

TEST_F(TmCallTest, TheAnalysisCalculatesEditsByHandAndARecalculationDropsTheEdits) {
    TEMMeltPeakAnalysis* a = Calculated(9);
    ASSERT_GE(a->GetCalcPeakCount(), 1);
    for (std::int32_t p = 0; p < 9; ++p) {
        TMeltPeakAnalysisSample* s = PeakSample(a, p);
        const std::vector<double> tms = s->GetTms();
        ASSERT_GE(s->GetPeakCount(), 1) << p;
        // The model puts the main transition at 72 degrees plus the well number modulo 8: well 3
        // melts at 75, and well 8 starts over at 72 like well 0.
        EXPECT_NEAR(tms[0], 72.0 + p % 8, 0.5) << p;
        EXPECT_EQ(s->GetAmounts().size(), tms.size()) << p;
        EXPECT_GT(s->GetHeights()[0], 0) << p;
        EXPECT_GT(s->GetWidths()[0], 0) << p;
        EXPECT_EQ(s->GetCall(), mdcPositive) << p;
    }
    // A refit of wells 0 and 8 (the same transition at 72) at 72.5 degrees.
    TChangeCounter changes(a->AsEMRoot());
    // Two wells in one call make one announcement, not one for each well.
    a->TmsChanged({0, 8}, {72.5});
    EXPECT_EQ(changes.Count("TmsUser"), 1);
    std::vector<double> first;
    for (std::int32_t p : {0, 8}) {
        TMeltPeakAnalysisSample* s = PeakSample(a, p);
        EXPECT_TRUE(s->GetManualTms()) << p;
        ASSERT_FALSE(s->TmsUser().empty()) << p;
        EXPECT_NEAR(s->TmsUser()[0], 72.5, 0.01) << p;
        EXPECT_EQ(s->GetStatusCodes(), "*") << p;
        EXPECT_EQ(s->GetStatusDesc(), "Manually edited") << p;
        // Keeps the amounts at 72.5 degrees. The refit at 71.5 further down must give well 0
        // another amount, which shows a new fit and not just a new label.
        first.push_back(s->GetAmounts()[0]);
    }
    // Well 1 was not among the positions and stays automatic.
    EXPECT_FALSE(PeakSample(a, 1)->GetManualTms());
    // A Tm beyond the melt's temperatures: the library answers it with no peak, which is refused.
    const int taken = changes.Count("TmsUser");
    try {
        a->TmsChanged({1}, {120});
        ADD_FAILURE() << "no exception";
    } catch (const EManualTMError& x) {
        EXPECT_EQ(x.ErrorNo(), 7102);
    }
    EXPECT_FALSE(PeakSample(a, 1)->GetManualTms());
    EXPECT_EQ(changes.Count("TmsUser"), taken);
    // Another value refits again; the status stays one "*".
    a->TmsChanged({0}, {71.5});
    EXPECT_NEAR(PeakSample(a, 0)->TmsUser()[0], 71.5, 0.01);
    EXPECT_NE(PeakSample(a, 0)->GetAmounts()[0], first[0]);
    EXPECT_EQ(PeakSample(a, 0)->GetStatusCodes(), "*");
    // The recalculation drops the edits and their status.
    a->SetMaxPeaks(6);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
    for (std::int32_t p : {0, 8}) {
        EXPECT_FALSE(PeakSample(a, p)->GetManualTms()) << p;
        EXPECT_EQ(PeakSample(a, p)->GetStatusCodes(), "") << p;
        EXPECT_TRUE(PeakSample(a, p)->TmsUser().empty()) << p;
    }
    // Neither the refits nor the recalculation switch the analysis to the manual method; that is a
    // setting of its own.
    EXPECT_EQ(a->GetAnalysisMethod(), mamAutomatic);
    // "None" and the counts 1 to 6, following the MaxPeaks of 6 set above.
    EXPECT_EQ(a->GetItems(0)->GetCaptions()->Count(), 7);
}

// Every well's tallest peak at its main transition; the small transition 2.5 degrees above it is the shoulder, and
// no other well has one. The dye's amplification check may take a well or two of the model for background.
TEST_F(TmCallTest, APlateOf384WellsFindsEveryMainTransitionAndTheShouldersInBothChemistries) {
    const std::vector<double> T = MeltAxis();
    for (const bool sybr : {false, true}) {
        SCOPED_TRACE(sybr ? "SYBR" : "Normal");
        // Built here and not by NewPlate, which takes a well count and leaves the chemistry of the
        // curves and the further option of the model at their defaults.
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Plate");
        auto* e = ObjectOf<TKitExperiment>(root);
        Experiments.push_back(root);
        WriteMeltReadings(e, T, ModelCurves(384, T, sybr, true));
        TEMMeltPeakAnalysis* a = AddTmCalling(e);
        ASSERT_NE(a, nullptr);
        a->SetChemistryType(sybr ? mcSyberGreen : mcNormal);
        // With shoulders hidden the samples report every shoulder flag as false, so the filter has
        // to be off for the flags to be counted.
        a->SetFilterMethod(mfNone);
        a->SetMaxPeaks(6);
        a->Calculate(false);
        ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
        int negatives = 0, shoulderWells = 0, flagged = 0;
        for (std::int32_t p = 0; p < 384; ++p) {
            TMeltPeakAnalysisSample* s = PeakSample(a, p);
            // A well without peaks must be called negative. It is skipped before the shoulder
            // count, so it weighs neither for nor against the detection rate.
            if (s->GetPeakCount() == 0) {
                ++negatives;
                EXPECT_EQ(s->GetCall(), mdcNegative) << p;
                continue;
            }
            const std::vector<double> tms = s->GetTms(), heights = s->GetHeights();
            ASSERT_EQ(heights.size(), tms.size()) << p;
            // The tallest peak need not be the first. Heights and Tms run in parallel, so its
            // index also finds its Tm: for well 13 that should be 72 + 5 = 77 degrees.
            const auto tallest = std::max_element(heights.begin(), heights.end()) - heights.begin();
            EXPECT_NEAR(tms[static_cast<std::size_t>(tallest)], 72.0 + p % 8, 0.5) << p;
            const std::vector<bool> flags = s->GetPeakIsShoulder();
            const bool shoulder = std::find(flags.begin(), flags.end(), true) != flags.end();
            // Wells 4, 9, 14 and so on up to 379 carry the shoulder, 76 of the 384.
            if (p % 5 == 4) {
                ++shoulderWells;
                flagged += shoulder;
            } else {
                EXPECT_FALSE(shoulder) << p;
            }
        }
        EXPECT_LE(negatives, sybr ? 4 : 0);
        // At least nine in ten, written as a product to stay in whole numbers. With all 76 wells
        // positive the right side is 684, so 69 flagged wells pass and 68 do not.
        EXPECT_GE(flagged * 10, shoulderWells * 9) << flagged << " of " << shoulderWells;
    }
}

// ---- The service

// Whether the schema's analysis group of the name offers the type.
bool CategoryHolds(const std::string& group, const std::string& type) {
    Intf<IEMAnalysisGroupList> groups = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisGroups();
    const std::int32_t k = groups->IndexOfGroup(group);
    return k >= 0 && groups->GetGroups(k)->GetAnalysisTypes()->FindAnalysisType(type);
}

// Makes no plate, so this test has no analysis of the type in existence when the service is
// unloaded.
TEST_F(TmCallTest, TheServiceRegistersTheTypeUnderMeltingCurveAnalysisAndTakesItBackAtUnloading) {
    Intf<BaseRuntime::IObjectClass> cls = Schema()->FindObjectClass("Tm Peak Analysis");
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->GetDescription(), "Tm Calling");
    EXPECT_EQ(cls->GetShortName(), "Tm Calling");
    EXPECT_EQ(cls->GetCategory(), "Analysis");
    Intf<IAnalysisType> type = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("Tm Peak Analysis");
    ASSERT_TRUE(type);
    // The type is registered in two places, as a class in the schema and as an analysis type in
    // the model's schema, and both must lead to the same class object.
    EXPECT_EQ(type->GetAnalysisClass().get(), cls.get());
    ASSERT_TRUE(type->GetSetupInfoClass());
    EXPECT_EQ(type->GetSetupInfoClass()->GetName(), "ProgramSetup");
    EXPECT_TRUE(CategoryHolds("Melting Curve Analysis", "Tm Peak Analysis"));
    Intf<IEMMeltPeakService> service = Rtl::Supports<IEMMeltPeakService>(Framework.Manager->GetService(IEMMeltPeakService::IID));
    ASSERT_TRUE(service);
    EXPECT_EQ(Rtl::As<BaseRuntime::IService>(service)->GetVersionDescription(), "KORAL Tm Calling Analysis Module");
    ASSERT_TRUE(Framework.Unload("KORAL_MeltPeakService"));
    // Asks again by name: the references taken above are still held, so they would say nothing
    // about the registrations.
    EXPECT_FALSE(Schema()->FindObjectClass("Tm Peak Analysis"));
    EXPECT_FALSE(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("Tm Peak Analysis"));
    EXPECT_FALSE(CategoryHolds("Melting Curve Analysis", "Tm Peak Analysis"));
}

} // namespace TmCallTests

namespace TmCallTests {

// ---- The Tm-editing binding on the real library

TEST_F(TmCallTest, TheEditorsErrorTextIsTheMessageAndAMissingLibraryRaises6000) {
    Intf<ITmEditingAlgorithm> a = Rtl::As<ITmEditingAlgorithm>(CreateAlgorithm("TmEditingAlgorithm"));
    std::vector<double> T(128);
    // Runs from 60 to 60 + 0.25 * 127 = 91.75 degrees, so the Tms tried below lie inside the
    // curve.
    for (std::size_t j = 0; j < T.size(); ++j) T[j] = 60.0 + 0.25 * static_cast<double>(j);
    const std::vector<double> curve = TnTest::MeltModel::Curve({{75, 0.8, 1.0}}, T, 1, 0.0005);
    const std::vector<double> diff = TnTest::MeltModel::Derivative(curve, T);
    // Makes one array for each row. With a single sample a row of Tm values has one entry, while
    // the curves are one long row.
    auto rows = [](const std::vector<std::vector<double>>& m) {
        TtcFloatMatrix r;
        r.SetLength(static_cast<std::int32_t>(m.size()));
        for (std::size_t i = 0; i < m.size(); ++i) r[static_cast<std::int32_t>(i)] = TtcDoubleArray::FromSpan(m[i]);
        return r;
    };
    a->SetSmoothTemps(TtcDoubleArray::FromSpan(T));
    a->SetSmoothFlors(rows({curve}));
    a->SetSmoothDFlors(rows({diff}));
    a->SetMaxPeaks(2);
    a->SetChemistry("Normal");
    a->SetMaxPossibleSamples(96);
    // Taken once the inputs are set and before the first run. The successful run and the failed
    // one must both come back to this number, otherwise library arrays are left behind.
    const long live = mclLiveArrayCount();
    // One value per row: the refit at 75 degrees.
    a->SetTmValues(rows({{75}, {0}, {0}, {0}, {0}, {0}}));
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    ASSERT_EQ(a->GetTm().Length(), 6);
    EXPECT_NEAR(a->GetTm()[0][0], 75, 0.01);
    EXPECT_EQ(a->GetNumMelts()[0], 1);
    EXPECT_EQ(a->GetShoulder().Length(), 6);
    EXPECT_EQ(mclLiveArrayCount(), live);
    // Seven values for one sample: the library's text, nothing converted.
    a->SetTmValues(rows({{65}, {70}, {75}, {80}, {85}, {88}, {89}}));
    EXPECT_FALSE(a->Calculate());
    // The numbered heading before the line break is the user message, the detail the error message.
    EXPECT_NE(a->GetUserMessage().find("6151"), std::string::npos) << a->GetUserMessage();
    EXPECT_EQ(a->GetErrorMessage(), "Sample 1 has 7 Tm values; at most 6 peaks can be refitted per sample.");
    EXPECT_EQ(mclLiveArrayCount(), live);
    // Without the library: 6000, the lock left, and the library found again once it is back.
    TTmEditingDll::SetFileNameForTests("TnNoSuchTmEditor");
    // The library is already bound from the runs above. The new name takes effect once that
    // binding is dropped, so the reset follows the change of name.
    TTmEditingDll::ResetForTests();
    std::int32_t code = 0;
    try {
        a->Calculate();
    } catch (const EMatLabExpModel& x) {
        code = x.ErrorNo();
    }
    EXPECT_EQ(code, 6000);
    bool free = false;
    // Asked from a second thread, since a lock its owner may enter again would look free from this
    // one even if the failed call had kept it. The join makes the answer ready before it is read.
    std::thread([&] {
        free = Bridge->GetMatLabController()->TryEnter();
        if (free) Bridge->GetMatLabController()->Leave();
    }).join();
    EXPECT_TRUE(free);
    // The name is process-wide, so it is put back for the tests that follow. There is no reset
    // this time: the failed load must not have been remembered, and the next run has to find the
    // library by itself.
    TTmEditingDll::SetFileNameForTests("TmEditor1");
    // The seven rows of the refused run are still set and would fail again, so a valid input is
    // given first.
    a->SetTmValues(rows({{75}, {0}, {0}, {0}, {0}, {0}}));
    EXPECT_TRUE(a->Calculate()) << a->GetErrorMessage();
    EXPECT_EQ(a->GetVersion(), TTmEditingDll::Binding().GetFileVersion());
}

} // namespace TmCallTests
