/*
 * Carries out a check's dealings with the instrument: it reads module states, initialises modules
 * that need it, brings the lamp to a stable state, collects filter data and takes acquisition
 * packets. Commands pass through Send, except the reference-channel factors and the data-channel
 * request for a packet. Send keeps the latest response in FCmdResponse, so callers copy what they
 * need before they send again. InitModules reads the states once and hands each to its own Init
 * method, and those meet in InitModule. GetAcquisition and DeleteAllAcquisitionPackets work on the
 * same buffer in the instrument, oldest packet first.
 */
#include "service/checks/core/VktCheckBase.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/access/plate/VktDeviceAccessIntf.h"
#include "service/workbench/commands/CommandTable.h"
#include "service/workbench/commands/ControllerScripts.h"
#include "service/workbench/commands/ModuleScripts.h"

namespace CheckCore {

namespace {

// The ordinal of IDLampStableFlag among the instrument's development flags.
constexpr std::int32_t kLampStableFlag = 0;
// The data-channel request of one acquisition packet.
constexpr std::uint32_t kGetAcquisitionData = 1101;
constexpr std::int32_t kAcquisitionDataTimeout = 1;
// The reply of one packet: its code line, twelve header lines, the experiment's id among them, then the wells.
constexpr std::size_t kAcquisitionHeaderLines = 14;

// The run sequencer's initialisation takes longer than other commands.
constexpr int kRunSequencerInitTimeout = 130;

const char* const kCancelLampTimer = "Cancel lamp timer...";

// Splits at LF and drops one CR before it. Empty lines inside the text are kept, because
// GetAcquisition finds its fields by line number: "a\n\nb" gives three lines. A break at the very
// end adds no line, and an empty text gives none.
std::vector<std::string> ReplyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t lf = text.find('\n', from);
        std::string line = text.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (lf == std::string::npos) break;
        from = lf + 1;
    }
    return lines;
}

// A part of a version text as a number; a missing or malformed part counts as 0.
int VersionPart(const std::vector<std::string>& parts, std::size_t index) {
    return index < parts.size() ? Rtl::StrToIntDef(Rtl::Trim(parts[index]), 0) : 0;
}

} // namespace

TVktCheckBase::TVktCheckBase(int checkNumber)
    : TDiagnosticJob(checkNumber), FCtrl(Rtl::New<CommandWorkbench::TController>()),
      FModule(Rtl::New<CommandWorkbench::TModule>()), FFilters(Rtl::New<TVktFilters>()) {}

TVktCheckBase::~TVktCheckBase() {
    // The worker may still be in a command of this check.
    EndWorker();
    // Freed only after EndWorker, since a command still running in the worker writes its response
    // here.
    Rtl::FreeAndNil(FCmdResponse);
}

// Callers get a reference into FCmdResponse, which the next Send uses again, so it must not be
// held across another command. A missing response, or one of another type, raises an exception, so
// callers need no null test.
CommandWorkbench::TTableResp& TVktCheckBase::Send(CommandWorkbench::TScriptCommand& target, const char* command,
                                                  const std::vector<std::int32_t>& args, int timeoutSeconds) {
    // Comes before the call, so that nothing is sent when it throws.
    CheckPoint();
    target.Call(command, args, FCmdResponse, timeoutSeconds);
    auto* response = dynamic_cast<CommandWorkbench::TTableResp*>(FCmdResponse);
    if (!response) throw Rtl::Exception(std::string("No response of ") + command);
    return *response;
}

void TVktCheckBase::InitCheck() {
    inherited::InitCheck();
    if (IsSystemHalted()) {
        SetCheckState(idsAborted);
        CheckDone(false);
    }
}

// ---- states

std::uint8_t TVktCheckBase::AllStatesValue(const char* name) {
    // A halted system is not asked at all; callers must expect UnknownState as well as the
    // module's own states.
    if (IsSystemHalted()) return UnknownState;
    CommandWorkbench::TTableResp& states = Send(*FModule->ResourceServer(), "GetAllInstrumentStates", {}, TimeoutForCmds);
    if (!CheckResponse(*states.CommonResp(), "GetAllInstrumentStates")) return UnknownState;
    return static_cast<std::uint8_t>(states.Value(name));
}

std::uint8_t TVktCheckBase::GetRunSequencerState() { return AllStatesValue("RunSequencerState"); }
std::uint8_t TVktCheckBase::GetLampState() { return AllStatesValue("LampState"); }
std::uint8_t TVktCheckBase::GetLoadingState() { return AllStatesValue("LoadingState"); }
std::uint8_t TVktCheckBase::GetBlockType() { return AllStatesValue("BlockType"); }
std::uint8_t TVktCheckBase::GetCoverType() { return AllStatesValue("CoverType"); }

// ---- module initialisation

void TVktCheckBase::InitModules(bool doInitScanner, bool doInitLoading, bool doInitLamp, bool doInitBlockThermoCycler,
                                bool doInitRunSequencerAndDetection, bool doInitLampTurnOnAndWaitTillStable) {
    if (IsSystemHalted()) {
        SetCheckState(idsAborted);
        CheckDone(false);
        return;
    }
    // One response serves all modules. The states are copied into locals at once, because the
    // first Init command below replaces the response they come from.
    CommandWorkbench::TTableResp& states = Send(*FModule->ResourceServer(), "GetAllInstrumentStates", {}, TimeoutForCmds);
    if (!CheckResponse(*states.CommonResp(), "GetAllInstrumentStates")) return;
    const auto scanner = static_cast<std::uint8_t>(states.Value("ScannerState"));
    const auto loading = static_cast<std::uint8_t>(states.Value("LoadingState"));
    // Not const like the others: InitLamp takes it by reference and writes back the state after an
    // initialisation. The later lamp steps therefore work with the new state, while the other
    // modules are judged by the first reading.
    auto lamp = static_cast<std::uint8_t>(states.Value("LampState"));
    const auto block = static_cast<std::uint8_t>(states.Value("BlockThermoCyclerState"));
    const auto sequencer = static_cast<std::uint8_t>(states.Value("RunSequencerState"));
    const auto detection = static_cast<std::uint8_t>(states.Value("DetectionState"));
    // The answers of the Init methods are dropped here. They tell whether an Init command was
    // sent, not whether a module is ready.
    if (doInitScanner) InitScanner(scanner);
    if (doInitLoading) InitLoading(loading);
    if (doInitLamp) InitLamp(lamp);
    if (doInitLampTurnOnAndWaitTillStable) {
        // When doInitLamp is set too, this second call sends another Init only if the refreshed
        // state is still undefined or failed. TurnOnLampAndWaitTillStable needs the state it
        // leaves, since it has no branch of its own for an undefined or failed lamp.
        InitLamp(lamp);
        TurnOnLampAndWaitTillStable(lamp);
    }
    if (doInitBlockThermoCycler) InitBlockThermoCycler(block);
    if (doInitRunSequencerAndDetection) {
        InitRunSequencer(sequencer);
        InitDetection(detection);
    }
}

// Answers False without sending anything when the module is neither undefined nor failed. The two
// flags also pick the instruction shown to the user, with undefined winning if both are set: a
// loading module in LOUndefined shows instruction 2, in LOFailure instruction 3.
bool TVktCheckBase::InitModule(bool undefined, bool failed, int undefinedInstruction, int failedInstruction,
                               CommandWorkbench::TScriptCommand& module, int timeoutSeconds) {
    if (!undefined && !failed) return false;
    NotifyId(undefined ? undefinedInstruction : failedInstruction, true);
    Send(module, "Init", {}, timeoutSeconds);
    // Clears the instruction. It is reached only when Send returns; an exception from the Init
    // command leaves the method before this.
    NotifyUser("");
    return true;
}

bool TVktCheckBase::InitScanner(std::uint8_t scannerState) {
    // No failure state is passed for the scanner, so only SSUndefined leads to an Init, and the
    // second instruction number is never used.
    return InitModule(scannerState == SSUndefined, false, 1, 1, *FModule->Scanner(), TimeoutForCmds);
}

bool TVktCheckBase::InitLoading(std::uint8_t loadingState) {
    return InitModule(loadingState == LOUndefined, loadingState == LOFailure, 2, 3, *FModule->Loading(), TimeoutForCmds);
}

bool TVktCheckBase::InitLamp(std::uint8_t& lampState) {
    if (!InitModule(lampState == LAUndefined, lampState == LAFailure, 20, 21, *FModule->Lamp(), TimeoutForCmds)) return false;
    // Asks the instrument again, because the caller's value dates from before the Init. It becomes
    // UnknownState if the system is halted by now.
    lampState = GetLampState();
    return true;
}

bool TVktCheckBase::InitBlockThermoCycler(std::uint8_t blockThermoCyclerState) {
    return InitModule(blockThermoCyclerState == BTCUndefined, blockThermoCyclerState == BTCFailure, 6, 7,
                      *FModule->BlockThermoCycler(), TimeoutForCmds);
}

bool TVktCheckBase::InitRunSequencer(std::uint8_t runSequencerState) {
    return InitModule(runSequencerState == RUUndefined, runSequencerState == RUFailure, 8, 9, *FModule->RunSequencer(),
                      kRunSequencerInitTimeout);
}

bool TVktCheckBase::InitDetection(std::uint8_t detectionState) {
    return InitModule(detectionState == DEUndefined, detectionState == DEFailure, 10, 11, *FModule->Detection(),
                      DetectionInitTimeout);
}

// ---- the lamp

void TVktCheckBase::WaitTillLampStable() {
    // LampStableTimeout is given to each GetStatus command and does not limit the whole wait. The
    // loop ends on a nonzero isStable or on an exception. The pause comes first, so even a lamp
    // that is already stable costs one poll interval.
    for (;;) {
        Sleep(LampStablePollMs);
        if (Send(*FModule->Lamp(), "GetStatus", {}, LampStableTimeout).Value("isStable")) return;
    }
}

bool TVktCheckBase::TurnOnLampAndWaitTillStable(std::uint8_t lampState) {
    CommandWorkbench::TModuleResourceServer& server = *FModule->ResourceServer();
    // Kept as a plain number because the next Send replaces the response. Only a flag found at 0
    // is set to 1 and later put back; any other value is left untouched throughout.
    const std::int32_t oldFlag =
        Send(server, "GetInstrumentDevelopmentFlag", {kLampStableFlag}, TimeoutForCmds).Value("Value");
    if (oldFlag == 0) Send(server, "SetInstrumentDevelopmentFlag", {kLampStableFlag, 1}, TimeoutForCmds);
    bool done = true;
    try {
        switch (lampState) {
        case LAOff:
            NotifyUser(kCancelLampTimer);
            Send(*FModule->RunSequencer(), "CancelLampTimer", {}, TimeoutForCmds);
            NotifyId(22, true);
            // No polling follows in this branch; the command itself gets LampStableTimeout in
            // place of the usual TimeoutForCmds.
            Send(*FModule->Lamp(), "SwitchOn", {}, LampStableTimeout);
            NotifyUser("");
            break;
        case LAWarmup:
        case LAOn:
            NotifyUser(kCancelLampTimer);
            Send(*FModule->RunSequencer(), "CancelLampTimer", {}, TimeoutForCmds);
            if (lampState == LAWarmup) NotifyId(23, true);
            WaitTillLampStable();
            NotifyUser("");
            break;
        // Any other lamp state, UnknownState from a halted system for example, sends no lamp
        // command and answers False. The flag is still put back below.
        default: done = false; break;
        }
    } catch (const TCheckAborted&) {
        throw;
    } catch (...) {
        // A failed command leaves the instrument's flag as the check found it.
        if (oldFlag == 0) Send(server, "SetInstrumentDevelopmentFlag", {kLampStableFlag, 0}, TimeoutForCmds);
        throw;
    }
    if (oldFlag == 0) Send(server, "SetInstrumentDevelopmentFlag", {kLampStableFlag, 0}, TimeoutForCmds);
    return done;
}

// ---- responses

bool TVktCheckBase::CheckResponse(const CommandWorkbench::TCommonResp& response, const std::string& commandDescription) {
    // Decides by the halted state alone. The response's own Result does not affect the answer; it
    // only appears in the trace entry.
    if (!IsSystemHalted()) return true;
    AddCheckResponseToTrace(response, commandDescription);
    return false;
}

void TVktCheckBase::AddCheckResponseToTrace(const CommandWorkbench::TCommonResp& response,
                                            const std::string& commandDescription) {
    const std::string result = Rtl::GetEnumName(Rtl::TypeInfo<BasicDeviceAccess::TCommonExeRunResp>(),
                                                static_cast<std::int64_t>(response.Result));
    // The closing bracket here ends both forms of the message below. With a description the entry
    // reads like "(Command:GetAllInstrumentStates, SeqID=12, ComponentId=3, Result=...)"; without
    // one, the command number takes its place.
    const std::string ids = ", SeqID=" + std::to_string(response.SeqId) +
                            ", ComponentId=" + std::to_string(response.ComponentId) + ", Result=" + result + ")";
    AddTraceEntry(EC_ERROR, commandDescription.empty()
                                ? "Communication to instrument failed (Command: CmdNr=" + std::to_string(response.CmdNr) + ids
                                : "Communication to instrument failed (Command:" + commandDescription + ids);
}

// ---- filters

TVktFilters& TVktCheckBase::GetFiltersFromController() {
    CommandWorkbench::TCtrlDetectionControl& detection = *FCtrl->CtrlDetectionControl();
    // The check has one filters object, filled in place and returned by reference, so a later call
    // changes what earlier callers still hold. A value whose response does not pass CheckResponse
    // keeps what it had before.
    TVktFilters& filters = *FFilters;
    // The newer software describes its marker and lamp-intensity filters; the older one uses fixed positions.
    if (HasVKTIISoftwareVersion()) {
        // Answers null when CheckResponse fails. The pointer leads to the shared response and is
        // good only until the next ask, which is why each result is used up inside its own if.
        auto ask = [&](const char* command) -> const CommandWorkbench::TTableResp* {
            const CommandWorkbench::TTableResp& r = Send(detection, command, {}, TimeoutForCmds);
            return CheckResponse(*r.CommonResp(), std::string("CtrlDetectionControl.") + command) ? &r : nullptr;
        };
        if (const auto* r = ask("GetEEPROMStructureType")) filters.EepromStructureType = r->Value("StructureID");
        if (const auto* r = ask("GetMarkerDetectionFilter")) {
            filters.ExMarkerDetectionFilterPos = r->Value("EXFilterID");
            filters.EmMarkerDetectionFilterPos = r->Value("EMFilterID");
        }
        if (const auto* r = ask("GetLampIntFilter")) {
            filters.LampIntensityFilterPos = r->Value("EXFilterID");
            filters.LampMinIntensity = r->Value("Intensity");
        }
        if (const auto* r = ask("GetFluorScalingFactor")) filters.FluorScalingFactor = r->Value("ScalingFactor");
    } else {
        filters.ExMarkerDetectionFilterPos = 2;
        filters.EmMarkerDetectionFilterPos = 1;
        filters.LampIntensityFilterPos = 1;
    }
    // The factors stay in a holder of their own while the filter responses come.
    Rtl::TPersistent* factorsHolder = nullptr;
    detection.Call("GetRefChnFactor", {}, factorsHolder, TimeoutForCmds);
    // Takes over the response at once, so it is freed on every way out, including the exceptions
    // below.
    const Rtl::TOwned<Rtl::TPersistent> factorsOwned(factorsHolder);
    const auto* factors = dynamic_cast<const CommandWorkbench::TTableResp*>(factorsOwned.get());
    if (!factors) throw Rtl::Exception("No response of GetRefChnFactor");
    // Positions 0 to 5 pair with the entries "Factor0" to "Factor5" of the response held above.
    for (int position = 0; position < 6; ++position) {
        const CommandWorkbench::TTableResp& r = Send(detection, "GetEXFilterParameter", {position}, TimeoutForCmds);
        if (CheckResponse(*r.CommonResp(), "CtrlDetectionControl.GetEXFilterParameter"))
            filters.UpdateExFilter(position, r, factors->Value("Factor" + std::to_string(position)));
    }
    for (int position = 0; position < 6; ++position) {
        const CommandWorkbench::TTableResp& r = Send(detection, "GetEMFilterParameter", {position}, TimeoutForCmds);
        if (CheckResponse(*r.CommonResp(), "CtrlDetectionControl.GetEMFilterParameter"))
            filters.UpdateFilter(position, r);
    }
    return filters;
}

// Runs the whole filter query for the name alone: 13 commands, or 17 with the newer software,
// besides the version request.
std::string TVktCheckBase::GetVKTFilterset() { return GetFiltersFromController().GetFilterSetName(); }

// ---- the instrument generation

bool TVktCheckBase::HasVKTIISoftwareVersion() {
    const std::string version =
        DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess()->GetInstrApplicationVersion();
    std::vector<std::string> parts;
    // Splits at each dot, so "1.5.12" gives "1", "5" and "12". There is always at least one part,
    // even for an empty version text.
    for (std::size_t from = 0;;) {
        const std::size_t dot = version.find('.', from);
        parts.push_back(version.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    return VersionPart(parts, 0) >= 1 && VersionPart(parts, 1) >= 5;
}

bool TVktCheckBase::HasVKTIIEEPROM() {
    CommandWorkbench::TCtrlDetectionControl& detection = *FCtrl->CtrlDetectionControl();
    const std::string version = Send(detection, "ReadTechInfo", {}, TimeoutForCmds).Text("PrgVers");
    // The dot at the end belongs to the comparison: "1.01.3" matches, "1.010" does not. A text
    // shorter than five characters simply fails to match, and the structure type is then not
    // requested.
    if (Rtl::LowerCase(version.substr(0, 5)) != "1.01.") return false;
    return Send(detection, "GetEEPROMStructureType", {}, TimeoutForCmds).Value("StructureID") != 0;
}

// ---- acquisitions

void TVktCheckBase::DeleteAllAcquisitionPackets() {
    const CommandWorkbench::TTableResp& buffer = Send(*FModule->DataServer(), "InquireAcquisitionBuffer", {}, TimeoutForCmds);
    // Both numbers are copied before the loop, whose commands replace the response. Packet ids are
    // taken as consecutive: oldest 7 with count 3 deletes 7, 8 and 9, and a count of 0 deletes
    // nothing.
    const std::int32_t oldest = buffer.Value("IdOfOldestAcqPackets");
    const std::int32_t count = buffer.Value("NumberOfAcqPackets");
    for (std::int32_t id = oldest; id < oldest + count; ++id)
        Send(*FModule->DataServer(), "DeleteAcquisition", {id}, TimeoutForCmds);
}

// The index only chooses the slot of rawData; the packet read is whichever is oldest in the
// instrument. Because a stored packet is deleted there, repeated calls walk through the buffer.
bool TVktCheckBase::GetAcquisition(int storrageIndex, TAcquisitionArray& rawData, int numberOfWells) {
    // Slots count from 1 and element 0 is not used, so rawData needs one element more than the
    // highest index: an array of 11 takes indexes up to 10.
    if (storrageIndex < 1 || storrageIndex > MaxNumberOfAcquisitions || std::size_t(storrageIndex) >= rawData.size()) {
        AddTraceEntry(EC_ERROR, "GetAcquisition(StorrageIndex=" + std::to_string(storrageIndex) +
                                    "): Not enough memory for the data available.");
        return false;
    }
    const CommandWorkbench::TTableResp& buffer = Send(*FModule->DataServer(), "InquireAcquisitionBuffer", {}, TimeoutForCmds);
    const std::int32_t packetId = buffer.Value("IdOfOldestAcqPackets");
    if (buffer.Value("NumberOfAcqPackets") < 1) {
        AddTraceEntry(EC_ERROR, "Could not read acquisition " + std::to_string(storrageIndex));
        return false;
    }
    std::string reply;
    // This request does not go through Send, so the check point has to be called here.
    CheckPoint();
    DeviceAccessFactory::TInstrAccessFactory().GetVktDeviceAccess()->TransmitDataMessage(
        kGetAcquisitionData, std::to_string(packetId) + "\n", reply, kAcquisitionDataTimeout);
    const std::vector<std::string> lines = ReplyLines(reply);
    AddTraceEntry(EC_INFORMATION, reply);
    // From here on a failure leaves the slot empty, whereas the earlier False answers leave its
    // old packet in place.
    rawData[std::size_t(storrageIndex)].reset();
    const int wells = numberOfWells > 0 ? numberOfWells : 0;
    // For 96 wells the reply must have at least 14 + 96 = 110 lines. A shorter one answers False,
    // and the packet stays in the instrument's buffer.
    if (lines.size() < kAcquisitionHeaderLines + std::size_t(wells)) return false;
    Rtl::TOwned<TAcquisitionData> data(Rtl::New<TAcquisitionData>(wells));
    // A line that is not a number raises a conversion error. The slot is then empty, and the
    // packet has not been deleted from the instrument.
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
    // Integer division drops the remainder: 1500 is stored as 1, and anything from 0 to 999 as 0.
    data->IntegrationTime = number(10) / 1000;
    data->ReferenceValue = number(11);
    data->IndexFirstSample = number(12);
    data->NumberOfSamples = number(13);
    for (int j = 1; j <= wells; ++j) data->Value[std::size_t(j - 1)] = number(13 + std::size_t(j));
    // Handed over only when every field has been read, so the array never holds a partly filled
    // packet.
    rawData[std::size_t(storrageIndex)] = std::move(data);
    // Deleted last, once the data is in rawData. If this command throws, the slot is already
    // filled and keeps its packet.
    Send(*FModule->DataServer(), "DeleteAcquisition", {packetId}, TimeoutForCmds);
    return true;
}

} // namespace CheckCore
