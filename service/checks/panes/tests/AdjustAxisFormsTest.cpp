// The forms of the light-barrier adjustments against the plate simulator, offscreen: their captions and panels,
// the barrier's state, position and deviation in their colours while the technician adjusts and measures, the
// tones, and the door locked with Z sent home when the X form is cancelled. Each form is kept as a screenshot
// under screenshots/framework/.

#include "service/checks/panes/AdjustXAxisFrm.h"
#include "service/checks/panes/AdjustZAxisFrm.h"

#include "service/checks/objects/testsupport/CheckRig.h"

#include "foundation/util/system/tcGUI.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/framework/testsupport/ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace AdjustAxisFormsTests {

using namespace CheckPanes;
using namespace CUIControls;

// Runs the Z and X adjustment forms through whole checks, with the simulator's settings standing
// in for the technician's hands. The fixture connects the rig, makes the form by class name and
// presses Start; a test then changes a component with Say, presses Next or a Yes/No answer, and
// waits for the panel to follow. The check reports from a worker, so waits go through Until, which
// pumps the GUI between polls. Tones are recorded under a lock by a host registered for the
// fixture's lifetime. The instruction texts below are what Next matches on, so a changed text has
// to be changed in the tests as well.
constexpr const char* kAdjustInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="3001"><Instruction id="2" text="Measuring the barrier"/><Instruction id="3" text="Adjust the barrier."/><Instruction id="4" text="Free the axis."/></Check>
  <Check id="3002"><Instruction id="1" text="Door open."/><Instruction id="2" text="Ready to measure?"/><Instruction id="3" text="Adjust?"/><Instruction id="4" text="Adjusting."/><Instruction id="5" text="Watch the barrier."/><Instruction id="6" text="Close the door."/></Check>
</DiagnosticChecks>)";

// Records the tones the worker sounds.
class TAdjustTones : public BaseRuntime::tcGUI::THeadlessGuiHost {
public:
    // Kept as "hz/ms", so 440 Hz for 150 ms becomes "440/150". The lock is needed because the
    // worker appends here while the test's thread may be reading.
    void Tone(std::int32_t hz, std::int32_t ms) override {
        std::lock_guard<std::mutex> g(FLock);
        FTones.push_back(std::to_string(hz) + "/" + std::to_string(ms));
    }
    // Returns a copy made under the lock, so a comparison works on a fixed list even if another
    // tone arrives meanwhile.
    std::vector<std::string> Tones() const {
        std::lock_guard<std::mutex> g(FLock);
        return FTones;
    }

private:
    mutable std::mutex FLock;
    std::vector<std::string> FTones;
};

class AdjustAxisForms : public ::testing::Test {
protected:
    // Pins the C library's locale, so numbers formatted or parsed through it use a decimal point
    // whatever the machine's settings are.
    AdjustAxisForms() { std::setlocale(LC_ALL, "C"); }
    // The form is destroyed first, while the rig, the tone recorder and its registration still
    // exist.
    void TearDown() override { Form.reset(); }
    // The form made by its class name as the checks page makes it, shown, activated and started.
    template <class T>
    T& Start(const char* className, int number, const std::vector<std::string>& settings) {
        std::vector<std::string> args;
        // Each setting becomes two arguments: {"door=0"} is passed on as "--component", "door=0".
        // An empty list connects with no settings of its own.
        for (const std::string& s : settings) args.insert(args.end(), {"--component", s});
        EXPECT_TRUE(Rig.Connect(args));
        Form.reset(CreateCheckForm(className, number));
        // The fixture keeps the form through its base pointer, which owns it; the test gets a
        // typed reference that is valid until TearDown resets that pointer.
        T* form = dynamic_cast<T*>(Form.get());
        EXPECT_NE(nullptr, form) << className;
        Form->Show();
        // The show and activate handlers are called directly, in this order, before the wait for
        // Start.
        Form->FormShow();
        Form->FormActivate();
        // The click handler below is called directly and not through the button, so this wait is
        // what keeps the check from being started before the form offers Start.
        EXPECT_TRUE(Until([&] { return Form->btnStart->Enabled(); }));
        Form->btnStartClick();
        return *form;
    }
    // Polls for up to 30 seconds. The condition is tested before the deadline, so one that already
    // holds returns at once without pumping. Pumping on each round lets queued GUI work run on
    // this thread; a plain sleep would leave the form unchanged. A timeout returns false and the
    // caller's assertion reports it.
    static bool Until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(30000);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            ViewsTest::Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Caption and scheme have to match in the same poll, so a panel with the new text still in its
    // old colour does not count as shown.
    bool Shows(TTntCUIPanel* panel, const std::string& caption, TColorScheme scheme) {
        return Until([&] { return panel->Caption() == caption && panel->CUI()->ColorScheme() == scheme; });
    }
    // Next pressed once the instruction is shown and Next offered.
    void Next(const std::string& instruction) {
        // Waiting for the text as well as the button keeps a press from landing on an earlier step
        // whose Next is still enabled. On a timeout the fatal assertion leaves this helper before
        // the click.
        ASSERT_TRUE(Until([&] {
            return Form->lblInstruction->Caption() == instruction && Form->btnNext->Visible() && Form->btnNext->Enabled();
        })) << instruction;
        Form->btnNext->Click();
    }
    void Answer(bool yes) {
        // The Yes button being offered stands for the question as a whole, whichever answer is
        // then clicked.
        ASSERT_TRUE(Until([&] { return Form->btnYes->Visible() && Form->btnYes->Enabled(); }));
        (yes ? Form->btnYes : Form->btnNo)->Click();
    }
    bool Passed() { return Until([&] { return Form->pnlTestResult->Caption() == CheckCore::RESULT_PASSED; }); }
    void Say(const std::string& setting) { ASSERT_TRUE(Rig.Say(setting)); }

    ServiceTestKit::TFacadeScope Facade;
    TAdjustTones Tones;
    // Holds a pointer to Tones and is declared after it: members are destroyed in reverse order,
    // so the registration ends before the recorder does.
    BaseRuntime::tcGUI::TGuiHostRegistration Host{&Tones};
    CheckTestKit::TCheckRig Rig{kAdjustInstructions, &AdjustAxisForms::Until};
    std::unique_ptr<TFraDiagnosticCheckBase> Form;
};

TEST_F(AdjustAxisForms, TheZFormShowsTheBarrierItsPositionAndItsDeviationInTheirColours) {
    auto& form = Start<TfrmAdjustZAxis>("TfrmAdjustZAxis", 3001, {"z-barrier=-30000"});
    EXPECT_EQ("3.1 Adjust Z-Axis", form.Caption());
    EXPECT_EQ("3.1 Adjust Z-Axis", form.DiagnosticCheck()->Name());
    EXPECT_EQ("Light Barrier State", form.lblOutput1->Caption());
    EXPECT_EQ("Light Barrier Position", form.lblOutput2->Caption());
    EXPECT_EQ("Light Barrier Deviation", form.lblOutput3->Caption());
    EXPECT_EQ("Adjust Z-Axis", form.lblCheckOutput->Caption());
    EXPECT_TRUE(form.lblCheckOutput->Visible());
    for (TTntCUIPanel* panel : {form.pnlOutputValue1, form.pnlOutputValue2, form.pnlOutputValue3}) EXPECT_TRUE(panel->Visible());
    EXPECT_FALSE(form.pnlOutputValue4->Visible());
    // The measurement failed: position and deviation in alarm, the clear barrier a warning.
    ASSERT_TRUE(Shows(form.pnlOutputValue2, "-30000", csCondAlarm));
    // The deviation is the distance from -25400: -30000 lies 4600 away. The same panel reads 0 at
    // the end of this test, when the barrier is at -25400.
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "4600", csCondAlarm));
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Activ", csCondWarn));
    EXPECT_EQ("Adjust the barrier.", form.lblInstruction->Caption());
    // Moves the barrier during the adjustment. The state changes between the two positions used
    // here: -25300 reads "Inactiv", -25400 reads "Activ".
    Say("z-barrier=-25300");
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Inactiv", csCondNormal));
    ViewsTest::Shot(form, "checks_adjust_z");
    Say("z-barrier=-25400");
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Activ", csCondWarn));
    // Ends the adjustment and starts another measurement. The barrier was left at -25400 above, so
    // this one finds no deviation and the check passes.
    Next("Adjust the barrier.");
    ASSERT_TRUE(Passed());
    // The new cycle cleared the state; the position and deviation are good.
    EXPECT_TRUE(Shows(form.pnlOutputValue1, "", csAreaTabSelected));
    EXPECT_TRUE(Shows(form.pnlOutputValue2, "-25400", csCondNormal));
    EXPECT_TRUE(Shows(form.pnlOutputValue3, "0", csCondNormal));
    // One tone for each state shown while adjusting: "Activ" 440 Hz, "Inactiv" 880 Hz, "Activ" 440
    // Hz. The measurement that follows adds none.
    EXPECT_EQ((std::vector<std::string>{"440/150", "880/150", "440/150"}), Tones.Tones());
    const char* empty[] = {"OutputValue2", "OutputValue3"};
    for (const char* name : empty) {
        Rtl::Variant v(std::string{});
        // The handler is called on the test's own thread, so the schemes can be compared right
        // after it without Until.
        form.BODataChangedHandler(name, v);
    }
    EXPECT_EQ(csAreaTabSelected, form.pnlOutputValue2->CUI()->ColorScheme());
    EXPECT_EQ(csAreaTabSelected, form.pnlOutputValue3->CUI()->ColorScheme());
}

TEST_F(AdjustAxisForms, TheXFormFollowsTheBarrierWhileAdjustedAndPassesOnceTheDoorIsClosed) {
    // Starts with the door open and leaves it so until the last step, which is what the repeated
    // "Close the door." depends on.
    auto& form = Start<TfrmAdjustXAxis>("TfrmAdjustXAxis", 3002, {"door=0"});
    EXPECT_EQ("3.2 Adjust X-Axis", form.Caption());
    EXPECT_EQ("Light Barrier State", form.lblOutput1->Caption());
    EXPECT_EQ("Adjust X-Axis", form.lblCheckOutput->Caption());
    EXPECT_TRUE(form.pnlOutputValue1->Visible());
    EXPECT_FALSE(form.pnlOutputValue2->Visible());
    Next("Ready to measure?");
    // Yes leads into the adjustment. The No given in the second round skips it and goes on to
    // closing the door.
    Answer(true);
    // The set barrier is this check's output: normal; the clear one its failed value: a warning.
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Inactiv", csCondNormal));
    // The barrier turns from set to clear while the form is watching it; no button is pressed
    // between the two states.
    Say("x-barrier=-5");
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Activ", csCondWarn));
    ViewsTest::Shot(form, "checks_adjust_x");
    Next("Watch the barrier.");
    // Leaving the adjustment empties the panel and gives it back its neutral scheme, so no old
    // state stays on show during the next question.
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "", csAreaTabSelected));
    Next("Ready to measure?");
    Answer(false);
    Next("Close the door.");
    ASSERT_TRUE(Until([&] { return form.btnNext->Enabled(); })); // still open: asked again
    Say("door=1");
    Next("Close the door.");
    ASSERT_TRUE(Passed());
    // The barrier was seen set and then clear, so the high tone comes first here, the reverse of
    // how the Z form's test begins.
    EXPECT_EQ((std::vector<std::string>{"880/150", "440/150"}), Tones.Tones());
}

TEST_F(AdjustAxisForms, CancellingTheXFormInAnAdjustmentLocksTheDoorAndSendsZHome) {
    auto& form = Start<TfrmAdjustXAxis>("TfrmAdjustXAxis", 3002, {});
    Next("Ready to measure?");
    Answer(true);
    // The shown state proves that the adjustment is under way; a cancel before this point would
    // test a different path.
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Inactiv", csCondNormal));
    form.btnCancel->Click();
    // Cancelling returns before the commands have necessarily reached the simulator, so the count
    // is waited for. The comparison after it fixes the order too: the command ending in 1 has to
    // be the last one.
    ASSERT_TRUE(Until([&] { return Rig.Commands("2 5377").size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"2 5377 0 0", "2 5377 0 1"}), Rig.Commands("2 5377"));
    // Z is sent to -25400, the position at which the Z form's test shows a deviation of 0.
    ASSERT_TRUE(Until([&] { return !Rig.Commands("2 10181 2 -25400 0").empty(); }));
    // A cancelled check counts as failed, not as one without a result.
    EXPECT_EQ(CheckCore::RESULT_FAILED, form.pnlTestResult->Caption());
}

} // namespace AdjustAxisFormsTests
