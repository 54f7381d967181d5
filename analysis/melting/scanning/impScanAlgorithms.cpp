#include "analysis/melting/scanning/impScanAlgorithms.h"

#include "analysis/melting/scanning/DLLScanAlgorithms.h"
#include "model/samples/intMatLabService.h"
#include "model/uZDutils.h"

#include <algorithm>

using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseModel::uZDutils;
using MeltModel::TMeltDetectorCallArray;

namespace ScanModel {

namespace {
const Rtl::TClassRegistrar RegisterNormalizeAlgorithm(TScanNormalizeAlgorithm::StaticClass());
const Rtl::TClassAliasRegistrar NormalizeAliasAlgorithm(TScanNormalizeAlgorithm::StaticClass(), "ScanNormalizeAlgorithm");
const Rtl::TClassRegistrar RegisterTempShiftAlgorithm(TScanTempShiftAlgorithm::StaticClass());
const Rtl::TClassAliasRegistrar TempShiftAliasAlgorithm(TScanTempShiftAlgorithm::StaticClass(), "ScanTempShiftAlgorithm");
const Rtl::TClassRegistrar RegisterScanningAlgorithm(TScanningAlgorithm::StaticClass());
const Rtl::TClassAliasRegistrar ScanningAliasAlgorithm(TScanningAlgorithm::StaticClass(), "ScanningAlgorithm");

const char* const InputNotSet = "Algorithm input not set.";

// The scanning libraries read a call of 1 as positive and -1 as every other call.
TtcDoubleArray CallValues(const TMeltDetectorCallArray& calls) {
    TtcDoubleArray r;
    r.SetLength(static_cast<std::int32_t>(calls.size()));
    for (std::size_t i = 0; i < calls.size(); ++i)
        r[static_cast<std::int32_t>(i)] = calls[i] == MeltModel::mdcPositive ? 1.0 : -1.0;
    return r;
}

// Rows as long as the longest (an empty row of a sample without data becomes zeros): the bridge sizes a matrix
// by its first row.
TtcFloatMatrix Padded(const TtcFloatMatrix& m) {
    std::int32_t width = 0;
    for (std::int32_t i = 0; i < m.Length(); ++i) width = std::max(width, m[i].Length());
    TtcFloatMatrix r = m;
    for (std::int32_t i = 0; i < r.Length(); ++i)
        if (r[i].Length() != width) {
            TtcDoubleArray row;
            row.SetLength(width);
            std::fill(row.begin(), row.end(), 0.0);
            std::copy(m[i].begin(), m[i].end(), row.begin());
            r[i] = row;
        }
    return r;
}

// The library's answer or, with an input missing, the text that says so and no call.
template <std::size_t N> bool AllPresent(mxArray* const (&in)[N]) {
    return std::all_of(std::begin(in), std::end(in), [](mxArray* a) { return a != nullptr; });
}

std::int32_t Nearest(double v) { return static_cast<std::int32_t>(RoundTo(v, 0)); }
} // namespace

// ---- normalisation

void TScanNormalizeAlgorithm::DoCalculate() {
    // The exchange takes the bridge's lock and opens a context; every bound array is destroyed, the context
    // restored and the lock left when it goes, also when a conversion or the library's load raises.
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    TtcDoubleArray window;
    window.SetLength(4);
    window[0] = PremeltMinTemp;
    window[1] = PremeltMaxTemp;
    window[2] = PostmeltMinTemp;
    window[3] = PostmeltMaxTemp;
    // Curves one column per sample; both axes and the noise as columns, as the curves have them: the library's
    // automatic mode refuses a raw axis that is not one column (6002) and fails on a row of noise.
    mxArray* in[10] = {};
    in[7] = call.Bind(b->FloatArrayToMxArray(CallValues(Call)));
    in[2] = call.Bind(b->FloatMatrixToMxMatrix(Padded(Flors), true));
    in[8] = call.Bind(b->DoubleToPMxArray(MaxSamples));
    in[0] = call.Bind(b->FloatArrayToMxArray(window));
    in[1] = call.Bind(b->FloatArrayToMxMatrix(Temps, false));
    in[4] = call.Bind(b->FloatMatrixToMxMatrix(Padded(SmoothFlors), true));
    in[3] = call.Bind(b->FloatArrayToMxMatrix(SmoothTemps, false));
    in[5] = call.Bind(b->FloatMatrixToMxMatrix(Padded(DFlors), true));
    in[6] = call.Bind(b->FloatArrayToMxMatrix(MeltNoise, false));
    in[9] = call.Bind(b->StringToMxArray(GetDebug() ? GetDebugFile() : std::string()));
    mxArray** out[6];
    for (mxArray**& o : out) o = call.Output();
    mxArray** errMsg = out[5];
    mxArray* temps = nullptr;
    TtcDoubleArray used;
    if (!AllPresent(in)) {
        *errMsg = b->AssignMxArray(b->StringToMxArray(InputNotSet));
    } else {
        temps = call.Bind(TScanNormalizeDLL::Binding().Call(out, in));
        used = b->MxArrayToFloatArray(*out[2]);
    }
    // The error text is read first: with one, no other output is taken and every field keeps its value.
    SetErrorMessage(b->MxArrayToStr(*errMsg));
    if (GetHasErrors()) return;
    const TtcDoubleArray calls = b->MxArrayToFloatArray(*out[4]);
    TtcFloatMatrix flors = b->MxArrayToFloatMatrix(*out[0], true);
    TtcDoubleArray axis = b->MxArrayToFloatArray(temps);
    TtcFloatMatrix dflors = b->MxArrayToFloatMatrix(*out[1], true);
    Call.assign(static_cast<std::size_t>(calls.Length()), MeltModel::mdcNegative);
    for (std::int32_t i = 0; i < calls.Length(); ++i)
        if (calls[i] > 0) Call[static_cast<std::size_t>(i)] = MeltModel::mdcPositive;
    NormalizedFlors = flors;
    NormalizedTemps = axis;
    NormalizedDFlors = dflors;
    // Four windows or none taken: anything else would be read past its end.
    if (used.Length() == 4) {
        PremeltMinTemp = used[0];
        PremeltMaxTemp = used[1];
        PostmeltMinTemp = used[2];
        PostmeltMaxTemp = used[3];
    }
}

std::string TScanNormalizeAlgorithm::DoGetVersion() { return TScanNormalizeDLL::Binding().GetFileVersion(); }

// ---- temperature shift

void TScanTempShiftAlgorithm::DoCalculate() {
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    // The axis as a column, as the curves have it (the library refuses a row: 6011).
    mxArray* in[6] = {};
    in[0] = call.Bind(b->FloatArrayToMxMatrix(Temps, false));
    in[1] = call.Bind(b->FloatMatrixToMxMatrix(Padded(NormalizedFlors), true));
    in[3] = call.Bind(b->FloatArrayToMxArray(CallValues(Call)));
    in[2] = call.Bind(b->DoubleToPMxArray(ShiftLevel));
    in[4] = call.Bind(b->DoubleToPMxArray(MaxSamples));
    in[5] = call.Bind(b->StringToMxArray(GetDebug() ? GetDebugFile() : std::string()));
    mxArray** out[3];
    for (mxArray**& o : out) o = call.Output();
    mxArray* temps = nullptr;
    if (!AllPresent(in)) *out[2] = b->AssignMxArray(b->StringToMxArray(InputNotSet));
    else temps = call.Bind(TScanTempShiftDLL::Binding().Call(out, in));
    SetErrorMessage(b->MxArrayToStr(*out[2]));
    if (GetHasErrors()) return;
    TtcDoubleArray axis = b->MxArrayToFloatArray(temps);
    TtcFloatMatrix flors = b->MxArrayToFloatMatrix(*out[0], true);
    TtcFloatMatrix dflors = b->MxArrayToFloatMatrix(*out[1], true);
    ShiftedTemps = axis;
    ShiftedFlors = flors;
    ShiftedDFlors = dflors;
}

std::string TScanTempShiftAlgorithm::DoGetVersion() { return TScanTempShiftDLL::Binding().GetFileVersion(); }

// ---- scanning

void TScanningAlgorithm::DoCalculate() {
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    TtcDoubleArray groups;
    groups.SetLength(static_cast<std::int32_t>(StdGroups.size()));
    std::copy(StdGroups.begin(), StdGroups.end(), groups.begin());
    const TtcStringArray names = TtcStringArray::FromSpan(std::span<const std::string>(StdNames));
    TtcDoubleArray range;
    range.SetLength(2);
    range[0] = MinTemp;
    range[1] = MaxTemp;
    // Curves and standards one column each, the axis a column as the curves have it; the sensitivity preset is
    // always 201, its thresholds 0, the analysis's sensitivity the score factor.
    mxArray* const in[15] = {
        call.Bind(b->FloatArrayToMxMatrix(Temps, false)),
        call.Bind(b->FloatMatrixToMxMatrix(Padded(Flors), true)),
        call.Bind(b->FloatArrayToMxArray(CallValues(Call))),
        call.Bind(b->FloatMatrixToMxMatrix(Padded(StdTemps), true)),
        call.Bind(b->FloatMatrixToMxMatrix(Padded(StdFluors), true)),
        call.Bind(b->FloatArrayToMxArray(groups)),
        call.Bind(b->StringArrayToMxArray(names)),
        call.Bind(b->FloatArrayToMxArray(range)),
        call.Bind(b->DoubleToPMxArray(201.0)),
        call.Bind(b->DoubleToPMxArray(0)),
        call.Bind(b->DoubleToPMxArray(0)),
        call.Bind(b->DoubleToPMxArray(0)),
        call.Bind(b->DoubleToPMxArray(Sensitivity)),
        call.Bind(b->DoubleToPMxArray(MaxSamples)),
        call.Bind(b->StringToMxArray(GetDebug() ? GetDebugFile() : std::string())),
    };
    mxArray** out[3];
    for (mxArray**& o : out) o = call.Output();
    mxArray* info = nullptr;
    if (!AllPresent(in)) *out[2] = b->AssignMxArray(b->StringToMxArray(InputNotSet));
    else info = call.Bind(TScanningDLL::Binding().Call(out, in));
    SetErrorMessage(b->MxArrayToStr(*out[2]));
    if (GetHasErrors()) return;
    const bool canonical = Method == GroupingModel::smCanonicalGroup;
    const TtcFloatMatrix sampleInfo = b->MxArrayToFloatMatrix(info, false);
    const TtcDoubleArray nGroups = b->MxArrayToFloatArray(*out[0]);
    const TtcFloatMatrix stdSet = b->MxArrayToFloatMatrix(*out[1], false);
    const auto cell = [](const TtcFloatMatrix& m, std::int32_t r, std::int32_t c) {
        if (r >= m.Length() || c >= m[r].Length())
            throw Rtl::ERangeError("Range check error: row " + std::to_string(r + 1) + ", column " +
                                   std::to_string(c + 1) + " of a scanning output");
        return m[r][c];
    };
    const std::int32_t groupsAt = canonical ? 1 : 0;
    if (groupsAt >= nGroups.Length())
        throw Rtl::ERangeError("Range check error: element " + std::to_string(groupsAt + 1) + " of the group counts");
    const std::int32_t numGroups = Nearest(nGroups[groupsAt]);
    std::vector<std::int32_t> newGroups;
    std::vector<double> newScores;
    for (std::int32_t r = 0; r < sampleInfo.Length(); ++r) {
        std::int32_t g = Nearest(cell(sampleInfo, r, groupsAt));
        if (g == -3) g = canonical ? 4 : 8;
        else if (g == 0) g = canonical ? 3 : 7;
        newGroups.push_back(g);
        newScores.push_back(cell(sampleInfo, r, 3));
    }
    std::vector<std::int32_t> standards;
    if (canonical) standards.push_back(Nearest(cell(stdSet, 0, 1)));
    else
        for (std::int32_t r = 0; r < numGroups; ++r) standards.push_back(Nearest(cell(stdSet, r, 0)));
    Groups = std::move(newGroups);
    Scores = std::move(newScores);
    GroupStandards = std::move(standards);
    NumGroups = numGroups;
}

std::string TScanningAlgorithm::DoGetVersion() { return TScanningDLL::Binding().GetFileVersion(); }

} // namespace ScanModel
