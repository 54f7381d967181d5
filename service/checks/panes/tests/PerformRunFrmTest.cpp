// The perform run form against the plate simulator's run, offscreen: its captions and panels, the chart's
// settings, the block temperature drawn every 2 s as the run reports it, the cycle shown, events without a
// temperature skipped, the planned time on the time axis, and Cancel aborting the run. The form and its chart are
// kept as images under screenshots/framework/.

#include "service/checks/panes/PerformRunFrm.h"

#include "service/checks/objects/PerformRun.h"
#include "service/checks/objects/testsupport/CheckRig.h"

#include "platform/ui/chartkit/Chart.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/framework/testsupport/ViewsTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace PerformRunFrmTests {

using namespace CheckPanes;
using namespace CUIControls;

constexpr const char* kRunFormInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="1001"><Instruction id="1" text="Load a plate."/><Instruction id="2" text="No plate found."/><Instruction id="3" text="Aborting the run."/></Check>
</DiagnosticChecks>)";

class PerformRunForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CheckTestKit::TCheckRig::LoadStatusPackage(); }
    static void TearDownTestSuite() { CheckTestKit::TCheckRig::UnloadStatusPackage(); }
    void SetUp() override { std::setlocale(LC_NUMERIC, "C"); }
    void TearDown() override { Form.reset(); }
    // The form made by its class name as the checks page makes it, shown and activated (the worker starts).
    TfrmPerformRun& Open(std::vector<std::string> args) {
        EXPECT_TRUE(Rig.Connect(std::move(args)));
        Form.reset(CreateCheckForm("TfrmPerformRun", 1001));
        auto* form = dynamic_cast<TfrmPerformRun*>(Form.get());
        EXPECT_NE(nullptr, form);
        Form->Show();
        Form->FormShow();
        Form->FormActivate();
        return *form;
    }
    // Start, then Next once the plate is to be loaded.
    void Run(TfrmPerformRun& form) {
        ASSERT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
        form.btnStart->Click();
        ASSERT_TRUE(Until([&] { return form.btnNext->Visible() && form.btnNext->Enabled(); }));
        form.btnNext->Click();
    }
    static bool Until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(20000);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            ViewsTest::Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    static std::vector<double> Xs(TfrmPerformRun& form) { return form.FTemperatureLine->XValues(); }
    static std::vector<double> Ys(TfrmPerformRun& form) { return form.FTemperatureLine->YValues(); }

    ServiceTestKit::TFacadeScope Facade;
    CheckTestKit::TCheckRig Rig{kRunFormInstructions, &PerformRunForm::Until};
    std::unique_ptr<TFraDiagnosticCheckBase> Form;
};

TEST(PerformRunFormTexts, TemperaturesWithOneDecimal) {
    std::setlocale(LC_NUMERIC, "C");
    const std::pair<int, const char*> rows[] = {
        {4250, "42.5 °C"}, {9500, "95.0 °C"}, {5, "0.1 °C"}, {0, "0.0 °C"}, {-150, "-1.5 °C"}, {10449, "104.5 °C"}};
    for (const auto& [hundredths, text] : rows) EXPECT_EQ(text, TfrmPerformRun::TemperatureText(hundredths)) << hundredths;
}

TEST_F(PerformRunForm, TheRunDrawsItsBlockTemperatureEveryTwoSecondsAndPasses) {
    auto& form = Open({"--run"});
    EXPECT_EQ("1.1 Perform Run", form.Caption());
    EXPECT_EQ("Temperature", form.lblOutput1->Caption());
    EXPECT_EQ("Current Cycle", form.lblOutput2->Caption());
    EXPECT_EQ("Perform Run", form.lblCheckOutput->Caption());
    EXPECT_TRUE(form.pnlOutputValue1->Visible());
    EXPECT_TRUE(form.pnlOutputValue2->Visible());
    EXPECT_TRUE(form.pbaCheck->Visible());
    EXPECT_EQ(form.TntCUIPanel1, form.crtTemperatureGraph->Parent());
    // The chart as set up.
    ChartKit::TCustomChart& chart = *form.crtTemperatureGraph;
    EXPECT_EQ("Temperature Data", chart.Title.Text);
    EXPECT_EQ(ChartKit::taLeftJustify, chart.Title.Alignment);
    EXPECT_FALSE(chart.Zoom.Allow);
    EXPECT_EQ(ChartKit::pmNone, chart.AllowPanning);
    EXPECT_FALSE(chart.Legend.Visible);
    EXPECT_FALSE(chart.View3D);
    EXPECT_FALSE(chart.LeftAxis().Automatic);
    EXPECT_EQ(20, chart.LeftAxis().Minimum);
    EXPECT_EQ(105, chart.LeftAxis().Maximum);
    EXPECT_EQ("Temperature [°C]", chart.LeftAxis().Title.Text);
    EXPECT_EQ(ChartKit::psDot, chart.LeftAxis().GridPen.Style);
    EXPECT_FALSE(chart.LeftAxis().AxisPen.Visible);
    EXPECT_FALSE(chart.BottomAxis().Automatic);
    EXPECT_EQ(0, chart.BottomAxis().Minimum);
    EXPECT_EQ(280, chart.BottomAxis().Maximum);
    EXPECT_EQ(20, chart.BottomAxis().Increment);
    EXPECT_EQ("Time [s]", chart.BottomAxis().Title.Text);
    ASSERT_EQ(1, chart.SeriesCount());
    const ChartKit::TChartSeries& line = *chart.Series(0);
    EXPECT_EQ(ChartKit::skLine, line.Kind());
    EXPECT_EQ("Block-Temperature", line.Title);
    EXPECT_EQ(0x0000FF, line.Color);
    EXPECT_EQ(2, line.Pen.Width);
    EXPECT_TRUE(line.PointerVisible);
    EXPECT_EQ(ChartKit::ptSmallDot, line.PointerStyle);

    Run(form);
    ASSERT_TRUE(Until([&] { return form.pnlTestResult->Caption() == CheckCore::RESULT_PASSED; }));
    // The planned time is the time axis' end.
    EXPECT_EQ(318, chart.BottomAxis().Maximum);
    // Five cycles of 95 and 50 degrees, a sample every 2 s.
    ASSERT_TRUE(Until([&] { return form.FSample == 10; }));
    std::vector<double> xs, ys;
    for (int i = 1; i <= 10; ++i) {
        xs.push_back(2.0 * i);
        ys.push_back(i % 2 ? 95.0 : 50.0);
    }
    EXPECT_EQ(xs, Xs(form));
    EXPECT_EQ(ys, Ys(form));
    EXPECT_EQ("50.0 °C", form.pnlOutputValue1->Caption());
    EXPECT_EQ("5", form.pnlOutputValue2->Caption());
    EXPECT_FALSE(form.pbaCheck->Visible()); // progress off after the reads
    ViewsTest::Shot(form, "checks_perform_run");
    QDir().mkpath(QStringLiteral("screenshots/framework"));
    EXPECT_TRUE(chart.SaveToImage("screenshots/framework/checks_perform_run_chart.png", 640, 240));
    const int painted = chart.PaintCount();
    chart.PaintOffscreen(640, 240);
    EXPECT_GT(chart.PaintCount(), painted);
}

TEST_F(PerformRunForm, TemperatureEventsShowOneDecimalAndThoseWithoutATemperatureAreSkipped) {
    auto& form = Open({});
    const Rtl::Intf<Rtl::IInterface> sender;
    form.BOInstrEventHandler(sender, 202, "1 1 4250\n"); // as the channel gives it
    form.BOInstrEventHandler(sender, 202, "1 1");       // no third word
    form.BOInstrEventHandler(sender, 202, "1 1 42.5");  // not a whole number
    form.BOInstrEventHandler(sender, 202, "1 1 4300");
    form.BOInstrEventHandler(sender, 202, "1 2 4400");
    form.BOInstrEventHandler(sender, 103, "1 3 2\n");
    form.BOInstrEventHandler(sender, 11, "6");          // no reaction of this form
    ASSERT_TRUE(Until([&] { return form.FSample == 3; }));
    EXPECT_EQ((std::vector<double>{2, 4, 6}), Xs(form));
    EXPECT_EQ((std::vector<double>{42.5, 43, 44}), Ys(form));
    EXPECT_EQ("44.0 °C", form.pnlOutputValue1->Caption());
    ASSERT_TRUE(Until([&] { return form.pnlOutputValue2->Caption() == "3"; }));
    form.BOInstrEventHandler(sender, 202, "1 2 4250");
    ASSERT_TRUE(Until([&] { return form.FSample == 4; }));
    EXPECT_EQ("42.5 °C", form.pnlOutputValue1->Caption());
    EXPECT_EQ(8, Xs(form).back());
}

TEST_F(PerformRunForm, CancelDuringTheRunAbortsItAndCloses) {
    // A step a second: the run is still going when Cancel is pressed.
    auto& form = Open({"--run", "--step-ms", "1000"});
    Run(form);
    ASSERT_TRUE(Until([&] { return form.pbaCheck->Visible() && form.FSample >= 1; }));
    form.btnCancel->Click();
    EXPECT_EQ(CheckCore::RESULT_FAILED, form.pnlTestResult->Caption());
    EXPECT_EQ((std::vector<std::string>{"100 9"}), Rig.Commands("100 9"));
    EXPECT_TRUE(Rig.Sim().WaitFor("EVENT 101 1"));
}

} // namespace PerformRunFrmTests
