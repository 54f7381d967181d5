// System routines and the persistent-state machine: every cell of the transition table with its lock calls,
// driven over a stored-object double and a recording persistence manager.

#include "persistence/uPersStateMachine.h"
#include "persistence/uZDSystem.h"

#include "foundation/base/streams/StreamTexts.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace BaseStore;
using namespace BaseRuntime;

namespace {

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
    Rtl::Intf<TLockInfoDouble> Info{Rtl::New<TLockInfoDouble>()};
    std::vector<std::string> Calls;
    bool GetConnected() override { return Connected; }
    Rtl::Intf<ILockInfo> GetLockInfo(IBasePersistenceCapable*) override { return Rtl::Intf<ILockInfo>(Info.get()); }
    void LockObject(IBasePersistenceCapable*, TLockMode mode) override {
        Calls.push_back("lock " + intZDPersistence::LMNames(mode));
    }
    void UnlockObject(IBasePersistenceCapable*) override {
        Calls.push_back("unlock");
        if (Info->Count > 0) --Info->Count;
    }
    Rtl::Intf<IPersistencePolicy> GetPolicy() override { return nullptr; }
};

class TStoredDouble : public TIntfPersistent, public IPersistenceCapable {
    TN_CLASS(TStoredDouble, TIntfPersistent, IPersistenceCapable, IBasePersistenceCapable)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    Rtl::Intf<IPersistenceMgr> Mgr;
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
    Rtl::Intf<IPersistenceMgr> GetPersistenceMgr() override { return Mgr; }
    std::int64_t GetRevision() override { return 1; }
    void Clear(bool, bool) override {}
    void ClearModified() override {}
    void ClearPersistent() override { ++ClearedPersistent; }
    bool GetIsDeleted() override { return false; }
    bool GetIsManaged() override { return Mgr.get() != nullptr; }
    bool GetIsNew() override { return false; }
    bool GetIsReadOnly() override { return false; }
    TPersistentState* GetPTState() override { return State; }
    void SetIsReadOnly(bool) override {}
    void Transition(TPersistentState* s) override {
        TPersistentState* old = State;
        s->TransitioningFrom(this, old);
        State = s;
        s->TransitionedFrom(this, old);
        Transitions.push_back(std::string(s->ClassName()));
    }
};

enum TEvent { evManaged, evLoaded, evSaved, evDirty, evDeleted, evModOther, evDelOther, evCleared, evUnlocked };
const char* const EventNames[] = {"Managed", "Loaded", "Saved", "Dirty", "Deleted", "ModifiedByAnotherUser",
                                  "DeletedByAnotherUser", "PersistenceCleared", "Unlocked"};
const char* const RefusalNames[] = {"ManagingObject", "Loaded", "Saved", "Dirty", "Deleted",
                                    "ModifiedByAnotherUser", "DeletedByAnotherUser", "PersistenceCleared",
                                    "Unlocked"};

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
            if (cell == "-") {
                try {
                    Send(start, obj.get(), TEvent(e));
                    FAIL() << "accepted";
                } catch (const EInvalidStateChange& ex) {
                    EXPECT_EQ(ex.ErrorNo(), 1805);
                    EXPECT_EQ(ex.Severity(), NelkoES_Warning);
                    EXPECT_EQ(ex.Message(), "Invalid state change from " + std::string(start->ClassName()) +
                                                " as a result of invoking " + RefusalNames[e] + "! ");
                }
                EXPECT_EQ(obj->State, start);
                EXPECT_TRUE(mgr->Calls.empty());
                continue;
            }
            if (from == "Clean" && e == evDirty) mgr->Info->Count = 0, mgr->Info->All = {};
            Send(start, obj.get(), TEvent(e));
            std::vector<std::string> expectedCalls;
            std::string target = cell;
            if (cell[0] == 'u') {
                target = cell.substr(1);
                // Dirty unlocks once itself; entering Transient releases what the session still holds.
                if (from == "Dirty" || target == "Transient") expectedCalls.push_back("unlock");
            }
            if (from == "Clean" && e == evDirty) expectedCalls.push_back("lock lmWrite");
            EXPECT_EQ(mgr->Calls, expectedCalls);
            EXPECT_EQ(obj->State, cell == "=" ? start : ByName(target));
            EXPECT_EQ(obj->ClearedPersistent, target == "Transient" && cell != "=" ? 1 : 0);
        }
    }
}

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
    mgr->Connected = false;
    Rtl::Intf<TStoredDouble> obj(Rtl::New<TStoredDouble>());
    obj->Mgr = Rtl::Intf<IPersistenceMgr>(mgr.get());
    obj->State = StateFactory()->Clean;
    StateFactory()->Clean->Dirty(obj.get());
    EXPECT_TRUE(mgr->Calls.empty());
    EXPECT_EQ(obj->State, StateFactory()->Dirty);
    obj->Mgr = nullptr;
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
    mgr->Info->Count = 2;
    obj->State = StateFactory()->New;
    StateFactory()->New->PersistenceCleared(obj.get());
    EXPECT_TRUE(mgr->Calls.empty());
    EXPECT_TRUE(obj->State->InSet({&TTransient::StaticClass()}));
    EXPECT_FALSE(obj->State->InSet({&TPersistentNew::StaticClass(), &TPersistentClean::StaticClass()}));
}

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
        EXPECT_EQ(intZDPersistence::LockInfoToLockStateSet(info.get()).Bits(), c.expected.Bits());
    }
    EXPECT_TRUE(intZDPersistence::LockInfoToLockStateSet(nullptr).Empty());
    EXPECT_TRUE(intZDPersistence::HasActiveLock({lsActiveExclusive}));
    EXPECT_FALSE(intZDPersistence::HasActiveLock({lsOtherRead}));
    EXPECT_TRUE(intZDPersistence::HasOtherLock({lsOtherExclusive}));
    EXPECT_EQ(intZDPersistence::LMNames(lmRead), "lmRead");
    EXPECT_EQ(intZDPersistence::LSNames(lsOtherWrite), "lsOtherWrite");
}

TEST(PersistentStateTest, ConversionRoutines) {
    Rtl::Intf<Rtl::IInterface> plain(Rtl::New<TPlainObject>());
    auto check = [](auto fn, Rtl::IInterface* arg, int no, const std::string& text) {
        try {
            fn(arg);
            FAIL();
        } catch (const EPersistenceMgr& e) {
            EXPECT_EQ(e.ErrorNo(), no);
            EXPECT_EQ(e.Message(), text);
        }
    };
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
    stream.SetPosition(2);
    EXPECT_EQ(uZDSystem::HashString(&stream), "2555380112295802118021013193821920983336");
    EXPECT_NE(uZDSystem::HashString(""), uZDSystem::HashString("abd"));
}

TEST(ZDSystemTest, CreateGUID) {
    std::string a = uZDSystem::CreateGUID(), b = uZDSystem::CreateGUID();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(a, b);
}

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
    EKORALException k("x");
    EXPECT_EQ(k.ErrorNo(), 999);
}

TEST(ZDSystemTest, ISODates) {
    double v = 7;
    EXPECT_FALSE(uZDSystem::ISODateTimeToDateTime("not a date", v));
    EXPECT_EQ(v, 7);
    ASSERT_TRUE(uZDSystem::ISODateTimeToDateTime("2001-02-03T04:05:06.007", v));
    EXPECT_NEAR(v, 36925 + (4 * 3600 + 5 * 60 + 6.007) / 86400.0, 1e-9);
}

// The UU coder's lines are held by a golden file.
TEST(ZDSystemTest, UUCodingGolden) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += char('A' + i % 26);
    text += std::string("\0\x01\xff", 3);
    std::string encoded = uZDSystem::UUencode(text);
    std::ifstream golden(std::string(TN_SUB8_DATA) + "/uu.golden", std::ios::binary);
    ASSERT_TRUE(golden.good());
    std::stringstream ss;
    ss << golden.rdbuf();
    EXPECT_EQ(encoded, ss.str());
    EXPECT_EQ(uZDSystem::UUdecode(encoded), text);
    EXPECT_EQ(uZDSystem::UUencode(""), "");
}
