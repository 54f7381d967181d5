#include "instrument/plate/intVKTDevice.h"

namespace VKTModel {

Rtl::TClass gProgressFormClass = nullptr;

} // namespace VKTModel
