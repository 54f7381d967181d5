#pragma once
// The one binding of an algorithm library in the process: made (the library loaded and started) on first use
// under a lock of its own, since a calculation and a version query may both come first; a load that fails leaves
// none, so the next use tries again. The package's unloading frees it, which stops and unloads the library.

#include "platform/rtl/Object.h"

#include <mutex>
#include <string>

namespace AbsQuantModel {

template <class T> class TLibraryBinding {
public:
    explicit TLibraryBinding(const char* fileName) : FFileName(fileName) {}
    TLibraryBinding(const TLibraryBinding&) = delete;
    TLibraryBinding& operator=(const TLibraryBinding&) = delete;

    T& Get() {
        std::lock_guard<std::mutex> guard(FLock);
        // A load that raises frees the half-made object itself.
        if (!FLibrary) {
            FLibrary = Rtl::New<T>();
            ++FMade;
        }
        return *FLibrary;
    }
    void Release() {
        std::lock_guard<std::mutex> guard(FLock);
        if (FLibrary) FLibrary->Free();
        FLibrary = nullptr;
    }
    // Read while the object is being made, under the lock Get holds.
    const std::string& FileName() const { return FFileName; }

    // Tests only: another base name for the binding made next, and how many bindings were made.
    void SetFileName(const std::string& name) {
        std::lock_guard<std::mutex> guard(FLock);
        FFileName = name;
    }
    int Made() {
        std::lock_guard<std::mutex> guard(FLock);
        return FMade;
    }

private:
    std::mutex FLock;
    T* FLibrary = nullptr;
    std::string FFileName;
    int FMade = 0;
};

// The holder of a binding class, never destroyed (it may be asked for while the process ends); the binding in
// it goes when the package unloads.
template <class T> TLibraryBinding<T>& LibraryBindingOf(const char* fileName) {
    static auto* binding = new TLibraryBinding<T>(fileName);
    return *binding;
}

template <class T> struct TReleaseAtUnload {
    ~TReleaseAtUnload() { T::Library().Release(); }
};

} // namespace AbsQuantModel
