/*
 * Defines the contract between the fit-points analysis and its users. IFitPointsAnalysis offers
 * the settings and hands out its samples as IFitPointsSample, which adds a baseline adjustment and
 * the fit points to the general quantification sample. Two enumerations select how the threshold
 * and the noise band are obtained, and each has a table of texts in the same order. The warning
 * article leads back to the analysis and the sample list it concerns.
 */
#pragma once
// The fit-points analysis ("Abs Quant/Fit Points") as other packages reach it: how its threshold and noise band
// are set, the analysis and its samples, and the article warning of background fluorescence above the noise band.

#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/quantification/quant/intQuantAnalysisSample.h"
#include "foundation/util/arrays/tcUtil.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>

namespace Rtl {
// A forward declaration is enough, because only pointers to it appear below.
class TStrings;
}

namespace FitPointsModel {

// The order of the enumerators matters: the type information and the text tables list their
// entries in the same sequence, so a new value has to be added in all three places.
enum TThresholdMethod : std::uint8_t { tmAuto, tmManual };
enum TNoisebandMethod : std::uint8_t { nbAuto, nbFluor, nbStdDev };
TN_ENUM_TYPEINFO(TThresholdMethod, "TThresholdMethod", {"tmAuto", "tmManual"})
TN_ENUM_TYPEINFO(TNoisebandMethod, "TNoisebandMethod", {"nbAuto", "nbFluor", "nbStdDev"})
// The text forms the unit registers for reading and writing by name.
inline constexpr const char* ThresholdMethodTexts[] = {"Auto", "Manual"};
// The entry's place equals the enumerator's value: nbFluor is 1 and matches "Noiseband (Fluor)",
// nbStdDev is 2 and matches "STD Mult".
inline constexpr const char* NoisebandMethodTexts[] = {"Auto", "Noiseband (Fluor)", "STD Mult"};

// The base is virtual, so an implementation that also reaches IQuantAnalysisSample virtually by
// another route has just one copy of it. The baseline adjustment can be set here, whereas the fit
// points can only be read.
struct IFitPointsSample : virtual QuantModel::IQuantAnalysisSample {
    TN_INTERFACE(IFitPointsSample, "{290626F8-704A-4748-91A8-3729F7C62FDD}");
    virtual double GetBaselineAdjustment() = 0;
    virtual BaseRuntime::TtcFloatMatrix GetFitPoints() = 0;
    virtual void SetBaselineAdjustment(double value) = 0;
};

// Values without a setter, such as the cycle count, the standard deviation and the background
// start and stop, can only be read through this interface.
struct IFitPointsAnalysis : virtual QuantModel::IBaseQuantAnalysis {
    TN_INTERFACE(IFitPointsAnalysis, "{4478E7A7-2102-4054-996A-126756D8F089}");
    // The two offsets are read singly but set together by SetBackgroundOffset, because they are
    // only valid as an ordered pair.
    virtual std::int32_t GetBackgroundOffsetStart() = 0;
    virtual std::int32_t GetBackgroundOffsetStop() = 0;
    virtual std::string GetBackgroundRange() = 0;
    virtual std::int32_t GetBackgroundStart() = 0;
    virtual std::int32_t GetBackgroundStop() = 0;
    virtual std::int32_t GetCycleCount() = 0;
    virtual bool GetDelayStdDevCalc() = 0;
    virtual std::int32_t GetFirstCycle() = 0;
    virtual Rtl::Intf<IFitPointsSample> GetFitPointsSample(std::int32_t index) = 0;
    virtual std::int32_t GetLastCycle() = 0;
    // The logarithmic forms have no setters; noise band and threshold are changed through
    // SetNoiseBand and SetThreshold.
    virtual double GetLogNoiseband() = 0;
    virtual double GetLogThreshold() = 0;
    virtual double GetMinFluor() = 0;
    virtual double GetMaxFluor() = 0;
    virtual std::int32_t GetMinimumCycleRange() = 0;
    virtual double GetNoiseBand() = 0;
    virtual TNoisebandMethod GetNoisebandMethod() = 0;
    virtual std::int32_t GetNumFitPoints() = 0;
    virtual bool GetShowFitPoints() = 0;
    virtual double GetStandardDeviation() = 0;
    virtual double GetStdDevMultiplier() = 0;
    virtual double GetThreshold() = 0;
    virtual TThresholdMethod GetThresholdMethod() = 0;
    virtual void SetDelayStdDevCalc(bool value) = 0;
    virtual void SetFirstCycle(std::int32_t value) = 0;
    virtual void SetLastCycle(std::int32_t value) = 0;
    virtual void SetNoiseBand(double value) = 0;
    virtual void SetNoisebandMethod(TNoisebandMethod value) = 0;
    virtual void SetNumFitPoints(std::int32_t value) = 0;
    virtual void SetShowFitPoints(bool value) = 0;
    virtual void SetStdDevMultiplier(double value) = 0;
    virtual void SetThreshold(double value) = 0;
    virtual void SetThresholdMethod(TThresholdMethod value) = 0;
    virtual void DataForTesting(Rtl::TStrings* settings, Rtl::TStrings* samples) = 0;
    virtual std::int32_t MaxBackgroundOffset() = 0;
    // 7080 for start >= stop, 7081 when the clamped range is empty.
    virtual void SetBackgroundOffset(std::int32_t start, std::int32_t stop) = 0;
};

// Gives access to the analysis and the samples concerned, with no means of replacing either.
struct IBackFluorNoisebandWarningArticle : Rtl::IInterface {
    TN_INTERFACE(IBackFluorNoisebandWarningArticle, "{2F1B2BF9-95B4-4713-90DE-678E71591E5D}");
    virtual Rtl::Intf<IFitPointsAnalysis> GetAnalysis() = 0;
    virtual Rtl::Intf<AnalysisModel::IAnalysisSampleList> GetSampleList() = 0;
};

} // namespace FitPointsModel
