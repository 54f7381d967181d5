// Experiment kits: made from an experiment, copied, streamed, making experiments and their analyses, and carried
// as object files.
#include "model/support/tests/PolicyFamily.h"

#include "model/support/impExperimentKit.h"
#include "model/support/impZDXMLImpExpService.h"
#include "model/support/uEMPolicy.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/impDUDuvModel.h"
#include "persistence/uZDXML.h"
#include "persistence/uZDSystem.h"
#include "platform/rtl/Lists.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace KitTests {

using namespace PolicyFamily;
using namespace BaseModelSupport;

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    Intf<IEMRoot> Model(std::vector<std::string> analyses) {
        Intf<IEMRoot> e = Service->CreateObject("PolExperiment", nullptr, "Study");
        for (const std::string& name : analyses) {
            Intf<IEMRoot> a = Service->CreateObject("PolAnalysis", nullptr, name);
            Rtl::As<IEMList>(Rtl::As<IEMExperiment>(e)->GetAnalyses())->Add(a.get());
        }
        return e;
    }
    TPolAnalysis* AnalysisOf(const Intf<IEMRoot>& e, int i) {
        return ObjectOf<TPolAnalysis>(Rtl::As<IEMList>(Rtl::As<IEMExperiment>(e)->GetAnalyses())->GetItems(i));
    }
    Intf<IEMExperimentKitEx> NewKit() {
        return Rtl::As<IEMExperimentKitEx>(Service->CreateObject("ExperimentKit", nullptr, ""));
    }
    static TEMExperimentKit* KitObject(const Intf<IEMExperimentKitEx>& kit) {
        return dynamic_cast<TEMExperimentKit*>(Rtl::As<IEMRoot>(kit)->GetObject());
    }
    static std::vector<std::string> Labels(const Intf<IEMExperimentKitEx>& kit) {
        std::vector<std::string> labels;
        Intf<IEMList> list = Rtl::As<IEMList>(kit->GetTemplates());
        for (int i = 0; i < list->GetCount(); ++i) labels.push_back(Rtl::As<IEMNamedObject>(list->GetItems(i))->GetName());
        return labels;
    }
    Intf<IEMExperimentKitEx> KitFrom(const Intf<IEMRoot>& e, TCCTemplateType cc = cctNone) {
        Intf<IEMExperimentKitEx> kit = NewKit();
        kit->SetColorCompType(cc);
        KitObject(kit)->Assign(dynamic_cast<Rtl::TPersistent*>(e->GetObject()));
        return kit;
    }

    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

TEST_F(KitTest, AKitFromAnExperimentTakesItsTemplatesInOrder) {
    Intf<IEMRoot> e = Model({"Abs Quant", "Tm", "Genotyping"});
    AnalysisOf(e, 1)->ToDo = "* Edit manual Tm values";
    Intf<IEMExperimentKitEx> kit = KitFrom(e);
    EXPECT_EQ(Labels(kit), (std::vector<std::string>{"Run", "Subsets", "SampleEditor", "Analysis0", "Analysis1",
                                                     "Analysis2"}));
    EXPECT_EQ(kit->GetExperimentName(), "Study");
    EXPECT_EQ(kit->GetExperimentObjClass(), "PolExperiment");
    EXPECT_EQ(kit->GetBeforeReportToDo(), "* Edit manual Tm values\r\n");
    EXPECT_TRUE(kit->GetPauseAfterAnalysis());

    AnalysisOf(e, 1)->ToDo.clear();
    Intf<IEMExperimentKitEx> fixed = KitFrom(e, cctFixed);
    EXPECT_EQ(Labels(fixed), (std::vector<std::string>{"Run", "Subsets", "SampleEditor", "ColorCompensations",
                                                      "Analysis0", "Analysis1", "Analysis2"}));
    EXPECT_EQ(fixed->GetBeforeReportToDo(), "");
    EXPECT_FALSE(fixed->GetPauseAfterAnalysis());
}

TEST_F(KitTest, CopyingAndStreamDefaults) {
    Intf<IEMExperimentKitEx> kit = KitFrom(Model({"A"}), cctSmart);
    kit->SetNotes("notes");
    kit->SetSealedKit(true);
    Intf<IEMExperimentKitEx> copy = NewKit();
    KitObject(copy)->Assign(KitObject(kit));
    EXPECT_EQ(Labels(copy), Labels(kit));
    EXPECT_EQ(copy->GetColorCompType(), cctSmart);
    EXPECT_EQ(copy->GetNotes(), "notes");
    EXPECT_TRUE(copy->GetSealedKit());
    EXPECT_EQ(copy->GetExperimentObjClass(), "PolExperiment");
    EXPECT_EQ(copy->GetExperimentName(), ""); // not copied

    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(kit.get(), true, true, false, 0);
    for (const char* key : {"CCTemplateType", "PauseAfterAnalysis", "ExpObjClass", "ExperimentName", "Templates",
                            "ExpAppProperty", "SealedKit", "Notes", "RevisionsComplete"})
        EXPECT_NE(xml.find(std::string("name=\"") + key + "\""), std::string::npos) << key;
    auto back = Rtl::Supports<IEMExperimentKitEx>(BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true));
    ASSERT_TRUE(back);
    EXPECT_EQ(Labels(back), Labels(kit));
    EXPECT_TRUE(back->GetSealedKit());

    // Without "ExpObjClass" and "SealedKit" a kit reads an empty class and no seal; other keys keep their values.
    Intf<IEMExperimentKitEx> target = NewKit();
    target->SetNotes("kept");
    target->SetExperimentObjClass("Before");
    target->SetSealedKit(true);
    const std::string bare = "<?xml version=\"1.0\"?><objectstream signature=\"KXOS\" version=\"1\">"
                             "<obj name=\"root\" class=\"ExperimentKit\" version=\"1\"></obj></objectstream>";
    BaseStore::uZDXML::XMLStringToObject(bare, target.get(), nullptr, true, false, true);
    EXPECT_EQ(target->GetExperimentObjClass(), "");
    EXPECT_FALSE(target->GetSealedKit());
    EXPECT_EQ(target->GetNotes(), "kept");
}

TEST_F(KitTest, CreateExperimentAppliesTheTemplatesAndSealedKitsGiveThePolicy) {
    Intf<IEMExperimentKitEx> empty = NewKit();
    EXPECT_FALSE(empty->CreateExperiment());
    empty->SetExperimentObjClass("NoSuchClass");
    EXPECT_FALSE(empty->CreateExperiment());

    Intf<IEMRoot> e = Model({"A", "B"});
    ObjectOf<TPolExperiment>(e)->Run()->Cycles = 45;
    Intf<IEMExperimentKitEx> kit = KitFrom(e);
    Rtl::As<IEMNamedObject>(kit)->SetName("Kit 1");
    int announced = 0;
    kit->SetOnNewExperiment([&](IEMExperiment*) { ++announced; });
    Intf<IEMExperiment> made = kit->CreateExperiment();
    ASSERT_TRUE(made);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(made)->GetName(), "New Experiment");
    EXPECT_EQ(made->GetMacroName(), "Kit 1"); // an unsaved kit has no revision
    auto* run = dynamic_cast<TPolExperiment*>(Rtl::As<IEMRoot>(made)->GetObject())->Run();
    EXPECT_EQ(run->Cycles, 45);
    EXPECT_EQ(Rtl::As<IEMList>(made->GetAnalyses())->GetCount(), 0); // analyses come with CreateAnalyses
    EXPECT_EQ(Rtl::As<IEMPersistent>(made)->GetAppliedTemplates()->Count(), 0);
    EXPECT_TRUE(Rtl::As<IHistoricalInfo>(made)->GetRevisionsComplete());
    auto policy = Rtl::Supports<IExperimentTemplatePolicy>(made->GetPolicy());
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->GetRuleCount(), 0); // unsealed: no templates for the policy

    kit->SetSealedKit(true);
    Intf<IEMExperiment> sealed = kit->CreateExperiment();
    auto sealedPolicy = Rtl::Supports<IExperimentTemplatePolicy>(sealed->GetPolicy());
    EXPECT_EQ(sealedPolicy->GetRuleCount(), 5);
}

// A sealed kit's templates of the subsets, the sample information and the colour compensations each compare the
// experiment's own part: an experiment made from the kit keeps to it until one of those parts is changed.
TEST_F(KitTest, ASealedKitsExperimentKeepsToItsSubsetsSampleInformationAndCompensations) {
    enum TChange { cNone, cSubset, cSampleCount };
    auto made = [&](TChange change) {
        Intf<IEMRoot> e = Model({});
        auto* model = ObjectOf<TPolExperiment>(e);
        model->GetAnalysisAndSampleInfo()->SetSampleInfoCount(4);
        model->SampleSubsets()->AddNewItem("Standards", true, true, false)->AddSample(2, false);
        Intf<IEMExperimentKitEx> kit = KitFrom(e, cctFixed);
        kit->SetSealedKit(true);
        // A new experiment has its instrument's wells before the templates come.
        kit->SetOnNewExperiment([](IEMExperiment* x) { x->GetAnalysisAndSampleInfo()->SetSampleInfoCount(4); });
        Intf<IEMExperiment> experiment = kit->CreateExperiment();
        auto* x = ObjectOf<TPolExperiment>(Rtl::As<IEMRoot>(experiment));
        // A subset the kit does not know is the experiment's own affair; the kit's subsets must stay as they are.
        x->SampleSubsets()->AddNewItem("Later", true, true, false)->AddSample(1, false);
        if (change == cSubset) Rtl::Supports<ISampleSubset>(Rtl::As<IEMList>(x->SampleSubsets())->ByObjectName("Standards"))->RemoveSample(2);
        if (change == cSampleCount) x->GetAnalysisAndSampleInfo()->SetSampleInfoCount(5);
        return experiment;
    };
    for (const auto& [change, valid] : {std::pair{cNone, true}, std::pair{cSubset, false}, std::pair{cSampleCount, false}}) {
        Intf<IEMExperiment> experiment = made(change);
        auto policy = Rtl::Supports<IExperimentTemplatePolicy>(experiment->GetPolicy());
        ASSERT_TRUE(policy);
        ASSERT_EQ(policy->GetRuleCount(), 4) << "Run, Subsets, SampleEditor, ColorCompensations";
        EXPECT_EQ(policy->IsValid(Rtl::As<BaseRuntime::IQblStreamable>(experiment).get()), valid) << "change " << change;
    }
}

TEST_F(KitTest, CreateAnalysesRemovesAFailingAnalysisAndListsIt) {
    Intf<IEMRoot> e = Model({"Good 1", "Bad", "Good 2"});
    AnalysisOf(e, 1)->FailWith = "No standards";
    Intf<IEMExperimentKitEx> kit = KitFrom(e);
    Intf<IEMExperiment> made = kit->CreateExperiment();
    ObjectOf<TPolExperiment>(Rtl::As<IEMRoot>(made))->Run()->State = rsCompleted; // analyses follow a finished run
    Rtl::TOwned<Rtl::TStringList> errors(Rtl::NewOwned<Rtl::TStringList>());
    std::vector<std::pair<int, int>> progress;
    kit->CreateAnalyses(made.get(), false, nullptr, true, errors.get(),
                        [&](std::int32_t current, std::int32_t total) { progress.emplace_back(current, total); });
    Intf<IEMList> analyses = Rtl::As<IEMList>(made->GetAnalyses());
    ASSERT_EQ(analyses->GetCount(), 2) << errors->Text();
    EXPECT_EQ(Rtl::As<IEMNamedObject>(analyses->GetItems(0))->GetName(), "Good 1");
    EXPECT_EQ(Rtl::As<IEMNamedObject>(analyses->GetItems(1))->GetName(), "Good 2");
    ASSERT_EQ(errors->Count(), 1);
    EXPECT_EQ(errors->Strings(0), "Bad: No standards");
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {2, 3}}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ObjectOf<TPolAnalysis>(analyses->GetItems(i))->Calculations, 1);
        EXPECT_TRUE(ObjectOf<TPolAnalysis>(analyses->GetItems(i))->Enabled);
    }
    EXPECT_EQ(ObjectOf<TPolExperiment>(Rtl::As<IEMRoot>(made))->Run()->Lookups, 1);
}

TEST_F(KitTest, ASealedKitTravelsUnsealedAndComesInUnsealed) {
    Intf<IEMExperimentKitEx> kit = KitFrom(Model({"A"}));
    kit->SetSealedKit(true);
    Framework.Load("ImpExpRegistry");
    Framework.Load("KORAL_XML_ImpExp");
    auto registry = Rtl::Supports<IImpExpRegistry>(Framework.Manager->GetServiceByName("ImpExpRegistry"));
    ASSERT_TRUE(registry);
    const std::string file = ::testing::TempDir() + "/kit_" + std::to_string(::getpid()) + ".kxo";
    Rtl::As<IHistoricalInfo>(kit)->SetRevisionsComplete(true);
    registry->ExportFile(file, kit.get(), ObjectFilesFormat);
    EXPECT_TRUE(kit->GetSealedKit()); // in memory still sealed
    {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto written = Rtl::Supports<IEMExperimentKitEx>(BaseStore::uZDXML::XMLStringToObject(
            bytes.substr(0, bytes.size() - 38), nullptr, nullptr, true, false, true));
        ASSERT_TRUE(written);
        EXPECT_FALSE(written->GetSealedKit()); // the file holds the kit unsealed
        EXPECT_FALSE(Rtl::As<IHistoricalInfo>(written)->GetRevisionsComplete());
    }
    EXPECT_TRUE(Rtl::As<IHistoricalInfo>(kit)->GetRevisionsComplete());
    auto imported = Rtl::Supports<IEMExperimentKitEx>(registry->ImportFile(file, false));
    ASSERT_TRUE(imported);
    EXPECT_FALSE(imported->GetSealedKit());
    EXPECT_FALSE(Rtl::As<IHistoricalInfo>(imported)->GetRevisionsComplete());
    EXPECT_TRUE(Rtl::As<IEMRoot>(imported)->GetIsModified());
    EXPECT_EQ(Labels(imported), Labels(kit));
    std::remove(file.c_str());
}

// Time stamps of creation and change differ from run to run.
std::string WithoutTimes(const std::string& text) {
    static const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})");
    return std::regex_replace(text, stamp, "TIME");
}

TEST_F(KitTest, TheKitsStreamSummaryAndPolicyTemplatesAsGoldenFiles) {
    Framework.ConfigFolder("SummaryGenerator")->AddValue("ShowDebugInfo", "0");
    Framework.Load("SummaryGenerator");
    Framework.Load("ImpExpRegistry");
    Framework.Load("KORAL_XML_ImpExp");
    auto registry = Rtl::Supports<IImpExpRegistry>(Framework.Manager->GetServiceByName("ImpExpRegistry"));
    ASSERT_TRUE(registry);
    Intf<IEMRoot> e = Model({"Abs Quant"});
    Intf<IEMExperimentKitEx> kit = KitFrom(e);
    Rtl::As<IEMNamedObject>(kit)->SetName("Kit 1");
    kit->SetNotes("Two lines\r\nof notes");

    EXPECT_TRUE(TnTest::MatchesGolden(WithoutTimes(BaseStore::uZDXML::ObjectToXMLString(kit.get(), true, true, false, 0)),
                                      TnTest::DataPath(__FILE__, "kit.golden.xml")));

    const std::string file = ::testing::TempDir() + "/kit_summary_" + std::to_string(::getpid()) + ".xml";
    registry->ExportFile(file, kit.get(), SummaryFormat);
    std::ifstream in(file, std::ios::binary);
    const std::string summary((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    EXPECT_EQ(summary.rfind("<ExperimentKit>", 0), 0u) << summary;
    EXPECT_TRUE(TnTest::MatchesGolden(WithoutTimes(summary), TnTest::DataPath(__FILE__, "kit.summary.golden.xml")));

    kit->SetSealedKit(true);
    Intf<IEMExperiment> made = kit->CreateExperiment();
    auto policy = Rtl::Supports<IExperimentTemplatePolicy>(made->GetPolicy());
    Intf<IDomStreamWriter> writer(Rtl::New<TDomStreamWriter>());
    Rtl::As<BaseRuntime::IQblStreamable>(policy)->SaveToStream(writer.get(), nullptr);
    ASSERT_EQ(writer->GetRoot()->GetSubItemCount(), 1); // nothing but the templates
    ASSERT_EQ(writer->GetRoot()->GetSubItems(0)->GetName(), "Templates");
    const std::string uu = writer->GetRoot()->GetSubItems(0)->GetValue().AsString();
    EXPECT_TRUE(TnTest::MatchesGolden(WithoutTimes(BaseStore::uZDSystem::UUdecode(uu)),
                                      TnTest::DataPath(__FILE__, "policy.templates.golden.xml")));
}

} // namespace KitTests
