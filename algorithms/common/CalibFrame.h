#pragma once
// The frame every algorithm library routine shares (one frame for all of them): the array entry (a call
// context of its own, the requested outputs counted, unassigned outputs warned about and given as []), the feval
// entry (argument-count checks), reads of inputs the caller did not give, local variables that free themselves,
// module constants, the validation lists and the dumps.

#include "platform/mx/mx.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#define TN_CALIB_EXPORT extern "C" __attribute__((visibility("default")))

namespace CalibFrame {

// A routine's local variable: holds a bound array, destroyed when the routine ends.
struct TVar {
    mxArray* A = nullptr;
    TVar() = default;
    TVar(const TVar&) = delete;
    TVar& operator=(const TVar&) = delete;
    ~TVar() { mxDestroyArray(A); }
    TVar& operator=(mxArray* v) {
        mlfAssign(&A, v);
        return *this;
    }
    operator mxArray*() const { return A; }
};

// A module constant: made by the module's start function, destroyed by its stop function. Bound like a variable,
// so that a call taking it as an input never takes it over and threads running the library's routines at once
// only read it.
struct TConst {
    mxArray* A = nullptr;
    void Make(mxArray* v) {
        mxDestroyArray(A);
        A = nullptr;
        mlfAssign(&A, v);
    }
    void Drop() {
        mxDestroyArray(A);
        A = nullptr;
    }
    operator mxArray*() const {
        if (!A) mlfError("Run-time Error: a module constant was used outside the library's start and stop.");
        return A;
    }
};

using TBody = void (*)(int nargout, mxArray** out, mxArray* const* in);

struct TRoutine {
    const char* Library;
    const char* Name;
    int Line; // the line the argument-count messages name
    int NIn;
    int NOut;
    const char* const* OutNames;
    TBody Body;
    const char* const* InNames = nullptr; // for the error that names an input the caller did not give
};

// Input k as the body reads it: one the caller did not give is the run time's undefined-variable error.
inline mxArray* Input(const TRoutine& r, mxArray* const* in, int k) {
    return mclReadInput(in[k], r.InNames ? r.InNames[k] : "input");
}

// The name of an exported entry: the prefix, then the routine's name with its first letter raised.
inline std::string EntryName(const char* prefix, const char* routine) {
    std::string n = routine ? routine : "";
    if (!n.empty() && n[0] >= 'a' && n[0] <= 'z') n[0] = static_cast<char>(n[0] - 'a' + 'A');
    return prefix + n;
}

inline void Set(mxArray*& slot, mxArray* v) { mlfAssign(&slot, v); }

// Hands a local variable's array to an output slot without copying it.
inline void Move(mxArray*& slot, TVar& var) {
    mxDestroyArray(slot);
    slot = var.A;
    var.A = nullptr;
}

// An entry's inputs held as bound for the body's run, given back as they were (in reverse, so an array passed
// twice ends as it came).
class TBorrowed {
public:
    TBorrowed(mxArray* const* inputs, int n) : FInputs(inputs), FCount(inputs && n > 0 ? n : 0) {
        if (FCount > static_cast<int>(sizeof FSmall / sizeof FSmall[0])) FLarge.resize(static_cast<std::size_t>(FCount));
        int* previous = FLarge.empty() ? FSmall : FLarge.data();
        for (int k = 0; k < FCount; ++k) previous[k] = mclBorrowInput(FInputs[k]);
    }
    TBorrowed(const TBorrowed&) = delete;
    TBorrowed& operator=(const TBorrowed&) = delete;
    ~TBorrowed() {
        const int* previous = FLarge.empty() ? FSmall : FLarge.data();
        for (int k = FCount - 1; k >= 0; --k) mclReturnInput(FInputs[k], previous[k]);
    }

private:
    mxArray* const* FInputs;
    int FCount;
    int FSmall[24];
    std::vector<int> FLarge;
};

constexpr int MaxOutputs = 12; // the most outputs any routine declares (nine), with room

// The array entry: outPtrs holds NOut - 1 pointers (null: not wanted), inputs NIn borrowed arrays.
inline mxArray* ArrayEntry(const TRoutine& r, mxArray** const* outPtrs, mxArray* const* inputs) {
    mclCheckLibStarted(r.Library);
    // While the body runs, its calls by name reach this library's routines first.
    struct TCalling {
        explicit TCalling(const char* library) { mclEnterLibraryCall(library); }
        ~TCalling() { mclLeaveLibraryCall(); }
    } calling(r.Library);
    int nargout = 1;
    for (int k = 0; k + 1 < r.NOut; ++k)
        if (outPtrs[k]) ++nargout;
    mxArray* out[MaxOutputs] = {};
    // The body reads the caller's arrays in place; one it takes into a variable or an output is copied first.
    TBorrowed borrowed(inputs, r.NIn);
    mlfEnterNewContext(0, 0);
    try {
        r.Body(nargout, out, inputs);
        // Every output the caller takes is assigned: one the body never set is warned about and given as [].
        for (int k = 0; k < r.NOut; ++k)
            if (k == 0 || outPtrs[k - 1]) mclValidateOutputWarning(&out[k], r.OutNames[k], r.Name);
    } catch (...) {
        for (mxArray* a : out) mxDestroyArray(a);
        mlfRestorePreviousContext(0, 0);
        throw;
    }
    mlfRestorePreviousContext(0, 0);
    for (int k = 1; k < r.NOut; ++k) {
        mxArray* a = out[k];
        if (outPtrs[k - 1]) *outPtrs[k - 1] = mlfReturnValue(a);
        else mxDestroyArray(a);
    }
    return mlfReturnValue(out[0]);
}

// The feval entry: argument counts checked before any work; missing inputs are absent (null).
inline void FevalEntry(const TRoutine& r, int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    mclCheckArgCounts(r.Name, r.Line, nlhs, r.NOut, nrhs, r.NIn);
    std::vector<mxArray*> in(static_cast<std::size_t>(r.NIn), nullptr);
    for (int i = 0; i < nrhs; ++i) in[static_cast<std::size_t>(i)] = prhs[i];
    std::vector<mxArray*> slots(static_cast<std::size_t>(r.NOut), nullptr);
    std::vector<mxArray**> ptrs(static_cast<std::size_t>(r.NOut > 1 ? r.NOut - 1 : 1), nullptr);
    for (int k = 1; k < nlhs; ++k) ptrs[static_cast<std::size_t>(k - 1)] = &slots[static_cast<std::size_t>(k)];
    mxArray* first = ArrayEntry(r, ptrs.data(), in.data());
    if (plhs) {
        plhs[0] = first;
        for (int k = 1; k < nlhs; ++k) plhs[k] = slots[static_cast<std::size_t>(k)];
    } else {
        mxDestroyArray(first);
    }
}

inline mxArray* S(double v) { return mlfScalar(v); }
inline double Num(mxArray* a) { return mxGetScalar(a); }

// Appends one finding to its three lists (index, code, message).
inline void Append(TVar& idx, TVar& codes, TVar& msgs, mxArray* index, mxArray* code, mxArray* msg) {
    idx = mlfHorzcat(idx.A ? idx.A : mclCreateEmptyArray(), index);
    codes = mlfHorzcat(codes.A ? codes.A : mclCreateEmptyArray(), code);
    msgs = mlfCellAppend(msgs.A, msg);
}

// Whole-row comparison of two names; trailing blanks are padding of the character matrix, not part of a name.
inline bool SameName(mxArray* names1, mwSize row1, mxArray* names2, mwSize row2) {
    mxArray* r1 = mlfScalar(static_cast<double>(row1 + 1));
    mxArray* r2 = mlfScalar(static_cast<double>(row2 + 1));
    mxArray* i1[2] = {r1, nullptr};
    mxArray* i2[2] = {r2, nullptr};
    mxArray* a = mlfDeblank(mlfIndexRef(names1, 2, i1));
    mxArray* b = mlfDeblank(mlfIndexRef(names2, 2, i2));
    return mlfTobool(mlfStrcmp(a, b));
}

struct TNamed {
    const char* Name;
    mxArray* Value;
};

// A dump under the run time's dump folder, in parts (the first creates the file, the others add to it). A dump
// that cannot be written is logged as a warning and skipped.
inline void WriteDumpTo(const std::string& path, const std::vector<std::vector<TNamed>>& parts) {
    const int t = mclEnterTryContext();
    try {
        std::error_code ec;
        const auto folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        bool first = true;
        for (const auto& part : parts) {
            std::vector<const char*> names;
            std::vector<mxArray*> values;
            for (const TNamed& n : part) {
                names.push_back(n.Name);
                values.push_back(n.Value);
            }
            mlfSave(path.c_str(), first ? "w" : "u", static_cast<int>(names.size()), names.data(), values.data());
            first = false;
        }
        mclLeaveTryContext(t);
    } catch (const Mx::ERunTime& e) {
        mclCatchTryContext(t);
        // A lost dump is always logged, also while the routines' warnings are switched off.
        const bool on = mclWarningsOn() != 0;
        if (!on) mlfWarningState("on");
        mlfWarning(("The dump " + path + " was not written: " + e.what()).c_str());
        if (!on) mlfWarningState("off");
    }
}

inline void WriteDump(const std::string& fileName, const std::vector<std::vector<TNamed>>& parts) {
    WriteDumpTo((std::filesystem::path(mclGetDumpFolder()) / fileName).string(), parts);
}

// The debug save of an interface routine: every variable under its own name, in character-code order of the names
// (upper case before lower case), in consecutive runs of at most `run` names; the first run makes the file ("w"),
// the others add to it ("u"). A file that cannot be written is a run-time error of the routine's protected work.
inline void SaveVariables(const char* file, std::vector<TNamed> vars, std::size_t run = 8) {
    for (std::size_t i = 1; i < vars.size(); ++i)
        for (std::size_t j = i; j > 0 && std::string(vars[j].Name) < vars[j - 1].Name; --j) std::swap(vars[j], vars[j - 1]);
    for (std::size_t from = 0; from < vars.size(); from += run) {
        std::vector<const char*> names;
        std::vector<mxArray*> values;
        for (std::size_t k = from; k < vars.size() && k < from + run; ++k) {
            names.push_back(vars[k].Name);
            values.push_back(vars[k].Value);
        }
        mlfSave(file, from == 0 ? "w" : "u", static_cast<int>(names.size()), names.data(), values.data());
    }
}

// The protected block of an interface routine: work() runs inside the run time's try context; an error raised in
// it closes the context and becomes the routine's error text: code, context, one carriage return and line feed,
// then the run time's own message. False when the work failed.
template <class F>
bool RunProtected(const char* codeText, const char* contextText, TVar& errorText, F&& work) {
    const int token = mclEnterTryContext();
    try {
        work();
        mclLeaveTryContext(token);
        return true;
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        errorText = mxCreateString((std::string(codeText) + contextText + "\r\n" + mlfLasterr()).c_str());
        return false;
    }
}

} // namespace CalibFrame

// ---- A library declared from one table: its routines with their declared counts and the line their count texts
// name, their local routines ("File/Local"), its globals, its MEX folders and its modules in table order. The
// library's start and stop, its exports and its routine table all come from the one declaration, so no library
// writes them by hand.
namespace CalibFrame {

// One routine of the table: its frame (counts, line, body) and its feval entry. A negative VarIn / VarOut
// -(k+1) declares k fixed inputs / outputs followed by a variable list; zero keeps the routine's own count.
struct TEntryDecl {
    const TRoutine* Routine;
    mlxFunctionPtr Mlx;
    std::vector<const TRoutine*> Locals = {}; // named "File/Local" in their count texts
    int VarIn = 0;
    int VarOut = 0;
    const mlfFunctionTableEntry* Shared = nullptr; // a row given whole (Routine null)
};

// Rows given whole: routines declared once for several libraries (a shared object library's table, a native
// stub's row) and routines whose own rows carry local routines that are called by name. The library's table
// takes them as they are.
inline std::vector<TEntryDecl> SharedRows(const mlfFunctionTableEntry* rows, std::size_t count) {
    std::vector<TEntryDecl> v;
    for (std::size_t k = 0; k < count; ++k) {
        TEntryDecl e{nullptr, nullptr};
        e.Shared = rows + k;
        v.push_back(std::move(e));
    }
    return v;
}
// Modules of routines that build no constants: one per routine.
inline void StartNothing() {}
inline void StopNothing() {}
inline std::vector<mclInitTermFunction> PlainModules(std::size_t count) {
    return std::vector<mclInitTermFunction>(count, mclInitTermFunction{StartNothing, StopNothing});
}
template <class T> std::vector<T> Joined(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An M global of the library: created on its first assignment, shared by every routine of the library, gone at
// the library's stop.
struct TGlobalDecl {
    const char* Name;
    mxArray** Slot;
};

struct TLibraryDecl {
    const char* Name;
    std::vector<TEntryDecl> Routines;
    std::vector<TGlobalDecl> Globals = {};
    std::vector<const char*> Paths = {}; // the build folder of a library that runs MEX libraries (record only)
    std::vector<mclInitTermFunction> Modules = {}; // run in table order at start, in reverse at stop
};

namespace Detail {
// The run time keeps a pointer to the routine table: it lives as long as the library stays loaded.
struct TBuilt {
    std::vector<mlfFunctionTableEntry> Table;
    std::vector<std::vector<mlfFunctionTableEntry>> LocalTables;
    std::vector<std::string> LocalNames;
};
inline std::map<const TLibraryDecl*, TBuilt>& Built() {
    static std::map<const TLibraryDecl*, TBuilt> b;
    return b;
}
} // namespace Detail

// <Lib>Initialize: the routine table and the modules registered with the run time, the random generator
// reseeded (draws repeat from one start to the next). The path list is recorded only: MEX libraries run by name
// are found in the calling library's own folder, then in the run time's configured folder.
inline void StartLibrary(const TLibraryDecl& d) {
    Detail::TBuilt& b = Detail::Built()[&d];
    if (b.Table.empty()) {
        b.LocalTables.reserve(d.Routines.size());
        for (const TEntryDecl& e : d.Routines) {
            if (e.Shared) {
                b.Table.push_back(*e.Shared);
                continue;
            }
            std::vector<mlfFunctionTableEntry> locals;
            for (const TRoutine* l : e.Locals)
                locals.push_back({l->Name, nullptr, l->NIn, l->NOut, nullptr});
            locals.push_back({nullptr, nullptr, 0, 0, nullptr});
            b.LocalTables.push_back(std::move(locals));
            b.Table.push_back({e.Routine->Name, e.Mlx, e.VarIn ? e.VarIn : e.Routine->NIn,
                               e.VarOut ? e.VarOut : e.Routine->NOut,
                               e.Locals.empty() ? nullptr : b.LocalTables.back().data()});
        }
    }
    mclRandReseed();
    mclLibInit(d.Name, b.Table.data(), static_cast<int>(b.Table.size()), d.Modules.data(),
               static_cast<int>(d.Modules.size()));
}

// <Lib>Terminate: the modules' stop routines (constants destroyed) and the globals released.
inline void StopLibrary(const TLibraryDecl& d) {
    const bool last = mclLibIsStarted(d.Name);
    mclLibTerm(d.Name);
    if (last && !mclLibIsStarted(d.Name))
        for (const TGlobalDecl& g : d.Globals) {
            mxDestroyArray(*g.Slot);
            *g.Slot = nullptr;
        }
}

// A thread's own copies of a run of a library's globals (slots First .. First + Count - 1): while a plate's pieces
// run on several threads, each piece reads and writes its own. Scopes nest; the innermost holding a slot wins.
struct TGlobalScope {
    mxArray** First;
    std::size_t Count;
    mxArray** Own;
    const TGlobalScope* Outer;
};
inline thread_local const TGlobalScope* GlobalScope = nullptr;

// Where the running thread keeps a global: its scope's copy, or the library's slot.
inline mxArray** Place(mxArray** slot) {
    for (const TGlobalScope* s = GlobalScope; s; s = s->Outer)
        if (slot >= s->First && slot < s->First + s->Count) return s->Own + (slot - s->First);
    return slot;
}
inline mxArray** Place(const TGlobalDecl& g) {
    return Place(g.Slot);
}

// Reads an M global (never assigned: the run time's uninitialised-variable warning and []).
inline mxArray* ReadGlobal(const TGlobalDecl& g) {
    return mclReadLocal(*Place(g), g.Name);
}
inline void AssignGlobal(const TGlobalDecl& g, mxArray* v) {
    mlfAssign(Place(g), v); // bound: no call context frees it
}

// The mlf entry of a routine from its exported parameters in order: first the pointers of outputs 2..n (null:
// not wanted), then the inputs.
template <class... A> mxArray* Mlf(const TRoutine& r, A... a) {
    mxArray** outs[MaxOutputs] = {};
    mxArray* ins[sizeof...(A) + 1] = {};
    int no = 0, ni = 0;
    (
        [&] {
            if constexpr (std::is_same_v<A, mxArray**>) outs[no++] = a;
            else ins[ni++] = a;
        }(),
        ...);
    return ArrayEntry(r, outs, ins);
}

// mlfN: as many outputs as asked (nargout first, pointers of outputs 2..nargout); mlfV: none (output 1 dropped).
template <class... A> mxArray* MlfN(const TRoutine& r, int nargout, A... a) {
    mxArray** outs[MaxOutputs] = {};
    mxArray* ins[sizeof...(A) + 1] = {};
    mxArray* sink[MaxOutputs] = {};
    int no = 0, ni = 0;
    (
        [&] {
            if constexpr (std::is_same_v<A, mxArray**>) outs[no++] = a;
            else ins[ni++] = a;
        }(),
        ...);
    // Outputs beyond the count asked are not handed back even when a pointer was given.
    for (int k = 0; k + 1 < r.NOut && k < MaxOutputs; ++k)
        if (k + 1 >= nargout) outs[k] = nullptr;
        else if (!outs[k]) outs[k] = &sink[k];
    mxArray* first = ArrayEntry(r, outs, ins);
    for (mxArray* s : sink) mxDestroyArray(s);
    return first;
}
template <class... A> void MlfV(const TRoutine& r, A... a) {
    mxDestroyArray(MlfN(r, 0, a...));
}

} // namespace CalibFrame

// Exports of a table-declared library (the routine object names the body and its counts).
#define TN_FRAME_MLX(Name, Routine)                                                                            \
    TN_CALIB_EXPORT void mlx##Name(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {                     \
        CalibFrame::FevalEntry(Routine, nlhs, plhs, nrhs, prhs);                                               \
    }
#define TN_FRAME_MLF(Name, Routine, Params, ...)                                                               \
    TN_CALIB_EXPORT mxArray* mlf##Name Params { return CalibFrame::Mlf(Routine, __VA_ARGS__); }
#define TN_FRAME_START_STOP(Lib, Decl)                                                                         \
    TN_CALIB_EXPORT void Lib##Initialize(void) { CalibFrame::StartLibrary(Decl); }                           \
    TN_CALIB_EXPORT void Lib##Terminate(void) { CalibFrame::StopLibrary(Decl); }
