// The plate family's joining of the operation software: the auto-programming progress window driven from
// another thread as the model's programming handler drives it.

#include "instrument/plate/impAutoProgrammingProgress.h"
#include "instrument/plate/intVKTDevice.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/PageControl.h"
#include "qt/apphost/AppHostQt.h"
#include "ui/instrument/plate/AutoProgrammingProgressFrm.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace VKTFamilyUITests {

using namespace VKTPanes;
using Rtl::Intf;

void Shot(QWidget* widget, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "vktpanes";
    std::filesystem::create_directories(folder);
    widget->grab().toImage().save(QString::fromStdString((folder / name).string()));
}

// The connection thread makes the window through the model's class, posts the bar's first position and the show
// message, waits for the test to look, posts another position, and ends programming; the main thread only serves
// its loop (the modal one inside the show message) and looks from a timer.
TEST(AutoProgrammingProgress, ShownModallyFromThePostedMessageRefusingToCloseWhileProgramming) {
    AppHostQt::TQtApplicationHost host;
    Rtl::TClass previous = VKTModel::gProgressFormClass;
    VKTModel::gProgressFormClass = &TFrmAutoProgrammingProgress::StaticClass();
    const int liveBefore = TFrmAutoProgrammingProgress::LiveCount();
    std::atomic<int> stage{0};
    std::atomic<bool> done{false};
    Intf<VKTModel::IAutoProgrammingProgressForm> form;
    TFrmAutoProgrammingProgress* window = nullptr;
    int positionAtStart = -1, positionLater = -1;
    bool shownBeforeTheLoop = true, stillShownAfterClose = false, modalAfterClose = false;
    std::string caption, message;
    std::thread connection([&] {
        Core::send([&] {
            Rtl::TObject* made = VKTModel::gProgressFormClass->Create();
            window = dynamic_cast<TFrmAutoProgrammingProgress*>(made);
            const Rtl::TInterfaceEntry* entry =
                VKTModel::gProgressFormClass->GetInterfaceEntry(VKTModel::IAutoProgrammingProgressForm::IID);
            form = static_cast<VKTModel::IAutoProgrammingProgressForm*>(entry->Cast(made));
            shownBeforeTheLoop = window->Widget()->isVisible();
        });
        // From this thread: each call goes to the main thread and waits there.
        form->SetText("Programming instrument at 127.0.0.1");
        form->SetProgrammingInProgress(true);
        form->SetProgressMessage("Loading the application");
        const Core::TMessageHandle handle = form->GetHandle();
        Core::PostMessage(handle, VKTModel::kProgressPositionMessage, 0, 250);
        Core::PostMessage(handle, VKTModel::kProgressShowMessage, 0, 0);
        while (stage.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Core::PostMessage(handle, VKTModel::kProgressPositionMessage, 0, 700);
        while (stage.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        form->SetProgrammingInProgress(false);
        form->CloseProgressForm();
        done = true;
    });
    const Core::TTimerId look = Core::startTimer(5, [&] {
        if (!window || !window->IsModal()) return;
        if (stage == 0) {
            positionAtStart = window->ProgressBar->Position();
            caption = window->GetText();
            message = window->lblProgress->Caption();
            EXPECT_TRUE(window->aniProgress->Active());
            Shot(window->Widget(), "auto-programming-progress.png");
            stage = 1;
        } else if (stage == 1 && window->ProgressBar->Position() == 700) {
            positionLater = window->ProgressBar->Position();
            // The user's close (the system menu) is refused while programming goes on.
            window->Close();
            stillShownAfterClose = window->Widget()->isVisible();
            modalAfterClose = window->IsModal();
            stage = 2;
        }
    });
    EXPECT_TRUE(Core::pumpUntil([&] { return done.load() && TFrmAutoProgrammingProgress::LiveCount() == liveBefore; },
                                15000));
    Core::killTimer(look);
    connection.join();
    EXPECT_FALSE(shownBeforeTheLoop);
    EXPECT_EQ(caption, "Programming instrument at 127.0.0.1");
    EXPECT_EQ(message, "Loading the application");
    EXPECT_EQ(positionAtStart, 250); // posted before the show message: applied as it was dispatched
    EXPECT_EQ(positionLater, 700);
    EXPECT_TRUE(stillShownAfterClose);
    EXPECT_TRUE(modalAfterClose);
    EXPECT_EQ(TFrmAutoProgrammingProgress::LiveCount(), liveBefore); // closed and freed
    VKTModel::gProgressFormClass = previous;
}

TEST(AutoProgrammingProgress, TheWindowsLayoutAndTheBarsRange) {
    auto* window = Rtl::New<TFrmAutoProgrammingProgress>();
    EXPECT_EQ(window->ClientWidth(), 311);
    EXPECT_EQ(window->ClientHeight(), 132);
    EXPECT_EQ(window->ProgressBar->Min(), 0);
    EXPECT_EQ(window->ProgressBar->Max(), 1000);
    EXPECT_EQ(window->aniProgress->StopFrame, 20);
    EXPECT_EQ(window->aniProgress->Frame(), 20);
    EXPECT_FALSE(window->GetProgrammingInProgress());
    EXPECT_TRUE(window->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window->Widget()->windowFlags() & Qt::WindowMinimizeButtonHint);
    // A bar position outside the range is held inside it.
    window->HandleMessage({VKTModel::kProgressPositionMessage, 0, 5000});
    EXPECT_EQ(window->ProgressBar->Position(), 1000);
    window->Free();
}

} // namespace VKTFamilyUITests
