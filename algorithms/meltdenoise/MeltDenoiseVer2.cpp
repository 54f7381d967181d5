// libMeltDenoiseVer2.so: the melt smoother of the melting analyses. mlfMeltSmoother2 takes the raw melt curves of
// a set of samples (temperatures and fluorescence, one column per sample), the number of grid points, the
// smoothing level and a debug file name, and returns the common temperature grid, the smoothed curves, their
// derivatives and a noise figure per sample, or an error text as its fifth output. The smoothing is the
// melt-analysis library's own smoother (compiled once and carried here), run with the requested grid size and
// the spline parameter 1 - 0.1 x sensitivity. Missing readings are left out of a sample's curve; a sample with too
// few readings comes back as NaN, the others as they would be without it.

#include "algorithms/common/CalibFrame.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"
#include "platform/mx/mclVersion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace ScanCore {
extern const char LibraryName[]; // the smoother names its library by it
const char LibraryName[] = "MeltDenoiseVer2";
} // namespace ScanCore

namespace MeltDenoiseVer2 {

using namespace CalibFrame;

constexpr int MinPoints = 4;         // fewer readings per sample, or grid points, make no curve
constexpr int MaxPoints = 100000;    // a grid beyond this is a caller's mistake, not a request
constexpr int MaxSensitivity = 10;   // the spline parameter 1 - 0.1 x sensitivity stays within 0..1

void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"Temps", "Fluors", "NumPoints", "Sensitivity", "DebugFile"};
const char* const OutNames[] = {"SmoothTemps", "SmoothFluors", "SmoothDFluors", "MeltNoise", "ErrMsg"};
const TRoutine Routine{ScanCore::LibraryName, "MeltSmoother2", 1, 5, 5, OutNames, Body, InNames};

struct EBadInput {
    std::string Text;
};

// A whole number within [lo, hi] given as a real double scalar.
int WholeScalar(const mxArray* a, const char* name, int lo, int hi) {
    if (!a || !mxIsDouble(a) || mxGetNumberOfElements(a) != 1)
        throw EBadInput{std::string(name) + " must be a number"};
    const double v = mxGetScalar(a);
    if (!std::isfinite(v) || v != std::floor(v) || v < lo || v > hi)
        throw EBadInput{std::string(name) + " must be a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi)};
    return static_cast<int>(v);
}

// Which samples can be smoothed: those with at least MinPoints readings at a temperature above zero (zero pads a
// shorter sample) whose temperature and fluorescence are finite numbers. Any error text fails the whole plate for
// the caller, so a sample that cannot be smoothed is no error: it comes back as NaN (curves, derivatives and
// noise) while the others come out as they would without it.
std::vector<bool> CheckCurves(const mxArray* temps, const mxArray* fluors) {
    if (!temps || !fluors || !mxIsDouble(temps) || !mxIsDouble(fluors) || mxGetNumberOfDimensions(temps) != 2 ||
        mxGetNumberOfDimensions(fluors) != 2)
        throw EBadInput{"Temperatures and fluorescence must be real matrices"};
    if (mxGetM(temps) != mxGetM(fluors) || mxGetN(temps) != mxGetN(fluors))
        throw EBadInput{"Temperatures and fluorescence must have the same size"};
    if (mxGetN(temps) == 0) throw EBadInput{"There are no samples to smooth"};
    if (mxGetM(temps) < static_cast<std::size_t>(MinPoints))
        throw EBadInput{"Each sample needs at least " + std::to_string(MinPoints) + " readings"};
    const std::size_t m = mxGetM(temps), n = mxGetN(temps);
    const double *t = mxGetPr(temps), *f = mxGetPr(fluors);
    std::vector<bool> usable(n, false);
    bool any = false;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t used = 0;
        for (std::size_t i = 0; i < m; ++i) {
            const double ti = t[i + m * k], fi = f[i + m * k];
            if (ti > 0 && std::isfinite(ti) && std::isfinite(fi)) ++used;
        }
        usable[k] = used >= static_cast<std::size_t>(MinPoints);
        any = any || usable[k];
    }
    if (!any) throw EBadInput{"No sample has " + std::to_string(MinPoints) + " readings"};
    return usable;
}

// The readings with every sample that cannot be smoothed made missing (NaN temperatures and fluorescence), or
// none when every sample can.
struct TPrepared {
    TVar Temps, Fluors;
};
void WithoutUnusable(const mxArray* temps, const mxArray* fluors, const std::vector<bool>& usable, TPrepared& p) {
    if (std::find(usable.begin(), usable.end(), false) == usable.end()) return;
    p.Temps = mxDuplicateArray(temps);
    p.Fluors = mxDuplicateArray(fluors);
    const std::size_t m = mxGetM(temps);
    for (std::size_t k = 0; k < usable.size(); ++k)
        if (!usable[k])
            for (std::size_t i = 0; i < m; ++i) {
                mxGetPr(p.Temps.A)[i + m * k] = std::nan("");
                mxGetPr(p.Fluors.A)[i + m * k] = std::nan("");
            }
}

std::string DebugFileName(const mxArray* a) {
    if (!a || mxGetNumberOfElements(a) == 0) return {};
    if (!mxIsChar(a)) throw EBadInput{"The debug file name must be text"};
    char* text = mxArrayToString(a);
    std::string name = text ? text : "";
    mxFree(text);
    return name;
}

void Body(int, mxArray** out, mxArray* const* in) {
    std::string error, debugFile;
    std::vector<mxArray*> outputs;
    try {
        const std::vector<bool> usable = CheckCurves(in[0], in[1]);
        const int numPoints = WholeScalar(in[2], "NumPoints", MinPoints, MaxPoints);
        const int sensitivity = WholeScalar(in[3], "Sensitivity", 0, MaxSensitivity);
        debugFile = DebugFileName(in[4]);
        TPrepared prepared;
        WithoutUnusable(in[0], in[1], usable, prepared);
        const int token = mclEnterTryContext();
        try {
            ScanCore::Smoother::Smooth(prepared.Temps.A ? prepared.Temps.A : in[0],
                                       prepared.Fluors.A ? prepared.Fluors.A : in[1],
                                       static_cast<std::size_t>(numPoints), 0.1 * sensitivity, outputs);
            mclLeaveTryContext(token);
        } catch (const Mx::ERunTime&) {
            mclCatchTryContext(token);
            error = std::string("MeltSmoother2: ") + mlfLasterr();
        }
    } catch (const EBadInput& e) {
        error = "MeltSmoother2: " + e.Text;
    }
    if (error.empty() && outputs.size() == 4) {
        for (int k = 0; k < 4; ++k)
            Set(out[k], outputs[static_cast<std::size_t>(k)]);
        Set(out[4], mxCreateString(""));
    } else {
        for (mxArray* a : outputs)
            mxDestroyArray(a);
        for (int k = 0; k < 4; ++k)
            Set(out[k], mclCreateEmptyArray());
        Set(out[4], mxCreateString(error.empty() ? "MeltSmoother2: no result" : error.c_str()));
    }
    if (!debugFile.empty()) {
        // The inputs and what the call returned, for looking at a doubtful smoothing afterwards.
        WriteDumpTo(debugFile, {{{"ErrMsg", out[4]},
                                 {"Fluors", in[1]},
                                 {"MeltNoise", out[3]},
                                 {"NumPoints", in[2]},
                                 {"Sensitivity", in[3]}},
                                {{"SmoothDFluors", out[2]},
                                 {"SmoothFluors", out[1]},
                                 {"SmoothTemps", out[0]},
                                 {"Temps", in[0]}}});
    }
}

void StartNothing() {}
void StopNothing() {}

} // namespace MeltDenoiseVer2

using namespace MeltDenoiseVer2;

TN_FRAME_MLX(MeltSmoother2, Routine)
TN_FRAME_MLF(MeltSmoother2, Routine,
             (mxArray * *SmoothFluors, mxArray** SmoothDFluors, mxArray** MeltNoise, mxArray** ErrMsg,
              mxArray* Temps, mxArray* Fluors, mxArray* NumPoints, mxArray* Sensitivity, mxArray* DebugFile),
             SmoothFluors, SmoothDFluors, MeltNoise, ErrMsg, Temps, Fluors, NumPoints, Sensitivity, DebugFile)

namespace MeltDenoiseVer2 {
const TLibraryDecl Library{ScanCore::LibraryName,
                           {{&Routine, mlxMeltSmoother2}},
                           {},
                           {},
                           {{libmmfileInitialize, libmmfileTerminate}, {StartNothing, StopNothing}}};
} // namespace MeltDenoiseVer2

TN_FRAME_START_STOP(MeltDenoiseVer2, MeltDenoiseVer2::Library)
