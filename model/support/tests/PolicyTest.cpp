// The templated-experiment policy: pattern and object trees, their normalisations and containment, the template
// kinds, the analyses' order, and the policy's stream.
#include "model/support/tests/PolicyFamily.h"

#include "model/support/uEMPolicy.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/impDUDuvModel.h"
#include "model/impPolicy.h"
#include "model/samples/impZDSample.h"
#include "persistence/uZDSystem.h"
#include "persistence/uZDXML.h"

#include <gtest/gtest.h>

#include <string>

namespace PolicyTests {

using namespace PolicyFamily;
using namespace BaseModelSupport;

// Runs f and returns the number of the ENelkoException it throws. Exceptions of other types pass
// through and fail the test.
template <class F>
std::int32_t ErrorNoOf(F&& f) {
    try {
        f();
    } catch (const ENelkoException& e) {
        return e.ErrorNo();
    }
    // 0 means that nothing was thrown, so comparing with 1078 also fails when the expected error
    // does not come.
    return 0;
}

// Renders a tree as text, two spaces per level, so that a whole result can be compared with one
// string. A child Kept with the value 7 under root becomes a line with two spaces, [Kept] and
// ='7'. An item without a value shows its name alone, and a missing tree gives (none).
std::string Dump(IDomItem* item, int depth = 0) {
    if (!item) return "(none)\n";
    std::string s(std::size_t(depth) * 2, ' ');
    s += "[" + item->GetName() + "]";
    const Rtl::Variant v = item->GetValue();
    if (!v.IsEmpty()) s += "='" + DomValueText(v) + "'";
    s += "\n";
    for (int i = 0; i < item->GetSubItemCount(); ++i) s += Dump(item->GetSubItems(i).get(), depth + 1);
    return s;
}

Intf<IDomItem> Parsed(const std::string& xml) {
    Intf<IXMLdomParser> p(Rtl::New<TXMLdomParser>());
    // EXPECT and not ASSERT, since gtest's fatal assertions return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(p->Parse(xml)) << xml;
    return p->GetRoot();
}

TEST(PolicyRuleTest, ThePatternTreeDropsIgnoredNamesInAnyCaseAndNamesListItems) {
    Intf<TExperimentTemplatePolicyRule> rule(Rtl::New<TExperimentTemplatePolicyRule>());
    EXPECT_EQ(rule->Ignored().size(), 25u);
    // The names are held in lower case; the input below spells NAME, Notes, GroupList and Created
    // differently and still loses them.
    EXPECT_EQ(rule->Ignored().count("isdefault"), 1u);
    // Mixes ignored and kept properties, an ignored object and list with content, a list of plain
    // values, a list of objects and a list without a name.
    const std::string xml =
        "<obj name=\"root\" class=\"X\">"
        "<prop name=\"uid\">1</prop><prop name=\"NAME\">n</prop><prop name=\"Kept\">7</prop>"
        "<obj name=\"Notes\"><prop name=\"a\">1</prop></obj>"
        "<list name=\"Values\"><item>3</item><item>4</item></list>"
        "<list name=\"GroupList\"><item>9</item></list>"
        "<list name=\"emlist\"><obj name=\"item\"><prop name=\"Created\">x</prop></obj>"
        "<obj name=\"item\"><prop name=\"Dye\">FAM</prop></obj></list>"
        "<list><item>raw</item></list>"
        "</obj>";
    // Notes and GroupList vanish with everything below them. The plain values become item 0 and
    // item 1, while a single plain value stays item. The two objects of emlist come out as one
    // entry with the value 2 that holds Dye, and the nameless list takes its element name.
    EXPECT_EQ(Dump(rule->TransformPatternDom(Parsed(xml).get()).get()),
              "[root]\n"
              "  [Kept]='7'\n"
              "  [Values]\n    [item 0]='3'\n    [item 1]='4'\n"
              "  [emlist]\n    [item]='2'\n      [Dye]='FAM'\n"
              "  [list]\n    [item]='raw'\n");
    // An element that is none of the known kinds is an error and is not skipped.
    EXPECT_EQ(ErrorNoOf([&] { rule->TransformPatternDom(Parsed("<obj name=\"root\"><thing/></obj>").get()); }), 1078);
    // Repeats the call to see the message, which ErrorNoOf does not return. There is no check for
    // a missing throw here, because the line above has covered that for the same input.
    try {
        rule->TransformPatternDom(Parsed("<obj name=\"root\"><thing/></obj>").get());
    } catch (const ENelkoException& e) {
        EXPECT_EQ(e.Message(), "Unknown item type: thing");
    }
}

TEST(PolicyRuleTest, TheObjectTreeNumbersItsItemsAndMatchingIsContainment) {
    Intf<TExperimentTemplatePolicyRule> rule(Rtl::New<TExperimentTemplatePolicyRule>());
    Intf<IDomItem> obj = NewDomItem("root");
    // Three entries count as list items: one named item, one in other case and one without a name.
    // Extra is an ordinary entry and must keep its name.
    obj->NewSubItem("item");
    obj->NewSubItem("Item");
    obj->NewSubItem("")->SetValue(Rtl::Variant("v"));
    obj->NewSubItem("Extra")->SetValue(Rtl::Variant(std::int32_t(5)));
    // Works on the given tree itself. The first item keeps its name and gets the value 1, and the
    // following two are renamed item 1 and item 2; the third keeps its value v.
    rule->TransformObjDom(obj.get());
    EXPECT_EQ(Dump(obj.get()), "[root]\n  [item]='1'\n  [item 1]\n  [item 2]='v'\n  [Extra]='5'\n");

    Intf<IDomItem> pattern = NewDomItem("root");
    // The pattern names one of the four entries. The other three do not disturb the match, which
    // is what containment means here.
    pattern->NewSubItem("Extra")->SetValue(Rtl::Variant("5"));
    EXPECT_TRUE(rule->ObjMatchesPattern(obj.get(), pattern.get())); // typed 5 equals the text "5"
    // The object's item 2 holds v, so this one unequal entry makes the whole pattern fail although
    // Extra still matches.
    pattern->NewSubItem("item 2")->SetValue(Rtl::Variant("w"));
    EXPECT_FALSE(rule->ObjMatchesPattern(obj.get(), pattern.get()));
    // Two missing trees match, but a missing pattern does not match an existing object.
    EXPECT_TRUE(rule->ObjMatchesPattern(nullptr, nullptr));
    EXPECT_FALSE(rule->ObjMatchesPattern(obj.get(), nullptr));

    // The first equal candidate is the only one tried.
    Intf<IDomItem> twice = NewDomItem("r");
    // The pattern wants a with y below it. The object has that as its second a, but the search
    // settles on the first one, which holds x, and does not go back. Among entries that compare
    // equal, their order therefore decides the result.
    twice->NewSubItem("a")->NewSubItem("x");
    twice->NewSubItem("a")->NewSubItem("y");
    Intf<IDomItem> wantsY = NewDomItem("r");
    wantsY->NewSubItem("a")->NewSubItem("y");
    EXPECT_FALSE(rule->ObjMatchesPattern(twice.get(), wantsY.get()));

    Intf<TXMLobjectPolicyRule> base(Rtl::New<TXMLobjectPolicyRule>());
    EXPECT_EQ(base->GetDescription(), "XML comparison policy");
    EXPECT_EQ(rule->GetDescription(), "Templated Experiment Policy");
}

class PolicyTest : public ::testing::Test {
protected:
    // Loads the schema, then the experiment model, and calls AfterLoad once both are in. If the
    // model service is missing, the fatal assertion stops here and gtest does not run the test
    // body.
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    // Created without an owner, so the returned reference is what the test has to hold for as long
    // as it uses the experiment or pointers into it.
    Intf<IEMRoot> NewExperiment(const std::string& name) { return Service->CreateObject("PolExperiment", nullptr, name); }
    // The setting is written before the analysis joins the experiment. The class must be
    // TPolAnalysis or derive from it, because the cast result is used without a check.
    Intf<IEMRoot> AddAnalysis(const Intf<IEMRoot>& experiment, const std::string& cls, const std::string& name,
                              const std::string& setting = "default") {
        Intf<IEMRoot> a = Service->CreateObject(cls, nullptr, name);
        ObjectOf<TPolAnalysis>(a)->Setting = setting;
        Rtl::As<IEMList>(Rtl::As<IEMExperiment>(experiment)->GetAnalyses())->Add(a.get());
        return a;
    }
    Intf<IEMTemplate> TemplateOf(IEMRoot* part, const std::string& label) {
        Intf<IEMTemplate> t = Rtl::As<IEMTemplate>(Service->CreateObject("Template", nullptr, ""));
        t->ExtractFrom(part, "Kit");
        // The label comes after the extraction, so it is the final name whatever the extraction
        // has put there.
        t->SetName(label);
        return t;
    }
    // Returns nil if the experiment's policy is not a templated one; the first policy test asserts
    // that it is.
    Intf<IExperimentTemplatePolicy> PolicyOf(const Intf<IEMRoot>& experiment) {
        return Rtl::Supports<IExperimentTemplatePolicy>(Rtl::As<IPolicyInfo>(experiment)->GetPolicy());
    }
    Intf<IEMTemplateList> ListOf(std::initializer_list<Intf<IEMTemplate>> templates) {
        Intf<IEMRoot> list = Service->CreateObject(&TEMTemplateList::StaticClass(), nullptr, "");
        // Templates are added in the order given, which matters to the tests that check the order
        // of analyses.
        for (const auto& t : templates) Rtl::As<IEMList>(list)->Add(Rtl::As<IEMRoot>(t).get());
        return Rtl::As<IEMTemplateList>(list);
    }
    static bool Valid(const Intf<IExperimentTemplatePolicy>& policy, const Intf<IEMRoot>& experiment) {
        return policy->IsValid(Rtl::As<IQblStreamable>(experiment).get());
    }

    // Declared before Service, so it is destroyed after it: the service reference is released
    // while the framework still exists.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

TEST_F(PolicyTest, APolicyWithoutTemplatesIsNeverValid) {
    Intf<IEMRoot> e = NewExperiment("E");
    Intf<IExperimentTemplatePolicy> policy = PolicyOf(e);
    ASSERT_TRUE(policy);
    // A new experiment already has a policy, but one without rules. Having nothing to check counts
    // as not valid, and there is no description to show.
    EXPECT_EQ(policy->GetRuleCount(), 0);
    EXPECT_FALSE(Valid(policy, e));
    EXPECT_EQ(policy->GetValidDescription(), "");
}

TEST_F(PolicyTest, TheRunTemplateIgnoresBookkeepingButNotSettings) {
    Intf<IEMRoot> model = NewExperiment("Model");
    Intf<IEMRoot> run = Rtl::As<IEMRoot>(Rtl::As<IExperimentDataSource>(model)->GetRun());
    Intf<IEMTemplateList> list = ListOf({TemplateOf(run.get(), "Run")});
    Intf<IEMRoot> e = NewExperiment("Made");
    Intf<IExperimentTemplatePolicy> policy = PolicyOf(e);
    // Setting the templates is enough to get the rules; no separate call builds them.
    policy->SetTemplates(list.get());
    EXPECT_EQ(policy->GetRuleCount(), 1); // one rule per template, as a load makes
    EXPECT_TRUE(Valid(policy, e));
    auto* madeRun = ObjectOf<TPolExperiment>(e)->Run();
    // The name is among the ignored bookkeeping, so the renamed run still matches the template
    // taken from the model's run.
    madeRun->SetName("Another name");
    EXPECT_TRUE(Valid(policy, e));
    // The template was taken at the default of 40 cycles, so 45 breaks the match and going back to
    // 40 restores it. The second change also shows that the answer follows the experiment's
    // present state and is not kept from the call before.
    madeRun->Cycles = 45;
    EXPECT_FALSE(Valid(policy, e));
    madeRun->Cycles = 40;
    EXPECT_TRUE(Valid(policy, e));
    // The experiment gives the same answer when asked directly, without going through the policy
    // object.
    EXPECT_TRUE(Rtl::As<IPolicyInfo>(e)->IsValidPolicy());
}

TEST_F(PolicyTest, AnalysesMustStandInTheTemplatesOrderWithTheirSettings) {
    Intf<IEMRoot> model = NewExperiment("Model");
    Intf<IEMRoot> a = AddAnalysis(model, "PolAnalysis", "Abs Quant");
    Intf<IEMRoot> b = AddAnalysis(model, "PolOtherAnalysis", "Tm Calling");
    // Two templates in the model's order, one for each class. The list is shared by the cases
    // below.
    Intf<IEMTemplateList> list = ListOf({TemplateOf(a.get(), "Analysis0"), TemplateOf(b.get(), "Analysis1")});

    struct TCase {
        std::vector<std::array<std::string, 3>> Analyses; // class, name, setting
        bool Valid;
    };
    // In order: the same analyses, the two swapped, the second one missing, an extra one at the
    // end, a changed setting, and the right name under the wrong class. Only the first is valid,
    // so neither a subset nor a superset of the templates' analyses passes.
    const TCase cases[] = {
        {{{"PolAnalysis", "Abs Quant", "default"}, {"PolOtherAnalysis", "Tm Calling", "default"}}, true},
        {{{"PolOtherAnalysis", "Tm Calling", "default"}, {"PolAnalysis", "Abs Quant", "default"}}, false},
        {{{"PolAnalysis", "Abs Quant", "default"}}, false},
        {{{"PolAnalysis", "Abs Quant", "default"}, {"PolOtherAnalysis", "Tm Calling", "default"},
          {"PolAnalysis", "Extra", "default"}},
         false},
        {{{"PolAnalysis", "Abs Quant", "changed"}, {"PolOtherAnalysis", "Tm Calling", "default"}}, false},
        {{{"PolOtherAnalysis", "Abs Quant", "default"}, {"PolOtherAnalysis", "Tm Calling", "default"}}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A new experiment per case, because analyses are added to it and those of an earlier case
        // would otherwise count as extra.
        Intf<IEMRoot> e = NewExperiment("Made");
        for (const auto& an : cases[i].Analyses) AddAnalysis(e, an[0], an[1], an[2]);
        Intf<IExperimentTemplatePolicy> policy = PolicyOf(e);
        policy->SetTemplates(list.get());
        // The index is printed on failure and counts the cases from 0.
        EXPECT_EQ(Valid(policy, e), cases[i].Valid) << i;
    }
}

TEST_F(PolicyTest, TheTemplateKindChoosesThePartAndUnknownKindsFail) {
    Intf<IEMRoot> model = NewExperiment("Model");
    Intf<IEMRoot> e = NewExperiment("Made");
    auto source = Rtl::As<IExperimentDataSource>(model);
    Intf<TExperimentTemplatePolicyRule> rule(Rtl::New<TExperimentTemplatePolicyRule>());
    // Takes a new template of the given part and puts it into the same rule, so each call also
    // shows that a rule follows its latest template. The experiment e is captured by reference,
    // and analyses added to it later are seen.
    auto check = [&](IEMRoot* part) {
        rule->SetTemplate(TemplateOf(part, "T").get());
        return rule->IsValid(Rtl::As<IQblStreamable>(e).get());
    };
    // Model and experiment are both new here, so their runs, their empty analysis lists and their
    // subsets have equal content. These checks must stay before an analysis is added.
    EXPECT_TRUE(check(Rtl::As<IEMRoot>(source->GetRun()).get()));               // its run
    EXPECT_TRUE(check(Rtl::As<IEMRoot>(Rtl::As<IEMExperiment>(model)->GetAnalyses()).get())); // analysis list
    EXPECT_TRUE(check(Rtl::As<IEMRoot>(source->GetSubsets()).get()));           // its subsets
    EXPECT_FALSE(check(Rtl::As<IEMRoot>(ObjectOf<TPolExperiment>(model)->SampleSubsets()->GetDefaultSubset()).get()))
        << "a single subset is no part of its own";
    // Added to the model alone at first, so the template describes an analysis that e does not
    // have until its counterpart is added.
    Intf<IEMRoot> a = AddAnalysis(model, "PolAnalysis", "A");
    EXPECT_FALSE(check(a.get())); // the experiment has no such analysis
    AddAnalysis(e, "PolAnalysis", "A");
    EXPECT_TRUE(check(a.get()));
    // Changes the model's side. The check extracts again, so the template now holds AQ while the
    // analysis in e still has an empty short name.
    ObjectOf<TPolAnalysis>(a)->Short = "AQ";
    EXPECT_FALSE(check(a.get())); // the short name differs
    // A rule without a template, or on an object that is no experiment, is not valid.
    Intf<TExperimentTemplatePolicyRule> empty(Rtl::New<TExperimentTemplatePolicyRule>());
    EXPECT_FALSE(empty->IsValid(Rtl::As<IQblStreamable>(e).get()));
    // The rule still holds the template of this very analysis, yet passing the analysis itself
    // fails: the rule looks for the part inside an experiment.
    EXPECT_FALSE(rule->IsValid(Rtl::As<IQblStreamable>(a).get()));
}

// Each template kind compares the experiment's part that the template describes: a change elsewhere does not
// matter, a change of one of the part's own settings does. A whole experiment's lists of objects compare item by
// item as the experiment writes them.
TEST_F(PolicyTest, ProtocolProgramListAndExperimentTemplatesCompareTheirPart) {
    enum TKind { kProtocol, kPrograms, kExperiment };
    enum TChange { cNone, cCycles, cVolume, cHold, cName, cSamples };
    // Builds the same experiment for each change except for one value. Volume 25 and Hold 45
    // differ from the class defaults of 20 and 30, so a match cannot come from two untouched
    // objects.
    auto make = [&](TChange change) {
        Intf<IEMRoot> e = NewExperiment(change == cName ? "Another name" : "Model");
        TPolRun* run = ObjectOf<TPolExperiment>(e)->Run();
        run->Cycles = change == cCycles ? 45 : 40;
        run->ProtocolObject()->Volume = change == cVolume ? 30 : 25;
        run->ProtocolObject()->Programs()->Hold = change == cHold ? 50 : 45;
        Rtl::As<IEMExperiment>(e)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(change == cSamples ? 3 : 2);
        return e;
    };
    Intf<IEMRoot> model = make(cNone);
    // Borrowed from model, which lives to the end of the test and so outlasts the templates taken
    // through this pointer.
    TPolRun* modelRun = ObjectOf<TPolExperiment>(model)->Run();
    auto templateOf = [&](TKind kind) {
        switch (kind) {
        case kProtocol: return TemplateOf(Rtl::As<IEMRoot>(modelRun->GetProtocol()).get(), "Protocol");
        case kPrograms: return TemplateOf(Rtl::As<IEMRoot>(modelRun->GetProtocol()->GetPrograms()).get(), "Programs");
        // The experiment kind leaves the switch and uses the return below, so every path of the
        // lambda returns a template.
        case kExperiment: break;
        }
        return TemplateOf(model.get(), "Experiment");
    };
    struct TCase {
        TKind Kind;
        TChange Change;
        bool Valid;
    };
    // The table follows the nesting. Cycles belongs to the run and does not affect a protocol or
    // program template. Hold lies in the programs, which the protocol contains, so it breaks both,
    // while Volume lies outside the programs and breaks the protocol alone. The whole experiment
    // is sensitive to all of them except its own name.
    const TCase cases[] = {
        {kProtocol, cNone, true},      {kProtocol, cCycles, true},     {kProtocol, cVolume, false},
        {kProtocol, cHold, false},     {kProtocol, cSamples, true},    {kPrograms, cNone, true},
        {kPrograms, cVolume, true},    {kPrograms, cHold, false},      {kPrograms, cCycles, true},
        {kExperiment, cNone, true},    {kExperiment, cName, true},     {kExperiment, cCycles, false},
        {kExperiment, cVolume, false}, {kExperiment, cHold, false},    {kExperiment, cSamples, false},
    };
    for (const TCase& c : cases) {
        Intf<TExperimentTemplatePolicyRule> rule(Rtl::New<TExperimentTemplatePolicyRule>());
        // The template is always taken from the unchanged model, and the change is applied to the
        // experiment under test.
        rule->SetTemplate(templateOf(c.Kind).get());
        Intf<IEMRoot> e = make(c.Change);
        EXPECT_EQ(rule->IsValid(Rtl::As<IQblStreamable>(e).get()), c.Valid) << "kind " << c.Kind << " change " << c.Change;
    }
}

// The parts a kit takes templates of besides the run and the analyses: the subsets, the analysis and sample
// information and the colour compensations each compare the experiment's own part.
TEST_F(PolicyTest, SubsetSampleInformationAndCompensationTemplatesCompareTheirPart) {
    enum TKind { kSubsets, kSampleInfo, kCompensations };
    enum TChange { cNone, cSubset, cSampleCount, cCycles };
    // Each change alters one value: 45 cycles for 40, 3 sample informations for 2, or another
    // sample in the added subset.
    auto make = [&](TChange change) {
        Intf<IEMRoot> e = NewExperiment("Model");
        auto* x = ObjectOf<TPolExperiment>(e);
        x->Run()->Cycles = change == cCycles ? 45 : 40;
        x->GetAnalysisAndSampleInfo()->SetSampleInfoCount(change == cSampleCount ? 3 : 2);
        Intf<ISampleSubset> standards = x->SampleSubsets()->AddNewItem("Standards", true, true, false);
        // The subset has the same name and the same number of samples in both variants; only which
        // sample belongs to it differs. A comparison by name or count would miss this.
        standards->AddSample(change == cSubset ? 1 : 0, false);
        return e;
    };
    Intf<IEMRoot> model = make(cNone);
    auto* m = ObjectOf<TPolExperiment>(model);
    auto templateOf = [&](TKind kind) {
        switch (kind) {
        case kSubsets: return TemplateOf(Rtl::As<IEMRoot>(m->GetSubsets()).get(), "Subsets");
        case kSampleInfo: return TemplateOf(Rtl::As<IEMRoot>(m->GetAnalysisAndSampleInfo()).get(), "SampleEditor");
        case kCompensations: break;
        }
        return TemplateOf(Rtl::As<IEMRoot>(m->GetColorCompensations()).get(), "ColorCompensations");
    };
    struct TCase {
        TKind Kind;
        TChange Change;
        bool Valid;
    };
    // Subsets and sample information each have a change that breaks them and one elsewhere that
    // does not. None of the changes touches the compensations, so both of their rows expect a
    // match.
    const TCase cases[] = {
        {kSubsets, cNone, true},          {kSubsets, cSubset, false},         {kSubsets, cCycles, true},
        {kSampleInfo, cNone, true},       {kSampleInfo, cSampleCount, false}, {kSampleInfo, cSubset, true},
        {kCompensations, cNone, true},    {kCompensations, cCycles, true},
    };
    for (const TCase& c : cases) {
        Intf<TExperimentTemplatePolicyRule> rule(Rtl::New<TExperimentTemplatePolicyRule>());
        rule->SetTemplate(templateOf(c.Kind).get());
        Intf<IEMRoot> e = make(c.Change);
        EXPECT_EQ(rule->IsValid(Rtl::As<IQblStreamable>(e).get()), c.Valid) << "kind " << c.Kind << " change " << c.Change;
    }
}

// An experiment whose data source hands out a sample editor (a plain sample list), as the older experiments'
// editors did; the experiments of this model hand out a facade instead.
class TPolEditorExperiment : public TPolExperiment {
    // Has no id and no registrar of its own, so the test creates it through the class reference
    // and not through a name.
    TN_CLASS(TPolEditorExperiment, TPolExperiment)
public:
    // Nil until the test assigns a list; GetSamples then falls back to the base experiment's
    // answer.
    Intf<IEMList> Editor;
    Intf<IEMList> GetSamples() override { return Editor ? Editor : TPolExperiment::GetSamples(); }
};

// A sample-editor template compares the experiment's samples: their count and positions count, their names and
// notes are bookkeeping, and a setting the template does not hold (the empty flag at its default is not written)
// may differ, since the template need only be contained in the samples.
TEST_F(PolicyTest, ASampleEditorTemplateComparesTheExperimentsSamples) {
    enum TChange { cNone, cName, cNotes, cPosition, cEmpty, cFewer };
    // Builds an experiment with two samples at positions 1 and 2, or with one for cFewer. A name
    // or notes change applies to all samples, a position or empty-flag change to the second one.
    auto make = [&](TChange change) {
        Intf<IEMRoot> e = Service->CreateObject(&TPolEditorExperiment::StaticClass(), nullptr, "E");
        Intf<IEMList> editor = Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, ""));
        const int count = change == cFewer ? 1 : 2;
        for (int p = 1; p <= count; ++p) {
            Intf<IEMRoot> root = Service->CreateObject("EMSample", nullptr, change == cName ? "Other" : "S");
            Intf<IEMSample> sample = Rtl::As<IEMSample>(root);
            // Positions start at 1. For cPosition the second sample stands at 5 and not at 2, so
            // the count stays the same and the position alone differs.
            sample->SetPosition(change == cPosition && p == 2 ? 5 : p);
            if (change == cNotes) sample->SetNotes("a note");
            // The flag appears in the experiment's samples but not in the template, so the samples
            // hold more than the pattern asks for and still match. The other way round, with the
            // flag in the template, the pattern would ask for something the samples lack.
            if (change == cEmpty && p == 2) sample->SetEmptyPosition(true);
            editor->Add(root.get(), false);
        }
        ObjectOf<TPolEditorExperiment>(e)->Editor = editor;
        return e;
    };
    Intf<IEMRoot> model = make(cNone);
    Intf<IEMList> modelEditor = ObjectOf<TPolEditorExperiment>(model)->Editor;
    // The rule must see this list as a sample editor; without that interface the cases below would
    // test another path.
    ASSERT_TRUE(Rtl::Supports<ISampleEditor>(modelEditor));
    Intf<TExperimentTemplatePolicyRule> rule(Rtl::New<TExperimentTemplatePolicyRule>());
    rule->SetTemplate(TemplateOf(Rtl::As<IEMRoot>(modelEditor).get(), "Samples").get());
    const std::pair<TChange, bool> cases[] = {{cNone, true},     {cName, true},   {cNotes, true},
                                              {cPosition, false}, {cEmpty, true},  {cFewer, false}};
    // Holds the experiments until the end, so that their sample lists can still be reached and
    // emptied there.
    std::vector<Intf<IEMRoot>> made;
    for (const auto& [change, valid] : cases) {
        made.push_back(make(change));
        EXPECT_EQ(rule->IsValid(Rtl::As<IQblStreamable>(made.back()).get()), valid) << "change " << change;
    }
    // An experiment that hands out no sample editor has no part to compare.
    Intf<IEMRoot> plain = NewExperiment("Plain");
    // The rule still has the sample template, so the result comes from the experiment and not from
    // an empty rule.
    EXPECT_FALSE(rule->IsValid(Rtl::As<IQblStreamable>(plain).get()));
    // Samples hold their lists.
    for (auto& e : made) ObjectOf<TPolEditorExperiment>(e)->Editor->Clear(false, false);
    // The model's list is not among the made experiments and needs its own clearing.
    modelEditor->Clear(false, false);
}

TEST_F(PolicyTest, MakeValidAppliesTheTemplateOrRefusesObjectsThatAreNotPersistent) {
    Intf<IEMRoot> model = NewExperiment("Model");
    Intf<IEMRoot> a = AddAnalysis(model, "PolAnalysis", "A", "wanted");
    Intf<TExperimentTemplatePolicyRule> rule(Rtl::New<TExperimentTemplatePolicyRule>());
    rule->SetTemplate(TemplateOf(a.get(), "T").get());
    // Starts with the setting default and belongs to no experiment. MakeValid works on the object
    // it is given, whereas IsValid expects an experiment and looks for the part in it.
    Intf<IEMRoot> target = Service->CreateObject("PolAnalysis", nullptr, "B");
    rule->MakeValid(Rtl::As<IQblStreamable>(target).get());
    // The template's value has replaced the default.
    EXPECT_EQ(ObjectOf<TPolAnalysis>(target)->Setting, "wanted");
    Intf<IExperimentTemplatePolicy> plain(Rtl::New<TExperimentTemplatePolicy>()); // a model root, not persistent
    // Error 1077 is raised and the object is not passed over in silence.
    EXPECT_EQ(ErrorNoOf([&] { rule->MakeValid(Rtl::As<IQblStreamable>(plain).get()); }), 1077);
}

TEST_F(PolicyTest, ThePolicyStreamsItsTemplatesAndRebuildsOneRuleEach) {
    Intf<IEMRoot> model = NewExperiment("Model");
    Intf<IEMRoot> a = AddAnalysis(model, "PolAnalysis", "A");
    Intf<IEMRoot> run = Rtl::As<IEMRoot>(Rtl::As<IExperimentDataSource>(model)->GetRun());
    Intf<IEMRoot> e = NewExperiment("Made");
    // Gives the experiment the counterpart of the model's analysis, so that both the run template
    // and the analysis template are met.
    AddAnalysis(e, "PolAnalysis", "A");
    Intf<IExperimentTemplatePolicy> policy = PolicyOf(e);
    // Two templates of different kinds, so the round trip covers more than one sort of part.
    policy->SetTemplates(ListOf({TemplateOf(run.get(), "Run"), TemplateOf(a.get(), "Analysis0")}).get());
    ASSERT_EQ(policy->GetRuleCount(), 2);
    EXPECT_TRUE(Valid(policy, e));

    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(policy.get(), true, true, false, 0);
    // The text is added to both checks as the failure message, so a changed layout can be read
    // from the test output.
    EXPECT_NE(xml.find("<prop name=\"Templates\">"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Rules"), std::string::npos) << xml; // rules are never streamed
    Intf<Rtl::IInterface> back = BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true);
    auto loaded = Rtl::Supports<IExperimentTemplatePolicy>(back);
    ASSERT_TRUE(loaded);
    // The XML holds no rules, so these two must have been made from the templates while loading.
    EXPECT_EQ(loaded->GetRuleCount(), 2);
    EXPECT_EQ(Rtl::As<IEMList>(loaded->GetTemplates())->GetCount(), 2);
    // The loaded policy belongs to no experiment and judges the one it is given, with the same
    // result as the policy it was saved from.
    EXPECT_TRUE(loaded->IsValid(Rtl::As<IQblStreamable>(e).get()));
    // Deleting a template takes its rule; clearing takes all.
    Rtl::As<IEMList>(loaded->GetTemplates())->Delete(1, true);
    // The deletion goes through the template list alone, yet the policy's rule count drops from 2
    // to 1, so the two stay in step without a call to the policy.
    EXPECT_EQ(loaded->GetRuleCount(), 1);
    // Works in the other direction too: clearing the rules empties the template list.
    loaded->ClearRules();
    EXPECT_EQ(Rtl::As<IEMList>(loaded->GetTemplates())->GetCount(), 0);
}

} // namespace PolicyTests
