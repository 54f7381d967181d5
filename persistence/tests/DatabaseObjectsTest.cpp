// Saving, loading, deleting and locking stored objects through the database adapter on a Vantor4 daemon in this
// process: two adapters (two sessions) on one store; small stored objects of the test's own behind the
// persistence interfaces.

#include "persistence/impQuery.h"
#include "persistence/impVantor2Database.h"

#include "persistence/client/qdData.h"
#include "persistence/client/qdObjects.h"
#include "persistence/client/qdTag.h"
#include "persistence/intZDSecurity.h"
#include "persistence/uPersStateMachine.h"
#include "persistence/uZDXML.h"

#include "foundation/base/objects/VodRoot30.h"
#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "objectserver/testsupport/RunningDaemon.h"
#include "objectserver/testsupport/StoreTestSupport.h"
#include "platform/core/MainLoop.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <thread>
#include "platform/rtl/Variant.h"

namespace DatabaseObjectsTests {
using namespace BaseStore;
using namespace BaseRuntime;
using Rtl::Intf;

// Both adapters use this one server account. They differ by the names given to Login, Ann and Bob,
// which the tests look for in revisions, lock errors and the user list.
const char* const User = "lab";
const char* const Password = "correct horse";

// A stored object of the test: an id, a name, a text and a number, written as object data.
class TStoredObject : public TVodRoot, public IPersistenceCapable, public IBasePCImpl {
    TN_CLASS(TStoredObject, TVodRoot, IPersistenceCapable, IBasePersistenceCapable, IBasePCImpl)
    TN_FORWARD_IINTERFACE(TVodRoot)
public:
    // A new object gets an id of its own. Tests that need a second copy of a stored object
    // overwrite it with the first one's id.
    std::string Id = uZDSystem::CreateGUID();
    std::string Name = "object";
    std::string Text;
    // The number is kept as text so that a value that is no number, such as "12x", can be written
    // and then cause a conversion error on loading.
    std::string Number = "0";
    // Nothing in this class sets the flag after a save, so tests set it by hand once the object is
    // stored; the next save is then an update instead of a creation.
    bool Persistent = false;
    bool ReadOnly = false;
    TPersistentState* State = StateFactory()->Clean;
    // The revision lives in this object. The adapter hands it over through SetPersistenceInfo, and
    // the counted reference keeps it alive.
    Intf<IPersistenceInfo> Info;

    std::string GetClassId() override { return std::string(ClassName()); }
    // The names written here are the ones LoadFromStream reads. "Text" is also the property that
    // the AdapterQueryText tag of the query test indexes, so renaming it would leave that query
    // without hits.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        w->WriteString(Id, "ObjectId");
        w->WriteString(Name, "Name");
        w->WriteString(Text, "Text");
        w->WriteString(Number, "Number");
    }
    // A missing value gives the default of its read. A bad number does not stop the load: the text
    // stays in Number, an error goes to the reader's log if there is one, and the adapter decides
    // afterwards what becomes of the object.
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        Id = r->ReadString("ObjectId", "");
        Name = r->ReadString("Name", "");
        Text = r->ReadString("Text", "");
        Number = r->ReadString("Number", "0");
        // A value the object cannot take is reported to the reader's log, and the rest is read.
        if (Number.find_first_not_of("0123456789") != std::string::npos)
            if (Intf<IQblStreamErrorLog> log = r->GetErrorLog()) log->AddError("Invalid number \"" + Number + "\"");
    }
    void Assign(Rtl::TPersistent* s) override { TVodRoot::Assign(s); }
    void AssignTo(Rtl::TPersistent* d) override { TVodRoot::AssignTo(d); }
    void AssignIntf(IIntfPersistent* s) override { TVodRoot::AssignIntf(s); }
    void AssignIntfTo(Rtl::TPersistent* d) override { TVodRoot::AssignIntfTo(d); }
    Intf<IIntfPersistent> Clone(bool c) override { return TVodRoot::Clone(c); }
    bool Equals(IIntfPersistent* o) override { return TVodRoot::Equals(o); }
    bool EquivalentTo(IIntfPersistent* o) override { return TVodRoot::EquivalentTo(o); }
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* o) override { return o == this; }
    bool SameInstance(IIntfPersistent* o) override { return TVodRoot::SameInstance(o); }

    bool GetIsPersistent() override { return Persistent; }
    std::string GetName() override { return Name; }
    std::string GetObjClass() override { return std::string(ClassName()); }
    std::string GetObjectId() override { return Id; }
    std::string GetOwnerId() override { return ""; }
    Intf<IPersistenceMgr> GetPersistenceMgr() override { return nullptr; }
    // The answer is -1 when there is no info or when it is of another kind. SetRevision does
    // nothing, so a revision changes through the info object alone.
    std::int64_t GetRevision() override {
        Intf<IVantor2PersistenceInfo> info = Rtl::Supports<IVantor2PersistenceInfo>(Info);
        return info ? info->GetRevision() : -1;
    }
    void Clear(bool, bool) override {}
    void ClearModified() override {}
    void ClearPersistent() override {}
    bool GetIsDeleted() override { return false; }
    bool GetIsManaged() override { return false; }
    // Being new follows from Persistent, while GetPTState answers from State. The two are
    // independent here, and a test that wants a new object in both senses has to set State as
    // well.
    bool GetIsNew() override { return !Persistent; }
    bool GetIsReadOnly() override { return ReadOnly; }
    TPersistentState* GetPTState() override { return State; }
    void SetIsReadOnly(bool value) override { ReadOnly = value; }
    // The state is simply stored; no transition is refused or followed by an action.
    void Transition(TPersistentState* s) override { State = s; }
    Intf<IPersistenceInfo> GetPersistenceInfo() override { return Info; }
    void SetName(const std::string& v) override { Name = v; }
    void SetObjClass(const std::string&) override {}
    void SetObjectId(const std::string& v) override { Id = v; }
    void SetOwnerId(const std::string&) override {}
    void SetPersistenceInfo(IPersistenceInfo* v) override { Info = v; }
    void SetPersistenceMgr(IPersistenceMgr*) override {}
    void SetRevision(std::int64_t) override {}
};

// A stored object that keeps its revision history.
class THistoricalObject : public TStoredObject, public IHistoricalInfo {
    TN_CLASS(THistoricalObject, TStoredObject, IHistoricalInfo)
    TN_FORWARD_IINTERFACE(TStoredObject)
public:
    struct TRevision {
        std::string User, Reason;
        std::int64_t Revision;
    };
    std::vector<TRevision> Revisions;
    // The first argument is not recorded. The others are appended in the order of the calls, so
    // Revisions[0] is the first one reported to the object.
    void AddRevision(double, const std::string& user, const std::string& reason, std::int64_t revision) override {
        Revisions.push_back({user, reason, revision});
    }
};

// This makes a fresh counted reference. If it is the first one and nothing else keeps it, the
// object is freed when it goes, so objects are put into Held as soon as they are made. The pointer
// from PC(o).get() may be used within the same expression because the temporary lives that long.
Intf<IBasePersistenceCapable> PC(TStoredObject* o) { return Intf<IBasePersistenceCapable>(static_cast<IPersistenceCapable*>(o)); }

// The objects a test made, held for the test's lifetime (they are counted: a reference keeps each alive).
std::vector<Intf<IBasePersistenceCapable>>& Held() {
    // The list is shared by the whole program, not by one test, so TearDown has to empty it.
    static std::vector<Intf<IBasePersistenceCapable>> held;
    return held;
}

// The raw pointer returned stays valid until TearDown clears Held. The object is not stored yet:
// it has just its name, its text and a new id.
template <class T = TStoredObject>
T* NewObject(const std::string& name, const std::string& text) {
    auto* o = Rtl::New<T>();
    Held().push_back(PC(o));
    o->Name = name;
    o->Text = text;
    return o;
}

// The number and message of the exception of class E a call raises.
template <class E = EDatabase>
std::string Raised(const std::function<void()>& f) {
    // The result is a text in every case, so a failed comparison shows what really happened: "(no
    // exception)" and "(other exception) ..." match none of the expected messages.
    try {
        f();
    } catch (const E& e) {
        // An error number exists in ENelkoException and its descendants alone. For those the
        // result reads like "101830 Object not found!"; for a class such as Rtl::Exception the
        // branch that calls ErrorNo is not compiled and the message stands by itself.
        if constexpr (std::is_base_of_v<ENelkoException, E>)
            return std::to_string(e.ErrorNo()) + " " + e.Message();
        else
            return e.Message();
    } catch (const std::exception& e) {
        return std::string("(other exception) ") + e.what();
    }
    return "(no exception)";
}

// Subscribers of the adapter's articles, answering as a test tells them.
struct TAnswers {
    // As long as the note is empty, the article goes back unanswered, which is how a test plays a
    // user who gives no reason.
    std::string Note;
    bool Cancel = false;
    int NeedNote = 0;
    TLoadErrorAction Action = leaReadOnly;
    int LoadErrors = 0;
    // The question is counted before it is answered, so NeedNote tells how often the adapter asked
    // even when nobody replied. A note and a cancel can both be set in the same answer.
    void OnNeedNote(IPubArticle* a) {
        ++NeedNote;
        Intf<INeedChangeLogArticle> article = Rtl::Supports<INeedChangeLogArticle>(a);
        if (!Note.empty()) article->SetChangeLog(Note);
        if (Cancel) article->SetCancelSave(true);
    }
    // The action is written into the article every time. The default leaReadOnly is therefore an
    // explicit answer of this subscriber, not what an article without subscribers would hold.
    void OnLoadError(IPubArticle* a) {
        ++LoadErrors;
        Rtl::Supports<ILoadObjectErrorArticle>(a)->SetAction(Action);
    }
};

class DatabaseObjects : public StoreTest::StoreDatabaseTest {
protected:
    // The order matters: the settings folders are redirected before the account is written, the
    // daemon runs before the adapters connect, and both are connected before a test begins. A and
    // B are two sessions on one store, so B can check what A really left on the server.
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        Server = std::make_unique<ServerTest::TRunningDaemon>(Store()->FileName(), User, Password);
        ASSERT_TRUE(Server->Running());
        const std::string location = "127.0.0.1:" + std::to_string(Server->Port());
        // The adapters find their login under the same location string, so it must be written
        // before the first Connect and spelled the same way.
        ASSERT_TRUE(impVantor2Database::WriteServerAccount(location, User, Password));
        A = Intf<TVantorDatabase>(Rtl::New<TVantorDatabase>());
        A->SetLocation(location);
        A->Connect();
        A->Login("UID-ANN", "Ann");
        B = Intf<TVantorDatabase>(Rtl::New<TVantorDatabase>());
        B->SetLocation(location);
        B->Connect();
        B->Login("UID-BOB", "Bob");
        // The creator is one function for the whole program. The previous one is kept so that
        // TearDown can put it back.
        PreviousCreator = uZDXML::ClassCreator();
        // Object data names its class as text, and this function turns that name into an object.
        // An unknown name gives nil, which the test with TNoSuchClass1 relies on.
        uZDXML::ClassCreator() = [](Rtl::TClass, const std::string& name, Rtl::TObject*) -> Intf<Rtl::IInterface> {
            if (name == "TStoredObject") return Intf<Rtl::IInterface>(static_cast<IPersistenceCapable*>(Rtl::New<TStoredObject>()));
            if (name == "THistoricalObject")
                return Intf<Rtl::IInterface>(static_cast<IPersistenceCapable*>(Rtl::New<THistoricalObject>()));
            return nullptr;
        };
        Publisher = CreatePublisher();
        // The subscriptions hold the address of the fixture's Answers, and the adapters reach the
        // publisher through a setting shared by the program; TearDown withdraws it before the
        // fixture is gone.
        Publisher->Subscribe("AUT_DATABASE", "ART_NEED_CHANGE_LOG", TArticleHandler::Bind<&TAnswers::OnNeedNote>(&Answers));
        Publisher->Subscribe("AUT_DATABASE", "ART_OBJECT_LOAD_ERROR1", TArticleHandler::Bind<&TAnswers::OnLoadError>(&Answers));
        impVantor2Database::SetPublisher(Publisher.get());
    }
    // The publisher is withdrawn first so that nothing can reach Answers any more. The adapters
    // disconnect while the daemon still runs, and the settings folders are released last, before
    // Temp is destroyed.
    void TearDown() override {
        impVantor2Database::SetPublisher(nullptr);
        Held().clear();
        uZDXML::ClassCreator() = PreviousCreator;
        // TearDown also runs after a SetUp that stopped half way, when the adapters may not have
        // been made.
        if (A) A->Disconnect();
        if (B) B->Disconnect();
        A = nullptr;
        B = nullptr;
        Server.reset();
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
        Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
    }
    // Object data written straight through the client, as another program (or a fault) may leave it.
    void Put(const std::string& id, const std::string& data) {
        // The entity goes in as it is given, with no object, class or checksum checked on the way.
        // That is the point: the tests use it for data the adapter itself would not write. A
        // failed assertion leaves Put alone, not the test that called it.
        Intf<ItcError> error;
        A->GetClient()->CreateEntity(CoqdEntity::CreateInstance(id, etIndependent, dtXML, data).get(), error);
        ASSERT_TRUE(qdUtil::Succeeded(error.get())) << error->GetMessage();
    }
    // The id and the number are set before the object is written out, so a bad number is covered
    // by a correct checksum and gets past the checksum test.
    static std::string ObjectData(const std::string& id, const std::string& number) {
        auto* o = NewObject("object", "");
        o->Id = id;
        o->Number = number;
        const std::string xml = uZDXML::ObjectToXMLString(static_cast<IPersistenceCapable*>(o), true, true, false, 0);
        // The checksum follows the XML directly, with nothing between them. It is taken over the
        // exact text, so a test that edits the XML has to compute it again, and the last '>' marks
        // where the XML ends.
        return xml + uZDSystem::HashString(xml);
    }

    TnTest::TempFolder Temp;
    std::unique_ptr<ServerTest::TRunningDaemon> Server;
    Intf<TVantorDatabase> A, B;
    TClassCreator PreviousCreator;
    Intf<IPublisher> Publisher;
    TAnswers Answers;
};

TEST_F(DatabaseObjects, SavesWithRevisionsAndLoadsTheCurrentOne) {
    auto* obj = NewObject("Run 1", "first");
    // The object is not persistent yet, so this creates the entity and needs no lock. A revision
    // of 0 or more proves that the adapter stored the server's answer in the object, which had
    // none before.
    A->SaveIndependentObject(PC(obj).get(), "", false);
    const std::int64_t r1 = obj->GetRevision();
    EXPECT_GE(r1, 0);
    EXPECT_EQ(Answers.NeedNote, 0); // no audit trail: no note asked for
    obj->Persistent = true;
    obj->Text = "second";
    // An update is made under the object's write lock.
    A->LockObject(PC(obj).get(), lmWrite);
    A->SaveIndependentObject(PC(obj).get(), "", false);
    A->UnlockObject(PC(obj).get());
    const std::int64_t r2 = obj->GetRevision();
    EXPECT_GT(r2, r1);
    // Another session reads the current state with its revision.
    Intf<IBasePersistenceCapable> loaded = B->LoadObject(obj->Id, -1);
    ASSERT_TRUE(loaded);
    // The interface does not show the test's own fields, so the object behind it is cast back to
    // its class.
    auto* copy = dynamic_cast<TStoredObject*>(loaded->GetAsObject());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Text, "second");
    EXPECT_EQ(copy->Name, "Run 1");
    EXPECT_EQ(loaded->GetRevision(), r2);
    // Saving with the old revision is refused by the server, and the object keeps what the call returned.
    copy->Persistent = true;
    // This second object has the same id but is given the first revision, as a client would hold
    // it that had read the object before the second save.
    auto* stale = NewObject("Run 1", "stale");
    stale->Id = obj->Id;
    stale->Persistent = true;
    std::string message = Raised([&] {
        stale->Info = Intf<IPersistenceInfo>(Rtl::New<TVantor2PersistenceInfo>());
        Rtl::Supports<IVantor2PersistenceInfo>(stale->Info)->SetRevision(r1);
        // The write lock is taken so that the refusal can be blamed on the old revision and not on
        // a missing lock.
        A->LockObjectById(stale->Id, lmWrite);
        A->SaveIndependentObject(PC(stale).get(), "", false);
    });
    // The save inside the lambda raises, so the unlock has to stand outside it; otherwise the
    // object would stay locked for the rest of the test.
    A->UnlockObjectById(stale->Id, lmWrite);
    EXPECT_EQ(message.rfind("100 VANTOR Error -- Unable to save entity for object \"Run 1\" - ", 0), 0u) << message;
    // The refused update answered no revision (-1): the stale one is not kept as if it were still current.
    EXPECT_EQ(stale->GetRevision(), -1);
    EXPECT_NE(obj->GetRevision(), -1);
    // Reload fills the given object in place.
    stale->Text = "changed here";
    A->ReloadObject(PC(stale).get());
    EXPECT_EQ(stale->Text, "second");
    EXPECT_EQ(stale->GetRevision(), r2);
    // Several at once, and a missing one.
    TInterfaceDynArray all = A->LoadObjects({obj->Id, obj->Id});
    EXPECT_EQ(all.size(), 2u);
    // The first 24 characters are the number, a blank and "Object not found!". Whatever details
    // follow are not fixed by the test.
    EXPECT_EQ(Raised<EObjectNotFound>([&] { A->LoadObject("0123456789ABCDEF0123456789ABCDEF", -1); }).substr(0, 24),
              "101830 Object not found!");
    EXPECT_EQ(Raised([&] { A->LoadObject("", -1); }), "101831 Called LoadObjectPrim with aObject = NIL and aId = \"\".");
    EXPECT_EQ(Raised([&] { A->SaveObject(nullptr, "", false); }), "101823 Passed unassigned object to SaveObject method!");
}

TEST_F(DatabaseObjects, DependentObjectsGroupsAndDeletesById) {
    auto* one = NewObject("one", "1");
    // SaveObject makes a dependent entity where SaveIndependentObject makes an independent one.
    // The objects look alike through the persistence interfaces, so the type is read from the
    // entity itself through the client.
    A->SaveObject(PC(one).get(), "", false);
    Intf<IqdEntity> entity;
    Intf<ItcError> error;
    A->GetClient()->ReadEntity(one->Id, entity, error);
    ASSERT_TRUE(qdUtil::Succeeded(error.get()));
    EXPECT_EQ(entity->GetEntityType(), etDependent);
    auto* two = NewObject("two", "2");
    auto* three = NewObject("three", "3");
    A->SaveObjects({Intf<Rtl::IInterface>(PC(two).get()), Intf<Rtl::IInterface>(PC(three).get())});
    EXPECT_TRUE(A->ObjectExists(two->Id));
    EXPECT_TRUE(A->ObjectExists(three->Id));
    // Deletes take an exclusive lock on the server first.
    A->LockObjectById(one->Id, lmExclusive);
    A->DeleteObject(one->Id);
    A->DeleteObject(std::string()); // nothing
    EXPECT_FALSE(A->ObjectExists(one->Id));
    two->Persistent = three->Persistent = true;
    TInterfaceDynArray both{Intf<Rtl::IInterface>(PC(two).get()), Intf<Rtl::IInterface>(PC(three).get())};
    A->LockObjects(both, lmExclusive);
    A->DeleteObjects(both);
    // The entities are gone by now, yet the unlock must pass without an exception, so callers can
    // pair lock and unlock around a delete.
    A->UnlockObjects(both);
    EXPECT_FALSE(A->ObjectExists(two->Id));
    EXPECT_FALSE(A->ObjectExists(three->Id));
    // A disconnected adapter refuses every operation with the operation's name.
    A->Disconnect();
    // The name in the message is that of the method called, which shows that the check stands at
    // the entry of each operation and not somewhere below it.
    EXPECT_EQ(Raised([&] { A->LoadObject(one->Id, -1); }),
              "101802 Attempted to call method LoadObject while the Database was disconnected!");
    EXPECT_EQ(Raised([&] { A->Query("<x/>", false, false); }),
              "101802 Attempted to call method Query while the Database was disconnected!");
}

TEST_F(DatabaseObjects, ChecksumAndDataFormatFailures) {
    const std::string good = ObjectData("11111111111111111111111111111111", "1");
    // Cutting behind the last '>' takes the checksum off and leaves the plain XML.
    const std::string xml = good.substr(0, good.rfind('>') + 1);
    // Valid XML with a false checksum and text without markup are both reported as a checksum
    // failure. The third entity is made the same way but left intact, and it loads, so the
    // failures do not come from how the test builds its data.
    Put("11111111111111111111111111111111", xml + "12345");
    Put("22222222222222222222222222222222", "no markup at all");
    Put("33333333333333333333333333333333", ObjectData("33333333333333333333333333333333", "3"));
    for (const char* id : {"11111111111111111111111111111111", "22222222222222222222222222222222"}) {
        try {
            A->LoadObject(id, -1);
            ADD_FAILURE() << "no exception for " << id;
        } catch (const EDatabase& e) {
            EXPECT_EQ(e.ErrorNo(), 101817) << id;
            EXPECT_EQ(e.Message().substr(0, 17), "Checksum failure!") << e.Message();
            EXPECT_EQ(e.UserMessage(),
                      "The object's data does not match its checksum. It has been corrupted and cannot be opened.");
        }
    }
    EXPECT_TRUE(A->LoadObject("33333333333333333333333333333333", -1));
    // A class nobody can make: the class's own exception, told where it came from.
    std::string unknown = ObjectData("66666666666666666666666666666666", "6");
    unknown = unknown.substr(0, unknown.rfind('>') + 1);
    // The first occurrence of the class name is replaced. The checksum is then computed again,
    // because otherwise the load would stop at the checksum and never come to the missing class.
    unknown.replace(unknown.find("TStoredObject"), 13, "TNoSuchClass1");
    Put("66666666666666666666666666666666", unknown + uZDSystem::HashString(unknown));
    // The exception is caught by a wider class than EDatabase, since the one raised for the class
    // is kept; the adapter adds the place where it happened to the message.
    const std::string message = Raised<Rtl::Exception>([&] { A->LoadObject("66666666666666666666666666666666", -1); });
    EXPECT_NE(message.find("Error occurred in TVantor2Database.LoadObjectPrim"), std::string::npos) << message;
    // Data that is not XML.
    Intf<ItcError> error;
    // The entity is marked dtText, so it is refused for its format with 101832, unlike the entity
    // above that was marked XML but held no markup and failed on its checksum.
    A->GetClient()->CreateEntity(
        CoqdEntity::CreateInstance("44444444444444444444444444444444", etIndependent, dtText, "plain").get(), error);
    EXPECT_EQ(Raised<EBadData>([&] { A->LoadObject("44444444444444444444444444444444", -1); }).substr(0, 64),
              "101832 Unable to read data for Object. The data format was not X");
}

TEST_F(DatabaseObjects, ConversionErrorsPublishTheLoadErrorArticle) {
    // "12x" passes the checksum and is read, then LoadFromStream finds the 'x' and logs one error.
    // One load with errors publishes one article, whose answer decides between a read-only object,
    // an ordinary one and an abort.
    Put("55555555555555555555555555555555", ObjectData("55555555555555555555555555555555", "12x"));
    // Nobody answers otherwise: the object comes back read-only.
    auto loaded = A->LoadObject("55555555555555555555555555555555", -1);
    EXPECT_EQ(Answers.LoadErrors, 1);
    EXPECT_TRUE(Rtl::Supports<IPersistenceCapable>(loaded)->GetIsReadOnly());
    Answers.Action = leaNoAction;
    loaded = A->LoadObject("55555555555555555555555555555555", -1);
    EXPECT_FALSE(Rtl::Supports<IPersistenceCapable>(loaded)->GetIsReadOnly());
    Answers.Action = leaCancel;
    EXPECT_NE(Raised<Rtl::EAbort>([&] { A->LoadObject("55555555555555555555555555555555", -1); }), "(no exception)");
    // Three loads, three articles: an earlier answer is not remembered for the same object.
    EXPECT_EQ(Answers.LoadErrors, 3);
}

TEST_F(DatabaseObjects, AuditTrailWithChangeNotesAndArchivedRevisions) {
    // The audit trail is switched on per adapter, so B needs it too before it reads the history
    // and the archived revision.
    A->SetAuditTrailEnabled(true);
    B->SetAuditTrailEnabled(true);
    auto* obj = NewObject<THistoricalObject>("Run 2", "v1");
    // No note and nobody gives one.
    EXPECT_EQ(Raised([&] { A->SaveIndependentObject(PC(obj).get(), "", false); }),
              "101824 Cannot save historical object with no change log entry.");
    EXPECT_EQ(Answers.NeedNote, 1);
    // The subscriber gives one.
    Answers.Note = "created for the test";
    A->SaveIndependentObject(PC(obj).get(), "", false);
    const std::int64_t r1 = obj->GetRevision();
    // The revision is added to the object that was saved, with no reload; the user recorded is the
    // id given to Login, not the name "Ann".
    ASSERT_EQ(obj->Revisions.size(), 1u);
    EXPECT_EQ(obj->Revisions[0].Reason, "created for the test");
    EXPECT_EQ(obj->Revisions[0].User, "UID-ANN");
    EXPECT_EQ(obj->Revisions[0].Revision, r1);
    // A given note needs no article unless asked for.
    obj->Persistent = true;
    obj->Text = "v2";
    A->LockObject(PC(obj).get(), lmWrite);
    // With a note given and false as the last argument the subscriber is not asked, so the count
    // stays at 2.
    A->SaveIndependentObject(PC(obj).get(), "second take", false);
    EXPECT_EQ(Answers.NeedNote, 2);
    const std::int64_t r2 = obj->GetRevision();
    EXPECT_GT(r2, r1);
    // A cancel writes nothing.
    Answers.Cancel = true;
    obj->Text = "v3";
    // The last argument is true here, so the article is published although a note was given, and
    // that lets the subscriber cancel.
    EXPECT_EQ(Raised<ESaveCancelled>([&] { A->SaveIndependentObject(PC(obj).get(), "x", true); }),
              "101826 User cancelled the save operation.");
    EXPECT_EQ(obj->GetRevision(), r2);
    A->UnlockObject(PC(obj).get());
    // The archive holds the first revision; the current one carries the notes of both.
    auto old = B->LoadObject(obj->Id, r1);
    EXPECT_EQ(dynamic_cast<TStoredObject*>(old->GetAsObject())->Text, "v1");
    auto current = B->LoadObject(obj->Id, -1);
    auto* history = dynamic_cast<THistoricalObject*>(current->GetAsObject());
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->Text, "v2");
    // The history comes oldest first and holds two entries: the cancelled "v3" left no trace.
    ASSERT_EQ(history->Revisions.size(), 2u);
    EXPECT_EQ(history->Revisions[0].Reason, "created for the test");
    EXPECT_EQ(history->Revisions[1].Reason, "second take");
    EXPECT_EQ(history->Revisions[1].User, "UID-ANN");
    EXPECT_EQ(history->Revisions[1].Revision, r2);
}

TEST_F(DatabaseObjects, AnEmptyArchivedNoteIsReportedAndKeptAsAnErrorRevision) {
    A->SetAuditTrailEnabled(true);
    // Written by another program with an empty note.
    auto* obj = NewObject<THistoricalObject>("Run 3", "v1");
    const std::string xml = uZDXML::ObjectToXMLString(static_cast<IPersistenceCapable*>(obj), true, true, false, 0);
    auto entity = CoqdEntity::CreateInstance(obj->Id, etIndependent, CoqdData::CreateInstance(dtXML, xml + uZDSystem::HashString(xml)).get(), -1);
    // The adapter itself refuses to save without a note, so the entity and its empty note are
    // written through the client's archive. The checksum is right, which leaves the note as the
    // one thing amiss.
    TqdArchiveResult archived = A->GetClient()->GetArchive()->Archive_CreateEntity(entity.get(), CoqdData::CreateInstance(dtText, "").get());
    ASSERT_TRUE(qdUtil::Succeeded(archived.Error.get())) << archived.Error->GetMessage();
    // The capture has to begin before the load, since the error is reported while the history is
    // being read.
    TnTest::TTraceCapture trace;
    auto loaded = A->LoadObject(obj->Id, -1);
    auto* history = dynamic_cast<THistoricalObject*>(loaded->GetAsObject());
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->Revisions.size(), 1u);
    // The load succeeds in spite of the empty note. In its place stands an entry with user "Error"
    // and revision -1, so the history keeps its length and shows where something is missing.
    EXPECT_EQ(history->Revisions[0].User, "Error");
    EXPECT_EQ(history->Revisions[0].Reason, "Archive log entry was empty!!");
    EXPECT_EQ(history->Revisions[0].Revision, -1);
    EXPECT_TRUE(trace.Has("Error 1368: Archive log entry was empty!!"));
}

TEST_F(DatabaseObjects, LockCountingModesDeletesAndGroupLocks) {
    auto* obj = NewObject("Locked", "x");
    A->SaveIndependentObject(PC(obj).get(), "", false);
    obj->Persistent = true;
    A->LockObject(PC(obj).get(), lmWrite);
    A->LockObject(PC(obj).get(), lmWrite);
    // The info stays connected to the object: the later checks read the same reference and see the
    // count go down to 0 without fetching it again.
    Intf<ILockInfo> info = A->GetLockInfo(PC(obj).get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetLockCount(), 2);
    // The state is asked through B, whose answer does not depend on A's own counting.
    EXPECT_EQ(B->LockState(obj->Id), TLockModeSet{lmWrite});
    // A second lock in the same mode raises the count from 1 to 2, but another mode is refused
    // while a lock is held, even a weaker one.
    EXPECT_EQ(Raised([&] { A->LockObject(PC(obj).get(), lmRead); }),
              "101815 Internal error: Attempted to lock object \"Locked\" in lmRead mode, but the object was already "
              "locked in lmWrite mode!");
    A->UnlockObject(PC(obj).get());
    EXPECT_EQ(B->LockState(obj->Id), TLockModeSet{lmWrite}); // still held: one unlock left
    A->UnlockObject(PC(obj).get());
    EXPECT_EQ(B->LockState(obj->Id), TLockModeSet{});
    EXPECT_EQ(info->GetLockCount(), 0);
    // TLockInfo raises an error for a negative count, so the adapter has to stop at 0 by itself
    // when there is nothing to unlock.
    A->UnlockObject(PC(obj).get()); // nothing held: the count stays at 0
    EXPECT_EQ(info->GetLockCount(), 0);

    // Deleting a locked object (the server deletes under an exclusive lock): the unlock afterwards makes no
    // server call (which would fail now).
    A->LockObject(PC(obj).get(), lmExclusive);
    A->DeleteObject(PC(obj).get());
    A->UnlockObject(PC(obj).get());
    EXPECT_EQ(info->GetLockCount(), 0);
    EXPECT_EQ(Raised<EObjectNotFound>([&] { A->LoadObject(obj->Id, -1); }).substr(0, 6), "101830");

    // Three objects, the third locked by Bob: the first two are unlocked again and the error names Bob.
    TStoredObject* objs[3];
    TInterfaceDynArray list;
    for (int i = 0; i < 3; ++i) {
        objs[i] = NewObject("G" + std::to_string(i), "g");
        A->SaveIndependentObject(PC(objs[i]).get(), "", false);
        objs[i]->Persistent = true;
        list.emplace_back(PC(objs[i]).get());
    }
    // Bob gets an object of his own with the same id, as in a second program. The reload gives it
    // the stored state and revision before it is locked.
    auto* bobs = NewObject("G2", "g");
    bobs->Id = objs[2]->Id;
    bobs->Persistent = true;
    B->ReloadObject(PC(bobs).get());
    B->LockObject(PC(bobs).get(), lmWrite);
    const std::string message = Raised<ELockError>([&] { A->LockObjects(list, lmWrite); });
    // The name comes from Bob's Login, so the message tells the user whom to ask and not just that
    // the lock failed.
    EXPECT_NE(message.find("Entity is locked by Bob"), std::string::npos) << message;
    EXPECT_EQ(B->LockState(objs[0]->Id), TLockModeSet{});
    EXPECT_EQ(B->LockState(objs[1]->Id), TLockModeSet{});
    EXPECT_EQ(A->GetLockInfo(PC(objs[0]).get())->GetLockCount(), 0);
    // The lock info of A's copy of the third object knows Bob's lock and his name.
    Intf<ILockInfo> third = A->GetLockInfo(PC(objs[2]).get());
    EXPECT_EQ(third->GetAllLocks(), TLockModeSet{lmWrite});
    EXPECT_EQ(third->GetUsername(), "Bob");
    B->UnlockObject(PC(bobs).get());
    // After Bob's unlock the same list can be locked in another mode. A count left over from the
    // failed attempt in lmWrite would make this call fail with the error for mixed modes.
    A->LockObjects(list, lmRead);
    A->UnlockObjects(list);
    EXPECT_EQ(B->LockState(objs[0]->Id), TLockModeSet{});
    // Objects without a stored copy have no lock info; nil and foreign objects are refused.
    auto* fresh = NewObject("new", "n");
    // The state New is what marks the object as having no stored copy. The default state of a test
    // object is Clean, so it has to be set.
    fresh->State = StateFactory()->New;
    EXPECT_FALSE(A->GetLockInfo(PC(fresh).get()));
    EXPECT_EQ(Raised([&] { A->GetLockInfo(nullptr); }), "101811 Called GetLockInfo with aObject = NIL!");
    EXPECT_EQ(Raised([&] { A->LockObject(nullptr, lmRead); }), "101816 Passed a nil object to TVantorDatabase.LockObjectEx.");
    EXPECT_EQ(Raised([&] { A->UnlockObject(nullptr); }), "101827 Passed a nil object to TVantorDatabase.UnlockObjectEx");
}

// What the manager would do with server notifications: record them, and keep a cache of objects.
struct TNotificationRecorder {
    // One entry is kept for each call, in order of arrival, so a notification reported twice shows
    // up as a count of 2. There is no lock around the list, so the handlers have to run on the
    // thread that reads it, which is the one pumping the main loop.
    struct TEvent {
        TServerNotificationType Type;
        TNotificationObjectType ObjectType;
        std::string Id;
    };
    std::vector<TEvent> Events;
    std::map<std::string, Intf<IBasePersistenceCapable>> Cache;
    void OnNotification(TServerNotificationType type, TNotificationObjectType objectType, const std::string& id) {
        Events.push_back({type, objectType, id});
    }
    // The adapter asks here for the object that a notification is about. Nil for an unknown id
    // means that there is no copy whose lock info could be brought up to date.
    Intf<IBasePersistenceCapable> OnGetCached(const std::string& id) {
        auto it = Cache.find(id);
        return it == Cache.end() ? Intf<IBasePersistenceCapable>() : it->second;
    }
    int Count(TServerNotificationType type, const std::string& id) const {
        int n = 0;
        // The comparison binds tighter than the addition, so each event adds 1 when both type and
        // id fit and 0 otherwise.
        for (const auto& e : Events) n += e.Type == type && e.Id == id;
        return n;
    }
};

TEST_F(DatabaseObjects, OtherSessionsChangesAndLocksReachTheListener) {
    TNotificationRecorder recorder;
    A->SetOnServerNotification(TServerNotificationEvent::Bind<&TNotificationRecorder::OnNotification>(&recorder));
    A->SetOnGetCachedObject(TGetCachedObjectEvent::Bind<&TNotificationRecorder::OnGetCached>(&recorder));
    // The short interval keeps the waits below brief; they still allow 10000 for a busy machine.
    A->GetClient()->SetNotificationInterval(20);
    // A's own object and Bob's.
    auto* own = NewObject("mine", "a");
    A->SaveIndependentObject(PC(own).get(), "", false);
    auto* theirs = NewObject("theirs", "b");
    B->SaveIndependentObject(PC(theirs).get(), "", false);
    theirs->Persistent = true;
    // The test must run the main loop while it waits, or the notifications would never be
    // delivered to the recorder.
    ASSERT_TRUE(Core::pumpUntil([&] { return recorder.Count(snNewObject, theirs->Id) > 0; }, 10000));
    // A caches its copy of Bob's object; Bob locks it.
    Intf<IBasePersistenceCapable> copy = A->LoadObject(theirs->Id, -1);
    recorder.Cache[theirs->Id] = copy;
    // The copy starts with no locks, so the lock seen further down can come from Bob alone.
    // Loading and caching it before he locks is what lets the notification find it.
    EXPECT_EQ(intZDPersistence::LockInfoToLockStateSet(A->GetLockInfo(copy.get()).get()), TLockStateSet{});
    B->LockObject(PC(theirs).get(), lmWrite);
    ASSERT_TRUE(Core::pumpUntil([&] { return recorder.Count(snObjectLocked, theirs->Id) > 0; }, 10000));
    // The cached copy shows Bob's lock without asking the server.
    EXPECT_EQ(intZDPersistence::LockInfoToLockStateSet(A->GetLockInfo(copy.get()).get()), TLockStateSet{lsOtherWrite});
    B->UnlockObject(PC(theirs).get());
    ASSERT_TRUE(Core::pumpUntil([&] { return recorder.Count(snObjectUnlocked, theirs->Id) > 0; }, 10000));
    EXPECT_EQ(intZDPersistence::LockInfoToLockStateSet(A->GetLockInfo(copy.get()).get()), TLockStateSet{});
    // Once each, as a plain object; A's own save was not reported back to it.
    EXPECT_EQ(recorder.Count(snNewObject, theirs->Id), 1);
    EXPECT_EQ(recorder.Count(snNewObject, own->Id), 0);
    for (const auto& e : recorder.Events) {
        if (e.Id == theirs->Id) {
            EXPECT_EQ(e.ObjectType, noObject);
        }
    }
    // A client notification carries its text as the id.
    Intf<ItcError> error;
    B->GetClient()->BroadcastClientNotification("hello", error);
    ASSERT_TRUE(Core::pumpUntil([&] { return recorder.Count(snClientNotification, "hello") > 0; }, 10000));
}

TEST(DatabaseLockInfo, CountsNamesAndOthersLocks) {
    // The lock info is tested by itself, without a database: the source of the name and the
    // others' locks, which an adapter would supply, are played by the test.
    Intf<TLockInfo> info(Rtl::New<TLockInfo>());
    int asked = 0;
    std::string answer;
    // The function is called when a name is wanted, not when it is set. It refers to the test's
    // local variables, so the answer can be changed between two calls.
    info->SetUserNameSource([&](std::string& name) {
        ++asked;
        name = answer;
    });
    EXPECT_EQ(info->GetUsername(), "");
    answer = "Bob";
    EXPECT_EQ(info->GetUsername(), "Bob");
    EXPECT_EQ(info->GetUsername(), "Bob");
    // The first call got an empty answer and the second got "Bob"; the third was answered from
    // memory. Keeping the empty answer would hide the name for good once it became known.
    EXPECT_EQ(asked, 2); // an empty answer is asked again, a name is kept
    info->Update(TLockModeSet{lmRead});
    EXPECT_EQ(info->GetAllLocks(), TLockModeSet{lmRead});
    info->SetLockMode(lmExclusive);
    info->SetLockCount(1);
    // Update brought in the locks known from outside and the next two calls set the own lock; the
    // result joins both.
    EXPECT_EQ(info->GetAllLocks(), (TLockModeSet{lmRead, lmExclusive}));
    EXPECT_EQ(info->GetUserId(), "");
    try {
        info->SetLockCount(-1);
        ADD_FAILURE() << "no exception";
    } catch (const ELockError& e) {
        EXPECT_EQ(e.ErrorNo(), 101835);
        EXPECT_EQ(e.Message(), "Attempted to set the internal lock count to a negative value!");
    }
    // The refused value was not stored: the count is still the 1 set before.
    EXPECT_EQ(info->GetLockCount(), 1);
}

} // namespace DatabaseObjectsTests

namespace DatabaseObjectsTests {

// A query tool of the test: version 2, one descriptor per version step, the first one's tag dropped at step 2.
class TSampleQueryTool : public TQueryTool {
    TN_CLASS(TSampleQueryTool, TQueryTool)
public:
    std::int32_t Version = 2;
    std::int32_t GetVersion() override { return Version; }
    // since is the version already brought into the store. From 0 both descriptors are added, from
    // 1 just SampleSize, from 2 nothing. A new step has to raise Version and add a block of its
    // own, or stores already at version 2 would never receive it.
    void GetDescriptors(std::int32_t since, TInterfaceDynArray& list, std::vector<std::string>& names) override {
        if (since < 1) {
            Rtl::Intf<IQueryObjectDescriptor> d = CreateDescriptor("SampleName", qtString, "");
            MakeDescriptorRoot(d.get());
            d->AddProperty("Name");
            list.emplace_back(d.get());
        }
        if (since < 2) {
            Rtl::Intf<IQueryObjectDescriptor> d = CreateDescriptor("SampleSize", qtNumber, "value");
            d->AddTag("", "size", "");
            list.emplace_back(d.get());
        }
    }
};

TEST_F(DatabaseObjects, QueryToolVersionsTagsUsersAndStatus) {
    // The lines have the form name=version. An empty list at the start shows that reading the
    // versions works before anyone has stored them.
    Rtl::TStringList versions;
    A->GetQueryToolVersions(&versions);
    EXPECT_EQ(versions.Count(), 0);
    versions.Add("ToolA=3");
    A->SetQueryToolVersions(&versions); // made
    versions.Add("ToolB=1");
    // B writes the list with both lines over what A stored. The count of 2 afterwards shows that
    // the line of ToolA was not doubled.
    B->SetQueryToolVersions(&versions); // updated under its lock
    Rtl::TStringList read;
    A->GetQueryToolVersions(&read);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.Values("ToolB"), "1");

    auto tool = Rtl::Intf<IQueryTool>(static_cast<IQueryTool*>(Rtl::New<TSampleQueryTool>()));
    // The adapter gets a function and not a fixed list. The lambda copies the counted reference,
    // so the tool lives as long as the function is kept.
    A->SetQueryToolSource([tool] { return std::vector<Rtl::Intf<IQueryTool>>{tool}; });
    Rtl::Intf<IQueryVersionMgr> mgr = A->GetQueryVersionMgr();
    // The store has no line for TSampleQueryTool yet, so its version 2 counts as not brought in.
    EXPECT_FALSE(mgr->IsUpToDate());
    A->InitializeNewDatabase();
    EXPECT_TRUE(mgr->IsUpToDate());
    Rtl::TStringList now;
    mgr->GetVersions(&now);
    EXPECT_EQ(now.Values("TSampleQueryTool"), "2");
    EXPECT_EQ(now.Values("ToolA"), "3"); // other tools' lines stay
    const TqdStrings tags = A->ReadXMLMetaDataCache();
    int found = 0;
    // A text that contains one of the two names adds 1. The store may hold further tags, so the
    // check asks for at least 2 and not for an exact count of the list.
    for (const auto& t : tags) found += t.find("SampleName") != std::string::npos || t.find("SampleSize") != std::string::npos;
    EXPECT_GE(found, 2) << tags.size();
    // Removing the version makes the tool out of date; the update again passes by the tags that exist.
    Rtl::Supports<IQueryVersionMgrTestAccess>(mgr)->RemoveVersion("TSampleQueryTool");
    EXPECT_FALSE(mgr->IsUpToDate());
    mgr->Update();
    EXPECT_TRUE(mgr->IsUpToDate());
    // A tag's XML form from a descriptor with a value attribute.
    Rtl::Intf<IQueryObjectDescriptor> d(Rtl::New<TQueryObjectDescriptor>());
    d->SetName("N");
    d->SetValueType(qtDateTime);
    d->SetValueAttributeName("when");
    d->AddTag("name", "prop", "Created");
    // The method is static and needs no connection. Naming a value attribute is what turns the
    // source into "attribute"; the descriptor's name becomes the tag's id.
    const std::string xml = TVantorQueryVersionMgr::DescriptorToTag(d.get());
    EXPECT_NE(xml.find("id=\"N\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("alignment=\"any\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("source=\"attribute\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("Created"), std::string::npos) << xml;

    Rtl::TStringList users;
    // The names come from the two Login calls in SetUp. IndexOf gives -1 for a missing name; the
    // list may hold others besides Ann and Bob.
    A->GetDbUserNames(&users);
    EXPECT_GE(users.IndexOf("Ann"), 0);
    EXPECT_GE(users.IndexOf("Bob"), 0);
    // The query engine's queue drains while it is read: the two answers agree once it is idle.
    std::int32_t queued = A->GetQueryBusyCount();
    EXPECT_GE(queued, -1);
    // The wait lasts up to 200 * 25 ms, five seconds, and ends at 0 as well as at -1, the value
    // for a queue size that cannot be read.
    for (int attempt = 0; attempt < 200 && queued > 0; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        queued = A->GetQueryBusyCount();
    }
    EXPECT_LE(queued, 0);
    EXPECT_EQ(A->GetIsQueryBusy(), queued > 0);
}

TEST(DatabaseStatus, QueueSizeOfTheStatusDocument) {
    // The size counts only at its full path in the document. Blanks around the number are allowed.
    // A missing element, a text that is no number and broken XML all give -1, which keeps
    // "unknown" apart from 0, an idle engine, and none of them raises an exception.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"<halvern><GLOS><ZAVI><XMC><UpdateEngine><QueueSize>7</QueueSize></UpdateEngine></XMC></ZAVI></GLOS></halvern>", 7},
        {"<halvern><GLOS><ZAVI><XMC><UpdateEngine><QueueSize> 0 </QueueSize></UpdateEngine></XMC></ZAVI></GLOS></halvern>", 0},
        {"<halvern><GLOS><ZAVI><XMC><UpdateEngine></UpdateEngine></XMC></ZAVI></GLOS></halvern>", -1},
        {"<halvern><GLOS><ZAVI><XMC><UpdateEngine><QueueSize>many</QueueSize></UpdateEngine></XMC></ZAVI></GLOS></halvern>", -1},
        {"", -1},
        {"<halvern><broken", -1},
    };
    for (const auto& [text, size] : cases) EXPECT_EQ(impVantor2Database::QueueSizeOfStatus(text), size) << text;
}

} // namespace DatabaseObjectsTests

namespace DatabaseObjectsTests {

// A folder entry of the test: a stored object that is also an entry, filled from its link.
class TEntryObject : public TStoredObject, public IFolderEntry, public IFolderEntryImpl {
    TN_CLASS(TEntryObject, TStoredObject, IFolderEntry, IFolderEntryImpl)
    TN_FORWARD_IINTERFACE(TStoredObject)
public:
    // Neither id is written to the stream. They are the two ends of the link that carries the
    // entry, so after a load they are filled through SetParentId and SetTargetId.
    std::string ParentId, TargetId;
    // This is separate from the inherited Persistent: SetIsPersistent changes this one, so a test
    // can see that the call was made.
    bool EntryPersistent = false;
    double Created = 0, LastModified = 0;
    std::string GetName() override { return Name; }
    double GetCreated() override { return Created; }
    double GetLastModified() override { return LastModified; }
    // The stored object's own values are written first, then the two dates under the names
    // LoadFromStream asks for. The hits of a query later take their dates from here.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TStoredObject::SaveToStream(w, owner);
        w->WriteDouble(Created, "Created");
        w->WriteDouble(LastModified, "LastModified");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TStoredObject::LoadFromStream(r, owner, version);
        Created = r->ReadDouble("Created", 0);
        LastModified = r->ReadDouble("LastModified", 0);
    }
    std::string GetParentId() override { return ParentId; }
    std::string GetTargetId() override { return TargetId; }
    void SetParentId(const std::string& v) override { ParentId = v; }
    void SetTargetId(const std::string& v) override { TargetId = v; }
    void SetIsPersistent(bool v) override { EntryPersistent = v; }
};

TEST_F(DatabaseObjects, QueriesFindObjectsThroughTheirEntries) {
    // The creator from SetUp does not know entries, so it is replaced for this test. TearDown puts
    // back the one that was there before the fixture, which covers this change too.
    uZDXML::ClassCreator() = [](Rtl::TClass, const std::string& name, Rtl::TObject*) -> Intf<Rtl::IInterface> {
        if (name == "TEntryObject") return Intf<Rtl::IInterface>(static_cast<IPersistenceCapable*>(Rtl::New<TEntryObject>()));
        if (name == "TStoredObject") return Intf<Rtl::IInterface>(static_cast<IPersistenceCapable*>(Rtl::New<TStoredObject>()));
        return nullptr;
    };
    // An index of the objects' texts.
    auto tag = CoqdTag::CreateInstance();
    tag->SetID("AdapterQueryText");
    tag->SetTagType(ttString);
    tag->SetAlignment(taAny);
    tag->SetSource(tsNode);
    // The tag indexes, as a string, the text of the node whose "name" attribute is "Text", which
    // is the value TStoredObject writes under that name.
    tag->Add()->Assign(Rtl::Variant(std::string("prop")), Rtl::Variant(std::string("name")),
                       Rtl::Variant(std::string("Text")));
    A->CreateXMCTags({tag->GetAsXML()});
    A->CreateXMCTags({tag->GetAsXML()}); // there already: passed by
    // Three objects with the text; the first two have folder entries in a folder, the third none.
    const std::string folderId = uZDSystem::CreateGUID();
    Put(folderId, ObjectData(folderId, "0"));
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        auto* obj = NewObject("hit " + std::to_string(i), "needle");
        A->SaveIndependentObject(PC(obj).get(), "", false);
        ids.push_back(obj->Id);
        // The third object is left without an entry on purpose; the checks on queries with and
        // without entries depend on it.
        if (i == 2) continue;
        auto* entry = Rtl::New<TEntryObject>();
        Held().push_back(PC(entry));
        entry->Name = "entry of hit " + std::to_string(i);
        // The fractions .25 and .5 have exact binary forms, so the dates can be compared with
        // EXPECT_EQ after being written and read. The first entry gets 46000.25, the second
        // 46001.25.
        entry->Created = 46000.25 + i;
        entry->LastModified = 46001.5 + i;
        const std::string xml = uZDXML::ObjectToXMLString(static_cast<IPersistenceCapable*>(entry), true, true, false, 0);
        Intf<ItcError> error;
        // A folder entry is a link: its own id, the folder as parent and the object as target,
        // with the entry's data and checksum as content. It is written through the client, so the
        // queries are tested apart from SaveFolderEntry.
        A->GetClient()->CreateLink(CoqdLink::CreateInstance(entry->Id, folderId, obj->Id, ltGeneric, dtXML,
                                                            xml + uZDSystem::HashString(xml), -1)
                                       .get(),
                                   error);
        ASSERT_TRUE(qdUtil::Succeeded(error.get())) << error->GetMessage();
    }
    EXPECT_TRUE(A->ObjectExists(ids[0]));
    EXPECT_FALSE(A->ObjectExists("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_TRUE(A->FolderEntryExists(ids[0]));
    EXPECT_FALSE(A->FolderEntryExists(ids[2]));
    EXPECT_EQ(A->GetFolderEntryCount(folderId), 2);
    // Links count for the parent end here: the folder has two, while the first object is merely
    // the target of one and has none of its own.
    EXPECT_TRUE(A->ObjectHasLinks(folderId));
    EXPECT_FALSE(A->ObjectHasLinks(ids[0]));

    const std::string query = "<eq><tag>AdapterQueryText</tag><value>needle</value></eq>";
    Intf<IQueryResults> proxies;
    // The index is filled after the save returns, so the query is repeated until all three objects
    // are found, for at most 200 * 50 ms, ten seconds.
    for (int attempt = 0; attempt < 200; ++attempt) {
        proxies = A->Query(query, false, true);
        if (proxies->GetCount() >= 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(proxies->GetCount(), 3);
    for (const auto& id : ids) EXPECT_TRUE(proxies->Contains(id));
    // With true as the last argument the hits are bare proxies: no entry is read, so no parent
    // folder is known.
    EXPECT_EQ(proxies->GetItems(0)->GetParentId(), "");
    // With entries: the third hit has none, which ends the query unless told to go on.
    EXPECT_EQ(Raised([&] { A->Query(query, false, false); }).substr(0, 6), "101810");
    // True as the second argument passes over hits without an entry. Three objects match and one
    // of them has none, which leaves 2; with false the same query raised 101810.
    Intf<IQueryResults> found = A->Query(query, true, false);
    ASSERT_EQ(found->GetCount(), 2);
    EXPECT_FALSE(found->Contains(ids[2]));
    for (int i = 0; i < 2; ++i) {
        Intf<IPersistentProxy> p = found->GetItems(i);
        EXPECT_EQ(p->GetParentId(), folderId);
        EXPECT_EQ(p->GetName().rfind("entry of hit ", 0), 0u) << p->GetName();
        EXPECT_EQ(p->GetObjClass(), "TEntryObject");
        // The hit carries its entry's dates.
        const double n = p->GetName() == "entry of hit 0" ? 0 : 1;
        EXPECT_EQ(p->GetCreated(), 46000.25 + n);
        EXPECT_EQ(p->GetLastModified(), 46001.5 + n);
    }
    Rtl::Supports<IQueryResultsImpl>(found)->Delete(0);
    EXPECT_EQ(found->GetCount(), 1);
    // A malformed query.
    EXPECT_NE(Raised<EBadQuery>([&] { A->Query("<eq><tag>", false, true); }).find("Invalid query command"),
              std::string::npos);

    // A value is only ever a value: one that looks like query or SQL syntax matches exactly the object holding
    // that text, and a value that tries to close its element finds nothing.
    const std::string hostile = "needle' OR '1'='1";
    auto* odd = NewObject("odd", hostile);
    A->SaveIndependentObject(PC(odd).get(), "", false);
    Intf<ISimpleQuery> term(Rtl::New<TSimpleQuery>());
    term->SetDescriptorName("AdapterQueryText");
    term->SetOperator("eq");
    term->SetValue(hostile);
    // The object was saved just now, so the index may lag behind again and the query is repeated
    // as above.
    for (int attempt = 0; attempt < 200; ++attempt) {
        proxies = A->Query(term->GetQueryString(), false, true);
        if (proxies->GetCount() >= 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One hit and not four: the three objects with the plain text "needle" do not match, although
    // the value begins with it.
    ASSERT_EQ(proxies->GetCount(), 1);
    EXPECT_TRUE(proxies->Contains(odd->Id));
    // Put into the query unchanged, this text would end the first condition and add one with a
    // wildcard that matches everything indexed. Finding nothing shows that GetQueryString passes
    // it on as a value.
    term->SetValue("x</value></eq><like><tag>AdapterQueryText</tag><value>*");
    EXPECT_EQ(A->Query(term->GetQueryString(), false, true)->GetCount(), 0);
    term->SetValue("needle");
    // The same term works again with an ordinary value, and the object with the longer text is not
    // among the three.
    EXPECT_EQ(A->Query(term->GetQueryString(), false, true)->GetCount(), 3);
}

} // namespace DatabaseObjectsTests

namespace DatabaseObjectsTests {

// A folder of the test: a stored object with a parent and a path, taking the entries read from the store.
class TFolderObject : public TStoredObject, public IFolder, public IFolderImpl {
    TN_CLASS(TFolderObject, TStoredObject, IFolder, IFolderImpl)
    TN_FORWARD_IINTERFACE(TStoredObject)
public:
    // The parent is not part of the stored data. A folder read from the store starts without one,
    // and its path then consists of its own name alone.
    Intf<IFolder> Parent;
    std::vector<Intf<IFolderEntry>> Entries;
    Intf<IFolder> GetParentFolder() override { return Parent; }
    // The path is built from the top down through the parents: with "/" a folder Runs under Root
    // gives "/Root/Runs". A folder without a parent still begins with the delimiter. The parents
    // must not form a circle, or the calls would not end.
    std::string GetPath(const std::string& delimiter) override {
        return (Parent ? Parent->GetPath(delimiter) : std::string()) + delimiter + Name;
    }
    void LoadEntry(IFolderEntry* entry) override { Entries.emplace_back(entry); }
};

class TSubEntry : public TEntryObject, public ISubFolderEntry {
    TN_CLASS(TSubEntry, TEntryObject, ISubFolderEntry)
    TN_FORWARD_IINTERFACE(TEntryObject)
public:
    // The flag is not written to the stream either, so an entry loaded from the store has it false
    // whatever was saved.
    bool System = false;
    std::string GetName() override { return Name; }
    bool GetIsSystemFolder() override { return System; }
};

// The folder system's factory as the adapter uses it: the creator of the folder objects of a stream.
class TFolderFactory : public Rtl::TInterfacedObject, public IFolderFactory {
    TN_CLASS(TFolderFactory, Rtl::TInterfacedObject, IFolderFactory)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    int Made = 0;
    // The function returned refers to the factory, so the factory has to live as long as the
    // adapter may use it; the test holds a reference for that reason.
    std::function<Intf<Rtl::IInterface>(const std::string&)> GetOnCreateObject() override {
        return [this](const std::string& name) -> Intf<Rtl::IInterface> {
            // Every call is counted, also one for a name that is not known and gets nil.
            ++Made;
            if (name == "TFolderObject") return Intf<Rtl::IInterface>(static_cast<IPersistenceCapable*>(Rtl::New<TFolderObject>()));
            if (name == "TSubEntry") return Intf<Rtl::IInterface>(static_cast<IPersistenceCapable*>(Rtl::New<TSubEntry>()));
            if (name == "TEntryObject") return Intf<Rtl::IInterface>(static_cast<IPersistenceCapable*>(Rtl::New<TEntryObject>()));
            return nullptr;
        };
    }
};

// This overload takes an object made directly with Rtl::New and keeps it until TearDown; the call
// without an argument inside is the list itself. The object comes back with its own type, so it
// can be made and held in one expression.
template <class T>
T* Held(T* obj) {
    Held().push_back(PC(obj));
    return obj;
}

TEST_F(DatabaseObjects, FoldersAndEntriesAsEntitiesAndLinks) {
    Intf<TFolderFactory> factory(Rtl::New<TFolderFactory>());
    A->SetFolderFactory(factory.get());
    auto* root = Held(Rtl::New<TFolderObject>());
    root->Name = "Root";
    auto* child = Held(Rtl::New<TFolderObject>());
    child->Name = "Child";
    child->Parent = Intf<IFolder>(static_cast<IFolder*>(root));
    // The parent decides the kind of entity: the root has none and is stored as independent, the
    // child has one and is stored as dependent.
    A->SaveFolder(static_cast<IFolder*>(root));
    A->SaveFolder(static_cast<IFolder*>(child));
    // The root is an independent entity, every other folder a dependent one.
    for (auto [id, type] : {std::pair{root->Id, etIndependent}, std::pair{child->Id, etDependent}}) {
        Intf<IqdEntity> entity;
        Intf<ItcError> error;
        A->GetClient()->ReadEntity(id, entity, error);
        ASSERT_TRUE(qdUtil::Succeeded(error.get()));
        EXPECT_EQ(entity->GetEntityType(), type);
    }
    // Entries: an object, a damaged one, the child folder.
    auto* obj = NewObject("Run 7", "x");
    A->SaveIndependentObject(PC(obj).get(), "", false);
    auto* objEntry = Held(Rtl::New<TEntryObject>());
    objEntry->Name = "Run 7 entry";
    // The two ids become the ends of the link, so both the folder and the object are stored before
    // the entry.
    objEntry->ParentId = root->Id;
    objEntry->TargetId = obj->Id;
    A->SaveFolderEntry(static_cast<IFolderEntry*>(objEntry));
    const std::string broken = uZDSystem::CreateGUID();
    auto* other = NewObject("Run 8", "y");
    A->SaveIndependentObject(PC(other).get(), "", false);
    Intf<ItcError> error;
    // The checksum "123" does not fit the data. The link itself is valid, so the folder really has
    // three entries on the server, one of which cannot be read.
    A->GetClient()->CreateLink(CoqdLink::CreateInstance(broken, root->Id, other->Id, ltGeneric, dtXML,
                                                        "<objectstream/>123", -1).get(), error);
    ASSERT_TRUE(qdUtil::Succeeded(error.get()));
    auto* subEntry = Held(Rtl::New<TSubEntry>());
    subEntry->Name = "Child";
    subEntry->System = true;
    subEntry->ParentId = root->Id;
    subEntry->TargetId = child->Id;
    A->SaveFolderEntry(static_cast<ISubFolderEntry*>(subEntry));
    EXPECT_GE(objEntry->GetRevision(), 0);

    // Read back through the factory; the damaged entry is reported with the folder's path and the rest loads.
    TnTest::TTraceCapture trace;
    Intf<IFolder> loaded = A->LoadFolder(root->Id);
    ASSERT_TRUE(loaded);
    auto* loadedRoot = dynamic_cast<TFolderObject*>(Rtl::Supports<IBasePersistenceCapable>(loaded)->GetAsObject());
    ASSERT_NE(loadedRoot, nullptr);
    EXPECT_EQ(loadedRoot->Name, "Root");
    A->LoadFolderEntries(loaded.get());
    // Three links are in the folder and two entries arrive: the damaged one is left out without
    // stopping the others.
    ASSERT_EQ(loadedRoot->Entries.size(), 2u);
    // The path in the message is that of the folder given to the call. Its parent is not loaded,
    // so it is "/" followed by "Root".
    EXPECT_TRUE(trace.Has("Error 101836: In /Root: Checksum failure!")) << trace.Get().size();
    std::set<std::string> names;
    for (const auto& e : loadedRoot->Entries) {
        names.insert(e->GetName());
        // The cast fits both entries, since TSubEntry is derived from TEntryObject.
        auto* impl = dynamic_cast<TEntryObject*>(Rtl::Supports<IBasePersistenceCapable>(e)->GetAsObject());
        ASSERT_NE(impl, nullptr);
        EXPECT_EQ(impl->ParentId, root->Id);
        // The parent id, the persistent flag and the revision are not in the entry's data; the
        // adapter has to set them from the link after reading the object.
        EXPECT_TRUE(impl->EntryPersistent);
        EXPECT_GE(impl->GetRevision(), 0);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Run 7 entry", "Child"}));
    // The creator set in SetUp knows none of the folder classes, so the folder and its entries
    // must have come from the factory.
    EXPECT_GT(factory->Made, 0);

    // Entries of objects and parents.
    Intf<IFolderEntry> forObj = A->LoadFolderEntryForObject(obj->Id);
    EXPECT_EQ(forObj->GetName(), "Run 7 entry");
    EXPECT_EQ(A->FindParentFolderId(PC(obj).get()), root->Id);
    // The same question works from both sides: for an object its entry is looked up first, while
    // an entry is itself in the folder.
    EXPECT_EQ(A->FindParentFolderId(Rtl::Supports<IBasePersistenceCapable>(forObj).get()), root->Id);
    std::string name;
    // The name is that of the entry, "Run 7 entry", not the object's own name "Run 7".
    EXPECT_TRUE(A->FindNameOfObject(obj->Id, name));
    EXPECT_EQ(name, "Run 7 entry");
    auto* lonely = NewObject("Lonely", "z");
    A->SaveIndependentObject(PC(lonely).get(), "", false);
    // A missing entry is an ordinary answer here and gives false, whereas the two calls below that
    // need the entry raise an exception.
    EXPECT_FALSE(A->FindNameOfObject(lonely->Id, name));
    EXPECT_EQ(Raised([&] { A->LoadFolderEntryForObject(lonely->Id); }),
              "101814 Unable to get the folder entry link for object with Id \"" + lonely->Id + "\".");
    EXPECT_EQ(Raised([&] { A->FindParentFolderId(PC(lonely).get()); }),
              "101809 Unable to get the folder entry link for object \"Lonely\" of type \"TStoredObject\"");
    EXPECT_EQ(Raised([&] { A->ReloadFolderEntry(nullptr); }),
              "101818 Passed a nil FolderEntry to TVantorDatabase.ReloadFolderEntry");
    EXPECT_EQ(Raised([&] { A->SaveFolder(nullptr); }), "101819 Passed unassigned folder to SaveFolder method!");
    EXPECT_EQ(Raised([&] { A->SaveFolderEntry(nullptr); }),
              "101821 Passed unassigned folder entry to SaveFolderEntry method!");
    Intf<IFolderEntry> single = A->LoadFolderEntry(subEntry->Id);
    EXPECT_TRUE(Rtl::Supports<ISubFolderEntry>(single));
    // The data kept with a link follows from the interfaces of the entry: a sub-folder entry
    // becomes a "directory" with its system flag as 1, a plain entry a "file".
    EXPECT_EQ(TVantorDatabase::GetLinkData(static_cast<ISubFolderEntry*>(subEntry)),
              "<vfs type=\"directory\" name=\"Child\"/><objectdata issystemfolder=\"1\" objectclass=\"TSubEntry\"/>"
              "<ownerinfo uid=\"\"/>");
    EXPECT_EQ(TVantorDatabase::GetLinkData(forObj.get()).substr(0, 37), "<vfs type=\"file\" name=\"Run 7 entry\"/>");
    objEntry->Name = "changed here";
    // The reload fills the object the caller holds, so the unsaved name is replaced by the stored
    // one.
    A->ReloadFolderEntry(static_cast<IFolderEntry*>(objEntry));
    EXPECT_EQ(objEntry->Name, "Run 7 entry");

    // An entry is locked as a link; deleting it removes the object's entry.
    objEntry->Persistent = true;
    A->LockFolderEntry(static_cast<IFolderEntry*>(objEntry), lmExclusive);
    A->DeleteFolderEntry(static_cast<IFolderEntry*>(objEntry));
    A->UnlockFolderEntry(static_cast<IFolderEntry*>(objEntry));
    EXPECT_FALSE(A->FolderEntryExists(obj->Id));
    // Of the three links one was deleted. The damaged entry still counts, because counting does
    // not read the entries' data.
    EXPECT_EQ(A->GetFolderEntryCount(root->Id), 2);
    // The child folder is updated when persistent, and reloads in place.
    child->Persistent = true;
    child->Name = "Child 2";
    // The folder is marked persistent, so the save is an update and is made under a write lock,
    // like that of any other stored object in these tests.
    A->LockFolder(static_cast<IFolder*>(child), lmWrite);
    A->SaveFolder(static_cast<IFolder*>(child));
    A->UnlockFolder(static_cast<IFolder*>(child));
    child->Name = "local";
    A->ReloadFolder(static_cast<IFolder*>(child));
    EXPECT_EQ(child->Name, "Child 2");
}


// A persistence manager that answers folder loads from a table and records what it was asked.
class TFolderLoadingMgr : public Rtl::TInterfacedObject, public IPersistenceMgr {
    TN_CLASS(TFolderLoadingMgr, Rtl::TInterfacedObject, IPersistenceMgr)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::map<std::string, Intf<IFolder>> Folders;
    std::vector<std::string> Loaded;
    bool GetConnected() override { return true; }
    Intf<ILockInfo> GetLockInfo(IBasePersistenceCapable*) override { return nullptr; }
    void LockObject(IBasePersistenceCapable*, TLockMode) override {}
    void UnlockObject(IBasePersistenceCapable*) override {}
    Intf<IPersistencePolicy> GetPolicy() override { return nullptr; }
    Intf<IQueryTool> GetQueryTool(const std::string&) override { return nullptr; }
    // The id is recorded before the lookup, so a request for a folder that does not exist shows in
    // Loaded as well. The other methods give fixed answers, since the proxy test is about loading
    // folders.
    Intf<IFolder> LoadFolder(const std::string& id) override {
        Loaded.push_back(id);
        auto it = Folders.find(id);
        return it == Folders.end() ? nullptr : it->second;
    }
    Intf<IQueryResults> Query(const std::string&, bool) override { return nullptr; }
    Intf<Rtl::IInterface> LoadObject(const std::string&) override { return nullptr; }
};

// An object entry of the test that carries a summary of its object.
class TSummaryEntry : public TEntryObject, public IObjectEntry {
    TN_CLASS(TSummaryEntry, TEntryObject, IObjectEntry)
    TN_FORWARD_IINTERFACE(TEntryObject)
public:
    std::string Summary;
    std::string GetName() override { return Name; }
    std::string GetSummary() override { return Summary; }
};

TEST(DatabaseProxy, PathLoadsTheParentFolderOnceAndSummaryComesFromObjectEntries) {
    auto* root = Rtl::New<TFolderObject>();
    root->Name = "Root";
    auto* child = Rtl::New<TFolderObject>();
    child->Name = "Runs";
    child->Parent = Intf<IFolder>(static_cast<IFolder*>(root));
    // The references decide how long the objects live: this one holds the child, and the child's
    // Parent holds the root.
    Intf<IFolder> childFolder(static_cast<IFolder*>(child));
    Intf<TFolderLoadingMgr> mgr(Rtl::New<TFolderLoadingMgr>());
    mgr->Folders["F-RUNS"] = childFolder;

    auto* entry = Rtl::New<TSummaryEntry>();
    Intf<IObjectEntry> entryRef(static_cast<IObjectEntry*>(entry));
    entry->Name = "Run 7";
    entry->Summary = "40 cycles, 96 wells";
    // The proxy is made from the object's id, the id of the parent folder and the entry. Name,
    // summary and class all come from the entry; the folder is needed for the path alone.
    Intf<TEMPersistentProxy> proxy(Rtl::New<TEMPersistentProxy>("O-1", "F-RUNS", static_cast<IObjectEntry*>(entry)));
    EXPECT_EQ(proxy->GetName(), "Run 7");
    EXPECT_EQ(proxy->GetSummary(), "40 cycles, 96 wells");
    EXPECT_EQ(proxy->GetObjClass(), "TSummaryEntry");
    // Without a manager the path stays empty and nothing is loaded.
    EXPECT_EQ(proxy->GetPath(), "");
    proxy->SetPersistenceMgr(mgr.get());
    EXPECT_EQ(proxy->GetPath(), "/Root/Runs");
    EXPECT_EQ(proxy->GetPath(), "/Root/Runs");
    // The path was asked for twice with the manager set, but the folder was loaded once.
    EXPECT_EQ(mgr->Loaded, std::vector<std::string>{"F-RUNS"});

    // A plain folder entry has no summary; a parent folder that is not found leaves the path empty, and the
    // manager is not asked again.
    auto* plain = Rtl::New<TEntryObject>();
    Intf<IFolderEntry> plainRef(static_cast<IFolderEntry*>(plain));
    plain->Name = "Plate";
    Intf<TEMPersistentProxy> other(Rtl::New<TEMPersistentProxy>("O-2", "F-GONE", static_cast<IFolderEntry*>(plain)));
    EXPECT_EQ(other->GetSummary(), "");
    other->SetPersistenceMgr(mgr.get());
    EXPECT_EQ(other->GetPath(), "");
    EXPECT_EQ(other->GetPath(), "");
    // The missing folder was also asked for just once, so a failed load is remembered like a
    // successful one.
    EXPECT_EQ(mgr->Loaded, (std::vector<std::string>{"F-RUNS", "F-GONE"}));
}

// A login context of the test: grants the permissions of its table and records every question asked.
class TRecordingLoginContext : public Rtl::TInterfacedObject, public IQALoginContext {
    TN_CLASS(TRecordingLoginContext, Rtl::TInterfacedObject, IQALoginContext)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The object asked about plays no part: a right is granted by permission class and action, and
    // a pair that is not in the set is refused.
    std::set<std::pair<std::string, std::string>> Granted; // (permission class, action)
    std::vector<std::string> Asked;
    bool GetLoggedIn() override { return true; }
    Intf<IQALoginHandler> GetLoginHandler() override { return nullptr; }
    std::string GetName() override { return "test"; }
    Intf<IQASecurityPolicy> GetSecurityPolicy() override { return nullptr; }
    Intf<IQASubject> GetSubject() override { return nullptr; }
    bool HasPermission(IQAPermission*) override { return false; }
    // The leading "target" sets these questions apart. The tests compare Asked as a whole, so a
    // call that came this way would break the comparison.
    bool CheckPermission(const std::string& permissionClass, const std::string& target,
                         const std::string& action) override {
        Asked.push_back("target " + permissionClass + " " + target + " " + action);
        return false;
    }
    bool CheckObjectPermission(const std::string& permissionClass, Rtl::IInterface*,
                               const std::string& action) override {
        Asked.push_back(permissionClass + ":" + action);
        return Granted.count({permissionClass, action}) > 0;
    }
    void Login() override {}
    bool Logout() override { return true; }
    void SetLoginHandler(IQALoginHandler*) override {}
    void SetSecurityPolicy(IQASecurityPolicy*) override {}
};

TEST(DatabaseAccessRights, ObjectRightsFromTheLoginContext) {
    // The vectors are compared with their order, so this list fixes which questions are asked for
    // an object and in what sequence. An access type added to the rights has to be added here as
    // well.
    const std::vector<std::string> objectQuestions = {
        "Object Rights:Create", "Object Rights:Read",    "Object Rights:Write", "Object Rights:Execute",
        "Object Rights:Delete", "Object Rights:Archive", "Object Rights:Move",  "Object Rights:Add",
        "Object Rights:Remove", "Object Rights:"};
    Intf<TRecordingLoginContext> context(Rtl::New<TRecordingLoginContext>());
    context->Granted = {{"Object Rights", "Read"}, {"Object Rights", "Write"}, {"Folder Rights", "Add"}};

    // A new object may be worked on in every way but created, without asking anyone.
    auto* fresh = Rtl::New<TStoredObject>();
    Intf<IPersistenceCapable> freshRef(static_cast<IPersistenceCapable*>(fresh));
    // 0x1FE has bits 1 to 8 set and bit 0, the right to create, clear.
    EXPECT_EQ(intZDSecurity::GetObjAccessRights(freshRef.get(), context.get()).Bits(), 0x1FEu);
    EXPECT_TRUE(context->Asked.empty());

    // A stored object gets the object rights the context grants; folder rights are not asked for.
    auto* stored = Rtl::New<TStoredObject>();
    Intf<IPersistenceCapable> storedRef(static_cast<IPersistenceCapable*>(stored));
    stored->Persistent = true;
    // The action called "Write" gives atModify. The granted folder right to add has no effect,
    // since the object is neither a folder nor a sub-folder entry.
    EXPECT_EQ(intZDSecurity::GetObjAccessRights(storedRef.get(), context.get()), (TAccessTypeSet{atRead, atModify}));
    EXPECT_EQ(context->Asked, objectQuestions);

    // A folder and a sub-folder entry add Add and Remove as the folder rights grant them.
    auto* folder = Rtl::New<TFolderObject>();
    Intf<IFolder> folderRef(static_cast<IFolder*>(folder));
    folder->Persistent = true;
    auto* sub = Rtl::New<TSubEntry>();
    Intf<ISubFolderEntry> subRef(static_cast<ISubFolderEntry*>(sub));
    sub->Persistent = true;
    std::vector<std::string> withFolder = objectQuestions;
    // The folder questions come after the object questions and do not replace them.
    withFolder.insert(withFolder.end(), {"Folder Rights:Add", "Folder Rights:Remove"});
    // Both are passed as plain IInterface pointers, so the function itself has to find out that it
    // was given a folder or an entry that leads to one.
    for (Rtl::IInterface* obj : {static_cast<Rtl::IInterface*>(folderRef.get()), static_cast<Rtl::IInterface*>(subRef.get())}) {
        context->Asked.clear();
        // Read and modify come from the object rights, add from the folder rights.
        EXPECT_EQ(intZDSecurity::GetObjAccessRights(obj, context.get()), (TAccessTypeSet{atRead, atModify, atAdd}));
        EXPECT_EQ(context->Asked, withFolder);
    }
    // Folder rights come on top of object rights already granted.
    context->Granted = {{"Object Rights", "Remove"}, {"Folder Rights", "Remove"}};
    EXPECT_EQ(intZDSecurity::GetObjAccessRights(folderRef.get(), context.get()), TAccessTypeSet{atRemove});
    // Without a login context a stored object has no rights.
    EXPECT_TRUE(intZDSecurity::GetObjAccessRights(storedRef.get(), nullptr).Empty());
}

} // namespace DatabaseObjectsTests
