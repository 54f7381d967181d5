/*
 * Performs a small experiment on a plate: ExecuteCheck has the plate inserted, loads the
 * experiment into the run sequencer, runs it and fetches the acquisitions. The block type read in
 * the constructor selects plate size and ramps in LoadExperiment and the well count of the
 * acquisition data. RunExperiment starts the run asynchronously and polls for its reply up to a
 * bound, aborting the run when none comes. FRunActive tells ResetCheck whether a run has to be
 * aborted.
 */
#include "service/checks/objects/PerformRun.h"

#include "platform/rtl/SysUtils.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/access/plate/VktDeviceAccessIntf.h"
#include "service/workbench/commands/CmdFactory.h"
#include "service/workbench/commands/CommandTable.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace CheckObjects {

using namespace CheckCore;

namespace {

constexpr std::uint32_t kGetAcquisitionData = 1101;
constexpr int kAcquisitionReplyTimeout = 1;
// Line 0 of an acquisition reply is its result, lines 1 to 13 the header.
constexpr std::size_t kAcquisitionHeaderLines = 14;
// The wire value of an open loading (the plate carrier is out).
constexpr std::int32_t kLoadingOpen = 5;
constexpr int kLampWarmupPollMs = 5000;
constexpr int kLampWarmupPolls = 100;
// The ordinals of the run sequencer's enumerations.
constexpr std::int32_t k96Wells = 0, k384Wells = 1, kNotMelting = 0, kManual = 2, kIncreasing = 0, kAcqNone = 0,
                       kAcqSingle = 1;

// Splits at line feeds and drops one trailing carriage return per line. Empty lines in between are
// kept, so that line numbers still match the reply's layout, but a final line feed adds no entry:
// "0\r\n1\n" gives "0" and "1".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t lf = text.find('\n', from);
        std::string line = text.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (lf == std::string::npos) break;
        from = lf + 1;
    }
    return lines;
}

// The status mapper is resumed on every way out of the check's body, a terminated worker's too.
struct TMapperPause {
    explicit TMapperPause(TDiagnosticJob& job) : Job(job) { Job.PauseStatusMapper(); }
    ~TMapperPause() {
        // An exception leaving a destructor would terminate the program, so a failed resume is
        // dropped.
        try {
            Job.ResumeStatusMapper();
        } catch (const std::exception&) {
        }
    }
    TDiagnosticJob& Job;
};

} // namespace

bool TPerformRunParameters::Init() {
    FChannelCount = 1;
    FProgramCount = 1;
    FSegmentCount = 2;
    FCycleCount = 5;
    FIntegrationTime = 500;
    FMaxIntegrationTime = 1000;
    FHeatRamp96TC5 = 4400, FCoolRamp96TC5 = 2200;
    FHeatRamp96S = 4400, FCoolRamp96S = 2200;
    FHeatRamp384TC = 4800, FCoolRamp384TC = 2500;
    FHeatRamp384S = 4800, FCoolRamp384S = 2500;
    FVolume = 20;
    FHighTemp = 9500;
    FLowTemp = 5000;
    FHoldTime = 10;
    FExFilter = 1;
    FEmFilter = 2;
    // Matches FCycleCount, because LoadExperiment asks for a single acquisition per cycle, in
    // segment 2; change the two together.
    FNumberOfAcquisitions = 5;
    FParametersLoaded = true;
    return true;
}

// The vector has one slot more than the maximum because acquisitions are numbered from 1; slot 0
// stays empty. A halted instrument is not queried, and its block type stays BTUndefined, which
// LoadExperiment does not accept.
TPerformRun::TPerformRun(int checkNumber) : TObjectCheck(checkNumber), FAcquisitions(MaxNumberOfAcquisitions + 1) {
    FBlockType = IsSystemHalted() ? BTUndefined
                                  : static_cast<TEBlockType>(
                                        Command(Module().ResourceServer(), "GetAllInstrumentStates", {}).Value("BlockType"));
    FNumberOfWells = TVktCommon::GetNumberOfAcq(FBlockType);
}

TPerformRun::~TPerformRun() {
    // The worker has to end first, so that it no longer sends commands or uses members while the
    // carrier is handled here.
    EndWorker();
    // A plate carrier left out goes back in.
    try {
        if (Command(Module().Loading(), "GetPosition", {}).Value("GetPosition") == kLoadingOpen)
            Command(Module().Loading(), "Load", {});
    } catch (const std::exception& e) {
        AddTraceEntry(EC_ERROR, e.what());
    }
}

std::uint8_t TPerformRun::LampState() {
    return static_cast<std::uint8_t>(Command(Module().ResourceServer(), "GetAllInstrumentStates", {}).Value("LampState"));
}

const TAcquisitionData* TPerformRun::Acquisition(int index) const {
    // Gives null both for an index outside 1 to MaxNumberOfAcquisitions and for a slot that holds
    // no data.
    return index >= 1 && index <= MaxNumberOfAcquisitions ? FAcquisitions[std::size_t(index)].get() : nullptr;
}

int TPerformRun::PlannedRunTime(const TPerformRunParameters& p, int heatRamp, int coolRamp) {
    const int ramps = heatRamp + coolRamp;
    // Guards the division below. With 5 cycles and ramps of 4400 and 2200, 2100000 / 6600 is
    // 318.18 and gives 318; with 4800 and 2500 the result is 288.
    if (ramps <= 0) return 0;
    // Halves go to the even neighbour.
    return static_cast<int>(std::nearbyint(double(p.FCycleCount) * 42 * 10000 / ramps));
}

int TPerformRun::EstimatedSeconds(const TPerformRunParameters& p, bool lampOff) {
    return kRunMarginSeconds + p.FCycleCount * kCycleSeconds + kRunMarginSeconds + (lampOff ? kWarmupSeconds : 0);
}

// Whatever the factor yields, the bound stays at least kRunBoundMinimumExtra above the estimate,
// so a short run keeps that much room.
int TPerformRun::RunBound(int estimate) { return std::max(kRunBoundFactor * estimate, estimate + kRunBoundMinimumExtra); }

std::string TPerformRun::ExecutingText(int estimate) {
    // Whole minutes, rounded down: 119 seconds are shown as 1.
    return "Executing run... (Estimated time: " + std::to_string(estimate / 60) + " minutes)";
}

void TPerformRun::ExecuteCheck() {
    TDiagnosticJob::ExecuteCheck();
    TMapperPause mapper(*this);
    FRunActive = true;
    bool result = true;
    InitModules(true, true, true, true, true, false);
    if (CheckState() != idsRunning) return; // a halted instrument: the check is over
    // The carrier goes out, the technician inserts the plate and confirms, and only then is it
    // drawn in and the loading state judged.
    Command(Module().Loading(), "Unload", {});
    NotifyId(1, false);
    WaitForNextStep();
    Command(Module().Loading(), "Load", {});
    if (!IsPlateLoaded()) {
        CheckDone(false);
        NotifyId(2, false);
        return;
    }
    // GetAcquisition takes the oldest packet in the buffer, so packets left from before would be
    // read as this run's.
    DeleteAllAcquisitionPackets();
    if (LoadExperiment()) {
        if (RunExperiment()) {
            for (int i = 1; i <= FRunParameters.FNumberOfAcquisitions; ++i) result = GetAcquisition(i);
            Notify(NOTIFY_ENABLE_PROGRESS, Rtl::Variant(false));
            CheckDone(result);
        } else {
            Notify(NOTIFY_ENABLE_PROGRESS, Rtl::Variant(false));
        }
    }
    // Reached after a failed load or run as well, so the plate is handed back then too. With the
    // flag cleared, a later ResetCheck sends no AbortRun.
    FRunActive = false;
    AddTraceEntry(EC_ERROR, kPlateEjected);
    NotifyUser(kRemovePlate);
    Command(Module().Loading(), "Unload", {});
}

bool TPerformRun::IsPlateLoaded() {
    // Only LOClosed counts as loaded; LOClosedNoMWPState fails the check like an open carrier.
    return Command(Module().ResourceServer(), "GetAllInstrumentStates", {}).Value("LoadingState") == LOClosed;
}

bool TPerformRun::LoadExperiment() {
    const TPerformRunParameters& p = FRunParameters;
    std::int32_t wells = 0;
    int heat = 0, cool = 0;
    // The ramps chosen here serve twice, for the planned time and for the two segments, so the
    // displayed time fits what is loaded.
    switch (FBlockType) {
    case BT384TC4:
    case BT384TC5: wells = k384Wells, heat = p.FHeatRamp384TC, cool = p.FCoolRamp384TC; break;
    case BT384S: wells = k384Wells, heat = p.FHeatRamp384S, cool = p.FCoolRamp384S; break;
    case BT96TC5: wells = k96Wells, heat = p.FHeatRamp96TC5, cool = p.FCoolRamp96TC5; break;
    case BT96S: wells = k96Wells, heat = p.FHeatRamp96S, cool = p.FCoolRamp96S; break;
    default:
        // No plate size and no ramps are known for this block: nothing is run on it.
        AddTraceEntry(EC_ERROR, "Check 1.1: unknown block type " + std::to_string(int(FBlockType)));
        CheckDone(false);
        return false;
    }
    Notify(OutputValueName(1), Rtl::Variant(PlannedRunTime(p, heat, cool)));
    struct TStep {
        const char* Command;
        std::vector<std::int32_t> Args;
    };
    // Sent in array order: the experiment's begin and end enclose the program's, which enclose the
    // channel and both segments. Segment 1 goes to the high temperature without acquisition,
    // segment 2 to the low one with a single acquisition. FSegmentCount has to agree with the
    // number of LoadSegment steps.
    const TStep steps[] = {
        {"LoadExperimentBegin", {wells, p.FVolume, p.FProgramCount}},
        {"LoadProgramBegin", {1, p.FCycleCount, kNotMelting, kManual, p.FSegmentCount, p.FChannelCount}},
        {"LoadChannel", {p.FIntegrationTime, p.FMaxIntegrationTime, 2, kIncreasing, p.FExFilter, p.FEmFilter}},
        {"LoadSegment", {1, p.FHighTemp, p.FHoldTime, heat, 0, 0, 0, 0, kAcqNone}},
        {"LoadSegment", {2, p.FLowTemp, p.FHoldTime, cool, 0, 0, 0, 0, kAcqSingle}},
        {"LoadProgramEnd", {}},
        {"LoadExperimentEnd", {}},
    };
    for (const TStep& step : steps) {
        CommandWorkbench::TTableResp& reply = Command(Module().RunSequencer(), step.Command, step.Args);
        // The first step that is refused fails the check, and the remaining ones are not sent.
        if (!CheckResponse(*reply.CommonResp(), std::string("RunSequencer.") + step.Command)) {
            CheckDone(false);
            return false;
        }
    }
    return true;
}

bool TPerformRun::RunExperiment() {
    // The lamp is queried before the start because a lamp that is off adds its warm-up time to the
    // estimate.
    const int estimate = EstimatedSeconds(FRunParameters, LampState() == LAOff);
    NotifyUser(ExecutingText(estimate));
    CheckPoint();
    // Started without waiting, so that this loop can move the progress display; seqId ties the
    // later reply to this call.
    const std::int32_t seqId = Module().RunSequencer()->CallAsync("ExecuteRun", {});
    Notify(NOTIFY_ENABLE_PROGRESS, Rtl::Variant(true));
    const int bound = RunBound(estimate);
    int counter = 0;
    for (int waited = 0;; ++waited) {
        Notify(NOTIFY_PROGRESS_STEP, Rtl::Variant(Progress(counter, estimate)));
        // Tested before the sleep: a bound of 10 allows ten waits of one second before the run is
        // aborted and the check failed.
        if (waited >= bound) {
            AddTraceEntry(EC_ERROR, kRunNotAnswered);
            AbortRun();
            CheckDone(false);
            return false;
        }
        // A second of the check clock, then whatever reply has come meanwhile.
        Sleep(1000);
        try {
            CommandWorkbench::WaitForResponse(FCmdResponse, seqId, 0);
        } catch (const std::exception&) {
        }
        if (FCmdResponse) return true;
        // Stops at the estimate, so an overlong run keeps showing the final progress while waited
        // goes on towards the bound.
        counter = std::min(counter + 1, estimate);
    }
}

bool TPerformRun::GetAcquisition(int storrageIndex) {
    if (storrageIndex < 1 || storrageIndex > MaxNumberOfAcquisitions) {
        AddTraceEntry(EC_ERROR, "GetAcquisition(StorrageIndex=" + std::to_string(storrageIndex) +
                                    "): Not enough memory for the data available.");
        return false;
    }
    CommandWorkbench::TTableResp& buffer = Command(Module().DataServer(), "InquireAcquisitionBuffer", {});
    const std::int32_t oldest = buffer.Value("IdOfOldestAcqPackets");
    if (buffer.Value("NumberOfAcqPackets") < 1) {
        AddTraceEntry(EC_ERROR, "Could not read acquisition " + std::to_string(storrageIndex));
        return false;
    }
    std::string reply;
    CheckPoint();
    DeviceAccessFactory::TInstrAccessFactory().GetVktDeviceAccess()->TransmitDataMessage(
        kGetAcquisitionData, std::to_string(oldest) + "\n", reply, kAcquisitionReplyTimeout);
    AddTraceEntry(INFO_TRACE_LEVEL, reply);
    // Emptied before parsing, so that a short or unreadable reply leaves no data of an earlier
    // read under this index.
    FAcquisitions[std::size_t(storrageIndex)].reset();
    const std::vector<std::string> lines = Lines(reply);
    // The header is read up to lines[13], which needs at least 14 lines.
    if (lines.size() < kAcquisitionHeaderLines) return false;
    Rtl::TOwned<TAcquisitionData> data(Rtl::New<TAcquisitionData>(FNumberOfWells));
    auto number = [&](std::size_t line) { return Rtl::StrToInt(lines[line]); };
    data->Validity = lines[1] == "1";
    data->ExPos = number(2);
    data->EmPos = number(3);
    data->ExperimentID = lines[4];
    data->ProgramNumber = number(5);
    data->CycleNumber = number(6);
    data->SegmentNumber = number(7);
    data->TimeSinceStart = number(8);
    data->Temperature = number(9);
    // Integer division: 1500 becomes 1.
    data->IntegrationTime = number(10) / 1000;
    data->ReferenceValue = number(11);
    data->IndexFirstSample = number(12);
    data->NumberOfSamples = number(13);
    FAcquisitions[std::size_t(storrageIndex)] = std::move(data);
    // Deleted only after the data is stored. The following packet then becomes the oldest, which
    // is how successive calls walk through the run's acquisitions.
    Command(Module().DataServer(), "DeleteAcquisition", {oldest});
    return true;
}

void TPerformRun::AbortRun() {
    NotifyId(3, false);
    // Waits while the lamp warms up, for at most 100 polls of 5 s, 500 s on the check clock; after
    // that AbortRun is sent even if the lamp is still warming up.
    for (int i = 0; i < kLampWarmupPolls && LampState() == LAWarmup; ++i) {
        // ResetCheck comes here on the main thread, which sleeps by itself instead of using the
        // worker's Sleep.
        if (Core::isMainThread()) std::this_thread::sleep_for(std::chrono::milliseconds(TCheckClock::Scaled(kLampWarmupPollMs)));
        else Sleep(kLampWarmupPollMs);
    }
    Command(Module().RunSequencer(), "AbortRun", {});
}

void TPerformRun::ResetCheck() {
    TDiagnosticJob::ResetCheck();
    // Without an active run no AbortRun is sent, so resetting a check that has run to its end
    // leaves the sequencer alone.
    if (FRunActive) AbortRun();
}

} // namespace CheckObjects
