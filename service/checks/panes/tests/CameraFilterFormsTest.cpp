// The forms of the filter dark position, cover marker and camera-and-filters checks against the plate simulator,
// offscreen: their captions, values in the colours of their judgement, the composite's rows ("xx" until a row's
// check ran), its overall verdict, and Cancel of a composite never started. Each form is kept as a screenshot
// under screenshots/framework/.

#include "service/checks/panes/CheckCameraAndFiltersFrm.h"

#include "service/checks/objects/CheckCameraAndFilters.h"
#include "service/checks/objects/CheckCoverMarker.h"
#include "CheckFormTest.h"

#include "service/framework/testsupport/ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace CameraFilterFormsTests {

using namespace CheckPanes;
using namespace CUIControls;

// Checks how the dark position, cover marker and combined camera forms present the results of real
// runs, with the simulator's filters, markers and plate set to make particular steps pass or fail.
// A test connects with its settings, opens a form by class name and lets StartAndFinish run the
// check to its end, then waits for the panels. The combined form runs the single checks as rows,
// which is why their instructions are all in the text below. Rows that did not run stay apart from
// rows that failed, and Cancel is judged by the motor commands counted before and after it.
constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="2201"><Instruction id="1" text="Camera and filters."/></Check>
  <Check id="2204"><Instruction id="2" text="Reading the filters."/><Instruction id="3" text="Reading the reference channel."/></Check>
  <Check id="2209"><Instruction id="1" text="Searching the cover markers."/></Check>
  <Check id="2210"><Instruction id="1" text="Hot pixels."/><Instruction id="2" text="Searching."/></Check>
  <Check id="2211"><Instruction id="1" text="Bias."/><Instruction id="2" text="Measuring."/></Check>
  <Check id="2212"><Instruction id="1" text="Taking images."/><Instruction id="2" text="Evaluating."/></Check>
</DiagnosticChecks>)";

// The start of the command that sends the Z motor to its light switch; the tests count it to see
// whether a Cancel reset the check.
const std::string kZInit = "2 1001 2";

class CameraFilterForms : public CheckTestKit::TCheckFormTest {
protected:
    CameraFilterForms() : TCheckFormTest(kInstructions, 15000) {}
    // Start once the form is ready, then until the check has reported.
    void StartAndFinish() {
        ASSERT_TRUE(Until([&] { return Form->btnStart->Enabled(); }));
        Form->btnStart->Click();
        // The check being finished does not mean that the panels have caught up, so callers still
        // wait for captions and colours with Shows.
        ASSERT_TRUE(Until([&] { return Form->DiagnosticCheck()->CheckState() == CheckCore::idsFinished; }));
    }
};

TEST_F(CameraFilterForms, TheDarkPositionFormShowsThePositionAndTheReferenceInTheirColours) {
    // Filter position 2 is made the dark one, with a reference reading of 6, one above the limit,
    // so the position is found but its reference value fails.
    Connect({"--component", "ex.2=0", "--component", "refch-lit.2=6"});
    auto& form = Open<TfrmCheckFilterDarkPosition>("TfrmCheckFilterDarkPosition", 2204);
    EXPECT_EQ("2.2.04 Check Filter Dark Position", form.Caption());
    EXPECT_EQ("2.2.04 Check Filter Dark Position", form.DiagnosticCheck()->Name());
    EXPECT_EQ("Filter Position", form.lblOutput1->Caption());
    EXPECT_EQ("Reference Value", form.lblOutput2->Caption());
    EXPECT_EQ("Check Filter Dark Pos.", form.lblCheckOutput->Caption());
    EXPECT_TRUE(form.pnlOutputValue1->Visible());
    EXPECT_TRUE(form.pnlOutputValue2->Visible());
    EXPECT_FALSE(form.pnlOutputValue3->Visible());
    StartAndFinish();
    // The two values are judged apart: the position stays normal although the reference beside it
    // is in alarm. One bad value is enough to fail the check.
    EXPECT_TRUE(Shows(form.pnlOutputValue1, "2", csCondNormal));
    EXPECT_TRUE(Shows(form.pnlOutputValue2, "6", csCondAlarm)); // above the limit of 5
    EXPECT_TRUE(Until([&] { return form.pnlTestResult->Caption() == CheckCore::RESULT_FAILED; }));
    ViewsTest::Shot(form, "checks_filter_dark_position");
}

TEST_F(CameraFilterForms, TheCoverMarkerFormShowsBothMarkersAndTheOneOutOfRangeInAlarm) {
    // The four marker numbers are X and Y of the first marker, then X and Y of the second:
    // "130,1020,1251,120" is shown as "130 / 1020" and "1251 / 120".
    Connect({"--app-version", "1.5.0.0", "--component", "loading=3", "--component", "cover-marker=130,1020,1251,120"});
    auto& form = Open<TfrmCheckCoverMarker>("TfrmCheckCoverMarker", 2209);
    EXPECT_EQ("2.2.09 Check Cover Marker Coordinates", form.Caption());
    EXPECT_EQ("Cover Marker 1 [X/Y]", form.lblOutput1->Caption());
    EXPECT_EQ("Cover Marker 2 [X/Y]", form.lblOutput2->Caption());
    EXPECT_EQ("Check Cover Marker", form.lblCheckOutput->Caption());
    EXPECT_TRUE(form.pnlOutputValue2->Visible());
    StartAndFinish();
    EXPECT_TRUE(Shows(form.pnlOutputValue1, "130 / 1020", csCondNormal));
    EXPECT_TRUE(Shows(form.pnlOutputValue2, "1251 / 120", csCondAlarm));
    EXPECT_TRUE(Until([&] { return form.pnlTestResult->Caption() == CheckCore::RESULT_FAILED; }));
    ViewsTest::Shot(form, "checks_cover_marker");
    // Closing resets the check: the Z motor goes to its light switch.
    const std::size_t before = Commands(kZInit).size();
    form.btnCancel->Click();
    // Exactly one more, and without a wait: the command has to be out by the time the click
    // returns.
    EXPECT_EQ(before + 1, Commands(kZInit).size());
}

TEST_F(CameraFilterForms, TheCompositeFormShowsItsRowsAndAllPassedWithTheOlderSoftwareKeepingTheMarkerRow) {
    // Position 3 is dark with a reference of 0, so the first row passes. No software version is
    // given here, and the marker row is therefore left out.
    Connect({"--component", "loading=3", "--component", "ex.3=0", "--component", "refch-lit.3=0"});
    auto& form = Open<TfrmCheckCameraAndFilters>("TfrmCheckCameraAndFilters", 2201);
    EXPECT_EQ("2.2.01 Check Camera and Filter", form.Caption());
    EXPECT_EQ("2.2.01 Check Camera and Filter", form.DiagnosticCheck()->Name());
    EXPECT_FALSE(form.lblCheckOutput->Visible());
    EXPECT_FALSE(form.pnlTestResult->Visible());
    EXPECT_FALSE(form.btnNext->Visible());
    EXPECT_EQ(form.pnlOutputCameraAndFilter, form.pnlOutput);
    EXPECT_EQ(330, form.pnlOutputCameraAndFilter->Width());
    EXPECT_EQ(201, form.pnlOutputCameraAndFilter->Height());
    EXPECT_EQ(201, form.pnlInput->Height());
    // The footer moved below the higher rows.
    EXPECT_LE(form.pnlOutputCameraAndFilter->Top() + 201, form.pnlFooter->Top());
    const char* const labels[] = {"Check Filter Dark Po.", "Check Cover Marker", "Check Hot Pixels", "Check Bias Value",
                                  "Check Noise"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(labels[i], form.lblOutputCameraAndFilter[i]->Caption());
        EXPECT_EQ("xx", form.pnlOutputCameraAndFilterValue[i]->Caption());
        EXPECT_EQ(129, form.pnlOutputCameraAndFilterValue[i]->Width());
        // Rows are 32 apart: the values start at 8, 40, 72, 104 and 136, and each label sits 4
        // lower, from 12 to 140.
        EXPECT_EQ(8 + 32 * i, form.pnlOutputCameraAndFilterValue[i]->Top());
        EXPECT_EQ(12 + 32 * i, form.lblOutputCameraAndFilter[i]->Top());
    }
    EXPECT_EQ("Check Camera + Filter", form.lblCameraAndFiltersCheckOutput->Caption());
    // 168 is 8 + 32 * 5, so the overall result takes the sixth place in the same grid.
    EXPECT_EQ(168, form.pnlCameraAndFiltersTestResult->Top());
    StartAndFinish();
    EXPECT_TRUE(Shows(form.pnlCameraAndFiltersTestResult, "All Passed", csCondNormal));
    // Row 1, the cover marker, is left out of the loop. It keeps its "xx", and the overall result
    // is still "All Passed": a row that was not run does not count against it.
    for (int i : {0, 2, 3, 4}) EXPECT_TRUE(Shows(form.pnlOutputCameraAndFilterValue[i], "Passed", csCondNormal)) << i;
    EXPECT_EQ("xx", form.pnlOutputCameraAndFilterValue[1]->Caption());
    ViewsTest::Shot(form, "checks_camera_and_filters");
}

TEST_F(CameraFilterForms, TheCompositeFormFailsWithAPlateAndAFailedRowShowsInAlarm) {
    // A loading of 4 puts a plate in, where the passing run above uses 3.
    Connect({"--app-version", "1.5.0.0", "--component", "loading=4"});
    auto& plate = Open<TfrmCheckCameraAndFilters>("TfrmCheckCameraAndFilters", 2201);
    StartAndFinish();
    EXPECT_TRUE(Shows(plate.pnlCameraAndFiltersTestResult, "Failed", csCondAlarm));
    // With a plate in, the check fails before its first row, so no row takes the blame: all five
    // keep "xx".
    for (int i = 0; i < 5; ++i) EXPECT_EQ("xx", plate.pnlOutputCameraAndFilterValue[i]->Caption()) << i;

    // With the newer software every row runs; no dark filter fails the first.
    ASSERT_TRUE(Rig.Say("loading=3"));
    ASSERT_TRUE(Rig.Say("cover-marker=150,950,1200,50"));
    auto& form = Open<TfrmCheckCameraAndFilters>("TfrmCheckCameraAndFilters", 2201);
    StartAndFinish();
    // No filter position is set dark in this test, so row 0 fails. The rows after it still run and
    // pass, so one failure does not end the sequence.
    EXPECT_TRUE(Shows(form.pnlOutputCameraAndFilterValue[0], "Failed", csCondAlarm));
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(Shows(form.pnlOutputCameraAndFilterValue[i], "Passed", csCondNormal)) << i;
    EXPECT_TRUE(Shows(form.pnlCameraAndFiltersTestResult, "Failed", csCondAlarm));
    ViewsTest::Shot(form, "checks_camera_and_filters_failed");
}

TEST_F(CameraFilterForms, CancelOfACompositeNeverStartedLeavesTheZMotor) {
    Connect({"--component", "loading=3"});
    auto& form = Open<TfrmCheckCameraAndFilters>("TfrmCheckCameraAndFilters", 2201);
    // Waits until the form has settled, so commands sent while it opens are in the count and not
    // mistaken for Cancel's.
    ASSERT_TRUE(Until([&] { return form.btnStart->Enabled(); }));
    const std::size_t before = Commands("2 ").size();
    form.btnCancel->Click();
    EXPECT_EQ(before, Commands("2 ").size()); // no motor command
    // Stronger than the equal counts: the light switch command was not sent at any time on this
    // connection. The single checks' forms do send it on Cancel after a run.
    EXPECT_TRUE(Commands(kZInit).empty());
    // The check is seen through its base here, so the cast is needed to ask whether it ran; check
    // 2201 is the combined one.
    EXPECT_FALSE(static_cast<CheckObjects::TCheckCameraAndFilters*>(form.DiagnosticCheck())->Executed());
}

} // namespace CameraFilterFormsTests
