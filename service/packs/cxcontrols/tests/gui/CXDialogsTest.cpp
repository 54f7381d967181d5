// The progress dialog with its worker, the file dialogs' folders, texts and type change, the input box.
#include "service/packs/cxcontrols/CXDialogs.h"
#include "service/packs/cxcontrols/CXMessages.h"
#include "service/packs/cxcontrols/CXProgressDlg.h"

#include "service/packs/cxcontrols/tests/gui/PackShots.h"

#include "platform/rtl/Forms.h"
#include "platform/settings/SettingsStore.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace CXControls;
using namespace UiKit;

namespace DialogsTests {

class CXDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { FPrevious = SetModalShownHook(nullptr); }
    void TearDown() override {
        SetModalShownHook(FPrevious);
        SetDialogShownHook(nullptr);
    }
    TModalShownHook FPrevious;
};

} // namespace DialogsTests
using DialogsTests::CXDialogsTest;

TEST_F(CXDialogsTest, ProgressDialogWithoutActionClosesAfterTwoSeconds) {
    TFrmCXProgressDlg dialog(nullptr, "Waiting", aviCopyFiles);
    EXPECT_EQ(dialog.ClientWidth(), 407);
    EXPECT_EQ(dialog.ClientHeight(), 96);
    EXPECT_EQ(dialog.psbProgressDlg->PanelCount(), 2);
    EXPECT_EQ(dialog.psbProgressDlg->Height(), 19);
    EXPECT_EQ(dialog.btnCancel->Caption(), "Cancel");
    SetModalShownHook([&](TCXModalForm*) {
        QTimer::singleShot(300, [&] { CXControlsTest::Shoot(dialog.Widget(), "progress-dialog"); });
    });
    QElapsedTimer clock;
    clock.start();
    dialog.Start();
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_FALSE(dialog.Error());
    EXPECT_FALSE(dialog.aniProgress->Active());
}

TEST_F(CXDialogsTest, CancelIsSignalledOnceAndStatusReachesTheBar) {
    TFrmCXProgressDlg dialog(nullptr, "Working", aviFindFile);
    int stops = 0;
    dialog.OnStopRequested = [&](Rtl::TObject*) { ++stops; };
    std::atomic<bool> gotThere{false};
    dialog.OnPerformAction = [&](TCXProgDlgThread* thread, TFrmCXProgressDlg* d) {
        d->Status().SetText(0, "working");
        d->Status().SetText(3, "x"); // the bar has two panels: not shown
        d->Status().InitProgBar(0, 10, 2);
        d->Status().IncProgBarPos();
        int seen = 0;
        thread->SynchWithVCL([&] { seen = d->psbProgressDlg->PanelCount(); });
        EXPECT_EQ(seen, 2);
        gotThere = true;
        for (int i = 0; i < 500 && !d->StopRequested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    bool stayedOpen = false;
    SetModalShownHook([&](TCXModalForm*) {
        QTimer::singleShot(200, [&] {
            dialog.Close(); // refused while the worker runs, and asks it to stop
            stayedOpen = dialog.Widget()->isVisible();
            dialog.btnCancel->Click();
            dialog.btnCancel->Click();
        });
    });
    dialog.Start();
    EXPECT_TRUE(gotThere);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(dialog.Status().TextCount(), 4);
    EXPECT_EQ(dialog.Status().GetText(1), "");
    EXPECT_EQ(dialog.Status().GetText(9), "");
    EXPECT_EQ(dialog.psbProgressDlg->Panel(0).Text, "working");
    EXPECT_EQ(dialog.psbProgressDlg->GetProgBarMax(), 10);
    EXPECT_EQ(dialog.psbProgressDlg->GetProgBarPos(), 3);
}

TEST_F(CXDialogsTest, RaisingActionIsShownThenTheDialogCloses) {
    struct TRecorder {
        std::vector<std::string> Shown;
        void Handle(Rtl::TObject*, const std::exception_ptr& e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                Shown.push_back(x.what());
            }
        }
    } recorder;
    std::vector<std::string>& shown = recorder.Shown;
    Rtl::TExceptionEvent previous = Rtl::Application()->OnException;
    Rtl::Application()->OnException = Rtl::TExceptionEvent::Bind<&TRecorder::Handle>(&recorder);
    TFrmCXProgressDlg dialog(nullptr, "Failing", aviDeleteFile);
    dialog.OnPerformAction = [](TCXProgDlgThread*, TFrmCXProgressDlg*) { throw Rtl::Exception("the device is gone"); };
    dialog.Start();
    Rtl::Application()->OnException = previous;
    EXPECT_TRUE(dialog.Error());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("the device is gone"), std::string::npos);
    EXPECT_FALSE(dialog.Widget()->isVisible());
}

TEST_F(CXDialogsTest, SaveDialogExtensionFollowsTheTypeAndFoldersAreKept) {
    const auto dir = std::filesystem::temp_directory_path() / ("cxdialogs-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "data");
    Settings::SetFolder(Settings::TRootKey::CurrentUser, dir.string());
    EXPECT_EQ(DialogIniFileName(), dir.string() + "/" + Settings::ProgramName() + ".ini");
    std::string afterType, afterStar, bare, accept, typeLabel;
    {
        TCXSaveDialog save;
        EXPECT_EQ(save.SaveLastPathIdent, "TCXSaveDialog");
        EXPECT_TRUE(save.Options.Contains(ofOverwritePrompt));
        EXPECT_FALSE(save.Options.Contains(ofFileMustExist));
        save.Translate = true;
        save.Filter = "Text|*.txt|Data|*.dat|All|*.*";
        save.InitialDir = (dir / "data").string();
        SetDialogShownHook([&](TCommonDialog* d) {
            auto* s = dynamic_cast<TCXSaveDialog*>(d);
            QFileDialog* fd = s->FileDialog();
            auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
            auto* combo = fd->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_TRUE(edit && combo);
            edit->setText("report.txt");
            combo->setCurrentIndex(1);
            emit combo->activated(1); // as the person's choice does
            emit combo->textActivated(combo->itemText(1));
            afterType = edit->text().toStdString();
            combo->setCurrentIndex(2);
            emit combo->activated(2);
            emit combo->textActivated(combo->itemText(2));
            afterStar = edit->text().toStdString();
            edit->setText("summary"); // no extension: the toolkit leaves it, the type gives it one
            emit combo->activated(1);
            emit combo->textActivated(combo->itemText(1));
            bare = edit->text().toStdString();
            accept = fd->labelText(QFileDialog::Accept).toStdString();
            typeLabel = fd->labelText(QFileDialog::FileType).toStdString();
            CXControlsTest::Shoot(fd, "save-dialog");
            s->Accept((dir / "data" / "report.dat").string(), 2);
        });
        EXPECT_TRUE(save.Execute());
        EXPECT_EQ(save.Title, "Save As");
        EXPECT_EQ(save.LastPath(), (dir / "data").string());
    }
    EXPECT_EQ(afterType, "report.dat");
    EXPECT_EQ(afterStar, "report.dat"); // "*.*" leaves the name
    EXPECT_EQ(bare, "summary.dat");
    EXPECT_EQ(accept, "&Save");
    EXPECT_EQ(typeLabel, "Save as &type:");
    EXPECT_TRUE(std::filesystem::exists(DialogIniFileName()));
    // A new dialog of that class and ident starts in the remembered folder.
    {
        TCXSaveDialog again;
        std::string started;
        SetDialogShownHook([&](TCommonDialog* d) {
            started = dynamic_cast<TCXSaveDialog*>(d)->FileDialog()->directory().absolutePath().toStdString();
            d->EndDialog(false);
        });
        EXPECT_FALSE(again.Execute());
        EXPECT_EQ(started, (dir / "data").string());
        EXPECT_EQ(again.LastPath(), ""); // nothing chosen
    }
    // The open dialog's own texts.
    {
        TCXOpenDialog open;
        open.Translate = true;
        open.SaveLastPath = false;
        std::string lookIn;
        SetDialogShownHook([&](TCommonDialog* d) {
            lookIn = dynamic_cast<TCXOpenDialog*>(d)->FileDialog()->labelText(QFileDialog::LookIn).toStdString();
            d->EndDialog(false);
        });
        open.Execute();
        EXPECT_EQ(open.Title, "Open");
        EXPECT_EQ(lookIn, "Look &in:");
    }
    Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
    std::filesystem::remove_all(dir);
}

TEST_F(CXDialogsTest, InputQueryInDialogUnits) {
    std::string value = "old";
    int editWidth = 0, clientWidth = 0, maxLength = 0;
    std::string selected;
    SetModalShownHook([&](TCXModalForm* f) {
        auto* edit = dynamic_cast<TEdit*>(f->FindComponent("Edit"));
        ASSERT_NE(edit, nullptr);
        selected = edit->SelText();
        editWidth = edit->Width();
        clientWidth = f->ClientWidth();
        maxLength = qobject_cast<QLineEdit*>(edit->Widget())->maxLength();
        EXPECT_EQ(f->HelpContext, 33);
        edit->SetText("new value");
        CXControlsTest::Shoot(f->Widget(), "input-query");
        dynamic_cast<TCXButton*>(f->FindComponent("OK"))->Click();
    });
    EXPECT_TRUE(CXInputQuery("Name", "Enter the name of the run:", value, 12, 33));
    EXPECT_EQ(value, "new value");
    EXPECT_EQ(selected, "old");
    EXPECT_EQ(maxLength, 12);
    // 164 and 180 horizontal units: the same quarter of the average letter width.
    ASSERT_GT(editWidth, 0);
    EXPECT_NEAR(static_cast<double>(clientWidth) / editWidth, 180.0 / 164.0, 0.02);
    SetModalShownHook([&](TCXModalForm* f) { dynamic_cast<TCXButton*>(f->FindComponent("Cancel"))->Click(); });
    std::string kept = "kept";
    EXPECT_FALSE(CXInputQuery("Name", "Prompt", kept, 0, 0));
    EXPECT_EQ(kept, "kept");
}
