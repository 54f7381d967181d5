/*
 * Exercises the configuration tree through its interfaces: how folders are created, found by path,
 * renamed, moved, copied and taken apart, how values keep their comments line by line, and which
 * changes reach the owner's handler. A typical test builds a configuration with NewConfiguration,
 * works on its root folder and compares the outcome with a flat string from Names or Lines, or
 * with the senders gathered in a TChangeLog. Assigning the change handler reports at once, so the
 * log is cleared before the step being checked. One test leaves out Finalize to show that a tree
 * goes away by itself.
 */
#include "foundation/framework/config/uVodConfig.h"

#include "foundation/base/objects/QblDataList.h"
#include "platform/rtl/Lists.h"

#include <gtest/gtest.h>

#include <functional>

namespace ConfigTreeTests {

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

using Folder = Intf<IVodConfigFolder>;

// Senders are kept as bare addresses, because they are compared and not used, and the log holds no
// count on a folder. A null entry is a report without a folder, as a closed batch or a newly
// assigned handler gives it. Saves go to their own list, so a save cannot pass for a change.
struct TChangeLog {
    std::vector<Rtl::IInterface*> Senders;
    void OnChanged(Rtl::IInterface* sender) { Senders.push_back(sender); }
    void OnSave(Rtl::IInterface* sender) { Saved.push_back(sender); }
    std::vector<Rtl::IInterface*> Saved;
};

// A configuration starts with the backslash as its delimiter, but one made here has the slash
// unless the caller passes another text. Path strings in a test must match the delimiter chosen
// here.
Intf<TVodConfiguration> NewConfiguration(const std::string& delimiter = "/") {
    Intf<TVodConfiguration> c(Rtl::New<TVodConfiguration>());
    c->SetPathDelimiter(delimiter);
    return c;
}

// Joins the names in list order, so a single comparison checks the count, the order and the
// spelling of the subfolders.
std::string Names(IVodConfigFolder* f) {
    std::string s;
    for (int i = 0; i < f->GetFolderCount(); ++i) s += (s.empty() ? "" : ",") + f->GetFolders(i)->GetName();
    return s;
}

// Gives the raw lines in order, with a comment put behind its line after a number sign: the line
// b=2 with the comment cb reads b=2#cb. Lines without a comment stand alone.
std::string Lines(IVodConfigFolder* f) {
    std::string s;
    for (int i = 0; i < f->GetValueCount(); ++i)
        s += (s.empty() ? "" : ",") + f->GetValueItems(i) + (f->GetComments(i).empty() ? "" : "#" + f->GetComments(i));
    return s;
}

// Gives the text of the Rtl::Exception that the call raises, or an empty string when it returns
// normally. Comparing with a message therefore also proves that something was raised. Exceptions
// of another family pass through and fail the test.
std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const Rtl::Exception& e) {
        return e.what();
    }
    return {};
}

// A folder class that counts its instances, to see that trees go away.
class TCountedFolder : public TVodConfigFolder {
    TN_CLASS(TCountedFolder, TVodConfigFolder)
public:
    // The count is shared by the whole program, so a test that relies on it sets it to zero first.
    static inline int Alive = 0;
    TCountedFolder() { ++Alive; }
    ~TCountedFolder() override { --Alive; }
};

} // namespace

TEST(ConfigTree, ANewConfigurationHasItsRootOnly) {
    Intf<TVodConfiguration> c(Rtl::New<TVodConfiguration>());
    Folder root = c->GetRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetName(), "Root");
    EXPECT_EQ(c->GetPathDelimiter(), "\\");
    // The root begins as its own active subfolder, so relative paths start at the root until
    // another folder is chosen.
    EXPECT_EQ(root->GetActiveSubFolder().get(), root.get());
    EXPECT_EQ(root->GetDuplicates(), Rtl::dupAccept);
    // The cast selects the IVodConfiguration base of the object, so that two addresses of the same
    // interface are compared.
    EXPECT_EQ(root->GetOwner().get(), static_cast<IVodConfiguration*>(c.get()));
    EXPECT_FALSE(root->GetParent());
    EXPECT_FALSE(c->GetChangeNotificationDisabled());
    EXPECT_FALSE(c->GetSaveReadOnlyFiles());
    root->CreateFolder("Services");
    EXPECT_EQ(root->GetFolderByName("services")->GetFolderPath(), "Root\\Services");
    EXPECT_EQ(Rtl::GetClass("TVodConfiguration"), &TVodConfiguration::StaticClass());
    EXPECT_EQ(Rtl::GetClass("TVodConfigFolder"), &TVodConfigFolder::StaticClass());
    EXPECT_EQ(Rtl::GetClass("TVodValuelist"), &TVodValuelist::StaticClass());
    const Rtl::TPropertyTable* table = TVodConfiguration::StaticClass().Properties();
    for (const char* name : {"ChangeNotificationDisabled", "OnChanged", "OnSaveFolder", "SaveReadOnlyFiles"})
        EXPECT_NE(table->Find(name), nullptr) << name;
    c->Finalize();
    EXPECT_FALSE(c->GetRoot());
}

TEST(ConfigTree, PathsResolveFromTheFolderOrItsActiveSubfolder) {
    auto c = NewConfiguration("/");
    Folder root = c->GetRoot();
    Folder a = root->CreateFolder("A");
    Folder b = a->CreateFolder("B");
    Folder x = root->CreateFolder("X");
    struct Case {
        const char* Path;
        IVodConfigFolder* Expected;
    };
    // With the root active, a leading delimiter makes no difference. Segments are trimmed and
    // compared without regard to case, so " a / b " reaches B. The first empty segment ends the
    // path: "/A//B" stops at A, and "/" has no segment and stays at the root. A leading "./" is
    // refused, and ".." fails because the climb may not leave the folder it is asked of.
    const Case fromRoot[] = {{"/A/B", b.get()}, {"A/B", b.get()}, {" a / b ", b.get()}, {"./A", nullptr},
                             {"/A//B", a.get()}, {"/", root.get()}, {"", nullptr}, {"A/C", nullptr},
                             {"..", nullptr}, {"X", x.get()}};
    for (const Case& t : fromRoot) EXPECT_EQ(root->FolderPathExists(t.Path), t.Expected != nullptr) << t.Path;
    for (const Case& t : fromRoot)
        if (t.Expected) {
            root->SetFolderPath(t.Path);
            EXPECT_EQ(root->GetActiveSubFolder().get(), t.Expected) << t.Path;
            // The next relative path would otherwise start at the folder just reached.
            root->SetActiveSubFolder(root.get());
        }
    root->SetFolderPath("A/B");
    // From B, two dots climb one level and each further dot one more: ".." is A, "..." is the
    // root, and "...." would leave the root and fails. After the dots the text must end or go on
    // with the delimiter, so "..X" is refused. Dots climb at the start of a path only: in
    // "../../X" the second ".." is looked up as a folder name and not found.
    const Case fromActive[] = {{"..", a.get()},  {"...", root.get()}, {"../B", b.get()}, {".../X", x.get()},
                               {"....", nullptr}, {"..X", nullptr},    {"/X", x.get()},  {"../../X", nullptr}};
    for (const Case& t : fromActive) {
        // A case that succeeds moves the active subfolder, so it is set back to B before each one.
        root->SetFolderPath("/A/B");
        if (t.Expected) {
            root->SetFolderPath(t.Path);
            EXPECT_EQ(root->GetActiveSubFolder().get(), t.Expected) << t.Path;
        } else {
            EXPECT_EQ(Message([&] { root->SetFolderPath(t.Path); }), std::string("Invalid path: ") + t.Path) << t.Path;
        }
    }
    // Relative paths start at the active subfolder.
    root->SetFolderPath("/A");
    EXPECT_TRUE(root->FolderPathExists("B"));
    EXPECT_FALSE(root->FolderPathExists("X"));
    // An unset active subfolder: relative paths start at the folder itself.
    root->SetActiveSubFolder(nullptr);
    EXPECT_TRUE(root->FolderPathExists("X"));
    c->Finalize();
}

TEST(ConfigTree, ValuesByPath) {
    auto c = NewConfiguration("/");
    Folder root = c->GetRoot();
    // The missing folders A and B are created on the way; the text after the last delimiter is the
    // value name.
    root->SetValueByPath("A/B/Name", "v");
    EXPECT_EQ(root->GetValueByPath("/A/B/Name"), "v");
    EXPECT_EQ(root->GetFolderByName("A")->GetFolderByName("B")->GetValueByName("NAME"), "v");
    root->SetValueByName("Name", "top");
    EXPECT_EQ(root->GetValueByPath("Name"), "");  // no folder part
    EXPECT_EQ(root->GetValueByPath("/Name"), ""); // the delimiter only in the first place
    EXPECT_EQ(root->GetValueByPath("A/Missing/Name"), "");
    EXPECT_EQ(Message([&] { root->SetValueByPath("Name", "x"); }), "Invalid path: Name");
    // Every character of the delimiter counts when the name part is cut off.
    c->SetPathDelimiter("/\\");
    // The name is cut off at the last character that is either a slash or a backslash, which
    // leaves the folder part A/\B. That part is then split at the whole two-character delimiter
    // into A and B.
    EXPECT_EQ(root->GetValueByPath("A/\\B\\Name"), "v");
    c->Finalize();
}

TEST(ConfigTree, ForceFolderPathCreatesMissingFoldersInOneUpdate) {
    auto c = NewConfiguration("/");
    TChangeLog log;
    c->SetOnChanged(TIntfNotifyEvent::Bind<&TChangeLog::OnChanged>(&log));
    log.Senders.clear();
    Folder root = c->GetRoot();
    Folder d = root->ForceFolderPath("/A/B/../D");
    EXPECT_EQ(d->GetFolderPath(), "Root/A/B/../D"); // no dots here: ".." is a name
    // Four folders were created (A, B, .. and D), yet the update folds them into one report
    // without a sender.
    EXPECT_EQ(log.Senders, std::vector<Rtl::IInterface*>{nullptr});
    EXPECT_FALSE(root->ForceFolderPath(""));
    EXPECT_EQ(root->ForceFolderPath("/").get(), root.get());
    // An existing path is returned as it is. It starts at the root because forcing a path leaves
    // the active subfolder alone.
    EXPECT_EQ(root->ForceFolderPath("A/B").get(), root->GetFolderByName("A")->GetFolderByName("B").get());
    c->Finalize();
}

TEST(ConfigTree, DuplicateFolderNames) {
    auto c = NewConfiguration();
    Folder root = c->GetRoot();
    root->SetDuplicates(Rtl::dupIgnore);
    Folder x1 = root->CreateFolder("X");
    // Under dupIgnore the folder already there is returned and the new one is dropped; names are
    // compared without regard to case.
    Folder x2 = root->CreateFolder("x");
    EXPECT_EQ(x1.get(), x2.get());
    EXPECT_EQ(root->GetFolderCount(), 1);
    root->SetDuplicates(Rtl::dupError);
    EXPECT_EQ(Message([&] { root->CreateFolder("X"); }), "A folder named \"X\" already exists in the configuration!");
    EXPECT_EQ(root->GetFolderCount(), 1);
    root->SetDuplicates(Rtl::dupAccept);
    root->CreateFolder("X");
    EXPECT_EQ(Names(root.get()), "X,X");
    EXPECT_EQ(root->AddFolder(nullptr).get(), nullptr);
    EXPECT_EQ(root->InsertFolder(nullptr, 0).get(), nullptr);

    // Insert refuses a present name under dupIgnore as well, and reports no change.
    Intf<TVodConfiguration> other(Rtl::New<TVodConfiguration>());
    Folder loose = other->GetRoot()->CreateFolder("Y");
    root->SetDuplicates(Rtl::dupIgnore);
    EXPECT_EQ(Message([&] { root->InsertFolder(x1.get(), 0); }), "A folder named \"X\" already exists in the configuration!");
    TChangeLog log;
    c->SetOnChanged(TIntfNotifyEvent::Bind<&TChangeLog::OnChanged>(&log));
    log.Senders.clear();
    // Insertion makes no report, unlike AddFolder. The folder still carries the other
    // configuration as its owner, because only its parent link is set.
    EXPECT_EQ(root->InsertFolder(loose.get(), 1).get(), loose.get());
    EXPECT_TRUE(log.Senders.empty());
    EXPECT_EQ(Names(root.get()), "X,Y,X");
    EXPECT_EQ(loose->GetParent().get(), root.get());
    EXPECT_EQ(loose->GetOwner().get(), static_cast<IVodConfiguration*>(other.get())); // the owner is not touched
    // Three folders are present, so positions 0 to 3 would be accepted; 9 fails before the list is
    // touched.
    EXPECT_THROW(root->InsertFolder(other->GetRoot()->CreateFolder("Z").get(), 9), EDataListError);
    c->Finalize();
    other->Finalize();
}

TEST(ConfigTree, RenamingChecksTheParentsDuplicatesMode) {
    auto c = NewConfiguration();
    Folder root = c->GetRoot();
    Folder abc = root->CreateFolder("abc");
    root->CreateFolder("other");
    for (Rtl::TDuplicates mode : {Rtl::dupIgnore, Rtl::dupError}) {
        root->SetDuplicates(mode);
        // The search among the parent's subfolders also finds the folder being renamed, so
        // changing only the case of its own name is refused in both modes.
        EXPECT_EQ(Message([&] { abc->SetName("ABC"); }), "A folder named \"ABC\" already exists in the configuration!");
        EXPECT_THROW(abc->SetName("Other"), EQblConfiguration);
        EXPECT_EQ(abc->GetName(), "abc");
    }
    abc->SetName("abc"); // the same name exactly: nothing happens
    root->SetDuplicates(Rtl::dupAccept);
    abc->SetName("ABC");
    EXPECT_EQ(abc->GetName(), "ABC");
    c->Finalize();
}

TEST(ConfigTree, RemovingDeletingClearingAndFinalizing) {
    auto c = NewConfiguration("/");
    Folder root = c->GetRoot();
    Folder a = root->CreateFolder("A");
    Folder b = a->CreateFolder("B");
    root->SetFolderPath("A");
    // Removing detaches the folder itself only. Its parent and owner links are cleared, while its
    // own subfolders stay below it, which makes it possible to add the whole branch again.
    root->RemoveFolder(a.get());
    EXPECT_FALSE(root->GetActiveSubFolder()); // it was the one removed
    EXPECT_FALSE(a->GetParent());
    EXPECT_FALSE(a->GetOwner());
    EXPECT_EQ(b->GetParent().get(), a.get()); // the removed folder keeps its subfolders
    EXPECT_EQ(root->GetFolderCount(), 0);
    root->AddFolder(a.get());
    EXPECT_EQ(a->GetParent().get(), root.get());
    // Deleting removes the folder and also finalizes it, so the links inside the branch are cut
    // too.
    root->DeleteFolder(a.get());
    EXPECT_FALSE(b->GetParent()); // finalized below
    Folder c1 = root->CreateFolder("C");
    root->RemoveFolderAt(0);
    EXPECT_EQ(root->GetFolderCount(), 0);
    EXPECT_THROW(root->RemoveFolderAt(0), EDataListError);

    Folder d = root->CreateFolder("D");
    Folder e = d->CreateFolder("E");
    root->AddValue("v", "1");
    root->SetComment("kept");
    root->SetOrphanComment("kept too");
    root->SetDuplicates(Rtl::dupIgnore);
    TChangeLog log;
    c->SetOnChanged(TIntfNotifyEvent::Bind<&TChangeLog::OnChanged>(&log));
    log.Senders.clear();
    // Clearing empties folders and values without a report. Name, comments and duplicates mode
    // belong to the folder itself and survive.
    root->Clear();
    EXPECT_TRUE(log.Senders.empty());
    EXPECT_EQ(root->GetFolderCount(), 0);
    EXPECT_EQ(root->GetValueCount(), 0);
    EXPECT_FALSE(d->GetParent());
    EXPECT_FALSE(e->GetOwner());
    EXPECT_EQ(root->GetComment(), "kept");
    EXPECT_EQ(root->GetOrphanComment(), "kept too");
    EXPECT_EQ(root->GetDuplicates(), Rtl::dupIgnore);
    EXPECT_EQ(root->GetName(), "Root");
    c->Finalize();
}

TEST(ConfigTree, AFolderCannotBePlacedInsideItself) {
    auto c = NewConfiguration();
    Folder root = c->GetRoot();
    Folder a = root->CreateFolder("A");
    Folder b = a->CreateFolder("B");
    // The check walks from the target up to the root and refuses when it meets the folder to be
    // placed. From B it passes B, then finds A.
    EXPECT_EQ(Message([&] { b->AddFolder(a.get()); }), "The folder \"A\" cannot be placed inside itself");
    EXPECT_THROW(a->AddFolder(a.get()), EQblConfiguration);
    EXPECT_THROW(b->InsertFolder(root.get(), 0), EQblConfiguration);
    EXPECT_THROW(c->MoveFolder(a.get(), b.get(), 0), EQblConfiguration);
    // The refusals come before a list is changed, the one inside MoveFolder included.
    EXPECT_EQ(Names(root.get()), "A");
    EXPECT_EQ(Names(a.get()), "B");
    c->Finalize();
}

TEST(ConfigTree, ValueOperations) {
    auto c = NewConfiguration();
    Folder f = c->GetRoot();
    EXPECT_EQ(f->AddValue("A", "1"), 0);
    EXPECT_EQ(f->AddValue("b", "2"), 1);
    EXPECT_EQ(f->AddValue("a", "3"), 2); // a second line of the same name
    EXPECT_EQ(f->GetValueByName("A"), "1");
    // The index only supplies the name, here "a"; the value is then looked up by that name and
    // found in the line A=1.
    EXPECT_EQ(f->GetValues(2), "1"); // the value of the first line of that name
    EXPECT_EQ(f->IndexOfValueName("B"), 1);
    EXPECT_EQ(f->DefaultValueByName("missing", "d"), "d");
    f->SetValueByName("empty", "");
    EXPECT_EQ(f->DefaultValueByName("empty", "d"), "");
    EXPECT_EQ(f->GetValueItems(3), "empty=");
    // The line is rewritten with the name as the caller spells it, so b=2 becomes B= and not b=.
    f->SetValueByName("B", "");
    EXPECT_EQ(f->GetValueItems(1), "B="); // set empty, never deleted
    f->SetValueByName("b", "two");
    EXPECT_EQ(f->GetValueItems(1), "b=two");
    EXPECT_EQ(f->InsertValue("first", "0", 0), 0);
    EXPECT_EQ(Lines(f.get()), "first=0,A=1,b=two,a=3,empty=");
    // Renaming keeps the value. The line A=1 is the first one called A, so its value 1 is carried
    // over.
    f->SetValueNames(1, "Alpha");
    f->SetValues(2, "2b");
    EXPECT_EQ(Lines(f.get()), "first=0,Alpha=1,b=2b,a=3,empty=");
    // A raw line without a separator has no name: it can be read by its index but not found by
    // name.
    f->SetValueItems(0, "raw line");
    EXPECT_EQ(f->GetValueNames(0), "");
    EXPECT_EQ(f->GetValueItems(0), "raw line");
    f->DeleteValue(0);
    EXPECT_EQ(f->GetValueCount(), 4);
    EXPECT_THROW(f->DeleteValue(9), Rtl::EStringListError);
    EXPECT_THROW(f->GetValueNames(9), Rtl::EStringListError);

    f->SetCommentByName("B", "about b");
    f->SetComments(0, "about alpha");
    EXPECT_EQ(f->GetCommentByName("b"), "about b");
    EXPECT_EQ(f->GetComments(1), "about b");
    EXPECT_EQ(f->GetCommentByName("missing"), "");
    EXPECT_EQ(Message([&] { f->SetCommentByName("missing", "x"); }),
              "Can't add a comment to a value name that doesn't exist!");
    try {
        f->SetCommentByName("missing", "x");
    } catch (const Rtl::EStringListError&) {
    }
    // The comments move along with the lines below the insertion point, so "about b" is still at
    // b, now in position 2.
    f->InsertValue("new", "n", 1);
    EXPECT_EQ(Lines(f.get()), "Alpha=1#about alpha,new=n,b=2b#about b,a=3,empty=");
    c->Finalize();
}

TEST(ConfigTree, ChangesAreReportedToTheOwner) {
    auto c = NewConfiguration();
    Folder f = c->GetRoot()->CreateFolder("F");
    TChangeLog log;
    c->SetOnChanged(TIntfNotifyEvent::Bind<&TChangeLog::OnChanged>(&log));
    EXPECT_EQ(log.Senders, std::vector<Rtl::IInterface*>{nullptr}); // assigning reports at once
    log.Senders.clear();
    // The handler receives an IInterface address, so the folder's address is converted to the same
    // type before comparing.
    Rtl::IInterface* sender = f.get();
    struct Step {
        const char* Name;
        std::function<void()> Change;
        bool Reported;
    };
    // The steps run in order on one folder and build on each other: "same value" is silent only
    // because "add value" has just stored 1. A setter that finds the content unchanged makes no
    // report. Raw lines, the orphan comment and the duplicates mode are not reported at all.
    const Step steps[] = {
        {"add value", [&] { f->AddValue("v", "1"); }, true},
        {"same value", [&] { f->SetValueByName("v", "1"); }, false},
        {"other value", [&] { f->SetValueByName("v", "2"); }, true},
        {"same comment", [&] { f->SetCommentByName("v", ""); }, false},
        {"comment", [&] { f->SetCommentByName("v", "c"); }, true},
        {"same comment by index", [&] { f->SetComments(0, "c"); }, false},
        {"folder comment", [&] { f->SetComment("fc"); }, true},
        {"same folder comment", [&] { f->SetComment("fc"); }, false},
        {"name", [&] { f->SetName("G"); }, true},
        {"raw line", [&] { f->SetValueItems(0, "v=3"); }, false},
        {"orphan comment", [&] { f->SetOrphanComment("o"); }, false},
        {"duplicates", [&] { f->SetDuplicates(Rtl::dupError); }, false},
        {"same value name", [&] { f->SetValueNames(0, "v"); }, false},
        {"delete value", [&] { f->DeleteValue(0); }, true},
    };
    for (const Step& s : steps) {
        log.Senders.clear();
        s.Change();
        if (s.Reported) EXPECT_EQ(log.Senders, std::vector<Rtl::IInterface*>{sender}) << s.Name;
        else EXPECT_TRUE(log.Senders.empty()) << s.Name;
    }
    // A batch gives one report with no sender; nothing changed gives none.
    log.Senders.clear();
    c->BeginUpdate();
    for (int i = 0; i < 10; ++i) f->SetValueByName("n" + std::to_string(i), "x");
    c->BeginUpdate();
    c->EndUpdate();
    EXPECT_TRUE(log.Senders.empty());
    // Only the outermost close reports. The ten changes were counted meanwhile, and the inner pair
    // left the count above zero.
    c->EndUpdate();
    EXPECT_EQ(log.Senders, std::vector<Rtl::IInterface*>{nullptr});
    log.Senders.clear();
    c->BeginUpdate();
    c->EndUpdate();
    c->EndUpdate(); // one too many changes nothing
    EXPECT_TRUE(log.Senders.empty());
    auto* folder = dynamic_cast<TVodConfigFolder*>(f.get());
    folder->BeginUpdate();
    // The folder's update calls go to the configuration, so this change and the explicit Changed
    // are both counted there and end in one report.
    f->AddValue("x", "y");
    folder->Changed();
    folder->EndUpdate();
    EXPECT_EQ(log.Senders, std::vector<Rtl::IInterface*>{nullptr});
    // Disabled: none at all.
    log.Senders.clear();
    c->SetChangeNotificationDisabled(true);
    f->AddValue("z", "1");
    c->BeginUpdate();
    f->AddValue("z", "2");
    // The changes counted in the batch are dropped when it closes with notification disabled; they
    // are not kept for later.
    c->EndUpdate();
    EXPECT_TRUE(log.Senders.empty());
    c->Finalize();
}

TEST(ConfigTree, AChangeHandlerThatRaisesReachesTheCaller) {
    struct TRaising {
        void OnChanged(Rtl::IInterface*) { throw Rtl::EConvertError("handler failed"); }
    } raising;
    auto c = NewConfiguration();
    Folder f = c->GetRoot();
    // Assigning a handler calls it at once, and this one raises. Disabling the notification around
    // the assignment gets it in place quietly.
    c->SetChangeNotificationDisabled(true);
    c->SetOnChanged(TIntfNotifyEvent::Bind<&TRaising::OnChanged>(&raising));
    c->SetChangeNotificationDisabled(false);
    // The value is stored before the handler runs, so the line stays although the call fails.
    EXPECT_THROW(f->AddValue("a", "1"), Rtl::EConvertError);
    // The delimiter is the slash here, so the text is a single segment and one folder named \X\Y
    // is created.
    EXPECT_THROW(f->ForceFolderPath("\\X\\Y"), Rtl::EConvertError); // reported when the update closes
    EXPECT_TRUE(f->FolderPathExists("\\X\\Y"));
    // A failing operation inside an update keeps its own exception.
    EXPECT_THROW(c->MoveValue(f.get(), f.get(), 7, 0), Rtl::EStringListError);
    c->SetOnChanged(nullptr);
    c->Finalize();
}

TEST(ConfigTree, MovingValues) {
    auto c = NewConfiguration();
    Folder f = c->GetRoot()->CreateFolder("F");
    Folder g = c->GetRoot()->CreateFolder("G");
    f->AddValue("a", "1");
    f->AddValue("b", "2");
    f->AddValue("c", "3");
    f->SetComments(0, "ca");
    f->SetComments(1, "cb");
    TChangeLog log;
    c->SetOnChanged(TIntfNotifyEvent::Bind<&TChangeLog::OnChanged>(&log));
    log.Senders.clear();
    c->MoveValue(f.get(), f.get(), 0, 2);
    EXPECT_EQ(Lines(f.get()), "b=2#cb,a=1,c=3");
    EXPECT_EQ(log.Senders, std::vector<Rtl::IInterface*>{nullptr});
    // Moving up puts the copy in front, which pushes the original from 2 to 3, and it is deleted
    // there.
    c->MoveValue(f.get(), f.get(), 2, 0);
    EXPECT_EQ(Lines(f.get()), "c=3,b=2#cb,a=1");
    c->MoveValue(f.get(), f.get(), 1, 1);
    EXPECT_EQ(Lines(f.get()), "c=3,b=2#cb,a=1");
    c->MoveValue(f.get(), g.get(), 1, 0);
    EXPECT_EQ(Lines(f.get()), "c=3,a=1");
    EXPECT_EQ(Lines(g.get()), "b=2");
    EXPECT_THROW(c->MoveValue(f.get(), g.get(), 5, 0), Rtl::EStringListError);
    c->Finalize();
}

TEST(ConfigTree, MovingFolders) {
    auto c = NewConfiguration();
    Folder root = c->GetRoot();
    Folder a = root->CreateFolder("A");
    Folder b = root->CreateFolder("B");
    Folder cc = root->CreateFolder("C");
    // Inserting at 2 gives A, B, A, C. The old entry at 0 lies before the insertion point, so it
    // is removed from 0.
    c->MoveFolder(a.get(), root.get(), 2);
    EXPECT_EQ(Names(root.get()), "B,A,C");
    // Here the insertion at 0 shifts the old entry from 2 to 3, and it is removed from there.
    c->MoveFolder(cc.get(), root.get(), 0);
    EXPECT_EQ(Names(root.get()), "C,B,A");
    c->MoveFolder(a.get(), a.get(), 0); // onto itself: nothing
    c->MoveFolder(a.get(), b.get(), 0);
    EXPECT_EQ(Names(root.get()), "C,B");
    EXPECT_EQ(Names(b.get()), "A");
    EXPECT_EQ(a->GetParent().get(), b.get());
    EXPECT_EQ(a->GetOwner().get(), static_cast<IVodConfiguration*>(c.get()));
    // Refused by the target's mode: nothing changes.
    Folder other = cc->CreateFolder("a");
    cc->SetDuplicates(Rtl::dupError);
    // The target already holds "a", which equals "A" in a comparison without case. The insertion
    // is refused before the folder leaves B.
    EXPECT_THROW(c->MoveFolder(a.get(), cc.get(), 0), EQblConfiguration);
    EXPECT_EQ(Names(b.get()), "A");
    EXPECT_EQ(Names(cc.get()), "a");
    // Within one parent under dupIgnore the folder itself counts.
    b->CreateFolder("Z");
    b->SetDuplicates(Rtl::dupIgnore);
    // A is still listed in B when it is inserted again, so its own name is taken as a duplicate.
    EXPECT_THROW(c->MoveFolder(a.get(), b.get(), 2), EQblConfiguration);
    c->Finalize();
}

TEST(ConfigTree, AssignCopiesNamesValuesCommentsAndSubfolders) {
    auto src = NewConfiguration(";");
    Folder s = src->GetRoot();
    s->SetComment("root comment");
    s->AddValue("v", "1");
    s->SetCommentByName("v", "vc");
    s->SetOrphanComment("not copied");
    s->SetDuplicates(Rtl::dupError);
    s->CreateFolder("Sub")->AddValue("w", "2");
    auto dst = NewConfiguration("/");
    dst->GetRoot()->AddValue("old", "x");
    TChangeLog log;
    dst->SetOnChanged(TIntfNotifyEvent::Bind<&TChangeLog::OnChanged>(&log));
    log.Senders.clear();
    // The delimiter is taken over first, so the copied tree is addressed with the semicolon from
    // here on. What the target held before is cleared, and the copied subfolders belong to the
    // target configuration.
    dst->Assign(static_cast<IVodConfiguration*>(src.get()));
    EXPECT_EQ(log.Senders, std::vector<Rtl::IInterface*>{nullptr});
    Folder d = dst->GetRoot();
    EXPECT_EQ(dst->GetPathDelimiter(), ";");
    EXPECT_EQ(Lines(d.get()), "v=1#vc");
    EXPECT_EQ(d->GetComment(), "root comment");
    EXPECT_EQ(d->GetOrphanComment(), "");
    EXPECT_EQ(d->GetDuplicates(), Rtl::dupAccept);
    EXPECT_EQ(d->GetValueByPath("Sub;w"), "2");
    EXPECT_EQ(d->GetFolderByName("Sub")->GetOwner().get(), static_cast<IVodConfiguration*>(dst.get()));
    // No source, or the folder itself as source, returns before the folder is cleared.
    d->Assign(nullptr);
    d->Assign(d.get());
    EXPECT_EQ(Lines(d.get()), "v=1#vc");
    src->Finalize();
    dst->Finalize();
}

TEST(ConfigTree, FoldersToAndFromStringLists) {
    auto c = NewConfiguration();
    Folder f = c->GetRoot();
    f->AddValue("a", "1");
    f->AddValue("b", "");
    f->AddValue("A", "3");
    Rtl::TStringList list;
    list.Add("stale");
    // The target is cleared first, which removes "stale". Each line is then set by its name: a
    // becomes 1, b is empty and dropped, and A replaces a with the value looked up by name, again
    // 1.
    f->SaveToStrings(&list);
    EXPECT_EQ(list.Text(), "A=1\r\n"); // empty values dropped, one entry per name (the first line's value)
    Rtl::TStringList in;
    // A line without a separator is skipped. The second x finds the line the first one made and
    // changes its value, so x keeps its place ahead of y.
    in.SetText("x=1\ny=\nno separator\nx=2");
    f->LoadFromStrings(&in);
    EXPECT_EQ(Lines(f.get()), "x=2,y=");
    c->Finalize();
}

TEST(ConfigTree, SaveAsksTheOwner) {
    auto c = NewConfiguration();
    Folder f = c->GetRoot()->CreateFolder("F");
    TChangeLog log;
    f->Save(); // no handler: nothing
    c->SetOnSaveFolder(TIntfNotifyEvent::Bind<&TChangeLog::OnSave>(&log));
    f->Save();
    EXPECT_EQ(log.Saved, std::vector<Rtl::IInterface*>{static_cast<IVodConfigFolder*>(f.get())});
    c->Finalize();
    f->Save(); // detached: nothing
    EXPECT_EQ(log.Saved.size(), 1u);
}

TEST(ConfigTree, TreesGoAwayWithTheirLastReferenceEvenWithoutFinalize) {
    TCountedFolder::Alive = 0;
    Folder kept;
    {
        Intf<TVodConfiguration> c(Rtl::New<TVodConfiguration>(&TCountedFolder::StaticClass()));
        Folder root = c->GetRoot();
        EXPECT_EQ(dynamic_cast<TVodConfigFolder*>(root.get())->ClassName(), "TCountedFolder");
        root->ForceFolderPath("\\A\\B\\C");
        root->ForceFolderPath("\\D");
        kept = root->GetFolderByName("A");
        root->SetFolderPath("A\\B");
        // The root, A, B, C and D are counted: subfolders are created with the class of the folder
        // they are made in.
        EXPECT_EQ(TCountedFolder::Alive, 5);
    }
    // The configuration is gone; the folder held outside stays, without owner or parent.
    EXPECT_EQ(TCountedFolder::Alive, 3);
    EXPECT_FALSE(kept->GetOwner());
    EXPECT_FALSE(kept->GetParent());
    EXPECT_EQ(kept->GetFolderPath(), "A");
    kept = nullptr;
    EXPECT_EQ(TCountedFolder::Alive, 0);
}

TEST(ConfigTree, ValueListsKeepCommentsInStepWithTheLines) {
    Intf<TVodValuelist> list(Rtl::New<TVodValuelist>());
    list->Add("a=1");
    list->Add("b=2");
    list->Add("c=3");
    list->SetComments(0, "ca");
    list->SetComments(2, "cc");
    list->Insert(1, "x=0");
    EXPECT_EQ(list->GetComments(1), "");
    EXPECT_EQ(list->GetCommentByName("C"), "cc");
    list->Exchange(0, 3);
    EXPECT_EQ(list->GetComments(0), "cc");
    EXPECT_EQ(list->GetComments(3), "ca");
    // The line leaves position 0 and ends at position 2, and the lines between move up by one; the
    // comment has to make the same move.
    list->Move(0, 2);
    EXPECT_EQ(list->Get(2), "c=3");
    EXPECT_EQ(list->GetComments(2), "cc");
    list->Delete(2);
    EXPECT_EQ(list->GetCommentByName("c"), "");
    list->SetCapacity(10);
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    // The first line had a comment before the list was cleared; it must not come back on a new
    // line in the same position.
    list->Add("a=1");
    EXPECT_EQ(list->GetComments(0), "");
    EXPECT_THROW(list->GetComments(1), Rtl::EStringListError);
    EXPECT_EQ(list->IndexOfName("A"), 0);
}

} // namespace ConfigTreeTests
