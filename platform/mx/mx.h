#pragma once
// The array run time that the matrix bridge and every algorithm library share (one state per process):
// arrays of doubles (any number of dimensions, stored by columns), characters (the text's UTF-8 bytes, one
// byte per element), cells, logicals and structures; the contexts that free what nobody bound; the error
// and print handlers; the allocation functions. C entry points, so that a library built on its own calls
// the same functions as the program.

#include <cstddef>

extern "C" {

typedef struct mxArray_tag mxArray;
typedef std::size_t mwSize;
typedef std::size_t mwIndex;
typedef unsigned char mxLogical;

typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX } mxComplexity;

// ---- creation (every new array is a temporary of the thread's innermost context, when one is open)
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classid, mxComplexity flag);
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
mxArray* mxCreateDoubleScalar(double value);
mxArray* mxCreateLogicalArray(mwSize ndim, const mwSize* dims);
mxArray* mxCreateString(const char* text);
mxArray* mxCreateCharMatrixFromStrings(mwSize m, const char** str);
mxArray* mxCreateCellArray(mwSize ndim, const mwSize* dims);
mxArray* mxCreateCellMatrix(mwSize m, mwSize n);
mxArray* mxDuplicateArray(const mxArray* a);
mxArray* mclCreateEmptyArray(void);
mxArray* mlfScalar(double value);
// ones/zeros of the sizes given as 1-by-1 arrays, the list ended by a null argument: one size n gives n-by-n.
mxArray* mlfOnes(mxArray* size1, ...);
mxArray* mlfZeros(mxArray* size1, ...);

// ---- destruction: the array and everything it holds; nothing for a null array
void mxDestroyArray(mxArray* a);

// ---- class and shape
mxClassID mxGetClassID(const mxArray* a);
const char* mxGetClassName(const mxArray* a);
bool mxIsDouble(const mxArray* a);
bool mxIsChar(const mxArray* a);
bool mxIsCell(const mxArray* a);
bool mxIsLogical(const mxArray* a);
bool mxIsStruct(const mxArray* a);
bool mxIsNumeric(const mxArray* a);
bool mxIsEmpty(const mxArray* a);
mwSize mxGetNumberOfDimensions(const mxArray* a);
const mwSize* mxGetDimensions(const mxArray* a);
mwSize mxGetNumberOfElements(const mxArray* a);
mwSize mxGetM(const mxArray* a);
// The number of columns: the product of every size after the first.
mwSize mxGetN(const mxArray* a);

// ---- elements (storage order: the first index runs fastest)
double* mxGetPr(const mxArray* a); // doubles; null for other classes and for an array without elements
double* mlfGetPr(mxArray* a);
mxLogical* mxGetLogicals(const mxArray* a);
void* mxGetData(const mxArray* a);
double mxGetScalar(const mxArray* a);
mxArray* mxGetCell(const mxArray* cell, mwIndex i);
// Hands v to the cell array (an element held before is destroyed).
void mxSetCell(mxArray* cell, mwIndex i, mxArray* v);
double mxGetEps(void);
double mxGetNaN(void);
double mxGetInf(void);

// ---- text and memory: buffers from the run time's allocation functions, released with mxFree
char* mxArrayToString(const mxArray* a); // a character array's bytes in storage order; null for other classes
void* mxMalloc(std::size_t n);
void* mxCalloc(std::size_t n, std::size_t size);
void* mxRealloc(void* p, std::size_t n);
void mxFree(void* p);

// ---- contexts and variables
// Opens a context: nout output variables (mxArray**) and then nin inputs (mxArray*) follow.
void mlfEnterNewContext(int nout, int nin, ...);
// Closes the innermost context: every temporary of it that no variable bound is destroyed.
void mlfRestorePreviousContext(int nout, int nin, ...);
// Binds src to the variable (destroying what it held); an array bound elsewhere is copied.
void mlfAssign(mxArray** var, mxArray* src);
// Hands a bound array back as a temporary of the context that is now innermost (a function's result).
mxArray* mlfReturnValue(mxArray* a);

// ---- handlers
typedef void (*mlfErrorHandlerFcn)(const char* text, int isError);
typedef void (*mlfPrintHandlerFcn)(const char* text);
void mlfSetErrorHandler(mlfErrorHandlerFcn handler);
void mlfSetPrintHandler(mlfPrintHandlerFcn handler);
// The handlers registered now (null: none), so that a caller can put back what it found.
mlfErrorHandlerFcn mlfGetErrorHandler(void);
mlfPrintHandlerFcn mlfGetPrintHandler(void);
typedef void* (*mlfCallocFcn)(std::size_t n, std::size_t size);
typedef void (*mlfFreeFcn)(void* p);
typedef void* (*mlfReallocFcn)(void* p, std::size_t n);
typedef void* (*mlfMallocFcn)(std::size_t n);
// The allocation of the run time's buffers; four nulls give back its own.
void mlfSetLibraryAllocFcns(mlfCallocFcn c, mlfFreeFcn f, mlfReallocFcn r, mlfMallocFcn m);
// A run-time error: the text goes to the error handler and then reaches the caller as Mx::ERunTime.
[[noreturn]] void mlfError(const char* text);
// Printed text goes to the print handler, else to standard output.
void mlfPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- diagnostics of the run time itself
long mclLiveArrayCount(void);
int mclContextDepth(void);

} // extern "C"

#include <stdexcept>

namespace Mx {
// A run-time error outside a library's own trap.
class ERunTime : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
} // namespace Mx

// ---- native routines called by name (mxMex.cpp): libraries whose one working entry is mexFunction
extern "C" {
typedef void (*mexFunctionFcn)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
// Printed text of a native routine: the run time's print handler.
void mexPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Ends the native routine: the text reaches the routine's caller as a run-time error.
[[noreturn]] void mexErrMsgTxt(const char* text);
// The folder that lib<Name>.so is loaded from (null or empty: the program's own folder).
void mclSetNativeFolder(const char* folder);
// Calls mexFunction of lib<name>.so with the caller's own input arrays (a routine may write them in place).
// The outputs are the caller's (temporaries of the innermost context, when one is open). A name that is not a
// plain identifier, a library that cannot be loaded, one without mexFunction and an output the routine left
// unassigned are run-time errors.
void mclCallNative(const char* name, int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
// Workspaces "base", "caller" and "global": named arrays kept by the run time for the life of the process.
// mexGetVariable gives a copy (the caller's), null when the variable is missing; mexGetVariablePtr the kept
// array itself. mexPutVariable keeps a copy; 1 for an unknown workspace or an empty name, else 0.
mxArray* mexGetVariable(const char* workspace, const char* name);
const mxArray* mexGetVariablePtr(const char* workspace, const char* name);
int mexPutVariable(const char* workspace, const char* name, const mxArray* value);
// Forgets every variable of every workspace.
void mclClearWorkspaces(void);
} // extern "C"
