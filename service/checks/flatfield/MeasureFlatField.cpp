/*
 * Runs the flat-field measurement on the instrument, from cooling the cover to storing the fitted
 * coefficients. Each of the two runs loads a programme into the run sequencer, starts it, polls
 * for its end, fetches the acquisitions and reduces them to one mean per well. The means of run 1
 * go to FAlgorithm as the normal intensities, those of run 2 as the inverse ones, so both runs
 * must be interpreted before CompareRunData asks for the fit. A run reports failure through empty
 * acquisition slots, which InterpreteRunData looks for. The flag left by the cover timer decides
 * when the first run may begin.
 */
#include "service/checks/flatfield/MeasureFlatField.h"

#include "service/checks/core/CheckDefinitions.h"
#include "service/workbench/commands/CmdFactory.h"
#include "service/workbench/commands/CommandTable.h"

#include <cmath>
#include <limits>

namespace FieldFlatCheck {

using namespace CheckCore;
using CheckObjects::TCheckTimer;

namespace {

constexpr int kCoverPollMs = 1000;
constexpr int kCoverWaitMs = 1000;
// Ordinals of the commands' enumerations.
constexpr std::int32_t kNotMelting = 0, kManual = 0, kIncreasing = 0, kAcqNone = 0, kAcqSingle = 1;
constexpr std::int32_t kXMotor = 0, kCrashFlag = 0;
// Item arguments of GetInstrumentSystemData and SetInstrumentSystemData that select the fixed
// cover temperature, one for each cover type.
constexpr std::int32_t kCoverHeater96TempFix = 1, kCoverHeater384TempFix = 2;
// Arguments of LoadSegment. Temperatures there are in hundredths of a degree, so 4000 is 40 °C,
// and the hold is in seconds, as the warming time times 60 is.
constexpr int kWarmingRamp = 2000, kCoolingRamp = 1000, kCoolingTarget = 4000, kCoolingHold = 30;
// Coefficients are stored as whole numbers of 1/100000000: 0.5 becomes 50000000. A 32-bit record
// therefore holds magnitudes up to about 21.47.
constexpr double kCoefficientScale = 100000000.0;

} // namespace

// The order matters: the parameters are read before they are saved, and the block type gives
// FNumberOfAcq, which sizes both mean buffers and later the results.
TMeasureFlatField::TMeasureFlatField(int checkNumber) : TObjectCheck(checkNumber) {
    FCoverTempTimer = std::make_unique<TCheckTimer>(kCoverPollMs, [this] { DoUpdateCoverTemp(); });
    FParameters = std::make_unique<TMeasureFlatFieldParameters>(checkNumber);
    FParameters->ReadFromXML();
    // The folder separator of the installed paths is the platform's here.
    FParameters->SaveToFile("./checkData/ResultParameter" + std::to_string(checkNumber) + ".dat");
    FBlockType = TEBlockType(GetBlockType());
    FCoverType = TECoverType(GetCoverType());
    FNumberOfAcq = TVktCommon::GetNumberOfAcq(FBlockType);
    // One slot more than the maximum, because measurements are numbered from 1 and used directly
    // as the index; slot 0 is not evaluated.
    FAcquisitions.resize(std::size_t(MaxNumberOfAcquisitions + 1));
    FMeans.reset(Rtl::New<TAcquisitionData>(FNumberOfAcq));
    FRunOneMeans.reset(Rtl::New<TAcquisitionData>(FNumberOfAcq));
    FAlgorithm = std::make_unique<TFlatFieldAlgorithm>();
    try {
        FRawDataFile = std::make_unique<TVktRawDataFile>(".\\checkData\\RawData" + std::to_string(checkNumber) + ".dat", 0);
    } catch (const std::exception& e) {
        // Without its folder the measurement still runs; the raw data are only not kept.
        AddTraceEntry(EC_ERROR, e.what());
    }
}

// The timer's callback uses this object and the worker writes to the raw data file, so both are
// stopped before the file is closed. An exception from Close is only traced, since one leaving a
// destructor would end the program.
TMeasureFlatField::~TMeasureFlatField() {
    FCoverTempTimer->SetEnabled(false);
    EndWorker();
    if (!FRawDataFile) return;
    try {
        FRawDataFile->Close();
    } catch (const std::exception& e) {
        AddTraceEntry(EC_ERROR, e.what());
    }
}

// ---- initialisation and the cover

void TMeasureFlatField::InitCheck() {
    inherited::InitCheck();
    FCoverTempTimer->SetEnabled(true);
    // Cleared so that ExecuteCheck waits for a fresh reading instead of passing on one left from
    // an earlier start.
    FCoverCooled = false;
    FCoverAtFixTemp = false;
    FCoverFixTemp = GetCoverHeaterFixTemperature(FCoverType);
    FResults = std::make_unique<TMeasureFlatFieldResults>(FNumberOfAcq);
}

// For a known cover type the result is the default, whatever was stored: a differing value is
// reported and overwritten first. A stored 9500 reads as 95, so 10500 is written and 105 returned.
// The division drops the fraction, so 10550 still counts as 105.
int TMeasureFlatField::GetCoverHeaterFixTemperature(TECoverType coverType) {
    std::int32_t item = 0;
    switch (coverType) {
    case CT384: item = kCoverHeater384TempFix; break;
    case CT96: item = kCoverHeater96TempFix; break;
    case CTUndefined: Notify(NOTIFY_SHOW_ERROR, Rtl::Variant("Coverheater type is undefined.")); return -1;
    default: Notify(NOTIFY_SHOW_ERROR, Rtl::Variant("GetCoverHeaterFixTemperature command failed.")); return -1;
    }
    const int value = Command(Module().DataServer(), "GetInstrumentSystemData", {item}).Value("SystemDataValue") / 100;
    if (value != kDefaultCoverFixTemperature) {
        Notify(NOTIFY_SHOW_WARNING, Rtl::Variant("Cover temperature is not set to default value, change to default " +
                                                        std::to_string(kDefaultCoverFixTemperature) + " °C"));
        Command(Module().DataServer(), "SetInstrumentSystemData", {item, kDefaultCoverFixTemperature * 100});
    }
    return kDefaultCoverFixTemperature;
}

// Takes whole degrees and sends hundredths. RunExperiment uses it to set the measuring temperature
// and ResetCheck to put the fixed one back; on false RunExperiment starts no run.
bool TMeasureFlatField::SetCoverHeaterFixTemperature(TECoverType coverType, int temperature) {
    switch (coverType) {
    case CT384: Command(Module().DataServer(), "SetInstrumentSystemData", {kCoverHeater384TempFix, temperature * 100}); return true;
    case CT96: Command(Module().DataServer(), "SetInstrumentSystemData", {kCoverHeater96TempFix, temperature * 100}); return true;
    case CTUndefined: Notify(NOTIFY_SHOW_ERROR, Rtl::Variant("Coverheater type is undefined.")); return false;
    default: Notify(NOTIFY_SHOW_ERROR, Rtl::Variant("SetCoverHeaterFixTemperature command failed.")); return false;
    }
}

void TMeasureFlatField::DoUpdateCoverTemp() {
    try {
        const int t = Command(Ctrl().CtrlBlockThermoCycler(), "GetCoverTemp", {}).Value("CoverTemp") / 100;
        // One degree of tolerance: with a fixed temperature of 105 the flag holds from 104
        // upwards.
        FCoverAtFixTemp = t >= FCoverFixTemp - 1;
        // The cover must be below the parameter, not equal to it; as t has lost its fraction, a
        // limit of 50 is met by 49.99. The flag follows every successful poll and can fall back to
        // false when the cover warms up again.
        if (t < FParameters->CoverTemperature().GetValue()) {
            FCoverCooled = true;
            Notify(OutputValueName(1), Rtl::Variant(std::to_string(t)));
        } else {
            FCoverCooled = false;
            Notify(FailedValueName(1), Rtl::Variant(std::to_string(t)));
        }
    } catch (const std::exception&) {
        // Stopping the timer is also the signal that ends WaitTillCoverCooled when the cover has
        // not cooled yet.
        FCoverTempTimer->SetEnabled(false);
        Notify(NOTIFY_SHOW_ERROR,
               Rtl::Variant(std::string("Command \"GetCoverTemp\" of the block-thermo-cycler controller failed.")));
    }
}

// The flag is tested before the timer, so a cover found cool by the last good poll passes even
// when polling has stopped since.
bool TMeasureFlatField::WaitTillCoverCooled() {
    // A poll that has stopped before the cover cooled would leave this wait for ever.
    while (!FCoverCooled.load()) {
        if (!FCoverTempTimer->Enabled()) return false;
        Sleep(kCoverWaitMs);
    }
    return true;
}

// ---- the sequence

void TMeasureFlatField::ExecuteCheck() {
    inherited::ExecuteCheck();
    InitModules(true, true, true, true, true, true);
    // The heater goes off before the wait; left on, it would work against the cooling that
    // WaitTillCoverCooled waits for.
    Command(Module().BlockThermoCycler(), "CoverHeaterOff", {});
    NotifyId(1, false);
    // Each later stage runs only while this stays true; the first failure skips the rest and ends
    // in the closing message and CheckDone(false).
    bool passed = WaitTillCoverCooled();
    if (passed) {
        MoveToOpenPosition();
        NotifyId(2, false);
        WaitForNextStep();
        passed = LoadExperiment();
    }
    if (passed) {
        NotifyId(3, false);
        RunExperiment();
        passed = InterpreteRunData(1);
    }
    if (passed) {
        NotifyId(4, false);
        WaitForNextStep();
        // The programme is loaded anew for the second run. This deletes the acquisition packets of
        // the first, whose means InterpreteRunData has already handed over.
        passed = LoadExperiment();
    }
    if (passed) {
        NotifyId(5, false);
        RunExperiment();
        passed = InterpreteRunData(2);
    }
    if (passed) {
        CompareRunData();
        CheckDone(true);
        return;
    }
    NotifyId(6, false);
    WaitForNextStep();
    CheckDone(false);
}

bool TMeasureFlatField::LoadExperiment() {
    // Both runs number their acquisitions from 1, so packets of an earlier run are removed before
    // the new one is loaded.
    DeleteAllAcquisitionPackets();
    // Tested before anything goes to the sequencer, so a missing filter leaves no partly loaded
    // experiment behind.
    if (GetEXFilterPos(kExWaveLength) == -1 || GetEMFilterPos(kEmWaveLength) == -1) return false;
    const int measurements = FParameters->NoOfMeasurements().GetValue();
    const int target = FParameters->BlockTemperature().GetValue() * 100;
    struct TStep {
        const char* Command;
        std::vector<std::int32_t> Args;
    };
    // The programme has two segments more than measurements: warming first, cooling last, both
    // without acquisition. With 5 measurements there are 7 segments; numbers 2 to 6 take one
    // acquisition each and number 7 cools.
    std::vector<TStep> steps{
        {"LoadExperimentBegin", {TVktCommon::GetBlockTypeEnum(FNumberOfAcq), FParameters->Volume().GetValue(), 1}},
        {"LoadProgramBegin", {1, 1, kNotMelting, kManual, measurements + 2, 1}},
        {"LoadChannel", {FParameters->ExposureTime().GetValue(), 1000, 1, kIncreasing, GetEXFilterPos(kExWaveLength), GetEMFilterPos(kEmWaveLength)}},
        {"LoadSegment", {1, target, FParameters->WarmingTime().GetValue() * 60, kWarmingRamp, 0, 0, 0, 0, kAcqNone}},
    };
    for (int m = 1; m <= measurements; ++m)
        steps.push_back({"LoadSegment", {m + 1, target, FParameters->HoldTime().GetValue(), kWarmingRamp, 0, 0, 0, 0, kAcqSingle}});
    steps.push_back({"LoadSegment", {measurements + 2, kCoolingTarget, kCoolingHold, kCoolingRamp, 0, 0, 0, 0, kAcqNone}});
    steps.push_back({"LoadProgramEnd", {}});
    steps.push_back({"LoadExperimentEnd", {}});
    // The commands build on each other from begin to end, so the first refused one stops the
    // loading.
    for (const TStep& step : steps) {
        const CommandWorkbench::TTableResp& reply = Command(Module().RunSequencer(), step.Command, step.Args);
        if (CheckResponse(*reply.CommonResp(), std::string("RunSequencer.") + step.Command)) continue;
        CheckDone(false);
        // The loop variable is a reference into the vector, so comparing addresses tells whether
        // the last command was the refused one. A refusal before that marks the check as aborted,
        // after CheckDone has run.
        if (&step != &steps.back()) SetCheckState(idsAborted);
        return false;
    }
    return true;
}

int TMeasureFlatField::FilterPos(bool excitation, int waveLength) {
    const CommandWorkbench::TTableResp& filters = Command(Module().ResourceServer(), "GetFilters", {});
    if (excitation) CheckResponse(*filters.CommonResp(), "ResourceServer.GetFilters");
    const std::string side = excitation ? "Ex" : "Em";
    int position = -1;
    // Looks at all six entries without stopping, so with two filters of the same wave length the
    // last one wins. A match on entry 2 for excitation takes its position from ExFilterPos2.
    for (int i = 1; i <= 6; ++i)
        if (filters.Value(side + "FilterWaveLength" + std::to_string(i)) == waveLength)
            position = filters.Value(side + "FilterPos" + std::to_string(i));
    if (position == -1)
        AddTraceEntry(EC_ERROR, std::string(excitation ? "EX" : "EM") + "-Filter with wave length " +
                                    std::to_string(waveLength) + " not found.");
    return position;
}

int TMeasureFlatField::GetEXFilterPos(int waveLength) { return FilterPos(true, waveLength); }
int TMeasureFlatField::GetEMFilterPos(int waveLength) { return FilterPos(false, waveLength); }

void TMeasureFlatField::RunExperiment() {
    // Emptied before anything can fail, so that a second run which does not start cannot be judged
    // by the acquisitions of the first.
    for (auto& slot : FAcquisitions) slot.reset();
    if (!SetCoverHeaterFixTemperature(FCoverType, FParameters->CoverTemperature().GetValue())) return;
    const int measurements = FParameters->NoOfMeasurements().GetValue();
    // In seconds. With 5 measurements, an exposure of 1000 ms and 2 minutes of warming: 5 + 120 +
    // 90 + 85 = 300, for which RunBound allows 900.
    const int estimate = measurements * FParameters->ExposureTime().GetValue() / 1000 + FParameters->WarmingTime().GetValue() * 60 + 90 + measurements * 17;
    CheckPoint();
    const std::int32_t seqId = Module().RunSequencer()->CallAsync("ExecuteRun", {});
    Notify(NOTIFY_ENABLE_PROGRESS, Rtl::Variant(true));
    int counter = 0;
    // Each pass sleeps one second, so waited counts roughly in seconds. The progress counter stops
    // at the estimate, so a run that takes longer stays at 100 percent.
    for (int waited = 0;; ++waited) {
        Notify(NOTIFY_PROGRESS_STEP, Rtl::Variant(counter * 100 / std::max(estimate, 1)));
        if (waited >= RunBound(estimate)) {
            // The run never answered: it is stopped, and the evaluation finds no acquisition.
            AddTraceEntry(EC_ERROR, "The run did not end in time.");
            Module().RunSequencer()->CallAsync("AbortRun", {});
            return;
        }
        Sleep(1000);
        // An exception here is taken as no reply yet; only a filled FCmdResponse ends the loop,
        // and RunBound limits the number of tries.
        try {
            CommandWorkbench::WaitForResponse(FCmdResponse, seqId, 0);
        } catch (const std::exception&) {
        }
        if (FCmdResponse) break;
        counter = std::min(counter + 1, estimate);
    }
    // After a failed fetch the later slots stay empty, which InterpreteRunData reports as a
    // missing acquisition.
    for (int m = 1; m <= measurements; ++m) {
        if (!GetAcquisition(m, FAcquisitions, FNumberOfAcq)) {
            Notify(NOTIFY_SHOW_ERROR, Rtl::Variant("Could not get Acquistion, index=" + std::to_string(m) + " ."));
            return;
        }
        // Written one at a time, so acquisitions read before a failure are kept. There is no file
        // object when the constructor could not open it.
        if (FRawDataFile) FRawDataFile->Write(std::span<const Rtl::TOwned<TAcquisitionData>>(FAcquisitions).subspan(std::size_t(m), 1));
    }
    Notify(NOTIFY_ENABLE_PROGRESS, Rtl::Variant(false));
}

// ---- the evaluation

bool TMeasureFlatField::IsRawDataInRange() {
    // Needs the slots from 1 to the number of measurements filled, which InterpreteRunData checks
    // first. It counts every bad value instead of stopping at one, so the trace shows the extent;
    // values equal to a limit are accepted.
    const int measurements = FParameters->NoOfMeasurements().GetValue();
    const int low = FParameters->MinRawValue().GetValue(), high = FParameters->MaxRawValue().GetValue();
    int n = 0;
    for (int m = 1; m <= measurements; ++m)
        for (int w = 1; w <= FNumberOfAcq; ++w) {
            const int v = FAcquisitions[std::size_t(m)]->Value[std::size_t(w - 1)];
            if (v > high || v < low) ++n;
        }
    if (n > 0)
        AddTraceEntry(EC_ERROR, std::to_string(n) + " values (of " + std::to_string(measurements * FNumberOfAcq) + ") are out of range.");
    return n == 0;
}

// The sum is 64 bits wide so that it cannot overflow on adding int values. The division drops the
// fraction: 100, 101 and 101 give 302 / 3 = 100.
void TMeasureFlatField::CalculateMeans() {
    const int measurements = FParameters->NoOfMeasurements().GetValue();
    for (int w = 1; w <= FNumberOfAcq; ++w) {
        std::int64_t sum = 0;
        for (int m = 1; m <= measurements; ++m) sum += FAcquisitions[std::size_t(m)]->Value[std::size_t(w - 1)];
        FMeans->Value[std::size_t(w - 1)] = int(sum / measurements);
    }
}

bool TMeasureFlatField::InterpreteRunData(int runNumber) {
    if (runNumber != 1 && runNumber != 2) return false;
    const std::string run = std::to_string(runNumber);
    // Set before anything is judged, so it does not mean that the run passed; ValuesInRange
    // carries that verdict.
    FResults->Finished(runNumber).SetValue(true);
    // A run that did not start or whose acquisitions were not all read has nothing to judge.
    // Also a count of measurements outside the slots (a parameter file's value out of range stays) finds one.
    const int measurements = FParameters->NoOfMeasurements().GetValue();
    // With a count of 0 slot 1 is still tested and found empty, so the zero never reaches the
    // division in CalculateMeans.
    for (int m = 1; m <= std::max(measurements, 1); ++m)
        if (m > MaxNumberOfAcquisitions || !FAcquisitions[std::size_t(m)]) {
            FResults->ValuesInRange(runNumber).SetValue(false);
            AddTraceEntry(EC_ERROR, "Acquisition " + std::to_string(m) + " of run " + run + " is missing.");
            return false;
        }
    const bool inRange = IsRawDataInRange();
    FResults->ValuesInRange(runNumber).SetValue(inRange);
    if (!inRange) {
        SetCheckState(idsAborted);
        Notify(NOTIFY_SHOW_ERROR, Rtl::Variant("Values of Run " + run + " are out of range."));
        return false;
    }
    CalculateMeans();
    BaseRuntime::TtcDoubleArray& intensities = runNumber == 1 ? FNormal : FInvers;
    // FAlgorithm refers to the array it was given, so a new one is begun here instead of refilling
    // that of an earlier check.
    intensities = BaseRuntime::TtcDoubleArray();
    intensities.SetLength(FNumberOfAcq);
    for (int w = 1; w <= FNumberOfAcq; ++w) {
        const int mean = FMeans->Value[std::size_t(w - 1)];
        FResults->Mean(runNumber, w).SetValue(std::int32_t(mean));
        // Kept apart because the second run overwrites FMeans.
        if (runNumber == 1) FRunOneMeans->Value[std::size_t(w - 1)] = mean;
        intensities[w - 1] = mean;
    }
    if (runNumber == 1) FAlgorithm->Setintens_normal(intensities);
    else FAlgorithm->Setintens_invers(intensities);
    return true;
}

void TMeasureFlatField::CompareRunData() {
    // Called directly, not through Calculate: a failure of the library arrives as an exception, so
    // there is no error message to ask for.
    FAlgorithm->DoCalculate();
    const BaseRuntime::TtcDoubleArray parameters = FAlgorithm->Getflatfield_parameter();
    std::array<std::int32_t, 6> coefficients{};
    // Fewer than six parameters are treated like a coefficient that does not fit.
    bool representable = parameters.Length() >= 6;
    for (int k = 0; k < 6 && representable; ++k) {
        // The default rounding mode rounds ties to even.
        const double scaled = std::nearbyint(parameters[k] * kCoefficientScale);
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // rejected too. A coefficient of 30 scales to 3000000000 and fails; those before it are
        // already in the results.
        if (!(scaled >= std::numeric_limits<std::int32_t>::min() && scaled <= std::numeric_limits<std::int32_t>::max())) {
            representable = false;
            break;
        }
        coefficients[std::size_t(k)] = std::int32_t(scaled);
        FResults->Coefficient(k).SetValue(coefficients[std::size_t(k)]);
    }
    const double symmetry = FAlgorithm->Getsymmetrie_faktor();
    FResults->SymmetrieFactor().SetValue(symmetry);
    FResults->MinMittelFit().SetValue(Rtl::Variant(FAlgorithm->Getfit_mittel_min()));
    FResults->MinPosYFit().SetValue(Rtl::Variant(FAlgorithm->Getpos_x_min()));
    FResults->MinPosXFit().SetValue(Rtl::Variant(FAlgorithm->Getpos_y_min()));
    if (!representable) {
        // A coefficient the controller's 32-bit record cannot hold is not written, nor is any other.
        SetCheckState(idsAborted);
        AddTraceEntry(EC_ERROR, "A flat field coefficient is out of range.");
        Notify(NOTIFY_SHOW_ERROR, Rtl::Variant("A flat field coefficient is out of range."));
        return;
    }
    // A factor equal to the maximum still passes. The test stands before the first write, so a
    // rejected fit leaves the filter records as they were.
    if (FParameters->MaxSymFaktor().GetFloatValue() < symmetry) {
        SetCheckState(idsAborted);
        AddTraceEntry(EC_ERROR, "Symmetry Factor is out of range.");
        Notify(NOTIFY_SHOW_ERROR, Rtl::Variant("Symmetry Factor is out of range."));
        return;
    }
    SetAllFlatFieldParameters(coefficients);
}

// ---- the filter records

bool TMeasureFlatField::SetAllFlatFieldParameters(const std::array<std::int32_t, 6>& coefficients) {
    // The measured coefficients go in first. The first failure ends the whole update, and records
    // written up to then keep their new values.
    if (!UpdateExFlatField(0, coefficients)) return false;
    const TFlatFieldParameter& table = FParameters->FlatFieldParameter();
    // Filters and coefficients count from 0 here but from 1 in the parameter table: filter 2,
    // coefficient 0 is read as (3, 1).
    auto standards = [&](bool excitation, int filter) {
        std::array<std::int32_t, 6> v{};
        for (int k = 0; k < 6; ++k)
            v[std::size_t(k)] = excitation ? table.ExFlatfieldParam(filter + 1, k + 1) : table.EmFlatfieldParam(filter + 1, k + 1);
        return v;
    };
    for (int f = 1; f < 6; ++f)
        if (!UpdateExFlatField(f, standards(true, f))) return false;
    for (int f = 0; f < 6; ++f)
        if (!UpdateEmFlatField(f, standards(false, f))) return false;
    return true;
}

bool TMeasureFlatField::UpdateExFlatField(int filterId, const std::array<std::int32_t, 6>& coefficients) {
    return UpdateFlatField(true, filterId, coefficients);
}

bool TMeasureFlatField::UpdateEmFlatField(int filterId, const std::array<std::int32_t, 6>& coefficients) {
    return UpdateFlatField(false, filterId, coefficients);
}

// Reads the record before writing it, because the set command takes the wave length, band width,
// type and date along with the coefficients. Those are passed back as read, making 11 arguments:
// the filter, four old values and six coefficients.
bool TMeasureFlatField::UpdateFlatField(bool excitation, int filterId, const std::array<std::int32_t, 6>& coefficients) {
    const char* get = excitation ? "GetEXFilterParameter" : "GetEMFilterParameter";
    const char* set = excitation ? "SetEXFilterParameter" : "SetEMFilterParameter";
    // A refused command raises; it fails the update as a failed response test does.
    std::vector<std::int32_t> args;
    try {
        const CommandWorkbench::TTableResp& record = Command(Ctrl().CtrlDetectionControl(), get, {filterId});
        if (!CheckResponse(*record.CommonResp(), std::string("CtrlDetectionControl.") + get)) return false;
        args = {filterId, record.Value("WaveLenght"), record.Value("BandWith"), record.Value(excitation ? "ExType" : "EmType"),
                record.Value("Date")};
    } catch (const TCheckAborted&) {
        // Caught ahead of the general handler so that an abort leaves the whole sequence instead
        // of counting as one failed record.
        throw;
    } catch (const std::exception& e) {
        AddTraceEntry(EC_ERROR, e.what());
        return false;
    }
    args.insert(args.end(), coefficients.begin(), coefficients.end());
    bool written = false;
    try {
        written = CheckResponse(*Command(Ctrl().CtrlDetectionControl(), set, args).CommonResp(),
                                std::string("CtrlDetectionControl.") + set);
    } catch (const TCheckAborted&) {
        throw;
    } catch (const std::exception& e) {
        AddTraceEntry(EC_ERROR, e.what());
    }
    // Reached after a refused response as well as after an exception, which has its own trace
    // entry by then. A failed read has returned earlier.
    if (!written)
        AddTraceEntry(EC_ERROR, "The Flat Field Parameter could not be stored to the EEPROM of the Reference Channel.");
    return written;
}

// ---- the plate carrier and the bar code

void TMeasureFlatField::MoveX(int position) { Command(Ctrl().CtrlDcMotors(), "MovePosAbsNoVA", {kXMotor, position, kCrashFlag}); }
void TMeasureFlatField::MoveToOpenPosition() { MoveX(kOpenPosition); }
void TMeasureFlatField::MoveToBarcodePosition() { MoveX(kBarcodePosition); }
void TMeasureFlatField::MoveToClosePosition() {
    Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kXMotor});
    MoveX(kClosePosition);
}

// The code is the text before the first space; without a space the result is "0". So "12345 OK"
// gives "12345", while "12345" alone gives "0".
void TMeasureFlatField::ReadBarcode(std::string& code) {
    Command(Module().Scanner(), "EnterTestMode", {});
    const std::string text = Command(Module().Scanner(), "TestRead", {2}).Text("Barcode");
    const std::size_t space = text.find(' ');
    code = space == std::string::npos ? "0" : text.substr(0, space);
}

// The carrier has to stand at the bar code position before the scanner reads, and is moved to the
// close position afterwards.
void TMeasureFlatField::GetLastReadBarcode(std::string& code) {
    WaitForNextStep();
    MoveToBarcodePosition();
    ReadBarcode(code);
    MoveToClosePosition();
}

void TMeasureFlatField::ResetCheck() {
    inherited::ResetCheck();
    // Undoes the measuring temperature set by RunExperiment, using the value InitCheck determined.
    // It comes before CoverHeaterOn, so the heater starts with the restored setting.
    SetCoverHeaterFixTemperature(FCoverType, FCoverFixTemp);
    // A check that did not finish may still have a run going, so the sequencer is told to abort;
    // the reply is not waited for.
    if (CheckState() != idsFinished) Module().RunSequencer()->CallAsync("AbortRun", {});
    NotifyId(7, false);
    Command(Module().BlockThermoCycler(), "CoverHeaterOn", {});
}

} // namespace FieldFlatCheck
