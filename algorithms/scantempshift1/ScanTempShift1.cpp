// libScanTempShift1.so: removes the small temperature offsets between the wells of a gene-scanning run. Every
// selected sample's normalised melt curve is slid along the temperature axis until it crosses a chosen level
// one step below the crossing of the run's median curve: a coarse shift by whole steps onto the median
// curve's crossing row, then a fine shift in closed form from straight-line fits over seven rows around it.
// Beside the entry, two small routines measure a curve's crossing temperature and how far a trial shift moves
// it from a reference; the values they share (Tau, Sample, SLevel, StdTemp) are globals of the run time's
// global workspace.

#include "algorithms/common/ArrayValues.h"
#include "algorithms/common/CalibFrame.h"
#include "platform/mx/mclVersion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Aligns curves to their median and returns them with a matching derivative. TsBody validates the
// inputs, scales the level and turns run-time errors into an error text; Shift does the numeric
// work on plain vectors, after which TsBody wraps the results and publishes the last extended
// curve as the global Sample. FfBody reads that global and three more that must be set before it
// is called, and measures the moved curve with FindTemp, which Shift does not use. FtBody and
// FfBody let their errors go to the caller. Row numbers such as close and stdClose are 1-based
// doubles until a -1 turns them into indices.
TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace ScanTempShift1 {

using namespace CalibFrame;
using ArrayValues::Doubles;
using ArrayValues::NewColumn;
using ArrayValues::NewMatrix;
using TVec = std::vector<double>;

const char LibraryName[] = "ScanTempShift1";
const char IndexExceeds[] = "Index exceeds matrix dimensions.";

// The first position of the smallest |v - level| (NaN ignored), 0-based.
std::size_t Closest(const double* v, std::size_t n, double level) {
    double best = std::numeric_limits<double>::quiet_NaN();
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = std::fabs(v[i] - level);
        if (!std::isnan(d) && (std::isnan(best) || d < best)) {
            best = d;
            at = i;
        }
    }
    return at;
}

// Takes its own copy, so the caller's row buffer keeps its size and can be refilled for the next
// temperature.
double MedianOf(TVec v) {
    return ArrayValues::Median(std::move(v));
}

// ---- ScanningFindTemp
double FindTemp(const TVec& temps, const TVec& flors, double level) {
    const std::size_t M = flors.size();
    double close = static_cast<double>(Closest(flors.data(), M, level) + 1);
    // Keeps two rows free on each side: with 100 rows, a nearest row of 1 becomes 3 and the window
    // is rows 1 to 5. The lower bound is applied last, so fewer than five rows still give 3 and
    // fail the check that follows.
    close = std::max(std::min(close, static_cast<double>(M) - 2), 3.0);
    if (close + 2 > static_cast<double>(M) || close + 2 > static_cast<double>(temps.size()))
        mlfError(IndexExceeds);
    const auto c = static_cast<std::size_t>(close) - 1;
    const TVec x(temps.begin() + static_cast<std::ptrdiff_t>(c - 2),
                 temps.begin() + static_cast<std::ptrdiff_t>(c + 3));
    const TVec y(flors.begin() + static_cast<std::ptrdiff_t>(c - 2),
                 flors.begin() + static_cast<std::ptrdiff_t>(c + 3));
    const ArrayValues::TLine line = ArrayValues::PolyfitLine(x, y);
    double t = (level - line.Intercept) / line.Slope;
    // A crossing more than two steps from the nearest row is not believed.
    if (std::fabs(t - temps[c]) > std::fabs(temps[c + 1] - temps[c - 1])) t = temps[c];
    return t;
}

const char* const FtIn[] = {"Temps", "Flors", "ShiftLevel"};
const char* const FtOut[] = {"ShiftTemp"};
void FtBody(int, mxArray** out, mxArray* const* in);
// The descriptor and its body refer to each other, which is why the body is declared ahead of it.
const TRoutine Ft{LibraryName, "ScanningFindTemp", 1, 3, 1, FtOut, FtBody, FtIn};
double ScalarOf(mxArray* a) {
    // Reads exactly one number: an empty array and a longer one raise different run-time errors.
    const TVec v = Doubles(a);
    if (v.size() != 1) mlfError(v.empty() ? IndexExceeds : "Matrix dimensions must agree.");
    return v[0];
}
void FtBody(int, mxArray** out, mxArray* const* in) {
    const TVec temps = Doubles(Input(Ft, in, 0)), flors = Doubles(Input(Ft, in, 1));
    Set(out[0], mlfScalar(FindTemp(temps, flors, ScalarOf(Input(Ft, in, 2)))));
}

// ---- ScanningFitFunction
// A global of the run time's global workspace; one never set is the run time's undefined-variable error.
mxArray* Global(const char* name) {
    const mxArray* v = mexGetVariablePtr("global", name);
    if (!v) mlfError((std::string("Undefined function or variable '") + name + "'.").c_str());
    return const_cast<mxArray*>(v);
}
const char* const FfIn[] = {"TempShiftGuess"};
const char* const FfOut[] = {"Error"};
void FfBody(int, mxArray** out, mxArray* const* in);
const TRoutine Ff{LibraryName, "ScanningFitFunction", 1, 1, 1, FfOut, FfBody, FfIn};
// Gives the distance between StdTemp and the crossing of Sample after a trial shift, so a smaller
// result means a better guess.
void FfBody(int, mxArray** out, mxArray* const* in) {
    const double guess = ScalarOf(Input(Ff, in, 0));
    mxArray* tau = Global("Tau");
    const TVec tauV = Doubles(tau);
    // Reading the curve at Tau - guess moves it up the axis by guess: with a guess of 0.3, the
    // value at 80.0 comes from 79.7.
    TVec moved(tauV.size());
    for (std::size_t i = 0; i < tauV.size(); ++i)
        moved[i] = tauV[i] - guess;
    TVar shifted;
    // Interpolation pairs Sample with Tau point by point, so the two must have the same length. A
    // successful ScanningTShift_Interface call overwrites Sample with a curve longer than its
    // input, so set both globals together before using this routine.
    shifted = mlfInterp1Method(tau, Global("Sample"), NewMatrix(mxGetM(tau), mxGetN(tau), moved), "cubic");
    const double level = ScalarOf(Global("SLevel")), stdTemp = ScalarOf(Global("StdTemp"));
    Set(out[0], mlfScalar(std::fabs(stdTemp - FindTemp(tauV, Doubles(shifted), level))));
}

// ---- ScanningTShift_Interface
struct TShift {
    TVec Flors, DFlors; // M x K by columns
    TVec LastSample;    // the extended curve of the last shifted sample
    bool Shifted = false;
};

TShift Shift(const TVec& temps, const TVec& in, std::size_t M, std::size_t K, double level,
             const TVec& call) {
    TShift r;
    const double dT = ArrayValues::At(temps, 2) - ArrayValues::At(temps, 1);
    // Starting value for level 0, where no crossing row is sought: the derivative search below
    // then covers the single row M - 3 and holds its value to the end.
    double stdClose = static_cast<double>(M) - 3;
    r.Flors = in;
    if (level != 0) {
        // Selection: called samples whose curve is not all zeros.
        std::vector<std::size_t> pos;
        for (std::size_t i = 0; i < call.size(); ++i)
            if (call[i] > -1) {
                if (i >= K) mlfError(IndexExceeds);
                double s = 0;
                for (std::size_t n = 0; n < M; ++n)
                    s += std::fabs(in[n + i * M]);
                // A curve with a NaN sums to NaN and fails this test, so it is left out like an
                // all-zero one and cannot disturb the median.
                if (s > 0) pos.push_back(i);
            }
        r.Flors.assign(M * K, 0.0);
        r.DFlors.assign(M * K, 0.0);
        // No sample selected: nothing to align, every column stays 0.
        if (pos.empty()) return r;
        const std::size_t KS = pos.size();
        TVec f(M * KS);
        for (std::size_t j = 0; j < KS; ++j)
            std::copy(in.begin() + static_cast<std::ptrdiff_t>(pos[j] * M),
                      in.begin() + static_cast<std::ptrdiff_t>((pos[j] + 1) * M),
                      f.begin() + static_cast<std::ptrdiff_t>(j * M));
        // The reference is the median across selected samples at each temperature, so a few
        // outlying curves barely move it.
        TVec stdF(M), row(KS);
        for (std::size_t n = 0; n < M; ++n) {
            for (std::size_t j = 0; j < KS; ++j)
                row[j] = f[n + j * M];
            stdF[n] = MedianOf(row);
        }
        const double md = static_cast<double>(M);
        stdClose = static_cast<double>(Closest(stdF.data(), M, level) + 1);
        // Leaves three rows on each side for the seven-row window. With M = 6 the clamp still
        // gives 4, and 4 + 3 > 6 raises the error.
        stdClose = std::max(std::min(stdClose, md - 3), 4.0);
        if (stdClose + 3 > md || stdClose + 3 > static_cast<double>(temps.size())) mlfError(IndexExceeds);
        const auto sc = static_cast<std::size_t>(stdClose) - 1;
        TVec t(7), sf(7), lsf(7);
        for (std::size_t i = 0; i < 7; ++i) {
            t[i] = temps[sc - 3 + i];
            sf[i] = stdF[sc - 3 + i];
            lsf[i] = std::log(sf[i]);
        }
        const ArrayValues::TLine stdLin = ArrayValues::PolyfitLine(t, sf);
        // Stays NaN when the median's window holds a value that has no logarithm. If the log fit
        // is chosen all the same, the NaN reaches deltaT and is turned into no fine shift.
        ArrayValues::TLine stdLog{std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::quiet_NaN()};
        bool logOk = true;
        for (double v : sf)
            logOk = logOk && v > 0;
        if (logOk) stdLog = ArrayValues::PolyfitLine(t, lsf);
        std::vector<double> close(KS);
        double edge = 0;
        for (std::size_t j = 0; j < KS; ++j) {
            // Clamped to the same range as stdClose, so a curve that never comes near the level
            // still gets a usable row and a bounded move.
            close[j] = std::max(std::min(static_cast<double>(Closest(&f[j * M], M, level) + 1), md - 3), 4.0);
            edge = std::max(edge, std::fabs(stdClose - close[j]));
        }
        // The two spare rows keep every read inside the buffer: delta lies between 2 and 2E - 2,
        // and the buffer holds M + 2E values.
        const auto E = static_cast<std::size_t>(edge) + 2;
        // Coarse shift: each crossing row onto the median curve's, extending the curve beyond both ends.
        TVec sample(M + 2 * E);
        for (std::size_t j = 0; j < KS; ++j) {
            const double* c = &f[j * M];
            const double lowD = c[2] - c[0], highD = c[M - 1] - c[M - 3];
            for (std::size_t n = 1; n <= E; ++n) {
                sample[E - n] = c[0] - static_cast<double>(n) * lowD;
                sample[E + M + n - 1] = c[M - 1] - static_cast<double>(n) * highD;
            }
            std::copy(c, c + M, sample.begin() + static_cast<std::ptrdiff_t>(E));
            // Start of the copy within the extended curve. With stdClose 40 and crossing rows 37
            // and 45, edge is 5 and E is 7: the first sample starts at 4, three rows before its
            // own data, and the second at 12, five rows into it. Both then have their crossing at
            // row 40.
            const auto delta = static_cast<std::size_t>(static_cast<double>(E) - (stdClose - close[j]));
            std::copy(sample.begin() + static_cast<std::ptrdiff_t>(delta),
                      sample.begin() + static_cast<std::ptrdiff_t>(delta + M),
                      f.begin() + static_cast<std::ptrdiff_t>(j * M));
        }
        // The buffer is reused for each sample, so this keeps the last selected one, extended but
        // not yet moved.
        r.LastSample = sample;
        // Fine shift from the line of each sample over the window.
        TVec F(7 * KS);
        // The level is in percent here, so this means below 0.2 percent. The choice is shared: one
        // value at or below zero in any sample's window puts all samples back on the linear fit,
        // because they are compared with one reference line.
        bool useLog = level < 0.2;
        for (std::size_t j = 0; j < KS; ++j)
            for (std::size_t i = 0; i < 7; ++i) {
                F[i + 7 * j] = f[sc - 3 + i + j * M];
                useLog = useLog && F[i + 7 * j] > 0;
            }
        ArrayValues::TLine stdCoef = stdLin;
        if (useLog) {
            for (double& v : F)
                v = std::log(v);
            stdCoef = stdLog;
        }
        // Sums of the least-squares equations for a line over the window temperatures. They are
        // the same for every sample, so they are built once; for temperatures 1 to 7, a11 is 140,
        // a12 is 28 and det is 7 * 140 - 28 * 28 = 196.
        double a11 = 0, a12 = 0;
        for (double v : t) {
            a11 += v * v;
            a12 += v;
        }
        const double a22 = 7, det = a11 * a22 - a12 * a12;
        for (std::size_t j = 0; j < KS; ++j) {
            double b1 = 0, b2 = 0;
            for (std::size_t i = 0; i < 7; ++i) {
                b1 += t[i] * F[i + 7 * j];
                b2 += F[i + 7 * j];
            }
            const double lin = (a22 * b1 - a12 * b2) / det, cst = (a11 * b2 - a12 * b1) / det;
            // Mean gap between the reference line and the sample's line over the window, divided
            // by the sample's slope. With both slopes -10 and intercepts 850 and 840, it is 70 /
            // -70 = -1: reading the sample one degree lower lands it on the reference.
            double deltaT = ((stdCoef.Slope - lin) * a12 + (stdCoef.Intercept - cst) * a22) / (lin * a22);
            // A flat window gives no fine shift: the sample keeps its coarse shift alone.
            if (!std::isfinite(deltaT)) deltaT = 0;
            // The added 1 makes the one-step move: with deltaT 0, w is 1 and row n takes row n +
            // 1. With dT 0.5 and deltaT 0.1, w is 1.2, so the blend reaches slightly past row n +
            // 1 along the same line.
            const double w = 1 + deltaT / dT;
            double* out = &r.Flors[pos[j] * M];
            const double* c = &f[j * M];
            // Stops one row early because row n needs row n + 1; the last row keeps the 0 it was
            // assigned above.
            for (std::size_t n = 0; n + 1 < M; ++n)
                out[n] = (1 - w) * c[n] + w * c[n + 1];
        }
        // Rows taken from the low-end extension of a steep curve can rise far above the normal
        // range. Curves passed through at level 0 skip this cap.
        for (double& v : r.Flors)
            if (v > 150) v = 150;
        r.Shifted = true;
    }
    // Derivative per degree, flat beyond the point of least fall after the crossing row.
    r.DFlors.assign(M * K, 0.0);
    if (M < 2) mlfError(IndexExceeds);
    for (std::size_t k = 0; k < K; ++k) {
        const double* s = &r.Flors[k * M];
        double* d = &r.DFlors[k * M];
        // Central differences need a neighbour on each side, so the two end rows copy theirs
        // afterwards.
        for (std::size_t n = 1; n + 1 < M; ++n)
            d[n] = (s[n + 1] - s[n - 1]) / (2 * dT);
        d[0] = d[1];
        d[M - 1] = d[M - 2];
        // Must come before the unsigned M - 4, which would wrap round for fewer than four rows.
        // This is the size limit that applies at level 0.
        if (stdClose < 1 || static_cast<double>(M) - 3 < 1)
            mlfError("Subscript indices must either be real positive integers or logicals.");
        // The search ends at row M - 3 because the next derivative already uses the last row,
        // which is 0 in a shifted curve. The fill below overwrites those end rows.
        const auto from = static_cast<std::size_t>(stdClose) - 1, to = M - 4;
        if (from > to) mlfError("Index exceeds matrix dimensions.");
        double best = std::numeric_limits<double>::quiet_NaN();
        std::size_t at = from;
        for (std::size_t n = from; n <= to; ++n)
            if (!std::isnan(d[n]) && (std::isnan(best) || d[n] > best)) {
                best = d[n];
                at = n;
            }
        for (std::size_t n = at; n < M; ++n)
            d[n] = best;
    }
    return r;
}

const char* const TsIn[] = {"TempsIn",      "FlorsIn", "ShiftLevel", "Call", "MaxPossibleSamples",
                            "DebugFileName"};
const char* const TsOut[] = {"ShiftedTemps", "ShiftedFlors", "ShiftedDFlors", "Err"};
const char ShiftContext[] = "Error occured in Scanning Temperature Shift";
void TsBody(int, mxArray** out, mxArray* const* in);
const TRoutine Ts{LibraryName, "ScanningTShift_Interface", 1, 6, 4, TsOut, TsBody, TsIn};
void TsBody(int, mxArray** out, mxArray* const* in) {
    TVar temps, flors, dflors;
    std::string err;
    const int token = mclEnterTryContext();
    try {
        mlfWarningState("off");
        // Inputs are saved before they are checked, so the file also records rejected ones. A
        // failure to write it ends the call with error 6430.
        const std::string debug = ArrayValues::Text(Input(Ts, in, 5));
        if (!debug.empty()) {
            std::vector<TNamed> vars;
            for (int k = 0; k < 6; ++k)
                vars.push_back({TsIn[k], in[k]});
            SaveVariables(debug.c_str(), vars);
        }
        // Set before the checks so that errors 6011 and 6012 return empty arrays beside their
        // text.
        temps = mclCreateEmptyArray();
        flors = mclCreateEmptyArray();
        dflors = mclCreateEmptyArray();
        mxArray* tIn = Input(Ts, in, 0);
        mxArray* fIn = Input(Ts, in, 1);
        // Dividing the element count by the rows folds higher dimensions into columns; an array
        // without elements uses its column count, which avoids dividing by zero rows.
        const std::size_t M = mxGetM(fIn),
                          K = mxGetNumberOfElements(fIn) ? mxGetNumberOfElements(fIn) / M : mxGetN(fIn);
        const std::size_t Mt = mxGetM(tIn),
                          Kt = mxGetNumberOfElements(tIn) ? mxGetNumberOfElements(tIn) / Mt : mxGetN(tIn);
        const TVec levelV = Doubles(Input(Ts, in, 2));
        // False for an empty level, which therefore passes the 6012 checks. A level with several
        // values gets 6012 only if all of them are out of range on the same side.
        const auto allOf = [&](bool (*test)(double)) {
            if (levelV.empty()) return false;
            for (double v : levelV)
                if (!test(v)) return false;
            return true;
        };
        if (std::min({M, K, Mt, Kt}) == 0 || M != Mt || Kt != 1) {
            err = std::string("Error 6011: ") + ShiftContext + "\r\n" + "Incorrect input dimensions";
        } else if (allOf([](double v) { return v > 99; }) || allOf([](double v) { return v < 0; })) {
            err = std::string("Error 6012: ") + ShiftContext + "\r\n" + "Incorrect value of ShiftLevel";
        } else {
            double level = levelV.size() == 1
                               ? levelV[0]
                               : (levelV.empty() ? 0 : std::numeric_limits<double>::quiet_NaN());
            // Raised inside the try block, so an empty or multi-valued level comes back as error
            // 6430.
            if (levelV.size() != 1) mlfError("Matrix dimensions must agree.");
            // A fraction becomes a percentage: 0.05 turns into 5 and 0.001 into 0.1, which is low
            // enough for the log fit. Exactly 1 stays 1 percent.
            if (level > 0 && level < 1) level *= 100;
            // Call is not read at level 0, where no samples are selected.
            const TVec call = level != 0 ? Doubles(Input(Ts, in, 3)) : TVec{};
            const TShift s = Shift(Doubles(tIn), Doubles(fIn), M, K, level, call);
            // Without a shift, an earlier Sample stays in the global workspace.
            if (s.Shifted) mexPutVariable("global", "Sample", NewColumn(s.LastSample));
            // The axis is returned unchanged, since the shift is carried by the curve values.
            temps = mxDuplicateArray(tIn);
            flors = NewMatrix(M, K, s.Flors);
            dflors = NewMatrix(M, K, s.DFlors);
        }
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        // Discards whatever was built before the failure, so an error text is never paired with
        // partial results.
        mclCatchTryContext(token);
        temps = mclCreateEmptyArray();
        flors = mclCreateEmptyArray();
        dflors = mclCreateEmptyArray();
        err = std::string("Error 6430: ") + "Matlab Error occured in Scanning Temperature Shift" + "\r\n" +
              mlfLasterr();
    }
    Move(out[0], temps);
    Move(out[1], flors);
    Move(out[2], dflors);
    Set(out[3], mxCreateString(err.c_str()));
}

void StartNothing() {}
void StopNothing() {}

} // namespace ScanTempShift1

using namespace ScanTempShift1;

// Each routine gets two entries: the mlx form takes argument counts and arrays, while the mlf form
// has one parameter per value and returns the first output directly. For the shift, ShiftedTemps
// is returned and the other three outputs go through pointers.
TN_FRAME_MLX(ScanningTShift_Interface, Ts)
TN_FRAME_MLX(ScanningFindTemp, Ft)
TN_FRAME_MLX(ScanningFitFunction, Ff)
TN_FRAME_MLF(ScanningTShift_Interface, Ts,
             (mxArray * *ShiftedFlors, mxArray** ShiftedDFlors, mxArray** Err, mxArray* TempsIn,
              mxArray* FlorsIn, mxArray* ShiftLevel, mxArray* Call, mxArray* MaxPossibleSamples,
              mxArray* DebugFileName),
             ShiftedFlors, ShiftedDFlors, Err, TempsIn, FlorsIn, ShiftLevel, Call, MaxPossibleSamples,
             DebugFileName)
TN_FRAME_MLF(ScanningFindTemp, Ft, (mxArray * Temps, mxArray* Flors, mxArray* ShiftLevel), Temps, Flors,
             ShiftLevel)
TN_FRAME_MLF(ScanningFitFunction, Ff, (mxArray * TempShiftGuess), TempShiftGuess)

namespace ScanTempShift1 {
// Pairs each descriptor with its mlx entry, so it has to follow the frame lines that define those
// functions.
const TLibraryDecl Library{
    LibraryName,
    {{&Ts, mlxScanningTShift_Interface}, {&Ft, mlxScanningFindTemp}, {&Ff, mlxScanningFitFunction}},
    {},
    {},
    {{libmmfileInitialize, libmmfileTerminate},
     {StartNothing, StopNothing},
     {StartNothing, StopNothing},
     {StartNothing, StopNothing}}};
} // namespace ScanTempShift1

TN_FRAME_START_STOP(ScanTempShift1, ScanTempShift1::Library)
