// The "Melt Curve Genotyping" analysis with its service loaded: window, thresholds, sensitivity and groups, the
// checks of standards and controls, both grouping passes on the real detector with a scripted genotyping
// algorithm, external standards, every stored form of the analysis, its samples and standards, and the service's
// registrations.

#include "analysis/melting/meltgeno/testsupport/MeltGenoAnalysisKit.h"
#include "analysis/melting/meltgeno/impMeltGenoQuery.h"
#include "analysis/melting/meltgeno/impMeltGenoService.h"
#include "analysis/melting/meltgeno/intMeltGenoCalc.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "model/uXMLSummaryGenerator.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <regex>

namespace MeltGenoAnalysisTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace GroupingModel;
using namespace MeltGenoModel;
using namespace MeltGenoKit;


// The number of the analysis error a call raises; 0 for none, -1 for another exception.
template <class F> long NumberOf(F&& f) {
    // A wrong exception type thus comes back as -1 and fails the comparison with the expected
    // number, such as 7053, instead of escaping from the test body.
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
    // Answers true whatever the wells hold and leaves the reason text as it was. Calculate then
    // goes on to the checks of standards and controls that readiness would otherwise have stopped
    // at.
    bool ReadyToCalculate(std::string&) override { return true; }
};
// Both registrars are objects at namespace scope, so they run during static initialisation. The
// class and its id are thus in place before SetUp looks up "ForcedMeltGeno" in the schema.
inline const Rtl::TClassRegistrar RegisterForced(TForcedMeltGeno::StaticClass());
inline const TModelClassIdsRegistrar ForcedIds({{"ForcedMeltGeno", "Forced genotyping", "Other", &TForcedMeltGeno::StaticClass()}});

// Keeps the order of the list, since the tests compare whole vectors and so also check where
// "Unknown" and "Negative" stand.
std::vector<std::string> Names(IEMList* list) {
    std::vector<std::string> r;
    for (std::int32_t i = 0; i < list->GetCount(); ++i) r.push_back(Rtl::As<IEMNamedObject>(list->GetItems(i))->GetName());
    return r;
}

// Both ends are included: Numbered(3, 6) gives "3", "4", "5", "6". A start above the end gives an
// empty list.
std::vector<std::string> Numbered(int from, int to) {
    std::vector<std::string> r;
    for (int k = from; k <= to; ++k) r.push_back(std::to_string(k));
    return r;
}

// Takes the first list by value, so appending to it never alters the caller's list and calls can
// be nested.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Changes the first occurrence only and returns a text without it unchanged. A caller that depends
// on the change has to check that the text really differs.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string WithoutProp(const std::string& xml, const std::string& name) {
    return std::regex_replace(xml, std::regex("<prop name=\"" + name + "\"[^>]*>[^<]*</prop>"), "");
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again and the loop ends.
std::string AllReplaced(const std::string& text, const std::string& from, const std::string& to) {
    std::string out = text;
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
        out.replace(at, from.size(), to);
    return out;
}

// Sets every property of that name in the whole text, in all the objects that carry it. The name
// is used as a regular expression and the value as a replacement pattern, so neither may hold
// characters special there, such as "$" in the value.
std::string WithProp(const std::string& xml, const std::string& name, const std::string& value) {
    return std::regex_replace(xml, std::regex("<prop name=\"" + name + "\">[^<]*</prop>"),
                              "<prop name=\"" + name + "\">" + value + "</prop>");
}

// Rewrites every list of that name, so all samples get the same values, and keeps the count
// attribute in step with the items. std::to_string writes six decimals: 1.5 becomes 1.500000. The
// lazy [\s\S]*? crosses line ends and stops at the first closing tag.
std::string WithList(const std::string& xml, const std::string& name, const std::vector<double>& values) {
    std::string items;
    for (double v : values) items += "<item>" + std::to_string(v) + "</item>";
    return std::regex_replace(xml, std::regex("<list name=\"" + name + "\" count=\"[0-9]+\">[\\s\\S]*?</list>"),
                              "<list name=\"" + name + "\" count=\"" + std::to_string(values.size()) + "\">" + items +
                                  "</list>");
}

// The older form of a genotype standard: the external-standard record's keys flat in the standard's own object.
std::string Flattened(std::string xml) {
    // Takes out the opening tag of the first ExtData object and its matching closing tag, so that
    // the keys between them belong to the enclosing standard. A text without such a record comes
    // back unchanged, with its version still 4.
    const std::string open = "<obj name=\"ExtData\" class=\"TExternalStdHelper\" version=\"1\">";
    const std::size_t at = xml.find(open);
    if (at == std::string::npos) return xml;
    xml.erase(at, open.size());
    // The opening tag of the record is already erased, so the scan starts one level deep. With one
    // nested object the depth goes 1, 2, 1, and the next "</obj>" brings it to 0: that is the tag
    // to remove.
    int depth = 1;
    for (std::size_t k = at; k < xml.size(); ++k) {
        if (xml.compare(k, 5, "<obj ") == 0) {
            const std::size_t end = xml.find('>', k);
            // An object closed within its own tag has no "</obj>" to come, so counting it would
            // make the scan run past the end of the record.
            if (xml[end - 1] != '/') ++depth;
        } else if (xml.compare(k, 6, "</obj>") == 0 && --depth == 0) {
            xml.erase(k, 6);
            break;
        }
    }
    // The version has to go down together with the layout, since the reader chooses between the
    // nested record and the flat keys by it.
    return AllReplaced(xml, "class=\"GenoStd\" version=\"4\"", "class=\"GenoStd\" version=\"3\"");
}

// Each test gets freshly loaded modules and the real analysis over wells of its choice, while the
// scripted algorithm gives the answers queued in Typer and notes what it was called with. The
// fixture owns the experiments and loose objects; the raw pointers handed to the tests are valid
// only while Experiments or Keep hold them.
class MeltGenoAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        // A failed ASSERT here leaves SetUp, and Google Test then skips the test body but still
        // runs TearDown, which therefore has to cope with members that were never filled.
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        Service = Framework.Load("KORAL_QualMutDetectService");
        ASSERT_TRUE(Service);
        Bridge = LoadMeltBridge(Framework);
        // Runs once all modules are loaded, the bridge included, which is why it follows the last
        // load and comes before any type is registered or plate made.
        Framework.Manager->AfterLoad();
        ASSERT_TRUE(Bridge);
        // Typer is not a member of the fixture, so answers and recorded calls of an earlier test
        // would still be there without this reset.
        Typer = TTyperScript();
        // The swap is kept in Swaps so that it lasts through the test; clearing the list in
        // TearDown ends it.
        Swaps.push_back(std::make_unique<TAliasSwap>(TScriptedTyper::StaticClass(), "MeltTyperAlgorithm"));
        // Makes the forced class an analysis type of the kit's experiment, so that Add can create
        // it by its id. TearDown has to name the same id and the same "Kit Geno" to take it back.
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("ForcedMeltGeno").get(),
                                                                "Kit Geno", "AnlsKitExperiment", {});
    }
    void TearDown() override {
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("ForcedMeltGeno", "Kit Geno");
        Swaps.clear();
        // Objects go before the modules that brought their classes: first the loose ones, which
        // may have been read into an experiment, then the experiments themselves, the newest
        // first.
        Keep.clear();
        while (!Experiments.empty()) Experiments.pop_back();
        // The last references to the bridge and the service are dropped only after the objects are
        // gone, and the bridge's shared state is reset last so that the next test starts afresh.
        Bridge = nullptr;
        Service = nullptr;
        ResetMathBridgeForTests();
    }
    // The experiment is owned by Experiments, and the raw pointer returned is only a view of it.
    // With the default axis an analysis reports a melt range of 41 to 95, the figures on which the
    // window tests are built.
    TKitExperiment* NewPlate(const std::vector<TWell>& wells, const TVec& T = Axis(40, 96, 128)) {
        Experiments.push_back(MeltGenoKit::NewPlate(wells, T));
        return ObjectOf<TKitExperiment>(Experiments.back());
    }
    static void SetWell(TKitExperiment* e, std::int32_t p, const TWell& well) { MeltGenoKit::SetWell(e, p, well); }
    // The default id gives the real analysis; "ForcedMeltGeno" gives the one whose readiness check
    // is passed over.
    TMeltGenoAnalysis* Add(TKitExperiment* e, const std::string& classId = "Qual_Mut_Detection") {
        return MeltGenoKit::AddGenotyping(e, classId);
    }
    TMeltGenoAnalysis* Genotyping(const std::vector<TWell>& wells) { return Add(NewPlate(wells)); }
    // Default wells are neither standards nor controls, so Prepare leaves such an analysis in auto
    // grouping.
    TMeltGenoAnalysis* Genotyping(std::size_t count) { return Genotyping(std::vector<TWell>(count)); }
    // Gives only the first entry of the error list, which is enough where a test expects a single
    // failure, and a fixed text when the list is empty.
    static std::string ErrorOf(TMeltGenoAnalysis* a) {
        return a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : std::string("no error");
    }
    static std::vector<std::string> GroupNames(TMeltGenoAnalysis* a) { return Names(a->GetGroups().get()); }
    static std::string GroupOf(TMeltGenoAnalysis* a, std::int32_t i) { return a->GetSample(i)->GetGroupName(); }
    // A failure in the calculation does not reach the caller as an exception: it ends in the state
    // csError with an entry in the error list. The state is therefore what tells success from
    // failure.
    bool Calculated(TMeltGenoAnalysis* a) {
        a->Calculate(false);
        return a->GetCalculationState() == csCalculated;
    }
    // The numbers in the order they were reported. Reports add up over a test, so a test that
    // wants those of one load clears the list first.
    std::vector<std::uint32_t> Reported() const {
        std::vector<std::uint32_t> r;
        for (const auto& report : Framework.Errors->Reports) r.push_back(report.ErrorNo);
        return r;
    }
    // The stored form of an object with the class and version of each part. The tests edit this
    // text to imitate older streams and damaged values.
    std::string Xml(Rtl::IInterface* object) {
        return BaseStore::uZDXML::ObjectToXMLString(Rtl::As<IEMRoot>(Intf<Rtl::IInterface>(object)).get(), false, true,
                                                    false, 0);
    }
    // A new object of the class id, read from the text into the experiment.
    template <class T> T* Load(const std::string& classId, const std::string& text, TKitExperiment* e, IEMRoot* owner = nullptr) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject(classId, owner, "");
        // The object is put into Keep before it is read, because the caller gets only a raw
        // pointer and nothing else need own the object.
        Keep.push_back(root);
        BaseStore::uZDXML::XMLStringToObject(text, root.get(), e, true, false, true);
        return ObjectOf<T>(root);
    }
    // Declared first and so destroyed last: members go in reverse order, which lets every
    // reference below it be released while the framework still stands.
    TnTest::TServiceHarness Framework;
    Intf<IService> Service;
    Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Experiments;
    // Owns the objects made outside an experiment's own lists, such as everything Load returns and
    // the standards built by hand.
    std::vector<Intf<IEMRoot>> Keep;
    std::vector<std::unique_ptr<TAliasSwap>> Swaps;
};

// ---- Settings and groups

TEST_F(MeltGenoAnalysisTest, ANewAnalysisTakesTheMeltRangeAndResetMovesOneDegreeInside) {
    // The window of a new analysis is the whole melt range. ResetSettings is narrower by one
    // degree at each end: 41 + 1 = 42 and 95 - 1 = 94.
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
    // An analysis is not accepted as a policy, tried here with the analysis itself.
    EXPECT_FALSE(a->IsValidPolicy(static_cast<IMeltGenoAnalysis*>(a)));
    // Switched off first, so that the check after the reset shows ResetSettings switching it on
    // rather than leaving it alone.
    a->SetAlgoOptimizeMeltTemp(false);
    a->ResetSettings();
    EXPECT_EQ(a->GetMinTemp(), 42);
    EXPECT_EQ(a->GetMaxTemp(), 94);
    EXPECT_TRUE(a->GetAlgoOptimizeMeltTemp());
    // A clear restores the thresholds and the sensitivity and keeps the window.
    a->SetSensitivity(gsHigh);
    // Both settings are moved off their defaults before the clear; otherwise the checks after it
    // would pass even if Clear did nothing.
    a->SetResThreshold(0.3);
    a->Clear(false, false);
    EXPECT_EQ(a->GetResThreshold(), 0.1);
    EXPECT_EQ(a->GetSensitivity(), gsNormal);
    // Still 42 from the reset, not the 41 of a new analysis, which shows that the window was not
    // touched.
    EXPECT_EQ(a->GetMinTemp(), 42);
}

TEST_F(MeltGenoAnalysisTest, TheWindowIsClampedKeepsThreeDegreesAndAnUnchangedEndKeepsTheFlag) {
    TMeltGenoAnalysis* a = Genotyping(2);
    // 95 is already the upper end, so this call changes nothing and the flag for optimising the
    // temperatures stays on.
    a->SetMaxTemp(95);
    EXPECT_TRUE(a->GetAlgoOptimizeMeltTemp());
    ASSERT_TRUE(a->SetMaxTempImpl(92, false));
    TChangeCounter changes(a->AsEMRoot());
    // The window was 41 to 92. A minimum of 90 needs a maximum of at least 90 + 3 = 93, so the
    // other end is pushed along, each end announces one change, and the flag goes off.
    a->SetMinTemp(90);
    EXPECT_EQ(a->GetMinTemp(), 90);
    EXPECT_EQ(a->GetMaxTemp(), 93);
    EXPECT_FALSE(a->GetAlgoOptimizeMeltTemp());
    EXPECT_EQ(changes.Count("MaxTemp"), 1);
    EXPECT_EQ(changes.Count("MinTemp"), 1);
    // 94 would need a maximum of 97, beyond the melt range. The maximum stops at 95 and the
    // minimum falls back to 95 - 3 = 92.
    a->SetMinTemp(94);
    EXPECT_EQ(a->GetMinTemp(), 92);
    EXPECT_EQ(a->GetMaxTemp(), 95);
    // Far below the range: the minimum cannot go under 41, so the maximum ends at 41 + 3 = 44 and
    // pulls the minimum down with it.
    a->SetMaxTemp(10);
    EXPECT_EQ(a->GetMaxTemp(), 44);
    EXPECT_EQ(a->GetMinTemp(), 41);
    // The unclamped forms refuse what the melt data cannot hold.
    EXPECT_FALSE(a->SetMinTempImpl(40, true));
    // In a range of 41 to 95 the highest possible minimum is 92 and the lowest possible maximum
    // 44, so 93 and 43 each miss by one degree. A refusal returns false and leaves both ends as
    // they were.
    EXPECT_FALSE(a->SetMinTempImpl(93, true));
    EXPECT_FALSE(a->SetMaxTempImpl(96, true));
    EXPECT_FALSE(a->SetMaxTempImpl(43, true));
    EXPECT_EQ(a->GetMinTemp(), 41);
    EXPECT_EQ(a->GetMaxTemp(), 44);
}

TEST_F(MeltGenoAnalysisTest, ThresholdsAreClampedAndTheResolutionStaysBelowTheScore) {
    TMeltGenoAnalysis* a = Genotyping(2);
    const std::string text = "Resolution threshold must be lower than the score threshold.";
    // The score threshold is 0.7 by default, so this shows that equal values are refused too. Both
    // setters use the same text, and only the number, 7053 or 7054, tells which of them refused.
    EXPECT_EQ(NumberOf([&] { a->SetResThreshold(0.7); }), 7053);
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { a->SetResThreshold(0.7); }), text);
    EXPECT_EQ(NumberOf([&] { a->SetScoreThreshold(0.1); }), 7054);
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { a->SetScoreThreshold(0.1); }), text);
    TChangeCounter changes(a->AsEMRoot());
    // Values outside 0 to 1 are brought to the nearer end without an error: 1.5 becomes 1.0 and,
    // below, -2 becomes 0.0.
    a->SetScoreThreshold(1.5);
    EXPECT_EQ(a->GetScoreThreshold(), 1.0);
    a->SetResThreshold(-2);
    EXPECT_EQ(a->GetResThreshold(), 0.0);
    // Sets the value it already has, which must not announce a second change; the count of 1 below
    // depends on it.
    a->SetResThreshold(0.0);
    EXPECT_EQ(changes.Count("ScoreThreshold"), 1);
    EXPECT_EQ(changes.Count("ResThreshold"), 1);
}

TEST_F(MeltGenoAnalysisTest, ResetSettingsOrdersTheThresholdsSoNeitherStepRaises) {
    // A starting pair of thresholds and the order in which ResetSettings has to go back to 0.7 and
    // 0.1 from there.
    struct TCase {
        double Score, Res;
        bool ScoreFirst;
    };
    // From a score of 0.05 or 0.1, setting the resolution to 0.1 first would be refused, as it
    // would not be below the score, so the score has to go first. From 0.3 the resolution of 0.1
    // fits at once and goes first.
    for (const TCase& c : {TCase{0.05, 0.02, true}, TCase{0.1, 0.05, true}, TCase{0.3, 0.2, false}}) {
        TMeltGenoAnalysis* a = Genotyping(2);
        // Building the starting pair meets the same rule: a score of 0.05 is refused while the
        // resolution is still 0.1, so a lower resolution is set beforehand.
        if (c.Res < a->GetResThreshold()) a->SetResThreshold(c.Res);
        a->SetScoreThreshold(c.Score);
        a->SetResThreshold(c.Res);
        // Created only now, so that it holds the changes of ResetSettings and not those of the
        // preparation above.
        TChangeCounter changes(a->AsEMRoot());
        EXPECT_NO_THROW(a->ResetSettings()) << c.Score;
        EXPECT_EQ(a->GetScoreThreshold(), 0.7);
        EXPECT_EQ(a->GetResThreshold(), 0.1);
        const auto score = std::find(changes.Names.begin(), changes.Names.end(), "ScoreThreshold");
        const auto res = std::find(changes.Names.begin(), changes.Names.end(), "ResThreshold");
        ASSERT_NE(score, changes.Names.end());
        // Names keeps the changes in the order they came, and both iterators point into it. An
        // earlier position therefore means an earlier step.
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
    // The qualified call passes over the override and gives the base class's text, so that only
    // the part about the standard is checked here.
    const std::string base = a->TGroupingAnalysis::GetInformation();
    a->SetStandardMode(smAutoGroup);
    EXPECT_EQ(a->GetInformation(), base + ", Standard: Auto Group");
    a->SetStandardMode(smUseInternal);
    EXPECT_EQ(a->GetInformation(), base + ", Standard: In-run");
    // The name is given while the in-run mode is on and appears only once the mode is external;
    // the other modes show a fixed text of their own.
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
    // One answer for one call: a group number for each sample, the samples chosen as standards
    // counted from 1, and the window the algorithm used. Of the numbers, 3 and 5 name groups, -3
    // means negative, and 0 and -7 both end as "Unknown".
    Typer.Answers = {{{3, 0, -3, 5, -7}, {2}, 61.4, 88.6}};
    ASSERT_TRUE(Calculated(a)) << ErrorOf(a);
    EXPECT_EQ(a->GetStandardMode(), smAutoGroup);
    // One call with all five samples: auto grouping has no separate pass for standards.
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
    // The ends are rounded inwards, 61.4 up to 62 and 88.6 down to 88, so the window shown never
    // goes beyond the one used.
    EXPECT_EQ(a->GetMinTemp(), 62);
    // The run's own standard holds the chosen sample.
    ASSERT_EQ(Rtl::As<IStandard>(a->GetStandard())->GetSampleCount(), 1);
    // The algorithm counts from 1 and positions from 0, so its choice of 2 is the sample in
    // position 1.
    EXPECT_EQ(Rtl::As<IStandard>(a->GetStandard())->GetSample(0)->GetPosition(), 1);
}

TEST_F(MeltGenoAnalysisTest, InRunStandardsNameTheirGroupsByGenotypeInTheOrderTheAlgorithmChoseThem) {
    TMeltGenoAnalysis* a = Genotyping({{mstMeltStd, "A"}, {mstMeltStd, "B"}, {}, {}, {}});
    a->Prepare();
    EXPECT_EQ(a->GetStandardMode(), smUseInternal);
    // The group numbers of the algorithm are tied to genotypes through the standards. In the
    // second pass standard "A" has number 2 and "B" number 1, so each further 2 becomes "A" and
    // each 1 "B"; 5 belongs to no standard and stays "5".
    Typer.Answers = {{{2, 1}, {1, 2}}, {{2, 1, 2, 1, 5}, {1, 2}}};
    ASSERT_TRUE(Calculated(a)) << ErrorOf(a);
    // The first pass sees the two standards; the second all five, with the two standards as standards.
    EXPECT_EQ(Typer.Columns, (std::vector<std::int32_t>{2, 5}));
    EXPECT_EQ(Typer.StandardCounts, (std::vector<std::int32_t>{0, 2}));
    // The genotypes take the first places of the six groups and the numbers go on from there, so
    // two standards leave 3 to 6.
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
    // The first pass sees the standard alone; the second answer puts the negative control into
    // group 2 and so makes the check fail only there.
    Typer.Answers = {{{1}, {1}}, {{1, 2, 1}, {1}}};
    EXPECT_FALSE(Calculated(a));
    EXPECT_EQ(a->GetCalculationState(), csError);
    // The text is searched for within the entry rather than compared with all of it, as the entry
    // may hold more than this sentence.
    EXPECT_NE(ErrorOf(a).find("Sample \"" + a->GetSample(1)->GetName() + "\" in position " +
                              a->GetSample(1)->GetPosAsStr() + " is a negative control not in the negative group."),
              std::string::npos)
        << ErrorOf(a);
    // In the negative group it passes.
    Typer.Answers = {{{1}, {1}}, {{1, -3, 1}, {1}}};
    // The failed run left the analysis in csError, so its calculation is invalidated before the
    // same analysis runs again with the new answers.
    a->InvalidateCalculation();
    EXPECT_TRUE(Calculated(a)) << ErrorOf(a);
    EXPECT_EQ(GroupOf(a, 1), "Negative");
}

// ---- Standards and controls before the calculation

TEST_F(MeltGenoAnalysisTest, InRunGenotypesAreCountedWithoutLetterCaseAgainstTheSensitivity) {
    // Builds one melt standard for each genotype and adds a plain well, so that there is also a
    // sample to be typed.
    auto standards = [](const std::vector<std::string>& genotypes) {
        std::vector<TWell> wells;
        for (const std::string& g : genotypes) wells.push_back({mstMeltStd, g});
        wells.push_back({});
        return wells;
    };
    const std::string tooMany = "Experiment has too many melt standards";
    // Seven genotypes against the six numbered groups of normal sensitivity: one too many, since
    // each genotype needs a group of its own.
    TMeltGenoAnalysis* seven = Genotyping(standards({"A", "B", "C", "D", "E", "F", "G"}));
    seven->Prepare();
    ASSERT_EQ(seven->GetStandardMode(), smUseInternal);
    std::string reason;
    EXPECT_FALSE(seven->ReadyToCalculate(reason));
    EXPECT_EQ(reason, tooMany);
    // High sensitivity has nine groups, so the same seven genotypes now fit without any change to
    // the plate.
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
    // Ten genotypes are more than even the nine groups of high sensitivity can hold.
    TMeltGenoAnalysis* ten = Add(NewPlate(standards({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"})), "ForcedMeltGeno");
    ten->Prepare();
    ten->SetSensitivity(gsHigh);
    EXPECT_FALSE(Calculated(ten));
    EXPECT_NE(ErrorOf(ten).find(tooMany), std::string::npos) << ErrorOf(ten);
    // None of the runs got as far as the algorithm: the count of genotypes is checked before the
    // first pass.
    EXPECT_TRUE(Typer.Columns.empty());
}

TEST_F(MeltGenoAnalysisTest, StandardsAndControlsNeedTheirGenotypesInReadinessAndCalculation) {
    // The control expects genotype "B" while the only melt standard is "A", so nothing on the
    // plate can confirm it.
    const std::vector<TWell> wells{{mstMeltStd, "A"}, {mstPosControl, "B"}, {}};
    TMeltGenoAnalysis* a = Genotyping(wells);
    a->Prepare();
    const std::string noMatch = "Sample \"" + a->GetSample(1)->GetName() + "\" in position " +
                                a->GetSample(1)->GetPosAsStr() + " is a positive control with no matching melt standard";
    std::string reason;
    EXPECT_FALSE(a->ReadyToCalculate(reason));
    EXPECT_EQ(reason, noMatch);
    // A second plate with the same wells. Its sample names and positions match those of the first,
    // which is why the text built from the first analysis can be looked for here too.
    TMeltGenoAnalysis* forced = Add(NewPlate(wells), "ForcedMeltGeno");
    forced->Prepare();
    EXPECT_FALSE(Calculated(forced));
    EXPECT_NE(ErrorOf(forced).find(noMatch), std::string::npos) << ErrorOf(forced);
    // A matching standard makes it ready; without any melt standard the in-run mode is not.
    SetWell(ObjectOf<TKitExperiment>(Experiments[0]), 1, {mstPosControl, "a"});
    // The control in position 1 now says "a" against the standard's "A", so letter case does not
    // count here either. Readiness follows the changed well without another Prepare.
    reason.clear();
    EXPECT_TRUE(a->ReadyToCalculate(reason)) << reason;
    TMeltGenoAnalysis* none = Genotyping({{mstPosControl, "B"}, {}});
    none->Prepare();
    // Set by hand, since the plate holds a control but no melt standard to run against.
    none->SetStandardMode(smUseInternal);
    EXPECT_FALSE(none->ReadyToCalculate(reason));
    EXPECT_EQ(reason, "There are no melt standards defined.  Switch to Auto-Group or define melt standards in the sample editor");
    // The external mode wants a standard with samples.
    none->SetStandardMode(smUseExternal);
    // No external standard has been taken over, so the one the analysis holds has no samples.
    EXPECT_FALSE(none->ReadyToCalculate(reason));
    EXPECT_EQ(reason, "External Standard has no samples");
}

// ---- External standards

TEST_F(MeltGenoAnalysisTest, AStandardIsMadeOnlyFromACalculatedAnalysisWithSmoothedStandardSamples) {
    TMeltGenoAnalysis* a = Genotyping(3);
    a->Prepare();
    // The checks of CreateStandard are met one after another: first the state, then the standard
    // samples, then their smoothed curves.
    EXPECT_EQ(NumberOf([&] { a->CreateStandard(); }), 7025);
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { a->CreateStandard(); }),
              "Analysis is not calculated, cannot create an external standard");
    // Puts the analysis into the calculated state without a run, so no sample is marked as a
    // standard and none has a smoothed curve. That passes the first check and stops at the second.
    a->SetCalculatedForTest();
    EXPECT_EQ(NumberOf([&] { a->CreateStandard(); }), 7026);
    // With one sample marked, only its missing curve is left to refuse.
    a->GetSample(0)->SetIsStandard(true);
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { a->CreateStandard(); }),
              "Standard has no smoothed data, please re-calculate before creating an external standard");
    TMeltGenoAnalysis* b = Genotyping(3);
    b->Prepare();
    Typer.Answers = {{{1, 2, 1}, {2}}};
    ASSERT_TRUE(Calculated(b)) << ErrorOf(b);
    Intf<IGroupingStandard> standard = b->CreateStandard();
    Intf<IStandard> made = Rtl::As<IStandard>(standard);
    ASSERT_EQ(made->GetSampleCount(), 1);
    EXPECT_EQ(made->GetSample(0)->GetPosition(), 1);
    // Without genotypes in the wells the name of the sample's group serves as its genotype, here
    // group 2.
    EXPECT_EQ(standard->GetStdSample(0)->GetGenotype(), "2");
    EXPECT_EQ(Rtl::As<IExternalStandard>(standard)->GetSourceExpName(), "Run 1");
    EXPECT_EQ(Rtl::As<IExternalStandard>(standard)->GetNumerator()->GetEmissionWL(), 520u);
    // Not the analysis's own standard: a new object.
    EXPECT_NE(Rtl::As<IEMRoot>(standard).get(), Rtl::As<IEMRoot>(b->GetStandard()).get());
}

TEST_F(MeltGenoAnalysisTest, UsingAStandardCopiesItAndChangesThatNoLongerFitItGoBackToAutoGroup) {
    TMeltGenoAnalysis* source = Genotyping(3);
    // A standard without a denominator is never equivalent to another, so the later check that a
    // second UseStandard changes nothing works only with a ratio of two channels.
    source->GetChannelRatio()->SetDenominatorIndex(1);
    source->Prepare();
    Typer.Answers = {{{1, 2, 1}, {1, 2}}};
    ASSERT_TRUE(Calculated(source)) << ErrorOf(source);
    Intf<IGroupingStandard> standard = source->CreateStandard();
    TMeltGenoAnalysis* a = Genotyping(3);
    a->GetChannelRatio()->SetDenominatorIndex(1);
    a->Prepare();
    // Refused: no samples, or samples without their smoothed curves.
    Intf<IGroupingStandard> empty = Rtl::As<IGroupingStandard>(intDUDuvModelSvc::ExpModel()->CreateObject("GenoStd", nullptr, ""));
    EXPECT_EQ(NumberOf([&] { a->UseStandard(empty.get()); }), 7055);
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { a->UseStandard(empty.get()); }),
              "Unable to use this standard: standard has no samples.");
    // A sample made directly has never been through a calculation, so it has no smoothed curve and
    // moves the refusal on from the missing samples to the missing data.
    Rtl::As<IStandard>(empty)->GetSampleList()->Add(
        intDUDuvModelSvc::ExpModel()->CreateObject("GenoStdSample", nullptr, "bare").get());
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { a->UseStandard(empty.get()); }),
              "Unable to use this standard: standard samples are missing the smoothed data.");
    // Both refusals came before anything was changed, so the analysis has not slipped into the
    // external mode.
    EXPECT_NE(a->GetStandardMode(), smUseExternal);
    TChangeCounter changes(a->AsEMRoot());
    a->UseStandard(standard.get());
    EXPECT_EQ(a->GetStandardMode(), smUseExternal);
    EXPECT_EQ(changes.Count("Standard"), 1);
    ASSERT_EQ(Rtl::As<IStandard>(a->GetStandard())->GetSampleCount(), 2);
    EXPECT_FALSE(Rtl::As<IGenotypeStandardSample>(Rtl::As<IStandard>(a->GetStandard())->GetSample(0))
                     ->GetSmoothedMeltingCurve()
                     .empty());
    // An equivalent standard changes nothing.
    a->UseStandard(standard.get());
    // Still the one change from the first call: the standard held is compared with the one offered
    // before anything is copied.
    EXPECT_EQ(changes.Count("Standard"), 1);
    // The external standard survives an invalidation; an external run uses it in both passes.
    Typer.Answers = {{{1, 2}, {}}, {{1, 2, 1}, {}}};
    ASSERT_TRUE(Calculated(a)) << ErrorOf(a);
    // Typer still holds the call made for the source, the first 3. The external run then adds a
    // pass over the two standard samples and one over the analysis's own three, the latter with 2
    // standards.
    EXPECT_EQ(Typer.Columns, (std::vector<std::int32_t>{3, 2, 3}));
    EXPECT_EQ(Typer.StandardCounts, (std::vector<std::int32_t>{0, 0, 2}));
    EXPECT_EQ(GroupNames(a), Joined({"1", "2"}, Joined(Numbered(3, 6), {"Unknown", "Negative"})));
    EXPECT_EQ(Rtl::As<IStandard>(a->GetStandard())->GetSampleCount(), 2);
    // A change of colour compensation keeps a standard that agrees on its use, and invalidates one that does not
    // (the standard here says one was used; the analysis finds none by the new id).
    a->SetCCID("CC-X");
    // No compensation is found under this id and the standard's record does not claim one, so the
    // two agree and the external mode stays.
    ASSERT_FALSE(a->GetCC());
    EXPECT_EQ(a->GetStandardMode(), smUseExternal);
    // Only the record is altered here. The disagreement is noticed at the next change of the id,
    // which has to be a new one to count as a change.
    Rtl::As<IExternalStandard>(a->GetStandard())->SetCCUsed(true);
    a->SetCCID("CC-Y");
    EXPECT_EQ(a->GetStandardMode(), smAutoGroup);
    EXPECT_EQ(changes.Count("Std Invalid"), 1);
    // So does a numerator of another emission wavelength.
    TMeltGenoAnalysis* b = Genotyping(3);
    b->GetChannelRatio()->SetDenominatorIndex(1);
    b->Prepare();
    b->UseStandard(standard.get());
    TChangeCounter bChanges(b->AsEMRoot());
    b->GetChannelRatio()->SetNumeratorIndex(0);
    EXPECT_EQ(b->GetStandardMode(), smUseExternal);
    // The channel at index 0 left the standard in use; the one at index 2 emits at another
    // wavelength than the standard was made with.
    b->GetChannelRatio()->SetNumeratorIndex(2);
    EXPECT_EQ(b->GetStandardMode(), smAutoGroup);
    EXPECT_EQ(bChanges.Count("Std Invalid"), 1);
}

// ---- Stored forms

TEST_F(MeltGenoAnalysisTest, OlderAnalysisStreamsKeepTheDefaultsAndLoadingMendsWindowThresholdsAndStandard) {
    TMeltGenoAnalysis* a = Genotyping(3);
    TKitExperiment* e = ObjectOf<TKitExperiment>(Experiments.back());
    // All three settings are moved off their defaults, so that a value read from the stream can be
    // told from one kept from construction.
    a->SetResThreshold(0.3);
    a->SetScoreThreshold(0.5);
    a->SetSensitivity(gsHigh);
    const std::string xml = Xml(static_cast<IMeltGenoAnalysis*>(a));
    // The tests below swap version numbers by text. If this form were missing, the replacement
    // would do nothing and the current version would be read instead.
    ASSERT_NE(xml.find("class=\"Qual_Mut_Detection\" version=\"9\""), std::string::npos);
    // Clears the reports first, so that Reported() afterwards holds those of this load alone.
    auto load = [&](const std::string& text) {
        Framework.Errors->Reports.clear();
        return Load<TMeltGenoAnalysis>("Qual_Mut_Detection", text, e);
    };
    // The stream as it is.
    TMeltGenoAnalysis* same = load(xml);
    EXPECT_EQ(same->GetScoreThreshold(), 0.5);
    EXPECT_EQ(same->GetResThreshold(), 0.3);
    EXPECT_EQ(same->GetSensitivity(), gsHigh);
    EXPECT_EQ(same->GetMinTemp(), 41);
    EXPECT_EQ(same->GetMaxTemp(), 95);
    EXPECT_TRUE(Reported().empty());
    // Version 4: the construction's settings, its groups, and the window moved into the melt data with a warning
    // for each end.
    TMeltGenoAnalysis* v4 = load(AllReplaced(xml, "version=\"9\"", "version=\"4\""));
    // The stream still contains 0.5, 0.3 and the high sensitivity, but they are not taken from a
    // version 4 stream, so the values set at construction remain.
    EXPECT_EQ(v4->GetScoreThreshold(), 0.7);
    EXPECT_EQ(v4->GetResThreshold(), 0.1);
    EXPECT_EQ(v4->GetSensitivity(), gsNormal);
    EXPECT_EQ(GroupNames(v4), Joined(Numbered(1, 6), {"Unknown", "Negative"}));
    EXPECT_EQ(v4->GetMinTemp(), 41);
    EXPECT_EQ(v4->GetMaxTemp(), 95);
    // One warning for each end, the minimum first. The messages below depend on this order.
    EXPECT_EQ(Reported(), (std::vector<std::uint32_t>{7221, 7221}));
    ASSERT_EQ(Framework.Errors->Reports.size(), 2u);
    EXPECT_EQ(Framework.Errors->Reports[0].Message,
              "Minimum melt temperature outside the valid range. Reset to the Minimum temperature in the melt data.");
    EXPECT_EQ(Framework.Errors->Reports[1].Message,
              "Maximum melt temperature outside the valid range. Reset to the Maximum temperature in the melt data.");
    // A resolution threshold above the score threshold.
    TMeltGenoAnalysis* crossed = load(WithProp(WithProp(xml, "ScoreThreshold", "0.5"), "ResThreshold", "0.6"));
    // The resolution of 0.6 is put just under the score: 0.5 - 0.01 = 0.49. The result is compared
    // as a double with tolerance, because the subtraction may round.
    EXPECT_DOUBLE_EQ(crossed->GetResThreshold(), 0.49);
    EXPECT_EQ(Reported(), (std::vector<std::uint32_t>{7222}));
}

TEST_F(MeltGenoAnalysisTest, ACalculatedExternalAnalysisWithoutStandardSamplesAndOldCalculationsAreDropped) {
    TMeltGenoAnalysis* a = Genotyping(3);
    TKitExperiment* e = ObjectOf<TKitExperiment>(Experiments.back());
    // Sets the external mode without giving a standard, then forces the calculated state. The
    // stream thus describes a calculated analysis whose standard is empty.
    a->SetStandardMode(smUseExternal);
    a->SetCalculatedForTest();
    const std::string xml = Xml(static_cast<IMeltGenoAnalysis*>(a));
    Framework.Errors->Reports.clear();
    TMeltGenoAnalysis* b = Load<TMeltGenoAnalysis>("Qual_Mut_Detection", xml, e);
    EXPECT_EQ(b->GetStandardMode(), smAutoGroup);
    // Beside the melt base's note that the test's calculated state has no smoothed data (7217).
    EXPECT_EQ(Reported(), (std::vector<std::uint32_t>{7224, 7217}));
    EXPECT_EQ(Framework.Errors->Reports[0].Message, "Error reading standard, standard set to Auto Group.");
    // Below version 6 the calculation is lost.
    a->SetStandardMode(smAutoGroup);
    // The state is forced again after the change of mode, so that the stream has a calculation to
    // lose.
    a->SetCalculatedForTest();
    // Lowers the version of the analysis alone. The pattern includes the class name, so the
    // objects inside keep theirs.
    const std::string v5 = AllReplaced(Xml(static_cast<IMeltGenoAnalysis*>(a)), "class=\"Qual_Mut_Detection\" version=\"9\"",
                                       "class=\"Qual_Mut_Detection\" version=\"5\"");
    Framework.Errors->Reports.clear();
    TMeltGenoAnalysis* c = Load<TMeltGenoAnalysis>("Qual_Mut_Detection", v5, e);
    EXPECT_FALSE(c->GetCalculated());
    EXPECT_EQ(Reported(), (std::vector<std::uint32_t>{7217, 7223}));
    EXPECT_EQ(Framework.Errors->Reports[1].Message, "MeltGeno analysis calculation was lost because of version issues");
}

TEST_F(MeltGenoAnalysisTest, SampleHeightsFollowHasHeightsAndClearingKeepsTheNoise) {
    TMeltGenoAnalysis* a = Genotyping(2);
    TKitExperiment* e = ObjectOf<TKitExperiment>(Experiments.back());
    a->Prepare();
    Typer.Answers = {{{1, 2}, {}}};
    ASSERT_TRUE(Calculated(a)) << ErrorOf(a);
    const std::string xml = Xml(static_cast<IMeltGenoAnalysis*>(a));
    // Turns the flag on and fills the list in both samples at once, since both helpers change
    // every match in the text.
    const std::string withHeights = WithList(WithProp(xml, "HasHeights", "1"), "Heights", {1.5, 2.5});
    auto* b = Load<TMeltGenoAnalysis>("Qual_Mut_Detection", withHeights, e);
    auto* s = ObjectOf<TGenotypeSample>(b->GetSample(0));
    EXPECT_EQ(s->GetHeights(), (TVec{1.5, 2.5}));
    // The noise passes through its text form, hence the small tolerance. The check against 0.0
    // below rules out that two empty values were compared.
    EXPECT_NEAR(s->GetMeltNoise(), ObjectOf<TGenotypeSample>(a->GetSample(0))->GetMeltNoise(), 1e-12);
    EXPECT_NE(s->GetMeltNoise(), 0.0);
    // The same two heights without switching on HasHeights: the list is in the text, but the
    // sample leaves it out.
    auto* none = Load<TMeltGenoAnalysis>("Qual_Mut_Detection", WithList(xml, "Heights", {1.5, 2.5}), e);
    EXPECT_TRUE(ObjectOf<TGenotypeSample>(none->GetSample(0))->GetHeights().empty());
    // The flag and the list are both there, yet a version 1 sample does not take its heights from
    // the stream.
    auto* v1 = Load<TMeltGenoAnalysis>(
        "Qual_Mut_Detection", AllReplaced(withHeights, "class=\"GenoSample\" version=\"2\"", "class=\"GenoSample\" version=\"1\""), e);
    EXPECT_TRUE(ObjectOf<TGenotypeSample>(v1->GetSample(0))->GetHeights().empty());
    // Clearing the calculations keeps the noise.
    auto* cleared = ObjectOf<TGenotypeSample>(a->GetSample(0));
    const double noise = cleared->GetMeltNoise();
    // Makes sure there is a curve to clear; without it the check for an empty curve after
    // ClearCalculations would show nothing.
    ASSERT_FALSE(cleared->GetSmoothedMeltingCurve().empty());
    cleared->ClearCalculations();
    EXPECT_TRUE(cleared->GetSmoothedMeltingCurve().empty());
    EXPECT_TRUE(cleared->GetHeights().empty());
    EXPECT_EQ(cleared->GetMeltNoise(), noise);
}

TEST_F(MeltGenoAnalysisTest, OlderStandardsGiveZeroHeightsRefuseVersionOneAndKeepTheirFlatRecordByMode) {
    TMeltGenoAnalysis* a = Genotyping(3);
    TKitExperiment* e = ObjectOf<TKitExperiment>(Experiments.back());
    a->Prepare();
    Typer.Answers = {{{1, 2, 1}, {1}}};
    ASSERT_TRUE(Calculated(a)) << ErrorOf(a);
    Intf<IGroupingStandard> made = a->CreateStandard();
    // Three melting temperatures are written in, so that the number of heights filled in for older
    // samples can be seen.
    const std::string xml = WithList(Xml(made.get()), "Tms", {70, 75, 80});
    auto sampleOf = [](TGenotypeStandard* s) {
        return ObjectOf<TGenotypeStandardSample>(Rtl::As<IStandard>(Intf<Rtl::IInterface>(static_cast<IGroupingStandard*>(s)))->GetSample(0));
    };
    auto* same = Load<TGenotypeStandard>("GenoStd", xml, e);
    EXPECT_EQ(sampleOf(same)->GetTms(), (TVec{70, 75, 80}));
    EXPECT_EQ(same->GetExtData()->GetSourceExpName(), "Run 1");
    // A version 2 sample gets a height of zero for each melting temperature, here three, although
    // the stream itself has newer content.
    const std::string v2 = AllReplaced(xml, "class=\"GenoStdSample\" version=\"3\"", "class=\"GenoStdSample\" version=\"2\"");
    EXPECT_EQ(sampleOf(Load<TGenotypeStandard>("GenoStd", v2, e))->GetHeights(), (TVec{0, 0, 0}));
    // Version 1 is not mended but refused, and the error comes out of the load itself.
    const std::string v1 = AllReplaced(xml, "class=\"GenoStdSample\" version=\"3\"", "class=\"GenoStdSample\" version=\"1\"");
    EXPECT_EQ(NumberOf([&] { Load<TGenotypeStandard>("GenoStd", v1, e); }), 7057);
    // Version 3 inside an analysis: no record for a run's own standard, the flat keys for an external one.
    a->SetStandardMode(smUseExternal);
    a->UseStandard(made.get());
    const std::string external = Flattened(Xml(static_cast<IMeltGenoAnalysis*>(a)));
    // Shows that the record was really taken out, as Flattened returns its text unchanged when it
    // finds none.
    ASSERT_EQ(external.find("ExtData"), std::string::npos);
    Framework.Errors->Reports.clear();
    auto* b = Load<TMeltGenoAnalysis>("Qual_Mut_Detection", external, e);
    EXPECT_EQ(Rtl::As<IExternalStandard>(b->GetStandard())->GetSourceExpName(), "Run 1");
    EXPECT_EQ(Rtl::As<IExternalStandard>(b->GetStandard())->GetNumerator()->GetEmissionWL(), 520u);
    // Only the mode differs from the stream before; the flat keys are still in the text. The check
    // below makes sure that the replacement took place.
    const std::string auto3 = Replaced(external, "<prop name=\"StandardMode\">smUseExternal</prop>",
                                       "<prop name=\"StandardMode\">smAutoGroup</prop>");
    ASSERT_NE(auto3, external);
    auto* c = Load<TMeltGenoAnalysis>("Qual_Mut_Detection", auto3, e);
    EXPECT_EQ(c->GetStandardMode(), smAutoGroup);
    // The flat keys are passed over when the mode is not external, so the name stays empty, and
    // neither of the two loads reports anything.
    EXPECT_EQ(Rtl::As<IExternalStandard>(c->GetStandard())->GetSourceExpName(), "");
    EXPECT_TRUE(Reported().empty());
    // Version 2 on its own: the flat keys and a note that it is outdated.
    const std::string alone = AllReplaced(Flattened(xml), "class=\"GenoStd\" version=\"3\"", "class=\"GenoStd\" version=\"2\"");
    // Flattened has already brought the standard to version 3, and the replacement takes it on to
    // 2. No analysis encloses it, so no mode decides about the flat keys and they are read.
    auto* old = Load<TGenotypeStandard>("GenoStd", alone, e);
    EXPECT_EQ(old->GetExtData()->GetInstrumentID(), "Cycler 7");
    // Fatal, because the next two lines use the first report. The list was empty before this load,
    // so 7225 comes from it alone.
    ASSERT_EQ(Reported(), (std::vector<std::uint32_t>{7225}));
    EXPECT_EQ(Framework.Errors->Reports[0].Severity, NelkoES_Info);
    EXPECT_EQ(Framework.Errors->Reports[0].Message, "This standard is outdated, calculations using it may not be accurate.");
}

TEST_F(MeltGenoAnalysisTest, StandardsAreEquivalentByTheirRecordIgnoringTechnicianAndNeverWithoutADenominator) {
    TMeltGenoAnalysis* a = Genotyping(2);
    a->GetChannelRatio()->SetDenominatorIndex(1);
    // Makes a standard whose record differs only in what the arguments say, so that each
    // comparison below tests one thing.
    auto standard = [&](const std::string& technician, double runTime, bool denominator) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("GenoStd", nullptr, "");
        Keep.push_back(root);
        Intf<IExternalStandard> x = Rtl::As<IExternalStandard>(root);
        x->SetAnalysisNotes("notes");
        x->SetCCID("cc");
        // The name carries the technician's, so the pair "ann" and "bob" also shows that a
        // different compensation name does no harm as long as the id is the same.
        x->SetCCName(technician + " cc");
        x->SetChemistryTag("T1");
        x->SetInstrumentID("I1");
        x->SetLotNo("L1");
        x->SetNumerator(a->GetChannelRatio()->GetNumerator().get());
        x->SetDenominator(denominator ? a->GetChannelRatio()->GetDenominator().get() : nullptr);
        x->SetSourceExpName("Run 1");
        x->SetSourceExpRunTime(runTime);
        x->SetTechnician(technician);
        return ObjectOf<TGenotypeStandard>(root);
    };
    auto equivalent = [](TGenotypeStandard* x, TGenotypeStandard* y) {
        return x->EquivalentTo(Rtl::As<IIntfPersistent>(Intf<Rtl::IInterface>(static_cast<IGroupingStandard*>(y))).get());
    };
    // Without a denominator nothing would be equivalent, and the checks that expect false would
    // pass for the wrong reason.
    ASSERT_TRUE(a->GetChannelRatio()->GetDenominator());
    TGenotypeStandard* base = standard("ann", 39000.0, true);
    EXPECT_TRUE(equivalent(base, standard("bob", 39030.0, true)));
    // Run times need not be equal: a difference of 30 was accepted above, one of 50 is not, so the
    // limit lies between them.
    EXPECT_FALSE(equivalent(base, standard("ann", 39050.0, true)));
    // These two agree in every field, and still the missing denominator alone makes them differ.
    EXPECT_FALSE(equivalent(standard("ann", 39000.0, false), standard("ann", 39000.0, false)));
    TGenotypeStandard* other = standard("ann", 39000.0, true);
    other->GetExtData()->SetLotNo("L2");
    EXPECT_FALSE(equivalent(base, other));
}

// ---- The analysis-type service

TEST_F(MeltGenoAnalysisTest, TheServiceRegistersTheTypeItsHeaderAndColumnsAndTakesThemAway) {
    Intf<IEMMutDetectService> service = Rtl::As<IEMMutDetectService>(Service);
    // The checks of the names and the version use the object itself, reached through the
    // interface. The pointer must not be used after the service is let go below.
    auto* object = dynamic_cast<TEMMutDetectService*>(Service.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetVersionDescription(), "KORAL MeltGeno Analysis Module");
    std::vector<std::string> names;
    object->GetAnalysisNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Qual_Mut_Detection"}));
    Intf<IObjectClass> analysisClass = Schema()->FindObjectClass("Qual_Mut_Detection");
    ASSERT_TRUE(analysisClass);
    EXPECT_EQ(analysisClass->GetDescription(), "Melt Curve Genotyping");
    EXPECT_EQ(analysisClass->GetShortName(), "Melt Curve Genotyping");
    EXPECT_EQ(analysisClass->GetCategory(), "Analysis");
    ASSERT_TRUE(Schema()->FindObjectClass("GenoSample"));
    EXPECT_EQ(Schema()->FindObjectClass("GenoSample")->GetDescription(), "MeltGeno Sample");
    EXPECT_EQ(Schema()->FindObjectClass("GenoStd")->GetCategory(), "Melt Standard");
    // The header line: eleven titles, five of them quoted.
    EXPECT_TRUE(TnTest::MatchesGolden(TEMMutDetectService::HeaderSheet(), TnTest::DataPath(__FILE__, "MeltGenoHeader.xsl")));
    // The input is an empty element, so the output comes from the sheet alone: the titles,
    // separated by tabs and without a line end.
    EXPECT_EQ(uXMLSummaryGenerator::Transform("<TMeltGenoAnalysisHeader/>", TEMMutDetectService::HeaderSheet()),
              "\"Analysis Name\"\tIncluded\tPosition\t\"Sample Name\"\t\"Group\"\tResolution\tScore\tManual Group\t"
              "\"Status Codes\"\t\"Status Description\"\tCall");
    // "AllowFactorII" answers yes only for "1".
    FrameworkFakes::TFakeFolder* folder = Framework.ConfigFolder("KORAL_QualMutDetectService");
    for (const auto& [value, allowed] : std::vector<std::pair<std::string, bool>>{{"0", false}, {"true", false}, {"", false}, {"1", true}}) {
        // The folder's values change between calls to the same service, so the answer has to be
        // read each time and not remembered.
        folder->Values = {{"AllowFactorII", value}};
        EXPECT_EQ(service->GetCanDoFactorII(), allowed) << value;
    }
    // With the key missing altogether the answer is no, as it is for an empty value.
    folder->Values.clear();
    EXPECT_FALSE(service->GetCanDoFactorII());
    // The sample properties of the family.
    TMeltGenoAnalysis* a = Genotyping({{mstMeltStd, "wt"}});
    a->Prepare();
    EXPECT_EQ(a->GetSample(0)->GetSampleType(), mstMeltStd);
    EXPECT_EQ(a->GetSample(0)->GetGenotype(), "wt");
    // Objects of the service's classes and both references to the service, the local one and the
    // fixture's, are released before the module is unloaded. From here on the raw pointers above
    // are no longer valid.
    Experiments.clear();
    service = nullptr;
    Service = nullptr;
    ASSERT_TRUE(Framework.Unload("KORAL_QualMutDetectService"));
    // The classes were found earlier in this test, so their absence now shows that unloading took
    // the registrations away.
    EXPECT_FALSE(Schema()->FindObjectClass("Qual_Mut_Detection"));
    EXPECT_FALSE(Schema()->FindObjectClass("GenoSample"));
}

// ---- The standard query

TEST_F(MeltGenoAnalysisTest, TheQueryToolDescribesTwelvePathsBelowVersionFourAndAsksBothRecords) {
    auto* tool = Rtl::New<TGenotypeStdQueryTool>();
    // Holds a counted reference from the start, so that a temporary interface made from the tool
    // cannot be the last one and destroy it.
    Intf<BaseStore::IQueryTool> held(static_cast<BaseStore::IQueryTool*>(tool));
    EXPECT_EQ(tool->GetVersion(), 4);
    EXPECT_EQ(Schema()->FindObjectClass("GenoQueryTool")->GetDescription(), "MeltGeno Standard Query");
    BaseStore::TInterfaceDynArray list;
    std::vector<std::string> names;
    // 3 is the version already stored. It is below the tool's 4, so all the descriptors are handed
    // out; with 4, further down, there is nothing new to add.
    tool->GetDescriptors(3, list, names);
    const std::vector<std::string> expected{
        "GenoName",             "GenoOwner",           "GenoStdNumEmission",  "GenoStdDenEmission",
        "GenoStdNumExcitation", "GenoStdDenExcitation", "GenoStdUseCC",        "GenoStdNumEmissionB",
        "GenoStdDenEmissionB",  "GenoStdNumExcitationB", "GenoStdDenExcitationB", "GenoStdUseCCB"};
    EXPECT_EQ(names, expected);
    // The list and the names are filled side by side, and this checks that entry for entry they
    // belong together.
    std::vector<std::string> got;
    for (const auto& d : list) got.push_back(Rtl::As<BaseStore::IQueryObjectDescriptor>(d)->GetName());
    EXPECT_EQ(got, expected);
    // Class, then the named objects, then the property.
    EXPECT_EQ(Rtl::As<BaseStore::IQueryObjectDescriptor>(list[0])->GetItemCount(), 2);
    // GenoStdNumEmission needs three steps, and GenoStdNumExcitationB, at index 9, four: it passes
    // through one more named object on the way to its property.
    EXPECT_EQ(Rtl::As<BaseStore::IQueryObjectDescriptor>(list[2])->GetItemCount(), 3);
    EXPECT_EQ(Rtl::As<BaseStore::IQueryObjectDescriptor>(list[9])->GetItemCount(), 4);
    for (const auto& d : list) EXPECT_EQ(Rtl::As<BaseStore::IQueryObjectDescriptor>(d)->GetValueType(), BaseStore::qtString);
    BaseStore::TInterfaceDynArray none;
    std::vector<std::string> noNames;
    tool->GetDescriptors(4, none, noNames);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(noNames.empty());
    std::vector<std::string> nameDescriptors, ownerDescriptors;
    tool->GetNameDescriptors(nameDescriptors);
    tool->GetOwnerDescriptors(ownerDescriptors);
    EXPECT_EQ(nameDescriptors, std::vector<std::string>{"GenoName"});
    EXPECT_EQ(ownerDescriptors, std::vector<std::string>{"GenoOwner"});
    // The query: both records, the denominator only when given, the flag as 1 or 0.
    TMeltGenoAnalysis* a = Genotyping(1);
    a->GetChannelRatio()->SetDenominatorIndex(1);
    Intf<IChannel> numerator = a->GetChannelRatio()->GetNumerator(), denominator = a->GetChannelRatio()->GetDenominator();
    const std::string single = tool->GenoStdQuery(false, numerator.get(), nullptr)->GetQueryString();
    for (const char* d : {"GenoStdNumEmission", "GenoStdNumExcitationB", "GenoStdUseCC", "GenoStdUseCCB", "520", "or"})
        EXPECT_NE(single.find(d), std::string::npos) << d << "\n" << single;
    // None of the denominator's names contains anything but "Den" in that place, so one search
    // covers all four paths.
    EXPECT_EQ(single.find("Den"), std::string::npos) << single;
    const std::string ratio = tool->GenoStdQuery(true, numerator.get(), denominator.get())->GetQueryString();
    for (const char* d : {"GenoStdDenEmission", "GenoStdDenExcitationB", "560"})
        EXPECT_NE(ratio.find(d), std::string::npos) << d << "\n" << ratio;
    // Without a persistence manager the tool refuses.
    EXPECT_ANY_THROW(tool->ExecuteGenoStdQuery(false, numerator.get(), nullptr));
    Intf<IChannel> wide = Rtl::As<IChannel>(intDUDuvModelSvc::ExpModel()->CreateObject("Channel", nullptr, ""));
    // The value fits an unsigned 32-bit number but is above 2147483647, the largest signed one.
    // The tool raises an error instead of putting a wrapped, negative wavelength into the query.
    wide->SetEmissionWL(3000000000u);
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { tool->GenoStdQuery(false, wide.get(), nullptr); }),
              "Range check error: wave length 3000000000");
}

} // namespace MeltGenoAnalysisTests
