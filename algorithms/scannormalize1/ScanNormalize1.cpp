// libScanNormalize1.so: the gene-scanning normalisation. ScanningNorm_Interface takes the melt curves of a
// run and normalises every taking-part sample between two temperature windows (100 in the low window, 0 in
// the high one), with given windows or windows it chooses; the melt-curve presence call and the noise filter
// decide which samples take part; a sample whose curves hold values that are not numbers takes no part (it is
// negative and changes nothing of the others'). The detection routines and the noise filter are compiled once with the
// melt-analysis library and carried here as they are.

#include "algorithms/scancore1/scanning/ScanningRoutines.h"
#include "algorithms/scannormalize1/ScanNormalize.h"
#include "platform/mx/mclVersion.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

// Wraps the plain-value normalisation code as four routines of the array run time. A routine's
// body reads its inputs with Input, converts them to TVec and TMat, calls the computation and
// stores new arrays with Set. The scanning entry calls the computations directly, not through the
// other three routines: it picks given or searched windows, settles a call per sample, and both
// ways then meet in one normalising step that needs the windows, the smoothed temperatures and the
// calls. The TRoutine records tie names, counts and bodies together, and the frames and the
// declaration at the end export them.
TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

// The noise filter of the melt-analysis routines, carried by this library.
extern "C" mxArray* mlfSNRNegativeFilter(mxArray* Flors, mxArray* Noise, mxArray* InCall);

namespace ScanCore {
// The routine records and the library declaration below carry this name.
const char LibraryName[] = "ScanNormalize1";
} // namespace ScanCore

namespace ScanNormalize1 {

using namespace ScanCore;
using namespace ScanNormalize;
using ScanCore::Detection::TMat;

// Views an array as a matrix of curves; higher dimensions are folded into columns, so 50 by 2 by 3
// becomes 50 rows and 6 columns.
TMat MatOf(mxArray* a) {
    TMat m;
    m.M = mxGetM(a);
    // An empty array may have no rows, so its column count is read directly instead of dividing by
    // M.
    m.S = mxGetNumberOfElements(a) ? mxGetNumberOfElements(a) / m.M : mxGetN(a);
    m.V = Doubles(a);
    return m;
}
mxArray* ArrayOf(const TMat& m) {
    return NewMatrix(m.M, m.S, m.V);
}
// A 1 by 1 array counts as a row here, so a single value comes back from VectorLike through
// NewRow.
bool IsColumnArray(const mxArray* a) {
    return mxGetNumberOfDimensions(a) == 2 && mxGetN(a) == 1 && mxGetM(a) != 1;
}
// A vector in the orientation of the one it was taken from (a column from a column).
mxArray* VectorLike(const TVec& v, bool column) {
    return column ? NewColumn(v) : NewRow(v);
}
// A null, non-text or empty array gives an empty string. The buffer from mxArrayToString belongs
// to the caller, so it is copied and then freed.
std::string TextOf(mxArray* a) {
    if (!a || !mxIsChar(a) || mxIsEmpty(a)) return "";
    char* s = mxArrayToString(a);
    std::string t = s ? s : "";
    mxFree(s);
    return t;
}
// Returns zero-based positions in ascending order. A NaN fails tests such as v >= 70 or v > -1 but
// passes v != -1, so the choice of test decides what happens to it.
std::vector<std::size_t> Indices(const TVec& v, bool (*keep)(double)) {
    std::vector<std::size_t> r;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (keep(v[i])) r.push_back(i);
    return r;
}
// Column j of the result is column cols[j] of f, so callers must keep cols to map results back to
// samples. An empty list gives a matrix with no columns.
TMat Columns(const TMat& f, const std::vector<std::size_t>& cols) {
    TMat r(f.M, cols.size());
    for (std::size_t j = 0; j < cols.size(); ++j) {
        // Raises the run time's own error before reading past the matrix; the scanning entry
        // relies on this to refuse matrices with too few columns.
        if (cols[j] >= f.S) mlfError("Index exceeds matrix dimensions.");
        std::copy(f.Col(cols[j]), f.Col(cols[j]) + f.M, r.Col(j));
    }
    return r;
}
TMat Rows(const TMat& f, const std::vector<std::size_t>& rows) {
    TMat r(rows.size(), f.S);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] >= f.M) mlfError("Index exceeds matrix dimensions.");
        for (std::size_t k = 0; k < f.S; ++k)
            r(i, k) = f(rows[i], k);
    }
    return r;
}
TVec Pick(const TVec& v, const std::vector<std::size_t>& idx) {
    TVec r;
    for (std::size_t i : idx)
        r.push_back(v[i]);
    return r;
}

// ---- ScanningNormalizeFluors
const char* const NfIn[] = {"TempLimits", "Temps", "Fluors"};
const char* const NfOut[] = {"NormalizedTemps", "NormalizedFluors", "NormalizedDFluors", "Err"};
// Declared ahead because the record needs the body's address while the body needs the record to
// read its inputs; the other routines follow the same pattern.
void NfBody(int, mxArray** out, mxArray* const* in);
// The 3 and 4 are the numbers of inputs and outputs and must match the lengths of NfIn and NfOut.
const TRoutine Nf{LibraryName, "ScanningNormalizeFluors", 1, 3, 4, NfOut, NfBody, NfIn};
// The returned temperatures take the orientation of the Temps input, not of the limits. A
// normalisation that cannot be computed comes back as text in Err, while refused windows raise a
// run-time error that passes through here.
void NfBody(int, mxArray** out, mxArray* const* in) {
    mxArray* temps = Input(Nf, in, 1);
    const TNormalized r = NormalizeFluors(Doubles(Input(Nf, in, 0)), Doubles(temps), MatOf(Input(Nf, in, 2)));
    Set(out[0], VectorLike(r.Temps, IsColumnArray(temps)));
    Set(out[1], ArrayOf(r.Fluors));
    Set(out[2], ArrayOf(r.DFluors));
    Set(out[3], mxCreateString(r.Err.c_str()));
}

// ---- ScanningNormalizeFitObjective
const char* const FoIn[] = {"Fluors", "dFluors"};
const char* const FoOut[] = {"ObjValue"};
void FoBody(int, mxArray** out, mxArray* const* in);
const TRoutine Fo{LibraryName, "ScanningNormalizeFitObjective", 1, 2, 1, FoOut, FoBody, FoIn};
void FoBody(int, mxArray** out, mxArray* const* in) {
    const std::optional<double> v = FitObjective(MatOf(Input(Fo, in, 0)), MatOf(Input(Fo, in, 1)));
    // A missing score becomes an empty array, so a caller can tell it from a score of 0.
    Set(out[0], v ? mlfScalar(*v) : mclCreateEmptyArray());
}

// ---- ScanningAutoNormalizeFluors
const char* const AnIn[] = {"Temps", "Fluors", "DFluors"};
const char* const AnOut[] = {"TempLimits", "TmRange", "Negs", "Err"};
void AnOutputs(mxArray** out, const TAutoWindows& r) {
    Set(out[0], r.TempLimits.empty() ? mclCreateEmptyArray() : VectorLike(r.TempLimits, r.LimitsAsColumn));
    // A peak range never reached leaves the output without a value.
    if (r.TmRange) Set(out[1], VectorLike(*r.TmRange, r.TmRangeAsColumn));
    // After a failure there are no sample calls, and the empty output says so; the reason is in
    // the text that follows.
    Set(out[2], r.Failed ? mclCreateEmptyArray() : NewRow(r.Negs));
    Set(out[3], mxCreateString(r.Err.c_str()));
}
void AnBody(int, mxArray** out, mxArray* const* in);
const TRoutine An{LibraryName, "ScanningAutoNormalizeFluors", 1, 3, 4, AnOut, AnBody, AnIn};
void AnBody(int, mxArray** out, mxArray* const* in) {
    mxArray* temps = Input(An, in, 0);
    AnOutputs(out, AutoNormalizeFluors(Doubles(temps), IsColumnArray(temps), MatOf(Input(An, in, 1)),
                                       MatOf(Input(An, in, 2))));
}

// ---- ScanningNorm_Interface
const char* const SnIn[] = {"TempLimitsIn",   "TempsIn",   "FlorsIn", "SmoothTempsIn",      "SmoothFlorsIn",
                            "SmoothDFlorsIn", "MeltNoise", "CallIn",  "MaxPossibleSamples", "DebugFileName"};
const char* const SnOut[] = {"NormalizedTempsOut",
                             "NormalizedFlorsOut",
                             "NormalizedDFlorsOut",
                             "TempLimits",
                             "TmRange",
                             "Call",
                             "ErrMsg"};

// The samples (of K) whose columns of the given matrices (those given; the derivatives always) and whose noise
// (when given) are finite numbers throughout. A matrix with fewer columns says nothing of the samples beyond.
std::vector<std::size_t> FiniteSamples(std::initializer_list<const TMat*> curves, const TMat& derivatives,
                                       const TVec& noise, std::size_t K) {
    // Filled in ascending order, which the merging loops in SnBody depend on.
    std::vector<std::size_t> r;
    const auto finite = [](const TMat& m, std::size_t k) {
        if (k >= m.S) return true;
        const double* c = m.Col(k);
        return std::all_of(c, c + m.M, [](double v) { return std::isfinite(v); });
    };
    for (std::size_t k = 0; k < K; ++k) {
        // A sample beyond the end of the noise list is judged by its curves alone.
        bool ok = (k >= noise.size() || std::isfinite(noise[k])) && finite(derivatives, k);
        // Null entries stand for curves the caller does not want checked and are skipped.
        for (const TMat* m : curves)
            if (m) ok = ok && finite(*m, k);
        if (ok) r.push_back(k);
    }
    return r;
}

// Gives, for example, "Error 6002: Error occured in Scanning Normalization", a line break, then
// "Incorrect input dimensions". Codes 6003 and 6007 are single-line texts and are built without
// it.
std::string Coded(const char* err1, const char* err2, const std::string& third) {
    return std::string(err1) + err2 + "\r\n" + third;
}
const char NormContext[] = "Error occured in Scanning Normalization";

void SnBody(int, mxArray** out, mxArray* const* in);
const TRoutine Sn{LibraryName, "ScanningNorm_Interface", 1, 10, 7, SnOut, SnBody, SnIn};
// Runs the whole normalisation inside a trap, so that run-time errors become code 6425 in ErrMsg
// instead of reaching the caller. Results collect in local variables and go to the outputs once,
// at the end, whichever way the work finished. Steps store what they have decided before the next
// check, so an early stop still returns the windows or calls found so far.
void SnBody(int, mxArray** out, mxArray* const* in) {
    TVar nt, nf, ndf, limits, tmRange, call;
    std::string err;
    // The token must be given back exactly once, by mclLeaveTryContext on the normal way or
    // mclCatchTryContext after an error.
    const int token = mclEnterTryContext();
    try {
        mlfWarningState("off");
        const std::string debug = TextOf(Input(Sn, in, 9));
        // The inputs are saved before any check, so a run that is refused later can still be
        // examined. A file that cannot be written raises an error and ends the run with code 6425.
        if (!debug.empty()) {
            std::vector<TNamed> vars;
            for (int k = 0; k < 10; ++k)
                vars.push_back({SnIn[k], in[k]});
            SaveVariables(debug.c_str(), vars);
        }
        // Gives each array output a value up front, so the early returns below need not set the
        // ones they never reached.
        nt = mclCreateEmptyArray();
        nf = mclCreateEmptyArray();
        ndf = mclCreateEmptyArray();
        tmRange = mclCreateEmptyArray();
        limits = mclCreateEmptyArray();
        call = mclCreateEmptyArray();
        // A return inside this lambda ends the work but not SnBody, so the trap is still left
        // properly and the outputs are still handed over.
        [&] {
            mxArray* limitsIn = Input(Sn, in, 0);
            const TVec tl = Doubles(limitsIn);
            std::size_t kl = 0;
            // Takes the longest dimension, so 1 by 4 and 4 by 1 both count as 4. An array without
            // elements counts as 0, even one of size 0 by 4.
            for (mwSize d = 0; d < mxGetNumberOfDimensions(limitsIn) && !tl.empty(); ++d)
                kl = std::max<std::size_t>(kl, mxGetDimensions(limitsIn)[d]);
            if (kl != 4) {
                err = Coded("Error 6001: ", NormContext, "Incorrect input dimensions");
                return;
            }
            // One limit above zero is enough to mean given windows: 70, 72, 88, 90 is manual,
            // while 0, 0, 0, 0 asks for the search.
            bool manual = false;
            for (double v : tl)
                manual = manual || v > 0;
            TVec calls;
            // Both branches must set this, since the normalising step after them uses it as the
            // temperature axis.
            mxArray* smoothTemps = nullptr;
            if (!manual) {
                mxArray* tempsIn = Input(Sn, in, 1);
                mxArray* florsIn = Input(Sn, in, 2);
                // Counts columns as MatOf does, again avoiding a division by zero rows.
                const std::size_t M = mxGetM(florsIn), K = mxGetNumberOfElements(florsIn)
                                                               ? mxGetNumberOfElements(florsIn) / M
                                                               : mxGetN(florsIn);
                const std::size_t Mt = mxGetM(tempsIn), Kt = mxGetNumberOfElements(tempsIn)
                                                                 ? mxGetNumberOfElements(tempsIn) / Mt
                                                                 : mxGetN(tempsIn);
                // The temperatures must be one column with a value per curve row. A row of 151
                // temperatures has Mt = 1 and Kt = 151 and is refused.
                if (std::min({M, K, Mt, Kt}) == 0 || M != Mt || Kt != 1) {
                    err = Coded("Error 6002: ", NormContext, "Incorrect input dimensions");
                    return;
                }
                const TVec callIn = Doubles(Input(Sn, in, 7));
                // Of the caller's calls, only the -1 marks matter in automatic mode. They are put
                // back after the noise filter, so no later result can bring such a sample back.
                const std::vector<std::size_t> marked = Indices(callIn, [](double v) { return v == -1; });
                // Samples start as taking part, whatever other values the caller's list held.
                calls.assign(K, 1.0);
                const TVec temps = Doubles(tempsIn);
                smoothTemps = Input(Sn, in, 3);
                const TVec sTemps = Doubles(smoothTemps);
                const TMat flors = MatOf(florsIn), sFlors = MatOf(Input(Sn, in, 4));
                // The raw and smoothed curves have their own temperature axes, so the rows from 70
                // degrees up are found separately. This cut serves the presence call alone; the
                // noise filter and the window search get the full curves.
                const std::vector<std::size_t> ndx = Indices(temps, [](double v) { return v >= 70; });
                const std::vector<std::size_t> nndx = Indices(sTemps, [](double v) { return v >= 70; });
                mxArray* noise = Input(Sn, in, 6);
                // A sample whose curves or noise hold a value that is not a number is negative and takes no part
                // in the presence call, the noise filter or the window search, which look at all samples together:
                // the others come out as they would without it.
                const std::vector<std::size_t> usable =
                    FiniteSamples({&flors, &sFlors, nullptr}, MatOf(Input(Sn, in, 5)), Doubles(noise), K);
                // When nothing is left out, the input arrays go on as they are and sample numbers
                // need no mapping back.
                const bool all = usable.size() == K;
                // Walks both ascending lists together: with K = 4 and usable 0, 2, 3, the calls
                // become 1, -1, 1, 1.
                for (std::size_t k = 0, u = 0; k < K; ++k)
                    if (u < usable.size() && usable[u] == k)
                        ++u;
                    else
                        calls[k] = -1;
                // The presence call (the detector's own trap: any failure gives no flags).
                TVec negFlag;
                {
                    // Built before the inner trap is entered, so a smoothed matrix with too few
                    // columns ends in code 6425 and is not taken for a failed presence call.
                    const TMat real = Rows(all ? flors : Columns(flors, usable), ndx),
                               smooth = Rows(all ? sFlors : Columns(sFlors, usable), nndx);
                    const int t = mclEnterTryContext();
                    try {
                        negFlag = Detection::MeltCurveDetector(real, smooth,
                                                               Detection::MeltThresholds("Scanning"), false)
                                      .NegFlag;
                        mclLeaveTryContext(t);
                    } catch (const Mx::ERunTime&) {
                        // The inner token is closed here and the run goes on with an empty flag
                        // list, leaving the noise filter to work without presence calls.
                        mclCatchTryContext(t);
                        negFlag.clear();
                    }
                }
                // The detector marks a negative sample with 1, while the filter's result and the
                // calls use -1.
                for (double& v : negFlag)
                    if (v == 1) v = -1;
                TVar flagged;
                if (all) {
                    flagged = mlfSNRNegativeFilter(Input(Sn, in, 4), noise, NewRow(negFlag));
                } else {
                    // The noise must be cut down to the same samples as the curves, or its values
                    // would be matched with the wrong columns. Its orientation is kept.
                    const TVec noiseV = Doubles(noise);
                    TVec usableNoise;
                    for (std::size_t k : usable)
                        if (k < noiseV.size()) usableNoise.push_back(noiseV[k]);
                    flagged = mlfSNRNegativeFilter(ArrayOf(Columns(sFlors, usable)),
                                                   IsColumnArray(noise) ? NewColumn(usableNoise) : NewRow(usableNoise),
                                                   NewRow(negFlag));
                }
                const TVec filtered = Doubles(flagged);
                for (std::size_t j = 0; j < filtered.size(); ++j)
                    if (filtered[j] == -1) {
                        // Turns a position in the reduced list back into a sample number. With K =
                        // 6 and usable 0, 1, 3, 4, 5, position 2 is sample 3; position 5 lies past
                        // the usable samples and maps to 6, just past the real ones.
                        const std::size_t i = all ? j : j < usable.size() ? usable[j] : K + j - usable.size();
                        if (i >= calls.size()) calls.resize(i + 1, 0.0);
                        calls[i] = -1;
                    }
                for (std::size_t i : marked) {
                    // A mark beyond the list makes it longer, and the gap is filled with 0. Such a
                    // 0 counts as taking part below, so Columns raises its index error unless the
                    // matrices have that column.
                    if (i >= calls.size()) calls.resize(i + 1, 0.0);
                    calls[i] = -1;
                }
                const std::vector<std::size_t> nonNeg = Indices(calls, [](double v) { return v != -1; });
                // Stops before the search, which would have no curves; the windows and the peak
                // range stay empty.
                if (nonNeg.empty()) {
                    call = NewRow(calls);
                    err = std::string("Warning 6003: ") +
                          "All samples are called negative by Scanning Auto-Normalization";
                    return;
                }
                // Both matrices use the same numbering: column j is sample nonNeg[j], and the
                // search's Negs follow it too.
                const TMat sf = Columns(sFlors, nonNeg), sdf = Columns(MatOf(Input(Sn, in, 5)), nonNeg);
                const TAutoWindows w = AutoNormalizeFluors(sTemps, IsColumnArray(smoothTemps), sf, sdf);
                // Stored before the checks below, so that warning 6003 and error 6004 still return
                // the windows, including the fallback ones of a failed search.
                limits =
                    w.TempLimits.empty() ? mclCreateEmptyArray() : VectorLike(w.TempLimits, w.LimitsAsColumn);
                if (w.TmRange) tmRange = VectorLike(*w.TmRange, w.TmRangeAsColumn);
                // Maps the search's verdicts back to samples: with nonNeg 0, 1, 3, 5 and Negs 0,
                // 0, -1, 0, sample 3 becomes negative. After a failed search Negs is empty and the
                // calls stay as they were.
                for (std::size_t i = 0; i < w.Negs.size() && i < nonNeg.size(); ++i)
                    if (w.Negs[i] != 0) calls[nonNeg[i]] = -1;
                call = NewRow(calls);
                // Tested before the search's own error, so 6003 takes precedence over 6004 when no
                // call of 1 is left.
                if (Indices(calls, [](double v) { return v == 1; }).empty()) {
                    err = std::string("Warning 6003: ") +
                          "All samples are called negative by Scanning Auto-Normalization";
                    return;
                }
                if (!w.Err.empty()) {
                    err = Coded("Error 6004: ", "Error occured in Scanning Auto-Normalization", w.Err);
                    return;
                }
            } else {
                // With given windows the raw curves, their temperatures and the noise are not
                // used; no presence call or noise filter runs.
                const TMat sFlors = MatOf(Input(Sn, in, 4));
                smoothTemps = Input(Sn, in, 3);
                // The given limits come back as a column, whatever their orientation on input.
                limits = NewColumn(tl);
                // A copy, so the output has its own array and the caller's input is not handed
                // back.
                call = mxDuplicateArray(Input(Sn, in, 7));
                calls = Doubles(call);
                // A sample whose curve holds a value that is not a number is not normalised: negative.
                const std::vector<std::size_t> usable =
                    FiniteSamples({&sFlors, nullptr, nullptr}, MatOf(Input(Sn, in, 5)), {}, sFlors.S);
                // If no sample is broken, the copied call array is returned untouched, with its
                // type and shape.
                if (usable.size() < sFlors.S) {
                    // The list is not lengthened here: samples past its end have no call and so
                    // take no part, as the selection below runs over the calls.
                    for (std::size_t k = 0, u = 0; k < sFlors.S && k < calls.size(); ++k)
                        if (u < usable.size() && usable[u] == k)
                            ++u;
                        else
                            calls[k] = -1;
                    // Rebuilt from the changed values; a double array of several rows stays a
                    // column, other arrays become a row.
                    call = mxIsDouble(call.A) && mxGetM(call.A) > 1 ? NewColumn(calls) : NewRow(calls);
                }
            }
            const TMat sFlors = MatOf(Input(Sn, in, 4));
            // Looser than a test for 1 and stricter than one for -1: a call of 0 takes part, while
            // -2 and NaN do not.
            const std::vector<std::size_t> nonNeg = Indices(calls, [](double v) { return v > -1; });
            // Reached with given windows only, because automatic mode has already returned unless
            // some call is 1.
            if (nonNeg.empty()) {
                err = std::string("Error 6007: ") + "All samples are negative; Can not normalize";
                return;
            }
            const TMat sf = Columns(sFlors, nonNeg);
            // The result is dropped; the call is made for its column check. With given windows, a
            // derivative matrix too narrow for the chosen samples would otherwise go unnoticed, as
            // the normalisation derives its own differences.
            Columns(MatOf(Input(Sn, in, 5)), nonNeg);
            const TNormalized r = NormalizeFluors(Doubles(limits), Doubles(smoothTemps), sf);
            if (!r.Err.empty()) {
                err = Coded("Error 6005: ", NormContext, r.Err);
                return;
            }
            const std::size_t MM = r.Fluors.M, K = sFlors.S;
            // Starting from zeros in full width keeps column k for sample k and leaves the samples
            // that take no part as zero columns.
            TMat f(MM, K, 0.0), df(MM, K, 0.0);
            for (std::size_t j = 0; j < nonNeg.size(); ++j)
                for (std::size_t i = 0; i < MM; ++i) {
                    // Scales fractions to percent, so 0.5 becomes 50; the derivatives get the same
                    // factor to stay in step with the curves.
                    f(i, nonNeg[j]) = 100 * r.Fluors(i, j);
                    df(i, nonNeg[j]) = 100 * r.DFluors(i, j);
                }
            // The curves are stored last, so an earlier stop leaves these three outputs empty.
            nt = VectorLike(r.Temps, IsColumnArray(smoothTemps));
            nf = ArrayOf(f);
            ndf = ArrayOf(df);
        }();
        // Reached after success and after the early returns with a code alike.
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        // Closes the trap before the error text is read. Other kinds of exception are not caught
        // here.
        mclCatchTryContext(token);
        err = Coded("Error 6425: ", "Matlab Error occured in Scanning Normalization", mlfLasterr());
        nt = mclCreateEmptyArray();
        nf = mclCreateEmptyArray();
        ndf = mclCreateEmptyArray();
        limits = mclCreateEmptyArray();
        // The caller's calls are returned instead of half-decided ones; the input is tested first
        // because it may be null.
        call = in[7] ? mxDuplicateArray(in[7]) : mclCreateEmptyArray();
        // A peak range already found is kept. It is still unset only if the error came before the
        // empty values were assigned, while the debug name was read or the file written.
        if (!tmRange.A) tmRange = mclCreateEmptyArray();
    }
    Move(out[0], nt);
    Move(out[1], nf);
    Move(out[2], ndf);
    Move(out[3], limits);
    Move(out[4], tmRange);
    Move(out[5], call);
    Set(out[6], mxCreateString(err.c_str()));
}

} // namespace ScanNormalize1

using namespace ScanNormalize1;

// In the mlf forms the first output is the return value, so the pointer lists start with the
// second. The argument order must follow the name lists of the routine records, because the bodies
// read inputs and fill outputs by position.
TN_FRAME_MLX(ScanningNorm_Interface, Sn)
TN_FRAME_MLX(ScanningNormalizeFluors, Nf)
TN_FRAME_MLX(ScanningAutoNormalizeFluors, An)
TN_FRAME_MLX(ScanningNormalizeFitObjective, Fo)
TN_FRAME_MLF(ScanningNorm_Interface, Sn,
             (mxArray * *NormalizedFlorsOut, mxArray** NormalizedDFlorsOut, mxArray** TempLimits,
              mxArray** TmRange, mxArray** Call, mxArray** ErrMsg, mxArray* TempLimitsIn, mxArray* TempsIn,
              mxArray* FlorsIn, mxArray* SmoothTempsIn, mxArray* SmoothFlorsIn, mxArray* SmoothDFlorsIn,
              mxArray* MeltNoise, mxArray* CallIn, mxArray* MaxPossibleSamples, mxArray* DebugFileName),
             NormalizedFlorsOut, NormalizedDFlorsOut, TempLimits, TmRange, Call, ErrMsg, TempLimitsIn,
             TempsIn, FlorsIn, SmoothTempsIn, SmoothFlorsIn, SmoothDFlorsIn, MeltNoise, CallIn,
             MaxPossibleSamples, DebugFileName)
TN_FRAME_MLF(ScanningNormalizeFluors, Nf,
             (mxArray * *NormalizedFluors, mxArray** NormalizedDFluors, mxArray** Err, mxArray* TempLimits,
              mxArray* Temps, mxArray* Fluors),
             NormalizedFluors, NormalizedDFluors, Err, TempLimits, Temps, Fluors)
TN_FRAME_MLF(ScanningAutoNormalizeFluors, An,
             (mxArray * *TmRange, mxArray** Negs, mxArray** Err, mxArray* Temps, mxArray* Fluors,
              mxArray* DFluors),
             TmRange, Negs, Err, Temps, Fluors, DFluors)
TN_FRAME_MLF(ScanningNormalizeFitObjective, Fo, (mxArray * Fluors, mxArray* dFluors), Fluors, dFluors)

namespace ScanNormalize1 {

// The detection routines with the noise filter and this library's own routines, as reached by name: the math
// library's module first, then one module per routine.
const mlfFunctionTableEntry FilterRow{"SNRNegativeFilter", mlxSNRNegativeFilter, 3, 1, nullptr};
// The detection routines plus one for the noise filter row.
const std::size_t SharedCount = static_cast<std::size_t>(Detection::AmpRoutineCount) + 1;

// The shared rows come first and the four own routines after them. The 4 in the module count must
// grow with that list, so that each routine keeps its module after the math library's.
const TLibraryDecl Declaration{
    ScanCore::LibraryName,
    Joined(Joined(SharedRows(Detection::AmpRoutines, SharedCount - 1), SharedRows(&FilterRow, 1)),
           {{&Sn, mlxScanningNorm_Interface},
            {&Nf, mlxScanningNormalizeFluors},
            {&An, mlxScanningAutoNormalizeFluors},
            {&Fo, mlxScanningNormalizeFitObjective}}),
    {},
    {},
    Joined({{libmmfileInitialize, libmmfileTerminate}}, PlainModules(SharedCount + 4)),
};

} // namespace ScanNormalize1

TN_FRAME_START_STOP(ScanNormalize1, ScanNormalize1::Declaration)
