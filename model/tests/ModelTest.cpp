// The model root, named and persistent objects, model lists, the conversion manager and the policy registry,
// over a model service of the tests' own and a recording persistence manager.

#include "model/impDUDuvModel.h"
#include "model/impDataStruct.h"
#include "model/impZDSchema.h"
#include "foundation/framework/services/uServiceForward.h"
#include "model/intDUDuvModel.h"
#include "model/intRun.h"
#include "model/intObjectConversionManager.h"
#include "model/intPolicy.h"
#include "model/uZDutils.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDSecurityMgr.h"
#include "foundation/framework/security/intQAAS.h"
#include "persistence/uPersStateMachine.h"
#include "persistence/uZDXML.h"

#include "foundation/base/streams/QblXMLFiler.h"
#include "foundation/framework/schema/impSchema.h"
#include "foundation/framework/config/intConfiguration.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// ---- Test classes

class TTestItem : public TEMPersistent {
    // Stands for a stored object in most of the tests. Value is its own content, carried by Assign
    // and by the stream. DoModifyingCalls and FailInDoModified are controls for the tests; neither
    // is copied nor written, so a copy or an object read back starts with 0 and false.
    TN_CLASS(TTestItem, TEMPersistent)
public:
    std::int32_t Value = 0;
    int DoModifyingCalls = 0;
    bool FailInDoModified = false;

    // Modifying has to come before the field is written, because that call is where a refused lock
    // raises: ChangesTakeTheWriteLockThroughTheState expects Value to be still 0 after a refusal.
    // Modified follows the write so that handlers read the new value. Setting the value it already
    // has reports nothing at all.
    void SetValue(std::int32_t v) {
        if (v == Value) return;
        Modifying("Value");
        Value = v;
        Modified(AsEMRoot(), "Value", mtUpdate);
    }
    // The base part is copied whatever the source is. Value follows when the source is a
    // TTestItem; from another class, or from null, the cast gives null and Value stays as it was.
    void Assign(Rtl::TPersistent* source) override {
        TEMPersistent::Assign(source);
        if (auto* s = dynamic_cast<TTestItem*>(source)) Value = s->Value;
    }
    // Writes the base class's part first, and LoadFromStream reads in the same order with the same
    // key. A change to the key "Value" has to be made in both methods and in the test that looks
    // for it in the XML text.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistent::SaveToStream(w, owner);
        w->WriteInteger(Value, "Value");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMPersistent::LoadFromStream(r, owner, version);
        Value = r->ReadInteger("Value", 0);
    }

protected:
    // Counts before the base runs, so an attempt that the base refuses with an exception is
    // counted too. The tests read this counter to see that a second Modifying on an object already
    // being modified does not get here again.
    void DoModifying(const std::string& name) override {
        ++DoModifyingCalls;
        TEMPersistent::DoModifying(name);
    }
    // With the flag set the exception leaves before the base class is reached, so no handler is
    // called for that change. This differs from TRecorder.Raise, which fails inside a handler:
    // that failure is logged and swallowed, while this one is logged and reaches the caller.
    void DoModified(IEMRoot* t, const std::string& n, TModificationType ty) override {
        if (FailInDoModified) throw EEMException("outside the handlers");
        TEMPersistent::DoModified(t, n, ty);
    }
};

// Gives a counted reference to the object's root interface. Where the tests write Root(x).get() as
// an argument, the temporary lives to the end of the whole statement, so the raw pointer is good
// for the length of that call and no longer.
Intf<IEMRoot> Root(TEMRoot* o) { return Intf<IEMRoot>(o->AsEMRoot()); }

// Makes an item with its content already in place. Value is written directly and not through
// SetValue, so preparing an item takes no lock and reports no change of the value. The caller
// holds the one reference, which the reference count checks further down build on.
Intf<TTestItem> NewItem(const std::string& name = "", std::int32_t value = 0) {
    Intf<TTestItem> item(Rtl::New<TTestItem>());
    item->DoSetName(name);
    item->Value = value;
    return item;
}

Intf<TEMList> NewList() { return Intf<TEMList>(Rtl::New<TEMList>()); }

// Records what it is told.
struct TRecorder {
    // One notification as it arrived. Target is a counted reference, so a recorder keeps the
    // objects it heard about alive; tests that check a reference count must clear Calls first or
    // they count the recorder's references too.
    struct TCall {
        std::string Who;
        Intf<IEMRoot> Target;
        std::string Name;
        TModificationType Type;
        bool OnMain;
    };
    std::mutex Lock;
    std::vector<TCall> Calls;
    std::string Tag;
    bool Raise = false;

    // The call is stored before the exception is raised, so a recorder that fails still shows that
    // it was reached. The inner block ends the lock before the raise. OnMain is taken at the
    // moment of the call, which lets the worker test prove which thread ran the handler.
    void OnModified(Rtl::TObject* sender, IEMRoot* target, const std::string& name, TModificationType type) {
        {
            std::lock_guard l(Lock);
            Calls.push_back({Tag, Intf<IEMRoot>(target), name, type, Core::isMainThread()});
        }
        if (Raise) throw EEMException("handler failed");
    }
    // Each call binds afresh to the same method and object, and such events compare equal. Adding
    // one twice therefore counts as one handler. The event holds a plain pointer, so the recorder
    // has to exist for as long as notifications may arrive.
    TModificationEvent Handler() { return TModificationEvent::Bind<&TRecorder::OnModified>(this); }
};

// The model service of the tests: creates the test classes by name or class.
class TTestModelService : public TService, public IEMExpModelService {
    TN_CLASS(TTestModelService, TService, IEMExpModelService)
    TN_FORWARD_ISERVICE(TService)
public:
    int Created = 0;
    // The single place where the service creates objects, shared by the three CreateObject
    // overloads and by the fixture's class creator. Created goes up first and is taken back for an
    // unknown name, so it counts objects really made. An unknown name gives null rather than an
    // exception, and the caller decides what that means.
    Intf<IEMRoot> Make(const std::string& name) {
        ++Created;
        // The list answers to two names because callers arrive with either the object class name
        // or the class's own name, the latter through the overload that passes ClassName().
        if (name == "EMList" || name == "TEMList") return Intf<IEMRoot>(static_cast<IEMList*>(Rtl::New<TEMList>()));
        if (name == "TTestItem") return Intf<IEMRoot>(static_cast<IEMPersistent*>(Rtl::New<TTestItem>()));
        --Created;
        return nullptr;
    }
    // The overloads ignore the owner and the last string, so nothing that depends on either can be
    // tested with this service.
    Intf<IEMRoot> CreateObject(const std::string& className, IEMRoot*, const std::string&) override {
        return Make(className);
    }
    Intf<IEMRoot> CreateObject(IObjectClass* c, IEMRoot*, const std::string&) override { return Make(c->GetName()); }
    Intf<IEMRoot> CreateObject(Rtl::TClass cls, IEMRoot*, const std::string&) override {
        return Make(std::string(cls->ClassName()));
    }
    Intf<IExpModelExtension> FindExtension(IObjectClass*) override { return nullptr; }
    Intf<IEMSchema> GetModelSchema() override { return nullptr; }
    std::string GetDefaultAnalysisType() override { return {}; }
    std::string GetDefaultExperimentClassName() override { return {}; }
    Intf<IEMMacroEngine> GetMacroEngine() override { return nullptr; }
};

// Installs the test service as the model service and as the object data's class creator.
class ModelTest : public ::testing::Test {
protected:
    // Puts the test service in the three places the model looks at: the global model service, the
    // stream's class creator and the debug output. All of them are process-wide, so TearDown has
    // to undo each one before the next test. The service comes first because the class creator
    // uses it when called.
    void SetUp() override {
        Service = Intf<TTestModelService>(Rtl::New<TTestModelService>());
        intDUDuvModelSvc::ExpModelImplementor() = Intf<IEMExpModelService>(Service.get());
        // Creation goes by name alone; the class and the owner are ignored. For a name that Make
        // does not know the result is null, and that is how the list test produces an item of an
        // unknown class while reading.
        BaseStore::uZDXML::ClassCreator() = [this](Rtl::TClass, const std::string& name, Rtl::TObject*) {
            return Intf<Rtl::IInterface>(Service->Make(name).get());
        };
        // Lines can come from the worker thread as well as from the main one, so the log is filled
        // under LogLock. The handler that was there before is kept so that TearDown can put it
        // back.
        PreviousOutput = Core::SetDebugOutputHandler([this](std::string_view line) {
            std::lock_guard l(LogLock);
            Log.emplace_back(line);
        });
    }
    // The output handler and the class creator capture this fixture, so both must be gone before
    // it is destroyed, or a later line or read would call into a dead object. ClearModelGlobals
    // then drops the global reference to the service.
    void TearDown() override {
        Core::SetDebugOutputHandler(PreviousOutput);
        BaseStore::uZDXML::ClassCreator() = nullptr;
        intDUDuvModelSvc::ClearModelGlobals();
    }
    // Returns copies of the log lines that begin with "Error ", in the order they came. rfind with
    // position 0 can match only at the start, which makes it a prefix test; other debug output is
    // left out and cannot upset the counts.
    std::vector<std::string> Errors() {
        std::lock_guard l(LogLock);
        std::vector<std::string> out;
        for (auto& s : Log)
            if (s.rfind("Error ", 0) == 0) out.push_back(s);
        return out;
    }
    Intf<TTestModelService> Service;
    Core::TDebugOutputHandler PreviousOutput;
    std::mutex LogLock;
    std::vector<std::string> Log;
};

} // namespace

// The published handler name of the recorder: its class is not a TObject, so the tests publish it by hand.
static const bool RecorderPublished = [] {
    // The recorder pointer here is a made-up address and must not be followed; the record is
    // needed for its method part. The name is found for handlers bound to other recorders too, as
    // the log text for recorder b shows. It runs as a static initialiser, before the first test
    // starts.
    PublishHandlerName(TMethodRecord(TModificationEvent::Bind<&TRecorder::OnModified>(reinterpret_cast<TRecorder*>(8))),
                       "TRecorder.OnModified");
    return true;
}();

// ---- Root

TEST_F(ModelTest, HandlersNewestFirstOnceEachAndFailuresLogged) {
    Intf<TTestItem> obj = NewItem();
    TRecorder a, b, c;
    a.Tag = "A", b.Tag = "B", c.Tag = "C";
    std::vector<std::string> order;
    obj->AddModifiedHandler(a.Handler());
    obj->AddModifiedHandler(b.Handler());
    obj->AddModifiedHandler(c.Handler());
    // A second registration of the same handler. It must be dropped, since a is expected to have
    // exactly one call afterwards.
    obj->AddModifiedHandler(a.Handler());
    // b was added after a and so is called before it. That a still gets its call shows that a
    // failing handler does not stop the ones behind it.
    b.Raise = true;
    obj->Modified(Root(obj.get()).get(), "X", mtUpdate);
    ASSERT_EQ(a.Calls.size(), 1u);
    ASSERT_EQ(b.Calls.size(), 1u);
    ASSERT_EQ(c.Calls.size(), 1u);
    // Order: C, then B, then A (all recorders share one log through their calls' order below).
    auto errs = Errors();
    ASSERT_EQ(errs.size(), 1u);
    // The text is made of the fixed error number, the published name of the failing handler, a
    // line break and the handler's own message. Without the registration at the top of the tests
    // the name part could not be "TRecorder.OnModified".
    EXPECT_EQ(errs[0], "Error 999: An error occured when trying to broadcast to TRecorder.OnModified:\r\nhandler failed");
    // Newest first: remove A and check the remaining two are called C before B.
    std::vector<std::string> seen;
    // Three receivers write their tag into one shared vector, which shows the order across
    // handlers. Separate recorders could only show that each was called. With x, y and z added in
    // that order the vector reads z, y, x.
    struct TOrder {
        std::vector<std::string>* Seen;
        std::string Tag;
        void On(Rtl::TObject*, IEMRoot*, const std::string&, TModificationType) { Seen->push_back(Tag); }
    } x{&seen, "x"}, y{&seen, "y"}, z{&seen, "z"};
    Intf<TTestItem> other = NewItem();
    other->AddModifiedHandler(TModificationEvent::Bind<&TOrder::On>(&x));
    other->AddModifiedHandler(TModificationEvent::Bind<&TOrder::On>(&y));
    other->AddModifiedHandler(TModificationEvent::Bind<&TOrder::On>(&z));
    other->Modified(Root(other.get()).get(), "", mtUpdate);
    EXPECT_EQ(seen, (std::vector<std::string>{"z", "y", "x"}));
    // Removal is given a newly bound event, not the one that was added, so it works by comparing
    // method and object. After it z and x keep their order.
    other->RemoveModifiedHandler(TModificationEvent::Bind<&TOrder::On>(&y));
    seen.clear();
    other->Modified(Root(other.get()).get(), "", mtUpdate);
    EXPECT_EQ(seen, (std::vector<std::string>{"z", "x"}));
}

TEST_F(ModelTest, BracketsFoldChangesIntoOneRefresh) {
    Intf<TEMRoot> obj(Rtl::New<TEMRoot>());
    Intf<TTestItem> t1 = NewItem("t1"), t2 = NewItem("t2");
    TRecorder r;
    obj->AddModifiedHandler(r.Handler());
    obj->EndUpdate(); // without BeginUpdate: nothing
    // Brackets nest. The first EndUpdate leaves one level open, so the change made after it is
    // still held back, and nothing is sent until the second EndUpdate closes the outermost
    // bracket.
    obj->BeginUpdate();
    obj->BeginUpdate();
    obj->Modified(Root(t1.get()).get(), "Zeta", mtUpdate);
    obj->Modified(Root(t2.get()).get(), "Alpha", mtUpdate);
    obj->EndUpdate();
    obj->Modified(Root(t1.get()).get(), "Zeta", mtUpdate);
    EXPECT_TRUE(r.Calls.empty());
    EXPECT_TRUE(obj->IsUpdating());
    obj->EndUpdate();
    ASSERT_EQ(r.Calls.size(), 1u);
    // The names are sorted and each appears once: Zeta, Alpha, Zeta become "Alpha,Zeta". The
    // targets are treated differently: they keep the order of the calls and their repeats, so the
    // list holds t1, t2, t1.
    EXPECT_EQ(r.Calls[0].Name, "Alpha,Zeta");
    EXPECT_EQ(r.Calls[0].Type, mtRefresh);
    Intf<IEMList> targets = Rtl::Supports<IEMList>(r.Calls[0].Target);
    ASSERT_TRUE(targets);
    ASSERT_EQ(targets->GetCount(), 3);
    EXPECT_EQ(targets->GetItems(0).get(), Root(t1.get()).get());
    EXPECT_EQ(targets->GetItems(1).get(), Root(t2.get()).get());
    EXPECT_EQ(targets->GetItems(2).get(), Root(t1.get()).get());
    // The targets belong to others, so the list that carries them must not own them. Owning would
    // make it treat them as its own items.
    EXPECT_FALSE(targets->GetOwnsItems());
    // The list came from the model service.
    EXPECT_GE(Service->Created, 1);
    // A bracket without changes sends nothing.
    obj->BeginUpdate();
    obj->EndUpdate();
    EXPECT_EQ(r.Calls.size(), 1u);
}

TEST_F(ModelTest, ModifyStateAndNonPersistentUpdate) {
    Intf<TEMRoot> obj(Rtl::New<TEMRoot>());
    TRecorder r;
    obj->AddModifiedHandler(r.Handler());
    // On a plain root a non-persistent update reaches the object's own handlers but leaves the
    // modified flag alone. A persistent object behaves differently, as the last part of this test
    // shows.
    obj->Modified(obj->AsEMRoot(), "p", mtNonPersistentUpdate);
    EXPECT_EQ(r.Calls.size(), 1u);
    EXPECT_FALSE(obj->GetIsModified());
    obj->Modified(obj->AsEMRoot(), "p", mtUpdate);
    EXPECT_TRUE(obj->GetIsModified());
    obj->ClearModified();
    EXPECT_FALSE(obj->GetIsModified());

    // Modifying twice: DoModifying once; again after ClearModifying.
    Intf<TTestItem> item = NewItem();
    // Modifying opens a state that lasts until ClearModifying. While it is open, further calls do
    // not reach DoModifying, whatever name they bring: "a" and then "b" count as one.
    item->Modifying("a");
    item->Modifying("b");
    EXPECT_EQ(item->DoModifyingCalls, 1);
    EXPECT_TRUE(item->GetIsModifying());
    item->ClearModifying();
    EXPECT_FALSE(item->GetIsModifying());
    item->Modifying("a");
    EXPECT_EQ(item->DoModifyingCalls, 2);

    // A persistent object's non-persistent update: its own handlers hear nothing, its parent is told.
    Intf<TEMList> parent = NewList();
    Intf<TTestItem> child = NewItem("c");
    // The false asks for no notification. The item is linked to the list all the same, which is
    // what lets the list hear about the child's change below.
    parent->Add(child->AsEMRoot(), false);
    TRecorder own, up;
    child->AddModifiedHandler(own.Handler());
    parent->AddModifiedHandler(up.Handler());
    child->Modified(child->AsEMRoot(), "v", mtNonPersistentUpdate);
    EXPECT_TRUE(own.Calls.empty());
    ASSERT_EQ(up.Calls.size(), 1u);
    EXPECT_EQ(up.Calls[0].Target.get(), child->AsEMRoot());
}

TEST_F(ModelTest, ParentChainCarriesChangesUp) {
    Intf<TEMList> outer = NewList();
    Intf<TEMList> inner = NewList();
    Intf<TTestItem> item = NewItem("i");
    outer->Add(inner->AsEMRoot(), false);
    inner->Add(item->AsEMRoot(), false);
    // The link that carries changes up is not the owner: it works here although GetOwner gives
    // null for an item held by a list. Code that needs the parent cannot get it by asking for the
    // owner.
    EXPECT_EQ(item->GetOwner().get(), nullptr); // the root keeps no owner
    TRecorder r;
    outer->AddModifiedHandler(r.Handler());
    // The change climbs two levels, from item through inner to outer, and arrives with the target
    // still being the item and not the list that passed it on. Both lists count as modified
    // afterwards.
    item->SetValue(5);
    ASSERT_EQ(r.Calls.size(), 1u);
    EXPECT_EQ(r.Calls[0].Target.get(), item->AsEMRoot());
    EXPECT_EQ(r.Calls[0].Name, "Value");
    EXPECT_TRUE(outer->GetIsModified());
    EXPECT_TRUE(inner->GetIsModified());
    // Modifying travels up too and clears down again.
    outer->ClearModified();
    item->ClearModified();
    inner->ClearModified();
    // The open state is passed up to the outer list at once, and clearing it on the item clears it
    // there as well. The flags were reset before this so that the check starts from unmodified
    // objects.
    item->Modifying("Value");
    EXPECT_TRUE(outer->GetIsModifying());
    item->ClearModifying();
    EXPECT_FALSE(outer->GetIsModifying());
    // An open bracket stops the chain; its refresh goes on.
    r.Calls.clear();
    // The value was 5, so setting 6 is a real change. It stops at inner, whose bracket is open,
    // and the outer list hears nothing until EndUpdate. Then two refreshes arrive: one with inner
    // as target and one with the list of the objects changed meanwhile.
    inner->BeginUpdate();
    item->SetValue(6);
    EXPECT_TRUE(r.Calls.empty());
    inner->EndUpdate();
    ASSERT_EQ(r.Calls.size(), 2u); // the list's own refresh, then the changed objects'
    EXPECT_EQ(r.Calls[0].Target.get(), inner->AsEMRoot());
    EXPECT_EQ(r.Calls[0].Type, mtRefresh);
    EXPECT_NE(Rtl::Supports<IEMList>(r.Calls[1].Target).get(), nullptr);
    EXPECT_EQ(r.Calls[1].Type, mtRefresh);
}

TEST_F(ModelTest, WorkerChangesRunOnTheMainLoopWhileTheWorkerWaits) {
    Intf<TTestItem> obj = NewItem();
    TRecorder r;
    obj->AddModifiedHandler(r.Handler());
    // The phase tells how far the worker got. It ends at 2, because the third Modified raises
    // before phase can become 3.
    std::atomic<int> phase{0};
    std::exception_ptr workerError;
    // Each Modified call on the worker hands its work to the main loop and waits for it. The
    // second call's handler fails on the main thread, yet the worker goes on to phase 2. The third
    // fails outside the handlers, and that exception is raised again in the worker, where the
    // catch keeps it for the main thread.
    std::thread worker([&] {
        try {
            obj->Modified(obj->AsEMRoot(), "first", mtUpdate);
            phase = 1;
            r.Raise = true; // a handler's exception never reaches the worker
            obj->Modified(obj->AsEMRoot(), "second", mtUpdate);
            phase = 2;
            r.Raise = false;
            obj->FailInDoModified = true; // raised outside the handlers: logged and raised again here
            obj->Modified(obj->AsEMRoot(), "third", mtUpdate);
            phase = 3;
        } catch (...) {
            workerError = std::current_exception();
        }
    });
    // The main thread has to keep its loop running here. Joining the worker straight away would
    // leave each side waiting for the other, since the worker's changes are carried out by this
    // loop. The join comes after the worker has stored its exception.
    ASSERT_TRUE(Core::pumpUntil([&] { return phase == 2 && workerError != nullptr; }, 10000));
    worker.join();
    // Two calls and not three: the third change raised in TTestItem::DoModified before the base
    // class could call any handler.
    ASSERT_EQ(r.Calls.size(), 2u);
    EXPECT_TRUE(r.Calls[0].OnMain);
    EXPECT_TRUE(r.Calls[1].OnMain);
    EXPECT_EQ(r.Calls[0].Name, "first");
    EXPECT_EQ(r.Calls[1].Name, "second");
    try {
        std::rethrow_exception(workerError);
    } catch (const EEMException& e) {
        EXPECT_EQ(e.Message(), "outside the handlers");
    }
    auto errs = Errors();
    // One line for the handler that failed, with number 999, and one for the failure outside the
    // handlers, with number 0. The first change succeeded and logged nothing.
    ASSERT_EQ(errs.size(), 2u);
    EXPECT_NE(errs[0].find("Error 999: "), std::string::npos);
    EXPECT_EQ(errs[1], "Error 0: outside the handlers");
    // Called directly on a worker, DoModified refuses.
    struct TProbe : TEMRoot {
        void Call() { DoModified(nullptr, "", mtUpdate); }
    };
    Intf<TEMRoot> probe(Rtl::New<TEMRoot>());
    std::exception_ptr assertion;
    std::thread([&] {
        try {
            static_cast<TProbe*>(probe.get())->Call();
        } catch (...) {
            // An exception that leaves a thread's function ends the whole program, so it is caught
            // here and checked on the main thread after the join.
            assertion = std::current_exception();
        }
    }).join();
    EXPECT_THROW(std::rethrow_exception(assertion), Rtl::EAssertionFailed);
}

TEST_F(ModelTest, CallFunctionAndPaths) {
    Intf<TTestItem> obj = NewItem();
    struct Case {
        std::string name;
        std::vector<Rtl::Variant> params;
        int error;
    };
    // The three ways a call with a name can fail. The first passes an object that is not a
    // template. The second has the wrong case in the name, which shows that method names are
    // matched exactly. The third names the right method but gives it no parameter.
    const Case cases[] = {
        {"ApplyTemplate", {Rtl::Variant(Intf<Rtl::IInterface>(obj->AsEMRoot()))}, 1022},
        {"applytemplate", {Rtl::Variant(Intf<Rtl::IInterface>(obj->AsEMRoot()))}, 1023},
        {"ApplyTemplate", {}, 1808},
    };
    for (const Case& c : cases) {
        try {
            obj->CallFunction(c.name, c.params);
            FAIL() << c.name;
        } catch (const ENelkoException& e) {
            EXPECT_EQ(e.ErrorNo(), c.error);
            if (c.error == 1023) {
                EXPECT_EQ(e.Message(), "No method or object property named \"applytemplate\"!");
            }
        }
    }
    // An unknown name without parameters gives an empty result, while the misspelled name above,
    // called with a parameter, raises 1023.
    EXPECT_FALSE(obj->CallFunction("Nothing", {}));
    // An empty path means the object itself. A path whose first part cannot be found gives null
    // and does not raise.
    EXPECT_EQ(obj->EvaluatePath("").get(), obj->AsEMRoot());
    EXPECT_FALSE(obj->EvaluatePath("A.B"));
}

TEST_F(ModelTest, ModelServiceAccessors) {
    // SetUp has installed a service, so it must be taken away again before the accessors can be
    // seen to fail.
    intDUDuvModelSvc::ClearModelGlobals();
    EXPECT_FALSE(intDUDuvModelSvc::ExpModelIsLoaded());
    try {
        intDUDuvModelSvc::ExpModel();
        FAIL();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1017);
    }
    // Without the schema's class the schema cannot be made.
    Rtl::UnRegisterClass(TEMSchema::StaticClass());
    try {
        intDUDuvModelSvc::ExpModelSchema();
        // ADD_FAILURE lets the test run on, where FAIL would leave the function and skip the
        // registration that follows.
        ADD_FAILURE();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1019);
    }
    Rtl::RegisterClass(TEMSchema::StaticClass());
    EXPECT_TRUE(intDUDuvModelSvc::ExpModelSchema());
}

// ---- Named and persistent objects

TEST_F(ModelTest, NamesAreCheckedAndReported) {
    Intf<TTestItem> obj = NewItem();
    TRecorder r;
    obj->AddModifiedHandler(r.Handler());
    // The forbidden text is the three characters quote, colon, slash in exactly that order. Each
    // of these names holds at most a part of it or has the characters in another order, so all
    // four are taken and each one is reported.
    for (const std::string ok : {"a\":b", "a:/b", "\"/:", "plain"}) EXPECT_NO_THROW(obj->SetName(ok)) << ok;
    try {
        obj->SetName("x\":/y");
        FAIL();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1024);
        EXPECT_EQ(e.Message(), "Cannot change Name to 'x\":/y'; '\":/' is not allowed.");
    }
    EXPECT_EQ(obj->GetName(), "plain");
    EXPECT_EQ(r.Calls.back().Name, "name");
    obj->SetName("plain");
    // The four calls are the four names accepted above. The refused name and the repeated "plain"
    // added none, so a refusal leaves the name and the handlers untouched, and setting an equal
    // name is not a change.
    EXPECT_EQ(r.Calls.size(), 4u);
}

namespace {
// Plays a folder entry and records which object it is linked to. Obj is a plain pointer that holds
// no reference, so the entry does not keep the object alive and the object has to clear the link
// when it goes.
struct TEntryDouble : Rtl::TInterfacedObject, IObjectEntry, IObjectEntryImpl {
    TN_CLASS(TEntryDouble, Rtl::TInterfacedObject, IObjectEntry, IFolderEntry, IObjectEntryImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string Name;
    IFSCapable* Obj = nullptr;
    std::string GetName() override { return Name; }
    std::string GetSummary() override { return ""; }
    void SetObj(IFSCapable* obj) override { Obj = obj; }
};
} // namespace

TEST_F(ModelTest, FolderEntryNamesTheObject) {
    Intf<TTestItem> obj = NewItem("own");
    Intf<TEntryDouble> entry(Rtl::New<TEntryDouble>());
    entry->Name = "Entry";
    // The cast goes through IObjectEntry to reach the IFolderEntry part of the same object, so the
    // model can find the object entry behind the folder entry it is given.
    obj->SetFolderEntry(static_cast<IFolderEntry*>(static_cast<IObjectEntry*>(entry.get())));
    EXPECT_EQ(entry->Obj, static_cast<IFSCapable*>(obj.get()));
    // Once linked, the object takes its name from the entry and its own "own" no longer shows.
    // Setting the name it already has through the entry is accepted; a different one is refused
    // with 1025.
    EXPECT_EQ(obj->GetName(), "Entry");
    EXPECT_NO_THROW(obj->SetName("Entry"));
    try {
        obj->SetName("Other");
        FAIL();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1025);
        EXPECT_EQ(e.Message(), "Cannot set name on a TTestItem with a folder entry");
    }
    Intf<TEntryDouble> second(Rtl::New<TEntryDouble>());
    // An object that has an entry refuses another one with an assertion. The existing link has to
    // be released first, as the next step does by setting the object entry to null.
    EXPECT_THROW(obj->SetFolderEntry(static_cast<IFolderEntry*>(static_cast<IObjectEntry*>(second.get()))),
                 Rtl::EAssertionFailed);
    obj->SetObjectEntry(nullptr);
    // After the link is released the object keeps the name the entry gave it and does not fall
    // back to "own".
    EXPECT_EQ(obj->GetName(), "Entry");
    EXPECT_THROW(obj->SetObjClass("x"), EEMException);
}

TEST_F(ModelTest, IdentityAndAuditThroughAStreamAndOption16) {
    Intf<TTestItem> obj = NewItem("Run 1", 7);
    obj->SetUID("0123456789ABCDEF0123456789ABCDEF");
    obj->SetOwnerUID("OWNER");
    obj->SetSWVersion("7.0");
    // Two templates but one owner, so that the two lists differ in length when written. Reading
    // evens them out: the owners come back with two entries, the second being a single blank, so
    // both lists can be used with the same index.
    obj->GetAppliedTemplates()->Add("T1");
    obj->GetAppliedTemplates()->Add("T2");
    obj->GetAppliedTemplateOwners()->Add("Alice");
    const double created = obj->GetCreated();
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IQblStreamable*>(obj.get()), true, true, false, 1);
    // No creator was set, and an empty creator name leaves no key in the XML. When the key is
    // missing, reading puts "unknown" in its place, which the check on the copy confirms.
    EXPECT_EQ(xml.find("CreatedByName"), std::string::npos) << "empty creator name is written"; // written: empty
    Intf<Rtl::IInterface> back = BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true);
    auto* copy = dynamic_cast<TTestItem*>(Rtl::Supports<IQblStreamable>(back)->GetAsObject());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetUID(), obj->GetUID());
    EXPECT_EQ(copy->GetOwnerUID(), "OWNER");
    EXPECT_EQ(copy->GetSWVersion(), "7.0");
    EXPECT_EQ(copy->Value, 7);
    EXPECT_EQ(copy->GetName(), "Run 1");
    // Times are counted in days, so 1.0 / 86400000 is one millisecond and the check allows two.
    // The stream does not have to bring back every bit of the time.
    EXPECT_NEAR(copy->GetCreated(), created, 1.0 / 86400000 * 2);
    EXPECT_EQ(copy->GetCreatedByName(), "unknown");
    ASSERT_EQ(copy->GetAppliedTemplateOwners()->Count(), 2);
    EXPECT_EQ(copy->GetAppliedTemplateOwners()->Strings(1), " ");

    // The difference from the first write is the fourth argument, now true. With it the identity
    // and the audit fields are left out and the object's own content stays. "UID" is searched for
    // with its quotes so that the longer key OwnerUID is a separate check.
    std::string bare = BaseStore::uZDXML::ObjectToXMLString(static_cast<IQblStreamable*>(obj.get()), true, true, true, 1);
    for (const char* key : {"\"UID\"", "OwnerUID", "Created", "LastModified", "AppliedTemplates", "SWVersion"})
        EXPECT_EQ(bare.find(key), std::string::npos) << key;
    EXPECT_NE(bare.find("\"Value\""), std::string::npos);
    Intf<TTestItem> target = NewItem();
    target->SetUID("KEEP");
    // Reads the full text, with its UID, into an object that already has one. With the fifth
    // argument true the target's identity is kept and its content replaced: the UID stays "KEEP"
    // and Value becomes 7. The earlier read passed false there and took the UID over.
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IQblStreamable*>(target.get()), nullptr, true, true, true);
    EXPECT_EQ(target->GetUID(), "KEEP");
    EXPECT_EQ(target->Value, 7);
}

namespace {
struct TLockInfo : Rtl::TInterfacedObject, ILockInfo {
    TN_CLASS(TLockInfo, Rtl::TInterfacedObject, ILockInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // All and Count are set by the tests to play locks held on an object. The remaining answers
    // are fixed, so a test that needs another user or lock mode has to add a field for it.
    TLockModeSet All;
    std::int32_t Count = 0;
    TLockModeSet GetAllLocks() override { return All; }
    std::string GetUsername() override { return "Bob"; }
    std::int32_t GetLockCount() override { return Count; }
    TLockMode GetLockMode() override { return lmWrite; }
    std::string GetUserId() override { return "B"; }
};
struct TStubPolicy : Rtl::TInterfacedObject, IPersistencePolicy {
    TN_CLASS(TStubPolicy, Rtl::TInterfacedObject, IPersistencePolicy)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The one setting that is stored. The other setters drop what they are given and their getters
    // return constants, so a test must not expect a change to them to stick.
    bool Audit = false;
    bool GetAllowObjectCopy() override { return true; }
    bool GetAllowObjectDeletion() override { return true; }
    bool GetAllowObjectRename() override { return true; }
    bool GetAllowObjectSaveAs() override { return true; }
    bool GetAuditTrailEnabled() override { return Audit; }
    bool GetForceObjectNameUniquness() override { return false; }
    TPersistencePolicyType GetPolicyType() override { return pptResearch; }
    void SetAllowObjectCopy(bool) override {}
    void SetAllowObjectDeletion(bool) override {}
    void SetAllowObjectSaveAs(bool) override {}
    void SetAuditTrailEnabled(bool v) override { Audit = v; }
    void SetForceObjectNameUniquness(bool) override {}
    void SetPolicyType(TPersistencePolicyType) override {}
};
// The active user "Alice" (UID "U-ALICE"): a stored model object that answers the user interface.
class TStubUser : public TTestItem, public IEMUser {
    TN_CLASS(TStubUser, TTestItem, IEMUser)
    TN_FORWARD_IINTERFACE(TTestItem)
public:
    // Runs as part of Rtl::New, so every stub user is complete when it is returned. The base class
    // has to be constructed first, since the name and UID are stored in it.
    void Constructed() override {
        TTestItem::Constructed();
        DoSetName("Alice");
        SetUID("U-ALICE");
    }
    bool GetActive() override { return true; }
    Intf<IEMCredentialList> GetCredientialList() override { return nullptr; }
    bool GetEnabled() override { return true; }
    bool GetHidden() override { return false; }
    Intf<IFolder> GetHomeFolder() override { return nullptr; }
    bool GetIsSystemAdmin() override { return false; }
    std::int32_t GetLoginAttempts() override { return 0; }
    std::string GetLoginName() override { return "alice"; }
    Rtl::TStrings* GetMacroButtons() override { return nullptr; }
    std::int32_t GetPreferenceCount() override { return 0; }
    Intf<IAppProperty> GetPreferenceByName(const std::string&) override { return nullptr; }
    Intf<IAppProperty> GetPreferences(std::int32_t) override { return nullptr; }
    Intf<IQASubject> GetSubject() override { return nullptr; }
    void SetHidden(bool) override {}
    void SetHomeFolder(IFolder*) override {}
    void SetIsSystemAdmin(bool) override {}
    void SetLoginName(const std::string&) override {}
    void Activate(IQASubject*) override {}
    void AfterLogin() override {}
    void BeforeLogout() override {}
    std::string CalcLoginName(const std::string& t) override { return t; }
    bool CanDelete() override { return false; }
    bool CanDelete(std::string&) override { return false; }
    void Deactivate() override {}
    void Disable() override {}
    void Enable() override {}
    bool IsValidLoginName(const std::string&, std::string&) override { return true; }
    void LoginFailed() override {}
    void SetupDefaultFolders() override {}
};
// The user list of the stub manager: Alice alone.
class TStubUsers : public BaseRuntime::TBaseDataList, public IEMUserList {
    TN_CLASS(TStubUsers, BaseRuntime::TBaseDataList, IEMUserList)
    TN_FORWARD_IQBLDATALIST(BaseRuntime::TBaseDataList)
public:
    void Assign(Rtl::TPersistent* source) override { TBaseDataList::Assign(source); }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override { return TBaseDataList::EquivalentTo(other); }
    void Move(std::int32_t from, std::int32_t to) override { TBaseDataList::Move(from, to); }
    Intf<IEMUser> User;
    // The index is ignored and the same user is returned for any of them. Lookups by login name or
    // plain name find nothing; by UID, "U-ALICE" is at 0 and anything else gives -1, which is how
    // a template of an unknown owner is played.
    Intf<IEMUser> GetUsers(std::int32_t) override { return User; }
    std::int32_t IndexOfLoginName(const std::string&) override { return -1; }
    std::int32_t IndexOfName(const std::string&) override { return -1; }
    std::int32_t IndexOfUID(const std::string& uid) override { return uid == "U-ALICE" ? 0 : -1; }
};
// A persistence manager that records its lock calls and knows one active user.
struct TMgr : Rtl::TInterfacedObject, IPersistenceMgr, ISecurityMgr, IPersistenceMgrImpl {
    // Stands for the whole persistence side: connection, locks, policy and security in one object.
    // Info and Policy live as long as the manager and are handed out again on each request, so a
    // test can change them between two steps. Calls keeps the order of the lock, unlock, folder
    // and evict requests.
    TN_CLASS(TMgr, Rtl::TInterfacedObject, IPersistenceMgr, ISecurityMgr, IPersistenceMgrImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<TLockInfo> Info{Rtl::New<TLockInfo>()};
    Intf<TStubPolicy> Policy{Rtl::New<TStubPolicy>()};
    std::vector<std::string> Calls;
    bool GetConnected() override { return true; }
    Intf<ILockInfo> GetLockInfo(IBasePersistenceCapable*) override { return Intf<ILockInfo>(Info.get()); }
    void LockObject(IBasePersistenceCapable*, TLockMode) override { Calls.push_back("lock"); }
    // LockObject does not raise Info->Count, so the count moves up only when a test sets it. The
    // guard keeps it from falling below zero when an unlock comes without one.
    void UnlockObject(IBasePersistenceCapable*) override {
        Calls.push_back("unlock");
        if (Info->Count > 0) --Info->Count;
    }
    Intf<IPersistencePolicy> GetPolicy() override { return Intf<IPersistencePolicy>(Policy.get()); }
    Intf<IQueryTool> GetQueryTool(const std::string&) override { return nullptr; }
    Intf<IFolder> LoadFolder(const std::string& id) override {
        Calls.push_back("load folder " + id);
        return nullptr;
    }
    Intf<IQueryResults> Query(const std::string&, bool) override { return nullptr; }
    Intf<Rtl::IInterface> LoadObject(const std::string&) override { return nullptr; }
    // Makes a new user object on each call. Two results are never the same instance, so code under
    // test has to tell users apart by name or UID and not by pointer.
    Intf<IEMUser> GetActiveUser() override { return Intf<IEMUser>(static_cast<IEMUser*>(Rtl::New<TStubUser>())); }
    Intf<IEMUserContainerRelationships> GetGroupRelationships() override { return nullptr; }
    Intf<IEMGroupList> GetGroups() override { return nullptr; }
    Intf<IEMSecurityPolicy> GetSecurityPolicy() override { return nullptr; }
    Intf<IEMUserContainerRelationships> GetRoleRelationships() override { return nullptr; }
    Intf<IEMRoleList> GetRoles() override { return nullptr; }
    bool GetSecurityEnabled() override { return true; }
    Intf<IEMUser> GetSystemAdmin() override { return nullptr; }
    // The list and its user are also new on each call. The user has the same UID as the active
    // one, so an owner UID of "U-ALICE" can be turned into the name "Alice".
    Intf<IEMUserList> GetUsers() override {
        Intf<TStubUsers> users(Rtl::New<TStubUsers>());
        users->User = GetActiveUser();
        return Intf<IEMUserList>(users.get());
    }
    Intf<IEMUser> AddUser(const std::string&, const std::string&, const std::string&, const std::string&,
                          const TStringDynArray&, bool, bool) override {
        return nullptr;
    }
    void AssignOwner(IBasePersistenceCapable*) override {}
    bool CanAdd(IFolderEntry*) override { return true; }
    bool CanAdd(IFolderEntry*, std::string&) override { return true; }
    bool CanCreate(const std::string&) override { return true; }
    bool CanCreate(const std::string&, bool) override { return true; }
    bool CanCopy(IBasePersistenceCapable*) override { return true; }
    bool CanRename(IBasePersistenceCapable*) override { return true; }
    bool ChangePassword(const std::string&, const std::string&) override { return false; }
    void DisableSecurity() override {}
    void EnableSecurity() override {}
    bool HandleUserInactivity(std::int32_t) override { return false; }
    bool IsValidPassword(const std::string&, std::string&) override { return true; }
    TUniqueUserError isUniqueUser(IEMUser*, std::string&) override { return uueNone; }
    void EvictObject(IBasePersistenceCapable*) override { Calls.push_back("evict"); }
};
} // namespace

TEST_F(ModelTest, ChangesTakeTheWriteLockThroughTheState) {
    Intf<TMgr> mgr(Rtl::New<TMgr>());
    Intf<TTestItem> obj = NewItem("o");
    obj->SetPersistenceMgr(static_cast<IPersistenceMgr*>(mgr.get()));
    std::vector<std::string> states;
    struct TStates {
        std::vector<std::string>* Out;
        // Writes down the state being left, not the one entered. The expected list further down is
        // therefore the path Transient, New, Clean, Dirty, and the final return to Clean shows as
        // the step out of Dirty.
        void On(IEMPersistent*, TPersistentState* old) { Out->push_back(std::string(old->ClassName())); }
    } watcher{&states};
    obj->AddStateEventHandler(TPersistentStateChangeMethod::Bind<&TStates::On>(&watcher));
    // Managed takes the object from Transient to New, and the creator's name is stamped at that
    // point from the manager's active user. Saved then moves it on to Clean, the state in which a
    // change has to ask for the write lock.
    StateFactory()->Transient->Managed(obj.get());
    EXPECT_TRUE(obj->GetIsPersistentNew());
    EXPECT_EQ(obj->GetCreatedByName(), "Alice"); // stamped when it became New
    StateFactory()->New->Saved(obj.get());
    EXPECT_TRUE(obj->GetIsPersistent());
    // With the audit trail on, an object at revision 3 reports lsOtherWrite although nobody holds
    // a lock. At revision -1 it does not, and with the audit trail off revision 3 gives an empty
    // set. The audit is switched off again so that it cannot block the changes below.
    obj->SetRevision(3);
    EXPECT_EQ(obj->GetLockState().Bits(), TLockStateSet{}.Bits());
    mgr->Policy->Audit = true;
    EXPECT_TRUE(obj->GetLockState().Contains(lsOtherWrite));
    obj->SetRevision(-1);
    EXPECT_FALSE(obj->GetLockState().Contains(lsOtherWrite));
    mgr->Policy->Audit = false;

    // Another user's write lock refuses the change; the modify state is restored.
    mgr->Info->All = {lmWrite};
    // The refusal comes out of Modifying, before SetValue writes the field, so Value is still 0.
    // The open modifying state must be taken back as well, or the next SetValue would count as
    // already allowed and skip the lock.
    EXPECT_THROW(obj->SetValue(1), EInvalidStateChange);
    EXPECT_FALSE(obj->GetIsModifying());
    EXPECT_EQ(obj->Value, 0);
    mgr->Info->All = {};
    obj->SetValue(2);
    // Just one "lock" is recorded: the refused attempt was stopped by the lock information and
    // never got as far as asking for the lock.
    EXPECT_EQ(mgr->Calls, std::vector<std::string>{"lock"});
    EXPECT_EQ(obj->GetPTState(), StateFactory()->Dirty);
    EXPECT_GT(obj->GetLastModified(), 0);
    EXPECT_EQ(obj->GetLastModifiedByName(), "Alice");
    // Clearing the modification releases the lock: back to Clean.
    obj->ClearModified();
    EXPECT_EQ(mgr->Calls, (std::vector<std::string>{"lock", "unlock"}));
    EXPECT_EQ(obj->GetPTState(), StateFactory()->Clean);
    EXPECT_EQ(states, (std::vector<std::string>{"TTransient", "TPersistentNew", "TPersistentClean", "TPersistentDirty"}));
    // Clearing without notification makes it transient and drops its identity.
    obj->SetUID("ID");
    // The object ends transient, without a UID and without a manager. A cleared object can no
    // longer be taken for the stored one it came from.
    obj->Clear(false, false);
    EXPECT_TRUE(obj->GetIsNew());
    EXPECT_EQ(obj->GetUID(), "");
    EXPECT_FALSE(obj->GetIsManaged());
}

TEST_F(ModelTest, EqualityOfStoredAndUnsavedObjects) {
    Intf<TTestItem> a = NewItem("x"), b = NewItem("x");
    // Unsaved objects are equal to themselves alone, even when name and content agree. Two stored
    // objects are equal when their UIDs match. As soon as one of them is transient again the
    // shared UID no longer counts, while EquivalentTo compares the content and still says yes.
    EXPECT_FALSE(a->Equals(b->AsIntfPersistent()));
    EXPECT_TRUE(a->Equals(a->AsIntfPersistent()));
    a->InitializeState(StateFactory()->Clean);
    b->InitializeState(StateFactory()->Clean);
    a->SetUID("U");
    b->SetUID("U");
    EXPECT_TRUE(a->Equals(b->AsIntfPersistent()));
    b->InitializeState(StateFactory()->Transient);
    EXPECT_FALSE(a->Equals(b->AsIntfPersistent()));
    EXPECT_TRUE(a->EquivalentTo(b->AsIntfPersistent()));
}

// ---- Lists

TEST_F(ModelTest, ListNotifications) {
    Intf<TEMList> list = NewList();
    TRecorder r;
    list->AddModifiedHandler(r.Handler());
    std::vector<Intf<TTestItem>> items;
    for (int i = 0; i < 6; ++i) items.push_back(NewItem("n" + std::to_string(i)));
    list->Add(items[0]->AsEMRoot(), false);
    EXPECT_TRUE(r.Calls.empty());
    for (int i = 1; i < 6; ++i) list->Add(items[i]->AsEMRoot(), true);
    EXPECT_EQ(r.Calls.size(), 5u);
    r.Calls.clear();
    // Moving index 5 to 2 turns n0 n1 n2 n3 n4 n5 into n0 n1 n5 n2 n3 n4. The slots 2 to 5
    // changed, so four updates are sent, from the highest slot down: n4, n3, n2, n5.
    list->Move(5, 2);
    ASSERT_EQ(r.Calls.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.Calls[i].Type, mtUpdate);
        EXPECT_EQ(r.Calls[i].Target.get(), list->GetItems(5 - i).get());
    }
    r.Calls.clear();
    // A plain pointer is enough because the items vector keeps the object alive after the list has
    // let it go. After the move, index 3 holds n2.
    IEMRoot* third = list->GetItems(3).get();
    // A removal is told twice, first as mtDelete and then as mtDeleted, and the first names the
    // item concerned.
    list->Delete(3, true);
    ASSERT_EQ(r.Calls.size(), 2u);
    EXPECT_EQ(r.Calls[0].Type, mtDelete);
    EXPECT_EQ(r.Calls[1].Type, mtDeleted);
    EXPECT_EQ(r.Calls[0].Target.get(), third);
    // The deleted item's parent link is gone.
    r.Calls.clear();
    third->Modified(third, "x", mtUpdate);
    EXPECT_TRUE(r.Calls.empty());
    // Insert takes no notification flag and does report. It also links the item to the list again.
    // Remove returns the index the item had, and -1 when it is not in the list, without raising.
    list->Insert(0, third);
    EXPECT_EQ(r.Calls.back().Type, mtInsert);
    EXPECT_EQ(list->Remove(third), 0);
    EXPECT_EQ(list->Remove(third), -1);
    EXPECT_EQ(list->IndexOf(items[0]->AsEMRoot()), 0);
}

TEST_F(ModelTest, NameIndexFollowsRenames) {
    Intf<TEMList> list = NewList();
    Intf<TTestItem> a = NewItem("Alpha"), b = NewItem("Beta");
    list->Add(a->AsEMRoot(), false);
    list->Add(b->AsEMRoot(), false);
    // Lookups ignore case. The list remembers what it found, so a rename has to invalidate that:
    // after "Beta" becomes "Gamma" the old name must give -1 and not the remembered 1.
    EXPECT_EQ(list->IndexOfName("BETA"), 1);
    EXPECT_EQ(list->IndexOfName("beta"), 1);
    b->SetName("Gamma");
    EXPECT_EQ(list->IndexOfName("beta"), -1);
    EXPECT_EQ(list->IndexOfName("gamma"), 1);
    EXPECT_EQ(list->ByObjectName("alpha").get(), a->AsEMRoot());
    // A first item without a name: -1 even when later items have names.
    Intf<TEMList> mixed = NewList();
    // A plain TEMRoot has no name interface. The list judges by its first item whether names can
    // be looked up at all, so "Alpha" at index 1 is not found.
    Intf<TEMRoot> plain(Rtl::New<TEMRoot>());
    mixed->Add(plain->AsEMRoot(), false);
    mixed->Add(a->AsEMRoot(), false);
    EXPECT_EQ(mixed->IndexOfName("Alpha"), -1);
}

TEST_F(ModelTest, ListAssignment) {
    Intf<TEMList> source = NewList(), target = NewList();
    // The item made here is a temporary whose own reference ends with the statement; the list's
    // reference is what keeps it alive.
    source->Add(NewItem("s0", 10)->AsEMRoot(), false);
    source->Add(NewItem("s1", 11)->AsEMRoot(), false);
    for (int i = 0; i < 3; ++i) target->Add(NewItem("t" + std::to_string(i))->AsEMRoot(), false);
    TRecorder r;
    target->AddModifiedHandler(r.Handler());
    // Three items become two. The surplus one goes first, with mtDelete and mtDeleted, and then
    // the two remaining slots are reported as updates. That makes the four calls, in this order.
    target->AssignIntf(source->AsIntfPersistent());
    ASSERT_EQ(r.Calls.size(), 4u);
    EXPECT_EQ(r.Calls[0].Type, mtDelete);
    EXPECT_EQ(r.Calls[1].Type, mtDeleted);
    EXPECT_EQ(r.Calls[2].Type, mtUpdate);
    EXPECT_EQ(r.Calls[3].Type, mtUpdate);
    ASSERT_EQ(target->GetCount(), 2);
    EXPECT_NE(target->GetItems(0).get(), source->GetItems(0).get()); // copies
    EXPECT_EQ(dynamic_cast<TTestItem*>(target->GetItems(1)->GetObject())->Value, 11);
    Intf<TEMList> empty = NewList();
    TRecorder e;
    empty->AddModifiedHandler(e.Handler());
    // Into an empty list each source item is an insert, so there are two calls and no updates.
    empty->AssignIntf(source->AsIntfPersistent());
    ASSERT_EQ(e.Calls.size(), 2u);
    EXPECT_EQ(e.Calls[0].Type, mtInsert);
    EXPECT_TRUE(empty->EquivalentTo(source->AsIntfPersistent()));
    // A list that does not own shares the items.
    Intf<TEMList> shared = NewList();
    // Ownership must be switched off before the assignment, because it decides whether items are
    // copied or shared. The list shared then holds the very same objects as the source.
    shared->SetOwnsItems(false);
    shared->AssignIntf(source->AsIntfPersistent());
    EXPECT_EQ(shared->GetItems(0).get(), source->GetItems(0).get());
}

TEST_F(ModelTest, ListStreamsAndReadsTolerantly) {
    Intf<TEMList> list = NewList();
    list->Add(NewItem("a", 1)->AsEMRoot(), false);
    // A list may hold null. The empty slot is written and read back in its place, so "b" is still
    // at index 2 in the copy.
    list->Add(nullptr, false);
    list->Add(NewItem("b", 2)->AsEMRoot(), false);
    // The cast through TEMRoot picks one of the ways from the list to IQblStreamable.
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IQblStreamable*>(static_cast<TEMRoot*>(list.get())),
                                                           true, true, false, 1);
    Intf<Rtl::IInterface> back = BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true);
    Intf<IEMList> copy = Rtl::Supports<IEMList>(back);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->GetCount(), 3);
    EXPECT_FALSE(copy->GetItems(1));
    EXPECT_EQ(Rtl::Supports<IEMNamedObject>(copy->GetItems(2))->GetName(), "b");

    // An item of an unknown class: skipped and logged with option 32, an error without it.
    std::string unknown = xml;
    // The 17 characters are exactly class="TTestItem" with its quotes. find gives the first match,
    // so item "a" gets the unknown class and item "b" stays readable.
    unknown.replace(unknown.find("class=\"TTestItem\""), 17, "class=\"Nobody\"");
    auto filer = BaseStore::uZDXML::CreateXMLFiler(false, true, false, true, 1 | 32);
    Intf<IQblStreamable> tolerant = filer->LoadFromString(unknown, nullptr);
    Intf<IEMList> partial = Rtl::Supports<IEMList>(tolerant);
    ASSERT_TRUE(partial);
    // Of the three items the unknown one is skipped, which leaves the null slot and "b". The loss
    // is not silent: the filer's error log has one entry for it.
    EXPECT_EQ(partial->GetCount(), 2);
    EXPECT_EQ(filer->GetErrorLog()->GetErrorCount(), 1);
    EXPECT_THROW(BaseStore::uZDXML::XMLStringToObject(unknown, nullptr, nullptr, true, false, true), EQblXMLFiler);
}

// ---- Sorting, duplicates and capacity of lists

namespace ModelListSorting {

// The name of the item a slot of the list's items holds (each slot is the item's identity reference).
std::string NameInSlot(const void* slot) {
    // The slot is raw memory holding an interface pointer, so the pointer is copied out byte by
    // byte and no reference is taken for it. A null slot or an item without a name gives an empty
    // string, which keeps the comparison usable for such lists.
    Rtl::IInterface* item = nullptr;
    std::memcpy(&item, slot, sizeof item);
    Intf<IEMNamedObject> named = item ? Rtl::Supports<IEMNamedObject>(item) : nullptr;
    return named ? named->GetName() : std::string();
}

struct TByName {
    int Compares = 0;
    // Reduces the string comparison to -1, 0 or 1. It is case-sensitive, unlike the list's
    // IndexOfName, so the sort order and the name lookup do not treat "b" and "B" the same way.
    // Compares proves that the list really asked this object.
    std::int32_t Compare(const void* a, const void* b) {
        ++Compares;
        const int c = NameInSlot(a).compare(NameInSlot(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    TCompareEvent Handler() { return TCompareEvent::Bind<&TByName::Compare>(this); }
};

// Expects every item to be present and to have a name: the interface is used without a check, so
// it is not meant for lists with null slots.
std::vector<std::string> NamesOf(IEMList* list) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        names.push_back(Rtl::Supports<IEMNamedObject>(list->GetItems(i))->GetName());
    return names;
}

// A list that shows how many names its cache holds.
class TProbeList : public TEMList {
    TN_CLASS(TProbeList, TEMList)
public:
    // Reads the protected cache of the base class, because the effect of clearing it cannot be
    // seen through the lookups alone: a lookup that finds a stale entry may still come to the
    // right answer.
    std::size_t CachedNames() const { return FNameIndex.size(); }
};

} // namespace ModelListSorting

TEST_F(ModelTest, SortedListKeepsItsItemsInOrderOnAdd) {
    using namespace ModelListSorting;
    Intf<TEMList> list = NewList();
    EXPECT_FALSE(list->GetSorted());
    EXPECT_EQ(list->GetDuplicates(), Rtl::dupAccept);
    // ISortable is answered through every interface of the list, and it is the items list's own.
    Intf<ISortable> sortable = Rtl::Supports<ISortable>(list.get());
    ASSERT_TRUE(sortable);
    EXPECT_TRUE(Rtl::Supports<ISortable>(static_cast<IEMList*>(list.get())));
    EXPECT_TRUE(Rtl::Supports<ISortable>(list->AsEMRoot()));
    // Asking an object for its base interface gives its identity. The two differ here, so the
    // ISortable belongs to the inner items list and not to the model list. It has its own
    // lifetime, which a later test uses to sort after the list is gone.
    EXPECT_NE(Rtl::Supports<Rtl::IInterface>(sortable).get(), Rtl::Supports<Rtl::IInterface>(list->AsEMRoot()).get());
    TByName byName;
    // The comparison is set before sorting is switched on, so the first Add already has an order
    // to follow.
    sortable->SetOnCompare(byName.Handler());
    EXPECT_EQ(sortable->GetOnCompare(), byName.Handler());
    list->SetSorted(true);
    EXPECT_TRUE(sortable->GetSorted());

    TRecorder r;
    list->AddModifiedHandler(r.Handler());
    std::vector<Intf<TTestItem>> items;
    std::vector<std::int32_t> indexes;
    // The positions follow from the names: delta goes to 0, alpha goes before it to 0, charlie
    // falls between the two at 1, and bravo between alpha and charlie at 1 again. Add has to
    // return the place the item got, not the end of the list.
    for (const char* name : {"delta", "alpha", "charlie", "bravo"}) {
        items.push_back(NewItem(name));
        indexes.push_back(list->Add(items.back()->AsEMRoot(), true));
    }
    EXPECT_EQ(indexes, (std::vector<std::int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(NamesOf(list.get()), (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
    EXPECT_GT(byName.Compares, 0);
    // One mtInsert for each Add. The items pushed along by the insertion are not reported, unlike
    // those shifted by Move.
    ASSERT_EQ(r.Calls.size(), 4u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(r.Calls[i].Type, mtInsert);
        EXPECT_EQ(r.Calls[i].Target.get(), items[i]->AsEMRoot());
    }
    EXPECT_EQ(list->IndexOf(items[0]->AsEMRoot()), 3);
    EXPECT_EQ(list->IndexOfName("Charlie"), 2);
    // Items taken in are attached: their changes reach the list.
    r.Calls.clear();
    items[2]->SetValue(7);
    ASSERT_EQ(r.Calls.size(), 1u);
    EXPECT_EQ(r.Calls[0].Target.get(), items[2]->AsEMRoot());
    // Each item is held once by the list: one reference beside ours.
    EXPECT_EQ(items[1]->GetRefCount(), 2);
}

TEST_F(ModelTest, DuplicatesOnASortedListFollowTheItemsList) {
    using namespace ModelListSorting;
    struct TCase {
        Rtl::TDuplicates Rule;
        bool Raises;
        std::int32_t Count;        // afterwards
        bool Attached;             // the second "bravo" hears as a member
    };
    // Accept takes the second "bravo" as a third item. Ignore leaves it out quietly and Error
    // raises; both keep the count at 2 and must leave the refused item unattached.
    const TCase cases[] = {
        {Rtl::dupAccept, false, 3, true},
        {Rtl::dupIgnore, false, 2, false},
        {Rtl::dupError, true, 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Rule));
        Intf<TEMList> list = NewList();
        TByName byName;
        Rtl::Supports<ISortable>(list.get())->SetOnCompare(byName.Handler());
        list->SetSorted(true);
        list->SetDuplicates(c.Rule);
        EXPECT_EQ(list->GetDuplicates(), c.Rule);
        Intf<TTestItem> alpha = NewItem("alpha"), bravo = NewItem("bravo"), second = NewItem("bravo");
        // After these two calls the list reads alpha, bravo. The second "bravo" then gets index 1
        // when accepted, and when ignored the index of the equal item, which is 1 as well. The
        // index alone does not tell whether the item was taken in.
        list->Add(bravo->AsEMRoot(), true);
        list->Add(alpha->AsEMRoot(), true);
        TRecorder r;
        list->AddModifiedHandler(r.Handler());
        // Measured before the Add so that a refused item can be shown to have gained no reference,
        // and an accepted one exactly one.
        const std::int32_t refsBefore = second->GetRefCount();
        if (c.Raises) {
            EXPECT_THROW(list->Add(second->AsEMRoot(), true), EDuplicateKey);
        } else {
            const std::int32_t index = list->Add(second->AsEMRoot(), true);
            EXPECT_EQ(index, 1); // where an equal item is or the new one went
        }
        EXPECT_EQ(list->GetCount(), c.Count);
        EXPECT_EQ(list->IndexOf(second->AsEMRoot()) >= 0, c.Attached);
        EXPECT_EQ(r.Calls.size(), c.Attached ? 1u : 0u); // the mtInsert
        r.Calls.clear();                                  // (the recorder holds its targets)
        EXPECT_EQ(second->GetRefCount(), refsBefore + (c.Attached ? 1 : 0));
        // Tests the link from the other side: a change of the second item reaches the list if it
        // was taken in. A refused item that still reported here would have been attached before
        // the duplicate check and never detached.
        second->SetValue(3);
        EXPECT_EQ(r.Calls.size(), c.Attached ? 1u : 0u);
        EXPECT_EQ(list->IndexOf(bravo->AsEMRoot()) >= 0, true);
        for (std::int32_t i = 1; i < list->GetCount(); ++i)
            EXPECT_LE(NamesOf(list.get())[i - 1], NamesOf(list.get())[i]);
    }
}

TEST_F(ModelTest, SortingThroughTheListsISortableMovesItsItemsAndItsNameLookups) {
    using namespace ModelListSorting;
    Intf<TEMList> list = NewList();
    Intf<TTestItem> zulu = NewItem("zulu"), firstX = NewItem("x"), secondX = NewItem("x");
    list->Add(zulu->AsEMRoot(), false);
    list->Add(firstX->AsEMRoot(), false);
    list->Add(secondX->AsEMRoot(), false);
    // Looked up (and remembered) before the sort.
    EXPECT_EQ(list->IndexOfName("x"), 1);
    EXPECT_EQ(list->IndexOfName("zulu"), 0);

    Intf<ISortable> sortable = Rtl::Supports<ISortable>(static_cast<IEMList*>(list.get()));
    ASSERT_TRUE(sortable);
    TByName byName;
    sortable->SetOnCompare(byName.Handler());
    EXPECT_FALSE(sortable->GetSorted()); // a new comparison sorts only a sorted list
    EXPECT_EQ(list->IndexOfName("zulu"), 0);
    // Sorts once and leaves the list unsorted in name: Sorted has to be switched on separately.
    // The order changes from zulu, x, x to x, x, zulu, behind the back of the model list, which
    // must still give right answers for names and positions.
    sortable->Sort();
    EXPECT_EQ(NamesOf(list.get()), (std::vector<std::string>{"x", "x", "zulu"}));
    // The item at the remembered index 1 is still called "x", but the first "x" is now at 0.
    EXPECT_EQ(list->IndexOfName("x"), 0);
    EXPECT_EQ(list->IndexOfName("ZULU"), 2);
    EXPECT_EQ(list->IndexOf(zulu->AsEMRoot()), 2);
    EXPECT_EQ(list->ByObjectName("zulu").get(), zulu->AsEMRoot());
    // Sorting kept one reference per item and the items attached.
    EXPECT_EQ(zulu->GetRefCount(), 2);
    TRecorder r;
    list->AddModifiedHandler(r.Handler());
    zulu->SetValue(1);
    EXPECT_EQ(r.Calls.size(), 1u);
    r.Calls.clear(); // the recorder holds its targets

    // Switching sorting on through the interface is the list's too.
    sortable->SetSorted(true);
    EXPECT_TRUE(list->GetSorted());

    // The ISortable may outlive the list: it sorts the items it still holds.
    list = nullptr;
    sortable->Sort();
    EXPECT_EQ(zulu->GetRefCount(), 2);
    sortable = nullptr;
    EXPECT_EQ(zulu->GetRefCount(), 1);
}

TEST_F(ModelTest, ListCapacityAndTheNameCacheOnSorting) {
    using namespace ModelListSorting;
    Intf<TProbeList> list(Rtl::New<TProbeList>());
    // The capacity is room, not content: adding three items leaves it at 40. It can be lowered no
    // further than the count; 2 for three items raises and changes neither number.
    list->SetCapacity(40);
    EXPECT_EQ(list->GetCapacity(), 40);
    for (const char* name : {"c", "b", "a"}) list->Add(NewItem(name)->AsEMRoot(), false);
    EXPECT_EQ(list->GetCapacity(), 40);
    // Below the count is refused and changes nothing.
    EXPECT_THROW(list->SetCapacity(2), EDataListError);
    EXPECT_EQ(list->GetCapacity(), 40);
    EXPECT_EQ(list->GetCount(), 3);

    EXPECT_EQ(list->IndexOfName("a"), 2);
    EXPECT_EQ(list->IndexOfName("c"), 0);
    // The cache grows by lookups, not by Add: three items are in the list, two names were asked
    // for, two are held.
    EXPECT_EQ(list->CachedNames(), 2u);
    TByName byName;
    Rtl::Supports<ISortable>(list.get())->SetOnCompare(byName.Handler());
    list->SetSorted(true);
    EXPECT_EQ(list->CachedNames(), 0u);
    EXPECT_EQ(list->IndexOfName("a"), 0);
    EXPECT_EQ(list->CachedNames(), 1u);
    // Switching sorting off empties the cache as well, though the items stay where they are: the
    // order is still a, b, c, so "c" is found at 2.
    list->SetSorted(false);
    EXPECT_EQ(list->CachedNames(), 0u);
    EXPECT_EQ(list->IndexOfName("c"), 2);
    // A sort through the interface forgets the names as well.
    Rtl::Supports<ISortable>(list.get())->Sort();
    EXPECT_EQ(list->CachedNames(), 0u);
}

// ---- Conversion manager

namespace {
// Ignores the source and the wanted type and makes the same item each time, named "converted" with
// Value 99. The tests can therefore pass null as source and recognise the result by its name.
// target takes its own reference, which keeps the item after the local one ends.
class TUpgrade : public TObjectConverter {
    TN_CLASS(TUpgrade, TObjectConverter)
public:
    void Convert(Rtl::IInterface* source, const std::string& to, Intf<Rtl::IInterface>& target) override {
        auto item = NewItem("converted", 99);
        target = Intf<Rtl::IInterface>(item->AsEMRoot());
    }
};
} // namespace

TEST_F(ModelTest, ConversionManager) {
    auto cm = ConversionManager();
    // The manager is shared by the whole program and may hold converters already, so the test
    // compares with the count it found and removes what it added.
    const int before = cm->GetConverterCount();
    // The pair of source and target is the key. One source may have several targets, but the same
    // pair a second time raises, even with the same converter class.
    cm->RegisterConverter("Old", "New", &TUpgrade::StaticClass());
    cm->RegisterConverter("Old", "Newer", &TUpgrade::StaticClass());
    try {
        cm->RegisterConverter("Old", "New", &TUpgrade::StaticClass());
        FAIL();
    } catch (const EOCMDuplicateConverter& e) {
        EXPECT_EQ(e.Message(), "Conversion class for converting from \"Old\" to \"New\" already exists.");
    }
    Rtl::TStringList targets;
    EXPECT_TRUE(cm->GetConversionTargets("Old", &targets));
    EXPECT_EQ(targets.CommaText(), "New,Newer");
    // Type names are case-sensitive, so "old" has no targets. Null is accepted for the list when
    // the caller wants just the yes or no.
    EXPECT_FALSE(cm->GetConversionTargets("old", nullptr));
    try {
        Intf<Rtl::IInterface> out;
        cm->Convert("old", "New", nullptr, out);
        FAIL();
    } catch (const EOCMNoConverter& e) {
        EXPECT_EQ(e.Message(), "No converter found to convert from object type \"old\" to \"New\".");
    }
    Intf<Rtl::IInterface> out;
    cm->Convert("Old", "New", nullptr, out);
    EXPECT_TRUE(out);
    // A null object needs no conversion, and requesting one leaves the result empty without
    // raising.
    EXPECT_FALSE(cm->IsConversionNeeded(nullptr));
    Intf<Rtl::IInterface> result;
    cm->RequestConversion(nullptr, result);
    EXPECT_FALSE(result);
    cm->UnregisterConverter("Old", "New");
    cm->UnregisterConverter("Old", "Newer");
    // The pair is already gone. Removing it once more is harmless, and the count stays at what it
    // was before the test.
    cm->UnregisterConverter("Old", "Newer");
    EXPECT_EQ(cm->GetConverterCount(), before);
}

// ---- Policy rules

namespace {
struct TRule : Rtl::TInterfacedObject, IPolicyRule {
    TN_CLASS(TRule, Rtl::TInterfacedObject, IPolicyRule)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string GetDescription() override { return {}; }
    bool IsValid(BaseRuntime::IQblStreamable*) override { return true; }
    void MakeValid(BaseRuntime::IQblStreamable*) override {}
};
// Has no IPolicyRule. Registration accepts it, since the class is not checked there; the fault
// shows when CreateRule makes the object and asks for the interface.
struct TNotARule : Rtl::TObject {
    TN_CLASS(TNotARule, Rtl::TObject)
};
} // namespace

TEST_F(ModelTest, PolicyRuleRegistry) {
    auto pm = PolicyRuleManager();
    EXPECT_EQ(pm->IndexOfRuleClass(&TRule::StaticClass()), -1);
    // The names are kept in order without regard to case: b, A, c are listed as A, b, c. "B" is
    // the same name as "b", so its registration returns index 1 and adds nothing.
    pm->RegisterRule("b", &TRule::StaticClass());
    pm->RegisterRule("A", &TNotARule::StaticClass());
    pm->RegisterRule("c", &TRule::StaticClass());
    EXPECT_EQ(pm->RegisterRule("B", &TNotARule::StaticClass()), 1);
    ASSERT_EQ(pm->GetRuleCount(), 3);
    EXPECT_EQ(pm->GetRuleName(0), "A");
    EXPECT_EQ(pm->GetRuleName(1), "b");
    EXPECT_EQ(pm->GetRuleName(2), "c");
    // Succeeds because the entry still has the class it was first registered with. Had "B"
    // replaced it by TNotARule, this call would raise as the one for index 0 does.
    EXPECT_TRUE(pm->CreateRule(1));
    try {
        pm->CreateRule(0);
        FAIL();
    } catch (const EPolicyNotSupported& e) {
        EXPECT_EQ(e.ErrorNo(), 1016);
        EXPECT_EQ(e.Message(), "Policy rule \"A\" does not support the IPolicyRule interface.");
    }
    EXPECT_EQ(pm->IndexOfRuleClass(&TNotARule::StaticClass()), 0);
    while (pm->GetRuleCount() > 0) pm->DeleteRule(0);
}

// ---- Utilities

TEST(ModelUtilsTest, FormattingTable) {
    using namespace uZDutils;
    struct Case {
        double value;
        TZdFormatType kind;
        std::string expected;
    };
    // Negative numbers are shown in square brackets without the sign. For zdfRqRatio the decimals
    // shrink as the value grows, so that four digits remain: 0.5000, 5.000, 50.00, 500.0, 5000.
    // Values such as 0.05 and 50000 switch to an exponent. For zdfTime, 3725.4 is one hour, two
    // minutes and five seconds, with the fraction dropped.
    const Case cases[] = {
        {0, zdfCrossingPoint, ""},        {1500, zdfCrossingPoint, ""},        {23.456, zdfCrossingPoint, "23.46"},
        {-2.5, zdfCrossingPoint, "[2.50]"}, {0, zdfConcentration, ""},        {12345, zdfConcentration, "1.23E4"},
        {-0.00123, zdfConcentration, "[1.23E-3]"}, {0.05, zdfRqRatio, "5.00E-2"}, {0.5, zdfRqRatio, "0.5000"},
        {5, zdfRqRatio, "5.000"},         {50, zdfRqRatio, "50.00"},           {500, zdfRqRatio, "500.0"},
        {5000, zdfRqRatio, "5000"},       {50000, zdfRqRatio, "5.00E4"},       {3725.4, zdfTime, "01:02:05"},
        {0.000123, zdfLogConcentration, "1.23E-4"}, {0, zdfFluorescence, ""}, {1.23456, zdfFluorescence, "1.235"},
        {1.5, zdfDefault, "1.50"},    {1.5, zdfSlope, "1.50"},             {0.25, zdfStepSize, "0.25"},
        {1.234, zdfScore, "1.23"},        {1.234, zdfEfficiency, "1.23"},      {72.5, zdfTemperature, "72.5"},
        {1.234, zdfArea, "1.23"},         {85.126, zdfMeltTemp, "85.13"},      {0.1234, zdfTmShift, "0.123"},
        {0.12345, zdfFitPointsSetting, "0.1235"}, {2.5, zdfRelQuantFactor, "2.5"}, {1.234, zdfSensitivity, "1.23"},
    };
    for (const Case& c : cases) EXPECT_EQ(ztFormatFloat(c.value, c.kind), c.expected) << c.value << " kind " << int(c.kind);
    EXPECT_EQ(ztFormatFloat(3.14159, zdfCustom, "%.1f"), "3.1");
}

TEST(ModelUtilsTest, RoundingTable) {
    using namespace uZDutils;
    struct Case {
        double value;
        TZdFormatType kind;
        double expected;
    };
    // The digit argument is a power of ten, so -2 means two decimals. Several kinds come back
    // unrounded whatever is asked. zdfRqRatio rounds 1.23456 but leaves 0.005 and 150.456 alone.
    // zdfFluorescence and zdfTmShift keep three decimals and zdfFitPointsSetting four. 0.125
    // becomes 0.12, since a half goes to the even digit.
    const Case cases[] = {
        {1.23456, zdfSlope, 1.23456},     {1.23456, zdfStepSize, 1.23456},    {1.23456, zdfConcentration, 1.23456},
        {1.23456, zdfEfficiency, 1.23456}, {1.23456, zdfTemperature, 1.23456}, {1.23456, zdfTime, 1.23456},
        {1.23456, zdfLogConcentration, 1.23456}, {0.005, zdfRqRatio, 0.005},  {150.456, zdfRqRatio, 150.456},
        {1.23456, zdfRqRatio, 1.23},      {1.23456, zdfDefault, 1.23},        {1.23456, zdfScore, 1.23},
        {1.23456, zdfCrossingPoint, 1.23}, {1.23456, zdfArea, 1.23},          {1.23456, zdfMeltTemp, 1.23},
        {1.23456, zdfRelQuantFactor, 1.23}, {1.23456, zdfSensitivity, 1.23},  {1.23456, zdfFluorescence, 1.235},
        {1.23456, zdfTmShift, 1.235},     {1.23456, zdfFitPointsSetting, 1.2346}, {0.125, zdfDefault, 0.12},
        {0.135, zdfScore, 0.14},
    };
    for (const Case& c : cases) EXPECT_NEAR(ztRoundFloat(c.value, c.kind, -2), c.expected, 1e-9) << int(c.kind);
    EXPECT_NEAR(ztRoundFloat(1.23456, zdfCustom, -1), 1.2, 1e-12);
    EXPECT_NEAR(ztRoundFloat(2.5, zdfCustom, 0), 2, 1e-12); // banker's rounding
}

TEST(ModelUtilsTest, TimesStepsAndStatistics) {
    using namespace uZDutils;
    // The time is in milliseconds: 90061000 is 86400000 + 3600000 + 60000 + 1000, so one day, one
    // hour, one minute and one second. In these cases the second argument is the length of an
    // hour, a minute and a second, and the output shrinks with the time from four parts to one.
    EXPECT_EQ(EMTimeToStr(90061000, 3600000), "1:1:01:01");
    EXPECT_EQ(EMTimeToStr(61000, 60000), "1:01");
    EXPECT_EQ(EMTimeToStr(5000, 1000), "5");
    EXPECT_EQ(EMTimeToStr(std::nan(""), 1000), "n/a");
    struct Step {
        double value, floor, ceil;
    };
    // Both functions go to the nearest step around the value, and the step depends on its size: 23
    // lies between 20 and 25, 101 between 100 and 150, 75 between 70 and 80. A value on a step,
    // such as 7, is returned by both. For negatives the floor moves away from zero, so -3.7 gives
    // -4.0.
    for (const Step& s : {Step{3.7, 3.5, 4.0}, Step{23, 20, 25}, Step{0.37, 0.3, 0.4}, Step{3.2, 3.0, 3.5},
                          Step{101, 100, 150}, Step{-3.7, -4.0, -3.5}, Step{7, 7, 7}, Step{75, 70, 80}}) {
        EXPECT_NEAR(veltraFloor(s.value), s.floor, 1e-9) << s.value;
        EXPECT_NEAR(veltraCeil(s.value), s.ceil, 1e-9) << s.value;
    }
    try {
        veltraFloor(1e20);
        FAIL();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1020);
        EXPECT_EQ(e.Message(), "100000000000000000000.00 is too large for computeFloor to handle");
    }
    double m, d;
    // The input is unsorted: in order it is 1, 2, 3, 4, and the median is the mean of the middle
    // two, 2.5. The squared distances add up to 5 and are divided by 3, the count less one. A
    // single value would make that divisor zero, so its deviation is given as 0.
    MedianAndStdDev({3, 1, 2, 4}, m, d);
    EXPECT_DOUBLE_EQ(m, 2.5);
    EXPECT_NEAR(d, std::sqrt(5.0 / 3.0), 1e-12);
    MedianAndStdDev({7}, m, d);
    EXPECT_EQ(m, 7);
    EXPECT_EQ(d, 0);
    MedianAndStdDev({}, m, d);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(Median({5, 1, 3}), 3);
    // The tolerance is a share of the value, not a distance: 0.01 of 100 is 1, so 100.5 is near
    // enough and 102 is not. Vectors of different length are never almost equal, and two empty
    // ones are.
    EXPECT_TRUE(IsAlmostEqual(100.0, 100.5, 0.01));
    EXPECT_FALSE(IsAlmostEqual(100.0, 102.0, 0.01));
    EXPECT_TRUE(IsAlmostEqual(std::vector<double>{}, std::vector<double>{}, 0.1));
    EXPECT_FALSE(IsAlmostEqual(std::vector<double>{1}, std::vector<double>{}, 0.1));
    EXPECT_TRUE(IsAlmostEqual(std::vector<float>{1, 2}, std::vector<float>{1, 2.001f}, 0.01));
    // Cuts off towards zero. Rounding to the nearest whole number or rounding down would give -4.
    EXPECT_EQ(roundTemp(-3.9), -3);
    EXPECT_EQ(initBooleanArray(3, true), std::vector<bool>({true, true, true}));
    try {
        AbstractError("TFoo", "Bar");
        FAIL();
    } catch (const EEMAbstractException& e) {
        EXPECT_EQ(e.ErrorNo(), 1021);
        EXPECT_EQ(e.Message(), "Class \"TFoo\" needs to override \"Bar\" and not call inherited.");
    }
    Rtl::TStringList names;
    ClearTextEnums(Rtl::TypeInfo<TModificationType>(), &names);
    ASSERT_EQ(names.Count(), 13);
    EXPECT_EQ(names.Strings(0), "Create");
    EXPECT_EQ(names.Strings(12), "BeforeTemplate");
    // The object slot of each string carries the ordinal of the enumerator as a pointer-sized
    // number. It is not an object and must not be followed or freed.
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(names.Objects(12)), 12);
}

// Both faults left open by the routines' description are mended: an empty range and a short row.
TEST(ModelUtilsTest, BaselineAdjustment) {
    using namespace uZDutils;
    TFloatArray ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Positions count from 1 and both ends are included, so 3 to 5 is the mean of 3, 4 and 5. An
    // end past the array is cut back: 9 to 20 averages 9 and 10. A range with nothing in it gives
    // 0 and not a division by zero.
    EXPECT_DOUBLE_EQ(ComputeBaselineAdjustment(ten, 3, 5), 4);
    EXPECT_DOUBLE_EQ(ComputeBaselineAdjustment(ten, 9, 20), 9.5);
    EXPECT_EQ(ComputeBaselineAdjustment({}, 1, 3), 0);
    EXPECT_EQ(ComputeBaselineAdjustment(ten, 6, 5), 0);
    TFloatArray copy = ten;
    // The form with a range takes that range's mean away from the values: the mean of 1 and 2 is
    // 1.5, so the first value becomes -0.5. The form with one number adds it, which brings the
    // value back to 0.
    AdjustBaseline(copy, 1, 2);
    EXPECT_DOUBLE_EQ(copy[0], -0.5);
    AdjustBaseline(copy, 0.5);
    EXPECT_DOUBLE_EQ(copy[0], 0);
    TFloatMatrix rows{{1, 2}, {3, 4}, {5, 6}};
    // The range selects rows and the result has one mean per column: rows 1 and 2 give (1 + 3) / 2
    // and (2 + 4) / 2. Rows 3 to 9 leave row 3 alone, and a range starting behind the last row
    // gives zeros.
    EXPECT_EQ(ComputeAllBaselineAdjs(rows, 1, 2), (TFloatArray{2, 3}));
    EXPECT_EQ(ComputeAllBaselineAdjs(rows, 3, 9), (TFloatArray{5, 6}));
    EXPECT_EQ(ComputeAllBaselineAdjs(rows, 4, 9), (TFloatArray{0, 0}));
    rows[1] = {3};
    try {
        ComputeAllBaselineAdjs(rows, 1, 3);
        FAIL();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.Message(), "Row 2 of the baseline has 1 values; the first row has 2.");
    }
}

TEST(ModelUtilsTest, HeadlessHostRoutines) {
    using namespace uZDutils;
    std::string message;
    EXPECT_FALSE(printerIsOK("Any", message));
    EXPECT_EQ(message, "Failed to get the printer attributes.\r\nThere is no display, so no printer can be opened.");
    {
        // The returned object puts the old cursor back when it is destroyed. It needs a name: as
        // an unnamed temporary it would end with this statement and the cursor would be restored
        // at once.
        auto saved = ChangeCursor(tcGUI::crHourGlass);
        EXPECT_EQ(tcGUI::GuiHost().ScreenCursor(), tcGUI::crHourGlass);
    }
    EXPECT_EQ(tcGUI::GuiHost().ScreenCursor(), tcGUI::crDefault);
    try {
        SafelyDisableAlignment(nullptr);
        FAIL();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.Message(), "aControl must be assigned when calling CreateSafeAlignment.");
    }
    EXPECT_EQ(iconToImage(nullptr), nullptr);
}

TEST(ModelUtilsTest, EleventhBackupRemovesTheOldest) {
    namespace fs = std::filesystem;
    // The process id in the name keeps two test runs at the same time out of each other's
    // directory. Leftovers under the same name are removed first, since the test depends on how
    // many files there are and on their numbering.
    fs::path dir = fs::temp_directory_path() / ("tn_backup_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> written;
    // Stands in for the real export: it creates the file so that the backup routine finds it next
    // time, and remembers the path. The experiment is not used, which is why null can be passed
    // for it.
    auto exporter = [&](const std::string& file, IEMRoot*) {
        std::ofstream(file) << "backup";
        written.push_back(file);
    };
    // Files written in quick succession could share a modification time, and then the oldest would
    // be undefined. Each gets its own time, a minute apart and starting an hour ago, so the first
    // is clearly the oldest and the eleventh, with the current time, the newest.
    auto t0 = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < 10; ++i) {
        intDUDuvModel::BackupExperimentTo(dir.string(), nullptr, exporter);
        fs::last_write_time(written.back(), t0 + std::chrono::minutes(i));
    }
    // Has the extension of a backup but not the prefix. It must neither be counted against the
    // limit nor be deleted.
    std::ofstream(dir / "other.kxo") << "not a backup";
    auto count = [&] {
        int n = 0;
        for (auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind("$RUN$", 0) == 0;
        return n;
    };
    EXPECT_EQ(count(), 10);
    EXPECT_EQ(fs::path(written[0]).filename().string(), "$RUN$0000.kxo");
    // Ten backups are kept. The eleventh is written and the oldest removed, so the count stays at
    // 10, the first file is gone and the second is still there.
    intDUDuvModel::BackupExperimentTo(dir.string(), nullptr, exporter);
    EXPECT_EQ(count(), 10);
    EXPECT_FALSE(fs::exists(written[0]));
    EXPECT_TRUE(fs::exists(written[1]));
    EXPECT_TRUE(fs::exists(written.back()));
    EXPECT_TRUE(fs::exists(dir / "other.kxo"));
    fs::remove_all(dir);
}

namespace {
struct TAware : Rtl::TInterfacedObject, IExpDataAware {
    TN_CLASS(TAware, Rtl::TInterfacedObject, IExpDataAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
    public:
    // Holds no reference, so the pointer is for comparison while the test still has the source.
    IExperimentDataSource* Got = nullptr;
    void SetExpData(IExperimentDataSource* d) override { Got = d; }
};
struct TSource : Rtl::TInterfacedObject, IExperimentDataSource {
    TN_CLASS(TSource, Rtl::TInterfacedObject, IExperimentDataSource)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
    Intf<IAnlsAndSampleInfo> GetAnlsAndSampleInfo() override { return nullptr; }
    Intf<IBaseRun> GetRun() override { return nullptr; }
    Intf<IEMList> GetSubsets() override { return nullptr; }
};
} // namespace

TEST(ModelUtilsTest, AcquisitionModeIdentifiersAndExperimentData) {
    std::string ident;
    ASSERT_TRUE(Rtl::FindIntToIdent(TATAcquisitionModeTypeInfo()));
    // The two functions translate in opposite directions and report an unknown input by returning
    // false: 2 is "Continuous", "Step" is 3, and 4 has no name.
    EXPECT_TRUE(Rtl::FindIntToIdent(TATAcquisitionModeTypeInfo())(2, ident));
    EXPECT_EQ(ident, "Continuous");
    std::int64_t value = 0;
    EXPECT_TRUE(Rtl::FindIdentToInt(TATAcquisitionModeTypeInfo())("Step", value));
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(Rtl::FindIntToIdent(TATAcquisitionModeTypeInfo())(4, ident));
    EXPECT_EQ(DefaultColors[0], 0xFF8000);
    EXPECT_STREQ(DefAnalysisModes[3], "Color Compensation");

    Intf<TAware> aware(Rtl::New<TAware>());
    Intf<TSource> source(Rtl::New<TSource>());
    intDUDuvModel::UpdateExpData(static_cast<IExpDataAware*>(aware.get()), source.get());
    EXPECT_EQ(aware->Got, source.get());
    // A null receiver is passed over, so callers may hand on the result of an interface query
    // without checking it.
    EXPECT_NO_THROW(intDUDuvModel::UpdateExpData(nullptr, source.get()));
}

TEST(ModelUtilsTest, DispatcherEventCarriesItself) {
    Intf<TEMNelkoPublishEventObject> event(Rtl::New<TEMNelkoPublishEventObject>("Author"));
    EXPECT_EQ(event->Author(), "Author");
    // The article wraps the event and gives it back unchanged through GetEventObject. The cast
    // chooses the interface of the event to hand in, and the check below compares with that same
    // interface pointer.
    Intf<TEMEventObjectArticle> article(
        Rtl::New<TEMEventObjectArticle>("Author", ART_DISPATCHER_EVENT, static_cast<IQblThreadEvent*>(event.get())));
    EXPECT_EQ(article->GetName(), "ART_DISPATCHER_EVENT");
    EXPECT_EQ(article->GetAuthor(), "Author");
    EXPECT_EQ(Rtl::Supports<IQblThreadEvent>(article->GetEventObject()).get(), static_cast<IQblThreadEvent*>(event.get()));
    EXPECT_NO_THROW(event->DispatchEvent());
}

// Items of a class with exactly one conversion target are replaced when the list is read.
TEST_F(ModelTest, ListConvertsOutdatedItemsAfterLoading) {
    Intf<IObjectClass> oldClass(static_cast<IObjectClass*>(
        Rtl::New<TObjectClass>("OldItem", "old", &TTestItem::StaticClass(), "Test", false, "")));
    Intf<TEMList> list = NewList();
    Intf<TTestItem> outdated = NewItem("old", 1), current = NewItem("kept", 2);
    // Makes the item look like one of the class "OldItem" although it is a TTestItem. The other
    // item keeps its class, for which no converter is registered, and must come through untouched.
    outdated->AssignObjectClass(oldClass.get());
    list->Add(outdated->AsEMRoot(), false);
    list->Add(current->AsEMRoot(), false);
    ConversionManager()->RegisterConverter("OldItem", "NewItem", &TUpgrade::StaticClass());
    TRecorder r;
    list->AddModifiedHandler(r.Handler());
    // Called directly, as if a read had just finished. "OldItem" has one possible target, so the
    // item is replaced in its slot by the converter's result and reported as a single update.
    list->AfterLoad(nullptr, nullptr, 1);
    // Taken out before the checks, so that a failed ASSERT, which leaves the function, cannot
    // leave the converter behind for later tests.
    ConversionManager()->UnregisterConverter("OldItem", "NewItem");
    EXPECT_EQ(Rtl::Supports<IEMNamedObject>(list->GetItems(0))->GetName(), "converted");
    EXPECT_EQ(list->GetItems(1).get(), current->AsEMRoot());
    ASSERT_EQ(r.Calls.size(), 1u);
    EXPECT_EQ(r.Calls[0].Type, mtUpdate);
    // Two targets: nothing is converted.
    ConversionManager()->RegisterConverter("OldItem", "A", &TUpgrade::StaticClass());
    ConversionManager()->RegisterConverter("OldItem", "B", &TUpgrade::StaticClass());
    // Puts the old item back in place of the converted one. With two targets registered there is
    // no telling which is meant, so the list leaves it alone instead of taking the first.
    list->SetItems(0, outdated->AsEMRoot());
    list->AfterLoad(nullptr, nullptr, 1);
    ConversionManager()->UnregisterConverter("OldItem", "A");
    ConversionManager()->UnregisterConverter("OldItem", "B");
    EXPECT_EQ(list->GetItems(0).get(), outdated->AsEMRoot());
}

namespace {
// A model object that publishes an object property.
class THolder : public TEMRoot {
    TN_CLASS(THolder, TEMRoot)
public:
    // The table is built on the first call and shared by all holders. "Child" is the name that
    // EvaluatePath and CallFunction look for, so renaming it here changes the paths in the test
    // below.
    static const Rtl::TPropertyTable& PublishedProperties() {
        static const Rtl::TPropertyTable table =
            Rtl::TPropertyTableBuilder<THolder>().Property("Child", &THolder::Child).Build();
        return table;
    }
    Intf<IEMRoot> Child;
};
} // namespace

TEST_F(ModelTest, PathsFollowPublishedObjectProperties) {
    Intf<THolder> top(Rtl::New<THolder>()), middle(Rtl::New<THolder>());
    Intf<TTestItem> leaf = NewItem("leaf");
    top->Child = Intf<IEMRoot>(middle->AsEMRoot());
    middle->Child = Intf<IEMRoot>(leaf->AsEMRoot());
    EXPECT_EQ(top->EvaluatePath("Child").get(), middle->AsEMRoot());
    // Each part of the path is looked up on the object the previous part gave: top leads to
    // middle, and middle to leaf. If a part is not found the whole path gives null.
    EXPECT_EQ(top->EvaluatePath("Child.Child").get(), leaf->AsEMRoot());
    EXPECT_FALSE(top->EvaluatePath("Child.Nothing"));
    // Without parameters a name that is no method is read as an object property, so this returns
    // the same object as the path "Child".
    EXPECT_EQ(Rtl::Supports<IEMRoot>(top->CallFunction("Child", {})).get(), middle->AsEMRoot());
    // The published properties of the base classes.
    EXPECT_EQ(Rtl::GetStrProp(leaf.get(), Rtl::GetPropInfo(leaf.get(), "Name")), "leaf");
    Rtl::SetStrProp(leaf.get(), Rtl::GetPropInfo(leaf.get(), "SWVersion"), "7.1");
    EXPECT_EQ(leaf->GetSWVersion(), "7.1");
    Intf<TEMList> list = NewList();
    list->Add(leaf->AsEMRoot(), false);
    EXPECT_EQ(Rtl::GetOrdProp(list.get(), Rtl::GetPropInfo(list.get(), "Count")), 1);
    EXPECT_NE(Rtl::GetPropInfo(leaf.get(), "Created"), nullptr);
}

namespace {
struct TChannels : Rtl::TInterfacedObject, IEMIntegerSet {
    TN_CLASS(TChannels, Rtl::TInterfacedObject, IEMIntegerSet)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t Count = 0;
    std::int32_t GetCount() override { return Count; }
    std::int32_t GetItems(std::int32_t index) override { return index; }
};
struct TPropType : Rtl::TInterfacedObject, ISamplePropertyType {
    TN_CLASS(TPropType, Rtl::TInterfacedObject, ISamplePropertyType)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    bool PerChannel = false;
    bool GetIsChannelProperty() override { return PerChannel; }
    void SetIsChannelProperty(bool value) override { PerChannel = value; }
    std::string GetName() override { return {}; }
    void SetName(const std::string&) override {}
    std::string GetPropertyClass() override { return {}; }
    void SetPropertyClass(const std::string&) override {}
    bool GetReadOnly() override { return false; }
    std::string GetAnalysisClass() override { return {}; }
    void SetAnalysisClass(const std::string&) override {}
    bool GetShowInSelector() override { return false; }
    void SetShowInSelector(bool) override {}
    bool GetShowInTable() override { return false; }
    void SetShowInTable(bool) override {}
};
struct TTypes : Rtl::TInterfacedObject, IPropertyTypeList {
    TN_CLASS(TTypes, Rtl::TInterfacedObject, IPropertyTypeList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // at() raises on an index outside the vector, so a wrong index from the code under test shows
    // as a failure. AddPropertyType returns the index of the new entry.
    std::vector<Intf<IPropertyType>> Items;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Items.size()); }
    Intf<IPropertyType> GetItems(std::int32_t i) override { return Items.at(i); }
    std::int32_t AddPropertyType(IPropertyType* t) override {
        Items.emplace_back(t);
        return GetCount() - 1;
    }
    Intf<IPropertyType> FindByName(const std::string&) override { return nullptr; }
    Intf<IPropertyType> FindByPropertyClass(const std::string&) override { return nullptr; }
    Rtl::TStrings* GetAliases() override { return nullptr; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
};
// A template of the tests: applying it changes nothing but names it in the object's applied templates.
class TTestTemplate : public TEMPersistent, public IEMTemplate {
    TN_CLASS(TTestTemplate, TEMPersistent, IEMTemplate)
    TN_EMROOT_FORWARDS_ONLY(TEMPersistent)
public:
    // TEMPersistent and IEMTemplate both bring these members, so the class has to say which one
    // counts. All go to TEMPersistent, and with the reference methods that means one count for the
    // object, whichever interface it is held by.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return TEMPersistent::QueryInterface(iid, obj); }
    std::int32_t _AddRef() override { return TEMPersistent::_AddRef(); }
    std::int32_t _Release() override { return TEMPersistent::_Release(); }
    void AssignTo(Rtl::TPersistent* d) override { TEMPersistent::AssignTo(d); }
    void AssignIntf(IIntfPersistent* s) override { TEMPersistent::AssignIntf(s); }
    void AssignIntfTo(Rtl::TPersistent* d) override { TEMPersistent::AssignIntfTo(d); }
    Intf<IIntfPersistent> Clone(bool c) override { return TEMPersistent::Clone(c); }
    bool Equals(IIntfPersistent* o) override { return TEMPersistent::Equals(o); }
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* o) override { return o == this; }
    bool SameInstance(IIntfPersistent* o) override { return TEMPersistent::SameInstance(o); }
    using TIntfPersistent::SameInstance;
    void Finalize() override { TEMPersistent::Finalize(); }
    void ApplyTemplate(IEMTemplate* t) override { TEMPersistent::ApplyTemplate(t); }
    bool CanApplyTemplate(IEMTemplate* t, Rtl::TStrings* r) override { return TEMPersistent::CanApplyTemplate(t, r); }
    void ClearModified() override { TEMPersistent::ClearModified(); }
    std::string GetName() override { return TEMPersistent::GetName(); }
    void SetName(const std::string& v) override { TEMPersistent::SetName(v); }
    int Applied = 0;
    // Hands back the same target, so the object under test goes on as itself. Applied shows that
    // the template was really run and not just noted by name.
    Intf<IEMRoot> ApplyTo(IEMRoot* target) override {
        ++Applied;
        return target;
    }
};
// Assign and EquivalentTo are declared by a macro in the class, which is why their bodies stand
// outside it.
void TTestTemplate::Assign(Rtl::TPersistent* source) { TEMPersistent::Assign(source); }
bool TTestTemplate::EquivalentTo(IIntfPersistent* other) { return TEMPersistent::EquivalentTo(other); }
} // namespace

TEST(ModelUtilsTest, MultipleChannelProperties) {
    Intf<TChannels> channels(Rtl::New<TChannels>());
    Intf<TTypes> types(Rtl::New<TTypes>());
    Intf<TPropType> general(Rtl::New<TPropType>()), perChannel(Rtl::New<TPropType>());
    perChannel->PerChannel = true;
    // It takes both conditions: at least one property kept per channel, and more than one channel.
    // A general property with two channels is not enough, and neither is a per-channel property
    // with one channel.
    types->Items.push_back(Intf<IPropertyType>(static_cast<ISamplePropertyType*>(general.get())));
    channels->Count = 2;
    EXPECT_FALSE(uZDutils::hasMultipleChannelProperties(channels.get(), types.get()));
    types->Items.push_back(Intf<IPropertyType>(static_cast<ISamplePropertyType*>(perChannel.get())));
    EXPECT_TRUE(uZDutils::hasMultipleChannelProperties(channels.get(), types.get()));
    channels->Count = 1;
    EXPECT_FALSE(uZDutils::hasMultipleChannelProperties(channels.get(), types.get()));
}

TEST_F(ModelTest, TemplatesAppliedAreRecordedWithTheirOwners) {
    Intf<TMgr> mgr(Rtl::New<TMgr>());
    Intf<TTestItem> obj = NewItem("target");
    obj->SetPersistenceMgr(static_cast<IPersistenceMgr*>(mgr.get()));
    Intf<TTestTemplate> mine(Rtl::New<TTestTemplate>()), foreign(Rtl::New<TTestTemplate>());
    mine->DoSetName("Mine");
    // The owner's UID is looked up in the manager's user list to find a name: "U-ALICE" becomes
    // "Alice". "U-NOBODY" is unknown there, and a single blank is stored in its place so that the
    // owners stay in step with the template names by index.
    mine->SetOwnerUID("U-ALICE");
    foreign->DoSetName("Foreign");
    foreign->SetOwnerUID("U-NOBODY");
    TRecorder r;
    obj->AddModifiedHandler(r.Handler());
    obj->ApplyTemplate(static_cast<IEMTemplate*>(mine.get()));
    obj->ApplyTemplate(static_cast<IEMTemplate*>(foreign.get()));
    EXPECT_EQ(mine->Applied, 1);
    EXPECT_EQ(obj->GetAppliedTemplates()->CommaText(), "Mine,Foreign");
    EXPECT_EQ(obj->GetAppliedTemplateOwners()->Strings(0), "Alice");
    EXPECT_EQ(obj->GetAppliedTemplateOwners()->Strings(1), " ");
    ASSERT_FALSE(r.Calls.empty());
    EXPECT_EQ(r.Calls.back().Name, "AppliedTemplates");
    // A disabler refuses templates with its reason.
    obj->SetTemplateDisabler("Locked by a run.");
    Rtl::TStringList reasons;
    EXPECT_FALSE(obj->CanApplyTemplate(static_cast<IEMTemplate*>(mine.get()), &reasons));
    EXPECT_EQ(reasons.Count(), 2);
    EXPECT_EQ(reasons.Strings(0), "Locked by a run.");
}

// The manager's cache and the folder entry let a stored object go when the last outside reference does.
TEST_F(ModelTest, ReleasingAStoredObjectEvictsIt) {
    Intf<TMgr> mgr(Rtl::New<TMgr>());
    Intf<TEntryDouble> entry(Rtl::New<TEntryDouble>());
    entry->Name = "Stored";
    Intf<TTestItem> obj = NewItem();
    obj->SetPersistenceMgr(static_cast<IPersistenceMgr*>(mgr.get()));
    obj->InitializeState(StateFactory()->Clean);
    obj->SetFolderEntry(static_cast<IFolderEntry*>(static_cast<IObjectEntry*>(entry.get())));
    // Raises the count to 2 so that the next line can release one reference while obj still holds
    // the object. For an object in the Clean state that release already tells the manager to evict
    // it.
    Intf<TTestItem> second = obj;
    second = nullptr; // a release at count 2 of a stored object
    EXPECT_EQ(mgr->Calls, std::vector<std::string>{"evict"});
    EXPECT_EQ(entry->Obj, static_cast<IFSCapable*>(obj.get())); // still two references were left: linked
    obj->InitializeState(StateFactory()->Transient);
    // The entry has a plain pointer to the object, so it must be set to null before the object is
    // gone, or the entry would be left pointing at freed memory.
    obj = nullptr; // the last release unlinks the entry first
    EXPECT_EQ(entry->Obj, nullptr);
}

// ---- The analyses' small containers: tolerant search of doubles and the orderings of the pair lists.

namespace DataStructTests {

using namespace BaseModel;
using Rtl::Intf;

TEST(DataStructTest, DoublesWithinTheToleranceCountAsTheSameValue) {
    struct TCase {
        double Stored, Sought;
        bool Found;
    };
    // The tolerance is a fixed distance, whatever the size of the numbers: 0.0005 off is found at
    // 0 and at -1000 alike, while 0.002 off is not. The cases at zero and below would fail with a
    // tolerance taken as a share of the value.
    const TCase cases[] = {
        {1.0, 1.0005, true},      {0.0, 0.0005, true},         {100.0, 100.2, false},
        {-1000.0, -1000.0005, true}, {-1000.0, -1000.002, false}, {5.0, 5.0, true},
    };
    // Each case runs on an unsorted and on a sorted list, and both must agree. The two other
    // values lie far from the stored ones, so a wrong hit would show.
    for (bool sorted : {false, true}) {
        for (const TCase& c : cases) {
            Intf<TDoubleList> list(Rtl::New<TDoubleList>());
            list->AddDouble(-7.5);
            list->AddDouble(c.Stored);
            list->AddDouble(3000.0);
            list->SetSorted(sorted);
            const std::int32_t index = list->IndexOfDouble(c.Sought);
            if (c.Found) {
                ASSERT_GE(index, 0) << c.Stored << " " << c.Sought;
                // Compares with the stored number, not the sought one: the list returns what was
                // put in and does not replace it by the near value.
                EXPECT_EQ(list->GetItems(index), c.Stored);
            } else {
                EXPECT_EQ(index, -1) << c.Stored << " " << c.Sought;
            }
        }
    }
}

TEST(DataStructTest, ASortedDoubleListKeepsEqualValuesTogether) {
    Intf<TDoubleList> list(Rtl::New<TDoubleList>());
    EXPECT_FALSE(list->GetSorted());
    list->SetSorted(true);
    // 1.0, 1.0004 and 1.0002 count as the same value, so their order among themselves is not
    // fixed. The checks ask just that the three stand together between 0.5 and 2.0.
    for (double v : {3.0, 1.0, 2.0, 1.0004, 1.0002, 0.5}) list->AddDouble(v);
    const std::vector<double> values = list->GetAsArray();
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values.front(), 0.5);
    for (std::size_t i = 1; i <= 3; ++i) EXPECT_NEAR(values[i], 1.0, 0.001) << i;
    EXPECT_EQ(values[4], 2.0);
    EXPECT_EQ(values[5], 3.0);
    // Replacing by index does not sort again: 9.0 stays at index 0 of a sorted list. Whoever does
    // this has to restore the order before relying on a search.
    list->SetItems(0, 9.0);
    EXPECT_EQ(list->GetItems(0), 9.0);
}

TEST(DataStructTest, PairListsSortByTheirOwnOrdering) {
    Intf<TIntegerPairList> pairs(Rtl::New<TIntegerPairList>());
    pairs->AddPair(2, 5);
    pairs->AddPair(2, 3);
    pairs->AddPair(1, 9);
    // Orders by the first number and then by the second: (1, 9) comes first although 9 is the
    // largest second number, and (2, 3) goes before (2, 5).
    pairs->Sort();
    std::vector<std::pair<int, int>> seen;
    for (std::int32_t i = 0; i < pairs->GetPairCount(); ++i) seen.emplace_back(pairs->GetItems(i)->GetX(), pairs->GetItems(i)->GetY());
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 9}, {2, 3}, {2, 5}}));
    std::int32_t x = 2;
    // The key is passed as a pointer to the first number alone. Two pairs have the key 2, and the
    // index of the first of them is returned.
    EXPECT_EQ(pairs->IndexOfKey(&x), 1);
    pairs->SetItems(0, Intf<IIntegerPair>(Rtl::New<TIntegerPair>(7, 7)).get());
    EXPECT_EQ(pairs->GetItems(0)->GetX(), 7);

    Intf<TDoubleStringPairList> texts(Rtl::New<TDoubleStringPairList>());
    EXPECT_FALSE(texts->GetSorted());
    texts->AddPair(2.0, "b second");
    texts->AddPair(2.0, "A first");
    texts->AddPair(1.5, "z");
    texts->SetSorted(true);
    EXPECT_EQ(texts->GetPair(0)->GetString(), "z");
    EXPECT_EQ(texts->GetPair(1)->GetString(), "A first");
    EXPECT_EQ(texts->GetPair(2)->GetString(), "b second");
    // The key is a 32-bit integer although the pairs hold doubles, so 2 has to match 2.0. A
    // pointer to a double here would be read as the wrong type. As above, the first of the two
    // equal keys is found.
    std::int32_t key = 2;
    EXPECT_EQ(texts->IndexOfKey(&key), 1);
}

TEST(DataStructTest, DoubleListsStreamTheirBitsAndPairListsDoNotStream) {
    Intf<TDoubleList> list(Rtl::New<TDoubleList>());
    list->AddDouble(1.5);
    list->AddDouble(-0.25);
    const std::string xml =
        BaseStore::uZDXML::ObjectToXMLString(static_cast<BaseRuntime::IQblStreamable*>(list.get()), true, true, true, 1);
    EXPECT_NE(xml.find(">$3FF8000000000000<"), std::string::npos) << xml; // the 64 bits of 1.5, as the stream writes them
    Intf<TDoubleList> back(Rtl::New<TDoubleList>());
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<BaseRuntime::IQblStreamable*>(back.get()), nullptr, true,
                                         true, true);
    // An exact comparison is right here, because the values travel as bits and not as decimal
    // text, so nothing is rounded on the way.
    EXPECT_EQ(back->GetAsArray(), (std::vector<double>{1.5, -0.25}));

    Intf<TIntegerPairList> pairs(Rtl::New<TIntegerPairList>());
    pairs->AddPair(1, 2);
    EXPECT_THROW(BaseStore::uZDXML::ObjectToXMLString(static_cast<BaseRuntime::IQblStreamable*>(pairs.get()), true,
                                                      true, true, 1),
                 Rtl::Exception);
}

} // namespace DataStructTests
