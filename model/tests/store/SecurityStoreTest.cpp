// The model's query tools against a real object store: a Vantor4 daemon in this process over a store database in
// a temporary folder, reached through the database adapter on 127.0.0.1. The tools' descriptors are indexed by the
// adapter's query version manager; users, templates and colour compensations saved as model objects are found by
// the users', template and colour-compensation queries, and a hostile value matches only itself.

#include "model/impCredentials.h"
#include "model/impDUDuvModelSvc.h"
#include "model/impExpModelQuery.h"
#include "model/impZDUser.h"
#include "model/uModelClassIds.h"
#include "persistence/impVantor2Database.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/testsupport/AdapterStoreTest.h"
#include "persistence/uZDXML.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/framework/services/uServiceForward.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace SecurityStoreTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;


// The template tool indexes the model's templates ("Template"); the colour-compensation tool indexes the model's
// own external colour-compensation objects ("ExtColorCompensation").

// The experiment provider's configuration as the colour-compensation query reads it.
class TStoreProvider : public TService, public IEMExpProvider {
    TN_CLASS(TStoreProvider, TService, IEMExpProvider)
    TN_FORWARD_ISERVICE(TService)
public:
    Intf<IObjectServerInfo> GetObjectServerInfo() override { return nullptr; }
    Intf<IPersistenceMgr> GetPersistenceMgr() override { return nullptr; }
    Intf<IPersistenceMgr> NewPersistenceMgrInstance(const std::string&, const std::string&, const std::string&) override {
        return nullptr;
    }
};
const Rtl::TClassRegistrar RegisterStoreProvider(TStoreProvider::StaticClass());
const Rtl::TClassAliasRegistrar RegisterStoreProviderAlias(TStoreProvider::StaticClass(), "TnTestStoreProvider");

class SecurityStore : public PersistenceTest::AdapterStoreTest {
protected:
    void SetUp() override {
        intCredentials::SetPasswordHashIterations(1000);
        PersistenceTest::AdapterStoreTest::SetUp();
        Service = Rtl::Supports<IEMExpModelService>(ModelService);
        ASSERT_TRUE(Service);
    }
    void TearDown() override {
        Service = nullptr;
        PersistenceTest::AdapterStoreTest::TearDown();
    }
    template <class I>
    Intf<I> Make(const std::string& classId, const std::string& name) {
        return Rtl::As<I>(Service->CreateObject(classId, nullptr, name));
    }
    void Save(IInterface* obj) { SaveNew(obj); }

    Intf<IEMExpModelService> Service;
};

TEST_F(SecurityStore, UsersAreFoundByLoginNameNameAndAccount) {
    std::string sid, osLogin;
    ASSERT_TRUE(impCredentials::CurrentAccount(sid, osLogin));
    auto ann = Make<IEMUser>("User", "Ann");
    ann->SetLoginName("ann");
    auto me = Make<IEMUser>("User", "Me");
    me->SetLoginName(osLogin);
    Rtl::As<IEMList>(me->GetCredientialList())->Add(Service->CreateObject("WindowsCred", nullptr, "").get(), true);
    const std::string hostile = "x' OR '1'='1";
    auto odd = Make<IEMUser>("User", hostile);
    odd->SetLoginName("odd");
    for (auto* user : {ann.get(), me.get(), odd.get()}) Save(user);

    auto tool = Rtl::As<ISecurityQueryTool>(Mgr->GetQueryTool("SecurityQueryTool"));
    ASSERT_TRUE(Eventually([&] { return tool->LoginNameUsed("odd"); }));
    EXPECT_TRUE(tool->LoginNameUsed("ann"));
    EXPECT_FALSE(tool->LoginNameUsed("bob"));
    // The name query with the hostile name finds that user alone, and a value closing its element finds none.
    Intf<IQueryResults> byName = Mgr->Query(tool->GetUserNameQuery(hostile)->GetQueryString(), false);
    ASSERT_EQ(byName->GetCount(), 1);
    EXPECT_TRUE(byName->Contains(Rtl::As<IEMPersistent>(odd)->GetUID()));
    EXPECT_EQ(Mgr->Query(tool->GetUserNameQuery("x</value></eq><like><tag>UserName</tag><value>*")->GetQueryString(), false)
                  ->GetCount(),
              0);
    // The account credential's identifier leads to its user.
    Intf<IQueryResults> bySid = Mgr->Query(tool->GetUserSIDQuery(sid)->GetQueryString(), false);
    ASSERT_EQ(bySid->GetCount(), 1);
    EXPECT_TRUE(bySid->Contains(Rtl::As<IEMPersistent>(me)->GetUID()));
    // A user whose name is taken cannot have it (the store answers the tool the user asks).
    auto other = Make<IEMUser>("User", "Other");
    Rtl::As<IBasePCImpl>(other)->SetPersistenceMgr(static_cast<IPersistenceMgr*>(Mgr.get()));
    EXPECT_THROW(other->SetLoginName("ann"), EEMException);
    other->SetLoginName("free");
    EXPECT_EQ(other->GetLoginName(), "free");
}

TEST_F(SecurityStore, TemplatesAndColorCompensationsAreFound) {
    auto run = Make<IEMPersistent>("Template", "Run 96");
    auto other = Make<IEMPersistent>("Template", "Melt");
    Save(run.get());
    Save(other.get());
    auto templates = Rtl::As<ITemplateQueryTool>(Mgr->GetQueryTool("TemplateQueryTool"));
    // Each save is indexed on its own: both must be in before the queries compare.
    ASSERT_TRUE(Eventually([&] {
        Intf<IQueryResults> all = templates->ExecuteTemplateNameQuery("*");
        return all && all->GetCount() >= 2;
    }));
    Intf<IQueryResults> found = templates->ExecuteTemplateNameQuery("Run*");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetCount(), 1);
    EXPECT_TRUE(found->Contains(run->GetUID()));
    EXPECT_EQ(templates->ExecuteTemplateNameQuery("*")->GetCount(), 2);
    // Owner queries count a user's objects.
    auto security = Rtl::As<ISecurityQueryTool>(Mgr->GetQueryTool("SecurityQueryTool"));
    auto owned = Make<IEMPersistent>("Template", "Owned");
    Rtl::As<IBasePCImpl>(owned)->SetOwnerId("U-OWNER");
    Save(owned.get());
    ASSERT_TRUE(Eventually([&] { return security->UserObjectCount("U-OWNER") == 1; }));
    EXPECT_EQ(security->UserObjectCount("U-NOBODY"), 0);

    Framework.ConfigFolder("TnTestStoreProvider")->AddValue("CCWithoutID", "no");
    ASSERT_TRUE(Framework.Load("TnTestStoreProvider"));
    auto newColorComp = [&](const std::string& ccId) {
        auto made = Make<IEMPersistent>("ExtColorCompensation", "CC " + ccId);
        Rtl::As<IExternalCCMutable>(made)->SetInstrumentId("INSTR-1");
        Rtl::As<IExternalCCMutable>(made)->SetChemistryTag("SYBR");
        Rtl::As<IExternalCC>(made)->SetColorCompID(ccId);
        Save(made.get());
        return made;
    };
    auto withId = newColorComp("CC-7");
    auto withoutId = newColorComp("");
    auto cc = Rtl::As<ICCQueryTool>(Mgr->GetQueryTool("CCQuery"));
    std::string error;
    // The server indexes each saved object on its own; wait until both are searchable.
    ASSERT_TRUE(Eventually([&] {
        Intf<IQueryResults> r = cc->ExecuteCCQuery("INSTR-1", std::string("CC-7"), error);
        Intf<IQueryResults> chemistry = cc->ExecuteCCQuery("INSTR-1", "SYBR", 0.0, error);
        return r && r->GetCount() == 1 && chemistry && chemistry->GetCount() == 2;
    }));
    EXPECT_EQ(error, "");
    Intf<IQueryResults> noId = cc->ExecuteCCQuery("INSTR-1", std::string(), error);
    ASSERT_TRUE(noId);
    EXPECT_EQ(noId->GetCount(), 1);
    EXPECT_TRUE(noId->Contains(withoutId->GetUID()));
    cc->ExecuteCCQuery("INSTR-2", std::string("CC-7"), error);
    EXPECT_EQ(error, "No color compensations found for instrument \"INSTR-2\" with color comp id \"CC-7\"");
    Intf<IQueryResults> byChemistry = cc->ExecuteCCQuery("INSTR-1", "SYBR", 0.0, error);
    ASSERT_TRUE(byChemistry);
    EXPECT_EQ(byChemistry->GetCount(), 2);
}

} // namespace SecurityStoreTests
