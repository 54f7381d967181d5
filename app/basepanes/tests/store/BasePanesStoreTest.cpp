// The template commands and the GUI rights of the pane chain against a real Vantor4 on an embedded store: a
// template saved into a folder through the save dialog and applied again through the node choice, and the
// rights of a logged-in administrator asked through the login context.

#include "app/basepanes/bpControls.h"
#include "app/basepanes/fBaseExportPane.h"
#include "app/basepanes/fBasePane.h"
#include "app/basepanes/fObjectDialogs.h"

#include "model/intDUDuvModelSvc.h"
#include "model/testsupport/StoreHarness.h"
#include "model/uModelClassIds.h"
#include "persistence/intZDSecurityMgr.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/framework/system/intSchema.h"
#include "platform/ui/uikit/EditControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>

namespace BasePanesStoreTests {

using namespace BasePanes;
using BaseStore::IEMRoot;
using Rtl::Intf;

// The test's stored object class.
class TBPPlate : public BaseModel::TEMPersistent {
    TN_CLASS(TBPPlate, BaseModel::TEMPersistent)
};
// Both registrars are namespace-scope constants, so they run during static initialisation. That
// puts the class and its "BPPlate" id in place before NewPlate asks the model service for an
// object by that id.
const Rtl::TClassRegistrar RegisterPlate(TBPPlate::StaticClass());
const BaseModel::TModelClassIdsRegistrar PlateClassIds({{"BPPlate", "Base panes plate", "Other", &TBPPlate::StaticClass()}});

// A stored document and its file exporter ("name;text" a line).
class TBPDoc : public BaseModel::TEMPersistent {
    TN_CLASS(TBPDoc, BaseModel::TEMPersistent)
public:
    std::string Text;
    // The inherited part is written first and Text after it. LoadFromStream reads in the same
    // order, so a change to one has to be made in the other.
    void SaveToStream(BaseRuntime::IQblStreamWriter* w, Rtl::TObject* owner) override {
        BaseModel::TEMPersistent::SaveToStream(w, owner);
        w->WriteString(Text, "Text");
    }
    void LoadFromStream(BaseRuntime::IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        BaseModel::TEMPersistent::LoadFromStream(r, owner, version);
        Text = r->ReadString("Text", "");
    }
};
const Rtl::TClassRegistrar RegisterDoc(TBPDoc::StaticClass());
const BaseModel::TModelClassIdsRegistrar DocClassIds({{"BPDoc", "Base panes document", "Other", &TBPDoc::StaticClass()}});

// Gives null for a null object, for one without IVodRoot and for a root whose object is of another
// class, which lets SupportsObject use it as its type test. The result is a plain pointer, so the
// caller must keep the object alive while using it.
TBPDoc* DocOf(Rtl::IInterface* object) {
    auto root = object ? Rtl::Supports<BaseRuntime::IVodRoot>(Intf<Rtl::IInterface>(object)) : nullptr;
    return root ? dynamic_cast<TBPDoc*>(root->GetObject()) : nullptr;
}

class TBPDocExporter : public Rtl::TInterfacedObject, public BaseRuntime::IObjectExporter {
    TN_CLASS(TBPDocExporter, Rtl::TInterfacedObject, BaseRuntime::IObjectExporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Execute(const std::string& fileName, Rtl::IInterface* object) override {
        TBPDoc* doc = DocOf(object);
        if (!doc) throw std::runtime_error("not a document");
        // Binary mode keeps the line end as the two characters written here on every platform. The
        // stream is a temporary, so the file is flushed and closed when the statement ends.
        std::ofstream(fileName, std::ios::binary) << doc->GetName() << ";" << doc->Text << "\r\n";
    }
    std::string GetFiletype() override { return "bpd"; }
    // The file type is fixed to "bpd", so a new value is ignored.
    void SetFiletype(const std::string&) override {}
    bool SupportsObject(Rtl::IInterface* object) override { return DocOf(object) != nullptr; }
    // Decides by class alone, before an object exists: null is refused, and TBPDoc and its
    // descendants are accepted.
    bool SupportsObject(Rtl::TClass cls) override { return cls && cls->InheritsFrom(TBPDoc::StaticClass()); }
};
const Rtl::TClassRegistrar RegisterDocExporter(TBPDocExporter::StaticClass());

// The shell's test application, answering the login context the test sets.
class TRightsApplication : public ShellTest::TTestEMApplication {
    TN_CLASS(TRightsApplication, ShellTest::TTestEMApplication)
public:
    // Static, so the value outlives a single test and TearDown has to clear it. While it is null
    // the application answers as if nobody were logged in.
    static inline Intf<BaseRuntime::IQALoginContext> Context;
    Intf<BaseRuntime::IQALoginContext> GetLoginContext() override { return Context; }
};
// SetUp loads the application by this alias, so the two strings must stay equal.
const Rtl::TClassAliasRegistrar RegisterApp(TRightsApplication::StaticClass(), "BasePanesStoreApplication");

// Counts the TemplateApplied notifications and then passes them to the base class, so a test can
// tell a template that was applied from a choice that was cancelled or refused.
class TCountingPane : public TTemplateAwarePane {
    TN_CLASS(TCountingPane, TTemplateAwarePane)
public:
    using TTemplateAwarePane::TTemplateAwarePane;
    int Applied = 0;
    void TemplateApplied() override {
        ++Applied;
        TTemplateAwarePane::TemplateApplied();
    }
};

class BasePanesStore : public ::testing::Test {
protected:
    ModelTest::TStoreHarness Store;

    // The order matters: the static test state is reset first, the store is started and logged in
    // next, and its manager is handed over before the application is loaded. The folder tree comes
    // later because it is built from the root entry of the running store.
    void SetUp() override {
        ShellTest::TTestEMApplication::Reset();
        Store.Start({"BatchExport"});
        Store.LoginAs("admin");
        ShellTest::TTestEMApplication::Mgr = Store.Mgr;
        ASSERT_TRUE(Store.Framework.Load("BasePanesStoreApplication"));
        Folders = std::make_unique<ShellTest::TFolderTree>(Store.Mgr->GetFolderSystem()->GetRootEntry().get());
        // The application gets a plain pointer; the fixture's unique_ptr owns the tree.
        ShellTest::TTestEMApplication::Folders = Folders.get();
        ShellTest::TTestEMApplication::DefaultFolders["Template"] = "Data/Work";
        Resources = Intf<ShellTest::TTestGUIResources>(Rtl::New<ShellTest::TTestGUIResources>());
        // Resources stays with the fixture as well, so tests can script the save dialog and read
        // back what it was asked.
        BaseViews::intZDCoreUI::RegisterGUIResources(Resources.get());
        Owner = Rtl::New<UiKit::TFrame>(nullptr);
    }
    // Takes things down roughly in reverse: the frame that owns the panes goes while the resources
    // and the store still exist, and the store stops last.
    void TearDown() override {
        Owner->Free();
        BaseViews::intZDCoreUI::UnregisterGUIResources();
        TRightsApplication::Context = nullptr;
        Folders.reset();
        ShellTest::TTestEMApplication::Reset();
        Store.Stop();
    }
    Intf<IEMRoot> NewPlate(const std::string& name) {
        return BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("BPPlate", nullptr, name);
    }
    std::unique_ptr<ShellTest::TFolderTree> Folders;
    Intf<ShellTest::TTestGUIResources> Resources;
    UiKit::TFrame* Owner = nullptr;
};

TEST_F(BasePanesStore, ATemplateIsSavedIntoAFolderAndAppliedFromTheNodeChoice) {
    Intf<IEMRoot> source = NewPlate("Plate A");
    auto* pane = Rtl::New<TCountingPane>(Owner);
    pane->SetEMRoot(source.get());
    pane->Initialize();
    ASSERT_TRUE(pane->GetExpApp());
    // Cancelled: nothing is filed.
    EXPECT_FALSE(pane->SaveAsTemplate());
    // One entry answers one run of the dialog: accepted, the folder, and the name typed. With no
    // entry waiting the dialog counts as cancelled, which is what the refused save above relied
    // on.
    Resources->Dialog->Script.push_back({true, "Data/Work", "Plate template"});
    ASSERT_TRUE(pane->SaveAsTemplate());
    // The proposal is the object's name with " Template" appended, so "Plate A" becomes "Plate A
    // Template".
    EXPECT_EQ(Resources->Dialog->ProposedName, "Plate A Template");
    EXPECT_EQ(Resources->Dialog->Title, "Save As Template");
    Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    // The entry is looked up under the typed name, which shows that the user's name wins over the
    // proposed one.
    Intf<BaseStore::IFolderEntry> entry = work->FindEntryByPath("Plate template", "/");
    ASSERT_TRUE(entry);
    // Applied to another plate from the node the user picks.
    Intf<IEMRoot> target = NewPlate("Plate B");
    auto* other = Rtl::New<TCountingPane>(Owner);
    other->SetEMRoot(target.get());
    other->Initialize();
    ShellTest::TTestEMApplication::SelectNodePath = "";
    EXPECT_FALSE(other->ChooseAndApplyTemplate());
    // The log shows that the node choice was really opened, so the false result came from the
    // choice and not from an earlier exit.
    EXPECT_EQ(ShellTest::TTestEMApplication::Calls.back(), "SelectNode Template|Apply Template|");
    ShellTest::TTestEMApplication::SelectNodePath = "Data/Work/Plate template";
    ASSERT_TRUE(other->ChooseAndApplyTemplate());
    EXPECT_EQ(other->Applied, 1);
    // A node that holds no template is refused.
    ShellTest::TTestEMApplication::SelectNodePath = "Data/Work";
    EXPECT_THROW(other->ChooseAndApplyTemplate(), BaseModel::EEMException);
    // The count is still 1, so the refused node threw before TemplateApplied was reached.
    EXPECT_EQ(other->Applied, 1);
}

TEST_F(BasePanesStore, TheObjectDialogSavesItsObjectIntoTheFolderChosenOverTheTree) {
    // The key equals the type name given to SetObject below; the dialog uses it to find the folder
    // where the choice starts, checked later through StartPath.
    ShellTest::TTestEMApplication::DefaultFolders["BPPlate"] = "Data/Work";
    Intf<IEMRoot> plate = NewPlate("Plate C");
    auto persistent = Rtl::Supports<BaseStore::IEMPersistent>(plate);
    ASSERT_TRUE(persistent);
    Rtl::TOwned<TEMObjectDialog> dlg = Rtl::NewOwned<TEMObjectDialog>(nullptr);
    dlg->SetObject(persistent.get(), "BPPlate");
    EXPECT_EQ(dlg->edtName->Text(), "Plate C");
    // Cancel files nothing and asks for no folder.
    QTimer::singleShot(0, [&] { dlg->btnCancel->Click(); });
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    EXPECT_EQ(Resources->Dialog->Runs, 0);
    // OK: refused without a name; the folder choice cancelled keeps the dialog open; then filed where chosen.
    std::string reason;
    bool openAfterCancelledChoice = false;
    QTimer::singleShot(0, [&] {
        dlg->edtName->SetText("");
        // Idle processing lets the dialog take in the edited name before the reason is read or OK
        // is tried.
        UiKit::ProcessIdle();
        reason = dlg->ReasonText();
        EXPECT_FALSE(dlg->ClickOK());
        dlg->edtName->SetText("Plate C");
        UiKit::ProcessIdle();
        // The script is empty at this point, so this OK opens the folder choice and gets a cancel:
        // the first of the two runs counted below.
        EXPECT_FALSE(dlg->ClickOK());
        openAfterCancelledChoice = dlg->IsModal() && dlg->Widget()->isVisible();
        Resources->Dialog->Script.push_back({true, "Data/Work", "Plate C saved"});
        dlg->btnOK->Click();
    });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_EQ(reason, "Enter a name.");
    EXPECT_TRUE(openAfterCancelledChoice);
    // The two runs are the cancelled choice and the accepted one. The OK without a name added
    // none, so the name is checked before a folder is asked for.
    EXPECT_EQ(Resources->Dialog->Runs, 2);
    EXPECT_EQ(Resources->Dialog->ProposedName, "Plate C");
    EXPECT_EQ(Resources->Dialog->Title, "Save As");
    EXPECT_EQ(Resources->Dialog->StartPath, Folders->Find("Data/Work")->GetPath());
    Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    EXPECT_TRUE(work->FindEntryByPath("Plate C saved", "/"));
    // The object is filed just once, under the name typed in the folder choice, and the dialog's
    // edit takes over that name.
    EXPECT_FALSE(work->FindEntryByPath("Plate C", "/"));
    EXPECT_EQ(dlg->edtName->Text(), "Plate C saved");
}

TEST_F(BasePanesStore, GuiRightsAreThoseOfTheLoggedInUser) {
    auto* pane = Rtl::New<TTemplateAwarePane>(Owner);
    // An application without a login grants nothing.
    EXPECT_FALSE(pane->HasGUIRight(BaseStore::atModify, "Analysis"));
    // This is the login made in SetUp. Until now the application had no context, although the
    // store already had a user.
    TRightsApplication::Context = Store.Context;
    EXPECT_TRUE(pane->HasGUIRight(BaseStore::atModify, "Analysis"));
    EXPECT_TRUE(pane->HasGUIRight(BaseStore::atModify, "Analysis Notes"));
    // The answer depends on the access type as well as the name: "Analysis Notes" may be modified
    // but not deleted, and an unknown name is refused even to the administrator.
    EXPECT_FALSE(pane->HasGUIRight(BaseStore::atDelete, "Analysis Notes"));
    EXPECT_FALSE(pane->HasGUIRight(BaseStore::atModify, "No such right"));
    // Security switched off grants everything.
    Intf<BaseStore::ISecurityMgr> security = Rtl::Supports<BaseStore::ISecurityMgr>(Store.Mgr);
    ASSERT_TRUE(security);
    // The application has to hand out the same security manager the test switches, or the pane
    // would not notice the change.
    ShellTest::TTestEMApplication::Security = security;
    security->DisableSecurity();
    EXPECT_TRUE(pane->HasGUIRight(BaseStore::atDelete, "No such right"));
    security->EnableSecurity();
    // The same question is refused again once security is back on, so the earlier grant was not
    // remembered.
    EXPECT_FALSE(pane->HasGUIRight(BaseStore::atDelete, "No such right"));
}

TEST_F(BasePanesStore, TheBatchExportMigratorRunsThroughTheWizardPageByPage) {
    auto registry =
        Rtl::Supports<BaseRuntime::IImpExpRegistry>(Store.Framework.Manager->GetServiceByName("ImpExpRegistry"));
    ASSERT_TRUE(registry);
    // Ties the exporter class, by its registered name, to the file type "bpd". The first argument
    // is the name under which the end of the test removes it again.
    registry->RegisterFileExporter("BPDocExport", "TBPDocExporter", "bpd", false);
    Intf<BaseRuntime::IObjectMigrator> migrator = registry->MigratorByName("BatchExport");
    ASSERT_TRUE(migrator);
    Intf<BaseStore::IFolder> src = Store.Folder("Data/Work")->AddSubFolder("Src", false, "");
    for (const char* name : {"A", "B"}) {
        Intf<Rtl::IInterface> made = BaseRuntime::Schema()->CreateObject("BPDoc", nullptr, name);
        // The reference in made keeps the document alive while the plain pointer from DocOf is
        // used.
        DocOf(made.get())->Text = std::string("text of ") + name;
        src->AddEntry(made.get(), "made");
    }
    const std::string out = Store.Temp.File("out");
    std::vector<std::string> steps;
    std::string status;
    // Execute runs the wizard modally, so the whole walk is queued first and then finds the wizard
    // as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* wizard = dynamic_cast<TExportWizard*>(UiKit::TControl::FromWidget(QApplication::activeModalWidget()));
        ASSERT_NE(wizard, nullptr);
        steps = wizard->PageSteps();
        // Pages are addressed by position from here on: 0 folders, 1 directory, 2 options, 3
        // start, 4 status and 5 done.
        ASSERT_EQ(wizard->PageCount(), 6);
        dynamic_cast<TExportSelectFoldersPane*>(wizard->Pages(0))->AddFolder("Data/Work/Src");
        wizard->ClickNext();
        dynamic_cast<TExportSelectDirectoryPane*>(wizard->Pages(1))->edOutputPath->SetText(out);
        wizard->ClickNext();
        auto* options = dynamic_cast<TExportOptionsPane*>(wizard->Pages(2));
        // The check box is found by the caption registered with the "BPDoc" class id, because its
        // position depends on which other types are listed.
        for (int i = 0; i < options->TypeCount(); ++i)
            if (options->TypeChecks(i)->Caption() == "Base panes document") options->TypeChecks(i)->SetChecked(true);
        wizard->ClickNext();
        wizard->ClickNext(); // start
        // Read straight after the click that left the start page, so the export has finished by
        // the time ClickNext returns.
        status = dynamic_cast<TExportStatusPane*>(wizard->Pages(4))->memStatus->Text();
        wizard->ClickNext();
        wizard->ClickNext(); // finish
    });
    EXPECT_EQ(TExportWizard::Execute(migrator.get()), mrOk);
    EXPECT_EQ(steps, (std::vector<std::string>{"SelectFolders", "SelectDirectory", "Options", "Start",
                                               "ObjectExportStatus", "Done"}));
    // One line is reported per document, in the order they were added, with a path that starts at
    // the root slash even though the folder was picked without one.
    EXPECT_EQ(status, "Exported: /Data/Work/Src/A\nExported: /Data/Work/Src/B");
    // A file that cannot be opened reads as "(missing)", so a failed export shows up as a clear
    // text difference. Binary mode keeps the carriage return.
    auto read = [&](const std::string& name) {
        std::ifstream in(std::filesystem::path(out) / name, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("(missing)");
    };
    // Document A with the text "text of A" becomes name, semicolon, text and line end, in a file
    // named after the document plus the exporter's file type.
    EXPECT_EQ(read("A.bpd"), "A;text of A\r\n");
    EXPECT_EQ(read("B.bpd"), "B;text of B\r\n");
    registry->UnregisterFileExporter("BPDocExport");
}

} // namespace BasePanesStoreTests
