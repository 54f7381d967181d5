#pragma once
// The standard curve's vocabulary: its kinds, fitting methods, validity states with their texts and the
// states of calculated concentrations; the curve, its standard samples and the read-only sources a curve is
// filled from (the samples of the present run, the points of a stored curve, demonstration standards).

#include "analysis/framework/impStandard.h"
#include "analysis/framework/intCycling.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Rtl {
class TStrings;
}

namespace AnalysisModel {
TN_ENUM_TYPEINFO(TPCRDetectorCall, "TPCRDetectorCall", {"pdcNegative", "pdcUncertain", "pdcPositive", "pdcNotCalculated"})
}

namespace QuantModel {

enum TStdCurveType : std::uint8_t { ctInternal, ctExternal, ctEfficiency };
TN_ENUM_TYPEINFO(TStdCurveType, "TStdCurveType", {"ctInternal", "ctExternal", "ctEfficiency"})
enum TStdCurveMethod : std::uint8_t { scmNonLinear, scmCOF, scmLinear };
TN_ENUM_TYPEINFO(TStdCurveMethod, "TStdCurveMethod", {"scmNonLinear", "scmCOF", "scmLinear"})
// csUncertain: extrapolated; csRelative: no anchor fixes the absolute scale.
enum TConcentrationState : std::uint8_t { csNormal, csUncertain, csRelative };
TN_ENUM_TYPEINFO(TConcentrationState, "TConcentrationState", {"csNormal", "csUncertain", "csRelative"})
enum TStdCurveState : std::uint8_t {
    scsValid,
    scsAnchorOutOfRange,
    scsNegativeStandards,
    scsTooManyConcentrations,
    scsNotEnoughSamples,
    scsNotEnoughConcentrations,
    scsCpOutOfRange,
    scsIncomplete,
    scsNoAnchor,
    scsInvalidConcentration
};
TN_ENUM_TYPEINFO(TStdCurveState, "TStdCurveState",
                 {"scsValid", "scsAnchorOutOfRange", "scsNegativeStandards", "scsTooManyConcentrations",
                  "scsNotEnoughSamples", "scsNotEnoughConcentrations", "scsCpOutOfRange", "scsIncomplete",
                  "scsNoAnchor", "scsInvalidConcentration"})

// The text shown to the user for a state (empty for a valid and an incomplete curve).
std::string StdCurveStateToString(TStdCurveState state);
// The stored names of the methods: "NonLinear", "Cof", "Linear".
std::string StdCurveMethodName(TStdCurveMethod method);
// The method of an exactly matching (case-sensitive) name; false for any other text.
bool StdCurveMethodOfName(const std::string& name, TStdCurveMethod& method);

struct IStdCurveSampleSource : AnalysisModel::IStdSampleSource {
    TN_INTERFACE(IStdCurveSampleSource, "{4B8E2C71-9D35-4A6F-B0E8-3C17F5A9D260}");
    virtual AnalysisModel::TPCRDetectorCall GetCall() = 0;
    virtual double GetConcentration() = 0;
    virtual double GetCp() = 0;
    virtual std::string GetTargetName() = 0;
};

struct IStdCurveSample : AnalysisModel::IStandardSample {
    TN_INTERFACE(IStdCurveSample, "{E2A71F58-06C4-4B93-8D1E-5F9A3C62B7D4}");
    virtual AnalysisModel::TPCRDetectorCall GetCall() = 0;
    virtual double GetConcentration() = 0;
    virtual double GetCp() = 0;
    virtual std::string GetTargetName() = 0;
    virtual void SetTargetName(const std::string& value) = 0;
};

struct IStdCurve : AnalysisModel::IStandard {
    TN_INTERFACE(IStdCurve, "{7D3C9A15-E846-4F2B-A17C-92B5E0D4F368}");
    virtual std::vector<double> GetAnchorConcentration() = 0;
    virtual std::vector<double> GetAnchorCps() = 0;
    virtual double GetEfficiency() = 0;
    virtual bool GetExtStdReqAnchor() = 0;
    virtual bool GetIsExternal() = 0;
    virtual TStdCurveType GetCurveType() = 0;
    virtual bool GetIsValid() = 0;
    virtual double GetMaxCp() = 0;
    virtual double GetMinCp() = 0;
    virtual TStdCurveMethod GetMethod() = 0;
    virtual std::string GetSourceType() = 0;
    virtual TStdCurveState GetState() = 0;
    virtual Rtl::Intf<IStdCurveSample> GetStdCurveSample(std::int32_t index) = 0;
    virtual std::string GetTargetName() = 0;
    virtual void SetCurveType(TStdCurveType value) = 0;
    virtual void SetEfficiency(double value) = 0;
    virtual void SetExtStdReqAnchor(bool value) = 0;
    virtual void SetMethod(TStdCurveMethod value) = 0;
    virtual void SetSourceType(const std::string& value) = 0;
    virtual void ClearAnchorStandards(bool validate) = 0;
    virtual bool CpInRange(double cp) = 0;
    // A model list whose items implement IStdCurveSampleSource: 7017 when empty, 7018 otherwise.
    virtual void SetAnchorStandards(BaseModel::IEMList* list) = 0;
    virtual void SetStats(double efficiency, double fitError, double linkConc, double slope, double yIntercept) = 0;
    virtual void ShowStats(Rtl::TStrings* lines) = 0;
};

} // namespace QuantModel
