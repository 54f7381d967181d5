// CarouselInstrumentSim: a carousel instrument at the far end of its serial line, for tests and benchmarks.
// How to start it and what it plays: kUsage below, which --help prints.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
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
#include "simulators/EndWithParent.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

// The master side of the pseudo-terminal, opened by main before Serve starts. Reading and writing
// on the line both go through it.
int gFd = -1;

// Filled by ParseSwitch before the line opens, then read by the answering code. It is also running
// state: NakOnce, BadCheck, CutStx, CutAck and OtherError are put back when they have acted once.
// Where 0 is a real value, -1 stands for "not given".
struct TSwitches {
    bool BadCheck = false;
    bool NakOnce = false;
    bool Silence = false;
    bool Mute = false;
    bool CutStx = false;
    bool CutAck = false;
    // Stays in force for the whole run, unlike OtherError below. 0 is a valid status byte, so only
    // a negative value leaves the status to be chosen from the address.
    int Status = -1;
    int OtherError = -1;
    bool AnswerFirst = false;
    bool ExitMidFrame = false;
    int StreamCount = 0;
    int StreamRate = 0;
    std::string PhotoRegister = "0000";
    bool PhotoShort = false;
    bool Pic = false;
    std::string Series = "13";
    std::string ImageS, ImageT, LogPath;
    bool OldLoader = false;
    std::string Version = "V2.22";
    // Counted anew for each power-up; a negative value sets no limit.
    int PowerUpMax = -1;
    int NoPrompt = 0;
    // The number of fan queries that still show a turning fan. 0 means it stands from the first
    // query on, a negative value that it never stops. Commands 5 and 6 use up the same count.
    int Fan = 0;
    std::string Lid = "unlocked";
    int LidTimeouts = 0;
    // Each value is sent plus 22050 as a pair of characters, so small negative values can be given
    // too.
    int MParams[3] = {0, 1, 1};
    int Eeprom = 5;
    unsigned Serials[2] = {0x01020304u, 0x0A0B0C0Du};
    unsigned Stats[2] = {7, 65791};
    bool PhotoGainStuck = false;
    bool PhotoLedStuck = false;
    int FirstError = 0;
    bool Ident = false;
    int SelfTestDelay = 100;
    std::string SelfTestSilent;
    int SelfTestError = -1;
    int UnaskedLid = -1;
    int UnaskedOverheat = -1;
    int UnaskedGarbage = -1;
    bool LidOpen = false;
    int ErrorFrameCmd = -1;
    int ErrorFrameStatus = 0;
    // Percent of real time for waits that go through Scaled. ParseSwitch keeps it at 1 or more.
    // The delays handed to Later are not scaled.
    int TimeScale = 100;
    std::vector<int> Filled;
    // Tells "filled=" with an empty list, an empty carousel, from a missing switch, which makes
    // every position sought count as filled.
    bool FilledGiven = false;
    bool AdjustStuck = false;
    bool SeekAbort = false;
    std::string SeekData;
    std::vector<int> SeekChannels{0, 1, 2, 3, 4, 5};
    bool NoCalibration = false;
    // Compared with a count that Push raises first, so 1 means the first measurement frame, and 0
    // or -1 never matches.
    int CorruptMeasurement = -1;
    int ProgramPause = 0;
} gSw;

FILE* gLog = nullptr;
void Log(const std::string& line) {
    if (!gLog) return;
    std::fprintf(gLog, "%s\n", line.c_str());
    // Flushed line by line, so that a test can read the log while the simulator runs and no line
    // is lost when a signal ends the process.
    std::fflush(gLog);
}
std::string HexOf(const std::vector<unsigned char>& b) {
    std::string s;
    char buf[4];
    for (auto c : b) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        s += buf;
    }
    return s;
}

// The error the other processor reports when asked for its first error.
int gPendingOther = 0;
// The processor holding gPendingOther, or 0 for none. AnswerFrame sets it when it reports an error
// on the other processor, and clears it when that processor is asked with 0x29.
char gPendingOn = 0; // 'S' or 'T'

[[noreturn]] void Fail(const std::string& text, int code = 2) {
    std::fprintf(stderr, "CarouselInstrumentSim: %s\n", text.c_str());
    std::exit(code);
}

// With TN_FUZZ_SEEDS naming a folder, the first bytes the instrument sends are also kept there, as a seed of the
// carousel frame reader's fuzz target (fuzz/seeds/make_corpus.py gathers them): one file per run, whose first byte
// is the target's choice of piece size (4 bytes).
void KeepSent(const unsigned char* p, std::size_t n) {
    // Counts only bytes of the line; the leading piece-size byte is not part of it.
    constexpr std::size_t Most = 4096;
    static std::size_t kept = 0;
    // The initialiser runs on the first call only, so the file is created once per process.
    // Without the variable, or when opening fails, it yields -1 and every later call returns at
    // once.
    static const int fd = [] {
        const char* root = std::getenv("TN_FUZZ_SEEDS");
        if (!root || !*root) return -1;
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(root) / "carousel_frame";
        // The error_code overload keeps a failure from throwing. If the folder cannot be made, the
        // open below fails and the run goes on without a seed.
        std::filesystem::create_directories(folder, ec);
        const std::string file = (folder / ("sim-" + std::to_string(::getpid()))).string();
        const int made = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const unsigned char piece = 3;
        if (made >= 0 && ::write(made, &piece, 1) != 1) return -1;
        return made;
    }();
    if (fd < 0 || kept >= Most) return;
    // Shortens only what is kept, since n is this function's own copy: with 4090 bytes kept and a
    // 32-byte frame, 6 bytes are stored while WriteAll still sends all 32.
    n = std::min(n, Most - kept);
    if (::write(fd, p, n) == ssize_t(n)) kept += n;
}

// Returns only when all n bytes are written, so a frame and the ACK after it keep their order on
// the line. Short writes continue at the first unsent byte. A line that fails ends the program.
void WriteAll(const unsigned char* p, std::size_t n) {
    KeepSent(p, n);
    while (n > 0) {
        ssize_t w = ::write(gFd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            // Waits up to a second for room. The result of poll does not matter, because the write
            // is tried again either way and decides what happens.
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
    // Starts at 1 to leave out STX but takes in ETX, so the frame must be passed with its ETX and
    // without check characters. For 02 53 2F 03 the XOR is 7F, giving the characters 37 and 3F.
    // Both always lie in 30 to 3F and cannot be taken for STX or ETX.
    for (std::size_t i = 1; i < frame.size(); ++i) x ^= frame[i];
    return {static_cast<unsigned char>(0x30 + (x >> 4)), static_cast<unsigned char>(0x30 + (x & 0x0F))};
}

// Builds STX, status, command, data, ETX and the two check characters, so a frame is six bytes
// longer than its data. Nothing is escaped: data holding an ETX would end the frame early for a
// reader that works as Serve does.
Bytes ReturnFrame(unsigned char status, unsigned char command, const Bytes& data, bool badCheck = false) {
    Bytes f{0x02, status, command};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x03);
    auto [c1, c2] = Check(f);
    f.push_back(c1);
    // Flipping the lowest bit gives a wrong character that is still in the range of valid check
    // characters, so the frame keeps its form and fails only the comparison.
    f.push_back(badCheck ? static_cast<unsigned char>(c2 ^ 0x01) : c2);
    return f;
}

// One byte, -1 after timeoutMs.
int ReadByte(int timeoutMs) {
    pollfd pfd{gFd, POLLIN, 0};
    int r = ::poll(&pfd, 1, timeoutMs);
    // A time-out and a failed poll look the same to Serve, which does its timed work and calls
    // again.
    if (r <= 0) return -1;
    unsigned char c;
    ssize_t n = ::read(gFd, &c, 1);
    if (n == 1) return c;
    // EIO: no one holds the other side open (yet); wait a little instead of spinning.
    if (n < 0 && errno == EIO) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return -1;
}

unsigned char EncodeError(int code) {
    // Keeps the result clear of control characters such as STX and ETX: code 5 becomes 37, code
    // 130 becomes 34.
    return static_cast<unsigned char>(code < 128 ? code + 32 : code - 96);
}

// Runs to its end before it returns, so during a stream Serve reads no input and sends no timed
// frames.
void Stream(unsigned char status) {
    const auto start = Clock::now();
    for (int i = 0; i < gSw.StreamCount; ++i) {
        Bytes data(26);
        // The pattern moves on by one with each frame, so neighbouring frames differ and a lost or
        // repeated one shows. The values stay within 0x20 to 0x79, clear of the framing bytes.
        for (int k = 0; k < 26; ++k) data[k] = static_cast<unsigned char>(0x20 + ((i + k) % 90));
        WriteAll(ReturnFrame(status, 0x33, data));
        if (gSw.StreamRate > 0) {
            // Reckoned from the start of the stream, not from the last frame, so that late
            // wake-ups do not add up. At 200 frames per second frame 0 is followed by a wait until
            // 5 ms, frame 199 by one until 1 s. The 64-bit product is needed because 32 bits would
            // overflow after 2147 frames.
            const auto due = start + std::chrono::microseconds(std::int64_t(i + 1) * 1000000 / gSw.StreamRate);
            std::this_thread::sleep_until(due);
        }
    }
}


// ---- The instrument behind its PIC

struct TProcessor {
    char Address = 'S';
    // False means the processor sits in its ROM loader: raw bytes then reach LoaderByte and
    // command frames get no answer. PowerUpByte sets it, the PIC's reset byte clears it.
    bool Running = false;
    // The full 16-bit address space. Neither power-up nor reset touches it, so a loaded image
    // stays until records overwrite it.
    std::vector<unsigned char> Memory = std::vector<unsigned char>(0x10000, 0xFF);
    std::string Line;     // loader command line so far
    bool Loading = false; // taking Intel HEX records
    std::string Record;
    // Data records taken in the current load. The end record is not counted, nor is a damaged one;
    // the number goes into the log line.
    int Records = 0;
    std::string Mcon = "00";
    // Starts again at 0 only when the processor comes out of its loader, not on a repeated
    // power-up byte.
    int PowerUpReplies = 0;
};
TProcessor gStep, gTemp;
bool gPicEnabled = false;
// 'S', 'T' or 0 for none yet. It changes only while the PIC is enabled and outlasts a disable, so
// enabling again brings back the same selection.
char gSelected = 0;
// The clock's value at the moment gClockSet. ClockNow adds the whole seconds passed since, so both
// must be set together.
std::uint64_t gClockBase = 0;
Clock::time_point gClockSet = Clock::now();
bool gTransparent = false;
bool gLidLocked = false;
bool gLidOpen = false;
int gFanQueries = 0;
std::string gPhotoLED = "00000";
// Gains by channel, as the five-character texts that are sent back. A channel never set is missing
// here and reads as "00042".
std::map<int, std::string> gPhotoGains;

// Null until a processor has been selected, so callers test it before use.
TProcessor* Selected() { return gSelected == 'S' ? &gStep : gSelected == 'T' ? &gTemp : nullptr; }
TProcessor* ByAddress(char a) { return a == 'S' ? &gStep : a == 'T' ? &gTemp : nullptr; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One Intel HEX record into memory; false when damaged. end is set by the end record.
bool ApplyRecord(TProcessor& p, const std::string& rec, bool& end) {
    end = false;
    // The shortest record, ":00000001FF", has 11 characters. After the colon the digits must come
    // in pairs.
    if (rec.size() < 11 || rec[0] != ':' || (rec.size() - 1) % 2 != 0) return false;
    std::vector<unsigned char> b;
    for (std::size_t i = 1; i + 1 < rec.size(); i += 2) {
        int hi = HexValue(rec[i]), lo = HexValue(rec[i + 1]);
        if (hi < 0 || lo < 0) return false;
        b.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    // Five bytes stand around the data: the count itself, two for the address, the type and the
    // checksum.
    if (b.size() != std::size_t(b[0]) + 5) return false;
    // The checksum brings the sum of all bytes to 0 modulo 256. For the end record 00 00 00 01 FF
    // the sum is 0x100, which the cast cuts to 0.
    unsigned char sum = 0;
    for (auto c : b) sum = static_cast<unsigned char>(sum + c);
    if (sum != 0) return false;
    const unsigned address = unsigned(b[1]) << 8 | b[2];
    if (b[3] == 1) {
        end = true;
        return true;
    }
    // Only data and end records are taken. Extended address records count as damaged; the 64 KB of
    // memory need none.
    if (b[3] != 0) return false;
    // A record that runs past 0xFFFF goes on at address 0 instead of writing outside the memory.
    for (std::size_t i = 0; i < b[0]; ++i) p.Memory[(address + i) & 0xFFFF] = b[4 + i];
    return true;
}

// Puts an image in place before the line opens, as if it had been downloaded earlier. Blank lines
// and CR LF endings are accepted, reading stops at the end record, and a file without one is taken
// as it is. A damaged line ends the program.
void LoadImageFile(TProcessor& p, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        bool end = false;
        if (!ApplyRecord(p, line, end)) Fail("damaged image " + path);
        if (end) break;
    }
}

unsigned Crc16(const std::vector<unsigned char>& m, unsigned last) {
    unsigned crc = 0xFFFF;
    // last is included, so 0 covers one byte. The size test holds when a loader command names an
    // address beyond the memory.
    for (unsigned i = 0; i <= last && i < m.size(); ++i) {
        crc ^= unsigned(m[i]) << 8;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return crc;
}

void WriteText(const std::string& t) { WriteAll(reinterpret_cast<const unsigned char*>(t.data()), t.size()); }

// Answers one finished command line. The replies repeat the line and end with the "> " prompt,
// except for "L", which stays silent and only turns the following bytes into records.
void LoaderLine(TProcessor& p, const std::string& line) {
    Log(std::string("LOADER ") + p.Address + " " + line);
    if (line.size() >= 4 && line[0] == 'C' && line[1] == ' ') {
        // "C 0 XXXX"
        const auto sp = line.rfind(' ');
        // Takes the number after the last space as the end address; the sum always begins at
        // address 0. "C 0 1FFF" covers the first 8192 bytes.
        const unsigned last = unsigned(std::strtoul(line.substr(sp + 1).c_str(), nullptr, 16));
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X", Crc16(p.Memory, last));
        WriteText(line + "\r\nCRC = " + buf + "\r\n> ");
    } else if (line.size() >= 3 && line[0] == 'W' && line[1] == ' ') {
        // Kept as text, not as a number, so "R" gives back exactly what was written.
        p.Mcon = line.substr(2);
        WriteText(line + "\r\n\r\n> ");
    } else if (line == "R " || line == "R") {
        WriteText(line + "\r\n" + p.Mcon + "\r\n> ");
    } else if (line == "L") {
        p.Loading = true;
        p.Record.clear();
        p.Records = 0;
    } else if (!line.empty()) {
        WriteText(line + "\r\n?\r\n> ");
    }
}

// Takes raw bytes for a processor in its loader. While Loading is set every byte belongs to a
// record, even 0x03; otherwise bytes build a command line that CR ends.
void LoaderByte(TProcessor& p, unsigned char c) {
    if (p.Loading) {
        // LF ends a record and a CR before it is dropped. A blank line is not a valid record and
        // so ends the load as damaged.
        if (c == '\n') {
            std::string rec = p.Record;
            if (!rec.empty() && rec.back() == '\r') rec.pop_back();
            p.Record.clear();
            bool end = false;
            if (!ApplyRecord(p, rec, end)) {
                // From here the rest of the download is read as command lines, and each gets the
                // "?" answer. The log line tells how many good records came before.
                p.Loading = false;
                Log(std::string("LOADFAIL ") + p.Address + " " + std::to_string(p.Records));
                return;
            }
            if (end) {
                p.Loading = false;
                Log(std::string("LOADED ") + p.Address + " " + std::to_string(p.Records));
                return;
            }
            ++p.Records;
        } else {
            p.Record += static_cast<char>(c);
        }
        return;
    }
    if (c == 0x03) {
        // Ctrl-C throws away a half-typed command before the banner, so the next line starts
        // clean.
        p.Line.clear();
        Log(std::string("LOADER ") + p.Address + " ^C");
        WriteText(gSw.OldLoader ? "\r\nDS5000 LOADER VERSION 2.1  COPYRIGHT (C) 1988 DALLAS SEMICONDUCTOR\r\n> "
                                : "\r\nDS5000 LOADER VERSION 2.3  COPYRIGHT (C) 1988,1990 DALLAS SEMICONDUCTOR\r\n> ");
        return;
    }
    if (c == '\r') {
        const std::string line = p.Line;
        p.Line.clear();
        if (!line.empty()) LoaderLine(p, line);
        return;
    }
    // Other control characters are dropped. This also removes the LF after a CR, which would
    // otherwise start the next command.
    if (c >= 0x20 && c < 0x7F) p.Line += static_cast<char>(c);
}

// Frames written later (the self test's end, frames the instrument sends unasked), with what happens then.
struct TLater {
    Clock::time_point When;
    Bytes Frame;
    // A plain function pointer, so only a lambda without captures fits; it works on the globals.
    void (*Then)() = nullptr;
};
std::vector<TLater> gLater;

// Queues a frame for WriteDue, ms of real time from now. While an entry waits, Serve polls every
// millisecond instead of every 200, which keeps the frame near its time.
void Later(int ms, Bytes frame, void (*then)() = nullptr) {
    gLater.push_back({Clock::now() + std::chrono::milliseconds(ms), std::move(frame), then});
}

void WriteDue() {
    const auto now = Clock::now();
    // After an erase the next entry has moved to the same index, so i goes up only when nothing
    // was removed. Entries due in the same pass go out in the order they were queued, not by their
    // times.
    for (std::size_t i = 0; i < gLater.size();) {
        if (gLater[i].When <= now) {
            TLater due = gLater[i];
            gLater.erase(gLater.begin() + std::ptrdiff_t(i));
            // The state changes before its frame leaves: the lid already counts as open when the
            // lid-status frame is written.
            if (due.Then) due.Then();
            WriteAll(due.Frame);
        } else {
            ++i;
        }
    }
}

void PowerUpByte(TProcessor& p) {
    if (!gPicEnabled || Selected() != &p) return;
    // Only the step from loader to firmware starts the timers for unasked frames and resets the
    // reply count. A further power-up byte to a running processor gets just another version reply.
    const bool first = !p.Running;
    if (first) p.PowerUpReplies = 0;
    p.Running = true;
    p.Line.clear();
    p.Loading = false;
    if (first && p.Address == 'T' && gSw.UnaskedLid >= 0)
        Later(gSw.UnaskedLid, ReturnFrame(0x80, 0x2C, {'!'}), [] { gLidOpen = true; });
    if (first && p.Address == 'S' && gSw.UnaskedOverheat >= 0) Later(gSw.UnaskedOverheat, ReturnFrame(0x00, 0x3A, {'!'}));
    if (first && p.Address == 'T' && gSw.UnaskedGarbage >= 0) Later(gSw.UnaskedGarbage, Bytes{'A'});
    // The processor runs all the same, it only stops replying: with a limit of 2 the third
    // power-up byte gets no frame.
    if (gSw.PowerUpMax >= 0 && p.PowerUpReplies >= gSw.PowerUpMax) return;
    ++p.PowerUpReplies;
    WriteAll(ReturnFrame(p.Address == 'T' ? 0x80 : 0x00, 0x2F,
                         Bytes(gSw.Version.begin(), gSw.Version.end())));
}

// A byte outside frames and photometer lines, with the PIC in the line.
void PicByte(unsigned char c) {
    char buf[8];
    switch (c) {
    case 0x12: case 0xD8: case 0xDB: case 0xDC: case 0x14: case 0x15: case 0x16: case 0x17: case 0x18: case 0x19:
        std::snprintf(buf, sizeof buf, "%02X", c);
        // Written before the byte takes effect, so the log also shows bytes that a disabled PIC
        // ignores.
        Log(std::string("PIC ") + buf);
        break;
    default: break;
    }
    switch (c) {
    case 0x12:
        // The first series' PIC has no enable byte and is never cut off.
        if (!(gSw.Ident && gSw.Series == "11")) gPicEnabled = false;
        return;
    case 0xD8: case 0xDB: case 0xDC:
        if (gSw.Ident) {
            // An unknown series name gives 0x00. That cannot equal c here, which is one of the
            // three enable bytes, so such a PIC never enables.
            const unsigned char own = gSw.Series == "12" ? 0xD8 : gSw.Series == "130S" ? 0xDC
                                      : (gSw.Series == "13" || gSw.Series == "PT2") ? 0xDB : 0x00;
            if (c == own) gPicEnabled = true;
            return;
        }
        gPicEnabled = true;
        return;
    case 0x15: if (gPicEnabled) gSelected = 'S'; return;
    case 0x14: if (gPicEnabled) gSelected = 'T'; return;
    case 0x18: PowerUpByte(gStep); return;
    case 0x16: PowerUpByte(gTemp); return;
    // A reset works only on the selected processor and puts it back into its loader with its
    // memory kept.
    case 0x19: if (gPicEnabled && gSelected == 'S') gStep.Running = false; return;
    case 0x17: if (gPicEnabled && gSelected == 'T') gTemp.Running = false; return;
    default: break;
    }
    if (!gPicEnabled) return;
    if (TProcessor* p = Selected())
        if (!p->Running) LoaderByte(*p, c);
}

// Two base-210 digits, each raised by 32 to stay clear of control characters: 1200 is 5 * 210 +
// 150 and becomes 37, 182. v must lie between 0 and 47039, or the first digit no longer fits its
// byte.
Bytes Pair(int v) { return {static_cast<unsigned char>(v / 210 + 32), static_cast<unsigned char>(v % 210 + 32)}; }
int DecodePair(unsigned char a, unsigned char b) { return (a - 32) * 210 + (b - 32); }

std::uint64_t ClockNow() {
    return gClockBase + std::uint64_t(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - gClockSet).count());
}

// The running firmware's answer: false when the command gets only the ACK.
bool FirmwareAnswer(char address, unsigned char command, const Bytes& data, unsigned char& reply, Bytes& answer) {
    // Both counters run for the life of the process, and prompts counts the requests to both
    // processors together.
    static int prompts = 0, unlocks = 0;
    // Most commands are answered under their own number; the cases that differ set reply
    // themselves.
    reply = command;
    const bool step = address == 'S';
    // Gives -1 for a missing byte, so that an absent argument is not taken for the value 0.
    auto arg = [&](std::size_t i) { return i < data.size() ? int(data[i]) - 32 : -1; };
    switch (command) {
    case 0xFC:
        // With 2, the first two requests are only acknowledged and the third is answered. A
        // negative value returns before anything is counted.
        if (gSw.NoPrompt < 0 || prompts++ < gSw.NoPrompt) return false;
        answer = {static_cast<unsigned char>(address)};
        return true;
    case 0x2E:
        if (data.size() == 8) {
            std::uint64_t v = 0;
            // Setting takes the most significant byte first, reading back below gives the least
            // significant first: 258 is set as the values 0, 0, 1, 2 and read as 2, 1, 0, 0, each
            // as a pair.
            for (int k = 0; k < 4; ++k) v = v << 8 | unsigned(DecodePair(data[2 * k], data[2 * k + 1]) & 0xFF);
            gClockBase = v;
            gClockSet = Clock::now();
            answer = data;
        } else {
            const std::uint64_t v = ClockNow();
            for (int k = 0; k < 4; ++k) {
                Bytes p = Pair(int((v >> (8 * k)) & 0xFF));
                answer.insert(answer.end(), p.begin(), p.end());
            }
        }
        return true;
    case 0x1E: {
        // Repeats the second and third data bytes before the value. Every address reads the same
        // value from the switch.
        if (data.size() >= 3) answer = {data[1], data[2]};
        Bytes v = Pair(gSw.Eeprom);
        answer.insert(answer.end(), v.begin(), v.end());
        return true;
    }
    default: break;
    }
    // The same number can mean different things on the two processors: 6 gets no answer from the
    // step processor but a fan value from the other. The step processor's commands must therefore
    // be settled before the second switch.
    if (step) {
        switch (command) {
        case 26: reply = 8; answer = {static_cast<unsigned char>(arg(0) + 33)}; return true;
        case 241: case 6: case 49: case 1: return false;
        case 57: gTransparent = arg(0) == 3; return false;
        case 43: {
            answer = Pair(int(gSw.Stats[0]));
            // The second number goes out as four pairs, one per byte, highest first: 65791 is
            // 0x000100FF and is sent as 0, 1, 0, 255.
            for (int shift = 24; shift >= 0; shift -= 8) {
                Bytes p = Pair(int((gSw.Stats[1] >> shift) & 0xFF));
                answer.insert(answer.end(), p.begin(), p.end());
            }
            return true;
        }
        case 28: answer = data; return true;
        case 7: reply = 17; answer = data; return true;
        case 10: {
            reply = 17;
            // Drops the first data byte, and the test for empty data keeps the start from passing
            // the end. The rest is sent twice, then the first byte's value follows as a pair, all
            // under command 17.
            Bytes values(data.begin() + (data.empty() ? 0 : 1), data.end());
            answer = values;
            answer.insert(answer.end(), values.begin(), values.end());
            Bytes p = Pair(data.empty() ? 0 : data[0] - 32);
            answer.insert(answer.end(), p.begin(), p.end());
            return true;
        }
        default: answer = data; return true;
        }
    }
    switch (command) {
    case 5: {
        // With fan=2 the first two queries give 900 and the later ones 0. A negative setting skips
        // the count, so the fan never stops.
        const int v = (gSw.Fan >= 0 && gFanQueries++ >= gSw.Fan) ? 0 : 900;
        Bytes p = Pair(v);
        answer = p;
        for (int i = 0; i < 3; ++i) answer.insert(answer.end(), {0x20, 0x20});
        answer.insert(answer.end(), p.begin(), p.end());
        return true;
    }
    case 6: {
        const int v = (gSw.Fan >= 0 && gFanQueries++ >= gSw.Fan) ? 0 : 9000;
        answer = Pair(v);
        for (int i = 0; i < 3; ++i) answer.insert(answer.end(), {0x20, 0x20});
        return true;
    }
    case 45: {
        const bool stuck = gSw.Lid.rfind("stuck", 0) == 0;
        // Only unlock requests are counted. One that goes unanswered also leaves the lock as it
        // was, since the return comes before the change.
        if (arg(0) == 1 && unlocks++ < gSw.LidTimeouts) return false;
        if (!stuck && arg(0) == 0) gLidLocked = true;
        if (!stuck && arg(0) == 1) gLidLocked = false;
        // An argument other than 0 or 1 changes nothing and so works as a query: a blank for
        // locked, "!" for unlocked.
        answer = {static_cast<unsigned char>(gLidLocked ? ' ' : '!')};
        return true;
    }
    case 44: answer = {static_cast<unsigned char>(gLidOpen ? '!' : ' ')}; return true;
    case 245: {
        // The layout depends on the series: series names other than 11 and 12 put one more byte
        // before the three values.
        if (gSw.Series != "11" && gSw.Series != "12") answer = {0x20};
        for (int v : gSw.MParams) {
            // 22050 is 105 * 210, the offset that lets a value be negative: 0 is sent as the bytes
            // 137, 32 and -1 as 136, 241.
            Bytes p = Pair(v + 22050);
            answer.insert(answer.end(), p.begin(), p.end());
        }
        return true;
    }
    case 29:
        for (unsigned n : gSw.Serials)
            for (int shift = 24; shift >= 0; shift -= 8) {
                Bytes p = Pair(int((n >> shift) & 0xFF));
                answer.insert(answer.end(), p.begin(), p.end());
            }
        return true;
    case 1: case 16: case 13: case 8: return false;
    default: answer = data; return true;
    }
}


// ---- Runs: temperature control, seeks, the downloaded programs and calibration readings

int Scaled(int instrumentMs) { return std::max(1, instrumentMs * gSw.TimeScale / 100); }

// As Pair with a third base-210 digit, 44100 being 210 * 210: 2000 has the digits 0, 9, 110 and
// becomes 32, 41, 142.
Bytes Triple(int v) {
    return {static_cast<unsigned char>(v / 44100 + 32), static_cast<unsigned char>((v / 210) % 210 + 32),
            static_cast<unsigned char>(v % 210 + 32)};
}
void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
bool Family13() { return gSw.Series == "13" || gSw.Series == "PT2" || gSw.Series == "130S"; }
int Channels() { return Family13() ? 6 : 3; }
// The data bytes before the channel values, used for the 1.3 family only. The fields written first
// take 4 bytes, so 130S needs no filling and the others get 4 blanks.
int HeaderLength() { return gSw.Series == "130S" ? 4 : 8; }

struct TRunSegment {
    int Target = 0;
    // 1 and 3 give one acquisition per pass of the segment, 2 gives three, other values give none.
    int Mode = 0;
};
struct TRunProgram {
    int Cycles = 0;
    std::vector<TRunSegment> Segments;
};
// Filled line by line by LoadProgramLine and kept after a run, so another start plays the programs
// again.
std::vector<TRunProgram> gPrograms;
// Segment lines still expected for the last program. At 0 the next line is read as the start of
// another program.
int gSegmentsLeft = 0;

bool gReadings = false;
double gChamber = 25.0, gTarget = 0;
Clock::time_point gNextReading;

enum class TEngine { Idle, Seek, Run };
TEngine gEngine = TEngine::Idle;
// The command that closes the seek in progress. Each start function sets it, so that StopSeek can
// end any kind of seek with the right frame.
unsigned char gSeekFinal = 0x09;
Bytes gSeekStopData{0x20}; // the final return's data after a stop
struct TOut {
    Bytes Frame;
    int PauseMs = 0; // a pause of the instrument instead of a frame
};
// Seeks queue all their frames at once, a run only one chunk at a time. EngineTick sends the
// entries singly, and a stop empties what has not been sent yet.
std::deque<TOut> gOut; // frames of the step processor in order
Clock::time_point gNextOut;
// The positions found by the last cross seek, which the next run measures. A single or
// multi-channel seek leaves it alone.
std::vector<int> gFilledNow;
// gPhase is 0 before the calibration values, 1 between programs and 2 within one. gAcq counts
// acquisitions over a run, while gMeasurements keeps counting across runs.
int gPhase = 0, gProg = 0, gCycle = 0, gSeg = 0, gAcq = 0, gMeasurements = 0;
bool gStopRun = false, gEndProgram = false;
bool gCalibrationMode = false;
Clock::time_point gNextCalibration;

void Push(unsigned char command, const Bytes& data = {}) {
    // The count goes up only for 0x33 because of the short circuit, and it follows the order of
    // queuing. Frames from Stream do not pass through here.
    const bool spoil = command == 0x33 && ++gMeasurements == gSw.CorruptMeasurement;
    gOut.push_back({ReturnFrame(0x00, command, data, spoil), 0});
}

// Lets a test tell from a value where it came from: index 2, channel 1, acquisition 3 gives 1213.
int MeasurementValue(int index, int channel, int acquisition) { return 1000 + 100 * index + 10 * channel + acquisition; }

Bytes TemperatureData(double temperature) {
    Bytes d{32 + 2};
    // The temperature is in steps of 1/32 degree, rounded to the nearest: 37.5 degrees becomes
    // 1200.
    Append(d, Pair(int(temperature * 32 + 0.5)));
    return d;
}

Bytes MeasurementData(int index, double temperature) {
    // The index is sent counting from 1. With the header filled to 8 bytes, six triples make 26
    // data bytes; 130S has 22 and the older series 16.
    Bytes d{32 + 2, static_cast<unsigned char>(index + 33)};
    Append(d, Pair(int(temperature * 32 + 0.5)));
    if (Family13()) {
        while (int(d.size()) < HeaderLength()) d.push_back(' ');
        for (int c = 0; c < Channels(); ++c) Append(d, Triple(MeasurementValue(index, c, gAcq)));
    } else {
        for (int c = 0; c < 3; ++c) Append(d, Pair(MeasurementValue(index, c, gAcq)));
        for (int c = 0; c < 3; ++c) Append(d, Pair(2816));
    }
    return d;
}

Bytes CalibrationReadingData(double temperature, int reading) {
    // Same layout as a measurement but with a blank in place of the index. The older series have
    // no second group of pairs here.
    Bytes d{32 + 2, ' '};
    Append(d, Pair(int(temperature * 32 + 0.5)));
    if (Family13()) {
        while (int(d.size()) < HeaderLength()) d.push_back(' ');
        for (int c = 0; c < 6; ++c) Append(d, Triple(2000 + 10 * c + reading));
    } else {
        for (int c = 0; c < 3; ++c) Append(d, Pair(2000 + 10 * c + reading));
    }
    return d;
}

// Gives the filled positions below count, in the order of the switch: "filled=3,1,9" with a count
// of 8 gives 3, 1. That order decides which index a position gets in the measurements.
std::vector<int> FilledOf(int count) {
    std::vector<int> filled;
    if (gSw.FilledGiven) {
        for (int p : gSw.Filled)
            if (p < count) filled.push_back(p);
    } else {
        for (int p = 0; p < count; ++p) filled.push_back(p);
    }
    return filled;
}

// Queues the whole seek at once: one frame per position, then the result. EngineTick spaces the
// frames out, so a stop can still cut off those not sent.
void StartCrossSeek(int count) {
    gOut.clear();
    gEngine = TEngine::Seek;
    gSeekFinal = 0x09;
    const std::vector<int> filled = FilledOf(count);
    gFilledNow = filled;
    for (int p = 0; p < count; ++p) {
        const bool found = std::find(filled.begin(), filled.end(), p) != filled.end();
        Push(0x0A, {static_cast<unsigned char>(p + 32), static_cast<unsigned char>(found ? '!' : ' '), 32,
                    static_cast<unsigned char>(found ? 33 : 32)});
        if (gSw.SeekAbort) {
            Push(0x37);
            Push(0x09, {0x20});
            return;
        }
    }
    Bytes result;
    if (!gSw.SeekData.empty()) {
        // Reads two hex digits per byte and leaves out a single digit at the end. The bytes are
        // sent unchecked, so a test can give a result that does not match the reported positions.
        for (std::size_t i = 0; i + 1 < gSw.SeekData.size(); i += 2)
            result.push_back(static_cast<unsigned char>(std::stoul(gSw.SeekData.substr(i, 2), nullptr, 16)));
    } else {
        // The count comes first, then the positions, each plus 32: positions 0 and 2 give 34, 32,
        // 34.
        result.push_back(static_cast<unsigned char>(filled.size() + 32));
        for (int p : filled) result.push_back(static_cast<unsigned char>(p + 32));
    }
    Push(0x09, result);
    gNextOut = Clock::now() + std::chrono::milliseconds(Scaled(100));
}

// Reports one position and closes with 0x08. Neither seek-abort nor seek-data acts here, and the
// positions to be measured stay those of the last cross seek.
void StartSingleSeek(int position) {
    gOut.clear();
    gEngine = TEngine::Seek;
    gSeekFinal = 0x08;
    const std::vector<int> filled = FilledOf(32);
    const bool found = std::find(filled.begin(), filled.end(), position) != filled.end();
    Push(0x0A, {static_cast<unsigned char>(position + 32), static_cast<unsigned char>(found ? '!' : ' '), 32,
                static_cast<unsigned char>(found ? 33 : 32)});
    Push(0x08, {static_cast<unsigned char>(position + 32)});
    gNextOut = Clock::now() + std::chrono::milliseconds(Scaled(100));
}

// The data of a multi-channel result: the position, on the 1.3 family two bytes of its own, then one flag per
// channel ("!" seen, " " not) for six channels.
Bytes MultiChannelData(int position, bool filled) {
    Bytes d{static_cast<unsigned char>(position + 32)};
    if (Family13()) d.insert(d.end(), {32, 32});
    for (int c = 0; c < 6; ++c) {
        // A channel sees something only if the position is filled and the channel is listed, so an
        // empty position gives six blanks whatever seek-channels says.
        const bool seen = filled && std::find(gSw.SeekChannels.begin(), gSw.SeekChannels.end(), c) != gSw.SeekChannels.end();
        d.push_back(seen ? '!' : ' ');
    }
    return d;
}

void StartMultiChannelSeek(int position) {
    gOut.clear();
    gEngine = TEngine::Seek;
    gSeekFinal = 0x0B;
    // Kept for a later stop, which must name the position of this seek with no channel seeing it.
    gSeekStopData = MultiChannelData(position, false);
    const std::vector<int> filled = FilledOf(32);
    const bool found = std::find(filled.begin(), filled.end(), position) != filled.end();
    Push(0x32, TemperatureData(40));
    if (gSw.SeekAbort) {
        Push(0x37);
        Push(0x0B, gSeekStopData);
        return;
    }
    Bytes result = MultiChannelData(position, found);
    if (!gSw.SeekData.empty()) {
        // The given bytes replace the whole result, the position included.
        result.clear();
        for (std::size_t i = 0; i + 1 < gSw.SeekData.size(); i += 2)
            result.push_back(static_cast<unsigned char>(std::stoul(gSw.SeekData.substr(i, 2), nullptr, 16)));
    }
    // The search over the channels takes the instrument a while: the result comes after a pause, so that a stop
    // can still reach the seek.
    gOut.push_back({Bytes(), 2000});
    Push(0x0B, result);
    gNextOut = Clock::now() + std::chrono::milliseconds(Scaled(100));
}

void StopSeek() {
    // Drops the reports not sent yet; otherwise they would go out before the stop's own frames.
    gOut.clear();
    Push(0x37);
    Push(gSeekFinal, gSeekFinal == 0x0B ? gSeekStopData : Bytes{0x20});
}

// Queues the next piece of a run, called by EngineTick only when the queue is empty: the
// calibration values, a program's start or one pass of a segment. Working in pieces is what lets a
// stop, extra cycles or an early end reach a run that is already going.
void RunChunk() {
    if (gStopRun) {
        Push(0xFE);
        gEngine = TEngine::Idle;
        return;
    }
    switch (gPhase) {
    case 0:
        if (!gSw.NoCalibration) {
            Bytes cal = Pair(0);
            for (int i = 0; i < 6; ++i) Append(cal, Pair(1000));
            Push(0x35, cal);
        }
        gProg = 0;
        gPhase = 1;
        return;
    case 1:
        if (gProg >= int(gPrograms.size())) {
            Push(0xFE);
            gEngine = TEngine::Idle;
            return;
        }
        // A pause keeps the line alive with a temperature every two seconds, as a hold does.
        for (int t = 0; gProg > 0 && t < gSw.ProgramPause; t += 2000) {
            // Splits the pause so that the line is never quiet for longer than a piece: 5000 ms
            // becomes 2000, 2000 and 1000, each followed by a temperature.
            gOut.push_back({Bytes(), std::min(2000, gSw.ProgramPause - t)});
            Push(0x32, TemperatureData(gTarget));
        }
        Push(0xFD);
        gCycle = gSeg = 0;
        // Cleared at each program's start, so an early end applies to one program and not to those
        // after it.
        gEndProgram = false;
        gPhase = 2;
        return;
    default: {
        TRunProgram& program = gPrograms[std::size_t(gProg)];
        // A program without segments or cycles sends nothing after its 0xFD. Without this test the
        // index below would reach into an empty list.
        if (program.Segments.empty() || program.Cycles <= 0) {
            ++gProg;
            gPhase = 1;
            return;
        }
        const TRunSegment segment = program.Segments[std::size_t(gSeg)];
        Push(0xFF, {static_cast<unsigned char>(gSeg + 33), static_cast<unsigned char>(gCycle + 33)});
        Push(0x32, TemperatureData(segment.Target));
        const int acquisitions = segment.Mode == 1 || segment.Mode == 3 ? 1 : segment.Mode == 2 ? 3 : 0;
        for (int a = 0; a < acquisitions; ++a) {
            // The index is the place in the list of filled positions, not the position itself:
            // with 3 and 1 filled, the frames carry 0 and 1.
            for (std::size_t i = 0; i < gFilledNow.size(); ++i) Push(0x33, MeasurementData(int(i), segment.Target));
            Push(0x34);
            ++gAcq;
        }
        if (++gSeg >= int(program.Segments.size())) {
            gSeg = 0;
            // Tested only after the last segment, so an early end still finishes the cycle. Two
            // cycles of three segments make six calls here.
            if (++gCycle >= program.Cycles || gEndProgram) {
                ++gProg;
                gPhase = 1;
            }
        }
        return;
    }
    }
}

void StartRunEngine() {
    gOut.clear();
    gEngine = TEngine::Run;
    gPhase = 0;
    gAcq = 0;
    gStopRun = false;
    // Without positions from a cross seek, the run measures those of the first eight that count as
    // filled.
    if (gFilledNow.empty()) gFilledNow = FilledOf(8);
    gNextOut = Clock::now() + std::chrono::milliseconds(Scaled(100));
}

void LoadProgramLine(const Bytes& data) {
    if (data.empty()) return;
    const int line = data[0] - 32;
    // A missing byte counts as 0 here, so a short line gives no cycles or no segments.
    auto at = [&](std::size_t i) { return i < data.size() ? int(data[i]) - 32 : 0; };
    if (line == 0) {
        gPrograms.clear();
        gPrograms.push_back({at(2), {}});
        gSegmentsLeft = at(4);
    } else if (gSegmentsLeft > 0) {
        if (!gPrograms.empty()) gPrograms.back().Segments.push_back({at(1), at(8)});
        --gSegmentsLeft;
    } else {
        gPrograms.push_back({at(1), {}});
        gSegmentsLeft = at(3);
    }
}

void ControlCode(int code) {
    switch (code) {
    case 2: StartRunEngine(); break;
    case 3:
        if (gEngine == TEngine::Seek) StopSeek();
        else if (gEngine == TEngine::Run) {
            // Throws away the frames still queued. The next RunChunk then sees gStopRun and sends
            // the closing 0xFE.
            gOut.clear();
            gStopRun = true;
        }
        break;
    case 11:
        // After the last program gProg equals the number of programs, and the test keeps the index
        // within the list.
        if (gEngine == TEngine::Run && gProg < int(gPrograms.size())) gPrograms[std::size_t(gProg)].Cycles += 10;
        break;
    case 4: if (gEngine == TEngine::Run) gEndProgram = true; break;
    default: break;
    }
}

// A command the run engine answers itself (acknowledged, its frames follow); false for the firmware's others.
bool EngineCommand(char address, unsigned char command, const Bytes& data) {
    auto arg = [&](std::size_t i) { return i < data.size() ? int(data[i]) - 32 : -1; };
    if (address == 'T') {
        switch (command) {
        case 16:
            // Whole degrees, sent as one character plus 32.
            gTarget = arg(0);
            gReadings = true;
            gNextReading = Clock::now() + std::chrono::milliseconds(Scaled(200));
            if (!gLidLocked && gSw.Lid.rfind("stuck", 0) != 0) {
                gLidLocked = true;
                // Sent through Later so that it follows the ACK, which PicAnswerFrame writes only
                // after this function returns.
                Later(1, ReturnFrame(0x80, 0x2D, {' '}));
            }
            return true;
        case 13:
            if (arg(0) == 0) gReadings = false;
            return true;
        case 8: LoadProgramLine(data); return true;
        default: return false;
        }
    }
    switch (command) {
    case 0x09: StartCrossSeek(arg(0)); return true;
    case 0x08: StartSingleSeek(arg(0)); return true;
    case 0x0B: StartMultiChannelSeek(arg(0)); return true;
    case 241: ControlCode(arg(0)); return true;
    case 6:
        gCalibrationMode = arg(0) == 1;
        gNextCalibration = Clock::now() + std::chrono::milliseconds(Scaled(300));
        return true;
    default: return false;
    }
}

// While this holds, Serve waits 1 ms for a byte instead of 200, so that frames leave close to
// their times.
bool EngineBusy() { return gReadings || gEngine != TEngine::Idle || !gOut.empty() || gCalibrationMode; }

void EngineTick() {
    const auto now = Clock::now();
    // Selecting the step processor ends the readings for good; going back to the other processor
    // does not start them again.
    if (gReadings && gSelected == 'S') gReadings = false;
    if (gReadings && now >= gNextReading) {
        // Otherwise the chamber moves 10 degrees per reading and lands exactly on the target once
        // it is that near: from 25 to 60 it reports 35, 45, 55, 60.
        if (gSw.AdjustStuck) gChamber = gTarget + 5;
        else if (std::abs(gTarget - gChamber) <= 10) gChamber = gTarget;
        else gChamber += gTarget > gChamber ? 10 : -10;
        WriteAll(ReturnFrame(0x80, 0xF2, Pair(int(gChamber * 32 + 0.5))));
        gNextReading = now + std::chrono::milliseconds(Scaled(1000));
    }
    if (gCalibrationMode && now >= gNextCalibration) {
        static int reading = 0;
        // The counter runs through 0 to 49 and goes on from one calibration mode to the next, so
        // the readings vary slightly but stay in a narrow range.
        WriteAll(ReturnFrame(0x00, 0x36, CalibrationReadingData(gTarget, reading++ % 50)));
        gNextCalibration = now + std::chrono::milliseconds(Scaled(300));
    }
    if (now < gNextOut) return;
    // Refills the queue when a run has used it up. The queue may still be empty afterwards, for
    // example after a skipped program, and then the next tick goes on.
    if (gOut.empty() && gEngine == TEngine::Run) RunChunk();
    if (gOut.empty()) {
        if (gEngine == TEngine::Seek) gEngine = TEngine::Idle;
        return;
    }
    const TOut next = gOut.front();
    gOut.pop_front();
    // A pause entry carries no frame; it only moves the time of the next one.
    if (next.PauseMs > 0) {
        gNextOut = now + std::chrono::milliseconds(Scaled(next.PauseMs));
        return;
    }
    WriteAll(next.Frame);
    gNextOut = now + std::chrono::milliseconds(Scaled(100));
}

// A checked command frame with the PIC in the line.
void PicAnswerFrame(const Bytes& frame) {
    const char address = static_cast<char>(frame[1]);
    const unsigned char command = frame[2];
    const Bytes data(frame.begin() + 3, frame.end() - 1);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", command);
    // Logged before any test, so frames that get no answer appear too.
    Log(std::string("FRAME ") + address + " " + buf + " " + HexOf(data));
    if (!gPicEnabled) return;
    TProcessor* p = ByAddress(address);
    if (!p) return;
    // Tested before Running, so a processor that is not selected gives this status even while it
    // is in its loader. 186 is 58 plus 128, the high bit marking the temperature processor as in
    // its normal status 0x80.
    if (gSelected != address) {
        WriteByte(0x06);
        WriteAll(ReturnFrame(address == 'T' ? 186 : 58, command, {}));
        return;
    }
    if (!p->Running) return;
    const unsigned char status = address == 'T' ? 0x80 : 0x00;
    // Stays in force: every such command to either processor gets the error frame, and the command
    // itself is not carried out.
    if (command == gSw.ErrorFrameCmd) {
        WriteByte(0x06);
        WriteAll(ReturnFrame(static_cast<unsigned char>(gSw.ErrorFrameStatus), command, {}));
        return;
    }
    if (command == 0x28) {
        // The self test: the step processor reports a sample search and a temperature at once; the end follows.
        WriteByte(0x06);
        // The command is acknowledged, but nothing follows and no end is queued, so the test sees
        // a self test that never finishes.
        if (gSw.SelfTestSilent.find(address) != std::string::npos) return;
        if (address == 'S') {
            WriteAll(ReturnFrame(status, 0x0A, {32 + 5, '!', 32, 33}));
            Bytes t{32 + 2};
            Bytes v = Pair(1200);
            t.insert(t.end(), v.begin(), v.end());
            WriteAll(ReturnFrame(status, 0x32, t));
        } else if (gSw.SelfTestError >= 0) {
            WriteAll(ReturnFrame(static_cast<unsigned char>(gSw.SelfTestError), 0x3B, {}));
        }
        Later(gSw.SelfTestDelay, ReturnFrame(status, 0x28, {}));
        return;
    }
    if (command == 0x29) {
        WriteByte(0x06);
        WriteAll(ReturnFrame(status, 0x29, {EncodeError(gSw.FirstError)}));
        return;
    }
    // Asked before FirmwareAnswer, so the seeks, program lines, temperature and calibration
    // commands are settled here. These only set state or queue frames for EngineTick and Later, so
    // the ACK below is first on the line.
    if (EngineCommand(address, command, data)) {
        WriteByte(0x06);
        return;
    }
    unsigned char reply = command;
    Bytes answer;
    const bool answers = FirmwareAnswer(address, command, data, reply, answer);
    WriteByte(0x06);
    if (answers) WriteAll(ReturnFrame(status, reply, answer));
}

// Answers a checked frame, by default in the simple mode without a PIC. There the switches act in
// a fixed order: silence, then NAK, then a changed status, then the way the frame is cut or
// ordered.
void AnswerFrame(const Bytes& frame) {
    if (gSw.Pic) {
        PicAnswerFrame(frame);
        return;
    }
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
        // Only the processor that holds the error gives it, and asking clears it. A second
        // request, or one to the other processor, gets 0.
        if (gPendingOn == address) {
            code = gPendingOther;
            gPendingOn = 0;
        }
        answer = {EncodeError(code)};
    } else {
        answer = data;
    }
    if (gSw.OtherError >= 0) {
        // The low seven bits are all set to point to the other processor, and the high bit still
        // names the sender. With other-error=05 a frame to "T" comes back with status FF, and 0x29
        // to "S" then returns the byte 37.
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
        // Half by whole bytes: a frame without data has 6, of which 3 go out.
        WriteAll(whole.data(), whole.size() / 2);
        ::tcdrain(gFd);
        // Leaves the other side time to read the half frame before the exit closes the line.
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
        // Leaves out the last check character, so the ACK that follows stands in its place. The
        // frame is then sent again whole and with the right check.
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
        // STX, status and command, directly followed by the whole frame. A reader has to begin
        // again at the second STX.
        WriteAll(whole.data(), 3);
    }
    WriteAll(whole);
}

std::string PhotometerReply(const std::string& line) {
    if (gSw.PhotoShort) return "$05\r\n";
    std::string name;
    // The name is the run of capital letters after the "*". A line without one gets just the
    // message register.
    for (std::size_t i = 1; i < line.size() && line[i] >= 'A' && line[i] <= 'Z'; ++i) name += line[i];
    Log("PHOTO " + line.substr(0, line.size() - 2));
    // Arguments: " %d %s".
    std::string rest = line.substr(1 + name.size(), line.size() - 3 - name.size());
    int channel = 0;
    std::string value;
    {
        std::size_t i = 0;
        while (i < rest.size() && rest[i] == ' ') ++i;
        // In "*SDADP 3 77" the rest is " 3 77": the channel is 3 and the value "77", stored as
        // "00077". Without a second space the value stays empty.
        std::size_t j = rest.find(' ', i);
        if (i < rest.size()) channel = std::atoi(rest.substr(i, j - i).c_str());
        if (j != std::string::npos) value = rest.substr(j + 1);
    }
    auto five = [](std::string v) {
        while (v.size() < 5) v = "0" + v;
        return v;
    };
    // When stuck, the command still gets its normal reply; only reading the value back shows that
    // it was not taken.
    if (name == "SDLC" && !gSw.PhotoLedStuck) gPhotoLED = five(value);
    if (name == "SDADP" && !gSw.PhotoGainStuck) gPhotoGains[channel] = five(value);
    if (name == "GDLC") return "$" + gSw.PhotoRegister + ";" + gPhotoLED + "\r\n";
    if (name == "GDADP")
        return "$" + gSw.PhotoRegister + ";" + (gPhotoGains.count(channel) ? gPhotoGains[channel] : "00042") + "\r\n";
    auto fields = [](int n, const char* prefix, int width) {
        std::string s;
        for (int i = 1; i <= n; ++i) {
            char buf[16];
            // Numbers the fields from 1 and fills them with zeros: three fields with "X" and width
            // 2 give ";X01;X02;X03".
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

// The one loop of the program, all on one thread. Each pass reads at most one byte, sends what is
// due, then gives the byte to the state machine: frames go to AnswerFrame, "*" lines to
// PhotometerReply, and with a PIC the other bytes to PicByte.
void Serve() {
    const auto end = Clock::now() + std::chrono::minutes(5);
    Bytes frame;
    std::string line;
    enum { Idle, Body, CheckChars, Photo } state = Idle;
    int checkCount = 0;
    unsigned char checks[2] = {0, 0};
    while (Clock::now() < end) {
        int c = ReadByte(gLater.empty() && !EngineBusy() ? 200 : 1);
        // Timed frames come before the byte just read and also when none came, so steady input
        // does not hold them back.
        WriteDue();
        EngineTick();
        if (c < 0) continue;
        switch (state) {
        case Idle:
            if (c == 0x02) {
                frame = {0x02};
                state = Body;
            } else if (c == '*' && !(gSw.Pic && Selected() && !Selected()->Running)) {
                // A selected processor in its loader takes "*" as ordinary input, so no photometer
                // line begins then.
                line = "*";
                state = Photo;
            } else if (gSw.Pic) {
                PicByte(static_cast<unsigned char>(c));
            }
            break;
        case Body:
            if (c == 0x02) {
                // STX never occurs inside a frame, so a second one means the first frame was
                // broken off and a new one begins.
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
            // Kept apart from the frame, which must end with its ETX for Check and for cutting out
            // the data.
            checks[checkCount++] = static_cast<unsigned char>(c);
            if (checkCount == 2) {
                state = Idle;
                auto [c1, c2] = Check(frame);
                // STX, address, command and ETX are the least a frame can have. The answering
                // functions index these bytes without a test of their own, so shorter frames must
                // be refused here.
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
    // Without "=" the whole argument is the name and the value is empty. The numbers read with
    // stoul throw on bad text, which main reports; those read with atoi quietly become 0.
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
        // "stream=100" without a rate gives 0, for which Stream does not wait between frames.
        gSw.StreamRate = colon == std::string::npos ? 0 : std::atoi(value.substr(colon + 1).c_str());
    } else if (name == "photo-register") gSw.PhotoRegister = value;
    else if (name == "photo-short") gSw.PhotoShort = true;
    else if (name == "pic") gSw.Pic = true;
    else if (name == "series") gSw.Series = value;
    else if (name == "image-s") gSw.ImageS = value;
    else if (name == "image-t") gSw.ImageT = value;
    else if (name == "log") gSw.LogPath = value;
    else if (name == "old-loader") gSw.OldLoader = true;
    else if (name == "version") gSw.Version = value;
    else if (name == "powerup-max") gSw.PowerUpMax = std::atoi(value.c_str());
    else if (name == "no-prompt") gSw.NoPrompt = std::atoi(value.c_str());
    else if (name == "fan") gSw.Fan = std::atoi(value.c_str());
    else if (name == "lid") gSw.Lid = value;
    else if (name == "lid-timeouts") gSw.LidTimeouts = std::atoi(value.c_str());
    else if (name == "mparams") std::sscanf(value.c_str(), "%d,%d,%d", &gSw.MParams[0], &gSw.MParams[1], &gSw.MParams[2]);
    else if (name == "eeprom") gSw.Eeprom = std::atoi(value.c_str());
    else if (name == "serials") std::sscanf(value.c_str(), "%u,%u", &gSw.Serials[0], &gSw.Serials[1]);
    else if (name == "stats") std::sscanf(value.c_str(), "%u,%u", &gSw.Stats[0], &gSw.Stats[1]);
    else if (name == "photo-gain-stuck") gSw.PhotoGainStuck = true;
    else if (name == "photo-led-stuck") gSw.PhotoLedStuck = true;
    else if (name == "first-error") gSw.FirstError = std::atoi(value.c_str());
    else if (name == "ident") gSw.Ident = true;
    else if (name == "selftest-delay") gSw.SelfTestDelay = std::atoi(value.c_str());
    else if (name == "selftest-silent") gSw.SelfTestSilent = value;
    else if (name == "selftest-error") gSw.SelfTestError = int(std::stoul(value, nullptr, 16));
    else if (name == "unasked-lid") gSw.UnaskedLid = std::atoi(value.c_str());
    else if (name == "unasked-overheat") gSw.UnaskedOverheat = std::atoi(value.c_str());
    else if (name == "unasked-garbage") gSw.UnaskedGarbage = std::atoi(value.c_str());
    else if (name == "lid-open") gSw.LidOpen = true;
    else if (name == "error-frame") {
        unsigned cmd = 0, st = 0;
        // Both numbers are hex. If the colon part is missing, the status stays 0.
        std::sscanf(value.c_str(), "%x:%x", &cmd, &st);
        gSw.ErrorFrameCmd = int(cmd);
        gSw.ErrorFrameStatus = int(st);
    }
    else if (name == "time-scale") gSw.TimeScale = std::max(1, std::atoi(value.c_str()));
    else if (name == "filled") {
        gSw.FilledGiven = true;
        gSw.Filled.clear();
        for (std::size_t i = 0; i < value.size();) {
            std::size_t j = value.find(',', i);
            if (j == std::string::npos) j = value.size();
            // Empty items are skipped, so "0,,3" gives 0 and 3, and an empty value leaves the list
            // empty.
            if (j > i) gSw.Filled.push_back(std::atoi(value.substr(i, j - i).c_str()));
            i = j + 1;
        }
    } else if (name == "adjust") gSw.AdjustStuck = value == "stuck";
    else if (name == "seek-abort") gSw.SeekAbort = true;
    else if (name == "seek-data") gSw.SeekData = value;
    else if (name == "seek-channels") {
        // The list starts with all six channels, so it must be emptied before the given ones are
        // added.
        gSw.SeekChannels.clear();
        for (std::size_t i = 0; i < value.size();) {
            std::size_t j = value.find(',', i);
            if (j == std::string::npos) j = value.size();
            if (j > i) gSw.SeekChannels.push_back(std::atoi(value.substr(i, j - i).c_str()));
            i = j + 1;
        }
    }
    else if (name == "no-calibration") gSw.NoCalibration = true;
    else if (name == "corrupt-measurement") gSw.CorruptMeasurement = std::atoi(value.c_str());
    else if (name == "program-pause") gSw.ProgramPause = std::atoi(value.c_str());
    else Fail("unknown switch " + arg + " (--help lists them)");
}

} // namespace

// What --help prints: how to start the program, its switches and how it plays the instrument.
const char kUsage[] = R"usage(CarouselInstrumentSim: a carousel instrument at the far end of its serial line, for tests and benchmarks.

  CarouselInstrumentSim [SWITCH...]

Opens a pseudo-terminal pair (raw), prints the slave's path on the first line of standard output and plays the
instrument on the master side: command frames (STX, address "S" or "T", command, data, ETX, two check
characters) are checked and answered with NAK (wrong check) or ACK followed by a return frame (STX, status byte,
the command, data, ETX, check); photometer lines ("*" ... CR LF) are answered with a "$" message-register reply;
other bytes (the PIC's raw bytes) are taken and ignored. Answers: command 0x2F gives the firmware text "1.23";
0x29 (first error) the pending error as one data byte (code + 32 below 128, code - 96 from 128 on; 0 when none);
every other command its data back. The status byte is 0x00 from the step processor, 0x80 from the temperature
processor.

Switches (each acts once unless said otherwise):
  bad-check            the next return frame carries a wrong second check character
  nak-once             the first command frame is answered with NAK (its repeat is acknowledged)
  silence              nothing is ever answered (no ACK, no frames)
  mute                 command frames are acknowledged, but no return frame follows (always)
  cut-stx              the next return frame stops after three bytes; the whole frame follows at once
  cut-ack              the next return frame stops after its first check character, cut by the ACK, and then
                       follows whole
  status=HEX           every return frame carries this status byte
  other-error=HEX      the next return frame reports an error waiting on the other processor (0x7F from the
                       step processor, 0xFF from the temperature processor); that processor's first error is HEX
  answer-first         return frames are written before the ACK of their command (always)
  exit-mid-frame       the next command frame is acknowledged, half a return frame follows, and the program ends
  stream=N:RATE        command 0x33 is answered with N measurement frames (32 bytes each) at RATE frames per
                       second (0: as fast as the line takes them) instead of one answer
  photo-register=HEX4  the message register of photometer replies (default 0000)
  photo-short          photometer replies are "$05" CR LF (too short for a message register)
  pic                  the whole instrument behind its PIC (below)
  series=11|12|13|PT2|130S   the layout of the temperature processor's fan and calibration replies (default 13)
  image-s=PATH, image-t=PATH the Intel HEX image already in the step or temperature processor's memory
  log=PATH             one line per thing received: "PIC XX", "LOADER S text", "LOADED S n", "LOADFAIL S n",
                       "FRAME S CC data-hex" (data as received), "PHOTO line"
  old-loader           the loaders sign on with another version
  version=TEXT         the firmware version of the power-up replies (default "V2.22")
  powerup-max=N        at most N power-up replies per power-up (default: one per power-up byte)
  no-prompt=N          the first N prompt requests (0xFC) get no answer (-1: none ever)
  fan=N                the fan stops after N fan queries (default 0; -1 never)
  lid=locked|unlocked|stuck-locked|stuck-unlocked   the lid lock (stuck: commands do not change it)
  lid-timeouts=N       the first N unlock requests are acknowledged but not answered
  mparams=O,G,D        the temperature calibration values (each sent plus 22050; default 0,1,1)
  eeprom=N             the value of every EEPROM byte (default 5)
  serials=A,B          the meter's and the photometer's serial numbers
  stats=R,M            the run count and the measurement count
  photo-gain-stuck     the photometer keeps its gains (a gain check fails)
  photo-led-stuck      the photometer keeps its LED value (an LED check fails)
  first-error=N        with "pic": the error number the processors report for command 0x29 (default 0)
  ident                with "pic": the PIC takes only its own series' enable byte (12: 0xD8, 13 and PT2: 0xDB,
                       130S: 0xDC); the first series' PIC takes none, starts enabled and ignores 0x12, so only
                       the series' own identification sequence brings a loader banner; another series name
                       (e.g. "none") gives a PIC that never enables: a silent line

  selftest-delay=MS    with "pic": the self test (0x28) ends MS after it began (default 100); the step
                       processor first reports a sample search (0x0A, position 5 found) and a temperature
                       (0x32, 100 ms, 37.5 degrees)
  selftest-silent=S|T|ST  with "pic": those processors never end their self test
  selftest-error=HEX   with "pic": the temperature processor's self test first reports an error frame (command
                       0x3B with this status byte)
  unasked-lid=MS       with "pic": MS after the temperature processor powers up, the lid opens and a lid-status
                       frame (0x2C "!") is sent unasked
  unasked-overheat=MS  with "pic": MS after the step processor powers up, an overheat frame (0x3A "!") is sent
  unasked-garbage=MS   with "pic": MS after the temperature processor powers up, the byte "A" is sent outside
                       any frame
  lid-open             the lid is open from the start
  error-frame=CC:SS    with "pic": command CC (hex) is answered with an error frame of status SS (hex)

Runs (with "pic"), on the instrument's time scaled by time-scale=PCT (percent of real time, default 100):
  the temperature processor's constant-temperature command (16) locks the lid (an unasked lock frame 0x2D " ")
  and starts temperature readings (0xF2, one per second, 10 degrees a reading towards the target, from 25);
  the run-mode command (13) with 0 or a switch to the step processor stops them. The step processor's cross
  seek (0x09 count, threshold) reports every position (0x0A) and ends with 0x09: the count and the filled
  positions; its single seek (0x08 position) reports the position and ends with 0x08; its multi-channel single
  seek (0x0B position) reports a temperature (0x32) and, after two seconds, ends with 0x0B: the position (on the
  1.3 family two bytes of its own follow) and one flag per channel for six channels, "!" where that channel sees
  a filled position; a stop (0xF1 code 3) during a seek ends it with 0x37 and the final return (for 0x0B: the
  position seen by no channel). The programs downloaded to the temperature processor
  (command 8, one line per program and per segment) run after the start (0xF1 code 2): 0x35 (calibration
  values), then per program 0xFD, per cycle and segment 0xFF, 0x32, and per acquisition (one in a segment of
  single or step acquisition, three in one of continuous acquisition) one 0x33 per filled position and 0x34;
  after the last program 0xFE. Stop (code 3) ends the run with 0xFE, code 11 adds ten cycles to the running
  program, code 4 ends it after the running cycle. Calibration mode (command 6 with 1) sends calibration
  readings (0x36) until it is switched off. A measurement's value of filled position i, channel c and
  acquisition k (counted over the run from 0) is 1000 + 100 i + 10 c + k (in the series' units: raw / 655.35
  for the 1.3 family, / 40.95 for the older ones).
  time-scale=PCT       the instrument's waits in percent of real time
  filled=P,P,...       the carousel positions (0-based) holding a capillary (default: every position sought)
  adjust=stuck         the temperature readings stay 5 degrees above the target
  seek-abort           a cross seek reports one position, then 0x37 and its final return; a multi-channel
                       seek its temperature, then 0x37 and its final return
  seek-data=HEX        the data bytes of the cross seek's or the multi-channel seek's final return, as given
  seek-channels=C,...  the channels (0-based) that see a filled position in a multi-channel seek (default all)
  no-calibration       no 0x35 before the measurements
  corrupt-measurement=N  the N-th measurement frame (from 1) goes out with a wrong check character
  program-pause=MS     the instrument pauses MS before each program after the first (a temperature every 2 s)

With "pic" the line ends at the PIC: it starts disabled and passes nothing until its enable byte (0xD8, 0xDB or
0xDC; 0x12 disables); 0x15 and 0x14 select the step and the temperature processor; 0x18 / 0x16 power the step /
temperature processor up (when selected: it starts its firmware and answers with a "/" frame carrying the
version), 0x19 / 0x17 reset it (back to its ROM loader). A selected processor in its loader answers CR 0x03 with
its banner, "C 0 XXXX" CR with the CRC-16 (0x1021, start 0xFFFF) of its memory from 0 to XXXX (unwritten bytes
0xFF), "W XX" CR and "R " CR with the MCON register, and "L" CR by taking Intel HEX records until the end record
(a damaged record ends the load). A frame for the processor that is not selected gets status 58 (step address)
or 186 (temperature address); frames for a processor in its loader get nothing. The running firmware answers
the processors' commands: the clock (0x2E; set with 8 characters, most significant pair first, read back least
significant pair first), prompt, EEPROM, statistics, fan, lid, calibration, serial numbers, LEDs, photometer
parameters, capillary size and temperature parameters; commands without an answer are only acknowledged.
The program ends when it is killed, when the line fails, or after five minutes.
)usage";

int main(int argc, char** argv) {
    // Comes first, so that the simulator is bound to its starter before it opens the line or waits
    // for anything.
    SimSupport::EndWithParent();
    // Looks for a help request before any switch is read, so help is printed even next to a wrong
    // switch.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        try {
            ParseSwitch(argv[i]);
        } catch (const std::exception&) { // a number that does not read as one
            Fail(std::string("bad value in ") + argv[i]);
        }
    }
    gStep.Address = 'S';
    gTemp.Address = 'T';
    // Images load only after all switches are read, so their order on the command line does not
    // matter, and a damaged image ends the program before a path is printed.
    if (!gSw.ImageS.empty()) LoadImageFile(gStep, gSw.ImageS);
    if (!gSw.ImageT.empty()) LoadImageFile(gTemp, gSw.ImageT);
    gLidLocked = gSw.Lid == "locked" || gSw.Lid == "stuck-locked";
    gLidOpen = gSw.LidOpen;
    if (gSw.Ident && gSw.Series == "11") gPicEnabled = true;
    // If the file cannot be opened, gLog stays null and Log writes nothing. An existing file is
    // emptied.
    if (!gSw.LogPath.empty()) gLog = std::fopen(gSw.LogPath.c_str(), "w");
    termios raw{};
    ::cfmakeraw(&raw);
    // Raw mode passes bytes such as 0x03 and CR through unchanged and without echo; here a read is
    // satisfied by a single byte with no timer.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&gFd, &slave, name, &raw, nullptr) != 0) Fail("openpty failed");
    // The slave stays open here too, so that the master does not fail while the other side opens and closes it.
    std::printf("%s\n", name);
    // Output to a pipe is held back until flushed, and Serve may run for minutes, so the starter
    // would otherwise wait for the path.
    std::fflush(stdout);
    Serve();
    return 0;
}
