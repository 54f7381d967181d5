// CCMakeObject1: turns a calibration run (water samples and samples of one dye each, read over a temperature
// ramp) into a colour-compensation data set.
//
// Method. The run's acquisitions are ordered by their mean temperature; acquisitions of the same temperature
// form one node, so the U nodes ascend strictly. At every node the water column is the mean fluorescence of the
// water samples per channel, and the column of dye d the mean fluorescence of the samples whose dominant
// channel is d. The data set is U x (1 + D) x D (node, blank then dyes, channel page), its temperatures the
// U x 1 x 1 node temperatures. A dye can be compensated when it has samples and its signal in its own channel
// stands above water at every node (the flags are doubles, 1 or 0); a dye without that keeps the water column (no crosstalk of its own).
// A run of one temperature gives two equal nodes a degree apart, so that interpolation has a span.

#include "algorithms/common/CalibFrame.h"
#include "platform/mx/mclVersion.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace CCMakeObject1 {

using namespace CalibFrame;

constexpr const char* Library = "CCMakeObject1";

struct TShape {
    mwSize A = 0, S = 0, C = 0;
};

TShape ShapeOf(const mxArray* a) {
    TShape s;
    const mwSize nd = mxGetNumberOfDimensions(a);
    const mwSize* d = mxGetDimensions(a);
    s.A = nd > 0 ? d[0] : 0;
    s.S = nd > 1 ? d[1] : 1;
    s.C = nd > 2 ? d[2] : 1;
    if (mxGetNumberOfElements(a) == 0) s = TShape{};
    return s;
}

// The first problem of the inputs, or empty.
std::string Check(mxArray* temps, mxArray* fluors, mxArray* dominant, mxArray* names, const TShape& f) {
    if (!mxIsDouble(temps) || !mxIsDouble(fluors)) return "CCMakeObject1: the temperatures and fluorescence must be numeric.";
    const TShape t = ShapeOf(temps);
    if (f.A == 0 || f.S == 0 || f.C == 0) return "CCMakeObject1: the calibration has no fluorescence.";
    if (t.A != f.A || t.S != f.S || t.C != f.C)
        return "CCMakeObject1: the temperatures and the fluorescence differ in size.";
    if (!mxIsDouble(dominant) || mxGetNumberOfElements(dominant) != f.S)
        return "CCMakeObject1: one dominant channel per sample is needed.";
    if (!mxIsChar(names) || mxGetM(names) != f.C) return "CCMakeObject1: one dye name per channel is needed.";
    const double* dom = mxGetPr(dominant);
    bool water = false;
    for (mwSize s = 0; s < f.S; ++s) {
        if (dom[s] < 0 || dom[s] > static_cast<double>(f.C) || dom[s] != std::floor(dom[s]))
            return "CCMakeObject1: a dominant channel is outside the channels.";
        water = water || dom[s] == 0;
    }
    if (!water) return "CCMakeObject1: the calibration has no water sample.";
    const double* p = mxGetPr(fluors);
    const double* q = mxGetPr(temps);
    for (mwSize i = 0, n = f.A * f.S * f.C; i < n; ++i)
        if (!std::isfinite(p[i]) || !std::isfinite(q[i])) return "CCMakeObject1: the calibration holds a value that is not a number.";
    return {};
}

void MakeBody(int, mxArray** out, mxArray* const* in) {
    mxArray* temps = in[0];
    mxArray* fluors = in[1];
    mxArray* dominant = in[2];
    mxArray* names = in[3];
    const TShape f = ShapeOf(fluors);
    const std::string problem = Check(temps, fluors, dominant, names, f);
    if (!problem.empty()) {
        for (int k = 0; k < 4; ++k) Set(out[k], mclCreateEmptyArray());
        Set(out[4], mxCreateString(problem.c_str()));
        return;
    }
    const mwSize A = f.A, S = f.S, D = f.C;
    const double* fl = mxGetPr(fluors);
    const double* tp = mxGetPr(temps);
    const double* dom = mxGetPr(dominant);
    const auto at = [&](const double* p, mwSize a, mwSize s, mwSize c) { return p[a + A * (s + S * c)]; };

    // Nodes: acquisitions by ascending mean temperature, equal temperatures merged.
    std::vector<double> acqTemp(A, 0.0);
    for (mwSize a = 0; a < A; ++a) {
        double sum = 0;
        for (mwSize s = 0; s < S; ++s)
            for (mwSize c = 0; c < D; ++c) sum += at(tp, a, s, c);
        acqTemp[a] = sum / static_cast<double>(S * D);
    }
    std::vector<mwSize> order(A);
    std::iota(order.begin(), order.end(), mwSize{0});
    std::stable_sort(order.begin(), order.end(), [&](mwSize x, mwSize y) { return acqTemp[x] < acqTemp[y]; });
    std::vector<std::vector<mwSize>> nodes;
    std::vector<double> nodeTemp;
    for (mwSize a : order) {
        if (nodes.empty() || acqTemp[a] > nodeTemp.back()) {
            nodes.push_back({});
            nodeTemp.push_back(acqTemp[a]);
        }
        nodes.back().push_back(a);
    }

    // Column means per node and channel page: column 0 water, column 1 + d dye d.
    const mwSize U0 = nodes.size();
    std::vector<double> mean(U0 * (1 + D) * D, 0.0);
    std::vector<mwSize> members(1 + D, 0);
    for (mwSize s = 0; s < S; ++s) ++members[static_cast<mwSize>(dom[s])];
    for (mwSize u = 0; u < U0; ++u)
        for (mwSize col = 0; col <= D; ++col) {
            if (members[col] == 0) continue;
            for (mwSize c = 0; c < D; ++c) {
                double sum = 0;
                for (mwSize a : nodes[u])
                    for (mwSize s = 0; s < S; ++s)
                        if (static_cast<mwSize>(dom[s]) == col) sum += at(fl, a, s, c);
                mean[u + U0 * (col + (1 + D) * c)] =
                    sum / static_cast<double>(members[col] * nodes[u].size());
            }
        }
    std::vector<bool> can(D, false);
    for (mwSize d = 0; d < D; ++d) {
        bool ok = members[1 + d] > 0;
        for (mwSize u = 0; ok && u < U0; ++u)
            ok = mean[u + U0 * ((1 + d) + (1 + D) * d)] > mean[u + U0 * (0 + (1 + D) * d)];
        can[d] = ok;
        if (!ok)
            for (mwSize u = 0; u < U0; ++u)
                for (mwSize c = 0; c < D; ++c)
                    mean[u + U0 * ((1 + d) + (1 + D) * c)] = mean[u + U0 * (0 + (1 + D) * c)];
    }

    const mwSize U = U0 == 1 ? 2 : U0;
    const mwSize dims[3] = {U, 1 + D, D};
    TVar ccFlor, ccTemp, canComp;
    ccFlor = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
    double* cf = mxGetPr(ccFlor);
    for (mwSize u = 0; u < U; ++u)
        for (mwSize k = 0; k < (1 + D) * D; ++k) cf[u + U * k] = mean[std::min(u, U0 - 1) + U0 * k];
    ccTemp = mxCreateDoubleMatrix(U, 1, mxREAL);
    double* ct = mxGetPr(ccTemp);
    for (mwSize u = 0; u < U; ++u) ct[u] = u < U0 ? nodeTemp[u] : nodeTemp[U0 - 1] + 1.0;
    // Flags travel as doubles (1 and 0), as the bridge reads and writes Boolean arrays.
    canComp = mxCreateDoubleMatrix(D, 1, mxREAL);
    for (mwSize d = 0; d < D; ++d) mxGetPr(canComp)[d] = can[d] ? 1.0 : 0.0;
    Move(out[0], ccFlor);
    Move(out[1], ccTemp);
    Move(out[2], canComp);
    Set(out[3], mxDuplicateArray(names));
    Set(out[4], mxCreateString(""));
}

const char* const MakeOutputs[] = {"CCFlor", "CCTemp", "CanCompensate", "CCDyeName", "ErrText"};
const TRoutine Make{Library, "MakeColorCompObject", 1, 6, 5, MakeOutputs, MakeBody};

} // namespace CCMakeObject1

using namespace CCMakeObject1;

TN_FRAME_MLF(MakeColorCompObject, Make,
             (mxArray * *CCTemp, mxArray** CanCompensate, mxArray** CCDyeName, mxArray** ErrText,
              mxArray* Temps, mxArray* Fluors, mxArray* DominantDye, mxArray* DyeName,
              mxArray* MaxPossibleSamples, mxArray* DebugFileName),
             CCTemp, CanCompensate, CCDyeName, ErrText, Temps, Fluors, DominantDye, DyeName,
             MaxPossibleSamples, DebugFileName)

TN_FRAME_MLX(MakeColorCompObject, Make)

namespace CCMakeObject1 {
void Start() {}
void Stop() {}
// The whole library from one table: one routine and its module (no math-library module).
const TLibraryDecl Declaration{Library, {{&Make, mlxMakeColorCompObject}}, {}, {}, {{Start, Stop}}};
} // namespace CCMakeObject1

TN_FRAME_START_STOP(CCMakeObject1, CCMakeObject1::Declaration)
