// The forms of the camera checks (hot pixels, bias value, readout noise) against the plate simulator's camera,
// offscreen: their captions, labels and panels, the values in their colour schemes as the checks publish them,
// and the results. Each form is kept as a screenshot under screenshots/framework/.

#include "service/checks/panes/CameraImageChecksFrm.h"

#include "CheckFormTest.h"

#include "service/framework/testsupport/ViewsTestSupport.h"

#include <gtest/gtest.h>

namespace CameraImageChecksFormsTests {

using namespace CheckPanes;
using namespace CUIControls;

// Runs the hot pixel, bias and noise checks once each against a simulated camera whose defects are
// set when connecting, then looks at the value panel and the verdict. A test opens the form, calls
// Start, waits for the result and then for the value. Some tests go on to hand the form values
// with Publish, which bypasses the check and shows how the form alone places and colours them. The
// noise form differs from the others: it uses the third value panel, leaves its colour alone and
// has a progress bar.
constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="2210"><Instruction id="1" text="Hot pixels: filters to dark."/><Instruction id="2" text="Searching hot pixels."/></Check>
  <Check id="2211"><Instruction id="1" text="Bias: filters to dark."/><Instruction id="2" text="Measuring the bias."/></Check>
  <Check id="2212"><Instruction id="1" text="Taking images."/><Instruction id="2" text="Evaluating the wells."/></Check>
</DiagnosticChecks>)";

class CameraCheckForms : public CheckTestKit::TCheckFormTest {
protected:
    CameraCheckForms() : TCheckFormTest(kInstructions) {}
    // Start pressed once the check waits for it.
    void Start() {
        // On a timeout the assertion leaves this helper without a click, so the check is not
        // started.
        ASSERT_TRUE(Until([&] { return Form->btnStart->Enabled(); }));
        Form->btnStart->Click();
    }
};

TEST_F(CameraCheckForms, TheHotPixelFormShowsTheCountInItsSchemeAndCancelInitialisesTheZMotor) {
    Connect({"--component", "loading=3", "--component", "loading-plate=0", "--component", "hot-pixels=181"});
    auto& form = Open<TfrmCheckHotPixels>("TfrmCheckHotPixels", 2210);
    EXPECT_EQ("2.2.10 Check Hot Pixels", form.Caption());
    EXPECT_EQ("2.2.10 Check Hot Pixels", form.DiagnosticCheck()->Name());
    EXPECT_EQ("Number of Hot Pixels", form.lblOutput1->Caption());
    EXPECT_EQ("Check Hot Pixels", form.lblCheckOutput->Caption());
    EXPECT_TRUE(form.pnlOutputValue1->Visible());
    EXPECT_FALSE(form.pnlOutputValue2->Visible());
    Start();
    ASSERT_TRUE(Result(CheckCore::RESULT_FAILED));
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "181", csCondAlarm));
    ViewsTest::Shot(form, "checks_hot_pixels_failed");
    // Publishing goes straight to the form, so it is compared without a wait. The panel has to
    // come back from alarm to normal: the colour belongs to the latest value and does not stick.
    Publish(form, "OutputValue1", "180");
    EXPECT_EQ("180", form.pnlOutputValue1->Caption());
    EXPECT_EQ(csCondNormal, form.pnlOutputValue1->CUI()->ColorScheme());
    Publish(form, "OutputValue2", "7"); // no other value of this form
    EXPECT_EQ("180", form.pnlOutputValue1->Caption());
    // Counted after the run, so commands the check sent on its own are not taken for Cancel's one.
    const std::size_t inits = Commands("2 1001 2").size();
    form.btnCancel->Click();
    EXPECT_EQ(inits + 1, Commands("2 1001 2").size());
}

TEST_F(CameraCheckForms, TheBiasFormShowsItsValueAndResult) {
    Connect({"--component", "bias=1000"});
    auto& form = Open<TfrmReadBiasValue>("TfrmReadBiasValue", 2211);
    EXPECT_EQ("2.2.11 Check Bias Value", form.Caption());
    EXPECT_EQ("Bias Value", form.lblOutput1->Caption());
    EXPECT_EQ("Check Bias Value", form.lblCheckOutput->Caption());
    EXPECT_FALSE(form.btnNext->Visible());
    EXPECT_TRUE(form.lblCheckOutput->Visible());
    EXPECT_TRUE(form.pnlTestResult->Visible());
    EXPECT_TRUE(form.pnlOutputValue1->Visible());
    Start();
    ASSERT_TRUE(Result(CheckCore::RESULT_PASSED));
    ASSERT_TRUE(Shows(form.pnlOutputValue1, "1000", csCondNormal));
    ViewsTest::Shot(form, "checks_bias_value");
    // A value published as failed goes to the same panel as the good one, replaces its text and
    // turns it to alarm. The check's verdict is not touched by this.
    Publish(form, "FailedValue1", "1001");
    EXPECT_EQ("1001", form.pnlOutputValue1->Caption());
    EXPECT_EQ(csCondAlarm, form.pnlOutputValue1->CUI()->ColorScheme());
}

TEST_F(CameraCheckForms, TheNoiseFormShowsTheProgressAndTheAverage) {
    Connect({"--component", "block-type=2", "--component", "noise=12"});
    auto& form = Open<TfrmMeasureNoise>("TfrmMeasureNoise", 2212);
    EXPECT_EQ("2.2.12 Check Noise", form.Caption());
    EXPECT_EQ("Check Noise", form.lblCheckOutput->Caption());
    EXPECT_EQ("Average Std Dev", form.lblOutput3->Caption());
    EXPECT_TRUE(form.pnlOutputValue3->Visible());
    EXPECT_FALSE(form.pnlOutputValue1->Visible());
    EXPECT_FALSE(form.btnNext->Visible());
    // The progress bar is on show before the start but disabled, and it is gone once the check has
    // its result.
    EXPECT_TRUE(form.pbaCheck->Visible());
    EXPECT_FALSE(form.pbaCheck->Enabled());
    // Taken before the run, so the wait below proves that the scheme is still the one the form
    // opened with.
    const TColorScheme average = form.pnlOutputValue3->CUI()->ColorScheme();
    Start();
    ASSERT_TRUE(Result(CheckCore::RESULT_PASSED));
    // The average is shown with two decimals, so a simulated noise of 12 reads "12.00".
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "12.00", average)); // the caption only
    EXPECT_FALSE(form.pbaCheck->Visible());
    // The exact count covers the whole run: one command fewer or a repeated one would fail here,
    // even with the right average on show.
    EXPECT_EQ(100u, Commands("4 1769").size());
    ViewsTest::Shot(form, "checks_noise");
}

TEST_F(CameraCheckForms, TheNoiseFormFailsWithDashesForAnUndefinedBlockType) {
    // A block type of -1 leaves the check without a usable block; the run still has to end with a
    // verdict and not hang.
    Connect({"--component", "block-type=-1"});
    auto& form = Open<TfrmMeasureNoise>("TfrmMeasureNoise", 2212);
    Start();
    ASSERT_TRUE(Result(CheckCore::RESULT_FAILED));
    // The scheme is taken from the panel itself, so the caption is what decides here: dashes in
    // place of a number.
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "--", form.pnlOutputValue3->CUI()->ColorScheme()));
    ViewsTest::Shot(form, "checks_noise_undefined_block");
}

} // namespace CameraImageChecksFormsTests
