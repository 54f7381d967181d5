// SNRNegativeFilter: samples whose noise is large against the height of their melting curve are called
// negative. The relative noise levels are searched, in ascending order, for the first gap wider than 1.0; its
// midpoint (at most 4.5) is the threshold, and every sample at or above it gets the call -1.

#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <algorithm>

namespace ScanCore::SNRFilter {

constexpr double SNR_Min = 4.5, SNR_Jump = 1.0, RangeGuard = 2.220446049250313e-15;
constexpr std::size_t MinSamples = 3;

void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"Flors", "Noise", "InCall"};
const char* const OutNames[] = {"OutCall"};
const TRoutine Routine{LibraryName, "SNRNegativeFilter", 1, 3, 1, OutNames, Body, InNames};

void Body(int, mxArray** out, mxArray* const* in) {
    mxArray* flors = Input(Routine, in, 0);
    mxArray* noise = Input(Routine, in, 1);
    mxArray* inCall = Input(Routine, in, 2);
    const mwSize K = mxGetN(flors);
    TVar range, snr, outCall;
    // The ranges reduce along the first dimension that is not 1 (one temperature row gives one range), as a
    // column.
    range = mlfTranspose(mlfMinus(mlfMax(nullptr, flors, nullptr), mlfMin(nullptr, flors, nullptr)));
    snr = mlfRdivide(noise, mlfPlus(range, mlfScalar(RangeGuard)));
    const std::vector<double> level = Doubles(snr);
    double grpMin = SNR_Min;
    if (K >= MinSamples) {
        std::vector<double> sorted = level;
        // NaN sorts after every number and forms no gap.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
        for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
            if (sorted[i + 1] - sorted[i] > SNR_Jump) {
                grpMin = (sorted[i] + sorted[i + 1]) / 2;
                break;
            }
    }
    const double threshold = std::min(SNR_Min, grpMin);
    std::vector<double> negative;
    for (std::size_t k = 0; k < level.size(); ++k)
        if (level[k] >= threshold) negative.push_back(static_cast<double>(k + 1));
    outCall = mxDuplicateArray(inCall);
    if (!negative.empty()) {
        mxArray* idx[1] = {NewRow(negative)};
        // Positions beyond the call list grow it, as an assignment does.
        mlfIndexAssign(&outCall.A, 1, idx, mlfScalar(-1));
    }
    Move(out[0], outCall);
}

} // namespace ScanCore::SNRFilter

using namespace ScanCore::SNRFilter;

TN_CALIB_EXPORT mxArray* mlfSNRNegativeFilter(mxArray* Flors, mxArray* Noise, mxArray* InCall) {
    mxArray** none[1] = {nullptr};
    mxArray* ins[3] = {Flors, Noise, InCall};
    return ArrayEntry(Routine, none, ins);
}

TN_CALIB_EXPORT void mlxSNRNegativeFilter(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
