#pragma once
// The one instance of a manager per process, found by the name of its concrete class on the first request: a
// manager whose package is not loaded is absent (null), and a later request tries again.

#include "platform/rtl/Object.h"

#include <string_view>

namespace AppFrameBase {

template <class T>
class TManagerInstance {
public:
    explicit constexpr TManagerInstance(const char* concreteName) : FName(concreteName) {}
    // At the end of the process a kept manager is left alone: its package's code may be gone by then.
    ~TManagerInstance() = default;
    TManagerInstance(const TManagerInstance&) = delete;
    TManagerInstance& operator=(const TManagerInstance&) = delete;

    T* Get() {
        if (!FInstance) {
            Rtl::TClass cls = Rtl::GetClass(FName);
            if (cls && cls->InheritsFrom(T::StaticClass()) && cls->CanCreate())
                FInstance = static_cast<T*>(cls->Create());
        }
        return FInstance;
    }
    // Frees the kept instance, so that the next request makes a new one.
    void Free() {
        T* instance = FInstance;
        FInstance = nullptr;
        if (instance) instance->Free();
    }
    // Forgets the kept instance without freeing it (someone else owns it now).
    T* Release() {
        T* instance = FInstance;
        FInstance = nullptr;
        return instance;
    }
    T* Kept() const { return FInstance; }

private:
    const char* FName;
    T* FInstance = nullptr;
};

} // namespace AppFrameBase
