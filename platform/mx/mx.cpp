// The array run time. Arrays are C++ objects of this library; contexts are per thread (the matrix bridge's
// one lock keeps a calculation on one thread); handlers and allocation functions are per process.

#include "platform/mx/mx.h"

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mx/mxArrayData.h"

namespace MxFrame {
void NoteLastError(const std::string& text); // mxLibFrame.cpp
}

struct MxInternal::TContext {
    TContext() { Temporaries.reserve(16); } // a routine's context holds a handful: one allocation for them
    std::vector<mxArray*> Temporaries;
};

namespace {

using MxInternal::TContext;

std::atomic<long> LiveArrays{0};
thread_local std::vector<std::unique_ptr<TContext>> Contexts;
// Contexts closed on this thread, kept with their room for temporaries: every library entry opens one.
thread_local std::vector<std::unique_ptr<TContext>> SpareContexts;

std::mutex HandlerLock;
mlfErrorHandlerFcn ErrorHandler = nullptr;
mlfPrintHandlerFcn PrintHandler = nullptr;
mlfCallocFcn AllocCalloc = nullptr;
mlfFreeFcn AllocFree = nullptr;
mlfReallocFcn AllocRealloc = nullptr;
mlfMallocFcn AllocMalloc = nullptr;

// The thread's open contexts through one look-up of the thread's storage per call.
__attribute__((noinline)) std::vector<std::unique_ptr<TContext>>& OpenContexts() {
    return Contexts;
}

void Track(mxArray* a) {
    const auto& open = OpenContexts();
    if (open.empty()) return;
    a->Context = open.back().get();
    a->Context->Temporaries.push_back(a);
}

void Untrack(mxArray* a) {
    if (!a->Context) return;
    auto& t = a->Context->Temporaries;
    for (auto i = t.size(); i-- > 0;)
        if (t[i] == a) {
            t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    a->Context = nullptr;
}

mwSize Product(const MxInternal::TDimList& dims) {
    mwSize n = 1;
    for (mwSize d : dims) // the product's overflow found without a division per size
        if (__builtin_mul_overflow(n, d, &n)) mlfError("Array dimensions are too large.");
    return n;
}

// One size makes a row (1-by-N); no size the empty 0-by-0; sizes of 1 after the second are dropped.
MxInternal::TDimList Shape(mwSize ndim, const mwSize* dims) {
    if (ndim == 0 || !dims) return {0, 0};
    if (ndim == 1) return {1, dims[0]};
    while (ndim > 2 && dims[ndim - 1] == 1) --ndim;
    return MxInternal::TDimList(dims, dims + ndim);
}

// Arrays released on this thread, kept with the room of their elements for the next arrays the thread makes: the
// routines make and drop tens of thousands of small arrays per plate, and the heap's slower paths (sizes above its
// per-thread caches) cost more than the work on many of them. A kept array is reset to a new one's state; only
// small ones are kept, at most Capacity per thread, and none once the thread is ending. Under the address
// sanitizer every array goes back to the heap, so that a use after release is still reported.
struct TSpareArrays {
    static constexpr int Capacity = 64;
    static constexpr std::size_t LargestKept = 4096; // elements (32 KB of doubles)
    mxArray* Items[Capacity];
    int Count;
    bool Registered; // the thread's release at its end is set up
    bool Closed;     // the thread is ending
};
thread_local TSpareArrays SpareArrays; // plain data: still readable while the thread's destructors run

struct TSpareArraysRelease {
    ~TSpareArraysRelease() {
        SpareArrays.Closed = true;
        for (int i = 0; i < SpareArrays.Count; ++i) delete SpareArrays.Items[i];
        SpareArrays.Count = 0;
    }
};
thread_local TSpareArraysRelease SpareArraysRelease;

// The thread's kept arrays through one look-up of the thread's storage per call (the compiler asks for it again
// after calls otherwise).
__attribute__((noinline)) TSpareArrays& Spares() {
    return SpareArrays;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool KeepSpareArrays = false;
#else
constexpr bool KeepSpareArrays = true;
#endif

// A fresh array: a kept one (for numbers, one whose room holds n elements when one of the last few does).
std::unique_ptr<mxArray> AcquireArray(mxClassID cls, mwSize n) {
    TSpareArrays& s = Spares();
    if (!KeepSpareArrays || s.Count == 0) return std::make_unique<mxArray>();
    int pick = s.Count - 1;
    if (cls == mxDOUBLE_CLASS)
        for (int i = s.Count - 1; i >= 0 && i >= s.Count - 8; --i)
            if (s.Items[i]->Doubles.capacity() >= n) {
                pick = i;
                break;
            }
    mxArray* a = s.Items[pick];
    s.Items[pick] = s.Items[--s.Count];
    return std::unique_ptr<mxArray>(a);
}

void ReleaseArray(mxArray* a) {
    TSpareArrays& s = Spares();
    const bool small = a->Doubles.capacity() <= TSpareArrays::LargestKept && a->Imag.capacity() <= TSpareArrays::LargestKept &&
                       a->Logicals.capacity() <= TSpareArrays::LargestKept && a->Chars.capacity() <= TSpareArrays::LargestKept &&
                       a->Cells.capacity() <= TSpareArrays::LargestKept && a->Fields.size() <= 64;
    if (!KeepSpareArrays || s.Closed || s.Count == TSpareArrays::Capacity || !small) {
        delete a;
        return;
    }
    if (!s.Registered) {
        (void)&SpareArraysRelease; // constructs the thread's release, which runs when the thread ends
        s.Registered = true;
    }
    a->ClassID = mxDOUBLE_CLASS;
    a->Dims = MxInternal::TDimList();
    a->Doubles.clear();
    a->Logicals.clear();
    a->Chars.clear();
    a->Cells.clear();
    a->Fields.clear();
    a->Context = nullptr;
    a->Bound = false;
    a->Imag.clear();
    s.Items[s.Count++] = a;
}

// values (double arrays only; null: zeros) are copied in as the array is made.
mxArray* NewArray(mxClassID cls, const MxInternal::TDimList& dims, const double* values = nullptr) {
    const mwSize n = Product(dims);
    auto a = AcquireArray(cls, n);
    a->ClassID = cls;
    a->Dims = dims;
    switch (cls) {
    case mxDOUBLE_CLASS:
        if (values && n) a->Doubles.assign(values, values + n);
        else a->Doubles.assign(n, 0.0);
        break;
    case mxLOGICAL_CLASS: a->Logicals.assign(n, 0); break;
    case mxCHAR_CLASS: a->Chars.assign(n, '\0'); break;
    case mxCELL_CLASS: a->Cells.assign(n, nullptr); break;
    case mxSTRUCT_CLASS: break;
    default: mlfError("Only double, logical, char, cell and struct arrays are supported.");
    }
    ++LiveArrays;
    mxArray* r = a.release();
    Track(r);
    return r;
}

void Destroy(mxArray* a) {
    for (mxArray* c : a->Cells)
        if (c) Destroy(c);
    --LiveArrays;
    ReleaseArray(a);
}

mxArray* Copy(const mxArray* a) {
    auto r = AcquireArray(a->ClassID, a->Doubles.size());
    r->ClassID = a->ClassID;
    r->Dims = a->Dims;
    r->Doubles = a->Doubles;
    r->Imag = a->Imag;
    r->Logicals = a->Logicals;
    r->Chars = a->Chars;
    r->Fields = a->Fields;
    ++LiveArrays;
    mxArray* out = r.release();
    out->Cells.reserve(a->Cells.size());
    for (const mxArray* c : a->Cells) {
        mxArray* cc = c ? Copy(c) : nullptr;
        if (cc) cc->Bound = true;
        out->Cells.push_back(cc);
    }
    return out;
}

mxArray* SizedFromScalars(mxArray* first, va_list ap, double fill) {
    std::vector<mwSize> dims;
    for (mxArray* s = first; s; s = va_arg(ap, mxArray*)) {
        const double v = mxGetScalar(s);
        dims.push_back(std::isfinite(v) && v > 0 ? static_cast<mwSize>(v) : 0);
    }
    if (dims.empty()) dims = {1, 1};
    if (dims.size() == 1) dims.push_back(dims[0]);
    mxArray* a = NewArray(mxDOUBLE_CLASS, Shape(dims.size(), dims.data()));
    std::fill(a->Doubles.begin(), a->Doubles.end(), fill);
    return a;
}

void CheckArray(const mxArray* a) {
    if (!a) mlfError("A null array was passed to the array run time.");
}

} // namespace

extern "C" {

mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classid, mxComplexity flag) {
    if (flag != mxREAL) mlfError("Complex arrays are not supported.");
    if (classid != mxDOUBLE_CLASS && classid != mxLOGICAL_CLASS)
        mlfError("Only double numeric arrays are supported.");
    return NewArray(classid, Shape(ndim, dims));
}

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag) {
    const mwSize d[2] = {m, n};
    return mxCreateNumericArray(2, d, mxDOUBLE_CLASS, flag);
}

mxArray* mxCreateDoubleScalar(double value) {
    mxArray* a = NewArray(mxDOUBLE_CLASS, {1, 1});
    a->Doubles[0] = value;
    return a;
}

mxArray* mxCreateLogicalArray(mwSize ndim, const mwSize* dims) { return NewArray(mxLOGICAL_CLASS, Shape(ndim, dims)); }

mxArray* mxCreateString(const char* text) {
    const std::size_t n = text ? std::strlen(text) : 0;
    mxArray* a = NewArray(mxCHAR_CLASS, n ? MxInternal::TDimList{1, n} : MxInternal::TDimList{0, 0});
    if (n) a->Chars.assign(text, n);
    return a;
}

mxArray* mxCreateCharMatrixFromStrings(mwSize m, const char** str) {
    mwSize width = 0;
    for (mwSize r = 0; r < m; ++r) width = std::max<mwSize>(width, str && str[r] ? std::strlen(str[r]) : 0);
    mxArray* a = NewArray(mxCHAR_CLASS, {m, width});
    // Short rows are padded with blanks; element (r, c) lies at r + c * m.
    std::fill(a->Chars.begin(), a->Chars.end(), ' ');
    for (mwSize r = 0; r < m; ++r) {
        const char* s = str && str[r] ? str[r] : "";
        for (mwSize c = 0; s[c]; ++c) a->Chars[r + c * m] = s[c];
    }
    return a;
}

mxArray* mxCreateCellArray(mwSize ndim, const mwSize* dims) { return NewArray(mxCELL_CLASS, Shape(ndim, dims)); }

mxArray* mxCreateCellMatrix(mwSize m, mwSize n) {
    const mwSize d[2] = {m, n};
    return mxCreateCellArray(2, d);
}

mxArray* mxDuplicateArray(const mxArray* a) {
    if (!a) return nullptr;
    mxArray* r = Copy(a);
    Track(r);
    return r;
}

mxArray* mclCreateEmptyArray(void) { return NewArray(mxDOUBLE_CLASS, {0, 0}); }

mxArray* mlfScalar(double value) { return mxCreateDoubleScalar(value); }

mxArray* mlfOnes(mxArray* size1, ...) {
    va_list ap;
    va_start(ap, size1);
    mxArray* a = nullptr;
    try {
        a = SizedFromScalars(size1, ap, 1.0);
    } catch (...) {
        va_end(ap);
        throw;
    }
    va_end(ap);
    return a;
}

mxArray* mlfZeros(mxArray* size1, ...) {
    va_list ap;
    va_start(ap, size1);
    mxArray* a = nullptr;
    try {
        a = SizedFromScalars(size1, ap, 0.0);
    } catch (...) {
        va_end(ap);
        throw;
    }
    va_end(ap);
    return a;
}

void mxDestroyArray(mxArray* a) {
    if (!a) return;
    Untrack(a);
    Destroy(a);
}

mxClassID mxGetClassID(const mxArray* a) { return a ? a->ClassID : mxUNKNOWN_CLASS; }

const char* mxGetClassName(const mxArray* a) {
    switch (mxGetClassID(a)) {
    case mxCELL_CLASS: return "cell";
    case mxSTRUCT_CLASS: return "struct";
    case mxLOGICAL_CLASS: return "logical";
    case mxCHAR_CLASS: return "char";
    case mxDOUBLE_CLASS: return "double";
    default: return "unknown";
    }
}

bool mxIsDouble(const mxArray* a) { return mxGetClassID(a) == mxDOUBLE_CLASS; }
bool mxIsChar(const mxArray* a) { return mxGetClassID(a) == mxCHAR_CLASS; }
bool mxIsCell(const mxArray* a) { return mxGetClassID(a) == mxCELL_CLASS; }
bool mxIsLogical(const mxArray* a) { return mxGetClassID(a) == mxLOGICAL_CLASS; }
bool mxIsStruct(const mxArray* a) { return mxGetClassID(a) == mxSTRUCT_CLASS; }
bool mxIsNumeric(const mxArray* a) { return mxGetClassID(a) == mxDOUBLE_CLASS; }
bool mxIsEmpty(const mxArray* a) { return mxGetNumberOfElements(a) == 0; }

mwSize mxGetNumberOfDimensions(const mxArray* a) {
    CheckArray(a);
    return a->Dims.size();
}

const mwSize* mxGetDimensions(const mxArray* a) {
    CheckArray(a);
    return a->Dims.data();
}

mwSize mxGetNumberOfElements(const mxArray* a) {
    CheckArray(a);
    mwSize n = 1;
    for (mwSize d : a->Dims) n *= d;
    return n;
}

mwSize mxGetM(const mxArray* a) {
    CheckArray(a);
    return a->Dims[0];
}

mwSize mxGetN(const mxArray* a) {
    CheckArray(a);
    mwSize n = 1;
    for (std::size_t i = 1; i < a->Dims.size(); ++i) n *= a->Dims[i];
    return n;
}

double* mxGetPr(const mxArray* a) {
    if (!a || a->ClassID != mxDOUBLE_CLASS || a->Doubles.empty()) return nullptr;
    return const_cast<double*>(a->Doubles.data());
}

double* mlfGetPr(mxArray* a) { return mxGetPr(a); }

mxLogical* mxGetLogicals(const mxArray* a) {
    if (!a || a->ClassID != mxLOGICAL_CLASS || a->Logicals.empty()) return nullptr;
    return const_cast<mxLogical*>(a->Logicals.data());
}

void* mxGetData(const mxArray* a) {
    if (!a) return nullptr;
    switch (a->ClassID) {
    case mxDOUBLE_CLASS: return mxGetPr(a);
    case mxLOGICAL_CLASS: return mxGetLogicals(a);
    case mxCHAR_CLASS: return a->Chars.empty() ? nullptr : const_cast<char*>(a->Chars.data());
    case mxCELL_CLASS: return a->Cells.empty() ? nullptr : const_cast<mxArray**>(a->Cells.data());
    default: return nullptr;
    }
}

double mxGetScalar(const mxArray* a) {
    if (!a) return std::numeric_limits<double>::quiet_NaN();
    switch (a->ClassID) {
    case mxDOUBLE_CLASS: return a->Doubles.empty() ? 0.0 : a->Doubles[0];
    case mxLOGICAL_CLASS: return a->Logicals.empty() ? 0.0 : a->Logicals[0];
    case mxCHAR_CLASS: return a->Chars.empty() ? 0.0 : static_cast<unsigned char>(a->Chars[0]);
    default: return 0.0;
    }
}

mxArray* mxGetCell(const mxArray* cell, mwIndex i) {
    if (!mxIsCell(cell)) mlfError("mxGetCell: the array is not a cell array.");
    if (i >= cell->Cells.size()) mlfError("mxGetCell: index exceeds the number of cells.");
    return cell->Cells[i];
}

void mxSetCell(mxArray* cell, mwIndex i, mxArray* v) {
    if (!mxIsCell(cell)) mlfError("mxSetCell: the array is not a cell array.");
    if (i >= cell->Cells.size()) mlfError("mxSetCell: index exceeds the number of cells.");
    if (cell->Cells[i] == v) return;
    if (v) {
        if (v->Bound) v = Copy(v);
        else Untrack(v);
        v->Bound = true;
    }
    mxArray* old = cell->Cells[i];
    cell->Cells[i] = v;
    if (old) Destroy(old);
}

double mxGetEps(void) { return std::numeric_limits<double>::epsilon(); }
double mxGetNaN(void) { return std::numeric_limits<double>::quiet_NaN(); }
double mxGetInf(void) { return std::numeric_limits<double>::infinity(); }

char* mxArrayToString(const mxArray* a) {
    if (!mxIsChar(a)) return nullptr;
    char* buf = static_cast<char*>(mxMalloc(a->Chars.size() + 1));
    if (!buf) return nullptr;
    std::memcpy(buf, a->Chars.data(), a->Chars.size());
    buf[a->Chars.size()] = '\0';
    return buf;
}

void* mxMalloc(std::size_t n) {
    std::lock_guard<std::mutex> lock(HandlerLock);
    return AllocMalloc ? AllocMalloc(n) : std::malloc(n ? n : 1);
}

void* mxCalloc(std::size_t n, std::size_t size) {
    std::lock_guard<std::mutex> lock(HandlerLock);
    return AllocCalloc ? AllocCalloc(n, size) : std::calloc(n ? n : 1, size ? size : 1);
}

void* mxRealloc(void* p, std::size_t n) {
    std::lock_guard<std::mutex> lock(HandlerLock);
    return AllocRealloc ? AllocRealloc(p, n) : std::realloc(p, n);
}

void mxFree(void* p) {
    if (!p) return;
    std::lock_guard<std::mutex> lock(HandlerLock);
    if (AllocFree) AllocFree(p);
    else std::free(p);
}

void mlfEnterNewContext(int nout, int nin, ...) {
    // The variables and inputs a caller names belong to it; they are neither tracked nor freed here.
    (void)nout;
    (void)nin;
    if (SpareContexts.empty()) {
        Contexts.push_back(std::make_unique<TContext>());
    } else {
        Contexts.push_back(std::move(SpareContexts.back()));
        SpareContexts.pop_back();
    }
}

void mlfRestorePreviousContext(int nout, int nin, ...) {
    (void)nout;
    (void)nin;
    if (Contexts.empty()) mlfError("mlfRestorePreviousContext: no context is open.");
    std::unique_ptr<TContext> top = std::move(Contexts.back());
    Contexts.pop_back();
    std::vector<mxArray*> temporaries;
    temporaries.swap(top->Temporaries);
    for (mxArray* a : temporaries) {
        a->Context = nullptr;
        Destroy(a);
    }
    temporaries.clear();
    top->Temporaries.swap(temporaries);
    if (SpareContexts.size() < 64) SpareContexts.push_back(std::move(top));
}

void mlfAssign(mxArray** var, mxArray* src) {
    if (!var) mlfError("mlfAssign: no variable.");
    if (*var == src) return;
    if (src) {
        if (src->Bound) {
            src = Copy(src);
        } else {
            Untrack(src);
        }
        src->Bound = true;
    }
    mxArray* old = *var;
    *var = src;
    if (old) mxDestroyArray(old);
}

mxArray* mlfReturnValue(mxArray* a) {
    if (!a) return nullptr;
    Untrack(a);
    a->Bound = false;
    Track(a);
    return a;
}

void mlfSetErrorHandler(mlfErrorHandlerFcn handler) {
    std::lock_guard<std::mutex> lock(HandlerLock);
    ErrorHandler = handler;
}

void mlfSetPrintHandler(mlfPrintHandlerFcn handler) {
    std::lock_guard<std::mutex> lock(HandlerLock);
    PrintHandler = handler;
}

mlfErrorHandlerFcn mlfGetErrorHandler(void) {
    std::lock_guard<std::mutex> lock(HandlerLock);
    return ErrorHandler;
}

mlfPrintHandlerFcn mlfGetPrintHandler(void) {
    std::lock_guard<std::mutex> lock(HandlerLock);
    return PrintHandler;
}

void mlfSetLibraryAllocFcns(mlfCallocFcn c, mlfFreeFcn f, mlfReallocFcn r, mlfMallocFcn m) {
    std::lock_guard<std::mutex> lock(HandlerLock);
    AllocCalloc = c;
    AllocFree = f;
    AllocRealloc = r;
    AllocMalloc = m;
}

void mlfError(const char* text) {
    const std::string message = text ? text : "";
    MxFrame::NoteLastError(message);
    // Inside a library's own trap the error is the library's: it is not reported.
    if (mclInTryContext()) throw Mx::ERunTime(message);
    mlfErrorHandlerFcn handler;
    {
        std::lock_guard<std::mutex> lock(HandlerLock);
        handler = ErrorHandler;
    }
    if (handler) handler(message.c_str(), 1);
    else std::fprintf(stderr, "%s\n", message.c_str());
    throw Mx::ERunTime(message);
}

void mlfPrintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, ap);
    va_end(ap);
    mlfPrintHandlerFcn handler;
    {
        std::lock_guard<std::mutex> lock(HandlerLock);
        handler = PrintHandler;
    }
    if (handler) handler(text.c_str());
    else {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }
}

long mclLiveArrayCount(void) { return LiveArrays.load(); }
int mclContextDepth(void) { return static_cast<int>(Contexts.size()); }

} // extern "C"

// ==== arrays made from values
extern "C" {

mxArray* mclCreateDoubleArrayFrom(mwSize ndim, const mwSize* dims, const double* values) {
    return NewArray(mxDOUBLE_CLASS, Shape(ndim, dims), values);
}

mxArray* mclCreateDoubleMatrixFrom(mwSize m, mwSize n, const double* values) {
    const mwSize d[2] = {m, n};
    return NewArray(mxDOUBLE_CLASS, Shape(2, d), values);
}

} // extern "C"
