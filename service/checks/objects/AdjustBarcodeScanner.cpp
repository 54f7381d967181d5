/*
 * Guides the adjustment of a barcode scanner by reading a background code again and again and
 * showing its quality until the user presses Next; one more reading then gives the verdict.
 * InitCheck puts the scanner into test mode and ResetCheck takes it out again. ExecuteCheck moves
 * the X axis to the scanner and splits each reading into code and quality. The status mapper is
 * paused meanwhile, and a shared flag records that it still has to be resumed.
 */
#include "service/checks/objects/AdjustBarcodeScanner.h"

#include "service/workbench/commands/CommandTable.h"

#include <charconv>

namespace CheckObjects {

using namespace CheckCore;

TAdjustBarcodeScanner::TAdjustBarcodeScanner(int checkNumber) : TObjectCheck(checkNumber) { FLoadingParameters.Init(); }

TAdjustBarcodeScanner::~TAdjustBarcodeScanner() { EndWorker(); }

void TAdjustBarcodeScanner::InitAxis() {
    Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kAxisZ});
    Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kAxisX});
}

void TAdjustBarcodeScanner::MoveToBarcodePosition() {
    Command(Ctrl().CtrlDcMotors(), "MovePosAbsNoVA", {kAxisX, FLoadingParameters.ScannerPositionX(), kCrashFlag});
}

void TAdjustBarcodeScanner::Unload() {
    Command(Ctrl().CtrlDcMotors(), "MovePosAbsNoVA", {kAxisX, FLoadingParameters.UnloadedPositionX(), kCrashFlag});
}

std::string TAdjustBarcodeScanner::GetBarcode() {
    return Command(Module().Scanner(), "TestRead", {kTestReads}).Text("Barcode");
}

// Splits a reading in place at its first blank: "AB 85%" leaves "AB" in code and "85" in quality.
// Without a final "%" or without a blank, code becomes empty and quality "0", which the caller
// treats as no reading.
void TAdjustBarcodeScanner::GetBarcodeQuality(std::string& code, std::string& quality) {
    if (!code.empty() && code.back() == '%') {
        const std::size_t blank = code.find(' ');
        if (blank != std::string::npos) {
            quality = code.substr(blank + 1, kMaxQualityLength);
            if (!quality.empty()) quality.pop_back(); // the "%" (or, past 99 characters, the last one kept)
            code.resize(blank);
            return;
        }
    }
    quality = "0";
    code.clear();
}

// The whole text must be a number: "85" and "+85" give 85, while "", "8a", "+-5" and a value too
// large for an int give 0.
int TAdjustBarcodeScanner::BarcodeToInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const char* first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    if (first != text.data() && first != end && *first == '-') return 0; // one sign only
    const auto [p, ec] = std::from_chars(first, end, value);
    return ec == std::errc() && p == end && first != end ? value : 0;
}

void TAdjustBarcodeScanner::InitCheck() {
    inherited::InitCheck();
    InitModules(true, false, false, false, false, false);
    Command(Module().Scanner(), "EnterTestMode", {});
}

void TAdjustBarcodeScanner::ExecuteCheck() {
    inherited::ExecuteCheck();
    PauseStatusMapper();
    FMapperPaused = true;
    NotifyId(0, false);
    InitAxis();
    NotifyId(1, false);
    Sleep(100);
    MoveToBarcodePosition();
    NotifyId(3, false);
    // Clears an earlier button press before Next is enabled; a leftover LBT_OK would end the loop
    // before its first reading.
    SetLastAction(LBT_UNDEFINED);
    Notify(NOTIFY_ENABLE_NEXT_STEP, Rtl::Variant(true));
    const int least = FLoadingParameters.MinQualityBackground();
    std::string code, quality;
    while (LastAction() != LBT_OK) {
        code = GetBarcode();
        GetBarcodeQuality(code, quality);
        if (code == BackgroundBarcode) {
            Notify(BarcodeToInt(quality) < least ? FailedValueName(1) : OutputValueName(1), Rtl::Variant(quality));
        } else if (code.empty()) {
            Notify(FailedValueName(1), Rtl::Variant("-"));
        } else {
            // Another barcode was read: the carriage goes out and comes back, with an instruction
            // at each stage, before reading goes on.
            NotifyId(4, false);
            Sleep(500);
            Unload();
            NotifyId(5, false);
            Sleep(500);
            AddTraceEntry(EC_WARNING, kWrongBarcodeTrace);
            NotifyId(6, false);
            MoveToBarcodePosition();
            NotifyId(7, false);
        }
        Sleep(250);
    }
    // Only a reading taken after Next counts.
    code = GetBarcode();
    GetBarcodeQuality(code, quality);
    Notify(OutputValueName(1), Rtl::Variant(quality));
    CheckDone(BarcodeToInt(quality) >= least);
    // The exchange lets just one of ExecuteCheck and ResetCheck resume the mapper, also when the
    // check is reset before it gets here.
    if (FMapperPaused.exchange(false)) ResumeStatusMapper();
}

void TAdjustBarcodeScanner::ResetCheck() {
    inherited::ResetCheck();
    if (FMapperPaused.exchange(false)) ResumeStatusMapper();
    Command(Module().Scanner(), "ExitTestMode", {});
    Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kAxisX});
}

} // namespace CheckObjects
