#pragma once
// The plate device's process-wide declarations that the instrument user interface fills in.

#include "platform/rtl/Object.h"

namespace VKTModel {

// The class of the auto-programming progress window; its instances implement IAutoProgrammingProgressForm. The
// instrument user interface sets it when its service loads; headless programs keep the logging window.
extern Rtl::TClass gProgressFormClass;

} // namespace VKTModel
