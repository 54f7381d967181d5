/*
 * Declares the requests, results, outputs and calculators that apply a standard curve to Cps. Each
 * calculator pairs an input type, made by CreateInput, with an output type, made by CreateOutput;
 * between them the data passes through a TStdCurveResults object. The calculators share their
 * working vectors as protected members of a common base: the BeforeCalculate overrides fill them,
 * and DoCalculate reads them. A further calculator therefore mostly needs its own input, a
 * BeforeCalculate that sets FCpsToCalc after calling the base, and an output.
 */
#pragma once
// The standard-curve calculators: "StdCurveCalc" gives the samples of an analysis their concentrations and
// concentration states, "StdCurveCpCalc" the concentrations of given Cps, "StdCurveCountCalc" evenly spaced
// points of the fitted line, "NoStdCurveCalc" a fit from plain arrays. Internal and external curves are fitted by
// the algorithm "StdCurveAlgorithm"; an efficiency curve is computed here. Nothing is kept between requests.

#include "analysis/quantification/quant/intStdCurveCalc.h"
#include "model/samples/impCalculator.h"

#include <cstdint>
#include <vector>

namespace QuantModel {

// ---- inputs

class TBaseStdCurveInput : public BaseModel::TCalcInput, public virtual IStdCurveInput {
    TN_CLASS(TBaseStdCurveInput, BaseModel::TCalcInput, IStdCurveInput)
    TN_FORWARD_IINTERFACE(BaseModel::TCalcInput)
public:
    // Forwarded because the method is declared by the base class and by the interface as well; the
    // same holds for StopReading.
    void StartReading() override { TCalcInput::StartReading(); }
    void StopReading() override { TCalcInput::StopReading(); }
    Rtl::Intf<IStdCurve> GetStdCurve() override { return FStdCurve; }
    void SetStdCurve(IStdCurve* value) override;
    bool ReadyToCalculate(std::string& message) override;

private:
    // A reference, not a copy: the calculator reads the curve when the calculation begins, so
    // changes made to it after SetStdCurve are seen.
    Rtl::Intf<IStdCurve> FStdCurve;
};

// A request for the samples of a list. In addition to a usable curve it demands a list with at
// least one item.
class TStdCurveSampleInput : public TBaseStdCurveInput, public virtual IStdCurveSampleInput {
    TN_CLASS(TStdCurveSampleInput, TBaseStdCurveInput, IStdCurveSampleInput)
    TN_FORWARD_IINTERFACE(TBaseStdCurveInput)
public:
    Rtl::Intf<BaseModel::IEMList> GetSampleList() override { return FSampleList; }
    void SetSampleList(BaseModel::IEMList* value) override;
    bool ReadyToCalculate(std::string& message) override;

private:
    Rtl::Intf<BaseModel::IEMList> FSampleList;
};

class TStdCurveCountInput : public TBaseStdCurveInput, public virtual IStdCurveCountInput {
    TN_CLASS(TStdCurveCountInput, TBaseStdCurveInput, IStdCurveCountInput)
    TN_FORWARD_IINTERFACE(TBaseStdCurveInput)
public:
    std::int32_t GetCpCount() override { return FCpCount; }
    void SetCpCount(std::int32_t value) override;

private:
    // With the initial 0 the calculator produces no points, so a caller has to set the count to
    // get any.
    std::int32_t FCpCount = 0;
};

// A request for freely chosen Cps. It adds no readiness check of its own, so an empty list of Cps
// is not refused by this class.
class TStdCurveCpInput : public TBaseStdCurveInput, public virtual IStdCurveCpInput {
    TN_CLASS(TStdCurveCpInput, TBaseStdCurveInput, IStdCurveCpInput)
    TN_FORWARD_IINTERFACE(TBaseStdCurveInput)
public:
    std::vector<double> GetCps() override { return FCps; }
    void SetCps(const std::vector<double>& value) override;

private:
    std::vector<double> FCps;
};

// Stands apart from TBaseStdCurveInput because it has no curve object: the standards, anchors and
// method are given directly. The checks on a curve's validity and anchors therefore do not apply
// to it.
class TNoStdCurveInput : public BaseModel::TCalcInput, public virtual INoStdCurveInput {
    TN_CLASS(TNoStdCurveInput, BaseModel::TCalcInput, INoStdCurveInput)
    TN_FORWARD_IINTERFACE(BaseModel::TCalcInput)
public:
    void StartReading() override { TCalcInput::StartReading(); }
    void StopReading() override { TCalcInput::StopReading(); }
    std::vector<double> GetAnchorConc() override { return FAnchorConc; }
    std::vector<double> GetAnchorCps() override { return FAnchorCps; }
    std::vector<double> GetCpsToCalc() override { return FCpsToCalc; }
    std::vector<double> GetKnownConcentrations() override { return FKnownConcentrations; }
    std::vector<double> GetKnownCrossingPoints() override { return FKnownCrossingPoints; }
    TStdCurveMethod GetMethod() override { return FMethod; }
    void SetCpsToCalc(const std::vector<double>& value) override;
    void SetKnownConcentrations(const std::vector<double>& value) override;
    void SetKnownCrossingPoints(const std::vector<double>& value) override;
    void SetMethod(TStdCurveMethod value) override;
    void DefineAnchorStandards(const std::vector<double>& crossingPoints,
                               const std::vector<double>& concentrations) override;

private:
    // The two anchor vectors have no setters of their own and are filled through
    // DefineAnchorStandards, which makes sure they are equally long.
    std::vector<double> FCpsToCalc, FKnownConcentrations, FKnownCrossingPoints, FAnchorCps, FAnchorConc;
    TStdCurveMethod FMethod = scmNonLinear;
};

// ---- results and outputs

struct IStdCurveResults : Rtl::IInterface {
    // Declares no methods. It serves as a mark by which the calculators recognise their own
    // results before they cast to the class and read its fields.
    TN_INTERFACE(IStdCurveResults, "{A1C54E3B-7F26-4D98-B0E3-6C21F8A97D49}");
};

class TStdCurveResults : public BaseModel::TSampleResults, public IStdCurveResults {
    TN_CLASS(TStdCurveResults, BaseModel::TSampleResults, IStdCurveResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    // Entry i belongs to entry i of the calculator's FCpsToCalc.
    std::vector<double> Concentrations;
    // Can be shorter than Concentrations, so test the index before reading.
    std::vector<bool> Extrapolated;
    double Efficiency = 0, FitError = 0, Slope = 0, YIntercept = 0, LinkConc = 0;
};

class TStdCurveData : public BaseModel::TBaseOutputData, public IStdCurveData {
    TN_CLASS(TStdCurveData, BaseModel::TBaseOutputData, IStdCurveData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    TStdCurveData() = default;
    // Position, data flag and error text go to the base class; only the concentration and its
    // state are kept here. There are no setters, so an entry is fixed once built.
    TStdCurveData(double concentration, TConcentrationState state, std::int32_t position, bool hasData,
                  const std::string& error)
        : TBaseOutputData(position, hasData, error), FConcentration(concentration), FState(state) {}
    std::string GetError() override { return TBaseOutputData::GetError(); }
    bool GetHasData() override { return TBaseOutputData::GetHasData(); }
    std::int32_t GetPosition() override { return TBaseOutputData::GetPosition(); }
    double GetConcentration() override { return FConcentration; }
    TConcentrationState GetConcentrationState() override { return FState; }

private:
    double FConcentration = 0;
    TConcentrationState FState = csNormal;
};

// The statistics every output carries.
struct TStdCurveStats {
    // The calculators fill this with a brace list, so reordering the fields would silently swap
    // statistics.
    double Efficiency = 0, FitError = 0, LinkConc = 0, Slope = 0, YIntercept = 0;
};

class TStdCurveSampleOutput : public BaseModel::TListOutput, public IStdCurveSampleOutput {
    TN_CLASS(TStdCurveSampleOutput, BaseModel::TListOutput, IStdCurveSampleOutput)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    Rtl::Intf<IStdCurveData> GetData(std::int32_t index) override;
    double GetEfficiency() override { return Stats.Efficiency; }
    double GetFitError() override { return Stats.FitError; }
    double GetLinkConc() override { return Stats.LinkConc; }
    double GetSlope() override { return Stats.Slope; }
    double GetYIntercept() override { return Stats.YIntercept; }
    void AddData(double concentration, TConcentrationState state, std::int32_t position, bool hasData,
                 const std::string& error);
    // Public because CreateOutput writes it directly after adding the entries; the getters above
    // only read it.
    TStdCurveStats Stats;
};

// Written as a macro because TStdCurveCountOutput takes these getters from its base class and
// again from its own interface, and has to override both. The using class must have members named
// Concentration and Stats. The expansion leaves the access at public, which the data members
// declared after it depend on.
#define TN_STDCURVE_CONC_OUTPUT_MEMBERS                                                                     \
public:                                                                                                    \
    std::vector<double> GetConcentration() override { return Concentration; }                               \
    double GetEfficiency() override { return Stats.Efficiency; }                                            \
    double GetFitError() override { return Stats.FitError; }                                                \
    double GetLinkConc() override { return Stats.LinkConc; }                                                \
    double GetSlope() override { return Stats.Slope; }                                                      \
    double GetYIntercept() override { return Stats.YIntercept; }

class TStdCurveConcOutput : public BaseModel::TCalcOutput, public IStdCurveConcOutput {
    TN_CLASS(TStdCurveConcOutput, BaseModel::TCalcOutput, IStdCurveConcOutput)
    TN_FORWARD_IINTERFACE(BaseModel::TCalcOutput)
    TN_STDCURVE_CONC_OUTPUT_MEMBERS
    std::vector<double> Concentration;
    TStdCurveStats Stats;
};

// Inherits Concentration and Stats, so both sets of getters read the same data and no second copy
// can drift apart.
class TStdCurveCountOutput : public TStdCurveConcOutput, public IStdCurveCountOutput {
    TN_CLASS(TStdCurveCountOutput, TStdCurveConcOutput, IStdCurveCountOutput)
    TN_FORWARD_IINTERFACE(TStdCurveConcOutput)
    TN_STDCURVE_CONC_OUTPUT_MEMBERS
    std::vector<double> GetCps() override { return Cps; }
    // Runs parallel to Concentration: entry i of both is one point of the line.
    std::vector<double> Cps;
};

// ---- calculators

class TBaseStdCurveCalculator : public BaseModel::TCalculator {
    TN_CLASS(TBaseStdCurveCalculator, BaseModel::TCalculator)
public:
    // The median of the values (the mean of the two middle ones for an even count); NaN for none.
    static double Median(std::vector<double> values);

protected:
    // The fit through the algorithm; 7090 with the algorithm's message when it fails.
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;
    // The working data of one request. FAnchorCp goes with FAnchorConc and FKnownCps with
    // FKnownConcs, index by index; FCpsToCalc holds what is to be calculated.
    std::vector<double> FAnchorCp, FAnchorConc, FCpsToCalc, FKnownCps, FKnownConcs;
    TStdCurveMethod FMethod = scmNonLinear;
};

class TStdCurveCalculator : public TBaseStdCurveCalculator {
    TN_CLASS(TStdCurveCalculator, TBaseStdCurveCalculator)
public:
    std::string GetDataVersion() override;

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    // Chooses by FCurveType between the direct solution and the inherited fit, then attaches the
    // sample positions.
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;
    // The efficiency curve's concentrations, without the algorithm.
    void CalculateEfficiencyCurve(TStdCurveResults& results);
    // Gives the results as their class, or reports invalid results when they are null or of
    // another kind.
    TStdCurveResults& ResultsOf(BaseModel::ICalcResults* results);
    TStdCurveType FCurveType = ctInternal;
    // Set only for an efficiency curve; with other types it may still hold the value of an earlier
    // request.
    double FCurveEff = 0;
    // The positions belonging to FCpsToCalc. The sample calculator alone fills it; for the others
    // it is empty.
    BaseModel::TPositions FSamplesWithData;
};

class TSampleStdCurveCalculator : public TStdCurveCalculator {
    TN_CLASS(TSampleStdCurveCalculator, TStdCurveCalculator)
public:
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "StdCurveCalc"; }

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
};

// The common part of the calculators that answer with bare concentrations instead of per-sample
// entries. It leaves CreateInput to its derived classes.
class TConcStdCurveCalculator : public TStdCurveCalculator {
    TN_CLASS(TConcStdCurveCalculator, TStdCurveCalculator)
protected:
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
    // Separate from CreateOutput so that the count calculator can fill its larger output type with
    // the same code.
    void FillOutput(TStdCurveConcOutput& output, BaseModel::ICalcResults* results);
};

class TCpCountStdCurveCalculator : public TConcStdCurveCalculator {
    TN_CLASS(TCpCountStdCurveCalculator, TConcStdCurveCalculator)
public:
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "StdCurveCountCalc"; }

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
};

// Differs from its base only in where the Cps come from; the output is the inherited one, in the
// order of the given Cps.
class TCpStdCurveCalculator : public TConcStdCurveCalculator {
    TN_CLASS(TCpStdCurveCalculator, TConcStdCurveCalculator)
public:
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "StdCurveCpCalc"; }

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
};

// Derives from the lowest base and not from TStdCurveCalculator, as it has no curve to read a type
// or efficiency from. The inherited DoCalculate therefore always goes through the fitting
// algorithm.
class TNoStdCurveCalculator : public TBaseStdCurveCalculator {
    TN_CLASS(TNoStdCurveCalculator, TBaseStdCurveCalculator)
public:
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "NoStdCurveCalc"; }
    std::string GetDataVersion() override;

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
};

} // namespace QuantModel
