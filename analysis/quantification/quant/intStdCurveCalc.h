/*
 * Declares the contracts between a calculator of curve concentrations and its callers. An input is
 * filled through its setters, the calculator reads it back through the getters, and the result
 * comes as a separate output interface. Three inputs share a base that carries the curve object,
 * while the one without a curve carries the fitting method and the standards as plain arrays. The
 * outputs repeat the same fit figures and differ in how they hand over concentrations, either as
 * one object per item with a state or as a bare array.
 */
#pragma once
// The standard-curve calculators' inputs and outputs: concentrations of the samples of an analysis
// ("StdCurveCalc"), of given Cps ("StdCurveCpCalc"), evenly spaced points of the fitted line for a chart
// ("StdCurveCountCalc"), and a fit from plain arrays without a curve object ("NoStdCurveCalc").

#include "analysis/quantification/quant/intStdCurve.h"
#include "model/samples/intCalculator.h"

#include <cstdint>
#include <vector>

namespace QuantModel {

// The inputs inherit virtually, so a class that implements several of them still holds a single
// ICalcInput and a single curve property.
struct IStdCurveInput : virtual BaseModel::ICalcInput {
    TN_INTERFACE(IStdCurveInput, "{A1C54E3B-7F26-4D98-B0E3-6C21F8A97D40}");
    virtual Rtl::Intf<IStdCurve> GetStdCurve() = 0;
    virtual void SetStdCurve(IStdCurve* value) = 0;
};

struct IStdCurveSampleInput : virtual IStdCurveInput {
    TN_INTERFACE(IStdCurveSampleInput, "{A1C54E3B-7F26-4D98-B0E3-6C21F8A97D41}");
    // Items implementing IStdCurveSampleSource: their Cps and positions are calculated.
    virtual Rtl::Intf<BaseModel::IEMList> GetSampleList() = 0;
    virtual void SetSampleList(BaseModel::IEMList* value) = 0;
};

struct IStdCurveCountInput : virtual IStdCurveInput {
    TN_INTERFACE(IStdCurveCountInput, "{A1C54E3B-7F26-4D98-B0E3-6C21F8A97D42}");
    virtual std::int32_t GetCpCount() = 0;
    virtual void SetCpCount(std::int32_t value) = 0;
};

struct IStdCurveCpInput : virtual IStdCurveInput {
    TN_INTERFACE(IStdCurveCpInput, "{A1C54E3B-7F26-4D98-B0E3-6C21F8A97D43}");
    virtual std::vector<double> GetCps() = 0;
    virtual void SetCps(const std::vector<double>& value) = 0;
};

// The known standards are two parallel arrays with separate setters, so their lengths may differ
// between the two calls. Anchors have no such gap: both arrays arrive in one call, which compares
// their counts.
struct INoStdCurveInput : virtual BaseModel::ICalcInput {
    TN_INTERFACE(INoStdCurveInput, "{A1C54E3B-7F26-4D98-B0E3-6C21F8A97D44}");
    virtual std::vector<double> GetAnchorConc() = 0;
    virtual std::vector<double> GetAnchorCps() = 0;
    virtual std::vector<double> GetCpsToCalc() = 0;
    virtual std::vector<double> GetKnownConcentrations() = 0;
    virtual std::vector<double> GetKnownCrossingPoints() = 0;
    virtual TStdCurveMethod GetMethod() = 0;
    virtual void SetCpsToCalc(const std::vector<double>& value) = 0;
    virtual void SetKnownConcentrations(const std::vector<double>& value) = 0;
    virtual void SetKnownCrossingPoints(const std::vector<double>& value) = 0;
    virtual void SetMethod(TStdCurveMethod value) = 0;
    // 7091 without crossing points, 7092 without concentrations, 7093 when the counts differ.
    virtual void DefineAnchorStandards(const std::vector<double>& crossingPoints,
                                       const std::vector<double>& concentrations) = 0;
};

// Read the value together with its state, since an extrapolated or merely relative concentration
// is still an ordinary number here.
struct IStdCurveData : BaseModel::IBaseOutputData {
    TN_INTERFACE(IStdCurveData, "{A1C54E3B-7F26-4D98-B0E3-6C21F8A97D45}");
    virtual double GetConcentration() = 0;
    virtual TConcentrationState GetConcentrationState() = 0;
};

struct IStdCurveSampleOutput : BaseModel::ICalcOutput {
    TN_INTERFACE(IStdCurveSampleOutput, "{A1C54E3B-7F26-4D98-B0E3-6C21F8A97D46}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IStdCurveData> GetData(std::int32_t index) = 0;
    virtual double GetEfficiency() = 0;
    virtual double GetFitError() = 0;
    virtual double GetLinkConc() = 0;
    virtual double GetSlope() = 0;
    virtual double GetYIntercept() = 0;
};

// Gives bare values without a TConcentrationState, so a caller that must tell extrapolated results
// apart needs IStdCurveSampleOutput.
struct IStdCurveConcOutput : BaseModel::ICalcOutput {
    TN_INTERFACE(IStdCurveConcOutput, "{A1C54E3B-7F26-4D98-B0E3-6C21F8A97D47}");
    virtual std::vector<double> GetConcentration() = 0;
    virtual double GetEfficiency() = 0;
    virtual double GetFitError() = 0;
    virtual double GetLinkConc() = 0;
    virtual double GetSlope() = 0;
    virtual double GetYIntercept() = 0;
};

// Adds the Cps to the inherited concentrations, because a chart point needs both coordinates.
struct IStdCurveCountOutput : IStdCurveConcOutput {
    TN_INTERFACE(IStdCurveCountOutput, "{A1C54E3B-7F26-4D98-B0E3-6C21F8A97D48}");
    virtual std::vector<double> GetCps() = 0;
};

} // namespace QuantModel
