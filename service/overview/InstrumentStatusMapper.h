#pragma once
// The mapper between the shared instrument access and the instrument status: it follows the access object's
// events, asks the instrument for its states, counters and filters over the resource channel and writes the
// answers into the status, which notifies the views. One instance serves the whole process.
//
// Events arrive on the access object's event thread, the poll timer fires on the main loop; one lock keeps the
// two from interleaving their updates. The timer may be switched from either thread.

#include "service/access/basic/BasicIAIntf.h"
#include "service/access/basic/BasicIAObserverIntf.h"
#include "service/access/plate/VktDeviceAccessIntf.h"
#include "service/overview/InstrumentStatusBO.h"

#include "platform/core/MainLoop.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace DeviceOverview {

// The events the mapper attaches to.
inline constexpr int kEventOffline = -1;
inline constexpr int kEventOnline = -2;
inline constexpr int kEventInstrumentState = 11;
inline constexpr int kEventProgress = 90;
inline constexpr int kEventLoading = 301;
inline constexpr int kEventBarcodeRead = 303;
inline constexpr int kMapperEvents[] = {-1, -2, 11, 90, 101, 102, 103, 105, 201, 202, 301, 303};

// Resource messages and their timeout in seconds.
inline constexpr std::uint32_t kResourceAllStates = 48;
inline constexpr std::uint32_t kResourceCounters = 51;
inline constexpr std::uint32_t kResourceFilters = 70;
inline constexpr int kResourceTimeout = 5;

inline constexpr std::uint32_t kStateTimerInterval = 15000;
inline constexpr int kFiltersTimedOut = 611000002;
inline constexpr int kFilterTypesUnreadable = 640002004;
inline constexpr const char* kServiceTitle = "Thermion\xC2\xAE 7 II Service Software";
inline constexpr const char* kFilterTypesFile = "VKTFilterTypes.xml";

// Controller status number to instrument state: 4 and 5 are swapped against the enumeration's order.
TInstrumentState IntToInstrumentState(int value);
// True when the text names a calibration step ("Filter", "Well", "HotPixel", "DarkValue").
bool IsCalibrating(const std::string& progress);
// True for application versions from 1.5 on within a major version ("1.5.0.0", "2.5"; not "1.4.9", "2.0").
bool IsVKTIISoftwareVersion(const std::string& version);

class TInstrumentStatusInstrumentMapper {
public:
    TInstrumentStatusInstrumentMapper();
    ~TInstrumentStatusInstrumentMapper();
    TInstrumentStatusInstrumentMapper(const TInstrumentStatusInstrumentMapper&) = delete;
    TInstrumentStatusInstrumentMapper& operator=(const TInstrumentStatusInstrumentMapper&) = delete;

    void StartUp();
    void ShutDown();
    void Pause() { SetTimerEnabled(false); }
    void Resume() { SetTimerEnabled(true); }

    void DoUpdate(int eventNo, const std::string& senderData);
    void DoInstrumentStateTimer();

    void HandleInstrumentOffline();
    void HandleInstrumentOnline();
    void HandleInstrumentStatus(const std::vector<std::string>& lines);
    void HandleModuleStatus(const std::vector<std::string>& lines);
    void HandleLoadingEventStatus(const std::vector<std::string>& lines);
    void HandleProgressEvent(const std::vector<std::string>& lines);
    void HandleBarcodeReadEvent(const std::vector<std::string>& lines);

    void GetAllInstrumentStates();
    std::unique_ptr<ServiceDefinitions::TCounters> GetCounters();
    // Nil after reporting error 611000002 when the request fails.
    std::unique_ptr<ServiceDefinitions::TDetection> GetFilters();
    // The name of the first filter set of VKTFilterTypes.xml whose twelve wavelengths match; empty without a
    // match or a file, and after alarm 640002004 when the file cannot be read.
    std::string GetVKTFilterset();
    bool HasVKTIISoftwareVersion();
    bool HasVKTIIEEPROM() { return false; }
    void Trace(const std::string& text, int level);

    TInstrumentStatus& Status() { return FStatus; }
    bool TimerEnabled() const { return FTimer.load() != 0; }
    bool Halted() const { return FHalted.load(); }

    // The clock of the poll timer: 100 runs in real time, 1 a hundred times faster (tests).
    static std::atomic<int> ClockPercent;
    // Where VKTFilterTypes.xml is looked for; empty: the program's folder.
    static void SetFilterTypesFolder(const std::string& folder);

private:
    void SetTimerEnabled(bool on);
    bool CompareFilter(bool excitation, int position, int value);

    std::recursive_mutex FLock;
    std::mutex FTimerLock;
    std::atomic<Core::TTimerId> FTimer{0};
    std::atomic<bool> FHalted{false};
    TInstrumentStatus FStatus;
    Rtl::Intf<VktDeviceAccess::IVktDeviceAccess> FAccess;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> FBasic;
    Rtl::Intf<BasicDeviceAccess::IBasicIAObserver> FObserver;
};

} // namespace DeviceOverview
