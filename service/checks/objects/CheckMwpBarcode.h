#pragma once
// Unit CheckMwpBarcode: plates are unloaded and loaded again as often as the technician asks, and the barcode the
// scanner read during each load is shown for the technician to judge. Fails only when the scanner gives no
// software release. Closing the check moves the loading in unless it is closed without a plate.

#include "service/checks/objects/CheckTimer.h"

namespace CheckObjects {

class TCheckMwpBarcode : public TObjectCheck {
    TN_CLASS(TCheckMwpBarcode, TObjectCheck)
public:
    // How long the scanner is given to name its software release, in seconds.
    static constexpr int kReleaseTimeout = 5;
    static constexpr std::int32_t kAxisX = 0; // MAXMotor: the loading

    explicit TCheckMwpBarcode(int checkNumber) : TObjectCheck(checkNumber) {}
    ~TCheckMwpBarcode() override;

    void ExecuteCheck() override;

    // The instruction shown after a load for the code read: 4 nothing, 5 the reference label, 6 a plate's code.
    static int ResultInstruction(const std::string& code);

private:
    std::string LastRead();
};

} // namespace CheckObjects
