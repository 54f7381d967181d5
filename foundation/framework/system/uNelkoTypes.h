#pragma once
// Event types shared by the framework's packages.

#include "platform/rtl/Interface.h"
#include "platform/rtl/Method.h"

namespace BaseRuntime {

// A notification whose sender is handed over as an interface.
using TNelkoNotifyEvent = Rtl::TMethod<void(Rtl::IInterface* aSender)>;

} // namespace BaseRuntime
