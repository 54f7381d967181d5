// LinePeer: the far end of a serial line or a TCP connection, for tests and benchmarks.
//
//   LinePeer pty STEP...            opens a pseudo-terminal pair (raw), prints the slave's path, plays the steps
//                                   on the master side
//   LinePeer tcp-listen STEP...     listens on 127.0.0.1 (a free port), prints the port, accepts one
//                                   connection and plays the steps on it
//   LinePeer tcp-connect=PORT STEP...  connects to 127.0.0.1:PORT and plays the steps
//
// Steps (bytes as hexadecimal text, "02410D03"):
//   expect:HEX            read until the bytes received last are HEX (exit 3 after 10 s without them)
//   first:HEX             read exactly as many bytes as HEX has; exit 4 when they differ from HEX
//   send:HEX              write the bytes            ack / nak     write ACK (06) / NAK (15)
//   sleep:MS              stay silent for MS milliseconds (what arrives meanwhile stays unread)
//   drain:MS              read and drop whatever arrives for MS milliseconds
//   frames:N:HEX:RATE     write HEX N times, RATE times per second (0: as fast as the line takes them)
//   echoframe[:MS]        read one STX ... ETX frame and write it back unchanged (after MS milliseconds)
//   acks:N                N times: read one byte and answer it with ACK
//   wait                  read until the other side closes the line (at most 30 s)
//   close                 close the line (the process goes on with the next step)
//   reset                 close a TCP connection with a reset
//   hold                  stay until killed            exit          end now
// The first line of standard output is the slave's path or the port; "done" follows when the script ended.

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int gFd = -1;
int gSlave = -1; // the pseudo-terminal's slave, held until the script waits for the other side
bool gSocket = false;

[[noreturn]] void Fail(const std::string& text, int code = 2) {
    std::fprintf(stderr, "LinePeer: %s\n", text.c_str());
    std::exit(code);
}

std::vector<unsigned char> Hex(const std::string& text) {
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back((unsigned char)std::stoul(text.substr(i, 2), nullptr, 16));
    return out;
}

void WriteAll(const unsigned char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = gSocket ? ::send(gFd, p, n, MSG_NOSIGNAL) : ::write(gFd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            pollfd pfd{gFd, POLLOUT, 0};
            ::poll(&pfd, 1, 1000);
            continue;
        }
        if (w <= 0) Fail(std::string("write failed: ") + std::strerror(errno));
        p += w;
        n -= std::size_t(w);
    }
}

// One byte, or -1 after timeoutMs, or -2 when the line is closed.
int ReadByte(int timeoutMs) {
    pollfd pfd{gFd, POLLIN, 0};
    int r = ::poll(&pfd, 1, timeoutMs);
    if (r == 0) return -1;
    if (r < 0) return errno == EINTR ? -1 : -2;
    unsigned char c;
    ssize_t n = ::read(gFd, &c, 1);
    if (n == 1) return c;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return -1;
    return -2;
}

void Run(const std::string& step) {
    auto colon = step.find(':');
    std::string name = step.substr(0, colon);
    std::string arg = colon == std::string::npos ? std::string() : step.substr(colon + 1);
    using Clock = std::chrono::steady_clock;
    if (name == "expect") {
        auto want = Hex(arg);
        std::vector<unsigned char> got;
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (got.size() < want.size() || !std::equal(want.begin(), want.end(), got.end() - want.size())) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0) Fail("expected bytes " + arg + " did not arrive", 3);
            int c = ReadByte(left);
            if (c == -2) Fail("line closed while expecting " + arg, 3);
            if (c >= 0) got.push_back((unsigned char)c);
        }
    } else if (name == "first") {
        auto want = Hex(arg);
        std::vector<unsigned char> got;
        while (got.size() < want.size()) {
            int c = ReadByte(10000);
            if (c < 0) Fail("expected bytes " + arg + " did not arrive", 3);
            got.push_back((unsigned char)c);
        }
        if (got != want) Fail("the first bytes differ from " + arg, 4);
    } else if (name == "send") {
        auto bytes = Hex(arg);
        WriteAll(bytes.data(), bytes.size());
    } else if (name == "ack" || name == "nak") {
        unsigned char c = name == "ack" ? 0x06 : 0x15;
        WriteAll(&c, 1);
    } else if (name == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg.c_str())));
    } else if (name == "drain") {
        auto deadline = Clock::now() + std::chrono::milliseconds(std::atoi(arg.c_str()));
        while (Clock::now() < deadline) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (ReadByte(std::max(left, 1)) == -2) break;
        }
    } else if (name == "frames") {
        auto c1 = arg.find(':');
        auto c2 = arg.find(':', c1 + 1);
        long count = std::atol(arg.substr(0, c1).c_str());
        auto bytes = Hex(arg.substr(c1 + 1, c2 - c1 - 1));
        double rate = c2 == std::string::npos ? 0 : std::atof(arg.substr(c2 + 1).c_str());
        auto start = Clock::now();
        for (long i = 0; i < count; ++i) {
            if (rate > 0) std::this_thread::sleep_until(start + std::chrono::microseconds(long(i * 1e6 / rate)));
            WriteAll(bytes.data(), bytes.size());
        }
    } else if (name == "echoframe") {
        std::vector<unsigned char> frame;
        bool started = false;
        auto deadline = Clock::now() + std::chrono::seconds(10);
        for (;;) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0) Fail("no frame to echo", 3);
            int c = ReadByte(left);
            if (c == -2) Fail("line closed before a frame", 3);
            if (c < 0) continue;
            if (c == 0x02) started = true;
            if (started) frame.push_back((unsigned char)c);
            if (started && c == 0x03) break;
        }
        if (!arg.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg.c_str())));
        WriteAll(frame.data(), frame.size());
    } else if (name == "acks") {
        long n = std::atol(arg.c_str());
        for (long i = 0; i < n; ++i) {
            int c = ReadByte(10000);
            if (c < 0) Fail("no byte to acknowledge", 3);
            unsigned char ack = 0x06;
            WriteAll(&ack, 1);
        }
    } else if (name == "wait") {
        // The other side's closing shows only once no descriptor of ours holds the slave.
        if (gSlave >= 0) ::close(gSlave);
        gSlave = -1;
        auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline && ReadByte(100) != -2) {
        }
    } else if (name == "close") {
        ::close(gFd);
        gFd = -1;
    } else if (name == "reset") {
        linger l{1, 0};
        ::setsockopt(gFd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(gFd);
        gFd = -1;
    } else if (name == "hold") {
        for (;;) ::pause();
    } else if (name == "exit") {
        std::exit(0);
    } else {
        Fail("unknown step " + step);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) Fail("usage: LinePeer pty|tcp-listen|tcp-connect=PORT STEP...");
    std::string mode = argv[1];
    if (mode == "pty") {
        termios raw{};
        ::cfmakeraw(&raw);
        ::cfsetispeed(&raw, B19200);
        ::cfsetospeed(&raw, B19200);
        char name[256];
        if (::openpty(&gFd, &gSlave, name, &raw, nullptr) != 0) Fail("openpty failed");
        // The slave stays open here too, so that the master never reads EIO before the port opens it.
        std::printf("%s\n", name);
    } else if (mode == "tcp-listen") {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(s, (sockaddr*)&a, sizeof a) != 0 || ::listen(s, 1) != 0) Fail("cannot listen");
        socklen_t len = sizeof a;
        ::getsockname(s, (sockaddr*)&a, &len);
        std::printf("%d\n", ntohs(a.sin_port));
        std::fflush(stdout);
        pollfd pfd{s, POLLIN, 0};
        if (::poll(&pfd, 1, 10000) <= 0) Fail("nobody connected", 3);
        gFd = ::accept(s, nullptr, nullptr);
        ::close(s);
        gSocket = true;
    } else if (mode.rfind("tcp-connect=", 0) == 0) {
        int port = std::atoi(mode.c_str() + 12);
        gFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(port));
        if (::connect(gFd, (sockaddr*)&a, sizeof a) != 0) Fail("cannot connect", 3);
        gSocket = true;
        std::printf("connected\n");
    } else {
        Fail("unknown mode " + mode);
    }
    if (gSocket) {
        int one = 1;
        ::setsockopt(gFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    std::fflush(stdout);
    for (int i = 2; i < argc; ++i) Run(argv[i]);
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
