#pragma once
// What the relative-quantification model's tests share: the number of what a call raises.

#include "foundation/framework/system/uNelkoSystem.h"

#include <cstdint>
#include <functional>

namespace RelQuantTests {

using namespace BaseRuntime;

// The error number of what the call raises (an ENelkoException), 0 for none, -1 for another exception.
inline std::int64_t ErrorNoOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ENelkoException& e) {
        return e.ErrorNo();
    } catch (...) {
        return -1;
    }
    return 0;
}

} // namespace RelQuantTests
