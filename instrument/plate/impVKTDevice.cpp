/*
 * Runs the plate instrument through an analyzer link: it connects, sends commands as numbered
 * messages, loads run protocols and turns the link's callbacks into log lines, port messages and
 * connection events. A connection change travels from the callback through the dispatcher as an
 * event, and ChangeOnlineStatus acts on it only after that. AfterConstruction has to run before
 * other use, since it obtains the analyzer, the status object and the hooks. FLock guards logger,
 * status and run flag, FFieldsLock the event handlers and texts; neither may be held while calling
 * a method that locks it again.
 */
#include "instrument/plate/impVKTDevice.h"

#include "foundation/base/objects/QblExceptions.h"
#include "instrument/controller/VktControlIds.h"
#include "instrument/plate/VktAnalyzerAdapter.h"
#include "instrument/plate/impVKTCrossTalkCorrection.h"
#include "instrument/plate/impVKTPort.h"
#include "instrument/plate/impVKTProgram.h"
#include "instrument/xrl/impZTLog.h"
#include "platform/core/Format.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/InterfaceList.h"
#include "platform/rtl/Packages.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>
#include "platform/core/MainLoop.h"
#include <cmath>

namespace VKTModel::impVKTDevice {

using namespace DeviceModel::intXRL;

namespace {

// Held while AfterConstruction calls the factory, so a factory must not call SetAnalyzerFactory
// itself, or it would wait for its own lock.
std::mutex gFactoryLock;
TAnalyzerFactory gFactory;

const char* const VersionName = "VKT_VER_10";

// Needed because std::from_chars skips no leading blanks and the callers reject any character left
// after the number.
std::string Trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

} // namespace

// Lines as a string list reads a text: LF ends a line (a CR before it is dropped); a last LF adds no empty line.
std::vector<std::string> SplitLines(const std::string& aText) {
    // The text "a", CR, LF, LF, "b", LF gives the three lines "a", "" and "b"; an empty text gives
    // no line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < aText.size()) {
        std::size_t end = aText.find('\n', start);
        if (end == std::string::npos) end = aText.size();
        std::string line = aText.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The result refers into the vector and lasts only while the vector is neither changed nor
// destroyed. Too few lines surface as EListError instead of a read past the end.
const std::string& LineAt(const std::vector<std::string>& aLines, std::size_t aIndex) {
    if (aIndex >= aLines.size())
        throw Rtl::EListError(Core::Format("List index out of bounds (%d)", {static_cast<int>(aIndex)}));
    return aLines[aIndex];
}

// The whole line must be a 32-bit number: " +12 " gives 12, while "12a", an empty line and
// 3000000000 throw EConvertError showing the untrimmed text.
std::int32_t LineInt(const std::vector<std::string>& aLines, std::size_t aIndex) {
    const std::string text = LineAt(aLines, aIndex);
    const std::string t = Trimmed(text);
    std::int32_t value = 0;
    const char* first = t.data();
    // std::from_chars takes a minus sign but no plus sign, so a plus is stepped over.
    if (!t.empty() && t[0] == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size())
        throw Rtl::EConvertError(Core::Format("'%s' is not a valid integer value", {text}));
    return value;
}

// A fluorescence value: "." is the decimal separator whatever the locale or the process's settings.
float ParseFluorescence(const std::string& aText) {
    const std::string t = Trimmed(aText);
    double value = 0;
    const char* first = t.data();
    if (!t.empty() && t[0] == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), value);
    // There are two ways to be too large: 1e400 does not fit a double and from_chars reports it,
    // while 1e39 parses but exceeds the largest float, and the cast at the end would be undefined.
    const bool outOfRange = ec == std::errc::result_out_of_range || (ec == std::errc() && std::isfinite(value) &&
                                                                     std::fabs(value) > 3.4028234663852886e38);
    // "inf" and "nan" parse without error, so they are caught here and get the range message;
    // malformed text is left to the next test.
    if (outOfRange || (ec == std::errc() && ptr == t.data() + t.size() && !std::isfinite(value)))
        throw Rtl::EConvertError(Core::Format(
            "The raw fluorescence value received from the instrument (%s) was outside the acceptable range (%f..%f).",
            {aText, 1.5e-45, 3.4e+38}));
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size())
        throw Rtl::EConvertError(Core::Format("'%s' is not a valid floating point value", {aText}));
    return static_cast<float>(value);
}

// ---- TBlockType, TVktStatus, self test

void TBlockType::Assign(Rtl::TPersistent* aSource) {
    // Another TBlockType is copied field by field; a null or different source goes to the base
    // class. A new field has to be added here too, or copies lose it.
    if (auto* other = dynamic_cast<TBlockType*>(aSource)) {
        FId = other->FId;
        FColCount = other->FColCount;
        FRowCount = other->FRowCount;
        FOvershootDownDelay = other->FOvershootDownDelay;
        FOvershootUpDelay = other->FOvershootUpDelay;
        FRampRateMaxDown = other->FRampRateMaxDown;
        FRampRateMaxUp = other->FRampRateMaxUp;
        FReactionVolumeMin = other->FReactionVolumeMin;
        FReactionVolumeMax = other->FReactionVolumeMax;
        FReactionVolumeDefault = other->FReactionVolumeDefault;
        FHorVert = other->FHorVert;
        FDiag = other->FDiag;
        return;
    }
    BaseRuntime::TIntfPersistent::Assign(aSource);
}

void TBlockType::Clear() {
    FId.clear();
    FColCount = FRowCount = 0;
    FOvershootDownDelay = FOvershootUpDelay = FRampRateMaxDown = FRampRateMaxUp = 0;
    FReactionVolumeMin = FReactionVolumeMax = FReactionVolumeDefault = 0;
}

TControllerState TVktStatus::GetOnlineStatus() {
    // Inactive and offline both read as disconnected. There is no default case, so a status
    // outside these five ends in the exception below and is not passed on as a wrong state.
    switch (FAnalyzer->GetConnectionStatus()) {
    case icsInActive:
    case icsOffLine: return csDisconnected;
    case icsConnecting: return csConnecting;
    case icsOnline: return csConnected;
    case icsDisconnecting: return csDisconnecting;
    }
    throw Rtl::EAssertionFailed("TVKTStatus.GetOnlineStatus: unexpected status");
}

void TDeviceSelfTestInfo::Add(const std::string& aName, const std::string& aState) {
    FModules.emplace_back(Rtl::New<TDeviceSelfTestModuleResult>(aName, aState));
}

// Announces the version to the host as 1.0 with no channels and samples; IdentifyInstrumentVersion
// looks it up by the same name after a connect and fills in the real figures. A null host is
// ignored.
void RegisterInstrumentVersions(IHostEnv* aHostEnv) {
    if (!aHostEnv) return;
    Rtl::Intf<IInstrumentVersion> version(Rtl::New<DeviceModel::impXRL::TInstrumentVersion>());
    version->SetName(VersionName);
    version->SetMajorVersion(1);
    version->SetMinorVersion(0);
    version->SetChannels(0);
    version->SetMaxSamples(0);
    aHostEnv->RegisterInstrumentVersion(version.get());
}

void UnregisterInstrumentVersions(IHostEnv* aHostEnv) {
    if (aHostEnv) aHostEnv->UnregisterInstrumentVersion(VersionName);
}

void SetAnalyzerFactory(TAnalyzerFactory aFactory) {
    std::lock_guard lock(gFactoryLock);
    gFactory = std::move(aFactory);
}

void UseControllerAccess() {
    SetAnalyzerFactory([] { return std::make_unique<VktAnalyzerAdapter::TVktAnalyzerAdapter>(); });
}

// ---- TVKTDevice: construction

TVKTDevice::TVKTDevice(std::unique_ptr<TVktAnalyzerLink> aAnalyzer) : FAnalyzer(std::move(aAnalyzer)) {}

// The analyzer comes from the constructor or else from the factory, and the steps after the null
// check rely on it. The hooks capture this, which is why the destructor has to clear them.
void TVKTDevice::AfterConstruction() {
    TController::AfterConstruction();
    SetSynchronousConnect(false);
    GetControllerInfo()->SetControllerType("VKT");
    FBlockType = Rtl::Intf<IBlockType>(Rtl::New<TBlockType>());
    if (!FAnalyzer) {
        std::lock_guard lock(gFactoryLock);
        if (gFactory) FAnalyzer = gFactory();
    }
    if (!FAnalyzer) throw EController("The VKT device has no analyzer to reach its instrument!");
    InitializeLogger();
    SetStatus(Rtl::Intf<IVKTStatus>(Rtl::New<TVktStatus>(FAnalyzer.get())).get());
    FAnalyzer->Hook([this](TVktAnalyzerLink::TEvents& e) {
        e.OnOnlineStatusChange = [this](TIaCHConnectionStatus s) { HandleOnlineStatusChange(s); };
        e.OnTraceRtMessage = [this](std::int32_t channel, std::int32_t id, const std::string& text) {
            // Line breaks become blanks so that a message stays on one log line; the port still
            // gets the text unchanged.
            std::string flat = text;
            for (char& ch : flat)
                if (ch == '\r' || ch == '\n') ch = ' ';
            LogLine("Log Instrument\t" + MsgId2String(channel, id) + "\t" + std::to_string(id) + "\t" + flat);
            // The log line is written at every level; a level above imkTraceRtMessage only keeps
            // the message from the port.
            if (GetLogLevel() > imkTraceRtMessage) return;
            if (auto port = Rtl::Supports<IVKTPort>(GetIOPort()))
                port->HandleTraceMessage(Rtl::Now(), amoAnalyzer, channel, id, text);
        };
        e.OnErrorMessage = [this](TIaMessageOrigin origin, Rtl::TDateTime at, TIaMCMsgType type, std::int32_t id,
                                  const std::string& text, const std::string& debug, std::int32_t module) {
            LogLine(Rtl::FormatDateTime("hh:nn:ss.zzz", at) + "\t" + VktControlIds::MsgTypeToString(type) + "\t" +
                    VktControlIds::OriginToString(origin) + "\t" + std::to_string(module) + "\t" +
                    std::to_string(id) + "\t" + text + "\t" + debug);
            if (auto port = Rtl::Supports<IVKTPort>(GetIOPort()))
                port->HandleErrorMessage(nullptr, origin, at, type, id, text, debug, module);
        };
        e.OnOpAdvice = [this](Rtl::TDateTime at, std::int32_t id, const std::string& text) {
            LogLine(Rtl::FormatDateTime("hh:nn:ss.zzz", at) + "\tOpAdvice\t" + std::to_string(id) + "\t" + text);
            if (auto port = Rtl::Supports<IVKTPort>(GetIOPort())) port->HandleOpAdvice(nullptr, at, id, text);
        };
    });
    InitSoftwareDownload(svcDisabled, InitialRequiredVersion);
    SetLogLevel(imkOperatorAdvice);
    SetProcessMsgInterval(50);
    SetProcessMsgOnIdle(true);
    SetRunStarted(false);
}

// Takes things down in order of dependence: the log is flushed and dropped, the port forgets the
// analyzer, the hooks are cleared so that no callback reaches a dying device, the analyzer is
// stopped, and last the device gives up the status object that points to it.
TVKTDevice::~TVKTDevice() {
    if (auto logger = GetLogger()) {
        if (logger->GetActive()) logger->Flush();
        std::unique_lock lock(FLock);
        FLogger = nullptr;
    }
    // A port that outlives the device must not keep the analyzer the device owns.
    if (auto port = Rtl::Supports<IVKTPort>(GetIOPort())) port->SetAnalyzer(nullptr);
    if (FAnalyzer) {
        FAnalyzer->Hook([](TVktAnalyzerLink::TEvents& e) { e = {}; });
        FAnalyzer->Deactivate();
    }
    SetStatus(nullptr);
}

// ---- Logger

void TVKTDevice::InitializeLogger() {
    std::string serial = FAnalyzer ? FAnalyzer->GetSerialNumber() : std::string();
    // A serial number of "-" counts as none, which leaves the bare name "Instrument.VKT.".
    if (serial == "-") serial.clear();
    std::unique_lock lock(FLock);
    if (FLogger) return;
    try {
        FLogger = DeviceModel::intZTLog::LogManager()->CreateLogger("Instrument.VKT." + serial);
        FLogger->SetActive(true);
    } catch (const Rtl::Exception&) {
        // The device goes on without a log if none can be created, and LogLine then drops its
        // lines.
        FLogger = nullptr;
    }
}

// Replaces the logger by one named after the present serial number. FLogger is emptied first
// because InitializeLogger keeps an existing one, and FLock is released first because
// InitializeLogger locks it again. If there was no logger, none is made here.
void TVKTDevice::ManageLogger() {
    Rtl::Intf<DeviceModel::intZTLog::ILogger> old;
    {
        std::unique_lock lock(FLock);
        old = std::move(FLogger);
        FLogger = nullptr;
    }
    if (!old) return;
    old->SetActive(false);
    old = nullptr;
    InitializeLogger();
}

// Returns a counted copy, so the logger stays alive for the caller even if ManageLogger swaps it
// meanwhile.
Rtl::Intf<DeviceModel::intZTLog::ILogger> TVKTDevice::GetLogger() {
    std::shared_lock lock(FLock);
    return FLogger;
}

void TVKTDevice::LogLine(const std::string& aLine) {
    if (auto logger = GetLogger()) {
        Rtl::Intf<DeviceModel::intZTLog::ILogLevel> level(Rtl::New<DeviceModel::impZTLog::TLogLevel>("", 0));
        logger->Log(aLine, level.get());
    }
}

// Waits only if the present state is one of aFrom; from another state it returns at once without
// an error, whether or not the target is reached. It looks about every 100 ms, so a limit of 250
// ms ends at about 300 ms.
void TVKTDevice::WaitForState(std::initializer_list<TControllerState> aFrom, TControllerState aTarget,
                              std::int32_t aTimeoutMs) {
    if (std::find(aFrom.begin(), aFrom.end(), GetState()) == aFrom.end()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    while (GetState() != aTarget && std::chrono::steady_clock::now() < deadline) {
        // The main thread must keep its loop turning, since the awaited change may arrive through
        // it; the condition never holds, so only the time ends the call.
        if (Core::isMainThread()) Core::pumpUntil([] { return false; }, 100);
        else std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (GetState() != aTarget)
        throw EController(Core::Format(
            "The VKT device failed to transition to %s!\r\n[timed out after %f sec., current state is %s]",
            {ControllerStateAsStr(aTarget), aTimeoutMs / 1000.0, ControllerStateAsStr(GetState())}));
}

// ---- Properties

#define TN_VKT_EVENT(Type, Name)                                                                                 \
    Type TVKTDevice::Get##Name() {                                                                               \
        std::lock_guard lock(FFieldsLock);                                                                       \
        return F##Name;                                                                                          \
    }                                                                                                            \
    void TVKTDevice::Set##Name(const Type& value) {                                                              \
        std::lock_guard lock(FFieldsLock);                                                                       \
        F##Name = value;                                                                                         \
    }
// Each use defines a getter and a setter under FFieldsLock. The getter returns a copy, so
// ChangeOnlineStatus runs its handler without the lock, and the handler may itself use these
// properties.
TN_VKT_EVENT(TVKTAcqMethod, OnAcquisition)
TN_VKT_EVENT(TVKTEndRunStepMethod, OnEndProgram)
TN_VKT_EVENT(TVKTEndRunStepMethod, OnEndSegment)
TN_VKT_EVENT(TVKTEndRunMethod, OnEndRun)
TN_VKT_EVENT(TVKTBarcodeReadMethod, OnBarcodeRead)
TN_VKT_EVENT(TTemperatureMethod, OnTemperature)
TN_VKT_EVENT(TNotifyStringEvent, OnInitializeBlockType)
TN_VKT_EVENT(TVKTRecoverDataMethod, OnCheckRecoverData)
#undef TN_VKT_EVENT

std::string TVKTDevice::GetIPAddress() {
    std::lock_guard lock(FFieldsLock);
    return FIPAddress;
}

void TVKTDevice::SetIPAddress(const std::string& value) {
    std::lock_guard lock(FFieldsLock);
    if (FIPAddress != value) FIPAddress = value;
}

std::string TVKTDevice::GetBackUpExpID() {
    std::lock_guard lock(FFieldsLock);
    return FBackUpExpID;
}

void TVKTDevice::SetBackUpExpID(const std::string& value) {
    std::lock_guard lock(FFieldsLock);
    FBackUpExpID = value;
}

Rtl::Intf<IVKTStatus> TVKTDevice::GetStatus() {
    std::shared_lock lock(FLock);
    return FStatus;
}

void TVKTDevice::SetStatus(IVKTStatus* value) {
    std::unique_lock lock(FLock);
    FStatus = value;
}

bool TVKTDevice::GetRunStarted() {
    std::shared_lock lock(FLock);
    return FRunStarted;
}

void TVKTDevice::SetRunStarted(bool value) {
    std::unique_lock lock(FLock);
    FRunStarted = value;
}

bool TVKTDevice::IsRealTimeAppInit() {
    const auto s = FAnalyzer->GetGeneralStatus();
    return s != hgsNotDef && s != hgsInit;
}

// A request is dropped without notice unless the device is connected or active and the type is
// white or clear.
void TVKTDevice::SetPlateType(TVktPlateType value) {
    const auto state = GetState();
    if (state != csConnected && state != csActive) return;
    if (value != hptWhite && value != hptClear) return;
    // A white plate is seen by the plate detection; a clear one is not, so detection goes off for it.
    FAnalyzer->SetMWPDetection(value == hptWhite);
    FAnalyzer->SetPlateType(value);
}

void TVKTDevice::ReadStatistics() {
    if (GetConnected()) FAnalyzer->ReadCounters();
}

void TVKTDevice::ResetLampCounters(std::int32_t& aHours, std::int32_t& aCount) {
    FAnalyzer->LampExchange();
    FAnalyzer->GetLampCounters(aHours, aCount);
}

// Both texts are cleared first, so with the analyzer not online the caller gets two empty texts
// and no error.
void TVKTDevice::ReadBarcode(std::string& aBarcodeId, std::string& aBarcodeValue) {
    aBarcodeId.clear();
    aBarcodeValue.clear();
    if (FAnalyzer->GetConnectionStatus() == icsOnline) FAnalyzer->ReadBarcode(aBarcodeId, aBarcodeValue);
}

void TVKTDevice::InitSoftwareDownload(TIaCHSWVersionCheck aCheck, const std::string& aVersion) {
    if (aVersion.empty()) throw EController("InitSoftwareDownload: Invalid version!");
    FAnalyzer->SetVersionCheck(aCheck);
    FAnalyzer->SetRequiredVersion(aVersion);
    // Dots become underscores in the file name: version 1.2.3 gives VKT_1_2_3.dat in the
    // InstrumentSoftware folder beside the program.
    std::string file = aVersion;
    std::replace(file.begin(), file.end(), '.', '_');
    std::string folder = Rtl::ProgramFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    FAnalyzer->SetProgrammingDatFile(folder + "InstrumentSoftware/VKT_" + file + ".dat");
}

// Remembers the present check and switches it off until ResetFirmwareVersionCheck. There is one
// saved value and no nesting, so the calls must come in pairs.
void TVKTDevice::DisableFirmwareVersionCheck() {
    std::lock_guard lock(FFirmwareCheckLock);
    FSavedFirmwareCheck = FAnalyzer->GetVersionCheck();
    FFirmwareCheckSaved = true;
    FAnalyzer->SetVersionCheck(svcDisabled);
}

void TVKTDevice::ResetFirmwareVersionCheck() {
    std::lock_guard lock(FFirmwareCheckLock);
    if (!FFirmwareCheckSaved) return;
    FFirmwareCheckSaved = false;
    FAnalyzer->SetVersionCheck(FSavedFirmwareCheck);
}

// A higher level lets less through. The two trace callbacks are removed when the level lies above
// theirs and installed when it is equal or lower; the other hooks are not touched. Without an
// analyzer only the level is stored.
void TVKTDevice::SetLogLevel(TInstrumentMsgKind value) {
    FLogLevel.store(value);
    if (!FAnalyzer) return;
    FAnalyzer->Hook([this, value](TVktAnalyzerLink::TEvents& e) {
        if (value > imkTraceInstrumentConnection)
            e.OnTraceMessage = nullptr;
        else
            e.OnTraceMessage = [this](TIaMessageOrigin origin, Rtl::TDateTime at, const std::string& text) {
                HandleTraceInstrumentConnection(origin, at, text);
            };
        if (value > imkTraceInstrument)
            e.OnSysTrace = nullptr;
        else
            e.OnSysTrace = [this](Rtl::TDateTime at, std::int32_t id, const std::string& text) {
                HandleTraceInstrument(at, id, text);
            };
    });
}

void TVKTDevice::HandleTraceInstrumentConnection(TIaMessageOrigin aOrigin, Rtl::TDateTime aDateTime,
                                                 const std::string& aText) {
    // Traces of the instrument itself belong to HandleTraceInstrument; other origins reach the
    // port as amoConnectionHandler, whatever they were.
    if (aOrigin == amoInstrument) throw Rtl::EAssertionFailed("Unexpected origin of trace message");
    if (auto port = Rtl::Supports<IVKTPort>(GetIOPort()))
        port->HandleTraceMessage(aDateTime, amoConnectionHandler, 0, 0, aText);
}

void TVKTDevice::HandleTraceInstrument(Rtl::TDateTime aDateTime, std::int32_t aTraceId, const std::string& aText) {
    LogLine("Trace Instrument\t" + std::to_string(aTraceId) + "\t" + aText);
    if (auto port = Rtl::Supports<IVKTPort>(GetIOPort()))
        port->HandleTraceMessage(aDateTime, amoInstrument, 0, aTraceId, aText);
}

// Serves as the callback of ProcessMessage during WaitForPacket. Only a system event with the
// awaited number sets the flag and stops the processing; another packet leaves aContinue as it
// was.
void TVKTDevice::AwaitPacket(IDataPacket* aPacket, bool& aContinue) {
    auto event = Rtl::Supports<ISystemEventPacket>(aPacket);
    if (event && event->GetEventNr() == FAwaitedEvent.load()) {
        FAwaitFound.store(true);
        aContinue = false;
    }
}

// The awaited number and the found flag are members shared with AwaitPacket, so only one wait can
// run at a time. It throws EMessageTimeout once the deadline has passed, and EController if
// communication fails before the event is seen.
void TVKTDevice::WaitForPacket(std::int32_t aEventNr) {
    FAwaitedEvent.store(aEventNr);
    FAwaitFound.store(false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(VKTClock::Ms(WaitForPacketMs));
    const auto callback = DeviceModel::intXRL::TMessageMethod::Bind<&TVKTDevice::AwaitPacket>(this);
    while (!FAwaitFound.load() && !GetCommunicationFailed()) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw EMessageTimeout(Core::Format("Timed out while waiting for event %d from the VKT device!", {aEventNr}));
        bool timedOut = false, goOn = true;
        ProcessMessage(true, timedOut, goOn, callback);
    }
    if (!FAwaitFound.load())
        throw EController(Core::Format(
            "Internal error: The %s.WaitForPacket method returned without finding the appropriate packet (%d)!",
            {std::string(ClassName()), aEventNr}));
}

namespace {
Rtl::Intf<IFilterList> FilterListOf(const TVktFilterWheel& aWheel) {
    auto* list = Rtl::New<impVKTProgram::TFilterList>();
    Rtl::Intf<IFilterList> result(list);
    for (const auto& f : aWheel) list->AddFilter(f.Position, f.WaveLength);
    return result;
}
} // namespace

Rtl::Intf<IFilterList> TVKTDevice::GetExcitationFilters() { return FilterListOf(FAnalyzer->GetExcitationWheel()); }
Rtl::Intf<IFilterList> TVKTDevice::GetEmissionFilters() { return FilterListOf(FAnalyzer->GetEmissionWheel()); }

// Lists the module states from a single reading by name. Without an analyzer the result carries a
// time but no modules, and is still not null.
Rtl::Intf<IDeviceSelfTestInfo> TVKTDevice::ReadSelfTest() {
    auto* info = Rtl::New<TDeviceSelfTestInfo>(Rtl::Now());
    Rtl::Intf<IDeviceSelfTestInfo> result(info);
    if (!FAnalyzer) return result;
    const TVktModuleStates states = FAnalyzer->ReadAllStates();
    info->Add("Loading", states.Loading);
    info->Add("Thermal Block", states.ThermalBlock);
    info->Add("Scanner", states.Scanner);
    info->Add("Lamp", states.Lamp);
    info->Add("Detector", states.Detector);
    info->Add("Instrument", states.Instrument);
    info->SetStatesOk(states.StatesOk);
    return result;
}

// ---- Commands

std::string TVKTDevice::TransmitMessage(std::int32_t aChannelId, std::int32_t aMsgId, const std::string& aParams) {
    // After a communication failure nothing is sent and the caller gets an empty reply.
    if (GetCommunicationFailed()) return {};
    auto* packet = Rtl::New<impVKTDataPacket::TVKTSendPacket>();
    Rtl::Intf<IVKTSendPacket> command(packet);
    command->SetChannelId(static_cast<std::uint16_t>(aChannelId));
    command->SetMsgId(aMsgId);
    command->SetParams(aParams);
    command->SetTimeoutSec(impVKTPort::TVKTPort::TransmitTimeoutSec);
    SendPacket(command.get());
    // The reply was stored in this same packet during SendPacket; command keeps the packet alive
    // up to here.
    return command->GetResponse();
}

// The counters are reset before the start command goes out, so data that arrives right after it is
// not measured against the last run. The last deleted packet starts at -1 because 0 is a packet
// number itself.
void TVKTDevice::ExecuteRun() {
    SetRunStarted(false);
    FLastPublishedPacket.store(0);
    FLastDeletedPacket.store(-1);
    FNextPacket.store(0);
    FReadingEnabled.store(true);
    TransmitMessage(chExeRun, 201, {});
}

void TVKTDevice::AbortRun() { TransmitMessage(chExeRun, 202, {}); }
void TVKTDevice::EndProgram() { TransmitMessage(chExeRun, 203, {}); }

void TVKTDevice::AddCycles(std::int32_t aCycles, std::int32_t aProgramNo) {
    if (aCycles < 0) throw Rtl::EAssertionFailed("AddCycles must have a non-negative number of cycles");
    if (aProgramNo < 0) throw Rtl::EAssertionFailed("AddCycles must have a non-negative Program Number");
    TransmitMessage(chExeRun, 204, std::to_string(aProgramNo + 1) + "\n" + std::to_string(aCycles) + "\n");
}

namespace {
// Writes one number per line, each ended by LF. The position of a value is its only label, so
// callers must keep the order of their lists.
std::string Lines(std::initializer_list<std::int64_t> aValues) {
    std::string s;
    for (auto v : aValues) s += std::to_string(v) + "\n";
    return s;
}
// Rounds to the nearest whole number where a cast would cut off: 0.29 * 100 is 28.999999999999996
// as a double and has to go out as 29.
std::int64_t Rounded(double aValue) { return static_cast<std::int64_t>(std::nearbyint(aValue)); }
} // namespace

// Sends the protocol in a fixed sequence: 301 opens it, then a program takes 303, one 305 per
// active channel, one 306 per segment and a closing 304, and 302 ends the whole. A reply of "-" to
// a message before 302 stops the loading at once, and 302 is not sent. An experiment id of 32
// characters passes, one of 33 throws before the first message.
void TVKTDevice::LoadPrograms(IProgramsList* aPrograms) {
    const std::string uid = aPrograms->GetExperimentUID();
    if (uid.size() > 32)
        throw EController(Core::Format(
            "Unable to load run protocol.\r\nThe Experiment ID %s(%d) exceeds the maximum length of 32!",
            {uid, static_cast<int>(uid.size())}));
    auto vktList = Rtl::Supports<IVKTProgramsList>(aPrograms);
    const std::int32_t volume = vktList ? vktList->GetSampleVolume() : 0;
    Rtl::TInterfaceList* items = aPrograms->GetItems();
    const int programCount = items->Count();
    if (TransmitMessage(chExeRun, 301,
                        uid + "\n" + Lines({FBlockType->GetSampleCount(), volume, programCount})) == "-")
        return;
    for (int i = 1; i <= programCount; ++i) {
        auto program = Rtl::Supports<IVKTProgram>(items->Get(i - 1));
        if (!program) continue;
        const TMeasuringMode mode = program->GetMeasuringMode();
        const TAnalysisMode analysis = program->GetAnalysisMode();
        // Inactive channels are left out and the rest numbered anew from 1: with the first and
        // third active, the messages speak of 1 and 2. The count in 303 comes from this list too,
        // so it agrees with the 305 messages.
        std::vector<Rtl::Intf<ILogicalChannel>> active;
        if (Rtl::TInterfaceList* channels = program->GetLogicalChannels())
            for (int c = 0; c < channels->Count(); ++c)
                if (auto channel = Rtl::Supports<ILogicalChannel>(channels->Get(c)); channel && channel->GetActive())
                    active.push_back(channel);
        Rtl::TInterfaceList* segments = program->GetSegments();
        const int segmentCount = segments ? segments->Count() : 0;
        const int modeCode = mode == hmmDynamic ? 1 : mode == hmmManual ? 2 : 0;
        if (TransmitMessage(chExeRun, 303,
                            Lines({i, program->GetCycles(), (analysis == hamMelt || analysis == hamColorComp) ? 1 : 0,
                                   modeCode, static_cast<std::int64_t>(active.size()), segmentCount})) == "-")
            return;
        for (std::size_t k = 0; k < active.size(); ++k) {
            const auto& ch = active[k];
            const auto ex = ch->GetExcitationFilter();
            const auto em = ch->GetEmissionFilter();
            // The integration time is sent only in manual mode and the dynamic factor only in
            // dynamic mode, otherwise 0. Times are divided as integers, so 105 goes out as 10; a
            // factor of 1.5 goes out as 150. A missing filter becomes position 0.
            if (TransmitMessage(
                    chExeRun, 305,
                    Lines({i, static_cast<std::int64_t>(k + 1), mode == hmmManual ? ch->GetIntegrationTime() / 10 : 0,
                           mode == hmmDynamic ? Rounded(ch->GetDynamicFactor() * 100) : 0,
                           ch->GetQuantificationSignal() == hqsDecreasing ? 1 : 0, ex ? ex->GetPosition() : 0,
                           em ? em->GetPosition() : 0, ch->GetMaxIntegrationTime() / 10})) == "-")
                return;
        }
        for (int j = 1; j <= segmentCount; ++j) {
            auto segment = Rtl::Supports<ISegment>(segments->Get(j - 1));
            if (!segment) continue;
            auto vktSegment = Rtl::Supports<IVKTSegment>(segment);
            const auto acq = segment->GetAcquisitionMode();
            // Fractions travel as scaled whole numbers: a target of 95 goes out as 9500, a ramp
            // rate of 4.4 as 4400, a step size of 0.5 as 50. Acquisition modes other than single
            // and continuous are sent as 0.
            if (TransmitMessage(chExeRun, 306,
                                Lines({i, j, static_cast<std::int64_t>(segment->GetTarget()) * 100, segment->GetHold(),
                                       Rounded(segment->GetRampRate() * 1000),
                                       vktSegment ? Rounded(vktSegment->GetAcqPerDegree() * 100) : 0,
                                       static_cast<std::int64_t>(segment->GetTarget2()) * 100,
                                       Rounded(segment->GetStepSize() * 100), segment->GetStepDelay(),
                                       (acq == amSingle || acq == amContinuous) ? static_cast<int>(acq) : 0})) == "-")
                return;
        }
        if (TransmitMessage(chExeRun, 304, {}) == "-") return;
    }
    TransmitMessage(chExeRun, 302, {});
}

// Sends a loading command and blocks until the analyzer reports the wanted position or the time is
// up. Running out of time is reported through OnError as a warning; an exception from the command
// is passed on after the hook has been removed.
void TVKTDevice::WaitForLoading(std::int32_t aMsgId, bool aClosed) {
    {
        std::lock_guard lock(FLoadingLock);
        FLoadingReached = false;
    }
    // Hooked before the command is sent, so a change reported while TransmitMessage still runs is
    // kept in FLoadingReached and not missed.
    FAnalyzer->Hook([this, aClosed](TVktAnalyzerLink::TEvents& e) {
        e.OnLoadingStateChange = [this, aClosed] {
            const TBool closed = TVktStatus::AsTBool(FAnalyzer->GetLoadingClosed());
            if (closed == (aClosed ? blnTrue : blnFalse)) {
                // Without the lock the flag could be set between the waiter's test and its sleep,
                // and the notification would be lost.
                std::lock_guard lock(FLoadingLock);
                FLoadingReached = true;
                FLoadingChanged.notify_all();
            }
        };
    });
    bool reached = false;
    try {
        TransmitMessage(chExeRun, aMsgId, {});
        std::unique_lock lock(FLoadingLock);
        reached = FLoadingChanged.wait_for(lock, std::chrono::milliseconds(VKTClock::Ms(DrawerWaitMs)),
                                           [this] { return FLoadingReached; });
    } catch (...) {
        FAnalyzer->Hook([](TVktAnalyzerLink::TEvents& e) { e.OnLoadingStateChange = nullptr; });
        throw;
    }
    FAnalyzer->Hook([](TVktAnalyzerLink::TEvents& e) { e.OnLoadingStateChange = nullptr; });
    if (!reached) OnError(2, 3, aMsgId, {}, imkWarning);
}

void TVKTDevice::CloseLoading() { WaitForLoading(401, true); }
void TVKTDevice::OpenLoading() { WaitForLoading(402, false); }

// ---- Connection

Rtl::Intf<IPacketTransmitter> TVKTDevice::CreateTransmitter() {
    Rtl::Intf<IPacketTransmitter> t(static_cast<IPacketTransmitter*>(Rtl::New<impVKTPort::TVKTTransmitter>()));
    t->SetReadTimeout(VKTClock::Ms(TransmitterReadTimeoutMs));
    return t;
}

// Lends the analyzer to a new VKT port and installs the status check; when the port is taken away,
// the former one loses its pointer. The device stays the owner, so a port must not free the
// analyzer.
void TVKTDevice::IOPortChanged(DeviceModel::intAnyPort::IIOPort* aPrevious) {
    TController::IOPortChanged(aPrevious);
    if (auto port = GetIOPort()) {
        if (auto vktPort = Rtl::Supports<IVKTPort>(port)) {
            vktPort->SetAnalyzer(FAnalyzer.get());
            vktPort->SetValidateStatusChanged(
                TVKTStatusChangedMethod::Bind<&TVKTDevice::HandleValidateStatusChanged>(this));
        }
    } else {
        if (aPrevious)
            if (auto old = Rtl::Supports<IVKTPort>(aPrevious)) old->SetAnalyzer(nullptr);
    }
}

void TVKTDevice::DoConnect() {
    if (!GetIOPort()) throw Rtl::EAssertionFailed("No port assigned");
    TController::DoConnect();
    if (!FAnalyzer->GetActive()) {
        const std::string ip = GetIPAddress();
        // With the all-zero address the link is not activated, so the connect opens nothing.
        if (ip != "0.0.0.0") FAnalyzer->Activate(ip);
    } else if (FAnalyzer->GetConnectionStatus() == icsOnline) {
        // The connection stayed up (a reconnect after the controller went offline): no new online report will
        // come, so this connect takes the one that stands.
        HandleOnlineStatusChange(icsOnline);
    }
}

void TVKTDevice::DoDisconnect() {
    FAnalyzer->Deactivate();
    TController::DoDisconnect();
}

void TVKTDevice::HandleOnlineStatusChange(TIaCHConnectionStatus aStatus) {
    if (aStatus == icsOnline) {
        // An online report counts only while a connect is under way; elsewhere it is dropped.
        // Other statuses are passed on in every state.
        if (GetState() != csConnecting) return;
        SetState(csOnline);
    }
    SendConnectionEvent(aStatus);
}

void TVKTDevice::SendConnectionEvent(TIaCHConnectionStatus aStatus) {
    if (auto dispatcher = GetDispatcher()) {
        // The event carries the address as it is now, so HandleDispatchedEvent can drop it if the
        // device has been given another one in between. Without a dispatcher the change goes no
        // further.
        Rtl::Intf<BaseRuntime::IQblThreadEvent> event(
            Rtl::New<TVKTConnectionEventObject>(static_cast<IController*>(this), aStatus, GetIPAddress()));
        dispatcher->AddEvent(event.get());
    }
}

void TVKTDevice::HandleDispatchedEvent(Rtl::IInterface* aEvent) {
    TController::HandleDispatchedEvent(aEvent);
    auto event = Rtl::Supports<IVKTConnectionEvent>(aEvent);
    if (!event || event->GetIPAddress() != GetIPAddress()) return;
    // Relies on the order of TControllerState: an event handled when the state is csDisconnecting
    // or lower comes too late and is ignored.
    if (GetState() > csDisconnecting) ChangeOnlineStatus(event->GetStatus());
}

// Asks for unhandled data a second time because CheckRecoverData may have settled it in between;
// the result is the later answer. The id it yields is kept as the backup experiment id.
bool TVKTDevice::RecoveryCheck() {
    if (GetUnhandledData()) {
        std::string id;
        std::int32_t scratch = 0;
        CheckRecoverData(id, scratch);
        SetBackUpExpID(id);
    }
    return GetUnhandledData();
}

// Carries out a connection change delivered by the dispatcher. Going online sets block type, log,
// version and recovery state before DoConnected, so they are in place when that runs. The block
// type handler comes first because the version takes its sample count from the block type.
void TVKTDevice::ChangeOnlineStatus(TIaCHConnectionStatus aStatus) {
    if (!GetHostEnv()) return;
    if (aStatus == icsOnline) {
        if (auto handler = GetOnInitializeBlockType()) {
            static const char* const ids[6] = {"", "bt384TC4", "bt384TC5", "bt96TC5", "bt384S", "bt96S"};
            // Codes 1 to 5 pick a name, 3 for example bt96TC5; another code gives an empty id, so
            // the table is not read past its end.
            const int code = FAnalyzer->GetBlockTypeCode();
            handler(static_cast<IVKTDevice*>(this), code >= 1 && code <= 5 ? ids[code] : "");
        }
        ManageLogger(); // the log follows the serial number of the instrument now online
        if (auto version = IdentifyInstrumentVersion()) SetInstrumentVersion(version.get());
        SetBackUpReady(RecoveryCheck());
        DoConnected();
    } else {
        // Recovery is looked at again only if the link went down during a run; the backup id it
        // stores is what counts here, as the result is not used.
        if (auto status = GetStatus(); status && status->GetInstrumentStatus() == hgsRun) RecoveryCheck();
        DoDisconnected();
        if (aStatus == icsOffLine)
            if (auto logger = GetLogger(); logger && logger->GetActive()) logger->Flush();
    }
    if (auto handler = FAnalyzer->Events().OnStatusChange) handler();
}

// Returns null without a host or a version registered under VersionName, and the caller then
// leaves its version as it is.
Rtl::Intf<IInstrumentVersion> TVKTDevice::IdentifyInstrumentVersion() {
    auto host = GetHostEnv();
    if (!host) return {};
    auto version = host->InstrumentVersionByName(VersionName);
    if (!version) return {};
    const auto parts = [](const std::string& text) {
        std::vector<std::int32_t> numbers;
        std::size_t start = 0;
        // Takes the first two numbers of the dotted text: 10.3.7 gives 10 and 3, 5 gives 5 and 0,
        // an empty text 0 and 0. A part that is no number stays 0, since from_chars then leaves n
        // untouched.
        while (start <= text.size() && numbers.size() < 2) {
            std::size_t end = text.find('.', start);
            if (end == std::string::npos) end = text.size();
            std::int32_t n = 0;
            std::from_chars(text.data() + start, text.data() + end, n);
            numbers.push_back(n);
            start = end + 1;
        }
        while (numbers.size() < 2) numbers.push_back(0);
        return numbers;
    }(FAnalyzer->GetApplicationVersion());
    version->SetMajorVersion(parts[0]);
    version->SetMinorVersion(parts[1]);
    // A pairing of an excitation with an emission filter counts as one channel, so wheels of 6 and
    // 5 filters give 30.
    version->SetChannels(static_cast<std::int32_t>(FAnalyzer->GetExcitationWheel().size() *
                                                   FAnalyzer->GetEmissionWheel().size()));
    version->SetMaxSamples(FBlockType ? FBlockType->GetSampleCount() : 0);
    return version;
}

void TVKTDevice::DoConnected() {
    TController::DoConnected();
    // ChangeOnlineStatus calls ManageLogger before this, so the line lands in the log of the
    // instrument now online.
    LogLine(Core::Format("Instrument version: %s", {FAnalyzer->GetApplicationVersion()}));
}

// A missing status object counts as not ready, and aReady is overwritten whatever the caller put
// in.
void TVKTDevice::ValidateReadyToRun(bool& aReady) {
    auto status = GetStatus();
    aReady = GetConnected() && status && status->GetInstrumentStatus() == hgsPrepareRun;
}

// Bound to the port in IOPortChanged. The four values are compared as a set, so a change in one of
// them returns true once and then becomes the new reference.
bool TVKTDevice::HandleValidateStatusChanged() {
    auto status = GetStatus();
    if (!status) return false;
    const std::int32_t now[4] = {static_cast<std::int32_t>(status->GetInstrumentStatus()),
                                 static_cast<std::int32_t>(status->GetLoadingIsClosed()),
                                 static_cast<std::int32_t>(status->GetMicroPlateIsLoaded()),
                                 static_cast<std::int32_t>(status->GetOnlineStatus())};
    // The lock covers comparison and copy together; otherwise two callers could both report the
    // same change.
    std::lock_guard lock(FLastSeenLock);
    if (std::equal(now, now + 4, FLastSeen)) return false;
    std::copy(now, now + 4, FLastSeen);
    return true;
}

} // namespace VKTModel::impVKTDevice
