#pragma once
// Unit AdjustBarcodeScanner: the technician aligns the internal barcode scanner while the read quality of the
// instrument's reference label is shown live; the check passes when a reading taken after Next reaches the least
// quality of the reference label. A plate label in front of the scanner makes the check unload the plate and
// move back.

#include "service/checks/objects/CheckTimer.h"

#include "service/checks/core/LoadingDefinitions.h"

#include <atomic>
#include <string>

namespace CheckObjects {

inline constexpr const char* kWrongBarcodeTrace = "Read a wrong barcode entry. Please remove the plate.";

class TAdjustBarcodeScanner : public TObjectCheck {
    TN_CLASS(TAdjustBarcodeScanner, TObjectCheck)
public:
    static constexpr std::int32_t kAxisX = 0, kAxisZ = 1; // MAXMotor, MAZMotor
    static constexpr std::int32_t kCrashFlag = 0;         // OTCrashflag
    static constexpr int kTestReads = 2;
    static constexpr std::size_t kMaxQualityLength = 99;

    explicit TAdjustBarcodeScanner(int checkNumber);
    ~TAdjustBarcodeScanner() override;

    void InitCheck() override;
    void ExecuteCheck() override;
    // Leaves the scanner's test mode and moves the loading in; a status mapper still paused is resumed.
    void ResetCheck() override;

    void InitAxis();
    void MoveToBarcodePosition();
    void Unload();
    // The test mode's answer of two reads.
    std::string GetBarcode();
    // Splits a test-mode answer "<code> <quality>%" into code and quality; an answer without "%" at its end or
    // without a blank gives the empty code and quality "0".
    static void GetBarcodeQuality(std::string& code, std::string& quality);
    // The decimal value of the text; 0 when it is no integer.
    static int BarcodeToInt(const std::string& text);

    const CheckCore::TLoadingTTParameters& LoadingParameters() const { return FLoadingParameters; }
    // The status mapper is paused by this check.
    bool MapperPaused() const { return FMapperPaused.load(); }

private:
    CheckCore::TLoadingTTParameters FLoadingParameters;
    // The status mapper paused by ExecuteCheck and not resumed yet (a cancelled check resumes it on reset).
    std::atomic<bool> FMapperPaused{false};
};

} // namespace CheckObjects
