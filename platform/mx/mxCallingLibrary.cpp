// The library whose routine is running: a routine's call by name looks in its own library first, so that two
// started libraries that carry routines of the same name (of different generations) each reach their own.

#include "platform/mx/mx.h"

#include <vector>

namespace {
std::vector<const char*>& Calls() {
    static thread_local std::vector<const char*> calls;
    return calls;
}
} // namespace

extern "C" {

void mclEnterLibraryCall(const char* library) {
    Calls().push_back(library);
}

void mclLeaveLibraryCall(void) {
    if (!Calls().empty()) Calls().pop_back();
}

const char* mclCallingLibrary(void) {
    return Calls().empty() ? nullptr : Calls().back();
}

} // extern "C"
