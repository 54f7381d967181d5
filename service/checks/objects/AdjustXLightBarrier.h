#pragma once
// Unit AdjustXLightBarrier: guides the technician through the mechanical adjustment of the X axis' light barrier.
// The door lock opens, the axes are initialised and the Z axis goes to its measuring position; while the
// technician answers that an adjustment is needed, the barrier's state is shown with tones. At the end the Z axis
// returns to its idle position and the check waits for the door to be closed. The check always passes.

#include "service/checks/objects/LightBarrierCheck.h"

namespace CheckObjects {

class TAdjustXLightBarrier : public TLightBarrierCheck {
    TN_CLASS(TAdjustXLightBarrier, TLightBarrierCheck)
public:
    explicit TAdjustXLightBarrier(int checkNumber);
    ~TAdjustXLightBarrier() override;

    void ExecuteCheck() override;
    // Also when left in the middle of an adjustment: the door locked and the Z axis sent to its idle position.
    void ResetCheck() override;

    bool GetLBStateX() { return BarrierSet(BarrierBitX); }
    // How far the X axis moved while the Z axis went to its measuring position.
    int GetLBPositionDifferenceX();
    int GetMaxAbweichungLBX() const { return LoadingParameters().MaxAbweichungLBX(); }

private:
    // The door lock's magnet and its states; the door switch (SSDoorSurvey), whose value 1 is closed.
    static constexpr std::int32_t DoorMagnet = 0, MagnetOff = 0, MagnetOn = 1, DoorSurvey = 0;

    void SetDoorLock(bool locked);
    // The Z axis sent to its idle position without waiting for the move.
    void SendZToIdle();
};

} // namespace CheckObjects
