// ComputeShoulders: a shoulder code per fitted peak from the slope signs of the peak curve in a window of
// about one degree either side of the peak: 1 when every slope in it has one sign (the peak sits on another's
// flank), 2 when the absolute sum of the signs is two thirds of the window, rounded; 0 otherwise. A single
// peak is never examined.

#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"
#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"

#include <algorithm>

namespace ScanCore {

std::vector<double> Shoulders(const std::vector<double>& tm, double dT, const std::vector<double>& dFpeak) {
    const std::size_t N = tm.size();
    std::vector<double> shoulder(N, 0.0);
    if (N <= 1) return shoulder;
    const std::size_t M = dFpeak.size();
    std::vector<double> slope(M, 0.0);
    for (std::size_t r = 1; r + 1 < M; ++r)
        slope[r] = dFpeak[r + 1] - dFpeak[r - 1];
    const double K = 1 / dT;
    // The run time's max and min ignore NaN: a NaN bound gives way to the fixed one.
    const auto larger = [](double a, double b) { return std::isnan(b) ? a : std::max(a, b); };
    const auto smaller = [](double a, double b) { return std::isnan(b) ? a : std::min(a, b); };
    for (std::size_t i = 0; i < N; ++i) {
        const double index = tm[i] * static_cast<double>(M);
        const double lo = larger(2, std::round(index - std::floor(K)));
        const double hi = smaller(static_cast<double>(M) - 1, std::round(index + std::ceil(K)));
        double sum = 0, length = 0;
        // Both bounds are whole numbers inside 2..M-1 here, or the window is empty.
        if (lo <= hi)
            for (double r = lo; r <= hi; r += 1) {
                const double s = slope[static_cast<std::size_t>(r) - 1];
                sum += std::isnan(s) ? s : (s > 0 ? 1.0 : (s < 0 ? -1.0 : 0.0));
                length += 1;
            }
        const double S = std::fabs(sum);
        if (S == length) shoulder[i] = 1;
        if (S == std::round(length * 0.6666666666666666)) shoulder[i] = 2;
    }
    return shoulder;
}

namespace ShoulderCodes {

void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"Tm", "dT", "dFpeak"};
const char* const OutNames[] = {"Shoulder"};
const TRoutine Routine{LibraryName, "ComputeShoulders", 1, 3, 1, OutNames, Body, InNames};

void Body(int, mxArray** out, mxArray* const* in) {
    const std::vector<double> tm = Doubles(Input(Routine, in, 0));
    // A single peak (or none) is never examined: the step and the curve are not read then.
    if (tm.size() <= 1) {
        Set(out[0], NewRow(std::vector<double>(tm.size(), 0.0)));
        return;
    }
    mxArray* dTIn = Input(Routine, in, 1);
    if (mxIsEmpty(dTIn)) mlfError("Index exceeds matrix dimensions.");
    const std::vector<double> dFpeak = Doubles(Input(Routine, in, 2));
    Set(out[0], NewRow(Shoulders(tm, Doubles(dTIn)[0], dFpeak)));
}

} // namespace ShoulderCodes

} // namespace ScanCore

using namespace ScanCore::ShoulderCodes;

TN_CALIB_EXPORT mxArray* mlfComputeShoulders(mxArray* Tm, mxArray* dT, mxArray* dFpeak) {
    mxArray** none[1] = {nullptr};
    mxArray* ins[3] = {Tm, dT, dFpeak};
    return ArrayEntry(Routine, none, ins);
}

TN_CALIB_EXPORT void mlxComputeShoulders(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
