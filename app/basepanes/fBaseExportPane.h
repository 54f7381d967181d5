#pragma once
// The export wizard of the batch exporters (the migrators of the import/export registry) and the base of its
// pages; and the base of the option frames of the database search. Each step the exporter names becomes one page,
// made by the pane factory under the step's name; the wizard goes on only while the page allows it
// (CanMoveForward). The steps every exporter shares ("SelectFolders", "Start", the status step, "Done") have pages
// here; the steps particular to an exporter come with its package.

#include "app/basepanes/fBaseModalDlg.h"
#include "app/basepanes/fBasePane.h"
#include "model/intBatchExporter.h"
#include "ui/shell/impUserQueryTools.h"

#include <functional>
#include <string>
#include <vector>

class QScrollArea;
class QWidget;

namespace UiKit {
class TListBox;
class TCheckBox;
class TEdit;
} // namespace UiKit

namespace ViewKit {
class TComboBox;
class TCUIMemo;
}

namespace BasePanes {

using ViewKit::TComboBox;
using ViewKit::TCUIMemo;

// A page of the export wizard.
class TBaseExportPane : public TBasePane {
    TN_CLASS(TBaseExportPane, TBasePane)
public:
    explicit TBaseExportPane(Rtl::TComponent* owner = nullptr);

    Rtl::Intf<BaseModel::IBatchExporter> GetExporter() const { return FExporter; }
    // ExporterChanged follows a new exporter.
    void SetExporter(BaseModel::IBatchExporter* value);

    // Virtuals, in the order of their slots.
    // The page shows the new exporter's settings.
    virtual void ExporterChanged() {}
    // Whether the wizard may go on to the next page.
    virtual bool CanMoveForward() { return true; }
    // Whether the wizard may go back to the previous page.
    virtual bool CanMoveBack() { return true; }
    // The page became the wizard's current page.
    virtual void PageEntered() {}
    // The wizard leaves the page for the next one: the page's entries go into the exporter.
    virtual void PageLeaving() {}
    // The page, as the wizard's last, closes it with OK: the default is to go on.
    virtual bool CanFinish() { return CanMoveForward(); }
    // Why the wizard cannot go on from the page (shown beside its buttons); empty by default.
    virtual std::string ForwardReason() { return {}; }

private:
    Rtl::Intf<BaseModel::IBatchExporter> FExporter;
};

// The wizard: one page per step with a page registered under its name; Back, Next (Finish on the last page) and
// Cancel. The modal result is mrOk when the user finished the last page.
class TExportWizard : public TBaseModalDlg {
    TN_CLASS(TExportWizard, TBaseModalDlg)
public:
    explicit TExportWizard(Rtl::TComponent* owner = nullptr);
    // Makes the pages for the exporter's steps (a step without a registered page is left out).
    void SetExporter(BaseModel::IBatchExporter* exporter);
    Rtl::Intf<BaseModel::IBatchExporter> GetExporter() const { return FExporter; }
    int PageCount() const { return static_cast<int>(FPages.size()); }
    TBaseExportPane* Pages(int index) const { return FPages.at(static_cast<std::size_t>(index)); }
    const std::vector<std::string>& PageSteps() const { return FSteps; }
    int PageIndex() const { return FPageIndex; }
    TBaseExportPane* CurrentPage() const;
    void ShowPage(int index);
    // Next (or Finish) as the user presses it.
    bool ClickNext() { return ClickOK(); }
    bool ClickBack();

    bool CanClickOK(std::string& reason) override;
    bool DoApplyChanges() override;

    // Runs the wizard for the migrator when it is a batch exporter (mrCancel otherwise, with nothing shown).
    static int Execute(BaseRuntime::IObjectMigrator* migrator);

    UiKit::TPanel* pnlPage = nullptr;
    UiKit::TButton* btnBack = nullptr;

private:
    void UpdateButtons();
    Rtl::Intf<BaseModel::IBatchExporter> FExporter;
    std::vector<TBaseExportPane*> FPages;
    std::vector<std::string> FSteps;
    int FPageIndex = -1;
};

// ---- The shared pages

// "SelectFolders": the folders (or objects) of the store to export, chosen in the application's node choice;
// forward once there is at least one.
class TExportSelectFoldersPane : public TBaseExportPane {
    TN_CLASS(TExportSelectFoldersPane, TBaseExportPane)
public:
    explicit TExportSelectFoldersPane(Rtl::TComponent* owner = nullptr);
    void Initialize() override;
    void ExporterChanged() override;
    bool CanMoveForward() override;
    std::string ForwardReason() override;
    void PageLeaving() override;
    // Adds a folder path (as the node choice gives it); duplicates are ignored.
    void AddFolder(const std::string& path);
    void RemoveSelectedFolder();
    std::vector<std::string> Folders();
    UiKit::TListBox* lbFolders = nullptr;
    UiKit::TCheckBox* cbScanSubFolders = nullptr;
    UiKit::TButton* btnAdd = nullptr;
    UiKit::TButton* btnRemove = nullptr;
};

// "SelectDirectory": the directory an object batch export writes its files to (other exporters go on).
class TExportSelectDirectoryPane : public TBaseExportPane {
    TN_CLASS(TExportSelectDirectoryPane, TBaseExportPane)
public:
    explicit TExportSelectDirectoryPane(Rtl::TComponent* owner = nullptr);
    void Initialize() override;
    void ExporterChanged() override;
    bool CanMoveForward() override;
    std::string ForwardReason() override;
    void PageLeaving() override;
    // The folder browser: the user's choice into the edit (false when cancelled).
    bool Browse();
    UiKit::TEdit* edOutputPath = nullptr;
    UiKit::TButton* btnBrowse = nullptr;
};

// One kind of object an object batch export can write: its class and the registry's default file exporter for
// it ("exporter name=extension").
struct TExportType {
    Rtl::Intf<BaseRuntime::IObjectClass> ObjectClass;
    std::string Exporter;
};

// "Options": the kinds of objects to export, what happens to a file name already taken, the date range and
// whether exported objects are deleted.
class TExportOptionsPane : public TBaseExportPane {
    TN_CLASS(TExportOptionsPane, TBaseExportPane)
public:
    explicit TExportOptionsPane(Rtl::TComponent* owner = nullptr);
    void Initialize() override;
    void ExporterChanged() override;
    bool CanMoveForward() override;
    std::string ForwardReason() override;
    void PageLeaving() override;
    // The kinds offered: every class of stored objects (the entries a batch export walks) with a file exporter in
    // the registry; two kinds of one description are told apart by their class names (replaceable for tests).
    std::function<std::vector<TExportType>()> FindTypes;
    // The kinds' check boxes stand in a scrolling area inside pnlTypes, however many there are.
    QScrollArea* TypesScroll() const { return FTypesScroll; }
    int TypeCount() const { return static_cast<int>(FTypes.size()); }
    UiKit::TCheckBox* TypeChecks(int index) const { return FChecks.at(static_cast<std::size_t>(index)); }
    // Unless any date is allowed, both dates are given (yyyy-mm-dd) and the first is not after the second.
    bool DatesValid();
    UiKit::TPanel* pnlTypes = nullptr;
    UiKit::TEdit* edDateFrom = nullptr;
    UiKit::TEdit* edDateTo = nullptr;
    TComboBox* cbDuplicates = nullptr;
    TComboBox* cbDateType = nullptr;
    UiKit::TCheckBox* chkAnyDate = nullptr;
    UiKit::TCheckBox* chkDeleteAfterExport = nullptr;
    UiKit::TLabel* lblDateFrom = nullptr;
    UiKit::TLabel* lblDateTo = nullptr;

private:
    void FillTypes();
    QScrollArea* FTypesScroll = nullptr;
    QWidget* FTypesHost = nullptr;
    std::vector<TExportType> FTypes;
    std::vector<UiKit::TCheckBox*> FChecks;
};

// "Start": what the export will do (the exporter's description); forward when the exporter is ready, else the
// reason shows.
class TExportStartPane : public TBaseExportPane {
    TN_CLASS(TExportStartPane, TBaseExportPane)
public:
    explicit TExportStartPane(Rtl::TComponent* owner = nullptr);
    void Initialize() override;
    void PageEntered() override;
    bool CanMoveForward() override;
    std::string ForwardReason() override;
    TCUIMemo* memDescription = nullptr;
};

// "ExportStatus" / "ObjectExportStatus": runs the export when entered, one line per item; forward once it ended.
class TExportStatusPane : public TBaseExportPane {
    TN_CLASS(TExportStatusPane, TBaseExportPane)
public:
    explicit TExportStatusPane(Rtl::TComponent* owner = nullptr);
    void Initialize() override;
    void PageEntered() override;
    bool CanMoveForward() override;
    bool CanMoveBack() override { return false; }
    bool Succeeded() const { return FSucceeded; }
    TCUIMemo* memStatus = nullptr;

private:
    bool FRan = false, FSucceeded = false;
};

// "Done": the counts of the run.
class TExportDonePane : public TBaseExportPane {
    TN_CLASS(TExportDonePane, TBaseExportPane)
public:
    explicit TExportDonePane(Rtl::TComponent* owner = nullptr);
    void Initialize() override;
    void PageEntered() override;
    bool CanMoveBack() override { return false; }
    UiKit::TLabel* lblSummary = nullptr;
};

// ---- The search's option frame

class TQueryOptionsFrame : public TBasePane, public BaseViews::IQueryOptionsPane {
    TN_CLASS(TQueryOptionsFrame, TBasePane, BaseViews::IQueryOptionsPane)
    TN_FORWARD_IINTERFACE(TBasePane)
public:
    explicit TQueryOptionsFrame(Rtl::TComponent* owner = nullptr);
    Rtl::Intf<BaseViews::IUserQueryTool> GetQueryTool() const { return FQueryTool; }
    // QueryToolChanged follows a new tool.
    void SetQueryTool(BaseViews::IUserQueryTool* value);
    // The tool changed.
    virtual void QueryToolChanged() {}
    // The restriction the frame adds to the search; none in the base.
    virtual Rtl::Intf<BaseStore::IBaseQuery> GetQuery() { return nullptr; }

private:
    Rtl::Intf<BaseViews::IUserQueryTool> FQueryTool;
};

} // namespace BasePanes
