#pragma once
// Arrays of the array run time that a test makes and owns: every array kept here is destroyed with the holder,
// so a failed assertion leaks nothing into the next case.

#include "platform/mx/mx.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace TnTest {

class TMxArrays {
public:
    TMxArrays() = default;
    TMxArrays(const TMxArrays&) = delete;
    TMxArrays& operator=(const TMxArrays&) = delete;
    ~TMxArrays() {
        for (mxArray* a : FList)
            mxDestroyArray(a);
    }
    mxArray* Keep(mxArray* a) {
        FList.push_back(a);
        return a;
    }
    // An m x n double matrix of the values in storage order (fewer values leave zeros).
    mxArray* Matrix(std::size_t m, std::size_t n, const std::vector<double>& v) {
        mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
        if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
        return Keep(a);
    }
    mxArray* Column(const std::vector<double>& v) { return Matrix(v.size(), 1, v); }
    mxArray* Row(const std::vector<double>& v) { return Matrix(1, v.size(), v); }
    mxArray* Num(double v) { return Keep(mxCreateDoubleScalar(v)); }
    mxArray* Str(const std::string& s) { return Keep(mxCreateString(s.c_str())); }

private:
    std::vector<mxArray*> FList;
};

} // namespace TnTest
