#pragma once
// The inside of an array, for the run time's own source files only (never included by its users): the class,
// the sizes and the elements of each kind, and the context that holds it as a temporary.

#include "platform/mx/mx.h"

#include <string>
#include <vector>

namespace MxInternal {
struct TContext;
}

struct mxArray_tag {
    mxClassID ClassID = mxDOUBLE_CLASS;
    std::vector<mwSize> Dims{0, 0};
    std::vector<double> Doubles;
    std::vector<mxLogical> Logicals;
    std::string Chars;                       // one byte per element
    std::vector<mxArray*> Cells;             // cells and the fields of structures
    std::vector<std::string> Fields;         // field names of a structure
    MxInternal::TContext* Context = nullptr; // the context whose temporary it is
    bool Bound = false;                      // held by a variable or a cell
    std::vector<double> Imag;                // imaginary parts of a complex double array (empty: real)
};
