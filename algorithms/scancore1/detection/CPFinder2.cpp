// CPFinder2: the crossing point of every amplification curve (one column each) as the peak of its smoothed second
// derivative. The data are checked, prepared and given a saturation estimate; per sample a spline estimate, a
// parabola through the second derivative's peak and, when they disagree, a second spline estimate started at the
// parabola's answer are joined; curves still rising at the end get a fixed point near it, curves without a
// usable reaction 0; a final check recomputes points that lie after the raw maximum. Every failure after the data
// checks becomes the finder's text. Each well of a plate is found as if it were alone, after its own screen
// (algorithms/common/CurveScreen.h): an isolated spike is taken out, unsound readings and shapes without reaction
// get 0.

#include "algorithms/common/CurveScreen.h"
#include "algorithms/scancore1/detection/DetectionRoutines.h"
#include "algorithms/scancore1/detection/WellWorkers.h"

#include <cmath>
#include <string>

namespace ScanCore::Detection {

namespace {

constexpr double TWENTY_CYCLES = 40, ONE_CYCLE = 2;

bool Has(const TVec& status, double code) {
    for (double s : status)
        if (s == code) return true;
    return false;
}

// The two builds differ in the spline method's answer without a maximum and in the trap's text.
struct TBuild {
    bool NoMaximumPositive;
    const char* TrapText;
    bool AppendMessage;
};

// The rising-at-end point is the cycle of row M - 4 of the plate's first column: a well found on its own is given
// its plate's (plateClamp).
TFinderResult Find(const TBuild& build, const TVec& cycle, const TVec& fluor, std::size_t M, std::size_t S,
                   std::size_t cycleM, std::size_t cycleS, const double* plateClamp = nullptr, bool repair = true) {
    TFinderResult r;
    // The data checks, in order; the first that fails is the answer (a well found on its own has passed its
    // plate's).
    if (!plateClamp) {
        if (fluor.empty()) {
            r.ErrMsg = "No Fluorescence data";
            return r;
        }
        if (cycleM != M || cycleS != S) {
            r.ErrMsg = "Cycle and Fluorescence data matrices must be identically sized";
            return r;
        }
        std::size_t gaps = 0;
        bool everyColumnSkipsTwo = S > 0 && M > 1;
        for (std::size_t j = 0; j < S; ++j) {
            double largest = -std::numeric_limits<double>::infinity();
            bool any = false;
            for (std::size_t i = 0; i + 1 < M; ++i) {
                const double d = cycle[j * M + i + 1] - cycle[j * M + i];
                if (d > 1) ++gaps;
                if (!std::isnan(d)) {
                    largest = any ? std::max(largest, d) : d;
                    any = true;
                }
            }
            if (!(any && largest > 2)) everyColumnSkipsTwo = false;
        }
        if (gaps > 1 || everyColumnSkipsTwo) {
            r.ErrMsg = "Too much missing fluorescence acquisition data";
            return r;
        }
        if (M < 11) {
            r.ErrMsg = "At least 11 cycles of data are required";
            return r;
        }
    }
    // An isolated spike is taken out of its curve (the reading takes its neighbours' course) before anything
    // reads the curve: the crossing point is the one the curve would have without it.
    TVec repaired;
    if (repair && !fluor.empty() && fluor.size() == M * S) {
        for (std::size_t j = 0; j < S; ++j) {
            TVec col(fluor.begin() + static_cast<std::ptrdiff_t>(j * M),
                     fluor.begin() + static_cast<std::ptrdiff_t>((j + 1) * M));
            if (!CurveScreen::RepairSpikes(col.data(), M)) continue;
            if (repaired.empty()) repaired = fluor;
            std::copy(col.begin(), col.end(), repaired.begin() + static_cast<std::ptrdiff_t>(j * M));
        }
    }
    if (!repaired.empty()) return Find(build, cycle, repaired, M, S, cycleM, cycleS, plateClamp, false);
    // Each well is found on its own, as if it were alone: a well's readings (a NaN, an infinite or huge reading)
    // then never reach the estimates of another, and a well's failure is its own. The first failure in well order
    // is the finder's text; the failing well has no crossing point.
    if (S > 1) {
        const double clamp = cycle[M - static_cast<std::size_t>(WindowSize2) - 1];
        std::vector<TFinderResult> wells(S);
        ForEachWell(S, [&](std::size_t j) {
            const TVec c(cycle.begin() + static_cast<std::ptrdiff_t>(j * M),
                         cycle.begin() + static_cast<std::ptrdiff_t>((j + 1) * M));
            const TVec f(fluor.begin() + static_cast<std::ptrdiff_t>(j * M),
                         fluor.begin() + static_cast<std::ptrdiff_t>((j + 1) * M));
            wells[j] = Find(build, c, f, M, 1, M, 1, &clamp, false);
        });
        r.CP.assign(S, 0.0);
        r.Status.assign(S, TVec{cpsUnknown});
        r.Empty = false;
        for (std::size_t j = 0; j < S; ++j) {
            TFinderResult& w = wells[j];
            if (!w.Trapped.empty() || w.Empty || w.CP.empty()) {
                if (r.ErrMsg.empty()) r.ErrMsg = w.ErrMsg;
                if (r.Trapped.empty()) r.Trapped = w.Trapped;
                continue;
            }
            r.CP[j] = w.CP[0];
            r.Status[j] = w.Status[0];
        }
        // The last failure trapped is this thread's last error, as when the wells are taken in turn.
        for (std::size_t j = S; j-- > 0;)
            if (!wells[j].Trapped.empty()) {
                NoteTrappedError(wells[j].Trapped);
                break;
            }
        return r;
    }
    const int token = mclEnterTryContext();
    try {
        // The preparation's plate-sized buffers are kept per thread for its next plate: mapped afresh each call
        // they cost more than their filling. A finder within a finder on the same thread takes its own.
        struct TSpare {
            TPrepared Prepared;
            bool InUse = false;
        };
        thread_local TSpare spare;
        TPrepared own;
        const bool reuse = !spare.InUse;
        struct TRelease {
            bool Held;
            ~TRelease() {
                if (Held) spare.InUse = false;
            }
        } release{reuse};
        spare.InUse = true;
        TPrepared& prepared = reuse ? spare.Prepared : own;
        // The saturation estimate needs the raw curves only: it is worked out beside the preparation.
        TVec saturation, sn;
        const bool scaled =
            CachePrepare(cycle, fluor, M, S, prepared, [&] { ScaleSample(fluor, M, S, saturation, sn); });
        const TPrepared& p = prepared;
        r.CP.assign(S, 1.0);
        r.Empty = false;
        std::vector<TVec>& status = r.Status;
        status.assign(S, TVec{cpsUnknown});
        if (!scaled) ScaleSample(fluor, M, S, saturation, sn);
        const double clamp = plateClamp ? *plateClamp : p.Fx[M - static_cast<std::size_t>(WindowSize2) - 1];
        // Each sample on its own: the wells may be shared among threads.
        const auto sample = [&](std::size_t i) {
            const bool saturated = saturation[i] < 0;
            const double* fy = &p.Fy[i * M];
            const double* f1y = &p.F1y[i * M];
            const double* f2y = &p.F2y[i * M];
            const TVec fx(&p.Fx[i * M], &p.Fx[i * M] + M), fraw(&p.Fraw[i * M], &p.Fraw[i * M] + M);
            // Readings that cannot be analysed (not a number, infinite, spikes side by side, a clipped top, a
            // fall through the run) give no crossing point rather than a plausible one; nor does a curve whose
            // shape shows no reaction (a slow drift of a few per cent of its baseline) or that stays within its
            // own noise. The saturation estimate scales a curve by its own largest reading, so a flat curve looks
            // saturated and would skip the test for no reaction below.
            const double* own = &fluor[i * M];
            if (CurveScreen::Fault(own, M) != CurveScreen::TFault::None || CurveScreen::ShowsNoReaction(own, M) ||
                RiseWithinNoise(fx.data(), fraw.data(), M)) {
                status[i] = {cpsNegative};
                return;
            }
            // The curve's characteristic rows are worked out where they are first needed (for a saturated curve
            // after its spline estimate, whose effects an error here must follow) and read again after.
            TMinMax characteristic{};
            bool known = false;
            const auto rows = [&]() -> const TMinMax& {
                if (!known) characteristic = CalculateMinMax(fy, f1y, f2y, M);
                known = true;
                return characteristic;
            };
            const auto risingAtEnd = [&] {
                const TMinMax& mm = rows();
                return mm.FMax == static_cast<double>(M) && mm.F1Max == mm.F2Max &&
                       mm.F1Max >= static_cast<double>(M) - WindowSize2;
            };
            double splineFpp;
            if (!saturated) {
                if (risingAtEnd()) {
                    r.CP[i] = clamp;
                    status[i] = {cpsIncomplete};
                    return;
                }
                splineFpp = SplineCalc2("Calc1", fx, fraw, 1, nullptr, build.NoMaximumPositive);
                if (std::fabs(splineFpp - saturation[i]) > TWENTY_CYCLES) {
                    status[i] = {cpsNegative};
                    r.CP[i] = splineFpp;
                    return;
                }
            } else {
                splineFpp = SplineCalc2("Calc1", fx, fraw, 0, nullptr, build.NoMaximumPositive);
            }
            if (risingAtEnd()) {
                r.CP[i] = clamp;
                status[i] = {cpsIncomplete};
                return;
            }
            // The relaxed test for a complete reaction is the second derivative's peak row.
            const double f2Max = rows().F2Max;
            const TPulse pulse = FitF2Pulse(fx.data(), f2y, M, f2Max);
            status[i] = {pulse.Status};
            r.CP[i] = pulse.CP;
            if (pulse.Result == 0 || std::fabs(splineFpp - r.CP[i]) > ONE_CYCLE) {
                const double start = r.CP[i] + 2;
                const double f = SplineCalc2("Calc2", fx, fraw, -1, &start, build.NoMaximumPositive);
                if (std::fabs(splineFpp - r.CP[i]) > std::fabs(f - r.CP[i])) splineFpp = f;
                if (std::fabs(splineFpp - r.CP[i]) > ONE_CYCLE) {
                    if (!saturated) r.CP[i] = splineFpp;
                    status[i] = {cpsPunt, cpsComplete};
                }
            }
        };
        ForEachWell(S, sample, [&](std::size_t i) {
            r.CP[i] = 1.0;
            status[i] = {cpsUnknown};
        });
        for (double& c : r.CP)
            if (!std::isfinite(c)) c = 0;
        for (std::size_t i = 0; i < S; ++i)
            if (!Has(status[i], cpsIncomplete) && !Has(status[i], cpsComplete)) r.CP[i] = 0;
        for (double& c : r.CP) {
            if (c > static_cast<double>(M)) c = static_cast<double>(M);
            if (c < 0) c = 0;
        }
        CheckAgainstMaximum(cycle, fluor, M, S, r.CP);
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        r.Trapped = mlfLasterr();
        r.ErrMsg = build.TrapText;
        if (build.AppendMessage) r.ErrMsg += std::string(" ") + mlfLasterr();
    }
    return r;
}

} // namespace

TFinderResult CPFinder2(const TVec& cycle, const TVec& fluor, std::size_t M, std::size_t S, std::size_t cycleM,
                        std::size_t cycleS) {
    return Find({false, "Matlab error in Cp Finder2", true}, cycle, fluor, M, S, cycleM, cycleS);
}

TFinderResult CPFinder(const TVec& cycle, const TVec& fluor, std::size_t M, std::size_t S, std::size_t cycleM,
                       std::size_t cycleS) {
    return Find({true, "Matlab error in Cp Finder", false}, cycle, fluor, M, S, cycleM, cycleS);
}

} // namespace ScanCore::Detection
