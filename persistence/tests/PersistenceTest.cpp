// System routines and the persistent-state machine: every cell of the transition table with its lock calls,
// driven over a stored-object double and a recording persistence manager.

#include "persistence/intZDDatabase.h"
#include "persistence/uPersStateMachine.h"
#include "persistence/uZDSystem.h"
#include "persistence/uZDXML.h"
#include "persistence/uZDXMLFiler.h"

#include "foundation/base/objects/VodRoot30.h"
#include "platform/rtl/Lists.h"
#include "platform/core/DebugOutput.h"
#include "foundation/util/time/tcTime.h"
#include "foundation/util/xml/tcXML.h"

#include "foundation/base/streams/StreamTexts.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

using namespace BaseStore;
using namespace BaseRuntime;

namespace {

// A lock info whose answers are plain fields set by each test. Count and Mode describe the
// session's own lock, while All is the set of modes held on the object by anyone, the session's
// own included. With Count 0, whatever stands in All belongs to others, and Mode carries no
// meaning.
struct TLockInfoDouble : Rtl::TInterfacedObject, ILockInfo {
    TN_CLASS(TLockInfoDouble, Rtl::TInterfacedObject, ILockInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TLockModeSet All;
    std::string User = "other";
    std::int32_t Count = 0;
    TLockMode Mode = lmRead;
    TLockModeSet GetAllLocks() override { return All; }
    std::string GetUsername() override { return User; }
    std::int32_t GetLockCount() override { return Count; }
    TLockMode GetLockMode() override { return Mode; }
    std::string GetUserId() override { return "U1"; }
};

// Records every lock call; an unlock lowers the lock info's count, as the database adapter does.
struct TRecordingMgr : Rtl::TInterfacedObject, IPersistenceMgr {
    TN_CLASS(TRecordingMgr, Rtl::TInterfacedObject, IPersistenceMgr)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    bool Connected = true;
    // The manager keeps one lock info for its whole life and hands out that same object on each
    // request. A test can therefore change Count, Mode or All after the wiring, and code that
    // fetched the info earlier sees the count fall as it unlocks.
    Rtl::Intf<TLockInfoDouble> Info{Rtl::New<TLockInfoDouble>()};
    std::vector<std::string> Calls;
    bool GetConnected() override { return Connected; }
    Rtl::Intf<ILockInfo> GetLockInfo(IBasePersistenceCapable*) override { return Rtl::Intf<ILockInfo>(Info.get()); }
    // Only the call is recorded; Count and All stay as the test set them. An object that has just
    // gone dirty therefore still reports no lock of its own here.
    void LockObject(IBasePersistenceCapable*, TLockMode mode) override {
        Calls.push_back("lock " + intZDPersistence::LMNames(mode));
    }
    void UnlockObject(IBasePersistenceCapable*) override {
        Calls.push_back("unlock");
        // The call is recorded before this guard, so an unlock with nothing held still shows up in
        // Calls. The countdown is what ends a release that repeats until no lock is left: from
        // Count 3 it takes three calls. The guard keeps Count from going below zero.
        if (Info->Count > 0) --Info->Count;
    }
    Rtl::Intf<IPersistencePolicy> GetPolicy() override { return nullptr; }
    Rtl::Intf<IQueryTool> GetQueryTool(const std::string&) override { return nullptr; }
    Rtl::Intf<IFolder> LoadFolder(const std::string& id) override {
        Calls.push_back("load folder " + id);
        return nullptr;
    }
    Rtl::Intf<IQueryResults> Query(const std::string&, bool) override { return nullptr; }
    Rtl::Intf<Rtl::IInterface> LoadObject(const std::string&) override { return nullptr; }
};

// The object that the states act on. It owns no state logic: a state's event method decides, then
// calls Transition back on this object, and the test reads State, ClearedPersistent and the
// manager's Calls to see what happened.
class TStoredDouble : public TIntfPersistent, public IPersistenceCapable {
    TN_CLASS(TStoredDouble, TIntfPersistent, IPersistenceCapable, IBasePersistenceCapable)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    Rtl::Intf<IPersistenceMgr> Mgr;
    // The states are shared objects that belong to the factory, so this pointer is not owned and
    // tests compare states by address. An object that is given no other state starts as Transient.
    TPersistentState* State = StateFactory()->Transient;
    int ClearedPersistent = 0;
    std::vector<std::string> Transitions;

    void Assign(Rtl::TPersistent* s) override { TIntfPersistent::Assign(s); }
    void AssignTo(Rtl::TPersistent* d) override { TIntfPersistent::AssignTo(d); }
    void AssignIntf(IIntfPersistent* s) override { TIntfPersistent::AssignIntf(s); }
    void AssignIntfTo(Rtl::TPersistent* d) override { TIntfPersistent::AssignIntfTo(d); }
    Rtl::Intf<IIntfPersistent> Clone(bool c) override { return TIntfPersistent::Clone(c); }
    bool Equals(IIntfPersistent* o) override { return TIntfPersistent::Equals(o); }
    bool EquivalentTo(IIntfPersistent* o) override { return TIntfPersistent::EquivalentTo(o); }
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* o) override { return o == this; }
    bool SameInstance(IIntfPersistent* o) override { return TIntfPersistent::SameInstance(o); }

    bool GetIsPersistent() override { return false; }
    std::string GetName() override { return "n"; }
    std::string GetObjClass() override { return "c"; }
    std::string GetObjectId() override { return "id"; }
    std::string GetOwnerId() override { return ""; }
    // Null until a test assigns Mgr. That is the condition the 1810 case relies on, and
    // GetIsManaged follows the same field.
    Rtl::Intf<IPersistenceMgr> GetPersistenceMgr() override { return Mgr; }
    std::int64_t GetRevision() override { return 1; }
    void Clear(bool, bool) override {}
    void ClearModified() override {}
    // Counts instead of clearing, so that a test can tell one call from none or several.
    void ClearPersistent() override { ++ClearedPersistent; }
    bool GetIsDeleted() override { return false; }
    bool GetIsManaged() override { return Mgr.get() != nullptr; }
    bool GetIsNew() override { return false; }
    bool GetIsReadOnly() override { return false; }
    TPersistentState* GetPTState() override { return State; }
    void SetIsReadOnly(bool) override {}
    // The order matters to the hooks: TransitioningFrom runs while State is still the old one,
    // TransitionedFrom when it is already the new one. If the first hook throws, State stays
    // unchanged and nothing is added to Transitions.
    void Transition(TPersistentState* s) override {
        TPersistentState* old = State;
        s->TransitioningFrom(this, old);
        State = s;
        s->TransitionedFrom(this, old);
        Transitions.push_back(std::string(s->ClassName()));
    }
};

// The order of these values is a key shared by EventNames, RefusalNames and the columns of the
// transition table. Adding or moving an event means changing all of them together, and the bound 9
// of the loop in the table test as well.
enum TEvent { evManaged, evLoaded, evSaved, evDirty, evDeleted, evModOther, evDelOther, evCleared, evUnlocked };
const char* const EventNames[] = {"Managed", "Loaded", "Saved", "Dirty", "Deleted", "ModifiedByAnotherUser",
                                  "DeletedByAnotherUser", "PersistenceCleared", "Unlocked"};
// The names as they appear in the refusal text. They match EventNames except for the first: a
// refused Managed call reports itself as ManagingObject.
const char* const RefusalNames[] = {"ManagingObject", "Loaded", "Saved", "Dirty", "Deleted",
                                    "ModifiedByAnotherUser", "DeletedByAnotherUser", "PersistenceCleared",
                                    "Unlocked"};

// Calls the event method on the given state directly, not on the object's current state. The
// caller must have set the object's State to the same one for the result to make sense.
void Send(TPersistentState* s, IPersistenceCapable* o, TEvent e) {
    switch (e) {
    case evManaged: s->Managed(o); break;
    case evLoaded: s->Loaded(o); break;
    case evSaved: s->Saved(o); break;
    case evDirty: s->Dirty(o); break;
    case evDeleted: s->Deleted(o); break;
    case evModOther: s->ModifiedByAnotherUser(o); break;
    case evDelOther: s->DeletedByAnotherUser(o); break;
    case evCleared: s->PersistenceCleared(o); break;
    case evUnlocked: s->Unlocked(o); break;
    }
}

TPersistentState* ByName(const std::string& n) {
    auto* f = StateFactory();
    // Filled on the first call and then kept, so it relies on the factory giving the same state
    // objects for the whole run. An unknown name makes at() throw, so a misspelled table cell
    // fails the test instead of passing unnoticed.
    static const std::map<std::string, TPersistentState*> m = {
        {"Transient", f->Transient}, {"New", f->New},           {"Clean", f->Clean},
        {"Dirty", f->Dirty},         {"NewDeleted", f->NewDeleted}, {"Deleted", f->Deleted},
        {"Outdated", f->Outdated},   {"OutdatedDeleted", f->OutdatedDeleted}};
    return m.at(n);
}

struct TPlainObject : Rtl::TInterfacedObject {
    TN_CLASS(TPlainObject, Rtl::TInterfacedObject)
};

} // namespace

// The whole table: "-" refuses, "=" stays, a name moves there; "u" before it unlocks once.
TEST(PersistentStateTest, TransitionTable) {
    // Columns follow TEvent. For example, in the Dirty row the second cell, "uClean", means that
    // Loaded moves the object to Clean with one unlock, and the sixth, "-", means that
    // ModifiedByAnotherUser is refused. Eight rows of nine cells make 72 cases.
    const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"Transient", {"New", "Clean", "Clean", "=", "-", "-", "-", "=", "-"}},
        {"New", {"=", "-", "Clean", "=", "NewDeleted", "-", "-", "Transient", "-"}},
        {"Clean", {"=", "-", "=", "Dirty", "Deleted", "Outdated", "OutdatedDeleted", "uTransient", "-"}},
        {"Dirty", {"=", "uClean", "uClean", "=", "uDeleted", "-", "-", "uTransient", "-"}},
        {"NewDeleted", {"-", "-", "-", "-", "=", "-", "-", "Transient", "-"}},
        {"Deleted", {"-", "-", "-", "-", "=", "-", "-", "uTransient", "-"}},
        {"Outdated", {"=", "Clean", "-", "-", "-", "=", "OutdatedDeleted", "uTransient", "-"}},
        {"OutdatedDeleted", {"-", "-", "-", "-", "-", "-", "-", "uTransient", "-"}},
    };
    for (const auto& [from, row] : table) {
        for (int e = 0; e < 9; ++e) {
            SCOPED_TRACE(from + " / " + EventNames[e]);
            // Manager and object are made anew for each cell, because the recorded calls, the lock
            // count and the clear counter would otherwise carry over from the cell before.
            Rtl::Intf<TRecordingMgr> mgr(Rtl::New<TRecordingMgr>());
            // One lock held by this session, so that entering Transient has a lock to release.
            mgr->Info->Count = 1;
            mgr->Info->Mode = lmWrite;
            mgr->Info->All = {lmWrite};
            Rtl::Intf<TStoredDouble> obj(Rtl::New<TStoredDouble>());
            obj->Mgr = Rtl::Intf<IPersistenceMgr>(mgr.get());
            TPersistentState* start = ByName(from);
            obj->State = start;
            std::string cell = row[e];
            // A refusal has to leave no trace: the exception carries the number, the severity and
            // the full text, and neither the state nor the locks may have changed.
            if (cell == "-") {
                try {
                    Send(start, obj.get(), TEvent(e));
                    // FAIL returns from the whole test function, so a wrongly accepted event ends
                    // the table run at that cell. The trace set above names the state and the
                    // event.
                    FAIL() << "accepted";
                } catch (const EInvalidStateChange& ex) {
                    EXPECT_EQ(ex.ErrorNo(), 1805);
                    EXPECT_EQ(ex.Severity(), NelkoES_Warning);
                    // The text ends in a blank after the exclamation mark. When another user's
                    // lock is the cause, the user's name follows in that place, as CleanDirtyRules
                    // shows.
                    EXPECT_EQ(ex.Message(), "Invalid state change from " + std::string(start->ClassName()) +
                                                " as a result of invoking " + RefusalNames[e] + "! ");
                }
                EXPECT_EQ(obj->State, start);
                EXPECT_TRUE(mgr->Calls.empty());
                continue;
            }
            // This cell starts without locks, so that the only call expected is the write lock
            // taken on the way to Dirty. The comma joins the two assignments into one statement,
            // which keeps both under the condition.
            if (from == "Clean" && e == evDirty) mgr->Info->Count = 0, mgr->Info->All = {};
            Send(start, obj.get(), TEvent(e));
            std::vector<std::string> expectedCalls;
            std::string target = cell;
            // Dirty with PersistenceCleared meets both reasons to unlock and still expects one
            // call: the state's own unlock takes Count from 1 to 0, and entering Transient then
            // finds nothing to release. New and NewDeleted reach Transient without the "u", so
            // they must not unlock although Count is 1.
            if (cell[0] == 'u') {
                target = cell.substr(1);
                // Dirty unlocks once itself; entering Transient releases what the session still holds.
                if (from == "Dirty" || target == "Transient") expectedCalls.push_back("unlock");
            }
            if (from == "Clean" && e == evDirty) expectedCalls.push_back("lock lmWrite");
            EXPECT_EQ(mgr->Calls, expectedCalls);
            EXPECT_EQ(obj->State, cell == "=" ? start : ByName(target));
            // Persistent data is cleared once on entering Transient. An object that is Transient
            // already and gets PersistenceCleared stays as it is, and the counter stays 0.
            EXPECT_EQ(obj->ClearedPersistent, target == "Transient" && cell != "=" ? 1 : 0);
        }
    }
}

// Destroying goes straight to the named state, while the object's own State is left at Transient;
// the outcome depends on the state that is asked. The lock count is 0 throughout, so Dirty gives
// its unlock without the info reporting any lock held.
TEST(PersistentStateTest, DestroyingUnlocksOnlyDirty) {
    for (const char* name : {"Transient", "New", "Clean", "Dirty", "NewDeleted", "Deleted", "Outdated",
                             "OutdatedDeleted"}) {
        Rtl::Intf<TRecordingMgr> mgr(Rtl::New<TRecordingMgr>());
        Rtl::Intf<TStoredDouble> obj(Rtl::New<TStoredDouble>());
        obj->Mgr = Rtl::Intf<IPersistenceMgr>(mgr.get());
        ByName(name)->Destroying(obj.get());
        EXPECT_EQ(mgr->Calls.size(), std::string(name) == "Dirty" ? 1u : 0u) << name;
    }
}

// Count stays 0 in each case, so every mode in All is another user's. A foreign write or exclusive
// lock stops the change to Dirty; a foreign read lock does not, and a write lock is then
// requested.
TEST(PersistentStateTest, CleanDirtyRules) {
    struct Case {
        TLockModeSet all;
        bool refused;
    };
    for (const Case& c : {Case{{lmWrite}, true}, Case{{lmExclusive}, true}, Case{{lmRead}, false}, Case{{}, false}}) {
        Rtl::Intf<TRecordingMgr> mgr(Rtl::New<TRecordingMgr>());
        mgr->Info->All = c.all;
        mgr->Info->User = "Alice";
        Rtl::Intf<TStoredDouble> obj(Rtl::New<TStoredDouble>());
        obj->Mgr = Rtl::Intf<IPersistenceMgr>(mgr.get());
        obj->State = StateFactory()->Clean;
        if (c.refused) {
            try {
                StateFactory()->Clean->Dirty(obj.get());
                FAIL();
            } catch (const EInvalidStateChange& e) {
                EXPECT_EQ(e.Message(), "Invalid state change from TPersistentClean as a result of invoking Dirty! "
                                       "Object is locked by user Alice!");
            }
            // The foreign lock is found before any locking is tried, so a refusal leaves neither a
            // lock call nor a change of state behind.
            EXPECT_TRUE(mgr->Calls.empty());
            EXPECT_EQ(obj->State, StateFactory()->Clean);
        } else {
            StateFactory()->Clean->Dirty(obj.get());
            EXPECT_EQ(mgr->Calls, std::vector<std::string>{"lock lmWrite"});
            EXPECT_EQ(obj->State, StateFactory()->Dirty);
        }
    }
    // Disconnected: dirty without a lock; no manager: 1810.
    Rtl::Intf<TRecordingMgr> mgr(Rtl::New<TRecordingMgr>());
    // All is empty and the manager is there, so the missing connection is the only difference from
    // the accepted cases above. The object still becomes Dirty, but no lock is asked for.
    mgr->Connected = false;
    Rtl::Intf<TStoredDouble> obj(Rtl::New<TStoredDouble>());
    obj->Mgr = Rtl::Intf<IPersistenceMgr>(mgr.get());
    obj->State = StateFactory()->Clean;
    StateFactory()->Clean->Dirty(obj.get());
    EXPECT_TRUE(mgr->Calls.empty());
    EXPECT_EQ(obj->State, StateFactory()->Dirty);
    obj->Mgr = nullptr;
    // The step before left the object Dirty, so Clean has to be put back for the check after the
    // exception to prove that the state did not move.
    obj->State = StateFactory()->Clean;
    try {
        StateFactory()->Clean->Dirty(obj.get());
        FAIL();
    } catch (const EPersistenceMgr& e) {
        EXPECT_EQ(e.ErrorNo(), 1810);
        EXPECT_EQ(e.Message(), "No PersistenceMgr assigned in TPersistentClean.Dirty");
    }
    EXPECT_EQ(obj->State, StateFactory()->Clean);
}

// Entering Transient from Deleted repeats the unlock until the lock info reports none left, so
// three nested locks give three calls. One unlock per object would leave two behind.
TEST(PersistentStateTest, ClearingReleasesEveryLockStillHeld) {
    Rtl::Intf<TRecordingMgr> mgr(Rtl::New<TRecordingMgr>());
    mgr->Info->Count = 3;
    Rtl::Intf<TStoredDouble> obj(Rtl::New<TStoredDouble>());
    obj->Mgr = Rtl::Intf<IPersistenceMgr>(mgr.get());
    obj->State = StateFactory()->Deleted;
    StateFactory()->Deleted->PersistenceCleared(obj.get());
    EXPECT_EQ(mgr->Calls, (std::vector<std::string>{"unlock", "unlock", "unlock"}));
    // From New nothing is released.
    mgr->Calls.clear();
    // Two locks are reported as held, so the empty call list shows that New skips the release by
    // rule and not for want of locks.
    mgr->Info->Count = 2;
    obj->State = StateFactory()->New;
    StateFactory()->New->PersistenceCleared(obj.get());
    EXPECT_TRUE(mgr->Calls.empty());
    // InSet takes classes, not state objects, and is true if the state's class is among those
    // listed.
    EXPECT_TRUE(obj->State->InSet({&TTransient::StaticClass()}));
    EXPECT_FALSE(obj->State->InSet({&TPersistentNew::StaticClass(), &TPersistentClean::StaticClass()}));
}

// With Count above 0, Mode becomes the active state and the other modes in All become states of
// others: own read plus {read, write} gives active read and other write. The own mode in All is
// not reported a second time. An own exclusive lock hides the rest, so the read beside it gives no
// other read. With Count 0 the whole of All counts as others' locks.
TEST(PersistentStateTest, LockInfoToLockStateSet) {
    struct Case {
        std::int32_t count;
        TLockMode mode;
        TLockModeSet all;
        TLockStateSet expected;
    };
    const Case cases[] = {
        {1, lmRead, {lmRead}, {lsActiveRead}},
        {1, lmRead, {lmRead, lmWrite}, {lsActiveRead, lsOtherWrite}},
        {1, lmWrite, {lmWrite}, {lsActiveWrite}},
        {1, lmWrite, {lmWrite, lmRead}, {lsActiveWrite, lsOtherRead}},
        {1, lmExclusive, {lmExclusive, lmRead}, {lsActiveExclusive}},
        {0, lmRead, {}, {}},
        {0, lmRead, {lmRead, lmExclusive}, {lsOtherRead, lsOtherExclusive}},
        {0, lmRead, {lmWrite}, {lsOtherWrite}},
    };
    for (const Case& c : cases) {
        Rtl::Intf<TLockInfoDouble> info(Rtl::New<TLockInfoDouble>());
        info->Count = c.count;
        info->Mode = c.mode;
        info->All = c.all;
        // The sets are compared through their bits, so a surplus state fails the case just as a
        // missing one does.
        EXPECT_EQ(intZDPersistence::LockInfoToLockStateSet(info.get()).Bits(), c.expected.Bits());
    }
    // A null lock info is accepted and means no lock at all, so callers need no check of their own
    // before converting.
    EXPECT_TRUE(intZDPersistence::LockInfoToLockStateSet(nullptr).Empty());
    EXPECT_TRUE(intZDPersistence::HasActiveLock({lsActiveExclusive}));
    EXPECT_FALSE(intZDPersistence::HasActiveLock({lsOtherRead}));
    EXPECT_TRUE(intZDPersistence::HasOtherLock({lsOtherExclusive}));
    EXPECT_EQ(intZDPersistence::LMNames(lmRead), "lmRead");
    EXPECT_EQ(intZDPersistence::LSNames(lsOtherWrite), "lsOtherWrite");
}

TEST(PersistentStateTest, ConversionRoutines) {
    Rtl::Intf<Rtl::IInterface> plain(Rtl::New<TPlainObject>());
    // Takes any of the conversion routines and expects it to throw with this number and text. FAIL
    // inside the lambda leaves only the lambda, so the remaining checks still run when one routine
    // wrongly accepts its argument.
    auto check = [](auto fn, Rtl::IInterface* arg, int no, const std::string& text) {
        try {
            fn(arg);
            FAIL();
        } catch (const EPersistenceMgr& e) {
            EXPECT_EQ(e.ErrorNo(), no);
            EXPECT_EQ(e.Message(), text);
        }
    };
    // Both the base and the full conversion use this one text, which names AsPersistenceCapable in
    // either case. Only the number tells them apart: 1802 for the base routine and 1804 for the
    // other.
    const std::string unassigned = "Attempted to pass unassigned object to the AsPersistenceCapable method!";
    const std::string notPC = "Object does not implement the IPersistenceCapable interface!";
    check(intZDPersistence::AsBasePersistenceCapable, nullptr, 1802, unassigned);
    check(intZDPersistence::AsBasePersistenceCapable, plain.get(), 1801, notPC);
    check(intZDPersistence::AsPersistenceCapable, nullptr, 1804, unassigned);
    check(intZDPersistence::AsPersistenceCapable, plain.get(), 1803, notPC);
    check(intZDPersistence::AsFSCapable, nullptr, 1807,
          "Attempted to pass unassigned object to the AsFSCapable method!");
    check(intZDPersistence::AsFSCapable, plain.get(), 1806, "Object does not implement the IFSCapable interface!");
    Rtl::Intf<TStoredDouble> obj(Rtl::New<TStoredDouble>());
    EXPECT_TRUE(intZDPersistence::AsPersistenceCapable(static_cast<IPersistenceCapable*>(obj.get())));
}

// ---- System routines

TEST(ZDSystemTest, HashStringOfTextAndStream) {
    EXPECT_EQ(uZDSystem::HashString("abc"), "2555380112295802118021013193821920983336");
    Rtl::TStringStream stream("xxabc");
    // Hashing starts at the stream's current position and runs to its end. With position 2 the
    // "xx" is skipped and the digest is that of "abc"; a caller who wants the whole stream has to
    // rewind it first.
    stream.SetPosition(2);
    EXPECT_EQ(uZDSystem::HashString(&stream), "2555380112295802118021013193821920983336");
    EXPECT_NE(uZDSystem::HashString(""), uZDSystem::HashString("abd"));
}

// The digest of a text and of a stream holding it agree for every length around the 64-byte blocks.
TEST(ZDSystemTest, HashStringOfATextEqualsThatOfItsStream) {
    // The lengths sit just below, on and just above block limits: 63, 64 and 65 around one block,
    // 128 for two full ones, and 119 and 120 as 55 and 56 with one more block. Length 0 covers the
    // empty text and 70000 a long one.
    for (std::size_t length : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 463u, 70000u}) {
        SCOPED_TRACE(length);
        std::string text(length, '\0');
        // The first bytes are 7, 138 and 13. As 131 is odd, the pattern runs through all 256 byte
        // values before it repeats, so longer texts also hold zero bytes and bytes above 127,
        // which must not end or alter the text.
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>((i * 131 + 7) % 256);
        Rtl::TStringStream stream(text);
        stream.SetPosition(0);
        EXPECT_EQ(uZDSystem::HashString(&stream), uZDSystem::HashString(text));
    }
}

// The form is fixed at 32 upper-case hex digits without braces or dashes, so code that stores or
// compares these ids can rely on one length and one spelling.
TEST(ZDSystemTest, CreateGUID) {
    std::string a = uZDSystem::CreateGUID(), b = uZDSystem::CreateGUID();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(a, b);
}

// The arguments are the number expected, the number given and the method's name. Too few is an
// error; as many or more is accepted, so 3 given for 2 expected passes. The exception text runs
// "callmethod" together, and the test holds it to that.
TEST(ZDSystemTest, CheckParameterCount) {
    try {
        uZDSystem::CheckParameterCount(2, 1, "Open");
        FAIL();
    } catch (const EZDParameterCheck& e) {
        EXPECT_EQ(e.ErrorNo(), 1808);
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
        EXPECT_EQ(e.Message(), "Not enough parameters (1) to callmethod Open. 2 parameter(s) expected!");
    }
    EXPECT_NO_THROW(uZDSystem::CheckParameterCount(2, 2, "Open"));
    EXPECT_NO_THROW(uZDSystem::CheckParameterCount(2, 3, "Open"));
    // An exception made from a text alone takes the general number 999.
    EKORALException k("x");
    EXPECT_EQ(k.ErrorNo(), 999);
}

// Two routes to the same text are held together, so a change to one has to be made in the other.
// The value 46000.9999999999 lies less than a hundredth of a millisecond before midnight, where
// rounding can carry into the next day, and both have to round alike. Negative values are compared
// too.
TEST(ZDSystemTest, ISOTextIsTheDateTimeObjects) {
    for (double v : {0.0, 1.5, 36925.17020841435, 46000.999999, 46000.9999999999, -700.25, 2958464.5, 2958465.0}) {
        auto dt = CotcDateTime::CreateInstance();
        dt->SetAsDateTime(tpMillisecond, v);
        EXPECT_EQ(uZDSystem::ISO8601Text(v), dt->AsISO8601(true)) << v;
    }
}

TEST(ZDSystemTest, ISODates) {
    double v = 7;
    EXPECT_FALSE(uZDSystem::ISODateTimeToDateTime("not a date", v));
    // A text that cannot be read returns false and leaves the caller's variable alone, so a
    // default placed there beforehand survives.
    EXPECT_EQ(v, 7);
    ASSERT_TRUE(uZDSystem::ISODateTimeToDateTime("2001-02-03T04:05:06.007", v));
    // The time part is 14400 + 300 + 6.007 = 14706.007 seconds, or about 0.170208 of a day. The
    // tolerance of 1e-9 day is under a tenth of a millisecond, so losing the milliseconds would
    // fail.
    EXPECT_NEAR(v, 36925 + (4 * 3600 + 5 * 60 + 6.007) / 86400.0, 1e-9);
}

// The UU coder's lines are held by a golden file.
TEST(ZDSystemTest, UUCodingGolden) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += char('A' + i % 26);
    // The length 3 is given because the text starts with a zero byte, which would otherwise end
    // it. The whole is 103 bytes, one more than a multiple of three, so the last group is
    // incomplete and decoding must not return padding as data.
    text += std::string("\0\x01\xff", 3);
    std::string encoded = uZDSystem::UUencode(text);
    EXPECT_TRUE(TnTest::MatchesGolden(encoded, TnTest::DataPath(__FILE__, "uu.golden")));
    EXPECT_EQ(uZDSystem::UUdecode(encoded), text);
    EXPECT_EQ(uZDSystem::UUencode(""), "");
}

// ---- Object data

namespace {

// A streamed object of the tests: a text, a number, a list of texts, an embedded byte stream and a child.
class TDataDouble : public TVodRoot {
    TN_CLASS(TDataDouble, TVodRoot)
public:
    // The version has to match GetClassVersion below. Tests look for version="2" in the text and
    // treat 3 as newer than this class can read, so raising the number here means changing those
    // texts too.
    static std::uint16_t StaticClassVersion() { return 2; }
    std::string Text;
    std::int32_t Number = 0;
    std::vector<std::string> Items;
    std::string Bytes;
    Rtl::Intf<IQblStreamable> Child;
    bool WithChild = true;

    std::string GetClassId() override { return "DataDouble"; }
    std::uint16_t GetClassVersion() override { return 2; }
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        w->WriteString(Text, "Text");
        w->WriteInteger(Number, "Number");
        // The number of items goes ahead of them, because the reader takes its loop bound from it.
        w->WriteStartList(static_cast<std::int32_t>(Items.size()), "Items");
        for (const auto& i : Items) w->WriteListItem(i, "");
        w->WriteEndList();
        Rtl::TStringStream bytes(Bytes);
        w->WriteStream(&bytes, "Bytes");
        if (WithChild) w->WriteObject(Child.get(), nullptr, "Child");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        Text = r->ReadString("Text", "");
        Number = r->ReadInteger("Number", 0);
        // One target is read into several times in some tests, so items from an earlier read have
        // to go first. A list without a count gives -1 below; the loop then does not run and Items
        // stays empty.
        Items.clear();
        std::int32_t n = r->ReadStartList("Items");
        for (std::int32_t i = 0; i < n; ++i) Items.push_back(r->ReadListItem());
        r->ReadEndList();
        Rtl::TStringStream bytes;
        r->ReadStream(&bytes, "Bytes");
        Bytes = bytes.DataString();
        if (WithChild) Child = r->ReadObject(owner, "Child", nullptr);
    }
};

// The creator used when the reader has to make an object itself. It returns null for a class it
// does not know. WithChild is switched off, so an object made here does not ask for a child, even
// if the text holds one.
Rtl::Intf<Rtl::IInterface> CreateDouble(const std::string& className) {
    if (className != "DataDouble") return nullptr;
    auto* d = Rtl::New<TDataDouble>();
    d->WithChild = false;
    return Rtl::Intf<Rtl::IInterface>(static_cast<IQblStreamable*>(d));
}

// Values chosen to strain the format: a text with outer blanks and markup characters, an empty
// item between two filled ones, and bytes that begin with zero and are no valid text.
Rtl::Intf<TDataDouble> Sample() {
    Rtl::Intf<TDataDouble> obj(Rtl::New<TDataDouble>());
    obj->Text = " a <b> & c ";
    obj->Number = 42;
    obj->Items = {"x", "", "z"};
    obj->Bytes = std::string("\0\x01\x02\xff\xfe", 5);
    auto* child = Rtl::New<TDataDouble>();
    // Without this the child would write a child of its own; switching it off ends the nesting
    // after one level.
    child->WithChild = false;
    child->Text = "child";
    obj->Child = Rtl::Intf<IQblStreamable>(static_cast<IQblStreamable*>(child));
    return obj;
}

// Picks the IQblStreamable side of the double for the calls below. The pointer is borrowed, so the
// caller's reference has to outlive its use.
IQblStreamable* S(TDataDouble* d) { return static_cast<IQblStreamable*>(d); }

} // namespace

// Object data is the one-line XML followed directly by a checksum part. The test splits it at the
// length of the XML and holds each part to a golden file of its own, then reads the whole back.
TEST(ObjectDataTest, OneLineGoldenWithChecksum) {
    Rtl::Intf<TDataDouble> obj = Sample();
    std::string xml = uZDXML::ObjectToXMLString(S(obj.get()), true, true, false, 1);
    EXPECT_EQ(xml.find('\n'), std::string::npos);
    EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, "objectdata.golden.xml")));
    std::string data = uZDXML::ObjectToObjectData(S(obj.get()));
    // This has to stop the test on failure: if the data were shorter than the XML, the substr in
    // the next check would throw.
    ASSERT_EQ(data.substr(0, xml.size()), xml);
    EXPECT_TRUE(TnTest::MatchesGolden(data.substr(xml.size()), TnTest::DataPath(__FILE__, "objectdata.golden.md5")));
    EXPECT_TRUE(uZDXML::CheckObjectData(data));

    Rtl::Intf<Rtl::IInterface> back = uZDXML::ObjectDataToObject(data, nullptr, nullptr, CreateDouble);
    // The result arrives as a bare interface, so the way back to the class goes through
    // IQblStreamable and its object. The copy came from CreateDouble and so has no child, which is
    // why Child is not compared.
    auto* copy = dynamic_cast<TDataDouble*>(Rtl::Supports<IQblStreamable>(back)->GetAsObject());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Text, obj->Text);
    EXPECT_EQ(copy->Number, 42);
    EXPECT_EQ(copy->Items, obj->Items);
    EXPECT_EQ(copy->Bytes, obj->Bytes);
    // The creator slot of the thread is empty after the call.
    EXPECT_FALSE(uZDXML::ThreadSimpleCreator());
}

TEST(ObjectDataTest, DamagedDataRefused) {
    Rtl::Intf<TDataDouble> obj = Sample();
    std::string data = uZDXML::ObjectToObjectData(S(obj.get()));
    std::string damaged = data;
    // The number 42 becomes 32. The XML stays well formed and readable, so only the checksum can
    // show the damage.
    damaged[damaged.find("42")] = '3';
    // Three ways to fail: changed content, data cut after the last ">" so that the checksum part
    // is gone, and text without any markup.
    for (const std::string& bad : {damaged, data.substr(0, data.rfind('>') + 1), std::string("no markup")}) {
        EXPECT_FALSE(uZDXML::CheckObjectData(bad));
        Rtl::Intf<TDataDouble> target(Rtl::New<TDataDouble>());
        EXPECT_THROW(uZDXML::ObjectDataToObject(bad, S(target.get()), nullptr), EKORALException);
        // Number is still 0, so the data was refused before anything was loaded into the caller's
        // object.
        EXPECT_EQ(target->Number, 0);
    }
}

TEST(ObjectDataTest, SignatureAndVersionChecked) {
    Rtl::Intf<TDataDouble> obj = Sample();
    obj->WithChild = false;
    std::string xml = uZDXML::ObjectToXMLString(S(obj.get()), true, true, false, 1);
    struct Case {
        std::string from, to, message;
    };
    // The second pattern includes the start of the next tag to reach the version of the document
    // element. The XML declaration says "1.0" and the object itself says "2", so neither can match
    // by mistake.
    const Case cases[] = {
        {"signature=\"KXOS\"", "signature=\"KXOT\"",
         "Don't know how to read from stream  (user signature = KXOT, expected signature = KXOS)"},
        {"version=\"1\"><obj", "version=\"2\"><obj",
         "Don't know how to read from stream  (file version = 2, supported version = 1)"},
    };
    for (const Case& c : cases) {
        std::string bad = xml;
        ASSERT_NE(bad.find(c.from), std::string::npos);
        bad.replace(bad.find(c.from), c.from.size(), c.to);
        Rtl::Intf<TDataDouble> target(Rtl::New<TDataDouble>());
        target->WithChild = false;
        try {
            uZDXML::XMLStringToObject(bad, S(target.get()), nullptr, true, false, false);
            FAIL();
        } catch (const EQblXMLFiler& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(ObjectDataTest, Option8WritesAndReadsWithoutDocumentElement) {
    Rtl::Intf<TDataDouble> obj = Sample();
    obj->WithChild = false;
    // The first flag off gives an indented text, the second off leaves out the document element.
    // The reader is not told by the text itself, so the matching flag has to be passed when
    // reading it back.
    std::string xml = uZDXML::ObjectToXMLString(S(obj.get()), false, false, false, 1);
    EXPECT_EQ(xml.find("objectstream"), std::string::npos);
    EXPECT_NE(xml.find("\n\t<prop name=\"Text\">"), std::string::npos); // one TAB per level
    Rtl::Intf<TDataDouble> target(Rtl::New<TDataDouble>());
    target->WithChild = false;
    uZDXML::XMLStringToObject(xml, S(target.get()), nullptr, false, false, false);
    EXPECT_EQ(target->Text, obj->Text);
    EXPECT_EQ(target->Items, obj->Items);
}

// The results can be added up: 1 is set in each case, compact adds 2 and removes 32, leaving out
// the document element adds 8, and noIdentity adds 16. So compact, no document and no identity
// with 32 given make 1 + 2 + 8 + 16 = 27, while 33 given without compact stays 33.
TEST(ObjectDataTest, FilerOptions) {
    struct Case {
        bool compact, withDoc, noIdentity;
        TQblStreamOptions given, expected;
    };
    const Case cases[] = {{true, true, false, 32, 3},   {false, true, false, 0, 1},  {false, false, false, 1, 9},
                          {false, true, true, 1, 17},   {true, false, true, 32, 27}, {false, true, false, 33, 33}};
    for (const Case& c : cases) {
        auto filer = uZDXML::CreateXMLFiler(c.compact, c.withDoc, c.noIdentity, true, c.given);
        EXPECT_EQ(filer->GetOptions(), c.expected);
        EXPECT_EQ(filer->GetDocSignature(), "KXOS");
        EXPECT_EQ(filer->GetDocVersion(), "1");
        EXPECT_TRUE(filer->GetUseDefaults());
    }
}

TEST(ObjectDataTest, NewerVersionRefusedMissingVersionReadsAsOne) {
    Rtl::Intf<TDataDouble> obj = Sample();
    obj->WithChild = false;
    std::string xml = uZDXML::ObjectToXMLString(S(obj.get()), true, true, false, 1);
    std::string newer = xml;
    // The first match is the object's own version, as neither the declaration nor the document
    // element carries "2". Class version 3 is above the double's 2, so the object is refused by
    // name.
    newer.replace(newer.find("version=\"2\""), 11, "version=\"3\"");
    Rtl::Intf<TDataDouble> target(Rtl::New<TDataDouble>());
    target->WithChild = false;
    try {
        uZDXML::XMLStringToObject(newer, S(target.get()), nullptr, true, false, false);
        FAIL();
    } catch (const EQblXMLFiler& e) {
        EXPECT_EQ(e.Message(), "Version of \"DataDouble\" being read is newer than this software knows how to support.");
    }
    std::string none = xml;
    // Twelve characters cover the attribute and the blank before it, so the tag stays well formed.
    // An object without a version is not refused as too new, and its values are read as usual.
    none.erase(none.find(" version=\"2\""), 12);
    uZDXML::XMLStringToObject(none, S(target.get()), nullptr, true, false, false);
    EXPECT_EQ(target->Number, 42);
}

TEST(ObjectDataTest, UnknownClassAndMissingCreator) {
    Rtl::Intf<TDataDouble> obj = Sample();
    std::string xml = uZDXML::ObjectToXMLString(S(obj.get()), true, true, false, 1);
    // The root's class is known to the creator, its child's too; without a creator nothing can be made.
    try {
        // With no target object and no creator the reader has to make the root and cannot. It
        // reports the class it failed to make instead of returning null.
        uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, false);
        FAIL();
    } catch (const EQblXMLFiler& e) {
        EXPECT_EQ(e.Message(), "The CreateObject method returned a NIL result for class \"DataDouble\"!");
    }
    // The global creator stands in when the thread has none.
    uZDXML::ClassCreator() = [](Rtl::TClass, const std::string& name, Rtl::TObject*) { return CreateDouble(name); };
    Rtl::Intf<Rtl::IInterface> made = uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, false);
    // The global creator outlives the test, so it is emptied again; otherwise later tests that
    // expect a missing creator would find this one.
    uZDXML::ClassCreator() = nullptr;
    EXPECT_TRUE(made);
    std::string classless = xml;
    // Removes the first class attribute, which is the root's; 19 characters are the blank, class=
    // and the quoted name. A creator is supplied this time, so the error comes from the missing
    // class alone.
    classless.replace(classless.find(" class=\"DataDouble\""), 19, "");
    try {
        uZDXML::XMLStringToObject(classless, nullptr, nullptr, true, false, false, CreateDouble);
        FAIL();
    } catch (const EObjectClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Unable to identify the class of the object named \"obj\"!");
    }
}

TEST(ObjectDataTest, Base64) {
    EXPECT_EQ(uZDXMLFiler::Base64Encode(""), "");
    EXPECT_EQ(uZDXMLFiler::Base64Encode("f"), "Zg==");
    EXPECT_EQ(uZDXMLFiler::Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(uZDXMLFiler::Base64Encode("foobar"), "Zm9vYmFy");
    // Line breaks and blanks inside the coded text are skipped, wherever they fall: the eight
    // remaining characters give the six bytes of "foobar".
    EXPECT_EQ(uZDXMLFiler::Base64Decode("Zm9v\r\nYm Fy"), "foobar");
    EXPECT_EQ(uZDXMLFiler::Base64Decode("Zg=="), "f");
    // Multiples of 7, cut to a byte, pass through all 256 values, so the long round trip covers
    // every byte many times over.
    std::string big(30000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    EXPECT_EQ(uZDXMLFiler::Base64Decode(uZDXMLFiler::Base64Encode(big)), big);
}

TEST(ObjectDataTest, ReaderLookupRules) {
    // Two elements with one name: the first; a list without count: -1 and no list mode.
    const std::string xml =
        "<?xml version=\"1.0\"?><objectstream signature=\"KXOS\" version=\"1\"><obj name=\"root\" class=\"DataDouble\" "
        "version=\"1\"><prop name=\"Text\">first</prop><prop name=\"Text\">second</prop><prop name=\"Number\">5</prop>"
        "<list name=\"Items\"><item>q</item></list><prop name=\"Bytes\">AAE=</prop></obj></objectstream>";
    Rtl::Intf<TDataDouble> target(Rtl::New<TDataDouble>());
    target->WithChild = false;
    uZDXML::XMLStringToObject(xml, S(target.get()), nullptr, true, false, false);
    EXPECT_EQ(target->Text, "first");
    EXPECT_EQ(target->Number, 5);
    EXPECT_TRUE(target->Items.empty());
    // "AAE=" stands for the two bytes 0 and 1; the single "=" says that the last group holds two
    // bytes instead of three.
    EXPECT_EQ(target->Bytes, std::string("\0\x01", 2));
    // Missing values without defaults are errors.
    const std::string missing =
        "<objectstream signature=\"KXOS\" version=\"1\"><obj name=\"root\" class=\"DataDouble\"/></objectstream>";
    // The double passes a default with each of its reads of Text and Number, yet the last flag
    // decides whether defaults count. With false the first missing value is an error; with true
    // the same text loads without one.
    try {
        uZDXML::XMLStringToObject(missing, S(target.get()), nullptr, true, false, false);
        FAIL();
    } catch (const EQblXMLFiler& e) {
        EXPECT_EQ(e.Message(), "Unsuccessful call to ReadString, Name = \"Text\"!");
    }
    EXPECT_NO_THROW(uZDXML::XMLStringToObject(missing, S(target.get()), nullptr, true, false, true));
    // Names in single quotes, look-alike attributes and names inside other values are told apart.
    const std::string tricky =
        "<objectstream signature=\"KXOS\" version=\"1\"><obj name=\"root\" class=\"DataDouble\">"
        "<prop data-name=\"Text\" title=\" name=&quot;Text\" name=\"Other\">no</prop>"
        "<prop name='Text'>single</prop><prop  name = \"Number\" >7</prop></obj></objectstream>";
    // Only the attribute called exactly name selects an element. The first prop is named Other,
    // although data-name holds Text and its title contains something that looks like a name
    // attribute, so its "no" must not end up in Text.
    uZDXML::XMLStringToObject(tricky, S(target.get()), nullptr, true, false, true);
    EXPECT_EQ(target->Text, "single");
    EXPECT_EQ(target->Number, 7);
    // A value's text: entities decoded, CDATA as it stands, blanks kept; an element holding elements reads empty.
    const auto value = [&](const std::string& content) {
        uZDXML::XMLStringToObject("<objectstream signature=\"KXOS\" version=\"1\"><obj name=\"root\" "
                                  "class=\"DataDouble\"><prop name=\"Text\">" +
                                      content + "</prop></obj></objectstream>",
                                  S(target.get()), nullptr, true, false, true);
        return target->Text;
    };
    // The entity outside CDATA becomes a plain ampersand, while the same characters inside it stay
    // as written. Both kinds of content are joined in order, with the blanks around them.
    EXPECT_EQ(value(" a &amp; b <![CDATA[<x>&amp;]]> c "), " a & b <x>&amp; c ");
    EXPECT_EQ(value("<inner>x</inner>"), "");
    EXPECT_EQ(value(""), "");
}

TEST(ObjectDataTest, ObjectAttributesReadAsTheParserReadsThem) {
    // Adds the document element and the object's closing tag, so the argument must be an opening
    // tag and not a self-closing one.
    const auto stream = [](const std::string& objTag) {
        return "<objectstream signature=\"KXOS\" version=\"1\">" + objTag +
               "<prop name=\"Text\">t</prop><prop name=\"Number\">9</prop></obj></objectstream>";
    };
    // Spaces around "=", entities, single quotes: the same class and version as the full attribute set gives.
    for (const char* tag : {"<obj name=\"root\" class = \"DataDouble\"  version=\"2\" >",
                            "<obj name=\"root\" class=\"Data&#68;ouble\" version=\"1\">",
                            "<obj name=\"root\" class='DataDouble' version='2'>",
                            "<obj\tclass=\"DataDouble\"\nname=\"root\">"}) {
        SCOPED_TRACE(tag);
        Rtl::Intf<Rtl::IInterface> made =
            uZDXML::XMLStringToObject(stream(tag), nullptr, nullptr, true, false, true, CreateDouble);
        auto* d = dynamic_cast<TDataDouble*>(Rtl::As<IQblStreamable>(made)->GetAsObject());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Text, "t");
        EXPECT_EQ(d->Number, 9);
    }
    // A newer version in single quotes is refused; a name given twice fails as the reader's parsing has it.
    EXPECT_THROW(uZDXML::XMLStringToObject(stream("<obj name=\"root\" class=\"DataDouble\" version='3'>"), nullptr,
                                           nullptr, true, false, true, CreateDouble),
                 EQblXMLFiler);
    try {
        uZDXML::XMLStringToObject(stream("<obj name=\"root\" class=\"DataDouble\" class=\"Other\">"), nullptr, nullptr,
                                  true, false, true, CreateDouble);
        FAIL();
    } catch (const EtcXML& e) {
        // Searching backwards from position 0 can match only at the start, so this checks the
        // beginning of the message and leaves the rest open. The type matters too: the error comes
        // from the XML layer as EtcXML, not as the filer's EQblXMLFiler.
        EXPECT_EQ(std::string(e.Message()).rfind("Duplicate attribute names not supported.", 0), 0u) << e.Message();
    }
}

namespace {
struct TDebugDouble : BaseStore::TDebugInterfacedObject {
    TN_CLASS(TDebugDouble, BaseStore::TDebugInterfacedObject)
};
} // namespace

TEST(ZDSystemTest, DebugRootsAnnounceThemselves) {
    std::vector<std::string> lines;
    // The handler writes into the local list by reference, so the previous one has to be put back
    // before the test ends. The object lives in a block of its own, so that its Destroy line
    // arrives while this handler is still in place.
    auto previous = Core::SetDebugOutputHandler([&](std::string_view line) { lines.emplace_back(line); });
    { Rtl::Intf<Rtl::IInterface> obj(Rtl::New<TDebugDouble>()); }
    Core::SetDebugOutputHandler(previous);
    EXPECT_EQ(lines, (std::vector<std::string>{"TDebugDouble.AfterConstruction", "TDebugDouble.Destroy"}));
}

// ---- Cubes: matrices keep their rows in one block; rows still behave as vectors of their own.

namespace PersistenceCubeTests {

using TCube = BaseStore::TFloatCube;
using TMatrix = BaseStore::TCubeMatrix<double>;

// A cube whose every value tells its place.
TCube Numbered(std::size_t rows, std::size_t acqs, std::size_t channels) {
    TCube cube;
    BaseStore::ShapeCube(cube, rows, acqs, channels);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t a = 0; a < acqs; ++a)
            for (std::size_t c = 0; c < channels; ++c) cube[r][a][c] = static_cast<double>(100 * r + 10 * a + c);
    return cube;
}

// Turns a matrix into nested vectors through its conversion, so that tests can compare it with a
// literal written as vectors.
BaseStore::TFloatMatrix Nested(const TMatrix& m) { return m; }

} // namespace PersistenceCubeTests

TEST(ZDCubeTest, ShapingACubeThatHoldsRowsGivesZerosOfTheNewShape) {
    using namespace PersistenceCubeTests;
    struct TCase {
        std::size_t Rows, Acqs, Channels;
    };
    // Larger, smaller, the same, and empty in each dimension, each from a cube that already holds rows, one of
    // them grown past its share of the block and one cut short.
    const TCase cases[] = {{3, 4, 5}, {1, 2, 2}, {2, 3, 4}, {0, 3, 4}, {2, 0, 4}, {2, 3, 0}, {5, 1, 1}};
    for (const TCase& k : cases) {
        TCube cube = Numbered(2, 3, 4);
        // These two rows no longer fit the even layout: one has five values in a cube of four
        // channels, the other only one. Shaping has to drop both irregular rows, along with their
        // old values.
        cube[0][1].push_back(7.5);
        cube[1][2].resize(1);
        BaseStore::ShapeCube(cube, k.Rows, k.Acqs, k.Channels);
        ASSERT_EQ(cube.size(), k.Rows);
        for (const auto& m : cube) {
            ASSERT_EQ(m.size(), k.Acqs);
            for (const auto& row : m) EXPECT_EQ(row, std::vector<double>(k.Channels, 0.0));
        }
    }
}

// Shaping to the same size reuses the block, so the address stays, but it still resets the values:
// the 9 written in between must be gone. Code must not expect old content to survive a call to
// ShapeCube.
TEST(ZDCubeTest, ShapingAgainKeepsTheStorage) {
    using namespace PersistenceCubeTests;
    TCube cube = Numbered(4, 3, 2);
    BaseStore::ShapeCube(cube, 4, 3, 2);
    const double* first = cube[2][0].data();
    cube[2][1][1] = 9;
    BaseStore::ShapeCube(cube, 4, 3, 2);
    EXPECT_EQ(cube[2][0].data(), first);
    EXPECT_EQ(cube[2][1][1], 0.0);
    // A matrix's rows follow each other in its block.
    EXPECT_EQ(cube[2][1].data(), first + 2);
}

TEST(ZDCubeTest, RowsGrowAndShrinkWithoutTouchingTheirNeighbours) {
    using namespace PersistenceCubeTests;
    TCube cube = Numbered(1, 3, 2);
    auto& middle = cube[0][1];
    // The row starts as 10, 11. Growing to four adds two times -1, then -2 goes to the end and -3
    // to the front. Six values no longer fit the space for two, and the rows before and after must
    // not be overwritten.
    middle.resize(4, -1);
    middle.push_back(-2);
    middle.insert(middle.begin(), -3);
    EXPECT_EQ(middle, (std::vector<double>{-3, 10, 11, -1, -1, -2}));
    EXPECT_EQ(cube[0][0], (std::vector<double>{0, 1}));
    EXPECT_EQ(cube[0][2], (std::vector<double>{20, 21}));
    // The row is first cut to one value and then given three, so shrinking must not stop it from
    // growing past its original size later.
    cube[0][2].resize(1);
    cube[0][2].assign({5, 6, 7});
    EXPECT_EQ(cube[0][2], (std::vector<double>{5, 6, 7}));
    cube[0][0].erase(cube[0][0].begin());
    EXPECT_EQ(cube[0][0], (std::vector<double>{1}));
    cube[0][0].assign(cube[0][2].begin(), cube[0][2].end());
    EXPECT_EQ(cube[0][0], (std::vector<double>{5, 6, 7}));
    // The middle row now has six values and the matrix three rows, so 6 and 3 are the first
    // invalid indexes. at() checks against the current size, not the size the cube was shaped
    // with.
    EXPECT_THROW(static_cast<void>(cube[0][1].at(6)), std::out_of_range);
    EXPECT_THROW(static_cast<void>(cube[0].at(3)), std::out_of_range);
}

TEST(ZDCubeTest, CopiesAndAssignmentsAreDeep) {
    using namespace PersistenceCubeTests;
    const TCube original = Numbered(3, 2, 2);
    TCube copy = original;
    EXPECT_EQ(copy, original);
    copy[1][1][0] = -1;
    EXPECT_EQ(original[1][1][0], 110.0);
    EXPECT_NE(copy, original);

    // Onto cubes of other shapes, larger and smaller, and empty.
    for (TCube target : {Numbered(1, 1, 1), Numbered(5, 4, 3), TCube{}}) {
        target = original;
        EXPECT_EQ(target, original);
        target[0][0][0] = -5;
        EXPECT_EQ(original[0][0][0], 0.0);
    }
    // A matrix assigned to itself, or given copies of its own rows, keeps its values.
    TCube self = original;
    auto& m = self[2];
    m = *&m;
    EXPECT_EQ(m, original[2]);
    // The argument is a row of the very matrix being overwritten, so its values have to be secured
    // before the rows are replaced. The same goes for push_back below, where growing may move the
    // row being copied.
    m.assign(3, m[1]);
    EXPECT_EQ(Nested(m), (BaseStore::TFloatMatrix{{210, 211}, {210, 211}, {210, 211}}));
    m.push_back(m[0]);
    EXPECT_EQ(m.size(), 4u);
    EXPECT_EQ(m[3], m[0]);
}

TEST(ZDCubeTest, MovedMatricesKeepTheirRowsAndMovedFromOnesCanBeShapedAgain) {
    using namespace PersistenceCubeTests;
    TCube cube = Numbered(2, 2, 3);
    // Taking a matrix leaves the source empty but usable: it can be shaped again at once, as done
    // below with the fill value 4. Without a fill value, Shape gives zeros.
    TMatrix taken = std::move(cube[1]);
    EXPECT_TRUE(cube[1].empty());
    EXPECT_EQ(Nested(taken), (BaseStore::TFloatMatrix{{100, 101, 102}, {110, 111, 112}}));
    cube[1].Shape(3, 2, 4.0);
    EXPECT_EQ(Nested(cube[1]), (BaseStore::TFloatMatrix{{4, 4}, {4, 4}, {4, 4}}));
    TMatrix other;
    other = std::move(taken);
    taken.Shape(1, 1);
    EXPECT_EQ(Nested(taken), (BaseStore::TFloatMatrix{{0}}));
    EXPECT_EQ(other[1][2], 112.0);
    // A row moved out of a block is a copy: the matrix keeps its values.
    std::vector<double> row = std::move(other[0]);
    auto kept = std::move(other[1]);
    EXPECT_EQ(row, (std::vector<double>{100, 101, 102}));
    EXPECT_EQ(kept, (std::vector<double>{110, 111, 112}));
    EXPECT_EQ(other[0], (std::vector<double>{100, 101, 102}));
    // The two rows belong to different matrices, so the swap has to exchange the values and leave
    // each row in its own matrix.
    std::swap(other[0], cube[0][1]);
    EXPECT_EQ(other[0], (std::vector<double>{10, 11, 12}));
    EXPECT_EQ(cube[0][1], (std::vector<double>{100, 101, 102}));
    // Growing a matrix's list of rows keeps the rows it had.
    for (int i = 0; i < 20; ++i) other.emplace_back(2, static_cast<double>(i));
    EXPECT_EQ(other[1], (std::vector<double>{110, 111, 112}));
    EXPECT_EQ(other[21], (std::vector<double>{19, 19}));
}

TEST(ZDCubeTest, NestedVectorsConvertBothWaysIncludingRaggedOnes) {
    // Rows of three, no and one value: the conversion must keep each row's own length in both
    // directions and not fill up to the longest.
    const BaseStore::TFloatMatrix ragged{{1, 2, 3}, {}, {4}};
    BaseStore::TFloatCube cube(2, ragged);
    EXPECT_EQ(cube[1], ragged);
    EXPECT_EQ(cube[0][1].size(), 0u);
    const BaseStore::TFloatMatrix back = cube[1];
    EXPECT_EQ(back, ragged);
    const std::vector<double> row = cube[0][0];
    EXPECT_EQ(row, (std::vector<double>{1, 2, 3}));
    cube[0] = BaseStore::TFloatMatrix{};
    EXPECT_TRUE(cube[0].empty());
    BaseStore::TAcqTimeCube times(1, BaseStore::TAcqTimeMatrix{{7u, 8u}});
    EXPECT_EQ(times[0][0], (std::vector<std::uint32_t>{7u, 8u}));
    BaseStore::TFloatCube empty;
    BaseStore::ShapeCube(empty, 0, 0, 0);
    EXPECT_TRUE(empty.empty());
}

TEST(ZDCubeTest, ALargeCubesStorageServesTheNextCubeWithZeros) {
    // A shape no other test uses, large enough for its storage to be kept after the cube is gone.
    constexpr std::size_t rows = 397, acqs = 13, channels = 7;
    const double* first = nullptr;
    {
        BaseStore::TFloatCube cube;
        BaseStore::ShapeCube(cube, rows, acqs, channels);
        first = cube[0][0].data();
        // The old values are all set to 7, so storage that is handed on without being cleared
        // shows up in the count of nonzero values.
        for (auto& m : cube)
            for (auto& row : m) std::fill(row.begin(), row.end(), 7.0);
    }
    BaseStore::TFloatCube next;
    BaseStore::ShapeCube(next, rows, acqs, channels);
    // The first cube is gone by now, so its pointer serves only for comparing addresses and must
    // not be read through.
    EXPECT_EQ(next[0][0].data(), first);
    std::size_t nonZero = 0;
    for (const auto& m : next)
        for (const auto& row : m)
            for (double v : row) nonZero += v != 0.0;
    EXPECT_EQ(nonZero, 0u);
    // The same storage is not handed to two cubes at once.
    BaseStore::TFloatCube other;
    // The cube called next is still alive and holds the kept storage, so this cube of the same
    // shape has to get its own. The write below proves that the two do not overlap.
    BaseStore::ShapeCube(other, rows, acqs, channels);
    EXPECT_NE(other[0][0].data(), next[0][0].data());
    other[5][3][2] = 1.0;
    EXPECT_EQ(next[5][3][2], 0.0);
}

// A cube read again while a run adds acquisitions is a little deeper each time: up to half as deep again, it is
// made in the storage the cube before it gave back, with zeros.
TEST(ZDCubeTest, ACubeGrownDeeperIsMadeInTheStorageGivenBack) {
    constexpr std::size_t rows = 1499, channels = 5; // larger than the other tests' cubes, whose storage is kept too
    const void* storage = nullptr;
    {
        BaseStore::TFloatCube cube;
        BaseStore::ShapeCube(cube, rows, 20, channels);
        storage = cube[0].data();
        cube[rows - 1][19][4] = 3.0;
    }
    // From 21 to 30 acquisitions, with 30 being one and a half times the first 20. Each cube is
    // destroyed at the end of its round, which makes the storage available to the next; keeping
    // two alive would break the chain.
    for (std::size_t acqs = 21; acqs <= 30; ++acqs) {
        BaseStore::TFloatCube cube;
        BaseStore::ShapeCube(cube, rows, acqs, channels);
        EXPECT_EQ(static_cast<const void*>(cube[0].data()), storage) << acqs;
        // The last value of each cube is checked for zero and then set to 3, so every round passes
        // on storage that holds old values.
        EXPECT_EQ(cube[rows - 1][acqs - 1][4], 0.0);
        cube[rows - 1][acqs - 1][4] = 3.0;
    }
}

TEST(ZDCubeTest, ACubeTooLargeToHoldIsRefusedAndTheCubeKept) {
    BaseStore::TFloatCube cube = PersistenceCubeTests::Numbered(2, 2, 2);
    // A quarter of the largest size, so multiplying two of them exceeds what size_t can hold and
    // would wrap around. The size has to be checked before it is used, whichever two of the
    // dimensions are the large ones.
    const std::size_t huge = std::numeric_limits<std::size_t>::max() / 4;
    for (const auto& shape : {std::array<std::size_t, 3>{huge, huge, 1}, std::array<std::size_t, 3>{1, huge, huge},
                              std::array<std::size_t, 3>{huge, 1, huge}})
        EXPECT_THROW(BaseStore::ShapeCube(cube, shape[0], shape[1], shape[2]), std::length_error);
    // The refusal comes before the old content is given up: after three failed calls the cube
    // still has its shape and values.
    EXPECT_EQ(cube, PersistenceCubeTests::Numbered(2, 2, 2));
}
