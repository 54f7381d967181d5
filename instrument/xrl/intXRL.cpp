/*
 * Maps controller states and acquisition modes to text or a byte, and text back to a mode, by
 * plain switches and exact comparisons.
 */
#include "instrument/xrl/intXRL.h"

#include "platform/core/Format.h"

namespace DeviceModel::intXRL {

std::string ControllerStateAsStr(TControllerState aState) {
    switch (aState) {
    case csDisconnected: return "Disconnected";
    case csDisconnecting: return "Disconnecting";
    case csConnecting: return "Connecting";
    case csConnected: return "Connected";
    case csActive: return "Active";
    default: break;
    }
    return Core::Format("Undefined controller state: %d", {static_cast<int>(aState)});
}

std::string AcquisitionModeAsStr(TTCAcquisitionMode aMode) {
    switch (aMode) {
    case amNone: return "None";
    case amSingle: return "Single";
    case amContinuous: return "Continuous";
    case amStep: return "Step";
    }
    // Reached only by a value outside the enumeration, such as 7 cast from a byte; it becomes
    // "None", which StrToAcquisitionMode reads back as amNone, so the 7 is lost.
    return "None";
}

std::uint8_t AcquisitionModeAsByte(TTCAcquisitionMode aMode) { return static_cast<std::uint8_t>(aMode); }

TTCAcquisitionMode StrToAcquisitionMode(const std::string& aText) {
    if (aText == "Single") return amSingle;
    if (aText == "Continuous") return amContinuous;
    if (aText == "Step") return amStep;
    return amNone;
}

} // namespace DeviceModel::intXRL
