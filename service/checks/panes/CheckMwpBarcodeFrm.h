#pragma once
// Unit CheckMwpBarcodeFrm: the forms of the barcode checks: the internal scanner's adjustment (its read quality
// live), the barcode read on loading (the code and the scanner's software release) and the hand-held scanner
// (an edit the scanner types into, enabled once the check runs; Enter selects the text so that the next scan
// replaces it).

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

class TfrmAdjustBarcodeScanner : public TCheckObjectForm {
    TN_CLASS(TfrmAdjustBarcodeScanner, TCheckObjectForm)
public:
    TfrmAdjustBarcodeScanner(Rtl::TComponent* owner, int checkNumber);
    ~TfrmAdjustBarcodeScanner() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
};

class TfrmCheckMwpBarcode : public TCheckObjectForm {
    TN_CLASS(TfrmCheckMwpBarcode, TCheckObjectForm)
public:
    TfrmCheckMwpBarcode(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckMwpBarcode() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;

    CUIControls::TTntCUIPanel* pnlOutputPowerSupply;
    CUIControls::TTntCUILabel* lblOutputBlock1;
    CUIControls::TTntCUILabel* lblOutputBlock2;
    CUIControls::TTntCUIPanel* pnlOutputBarcodeValue1;
    CUIControls::TTntCUIPanel* pnlOutputBarcodeValue2;
};

class TfrmCheckExtBarcodeScanner : public TCheckObjectForm {
    TN_CLASS(TfrmCheckExtBarcodeScanner, TCheckObjectForm)
public:
    TfrmCheckExtBarcodeScanner(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckExtBarcodeScanner() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
    // Enter (13) selects the edit's text.
    void edtScannerDataKeyPress(std::uint16_t& key);

    CUIControls::TTntCUIPanel* pnlOutputPowerSupply;
    CUIControls::TTntCUILabel* lblOutputBlock1;
    CUIControls::TTntCUILabel* lblOutputBlock2;
    CUIControls::TTntCUIEdit* edtScannerData;
};

} // namespace CheckPanes
