/*
 * Declares the data carriers around the Tm calculation and the calculator that connects them.
 * Settings enter through TTMInput and are copied into TTMCalculator before it runs; the
 * calculation fills a TTmResults with one row per curve, and TTMOutput is then built from that
 * with one TTMData per position. The input and the results can be written to a stream, whereas the
 * output is rebuilt from the results. The TBase classes hold the peak data that the derived
 * results and data classes extend with calls, derivative curves and, for the results, the error
 * text.
 */
#pragma once
// The Tm calculator ("TmCalculator"): the melting curves of one channel become melting temperatures. It validates
// the raw curves, has them smoothed, asks the melt detector for a presence call per sample and the Tm caller for up
// to MaxPeaks peaks per sample with their width, area, height and shoulder flag. With its input, results, output
// and per-position output data.

#include "analysis/framework/impAnlsCalculator.h"
#include "analysis/melting/melt/intMeltCalculator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MeltModel {

// Settings of one calculation. The chemistry and peak count decide which results are wanted, and
// both are saved; the point count and sensitivity are handed on to the smoothing step. An input is
// not ready until SetMaxPeaks, or a loaded stream, has supplied 2 or 6.
class TTMInput : public AnalysisModel::TMeltInput, public ITMInput {
    TN_CLASS(TTMInput, AnalysisModel::TMeltInput, ITMInput)
    TN_FORWARD_IINTERFACE(AnalysisModel::TMeltInput)
public:
    TMeltChemistryType GetChemistry() override { return FChemistry; }
    std::int32_t GetMaxPeaks() override { return FMaxPeaks; }
    std::int32_t GetNumPoints() override { return FNumPoints; }
    std::int32_t GetSensitivity() override { return FSensitivity; }
    void SetChemistry(TMeltChemistryType value) override;
    // Throws 7067 for any value other than 2 or 6.
    void SetMaxPeaks(std::int32_t value) override;
    void SetNumPoints(std::int32_t value) override;
    void SetSensitivity(std::int32_t value) override;

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    // On failure the reason is left in message; the melt input's own conditions are tested first.
    bool ReadyToCalculate(std::string& message) override;
    // The same computation: the melt input's rule, and MaxPeaks and chemistry equal; the smoothing settings
    // take no part.
    bool InputSame(BaseModel::ICalcInput* input) override;
    bool SameComputation(BaseModel::TCalcInput& other) override;

private:
    // 0 means not set yet and is refused by ReadyToCalculate.
    std::int32_t FMaxPeaks = 0;
    TMeltChemistryType FChemistry = mcNormal;
    std::int32_t FNumPoints = 0;
    std::int32_t FSensitivity = 0;
};

// Peak data of all samples. In each matrix the row is the sample and the column the peak, and row
// k belongs to entry k of the position list kept by TSampleResults. The setters do not compare
// sizes, so whoever fills the object must keep the rows in step.
class TBaseTmResults : public BaseModel::TSampleResults, public virtual IBaseTMResults {
    TN_CLASS(TBaseTmResults, BaseModel::TSampleResults, IBaseTMResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    TTmMatrix GetAreas() override { return FAreas; }
    TTmMatrix GetHeights() override { return FHeights; }
    std::vector<std::int32_t> GetNumMelts() override { return FNumMelts; }
    TTmBoolMatrix GetShoulders() override { return FShoulders; }
    TTmMatrix GetTMs() override { return FTMs; }
    TTmMatrix GetWidths() override { return FWidths; }
    void SetAreas(const TTmMatrix& value) override { FAreas = value; }
    void SetHeights(const TTmMatrix& value) override { FHeights = value; }
    void SetNumMelts(const std::vector<std::int32_t>& value) override { FNumMelts = value; }
    void SetShoulders(const TTmBoolMatrix& value) override { FShoulders = value; }
    void SetTMs(const TTmMatrix& value) override { FTMs = value; }
    void SetWidths(const TTmMatrix& value) override { FWidths = value; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    TTmMatrix FAreas, FHeights;
    // Number of peaks for each row; 0 for all rows when no Tm calling took place.
    std::vector<std::int32_t> FNumMelts;
    TTmBoolMatrix FShoulders;
    TTmMatrix FTMs, FWidths;
};

// Adds the calls, the derivative curves and the error text. The peak accessors are overridden only
// to pass on to TBaseTmResults, so the peak data exist once and both interfaces see the same
// values.
class TTmResults : public TBaseTmResults, public ITmResults {
    TN_CLASS(TTmResults, TBaseTmResults, ITmResults)
    TN_FORWARD_IINTERFACE(TBaseTmResults)
public:
    TTmMatrix GetAreas() override { return TBaseTmResults::GetAreas(); }
    TTmMatrix GetHeights() override { return TBaseTmResults::GetHeights(); }
    std::vector<std::int32_t> GetNumMelts() override { return TBaseTmResults::GetNumMelts(); }
    TTmBoolMatrix GetShoulders() override { return TBaseTmResults::GetShoulders(); }
    TTmMatrix GetTMs() override { return TBaseTmResults::GetTMs(); }
    TTmMatrix GetWidths() override { return TBaseTmResults::GetWidths(); }
    void SetAreas(const TTmMatrix& value) override { TBaseTmResults::SetAreas(value); }
    void SetHeights(const TTmMatrix& value) override { TBaseTmResults::SetHeights(value); }
    void SetNumMelts(const std::vector<std::int32_t>& value) override { TBaseTmResults::SetNumMelts(value); }
    void SetShoulders(const TTmBoolMatrix& value) override { TBaseTmResults::SetShoulders(value); }
    void SetTMs(const TTmMatrix& value) override { TBaseTmResults::SetTMs(value); }
    void SetWidths(const TTmMatrix& value) override { TBaseTmResults::SetWidths(value); }
    // Stays empty when detection and Tm calling both succeeded; otherwise it holds the text of the
    // step that failed.
    std::string GetCalculationError() override { return FCalculationError; }
    TMeltDetectorCallArray GetCalls() override { return FCalls; }
    TTmMatrix GetDiffMeltingCurves() override { return FDiffMeltingCurves; }
    std::vector<double> GetDiffMeltingTemps() override { return FDiffMeltingTemps; }
    void SetCalculationError(const std::string& value) override { FCalculationError = value; }
    void SetCalls(const TMeltDetectorCallArray& value) override { FCalls = value; }
    void SetDiffMeltingCurves(const TTmMatrix& value) override { FDiffMeltingCurves = value; }
    void SetDiffMeltingTemps(const std::vector<double>& value) override { FDiffMeltingTemps = value; }

    // Must be at least the version that LoadFromStream asserts, or freshly saved results could not
    // be read back.
    std::uint16_t GetClassVersion() override { return 2; }
    // A stream older than version 2 cannot be read: an assertion fails.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // One call per curve, in row order.
    TMeltDetectorCallArray FCalls;
    std::string FCalculationError;
    // Kept with the smoother's sign; TTMData negates its copy when the output is built.
    TTmMatrix FDiffMeltingCurves;
    // A single axis for all rows of FDiffMeltingCurves, so every row needs this length.
    std::vector<double> FDiffMeltingTemps;
};

// Peak data of one position: the vectors are one row of the result matrices each. The accessors
// for error, data flag and position pass on to TBaseOutputData.
class TBaseTMData : public BaseModel::TBaseOutputData, public virtual IBaseTMData {
    TN_CLASS(TBaseTMData, BaseModel::TBaseOutputData, IBaseTMData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    TBaseTMData() = default;
    TBaseTMData(std::vector<double> areas, std::vector<double> heights, std::vector<double> widths,
                std::vector<bool> shoulders, std::int32_t tmCount, std::int32_t position, bool hasData,
                const std::string& error);
    std::string GetError() override { return TBaseOutputData::GetError(); }
    bool GetHasData() override { return TBaseOutputData::GetHasData(); }
    std::int32_t GetPosition() override { return TBaseOutputData::GetPosition(); }
    std::vector<double> GetAreas() override { return FAreas; }
    std::vector<double> GetHeights() override { return FHeights; }
    std::vector<bool> GetShoulders() override { return FShoulders; }
    std::int32_t GetTMCount() override { return FTMCount; }
    std::vector<double> GetWidths() override { return FWidths; }

protected:
    // Protected because TTMData returns these members directly from its own accessors.
    std::vector<double> FAreas, FHeights;
    std::vector<bool> FShoulders;
    std::int32_t FTMCount = 0;
    // The constructor of this class leaves FTMs empty; TTMData fills it.
    std::vector<double> FTMs, FWidths;
};

// One position of the output, with its call and derivative curve. A position without results is
// represented by an object with empty vectors, a count of 0, mdcNone and the data flag false.
class TTMData : public TBaseTMData, public ITMData {
    TN_CLASS(TTMData, TBaseTMData, ITMData)
    TN_FORWARD_IINTERFACE(TBaseTMData)
public:
    TTMData() = default;
    // The curve and its axis must be of one length (7066); the curve is kept negated.
    TTMData(std::vector<double> areas, std::vector<double> heights, std::vector<double> tms, std::vector<double> widths,
            std::vector<bool> shoulders, std::int32_t tmCount, TMeltDetectorCall call,
            const std::vector<double>& diffMeltingCurve, std::vector<double> diffMeltingTemps, std::int32_t position,
            bool hasData, const std::string& error);
    std::string GetError() override { return TBaseOutputData::GetError(); }
    bool GetHasData() override { return TBaseOutputData::GetHasData(); }
    std::int32_t GetPosition() override { return TBaseOutputData::GetPosition(); }
    std::vector<double> GetAreas() override { return FAreas; }
    std::vector<double> GetHeights() override { return FHeights; }
    std::vector<bool> GetShoulders() override { return FShoulders; }
    std::int32_t GetTMCount() override { return FTMCount; }
    std::vector<double> GetWidths() override { return FWidths; }
    TMeltDetectorCall GetCall() override { return FCall; }
    std::vector<double> GetDiffMeltingCurve() override { return FDiffMeltingCurve; }
    std::vector<double> GetDiffMeltingTemps() override { return FDiffMeltingTemps; }
    std::vector<double> GetTMs() override { return FTMs; }

private:
    TMeltDetectorCall FCall = mdcNone;
    std::vector<double> FDiffMeltingTemps;
    // Opposite in sign to the curve given to the constructor, and as long as FDiffMeltingTemps.
    std::vector<double> FDiffMeltingCurve;
};

// The list of TTMData items plus one error text for the whole calculation. Errors of a single
// position are held by the item instead.
class TTMOutput : public BaseModel::TListOutput, public ITMOutput, public ITMOutputImpl, public ITMOutputTestAccess {
    TN_CLASS(TTMOutput, BaseModel::TListOutput, ITMOutput, ITMOutputImpl, ITMOutputTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    std::string GetCalculationError() override { return FCalculationError; }
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    // The index is the place in the list, not the sample position; the item itself knows its
    // position.
    Rtl::Intf<ITMData> GetData(std::int32_t index) override;
    // The text doubles as the flag, so a failure with an empty message would read as no error.
    bool GetHasCalculationError() override { return !FCalculationError.empty(); }
    void AddData(const std::vector<double>& areas, const std::vector<double>& heights, const std::vector<double>& tms,
                 const std::vector<double>& widths, const std::vector<bool>& shoulders, std::int32_t tmCount,
                 TMeltDetectorCall call, const std::vector<double>& diffMeltingCurve,
                 const std::vector<double>& diffMeltingTemps, std::int32_t position, bool hasData,
                 const std::string& error) override;
    void SetCalculationError(const std::string& value) override { FCalculationError = value; }

private:
    std::string FCalculationError;
};

// Runs the Tm calculation on top of the smoothing base class. BeforeCalculate has to run before
// DoCalculate, which takes its settings from the members. CreateOutput needs only the results
// object and the wanted positions, not those settings.
class TTMCalculator : public AnalysisModel::TNeedMeltSmoothCalculator {
    TN_CLASS(TTMCalculator, AnalysisModel::TNeedMeltSmoothCalculator)
public:
    std::uint16_t GetClassVersion() override { return 2; }
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssCache; }
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "TmCalculator"; }
    // Combines the versions of the validation, smoothing, detection and Tm calling steps.
    std::string GetDataVersion() override;

    // The chemistry key of the algorithm libraries ("Normal", "SYBR", "Simple").
    std::string GetChemistryString() const;
    // Rows become columns; an empty matrix gives an empty one. The sources are rectangular.
    static TTmMatrix TransposeMatrix(const TTmMatrix& source);
    static TTmBoolMatrix TransposeMatrix(const TTmBoolMatrix& source);

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;

    // Copies of the input's settings, refreshed by each BeforeCalculate. Until then FMaxPeaks is
    // 0, which is no valid peak count.
    TMeltChemistryType FChemistry = mcNormal;
    std::int32_t FMaxPeaks = 0;
    std::int32_t FNumPoints = 0;
    std::int32_t FSensitivity = 0;
};

} // namespace MeltModel
