// The grouping analysis base on an analysis and sample of the test's own: groups, standard mode, temperature
// window, manual groups, standards and their group bindings, the stream of every stored form; the channel
// properties, importers, filter controllers, socket information, registrations and the export's style sheet.

#include "analysis/melting/grouping/testsupport/GroupingKit.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/uXMLSummaryGenerator.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <regex>

namespace GroupingTests {

// Classes that forgot their overrides.
class TBareGroupingAnalysis : public TGroupingAnalysis {
    TN_CLASS(TBareGroupingAnalysis, TGroupingAnalysis)
};
// The public TypePropName only forwards to GetSampleTypePropName, so that a test can trigger the
// assertion that a sample class without its own override runs into.
class TBareGroupingSample : public TGroupingSample {
    TN_CLASS(TBareGroupingSample, TGroupingSample)
public:
    std::string TypePropName() { return GetSampleTypePropName(); }
};

// A sample-type filter whose rows the test may check and uncheck.
class TCheckableTypeFilter : public TGroupingSampleTypeFilterController {
    TN_CLASS(TCheckableTypeFilter, TGroupingSampleTypeFilterController)
public:
    using TBaseFilterController::SetCheckedValues;
};

// Registration happens during static initialisation, before the fixture loads the schema. The bare
// sample class gets no registrar here; its test creates both classes with Rtl::New.
inline const Rtl::TClassRegistrar RegisterBareAnalysis(TBareGroupingAnalysis::StaticClass());

// Replaces the first occurrence only and returns the text unchanged when there is none. A caller
// that needs the replacement must therefore notice a miss by what it checks afterwards.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Cuts out every prop element with this name and plain text content. The quote after the name
// keeps longer names that merely start with it, and an element with nested tags stays because the
// content may hold no "<". The name goes into the pattern unescaped, so it must contain no regex
// characters.
std::string WithoutProp(const std::string& xml, const std::string& name) {
    return std::regex_replace(xml, std::regex("<prop name=\"" + name + "\"[^>]*>[^<]*</prop>"), "");
}

// Gives the names in list order, so a comparison checks order and count as well. Each item must
// support IEMNamedObject, since the result of the cast is used at once.
std::vector<std::string> Names(IEMList* list) {
    std::vector<std::string> r;
    for (std::int32_t i = 0; i < list->GetCount(); ++i) r.push_back(Rtl::As<IEMNamedObject>(list->GetItems(i))->GetName());
    return r;
}

std::vector<std::string> Captions(IAnalysisFilterController* f) {
    std::vector<std::string> r;
    for (std::int32_t i = 0; i < f->GetCaptions()->Count(); ++i) r.push_back(f->GetCaptions()->Get(i));
    return r;
}

class GroupingTest : public ::testing::Test {
protected:
    // The order matters: the main thread is set before anything loads, both packages are loaded
    // before AfterLoad runs, and the kit's classes are added on top of the finished framework. If
    // the model package does not load, the fatal assertion ends SetUp and the test body is
    // skipped, but TearDown still runs.
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        Framework.Manager->AfterLoad();
        RegisterKitGrouping();
    }
    // Releases the roots from last to first, so an analysis loaded from XML goes before the plate
    // it was read against, and all of them go before their classes are unregistered.
    void TearDown() override {
        while (!Experiments.empty()) Experiments.pop_back();
        UnregisterKitGrouping();
    }
    // The list of types may be shorter than the number of wells; several tests give a type for the
    // first well only. The new plate goes into Experiments, which is where the stream test picks
    // it up again with back().
    TKitExperiment* NewPlate(std::size_t wells, const std::vector<TGroupingSampleType>& types = {}) {
        return NewGroupingPlate(Experiments, wells, types);
    }
    TGroupKitAnalysis* AddGrouping(TKitExperiment* e) { return AddKitGrouping(e); }
    // Uses EXPECT_NE because a fatal assertion cannot stand in a function that returns a value, so
    // a failure comes back as nullptr and the caller has to check it. After Prepare the standard
    // mode is already chosen, while the temperature window is still uncalculated until it is first
    // read. The pointer is plain and keeps nothing alive.
    TGroupKitAnalysis* Grouping(std::size_t wells, const std::vector<TGroupingSampleType>& types = {}) {
        TGroupKitAnalysis* a = AddGrouping(NewPlate(wells, types));
        EXPECT_NE(a, nullptr);
        if (a) a->Prepare();
        return a;
    }
    // Declared before Experiments so that it is destroyed after it: should any root still be held,
    // it is released while the framework exists.
    TnTest::TServiceHarness Framework;
    std::vector<Intf<IEMRoot>> Experiments;
};

// ---- The analysis

TEST_F(GroupingTest, ANewAnalysisHasItsDefaultsAndClearKeepsGroupsAndStandard) {
    // Every value is moved away from its default before Clear, since otherwise a reset could not
    // be told from a value that was never touched.
    TGroupKitAnalysis* a = Grouping(3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetClassVersion(), 9);
    EXPECT_TRUE(a->GetAlgoOptimizeMeltTemp());
    EXPECT_EQ(a->GetGroups()->GetCount(), 0);
    EXPECT_EQ(a->GetStandard(), nullptr);
    a->CreateDefaultGroups(2, false, false, true);
    Intf<IGroupingStandard> standard =
        Rtl::As<IGroupingStandard>(intDUDuvModelSvc::ExpModel()->CreateObject("GroupKitStandard", nullptr, ""));
    a->SetStandard(standard.get());
    a->SetStandardMode(smUseExternal);
    a->SetAlgoOptimizeMeltTemp(false);
    EXPECT_EQ(a->GetMinMeltTemp(), 41);
    // Clear draws a line between settings and content: the mode falls back to smNotSet and the
    // optimize flag to true, but the three groups and the very same standard object survive.
    a->Clear(false, false);
    EXPECT_EQ(a->GetStandardMode(), smNotSet);
    EXPECT_TRUE(a->GetAlgoOptimizeMeltTemp());
    EXPECT_EQ(Names(a->GetGroups().get()), (std::vector<std::string>{"1", "2", "Negative"}));
    EXPECT_EQ(a->GetStandard().get(), standard.get());
}

TEST_F(GroupingTest, TheStandardModeIsChosenAtTheFirstSubsetChangeAndThenKept) {
    struct TCase {
        const char* Name;
        std::vector<TGroupingSampleType> Types;
        TgrStandardMode Mode;
    };
    // One melt standard anywhere on the plate is enough for smUseInternal, even in the last well.
    // Positive and negative controls do not count as standards and lead to smAutoGroup.
    const TCase cases[] = {
        {"a melt standard", {mstUnknown, mstPosControl, mstMeltStd}, smUseInternal},
        {"controls only", {mstNegControl, mstPosControl, mstUnknown}, smAutoGroup},
    };
    for (const TCase& c : cases) {
        TGroupKitAnalysis* a = Grouping(3, c.Types);
        ASSERT_NE(a, nullptr) << c.Name;
        EXPECT_EQ(a->GetStandardMode(), c.Mode) << c.Name;
        // Chosen once: another subset change with other sample types keeps it.
        a->Sample(2)->GetSampleTypeProp()->SetSampleType(c.Mode == smAutoGroup ? mstMeltStd : mstUnknown);
        a->SubsetChanged();
        EXPECT_EQ(a->GetStandardMode(), c.Mode) << c.Name;
    }
    // Not yet chosen: the next subset change chooses.
    TGroupKitAnalysis* a = Grouping(3, {mstMeltStd});
    // Setting smNotSet by hand opens the choice again. The mode was smUseInternal from the melt
    // standard; with the only sample turned to unknown, the next SubsetChanged arrives at
    // smAutoGroup.
    a->SetStandardMode(smNotSet);
    a->Sample(0)->GetSampleTypeProp()->SetSampleType(mstUnknown);
    a->SubsetChanged();
    EXPECT_EQ(a->GetStandardMode(), smAutoGroup);
}

// Covers three separate effects of a setter: the change notice by property name, the
// OnInformationChanged callback and the loss of the calculated state.
TEST_F(GroupingTest, SettersAnnounceOnlyChangesAndInvalidateTheCalculation) {
    TGroupKitAnalysis* a = Grouping(2);
    int informed = 0;
    a->SetOnInformationChanged([&](Rtl::TObject*) { ++informed; });
    TChangeCounter changes(a->AsEMRoot());
    a->SetCalculatedForTest();
    // Both setters get the value that is already there (true is the default of the optimize flag),
    // so the calculated state must survive and no notice may be counted.
    a->SetStandardMode(a->GetStandardMode());
    a->SetAlgoOptimizeMeltTemp(true);
    EXPECT_TRUE(a->GetCalculated());
    EXPECT_EQ(changes.Count("StandardMode") + changes.Count("AlgoOptimizeTemp"), 0);
    // Without a melt standard on the plate the mode was smAutoGroup, so this is a real change: it
    // drops the calculation, sends one notice and calls the callback once.
    a->SetStandardMode(smUseExternal);
    EXPECT_FALSE(a->GetCalculated());
    EXPECT_EQ(changes.Count("StandardMode"), 1);
    EXPECT_EQ(informed, 1);
    // The calculated state has to be set again, because the mode change above has already cleared
    // it and would hide what the next setter does.
    a->SetCalculatedForTest();
    a->SetAlgoOptimizeMeltTemp(false);
    EXPECT_FALSE(a->GetCalculated());
    EXPECT_EQ(changes.Count("AlgoOptimizeTemp"), 1);
    // Still 1: changing the optimize flag invalidates and sends its notice but does not call the
    // information callback, unlike the standard mode.
    EXPECT_EQ(informed, 1);
    // The grouping sample properties invalidate a calculated analysis; other properties do not.
    for (const auto& [name, invalidates] : {std::pair{"GroupSampleType", true}, {"Genotype", true}, {"Notes", false}}) {
        // Set anew in each pass, so that the invalidation by one property cannot pass for the
        // effect of the next.
        a->SetCalculatedForTest();
        a->PropertyChanged(name);
        EXPECT_EQ(a->GetCalculated(), !invalidates) << name;
    }
}

TEST_F(GroupingTest, TheWindowIsTheFirstSamplesRoundedEndsOneDegreeInside) {
    TGroupKitAnalysis* a = Grouping(2);
    // The counter is attached before the first read because that read is what calculates the
    // window and announces it.
    TChangeCounter changes(a->AsEMRoot());
    // 40.5 rounds to 40 and 95.5 to 96 (halves to the even neighbour).
    EXPECT_EQ(a->GetMinMeltTemp(), 41.0);
    // The lower end is 40 + 1 = 41 and the upper end 96 - 1 = 95. Reading the second end finds the
    // window known, so both reads together make one notice.
    EXPECT_EQ(a->GetMaxMeltTemp(), 95.0);
    EXPECT_EQ(changes.Count("MinMaxMeltTemp"), 1);
    // New temperatures alone do not move a known window; it takes an explicit
    // CalculateMinMaxMeltTemp. Then 60.4 rounds to 60 and gives 61, and 89.6 rounds to 90 and
    // gives 89.
    a->Sample(0)->SetTemperatures({60.4, 70.0, 89.6});
    EXPECT_EQ(a->GetMinMeltTemp(), 41.0) << "kept once known";
    a->CalculateMinMaxMeltTemp();
    EXPECT_EQ(a->GetMinMeltTemp(), 61.0);
    EXPECT_EQ(a->GetMaxMeltTemp(), 89.0);
    // Without temperatures nothing changes.
    a->Sample(0)->SetTemperatures({});
    a->CalculateMinMaxMeltTemp();
    EXPECT_EQ(a->GetMinMeltTemp(), 61.0);
    // Two notices in all: one from the first read and one from the recalculation with new
    // temperatures. The recalculation on an empty list keeps the old window and stays silent.
    EXPECT_EQ(changes.Count("MinMaxMeltTemp"), 2);
}

TEST_F(GroupingTest, DefaultGroupsFollowTheirFlagsInTheirOrder) {
    struct TCase {
        std::int32_t Count;
        bool Weak, PositiveOrUnknown, Negative;
        std::vector<std::string> Names;
    };
    // The numbered groups come first, starting at 1, then Weak Positive, then the positive or
    // unknown group, then Negative. The third flag gives "Positive" when there are no numbered
    // groups and "Unknown" when there are three. A negative count gives no numbered groups, the
    // same as zero.
    const TCase cases[] = {
        {0, false, true, true, {"Positive", "Negative"}},
        {3, true, true, false, {"1", "2", "3", "Weak Positive", "Unknown"}},
        {-1, false, false, false, {}},
        {1, true, false, true, {"1", "Weak Positive", "Negative"}},
    };
    for (const TCase& c : cases) {
        TGroupKitAnalysis* a = Grouping(1);
        TChangeCounter changes(Rtl::As<IEMRoot>(a->GetGroups()).get());
        a->CreateDefaultGroups(c.Count, c.Weak, c.PositiveOrUnknown, c.Negative);
        EXPECT_EQ(Names(a->GetGroups().get()), c.Names) << c.Count;
        // The names alone would not show which class was created, so each item is also asked for
        // the group interface.
        for (std::int32_t i = 0; i < a->GetGroups()->GetCount(); ++i)
            EXPECT_TRUE(Rtl::Supports<IGroupingGroup>(a->GetGroups()->GetItems(i))) << i;
    }
}

TEST_F(GroupingTest, GroupNamesPreferTheManualGroupAreEmptyWhenExcludedAndTheStarComesAndGoes) {
    TGroupKitAnalysis* a = Grouping(2);
    a->CreateDefaultGroups(2, false, false, false);
    TGroupingSample* s = a->Sample(0);
    EXPECT_EQ(s->GetGroupName(), "");
    // This is the calculated group. It stays stored beneath a manual one, which is why the name
    // can fall back to "1" later without a new calculation.
    s->SetGroup(a->Group(0).get());
    EXPECT_EQ(s->GetGroupName(), "1");
    TChangeCounter changes(s->AsEMRoot());
    // The manual group wins over the calculated one and puts the star into the status codes.
    // Setting the same group again below changes nothing and sends no second notice.
    s->SetManualGroup(a->Group(1).get());
    EXPECT_EQ(s->GetGroupName(), "2");
    EXPECT_TRUE(s->GetIsManualGroup());
    EXPECT_EQ(s->GetStatusCodes(), "*");
    EXPECT_EQ(s->GetStatusDesc(), "Manually edited");
    s->SetManualGroup(a->Group(1).get());
    EXPECT_EQ(changes.Count("ManualGroup"), 1);
    // Exclusion only hides the name. The calculated group is kept, so after including the sample
    // again and dropping the manual group the name is "1".
    s->SetIsIncluded(false);
    EXPECT_EQ(s->GetGroupName(), "");
    s->SetIsIncluded(true);
    s->SetManualGroup(nullptr);
    EXPECT_EQ(changes.Count("ManualGroup"), 2);
    EXPECT_EQ(s->GetGroupName(), "1");
    EXPECT_EQ(s->GetStatusCodes(), "");
    // There is no manual group left at this point, so clearing is no change and the count stays at
    // 2.
    s->ClearManualGroup();
    EXPECT_EQ(changes.Count("ManualGroup"), 2);
    // A status already there stays when a manual group comes.
    s->AddStatusPrim("W", "Warned", false);
    s->SetManualGroup(a->Group(1).get());
    EXPECT_EQ(s->GetStatusCodes(), "W");
    // These get values other than their defaults so that the reset by ClearCalculations can be
    // seen. It drops the manual group too, not just the calculated results.
    s->SetResolution(0.5);
    s->SetScore(7);
    s->SetIsStandard(true);
    s->ClearCalculations();
    EXPECT_EQ(s->GetGroup(), nullptr);
    EXPECT_EQ(s->GetManualGroup(), nullptr);
    EXPECT_EQ(s->GetResolution(), 0.0);
    EXPECT_EQ(s->GetScore(), 0.0);
    EXPECT_FALSE(s->GetIsStandard());
    // A group handed in as data becomes the calculated group.
    s->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IVodRoot>(a->Group(1))->GetObject()));
    EXPECT_EQ(s->GetGroup().get(), a->Group(1).get());
}

TEST_F(GroupingTest, SampleTypesAndGenotypesComeFromTheChannelProperties) {
    TGroupKitAnalysis* a = Grouping(4, {mstUnknown, mstPosControl, mstNegControl, mstMeltStd});
    // The first flag is for GetIsControl, the second for GetIsStandardControl. A melt standard
    // counts as both, while the positive and negative controls are controls only. The wells hold
    // the types in the order of their enum values, which lets the loop compare the type with its
    // index.
    const std::pair<bool, bool> controls[] = {{false, false}, {true, false}, {true, false}, {true, true}};
    for (std::int32_t i = 0; i < 4; ++i) {
        TGroupingSample* s = a->Sample(i);
        EXPECT_EQ(s->GetSampleType(), static_cast<TGroupingSampleType>(i)) << i;
        EXPECT_EQ(s->GetIsControl(), controls[i].first) << i;
        EXPECT_EQ(s->GetIsStandardControl(), controls[i].second) << i;
        EXPECT_EQ(s->GetIsPositiveControl(), i == 1) << i;
        EXPECT_EQ(s->GetIsNegativeControl(), i == 2) << i;
    }
    a->Sample(1)->GetGenoProp()->SetText("wt/mut");
    EXPECT_EQ(a->Sample(1)->GetGenotype(), "wt/mut");
    // The text set on the property is seen through the sample object and through the analysis's
    // accessor alike. That accessor throws for an index beyond the samples, here 9 of 4.
    EXPECT_EQ(a->GetGroupingSample(1)->GetGenotype(), "wt/mut");
    EXPECT_THROW(a->GetGroupingSample(9), Rtl::Exception);
}

TEST_F(GroupingTest, ARenamedGroupRenamesItsBoundStandardSamplesAndAFreedOneLetsGo) {
    TGroupKitAnalysis* a = Grouping(1);
    a->CreateDefaultGroups(2, false, false, false);
    // The interface reference keeps the object alive; std1 is only a plain pointer into it and
    // must not be used after bound has gone.
    Intf<IEMRoot> bound = intDUDuvModelSvc::ExpModel()->CreateObject("GroupKitStdSample", nullptr, "S1");
    auto* std1 = ObjectOf<TGroupingStandardSample>(bound);
    // Binding takes over the name of the group as genotype at once and then follows later renames
    // of that group.
    std1->SetGroup(a->Group(0).get());
    EXPECT_EQ(std1->GetGenotype(), "1");
    Rtl::As<IEMNamedObject>(a->Group(0))->SetName("wt/wt");
    EXPECT_EQ(std1->GetGenotype(), "wt/wt");
    // Renaming another group leaves it.
    Rtl::As<IEMNamedObject>(a->Group(1))->SetName("mut/mut");
    EXPECT_EQ(std1->GetGenotype(), "wt/wt");
    // Unbound, the stored text stays.
    std1->SetGroup(nullptr);
    Rtl::As<IEMNamedObject>(a->Group(0))->SetName("wt");
    EXPECT_EQ(std1->GetGenotype(), "wt/wt");
    // A freed standard sample takes its handler with it: a later rename reaches nothing freed.
    {
        Intf<IEMRoot> gone = intDUDuvModelSvc::ExpModel()->CreateObject("GroupKitStdSample", nullptr, "S2");
        ObjectOf<TGroupingStandardSample>(gone)->SetGroup(a->Group(1).get());
    }
    // S2 was released at the end of the block. Had its handler stayed with the group, this rename
    // would call into a freed object; the name check after it merely confirms that the rename went
    // through.
    Rtl::As<IEMNamedObject>(a->Group(1))->SetName("mut");
    EXPECT_EQ(Rtl::As<IEMNamedObject>(a->Group(1))->GetName(), "mut");
}

TEST_F(GroupingTest, StandardSamplesCopyFromSamplesAndStandardsAndReachOnlyTheirRange) {
    TGroupKitAnalysis* a = Grouping(2);
    a->CreateDefaultGroups(1, false, false, false);
    TGroupingSample* s = a->Sample(0);
    s->SetGroup(a->Group(0).get());
    s->SetDiffMeltingCurves({1, 2});
    Intf<IEMRoot> copy = intDUDuvModelSvc::ExpModel()->CreateObject("GroupKitStdSample", nullptr, "C");
    auto* c = ObjectOf<TGroupingStandardSample>(copy);
    // Takes over the temperatures, both curves and the group from the sample. The genotype follows
    // from the group and becomes its name, "1".
    c->Assign(s);
    EXPECT_EQ(c->GetTemperatures(), s->GetTemperatures());
    EXPECT_EQ(c->GetMeltingCurve(), s->GetMeltingCurve());
    EXPECT_EQ(c->GetDiffMeltingCurve(), (std::vector<double>{1, 2}));
    EXPECT_EQ(c->GetGroup().get(), a->Group(0).get());
    EXPECT_EQ(c->GetGenotype(), "1");
    Intf<IEMRoot> second = intDUDuvModelSvc::ExpModel()->CreateObject("GroupKitStdSample", nullptr, "D");
    auto* d = ObjectOf<TGroupingStandardSample>(second);
    // The second source is a standard sample instead of an analysis sample; Assign accepts both
    // and carries the binding along.
    d->Assign(c);
    EXPECT_EQ(d->GetGroup().get(), a->Group(0).get());
    EXPECT_EQ(d->GetGenotype(), "1");
    EXPECT_EQ(d->GetTemperatures(), s->GetTemperatures());
    // d is still bound to group 1 from the assignment before. A source without a group must remove
    // that binding and not leave the old one standing.
    a->Sample(1)->SetGroup(nullptr);
    d->Assign(a->Sample(1));
    EXPECT_EQ(d->GetGroup(), nullptr);
    Intf<IEMRoot> standardRoot = intDUDuvModelSvc::ExpModel()->CreateObject("GroupKitStandard", nullptr, "");
    Intf<IGroupingStandard> standard = Rtl::As<IGroupingStandard>(standardRoot);
    // The sample is added through the general list of IStandard and read back through the typed
    // accessor of IGroupingStandard. With one entry only index 0 is valid, and both neighbours
    // throw.
    Rtl::As<IStandard>(standard)->GetSampleList()->Add(copy.get());
    EXPECT_EQ(standard->GetStdSample(0)->GetGenotype(), "1");
    EXPECT_THROW(standard->GetStdSample(1), Rtl::ERangeError);
    EXPECT_THROW(standard->GetStdSample(-1), Rtl::ERangeError);
}

TEST_F(GroupingTest, StreamsKeepGroupsModeStandardAndManualGroupsByTheirVersionRules) {
    TGroupKitAnalysis* a = Grouping(3);
    FillStoredForm(a);
    TKitExperiment* e = ObjectOf<TKitExperiment>(Experiments.back());
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    // The version in the text is the fixed point for all loads below: 9 is above a group version
    // of 8, so the groups are read, and not above 9, so they are not.
    ASSERT_NE(xml.find("class=\"GroupKitAnalysis\" version=\"9\""), std::string::npos);
    auto load = [&](const std::string& text, std::uint16_t groupVersion) {
        // GroupVersion belongs to the class and not to one analysis, so it keeps its value after a
        // load. Each load therefore sets it before it creates the object.
        TGroupKitAnalysis::GroupVersion = groupVersion;
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("GroupKitAnalysis", nullptr, "");
        auto* b = ObjectOf<TGroupKitAnalysis>(root);
        // A group from before the load shows which rule applied: it is replaced when the stream's
        // groups are read and remains when they are not.
        b->AddGroup("own", false);
        BaseStore::uZDXML::XMLStringToObject(text, b->AsEMRoot(), e, true, false, true);
        // The list takes over the reference. Without it the analysis would be released when the
        // lambda returns, and the plain pointer handed back would dangle.
        Experiments.push_back(root);
        return b;
    };
    // Above the group version the groups come from the stream, with every sample's groups and values.
    TGroupKitAnalysis* b = load(xml, 8);
    EXPECT_EQ(Names(b->GetGroups().get()), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(b->GetStandardMode(), smUseExternal);
    EXPECT_FALSE(b->GetAlgoOptimizeMeltTemp());
    EXPECT_EQ(b->Sample(0)->GetGroupName(), "2");
    EXPECT_EQ(b->Sample(0)->GetResolution(), 0.25);
    EXPECT_EQ(b->Sample(0)->GetScore(), 3.5);
    // Compares the object and not just the name: the manual group must be the one in the loaded
    // analysis, not the group of the analysis that was written.
    EXPECT_EQ(b->Sample(1)->GetManualGroup().get(), b->Group(0).get());
    EXPECT_EQ(b->Sample(1)->GetStatusCodes(), "*");
    EXPECT_TRUE(b->Sample(2)->GetIsStandard());
    EXPECT_EQ(b->GetMinMeltTemp(), 41.0);
    // The standard sample comes back unbound with its genotype, and is bound again by name.
    ASSERT_TRUE(b->GetStandard());
    Intf<IGroupingStandardSample> loaded = b->GetStandard()->GetStdSample(0);
    auto* loadedObject = dynamic_cast<TGroupingStandardSample*>(Rtl::As<IVodRoot>(loaded)->GetObject());
    EXPECT_EQ(loadedObject->GetGroup(), nullptr);
    EXPECT_EQ(loaded->GetGenotype(), "2");
    // Until this call the standard sample knows its group only as the text "2". The lookup by name
    // finds the second group, and the rename below proves that the link is live and not merely a
    // stored pointer.
    b->ResolveStandardSamples(9);
    EXPECT_EQ(loadedObject->GetGroup().get(), b->Group(1).get());
    Rtl::As<IEMNamedObject>(b->Group(1))->SetName("mut");
    EXPECT_EQ(loaded->GetGenotype(), "mut");
    // Up to the group version the stream's groups are not read: the analysis keeps its own and the samples find
    // no group of theirs.
    TGroupKitAnalysis* c = load(xml, 9);
    // With group version 9 the group that was there before the load is still the only one. Sample
    // 0 was stored with group "2", finds no such name here and ends up without a group.
    EXPECT_EQ(Names(c->GetGroups().get()), (std::vector<std::string>{"own"}));
    EXPECT_EQ(c->Sample(0)->GetGroup(), nullptr);
    // The older key of the standard mode, and neither key.
    const std::string noMode = WithoutProp(xml, "StandardMode");
    // Makes sure that the current key is really gone; otherwise the following loads could read the
    // mode from it and prove nothing about the older key.
    ASSERT_EQ(noMode.find("\"StandardMode\""), std::string::npos);
    // Puts the older key in front of a property known to be there. If that anchor were missing,
    // the text would stay without any mode and the load would give smNotSet, so the check below
    // would fail. The stored value 2 reads as smUseExternal.
    const std::string older = Replaced(noMode, "<prop name=\"AlgoOptimizeTemp\"",
                                       "<prop name=\"StandardState\">2</prop><prop name=\"AlgoOptimizeTemp\"");
    EXPECT_EQ(load(older, 8)->GetStandardMode(), smUseExternal);
    // With neither key the mode is smNotSet, which leaves the choice to the next subset change.
    TGroupKitAnalysis* neither = load(noMode, 8);
    EXPECT_EQ(neither->GetStandardMode(), smNotSet);
}

TEST_F(GroupingTest, TheHooksThatMustBeOverriddenFailWithTheirTexts) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("GroupKitAnalysis", nullptr, "");
    Intf<TBareGroupingAnalysis> bare(Rtl::New<TBareGroupingAnalysis>());
    // Asking for an item makes the analysis look for its filter controller class, and the base
    // class answers with an assertion that carries the name of the actual class. The whole text is
    // compared.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { bare->GetItems(0); }),
              "Class TBareGroupingAnalysis needs to override GetGroupingFilterControllerClass and not call "
              "inherited. (impGroupingAnalysis)");
    EXPECT_EQ(bare->GetSampleClass(), "GenotypeSample");
    Intf<TBareGroupingSample> sample(Rtl::New<TBareGroupingSample>());
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { sample->TypePropName(); }),
              "TBareGroupingSample must override GetsampleTypePropName (impGroupingAnalysis)");
    // Not every hook is required: a bare sample without a genotype property gives an empty
    // genotype instead of failing.
    EXPECT_EQ(sample->GetGenotype(), "");
    auto* kit = ObjectOf<TGroupKitAnalysis>(root);
    // The analysis has two filters, so the valid indexes are 0 and 1, and both sides of that range
    // are tried.
    EXPECT_THROW(kit->GetItems(2), Rtl::ERangeError);
    EXPECT_THROW(kit->GetItems(-1), Rtl::ERangeError);
}

// ---- Registrations, channel properties and importers

TEST_F(GroupingTest, TheUnitRegistersItsClassesAndTheGroupClassStaysWithTheFramework) {
    const std::pair<const char*, const char*> rows[] = {{"GenotypeSample", "Grouping Sample"},
                                                        {"GroupChannelTypeProp", "Grouping channel sample type"},
                                                        {"ChannelGenotype", "Channel genotpying property"},
                                                        {"GenotypeGroup", "Grouping Group"}};
    for (const auto& [id, description] : rows) {
        Intf<BaseRuntime::IObjectClass> cls = Schema()->FindObjectClass(id);
        ASSERT_TRUE(cls) << id;
        EXPECT_EQ(cls->GetDescription(), description) << id;
        EXPECT_EQ(cls->GetCategory(), "Other") << id;
    }
    EXPECT_TRUE(Rtl::Supports<IGroupingSample>(intDUDuvModelSvc::ExpModel()->CreateObject("GenotypeSample", nullptr, "")));
    // Taking the package's rows away leaves the framework's own group class registered.
    {
        // The registrar lives for this block alone: it registers the row once more and takes it
        // away again in its destructor, before the check below asks for the class.
        TModelClassIdsRegistrar again({{"GenotypeGroup", "Grouping Group", "Other", &TGroupingGroup::StaticClass()}});
    }
    EXPECT_TRUE(Schema()->FindObjectClass("GenotypeGroup"));
}

TEST_F(GroupingTest, ChannelPropertiesStreamTheirValueAndChannelUnderChannelProp) {
    // Only the first well gets a type. The second sample's properties are the targets of the round
    // trip, so the negative control found there at the end can only have come from the stream.
    TGroupKitAnalysis* a = Grouping(2, {mstNegControl});
    auto* type = dynamic_cast<TGroupingChannelSampleTypeProperty*>(a->Sample(0)->GetSampleTypeProp().get());
    auto* geno = dynamic_cast<TGenotypeChannelSampleProperty*>(a->Sample(0)->GetGenoProp().get());
    ASSERT_TRUE(type && geno);
    EXPECT_NE(type->GetChannelProperty(), nullptr);
    EXPECT_EQ(Rtl::As<IChannelProperty>(Intf<IInterface>(static_cast<IGroupingSampleTypeProperty*>(type)))->GetChannel(),
              type->GetChannelProperty()->GetChannel());
    // The two properties get different channels, 2 and 1, so that a channel read into the wrong
    // one would be noticed.
    type->SetChannel(2);
    geno->SetReadOnly(false);
    geno->SetText("wt/mut");
    geno->SetChannel(1);
    auto* otherType = dynamic_cast<TGroupingChannelSampleTypeProperty*>(a->Sample(1)->GetSampleTypeProp().get());
    auto* otherGeno = dynamic_cast<TGenotypeChannelSampleProperty*>(a->Sample(1)->GetGenoProp().get());
    ASSERT_TRUE(otherType && otherGeno);
    const std::pair<IEMRoot*, IEMRoot*> cases[] = {{type->AsEMRoot(), otherType->AsEMRoot()},
                                                   {geno->AsEMRoot(), otherGeno->AsEMRoot()}};
    for (const auto& [from, to] : cases) {
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(from, false, true, false, 0);
        EXPECT_NE(xml.find("name=\"ChannelProp\""), std::string::npos) << xml;
        BaseStore::uZDXML::XMLStringToObject(xml, to, nullptr, true, false, true);
    }
    EXPECT_EQ(otherType->GetChannelProperty()->GetChannel(), 2);
    EXPECT_EQ(otherType->GetSampleType(), mstNegControl);
    EXPECT_EQ(otherGeno->GetChannelProperty()->GetChannel(), 1);
    EXPECT_EQ(otherGeno->GetText(), "wt/mut");
}

TEST_F(GroupingTest, ImportersNameTheirColumnsAndAReplicateErrorIsOnlyForAnotherGenotype) {
    Intf<TGroupingSESampleTypeImporter> types(Rtl::New<TGroupingSESampleTypeImporter>());
    // The column name is the prefix, a colon and the importer's own title.
    types->SetColumnPrefix("MeltGeno");
    EXPECT_EQ(types->GetColumnName(), "MeltGeno:Sample Type");
    EXPECT_EQ(types->GetEnumTypeInfo(), Rtl::TypeInfo<TGroupingSampleType>());
    Intf<TGroupingSEGenotypeImporter> genotypes(Rtl::New<TGroupingSEGenotypeImporter>());
    genotypes->SetColumnPrefix("MeltGeno");
    EXPECT_EQ(genotypes->GetColumnName(), "MeltGeno:Genotype");
    // A genotype is free text, so any content is rated good, an empty cell included.
    EXPECT_EQ(genotypes->DataValidityScore({"anything", ""}), cisGood);
    Intf<IEMRoot> genoRoot = intDUDuvModelSvc::ExpModel()->CreateObject("ChannelGenotype", nullptr, "");
    ObjectOf<TGenotypeChannelSampleProperty>(genoRoot)->SetReadOnly(false);
    Rtl::As<IGenotypeSampleProperty>(genoRoot)->SetText("wt/wt");
    Intf<IProperty> property = Rtl::As<IProperty>(genoRoot);
    // A replicate error needs a text that differs from the stored genotype. An empty cell is no
    // contradiction, but a text without any property to compare it with is reported.
    EXPECT_FALSE(genotypes->ShowReplicateError("wt/wt", property.get()));
    EXPECT_TRUE(genotypes->ShowReplicateError("mut/mut", property.get()));
    EXPECT_FALSE(genotypes->ShowReplicateError("", property.get()));
    EXPECT_TRUE(genotypes->ShowReplicateError("wt/wt", nullptr));
}

// ---- Filters and socket information

TEST_F(GroupingTest, TheGroupFilterHasARowPerGroupAndColoursCalculatedSamplesByTheirGroup) {
    TGroupKitAnalysis* a = Grouping(3);
    a->CreateDefaultGroups(2, false, false, false);
    a->Sample(0)->SetGroup(a->Group(0).get());
    a->Sample(1)->SetGroup(a->Group(1).get());
    Intf<IAnalysisFilterController> f = a->GetItems(0);
    auto* controller = dynamic_cast<TGroupingAnlsFilterController*>(f.get());
    // Taken before the analysis counts as calculated, although the sample already has its group.
    // The last check of this test compares it with the group's colour to show that groups colour
    // samples only after calculation.
    const std::int32_t uncalculated = controller->GetSampleColor(0);
    a->SetCalculatedForTest();
    EXPECT_TRUE(Rtl::Supports<IGroupingFilterController>(f));
    EXPECT_NE(dynamic_cast<TGroupKitFilter*>(f.get()), nullptr);
    // The controller is created once and then handed out again, so a filter's state is not lost
    // between calls.
    EXPECT_EQ(a->GetItems(0).get(), f.get());
    EXPECT_EQ(a->GetCount(), 2);
    EXPECT_EQ(Captions(f.get()), (std::vector<std::string>{"1", "2"}));
    // Sample 0 belongs to row 0 and sample 1 to row 1. Sample 2 has no group and is in neither
    // row.
    for (std::int32_t p = 0; p < 3; ++p)
        for (std::int32_t row = 0; row < 2; ++row) EXPECT_EQ(f->FilterIncludesSample(row, p), p == row) << p << row;
    EXPECT_EQ(controller->GetSampleColor(0), f->GetColors()[0]);
    EXPECT_EQ(controller->GetSampleColor(1), f->GetColors()[1]);
    EXPECT_NE(f->GetColors()[0], f->GetColors()[1]);
    // A sample without a group keeps the base colour.
    EXPECT_EQ(controller->GetSampleColor(2), controller->TGroupingFilterController::GetSampleColor(2));
    // The second argument is the colour to fall back on. It comes back unchanged for a sample
    // without a group and for an index beyond the samples.
    EXPECT_EQ(controller->GroupingSampleColor(2, 12345), 12345);
    EXPECT_EQ(controller->GroupingSampleColor(7, 12345), 12345);
    // An unknown index gives nullptr here, whereas GetGroupingSample of the analysis throws.
    EXPECT_EQ(controller->GroupingSample(7), nullptr);
    EXPECT_NE(uncalculated, f->GetColors()[0]);
}

TEST_F(GroupingTest, TheSampleTypeFilterHasFourCheckedRowsAndUncheckingNegControlDeselectsOnlyThem) {
    TGroupKitAnalysis* a = Grouping(4, {mstNegControl, mstUnknown, mstNegControl, mstMeltStd});
    Intf<IAnalysisFilterController> f = a->GetItems(1);
    a->SetCalculatedForTest();
    EXPECT_EQ(f->GetDescription(), "Sample types");
    EXPECT_EQ(Captions(f.get()), (std::vector<std::string>{"Unknown", "PosControl", "NegControl", "MeltStd"}));
    EXPECT_EQ(f->GetCheckedValues(), std::vector<bool>(4, true));
    EXPECT_EQ(f->GetColors().size(), 4u);
    // The rows stand in the order of the enum, so the value of a sample's type is also the index
    // of its row, its caption and its colour. Each sample is in exactly one row.
    for (std::int32_t p = 0; p < 4; ++p)
        for (std::int32_t row = 0; row < 4; ++row)
            EXPECT_EQ(f->FilterIncludesSample(row, p), row == static_cast<std::int32_t>(a->Sample(p)->GetSampleType()))
                << p << row;
    auto* typeFilter = dynamic_cast<TGroupingSampleTypeFilterController*>(f.get());
    EXPECT_EQ(typeFilter->GetSampleColor(3), f->GetColors()[3]);
    // A separate filter on the same analysis, because the one the analysis creates does not offer
    // SetCheckedValues to the test.
    Intf<TCheckableTypeFilter> checkable(Rtl::New<TCheckableTypeFilter>());
    checkable->SetAnalysis(static_cast<IDataAwareAnalysis*>(a));
    // The third value is the NegControl row. Samples 0 and 2 are therefore deselected, while the
    // unknown sample 1 and the melt standard 3 stay selected.
    checkable->SetCheckedValues({true, true, false, true});
    for (std::int32_t p = 0; p < 4; ++p) {
        TGroupingSample* s = a->Sample(p);
        EXPECT_EQ(checkable->IsSampleSelected(s->GetSample().get()), !s->GetIsNegativeControl()) << p;
    }
    // The analysis outlives this local filter, so the link is cut before the filter is released.
    checkable->SetAnalysis(nullptr);
}

TEST_F(GroupingTest, SocketItemsNameTheSampleItsGroupAndItsType) {
    TGroupKitAnalysis* a = Grouping(2, {mstPosControl});
    a->CreateDefaultGroups(1, false, false, false);
    a->Sample(0)->SetGroup(a->Group(0).get());
    Intf<IAnlsSocketInfoList> sockets = Rtl::As<IAnlsSocketInfoList>(Intf<IInterface>(static_cast<IGroupingAnalysis*>(a)));
    // The cast to the list interface and the getter must lead to the same object and not to two
    // lists.
    EXPECT_EQ(sockets.get(), a->GetSocketInfoList().get());
    Intf<ISocketInfo> info = sockets->GetSocketInfoItems(0);
    ASSERT_EQ(info->GetCount(), 3);
    const std::pair<const char*, std::string> items[] = {
        {"Sample name", a->Sample(0)->GetName()}, {"Group", "1"}, {"Sample type", a->Sample(0)->GetSampleTypeDesc()}};
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(info->GetSocketItems(i)->GetName(), items[i].first) << i;
        EXPECT_EQ(info->GetSocketItems(i)->GetValue(), items[i].second) << i;
    }
    // Without this check an empty description on both sides would satisfy the comparison of the
    // third item.
    EXPECT_FALSE(a->Sample(0)->GetSampleTypeDesc().empty());
    EXPECT_THROW(info->GetSocketItems(3), Rtl::ERangeError);
    // A sample that is no grouping sample has no items.
    Intf<TGroupingInfo> other(Rtl::New<TGroupingInfo>(nullptr, nullptr));
    // No sample means no items, so even index 0 is out of range.
    EXPECT_EQ(other->GetCount(), 0);
    EXPECT_THROW(other->GetSocketItems(0), Rtl::ERangeError);
}

// ---- The export's style sheet

TEST_F(GroupingTest, TheExportSheetIsItsTextAndGivesElevenFieldsPerSample) {
    EXPECT_TRUE(TnTest::MatchesGolden(GroupingAnalysisXSL("GroupKitAnalysis"),
                                      TnTest::DataPath(__FILE__, "GroupingRows.xsl")));
    TGroupKitAnalysis* a = Grouping(2);
    a->SetName("Grouping A");
    a->CreateDefaultGroups(1, false, false, false);
    a->Sample(0)->SetGroup(a->Group(0).get());
    a->Sample(0)->SetResolution(0.5);
    a->Sample(1)->SetGroup(a->Group(0).get());
    // The second sample keeps its group but is excluded, so the export has to show an empty group
    // name for it and not "1".
    a->Sample(1)->SetIsIncluded(false);
    Intf<BaseModel::TXMLSummaryGenerator> generator(Rtl::New<BaseModel::TXMLSummaryGenerator>());
    // The generated summary gets a root element with the same name as the one given to the style
    // sheet. The last check uses a sheet for another name on this summary and gets no output at
    // all.
    const std::string summary = "<GroupKitAnalysis>" +
                                generator->GenerateSummary(svHigh, static_cast<ISummarySource*>(a)) +
                                "</GroupKitAnalysis>";
    const std::string rows = uXMLSummaryGenerator::Transform(summary, GroupingAnalysisXSL("GroupKitAnalysis"));
    std::vector<std::vector<std::string>> lines;
    std::size_t start = 0;
    // Takes only lines that end in a newline; a remainder after the last newline would not be
    // counted.
    for (std::size_t end; (end = rows.find('\n', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> fields;
        std::string line = rows.substr(start, end - start);
        // Splits at every tab and keeps empty fields: "a", tab, tab, "b" gives three fields. Ten
        // tabs thus make the eleven fields expected below, and an empty value cannot shift the
        // ones after it.
        for (std::size_t b = 0, t;; b = t + 1) {
            t = line.find('\t', b);
            fields.push_back(line.substr(b, t == std::string::npos ? std::string::npos : t - b));
            if (t == std::string::npos) break;
        }
        lines.push_back(fields);
    }
    // Both size checks are fatal because the checks after them index into lines and fields
    // directly.
    ASSERT_EQ(lines.size(), 2u) << rows;
    for (const auto& fields : lines) {
        ASSERT_EQ(fields.size(), 11u) << rows;
        EXPECT_EQ(fields[0], "\"Grouping A\"");
        EXPECT_EQ(fields[3].front(), '"');
    }
    // Text stands in quotes and numbers stand without them. An empty text is still written as a
    // pair of quotes, as the excluded sample's group shows.
    EXPECT_EQ(lines[0][4], "\"1\"");
    EXPECT_EQ(lines[0][5], "0.5");
    EXPECT_EQ(lines[0][6], "0") << "zero is a number";
    EXPECT_EQ(lines[1][4], "\"\"") << "an excluded sample has no group";
    EXPECT_EQ(lines[1][5], "0");
    EXPECT_EQ(uXMLSummaryGenerator::Transform(summary, GroupingAnalysisXSL("Other")), "");
}

} // namespace GroupingTests
