#pragma once
// The analyzer core on top of one connection handler: every message-channel frame becomes an event, processed
// one at a time on the analyzer's event thread, and the frame is acknowledged once its event was handled.
// Status, counters and the firmware versions of the instrument are kept here.

#include "instrument/controller/IaConnectionHandler.h"
#include "instrument/controller/IaMsgChannelParser.h"
#include "instrument/controller/IacAnalyzerStatus.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace VKTModel {

TN_DECLARE_EXCEPTION(EIaAnalyzerError, Rtl::Exception);

enum class TIaExeRunResp {
    cerDone, cerNotExist, cerHardwareFailure, cerParamNotInRange, cerNotInDiagnostic, cerFunctionTestStopped,
    cerInstrumentBusy, cerReceivedMessageTooLong, cerReceivedParamListTooLong
};

enum class TIaaEventType { cetTerminateEvent, cetSystemEvent, cetEvent, cetEventLifetime };
enum class TIaaEventPriority { cepNormal, cepHigh };
enum class TIaaEventOccurrence { ceoSingle, ceoMultiple };
const char* EventTypeName(TIaaEventType type);

struct TIaaEventInfo {
    TIaaEventType EventType = TIaaEventType::cetEvent;
    int EventNr = 0;
    Rtl::TDateTime DateTime = 0;
    std::string Params;
};
using TIaaEventPtr = std::unique_ptr<TIaaEventInfo>;

class TIaaEventBuffer {
public:
    static TIaaEventPtr CreateEventInfo(TIaaEventType type, int nr, Rtl::TDateTime when, const std::string& params);
    void PushNewEvent(TIaaEventPtr event, TIaaEventPriority priority, TIaaEventOccurrence occurrence);
    void PushNewEvent(TIaaEventType type, int nr, Rtl::TDateTime when, const std::string& params,
                      TIaaEventPriority priority, TIaaEventOccurrence occurrence);
    TIaaEventPtr PopNewEvent();
    TIaaEventPtr PopNewEvent(TIaaEventType type, int nr);
    // true when signalled within the time (-1: without limit).
    bool WaitForNewEvent(int ms);
    bool WaitForHandledSystemEvent(int ms);
    void PushHandledSystemEvent(TIaaEventPtr event);
    TIaaEventPtr PopHandledSystemEvent();
    void Start();
    void Stop();
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    // The queue as type/number pairs, head first (for tests and traces).
    std::vector<std::pair<TIaaEventType, int>> Queued();

private:
    bool Wait(bool& signal, int ms);
    std::recursive_mutex FLock;
    std::condition_variable_any FChanged;
    std::deque<TIaaEventPtr> FQueue;
    std::deque<TIaaEventPtr> FHandled;
    bool FNewEvent = false, FHandledSignal = false;
};

class TIacCounters {
public:
    explicit TIacCounters(int count = 0) : FItems(std::size_t(count), 0) {}
    virtual ~TIacCounters() = default;
    virtual int NrOfCounters() const { return 0; }
    int Count() const { return static_cast<int>(FItems.size()); }
    void AddValue(int index, int value) { FItems.at(std::size_t(index)) += value; }
    int Items(int index) const { return FItems.at(std::size_t(index)); }
    void SetItems(int index, int value) { FItems.at(std::size_t(index)) = value; }
    void ReadFromString(const std::string& text, const std::string& separator);
    std::string WriteToString(const std::string& separator) const;

private:
    std::vector<int> FItems;
};

class TIacAnalyzer;

class TIaaEventThread {
public:
    explicit TIaaEventThread(TIacAnalyzer* analyzer) : FAnalyzer(analyzer) {}
    const char* ClassName() const { return "TIaaEventThread"; }
    void Start();
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    void WaitFor();
    void Sleep(int ms);

private:
    void Execute();
    void ProcessSystemEvent(TIaaEventInfo& event);
    void ProcessEvent(TIaaEventInfo& event);
    TIacAnalyzer* FAnalyzer;
    TIaMsgChannelParser FParser;
    TIaMCMessage FMessage;
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::mutex FSleepLock;
    std::condition_variable FWake;
};

using TIaaTraceEvent =
    std::function<void(void* sender, TIaMessageOrigin origin, Rtl::TDateTime when, const std::string& msg)>;
using TIaaErrorEvent = std::function<void(void* sender, TIaMessageOrigin origin, Rtl::TDateTime when,
                                          TIaMCMsgType kind, int errorId, const std::string& errorText,
                                          const std::string& debugText, int moduleId)>;
using TIaaAdviceEvent = std::function<void(void* sender, Rtl::TDateTime when, int id, const std::string& msg)>;
using TIaaEventEvent = std::function<void(void* sender, TIaMessageOrigin origin, Rtl::TDateTime when, int eventId,
                                          const std::string& params)>;

class TIacAnalyzer {
public:
    TIacAnalyzer();
    virtual ~TIacAnalyzer();
    TIacAnalyzer(const TIacAnalyzer&) = delete;
    TIacAnalyzer& operator=(const TIacAnalyzer&) = delete;

    TIaConnectionHandler& ConnectionHandler() { return *FHandler; }
    TAnalyzerStatus& Status() { return *FStatus; }
    TIacCounters& Counters() { return *FCounters; }
    TIaaEventBuffer& EventBuffer() { return FBuffer; }
    std::vector<std::string> FWVersions() const;

    std::string ProgrammingDatFile;
    TIaaTraceEvent OnTraceMessage;
    TIaaErrorEvent OnErrorMessage;
    TIaaAdviceEvent OnOpAdvice;
    TIaaAdviceEvent OnSysTrace;
    TIaaEventEvent OnEvent;

    // Call once the most derived object is whole (the factories are virtual).
    void Initialize();

    virtual std::unique_ptr<TAnalyzerStatus> CreateStatus();
    virtual std::unique_ptr<TIacCounters> CreateCounters();
    virtual void CHConnectionStatusChanged(void* sender, TIaCHThread* thread, TIaCHConnectionStatus previous,
                                           TIaCHConnectionStatus status);
    virtual void GetAllInstrumentStates();
    virtual void HandleEvent(int eventNr, Rtl::TDateTime when, const std::string& params);
    virtual void HandleInstrumentStatus(const std::string& text);
    virtual void HandlePowerUpDone(bool ok) = 0;
    virtual void HandlePowerUpFail(int code) = 0;
    virtual void HandlePowerUpStarted(bool masterInit);
    virtual bool HandleSystemEvent(int id, Rtl::TDateTime when, const std::string& params);
    virtual void HandleSystemOffline();
    virtual void HandleSystemOnline();
    virtual TAnalyzerGeneralStatus IntToGeneralStatus(int code);

    void CHTraceMessage(void* sender, const std::string& text);
    void CHErrorMessage(void* sender, int errorId, const std::string& errorMsg, const std::string& debugText);
    void CHMessageChannelData(void* sender, TIaCHThread* thread, std::uint32_t msgType, const std::string& msg,
                              int& sequenceNr);
    void CHOnlineChecked(void*, TIaCHThread*, Rtl::TDateTime) {}

    void TraceMessage(TIaMessageOrigin origin, Rtl::TDateTime when, const std::string& text);
    void TraceMessage(const std::string& text);
    void ErrorMessage(TIaMessageOrigin origin, Rtl::TDateTime when, TIaMCMsgType kind, int id, const std::string& text,
                      const std::string& debugText, int moduleId);
    void ErrorMessage(int id, const std::string& debugText);
    static std::string AnalyzerErrorText(int id);
    void AddEvent(TIaaEventType type, int nr, const std::string& params, TIaaEventPriority priority,
                  TIaaEventOccurrence occurrence);
    void GetInstrumentState();
    bool GetOnline() const { return FHandler->GetConnectionStatus() == TIaCHConnectionStatus::icsOnline; }

protected:
    // Guards status, counters, firmware versions and what derived analyzers keep of the instrument: they are
    // written on the event thread and on command threads.
    mutable std::recursive_mutex FDataLock;

private:
    friend class TIaaEventThread;
    std::unique_ptr<TIaConnectionHandler> FHandler;
    std::unique_ptr<TAnalyzerStatus> FStatus;
    std::unique_ptr<TIacCounters> FCounters;
    std::vector<std::string> FFWVersions;
    TIaaEventBuffer FBuffer;
    std::mutex FEventThreadLock;
    std::unique_ptr<TIaaEventThread> FEventThread;
};

} // namespace VKTModel
