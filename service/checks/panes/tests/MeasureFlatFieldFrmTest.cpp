// The form of the flat-field measurement, opened directly (the checks page has no entry for it): its captions
// and the cover temperature in the colour of whether the cover has cooled below its limit.

#include "service/checks/panes/MeasureFlatFieldFrm.h"

#include "service/checks/core/CheckFiles.h"
#include "service/checks/objects/testsupport/CheckRig.h"

#include "service/framework/testsupport/FacadeProbe.h"
#include "service/framework/testsupport/ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace MeasureFlatFieldFormTests {

using namespace CheckPanes;
using namespace CUIControls;

constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="2207"><Instruction id="1" text="Cooling."/></Check>
</DiagnosticChecks>)";

bool Until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(30000);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ViewsTest::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class MeasureFlatFieldForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CheckTestKit::TCheckRig::LoadStatusPackage(); }
    static void TearDownTestSuite() { CheckTestKit::TCheckRig::UnloadStatusPackage(); }
    void SetUp() override {
        Home = std::filesystem::current_path();
        std::filesystem::current_path(CheckCore::CheckFilesFolder());
        std::filesystem::create_directories("checkData");
    }
    void TearDown() override {
        Form.reset();
        std::filesystem::current_path(Home);
    }

    ServiceTestKit::TFacadeScope Facade;
    CheckTestKit::TCheckRig Rig{kInstructions, &Until};
    std::unique_ptr<TFraDiagnosticCheckBase> Form;
    std::filesystem::path Home;
};

TEST_F(MeasureFlatFieldForm, ShowsTheCoverTemperatureWarnedAtTheLimitAndNormalBelowIt) {
    // No parameter file: the cover's limit is the unassigned "CoverTemperature", its minimum 20 minus one.
    ASSERT_TRUE(Rig.Connect({"--component", "temp.cover=1900"}));
    Form.reset(CreateCheckForm("TfrmMeasureFlatField", 2207));
    auto* form = dynamic_cast<TfrmMeasureFlatField*>(Form.get());
    ASSERT_NE(nullptr, form);
    form->Show();
    form->FormShow();
    form->FormActivate();
    EXPECT_EQ("2.2.07 Measure Flat Field", form->Caption());
    EXPECT_EQ("2.2.07 Measure Flat Field", form->DiagnosticCheck()->Name());
    EXPECT_EQ("Cover Temperature", form->lblOutput1->Caption());
    EXPECT_EQ("Measure Flat Field", form->lblCheckOutput->Caption());
    EXPECT_TRUE(form->pnlOutputValue1->Visible());
    EXPECT_FALSE(form->pnlOutputValue2->Visible());
    EXPECT_TRUE(form->pbaCheck->Visible());
    EXPECT_FALSE(form->pbaCheck->Enabled());
    // The poll starts with the check's initialisation: at the limit the cover is not cool.
    ASSERT_TRUE(Until([&] { return form->pnlOutputValue1->Caption() == "19 °C"; }));
    EXPECT_EQ(csCondWarn, form->pnlOutputValue1->CUI()->ColorScheme());
    ASSERT_TRUE(Rig.Say("temp.cover=1800"));
    ASSERT_TRUE(Until([&] { return form->pnlOutputValue1->Caption() == "18 °C"; }));
    EXPECT_EQ(csCondNormal, form->pnlOutputValue1->CUI()->ColorScheme());
    std::filesystem::current_path(Home); // the screenshots lie below the test program
    ViewsTest::Shot(*form, "checks_measure_flat_field");
}

} // namespace MeasureFlatFieldFormTests
