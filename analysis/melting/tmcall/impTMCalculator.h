/*
 * Declares the objects of one manual refit and the state its steps share. The input carries one
 * list of Tm values, the positions to edit and a shoulder switch. The calculator copies these in
 * BeforeCalculate, uses them in DoCalculate and needs the positions again in CreateOutput, so the
 * three steps must run in that order on the same object. The output is a list with one data object
 * per position.
 */
#pragma once
// The manual Tm calculator ("TMEditCalc"): refits the melting peaks of the selected samples at the Tm values the
// user placed, through the Tm editor, on the smoothed curves the Tm calculator works on. Never cached: every edit
// is calculated afresh. With its input, output and per-position data.

#include "analysis/melting/melt/impMeltCalculator.h"
#include "analysis/melting/tmcall/intTMCalculator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TmCallModel {

class TTMEditingInput : public MeltModel::TTMInput, public ITMEditingInput {
    TN_CLASS(TTMEditingInput, MeltModel::TTMInput, ITMEditingInput)
    TN_FORWARD_IINTERFACE(MeltModel::TTMInput)
public:
    // The getters return copies, so a caller can change the result without touching the input.
    std::vector<double> GetManualTms() override { return FManualTms; }
    std::vector<std::int32_t> GetPositions() override { return FPositions; }
    bool GetUseShoulders() override { return FUseShoulders; }
    void SetManualTms(const std::vector<double>& values) override;
    void SetPositions(const std::vector<std::int32_t>& values) override;
    void SetUseShoulders(bool value) override { FUseShoulders = value; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // One list for all positions: each selected sample is refitted at the same Tms.
    std::vector<double> FManualTms;
    // The order given here is also the order of the output entries.
    std::vector<std::int32_t> FPositions;
    bool FUseShoulders = false;
};

// Areas, heights, widths, shoulders and the count live in the base class, and the getters expose
// them through the editing interface. Only the Tm values are stored here.
class TTMEditingData : public MeltModel::TBaseTMData, public ITMEditingData {
    TN_CLASS(TTMEditingData, MeltModel::TBaseTMData, ITMEditingData)
    TN_FORWARD_IINTERFACE(MeltModel::TBaseTMData)
public:
    TTMEditingData() = default;
    TTMEditingData(std::vector<double> areas, std::vector<double> heights, std::vector<double> userTms,
                   std::vector<double> widths, std::vector<bool> shoulders, std::int32_t tmCount,
                   std::int32_t position);
    std::string GetError() override { return TBaseOutputData::GetError(); }
    bool GetHasData() override { return TBaseOutputData::GetHasData(); }
    std::int32_t GetPosition() override { return TBaseOutputData::GetPosition(); }
    std::vector<double> GetAreas() override { return FAreas; }
    std::vector<double> GetHeights() override { return FHeights; }
    std::vector<bool> GetShoulders() override { return FShoulders; }
    std::int32_t GetTMCount() override { return FTMCount; }
    std::vector<double> GetWidths() override { return FWidths; }
    std::vector<double> GetUserTMs() override { return FUserTMs; }

private:
    std::vector<double> FUserTMs;
};

class TTMEditingOutput : public BaseModel::TListOutput,
                         public ITMEditingOutput,
                         public ITMEditingOutputImpl,
                         public ITMEditingOutputTestAccess {
    TN_CLASS(TTMEditingOutput, BaseModel::TListOutput, ITMEditingOutput, ITMEditingOutputImpl,
             ITMEditingOutputTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    // Forwards to the list's own count, so GetData indexes run from 0 to this value minus 1.
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    Rtl::Intf<ITMEditingData> GetData(std::int32_t index) override;
    void AddData(const std::vector<double>& areas, const std::vector<double>& heights,
                 const std::vector<double>& userTms, const std::vector<double>& widths,
                 const std::vector<bool>& shoulders, std::int32_t tmCount, std::int32_t position) override;
};

class TTMEditingCalculator : public MeltModel::TTMCalculator {
    TN_CLASS(TTMEditingCalculator, MeltModel::TTMCalculator)
public:
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssNone; }
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "TMEditCalc"; }
    std::string GetDataVersion() override;

    // What BeforeCalculate made of the input, for the tests.
    const MeltModel::TTmMatrix& TmMatrix() const { return FTmMatrix; }
    // These accessors return references or values of the members themselves, so they reflect the
    // latest BeforeCalculate call.
    const std::vector<std::int32_t>& EditPositions() const { return FPositions; }
    bool UseShoulders() const { return FUseShoulders; }

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;

private:
    // One row per position and six columns, with 0 for an unused slot. BeforeCalculate rebuilds it
    // on each run, so nothing is left from an earlier edit.
    MeltModel::TTmMatrix FTmMatrix;
    // Row i of the Tm matrix and of the results belongs to entry i here; reordering it between
    // steps would assign peaks to the wrong samples.
    std::vector<std::int32_t> FPositions;
    // When false, the shoulder flags the algorithm reports are replaced by false before they are
    // stored.
    bool FUseShoulders = false;
};

} // namespace TmCallModel
