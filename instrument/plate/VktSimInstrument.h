#pragma once
// A simulated plate instrument behind the analyzer link, in the process: it takes the run programs (orders 301 to
// 306), runs them at an accelerated time scale on a thread of its own and reports what a plate instrument reports
// (run started 104, temperatures 202, acquisitions 201 with their buffer packets for 1101, ends of segments 103 and
// programs 102, end of run 101); it obeys abort (202), added cycles (204), end of program (203) and the drawer
// (401/402 with event 301), keeps its acquisition buffer through a dropped connection, and gives deterministic raw
// values per well and filter. Used by tests, benchmarks and demonstrations without an instrument.

#include "instrument/plate/VktAnalyzerLink.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <thread>

namespace VKTModel::VktSimInstrument {

using namespace VktAnalyzerLink;
// The link's filter types, not the controller's classes of the same names in VKTModel, which the directive above
// would leave ambiguous wherever the controller's header is also seen.
using VktAnalyzerLink::TVktFilter;
using VktAnalyzerLink::TVktFilterWheel;

class TVktSimInstrument : public TVktAnalyzerLink {
public:
    struct TSettings {
        std::int32_t Rows = 8;
        std::int32_t Cols = 12;
        std::int32_t ValuesPerPacket = 96; // an acquisition of more values comes in several packets
        std::int32_t StepMs = 1;           // simulated time of one segment step
        std::int32_t DrawerMs = 5;         // until the drawer reports its new state; -1: it never does
        std::int32_t BlockTypeCode = 3;
        std::string SerialNumber = "VKT0001";
        std::string ApplicationVersion = "1.2.0.17";
    };
    struct TOrder {
        std::int32_t Channel;
        std::int32_t Id;
        std::string Params;
    };

    explicit TVktSimInstrument(const TSettings& aSettings);
    TVktSimInstrument() : TVktSimInstrument(TSettings{}) {}
    ~TVktSimInstrument() override;

    // TVktAnalyzerLink
    std::string TransmitMessage(std::int32_t aChannelId, std::int32_t aMsgId, const std::string& aParams,
                                std::int32_t aTimeoutSec) override;
    TVktGeneralStatus GetGeneralStatus() override { return FStatus.load(); }
    std::int32_t GetLoadingClosed() override { return FLoadingClosed.load(); }
    std::int32_t GetPlateLoaded() override { return FLoadingClosed.load(); }
    TIaCHConnectionStatus GetConnectionStatus() override { return FConnection.load(); }
    std::int32_t AcquisitionsAvailable() override;
    bool ReadAcquisitionPacketsAvailable(std::int32_t& aCount, std::int32_t& aFirst, std::int32_t& aValues) override;
    double GetRefChannelFactor(std::int32_t aExcitationFilter) override { return 2.0 + aExcitationFilter; }
    std::int32_t GetScalingFactor() override { return 10000; }
    TVktFilterWheel GetExcitationWheel() override { return FExcitation; }
    TVktFilterWheel GetEmissionWheel() override { return FEmission; }
    std::int32_t GetBlockTypeCode() override { return FSettings.BlockTypeCode; }
    std::string GetSerialNumber() override { return FSettings.SerialNumber; }
    std::string GetBlockSerialNumber() override { return "B" + FSettings.SerialNumber; }
    std::string GetApplicationName() override { return "VKT RT Application"; }
    std::string GetApplicationVersion() override { return FSettings.ApplicationVersion; }
    void Activate(const std::string& aIPAddress) override;
    void Deactivate() override;
    bool GetActive() override { return FActive.load(); }
    bool AppInit() override;
    void LampExchange() override;
    void GetLampCounters(std::int32_t& aHours, std::int32_t& aCount) override;
    void GetLampCounters(std::int32_t& aHours, std::int32_t& aCount, std::int32_t& aHours2,
                         std::int32_t& aCount2) override;
    void ReadBarcode(std::string& aId, std::string& aValue) override;
    bool ReadCounters() override;
    std::int32_t GetCounter(std::int32_t aIndex) override;
    std::int32_t GetCounterCount() override { return CounterCount; }
    TVktPlateType GetPlateType() override { return FPlateType.load(); }
    void SetPlateType(TVktPlateType aType) override;
    bool IsMWPDetectionEnabled() override { return FMWPDetection.load(); }
    void SetMWPDetection(bool aOn) override;
    std::vector<std::string> GetFWVersions() override { return {"MAIN " + FSettings.ApplicationVersion, "SLAVE1 2.0.1"}; }
    TVktModuleStates ReadAllStates() override;
    TIaCHSWVersionCheck GetVersionCheck() override;
    void SetVersionCheck(TIaCHSWVersionCheck aMode) override;
    std::string GetRequiredVersion() override;
    void SetRequiredVersion(const std::string& aVersion) override;
    std::string GetProgrammingDatFile() override;
    void SetProgrammingDatFile(const std::string& aFile) override;

    // The raw value the instrument measures in a well (1-based) with a filter pair in an acquisition (0-based,
    // counted over the run).
    static float RawValue(std::int32_t aWell, std::int32_t aExcitation, std::int32_t aEmission, std::int32_t aAcq);
    // The value's text in a reply.
    static std::string ValueText(float aValue);

    static constexpr std::int32_t CounterCount = 25;
    // The instrument's counter of an index before any lamp exchange.
    static std::int32_t CounterValue(std::int32_t aIndex) { return 100 * aIndex + 7; }

    // Test controls.
    // The counters cannot be read while this is set.
    void SetCountersUnreadable(bool aValue) { FCountersUnreadable.store(aValue); }
    void SetStatus(TVktGeneralStatus aStatus) { FStatus.store(aStatus); }
    // Traces as the connection handler or analyzer (OnTraceMessage) and as the instrument (OnSysTrace) send them.
    void SendTrace(TIaMessageOrigin aOrigin, const std::string& aText);
    void SendSysTrace(std::int32_t aTraceId, const std::string& aText);
    // The lines of the plate-type and plate-detection orders, in order ("MWP 1", "PLATE 2", ...).
    std::vector<std::string> SettingOrders();
    std::vector<TOrder> Orders();
    void ClearOrders();
    // The next replies to this exe-run order are "-".
    void RefuseOrder(std::int32_t aMsgId);
    // The next n replies of 1101 are "-".
    void SetShortReplies(std::int32_t aCount) { FShortReplies.store(aCount); }
    // The connection drops (the run pauses and keeps its buffer) after this many acquisitions; 0: never.
    void SetDropAfterAcquisitions(std::int32_t aCount) { FDropAfter.store(aCount); }
    void DropConnection();
    void Reconnect();
    std::int32_t AcquisitionCount() const { return FAcqCount.load(); }
    bool RunActive() const { return FRunning.load(); }
    std::int32_t Deletes() const { return FDeletes.load(); }
    // Puts one acquisition of a filter pair into the buffer without announcing it; its last packet's number.
    std::int32_t StoreAcquisition(std::int32_t aExcitation, std::int32_t aEmission);
    // Puts a reply of the caller's into the buffer as the next packet; its number.
    std::int32_t StoreReply(const std::string& aReply);
    // Queues a system event as the instrument would send it.
    void SendSystemEvent(std::int32_t aEventNr, const std::string& aParams);
    void SendInstrumentError(TIaMessageOrigin aOrigin, TIaMCMsgType aType, std::int32_t aId, const std::string& aText,
                             const std::string& aDebug);
    // Waits until every event queued so far has been delivered (the owner of the device that receives them drops
    // it after this, so that the last reference does not go on the instrument's thread).
    void Quiesce();
    // Waits (real time) until the run thread has ended.
    void WaitForRunEnd();

private:
    struct TChannel {
        std::int32_t Excitation = 0, Emission = 0;
    };
    struct TSegment {
        std::int32_t Target = 0, AcqMode = 0;
    };
    struct TProgram {
        std::int32_t Cycles = 1;
        std::vector<TChannel> Channels;
        std::vector<TSegment> Segments;
    };
    void Post(std::function<void()> aEvent);
    void EventLoop();
    void Run();
    void WaitWhileDisconnected();
    void Acquire(std::int32_t aProgram, std::int32_t aCycle, std::int32_t aSegment, const TChannel& aChannel,
                 std::int32_t aTemperature);
    // The buffer packets of one acquisition; first and last packet numbers.
    void Store(std::int32_t aProgram, std::int32_t aCycle, std::int32_t aSegment, const TChannel& aChannel,
               std::int32_t aTemperature, std::int32_t aAcq, std::int32_t& aFirst, std::int32_t& aLast);
    std::string ExeRun(std::int32_t aMsgId, const std::string& aParams);

    TSettings FSettings;
    std::atomic<TVktPlateType> FPlateType{hptWhite};
    std::atomic<bool> FMWPDetection{true};
    std::atomic<bool> FCountersUnreadable{false};
    std::array<std::int32_t, CounterCount> FCounters{}; // under FLock
    bool FCountersRead = false;
    TIaCHSWVersionCheck FVersionCheck = svcExactMatch; // these three under FLock
    std::string FRequiredVersion = "1.0.0.0001";
    std::string FProgrammingDatFile;
    std::vector<std::string> FSettingOrders;
    TVktFilterWheel FExcitation, FEmission;
    std::atomic<TVktGeneralStatus> FStatus{hgsStandby};
    std::atomic<std::int32_t> FLoadingClosed{1};
    std::atomic<TIaCHConnectionStatus> FConnection{icsInActive};
    std::atomic<bool> FActive{false};
    std::mutex FLock; // orders, programs, buffer, requests
    std::condition_variable FChanged;
    std::vector<TOrder> FOrders;
    std::map<std::int32_t, std::int32_t> FRefusals;
    std::string FExperimentId;
    std::vector<TProgram> FPrograms;
    std::map<std::int32_t, std::string> FBuffer; // packet number -> 1101 reply
    std::int32_t FNextPacket = 0;
    std::atomic<std::int32_t> FShortReplies{0};
    std::atomic<std::int32_t> FDropAfter{0};
    std::atomic<std::int32_t> FAcqCount{0};
    std::atomic<std::int32_t> FDeletes{0};
    std::atomic<std::int32_t> FLastRequested{-1};
    std::atomic<std::int32_t> FDropPending{-1};
    bool FAbort = false, FEndProgram = false;
    std::map<std::int32_t, std::int32_t> FAddedCycles; // program index -> cycles
    std::atomic<bool> FRunning{false};
    std::thread FRunThread;
    // Events go out in order on one thread, as the analyzer raises them.
    std::mutex FEventLock;
    std::condition_variable FEventReady;
    std::deque<std::function<void()>> FEvents;
    bool FStop = false;
    bool FDelivering = false;
    std::thread FEventThread;
};

} // namespace VKTModel::VktSimInstrument
