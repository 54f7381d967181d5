// The forms of the camera checks (hot pixels, bias value, readout noise) against the plate simulator's camera,
// offscreen: their captions, labels and panels, the values in their colour schemes as the checks publish them,
// and the results. Each form is kept as a screenshot under screenshots/framework/.

#include "service/checks/panes/CameraImageChecksFrm.h"

#include "service/checks/objects/testsupport/CheckRig.h"

#include "service/framework/testsupport/FacadeProbe.h"
#include "service/framework/testsupport/ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace CameraImageChecksFormsTests {

using namespace CheckPanes;
using namespace CUIControls;

constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="2210"><Instruction id="1" text="Hot pixels: filters to dark."/><Instruction id="2" text="Searching hot pixels."/></Check>
  <Check id="2211"><Instruction id="1" text="Bias: filters to dark."/><Instruction id="2" text="Measuring the bias."/></Check>
  <Check id="2212"><Instruction id="1" text="Taking images."/><Instruction id="2" text="Evaluating the wells."/></Check>
</DiagnosticChecks>)";

class CameraCheckForms : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CheckTestKit::TCheckRig::LoadStatusPackage(); }
    static void TearDownTestSuite() { CheckTestKit::TCheckRig::UnloadStatusPackage(); }
    CameraCheckForms() { std::setlocale(LC_ALL, "C"); }
    void TearDown() override { Form.reset(); }
    void Connect(std::vector<std::string> args = {}) { ASSERT_TRUE(Rig.Connect(std::move(args))); }
    // The form made by its class name as the checks page makes it, shown and activated (the worker starts).
    template <class T>
    T& Open(const char* className, int number) {
        Form.reset(CreateCheckForm(className, number));
        T* form = dynamic_cast<T*>(Form.get());
        EXPECT_NE(nullptr, form) << className;
        Form->Show();
        Form->FormShow();
        Form->FormActivate();
        return *form;
    }
    static bool Until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(8000);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            ViewsTest::Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool Shows(TTntCUIPanel* panel, const std::string& caption, TColorScheme scheme) {
        return Until([&] { return panel->Caption() == caption && panel->CUI()->ColorScheme() == scheme; });
    }
    bool Result(const char* result) { return Until([&] { return Form->pnlTestResult->Caption() == result; }); }
    // Start pressed once the check waits for it.
    void Start() {
        ASSERT_TRUE(Until([&] { return Form->btnStart->Enabled(); }));
        Form->btnStart->Click();
    }
    std::vector<std::string> Commands(const std::string& prefix = "") const { return Rig.Commands(prefix); }
    void Say(const std::string& setting) { ASSERT_TRUE(Rig.Say(setting)); }
    static void Publish(TFraDiagnosticCheckBase& form, const char* name, const char* value) {
        Rtl::Variant v(value);
        form.BODataChangedHandler(name, v);
    }

    ServiceTestKit::TFacadeScope Facade;
    CheckTestKit::TCheckRig Rig{kInstructions, &CameraCheckForms::Until};
    std::unique_ptr<TFraDiagnosticCheckBase> Form;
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
    Publish(form, "OutputValue1", "180");
    EXPECT_EQ("180", form.pnlOutputValue1->Caption());
    EXPECT_EQ(csCondNormal, form.pnlOutputValue1->CUI()->ColorScheme());
    Publish(form, "OutputValue2", "7"); // no other value of this form
    EXPECT_EQ("180", form.pnlOutputValue1->Caption());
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
    EXPECT_TRUE(form.pbaCheck->Visible());
    EXPECT_FALSE(form.pbaCheck->Enabled());
    const TColorScheme average = form.pnlOutputValue3->CUI()->ColorScheme();
    Start();
    ASSERT_TRUE(Result(CheckCore::RESULT_PASSED));
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "12.00", average)); // the caption only
    EXPECT_FALSE(form.pbaCheck->Visible());
    EXPECT_EQ(100u, Commands("4 1769").size());
    ViewsTest::Shot(form, "checks_noise");
}

TEST_F(CameraCheckForms, TheNoiseFormFailsWithDashesForAnUndefinedBlockType) {
    Connect({"--component", "block-type=-1"});
    auto& form = Open<TfrmMeasureNoise>("TfrmMeasureNoise", 2212);
    Start();
    ASSERT_TRUE(Result(CheckCore::RESULT_FAILED));
    ASSERT_TRUE(Shows(form.pnlOutputValue3, "--", form.pnlOutputValue3->CUI()->ColorScheme()));
    ViewsTest::Shot(form, "checks_noise_undefined_block");
}

} // namespace CameraImageChecksFormsTests
