/*
 * Drives an instrument's serial or socket connection from a dedicated thread and gives callers
 * write and read strategies for talking over it. The port creates the thread suspended, sets up
 * its device, resumes it and waits until it reports ready or ended. Arriving bytes are taken on
 * that thread into a queue and offered to the port's message handlers, which consume them or roll
 * them back. Write strategies send a command and may wait on such a handler for the answer, while
 * the read strategies bypass the queue and take bytes straight from the device between
 * BeginDirectRead and EndDirectRead.
 */
#include "instrument/impAproIOPort.h"

#include "foundation/base/strings/QblStrings.h"
#include "foundation/base/threads/QblStopwatch.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/modelport/ComDevice.h"
#include "platform/rtl/SysUtils.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace DeviceModel {

// While this is true, TAPUntilACKStrategy::Execute ends an exchange with error 9084 even after an
// accepted byte has arrived, which imitates an instrument that does not respond.
bool DEBUGFLAG1 = false;

namespace {

using Clock = std::chrono::steady_clock;

// Strips plain spaces only; tabs and line breaks stay. A string of nothing but spaces gives an
// empty one.
std::string TrimSpaces(std::string s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// The timer's tic: 55 ms.
std::int64_t CurrentTic() {
    // The steady clock does not follow changes of the system time, so a timeout counted in tics
    // cannot jump when the clock is set. The division drops the part of a tic already elapsed: 109
    // ms is still tic 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count() / 55;
}

// Inverse of CurrentTic: the moment at which the given tic begins, so tic 2 begins at 110 ms of
// the steady clock.
Clock::time_point TicStart(std::int64_t tic) { return Clock::time_point(std::chrono::milliseconds(tic * 55)); }

} // namespace

// Counts 18 tics to the second and rounds down: 1000 ms gives 18, 100 ms gives 1 (from 1.8). A
// positive time under one tic is raised to 1, so 20 ms does not turn into no wait at all; zero
// stays zero. The product is formed in 64 bits so that a long timeout cannot overflow.
int MilliSecs2Tics(int milliSecs) {
    int tics = int(double(std::int64_t(milliSecs) * 18) / 1000.0);
    if (milliSecs > 0 && tics == 0) tics = 1;
    return tics;
}

// Hex text of the data for error messages, kept short: a dump longer than 50 characters is cut
// there, loses a space the cut may have left at its end and gets "...", so the result has at most
// 53 characters.
std::string CommandText(const void* data, int count) {
    std::string text = BaseRuntime::QblStrings::HexDump(data, count, true);
    if (text.size() > 50) text = TrimSpaces(text.substr(0, 50)) + "...";
    return text;
}

// ---- Receive queue

std::string TAsyncProDataQueue::GetAsString() {
    // The queued bytes lie in one piece from FHead to FTail, and FTail is the index of the last
    // byte, not the place after it. An empty queue therefore has FTail one below FHead.
    if (GetLength() <= 0) return {};
    return std::string(reinterpret_cast<const char*>(FBuffer.data() + FHead), std::size_t(GetLength()));
}

// The pointer goes straight into the buffer, so it holds only until the queue next grows or moves
// its bytes.
std::uint8_t* TAsyncProDataQueue::GetHead() { return GetLength() > 0 ? FBuffer.data() + FHead : nullptr; }

// Appends count bytes and returns the place where they begin. With a null source the place is only
// reserved: the caller fills it and gives back what it did not need through DropTail, as
// ComPortTriggerAvail does. The pointer must be used before the next call that can resize the
// buffer.
std::uint8_t* TAsyncProDataQueue::Enqueue(const void* source, int count) {
    if (count < 0) count = 0;
    while (GetCapacity() - FTail - 1 < count) Grow();
    std::uint8_t* place = FBuffer.data() + FTail + 1;
    if (source && count > 0) std::memcpy(place, source, std::size_t(count));
    FTail += count;
    return place;
}

void TAsyncProDataQueue::Dequeue(int count) {
    if (count <= 0) return;
    count = std::min(count, GetLength());
    // While the head is below 512, removing bytes only moves the head, which costs no copying and
    // leaves a gap that Insert can use. Once it has reached 512, the remaining bytes are moved to
    // the front so that the gap does not keep growing. With the head at 600, 50 bytes queued and
    // 20 removed, 30 bytes move to index 0 and FTail becomes 29.
    if (FHead < 512) {
        FHead += count;
        return;
    }
    int remaining = GetLength() - count;
    if (remaining > 0) std::memmove(FBuffer.data(), FBuffer.data() + FHead + count, std::size_t(remaining));
    FHead = 0;
    FTail = remaining - 1;
}

// Puts bytes in front of the queued ones, so that they are the next to be read. If the gap left by
// Dequeue is large enough, they are copied into it and the tail stays where it is; with the head
// at 10, inserting 4 bytes moves it to 6. Otherwise the queued bytes are shifted to index count
// and the new ones start at 0.
void TAsyncProDataQueue::Insert(const void* source, int count) {
    if (count <= 0) return;
    if (count <= FHead) {
        FHead -= count;
        std::memcpy(FBuffer.data() + FHead, source, std::size_t(count));
        return;
    }
    int length = GetLength();
    while (GetCapacity() - length < count) Grow();
    // The regions can overlap, hence memmove. It must run before the copy below, which would
    // overwrite queued bytes that still lie near the front.
    if (length > 0) std::memmove(FBuffer.data() + count, FBuffer.data() + FHead, std::size_t(length));
    std::memcpy(FBuffer.data(), source, std::size_t(count));
    FHead = 0;
    FTail = count + length - 1;
}

// The capacity runs 128, 192, 288 and so on, which keeps the number of reallocations low when data
// arrives in many small pieces.
void TAsyncProDataQueue::Grow() { SetCapacity(GetCapacity() == 0 ? 128 : GetCapacity() * 3 / 2); }

void TAsyncProDataQueue::SetCapacity(int value) {
    if (value != GetCapacity()) FBuffer.resize(std::size_t(std::max(value, 0)));
}

void TAsyncProDataQueue::DropTail(int count) {
    count = std::clamp(count, 0, GetLength());
    FTail -= count;
}

// ---- Port thread

TAsyncProIOPortThread::TAsyncProIOPortThread(bool createSuspended, const std::string& threadName)
    : TIOPortThread(createSuspended, threadName) {}

TAsyncProIOPortThread::~TAsyncProIOPortThread() = default;

// The device is created here and not in the constructor because CreateComPortInstance is virtual:
// during construction of the base, the override of TAsyncProWSPortThread would not be reached. The
// device exists before the thread runs, which lets DoBeforeOpen of the ports set its number or
// address.
void TAsyncProIOPortThread::AfterConstruction() {
    FComPort = CreateComPortInstance();
    FComPort->OnTriggerAvail = [this](int count) { ComPortTriggerAvail(count); };
    FComPort->OnLineError = [this](int code, const std::string& text) { ComPortTriggerLineError(code, text); };
    FComPort->AutoOpen = false;
    auto* queue = Rtl::New<TAsyncProDataQueue>();
    // FQueueRef holds the reference that keeps the queue alive; FQueue is the plain pointer to the
    // same object, used for the methods outside the interface.
    FQueueRef = static_cast<IAsyncProDataQueue*>(queue);
    FQueue = queue;
    FHandlerState = 0;
    inherited::AfterConstruction();
}

std::unique_ptr<ModelPort::TComDevice> TAsyncProIOPortThread::CreateComPortInstance() {
    return std::make_unique<ModelPort::TSerialDevice>();
}

bool TAsyncProIOPortThread::GetIsReady() {
    std::lock_guard<std::mutex> g(FStateLock);
    return FReady;
}

bool TAsyncProIOPortThread::BodyEnded() {
    std::lock_guard<std::mutex> g(FStateLock);
    return FBodyEnded;
}

// Returns when the port is ready, when the body has ended or when the time is up, without saying
// which. The caller has to ask GetIsReady and BodyEnded afterwards, as DoOpen does in its loop.
void TAsyncProIOPortThread::WaitReadyOrEnded(int timeoutMs) {
    std::unique_lock<std::mutex> lk(FStateLock);
    FStateChanged.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return FReady || FBodyEnded; });
}

// The flag is set first and the device woken second. The loop in DoExecute sits in Serve without a
// time limit; woken before the flag was set, it could find Terminated still false and block again.
void TAsyncProIOPortThread::Terminate() {
    TIOPortThread::Terminate();
    if (FComPort) FComPort->Wake();
}

void TAsyncProIOPortThread::DoOpenPort() { FComPort->Open(); }

void TAsyncProIOPortThread::DoClosePort() { FComPort->Close(); }

// DoOpenPort may return before the device is open, so the state is polled each millisecond for up
// to 10 seconds. A terminated thread leaves the wait without an error, because nobody needs the
// port any more.
void TAsyncProIOPortThread::OpenPort() {
    DoOpenPort();
    auto watch = BaseRuntime::QblStopwatch::CreateStopwatch2(true, true);
    while (!FComPort->IsOpen() && !Terminated() && watch->GetElapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!FComPort->IsOpen() && !Terminated())
        RaisePortError<EIOPort>(9088, "Unable to open com port, operation timed out after waiting %d ms.", {10000});
}

void TAsyncProIOPortThread::ClosePort() {
    DoClosePort();
    if (FComPort->DeviceLayer() == ModelPort::TDeviceLayer::Serial && FComPort->HasDispatcher())
        RaisePortError<EIOPort>(9089, "Unable to close com port, operation timed out after waiting %d ms.", {10000});
}

void TAsyncProIOPortThread::LogException(const std::string& method, std::exception_ptr e) {
    auto port = GetIOPort();
    if (!port) return;
    auto text = Rtl::DescribeException(e);
    auto entry = port->GetErrorLog()->AddEntry();
    entry->SetVars("Method", method);
    entry->SetVars("ErrorType", Core::Format("Exception %s", {text.ClassName}));
    entry->SetVars("Message", text.Message);
}

void TAsyncProIOPortThread::ReportSilently(std::exception_ptr e) {
    try {
        if (!BaseRuntime::NelkoInstalled()) return;
        auto nelko = BaseRuntime::Nelko();
        if (!nelko) return;
        auto handler = nelko->GetErrorHandler();
        if (handler) handler->SilentException(e, 0);
    } catch (...) {
        // Reporting never ends the port thread.
    }
}

// Body of the port thread: opens the device, reports ready, serves it until terminated and closes
// it. Whichever way it ends, FBodyEnded is set and waiters are notified; otherwise DoOpen would go
// on polling after a failed open. An error that ends the body is logged before that, since DoOpen
// builds its message from the error log.
void TAsyncProIOPortThread::DoExecute() {
    // Must be set before the device is served: ComPortTriggerAvail compares the running thread
    // with it.
    FThreadID = Core::GetCurrentThreadId();
    NotifyExecuting();
    try {
        try {
            OpenPort();
            FComPort->Logging = false;
            FComPort->Tracing = false;
            {
                // The flag changes under the lock that WaitReadyOrEnded holds while it tests it,
                // so a notification cannot slip in between its test and its wait.
                std::lock_guard<std::mutex> g(FStateLock);
                FReady = true;
            }
            FStateChanged.notify_all();
            while (!Terminated()) {
                try {
                    // Blocks until bytes arrive, the line changes or Terminate wakes it.
                    FComPort->Serve(-1);
                } catch (...) {
                    // A failure inside one Serve call is logged and serving goes on; only
                    // Terminate, or an error outside this inner block, leaves the loop.
                    LogException("DoExecute", std::current_exception());
                }
            }
            ClosePort();
        } catch (const ModelPort::EAlreadyOpen&) {
            // A failure while closing is swallowed here, so that it does not replace the reason
            // the port could not be opened.
            try {
                ClosePort();
            } catch (...) {
            }
            auto port = GetIOPort();
            RaisePortError<EIOPort>(
                9000, "Unable to open port %s. The port has already been opened (possibly by another application).",
                {port ? port->GetName() : std::string()});
        } catch (...) {
            try {
                ClosePort();
            } catch (...) {
            }
            throw;
        }
    } catch (...) {
        auto e = std::current_exception();
        LogException("DoExecute", e);
        ReportSilently(e);
        {
            std::lock_guard<std::mutex> g(FStateLock);
            FBodyEnded = true;
        }
        FStateChanged.notify_all();
        // The exception goes on to the thread's base only after it has been logged and the waiters
        // told.
        throw;
    }
    {
        std::lock_guard<std::mutex> g(FStateLock);
        FBodyEnded = true;
    }
    FStateChanged.notify_all();
}

void TAsyncProIOPortThread::ComPortTriggerLineError(int code, const std::string& text) {
    auto port = GetIOPort();
    std::string message = Core::Format("The line of I/O port %s failed (error %d): %s",
                                       {port ? port->GetName() : std::string(), code, text});
    if (port) {
        // For a socket port the code is also kept as its last error, where
        // TAsyncProWSPortThread::DoOpenPort finds it and stops waiting for the connection, and
        // where Write can add it to its message.
        if (auto ws = Rtl::Supports<IAsyncProWSPort>(port)) {
            if (auto* wsPort = dynamic_cast<TAsyncProWSPort*>(ws.get())) wsPort->SetLastError(code);
        }
        auto entry = port->GetErrorLog()->AddEntry();
        entry->SetVars("Method", "ComPortTriggerLineError");
        entry->SetVars("ErrorType", "Line error");
        entry->SetVars("Message", message);
    }
    Core::OutputDebugString(message);
}

// Called for count waiting bytes while the port thread serves the device. Room for them is
// reserved in the queue, the device copies straight into it, and whatever it did not deliver is
// cut off again: with 20 announced and 15 read, DropTail removes 5. The lock is recursive, so code
// called from here on the same thread may take it again.
void TAsyncProIOPortThread::ComPortTriggerAvail(int count) {
    Rtl::Assert(Core::GetCurrentThreadId() == FThreadID, "Thread assumptions incorrect", "impAproIOPort");
    std::lock_guard<std::recursive_mutex> g(FDispatchLock);
    try {
        std::uint8_t* place = FQueue->Enqueue(nullptr, count);
        int got = FComPort->GetBlock(place, count);
        if (got < count) FQueue->DropTail(count - got);
        DispatchQueue(got);
    } catch (...) {
        auto e = std::current_exception();
        // A handler that raised stops being current, so that it cannot block the port.
        FCurrentHandler = nullptr;
        FHandlerState = 0;
        if (BaseRuntime::NelkoInstalled() && BaseRuntime::Nelko() && BaseRuntime::Nelko()->GetErrorHandler())
            ReportSilently(e);
        else
            LogException("ComPortTriggerAvail", e);
    }
}

// Hands the queued bytes to message handlers until the queue is empty or more data is needed.
// FHandlerState 0 means that a handler has to be found, 1 that FCurrentHandler is in the middle of
// a message. Both are kept between calls, so a message may be spread over several arrivals.
void TAsyncProIOPortThread::DispatchQueue(int arrived) {
    auto port = GetIOPort();
    auto* ioPort = port ? dynamic_cast<TIOPort*>(port.get()) : nullptr;
    // Rollbacks hand bytes back without consuming any; a round of them through every handler without a byte
    // consumed ends the pass, so that two handlers cannot pass bytes to each other for ever.
    int idleRounds = 0;
    while (FQueue->GetLength() > 0) {
        if (FHandlerState == 0) {
            Rtl::Intf<IIOPortMessageHandler> found;
            std::vector<Rtl::Intf<IIOPortMessageHandler>> handlers;
            // The search runs over a snapshot of the handlers, and the first one that accepts the
            // data gets it, so their order in the port decides when several could.
            if (ioPort) handlers = ioPort->HandlerSnapshot();
            for (auto& h : handlers)
                if (h && h->CanHandleData(FQueue->GetHead(), FQueue->GetLength())) {
                    found = h;
                    break;
                }
            if (!found) {
                std::string message = Core::Format(
                    "Received %d byte(s) of data from I/O port. After initial processing there are %d byte(s) left "
                    "in the I/O port's data queue. The port does NOT have any message handler that knows how to "
                    "handle this data!\r\nData: [%s]",
                    {arrived, FQueue->GetLength(), CommandText(FQueue->GetHead(), FQueue->GetLength())});
                if (port) {
                    auto entry = port->GetErrorLog()->AddEntry();
                    entry->SetVars("Method", "ComPortTriggerAvail");
                    entry->SetVars("ErrorType", "Unable to find message handler for new data");
                    entry->SetVars("Position", "Starting to process new data");
                    entry->SetVars("Message", message);
                }
                Core::OutputDebugString(message);
                // The bytes nobody wanted stay in the queue. They are offered again, together with
                // the new ones, at the next arrival, when a suitable handler may have been
                // installed.
                return;
            }
            FCurrentHandler = found;
            FHandlerState = 1;
        }
        bool done = false, rollback = false;
        int used = 0;
        // The local reference keeps the handler alive through ProcessData and the rollback, even
        // if FCurrentHandler changes meanwhile.
        Rtl::Intf<IIOPortMessageHandler> handler = FCurrentHandler;
        handler->ProcessData(FQueue->GetHead(), FQueue->GetLength(), done, used, rollback);
        if (rollback) {
            handler->GetRolledbackData(FQueue->InsertMethod());
            FHandlerState = 0;
            FCurrentHandler = nullptr;
            // With three handlers the limit is 4, so the fifth rollback without a consumed byte
            // ends the pass. The bytes stay queued for the next arrival.
            if (++idleRounds > (ioPort ? ioPort->GetMessageHandlerCount() : 0) + 1) return;
            continue;
        }
        // The handler's count is limited to what is really queued, so a negative or too large
        // value cannot move the head past the tail.
        used = std::clamp(used, 0, FQueue->GetLength());
        FQueue->Dequeue(used);
        if (used > 0) idleRounds = 0;
        if (done) {
            FHandlerState = 0;
            FCurrentHandler = nullptr;
        } else if (used == 0) {
            // The current handler wants more bytes before it takes any: wait for the next arrival.
            return;
        }
    }
}

std::unique_ptr<ModelPort::TComDevice> TAsyncProWSPortThread::CreateComPortInstance() {
    // FConnecting is cleared by the device's connect event, which ends the wait in DoOpenPort.
    auto device = std::make_unique<ModelPort::TSocketDevice>();
    device->OnWsConnect = [this] { FConnecting = false; };
    return device;
}

// Opening a client socket only starts the connection, so this method serves the device itself
// until the connect event arrives, an error code is set, the thread is terminated or
// ConnectTimeout has passed. The main loop of DoExecute is not running yet and could not do it.
void TAsyncProWSPortThread::DoOpenPort() {
    auto* device = static_cast<ModelPort::TSocketDevice*>(GetComPort());
    auto port = Rtl::Supports<IAsyncProWSPort>(GetIOPort());
    auto lastError = [&] { return port ? port->GetLastError() : 0; };
    // Set before Open, because the connect event may arrive during that call; set afterwards, it
    // would undo the event and the wait would run into its timeout.
    FConnecting = device->WsMode == ModelPort::wsClient;
    auto watch = BaseRuntime::QblStopwatch::CreateStopwatch2(true, true);
    try {
        device->Open();
    } catch (const ModelPort::EComDevice&) {
        // An exception for which the port has noted an error code is held back here, so that a
        // failed connection is reported with that code as error 9091 below. Without a code it goes
        // on unchanged.
        if (lastError() == 0) throw;
    }
    while (FConnecting && !Terminated() && lastError() == 0) {
        double left = ConnectTimeout - watch->GetElapsed();
        if (left <= 0) break;
        // The remaining time is rounded up: 0.4 ms becomes 1, so the last pass still waits and
        // does not spin with a zero timeout.
        device->Serve(int(left) + 1);
    }
    if (FConnecting) {
        if (lastError() == 0 && !Terminated())
            RaisePortError<EIOPort>(9090, "Unable to open winsock port, operation timed out after waiting %d ms.",
                                    {ConnectTimeout});
        RaisePortError<EIOPort>(9091, "Unable to open winsock port, error code = %d", {lastError()});
    }
}

// ---- Ports



TCustomAProIOPort::~TCustomAProIOPort() {
    UnregisterWriteStrategy("NormalWriteStrategy");
    UnregisterWriteStrategy("ExpectReturn");
    UnregisterWriteStrategy("UntilAcknowledged");
    UnregisterReadStrategy("StartEndRead");
    UnregisterReadStrategy("StxEtxRead");
    UnregisterReadStrategy("FixedSizeRead");
}

// The names are those under which callers ask the port for a strategy; the destructor removes the
// same six. A new strategy needs a line in both places.
void TCustomAProIOPort::AfterConstruction() {
    inherited::AfterConstruction();
    RegisterWriteStrategy("NormalWriteStrategy", &TAPWriteStrategy::StaticClass());
    RegisterWriteStrategy("ExpectReturn", &TAPExpectReturnStrategy::StaticClass());
    RegisterWriteStrategy("UntilAcknowledged", &TAPUntilACKStrategy::StaticClass());
    RegisterReadStrategy("StartEndRead", &TAPStartEndStrategy::StaticClass());
    RegisterReadStrategy("StxEtxRead", &TAPStxEtxStrategy::StaticClass());
    RegisterReadStrategy("FixedSizeRead", &TAPFixedSizeStrategy::StaticClass());
}

// Creates the thread suspended, so that the caller can still set up the device before DoOpen
// resumes it. It must not free itself at its end, because the port holds it and Close waits for
// it.
void TCustomAProIOPort::CreateThread(bool winsock) {
    TAsyncProIOPortThread* thread = winsock ? Rtl::New<TAsyncProWSPortThread>(true, std::string())
                                            : Rtl::New<TAsyncProIOPortThread>(true, std::string());
    FThread = static_cast<IAsyncProIOPortThread*>(thread);
    FThread->SetFreeOnTerminate(false);
    FThread->SetOnTerminate([this](Rtl::TObject* sender) { ThreadTerminateHandler(sender); });
    FThread->SetIOPort(AsIOPort());
}

void TCustomAProIOPort::ThreadTerminateHandler(Rtl::TObject* sender) {
    auto* thread = dynamic_cast<BaseRuntime::TQblSafeThread*>(sender);
    if (thread && thread->ExceptionRaised())
        Core::OutputDebugString("TCustomAProIOPort.ThreadTerminateHandler (with exception)");
}

// Starts the thread and waits until the port is ready or the attempt has failed. The wait is cut
// into steps of 10 ms, and on the main thread pending events are processed between them, so that
// the program stays responsive and work posted to the main thread gets done.
void TCustomAProIOPort::DoOpen() {
    auto* thread = dynamic_cast<TAsyncProIOPortThread*>(FThread.get());
    FThread->Resume();
    for (;;) {
        if (Core::isMainThread()) Core::processPending();
        if (thread->GetIsReady() || thread->BodyEnded() || FThread->GetTerminated()) break;
        thread->WaitReadyOrEnded(10);
    }
    if (!thread->GetIsReady()) {
        auto log = GetErrorLog();
        std::string details;
        // The thread has left its reasons in the error log. They are gathered into the text of the
        // exception, and the log is then cleared, since the caller now has them.
        for (int i = 0; i < log->GetCount(); ++i) {
            auto entry = Rtl::Supports<IIOErrorEntry>(log->Get(i));
            if (entry) details += entry->GetVars("Message") + "\r\n";
        }
        log->Clear();
        RaisePortError<EIOPortUnableToOpen>(9073, "Unable to open IOPort. \r\nDetails: %s", {details});
    }
}

// Stops a running thread and waits for its end before the reference is dropped, because its
// callbacks still use this port. A thread that was created but never resumed is not waited for: it
// would never end.
void TCustomAProIOPort::Close() {
    if (FThread) {
        auto thread = FThread;
        if (!thread->GetSuspended() && !thread->GetTerminated()) {
            thread->Terminate();
            thread->WaitFor();
        } else if (!thread->GetSuspended()) {
            // Ended by itself (failed to open): its end is waited for so that it leaves nothing running.
            thread->WaitFor();
        }
        FThread = nullptr;
    }
    inherited::Close();
}

bool TCustomAProIOPort::GetIsOpen() { return FThread && FThread->GetIsReady(); }

// Needs only the thread, not an open port: DoBeforeOpen relies on this to set up the device
// between CreateThread and the opening.
ModelPort::TComDevice* TCustomAProIOPort::GetComPort() {
    Rtl::Assert(bool(FThread), "Can't access the com port until the it's opened!", "impAproIOPort");
    return FThread->GetComPort();
}

// The port number comes from the name: "COM3" gives 3. The prefix is compared with case, so "com3"
// is refused with error 9092.
void TAsyncProIOPort::DoBeforeOpen() {
    CreateThread(false);
    std::string name = GetName();
    if (name.compare(0, 3, "COM") != 0)
        RaisePortError<EIOPort>(9092, "%s is not able to extract the comport number from its name: %s ",
                                {std::string(ClassName()), name});
    GetComPort()->ComNumber = Rtl::StrToInt(name.substr(3));
}

void TAsyncProWSPort::DoBeforeOpen() {
    // Cleared before each opening, since DoOpenPort takes any code other than 0 as a failed
    // connection and an old one would end the new attempt at once.
    FLastError = 0;
    CreateThread(true);
    auto* device = static_cast<ModelPort::TSocketDevice*>(GetComPort());
    device->WsMode = ModelPort::wsClient;
    device->WsTelnet = false;
    device->WsAddress = GetAddress();
    device->WsPort = GetPort();
    device->OnWsError = [this](int code) { FLastError = code; };
}

std::string TAsyncProWSPort::GetAddress() {
    std::lock_guard<std::mutex> g(FLock);
    return FAddress;
}

std::string TAsyncProWSPort::GetPort() {
    std::lock_guard<std::mutex> g(FLock);
    return FPort;
}

// Stores the value for the next opening, when DoBeforeOpen copies it to a new device, and also
// passes it to the device that exists now, if there is one.
void TAsyncProWSPort::SetAddress(const std::string& value) {
    {
        std::lock_guard<std::mutex> g(FLock);
        FAddress = value;
    }
    if (Thread() && Thread()->GetComPort())
        static_cast<ModelPort::TSocketDevice*>(Thread()->GetComPort())->WsAddress = value;
}

void TAsyncProWSPort::SetPort(const std::string& value) {
    {
        std::lock_guard<std::mutex> g(FLock);
        FPort = value;
    }
    if (Thread() && Thread()->GetComPort())
        static_cast<ModelPort::TSocketDevice*>(Thread()->GetComPort())->WsPort = value;
}

ModelPort::TWsMode TAsyncProWSPort::GetWsMode() {
    return static_cast<ModelPort::TSocketDevice*>(GetComPort())->WsMode;
}

void TAsyncProWSPort::SetWsMode(ModelPort::TWsMode value) {
    static_cast<ModelPort::TSocketDevice*>(GetComPort())->WsMode = value;
}

// Adds the socket's error code to the message of a failed write. The code comes from the error
// event or, if that gave none, from the device's own failure state. The exception is changed in
// place and thrown on, so its class stays the same and callers can still catch it by type.
void TAsyncProWSPort::Write(IIOPortCommand* command, IIOPortWriteStrategy* strategy) {
    FLastError = 0;
    try {
        TIOPort::Write(command, strategy);
    } catch (Rtl::Exception& e) {
        int code = FLastError;
        if (code == 0 && Thread() && Thread()->GetComPort() && Thread()->GetComPort()->Failed())
            code = Thread()->GetComPort()->FailureCode();
        if (code != 0) {
            FLastError = code;
            e.SetMessage(Core::Format("%s\r\nReceived winsock error %d!", {e.Message(), code}));
        }
        throw;
    }
}

// ---- Strategies

namespace {
// The strategies receive a plain port but need its device, so they work only with ports that offer
// IAsyncProIOPort.
ModelPort::TComDevice* ComPortOf(IIOPort* port) {
    auto ap = Rtl::As<IAsyncProIOPort>(Rtl::Intf<IIOPort>(port));
    return ap->GetComPort();
}
} // namespace

void TAPWriteStrategy::CheckInBuffFull(ModelPort::TComDevice* component) {
    if (component->InBuffFree() <= 0) RaisePortError<EIOPortInBuffFull>(9074, "Apro Com port's input buffer is full!");
}

// Stamps the command and sends its bytes in one block. A timeout of 1 ms or more sets a timer
// trigger on the device; 0 in trigger means there is none. Each way out has to remove it, or
// triggers would pile up on the device with every write.
void TAPWriteStrategy::Execute(IIOPort* port, IIOPortCommand* command) {
    ModelPort::TComDevice* device = ComPortOf(port);
    int trigger = 0;
    if (GetTimeout() >= 1) {
        trigger = device->AddTimerTrigger();
        device->SetTimerTrigger(trigger, MilliSecs2Tics(GetTimeout()), true);
    }
    try {
        command->SetTimestamp(BaseRuntime::NelkoNow());
        command->UpdateTickCount();
        int size = command->GetDataSize();
        const std::uint8_t* data = command->GetData();
        // A block may have at most 65535 bytes; a larger command is refused whole and not split.
        if (size > 65535) throw Rtl::ERangeError("Range check error");
        device->PutBlock(data, size);
    } catch (ModelPort::EAlreadyOpen& e) {
        // The device's own exception goes on, so callers can tell a port held elsewhere from other failures;
        // only its text names the port.
        if (trigger) device->RemoveTrigger(trigger);
        e.SetMessage(Core::Format(
            "The IO port (%s) needed to write the data is not available (used by a different application).",
            {port->GetName()}));
        throw;
    } catch (const ModelPort::EComDevice& e) {
        // The device's own failure becomes the port layer's, with the device's text.
        if (trigger) device->RemoveTrigger(trigger);
        RaiseError(e.Message());
    } catch (...) {
        if (trigger) device->RemoveTrigger(trigger);
        throw;
    }
    if (trigger) device->RemoveTrigger(trigger);
}

void TAPReadStrategy::CheckInBuffFull(ModelPort::TComDevice* component) {
    if (component->InBuffFree() <= 0) RaisePortError<EIOPortInBuffFull>(9075, "Apro Com port's input buffer is full!");
}

// Sets the time limit for one read. CheckExpired raises only after the end tic has passed
// completely: started in tic 100 with 1000 ms, the end tic is 118 and the error comes from tic 119
// on.
void TAPReadStrategy::StartTimer() {
    FStartTic = CurrentTic();
    FEndTic = FStartTic + MilliSecs2Tics(GetTimeout());
}

void TAPReadStrategy::CheckExpired() {
    if (CurrentTic() > FEndTic) RaisePortError<EIOPortExpired>(9076, "Timed out while processing data!");
}

// Waits for input, at the latest until the moment from which CheckExpired raises, so a silent line
// leads straight to the timeout. With pump set on the main thread, pending events are processed
// and the wait is cut to 10 ms; the caller's loop comes back here until the bytes arrive or the
// time is up.
void TAPReadStrategy::WaitForBytes(ModelPort::TComDevice* component, int count, bool pump) {
    Clock::time_point deadline = TicStart(FEndTic + 1);
    if (pump && Core::isMainThread()) {
        Core::processPending();
        deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(10));
    }
    component->WaitForInput(count, deadline);
}

// Sends the command and waits until the expected string has arrived. The handler is installed
// before the write, since a fast instrument could answer before a later installation. On success
// and on failure alike, its text is saved first and the handler removed after, so callers can see
// what did arrive.
void TAPExpectReturnStrategy::Execute(IIOPort* port, IIOPortCommand* command) {
    FReturnedValue.clear();
    if (FExpected.empty()) RaiseError("The ExpectReturn strategy has no expected string to wait for.");
    auto handler = Rtl::As<IWaitForStringHandler>(IOPortFactory->CreateMessageHandler("MH_WAITFORSTRINGHANDLER"));
    handler->SetTarget(FExpected);
    port->InstallMessageHandler(handler.get());
    try {
        TAPWriteStrategy::Execute(port, command);
        // With timeouts ignored, the form of WaitFor that reports through a flag is used and
        // Execute returns normally; the caller has to look at the timed-out state. Otherwise the
        // timeout is noted and its exception goes on.
        if (FIgnoreTimeOuts) {
            bool timedOut = false;
            handler->WaitFor(GetTimeout(), timedOut);
            FTimedOut = timedOut;
        } else {
            try {
                handler->WaitFor(GetTimeout());
                FTimedOut = false;
            } catch (const EWaitHandlerTimeout&) {
                FTimedOut = true;
                throw;
            }
        }
    } catch (...) {
        FReturnedValue = handler->GetResultString();
        port->UninstallMessageHandler(handler.get());
        throw;
    }
    FReturnedValue = handler->GetResultString();
    port->UninstallMessageHandler(handler.get());
}

void TAPUntilCharStrategy::AfterConstruction() {
    FWriteAttempts = 1;
    inherited::AfterConstruction();
}

void TAPUntilCharStrategy::SetWriteAttempts(int value) {
    if (value == FWriteAttempts) return;
    if (value < 1)
        RaisePortError<EIOPort>(9079, "Internal error: cannot set the WriteAttempts property to a value less than %d!",
                                {1});
    FWriteAttempts = value;
}

// Writes the command and waits for one of the accepted bytes, repeating both until a byte is found
// or the attempts are used up. With three attempts and a silent instrument the command is sent
// three times, with FReadTimeout waited after each.
void TAPUntilCharStrategy::Execute(IIOPort* port, IIOPortCommand* command) {
    FTimedOut = false;
    // Each exchange starts without a byte: one that gets no answer must not count the byte of an earlier one.
    FReturnByte = 0;
    auto handler = Rtl::As<ICharMessageHandler>(IOPortFactory->CreateMessageHandler("MH_NULLHANDLER"));
    handler->SetAcceptedBytes(FAcceptedBytes);
    port->InstallMessageHandler(handler.get());
    try {
        bool found = false;
        int attempts = 0;
        do {
            TAPWriteStrategy::Execute(port, command);
            ++attempts;
            bool timedOut = false;
            handler->WaitFor(FReadTimeout, timedOut);
            FTimedOut = timedOut;
            if (handler->GetFoundTarget()) {
                FReturnByte = handler->GetReturnByte();
                found = true;
            }
        } while (!found && attempts < FWriteAttempts);
        // When timeouts are accepted, an exchange without an answer returns normally with
        // FReturnByte 0 and the timeout flag set; the caller has to tell it from an answer, as
        // TAPUntilACKStrategy does.
        if (!found && FTimedOut && !FAcceptTimeouts)
            RaisePortError<EIOPortNotAccepted>(
                9078, "The I/O port was unable to read any of the acceptable characters from the instrument!");
    } catch (...) {
        port->UninstallMessageHandler(handler.get());
        throw;
    }
    port->UninstallMessageHandler(handler.get());
}

void TAPUntilACKStrategy::AfterConstruction() {
    inherited::AfterConstruction();
    // 6 and 21 are the ASCII codes ACK and NAK. Both end the wait, so a refusal is noticed at once
    // and not only after the timeout. Timeouts are accepted so that Execute can raise its own
    // error, which names the command.
    SetAcceptedBytes(TByteSet{6, 21});
    SetAcceptTimeouts(true);
    FRetries = 1;
}

namespace {
constexpr const char* NoResponseText =
    "Timed out while waiting for instrument to acknowledge write command. There was no response from the i/o port. "
    "(timeout = %d ms., command = %s, write attempts = %d).";
constexpr const char* InvalidDataText =
    "Timed out while waiting for instrument to acknowledge write command. The i/o port returned invalid data. "
    "(timeout = %d ms., command = %s, write attempts = %d).";
} // namespace

// Repeats the whole exchange while the instrument answers NAK, up to FRetries times with 100 ms
// between. With the default of 1, a first NAK leads to a pause and a second sending; a second NAK
// makes nakCount 2, which ends the loop and raises error 9085. Write attempts are counted apart
// from this: they cover missing answers within one exchange.
void TAPUntilACKStrategy::Execute(IIOPort* port, IIOPortCommand* command) {
    int nakCount = 0;
    auto text = [&] { return CommandText(command->GetData(), command->GetDataSize()); };
    do {
        try {
            TAPUntilCharStrategy::Execute(port, command);
        } catch (const EIOPortNotAccepted&) {
            if (GetTimedOut())
                RaisePortError<EIOPortNotAcknowledged>(9080, NoResponseText,
                                                       {GetReadTimeout(), text(), GetWriteAttempts()});
            RaisePortError<EIOPortNotAcknowledged>(9081, InvalidDataText, {GetReadTimeout(), text(), GetWriteAttempts()});
        }
        // Reached with byte 0 after an accepted timeout. As 0 is not among the accepted bytes,
        // silence ends here as an error and is not taken for a NAK to be retried.
        if (!GetAcceptedBytes().Contains(GetReturnByte())) {
            if (GetTimedOut())
                RaisePortError<EIOPortNotAcknowledged>(9083, NoResponseText,
                                                       {GetReadTimeout(), text(), GetWriteAttempts()});
            RaisePortError<EIOPortNotAcknowledged>(9082, InvalidDataText, {GetReadTimeout(), text(), GetWriteAttempts()});
        }
        if (DEBUGFLAG1)
            RaisePortError<EIOPortNotAcknowledged>(9084, NoResponseText,
                                                   {GetReadTimeout(), std::string("n/a"), GetWriteAttempts()});
        ++nakCount;
        if (GetReturnByte() != 6 && FRetries >= nakCount) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (!(GetReturnByte() == 6 || FRetries < nakCount));
    if (GetReturnByte() == 6) return;
    const std::string message = "Error while waiting for instrument to acknowledge write command.";
    auto log = port->GetErrorLog();
    // The entry is written and the listener called with code 21, the NAK byte, only if the log has
    // a listener. The exception below is raised either way.
    if (log && log->GetOnChange()) {
        auto entry = log->AddEntry();
        entry->SetVars("Method", "TAPUntilACKStrategy.Execute");
        entry->SetVars("ErrorType", "Thermion command failed received NAK");
        entry->SetVars("Message", message);
        log->GetOnChange()(21, message);
    }
    RaisePortError<EIOPortNotAcknowledged>(
        9085, "Error while waiting for instrument to acknowledge write command (received %d NAK bytes). Command = %s.",
        {nakCount, text()});
}

// Reads exactly FLength bytes into the command, however many pieces they come in. The command gets
// its full size first, so that each piece can be written at its offset; at the end, and also after
// a failure, it is cut to the bytes that really arrived.
void TAPFixedSizeStrategy::Execute(IIOPort* port, IIOPortCommand* command) {
    if (FLength == 0)
        RaisePortError<EIOPort>(9077, "Tried to read 0 bytes from the I/O port using a \"Fixed Size Read Strategy\"!");
    if (GetPeek() && FLength >= 10 && FLength != 11)
        Rtl::Assert(false, "Note: setting Peek to true when reading more than 10 bytes of data is not recommended!",
                    "impAproIOPort");
    ModelPort::TComDevice* device = ComPortOf(port);
    StartTimer();
    int offset = 0;
    command->SetDataSize(FLength);
    device->BeginDirectRead();
    try {
        while (offset < FLength) {
            CheckInBuffFull(device);
            int n = std::min(device->InBuffUsed(), FLength - offset);
            if (n > 0) {
                std::uint8_t* target = command->GetCommandData()->data() + offset;
                n = GetPeek() ? device->PeekBlock(target, n) : device->GetBlock(target, n);
                offset += n;
            } else {
                WaitForBytes(device, 1, false);
            }
            CheckExpired();
        }
    } catch (...) {
        device->EndDirectRead();
        command->SetDataSize(offset);
        throw;
    }
    device->EndDirectRead();
    command->SetDataSize(offset);
}

// Takes one byte through the search for the start string or, once that is found, the end string.
// Positions count from 1. With the end string "AB" and the bytes "AAB", the second A breaks the
// match: the first A goes to the command, the second is tried again as a new beginning, and B
// completes the match. The command receives "AAB", as both delimiters are stored in it too.
void TAPStartEndStrategy::Feed(std::uint8_t c, IIOPortCommand* command) {
    // Bytes to try in order: the new one, and those a broken partial match gives back.
    std::string pending(1, char(c));
    while (!pending.empty()) {
        std::uint8_t b = std::uint8_t(pending.front());
        pending.erase(0, 1);
        FLastChar = b;
        std::string& pattern = FStartFound ? FEndString : FStartString;
        std::string& match = FStartFound ? FEndMatch : FStartMatch;
        int& pos = FStartFound ? FEndPos : FStartPos;
        if (std::uint8_t(pattern[std::size_t(pos - 1)]) == b) {
            match[std::size_t(pos - 1)] = char(b);
            ++pos;
            if (match == pattern) {
                command->Add(pattern);
                match.assign(pattern.size(), '\0');
                pos = 1;
                if (FStartFound) {
                    FEndFound = true;
                    return;
                }
                FStartFound = true;
            }
            continue;
        }
        // An unmatched byte goes to the leading string before the start, to the command after it. A broken
        // partial match gives its first byte the same way and offers the others and the breaking byte again.
        std::string given = pos > 1 ? match.substr(0, std::size_t(pos - 1)) + char(b) : std::string(1, char(b));
        match.assign(pattern.size(), '\0');
        pos = 1;
        if (FStartFound)
            command->Add(std::uint8_t(given[0]));
        else
            FLeadingString += given[0];
        // Trying these bytes again finds a delimiter that begins inside the broken match. The loop
        // still ends, because each broken match gives one byte away for good.
        pending.insert(0, given.substr(1));
    }
}

// Reads one frame from the start string to the end string. Without a start string the frame begins
// with the first byte; an empty end string is refused, because Feed needs a pattern to compare
// with. Partial matches are reset here, so half a delimiter from an earlier read does not count.
void TAPStartEndStrategy::Execute(IIOPort* port, IIOPortCommand* command) {
    if (FEndString.empty()) RaiseError("The start/end read strategy has no end string: a frame could never end.");
    ModelPort::TComDevice* device = ComPortOf(port);
    StartTimer();
    FStartFound = FStartString.empty();
    FEndFound = false;
    FStartPos = 1;
    FEndPos = 1;
    FStartMatch.assign(FStartString.size(), '\0');
    FEndMatch.assign(FEndString.size(), '\0');
    device->BeginDirectRead();
    try {
        std::uint8_t block[256];
        while (!(FStartFound && FEndFound)) {
            CheckInBuffFull(device);
            // The waiting bytes are looked at in one block and taken one by one as the matchers use them, so that
            // nothing behind the frame's end is taken.
            int n = device->PeekBlock(block, int(sizeof block));
            if (n > 0) {
                int taken = 0;
                while (taken < n && !(FStartFound && FEndFound)) Feed(block[taken++], command);
                // Removes just the bytes that Feed has used. If 40 bytes were peeked and the frame
                // ended at the 25th, 15 stay in the device for the next read.
                device->GetBlock(block, taken);
            } else {
                WaitForBytes(device, 1, true);
            }
            CheckExpired();
        }
    } catch (...) {
        device->EndDirectRead();
        throw;
    }
    device->EndDirectRead();
}

// Presets the frame delimiters to the ASCII characters STX (2) and ETX (3); the reading itself is
// inherited.
void TAPStxEtxStrategy::AfterConstruction() {
    inherited::AfterConstruction();
    SetStartString(std::string(1, '\x02'));
    SetEndString(std::string(1, '\x03'));
}

// ---- Registration of the port types (called when the library loads and unloads, see intIOPort.cpp)

void RegisterAproPortTypes() {
    // The factory creates ports by these names, so UnregisterAproPortTypes must use the same ones.
    IOPortFactory->RegisterIOPort("PT_ASYNC_PRO", &TAsyncProIOPort::StaticClass());
    IOPortFactory->RegisterIOPort("PT_APRO_WS", &TAsyncProWSPort::StaticClass());
}

void UnregisterAproPortTypes() {
    IOPortFactory->UnregisterIOPort("PT_APRO_WS");
    IOPortFactory->UnregisterIOPort("PT_ASYNC_PRO");
}

} // namespace DeviceModel
