/*
 * Defines the interfaces through which a fit-points calculation is fed and read. A caller fills an
 * IFitPointsInput with settings and IFitPointsInputData samples; the calculator writes
 * IFitPointsResults, indexed by input sample, and from these an output whose items are
 * IFitPointsData. Reading and filling the output are split into two interfaces, so a reader of
 * IFitPointsOutput sees no setters. A failed automatic threshold has its own exception type, which
 * tells the caller which standard was at fault.
 */
#pragma once
// The fit-points calculator's inputs and outputs: one input sample (its background, standard flag, position and
// concentration), the input of the settings with the list of samples, the results and the output, whose items
// carry the fit points of each sample besides its call and crossing point.

#include "analysis/quantification/quant/intBaseQuantCalculators.h"
#include "analysis/quantification/quant/intStdCurve.h"
#include "foundation/util/arrays/tcUtil.h"
#include "foundation/util/numerics/tcData.h"
#include "model/samples/intCalculator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FitPointsModel {

// The automatic threshold impossible; Position is the standard's index that caused it, -1 for none.
class EThresholdCalcException : public BaseModel::ECalcException {
public:
    // The severity is fixed as a warning; the caller chooses only text, number and position.
    EThresholdCalcException(const std::string& message, std::int32_t errorNo, std::int32_t position)
        : ECalcException(message, errorNo, BaseRuntime::NelkoES_Warning), Position(position) {}
    const char* ClassName() const override { return "EThresholdCalcException"; }
    // An index taken over from the quantification, not a plate position as in IFitPointsInputData.
    std::int32_t Position;
};

// One sample as the calculator sees it. It is read once, in BeforeCalculate, so later changes to
// the sample do not reach a run already prepared.
struct IFitPointsInputData : Rtl::IInterface {
    TN_INTERFACE(IFitPointsInputData, "{CEAC4527-A322-4E0C-A8B8-E1FD65E20E70}");
    // Subtracted from the sample's fluorescence before the crossing points are computed.
    virtual double GetBaselineAdjustment() = 0;
    virtual bool GetIsStandard() = 0;
    // The key that links the sample to its acquired curve and later to its output item.
    virtual std::int32_t GetPosition() = 0;
    // The concentration, read for samples of both kinds; GetIsStandard is passed on separately to
    // tell them apart.
    virtual double GetStandard() = 0;
};

// Settings and samples of one calculation. The setters may be called in any order, since
// conditions between values, such as last cycle against cycle count, are only checked by
// ReadyToCalculate.
struct IFitPointsInput : virtual BaseModel::IChannelCalcInput {
    TN_INTERFACE(IFitPointsInput, "{EFD9B01A-12DF-4C25-BCFB-29F86477BD56}");
    virtual bool GetAutoFitThreshold() = 0;
    virtual std::int32_t GetBackgroundOffsetStart() = 0;
    virtual std::int32_t GetBackgroundOffsetStop() = 0;
    virtual std::int32_t GetCycleCount() = 0;
    virtual std::int32_t GetFirstCycle() = 0;
    virtual std::int32_t GetInputCount() = 0;
    virtual Rtl::Intf<IFitPointsInputData> GetInputData(std::int32_t index) = 0;
    virtual std::int32_t GetLastCycle() = 0;
    virtual bool GetMinimizeError() = 0;
    virtual double GetNoiseband() = 0;
    virtual std::int32_t GetNumFitPoints() = 0;
    virtual Rtl::Intf<QuantModel::IStdCurve> GetStdCurve() = 0;
    virtual double GetThreshold() = 0;
    virtual void SetAutoFitThreshold(bool value) = 0;
    virtual void SetBackgroundOffsetStart(std::int32_t value) = 0;
    virtual void SetBackgroundOffsetStop(std::int32_t value) = 0;
    virtual void SetCycleCount(std::int32_t value) = 0;
    virtual void SetFirstCycle(std::int32_t value) = 0;
    virtual void SetLastCycle(std::int32_t value) = 0;
    virtual void SetMinimizeError(bool value) = 0;
    virtual void SetNoiseband(double value) = 0;
    // 7094 below 2, 7095 above 10.
    virtual void SetNumFitPoints(std::int32_t value) = 0;
    // Only a curve marked external contributes points to the calculation; with another curve, or
    // none, the calculator passes no external data.
    virtual void SetStdCurve(QuantModel::IStdCurve* value) = 0;
    virtual void SetThreshold(double value) = 0;
    // Appends, and the order of the calls becomes the order of the result rows.
    virtual void AddSample(IFitPointsInputData* sample) = 0;
};

// Calls, crossing points and fit points share one index, the sample's place in the input, so they
// must be set with matching lengths. The threshold is a single value for the whole run.
struct IFitPointsResults : Rtl::IInterface {
    TN_INTERFACE(IFitPointsResults, "{328CD3B8-9614-4772-B3C8-6B7D2FECF168}");
    virtual AnalysisModel::TPCRCallArray GetCalls() = 0;
    virtual std::vector<double> GetCps() = 0;
    virtual Rtl::Intf<BaseRuntime::ItcDataSet> GetFitPoints() = 0;
    virtual double GetThreshold() = 0;
    virtual void SetCalls(const AnalysisModel::TPCRCallArray& value) = 0;
    virtual void SetCps(const std::vector<double>& value) = 0;
    virtual void SetFitPoints(BaseRuntime::ItcDataSet* value) = 0;
    virtual void SetThreshold(double value) = 0;
};

// An output item extended by its fit points; the number of rows can be lower than the number
// requested.
struct IFitPointsData : virtual QuantModel::ICyclingData {
    TN_INTERFACE(IFitPointsData, "{63A7393B-BB12-4F3C-82D4-0ECD69B737DF}");
    // One row (cycle, fluorescence) per fit point.
    virtual BaseRuntime::TtcFloatMatrix GetFitPoints() = 0;
};

// The reading side. An index here counts output items, which follow the subset positions and not
// the input samples.
struct IFitPointsOutput : QuantModel::ICyclingOutput {
    TN_INTERFACE(IFitPointsOutput, "{F1B5D137-F2E7-44BF-BCCA-867DD10C64C7}");
    virtual Rtl::Intf<IFitPointsData> GetFitPointsData(std::int32_t index) = 0;
    virtual double GetThreshold() = 0;
};

// The filling side, used while the output is being built: the threshold once and one AddData per
// position.
struct IFitPointsOutputImpl : Rtl::IInterface {
    TN_INTERFACE(IFitPointsOutputImpl, "{B57CFDAD-CDE4-4C87-B62D-EC4AEBDCC056}");
    virtual double GetThreshold() = 0;
    virtual void SetThreshold(double value) = 0;
    virtual void AddData(AnalysisModel::TPCRDetectorCall call, double cp, const BaseRuntime::TtcFloatMatrix& fitPoints,
                         std::int32_t position, bool hasData, const std::string& error) = 0;
};

} // namespace FitPointsModel
