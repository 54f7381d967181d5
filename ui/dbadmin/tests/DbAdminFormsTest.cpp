// The database administration forms opened through the administration tool service's commands, on Qt's
// offscreen platform, against a Vantor4 in the test's process: the hooks are this package's while it is loaded;
// the administrator sees the logged-in users, may bring the query engine up to date and clean the database up by
// exporting objects to files (and deleting what was exported); a user without the right sees the status only.
#include "ui/dbadmin/fDbAdminForms.h"

#include "foundation/framework/impexp/intImpExp.h"
#include "model/intDUDuvModel.h"
#include "model/support/impToolService.h"
#include "model/testsupport/StoreHarness.h"
#include "model/uModelClassIds.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "platform/ui/uikit/EditControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace DbAdminFormsTests {

using namespace BaseModelSupport;
using Rtl::Intf;

// A stored document of the clean-up tests.
class TCleanupDoc : public BaseModel::TEMPersistent {
    TN_CLASS(TCleanupDoc, BaseModel::TEMPersistent)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    // The content also steers TCleanupDocExporter: "unwritable" and "silent" pick its two failing
    // paths, and other text is written out as it stands.
    std::string Text;
    // The inherited state goes first and Text after it; LoadFromStream reads in the same order, so
    // a change to one has to be made in both.
    void SaveToStream(BaseRuntime::IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistent::SaveToStream(w, owner);
        w->WriteString(Text, "Text");
    }
    void LoadFromStream(BaseRuntime::IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMPersistent::LoadFromStream(r, owner, version);
        Text = r->ReadString("Text", "");
    }
};
// These namespace-scope registrars run during static initialisation, before a test body starts, so
// the class and its id "CleanupTestDoc" are known by the time AddDoc creates objects by that id
// and TypeBox looks it up.
const Rtl::TClassRegistrar RegisterCleanupDoc(TCleanupDoc::StaticClass());
const BaseModel::TModelClassIdsRegistrar CleanupDocIds(
    {{"CleanupTestDoc", "Clean-up test document", "Other", &TCleanupDoc::StaticClass()}});

// Gives null for an object without IVodRoot or of another class. The result is a plain pointer and
// the local reference ends on return, so the caller has to keep the object alive, as AddDoc does
// with its own reference.
TCleanupDoc* CleanupDocOf(Rtl::IInterface* object) {
    Intf<BaseRuntime::IVodRoot> root = Rtl::Supports<BaseRuntime::IVodRoot>(object);
    return root ? dynamic_cast<TCleanupDoc*>(root->GetObject()) : nullptr;
}

// Writes a document as "name;text"; a document whose text is "unwritable" fails, one whose text is "silent"
// writes nothing and says nothing.
class TCleanupDocExporter : public Rtl::TInterfacedObject, public BaseRuntime::IObjectExporter {
    TN_CLASS(TCleanupDocExporter, Rtl::TInterfacedObject, BaseRuntime::IObjectExporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The message of an exception thrown here shows up in the form's result line, as in "not
    // exported (cannot write Locked)". The silent return leaves no file and raises nothing, so the
    // form has to notice the missing file itself. The stream is a temporary, closed at the end of
    // its statement; document A with text "a" becomes "A;a".
    void Execute(const std::string& fileName, Rtl::IInterface* object) override {
        TCleanupDoc* doc = CleanupDocOf(object);
        if (!doc) throw std::runtime_error("not a document");
        if (doc->Text == "unwritable") throw std::runtime_error("cannot write " + doc->GetName());
        if (doc->Text == "silent") return;
        std::ofstream(fileName, std::ios::binary) << doc->GetName() << ";" << doc->Text;
    }
    std::string GetFiletype() override { return "cdoc"; }
    // The type is fixed to "cdoc", the extension SetUp registers, so a request to change it is
    // ignored.
    void SetFiletype(const std::string&) override {}
    bool SupportsObject(Rtl::IInterface* object) override { return CleanupDocOf(object) != nullptr; }
    // Answers for a class without needing an object; a null class gives false, and classes derived
    // from TCleanupDoc are accepted too.
    bool SupportsObject(Rtl::TClass cls) override { return cls && cls->InheritsFrom(TCleanupDoc::StaticClass()); }
};
// SetUp names the exporter to the registry by the string "TCleanupDocExporter", so the class has
// to be registered as well.
const Rtl::TClassRegistrar RegisterCleanupExporter(TCleanupDocExporter::StaticClass());

// Gives each test its own started store with "admin" logged in, a tool service and a registered
// exporter. Tests reach the forms as a user would, through the service's commands: Group finds
// them, Open calls a command's form factory and remembers the form, and TearDown frees what was
// opened.
class DbAdminForms : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start({"BatchExport"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        Service = Intf<TVantorToolService>(Rtl::New<TVantorToolService>());
        // The package assigned its three hooks when it loaded.
        ASSERT_TRUE(impVantorToolService::OnCreateDBLoginForm() ==
                    TCreateDBStatusFormMethod::Bind<&DbAdminGUI::fDbAdminForms::CreateLoggedInUsersForm>());
        ASSERT_TRUE(impVantorToolService::OnCreateDBQueryUpdateForm() ==
                    TCreateDBStatusFormMethod::Bind<&DbAdminGUI::fDbAdminForms::CreateQueryUpdateForm>());
        ASSERT_TRUE(impVantorToolService::OnCreateDBCleanupForm() ==
                    TCreateDBStatusFormMethod::Bind<&DbAdminGUI::fDbAdminForms::CreateCleanupForm>());
        Registry = Rtl::Supports<BaseRuntime::IImpExpRegistry>(Store.Framework.Manager->GetServiceByName("ImpExpRegistry"));
        ASSERT_TRUE(Registry);
        // The first name is the key that TearDown uses to unregister the exporter; the two have to
        // stay equal.
        Registry->RegisterFileExporter("CleanupTestDocExport", "TCleanupDocExporter", "cdoc", false);
    }
    // GoogleTest runs this even after a failed ASSERT in SetUp, hence the check on Registry. The
    // forms go first, while the store they work on is still running, then the interfaces are
    // released, and the store stops last.
    void TearDown() override {
        for (auto* form : Forms) form->Free();
        if (Registry) Registry->UnregisterFileExporter("CleanupTestDocExport");
        Registry = nullptr;
        Service = nullptr;
        Store.Stop();
    }
    // The position of a name in this list is the index that Open takes.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < Group()->GetCount(); ++i) names.push_back(Group()->GetCommand(i)->GetName());
        return names;
    }
    void AddDoc(BaseStore::IFolder* folder, const std::string& name, const std::string& text) {
        Intf<Rtl::IInterface> made = BaseRuntime::Schema()->CreateObject("CleanupTestDoc", nullptr, name);
        // The text is set before the object enters the folder, so that the entry is made with its
        // content in place.
        CleanupDocOf(made.get())->Text = text;
        folder->AddEntry(made.get(), "made");
    }
    // Data/Work/Src with A, B and Sub/C; Data/Work/Other with E.
    void MakeDocs() {
        Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
        ASSERT_TRUE(work);
        Intf<BaseStore::IFolder> src = work->AddSubFolder("Src", false, "");
        AddDoc(src.get(), "A", "a");
        AddDoc(src.get(), "B", "b");
        // The folder returned by AddSubFolder is a temporary that lives until the end of the full
        // statement, so the pointer from get() stays valid throughout the call.
        AddDoc(src->AddSubFolder("Sub", false, "").get(), "C", "c");
        AddDoc(work->AddSubFolder("Other", false, "").get(), "E", "e");
    }
    // Counts the folder's own objects, not those in subfolders: after MakeDocs, Data/Work/Src
    // gives 2 (A and B) and not 3. A folder that does not exist gives -1, which keeps it apart
    // from an empty one with 0.
    std::int32_t ObjectsIn(const std::string& path) {
        Intf<BaseStore::IFolder> folder = Store.Folder(path);
        return folder ? folder->GetObjectCount() : -1;
    }
    // A file that cannot be opened reads as "(missing)", so it cannot pass for an empty file in a
    // comparison.
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return "(missing)";
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Finds the command by name rather than by a fixed index, and returns null when it is not
    // offered, which is what a user without the right gets.
    DbAdminGUI::TfrmDbCleanup* OpenCleanup() {
        const auto names = Names();
        const auto at = std::find(names.begin(), names.end(), "Clean-up Database");
        if (at == names.end()) return nullptr;
        return Open<DbAdminGUI::TfrmDbCleanup>(static_cast<std::int32_t>(at - names.begin()));
    }
    // Asks the service anew on each call instead of keeping the group, so a right revoked after
    // SetUp shows in the next Names().
    Intf<ICommandList> Group() { return Service->GetCommands()->GetCommand(0)->GetSubCommands(); }
    template <class T>
    T* Open(std::int32_t index) {
        // The hooks hand out the form's widget typed as TUiControl*, and the cast back to QWidget*
        // relies on that. Both arguments are null, so no host form takes over the new form and the
        // fixture has to free it. A form of another type than T gives null and is not remembered.
        TUiControl* control = Group()->GetCommand(index)->GetFormFactory()(nullptr, nullptr);
        auto* form = dynamic_cast<T*>(UiKit::TControl::FromWidget(reinterpret_cast<QWidget*>(control)));
        if (form) Forms.push_back(form);
        return form;
    }
    ModelTest::TStoreHarness Store;
    Intf<TVantorToolService> Service;
    Intf<BaseRuntime::IImpExpRegistry> Registry;
    // Plain pointers to the forms opened by Open, which belong to the fixture until TearDown frees
    // them.
    std::vector<UiKit::TForm*> Forms;
};

TEST_F(DbAdminForms, TheAdministratorSeesTheUsersAndUpdatesTheQueryEngine) {
    ASSERT_EQ(Names(), (std::vector<std::string>{"View Logged In Users", "Update Query Engine", "Clean-up Database"}));
    EXPECT_EQ(Group()->GetCommand(2)->GetDescription()->Text(),
              "Perform a batch export, optionally deleting the exported objects.\r\n");

    auto* users = Open<DbAdminGUI::TfrmDbLoggedInUsers>(0);
    ASSERT_TRUE(users);
    EXPECT_EQ(users->Caption(), "View Logged In Users");
    users->Show();
    users->UpdateUserInfo();
    const auto& names = users->UserNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "System Admin"), names.end());
    EXPECT_EQ(users->UserList()->Items(), names);

    auto* query = Open<DbAdminGUI::TfrmDbQueryUpdate>(1);
    ASSERT_TRUE(query);
    EXPECT_TRUE(query->MayUpdate());
    EXPECT_TRUE(query->UpdateButton()->Visible());
    query->Show();
    // The test does not assume whether the engine starts out of date. If it does, the button is
    // clicked; either way the checks below expect an up-to-date engine and a disabled button.
    if (query->UpdateButton()->Enabled()) {
        // rfind with position 0 can match only at the very start, so the result 0 means "starts
        // with"; the rest of the caption is left open.
        EXPECT_EQ(query->StatusLabel()->Caption().rfind("The query engine is out of date.", 0), 0u);
        query->UpdateButton()->Click();
    }
    EXPECT_EQ(query->StatusLabel()->Caption().rfind("The query engine is up to date.", 0), 0u)
        << query->StatusLabel()->Caption();
    EXPECT_FALSE(query->UpdateButton()->Enabled());
}

TEST_F(DbAdminForms, AUserWithoutTheRightSeesTheStatusOnly) {
    Intf<BaseStore::IEMUser> admin = Rtl::As<BaseStore::ISecurityMgr>(Store.Mgr)->GetActiveUser();
    // Takes the right from the very user who is logged in. This has to come before Names() and
    // Open, whose results depend on it.
    Store.Context->GetSecurityPolicy()->Revoke("UserUID", Rtl::As<BaseStore::IEMPersistent>(admin)->GetUID(),
                                               "Administration", "DatabaseAdministration", "Execute");
    ASSERT_EQ(Names(), (std::vector<std::string>{"View Logged In Users", "Query Engine Status"}))
        << "no clean-up without the right";
    EXPECT_FALSE(OpenCleanup());
    auto* query = Open<DbAdminGUI::TfrmDbQueryUpdate>(1);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->Caption(), "Query Engine Status");
    EXPECT_FALSE(query->MayUpdate());
    EXPECT_FALSE(query->UpdateButton()->Visible());
    EXPECT_FALSE(query->UpdateButton()->Enabled());
    // Only checked for being present, since the wording depends on the state the engine happens to
    // be in.
    EXPECT_FALSE(query->StatusLabel()->Caption().empty());
}

TEST_F(DbAdminForms, CleanupExportsTheChosenObjectsAndDeletesExactlyThose) {
    MakeDocs();
    auto* form = OpenCleanup();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Caption(), "Clean-up Database");
    form->Show();
    ASSERT_TRUE(form->TypeBox("CleanupTestDoc"));
    EXPECT_TRUE(form->DeletionAllowed());
    EXPECT_TRUE(form->DeleteBox()->Enabled());
    form->TypeBox("CleanupTestDoc")->SetChecked(true);
    form->SourceEdit()->SetText("Data/Work/Src/Sub");
    form->AddButton()->Click();
    EXPECT_EQ(form->SourceEdit()->Text(), "");
    // The leading "/" is dropped: the list below shows this path in the same form as the one typed
    // without it.
    ASSERT_TRUE(form->AddSource("/Data/Work/Src/A"));
    EXPECT_EQ(form->SourceList()->Items(), (std::vector<std::string>{"Data/Work/Src/Sub", "Data/Work/Src/A"}));
    const std::filesystem::path out = Store.Temp.File("export");

    // Objects changed today are not old enough to be cleaned up after a month: nothing is exported or deleted.
    form->TargetEdit()->SetText((out / "old").string());
    form->AgeEdit()->SetValue(30);
    form->DeleteBox()->SetChecked(true);
    // An empty selection counts as success: with no object old enough, none failed to be exported.
    EXPECT_TRUE(form->Execute());
    EXPECT_EQ(form->ExportedCount(), 0);
    EXPECT_EQ(form->DeletedCount(), 0);
    EXPECT_EQ(ObjectsIn("Data/Work/Src"), 2);

    // Exported only: the files hold the objects, the database keeps them.
    form->AgeEdit()->SetValue(0);
    form->DeleteBox()->SetChecked(false);
    form->TargetEdit()->SetText((out / "kept").string());
    EXPECT_TRUE(form->Execute()) << form->StatusLabel()->Caption();
    EXPECT_EQ(form->StatusLabel()->Caption(), "Exported 2 of 2 objects.");
    // With two sources, each file keeps its full database path below the target. With a single
    // source, as in the later tests, the files lie directly in the target, for example
    // partial/B.cdoc.
    EXPECT_EQ(Read(out / "kept/Data/Work/Src/Sub/C.cdoc"), "C;c");
    EXPECT_EQ(Read(out / "kept/Data/Work/Src/A.cdoc"), "A;a");
    EXPECT_EQ(ObjectsIn("Data/Work/Src"), 2);
    EXPECT_EQ(ObjectsIn("Data/Work/Src/Sub"), 1);

    // Exported and deleted: exactly the two exported objects go.
    form->DeleteBox()->SetChecked(true);
    // Each run gets its own target, so a file left by an earlier run cannot satisfy the checks of
    // this one.
    form->TargetEdit()->SetText((out / "moved").string());
    form->ExportButton()->Click();
    EXPECT_EQ(form->StatusLabel()->Caption(), "Exported 2 of 2 objects; 2 deleted.");
    EXPECT_EQ(form->DeletedCount(), 2);
    EXPECT_EQ(Read(out / "moved/Data/Work/Src/Sub/C.cdoc"), "C;c");
    EXPECT_EQ(Read(out / "moved/Data/Work/Src/A.cdoc"), "A;a");
    // The result is 0 and not -1: the emptied folder itself stays, only its object is deleted.
    EXPECT_EQ(ObjectsIn("Data/Work/Src/Sub"), 0);
    ASSERT_EQ(ObjectsIn("Data/Work/Src"), 1);
    EXPECT_TRUE(Store.Folder("Data/Work/Src")->GetObjectEntryByName("B")) << "B was not chosen";
    EXPECT_EQ(ObjectsIn("Data/Work/Other"), 1);
    const auto results = form->ResultList()->Items();
    EXPECT_EQ(std::count_if(results.begin(), results.end(),
                            [](const std::string& line) { return line.ends_with(": deleted"); }),
              2);
}

TEST_F(DbAdminForms, CleanupRefusesBadInputAndKeepsWhatWasNotExported) {
    MakeDocs();
    auto* form = OpenCleanup();
    ASSERT_TRUE(form);
    const std::filesystem::path out = Store.Temp.File("export");
    std::filesystem::create_directories(out);
    // A plain file in the place of a directory, so that no directory can be created below it in
    // the last case.
    std::ofstream(out / "plain-file") << "x";

    EXPECT_FALSE(form->AddSource("Data/Work/Nowhere"));
    EXPECT_EQ(form->StatusLabel()->Caption(), "The database holds no folder or object \"Data/Work/Nowhere\".");
    EXPECT_TRUE(form->Sources().empty());

    struct TCase {
        const char* Name;
        bool AddSource;
        bool ChooseType;
        std::string Target;
        std::string Status; // the status line starts with it
    };
    // Each row spoils one input and leaves the others usable, so the message can be traced to that
    // input. The last status ends at the colon because the reason that follows comes from the
    // system.
    const std::vector<TCase> cases = {
        {"no source", false, true, (out / "a").string(), "Add the folders or objects to export."},
        {"no type", true, false, (out / "a").string(), "Choose at least one type of object to export."},
        {"no target", true, true, "", "Type the folder to export to."},
        {"relative target", true, true, "relative/dir", "Give the full path of the folder to export to."},
        {"target below a file", true, true, (out / "plain-file" / "sub").string(),
         "Cannot export to \"" + (out / "plain-file" / "sub").string() + "\": "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new form for each case, so no sources or choices carry over. Index 2 is the clean-up
        // command as long as the user holds the administration right.
        auto* fresh = Open<DbAdminGUI::TfrmDbCleanup>(2);
        ASSERT_TRUE(fresh);
        if (c.AddSource) {
            ASSERT_TRUE(fresh->AddSource("Data/Work/Src"));
        }
        fresh->TypeBox("CleanupTestDoc")->SetChecked(c.ChooseType);
        fresh->TargetEdit()->SetText(c.Target);
        // Deletion is switched on so that a run which was not refused would show in the object
        // counts below.
        fresh->DeleteBox()->SetChecked(true);
        EXPECT_FALSE(fresh->Execute());
        EXPECT_EQ(fresh->StatusLabel()->Caption().rfind(c.Status, 0), 0u) << fresh->StatusLabel()->Caption();
        EXPECT_EQ(fresh->ExportedCount(), 0);
        EXPECT_EQ(ObjectsIn("Data/Work/Src"), 2);
        EXPECT_EQ(ObjectsIn("Data/Work/Src/Sub"), 1);
    }
    // The first two cases name this target; its absence shows that a refusal comes before the
    // target directory is created.
    EXPECT_FALSE(std::filesystem::exists(out / "a"));

    // One object cannot be written and another is written as nothing: both stay, the rest is exported and goes.
    Intf<BaseStore::IFolder> src = Store.Folder("Data/Work/Src");
    AddDoc(src.get(), "Locked", "unwritable");
    AddDoc(src.get(), "Ghost", "silent");
    ASSERT_TRUE(form->AddSource("Data/Work/Src"));
    form->TypeBox("CleanupTestDoc")->SetChecked(true);
    form->TargetEdit()->SetText((out / "partial").string());
    form->DeleteBox()->SetChecked(true);
    // The result is false although part of the work was done. Src now holds A, B, Locked and
    // Ghost, and Sub holds C: 5 objects, of which A, B and C are exported and deleted, and 2 fail.
    EXPECT_FALSE(form->Execute());
    EXPECT_EQ(form->ExportedCount(), 3);
    EXPECT_EQ(form->FailedCount(), 2);
    EXPECT_EQ(form->StatusLabel()->Caption(),
              "Exported 3 of 5 objects; 2 could not be exported and were kept; 3 deleted.");
    const auto results = form->ResultList()->Items();
    EXPECT_NE(std::find(results.begin(), results.end(), "/Data/Work/Src/Locked: not exported (cannot write Locked)"),
              results.end());
    EXPECT_NE(std::find(results.begin(), results.end(), "/Data/Work/Src/Ghost: not exported (No file was written)"),
              results.end());
    // The folder is fetched again so that the counts reflect the deletions: 4 objects less A and B
    // leaves 2.
    src = Store.Folder("Data/Work/Src");
    ASSERT_TRUE(src);
    EXPECT_EQ(src->GetObjectCount(), 2);
    EXPECT_TRUE(src->GetObjectEntryByName("Locked"));
    EXPECT_TRUE(src->GetObjectEntryByName("Ghost"));
    EXPECT_EQ(ObjectsIn("Data/Work/Src/Sub"), 0);
    EXPECT_EQ(Read(out / "partial/B.cdoc"), "B;b");
    EXPECT_EQ(ObjectsIn("Data/Work/Other"), 1);
}

TEST_F(DbAdminForms, CleanupOffersNoDeletionWhereTheDatabaseForbidsIt) {
    MakeDocs();
    auto* form = OpenCleanup();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->DeletionAllowed());
    ASSERT_TRUE(form->AddSource("Data/Work/Src/A"));
    form->TypeBox("CleanupTestDoc")->SetChecked(true);
    form->TargetEdit()->SetText(Store.Temp.File("export"));
    form->DeleteBox()->SetChecked(true);
    // The database stops allowing deletion while the form is open.
    Store.Mgr->GetPolicy()->SetAllowObjectDeletion(false);
    // The permission is checked again at the run and not only when the form opens. The whole run
    // is refused, export included, and the delete box is disabled as well.
    EXPECT_FALSE(form->Execute());
    EXPECT_EQ(form->StatusLabel()->Caption().rfind("You may not delete objects", 0), 0u);
    EXPECT_FALSE(form->DeleteBox()->Enabled());
    EXPECT_FALSE(std::filesystem::exists(Store.Temp.File("export") + "/A.cdoc")) << "refused before the run";
    auto* later = OpenCleanup();
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->DeletionAllowed());
    EXPECT_FALSE(later->DeleteBox()->Enabled());
    // Clearing the delete box is enough to make the same form usable again, since exporting needs
    // no permission to delete.
    form->DeleteBox()->SetChecked(false);
    EXPECT_TRUE(form->Execute()) << form->StatusLabel()->Caption();
    EXPECT_EQ(Read(Store.Temp.File("export") + "/A.cdoc"), "A;a");
    EXPECT_EQ(ObjectsIn("Data/Work/Src"), 2);
}

} // namespace DbAdminFormsTests
