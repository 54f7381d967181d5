#pragma once
// The frame every algorithm library routine shares (one frame for all of them): the array entry (a call
// context of its own, the requested outputs counted, unassigned outputs warned about and given as []), the feval
// entry (argument-count checks), reads of inputs the caller did not give, local variables that free themselves,
// module constants, the validation lists and the dumps.

#include "platform/mx/mx.h"

#include <filesystem>
#include <string>
#include <system_error>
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

// A module constant: made by the module's start function, destroyed by its stop function.
struct TConst {
    mxArray* A = nullptr;
    void Make(mxArray* v) {
        mxDestroyArray(A);
        A = v;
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

constexpr int MaxOutputs = 12; // the most outputs any routine declares (nine), with room

// The array entry: outPtrs holds NOut - 1 pointers (null: not wanted), inputs NIn borrowed arrays.
inline mxArray* ArrayEntry(const TRoutine& r, mxArray** const* outPtrs, mxArray* const* inputs) {
    mclCheckLibStarted(r.Library);
    int nargout = 1;
    for (int k = 0; k + 1 < r.NOut; ++k)
        if (outPtrs[k]) ++nargout;
    mxArray* out[MaxOutputs] = {};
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
