// The export wizard with its shared pages over an exporter of the test's own, the query options frame, and the
// selector filter frame's entries, values, message and deferred update.

#include "app/basepanes/bpControls.h"
#include "app/basepanes/fBaseExportPane.h"
#include "app/basepanes/fCUISampleSelectorFilter.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace BasePanesPagesTests {

using namespace BasePanes;
using Rtl::Intf;

// Writes into the same folder as the model tests' pictures when both run in one directory, so the
// names must differ between the two files. An existing picture of that name is replaced.
void Shoot(QWidget* widget, const std::string& name) {
    const std::filesystem::path shots = std::filesystem::current_path() / "screenshots" / "basepanes";
    std::filesystem::create_directories(shots);
    widget->grab().save(QString::fromStdString((shots / (name + ".png")).string()));
}

// An exporter that records what the wizard hands it and "exports" its folders' names.
class TRecordingExporter : public Rtl::TInterfacedObject, public BaseModel::IBatchExporter, public BaseRuntime::IObjectMigrator {
    TN_CLASS(TRecordingExporter, Rtl::TInterfacedObject, BaseModel::IBatchExporter, BaseModel::IBatchProcessor,
             BaseRuntime::IObjectMigrator)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Five steps, of which NoPageForThis has no registered page; the wizard leaves it out and
    // makes four pages.
    std::vector<std::string> Steps{"SelectFolders", "NoPageForThis", "Start", "ExportStatus", "Done"};
    std::vector<std::string> Folders;
    bool Scan = false;
    // Counters that Execute raises and nothing here resets, so a second run would show in the
    // numbers.
    int Executed = 0, Exported = 0, Failed = 0;
    BaseModel::TBatchProgressMethod Progress;
    // IObjectMigrator
    std::string GetDisplayName() override { return "Recording Export"; }
    std::string GetName() override { return "RecordingExport"; }
    BaseRuntime::TMigratorShowModalEvent GetOnShowModal() override { return {}; }
    void SetOnShowModal(BaseRuntime::TMigratorShowModalEvent) override {}
    std::int32_t ShowModal() override { return 0; }
    // IBatchProcessor
    bool GetActive() override { return false; }
    bool GetAllowDeletion() override { return false; }
    bool GetDefaultDeletionValue() override { return false; }
    BaseModel::TBatchProcessCountingMethod GetOnCounting() override { return {}; }
    BaseModel::TBatchProcessDirMethod GetOnProcessDirectory() override { return {}; }
    BaseModel::TBatchNotifyEvent GetOnProcessDone() override { return {}; }
    BaseModel::TBatchProgressMethod GetOnProgress() override { return Progress; }
    BaseModel::TBatchVerifyReplaceMethod GetOnVerifyReplace() override { return {}; }
    void SetOnCounting(BaseModel::TBatchProcessCountingMethod) override {}
    void SetOnProcessDirectory(BaseModel::TBatchProcessDirMethod) override {}
    void SetOnProcessDone(BaseModel::TBatchNotifyEvent) override {}
    void SetOnProgress(BaseModel::TBatchProgressMethod v) override { Progress = std::move(v); }
    void SetOnVerifyReplace(BaseModel::TBatchVerifyReplaceMethod) override {}
    void Terminate() override {}
    // IBatchExporter
    bool GetCanReset() override { return false; }
    std::int32_t GetFilesDirSearched() override { return static_cast<std::int32_t>(Folders.size()); }
    std::int32_t GetFilesExported() override { return Exported; }
    std::int32_t GetFilesFailed() override { return Failed; }
    std::int32_t GetFilesTotal() override { return Exported + Failed; }
    bool GetMultipleOutputFiles() override { return true; }
    std::vector<std::string> GetObjectNames() override { return {}; }
    BaseModel::TBatchNotifyEvent GetOnExportDone() override { return {}; }
    BaseModel::TBatchNotifyEvent GetOnReset() override { return {}; }
    bool GetScanSubFolders() override { return Scan; }
    // Hands out the list itself, not a copy, so a caller can fill Folders in place.
    std::vector<std::string>& GetSourceFolders() override { return Folders; }
    // The state follows from whether Execute was called; SetExportState has no effect on it.
    BaseModel::TExportState GetExportState() override { return Executed ? BaseModel::esDone : BaseModel::esNotStarted; }
    std::vector<std::string> GetSteps() override { return Steps; }
    void SetCanReset(bool) override {}
    void SetOnExportDone(BaseModel::TBatchNotifyEvent) override {}
    void SetOnReset(BaseModel::TBatchNotifyEvent) override {}
    void SetScanSubFolders(bool v) override { Scan = v; }
    void SetExportState(BaseModel::TExportState) override {}
    std::int32_t CountObjects() override { return 0; }
    void GetExportDescription(std::vector<std::string>& lines) override {
        lines = {"Search:"};
        for (const auto& f : Folders) lines.push_back("\t" + f);
    }
    // Walks the folders and decides by name: one with "bad" in it fails, another counts as
    // exported, and each is told to Progress when a handler is set. For Data/Work and Data/bad
    // this gives Exported 1, Failed 1 and the result false. Failed is not reset, so one failure
    // makes later runs return false as well.
    bool Execute() override {
        ++Executed;
        for (const auto& f : Folders) {
            const bool ok = f.find("bad") == std::string::npos;
            ok ? ++Exported : ++Failed;
            // The text ends in a line break, which the status page has to take off before it shows
            // the text in brackets.
            if (Progress) Progress(f, ok, ok ? "" : "cannot read\r\n");
        }
        return Failed == 0;
    }
    bool ReadyToExport() override { return !Folders.empty(); }
    bool ReadyToExport(std::string& reason) override {
        reason = Folders.empty() ? "Need to select a folder(s) to export.\r\n" : "";
        return !Folders.empty();
    }
    void Reset() override {}
};

// Walks the wizard from the first page to the last and watches when the exporter is touched. A
// page hands its input over as it is left, the start page just describes what will happen, and
// entering the status page runs the export. There is no way back from there, so the run stays the
// single one.
TEST(BasePanesPages, TheWizardMakesAPagePerRegisteredStepAndMovesOnOnlyWhenThePageAllows) {
    Intf<TRecordingExporter> exporter(Rtl::New<TRecordingExporter>());
    Rtl::TOwned<TExportWizard> wizard = Rtl::NewOwned<TExportWizard>(nullptr);
    wizard->SetExporter(exporter.get());
    EXPECT_EQ(wizard->Caption(), "Recording Export");
    EXPECT_EQ(wizard->PageSteps(), (std::vector<std::string>{"SelectFolders", "Start", "ExportStatus", "Done"}));
    auto* folders = dynamic_cast<TExportSelectFoldersPane*>(wizard->Pages(0));
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(folders->GetTitle(), "Select Folders");
    // No folder: no way on, and no way back from the first page.
    EXPECT_FALSE(wizard->OKEnabled());
    EXPECT_EQ(wizard->ReasonText(), "Select at least one folder or object to export.");
    EXPECT_FALSE(wizard->ClickNext());
    EXPECT_FALSE(wizard->ClickBack());
    folders->AddFolder("Data/Work");
    // Added a second time, the folder must still reach the exporter once.
    folders->AddFolder("Data/Work");
    folders->AddFolder("Data/bad");
    folders->cbScanSubFolders->SetChecked(true);
    wizard->UpdateOKState();
    EXPECT_TRUE(wizard->OKEnabled());
    EXPECT_EQ(wizard->btnOK->Caption(), "Next >");
    EXPECT_FALSE(wizard->ClickNext()); // a page turn, not the end
    EXPECT_EQ(wizard->PageIndex(), 1);
    EXPECT_EQ(exporter->Folders, (std::vector<std::string>{"Data/Work", "Data/bad"}));
    EXPECT_TRUE(exporter->Scan);
    auto* start = dynamic_cast<TExportStartPane*>(wizard->Pages(1));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->memDescription->Text(), "Search:\n\tData/Work\n\tData/bad");
    EXPECT_EQ(start->ForwardReason(), "");
    EXPECT_EQ(exporter->Executed, 0);
    // Back and forth again; then the status page runs the export once.
    EXPECT_TRUE(wizard->ClickBack());
    EXPECT_EQ(wizard->PageIndex(), 0);
    wizard->ClickNext();
    wizard->ClickNext();
    EXPECT_EQ(wizard->PageIndex(), 2);
    EXPECT_EQ(exporter->Executed, 1);
    auto* status = dynamic_cast<TExportStatusPane*>(wizard->Pages(2));
    Shoot(wizard->Widget(), "export-wizard-status");
    // Each line is made from one Progress call: the flag chooses Exported or Failed, and the error
    // follows in brackets without its line break.
    EXPECT_EQ(status->memStatus->Text(), "Exported: Data/Work\nFailed: Data/bad (cannot read)");
    EXPECT_FALSE(status->Succeeded());
    // Back is refused from here on; going back and forward could otherwise run the export a second
    // time.
    EXPECT_FALSE(wizard->ClickBack());
    wizard->ClickNext();
    EXPECT_EQ(wizard->btnOK->Caption(), "Finish");
    auto* done = dynamic_cast<TExportDonePane*>(wizard->Pages(3));
    // Two folders were searched, and the objects found are the total of exported and failed, 1 + 1
    // = 2.
    EXPECT_EQ(done->lblSummary->Caption(), "Folders searched: 2\nObjects found: 2\nExported: 1\nFailed: 1");
    EXPECT_EQ(exporter->Executed, 1);
    // An exporter that is not ready keeps the start page, with its reason shown.
    Intf<TRecordingExporter> empty(Rtl::New<TRecordingExporter>());
    empty->Steps = {"Start", "Done"};
    Rtl::TOwned<TExportWizard> second = Rtl::NewOwned<TExportWizard>(nullptr);
    second->SetExporter(empty.get());
    EXPECT_FALSE(second->OKEnabled());
    // The exporter's reason, without its line break, appears both as the wizard's reason and as
    // the text of the start page.
    EXPECT_EQ(second->ReasonText(), "Need to select a folder(s) to export.");
    EXPECT_EQ(dynamic_cast<TExportStartPane*>(second->Pages(0))->memDescription->Text(),
              "Need to select a folder(s) to export.");
}

// The same, as an object batch exporter (output directory, kinds of objects, duplicates, dates, deletion).
class TRecordingObjectExporter : public TRecordingExporter, public BaseModel::IObjectBatchExporter {
    TN_CLASS(TRecordingObjectExporter, TRecordingExporter, BaseModel::IObjectBatchExporter)
    TN_FORWARD_IINTERFACE(TRecordingExporter)
public:
    double From = 1, To = 1;
    BaseStore::TDateType DateType = BaseStore::dtModified;
    bool Delete = false;
    BaseModel::TDuplicateFlag Duplicates = BaseModel::dfFail;
    Intf<BaseRuntime::IObjectClassList> Types;
    std::string Output;
    std::vector<std::string> Selected;
    // IBatchProcessor and IBatchExporter again: the same answers.
    bool GetActive() override { return false; }
    // The one answer that differs from the base exporter, which says false.
    bool GetAllowDeletion() override { return true; }
    bool GetDefaultDeletionValue() override { return false; }
    BaseModel::TBatchProcessCountingMethod GetOnCounting() override { return {}; }
    BaseModel::TBatchProcessDirMethod GetOnProcessDirectory() override { return {}; }
    BaseModel::TBatchNotifyEvent GetOnProcessDone() override { return {}; }
    BaseModel::TBatchProgressMethod GetOnProgress() override { return TRecordingExporter::GetOnProgress(); }
    BaseModel::TBatchVerifyReplaceMethod GetOnVerifyReplace() override { return {}; }
    void SetOnCounting(BaseModel::TBatchProcessCountingMethod) override {}
    void SetOnProcessDirectory(BaseModel::TBatchProcessDirMethod) override {}
    void SetOnProcessDone(BaseModel::TBatchNotifyEvent) override {}
    void SetOnProgress(BaseModel::TBatchProgressMethod v) override { TRecordingExporter::SetOnProgress(std::move(v)); }
    void SetOnVerifyReplace(BaseModel::TBatchVerifyReplaceMethod) override {}
    void Terminate() override {}
    bool GetCanReset() override { return false; }
    std::int32_t GetFilesDirSearched() override { return TRecordingExporter::GetFilesDirSearched(); }
    std::int32_t GetFilesExported() override { return Exported; }
    std::int32_t GetFilesFailed() override { return Failed; }
    std::int32_t GetFilesTotal() override { return Exported + Failed; }
    bool GetMultipleOutputFiles() override { return true; }
    std::vector<std::string> GetObjectNames() override { return {}; }
    BaseModel::TBatchNotifyEvent GetOnExportDone() override { return {}; }
    BaseModel::TBatchNotifyEvent GetOnReset() override { return {}; }
    bool GetScanSubFolders() override { return Scan; }
    std::vector<std::string>& GetSourceFolders() override { return Folders; }
    BaseModel::TExportState GetExportState() override { return TRecordingExporter::GetExportState(); }
    std::vector<std::string> GetSteps() override { return Steps; }
    void SetCanReset(bool) override {}
    void SetOnExportDone(BaseModel::TBatchNotifyEvent) override {}
    void SetOnReset(BaseModel::TBatchNotifyEvent) override {}
    void SetScanSubFolders(bool v) override { Scan = v; }
    void SetExportState(BaseModel::TExportState) override {}
    std::int32_t CountObjects() override { return 0; }
    void GetExportDescription(std::vector<std::string>& lines) override { TRecordingExporter::GetExportDescription(lines); }
    bool Execute() override { return TRecordingExporter::Execute(); }
    bool ReadyToExport() override { return TRecordingExporter::ReadyToExport(); }
    bool ReadyToExport(std::string& reason) override { return TRecordingExporter::ReadyToExport(reason); }
    void Reset() override {}
    // IObjectBatchExporter
    double GetDateFrom() override { return From; }
    double GetDateTo() override { return To; }
    BaseStore::TDateType GetDateType() override { return DateType; }
    bool GetDeleteAfterExport() override { return Delete; }
    bool GetDeleteEmptyFolders() override { return false; }
    BaseModel::TDuplicateFlag GetDuplicates() override { return Duplicates; }
    bool GetIgnoreDBPolicyAllowDeletion() override { return false; }
    Intf<BaseRuntime::IObjectClassList> GetObjectTypes() override { return Types; }
    std::string GetOutputPath() override { return Output; }
    std::vector<std::string>& GetSelectedExportTypes() override { return Selected; }
    void SetDateFrom(double v) override { From = v; }
    void SetDateTo(double v) override { To = v; }
    void SetDateType(BaseStore::TDateType v) override { DateType = v; }
    void SetDeleteAfterExport(bool v) override { Delete = v; }
    void SetDeleteEmptyFolders(bool) override {}
    void SetDuplicates(BaseModel::TDuplicateFlag v) override { Duplicates = v; }
    void SetIgnoreDBPolicyAllowDeletion(bool) override {}
    // Types holds its own reference, so the list can outlive the page that hands it over.
    void SetObjectTypes(BaseRuntime::IObjectClassList* v) override { Types = v; }
    void SetOutputPath(const std::string& v) override { Output = v; }
};

// Fills the options page with more kinds than fit and checks the real geometry: each check box
// must be reachable by scrolling and lie within the panel, captions must differ, and labels must
// not overlap. The widgets have to be shown and laid out first, since positions are not settled
// before that.
TEST(BasePanesPages, TheOptionsPageReachesEveryKindUnderACaptionOfItsOwnAndItsLabelsStandApart) {
    Intf<TRecordingObjectExporter> exporter(Rtl::New<TRecordingObjectExporter>());
    exporter->Steps = {"Options"};
    Rtl::TOwned<TExportWizard> wizard = Rtl::NewOwned<TExportWizard>(nullptr);
    // The cast names the base to go through, since the object reaches the batch exporter interface
    // on two paths.
    wizard->SetExporter(static_cast<BaseModel::IObjectBatchExporter*>(exporter.get()));
    auto* options = dynamic_cast<TExportOptionsPane*>(wizard->Pages(0));
    ASSERT_NE(options, nullptr);
    // More kinds than the page has room for, two of them under one description.
    Intf<BaseRuntime::IObjectClassList> kinds = BaseStore::uZDSystem::CreateObjectClassList();
    std::vector<TExportType> types;
    for (int i = 0; i < 24; ++i) {
        const std::string id = "Kind" + std::to_string(i);
        // Kinds 22 and 23 get the same description, the others one of their own.
        kinds->AddObjectClass(id, i >= 22 ? std::string("Shared description") : "Kind number " + std::to_string(i),
                              nullptr, "Other", false, "");
        types.push_back({kinds->FindObjectClass(id), "Kind file=knd"});
    }
    // The source of the kinds is swapped after the wizard has made the page, so Initialize is
    // called again to rebuild the check boxes.
    options->FindTypes = [&] { return types; };
    options->Initialize();
    wizard->Widget()->show();
    // Lets Qt handle the show and layout events, so that the sizes read below are settled.
    QApplication::processEvents();
    ASSERT_EQ(options->TypeCount(), 24);
    QWidget* panel = options->pnlTypes->Widget();
    std::vector<std::string> captions;
    for (int i = 0; i < options->TypeCount(); ++i) {
        QWidget* check = options->TypeChecks(i)->Widget();
        captions.push_back(options->TypeChecks(i)->Caption());
        // Scrolled to as a person scrolls to it (where the kinds scroll at all).
        for (QWidget* w = check->parentWidget(); w && w != panel; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(check, 0, 0);
        QApplication::processEvents();
        // The box in the panel's coordinates; mapTo needs the panel to be an ancestor of the check
        // box.
        const QRect onPanel(check->mapTo(panel, QPoint(0, 0)), check->size());
        EXPECT_TRUE(check->isVisible()) << captions.back();
        EXPECT_TRUE(panel->rect().contains(onPanel)) << captions.back() << " lies outside the kinds' panel";
        // Being inside the panel is not enough when the kinds scroll: the box must also lie within
        // the part of the scroll area that is on view.
        if (auto* area = panel->findChild<QScrollArea*>()) {
            const QRect inView(check->mapTo(area->viewport(), QPoint(0, 0)), check->size());
            EXPECT_TRUE(area->viewport()->rect().contains(inView)) << captions.back() << " cannot be scrolled to";
        }
    }
    // Sorting a copy brings equal captions next to each other, where adjacent_find sees them;
    // captions keeps its order for the index check below.
    std::vector<std::string> sorted = captions;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two kinds share a caption";
    // Index 22 is the first kind with the shared description, so its id is put behind it.
    EXPECT_EQ(captions[22], "Shared description (Kind22)");
    // The labels of the page do not run into each other.
    QWidget* page = options->Widget();
    // Hidden and empty labels are left out, as nobody can see them overlap. The positions are
    // taken in page coordinates, so labels of different parents can be compared.
    std::vector<std::pair<std::string, QRect>> labels;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisibleTo(page) && !label->text().isEmpty())
            labels.push_back({label->text().toStdString(), QRect(label->mapTo(page, QPoint(0, 0)), label->size())});
    // Guards against an empty search, with which the loops below would pass without comparing a
    // thing.
    ASSERT_GE(labels.size(), 4u);
    for (std::size_t a = 0; a < labels.size(); ++a)
        for (std::size_t b = a + 1; b < labels.size(); ++b)
            EXPECT_FALSE(labels[a].second.intersects(labels[b].second))
                << "\"" << labels[a].first << "\" and \"" << labels[b].first << "\" overlap";
}

// Walks the directory, options and done pages and checks that each choice arrives in the exporter
// as the page is left. The options page is refused step by step on the way: no kinds at all, none
// ticked, then a bad date; each reason gives way to the next once its cause is removed.
TEST(BasePanesPages, TheObjectExportPagesHandTheDirectoryKindsAndDatesToTheExporter) {
    Intf<TRecordingObjectExporter> exporter(Rtl::New<TRecordingObjectExporter>());
    exporter->Steps = {"SelectDirectory", "Options", "Done"};
    exporter->Output = "/data/old/";
    Rtl::TOwned<TExportWizard> wizard = Rtl::NewOwned<TExportWizard>(nullptr);
    // The kinds offered come from the schema and the registry; here two kinds of the test's own.
    Intf<BaseRuntime::IObjectClassList> kinds = BaseStore::uZDSystem::CreateObjectClassList();
    kinds->AddObjectClass("Plate", "Plate run", nullptr, "Other", false, "");
    kinds->AddObjectClass("Kit", "Reagent kit", nullptr, "Other", false, "");
    wizard->SetExporter(static_cast<BaseModel::IObjectBatchExporter*>(exporter.get()));
    ASSERT_EQ(wizard->PageCount(), 3);
    auto* directory = dynamic_cast<TExportSelectDirectoryPane*>(wizard->Pages(0));
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory->edOutputPath->Text(), "/data/old/");
    directory->edOutputPath->SetText("");
    wizard->UpdateOKState();
    EXPECT_EQ(wizard->ReasonText(), "Select the directory to put the exported objects in.");
    // Nobody answers the folder browser here: the edit keeps its text.
    EXPECT_FALSE(directory->Browse());
    directory->edOutputPath->SetText("/data/new");
    wizard->ClickNext();
    EXPECT_EQ(exporter->Output, "/data/new");
    auto* options = dynamic_cast<TExportOptionsPane*>(wizard->Pages(1));
    ASSERT_NE(options, nullptr);
    // Without file exporters nothing can be chosen.
    EXPECT_EQ(options->TypeCount(), 0);
    wizard->UpdateOKState();
    EXPECT_EQ(wizard->ReasonText(), "No kind of object can be exported: no file exporter is registered.");
    // The lambda refers to kinds, which therefore has to live as long as the page may ask for its
    // types.
    options->FindTypes = [&] {
        return std::vector<TExportType>{{kinds->FindObjectClass("Plate"), "Plate file=plt"},
                                        {kinds->FindObjectClass("Kit"), "Kit file=kit"}};
    };
    options->Initialize();
    ASSERT_EQ(options->TypeCount(), 2);
    EXPECT_EQ(options->TypeChecks(1)->Caption(), "Reagent kit");
    wizard->UpdateOKState();
    EXPECT_EQ(wizard->ReasonText(), "Select at least one kind of object to export.");
    options->TypeChecks(1)->SetChecked(true);
    options->chkAnyDate->SetChecked(false);
    // Well formed but no real day, so the form alone is not enough to pass the date check.
    options->edDateFrom->SetText("2026-02-30");
    options->edDateTo->SetText("2026-12-31");
    wizard->UpdateOKState();
    EXPECT_EQ(wizard->ReasonText(), "Give both dates as yyyy-mm-dd, the first not after the second.");
    options->edDateFrom->SetText("1970-01-01");
    // Index 2 of the duplicates list stands for dfRename and index 1 of the date list for
    // dtCreation, as the exporter shows afterwards.
    options->cbDuplicates->SetItemIndex(2);
    options->cbDateType->SetItemIndex(1);
    options->chkDeleteAfterExport->SetChecked(true);
    wizard->UpdateOKState();
    EXPECT_TRUE(wizard->OKEnabled());
    wizard->ClickNext();
    ASSERT_TRUE(exporter->Types);
    // One of two kinds was ticked, so the list handed over holds that one, and its file type text
    // travels separately in Selected.
    ASSERT_EQ(exporter->Types->GetCount(), 1);
    EXPECT_EQ(exporter->Types->GetObjectClassItems(0)->GetName(), "Kit");
    EXPECT_EQ(exporter->Selected, (std::vector<std::string>{"Kit file=kit"}));
    EXPECT_EQ(exporter->Duplicates, BaseModel::dfRename);
    EXPECT_EQ(exporter->DateType, BaseStore::dtCreation);
    // Dates are counted in days from 1899-12-30, which makes 1970-01-01 day 25569. From there to
    // 2026-12-31 are 56 years of 365 days, 14 leap days and 364 days more: 20440 + 14 + 364 =
    // 20818.
    EXPECT_DOUBLE_EQ(exporter->From, 25569);
    EXPECT_DOUBLE_EQ(exporter->To, 25569 + 20818);
    EXPECT_TRUE(exporter->Delete);
    // The done page has no way back; any date gives the whole range.
    EXPECT_FALSE(wizard->ClickBack());
    options->chkAnyDate->SetChecked(true);
    // Called directly, as the wizard already stands on the done page and cannot go back to leave
    // the options again.
    options->PageLeaving();
    EXPECT_DOUBLE_EQ(exporter->From, 0);
    // 2958465 is 9999-12-31 in the same count, so the range runs from 1899-12-30 to the last day
    // with a four-digit year.
    EXPECT_DOUBLE_EQ(exporter->To, 2958465);
}

// Execute blocks in the modal loop, so the clicks are queued beforehand. The folder is preset, and
// the first page lets the wizard go on at once: one click leads to the done page, the second
// finishes, and the result is mrOk.
TEST(BasePanesPages, TheWizardRunsModallyForAMigratorAndEndsWithFinish) {
    Intf<TRecordingExporter> exporter(Rtl::New<TRecordingExporter>());
    exporter->Steps = {"SelectFolders", "Done"};
    exporter->Folders = {"Data"};
    int pages = 0;
    QTimer::singleShot(0, [&] {
        auto* wizard = dynamic_cast<TExportWizard*>(UiKit::TControl::FromWidget(QApplication::activeModalWidget()));
        ASSERT_NE(wizard, nullptr);
        pages = wizard->PageCount();
        Shoot(wizard->Widget(), "export-wizard-folders");
        wizard->ClickNext();
        wizard->ClickNext();
    });
    // The wizard is what a migrator shows (its show-modal event bound to it).
    BaseRuntime::TMigratorShowModalEvent show = BaseRuntime::TMigratorShowModalEvent::Bind<&TExportWizard::Execute>();
    EXPECT_EQ(show(exporter.get()), mrOk);
    EXPECT_EQ(pages, 2);
    // Something that is no batch exporter gets no wizard.
    EXPECT_EQ(TExportWizard::Execute(nullptr), mrCancel);
}

// A query options frame that restricts the search by name through the tool.
class TNameOptions : public TQueryOptionsFrame {
    TN_CLASS(TNameOptions, TQueryOptionsFrame)
public:
    using TQueryOptionsFrame::TQueryOptionsFrame;
    int Changes = 0;
    // Counts the notices, by which the test sees that setting the same tool again gives none.
    void QueryToolChanged() override { ++Changes; }
};

TEST(BasePanesPages, TheQueryOptionsFrameFollowsItsToolAndAddsNoQueryByDefault) {
    Rtl::TOwned<TNameOptions> frame = Rtl::NewOwned<TNameOptions>(nullptr);
    Intf<BaseViews::IUserQueryTool> tool(static_cast<BaseViews::IUserQueryTool*>(Rtl::New<BaseViews::TTemplateQueryTool>()));
    frame->SetQueryTool(tool.get());
    frame->SetQueryTool(tool.get());
    EXPECT_EQ(frame->Changes, 1);
    EXPECT_EQ(frame->GetQueryTool().get(), tool.get());
    EXPECT_FALSE(frame->GetQuery());
    EXPECT_TRUE(Rtl::Supports<BaseViews::IQueryOptionsPane>(Intf<BaseViews::IViPane>(frame.get())));
}

// A filter with two groupings of its own.
class TTwoWayFilter : public TCUISampleSelectorFilter {
    TN_CLASS(TTwoWayFilter, TCUISampleSelectorFilter)
public:
    using TCUISampleSelectorFilter::TCUISampleSelectorFilter;
    std::vector<std::string> Chosen;
    int Updates = 0;
    void doUpdateFilterSelector() override {
        TCUISampleSelectorFilter::doUpdateFilterSelector();
        AddFilterSelection("By colour");
        AddFilterSelection("By replicate");
    }
    // The caption is noted before the values are updated, because updateFilterValues reads the
    // last entry of Chosen; the other way round it would show the values of the filter before.
    void doSelectedFilterChanged(const std::string& caption, Rtl::IInterface* object) override {
        Chosen.push_back(caption);
        TCUISampleSelectorFilter::doSelectedFilterChanged(caption, object);
        updateFilterValues();
    }
    // By colour gives three values; another choice, or none, gives a message. The base version is
    // called last, when the message or the values are in place.
    void updateFilterValues() override {
        ++Updates;
        if (Chosen.empty() || Chosen.back() != "By colour") {
            ShowFilterMessage("No filter controller has been set.");
        } else {
            ClearFilterMessage();
            SetFilterValueCount(3);
            SetFilterValueCaptions({"red", "green", "blue"});
            // Colours carry blue in the high byte and red in the low one, so 0x0000FF is the red
            // value and 0xFF0000 the blue.
            SetFilterValueColors({0x0000FF, 0x00FF00, 0xFF0000});
            SetFilterValueChecked({true, false, true});
        }
        TCUISampleSelectorFilter::updateFilterValues();
    }
};

// Follows a filter choice and a value click out to the registered handler. The handler gets null
// when the filter as a whole changed, noted as "all", and the value itself after a click, noted as
// its caption with + or - for its new state.
TEST(BasePanesPages, TheFilterFrameOffersItsEntriesShowsValuesAndTellsTheSelector) {
    Rtl::TOwned<TTwoWayFilter> filter = Rtl::NewOwned<TTwoWayFilter>(nullptr);
    std::vector<std::string> told;
    int key = 0;
    filter->AddFilterChangeHandler(&key, [&](BaseViews::TBaseFilterValue* v) {
        told.push_back(v ? v->GetCaption() + (v->GetChecked() ? "+" : "-") : "all");
    });
    filter->UpdateFilterSelector();
    EXPECT_EQ(filter->cbFilterSelector->ItemTexts(), (std::vector<std::string>{"By colour", "By replicate"}));
    // Building the entries chooses none of them, so no choice is reported yet.
    EXPECT_TRUE(filter->Chosen.empty());
    ASSERT_TRUE(filter->SelectFilter("By replicate"));
    EXPECT_EQ(filter->FilterMessage(), "No filter controller has been set.");
    EXPECT_TRUE(filter->lblMessage->Visible());
    ASSERT_TRUE(filter->SelectFilter("By colour"));
    EXPECT_EQ(filter->Chosen, (std::vector<std::string>{"By replicate", "By colour"}));
    EXPECT_EQ(told, (std::vector<std::string>{"all", "all"}));
    EXPECT_FALSE(filter->lblMessage->Visible());
    ASSERT_EQ(filter->FilterValueCount(), 3);
    EXPECT_EQ(filter->FilterValues(1)->GetCaption(), "green");
    EXPECT_EQ(filter->FilterValues(2)->GetColor(), 0xFF0000u);
    EXPECT_EQ(filter->FilterValues(1)->Index, 1);
    // A click on a value tells the selector with that value.
    filter->FilterValues(1)->Click();
    EXPECT_EQ(told.back(), "green+");
    // Rebuilding the entries keeps the choice.
    filter->UpdateFilterSelector();
    EXPECT_EQ(filter->SelectedFilterCaption(), "By colour");
    // Read-only frames take no clicks.
    filter->SetReadOnly(true);
    // Red is checked, so a click that got through would have told "red-".
    filter->FilterValues(0)->Click();
    EXPECT_EQ(told.back(), "green+");
    // Deferred updates fold into one.
    const int before = filter->Updates;
    filter->delayedUpdateFilterValues();
    filter->delayedUpdateFilterValues();
    EXPECT_TRUE(filter->DelayedUpdateWaiting());
    // Two requests leave one update waiting. It runs from the event queue, so events are handled
    // until it is done, with a limit of 20 rounds so that a lost update fails the test instead of
    // hanging it.
    for (int i = 0; i < 20 && filter->DelayedUpdateWaiting(); ++i) Core::processPending();
    EXPECT_EQ(filter->Updates, before + 1);
    EXPECT_GT(filter->GetDesiredHeight(), filter->pnlSelector->Height());
    filter->SetBounds(0, 0, filter->GetDesiredWidth(), filter->GetDesiredHeight());
    Shoot(filter->Widget(), "selector-filter");
}

// Plays a series of steps on one frame and compares the notices of each. A choice that changes the
// height tells the layout first and the filter after it; a choice or resize that leaves the height
// alone tells no layout.
TEST(BasePanesPages, TheFilterFrameTellsItsHostOfAChosenFilterAndOfANewSizeOnly) {
    Rtl::TOwned<TTwoWayFilter> filter = Rtl::NewOwned<TTwoWayFilter>(nullptr);
    filter->SetBounds(0, 0, 320, 80);
    // What the host hears: "filter" after the choice took effect (with the chosen entry), "layout" with the
    // desired height it now has. Layout notices in a row count as the last of them (a host only posts itself a
    // message to re-lay once).
    std::vector<std::string> heard;
    filter->OnSelectedFilterChanged = [&](Rtl::TObject* sender) {
        EXPECT_EQ(sender, filter.get());
        heard.push_back("filter " + (filter->Chosen.empty() ? std::string("-") : filter->Chosen.back()));
    };
    filter->OnLayoutChange = [&](Rtl::TObject* sender) {
        EXPECT_EQ(sender, filter.get());
        const std::string text = "layout " + std::to_string(filter->GetDesiredHeight());
        // A layout notice right behind another replaces it; one after a filter notice starts a new
        // entry.
        if (!heard.empty() && heard.back().rfind("layout ", 0) == 0)
            heard.back() = text;
        else
            heard.push_back(text);
    };
    // The expected heights are built on the selector's height: 44 more for a message, and 6 plus
    // 20 for each row of values. Two rows therefore come to the selector's height + 46, which
    // differs from the message.
    const int row = 20, selector = filter->pnlSelector->Height();
    const std::string message = "layout " + std::to_string(selector + 44);
    auto rows = [&](int n) { return "layout " + std::to_string(selector + 6 + n * row); };
    struct TStep {
        const char* What;
        std::function<void()> Act;
        std::vector<std::string> Heard;
    };
    // The steps build on each other, so their order matters. Three values take two columns at
    // width 320 and so two rows, one column and three rows at 200, and three columns in one row at
    // 480. From 200 to 180 the row count stays, and nothing is told.
    const std::vector<TStep> steps = {
        {"entries rebuilt", [&] { filter->UpdateFilterSelector(); }, {}},
        {"a filter with a message chosen", [&] { ASSERT_TRUE(filter->SelectFilter("By replicate")); },
         {message, "filter By replicate"}},
        {"three values in two columns", [&] { ASSERT_TRUE(filter->SelectFilter("By colour")); },
         {rows(2), "filter By colour"}},
        {"the same filter chosen again", [&] { ASSERT_TRUE(filter->SelectFilter("By colour")); },
         {"filter By colour"}},
        {"a value clicked", [&] { filter->FilterValues(1)->Click(); }, {}},
        {"the values laid out again", [&] { filter->autoLayout(); }, {}},
        {"narrower: one column", [&] { filter->SetBounds(0, 0, 200, 80); }, {rows(3)}},
        {"narrower still, still one column", [&] { filter->SetBounds(0, 0, 180, 80); }, {}},
        {"wider: three columns", [&] { filter->SetBounds(0, 0, 480, 80); }, {rows(1)}},
        {"a message instead of the values", [&] { filter->ShowFilterMessage("Nothing to show."); }, {message}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        // Cleared before each step, so a step answers for its own notices alone; the trace names
        // the step in a failure.
        heard.clear();
        step.Act();
        EXPECT_EQ(heard, step.Heard);
    }
    // Without a host the frame works on.
    filter->OnSelectedFilterChanged = nullptr;
    filter->OnLayoutChange = nullptr;
    ASSERT_TRUE(filter->SelectFilter("By colour"));
    EXPECT_EQ(filter->FilterValueCount(), 3);
}

} // namespace BasePanesPagesTests
