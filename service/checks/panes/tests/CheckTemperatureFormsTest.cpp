// The forms of the block thermo-cycler and cover heater checks against the plate simulator, offscreen: the
// chart's series, axes and points drawn at the sample number last received, "Done" and "Failed", the failing
// ramp command's dialog; the cover's values in degrees, its switching state in its colours and the heater left
// on when the form is cancelled, also after a failed temperature query. The forms and the chart are kept as
// screenshots under screenshots/framework/.

#include "service/checks/panes/CheckBlockThermoCyclerFrm.h"
#include "service/checks/panes/CheckCoverHeaterFrm.h"

#include "service/checks/objects/CheckBlockThermoCycler.h"
#include "service/checks/objects/CheckCoverHeater.h"
#include "CheckFormTest.h"

#include "platform/ui/chartkit/Chart.h"
#include "service/framework/testsupport/ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace CheckTemperatureFormsTests {

using namespace CheckPanes;
using namespace CUIControls;

// Check 4002 has no instruction text, so the block tests wait for an enabled Start button. The
// cover tests can wait for the instruction label, as 4001 has a text.
constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="4001"><Instruction id="1" text="Switch the cover heater."/></Check>
  <Check id="4002"/>
</DiagnosticChecks>)";

class TemperatureForms : public CheckTestKit::TCheckFormTest {
protected:
    TemperatureForms() : TCheckFormTest(kInstructions) {}
    // Without an answer a dialog would keep its modal loop running and the test would hang, so the
    // hook is set before a form is opened.
    void SetUp() override { AnswerDialogs(); }
    // The block form started and its profile run to the end.
    TfrmCheckBlockThermoCycler& RunBlockForm() {
        // Open replaces the fixture's form. A reference returned by an earlier call is dead from
        // here on.
        auto& form = Open<TfrmCheckBlockThermoCycler>("TfrmCheckBlockThermoCycler", 4002);
        // EXPECT and not ASSERT: the fatal macros return without a value and so cannot be used in
        // a function that returns a reference.
        EXPECT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
        form.btnStart->Click();
        // The end of the run is the first non-empty result, whatever it says, so the callers have
        // to test for "Done" or "Failed" themselves.
        EXPECT_TRUE(Within([&] { return !form.pnlTestResult->Caption().empty(); }, 30000));
        return form;
    }
};

// ---- the block thermo-cycler

TEST_F(TemperatureForms, TheBlockFormChartsSixTemperaturesInTheirColoursOnFixedAxes) {
    Connect();
    auto& form = Open<TfrmCheckBlockThermoCycler>("TfrmCheckBlockThermoCycler", 4002);
    EXPECT_EQ("4.2 Run Block Cycler Test Profile", form.Caption());
    EXPECT_EQ("4.2 Run Block Cycler Test Profile", form.DiagnosticCheck()->Name());
    EXPECT_EQ("Control Sensor", form.lblOutput1->Caption());
    EXPECT_EQ("Run Block Cycler Test", form.lblCheckOutput->Caption());
    EXPECT_TRUE(form.lblCheckOutput->Visible());
    EXPECT_TRUE(form.pnlOutputValue1->Visible());
    // The sample number is 0 until one is received, which decides where the first points below are
    // drawn.
    EXPECT_EQ(0, form.Sample());
    ChartKit::TCustomChart& chart = *form.crtTemperatureGraph;
    EXPECT_EQ("Temperature Data", chart.Title.Text);
    EXPECT_EQ(ChartKit::taLeftJustify, chart.Title.Alignment);
    EXPECT_TRUE(chart.Title.Font.Bold);
    EXPECT_FALSE(chart.LeftAxis().Automatic);
    EXPECT_EQ(20, chart.LeftAxis().Minimum);
    EXPECT_EQ(110, chart.LeftAxis().Maximum);
    EXPECT_EQ("Temperature [°C]", chart.LeftAxis().Title.Text);
    EXPECT_EQ(ChartKit::psDot, chart.LeftAxis().GridPen.Style);
    EXPECT_FALSE(chart.LeftAxis().AxisPen.Visible);
    EXPECT_FALSE(chart.BottomAxis().Automatic);
    EXPECT_EQ(0, chart.BottomAxis().Minimum);
    EXPECT_EQ(40, chart.BottomAxis().Maximum);
    EXPECT_EQ("Samples", chart.BottomAxis().Title.Text);
    EXPECT_TRUE(chart.Legend.Visible);
    EXPECT_FALSE(chart.View3D);
    ASSERT_EQ(6, chart.SeriesCount());
    // In the order in which the form adds its series: the loop below goes by index, so a change of
    // order fails just like a wrong title or colour.
    const std::pair<const char*, ChartKit::TColor> series[] = {{"Control", 0xFF0000},  {"Monitor1", 0x0000FF},
                                                               {"Monitor2", 0x008000}, {"HeatSink1", 0x00E6E6},
                                                               {"HeatSink2", 0x0080FF}, {"Rack", 0xFFFF80}};
    for (int i = 0; i < 6; ++i) {
        const ChartKit::TChartSeries& s = *chart.Series(i);
        EXPECT_EQ(ChartKit::skLine, s.Kind());
        EXPECT_EQ(series[i].first, s.Title);
        EXPECT_EQ(series[i].second, s.Color) << s.Title;
        EXPECT_EQ(2, s.Pen.Width);
        EXPECT_TRUE(s.PointerVisible);
        EXPECT_EQ(ChartKit::ptSmallDot, s.PointerStyle);
        // The lines are empty before Start, so the points counted further down come from the
        // values this test publishes.
        EXPECT_EQ(0, s.Count());
    }
    // Points go to the series of their temperature at the sample number last received; other names draw none.
    Publish(form, "OutputValue2", Rtl::Variant("50.5"));
    // OutputValue4 carries the sample number and not a temperature. The Monitor1 point published
    // before it stays at 0, and the Rack and Control points published after it land at 3.
    Publish(form, "OutputValue4", Rtl::Variant(3));
    Publish(form, "OutputValue7", Rtl::Variant("29.0"));
    Publish(form, "OutputValue1", Rtl::Variant("42.0"));
    // "Cover" names no series, so this call must add no point and raise no error.
    form.UpdateTemperatureGraph(5, 60, "Cover");
    const auto* monitor = form.Series(TfrmCheckBlockThermoCycler::Monitor1);
    ASSERT_EQ(1, monitor->Count());
    EXPECT_EQ(0, monitor->XValue(0));
    EXPECT_EQ(50.5, monitor->YValue(0));
    ASSERT_EQ(1, form.Series(TfrmCheckBlockThermoCycler::Rack)->Count());
    EXPECT_EQ(3, form.Series(TfrmCheckBlockThermoCycler::Rack)->XValue(0));
    EXPECT_EQ(3, form.Series(TfrmCheckBlockThermoCycler::Control)->XValue(0));
    EXPECT_EQ("42.0 °C", form.pnlOutputValue1->Caption());
    EXPECT_EQ(csCondNormal, form.pnlOutputValue1->CUI()->ColorScheme());
    int points = 0;
    for (int i = 0; i < 6; ++i) points += chart.Series(i)->Count();
    // One point each for Monitor1, Rack and Control. Counting over the six series shows that
    // neither the sample number nor "Cover" was drawn somewhere else.
    EXPECT_EQ(3, points);
    // Called without a subject and before Start: the alarm alone is enough to set the failed
    // result.
    form.BOAlarmHandler(nullptr, 0);
    EXPECT_EQ("Failed", form.pnlTestResult->Caption());
    EXPECT_EQ(csCondAlarm, form.pnlTestResult->CUI()->ColorScheme());
}

TEST_F(TemperatureForms, TheProfileIsDrawnAtTheLastSampleNumberAndEndsDone) {
    Connect({"--component", "temp-rate=100"});
    auto& form = RunBlockForm();
    EXPECT_EQ("Done", form.pnlTestResult->Caption());
    EXPECT_EQ(csCondNormal, form.pnlTestResult->CUI()->ColorScheme());
    const auto& monitor = *form.Series(TfrmCheckBlockThermoCycler::Monitor1);
    const auto& control = *form.Series(TfrmCheckBlockThermoCycler::Control);
    const int last = form.Sample();
    ASSERT_LE(2, last);
    // At most 39, so the points stay inside the fixed bottom axis, which ends at 40.
    EXPECT_GE(39, last);
    // The five readings of the plausibility test, the worker's reading before the first ramp and one point per
    // timer reading; the control temperature once more for each reading of the plausibility test.
    EXPECT_EQ(5 + 1 + (last + 1), monitor.Count());
    EXPECT_EQ(monitor.Count() + 5, control.Count());
    // The plausibility readings and the first two timer readings at 0, then one sample number further each time,
    // except the worker's reading, drawn at the number last received.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(0, monitor.XValue(i)) << i;
    int repeats = 0;
    // From here on a point either moves one sample further or stays where the one before it was.
    // The single stay allowed is the worker's own reading, which brings no new sample number.
    for (int i = 7; i < monitor.Count(); ++i) {
        const double step = monitor.XValue(i) - monitor.XValue(i - 1);
        EXPECT_TRUE(step == 0 || step == 1) << i;
        if (step == 0) ++repeats;
    }
    EXPECT_EQ(1, repeats);
    // With last = 10, indices 7 to 16 make ten steps, one of them 0, so the line ends at 9. A
    // point is drawn at the number received before its own, which keeps the line one behind
    // Sample().
    EXPECT_EQ(last - 1, monitor.XValue(monitor.Count() - 1));
    // The block reached 95 °C: the control line rises above 90 within the fixed axis.
    double top = 0;
    // The highest control reading has to lie above 90 and not above 110, the top of the fixed left
    // axis, or the peak would be cut off.
    for (double y : control.YValues()) top = std::max(top, y);
    EXPECT_LT(90, top);
    EXPECT_GE(110, top);
    ViewsTest::Shot(form, "checks_block_cycler");
    const int painted = form.crtTemperatureGraph->PaintCount();
    // The paint count has to rise, which shows that the chart was really drawn offscreen and that
    // the image saved next is not just an untouched surface.
    form.crtTemperatureGraph->PaintOffscreen(640, 240);
    EXPECT_LT(painted, form.crtTemperatureGraph->PaintCount());
    std::filesystem::create_directories("screenshots/framework");
    EXPECT_TRUE(form.crtTemperatureGraph->SaveToImage("screenshots/framework/checks_block_cycler_chart.png", 640, 240));
    EXPECT_TRUE(Dialogs.empty());
}

TEST_F(TemperatureForms, AnOutOfRangeControlTemperatureShowsFailedAndAFailingRampItsDialog) {
    Connect({"--component", "temp.block=900"});
    {
        // The block ends this reference before the second RunBlockForm below replaces the form it
        // refers to.
        auto& form = RunBlockForm();
        EXPECT_EQ("Failed", form.pnlTestResult->Caption());
        EXPECT_EQ(csCondAlarm, form.pnlTestResult->CUI()->ColorScheme());
        // The simulator counts in hundredths of a degree: 900 is shown as "9.0 °C".
        EXPECT_TRUE(Shows(form.pnlOutputValue1, "9.0 °C", csCondAlarm));
        // The check fails before the profile starts, so no ramp command may have gone out.
        EXPECT_TRUE(Commands("1 1259").empty());
        form.btnCancel->Click();
        EXPECT_EQ((std::vector<std::string>{"1 1257"}), Commands("1 1257"));
    }
    // 25.00 °C lets the second run get past the reading that failed the first one, so that it
    // reaches the ramps.
    ASSERT_TRUE(Rig.Say("temp.block=2500"));
    Rig.Sim().Say("RND 1 1259 3 0");
    // The simulator has to have taken the failing reply before the form starts, or a ramp could
    // still be answered normally.
    ASSERT_TRUE(Rig.Sim().WaitFor("RND 1 1259"));
    auto& form = RunBlockForm();
    EXPECT_EQ("Done", form.pnlTestResult->Caption());
    // Three ramp commands fail, each with its own dialog, and the run still ends with "Done": a
    // failed ramp is reported and does not stop the profile.
    ASSERT_EQ(3u, Dialogs.size());
    // find returning 0 means that the message begins with this text; what follows it is left open.
    for (const std::string& d : Dialogs)
        EXPECT_EQ(0u, d.find(std::string(CheckObjects::TCheckBlockThermoCycler::kRampFailed) + "Command failed:\n")) << d;
}

// ---- the cover heater

TEST_F(TemperatureForms, TheCoverFormShowsDegreesAndTheStateAndCancelLeavesTheHeaterOn) {
    // Hundredths of a degree again, cut off and not rounded: 10550 and 10599 are both shown as
    // "105 °C", where rounding 105.99 would give 106.
    Connect({"--component", "temp.cover=10550", "--component", "sysdata.5=10599"});
    auto& form = Open<TfrmCheckCoverHeater>("TfrmCheckCoverHeater", 4001);
    EXPECT_EQ("4.1 Check Cover Heater Temperature", form.Caption());
    EXPECT_EQ("Cover Temperature", form.lblOutput1->Caption());
    EXPECT_EQ("Target Temperature", form.lblOutput2->Caption());
    EXPECT_EQ("Cover Heater State", form.lblOutput3->Caption());
    EXPECT_FALSE(form.lblCheckOutput->Visible());
    EXPECT_FALSE(form.pnlTestResult->Visible());
    EXPECT_TRUE(form.pnlOutputValue3->Visible());
    EXPECT_EQ(form.pnlInputCoverHeater, form.pnlInput);
    EXPECT_EQ("On", form.btnCoverHeat->Caption());
    EXPECT_EQ("Off", form.btnCoverCool->Caption());
    ASSERT_TRUE(Until([&] { return form.pnlOutputValue1->Caption() == "105 °C"; }));
    ASSERT_TRUE(Until([&] { return form.pnlOutputValue2->Caption() == "105 °C"; }));
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "On", csCondWarn));
    ASSERT_TRUE(Until([&] { return form.TestState() == CheckCore::STATE_READY && form.lblInstruction->Caption() != ""; }));
    // Clicked without the pumping helper, so running and busy are tested before the worker can
    // have answered.
    form.btnCoverCool->Click();
    EXPECT_EQ(CheckCore::STATE_RUNNING, form.TestState());
    EXPECT_TRUE(form.Busy());
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "Off", csCondNormal));
    ASSERT_TRUE(Until([&] { return form.TestState() == CheckCore::STATE_READY && !form.Busy(); }));
    // The caption alone does not show that the simulator received the command, so its own record
    // is waited for.
    ASSERT_TRUE(Rig.Sim().WaitFor("CMD 101 7"));
    ViewsTest::Shot(form, "checks_cover_heater");
    Publish(form, "OutputValue3", Rtl::Variant("Unknown"));
    EXPECT_EQ(csAreaTabSelected, form.pnlOutputValue3->CUI()->ColorScheme());
    form.btnCancel->Click();
    // The 2 asks for the second such command. One is expected before the cancel already, and
    // waiting for the first would return at once.
    ASSERT_TRUE(Rig.Sim().WaitFor("CMD 101 8", 2));
    EXPECT_EQ("101 8", Commands("101 ").back());
    EXPECT_EQ(CheckCore::idsCompleted, form.DiagnosticCheck()->CheckState());
}

TEST_F(TemperatureForms, AfterAFailedCoverQueryCancelRaisesTheStateAlarmAndStillSwitchesTheHeaterOn) {
    Connect();
    auto& form = Open<TfrmCheckCoverHeater>("TfrmCheckCoverHeater", 4001);
    ASSERT_TRUE(Until([&] { return form.TestState() == CheckCore::STATE_READY && form.lblInstruction->Caption() != ""; }));
    // Set only when the check is waiting, so that opening runs normally and the failure comes from
    // a later temperature query.
    Rig.Sim().Say("RND 1 1274 3 0");
    ASSERT_TRUE(Until([&] { return !Dialogs.empty(); }));
    EXPECT_EQ(0u, Dialogs[0].find(CheckObjects::TCheckCoverHeater::kCoverTempFailed));
    EXPECT_EQ(CheckCore::idsAborted, form.DiagnosticCheck()->CheckState());
    // Counted just before the cancel, so that the wait below is for one switch-on command more
    // than opening the form has sent.
    const std::size_t on = Commands("101 8").size();
    form.btnCancel->Click();
    // An aborted check is not in the state the cancel's reset needs, so the reset raises this
    // alarm, leaves the state at aborted and the closing command is still sent.
    EXPECT_EQ(1u, Facade.Lines("error|640000005|").size());
    ASSERT_TRUE(Rig.Sim().WaitFor("CMD 101 8", on + 1));
    EXPECT_EQ(CheckCore::idsAborted, form.DiagnosticCheck()->CheckState());
}

} // namespace CheckTemperatureFormsTests
