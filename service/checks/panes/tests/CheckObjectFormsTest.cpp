// The forms of the instrument checks against the plate simulator, offscreen: their captions, panels, buttons and
// colour schemes, the buttons answering the checks' selections, the values shown as the checks publish them, the
// lamp's failing state query in its error dialog and what closing each form leaves on the instrument. Each form
// is kept as a screenshot under screenshots/framework/.

#include "service/checks/panes/CheckDoorLockFrm.h"
#include "service/checks/panes/CheckLampFrm.h"
#include "service/checks/panes/CheckPowerSupplyFrm.h"

#include "service/checks/objects/CheckDoorLock.h"
#include "CheckFormTest.h"

#include "foundation/util/system/tcGUI.h"
#include "service/framework/testsupport/ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace CheckObjectFormsTests {

using namespace CheckPanes;
using namespace CUIControls;

// The ids other than 0000 are the numbers the tests below pass to Open. Several tests take a
// filled instruction label as the sign that the check has got going, so those checks need a text
// here.
constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="2102"><Instruction id="1" text="Switch the lamp."/></Check>
  <Check id="3004"><Instruction id="1" text="Lock and unlock the door."/></Check>
  <Check id="6001"><Instruction id="1" text="Pick a colour."/></Check>
  <Check id="6002"><Instruction id="1" text="Press the load button."/><Instruction id="2" text="Loading moves in."/></Check>
  <Check id="5001"><Instruction id="1" text="Reading the voltages."/></Check>
  <Check id="5002"><Instruction id="1" text="Switch the fans."/></Check>
</DiagnosticChecks>)";

// Records the tones instead of sounding them.
struct TToneRecorder : BaseRuntime::tcGUI::THeadlessGuiHost {
    // A tone of 880 Hz for 150 ms is kept as "880/150", the spelling the load button test
    // compares.
    void Tone(std::int32_t hz, std::int32_t ms) override { Tones.push_back(std::to_string(hz) + "/" + std::to_string(ms)); }
    std::vector<std::string> Tones;
};

class CheckObjectForms : public CheckTestKit::TCheckFormTest {
protected:
    CheckObjectForms() : TCheckFormTest(kInstructions) {}
    // Hooked before a form exists, so that a dialog raised while one opens is answered too.
    // DialogAnswer is left at its default, OK.
    void SetUp() override { AnswerDialogs(); }
    // The selection's button pressed: busy and "Running..." until the check waits again.
    void Press(TTntCUIButton* button) {
        // Counted before the click, so that commands sent from within the click itself are seen as
        // new ones.
        const std::size_t before = Commands().size();
        button->Click();
        // Nothing is pumped between the click and these two expectations: the form has to switch
        // to running and busy inside the click, not when the worker reports back.
        EXPECT_EQ(CheckCore::STATE_RUNNING, Form->TestState());
        EXPECT_TRUE(Form->Busy());
        // The command count is unfiltered, so a periodic query counts as well as the button's own
        // command; the return to STATE_READY is what shows that the selection has been handled. A
        // failing ASSERT_TRUE leaves only Press, and the calling test goes on.
        ASSERT_TRUE(Until([&] { return Commands().size() > before && Form->TestState() == CheckCore::STATE_READY; }));
        EXPECT_FALSE(Form->Busy());
    }
};

TEST_F(CheckObjectForms, TheLampFormSwitchesTheLampShowsItsStateInItsColourAndTheFailingQueryInADialog) {
    // The lamp starts in state 3 on the simulator, which the form has to show as "Off" before a
    // button is pressed.
    Connect({"--component", "lamp=3"});
    auto& form = Open<TfrmCheckLamp>("TfrmCheckLamp", 2102);
    EXPECT_EQ("2.1.2 Check Lamp", form.Caption());
    EXPECT_EQ("2.1.2 Check Lamp", form.DiagnosticCheck()->Name());
    EXPECT_EQ("Lamp State", form.lblOutput1->Caption());
    EXPECT_FALSE(form.lblCheckOutput->Visible());
    EXPECT_FALSE(form.pnlTestResult->Visible());
    EXPECT_TRUE(form.pnlOutputValue1->Visible());
    EXPECT_EQ(form.pnlInputLamp, form.pnlInput);
    EXPECT_EQ("On", form.btnLampOn->Caption());
    EXPECT_EQ("Off", form.btnLampOff->Caption());
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Off", csCondNormal));
    // Waits for the check's first wait for a selection. Press expects its click to be taken at
    // once, which holds only when the check is ready for one.
    ASSERT_TRUE(Until([&] { return form.TestState() == CheckCore::STATE_READY && form.lblInstruction->Caption() != ""; }));
    Press(form.btnLampOn); // back to "Ready" once the lamp is on
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "On", csCondWarn));
    ViewsTest::Shot(form, "checks_lamp");
    Press(form.btnLampOff);
    // Off is pressed a second time with the lamp already switched off. The list below holds the
    // commands of the three presses in their order, so one more or one fewer fails the test.
    Press(form.btnLampOff);
    // Off: switched on without waiting, then waited for while it warmed up.
    EXPECT_EQ((std::vector<std::string>{"104 3", "104 3", "104 2", "104 2"}), Commands("104"));
    // The states the simulator is not driven into here. "Warmup" shares its scheme with "On", and
    // the last two rows show that texts without a condition of their own get the neutral scheme.
    const std::pair<const char*, TColorScheme> rows[] = {
        {"Warmup", csCondWarn}, {"Failure", csCondAlarm}, {"None", csAreaTabSelected}, {"Undefined", csAreaTabSelected}};
    for (const auto& [text, scheme] : rows) {
        // Publish calls the form's handler directly, so the caption and the scheme can be read on
        // the next lines without a wait.
        Publish(form, "OutputValue1", text);
        EXPECT_EQ(text, form.pnlOutputValue1->Caption());
        EXPECT_EQ(scheme, form.pnlOutputValue1->CUI()->ColorScheme()) << text;
    }
    // The instrument stops answering: the timer's query fails once, shown with the command's name.
    Rig.Sim().Say("DOWN");
    ASSERT_TRUE(Until([&] { return !Dialogs.empty(); }));
    // The whole list is compared, so a second dialog recorded by now would fail as well as a wrong
    // text.
    EXPECT_EQ((std::vector<std::string>{"Command \"LampIntensity\" of the resource-server failed.\nRestart the check"}), Dialogs);
    EXPECT_EQ(CheckCore::idsAborted, form.DiagnosticCheck()->CheckState());
}

TEST_F(CheckObjectForms, TheDoorLockFormShowsTheLockAndTheDoorAndUnknownForOtherValues) {
    Connect();
    auto& form = Open<TfrmCheckDoorLock>("TfrmCheckDoorLock", 3004);
    EXPECT_EQ("3.4 Check Door Lock", form.Caption());
    EXPECT_EQ("Lock State", form.lblOutput1->Caption());
    EXPECT_EQ("Door State", form.lblOutput2->Caption());
    EXPECT_EQ(form.pnlInputDoorLock, form.pnlInput);
    // The lock reads "Unknown" until one of the two buttons has been pressed, while the door's
    // state is shown from the start.
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Unknown", csAreaTabSelected));
    ASSERT_TRUE(Shows(form.pnlOutputValue2, "Closed", csCondNormal));
    // The door is moved on the simulator and no button is pressed, so the form has to follow the
    // instrument by itself. The values give 0 "Open" and 2 "Unknown"; the simulator's starting
    // value gives "Closed".
    Say("door=0");
    ASSERT_TRUE(Shows(form.pnlOutputValue2, "Open", csCondWarn));
    Say("door=2");
    ASSERT_TRUE(Shows(form.pnlOutputValue2, "Unknown", csAreaTabSelected));
    ASSERT_TRUE(Until([&] { return form.TestState() == CheckCore::STATE_READY; }));
    Press(form.btnLock);
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Locked", csCondNormal));
    ViewsTest::Shot(form, "checks_door_lock");
    Press(form.btnUnlock);
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Unlocked", csCondWarn));
    // The prefix keeps other commands out of the comparison. The last figure is the selection: 1
    // for Lock, 0 for Unlock.
    EXPECT_EQ((std::vector<std::string>{"2 5377 0 1", "2 5377 0 0"}), Commands("2 5377"));
    form.btnCancel->Click();
    // Read straight after the click: the cancel itself has to stop the timer. The check can still
    // be reached because the fixture keeps the form until TearDown.
    EXPECT_FALSE(dynamic_cast<CheckObjects::TCheckDoorLock*>(form.DiagnosticCheck())->DoorSwitchTimer().Enabled());
}

TEST_F(CheckObjectForms, TheLedFormColoursBothLedsAndClosingLeavesThemInTheirNormalColours) {
    Connect({"--component", "loading=5"}); // open: the loading LED flashes orange
    auto& form = Open<TfrmCheckLEDs>("TfrmCheckLEDs", 6001);
    EXPECT_EQ("6.1 Check LED's", form.Caption());
    EXPECT_EQ("LED Instrument", form.lblOutput1->Caption());
    EXPECT_EQ("LED Loading", form.lblOutput2->Caption());
    ASSERT_TRUE(Until([&] { return form.TestState() == CheckCore::STATE_READY && form.lblInstruction->Caption() != ""; }));
    // One press colours both LEDs, so red is looked for in both panels; for orange and green one
    // panel each is enough.
    Press(form.btnLedRed);
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Red", csCondAlarm));
    ASSERT_TRUE(Shows(form.pnlOutputValue2, "Red", csCondAlarm));
    Press(form.btnLedOrange);
    ASSERT_TRUE(Shows(form.pnlOutputValue2, "Orange", csCondWarn));
    Press(form.btnLedGreen);
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Green", csCondNormal));
    ViewsTest::Shot(form, "checks_leds");
    // Taken before the cancel to tell the closing commands from those of the three colour buttons.
    const std::size_t before = Commands("2 5376").size();
    form.btnCancel->Click();
    const std::vector<std::string> sent = Commands("2 5376");
    // Skips the first "before" entries. What is left has to be exactly the two closing commands,
    // LED 0 first and LED 1 second.
    EXPECT_EQ((std::vector<std::string>{"2 5376 0 3", "2 5376 1 6"}), std::vector<std::string>(sent.begin() + std::ptrdiff_t(before), sent.end()));
    // The empty texts of the close keep the schemes.
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "", csCondNormal));
    // csCondNormal is what the green press left behind, so an empty text changes the caption and
    // not the colour.
    ASSERT_TRUE(Shows(form.pnlOutputValue2, "", csCondNormal));
}

TEST_F(CheckObjectForms, TheLoadButtonFormShowsTheButtonTonesWhileHeldAndMovesTheLoadingInOnClose) {
    TToneRecorder tones;
    // Declared after the recorder and therefore destroyed before it: the registration holds the
    // recorder's address and must not outlast it.
    BaseRuntime::tcGUI::TGuiHostRegistration host(&tones);
    Connect();
    auto& form = Open<TfrmCheckLoadButton>("TfrmCheckLoadButton", 6002);
    EXPECT_EQ("6.2 Check Load Button", form.Caption());
    EXPECT_FALSE(form.btnStart->Visible());
    EXPECT_FALSE(form.btnNext->Visible());
    EXPECT_EQ("Button State", form.lblOutput1->Caption());
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Released", csCondNormal));
    // A released button gives no tone, so the tones counted below come from holding it.
    EXPECT_TRUE(tones.Tones.empty());
    Say("button=1");
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Pressed", csCondWarn));
    // Two tones, not one: the tone has to repeat while the button stays down.
    ASSERT_TRUE(Until([&] { return tones.Tones.size() >= 2; }));
    EXPECT_EQ("880/150", tones.Tones.front());
    ViewsTest::Shot(form, "checks_load_button");
    Say("button=0");
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Released", csCondNormal));
    form.btnCancel->Click();
    // The single command under this prefix comes from the close, as no other button of the form
    // was clicked.
    EXPECT_EQ((std::vector<std::string>{"2 1001 1"}), Commands("2 1001"));
    // The cancel completes the check's state and still shows a failed result, because the check
    // had reached no verdict when it was closed.
    EXPECT_EQ(CheckCore::idsCompleted, form.DiagnosticCheck()->CheckState());
    EXPECT_EQ(CheckCore::RESULT_FAILED, form.pnlTestResult->Caption());
}

TEST_F(CheckObjectForms, ThePowerSupplyFormShowsTheFiveVoltagesAndPasses) {
    Connect({"--component", "power5v=5000", "--component", "power24v.1=24130", "--component", "power24v.2=500",
             "--component", "power24v.3=0", "--component", "power24v.4=24000"});
    auto& form = Open<TfrmCheckPowerSupply>("TfrmCheckPowerSupply", 5001);
    EXPECT_EQ("5.1 Check Power Supply", form.Caption());
    EXPECT_FALSE(form.btnNext->Visible());
    EXPECT_FALSE(form.pnlOutputPowerSupply->Enabled());
    EXPECT_EQ(form.pnlOutputPowerSupply, form.pnlOutput);
    EXPECT_EQ(form.pnlOutputPowerSupply->Height(), form.pnlInput->Height());
    const char* labels[] = {"Power 5V", "Power 24V 1", "Power 24V 2", "Power 24V 3", "Power 24V 4"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(labels[i], form.lblOutputBlock[i]->Caption());
    // Start may be clicked only once it is enabled, so the test waits for that and not for an
    // instruction text.
    ASSERT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
    form.btnStart->Click();
    ASSERT_TRUE(Until([&] { return form.pnlTestResult->Caption() == CheckCore::RESULT_PASSED; }));
    // The simulator's figures divided by 1000, with one decimal and no leading zero: 24130 gives
    // "24.1 V", 500 gives ".5 V" and 0 gives ".0 V".
    const char* shown[] = {"5.0 V", "24.1 V", ".5 V", ".0 V", "24.0 V"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shown[i], form.pnlOutputBlockValue[i]->Caption()) << i;
    EXPECT_EQ(csCondNormal, form.pnlTestResult->CUI()->ColorScheme());
    EXPECT_FALSE(form.Busy());
    ViewsTest::Shot(form, "checks_power_supply");
}

TEST_F(CheckObjectForms, TheFansFormSwitchesEachFanAndClosingPutsThemBack) {
    Connect({"--app-version", "1.5.0.0", "--component", "lamp-flags=6"});
    auto& form = Open<TfrmCheckFans>("TfrmCheckFans", 5002);
    EXPECT_EQ("5.2 Check Fans", form.Caption());
    const std::pair<TTntCUILabel*, const char*> labels[] = {
        {form.lblOutput1, "Block Cycler Fans"}, {form.lblOutput2, "Electronic Rack Fan"}, {form.lblOutput3, "Lamp Fan"}};
    // The rows lie 40 apart starting at 12, which gives 12, 52 and 92; the third value panel is
    // then expected at the same 92 as its label.
    int top = 12;
    for (const auto& [label, caption] : labels) {
        EXPECT_EQ(caption, label->Caption());
        EXPECT_EQ(top, label->Top());
        top += 40;
    }
    EXPECT_EQ(92, form.pnlOutputValue3->Top());
    EXPECT_FALSE(form.pnlTestResult->Visible());
    // The first and third fans read "Unknown" until a button sets them, while the rack fan's state
    // is known at once.
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Unknown", csAreaTabSelected));
    ASSERT_TRUE(Shows(form.pnlOutputValue2, "Slow", csCondWarn));
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "Unknown", csAreaTabSelected));
    ASSERT_TRUE(Until([&] { return form.TestState() == CheckCore::STATE_READY && form.lblInstruction->Caption() != ""; }));
    Press(form.btnThermoBlockFast);
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Fast", csCondWarn));
    Press(form.btnElectronicRackFanOff);
    ASSERT_TRUE(Shows(form.pnlOutputValue2, "Off", csCondNormal));
    Press(form.btnLampOff);
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "Off", csCondNormal));
    Press(form.btnLampOn);
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "On", csCondWarn));
    // No button leads to this text, so it is handed to the form directly to see the alarm colour.
    Publish(form, "OutputValue1", "Failure");
    EXPECT_EQ(csCondAlarm, form.pnlOutputValue1->CUI()->ColorScheme());
    ViewsTest::Shot(form, "checks_fans");
    // No prefix is used here, because closing sends commands to several modules and their order
    // counts too: the four below have to be everything sent from the click on.
    const std::size_t before = Commands().size();
    form.btnCancel->Click();
    const std::vector<std::string> sent = Commands();
    // The lamp fan was switched on by the button: its flags hold 2 again.
    EXPECT_EQ((std::vector<std::string>{"1 1294 1 1", "1 1294 0 0", "3 1640", "3 1513 2 1"}),
              std::vector<std::string>(sent.begin() + std::ptrdiff_t(before), sent.end()));
}

} // namespace CheckObjectFormsTests
