// Structures (fields stored per element in the array's cells), reads of variables that were never given or
// never assigned, and the run time's warning state.

#include "platform/mx/mxArrayData.h"

#include <atomic>
#include <cstring>
#include <string>

namespace MxStruct {

namespace {

std::atomic<bool> WarningsOn{true};

void CheckStruct(const mxArray* s, const char* what) {
    if (!mxIsStruct(s)) mlfError((std::string(what) + ": the array is not a structure.").c_str());
}

int FieldNumber(const mxArray* s, const char* name) {
    if (!name) return -1;
    // The name's length once, then the names of that length only.
    const std::size_t length = std::strlen(name);
    for (std::size_t f = 0; f < s->Fields.size(); ++f) {
        const std::string& field = s->Fields[f];
        if (field.size() == length && std::memcmp(field.data(), name, length) == 0) return static_cast<int>(f);
    }
    return -1;
}

bool ValidName(const char* name) {
    if (!name || !*name) return false;
    if (!((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) return false;
    std::size_t length = 0;
    for (const char* p = name; *p; ++p, ++length) {
        const char c = *p;
        if (length == 63 ||
            !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

} // namespace

} // namespace MxStruct

using namespace MxStruct;

extern "C" {

mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** fieldnames) {
    const mwSize dims[2] = {m, n};
    mxArray* s = mxCreateCellArray(2, dims);
    s->ClassID = mxSTRUCT_CLASS;
    s->Cells.clear();
    if (nfields > 0) s->Fields.reserve(static_cast<std::size_t>(nfields));
    // The fields as mxAddField adds them one by one (a repeated name once), with every element's slots made at
    // once: all unset.
    for (int f = 0; f < nfields; ++f) {
        const char* name = fieldnames ? fieldnames[f] : nullptr;
        if (!ValidName(name))
            mlfError("A field name must start with a letter and hold letters, digits and '_' (at most 63).");
        if (FieldNumber(s, name) < 0) s->Fields.emplace_back(name);
    }
    s->Cells.assign(mxGetNumberOfElements(s) * s->Fields.size(), nullptr);
    return s;
}

int mxGetNumberOfFields(const mxArray* s) {
    return mxIsStruct(s) ? static_cast<int>(s->Fields.size()) : 0;
}

const char* mxGetFieldNameByNumber(const mxArray* s, int n) {
    if (!mxIsStruct(s) || n < 0 || static_cast<std::size_t>(n) >= s->Fields.size()) return nullptr;
    return s->Fields[static_cast<std::size_t>(n)].c_str();
}

int mxGetFieldNumber(const mxArray* s, const char* name) {
    return mxIsStruct(s) ? FieldNumber(s, name) : -1;
}

int mxAddField(mxArray* s, const char* name) {
    CheckStruct(s, "mxAddField");
    // A name the structure holds passed the check when it was added.
    const int existing = FieldNumber(s, name);
    if (existing >= 0) return existing;
    if (!ValidName(name))
        mlfError("A field name must start with a letter and hold letters, digits and '_' (at most 63).");
    const std::size_t nf = s->Fields.size(), n = mxGetNumberOfElements(s);
    if (n <= 1) {
        // One element (or none): the new field's slot goes after the others, where the cells end.
        s->Cells.resize(n * (nf + 1), nullptr);
        s->Fields.emplace_back(name);
        return static_cast<int>(nf);
    }
    // Every element gets an unset slot for the new field, after its other fields.
    std::vector<mxArray*> cells(n * (nf + 1), nullptr);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t f = 0; f < nf; ++f)
            cells[i * (nf + 1) + f] = s->Cells[i * nf + f];
    s->Cells = std::move(cells);
    s->Fields.emplace_back(name);
    return static_cast<int>(nf);
}

mxArray* mxGetField(const mxArray* s, mwIndex i, const char* name) {
    if (!mxIsStruct(s) || i >= mxGetNumberOfElements(s)) return nullptr;
    const int f = FieldNumber(s, name);
    return f < 0 ? nullptr : s->Cells[i * s->Fields.size() + static_cast<std::size_t>(f)];
}

void mxSetField(mxArray* s, mwIndex i, const char* name, mxArray* v) {
    CheckStruct(s, "mxSetField");
    if (i >= mxGetNumberOfElements(s)) mlfError("mxSetField: index exceeds the number of elements.");
    const int f = mxAddField(s, name);
    // The slot binds the value as a variable does: a value bound elsewhere is copied.
    mlfAssign(&s->Cells[i * s->Fields.size() + static_cast<std::size_t>(f)], v);
}

void mxSetFieldByNumber(mxArray* s, mwIndex i, int f, mxArray* v) {
    CheckStruct(s, "mxSetFieldByNumber");
    if (i >= mxGetNumberOfElements(s)) mlfError("mxSetFieldByNumber: index exceeds the number of elements.");
    if (f < 0 || static_cast<std::size_t>(f) >= s->Fields.size())
        mlfError("mxSetFieldByNumber: the structure has no such field.");
    mlfAssign(&s->Cells[i * s->Fields.size() + static_cast<std::size_t>(f)], v);
}

mxArray* mlfGetField(mxArray* s, const char* name) {
    if (!mxIsStruct(s)) mlfError("Attempt to reference a field of a non-structure array.");
    const int f = FieldNumber(s, name);
    if (f < 0) mlfError((std::string("Reference to non-existent field '") + (name ? name : "") + "'.").c_str());
    if (mxGetNumberOfElements(s) != 1) mlfError("A field is read from a structure of one element only.");
    const mxArray* v = s->Cells[static_cast<std::size_t>(f)];
    return v ? mxDuplicateArray(v) : mclCreateEmptyArray();
}

void mlfSetField(mxArray** var, const char* name, mxArray* v) {
    if (!var) mlfError("Field assignment needs a variable.");
    if (!*var || (mxIsDouble(*var) && mxIsEmpty(*var))) {
        // Assigning a field to a variable that holds nothing makes it a structure.
        mlfAssign(var, mxCreateStructMatrix(1, 1, 0, nullptr));
    }
    if (!mxIsStruct(*var)) mlfError("Invalid use of a field assignment on a non-structure array.");
    if (mxGetNumberOfElements(*var) != 1) mlfError("A field is assigned in a structure of one element only.");
    mxSetField(*var, 0, name, v);
}

void mlfWarningState(const char* state) {
    const std::string s = state ? state : "";
    if (s == "off")
        WarningsOn = false;
    else if (s == "on")
        WarningsOn = true;
    else
        mlfError("warning: the state must be \"on\" or \"off\".");
}

int mclWarningsOn(void) {
    return WarningsOn ? 1 : 0;
}

mxArray* mclReadInput(mxArray* v, const char* name) {
    if (!v)
        mlfError(
            (std::string("Undefined function or variable '") + (name ? name : "") + "' (an input argument).")
                .c_str());
    return v;
}

mxArray* mclReadLocal(mxArray* v, const char* name) {
    if (v) return v;
    mlfWarning((std::string("Variable '") + (name ? name : "") +
                "' is used before it is assigned a value; [] is used.")
                   .c_str());
    return mclCreateEmptyArray();
}

} // extern "C"
