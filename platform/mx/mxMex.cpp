// Native routines called by name: lib<Name>.so from the program's folder (or the one set), its mexFunction,
// the routine's printing and errors, and the workspaces of named variables.

#include "platform/mx/mx.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex NativeLock;
std::string NativeFolder;
bool CallerFolderFirst = true;
std::map<std::string, mexFunctionFcn> NativeEntries;
// Routines found in the first folder searched, by name and caller folder: a later call with the same settings finds
// the same file first, so it needs no look at the file system. Changing the settings forgets them.
std::map<std::string, mexFunctionFcn> FirstFolderEntries;

std::mutex WorkspaceLock;
std::map<std::string, std::map<std::string, mxArray*>>& Workspaces() {
    static auto* w = new std::map<std::string, std::map<std::string, mxArray*>>{{"base", {}}, {"caller", {}}, {"global", {}}};
    return *w;
}

std::string ReadProgramFolder() {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string path(buf.data(), static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The program's file does not change while it runs.
const std::string& ProgramFolder() {
    static const std::string folder = ReadProgramFolder();
    return folder;
}

bool PlainName(const std::string& name) {
    if (name.empty() || name.size() > 63) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The file of the loaded object that holds the code at `address`: the loader's record of the object found by the
// loader's quick address look-up (no symbol search), the full look-up for the program itself (its record holds no
// name) or where the quick one is not available.
const char* ObjectFileOf(const void* address) {
#ifdef DLFO_EH_SEGMENT_TYPE
    dl_find_object found{};
    if (::_dl_find_object(const_cast<void*>(address), &found) == 0 && found.dlfo_link_map &&
        found.dlfo_link_map->l_name && found.dlfo_link_map->l_name[0])
        return found.dlfo_link_map->l_name;
#endif
    Dl_info info{};
    if (!::dladdr(address, &info)) return nullptr;
    return info.dli_fname;
}

// The folder of the shared object that holds the code at `address` ("" when unknown).
std::string FolderOf(const void* address) {
    const char* file = address ? ObjectFileOf(address) : nullptr;
    if (!file) return {};
    const std::string path = file;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// lib<name>.so from the calling library's own folder, else from the configured folder (the program's folder when
// none is set); never from a folder recorded at build time.
mexFunctionFcn Entry(const std::string& name, const std::string& callerFolder) {
    std::string error;
    {
        std::lock_guard<std::mutex> lock(NativeLock);
        const std::string key = name + '\n' + callerFolder;
        if (const auto known = FirstFolderEntries.find(key); known != FirstFolderEntries.end()) return known->second;
        const std::string configured = NativeFolder.empty() ? ProgramFolder() : NativeFolder;
        std::vector<std::string> folders;
        if (CallerFolderFirst && !callerFolder.empty()) folders.push_back(callerFolder);
        if (configured != callerFolder) folders.push_back(configured);
        std::string file;
        bool first = false;
        for (const std::string& folder : folders) {
            const std::string candidate = folder + "/lib" + name + ".so";
            if (::access(candidate.c_str(), R_OK) == 0) {
                file = candidate;
                first = &folder == &folders.front();
                break;
            }
        }
        if (file.empty()) file = configured + "/lib" + name + ".so";
        const auto found = NativeEntries.find(file);
        if (found != NativeEntries.end()) {
            if (first) FirstFolderEntries[key] = found->second;
            return found->second;
        }
        // Loaded once and kept: the routine's code may be running on another call when a second one comes.
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = ::dlerror();
            error = "Undefined function '" + name + "': " + (e ? e : file);
        } else if (void* sym = ::dlsym(handle, "mexFunction")) {
            auto fn = reinterpret_cast<mexFunctionFcn>(sym);
            NativeEntries[file] = fn;
            if (first) FirstFolderEntries[key] = fn;
            return fn;
        } else {
            ::dlclose(handle);
            error = "Undefined function '" + name + "': " + file + " has no mexFunction.";
        }
    }
    mlfError(error.c_str());
}

} // namespace

extern "C" {

void mexPrintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, ap);
    va_end(ap);
    mlfPrintf("%s", text.c_str());
}

void mexErrMsgTxt(const char* text) { mlfError(text ? text : ""); }

void mclNativeCallerFolderFirst(int on) {
    std::lock_guard<std::mutex> lock(NativeLock);
    CallerFolderFirst = on != 0;
    FirstFolderEntries.clear();
}

void mclSetNativeFolder(const char* folder) {
    std::lock_guard<std::mutex> lock(NativeLock);
    NativeFolder = folder ? folder : "";
    FirstFolderEntries.clear();
}

__attribute__((noinline)) void mclCallNative(const char* name, int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    const std::string routine = name ? name : "";
    if (!PlainName(routine)) mlfError(("Invalid routine name '" + routine + "'.").c_str());
    if (nlhs < 0 || nrhs < 0 || (nlhs > 0 && !plhs) || (nrhs > 0 && !prhs))
        mlfError(("Invalid argument lists in the call of '" + routine + "'.").c_str());
    const mexFunctionFcn fn = Entry(routine, FolderOf(__builtin_return_address(0)));
    // A routine may assign its first output even when none was asked for (the answer of a statement).
    std::vector<mxArray*> out(static_cast<std::size_t>(nlhs > 0 ? nlhs : 1), nullptr);
    std::vector<const mxArray*> in(prhs, prhs + nrhs);
    try {
        fn(nlhs, out.data(), nrhs, in.data());
    } catch (...) {
        for (mxArray* a : out) mxDestroyArray(a);
        throw;
    }
    bool complete = true;
    for (int i = 0; i < nlhs; ++i) complete = complete && out[static_cast<std::size_t>(i)];
    if (!complete) {
        for (mxArray* a : out) mxDestroyArray(a);
        mlfError(("One or more output arguments not assigned during call to '" + routine + "'.").c_str());
    }
    if (nlhs == 0) mxDestroyArray(out[0]);
    for (int i = 0; i < nlhs; ++i) plhs[i] = out[static_cast<std::size_t>(i)];
}

mxArray* mexGetVariable(const char* workspace, const char* name) {
    const mxArray* kept = mexGetVariablePtr(workspace, name);
    return kept ? mxDuplicateArray(kept) : nullptr;
}

const mxArray* mexGetVariablePtr(const char* workspace, const char* name) {
    if (!workspace || !name) return nullptr;
    std::lock_guard<std::mutex> lock(WorkspaceLock);
    const auto ws = Workspaces().find(workspace);
    if (ws == Workspaces().end()) return nullptr;
    const auto v = ws->second.find(name);
    return v == ws->second.end() ? nullptr : v->second;
}

int mexPutVariable(const char* workspace, const char* name, const mxArray* value) {
    if (!workspace || !name || !*name || !value) return 1;
    std::lock_guard<std::mutex> lock(WorkspaceLock);
    const auto ws = Workspaces().find(workspace);
    if (ws == Workspaces().end()) return 1;
    mxArray*& slot = ws->second[name];
    // Bound to the workspace, so that no context frees the kept copy.
    mlfAssign(&slot, mxDuplicateArray(value));
    return 0;
}

void mclClearWorkspaces(void) {
    std::lock_guard<std::mutex> lock(WorkspaceLock);
    for (auto& ws : Workspaces()) {
        for (auto& v : ws.second) mxDestroyArray(v.second);
        ws.second.clear();
    }
}

} // extern "C"
