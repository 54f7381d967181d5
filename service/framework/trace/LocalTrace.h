#pragma once
// The trace components. TLocalTrace writes a program's trace messages into a trace file, tells the file's viewers
// and can forward every message over TCP to a collector, the global trace. TGlobalTrace can be that collector:
// it accepts connections and writes every item it receives into its own file.
//
// The wire format is a plain stream of 192-byte items (the item layout of the trace file), one chunk each, the
// text unscrambled, with no header, no length and no reply. It has no login: the collector listens on
// 127.0.0.1 unless ListenAddress names another address.

#include "platform/core/MainLoop.h"
#include "platform/rtl/Classes.h"
#include "service/framework/trace/TraceFilter.h"
#include "service/framework/trace/TraceGeneral.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace TraceKit {

inline constexpr int WireItemSize = 192;

using TFileCorruptEvent = std::function<void(Rtl::TObject* sender, const std::string& errText)>;
using TTraceNotifyEvent = std::function<void(Rtl::TObject* sender)>;

class TLocalTrace : public Rtl::TComponent {
    TN_CLASS(TLocalTrace, Rtl::TComponent)
public:
    explicit TLocalTrace(Rtl::TComponent* owner = nullptr);
    ~TLocalTrace() override;

    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& value); // the expanded full path; does not reopen
    std::string ComputerID, UserID, ApplID, TraceID;
    int MaxRec() const { return FMaxRec; }
    void SetMaxRec(int value);
    bool TraceFileIsOpen() const { return FOpen; }
    bool GlobalTrace = false;
    std::string GlobalTraceIP;
    int GlobalTracePort = 0;
    TEncryptKind EncryptKind = ekNone;
    std::string EncryptKey = "Tr#k5"; // kept only; nothing scrambles with it
    int TraceRecCount();
    TFilterObj& WriteFilter() { return FWriteFilter; }
    TFilterObj& SendFilter() { return FSendFilter; }
    THwnd Handle() const;
    std::uint16_t UniqueFileID() const { return FUniqueFileID; }
    bool Deleting() const { return FDeleting; }

    TTraceNotifyEvent OnClientSocketConnected, OnClientSocketDisconnected, OnClientSocketFailed;
    TTraceNotifyEvent OnTraceFileOpen, OnTraceFileClose;
    TFileCorruptEvent OnFileCorrupt;

    bool OpenTraceFile();
    bool CloseTraceFile();
    virtual void WriteMsg(int msgClass, int msgType, int level, Rtl::TDateTime dateTime, const std::string& text,
                          const std::string& userID, const std::string& traceID);
    virtual void WriteMsg(int msgClass, int msgType, int level, Rtl::TDateTime dateTime, const std::string& text,
                          const std::string& userID, const std::string& applID, const std::string& computerID,
                          const std::string& traceID);
    bool GlobalTraceActive() const;
    void GlobalTraceConnect();
    void GlobalTraceDisconnect();
    bool ClientConnected() const { return FClient >= 0; }
    static int ReplaceChars(std::string& text, const std::string& chars, char replacement);

    // The pause between automatic connection attempts (20 s; tests shorten it) and the watchdog's period.
    static std::atomic<int> ReconnectIntervalMs;
    static std::atomic<int> WatchdogIntervalMs;
    static std::atomic<int> ReopenDelayMs;

protected:
    virtual void WndProc(const Core::TMessage& message);

private:
    class TWindow;
    void IntWriteMsg(int msgClass, int msgType, int level, Rtl::TDateTime dateTime, const std::string& text,
                     const std::string& userID, const std::string& applID, const std::string& computerID,
                     const std::string& traceID);
    bool OpenExisting();
    bool CreateFile();
    void ReportCorrupt(const std::string& errText);
    void RemoveDeadWindows();
    void SendGlobalTrace(const TTraceItem& item);
    void StartWatchdog(int intervalMs);
    void StopWatchdog();
    void Watchdog();

    std::unique_ptr<TWindow> FWindow;
    std::recursive_mutex FLock; // every write of this component into its file, one at a time
    TTraceFile FTraceFile;
    TTraceHeader FTraceHeader;
    std::string FFileName;
    int FMaxRec = DefaultMaxRec;
    std::atomic<bool> FOpen{false};
    std::atomic<bool> FDeleting{false};
    std::uint16_t FUniqueFileID = 0;
    THwnd FBackupHandle = 0;
    TFilterObj FWriteFilter, FSendFilter;
    Core::TTimerId FWatchdog = 0;
    int FClient = -1;
    bool FTryToConnect = true;
    std::chrono::steady_clock::time_point FLastConnectTrial;
    bool FDestroying = false;
};

class TGlobalTrace : public TLocalTrace {
    TN_CLASS(TGlobalTrace, TLocalTrace)
public:
    explicit TGlobalTrace(Rtl::TComponent* owner = nullptr);
    ~TGlobalTrace() override;

    int LocalTracePort = 0;
    std::string ListenAddress = "127.0.0.1";
    void ListeningClients();
    void CloseClients();
    bool Listening() const { return FServer >= 0; }
    // The port actually bound (LocalTracePort, or the one the system chose).
    int BoundPort() const { return FBoundPort; }
    TTraceNotifyEvent OnServerSocketConnect, OnServerSocketDisconnect;
    std::function<void(Rtl::TObject* sender, const TTraceItem& item)> OnClientTrace; // offered, never fired

private:
    void Accept();
    void Serve(int connection);
    int FServer = -1;
    int FBoundPort = 0;
    int FStop[2] = {-1, -1};
    std::thread FAcceptor;
    std::mutex FClientsLock;
    std::list<std::thread> FClients;
    std::list<int> FConnections;
};

} // namespace TraceKit
