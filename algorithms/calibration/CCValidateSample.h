#pragma once
// The per-sample check of colour-compensation data, shared by the two check libraries: the making check adds
// the temperature range and gap checks to the emptiness and size checks, the applying check the readings that
// are not a number or infinite.

#include "algorithms/common/CalibFrame.h"

#include <cmath>

namespace CCValidateSample {

using namespace CalibFrame;

// Whether any reading of a double array holds for the test (other classes hold no such readings).
template <class P> bool HasReading(mxArray* a, P test) {
    if (!mxIsDouble(a)) return false;
    const double* v = mxGetPr(a);
    for (mwSize i = 0; v && i < mxGetNumberOfElements(a); ++i)
        if (test(v[i])) return true;
    return false;
}

// A sample's readings that cannot be compensated (not a number, infinite) mark that sample alone (codes 8 and 9,
// applying only: a calibration's own check refuses them in its maker).
template <bool Making>
void Body(int, mxArray** out, mxArray* const* in) {
    mxArray* temps = in[0];
    mxArray* fluors = in[1];
    const auto result = [&](double code, const char* msg) {
        Set(out[0], S(code));
        Set(out[1], mxCreateString(msg));
    };
    const int t = mclEnterTryContext();
    try {
        if (mlfTobool(mlfIsempty(temps))) result(-2, "Empty Temperature Array");
        else if (mlfTobool(mlfIsempty(fluors))) result(-3, "Empty Fluorescence Array");
        else if (!mlfTobool(mlfIsequal(mlfSize(temps, nullptr), mlfSize(fluors, nullptr))))
            result(-4, "Temperatures and Fluorescence data matrices must be identically sized");
        else if (!Making && HasReading(fluors, [](double v) { return std::isnan(v); }))
            result(8, "Fluorescence reading is not a number");
        else if (!Making && HasReading(fluors, [](double v) { return std::isinf(v); }))
            result(9, "Fluorescence reading is infinite");
        else if (Making && mlfTobool(mlfLt(mlfMinus(mlfMax(nullptr, temps, nullptr), mlfMin(nullptr, temps, nullptr)), S(15))))
            result(6, "Temperature range < 15 degrees");
        else if (Making && mlfTobool(mlfGt(mlfMax(nullptr, mlfDiff(temps), nullptr), S(3))))
            result(7, "Temperature gap in data > 3 degrees");
        else result(0, "");
        mclLeaveTryContext(t);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(t);
        result(-1, "Matlab Error in CCValidateSample");
    }
}

inline const char* const Outputs[] = {"ErrCode", "ErrMsg"};

} // namespace CCValidateSample
