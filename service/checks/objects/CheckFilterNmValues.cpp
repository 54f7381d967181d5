/*
 * Measures the reference channel in a fixed sequence and judges the excitation positions against
 * per-position windows. The constructor fills the parameters and copies each window into the range
 * of the matching position result, so that storing a reading is also the test of it. ExecuteCheck
 * pauses the status mapper and hands over to Measure, which takes the dark reading, the reading
 * with the lamp on and the series, and then calls AreExFiltersOkay. The first three kinds of
 * reading are only recorded; the verdict comes from the position readings and from replies that
 * fail their test.
 */
#include "service/checks/objects/CheckFilterNmValues.h"

#include "service/checks/core/ParameterHandler.h"
#include "service/workbench/commands/CommandTable.h"

namespace CheckObjects {

using namespace CheckCore;

namespace {

// Lies above the highest window maximum, 60000, so a position result refuses it, while the other
// results, with a range up to 65535, can hold it.
constexpr int kNmBadReading = 65535;
// The waits before the dark reading and after the lamp's switch-on, and the lamp's stability poll.
constexpr int kNmSettleMs = 120000;
// At most 100 polls of 2000 ms, so about 200 s of waiting on top of the fixed settle time.
constexpr int kNmLampPolls = 100, kNmLampPollMs = 2000;
constexpr std::int32_t kNmLampStableMask = 4;
constexpr int kNmMoveSettleMs = 1000;
// The filters of the older instruments' lamp-intensity measurement.
constexpr int kNmLampExWaveLength = 483, kNmLampEmWaveLength = 533;

// {min, max} of positions 0 to 5: the "TN7 II" set, then any other.
constexpr std::array<std::pair<int, int>, kFilterNmPositions> kNmTN7IIWindows{
    {{0, 5}, {3000, 35000}, {4000, 40000}, {10000, 50000}, {6000, 45000}, {11000, 60000}}};
constexpr std::array<std::pair<int, int>, kFilterNmPositions> kNmOtherWindows{
    {{0, 5}, {2500, 15000}, {9000, 40000}, {4000, 25000}, {10000, 45000}, {12000, 50000}}};

// Deletes the entries a list created for itself. Slots count from 1, and the count is set to 0
// only after the loop because the loop reads it; afterwards the list no longer refers to deleted
// objects.
void FreeNmEntries(TParameterList& list) {
    for (int slot = 1; slot <= list.NumberOfEntries(); ++slot) delete list.Parameter(slot);
    list.SetNumberOfEntries(0);
}

} // namespace

// ---- parameters

TCheckFilterNmParameters::TCheckFilterNmParameters(int checkNumber, const std::string& filterSet)
    : FFilterSet(filterSet), FParameterHandler(Rtl::New<TParameterHandler>(this, checkNumber)) {
    // The order of the AddNew calls fixes the list order: integration time, number of
    // measurements, six minimum integration times, then a min and max pair for each position.
    FIntegrationTime = AddNew("Integrationtime 1", 1, 1000, "ms");
    // The upper bound equals the size of the result series, so a valid count cannot run past the
    // last series entry.
    FNumberOfMeasurements = AddNew("Number of measurements", 1, kMaxFilterNmSeries, "");
    for (int p = 0; p < kFilterNmPositions; ++p)
        FMinIntegrationTime[std::size_t(p)] = AddNew("Min Integrationtime Pos." + std::to_string(p), 1, 10000, "ms");
    for (int p = 0; p < kFilterNmPositions; ++p) {
        FMinValue[std::size_t(p)] = AddNew("Min Value Pos " + std::to_string(p), 0, 65535, "");
        FMaxValue[std::size_t(p)] = AddNew("Max Value Pos " + std::to_string(p), 0, 65535, "");
    }
}

TCheckFilterNmParameters::~TCheckFilterNmParameters() { FreeNmEntries(*this); }

TParameter* TCheckFilterNmParameters::AddNew(const std::string& name, int minValue, int maxValue, const std::string& unit) {
    TParameter* p = TParameter::CreateParameter(name, minValue, maxValue, unit);
    Add(p);
    return p;
}

// Any name other than the exact "TN7 II" gets the second table, and a position outside 0 to 5
// throws std::out_of_range. Position 1 gives 3000 to 35000 for "TN7 II" and 2500 to 15000
// otherwise, so a reading of 20000 passes on the first set and fails on the second.
std::pair<int, int> TCheckFilterNmParameters::Window(const std::string& filterSet, int position) {
    return (filterSet == kTN7IIFilterSet ? kNmTN7IIWindows : kNmOtherWindows).at(std::size_t(position));
}

// Assigns fixed values: 100 ms for all integration times, 21 measurements, and the windows of the
// filter set given to the constructor. It stops at the first refusal, so parameters after that one
// keep what they had.
bool TCheckFilterNmParameters::ReadFromDB() {
    if (!FIntegrationTime->SetValue(std::int32_t(100))) return false;
    if (!FNumberOfMeasurements->SetValue(std::int32_t(21))) return false;
    for (TParameter* p : FMinIntegrationTime)
        if (!p->SetValue(std::int32_t(100))) return false;
    for (int p = 0; p < kFilterNmPositions; ++p) {
        const auto [low, high] = Window(FFilterSet, p);
        if (!FMinValue[std::size_t(p)]->SetValue(std::int32_t(low))) return false;
        if (!FMaxValue[std::size_t(p)]->SetValue(std::int32_t(high))) return false;
    }
    return true;
}

// ---- results

TCheckFilterNmResults::TCheckFilterNmResults() {
    SetTestName("CheckFilterNmValues");
    FFilterValuesOk = TParameter::CreateBooleanResult("Filter Values ok", "Yes", "No");
    Add(FFilterValuesOk);
    FDark = AddNew("Reference Channel dark");
    FDarkWithLamp = AddNew("Reference Channel dark with lamp");
    // Entries for the whole series are created up front, although a run fills only as many as
    // NumberOfMeasurements says.
    for (int n = 1; n <= kMaxFilterNmSeries; ++n)
        FSeries[std::size_t(n - 1)] = AddNew("Reference Channel ExFilter2 #" + std::to_string(n));
    for (int p = 0; p < kFilterNmPositions; ++p)
        FPositions[std::size_t(p)] = AddNew("Reference Channel Filter Pos " + std::to_string(p));
}

TCheckFilterNmResults::~TCheckFilterNmResults() { FreeNmEntries(*this); }

TParameter* TCheckFilterNmResults::AddNew(const std::string& name) {
    TParameter* p = TParameter::CreateResult(name, 0, 65535, "");
    Add(p);
    return p;
}

// ---- the check

TCheckFilterNmValues::TCheckFilterNmValues(int checkNumber) : TObjectCheck(checkNumber) {
    FResults = new TCheckFilterNmResults();
    FParameters = new TCheckFilterNmParameters(checkNumber, GetVKTFilterset());
    // Must come before the loop below, which copies the window values into the result ranges.
    FParameters->ReadFromDB();
    for (int p = 0; p < kFilterNmPositions; ++p)
        FResults->Position(p).SetRange(FParameters->MinValue(p).Value(), FParameters->MaxValue(p).Value());
}

TCheckFilterNmValues::~TCheckFilterNmValues() {
    // The worker uses both lists while it measures, so it has to end before they are deleted.
    EndWorker();
    delete FParameters;
    delete FResults;
}

// The detection control and the raw data reduction get the same number, and the second is not sent
// when the first reply is bad. Callers divide their milliseconds by 10: a parameter of 100 ms
// arrives here as 10.
bool TCheckFilterNmValues::SetIntegrationTime(int time) {
    const auto& detection = Command(Ctrl().CtrlDetectionControl(), "SetIntTime", {time});
    if (!CheckResponse(*detection.CommonResp(), "CtrlDetectionControl.SetIntTime")) return false;
    const auto& reduction = Command(Ctrl().CtrlRawdataReduction(), "SetExposureTime", {time});
    return CheckResponse(*reduction.CommonResp(), "CtrlDetectionControl.SetIntTime");
}

int TCheckFilterNmValues::ReadReferenceChannel() {
    int value = kNmBadReading;
    try {
        const auto& reading = Command(Ctrl().CtrlDetectionControl(), "GetRefChannelValue", {});
        if (!CheckResponse(*reading.CommonResp(), "CtrlDetectionControl.GetRefChannelValue")) return kNmBadReading;
        value = reading.Value("ADCRefCh");
    } catch (const TCheckAborted&) {
        // Rethrown ahead of the general handler, which would otherwise turn a cancelled check into
        // a bad reading and let it continue.
        throw;
    } catch (const std::exception& e) {
        // A reading the instrument refuses counts as a bad one: outside every window, and the check goes on.
        AddTraceEntry(EC_ERROR, e.what());
        return kNmBadReading;
    }
    AddTraceEntry(EC_INFORMATION, "Value of Reference Channel: " + std::to_string(value));
    return value;
}

// With judged false the result is true even for a bad reply, which is still passed to
// CheckResponse; an exception from Command leaves the method in either case.
bool TCheckFilterNmValues::MoveFilters(int ex, int em, bool judged) {
    const auto& move = Command(Ctrl().CtrlDetectionControl(), "MoveEXEMToPosition", {ex, em});
    return CheckResponse(*move.CommonResp(), "CtrlDetectionControl.MoveEXEMToPosition") || !judged;
}

// Looks up both wavelengths before giving up, so that two missing filters are both traced. The
// result tells whether the filters exist, not whether the move succeeded.
bool TCheckFilterNmValues::SetFilters(int exWaveLength, int emWaveLength) {
    const TVktFilters& filters = GetFiltersFromController();
    bool result = true;
    const int ex = filters.SearchExPosition(exWaveLength);
    if (!filters.IsExFilter(exWaveLength) || ex == -1) {
        AddTraceEntry(EC_ERROR, "EX-Filter with wavelength " + std::to_string(exWaveLength) + " not found.");
        result = false;
    }
    const int em = filters.SearchEmPosition(emWaveLength);
    if (!filters.IsEmFilter(emWaveLength) || em == -1) {
        AddTraceEntry(EC_ERROR, "EM-Filter with wavelength " + std::to_string(emWaveLength) + " not found.");
        result = false;
    }
    // A missing filter has no position to move to, and the check fails anyway.
    if (!result) return false;
    AddTraceEntry(EC_INFORMATION, "EX-Filter / EM-Filter " + std::to_string(exWaveLength) + " / " + std::to_string(emWaveLength));
    MoveFilters(ex, em, false);
    return true;
}

// Reads positions 0 to 5 with the emission wheel at 0. A bad reply to a setting or a move ends the
// run at once, whereas a reading outside its window only marks the result as failed and the next
// position follows.
bool TCheckFilterNmValues::AreExFiltersOkay() {
    bool result = true;
    Notify(NOTIFY_ENABLE_PROGRESS, Rtl::Variant(true));
    for (int p = 0; p < kFilterNmPositions; ++p) {
        if (!SetIntegrationTime(FParameters->MinIntegrationTime(p).Value() / 10)) return false;
        Sleep(kNmMoveSettleMs);
        if (!MoveFilters(p, 0, true)) return false;
        const int value = ReadReferenceChannel();
        TParameter& reading = FResults->Position(p);
        const std::string shown = "[" + std::to_string(p) + "] " + std::to_string(value);
        // SetValue does the judging: it refuses a value outside the range that the constructor
        // took from the window.
        if (!reading.SetValue(std::int32_t(value))) {
            AddTraceEntry(EC_ERROR, "Reference channel with filter on position " + std::to_string(p) +
                                        " is not in range.\r\n" + reading.Dump());
            Notify(FailedValueName(2), Rtl::Variant(shown));
            result = false;
            continue;
        }
        Notify(OutputValueName(2), Rtl::Variant(shown));
        // Integer division gives the steps 16, 33, 50, 66, 83 and 100; a failed position reports
        // none.
        Notify(NOTIFY_PROGRESS_STEP, Rtl::Variant((p + 1) * 100 / kFilterNmPositions));
    }
    Notify(NOTIFY_ENABLE_PROGRESS, Rtl::Variant(false));
    return result;
}

// Runs the whole measurement in an order that matters: the dark reading needs the lamp off and
// settled, and the series and position readings need it stable again. False means a bad reply, an
// unstable lamp, a missing filter or a position outside its window.
bool TCheckFilterNmValues::Measure() {
    CommandWorkbench::TScriptCommand& detection = *Ctrl().CtrlDetectionControl();
    InitModules(true, true, true, true, true, true);
    const bool newerSoftware = HasVKTIISoftwareVersion();
    // Newer software names the emission position to use; otherwise position 0 serves for the dark
    // readings.
    const int em = newerSoftware ? Command(detection, "GetMarkerDetectionFilter", {}).Value("EMFilterID") : 0;
    if (HasVKTIIEEPROM()) {
        const int structure = Command(detection, "GetEEPROMStructureType", {}).Value("StructureID");
        Notify(OutputValueName(1), Rtl::Variant("Type " + std::to_string(structure) + " (TN7 II)"));
    } else {
        Notify(OutputValueName(1), Rtl::Variant("Type 0 (TN7)"));
    }
    if (!SetIntegrationTime(10)) return false;
    NotifyId(1, false);
    if (!MoveFilters(0, em, true)) return false;
    if (!CheckResponse(*Command(Module().Lamp(), "SwitchOff", {}).CommonResp(), "Lamp.SwitchOff")) return false;
    Sleep(kNmSettleMs);
    NotifyId(2, false);
    // The outcome of SetValue is ignored here and for the lamp and series readings, so a bad
    // reading there does not fail the check.
    FResults->Dark().SetValue(std::int32_t(ReadReferenceChannel()));

    Notify(NOTIFY_ENABLE_PROGRESS, Rtl::Variant(true));
    CheckPoint();
    // Started without looking at a reply; the status poll below finds out whether the lamp became
    // stable.
    Module().Lamp()->CallAsync("SwitchOn", {});
    Sleep(kNmSettleMs);
    // Hands the flags out through its argument and returns whether the reply was good, so a bad
    // reply is not mistaken for an unstable lamp.
    auto lampFlags = [&](std::int32_t& flags) {
        const auto& status = Command(detection, "GetLampStatus", {});
        flags = status.Value("Flags");
        return CheckResponse(*status.CommonResp(), "CCtrlDetectionControl.GetLampStatus");
    };
    std::int32_t flags = 0;
    if (!lampFlags(flags)) return false;
    // The flags were read once before the loop, so a lamp that is already stable costs no extra
    // poll. Bit 4 alone decides: flags of 4 or 6 end the wait, 2 continues it.
    for (int i = 0; i < kNmLampPolls && (flags & kNmLampStableMask) == 0; ++i) {
        Notify(NOTIFY_PROGRESS_STEP, Rtl::Variant(i));
        Sleep(kNmLampPollMs);
        if (!lampFlags(flags)) return false;
    }
    if ((flags & kNmLampStableMask) == 0) {
        AddTraceEntry(EC_ERROR, "After 3 minutes the lamp is still not stable.");
        return false;
    }

    NotifyId(3, false);
    Notify(NOTIFY_ENABLE_PROGRESS, Rtl::Variant(true));
    FResults->DarkWithLamp().SetValue(std::int32_t(ReadReferenceChannel()));
    // Older software has its lamp filters found by wavelength, and a missing one ends the check.
    // Newer software gives the excitation position directly, and a bad reply to that move is not
    // judged.
    if (!newerSoftware) {
        if (!SetFilters(kNmLampExWaveLength, kNmLampEmWaveLength)) return false;
    } else {
        const int ex = Command(detection, "GetLampIntFilter", {}).Value("EXFilterID");
        MoveFilters(ex, em, false);
        AddTraceEntry(EC_INFORMATION, "EX-Filter Pos / EM-Filter Pos" + std::to_string(ex) + " / " + std::to_string(em));
    }
    if (!SetIntegrationTime(FParameters->IntegrationTime().Value() / 10)) return false;
    for (int i = 1; i <= FParameters->NumberOfMeasurements().Value(); ++i)
        FResults->Series(i).SetValue(std::int32_t(ReadReferenceChannel()));
    if (AreExFiltersOkay()) return true;
    AddTraceEntry(EC_ERROR, "Test aborted");
    return false;
}

// Gives the verdict for every outcome of Measure except cancellation, which is passed on without
// one. An ordinary exception leaves passed at false and so reaches CheckDone as a failure.
void TCheckFilterNmValues::ExecuteCheck() {
    inherited::ExecuteCheck();
    PauseStatusMapper();
    bool passed = false;
    try {
        passed = Measure();
    } catch (const TCheckAborted&) {
        // Closed while it measures: the status mapper must not stay paused.
        ResumeStatusMapper();
        throw;
    } catch (const std::exception& e) {
        // A command that failed ends the check failed instead of leaving it running without a verdict.
        AddTraceEntry(EC_ERROR, e.what());
    }
    CheckDone(passed);
    ResumeStatusMapper();
}

} // namespace CheckObjects
