#pragma once
// The shared frame of the native routines that take commands and report argument errors in fixed words: every
// call runs the same sequence (check inputs, check outputs, read, allocate, compute, write, release), and an
// argument error prints its text and the usage instead of raising an error.

#include "platform/mx/mx.h"

#include <string>

enum e_error {
    e_NoError = 0,
    e_NoCommand = 1,
    e_UnknownCommand,
    e_TooManyOutputs,
    e_TooFewOutputs,
    e_TooManyInputs,
    e_TooFewInputs,
    e_WrongRows,
    e_WrongCols,
    e_SameRows,
    e_SameCols,
    e_NotScalar,
    e_NotString,
    e_UnknownString,
    e_StructFormat,
    e_NotStruct,
    e_CellFormat,
    e_IllegalValue
};

class CMatlabInterface {
public:
    CMatlabInterface() = default;
    CMatlabInterface(const CMatlabInterface&) = delete;
    CMatlabInterface& operator=(const CMatlabInterface&) = delete;
    virtual ~CMatlabInterface();

    virtual int IsKnownCommand() = 0;
    virtual void PrintUsage(int) = 0;
    virtual e_error CheckInputs(int nrhs, const mxArray* prhs[]) = 0;
    virtual e_error CheckOutputs(int nlhs, mxArray* plhs[]) = 0;
    virtual void ReadInputs(int nrhs, const mxArray* prhs[]) = 0;
    virtual void Compute() = 0;
    virtual void WriteOutputs(int nlhs, mxArray* plhs[]) = 0;
    virtual void Allocate() = 0;
    virtual void Release() = 0;

    void Call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
    void DumpError(e_error code);
    bool IsCommand(const char* name) const;
    static bool IsScalar(const mxArray* a);
    int Dbg1() const { return FDbg1; }
    int Dbg2() const { return FDbg2; }
    void SetDbg1(int v) { FDbg1 = v; }
    void SetDbg2(int v) { FDbg2 = v; }

protected:
    // Reads the command from an input (a text array); false when it is not text.
    bool ReadCommand(const mxArray* a);
    const char* Command() const { return FCommand; }
    // Sets both error parameters and gives the code back.
    e_error Fail(e_error code, int dbg1, int dbg2 = 0) {
        FDbg1 = dbg1;
        FDbg2 = dbg2;
        return code;
    }

private:
    int FDbg1 = 0;
    int FDbg2 = 0;
    char* FCommand = nullptr;
};

class CMatlabUtil {
public:
    CMatlabUtil() {}
    CMatlabUtil(const CMatlabUtil&) {}
    CMatlabUtil& operator=(const CMatlabUtil&) { return *this; }

    static void ExportArray(const double* values, int count, const char* name, const char* workspace = nullptr);
    static void ExportMatrix(const double* values, int rows, int cols, const char* name,
                             const char* workspace = nullptr);
    static mxArray* CreateDoubleScalar(double value);
    static mxArray* ImportGlobal(const char* name);
    static double GetEps();
};

// The text of an argument error, with the two parameters in place.
std::string MatlabErrorText(e_error code, int dbg1, int dbg2);
