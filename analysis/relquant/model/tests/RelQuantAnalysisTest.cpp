// The relative quantification analysis over an experiment of the analysis tests with the real second-derivative
// quantification per gene: the class rows, defaults, setters that do and do not invalidate, factors pushed into
// the pairings, modification names, the stream with and without the template option, older versions (7164, 7165
// with and without a converter, 7234, 7235, the version-8 channel repair, orphan results), the information text;
// initialisation from a set-up (7161, 7162, genes per target and per filter combination, the easy set-up),
// pairing maintenance (7151, copies, blank pairings, invalid ones deleted from the end, 7236) and CommaText.

#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "analysis/relquant/model/tests/RelQuantDataKit.h"
#include "foundation/framework/services/uServiceForward.h"

#include <algorithm>

namespace RelQuantTests {

namespace {
// Changes the first occurrence and returns the text untouched when there is none. The stream tests
// use it to age a stream by rewriting its first version attribute, while later objects that carry
// the same number keep theirs. As a missed replacement is silent, a test that depends on it should
// check that the text changed.
std::string FirstReplaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The older format's converter: records what it was given and whether every analysis was marked as converting.
struct TConverterLog {
    int Calls = 0;
    std::uint16_t Version = 0;
    bool WasInConversion = false;
};
// The service framework creates the converter, so a test has no pointer to it and reads this
// shared log instead. The log lives as long as the process, which is why a test resets it before
// counting calls.
TConverterLog& ConverterLog() {
    static TConverterLog log;
    return log;
}

class TTestConverter : public BaseRuntime::TService, public IRelQuantConverter {
    TN_CLASS(TTestConverter, BaseRuntime::TService, IRelQuantConverter)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    void ConvertOldRelQuant(IRelQuantAnalysis* analysis, IQblStreamReader*, Rtl::TObject*, std::uint16_t version) override {
        ++ConverterLog().Calls;
        ConverterLog().Version = version;
        // The mark has to be read during the call. The analysis takes it off again once loading is
        // over, so the test could not see it afterwards.
        ConverterLog().WasInConversion = analysis->GetInConversion();
    }
};
// A set-up that passes its checks without an analysis type.
class TTypelessSetup : public TRelQuantSetup {
    TN_CLASS(TTypelessSetup, TRelQuantSetup)
public:
    Intf<IAnalysisType> GetAnalysisType() override { return nullptr; }
    // Passing without a reason lets Initialize get beyond the validity check and reach its own
    // check of the analysis type. The using declaration below keeps the other overloads of the
    // base visible, which this override would otherwise hide.
    bool IsValid(std::string&) override { return true; }
    using TRelQuantSetup::IsValid;
};

// Registration makes the class known but does not load the service. That lets one test read an old
// stream first without a converter and then, after loading this alias, with one.
const Rtl::TClassRegistrar RegisterTestConverter(TTestConverter::StaticClass());
const Rtl::TClassAliasRegistrar RegisterTestConverterAlias(TTestConverter::StaticClass(), "TnTestRelQuantConversion");
} // namespace

// Base of the fixtures below. The helpers work on whatever experiment E points to at the moment of
// the call: Role writes well properties into it, NewAnalysis binds an analysis to it, and
// Initialised builds the genes from the roles present by then. Wells therefore have to be
// described before Initialised is called, and a test that needs a second experiment swaps E for a
// while.
class RelQuantAnalysisTest : public RelQuantDataTest {
protected:
    void SetUp() override {
        RelQuantDataTest::SetUp();
        E = NewExperiment();
    }
    void Role(std::int32_t p, TRelQuantDataType type, TQuantSampleType kind, const std::string& target,
              std::int32_t channel = 0) {
        // All three properties are written for the given well and channel, so calling Role again
        // on a used well redefines it there completely. Other channels of the well keep what they
        // had.
        Property(E, p, "Target Name", channel)->SetAsString(target);
        Rtl::As<IRelQuantTargetTypeProperty>(Property(E, p, "Target Type", channel))->SetTargetType(type);
        Rtl::As<IQuantSampleTypeProperty>(Property(E, p, "Quantification Sample Type", channel))->SetSampleType(kind);
    }
    // adk targets at 0 .. 2 (2 a calibrator), gyrB references at 4 .. 6 (6 a calibrator), channel 0.
    void TwoGenes() {
        // Wells 3 and 7 are left out, so a test can add a third target, a standard or a replicate
        // there without disturbing the two genes.
        for (std::int32_t p : {0, 1}) Role(p, dtTarget, qsUnknown, "adk");
        Role(2, dtTarget, qsPosCalibrator, "adk");
        for (std::int32_t p : {4, 5}) Role(p, dtReference, qsUnknown, "gyrB");
        Role(6, dtReference, qsPosCalibrator, "gyrB");
    }
    TRelQuantAnalysis* NewAnalysis(const std::string& classId = "Rel. Quant. Analysis") {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject(classId, nullptr, "RQ");
        // Keep holds the reference that the returned raw pointer does not, so the analysis
        // outlives this function. The result is null when the class name produces something other
        // than a TRelQuantAnalysis.
        Keep.push_back(root);
        auto* a = dynamic_cast<TRelQuantAnalysis*>(root->GetObject());
        if (a) a->SetExpData(E);
        return a;
    }
    // An analysis initialised from a set-up over the whole experiment.
    TRelQuantAnalysis* Initialised(bool multiTarget = true) {
        // SetupOf yields a manual set-up, so the analysis returned has its genes but no pairings;
        // tests add those with AddPairing. With multiTarget there is one gene for each target name
        // and type, without it one for each filter combination. A set-up that fails its check is
        // recorded as a test failure, but initialisation still goes on.
        TRelQuantAnalysis* a = NewAnalysis();
        Intf<IRelQuantSetup> setup = SetupOf(E);
        setup->SetMultiTarget(multiTarget);
        setup->SetPairingRule(prOneToOne);
        setup->SetReferenceType(rtInternal);
        std::string reasons;
        EXPECT_TRUE(setup->IsValid(reasons)) << reasons;
        a->Initialize(setup.get());
        return a;
    }
    // A pairing of the two genes of TwoGenes: targets 0, 1 of gene 0, references 4, 5 of gene 1.
    Intf<IRelQuantPairing> Pair(TRelQuantAnalysis* a, bool withCalibrators = false) {
        // The pairing is created but does not join the analysis's list; the caller passes it to
        // AddPairing or AddPairingResults for that. The loop index g is also the data index under
        // which each sample is filed. For TwoGenes this gives wells 0, 1, 4 and 5, and
        // withCalibrators adds wells 2 and 6. The analysis needs at least two genes.
        Intf<IRelQuantPairing> p = a->CreatePairing("");
        for (std::int32_t g = 0; g < 2; ++g) {
            Intf<IRelQuantData> data = a->GetData()->GetData(g);
            for (std::int32_t k = 0; k < data->GetSampleCount(); ++k) {
                const TRQSampleType type = data->GetSample(k)->GetSampleType();
                const bool calibrator = type == rtTargetCalibrator || type == rtReferenceCalibrator;
                if (calibrator && !withCalibrators) continue;
                p->AddSample(data->GetSample(k).get(), g);
            }
        }
        return p;
    }
    std::string Xml(TRelQuantAnalysis* a, TQblStreamOptions options = 0) {
        return BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, options);
    }
    TRelQuantAnalysis* Loaded(const std::string& xml, bool withContext = true) {
        // The stream is read into a new analysis that is already bound to E. E is also passed as
        // the context object, without which a stream of version 7 is refused; withContext set to
        // false passes null to provoke that.
        TRelQuantAnalysis* back = NewAnalysis();
        BaseStore::uZDXML::XMLStringToObject(xml, back->AsEMRoot(), withContext ? dynamic_cast<Rtl::TObject*>(E) : nullptr,
                                             true, false, true);
        return back;
    }
    std::vector<std::uint32_t> ErrorNumbers() {
        // The reports pile up over the whole test, so the steps that count them clear
        // Framework.Errors->Reports first. Otherwise reports from building the analysis would be
        // counted as well.
        std::vector<std::uint32_t> numbers;
        for (const auto& r : Framework.Errors->Reports) numbers.push_back(r.ErrorNo);
        return numbers;
    }
    std::int32_t Occurrences(std::uint32_t number) {
        const std::vector<std::uint32_t> numbers = ErrorNumbers();
        return static_cast<std::int32_t>(std::count(numbers.begin(), numbers.end(), number));
    }
    std::string ErrorText(std::uint32_t number) {
        // Takes the first report with that number. The empty result for a number not reported
        // differs from each text the tests expect, so comparing the text also proves that the
        // report was made.
        for (const auto& r : Framework.Errors->Reports)
            if (r.ErrorNo == number) return r.Message;
        return {};
    }
    // Takes any list interface and casts it to the general list to reach its count. Callers often
    // pass the pointer of a temporary holder; that holder lives until the end of the full
    // expression, so the list still exists while it is counted.
    static std::int32_t Count(Rtl::IInterface* list) { return Rtl::As<IEMList>(Intf<Rtl::IInterface>(list))->GetCount(); }
    TKitExperiment* E = nullptr;
};

// ---- Class, defaults and settings

TEST_F(RelQuantAnalysisTest, TheClassRowsTheDefaultsAndTheVersion) {
    TRelQuantAnalysis* a = NewAnalysis();
    ASSERT_NE(a, nullptr);
    Intf<IObjectClass> cls = Schema()->FindObjectClass("Rel. Quant. Analysis");
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->GetDescription(), "Relative Quantification");
    EXPECT_EQ(cls->GetCategory(), "Analysis");
    EXPECT_EQ(cls->GetShortName(), "Rel Quant");
    EXPECT_TRUE(cls->GetTemplateable());
    // The easy name makes the same class.
    ASSERT_NE(NewAnalysis("EasyRelQuant"), nullptr);
    // The stream tests look for this number in the XML to turn a current stream into an older one.
    // Raising the class version means changing the 13 in their replacements too, or they would
    // read an unaltered stream.
    EXPECT_EQ(a->GetClassVersion(), 13);
    // Values other than the defaults are set first, so the checks after Clear show that it
    // restored them and not merely that a new analysis starts with them.
    a->SetStatMethod(qsMedian);
    a->SetCorrectionFactor(3);
    a->SetResultChartType(ctLinear);
    a->SetDisplayOptions({doRatioSTD});
    a->AsEMRoot()->Clear(false, true);
    EXPECT_EQ(a->GetCorrectionFactor(), 1.0);
    EXPECT_EQ(a->GetMultiplicationFactor(), 1.0);
    EXPECT_EQ(a->GetStatMethod(), qsMean);
    EXPECT_TRUE(a->GetMultiTarget());
    EXPECT_FALSE(a->GetAutoCalc());
    EXPECT_FALSE(a->GetManualPairing());
    EXPECT_EQ(a->GetResultChartType(), ctLog);
    EXPECT_EQ(a->GetDisplayOptions(), (TRQDisplayOptionsSet{doConcRatio, doNormRatio, doMedianCP}));
    EXPECT_EQ(a->GetExtRefName(), "");
    EXPECT_FALSE(a->GetQuantType());
    EXPECT_TRUE(a->GetPairings());
    EXPECT_TRUE(a->GetResults());
    EXPECT_TRUE(Rtl::Supports<IRelQuantAnalysisTestAccess>(Intf<IEMRoot>(a->AsEMRoot()))->GetResultContainer());
    // The message window answers for the analysis until it goes.
    ASSERT_NE(a->MessageWindow(), nullptr);
    EXPECT_EQ(a->MessageWindow()->GetAnalysis(), static_cast<IRelQuantAnalysis*>(a));
}

TEST_F(RelQuantAnalysisTest, SettersInvalidateOnlyWhereTheValueAffectsResults) {
    TwoGenes();
    TRelQuantAnalysis* a = Initialised();
    // The start has to be the mean. Otherwise the later change to the median might change nothing,
    // and the case that expects an invalidation would not test one.
    ASSERT_EQ(a->GetData()->GetData(0)->GetQuant()->GetStatMethod(), qsMean);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool invalidates;
    };
    // The cases share one analysis, and each starts from the state that the earlier ones left. The
    // same-value cases pass the current value back and come before the real changes. The last two
    // differ in a single capital letter, which shows that the name given to Modified is compared
    // with regard to case. The checks after the loop rely on the median, 2.5 and 4 being the last
    // values set.
    const std::vector<Case> cases = {
        {"display options", [&] { a->SetDisplayOptions({doMedianCpSTD}); }, false},
        {"chart type", [&] { a->SetResultChartType(ctLinear); }, false},
        {"pairing rule", [&] { a->SetPairingRule(prAllToAll); }, false},
        {"same correction factor", [&] { a->SetCorrectionFactor(a->GetCorrectionFactor()); }, false},
        {"same multiplication factor", [&] { a->SetMultiplicationFactor(a->GetMultiplicationFactor()); }, false},
        {"same statistic", [&] { a->SetStatMethod(a->GetStatMethod()); }, false},
        {"statistic", [&] { a->SetStatMethod(qsMedian); }, true},
        {"correction factor", [&] { a->SetCorrectionFactor(2.5); }, true},
        {"multiplication factor", [&] { a->SetMultiplicationFactor(4); }, true},
        {"\"quant\" in other case", [&] { a->AsEMRoot()->Modified(a->AsEMRoot(), "quant", mtUpdate); }, false},
        {"\"Quant\"", [&] { a->AsEMRoot()->Modified(a->AsEMRoot(), "Quant", mtUpdate); }, true},
    };
    for (const Case& c : cases) {
        // The analysis is marked as calculated before every case, so the state afterwards speaks
        // for that one change alone.
        a->SetCalculatedForTest();
        c.change();
        EXPECT_EQ(!a->GetCalculated(), c.invalidates) << c.name;
    }
    // The statistic reaches every gene's analysis.
    for (std::int32_t g = 0; g < Count(a->GetData().get()); ++g) EXPECT_EQ(a->GetData()->GetData(g)->GetQuant()->GetStatMethod(), qsMedian);
    EXPECT_EQ(a->GetCorrectionFactor(), 2.5);
    EXPECT_EQ(a->GetMultiplicationFactor(), 4.0);
}

TEST_F(RelQuantAnalysisTest, FactorsArePushedIntoEveryPairingEvenWhenUnchanged) {
    TwoGenes();
    TRelQuantAnalysis* a = Initialised();
    // A blank pairing joins the analysis's list at once, which is what puts it within reach of the
    // factor setters below.
    Intf<IRelQuantPairing> p = a->NewBlankPairing();
    // A pairing's own factors differ: setting the analysis's current value still reaches it.
    p->SetCorrectionFactor(7);
    p->SetMultiplicationFactor(9);
    a->SetCorrectionFactor(1.0);
    a->SetMultiplicationFactor(1.0);
    EXPECT_EQ(p->GetCorrectionFactor(), 1.0);
    EXPECT_EQ(p->GetMultiplicationFactor(), 1.0);
    // With the pairings at the analysis's values, the same value changes nothing.
    a->SetCalculatedForTest();
    a->SetCorrectionFactor(1.0);
    a->SetMultiplicationFactor(1.0);
    EXPECT_TRUE(a->GetCalculated());
    // A factor change made on a pairing invalidates; on the analysis itself the name alone does not.
    a->AsEMRoot()->Modified(Rtl::As<IEMRoot>(p).get(), "CorrectionFactor", mtUpdate);
    EXPECT_FALSE(a->GetCalculated());
    a->SetCalculatedForTest();
    a->AsEMRoot()->Modified(a->AsEMRoot(), "MultiplicationFactor", mtUpdate);
    EXPECT_TRUE(a->GetCalculated());
}

TEST_F(RelQuantAnalysisTest, TheInformationEndsWithTheReferenceAndTheQuantificationType) {
    TwoGenes();
    TRelQuantAnalysis* a = Initialised();
    const std::string info = a->GetInformation();
    const std::string tail = "References: In-Run, Abs Quant Type: " + a->GetQuantTypeDesc();
    ASSERT_FALSE(a->GetQuantTypeDesc().empty());
    // The size is checked before the tail is cut off. With a shorter text the unsigned difference
    // would wrap to a huge start position and substr would throw, instead of the test failing with
    // a readable message.
    ASSERT_GE(info.size(), tail.size());
    EXPECT_EQ(info.substr(info.size() - tail.size()), tail) << info;
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a prefix test. The same idiom is used for messages and names further down.
    EXPECT_EQ(info.rfind("Subset: ", 0), 0u) << info;
    EXPECT_EQ(a->GetQuantTypeDesc(), a->GetQuantType()->GetDescription());
}

// ---- The stream

TEST_F(RelQuantAnalysisTest, TheStreamCarriesTheSettingsAndATemplateSkipsAutomaticPairings) {
    TwoGenes();
    TRelQuantAnalysis* a = Initialised();
    a->AddPairing(Pair(a).get(), true, true);
    // The statistic, both factors and the chart type all differ from what a cleared analysis has
    // (mean, 1, 1 and the logarithmic chart). A setting that was not written or not read back
    // would therefore show up as its default.
    a->SetStatMethod(qsMedian);
    a->SetCorrectionFactor(2);
    a->SetMultiplicationFactor(3);
    a->SetResultChartType(ctLinear);
    a->SetDisplayOptions({doNormRatio, doRatioSTD});
    a->SetPairingRule(prAllToMean);
    TRelQuantAnalysis* back = Loaded(Xml(a));
    EXPECT_TRUE(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(back->AsEMRoot()))->EquivalentTo(
        Rtl::As<IIntfPersistent>(Intf<IEMRoot>(a->AsEMRoot())).get()));
    EXPECT_EQ(back->GetStatMethod(), qsMedian);
    EXPECT_EQ(back->GetCorrectionFactor(), 2.0);
    EXPECT_EQ(back->GetMultiplicationFactor(), 3.0);
    EXPECT_EQ(back->GetResultChartType(), ctLinear);
    EXPECT_EQ(back->GetDisplayOptions(), (TRQDisplayOptionsSet{doNormRatio, doRatioSTD}));
    EXPECT_EQ(back->GetPairingRule(), prAllToMean);
    EXPECT_EQ(back->GetQuantTypeDesc(), a->GetQuantTypeDesc());
    EXPECT_EQ(Count(back->GetData().get()), 2);
    EXPECT_EQ(Count(back->GetGeneInfo().get()), 2);
    EXPECT_EQ(back->GetPairings()->GetCount(), 1);
    EXPECT_EQ(back->GetResults()->GetCount(), a->GetResults()->GetCount());
    // Option 16: a manually paired analysis keeps its pairings and results, an automatic one stores neither.
    for (bool manual : {true, false}) {
        // The switch to automatic in the second round leaves the pairing in place, so it is the
        // option that keeps it out of the stream and not an empty list.
        a->SetManualPairing(manual);
        const std::string xml = Xml(a, 16);
        EXPECT_EQ(xml.find("class=\"PairingList\"") != std::string::npos, manual) << manual;
        EXPECT_EQ(xml.find("class=\"ResultContainer\"") != std::string::npos, manual) << manual;
    }
    // An empty pairing of a result name nobody bears: its unknown results are dropped after loading.
    const std::string name = Rtl::As<IEMNamedObject>(a->GetPairings()->GetPairing(0))->GetName();
    // The analysis is automatic by now, but without option 16 its pairings and results are written
    // all the same, so the name is there to be found.
    std::string orphaned = Xml(a);
    const std::size_t last = orphaned.rfind(">" + name + "</prop>");
    ASSERT_NE(last, std::string::npos);
    // The last property value equal to the pairing's name is exchanged, so pairing and results no
    // longer agree on the name. Adding 1 steps over the closing bracket that is part of the search
    // text.
    orphaned.replace(last + 1, name.size(), "Nobody");
    bool anyUnknown = false;
    for (std::int32_t i = 0; i < a->GetResults()->GetCount(); ++i)
        anyUnknown = anyUnknown || Rtl::Supports<IRelQuantUnknownResult>(a->GetResults()->GetResults(i));
    // Guards the loop below: had the source no unknown results to begin with, finding none after
    // loading would prove nothing.
    ASSERT_TRUE(anyUnknown);
    TRelQuantAnalysis* orphans = Loaded(orphaned);
    for (std::int32_t i = 0; i < orphans->GetResults()->GetCount(); ++i)
        EXPECT_FALSE(Rtl::Supports<IRelQuantUnknownResult>(orphans->GetResults()->GetResults(i))) << i;
}

TEST_F(RelQuantAnalysisTest, OlderStreams7164And7165) {
    TwoGenes();
    TRelQuantAnalysis* a = Initialised();
    const std::string v7 = FirstReplaced(Xml(a), "version=\"13\"", "version=\"7\"");
    // Makes sure that the version was really rewritten. If the replacement missed, the rest of the
    // test would read a stream of the current version.
    ASSERT_NE(v7, Xml(a));
    // Without a context object: too old.
    EXPECT_EQ(ErrorNoOf([&] { Loaded(v7, false); }), 7164);
    // A template of that age (read under the template option) is too old also with a context object.
    const std::string t7 =
        FirstReplaced(BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, true, 0), "version=\"13\"", "version=\"7\"");
    Framework.Errors->Reports.clear();
    // The call is written out because Loaded does not read under the template option. The context
    // object is passed here, so its absence cannot be the cause of the error.
    EXPECT_EQ(ErrorNoOf([&] {
                  BaseStore::uZDXML::XMLStringToObject(t7, NewAnalysis()->AsEMRoot(), dynamic_cast<Rtl::TObject*>(E), true, true, true);
              }),
              7164);
    // The refusal comes before any search for a converter, so the missing service is not reported
    // in addition.
    EXPECT_EQ(Occurrences(7165), 0);
    // No converter: 7165 once, the fields stay, the flag is reset on every analysis.
    Framework.Errors->Reports.clear();
    // This load does not throw. The missing converter is merely reported, and what comes back is
    // an analysis without genes. This part has to run before the converter is loaded below, since
    // nothing in the test unloads it again.
    TRelQuantAnalysis* unconverted = Loaded(v7);
    EXPECT_EQ(Occurrences(7165), 1);
    EXPECT_EQ(ErrorText(7165), "Could  not convert old RelQuant analysis. Conversion service not found.");
    EXPECT_FALSE(unconverted->GetInConversion());
    EXPECT_EQ(Count(unconverted->GetData().get()), 0);
    // With a converter: called with the version while the analysis is marked, unmarked afterwards.
    ASSERT_TRUE(Framework.Load("TnTestRelQuantConversion"));
    // An assignment from an empty log resets the shared one, so the single call expected below
    // belongs to this load.
    ConverterLog() = {};
    Framework.Errors->Reports.clear();
    TRelQuantAnalysis* converted = Loaded(v7);
    EXPECT_EQ(ConverterLog().Calls, 1);
    EXPECT_EQ(ConverterLog().Version, 7);
    EXPECT_TRUE(ConverterLog().WasInConversion);
    EXPECT_FALSE(converted->GetInConversion());
    EXPECT_EQ(Occurrences(7165), 0);
    // The test converter builds nothing, so the description of the quantification type stays
    // empty.
    EXPECT_EQ(converted->GetQuantTypeDesc(), "");
}

TEST_F(RelQuantAnalysisTest, ResultsOfVersionsEightToTwelveAskForRecalculation7234And7235) {
    TwoGenes();
    TRelQuantAnalysis* a = Initialised();
    // Calibrators are included so that the stream holds calibrator results, which the check for
    // CalibResult confirms.
    a->AddPairing(Pair(a, true).get(), true, true);
    a->SetCalculatedForTest();
    const std::string xml = Xml(a);
    ASSERT_NE(xml.find("CalibResult"), std::string::npos);
    struct Case {
        int version;
        std::uint32_t error;
    };
    // Samples both sides of each boundary: versions 8 and 9 are expected to report 7234, versions
    // 10 and 12 to report 7235, and the current version 13 neither.
    for (const Case& c : {Case{8, 7234}, Case{9, 7234}, Case{10, 7235}, Case{12, 7235}, Case{13, 0}}) {
        Framework.Errors->Reports.clear();
        Loaded(FirstReplaced(xml, "version=\"13\"", "version=\"" + std::to_string(c.version) + "\""));
            // Both numbers are checked in every case, so a version that reported both would fail.
            // For version 8 the counts must be 1 for 7234 and 0 for 7235. For version 13 the
            // expected error is 0, which equals neither number, so both counts must be 0.
            for (std::uint32_t n : {7234u, 7235u}) EXPECT_EQ(Occurrences(n), n == c.error ? 1 : 0) << c.version << " " << n;
    }
    Framework.Errors->Reports.clear();
    Loaded(FirstReplaced(xml, "version=\"13\"", "version=\"9\""));
    EXPECT_EQ(ErrorText(7234), "Results were saved without status information. Please recalculate \"" + a->GetName() + "\".");
    Framework.Errors->Reports.clear();
    Loaded(FirstReplaced(xml, "version=\"13\"", "version=\"11\""));
    EXPECT_EQ(ErrorText(7235), "Pairings with calibrators may have incorrect status/ratios.  Please recalculate \"" + a->GetName() + "\".");
}

TEST_F(RelQuantAnalysisTest, VersionEightStreamsTakeTheChannelOfTheEntrysGene) {
    // The reference gene measures in channel 1.
    for (std::int32_t p : {0, 1}) Role(p, dtTarget, qsUnknown, "adk");
    for (std::int32_t p : {4, 5}) {
        // The type in channel 0 is cleared first, so that these wells make a gene in channel 1 and
        // not a further one in channel 0.
        Rtl::As<IRelQuantTargetTypeProperty>(Property(E, p, "Target Type", 0))->SetTargetType(dtNone);
        Role(p, dtReference, qsUnknown, "gyrB", 1);
    }
    TRelQuantAnalysis* a = Initialised();
    ASSERT_EQ(Count(a->GetData().get()), 2);
    ASSERT_EQ(a->GetData()->GetData(1)->GetChannelIndex(), 1);
    a->AddPairing(Pair(a).get(), true, true);
    Intf<IPairingSampleInfo> reference = a->GetPairings()->GetPairing(0)->GetReferences()->GetPairingSampleInfo(0);
    ASSERT_EQ(reference->GetChannelIndex(), 1);
    // Plants a channel that contradicts the gene, which measures in channel 1. The current stream
    // then carries the wrong 0 that the reader of version 8 has to put right.
    reference->SetChannelIndex(0);
    const std::string xml = Xml(a);
    // The same stream is read under two versions. As version 8 the entry takes channel 1 from its
    // gene; as version 9 the stored 0 is believed and kept.
    for (int version : {8, 9}) {
        TRelQuantAnalysis* back = Loaded(FirstReplaced(xml, "version=\"13\"", "version=\"" + std::to_string(version) + "\""));
        ASSERT_EQ(back->GetPairings()->GetCount(), 1);
        EXPECT_EQ(back->GetPairings()->GetPairing(0)->GetReferences()->GetPairingSampleInfo(0)->GetChannelIndex(),
                  version == 8 ? 1 : 0)
            << version;
    }
}

// ---- Set-up

TEST_F(RelQuantAnalysisTest, InitializeNeedsARelQuantSetupWithAType7161And7162) {
    TRelQuantAnalysis* a = NewAnalysis();
    Intf<IEMRoot> otherRoot = intDUDuvModelSvc::ExpModel()->CreateObject("2ndDerivSetup", nullptr, "");
    Keep.push_back(otherRoot);
    Intf<IProgramSetupInfo> other = Rtl::As<IProgramSetupInfo>(otherRoot);
    // The foreign set-up is filled in completely, with experiment, analysis type, subset and
    // program, so that the missing interface remains as the reason for the refusal.
    other->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(E)),
                      intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(
                          AbsQuantModel::TTN3AbsQuantService::AnalysisName).get());
    other->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
    other->SetProgramNo(0);
    // A try block is used here because the message is checked as well as the number. ErrorNoOf is
    // enough where the number alone matters.
    try {
        a->Initialize(other.get());
        FAIL() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7162);
        EXPECT_EQ(std::string(x.Message()),
                  "Passed an object that does not support the IRelQuantSetup interface to TRelQuantAnalysis.Initialize");
    }
    Intf<IRelQuantSetup> setup(static_cast<IRelQuantSetup*>(Rtl::New<TTypelessSetup>()));
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(E)), nullptr);
    setup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    // Multi-target is on by default, so switching it off leaves a trace: finding it off after the
    // exception shows that the options were taken over before Initialize failed.
    setup->SetMultiTarget(false);
    try {
        a->Initialize(setup.get());
        FAIL() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7161);
        EXPECT_EQ(std::string(x.Message()), "Passed an IRelQuantSetup with the analysis type not set to TRelQuantAnalysis.Initialize");
    }
    // The options were set before the type was checked.
    EXPECT_FALSE(a->GetMultiTarget());
    EXPECT_TRUE(a->GetManualPairing());
    EXPECT_FALSE(a->GetAutoCalc());
}

TEST_F(RelQuantAnalysisTest, GenesPerTargetCountBaseSamplesOnly) {
    TwoGenes();
    Role(3, dtTarget, qsUnknown, "recA");
    // 1 is a replicate of 0, 7 of 3: neither counts on its own.
    Rtl::As<IGeneralReplicateProperty>(Property(E, 1, "Replicate of", -1))->SetReplOf(0);
    // Well 7 is given no role of its own. It belongs to recA through its base, well 3, and does
    // not appear in the position list, which reads just 3.
    Rtl::As<IGeneralReplicateProperty>(Property(E, 7, "Replicate of", -1))->SetReplOf(3);
    TRelQuantAnalysis* a = Initialised();
    Intf<IGeneInfoList> genes = a->GetGeneInfo();
    ASSERT_EQ(Count(genes.get()), 3);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < 3; ++i) names.push_back(genes->GetGeneInfo(i)->GetTargetName());
    // In the order their first base samples come.
    EXPECT_EQ(names, (std::vector<std::string>{"adk", "recA", "gyrB"}));
    Intf<IIntegerList> adk = genes->GetGeneInfo(0)->GetSamplePositions();
    EXPECT_EQ(adk->GetCount(), 2); // 0 and 2; 1 joins through its base
    // IndexOfInteger gives a negative value for a number that is not in the list, so these two
    // checks say that 0 is listed and 1 is not.
    EXPECT_GE(adk->IndexOfInteger(0), 0);
    EXPECT_LT(adk->IndexOfInteger(1), 0);
    EXPECT_EQ(genes->GetGeneInfo(2)->GetDataType(), dtReference);
    Intf<IIntegerList> recA = genes->GetGeneInfo(1)->GetSamplePositions();
    EXPECT_EQ(recA->GetAsString(), "3");
    EXPECT_EQ(Count(a->GetData().get()), 3);
    EXPECT_EQ(a->GetData()->GetData(2)->GetGeneInfo().get(), genes->GetGeneInfo(2).get());
    // A manual set-up pairs by hand: nothing was paired, and the analysis does not calculate by itself.
    EXPECT_EQ(a->GetPairings()->GetCount(), 0);
    EXPECT_FALSE(a->GetAutoCalc());
    EXPECT_EQ(a->GetPairingRule(), prOneToOne);
    intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("Rel. Quant. Analysis", "Quantification Analysis");
}

TEST_F(RelQuantAnalysisTest, GenesPerFilterCombinationSkipChannelsWithoutAType) {
    ASSERT_GE(TKitRun::Channels, 3);
    // The target types of all eight wells are cleared in the three channels, so that the roles set
    // afterwards are the only ones that can make a gene.
    for (std::int32_t p = 0; p < 8; ++p)
        for (std::int32_t c = 0; c < 3; ++c) Rtl::As<IRelQuantTargetTypeProperty>(Property(E, p, "Target Type", c))->SetTargetType(dtNone);
    // Channel 0 gets two wells, channel 1 none and channel 2 one. Two genes are expected, with
    // numerator channels 0 and 2. Wells 0 and 1 share the first of them although one is a target
    // and the other a reference, which is why such a gene has neither a name nor a type.
    Role(0, dtTarget, qsUnknown, "adk", 0);
    Role(1, dtReference, qsUnknown, "gyrB", 0);
    Role(2, dtReference, qsUnknown, "gyrB", 2);
    TRelQuantAnalysis* a = Initialised(false);
    Intf<IGeneInfoList> genes = a->GetGeneInfo();
    ASSERT_EQ(Count(genes.get()), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(genes->GetGeneInfo(i)->GetTargetName(), "");
        EXPECT_EQ(genes->GetGeneInfo(i)->GetDataType(), dtNone);
    }
    EXPECT_EQ(genes->GetGeneInfo(0)->GetChannelRatio()->GetNumeratorIndex(), 0);
    EXPECT_EQ(genes->GetGeneInfo(0)->GetSamplePositions()->GetCount(), 2);
    EXPECT_EQ(genes->GetGeneInfo(1)->GetChannelRatio()->GetNumeratorIndex(), 2);
    // Without multi-target the genes take the standard efficiency 2.0.
    Intf<IStdCurve> curve = a->GetData()->GetData(0)->GetQuant()->GetStandardCurve();
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->GetCurveType(), ctEfficiency);
}

TEST_F(RelQuantAnalysisTest, TheEasySetupLeavesPairingToTheCalculation) {
    TwoGenes();
    TRelQuantAnalysis* a = NewAnalysis();
    // Initialised is of no use here, since it builds a manual set-up. The easy one is created
    // through the schema and has to be given its experiment, subset and analysis type one by one.
    Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(Schema()->CreateObject("EasyRelQuantSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(E)),
                      intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(
                          AbsQuantModel::TTN3AbsQuantService::AnalysisName).get());
    setup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
    setup->SetAnalysisType(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(
        AbsQuantModel::TTN3AbsQuantService::AnalysisName).get());
    ASSERT_TRUE(setup->GetSkipAutoPair());
    a->Initialize(setup.get());
    // Compared with a manual set-up both flags are the other way round: the analysis is automatic
    // and calculates by itself. The pairing list is still empty because the set-up asks to skip
    // the automatic pairing during initialisation.
    EXPECT_FALSE(a->GetManualPairing());
    EXPECT_TRUE(a->GetAutoCalc());
    EXPECT_EQ(a->GetPairings()->GetCount(), 0);
    EXPECT_EQ(Count(a->GetData().get()), 2);
}

// ---- Pairings

TEST_F(RelQuantAnalysisTest, PairingsAreAddedCopiedAndDeleted7151) {
    TwoGenes();
    TRelQuantAnalysis* a = Initialised();
    a->SetCorrectionFactor(2);
    // A pairing without references is refused with its own reason.
    Intf<IRelQuantPairing> half = a->CreatePairing("");
    // One target sample and no reference make the pairing incomplete. The reason is fetched from
    // the pairing itself, so the test compares the exception with it and needs no copy of the
    // text.
    half->AddSample(a->GetData()->GetData(0)->GetSample(0).get(), 0);
    std::string reason;
    ASSERT_FALSE(half->IsValid(reason));
    try {
        a->AddPairing(half.get(), true, true);
        FAIL() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7151);
        EXPECT_EQ(std::string(x.Message()), reason);
    }
    EXPECT_EQ(a->GetPairings()->GetCount(), 0);
    // A valid one takes the analysis's factors and makes its results; the calculation is invalid again.
    a->SetCalculatedForTest();
    Intf<IRelQuantPairing> p = Pair(a);
    // Does the work of AddPairing and also hands back the results it made, which lets the test see
    // that there are some. The pairing was created with no factor set on it by the test, so the 2
    // checked below comes from the analysis.
    Intf<IRelQuantResultList> made = a->AddPairingResults(p.get(), true, true);
    ASSERT_TRUE(made);
    EXPECT_GT(made->GetCount(), 0);
    EXPECT_EQ(p->GetCorrectionFactor(), 2.0);
    EXPECT_FALSE(a->GetCalculated());
    const std::int32_t results = a->GetResults()->GetCount();
    // A copy under a name of its own.
    Intf<IRelQuantPairing> copy = a->CopyPairing(p.get());
    EXPECT_EQ(a->GetPairings()->GetCount(), 2);
    const std::string name = Rtl::As<IEMNamedObject>(p)->GetName();
    const std::string copied = Rtl::As<IEMNamedObject>(copy)->GetName();
    // The copy's name begins with the original name, a blank and an opening bracket. What follows
    // the bracket is left open.
    EXPECT_EQ(copied.rfind(name + " (", 0), 0u) << copied;
    EXPECT_EQ(a->GetPairings()->IndexOfName(copied), 1);
    EXPECT_EQ(Count(copy->GetTargets().get()), Count(p->GetTargets().get()));
    EXPECT_GT(a->GetResults()->GetCount(), results);
    // A blank pairing joins the list only; deleting it leaves the results as they were.
    const std::int32_t withCopy = a->GetResults()->GetCount();
    Intf<IRelQuantPairing> blank = a->NewBlankPairing();
    EXPECT_EQ(a->GetPairings()->GetCount(), 3);
    EXPECT_EQ(blank->GetCorrectionFactor(), 2.0);
    EXPECT_EQ(a->GetResults()->GetCount(), withCopy);
    a->DeletePairing(blank.get());
    EXPECT_EQ(a->GetPairings()->GetCount(), 2);
    EXPECT_EQ(a->GetResults()->GetCount(), withCopy);
    // An absent pairing changes nothing; the copy takes its results along.
    a->SetCalculatedForTest();
    // The blank pairing was deleted above and lives on through the holder here. Deleting it again
    // must neither fail nor invalidate the calculation, which is why the analysis is marked as
    // calculated just before.
    a->DeletePairing(blank.get());
    EXPECT_TRUE(a->GetCalculated());
    a->DeletePairing(copy.get());
    // The count is back at its value from before the copy, so exactly as many results went with
    // the copy as had come with it.
    EXPECT_EQ(a->GetResults()->GetCount(), results);
    a->ClearPairs();
    EXPECT_EQ(a->GetPairings()->GetCount(), 0);
    EXPECT_EQ(a->GetResults()->GetCount(), 0);
}

TEST_F(RelQuantAnalysisTest, InvalidPairingsAreDeletedFromTheEnd) {
    TwoGenes();
    TRelQuantAnalysis* a = Initialised();
    std::vector<Intf<IRelQuantPairing>> pairings;
    for (int i = 0; i < 4; ++i) {
        // Even turns make a complete pairing and odd turns a blank one, so the list ends up as
        // valid, blank, valid, blank. Just the complete ones are passed to AddPairing, because
        // NewBlankPairing has already put its own into the list.
        pairings.push_back(i % 2 ? a->NewBlankPairing() : Pair(a));
        if (i % 2 == 0) a->AddPairing(pairings.back().get(), true, true);
    }
    // The order of deletion: the list is walked from its end.
    std::vector<std::string> deleted;
    // Collects the names of the deleted objects in the order in which the list announces them.
    // Notices of other kinds, without a target, or with a target that has no name are passed over.
    struct TLog {
        std::vector<std::string>* Names;
        void OnModified(Rtl::TObject*, IEMRoot* target, const std::string&, TModificationType type) {
            if (type == mtDelete && target) {
                if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(target)) Names->push_back(named->GetName());
            }
        }
    } log{&deleted};
    const std::string second = Rtl::As<IEMNamedObject>(pairings[1])->GetName();
    const std::string fourth = Rtl::As<IEMNamedObject>(pairings[3])->GetName();
    a->GetPairings()->GetEMList()->AddModifiedHandler(TModificationEvent::Bind<&TLog::OnModified>(&log));
    a->DeleteInvalidPairings();
    // The handler is bound to a local object, so it is taken off the list before that object goes
    // out of scope. Otherwise a later change of the list, for instance during teardown, would call
    // into a dead object.
    a->GetPairings()->GetEMList()->RemoveModifiedHandler(TModificationEvent::Bind<&TLog::OnModified>(&log));
    ASSERT_EQ(a->GetPairings()->GetCount(), 2);
    EXPECT_TRUE(a->GetPairings()->GetPairing(0)->IsValid());
    EXPECT_TRUE(a->GetPairings()->GetPairing(1)->IsValid());
    ASSERT_GE(deleted.size(), 2u);
    // With blanks in second and fourth place, a walk from the end meets the fourth first. The
    // second is merely required to appear somewhere, so the test still passes should the list
    // announce one deletion more than once.
    EXPECT_EQ(deleted.front(), fourth);
    EXPECT_NE(std::find(deleted.begin(), deleted.end(), second), deleted.end());
}

TEST_F(RelQuantAnalysisTest, LeavingManualPairingWithPairingsWarns7236) {
    TwoGenes();
    TRelQuantAnalysis* a = Initialised();
    // The warning belongs to the step from manual to automatic, so the analysis has to be manual
    // at the start. The test takes that step first without and then with a pairing.
    ASSERT_TRUE(a->GetManualPairing());
    // Without pairings nothing is said.
    Framework.Errors->Reports.clear();
    a->SetManualPairing(false);
    a->SetManualPairing(true);
    EXPECT_TRUE(ErrorNumbers().empty());
    a->AddPairing(Pair(a).get(), true, true);
    a->SetManualPairing(false);
    ASSERT_EQ(ErrorNumbers(), std::vector<std::uint32_t>{7236});
    EXPECT_EQ(Framework.Errors->Reports[0].Severity, NelkoES_Info);
    EXPECT_EQ(ErrorText(7236), "Existing pairs will be deleted and auto-pairing run the next time the analysis is calculated.");
    // The pairings stay until the calculation.
    EXPECT_EQ(a->GetPairings()->GetCount(), 1);
    EXPECT_FALSE(a->GetManualPairing());
    // The same value again says nothing.
    a->SetManualPairing(false);
    EXPECT_EQ(ErrorNumbers().size(), 1u);
}

TEST_F(RelQuantAnalysisTest, CommaTextWritesEmptyItemsAsTwoQuotes) {
    Rtl::TStringList list;
    EXPECT_EQ(TRelQuantAnalysis::CommaText(&list), "");
    list.Add("A");
    EXPECT_EQ(TRelQuantAnalysis::CommaText(&list), "A");
    list.Add("");
    list.Add("B");
    // An item without text is written as a pair of quotes and an empty list as nothing at all, so
    // the two can be told apart in the result.
    EXPECT_EQ(TRelQuantAnalysis::CommaText(&list), "A, \"\", B");
}

// ---- Automatic pairing

class RelQuantAutoPairTest : public RelQuantAnalysisTest {
protected:
    void SetUp() override {
        // The number of channels is set before the base set-up and before the experiment is made.
        // The direct parent's SetUp is passed over on purpose, because it would make an experiment
        // of the default size, whereas these tests place wells up to position 10 and need twelve.
        TKitRun::Channels = 3;
        RelQuantDataTest::SetUp();
        E = NewExperiment(12);
        Nelko()->GetPublisher()->Subscribe("RelQuant", "PairWarnings", Handler());
        // Channel 0 starts without any target types, so the wells that a test describes with Well
        // are the only ones there that take part in pairing.
        for (std::int32_t p = 0; p < 12; ++p) Rtl::As<IRelQuantTargetTypeProperty>(Property(E, p, "Target Type", 0))->SetTargetType(dtNone);
    }
    void TearDown() override {
        // The subscription refers to this fixture object, so it is ended before the base fixture
        // is torn down.
        Nelko()->GetPublisher()->Unsubscribe("RelQuant", "PairWarnings", Handler());
        RelQuantAnalysisTest::TearDown();
    }
    // Subscribing and unsubscribing both build their handler here, so the two calls name the same
    // method on the same object.
    TArticleHandler Handler() { return TArticleHandler::Bind<&RelQuantAutoPairTest::OnWarning>(this); }
    void OnWarning(IPubArticle* article) {
        Intf<IRelQuantAutoPairWarning> w = Rtl::Supports<IRelQuantAutoPairWarning>(article);
        ASSERT_TRUE(w);
        // The warnings arrive as published articles and not through the error reports. Tests
        // therefore look at two places: this list for what pairing has to say about the layout,
        // and Framework.Errors for the numbered errors.
        Warnings.push_back(w->GetErrorDescription());
    }
    // A well of a target (or reference) unknown of that name and sample name in channel 0.
    void Well(std::int32_t p, TRelQuantDataType type, const std::string& target, const std::string& sample,
              TQuantSampleType kind = qsUnknown) {
        Role(p, type, kind, target);
        // The sample name belongs to the whole well, hence channel -1, while Role writes the
        // target and its types for channel 0.
        Property(E, p, "Sample Name", -1)->SetAsString(sample);
    }
    // An analysis of the wells made so far, with that rule, paired automatically.
    TRelQuantAnalysis* Paired(TPairingRule rule) {
        TRelQuantAnalysis* a = NewAnalysis();
        Intf<IRelQuantSetup> setup = SetupOf(E);
        setup->SetReferenceType(rtInternal);
        setup->SetPairingRule(rule);
        // Initialisation is told to leave pairing out, and AutoPair is called directly instead.
        // Initialize would catch an error of the pairing and turn it into a report, whereas here
        // it reaches the test as an exception. The warnings are cleared right before the call and
        // so come from this run. Each call makes a new analysis from the wells as they stand, so a
        // test can change some wells and pair again.
        setup->SetSkipAutoPair(true);
        a->Initialize(setup.get());
        Warnings.clear();
        a->AutoPair();
        return a;
    }
    // Targets A and references B in wells 0, 1 and 4, 5, samples S1 and S2 on each side, paired one to one.
    TRelQuantAnalysis* TwoNamedPairs() {
        Well(0, dtTarget, "A", "S1");
        Well(1, dtTarget, "A", "S2");
        Well(4, dtReference, "B", "S1");
        Well(5, dtReference, "B", "S2");
        return Paired(prOneToOne);
    }
    // The base positions of one side of a pairing, in list order.
    static std::vector<std::int32_t> Bases(const Intf<IPairingSampleInfoList>& list) {
        // Base positions stand for whole replicate groups: duplicates in wells 0 and 1 appear here
        // as the single position 0.
        std::vector<std::int32_t> bases;
        for (std::int32_t i = 0; i < Count(list.get()); ++i) bases.push_back(list->GetPairingSampleInfo(i)->GetBasePosition());
        return bases;
    }
    using V = std::vector<std::int32_t>;
    std::vector<std::string> Warnings;
};

TEST_F(RelQuantAutoPairTest, NamedOneToOnePairsBySampleNameAndListsWhatIsMissing) {
    TRelQuantAnalysis* a = TwoNamedPairs();
    ASSERT_EQ(a->GetPairings()->GetCount(), 2);
    // Pairs are expected in the order of the target wells: S1 joins wells 0 and 4, and S2 joins
    // wells 1 and 5.
    EXPECT_EQ(Bases(a->GetPairings()->GetPairing(0)->GetTargets()), V{0});
    EXPECT_EQ(Bases(a->GetPairings()->GetPairing(0)->GetReferences()), V{4});
    EXPECT_EQ(Bases(a->GetPairings()->GetPairing(1)->GetTargets()), V{1});
    EXPECT_EQ(Bases(a->GetPairings()->GetPairing(1)->GetReferences()), V{5});
    EXPECT_TRUE(Warnings.empty());
    EXPECT_GT(a->GetResults()->GetCount(), 0);
    // Pairing again while pairings exist is refused, also for an empty one.
    EXPECT_EQ(ErrorNoOf([&] { a->AutoPair(); }), 7152);
    a->ClearPairs();
    // One blank pairing is enough to block the automatic pairing. The count of 1 afterwards shows
    // that the refused call left the list alone.
    a->NewBlankPairing();
    EXPECT_EQ(ErrorNoOf([&] { a->AutoPair(); }), 7152);
    EXPECT_EQ(a->GetPairings()->GetCount(), 1);
}

TEST_F(RelQuantAutoPairTest, APairingWithAnExcludedTargetIsReportedAndLeftOut300) {
    TRelQuantAnalysis* a = TwoNamedPairs();
    ASSERT_EQ(a->GetPairings()->GetCount(), 2);
    // The name is noted before the pairings are cleared. The second run gives the same pair the
    // same name, which the expected message has to quote.
    const std::string name = NameOf(a->GetPairings()->GetPairing(0).get());
    // Well 0 still names its sample, but its only replicate no longer counts.
    Intf<IBaseQuantAnalysis> targets = a->GetData()->GetData(0)->GetQuant();
    const std::int32_t at = targets->GetSampleList()->IndexOfPosition(0);
    ASSERT_GE(at, 0);
    targets->GetQuantSample(at)->SetIsIncluded(false);
    a->ClearPairs();
    Framework.Errors->Reports.clear();
    a->AutoPair();
    ASSERT_EQ(a->GetPairings()->GetCount(), 1);
    // What remains is the pair of S2 with its target in well 1. The pair of S1 is dropped by
    // itself and does not stop the run.
    EXPECT_EQ(Bases(a->GetPairings()->GetPairing(0)->GetTargets()), V{1});
    ASSERT_EQ(ErrorNumbers(), std::vector<std::uint32_t>{300});
    EXPECT_EQ(Framework.Errors->Reports[0].Severity, NelkoES_Info);
    EXPECT_EQ(ErrorText(300), "Unable to add pair \"" + name + "\":  There are no Target unknowns samples.");
    EXPECT_TRUE(Warnings.empty());
}

TEST_F(RelQuantAutoPairTest, ASampleOnOneSideOnlyIsNamedInTheLastWarning) {
    Well(0, dtTarget, "A", "S1");
    Well(1, dtTarget, "A", "S2");
    Well(2, dtTarget, "A", "S3");
    Well(4, dtReference, "B", "S1");
    Well(5, dtReference, "B", "S2");
    TRelQuantAnalysis* a = Paired(prOneToOne);
    EXPECT_EQ(a->GetPairings()->GetCount(), 2);
    ASSERT_EQ(Warnings.size(), 1u);
    // S3 exists for target A but not for reference B. The warning names the missing side, so the
    // entry is B/S3 and not A/S3, and the two complete pairs are made nevertheless.
    EXPECT_EQ(Warnings[0], "Pairs were not created for the following target/sample name combinations because either "
                           "target or reference unknowns are missing:\r\nB/S3");
}

TEST_F(RelQuantAutoPairTest, OneToOneWithUnequalTargetCountsPairsNothing) {
    Well(0, dtTarget, "A", "S1");
    Well(1, dtTarget, "C", "S1");
    Well(4, dtReference, "B", "S1");
    // Two target names, A and C, face the single reference name B, so no one-to-one assignment
    // exists. The run ends without pairs and without a warning. All-to-all makes two pairs from
    // the same wells, A with B and C with B, since all three share the sample name S1.
    TRelQuantAnalysis* a = Paired(prOneToOne);
    EXPECT_EQ(a->GetPairings()->GetCount(), 0);
    EXPECT_TRUE(Warnings.empty());
    // All-to-all pairs each target with the reference.
    TRelQuantAnalysis* all = Paired(prAllToAll);
    EXPECT_EQ(all->GetPairings()->GetCount(), 2);
    EXPECT_EQ(Paired(prNone)->GetPairings()->GetCount(), 0);
}

TEST_F(RelQuantAutoPairTest, AllToMeanTakesEveryReferenceAndCalibratorsOnlyWhenAllHaveOne) {
    Well(0, dtTarget, "A", "S1");
    Well(1, dtReference, "B", "S1");
    Well(2, dtReference, "C", "S1");
    Well(3, dtTarget, "A", "S2");
    Well(5, dtReference, "B", "S2");
    Well(6, dtReference, "C", "S2");
    TRelQuantAnalysis* plain = Paired(prAllToMean);
    ASSERT_EQ(plain->GetPairings()->GetCount(), 2);
    EXPECT_EQ(Bases(plain->GetPairings()->GetPairing(0)->GetTargets()), V{0});
    // For S1 the target in well 0 is joined with both references of that name, wells 1 and 2, in
    // one pairing. S2 does the same with wells 3, 5 and 6, which gives two pairings and not four.
    EXPECT_EQ(Bases(plain->GetPairings()->GetPairing(0)->GetReferences()), (V{1, 2}));
    // Calibrators for A and B, none for C: no pairing gets calibrators; C is named as without one.
    Well(8, dtTarget, "A", "Cal", qsPosCalibrator);
    Well(9, dtReference, "B", "Cal", qsPosCalibrator);
    TRelQuantAnalysis* a = Paired(prAllToMean);
    ASSERT_EQ(a->GetPairings()->GetCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        // A and B do have calibrators, yet they are left out too: as every pairing contains C, a
        // calibrator missing for C leaves both pairings without any.
        EXPECT_EQ(Count(a->GetPairings()->GetPairing(i)->GetCalibratorTargets().get()), 0) << i;
        EXPECT_EQ(Count(a->GetPairings()->GetPairing(i)->GetCalibratorReferences().get()), 0) << i;
    }
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_EQ(Warnings[0], "There are no calibrators for the following targets:\r\nC.\r\nPairs with these targets will not have calibrators added.");
    // With C's calibrator as well, both pairings take A's calibrator and the two reference calibrators.
    Well(10, dtReference, "C", "Cal", qsPosCalibrator);
    TRelQuantAnalysis* calibrated = Paired(prAllToMean);
    ASSERT_EQ(calibrated->GetPairings()->GetCount(), 2);
    // The second pairing is looked at because it belongs to S2. The calibrators are shared by the
    // pairings and are not tied to the sample name of the unknowns.
    EXPECT_EQ(Bases(calibrated->GetPairings()->GetPairing(1)->GetCalibratorTargets()), V{8});
    EXPECT_EQ(Bases(calibrated->GetPairings()->GetPairing(1)->GetCalibratorReferences()), (V{9, 10}));
    EXPECT_TRUE(Warnings.empty());
}

TEST_F(RelQuantAutoPairTest, TwoCalibratorWellsOfATargetGiveNoCalibrator) {
    Well(0, dtTarget, "A", "S1");
    Well(4, dtReference, "B", "S1");
    Well(8, dtTarget, "A", "Cal", qsPosCalibrator);
    // Wells 8 and 9 have the same name but are not joined as replicates, so they count as two
    // calibrators and there is no telling which one applies. The pair itself is still made,
    // without a calibrator for A.
    Well(9, dtTarget, "A", "Cal", qsPosCalibrator);
    Well(10, dtReference, "B", "Cal", qsPosCalibrator);
    TRelQuantAnalysis* a = Paired(prOneToOne);
    ASSERT_EQ(a->GetPairings()->GetCount(), 1);
    EXPECT_EQ(Count(a->GetPairings()->GetPairing(0)->GetCalibratorTargets().get()), 0);
    // The first warning is the one compared; further ones may follow it without failing the test.
    ASSERT_FALSE(Warnings.empty());
    EXPECT_EQ(Warnings[0], "There are multiple calibrators for the following targets:\r\nA\r\nPairs with these targets will not have calibrators.");
}

TEST_F(RelQuantAutoPairTest, NamesWithoutSharedSamplesOrSharedSamplesWithoutNamesPairNothing) {
    // Target names are present, but S1 occurs on the target side and S2 on the reference side, so
    // there is nothing to match by.
    Well(0, dtTarget, "A", "S1");
    Well(4, dtReference, "B", "S2");
    TRelQuantAnalysis* a = Paired(prOneToOne);
    EXPECT_EQ(a->GetPairings()->GetCount(), 0);
    EXPECT_EQ(Warnings, std::vector<std::string>{"There are target names defined but no duplicate sample names - no pairs were created."});
    // Without target names one sample name in two target wells is a duplicate.
    Well(0, dtTarget, "", "X");
    Well(1, dtTarget, "", "X");
    Well(4, dtReference, "", "Y");
    Well(5, dtReference, "", "Z");
    TRelQuantAnalysis* b = Paired(prOneToOne);
    EXPECT_EQ(b->GetPairings()->GetCount(), 0);
    EXPECT_EQ(Warnings, std::vector<std::string>{"There are duplicate sample names defined but no target names - no pairs were created."});
}

TEST_F(RelQuantAutoPairTest, OneUnnamedTargetPairsWithEveryReferenceGroup) {
    Well(0, dtTarget, "", "X");
    // The eight references are named R1 to R8, so each well is a group of its own. Despite the
    // one-to-one rule the lone target is used eight times: pairing i joins well 0 with well i + 1.
    for (std::int32_t p = 1; p <= 8; ++p) Well(p, dtReference, "", "R" + std::to_string(p));
    TRelQuantAnalysis* a = Paired(prOneToOne);
    ASSERT_EQ(a->GetPairings()->GetCount(), 8);
    for (std::int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Bases(a->GetPairings()->GetPairing(i)->GetTargets()), V{0}) << i;
        EXPECT_EQ(Bases(a->GetPairings()->GetPairing(i)->GetReferences()), V{i + 1}) << i;
    }
}

TEST_F(RelQuantAutoPairTest, UnnamedBlocksOfTheSameLayoutPairInPlateOrder) {
    // Targets in 0/1 and 2/3, references in 6/7 and 8/9, duplicates each.
    const std::pair<std::int32_t, TRelQuantDataType> wells[] = {{0, dtTarget}, {2, dtTarget}, {6, dtReference}, {8, dtReference}};
    int n = 0;
    for (auto [p, type] : wells) {
        // The counter goes up once for each block, and both wells of a block use the same value,
        // so the duplicates have one sample name. Well p + 1 is then made a replicate of p, which
        // is why a block shows up as its first position.
        Well(p, type, "", "N" + std::to_string(++n));
        Well(p + 1, type, "", "N" + std::to_string(n));
        Rtl::As<IGeneralReplicateProperty>(Property(E, p + 1, "Replicate of", -1))->SetReplOf(p);
    }
    TRelQuantAnalysis* a = Paired(prOneToOne);
    ASSERT_EQ(a->GetPairings()->GetCount(), 2);
    EXPECT_EQ(Bases(a->GetPairings()->GetPairing(0)->GetTargets()), V{0});
    EXPECT_EQ(Bases(a->GetPairings()->GetPairing(0)->GetReferences()), V{6});
    EXPECT_EQ(Bases(a->GetPairings()->GetPairing(1)->GetTargets()), V{2});
    EXPECT_EQ(Bases(a->GetPairings()->GetPairing(1)->GetReferences()), V{8});
    // A different layout on one side: nothing, silently.
    Rtl::As<IGeneralReplicateProperty>(Property(E, 9, "Replicate of", -1))->SetReplOf(-1);
    Well(9, dtReference, "", "N9");
    TRelQuantAnalysis* b = Paired(prOneToOne);
    EXPECT_EQ(b->GetPairings()->GetCount(), 0);
    EXPECT_TRUE(Warnings.empty());
}

TEST_F(RelQuantAutoPairTest, MeanToAllPairsEachReferenceWithEveryTarget) {
    Well(0, dtTarget, "A", "S1");
    Well(3, dtTarget, "A", "S2");
    Well(1, dtReference, "B", "S1");
    Well(5, dtReference, "B", "S2");
    Well(2, dtReference, "C", "S1");
    Well(6, dtReference, "C", "S2");
    TRelQuantAnalysis* a = Paired(prMeanToAll);
    // References B and C with two samples each make four pairings in the order B/S1, B/S2, C/S1,
    // C/S2. Index 0 is therefore reference well 1 with target well 0, and index 3 is reference
    // well 6 with target well 3.
    ASSERT_EQ(a->GetPairings()->GetCount(), 4);
    // B's groups first, each against A's group of its sample name.
    EXPECT_EQ(Bases(a->GetPairings()->GetPairing(0)->GetReferences()), V{1});
    EXPECT_EQ(Bases(a->GetPairings()->GetPairing(0)->GetTargets()), V{0});
    EXPECT_EQ(Bases(a->GetPairings()->GetPairing(3)->GetReferences()), V{6});
    EXPECT_EQ(Bases(a->GetPairings()->GetPairing(3)->GetTargets()), V{3});
}

TEST_F(RelQuantAutoPairTest, UnnamedTargetsInTwoFilterCombinationsCannotBePairedByLayout) {
    Well(0, dtTarget, "", "X");
    // Role is called directly because Well writes into channel 0. The targets now lie in channel 0
    // for well 0 and in channel 1 for well 1, so there is no single target layout to compare with
    // the references.
    Role(1, dtTarget, qsUnknown, "", 1);
    Property(E, 1, "Sample Name", -1)->SetAsString("Y");
    Well(4, dtReference, "", "Z");
    Well(5, dtReference, "", "W");
    TRelQuantAnalysis* a = Paired(prOneToOne);
    EXPECT_EQ(a->GetPairings()->GetCount(), 0);
    EXPECT_EQ(Warnings, std::vector<std::string>{"Target samples are found in more than one filter combination, unable to "
                                                 "auto pair without target names and sample names."});
}

TEST_F(RelQuantAutoPairTest, ATargetNameOnBothSidesStopsPairing7178AndInitializeReportsIt7163) {
    // Types follow their target within a channel: the conflict comes from another channel.
    Well(0, dtTarget, "A", "S1");
    Role(4, dtReference, qsUnknown, "A", 1);
    TRelQuantAnalysis* a = NewAnalysis();
    Intf<IRelQuantSetup> setup = SetupOf(E);
    setup->SetReferenceType(rtInternal);
    setup->SetPairingRule(prOneToOne);
    Framework.Errors->Reports.clear();
    // Skipping is not asked for here, so Initialize tries to pair. The conflict does not leave it
    // as an exception but is reported as 7163, and the genes it built stay. Calling AutoPair
    // directly below brings out the underlying error, 7178.
    a->Initialize(setup.get());
    EXPECT_EQ(Occurrences(7163), 1);
    EXPECT_EQ(ErrorText(7163), "Auto-Pair error prevented auto-pair from completing.");
    EXPECT_EQ(Count(a->GetData().get()), 2);
    EXPECT_EQ(ErrorNoOf([&] { a->AutoPair(); }), 7178);
    EXPECT_EQ(a->GetPairings()->GetCount(), 0);
}

// ---- Sample-editor changes

class RelQuantSubordinateTest : public RelQuantAnalysisTest {
protected:
    std::vector<std::int32_t> Positions(TRelQuantAnalysis* a, std::int32_t gene) {
        Intf<IIntegerList> list = a->GetGeneInfo()->GetGeneInfo(gene)->GetSamplePositions();
        std::vector<std::int32_t> v;
        for (std::int32_t i = 0; i < list->GetCount(); ++i) v.push_back(list->GetItems(i));
        // The positions are sorted so that the tests depend on which wells a gene holds and not on
        // the order in which they joined.
        std::sort(v.begin(), v.end());
        return v;
    }
    std::vector<std::string> Targets(TRelQuantAnalysis* a) {
        std::vector<std::string> names;
        // The names come in the order of the gene list, so their places are also the gene indexes
        // that Positions and the data list take.
        for (std::int32_t i = 0; i < Count(a->GetGeneInfo().get()); ++i) names.push_back(a->GetGeneInfo()->GetGeneInfo(i)->GetTargetName());
        return names;
    }
    using V = std::vector<std::int32_t>;
};

TEST_F(RelQuantSubordinateTest, ARenamedTargetIsQueuedPostedOnceAndMovesItsGroup) {
    TwoGenes();
    // Well 1 joins well 0, so the list of adk starts with 0 and 2. Renaming well 0 then has to
    // carry well 1 along.
    Rtl::As<IGeneralReplicateProperty>(Property(E, 1, "Replicate of", -1))->SetReplOf(0);
    TRelQuantAnalysis* a = Initialised();
    ASSERT_EQ(Positions(a, 0), (V{0, 2}));
    ASSERT_EQ(a->PendingUpdateCount(), 0);
    Property(E, 0, "Target Name", 0)->SetAsString("recA");
    ASSERT_GT(a->PendingUpdateCount(), 0);
    // Posted, not run: the regrouping waits for the main loop.
    EXPECT_TRUE(Core::HasMessage(a->MessageWindow()->Handle(), TRelQuantMessageHandler::WM_DELAYED_SUBORDINATE_UPDATE));
    EXPECT_EQ(Targets(a), (std::vector<std::string>{"adk", "gyrB"}));
    // The mark is set after the edit and before the queue is run, so finding it gone afterwards
    // shows that the regrouping itself invalidates the analysis.
    a->SetCalculatedForTest();
    Core::processPending();
    EXPECT_EQ(a->PendingUpdateCount(), 0);
    EXPECT_FALSE(a->GetCalculated());
    // The new gene goes to the end of the list, while adk keeps its place and well 2, which was
    // not renamed. The moved group now lists both wells, 0 and 1.
    ASSERT_EQ(Targets(a), (std::vector<std::string>{"adk", "gyrB", "recA"}));
    EXPECT_EQ(Positions(a, 0), V{2});
    EXPECT_EQ(Positions(a, 2), (V{0, 1}));
    EXPECT_EQ(a->GetData()->GetData(2)->GetSampleCount(), 2);
    EXPECT_EQ(a->GetData()->GetData(0)->GetSampleCount(), 1);
}

TEST_F(RelQuantSubordinateTest, EditsInsideABatchGiveOneRegroupingAtItsEnd) {
    TwoGenes();
    TRelQuantAnalysis* a = Initialised();
    impDUDuvModel::RunBatch(a->AsEMRoot(), [&] {
        EXPECT_TRUE(a->GetBatchActive());
        // Inside the batch the edits are queued, but no message is posted yet. Posting is left to
        // the end of the batch, so the three edits lead to one regrouping.
        for (std::int32_t p : {0, 1, 2}) Property(E, p, "Target Name", 0)->SetAsString("recA");
        EXPECT_GT(a->PendingUpdateCount(), 0);
        EXPECT_FALSE(Core::HasMessage(a->MessageWindow()->Handle(), TRelQuantMessageHandler::WM_DELAYED_SUBORDINATE_UPDATE));
    });
    EXPECT_FALSE(a->GetBatchActive());
    EXPECT_TRUE(Core::HasMessage(a->MessageWindow()->Handle(), TRelQuantMessageHandler::WM_DELAYED_SUBORDINATE_UPDATE));
    // One message however many edits: processing it once empties the queue.
    Core::processPending();
    EXPECT_EQ(a->PendingUpdateCount(), 0);
    EXPECT_FALSE(Core::HasMessage(a->MessageWindow()->Handle(), TRelQuantMessageHandler::WM_DELAYED_SUBORDINATE_UPDATE));
    // adk lost every sample: gone, and recA took its wells.
    EXPECT_EQ(Targets(a), (std::vector<std::string>{"gyrB", "recA"}));
    EXPECT_EQ(Positions(a, 1), (V{0, 1, 2}));
    EXPECT_EQ(Count(a->GetData().get()), 2);
    // The removed gene's analysis no longer listens: later edits reach only the living genes.
    for (std::int32_t p : {0, 1, 2}) Property(E, p, "Target Name", 0)->SetAsString("adk");
    Core::processPending();
    // The second rename empties recA, which goes in its turn, and a new adk is appended behind
    // gyrB.
    EXPECT_EQ(Targets(a), (std::vector<std::string>{"gyrB", "adk"}));
}

TEST_F(RelQuantSubordinateTest, AnEmptiedGeneGoesAndPairingsAreRenumbered) {
    TwoGenes();
    TRelQuantAnalysis* a = Initialised();
    a->AddPairing(Pair(a).get(), true, true);
    // The pairing is held across the regrouping, so the checks at the end show that the same
    // object is renumbered in place and not replaced by another.
    Intf<IRelQuantPairing> p = a->GetPairings()->GetPairing(0);
    // Before the edit the indexes are 0 for adk and 1 for gyrB. Afterwards adk is gone, gyrB is 0
    // and recA is 1, so the reference entry has to go from 1 to 0 and the target entry from 0 to
    // 1. An entry left as it was would point at the wrong gene.
    ASSERT_EQ(p->GetReferences()->GetPairingSampleInfo(0)->GetDataIndex(), 1);
    const std::vector<std::int32_t> positions{0, 1, 2}, channels{0, 0, 0};
    for (std::int32_t w : positions) Property(E, w, "Target Name", 0)->SetAsString("recA");
    Core::processPending();
    ASSERT_EQ(Targets(a), (std::vector<std::string>{"gyrB", "recA"}));
    // The reference entries point at gyrB's new index, the targets at recA's.
    EXPECT_EQ(p->GetReferences()->GetPairingSampleInfo(0)->GetDataIndex(), 0);
    EXPECT_EQ(p->GetTargets()->GetPairingSampleInfo(0)->GetDataIndex(), 1);
    // The results were made again from the pairings.
    EXPECT_GT(a->GetResults()->GetCount(), 0);
    EXPECT_EQ(a->GetResults()->IndexOfPairing(p.get()) >= 0, true);
}

TEST_F(RelQuantSubordinateTest, WithoutMultiTargetNameEditsAreIgnored) {
    TwoGenes();
    TRelQuantAnalysis* a = Initialised(false);
    // Genes per filter combination have no target names, so a rename cannot change the grouping.
    // Neither an entry in the queue nor a message is expected.
    Property(E, 0, "Target Name", 0)->SetAsString("recA");
    EXPECT_EQ(a->PendingUpdateCount(), 0);
    EXPECT_FALSE(Core::HasMessage(a->MessageWindow()->Handle(), TRelQuantMessageHandler::WM_DELAYED_SUBORDINATE_UPDATE));
}

TEST_F(RelQuantSubordinateTest, CpRangeEditsOfStandardsAndEfficiencyEditsOfEfficiencyCurves) {
    TwoGenes();
    Role(3, dtTarget, qsStandard, "adk");
    TRelQuantAnalysis* a = Initialised();
    struct Case {
        std::int32_t well;
        bool invalidates;
    };
    // The same edit is made on two wells of one gene. Well 3 is a standard, so its Cp range
    // matters to the calculation; well 0 is an unknown, and there the edit leaves the analysis
    // calculated.
    for (const Case& c : {Case{3, true}, Case{0, false}}) {
        a->SetCalculatedForTest();
        Rtl::As<IQuantCpRangeProperty>(Property(E, c.well, "Cp High", 0))->SetCp(33);
        EXPECT_EQ(!a->GetCalculated(), c.invalidates) << c.well;
    }
    // The target gene is on an efficiency curve: an efficiency edit reaches it.
    Intf<IBaseQuantAnalysis> adk = a->GetData()->GetData(0)->GetQuant();
    ASSERT_EQ(adk->GetStandardCurve()->GetCurveType(), ctEfficiency);
    Rtl::As<IRelQuantEfficiencyProperty>(Property(E, 0, "Efficiency", 0))->SetEfficiency(1.8);
    EXPECT_NEAR(adk->GetStandardCurve()->GetEfficiency(), 1.8, 1e-9);
    // On an in-run curve it does not.
    adk->UseInRunCurve();
    Rtl::As<IRelQuantEfficiencyProperty>(Property(E, 0, "Efficiency", 0))->SetEfficiency(1.6);
    EXPECT_EQ(adk->GetStandardCurve()->GetCurveType(), ctInternal);
}

TEST_F(RelQuantSubordinateTest, JoiningAnotherTargetsReplicateGroupRegroupsAtOnce) {
    TwoGenes();
    TRelQuantAnalysis* a = Initialised();
    ASSERT_EQ(Positions(a, 0), (V{0, 1, 2}));
    // Well 1 becomes a replicate of gyrB's well 4: moved before the main loop runs.
    Rtl::As<IGeneralReplicateProperty>(Property(E, 1, "Replicate of", -1))->SetReplOf(4);
    EXPECT_EQ(Positions(a, 0), (V{0, 2}));
    EXPECT_EQ(Positions(a, 1), (V{1, 4, 5, 6}));
}

TEST_F(RelQuantSubordinateTest, StandardCurvesOfNewGenes7238And7239) {
    TwoGenes();
    // One standard concentration with a manual set-up: a stored curve is looked for, but there is no query tool.
    Role(3, dtTarget, qsStandard, "adk");
    Framework.Errors->Reports.clear();
    TRelQuantAnalysis* a = Initialised();
    EXPECT_EQ(Occurrences(7238), 1);
    EXPECT_EQ(ErrorText(7238), "No Std Curve Query Tool is available.");
    // When no stored curve can be had, the gene is left on an efficiency curve and initialisation
    // still completes.
    EXPECT_EQ(a->GetData()->GetData(0)->GetQuant()->GetStandardCurve()->GetCurveType(), ctEfficiency);
    // Without genes and with a type description no type has, a new target finds no subordinate type.
    TRelQuantAnalysis* empty = NewAnalysis();
    Framework.Errors->Reports.clear();
    empty->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
    // The first two arguments are parallel lists of wells and channels, here well 0 in channel 0.
    // This analysis was not initialised, so it has no gene whose type a new one could follow. The
    // target is reported as 7239 and no gene is added.
    empty->UpdateSubordinateAnalyses({0}, {0}, false);
    EXPECT_EQ(Occurrences(7239), 1);
    EXPECT_EQ(Count(empty->GetData().get()), 0);
}

// ---- Templates

class RelQuantTemplateTest : public RelQuantAnalysisTest {
protected:
    Intf<IEMTemplate> TemplateOf(IEMRoot* source) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Template", nullptr, "Tpl");
        // Keep holds the template for the length of the test, so a caller can pass on the pointer
        // of the returned holder without keeping it.
        Keep.push_back(root);
        Intf<IEMTemplate> tpl = Rtl::As<IEMTemplate>(root);
        tpl->ExtractFrom(source, "Kit");
        return tpl;
    }
    std::vector<std::string> Reasons(TRelQuantAnalysis* a, IEMTemplate* tpl, bool& ok) {
        Rtl::TStringList reasons;
        // The verdict goes out through ok and the texts come back as the result. Callers set ok to
        // the opposite of what they expect, so an answer that was not written would be noticed.
        ok = a->CanApplyTemplate(tpl, &reasons);
        std::vector<std::string> v;
        for (std::int32_t i = 0; i < reasons.Count(); ++i) v.push_back(reasons.Strings(i));
        return v;
    }
    // A second experiment with the same layout as TwoGenes, an analysis on it to apply templates to.
    TRelQuantAnalysis* OnOther(TKitExperiment*& other) {
        other = NewExperiment();
        // TwoGenes and NewAnalysis work on E, so the new experiment takes its place for these two
        // calls. The second swap restores E and leaves the new experiment in the caller's
        // variable, where later edits can reach it.
        std::swap(E, other);
        TwoGenes();
        TRelQuantAnalysis* a = NewAnalysis();
        std::swap(E, other);
        return a;
    }

public:
    void OnPublished(IPubArticle* article) {
        ++SelectRequests;
        Intf<IRQExternalRefArticle> choice = Rtl::Supports<IRQExternalRefArticle>(article);
        // Without an answer the article goes back unhandled, as if nobody had chosen a reference
        // experiment. The request has been counted by then, so a test can tell being asked in vain
        // from not being asked.
        if (!choice || !Answer) return;
        choice->SetHandled(true);
        choice->SetSelected(Answer);
        choice->SetSubset(AnswerSubset.get());
        choice->SetProgramNo(AnswerProgram);
    }
    int SelectRequests = 0;
    IEMExperiment* Answer = nullptr;
    Intf<ISampleSubset> AnswerSubset;
    std::int32_t AnswerProgram = 0;
};

TEST_F(RelQuantTemplateTest, ATemplateOfAnotherAnalysisIsRefused7160) {
    TRelQuantAnalysis* a = NewAnalysis();
    Intf<IEMRoot> otherRoot = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitProgramAnalysis", nullptr, "Other");
    Keep.push_back(otherRoot);
    Intf<IEMTemplate> tpl = TemplateOf(otherRoot.get());
    bool ok = true;
    EXPECT_EQ(Reasons(a, tpl.get(), ok), std::vector<std::string>{"Template does not support the IRelQuantAnalysis interface"});
    EXPECT_FALSE(ok);
    try {
        a->BeforeApplyTemplate(tpl.get());
        FAIL() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7160);
        EXPECT_EQ(std::string(x.Message()),
                  "Template passed to TRelQuantAnalysis.BeforeApplyTemplate does not support the IRelQuantAnalysis interface.");
    }
}

TEST_F(RelQuantTemplateTest, TheTemplatesGenesMustBeTheExperimentsUnlessPerFilterCombination) {
    TwoGenes();
    TRelQuantAnalysis* source = Initialised();
    TKitExperiment* other = nullptr;
    TRelQuantAnalysis* a = OnOther(other);
    bool ok = false;
    std::vector<std::string> reasons = Reasons(a, TemplateOf(source->AsEMRoot()).get(), ok);
    EXPECT_TRUE(ok) << (reasons.empty() ? "" : reasons.back());
    // gyrB is called otherwise in the other experiment.
    for (std::int32_t p : {4, 5, 6}) Property(other, p, "Target Name", 0)->SetAsString("rpoD");
    reasons = Reasons(a, TemplateOf(source->AsEMRoot()).get(), ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_EQ(reasons[0], "The list of target names or types in the template do not match the target names or types in the "
                          "sample editor.  The following target names are incorrect:");
    EXPECT_EQ(reasons[1], "gyrB");
    // Per filter combination nothing is compared.
    TRelQuantAnalysis* perFilter = Initialised(false);
    reasons = Reasons(a, TemplateOf(perFilter->AsEMRoot()).get(), ok);
    EXPECT_TRUE(ok) << (reasons.empty() ? "" : reasons.back());
}

TEST_F(RelQuantTemplateTest, AManualTemplatesPairingsMustFitTheSampleTypes) {
    TwoGenes();
    TRelQuantAnalysis* source = Initialised();
    // The calibrators have to be in the pairing: the mismatch made below concerns well 2, the
    // calibrator of adk, which a pairing of unknowns alone would not contain.
    source->AddPairing(Pair(source, true).get(), true, true);
    TKitExperiment* other = nullptr;
    TRelQuantAnalysis* a = OnOther(other);
    bool ok = false;
    Reasons(a, TemplateOf(source->AsEMRoot()).get(), ok);
    EXPECT_TRUE(ok);
    // The calibrator well of adk holds an unknown in the other experiment.
    Rtl::As<IQuantSampleTypeProperty>(Property(other, 2, "Quantification Sample Type", 0))->SetSampleType(qsUnknown);
    std::vector<std::string> reasons = Reasons(a, TemplateOf(source->AsEMRoot()).get(), ok);
    EXPECT_FALSE(ok);
    // The answer has three parts: a heading, one position that does not fit, and a closing remark
    // that there may be others. Not every wrong position is listed.
    ASSERT_EQ(reasons.size(), 3u);
    EXPECT_EQ(reasons[0], "At least one result set cannot be created because the sample type in the template does not "
                          "match the sample type in the sample editor:");
    EXPECT_EQ(reasons[1].rfind("Position ", 0), 0u) << reasons[1];
    EXPECT_NE(reasons[1].find(" should be a Calibrator but is a "), std::string::npos) << reasons[1];
    EXPECT_EQ(reasons[2], "Other positions with errors may exist.");
}

TEST_F(RelQuantTemplateTest, AnAutomaticTemplatePairsAgainAfterItIsApplied) {
    TwoGenes();
    // Automatic pairing with target names also needs sample names that occur on both sides. S1 in
    // wells 0 and 4 and S2 in wells 1 and 5 give the two pairings expected at the end.
    for (std::int32_t p : {0, 4}) Property(E, p, "Sample Name", -1)->SetAsString("S1");
    for (std::int32_t p : {1, 5}) Property(E, p, "Sample Name", -1)->SetAsString("S2");
    TRelQuantAnalysis* source = NewAnalysis();
    Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(Schema()->CreateObject("EasyRelQuantSetup", nullptr, ""));
    Intf<IAnalysisType> type = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(
        AbsQuantModel::TTN3AbsQuantService::AnalysisName);
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(E)), type.get());
    setup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
    setup->SetAnalysisType(type.get());
    setup->SetPairingRule(prOneToOne);
    source->Initialize(setup.get());
    // The source has no pairings to hand on, so those found after applying the template must have
    // been made for the target analysis.
    ASSERT_EQ(source->GetPairings()->GetCount(), 0);
    // Applied to an analysis of the same experiment: rebuilt from an easy set-up, paired afterwards. The set-up
    // is made for the analysis type of the template's class, which the test registers.
    intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("Rel. Quant. Analysis").get(),
                                                             "Quantification Analysis", "AnlsKitExperiment",
                                                             {"RelQuantSetup", "EasyRelQuantSetup"});
    TRelQuantAnalysis* a = NewAnalysis();
    Intf<IEMTemplate> tpl = TemplateOf(source->AsEMRoot());
    bool ok = false;
    std::vector<std::string> reasons = Reasons(a, tpl.get(), ok);
    ASSERT_TRUE(ok) << (reasons.empty() ? "" : reasons.back());
    a->ApplyTemplate(tpl.get());
    EXPECT_FALSE(a->GetManualPairing());
    EXPECT_EQ(Count(a->GetData().get()), 2);
    EXPECT_EQ(a->GetPairings()->GetCount(), 2);
    EXPECT_EQ(a->GetPairingRule(), prOneToOne);
    // The schema is shared beyond this test, so the analysis type registered above is taken out
    // again to keep it from other tests.
    intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("Rel. Quant. Analysis", "Quantification Analysis");
}

TEST_F(RelQuantTemplateTest, ATemplateSubsetThatCannotBeAddedStopsTheApplication7159) {
    TwoGenes();
    TRelQuantAnalysis* source = NewAnalysis();
    Intf<ISampleSubset> chosen = E->SampleSubsets()->AddNewItem("Chosen", true, true, false);
    // The subset covers exactly the wells of TwoGenes. The other experiment gets one of the same
    // name that holds just well 3, so the template's subset can neither be added under its name
    // nor be taken for the existing one.
    for (std::int32_t w : {0, 1, 2, 4, 5, 6}) chosen->AddSample(w, true);
    Intf<IRelQuantSetup> setup = SetupOf(E);
    setup->SetSubset(chosen.get());
    setup->SetReferenceType(rtInternal);
    setup->SetSkipAutoPair(true);
    source->Initialize(setup.get());
    // The other experiment has a subset of that name with other samples.
    TKitExperiment* other = nullptr;
    TRelQuantAnalysis* a = OnOther(other);
    Intf<ISampleSubset> clash = other->SampleSubsets()->AddNewItem("Chosen", true, true, false);
    clash->AddSample(3, true);
    Intf<IEMTemplate> tpl = TemplateOf(source->AsEMRoot());
    try {
        a->BeforeApplyTemplate(tpl.get());
        FAIL() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7159);
        EXPECT_EQ(std::string(x.Message()).rfind("Error applying template.  \"", 0), 0u) << x.Message();
    }
}

TEST_F(RelQuantTemplateTest, AnExternalReferenceIsAskedForAndMustBeChosen7153To7155) {
    // The reference experiment holds gyrB; this one adk.
    TKitExperiment* reference = NewExperiment();
    for (std::int32_t p : {0, 1}) Role(p, dtTarget, qsUnknown, "adk");
    // Role writes into E, so the two experiments are exchanged while the reference wells are
    // described and exchanged back afterwards. E then holds adk and the other experiment gyrB.
    std::swap(E, reference);
    for (std::int32_t p : {4, 5}) Role(p, dtReference, qsUnknown, "gyrB");
    std::swap(E, reference);
    TRelQuantAnalysis* source = NewAnalysis();
    Intf<IRelQuantSetup> setup = SetupOf(E);
    setup->SetReferenceType(rtExternal);
    setup->SetReferenceData(reference);
    setup->SetReferenceSubset(reference->SampleSubsets()->GetDefaultSubset().get());
    setup->SetReferenceProgramNo(0);
    setup->SetSkipAutoPair(true);
    source->Initialize(setup.get());
    ASSERT_TRUE(source->GetExtRef());
    // One gene comes from this experiment and one from the reference experiment, although the
    // analysis itself is bound to E alone.
    ASSERT_EQ(Count(source->GetGeneInfo().get()), 2);
    EXPECT_FALSE(source->CanChangeCCForTest());
    TRelQuantAnalysis* a = NewAnalysis();
    Intf<IEMTemplate> tpl = TemplateOf(source->AsEMRoot());
    Nelko()->GetPublisher()->Subscribe("RelQuant", "SelectRefExp", TArticleHandler::Bind<&RelQuantTemplateTest::OnPublished>(this));
    struct Case {
        bool answer;
        bool subset;
        std::int32_t program;
        std::int32_t error;
    };
    // Each case answers one step further than the one before: no experiment gives 7155, an
    // experiment without a subset 7154, and a subset with program -1 gives 7153. The counter shows
    // that every attempt asks once.
    for (const Case& c : {Case{false, false, 0, 7155}, Case{true, false, 0, 7154}, Case{true, true, -1, 7153}}) {
        Answer = c.answer ? static_cast<IEMExperiment*>(reference) : nullptr;
        AnswerSubset = c.subset ? reference->SampleSubsets()->GetDefaultSubset() : nullptr;
        AnswerProgram = c.program;
        const int before = SelectRequests;
        EXPECT_EQ(ErrorNoOf([&] { a->BeforeApplyTemplate(tpl.get()); }), c.error);
        EXPECT_EQ(SelectRequests, before + 1);
    }
    // A reference experiment without the template's reference gene.
    Answer = E;
    AnswerSubset = E->SampleSubsets()->GetDefaultSubset();
    AnswerProgram = 0;
    try {
        a->BeforeApplyTemplate(tpl.get());
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7158);
        EXPECT_EQ(std::string(x.Message()), "The list of target names or types in the template do not match the target names or "
                                            "types in the sample editor.  The following target names are incorrect:gyrB");
    }
    Nelko()->GetPublisher()->Unsubscribe("RelQuant", "SelectRefExp", TArticleHandler::Bind<&RelQuantTemplateTest::OnPublished>(this));
    // Nobody answers at all: no experiment.
    EXPECT_EQ(ErrorNoOf([&] { a->BeforeApplyTemplate(tpl.get()); }), 7155);
    // A reference chosen before is loaded by its path, which needs a persistence manager: a kit experiment has none.
    Intf<ISamplePropertyType> extRefType = intDUDuvModelSvc::ExpModelSchema()->CreatePropertyType("RelQuantExtRefProperty", "SamplePropType");
    extRefType->SetName("ExtRef");
    Intf<IProperty> chosen = Rtl::As<IProperty>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantExtRefProperty", nullptr, ""));
    chosen->SetPropertyType(extRefType.get());
    Intf<IPropertyList> experimentProperties = E->GetAnlsAndSampleInfo()->GetAnalysisProperties();
    experimentProperties->AddProperty(chosen.get());
    // Confirms that the chosen reference can be found under its property name. Were it not found,
    // the analysis would ask again, and the next check would be testing the wrong path.
    ASSERT_EQ(experimentProperties->GetValues("ExtRef"), chosen);
    Rtl::As<IExtExpProperty>(chosen)->SetExtExpPath("References/Run 1");
    const int asked = SelectRequests;
    EXPECT_EQ(ErrorNoOf([&] { a->BeforeApplyTemplate(tpl.get()); }), 7157);
    // The count has not moved, so a reference noted in the experiment is used without asking, even
    // though loading it then fails.
    EXPECT_EQ(SelectRequests, asked);
    // The property is removed so that the rest of the test is not led to a reference path that
    // cannot be loaded.
    experimentProperties->RemoveProperty(chosen.get());

    // With the reference outside the run only target-side samples put a pairing into the report sets: well 4 of
    // this experiment is not the reference's well 4.
    Intf<IRelQuantPairing> pairing = source->CreatePairing("");
    for (std::int32_t g = 0; g < 2; ++g) {
        Intf<IRelQuantData> data = source->GetData()->GetData(g);
        for (std::int32_t k = 0; k < data->GetSampleCount(); ++k) pairing->AddSample(data->GetSample(k).get(), g);
    }
    source->AddPairing(pairing.get(), true, true);
    ASSERT_TRUE(source->GetData()->GetData(1)->GetGeneInfo()->GetExternalData());
    ASSERT_EQ(Count(source->GetResults().get()) > 0, true);
    struct SubsetCase {
        std::int32_t well;
        std::int32_t pairings;
    };
    for (const SubsetCase& c : {SubsetCase{4, 0}, SubsetCase{0, 1}}) {
        Intf<ISampleSubset> only = E->SampleSubsets()->AddNewItem("Only " + std::to_string(c.well), true, true, false);
        // Whatever wells a new subset starts with are taken out before the one well is added, so
        // it holds exactly that well and the outcome can be put down to it.
        for (std::int32_t p : SubsetPositionsOf(only.get())) only->RemoveSample(p);
        only->AddSample(c.well, true);
        source->SetReportSubset(only.get());
        // The pairing holds well 0 on the target side and well 4 on the reference side. A report
        // subset of well 4 finds no pairing, since that reference well lies in the other
        // experiment, while a subset of well 0 finds the one pairing through its target.
        EXPECT_EQ(source->GetReportPairings()->GetCount(), c.pairings) << c.well;
    }
}

} // namespace RelQuantTests
