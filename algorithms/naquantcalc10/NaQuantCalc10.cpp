// libNaQuantCalc10.so: nucleic acid quantified by mean fluorescence. NAQuant_Check_Interface checks the shapes
// of the inputs and the value of Alpha and gives every sample's mean fluorescence; NAQuant_Interface fits the
// straight line of mean fluorescence against concentration through the standards, reads every sample's
// concentration back from it and marks by its sign an estimate outside the range of the known concentrations.

#include "algorithms/common/ArrayValues.h"
#include "algorithms/common/CalibFrame.h"
#include "platform/mx/mclVersion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Calculates nucleic acid concentrations from fluorescence readings and exports two entries to do
// it. The check entry validates the input shapes and Alpha, then averages each column of readings.
// The quantification entry calls that check first, stops if it returned a text, and otherwise
// fits, inverts and sign-marks. Both bodies store their outputs early and replace them as they go,
// so a run-time error leaves the last stored state beside the error text. The two prefix constants
// must exist before either body can report such an error, which the start and stop pairs in the
// declaration at the end take care of.
TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace NaQuantCalc10 {

using namespace CalibFrame;
using namespace ArrayValues;

const char Library[] = "NaQuantCalc10";

// Made by the start functions and dropped by the stop functions below; the catch blocks of both
// bodies read them, so they must be live whenever an entry runs.
TConst QuantPrefix, CheckPrefix;
void StartQuant() {
    QuantPrefix.Make(mxCreateString("NAQuant error: "));
}
void StopQuant() {
    QuantPrefix.Drop();
}
void StartCheck() {
    CheckPrefix.Make(mxCreateString("NAQuant_Check_Interface error: "));
}
void StopCheck() {
    CheckPrefix.Drop();
}

// The order fixes the indices passed to Input: 2 is Fluors, 3 Concs, 4 Replicates, 5 SampleType, 6
// Alpha.
const char* const InNames[] = {"Time", "Temps", "Fluors", "Concs", "Replicates", "SampleType", "Alpha"};

// ---- NAQuant_Check_Interface (7 inputs, 2 outputs) with its local check

bool SizeIs(mxArray* a, mwSize m, mwSize n) {
    // Orientation counts: for five samples a 1 x 5 row passes and a 5 x 1 column fails.
    return mxGetNumberOfDimensions(a) == 2 && mxGetM(a) == m && mxGetN(a) == n;
}

void CheckBody(int nargout, mxArray** out, mxArray* const* in);
const char* const CheckOut[] = {"MeanFluors", "ErrMsg"};
// 46 is the line number that argument-count errors quote for this routine.
const TRoutine Check{Library, "NAQuant_Check_Interface", 46, 7, 2, CheckOut, CheckBody, InNames};

// NAQuantDataCheck: the first failing check's text, or the bare message of a run-time error; "" when all pass.
std::string DataCheck(mxArray* const* in) {
    // Each way out closes the try context: the normal return leaves it and the handler catches it.
    // mlfError throws, so a failing check lands in the handler and its text comes back through
    // mlfLasterr.
    const int token = mclEnterTryContext();
    try {
        mxArray* time = Input(Check, in, 0);
        // Time sets the shape the others are held to: M readings (rows) by S samples (columns).
        const mwSize M = mxGetM(time), S = mxGetN(time);
        if (!SizeIs(Input(Check, in, 1), M, S)) mlfError("Temperature & Time matrices of different size.");
        if (!SizeIs(Input(Check, in, 2), M, S)) mlfError("Fluorescence & Time matrices of different size.");
        if (!SizeIs(Input(Check, in, 3), 1, S)) mlfError("Concentrations matrix incorrectly sized.");
        if (!SizeIs(Input(Check, in, 4), 1, S)) mlfError("Replicates matrix incorrectly sized.");
        if (!SizeIs(Input(Check, in, 5), 1, S)) mlfError("Sample Type matrix incorrectly sized.");
        mxArray* alpha = Input(Check, in, 6);
        if (!SizeIs(alpha, 1, 1)) mlfError("Alpha incorrectly sized.");
        const double a = Doubles(alpha)[0];
        // The limits themselves pass: 0 and 1 are valid.
        if (a < 0 || a > 1) mlfError("Invalid value of Alpha");
        mclLeaveTryContext(token);
        return {};
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        return mlfLasterr();
    }
}

void CheckBody(int, mxArray** out, mxArray* const* in) {
    const int token = mclEnterTryContext();
    try {
        // Both outputs get a value before anything can fail, so a failed check returns an empty
        // array beside its text.
        Set(out[1], mxCreateString(""));
        Set(out[0], mclCreateEmptyArray());
        const std::string err = DataCheck(in);
        Set(out[1], mxCreateString(err.c_str()));
        if (!err.empty()) {
            mclLeaveTryContext(token);
            return;
        }
        mxArray* fluors = Input(Check, in, 2);
        const mwSize M = mxGetM(fluors), S = mxGetN(fluors);
        const std::vector<double> f = Doubles(fluors);
        std::vector<double> mean(S, NaN());
        Set(out[0], NewRow(mean));
        for (mwSize k = 0; k < S; ++k) {
            double s = 0;
            // Values lie column by column: with M = 2, sample k = 2 reads f[4] and f[5], so 99 and
            // 101 give 100.
            for (mwSize i = 0; i < M; ++i)
                s += f[i + M * k];
            mean[k] = s / static_cast<double>(M);
        }
        Set(out[0], NewRow(mean));
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        // Only errors raised after DataCheck get the prefix; those inside it were already caught
        // there and return as bare text.
        Set(out[1], mxCreateString((Text(CheckPrefix) + mlfLasterr()).c_str()));
    }
}

// ---- NAQuant_Interface (7 inputs, 3 outputs)

void QuantBody(int nargout, mxArray** out, mxArray* const* in);
const char* const QuantOut[] = {"Results", "ModelStats", "ErrMsg"};
const TRoutine Quant{Library, "NAQuant_Interface", 61, 7, 3, QuantOut, QuantBody, InNames};

// NaN sorts last, which keeps the ordering consistent for std::sort, and never equals another NaN,
// so each one counts: {10, NaN, 10, NaN} gives 3. The vector is taken by value because sorting
// reorders it.
std::size_t DistinctCount(std::vector<double> v) {
    std::sort(v.begin(), v.end(), [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    return static_cast<std::size_t>(std::unique(v.begin(), v.end(), [](double a, double b) { return a == b; }) - v.begin());
}

void QuantBody(int, mxArray** out, mxArray* const* in) {
    const int token = mclEnterTryContext();
    try {
        Set(out[2], mxCreateString(""));
        Set(out[0], mclCreateEmptyArray());
        mxArray* checkErr = nullptr;
        // One pointer is enough: the check's first output is the return value and only ErrMsg goes
        // through the list.
        mxArray** checkOuts[1] = {&checkErr};
        TVar meanFluors;
        meanFluors = ArrayEntry(Check, checkOuts, in);
        // The check's text is handed on as it stands, without this routine's prefix.
        Set(out[2], checkErr);
        // A failed check leaves the model statistics unassigned.
        if (!mxIsEmpty(out[2])) {
            mclLeaveTryContext(token);
            return;
        }
        const std::vector<double> mf = Doubles(meanFluors);
        const std::size_t S = mxGetN(meanFluors);
        // Three rows per sample, stored by column, so 3 * k is row 1 of sample k; rows 2 and 3
        // stay 0.
        std::vector<double> results(3 * S, 0.0);
        Set(out[0], NewMatrix(3, S, results));
        // Stored before the inputs are read, so the early return below and a later error both
        // leave eight zeros.
        Set(out[1], NewMatrix(1, 8, std::vector<double>(8, 0.0)));
        const std::vector<double> concs = Doubles(Input(Quant, in, 3));
        const std::vector<double> replicates = Doubles(Input(Quant, in, 4));
        const std::vector<double> type = Doubles(Input(Quant, in, 5));
        std::vector<std::size_t> stdList;
        // Type 1 marks a standard; its position is kept counted from one, as At is given it.
        for (std::size_t k = 0; k < type.size(); ++k)
            if (type[k] == 1) stdList.push_back(k + 1);
        std::vector<double> stdReplicates, stdConcs, stdFluors;
        for (std::size_t k : stdList) {
            stdReplicates.push_back(At(replicates, k));
            stdConcs.push_back(At(concs, k));
            stdFluors.push_back(At(mf, k));
        }
        // A line needs two different concentrations, and the labels must differ too. Too few is
        // not an error: the zeros stay and the text stays empty.
        if (DistinctCount(stdReplicates) < 2 || DistinctCount(stdConcs) < 2) {
            mclLeaveTryContext(token);
            return;
        }
        // Concentration is x and fluorescence y, so reading back inverts the line: 20 at 10 and
        // 200 at 100 give slope 2 and intercept 0, and a mean of 300 gives 150.
        const TLine p = PolyfitLine(stdConcs, stdFluors);
        for (std::size_t k = 0; k < S; ++k)
            results[3 * k] = (mf[k] - p.Intercept) / p.Slope;
        Set(out[0], NewMatrix(3, S, results));
        TVar corr, x, y;
        x = NewRow(stdConcs);
        y = NewRow(stdFluors);
        corr = mlfCorrcoef(x, y);
        const double r = mxGetPr(corr)[2]; // element (1,2)
        Set(out[1], NewMatrix(1, 8, {p.Slope, NaN(), NaN(), p.Intercept, NaN(), NaN(), r, NaN()}));
        // Must come before the marking below, where a minus sign means out of range: a negative
        // estimate left in place would look like a mark.
        for (std::size_t k = 0; k < S; ++k)
            if (results[3 * k] < 0) results[3 * k] = 0;
        Set(out[0], NewMatrix(3, S, results));
        // Taken over the concentrations of all samples, not just the standards; the test for c > 0
        // keeps the zeros given for unknowns from becoming the minimum.
        double minConcs = NaN();
        for (double c : concs)
            if (c > 0 && (std::isnan(minConcs) || c < minConcs)) minConcs = c;
        // No positive concentration: a comparison with an empty minimum.
        if (std::isnan(minConcs) && S != 1) mlfError("Matrix dimensions must agree.");
        for (std::size_t k = 0; k < S; ++k)
            if (results[3 * k] < minConcs) results[3 * k] = -results[3 * k];
        Set(out[0], NewMatrix(3, S, results));
        double maxConcs = NaN();
        for (double c : concs)
            if (!std::isnan(c) && (std::isnan(maxConcs) || c > maxConcs)) maxConcs = c;
        // Estimates already marked are negative and so below this maximum, and cannot be flipped
        // back. With a maximum of 100, 150 becomes -150.
        for (std::size_t k = 0; k < S; ++k)
            if (results[3 * k] > maxConcs) results[3 * k] = -results[3 * k];
        Set(out[0], NewMatrix(3, S, results));
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        Set(out[2], mxCreateString((Text(QuantPrefix) + mlfLasterr()).c_str()));
    }
}

} // namespace NaQuantCalc10

using namespace NaQuantCalc10;

// The first output is the return value, the others come back through pointers, and the seven
// inputs follow in the order of InNames.
TN_FRAME_MLF(NAQuant_Interface, Quant,
             (mxArray * *ModelStats, mxArray** ErrMsg, mxArray* Time, mxArray* Temps, mxArray* Fluors,
              mxArray* Concs, mxArray* Replicates, mxArray* SampleType, mxArray* Alpha),
             ModelStats, ErrMsg, Time, Temps, Fluors, Concs, Replicates, SampleType, Alpha)
TN_FRAME_MLX(NAQuant_Interface, Quant)
TN_FRAME_MLF(NAQuant_Check_Interface, Check,
             (mxArray * *ErrMsg, mxArray* Time, mxArray* Temps, mxArray* Fluors, mxArray* Concs,
              mxArray* Replicates, mxArray* SampleType, mxArray* Alpha),
             ErrMsg, Time, Temps, Fluors, Concs, Replicates, SampleType, Alpha)
TN_FRAME_MLX(NAQuant_Check_Interface, Check)

namespace NaQuantCalc10 {

// The whole library from one table: the math library's module first, then one module per routine in table
// order.
const TLibraryDecl Declaration{
    Library,
    {{&Quant, mlxNAQuant_Interface}, {&Check, mlxNAQuant_Check_Interface}},
    {},
    {},
    {{libmmfileInitialize, libmmfileTerminate}, {StartQuant, StopQuant}, {StartCheck, StopCheck}},
};

} // namespace NaQuantCalc10

TN_FRAME_START_STOP(NaQuantCalc10, NaQuantCalc10::Declaration)
