// libCrossPoint12.so: the crossing point of every amplification curve of a run. CpFinder_Interface decides per
// sample whether a crossing point is computed (the finder CPFinder on that sample's column), fixed (early and
// late curves) or left undefined (negative calls, and curves whose readings cannot be analysed or whose shape
// shows no reaction), replaces a result outside the run's cycles by the fast
// estimate FastCp, and clamps the results to cycles 5 .. M - 5 with a flag. The finder and the spline method
// are the detection routines' crossing-point builds, compiled once with them.

#include "algorithms/common/CurveScreen.h"
#include "algorithms/scancore1/detection/DetectionRoutines.h"
#include "algorithms/scancore1/detection/WellWorkers.h"
#include "platform/mx/mclVersion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace ScanCore {

const char LibraryName[] = "CrossPoint12";

} // namespace ScanCore

namespace CrossPoint12 {

using namespace ScanCore;
using namespace ScanCore::Detection;

// ---- FastCp: the row of the largest second difference of a diffusion-smoothed curve (empty below 3 rows).
std::vector<double> FastCp(std::vector<double> f) {
    const std::size_t m = f.size();
    if (m < 3) return {};
    std::vector<double> before(m);
    for (int pass = 0; pass < 10; ++pass) {
        before = f;
        for (std::size_t k = 1; k + 1 < m; ++k) f[k] = before[k] + (before[k - 1] - 2 * before[k] + before[k + 1]) / 16;
    }
    std::vector<double> d2(m - 2);
    for (std::size_t k = 1; k + 1 < m; ++k) d2[k - 1] = f[k - 1] - 2 * f[k] + f[k + 1];
    // Element k of the second difference belongs to row k + 1 of the curve: the estimate is that row, so that
    // it is a cycle as the entry's clamps at 5 and M - 5 take it.
    return {static_cast<double>(Extreme<true>(d2.data(), d2.size()).second) + 1};
}

namespace {

const char* const FastIn[] = {"Flors"};
const char* const FastOut[] = {"CP"};
void FastBody(int, mxArray** out, mxArray* const* in);
const TRoutine Fast{LibraryName, "FastCp", 1, 1, 1, FastOut, FastBody, FastIn};

void FastBody(int, mxArray** out, mxArray* const* in) {
    mxArray* flors = Input(Fast, in, 0);
    // The rows of the input are the readings (a row vector is one reading per column: one row).
    std::vector<double> v = Doubles(flors);
    v.resize(std::min<std::size_t>(v.size(), mxGetM(flors)));
    const std::vector<double> cp = FastCp(v);
    Set(out[0], cp.empty() ? mclCreateEmptyArray() : mlfScalar(cp[0]));
}

const char* const IfIn[] = {"Cycle", "Fluor", "Call", "Early", "MaxPossibleSamples", "DebugFileName"};
const char* const IfOut[] = {"CP", "SampleFlag", "ErrMsg"};
void IfBody(int, mxArray** out, mxArray* const* in);
const TRoutine If{LibraryName, "CpFinder_Interface", 1, 6, 3, IfOut, IfBody, IfIn};

double At(const std::vector<double>& v, std::size_t j) {
    if (j >= v.size()) mlfError("Index exceeds matrix dimensions.");
    return v[j];
}

std::string TextOf(mxArray* a) {
    if (!a || mxIsEmpty(a) || !mxIsChar(a)) return "";
    char* s = mxArrayToString(a);
    std::string t = s ? s : "";
    mxFree(s);
    return t;
}

struct TInterfaceResult {
    std::vector<double> CP, SampleFlag;
    std::string ErrMsg;
    bool Failed = false;
};

TInterfaceResult Interface(mxArray* const* in) {
    TInterfaceResult r;
    mlfWarningState("off");
    const int token = mclEnterTryContext();
    try {
        mxArray* cycleA = Input(If, in, 0);
        mxArray* fluorA = Input(If, in, 1);
        mxArray* callA = Input(If, in, 2);
        mxArray* earlyA = Input(If, in, 3);
        mxArray* debugA = Input(If, in, 5);
        if (!mxIsEmpty(debugA)) {
            mxArray* values[6];
            for (int k = 0; k < 6; ++k) values[k] = in[k];
            mlfSave(TextOf(debugA).c_str(), "w", 6, IfIn, values);
        }
        const std::size_t M = mxGetM(fluorA), S = mxGetN(fluorA);
        const std::size_t cycleM = mxGetM(cycleA), cycleS = mxGetN(cycleA);
        r.CP.assign(S, 0.0);
        r.SampleFlag.assign(S, 0.0);
        TKeptInputs<2> kept;
        const std::vector<double>& cycle = kept.Of(0, cycleA);
        const std::vector<double>& fluor = kept.Of(1, fluorA);
        const std::vector<double> call = Doubles(callA), early = Doubles(earlyA);
        const double minC = Extreme<false>(cycle.data(), cycle.size()).first;
        const double maxC = Extreme<true>(cycle.data(), cycle.size()).first;
        const double Md = static_cast<double>(M);
        // The finder's work, well by well, ahead of the loop below (the wells may be shared among threads): every
        // sample the loop hands to the finder before its first failing check.
        std::vector<std::size_t> found;
        for (std::size_t j = 0; j < S; ++j) {
            if (j >= early.size()) break;
            const double e = early[j];
            if (e == 1 || e == -1 || e != 0) continue;
            if (j >= call.size()) break;
            if (!(call[j] > -1)) continue;
            if (j >= cycleS) break;
            found.push_back(j);
        }
        // Of each finder's result what the loop below reads; the rest is let go on the thread that made it.
        struct TFound {
            double CP = 0;
            bool Placed = false;
            bool NoPoint = false; // readings that cannot be analysed, or a shape without reaction
            std::string ErrMsg, Trapped;
        };
        std::vector<TFound> finder(found.size());
        ForEachWell(found.size(), [&](std::size_t k) {
            const std::size_t j = found[k];
            const std::vector<double> cyc(cycle.begin() + static_cast<std::ptrdiff_t>(j * cycleM),
                                          cycle.begin() + static_cast<std::ptrdiff_t>((j + 1) * cycleM));
            const std::vector<double> flu(fluor.begin() + static_cast<std::ptrdiff_t>(j * M),
                                          fluor.begin() + static_cast<std::ptrdiff_t>((j + 1) * M));
            TFinderResult f = CPFinder(cyc, flu, M, 1, cycleM, 1);
            TFound& to = finder[k];
            to.NoPoint = CurveScreen::Fault(flu.data(), M) != CurveScreen::TFault::None ||
                         CurveScreen::ShowsNoReaction(flu.data(), M);
            to.Placed = !f.Empty && !f.CP.empty();
            if (to.Placed) to.CP = f.CP[0];
            to.ErrMsg = std::move(f.ErrMsg);
            to.Trapped = std::move(f.Trapped);
        });
        // The last failure the finder trapped is this thread's last error, as when the wells are taken in turn.
        for (std::size_t k = found.size(); k-- > 0;)
            if (!finder[k].Trapped.empty()) {
                NoteTrappedError(finder[k].Trapped);
                break;
            }
        std::size_t next = 0;
        for (std::size_t j = 0; j < S; ++j) {
            const double e = At(early, j);
            if (e == 1) {
                r.CP[j] = 5;
            } else if (e == -1) {
                r.CP[j] = Md - 5;
            } else if (e == 0 && At(call, j) > -1) {
                if (j >= cycleS) mlfError("Index exceeds matrix dimensions.");
                const TFound& f = finder[next++];
                r.ErrMsg = f.ErrMsg;
                // A finder that placed nothing (its data checks failed) leaves this sample undefined; the later
                // samples keep their own places.
                r.CP[j] = f.Placed ? f.CP : NaN();
                // A curve that cannot be analysed, or shows no reaction, keeps no crossing point: the fast
                // estimate would give it a plausible one.
                if (f.NoPoint) {
                    r.CP[j] = NaN();
                } else if (r.CP[j] < minC || r.CP[j] > maxC) {
                    const std::vector<double> flu(fluor.begin() + static_cast<std::ptrdiff_t>(j * M),
                                                  fluor.begin() + static_cast<std::ptrdiff_t>((j + 1) * M));
                    const std::vector<double> fast = FastCp(flu);
                    if (fast.empty()) mlfError("Index exceeds matrix dimensions.");
                    r.CP[j] = fast[0];
                }
            } else {
                r.CP[j] = NaN();
            }
        }
        for (std::size_t k = 0; k < S; ++k)
            if (r.CP[k] >= Md - 5) {
                r.SampleFlag[k] = 1;
                r.CP[k] = Md - 5;
            }
        for (std::size_t k = 0; k < S; ++k)
            if (r.CP[k] <= 5) {
                r.SampleFlag[k] = -1;
                r.CP[k] = 5;
            }
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        r.CP.clear();
        r.SampleFlag.clear();
        r.ErrMsg = "Matlab error in CpFinder";
        r.Failed = true;
    }
    return r;
}

void IfBody(int, mxArray** out, mxArray* const* in) {
    const TInterfaceResult r = Interface(in);
    Set(out[0], r.Failed ? mclCreateEmptyArray() : NewRow(r.CP));
    Set(out[1], r.Failed ? mclCreateEmptyArray() : NewRow(r.SampleFlag));
    Set(out[2], mxCreateString(r.ErrMsg.c_str()));
}

void StartNothing() {}
void StopNothing() {}

} // namespace

} // namespace CrossPoint12

using namespace CrossPoint12;

TN_FRAME_MLF(CpFinder_Interface, If,
             (mxArray * *SampleFlag, mxArray** ErrMsg, mxArray* Cycle, mxArray* Fluor, mxArray* Call,
              mxArray* Early, mxArray* MaxPossibleSamples, mxArray* DebugFileName),
             SampleFlag, ErrMsg, Cycle, Fluor, Call, Early, MaxPossibleSamples, DebugFileName)

TN_FRAME_MLX(CpFinder_Interface, If)

TN_FRAME_MLF(FastCp, Fast, (mxArray * Flors), Flors)

TN_FRAME_MLX(FastCp, Fast)

namespace CrossPoint12 {

// The detection routines the library shares with the others built from the same object library.
const mlfFunctionTableEntry DetectionRows[] = {
    {"CPFinder", mlxCPFinder, 2, 2, Detection::CPFinderLocals},
    {"SplineCalc", mlxSplineCalc, 5, 1, Detection::SplineCalcLocals},
};

// The whole library from one table: the file-based built-in part first, then one module per routine.
const TLibraryDecl Declaration{
    ScanCore::LibraryName,
    Joined({{&If, mlxCpFinder_Interface}, {&Fast, mlxFastCp}}, SharedRows(DetectionRows, 2)),
    {},
    {},
    {{libmmfileInitialize, libmmfileTerminate},
     {StartNothing, StopNothing},
     {StartNothing, StopNothing},
     {StartNothing, StopNothing},
     {StartNothing, StopNothing}},
};

} // namespace CrossPoint12

TN_FRAME_START_STOP(CrossPoint12, CrossPoint12::Declaration)
