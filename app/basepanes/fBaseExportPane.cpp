// The export wizard, its shared pages and the query options frame.

#include "app/basepanes/fBaseExportPane.h"

#include "app/basepanes/bpControls.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDPersistence.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace BasePanes {

using Rtl::Intf;

namespace {

// The separator depends on the text built so far, so leading empty lines vanish: "" and "a" give
// just "a". Empty lines after the first text are kept.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
    return text;
}

// Turns the CR LF form into line feeds for display and drops blank lines at the end, so
// "a\r\n\r\n" becomes "a".
std::string ReasonAsLines(const std::string& reason) {
    std::vector<std::string> lines = SplitReasonLines(reason);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return Lines(lines);
}

// The folder-system path of the node's folder or object ("/" between names, from below the root).
std::string FolderSystemPath(BaseViews::IEMTreeNode* node) {
    if (!node) return {};
    Intf<Rtl::IInterface> target = node->GetTargetObj();
    if (auto folder = Rtl::Supports<BaseStore::IFolder>(target)) return folder->GetPath("/");
    // An object that is not a folder gets its parent's path plus its own name: parent "A/B" and
    // name "run1" give "A/B/run1". With an empty parent path the name stands alone.
    if (Intf<BaseStore::IFolderEntry> entry = node->GetFolderEntry()) {
        Intf<BaseStore::IFolder> parent = entry->GetParentFolder();
        const std::string path = parent ? parent->GetPath("/") : std::string();
        return path.empty() ? entry->GetName() : path + "/" + entry->GetName();
    }
    return {};
}

// These objects register the page classes while the program starts. The names must equal the step
// names an exporter returns, because TExportWizard::SetExporter finds each page by them.
const BaseViews::TPaneClassRegistrar RegisterSelectFolders(UiKit::ComponentClass<TExportSelectFoldersPane>(),
                                                           "SelectFolders", "Select folders to export");
const BaseViews::TPaneClassRegistrar RegisterSelectDirectory(UiKit::ComponentClass<TExportSelectDirectoryPane>(),
                                                             "SelectDirectory", "Select the target directory");
const BaseViews::TPaneClassRegistrar RegisterOptions(UiKit::ComponentClass<TExportOptionsPane>(), "Options",
                                                     "Export options");
const BaseViews::TPaneClassRegistrar RegisterStart(UiKit::ComponentClass<TExportStartPane>(), "Start",
                                                   "Start the export");
const BaseViews::TPaneClassRegistrar RegisterStatus(UiKit::ComponentClass<TExportStatusPane>(), "ExportStatus",
                                                    "Export status");
// The same page class serves two step names, so an exporter may use either.
const BaseViews::TPaneClassRegistrar RegisterObjectStatus(UiKit::ComponentClass<TExportStatusPane>(),
                                                          "ObjectExportStatus", "Export status");
const BaseViews::TPaneClassRegistrar RegisterDone(UiKit::ComponentClass<TExportDonePane>(), "Done", "Export done");

} // namespace

// ---- TBaseExportPane

TBaseExportPane::TBaseExportPane(Rtl::TComponent* owner) : TBasePane(owner) { SetBounds(0, 0, 520, 320); }

// The exporter is stored before ExporterChanged runs, as the pages' overrides read it back through
// GetExporter. Setting the same exporter again does nothing.
void TBaseExportPane::SetExporter(BaseModel::IBatchExporter* value) {
    if (value == FExporter.get()) return;
    FExporter = value;
    ExporterChanged();
}

// ---- TExportWizard

TExportWizard::TExportWizard(Rtl::TComponent* owner) : TBaseModalDlg(owner) {
    SetClientSize(560, 400);
    pnlPage = Rtl::New<UiKit::TPanel>(this);
    pnlPage->SetName("pnlPage");
    pnlPage->SetParent(this);
    pnlPage->SetAlign(UiKit::alClient);
    btnBack = Rtl::New<UiKit::TButton>(this);
    btnBack->SetName("btnBack");
    btnBack->SetParent(pnlDlgBottom);
    btnBack->SetCaption("< Back");
    btnBack->OnClick = [this](Rtl::TObject*) { ClickBack(); };
    // The position is counted from the right edge: a bottom panel 560 wide puts the button at 288.
    auto place = [this] { btnBack->SetBounds(pnlDlgBottom->Width() - 272, 8, 84, 28); };
    // The handler already on the panel is kept and run first, so whatever it lays out still
    // follows a resize.
    UiKit::TNotifyEvent previous = pnlDlgBottom->OnResize;
    pnlDlgBottom->OnResize = [previous, place](Rtl::TObject* sender) {
        if (previous) previous(sender);
        place();
    };
    place();
    // Leaves 12 pixels between the reason text and the Back button: 560 - 284 is 276, and the
    // button starts at 288. The width is held at zero or more for a very narrow panel.
    lblReason->SetWidth(std::max(0, pnlDlgBottom->Width() - 284));
}

// The pages belong to one exporter, so the old ones are freed and the index goes back to -1 before
// new ones are made. Otherwise CurrentPage could return a freed page. A null exporter leaves the
// wizard without pages.
void TExportWizard::SetExporter(BaseModel::IBatchExporter* exporter) {
    for (TBaseExportPane* page : FPages) page->Free();
    FPages.clear();
    FSteps.clear();
    FPageIndex = -1;
    FExporter = exporter;
    if (!exporter) return;
    if (auto migrator = Rtl::Supports<BaseRuntime::IObjectMigrator>(Intf<BaseModel::IBatchExporter>(exporter)))
        SetCaption(migrator->GetDisplayName());
    for (const std::string& step : exporter->GetSteps()) {
        // A step without a registered page is left out, so the wizard can have fewer pages than
        // the exporter has steps.
        if (!BaseViews::PaneFactory().HasPaneForObjectType(step)) continue;
        BaseViews::IViPane* made = BaseViews::PaneFactory().CreatePane(this, step, "");
        // The factory can return a pane of another kind under the same name; such a pane is freed
        // at once and the step is skipped.
        auto* page = dynamic_cast<TBaseExportPane*>(made);
        if (!page) {
            if (made) made->GetPaneControl()->Free();
            continue;
        }
        page->SetParent(pnlPage);
        page->UiKit::TControl::SetAlign(UiKit::alClient);
        page->UiKit::TControl::SetVisible(false);
        // The exporter is set before Initialize, because the options page fills its list of kinds
        // there and ticks those the exporter already holds.
        page->SetExporter(exporter);
        page->Initialize();
        FPages.push_back(page);
        FSteps.push_back(step);
    }
    // Without pages the index stays -1, and CanClickOK then refuses with its own reason.
    if (!FPages.empty()) ShowPage(0);
}

TBaseExportPane* TExportWizard::CurrentPage() const {
    return FPageIndex >= 0 && FPageIndex < PageCount() ? FPages[static_cast<std::size_t>(FPageIndex)] : nullptr;
}

void TExportWizard::ShowPage(int index) {
    if (index < 0 || index >= PageCount()) return;
    // The old page is looked up through FPageIndex, so it has to be hidden before the index moves.
    // On the first call there is none.
    if (TBaseExportPane* old = CurrentPage()) old->UiKit::TControl::SetVisible(false);
    FPageIndex = index;
    TBaseExportPane* page = CurrentPage();
    page->UiKit::TControl::SetVisible(true);
    // PageEntered comes before the buttons are updated, because it can change what the page
    // allows: the status page runs the whole export in it and lets the user go on only afterwards.
    page->PageEntered();
    UpdateButtons();
}

void TExportWizard::UpdateButtons() {
    TBaseExportPane* page = CurrentPage();
    // With five pages, index 4 is the last and the button reads "Finish"; at 0 to 3 it reads "Next
    // >".
    const bool last = FPageIndex == PageCount() - 1;
    btnOK->SetCaption(last ? "Finish" : "Next >");
    btnBack->SetEnabled(page && FPageIndex > 0 && page->CanMoveBack());
    UpdateOKState();
}

bool TExportWizard::CanClickOK(std::string& reason) {
    reason.clear();
    TBaseExportPane* page = CurrentPage();
    if (!page) {
        reason = "There is nothing to export with.";
        return false;
    }
    const bool last = FPageIndex == PageCount() - 1;
    // The last page is asked whether it can finish, the others whether the user can move on. The
    // page's reason is fetched only on refusal.
    const bool can = last ? page->CanFinish() : page->CanMoveForward();
    if (!can) reason = page->ForwardReason();
    return can;
}

// The same button serves "Next >" and "Finish", so the result is true on the last page alone; a
// step forward returns false.
bool TExportWizard::DoApplyChanges() {
    TBaseExportPane* page = CurrentPage();
    if (!page) return false;
    // The page writes its settings to the exporter before the next one is entered, as the start
    // page describes the export from them.
    page->PageLeaving();
    if (FPageIndex < PageCount() - 1) {
        ShowPage(FPageIndex + 1);
        return false;
    }
    return true;
}

// Going back does not call PageLeaving. The pages live as long as the exporter is set, so their
// controls keep what was entered.
bool TExportWizard::ClickBack() {
    TBaseExportPane* page = CurrentPage();
    if (!page || FPageIndex == 0 || !page->CanMoveBack()) return false;
    ShowPage(FPageIndex - 1);
    return true;
}

// A migrator that is not a batch exporter gives mrCancel without a window being shown.
int TExportWizard::Execute(BaseRuntime::IObjectMigrator* migrator) {
    auto exporter = Rtl::Supports<BaseModel::IBatchExporter>(Intf<BaseRuntime::IObjectMigrator>(migrator));
    if (!exporter) return mrCancel;
    // The owner handle frees the wizard, and its pages with it, when the method returns or an
    // exception passes through.
    Rtl::TOwned<TExportWizard> wizard = Rtl::NewOwned<TExportWizard>(nullptr);
    wizard->SetExporter(exporter.get());
    const int result = wizard->ShowModal();
    return result;
}

// ---- TExportSelectFoldersPane

TExportSelectFoldersPane::TExportSelectFoldersPane(Rtl::TComponent* owner) : TBaseExportPane(owner) {
    auto* label = Rtl::New<UiKit::TLabel>(this);
    label->SetParent(pnlBody);
    label->SetBounds(12, 12, 400, 16);
    label->SetCaption("Select the folders or objects to export:");
    lbFolders = Rtl::New<UiKit::TListBox>(this);
    lbFolders->SetName("lbFolders");
    lbFolders->SetParent(pnlBody);
    lbFolders->SetBounds(12, 36, 380, 200);
    btnAdd = Rtl::New<UiKit::TButton>(this);
    btnAdd->SetName("btnAdd");
    btnAdd->SetParent(pnlBody);
    btnAdd->SetBounds(404, 36, 96, 28);
    btnAdd->SetCaption("Add...");
    // Nothing happens without an application or a selected node; a node that has no path gives an
    // empty text, which AddFolder ignores.
    btnAdd->OnClick = [this](Rtl::TObject*) {
        Intf<BaseViews::IEMApplication> app = GetExpApp();
        if (!app) return;
        if (Intf<BaseViews::IEMTreeNode> node = app->SelectNode({}, "Select Folder to Export", ""))
            AddFolder(FolderSystemPath(node.get()));
    };
    btnRemove = Rtl::New<UiKit::TButton>(this);
    btnRemove->SetName("btnRemove");
    btnRemove->SetParent(pnlBody);
    btnRemove->SetBounds(404, 70, 96, 28);
    btnRemove->SetCaption("Remove");
    btnRemove->OnClick = [this](Rtl::TObject*) { RemoveSelectedFolder(); };
    cbScanSubFolders = Rtl::New<UiKit::TCheckBox>(this);
    cbScanSubFolders->SetName("cbScanSubFolders");
    cbScanSubFolders->SetParent(pnlBody);
    cbScanSubFolders->SetBounds(12, 244, 300, 20);
    cbScanSubFolders->SetCaption("Include sub-folders");
}

void TExportSelectFoldersPane::Initialize() {
    TBaseExportPane::Initialize();
    SetTitle("Select Folders");
}

// Shows the exporter's own settings; without an exporter the list is emptied and the box unticked.
void TExportSelectFoldersPane::ExporterChanged() {
    Intf<BaseModel::IBatchExporter> exporter = GetExporter();
    lbFolders->SetItems(exporter ? exporter->GetSourceFolders() : std::vector<std::string>{});
    cbScanSubFolders->SetChecked(exporter && exporter->GetScanSubFolders());
}

std::vector<std::string> TExportSelectFoldersPane::Folders() { return lbFolders->Items(); }

void TExportSelectFoldersPane::AddFolder(const std::string& path) {
    std::vector<std::string> items = lbFolders->Items();
    // Paths are compared as exact text, so the same path is not listed twice, though a folder
    // inside a listed one is accepted.
    if (path.empty() || std::find(items.begin(), items.end(), path) != items.end()) return;
    items.push_back(path);
    lbFolders->SetItems(items);
    // The exporter is updated with each change rather than only when the user moves on.
    PageLeaving();
}

void TExportSelectFoldersPane::RemoveSelectedFolder() {
    std::vector<std::string> items = lbFolders->Items();
    const int i = lbFolders->ItemIndex();
    // An index of -1 means that nothing is selected.
    if (i < 0 || i >= static_cast<int>(items.size())) return;
    items.erase(items.begin() + i);
    lbFolders->SetItems(items);
    PageLeaving();
}

bool TExportSelectFoldersPane::CanMoveForward() { return lbFolders->Items().size() > 0; }

std::string TExportSelectFoldersPane::ForwardReason() { return "Select at least one folder or object to export."; }

void TExportSelectFoldersPane::PageLeaving() {
    Intf<BaseModel::IBatchExporter> exporter = GetExporter();
    if (!exporter) return;
    // The getter hands out the exporter's list itself, so the assignment replaces its contents.
    exporter->GetSourceFolders() = lbFolders->Items();
    exporter->SetScanSubFolders(cbScanSubFolders->Checked());
}

// ---- TExportSelectDirectoryPane

TExportSelectDirectoryPane::TExportSelectDirectoryPane(Rtl::TComponent* owner) : TBaseExportPane(owner) {
    auto* label = Rtl::New<UiKit::TLabel>(this);
    label->SetParent(pnlBody);
    label->SetBounds(12, 12, 420, 16);
    label->SetCaption("Select the directory to put the exported objects in:");
    edOutputPath = Rtl::New<UiKit::TEdit>(this);
    edOutputPath->SetName("edOutputPath");
    edOutputPath->SetParent(pnlBody);
    edOutputPath->SetBounds(12, 36, 400, 24);
    // Finishing the edit stores the path at once; leaving the page stores it again, which does no
    // harm.
    edOutputPath->OnEditingDone = [this](Rtl::TObject*) { PageLeaving(); };
    btnBrowse = Rtl::New<UiKit::TButton>(this);
    btnBrowse->SetName("btnBrowse");
    btnBrowse->SetParent(pnlBody);
    btnBrowse->SetBounds(420, 34, 80, 28);
    btnBrowse->SetCaption("Browse...");
    btnBrowse->OnClick = [this](Rtl::TObject*) { Browse(); };
}

void TExportSelectDirectoryPane::Initialize() {
    TBaseExportPane::Initialize();
    SetTitle("Target Directory");
}

void TExportSelectDirectoryPane::ExporterChanged() {
    auto exporter = Rtl::Supports<BaseModel::IObjectBatchExporter>(GetExporter());
    edOutputPath->SetText(exporter ? exporter->GetOutputPath() : std::string());
}

bool TExportSelectDirectoryPane::Browse() {
    // The variable goes in as the current path and comes back as the chosen one. On false neither
    // the field nor the exporter changes.
    std::string folder = edOutputPath->Text();
    if (!BaseRuntime::QblForms::SelectFolder("Select the target directory", "", folder)) return false;
    edOutputPath->SetText(folder);
    PageLeaving();
    return true;
}

bool TExportSelectDirectoryPane::CanMoveForward() {
    // An exporter that is not an IObjectBatchExporter takes no path from this page, so an empty
    // field does not hold it up.
    return !Rtl::Supports<BaseModel::IObjectBatchExporter>(GetExporter()) || !edOutputPath->Text().empty();
}

std::string TExportSelectDirectoryPane::ForwardReason() {
    return "Select the directory to put the exported objects in.";
}

void TExportSelectDirectoryPane::PageLeaving() {
    if (auto exporter = Rtl::Supports<BaseModel::IObjectBatchExporter>(GetExporter()))
        exporter->SetOutputPath(edOutputPath->Text());
}

// ---- TExportOptionsPane

namespace {
// Every class of the schema for which the registry holds a file exporter, with the default one.
std::vector<TExportType> ExportableTypes() {
    // A missing registry or schema gives an empty result, which the page reports as no kind being
    // exportable.
    std::vector<TExportType> types;
    Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
    Intf<BaseRuntime::IServiceManager> manager = nelko ? nelko->GetServiceManager() : nullptr;
    auto registry = manager ? Rtl::Supports<BaseRuntime::IImpExpRegistry>(manager->GetService(BaseRuntime::IImpExpRegistry::IID))
                            : nullptr;
    if (!registry) return types;
    Intf<BaseRuntime::ISchema> schema;
    try {
        schema = BaseRuntime::Schema();
    } catch (const Rtl::Exception&) {
        return types; // no schema service: nothing is known to export
    }
    if (!schema) return types;
    for (std::int32_t i = 0; i < schema->GetClassCount(); ++i) {
        Intf<BaseRuntime::IObjectClass> cls = schema->GetObjectClasses(i);
        // Only stored objects stand in the folders the export walks; the parts of other objects (an analysis
        // type and its list, a macro's commands, a policy's entries) never do.
        if (!cls || !cls->GetNativeClass() || !cls->GetNativeClass()->Supports(BaseStore::IEMPersistent::IID)) continue;
        Rtl::TOwned<Rtl::TStringList> lines = Rtl::NewOwned<Rtl::TStringList>();
        std::int32_t defaultIndex = -1;
        registry->GetFileExporters(cls->GetNativeClass(), lines.get(), defaultIndex);
        if (lines->Count() == 0) continue;
        types.push_back({cls, lines->Strings(defaultIndex >= 0 && defaultIndex < lines->Count() ? defaultIndex : 0)});
    }
    return types;
}

// The caption of each kind: its description, with its class name after it where another kind shares the
// description (a person could not tell the two apart).
std::vector<std::string> TypeCaptions(const std::vector<TExportType>& types) {
    std::vector<std::string> captions;
    for (const TExportType& t : types) captions.push_back(t.ObjectClass->GetDescription());
    // Duplicates are counted in the untouched captions while the copy is changed. Of two kinds
    // described as "Run" both get their class name; counting in the changed list would leave the
    // second one bare.
    std::vector<std::string> result = captions;
    for (std::size_t i = 0; i < captions.size(); ++i)
        if (std::count(captions.begin(), captions.end(), captions[i]) > 1)
            result[i] = captions[i] + " (" + types[i].ObjectClass->GetName() + ")";
    return result;
}

constexpr double AnyDateTo = 2958465; // 9999-12-31

// The day of a date text "yyyy-mm-dd" as days since 1899-12-30; false when it is not one.
bool DayOf(const std::string& text, double& day) {
    int y = 0, m = 0, d = 0;
    // The extra character catches trailing text: "2024-02-03" fills three values and passes,
    // "2024-02-03x" fills four and is refused.
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
    // The month is checked before it is used as an index into the table of month lengths.
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    // By this rule 2000 and 2024 are leap years, while 1900 is not.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d > lengths[m - 1]) return false;
    // Days from the civil date (proleptic Gregorian), then moved to the 1899-12-30 epoch.
    const int yy = y - (m <= 2 ? 1 : 0);
    // Years are counted from March, so that the leap day falls at the end of a year. As the year
    // is at least 1899 here, plain integer division is enough.
    const int era = yy / 400;
    const int yoe = yy - era * 400;
    // March becomes month 0 and February month 11: 1 March gives day 0, and 29 February gives 337
    // + 28 = 365.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 2000-03-01 the era is 5 and the rest 0: 5 * 146097 - 719468 = 11017 days since
    // 1970-01-01. Adding 25569, the days from 1899-12-30 to 1970-01-01, gives 36586.
    const long days1970 = static_cast<long>(era) * 146097 + doe - 719468;
    day = static_cast<double>(days1970 + 25569);
    return true;
}
} // namespace

TExportOptionsPane::TExportOptionsPane(Rtl::TComponent* owner) : TBaseExportPane(owner) {
    auto label = [this](const std::string& text, int left, int top, int width = 220) {
        auto* l = Rtl::New<UiKit::TLabel>(this);
        l->SetParent(pnlBody);
        l->SetBounds(left, top, width, 16);
        l->SetCaption(text);
        return l;
    };
    label("Export objects of these kinds:", 12, 8, 240);
    pnlTypes = Rtl::New<UiKit::TPanel>(this);
    pnlTypes->SetName("pnlTypes");
    pnlTypes->SetParent(pnlBody);
    pnlTypes->SetBounds(12, 28, 240, 200);
    // The area and its content belong to the panel's widget and go with it.
    FTypesScroll = new QScrollArea(pnlTypes->Widget());
    FTypesScroll->setGeometry(0, 0, 240, 200);
    FTypesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FTypesScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FTypesScroll->setWidgetResizable(true);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    FTypesHost = new QWidget;
    auto* layout = new QVBoxLayout(FTypesHost);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // The stretch takes up the free height, so the boxes inserted before it stay together at the
    // top.
    layout->addStretch(1);
    FTypesScroll->setWidget(FTypesHost);
    label("A file name already taken:", 268, 8);
    cbDuplicates = Rtl::New<TComboBox>(this);
    cbDuplicates->SetName("cbDuplicates");
    cbDuplicates->SetParent(pnlBody);
    cbDuplicates->SetBounds(268, 28, 220, 24);
    // The position in this list is the numeric value of the duplicate flag, as ExporterChanged and
    // PageLeaving cast between the two. Changing the order changes the meaning.
    for (const char* d : {"Fail", "Replace", "Rename", "Ignore"}) cbDuplicates->AddItem(d);
    cbDuplicates->SetItemIndex(0);
    label("Dates:", 268, 64);
    cbDateType = Rtl::New<TComboBox>(this);
    cbDateType->SetName("cbDateType");
    cbDateType->SetParent(pnlBody);
    cbDateType->SetBounds(268, 84, 220, 24);
    // Here the enum value travels with the item, so these entries can be reordered freely.
    cbDateType->AddItem("Last modified", BaseStore::dtModified);
    cbDateType->AddItem("Created", BaseStore::dtCreation);
    cbDateType->SetItemIndex(0);
    chkAnyDate = Rtl::New<UiKit::TCheckBox>(this);
    chkAnyDate->SetName("chkAnyDate");
    chkAnyDate->SetParent(pnlBody);
    chkAnyDate->SetBounds(268, 114, 220, 20);
    chkAnyDate->SetCaption("Any date");
    chkAnyDate->SetChecked(true);
    // Each date with its label on a line of its own, so that neither label runs into the other.
    lblDateFrom = label("From (yyyy-mm-dd)", 268, 140);
    edDateFrom = Rtl::New<UiKit::TEdit>(this);
    edDateFrom->SetName("edDateFrom");
    edDateFrom->SetParent(pnlBody);
    edDateFrom->SetBounds(268, 158, 220, 24);
    lblDateTo = label("To (yyyy-mm-dd)", 268, 188);
    edDateTo = Rtl::New<UiKit::TEdit>(this);
    edDateTo->SetName("edDateTo");
    edDateTo->SetParent(pnlBody);
    edDateTo->SetBounds(268, 206, 220, 24);
    chkDeleteAfterExport = Rtl::New<UiKit::TCheckBox>(this);
    chkDeleteAfterExport->SetName("chkDeleteAfterExport");
    chkDeleteAfterExport->SetParent(pnlBody);
    chkDeleteAfterExport->SetBounds(268, 240, 240, 20);
    chkDeleteAfterExport->SetCaption("Delete exported objects");
    // FillTypes calls this each time it runs, so another source of kinds can be put in its place;
    // an empty function gives no kinds.
    FindTypes = [] { return ExportableTypes(); };
}

void TExportOptionsPane::Initialize() {
    TBaseExportPane::Initialize();
    SetTitle("Options");
    FillTypes();
}

void TExportOptionsPane::FillTypes() {
    // FTypes, FChecks and the captions share one index, so boxes and kinds are replaced together.
    for (UiKit::TCheckBox* c : FChecks) c->Free();
    FChecks.clear();
    FTypes = FindTypes ? FindTypes() : std::vector<TExportType>{};
    auto exporter = Rtl::Supports<BaseModel::IObjectBatchExporter>(GetExporter());
    Intf<BaseRuntime::IObjectClassList> chosen = exporter ? exporter->GetObjectTypes() : nullptr;
    const std::vector<std::string> captions = TypeCaptions(FTypes);
    auto* layout = static_cast<QVBoxLayout*>(FTypesHost->layout());
    for (std::size_t i = 0; i < FTypes.size(); ++i) {
        auto* check = Rtl::New<UiKit::TCheckBox>(this);
        check->SetParent(pnlTypes);
        // Shown in the scrolling area's content, one under the other (before the closing stretch).
        layout->insertWidget(static_cast<int>(i), check->Widget());
        // Inserting the box into the layout moves it to another Qt parent, which hides it until it
        // is shown again.
        check->Widget()->show();
        check->SetCaption(captions[i]);
        // The ticks come from the exporter, matched by class name, so ticks not yet written by
        // PageLeaving are lost on a refill.
        check->SetChecked(chosen && chosen->FindObjectClass(FTypes[i].ObjectClass->GetName()));
        FChecks.push_back(check);
    }
}

void TExportOptionsPane::ExporterChanged() {
    auto exporter = Rtl::Supports<BaseModel::IObjectBatchExporter>(GetExporter());
    // For an exporter of another kind the controls keep the defaults set in the constructor.
    if (!exporter) return;
    cbDuplicates->SetItemIndex(static_cast<int>(exporter->GetDuplicates()));
    cbDateType->SetItemIndex(cbDateType->IndexOfObject(exporter->GetDateType()));
    chkDeleteAfterExport->SetChecked(exporter->GetDeleteAfterExport());
    // Before initialisation the refill is left to Initialize, which avoids building the boxes
    // twice.
    if (Initialized()) FillTypes();
}

bool TExportOptionsPane::DatesValid() {
    if (chkAnyDate->Checked()) return true;
    double from = 0, to = 0;
    // Both dates must be given; the same day in both fields is a valid range of one day.
    return DayOf(edDateFrom->Text(), from) && DayOf(edDateTo->Text(), to) && from <= to;
}

bool TExportOptionsPane::CanMoveForward() {
    // The options apply only to an IObjectBatchExporter, so another exporter passes without a
    // choice.
    if (!Rtl::Supports<BaseModel::IObjectBatchExporter>(GetExporter())) return true;
    if (!DatesValid()) return false;
    for (UiKit::TCheckBox* c : FChecks)
        if (c->Checked()) return true;
    return false;
}

std::string TExportOptionsPane::ForwardReason() {
    // The tests follow the order of CanMoveForward, so the reason names the condition that stopped
    // it first.
    if (!DatesValid()) return "Give both dates as yyyy-mm-dd, the first not after the second.";
    return FTypes.empty() ? "No kind of object can be exported: no file exporter is registered."
                          : "Select at least one kind of object to export.";
}

void TExportOptionsPane::PageLeaving() {
    auto exporter = Rtl::Supports<BaseModel::IObjectBatchExporter>(GetExporter());
    if (!exporter) return;
    Intf<BaseRuntime::IObjectClassList> list = BaseStore::uZDSystem::CreateObjectClassList();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < FTypes.size(); ++i)
        if (FChecks[i]->Checked()) {
            // Class and exporter line are added together, so entry n of one list belongs to entry
            // n of the other.
            list->Add(FTypes[i].ObjectClass.get());
            lines.push_back(FTypes[i].Exporter);
        }
    exporter->SetObjectTypes(list.get());
    exporter->GetSelectedExportTypes() = lines;
    // No selection gives -1, which is raised to 0, the entry "Fail".
    exporter->SetDuplicates(static_cast<BaseModel::TDuplicateFlag>(std::max(0, cbDuplicates->ItemIndex())));
    const int dateType = cbDateType->ItemIndex();
    exporter->SetDateType(static_cast<BaseStore::TDateType>(dateType < 0 ? 0 : cbDateType->Objects(dateType)));
    // The full range from day 0 to AnyDateTo stands for any date. It also remains if the fields do
    // not hold a valid pair, so a half-read range is not passed on.
    double from = 0, to = AnyDateTo;
    if (!chkAnyDate->Checked() && DatesValid()) {
        DayOf(edDateFrom->Text(), from);
        DayOf(edDateTo->Text(), to);
    }
    exporter->SetDateFrom(from);
    exporter->SetDateTo(to);
    exporter->SetDeleteAfterExport(chkDeleteAfterExport->Checked());
}

// ---- TExportStartPane

TExportStartPane::TExportStartPane(Rtl::TComponent* owner) : TBaseExportPane(owner) {
    memDescription = Rtl::New<TCUIMemo>(this);
    memDescription->SetName("memDescription");
    memDescription->SetParent(pnlBody);
    memDescription->SetAlign(UiKit::alClient);
    memDescription->SetReadOnly(true);
}

void TExportStartPane::Initialize() {
    TBaseExportPane::Initialize();
    SetTitle("Start");
}

void TExportStartPane::PageEntered() {
    Intf<BaseModel::IBatchExporter> exporter = GetExporter();
    if (!exporter) return;
    std::string reason;
    // Asked anew on each entry, because the user may have gone back and changed the settings. A
    // refusal shows its reasons in place of the description.
    if (!exporter->ReadyToExport(reason)) {
        memDescription->SetText(ReasonAsLines(reason));
        return;
    }
    std::vector<std::string> lines;
    exporter->GetExportDescription(lines);
    memDescription->SetText(Lines(lines));
}

std::string TExportStartPane::ForwardReason() {
    Intf<BaseModel::IBatchExporter> exporter = GetExporter();
    std::string reason;
    if (exporter) exporter->ReadyToExport(reason);
    std::string trimmed;
    // Splitting and adding again removes blank lines, since AddReasonLine skips them: "a\r\n\r\nb"
    // becomes "a\r\nb".
    for (const std::string& line : SplitReasonLines(reason)) AddReasonLine(trimmed, line);
    return trimmed;
}

bool TExportStartPane::CanMoveForward() {
    Intf<BaseModel::IBatchExporter> exporter = GetExporter();
    std::string reason;
    return exporter && exporter->ReadyToExport(reason);
}

// ---- TExportStatusPane

TExportStatusPane::TExportStatusPane(Rtl::TComponent* owner) : TBaseExportPane(owner) {
    memStatus = Rtl::New<TCUIMemo>(this);
    memStatus->SetName("memStatus");
    memStatus->SetParent(pnlBody);
    memStatus->SetAlign(UiKit::alClient);
    memStatus->SetReadOnly(true);
}

void TExportStatusPane::Initialize() {
    TBaseExportPane::Initialize();
    SetTitle("Export Status");
}

// Entering the page runs the export, and the call returns when it has ended. FRan is set before
// the start, so coming back to the page shows the old result instead of exporting a second time.
void TExportStatusPane::PageEntered() {
    Intf<BaseModel::IBatchExporter> exporter = GetExporter();
    if (!exporter || FRan) return;
    FRan = true;
    std::vector<std::string> lines;
    BaseModel::TBatchProgressMethod previous = exporter->GetOnProgress();
    // The handler refers to local variables of this method, so it must not stay with the exporter
    // after the return. Each call adds a line and passes the event on to the earlier handler.
    exporter->SetOnProgress([&](const std::string& fileName, bool succeeded, const std::string& reason) {
        lines.push_back((succeeded ? "Exported: " : "Failed: ") + fileName +
                        (reason.empty() ? std::string() : " (" + ReasonAsLines(reason) + ")"));
        memStatus->SetText(Lines(lines));
        if (previous) previous(fileName, succeeded, reason);
    });
    try {
        UiKit::TBusyCursor busy;
        FSucceeded = exporter->Execute();
    } catch (const std::exception& e) {
        // The failure becomes the last line after those already reported, and control still
        // reaches the step that puts the earlier handler back.
        lines.push_back(std::string("The export stopped: ") + e.what());
        FSucceeded = false;
    }
    exporter->SetOnProgress(previous);
    // There are no lines if the exporter reported no object and raised no exception; the result
    // then decides which text fits.
    if (lines.empty()) lines.push_back(FSucceeded ? "Nothing was found to export." : "Nothing was exported.");
    memStatus->SetText(Lines(lines));
}

// A failed export also lets the user go on, so that the last page can show the counts.
bool TExportStatusPane::CanMoveForward() { return FRan; }

// ---- TExportDonePane

TExportDonePane::TExportDonePane(Rtl::TComponent* owner) : TBaseExportPane(owner) {
    lblSummary = Rtl::New<UiKit::TLabel>(this);
    lblSummary->SetName("lblSummary");
    lblSummary->SetParent(pnlBody);
    lblSummary->SetBounds(12, 12, 480, 80);
    // The cast relies on the kit's label being a QLabel underneath.
    static_cast<QLabel*>(lblSummary->Widget())->setWordWrap(true);
}

void TExportDonePane::Initialize() {
    TBaseExportPane::Initialize();
    SetTitle("Done");
}

// The counts are read on entry, not when the page is made, because the export runs after all pages
// exist.
void TExportDonePane::PageEntered() {
    Intf<BaseModel::IBatchExporter> exporter = GetExporter();
    if (!exporter) return;
    lblSummary->SetCaption("Folders searched: " + std::to_string(exporter->GetFilesDirSearched()) +
                           "\nObjects found: " + std::to_string(exporter->GetFilesTotal()) +
                           "\nExported: " + std::to_string(exporter->GetFilesExported()) +
                           "\nFailed: " + std::to_string(exporter->GetFilesFailed()));
}

// ---- TQueryOptionsFrame

TQueryOptionsFrame::TQueryOptionsFrame(Rtl::TComponent* owner) : TBasePane(owner) {
    SetBounds(0, 0, 320, 80);
    pnlTitle->SetVisible(false);
}

// Follows the rule of SetExporter: the same tool is ignored, and a new one is stored before
// QueryToolChanged runs.
void TQueryOptionsFrame::SetQueryTool(BaseViews::IUserQueryTool* value) {
    if (value == FQueryTool.get()) return;
    FQueryTool = value;
    QueryToolChanged();
}

} // namespace BasePanes
