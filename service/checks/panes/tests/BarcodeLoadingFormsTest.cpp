// The forms of the barcode and plate loading checks against the plate simulator, offscreen: their captions,
// panels and colour schemes, the values shown as the checks publish them, the hand-held scanner's edit typed into
// by a test's keyboard, and the loading panel's buttons with their warnings. Each form is kept as a screenshot
// under screenshots/framework/.

#include "service/checks/panes/CheckMwpBarcodeFrm.h"
#include "service/checks/panes/CheckMwpLoadingFrm.h"

#include "service/checks/objects/testsupport/BarcodeLoadingInstructions.h"
#include "CheckFormTest.h"

#include "service/framework/testsupport/ViewsTestSupport.h"
#include "service/framework/views/alarms/HTMLHelpView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace BarcodeLoadingFormsTests {

using namespace CheckPanes;
using namespace CUIControls;

// Drives the two barcode scanner forms, the barcode-on-loading form and the loading panel by
// pressing their buttons and changing the simulator's replies with Say. Values that come from a
// running check are waited for, while those handed to a form with Publish are compared at once.
// Keyboard input is sent to the widget as Qt key events, so the edit's own handling of selection
// and Enter is exercised. Dialogs are answered with DialogAnswer and collected in Dialogs, which
// lets a test choose OK or Cancel before the click and see afterwards what was asked. The loading
// panel needs no Start: its sensors are shown on opening, and a test waits for the ready state
// before pressing a button that acts on the instrument.
class BarcodeLoadingForms : public CheckTestKit::TCheckFormTest {
protected:
    BarcodeLoadingForms() : TCheckFormTest(CheckTestKit::kBarcodeLoadingInstructions) {}
    // Set up before each test, so a button that asks for confirmation gets its answer within the
    // click.
    void SetUp() override { AnswerDialogs(); }
    bool Instructed(const std::string& text) { return Until([&] { return Form->lblInstruction->Caption() == text; }); }
    // Keys typed into a control's widget as a keyboard types them.
    static void Type(UiKit::TControl& control, const std::string& text) {
        for (char c : text) {
            // Qt numbers its letter keys by the upper-case character, so 'b' becomes Key_A + 1,
            // which is Key_B. Upper-case letters, digits and '-' already equal their key codes and
            // pass unchanged. The event's text still carries the character as typed.
            const int key = c >= 'a' && c <= 'z' ? c - 'a' + Qt::Key_A : c;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
            // sendEvent delivers before it returns, so the event can live on the stack and the
            // edit's text can be checked right after Type.
            QApplication::sendEvent(control.Widget(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(control.Widget(), &release);
        }
    }
    // Sent as a key of its own because Return has a key code that differs from its character; "\r"
    // is the text that goes with it.
    static void Enter(UiKit::TControl& control) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(control.Widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(control.Widget(), &release);
    }
};

// ---- the barcode checks

TEST_F(BarcodeLoadingForms, TheScannerAdjustmentShowsTheQualityInItsSchemeAndPassesAtTheLeastQuality) {
    Connect();
    auto& form = Open<TfrmAdjustBarcodeScanner>("TfrmAdjustBarcodeScanner", 8002);
    EXPECT_EQ("8.2 Adjust internal Barcode Scanner", form.Caption());
    EXPECT_EQ("Barcode Quality [%]", form.lblOutput1->Caption());
    EXPECT_EQ("Adjust Scanner", form.lblCheckOutput->Caption());
    EXPECT_TRUE(form.pnlOutputValue1->Visible());
    ASSERT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
    form.btnStart->Click();
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "95 %", csCondNormal));
    // The check now waits for Next and goes on reading the scanner meanwhile, so the replies set
    // below show up without another press.
    ASSERT_TRUE(Until([&] { return form.btnNext->Enabled(); }));
    // Without the blank after "$$Z" no quality is taken from the reply: the form shows a dash in
    // alarm, and the 95 is not used.
    Say("scanner-test=$$Z95%");
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "- %", csCondAlarm));
    Say("scanner-test=$$Z 12%");
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "12 %", csCondAlarm));
    // 80 is shown as normal and passes, while 12 was an alarm, so this value checks the passing
    // side of the limit.
    Say("scanner-test=$$Z 80%");
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "80 %", csCondNormal));
    ViewsTest::Shot(form, "checks_adjust_barcode_scanner");
    // Pressed while 80 % is on show; the verdict rests on that last reading and not on the alarms
    // before it.
    form.btnNext->Click();
    ASSERT_TRUE(Until([&] { return form.pnlTestResult->Caption() == CheckCore::RESULT_PASSED; }));
    EXPECT_EQ("80 %", form.pnlOutputValue1->Caption());
}

TEST_F(BarcodeLoadingForms, TheBarcodeOnLoadingShowsTheCodeAndTheSoftwareVersion) {
    // Both replies are set before the form opens: the version is read at the start, the code when
    // the plate is in.
    Connect({"--component", "scanner-last=PLATE-3", "--component", "scanner-release=V2.7"});
    auto& form = Open<TfrmCheckMwpBarcode>("TfrmCheckMwpBarcode", 8001);
    EXPECT_EQ("8.1 Check Barcode on Loading", form.Caption());
    EXPECT_FALSE(form.lblCheckOutput->Visible());
    EXPECT_FALSE(form.pnlTestResult->Visible());
    // Compares the pointers: the general output panel has to be this form's own panel, not another
    // with the same look.
    EXPECT_EQ(form.pnlOutputPowerSupply, form.pnlOutput);
    EXPECT_EQ("Barcode", form.lblOutputBlock1->Caption());
    EXPECT_EQ("Software Version", form.lblOutputBlock2->Caption());
    ASSERT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
    form.btnStart->Click();
    // The version appears before any plate is asked for, so it does not depend on a code having
    // been read.
    ASSERT_TRUE(Until([&] { return form.pnlOutputBarcodeValue2->Caption() == "V2.7"; }));
    ASSERT_TRUE(Instructed("Put a plate in."));
    ASSERT_TRUE(Until([&] { return form.btnNext->Enabled(); }));
    form.btnNext->Click();
    ASSERT_TRUE(Instructed("A plate's barcode read. Again?"));
    // Read without waiting: the code has to be on the panel by the time the instruction that
    // reports it appears.
    EXPECT_EQ("PLATE-3", form.pnlOutputBarcodeValue1->Caption());
    ASSERT_TRUE(Until([&] { return form.btnNo->Enabled(); }));
    ViewsTest::Shot(form, "checks_mwp_barcode");
    // Changed before No is pressed, so the panel shows whether the code is read once more on the
    // way out. The reply "$$Z" is then displayed as it came.
    Say("scanner-last=$$Z");
    form.btnNo->Click();
    ASSERT_TRUE(Instructed("Take the plate out."));
    EXPECT_EQ("$$Z", form.pnlOutputBarcodeValue1->Caption());
    ASSERT_TRUE(Until([&] { return form.btnNext->Enabled(); }));
    form.btnNext->Click();
    // This form hides its result panel, so the end and the verdict are asked of the check itself.
    ASSERT_TRUE(Until([&] { return form.DiagnosticCheck()->CheckState() == CheckCore::idsFinished; }));
    EXPECT_TRUE(form.DiagnosticCheck()->CheckPassed());
}

TEST_F(BarcodeLoadingForms, TheHandheldScannersEditIsEnabledOnlyAfterStartAndEnterSelectsTheCode) {
    Connect();
    auto& form = Open<TfrmCheckExtBarcodeScanner>("TfrmCheckExtBarcodeScanner", 8003);
    EXPECT_EQ("8.3 Check Barcode Scanner ext. (Handheld)", form.Caption());
    EXPECT_EQ("Read Barcode", form.lblOutputBlock1->Caption());
    EXPECT_FALSE(form.btnNext->Visible());
    ASSERT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
    // Before Start the edit is closed and the description is open; Start swaps the two.
    EXPECT_FALSE(form.edtScannerData->Enabled());
    EXPECT_TRUE(form.vwrDescription->Enabled());
    form.btnStart->Click();
    ASSERT_TRUE(Until([&] { return form.edtScannerData->Enabled(); }));
    EXPECT_FALSE(form.vwrDescription->Enabled());
    // The check is running, yet the form is not busy: it only waits for input.
    EXPECT_FALSE(form.Busy());
    Type(*form.edtScannerData, "ABC-123");
    EXPECT_EQ("ABC-123", form.edtScannerData->Text());
    // Typing alone selects nothing, so the selection found after Enter is Enter's doing.
    EXPECT_EQ("", form.edtScannerData->SelText());
    Enter(*form.edtScannerData);
    EXPECT_EQ("ABC-123", form.edtScannerData->SelText()); // the next scan replaces it
    Type(*form.edtScannerData, "XY-9");
    // Had the first code not been selected, the edit would now read "ABC-123XY-9".
    EXPECT_EQ("XY-9", form.edtScannerData->Text());
    ViewsTest::Shot(form, "checks_ext_barcode_scanner");
    // Reading codes does not end this check; it goes on taking scans.
    EXPECT_EQ(CheckCore::idsRunning, form.DiagnosticCheck()->CheckState());
}

// ---- the loading's operating panel

TEST_F(BarcodeLoadingForms, TheLoadingPanelShowsItsSensorsAndTheMwpTypeOnlyAfterLoad) {
    // The detection is switched on by flag 13, and a reading of 0 means that a plate is seen; a
    // reading of 2, used further down, means none.
    Connect({"--component", "flag.13=1", "--component", "mwp-detection=0"});
    auto& form = Open<TfrmCheckMwpLoading>("TfrmCheckMwpLoading", 3003);
    EXPECT_EQ("3.3 Check MWP Loading", form.Caption());
    EXPECT_FALSE(form.lblCheckOutput->Visible());
    EXPECT_FALSE(form.pnlTestResult->Visible());
    EXPECT_EQ(form.pnlOutputMWP, form.pnlOutput);
    EXPECT_EQ(form.pnlInputMwpLoading, form.pnlInput);
    const char* labels[] = {"MWP Type Sensor", "X-Axis Light Barrier", "Z-Axis Light Barrier", "Door State", "MWP Type"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(labels[i], form.lblOutputMWP[i]->Caption());
    EXPECT_EQ("Unknown", form.pnlOutputMWPValue[4]->Caption());
    EXPECT_EQ(csAreaTabSelected, form.pnlOutputMWPValue[4]->CUI()->ColorScheme());
    const std::pair<TTntCUIButton*, const char*> buttons[] = {
        {form.btnUnlock, "Unlock"}, {form.btnLock, "Lock"},       {form.btnLoad, "Load"},
        {form.btnUnload, "Unload"}, {form.btnPress, "Press"},     {form.btnRelease, "Release"},
        {form.btnEnableMWP, "Enable MWP Check"}, {form.btnDisableMWP, "Disable MWP Check"}};
    for (const auto& [button, caption] : buttons) EXPECT_EQ(caption, button->Caption());
    // No button has been pressed yet: the panel reports its sensors as soon as it is open.
    ASSERT_TRUE(Shows(form.pnlOutputMWPValue[3], "Locked", csCondNormal));
    ASSERT_TRUE(Shows(form.pnlOutputMWPValue[0], "Activ", csCondWarn));
    ASSERT_TRUE(Shows(form.pnlOutputMWPValue[1], "Inactiv", csCondNormal)); // the X barrier set
    ASSERT_TRUE(Shows(form.pnlOutputMWPValue[2], "Activ", csCondWarn));     // the Z barrier clear
    EXPECT_EQ("Unknown", form.pnlOutputMWPValue[4]->Caption()); // a plate seen, but not loaded by this form
    ASSERT_TRUE(Until([&] { return form.TestState() == CheckCore::STATE_READY; }));
    form.btnLoad->Click();
    // These three are checked without a wait, so the click itself has to set them before it
    // returns, not the worker later.
    EXPECT_TRUE(form.IsLoaded());
    EXPECT_EQ(CheckCore::STATE_RUNNING, form.TestState());
    EXPECT_TRUE(form.Busy());
    // The type needs both a seen plate and a load made by this form. The sensor has not changed
    // since it read "Unknown"; the load alone makes the difference.
    ASSERT_TRUE(Shows(form.pnlOutputMWPValue[4], "MWP 96", csCondNormal));
    // Both conditions are awaited together, so Unload is not pressed while the form is still busy
    // with the load.
    ASSERT_TRUE(Until([&] { return form.TestState() == CheckCore::STATE_READY && !form.Busy(); }));
    ViewsTest::Shot(form, "checks_mwp_loading");
    // Unload forgets the load: once the sensor sees no plate the type is unknown again.
    form.btnUnload->Click();
    EXPECT_FALSE(form.IsLoaded());
    EXPECT_EQ(CheckCore::LBT_SEL_2, form.DiagnosticCheck()->LastAction());
    // Takes the plate away from the sensor, then puts it back below. "Unknown" after its return
    // shows that the form has forgotten the load and is not just following the sensor.
    Say("mwp-detection=2");
    ASSERT_TRUE(Shows(form.pnlOutputMWPValue[0], "Inactiv", csCondNormal));
    ASSERT_TRUE(Shows(form.pnlOutputMWPValue[4], "Unknown", csAreaTabSelected));
    Say("mwp-detection=0");
    ASSERT_TRUE(Shows(form.pnlOutputMWPValue[0], "Activ", csCondWarn));
    EXPECT_EQ("Unknown", form.pnlOutputMWPValue[4]->Caption());
    ASSERT_TRUE(Until([&] { return form.TestState() == CheckCore::STATE_READY; }));
    form.btnUnlock->Click();
    ASSERT_TRUE(Shows(form.pnlOutputMWPValue[3], "Unlocked", csCondWarn));
    // Values the sensor display does not know read "Off"; the barriers and the door follow their Booleans.
    Publish(form, "OutputValue1", Rtl::Variant("Sensor?"));
    // Publish reaches the form directly, so the panel is compared at once. A word it does not know
    // gives the inactive scheme, not an alarm.
    EXPECT_EQ("Off", form.pnlOutputMWPValue[0]->Caption());
    EXPECT_EQ(csCondInactiv, form.pnlOutputMWPValue[0]->CUI()->ColorScheme());
    Publish(form, "OutputValue2", Rtl::Variant(true));
    EXPECT_EQ("Activ", form.pnlOutputMWPValue[1]->Caption());
    Publish(form, "OutputValue3", Rtl::Variant(false));
    EXPECT_EQ("Inactiv", form.pnlOutputMWPValue[2]->Caption());
    EXPECT_EQ(csCondNormal, form.pnlOutputMWPValue[2]->CUI()->ColorScheme());
}

TEST_F(BarcodeLoadingForms, PressAsksFirstAndCancelSendsNothingAndDisablingTheDetectionWarnsAndReadsOff) {
    Connect({"--component", "flag.13=1", "--component", "mwp-detection=0"});
    auto& form = Open<TfrmCheckMwpLoading>("TfrmCheckMwpLoading", 3003);
    ASSERT_TRUE(Shows(form.pnlOutputMWPValue[0], "Activ", csCondWarn));
    ASSERT_TRUE(Until([&] { return form.TestState() == CheckCore::STATE_READY; }));
    // The moves sent so far are the baseline, since opening the form may already have caused some.
    const std::size_t moves = Commands("2 10181").size();
    DialogAnswer = ServiceDefinitions::mbCancel;
    form.btnPress->Click();
    // Exactly one question, and the state below is still ready: the answer is taken before
    // anything is started.
    EXPECT_EQ((std::vector<std::string>{kPressWarning}), Dialogs);
    EXPECT_EQ(CheckCore::STATE_READY, form.TestState());
    EXPECT_FALSE(form.Busy());
    EXPECT_NE(CheckCore::LBT_SEL_5, form.DiagnosticCheck()->LastAction());
    // That nothing is sent cannot be waited for with a condition, so the GUI is pumped for at
    // least 40 ms to give an unwanted command time to turn up.
    for (int i = 0; i < 20; ++i) { // a while
        ViewsTest::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(moves, Commands("2 10181").size());
    DialogAnswer = ServiceDefinitions::mbOK;
    form.btnPress->Click();
    // The same click with OK sends a move. The count has to rise above the baseline first,
    // otherwise the last command could be an older one.
    ASSERT_TRUE(Until([&] { return Commands("2 10181").size() > moves; }));
    EXPECT_EQ("2 10181 2 -490500 0", Commands("2 10181").back());
    ASSERT_TRUE(Until([&] { return form.TestState() == CheckCore::STATE_READY; }));
    // Dialogs holds two press warnings by now, the cancelled and the accepted one; emptied, it
    // shows just the next question.
    Dialogs.clear();
    form.btnDisableMWP->Click();
    EXPECT_EQ((std::vector<std::string>{kDisableMWPWarning}), Dialogs);
    ASSERT_TRUE(Until([&] { return !Commands("202 61").empty(); }));
    // The command carries 13 and 0: the flag that was set to 1 when connecting is cleared. It is
    // sent once.
    EXPECT_EQ((std::vector<std::string>{"202 61 13 0"}), Commands("202 61"));
    // The simulated sensor still reads 0, a plate seen, but with the detection off the panel shows
    // "Off" instead of that reading.
    ASSERT_TRUE(Shows(form.pnlOutputMWPValue[0], "Off", csCondInactiv));
    EXPECT_EQ("Unknown", form.pnlOutputMWPValue[4]->Caption());
    // The instrument stops: every button of the panel is disabled.
    form.StopCheck(ServiceDefinitions::istFailure);
    // Named one by one so that a button left enabled is reported by its caption.
    for (TTntCUIButton* b : {form.btnUnlock, form.btnLock, form.btnLoad, form.btnUnload, form.btnPress, form.btnRelease,
                             form.btnEnableMWP, form.btnDisableMWP})
        EXPECT_FALSE(b->Enabled()) << b->Caption();
}

} // namespace BarcodeLoadingFormsTests
