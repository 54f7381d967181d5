#pragma once
// What a benchmark keeps from its first run to the end of the process (a rig of services, windows or a daemon):
// made on first use and freed, newest first, by FreeKept() at the end of main, while the application object,
// the libraries' own objects and the daemons the rigs talk to still live. A static object would go at exit
// instead, after main's application object and in no order with the libraries' statics.

#include <functional>
#include <utility>
#include <vector>

namespace BenchSupport {

inline std::vector<std::function<void()>>& KeptFrees() {
    static std::vector<std::function<void()>> frees;
    return frees;
}

// The one kept T, made from args on the first call (later calls' arguments are not used).
template <class T, class... Args>
T& Kept(Args&&... args) {
    static T* kept = nullptr;
    if (!kept) {
        kept = new T(std::forward<Args>(args)...);
        KeptFrees().push_back([] {
            delete kept;
            kept = nullptr;
        });
    }
    return *kept;
}

inline void FreeKept() {
    std::vector<std::function<void()>>& frees = KeptFrees();
    while (!frees.empty()) {
        std::function<void()> free = std::move(frees.back());
        frees.pop_back();
        free();
    }
}

} // namespace BenchSupport
