// The form of the flat-field parameters' read-back against the plate simulator, offscreen: its captions and
// parts, both tables filled from the controller's filters (rows parameters, columns filters), the EEPROM
// version and the verdict. Kept as a screenshot under screenshots/framework/.

#include "service/checks/panes/ReadFlatFieldParameterFrm.h"

#include "service/checks/objects/testsupport/CheckRig.h"

#include "service/framework/testsupport/FacadeProbe.h"
#include "service/framework/views/alarms/HTMLHelpView.h"
#include "service/framework/testsupport/ViewsTestSupport.h"
#include "service/packs/cuicontrols/CUIListViews.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ReadFlatFieldFormTests {

using namespace CheckPanes;
using namespace CUIControls;

// Runs the read-back form once from opening to verdict and compares its two tables with the
// parameters the simulator holds. The fixture loads the status package for the suite and owns the
// rig and the form. The test connects first, then creates and activates the form, checks its fixed
// parts while the tables are still empty, and presses Start. Results reach the form while Until
// pumps events, so the tables are read only after the verdict has appeared.
constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="2208"/>
</DiagnosticChecks>)";

// Polls a condition while keeping the event loop alive; a plain sleep would block the thread that
// has to update the form. The condition is tested before the time limit, so one that already holds
// returns at once, and one not met within 30 seconds gives false instead of hanging the test.
bool Until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(30000);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ViewsTest::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class ReadFlatFieldForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CheckTestKit::TCheckRig::LoadStatusPackage(); }
    static void TearDownTestSuite() { CheckTestKit::TCheckRig::UnloadStatusPackage(); }
    // The form goes first, while the rig and the facade it was opened against still exist.
    void TearDown() override { Form.reset(); }

    ServiceTestKit::TFacadeScope Facade;
    // Declared after the facade and before the form: members are destroyed in reverse order, so
    // the rig outlives the form and the facade outlives the rig.
    CheckTestKit::TCheckRig Rig{kInstructions, &Until};
    std::unique_ptr<TFraDiagnosticCheckBase> Form;
};

TEST_F(ReadFlatFieldForm, RunsStraightThroughAndFillsBothTablesParameterByFilter) {
    ASSERT_TRUE(Rig.Connect());
    // The form is created by its class name, and the fixture's pointer takes ownership. The cast
    // below gives null if that name produced another class.
    Form.reset(CreateCheckForm("TfrmReadFlatFieldParameter", 2208));
    auto* form = dynamic_cast<TfrmReadFlatFieldParameter*>(Form.get());
    ASSERT_NE(nullptr, form);
    form->Show();
    form->FormShow();
    form->FormActivate();
    EXPECT_EQ("2.2.08 Check Flat Field Parameters", form->Caption());
    EXPECT_EQ("2.2.08 Check Flat Field Parameters", form->DiagnosticCheck()->Name());
    // This check asks nothing of the user between Start and the verdict, so the Next button and
    // the instruction parts stay hidden.
    EXPECT_FALSE(form->btnNext->Visible());
    EXPECT_FALSE(form->vwrDescription->Visible());
    EXPECT_FALSE(form->pnlInstruction->Visible());
    EXPECT_TRUE(form->pnlOutputValue1->Visible());
    EXPECT_TRUE(form->pnlTestResult->Visible());
    EXPECT_EQ("Eeprom Version", form->lblOutput1->Caption());
    EXPECT_EQ("Check Flat Field Param", form->lblCheckOutput->Caption());
    EXPECT_EQ("Em-FlatField-Parameter", form->gbxEmFlatFieldParams->Caption());
    EXPECT_EQ("Ex-FlatField-Parameter", form->TntCUIGroupBox1->Caption());
    EXPECT_EQ("Prm", form->pnlEmPrm->Caption());
    EXPECT_EQ("Prm", form->pnlExPrm->Caption());
    EXPECT_EQ(" Basic", form->pnlExBasic->Caption());
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(" Em Pos " + std::to_string(p), form->pnlEmPos[std::size_t(p)]->Caption());
        EXPECT_EQ("pnlEmPos" + std::to_string(p), form->pnlEmPos[std::size_t(p)]->Name());
    }
    // Excitation position 0 has the panel captioned Basic, so this array starts at position 1 and
    // is indexed with p - 1.
    for (int p = 1; p < 6; ++p) EXPECT_EQ(" Ex Pos " + std::to_string(p), form->pnlExPos[std::size_t(p - 1)]->Caption());
    for (TTntCUIListView* list : {form->lstEmFilter, form->lstExFilter}) {
        EXPECT_EQ(UiKit::vsReport, list->ViewStyle());
        EXPECT_TRUE(list->GridLines());
        EXPECT_TRUE(list->ReadOnly());
        EXPECT_FALSE(list->ShowColumnHeaders());
        EXPECT_FALSE(list->TabStop());
        // Column 0 is narrow and holds the parameter number; columns 1 to 6 belong to filters 0 to
        // 5. An assertion stops here on a wrong count, before the widths are read by index.
        ASSERT_EQ(7, list->ColumnCount());
        EXPECT_EQ(30, list->ColumnWidth(0));
        for (int c = 1; c < 7; ++c) EXPECT_EQ(100, list->ColumnWidth(c));
        EXPECT_EQ(0, list->ItemCount());
    }

    ASSERT_TRUE(Until([&] { return form->btnStart->Enabled(); }));
    form->btnStart->Click();
    // The simulator's filters carry no standards: the check fails.
    ASSERT_TRUE(Until([&] { return form->pnlTestResult->Caption() == CheckCore::RESULT_FAILED; }));
    EXPECT_EQ("Type 1 ()", form->pnlOutputValue1->Caption());
    ASSERT_EQ(6, form->lstExFilter->ItemCount());
    ASSERT_EQ(6, form->lstEmFilter->ItemCount());
    // Rows are numbered from 0, the same way the parameters are counted below.
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(std::to_string(p), form->lstExFilter->ItemText(p, 0));
        EXPECT_EQ(std::to_string(p), form->lstEmFilter->ItemText(p, 0));
    }
    // The simulator's excitation filter f has -2000000 (f + 1) as parameter 0, its emission filter f
    // 300000 (f + 1) as parameter 1 and 100000000 + 500000 f as parameter 5.
    for (int f = 0; f < 6; ++f) {
        // Column 0 is taken by the row number, so filter f stands in column f + 1. Filter 5, for
        // example, shows -12000000 in column 6. The values differ by filter and by kind, so
        // swapped tables or shifted columns would be noticed.
        EXPECT_EQ(std::to_string(-2000000 * (f + 1)), form->lstExFilter->ItemText(0, f + 1)) << f;
        EXPECT_EQ(std::to_string(300000 * (f + 1)), form->lstEmFilter->ItemText(1, f + 1)) << f;
        // For filter 5 this is 102500000. Row 5 is the last one, so the tables must be filled to
        // their end.
        EXPECT_EQ(std::to_string(100000000 + 500000 * f), form->lstEmFilter->ItemText(5, f + 1)) << f;
    }
    ViewsTest::Shot(*form, "checks_read_flat_field_parameter");
}

} // namespace ReadFlatFieldFormTests
