// A user-defined analysis filed with its experiment through the persistence manager on a Vantor4 daemon in the
// test's process (store database in a temporary folder, 127.0.0.1) and loaded back by another client's session:
// the columns in order, the values under the columns' names after a rename and a delete, and the loaded columns
// bound to their list.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/userdef/impUsrDefAnalysis.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"

#include <gtest/gtest.h>

namespace UserDefStoreTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace UserDefModel;

class UserDefStore : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start({"KORAL_UserDefinedAnalysisService"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
    }
    void TearDown() override {
        Store.CloseOthers();
        Store.Stop();
    }
    // The experiment as another client's session loads it from the server.
    Intf<IEMRoot> LoadStored(TEMExperiment* e) {
        return Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(e->GetUID()));
    }
    static Intf<IUserDefinedSample> SampleAt(TUserDefinedAnalysis* a, std::int32_t index) {
        return Rtl::As<IUserDefinedSample>(a->GetSampleList()->GetSample(index));
    }
    ModelTest::TStoreHarness Store;
};

TEST_F(UserDefStore, ColumnsAndValuesAreFiledAndLoadedUnderTheColumnsNames) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Plate U");
    auto* e = ObjectOf<TKitExperiment>(root);
    ASSERT_NE(e, nullptr);
    e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(6);
    WriteKitAcquisitions(e, 6);
    Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                      e->GetAnalysisTypes()->FindAnalysisType("User-defined analysis").get());
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    auto* a = ObjectOf<TUserDefinedAnalysis>(
        e->AddAnalysis(Schema()->FindObjectClass("User-defined analysis").get(), setup.get()));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(Rtl::As<IEMList>(a->GetSampleList())->GetCount(), 6);
    Intf<IUserDefinedColumns> columns = a->GetColumns();
    // Values typed under the default names, then the user's names given; one column deleted and one added in
    // its name; two names that differ in case.
    Intf<IUserDefinedColumn> ct = columns->Add("String");
    Intf<IUserDefinedColumn> gone = columns->Add("String");
    Intf<IUserDefinedColumn> call = columns->Add("String");
    struct TValue {
        std::int32_t Sample;
        std::int32_t Channel;
        const char* Ct;
        const char* Call;
    };
    const TValue values[] = {{0, 0, "21.5", "pos"}, {3, 0, "30.1", "neg"}, {5, 3, "18.0", "weak"}, {4, 1, "", "x"}};
    for (const TValue& v : values) {
        SampleAt(a, v.Sample)->SetData(ct->GetName(), v.Channel, v.Ct);
        SampleAt(a, v.Sample)->SetData(call->GetName(), v.Channel, v.Call);
        SampleAt(a, v.Sample)->SetData(gone->GetName(), v.Channel, "deleted");
    }
    ct->SetName("Ct");
    gone->SetName("Note");
    call->SetName("ct");
    columns->Delete(columns->IndexOfName("Note"));
    Intf<IUserDefinedColumn> note = columns->Add("String");
    note->SetName("Note");
    e->SetisInitialized(true);

    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->AddEntry(root.get(), "made"));
    ASSERT_TRUE(e->GetIsPersistent());

    Intf<IEMRoot> loadedRoot = LoadStored(e);
    auto* loaded = ObjectOf<TKitExperiment>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, e);
    ASSERT_EQ(Rtl::As<IEMList>(loaded->GetAnalyses())->GetCount(), 1);
    auto* back = ObjectOf<TUserDefinedAnalysis>(loaded->GetAnalyses()->GetAnalyses(0));
    ASSERT_NE(back, nullptr);
    Intf<IUserDefinedColumns> backColumns = back->GetColumns();
    ASSERT_EQ(backColumns->GetCount(), 3);
    const char* names[] = {"Ct", "ct", "Note"};
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(backColumns->GetItems(i)->GetName(), names[i]);
        EXPECT_EQ(backColumns->GetItems(i)->GetTypeName(), "String");
    }
    ASSERT_EQ(Rtl::As<IEMList>(back->GetSampleList())->GetCount(), 6);
    for (const TValue& v : values) {
        EXPECT_EQ(SampleAt(back, v.Sample)->GetData("Ct", v.Channel), v.Ct) << v.Sample;
        EXPECT_EQ(SampleAt(back, v.Sample)->GetData("ct", v.Channel), v.Call) << v.Sample;
        EXPECT_EQ(SampleAt(back, v.Sample)->GetData("Note", v.Channel), "") << v.Sample;
        for (const char* old : {"Default column 1", "Default column 2", "Default column 3"})
            EXPECT_EQ(SampleAt(back, v.Sample)->GetData(old, v.Channel), "") << old;
    }
    EXPECT_EQ(ObjectOf<TUserDefinedSample>(SampleAt(back, 5))->ChannelCount(), 4);

    // The loaded columns belong to their list: a used name is refused, a new one takes the values along.
    Intf<IUserDefinedColumn> loadedCall = backColumns->GetItems(1);
    EXPECT_EQ(loadedCall->GetContainer().get(), backColumns.get());
    try {
        loadedCall->SetName("Note");
        ADD_FAILURE() << "no exception";
    } catch (const EUserDefined& x) {
        EXPECT_EQ(x.ErrorNo(), 7110);
        EXPECT_STREQ(x.what(), "Name \"Note\" already used in list.");
    }
    EXPECT_EQ(loadedCall->GetName(), "ct");
    loadedCall->SetName("Call");
    for (const TValue& v : values) {
        EXPECT_EQ(SampleAt(back, v.Sample)->GetData("Call", v.Channel), v.Call) << v.Sample;
        EXPECT_EQ(SampleAt(back, v.Sample)->GetData("ct", v.Channel), "") << v.Sample;
    }
}

} // namespace UserDefStoreTests
