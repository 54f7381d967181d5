/*
 * Three filter wheel forms are built here: motor connection, response time and filter exchange.
 * The motor form works in two stages, since its wheel buttons stay disabled until the check
 * publishes EnableFilterFunction after the start. The response time form only displays two judged
 * values. The exchange form receives a table of filters through BOObjectChangedHandler, fills one
 * list per wheel from it and turns a picked entry into a selection code for the check. A flag
 * shared by the filling code and the change handlers keeps the refill from counting as a pick.
 */
#include "service/checks/panes/CheckFilterWheelsFrm.h"

#include "service/checks/objects/CheckFilterWheels.h"

#include "service/packs/cuicontrols/CUIComboBox.h"
#include "service/workbench/commands/CommandTable.h"

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::FailedValueName;
using CheckCore::OutputValueName;

namespace {
// The lambda only runs when a form is requested; at static initialisation just the name and the
// factory are handed over.
const TCheckFormRegistration FilterMotorConnectionForm("TfrmCheckFilterMotorConnection", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckFilterMotorConnection(nullptr, number);
});
const TCheckFormRegistration FilterWheelResponseTimeForm("TfrmCheckFilterWheelResponseTime", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckFilterWheelResponseTime(nullptr, number);
});
const TCheckFormRegistration ExchangeFilterForm("TfrmExchangeFilter", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmExchangeFilter(nullptr, number);
});

// Panel and button sizes are named because the constructor also computes positions from them.
constexpr int kFilterMotorPanelWidth = 330, kFilterMotorPanelHeight = 161;
constexpr int kFilterMotorButtonWidth = 120, kFilterMotorButtonHeight = 40;

// The caption panel spans 8 to 145, which leaves a gap of 6 before the lists that MakeFilterList
// places at 151. Moving one side means moving the other.
TTntCUIPanel* FilterCaptionPanel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* caption,
                           int top) {
    TTntCUIPanel* panel = Rtl::New<TTntCUIPanel>(owner);
    panel->SetName(name);
    panel->SetParent(parent);
    panel->SetBounds(8, top, 137, 27);
    panel->SetCaption(caption);
    return panel;
}
} // namespace

// ---- motor connection

TfrmCheckFilterMotorConnection::TfrmCheckFilterMotorConnection(Rtl::TComponent* owner, int checkNumber)
    : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckFilterMotorConnection");
    SetCaption("2.2.05 Check Filter Motor Connection");
    SetCheck(std::make_unique<CheckObjects::TCheckFilterMotorConnection>(checkNumber));
    lblCheckOutput->SetVisible(false);
    pnlTestResult->SetVisible(false);
    btnStart->SetVisible(false);
    // The wider panel ends where the input area ends; the output area, which shows nothing here, gives way.
    pnlInputFilterMotor = ReplacePanel("pnlInputFilterMotor", pnlInput);
    // The right edge stays where the old input panel had it and the left edge moves out. With an
    // old panel at 300 and 200 wide, the new left would be 300 + 200 - 330 = 170. pnlInput must
    // still be the old panel here.
    pnlInputFilterMotor->SetBounds(pnlInput->Left() + pnlInput->Width() - kFilterMotorPanelWidth, pnlInput->Top(),
                                   kFilterMotorPanelWidth, kFilterMotorPanelHeight);
    // The output area is cut back to end 6 before the new panel, so the two do not overlap.
    pnlOutput->SetWidth(pnlInputFilterMotor->Left() - pnlOutput->Left() - 6);
    // The right column starts at 330 - 12 - 120 = 198, which gives it the same margin of 12 as the
    // left one.
    const int right = kFilterMotorPanelWidth - 12 - kFilterMotorButtonWidth;
    btnFilterMotorStart = MakeSelectionButton(pnlInputFilterMotor, "btnFilterMotorStart", "Start", right, 12,
                                              kFilterMotorButtonWidth, kFilterMotorButtonHeight, CheckCore::LBT_START);
    // Assigned after the button is made, so this handler is the one that stays: a click must go
    // through btnFilterMotorStartClick to lock the button first.
    btnFilterMotorStart->OnClick = [this](Rtl::TObject*) { btnFilterMotorStartClick(); };
    btnEx = MakeSelectionButton(pnlInputFilterMotor, "btnEx", "Excitation", 12, 64, kFilterMotorButtonWidth, kFilterMotorButtonHeight,
                                CheckCore::LBT_SEL_1);
    btnEm = MakeSelectionButton(pnlInputFilterMotor, "btnEm", "Emission", right, 64, kFilterMotorButtonWidth, kFilterMotorButtonHeight,
                                CheckCore::LBT_SEL_2);
    // Neither wheel can be chosen until the check reports that it is ready for it.
    btnEx->SetEnabled(false);
    btnEm->SetEnabled(false);
    pnlInput = pnlInputFilterMotor;
}

void TfrmCheckFilterMotorConnection::btnFilterMotorStartClick() {
    // The button is locked before the start is passed to the base, so a second click cannot start
    // the check again.
    btnFilterMotorStart->SetEnabled(false);
    btnStartClick();
}

void TfrmCheckFilterMotorConnection::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // The arrival of this name is the whole message; its value is not read.
    if (name != "EnableFilterFunction") return;
    SetTestStateCaption(CheckCore::STATE_READY);
    // The form leaves the busy state before the wheel buttons are enabled, so their enabling is
    // the last step and nothing in this handler can undo it.
    SetBusy(false);
    btnEx->SetEnabled(true);
    btnEm->SetEnabled(true);
}

// ---- response time

TfrmCheckFilterWheelResponseTime::TfrmCheckFilterWheelResponseTime(Rtl::TComponent* owner, int checkNumber)
    : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckFilterWheelResponseTime");
    SetCaption("2.1.3 Check Filter Wheel Response Time");
    SetCheck(std::make_unique<CheckObjects::TCheckFilterWheelResponseTime>(checkNumber));
    lblCheckOutput->SetVisible(true);
    pnlTestResult->SetVisible(true);
    btnNext->SetVisible(false);
    pnlOutputValue1->SetVisible(true);
    pnlOutputValue2->SetVisible(true);
    lblOutput1->SetCaption("Time EX");
    lblOutput2->SetCaption("Time EM");
    lblCheckOutput->SetCaption("Check Response Time");
}

void TfrmCheckFilterWheelResponseTime::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // Both wheels follow the same rule: n = 1 is the excitation time and n = 2 the emission time,
    // in alarm when it comes under the failed name.
    for (int n = 1; n <= 2; ++n) {
        TTntCUIPanel* panel = n == 1 ? pnlOutputValue1 : pnlOutputValue2;
        if (name == OutputValueName(n)) ShowValue(panel, value.AsString(), csCondNormal);
        else if (name == FailedValueName(n)) ShowValue(panel, value.AsString(), csCondAlarm);
    }
}

// ---- filter exchange

TfrmExchangeFilter::TfrmExchangeFilter(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmExchangeFilter");
    SetCaption("2.2.06 Exchange Filter");
    SetCheck(std::make_unique<CheckObjects::TExchangeFilter>(checkNumber));
    pnlOutputValue1->SetVisible(true);
    lblOutput1->SetCaption("Exchange Mode");
    // Stands until the check first reports true; a report of false leaves the caption alone.
    pnlOutputValue1->SetCaption("Undefined");
    pnlTestResult->SetVisible(false);
    btnNext->SetVisible(false);
    // The lists are picked from, so the output area they lie in takes input here.
    pnlOutput->SetEnabled(true);
    // Each caption shares its top with its list below, 64 for excitation and 98 for emission; the
    // pairs have to be moved together.
    pnlExcitation = FilterCaptionPanel(this, pnlOutput, "pnlExcitation", "Excitation Filter", 64);
    pnlEmission = FilterCaptionPanel(this, pnlOutput, "pnlEmission", "Emission Filter", 98);
    cbxExcitationFilter = MakeFilterList("cbxExcitationFilter", 64);
    cbxEmissionFilter = MakeFilterList("cbxEmissionFilter", 98);
    // The handlers are attached once the lists are set up, so nothing done in MakeFilterList can
    // reach them.
    cbxExcitationFilter->OnChange = [this](Rtl::TObject*) { cbxExcitationFilterChange(); };
    cbxEmissionFilter->OnChange = [this](Rtl::TObject*) { cbxEmissionFilterChange(); };
}

TTntCUIComboBox* TfrmExchangeFilter::MakeFilterList(const char* name, int top) {
    TTntCUIComboBox* list = Rtl::New<TTntCUIComboBox>(this);
    list->SetName(name);
    list->SetParent(pnlOutput);
    list->SetBounds(151, top, 145, 27);
    // The drop-down list style allows picking an entry but no free text, so an index always refers
    // to a filter position.
    list->SetStyle(csDropDownList);
    list->SetReadOnly(true);
    // The drop-down is long enough to show every position without scrolling.
    list->SetDropDownCount(CheckObjects::kFilterPositions);
    return list;
}

void TfrmExchangeFilter::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    if (name != OutputValueName(1)) return;
    // Cancel is locked while the filter service initialises.
    if (value.AsBoolean()) {
        ShowValue(pnlOutputValue1, "Initialized", csCondNormal);
        btnCancel->SetEnabled(true);
    } else {
        btnCancel->SetEnabled(false);
    }
}

void TfrmExchangeFilter::BOObjectChangedHandler(Rtl::TObject*, Rtl::TObject* bo) {
    // The cast gives null for a null object as well as for one of another type, and both leave the
    // lists untouched.
    const auto* filters = dynamic_cast<const CommandWorkbench::TTableResp*>(bo);
    if (!filters) return;
    // Clearing the lists and setting their index may raise OnChange. The flag makes the change
    // handlers return, so a refill does not send a selection to the check.
    FFilling = true;
    // The second member is the prefix of the table's field names: with "Em" and p = 3 the value
    // read is EmFilterWaveLength3. Positions count from 1 and list entries from 0, so entry 2
    // holds position 3.
    for (const auto& [list, side] : {std::pair{cbxEmissionFilter, "Em"}, std::pair{cbxExcitationFilter, "Ex"}}) {
        Rtl::TStrings* items = list->GetItems();
        items->Clear();
        for (int p = 1; p <= CheckObjects::kFilterPositions; ++p)
            items->Add(std::to_string(filters->Value(std::string(side) + "FilterWaveLength" + std::to_string(p))));
        // Going through no selection first makes choosing entry 0 a real change, whatever index
        // the list had before.
        list->SetItemIndex(-1);
        list->SetItemIndex(0);
    }
    // Cleared only after both lists are complete, because filling either one must not count as a
    // pick.
    FFilling = false;
    // Cancel may be disabled at this moment, as the data handler locks it during initialisation,
    // so the focus moves only if the button can take it.
    if (btnCancel->CanFocus()) btnCancel->SetFocus();
}

void TfrmExchangeFilter::cbxExcitationFilterChange() {
    // The index is -1 when nothing is selected; without the test below, that would be sent as the
    // code before LBT_SEL_1.
    const int i = cbxExcitationFilter->GetItemIndex();
    if (FFilling || i < 0) return;
    // The list index is added to the first code, so the third entry, index 2, sends LBT_SEL_1 + 2.
    // This relies on the codes being consecutive and in the order of the positions.
    Select(CheckCore::LBT_SEL_1 + i);
}

void TfrmExchangeFilter::cbxEmissionFilterChange() {
    const int i = cbxEmissionFilter->GetItemIndex();
    if (FFilling || i < 0) return;
    // Emission picks start at LBT_SEL_7, so the check can tell the wheel from the code alone. With
    // consecutive codes this leaves six for the excitation list; a seventh entry there would send
    // the same code as the first one here.
    Select(CheckCore::LBT_SEL_7 + i);
}

} // namespace CheckPanes
