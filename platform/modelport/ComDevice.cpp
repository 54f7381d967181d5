/*
 * Maps "COM<n>" names to device paths and runs serial lines and TCP connections behind one
 * buffered, poll-driven base class. Open gets a non-blocking descriptor from the subclass;
 * repeated calls to Serve then poll it, append what arrives to the input buffer and raise the
 * events. Readers take bytes from that buffer under FLock, while PutBlock writes straight to the
 * descriptor, one writer at a time. A pipe lets other threads break into a blocked poll. FLock is
 * not recursive, so events, and the virtual hooks that lock it themselves, run with it released.
 */
#include "platform/modelport/ComDevice.h"

#include "platform/settings/SettingsStore.h"
#include "platform/sys/SerialSpeed.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace ModelPort {

namespace {

std::string ErrText(int code) { return std::strerror(code); }

// The n of "COM<n>", 0 when the name is not of that form.
int ComNumberOf(const std::string& name) {
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return 0;
    int n = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        // The limit is tested before the multiplication, so n is at most 100000 there and the
        // result at most 1000009, well inside an int. "COM12" gives 1, then 12; "COM1x" gives 0,
        // which the callers treat as no port.
        if (name[i] < '0' || name[i] > '9' || n > 100000) return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

speed_t SpeedOf(int baud) {
    // Zero counts as no match: in termios it is B0, which asks for a hang-up and is no usable
    // rate.
    if (const speed_t speed = Sys::SerialSpeed(baud)) return speed;
    throw EComDevice("Unsupported baud rate " + std::to_string(baud), EINVAL);
}

} // namespace

// ---- The port table

std::string ComPortDevicePath(const std::string& portName) {
    int n = ComNumberOf(portName);
    if (n < 1) return {};
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    if (store.OpenKeyReadOnly(ComPortsKey) && store.ValueExists(portName)) {
        std::string path = store.ReadString(portName);
        // An empty value counts as no entry, so the default below applies: "COM3" becomes
        // /dev/ttyS2, because the built-in lines count from 0.
        if (!path.empty()) return path;
    }
    return "/dev/ttyS" + std::to_string(n - 1);
}

// The name is stored as given. The lookups here skip names that are not "COM<n>", so an entry
// under another name has no effect on them.
void SetComPortDevicePath(const std::string& portName, const std::string& devicePath) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    store.OpenKey(ComPortsKey, true);
    store.WriteString(portName, devicePath);
}

// The port name stays usable afterwards: ComPortDevicePath falls back to the built-in path for its
// number.
void RemoveComPortDevicePath(const std::string& portName) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    if (store.OpenKey(ComPortsKey, false)) store.DeleteValue(portName);
}

std::vector<std::pair<std::string, std::string>> ComPortTable() {
    std::vector<std::pair<std::string, std::string>> result;
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    if (!store.OpenKeyReadOnly(ComPortsKey)) return result;
    for (const std::string& name : store.GetValueNames())
        if (ComNumberOf(name) > 0) result.emplace_back(name, store.ReadString(name));
    return result;
}

std::vector<std::string> ComPortNamesOf(const std::vector<std::string>& devicePaths) {
    std::vector<std::string> names, claimed;
    const auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (const auto& [name, path] : ComPortTable()) {
        std::error_code ec;
        // The error_code overload returns false instead of throwing, so one path that cannot be
        // examined drops its own entry and not the whole list.
        if (path.empty() || !std::filesystem::exists(path, ec)) continue;
        add(name);
        claimed.push_back(path);
    }
    const std::string builtIn = "/dev/ttyS";
    for (const std::string& path : devicePaths) {
        // A path the table already gave a name is not listed again under its built-in name: with
        // COM9 set to an existing /dev/ttyS0, the result holds COM9 and no COM1 for that device.
        if (path.compare(0, builtIn.size(), builtIn) != 0 ||
            std::find(claimed.begin(), claimed.end(), path) != claimed.end())
            continue;
        const std::string digits = path.substr(builtIn.size());
        // Five digits at most keep std::stoi and the + 1 in range; the digit test also rejects a
        // sign or suffix.
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // /dev/ttyS0 is COM1, unless the table gives COM1 another device.
        const std::string com = "COM" + std::to_string(std::stoi(digits) + 1);
        // Looking the name up again confirms that it really opens this path. /dev/ttyS3 gives COM4
        // and back, while /dev/ttyS03 also gives COM4, which leads to /dev/ttyS3, and is left out.
        if (ComPortDevicePath(com) == path) add(com);
    }
    return names;
}

// ---- TComDevice

TComDevice::TComDevice() {
    int fds[2];
    // Both ends must be non-blocking: Wake may not stall on a full pipe, and the draining loop in
    // Serve ends only when a read finds the pipe empty.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw EComDevice("Cannot create the wake-up pipe", errno);
    FWakeRead = fds[0];
    FWakeWrite = fds[1];
}

TComDevice::~TComDevice() {
    Close();
    ::close(FWakeRead);
    ::close(FWakeWrite);
}

void TComDevice::Open() {
    // A failed device still counts as open, so it has to be closed before Open starts it afresh.
    if (IsOpen()) return;
    // Runs without FLock, since the socket version takes that lock and may call OnWsError. If it
    // throws, the state set below is untouched and the device stays closed.
    int fd = DoOpenDevice();
    std::lock_guard<std::mutex> g(FLock);
    FFd = fd;
    FOpen = true;
    FFailed = false;
    FFailureCode = 0;
    FFailureReported = true;
    // Bytes left from an earlier session survive Close and are dropped here, so they cannot mix
    // with the new line's data.
    FInput.clear();
}

void TComDevice::Close() {
    std::lock_guard<std::mutex> g(FLock);
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    FOpen = false;
    FInputChanged.notify_all();
}

bool TComDevice::IsOpen() const {
    std::lock_guard<std::mutex> g(FLock);
    return FOpen;
}

bool TComDevice::HasDispatcher() const {
    std::lock_guard<std::mutex> g(FLock);
    // This can be false while IsOpen is still true: a failed socket connect drops the descriptor
    // but leaves the device open.
    return FFd >= 0;
}

bool TComDevice::Failed() const {
    std::lock_guard<std::mutex> g(FLock);
    return FFailed;
}

int TComDevice::FailureCode() const {
    std::lock_guard<std::mutex> g(FLock);
    return FFailureCode;
}

void TComDevice::SetFd(int fd) {
    std::lock_guard<std::mutex> g(FLock);
    // The device owns its descriptor, so the old one is closed here, and -1 just drops it. Passing
    // the current descriptor again must not close it.
    if (FFd >= 0 && FFd != fd) ::close(FFd);
    FFd = fd;
}

void TComDevice::Fail(int code, const std::string& text) {
    std::lock_guard<std::mutex> g(FLock);
    // The first failure wins: later ones, often only consequences of it, change neither code nor
    // text until Open resets the state.
    if (FFailed) return;
    FFailed = true;
    FFailureCode = code;
    FFailureText = text;
    // Any thread may get here, so the event is only marked as due; Serve finds the mark and calls
    // OnLineError on its own thread.
    FFailureReported = false;
    FInputChanged.notify_all();
}

int TComDevice::InBuffUsed() const {
    std::lock_guard<std::mutex> g(FLock);
    return int(FInput.size());
}

int TComDevice::InBuffFree() const {
    std::lock_guard<std::mutex> g(FLock);
    // InSize is a public setting and may be lowered below what is already buffered; the result
    // then stays at 0 instead of going negative.
    return std::max(0, InSize - int(FInput.size()));
}

bool TComDevice::CharReady() const { return InBuffUsed() > 0; }

std::uint8_t TComDevice::GetChar() {
    std::uint8_t c = 0;
    if (GetBlock(&c, 1) != 1) throw EComDevice("No character is waiting in the input buffer", 0);
    return c;
}

int TComDevice::GetBlock(void* buffer, int count) {
    bool wasFull;
    int n;
    {
        std::lock_guard<std::mutex> g(FLock);
        // Must match the point where ReadAvailable stops, one byte short of InSize: with 4096 that
        // is 4095 buffered bytes. Serve leaves the descriptor out of its poll in that state, so
        // without the wake-up it could sleep on although there is room again.
        wasFull = int(FInput.size()) >= InSize - 1;
        // A negative count is treated as 0, and a short buffer gives fewer bytes than asked for
        // without waiting.
        n = std::min<int>(std::max(count, 0), int(FInput.size()));
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::copy(FInput.begin(), FInput.begin() + n, out);
        FInput.erase(FInput.begin(), FInput.begin() + n);
    }
    // A full buffer kept the serving thread from reading: there is room again.
    if (wasFull && n > 0) Wake();
    return n;
}

int TComDevice::PeekBlock(void* buffer, int count) const {
    std::lock_guard<std::mutex> g(FLock);
    int n = std::min<int>(std::max(count, 0), int(FInput.size()));
    std::copy(FInput.begin(), FInput.begin() + n, static_cast<std::uint8_t*>(buffer));
    return n;
}

bool TComDevice::WaitForInput(int count, std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock<std::mutex> lk(FLock);
    // The buffer is filled to InSize - 1 bytes at most, so a larger count can only run into the
    // deadline. A count of 0 or less is met at once.
    return FInputChanged.wait_until(lk, deadline, [&] { return int(FInput.size()) >= count; });
}

void TComDevice::PutBlock(const void* buffer, int count) {
    if (count <= 0) return;
    // Held for the whole block, including the waits for room, so that blocks from different
    // threads do not interleave on the line. It is taken before FLock, and that order must be
    // kept.
    std::lock_guard<std::mutex> w(FWriteLock);
    int fd;
    {
        std::lock_guard<std::mutex> g(FLock);
        if (FFailed)
            throw EComDevice("Cannot write to " + Describe() + ": " + ErrText(FFailureCode) + " (the line failed)",
                             FFailureCode);
        if (!FOpen || FFd < 0) throw EComDevice("Cannot write to " + Describe() + ": the device is not open", EBADF);
        // Streaming and Describe are called with FLock held here, so an override that locks it,
        // for instance through Connected, would deadlock.
        if (!Streaming()) throw EComDevice("Cannot write to " + Describe() + ": not connected", ENOTCONN);
        fd = FFd;
    }
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    int left = count;
    while (left > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE signal, which would end the process by default.
        ssize_t n = DeviceLayer() == TDeviceLayer::Winsock ? ::send(fd, p, left, MSG_NOSIGNAL) : ::write(fd, p, left);
        if (n > 0) {
            p += n;
            left -= int(n);
            continue;
        }
        // A result of 0 sets no errno, so EIO stands in for it.
        int e = n < 0 ? errno : EIO;
        if (e == EINTR) continue;
        if (e == EAGAIN || e == EWOULDBLOCK) {
            pollfd pfd{fd, POLLOUT, 0};
            // The descriptor is non-blocking, so a full output queue is waited out here. The 5
            // seconds start anew at each stall: a long block on a slow line may take longer in
            // total, as long as some bytes keep moving.
            if (::poll(&pfd, 1, 5000) <= 0 || (pfd.revents & (POLLERR | POLLNVAL))) {
                e = (pfd.revents & POLLERR) ? EPIPE : ETIMEDOUT;
            } else {
                continue;
            }
        }
        // Fail takes FLock, which must be free by now. Wake then gets the serving thread to report
        // the failure, while this caller learns of it from the exception.
        Fail(e, ErrText(e));
        Wake();
        throw EComDevice("Cannot write to " + Describe() + ": " + ErrText(e), e);
    }
}

int TComDevice::AddTimerTrigger() {
    std::lock_guard<std::mutex> g(FLock);
    // A new trigger starts unarmed. Handles count up from 1 and are not reused after
    // RemoveTrigger.
    FTimerTriggers.emplace(FNextTrigger, std::nullopt);
    return FNextTrigger++;
}

void TComDevice::SetTimerTrigger(int handle, int tics, bool active) {
    {
        std::lock_guard<std::mutex> g(FLock);
        auto it = FTimerTriggers.find(handle);
        if (it == FTimerTriggers.end()) throw EComDevice("No timer trigger " + std::to_string(handle), EINVAL);
        // 9 tics give 9 * 1000000 / 18 = 500000 microseconds, half a second. The 64-bit product
        // keeps large counts from overflowing, and a negative count is due at once.
        if (active)
            it->second = std::chrono::steady_clock::now() +
                         std::chrono::microseconds(std::int64_t(std::max(tics, 0)) * 1000000 / TicsPerSecond);
        else
            it->second.reset();
    }
    // A serving thread blocked without a limit learns of the new time-out.
    if (active) Wake();
}

void TComDevice::RemoveTrigger(int handle) {
    std::lock_guard<std::mutex> g(FLock);
    FTimerTriggers.erase(handle);
}

int TComDevice::TimerTriggerCount() const {
    std::lock_guard<std::mutex> g(FLock);
    return int(FTimerTriggers.size());
}

bool TComDevice::TimerTriggerArmed(int handle) const {
    std::lock_guard<std::mutex> g(FLock);
    auto it = FTimerTriggers.find(handle);
    return it != FTimerTriggers.end() && it->second.has_value();
}

// The caller must hold FLock, as this walks the trigger map without locking.
int TComDevice::MsToNextTrigger() const {
    std::optional<std::chrono::steady_clock::time_point> next;
    for (const auto& [handle, at] : FTimerTriggers)
        if (at && (!next || *at < *next)) next = at;
    if (!next) return -1;
    // Rounding up keeps poll from returning just before the trigger is due: 0.4 ms left gives 1,
    // where 0 would make Serve spin. An overdue trigger gives 0.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - std::chrono::steady_clock::now()).count();
    return int(std::clamp<std::int64_t>(left, 0, INT32_MAX));
}

void TComDevice::FireExpiredTriggers() {
    std::vector<int> due;
    {
        std::lock_guard<std::mutex> g(FLock);
        const auto now = std::chrono::steady_clock::now();
        for (auto& [handle, at] : FTimerTriggers)
            if (at && *at <= now) {
                // Disarmed before its event is called, so a handler that arms the trigger again is
                // not undone.
                at.reset();
                due.push_back(handle);
            }
    }
    // The handlers run after the lock is released, which lets them call SetTimerTrigger or
    // RemoveTrigger.
    if (OnTriggerTimer)
        for (int handle : due) OnTriggerTimer(handle);
}

void TComDevice::Wake() {
    char c = 1;
    ssize_t r = ::write(FWakeWrite, &c, 1);
    (void)r; // a full pipe wakes the poll already
}

void TComDevice::BeginDirectRead() {
    std::lock_guard<std::mutex> g(FLock);
    ++FDirectReaders;
}

void TComDevice::EndDirectRead() {
    bool wake;
    {
        std::lock_guard<std::mutex> g(FLock);
        // An unmatched end is ignored; a negative count would upset the tests for 0 that release
        // the buffered bytes.
        if (FDirectReaders > 0) --FDirectReaders;
        // The serving thread hands over what the readers left, once the last one ended.
        wake = FDirectReaders == 0 && !FInput.empty();
    }
    if (wake) Wake();
}

bool TComDevice::DirectReadActive() const {
    std::lock_guard<std::mutex> g(FLock);
    return FDirectReaders > 0;
}

void TComDevice::ReadAvailable() {
    std::uint8_t buf[4096];
    for (;;) {
        // One byte always stays free: the buffer never overflows (the system holds what does not fit until a
        // reader makes room), so a full buffer, which meant lost bytes, cannot arise.
        int room = InBuffFree() - 1;
        if (room <= 0) return;
        // With InSize 4096 and 4000 bytes buffered, 96 are free, room is 95 and at most 95 are
        // read. The rest stays with the system.
        std::size_t want = std::min<std::size_t>(sizeof buf, std::size_t(room));
        ssize_t n = ::read(Fd(), buf, want);
        if (n > 0) {
            {
                std::lock_guard<std::mutex> g(FLock);
                FInput.insert(FInput.end(), buf, buf + n);
            }
            FInputChanged.notify_all();
            // Fewer bytes than asked for: the line has nothing more just now (poll tells when it has).
            if (std::size_t(n) < want) return;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // End of stream or a failed line: the peer hung up (a pseudo-terminal reports EIO), or the connection
        // was reset.
        int e = n == 0 ? (DeviceLayer() == TDeviceLayer::Winsock ? ECONNRESET : EIO) : errno;
        std::string text = n == 0 ? "The peer closed the line" : ErrText(e);
        Fail(e, text + " (" + Describe() + ")");
        return;
    }
}

void TComDevice::Serve(int timeoutMs) {
    // Bytes waiting for the owner (also those a direct reader left behind).
    int waiting;
    bool give;
    {
        std::lock_guard<std::mutex> g(FLock);
        // Only a snapshot: another thread may take bytes before the event runs, so a handler
        // should go by what GetBlock returns and not by the count.
        waiting = int(FInput.size());
        give = waiting > 0 && FDirectReaders == 0;
    }
    if (give && OnTriggerAvail) OnTriggerAvail(waiting);

    pollfd fds[2];
    int nfds = 0;
    fds[nfds++] = pollfd{FWakeRead, POLLIN, 0};
    int fd = Fd();
    bool failed = Failed();
    bool streaming = fd >= 0 && Streaming();
    // A failed descriptor is left out because poll would keep reporting its hang-up and Serve
    // would spin.
    if (fd >= 0 && !failed) {
        // With only the reserved byte free, events is 0 and the descriptor is not polled, since
        // unread data would end every wait at once. GetBlock wakes this thread when it makes room.
        short events = streaming ? (InBuffFree() > 1 ? POLLIN : 0) : PendingEvents();
        if (events) fds[nfds++] = pollfd{fd, events, 0};
    }
    // Bytes that are waiting but were not handed over (a direct reader holds them) are handed over when the
    // reader ends (it wakes us), so the wait never needs to spin. An armed timer trigger limits the wait.
    int triggerMs;
    {
        std::lock_guard<std::mutex> g(FLock);
        triggerMs = MsToNextTrigger();
    }
    // A value of -1 means no limit on either side. With timeoutMs -1 and a trigger due in 500 ms
    // the wait is 500; with timeoutMs 100 it stays 100.
    if (triggerMs >= 0 && (timeoutMs < 0 || triggerMs < timeoutMs)) timeoutMs = triggerMs;
    int r = ::poll(fds, nfds, timeoutMs);
    if (r > 0) {
        if (fds[0].revents & POLLIN) {
            char drain[64];
            // Many wake-ups may have piled up; emptying the pipe makes them count as one and keeps
            // the next poll from returning for old ones.
            while (::read(FWakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (nfds > 1 && fds[1].revents) {
            // Uses the state from before the poll, the one the requested events were chosen for. A
            // connection completed in this round is read from the next round on.
            if (streaming)
                ReadAvailable();
            else
                PendingReady(fds[1].revents);
        }
    }
    // A failure is told once, on this thread.
    std::string text;
    int code = 0;
    bool report = false;
    {
        std::lock_guard<std::mutex> g(FLock);
        if (FFailed && !FFailureReported) {
            // Marked under the lock before the event is called, so the failure is not reported
            // again next round, and the handler itself runs without the lock.
            FFailureReported = true;
            report = true;
            code = FFailureCode;
            text = FFailureText;
        }
    }
    if (report && OnLineError) OnLineError(code, text);
    FireExpiredTriggers();
    // What arrived is handed over at once rather than on the next round.
    {
        std::lock_guard<std::mutex> g(FLock);
        waiting = int(FInput.size());
        // After a plain time-out nothing new came in, so bytes already offered at the top are not
        // offered twice in the round.
        give = waiting > 0 && FDirectReaders == 0 && r > 0;
    }
    if (give && OnTriggerAvail) OnTriggerAvail(waiting);
}

// ---- TSerialDevice

std::string TSerialDevice::DevicePath() const { return ComPortDevicePath("COM" + std::to_string(ComNumber)); }

int TSerialDevice::DoOpenDevice() {
    std::string path = DevicePath();
    if (path.empty()) throw EComDevice("No device for COM" + std::to_string(ComNumber), ENODEV);
    // O_NOCTTY keeps the line from becoming the controlling terminal of the process, and
    // O_NONBLOCK keeps open from waiting for a carrier signal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        throw EComDevice("Cannot open " + path + ": " + ErrText(e), e);
    }
    // The lock belongs to this open descriptor and goes when it is closed, so Close needs no
    // unlock. It is advisory: it keeps out only programs that also use flock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) throw EAlreadyOpen(path + " is in use by another program", EBUSY);
        throw EComDevice("Cannot lock " + path + ": " + ErrText(e), e);
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        int e = errno;
        ::close(fd);
        throw EComDevice(path + " is not a serial line: " + ErrText(e), e);
    }
    // SpeedOf throws for an unsupported rate, and the descriptor, with its lock, would leak
    // without this handler.
    try {
        ::cfmakeraw(&tio);
        speed_t speed = SpeedOf(Baud);
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        // Cleared first, since the settings are only ORed in below and bits left by an earlier
        // user of the line would remain.
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        // CLOCAL ignores the modem control lines, so a cable without carrier detect works; CREAD
        // turns the receiver on.
        tio.c_cflag |= CLOCAL | CREAD;
        // Any value other than 5, 6 or 7 gives 8 data bits. With 7 bits and even parity the flags
        // are CS7 and PARENB, PARODD staying clear.
        tio.c_cflag |= DataBits == 7 ? CS7 : DataBits == 6 ? CS6 : DataBits == 5 ? CS5 : CS8;
        if (Parity != TParity::None) tio.c_cflag |= PARENB | (Parity == TParity::Odd ? PARODD : 0);
        if (StopBits == 2) tio.c_cflag |= CSTOPB;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        // With VMIN at 0 an idle line could make read return 0, which ReadAvailable takes for the
        // end of the stream.
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        int e = errno;
        ::close(fd);
        throw EComDevice("Cannot set the line of " + path + ": " + ErrText(e), e);
    }
    return fd;
}

// ---- TSocketDevice

bool TSocketDevice::Connected() const {
    std::lock_guard<std::mutex> g(FLock);
    // Once set, the flag stays until the next open resets it in DoOpenDevice.
    return FConnected;
}

int TSocketDevice::DoOpenDevice() {
    {
        std::lock_guard<std::mutex> g(FLock);
        FConnected = false;
        FListening = false;
        FBoundPort = 0;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (WsMode == wsServer) hints.ai_flags = AI_PASSIVE;
    addrinfo* res = nullptr;
    // The fallback holds for a server too, so an empty address listens on the local host and not
    // on every interface.
    std::string host = WsAddress.empty() ? std::string("localhost") : WsAddress;
    int gai = ::getaddrinfo(host.c_str(), WsPort.c_str(), &hints, &res);
    if (gai != 0 || !res) {
        // Unknown host or service: the socket layer's "host not found".
        throw EComDevice("Cannot resolve " + Describe() + ": " + ::gai_strerror(gai), EHOSTUNREACH);
    }
    int fd = ::socket(res->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        int e = errno;
        ::freeaddrinfo(res);
        throw EComDevice("Cannot create a socket: " + ErrText(e), e);
    }
    if (WsMode == wsServer) {
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, res->ai_addr, res->ai_addrlen) != 0 || ::listen(fd, 1) != 0) {
            int e = errno;
            ::freeaddrinfo(res);
            ::close(fd);
            throw EComDevice("Cannot listen on " + Describe() + ": " + ErrText(e), e);
        }
        // Asked back from the system because WsPort may be a service name, or "0" to let the
        // system pick a free port. sockaddr_in fits, as the hints allow IPv4 only.
        sockaddr_in bound{};
        socklen_t len = sizeof bound;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
        std::lock_guard<std::mutex> g(FLock);
        FListening = true;
        FBoundPort = ntohs(bound.sin_port);
    } else {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // A non-blocking connect normally returns EINPROGRESS; the outcome shows later in
        // PendingReady.
        if (::connect(fd, res->ai_addr, res->ai_addrlen) != 0 && errno != EINPROGRESS) {
            int e = errno;
            ::freeaddrinfo(res);
            ::close(fd);
            // Refused at once: the outcome is reported like one that arrives later.
            if (OnWsError) OnWsError(e);
            throw EComDevice("Cannot connect to " + Describe() + ": " + ErrText(e), e);
        }
    }
    ::freeaddrinfo(res);
    return fd;
}

// A waiting client makes a listening socket readable, while a connect that finished, well or
// badly, makes its socket writable.
short TSocketDevice::PendingEvents() { return FListening ? POLLIN : POLLOUT; }

void TSocketDevice::PendingReady(short revents) {
    if (FListening) {
        int c = ::accept4(Fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // The client may have gone again before it was accepted; the socket keeps listening and
        // the next round polls it as before.
        if (c < 0) return;
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        SetFd(c); // one connection: the listening socket goes
        {
            std::lock_guard<std::mutex> g(FLock);
            FListening = false;
            FConnected = true;
        }
        if (OnWsConnect) OnWsConnect();
        return;
    }
    int err = 0;
    socklen_t len = sizeof err;
    // Writable alone does not mean connected: SO_ERROR holds the outcome of the connect, 0 for
    // success.
    if (::getsockopt(Fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
        // Closing the descriptor stops Serve from polling it. FFailed is not set, so OnLineError
        // stays quiet and OnWsError alone reports this; a later PutBlock throws with EBADF.
        SetFd(-1);
        if (OnWsError) OnWsError(err);
        return;
    }
    {
        std::lock_guard<std::mutex> g(FLock);
        FConnected = true;
    }
    // Called after FConnected is set and the lock released, so the handler can already send with
    // PutBlock.
    if (OnWsConnect) OnWsConnect();
}

} // namespace ModelPort
