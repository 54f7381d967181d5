// Output lists of the routines whose number of outputs varies: the caller names its variables, the routine's
// entry fills as many as it produced values for.

#include "platform/mx/mx.h"

#include <cstdarg>
#include <vector>

struct mlfVarargoutList {
    std::vector<mxArray**> Vars;
};

extern "C" {

mlfVarargoutList* mlfVarargout(mxArray** first, ...) {
    auto* list = new mlfVarargoutList;
    va_list ap;
    va_start(ap, first);
    for (mxArray** v = first; v; v = va_arg(ap, mxArray**))
        list->Vars.push_back(v);
    va_end(ap);
    return list;
}

int mclVarargoutCount(const mlfVarargoutList* list) {
    return list ? static_cast<int>(list->Vars.size()) : 0;
}

void mclVarargoutHandOut(mlfVarargoutList* list, int n, mxArray** values) {
    const int vars = mclVarargoutCount(list);
    for (int k = 0; k < n; ++k) {
        if (!values[k]) continue;
        if (k < vars)
            *list->Vars[static_cast<std::size_t>(k)] = values[k];
        else
            mxDestroyArray(values[k]);
    }
    delete list;
}

void mclVarargoutFree(mlfVarargoutList* list) {
    delete list;
}

} // extern "C"
