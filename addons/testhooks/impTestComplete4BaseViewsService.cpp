// The registration of the user-interface hooks in TestHooks4Views and TestHooks5Views.
#include "addons/testhooks/impTestCompleteService.h"

namespace TestHooks {
namespace {
const Rtl::TClassAliasRegistrar RegisterService(TTestCompleteBaseViewsService::StaticClass(), "TestCompleteBaseViews");
}
} // namespace TestHooks
