/*
 * Writes trace messages into a ring file shared with other processes and can also send them over
 * TCP to a collector. A message passes the send and write filters, goes out in chunks, is written
 * to the file, and then the windows listed there are notified. A window message makes the object
 * let go of its file, and the watchdog timer opens it again. The collector is the receiving end:
 * one thread accepts connections, one thread per connection decodes items and feeds them to the
 * same writing path. The recursive FLock keeps the file state consistent between those threads.
 */
#include "service/framework/trace/LocalTrace.h"

#include "service/framework/trace/WindowMessages.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TraceKit {

namespace fs = std::filesystem;

// Shared by all instances, and atomic because threads other than the one setting them may read
// them. A new watchdog interval counts from the next start of the timer.
std::atomic<int> TLocalTrace::ReconnectIntervalMs{20000};
std::atomic<int> TLocalTrace::WatchdogIntervalMs{60000};
std::atomic<int> TLocalTrace::ReopenDelayMs{2000};

namespace {

constexpr int ConnectTimeoutMs = 2000;

// The wire form is the file record without its first 8 bytes; Serve receives it at offset 8 of a
// record again, so both places must agree on that number.
std::array<std::uint8_t, WireItemSize> WireItem(const TTraceItem& item) {
    std::array<std::uint8_t, RecordSize> record;
    EncodeTraceItem(item, record.data());
    std::array<std::uint8_t, WireItemSize> wire;
    std::memcpy(wire.data(), record.data() + 8, WireItemSize);
    return wire;
}

// send may take only part of the data, for instance 600 of 1000 bytes, and the loop then goes on
// with the remaining 400. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that
// could end the process. After false, part of an item may already be out, so the connection must
// not be used for another one.
bool SendAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Tries the resolved addresses, IPv4 or IPv6, in order until one connects, and returns the socket
// or -1. The limit of 2 seconds holds per address, so a host with three silent addresses can block
// the caller for about 6.
int ConnectTo(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        bool ok = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!ok && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int err = 0;
            socklen_t len = sizeof err;
            // A writable socket only says that the attempt has ended; SO_ERROR tells whether it
            // succeeded.
            ok = poll(&p, 1, ConnectTimeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        if (!ok) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    // Back to blocking mode, since SendAll would take a full send buffer on a non-blocking socket
    // for a broken connection.
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

class TLocalTrace::TWindow : public TBusWindow {
public:
    explicit TWindow(TLocalTrace* owner) : FOwner(owner) {}
    void HandleMessage(const Core::TMessage& message) override { FOwner->WndProc(message); }

private:
    TLocalTrace* FOwner;
};

TLocalTrace::TLocalTrace(Rtl::TComponent* owner)
    : Rtl::TComponent(owner), FWindow(std::make_unique<TWindow>(this)), FLastConnectTrial(std::chrono::steady_clock::now()) {
    StartWatchdog(WatchdogIntervalMs);
}

TLocalTrace::~TLocalTrace() {
    // Set first, so that closing the file and the socket below no longer calls the owner's event
    // handlers.
    FDestroying = true;
    StopWatchdog();
    CloseTraceFile();
    GlobalTraceDisconnect();
}

THwnd TLocalTrace::Handle() const { return FWindow->BusHandle(); }

void TLocalTrace::SetFileName(const std::string& value) {
    std::error_code ec;
    // Made absolute, so that a later change of the working folder cannot lead a reopen to another
    // file. Nothing is opened here.
    FFileName = value.empty() ? std::string() : fs::absolute(value, ec).lexically_normal().string();
}

// While a file is open, the size in its header wins over the argument: asking for 5000 with a file
// made for 2000 keeps 2000. Otherwise the value is taken, raised to MinMaxRec if it is smaller.
void TLocalTrace::SetMaxRec(int value) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FOpen && FTraceFile.IsOpen()) {
        ReadTraceHeader(FTraceFile, FTraceHeader);
        value = FTraceHeader.MaxRec;
    }
    FMaxRec = std::max(value, MinMaxRec);
}

// Counts from the header as last read and does not touch the file.
int TLocalTrace::TraceRecCount() { return FOpen ? RingCount(FTraceHeader) : 0; }

// ---- the file

bool TLocalTrace::OpenExisting() {
    // A file that cannot be opened throws, which OpenTraceFile catches. One that opens but fails
    // the check is reported here and gives false, so that the caller's loop can try again.
    if (!FTraceFile.Open(FFileName)) throw ETraceFileError("cannot open " + FFileName);
    std::string error;
    if (!IsValidTrace(FTraceFile, FTraceHeader, error)) {
        FTraceFile.Close();
        ReportCorrupt(error);
        return false;
    }
    if (FTraceHeader.MaxRec != FMaxRec) FMaxRec = FTraceHeader.MaxRec;
    FOpen = true;
    return true;
}

bool TLocalTrace::CreateFile() {
    if (!CreateTraceFile(FTraceFile, FFileName, FMaxRec)) throw ETraceFileError("cannot create " + FFileName);
    ReadTraceHeader(FTraceFile, FTraceHeader);
    FOpen = true;
    return true;
}

bool TLocalTrace::OpenTraceFile() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FOpen) CloseTraceFile();
    if (FFileName.empty() || FFileName.find_first_not_of(' ') == std::string::npos) return false;
    std::error_code ec;
    fs::create_directories(fs::path(FFileName).parent_path(), ec);
    if (ec) return false;
    // The second attempt is for a file found corrupt in the first: ReportCorrupt has by then
    // passed it to the handler or to RenameTraceFile, and if no file has the name any more, a new
    // one is created.
    for (int attempt = 0; attempt < 2 && !FOpen; ++attempt) {
        try {
            if (fs::exists(FFileName, ec)) OpenExisting();
            else CreateFile();
            if (!FOpen) continue;
            // Listed also in a file it made: a viewer's clear replaces the file, and a writer it does not tell
            // would go on writing into the removed one, its messages lost.
            RegisterHandleInTraceFile(FTraceFile, Handle(), 1);
            // Remembered so that closing takes out the same handle that was entered here.
            FBackupHandle = Handle();
            FUniqueFileID = GetUniqueFileID(FFileName);
            std::string error;
            if (!IsValidTrace(FTraceFile, FTraceHeader, error)) {
                ReportCorrupt(error);
                FOpen = false;
                FTraceFile.Close();
                return false;
            }
            RemoveDeadWindows();
            if (OnTraceFileOpen) OnTraceFileOpen(this);
        } catch (const std::exception&) {
            ReportCorrupt("Corrupt trace file!");
            FOpen = false;
            FTraceFile.Close();
        }
    }
    return FOpen;
}

bool TLocalTrace::CloseTraceFile() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FOpen) {
        try {
            // The file can be closed while FOpen is still true, between a delete request and the
            // reopen. An exception here is dropped so that the closing below still happens.
            if (FTraceFile.IsOpen()) UnregisterHandleInTraceFile(FTraceFile, FBackupHandle);
        } catch (const std::exception&) {
        }
        FOpen = false;
        FTraceFile.Close();
        if (!FDestroying && OnTraceFileClose) OnTraceFileClose(this);
    }
    FUniqueFileID = 0;
    return true;
}

void TLocalTrace::ReportCorrupt(const std::string& errText) {
    StopWatchdog();
    // A handler replaces the renaming. Exceptions end here because this also runs inside the catch
    // blocks of OpenTraceFile and Watchdog, from where another one would escape.
    try {
        if (OnFileCorrupt) {
            OnFileCorrupt(this, errText);
        } else if (fs::exists(FFileName)) {
            FTraceFile.Close();
            RenameTraceFile(FFileName);
        }
    } catch (const std::exception&) {
    }
}

// Clears the slots of windows that no longer exist, leaving the others in place: 12, 40, 9 becomes
// 12, 0, 9 when window 40 is gone. The list is written back only if a slot changed.
void TLocalTrace::RemoveDeadWindows() {
    THandleList list;
    ReadHandleList(FTraceFile, list);
    bool changed = false;
    for (THwnd& h : list.Handles) {
        if (h != 0 && !IsWindow(h)) {
            h = 0;
            changed = true;
        }
    }
    if (changed) WriteHandleList(FTraceFile, list);
}

// ---- messages

int TLocalTrace::ReplaceChars(std::string& text, const std::string& chars, char replacement) {
    // Works in place and stops at the first zero byte. "a;b;c" with ";" replaced by a blank
    // becomes "a b c" and returns 2.
    int count = 0;
    for (char& c : text) {
        if (c == '\0') break;
        if (chars.find(c) != std::string::npos) {
            c = replacement;
            ++count;
        }
    }
    return count;
}

void TLocalTrace::WriteMsg(int msgClass, int msgType, int level, Rtl::TDateTime dateTime, const std::string& text,
                           const std::string& userID, const std::string& traceID) {
    IntWriteMsg(msgClass, msgType, level, dateTime, text, userID, ApplID, ComputerID, traceID);
}

void TLocalTrace::WriteMsg(int msgClass, int msgType, int level, Rtl::TDateTime dateTime, const std::string& text,
                           const std::string& userID, const std::string& applID, const std::string& computerID,
                           const std::string& traceID) {
    IntWriteMsg(msgClass, msgType, level, dateTime, text, userID, applID, computerID, traceID);
}

void TLocalTrace::IntWriteMsg(int msgClass, int msgType, int level, Rtl::TDateTime dateTime, const std::string& text,
                              const std::string& userID, const std::string& applID, const std::string& computerID,
                              const std::string& traceID) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // Kept even when the message is then dropped for a closed file, an empty text or the filters.
    UserID = userID;
    if (!FOpen || FDeleting || text.empty()) return;
    // the filters see the date 0: a message is judged by its fields, not by when it was written
    const bool send =
        GlobalTrace && FSendFilter.CheckFilter(level, msgClass, msgType, 0, userID, applID, computerID, traceID, text);
    const bool write = FWriteFilter.CheckFilter(level, msgClass, msgType, 0, userID, applID, computerID, traceID, text);
    if (!send && !write) return;
    TTraceItem item;
    item.DateTime = dateTime;
    item.MsgClass = msgClass;
    item.MsgType = msgType;
    item.Level = StoredLevel(level);
    item.CryptLevel = EncryptKind;
    item.UserID = userID;
    item.ApplID = applID;
    item.ComputerID = computerID;
    item.TraceID = traceID;
    if (send) {
        TTraceItem chunk = item;
        for (const std::string& part : SplitTraceText(text, ekNone)) {
            chunk.Text = part;
            SendGlobalTrace(chunk);
            // Only the first chunk carries the time; the later chunks of the same text go out with
            // date 0.
            chunk.DateTime = 0;
        }
    }
    if (write) {
        // Held over the write and the reading of the header, so that the copy in memory includes
        // this message. It is released at the end of the block, before the other windows are told.
        TTraceFileLock fileLock(FTraceFile);
        WriteTraceMessage(FTraceFile, item, text);
        ReadTraceHeader(FTraceFile, FTraceHeader);
        FMaxRec = FTraceHeader.MaxRec;
    }
    if (FOpen && !FDeleting) {
        THandleList list;
        UpdateOtherprocesses(FTraceFile, WM_NEWTRACE, FUniqueFileID, list);
    }
}

// ---- the global trace, client side

bool TLocalTrace::GlobalTraceActive() const {
    // Either setting alone counts as active, but GlobalTraceConnect opens a socket only when both
    // the address and the port are given.
    return GlobalTraceIP.find_first_not_of(' ') != std::string::npos || GlobalTracePort > 0;
}

void TLocalTrace::GlobalTraceConnect() {
    // Noted before the attempt, whatever its result, so that failed attempts are also spaced by
    // the reconnect interval.
    FLastConnectTrial = std::chrono::steady_clock::now();
    if (!GlobalTraceActive()) {
        FTryToConnect = false;
        return;
    }
    GlobalTraceDisconnect();
    if (!GlobalTraceIP.empty() && GlobalTracePort > 0) {
        FClient = ConnectTo(GlobalTraceIP, GlobalTracePort);
        if (FClient >= 0 && OnClientSocketConnected) OnClientSocketConnected(this);
    }
    FTryToConnect = true;
}

void TLocalTrace::GlobalTraceDisconnect() {
    if (FClient < 0) return;
    close(FClient);
    FClient = -1;
    if (!FDestroying && OnClientSocketDisconnected) OnClientSocketDisconnected(this);
}

// Reconnecting has no timer of its own; it happens when a message is sent. With the default
// interval, a message 15 seconds after the last attempt is not sent and does not dial, while one
// after 21 seconds dials first. Items that meet no connection are not queued.
void TLocalTrace::SendGlobalTrace(const TTraceItem& item) {
    if (!GlobalTrace) return;
    const auto since = std::chrono::steady_clock::now() - FLastConnectTrial;
    if (FClient < 0 && FTryToConnect && since > std::chrono::milliseconds(ReconnectIntervalMs.load())) {
        FTryToConnect = false;
        GlobalTraceConnect();
    }
    if (GlobalTrace && !GlobalTraceIP.empty() && GlobalTracePort != 0 && FClient >= 0) {
        const auto wire = WireItem(item);
        if (!SendAll(FClient, wire.data(), wire.size())) {
            // The receiver cuts the stream into items by length alone, so after a partial send a
            // new connection is needed to get back in step.
            GlobalTraceDisconnect();
            FTryToConnect = true;
            if (OnClientSocketFailed) OnClientSocketFailed(this);
        }
    }
}

// ---- window messages and the watchdog

void TLocalTrace::WndProc(const Core::TMessage& message) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (message.Msg == WM_DELETE_TRACE_FILE && message.LParam == FUniqueFileID && FOpen) {
        // Only a message carrying this file's id gets here. FOpen stays true while the file is
        // closed, and FDeleting makes IntWriteMsg drop messages until the watchdog, started with
        // the short reopen delay, opens the file again.
        FDeleting = true;
        StopWatchdog();
        FTraceFile.Close();
        StartWatchdog(ReopenDelayMs);
    }
}

void TLocalTrace::StartWatchdog(int intervalMs) {
    FWatchdog = Core::startTimer(static_cast<std::uint32_t>(intervalMs), [this] { Watchdog(); }, true);
}

void TLocalTrace::StopWatchdog() {
    if (FWatchdog) Core::killTimer(FWatchdog);
    FWatchdog = 0;
}

void TLocalTrace::Watchdog() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // The timer that called is taken as spent, so its id is forgotten and a new timer is started
    // at the end.
    FWatchdog = 0;
    if (FDeleting) {
        if (FTraceFile.Open(FFileName)) {
            // The file under the name may be a new one with another ring size, so the header is
            // read afresh.
            ReadTraceHeader(FTraceFile, FTraceHeader);
            FMaxRec = std::max(FTraceHeader.MaxRec, MinMaxRec);
        }
        FDeleting = false;
    } else if (FOpen) {
        try {
            RemoveDeadWindows();
        } catch (const std::exception&) {
            ReportCorrupt("Corrupt trace file!");
            return;
        }
    }
    StartWatchdog(WatchdogIntervalMs);
}

// ---- the collector

TGlobalTrace::TGlobalTrace(Rtl::TComponent* owner) : TLocalTrace(owner) {}

// The threads must end here, before the base destructor closes the file: they call WriteMsg and
// use this object's members.
TGlobalTrace::~TGlobalTrace() { CloseClients(); }

// Brings the listener in line with LocalTracePort and can be called again at any change: 0 or less
// stops it, the same port leaves it running, and another port ends the old connections and starts
// anew.
void TGlobalTrace::ListeningClients() {
    if (LocalTracePort <= 0) {
        CloseClients();
        return;
    }
    if (FServer < 0 || FBoundPort != LocalTracePort) {
        CloseClients();
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(LocalTracePort));
        // Takes a numeric IPv4 address only; a host name ends here without a listener.
        if (inet_pton(AF_INET, ListenAddress.c_str(), &addr.sin_addr) != 1) return;
        FServer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        // Lets the port be bound again soon after a stop, while old connections still linger in
        // the system.
        setsockopt(FServer, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (FServer < 0 || bind(FServer, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(FServer, 8) != 0 || pipe2(FStop, O_CLOEXEC) != 0) {
            if (FServer >= 0) close(FServer);
            FServer = -1;
            return;
        }
        FBoundPort = LocalTracePort;
        FAcceptor = std::thread([this] { Accept(); });
    }
    std::error_code ec;
    // Opens a file that already exists, but does not create one just for listening.
    if (!TraceFileIsOpen() && fs::exists(FileName(), ec)) OpenTraceFile();
}

// The order matters. The byte in the pipe wakes Accept, and after its join no connection can be
// added. The shutdown then makes each waiting recv return, so the serving threads can be joined,
// and only then are the lists cleared without the lock. FClientsLock is let go before the joins
// because Serve needs it to finish. Do not call this while holding FLock, as a serving thread may
// be waiting for it in WriteMsg.
void TGlobalTrace::CloseClients() {
    if (FServer < 0) return;
    const char stop = 1;
    (void)!write(FStop[1], &stop, 1);
    if (FAcceptor.joinable()) FAcceptor.join();
    {
        std::lock_guard<std::mutex> g(FClientsLock);
        for (int c : FConnections) shutdown(c, SHUT_RDWR);
    }
    for (std::thread& t : FClients)
        if (t.joinable()) t.join();
    FClients.clear();
    FConnections.clear();
    close(FServer);
    for (int& fd : FStop) {
        close(fd);
        fd = -1;
    }
    FServer = -1;
    FBoundPort = 0;
}

void TGlobalTrace::Accept() {
    for (;;) {
        // Waits without a time limit for a connection or the stop byte; the stop is looked at
        // first, so a waiting connection cannot delay it.
        pollfd fds[2] = {{FServer, POLLIN, 0}, {FStop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int c = accept4(FServer, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::lock_guard<std::mutex> g(FClientsLock);
        // Listed before its thread starts, so that Serve finds the entry to remove however quickly
        // the peer leaves.
        FConnections.push_back(c);
        FClients.emplace_back([this, c] { Serve(c); });
    }
}

void TGlobalTrace::Serve(int connection) {
    if (OnServerSocketConnect) OnServerSocketConnect(this);
    // Stands in for the 8 bytes the sender left out; they stay the same for all items, while the
    // rest is overwritten by each one.
    std::array<std::uint8_t, RecordSize> record{};
    record[0] = 2;
    for (;;) {
        std::size_t got = 0;
        // TCP may deliver an item in pieces, so it is collected to its full size. An item cut off
        // by the end of the connection is discarded.
        while (got < WireItemSize) {
            const ssize_t n = recv(connection, record.data() + 8 + got, WireItemSize - got, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got < WireItemSize) break;
        const TTraceItem item = DecodeTraceItem(record.data());
        // Passes the sender's application and computer along, not this object's own. The message
        // goes through this object's filters and may be sent on to a further collector.
        WriteMsg(item.MsgClass, item.MsgType, item.Level, item.DateTime, item.Text, item.UserID, item.ApplID,
                 item.ComputerID, item.TraceID);
    }
    {
        std::lock_guard<std::mutex> g(FClientsLock);
        // Removed and closed under one lock, so that CloseClients cannot shut down a number that
        // is already closed and perhaps in use for something else.
        FConnections.remove(connection);
        close(connection);
    }
    if (OnServerSocketDisconnect) OnServerSocketDisconnect(this);
}

} // namespace TraceKit
