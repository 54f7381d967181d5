// The forms of the filter checks against the plate simulator, offscreen: the motor connection's Start and wheel
// buttons, the response time's two times in their colours and the verdict, the filter exchange's lists filled
// from the filter reply, its moves by selection, Cancel locked while the filter service initialises and the
// wheels initialised again on close, and the filter nm values' version, last reading in the colour of its
// judgement and verdict. Each form is kept as a screenshot under screenshots/framework/.

#include "service/checks/panes/CheckFilterNmValuesFrm.h"
#include "service/checks/panes/CheckFilterWheelsFrm.h"

#include "CheckFormTest.h"

#include "service/framework/testsupport/ViewsTestSupport.h"
#include "service/packs/cuicontrols/CUIComboBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace FilterFormsTests {

using namespace CheckPanes;
using namespace CUIControls;

// Keyed by the check ids passed to Open and, within a check, by instruction id. The tests read
// back "Pick a wheel." (2205, instruction 2) and "Pick a filter." (2206, instruction 2), so
// changing those texts or ids breaks them.
constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="2203"><Instruction id="1" text="Filter wheels initialising."/></Check>
  <Check id="2205"><Instruction id="1" text="Filter wheels initialising."/><Instruction id="2" text="Pick a wheel."/></Check>
  <Check id="2206"><Instruction id="1" text="Service initialising."/><Instruction id="2" text="Pick a filter."/><Instruction id="3" text="Wheels initialising."/></Check>
  <Check id="2202"><Instruction id="1" text="Lamp off."/><Instruction id="2" text="Reading dark."/><Instruction id="3" text="Reading lit."/></Check>
</DiagnosticChecks>)";

// Each test calls Connect with its simulator options first, then Open, and from there works on the
// one open form. What the form did is judged by its controls and by the commands that Commands
// returns for a prefix.
class FilterForms : public CheckTestKit::TCheckFormTest {
protected:
    FilterForms() : TCheckFormTest(kInstructions) {}
    // State and busy flag must hold in the same poll, so a form that reports ready while still
    // busy does not pass.
    bool Ready() { return Until([&] { return Form->TestState() == CheckCore::STATE_READY && !Form->Busy(); }); }
    // Commands with this prefix beyond the first `before` ones. `before` has to be counted with
    // the same prefix, since it indexes the filtered list: with 11 counted earlier and 22 now, the
    // last 11 come back.
    std::vector<std::string> Since(std::size_t before, const std::string& prefix) const {
        const std::vector<std::string> all = Commands(prefix);
        // The clamp keeps the start iterator inside the vector; if fewer than `before` commands
        // exist, the result is empty instead of undefined behaviour.
        return std::vector<std::string>(all.begin() + std::ptrdiff_t(std::min(before, all.size())), all.end());
    }
    // Copies the entries in list order, so a test can poll the size while the list fills and
    // compare the whole content at once.
    static std::vector<std::string> Items(TTntCUIComboBox* list) {
        std::vector<std::string> r;
        for (int i = 0; i < list->GetItems()->Count(); ++i) r.push_back(list->GetItems()->Get(i));
        return r;
    }
};

TEST_F(FilterForms, TheMotorConnectionFormStartsOnItsOwnButtonAndRunsTheWheelOfTheButtonPressed) {
    Connect({"--component", "loading=4"});
    auto& form = Open<TfrmCheckFilterMotorConnection>("TfrmCheckFilterMotorConnection", 2205);
    EXPECT_EQ("2.2.05 Check Filter Motor Connection", form.Caption());
    EXPECT_EQ("2.2.05 Check Filter Motor Connection", form.DiagnosticCheck()->Name());
    EXPECT_FALSE(form.lblCheckOutput->Visible());
    EXPECT_FALSE(form.pnlTestResult->Visible());
    // The common Start button stays hidden because this form starts on btnFilterMotorStart inside
    // its own input panel.
    EXPECT_FALSE(form.btnStart->Visible());
    // Compares pointers: the general input panel must be this very panel, not merely one that
    // looks like it.
    EXPECT_EQ(form.pnlInputFilterMotor, form.pnlInput);
    EXPECT_EQ(330, form.pnlInputFilterMotor->Width());
    EXPECT_EQ(161, form.pnlInputFilterMotor->Height());
    const std::pair<TTntCUIButton*, const char*> buttons[] = {
        {form.btnFilterMotorStart, "Start"}, {form.btnEx, "Excitation"}, {form.btnEm, "Emission"}};
    for (const auto& [button, caption] : buttons) {
        EXPECT_EQ(caption, button->Caption());
        EXPECT_EQ(120, button->Width());
        EXPECT_EQ(40, button->Height());
    }
    EXPECT_LT(form.btnEx->Left(), form.btnEm->Left());
    EXPECT_LT(form.btnFilterMotorStart->Top(), form.btnEx->Top());
    EXPECT_FALSE(form.btnEx->Enabled());
    EXPECT_FALSE(form.btnEm->Enabled());
    ASSERT_TRUE(Until([&] { return form.TestState() == CheckCore::STATE_READY; }));
    form.btnFilterMotorStart->Click();
    // Read without waiting, so the click itself has to lock Start. The wheel buttons follow later
    // and are therefore polled.
    EXPECT_FALSE(form.btnFilterMotorStart->Enabled());
    ASSERT_TRUE(Until([&] { return form.btnEx->Enabled() && form.btnEm->Enabled(); }));
    ASSERT_TRUE(Ready());
    EXPECT_EQ("Pick a wheel.", form.lblInstruction->Caption());
    ViewsTest::Shot(form, "checks_filter_motor_connection");
    const std::pair<TTntCUIButton*, const char*> runs[] = {{form.btnEx, "3 1258 5 0"}, {form.btnEm, "3 1258 0 5"}};
    for (const auto& [button, top] : runs) {
        // Taken anew for each button, so the Emission run is not credited with the commands of the
        // Excitation run before it.
        const std::size_t before = Commands("3 1258").size();
        button->Click();
        // Checked straight after the click: the run must begin inside the click handler, before
        // any polling.
        EXPECT_EQ(CheckCore::STATE_RUNNING, form.TestState());
        EXPECT_TRUE(form.Busy());
        // The count must be exactly 11; a run that sent more would let the wait expire.
        ASSERT_TRUE(Until([&] { return Since(before, "3 1258").size() == 11; }));
        ASSERT_TRUE(Ready());
        // Index 5 is the middle of the eleven commands, five on either side. There the pressed
        // button's wheel carries 5 and the other 0: the first value belongs to Excitation, the
        // second to Emission.
        EXPECT_EQ(top, Since(before, "3 1258")[5]);
    }
    EXPECT_TRUE(Commands("3 1257").empty()); // closed with a plate: no initialisation
}

TEST_F(FilterForms, TheResponseTimeFormShowsBothTimesInTheirColoursAndPasses) {
    Connect({"--component", "loading=4"});
    auto& form = Open<TfrmCheckFilterWheelResponseTime>("TfrmCheckFilterWheelResponseTime", 2203);
    EXPECT_EQ("2.1.3 Check Filter Wheel Response Time", form.Caption());
    EXPECT_EQ("Time EX", form.lblOutput1->Caption());
    EXPECT_EQ("Time EM", form.lblOutput2->Caption());
    EXPECT_EQ("Check Response Time", form.lblCheckOutput->Caption());
    EXPECT_TRUE(form.lblCheckOutput->Visible());
    EXPECT_TRUE(form.pnlTestResult->Visible());
    EXPECT_FALSE(form.btnNext->Visible());
    EXPECT_TRUE(form.pnlOutputValue1->Visible());
    EXPECT_TRUE(form.pnlOutputValue2->Visible());
    ASSERT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
    form.btnStart->Click();
    // The verdict is awaited first, because the panels below are read without a wait of their own.
    ASSERT_TRUE(Until([&] { return form.pnlTestResult->Caption() == CheckCore::RESULT_PASSED; }));
    for (TTntCUIPanel* panel : {form.pnlOutputValue1, form.pnlOutputValue2}) {
        EXPECT_EQ(csCondNormal, panel->CUI()->ColorScheme());
        // The measured time varies, so only the unit is compared: "0.4 s" has five characters and
        // substr(3) gives " s". A caption shorter than two characters would wrap the position and
        // make substr throw.
        EXPECT_EQ(" s", panel->Caption().substr(panel->Caption().size() - 2));
    }
    ViewsTest::Shot(form, "checks_filter_wheel_response_time");
    // Both panels are normal after the passed run, so the order alarm, then normal makes every row
    // change the colour; a handler that left it alone would fail.
    const std::tuple<const char*, TTntCUIPanel*, TColorScheme> rows[] = {
        {"FailedValue1", form.pnlOutputValue1, csCondAlarm}, {"OutputValue1", form.pnlOutputValue1, csCondNormal},
        {"FailedValue2", form.pnlOutputValue2, csCondAlarm}, {"OutputValue2", form.pnlOutputValue2, csCondNormal}};
    for (const auto& [name, panel, scheme] : rows) {
        Rtl::Variant v("3.1 s");
        // Calls the handler directly, which shows the alarm colour without a wheel that really
        // fails. The text is the same in all rows, so panel and colour can only come from the
        // name.
        form.BODataChangedHandler(name, v);
        EXPECT_EQ("3.1 s", panel->Caption());
        EXPECT_EQ(scheme, panel->CUI()->ColorScheme()) << name;
    }
}

TEST_F(FilterForms, TheExchangeFormLocksCancelWhileTheServiceInitialisesAndMovesThePickedFilters) {
    // The em.2 option counts from zero: its 585 is expected as the third emission entry below. The
    // filter-init-ms option stretches the initialisation so that polling can catch Cancel while it
    // is locked.
    Connect({"--app-version", "1.5.0.0", "--component", "filter-init-ms=600", "--component", "em.2=585"});
    auto& form = Open<TfrmExchangeFilter>("TfrmExchangeFilter", 2206);
    EXPECT_EQ("2.2.06 Exchange Filter", form.Caption());
    EXPECT_EQ("Exchange Mode", form.lblOutput1->Caption());
    EXPECT_EQ("Undefined", form.pnlOutputValue1->Caption());
    EXPECT_TRUE(form.pnlOutputValue1->Visible());
    EXPECT_FALSE(form.pnlTestResult->Visible());
    EXPECT_FALSE(form.btnNext->Visible());
    EXPECT_EQ("Excitation Filter", form.pnlExcitation->Caption());
    EXPECT_EQ("Emission Filter", form.pnlEmission->Caption());
    for (TTntCUIComboBox* list : {form.cbxExcitationFilter, form.cbxEmissionFilter}) {
        EXPECT_EQ(145, list->Width());
        EXPECT_EQ(27, list->Height());
        EXPECT_EQ(6, list->DropDownCount());
        EXPECT_EQ(csDropDownList, list->Style());
        EXPECT_TRUE(list->ReadOnly());
    }
    // The + 1 turns "less than" into "not beyond": a label ending at 145 may touch a list starting
    // at 145, but one ending at 146 fails.
    EXPECT_LT(form.pnlExcitation->Left() + form.pnlExcitation->Width(), form.cbxExcitationFilter->Left() + 1);
    ASSERT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
    form.btnStart->Click();
    // The filter service initialises: Cancel is locked until it has.
    ASSERT_TRUE(Until([&] { return !Commands("3 1273").empty(); }));
    ASSERT_TRUE(Until([&] { return !form.btnCancel->Enabled(); }));
    EXPECT_EQ("Undefined", form.pnlOutputValue1->Caption());
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "Initialized", csCondNormal));
    // No wait here: Cancel must already be free when the mode reads "Initialized".
    EXPECT_TRUE(form.btnCancel->Enabled());
    // Only the emission list is awaited, so the excitation list has to be complete by the time
    // this one has its six entries.
    ASSERT_TRUE(Until([&] { return Items(form.cbxEmissionFilter).size() == 6; }));
    EXPECT_EQ((std::vector<std::string>{"450", "490", "530", "570", "610", "650"}), Items(form.cbxExcitationFilter));
    EXPECT_EQ((std::vector<std::string>{"500", "540", "585", "620", "660", "700"}), Items(form.cbxEmissionFilter));
    EXPECT_EQ(0, form.cbxExcitationFilter->GetItemIndex());
    EXPECT_EQ(0, form.cbxEmissionFilter->GetItemIndex());
    ASSERT_TRUE(Ready());
    EXPECT_EQ("Pick a filter.", form.lblInstruction->Caption());
    EXPECT_TRUE(Commands("3 1274").empty()); // filling the lists picks nothing
    EXPECT_TRUE(Commands("3 1275").empty());
    // Every pick differs from the entry its list shows at that moment, excitation going 0, 3, 0
    // and emission 0, 2, 5. A repeated entry would send nothing and the wait for a command would
    // expire.
    const std::tuple<TTntCUIComboBox*, int, const char*> picks[] = {
        {form.cbxExcitationFilter, 3, "3 1274 3"}, {form.cbxEmissionFilter, 2, "3 1275 2"},
        {form.cbxExcitationFilter, 0, "3 1274 0"}, {form.cbxEmissionFilter, 5, "3 1275 5"}};
    for (const auto& [list, entry, sent] : picks) {
        // The prefix "3 127" covers both 1274 and 1275, so exactly one new command also proves
        // that the other wheel was not moved.
        const std::size_t before = Commands("3 127").size();
        list->SetItemIndex(entry);
        EXPECT_EQ(CheckCore::STATE_RUNNING, form.TestState());
        EXPECT_TRUE(form.Busy());
        ASSERT_TRUE(Until([&] { return Since(before, "3 127").size() == 1; }));
        ASSERT_TRUE(Ready());
        EXPECT_EQ(sent, Since(before, "3 127")[0]);
    }
    // The entry already shown: no change, no move.
    const std::size_t before = Commands("3 127").size();
    // Entry 5 is left from the last pick. A real pick sets the running state at once, so reading
    // ready immediately afterwards is enough to show that none began.
    form.cbxEmissionFilter->SetItemIndex(5);
    EXPECT_EQ(CheckCore::STATE_READY, form.TestState());
    EXPECT_FALSE(form.Busy());
    ViewsTest::Shot(form, "checks_exchange_filter");
    EXPECT_TRUE(Commands("3 1257").empty());
    form.btnCancel->Click();
    // "3 1257" does not begin with "3 127", so the initialisation on close leaves this count alone
    // and is checked separately.
    EXPECT_EQ(before, Commands("3 127").size());
    EXPECT_EQ((std::vector<std::string>{"3 1257"}), Commands("3 1257")); // the wheels initialised again
}

TEST_F(FilterForms, TheFilterNmValuesFormShowsTheVersionAndTheLastPositionInItsJudgementsColour) {
    // Positions 0, 1 and 3 get lit readings of their own; the others keep the general 12000, which
    // is why the captions awaited below are "[2] 12000" and "[5] 12000".
    Connect({"--component", "ex.1=483", "--component", "em.1=533", "--component", "structure=0",
             "--component", "lamp-flags=4", "--component", "refch-lit=12000", "--component", "refch-lit.0=3",
             "--component", "refch-lit.1=2500", "--component", "refch-lit.3=4000"});
    auto& form = Open<TfrmCheckFilterNmValues>("TfrmCheckFilterNmValues", 2202);
    EXPECT_EQ("2.2.02 Check Filter nm-Values", form.Caption());
    EXPECT_EQ("2.2.02 Check Filter nm-Values", form.DiagnosticCheck()->Name());
    EXPECT_EQ("Eeprom Version", form.lblOutput1->Caption());
    EXPECT_EQ("Integrated Value", form.lblOutput2->Caption());
    EXPECT_EQ("Check Filter nm-Values", form.lblCheckOutput->Caption());
    EXPECT_TRUE(form.lblCheckOutput->Visible());
    EXPECT_TRUE(form.pnlTestResult->Visible());
    EXPECT_TRUE(form.pnlOutputValue1->Visible());
    EXPECT_TRUE(form.pnlOutputValue2->Visible());
    EXPECT_FALSE(form.btnNext->Visible());
    EXPECT_TRUE(form.pbaCheck->Visible());
    EXPECT_FALSE(form.pbaCheck->Enabled());
    ASSERT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
    form.btnStart->Click();
    // A passing value in the middle of the run, caught by polling so that the screenshot shows the
    // check at work. It must be awaited before the verdict, as later positions overwrite the
    // panel.
    ASSERT_TRUE(Until([&] { return form.pnlOutputValue2->Caption() == "[2] 12000"; }));
    ViewsTest::Shot(form, "checks_filter_nm_values");
    ASSERT_TRUE(Until([&] { return form.pnlTestResult->Caption() == CheckCore::RESULT_PASSED; }));
    EXPECT_EQ("Type 0 (TN7)", form.pnlOutputValue1->Caption());
    EXPECT_TRUE(Shows(form.pnlOutputValue2, "[5] 12000", csCondNormal));
    // The panel is normal after the run, so alarm comes first to make both rows change it. The
    // reading is identical in both, which shows that the handler colours by name and does not
    // judge the number.
    const std::pair<const char*, TColorScheme> rows[] = {{"FailedValue2", csCondAlarm}, {"OutputValue2", csCondNormal}};
    for (const auto& [name, scheme] : rows) {
        Rtl::Variant v("[3] 65535");
        form.BODataChangedHandler(name, v);
        EXPECT_EQ("[3] 65535", form.pnlOutputValue2->Caption());
        EXPECT_EQ(scheme, form.pnlOutputValue2->CUI()->ColorScheme()) << name;
    }
}

} // namespace FilterFormsTests
