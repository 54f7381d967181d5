/*
 * Declares the calculator together with the three kinds of object its values pass through.
 * TBasicFluorResults holds them as arrays over all samples with data, the form that is streamed.
 * TBasicFluorOutput holds them as one TBasicFluorData per requested position, the form the
 * analysis reads. The calculator fills the first in DoCalculate and converts it to the second in
 * CreateOutput.
 */
#pragma once
// The basic fluorescence calculator ("BasicFluorCalculator"): for every sample of one channel and program the
// plain descriptive numbers of its fluorescence curve and its first derivative over temperature. Results are kept
// for an equal input and stored with the experiment.

#include "analysis/basicfluor/intBasicFluorCalculator.h"
#include "model/samples/impCalculator.h"

namespace BasicFluorModel {

// The arrays are parallel: element k of each, and row k of each matrix, belongs to entry k of the
// positions set on the base class. Whoever sets one array must set the others in the same sample
// order, as CreateOutput uses a single index for all of them.
class TBasicFluorResults : public BaseModel::TSampleResults, public IBasicFluorResults {
    TN_CLASS(TBasicFluorResults, BaseModel::TSampleResults, IBasicFluorResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    TDoubleMatrix GetDerivativeCurves() override { return FDerivativeCurves; }
    TDoubleMatrix GetDerivativeTemps() override { return FDerivativeTemps; }
    TDoubleArray GetFluorRanges() override { return FFluorRanges; }
    TDoubleArray GetInitialFluors() override { return FInitialFluors; }
    TDoubleArray GetMaxFluors() override { return FMaxFluors; }
    TDoubleArray GetMinFluors() override { return FMinFluors; }
    TDoubleArray GetNoises() override { return FNoises; }
    TDoubleArray GetTerminalFluors() override { return FTerminalFluors; }
    // The setters store copies and compare no lengths, so keeping the arrays equally long is up to
    // the caller.
    void SetDerivativeCurves(const TDoubleMatrix& value) override { FDerivativeCurves = value; }
    void SetDerivativeTemps(const TDoubleMatrix& value) override { FDerivativeTemps = value; }
    void SetFluorRanges(const TDoubleArray& value) override { FFluorRanges = value; }
    void SetInitialFluors(const TDoubleArray& value) override { FInitialFluors = value; }
    void SetMaxFluors(const TDoubleArray& value) override { FMaxFluors = value; }
    void SetMinFluors(const TDoubleArray& value) override { FMinFluors = value; }
    void SetNoises(const TDoubleArray& value) override { FNoises = value; }
    void SetTerminalFluors(const TDoubleArray& value) override { FTerminalFluors = value; }

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // One row per sample; rows may differ in length, as each is as long as that sample's own
    // readings.
    TDoubleMatrix FDerivativeCurves, FDerivativeTemps;
    TDoubleArray FFluorRanges, FInitialFluors, FMaxFluors, FMinFluors, FNoises, FTerminalFluors;
};

// One position's figures as handed to the analysis, whose samples copy them in Assign. There are
// no setters for the figures, so they stay as constructed.
class TBasicFluorData : public BaseModel::TBaseOutputData, public IBasicFluorData {
    TN_CLASS(TBasicFluorData, BaseModel::TBaseOutputData, IBasicFluorData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    TBasicFluorData() = default;
    // The two arrays are taken by value and moved into the members, which spares a second copy.
    // The eight figures are followed by what the base class keeps: position, data flag and error
    // text. The six numbers are all doubles, so the compiler will not notice if two of them are
    // swapped in a call.
    TBasicFluorData(TDoubleArray derivativeCurve, TDoubleArray derivativeTemps, double fluorRange, double initialFluor,
                    double maxFluor, double minFluor, double noise, double terminalFluor, std::int32_t position,
                    bool hasData, const std::string& error)
        : TBaseOutputData(position, hasData, error), FDerivativeCurve(std::move(derivativeCurve)),
          FDerivativeTemps(std::move(derivativeTemps)), FFluorRange(fluorRange), FInitialFluor(initialFluor),
          FMaxFluor(maxFluor), FMinFluor(minFluor), FNoise(noise), FTerminalFluor(terminalFluor) {}
    // These three forward to the base class, so that a caller holding IBasicFluorData gets the
    // same answers as one using the base class.
    std::string GetError() override { return TBaseOutputData::GetError(); }
    bool GetHasData() override { return TBaseOutputData::GetHasData(); }
    std::int32_t GetPosition() override { return TBaseOutputData::GetPosition(); }
    TDoubleArray GetDerivativeCurve() override { return FDerivativeCurve; }
    TDoubleArray GetDerivativeTemps() override { return FDerivativeTemps; }
    double GetFluorRange() override { return FFluorRange; }
    double GetInitialFluor() override { return FInitialFluor; }
    double GetMaxFluor() override { return FMaxFluor; }
    double GetMinFluor() override { return FMinFluor; }
    double GetNoise() override { return FNoise; }
    double GetTerminalFluor() override { return FTerminalFluor; }

private:
    TDoubleArray FDerivativeCurve, FDerivativeTemps;
    double FFluorRange = 0, FInitialFluor = 0, FMaxFluor = 0, FMinFluor = 0, FNoise = 0, FTerminalFluor = 0;
};

// The list of entries in the order they were added. It offers one interface for reading and
// another for filling, and CreateOutput does the filling.
class TBasicFluorOutput : public BaseModel::TListOutput, public IBasicFluorOutput, public IBasicFluorOutputImpl {
    TN_CLASS(TBasicFluorOutput, BaseModel::TListOutput, IBasicFluorOutput, IBasicFluorOutputImpl)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    // Gives the stored entry under its IBasicFluorData interface; the index counts entries and is
    // not a sample position.
    Rtl::Intf<IBasicFluorData> GetBasicFluorData(std::int32_t index) override;
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    void AddData(const TDoubleArray& derivativeCurve, const TDoubleArray& derivativeTemps, double fluorRange,
                 double initialFluor, double maxFluor, double minFluor, double noise, double terminalFluor,
                 std::int32_t position, bool hasData, const std::string& error) override;
};

// Adds to the channel calculator the choice of usable samples and the arithmetic on their curves.
// It keeps readings between BeforeCalculate and DoCalculate, so one object must not run two
// calculations at the same time.
class TBasicFluorCalculator : public BaseModel::TChannelCalculator {
    TN_CLASS(TBasicFluorCalculator, BaseModel::TChannelCalculator)
public:
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssCacheStore; }
    std::string RegistrationName() override { return "BasicFluorCalculator"; }
    std::string GetDataVersion() override { return "1"; }

    // The figures of one curve F over temperatures T (equal lengths), as the calculator computes them.
    struct TFigures {
        // As long as the curve it was taken from, and empty for an empty curve.
        TDoubleArray Derivative;
        double Initial = 0, Terminal = 0, Max = 0, Min = 0, Range = 0, Noise = 0;
    };
    // Static and dependent on its arguments alone, so it can be called without a calculator or an
    // experiment. The temperatures must be at least as many as the readings, since they are
    // indexed by the reading's number.
    static TFigures Figures(const TDoubleArray& fluor, const TDoubleArray& temps);

protected:
    // Fills FFluor and FTemps and reports which samples have data; DoCalculate relies on both.
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;

private:
    // Readings by sample, reading and channel, holding only samples with complete data. Index k is
    // therefore the k-th sample with data and not a position. They stay filled after a calculation
    // until the next BeforeCalculate clears them.
    BaseStore::TFloatCube FFluor, FTemps;
};

} // namespace BasicFluorModel
