#pragma once
// The errors of content providers. The provider contracts themselves come with the controller, which looks such
// a service up; no service of this system provides content.

#include "foundation/framework/system/uNelkoSystem.h"

namespace BaseRuntime {

TN_DECLARE_EXCEPTION(EContentError, ENelkoException);
TN_DECLARE_EXCEPTION(ELangTypeNotFound, EContentError);
TN_DECLARE_EXCEPTION(ELangNotFound, EContentError);
TN_DECLARE_EXCEPTION(EElementNotFound, EContentError);

} // namespace BaseRuntime
