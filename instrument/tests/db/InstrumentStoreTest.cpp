// Instrument logs and instruments stored on a Vantor4 daemon in this process, over a store database in a
// temporary folder, reached on 127.0.0.1. Through the database adapter: an operation log whose items carry
// communication logs of 1,000 entries comes back equal, and the family's query tool finds stored instruments by
// name and id with values that only ever match themselves (the tests' own small persistence manager forwards
// queries and loads to the adapter). Through the persistence manager, with the instrument manager loaded and a
// second client: instruments stored with their logs in the instruments folder and never duplicated, the log
// session's locks while a line instrument is connected on its pseudo-terminal, and the known instruments across
// a logout and a login.

#include "instrument/impInstrumentMgr.h"
#include "instrument/tests/InstrumentFamily.h"
#include "instrument/tests/LinePeerProcess.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/testsupport/StoreHarness.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "persistence/testsupport/AdapterStoreTest.h"
#include "persistence/impVantor2Database.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/uZDXML.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace InstrumentStoreTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace DeviceModel::impZDInstrument;
using namespace InstrumentFamily;
using Rtl::IInterface;
using Rtl::Intf;

class InstrumentStore : public PersistenceTest::AdapterStoreTest {
protected:
    void SetUp() override {
        PersistenceTest::AdapterStoreTest::SetUp();
        Service = Rtl::Supports<IEMExpModelService>(ModelService);
        ASSERT_TRUE(Service);
    }
    void TearDown() override {
        Service = nullptr;
        PersistenceTest::AdapterStoreTest::TearDown();
    }
    // Saved under a new id, then told so (the persistence manager's part when it runs).
    void Save(IInterface* obj) {
        SaveNew(obj);
        if (Intf<IPersistenceNotifiee> notifiee = Rtl::Supports<IPersistenceNotifiee>(Intf<IInterface>(obj)))
            notifiee->DB_AfterSave(static_cast<IPersistenceMgr*>(Mgr.get()));
    }

    Intf<IEMExpModelService> Service;
};

TEST_F(InstrumentStore, AnOperationLogWithItsCommunicationLogsComesBackEqual) {
    Intf<IEMRoot> made = Service->CreateObject("TnTestOperationLog", nullptr, "Instrument 7 operations");
    Intf<IEMOperationLog> log = Rtl::As<IEMOperationLog>(made);
    constexpr int Entries = 1000;
    for (int run = 0; run < 3; ++run) {
        Intf<IEMOperationLogItem> item = log->Append(true);
        item->SetExperimentName("Run " + std::to_string(run));
        item->SetExperimentObjectId("EXP-" + std::to_string(run));
        item->SetSamples(32 + run);
        item->SetUser("ann");
        Intf<IEMCommLog> comm = item->GetCommLog();
        ASSERT_TRUE(comm);
        comm->InitTimingData({1000, 46000.5 + run});
        auto* commLog = dynamic_cast<TFamilyCommLog*>(Rtl::As<IEMRoot>(comm)->GetObject());
        for (int i = 0; i < Entries; ++i) {
            comm->StartWriting();
            auto* record = static_cast<TFamilyCommRecord*>(comm->Add());
            record->Init(commLog->GetLogData(), commLog->ElapsedMilliSeconds(1000 + i * 1000000LL),
                         i % 2 ? csInstrument : csComputer);
            record->Code = i * 7 + run;
            record->Text = "CMD " + std::to_string(i) + (i % 3 ? "" : std::string(40, 'x'));
            comm->StopWriting();
        }
        // The first run's log was read from version-1 data: the save makes it current.
        if (run == 0) comm->SetUpgradingFromVersion1(true);
        log->Deactivate();
    }
    Save(made.get());
    EXPECT_FALSE(log->GetItems(0)->GetCommLog()->GetUpgradingFromVersion1());

    const std::string uid = Rtl::As<IEMPersistent>(made)->GetUID();
    Intf<IBasePersistenceCapable> loaded = Mgr->Db->LoadObject(uid, -1);
    ASSERT_TRUE(loaded);
    Intf<IEMOperationLog> copy = Rtl::Supports<IEMOperationLog>(loaded);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, log);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(copy)->GetName(), "Instrument 7 operations");
    ASSERT_EQ(copy->GetCount(), 3);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        Intf<IEMOperationLogItem> a = log->GetItems(run), b = copy->GetItems(run);
        EXPECT_EQ(b->GetExperimentName(), a->GetExperimentName());
        EXPECT_EQ(b->GetExperimentObjectId(), a->GetExperimentObjectId());
        EXPECT_EQ(b->GetSamples(), 32 + run);
        EXPECT_EQ(b->GetUser(), "ann");
        EXPECT_EQ(b->GetDateTime()->AsISO8601(true), a->GetDateTime()->AsISO8601(true));
        Intf<IEMCommLog> ca = a->GetCommLog(), cb = b->GetCommLog();
        ASSERT_EQ(cb->GetCount(), Entries);
        EXPECT_EQ(cb->GetItemClass(), &TFamilyCommRecord::StaticClass());
        EXPECT_TRUE(cb->GetRelativeTimeStamps());
        EXPECT_DOUBLE_EQ(cb->GetStartTime(), 46000.5 + run);
        EXPECT_FALSE(cb->GetUpgradingFromVersion1());
        int differing = 0;
        for (int i = 0; i < Entries; ++i) {
            auto* x = static_cast<TFamilyCommRecord*>(ca->GetItems(i));
            auto* y = static_cast<TFamilyCommRecord*>(cb->GetItems(i));
            if (x->DateTime != y->DateTime || x->Sender != y->Sender || x->Code != y->Code || x->Text != y->Text) ++differing;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(static_cast<TFamilyCommRecord*>(cb->GetItems(999))->GetSender(), "IN");
        EXPECT_DOUBLE_EQ(cb->GetItems(1)->DateTime, 1.0); // one million counts of a nanosecond counter
    }
    EXPECT_FALSE(copy->GetIsActive());
}

TEST_F(InstrumentStore, TheQueryToolFindsInstrumentsByNameAndIdAsValuesOnly) {
    const std::string hostile = "x' OR '1'='1";
    const std::string quoted = "Quote \"7\" <b> & *star";
    const std::pair<std::string, std::string> rows[] = {
        {"Lab A", "ID-1"}, {"Lab B", "ID-2"}, {hostile, "ID-3"}, {quoted, "ID-4*"}};
    std::vector<std::string> uids;
    for (const auto& [name, id] : rows) {
        Intf<IEMRoot> made = Service->CreateObject("TnTestInstrument", nullptr, name);
        dynamic_cast<TFamilyInstrument*>(made->GetObject())->InstrumentId = id;
        Save(made.get());
        uids.push_back(Rtl::As<IEMPersistent>(made)->GetUID());
    }
    Intf<IExpModelInstrumentQueryTool> tool = Rtl::As<IExpModelInstrumentQueryTool>(Mgr->GetQueryTool("TnTestInstrumentQuery"));
    auto count = [](const Intf<IQueryResults>& r) { return r ? r->GetCount() : -1; };
    ASSERT_TRUE(Eventually([&] { return count(tool->ExecuteInstrumentNameQuery("*")) == 4; }));

    const struct {
        std::string Name;
        std::vector<int> Found;
    } byName[] = {{"Lab A", {0}},   {"Lab*", {0, 1}},   {hostile, {2}}, {quoted, {3}},
                  {"Lab C", {}},    {"x'*", {2}},       {"*", {0, 1, 2, 3}},
                  {"x</value></eq><like><tag>TnTestInstrumentName</tag><value>*", {}}};
    for (const auto& q : byName) {
        SCOPED_TRACE(q.Name);
        Intf<IQueryResults> r = tool->ExecuteInstrumentNameQuery(q.Name);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetCount(), static_cast<std::int32_t>(q.Found.size()));
        for (int i : q.Found) EXPECT_TRUE(r->Contains(uids[static_cast<std::size_t>(i)]));
    }
    EXPECT_FALSE(tool->ExecuteInstrumentNameQuery("Any"));
    EXPECT_FALSE(tool->ExecuteInstrumentNameQuery(""));
    EXPECT_FALSE(tool->ExecuteInstrumentIDQuery("Any"));
    EXPECT_EQ(count(tool->ExecuteInstrumentIDQuery("ID-2")), 1);
    EXPECT_TRUE(tool->ExecuteInstrumentIDQuery("ID-2")->Contains(uids[1]));
    EXPECT_EQ(count(tool->ExecuteInstrumentIDQuery("ID-*")), 4); // a pattern for ids too
    EXPECT_EQ(count(tool->ExecuteInstrumentIDQuery("ID-4*")), 1);
    // Nothing the values held changed the store.
    EXPECT_EQ(count(tool->ExecuteInstrumentNameQuery("*")), 4);

    // The descriptors: the base's, and below version 1 the name and id tags.
    auto* impl = dynamic_cast<TFamilyInstrumentQueryTool*>(tool.get());
    ASSERT_NE(impl, nullptr);
    TInterfaceDynArray current, later;
    std::vector<std::string> names;
    impl->GetDescriptors(0, current, names);
    impl->GetDescriptors(1, later, names);
    ASSERT_EQ(current.size(), later.size() + 2);
    Intf<IQueryObjectDescriptor> nameTag = Rtl::As<IQueryObjectDescriptor>(current[later.size()]);
    Intf<IQueryObjectDescriptor> idTag = Rtl::As<IQueryObjectDescriptor>(current[later.size() + 1]);
    EXPECT_EQ(nameTag->GetName(), "TnTestInstrumentName");
    EXPECT_EQ(idTag->GetName(), "TnTestInstrumentId");
    EXPECT_EQ(idTag->GetValueType(), qtString);
    ASSERT_EQ(idTag->GetItemCount(), 2);
    EXPECT_EQ(idTag->GetItems(1)->GetValue(), "InstrumentId");

    // Without a persistence manager nothing is asked.
    Intf<IExpModelInstrumentQueryTool> lone(static_cast<IExpModelInstrumentQueryTool*>(Rtl::New<TFamilyInstrumentQueryTool>()));
    EXPECT_EQ(TnTest::ErrorNoOf([&] { lone->ExecuteInstrumentNameQuery("Lab A"); }), 1811);
}

// ---- The instrument entity through the persistence manager

class InstrumentEntityStore : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Store.Start({"KORAL_Instrument_Mgr"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        Manager = Rtl::Supports<IInstrumentManager>(Store.Framework.Manager->GetServiceByName("KORAL_Instrument_Mgr"));
        ASSERT_TRUE(Manager);
        for (const char* name : {"TnLineA", "TnLineB"}) {
            Intf<IEMRoot> sub = Model()->CreateObject(&TEMInstrumentSubClass::StaticClass(), nullptr, name);
            Manager->GetInstrumentSubClasses()->Add(sub.get(), false);
        }
        Instruments = Store.Mgr->GetFolderSystem()->GetInstrumentsFolder();
        ASSERT_TRUE(Instruments);
    }
    void TearDown() override {
        Instruments = nullptr;
        Manager = nullptr;
        Store.Stop();
    }
    static Intf<IEMExpModelService> Model() { return BaseModel::intDUDuvModelSvc::ExpModel(); }
    // A new instrument of the class with a name and an id.
    static Intf<IEMInstrument> Make(Rtl::TClass cls, const std::string& name, const std::string& id) {
        Intf<IEMInstrument> instrument = Rtl::Supports<IEMInstrument>(Model()->CreateObject(cls, nullptr, name));
        instrument->SetId(id);
        return instrument;
    }
    static std::string UID(Rtl::IInterface* obj) { return Rtl::As<IEMPersistent>(Intf<IInterface>(obj))->GetUID(); }
    static std::string NameOf(Rtl::IInterface* obj) { return Rtl::As<IEMNamedObject>(Intf<IInterface>(obj))->GetName(); }
    std::string EntryNameOf(const std::string& uid) {
        Intf<IFolderEntry> entry = Instruments->FindEntryByObjUID(uid, true);
        return entry ? entry->GetName() : "(none)";
    }
    // A stored error log of the family under that name (to take a name in the instruments folder).
    void FileErrorLog(const std::string& name) {
        Intf<IEMRoot> log = Model()->CreateObject(&TFamilyErrorLog::StaticClass(), nullptr, name);
        Instruments->AddEntry(log.get(), "");
    }
    std::string AdminUID() {
        return Rtl::As<IBasePersistenceCapable>(Rtl::As<ISecurityMgr>(Store.Mgr)->GetSystemAdmin())->GetObjectId();
    }
    template <class F>
    bool Eventually(F condition) {
        for (int attempt = 0; attempt < 400; ++attempt) {
            Core::processPending();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    ModelTest::TStoreHarness Store;
    Intf<IInstrumentManager> Manager;
    Intf<IFolder> Instruments;
};

TEST_F(InstrumentEntityStore, InstrumentsAreStoredWithTheirLogsAndNeverDuplicated) {
    // Names already taken in the instruments folder.
    FileErrorLog("ID-1 Error Log");
    FileErrorLog("ID-1 Error Log 1");
    FileErrorLog("ID-1 Operation Log");

    Intf<IEMInstrument> alpha = Make(&TLineInstrument::StaticClass(), "Alpha", "ID-1");
    alpha->SetIOPortName("COM4");
    alpha->SetInstrumentVersion("2.5");
    alpha->SetSubClass(Rtl::Supports<IEMInstrumentSubClass>(Manager->GetInstrumentSubClasses()->ByObjectName("TnLineB")).get());
    alpha->GetErrorLog()->Log(17, 46000.25, "Lamp failure");
    alpha->GetOperationLog()->Append(true)->SetUser("ann");
    Instruments->AddEntry(alpha.get(), "");
    // The logs were stored first, beside the instrument, under free names, owned by the system administrator.
    const std::string errorUID = alpha->GetErrorLogGUID(), operationUID = alpha->GetOperationLogGUID();
    ASSERT_FALSE(errorUID.empty());
    ASSERT_FALSE(operationUID.empty());
    EXPECT_EQ(EntryNameOf(errorUID), "ID-1 Error Log 2");
    EXPECT_EQ(EntryNameOf(operationUID), "ID-1 Operation Log 1");
    const std::string admin = AdminUID();
    EXPECT_EQ(Rtl::As<IBasePersistenceCapable>(alpha->GetErrorLog())->GetOwnerId(), admin);
    EXPECT_EQ(Rtl::As<IBasePersistenceCapable>(alpha->GetOperationLog())->GetOwnerId(), admin);
    EXPECT_EQ(Rtl::As<IBasePersistenceCapable>(alpha)->GetOwnerId(), admin);

    // Another client reads the instrument with its keys and finds its error log beside it.
    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<IEMInstrument> theirs = Rtl::Supports<IEMInstrument>(other->LoadObject(UID(alpha.get()), -1));
    ASSERT_TRUE(theirs);
    EXPECT_NE(theirs.get(), alpha.get());
    EXPECT_EQ(theirs->GetId(), "ID-1");
    EXPECT_EQ(theirs->GetIOPortName(), "COM4");
    EXPECT_EQ(theirs->GetInstrumentVersion(), "2.5");
    EXPECT_EQ(NameOf(theirs->GetSubClass().get()), "TnLineB");
    EXPECT_EQ(theirs->GetErrorLogGUID(), errorUID);
    ASSERT_EQ(theirs->GetErrorLog()->GetCount(), 1);
    EXPECT_EQ(theirs->GetErrorLog()->GetItems(0)->GetMsg(), "Lamp failure");
    ASSERT_EQ(theirs->GetOperationLog()->GetCount(), 1);
    EXPECT_EQ(theirs->GetOperationLog()->GetItems(0)->GetUser(), "ann");

    // A second instrument with the same id is refused before anything is stored; the exception names the first.
    Intf<IEMInstrument> beta = Make(&TLineInstrument::StaticClass(), "Beta", "ID-1");
    beta->GetErrorLog()->Log(3, 46000.5, "Door open");
    try {
        Instruments->AddEntry(beta.get(), "");
        ADD_FAILURE() << "a duplicate instrument was stored";
    } catch (const EDuplicateInstrument& e) {
        EXPECT_EQ(e.ErrorNo(), 9098u);
        EXPECT_EQ(e.Message(), "Another instrument (Alpha) already exists in the database with the same id (ID-1).\r\n"
                               "Duplicate instruments are not allowed.");
        EXPECT_EQ(Rtl::Supports<IEMInstrument>(e.ExistingInstrument).get(), alpha.get());
    }
    EXPECT_FALSE(Instruments->GetEntryByName("Beta"));
    EXPECT_EQ(beta->GetErrorLogGUID(), "");
    EXPECT_FALSE(Instruments->GetEntryByName("ID-1 Error Log 3"));
    // An instrument of another class may bear the same id; one saved again is not its own duplicate.
    Intf<IEMInstrument> plain = Make(&TPlainInstrument::StaticClass(), "Plain", "ID-1");
    Instruments->AddEntry(plain.get(), "");
    EXPECT_TRUE(Instruments->GetEntryByName("Plain"));
    EXPECT_EQ(plain->GetErrorLogGUID(), ""); // a log never used is not stored
    alpha->GetErrorLog()->Log(18, 46001.0, "Lamp failure again");
    Store.Mgr->SaveObject(alpha.get(), "", false);
    EXPECT_EQ(alpha->GetErrorLogGUID(), errorUID); // stored again under its UID
    EXPECT_EQ(EntryNameOf(errorUID), "ID-1 Error Log 2");

    // Deleting the instrument deletes its two logs; one without stored logs deletes nothing else.
    theirs = nullptr;
    const std::int32_t before = Instruments->GetEntryCount();
    Instruments->DeleteEntry(Instruments->GetEntryByName("Plain").get());
    EXPECT_EQ(Instruments->GetEntryCount(), before - 1);
    Instruments->DeleteEntry(Instruments->GetEntryByName("Alpha").get());
    EXPECT_EQ(Instruments->GetEntryCount(), before - 4);
    EXPECT_FALSE(Instruments->FindEntryByObjUID(errorUID, false));
    EXPECT_FALSE(Instruments->FindEntryByObjUID(operationUID, false));
    EXPECT_FALSE(Store.Mgr->ObjectExists(errorUID));
    EXPECT_FALSE(Store.Mgr->ObjectExists(operationUID));
    EXPECT_TRUE(Instruments->GetEntryByName("ID-1 Error Log 1"));
}

TEST_F(InstrumentEntityStore, StoredStreamsOfClassVersionOneAndTheOlderKeys) {
    Intf<IEMInstrument> stored = Make(&TLineInstrument::StaticClass(), "Gamma", "ID-5");
    stored->SetInstrumentVersion("3.0");
    stored->SetIOPortName("COM3");
    stored->SetSubClass(Rtl::Supports<IEMInstrumentSubClass>(Manager->GetInstrumentSubClasses()->ByObjectName("TnLineA")).get());
    EXPECT_EQ(Rtl::As<IQblStreamable>(stored)->GetClassVersion(), 2);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(stored.get(), true, true, false, 1);
    // Written by an older program: class version 1, no version key, the sub-class and port under older keys, no
    // log UIDs.
    std::string older = xml;
    auto swap = [&older](const std::string& from, const std::string& to) {
        for (std::size_t at = older.find(from); at != std::string::npos; at = older.find(from, at + to.size()))
            older.replace(at, from.size(), to);
    };
    swap("SubClass", "InstrumentClass");
    swap("IOPortName", "ioportname");
    swap("OperationLogGUID", "RetiredKey1");
    swap("ErrorLogGUID", "RetiredKey2");
    // Version 1 is the default of an object element: the attribute goes.
    const std::string version2 = " version=\"2\"";
    const std::size_t at = older.find(version2);
    ASSERT_NE(at, std::string::npos) << older;
    older.erase(at, version2.size());
    Intf<IEMInstrument> copy = Make(&TLineInstrument::StaticClass(), "Copy", "");
    copy->SetInstrumentVersion("kept");
    dynamic_cast<TEMInstrument*>(Rtl::As<IEMRoot>(copy)->GetObject())->SetOperationLogGUID("stale");
    BaseStore::uZDXML::XMLStringToObject(older, copy.get(), nullptr, true, false, true);
    EXPECT_EQ(copy->GetId(), "ID-5");
    EXPECT_EQ(copy->GetInstrumentVersion(), "kept");
    EXPECT_EQ(copy->GetIOPortName(), "COM3");
    EXPECT_EQ(NameOf(copy->GetSubClass().get()), "TnLineA");
    EXPECT_EQ(copy->GetOperationLogGUID(), "");
    // A sub-class the manager does not know leaves the instrument without one.
    std::string unknown = xml;
    const std::size_t name = unknown.find(">TnLineA<");
    ASSERT_NE(name, std::string::npos);
    unknown.replace(name, 9, ">TnLineZ<");
    BaseStore::uZDXML::XMLStringToObject(unknown, copy.get(), nullptr, true, false, true);
    EXPECT_FALSE(copy->GetSubClass());
    EXPECT_EQ(copy->GetInstrumentVersion(), "3.0");

    // An operation log UID the store no longer knows gives a new empty log and an empty UID.
    Intf<IEMInstrument> lost = Make(&TLineInstrument::StaticClass(), "Lost", "ID-6");
    Instruments->AddEntry(lost.get(), "");
    auto* entity = dynamic_cast<TEMInstrument*>(Rtl::As<IEMRoot>(lost)->GetObject());
    entity->SetOperationLogGUID("{00000000-0000-0000-0000-00000000DEAD}");
    Intf<IEMOperationLog> log = lost->GetOperationLog();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->GetCount(), 0);
    EXPECT_EQ(lost->GetOperationLogGUID(), "");
}

TEST_F(InstrumentEntityStore, TheLogSessionLocksTheInstrumentAndItsErrorLogWhileConnected) {
    LinePeerTesting::TLinePeer peer("pty", {"expect:49", "send:" + Hex("ID-0042:A"), "expect:49", "send:" + Hex("ID-0042:A"), "hold"});
    ModelPort::SetComPortDevicePath("COM5", peer.FirstLine());
    Intf<IEMInstrument> instrument = Make(&TLineInstrument::StaticClass(), "Line 42", "ID-0042");
    instrument->SetIOPortName("COM5");
    instrument->GetErrorLog()->Log(1, 46000.0, "First");
    Instruments->AddEntry(instrument.get(), "");
    const std::string uid = UID(instrument.get()), errorUID = instrument->GetErrorLogGUID();
    ASSERT_FALSE(errorUID.empty());
    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<IEMPersistent> theirs = Rtl::Supports<IEMPersistent>(other->LoadObject(uid, -1));
    Intf<IEMPersistent> theirLog = Rtl::Supports<IEMPersistent>(other->LoadObject(errorUID, -1));
    ASSERT_TRUE(theirs && theirLog);
    // Another session's locks reach a client with the server's notifications.
    auto lockedElsewhere = [](IEMPersistent* object) { return object->GetLockState().Contains(lsOtherWrite); };
    auto becomes = [this](bool expected, auto&& probe) { return Eventually([&] { return probe() == expected; }); };
    auto locked = [&](IEMPersistent* object, bool expected) {
        return becomes(expected, [&] { return lockedElsewhere(object); });
    };

    // A synchronous connect: instrument and error log are write-locked while it lasts.
    instrument->Connect(Manager->GetComputer().get(), nullptr, true, false, false);
    ASSERT_TRUE(instrument->GetConnected());
    EXPECT_TRUE(instrument->GetLogSession()->GetActive());
    EXPECT_TRUE(locked(theirs.get(), true));
    EXPECT_TRUE(locked(theirLog.get(), true));
    instrument->GetErrorLog()->Log(2, 46000.1, "Logged while connected");
    // The disconnect saves the errors logged meanwhile and unlocks both.
    instrument->Disconnect(true);
    EXPECT_FALSE(instrument->GetLogSession()->GetActive());
    EXPECT_TRUE(locked(theirs.get(), false));
    EXPECT_TRUE(locked(theirLog.get(), false));
    EXPECT_FALSE(Rtl::As<IEMRoot>(instrument)->GetIsModified());
    Intf<IPersistenceMgr> third = Store.OpenOther();
    Intf<IEMInstrumentErrorLog> saved = Rtl::Supports<IEMInstrumentErrorLog>(third->LoadObject(errorUID, -1));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->GetCount(), 2);

    // An asynchronous connect of a session started on the main thread: the connect leaves the session to its
    // starter.
    instrument->GetLogSession()->Start();
    EXPECT_TRUE(locked(theirs.get(), true));
    instrument->Connect(Manager->GetComputer().get(), nullptr, true, true, false);
    EXPECT_TRUE(Eventually([&] { return !instrument->GetLastConnectedComputer().empty() && instrument->GetConnected(); }));
    instrument->Disconnect(true);
    EXPECT_TRUE(instrument->GetLogSession()->GetActive());
    EXPECT_TRUE(locked(theirs.get(), true));
    instrument->GetLogSession()->Stop(true);
    EXPECT_TRUE(locked(theirs.get(), false));

    // Refused while the other client holds a write lock (9118), or when the object was opened read-locked (9117);
    // a refusal takes no lock. (The other client's copies are outdated by the saves: it loads them again.)
    theirs = Rtl::Supports<IEMPersistent>(other->ReloadObject(theirs.get()));
    theirLog = Rtl::Supports<IEMPersistent>(other->ReloadObject(theirLog.get()));
    ASSERT_TRUE(theirs && theirLog);
    other->LockObject(Rtl::As<IBasePersistenceCapable>(theirs).get(), lmWrite);
    ASSERT_TRUE(locked(Rtl::As<IEMPersistent>(instrument).get(), true));
    EXPECT_EQ(TnTest::ErrorNoOf([&] { instrument->Connect(Manager->GetComputer().get(), nullptr, true, false, false); }),
              9118);
    EXPECT_FALSE(instrument->GetLogSession()->GetActive());
    instrument->Disconnect(true);
    other->UnlockObject(Rtl::As<IBasePersistenceCapable>(theirs).get());
    ASSERT_TRUE(locked(Rtl::As<IEMPersistent>(instrument).get(), false));
    other->LockObject(Rtl::As<IBasePersistenceCapable>(theirLog).get(), lmWrite);
    ASSERT_TRUE(locked(Rtl::As<IEMPersistent>(instrument->GetErrorLog()).get(), true));
    EXPECT_EQ(TnTest::ErrorNoOf([&] { instrument->GetLogSession()->Start(); }), 9118);
    EXPECT_TRUE(locked(theirs.get(), false));
    other->UnlockObject(Rtl::As<IBasePersistenceCapable>(theirLog).get());
    ASSERT_TRUE(locked(Rtl::As<IEMPersistent>(instrument->GetErrorLog()).get(), false));
    Store.Mgr->LockObject(Rtl::As<IBasePersistenceCapable>(instrument).get(), lmRead);
    const std::string message = TnTest::MessageOf<DeviceModel::EInstException>([&] { instrument->GetLogSession()->Start(); });
    EXPECT_EQ(message, "The object \"Line 42\" has been opened with a read lock and cannot be used to run an experiment.");
    Store.Mgr->UnlockObject(Rtl::As<IBasePersistenceCapable>(instrument).get());
    EXPECT_FALSE(instrument->GetLogSession()->GetActive());
}

TEST_F(InstrumentEntityStore, KnownInstrumentsOutliveALogoutAndTheActiveOneIsConnectedAfterLogin) {
    LinePeerTesting::TLinePeer peer("pty", {"expect:49", "send:" + Hex("ID-0042:A"), "expect:49", "send:" + Hex("ID-0042:A"), "hold"});
    ModelPort::SetComPortDevicePath("COM5", peer.FirstLine());
    Intf<IEMInstrument> instrument = Make(&TLineInstrument::StaticClass(), "Line 42", "ID-0042");
    instrument->SetIOPortName("COM5");
    Instruments->AddEntry(instrument.get(), "");
    const std::string uid = UID(instrument.get());
    // The store indexes the instrument's id for the model's instrument query.
    Intf<IInstrumentQueryTool> query = Rtl::Supports<IInstrumentQueryTool>(Store.Mgr->GetQueryTool("InstrumentQueryTool"));
    ASSERT_TRUE(query);
    ASSERT_TRUE(Eventually([&] {
        Intf<IQueryResults> found = query->ExecuteInstrumentIDQuery("ID-0042");
        return found && found->GetCount() == 1;
    }));
    query = nullptr;
    ASSERT_TRUE(Eventually([&] { return !Store.Mgr->GetIsQueryBusy(); }));
    Intf<IQblDispatcherThread> dispatcher(Rtl::New<TQblDispatcherThread>(false, "InstrDisp"));
    Manager->SetOnGetDispatcher([&] { return dispatcher; });
    Manager->SetActiveInstrument(instrument.get());
    Manager->GetComputer()->AcquireKnownInstrument(std::string("ID-0099"))->SetIOPortName("COM7");
    instrument = nullptr;
    // The logout disconnects and writes the known instruments to the manager's configuration.
    Store.Context->Logout();
    Intf<IVodConfigFolder> computer = Manager->GetConfiguration()->GetFolderByName("Computer");
    ASSERT_TRUE(computer);
    EXPECT_EQ(computer->GetValueByName("ActiveInstrument"), "ID-0042");
    Intf<IVodConfigFolder> list = computer->GetFolderByName("KnownInstruments");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetFolderCount(), 2);
    EXPECT_EQ(list->GetFolders(0)->GetValueByName("ID"), "ID-0042");
    EXPECT_EQ(list->GetFolders(0)->GetValueByName("IOPort"), "COM5");
    EXPECT_EQ(list->GetFolders(1)->GetValueByName("ID"), "ID-0099");
    EXPECT_FALSE(Manager->GetActiveInstrument());

    // The login reads them back, acquires the active instrument from the store and connects it.
    Store.LoginAs("admin");
    ASSERT_TRUE(Store.Context->GetLoggedIn());
    Intf<IEMKnownInstrument> back = Manager->GetComputer()->GetKnownInstruments()->ById("ID-0099");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetIOPortName(), "COM7");
    Intf<IEMInstrument> active = Manager->GetActiveInstrument();
    ASSERT_TRUE(active);
    EXPECT_EQ(UID(active.get()), uid);
    EXPECT_TRUE(active->GetConnected());
    EXPECT_TRUE(active->GetLogSession()->GetActive());
    // The connect changed the stored instrument (where it was last connected from): saved, it holds only the
    // session's lock, which the logout gives back.
    EXPECT_TRUE(Rtl::As<IEMRoot>(active)->GetIsModified());
    Store.Mgr->SaveObject(active.get(), "", false);
    active = nullptr;

    // Locked by another client: the login logs 9125 and connects nothing.
    Store.Context->Logout();
    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<IInterface> theirs = other->LoadObject(uid, -1);
    // The logged-out session's locks go with it.
    ASSERT_TRUE(Eventually([&] { return !Rtl::As<IEMPersistent>(theirs)->GetLockState().Contains(lsOtherWrite); }));
    other->LockObject(Rtl::As<IBasePersistenceCapable>(theirs).get(), lmWrite);
    Store.Framework.Errors->Reports.clear();
    Store.LoginAs("admin");
    active = Manager->GetActiveInstrument();
    ASSERT_TRUE(active);
    EXPECT_FALSE(active->GetConnected());
    bool logged = false;
    for (const auto& report : Store.Framework.Errors->Reports)
        logged = logged || report.Message.find("Instrument: ID-0042 is locked by another user!") != std::string::npos;
    EXPECT_TRUE(logged);
    other->UnlockObject(Rtl::As<IBasePersistenceCapable>(theirs).get());
    active = nullptr;
    Manager->SetOnGetDispatcher(nullptr);
    dispatcher->Terminate();
    dispatcher->WaitFor();
}

// ---- Backed-up run data on the active instrument

// A line instrument that reports backed-up run data of the experiment whose id it holds.
class TBackedUpLineInstrument : public TLineInstrument {
    TN_CLASS(TBackedUpLineInstrument, TLineInstrument)
public:
    std::string BackUpId;
    std::string GetBackUpExpID() override { return BackUpId; }
    bool GetBackUpReady() override { return !BackUpId.empty(); }
};
const Rtl::TClassRegistrar RegisterBackedUpLine(TBackedUpLineInstrument::StaticClass());
const BaseModel::TModelClassIdsRegistrar BackedUpLineIds(
    {{"TnBackedUpLineInstrument", "Line instrument with backed-up data", "Instrument",
      &TBackedUpLineInstrument::StaticClass()}});

TEST_F(InstrumentEntityStore, BackedUpRunDataOfTheActiveInstrumentIsRecoveredOrWarnedAbout) {
    std::vector<std::string> script;
    for (int i = 0; i < 4; ++i) {
        script.push_back("expect:49");
        script.push_back("send:" + Hex("ID-0042:A"));
    }
    script.push_back("hold");
    LinePeerTesting::TLinePeer peer("pty", script);
    ModelPort::SetComPortDevicePath("COM5", peer.FirstLine());
    Intf<IFolder> work = Store.Folder("Data/Work");
    Intf<IEMRoot> experiment = Model()->CreateObject("TnTestExperiment", nullptr, "Interrupted");
    ASSERT_TRUE(work->AddEntry(experiment.get(), "made"));
    Intf<IEMInstrument> instrument = Make(&TBackedUpLineInstrument::StaticClass(), "Line 42", "ID-0042");
    auto* line = dynamic_cast<TBackedUpLineInstrument*>(Rtl::As<IEMRoot>(instrument)->GetObject());
    instrument->SetIOPortName("COM5");
    Instruments->AddEntry(instrument.get(), "");

    std::vector<std::string> recovered, warned;
    Manager->SetonRecoverData([&](IInterface* found, IEMKnownInstrument* known) {
        recovered.push_back(UID(found) + " " + (known ? known->GetID() : "(none)"));
    });
    Manager->SetonWarnExpRunning([&](IEMInstrument* about, bool&) { warned.push_back(about->GetId()); });
    EXPECT_TRUE(Manager->GetonRecoverData());
    EXPECT_TRUE(Manager->GetonWarnExpRunning());
    // Not connected: nothing is looked up when it becomes active.
    line->BackUpId = UID(experiment.get());
    Manager->SetActiveInstrument(instrument.get());
    EXPECT_TRUE(recovered.empty());
    EXPECT_TRUE(warned.empty());

    // Connected, it names the stored experiment: recovered with its known instrument.
    instrument->Connect(Manager->GetComputer().get(), nullptr, true, false, false);
    ASSERT_TRUE(instrument->GetConnected());
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0], UID(experiment.get()) + " ID-0042");
    EXPECT_TRUE(warned.empty());
    instrument->Disconnect(true);

    // An object that is not an experiment, and an id the store does not know, give the warning; an asynchronous
    // connect reports from its own thread, and the look-up follows on the main loop.
    for (const std::string& id : {UID(instrument.get()), std::string("{00000000-0000-0000-0000-00000000BEEF}")}) {
        SCOPED_TRACE(id);
        line->BackUpId = id;
        warned.clear();
        instrument->GetLogSession()->Start();
        instrument->Connect(Manager->GetComputer().get(), nullptr, true, true, false);
        EXPECT_TRUE(Eventually([&] { return warned.size() == 1; }));
        EXPECT_EQ(warned, std::vector<std::string>{"ID-0042"});
        instrument->Disconnect(true);
        instrument->GetLogSession()->Stop(true);
    }
    EXPECT_EQ(recovered.size(), 1u);
    std::string error;
    Intf<IInterface> none;
    auto* manager = dynamic_cast<TInstrumentManager*>(Manager.get());
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->SyncExperimentID(UID(instrument.get()), error, none));
    EXPECT_EQ(error, "The object identified by the ID was not an Experiment object!");
    EXPECT_FALSE(manager->SyncExperimentID("{00000000-0000-0000-0000-00000000BEEF}", error, none));
    EXPECT_EQ(error, "Unable to find the Experiment object in the database!");
    EXPECT_TRUE(manager->SyncExperimentID(UID(experiment.get()), error, none));
    EXPECT_EQ(error, "");
    EXPECT_EQ(UID(none.get()), UID(experiment.get()));
    Manager->SetActiveInstrument(nullptr);
    Manager->SetonRecoverData(nullptr);
    Manager->SetonWarnExpRunning(nullptr);
}

// ---- The start road of a run on the store

// The application's automatic backup, as a test service: counts what it was asked.
class TTestAutoBackup : public Rtl::TInterfacedObject, public IAutoBackupHandler {
    TN_CLASS(TTestAutoBackup, Rtl::TInterfacedObject, IAutoBackupHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    int Backups = 0, Deletes = 0;
    void AutoBackupExperiment(Rtl::IInterface*) override { ++Backups; }
    void DeleteAutoBackup() override { ++Deletes; }
};

TEST_F(InstrumentEntityStore, TheStartRoadRefusesInOrderAndGivesTheInstrumentBack) {
    using DeviceModel::intZDInstrument::ERun;
    std::vector<std::string> script;
    for (int i = 0; i < 10; ++i) {
        script.push_back("expect:49");
        script.push_back("send:" + Hex("ID-0042:A"));
    }
    script.push_back("hold");
    LinePeerTesting::TLinePeer peer("pty", script);
    ModelPort::SetComPortDevicePath("COM5", peer.FirstLine());
    Manager->AddDetector(Rtl::Supports<IEMInstrumentDetector>(
                             Model()->CreateObject(&TLineDetector::StaticClass(), nullptr, std::string()))
                             .get());
    Intf<IEMInstrumentSubClass> lineA =
        Rtl::Supports<IEMInstrumentSubClass>(Manager->GetInstrumentSubClasses()->ByObjectName("TnLineA"));
    ASSERT_TRUE(lineA);
    Intf<IEMInstrument> instrument = Make(&TLineInstrument::StaticClass(), "Line 42", "ID-0042");
    instrument->SetIOPortName("COM5");
    instrument->SetSubClass(lineA.get());
    Instruments->AddEntry(instrument.get(), "");
    const std::string uid = UID(instrument.get());
    // The store indexes the instrument's id for the model's instrument query.
    {
        Intf<IInstrumentQueryTool> query = Rtl::Supports<IInstrumentQueryTool>(Store.Mgr->GetQueryTool("InstrumentQueryTool"));
        ASSERT_TRUE(query);
        ASSERT_TRUE(Eventually([&] {
            Intf<IQueryResults> found = query->ExecuteInstrumentIDQuery("ID-0042");
            return found && found->GetCount() == 1;
        }));
    }
    ASSERT_TRUE(Eventually([&] { return !Store.Mgr->GetIsQueryBusy(); }));

    auto run = Intf<TFamilyRun>(dynamic_cast<TFamilyRun*>(
        Model()->CreateObject(&TFamilyRun::StaticClass(), nullptr, std::string())->GetObject()));
    Rtl::As<IEMRoot>(run->GetProtocol())->ApplyDefault();
    auto execute = [&] { run->Execute("ID-0042", "Line 42", "COM5", lineA.get()); };

    // Refused before anything happens: off the main thread, without a persistence manager, without the
    // automatic backup service.
    int worker = 0;
    std::thread([&] { worker = TnTest::ErrorNoOf(execute); }).join();
    EXPECT_EQ(worker, 9033);
    EXPECT_EQ(TnTest::ErrorNoOf(execute), 9034);
    run->SetRunPersistenceMgr(Store.Mgr.get());
    EXPECT_EQ(TnTest::MessageOf<ERun>(execute),
              "Internal error: can't start the run without the automatic backup service!");
    Intf<TTestAutoBackup> backup(Rtl::New<TTestAutoBackup>());
    run->SetAutoBackupHandler(backup.get());
    // A started run.
    run->SetInitialRunState(rsActive);
    EXPECT_EQ(TnTest::ErrorNoOf(execute), 9052);
    run->SetInitialRunState(rsNotStarted);

    // The instrument reserved by another owner.
    Intf<IEMInstrument> stored = Manager->QueryForInstrument(Store.Mgr.get(), "ID-0042");
    ASSERT_TRUE(stored);
    const std::uint32_t key = stored->Reserve("Other run");
    EXPECT_EQ(TnTest::MessageOf<ERun>(execute),
              "Unable to run experiment with instrument Line 42 as it's already reserved. Owner: Other run.");
    stored->Release(key);
    EXPECT_FALSE(run->GetInstrument());

    // Another client holds a write lock on the instrument.
    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<IEMPersistent> theirs = Rtl::Supports<IEMPersistent>(other->LoadObject(uid, -1));
    ASSERT_TRUE(theirs);
    other->LockObject(Rtl::As<IBasePersistenceCapable>(theirs).get(), lmWrite);
    ASSERT_TRUE(Eventually([&] { return Rtl::As<IEMPersistent>(stored)->GetLockState().Contains(lsOtherWrite); }));
    EXPECT_EQ(TnTest::MessageOf<ERun>(execute),
              "The object \"Line 42\" is locked by another user and cannot be used to run an experiment.");
    other->UnlockObject(Rtl::As<IBasePersistenceCapable>(theirs).get());
    ASSERT_TRUE(Eventually([&] { return !Rtl::As<IEMPersistent>(stored)->GetLockState().Contains(lsOtherWrite); }));

    // An experiment that was never saved: the instrument was reserved, locked and connected, and is given back.
    EXPECT_EQ(TnTest::ErrorNoOf(execute), 9038);
    EXPECT_FALSE(run->GetInstrument());
    EXPECT_FALSE(stored->GetConnected());
    EXPECT_FALSE(stored->GetIsReserved());
    EXPECT_FALSE(run->GetInstrumentLocked());
    EXPECT_TRUE(Eventually([&] { return !theirs->GetLockState().Contains(lsOtherWrite); }));
    EXPECT_EQ(backup->Backups, 0);
    EXPECT_EQ(run->GetState(), rsNotStarted);

    // Saved by the run's handler, backed up, then stopped by the missing write lock of the experiment.
    run->SetOnSaveRunExperiment([](Rtl::TObject*) { return true; });
    ASSERT_TRUE(Eventually([&] { return !Store.Mgr->GetIsQueryBusy(); }));
    try {
        execute();
        ADD_FAILURE() << "no exception";
    } catch (const ERun& e) {
        EXPECT_EQ(e.ErrorNo(), 9030);
        EXPECT_EQ(e.Message(), "Invalid experiment lock state!");
        EXPECT_EQ(e.UserMessage(), "An error occurred while starting the run!");
    }
    EXPECT_EQ(backup->Backups, 1);
    // The base instrument's status text is "Not Connected": the backup is left.
    EXPECT_EQ(backup->Deletes, 0);
    EXPECT_FALSE(stored->GetConnected());
    EXPECT_FALSE(stored->GetIsReserved());
    EXPECT_EQ(run->GetState(), rsNotStarted);
    EXPECT_EQ(run->GetTechnician(), "System Admin");
    EXPECT_EQ(run->GetInstrumentId(), "ID-0042");

    // The self test: with the instrument reserved, connected and its objects write-locked, then given back.
    ASSERT_TRUE(Eventually([&] { return !Store.Mgr->GetIsQueryBusy(); }));
    int selfTests = 0;
    bool connectedDuringTest = false;
    run->SetOnExecuteSelftest([&](DeviceModel::intZDInstrument::IEMRun* r) {
        ++selfTests;
        connectedDuringTest = r->GetInstrument() && r->GetInstrument()->GetConnected();
    });
    int offMain = 0;
    std::thread([&] { offMain = TnTest::ErrorNoOf([&] { run->StartSelftest("ID-0042", "Line 42", "COM5", lineA.get()); }); }).join();
    EXPECT_EQ(offMain, 9049);
    EXPECT_TRUE(run->StartSelftest("ID-0042", "Line 42", "COM5", lineA.get()));
    EXPECT_EQ(selfTests, 1);
    EXPECT_TRUE(connectedDuringTest);
    EXPECT_FALSE(run->GetInstrument()->GetConnected());
    EXPECT_FALSE(run->GetInstrumentLocked());
    EXPECT_TRUE(Eventually([&] { return !theirs->GetLockState().Contains(lsOtherWrite); }));
}

// ---- Choosing the run's instrument with a finder

// The user-interface finder, as a test: answers as told and records what it was shown.
class TTestFinder : public TInstrumentFinder {
    TN_CLASS(TTestFinder, TInstrumentFinder)
public:
    bool Answer = false;
    std::string AnswerId, AnswerPort;
    Intf<IEMInstrumentSubClass> AnswerSubClass;
    std::vector<std::string> Shown;
    bool Execute() override {
        auto name = [](IEMInstrumentSubClass* s) {
            return s ? Rtl::As<IEMNamedObject>(Intf<IInterface>(s))->GetName() : std::string("-");
        };
        Shown.push_back(FDefaultName + "|" + FDefaultId + "|" + FDefaultIOPortName + "|" + name(FDefaultSubClass.get()) +
                        "|" + FDetectedId + "|" + name(FDetectedSubClass.get()) + "|" +
                        std::to_string(FSubClasses.size()));
        FFoundId = AnswerId;
        FFoundIOPortName = AnswerPort;
        FFoundSubClass = AnswerSubClass;
        return Answer;
    }
};

TEST_F(InstrumentEntityStore, TheFinderChoosesTheInstrumentWhenDetectionDoesNotSettleIt) {
    using DeviceModel::intZDInstrument::ERun;
    std::vector<std::string> script;
    for (int i = 0; i < 12; ++i) {
        script.push_back("expect:49");
        script.push_back("send:" + Hex("ID-0042:A"));
    }
    script.push_back("hold");
    LinePeerTesting::TLinePeer peer("pty", script);
    ModelPort::SetComPortDevicePath("COM5", peer.FirstLine());
    Manager->AddDetector(Rtl::Supports<IEMInstrumentDetector>(
                             Model()->CreateObject(&TLineDetector::StaticClass(), nullptr, std::string()))
                             .get());
    auto subClass = [&](const char* name) {
        return Rtl::Supports<IEMInstrumentSubClass>(Manager->GetInstrumentSubClasses()->ByObjectName(name));
    };
    Intf<IEMInstrumentSubClass> lineA = subClass("TnLineA"), lineB = subClass("TnLineB");
    Intf<IEMInstrument> instrument = Make(&TLineInstrument::StaticClass(), "Line 42", "ID-0042");
    instrument->SetIOPortName("COM5");
    instrument->SetSubClass(lineA.get());
    Instruments->AddEntry(instrument.get(), "");
    {
        Intf<IInstrumentQueryTool> query = Rtl::Supports<IInstrumentQueryTool>(Store.Mgr->GetQueryTool("InstrumentQueryTool"));
        ASSERT_TRUE(Eventually([&] {
            Intf<IQueryResults> found = query->ExecuteInstrumentIDQuery("ID-0042");
            return found && found->GetCount() == 1;
        }));
    }
    ASSERT_TRUE(Eventually([&] { return !Store.Mgr->GetIsQueryBusy(); }));
    auto run = Intf<TFamilyRun>(dynamic_cast<TFamilyRun*>(
        Model()->CreateObject(&TFamilyRun::StaticClass(), nullptr, std::string())->GetObject()));
    Rtl::As<IEMRoot>(run->GetProtocol())->ApplyDefault();
    run->SetRunPersistenceMgr(Store.Mgr.get());
    const std::int32_t channels = Rtl::As<DeviceModel::intZDInstrument::IEMRunProtocol>(run->GetProtocol())->GetChannelCount();
    lineA->SetChannels(channels);
    lineB->SetChannels(channels);
    auto search = [&](const std::string& id, const std::string& port, IEMInstrumentSubClass* sub) {
        return run->SearchForInstrument(id, "Named " + id, port, sub);
    };

    // Nothing to validate and no known instrument: the finder is needed.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { search("", "", nullptr); }), 9043);
    Intf<TTestFinder> finder(Rtl::New<TTestFinder>());
    run->SetInstrumentFinder(finder.get());
    // Cancelled: no instrument and no error; it was shown empty defaults and the sub-classes of the protocol's
    // channel count.
    EXPECT_FALSE(search("", "", nullptr));
    EXPECT_FALSE(run->GetInstrument());
    ASSERT_EQ(finder->Shown.size(), 1u);
    EXPECT_EQ(finder->Shown[0], "Named |||-||-|2");
    // What it found is validated on the port and accepted.
    finder->Answer = true;
    finder->AnswerId = "ID-0042";
    finder->AnswerPort = "COM5";
    finder->AnswerSubClass = lineA;
    EXPECT_TRUE(search("", "COM9", nullptr));
    ASSERT_TRUE(run->GetInstrument());
    EXPECT_EQ(run->GetInstrument()->GetId(), "ID-0042");
    EXPECT_EQ(run->GetInstrument()->GetIOPortName(), "COM5");
    EXPECT_EQ(finder->Shown.back(), "Named ||COM9|-||-|2");
    run->SetInstrument(nullptr);

    // Another id answers on the port: the finder is shown what was detected; cancelling leaves no instrument.
    finder->Answer = false;
    EXPECT_FALSE(search("ID-0099", "COM5", lineA.get()));
    EXPECT_EQ(finder->Shown.back(), "Named ID-0099|ID-0099|COM5|TnLineA|ID-0042|TnLineA|2");
    EXPECT_FALSE(run->GetInstrument());
    // The finder settles on something it cannot name.
    finder->Answer = true;
    finder->AnswerId = "";
    EXPECT_EQ(TnTest::ErrorNoOf([&] { search("ID-0099", "COM5", lineA.get()); }), 9044);
    finder->AnswerId = "ID-0042";
    finder->AnswerPort = "";
    EXPECT_EQ(TnTest::ErrorNoOf([&] { search("ID-0099", "COM5", lineA.get()); }), 9045);
    EXPECT_FALSE(run->GetInstrument());

    // Detected with another sub-class than the one asked for.
    try {
        search("ID-0042", "COM5", lineB.get());
        ADD_FAILURE() << "no exception";
    } catch (const ERun& e) {
        EXPECT_EQ(e.ErrorNo(), 9055u);
        EXPECT_EQ(e.UserMessage(), "An error occurred while searching for a run instrument!");
    }
    // The program list names a sub-class of another channel count than the one detected.
    Intf<IEMRoot> lineC = Model()->CreateObject(&TEMInstrumentSubClass::StaticClass(), nullptr, "TnLineC");
    Rtl::As<IEMInstrumentSubClass>(lineC)->SetChannels(channels + 5);
    auto programs = Rtl::As<DeviceModel::intZDInstrument::IEMRunProgramList>(run->GetProtocol()->GetPrograms());
    programs->SetInstrumentSubClass(Rtl::As<IEMInstrumentSubClass>(lineC).get());
    EXPECT_EQ(TnTest::MessageOf<ERun>([&] { search("ID-0042", "COM5", lineA.get()); }),
              "The selected instrument is of a different type (" + std::to_string(channels) +
                  " channel) than the instrument specified in the experiment (" + std::to_string(channels + 5) +
                  " channel).");
    programs->SetInstrumentSubClass(nullptr);
    EXPECT_FALSE(run->GetInstrument());
    // The validation itself: id and channels both match.
    const DeviceModel::impZDRun::TCIValidationResult valid = run->ValidateSelectedInstrument("ID-0042", "COM5", lineA.get());
    EXPECT_TRUE(valid.Detected && valid.IdMatches && valid.ChannelsMatch && valid.IsValid);
    EXPECT_EQ(valid.DetectedId, "ID-0042");
    const DeviceModel::impZDRun::TCIValidationResult empty = run->ValidateSelectedInstrument("", "COM5", lineA.get());
    EXPECT_FALSE(empty.Detected || empty.IsValid);
}

// ---- The instrument report of a completed experiment

// The family's experiment as the store keeps it; its run is the family's run.
class TStoredExperiment : public BaseModel::TEMExperiment {
    TN_CLASS(TStoredExperiment, BaseModel::TEMExperiment)
public:
    TFamilyRun* Run() { return dynamic_cast<TFamilyRun*>(Rtl::As<IVodRoot>(GetRun())->GetObject()); }

protected:
    Intf<BaseModel::IBaseRun> InstantiateRunObject() override {
        return Rtl::As<BaseModel::IBaseRun>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&TFamilyRun::StaticClass(), AsEMRoot(), "Run"));
    }
};
const Rtl::TClassRegistrar RegisterStoredExperiment(TStoredExperiment::StaticClass());
const BaseModel::TModelClassIdsRegistrar StoredExperimentIds(
    {{"TnTestExperiment", "Experiment of the tests", "Other", &TStoredExperiment::StaticClass()}});

TEST_F(InstrumentEntityStore, AnInstrumentReportNamesTheLastExistingOtherExperiment) {
    using DeviceModel::impZDRun::TExpInstrumentReport;
    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    auto experiment = [&](const std::string& name) {
        Intf<IEMRoot> root = Model()->CreateObject("TnTestExperiment", nullptr, name);
        EXPECT_TRUE(work->AddEntry(root.get(), "made"));
        return root;
    };
    Intf<IEMRoot> older = experiment("Older"), deleted = experiment("Deleted"), source = experiment("Source");
    auto* sourceExperiment = dynamic_cast<TStoredExperiment*>(source->GetObject());
    sourceExperiment->Run()->SetInstrumentID("ID-0042");
    Intf<IEMInstrument> instrument = Make(&TLineInstrument::StaticClass(), "Line 42", "ID-0042");
    // The operation log, oldest first: the older experiment, the source, the deleted one, the source again.
    for (const Intf<IEMRoot>& e : {older, source, deleted, source})
        instrument->GetOperationLog()->Append(false)->SetExperimentObjectId(UID(e.get()));
    Instruments->AddEntry(instrument.get(), "");
    {
        Intf<IInstrumentQueryTool> query = Rtl::Supports<IInstrumentQueryTool>(Store.Mgr->GetQueryTool("InstrumentQueryTool"));
        ASSERT_TRUE(query);
        ASSERT_TRUE(Eventually([&] {
            Intf<IQueryResults> found = query->ExecuteInstrumentIDQuery("ID-0042");
            return found && found->GetCount() == 1;
        }));
    }
    ASSERT_TRUE(Eventually([&] { return !Store.Mgr->GetIsQueryBusy(); }));
    const std::string deletedUID = UID(deleted.get());
    work->DeleteObject(deleted.get());
    deleted = nullptr;
    ASSERT_FALSE(Store.Mgr->ObjectExists(deletedUID));

    auto report = Rtl::As<DeviceModel::impZDRun::IExpInstrumentReport>(sourceExperiment->Run()->CreateInstrumentReport());
    report->SetSourceExperiment(source.get());
    report->UpdateReport(Store.Mgr.get());
    ASSERT_TRUE(report->GetInstrument());
    EXPECT_EQ(report->GetInstrument()->GetId(), "ID-0042");
    ASSERT_TRUE(report->GetLastExperiment());
    EXPECT_EQ(UID(report->GetLastExperiment().get()), UID(older.get()));
    EXPECT_EQ(report->GetReportCreatedBy(), "System Admin");

    // A source whose run names no instrument.
    sourceExperiment->Run()->SetInstrumentID("");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { report->UpdateReport(Store.Mgr.get()); }), 9113);
    EXPECT_FALSE(report->GetInstrument());
    EXPECT_EQ(report->GetReportCreatedBy(), "System Admin");
}

TEST_F(InstrumentEntityStore, ARunStartsOnTheStoreRunsOnItsThreadAndIsFinished) {
    using namespace DeviceModel::intZDInstrument;
    std::vector<std::string> script;
    for (int i = 0; i < 6; ++i) {
        script.push_back("expect:49");
        script.push_back("send:" + Hex("ID-0042:A"));
    }
    script.push_back("hold");
    LinePeerTesting::TLinePeer peer("pty", script);
    ModelPort::SetComPortDevicePath("COM5", peer.FirstLine());
    Manager->AddDetector(Rtl::Supports<IEMInstrumentDetector>(
                             Model()->CreateObject(&TLineDetector::StaticClass(), nullptr, std::string()))
                             .get());
    Intf<IEMInstrumentSubClass> lineA =
        Rtl::Supports<IEMInstrumentSubClass>(Manager->GetInstrumentSubClasses()->ByObjectName("TnLineA"));
    Intf<IEMInstrument> instrument = Make(&TLineInstrument::StaticClass(), "Line 42", "ID-0042");
    instrument->SetIOPortName("COM5");
    instrument->SetSubClass(lineA.get());
    // Both logs are stored with the instrument, so that the run can lock them.
    instrument->GetOperationLog()->Append(false);
    instrument->GetErrorLog()->Log(1, 46000.0, "First");
    Instruments->AddEntry(instrument.get(), "");
    const std::string uid = UID(instrument.get());
    {
        Intf<IInstrumentQueryTool> query = Rtl::Supports<IInstrumentQueryTool>(Store.Mgr->GetQueryTool("InstrumentQueryTool"));
        ASSERT_TRUE(Eventually([&] {
            Intf<IQueryResults> found = query->ExecuteInstrumentIDQuery("ID-0042");
            return found && found->GetCount() == 1;
        }));
    }
    ASSERT_TRUE(Eventually([&] { return !Store.Mgr->GetIsQueryBusy(); }));

    // A saved experiment, write-locked as an open experiment is.
    Intf<IFolder> work = Store.Folder("Data/Work");
    Intf<IEMRoot> root = Model()->CreateObject("TnTestExperiment", nullptr, "Plate 9");
    ASSERT_TRUE(work->AddEntry(root.get(), "made"));
    Store.Mgr->LockObject(Rtl::As<IBasePersistenceCapable>(root).get(), lmWrite);
    TFamilyRun* run = dynamic_cast<TStoredExperiment*>(root->GetObject())->Run();
    Rtl::As<IEMRoot>(run->GetProtocol())->ApplyDefault();
    run->SetRunPersistenceMgr(Store.Mgr.get());
    Intf<TTestAutoBackup> backup(Rtl::New<TTestAutoBackup>());
    run->SetAutoBackupHandler(backup.get());
    Intf<IQblDispatcherThread> dispatcher(Rtl::New<TQblDispatcherThread>(false, "RunEvents"));
    run->SetRunDispatcher(dispatcher.get());
    std::vector<TEMRunEventType> types;
    int finished = 0;
    std::string finishError;
    run->SetOnRunEvent([&](IEMRun* r, TEMRunEventType type, TEMRunEventData&) {
        types.push_back(type);
        if (type != retAbort && type != retComplete && type != retError) return;
        ++finished;
        try {
            r->Finish();
        } catch (const std::exception& e) {
            finishError = Rtl::ExceptionMessage(e);
        }
    });

    ASSERT_TRUE(Eventually([&] { return !Store.Mgr->GetIsQueryBusy(); }));
    run->Execute("ID-0042", "Line 42", "COM5", lineA.get());
    // The controller-driven instrument leaves the run's work to the family: here the family's run thread.
    Intf<IEMInstrument> running = run->GetInstrument();
    ASSERT_TRUE(running);
    EXPECT_TRUE(running->GetConnected());
    EXPECT_TRUE(running->GetIsReserved());
    EXPECT_TRUE(run->GetInstrumentLocked());
    EXPECT_EQ(backup->Backups, 1);
    auto* thread = Rtl::New<TFamilyRunThread>(true, nullptr);
    thread->SetRun(run);
    thread->SetDispatcher(dispatcher.get());
    run->SetRunThread(thread);
    thread->Resume();
    run->WaitForRunThreadStart(5000);
    EXPECT_TRUE(Eventually([&] { return finished > 0; }));
    EXPECT_EQ(finishError, "");
    EXPECT_EQ(types, (std::vector<TEMRunEventType>{retStart, retAcquisition, retSampleAcquisition, retComplete}));
    EXPECT_EQ(run->GetState(), rsCompleted);
    // Finished: the instrument is disconnected, released, unlocked and no longer the run's.
    EXPECT_FALSE(run->GetInstrument());
    EXPECT_FALSE(running->GetConnected());
    EXPECT_FALSE(running->GetIsReserved());
    EXPECT_FALSE(run->GetInstrumentLocked());
    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<IEMPersistent> theirs = Rtl::Supports<IEMPersistent>(other->LoadObject(uid, -1));
    ASSERT_TRUE(theirs);
    EXPECT_FALSE(theirs->GetLockState().Contains(lsOtherWrite));
    // The completed run was saved with its experiment.
    Intf<IEMRoot> stored = Rtl::As<IEMRoot>(other->LoadObject(Rtl::As<IEMPersistent>(root)->GetUID(), -1));
    ASSERT_TRUE(stored);
    EXPECT_EQ(dynamic_cast<TStoredExperiment*>(stored->GetObject())->Run()->GetState(), rsCompleted);
    run->SetRunThread(nullptr);
    dispatcher->Terminate();
    dispatcher->WaitFor();
    Store.Mgr->UnlockObject(Rtl::As<IBasePersistenceCapable>(root).get());
}

} // namespace InstrumentStoreTests
