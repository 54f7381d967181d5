/*
 * Runs a Tm calculation as a chain: BeforeCalculate copies the settings out of the input,
 * DoCalculate passes the raw curves through validation, smoothing, detection and Tm calling, and
 * CreateOutput spreads the results over the positions asked for. Results hold one row per curve,
 * and the position list stored beside them links a row to its position. Unusable raw data ends the
 * run with an exception, while a detector or caller that reports failure still leaves results with
 * empty peak rows and an error text. The stream methods write and read their fields under the same
 * names and in the same order.
 */
#include "analysis/melting/melt/impMeltCalculator.h"

#include "analysis/melting/melt/MeltArrays.h"
#include "analysis/melting/melt/intMeltCurveValidate.h"
#include "analysis/melting/melt/intMeltDetectorAlgorithm.h"
#include "analysis/melting/melt/intTmCallingAlgorithm.h"
#include "model/tcStream.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <span>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace MeltModel {

namespace {
constexpr const char* CalculatorUnit = "impMeltCalculator";

// Ends the calculation with an ECalcException of warning severity. Since it cannot return, the
// checks in DoCalculate need no else branch after calling it.
[[noreturn]] void CalcWarning(const std::string& text, std::int32_t number) {
    throw ECalcException(text, number, NelkoES_Warning);
}

// Creates the algorithm registered under the alias and asks it for interface I. The alias
// "MeltCurveValidateAlgorithm", for instance, leads to TMeltCurveValidate. An object without the
// interface raises 1115 here, so callers can use the returned reference without a null check.
template <class I>
Intf<I> NewAlgorithm(const char* alias) {
    Intf<I> algorithm = Rtl::Supports<I>(CreateAlgorithm(alias));
    if (!algorithm) throw EEMException(std::string(alias) + " class doesn't implement its algorithm interface", 1115);
    return algorithm;
}
} // namespace

// ---- TTMInput

void TTMInput::SetChemistry(TMeltChemistryType value) {
    // The check stands before the assignment in each of these setters, so the old value stays in
    // place if it throws.
    CalcAlreadyError("Chemistry");
    FChemistry = value;
}

void TTMInput::SetMaxPeaks(std::int32_t value) {
    CalcAlreadyError("MaxPeaks");
    // Only 2 and 6 are accepted; 3, for example, raises 7067 and leaves FMaxPeaks as it was.
    if (value != 2 && value != 6)
        throw ECalcException(NelkoFmt, "%d is not a valid value for %s.MaxPeaks", {value, std::string(ClassName())},
                             7067, NelkoES_Warning);
    FMaxPeaks = value;
}

void TTMInput::SetNumPoints(std::int32_t value) {
    CalcAlreadyError("NumPoints");
    FNumPoints = value;
}

void TTMInput::SetSensitivity(std::int32_t value) {
    CalcAlreadyError("Sensitivity");
    FSensitivity = value;
}

bool TTMInput::ReadyToCalculate(std::string& message) {
    if (!TMeltInput::ReadyToCalculate(message)) return false;
    // The range is tested again because FMaxPeaks starts at 0 and LoadFromStream fills it without
    // going through SetMaxPeaks. An input whose peak count was never set is therefore reported
    // here, by message rather than by exception.
    if (FMaxPeaks != 2 && FMaxPeaks != 6) {
        message = "No Valid MaxPeaks";
        return false;
    }
    return true;
}

bool TTMInput::InputSame(ICalcInput* input) {
    if (!TMeltInput::InputSame(input)) return false;
    // The other input is compared through its interface, so it need not be a TTMInput. A null
    // input, or one without ITMInput, counts as different.
    Intf<ITMInput> other = input ? Rtl::Supports<ITMInput>(input) : nullptr;
    return other && other->GetMaxPeaks() == FMaxPeaks && other->GetChemistry() == FChemistry;
}

bool TTMInput::SameComputation(TCalcInput& other) {
    if (!TMeltInput::SameComputation(other)) return false;
    // Works like InputSame but on the class itself: the cast gives null for another kind of input,
    // which then counts as different.
    auto* tm = dynamic_cast<TTMInput*>(&other);
    return tm && tm->FMaxPeaks == FMaxPeaks && tm->FChemistry == FChemistry;
}

void TTMInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TMeltInput::LoadFromStream(reader, owner, version);
    // The present value serves as the default for the read. The number is taken over unchecked;
    // ReadyToCalculate rejects anything but 2 or 6 later.
    FMaxPeaks = reader->ReadInteger("MaxPeaks", FMaxPeaks);
    std::uint8_t chemistry = FChemistry;
    // A separate copy is needed because chemistry is the target of the read while the default is
    // passed by address in the same call.
    const std::uint8_t current = chemistry;
    reader->Read(&chemistry, 1, "Chemistry", &current);
    FChemistry = static_cast<TMeltChemistryType>(chemistry);
}

void TTMInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TMeltInput::SaveToStream(writer, owner);
    writer->WriteInteger(FMaxPeaks, "MaxPeaks");
    // Chemistry is stored as exactly one byte, matching the one-byte read in LoadFromStream. The
    // smoothing settings are not written here.
    const std::uint8_t chemistry = FChemistry;
    writer->Write(&chemistry, 1, "Chemistry");
}

// ---- results

void TBaseTmResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // The base part comes first, as in SaveToStream; both methods must be changed together to keep
    // names and order in step.
    TSampleResults::LoadFromStream(reader, owner, version);
    // The stream names differ from the members in places: areas are stored under "Amounts".
    // Renaming a key would cut the link to data already saved.
    tcStream::ReadMatrix("Tms", FTMs, reader);
    tcStream::ReadMatrix("Amounts", FAreas, reader);
    tcStream::ReadMatrix("Heights", FHeights, reader);
    tcStream::ReadMatrix("Widths", FWidths, reader);
    // The stream helper is given a TIntegerDynArray, so the counts pass through a temporary before
    // they reach the std::vector member.
    TIntegerDynArray numMelts;
    tcStream::ReadArray("NumMelts", numMelts, reader);
    FNumMelts.assign(numMelts.begin(), numMelts.end());
    tcStream::ReadMatrix("Shoulders", FShoulders, reader);
}

void TBaseTmResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleResults::SaveToStream(writer, owner);
    tcStream::WriteMatrix("Tms", FTMs, tcStream::RawExponent, writer);
    tcStream::WriteMatrix("Amounts", FAreas, tcStream::RawExponent, writer);
    tcStream::WriteMatrix("Heights", FHeights, tcStream::RawExponent, writer);
    tcStream::WriteMatrix("Widths", FWidths, tcStream::RawExponent, writer);
    tcStream::WriteArray("NumMelts", TIntegerDynArray(FNumMelts.begin(), FNumMelts.end()), writer);
    tcStream::WriteMatrix("Shoulders", FShoulders, writer);
}

void TTmResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // Checked before anything is read, so that an older stream fails without changing this object.
    // The limit goes with GetClassVersion, which returns 2.
    Rtl::Assert(version >= 2, "Cannot read old version.", CalculatorUnit);
    TBaseTmResults::LoadFromStream(reader, owner, version);
    const std::int32_t count = reader->ReadInteger("CallLength", 0);
    // A negative length is treated as 0. The buffer starts as mdcNone in every entry and holds one
    // byte per call.
    std::vector<std::uint8_t> calls(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)), mdcNone);
    // SaveToStream writes "MeltCall" only when there are calls, so the read is skipped under the
    // same condition. With CallLength 0 the field is not asked for.
    if (!calls.empty()) reader->Read(calls.data(), static_cast<std::int32_t>(calls.size()), "MeltCall", nullptr);
    FCalls.clear();
    for (std::uint8_t c : calls) FCalls.push_back(static_cast<TMeltDetectorCall>(c));
    tcStream::ReadArray("DiffTemps", FDiffMeltingTemps, reader);
    tcStream::ReadMatrix("DiffCurves", FDiffMeltingCurves, reader);
    FCalculationError = reader->ReadString("CalcError", std::string());
}

void TTmResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TBaseTmResults::SaveToStream(writer, owner);
    writer->WriteInteger(static_cast<std::int32_t>(FCalls.size()), "CallLength");
    // Each call is narrowed to one byte, the form LoadFromStream expects. CallLength has to
    // precede the bytes because it gives the size of the block.
    std::vector<std::uint8_t> calls(FCalls.begin(), FCalls.end());
    if (!calls.empty()) writer->Write(calls.data(), static_cast<std::int32_t>(calls.size()), "MeltCall");
    tcStream::WriteArray("DiffTemps", FDiffMeltingTemps, writer);
    tcStream::WriteMatrix("DiffCurves", FDiffMeltingCurves, tcStream::RawExponent, writer);
    writer->WriteString(FCalculationError, "CalcError");
}

// ---- output data

TBaseTMData::TBaseTMData(std::vector<double> areas, std::vector<double> heights, std::vector<double> widths,
                         std::vector<bool> shoulders, std::int32_t tmCount, std::int32_t position, bool hasData,
                         const std::string& error)
    : TBaseOutputData(position, hasData, error), FAreas(std::move(areas)), FHeights(std::move(heights)),
      FShoulders(std::move(shoulders)), FTMCount(tmCount), FWidths(std::move(widths)) {}

TTMData::TTMData(std::vector<double> areas, std::vector<double> heights, std::vector<double> tms,
                 std::vector<double> widths, std::vector<bool> shoulders, std::int32_t tmCount, TMeltDetectorCall call,
                 const std::vector<double>& diffMeltingCurve, std::vector<double> diffMeltingTemps,
                 std::int32_t position, bool hasData, const std::string& error)
    : TBaseTMData(std::move(areas), std::move(heights), std::move(widths), std::move(shoulders), tmCount, position,
                  hasData, error),
      FCall(call), FDiffMeltingTemps(std::move(diffMeltingTemps)) {
    // The comparison uses the member, because the parameter has already been moved from. Two empty
    // vectors pass, which is what lets CreateOutput add items for positions without data.
    if (diffMeltingCurve.size() != FDiffMeltingTemps.size())
        throw ECalcException(NelkoFmt,
                             "Tried to create a %s with for position %d - DiffMeltCurve has %d values - DiffMeltTemp "
                             "has %d values - lengths must be equal",
                             {std::string(ClassName()), position, static_cast<std::int32_t>(diffMeltingCurve.size()),
                              static_cast<std::int32_t>(FDiffMeltingTemps.size())},
                             7066, NelkoES_Warning);
    // FTMs belongs to the base class, whose constructor does not take it, so it is set in the body
    // rather than in the initializer list.
    FTMs = std::move(tms);
    FDiffMeltingCurve.reserve(diffMeltingCurve.size());
    // The sign is turned here and not in the results: a stored value of -0.5 becomes 0.5, so a dip
    // in the results' curve is a peak in the output item.
    for (double v : diffMeltingCurve) FDiffMeltingCurve.push_back(-v);
}

Intf<ITMData> TTMOutput::GetData(std::int32_t index) { return Rtl::As<ITMData>(GetItems(index)); }

void TTMOutput::AddData(const std::vector<double>& areas, const std::vector<double>& heights,
                        const std::vector<double>& tms, const std::vector<double>& widths,
                        const std::vector<bool>& shoulders, std::int32_t tmCount, TMeltDetectorCall call,
                        const std::vector<double>& diffMeltingCurve, const std::vector<double>& diffMeltingTemps,
                        std::int32_t position, bool hasData, const std::string& error) {
    // The TTMData constructor checks the curve and axis lengths, so a mismatch throws before
    // anything is added to the list.
    auto* data = Rtl::New<TTMData>(areas, heights, tms, widths, shoulders, tmCount, call, diffMeltingCurve,
                                   diffMeltingTemps, position, hasData, error);
    Add(static_cast<TBaseOutputData*>(data));
}

// ---- TTMCalculator

Intf<ICalcInput> TTMCalculator::CreateInput() {
    // The two casts fix which base supplies the ICalcInput pointer.
    return Intf<ICalcInput>(static_cast<ICalcInput*>(static_cast<TCalcInput*>(Rtl::New<TTMInput>())));
}

std::string TTMCalculator::GetChemistryString() const {
    // These strings go to both the detector and the caller. A value outside the enumeration, such
    // as an unknown byte taken from a stream, is handled as "Normal".
    switch (FChemistry) {
    case mcSyberGreen: return "SYBR";
    case mcSolomark: return "Simple";
    case mcNormal:
    default: return "Normal";
    }
}

// The first row sets the number of result rows, so {{1,2,3},{4,5,6}} becomes {{1,4},{2,5},{3,6}}.
// The inner loop also stops at the end of a shorter row, whose absent cells stay 0. DoCalculate
// uses this to turn the caller's one column per sample into one row per sample.
TTmMatrix TTMCalculator::TransposeMatrix(const TTmMatrix& source) {
    if (source.empty()) return {};
    TTmMatrix r(source[0].size(), std::vector<double>(source.size()));
    for (std::size_t j = 0; j < source.size(); ++j)
        for (std::size_t k = 0; k < r.size() && k < source[j].size(); ++k) r[k][j] = source[j][k];
    return r;
}

// The same for flags; cells without a source stay false.
TTmBoolMatrix TTMCalculator::TransposeMatrix(const TTmBoolMatrix& source) {
    if (source.empty()) return {};
    TTmBoolMatrix r(source[0].size(), std::vector<bool>(source.size()));
    for (std::size_t j = 0; j < source.size(); ++j)
        for (std::size_t k = 0; k < r.size() && k < source[j].size(); ++k) r[k][j] = source[j][k];
    return r;
}

std::string TTMCalculator::GetDataVersion() {
    // Joins the versions of all four stages, so a change in any one of them changes the string.
    // The order is part of the value: swapping two terms would give a different version for
    // unchanged algorithms.
    Intf<AnalysisModel::TMeltSmoothCalculator> smoother(Rtl::New<AnalysisModel::TMeltSmoothCalculator>());
    return CreateAlgorithm("MeltCurveValidateAlgorithm")->GetVersion() + smoother->GetDataVersion() +
           CreateAlgorithm("MeltDetectorAlgorithm")->GetVersion() + CreateAlgorithm("TmCallingAlgorithm")->GetVersion();
}

void TTMCalculator::BeforeCalculate(ICalcInput* input) {
    // The base class prepares its part before the settings are taken over.
    TNeedMeltSmoothCalculator::BeforeCalculate(input);
    Intf<ITMInput> tm = input ? Rtl::Supports<ITMInput>(input) : nullptr;
    // The lines below use tm without another check, so they rely on InvalidInput not returning.
    if (!tm) InvalidInput("ITmInput");
    // DoCalculate works from these copies and never sees the input itself.
    FChemistry = tm->GetChemistry();
    FMaxPeaks = tm->GetMaxPeaks();
    FNumPoints = tm->GetNumPoints();
    FSensitivity = tm->GetSensitivity();
}

void TTMCalculator::DoCalculate(Intf<ICalcResults>& results) {
    // No curve at all: no item, or items of positions without any reading.
    bool anyCurve = false;
    // A missing FSortOutput counts as having no curve, and the loop stops at the first position
    // with a reading.
    for (std::int32_t i = 0; FSortOutput && i < FSortOutput->Count() && !anyCurve; ++i)
        anyCurve = FSortOutput->GetData(i)->GetMeltingCurve().Length() > 0;
    if (!anyCurve) CalcWarning("No Fluoresence and Temperature data", 7065);
    AnalysisModel::TMeltMatrix fluor, temp;
    GetFluorTemp(fluor, temp);
    // Taken from the raw curves, this count sizes the placeholder results further down, so that
    // every curve has a row even when no peaks were found.
    const std::size_t curves = fluor.size();

    Intf<IMeltCurveValidate> validate = NewAlgorithm<IMeltCurveValidate>("MeltCurveValidateAlgorithm");
    validate->SetTemps(ToTc(temp));
    validate->SetFluors(ToTc(fluor));
    // Two different failures follow: 7063 means the validation itself did not run through, 7064
    // that it ran and returned a negative code for the data.
    if (!validate->Calculate()) CalcWarning(validate->GetErrorMessage(), 7063);
    const TtcIntegerArray codes = validate->GetErrCodes();
    const TtcStringArray messages = validate->GetErrMsgs();
    // The first negative code ends the calculation. With codes {0,-1} and two messages, the second
    // message is thrown; a code without a message gives an empty text. Codes of 0 or more do not
    // stop the run, and their samples and texts are put into the results below.
    for (std::int32_t k = 0; k < codes.Length(); ++k)
        if (codes[k] < 0) CalcWarning(k < messages.Length() ? messages[k] : std::string(), 7064);

    // Smoothing comes after validation, so curves rejected above never reach it. Its temperatures
    // form one axis shared by all smoothed curves.
    Intf<AnalysisModel::ISmoothOutput> smoothed = GetSmoothedData(FNumPoints, FSensitivity);
    if (!smoothed) InvalidResults("ISmoothOutput");
    const std::vector<double> smoothTemps = smoothed->GetMeltingTemps();
    const TTmMatrix smoothCurves = smoothed->GetMeltingCurves();
    const TTmMatrix smoothDiff = smoothed->GetDiffMeltingCurves();
    const std::vector<double> noise = smoothed->GetMeltNoise();

    Intf<IMeltDetectorAlgorithm> detector = NewAlgorithm<IMeltDetectorAlgorithm>("MeltDetectorAlgorithm");
    detector->SetSmoothTemps(ToTc(smoothTemps));
    detector->SetSmoothFlors(ToTc(smoothCurves));
    detector->SetMeltNoise(ToTc(noise));
    detector->SetMaxPossibleSamples(MaxPossibleSamples());
    detector->SetChemistry(GetChemistryString());
    TtcFloatMatrix detectorFluors, detectorTemps;
    // The detector receives the measured curves as well as the smoothed ones; both matrices are
    // filled here from the sorted output, the raw data and the smoothed axis.
    MeasuredForDetector(FSortOutput.get(), fluor, temp, smoothTemps, detectorFluors, detectorTemps);
    detector->SetFluors(detectorFluors);
    detector->SetTemps(detectorTemps);
    // A false return is not thrown. It is remembered, and the results are built with the
    // detector's error text.
    const bool detected = detector->Calculate();

    Intf<ITmCallingAlgorithm> caller;
    bool called = false;
    // The caller needs the detector's calls as input, so it is not even created when detection
    // failed. Later uses of caller are therefore tied to detected being true.
    if (detected) {
        caller = NewAlgorithm<ITmCallingAlgorithm>("TmCallingAlgorithm");
        caller->SetSmoothTemps(ToTc(smoothTemps));
        caller->SetSmoothFlors(ToTc(smoothCurves));
        caller->SetSmoothDFlors(ToTc(smoothDiff));
        caller->SetMeltNoise(ToTc(noise));
        caller->SetCall(detector->GetCall());
        caller->SetMaxPossibleSamples(MaxPossibleSamples());
        caller->SetChemistry(GetChemistryString());
        caller->SetMaxPeaks(FMaxPeaks);
        // An exception in the first attempt counts the same as a false return, so both lead to the
        // second attempt.
        try {
            called = caller->Calculate();
        } catch (const std::exception&) {
            called = false;
        }
        if (!called) {
            // The second attempt tells the library the sample count negated; its exceptions go to the caller.
            caller->SetMaxPossibleSamples(-MaxPossibleSamples());
            called = caller->Calculate();
        }
    }

    auto* made = Rtl::New<TTmResults>();
    // The results are handed over before they are filled; the raw pointer made is used for the
    // setters from here on.
    results = Intf<ICalcResults>(static_cast<ICalcResults*>(static_cast<TSampleResults*>(made)));
    // Three outcomes: with both steps done the caller's revised calls are kept; without detection
    // every curve gets mdcNone; with detection but no Tm calling the detector's own calls are
    // kept. The last two also carry the error text of the step that failed.
    if (detected && called) {
        made->SetCalls(caller->GetNewCall());
    } else if (!detected) {
        made->SetCalls(TMeltDetectorCallArray(curves, mdcNone));
        made->SetCalculationError(detector->GetErrorMessage());
    } else {
        made->SetCalls(detector->GetCall());
        made->SetCalculationError(caller->GetErrorMessage());
    }
    // The derivative curves are stored whatever the detector and caller did, so they can be shown
    // without any peaks. Their sign is still that of the smoother.
    made->SetDiffMeltingCurves(smoothDiff);
    made->SetDiffMeltingTemps(smoothTemps);
    const TtcIntegerArray flagged = validate->GetSampleIdx();
    TPositions errorPositions;
    std::vector<std::string> errorTexts;
    for (std::int32_t k = 0; k < flagged.Length(); ++k) errorPositions.push_back(flagged[k]);
    for (std::int32_t k = 0; k < messages.Length(); ++k) errorTexts.push_back(messages[k]);
    made->SetErrorInfo(errorPositions, errorTexts);
    if (detected && called) {
        // The caller's matrices have one column per sample, while CreateOutput picks a row per
        // sample, hence the transposition of all five.
        made->SetAreas(TransposeMatrix(FromTc(caller->GetArea())));
        made->SetHeights(TransposeMatrix(FromTc(caller->GetHeight())));
        made->SetTMs(TransposeMatrix(FromTc(caller->GetTm())));
        made->SetWidths(TransposeMatrix(FromTc(caller->GetWidth())));
        made->SetShoulders(TransposeMatrix(FromTc(caller->GetShoulder())));
        const TtcIntegerArray numMelts = caller->GetNumMelts();
        std::vector<std::int32_t> counts;
        for (std::int32_t k = 0; k < numMelts.Length(); ++k) counts.push_back(numMelts[k]);
        made->SetNumMelts(counts);
    } else {
        // One empty row per curve, not an empty matrix: with 3 curves there are 3 rows without
        // peaks and the counts {0,0,0}, so row numbers keep matching the position list.
        const TTmMatrix empty(curves);
        made->SetAreas(empty);
        made->SetHeights(empty);
        made->SetTMs(empty);
        made->SetWidths(empty);
        made->SetShoulders(TTmBoolMatrix(curves));
        made->SetNumMelts(std::vector<std::int32_t>(curves, 0));
    }
    // Position k in this list must belong to row k of the matrices, since CreateOutput finds a row
    // by searching here.
    made->SetPositions(UseSubset() ? SubsetPositions() : SamplesWithData());
}

Intf<ICalcOutput> TTMCalculator::CreateOutput(ICalcResults* results) {
    Intf<ITmResults> tm = results ? Rtl::Supports<ITmResults>(results) : nullptr;
    if (!tm) InvalidResults("ITmResults");
    Intf<ISampleResults> sampleResults = Rtl::Supports<ISampleResults>(results);
    auto* output = Rtl::New<TTMOutput>();
    Intf<ICalcOutput> result(static_cast<ICalcOutput*>(static_cast<TCalcOutput*>(output)));
    output->SetCalculationError(tm->GetCalculationError());
    // Results without ISampleResults give an empty list, and then each wanted position becomes an
    // item without data.
    const TPositions stored = sampleResults ? sampleResults->GetPositions() : TPositions();
    const TPositions errorPositions = sampleResults ? sampleResults->GetErrorPositions() : TPositions();
    const std::vector<std::string> errors = sampleResults ? sampleResults->GetErrors() : std::vector<std::string>();
    const TTmMatrix areas = tm->GetAreas(), heights = tm->GetHeights(), tms = tm->GetTMs(), widths = tm->GetWidths();
    const TTmBoolMatrix shoulders = tm->GetShoulders();
    const std::vector<std::int32_t> numMelts = tm->GetNumMelts();
    const TMeltDetectorCallArray calls = tm->GetCalls();
    const TTmMatrix diff = tm->GetDiffMeltingCurves();
    const std::vector<double> diffTemps = tm->GetDiffMeltingTemps();
    const TPositions& wanted = SubsetPositions();
    // Gives one item per wanted position, in the wanted order. With stored {2,5,9} and wanted
    // {5,7}, position 5 takes row 1 and position 7 gets an item marked as having no data.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const std::int32_t p = wanted[i];
        const auto at = std::find(stored.begin(), stored.end(), p);
        if (at == stored.end()) {
            output->AddData({}, {}, {}, {}, {}, 0, mdcNone, {}, {}, p, false, std::string());
            continue;
        }
        const auto r = static_cast<std::size_t>(at - stored.begin());
        std::string error;
        for (std::size_t k = 0; k < errorPositions.size() && k < errors.size(); ++k)
            if (errorPositions[k] == static_cast<std::int32_t>(i)) {
                error = errors[k];
                break;
            }
        // All per-sample values use row r, while the temperature axis is common to all. A curve
        // row whose length differs from the axis raises 7066 in TTMData, and that ends the whole
        // output. Counts and calls fall back to 0 and mdcNone if their lists are shorter.
        output->AddData(RowOf(areas, r), RowOf(heights, r), RowOf(tms, r), RowOf(widths, r), RowOf(shoulders, r),
                        r < numMelts.size() ? numMelts[r] : 0, r < calls.size() ? calls[r] : mdcNone, RowOf(diff, r),
                        diffTemps, p, true, error);
    }
    return result;
}

// ---- Registration while the package is loaded

namespace {
const Rtl::TClassRegistrar RegisterTmCalculator(TTMCalculator::StaticClass());
// The alias is the same text that RegistrationName returns, so the two have to be changed
// together.
const Rtl::TClassAliasRegistrar TmCalculatorAlias(TTMCalculator::StaticClass(), "TmCalculator");
const Rtl::TClassRegistrar RegisterTmResults(TTmResults::StaticClass());
const Rtl::TClassRegistrar RegisterTmInput(TTMInput::StaticClass());
const BaseModel::TModelClassIdsRegistrar TmCalculatorClassIds({
    {"MeltResults", "Melt Curve Results", "Other", &TTmResults::StaticClass()},
    {"TMInput", "Input to TM Calculator", "Other", &TTMInput::StaticClass()},
});
} // namespace

} // namespace MeltModel
