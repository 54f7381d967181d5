/*
 * Helpers that let a test build double arrays, run a native routine by its name and read back the
 * results and printed text. Matrix makes the inputs, Call runs the routine, Values copies an
 * output into a vector, and DestroyAll frees the arrays. A TPrintCapture must already exist when
 * Call runs, and its text and saved handler are shared file-level variables, so use one capture at
 * a time.
 */
#include "algorithms/native/tests/NativeCall.h"

#include <cstring>
#include <mutex>

namespace NativeTests {

namespace {
std::string Printed;
mlfPrintHandlerFcn Previous = nullptr;
void Collect(const char* text) { Printed += text; }
} // namespace

TPrintCapture::TPrintCapture() {
    Printed.clear();
    Previous = mlfGetPrintHandler();
    mlfSetPrintHandler(Collect);
}

TPrintCapture::~TPrintCapture() { mlfSetPrintHandler(Previous); }

std::string TPrintCapture::Text() const { return Printed; }

mxArray* Matrix(std::size_t rows, std::size_t cols, const std::vector<double>& values) {
    mxArray* a = mxCreateDoubleMatrix(rows, cols, mxREAL);
    if (!values.empty()) std::memcpy(mxGetPr(a), values.data(), std::min(values.size(), rows * cols) * sizeof(double));
    return a;
}

std::vector<double> Values(const mxArray* a) {
    const double* p = mxGetPr(a);
    return p ? std::vector<double>(p, p + mxGetNumberOfElements(a)) : std::vector<double>{};
}

std::vector<mxArray*> Call(const char* name, int nlhs, const std::vector<mxArray*>& inputs) {
    // With nlhs 0 the vector still gets one null slot, so out.data() points at a real element; the
    // resize below then returns none.
    std::vector<mxArray*> out(static_cast<std::size_t>(nlhs > 0 ? nlhs : 1), nullptr);
    std::vector<mxArray*> in(inputs);
    mclCallNative(name, nlhs, out.data(), static_cast<int>(in.size()), in.data());
    out.resize(static_cast<std::size_t>(nlhs));
    return out;
}

void DestroyAll(std::vector<mxArray*>& arrays) {
    for (mxArray* a : arrays) mxDestroyArray(a);
    arrays.clear();
}

} // namespace NativeTests
