/*
 * Refits melting peaks at one set of Tm values for several positions and rejects the result if the
 * number of fitted peaks differs from the number requested. BeforeCalculate turns the input into a
 * matrix of Tm values, DoCalculate finds each position's smoothed curves, runs the algorithm and
 * checks its answer, and CreateOutput splits the results into one data object per position.
 * FPositions sets the order throughout: row i of each matrix belongs to FPositions[i].
 */
#include "analysis/melting/tmcall/impTMCalculator.h"

#include "analysis/melting/melt/MeltArrays.h"
#include "analysis/melting/tmcall/intTmEditingAlgorithm.h"
#include "model/tcStream.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <span>

using namespace BaseModel;
using namespace BaseRuntime;
using namespace MeltModel;
using Rtl::Intf;

namespace TmCallModel {

namespace {
// A refit places at most six peaks per sample.
constexpr std::size_t TmsPerSample = 6;

// Counts the Tm slots in use, where 0 marks an empty one: {62.5, 71.0, 0, 0, 0, 0} with count 6
// gives 2. A row shorter than count is read only to its end.
std::size_t Positives(const std::vector<double>& row, std::size_t count) {
    std::size_t n = 0;
    for (std::size_t j = 0; j < count && j < row.size(); ++j)
        if (row[j] > 0.0) ++n;
    return n;
}
// The Tms of a refit row that belong to a fitted peak. Where the refit finds no peak the library hands back the
// user's value with no area, and a value outside the measured temperatures has no peak on the curve; counting
// either would show the user a melting temperature the sample does not have.
std::size_t Fitted(const std::vector<double>& tms, const std::vector<double>& areas, std::size_t count, double low,
                   double high) {
    std::size_t n = 0;
    // With Tms {62.5, 71.0, 99.0}, areas {1.2, 0, 0.8} and a range of 60 to 95 the result is 1:
    // the second has no area and the third lies outside. A Tm without a matching area entry is not
    // counted either.
    for (std::size_t j = 0; j < count && j < tms.size(); ++j)
        if (tms[j] > 0.0 && j < areas.size() && areas[j] > 0.0 && low <= tms[j] && tms[j] <= high) ++n;
    return n;
}
} // namespace

// ---- TTMEditingInput

void TTMEditingInput::SetManualTms(const std::vector<double>& values) {
    // Comes before the assignment, so that if it throws, the stored values are unchanged.
    CalcAlreadyError("ManualTms");
    FManualTms = values;
}

void TTMEditingInput::SetPositions(const std::vector<std::int32_t>& values) {
    CalcAlreadyError("Positions");
    FPositions = values;
}

// Reads in the order SaveToStream writes: base data, Tms, positions, shoulder switch. A change to
// one method needs the same change in the other.
void TTMEditingInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TTMInput::LoadFromStream(reader, owner, version);
    tcStream::ReadArray("ManualTms", FManualTms, reader);
    // The stream helper works with TIntegerDynArray, so the positions pass through a temporary and
    // are copied into the member's vector type.
    TIntegerDynArray positions;
    tcStream::ReadArray("ManualPos", positions, reader);
    FPositions.assign(positions.begin(), positions.end());
    FUseShoulders = reader->ReadBoolean("ShowShoulders", FUseShoulders);
}

void TTMEditingInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TTMInput::SaveToStream(writer, owner);
    tcStream::WriteArray("ManualTms", FManualTms, writer);
    tcStream::WriteArray("ManualPos", TIntegerDynArray(FPositions.begin(), FPositions.end()), writer);
    writer->WriteBoolean(FUseShoulders, "ShowShoulders");
}

// ---- output

TTMEditingData::TTMEditingData(std::vector<double> areas, std::vector<double> heights, std::vector<double> userTms,
                               std::vector<double> widths, std::vector<bool> shoulders, std::int32_t tmCount,
                               std::int32_t position)
    : TBaseTMData(std::move(areas), std::move(heights), std::move(widths), std::move(shoulders), tmCount, position,
                  true, std::string()),
      FUserTMs(std::move(userTms)) {}

Intf<ITMEditingData> TTMEditingOutput::GetData(std::int32_t index) { return Rtl::As<ITMEditingData>(GetItems(index)); }

void TTMEditingOutput::AddData(const std::vector<double>& areas, const std::vector<double>& heights,
                               const std::vector<double>& userTms, const std::vector<double>& widths,
                               const std::vector<bool>& shoulders, std::int32_t tmCount, std::int32_t position) {
    Add(static_cast<TBaseOutputData*>(
        Rtl::New<TTMEditingData>(areas, heights, userTms, widths, shoulders, tmCount, position)));
}

// ---- TTMEditingCalculator

Intf<ICalcInput> TTMEditingCalculator::CreateInput() {
    return Intf<ICalcInput>(static_cast<ICalcInput*>(static_cast<TCalcInput*>(Rtl::New<TTMEditingInput>())));
}

// The version is that of the algorithm, so an algorithm object is created just to ask for it.
std::string TTMEditingCalculator::GetDataVersion() { return CreateAlgorithm("TmEditingAlgorithm")->GetVersion(); }

// Prepares the members that DoCalculate and CreateOutput read, so it has to run before both.
void TTMEditingCalculator::BeforeCalculate(ICalcInput* input) {
    TTMCalculator::BeforeCalculate(input);
    // A null input and an input of another type both end as a null pointer here and get the same
    // error.
    Intf<ITMEditingInput> editing = input ? Rtl::Supports<ITMEditingInput>(input) : nullptr;
    if (!editing) InvalidInput("ITMEditingInput");
    const std::vector<double> manual = editing->GetManualTms();
    std::vector<double> row(TmsPerSample, 0.0);
    // Copies at most six values and leaves the rest 0. A seventh Tm would be dropped.
    for (std::size_t i = 0; i < TmsPerSample && i < manual.size(); ++i) row[i] = manual[i];
    FPositions = editing->GetPositions();
    // Every position gets the same row: Tms 62.5 and 71.0 with three positions make three rows of
    // {62.5, 71.0, 0, 0, 0, 0}.
    FTmMatrix.assign(FPositions.size(), row);
    FUseShoulders = editing->GetUseShoulders();
}

void TTMEditingCalculator::DoCalculate(Intf<ICalcResults>& results) {
    Intf<ITmEditingAlgorithm> algorithm = Rtl::Supports<ITmEditingAlgorithm>(CreateAlgorithm("TmEditingAlgorithm"));
    if (!algorithm) throw EEMException("TmEditingAlgorithm class doesn't implement its algorithm interface", 1115);
    Intf<AnalysisModel::ISmoothOutput> smoothed = GetSmoothedData(FNumPoints, FSensitivity);
    if (!smoothed) InvalidResults("ISmoothOutput");
    const TTmMatrix curves = smoothed->GetMeltingCurves();
    const TTmMatrix diff = smoothed->GetDiffMeltingCurves();
    const std::vector<double> temps = smoothed->GetMeltingTemps();
    // The smoothed curves come in the order of the positions with data; a position without any is a range
    // error, never a read before the first curve.
    const TPositions& withData = SamplesWithData();
    TTmMatrix flors(FPositions.size()), dFlors(FPositions.size());
    // The first curve sets the width for all rows. Rows are resized to it below, shorter ones
    // filled with zeros, so that the matrices passed to the algorithm are rectangular.
    const std::size_t width = curves.empty() ? 0 : curves[0].size();
    for (std::size_t i = 0; i < FPositions.size(); ++i) {
        // Turns a position into a curve index. If positions 0, 3 and 5 have data, position 3 is
        // found at k = 1 and uses curves[1], not curves[3].
        const auto at = std::find(withData.begin(), withData.end(), FPositions[i]);
        const auto k = static_cast<std::size_t>(at - withData.begin());
        if (at == withData.end() || k >= curves.size() || k >= diff.size())
            throw Rtl::ERangeError("Range check error: position " + std::to_string(FPositions[i]) +
                                   " has no smoothed melt curve");
        flors[i] = curves[k];
        dFlors[i] = diff[k];
        flors[i].resize(width, 0.0);
        dFlors[i].resize(width, 0.0);
    }
    algorithm->SetSmoothTemps(ToTc(temps));
    algorithm->SetSmoothFlors(ToTc(flors));
    algorithm->SetSmoothDFlors(ToTc(dFlors));
    // The Tm matrix goes in with one column per position, so three positions turn 3 x 6 into 6 x
    // 3, while the curves keep one row per position. The matrices coming back are transposed again
    // to one row per position.
    algorithm->SetTmValues(ToTc(TransposeMatrix(FTmMatrix)));
    algorithm->SetMaxPeaks(FMaxPeaks);
    algorithm->SetMaxPossibleSamples(MaxPossibleSamples());
    algorithm->SetChemistry(GetChemistryString());
    if (!algorithm->Calculate()) throw ECalcException(algorithm->GetErrorMessage(), 7103, NelkoES_Warning);

    auto* made = Rtl::New<MeltModel::TBaseTmResults>();
    // From here the interface reference holds the object, so the error thrown by the check at the
    // end does not leak it.
    results = Intf<ICalcResults>(static_cast<ICalcResults*>(static_cast<TSampleResults*>(made)));
    const TTmMatrix areas = TransposeMatrix(FromTc(algorithm->GetArea()));
    made->SetAreas(areas);
    made->SetHeights(TransposeMatrix(FromTc(algorithm->GetHeight())));
    TTmBoolMatrix shoulders = TransposeMatrix(FromTc(algorithm->GetShoulder()));
    // Clears the flags but keeps each row's length, so the shoulder matrix still lines up with the
    // other results.
    if (!FUseShoulders)
        for (auto& row : shoulders) row.assign(row.size(), false);
    made->SetShoulders(shoulders);
    const TTmMatrix tms = TransposeMatrix(FromTc(algorithm->GetTm()));
    made->SetTMs(tms);
    const TtcIntegerArray numMelts = algorithm->GetNumMelts();
    made->SetNumMelts(std::vector<std::int32_t>(numMelts.begin(), numMelts.end()));
    made->SetWidths(TransposeMatrix(FromTc(algorithm->GetWidth())));
    // Taking the smaller and larger end lets the temperatures run up or down. With no temperatures
    // the range is 0 to 0, and no positive Tm counts as fitted.
    const double low = temps.empty() ? 0.0 : std::min(temps.front(), temps.back());
    const double high = temps.empty() ? 0.0 : std::max(temps.front(), temps.back());
    for (std::size_t i = 0; i < tms.size() && i < FTmMatrix.size(); ++i) {
        // Both counts cover the same columns: if the algorithm returned four per position, only
        // the first four requested Tms would be compared.
        const std::size_t count = std::min(tms[i].size(), FTmMatrix[i].size());
        // If two Tms were placed and one came back with zero area, 1 differs from 2 and the whole
        // calculation fails, not just that sample.
        if (Fitted(tms[i], RowOf(areas, i), count, low, high) != Positives(FTmMatrix[i], count))
            throw EManualTMError(NelkoFmt, "There is a different number of calculated tms than input tms in %s.DoCalculate",
                                 {std::string(ClassName())}, 7102, NelkoES_Warning);
    }
}

Intf<ICalcOutput> TTMEditingCalculator::CreateOutput(ICalcResults* results) {
    Intf<MeltModel::IBaseTMResults> tm = results ? Rtl::Supports<MeltModel::IBaseTMResults>(results) : nullptr;
    if (!tm) InvalidResults("IBaseTmResults");
    auto* output = Rtl::New<TTMEditingOutput>();
    Intf<ICalcOutput> result(static_cast<ICalcOutput*>(static_cast<TCalcOutput*>(output)));
    const TTmMatrix areas = tm->GetAreas(), heights = tm->GetHeights(), tms = tm->GetTMs(), widths = tm->GetWidths();
    const TTmBoolMatrix shoulders = tm->GetShoulders();
    const std::vector<std::int32_t> numMelts = tm->GetNumMelts();
    // The loop follows the edited positions, so each gets an entry in the order given. The refit's
    // Tms are passed as the user Tms, and a position without a melt count gets 0.
    for (std::size_t i = 0; i < FPositions.size(); ++i)
        output->AddData(RowOf(areas, i), RowOf(heights, i), RowOf(tms, i), RowOf(widths, i), RowOf(shoulders, i),
                        i < numMelts.size() ? numMelts[i] : 0, FPositions[i]);
    return result;
}

// ---- Registration while the package is loaded

namespace {
const Rtl::TClassRegistrar RegisterEditingCalculator(TTMEditingCalculator::StaticClass());
// The alias must stay equal to the text returned by RegistrationName.
const Rtl::TClassAliasRegistrar EditingCalculatorAlias(TTMEditingCalculator::StaticClass(), "TMEditCalc");
const Rtl::TClassRegistrar RegisterEditingInput(TTMEditingInput::StaticClass());
const BaseModel::TModelClassIdsRegistrar EditingClassIds({
    {"ManualInput", "Input to Manual TM Calculator", "Other", &TTMEditingInput::StaticClass()},
});
} // namespace

} // namespace TmCallModel
