#pragma once
// Calls of the native routines by name through the array run time, with the printed text collected.

#include "platform/mx/mx.h"

#include <string>
#include <vector>

namespace NativeTests {

// Collects what the routines print while it lives.
class TPrintCapture {
public:
    TPrintCapture();
    ~TPrintCapture();
    TPrintCapture(const TPrintCapture&) = delete;
    TPrintCapture& operator=(const TPrintCapture&) = delete;
    std::string Text() const;
};

// An array of doubles of the given shape (column order).
mxArray* Matrix(std::size_t rows, std::size_t cols, const std::vector<double>& values);
std::vector<double> Values(const mxArray* a);

// Calls the routine; the outputs (nlhs of them) are destroyed by the caller. Inputs stay the caller's.
std::vector<mxArray*> Call(const char* name, int nlhs, const std::vector<mxArray*>& inputs);
void DestroyAll(std::vector<mxArray*>& arrays);

} // namespace NativeTests
