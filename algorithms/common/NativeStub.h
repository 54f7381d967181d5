#pragma once
// The small module through which a library runs a native routine by name (lib<Name>.so and its mexFunction):
// any number of inputs and outputs, handed unchanged to the run time, which the native routine checks itself.
// Four exports per routine: mlfN<Name>(n, list, in..., NULL) with an explicit output count, mlf<Name>(list,
// in..., NULL), mlfV<Name>(in..., NULL) asking for no output, and the feval form mlx<Name>.

#include "platform/mx/mx.h"

#include <cstdarg>
#include <memory>
#include <vector>

namespace NativeStub {

struct TListFree {
    void operator()(mlfVarargoutList* l) const { mclVarargoutFree(l); }
};

inline std::vector<mxArray*> Inputs(mxArray* first, va_list ap) {
    std::vector<mxArray*> v;
    for (mxArray* a = first; a; a = va_arg(ap, mxArray*))
        v.push_back(a);
    return v;
}

// nargout: the explicit count plus the list's length; values beyond the list's variables are destroyed. The list
// belongs to the call from the start and is freed whatever happens.
inline void Run(const char* library, const char* name, int extra, mlfVarargoutList* list,
                std::vector<mxArray*> in) {
    std::unique_ptr<mlfVarargoutList, TListFree> owned(list);
    mclCheckLibStarted(library);
    const int nargout = extra + mclVarargoutCount(list);
    if (nargout < 0) mlfError("The number of outputs may not be negative.");
    std::vector<mxArray*> out(static_cast<std::size_t>(nargout), nullptr);
    mclCallNative(name, nargout, out.data(), static_cast<int>(in.size()), in.data());
    mclVarargoutHandOut(owned.release(), nargout, out.data());
}

inline void Feval(const char* library, const char* name, int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    mclCheckLibStarted(library);
    mclCallNative(name, nlhs, plhs, nrhs, prhs);
}

} // namespace NativeStub

#define TN_NATIVE_STUB_RUN(library, name, extra, list, first)                                                \
    do {                                                                                                     \
        va_list ap_;                                                                                         \
        va_start(ap_, first);                                                                                \
        std::vector<mxArray*> in_ = NativeStub::Inputs(first, ap_);                                          \
        va_end(ap_);                                                                                         \
        NativeStub::Run(library, name, extra, list, std::move(in_));                                         \
    } while (0)

// The four exports of a native routine run by name from the library `library` (a C string).
#define TN_NATIVE_STUB_EXPORTS(Name, library)                                                                \
    extern "C" __attribute__((visibility("default"))) void mlfN##Name(int nargout, mlfVarargoutList* varargout, \
                                                                     mxArray* first, ...) {                 \
        TN_NATIVE_STUB_RUN(library, #Name, nargout, varargout, first);                                       \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) void mlf##Name(mlfVarargoutList* varargout, mxArray* first, \
                                                                    ...) {                                  \
        TN_NATIVE_STUB_RUN(library, #Name, 0, varargout, first);                                             \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) void mlfV##Name(mxArray* first, ...) {                 \
        TN_NATIVE_STUB_RUN(library, #Name, 0, nullptr, first);                                               \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) void mlx##Name(int nlhs, mxArray* plhs[], int nrhs,    \
                                                                    mxArray* prhs[]) {                      \
        NativeStub::Feval(library, #Name, nlhs, plhs, nrhs, prhs);                                           \
    }
