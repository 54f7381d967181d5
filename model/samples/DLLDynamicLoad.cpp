/*
 * Loads a shared library when the wrapper object is constructed and unloads it when the object is
 * destroyed. Load opens the file, lets the subclass bind its entries in AfterLoad, and only then
 * marks the library as loaded; a failure on the way closes it again. The MatLab variant adds the
 * library's own start and stop entries to these two hooks.
 */
#include "model/samples/DLLDynamicLoad.h"

#include "platform/mx/mclVersion.h"
#include "platform/rtl/Packages.h"

#include <dlfcn.h>
#include <link.h>

namespace BaseModel {

// With the program folder "/opt/app" and the base name "CCMakeCheck1" this gives
// "/opt/app/libCCMakeCheck1.so".
std::string TDynamicDLL::LibraryPath(const std::string& baseName) {
    std::string folder = Rtl::ProgramFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "lib" + baseName + ".so";
}

void TDynamicDLL::AfterConstruction() {
    TObject::AfterConstruction();
    // Done here and not in a constructor, because GetFileName and AfterLoad are virtual and must
    // reach the subclass.
    Load(GetFileName());
}

void TDynamicDLL::BeforeDestruction() {
    Unload();
    TObject::BeforeDestruction();
}

void TDynamicDLL::RaiseLoadError(const std::string& message) { throw Rtl::Exception(message); }
void TDynamicDLL::RaiseProcError(const std::string& message) { throw Rtl::Exception(message); }

void TDynamicDLL::Load(const std::string& name) {
    // A second Load does nothing, even with another name; call Unload first to change libraries.
    if (FLoaded) return;
    FBaseName = name;
    FHandle = dlopen(LibraryPath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        // dlerror may return null, so the text is guarded below before it is appended.
        const char* why = dlerror();
        RaiseLoadError("Unable to load DLL " + name + "!\r\n" + (why ? why : ""));
    }
    try {
        AfterLoad();
        FLoaded = true;
        // The version text must be the library's own, not one of a library it depends on.
        FFileVersion.clear();
        if (void* sym = dlsym(FHandle, TN_FILE_VERSION_SYMBOL)) {
            link_map* own = nullptr;
            link_map* found = nullptr;
            Dl_info info{};
            // dlsym on a handle also searches the library's dependencies, so the link map that
            // owns the symbol is compared with the handle's own.
            if (dlinfo(FHandle, RTLD_DI_LINKMAP, &own) == 0 &&
                dladdr1(sym, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) != 0 && found == own)
                FFileVersion = static_cast<const char*>(sym);
        }
    } catch (...) {
        // BeforeUnload is not called on this path, since FLoaded was not yet set when AfterLoad
        // failed.
        dlclose(FHandle);
        FHandle = nullptr;
        FLoaded = false;
        throw;
    }
}

void TDynamicDLL::Unload() {
    if (!FLoaded) return;
    BeforeUnload();
    dlclose(FHandle);
    FHandle = nullptr;
    FLoaded = false;
}

void* TDynamicDLL::GetProcAddress(const std::string& entryName) {
    void* p = FHandle ? dlsym(FHandle, entryName.c_str()) : nullptr;
    if (!p) RaiseProcError("Unable to get address of procedure " + entryName + " in " + FBaseName + "!");
    return p;
}

void TMatLabDynamicDLL::RaiseLoadError(const std::string& message) { throw EMatLabException(message); }
void TMatLabDynamicDLL::RaiseProcError(const std::string& message) { throw EMatLabException(message); }

void TMatLabDynamicDLL::AfterLoad() {
    TDynamicDLL::AfterLoad();
    FInitialize = reinterpret_cast<TEntry>(GetProcAddress(GetBaseName() + "Initialize"));
    FTerminate = reinterpret_cast<TEntry>(GetProcAddress(GetBaseName() + "Terminate"));
    // Runs only after both entries are found, so a library lacking Terminate is never initialised.
    FInitialize();
}

void TMatLabDynamicDLL::BeforeUnload() {
    try {
        if (FTerminate) FTerminate();
    } catch (...) {
        // a library that fails to terminate is unloaded all the same
    }
    TDynamicDLL::BeforeUnload();
}

} // namespace BaseModel
