/*
 * Drives a native routine through its virtual steps and turns a failed argument check into printed
 * text. A subclass reports a failure through Fail, which stores two numbers beside the code; Call
 * stops on that code and DumpError puts the numbers into the message. The CMatlabUtil functions
 * stand apart and move values between native memory and workspace variables.
 */
#include "algorithms/native/MatlabInterface.h"

#include <cstdio>
#include <cstring>
#include <string>

CMatlabInterface::~CMatlabInterface() {
    if (FCommand) mxFree(FCommand);
}

// Outputs are checked only once the inputs pass. A failed check returns before Allocate, so it
// needs no Release.
void CMatlabInterface::Call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    e_error code = CheckInputs(nrhs, prhs);
    if (code == e_NoError) code = CheckOutputs(nlhs, plhs);
    if (code != e_NoError) {
        DumpError(code);
        return;
    }
    ReadInputs(nrhs, prhs);
    Allocate();
    // Once Allocate has returned, Release runs on success and on an exception alike, and the
    // exception still reaches the caller.
    try {
        Compute();
        WriteOutputs(nlhs, plhs);
    } catch (...) {
        Release();
        throw;
    }
    Release();
}

// Both numbers are passed to each format, and those it does not use are ignored. Code e_WrongCols
// with 0 and 10 names argument 0, expected 10.
std::string MatlabErrorText(e_error code, int dbg1, int dbg2) {
    const char* format = "Unknown Error";
    switch (code) {
    case e_NoCommand: format = "First argument must be a command specification"; break;
    case e_UnknownCommand: format = "Unknown Command"; break;
    case e_TooManyOutputs: format = "Too many output arguments"; break;
    case e_TooFewOutputs: format = "Too few output arguments"; break;
    case e_TooManyInputs: format = "Too many input arguments"; break;
    case e_TooFewInputs: format = "Too few input arguments"; break;
    case e_WrongRows: format = "Input arg  %d, wrong number of rows. Expected %d"; break;
    case e_WrongCols: format = "Input arg  %d, wrong number of cols.Expected %d"; break;
    case e_SameRows: format = "Input args %d and %d expected to have same number of rows"; break;
    case e_SameCols: format = "Input args %d and %d expected to have same number of cols"; break;
    case e_NotScalar: format = "Input arg %d expected to be a scalar"; break;
    case e_NotString: format = "Input arg %d expected to be a string"; break;
    case e_UnknownString: format = "Input arg %d:  string value unknown"; break;
    case e_StructFormat: format = "Input arg %d (Struct) has the wrong field format"; break;
    case e_NotStruct: format = "Input arg %d expected to be a struct"; break;
    case e_CellFormat: format = "Cell %d (Struct) in input arg %d has wrong format"; break;
    case e_IllegalValue: format = "Input arg %d (Numeric) has unexpected or illegal value"; break;
    default: break;
    }
    char buf[160];
    std::snprintf(buf, sizeof buf, format, dbg1, dbg2);
    return buf;
}

void CMatlabInterface::DumpError(e_error code) {
    if (code == e_NoError) return;
    mexPrintf(" %s\n", MatlabErrorText(code, FDbg1, FDbg2).c_str());
    PrintUsage(0);
}

bool CMatlabInterface::IsCommand(const char* name) const {
    return FCommand && name && std::strcmp(FCommand, name) == 0;
}

bool CMatlabInterface::IsScalar(const mxArray* a) { return a && mxGetM(a) == 1 && mxGetN(a) == 1; }

// An input that is not text leaves the earlier command in place. The new string is owned by the
// object until mxFree.
bool CMatlabInterface::ReadCommand(const mxArray* a) {
    if (!a || !mxIsChar(a)) return false;
    if (FCommand) mxFree(FCommand);
    FCommand = mxArrayToString(a);
    return FCommand != nullptr;
}

void CMatlabUtil::ExportArray(const double* values, int count, const char* name, const char* workspace) {
    ExportMatrix(values, count, 1, name, workspace);
}

// Reuses the fetched copy if it is a double matrix of the right size. With null values a reused
// matrix keeps its contents and a new one is zero. mexPutVariable copies, so v must still be
// destroyed here.
void CMatlabUtil::ExportMatrix(const double* values, int rows, int cols, const char* name, const char* workspace) {
    const char* ws = workspace ? workspace : "base";
    if (rows < 0 || cols < 0 || !name) return;
    mxArray* v = mexGetVariable(ws, name);
    if (!v || mxGetM(v) != static_cast<mwSize>(rows) || mxGetN(v) != static_cast<mwSize>(cols) || !mxIsDouble(v)) {
        mxDestroyArray(v);
        v = mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(cols), mxREAL);
    }
    const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    if (n && values) std::memcpy(mxGetPr(v), values, n * sizeof(double));
    mexPutVariable(ws, name, v);
    mxDestroyArray(v);
}

mxArray* CMatlabUtil::CreateDoubleScalar(double value) { return mxCreateDoubleScalar(value); }

mxArray* CMatlabUtil::ImportGlobal(const char* name) { return mexGetVariable("global", name); }

double CMatlabUtil::GetEps() { return mxGetEps(); }
