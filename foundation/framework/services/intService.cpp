#include "foundation/framework/services/intService.h"

namespace BaseRuntime {

using namespace Rtl;

TClass NelkoClass = nullptr;

namespace {
// Kept until the library unloads. Created on the main thread, as everything of the controller is.
Intf<INelko>& NelkoInstance() {
    static Intf<INelko> instance;
    return instance;
}
} // namespace

Intf<INelko> Nelko() {
    Intf<INelko>& instance = NelkoInstance();
    if (instance) return instance;
    if (!NelkoClass) throw Exception("The NelkoClass variable was unassigned when attempting to instantiate Nelko!");
    TObject* controller = NelkoClass->Create();
    Intf<INelko> created = controller->GetInterface<INelko>();
    if (!created) {
        // Not a controller: an object nobody can reach must not stay behind.
        controller->Free();
        throw EIntfCastError(Messages::IntfCastError);
    }
    instance = created;
    return instance;
}

bool NelkoInstalled() { return NelkoClass != nullptr; }

} // namespace BaseRuntime
