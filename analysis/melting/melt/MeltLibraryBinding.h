#pragma once
// The one library object of a melt algorithm library in the process: made (and the library loaded and
// started) on first use under a lock of its own, since a calculation thread and a version query may both come
// first; a failed load leaves none, so the next use tries again. It stays for the life of the process:
// stopping a library at exit would call into the array run time after its own globals may already be gone.

#include "platform/rtl/Object.h"

#include <mutex>
#include <string>

namespace MeltModel {

template <class T> class TLibraryBinding {
public:
    explicit TLibraryBinding(const char* fileName) : FFileName(fileName) {}
    TLibraryBinding(const TLibraryBinding&) = delete;
    TLibraryBinding& operator=(const TLibraryBinding&) = delete;

    T& Get() {
        std::lock_guard<std::mutex> guard(FLock);
        // A load that raises frees the half-made object itself.
        if (!FLibrary) FLibrary = Rtl::New<T>();
        return *FLibrary;
    }
    // Read while the object is being made, under the lock Get holds.
    const std::string& FileName() const { return FFileName; }

    // Tests only: another base name for the object made next, and the object dropped (its library stopped and
    // unloaded).
    void SetFileName(const std::string& name) {
        std::lock_guard<std::mutex> guard(FLock);
        FFileName = name;
    }
    void Reset() {
        std::lock_guard<std::mutex> guard(FLock);
        if (FLibrary) FLibrary->Free();
        FLibrary = nullptr;
    }

private:
    std::mutex FLock;
    T* FLibrary = nullptr;
    std::string FFileName;
};

// The holder of a library class, never destroyed (see above).
template <class T> TLibraryBinding<T>& LibraryBindingOf(const char* fileName) {
    static auto* binding = new TLibraryBinding<T>(fileName);
    return *binding;
}

} // namespace MeltModel
