/*
 * Opens a UDP or serial connection to a controller and exchanges request and reply frames over it.
 * OpenLink parses the address, opens the transport and hands out a channel once a probe was
 * answered. Transaction then builds the frame, repeats it and matches the reply, using the
 * Discard, Send and Receive of the channel; the serial channel adds start, end and check bytes,
 * while the UDP channel sends a frame as one datagram. Attention frames met on the way set flags
 * that AttentionPending reads and clears. The counter, buffers and flags belong to the channel and
 * are used without a lock, so calls on one channel must not overlap.
 */
#include "instrument/boards/BoardLink.h"

#include "foundation/base/strings/QblWin95.h"
#include "platform/sys/SerialSpeed.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace Boards {

// The variable is read at the first call and kept, so later changes to it have no effect. At 10
// percent a wait of 300 becomes 30; negative values and text that is no number give 0.
int ScaledWait(int ms) {
    static const long percent = [] {
        const char* v = std::getenv("TN_BOARD_WAIT_PERCENT");
        long p = v && *v ? std::strtol(v, nullptr, 10) : 100;
        return p < 0 ? 0L : p;
    }();
    return static_cast<int>(static_cast<long long>(ms) * percent / 100);
}

// Sleeps the time as given, without scaling it; zero or less returns at once.
void SleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

int NetError(LinkKind k) { return k == LinkKind::Support ? lcSuppNet : lcNet; }
int NetTimeout(LinkKind k) { return k == LinkKind::Support ? lcSuppTimeout : lcTimeout; }

// In the header layout of Transaction this is channel 0, length 1 and one payload byte.
const std::uint8_t kProbe[3] = {0x00, 0x01, 0x01};

// ---- UDP

class UdpLinkChannel final : public LinkChannel {
public:
    // The channel takes over the descriptor and closes it when destroyed.
    UdpLinkChannel(LinkKind kind, int fd) : LinkChannel(kind), FFd(fd) {}
    ~UdpLinkChannel() override { CloseTransport(); }
    void CloseTransport() override {
        if (FFd >= 0) ::close(FFd);
        // Setting -1 makes a second close, as by the destructor after CloseTransport, do nothing.
        FFd = -1;
    }
    bool IsSerial() const override { return false; }
    int ReplyTimeout(int, int extraMs) const override { return extraMs + 100; }
    void Discard() override {
        std::uint8_t buf[kFrameMax];
        for (;;) {
            // Reads until the socket has nothing more or reports an error; an empty datagram
            // returns 0 and does not end the loop.
            ssize_t n = ::recv(FFd, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            // An attention frame that was already waiting is news for its channel, not a stale reply.
            TakeAttention(buf, static_cast<int>(n));
        }
    }
    int Send(const std::uint8_t* p, int n) override {
        ssize_t r;
        do r = ::send(FFd, p, static_cast<size_t>(n), MSG_NOSIGNAL);
        while (r < 0 && errno == EINTR);
        return r == n ? 0 : NetError(Kind);
    }
    int Receive(int capacity, std::uint8_t* buf, int timeoutMs) override {
        pollfd p{FFd, POLLIN, 0};
        const auto start = Clock::now();
        for (;;) {
            // The time left is worked out anew on each pass, so interruptions do not stretch the
            // wait. At zero the poll still picks up a datagram that has already arrived.
            int left = timeoutMs - static_cast<int>(MsSince(start));
            if (left < 0) left = 0;
            int r = ::poll(&p, 1, left);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return NetError(Kind);
            if (r == 0) return NetTimeout(Kind);
            ssize_t n = ::recv(FFd, buf, static_cast<size_t>(capacity), MSG_DONTWAIT);
            // A socket reported readable can still have nothing to read, for instance when the
            // system drops a datagram with a bad checksum; the wait then goes on.
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n < 0) return NetError(Kind);
            return static_cast<int>(n);
        }
    }
    void PollAttention() override {
        std::uint8_t buf[kFrameMax];
        // Takes at most one datagram per call; one that is no attention frame is dropped.
        ssize_t n = ::recv(FFd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) TakeAttention(buf, static_cast<int>(n));
    }

private:
    int FFd;
};

// ---- serial line


class SerialLinkChannel final : public LinkChannel {
public:
    SerialLinkChannel(LinkKind kind, int fd) : LinkChannel(kind), FFd(fd) {}
    ~SerialLinkChannel() override { CloseTransport(); }
    void CloseTransport() override {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }
    bool IsSerial() const override { return true; }
    int ReplyTimeout(int requestLength, int extraMs) const override {
        // The wait grows with the request and shrinks with the rate. For 10 bytes at 9600 it is
        // 200 + 15120000 / 9600 = 1775 ms, at 115200 it is 331 ms, plus extraMs in both cases.
        return extraMs + 200 + static_cast<int>((10000LL * (requestLength + 2) + 15000000LL) / Baud);
    }
    bool SetRate(int baud) {
        speed_t s = Sys::SerialSpeed(baud);
        termios t{};
        if (!s || ::tcgetattr(FFd, &t) != 0) return false;
        if (::cfsetispeed(&t, s) != 0 || ::cfsetospeed(&t, s) != 0) return false;
        if (::tcsetattr(FFd, TCSANOW, &t) != 0) return false;
        // Baud changes only after the port took the rate, because ReplyTimeout divides by it and
        // must agree with the line.
        Baud = baud;
        return true;
    }
    // Drops unread input; output still on its way is not touched.
    void Discard() override { ::tcflush(FFd, TCIFLUSH); }
    int Send(const std::uint8_t* p, int n) override {
        Bytes framed = DleEncode(p, n);
        std::size_t done = 0;
        const auto start = Clock::now();
        // The port is non-blocking, so a write may take just part of the frame; done marks where
        // the next one goes on.
        while (done < framed.size()) {
            ssize_t r = ::write(FFd, framed.data() + done, framed.size() - done);
            if (r > 0) {
                done += static_cast<std::size_t>(r);
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            // A full output buffer is waited for in steps of 10 ms until 1000 ms plus 10 ms per
            // frame byte have passed since the start: 2000 ms for 100 bytes.
            if (r < 0 && errno == EAGAIN && MsSince(start) < 1000 + 10LL * n) {
                pollfd pf{FFd, POLLOUT, 0};
                ::poll(&pf, 1, 10);
                continue;
            }
            return lcSerialWrite;
        }
        return 0;
    }
    // Undoes DleEncode and returns the frame length without the framing. The timeout applies to
    // each byte, so a whole frame may take longer than timeoutMs.
    int Receive(int capacity, std::uint8_t* buf, int timeoutMs) override {
        std::uint8_t b = 0;
        // Hunt for the start.
        bool dle = false;
        for (;;) {
            int r = ReadByte(b, timeoutMs);
            if (r) return r;
            if (dle && b == 0x02) break;
            // Noise before the start pair 10 02 is skipped. After 10 10 the flag is still set, so
            // a following 02 is taken as the start.
            dle = b == 0x10;
        }
        int n = 0;
        std::uint8_t sum = 0;
        for (;;) {
            int r = ReadByte(b, timeoutMs);
            if (r) return r;
            // Inside a frame 0x10 is an escape: 10 10 stands for one data byte 0x10, 10 03 ends
            // the frame, and another follower is a format error.
            if (b == 0x10) {
                if ((r = ReadByte(b, timeoutMs))) return r;
                if (b == 0x03) break;
                if (b != 0x10) return lcSerialFormat;
            }
            if (n >= kFrameMax || n >= capacity) return lcSerialOverflow;
            buf[n++] = b;
            sum ^= b;
        }
        std::uint8_t check = 0;
        if (int r = ReadByte(check, timeoutMs)) return r;
        // The check byte comes doubled when it is 0x10, so its twin must be consumed or it would
        // stay in the input.
        if (check == 0x10) {
            if (int r = ReadByte(b, timeoutMs)) return r;
            if (b != 0x10) return lcSerialFormat;
        }
        return check == sum ? n : lcSerialCheck;
    }
    void PollAttention() override {
        int queued = 0;
        // Returns at once when no input is queued, so polling an idle line costs no wait.
        if (::ioctl(FFd, FIONREAD, &queued) != 0 || queued <= 0) return;
        std::uint8_t buf[kFrameMax];
        int n = Receive(kFrameMax, buf, 100);
        if (n > 0) TakeAttention(buf, n);
    }

    // Starts at the rate that OpenSerialPort sets and is changed by SetRate.
    int Baud = 9600;

private:
    // One byte, waiting at most timeoutMs from the first miss; the port's state is asked before each retry.
    int ReadByte(std::uint8_t& b, int timeoutMs) {
        const auto start = Clock::now();
        for (;;) {
            ssize_t r = ::read(FFd, &b, 1);
            if (r == 1) return 0;
            if (r < 0 && errno != EAGAIN && errno != EINTR) return lcSerialState;
            int queued = 0;
            // The number of queued bytes is not used; the call serves to notice a port that no
            // longer responds.
            if (::ioctl(FFd, FIONREAD, &queued) != 0) return lcSerialState;
            int left = timeoutMs - static_cast<int>(MsSince(start));
            if (left <= 0) return lcSerialTimeout;
            pollfd p{FFd, POLLIN, 0};
            int pr = ::poll(&p, 1, left);
            if (pr > 0 && !(p.revents & POLLIN)) return lcSerialState; // the line is gone
        }
    }

    int FFd;
};

// Returns a descriptor that the caller owns, or -1. The port is raw, 8 data bits, no parity, one
// stop bit and 9600 baud.
int OpenSerialPort(const std::string& device) {
    if (device.empty()) return -1;
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    // The lock is advisory: it keeps out programs that also lock the port, and a second open of
    // the same port here.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !::isatty(fd) || ::tcgetattr(fd, &t) != 0) {
        ::close(fd);
        return -1;
    }
    ::cfmakeraw(&t);
    // With HUPCL cleared, closing the port does not drop the modem lines; CLOCAL below makes the
    // port ignore the carrier line.
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both values zero a read returns at once even without data; ReadByte does the waiting by
    // poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        ::close(fd);
        return -1;
    }
    // Data-terminal-ready and request-to-send held off; a line without modem lines (a pseudo-terminal) has none.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
    return fd;
}

// Sends the probe and waits for a 3-byte answer within waitMs.
int Probe(LinkChannel& link, int waitMs) {
    link.Discard();
    if (int r = link.Send(kProbe, 3)) return r;
    const auto start = Clock::now();
    std::uint8_t buf[kFrameMax];
    for (;;) {
        // Frames of another length are skipped, but they do not extend the total wait.
        int left = waitMs - static_cast<int>(MsSince(start));
        if (left <= 0) return lcNoAnswer;
        int n = link.Receive(kFrameMax, buf, left);
        if (n == 3) return 0;
        if (n < 0 && !link.IsSerial()) return n;
        // On a serial line a damaged frame may be the rest of earlier traffic or noise, so
        // listening goes on; other errors end the probe.
        if (n < 0 && n != lcSerialFormat && n != lcSerialCheck) return n;
    }
}

// Tries the requested rate first. Without an answer it looks for the controller's present rate
// from the lowest up, asks it there to change, follows it to the new rate and probes again.
int Negotiate(SerialLinkChannel& link, int requested) {
    // Setting the top rate tests whether the port supports it; otherwise a request for 115200 is
    // lowered to 57600.
    const int highest = link.SetRate(115200) ? 115200 : 57600;
    if (requested > highest) requested = highest;
    if (!link.SetRate(requested)) return lcSerialSetup;
    if (Probe(link, 200) == 0) return 0;
    static const int table[] = {9600, 19200, 38400, 57600, 115200};
    bool found = false;
    for (int rate : table) {
        if (rate > highest) break;
        if (!link.SetRate(rate)) return lcSerialSetup;
        if (Probe(link, link.Kind == LinkKind::Cpu51 ? 200 : 500) == 0) {
            found = true;
            break;
        }
    }
    if (!found) return lcNoAnswer;
    std::uint8_t change[7] = {0x00, 0x05, 0x03};
    // The rate goes out with its highest byte first: 115200 (0x0001C200) becomes 00 01 C2 00.
    for (int i = 0; i < 4; ++i) change[3 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(requested) >> (24 - 8 * i));
    link.Discard();
    if (int r = link.Send(change, 7)) return r;
    std::uint8_t answer[kFrameMax];
    if (link.Receive(kFrameMax, answer, 200) != 7) return lcSerialSetup;
    SleepMs(300);
    // The rate is taken from the answer and not from the request, so the port follows what the
    // controller reports.
    if (!link.SetRate(static_cast<int>(GetU32(answer + 3)))) return lcSerialSetup;
    link.Discard();
    if (int r = link.Send(kProbe, 3)) return r;
    int n = link.Receive(kFrameMax, answer, 200);
    if (n < 0) return n;
    return n == 3 ? 0 : lcNoAnswer;
}

// Splits at runs of blanks and tabs and yields no empty words, so callers may look at the first
// character of a word. Text beyond the limit is cut off, even inside a word.
std::vector<std::string> Words(const std::string& text, std::size_t limit) {
    std::vector<std::string> words;
    std::string s = text.substr(0, limit);
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

// Accepts numeric addresses only; no host name is looked up.
bool ParseIPv4(const std::string& text, in_addr& out) { return ::inet_pton(AF_INET, text.c_str(), &out) == 1; }

int OpenUdp(LinkKind kind, const in_addr& address, int port, std::unique_ptr<LinkChannel>& link) {
    if (port <= 0 || port > 65535) return lcInvalid;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return NetError(kind);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr = address;
    // Connecting a UDP socket sends nothing; it fixes the peer, so send needs no address and
    // datagrams from other senders are not delivered.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return NetError(kind);
    }
    auto udp = std::make_unique<UdpLinkChannel>(kind, fd);
    // A silent controller costs six waits of 500 ms, 3 seconds in all. On failure link keeps its
    // value and the channel closes the socket on return.
    for (int i = 0; i < 6; ++i) {
        if (Probe(*udp, 500) == 0) {
            link = std::move(udp);
            return 0;
        }
    }
    return lcNoAnswer;
}

// A port name that SerialDevice cannot resolve comes back empty and ends as lcSerialSetup.
// Otherwise up to three rounds of negotiation are made and the code of the last one is returned.
int OpenSerial(LinkKind kind, const std::string& word, int baud, std::unique_ptr<LinkChannel>& link) {
    int fd = OpenSerialPort(SerialDevice(word));
    if (fd < 0) return lcSerialSetup;
    auto serial = std::make_unique<SerialLinkChannel>(kind, fd);
    int r = lcNoAnswer;
    for (int i = 0; i < 3; ++i) {
        r = Negotiate(*serial, baud);
        if (r == 0) {
            link = std::move(serial);
            return 0;
        }
    }
    return r;
}

} // namespace

// Doubles 0x10 within the data so that it cannot pass for a frame mark. The frame 01 10 becomes 10
// 02 01 10 10 10 03 11: the check 11 is the exclusive-or of the bytes before doubling. The reserve
// of 2n + 6 covers the worst case, with a doubled check byte.
Bytes DleEncode(const std::uint8_t* frame, int n) {
    Bytes out;
    out.reserve(static_cast<std::size_t>(n) * 2 + 6);
    out.push_back(0x10);
    out.push_back(0x02);
    std::uint8_t sum = 0;
    for (int i = 0; i < n; ++i) {
        out.push_back(frame[i]);
        if (frame[i] == 0x10) out.push_back(0x10);
        sum ^= frame[i];
    }
    out.push_back(0x10);
    out.push_back(0x03);
    out.push_back(sum);
    if (sum == 0x10) out.push_back(0x10);
    return out;
}

// "COM3" gives the third entry of the port list, or an empty string when the list is shorter or
// other characters follow the number. Words of another form are returned unchanged as device
// names.
std::string SerialDevice(const std::string& word) {
    if (word.size() > 3 && word.compare(0, 3, "COM") == 0) {
        char* end = nullptr;
        long n = std::strtol(word.c_str() + 3, &end, 10);
        if (*end || n < 1) return {};
        int count = 0;
        auto ports = BaseRuntime::QblWin95::GetPortArray(count);
        return n <= count ? ports[static_cast<std::size_t>(n - 1)].Name : std::string();
    }
    return word;
}

// For Support the address is a bare IPv4 address or a port name, told apart by a leading digit,
// and portOrBaud applies. Other kinds take words such as "NET" with an address, or a port with an
// optional baud rate, and ignore portOrBaud. The link is set only on success.
int OpenLink(LinkKind kind, const std::string& address, int portOrBaud, std::unique_ptr<LinkChannel>& link) {
    if (kind == LinkKind::Support) {
        if (address.empty()) return lcInvalid;
        if (address[0] >= '0' && address[0] <= '9') {
            in_addr a{};
            if (!ParseIPv4(address, a)) return lcInvalid;
            return OpenUdp(kind, a, portOrBaud, link);
        }
        return OpenSerial(kind, address, portOrBaud, link);
    }
    auto words = Words(address, 80);
    if (words.empty()) return lcInvalid;
    if (words[0] == "NET") {
        if (words.size() < 2 || (kind == LinkKind::Cpu51 && words.size() != 2)) return lcInvalid;
        in_addr a{};
        if (!ParseIPv4(words[1], a)) return lcInvalid;
        return OpenUdp(kind, a, 3000, link);
    }
    // "COMn" names a port of the platform's list; a device path names the device itself.
    if (words[0].compare(0, 3, "COM") == 0 || words[0][0] == '/') {
        int baud = 115200;
        if (words.size() > 1) {
            char* end = nullptr;
            long b = std::strtol(words[1].c_str(), &end, 10);
            if (*end || b <= 0) return lcInvalid;
            baud = static_cast<int>(b);
        }
        return OpenSerial(kind, words[0], baud, link);
    }
    return lcInvalid;
}

// The first byte 0x38 carries channel 7 in the header layout, which Transaction does not accept
// for Support, so such a frame cannot be mistaken for a reply. A number above 6 is consumed
// without setting a flag, which keeps the index in range.
bool LinkChannel::TakeAttention(const std::uint8_t* frame, int n) {
    if (Kind != LinkKind::Support || n != 3 || frame[0] != 0x38 || frame[1] != 0x01) return false;
    if (frame[2] <= 6) Attention[frame[2]] = true;
    return true;
}

// Returns the payload length of the reply or an error code. Up to three attempts are made; within
// one, attention frames and stale replies are passed over, and the wait starts anew after each of
// them.
int LinkChannel::Transaction(int channel, int length, const std::uint8_t* request, int capacity,
                             std::uint8_t* reply, int extraMs) {
    if (length < 0 || length > kPayloadMax || (length > 0 && !request) || capacity < 0 || (capacity > 0 && !reply))
        return lcInvalid;
    const bool support = Kind == LinkKind::Support;
    if (support && (channel < 1 || channel > 6)) return lcInvalid;
    // The top two bits hold the counter, the next three the channel and the low three the high
    // bits of the length: counter 1 and channel 2 give 0x50. The counter part repeats after four
    // requests.
    const std::uint8_t head = static_cast<std::uint8_t>(((Counter & 3) << 6) | (channel << 3));
    // Counted once per transaction and not per attempt, so a late reply to the first attempt still
    // matches during the second.
    ++Counter;
    Request[0] = static_cast<std::uint8_t>(head | ((length >> 8) & 7));
    Request[1] = static_cast<std::uint8_t>(length);
    if (length) std::memcpy(Request + 2, request, static_cast<std::size_t>(length));
    const int timeout = ReplyTimeout(length, extraMs);
    for (int attempt = 0; attempt < 3; ++attempt) {
        Discard();
        if (Send(Request, length + 2)) continue;
        for (;;) {
            int n = Receive(kFrameMax, Reply, timeout);
            if (n < 0) break;
            if (support) {
                if (n < 3) break;
                if (TakeAttention(Reply, n)) continue;
                if ((Reply[0] & 0xF8) != head) continue; // a stale reply of an earlier request
            }
            const int payload = ((Reply[0] & 7) << 8) | Reply[1];
            // A frame whose length disagrees with its header is not used; the request is sent
            // again.
            if (n < 2 || n - 2 != payload) break;
            if (support && payload == 0) break; // no answer yet: ask again
            // Ends without another attempt and leaves the caller's buffer untouched.
            if (payload > capacity) return lcTooBig;
            if (payload) std::memcpy(reply, Reply + 2, static_cast<std::size_t>(payload));
            return payload;
        }
    }
    // Send and receive errors of the single attempts are not passed on; callers see them all as
    // lcNoAnswer.
    return lcNoAnswer;
}

// Reading clears the flag, so several attention frames that arrived since the last call are
// reported once. The flag may also have been set earlier, during a transaction.
int LinkChannel::AttentionPending(int channel) {
    if (channel < 1 || channel > 6) return 0;
    PollAttention();
    int r = Attention[channel] ? 1 : 0;
    Attention[channel] = false;
    return r;
}

} // namespace Boards
