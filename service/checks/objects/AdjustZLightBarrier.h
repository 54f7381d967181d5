#pragma once
// Unit AdjustZLightBarrier: measures where the Z axis' light barrier switches, three times in a row, and compares
// the average with the nominal position; while it deviates too far, the technician adjusts the barrier with tone
// and display, and the measurement is repeated. The check ends only with a cycle within tolerance.

#include "service/checks/objects/LightBarrierCheck.h"

namespace CheckObjects {

class TAdjustZLightBarrier : public TLightBarrierCheck {
    TN_CLASS(TAdjustZLightBarrier, TLightBarrierCheck)
public:
    // Measurements per cycle; the steps of the rough search, how far it goes before it asks, how far it drives
    // beyond the switch; the steps of the coarse, medium and fine approaches.
    static constexpr int Passes = 3;
    static constexpr int RoughStep = 2000, RoughLimit = 50000, RoughOvershoot = 500;
    static constexpr int CoarseStep = 500, MediumStep = 50, FineStep = 5;

    explicit TAdjustZLightBarrier(int checkNumber);
    ~TAdjustZLightBarrier() override;

    void ExecuteCheck() override;

    bool GetLBStateZ() { return BarrierSet(BarrierBitZ); }
    // One measurement: the read-back position at which the barrier clears, approached from the set side in
    // coarse, medium and fine steps.
    int GetLBPositionZ();
    // Asks the technician to act (instruction 4) and waits for Next, polled every 500 ms.
    void WaitTillNext();
    int GetMaxAbweichungLBZ() const { return LoadingParameters().MaxAbweichungLBZ(); }
    int GetMaxLBPositionZ() const { return LoadingParameters().LBPositionZ(); }

private:
    void InitBumper();
    void MoveBy(int increments);
    // Drives into the set state in steps of 2000 from where the axis stands (asking the technician after every
    // 50000 increments without a switch), then 500 further; the position read back.
    int RoughSearch();
};

} // namespace CheckObjects
