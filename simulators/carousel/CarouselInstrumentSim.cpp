// CarouselInstrumentSim: a carousel instrument at the far end of its serial line, for tests and benchmarks.
//
//   CarouselInstrumentSim [SWITCH...]
//
// Opens a pseudo-terminal pair (raw), prints the slave's path on the first line of standard output and plays the
// instrument on the master side: command frames (STX, address "S" or "T", command, data, ETX, two check
// characters) are checked and answered with NAK (wrong check) or ACK followed by a return frame (STX, status byte,
// the command, data, ETX, check); photometer lines ("*" ... CR LF) are answered with a "$" message-register reply;
// other bytes (the PIC's raw bytes) are taken and ignored. Answers: command 0x2F gives the firmware text "1.23";
// 0x29 (first error) the pending error as one data byte (code + 32 below 128, code - 96 from 128 on; 0 when none);
// every other command its data back. The status byte is 0x00 from the step processor, 0x80 from the temperature
// processor.
//
// Switches (each acts once unless said otherwise):
//   bad-check            the next return frame carries a wrong second check character
//   nak-once             the first command frame is answered with NAK (its repeat is acknowledged)
//   silence              nothing is ever answered (no ACK, no frames)
//   mute                 command frames are acknowledged, but no return frame follows (always)
//   cut-stx              the next return frame stops after three bytes; the whole frame follows at once
//   cut-ack              the next return frame stops after its first check character, cut by the ACK, and then
//                        follows whole
//   status=HEX           every return frame carries this status byte
//   other-error=HEX      the next return frame reports an error waiting on the other processor (0x7F from the
//                        step processor, 0xFF from the temperature processor); that processor's first error is HEX
//   answer-first         return frames are written before the ACK of their command (always)
//   exit-mid-frame       the next command frame is acknowledged, half a return frame follows, and the program ends
//   stream=N:RATE        command 0x33 is answered with N measurement frames (32 bytes each) at RATE frames per
//                        second (0: as fast as the line takes them) instead of one answer
//   photo-register=HEX4  the message register of photometer replies (default 0000)
//   photo-short          photometer replies are "$05" CR LF (too short for a message register)
// The program ends when it is killed, when the line fails, or after five minutes.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

int gFd = -1;

struct TSwitches {
    bool BadCheck = false;
    bool NakOnce = false;
    bool Silence = false;
    bool Mute = false;
    bool CutStx = false;
    bool CutAck = false;
    int Status = -1;
    int OtherError = -1;
    bool AnswerFirst = false;
    bool ExitMidFrame = false;
    int StreamCount = 0;
    int StreamRate = 0;
    std::string PhotoRegister = "0000";
    bool PhotoShort = false;
} gSw;

// The error the other processor reports when asked for its first error.
int gPendingOther = 0;
char gPendingOn = 0; // 'S' or 'T'

[[noreturn]] void Fail(const std::string& text, int code = 2) {
    std::fprintf(stderr, "CarouselInstrumentSim: %s\n", text.c_str());
    std::exit(code);
}

void WriteAll(const unsigned char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(gFd, p, n);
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
void WriteAll(const Bytes& b) { WriteAll(b.data(), b.size()); }
void WriteByte(unsigned char c) { WriteAll(&c, 1); }

// The two check characters of frame bytes (STX ... ETX).
std::pair<unsigned char, unsigned char> Check(const Bytes& frame) {
    unsigned char x = 0;
    for (std::size_t i = 1; i < frame.size(); ++i) x ^= frame[i];
    return {static_cast<unsigned char>(0x30 + (x >> 4)), static_cast<unsigned char>(0x30 + (x & 0x0F))};
}

Bytes ReturnFrame(unsigned char status, unsigned char command, const Bytes& data, bool badCheck = false) {
    Bytes f{0x02, status, command};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x03);
    auto [c1, c2] = Check(f);
    f.push_back(c1);
    f.push_back(badCheck ? static_cast<unsigned char>(c2 ^ 0x01) : c2);
    return f;
}

// One byte, -1 after timeoutMs.
int ReadByte(int timeoutMs) {
    pollfd pfd{gFd, POLLIN, 0};
    int r = ::poll(&pfd, 1, timeoutMs);
    if (r <= 0) return -1;
    unsigned char c;
    ssize_t n = ::read(gFd, &c, 1);
    if (n == 1) return c;
    // EIO: no one holds the other side open (yet); wait a little instead of spinning.
    if (n < 0 && errno == EIO) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return -1;
}

unsigned char EncodeError(int code) {
    return static_cast<unsigned char>(code < 128 ? code + 32 : code - 96);
}

void Stream(unsigned char status) {
    const auto start = Clock::now();
    for (int i = 0; i < gSw.StreamCount; ++i) {
        Bytes data(26);
        for (int k = 0; k < 26; ++k) data[k] = static_cast<unsigned char>(0x20 + ((i + k) % 90));
        WriteAll(ReturnFrame(status, 0x33, data));
        if (gSw.StreamRate > 0) {
            const auto due = start + std::chrono::microseconds(std::int64_t(i + 1) * 1000000 / gSw.StreamRate);
            std::this_thread::sleep_until(due);
        }
    }
}

void AnswerFrame(const Bytes& frame) {
    // frame: STX address command data... ETX (check characters already verified and removed)
    const char address = static_cast<char>(frame[1]);
    const unsigned char command = frame[2];
    const Bytes data(frame.begin() + 3, frame.end() - 1);
    if (gSw.Silence) return;
    if (gSw.NakOnce) {
        gSw.NakOnce = false;
        WriteByte(0x15);
        return;
    }
    unsigned char status = address == 'T' ? 0x80 : 0x00;
    if (gSw.Status >= 0) status = static_cast<unsigned char>(gSw.Status);
    Bytes answer;
    if (command == 0x2F) {
        answer = {'1', '.', '2', '3'};
    } else if (command == 0x29) {
        int code = 0;
        if (gPendingOn == address) {
            code = gPendingOther;
            gPendingOn = 0;
        }
        answer = {EncodeError(code)};
    } else {
        answer = data;
    }
    if (gSw.OtherError >= 0) {
        status = address == 'T' ? 0xFF : 0x7F;
        gPendingOther = gSw.OtherError;
        gPendingOn = address == 'T' ? 'S' : 'T';
        gSw.OtherError = -1;
    }
    if (gSw.Mute) {
        WriteByte(0x06);
        return;
    }
    if (gSw.ExitMidFrame) {
        WriteByte(0x06);
        Bytes whole = ReturnFrame(status, command, answer);
        WriteAll(whole.data(), whole.size() / 2);
        ::tcdrain(gFd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::exit(0);
    }
    if (command == 0x33 && gSw.StreamCount > 0) {
        WriteByte(0x06);
        Stream(status);
        return;
    }
    Bytes whole = ReturnFrame(status, command, answer, gSw.BadCheck);
    gSw.BadCheck = false;
    if (gSw.CutAck) {
        gSw.CutAck = false;
        WriteAll(whole.data(), whole.size() - 1);
        WriteByte(0x06);
        WriteAll(ReturnFrame(status, command, answer));
        return;
    }
    if (gSw.AnswerFirst) {
        WriteAll(whole);
        WriteByte(0x06);
        return;
    }
    WriteByte(0x06);
    if (gSw.CutStx) {
        gSw.CutStx = false;
        WriteAll(whole.data(), 3);
    }
    WriteAll(whole);
}

std::string PhotometerReply(const std::string& line) {
    if (gSw.PhotoShort) return "$05\r\n";
    std::string name;
    for (std::size_t i = 1; i < line.size() && line[i] >= 'A' && line[i] <= 'Z'; ++i) name += line[i];
    auto fields = [](int n, const char* prefix, int width) {
        std::string s;
        for (int i = 1; i <= n; ++i) {
            char buf[16];
            std::snprintf(buf, sizeof buf, ";%s%0*d", prefix, width, i);
            s += buf;
        }
        return s;
    };
    std::string body;
    if (name == "GDNO")
        body = fields(13, "X", 2);
    else if (name == "GFWV")
        body = fields(4, "", 3);
    else if (name == "GSNE" || name == "GSNO")
        body = fields(8, "X", 2);
    else if (name == "GFCD" || name == "GLSD")
        body = fields(6, "", 3);
    else if (name == "GDLC" || name == "GDADP")
        body = ";00042";
    return "$" + gSw.PhotoRegister + body + "\r\n";
}

void Serve() {
    const auto end = Clock::now() + std::chrono::minutes(5);
    Bytes frame;
    std::string line;
    enum { Idle, Body, CheckChars, Photo } state = Idle;
    int checkCount = 0;
    unsigned char checks[2] = {0, 0};
    while (Clock::now() < end) {
        int c = ReadByte(200);
        if (c < 0) continue;
        switch (state) {
        case Idle:
            if (c == 0x02) {
                frame = {0x02};
                state = Body;
            } else if (c == '*') {
                line = "*";
                state = Photo;
            }
            break;
        case Body:
            if (c == 0x02) {
                frame = {0x02};
                break;
            }
            frame.push_back(static_cast<unsigned char>(c));
            if (c == 0x03) {
                state = CheckChars;
                checkCount = 0;
            }
            break;
        case CheckChars:
            checks[checkCount++] = static_cast<unsigned char>(c);
            if (checkCount == 2) {
                state = Idle;
                auto [c1, c2] = Check(frame);
                if (frame.size() < 4 || c1 != checks[0] || c2 != checks[1]) {
                    if (!gSw.Silence) WriteByte(0x15);
                } else {
                    AnswerFrame(frame);
                }
            }
            break;
        case Photo:
            line += static_cast<char>(c);
            if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
                state = Idle;
                if (!gSw.Silence) {
                    std::string reply = PhotometerReply(line);
                    WriteAll(reinterpret_cast<const unsigned char*>(reply.data()), reply.size());
                }
            }
            break;
        }
    }
}

void ParseSwitch(const std::string& arg) {
    auto eq = arg.find('=');
    std::string name = arg.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
    if (name == "bad-check") gSw.BadCheck = true;
    else if (name == "nak-once") gSw.NakOnce = true;
    else if (name == "silence") gSw.Silence = true;
    else if (name == "mute") gSw.Mute = true;
    else if (name == "cut-stx") gSw.CutStx = true;
    else if (name == "cut-ack") gSw.CutAck = true;
    else if (name == "status") gSw.Status = int(std::stoul(value, nullptr, 16));
    else if (name == "other-error") gSw.OtherError = int(std::stoul(value, nullptr, 16));
    else if (name == "answer-first") gSw.AnswerFirst = true;
    else if (name == "exit-mid-frame") gSw.ExitMidFrame = true;
    else if (name == "stream") {
        auto colon = value.find(':');
        gSw.StreamCount = std::atoi(value.substr(0, colon).c_str());
        gSw.StreamRate = colon == std::string::npos ? 0 : std::atoi(value.substr(colon + 1).c_str());
    } else if (name == "photo-register") gSw.PhotoRegister = value;
    else if (name == "photo-short") gSw.PhotoShort = true;
    else Fail("unknown switch " + arg);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) ParseSwitch(argv[i]);
    termios raw{};
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&gFd, &slave, name, &raw, nullptr) != 0) Fail("openpty failed");
    // The slave stays open here too, so that the master does not fail while the other side opens and closes it.
    std::printf("%s\n", name);
    std::fflush(stdout);
    Serve();
    return 0;
}
