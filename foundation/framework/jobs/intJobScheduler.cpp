/*
 * Keeps the one process-wide reference to the task registry: it can be set once, and reading it
 * before that raises an error instead of returning null.
 */
#include "foundation/framework/jobs/intJobScheduler.h"

namespace BaseRuntime {

namespace {
// A static inside the function is made on first use, so an installer running during static
// initialisation already finds it constructed.
Rtl::Intf<ITaskRegistry>& RegistryVar() {
    static Rtl::Intf<ITaskRegistry> registry;
    return registry;
}
} // namespace

Rtl::Intf<ITaskRegistry> TaskRegistry() {
    if (!RegistryVar())
        throw ENelkoException("Can't access the TaskRegistry until the TaskRegistryImplementor global variable is "
                              "assigned. This should not happen!",
                              1111, NelkoES_Warning);
    return RegistryVar();
}

void SetTaskRegistryImplementor(ITaskRegistry* registry) {
    if (RegistryVar())
        throw ENelkoException("Cannot call SetTaskRegistryImplementor more than once. SetTaskRegistryImplementor "
                              "called after it had already been called.",
                              1112, NelkoES_Warning);
    RegistryVar() = registry;
}

} // namespace BaseRuntime
