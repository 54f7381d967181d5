// libMeltPresence1.so: whether every melt curve of a run shows a melting transition (present), none
// (negative) or only a weak one. MeltDetectorInterface picks the thresholds of the chemistry from this
// library's own table and hands the curves to the melt-curve detector of the detection routines (compiled
// once with them); the dye chemistry adds the amplification detector on the negated curves, this library's
// six-input form of it (no debug file).

#include "algorithms/scancore1/detection/AmpDetection.h"
#include "platform/mx/mclVersion.h"

#include <string>
#include <vector>

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace ScanCore {

const char LibraryName[] = "MeltPresence1";

namespace Detection {
extern const TPcrTexts PcrTexts = {"Unknown instrument type specified.", "Matlab error in PCR_Detector", " "};
} // namespace Detection

} // namespace ScanCore

namespace MeltPresence1 {

using namespace ScanCore;
using namespace ScanCore::Detection;

struct TChemistry {
    const char* Key;
    TMeltThresholds Thresholds;
    bool Sybr;
};
// Keys compared exactly, in this order; any other text takes the last row.
const TChemistry Chemistries[] = {
    {"Normal", {0.95, 0.59, 0.59}, false}, {"SYBR", {1.0, 0.83, 0.29}, true},
    {"Simple", {1.0, 0.59, 0.59}, false},  {"DyvoraPlus", {0.95, 0.98, 0.98}, false},
    {"Scanning", {0.95, 0.8, 0.8}, false}, {nullptr, {0.95, 0.59, 0.59}, false},
};

// A chemistry key: only a character row names one.
const TChemistry& ChemistryOf(const mxArray* a) {
    std::string key;
    if (a && mxIsChar(a) && mxGetM(a) == 1 && mxGetNumberOfDimensions(a) == 2) {
        char* s = mxArrayToString(a);
        key = s ? s : "";
        mxFree(s);
    }
    const TChemistry* c = Chemistries;
    for (; c->Key; ++c)
        if (key == c->Key) break;
    return *c;
}

TMat MatOf(mxArray* a) {
    TMat m;
    m.M = mxGetM(a);
    m.S = mxGetNumberOfElements(a) ? mxGetNumberOfElements(a) / m.M : mxGetN(a);
    m.V = Doubles(a);
    return m;
}

std::string TextOf(mxArray* a) {
    if (!a || !mxIsChar(a) || mxIsEmpty(a)) return "";
    char* s = mxArrayToString(a);
    std::string t = s ? s : "";
    mxFree(s);
    return t;
}

// ---- the amplification detector without a debug file
const char* const PcrIn[] = {"Cycle", "Fluor", "MachineType", "Bias", "MaxPossibleSamples", "HighConfidence"};
const char* const PcrOut[] = {"Call", "CallScore", "Early", "Certainty", "SampleFlag", "ErrMsg"};
void PcrBody(int, mxArray** out, mxArray* const* in);
const TRoutine Pcr{LibraryName, "PCRDetector_Interface", 1, 6, 6, PcrOut, PcrBody, PcrIn};
void PcrBody(int, mxArray** out, mxArray* const* in) {
    const TMat fluor = MatOf(Input(Pcr, in, 1));
    mxArray* biasA = in[3];
    const double bias = biasA && mxGetNumberOfElements(biasA) == 1 ? Doubles(biasA)[0] : NaN();
    const bool high = in[5] && mlfTobool(in[5]);
    const TPcrResult r = PCRDetectorRun(fluor, TextOf(in[2]), bias, high);
    Set(out[0], NewRow(r.Call));
    Set(out[1], NewRow(r.CallScore));
    Set(out[2], NewRow(r.Early));
    Set(out[3], NewRow(r.Certainty));
    Set(out[4], NewRow(r.SampleFlag));
    Set(out[5], mxCreateString(r.ErrMsg.c_str()));
}

// ---- the presence entry
const char* const MdiIn[] = {"RealTemps", "RealFlors", "input3", "Flors", "Noise", "Chemistry", "input7"};
const char* const MdiOut[] = {"NegativeFlag", "NegDist", "NegScore"};
void MdiBody(int, mxArray** out, mxArray* const* in);
const TRoutine Mdi{LibraryName, "MeltDetectorInterface", 1, 7, 3, MdiOut, MdiBody, MdiIn};
void MdiBody(int, mxArray** out, mxArray* const* in) {
    TMeltCalls r;
    const int token = mclEnterTryContext();
    try {
        const TChemistry& c = ChemistryOf(Input(Mdi, in, 5));
        r = MeltCurveDetector(MatOf(Input(Mdi, in, 1)), MatOf(Input(Mdi, in, 3)), c.Thresholds, c.Sybr);
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        for (int k = 0; k < 3; ++k)
            Set(out[k], mclCreateEmptyArray());
        return;
    }
    Set(out[0], NewRow(r.NegFlag));
    Set(out[1], NewRow(r.NegDist));
    Set(out[2], NewRow(r.NegScore));
}

} // namespace MeltPresence1

using namespace MeltPresence1;

// These two take the place of the detection routines' seven-input detector and their presence entry.
TN_FRAME_MLX(PCRDetector_Interface, Pcr)
TN_FRAME_MLX(MeltDetectorInterface, Mdi)
TN_FRAME_MLF(PCRDetector_Interface, Pcr,
             (mxArray * *CallScore, mxArray** Early, mxArray** Certainty, mxArray** SampleFlag,
              mxArray** ErrMsg, mxArray* Cycle, mxArray* Fluor, mxArray* MachineType, mxArray* Bias,
              mxArray* MaxPossibleSamples, mxArray* HighConfidence),
             CallScore, Early, Certainty, SampleFlag, ErrMsg, Cycle, Fluor, MachineType, Bias,
             MaxPossibleSamples, HighConfidence)
TN_FRAME_MLF(MeltDetectorInterface, Mdi,
             (mxArray * *NegDist, mxArray** NegScore, mxArray* RealTemps, mxArray* RealFlors, mxArray* In3,
              mxArray* Flors, mxArray* Noise, mxArray* Chemistry, mxArray* In7),
             NegDist, NegScore, RealTemps, RealFlors, In3, Flors, Noise, Chemistry, In7)

namespace MeltPresence1 {

// The detection routines' table with this library's counts of the six-input detector.
const std::vector<mlfFunctionTableEntry>& Table() {
    static const std::vector<mlfFunctionTableEntry> table = [] {
        std::vector<mlfFunctionTableEntry> t(AmpRoutines, AmpRoutines + AmpRoutineCount);
        for (mlfFunctionTableEntry& e : t)
            if (std::string(e.name) == "PCRDetector_Interface") e.nin = 6;
        return t;
    }();
    return table;
}

// The math library's module first, then one module per routine.
const TLibraryDecl Declaration{
    ScanCore::LibraryName,
    SharedRows(Table().data(), Table().size()),
    {},
    {},
    Joined({{libmmfileInitialize, libmmfileTerminate}}, PlainModules(Table().size())),
};

} // namespace MeltPresence1

TN_FRAME_START_STOP(MeltPresence1, MeltPresence1::Declaration)
