/*
 * Builds three barcode forms on the shared check form and registers a maker for each during static
 * initialization. Each constructor attaches its own check, and results come back by name to that
 * form's BODataChangedHandler after the inherited one has run. The scanner adjustment uses the
 * base's output row, while the other two lay their own panel over the base's output area and fill
 * it with rows. The hand-held form shows no result value: a notice from the check opens its edit
 * for typing.
 */
#include "service/checks/panes/CheckMwpBarcodeFrm.h"

#include "service/checks/objects/AdjustBarcodeScanner.h"
#include "service/checks/objects/CheckExtBarcodeScanner.h"
#include "service/checks/objects/CheckMwpBarcode.h"

#include "service/framework/views/alarms/HTMLHelpView.h"

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::FailedValueName;
using CheckCore::OutputValueName;

namespace {
const TCheckFormRegistration AdjustScanner("TfrmAdjustBarcodeScanner", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmAdjustBarcodeScanner(nullptr, number);
});
const TCheckFormRegistration MwpBarcode("TfrmCheckMwpBarcode", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckMwpBarcode(nullptr, number);
});
const TCheckFormRegistration ExtScanner("TfrmCheckExtBarcodeScanner", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckExtBarcodeScanner(nullptr, number);
});

// A label and, beside it, a control of the output panel's rows.
TTntCUILabel* RowLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const std::string& name, int row,
                       const char* caption) {
    TTntCUILabel* label = Rtl::New<TTntCUILabel>(owner);
    label->SetName(name);
    label->SetParent(parent);
    // Rows are 40 apart, so row 1 has its label at top 54 and its value panel at 52. The label
    // ends at 208, which leaves 8 before the value column at 216.
    label->SetBounds(8, 14 + row * 40, 200, 24);
    label->SetCaption(caption);
    return label;
}

TTntCUIPanel* RowPanel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const std::string& name, int row) {
    TTntCUIPanel* value = Rtl::New<TTntCUIPanel>(owner);
    value->SetName(name);
    value->SetParent(parent);
    value->SetBounds(216, 12 + row * 40, 235, 28);
    value->SetCaption("");
    // The neutral scheme marks a row that has no value yet.
    value->CUI()->SetColorScheme(csAreaTabSelected);
    return value;
}
} // namespace

// ---- adjusting the internal scanner

TfrmAdjustBarcodeScanner::TfrmAdjustBarcodeScanner(Rtl::TComponent* owner, int checkNumber)
    : TCheckObjectForm(owner, checkNumber) {
    SetName("frmAdjustBarcodeScanner");
    SetCaption("8.2 Adjust internal Barcode Scanner");
    SetCheck(std::make_unique<CheckObjects::TAdjustBarcodeScanner>(checkNumber));
    pnlOutputValue1->SetVisible(true);
    lblOutput1->SetCaption("Barcode Quality [%]");
    lblCheckOutput->SetCaption("Adjust Scanner");
}

void TfrmAdjustBarcodeScanner::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // The quality arrives under one of two names depending on the verdict, so the name alone picks
    // the colour and the text is formed the same way for both.
    if (name == OutputValueName(1)) ShowValue(pnlOutputValue1, value.AsString() + " %", csCondNormal);
    else if (name == FailedValueName(1)) ShowValue(pnlOutputValue1, value.AsString() + " %", csCondAlarm);
}

// ---- the barcode read on loading

TfrmCheckMwpBarcode::TfrmCheckMwpBarcode(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckMwpBarcode");
    SetCaption("8.1 Check Barcode on Loading");
    SetCheck(std::make_unique<CheckObjects::TCheckMwpBarcode>(checkNumber));
    lblCheckOutput->SetVisible(false);
    pnlTestResult->SetVisible(false);
    // ReplacePanel copies the parent and bounds of the base's panel, so it has to run while
    // pnlOutput still points there. The pointer is moved to the new panel only after the rows are
    // built.
    pnlOutputPowerSupply = ReplacePanel("pnlOutputPowerSupply", pnlOutput);
    lblOutputBlock1 = RowLabel(this, pnlOutputPowerSupply, "lblOutputBlock1", 0, "Barcode");
    lblOutputBlock2 = RowLabel(this, pnlOutputPowerSupply, "lblOutputBlock2", 1, "Software Version");
    pnlOutputBarcodeValue1 = RowPanel(this, pnlOutputPowerSupply, "pnlOutputBarcodeValue1", 0);
    pnlOutputBarcodeValue2 = RowPanel(this, pnlOutputPowerSupply, "pnlOutputBarcodeValue2", 1);
    pnlOutput = pnlOutputPowerSupply;
}

void TfrmCheckMwpBarcode::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // Only the captions change; the rows keep the neutral scheme from RowPanel, since neither text
    // is judged here.
    if (name == OutputValueName(1)) pnlOutputBarcodeValue1->SetCaption(value.AsString());
    else if (name == OutputValueName(2)) pnlOutputBarcodeValue2->SetCaption(value.AsString());
}

// ---- the hand-held scanner

TfrmCheckExtBarcodeScanner::TfrmCheckExtBarcodeScanner(Rtl::TComponent* owner, int checkNumber)
    : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckExtBarcodeScanner");
    SetCaption("8.3 Check Barcode Scanner ext. (Handheld)");
    SetCheck(std::make_unique<CheckObjects::TCheckExtBarcodeScanner>(checkNumber));
    pnlOutputPowerSupply = ReplacePanel("pnlOutputPowerSupply", pnlOutput);
    lblOutputBlock1 = RowLabel(this, pnlOutputPowerSupply, "lblOutputBlock1", 0, "Read Barcode");
    lblOutputBlock2 = RowLabel(this, pnlOutputPowerSupply, "lblOutputBlock2", 1, "");
    edtScannerData = Rtl::New<TTntCUIEdit>(this);
    edtScannerData->SetName("edtScannerData");
    edtScannerData->SetParent(pnlOutputPowerSupply);
    // These are the bounds RowPanel gives row 0, so the edit lines up with the "Read Barcode"
    // label.
    edtScannerData->SetBounds(216, 12, 235, 28);
    edtScannerData->SetText("");
    // Input stays closed until the check sends its notice; BODataChangedHandler then enables the
    // edit.
    edtScannerData->SetEnabled(false);
    edtScannerData->OnKeyDown = [this](Rtl::TObject*, std::uint16_t& key) { edtScannerDataKeyPress(key); };
    btnNext->SetVisible(false);
    pnlOutput = pnlOutputPowerSupply;
}

void TfrmCheckExtBarcodeScanner::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // This stands before the name test, so any value from the check ends the busy state, not just
    // the scanning notice.
    SetBusy(false);
    if (name != CheckObjects::NOTIFY_ENABLE_BARCODE_SCANNING) return;
    vwrDescription->SetEnabled(false);
    edtScannerData->SetEnabled(true);
    // Selecting what is left from an earlier scan lets the first new character replace it. The
    // edit is enabled before the focus is requested, and CanFocus is asked because the form may be
    // unable to take the focus when the notice arrives.
    edtScannerData->SelectAll();
    if (edtScannerData->CanFocus()) edtScannerData->SetFocus();
}

void TfrmCheckExtBarcodeScanner::edtScannerDataKeyPress(std::uint16_t& key) {
    // The text is kept, so the code just read stays visible until the next one is typed. The key
    // is passed by reference but left unchanged.
    if (key == 13) edtScannerData->SelectAll();
}

} // namespace CheckPanes
