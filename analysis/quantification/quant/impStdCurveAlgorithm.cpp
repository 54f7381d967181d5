/*
 * Runs one curve fit in the external library: it turns the stored vectors into matrix arrays,
 * makes a single call and turns the outputs back into vectors and numbers. The inputs must have
 * been set before DoCalculate runs. The error text is looked at before the other outputs, and
 * those are gathered in locals first, so the members change only once everything has been read.
 */
#include "analysis/quantification/quant/impStdCurveAlgorithm.h"

#include "analysis/quantification/quant/DLLStdCurveAlgorithm.h"
#include "model/samples/intMatLabService.h"

#include <cmath>
#include <span>

using namespace BaseModel;
using namespace BaseRuntime;

namespace QuantModel {

namespace {
const Rtl::TClassRegistrar RegisterAlgorithm(TStdCurveAlgorithm::StaticClass());
// The alias is the name the calculators pass to CreateAlgorithm, so both must change together.
const Rtl::TClassAliasRegistrar AlgorithmAlias(TStdCurveAlgorithm::StaticClass(), "StdCurveAlgorithm");

// Gives the base-10 logarithm of each value, or the values unchanged when they are logarithms
// already: 100 becomes 2. A concentration of 0 becomes minus infinity and a negative one NaN;
// neither is filtered here.
std::vector<double> Log10Of(const std::vector<double>& values, bool alreadyLog) {
    if (alreadyLog) return values;
    std::vector<double> logs;
    logs.reserve(values.size());
    for (double v : values) logs.push_back(std::log10(v));
    return logs;
}

std::vector<double> VectorOf(const TtcDoubleArray& a) { return std::vector<double>(a.begin(), a.begin() + a.Length()); }
} // namespace

void TStdCurveAlgorithm::DoCalculate() {
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    // A row of the values; no values are an empty array, not a row of none.
    auto row = [&](const std::vector<double>& values) {
        if (values.empty()) return call.Bind(b->CreateEmptyMxArray());
        return call.Bind(b->FloatArrayToMxArray(TtcDoubleArray::FromSpan(std::span<const double>(values))));
    };
    mxArray* cpStd = row(FKnownCrossingPoints);
    mxArray* logConcStd = row(Log10Of(FKnownConcentrations, FConcentrationAlreadyLog));
    mxArray* cpOut = row(FCrossingPointsToCalculate);
    mxArray* cpInRun = row(FAnchorCrossingPoints);
    // Anchor concentrations are sent only together with anchor Cps; without Cps the library gets
    // an empty array even if concentrations were set.
    mxArray* logConcInRun = FAnchorCrossingPoints.empty()
                                ? call.Bind(b->CreateEmptyMxArray())
                                : row(Log10Of(FAnchorConcentrations, FConcentrationAlreadyLog));
    // The method travels as the number of its enumerator, so renumbering TStdCurveMethod would
    // change which fit the library is asked for.
    mxArray* method = call.Bind(b->DoubleToPMxArray(static_cast<double>(FMethod)));
    mxArray* debugFile = call.Bind(b->StringToMxArray(GetDebug() ? GetDebugFile() : std::string()));
    mxArray** efficiency = call.Output();
    mxArray** fitError = call.Output();
    mxArray** sampleFlag = call.Output();
    mxArray** linkConc = call.Output();
    mxArray** slope = call.Output();
    mxArray** yIntercept = call.Output();
    mxArray** errMsg = call.Output();
    // The seven output slots and the returned array make up the eight results. The slots are told
    // apart by their place in the call alone.
    mxArray* logConcOut = call.Bind(TStdCurveDLL::GetStdCurveDLL().StdCurve(
        efficiency, fitError, sampleFlag, linkConc, slope, yIntercept, errMsg, cpStd, logConcStd, cpOut, cpInRun,
        logConcInRun, method, debugFile));
    const std::string text = b->MxArrayToStr(*errMsg);
    if (!text.empty()) {
        SetErrorMessage(text);
        // A text whose only line break ends it leaves no error part: the failure keeps its first line as both.
        if (GetErrorMessage().empty()) {
            // The text "Bad fit\r\n" becomes "Bad fit\r\nBad fit". Without any line break, find
            // gives npos and substr takes the whole text.
            const std::string first = text.substr(0, text.find("\r\n"));
            SetErrorMessage(first + "\r\n" + first);
        }
        return;
    }
    const TtcDoubleArray logs = b->MxArrayToFloatArray(logConcOut);
    const TtcDoubleArray efficiencies = b->MxArrayToFloatArray(*efficiency);
    const TtcDoubleArray errors = b->MxArrayToFloatArray(*fitError);
    // An empty fit error is refused by the checked index.
    const double error = errors[0];
    const TtcIntegerArray flags = b->MxArrayToIntegerArray(*sampleFlag);
    const double link = b->MxArrayToDouble(*linkConc);
    const double slopeValue = b->MxArrayToDouble(*slope);
    const double intercept = b->MxArrayToDouble(*yIntercept);
    std::vector<double> concentrations;
    concentrations.reserve(static_cast<std::size_t>(logs.Length()));
    // Undoes the logarithm, so 2 comes back as 100. This happens even when the known
    // concentrations were given as logarithms: the flag concerns the inputs only.
    for (double v : VectorOf(logs)) concentrations.push_back(std::pow(10.0, v));
    std::vector<bool> extrapolated;
    // Only flags above 0 count as extrapolated. The vector is as long as the library's flag array,
    // which is not compared with the number of concentrations.
    for (std::int32_t i = 0; i < flags.Length(); ++i) extrapolated.push_back(flags[i] > 0);
    // From here on the members are replaced. An exception from any of the conversions above leaves
    // the previous results whole.
    FCalculatedConcentrations = std::move(concentrations);
    FEfficiencies = VectorOf(efficiencies);
    FFitError = error;
    FExtrapolated = std::move(extrapolated);
    FLinkConc = link;
    FSlope = slopeValue;
    FYIntercept = intercept;
}

std::string TStdCurveAlgorithm::DoGetVersion() { return TStdCurveDLL::GetStdCurveDLL().GetFileVersion(); }

} // namespace QuantModel
