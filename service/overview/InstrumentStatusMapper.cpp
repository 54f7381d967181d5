/*
 * Keeps the status object in step with the instrument. StartUp attaches an observer to the access
 * object; its events pass through DoUpdate, which splits the data into lines and hands them to one
 * handler per event number. Handlers write reported values straight into FStatus or ask the
 * instrument for a full state reply, and a timer repeats that query while detection is idle. FLock
 * serializes event and timer work, FTimerLock guards only the timer, and FHalted suppresses the
 * queries that progress events would trigger.
 */
#include "service/overview/InstrumentStatusMapper.h"

#include "platform/core/Format.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Packages.h"
#include "platform/rtl/SysUtils.h"
#include "service/access/basic/BasicIAObserver.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/packs/cxcontrols/StringManipulation.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>

namespace DeviceOverview {

using ServiceDefinitions::TApplicationFrameworkServiceInterface;
using ServiceDefinitions::TCounters;
using ServiceDefinitions::TDetection;

// Scales the poll interval in percent; it is read when the timer starts, so a change does not
// touch a timer already running.
std::atomic<int> TInstrumentStatusInstrumentMapper::ClockPercent{100};

namespace {

const char kTraceSource[] = "InstrumentStatusInstrumentMapper";

std::mutex gFolderLock;
std::string gFilterTypesFolder;

// Blank lines are kept because the handlers address values by line number. "a\r\n\nb\n" gives "a",
// "" and "b"; the final line feed adds no further entry, and an empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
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

// One value of a line; a line the reply lacks reads as an empty one.
int LineInt(const std::vector<std::string>& lines, std::size_t n) {
    std::int32_t v = 0;
    CXControls::StringManipulation::Extract(n < lines.size() ? lines[n] : std::string(), "%d", {v});
    return v;
}

std::string LineText(const std::vector<std::string>& lines, std::size_t n) {
    std::string v;
    CXControls::StringManipulation::Extract(n < lines.size() ? lines[n] : std::string(), "%s", {v});
    return v;
}

// A folder set through SetFilterTypesFolder wins; an empty one means the program folder.
std::string FilterTypesPath() {
    std::lock_guard<std::mutex> g(gFolderLock);
    return (gFilterTypesFolder.empty() ? Rtl::ProgramFolder() : gFilterTypesFolder) + "/" + kFilterTypesFile;
}

// Skips the text nodes that libxml2 makes of the white space between tags. A null parent, such as
// the root of an empty document, gives an empty list.
std::vector<xmlNode*> Elements(xmlNode* parent) {
    std::vector<xmlNode*> r;
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) r.push_back(n);
    return r;
}

// xmlGetProp returns an allocated copy, which has to be released with xmlFree after it is copied.
// A missing attribute throws, which GetVKTFilterset turns into an alarm.
std::string Attribute(xmlNode* node, const char* name) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!v) throw Rtl::Exception(std::string("Attribute ") + name + " missing");
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

struct TXmlDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

} // namespace

// Numbers outside 1 to 10 become istNotDef.
TInstrumentState IntToInstrumentState(int value) {
    using namespace ServiceDefinitions;
    switch (value) {
    case 1: return istRnD;
    case 2: return istFailure;
    case 3: return istInitialize;
    case 4: return istWaitForMaintenance;
    case 5: return istCleanUp;
    case 6: return istStandby;
    case 7: return istRunning;
    case 8: return istStopped;
    case 9: return istService;
    case 10: return istPrepareForRun;
    default: return istNotDef;
    }
}

// Looks for the words anywhere in the text and with exact case: "Well 3" counts as calibrating, an
// empty text does not.
bool IsCalibrating(const std::string& progress) {
    for (const char* word : {"Filter", "Well", "HotPixel", "DarkValue"})
        if (progress.find(word) != std::string::npos) return true;
    return false;
}

// Compares only the first two parts: "1.5.2" gives 1 and 5 and passes, "1.4" fails. The split
// yields at least one part even for an empty text, so parts[0] exists, and a part that is no
// number counts as 0.
bool IsVKTIISoftwareVersion(const std::string& version) {
    const std::vector<std::string> parts = [&] {
        std::vector<std::string> r;
        std::size_t from = 0;
        for (;;) {
            const std::size_t dot = version.find('.', from);
            r.push_back(version.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
            if (dot == std::string::npos) return r;
            from = dot + 1;
        }
    }();
    const int major = Rtl::StrToIntDef(Rtl::Trim(parts[0]), 0);
    const int minor = parts.size() > 1 ? Rtl::StrToIntDef(Rtl::Trim(parts[1]), 0) : 0;
    return major >= 1 && minor >= 5;
}

void TInstrumentStatusInstrumentMapper::SetFilterTypesFolder(const std::string& folder) {
    std::lock_guard<std::mutex> g(gFolderLock);
    gFilterTypesFolder = folder;
}

TInstrumentStatusInstrumentMapper::TInstrumentStatusInstrumentMapper() {
    Trace("InstrumentStatusInstrumentMapper initialized", 0);
}

TInstrumentStatusInstrumentMapper::~TInstrumentStatusInstrumentMapper() {
    ShutDown();
    SetTimerEnabled(false);
}

void TInstrumentStatusInstrumentMapper::Trace(const std::string& text, int level) {
    if (TApplicationFrameworkServiceInterface* service = TApplicationFrameworkServiceInterface::GetInstance())
        service->AddInstrumentTraceEntry(Rtl::Now(), text, kTraceSource, level);
}

void TInstrumentStatusInstrumentMapper::StartUp() {
    FAccess = DeviceAccessFactory::TInstrAccessFactory().GetVktDeviceAccess();
    FBasic = Rtl::Supports<BasicDeviceAccess::IBasicIA>(FAccess);
    FObserver = BasicDeviceAccess::TAggObjOrNot::Create<BasicDeviceAccess::TBasicIAObserver>();
    // The handler is set before the observer is attached below, so no event can arrive without
    // one. It captures this, which is why ShutDown clears it.
    FObserver->OnUpdateSet([this](const Rtl::Intf<Rtl::IInterface>&, std::int32_t eventNr, const std::string& data) {
        DoUpdate(eventNr, data);
    });
    if (auto subject = Rtl::Supports<BasicDeviceAccess::IBasicIASubject>(FAccess))
        for (int nr : kMapperEvents) subject->Attach(nr, FObserver);
}

void TInstrumentStatusInstrumentMapper::ShutDown() {
    // Not under the lock: a detach waits for an event handler that may itself wait for the lock.
    if (FObserver) {
        if (auto subject = Rtl::Supports<BasicDeviceAccess::IBasicIASubject>(FAccess)) subject->Detach(FObserver);
        FObserver->OnUpdateSet(nullptr);
    }
    // Stopped only after the detach, because an event handled until then could have started the
    // timer again.
    SetTimerEnabled(false);
    std::lock_guard<std::recursive_mutex> g(FLock);
    FObserver = nullptr;
    FBasic = nullptr;
    FAccess = nullptr;
}

// Uses its own lock, so ShutDown can stop the timer without FLock, which a running event handler
// may hold. Enabling a running timer or disabling a stopped one changes nothing.
void TInstrumentStatusInstrumentMapper::SetTimerEnabled(bool on) {
    std::lock_guard<std::mutex> g(FTimerLock);
    if (on && !FTimer.load()) {
        // A ClockPercent of 50 halves the interval. Percentages below 1 count as 1, and the result
        // is at least 1 ms.
        const std::uint32_t ms =
            std::max<std::uint32_t>(1, kStateTimerInterval * static_cast<std::uint32_t>(std::max(1, ClockPercent.load())) / 100);
        FTimer = Core::startTimer(ms, [this] { DoInstrumentStateTimer(); });
    } else if (!on && FTimer.load()) {
        Core::killTimer(FTimer.exchange(0));
    }
}

void TInstrumentStatusInstrumentMapper::DoUpdate(int eventNo, const std::string& senderData) {
    Trace(Core::Format("Event no %d arrived in InstrumentStatusInstrumentMapper with SenderData=%s",
                       {eventNo, senderData}),
          1);
    const std::vector<std::string> lines = SplitLines(senderData);
    // Held for the whole handler, including its instrument queries, so a timer poll and an event
    // never mix their status updates.
    std::lock_guard<std::recursive_mutex> g(FLock);
    switch (eventNo) {
    case kEventInstrumentState: HandleInstrumentStatus(lines); break;
    case kEventProgress: HandleProgressEvent(lines); break;
    case kEventLoading: HandleLoadingEventStatus(lines); break;
    case kEventBarcodeRead: HandleBarcodeReadEvent(lines); break;
    case kEventOnline: HandleInstrumentOnline(); break;
    case kEventOffline: HandleInstrumentOffline(); break;
    default: break;
    }
}

void TInstrumentStatusInstrumentMapper::HandleInstrumentStatus(const std::vector<std::string>& lines) {
    FStatus.SetInstrumentState(IntToInstrumentState(LineInt(lines, 0)));
}

void TInstrumentStatusInstrumentMapper::HandleLoadingEventStatus(const std::vector<std::string>& lines) {
    FStatus.SetLoadingState(LineInt(lines, 0));
}

// The state stays at this value until a module status or an offline event overwrites it, so a
// second barcode before that brings no new notification.
void TInstrumentStatusInstrumentMapper::HandleBarcodeReadEvent(const std::vector<std::string>& lines) {
    (void)LineText(lines, 0); // the barcode itself is not shown
    FStatus.SetScannerState(kScannerBarcodeRead);
}

// The fourth line carries the progress text. While that text names a calibration step, or after a
// halt, the instrument is not queried and polling stops; any other text triggers a full query.
void TInstrumentStatusInstrumentMapper::HandleProgressEvent(const std::vector<std::string>& lines) {
    const std::string progress = LineText(lines, 3);
    FStatus.SetStartup(progress);
    if (IsCalibrating(progress) || FHalted.load()) {
        SetTimerEnabled(false);
        return;
    }
    GetAllInstrumentStates();
    SetTimerEnabled(FStatus.DetectionState() == ServiceDefinitions::DEIdle);
}

void TInstrumentStatusInstrumentMapper::HandleModuleStatus(const std::vector<std::string>& lines) {
    FStatus.SetBlockState(LineInt(lines, 4));
    FStatus.SetDetectionState(LineInt(lines, 5));
    SetTimerEnabled(FStatus.DetectionState() == ServiceDefinitions::DEIdle);
    // Remains set until the next online event clears it, so later progress events do not start
    // queries.
    if (FStatus.DetectionState() == ServiceDefinitions::DEFailure) FHalted = true;
    FStatus.SetLoadingState(LineInt(lines, 7));
    FStatus.SetLampState(LineInt(lines, 8));
    FStatus.SetScannerState(LineInt(lines, 9));
    // The cover heater belongs to the block module.
    FStatus.SetCoverState(FStatus.BlockState());
    FStatus.SetSerialNumber(LineText(lines, 10));
    FStatus.SetBlockSerialNumber(LineInt(lines, 11));
    FStatus.SetBlockType(LineInt(lines, 12));
    FStatus.SetCoverType(LineInt(lines, 13));
    // These corrections come last because they need the types just read, and the cover state was
    // copied before them. With block state 2, block type -1 and cover type 1, the block state ends
    // as 0 while the cover state keeps 2.
    if (FStatus.BlockType() == -1) FStatus.SetBlockState(0);
    if (FStatus.CoverType() == 0) FStatus.SetCoverState(0);
}

// One request serves both handlers, so instrument and module states come from the same reply. The
// module part also starts or stops the timer, which means a poll that finds detection no longer
// idle ends the polling.
void TInstrumentStatusInstrumentMapper::GetAllInstrumentStates() {
    if (!FAccess) return;
    std::string reply;
    FAccess->TransmitResourceMessage(kResourceAllStates, "", reply, kResourceTimeout);
    const std::vector<std::string> lines = SplitLines(reply);
    HandleInstrumentStatus(lines);
    HandleModuleStatus(lines);
}

std::unique_ptr<TCounters> TInstrumentStatusInstrumentMapper::GetCounters() {
    if (!FAccess) return nullptr;
    std::string reply;
    FAccess->TransmitResourceMessage(kResourceCounters, "", reply, kResourceTimeout);
    return std::make_unique<TCounters>(reply);
}

// Any standard exception, from missing access, the transfer or the construction of the result, is
// reported as an error and becomes null; callers have to expect that. The software version is
// passed along because TDetection needs it together with the reply.
std::unique_ptr<TDetection> TInstrumentStatusInstrumentMapper::GetFilters() {
    try {
        if (!FAccess) throw Rtl::Exception("No instrument access");
        std::string reply;
        FAccess->TransmitResourceMessage(kResourceFilters, "", reply, kResourceTimeout);
        return std::make_unique<TDetection>(reply, HasVKTIISoftwareVersion());
    } catch (const std::exception&) {
        if (TApplicationFrameworkServiceInterface* service = TApplicationFrameworkServiceInterface::GetInstance())
            service->RaiseError(kFiltersTimedOut, {}, kServiceTitle, {},
                                "611000002 Command \"GetFilters\" timed out while instrument goes online !");
        return nullptr;
    }
}

bool TInstrumentStatusInstrumentMapper::HasVKTIISoftwareVersion() {
    return FBasic && IsVKTIISoftwareVersion(FBasic->GetInstrApplicationVersion());
}

// Requests the filters anew on each call, so confirming one complete set takes twelve requests.
// The first wheel entry at the position decides; a position not found or a failed read counts as
// no match.
bool TInstrumentStatusInstrumentMapper::CompareFilter(bool excitation, int position, int value) {
    const std::unique_ptr<TDetection> detection = GetFilters();
    if (!detection) return false;
    ServiceDefinitions::TFilterWheel& wheel = excitation ? detection->ExcitationWheel() : detection->EmissionWheel();
    for (int i = 0; i < wheel.Count(); ++i)
        if (wheel.Items(i)->Position == position) return wheel.Items(i)->Value == value;
    return false;
}

// Returns the name of the first set in the file whose first twelve filters all agree with the
// instrument. An empty result means no file, no match or a fault in the file; only the fault
// raises an alarm.
std::string TInstrumentStatusInstrumentMapper::GetVKTFilterset() {
    const std::string path = FilterTypesPath();
    std::error_code ec;
    // The error code overload does not throw, so a path that cannot be examined is treated like a
    // missing file.
    if (!std::filesystem::exists(path, ec)) return {};
    try {
        std::unique_ptr<xmlDoc, TXmlDocFree> doc(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
        if (!doc) throw Rtl::Exception("Unreadable " + path);
        for (xmlNode* set : Elements(xmlDocGetRootElement(doc.get()))) {
            const std::vector<xmlNode*> filters = Elements(set);
            // Twelve entries make a set; a shorter one is a fault of the file.
            if (filters.size() < 12) throw Rtl::Exception("Filter set with fewer than twelve filters");
            bool match = true;
            for (std::size_t i = 0; i < 12 && match; ++i) {
                // Elements named "ExFilter" are checked against the excitation wheel, those with
                // any other name against the emission wheel.
                const bool excitation = std::string(reinterpret_cast<const char*>(filters[i]->name)) == "ExFilter";
                match = CompareFilter(excitation, Rtl::StrToInt(Attribute(filters[i], "pos")),
                                      Rtl::StrToInt(Attribute(filters[i], "value")));
            }
            if (match) return Attribute(set, "name");
        }
    } catch (const std::exception&) {
        if (TApplicationFrameworkServiceInterface* service = TApplicationFrameworkServiceInterface::GetInstance())
            service->RaiseAlarm(kFilterTypesUnreadable, {}, kServiceTitle, {},
                                "640002004 Unable to load file VKTFilterTypes.xml");
    }
    return {};
}

void TInstrumentStatusInstrumentMapper::HandleInstrumentOffline() {
    using namespace ServiceDefinitions;
    SetTimerEnabled(false);
    // Set before the values below, so an observer that asks the service for the state text during
    // their notifications already gets "offline".
    FStatus.SetConnectionState(icsOffLine);
    FStatus.SetInstrumentState(istNotDef);
    FStatus.SetAppVersion("");
    FStatus.SetCtrlVersion("");
    FStatus.SetSerialNumber("");
    // Empty objects rather than null, so readers still get an object while the instrument is
    // offline.
    FStatus.SetCounters(std::make_unique<TCounters>(""));
    FStatus.SetDetection(std::make_unique<TDetection>("", false));
    FStatus.SetScannerState(SSUndefined);
    FStatus.SetLoadingState(LOUndefined);
    FStatus.SetLampState(LAUndefined);
    FStatus.SetBlockState(BTCUndefined);
    FStatus.SetCoverState(1);
    FStatus.SetDetectionState(DEUndefined);
}

// Resets what belonged to the previous connection, then reads versions and address, and continues
// with states, counters and filters only if the instrument is neither halted, waiting for
// maintenance nor unknown.
void TInstrumentStatusInstrumentMapper::HandleInstrumentOnline() {
    using namespace ServiceDefinitions;
    FStatus.SetConnectionState(icsOnLine);
    FStatus.SetInstrumentState(istNotDef);
    // Cleared so that the set is determined again; the lookups below and in the timer run only
    // while the name is empty.
    FStatus.SetFilterSetName("");
    FHalted = false;
    if (!FAccess || !FBasic) return;
    FStatus.SetAppVersion(FBasic->GetInstrApplicationVersion());
    FStatus.SetCtrlVersion(FBasic->GetInstrControllerVersion());
    FStatus.SetIPAddress(FBasic->GetInstrIPAddress());
    const bool halted = FBasic->IsInSystemHaltedMode();
    if (halted) {
        FStatus.SetInstrumentState(istFailure);
        FHalted = true;
    }
    const bool maintenance = FBasic->IsInWaitForMaintenanceMode();
    if (maintenance) {
        FStatus.SetInstrumentState(istWaitForMaintenance);
        FHalted = true;
    }
    // A maintenance wait ends as a failure, after its own notification.
    if (halted || maintenance || FBasic->IsUnknown()) {
        FStatus.SetInstrumentState(istFailure);
        return;
    }
    GetAllInstrumentStates();
    const std::string progress = FStatus.Startup();
    // Idle detection is enough. Otherwise a progress text must have arrived that names no
    // calibration step: with detection busy, "Well 3" or no text at all leaves counters and
    // filters unread and the timer off.
    if (FStatus.DetectionState() == DEIdle || (!progress.empty() && !IsCalibrating(progress))) {
        FStatus.SetCounters(GetCounters());
        FStatus.SetDetection(GetFilters());
        if (FStatus.FilterSetName().empty()) FStatus.SetFilterSetName(GetVKTFilterset());
        SetTimerEnabled(true);
    } else {
        SetTimerEnabled(false);
    }
}

void TInstrumentStatusInstrumentMapper::DoInstrumentStateTimer() {
    std::lock_guard<std::recursive_mutex> g(FLock);
    // Checked under the lock, because an offline event may have been handled while this call
    // waited for it; polling then would overwrite the values that event reset.
    if (FStatus.ConnectionState() != ServiceDefinitions::icsOnLine) return;
    GetAllInstrumentStates();
    FStatus.SetCounters(GetCounters());
    FStatus.SetDetection(GetFilters());
    // Once a name is found, the lookup with its many filter requests is skipped in later polls;
    // without a match it is tried again each time.
    if (FStatus.FilterSetName().empty()) FStatus.SetFilterSetName(GetVKTFilterset());
}

} // namespace DeviceOverview
