/*
 * Hands the palette page and class name to the given callback; an empty callback registers
 * nothing.
 */
#include "service/access/controller/ControllerAccessReg.h"

namespace ControllerAccess::ControllerAccessReg {

void Register(const TRegisterComponents& registerComponents) {
    if (registerComponents) registerComponents(PalettePage, {"TIaConnectionHandler"});
}

} // namespace ControllerAccess::ControllerAccessReg
