#pragma once
// Unit CheckExtBarcodeScanner: a hand-held scanner, working as a keyboard, types codes into the form's edit. The
// check only enables the edit once it runs; it gives no verdict and runs until the form closes.

#include "service/checks/objects/CheckTimer.h"

namespace CheckObjects {

inline constexpr const char* NOTIFY_ENABLE_BARCODE_SCANNING = "EnableBarcodeScanning";

class TCheckExtBarcodeScanner : public TObjectCheck {
    TN_CLASS(TCheckExtBarcodeScanner, TObjectCheck)
public:
    explicit TCheckExtBarcodeScanner(int checkNumber) : TObjectCheck(checkNumber) {}
    ~TCheckExtBarcodeScanner() override { EndWorker(); }

    void ExecuteCheck() override;
};

} // namespace CheckObjects
