// The navigator's import and export tools and the problem reports on a real Vantor4 in the test's process over an
// embedded store: the tool list and its life with the registry, the import filter and the import folder that
// follows the user's preferences, export enabling and its errors, and problem reports gathered, shown in the
// package's form offscreen and written as ZIP archives.

#include "app/application/impZDApplication.h"
#include "app/navtools/fBaseProblemReport.h"
#include "app/navtools/impProblemReport.h"
#include "app/navtools/impZDImpExpNavTool.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ErrorNo.h"
#include "model/impDUDuvModel.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDColorComp.h"
#include "model/support/impZDXMLImpExpService.h"
#include "model/testsupport/StoreHarness.h"
#include "model/uModelClassIds.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Variant.h"
#include "platform/testsupport/Raises.h"
#include "platform/ui/uikit/Dialogs.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/shell/uPaneFactory.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace NavToolsTests {

using namespace BaseAppViews;
using namespace BaseStore;
using namespace BaseViews;
using Rtl::Intf;
namespace fs = std::filesystem;

// Adds nothing to its base; the tests just need a concrete persistent class they can create by
// name, store in a folder and export. The file importer below also makes its objects of this
// class.
class TNavToolsDoc : public BaseModel::TEMPersistent {
    TN_CLASS(TNavToolsDoc, BaseModel::TEMPersistent)
};
// The registrars are constants at namespace scope, so they run during static initialization and
// the classes are known before the first test asks the schema for an object.
const Rtl::TClassRegistrar RegisterDoc(TNavToolsDoc::StaticClass());
// Tests create the object by the first string, "NavToolsDoc", not by the C++ class name. The
// category "Other" has to stay equal to the one TNavToolsGUIService accepts, or the export test
// finds the document not exportable.
const BaseModel::TModelClassIdsRegistrar DocClassIds({{"NavToolsDoc", "navigator tools test document", "Other",
                                                       &TNavToolsDoc::StaticClass()}});

// An experiment without a run, enough to say what it used.
class TNavToolsExperiment : public BaseModel::TEMExperiment {
    TN_CLASS(TNavToolsExperiment, BaseModel::TEMExperiment)
protected:
    // Having no run object is what leaves TExperimentUse::InstrumentId empty when UseOf reads this
    // experiment, which one of the tests below checks.
    Intf<BaseModel::IBaseRun> InstantiateRunObject() override { return nullptr; }
};
const Rtl::TClassRegistrar RegisterExperiment(TNavToolsExperiment::StaticClass());
const BaseModel::TModelClassIdsRegistrar ExperimentClassIds({{"NavToolsExperiment", "navigator tools test experiment",
                                                              "Experiment", &TNavToolsExperiment::StaticClass()}});

// The application service as far as the tools use it: it answers the application object.
class TNavToolsAppService : public BaseRuntime::TService {
    TN_CLASS(TNavToolsAppService, BaseRuntime::TService)
public:
    // Static because the framework creates the service from its alias and the tests hold no
    // instance of it. The fixture fills it once the application is loaded and clears it in
    // TearDown; a test sets it to null to play a program without an application object.
    static inline Intf<IEMApplication> App;
    // Hands out the application's own interface, so the caller ends up with a reference to App and
    // not to this service. While App is null the request falls through to the base class like
    // other interface ids.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override {
        if (iid == IEMApplication::IID && App) return App->QueryInterface(iid, obj);
        return BaseRuntime::TService::QueryInterface(iid, obj);
    }
};
const Rtl::TClassAliasRegistrar RegisterAppService(TNavToolsAppService::StaticClass(), "NavToolsTestApp");

// The main window's GUI service: it exports objects of one category and records them.
class TNavToolsGUIService : public BaseRuntime::TService, public IZD_GUIService {
    TN_CLASS(TNavToolsGUIService, BaseRuntime::TService, IZD_GUIService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    // Static for the same reason as the application above: the service is made by the framework.
    // It outlives a single test, so a test has to clear it before it exports.
    static inline std::vector<std::string> Exported;
    bool CanExportObject(IEMPersistent*) override { return true; }
    // Only the category of NavToolsDoc passes, so a true answer from the export tool shows that
    // the node's object category was asked about.
    bool CanExportCategory(const std::string& category) override { return category == "Other"; }
    bool ExportObject(IEMPersistent* object) override {
        Exported.push_back(object->GetName());
        return true;
    }
};
const Rtl::TClassAliasRegistrar RegisterGUIService(TNavToolsGUIService::StaticClass(), "NavToolsTestGUI");

// A migrator without a dialog: showing it only raises a counter, which lets a test tell which of
// two migrators a tool ran.
class TNavToolsMigrator : public Rtl::TInterfacedObject, public BaseRuntime::IObjectMigrator {
    TN_CLASS(TNavToolsMigrator, Rtl::TInterfacedObject, BaseRuntime::IObjectMigrator)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TNavToolsMigrator(std::string name = {}) : FName(std::move(name)) {}
    // Differs from GetName on purpose: "Batch Import" becomes "Batch Import (display)", so a tool
    // caption taken from the wrong getter would fail the comparison.
    std::string GetDisplayName() override { return FName + " (display)"; }
    std::string GetName() override { return FName; }
    BaseRuntime::TMigratorShowModalEvent GetOnShowModal() override { return {}; }
    void SetOnShowModal(BaseRuntime::TMigratorShowModalEvent) override {}
    // Returns the count after the increment, so the first call answers 1.
    std::int32_t ShowModal() override { return ++Shown; }
    int Shown = 0;

private:
    std::string FName;
};

// Makes one document per line of the file.
class TNavToolsImporter : public Rtl::TInterfacedObject, public BaseRuntime::IObjectImporter {
    TN_CLASS(TNavToolsImporter, Rtl::TInterfacedObject, BaseRuntime::IObjectImporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Names of the files read, in order and without their folder, so that expectations do not
    // depend on the temporary path. It is static because the registry is given the importer as a
    // class name and the tests never see the instance; clear it before an import.
    static inline std::vector<std::string> Read;
    // Goes through ExecuteMulti, so the file is recorded in Read here too and all its objects are
    // made; the first is returned, or null when the file has no lines.
    Intf<Rtl::IInterface> Execute(const std::string& fileName) override {
        Intf<BaseRuntime::IQblInterfaceList> all = ExecuteMulti(fileName);
        return all->GetCount() ? all->GetInterfaces(0) : nullptr;
    }
    // A file that is empty or cannot be opened gives an empty list and not an error, since getline
    // then fails at once. "From A\n" gives exactly one document named "From A"; the final line
    // break adds no second one.
    Intf<BaseRuntime::IQblInterfaceList> ExecuteMulti(const std::string& fileName) override {
        Read.push_back(fs::path(fileName).filename().string());
        Intf<BaseRuntime::IQblInterfaceList> list(Rtl::New<BaseRuntime::TQblInterfaceList>());
        std::ifstream in(fileName);
        std::string line;
        while (std::getline(in, line))
            list->AddInterface(BaseRuntime::Schema()->CreateObject("NavToolsDoc", nullptr, line).get());
        return list;
    }
    bool GetKeepUID() override { return false; }
    void SetKeepUID(bool) override {}
};
// Needed because RegisterFileImporter receives the importer as the string "TNavToolsImporter" and
// the class has to be found by that name.
const Rtl::TClassRegistrar RegisterImporter(TNavToolsImporter::StaticClass());

// The notes editor of the problem-report form: a plain text box that edits the notes document.
class TNavToolsNotesPane : public TViPane, public IEMObjectEditor, public IEMObjectEditorActions {
    TN_CLASS(TNavToolsNotesPane, TViPane, IEMObjectEditor, IEMObjectEditorActions)
    TN_FORWARD_IINTERFACE(TViPane)
public:
    using TViPane::TViPane;
    // Keeps a reference to the object it was given, so a test can compare it with the form's notes
    // document by identity.
    void EditObject(IEMRoot* object) override { Edited = object; }
    void PrepareDisplay() override { ++Prepared; }
    Intf<IEMRoot> Edited;
    // Counts the calls of PrepareDisplay; the last test expects exactly one after the form was
    // shown once.
    int Prepared = 0;
};
// A pane that edits nothing.
class TNavToolsPlainPane : public TViPane {
    TN_CLASS(TNavToolsPlainPane, TViPane)
public:
    using TViPane::TViPane;
};

// The entries of a ZIP archive.
std::vector<std::string> ZipEntries(const std::string& file) {
    std::vector<std::string> names;
    int error = 0;
    // Read-only opening does not create a missing archive. A failure yields an empty list, so a
    // test that expects entries fails on the comparison and needs no error handling of its own.
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!archive) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    // The names had to be copied into strings before this call, because the pointers from
    // zip_get_name belong to the archive and end with it.
    zip_close(archive);
    return names;
}

// Creates the missing parent folders and replaces a file of that name. The stream is a temporary
// that closes at the end of its statement, so the text is on disk on return; the path comes back
// to let calls be nested.
std::string Write(const std::string& file, const std::string& text) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << text;
    return file;
}

// The object-file service is linked for its exporter "Object .kxo files".
[[maybe_unused]] const Rtl::TClass ObjectFileService = &BaseModelSupport::TZDXMLImportExportService::StaticClass();

// Starts a store with the import/export, tool-list and problem-report services, then an
// application, a login and one document in a folder. Tests reach the tools through the service's
// list, as a navigator would, and read logged errors from the framework's report list.
class NavTools : public ::testing::Test {
protected:
    ModelTest::TStoreHarness Store;
    Intf<BaseAppViews::TEMApplication> App;
    Intf<BaseRuntime::IImpExpRegistry> Registry;
    Intf<IZDNavToolList> Tools;
    Intf<TProblemReportService> Reports;
    // The two kinds of node the tools must tell apart: a folder, whose target is no model object
    // to export, and the document "Plate A" inside it.
    Intf<IEMTreeNode> WorkNode, DocNode;
    Intf<BaseRuntime::INelkoEventLog> EventLog;
    // Root of the files a test writes; paths come from Files.File("relative/name").
    TnTest::TempFolder Files;

    void SetUp() override {
        // The services are loaded before there is an application or a user. The tools therefore
        // first meet both later, and the import-folder test depends on this order.
        Store.Start({"KORAL_XML_ImpExp", "NavToolsTestApp", "KORAL_ImpExpNavTool", "ProblemReporting"});
        Registry = Rtl::Supports<BaseRuntime::IImpExpRegistry>(
            Store.Framework.Manager->GetService(BaseRuntime::IImpExpRegistry::IID));
        Tools = Rtl::As<IZDNavToolService>(Store.Framework.Manager->GetServiceByName("KORAL_ImpExpNavTool"))->GetTools();
        // The concrete class is needed, not an interface, because the tests call members such as
        // SetFormClass, GatherUse and WriteCollection directly.
        Reports = Intf<TProblemReportService>(
            dynamic_cast<TProblemReportService*>(Store.Framework.Manager->GetServiceByName("ProblemReporting").get()));
        ASSERT_TRUE(Reports);
        App = Intf<BaseAppViews::TEMApplication>(Rtl::New<BaseAppViews::TEMApplication>());
        App->Initialize();
        App->Loaded();
        // From here on the test's application service answers for IEMApplication. It is set before
        // the login, so a tool that reacts to the login can find the application.
        TNavToolsAppService::App = Intf<IEMApplication>(static_cast<IEMApplication*>(App.get()));
        Store.LoginAs("admin");
        Intf<IFolder> work = Store.Folder("Data/Work");
        Intf<IEMRoot> doc = Rtl::As<IEMRoot>(BaseRuntime::Schema()->CreateObject("NavToolsDoc", nullptr, "Plate A"));
        // The document has to be in the folder before LoadChildren below reads the folder's
        // entries; otherwise FindNode has no "Plate A" to return.
        work->AddEntry(doc.get(), "");
        WorkNode = App->FindTreeNode(Intf<IFolderEntry>(work->GetEntry().get()).get(), nullptr, true);
        ASSERT_TRUE(WorkNode);
        WorkNode->LoadChildren();
        DocNode = Rtl::As<IEMTreeNode>(WorkNode->FindNode("/Plate A"));
        EventLog = Intf<BaseRuntime::INelkoEventLog>(
            static_cast<BaseRuntime::INelkoEventLog*>(Rtl::New<BaseRuntime::TNelkoEventLog>("NavToolsEvents")));
        // The log's folder is laid out to test the search for style sheets: one beside the log
        // with its extension in capitals, one in a subfolder, and a text file that must not be
        // collected.
        EventLog->SetFilename(Write(Files.File("log/Events.log"), "<events/>"));
        Write(Files.File("log/Events.XSL"), "<xsl/>");
        Write(Files.File("log/styles/Table.xsl"), "<xsl/>");
        Write(Files.File("log/Notes.txt"), "not a style sheet");
        // Makes this log the framework's event log, which the problem reports pick up. TearDown
        // takes it out again before the store stops.
        Store.Framework.N.EventLog = EventLog;
    }
    // Order matters: the shared pointers to the log and the application go first, then the nodes,
    // tools and services the test holds, then the application is shut down, and the store stops
    // last. GoogleTest also runs this after a failed assertion in SetUp, when App may not have
    // been made, hence the null check.
    void TearDown() override {
        Store.Framework.N.EventLog = nullptr;
        TNavToolsAppService::App = nullptr;
        WorkNode = DocNode = nullptr;
        Tools = nullptr;
        Reports = nullptr;
        Registry = nullptr;
        if (App) App->Shutdown();
        App = nullptr;
        Store.Stop();
    }
    Intf<IZDNavTool> Tool(int index) { return Tools->GetItem(index); }
    // Returns a plain pointer although the reference it came from ends here; the tool lives on
    // because the service's list holds it. Do not keep the pointer across an announcement that
    // empties the list. It is null if the first tool is not the import tool.
    TImportTool* Import() { return dynamic_cast<TImportTool*>(Tool(0).get()); }
    // The numbers are in the order of logging, so back() is the latest error. Calling back() needs
    // at least one report.
    std::vector<std::uint32_t> ErrorNumbers() {
        std::vector<std::uint32_t> numbers;
        for (const auto& r : Store.Framework.Errors->Reports) numbers.push_back(r.ErrorNo);
        return numbers;
    }
    // Publishes the article the service manager sends when a service comes or goes, without really
    // unloading anything. With loaded false the tool list should drop its tools if the service is
    // the registry it holds; with true it should build them again.
    void Announce(BaseRuntime::IService* service, bool loaded) {
        Intf<BaseRuntime::TServiceLoadedArticle> article(
            Rtl::New<BaseRuntime::TServiceLoadedArticle>("ServiceManager", "ART_SVC_ANNOUNCEMENT", 0));
        article->SetService(service);
        article->SetLoaded(loaded);
        Store.Publisher->Publish(static_cast<BaseRuntime::IServiceLoadedArticle*>(article.get()));
    }
    // Needs a logged-in user. Callers check the result before using it.
    Intf<IZDUserProperty> Preferences() {
        Intf<IEMUser> user = App->GetSecurityMgr()->GetActiveUser();
        return Rtl::Supports<IZDUserProperty>(user->GetPreferenceByName("User preferences"));
    }
};

// ---- Tools

TEST(NavToolsFilter, SamImportersAreLeftOutAndExtensionsAreSeparatedByBlanks) {
    // defaultIndex counts the registry's lines from 0, filterIndex the remaining filter pairs from
    // 1. With SAM, A, B and default 2 the default is B; SAM is dropped, B becomes the second pair,
    // so the index is 2. In the first case the default itself is the dropped line and the index
    // falls back to 1. The last case shows that "sam" in small letters is kept.
    struct TCase {
        std::vector<std::string> lines;
        int defaultIndex;
        std::string filter;
        int filterIndex;
    } cases[] = {
        {{"Objects=kxo", "SAM files=sam"}, 1, "Objects (*.kxo)|*.kxo", 1},
        {{"Objects=kxo,xml"}, 0, "Objects (*.kxo *.xml)|*.kxo *.xml", 1},
        {{"Bare="}, 0, "Bare ()|", 1},
        {{"SAM=sam", "A=a", "B=b"}, 2, "A (*.a)|*.a|B (*.b)|*.b", 2},
        {{"A=a", "B=b", "My SAM=s"}, 1, "A (*.a)|*.a|B (*.b)|*.b", 2},
        {{"sam lower=s", "A=a"}, 1, "sam lower (*.s)|*.s|A (*.a)|*.a", 2},
    };
    for (const auto& c : cases) {
        Rtl::TOwned<Rtl::TStringList> lines = Rtl::NewOwned<Rtl::TStringList>();
        for (const auto& line : c.lines) lines->Add(line);
        // Starts at 0, a value no case expects, so an index that was never set is noticed.
        std::int32_t index = 0;
        EXPECT_EQ(TImportTool::MakeImportFilter(lines.get(), c.defaultIndex, index), c.filter) << c.lines[0];
        EXPECT_EQ(index, c.filterIndex) << c.lines[0];
    }
    // The dialog reads the two-extension importer as one pair with two patterns.
    UiKit::TOpenDialog dialog;
    // The second pair has an empty pattern after its bar. It must still count as a pair, or the
    // filter indexes after such an importer would shift.
    dialog.Filter = "Objects (*.kxo *.xml)|*.kxo *.xml|Bare ()|";
    auto pairs = dialog.FilterPairs();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].second, "*.kxo *.xml");
    EXPECT_EQ(pairs[1].second, "");
}

TEST_F(NavTools, TheListIsImportExportThenTheMigratorsAndFollowsTheRegistry) {
    // No migrator was registered when the list was built, so just the two fixed tools are there.
    ASSERT_EQ(Tools->GetCount(), 2);
    EXPECT_EQ(Tool(0)->GetCaption(), "Import");
    EXPECT_EQ(Tool(1)->GetCaption(), "Export");
    Intf<TNavToolsMigrator> first(Rtl::New<TNavToolsMigrator>("Batch Import"));
    Intf<TNavToolsMigrator> second(Rtl::New<TNavToolsMigrator>("Results Batch Export"));
    // Registering a migrator does not touch a list already made: the count stays 2 below until the
    // registry is announced again.
    Registry->RegisterObjectMigrator(first.get());
    Registry->RegisterObjectMigrator(second.get());
    // Another registry's announcement changes nothing.
    Intf<BaseRuntime::TImpExpRegistry> other(Rtl::New<BaseRuntime::TImpExpRegistry>());
    // A registry of the same class but another identity. If the service compared only the kind of
    // service, this announcement would wrongly empty the list.
    Announce(static_cast<BaseRuntime::IImpExpRegistry*>(other.get()), false);
    EXPECT_EQ(Tools->GetCount(), 2);
    Announce(Registry.get(), false);
    EXPECT_EQ(Tools->GetCount(), 0);
    // The rebuild reads the migrators afresh: import and export plus the two registered gives 4,
    // with the migrators in the order of their registration.
    Announce(Registry.get(), true);
    ASSERT_EQ(Tools->GetCount(), 4);
    EXPECT_EQ(Tool(2)->GetCaption(), "Batch Import (display)");
    EXPECT_EQ(Tool(3)->GetCaption(), "Results Batch Export (display)");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Tool(i)->ShowsDialog());
    // A migrator tool ignores the node, so null is a valid argument for it, unlike for export.
    EXPECT_TRUE(Tool(3)->AppliesTo(nullptr));
    EXPECT_TRUE(Tool(3)->GetEnabled());
    Tool(3)->Execute(nullptr);
    EXPECT_EQ(second->Shown, 1);
    EXPECT_EQ(first->Shown, 0);
    // Both migrators belong to this test, so they leave the registry before the test's references
    // end.
    Registry->UnregisterObjectMigrator(first.get());
    Registry->UnregisterObjectMigrator(second.get());
}

TEST_F(NavTools, ImportIsOfferedWithAnApplicationAndImportersAndImportsTheChosenFiles) {
    // No importer of the tests' own yet: whatever the store's packages registered decides.
    Registry->RegisterFileImporter("NavTools files", "TNavToolsImporter", {"navt", "nvt"}, true);
    // Registered with the same importer class, so its absence from the filter can only come from
    // the "SAM" in its name.
    Registry->RegisterFileImporter("SAM sheets", "TNavToolsImporter", {"sam"}, false);
    EXPECT_TRUE(Import()->AppliesTo(nullptr));
    EXPECT_TRUE(Import()->GetEnabled());
    const std::string a = Write(Files.File("in/a.navt"), "From A\n");
    const std::string b = Write(Files.File("in/b.nvt"), "From B\n");
    TZDImportOpenDialog* dialog = Import()->Dialog();
    EXPECT_EQ(dialog->Name(), "dlgImport");
    EXPECT_EQ(dialog->Title, "Import File");
    EXPECT_EQ(dialog->DefaultExt, "kxo");
    std::string filterSeen;
    // The hook runs as the dialog comes up, and there the filter can be read. The answer is posted
    // with a zero timer so that it arrives once the dialog's modal loop handles events. The
    // pointer shown is copied because the hook's parameter is gone by then; the locals taken by
    // reference are still alive, as Execute returns only after the dialog has ended.
    auto previous = UiKit::SetDialogShownHook([&](UiKit::TCommonDialog* shown) {
        filterSeen = dialog->Filter;
        QTimer::singleShot(0, [&, shown] {
            if (shown == dialog) dialog->AcceptFiles({a, b}, 1);
        });
    });
    TNavToolsImporter::Read.clear();
    Import()->Execute(nullptr);
    // The hook refers to locals of this test, so it has to be taken out before they go.
    UiKit::SetDialogShownHook(previous);
    EXPECT_NE(filterSeen.find("NavTools files (*.navt *.nvt)|*.navt *.nvt"), std::string::npos) << filterSeen;
    EXPECT_EQ(filterSeen.find("SAM"), std::string::npos) << filterSeen;
    // Both files were read, in the order chosen, which shows that the tool uses the dialog's Files
    // and not just the single FileName.
    EXPECT_EQ(TNavToolsImporter::Read, (std::vector<std::string>{"a.navt", "b.nvt"}));
    // After an import the dialog stays at the folder of the chosen files, so the next one opens
    // there.
    EXPECT_EQ(dialog->InitialDir, Files.File("in"));
    Registry->UnregisterFileImporter("NavTools files");
    Registry->UnregisterFileImporter("SAM sheets");
    // Without the application object the tool is not offered and does nothing.
    TNavToolsAppService::App = nullptr;
    // A new tool is made after the application was taken away, so that nothing the listed tool
    // found earlier can answer for it.
    Intf<IZDNavTool> fresh(static_cast<IZDNavTool*>(Rtl::New<TImportTool>(Registry.get())));
    EXPECT_FALSE(fresh->GetEnabled());
    fresh->Execute(nullptr);
}

TEST_F(NavTools, TheImportFolderFollowsThePreferencesUntilTheUserBrowsesElsewhere) {
    // The tool was made before the login: the login set the dialog to the user's import folder.
    Intf<IZDUserProperty> preferences = Preferences();
    ASSERT_TRUE(preferences);
    // The tool must hold the very object that the user's preferences return, because the changes
    // made below through this reference have to reach the tool.
    ASSERT_EQ(Import()->UserPreferences().get(), preferences.get());
    EXPECT_EQ(Import()->Dialog()->InitialDir, preferences->GetDirectoryImport());
    // The preferences hold folders that exist (another one reads as the default folder).
    const std::string one = Files.File("import/one"), two = Files.File("import/two");
    // Created before the preference is set, since a folder that does not exist would be read back
    // as the default and the comparison would fail.
    fs::create_directories(one);
    fs::create_directories(two);
    preferences->SetDirectoryImport(one);
    EXPECT_EQ(Import()->Dialog()->InitialDir, one);
    // The user browsed elsewhere in the dialog: a change of the preferences leaves the dialog there.
    Import()->Dialog()->InitialDir = "/data/browsed";
    // The dialog no longer shows the folder the tool last gave it, so the tool leaves it alone but
    // still remembers the new preference: InitialDir stays at the browsed folder while
    // ImportDirectory becomes "two".
    preferences->SetDirectoryImport(two);
    EXPECT_EQ(Import()->Dialog()->InitialDir, "/data/browsed");
    EXPECT_EQ(Import()->ImportDirectory(), two);
    // Another client's login and logout leave the dialog as it is.
    Store.OpenOther("admin");
    EXPECT_EQ(Import()->Dialog()->InitialDir, "/data/browsed");
    // The logout of the tool's own login context clears the dialog's folder, even one the user
    // browsed to, and drops the held preferences.
    Store.Context->Logout();
    EXPECT_EQ(Import()->Dialog()->InitialDir, "");
    EXPECT_FALSE(Import()->UserPreferences());
}

TEST_F(NavTools, ExportNeedsTheGUIServiceAnExporterAndAnExportableObject) {
    Intf<IZDNavTool> exporter = Tool(1);
    // Null and folder nodes are answered with false before a GUI service is needed. Only the
    // document gets as far as asking for one, and with none loaded that raises 1245.
    EXPECT_FALSE(exporter->AppliesTo(nullptr));
    EXPECT_FALSE(exporter->AppliesTo(WorkNode.get())) << "a folder";
    EXPECT_EQ(TnTest::ErrorNoOf([&] { exporter->AppliesTo(DocNode.get()); }), 1245);
    // Without a GUI service Execute does not export: it logs 1367.
    exporter->Execute(DocNode.get());
    // Execute differs from AppliesTo here: it logs the refusal and returns, so the call above may
    // not throw.
    EXPECT_EQ(ErrorNumbers().back(), 1367u);
    EXPECT_EQ(Store.Framework.Errors->Reports.back().Message, "Selected object cannot be exported.");
    // The tool was made long before this service is loaded, so it must look for the GUI service
    // when it is asked and not just at its creation.
    Store.Framework.Load("NavToolsTestGUI");
    TNavToolsGUIService::Exported.clear();
    EXPECT_TRUE(exporter->GetEnabled());
    EXPECT_TRUE(exporter->AppliesTo(DocNode.get()));
    exporter->Execute(DocNode.get());
    EXPECT_EQ(TNavToolsGUIService::Exported, (std::vector<std::string>{"Plate A"}));
    // A folder's target is no model object: refused and logged.
    const std::size_t before = Store.Framework.Errors->Reports.size();
    exporter->Execute(WorkNode.get());
    EXPECT_EQ(Store.Framework.Errors->Reports.size(), before + 1);
    EXPECT_EQ(ErrorNumbers().back(), 1367u);
    // Without exporters: not offered, and no node can be exported.
    Store.Framework.Unload("KORAL_XML_ImpExp");
    ASSERT_EQ(Registry->GetExporterCount(), 0);
    EXPECT_FALSE(exporter->GetEnabled());
    EXPECT_FALSE(exporter->AppliesTo(DocNode.get()));
    Store.Framework.Unload("NavToolsTestGUI");
}

// ---- Problem reports

// The boxes the tool shows, kept instead of shown; each is answered with OK.
class TRecordedBoxes : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    // The base class wants a handler for text; it does nothing because MessageDialog below keeps
    // what the tests look at.
    TRecordedBoxes() : THeadlessFormHost([](const std::string&) {}) {}
    // Returns at once with OK, so the tool carries on without a modal box, and the type and text
    // can be checked after Execute.
    BaseRuntime::QblForms::TModalResult MessageDialog(const std::string& message, BaseRuntime::QblForms::TMsgDlgType type,
                                                      BaseRuntime::QblForms::TMsgDlgButtons, int, int, bool*) override {
        Shown.emplace_back(type, message);
        return BaseRuntime::QblForms::mrOk;
    }
    std::vector<std::pair<BaseRuntime::QblForms::TMsgDlgType, std::string>> Shown;
};

// Adds to the base fixture a private temporary folder, recorded message boxes, a notes pane and a
// form class, so that a whole report can run without a person and everything it leaves behind can
// be seen.
class ProblemReports : public NavTools {
protected:
    TRecordedBoxes Boxes;
    // Declared after Boxes, whose address it takes: members are destroyed in reverse order, so the
    // registration ends while the host still exists.
    BaseRuntime::QblForms::TFormHostRegistration BoxesRegistration{&Boxes};
    std::string SavedTmp;
    bool HadTmp = false;
    void SetUp() override {
        NavTools::SetUp();
        // The value is copied into a string because the pointer from getenv need not survive the
        // setenv below. HadTmp keeps an unset variable apart from an empty one, so TearDown can
        // restore either state.
        if (const char* tmp = std::getenv("TMPDIR")) {
            HadTmp = true;
            SavedTmp = tmp;
        }
        // TMPDIR is about to point here, so the folder has to exist. Collection folders are then
        // made inside it, where TmpIsEmpty can check that they are gone.
        fs::create_directories(Files.File("tmp"));
        ::setenv("TMPDIR", Files.File("tmp").c_str(), 1);
        // Gives the form an editor for its notes document that the tests can inspect.
        PaneFactory().RegisterPaneClass(UiKit::ComponentClass<TNavToolsNotesPane>(), "RTFdocument", "Notes");
        Reports->SetFormClass(&TfrmProblemReport::StaticClass());
    }
    // FormShowing is static and its handler refers to this fixture or to a test's locals, so it is
    // cleared first. The environment is put back before the base fixture stops the store.
    void TearDown() override {
        TProblemReportService::FormShowing = nullptr;
        if (HadTmp) ::setenv("TMPDIR", SavedTmp.c_str(), 1);
        else ::unsetenv("TMPDIR");
        NavTools::TearDown();
    }
    // Runs the tool on the node; the form is answered from inside its modal loop.
    std::vector<std::string> Information;
    std::string Notes;
    std::vector<std::string> Collected;
    // Execute blocks until the form closes, so the handler may refer to this method's parameters.
    // It first copies what the form shows into the members, because the form is not available
    // after the run, then enters the file name and notes and presses OK or Cancel.
    void Run(IEMTreeNode* node, const std::string& fileName, bool confirm) {
        TProblemReportService::FormShowing = [&](Rtl::TObject* object) {
            auto* form = dynamic_cast<TfrmProblemReport*>(object);
            ASSERT_TRUE(form);
            Information = form->lbInformation->Items();
            Notes = form->NotesText();
            auto* pane = dynamic_cast<TNavToolsNotesPane*>(form->Editor());
            ASSERT_TRUE(pane);
            EXPECT_EQ(pane->Edited.get(), form->NotesDocument().get());
            EXPECT_TRUE(fs::path(form->GetFilename()).filename().string().rfind("ProbRpt_", 0) == 0);
            // Taken while the form is open, when the collection folder must already exist; by the
            // end of the run it has to be removed.
            Collected.clear();
            for (const auto& e : fs::directory_iterator(Files.File("tmp"))) Collected.push_back(e.path().string());
            form->SetFilename(fileName);
            form->SetNotesText(Notes + "typed by the user");
            // The click is posted and not made here, since the form is only about to be shown: the
            // zero timer fires inside its modal loop. The form pointer and the choice are copied
            // because this handler has returned by then.
            QTimer::singleShot(0, [form, confirm] {
                EXPECT_TRUE(form->Widget()->isVisible());
                (confirm ? form->btnOK : form->btnCancel)->Click();
            });
        };
        Reports->Execute(node);
    }
    bool TmpIsEmpty() { return fs::is_empty(Files.File("tmp")); }
};

TEST_F(ProblemReports, TheToolIsOneItemOfferedWithAFormClassForObjectNodesOnly) {
    Intf<IZDNavToolList> list = Reports->GetTools();
    EXPECT_EQ(list->GetCount(), 1);
    // The list has one item and returns it for an index beyond the count as well.
    EXPECT_EQ(list->GetItem(5)->GetCaption(), "Problem Reporting");
    EXPECT_TRUE(Reports->ShowsDialog());
    EXPECT_TRUE(Reports->AppliesTo(DocNode.get()));
    EXPECT_FALSE(Reports->AppliesTo(WorkNode.get()));
    EXPECT_FALSE(Reports->AppliesTo(nullptr));
    EXPECT_TRUE(Reports->GetEnabled());
    // Without a form class the tool is not offered, and running it anyway raises an error with a
    // message that names the cause.
    Reports->SetFormClass(nullptr);
    EXPECT_FALSE(Reports->GetEnabled());
    EXPECT_EQ(TnTest::ErrorNoOf([&] { Reports->Execute(DocNode.get()); }), 1179);
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([&] { Reports->Execute(DocNode.get()); }),
              "No Problem report form class has been registered!");
}

TEST_F(ProblemReports, TheArchiveHoldsTheObjectTheNotesTheEventLogAndItsStyleSheets) {
    const std::string target = Files.File("out/report.ipr");
    fs::create_directories(Files.File("out"));
    Run(DocNode.get(), target, true);
    // The form lists the object first, then the log and its style sheets. Events.XSL shows that
    // the extension matches in capitals, Table.xsl that subfolders are searched, and Notes.txt is
    // absent.
    EXPECT_EQ(Information, (std::vector<std::string>{"Plate A", "Events.log", "Events.XSL", "Table.xsl"}));
    EXPECT_EQ(Notes, "");
    ASSERT_EQ(Collected.size(), 1u);
    const std::string folder = Collected[0];
    EXPECT_EQ(fs::path(folder).filename().string().rfind("ProbRpt_", 0), 0u);
    ASSERT_TRUE(fs::exists(target));
    // The archive is first written under a ".zip" name and then renamed, so no such file may
    // remain after a successful run.
    EXPECT_FALSE(fs::exists(Files.File("out/report.zip")));
    // Archive entries carry the folder's path without the leading slash: "/a/ProbRpt_x" gives the
    // prefix "a/ProbRpt_x/".
    std::string prefix = folder.substr(1) + "/";
    std::vector<std::string> expected;
    // The order is part of the check. Names are sorted by character code, so "Events.XSL" comes
    // before "Events.log" because capitals sort before small letters.
    for (const char* name : {"Events.XSL", "Events.log", "Plate A.kxo", "Table.xsl", "User notes.kxo"})
        expected.push_back(prefix + name);
    EXPECT_EQ(ZipEntries(target), expected);
    EXPECT_TRUE(TmpIsEmpty()) << "the collection folder is removed";
}

TEST_F(ProblemReports, CancelWritesNothingAndAnExistingFileIsKept) {
    const std::string target = Files.File("out/kept.ipr");
    Write(target, "the user's own file");
    // Cancel must leave neither the named file nor a half-way ".zip", and must still remove the
    // collection folder.
    Run(DocNode.get(), Files.File("out/cancelled.ipr"), false);
    EXPECT_FALSE(fs::exists(Files.File("out/cancelled.ipr")));
    EXPECT_FALSE(fs::exists(Files.File("out/cancelled.zip")));
    EXPECT_TRUE(TmpIsEmpty());
    // The chosen name exists: the archive stays under the ".zip" name and the file is untouched.
    Run(DocNode.get(), target, true);
    std::ifstream in(target);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the user's own file");
    // Five entries as in the previous test: the object, the notes, the log and two style sheets.
    EXPECT_EQ(ZipEntries(Files.File("out/kept.zip")).size(), 5u);
    // ... which the person is told.
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].first, BaseRuntime::QblForms::TMsgDlgType::Information);
    EXPECT_EQ(Boxes.Shown[0].second, "A file named " + target + " exists already: the problem report was saved as " +
                                         Files.File("out/kept.zip") + ".");
    // A chosen ".zip" name is written as it is.
    Run(DocNode.get(), Files.File("out/direct.zip"), true);
    EXPECT_EQ(ZipEntries(Files.File("out/direct.zip")).size(), 5u);
    EXPECT_TRUE(TmpIsEmpty());
    // Still the one box from the run before: a direct ".zip" name needs no rename, so there is
    // nothing to tell.
    EXPECT_EQ(Boxes.Shown.size(), 1u);
}

TEST_F(ProblemReports, AReportThatCannotBeWrittenIsSaidSoAndTheFormComesBackWithItsNotes) {
    const std::string missing = Files.File("no-such-folder/report.ipr");
    const std::string target = Files.File("out/report.ipr");
    fs::create_directories(Files.File("out"));
    std::vector<std::string> names, notes;
    TProblemReportService::FormShowing = [&](Rtl::TObject* object) {
        auto* form = dynamic_cast<TfrmProblemReport*>(object);
        ASSERT_TRUE(form);
        names.push_back(form->GetFilename());
        notes.push_back(form->NotesText());
        // The handler runs each time the form comes up. The first time it enters a file in a
        // folder that does not exist, together with notes; the second time it changes just the
        // file name, so the notes in the archive must be the ones the tool brought back.
        if (names.size() == 1) {
            form->SetFilename(missing);
            form->SetNotesText("The run stopped at cycle 12.");
        } else {
            form->SetFilename(target);
        }
        QTimer::singleShot(0, [form] { form->btnOK->Click(); });
    };
    Reports->Execute(DocNode.get());
    // The first name cannot be written: the box names it as the field does, and the form is back with the notes.
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].first, BaseRuntime::QblForms::TMsgDlgType::Error);
    // Only the beginning is compared, because the text after the colon is the reason for the
    // failure and may vary with the system.
    EXPECT_EQ(Boxes.Shown[0].second.rfind("The problem report " + missing + " cannot be written: ", 0), 0u)
        << Boxes.Shown[0].second;
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], missing);
    EXPECT_EQ(notes[1], "The run stopped at cycle 12.");
    // The second is: the archive holds the notes once.
    ASSERT_TRUE(fs::exists(target));
    std::size_t notesFiles = 0;
    // Adds 1 for an entry whose name holds "User notes". A retry that collected the notes a second
    // time would give 2.
    for (const std::string& entry : ZipEntries(target)) notesFiles += entry.find("User notes") != std::string::npos;
    EXPECT_EQ(notesFiles, 1u);
    EXPECT_TRUE(TmpIsEmpty());
}

TEST_F(ProblemReports, TheProposedFolderIsOneThatIsThere) {
    // Only variables that are set are saved, so after the unsetenv calls below an unset one stays
    // unset.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
        if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    const Rtl::TDateTime when = Rtl::EncodeDate(2008, 3, 5) + Rtl::EncodeTime(14, 25, 1, 0);
    ::setenv("XDG_CONFIG_HOME", Files.File("config").c_str(), 1);
    ::setenv("HOME", Files.File("home").c_str(), 1);
    // No home folder: the temporary folder.
    const std::string noHome = TProblemReportService::ProposedFileName(when);
    fs::create_directories(Files.File("home"));
    // A home folder without a desktop: the home folder.
    const std::string noDesktop = TProblemReportService::ProposedFileName(when);
    fs::create_directories(Files.File("home/Desktop"));
    const std::string desktop = TProblemReportService::ProposedFileName(when);
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    // The environment is restored before the comparisons, so a failed check cannot leave the
    // changed HOME to later tests.
    for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(noHome, Files.File("tmp/ProbRpt_05-Mar-2008_142501.ipr"));
    EXPECT_EQ(noDesktop, Files.File("home/ProbRpt_05-Mar-2008_142501.ipr"));
    EXPECT_EQ(desktop, Files.File("home/Desktop/ProbRpt_05-Mar-2008_142501.ipr"));
}

TEST_F(ProblemReports, AFormThatFailsEndsTheToolAndTheCollectionFolderGoes) {
    // The base form does not supply a notes host, so loading it raises 1099 in the middle of the
    // tool's run, after the collection has begun. Both runs below must still leave the temporary
    // folder empty.
    Reports->SetFormClass(&TfrmBaseProblemReport::StaticClass());
    EXPECT_EQ(TnTest::ErrorNoOf([&] { Reports->Execute(DocNode.get()); }), 1099);
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([&] { Reports->Execute(DocNode.get()); }),
              "Class TfrmBaseProblemReport needs to override GetNotesHost and not call inherited.");
    EXPECT_TRUE(TmpIsEmpty());
    EXPECT_FALSE(fs::exists(Files.File("out")));
}

TEST_F(ProblemReports, MissingObjectsBecomeNotesAndUsersAreLeftOut) {
    TProblemReportContent content;
    // Called before GatherUse, which here has to look up objects in the database.
    Reports->NeedServices();
    TExperimentUse use;
    // Each pair is an object id and the name used in the notes. The lookup goes by id: "CC kept"
    // carries the document's id, so the object that arrives is "Plate A".
    use.ColorCompensations = {{"no-such-object-id", "CC of Monday"},
                              {Rtl::As<IEMPersistent>(DocNode->GetTargetObj())->GetUID(), "CC kept"}};
    use.Templates = {"Gone template"};
    Reports->GatherUse(use, content);
    ASSERT_EQ(content.Objects.size(), 1u) << "the stored object is loaded";
    EXPECT_EQ(Rtl::As<IEMPersistent>(content.Objects[0])->GetName(), "Plate A");
    // Notes are joined by a line break, with none after the last.
    EXPECT_EQ(content.Notes, "Color compensation \"CC of Monday\" was used but not found in the database. Not "
                             "included.\r\nTemplate \"Gone template\" was used but not found in the database. Not "
                             "included.");
    // The notes are cut at 65,535 characters.
    for (int i = 0; i < 2000; ++i) content.AddNote(std::string(60, 'x'));
    EXPECT_EQ(content.Notes.size(), 65535u);
    // Objects of one name each get their file.
    TProblemReportContent twins;
    for (int i = 0; i < 2; ++i) twins.Objects.push_back(BaseRuntime::Schema()->CreateObject("NavToolsDoc", nullptr, "Twin"));
    fs::create_directories(Files.File("twins"));
    // The second object of a name gets a number in its file name, "Twin (2).kxo"; without it the
    // second file would replace the first.
    Reports->WriteCollection(twins, Files.File("twins"));
    EXPECT_TRUE(fs::exists(Files.File("twins/Twin.kxo")));
    EXPECT_TRUE(fs::exists(Files.File("twins/Twin (2).kxo")));
    // A user object holds credentials: it is named in the notes and never written.
    TProblemReportContent users;
    Intf<IEMUser> user = App->GetSecurityMgr()->GetActiveUser();
    ASSERT_TRUE(user);
    Reports->AddObject(user.get(), users);
    EXPECT_TRUE(users.Objects.empty());
    EXPECT_EQ(users.Notes, "User \"" + Rtl::As<IEMNamedObject>(user)->GetName() + "\" holds credentials. Not included.");
}

TEST_F(ProblemReports, AnExperimentNamesItsColourCompensationsTemplatesAndItself) {
    Intf<Rtl::IInterface> made = BaseRuntime::Schema()->CreateObject("NavToolsExperiment", nullptr, "Run 7");
    // The concrete object is needed to fill in the experiment. The pointer does not own it; the
    // reference in made keeps it alive to the end of the test.
    auto* experiment = dynamic_cast<TNavToolsExperiment*>(Rtl::As<BaseRuntime::IVodRoot>(made)->GetObject());
    ASSERT_TRUE(experiment);
    const std::string kept = Rtl::As<IEMPersistent>(DocNode->GetTargetObj())->GetUID();
    Intf<BaseModel::IDetectionFormat> format =
        Rtl::As<BaseModel::IDetectionFormat>(BaseRuntime::Schema()->CreateObject("DetectionFormat", nullptr, ""));
    for (const char* name : {"Dye 0", "Dye 1"}) Rtl::As<BaseModel::IChannelList>(format)->AddNewChannel(name);
    std::vector<std::string> names;
    // Two compensations: the first names a source that is not in the database, the second the
    // stored document. One should end as a note, the other as a collected object.
    for (const std::string& source : {std::string("deleted-source-id"), kept}) {
        Intf<Rtl::IInterface> cc = BaseRuntime::Schema()->CreateObject("ColorCompensation", nullptr, "");
        auto* compensation =
            dynamic_cast<BaseModel::TColorCompensation*>(Rtl::As<BaseRuntime::IVodRoot>(cc)->GetObject());
        compensation->SetSource("From " + source, source, "PCR7", false);
        names.push_back(compensation->GetSourceName());
        // Just the second compensation gets the format with its two channels; the first stays
        // without one and is still expected in the result.
        if (names.size() == 2) compensation->SetDetectionFormat(format.get());
        if (names.size() == 2) names.back() = Rtl::As<BaseModel::IColorCompensation>(cc)->GetDisplayName();
        experiment->GetColorCompensations()->Add(Rtl::As<IEMRoot>(cc).get(), false);
    }
    experiment->GetAppliedTemplates()->Add("Gone template");
    const TExperimentUse use = TProblemReportService::UseOf(made.get());
    ASSERT_EQ(use.ColorCompensations.size(), 2u);
    // The id reported is that of the compensation's source, not of the compensation object itself.
    EXPECT_EQ(use.ColorCompensations[0].first, "deleted-source-id");
    EXPECT_EQ(use.ColorCompensations[1].first, kept);
    EXPECT_EQ(use.Templates, (std::vector<std::string>{"Gone template"}));
    EXPECT_EQ(use.UID, experiment->GetUID());
    EXPECT_EQ(use.InstrumentId, "") << "no run";
    TProblemReportContent content;
    Reports->NeedServices();
    Reports->GatherUse(use, content);
    // The note uses the source name recorded in the loop for the first compensation. Only the
    // beginning is compared, as the missing template adds a note after it.
    EXPECT_EQ(content.Notes.rfind("Color compensation \"" + names[0] + "\" was used but not found", 0), 0u)
        << content.Notes;
    ASSERT_EQ(content.Objects.size(), 1u);
}

TEST_F(ProblemReports, InstrumentLogsAreTakenByContentAndTheFolderIsMadeAfresh) {
    const std::string logs = Files.File("Logs");
    // Of the five files two qualify. Number 3 lacks the experiment's id in its text, OTHER has
    // another instrument in its name, and number 4 has the wrong extension; the one in "old" shows
    // that subfolders are searched.
    Write(logs + "/Instr_PCR7_1.log", "run of {EXP-UID-1} started");
    Write(logs + "/old/Instr_PCR7_2.errorlog", "error in {EXP-UID-1}");
    Write(logs + "/Instr_PCR7_3.log", "another experiment");
    Write(logs + "/Instr_OTHER_1.log", "{EXP-UID-1}");
    Write(logs + "/Instr_PCR7_4.txt", "{EXP-UID-1}");
    EXPECT_EQ(TProblemReportService::FindInstrumentLogs(logs, "PCR7", "{EXP-UID-1}"),
              (std::vector<std::string>{logs + "/Instr_PCR7_1.log", logs + "/old/Instr_PCR7_2.errorlog"}));
    Reports->SetLogsFolder(logs);
    TProblemReportContent content;
    TExperimentUse use;
    use.InstrumentId = "PCR7";
    use.UID = "{EXP-UID-1}";
    Reports->GatherUse(use, content);
    EXPECT_EQ(content.Files.size(), 2u);

    // A new folder of the user's alone each time; one there already is never used.
    const std::string first = TProblemReportService::MakeCollectionFolder("ProbRpt_x");
    // The first folder still exists, so the second call has to choose another name and not reuse
    // it.
    const std::string second = TProblemReportService::MakeCollectionFolder("ProbRpt_x");
    EXPECT_EQ(first, Files.File("tmp/ProbRpt_x"));
    EXPECT_NE(first, second);
    struct stat info {};
    ASSERT_EQ(::stat(second.c_str(), &info), 0);
    // The mask keeps just the permission bits, without the file type: read, write and search for
    // the owner and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The rename keeps a file of the target's name.
    Write(Files.File("r/a.zip"), "new");
    Write(Files.File("r/a.ipr"), "old");
    // The refused rename must leave the source where it was, because the next line renames that
    // same file to a free name.
    EXPECT_FALSE(TProblemReportService::RenameKeeping(Files.File("r/a.zip"), Files.File("r/a.ipr")));
    EXPECT_TRUE(TProblemReportService::RenameKeeping(Files.File("r/a.zip"), Files.File("r/b.ipr")));
    // The proposed name: the desktop of the user's folder list, the stamp, ".ipr".
    const std::string stamp = TProblemReportService::ReportStamp(Rtl::EncodeDate(2008, 3, 5) + Rtl::EncodeTime(14, 25, 1, 0));
    EXPECT_EQ(stamp, "ProbRpt_05-Mar-2008_142501");
}

TEST_F(ProblemReports, TheFormRefusesWhatItCannotWorkWith) {
    // The notes must be a rich-text document of the model.
    Intf<Rtl::IInterface> notDocument = BaseRuntime::Schema()->CreateObject("NavToolsDoc", nullptr, "User notes");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { TfrmBaseProblemReport::AsNotesDocument(notDocument.get()); }), 1096);
    Intf<Rtl::IInterface> document = BaseRuntime::Schema()->CreateObject("RTFdocument", nullptr, "User notes");
    EXPECT_TRUE(TfrmBaseProblemReport::AsNotesDocument(document.get()));
    // The base form has no notes host.
    Rtl::TOwned<TfrmBaseProblemReport> base(Rtl::New<TfrmBaseProblemReport>());
    EXPECT_EQ(TnTest::ErrorNoOf([&] { base->Loaded(); }), 1099);
    // A pane for "RTFdocument" that is no editor.
    PaneFactory().RegisterPaneClass(UiKit::ComponentClass<TNavToolsPlainPane>(), "RTFdocument", "Notes");
    Rtl::TOwned<TfrmProblemReport> plain(Rtl::New<TfrmProblemReport>());
    EXPECT_EQ(TnTest::ErrorNoOf([&] { plain->Loaded(); }), 1097);
    PaneFactory().RegisterPaneClass(UiKit::ComponentClass<TNavToolsNotesPane>(), "RTFdocument", "Notes");
    // No application object.
    TNavToolsAppService::App = nullptr;
    Rtl::TOwned<TfrmProblemReport> alone(Rtl::New<TfrmProblemReport>());
    EXPECT_EQ(TnTest::ErrorNoOf([&] { alone->Loaded(); }), 1098);
    // The form of the package, filled and shown offscreen.
    TNavToolsAppService::App = Intf<IEMApplication>(static_cast<IEMApplication*>(App.get()));
    Rtl::TOwned<TfrmProblemReport> form(Rtl::New<TfrmProblemReport>());
    // Loaded is a separate step after construction, and the calls above show it is where a form
    // checks for its application and editor. It comes before the form is filled and shown.
    form->Loaded();
    EXPECT_EQ(form->Caption(), "Problem Report");
    Rtl::TOwned<Rtl::TStringList> items = Rtl::NewOwned<Rtl::TStringList>();
    items->Add("Plate A");
    items->Add("Events.log");
    form->SetInformation(items.get());
    EXPECT_EQ(form->lbInformation->Items(), (std::vector<std::string>{"Plate A", "Events.log"}));
    form->SetFilename("/home/user/Desktop/ProbRpt_05-Mar-2008_142501.ipr");
    form->Show();
    auto* pane = dynamic_cast<TNavToolsNotesPane*>(form->Editor());
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->Prepared, 1);
    // A relative path, so the picture lands under the directory the test is started from.
    fs::create_directories("screenshots/app");
    EXPECT_TRUE(form->Widget()->grab().save("screenshots/app/problem-report.png"));
    form->Hide();
}

} // namespace NavToolsTests
