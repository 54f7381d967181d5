#pragma once
// The plate family's GUI service as the service manager knows it: a service with no operations of its own.

#include "foundation/framework/services/intService.h"

namespace VKTPanes {

struct IVKT_GUIService : BaseRuntime::IService {
    TN_INTERFACE(IVKT_GUIService, "{6A2D8C41-3E7B-4F95-B1D0-9C5E2A7F4B18}");
};

} // namespace VKTPanes
