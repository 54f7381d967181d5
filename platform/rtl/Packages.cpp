/*
 * Loads and unloads shared libraries by name and keeps count of their uses. A configured name
 * passes through PackageFileName and FindPackageFile to become a path, and LoadPackage opens that
 * path and counts the handle in one table guarded by one mutex. UnloadPackage counts it down, and
 * at the last use takes the library's classes out of the class registry before the library is
 * closed. To tell which module a class belongs to, the code compares the loader's link maps.
 */
#include "platform/rtl/Packages.h"

#include "platform/rtl/Classes.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace Rtl {

namespace {

struct TPackageUse {
    int Count = 0;
    bool Resident = false; // already part of the program when we first loaded it
};

// Guards PackageUses. It is not recursive, and LoadPackage holds it while static constructors of
// the library run, so a registrar must not load or unload packages itself.
std::mutex& PackageLock() {
    static std::mutex m;
    return m;
}
std::map<HMODULE, TPackageUse>& PackageUses() {
    static std::map<HMODULE, TPackageUse> uses;
    return uses;
}

link_map* LinkMapOf(HMODULE module) {
    if (!module) return nullptr;
    link_map* lm = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &lm) != 0) return nullptr;
    return lm;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Canonical(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string result(real);
    std::free(real);
    return result;
}

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && SameText(text.substr(text.size() - tail.size()), tail);
}

} // namespace

HMODULE MainInstance() {
    static HMODULE self = dlopen(nullptr, RTLD_NOW);
    return self;
}

std::string GetModuleFileName(HMODULE module) {
    if (!module) return {};
    link_map* lm = LinkMapOf(module);
    // The loader gives the main program an empty name in its link map, so its path comes from
    // /proc instead.
    if (module == MainInstance() || (lm && (!lm->l_name || !*lm->l_name))) {
        std::string buf(4096, '\0');
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n <= 0) return {};
        // readlink writes no terminating zero; the returned length is what cuts the buffer to the
        // path.
        buf.resize(static_cast<std::size_t>(n));
        return buf;
    }
    return lm && lm->l_name ? std::string(lm->l_name) : std::string();
}

std::string ProgramFolder() {
    std::string exe = GetModuleFileName(MainInstance());
    std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    // A program directly under the root keeps its slash: "/app" gives "/", while "/opt/app" gives
    // "/opt".
    return exe.substr(0, slash == 0 ? 1 : slash);
}

std::string PackageFileName(std::string_view name) {
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (!EndsWithNoCase(path, ".bpl")) return path;
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // For example, "bin\Foo.BPL" has become "bin/Foo.BPL" here; folder is "bin/", the four
    // characters of the extension go, and the result is "bin/libFoo.so".
    return folder + "lib" + file.substr(0, file.size() - 4) + ".so";
}

std::string FindPackageFile(std::string_view fileName) {
    std::string name(fileName);
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return IsRegularFile(name) ? name : std::string();
    std::vector<std::string> folders{ProgramFolder()};
    if (const char* env = std::getenv("LD_LIBRARY_PATH")) {
        std::string_view rest(env);
        while (!rest.empty()) {
            std::size_t colon = rest.find(':');
            std::string_view folder = rest.substr(0, colon);
            // Empty entries are skipped, so "/a::/b" adds just "/a" and "/b".
            if (!folder.empty()) folders.emplace_back(folder);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
        if (IsRegularFile(candidate)) return candidate;
    }
    return {};
}

HMODULE LoadPackage(const std::string& fileName) {
    // A path with a folder is loaded from exactly there; the loader's own search is never asked.
    std::string path = fileName.find('/') != std::string::npos ? Canonical(fileName) : fileName;
    std::lock_guard<std::mutex> guard(PackageLock());
    // RTLD_NOLOAD yields a handle only if the library is already in the process. This must be
    // asked before the real dlopen, after which the answer would be yes in either case.
    HMODULE probe = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    HMODULE module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The probe took a loader reference of its own; giving it back leaves one reference for each
    // counted use.
    if (probe) dlclose(probe);
    if (!module) {
        const char* reason = dlerror();
        throw EPackageError("Can't load package " + fileName + ".\n" + (reason ? reason : "unknown error"));
    }
    TPackageUse& use = PackageUses()[module];
    // Resident is settled at the first use only. At later loads the probe finds the library
    // because of our own earlier load.
    if (use.Count == 0) use.Resident = probe != nullptr;
    ++use.Count;
    return module;
}

void UnloadPackage(HMODULE module) {
    std::unique_lock<std::mutex> guard(PackageLock());
    auto it = PackageUses().find(module);
    if (it == PackageUses().end()) return;
    bool last = --it->second.Count == 0;
    bool resident = it->second.Resident;
    if (last) PackageUses().erase(it);
    // Released before dlclose, which may run the library's static destructors, so that they can
    // call functions here that take the lock.
    guard.unlock();
    // Classes of a library that stays (linked into the program, or still used) stay registered: their code is
    // still there to run.
    if (last && !resident) UnRegisterModuleClasses(module);
    dlclose(module);
}

int PackageUseCount(HMODULE module) {
    std::lock_guard<std::mutex> guard(PackageLock());
    auto it = PackageUses().find(module);
    return it == PackageUses().end() ? 0 : it->second.Count;
}

bool ModuleContains(HMODULE module, const void* address) {
    link_map* target = LinkMapOf(module);
    if (!target || !address) return false;
    Dl_info info{};
    link_map* owner = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0) return false;
    return owner == target;
}

int UnRegisterModuleClasses(HMODULE module) {
    if (!LinkMapOf(module)) return 0;
    // The callback is a plain function pointer and cannot capture, so the module travels through
    // the context argument.
    return UnRegisterClassesWhere(
        [](const TClassInfo& cls, void* context) { return ModuleContains(static_cast<HMODULE>(context), &cls); },
        module);
}

} // namespace Rtl
