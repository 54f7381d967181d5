// The export wizard, its shared pages and the query options frame.

#include "app/basepanes/fBaseExportPane.h"

#include "app/basepanes/bpControls.h"
#include "persistence/intZDDatabase.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"

#include <QLabel>

#include <algorithm>

namespace BasePanes {

using Rtl::Intf;

namespace {

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
    return text;
}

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
    if (Intf<BaseStore::IFolderEntry> entry = node->GetFolderEntry()) {
        Intf<BaseStore::IFolder> parent = entry->GetParentFolder();
        const std::string path = parent ? parent->GetPath("/") : std::string();
        return path.empty() ? entry->GetName() : path + "/" + entry->GetName();
    }
    return {};
}

const BaseViews::TPaneClassRegistrar RegisterSelectFolders(UiKit::ComponentClass<TExportSelectFoldersPane>(),
                                                           "SelectFolders", "Select folders to export");
const BaseViews::TPaneClassRegistrar RegisterStart(UiKit::ComponentClass<TExportStartPane>(), "Start",
                                                   "Start the export");
const BaseViews::TPaneClassRegistrar RegisterStatus(UiKit::ComponentClass<TExportStatusPane>(), "ExportStatus",
                                                    "Export status");
const BaseViews::TPaneClassRegistrar RegisterObjectStatus(UiKit::ComponentClass<TExportStatusPane>(),
                                                          "ObjectExportStatus", "Export status");
const BaseViews::TPaneClassRegistrar RegisterDone(UiKit::ComponentClass<TExportDonePane>(), "Done", "Export done");

} // namespace

// ---- TBaseExportPane

TBaseExportPane::TBaseExportPane(Rtl::TComponent* owner) : TBasePane(owner) { SetBounds(0, 0, 520, 320); }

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
    auto place = [this] { btnBack->SetBounds(pnlDlgBottom->Width() - 272, 8, 84, 28); };
    UiKit::TNotifyEvent previous = pnlDlgBottom->OnResize;
    pnlDlgBottom->OnResize = [previous, place](Rtl::TObject* sender) {
        if (previous) previous(sender);
        place();
    };
    place();
    lblReason->SetWidth(std::max(0, pnlDlgBottom->Width() - 284));
}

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
        if (!BaseViews::PaneFactory().HasPaneForObjectType(step)) continue;
        BaseViews::IViPane* made = BaseViews::PaneFactory().CreatePane(this, step, "");
        auto* page = dynamic_cast<TBaseExportPane*>(made);
        if (!page) {
            if (made) made->GetPaneControl()->Free();
            continue;
        }
        page->SetParent(pnlPage);
        page->UiKit::TControl::SetAlign(UiKit::alClient);
        page->UiKit::TControl::SetVisible(false);
        page->SetExporter(exporter);
        page->Initialize();
        FPages.push_back(page);
        FSteps.push_back(step);
    }
    if (!FPages.empty()) ShowPage(0);
}

TBaseExportPane* TExportWizard::CurrentPage() const {
    return FPageIndex >= 0 && FPageIndex < PageCount() ? FPages[static_cast<std::size_t>(FPageIndex)] : nullptr;
}

void TExportWizard::ShowPage(int index) {
    if (index < 0 || index >= PageCount()) return;
    if (TBaseExportPane* old = CurrentPage()) old->UiKit::TControl::SetVisible(false);
    FPageIndex = index;
    TBaseExportPane* page = CurrentPage();
    page->UiKit::TControl::SetVisible(true);
    page->PageEntered();
    UpdateButtons();
}

void TExportWizard::UpdateButtons() {
    TBaseExportPane* page = CurrentPage();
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
    return last ? page->CanFinish() : page->CanMoveForward();
}

bool TExportWizard::DoApplyChanges() {
    TBaseExportPane* page = CurrentPage();
    if (!page) return false;
    page->PageLeaving();
    if (FPageIndex < PageCount() - 1) {
        ShowPage(FPageIndex + 1);
        return false;
    }
    return true;
}

bool TExportWizard::ClickBack() {
    TBaseExportPane* page = CurrentPage();
    if (!page || FPageIndex == 0 || !page->CanMoveBack()) return false;
    ShowPage(FPageIndex - 1);
    return true;
}

int TExportWizard::Execute(BaseRuntime::IObjectMigrator* migrator) {
    auto exporter = Rtl::Supports<BaseModel::IBatchExporter>(Intf<BaseRuntime::IObjectMigrator>(migrator));
    if (!exporter) return mrCancel;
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

void TExportSelectFoldersPane::ExporterChanged() {
    Intf<BaseModel::IBatchExporter> exporter = GetExporter();
    lbFolders->SetItems(exporter ? exporter->GetSourceFolders() : std::vector<std::string>{});
    cbScanSubFolders->SetChecked(exporter && exporter->GetScanSubFolders());
}

std::vector<std::string> TExportSelectFoldersPane::Folders() { return lbFolders->Items(); }

void TExportSelectFoldersPane::AddFolder(const std::string& path) {
    std::vector<std::string> items = lbFolders->Items();
    if (path.empty() || std::find(items.begin(), items.end(), path) != items.end()) return;
    items.push_back(path);
    lbFolders->SetItems(items);
    PageLeaving();
}

void TExportSelectFoldersPane::RemoveSelectedFolder() {
    std::vector<std::string> items = lbFolders->Items();
    const int i = lbFolders->ItemIndex();
    if (i < 0 || i >= static_cast<int>(items.size())) return;
    items.erase(items.begin() + i);
    lbFolders->SetItems(items);
    PageLeaving();
}

bool TExportSelectFoldersPane::CanMoveForward() { return lbFolders->Items().size() > 0; }

void TExportSelectFoldersPane::PageLeaving() {
    Intf<BaseModel::IBatchExporter> exporter = GetExporter();
    if (!exporter) return;
    exporter->GetSourceFolders() = lbFolders->Items();
    exporter->SetScanSubFolders(cbScanSubFolders->Checked());
}

// ---- TExportStartPane

TExportStartPane::TExportStartPane(Rtl::TComponent* owner) : TBaseExportPane(owner) {
    memDescription = Rtl::New<TMemo>(this);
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
    if (!exporter->ReadyToExport(reason)) {
        memDescription->SetText(ReasonAsLines(reason));
        return;
    }
    std::vector<std::string> lines;
    exporter->GetExportDescription(lines);
    memDescription->SetText(Lines(lines));
}

bool TExportStartPane::CanMoveForward() {
    Intf<BaseModel::IBatchExporter> exporter = GetExporter();
    std::string reason;
    return exporter && exporter->ReadyToExport(reason);
}

// ---- TExportStatusPane

TExportStatusPane::TExportStatusPane(Rtl::TComponent* owner) : TBaseExportPane(owner) {
    memStatus = Rtl::New<TMemo>(this);
    memStatus->SetName("memStatus");
    memStatus->SetParent(pnlBody);
    memStatus->SetAlign(UiKit::alClient);
    memStatus->SetReadOnly(true);
}

void TExportStatusPane::Initialize() {
    TBaseExportPane::Initialize();
    SetTitle("Export Status");
}

void TExportStatusPane::PageEntered() {
    Intf<BaseModel::IBatchExporter> exporter = GetExporter();
    if (!exporter || FRan) return;
    FRan = true;
    std::vector<std::string> lines;
    BaseModel::TBatchProgressMethod previous = exporter->GetOnProgress();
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
        lines.push_back(std::string("The export stopped: ") + e.what());
        FSucceeded = false;
    }
    exporter->SetOnProgress(previous);
    if (lines.empty()) lines.push_back(FSucceeded ? "Nothing was found to export." : "Nothing was exported.");
    memStatus->SetText(Lines(lines));
}

bool TExportStatusPane::CanMoveForward() { return FRan; }

// ---- TExportDonePane

TExportDonePane::TExportDonePane(Rtl::TComponent* owner) : TBaseExportPane(owner) {
    lblSummary = Rtl::New<UiKit::TLabel>(this);
    lblSummary->SetName("lblSummary");
    lblSummary->SetParent(pnlBody);
    lblSummary->SetBounds(12, 12, 480, 80);
    static_cast<QLabel*>(lblSummary->Widget())->setWordWrap(true);
}

void TExportDonePane::Initialize() {
    TBaseExportPane::Initialize();
    SetTitle("Done");
}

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

void TQueryOptionsFrame::SetQueryTool(BaseViews::IUserQueryTool* value) {
    if (value == FQueryTool.get()) return;
    FQueryTool = value;
    QueryToolChanged();
}

} // namespace BasePanes
