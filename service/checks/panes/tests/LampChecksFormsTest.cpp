// The forms of the lamp's exchange and stability checks against the plate simulator, offscreen: their captions,
// panels and buttons, the values in their colour schemes as the checks publish them, and the results. Each form is
// kept as a screenshot under screenshots/framework/.

#include "service/checks/panes/CheckLampStabilityFrm.h"
#include "service/checks/panes/ExchangeLampFrm.h"

#include "CheckFormTest.h"

#include "service/framework/testsupport/ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace LampChecksFormsTests {

using namespace CheckPanes;
using namespace CUIControls;

// Drives the two lamp forms as a user would and compares their panels with values that follow from
// the simulator's settings. A test connects with the lamp data it needs, opens the form by class
// name and check number, waits until Start is enabled, clicks it and waits for the result before
// reading the final values. The commands sent to the simulator show whether the check really
// acted. Publishing a named value to the form then tests a colour scheme without another run. The
// numbers given to Open match the check ids in this text.
constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="2101"><Instruction id="1" text="Was the lamp exchanged?"/><Instruction id="2" text="Telling the instrument."/></Check>
  <Check id="2103"><Instruction id="5" text="Measuring the lamp."/></Check>
</DiagnosticChecks>)";

// Adds only the instruction texts to the base fixture; they go in at construction, before a test
// body connects or opens a form.
class LampCheckForms : public CheckTestKit::TCheckFormTest {
protected:
    LampCheckForms() : TCheckFormTest(kInstructions) {}
};

TEST_F(LampCheckForms, TheExchangeFormShowsHoursAndIntensitiesAndPassesOnAConfirmedExchange) {
    // The two counters differ, 4000 and 4500, so swapped intensity panels would be noticed. 6000
    // is the intensity expected in both panels once the exchange is confirmed.
    Connect({"--component", "counter.2=119", "--component", "counter.17=4000", "--component", "counter.18=4500",
             "--component", "new-lamp-intensity=6000"});
    auto& form = Open<TfrmExchangeLamp>("TfrmExchangeLamp", 2101);
    EXPECT_EQ("2.1.1 Exchange Lamp", form.Caption());
    EXPECT_EQ("2.1.1 Exchange Lamp", form.DiagnosticCheck()->Name());
    EXPECT_EQ("Lamp Operation Time", form.lblOutput1->Caption());
    EXPECT_EQ("Original Intensity", form.lblOutput2->Caption());
    EXPECT_EQ("Current Intensity", form.lblOutput3->Caption());
    EXPECT_EQ("Exchange Lamp", form.lblCheckOutput->Caption());
    for (TTntCUIPanel* panel : {form.pnlOutputValue1, form.pnlOutputValue2, form.pnlOutputValue3})
        EXPECT_TRUE(panel->Visible()) << panel->Name();
    EXPECT_FALSE(form.pnlOutputValue4->Visible());
    // Before Start: 119 minutes as one hour, both intensities in the warning scheme (the current one equal to the
    // limit, the original one 500 below it).
    const TColorScheme hours = form.pnlOutputValue1->CUI()->ColorScheme();
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "1 h", hours));
    ASSERT_TRUE(Shows(form.pnlOutputValue2, "4000", csCondWarn));
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "4500", csCondWarn));
    ViewsTest::Shot(form, "checks_exchange_lamp_before");
    ASSERT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
    form.btnStart->Click();
    // The check now waits for an answer, so both buttons have to be usable before one is clicked.
    ASSERT_TRUE(Until([&] { return form.btnYes->Enabled() && form.btnNo->Enabled(); }));
    // Read while the question is still open: the command must not go out before the user has
    // confirmed.
    EXPECT_TRUE(Commands("202 71").empty());
    form.btnYes->Click();
    ASSERT_TRUE(Result(CheckCore::RESULT_PASSED));
    // The whole list is compared, so a command sent twice would fail here too.
    EXPECT_EQ((std::vector<std::string>{"202 71"}), Commands("202 71"));
    // The exchange sets the operation time back to 0. Both intensities become 6000, above the
    // limit of 4500, and so leave the warning scheme.
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "0 h", hours));
    ASSERT_TRUE(Shows(form.pnlOutputValue2, "6000", csCondNormal));
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "6000", csCondNormal));
    ViewsTest::Shot(form, "checks_exchange_lamp");
    // The warning and normal schemes of each intensity; the hours keep their scheme.
    const std::pair<const char*, TColorScheme> rows[] = {{"FailedValue2", csCondWarn}, {"OutputValue2", csCondNormal}};
    for (const auto& [name, scheme] : rows) {
        // The start of the name picks the scheme and its digit picks the panel. The panel is in
        // the normal scheme after the passed run, so the warning row comes first and each row has
        // to change the colour.
        Publish(form, name, "77");
        EXPECT_EQ("77", form.pnlOutputValue2->Caption());
        EXPECT_EQ(scheme, form.pnlOutputValue2->CUI()->ColorScheme()) << name;
    }
    Publish(form, "FailedValue3", "78");
    EXPECT_EQ(csCondWarn, form.pnlOutputValue3->CUI()->ColorScheme());
    Publish(form, "OutputValue1", "5");
    // The published value is the bare number; the form adds the unit.
    EXPECT_EQ("5 h", form.pnlOutputValue1->Caption());
    EXPECT_EQ(hours, form.pnlOutputValue1->CUI()->ColorScheme());
}

TEST_F(LampCheckForms, TheExchangeFormFailsWhenTheExchangeIsDenied) {
    Connect();
    auto& form = Open<TfrmExchangeLamp>("TfrmExchangeLamp", 2101);
    ASSERT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
    form.btnStart->Click();
    ASSERT_TRUE(Until([&] { return form.btnNo->Enabled(); }));
    form.btnNo->Click();
    ASSERT_TRUE(Result(CheckCore::RESULT_FAILED));
    // A denied exchange ends the check as failed without sending the command.
    EXPECT_TRUE(Commands("202 71").empty());
}

TEST_F(LampCheckForms, TheStabilityFormShowsTheStatisticsAndTheirVerdict) {
    // The readings start at 1000 and rise by 1, which gives a spread and a drift that can be
    // worked out by hand.
    Connect({"--component", "refch-lit.2=1000", "--component", "refch-rise.2=1"});
    auto& form = Open<TfrmCheckLampStability>("TfrmCheckLampStability", 2103);
    EXPECT_EQ("2.1.3 Check Lamp  Stability", form.Caption());
    EXPECT_EQ("Average", form.lblOutput1->Caption());
    EXPECT_EQ("Standard deviation", form.lblOutput2->Caption());
    EXPECT_EQ("Drift", form.lblOutput3->Caption());
    EXPECT_EQ("Check Lamp Stability", form.lblCheckOutput->Caption());
    EXPECT_TRUE(form.lblCheckOutput->Visible());
    EXPECT_TRUE(form.pnlTestResult->Visible());
    EXPECT_FALSE(form.btnNext->Visible());
    for (TTntCUIPanel* panel : {form.pnlOutputValue1, form.pnlOutputValue2, form.pnlOutputValue3})
        EXPECT_TRUE(panel->Visible()) << panel->Name();
    ASSERT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
    // Taken before Start, because the average is expected to keep its scheme even when the check
    // fails.
    const TColorScheme average = form.pnlOutputValue1->CUI()->ColorScheme();
    form.btnStart->Click();
    ASSERT_TRUE(Result(CheckCore::RESULT_FAILED));
    // Sixty readings from 1000 to 1059 average 1029.50. Their sample standard deviation is the
    // square root of 305, about 17.46, which is 1.70% of the average; 60 / 1029.5 gives the drift
    // of 5.83 %.
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "1029.50", average));
    ASSERT_TRUE(Shows(form.pnlOutputValue2, "1.70%", csCondAlarm));
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "5.83 %", csCondAlarm));
    EXPECT_EQ(60u, Commands("3 1771").size());
    ViewsTest::Shot(form, "checks_lamp_stability");
    // The failed run left the panel in alarm, so the normal row comes first and both rows have to
    // change the scheme.
    const std::pair<const char*, TColorScheme> rows[] = {{"OutputValue2", csCondNormal}, {"FailedValue2", csCondAlarm}};
    for (const auto& [name, scheme] : rows) {
        // The text is the same in both rows, which shows that the colour follows the published
        // name and not the number.
        Publish(form, name, "0.50%");
        EXPECT_EQ(scheme, form.pnlOutputValue2->CUI()->ColorScheme()) << name;
    }
    Publish(form, "OutputValue3", "0.10 %");
    EXPECT_EQ("0.10 %", form.pnlOutputValue3->Caption());
    EXPECT_EQ(csCondNormal, form.pnlOutputValue3->CUI()->ColorScheme());
}

TEST_F(LampCheckForms, TheStabilityFormShowsDashesWhenOnlyOneValueWasTaken) {
    Connect({"--component", "refch-lit.2=1500", "--component", "refch-fail-after=1"});
    auto& form = Open<TfrmCheckLampStability>("TfrmCheckLampStability", 2103);
    ASSERT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
    form.btnStart->Click();
    ASSERT_TRUE(Result(CheckCore::RESULT_FAILED));
    // The panel's own scheme is passed in, so this line tests the caption alone.
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "1500.00", form.pnlOutputValue1->CUI()->ColorScheme()));
    // One reading gives an average but neither a deviation nor a drift, and the form shows dashes
    // in alarm instead of a misleading zero.
    ASSERT_TRUE(Shows(form.pnlOutputValue2, "--", csCondAlarm));
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "--", csCondAlarm));
    ViewsTest::Shot(form, "checks_lamp_stability_one_value");
}

TEST_F(LampCheckForms, TheStabilityFormPassesSteadyLight) {
    // Without a rise the readings stay at 1500, so deviation and drift are both zero and the check
    // passes.
    Connect({"--component", "refch-lit.2=1500"});
    auto& steady = Open<TfrmCheckLampStability>("TfrmCheckLampStability", 2103);
    ASSERT_TRUE(Until([&] { return steady.btnStart->Enabled(); }));
    steady.btnStart->Click();
    ASSERT_TRUE(Result(CheckCore::RESULT_PASSED));
    ASSERT_TRUE(Shows(steady.pnlOutputValue2, "0.00%", csCondNormal));
    ASSERT_TRUE(Shows(steady.pnlOutputValue3, "0.00 %", csCondNormal));
}

} // namespace LampChecksFormsTests
