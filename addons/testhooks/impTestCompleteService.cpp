// The registration of the base-class hooks in TestHooks3 and TestHooks4.
#include "addons/testhooks/impTestCompleteService.h"

namespace TestHooks {
namespace {
const Rtl::TClassAliasRegistrar RegisterService(TTestCompleteService::StaticClass(), "TestComplete");
}
} // namespace TestHooks
