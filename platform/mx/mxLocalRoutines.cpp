// Local routines: a routine of a started library may carry a table of its local routines (ended by an entry
// without a name), reachable by the routine's name and their own.

#include "platform/mx/mx.h"

#include <cstring>

extern "C" {

const mlfFunctionTableEntry* mclFindLocalRoutine(const char* routine, const char* local) {
    const mlfFunctionTableEntry* e = mclFindRoutine(routine);
    if (!e || !local) return nullptr;
    for (const mlfFunctionTableEntry* l = e->local; l && l->name; ++l)
        if (std::strcmp(l->name, local) == 0) return l;
    return nullptr;
}

} // extern "C"
