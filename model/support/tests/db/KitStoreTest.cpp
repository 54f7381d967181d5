// Kits on a real store (a Vantor4 daemon in the test's process): the macro owner and revision of experiments made
// from a stored kit, and the stored colour compensation of the instrument with the latest run date.
#include "model/support/tests/PolicyFamily.h"

#include "model/support/impExperimentKit.h"
#include "model/support/impKitBuilder.h"
#include "model/support/impKitInstaller.h"
#include "model/support/impToolService.h"
#include "model/support/impZDXMLImpExpService.h"
#include "model/support/tests/KitFixtures.h"

#include "model/intExpModelQuery.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "persistence/impVantor2Database.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <fstream>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace KitStoreTests {

using namespace PolicyFamily;
using namespace BaseModelSupport;
using KitFixtures::Id;
using KitFixtures::Key;

// Checks first and sleeps afterwards, so a condition that already holds costs no wait. Otherwise
// it asks up to 200 times with 25 ms between, about 5 seconds plus the time the condition itself
// takes. On false the caller's assertion does the reporting.
template <class F>
bool Eventually(F condition) {
    for (int i = 0; i < 200; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// Gives each test a store of its own with the administrator logged in. The session lasts until
// TearDown, so objects can be stored and queried through Store.Mgr in the test body.
class KitStore : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start();
        Store.LoginAs("admin");
        // A fatal failure here makes the framework skip the test body, but TearDown still runs and
        // stops the store.
        ASSERT_TRUE(Store.Context->GetLoggedIn());
    }
    void TearDown() override { Store.Stop(); }
    // Stores a colour compensation for INSTR-1 by filing it in Data/Work. The run date goes into
    // the name as well (46000.0 gives "CC 46000.000000"), so several with one ccId can lie in the
    // same folder. Two calls with the same date would clash by name.
    Intf<IEMPersistent> NewColorComp(const std::string& ccId, double runDate) {
        auto made = Rtl::As<IEMPersistent>(intDUDuvModelSvc::ExpModel()->CreateObject("ExtColorCompensation", nullptr,
                                                                                      "CC " + std::to_string(runDate)));
        Rtl::As<IExternalCCMutable>(made)->SetInstrumentId("INSTR-1");
        Rtl::As<IExternalCCMutable>(made)->SetChemistryTag("SYBR");
        Rtl::As<IExternalCCMutable>(made)->SetRunDate(runDate);
        Rtl::As<IExternalCC>(made)->SetColorCompID(ccId);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(Store.Folder("Data/Work")->AddEntry(Rtl::As<IEMRoot>(made).get(), "calibrated"));
        return made;
    }
    ModelTest::TStoreHarness Store;
};

TEST_F(KitStore, AStoredKitNamesItsRevisionAndItsOwnerInTheExperiment) {
    Intf<IEMRoot> model = intDUDuvModelSvc::ExpModel()->CreateObject("PolExperiment", nullptr, "Study");
    auto kit = Rtl::As<IEMExperimentKitEx>(intDUDuvModelSvc::ExpModel()->CreateObject("ExperimentKit", nullptr, ""));
    // A plain pointer into the object behind the kit interface. It is valid only while that object
    // lives, which is why it is fetched again once kit has been replaced by the loaded one.
    auto* object = dynamic_cast<TEMExperimentKit*>(Rtl::As<IEMRoot>(kit)->GetObject());
    object->Assign(dynamic_cast<Rtl::TPersistent*>(model->GetObject()));
    // Named after Assign, so that the kit is called "Kit 7" whatever name the assigned experiment
    // brings along. The macro name expected below is built from this one.
    object->SetName("Kit 7");
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(Rtl::As<IEMRoot>(kit).get(), "kit made"));
    // The kit as the store holds it, with its revision and owner.
    kit = Rtl::As<IEMExperimentKitEx>(Store.Mgr->LoadObject(object->GetUID()));
    object = dynamic_cast<TEMExperimentKit*>(Rtl::As<IEMRoot>(kit)->GetObject());
    // A revision of the store's history (the loaded latest state reports none).
    object->SetRevision(3);
    // Read back from the object instead of repeating the 3, so the expected text follows what the
    // kit itself reports: with 3 it is "Kit 7 (Revision 3)".
    const std::int64_t revision = object->GetRevision();
    const std::string owner = object->GetOwnerUID();
    ASSERT_FALSE(owner.empty());
    auto security = Rtl::As<ISecurityMgr>(Store.Mgr);
    // The kit knows its owner by UID, while the experiment is to show a name. The lookup goes
    // through the store's user list, and a negative index means that the UID is unknown, so it is
    // checked before it is used.
    const std::int32_t index = security->GetUsers()->IndexOfUID(owner);
    ASSERT_GE(index, 0);
    const std::string ownerName = Rtl::As<IEMNamedObject>(security->GetUsers()->GetUsers(index))->GetName();

    Intf<IEMExperiment> made = kit->CreateExperiment();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetMacroName(), "Kit 7 (Revision " + std::to_string(revision) + ")");
    EXPECT_EQ(made->GetMacroOwner(), ownerName);
    // Without this, two empty names would satisfy the comparison above.
    EXPECT_FALSE(ownerName.empty());
}

// The latest date, 46010, is stored between the two others, so picking the first or the last one
// stored would fail. CC-8 has the later date 46020 but another identifier, so ignoring the
// identifier would fail too.
TEST_F(KitStore, TheColorCompensationWithTheLatestRunDateIsFound) {
    NewColorComp("CC-7", 46000.0);
    Intf<IEMPersistent> latest = NewColorComp("CC-7", 46010.0);
    NewColorComp("CC-7", 46005.0);
    NewColorComp("CC-8", 46020.0); // another identifier
    auto tool = Rtl::As<ICCQueryTool>(Store.Mgr->GetQueryTool("CCQuery"));
    std::string error;
    // Stored entries may take a moment to show up in queries. Waiting for exactly 3 makes sure
    // that the search below sees the whole CC-7 set and that CC-8 is not counted in it.
    ASSERT_TRUE(Eventually([&] {
        Intf<IQueryResults> r = tool->ExecuteCCQuery("INSTR-1", std::string("CC-7"), error);
        return r && r->GetCount() == 3;
    }));

    Intf<IEMRoot> e = intDUDuvModelSvc::ExpModel()->CreateObject("PolExperiment", nullptr, "Run 1");
    // The identifier to look for comes from the experiment's run. The call below passes just the
    // instrument and the store.
    ObjectOf<TPolExperiment>(e)->Run()->UserColorCompID = "CC-7";
    auto kit = Rtl::As<IEMExperimentKitEx>(intDUDuvModelSvc::ExpModel()->CreateObject("ExperimentKit", nullptr, "Kit"));
    // Starts with a leftover text to show that a successful search empties the message instead of
    // leaving it alone.
    std::string message = "stale";
    Intf<IExternalCC> found = kit->FindColorCompensation(Rtl::As<IEMExperiment>(e).get(), "INSTR-1", Store.Mgr.get(), message);
    ASSERT_TRUE(found);
    EXPECT_EQ(message, "");
    // Exact comparison of doubles is fine here, since whole numbers of this size are represented
    // exactly. The UID is compared as well because the object found may be another instance of the
    // one stored.
    EXPECT_EQ(found->GetRunDate(), 46010.0);
    EXPECT_EQ(Rtl::As<IEMPersistent>(found)->GetUID(), latest->GetUID());

    // An instrument without compensations is no exception: the result is null and the message
    // names both the instrument and the identifier searched for.
    Intf<IExternalCC> none = kit->FindColorCompensation(Rtl::As<IEMExperiment>(e).get(), "INSTR-2", Store.Mgr.get(), message);
    EXPECT_FALSE(none);
    EXPECT_EQ(message, "No color compensations found for instrument \"INSTR-2\" with color comp id \"CC-7\"");
}

TEST_F(KitStore, SystemQueryDataIsFilledFromTheExperimentProvidersStore) {
    Intf<IEMRoot> e = intDUDuvModelSvc::ExpModel()->CreateObject("PolExperiment", nullptr, "Run 9");
    // The exporter is handed the experiment and no store, so the manager the report is filled from
    // has to be found on the way.
    Intf<IInterface> made = TExpInstrRptExporter::MakeReport(e.get());
    auto* report = ObjectOf<TPolReport>(Rtl::As<IEMRoot>(made));
    ASSERT_NE(report, nullptr);
    // Exactly 1: the report is filled, and not filled twice.
    EXPECT_EQ(report->Updates, 1);
    // Rules out that the pointer comparison below passes with null on both sides.
    ASSERT_TRUE(Store.Mgr);
    EXPECT_EQ(report->FilledFrom, Store.Mgr.get());
    EXPECT_EQ(report->ExperimentName, "Run 9");
}

// ---- Kit files installed into the store

// The kit log of these tests: the file's location, size and hash text, under the class id the builder asks for.
class TTestKitLog : public TEMPersistent, public IKitInstallerLog {
    TN_CLASS(TTestKitLog, TEMPersistent, IKitInstallerLog)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    std::string Location, Hash;
    std::int64_t Size = 0;
    std::string GetKitLocation() override { return Location; }
    std::string GetKitHash() override { return Hash; }
    std::int64_t GetKitSize() override { return Size; }
    // The log name has no field of its own: it is the object's name, kept by the base class. Clear
    // therefore leaves it as it is.
    std::string GetLogName() override { return GetName(); }
    void Clear() override { Location.clear(), Hash.clear(), Size = 0; }
    void SetKitFileStream(Rtl::TStream* stream) override {
        // The size is the position at which the writer left the stream, so the caller must hand it
        // over standing at its end. It is read before the hash, since hashing reads the stream and
        // may move the position. The first install test compares both values with the bytes on
        // disk.
        Size = stream->Position();
        Hash = TSignature::CalculateHash(stream);
    }
    void SetKitLocation(const std::string& value) override { Location = value; }
    void SetLogName(const std::string& value) override { SetName(value); }
    // The base class writes its part first. LoadFromStream must keep to the same order, names and
    // types, so a field added here has to be added there at the same place.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistent::SaveToStream(w, owner);
        w->WriteString(Location, "KitLocation");
        w->WriteString(Hash, "KitHash");
        w->WriteInt64(Size, "KitSize");
    }
    // The version is passed to the base class and not looked at here: the three fields are read
    // whatever it is.
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMPersistent::LoadFromStream(r, owner, version);
        Location = r->ReadString("KitLocation", Location);
        Hash = r->ReadString("KitHash", Hash);
        Size = r->ReadInt64("KitSize", Size);
    }
};
// Both registrations happen during static initialization, before a test runs, and in this order:
// first the class, then the ids that lead to it. The builder can then create the log without
// knowing this type.
const Rtl::TClassRegistrar RegisterTestKitLog(TTestKitLog::StaticClass());
const TModelClassIdsRegistrar TestKitLogIds({{"Kit Builder Log", "Kit Builder Log", "Kit Builder Log", &TTestKitLog::StaticClass()}});

// Adds to the logged-in store the certificates and tool settings that building and installing kit
// files need. The tests build a file, often change or spoil it, install it, and then look at the
// store through a new session.
class KitInstallStore : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start();
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        Certs.Install();
        // The settings get the password as a hash, while Build hands the builder the plain one.
        // The two must come from the same constant, or the builder would not be ready to save.
        KitFixtures::WriteKitToolSettings(BaseStore::intCredentials::HashPassword(KitFixtures::BuildPassword));
    }
    void TearDown() override {
        Certs.Remove();
        Store.Stop();
    }
    // A kit file made by the builder from Ann's builder info (her certificate as given).
    std::string Build(const std::string& name, ICertificate* developerCertificate, const std::string& folder = "Genotyping",
                      const std::vector<std::string>& kits = {"Genotyping 96", "Quantification"}) {
        Intf<TKitBuilder> builder(Rtl::New<TKitBuilder>());
        // The stream is local and the builder reads from it in the next call, so it has to stay in
        // scope until then.
        Rtl::TStringStream info(KitFixtures::BuilderInfoFile(developerCertificate));
        builder->LoadBuilderInfoFromStream(&info);
        for (const auto& kitName : kits) {
            auto kit = Rtl::As<IEMExperimentKitEx>(intDUDuvModelSvc::ExpModel()->CreateObject("ExperimentKit", nullptr, kitName));
            builder->GetKits()->Add(kit.get());
        }
        // A folder given as "Genotyping" is found after the installation as "Kits/Genotyping" in
        // the home folder of the kit's owner.
        builder->SetFolderPath(folder);
        builder->SetLocation(Store.Temp.File(name));
        builder->SetBuildPassword(KitFixtures::BuildPassword);
        EXPECT_TRUE(builder->GetReadyToSave());
        builder->SaveKitInfoToLocation();
        return Store.Temp.File(name);
    }
    std::string Write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the path is returned. Binary mode keeps line ends as they are, which matters for
        // text that has been signed.
        std::ofstream(Store.Temp.File(name), std::ios::binary) << text;
        return Store.Temp.File(name);
    }
    // The users of the store as a fresh session of the administrator sees them.
    Intf<ISecurityMgr> FreshSecurity() { return Rtl::As<ISecurityMgr>(Store.OpenOther("admin")); }
    // The names of the users with a session on the server.
    std::string SessionUsers() {
        // Asks the server through the database behind the manager, so sessions opened by others,
        // such as an installer's, are listed too. The names are display names and not login names:
        // "Ann" for the login "ann", "System Admin" for "admin".
        auto util = Rtl::As<IVantor2Utilities>(Rtl::As<IPersistenceMgrImpl>(Store.Mgr)->GetDatabase());
        Rtl::TStringList names;
        util->GetDbUserNames(&names);
        return names.Text();
    }
    // Installs and answers the exception's number (0: none).
    int Install(const std::string& file, Intf<TKitInstaller>* installer = nullptr) {
        Intf<TKitInstaller> kitInstaller(Rtl::New<TKitInstaller>());
        // Handed out before the installation starts, so the caller can question the installer even
        // if it throws.
        if (installer) *installer = kitInstaller;
        try {
            // -1 stands for a false result without an exception, which keeps it apart from both
            // success and an error number. Exceptions other than EKitInstaller pass through and
            // fail the test.
            return kitInstaller->InstallKit(Store.Location, file) ? 0 : -1;
        } catch (const EKitInstaller& e) {
            return e.ErrorNo();
        }
    }
    ModelTest::TStoreHarness Store;
    KitFixtures::TCerts Certs;
    // Identities the kits carry inside the built file, collected to compare them with those given
    // by the store.
    std::vector<std::string> FileUIDs;
};

TEST_F(KitInstallStore, ABuiltFileIsInstalledSealedAndOwnedByANewAccount) {
    const std::string file = Build("ann.tnkit", Certs.Developer.get());
    // The builder filed its log in the administrator's home folder.
    Intf<IEMUser> admin = Rtl::As<ISecurityMgr>(Store.Mgr)->GetActiveUser();
    Intf<IFolder> logs = Rtl::As<ISubFolderEntry>(admin->GetHomeFolder()->FindEntryByPath("Experiment Kit log", "/"))->GetFolder();
    ASSERT_EQ(logs->GetEntryCount(), 1);
    auto log = Rtl::As<IKitInstallerLog>(Rtl::As<IObjectEntry>(logs->GetEntries(0))->GetTargetObject());
    EXPECT_EQ(log->GetLogName(), "ann");
    EXPECT_EQ(log->GetKitLocation(), file);
    const std::string bytes = TnTest::ReadFile(file);
    EXPECT_EQ(log->GetKitSize(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(log->GetKitHash(), impSignature::HashText(bytes));
    // The developer's certificate, Id 3, is taken out of the manager before installing, so the
    // installer has to work with the one in the file, as on a machine where the developer is
    // unknown.
    CertificateManager()->Delete(Id(3));

    // The file has two layers: the outer object holds the signature and a text, and that text is
    // again an object stream, which holds the kit information.
    auto signedData = Rtl::As<ISignedData>(BaseStore::uZDXML::XMLStringToObject(bytes, nullptr, nullptr, true, false, true));
    auto info = Rtl::As<IKitInstallerInfo>(BaseStore::uZDXML::XMLStringToObject(signedData->GetData(), nullptr, nullptr, true, false, true));
    for (std::int32_t i = 0; i < info->GetKits()->GetCount(); ++i)
        if (auto uid = Rtl::As<IEMPersistent>(info->GetKits()->GetItems(i))->GetUID(); !uid.empty()) FileUIDs.push_back(uid);

    Intf<TKitInstaller> installer;
    EXPECT_EQ(Install(file, &installer), 0);
    EXPECT_TRUE(installer->GetUserAdded());
    EXPECT_EQ(installer->GetPath(), "Kits/Genotyping");
    // The installer's session ends with the installation.
    EXPECT_TRUE(Eventually([&] { return SessionUsers().find("Ann") == std::string::npos; })) << SessionUsers();

    // A new session, because the one from SetUp was opened before the installer made Ann's
    // account.
    Intf<ISecurityMgr> security = FreshSecurity();
    const std::int32_t index = security->GetUsers()->IndexOfLoginName("ann");
    ASSERT_GE(index, 0);
    Intf<IEMUser> ann = security->GetUsers()->GetUsers(index);
    const std::string annUID = Rtl::As<IEMPersistent>(ann)->GetUID();
    Intf<IFolder> target = Rtl::As<ISubFolderEntry>(ann->GetHomeFolder()->FindEntryByPath("Kits/Genotyping", "/"))->GetFolder();
    // Fatal, because the loop below relies on two entries being there.
    ASSERT_EQ(target->GetEntryCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        auto kit = Rtl::As<IEMExperimentKitEx>(Rtl::As<IObjectEntry>(target->GetEntries(i))->GetTargetObject());
        EXPECT_TRUE(kit->GetSealedKit());
        // The file was built in the administrator's session, yet the kits belong to Ann: they are
        // stored in the name of the new account.
        EXPECT_EQ(Rtl::As<IEMPersistent>(kit)->GetOwnerUID(), annUID);
        // Stored as new objects: identities of the store's own, none of those in the file.
        const std::string uid = Rtl::As<IEMPersistent>(kit)->GetUID();
        EXPECT_FALSE(uid.empty());
        for (const auto& fileUID : FileUIDs) EXPECT_NE(uid, fileUID);
    }
    // Counted with Ann already included, so an unchanged number after the second install means
    // that her account was used again.
    const std::int32_t users = security->GetUsers()->GetCount();

    // A second install adds no account (the kits go to another folder: a folder takes a name once).
    const std::string other = Build("ann2.tnkit", Certs.Developer.get(), "Genotyping 2");
    CertificateManager()->Delete(Id(3));
    Intf<TKitInstaller> second;
    EXPECT_EQ(Install(other, &second), 0);
    EXPECT_FALSE(second->GetUserAdded());
    Intf<ISecurityMgr> again = FreshSecurity();
    EXPECT_EQ(again->GetUsers()->GetCount(), users);
}

TEST_F(KitInstallStore, AnAccountMadeForAnInstallThatFailsIsRemovedAgain) {
    // Two kits of one name: the store refuses the second, after the login made Ann's account.
    const std::string file = Build("twice.tnkit", Certs.Developer.get(), "Genotyping", {"Same", "Same"});
    CertificateManager()->Delete(Id(3));
    // Called directly instead of through Install, because the refusal comes from the store and
    // need not be an EKitInstaller. The installer is kept in order to ask it afterwards.
    Intf<TKitInstaller> installer(Rtl::New<TKitInstaller>());
    EXPECT_THROW(installer->InstallKit(Store.Location, file), Rtl::Exception);
    // Stays true after the clean-up. Together with the missing login below it shows that the
    // account was made and then removed, not that the install failed before making one.
    EXPECT_TRUE(installer->GetUserAdded());
    Intf<ISecurityMgr> security = FreshSecurity();
    const std::int32_t index = security->GetUsers()->IndexOfLoginName("ann");
    EXPECT_LT(index, 0);
    EXPECT_TRUE(Eventually([&] { return SessionUsers().find("Ann") == std::string::npos; }));
    // The clean-up covers the certificate too: Id 3 was absent before the install and is absent
    // again.
    EXPECT_FALSE(CertificateManager()->Find(Id(3)));
}

TEST_F(KitInstallStore, RefusedFilesLeaveNoAccountAndNoSession) {
    // Built once as a valid file. Its text is the starting point for the altered and the newly
    // signed variants below, so each of them differs from an accepted file in one respect.
    const std::string good = Build("ann.tnkit", Certs.Developer.get());
    const std::string text = TnTest::ReadFile(good);
    CertificateManager()->Delete(Id(3));

    // 1383: not an object stream at all.
    EXPECT_EQ(Install(Write("junk.tnkit", "<objectstream>no")), 1383);
    // 1381: the developer's certificate is vouched for by a certificate nobody trusts.
    Intf<ICertificate> selfMade = KitFixtures::TCerts::Make(3, "developer", "Kit developer Ann");
    // The outsider, Id 4, is in the manager while the certificate is signed and the file is built,
    // and is taken out before the install. The installer then meets a signer whose issuer it
    // cannot find.
    Certs.Manager->Add(Certs.Outsider.get());
    selfMade->Sign(Id(4), Key("outsider.key.pem"));
    const std::string untrusted = Build("untrusted.tnkit", selfMade.get());
    Certs.Manager->Delete(Id(4));
    EXPECT_EQ(Install(untrusted), 1381);
    EXPECT_FALSE(CertificateManager()->Find(Id(3)));
    // 1382: the signed text was changed after signing.
    std::string altered = text;
    const auto at = altered.find("Genotyping 96");
    // Needed before the replacement, which would throw for a position outside the text.
    ASSERT_NE(at, std::string::npos);
    // Both names have 13 characters, so the file keeps its length and structure and just the
    // signed content differs.
    altered.replace(at, 13, "Genotyping 97");
    EXPECT_EQ(Install(Write("altered.tnkit", altered)), 1382);
    // 1382: signed by another valid signer than the developer.
    auto signedData = Rtl::As<ISignedData>(BaseStore::uZDXML::XMLStringToObject(text, nullptr, nullptr, true, false, true));
    // The data stays the same and the new signature fits it. What is wrong is the signer, Id 2,
    // where the developer is Id 3.
    signedData->SignData(Key("intermediate.key.pem"), Id(2), signedData->GetData());
    EXPECT_EQ(Install(Write("other.tnkit", BaseStore::uZDXML::ObjectToXMLString(signedData.get(), true, true, false, 3))), 1382);

    // Asked once and without waiting: these files are refused, so there should be no session of
    // Ann's whose end would have to be awaited.
    EXPECT_EQ(SessionUsers().find("Ann"), std::string::npos);
    EXPECT_LT(FreshSecurity()->GetUsers()->IndexOfLoginName("ann"), 0);
    EXPECT_FALSE(CertificateManager()->Find(Id(3)));
}

// ---- The database administration commands on a real store

struct TFormHooks {
    int Calls = 0;
    std::string Users;
    // Stands in for the form factories. It records what it was given and returns null, so no form
    // is needed. Users holds the names from the latest call.
    TUiControl* Make(TUiControl*, IVantor2Utilities* util, IPersistenceMgr* persistence) {
        ++Calls;
        Rtl::TStringList names;
        util->GetDbUserNames(&names);
        Users = names.Text();
        EXPECT_TRUE(persistence->GetConnected());
        return nullptr;
    }
};

// Runs the tool service against a live store, with one recording hook behind the three form
// factories. The command list depends on two things the tests vary: which factories are set and
// what the session may do.
class AdminTools : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start();
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        // The factories are shared by the whole process and hold a pointer to this fixture's
        // Hooks. They must therefore be emptied in TearDown, before the fixture is destroyed.
        impVantorToolService::OnCreateDBLoginForm() = TCreateDBStatusFormMethod::Bind<&TFormHooks::Make>(&Hooks);
        impVantorToolService::OnCreateDBQueryUpdateForm() = TCreateDBStatusFormMethod::Bind<&TFormHooks::Make>(&Hooks);
        impVantorToolService::OnCreateDBCleanupForm() = TCreateDBStatusFormMethod::Bind<&TFormHooks::Make>(&Hooks);
        Service = Intf<TVantorToolService>(Rtl::New<TVantorToolService>());
    }
    void TearDown() override {
        impVantorToolService::OnCreateDBLoginForm() = {};
        impVantorToolService::OnCreateDBQueryUpdateForm() = {};
        impVantorToolService::OnCreateDBCleanupForm() = {};
        // Released while the store is still running, so the service does not outlive it.
        Service = nullptr;
        Store.Stop();
    }
    // Asks the service for a new list at each call, so the result reflects the factories and
    // rights of that moment. It is empty both when there is no group and when the group has no
    // commands; a test that needs the difference must check the count itself.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        Intf<ICommandList> commands = Service->GetCommands();
        if (commands->GetCount() == 0) return names;
        Intf<ICommandList> group = commands->GetCommand(0)->GetSubCommands();
        for (std::int32_t i = 0; i < group->GetCount(); ++i) names.push_back(group->GetCommand(i)->GetName());
        return names;
    }
    ModelTest::TStoreHarness Store;
    TFormHooks Hooks;
    Intf<TVantorToolService> Service;
};

TEST_F(AdminTools, TheAdministratorGetsEveryCommandAndTheFormsTheDatabase) {
    EXPECT_TRUE(Store.Context->CheckPermission("Administration", "DatabaseAdministration", "Execute"));
    // The order counts as well: the commands are fetched below by position, 0 for the users and 1
    // for the query engine.
    EXPECT_EQ(Names(), (std::vector<std::string>{"View Logged In Users", "Update Query Engine", "Clean-up Database"}));
    Intf<ICommand> update = Service->GetCommands()->GetCommand(0)->GetSubCommands()->GetCommand(1);
    ASSERT_EQ(update->GetDescription()->Count(), 1);
    EXPECT_EQ(update->GetDescription()->Get(0), "View status of the query engine. Allows updating if out of date.");
    Intf<ICommand> users = Service->GetCommands()->GetCommand(0)->GetSubCommands()->GetCommand(0);
    EXPECT_EQ(users->GetFormFactory()(nullptr, nullptr), nullptr);
    // Still 1 although the commands were listed several times: a form is made when the factory is
    // called, not when the list is built.
    EXPECT_EQ(Hooks.Calls, 1);
    EXPECT_NE(Hooks.Users.find("System Admin"), std::string::npos) << Hooks.Users;

    // 1102: the hook was taken away after the list was made.
    impVantorToolService::OnCreateDBLoginForm() = {};
    try {
        // The command from the earlier list is still held, but it looks for its hook when it is
        // called, so it fails with an error number instead of calling into nothing.
        users->GetFormFactory()(nullptr, nullptr);
        ADD_FAILURE();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1102);
        EXPECT_EQ(std::string(e.Message()), "Unable to get database information");
    }
    // A new list leaves out the command whose factory is missing and keeps the order of the
    // others.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Update Query Engine", "Clean-up Database"}));
}

TEST_F(AdminTools, AUserWithoutTheRightSeesTheStatusOnly) {
    // The session's administration right revoked: the user is one without that right.
    Intf<IEMUser> admin = Rtl::As<ISecurityMgr>(Store.Mgr)->GetActiveUser();
    // Revoked after the service was created, so the service has to consult the right when it
    // builds the list.
    Store.Context->GetSecurityPolicy()->Revoke("UserUID", Rtl::As<IEMPersistent>(admin)->GetUID(), "Administration",
                                               "DatabaseAdministration", "Execute");
    EXPECT_FALSE(Store.Context->CheckPermission("Administration", "DatabaseAdministration", "Execute"));
    // Without the right the query engine can be viewed but not updated, hence the other name, and
    // the clean-up is missing although its factory is still set.
    EXPECT_EQ(Names(), (std::vector<std::string>{"View Logged In Users", "Query Engine Status"}));
    // Only the clean-up form offered: an empty group.
    impVantorToolService::OnCreateDBLoginForm() = {};
    impVantorToolService::OnCreateDBQueryUpdateForm() = {};
    // The group itself remains even with nothing in it. This count has to be checked here, because
    // Names would also be empty if the group were gone.
    ASSERT_EQ(Service->GetCommands()->GetCount(), 1);
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

} // namespace KitStoreTests
