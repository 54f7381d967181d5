#pragma once
// Local routines of an algorithm library's routine: reached by feval through the routine's table of local
// routines, each with its own argument-count texts that name the module, a slash and the local name, and the
// line of its head; the body runs in the frame's array entry (outputs counted, unassigned ones warned about).

#include "algorithms/common/CalibFrame.h"

#include <algorithm>
#include <string>
#include <vector>

namespace CalibFrame {

struct TLocalRoutine {
    const char* Library;
    const char* Module; // the routine whose file holds the local routine
    const char* Name;
    int Line;
    int NIn;
    int NOut;
    TBody Body;
};

inline void LocalEntry(const TLocalRoutine& r, int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    mclCheckLibStarted(r.Library);
    const std::string where = std::string("Run-time Error: File: ") + r.Module + "/" + r.Name +
                              " Line: " + std::to_string(r.Line) + " Column: 1 The function \"" + r.Name +
                              "\"";
    if (r.NOut >= 0 && nlhs > r.NOut)
        mlfError((where + " was called with more than the declared number of outputs (" +
                  std::to_string(r.NOut) + ").")
                     .c_str());
    if (r.NIn >= 0 && nrhs > r.NIn)
        mlfError((where + " was called with more than the declared number of inputs (" +
                  std::to_string(r.NIn) + ").")
                     .c_str());
    static const char* const OutNames[MaxOutputs] = {"out1", "out2", "out3", "out4",  "out5",  "out6",
                                                     "out7", "out8", "out9", "out10", "out11", "out12"};
    const int nin = std::max(nrhs, r.NIn);
    std::vector<mxArray*> in(static_cast<std::size_t>(nin), nullptr);
    for (int i = 0; i < nrhs; ++i)
        in[static_cast<std::size_t>(i)] = prhs[i];
    const TRoutine routine{r.Library, r.Name, r.Line, nin, r.NOut, OutNames, r.Body};
    std::vector<mxArray*> slots(static_cast<std::size_t>(r.NOut), nullptr);
    std::vector<mxArray**> ptrs(static_cast<std::size_t>(std::max(r.NOut, 1)), nullptr);
    for (int k = 1; k < nlhs; ++k)
        ptrs[static_cast<std::size_t>(k - 1)] = &slots[static_cast<std::size_t>(k)];
    mxArray* first = ArrayEntry(routine, ptrs.data(), in.data());
    if (plhs) {
        plhs[0] = first;
        for (int k = 1; k < nlhs; ++k)
            plhs[k] = slots[static_cast<std::size_t>(k)];
    } else {
        mxDestroyArray(first);
    }
}

} // namespace CalibFrame
