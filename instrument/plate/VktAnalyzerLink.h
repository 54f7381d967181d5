#pragma once
// What the plate device needs of the message-channel analyzer that reaches one instrument: commands by channel
// and message id, the instrument's status and acquisition-buffer figures, the filter wheels with their reference
// and flat-field values, and the analyzer's events. The analyzer of the controller access implements it; so does
// the simulated instrument of this package.

#include "instrument/controller/IaConnectionHandler.h"
#include "instrument/controller/IaMsgChannelParser.h"
#include "instrument/controller/VktControlTypes.h"
#include "platform/rtl/RtlTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace VKTModel::VktAnalyzerLink {

// The controller access's enumerations, with their values reachable unqualified in the family's code.
using TVktGeneralStatus = VKTModel::TVktGeneralStatus;
using TVktPlateType = VKTModel::TVktPlateType;
using TIaCHConnectionStatus = VKTModel::TIaCHConnectionStatus;
using TIaMessageOrigin = VKTModel::TIaMessageOrigin;
using TIaMCMsgType = VKTModel::TIaMCMsgType;
using TIaCHSWVersionCheck = VKTModel::TIaCHSWVersionCheck;
using enum VKTModel::TVktGeneralStatus;
using enum VKTModel::TVktPlateType;
using enum VKTModel::TIaCHConnectionStatus;
using enum VKTModel::TIaMessageOrigin;
using enum VKTModel::TIaMCMsgType;
using enum VKTModel::TIaCHSWVersionCheck;

// Display texts of the general status (the controller access's table).
std::string GeneralStatusText(TVktGeneralStatus aStatus);
// The command name of a channel and message id (the controller access's table: "GetAcquisition" for 5/1101).
std::string MsgId2String(std::int32_t aChannelId, std::int32_t aMsgId);

// One filter of a wheel: its position, wave length and six flat-field parameters.
struct TVktFilter {
    std::int32_t Position = 0;
    std::int32_t WaveLength = 0;
    std::array<std::int32_t, 6> FlatField{};
    std::int32_t GetFlatFieldParameter(std::int32_t aIndex) const { return FlatField.at(static_cast<std::size_t>(aIndex)); }
};
using TVktFilterWheel = std::vector<TVktFilter>;

// The state texts of the instrument's modules (the controller access's tables) after reading all states.
struct TVktModuleStates {
    std::string Loading, ThermalBlock, Scanner, Lamp, Detector, Instrument;
    bool StatesOk = false;
};

// The channels of the instrument's commands.
constexpr std::int32_t chExeRun = 3;
constexpr std::int32_t chData = 5;

class TVktAnalyzerLink {
public:
    virtual ~TVktAnalyzerLink() = default;

    // The instrument's reply to one command; "-" on any failure (also a time-out).
    virtual std::string TransmitMessage(std::int32_t aChannelId, std::int32_t aMsgId, const std::string& aParams,
                                        std::int32_t aTimeoutSec) = 0;
    virtual TVktGeneralStatus GetGeneralStatus() = 0;
    // 1 closed (loaded), 0 open (not loaded), anything else unknown.
    virtual std::int32_t GetLoadingClosed() = 0;
    virtual std::int32_t GetPlateLoaded() = 0;
    virtual TIaCHConnectionStatus GetConnectionStatus() = 0;
    virtual std::int32_t AcquisitionsAvailable() = 0;
    // The acquisition buffer: packets held, the first held packet's number, values per acquisition.
    virtual bool ReadAcquisitionPacketsAvailable(std::int32_t& aCount, std::int32_t& aFirst, std::int32_t& aValues) = 0;
    virtual double GetRefChannelFactor(std::int32_t aExcitationFilter) = 0;
    // The seventh reference value of the analyzer (10000 when the instrument gives none).
    virtual std::int32_t GetScalingFactor() = 0;
    virtual TVktFilterWheel GetExcitationWheel() = 0;
    virtual TVktFilterWheel GetEmissionWheel() = 0;
    // 1 to 5 for the known block types, else 0.
    virtual std::int32_t GetBlockTypeCode() = 0;
    virtual std::string GetSerialNumber() = 0;
    virtual std::string GetBlockSerialNumber() = 0;
    virtual std::string GetApplicationName() = 0;
    virtual std::string GetApplicationVersion() = 0;
    virtual void Activate(const std::string& aIPAddress) = 0;
    virtual void Deactivate() = 0;
    virtual bool GetActive() = 0;

    // Operations the device hands on to the analyzer.
    virtual bool AppInit() = 0;
    // Raises when the instrument is not in standby or refuses the exchange.
    virtual void LampExchange() = 0;
    // Hours and switchings of the lamp (and of the second lamp); zeros when the counters cannot be read.
    virtual void GetLampCounters(std::int32_t& aHours, std::int32_t& aCount) = 0;
    virtual void GetLampCounters(std::int32_t& aHours, std::int32_t& aCount, std::int32_t& aHours2,
                                 std::int32_t& aCount2) = 0;
    virtual void ReadBarcode(std::string& aId, std::string& aValue) = 0;
    // Reads the instrument's counters; false when they could not be read.
    virtual bool ReadCounters() = 0;
    virtual std::int32_t GetCounter(std::int32_t aIndex) = 0;
    virtual std::int32_t GetCounterCount() = 0;
    virtual TVktPlateType GetPlateType() = 0;
    virtual void SetPlateType(TVktPlateType aType) = 0;
    virtual bool IsMWPDetectionEnabled() = 0;
    virtual void SetMWPDetection(bool aOn) = 0;
    virtual std::vector<std::string> GetFWVersions() = 0;
    virtual TVktModuleStates ReadAllStates() = 0;
    // The connection's check of the instrument's software and the description file used to program it.
    virtual TIaCHSWVersionCheck GetVersionCheck() = 0;
    virtual void SetVersionCheck(TIaCHSWVersionCheck aMode) = 0;
    virtual std::string GetRequiredVersion() = 0;
    virtual void SetRequiredVersion(const std::string& aVersion) = 0;
    virtual std::string GetProgrammingDatFile() = 0;
    virtual void SetProgrammingDatFile(const std::string& aFile) = 0;

    // Events, raised on the analyzer's threads. Set and read under the link's lock.
    struct TEvents {
        std::function<void(std::int32_t aEventNr, const std::string& aParams)> OnSystemEvent;
        std::function<void(std::int32_t aId, std::int32_t aProgress, std::int32_t aParameter, const std::string&)>
            OnProgress;
        std::function<void(const std::string& aId, const std::string& aValue)> OnBarcodeRead;
        std::function<void()> OnStatusChange;
        std::function<void()> OnLoadingStateChange;
        std::function<void(TIaCHConnectionStatus)> OnOnlineStatusChange;
        std::function<void(TIaMessageOrigin, Rtl::TDateTime, TIaMCMsgType, std::int32_t aErrorId, const std::string&,
                           const std::string&, std::int32_t aModuleId)>
            OnErrorMessage;
        std::function<void(Rtl::TDateTime, std::int32_t aAdviceId, const std::string&)> OnOpAdvice;
        std::function<void(std::int32_t aChannel, std::int32_t aMsgId, const std::string&)> OnTraceRtMessage;
        std::function<void(TIaMessageOrigin, Rtl::TDateTime, const std::string&)> OnTraceMessage;
        std::function<void(Rtl::TDateTime, std::int32_t aTraceId, const std::string&)> OnSysTrace;
    };
    TEvents Events() {
        std::lock_guard lock(FEventLock);
        return FEvents;
    }
    template <class F>
    void Hook(F&& aChange) {
        std::lock_guard lock(FEventLock);
        aChange(FEvents);
    }

private:
    std::mutex FEventLock;
    TEvents FEvents;
};

} // namespace VKTModel::VktAnalyzerLink
