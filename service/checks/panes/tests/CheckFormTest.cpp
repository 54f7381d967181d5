/*
 * Makes a check form by its class name and waits on it from the test's own thread, pumping the
 * views between looks. OpenForm keeps the form in Form, and the rig, Until, Shows and Result wait
 * through Within under one time limit. TearDown frees the form, then clears the static dialog
 * hook, which captures the fixture and would otherwise outlive it.
 */
#include "CheckFormTest.h"

#include "service/framework/testsupport/ViewsTestSupport.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <clocale>
#include <thread>

namespace CheckTestKit {

TCheckFormTest::TCheckFormTest(const char* instructions, int waitMs)
    : Rig(instructions, [waitMs](const std::function<bool()>& done) { return Within(done, waitMs); }), FWaitMs(waitMs) {
    std::setlocale(LC_ALL, "C");
}

void TCheckFormTest::SetUpTestSuite() { TCheckRig::LoadStatusPackage(); }

void TCheckFormTest::TearDownTestSuite() { TCheckRig::UnloadStatusPackage(); }

void TCheckFormTest::TearDown() {
    Form.reset();
    AppFrameBaseViews::TDlgCUIMessage::OnDialogReady = nullptr;
}

CheckPanes::TFraDiagnosticCheckBase* TCheckFormTest::OpenForm(const char* className, int number) {
    // The new form is created before the one held so far is deleted; references to the old one end
    // here.
    Form.reset(CheckPanes::CreateCheckForm(className, number));
    if (!Form) return nullptr;
    Form->Show();
    Form->FormShow();
    Form->FormActivate();
    return Form.get();
}

bool TCheckFormTest::Within(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        // done is asked before the clock, so a condition that already holds succeeds even with ms
        // = 0.
        if (std::chrono::steady_clock::now() > end) return false;
        ViewsTest::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool TCheckFormTest::Shows(CUIControls::TTntCUIPanel* panel, const std::string& caption,
                           CUIControls::TColorScheme scheme) const {
    return Until([&] { return panel->Caption() == caption && panel->CUI()->ColorScheme() == scheme; });
}

bool TCheckFormTest::Result(const char* result) const {
    return Until([&] { return Form->pnlTestResult->Caption() == result; });
}

void TCheckFormTest::Publish(CheckPanes::TFraDiagnosticCheckBase& form, const char* name, const Rtl::Variant& value) {
    Rtl::Variant v(value);
    form.BODataChangedHandler(name, v);
}

void TCheckFormTest::AnswerDialogs() {
    AppFrameBaseViews::TDlgCUIMessage::OnDialogReady = [this](AppFrameBaseViews::TDlgCUIMessage& d) {
        Dialogs.push_back(d.Msg);
        const ServiceDefinitions::TMsgDlgBtn answer = DialogAnswer;
        // The click is queued on the dialog's widget, so it runs from the event loop and is
        // dropped if the widget goes first.
        QTimer::singleShot(0, d.Widget(), [&d, answer] { d.Button(answer)->Click(); });
    };
}

} // namespace CheckTestKit
