// libTmCaller1.so: the Tm-calling library. It carries the melt-analysis library's Tm-calling routines (compiled
// once, linked here as objects) under its own name, with its own record: the routine table of the Tm calling,
// the native melt-peak minimiser run by name and the minimiser's toolbox names, start/stop pairs with the
// file-based built-in part first, and its two library exports.

#include "algorithms/scancore1/ToolboxEntries.h"
#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"
#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"
#include "platform/mx/mclVersion.h"

#include <cstring>
#include <vector>

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace ScanCore {
// The carried routines check that this library started, under its own name.
const char LibraryName[] = "TmCaller1";
} // namespace ScanCore

namespace TmCaller1 {

// Routine name, feval entry, declared inputs and outputs.
const mlfFunctionTableEntry Own[] = {
    {"TmCalling_Interface", mlxTmCalling_Interface, 9, 4, nullptr},
    {"AdjustMelts", mlxAdjustMelts, 5, 3, nullptr},
    {"MeltAnalysisParams", mlxMeltAnalysisParams, 4, 1, nullptr},
    {"MeltCurveAnalysis", mlxMeltCurveAnalysis, 9, 9, nullptr},
    {"MeltCurveJiggle", mlxMeltCurveJiggle, 13, 5, nullptr},
    {"SNRNegativeFilter", mlxSNRNegativeFilter, 3, 1, nullptr},
    {"TempOffsetHigh2", mlxTempOffsetHigh2, 4, 3, nullptr},
    {"TempOffsetLow2", mlxTempOffsetLow2, 4, 3, nullptr},
    {"TmGrouping", mlxTmGrouping, 6, 4, nullptr},
    {"FitThisNumberOnly", mlxFitThisNumberOnly, 7, 6, nullptr},
    {"VKTFindMelt", mlxVKTFindMelt, 3, 3, nullptr},
    {"RescaleTmResults", mlxRescaleTmResults, 8, 1, nullptr},
    {"RescaleValidate", mlxRescaleValidate, 2, 5, nullptr},
    {"TmValidateResults", mlxTmValidateResults, 7, 5, nullptr},
    {"crossing2", mlxCrossing2, 4, 2, nullptr},
    {"TmPairScorer", mlxTmPairScorer, 4, 2, nullptr},
    {"ComputeShoulders", mlxComputeShoulders, 3, 1, nullptr},
    {"FitObjectiveFunction", mlxFitObjectiveFunction, 2, 1, nullptr},
};

// The native minimiser's stub and the minimiser's toolbox names, as the melt-analysis library declares them.
bool Carried(const char* name) {
    for (const char* n : {"CMeltPeakTm_2", "fminOrvane", "BFGS", "cubici1", "cubici2", "cubici3", "searchq", "quadi"})
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

const std::vector<mlfFunctionTableEntry>& Table() {
    static const std::vector<mlfFunctionTableEntry> table = [] {
        std::vector<mlfFunctionTableEntry> t(std::begin(Own), std::end(Own));
        for (int k = 0; k < ScanCore::Toolbox::ByNameOnlyCount; ++k)
            if (Carried(ScanCore::Toolbox::ByNameOnly[k].name)) t.push_back(ScanCore::Toolbox::ByNameOnly[k]);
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

} // namespace TmCaller1

TN_FRAME_START_STOP(TmCaller1, TmCaller1::Declaration)
