/*
 * Wraps one TVktAnalyzer and presents it through the types and events of the link interface. Calls
 * travel down to the analyzer or its connection handler, with arguments and results converted
 * where the types differ; events travel up through lambdas installed by the constructor. Simple
 * status getters answer from the analyzer's snapshot, whereas ReadAllStates has the states read
 * first. FLock guards the activation flag together with the version-check and programming-file
 * settings, so these cannot change through this adapter while a connection is being opened or
 * closed.
 */
#include "instrument/plate/VktAnalyzerAdapter.h"

#include "instrument/controller/VktControl.h"

namespace VKTModel::VktAnalyzerAdapter {

using L::TVktModuleStates;
using L::TIaCHConnectionStatus;
using L::TVktGeneralStatus;
using L::TVktPlateType;
using L::TIaCHSWVersionCheck;

namespace {
// Copies the wheel entry by entry into the link's own type, keeping the index order. The result
// shares nothing with the analyzer's wheel, so later changes there do not show in it.
L::TVktFilterWheel WheelOf(const VKTModel::TVktFilterWheel& aWheel) {
    L::TVktFilterWheel wheel;
    for (int i = 0; i < aWheel.Count(); ++i) {
        const VKTModel::TVktFilter& f = aWheel.Items(i);
        VktAnalyzerLink::TVktFilter filter;
        filter.Position = f.Position;
        filter.WaveLength = f.WaveLength;
        filter.FlatField = f.FlatField;
        wheel.push_back(filter);
    }
    return wheel;
}

// Looks up the display text for an enum value, which must count from 0 in the order of the table.
// The cast to an unsigned type lets one comparison catch both ends: with 4 entries, 3 gives the
// last text, 4 gives an empty string, and -1 becomes a huge index and gives an empty string too.
template <std::size_t N, class E>
std::string TextOf(const char* const (&aTable)[N], E aValue) {
    const auto i = static_cast<std::size_t>(aValue);
    return i < N ? aTable[i] : std::string();
}
} // namespace

TVktAnalyzerAdapter::TVktAnalyzerAdapter() : TVktAnalyzerAdapter(std::make_unique<TVktAnalyzer>()) {}

TVktAnalyzerAdapter::TVktAnalyzerAdapter(std::unique_ptr<TVktAnalyzer> aAnalyzer) : FAnalyzer(std::move(aAnalyzer)) {
    // A null argument is replaced by a default analyzer, so the methods below can use FAnalyzer
    // without checking it.
    if (!FAnalyzer) FAnalyzer = std::make_unique<TVktAnalyzer>();
    TVktAnalyzer& a = *FAnalyzer;
    // Each lambda looks the handler up when the event fires, so one that is set or replaced after
    // construction is still honoured, and an unset one drops the event. Calling through the copy h
    // keeps the running handler alive even if it is replaced meanwhile. The lambdas capture this,
    // which ties the analyzer's lifetime to the adapter's.
    a.OnSystemEvent = [this](int nr, const std::string& params) {
        if (auto h = Events().OnSystemEvent) h(nr, params);
    };
    a.OnProgress = [this](int id, int progress, int parameter, const std::string& descr) {
        if (auto h = Events().OnProgress) h(id, progress, parameter, descr);
    };
    a.OnBarcodeRead = [this](const std::string& id, const std::string& value) {
        if (auto h = Events().OnBarcodeRead) h(id, value);
    };
    a.OnStatusChange = [this] {
        if (auto h = Events().OnStatusChange) h();
    };
    a.OnLoadingStateChange = [this] {
        if (auto h = Events().OnLoadingStateChange) h();
    };
    a.OnOnlineStatusChange = [this](TIaCHConnectionStatus status) {
        if (auto h = Events().OnOnlineStatusChange) h(status);
    };
    a.OnTraceRtMessage = [this](int channel, int id, const std::string& text) {
        if (auto h = Events().OnTraceRtMessage) h(channel, id, text);
    };
    // The leading pointer argument is dropped here and in the three handlers below; the link's
    // events do not carry it.
    a.OnErrorMessage = [this](void*, TIaMessageOrigin origin, Rtl::TDateTime at, TIaMCMsgType kind, int id,
                              const std::string& text, const std::string& debug, int module) {
        if (auto h = Events().OnErrorMessage) h(origin, at, kind, id, text, debug, module);
    };
    a.OnOpAdvice = [this](void*, Rtl::TDateTime at, int id, const std::string& text) {
        if (auto h = Events().OnOpAdvice) h(at, id, text);
    };
    a.OnTraceMessage = [this](void*, TIaMessageOrigin origin, Rtl::TDateTime at, const std::string& text) {
        if (auto h = Events().OnTraceMessage) h(origin, at, text);
    };
    a.OnSysTrace = [this](void*, Rtl::TDateTime at, int id, const std::string& text) {
        if (auto h = Events().OnSysTrace) h(at, id, text);
    };
}

// Counts across the whole process, not just the analyzer of this adapter.
int TVktAnalyzerAdapter::ConnectedAnalyzers() { return TVktAnalyzer::ActivatedCount(); }

TVktAnalyzerAdapter::~TVktAnalyzerAdapter() {
    // Does nothing if no activation succeeded or it was already undone, so an earlier explicit
    // Deactivate does no harm.
    Deactivate();
    // The analyzer's threads end with it; none of them may reach this object afterwards.
    FAnalyzer.reset();
}

std::string TVktAnalyzerAdapter::TransmitMessage(std::int32_t aChannelId, std::int32_t aMsgId,
                                                 const std::string& aParams, std::int32_t aTimeoutSec) {
    return FAnalyzer->TransmitMessage(aChannelId, aMsgId, aParams, aTimeoutSec);
}

TVktGeneralStatus TVktAnalyzerAdapter::GetGeneralStatus() { return FAnalyzer->Snapshot().GeneralStatus; }
std::int32_t TVktAnalyzerAdapter::GetLoadingClosed() { return FAnalyzer->Snapshot().LoadingClosed; }
std::int32_t TVktAnalyzerAdapter::GetPlateLoaded() { return FAnalyzer->Snapshot().PlateLoaded; }
TIaCHConnectionStatus TVktAnalyzerAdapter::GetConnectionStatus() {
    return FAnalyzer->ConnectionHandler().GetConnectionStatus();
}
// The instrument is asked while it is online: the figure of the last state read is stale once a run has
// measured, and a run that ended abnormally would then leave its packets in the buffer.
std::int32_t TVktAnalyzerAdapter::AcquisitionsAvailable() {
    // Offline, the last known figure is still returned, unlike ReadAcquisitionPacketsAvailable,
    // which reports failure and zeros.
    if (!FAnalyzer->GetOnline()) return FAnalyzer->Snapshot().AcquisitionsAvailable;
    int count = 0, first = 0, values = 0;
    FAnalyzer->ReadAcquisitionPacketsAvaliable(count, first, values);
    return count;
}

bool TVktAnalyzerAdapter::ReadAcquisitionPacketsAvailable(std::int32_t& aCount, std::int32_t& aFirst,
                                                          std::int32_t& aValues) {
    // The outputs are cleared first, so a caller that ignores the result sees zeros when offline.
    // True means that the analyzer was online and was asked, not that packets are waiting: a count
    // of 0 also comes with true.
    aCount = aFirst = aValues = 0;
    if (!FAnalyzer->GetOnline()) return false;
    int a = 0, b = 0, c = 0;
    FAnalyzer->ReadAcquisitionPacketsAvaliable(a, b, c);
    aCount = a;
    aFirst = b;
    aValues = c;
    return true;
}

double TVktAnalyzerAdapter::GetRefChannelFactor(std::int32_t aExcitationFilter) {
    // Only filters 0 to 5 reach the analyzer. Anything else, such as -1 or 6, yields 1, which
    // leaves a value multiplied by it unchanged.
    if (aExcitationFilter < 0 || aExcitationFilter > 5) return 1;
    return FAnalyzer->GetRefChannelFactor(aExcitationFilter);
}

std::int32_t TVktAnalyzerAdapter::GetScalingFactor() { return FAnalyzer->GetRefChannelFactor7(); }
L::TVktFilterWheel TVktAnalyzerAdapter::GetExcitationWheel() { return WheelOf(FAnalyzer->ExitationWheel()); }
L::TVktFilterWheel TVktAnalyzerAdapter::GetEmissionWheel() { return WheelOf(FAnalyzer->EmissionWheel()); }
std::int32_t TVktAnalyzerAdapter::GetBlockTypeCode() { return static_cast<std::int32_t>(FAnalyzer->Snapshot().BlockType); }
std::string TVktAnalyzerAdapter::GetSerialNumber() { return FAnalyzer->Snapshot().SerialNumber; }
std::string TVktAnalyzerAdapter::GetBlockSerialNumber() { return FAnalyzer->Snapshot().BlockSerialNumber; }

std::string TVktAnalyzerAdapter::GetApplicationName() {
    return FAnalyzer->ConnectionHandler().VersionInfo().ApplicationName;
}

std::string TVktAnalyzerAdapter::GetApplicationVersion() {
    return FAnalyzer->ConnectionHandler().VersionInfo().ApplicationVersion;
}

// While active, a further call is ignored, even with a different address; Deactivate must come
// first. The address is set before connecting because the attempt uses the handler's setting. A
// failed attempt leaves FActivated false, so it can be repeated. FLock is held throughout, so
// other threads using the version or programming-file accessors wait until the attempt ends.
void TVktAnalyzerAdapter::Activate(const std::string& aIPAddress) {
    std::lock_guard lock(FLock);
    if (FActivated) return;
    FAnalyzer->ConnectionHandler().SetInstrIPAddress(aIPAddress);
    FActivated = FAnalyzer->ActivateConnection(true);
}

void TVktAnalyzerAdapter::Deactivate() {
    std::lock_guard lock(FLock);
    // The process-wide count of connected analyzers must only fall for the one this adapter raised.
    if (!FActivated) return;
    // Cleared before the call, so the connection is given up once per successful Activate, even if
    // the call throws and the destructor comes here again.
    FActivated = false;
    FAnalyzer->ActivateConnection(false);
}

// Asks the connection handler rather than FActivated, so it reports the handler's view and not
// whether Activate succeeded here.
bool TVktAnalyzerAdapter::GetActive() { return FAnalyzer->ConnectionHandler().GetActive(); }

bool TVktAnalyzerAdapter::AppInit() { return FAnalyzer->AppInit(); }
void TVktAnalyzerAdapter::LampExchange() { FAnalyzer->LampExchange(); }

void TVktAnalyzerAdapter::GetLampCounters(std::int32_t& aHours, std::int32_t& aCount) {
    // The analyzer fills local ints, which are then copied to the fixed-width outputs; the
    // caller's variables stay untouched if the call throws.
    int h = 0, c = 0;
    FAnalyzer->GetLampCounters(h, c);
    aHours = h;
    aCount = c;
}

void TVktAnalyzerAdapter::GetLampCounters(std::int32_t& aHours, std::int32_t& aCount, std::int32_t& aHours2,
                                          std::int32_t& aCount2) {
    int h = 0, c = 0, h2 = 0, c2 = 0;
    FAnalyzer->GetLampCounters(h, c, h2, c2);
    aHours = h;
    aCount = c;
    aHours2 = h2;
    aCount2 = c2;
}

void TVktAnalyzerAdapter::ReadBarcode(std::string& aId, std::string& aValue) { FAnalyzer->ReadBarcode(aId, aValue); }
// Reduces the returned pointer to a yes or no; null means that no counters were obtained.
bool TVktAnalyzerAdapter::ReadCounters() { return FAnalyzer->ReadCounters() != nullptr; }
std::int32_t TVktAnalyzerAdapter::GetCounter(std::int32_t aIndex) { return FAnalyzer->GetCounter(aIndex); }
std::int32_t TVktAnalyzerAdapter::GetCounterCount() { return FAnalyzer->VktCounters().NrOfCounters(); }
TVktPlateType TVktAnalyzerAdapter::GetPlateType() { return FAnalyzer->GetPlateType(); }
void TVktAnalyzerAdapter::SetPlateType(TVktPlateType aType) { FAnalyzer->SetPlateType(aType); }
bool TVktAnalyzerAdapter::IsMWPDetectionEnabled() { return FAnalyzer->IsMWPDetectionEnabled(); }
void TVktAnalyzerAdapter::SetMWPDetection(bool aOn) { FAnalyzer->SetMWPDetection(aOn); }
std::vector<std::string> TVktAnalyzerAdapter::GetFWVersions() { return FAnalyzer->FWVersions(); }

TVktModuleStates TVktAnalyzerAdapter::ReadAllStates() {
    // The order matters: the states are read first, then a single snapshot is taken, so the texts
    // and StatesOk all come from the same copy. Taking the snapshot earlier would return the
    // previous states. A value outside its table leaves that text empty, so callers should consult
    // StatesOk as well.
    FAnalyzer->GetAllInstrumentStates();
    const TVktAnalyzer::TSnapshot s = FAnalyzer->Snapshot();
    TVktModuleStates states;
    states.Loading = TextOf(kLoadingStateStrArr, s.LoadingState);
    states.ThermalBlock = TextOf(kVktBlockStateStr, s.BlockState);
    states.Scanner = TextOf(kVktScannerStateStr, s.ScannerState);
    states.Lamp = TextOf(kVktLampStateStr, s.LampState);
    states.Detector = TextOf(kVktDetectionStateStr, s.DetectionState);
    states.Instrument = TextOf(kVKTGeneralStatusStr, s.GeneralStatus);
    states.StatesOk = s.StatesOk;
    return states;
}

TIaCHSWVersionCheck TVktAnalyzerAdapter::GetVersionCheck() {
    std::lock_guard lock(FLock);
    return FAnalyzer->ConnectionHandler().InstrSWVersionCheck;
}

// Shares FLock with Activate, so the mode cannot change halfway through a connection attempt; a
// call made during one takes effect after it.
void TVktAnalyzerAdapter::SetVersionCheck(TIaCHSWVersionCheck aMode) {
    std::lock_guard lock(FLock);
    FAnalyzer->ConnectionHandler().InstrSWVersionCheck = aMode;
}

std::string TVktAnalyzerAdapter::GetRequiredVersion() {
    std::lock_guard lock(FLock);
    return FAnalyzer->ConnectionHandler().GetInstrSWRequiredVersion();
}

void TVktAnalyzerAdapter::SetRequiredVersion(const std::string& aVersion) {
    std::lock_guard lock(FLock);
    FAnalyzer->ConnectionHandler().SetInstrSWRequiredVersion(aVersion);
}

// Returns a copy made under the lock, so the caller's string is unaffected by a later
// SetProgrammingDatFile.
std::string TVktAnalyzerAdapter::GetProgrammingDatFile() {
    std::lock_guard lock(FLock);
    return FAnalyzer->ProgrammingDatFile;
}

void TVktAnalyzerAdapter::SetProgrammingDatFile(const std::string& aFile) {
    std::lock_guard lock(FLock);
    FAnalyzer->ProgrammingDatFile = aFile;
}

} // namespace VKTModel::VktAnalyzerAdapter
