// Replicate statistics over analysis samples, and the standards of quantifying analyses with their samples,
// sample sources and external-standard records.

#include "analysis/framework/impAnlsStat.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/testsupport/ServiceHarness.h"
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
    std::string GetName() override { return Name; }
    std::string GetPosAsStr() override { return PosText; }
    std::int32_t GetBasePosition() override { return Base; }
};

// A statistic whose figure is the number of samples it calculated over.
class TSvcStatistic : public TAnlsStatistic {
    TN_CLASS(TSvcStatistic, TAnlsStatistic)
public:
    int Figure = -1;
    int Clears = 0;

protected:
    void DoCalculate() override { Figure = GetSampleCount(); }
    void DoClearCalculations() override {
        Figure = -1;
        ++Clears;
    }
};

class TSvcStatList : public TAnlsStatList {
    TN_CLASS(TSvcStatList, TAnlsStatList)
protected:
    std::string GetStatClassName() override { return "AnlsSvcStatistic"; }
};

const Rtl::TClassRegistrar RegisterSvcStatSample(TSvcStatSample::StaticClass());
const Rtl::TClassRegistrar RegisterSvcStatistic(TSvcStatistic::StaticClass());
const Rtl::TClassRegistrar RegisterSvcStatList(TSvcStatList::StaticClass());
const TModelClassIdsRegistrar SvcClassIds({
    {"AnlsSvcStatistic", "Statistic of the service tests", "Other", &TSvcStatistic::StaticClass()},
});

class AnalysisServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    void TearDown() override {
        Keep.clear();
        Service = nullptr;
    }
    template <class T>
    T* New(Intf<IEMRoot>* holder = nullptr) {
        Intf<IEMRoot> root = Service->CreateObject(&T::StaticClass(), nullptr, "");
        Keep.push_back(root);
        if (holder) *holder = root;
        return ObjectOf<T>(root);
    }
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
        list->SetOwnsItems(false);
        for (auto* s : samples) list->Add(s->AsEMRoot(), false);
        return Rtl::Supports<IAnalysisSampleList>(root);
    }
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
    const TCase cases[] = {
        {{"A2", "A10", "A1"}, "A1, A10, A2", 3},
        {{"B3", "B3"}, "B3", 2},
        {{"c1", "B1", "a1"}, "a1, B1, c1", 3},
    };
    for (const auto& c : cases) {
        auto* stat = New<TSvcStatistic>();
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
    const int clears = stat->Clears;
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { stat->Calculate(); }),
              "Cannot call Calculate with less than 2 samples");
    EXPECT_EQ(stat->GetStoredSampleCount(), 1);
    EXPECT_EQ(stat->GetSampleIDs(), "");
    stat->AddSample(Sample("y", "A2", 9));
    EXPECT_EQ(stat->Clears, clears + 1);
    // The base position is the first sample's.
    EXPECT_EQ(stat->GetBasePosition(), 1);
    stat->Calculate();
    EXPECT_EQ(stat->GetSampleIDs(), "A1, A2");
    EXPECT_EQ(stat->Figure, 2);
    stat->ClearCalculations();
    EXPECT_EQ(stat->Figure, -1);
}

TEST_F(AnalysisServiceTest, StatListGroupsIncludedSamplesByBasePosition) {
    auto* first = Sample("first", "A1", 1);
    auto* lone = Sample("lone", "A5", 5);
    Intf<IAnalysisSampleList> samples =
        ListOf({first, Sample("second", "A2", 1), lone, Sample("excluded", "A6", 5, false)});
    auto* list = New<TSvcStatList>();
    // The changes are announced only at the end of one update bracket.
    std::vector<TModificationType> notifications;
    struct TCounter {
        std::vector<TModificationType>* Seen;
        void Handle(Rtl::TObject*, IEMRoot*, const std::string&, TModificationType t) { Seen->push_back(t); }
    } counter{&notifications};
    const TModificationEvent handler = TModificationEvent::Bind<&TCounter::Handle>(&counter);
    list->AddModifiedHandler(handler);
    list->Assign(ObjectOf<TAnalysisSampleList>(samples));
    list->RemoveModifiedHandler(handler);
    ASSERT_FALSE(notifications.empty());
    for (TModificationType t : notifications) EXPECT_EQ(t, mtRefresh);
    ASSERT_EQ(list->GetCount(), 1);
    Intf<IAnlsStatistic> stat = list->GetStat(0);
    EXPECT_EQ(stat->GetBasePosition(), 1);
    EXPECT_EQ(stat->GetSampleCount(), 2);
    EXPECT_EQ(stat->GetMasterSample(), "first");
    EXPECT_EQ(list->IndexOfBasePosition(1), 0);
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
    Intf<IAnalysisSampleList> samples = ListOf({Sample("a", "A1", 1), Sample("b", "A2", 1)});
    auto* list = New<TAnlsStatList>();
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] {
                  list->Assign(ObjectOf<TAnalysisSampleList>(samples));
              }),
              "TAnlsStatList must override GetStatClassName");
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(AnalysisServiceTest, StatisticStreamsAndDerivesAMissingSampleCount) {
    auto* stat = New<TSvcStatistic>();
    stat->AddSample(Sample("a", "A1", 1));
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
        old.erase(at, old.find("</prop>", at) + 7 - at);
        const std::string key = "<prop name=\"SampleIDs\">";
        const auto ids = old.find(key);
        ASSERT_NE(ids, std::string::npos) << old;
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

} // namespace AnalysisServiceTests
