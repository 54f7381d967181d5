// libStdCurveFit15.so: the standard curve of a run. StdCurve_Interface presets the outputs, runs the fit
// StdCurve and flags the samples whose log concentration lies outside the standards' range; StdCurve reduces the
// standard replicates to one median crossing point per concentration, fits the straight line of crossing point
// against log concentration and inverts it, replaces the conversion by the native curve VeltraStdCrv when the
// line misses the standards by more than their spread, and shifts the results by an in-run calibrator.

#include "algorithms/common/ArrayValues.h"
#include "algorithms/common/CalibFrame.h"
#include "algorithms/common/NativeStub.h"
#include "platform/mx/mclVersion.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace StdCurveFit15 {

using namespace CalibFrame;
using namespace ArrayValues;

const char Library[] = "StdCurveFit15";

// ---- module constants: the entry's and the fit's (the native stub has none)
TConst IfFitErrorPreset, IfCode, IfContext;
TConst FitErrorPreset, SingleSpan, ZeroCoefficient, LinkStep, NativeTolerance, TwoConcentrations;

void StartInterface() {
    // A failed call and a single concentration report the same fit error on every run.
    IfFitErrorPreset.Make(mlfScalar(0));
    IfCode.Make(mxCreateString("Error 6520: "));
    IfContext.Make(mxCreateString("Matlab Error occured in Standard Curve"));
}
void StopInterface() {
    IfContext.Drop();
    IfCode.Drop();
    IfFitErrorPreset.Drop();
}
void StartFit() {
    FitErrorPreset.Make(mlfScalar(0));
    SingleSpan.Make(mlfScalar(1e4 * 2.220446049250313e-16));
    ZeroCoefficient.Make(mlfScalar(2.220446049250313e-16));
    LinkStep.Make(mlfScalar(1e-05));
    NativeTolerance.Make(mlfScalar(1));
    TwoConcentrations.Make(mxCreateString("At least two standard concentrations are required"));
}
void StopFit() {
    TwoConcentrations.Drop();
    NativeTolerance.Drop();
    LinkStep.Drop();
    ZeroCoefficient.Drop();
    SingleSpan.Drop();
    FitErrorPreset.Drop();
}
void StartNothing() {}
void StopNothing() {}

// ---- StdCurve (6 inputs, 7 outputs)

void FitBody(int nargout, mxArray** out, mxArray* const* in);
const char* const FitIn[] = {"CpStdIn", "LogConcStdIn", "CpOut", "CpInRun", "LogConcInRun", "Method"};
const char* const FitOut[] = {"LogConcOut", "Efficiency", "FitError", "LinkConc", "M_Slope", "YIntercept", "ErrMsg"};
const TRoutine Fit{Library, "StdCurve", 1, 6, 7, FitOut, FitBody, FitIn};

// Ascending order with NaN after every number; equal values keep their order. 0-based positions.
std::vector<std::size_t> SortOrder(const std::vector<double>& v) {
    std::vector<std::size_t> order(v.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
        return std::isnan(v[q]) ? !std::isnan(v[p]) : v[p] < v[q];
    });
    return order;
}

// The run time's min and max of a value list: NaN skipped, NaN when every value is NaN.
double Least(const std::vector<double>& v) {
    double r = NaN();
    for (double x : v)
        if (!std::isnan(x) && (std::isnan(r) || x < r)) r = x;
    return r;
}
double Largest(const std::vector<double>& v) {
    double r = NaN();
    for (double x : v)
        if (!std::isnan(x) && (std::isnan(r) || x > r)) r = x;
    return r;
}

// Standard deviation divided by n - 1; 0 for one value, NaN for none.
double Deviation(const std::vector<double>& v) {
    if (v.empty()) return NaN();
    if (v.size() == 1) return std::isfinite(v[0]) ? 0.0 : NaN();
    const double m = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    double s = 0;
    for (double x : v)
        s += (x - m) * (x - m);
    return std::sqrt(s / static_cast<double>(v.size() - 1));
}

// The native curve, run through the library's stub (as mlfVVeltraStdCrv: eight inputs, no output); it writes the log concentrations of the
// queries into `result` and may reorder the standards' arrays in place, which the caller reads afterwards.
void NativeCurve(mxArray* conc, mxArray* cpMedian, mxArray* cpDev, double numConc, mxArray* queries,
                 mxArray* result, double numQueries) {
    NativeStub::Run(Library, "VeltraStdCrv", 0, nullptr,
                    {conc, cpMedian, cpDev, S(numConc), S(Num(NativeTolerance)), queries, result, S(numQueries)});
}

void FitBody(int, mxArray** out, mxArray* const* in) {
    const int token = mclEnterTryContext();
    try {
        Set(out[6], mxCreateString(""));
        mlfWarningState("off");
        mxArray* cpOutArray = Input(Fit, in, 2);
        const std::vector<mwSize> outDims = DimsOf(cpOutArray);
        Set(out[0], Zeros(outDims));
        Set(out[1], Zeros(outDims));
        Set(out[2], S(Num(FitErrorPreset)));
        Set(out[3], S(0));
        Set(out[4], S(0));
        Set(out[5], S(0));
        const std::vector<double> cpStdIn = Doubles(Input(Fit, in, 0));
        const std::vector<double> cpOut = Doubles(cpOutArray);
        const std::vector<double> method = Doubles(Input(Fit, in, 5));

        // Standards used: with Method 1 only those within 2 cycles of the samples (both bounds strict).
        std::vector<double> cpStd, logStd;
        std::vector<double> isOne(method.size());
        for (std::size_t k = 0; k < method.size(); ++k)
            isOne[k] = method[k] == 1 ? 1 : 0;
        if (IsTrue(isOne)) {
            if (cpOut.empty()) mlfError("Matrix dimensions must agree.");
            const std::vector<double> logStdIn = Doubles(Input(Fit, in, 1));
            const double lo = Least(cpOut) - 2, hi = Largest(cpOut) + 2;
            for (std::size_t k = 0; k < cpStdIn.size(); ++k)
                if (cpStdIn[k] > lo && cpStdIn[k] < hi) {
                    cpStd.push_back(cpStdIn[k]);
                    logStd.push_back(At(logStdIn, k + 1));
                }
        } else {
            cpStd = cpStdIn;
            logStd = Doubles(Input(Fit, in, 1));
        }

        // A standard without a crossing point (its curve could not be placed) or without a concentration says
        // nothing about the line: it is left out, so that it cannot make every result undefined.
        if (cpStd.size() == logStd.size()) {
            std::vector<double> cps, logs;
            for (std::size_t k = 0; k < cpStd.size(); ++k) {
                const double lc = logStd[k];
                if (!std::isfinite(cpStd[k]) || !std::isfinite(lc)) continue;
                cps.push_back(cpStd[k]);
                logs.push_back(lc);
            }
            if (cps.size() != cpStd.size()) {
                cpStd = std::move(cps);
                logStd = std::move(logs);
            }
        }

        mxArray* cpInRun = Input(Fit, in, 3);
        TVar medCpInRun;
        if (!mxIsEmpty(cpInRun)) medCpInRun = mlfMedian(cpInRun);

        // Distinct log concentrations, ascending; median and spread of the crossing points of each.
        std::vector<double> unique;
        for (std::size_t k : SortOrder(logStd))
            if (unique.empty() || !(unique.back() == logStd[k])) unique.push_back(logStd[k]);
        const std::size_t numConc = unique.size();
        std::vector<double> cpMedian(numConc), cpDev(numConc);
        for (std::size_t i = 0; i < numConc; ++i) {
            std::vector<double> replicates;
            for (std::size_t k = 0; k < logStd.size(); ++k)
                if (logStd[k] == unique[i]) replicates.push_back(At(cpStd, k + 1));
            cpMedian[i] = Median(replicates);
            cpDev[i] = Deviation(replicates);
        }

        // One concentration: every sample gets it; no line, no shift, and the text says why (a slope and an
        // efficiency of 0 are no results).
        if (!logStd.empty() && Least(logStd) + Num(SingleSpan) > Largest(logStd)) {
            const double only = Median(logStd);
            Set(out[1], Zeros(outDims));
            std::vector<double> same(cpOut.size(), only);
            Set(out[0], NewArray(outDims, same));
            Set(out[6], mxCreateString(Text(TwoConcentrations).c_str()));
            mclLeaveTryContext(token);
            return;
        }

        // The straight line and its inversion.
        TLine line = PolyfitLine(unique, cpMedian);
        std::vector<double> residue(numConc);
        double squares = 0;
        for (std::size_t i = 0; i < numConc; ++i) {
            residue[i] = std::fabs(Polyval(line, unique[i]) - cpMedian[i]);
            squares += residue[i] * residue[i];
        }
        Set(out[2], S(std::sqrt(squares) / static_cast<double>(numConc)));
        if (line.Slope == 0) line.Slope = Num(ZeroCoefficient);
        if (line.Intercept == 0) line.Intercept = Num(ZeroCoefficient);
        const double efficiency = std::pow(10.0, -1.0 / line.Slope);
        Set(out[1], NewArray(outDims, std::vector<double>(cpOut.size(), efficiency)));
        Set(out[4], S(line.Slope));
        Set(out[5], S(line.Intercept));
        const TLine inverse{1.0 / line.Slope, -line.Intercept / line.Slope};
        std::vector<double> logConcOut(cpOut.size());
        for (std::size_t k = 0; k < cpOut.size(); ++k)
            logConcOut[k] = Polyval(inverse, cpOut[k]);
        Set(out[0], NewArray(outDims, logConcOut));
        TVar calcConcInRun;
        if (medCpInRun.A) {
            std::vector<double> med = Doubles(medCpInRun);
            for (double& x : med)
                x = Polyval(inverse, x);
            calcConcInRun = NewArray(DimsOf(medCpInRun), med);
        }
        std::size_t nonLinear = 0;
        for (std::size_t i = 0; i < numConc; ++i)
            if (residue[i] > cpDev[i]) ++nonLinear;

        std::vector<double> below2(method.size());
        for (std::size_t k = 0; k < method.size(); ++k)
            below2[k] = method[k] < 2 ? 1 : 0;

        // The native curve where the line misses the standards by more than their spread.
        if (numConc >= 4 && nonLinear > 0 && IsTrue(below2)) {
            TVar conc, median, dev, result;
            conc = NewColumn(unique);
            median = NewColumn(cpMedian);
            dev = NewColumn(cpDev);
            const std::size_t numberOut = cpOut.empty() ? 0 : *std::max_element(outDims.begin(), outDims.end());
            result = Zeros({numberOut, 1});
            NativeCurve(conc, median, dev, static_cast<double>(numConc), cpOutArray, result,
                        static_cast<double>(numberOut));
            const std::vector<double> L0 = Doubles(result);
            Set(out[0], mxDuplicateArray(result));
            // Local slopes over two steps of the samples in the order of their log concentrations; the link
            // concentration is where the last marked drop of that slope begins.
            const std::vector<std::size_t> sortNdx = SortOrder(L0);
            std::vector<double> C, L;
            for (std::size_t k : sortNdx) {
                C.push_back(At(cpOut, k + 1));
                L.push_back(L0[k]);
            }
            std::vector<double> M;
            for (std::size_t k = 0; k + 2 < L.size(); ++k)
                M.push_back((C[k + 2] - C[k]) / (L[k + 2] - L[k]));
            std::vector<std::size_t> tmpNdx;
            for (std::size_t k = 0; k < M.size(); ++k)
                if (!std::isnan(M[k])) tmpNdx.push_back(k);
            std::vector<double> dM;
            for (std::size_t k = 0; k + 1 < tmpNdx.size(); ++k)
                dM.push_back(M[tmpNdx[k + 1]] - M[tmpNdx[k]]);
            const double meanDM =
                dM.empty() ? NaN() : std::accumulate(dM.begin(), dM.end(), 0.0) / static_cast<double>(dM.size());
            const double bound = meanDM / static_cast<double>(tmpNdx.size());
            std::size_t lastDrop = 0; // 1-based position in dM, 0: none
            for (std::size_t k = 0; k < dM.size(); ++k)
                if (dM[k] < bound && std::fabs(dM[k]) > Num(LinkStep)) lastDrop = k + 1;
            if (lastDrop) Set(out[3], S(std::pow(10.0, L[tmpNdx[lastDrop - 1]])));

            // Fitted log concentration of every standard; the secant between the two highest gives the slope.
            TVar eff;
            eff = Zeros(DimsOf(median));
            NativeCurve(conc, median, dev, static_cast<double>(numConc), median, eff, static_cast<double>(numConc));
            // The native curve reorders the standards' arrays in place: read them as they are now.
            const std::vector<double> concNow = Doubles(conc), medianNow = Doubles(median), effNow = Doubles(eff);
            const std::vector<std::size_t> i = SortOrder(effNow);
            const std::size_t a = i[i.size() - 2], b = i[i.size() - 1];
            const double slope = (medianNow[a] - medianNow[b]) / (effNow[a] - effNow[b]);
            Set(out[1], S(std::pow(10.0, -1.0 / slope)));
            Set(out[4], S(slope));
            double logSquares = 0;
            for (std::size_t k = 0; k < numConc; ++k)
                logSquares += (effNow[k] - concNow[k]) * (effNow[k] - concNow[k]);
            Set(out[2], S(std::sqrt(logSquares) / static_cast<double>(numConc)));
            if (medCpInRun.A)
                NativeCurve(conc, median, dev, static_cast<double>(numConc), medCpInRun, calcConcInRun,
                            static_cast<double>(mxGetNumberOfElements(medCpInRun)));
        }

        // The in-run calibrator shifts every sample's log concentration.
        if (medCpInRun.A) {
            TVar delta;
            delta = mlfMean(mlfMinus(Input(Fit, in, 4), calcConcInRun), nullptr);
            Set(out[0], mlfPlus(out[0], delta));
        }
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        // The crossing points' shape when they were given at all: the catch itself never fails.
        const std::vector<mwSize> dims = in[2] ? DimsOf(in[2]) : std::vector<mwSize>{0, 0};
        Set(out[0], Zeros(dims));
        Set(out[1], Zeros(dims));
        Set(out[2], S(0));
        Set(out[6], mxCreateString(mlfLasterr()));
    }
}

// ---- StdCurve_Interface (7 inputs, 8 outputs)

void InterfaceBody(int nargout, mxArray** out, mxArray* const* in);
const char* const InterfaceIn[] = {"CpStdIn", "LogConcStdIn", "CpOut", "CpInRun", "LogConcInRun", "Method",
                                   "DebugFileName"};
const char* const InterfaceOut[] = {"LogConcOut", "Efficiency", "FitError", "SampleFlag", "LinkConc", "Slope",
                                    "YIntercept", "ErrMsg"};
const TRoutine Interface{Library, "StdCurve_Interface", 1, 7, 8, InterfaceOut, InterfaceBody, InterfaceIn};

// zeros(1, size(CpOut)): a row of the element count of an n x 1 column (the sizes after the first join in).
std::vector<mwSize> FlagDims(const std::vector<mwSize>& cpDims) {
    std::vector<mwSize> d{1};
    d.insert(d.end(), cpDims.begin(), cpDims.end());
    while (d.size() > 2 && d.back() == 1)
        d.pop_back();
    return d;
}

void InterfaceBody(int, mxArray** out, mxArray* const* in) {
    const int token = mclEnterTryContext();
    try {
        mlfWarningState("off");
        mxArray* debug = Input(Interface, in, 6);
        if (!mxIsEmpty(debug)) {
            const std::string file = Text(debug);
            if (!mxIsChar(debug)) mlfError("save: the file name must be a character row.");
            std::vector<TNamed> vars;
            for (int k = 0; k < 7; ++k)
                vars.push_back({InterfaceIn[k], in[k]});
            SaveVariables(file.c_str(), vars);
        }
        Set(out[7], mxCreateString(""));
        mxArray* cpOut = Input(Interface, in, 2);
        const std::vector<mwSize> cpDims = DimsOf(cpOut);
        Set(out[0], Zeros(cpDims));
        Set(out[1], Zeros(cpDims));
        Set(out[2], S(Num(IfFitErrorPreset)));
        Set(out[3], Zeros(FlagDims(cpDims)));
        Set(out[4], S(0));
        Set(out[5], S(0));
        Set(out[6], S(0));

        mxArray* fitOut[7] = {};
        mxArray** fitPtrs[6] = {&fitOut[1], &fitOut[2], &fitOut[3], &fitOut[4], &fitOut[5], &fitOut[6]};
        mxArray* fitIn[6] = {in[0], in[1], in[2], in[3], in[4], in[5]};
        fitOut[0] = ArrayEntry(Fit, fitPtrs, fitIn);
        Set(out[0], fitOut[0]);
        Set(out[1], fitOut[1]);
        Set(out[2], fitOut[2]);
        Set(out[4], fitOut[3]);
        Set(out[5], fitOut[4]);
        Set(out[6], fitOut[5]);
        Set(out[7], fitOut[6]);

        // Outside the range of every standard given (also those Method 1 left out); the limits themselves are in.
        const std::vector<double> logConc = Doubles(out[0]);
        const std::vector<double> logStdIn = Doubles(Input(Interface, in, 1));
        const double lo = Least(logStdIn), hi = Largest(logStdIn);
        std::vector<double> flags = Doubles(out[3]);
        for (std::size_t k = 0; k < logConc.size(); ++k)
            if (logConc[k] < lo || logConc[k] > hi) {
                if (k >= flags.size()) flags.resize(k + 1, 0.0); // an assignment beyond the end grows the row
                flags[k] = 1;
            }
        Set(out[3], flags.size() == mxGetNumberOfElements(out[3]) ? NewArray(DimsOf(out[3]), flags) : NewRow(flags));
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        const std::string text = Text(IfCode) + Text(IfContext) + "\r\n" + mlfLasterr();
        Set(out[7], mxCreateString(text.c_str()));
        const std::vector<mwSize> dims = in[2] ? DimsOf(in[2]) : std::vector<mwSize>{0, 0};
        Set(out[0], Zeros(dims));
        Set(out[1], Zeros(dims));
        Set(out[2], S(Num(IfFitErrorPreset)));
        Set(out[3], Zeros(FlagDims(dims)));
    }
}

} // namespace StdCurveFit15

using namespace StdCurveFit15;

TN_FRAME_MLF(StdCurve_Interface, Interface,
             (mxArray * *Efficiency, mxArray** FitError, mxArray** SampleFlag, mxArray** LinkConc,
              mxArray** Slope, mxArray** YIntercept, mxArray** ErrMsg, mxArray* CpStdIn,
              mxArray* LogConcStdIn, mxArray* CpOut, mxArray* CpInRun, mxArray* LogConcInRun, mxArray* Method,
              mxArray* DebugFileName),
             Efficiency, FitError, SampleFlag, LinkConc, Slope, YIntercept, ErrMsg, CpStdIn, LogConcStdIn,
             CpOut, CpInRun, LogConcInRun, Method, DebugFileName)

TN_FRAME_MLX(StdCurve_Interface, Interface)

TN_FRAME_MLF(StdCurve, Fit,
             (mxArray * *Efficiency, mxArray** FitError, mxArray** LinkConc, mxArray** M_Slope,
              mxArray** YIntercept, mxArray** ErrMsg, mxArray* CpStdIn, mxArray* LogConcStdIn, mxArray* CpOut,
              mxArray* CpInRun, mxArray* LogConcInRun, mxArray* Method),
             Efficiency, FitError, LinkConc, M_Slope, YIntercept, ErrMsg, CpStdIn, LogConcStdIn, CpOut,
             CpInRun, LogConcInRun, Method)

TN_FRAME_MLX(StdCurve, Fit)

// The native standard curve, run by name (the fit calls it directly through the run time).
TN_NATIVE_STUB_EXPORTS(VeltraStdCrv, Library)

namespace StdCurveFit15 {

// The native routine's row: inputs and outputs a variable list.
const mlfFunctionTableEntry NativeRow{"VeltraStdCrv", mlxVeltraStdCrv, -1, -1, nullptr};

// The whole library from one table: the file-based built-in part first, then one module per routine in table
// order.
const TLibraryDecl Declaration{
    Library,
    Joined({{&Interface, mlxStdCurve_Interface}, {&Fit, mlxStdCurve}}, SharedRows(&NativeRow, 1)),
    {},
    {},
    {{libmmfileInitialize, libmmfileTerminate},
     {StartInterface, StopInterface},
     {StartFit, StopFit},
     {StartNothing, StopNothing}},
};

} // namespace StdCurveFit15

TN_FRAME_START_STOP(StdCurveFit15, StdCurveFit15::Declaration)
