/*
 * Drives the plate instrument through the base analyzer: a command goes out as a message on a
 * numbered channel, and the reply text or a reported error decides what the caller gets. Status
 * and counter objects come from the two Create overrides and are cast back to the plate classes by
 * the typed accessors, so both sides must agree on the classes. Going online fills the states,
 * filters, factors and counters, and instrument events then change them from the analyzer's
 * threads. Owners therefore set their handlers before activation, and other threads read through
 * the copying methods rather than the live objects.
 */
#pragma once
// The analyzer of the plate instrument: its connection configured for the plate controller, the instrument's
// status, filter wheels, reference factors and counters, and one operation per instrument command. Command
// failures are reported through OnErrorMessage with fixed numbers; the commands then give "-" or a default.

#include "instrument/controller/IacAnalyzer.h"
#include "instrument/controller/VktControlIds.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace VKTModel {

// Keeps two general states in step: setting the plate state also sets the base class's coarser
// one. hgsRun becomes agsInProcess, while hgsCleanUp has no counterpart and becomes agsNotDef.
class TVktInstrumentStatus : public TAnalyzerStatus {
public:
    using TAnalyzerStatus::TAnalyzerStatus;
    TVktGeneralStatus GetVktGeneralStatus() const { return FVktGeneralStatus; }
    void SetVktGeneralStatus(TVktGeneralStatus value);
    // A code outside the enumeration leaves the earlier state in place: after 5 (lsOpened), a 9
    // still reads lsOpened.
    void SetLoadingState(int code);
    TLoadingState GetLoadingState() const { return FLoadingState; }
    // Picks the text by the enumerator's number, so kLoadingStateStrArr must keep the order of
    // TLoadingState; lsOpened is 5 and gives "Opened".
    std::string GetLoadingStateString() const { return kLoadingStateStrArr[int(FLoadingState)]; }
    // An int, not a bool: an opened loader gives 0, and the matching snapshot fields start at -1.
    // Compare with a definite value, because -1 would pass as true.
    int GetLoadingIsClosed() const;
    int GetMicroPlateIsLoaded() const;
    bool StatesOk() const;

    int Value2 = 0, Value3 = 0, Value4 = 0, Value7 = 0;
    TVktBlockState BlockState = TVktBlockState::hbsUndefined;
    TVktDetectionState DetectionState = TVktDetectionState::hdsUndefined;
    TVktLampState LampState = TVktLampState::hlsUndefined;
    TVktScannerState ScannerState = TVktScannerState::hssUndefined;

private:
    TVktGeneralStatus FVktGeneralStatus = TVktGeneralStatus::hgsNotDef;
    TLoadingState FLoadingState = TLoadingState::lsInvalid;
};

class TVktFilter {
public:
    int GetPosition() const { return Position; }
    int GetWaveLength() const { return WaveLength; }
    // Valid indexes are 0 to 5. at() throws std::out_of_range beyond that, also for a negative
    // index, which turns into a huge std::size_t.
    int GetFlatFieldParameter(int index) const { return FlatField.at(std::size_t(index)); }
    int Position = 0, WaveLength = 0;
    std::array<int, 6> FlatField{};
};

class TVktFilterWheel {
public:
    void Insert(int position, int waveLength, const std::array<int, 6>& params);
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // The reference points into FItems, so it must not be kept across Clear or any growth of the
    // vector.
    const TVktFilter& Items(int i) const { return FItems.at(std::size_t(i)); }

private:
    std::vector<TVktFilter> FItems;
};

class TVktCounters : public TIacCounters {
public:
    // The base gets the count as an argument, since a virtual call made during its constructor
    // would not reach the override below. Both numbers must stay equal.
    TVktCounters() : TIacCounters(25) {}
    int NrOfCounters() const override { return 25; }
    void TakeCopies();
    int Counter2 = 0, Counter17 = 0, Counter18 = 0, Counter19 = 0, Counter24 = 0;
};

using TStatusChangeHandler = std::function<void()>;
using TOnlineStatusChangeHandler = std::function<void(TIaCHConnectionStatus status)>;
using TProgressHandler = std::function<void(int progressId, int progress, int parameter, const std::string& descr)>;
using TBarcodeReadHandler = std::function<void(const std::string& barcodeId, const std::string& barcodeValue)>;
using TSystemEventHandler = std::function<void(int eventNr, const std::string& params)>;
using TTraceRtMessageEvent = std::function<void(int channelId, int msgId, const std::string& params)>;

class TVktAnalyzer : public TIacAnalyzer {
public:
    TVktAnalyzer();
    ~TVktAnalyzer() override;

    static int TxTimeout() { return 20; }
    // The process-wide count of activated analyzers (tests reset it with a deactivation).
    static int ActivatedCount();

    // ---- commands
    std::string TransmitMessage(int channelId, int msgType, const std::string& body, int timeout);
    bool EnterDiagnostic();
    bool ExitDiagnostic();
    bool EnterService();
    bool ExitService();
    bool AppInit();
    bool WarmUp();
    void CleanUp();
    bool LoadingCtrl(bool close);
    // The two numbers are joined by a blank and params is appended as it stands, so the caller
    // supplies the leading comma: 202, 71 and ",x" are sent as "202 71,x".
    bool SendRndCommand(int first, int second, const std::string& params, int timeout);
    void GetAllInstrumentStates() override;
    TVktCounters* ReadCounters();
    void WriteCounters();
    bool IsMWPDetectionEnabled();
    void SetMWPDetection(bool on);
    void ReadFilters();
    void ReadAcquisitionPacketsAvaliable(int& a, int& b, int& c);
    void ReadBarcode(std::string& first, std::string& second);
    TVktPlateType GetPlateType();
    void SetPlateType(TVktPlateType type);

    // Gives false, and leaves its own connection inactive, when another analyzer in the process is
    // already activated.
    bool ActivateConnection(bool active);
    // The cast is unchecked and holds only while CreateStatus returns a TVktInstrumentStatus. The
    // result is the live object, not a copy.
    TVktInstrumentStatus& GetStatus() { return static_cast<TVktInstrumentStatus&>(Status()); }
    TVktCounters& VktCounters() { return static_cast<TVktCounters&>(Counters()); }
    // Hours are derived from a counter: 120 in item 2 comes out as 2, and 600 as 10.
    void GetLampCounters(int& hours, int& count);
    void GetLampCounters(int& hours, int& count, int& hours2, int& count2);
    // Needs the standby state and raises an exception in any other. From standby it enters service
    // mode, sends command 202 71 and leaves service mode again.
    void LampExchange();
    int GetNofExitationFilters() const;
    int GetNofEmissionFilters() const;
    void GetExitationFilter(int index, int& position, int& waveLength) const;
    void GetEmissionFilter(int index, int& position, int& waveLength) const;
    // A stored 255 is given as 1; other values, such as 42 or 250, come back unchanged.
    int GetRefChannelFactor(int index) const;
    int GetRefChannelFactor7() const;
    bool HandleInstrumentStateEvent(int eventNr, const std::string& params);

    // The reported number is 10100 plus kind, so kind 3 becomes 10103.
    void OnError(int kind, int channelId, int msgType, const std::string& text);
    // The reported number is 11000 plus the instrument's code; code 5 becomes 11005.
    void OnErrorCmdResp(int code, int channelId, int msgType, const std::string& body);
    // The reported number is 11100 plus value; 6 becomes 11106.
    void OnErrorExeRunResp(TIaExeRunResp resp, int value, int msgType, const std::string& body);

    void OnProgrammingBegin(TIaCHProgramWhat what, std::string& fileName, bool& doProgram);
    void OnProgrammingProgress(int pos);
    void OnProgrammingMessage(const std::string& text);
    void OnProgrammingEnd(TIaCHProgramWhat what);

    // Code 11 gives hgsNotDef although hgsLostConnection has the number 11, so that state cannot
    // be reached through an instrument code.
    static TVktGeneralStatus IntToVktGeneralStatus(int code);
    // Codes are not the enumerator numbers: 5 gives hlsOn, whose own number is 4, and 6 gives
    // hlsUndefined. A plain cast would therefore shift the states.
    static TVktLampState IntToVktLampState(int code);
    static TVktBlockState IntToVktBlockState(int code);
    static TVktScannerState IntToVktScannerState(int code);
    static TVktDetectionState IntToVktDetectionState(int code);

    // ---- overrides of the core
    std::unique_ptr<TAnalyzerStatus> CreateStatus() override;
    std::unique_ptr<TIacCounters> CreateCounters() override;
    void CHConnectionStatusChanged(void* sender, TIaCHThread* thread, TIaCHConnectionStatus previous,
                                   TIaCHConnectionStatus status) override;
    void HandleInstrumentStatus(const std::string& text) override;
    void HandlePowerUpDone(bool ok) override;
    void HandlePowerUpFail(int code) override;
    void HandlePowerUpStarted(bool masterInit) override;
    bool HandleSystemEvent(int id, Rtl::TDateTime when, const std::string& params) override;
    void HandleSystemOffline() override;
    void HandleSystemOnline() override;
    // Raises an exception instead of converting; callers use IntToVktGeneralStatus.
    TAnalyzerGeneralStatus IntToGeneralStatus(int code) override;

    std::string SerialNumber = "-", BlockSerialNumber = "-";
    TVktBlockType BlockType = TVktBlockType::hbtUnknown;
    int OptionalNumber = 0;
    int AcquisitionsAvailable = 0;

    // The analyzer's threads call these handlers. Assign them before the connection is activated,
    // and deactivate it before anything they capture goes away.
    TStatusChangeHandler OnLoadingStateChange;
    TOnlineStatusChangeHandler OnOnlineStatusChange;
    TProgressHandler OnProgress;
    TBarcodeReadHandler OnBarcodeRead;
    TStatusChangeHandler OnStatusChange;
    TSystemEventHandler OnSystemEvent;
    TTraceRtMessageEvent OnTraceRtMessage;

    // ---- copies taken under the analyzer's lock, for users on other threads (the plate device's link)
    struct TSnapshot {
        TVktGeneralStatus GeneralStatus = TVktGeneralStatus::hgsNotDef;
        int LoadingClosed = -1, PlateLoaded = -1;
        TLoadingState LoadingState = TLoadingState::lsInvalid;
        TVktBlockState BlockState = TVktBlockState::hbsUndefined;
        TVktScannerState ScannerState = TVktScannerState::hssUndefined;
        TVktLampState LampState = TVktLampState::hlsUndefined;
        TVktDetectionState DetectionState = TVktDetectionState::hdsUndefined;
        bool StatesOk = false;
        TVktBlockType BlockType = TVktBlockType::hbtUnknown;
        std::string SerialNumber, BlockSerialNumber;
        int AcquisitionsAvailable = 0;
    };
    TSnapshot Snapshot() const;
    // The filter wheels with their flat-field parameters, as the last ReadFilters left them.
    TVktFilterWheel ExitationWheel() const;
    // Returned by value, so a caller can walk the wheel while a later ReadFilters replaces the
    // original.
    TVktFilterWheel EmissionWheel() const;
    int GetCounter(int index);

private:
    void SetVktGeneralStatus(TVktGeneralStatus status);
    // Just the exact text "-" marks a failed command. An empty reply passes, so its content still
    // needs checking by the caller.
    bool Ok(const std::string& reply) const { return reply != "-"; }
    TVktFilterWheel FExitation, FEmission;
    // 255 in all places makes GetRefChannelFactor return 1 until the factors have been read.
    std::array<int, 6> FRefFactors{255, 255, 255, 255, 255, 255};
    int FRefFactor7 = 10000;
    TIaCHProgramWhat FProgramming = TIaCHProgramWhat::prwRTApp;
    bool FProgrammingKnown = false;
    int FLastProgress = 0;
    std::string FLastProgrammingMessage;
};

} // namespace VKTModel
