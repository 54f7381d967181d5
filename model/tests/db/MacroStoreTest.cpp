// A macro stored on a Vantor4 daemon in this process through the database adapter, loaded by a second session
// through the model service's creator, and run there.

#include "model/impDUDuvModelSvc.h"
#include "model/impEMMacro.h"
#include "persistence/impVantor2Database.h"
#include "persistence/uZDXML.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "objectserver/testsupport/RunningDaemon.h"
#include "objectserver/testsupport/StoreTestSupport.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace MacroStoreTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

const char* const User = "lab";
const char* const Password = "correct horse";

// The object the stored macro creates and calls.
class TStoreItem : public TEMNamedObject {
    TN_CLASS(TStoreItem, TEMNamedObject)
public:
    std::vector<std::string> Calls;
    // Each call is logged as the name, a slash and the argument count, so a.Prepare(1, 'x') leaves
    // "Prepare/2" and a.Go leaves "Go/0". The argument values themselves are not kept.
    Intf<IInterface> CallFunction(const std::string& name, const std::vector<Rtl::Variant>& params) override {
        Calls.push_back(name + "/" + std::to_string(params.size()));
        return nullptr;
    }
};

class MacroStoreTest : public StoreTest::StoreDatabaseTest {
protected:
    void SetUp() override {
        // Both settings roots are moved into the temporary folder before the first service loads,
        // so that whatever the following steps read or write there stays within this test.
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        // The id "StoreItem" is the one the macro's New names, so it has to be registered before
        // the macro runs.
        SchemaRegistry()->RegisterObjectClass("StoreItem", "Stored macro's item", &TStoreItem::StaticClass(), "Other",
                                              false, "");
        Server = std::make_unique<ServerTest::TRunningDaemon>(Store()->FileName(), User, Password);
        ASSERT_TRUE(Server->Running());
        // The port is asked of the running daemon, so the location can only be put together after
        // the check above.
        const std::string location = "127.0.0.1:" + std::to_string(Server->Port());
        ASSERT_TRUE(BaseStore::impVantor2Database::WriteServerAccount(location, User, Password));
        // Two separate connections to the same daemon: A saves and B loads, so the macro has to
        // travel through the server.
        for (auto* db : {&A, &B}) {
            *db = Intf<BaseStore::TVantorDatabase>(Rtl::New<BaseStore::TVantorDatabase>());
            (*db)->SetLocation(location);
            (*db)->Connect();
        }
        A->Login("UID-ANN", "Ann");
        B->Login("UID-BOB", "Bob");
    }
    // TearDown also runs after a failed assertion in SetUp, hence the null checks. The sessions
    // are disconnected and released while the daemon still runs.
    void TearDown() override {
        if (A) A->Disconnect();
        if (B) B->Disconnect();
        A = nullptr;
        B = nullptr;
        Server.reset();
        // A null Service means SetUp stopped before it registered the class, so there is nothing
        // to withdraw.
        if (Service) SchemaRegistry()->UnregisterObjectClass("StoreItem");
        Service = nullptr;
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
        Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
    }

    // Declared first and so destroyed last: the folder outlives the members below it.
    TnTest::TempFolder Temp;
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    std::unique_ptr<ServerTest::TRunningDaemon> Server;
    Intf<BaseStore::TVantorDatabase> A, B;
};

TEST_F(MacroStoreTest, AMacroSavedOnTheServerIsLoadedAndRun) {
    // The item's name stands in double quotes because it contains an apostrophe; the other strings
    // use single quotes. The text after the leading semicolon is expected back as the macro's
    // notes.
    const std::string source = "; makes and uses an item\r\nMacro 'Stored'\r\nBegin\r\n  a = New('StoreItem', \"Ann's item\")\r\n"
                               "  a.Prepare(1, 'x')\r\n  a.Go\r\nEnd";
    Intf<IEMRoot> made = Service->CreateObject("Macro", nullptr, "Stored macro");
    Intf<IEMMacro> macro = Rtl::As<IEMMacro>(made);
    macro->SetSource(source);
    Intf<BaseStore::IEMPersistent> persistent = Rtl::As<BaseStore::IEMPersistent>(made);
    // The identifier is set before saving, since B has nothing else to find the object by.
    persistent->SetUID(BaseStore::uZDSystem::CreateGUID());
    A->SaveIndependentObject(Rtl::As<BaseStore::IBasePersistenceCapable>(made).get(), "", false);

    Intf<BaseStore::IBasePersistenceCapable> loaded = B->LoadObject(persistent->GetUID(), -1);
    ASSERT_TRUE(loaded);
    Intf<IEMMacro> copy = Rtl::Supports<IEMMacro>(loaded);
    ASSERT_TRUE(copy);
    // A different object with the same source shows that B built its own copy.
    EXPECT_NE(copy, macro);
    EXPECT_EQ(copy->GetSource(), source);
    EXPECT_EQ(Rtl::As<BaseStore::IEMNamedObject>(copy)->GetName(), "Stored macro");
    // Loading brings back the text but does not parse it; the run below moves the state to
    // msParsed.
    EXPECT_EQ(copy->GetMacroState(), msDirty);

    Service->GetMacroEngine()->RunMacro(copy.get(), true, false);
    EXPECT_EQ(copy->GetMacroState(), msParsed);
    EXPECT_FALSE(Service->GetMacroEngine()->GetActiveMacro());
    EXPECT_EQ(copy->GetNotes(), "makes and uses an item");
    // Variable a is still readable after the run and holds the created item. If any conversion
    // fails, stored is null and the assertion ends the test before it is used.
    Intf<IEMRoot> item = Rtl::Supports<IEMRoot>(copy->GetVariable("a")->GetValue()->GetAsObject());
    auto* stored = item ? dynamic_cast<TStoreItem*>(item->GetObject()) : nullptr;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetName(), "Ann's item");
    EXPECT_EQ(stored->Calls, (std::vector<std::string>{"Prepare/2", "Go/0"}));
}

} // namespace MacroStoreTests
