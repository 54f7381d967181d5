#pragma once
// The boot strap that starts the framework. Its error class is part of the framework's exception family.

#include "foundation/framework/system/uNelkoSystem.h"

namespace BaseRuntime {

TN_DECLARE_EXCEPTION(ENelkoBootStrap, ENelkoException);

} // namespace BaseRuntime
