// Actions with the action property list: keys, the security combination, the files written at exit, damaged
// files, the events and the traces.
#include "service/packs/cxcontrols/CXActions.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace CXControls;

namespace {

// The class name itself is under test: it becomes the middle part of the keys, as in
// "VKT-TfrmQslMain-actExit", so renaming the class breaks the expected keys and the records
// written by the tests.
class TfrmQslMain : public UiKit::TForm {
    TN_CLASS(TfrmQslMain, UiKit::TForm)
public:
    using UiKit::TForm::TForm;
};

// Each test runs in a folder of its own (the list writes into the current folder) with a global list "VKT".
class CXActionsTest : public ::testing::Test {
protected:
    // The process id and the test name in the folder name keep test programs running at the same
    // time apart. The old folder is remembered first, because TearDown has to go back to it.
    void SetUp() override {
        FOld = std::filesystem::current_path();
        FDir = std::filesystem::temp_directory_path() / ("cxactions-" + std::to_string(getpid()) + "-" +
                                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
        std::filesystem::current_path(FDir);
        List = new TActionPropertyList("VKT");
        SetActionPropertyList(List);
    }
    // The suppression flag is global and would silence the events of later tests. The current
    // folder is put back before the test's folder is removed; otherwise the process would stand in
    // a folder that no longer exists and the next SetUp could not read its current path.
    void TearDown() override {
        SuppressActionEvents = false;
        SetActionPropertyList(nullptr);
        std::filesystem::current_path(FOld);
        std::filesystem::remove_all(FDir);
    }
    // A file of records (key, security visible, security enabled, trace level); version 3 for a bad record.
    struct TRecord {
        std::string Key;
        bool Visible, Enabled;
        int Trace = 30;
        // Any value but 2 makes WriteFile write the version number alone, with no fields behind
        // it.
        int Version = 2;
    };
    // Writes with the pack's own stream functions in the order KeysIn reads: group header, list
    // begin, records, list end. The writer is declared after the stream, so it is destroyed first,
    // while the stream still exists.
    static void WriteFile(const std::string& name, const std::vector<TRecord>& records) {
        Rtl::TFileStream stream(name, Rtl::fmCreate);
        Rtl::TWriter w(&stream);
        WriteGroupHeaderToStream(w, "Group", mJQN);
        w.WriteListBegin();
        for (const TRecord& r : records) {
            if (r.Version != 2) {
                w.WriteInteger(r.Version);
                continue;
            }
            TCXProperties p;
            p.SecurityVisible = r.Visible;
            p.SecurityEnabled = r.Enabled;
            p.TraceLevel = r.Trace;
            // A fixed value that no test sets on an action, so finding 77 there proves that the
            // settings came from the file.
            p.HelpContext = 77;
            WriteActionToStream(w, r.Key, "desc " + r.Key, p);
        }
        w.WriteListEnd();
    }
    // Returns the keys in file order and checks that the header and each record report version 2.
    // The checks are EXPECT because the ASSERT macros cannot be used in a function that returns a
    // value.
    static std::vector<std::string> KeysIn(const std::string& name) {
        std::vector<std::string> keys;
        Rtl::TFileStream stream(name, Rtl::fmOpenRead);
        Rtl::TReader r(&stream);
        std::string group;
        TModifyType type;
        EXPECT_EQ(ReadGroupHeaderFromStream(r, group, type), 2);
        r.ReadListBegin();
        while (!r.EndOfList()) {
            std::string key, desc;
            TCXProperties p;
            EXPECT_EQ(ReadActionFromStream(r, key, desc, p), 2);
            keys.push_back(key);
        }
        return keys;
    }
    TActionPropertyList* List = nullptr;

private:
    std::filesystem::path FOld, FDir;
};

} // namespace

TEST_F(CXActionsTest, KeysFollowTheOwnersUpToTheForm) {
    TfrmQslMain form;
    auto* holder = Rtl::New<UiKit::TUiComponent>(&form);
    holder->SetName("dmHolder");
    auto* onForm = Rtl::New<TCXAction>(&form);
    onForm->SetName("actExit");
    // The key is built from the list's name, the form's class, the names of the owners between
    // form and action, and the action's own name, joined by "-". The form has no name here, so its
    // class must be what is used.
    EXPECT_EQ(onForm->Key(), "VKT-TfrmQslMain-actExit");
    auto* nested = Rtl::New<TCXAction>(holder);
    nested->SetName("actOpen");
    EXPECT_EQ(nested->Key(), "VKT-TfrmQslMain-dmHolder-actOpen");
    // Without an owner the middle parts drop out and only the list's name and the action's name
    // remain.
    TCXAction alone;
    alone.SetName("actExit");
    EXPECT_EQ(alone.Key(), "VKT-actExit");
    // New entries: security on both, trace level 0, made from a running action.
    TActionPropertyListEntry* e = List->Find("vkt-tfrmqslmain-ACTEXIT");
    // The lookup key differs in case from the stored one, so finding the entry shows that case is
    // ignored. ASSERT stops here because the next lines dereference the entry.
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->Properties.SecurityVisible && e->Properties.SecurityEnabled);
    EXPECT_EQ(e->Properties.TraceLevel, 0);
    EXPECT_TRUE(e->Properties.Undefined && e->Properties.Loaded);
    EXPECT_EQ(e->Actions, TTCXActionArray{onForm});
    EXPECT_TRUE(List->Modified());
    // Case-insensitive key order.
    std::vector<std::string> keys;
    for (auto* entry : List->Entries()) keys.push_back(entry->Key);
    // Case decides this order: ignoring case, "a" comes before "T", so "VKT-actExit" is first. A
    // comparison by byte value would put the capital "T" before "a" and turn the order round.
    EXPECT_EQ(keys, (std::vector<std::string>{"VKT-actExit", "VKT-TfrmQslMain-actExit", "VKT-TfrmQslMain-dmHolder-actOpen"}));
    // The entry outlives its action: only the pointer in Actions goes, and the key with its
    // settings stays in the list.
    delete onForm;
    EXPECT_TRUE(List->Find("VKT-TfrmQslMain-actExit")->Actions.empty());
}

TEST_F(CXActionsTest, FileEntryKeepsTheActionDisabled) {
    WriteFile("QSAll.CXQ", {{"VKT-TfrmQslMain-actExit", true, false}, {"OTHER-actExit", true, true}});
    List->LoadAllActionsFromFile("QSAll.CXQ");
    EXPECT_EQ(List->GroupName, "Group");
    EXPECT_EQ(List->ModifyType, mJQN);
    EXPECT_EQ(List->Find("OTHER-actExit"), nullptr); // another list's key
    TfrmQslMain form;
    auto* a = Rtl::New<TCXAction>(&form);
    // Naming the action completes its key, and with it the action finds the entry loaded before.
    // This is why the file has to be loaded ahead of this line.
    a->SetName("actExit");
    EXPECT_EQ(a->HelpContext, 77);
    // The effective state is the requested state and the security flag together. The file says
    // false, so Enabled stays false for every request, while ActEnabled still returns what was
    // asked for.
    for (bool wanted : {true, false, true}) {
        a->SetActEnabled(wanted);
        EXPECT_FALSE(a->Enabled);
        EXPECT_FALSE(a->GetActEnabled());
        EXPECT_EQ(a->ActEnabled(), wanted);
    }
    a->SetActVisible(true);
    // The same record has security visible set to true, so here the request gets through.
    EXPECT_TRUE(a->GetActVisible());
    // Without a global list the requested state is the state.
    TCXAction plain;
    SetActionPropertyList(nullptr);
    plain.SetActEnabled(true);
    EXPECT_TRUE(plain.Enabled);
    // The fixture's pointer is cleared with the global one, so nothing uses the list after it was
    // taken out. TearDown then sets the global list to null a second time.
    List = nullptr;
}

TEST_F(CXActionsTest, NewActionsAreWrittenToBothFilesAtExit) {
    // Only actKnown has a record, so actNew is the one action that the run has to add by itself.
    WriteFile("QSAll.CXQ", {{"VKT-TfrmQslMain-actKnown", true, true}});
    List->LoadAllActionsFromFile("QSAll.CXQ");
    TfrmQslMain form;
    auto* known = Rtl::New<TCXAction>(&form);
    known->SetName("actKnown");
    auto* fresh = Rtl::New<TCXAction>(&form);
    fresh->SetName("actNew");
    List->SaveAllActionsToFile();
    List->SaveAllUndefinedActions();
    // Settings read from a file are not "loaded": the all-file holds what the run made.
    EXPECT_EQ(KeysIn("VKTAll.AUG"), std::vector<std::string>{"VKT-TfrmQslMain-actNew"});
    // The second file lists the actions that no loaded file named. actKnown is missing here
    // because its record was found, and the file name starts with the list's own name.
    EXPECT_EQ(KeysIn("VKTUndef.AUG"), std::vector<std::string>{"VKT-TfrmQslMain-actNew"});
}

TEST_F(CXActionsTest, RunThatFoundEveryActionDeletesTheOldUndefinedFile) {
    // The temporary stream closes at the end of the statement, so the old file is complete on disk
    // before the list works with it.
    std::ofstream("VKTUndef.AUG") << "old";
    WriteFile("QSAll.CXQ", {{"VKT-TfrmQslMain-actKnown", true, true}});
    List->LoadAllActionsFromFile("QSAll.CXQ");
    TfrmQslMain form;
    Rtl::New<TCXAction>(&form)->SetName("actKnown");
    List->SaveAllUndefinedActions();
    List->SaveAllActionsToFile();
    // With nothing undefined the save removes the stale file instead of leaving it, and with
    // nothing made by the run the all-file is not created.
    EXPECT_FALSE(std::filesystem::exists("VKTUndef.AUG"));
    EXPECT_FALSE(std::filesystem::exists("VKTAll.AUG"));
}

TEST_F(CXActionsTest, DamagedFilesEndTheLoadWhereTheyBreak) {
    // Record version 3 after a good record.
    WriteFile("v3.CXQ", {{"VKT-a1", true, false}, {"VKT-a2", true, false, 30, 3}, {"VKT-a3", true, false}});
    List->LoadAllActionsFromFile("v3.CXQ");
    EXPECT_NE(List->Find("VKT-a1"), nullptr);
    // VKT-a3 is a good record but lies behind the bad one. The load ends at VKT-a2 and keeps what
    // it had read until then, and loading does not mark the list as modified.
    EXPECT_EQ(List->Find("VKT-a3"), nullptr);
    EXPECT_FALSE(List->Modified());

    // A long string whose length runs past the end of the file, and a file cut short.
    {
        Rtl::TFileStream stream("long.CXQ", Rtl::fmCreate);
        Rtl::TWriter w(&stream);
        WriteGroupHeaderToStream(w, "", mAll);
        w.WriteListBegin();
        w.WriteInteger(2);
        w.WriteValue(Rtl::vaLString);
        // Read low byte first this is 0x7FFFFFF0, or 2147483632 characters, while only the five of
        // "VKT-x" follow. A reader that trusted the length would ask for about 2 GB.
        const std::uint8_t huge[4] = {0xF0, 0xFF, 0xFF, 0x7F};
        stream.WriteBuffer(huge, 4);
        stream.WriteBuffer("VKT-x", 5);
    }
    List->LoadAllActionsFromFile("long.CXQ");
    EXPECT_EQ(List->Find("VKT-x"), nullptr);
    WriteFile("cut.CXQ", {{"VKT-c1", true, true}, {"VKT-c2", true, true}});
    // Three bytes less removes the end of the list and the tail of the last record. VKT-c1 is
    // whole and stays; VKT-c2 breaks off and must not leave a half-filled entry.
    std::filesystem::resize_file("cut.CXQ", std::filesystem::file_size("cut.CXQ") - 3);
    List->LoadAllActionsFromFile("cut.CXQ");
    EXPECT_NE(List->Find("VKT-c1"), nullptr);
    EXPECT_EQ(List->Find("VKT-c2"), nullptr);
    List->LoadAllActionsFromFile("missing.CXQ"); // nothing happens

    // A header of another version fails the snapshot's copy with its message.
    Rtl::TMemoryStream bad;
    {
        Rtl::TWriter w(&bad);
        w.WriteInteger(7);
    }
    // Writing left the position at the end. The inner block has already destroyed the writer, so
    // the stream is complete before it is rewound and read.
    bad.Seek(0, Rtl::soFromBeginning);
    Rtl::TReader r(&bad);
    TActionPropertyDataList data;
    try {
        // Unlike LoadAllActionsFromFile, which ends quietly, reading a snapshot reports the wrong
        // version by an exception.
        data.LoadFromStream(r);
        ADD_FAILURE() << "no failure";
    } catch (const Rtl::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("Unexpected Action Property Version read: expected:2, read:7"),
                  std::string::npos);
    }
}

TEST_F(CXActionsTest, SnapshotClearsSecurityAndMerges) {
    TCXAction a;
    a.SetName("actA");
    TActionPropertyDataList snap, cleared;
    // The snapshot has to be taken before the cleared copy is stored, because it holds the true
    // flags that the merge brings back below.
    snap.AssignFromActualList();
    cleared.Assign(&snap, true);
    // Stored without merging, the cleared flags replace those in the list, and the live action
    // follows at once.
    cleared.StoreToActualList(false);
    EXPECT_FALSE(List->Find("VKT-actA")->Properties.SecurityEnabled);
    EXPECT_FALSE(a.GetActEnabled());
    snap.StoreToActualList(true); // merge: or of old and new
    EXPECT_TRUE(List->Find("VKT-actA")->Properties.SecurityEnabled);
    a.SetActEnabled(true);
    EXPECT_TRUE(a.GetActEnabled());
}

TEST_F(CXActionsTest, EventsAndSuppression) {
    TCXAction a;
    int enabledChanges = 0, visibleChanges = 0, fromSecurity = 0;
    a.OnEnabledChanged = [&](Rtl::TObject*) { ++enabledChanges; };
    a.OnVisibleChanged = [&](Rtl::TObject*) { ++visibleChanges; };
    a.OnUpdatedFromSecurity = [&](Rtl::TObject*) { ++fromSecurity; };
    // The first call after construction raises even without a change.
    SetActionPropertyList(nullptr);
    List = nullptr;
    // The three calls count 1, 1, 2: the first raises in any case, the second asks for the same
    // state and is silent, the third is a real change.
    a.SetActEnabled(true);
    EXPECT_EQ(enabledChanges, 1);
    a.SetActEnabled(true);
    EXPECT_EQ(enabledChanges, 1);
    a.SetActEnabled(false);
    EXPECT_EQ(enabledChanges, 2);

    List = new TActionPropertyList("VKT");
    SetActionPropertyList(List);
    SetActionPropertyList(List); // the list already global stays
    EXPECT_EQ(GetActionpropertyList(), List);
    a.SetName("actA"); // registers: SetProperties raises once, then the pending flags are set again
    EXPECT_EQ(fromSecurity, 1);
    // Counting restarts from here, so the test does not depend on how many events the registration
    // raised.
    const int before = enabledChanges;
    // Asking for the state the action already has raises once, because the registration set the
    // pending flag again; the same call repeated below is silent.
    a.SetActEnabled(a.ActEnabled());
    EXPECT_EQ(enabledChanges, before + 1);
    a.SetActEnabled(a.ActEnabled());
    EXPECT_EQ(enabledChanges, before + 1);
    a.SetActVisible(true);
    EXPECT_GE(visibleChanges, 1);

    SuppressActionEvents = true;
    // Default properties have security off, which makes them a change against the entry of the
    // running action.
    TCXProperties off;
    List->AddActionConfigurationToList("VKT-actA", "d", off, false);
    EXPECT_FALSE(List->Find("VKT-actA")->Properties.SecurityEnabled); // the entry changed
    EXPECT_TRUE(a.SecurityEnabled());                                 // the live action did not
    a.SetActEnabled(false);
    a.SetActEnabled(true);
    // Two real changes of the requested state raise nothing while the suppression is on.
    EXPECT_EQ(enabledChanges, before + 1);
    EXPECT_EQ(fromSecurity, 1);
}

TEST_F(CXActionsTest, TracesByLevelAndHandled) {
    TCXAction a;
    a.SetName("actRun");
    int ran = 0;
    a.OnExecute = [&](Rtl::TObject*) { ++ran; };
    std::vector<std::string> own, list;
    bool handle = false;
    // The text, the id and the handled flag come by reference. The handler reads the local
    // variable handle at each call, so the test can switch its answer between runs.
    a.OnTrace = [&](double, std::string& text, std::string& id, std::int32_t&, bool& handled) {
        own.push_back(id + ":" + text);
        handled = handle;
    };
    List->OnTrace = [&](double, std::string& text, std::string&, std::int32_t&, bool&) { list.push_back(text); };
    a.SetActEnabled(true);
    // A lower level reports more: 25 gives only the start trace, 20 below gives start and end, and
    // 0 gives none.
    a.SetTraceLevel(25);
    EXPECT_TRUE(a.Execute());
    EXPECT_EQ(own, std::vector<std::string>{"ACTION:Act exec start; VKT-actRun"});
    EXPECT_EQ(list, std::vector<std::string>{"Act exec start; VKT-actRun"});
    a.SetTraceLevel(20);
    SetActionTraceID("SVC");
    handle = true;
    own.clear();
    list.clear();
    a.Execute();
    EXPECT_EQ(own, (std::vector<std::string>{"SVC:Act exec start; VKT-actRun", "SVC:Act exec end; VKT-actRun"}));
    // The action's own handler is asked first; once it sets handled, the list's handler is not
    // called.
    EXPECT_TRUE(list.empty());
    a.SetTraceLevel(0);
    a.SetTraceLevel(-4); // ignored
    EXPECT_EQ(a.TraceLevel(), 0);
    own.clear();
    a.Execute();
    EXPECT_TRUE(own.empty());
    // The handler ran for each of the three Execute calls, whatever the trace level was.
    EXPECT_EQ(ran, 3);
    // The trace id is global, so leaving "SVC" behind would change the traces of later tests.
    SetDefaultActionTraceID();
    EXPECT_EQ(GetActionTraceID(), "ACTION");
}

TEST_F(CXActionsTest, LinkedActionLendsStateAndExecution) {
    TCXAction target, front;
    target.SetName("actTarget");
    front.SetName("actFront");
    int ran = 0;
    target.OnExecute = [&](Rtl::TObject*) { ++ran; };
    target.SetActEnabled(false);
    front.SetActEnabled(true);
    // Linking takes over the target's state: front asked for enabled, but the target is disabled
    // and wins.
    front.SetAction(&target);
    EXPECT_FALSE(front.GetActEnabled());
    EXPECT_TRUE(front.DisableIfNoHandler());
    target.SetActEnabled(true);
    front.Update();
    // front has no OnExecute and DisableIfNoHandler is on, yet it is enabled, because the linked
    // action supplies the handler.
    EXPECT_TRUE(front.GetActEnabled());
    EXPECT_TRUE(front.Execute());
    EXPECT_EQ(ran, 1);
    {
        // This action dies at the end of the block while front is still linked to it; front must
        // then drop the link, or it would keep a dangling pointer.
        TCXAction gone;
        gone.SetName("actGone");
        front.SetAction(&gone);
    }
    EXPECT_EQ(front.Action(), nullptr);
}

// The kit's idle update and a bound control's execution reach the pack's action, linked action included.
TEST_F(CXActionsTest, TheKitsIdleUpdateAndExecutionReachTheLinkedAction) {
    UiKit::TActionList list;
    TCXAction target, front;
    target.SetName("actIdleTarget");
    front.SetName("actIdleFront");
    // Only front joins the kit's list, so the target's state can reach it just through the link.
    front.SetActionList(&list);
    int ran = 0;
    target.OnExecute = [&](Rtl::TObject*) { ++ran; };
    front.SetAction(&target);
    target.SetActEnabled(false);
    list.UpdateActions();
    EXPECT_FALSE(front.GetActEnabled());
    target.SetActEnabled(true);
    // The calls go through the kit's base class, as a bound control makes them, and work only
    // while the pack overrides the virtual methods.
    UiKit::TAction& plain = front;
    plain.Update();
    EXPECT_TRUE(front.GetActEnabled());
    EXPECT_TRUE(plain.Execute());
    EXPECT_EQ(ran, 1);
}

TEST_F(CXActionsTest, ExitProcedureSavesUndefinedActionsAndFreesTheList) {
    // In a child process: the program ends with an action that no file named.
    EXPECT_EXIT(
        {
            TCXAction* fresh = Rtl::New<TCXAction>();
            fresh->SetName("actUnnamedInFile");
            Rtl::Halt(3);
        },
        ::testing::ExitedWithCode(3), "");
    // The child ran in the same current folder, so the parent finds its file here. The action has
    // no owner, hence the short key.
    EXPECT_EQ(KeysIn("VKTUndef.AUG"), std::vector<std::string>{"VKT-actUnnamedInFile"});
    EXPECT_FALSE(std::filesystem::exists("VKTAll.AUG")); // the program's own save, not the unit's
}
