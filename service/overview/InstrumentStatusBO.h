#pragma once
// The one picture of the instrument that the whole service program shares: connection and instrument state,
// module states, versions, serial numbers, counters, filter configuration and the detection filter set's name.
// Each setter stores and notifies the global subject only when the value changes, so a view sees every change
// once; the notifications go out on the thread that changed the value and reach views through their mediators.

#include "service/framework/definitions/InstrumentCountersBO.h"
#include "service/framework/definitions/InstrumentFiltersBO.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/mediators/Subject.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace DeviceOverview {

using ServiceDefinitions::TInstrumentConnectionState;
using ServiceDefinitions::TInstrumentState;

// Notification names of the status.
inline constexpr const char* kNotifyInstrumentStatus = "InstrumentStatus";
inline constexpr const char* kNotifyConnectionStatus = "InstrumentConnectionStatus";
inline constexpr const char* kNotifyLoadingStatus = "InstrumentLoadingStatus";
inline constexpr const char* kNotifyLampStatus = "InstrumentLampStatus";
inline constexpr const char* kNotifyBlockStatus = "InstrumentBlockStatus";
inline constexpr const char* kNotifyBlockType = "StatusInstrumentBlockType";
inline constexpr const char* kNotifyCoverStatus = "InstrumentCoverStatus";
inline constexpr const char* kNotifyCoverType = "StatusInstrumentCoverType";
inline constexpr const char* kNotifyScannerStatus = "InstrumentScannerStatus";
inline constexpr const char* kNotifyDetectionStatus = "InstrumentDetectionStatus";
inline constexpr const char* kNotifyStartup = "StatusInstrumentStartup";
inline constexpr const char* kNotifyAppVersion = "StatusInstrumentAppVersion";
inline constexpr const char* kNotifyCtrlVersion = "StatusInstrumentCtrlVersion";
inline constexpr const char* kNotifyIPAddress = "StatusInstrumentIPAddress";
inline constexpr const char* kNotifySerialNumber = "StatusInstrumentSerialNumber";
inline constexpr const char* kNotifyFilterSet = "StatusInstrumentVKTType";
inline constexpr const char* kNotifyBlockSerialNumber = "StatusBlockSerialNumber";
inline constexpr const char* kNotifyDetectionConfig = "StatusInstrumentDetectionConfig";
inline constexpr const char* kNotifyCounters = "StatusInstrumentCounters";

// The scanner state that marks a barcode read.
inline constexpr int kScannerBarcodeRead = 99;

class TInstrumentStatusSubject : public MediatorKit::TSubject {
    TN_CLASS(TInstrumentStatusSubject, MediatorKit::TSubject)
public:
    TInstrumentStatusSubject() = default;
};

// The subject every view of the instrument status subscribes to; it lives as long as the package.
TInstrumentStatusSubject& InstrumentStatusSubject();

class TInstrumentStatus : public Rtl::TPersistent {
    TN_CLASS(TInstrumentStatus, Rtl::TPersistent)
public:
    TInstrumentStatus() = default;

    TInstrumentState InstrumentState() const { return FInstrumentState.load(); }
    TInstrumentConnectionState ConnectionState() const { return FConnectionState.load(); }
    int LoadingState() const { return FLoadingState.load(); }
    int LampState() const { return FLampState.load(); }
    int BlockState() const { return FBlockState.load(); }
    int BlockType() const { return FBlockType.load(); }
    int CoverState() const { return FCoverState.load(); }
    int CoverType() const { return FCoverType.load(); }
    int ScannerState() const { return FScannerState.load(); }
    int DetectionState() const { return FDetectionState.load(); }
    std::string Startup() const;
    std::string AppVersion() const;
    std::string CtrlVersion() const;
    std::string IPAddress() const;
    std::string SerialNumber() const;
    std::string FilterSetName() const;
    int BlockSerialNumber() const { return FBlockSerialNumber.load(); }
    // Owned by the status; a newer object replaces it (on the mapper's threads: a reader uses it at once).
    ServiceDefinitions::TDetection* Detection() const { return FDetection.get(); }
    ServiceDefinitions::TCounters* Counters() const { return FCounters.get(); }

    // Also notifies "StatusInstrumentStartup" with an empty text (the stored progress stays).
    void SetInstrumentState(TInstrumentState value);
    void SetConnectionState(TInstrumentConnectionState value);
    void SetLoadingState(int value);
    void SetLampState(int value);
    void SetBlockState(int value);
    void SetBlockType(int value);
    void SetCoverState(int value);
    void SetCoverType(int value);
    void SetScannerState(int value);
    void SetDetectionState(int value);
    void SetStartup(const std::string& value);
    void SetAppVersion(const std::string& value);
    void SetCtrlVersion(const std::string& value);
    void SetIPAddress(const std::string& value);
    void SetSerialNumber(const std::string& value);
    void SetFilterSetName(const std::string& value);
    void SetBlockSerialNumber(int value);
    // A new object always differs from the stored one: the readers are told with the value 1.
    void SetDetection(std::unique_ptr<ServiceDefinitions::TDetection> value);
    void SetCounters(std::unique_ptr<ServiceDefinitions::TCounters> value);

private:
    void SetInt(std::atomic<int>& field, int value, const char* name);
    void SetText(std::string& field, const std::string& value, const char* name);

    // Views read the values while the mapper's threads (one at a time) write them.
    mutable std::mutex FTextLock;
    std::atomic<TInstrumentState> FInstrumentState{ServiceDefinitions::istNotDef};
    std::atomic<TInstrumentConnectionState> FConnectionState{ServiceDefinitions::icsOffLine};
    std::atomic<int> FLoadingState{0};
    std::atomic<int> FLampState{0};
    std::atomic<int> FBlockState{0};
    std::atomic<int> FBlockType{0};
    std::atomic<int> FCoverState{0};
    std::atomic<int> FCoverType{0};
    std::atomic<int> FScannerState{0};
    std::atomic<int> FDetectionState{0};
    std::string FStartup;
    std::string FAppVersion;
    std::string FCtrlVersion;
    std::string FIPAddress;
    std::string FSerialNumber;
    std::string FFilterSetName;
    std::atomic<int> FBlockSerialNumber{0};
    std::unique_ptr<ServiceDefinitions::TDetection> FDetection;
    std::unique_ptr<ServiceDefinitions::TCounters> FCounters;
};

} // namespace DeviceOverview
