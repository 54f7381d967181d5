#pragma once
// Unit LightBarrierCheck: what the light-barrier adjustments of the Z and X axes share: the loading parameters
// they go by, the loading state as text, the axes' commands and the indication of a barrier while the technician
// adjusts it (its state shown and a tone at each change).

#include "service/checks/core/LoadingDefinitions.h"
#include "service/checks/objects/CheckTimer.h"

#include "platform/rtl/Owned.h"

#include <cstdint>
#include <string>

namespace CheckObjects {

class TLightBarrierCheck : public TObjectCheck {
    TN_CLASS(TLightBarrierCheck, TObjectCheck)
public:
    // The axes of the DC-motor controller (MAXMotor, MAZMotor) and their light barriers' bits in LB_k2 of the
    // light-barrier port; the option of every move (OTCrashflag).
    static constexpr std::int32_t AxisX = 0, AxisZ = 1, MoveOption = 0;
    static constexpr int BarrierBitX = 1, BarrierBitZ = 2;
    // A set barrier is shown "Inactiv" and sounds high, a clear one "Activ" and sounds low.
    static constexpr const char* BarrierSetText = "Inactiv";
    static constexpr const char* BarrierClearText = "Activ";
    static constexpr int BarrierSetToneHz = 880, BarrierClearToneHz = 440, BarrierToneMs = 150;

    explicit TLightBarrierCheck(int checkNumber);

    // The base's InitCheck, then the loading's state published as "ModuleState".
    void InitCheck() override;
    // The loading's state (one GetAllInstrumentStates) and its text.
    std::uint8_t GetState();
    std::string GetStateAsString();
    static std::string LoadingStateText(int state);
    // The light-switch inits of the Z axis, then of the X axis.
    void InitAxis();

    const CheckCore::TLoadingTTParameters& LoadingParameters() const { return *FLoadingParameters; }

protected:
    // A command of the DC-motor controller.
    CommandWorkbench::TTableResp& Motors(const char* command, const std::vector<std::int32_t>& args);
    bool BarrierSet(int bit);
    int Position(std::int32_t axis);
    void MoveTo(std::int32_t axis, int position);

    // How the adjustment shows a barrier: the value names of its set and clear states, the instruction shown at
    // each change and whether it comes before the value.
    struct TBarrierShow {
        int Bit;
        std::string SetName, ClearName;
        int Instruction;
        bool InstructionFirst;
    };
    // Follows the barrier every 50 ms until the technician answers Next: at each change of its state (and once
    // at the start) Next is offered, the state shown and a tone sounded. Next is then consumed, so that the wait
    // that follows waits for a press of its own; Next is no longer offered.
    void FollowBarrier(const TBarrierShow& show);

private:
    Rtl::TOwned<CheckCore::TLoadingTTParameters> FLoadingParameters;
};

} // namespace CheckObjects
