/*
 * Holds the current instrument values and tells one process-wide subject when a value changes.
 * Numbers and states are atomics, texts share one mutex, and the detection and counter objects sit
 * in owning pointers. A setter stores first, stops if the old value was equal, and only then
 * notifies under the name that belongs to the field, so an observer that reads back finds the new
 * value already in place.
 */
#include "service/overview/InstrumentStatusBO.h"

namespace DeviceOverview {

namespace {
TInstrumentStatusSubject gSubject;
} // namespace

TInstrumentStatusSubject& InstrumentStatusSubject() { return gSubject; }

// Returns a copy made under the lock, so the caller keeps a whole text even if another thread
// assigns a new one right after. The other text getters work the same way.
std::string TInstrumentStatus::Startup() const {
    std::lock_guard<std::mutex> g(FTextLock);
    return FStartup;
}
std::string TInstrumentStatus::AppVersion() const {
    std::lock_guard<std::mutex> g(FTextLock);
    return FAppVersion;
}
std::string TInstrumentStatus::CtrlVersion() const {
    std::lock_guard<std::mutex> g(FTextLock);
    return FCtrlVersion;
}
std::string TInstrumentStatus::IPAddress() const {
    std::lock_guard<std::mutex> g(FTextLock);
    return FIPAddress;
}
std::string TInstrumentStatus::SerialNumber() const {
    std::lock_guard<std::mutex> g(FTextLock);
    return FSerialNumber;
}
std::string TInstrumentStatus::FilterSetName() const {
    std::lock_guard<std::mutex> g(FTextLock);
    return FFilterSetName;
}

// The exchange stores the new value and fetches the old one in a single step, so of two threads
// setting the same new value only one notifies. With 0 stored, setting 3 gets 0 back and notifies
// 3; setting 3 again gets 3 back and stops.
void TInstrumentStatus::SetInt(std::atomic<int>& field, int value, const char* name) {
    if (field.exchange(value) == value) return;
    gSubject.Notify(name, Rtl::Variant(static_cast<std::int32_t>(value)));
}

void TInstrumentStatus::SetText(std::string& field, const std::string& value, const char* name) {
    {
        std::lock_guard<std::mutex> g(FTextLock);
        if (field == value) return;
        field = value;
    }
    // Sent after the lock is released: FTextLock is not recursive, and an observer calling a text
    // getter on this thread would block on it.
    gSubject.Notify(name, Rtl::Variant(value));
}

void TInstrumentStatus::SetInstrumentState(TInstrumentState value) {
    if (FInstrumentState.exchange(value) == value) return;
    gSubject.Notify(kNotifyInstrumentStatus, Rtl::Variant(static_cast<std::int32_t>(value)));
    gSubject.Notify(kNotifyStartup, Rtl::Variant(std::string()));
}

void TInstrumentStatus::SetConnectionState(TInstrumentConnectionState value) {
    if (FConnectionState.exchange(value) == value) return;
    gSubject.Notify(kNotifyConnectionStatus, Rtl::Variant(static_cast<std::int32_t>(value)));
}

void TInstrumentStatus::SetLoadingState(int value) { SetInt(FLoadingState, value, kNotifyLoadingStatus); }
void TInstrumentStatus::SetLampState(int value) { SetInt(FLampState, value, kNotifyLampStatus); }
void TInstrumentStatus::SetBlockState(int value) { SetInt(FBlockState, value, kNotifyBlockStatus); }
void TInstrumentStatus::SetBlockType(int value) { SetInt(FBlockType, value, kNotifyBlockType); }
void TInstrumentStatus::SetCoverState(int value) { SetInt(FCoverState, value, kNotifyCoverStatus); }
void TInstrumentStatus::SetCoverType(int value) { SetInt(FCoverType, value, kNotifyCoverType); }
void TInstrumentStatus::SetScannerState(int value) { SetInt(FScannerState, value, kNotifyScannerStatus); }
void TInstrumentStatus::SetDetectionState(int value) { SetInt(FDetectionState, value, kNotifyDetectionStatus); }
void TInstrumentStatus::SetBlockSerialNumber(int value) { SetInt(FBlockSerialNumber, value, kNotifyBlockSerialNumber); }
void TInstrumentStatus::SetStartup(const std::string& value) { SetText(FStartup, value, kNotifyStartup); }
void TInstrumentStatus::SetAppVersion(const std::string& value) { SetText(FAppVersion, value, kNotifyAppVersion); }
void TInstrumentStatus::SetCtrlVersion(const std::string& value) { SetText(FCtrlVersion, value, kNotifyCtrlVersion); }
void TInstrumentStatus::SetIPAddress(const std::string& value) { SetText(FIPAddress, value, kNotifyIPAddress); }
void TInstrumentStatus::SetSerialNumber(const std::string& value) { SetText(FSerialNumber, value, kNotifySerialNumber); }
void TInstrumentStatus::SetFilterSetName(const std::string& value) { SetText(FFilterSetName, value, kNotifyFilterSet); }

// The comparison is by address, so the early return is taken when both pointers are null.
// Otherwise the old object is freed here, and a pointer fetched earlier through Detection() is no
// longer valid.
void TInstrumentStatus::SetDetection(std::unique_ptr<ServiceDefinitions::TDetection> value) {
    if (FDetection == value) return;
    FDetection = std::move(value);
    gSubject.Notify(kNotifyDetectionConfig, Rtl::Variant(std::int32_t(1)));
}

void TInstrumentStatus::SetCounters(std::unique_ptr<ServiceDefinitions::TCounters> value) {
    if (FCounters == value) return;
    FCounters = std::move(value);
    gSubject.Notify(kNotifyCounters, Rtl::Variant(std::int32_t(1)));
}

} // namespace DeviceOverview
