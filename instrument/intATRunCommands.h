#pragma once
// The commands a thermocycler's run takes while it cycles: ten (or more) cycles more for the current program, and
// the end of the current program. Families whose run can pass them to the instrument answer this interface.

#include "platform/rtl/Interface.h"

#include <cstdint>

namespace DeviceModel::intATInstrument {

struct IATRunCommands : Rtl::IInterface {
    TN_INTERFACE(IATRunCommands, "{3D6F1B84-2C95-4E07-A8D3-71B5E0C94F26}");
    // Nothing unless the instrument cycles and is not being aborted.
    virtual void AddAdditionalCycles(std::int32_t count) = 0;
    virtual void EndProgram() = 0;
};

} // namespace DeviceModel::intATInstrument
