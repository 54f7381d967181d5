// libTmEditor1.so: the Tm-editing library. Its one entry refits the melting peaks of each sample at the Tm values
// a user typed: the sample's curve is prepared, one peak is fitted at each given value (held fixed) and the
// peaks' widths, areas, heights and shoulder marks come back. The preparation, the presets and the refit are the
// melt-analysis library's routines, compiled once and linked here as objects under this library's name.

#include "algorithms/common/ArrayValues.h"
#include "algorithms/tmeditor1/TmEditSteps.h"
#include "algorithms/scancore1/ToolboxEntries.h"
#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"
#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"
#include "platform/mx/mclVersion.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace ScanCore {
// The carried routines check that this library started, under its own name.
const char LibraryName[] = "TmEditor1";
} // namespace ScanCore

extern "C" {
mxArray* mlfMeltAnalysisParams(mxArray* Temps, mxArray* method, mxArray* Chemistry, mxArray* GenotypeFlag);
mxArray* mlfAdjustMelts(mxArray** dFluors, mxArray** Weight, mxArray* Temps, mxArray* FluorsIn, mxArray* dFluorsIn,
                        mxArray* Grouped, mxArray* Chemistry);
mxArray* mlfMeltCurveJiggle(mxArray** ResampledData, mxArray** Results, mxArray** WarningFlags, mxArray** ErrMsg,
                            mxArray* Temps, mxArray* Fluors, mxArray* dFluors, mxArray* Weight, mxArray* TmValues,
                            mxArray* NumMeltsIn, mxArray* Noise, mxArray* Parameter, mxArray* FitThreshold,
                            mxArray* TmSpec, mxArray* WidthSpec, mxArray* AreaSpec, mxArray* dFluorsIn);
}

namespace TmEditor1 {

using namespace CalibFrame;
using ArrayValues::Doubles;
using ArrayValues::NewArray;
using ArrayValues::NewColumn;
using TVec = std::vector<double>;

// A page holds at most this many peaks: more values for one sample cannot be refitted.
constexpr std::size_t MaxPeakColumns = 6;

void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"Temps",   "Fluors",    "dFluors",           "TmValues",
                               "MaxPeaks", "Chemistry", "MaxPossibleSamples", "DebugFileName"};
const char* const OutNames[] = {"Results", "NumMelts", "ErrMsg"};
const TRoutine Routine{ScanCore::LibraryName, "TmEditing_Interface", 1, 8, 3, OutNames, Body, InNames};

// Column j (0-based) of an M x n matrix as a column array.
mxArray* ColumnOf(const TVec& m, std::size_t rows, std::size_t j) {
    return NewColumn(TVec(m.begin() + static_cast<std::ptrdiff_t>(rows * j),
                          m.begin() + static_cast<std::ptrdiff_t>(rows * (j + 1))));
}

// The result block: 5 x 6 x S (a 5 x 6 matrix for one sample).
mxArray* Block(const TVec& v, std::size_t S) {
    return S == 1 ? NewArray({5, 6}, v) : NewArray({5, 6, S}, v);
}

void Body(int, mxArray** out, mxArray* const* in) {
    mlfWarningState("off");
    TVar results, numMelts, errMsg;
    errMsg = mxCreateString("");
    bool refitFailed = false;
    const bool ok = RunProtected("Error 6151: ", "Matlab Error occured in Tm Editing", errMsg, [&] {
        mxArray* debugName = in[7];
        if (debugName && !mxIsEmpty(debugName)) {
            std::vector<TNamed> vars;
            for (int k = 0; k < 8; ++k) vars.push_back({InNames[k], in[k]});
            SaveVariables(ArrayValues::Text(debugName).c_str(), vars);
        }
        mxArray* tempsA = Input(Routine, in, 0);
        mxArray* fluorsA = Input(Routine, in, 1);
        const std::size_t M = mxGetM(fluorsA), S = mxGetN(fluorsA);
        errMsg = mxCreateString("");
        TVec numMeltsV(S, 0.0), resultsV(30 * S, 0.0);
        const TVec fluors = Doubles(fluorsA);
        const TVec dFluors = Doubles(Input(Routine, in, 2));
        mxArray* tmValuesA = Input(Routine, in, 3);
        mxArray* chemIn = Input(Routine, in, 5);
        TVar chemistry, parameter, one, zero, empty;
        const std::string chem = ArrayValues::Text(chemIn);
        const bool sybr = mxIsChar(chemIn) && chem.size() == 4 &&
                          std::equal(chem.begin(), chem.end(), "SYBR",
                                     [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
        chemistry = mxCreateString(sybr ? chem.c_str() : "Normal");
        parameter = mlfMeltAnalysisParams(tempsA, Input(Routine, in, 4), chemistry, mlfScalar(0));
        one = mlfScalar(1);
        zero = mlfScalar(0);
        empty = mclCreateEmptyArray();
        if (S > 0 && dFluors.size() < M * S) mlfError("Index exceeds matrix dimensions.");
        const TVec tmValues = Doubles(tmValuesA);
        const std::size_t K = mxGetM(tmValuesA);
        // One sample given as real double columns of M rows: its columns are the given arrays themselves.
        mxArray* dFluorsA = Input(Routine, in, 2);
        const auto column = [&](mxArray* a) {
            return mxIsDouble(a) && !mxIsComplex(a) && mxGetNumberOfDimensions(a) == 2 && mxGetM(a) == M &&
                   mxGetN(a) == 1;
        };
        const bool single = S == 1 && column(fluorsA) && column(dFluorsA);
        for (std::size_t j = 0; j < S; ++j) {
            if (mxGetN(tmValuesA) <= j) mlfError("Index exceeds matrix dimensions.");
            const TVec tmInput = K ? Steps::UserValues(&tmValues[K * j], K) : TVec{};
            if (tmInput.empty()) continue;
            if (tmInput.size() > MaxPeakColumns)
                mlfError(("Sample " + std::to_string(j + 1) + " has " + std::to_string(tmInput.size()) +
                          " Tm values; at most 6 peaks can be refitted per sample.")
                             .c_str());
            TVar fCol, dCol, weight, tmMelts, resampled, tmResults, flags, jiggleErr, dInCol;
            {
                mxArray *d = nullptr, *w = nullptr;
                TVar f0, d0;
                if (!single) {
                    f0 = ColumnOf(fluors, M, j);
                    d0 = ColumnOf(dFluors, M, j);
                }
                fCol = mlfAdjustMelts(&d, &w, tempsA, single ? fluorsA : f0.A, single ? dFluorsA : d0.A, one, chemistry);
                dCol = d;
                weight = w;
            }
            // The prepared columns stand in for the sample's own; no later sample reads them.
            if (mxGetNumberOfElements(fCol) != M || mxGetNumberOfElements(dCol) != M)
                mlfError("Subscripted assignment dimension mismatch.");
            if (!single) dInCol = ColumnOf(dFluors, M, j);
            {
                mxArray *r = nullptr, *res = nullptr, *fl = nullptr, *e = nullptr;
                TVar tmIn, nIn;
                tmIn = NewColumn(tmInput);
                nIn = mlfScalar(static_cast<double>(tmInput.size()));
                tmMelts = mlfMeltCurveJiggle(&r, &res, &fl, &e, tempsA, fCol, dCol, weight, tmIn, nIn, zero, parameter,
                                             zero, empty, empty, empty, single ? dFluorsA : dInCol.A);
                resampled = r;
                tmResults = res;
                flags = fl;
                jiggleErr = e;
            }
            if (!ArrayValues::Text(jiggleErr).empty()) {
                // The refit's own text is the answer; the samples refitted so far are given up.
                errMsg = mxDuplicateArray(jiggleErr);
                refitFailed = true;
                return;
            }
            const TVec raw = Doubles(tmResults);
            if (raw.size() != 30) mlfError("Subscripted assignment dimension mismatch.");
            const TVec page = Steps::KeptPage(raw, Doubles(flags), tmInput);
            std::copy(page.begin(), page.end(), resultsV.begin() + static_cast<std::ptrdiff_t>(30 * j));
            numMeltsV[j] = mxGetScalar(tmMelts);
        }
        results = Block(resultsV, S);
        numMelts = ArrayValues::NewRow(numMeltsV);
    });
    if (!ok || refitFailed) {
        results = mclCreateEmptyArray();
        numMelts = mclCreateEmptyArray();
    }
    Move(out[0], results);
    Move(out[1], numMelts);
    Move(out[2], errMsg);
}

// The entry, then the carried routines with their declared counts, then the native minimiser's stub and the
// minimiser's toolbox names.
const mlfFunctionTableEntry Carried[] = {
    {"AdjustMelts", mlxAdjustMelts, 5, 3, nullptr},
    {"MeltAnalysisParams", mlxMeltAnalysisParams, 4, 1, nullptr},
    {"MeltCurveJiggle", mlxMeltCurveJiggle, 13, 5, nullptr},
    {"TempOffsetHigh2", mlxTempOffsetHigh2, 4, 3, nullptr},
    {"TempOffsetLow2", mlxTempOffsetLow2, 4, 3, nullptr},
    {"FitThisNumberOnly", mlxFitThisNumberOnly, 7, 6, nullptr},
    {"RescaleTmResults", mlxRescaleTmResults, 8, 1, nullptr},
    {"RescaleValidate", mlxRescaleValidate, 2, 5, nullptr},
    {"TmValidateResults", mlxTmValidateResults, 7, 5, nullptr},
    {"crossing2", mlxCrossing2, 4, 2, nullptr},
    {"ComputeShoulders", mlxComputeShoulders, 3, 1, nullptr},
    {"FitObjectiveFunction", mlxFitObjectiveFunction, 2, 1, nullptr},
};

} // namespace TmEditor1

TN_CALIB_EXPORT mxArray* mlfTmEditing_Interface(mxArray** NumMelts, mxArray** ErrMsg, mxArray* Temps, mxArray* Fluors,
                                                mxArray* dFluors, mxArray* TmValues, mxArray* MaxPeaks,
                                                mxArray* Chemistry, mxArray* MaxPossibleSamples,
                                                mxArray* DebugFileName) {
    mxArray** outs[2] = {NumMelts, ErrMsg};
    mxArray* ins[8] = {Temps, Fluors, dFluors, TmValues, MaxPeaks, Chemistry, MaxPossibleSamples, DebugFileName};
    return CalibFrame::ArrayEntry(TmEditor1::Routine, outs, ins);
}
TN_CALIB_EXPORT void mlxTmEditing_Interface(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    CalibFrame::FevalEntry(TmEditor1::Routine, nlhs, plhs, nrhs, prhs);
}

namespace TmEditor1 {

bool Minimiser(const char* name) {
    for (const char* n : {"CMeltPeakTm_2", "fminOrvane", "BFGS", "cubici1", "cubici2", "cubici3", "searchq", "quadi"})
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

const std::vector<mlfFunctionTableEntry>& Table() {
    static const std::vector<mlfFunctionTableEntry> table = [] {
        std::vector<mlfFunctionTableEntry> t{{"TmEditing_Interface", mlxTmEditing_Interface, 8, 3, nullptr}};
        t.insert(t.end(), std::begin(Carried), std::end(Carried));
        for (int k = 0; k < ScanCore::Toolbox::ByNameOnlyCount; ++k)
            if (Minimiser(ScanCore::Toolbox::ByNameOnly[k].name)) t.push_back(ScanCore::Toolbox::ByNameOnly[k]);
        return t;
    }();
    return table;
}

// The math library's module first, then one module per routine.
const CalibFrame::TLibraryDecl Declaration{
    ScanCore::LibraryName,
    CalibFrame::SharedRows(Table().data(), Table().size()),
    {},
    {},
    CalibFrame::Joined({{libmmfileInitialize, libmmfileTerminate}}, CalibFrame::PlainModules(Table().size())),
};

} // namespace TmEditor1

TN_FRAME_START_STOP(TmEditor1, TmEditor1::Declaration)
