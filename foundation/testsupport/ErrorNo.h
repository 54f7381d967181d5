#pragma once
// The number that a call's framework exception carries, for tests that check error numbers: 0 when the call
// raises nothing, -1 when it raises an exception of another kind.

#include "foundation/framework/system/uNelkoSystem.h"

namespace TnTest {

template <class F>
int ErrorNoOf(F&& f) {
    try {
        f();
    } catch (const BaseRuntime::ENelkoException& e) {
        return e.ErrorNo();
    } catch (...) {
        return -1;
    }
    return 0;
}

} // namespace TnTest
