// The analysis-type service base with its column and style-sheet registrations, replicate statistics over
// analysis samples, the shared classes of the grouping analyses, and the standards of quantifying analyses with their samples,
// sample sources and external-standard records.

#include "analysis/framework/impAnalysisQuery.h"
#include "analysis/framework/impAnlsStat.h"
#include "analysis/framework/impBaseAnalysisService.h"
#include "analysis/framework/impGrouping.h"
#include "analysis/framework/impStandard.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intColumnExporter.h"
#include "model/uXMLSummaryGenerator.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intQuery.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

namespace AnalysisServiceTests {

using namespace AnalysisKit;
using namespace AnalysisModel;

// An analysis sample whose name, position text and base position the test sets.
class TSvcStatSample : public TAnalysisSample {
    TN_CLASS(TSvcStatSample, TAnalysisSample)
public:
    std::string Name, PosText;
    std::int32_t Base = 0;
    // This override and the two below return plain fields, so a sample can be used in a statistic
    // without an experiment or a sample information behind it.
    std::string GetName() override { return Name; }
    std::string GetPosAsStr() override { return PosText; }
    std::int32_t GetBasePosition() override { return Base; }
};

// A statistic whose figure is the number of samples it calculated over.
class TSvcStatistic : public TAnlsStatistic {
    TN_CLASS(TSvcStatistic, TAnlsStatistic)
public:
    // The value -1 stands for no figure. It cannot be mistaken for a result, since a sample count
    // is not negative.
    int Figure = -1;
    // Counts the calls of DoClearCalculations, so a test can compare the number before and after a
    // step.
    int Clears = 0;

protected:
    // Reads the count while the statistic still holds its samples. They are released once the
    // calculation is over, so the same call made afterwards gives 0.
    void DoCalculate() override { Figure = GetSampleCount(); }
    void DoClearCalculations() override {
        Figure = -1;
        ++Clears;
    }
};

class TSvcStatList : public TAnlsStatList {
    TN_CLASS(TSvcStatList, TAnlsStatList)
protected:
    // The list creates its statistics by this class id, so the text must match the id registered
    // in SvcClassIds below.
    std::string GetStatClassName() override { return "AnlsSvcStatistic"; }
};

// The registrars are namespace-scope objects whose constructors run during static initialisation,
// before main, so the classes are known by the time a fixture asks the service for them.
const Rtl::TClassRegistrar RegisterSvcStatSample(TSvcStatSample::StaticClass());
const Rtl::TClassRegistrar RegisterSvcStatistic(TSvcStatistic::StaticClass());
const Rtl::TClassRegistrar RegisterSvcStatList(TSvcStatList::StaticClass());
const TModelClassIdsRegistrar SvcClassIds({
    {"AnlsSvcStatistic", "Statistic of the service tests", "Other", &TSvcStatistic::StaticClass()},
});

// Loads a small framework for each test and creates model objects in it. The helpers return bare
// pointers; the references that keep those objects alive are collected in Keep, so a pointer is
// valid until TearDown and must not be used after it.
class AnalysisServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        // The model service is loaded after the schema, and AfterLoad follows when both are
        // present. The fixtures derived from this one register their own types after this SetUp
        // has run.
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // with an empty Service.
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    void TearDown() override {
        // The objects go first, while the service that created them and the framework are still
        // there.
        Keep.clear();
        Service = nullptr;
    }
    template <class T>
    T* New(Intf<IEMRoot>* holder = nullptr) {
        // Creates through the service and not with a plain new, so the object is set up as a model
        // object. ObjectOf then leads from the interface back to the implementing class.
        Intf<IEMRoot> root = Service->CreateObject(&T::StaticClass(), nullptr, "");
        Keep.push_back(root);
        if (holder) *holder = root;
        return ObjectOf<T>(root);
    }
    // A sample is included unless the caller says otherwise. Name, position text and base position
    // are set independently, so two samples can share a position text or a base position.
    TSvcStatSample* Sample(const std::string& name, const std::string& pos, std::int32_t base, bool included = true) {
        auto* s = New<TSvcStatSample>();
        s->Name = name;
        s->PosText = pos;
        s->Base = base;
        s->SetIsIncluded(included);
        return s;
    }
    // A sample list holding the samples, in order.
    Intf<IAnalysisSampleList> ListOf(const std::vector<TSvcStatSample*>& samples) {
        Intf<IEMRoot> root = Service->CreateObject("TAnalysisSampleList", nullptr, "");
        Keep.push_back(root);
        auto* list = ObjectOf<TAnalysisSampleList>(root);
        // Keep already holds the samples. The list must not own them as well, or it would release
        // objects that the test still uses.
        list->SetOwnsItems(false);
        for (auto* s : samples) list->Add(s->AsEMRoot(), false);
        return Rtl::Supports<IAnalysisSampleList>(root);
    }
    // Declared before Service and Keep. Members are destroyed in reverse order, so the framework
    // goes last even if TearDown did not empty the others.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Keep;
};

// ---- Replicate statistics

TEST_F(AnalysisServiceTest, StatisticSampleIDsFollowTextOrderAndCountDuplicates) {
    struct TCase {
        std::vector<std::string> Positions;
        std::string Ids;
        std::int32_t Count;
    };
    // The rows fix three rules. Order is by text, not by number: A10 comes before A2 because 1
    // sorts before 2. A repeated position is listed once but counted twice. Letter case does not
    // matter for the order: in byte order B1 would come before a1.
    const TCase cases[] = {
        {{"A2", "A10", "A1"}, "A1, A10, A2", 3},
        {{"B3", "B3"}, "B3", 2},
        {{"c1", "B1", "a1"}, "a1, B1, c1", 3},
    };
    for (const auto& c : cases) {
        auto* stat = New<TSvcStatistic>();
        // The base position 7 is the same for the samples of a row, so the check that follows does
        // not depend on which of them supplies it.
        for (const auto& p : c.Positions) stat->AddSample(Sample("S" + p, p, 7));
        EXPECT_EQ(stat->GetBasePosition(), 7);
        EXPECT_EQ(stat->GetSampleCount(), static_cast<std::int32_t>(c.Positions.size()));
        stat->Calculate();
        EXPECT_EQ(stat->GetSampleIDs(), c.Ids);
        EXPECT_EQ(stat->GetStoredSampleCount(), c.Count);
        EXPECT_EQ(stat->Figure, c.Count);
        // The samples are let go after the calculation.
        EXPECT_EQ(stat->GetSampleCount(), 0);
    }
}

TEST_F(AnalysisServiceTest, StatisticRefusesFewerThanTwoSamplesAndAddingClearsFigures) {
    auto* stat = New<TSvcStatistic>();
    stat->AddSample(Sample("x", "A1", 1));
    // Taken after the first AddSample, which may itself clear; the later comparison then measures
    // the second addition alone.
    const int clears = stat->Clears;
    // One sample is not enough for a replicate statistic. The call raises before ids are written,
    // and the sample stays: the later calculation, with one more sample added, gives A1 and A2.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { stat->Calculate(); }),
              "Cannot call Calculate with less than 2 samples");
    EXPECT_EQ(stat->GetStoredSampleCount(), 1);
    EXPECT_EQ(stat->GetSampleIDs(), "");
    // The new sample has base position 9 while the first has 1, so the check after it can tell
    // which of the two counts.
    stat->AddSample(Sample("y", "A2", 9));
    EXPECT_EQ(stat->Clears, clears + 1);
    // The base position is the first sample's.
    EXPECT_EQ(stat->GetBasePosition(), 1);
    stat->Calculate();
    EXPECT_EQ(stat->GetSampleIDs(), "A1, A2");
    EXPECT_EQ(stat->Figure, 2);
    // Brings the figure back to -1, which shows that DoClearCalculations also runs on an explicit
    // request and not just when a sample is added.
    stat->ClearCalculations();
    EXPECT_EQ(stat->Figure, -1);
}

TEST_F(AnalysisServiceTest, StatListGroupsIncludedSamplesByBasePosition) {
    auto* first = Sample("first", "A1", 1);
    // The only included sample at base position 5, as the other one there is excluded. A group
    // needs two included samples, so this position must not produce a statistic.
    auto* lone = Sample("lone", "A5", 5);
    Intf<IAnalysisSampleList> samples =
        ListOf({first, Sample("second", "A2", 1), lone, Sample("excluded", "A6", 5, false)});
    auto* list = New<TSvcStatList>();
    // The changes are announced only at the end of one update bracket.
    std::vector<TModificationType> notifications;
    // The handler is bound to a member function of an object, so a local struct is used that
    // writes into the vector outside. It must live until the handler is removed.
    struct TCounter {
        std::vector<TModificationType>* Seen;
        void Handle(Rtl::TObject*, IEMRoot*, const std::string&, TModificationType t) { Seen->push_back(t); }
    } counter{&notifications};
    // Kept in a variable because adding and removing must use the same handler.
    const TModificationEvent handler = TModificationEvent::Bind<&TCounter::Handle>(&counter);
    list->AddModifiedHandler(handler);
    list->Assign(ObjectOf<TAnalysisSampleList>(samples));
    list->RemoveModifiedHandler(handler);
    // Without this check the loop below would pass on an empty vector and prove nothing.
    ASSERT_FALSE(notifications.empty());
    for (TModificationType t : notifications) EXPECT_EQ(t, mtRefresh);
    // Four samples lead to one statistic: two at base position 1 form a group, while one included
    // sample at position 5 does not.
    ASSERT_EQ(list->GetCount(), 1);
    Intf<IAnlsStatistic> stat = list->GetStat(0);
    EXPECT_EQ(stat->GetBasePosition(), 1);
    EXPECT_EQ(stat->GetSampleCount(), 2);
    EXPECT_EQ(stat->GetMasterSample(), "first");
    EXPECT_EQ(list->IndexOfBasePosition(1), 0);
    // A base position without a group gives -1, even though a sample with that position was in the
    // source list.
    EXPECT_EQ(list->IndexOfBasePosition(5), -1);
    list->Calculate();
    EXPECT_EQ(stat->GetSampleIDs(), "A1, A2");
    // A second pass without a new assignment finds the groups emptied.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { list->Calculate(); }),
              "Cannot call Calculate with less than 2 samples");
    // An empty source list leaves the statistics empty.
    list->Assign(ObjectOf<TAnalysisSampleList>(ListOf({})));
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(AnalysisServiceTest, AStatListWithoutAStatisticClassRaisesAtTheFirstGroup) {
    // Two included samples with the same base position are needed here. A single one would form no
    // group, no statistic would be created, and the missing class name would not be noticed.
    Intf<IAnalysisSampleList> samples = ListOf({Sample("a", "A1", 1), Sample("b", "A2", 1)});
    auto* list = New<TAnlsStatList>();
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] {
                  list->Assign(ObjectOf<TAnalysisSampleList>(samples));
              }),
              "TAnlsStatList must override GetStatClassName");
    // The exception leaves the list without a half-made entry.
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(AnalysisServiceTest, StatisticStreamsAndDerivesAMissingSampleCount) {
    auto* stat = New<TSvcStatistic>();
    stat->AddSample(Sample("a", "A1", 1));
    // Two samples share the position A3, so the ids name two positions while the count is 3. A
    // count worked out from the ids would be 2; the 3 after loading therefore has to come from the
    // stream.
    stat->AddSample(Sample("b", "A3", 1));
    stat->AddSample(Sample("c", "A3", 1));
    stat->SetMasterSample("a");
    stat->Calculate();
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(stat->AsEMRoot(), false, true, false, 0);
    auto* copy = New<TSvcStatistic>();
    BaseStore::uZDXML::XMLStringToObject(xml, copy->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(copy->GetSampleIDs(), "A1, A3");
    EXPECT_EQ(copy->GetStoredSampleCount(), 3);
    EXPECT_EQ(copy->GetMasterSample(), "a");

    struct TCase {
        std::string Ids;
        std::int32_t Count;
    };
    // Older streams: no sample count; the positions tell it.
    for (const TCase& c : {TCase{"A1, A2, A3", 3}, TCase{"", 1}}) {
        std::string old = xml;
        const auto at = old.find("<prop name=\"SampleCount\">");
        ASSERT_NE(at, std::string::npos) << old;
        // Cuts the property from its opening tag to the end of its closing tag; 7 is the length of
        // the closing tag. The assertion before it matters, because erasing at npos would throw.
        old.erase(at, old.find("</prop>", at) + 7 - at);
        const std::string key = "<prop name=\"SampleIDs\">";
        const auto ids = old.find(key);
        ASSERT_NE(ids, std::string::npos) << old;
        // For the empty case the whole property is removed, not just its text, so the reader meets
        // a stream that has neither a count nor ids.
        if (c.Ids.empty())
            old.erase(ids, old.find("</prop>", ids) + 7 - ids);
        else
            old.replace(ids + key.size(), old.find("</prop>", ids) - ids - key.size(), c.Ids);
        auto* loaded = New<TSvcStatistic>();
        BaseStore::uZDXML::XMLStringToObject(old, loaded->AsEMRoot(), nullptr, true, false, true);
        EXPECT_EQ(loaded->GetSampleIDs(), c.Ids);
        EXPECT_EQ(loaded->GetStoredSampleCount(), c.Count);
    }
}

// ---- Standards

// The persistent-object face of a model object, for comparisons.
template <class T>
Intf<BaseRuntime::IIntfPersistent> P(T* x) {
    // Returns a temporary reference. Calling get() on it inside an argument list is fine, as the
    // temporary lives until the end of the full expression, but the bare pointer must not be
    // stored.
    return Rtl::Supports<BaseRuntime::IIntfPersistent>(x->AsEMRoot());
}

// A concrete standard: its samples are plain standard samples.
class TSvcStandard : public TStandard {
    TN_CLASS(TSvcStandard, TStandard)
protected:
    // Supplies what the base class leaves open: plain TStandard raises when it needs a sample. The
    // object is made by its class and gets its name before it is handed back as a counted
    // reference.
    Intf<IEMRoot> CreateStandardSample(const std::string& name) override {
        Intf<IEMRoot> sample = intDUDuvModelSvc::ExpModel()->CreateObject(&TStandardSample::StaticClass(), nullptr, "");
        Rtl::As<IEMNamedObject>(sample)->SetName(name);
        return sample;
    }
};

// A channel-analysis sample that can be a standard; the test names the standard positions.
class TSvcStdChannelSample : public TKitChannelSample, public IStdSampleSource {
    TN_CLASS(TSvcStdChannelSample, TKitChannelSample, IStdSampleSource)
    TN_FORWARD_IINTERFACE(TKitChannelSample)
public:
    // Shared by the instances because the analysis creates its samples itself, so a test has no
    // chance to configure them one by one. StandardTest empties the list in SetUp; otherwise one
    // test's positions would carry over into the next.
    inline static std::vector<std::int32_t> Standards;
    // In C++ a function inherited from one base does not implement a virtual function of an
    // unrelated base. This forwarder and the two below therefore pass the calls on, so that both
    // faces of the sample give the same answers.
    bool GetIsIncluded() override { return TKitChannelSample::GetIsIncluded(); }
    // Looks the position up at the time of the call, so a change of Standards also affects samples
    // that already exist.
    bool GetIsStandard() override {
        return std::find(Standards.begin(), Standards.end(), GetPosition()) != Standards.end();
    }
    std::int32_t GetPosition() override { return TKitChannelSample::GetPosition(); }
    std::string GetPosAsStr() override { return TKitChannelSample::GetPosAsStr(); }
};

const Rtl::TClassRegistrar RegisterSvcStandard(TSvcStandard::StaticClass());
const Rtl::TClassRegistrar RegisterSvcStdChannelSample(TSvcStdChannelSample::StaticClass());
const TModelClassIdsRegistrar SvcStandardClassIds({
    {"AnlsSvcStdChannelSample", "Standard channel sample of the service tests", "Other", &TSvcStdChannelSample::StaticClass()},
});

// Adds experiments with channel analyses to the base fixture. The kit's analysis types are
// registered for the duration of one test, and the kit's static settings are put back around it,
// because they outlive the fixture object.
class StandardTest : public AnalysisServiceTest {
protected:
    void SetUp() override {
        // The base fixture comes first, since the registrations need the loaded schema and model
        // service.
        AnalysisServiceTest::SetUp();
        RegisterKitAnalysisType();
        RegisterKitSampleAnalysisTypes();
        TKitChannelAnalysis::Excluded.clear();
        TSvcStdChannelSample::Standards.clear();
    }
    void TearDown() override {
        // AddChannel changes this static setting, so the usual class is put back for tests that do
        // not set it.
        TKitChannelAnalysis::SampleClass = "AnlsKitChannelSample";
        // The experiments, and the analyses in them, are released before their types are
        // unregistered below. The unregistering runs in the opposite order of the registration in
        // SetUp.
        Experiments.clear();
        AnalysisServiceTest::TearDown();
        UnregisterKitSampleAnalysisTypes();
        UnregisterKitAnalysisType();
    }
    TKitExperiment* NewExperiment(std::int32_t samples) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Standards run");
        auto* e = ObjectOf<TKitExperiment>(root);
        // The sample count is set before an analysis is added, so that the analysis finds this
        // number of samples in the default subset.
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        Experiments.push_back(root);
        return e;
    }
    TKitChannelAnalysis* AddChannel(TKitExperiment* e, const std::string& sampleClass) {
        // Has to be set before AddAnalysis, because the analysis reads it when it creates its
        // samples. It stays set afterwards, so each call names the class it wants.
        TKitChannelAnalysis::SampleClass = sampleClass;
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The inner cast picks the path to IInterface through IEMExperiment. An object with
        // several interface bases can contain IInterface more than once, and a direct cast would
        // then be ambiguous.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
        // The local reference ends here. The experiment the analysis was added to keeps it alive,
        // so the returned pointer is valid as long as that experiment is.
        return ObjectOf<TKitChannelAnalysis>(a);
    }
    // Turns each sample into one text of name, position and position text, such as "old@9/Z9", so
    // that a whole standard can be compared in one expectation and a mismatch is readable.
    static std::vector<std::string> SamplesOf(TStandard* standard) {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < standard->GetSampleCount(); ++i) {
            Intf<IStandardSample> sample = standard->GetSample(i);
            out.push_back(Rtl::As<IEMNamedObject>(sample)->GetName() + "@" + std::to_string(sample->GetPosition()) +
                          "/" + sample->GetPosAsStr());
        }
        return out;
    }
    // The caller passes the vector that holds the list, so the list lives as long as that vector.
    // The items come in as bare new objects and are put into the list, not into the vector.
    static Intf<IEMList> Sources(std::vector<Intf<IEMRoot>>& keep, const std::vector<TStandardSampleSource*>& items) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject(&TEMList::StaticClass(), nullptr, "");
        keep.push_back(root);
        Intf<IEMList> list = Rtl::As<IEMList>(root);
        for (auto* item : items) list->Add(item->AsEMRoot(), false);
        return list;
    }
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(StandardTest, AStandardTakesTheIncludedStandardsOfAChannelAnalysisInSampleOrder) {
    TKitExperiment* e = NewExperiment(6);
    auto* standard = New<TSvcStandard>();
    // Samples that are no standard sample sources leave the standard as it was.
    std::vector<Intf<IEMRoot>> keep;
    // The arguments are name, position text, position, included and standard. This entry is the
    // marker: as long as it is found, an assignment has not touched the standard.
    standard->Assign(ObjectOf<TEMList>(Sources(keep, {Rtl::New<TStandardSampleSource>("old", "Z9", 9, true, true)})));
    ASSERT_EQ(SamplesOf(standard), std::vector<std::string>{"old@9/Z9"});
    TKitChannelAnalysis* plain = AddChannel(e, "AnlsKitChannelSample");
    standard->Assign(plain);
    EXPECT_EQ(SamplesOf(standard), std::vector<std::string>{"old@9/Z9"});

    // Of six samples the positions 1, 2 and 4 are standards. Excluding the one at index 2 leaves 1
    // and 4, which shows that a sample must be both a standard and included.
    TSvcStdChannelSample::Standards = {1, 2, 4};
    TKitChannelAnalysis* a = AddChannel(e, "AnlsSvcStdChannelSample");
    Intf<IAnalysisSampleList> samples = a->GetSampleList();
    ASSERT_EQ(Rtl::As<IEMList>(samples)->GetCount(), 6);
    samples->GetSample(2)->SetIsIncluded(false);
    standard->Assign(a);
    std::vector<std::string> expected;
    // Index and position agree here because the analysis covers the default subset, so the
    // position can be passed to GetSample directly.
    for (std::int32_t p : {1, 4}) {
        Intf<IAnalysisSample> s = samples->GetSample(p);
        expected.push_back(s->GetName() + "@" + std::to_string(p) + "/" + s->GetPosAsStr());
    }
    EXPECT_EQ(SamplesOf(standard), expected);

    // From another standard: copies of its samples, equal whatever the names of the standards.
    auto* copy = New<TSvcStandard>();
    copy->SetName("Another name");
    copy->Assign(standard);
    EXPECT_EQ(SamplesOf(copy), expected);
    // The copy has sample objects of its own. Renaming one of them below therefore changes the
    // copy and leaves the source as it was.
    EXPECT_NE(copy->GetSample(0).get(), standard->GetSample(0).get());
    EXPECT_TRUE(copy->Equals(P(standard).get()));
    EXPECT_TRUE(standard->EquivalentTo(P(copy).get()));
    // One renamed sample is enough to end the equality, while the different name of the standard
    // itself had no effect above.
    Rtl::As<IEMNamedObject>(copy->GetSample(1))->SetName("renamed");
    EXPECT_FALSE(copy->Equals(P(standard).get()));

    // A standard without its own sample class raises at the first sample, its list already cleared.
    auto* bare = New<TStandard>();
    // Both sources are cast to TPersistent so that the list has a single element type. An analysis
    // and another standard are read in different ways, and both ways must reach the missing
    // function.
    for (Rtl::TPersistent* source : {static_cast<Rtl::TPersistent*>(a), static_cast<Rtl::TPersistent*>(standard)})
        EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { bare->Assign(source); }),
                  "TStandard must override CreateStandardSample");
    EXPECT_EQ(bare->GetSampleCount(), 0);
}

TEST_F(StandardTest, StandardSamplesAndStandardsStreamRoundTrip) {
    std::vector<Intf<IEMRoot>> keep;
    auto* standard = New<TSvcStandard>();
    // One source is not included and one is not a standard; each lacks just one of the two
    // conditions, so a test of either flag alone would let one of them through.
    standard->Assign(ObjectOf<TEMList>(Sources(keep, {Rtl::New<TStandardSampleSource>("Std 1", "A1", 0, true, true),
                                                      Rtl::New<TStandardSampleSource>("Excluded", "A2", 1, false, true),
                                                      Rtl::New<TStandardSampleSource>("Unknown", "A3", 2, true, false),
                                                      Rtl::New<TStandardSampleSource>("Std 2", "B1", 12, true, true)})));
    ASSERT_EQ(SamplesOf(standard), (std::vector<std::string>{"Std 1@0/A1", "Std 2@12/B1"}));
    auto* sample = New<TStandardSample>();
    // Works on a copy made with Assign, so this step also shows that assignment carries name,
    // position and position text into the stream.
    sample->Assign(ObjectOf<TStandardSample>(Rtl::Supports<IEMRoot>(standard->GetSample(1))));
    const std::string sampleXml = BaseStore::uZDXML::ObjectToXMLString(sample->AsEMRoot(), false, true, false, 0);
    auto* sampleCopy = New<TStandardSample>();
    BaseStore::uZDXML::XMLStringToObject(sampleXml, sampleCopy->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(sampleCopy->GetName(), "Std 2");
    EXPECT_EQ(sampleCopy->GetPosition(), 12);
    EXPECT_EQ(sampleCopy->GetPosAsStr(), "B1");
    EXPECT_TRUE(sampleCopy->EquivalentTo(P(sample).get()));

    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(standard->AsEMRoot(), false, true, false, 0);
    // Looks for the name in the text itself. A round trip alone would also succeed if writer and
    // reader changed the name together.
    EXPECT_NE(xml.find("Standard Samples"), std::string::npos) << xml;
    auto* loaded = New<TSvcStandard>();
    BaseStore::uZDXML::XMLStringToObject(xml, loaded->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(SamplesOf(loaded), SamplesOf(standard));
    EXPECT_TRUE(loaded->Equals(P(standard).get()));
}

TEST_F(StandardTest, ExternalStandardRecordsComeFromChannelAnalysesAndCompareByChannels) {
    TKitExperiment* e = NewExperiment(4);
    TKitChannelAnalysis* a = AddChannel(e, "AnlsKitChannelSample");
    a->SetNotes("calibrated with kit 3");
    // The run gets its colour compensation before the analysis selects it, and test, lot and notes
    // are set before Assign, which copies the values at that moment.
    e->Run()->CC = NewCC("CC-17");
    e->Run()->TestID = "SYBR";
    e->Run()->LotNo = "LOT-0815";
    a->SelectCC(e->Run()->CC.get());
    auto* helper = New<TExternalStdHelper>();
    helper->Assign(a);
    EXPECT_EQ(helper->GetChemistryTag(), "SYBR"); // the run's test and lot
    EXPECT_EQ(helper->GetLotNo(), "LOT-0815");
    EXPECT_EQ(helper->GetAnalysisNotes(), "calibrated with kit 3");
    EXPECT_EQ(helper->GetSourceExpName(), "Standards run");
    EXPECT_EQ(helper->GetInstrumentID(), "Cycler 7");
    EXPECT_EQ(helper->GetTechnician(), "tech");
    // Compares with what the analysis reports instead of a fixed value, so the check holds whether
    // or not the selection took effect. Without a colour compensation the id must be empty.
    EXPECT_EQ(helper->GetCCUsed(), static_cast<bool>(a->GetCC()));
    EXPECT_EQ(helper->GetCCID(), a->GetCC() ? a->GetCC()->GetId() : std::string());
    Intf<IChannelRatio> ratio = a->GetChannelRatio();
    EXPECT_EQ(helper->GetNumerator().get(), ratio->GetNumerator().get());
    EXPECT_EQ(helper->GetDenominator().get(), ratio->GetDenominator().get());

    // A channel analysis without experiment data: 7016, with what was taken so far kept.
    Intf<IEMRoot> loose = Service->CreateObject("AnlsKitChannelAnalysis", nullptr, "");
    Keep.push_back(loose);
    auto* other = New<TExternalStdHelper>();
    // Written as try and catch because the error number is needed besides the message. The failure
    // after the call reports the case in which nothing was raised.
    try {
        other->Assign(ObjectOf<TKitChannelAnalysis>(loose));
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7016);
        EXPECT_STREQ(x.what(), "Cannot pass an analysis with no EditInfo to TExternalStdHelper.Assign");
    }

    // Equality: the colour-compensation flag and the channels' wave lengths only.
    Intf<IChannelList> channels = Rtl::As<IChannelList>(e->Run()->Format);
    // The first two channels have different names and the same wave lengths; the third has
    // different wave lengths. Comparing by name or by object would therefore give other results
    // than the table expects.
    Intf<IChannel> red = channels->AddNewChannel("Red"), red2 = channels->AddNewChannel("Red too"),
                   blue = channels->AddNewChannel("Blue");
    red->SetWaveLengthsDescription("640-660");
    red2->SetWaveLengthsDescription("640-660");
    blue->SetWaveLengthsDescription("470-510");
    struct TSide {
        bool CC;
        IChannel* Numerator;
        std::string Name;
    };
    struct TCase {
        TSide A, B;
        bool Equal;
    };
    // The rows vary one thing at a time. Different source names do not disturb the equality, a
    // differing flag or a channel on one side alone does, and two channel objects with equal wave
    // lengths count as the same.
    const TCase cases[] = {
        {{false, nullptr, "one"}, {false, nullptr, "two"}, true},
        {{true, nullptr, "one"}, {false, nullptr, "one"}, false},
        {{false, red.get(), "one"}, {false, nullptr, "one"}, false},
        {{false, red.get(), "one"}, {false, red2.get(), "two"}, true},
        {{false, red.get(), "one"}, {false, blue.get(), "one"}, false},
    };
    for (const auto& c : cases) {
        auto* x = New<TExternalStdHelper>();
        auto* y = New<TExternalStdHelper>();
        x->SetCCUsed(c.A.CC);
        x->SetNumerator(c.A.Numerator);
        x->SetSourceExpName(c.A.Name);
        y->SetCCUsed(c.B.CC);
        y->SetNumerator(c.B.Numerator);
        y->SetSourceExpName(c.B.Name);
        EXPECT_EQ(x->Equals(P(y).get()), c.Equal) << c.A.Name << " " << c.B.Name;
        // Compares in the other direction too, because a one-sided check, for example for a
        // missing channel, could give different answers.
        EXPECT_EQ(y->Equals(P(x).get()), c.Equal);
    }
}

TEST_F(StandardTest, ExternalStandardRecordsStreamTheirRunTimeOnlyWhenValid) {
    auto* helper = New<TExternalStdHelper>();
    helper->SetSourceExpName("Source");
    helper->SetLotNo("L-42");
    helper->SetChemistryTag("Tag");
    helper->SetCCUsed(true);
    helper->SetCCName("CC name");
    helper->SetCCID("CC id");
    // The fraction makes the check stricter: a stream that kept just the whole part of the run
    // time would give 46000 and fail.
    helper->SetSourceExpRunTime(46000.5);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(helper->AsEMRoot(), false, true, false, 0);
    auto* loaded = New<TExternalStdHelper>();
    BaseStore::uZDXML::XMLStringToObject(xml, loaded->AsEMRoot(), nullptr, true, false, true);
    EXPECT_DOUBLE_EQ(loaded->GetSourceExpRunTime(), 46000.5);
    EXPECT_EQ(loaded->GetSourceExpName(), "Source");
    EXPECT_EQ(loaded->GetLotNo(), "L-42");
    EXPECT_EQ(loaded->GetChemistryTag(), "Tag");
    EXPECT_TRUE(loaded->GetCCUsed());
    EXPECT_EQ(loaded->GetCCName(), "CC name");
    EXPECT_EQ(loaded->GetCCID(), "CC id");
    // No numerator was set before writing, and loading must leave it empty.
    EXPECT_FALSE(loaded->GetNumerator());

    // Run time 0: "ValidExpDate" false, and a date present in the stream is not read.
    helper->SetSourceExpRunTime(0);
    std::string none = BaseStore::uZDXML::ObjectToXMLString(helper->AsEMRoot(), false, true, false, 0);
    // Accepts a stream that writes the flag as false as well as one that leaves it out; what must
    // not appear is a true value.
    EXPECT_EQ(none.find("<prop name=\"ValidExpDate\">True"), std::string::npos) << none;
    const auto at = none.find("<prop name=\"ExperimentDate\">");
    // If the writer left the date out, one is put in by hand. Otherwise the test could not tell a
    // reader that ignores the date from one that had none to read.
    if (at == std::string::npos) {
        none.insert(none.find("</obj>"), "<prop name=\"ExperimentDate\">2025-03-04T05:06:07.000</prop>");
    }
    auto* zero = New<TExternalStdHelper>();
    // Starts from a value other than 0, so the 0 after loading proves that the reader resets the
    // run time and does not merely leave the default.
    zero->SetSourceExpRunTime(12345);
    BaseStore::uZDXML::XMLStringToObject(none, zero->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(zero->GetSourceExpRunTime(), 0);

    // Clearing empties every value.
    loaded->Clear(false, true);
    EXPECT_EQ(loaded->GetSourceExpName(), "");
    EXPECT_FALSE(loaded->GetCCUsed());
    EXPECT_EQ(loaded->GetSourceExpRunTime(), 0);
}

// ---- Grouping

class GroupingTest : public AnalysisServiceTest {
protected:
    void SetUp() override {
        AnalysisServiceTest::SetUp();
        RegisterCommonClasses();
    }
    void TearDown() override {
        // Taken back while the framework is still loaded, the reverse of the order in SetUp.
        UnregisterCommonClasses();
        AnalysisServiceTest::TearDown();
    }
    template <class T>
    T* Typed(const std::string& analysisClass) {
        T* type = New<T>();
        type->SetAnalysisClass(analysisClass);
        return type;
    }
    template <class T, class TType>
    T* Property(TType* type, std::int32_t position) {
        T* p = New<T>();
        // A property needs its type before it is useful: the type supplies the texts and ties the
        // property to an analysis class. The position then ties it to one sample.
        p->SetPropertyType(Rtl::Supports<IPropertyType>(type->AsEMRoot()).get());
        p->SetPosition(position);
        return p;
    }
};

TEST_F(GroupingTest, SampleTypesShowTheirTextsAndTheVariantWithoutPositiveControlKeepsColours) {
    auto* full = Typed<TGroupingSampleTypePropertyType>("MeltGeno");
    std::vector<std::string> texts;
    std::vector<std::int32_t> colours;
    for (std::int32_t i = 0; i < full->GetCount(); ++i) {
        texts.push_back(full->GetDescriptions(i));
        colours.push_back(full->GetColors(i));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Unknown", "Positive Control", "Negative Control", "Melting Standard"}));
    auto* noPos = Typed<TGroupingSampleTypeNoPosPropertyType>("MeltGeno");
    ASSERT_EQ(noPos->GetCount(), 3);
    // Maps an index of the shorter type to one of the full type, leaving out 1, the positive
    // control. Entry 1 of the variant must show text and colour of entry 2, "Negative Control";
    // reusing the colour by plain index would give it that of the positive control.
    const std::int32_t kept[] = {0, 2, 3};
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(noPos->GetDescriptions(i), texts[static_cast<std::size_t>(kept[i])]);
        EXPECT_EQ(noPos->GetColors(i), colours[static_cast<std::size_t>(kept[i])]);
    }
    // The property shows the text of its ordinal and names itself.
    auto* sampleType = Property<TGroupingSampleTypeProperty>(full, 3);
    // Sets the value by its enum name and reads it back as text, which shows that the enum and the
    // order of the texts agree.
    sampleType->SetSampleType(mstMeltStd);
    EXPECT_EQ(sampleType->GetAsString(), "Melting Standard");
    EXPECT_EQ(sampleType->GetPropertyName(), "GroupSampleType");
    sampleType->ApplyDefault();
    EXPECT_EQ(sampleType->GetSampleType(), mstUnknown);

    // The registrations are counted: what the package filed stays after a service's registration is taken back.
    RegisterCommonClasses();
    UnregisterCommonClasses();
    // Together with the registration in SetUp this makes two registrations and two removals, so
    // the count added by the test is back to nothing and only the package's own registration can
    // explain the classes still found.
    UnregisterCommonClasses();
    for (const char* name : {"GenotypeGroup", "GroupSampleTypePropertyType", "GroupSampleTypePropertyTypeNoPos",
                             "GroupingSample", "Genotype"})
        EXPECT_TRUE(Schema()->FindObjectClass(name)) << name;
    EXPECT_EQ(Schema()->FindObjectClass("GroupingSample")->GetDescription(), "Grouping Sample Type Property");
    EXPECT_EQ(Typed<TGroupingSampleTypePropertyType>("MeltGeno")->GetDescriptions(3), "Melting Standard");
    // Puts back the registration that SetUp made, because TearDown will remove one again.
    RegisterCommonClasses();
}

TEST_F(GroupingTest, AGenotypeIsEditableOnlyForControlsAndStandardsOfItsOwnAnalysis) {
    auto* typeA = Typed<TGroupingSampleTypePropertyType>("MeltGeno");
    auto* typeB = Typed<TGroupingSampleTypePropertyType>("EndPointGeno");
    auto* genotypeType = Typed<TSamplePropertyType>("MeltGeno");
    auto* genotype = Property<TGenotypeSampleProperty>(genotypeType, 5);
    genotype->ApplyDefault();
    EXPECT_TRUE(genotype->GetReadOnly());
    EXPECT_TRUE(genotype->GetWantPropertyChangedNotification());
    EXPECT_EQ(genotype->GetPropertyName(), "Genotype");
    auto* own = Property<TGroupingSampleTypeProperty>(typeA, 5);
    // The first of two near misses: same sample position, but a type that belongs to another
    // analysis class. The next one has the right analysis and the wrong position. Neither may
    // influence the genotype.
    auto* otherAnalysis = Property<TGroupingSampleTypeProperty>(typeB, 5);
    auto* otherSample = Property<TGroupingSampleTypeProperty>(typeA, 6);

    struct TCase {
        TGroupingSampleTypeProperty* Changed;
        TGroupingSampleType Type;
        bool ReadOnly;
    };
    // Read-only, the text cannot be set.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { genotype->SetText("A/G"); }),
              "Cannot assign a value to a read-only property.");
    // Nothing connects the two properties here, so the test changes the sample type and then
    // delivers the notice itself through PropertyChanged.
    own->SetSampleType(mstMeltStd);
    genotype->PropertyChanged(nullptr, own, false);
    ASSERT_FALSE(genotype->GetReadOnly());
    genotype->SetText("A/G");
    // The rows build on each other, since the genotype keeps its state between them. It starts
    // editable; the first two rows come from unrelated properties and leave it so. Its own sample
    // type then locks, unlocks and locks it again, with the negative control counting as locked,
    // and the last row shows that a foreign property cannot unlock it.
    const TCase cases[] = {
        {otherAnalysis, mstUnknown, false}, {otherSample, mstNegControl, false},
        {own, mstUnknown, true},         {own, mstPosControl, false},        {own, mstNegControl, true},
        {otherAnalysis, mstMeltStd, true},
    };
    for (const auto& c : cases) {
        c.Changed->SetSampleType(c.Type);
        genotype->PropertyChanged(nullptr, c.Changed, false);
        EXPECT_EQ(genotype->GetReadOnly(), c.ReadOnly) << c.Type;
        // Locking hides the text but does not delete it: GetAsString is empty while GetText still
        // gives "A/G", so the entry is back once the sample type allows editing again.
        EXPECT_EQ(genotype->GetAsString(), c.ReadOnly ? "" : "A/G");
        EXPECT_EQ(genotype->GetText(), "A/G");
    }
    // The flag is announced once per change and kept by assignment and streaming.
    std::vector<std::string> names;
    struct TNames {
        std::vector<std::string>* Seen;
        void Handle(Rtl::TObject*, IEMRoot*, const std::string& n, TModificationType) { Seen->push_back(n); }
    } recorder{&names};
    const TModificationEvent handler = TModificationEvent::Bind<&TNames::Handle>(&recorder);
    genotype->AddModifiedHandler(handler);
    // The table ended in the read-only state, so the first call is a real change and the second is
    // not. One recorded name is the proof that an unchanged value is not announced.
    genotype->SetReadOnly(false);
    genotype->SetReadOnly(false);
    genotype->RemoveModifiedHandler(handler);
    EXPECT_EQ(names, std::vector<std::string>{"ReadOnly"});
    auto* copy = Property<TGenotypeSampleProperty>(genotypeType, 5);
    copy->Assign(genotype);
    EXPECT_FALSE(copy->GetReadOnly());
    EXPECT_EQ(copy->GetText(), "A/G");
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(genotype->AsEMRoot(), false, true, false, 0);
    // Both the copy above and this object are made without a default or a text, so an editable
    // state and "A/G" must come from the assignment or the stream.
    auto* loaded = Property<TGenotypeSampleProperty>(genotypeType, 5);
    BaseStore::uZDXML::XMLStringToObject(xml, loaded->AsEMRoot(), nullptr, true, false, true);
    EXPECT_FALSE(loaded->GetReadOnly());
    EXPECT_EQ(loaded->GetAsString(), "A/G");
}

TEST_F(GroupingTest, FilterCaptionsFollowTheGroupsAndTheirNames) {
    Intf<IEMRoot> listRoot = Service->CreateObject(&TEMList::StaticClass(), nullptr, "");
    Keep.push_back(listRoot);
    Intf<IEMList> groups = Rtl::As<IEMList>(listRoot);
    std::vector<TGroupingGroup*> made;
    for (const char* name : {"A/A", "A/G"}) {
        // Looks the class id up before creating the object, so a missing registration shows as a
        // failed assertion on an empty reference.
        Intf<IEMRoot> g = Schema()->FindObjectClass("GenotypeGroup") ? Service->CreateObject("GenotypeGroup", nullptr, "")
                                                                     : nullptr;
        ASSERT_TRUE(g);
        Keep.push_back(g);
        ObjectOf<TGroupingGroup>(g)->SetName(name);
        groups->Add(g.get(), true);
        made.push_back(ObjectOf<TGroupingGroup>(g));
    }
    Intf<TGroupingFilterController> filter(Rtl::New<TGroupingFilterController>());
    // Reads the captions anew at each call, so the checks below see the present state of the list
    // and not an earlier copy.
    auto captions = [&] {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < filter->GetCaptions()->Count(); ++i) out.push_back(filter->GetCaptions()->Strings(i));
        return out;
    };
    EXPECT_TRUE(captions().empty());
    filter->SetGroups(groups.get());
    EXPECT_EQ(filter->GetGroups().get(), groups.get());
    EXPECT_EQ(captions(), (std::vector<std::string>{"A/A", "A/G"}));
    // A new caption starts checked, so setting the groups hides no sample at first.
    EXPECT_EQ(filter->GetCheckedValues(), (std::vector<bool>{true, true}));
    // The filter is not told about the new name. It has to hear of it from the group list that it
    // listens to.
    made[1]->SetName("G/G");
    EXPECT_EQ(captions(), (std::vector<std::string>{"A/A", "G/G"}));
    // Another property of a group leaves the captions alone.
    filter->GetCaptions()->SetStrings(0, "stale");
    made[0]->Modified(made[0]->AsEMRoot(), "Color", mtUpdate);
    EXPECT_EQ(captions(), (std::vector<std::string>{"stale", "G/G"}));
    // Removing a group does rebuild the list, so the marker disappears with it and captions and
    // checked values shrink together.
    groups->Delete(0, true);
    EXPECT_EQ(captions(), std::vector<std::string>{"G/G"});
    EXPECT_EQ(filter->GetCheckedValues(), std::vector<bool>{true});
    filter->SetGroups(nullptr);
    EXPECT_TRUE(captions().empty());
    // No longer listening to the old list.
    made[1]->SetName("T/T");
    EXPECT_TRUE(captions().empty());
}

TEST_F(GroupingTest, EditorColumnsAreTitledWithTheColumnPrefix) {
    struct TCase {
        std::string Prefix, SampleType, Genotype;
    };
    // The colon is written even when the prefix is empty, giving ":Genotype". Code that takes a
    // column back by name has to include it, as the test service below does.
    for (const TCase& c : {TCase{"MeltGeno", "MeltGeno:Sample Type", "MeltGeno:Genotype"},
                           TCase{"", ":Sample Type", ":Genotype"}}) {
        Intf<TGroupingSESampleTypeExporter> sampleType(Rtl::New<TGroupingSESampleTypeExporter>());
        Intf<TGroupingSEGenotypeExporter> genotype(Rtl::New<TGroupingSEGenotypeExporter>());
        sampleType->SetColumnPrefix(c.Prefix);
        genotype->SetColumnPrefix(c.Prefix);
        EXPECT_EQ(sampleType->GetColumnName(), c.SampleType);
        EXPECT_EQ(genotype->GetColumnName(), c.Genotype);
    }
}

// ---- The analysis-type service base

// The tests' own analysis package service: its type, two columns, a header and a row style sheet.
class TSvcAnalysisService : public TBaseAnalysisService {
    TN_CLASS(TSvcAnalysisService, TBaseAnalysisService)
public:
    // Static because the framework creates the service from its alias and the test does not hold
    // the object. The counters and texts must be reset for each test.
    inline static int Properties = 0, UnregisteredProperties = 0;
    inline static std::string Header = "<header/>", Row = "<row/>";

protected:
    void RegisterAnalysis() override {
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("AnlsKitAnalysis").get(),
                                                                "Svc Quantification", "AnlsKitExperiment", {});
        // The last argument becomes the column prefix, so this column is filed as "SvcGeno:Sample
        // Type", and the next one, with an empty prefix, as ":Genotype".
        RegisterColumnExporter(&TGroupingSESampleTypeExporter::StaticClass(), "Svc", "SvcGeno");
        RegisterColumnExporter(&TGroupingSEGenotypeExporter::StaticClass(), "Svc", "");
        RegisterExportXSL("TKitAnalysis", Header, Row);
        TBaseAnalysisService::RegisterAnalysis();
    }
    void RegisterAnalysisProperties() override { ++Properties; }
    void UnregisterAnalysis() override {
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("AnlsKitAnalysis", "Svc Quantification");
        // The general columns share the key: only the own columns go.
        for (const char* column : {"SvcGeno:Sample Type", ":Genotype"})
            BaseModel::ColumnExporterRegistry()->UnregisterExporter(SampleEditorExporterType, column);
        TBaseAnalysisService::UnregisterAnalysis();
    }
    void UnregisterAnalysisProperties() override { ++UnregisteredProperties; }
};
// A package service that overrides nothing.
class TSvcEmptyService : public TBaseAnalysisService {
    // Shows that the base class can be loaded and unloaded without a single override and that no
    // analysis type appears then.
    TN_CLASS(TSvcEmptyService, TBaseAnalysisService)
};
const Rtl::TClassAliasRegistrar SvcAnalysisServiceAlias(TSvcAnalysisService::StaticClass(), "AnlsSvcTestService");
const Rtl::TClassAliasRegistrar SvcEmptyServiceAlias(TSvcEmptyService::StaticClass(), "AnlsSvcEmptyService");

// Leaves AfterLoad to the tests, unlike AnalysisServiceTest. They first load their package service
// and look at the state before registration, which would not be possible if SetUp had already
// completed the loading.
class AnalysisTypeServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        TSvcAnalysisService::Properties = TSvcAnalysisService::UnregisteredProperties = 0;
        TSvcAnalysisService::Header = "<header/>";
        TSvcAnalysisService::Row = "<row/>";
    }
    static Intf<IAnalysisType> SvcType() {
        return intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis");
    }
    static std::vector<std::string> Columns() {
        std::vector<std::string> out;
        Intf<IColumnExporters> list = BaseModel::ColumnExporterRegistry()->GetExporters(TBaseAnalysisService::SampleEditorExporterType);
        // A missing exporter list is treated as an empty one, so the columns can also be read
        // before a column has been filed.
        for (std::int32_t i = 0; list && i < list->GetCount(); ++i) out.push_back(list->GetItems(i)->GetColumnName());
        return out;
    }
    TnTest::TServiceHarness Framework;
};

TEST_F(AnalysisTypeServiceTest, RegistersWhenAllServicesAreLoadedAndUnregistersAtUnloading) {
    Intf<IService> generator = Framework.Load("SummaryGenerator");
    ASSERT_TRUE(generator);
    // FindSummary is called on the concrete class, so the service interface is cast to it. The
    // assertion covers a generator of another class.
    auto* summaries = dynamic_cast<TXMLSummaryGenerator*>(generator.get());
    ASSERT_NE(summaries, nullptr);
    // The columns present before the service is loaded. They serve twice: the own columns must
    // follow them, and after unloading exactly they must remain.
    const std::vector<std::string> general = Columns();
    ASSERT_TRUE(Framework.Load("AnlsSvcTestService"));
    // Loaded, but nothing registered before all services are.
    EXPECT_FALSE(SvcType());
    EXPECT_EQ(TSvcAnalysisService::Properties, 0);
    Framework.Manager->AfterLoad();
    ASSERT_TRUE(SvcType());
    EXPECT_EQ(TSvcAnalysisService::Properties, 1);
    std::vector<std::string> expected = general;
    expected.insert(expected.end(), {"SvcGeno:Sample Type", ":Genotype"});
    EXPECT_EQ(Columns(), expected);
    // One registration files two texts: the header under the class name with "Header" added, the
    // row under the class name alone.
    EXPECT_EQ(summaries->FindSummary("TKitAnalysisHeader"), "<header/>");
    EXPECT_EQ(summaries->FindSummary("TKitAnalysis"), "<row/>");
    // Registering again replaces both style sheets.
    TBaseAnalysisService::RegisterExportXSL("TKitAnalysis", "<header2/>", "<row2/>");
    EXPECT_EQ(summaries->FindSummary("TKitAnalysisHeader"), "<header2/>");
    EXPECT_EQ(summaries->FindSummary("TKitAnalysis"), "<row2/>");

    // Unloading has to take back the type, the properties and the two columns. The last check
    // compares the entire column list, so a general column removed by mistake would show as well.
    EXPECT_TRUE(Framework.Unload("AnlsSvcTestService"));
    EXPECT_FALSE(SvcType());
    EXPECT_EQ(TSvcAnalysisService::UnregisteredProperties, 1);
    EXPECT_EQ(Columns(), general);
}

TEST_F(AnalysisTypeServiceTest, WithoutASummaryGeneratorTheStyleSheetsLeaveNoTrace) {
    ASSERT_TRUE(Framework.Load("AnlsSvcEmptyService"));
    Framework.Manager->AfterLoad();
    EXPECT_FALSE(SvcType());
    // No generator is loaded at this point, so the call has nowhere to file the texts. It must not
    // raise, and the texts are not kept for later: the generator loaded next knows neither of
    // them.
    TBaseAnalysisService::RegisterExportXSL("TKitAnalysis", "<h/>", "<r/>");
    // A later call with a generator loaded works.
    Intf<IService> generator = Framework.Load("SummaryGenerator");
    auto* summaries = dynamic_cast<TXMLSummaryGenerator*>(generator.get());
    ASSERT_NE(summaries, nullptr);
    EXPECT_EQ(summaries->FindSummary("TKitAnalysisHeader"), "");
    EXPECT_EQ(summaries->FindSummary("TKitAnalysis"), "");
    TBaseAnalysisService::RegisterExportXSL("TKitAnalysis", "<h/>", "<r/>");
    EXPECT_EQ(summaries->FindSummary("TKitAnalysisHeader"), "<h/>");
    EXPECT_EQ(summaries->FindSummary("TKitAnalysis"), "<r/>");
    // A class that is no column exporter files nothing.
    const std::size_t before = Columns().size();
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([] {
                  TBaseAnalysisService::RegisterColumnExporter(&TGroupingGroup::StaticClass(), "Svc", "X");
              }),
              "TGroupingGroup is not a column exporter");
    EXPECT_EQ(Columns().size(), before);
    EXPECT_TRUE(Framework.Unload("AnlsSvcEmptyService"));
}

// ---- The analysis query tool (its queries against a store: tests/store)

TEST_F(AnalysisServiceTest, QueryToolDescriptorsFollowTheStoredVersion) {
    Intf<IQueryTool> tool = Rtl::As<IQueryTool>(Schema()->CreateObject("AnalysisQueryTool", nullptr, ""));
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->GetVersion(), 3);
    EXPECT_EQ(tool->GetName(), "TAnalysisQueryTool");
    struct TCase {
        std::int32_t From;
        std::vector<std::string> Names;
        std::vector<std::string> Dropped;
    };
    // A store at version 0 gets the five descriptors, one at version 1 just the type, and one at
    // the current version 3 none. For the first two the type is also listed as dropped, so its old
    // values are replaced by the new descriptor.
    const TCase cases[] = {
        {0, {"AnalysisCreated", "AnalysisLastModified", "AnalysisOwner", "AnalysisName1", "AnalysisType"}, {"AnalysisType"}},
        {1, {"AnalysisType"}, {"AnalysisType"}},
        {3, {}, {}},
    };
    for (const auto& c : cases) {
        TInterfaceDynArray list;
        std::vector<std::string> dropped;
        tool->GetDescriptors(c.From, list, dropped);
        std::vector<std::string> names;
        for (const auto& item : list) names.push_back(Rtl::As<IQueryObjectDescriptor>(item)->GetName());
        EXPECT_EQ(names, c.Names) << c.From;
        EXPECT_EQ(dropped, c.Dropped) << c.From;
        // The details are checked once, on the full list; the other rows have too few descriptors
        // for the indexes used below.
        if (c.From != 0) continue;
        // The item descriptors end in their property; the type is the item's "class" attribute.
        Intf<IQueryObjectDescriptor> created = Rtl::As<IQueryObjectDescriptor>(list[0]);
        EXPECT_EQ(created->GetValueType(), qtDateTime);
        ASSERT_EQ(created->GetItemCount(), 4);
        EXPECT_EQ(created->GetItems(3)->GetValue(), "Created");
        Intf<IQueryObjectDescriptor> type = Rtl::As<IQueryObjectDescriptor>(list[4]);
        EXPECT_EQ(type->GetValueType(), qtString);
        EXPECT_EQ(type->GetValueAttributeName(), "class");
        // The creation date needs a fourth step for the property itself. The type is an attribute
        // of the item, so its path ends one step earlier, at three.
        EXPECT_EQ(type->GetItemCount(), 3);
    }
}

TEST_F(AnalysisServiceTest, TheTypeQueryTakesTheAliasesInOrderAndTheNameLast) {
    Intf<IAnalysisQueryTool> tool = Rtl::As<IAnalysisQueryTool>(Schema()->CreateObject("AnalysisQueryTool", nullptr, ""));
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    // The class behind the name does not matter here, since the query is built from names. A class
    // of this test file is used to have something to register.
    registry->RegisterObjectClass("AnlsSvcTypeName", "Type of the query tests", &TSvcStatistic::StaticClass(), "Other",
                                  false, "");
    registry->RegisterObjectClassAlias("AnlsSvcOldName", "AnlsSvcTypeName");
    registry->RegisterObjectClassAlias("AnlsSvcOlderName", "AnlsSvcTypeName");
    const std::string text = tool->GetAnalysisTypeQuery("AnlsSvcTypeName")->GetQueryString();
    // Taken back as soon as the text is available and before the assertions, because a failed one
    // leaves the function and the name would stay registered.
    registry->UnregisterObjectClass("AnlsSvcTypeName");
    // The plain name is searched together with its value tags, so a mention of it elsewhere in the
    // text is not taken for the compared value.
    const auto first = text.find("AnlsSvcOldName"), second = text.find("AnlsSvcOlderName"),
               name = text.find("<value>AnlsSvcTypeName</value>");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    ASSERT_NE(name, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_LT(second, name);
    // Searching backwards from position 0 can match just at the start, so this tests that the text
    // begins with the alternative. With a single name there is nothing to combine, and the next
    // check expects no such element.
    EXPECT_EQ(text.rfind("<or>", 0), 0u) << text;
    // Without aliases only the name; an empty name gives no query at all.
    EXPECT_EQ(tool->GetAnalysisTypeQuery("AnlsKitAnalysis")->GetQueryString().find("<or>"), std::string::npos);
    EXPECT_FALSE(tool->GetAnalysisTypeQuery(""));
    // Without a persistence manager the experiments cannot be asked for.
    try {
        // The tool was created from the schema without a store, which is enough for building
        // queries but not for running them. The error number is checked besides the message, hence
        // the try block.
        tool->ExecuteExpNameAnalysisTypeQuery("Plate", "AnlsKitAnalysis");
        ADD_FAILURE() << "no exception";
    } catch (const EPersistenceMgr& x) {
        EXPECT_EQ(x.ErrorNo(), 1811);
        EXPECT_STREQ(x.what(), "TAnalysisQueryTool does not have a persistence manager.");
    }
}

} // namespace AnalysisServiceTests
