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

// ==== Library frame, try contexts, warnings, built-ins and MAT files: what the algorithm libraries call.
extern "C" {

// ---- routine tables and library start/stop
// The feval form of a routine: nlhs outputs wanted into plhs, nrhs inputs given in prhs.
typedef void (*mlxFunctionPtr)(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
typedef struct mlfFunctionTableEntry {
    const char* name;
    mlxFunctionPtr function;
    int nin;
    int nout;
    const struct mlfFunctionTableEntry* local; // a routine's local function table (null: none)
} mlfFunctionTableEntry;
typedef void (*mclStartStopFcn)(void);
typedef struct {
    mclStartStopFcn start;
    mclStartStopFcn stop;
} mclInitTermFunction;
// Registers a library's routine table and runs its start functions in order. A library started again only
// counts the start; its stop functions run (in reverse order) when the last start is stopped.
void mclLibInit(const char* library, const mlfFunctionTableEntry* table, int nroutines,
                const mclInitTermFunction* startStop, int npairs);
void mclLibTerm(const char* library);
bool mclLibIsStarted(const char* library);
// Raises a run-time error when the library is not between start and stop (its constants do not exist).
void mclCheckLibStarted(const char* library);
// The feval entry of a registered routine by name (null when no started library has it).
const mlfFunctionTableEntry* mclFindRoutine(const char* routine);
// Calls a registered routine through its feval entry.
void mclFeval(const char* routine, int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
// The built-in part that libraries using the run time's file-based built-ins start and stop; counted.
void libmmfileInitialize(void);
void libmmfileTerminate(void);
int libmmfileStartCount(void);
// The argument-count checks of an feval entry: raises the run time's messages naming the routine, its line and
// the declared count.
void mclCheckArgCounts(const char* routine, int line, int nlhs, int declaredOut, int nrhs, int declaredIn);
// An output never assigned: the warning names the output and the routine, and the output becomes [].
void mclValidateOutputWarning(mxArray** output, const char* outputName, const char* routine);

// ---- warnings, try contexts, last error
// A warning: the text goes to the error handler with flag 0 (standard error without one).
void mlfWarning(const char* text);
// Opens a try context: a run-time error raised inside it is the library's own (not reported to the error
// handler). The token closes it again.
int mclEnterTryContext(void);
// Leaves the try context normally.
void mclLeaveTryContext(int token);
// After a run-time error inside the try context: closes every call context opened since it (their unbound
// temporaries are destroyed) and the try context itself.
void mclCatchTryContext(int token);
int mclInTryContext(void);
// The text of the last run-time error of this thread.
const char* mlfLasterr(void);

// ---- built-ins. Every result is a new temporary; dimension arguments are 1-by-1 doubles, null for the
// default (the first dimension whose size is not 1). Element-wise operands have equal sizes or one is a scalar.
mxArray* mlfSize(mxArray* a, mxArray* dim);
mxArray* mlfIsempty(mxArray* a);
mxArray* mlfIsequal(mxArray* a, mxArray* b);
bool mlfTobool(mxArray* a); // true when not empty and every element is nonzero
// a(i1, i2, ...): each index a double array of 1-based indices, or null for ':'. Fewer indices than
// dimensions fold the trailing dimensions into the last index.
mxArray* mlfIndexRef(mxArray* a, int nidx, mxArray* const* idx);
// var(i1, i2, ...) = src (src a scalar or of the indexed shape's element count); grows var as needed.
void mlfIndexAssign(mxArray** var, int nidx, mxArray* const* idx, mxArray* src);
mxArray* mlfColon(mxArray* from, mxArray* step, mxArray* to); // step null: 1
mxArray* mlfReshape(mxArray* a, int ndims, const mwSize* dims);
mxArray* mlfTranspose(mxArray* a);
mxArray* mlfHorzcat(mxArray* a, mxArray* b);
mxArray* mlfSum(mxArray* a, mxArray* dim);
mxArray* mlfFind(mxArray* a);
mxArray* mlfPlus(mxArray* a, mxArray* b);
mxArray* mlfMinus(mxArray* a, mxArray* b);
mxArray* mlfTimes(mxArray* a, mxArray* b);
mxArray* mlfRdivide(mxArray* a, mxArray* b);
mxArray* mlfPower(mxArray* a, mxArray* b);
mxArray* mlfMtimes(mxArray* a, mxArray* b); // matrix product (or a scalar factor)
mxArray* mlfGt(mxArray* a, mxArray* b);     // logical results
mxArray* mlfLt(mxArray* a, mxArray* b);
mxArray* mlfNe(mxArray* a, mxArray* b);
mxArray* mlfAbs(mxArray* a);
mxArray* mlfSqrt(mxArray* a);
mxArray* mlfCeil(mxArray* a);
mxArray* mlfFloor(mxArray* a);
mxArray* mlfDiff(mxArray* a);
mxArray* mlfMin(mxArray** index, mxArray* a, mxArray* dim); // index: 1-based positions (null: not wanted)
mxArray* mlfMax(mxArray** index, mxArray* a, mxArray* dim);
mxArray* mlfMean(mxArray* a, mxArray* dim);
mxArray* mlfMedian(mxArray* a); // along the first dimension whose size is not 1
mxArray* mlfEps(void);
mxArray* mlfStrcmp(mxArray* a, mxArray* b); // the whole character arrays, size and characters
mxArray* mlfDeblank(mxArray* a);            // a character row without its trailing blanks and nulls
mxArray* mlfCellAppend(mxArray* cell, mxArray* value); // {cell{:}, value} as a row
mxArray* mlfNorm(mxArray* a);                          // 2-norm (largest singular value of a matrix)
mxArray* mlfPinv(mxArray* a, mxArray* tol);            // tol null: max(size) * norm * eps
mxArray* mlfInv(mxArray* a);
mxArray* mlfInterp1(mxArray* x, mxArray* y, mxArray* xi); // linear; NaN outside the nodes

// ---- MAT files (Level 5) and printed values
// Saves the named values (a null value is saved as []); mode "w" creates the file, "a" adds to it (creating
// it when missing). A file that cannot be written is a run-time error.
void mlfSave(const char* file, const char* mode, int n, const char* const* names, mxArray* const* values);
// One variable of a MAT file written by mlfSave (null when the file or the name is missing).
mxArray* mlfLoadVariable(const char* file, const char* name);
// The folder of the libraries' exception dumps: set by the program from its settings; by default
// $XDG_DATA_HOME/Thermion7 (~/.local/share/Thermion7). The returned text lives until the next set.
void mclSetDumpFolder(const char* folder);
const char* mclGetDumpFolder(void);
// A value shown under its name through the print handler ("name = value").
void mlfPrintNamed(const char* name, mxArray* a);

} // extern "C"

// ==== Structures, variable reads, the warning state, data built-ins and the smoothing spline: what the melt
// analysis library calls.
extern "C" {

// ---- structures: fields per element, in the order they were added; an unset field reads as null
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** fieldnames);
int mxGetNumberOfFields(const mxArray* s);
const char* mxGetFieldNameByNumber(const mxArray* s, int n); // null when there is no such field
int mxGetFieldNumber(const mxArray* s, const char* name);    // -1 when there is no such field
int mxAddField(mxArray* s, const char* name);                // the field's number (an existing field keeps its own)
mxArray* mxGetField(const mxArray* s, mwIndex i, const char* name); // the structure's own array (null: absent, unset)
// Hands v to element i's field, adding the field when the structure lacks it (a value bound elsewhere is copied).
void mxSetField(mxArray* s, mwIndex i, const char* name, mxArray* v);
// s.name of a one-element structure as a new temporary; a missing field is the run-time error
// "Reference to non-existent field '<name>'.".
mxArray* mlfGetField(mxArray* s, const char* name);
// var.name = v: a variable holding nothing (null or []) becomes a 1-by-1 structure; a new field is added.
void mlfSetField(mxArray** var, const char* name, mxArray* v);

// ---- warning state: "off" silences every warning of the run time until "on"
void mlfWarningState(const char* state);
int mclWarningsOn(void);

// ---- reads of variables: an input the caller did not give is the run-time error "Undefined function or variable
// '<name>' (an input argument)."; a local variable never assigned is warned about and read as [].
mxArray* mclReadInput(mxArray* v, const char* name);
mxArray* mclReadLocal(mxArray* v, const char* name);

// ---- data built-ins
// Ascending along the first dimension whose size is not 1, stable, NaN last; permutation: 1-based positions.
mxArray* mlfSort(mxArray** permutation, mxArray* a);
// Distinct values, ascending (a row for a row, else a column); lastIndex: where each value occurs last.
mxArray* mlfUnique(mxArray** lastIndex, mxArray* a);
// Counts of values v with e(k) <= v < e(k+1); the last count holds the values equal to the last edge.
mxArray* mlfHistc(mxArray* values, mxArray* edges);
mxArray* mlfRound(mxArray* a); // halves away from zero
mxArray* mlfSign(mxArray* a);
// method "linear" (mlfInterp1) or "cubic"/"pchip": the shape-preserving piecewise cubic Hermite interpolant of
// vector values; NaN outside the nodes.
mxArray* mlfInterp1Method(mxArray* x, mxArray* y, mxArray* xi, const char* method);

// ---- cubic smoothing spline: minimises p * sum w (y - f(x))^2 + (1 - p) * integral f''^2 over vector data
// (distinct sites in any order, no NaN, p in [0, 1], w null or empty for ones). With points xi its values there,
// else its piecewise form (a structure: form "pp", breaks, coefs, pieces, order, dim) that mclPpval evaluates.
mxArray* mclSmoothingSpline(mxArray* x, mxArray* y, mxArray* p, mxArray* xi, mxArray* w);
mxArray* mclPpval(mxArray* pp, mxArray* x);

} // extern "C"

// ==== Output lists: the variables that a routine with a variable number of outputs fills (mxVarargout.cpp).
extern "C" {

typedef struct mlfVarargoutList mlfVarargoutList;
// A list of the caller's output variables from a null-terminated list of pointers to them (none: an empty
// list). The entry it is handed to fills the variables and frees the list, also when the call fails.
mlfVarargoutList* mlfVarargout(mxArray** first, ...);
// The number of variables in the list (0 for a null list).
int mclVarargoutCount(const mlfVarargoutList* list);
// Hands values[k] to variable k of the list for every k below n (a value without a variable is destroyed, a
// null value leaves its variable as it was) and frees the list.
void mclVarargoutHandOut(mlfVarargoutList* list, int n, mxArray** values);
// Frees a list without touching its variables (a list that no entry took).
void mclVarargoutFree(mlfVarargoutList* list);

} // extern "C"

// ==== Correlation coefficients (mxBuiltinsCorrcoef.cpp): what the nucleic-acid quantification calls.
extern "C" {

// corrcoef(x, y) of two arrays of equal element count, taken as columns: the 2 x 2 correlation matrix.
mxArray* mlfCorrcoef(mxArray* x, mxArray* y);

} // extern "C"

// ==== Polynomials, Savitzky-Golay filters, the simplex search, power-of-two Fourier transforms and small
// numerics: what the crossing-point routines call (mxBuiltinsPoly.cpp, mxBuiltinsSgolay.cpp,
// mxBuiltinsFminsearch.cpp, mxBuiltinsFFT.cpp, mxBuiltinsStats.cpp, mxLocalRoutines.cpp).
extern "C" {

// ---- polynomials: coefficients from the highest power down
// Least-squares polynomial of degree n through the points (x, y) (vectors of equal length; Householder QR of
// the Vandermonde matrix), as a row. S (null: not wanted) is a structure with R (the triangular factor), df
// (points minus coefficients) and normr (the norm of the residuals). Fewer distinct points than coefficients
// are a run-time error.
mxArray* mlfPolyfit(mxArray** S, mxArray* x, mxArray* y, mxArray* n);
// The polynomial p at every element of x (Horner's scheme), in the shape of x.
mxArray* mlfPolyval(mxArray* p, mxArray* x);
// The same on plain values: p receives degree + 1 coefficients; normr (null: not wanted) the residual norm.
void mclPolyfit(const double* x, const double* y, mwSize n, int degree, double* p, double* normr);
double mclPolyval(const double* p, int degree, double x);

// ---- Savitzky-Golay filters of polynomial order k over an odd frame of f points (k < f)
// B (f x f): row i gives the value at frame position i of the polynomial fitted to the frame; G (f x (k + 1),
// null: not wanted) = X (X'X)^-1 with X(i, j) = t_i^(j - 1), t = -(f - 1)/2 .. (f - 1)/2 in natural order:
// column 1 smooths, column 2 gives the first derivative and column 3 half the second, per sample step.
mxArray* mlfSgolay(mxArray** G, mxArray* k, mxArray* f);
// x smoothed along its columns (a vector along its length): the centre row of B over every full frame; the first
// and last (f - 1)/2 values from the polynomial fitted to the first and last frame. Data shorter than the frame
// are a run-time error.
mxArray* mlfSgolayfilt(mxArray* x, mxArray* k, mxArray* f);
void mclSgolay(int k, int f, double* B, double* G); // B f*f and G f*(k+1) by columns; either may be null
void mclSgolayfilt(const double* x, mwSize n, int k, int f, double* y);

// ---- the Nelder-Mead simplex search of GNU Octave's fminsearch (regular start simplex, reflection 1,
// expansion 2, contraction and shrink 1/2): it ends when the simplex's relative size is at most TolX and its
// values differ by at most TolFun (exit flag 1), or after MaxIter passes or MaxFunEvals evaluations (flag 0).
typedef double (*mclObjectiveFcn)(const double* x, void* data);
typedef struct {
    double MaxIter, MaxFunEvals, TolX, TolFun; // NaN: the default (200 n, 200 n, 1e-4, 1e-4)
} mclFminsearchOptions;
// x holds the start on entry and the best vertex on return; fval, iterations and funcCount may be null.
int mclFminsearch(mclObjectiveFcn f, void* data, mwSize n, double* x, const mclFminsearchOptions* options,
                  double* fval, int* iterations, int* funcCount);
// The same over a routine called by name (mclFeval, one input shaped as x0, one output); options a structure
// with any of MaxIter, MaxFunEvals, TolX, TolFun, Display, or null or [] for the defaults.
mxArray* mlfFminsearch(mxArray** fval, mxArray** exitflag, const char* fun, mxArray* x0, mxArray* options);

// ---- complex arrays (only these functions read or write the imaginary parts) and Fourier transforms
mxArray* mclCreateComplexMatrix(mwSize m, mwSize n);
bool mxIsComplex(const mxArray* a);
double* mxGetPi(const mxArray* a); // null for a real array
mxArray* mlfReal(mxArray* a);
mxArray* mlfImag(mxArray* a);
// The discrete Fourier transform of a vector (or of every column of a matrix) whose length is a power of two;
// ifft is its inverse (scaled by 1/N). Both give complex arrays; other lengths are a run-time error.
mxArray* mlfFft(mxArray* x);
mxArray* mlfIfft(mxArray* x);
void mclFftPow2(double* re, double* im, mwSize n, int inverse); // in place; n a power of two
// The exponent of the next power of two: the smallest e with 2^e >= |x| (0 for 0).
mxArray* mlfNextpow2(mxArray* a);

// ---- rounding toward zero and the standard deviation (normalised by N - 1; a single value gives 0) along the
// first dimension whose size is not 1
mxArray* mlfFix(mxArray* a);
mxArray* mlfStd(mxArray* a);

// ---- local routines: a routine's table of local routines ends with an entry without a name
const mlfFunctionTableEntry* mclFindLocalRoutine(const char* routine, const char* local);

} // extern "C"

// ==== Elementary functions, left division, sets and pages: what the Tm-calling routines call
// (mxBuiltinsElementary.cpp, mxBuiltinsLinalg.cpp, mxBuiltinsSets.cpp, mxBuiltinsPages.cpp).
extern "C" {

mxArray* mlfTanh(mxArray* a);
mxArray* mlfExp(mxArray* a);
// A negative element is a run-time error (its logarithm is complex); log(0) is -Inf.
mxArray* mlfLog(mxArray* a);
// a \ b: a square a by LU with row exchanges (a singular or badly conditioned one is warned about), other shapes by
// least squares; a scalar a divides every element.
mxArray* mlfMldivide(mxArray* a, mxArray* b);
// The reciprocal condition number of a square matrix in the 1-norm (estimate); 0 for a singular matrix or one
// holding a NaN or an infinity, Inf for [].
mxArray* mlfRcond(mxArray* a);
// Sorted distinct values of both operands: a row when both are rows (an empty operand counts as a row), else a
// column (every NaN kept, last).
mxArray* mlfUnion(mxArray* a, mxArray* b);
// Sorted distinct values of a that b lacks, in a's orientation (a row or empty a gives a row, else a column).
mxArray* mlfSetdiff(mxArray* a, mxArray* b);
// Logical array of a's shape: which elements of a are in s; loc (null: not wanted) the highest position of the
// match in s, 0 for none.
mxArray* mlfIsmember(mxArray** loc, mxArray* a, mxArray* s);
// Page k (1-based) of an array of up to three dimensions, as a matrix; assignment of a matrix to page k (pages
// up to k are made with zeros).
mxArray* mlfPage(mxArray* a, double k);
void mlfSetPage(mxArray** var, double k, mxArray* src);

// What the amplification and melt-curve detectors add (mxBuiltinsSets.cpp, mxBuiltinsElementary.cpp).
// Sorted values of a that b also holds (NaN matches nothing): a row when both are rows (an empty input counts as
// a row), else a column.
mxArray* mlfIntersect(mxArray* a, mxArray* b);
// Element-wise arctangent (radians) and decimal logarithm (a negative value is a run-time error: no complex
// results here).
mxArray* mlfAtan(mxArray* a);
mxArray* mlfLog10(mxArray* a);
// Largest less smallest value along the first dimension whose size is not 1 (NaN ignored).
mxArray* mlfRange(mxArray* a);

// ==== Sorting along a dimension (mxBuiltinsShape.cpp): what the endpoint genotyping calls (with tan and repmat of
// the run-time contract below).
// sort(a, dim) of a matrix, dim 1 (each column) or 2 (each row): ascending, stable, NaN last; permutation (null:
// not wanted) the 1-based positions along the sorted dimension.
mxArray* mlfSortDim(mxArray** permutation, mxArray* a, mxArray* dim);

} // extern "C"

// ==== Clustering, spline interpolation, identity and running sums: what the curve clustering and the standards
// analysis call (mxBuiltinsCluster.cpp, mxBuiltinsSplineInterp.cpp).
extern "C" {

// The single-linkage tree of m points from their condensed distances y (pairs (1,2), (1,3), ..., (m-1,m)): an
// (m - 1) x 3 matrix of merges in ascending distance (a NaN distance last), each row the two clusters joined (the
// points 1..m, the cluster made by row r numbered m + r; the smaller number first) and their distance.
mxArray* mlfSingleLinkage(mxArray* y);
void mclSingleLinkage(const double* y, mwSize m, double* z); // z: (m - 1) x 3 by columns
// The cut of such a tree into at most maxclust clusters (the first m - maxclust merges): a column of cluster
// numbers 1..n, numbered in the order of their first point.
mxArray* mlfClusterMaxclust(mxArray* z, mxArray* maxclust);
void mclClusterCut(const double* z, mwSize m, mwSize maxclust, double* clusters);
// eye(m, n) (n null: eye(m), or eye([m n]) for a two-element m).
mxArray* mlfEye(mxArray* m, mxArray* n);
// Running sums along the first dimension whose size is not 1.
mxArray* mlfCumsum(mxArray* a);
// interp1(x, y, xi, "spline"): the not-a-knot cubic spline through the nodes (any order, distinct, finite; y a
// vector or one column per series), extrapolated by its end pieces; two nodes give the line, three the parabola.
mxArray* mlfInterp1Spline(mxArray* x, mxArray* y, mxArray* xi);
void mclSplineSlopes(const double* x, const double* y, mwSize n, double* s); // x ascending: the nodes' slopes

} // extern "C"

// ==== The random generator and the rest of the array run-time contract (mxBuiltinsRandom.cpp,
// mxBuiltinsContract.cpp).
extern "C" {

// rand(m, n): uniform values in (0, 1) from the run time's own generator (m null: one value; n null: m x m).
mxArray* mlfRand(mxArray* m, mxArray* n);
// Back to the fixed seed: every library start calls it, so that draws repeat.
void mclRandReseed(void);
// Native libraries run by name are looked for in the calling library's folder before the configured one (on by
// default); off, only the configured folder is searched (a test of a folder that lacks the library).
void mclNativeCallerFolderFirst(int on);

// ---- shape: tiling (m x n copies; n null: m), singleton dimensions removed, joining along dimension 1, 2 or 3
// (an empty operand is ignored)
mxArray* mlfRepmat(mxArray* a, mxArray* m, mxArray* n);
mxArray* mlfSqueeze(mxArray* a);
mxArray* mlfCat(mxArray* dim, mxArray* a, mxArray* b);
mxArray* mlfVertcat(mxArray* a, mxArray* b);
// ---- element-wise: remainder with the dividend's sign (rem(x, 0) is NaN), tangent, NaN test, negation, logical
// not; comparisons and logical and/or give logical arrays
mxArray* mlfRem(mxArray* a, mxArray* b);
mxArray* mlfTan(mxArray* a);
mxArray* mlfIsnan(mxArray* a);
mxArray* mlfUminus(mxArray* a);
mxArray* mlfNot(mxArray* a);
mxArray* mlfEq(mxArray* a, mxArray* b);
mxArray* mlfGe(mxArray* a, mxArray* b);
mxArray* mlfLe(mxArray* a, mxArray* b);
mxArray* mlfAnd(mxArray* a, mxArray* b);
mxArray* mlfOr(mxArray* a, mxArray* b);
// ---- reductions along the first dimension whose size is not 1: any nonzero (any([]) 0), all nonzero (all([]) 1)
mxArray* mlfAny(mxArray* a);
mxArray* mlfAll(mxArray* a);
// ---- tests: numeric (a character or logical array is not), length (largest dimension, 0 when empty)
mxArray* mlfIsnumeric(mxArray* a);
mxArray* mlfLength(mxArray* a);
// ---- matrix right division and whole powers of a square matrix
mxArray* mlfMrdivide(mxArray* a, mxArray* b);
mxArray* mlfMpower(mxArray* a, mxArray* p);
// ---- text: rows of a character matrix or cell list matching str (mode "exact": equal but for trailing blanks
// and nulls; else starting with str) as a column of indices; positions of the shorter text in the longer; a
// case-insensitive comparison; the run time's version text; formatted text (%s %d %i %g %f %e %%, \r \n \t)
mxArray* mlfStrmatch(mxArray* str, mxArray* list, const char* mode);
mxArray* mlfFindstr(mxArray* a, mxArray* b);
mxArray* mlfStrcmpi(mxArray* a, mxArray* b);
mxArray* mlfVersion(void);
mxArray* mlfSprintf(mxArray* format, int n, mxArray* const* args);
// ---- options of the simplex search: optimset('Name', value, ...) as a structure (names of fminsearch's options)
mxArray* mlfOptimset(int n, const char* const* names, mxArray* const* values);
// ---- var(idx) = []: deletion by linear index
void mlfIndexDelete(mxArray** var, mxArray* idx);
// ---- norm(a, p), p 1, 2 or Inf (null: 2)
mxArray* mlfNormP(mxArray* a, mxArray* p);
// ---- max(a, b) and min(a, b) element by element; a NaN operand gives the other value
mxArray* mlfMaxPair(mxArray* a, mxArray* b);
mxArray* mlfMinPair(mxArray* a, mxArray* b);

} // extern "C"

// ==== median along a given dimension (mxBuiltinsMedian.cpp).
extern "C" {
// median(a, dim): NaN for a line holding a NaN or no value; [] for a 0-by-0 array.
mxArray* mlfMedianDim(mxArray* a, mxArray* dim);
} // extern "C"

// ==== The quasi-Newton minimiser of the melt-fitting library (mxBuiltinsFminunc.cpp).
extern "C" {

// BFGS update of an inverse Hessian (the identity at the start, scaled after the first step), forward-difference
// gradient, backtracking line search by quadratic then cubic interpolation. It evaluates the objective once at
// the start vector; it ends with exit flag 1 when a step and the change of the objective both fall below their
// tolerances (or the gradient vanishes, or no shorter step lowers the objective), 0 at MaxIter iterations or
// MaxFunEvals evaluations, and -1 when the objective is NaN or infinite at the start or along every gradient
// direction. Options NaN: the defaults (MaxIter 400, MaxFunEvals 100 n, TolX 1e-6, TolFun 1e-6).
typedef struct {
    double MaxIter, MaxFunEvals, TolX, TolFun;
} mclFminOrvaneOptions;
// x holds the start on entry and the best point on return; fval, iterations and funcCount may be null.
int mclFminOrvane(mclObjectiveFcn f, void* data, mwSize n, double* x, const mclFminOrvaneOptions* options,
                  double* fval, int* iterations, int* funcCount);
// The same over a routine found by name once per minimisation (two inputs: the trial point shaped as x0 and an
// empty array; one real scalar output). output (null: not wanted) is a structure with iterations, funcCount and
// algorithm.
mxArray* mclFminOrvaneByName(mxArray** fval, mxArray** exitflag, mxArray** output, const char* fun, mxArray* x0);

} // extern "C"

// ==== find with a count (mxBuiltinsFind.cpp).
extern "C" {
// find(a, n): the first n nonzero positions; n a non-negative integer (run-time error otherwise).
mxArray* mlfFindCount(mxArray* a, mxArray* n);
} // extern "C"

// ==== borrowed inputs of a library entry (mxLibFrame.cpp).
extern "C" {
// While an entry's body runs, its inputs count as bound: a body that takes one into a variable, an output or a
// cell gets its own copy (copy on write), so the caller's array is never taken over or changed. Returns the
// array's previous state for mclReturnInput; a null array is left alone.
int mclBorrowInput(mxArray* a);
void mclReturnInput(mxArray* a, int previous);
} // extern "C"

// ==== the calling library (mxCallingLibrary.cpp): a library's entry names itself while its routine runs, and a
// call by name (mclFindRoutine, mclFeval) looks in that library's table first, then in every started library.
extern "C" {
void mclEnterLibraryCall(const char* library);
void mclLeaveLibraryCall(void);
// The innermost library whose entry is running (null: none).
const char* mclCallingLibrary(void);
} // extern "C"

// ==== worker threads (mxWorkers.cpp) for independent pieces of a library's work.
extern "C" {
// The processors the process may run on (its affinity).
std::size_t mclUsableCores(void);
// task(data, i) for every i below n, on the calling thread and at most mclUsableCores() - 1 of the process's
// worker threads (kept from call to call); the pieces are begun in ascending order of i, and the call returns when
// every piece has ended. A piece must not raise: it catches what it raises itself. One usable core: in order on the
// calling thread. A thread the system will not give leaves its pieces to the others (the calling thread among them).
// The one pool of the process: a plate's wells, groups and blocks, whichever library shares them, run on it.
void mclRunTasks(std::size_t n, void (*task)(void*, std::size_t), void* data);
} // extern "C"

// ==== arrays made from values (mx.cpp): the values copied in as the array is made, without clearing it first.
extern "C" {
// A double array of the sizes given (as mxCreateNumericArray takes them) holding values[0 .. count) in column
// order; values may be null (zeros).
mxArray* mclCreateDoubleArrayFrom(mwSize ndim, const mwSize* dims, const double* values);
// The same for an m-by-n matrix.
mxArray* mclCreateDoubleMatrixFrom(mwSize m, mwSize n, const double* values);
} // extern "C"

// ==== the smoothing spline on plain values (mxSpline.cpp): the spline of mclSmoothingSpline fitted to n sites x
// with values y and weights w (null: all 1), written at the count points xi into values; the same figures as
// mclSmoothingSpline gives, without arrays around them.
extern "C" {
void mclSmoothingSplineValues(mwSize n, const double* x, const double* y, const double* w, double p, mwSize count,
                              const double* xi, double* values);
} // extern "C"

// ==== structure fields by number (mxStruct.cpp)
extern "C" {
// Hands v to field number f of element i, as mxSetField does for that field's name (a value bound elsewhere is
// copied); a number the structure lacks is a run-time error.
void mxSetFieldByNumber(mxArray* s, mwIndex i, int f, mxArray* v);
} // extern "C"

// ==== the slope of shape-preserving cubic interpolation (mxBuiltinsData.cpp)
extern "C" {
// The derivative interp1's cubic interpolation takes at node k of the n ascending nodes x with values y.
double mclHermiteSlope(const double* x, const double* y, mwSize n, mwSize k);
} // extern "C"
