// The library frame of the array run time: routine tables, library start and stop, the counted start of the
// file-based built-ins, the feval argument checks, unassigned outputs, warnings, try contexts and the last error.

#include "platform/mx/mx.h"
#include "platform/mx/mxArrayData.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace MxFrame {

namespace {

struct TLibrary {
    std::vector<mlfFunctionTableEntry> Routines;
    std::vector<mclInitTermFunction> StartStop;
    int Starts = 0;
};

std::recursive_mutex LibraryLock;
// Bumped after every change of the started libraries: a thread that found a library started may take it as
// started again while the count stands.
std::atomic<unsigned long> LibraryGeneration{0};
struct TGenerationBump {
    ~TGenerationBump() { LibraryGeneration.fetch_add(1, std::memory_order_acq_rel); }
};
thread_local const char* CheckedLibrary = nullptr;
thread_local unsigned long CheckedGeneration = 0;
// Looked up by the entries' own name texts on every call: the comparison takes them without making a string.
// Never destroyed: a package that unloads its library while the process exits still asks it after this
// library's own statics are gone.
std::map<std::string, TLibrary, std::less<>>& Libraries() {
    static auto& libraries = *new std::map<std::string, TLibrary, std::less<>>;
    return libraries;
}
int MmfileStarts = 0;

struct TTry {
    int ContextDepth;
};
thread_local std::vector<TTry> Tries;
thread_local std::string LastError;

} // namespace

void NoteLastError(const std::string& text) { LastError = text; }

} // namespace MxFrame

using namespace MxFrame;

extern "C" {

void mclLibInit(const char* library, const mlfFunctionTableEntry* table, int nroutines,
                const mclInitTermFunction* startStop, int npairs) {
    if (!library) mlfError("mclLibInit: no library name.");
    std::lock_guard<std::recursive_mutex> lock(LibraryLock);
    const TGenerationBump bump;
    TLibrary& lib = Libraries()[library];
    if (lib.Starts++ > 0) return;
    lib.Routines.assign(table, table + (table && nroutines > 0 ? nroutines : 0));
    lib.StartStop.assign(startStop, startStop + (startStop && npairs > 0 ? npairs : 0));
    std::size_t started = 0;
    try {
        for (; started < lib.StartStop.size(); ++started)
            if (lib.StartStop[started].start) lib.StartStop[started].start();
    } catch (...) {
        // What started is stopped again, so that a failed start leaves nothing behind.
        while (started-- > 0)
            if (lib.StartStop[started].stop) lib.StartStop[started].stop();
        Libraries().erase(library);
        throw;
    }
}

void mclLibTerm(const char* library) {
    if (!library) return;
    std::lock_guard<std::recursive_mutex> lock(LibraryLock);
    const TGenerationBump bump;
    auto it = Libraries().find(library);
    if (it == Libraries().end()) return;
    if (--it->second.Starts > 0) return;
    std::vector<mclInitTermFunction> pairs = std::move(it->second.StartStop);
    Libraries().erase(it);
    for (auto i = pairs.size(); i-- > 0;)
        if (pairs[i].stop) pairs[i].stop();
}

bool mclLibIsStarted(const char* library) {
    if (!library) return false;
    std::lock_guard<std::recursive_mutex> lock(LibraryLock);
    return Libraries().count(library) != 0;
}

void mclCheckLibStarted(const char* library) {
    // Every entry call asks: the answer found last on this thread stands while no library started or stopped.
    const unsigned long generation = LibraryGeneration.load(std::memory_order_acquire);
    if (library && library == CheckedLibrary && generation == CheckedGeneration) return;
    if (mclLibIsStarted(library)) {
        CheckedLibrary = library;
        CheckedGeneration = generation;
    } else {
        const std::string text = std::string("Run-time Error: the library ") + (library ? library : "") +
                                 " is not started (call its Initialize function before its entries).";
        mlfError(text.c_str());
    }
}

const mlfFunctionTableEntry* mclFindRoutine(const char* routine) {
    if (!routine) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(LibraryLock);
    // The calling library's own routine first: libraries may carry routines of the same name.
    // Names compared in place (no string made per table entry).
    if (const char* calling = mclCallingLibrary()) {
        const auto own = Libraries().find(calling);
        if (own != Libraries().end())
            for (const mlfFunctionTableEntry& e : own->second.Routines)
                if (e.name && std::strcmp(e.name, routine) == 0) return &e;
    }
    for (auto& [name, lib] : Libraries())
        for (const mlfFunctionTableEntry& e : lib.Routines)
            if (e.name && std::strcmp(e.name, routine) == 0) return &e;
    return nullptr;
}

void mclFeval(const char* routine, int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    const mlfFunctionTableEntry* e = mclFindRoutine(routine);
    if (!e || !e->function) {
        const std::string text = std::string("Undefined function '") + (routine ? routine : "") + "'.";
        mlfError(text.c_str());
    }
    e->function(nlhs, plhs, nrhs, prhs);
}

void libmmfileInitialize(void) {
    std::lock_guard<std::recursive_mutex> lock(LibraryLock);
    ++MmfileStarts;
}

void libmmfileTerminate(void) {
    std::lock_guard<std::recursive_mutex> lock(LibraryLock);
    if (MmfileStarts > 0) --MmfileStarts;
}

int libmmfileStartCount(void) {
    std::lock_guard<std::recursive_mutex> lock(LibraryLock);
    return MmfileStarts;
}

void mclCheckArgCounts(const char* routine, int line, int nlhs, int declaredOut, int nrhs, int declaredIn) {
    if (nlhs <= declaredOut && nrhs <= declaredIn) return; // the texts are made only for a failed check
    const std::string name = routine ? routine : "";
    const std::string where =
        "Run-time Error: File: " + name + " Line: " + std::to_string(line) + " Column: 1 The function \"" + name + "\"";
    if (nlhs > declaredOut) {
        const std::string text =
            where + " was called with more than the declared number of outputs (" + std::to_string(declaredOut) + ").";
        mlfError(text.c_str());
    }
    if (nrhs > declaredIn) {
        const std::string text =
            where + " was called with more than the declared number of inputs (" + std::to_string(declaredIn) + ").";
        mlfError(text.c_str());
    }
}

void mclValidateOutputWarning(mxArray** output, const char* outputName, const char* routine) {
    if (!output || *output) return;
    const std::string text = std::string("One or more output arguments not assigned during call to '") +
                             (routine ? routine : "") + "' (" + (outputName ? outputName : "") + ").";
    mlfWarning(text.c_str());
    // The caller gets [] rather than a null array it might read.
    mlfAssign(output, mclCreateEmptyArray());
}

void mlfWarning(const char* text) {
    if (!mclWarningsOn()) return;
    const std::string message = std::string("Warning: ") + (text ? text : "");
    if (mlfErrorHandlerFcn handler = mlfGetErrorHandler()) handler(message.c_str(), 0);
    else std::fprintf(stderr, "%s\n", message.c_str());
}

int mclEnterTryContext(void) {
    Tries.push_back({mclContextDepth()});
    return static_cast<int>(Tries.size());
}

void mclLeaveTryContext(int token) {
    while (static_cast<int>(Tries.size()) >= token && !Tries.empty()) Tries.pop_back();
}

void mclCatchTryContext(int token) {
    if (token < 1 || static_cast<int>(Tries.size()) < token) return;
    const int depth = Tries[static_cast<std::size_t>(token - 1)].ContextDepth;
    while (mclContextDepth() > depth) mlfRestorePreviousContext(0, 0);
    mclLeaveTryContext(token);
}

int mclInTryContext(void) { return Tries.empty() ? 0 : 1; }

const char* mlfLasterr(void) { return LastError.c_str(); }

// An array already bound is left untouched (not even rewritten), so that threads may share a bound input.
int mclBorrowInput(mxArray* a) {
    if (!a) return 0;
    if (a->Bound) return 1;
    a->Bound = true;
    return 0;
}

void mclReturnInput(mxArray* a, int previous) {
    if (a && !previous) a->Bound = false;
}

} // extern "C"
