#include "service/checks/objects/CheckExtBarcodeScanner.h"

namespace CheckObjects {

using namespace CheckCore;

void TCheckExtBarcodeScanner::ExecuteCheck() {
    inherited::ExecuteCheck();
    InitModules(false, false, false, false, false, false);
    if (CheckState() != idsRunning) return; // a halted instrument ended the check
    NotifyId(1, false);
    Notify(NOTIFY_ENABLE_BARCODE_SCANNING, Rtl::Variant(""));
}

} // namespace CheckObjects
