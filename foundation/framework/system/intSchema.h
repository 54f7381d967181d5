#pragma once
// The schema registry's contracts. Its error class is part of the framework's exception family.

#include "foundation/framework/system/uNelkoSystem.h"

namespace BaseRuntime {

TN_DECLARE_EXCEPTION(ESchema, ENelkoException);

} // namespace BaseRuntime
