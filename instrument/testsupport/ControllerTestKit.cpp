/*
 * Helps tests drive an instrument simulator that runs as a child process, and builds the program
 * files they feed in. A test picks a loopback address, then constructs a simulator object, which
 * starts the program from the test's own folder and blocks until it reports its control port. From
 * then on the two sides meet through files: the simulator is given a journal that the test polls
 * by line prefix, and the channel variant also a spool that the test appends to. The remaining
 * functions make S-record, fuse and pattern data, and written texts are also kept as fuzz seeds.
 */
#include "instrument/testsupport/ControllerTestKit.h"

#include "platform/testsupport/FuzzSeeds.h"

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ControllerTestKit {

std::string ProgramFolder() {
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. On
    // failure the path is empty and so is the result.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    std::string p(path, n > 0 ? std::size_t(n) : 0);
    return p.substr(0, p.rfind('/'));
}

namespace {

// Whether nobody listens on the simulator's control port at the address (other test programs, also of other
// checkouts, pick loopback addresses by rules of their own).
bool ControlPortFree(const std::string& address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without a socket nothing can be tested, so the address counts as free and the caller goes on
    // with it.
    if (fd < 0) return true;
    // SO_REUSEADDR lets the bind succeed over connections left in TIME_WAIT, while a live listener
    // still makes it fail.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(5100);
    const bool free = ::inet_pton(AF_INET, address.c_str(), &at.sin_addr) == 1 &&
                      ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
    ::close(fd);
    return free;
}

} // namespace

std::string LoopbackAddress() {
    static std::atomic<unsigned> counter{0};
    std::string address;
    // 127.128+ keeps clear of the addresses the board-library tests pick. Each of a process's 64 turns has an
    // address of its own while process ids stay below some 130 000: the last octet takes n modulo its 254 values,
    // the others what is left. One taken by another program is passed over.
    for (int attempt = 0; attempt < 64; ++attempt) {
        // Process 1000 on its first turn gets n = 64000, so rest = 251 with remainder 246, giving
        // 127.128.251.247. The counter is atomic, so threads calling at once take different turns.
        const unsigned n = (static_cast<unsigned>(::getpid()) & 0x3FFFFF) * 64 + (counter++ & 63);
        const unsigned rest = n / 254;
        address = "127." + std::to_string(128 + (rest >> 8) % 127) + "." + std::to_string(rest & 0xFF) + "." +
                  std::to_string(1 + n % 254);
        if (ControlPortFree(address)) break;
    }
    // If all 64 attempts found the port taken, the last address tried is returned all the same.
    return address;
}

PlateSim::PlateSim(const std::string& address, const std::vector<std::string>& args) {
    char pattern[] = "/tmp/tnctl-journal-XXXXXX";
    const int jfd = ::mkstemp(pattern);
    if (jfd < 0) throw std::runtime_error("cannot create the journal");
    ::close(jfd);
    FJournal = pattern;
    // The caller's arguments follow these, so an option such as --control can appear twice, the
    // caller's later.
    std::vector<std::string> argv{ProgramFolder() + "/PlateInstrumentSim", "--journal", FJournal, "--udp", address,
                                  "--control", "0"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    // These pointers lead into the strings of argv, which must not change or go away before the
    // spawn.
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's standard output becomes the pipe, over which the ready line arrives. The parent
    // closes its own write end after the spawn; otherwise the read below would never see end of
    // file if the child died early.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    const int rc = ::posix_spawn(&FPid, cargs[0], &fa, nullptr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start the simulator");
    }
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.rfind("READY CONTROL ", 0) != 0) throw std::runtime_error("the simulator did not start: " + line);
    // The prefix is 14 characters long, so the number behind it is the port the simulator reports.
    FPort = std::stoi(line.substr(14));
}

PlateSim::~PlateSim() {
    // A pid of zero or below would make kill signal a whole group of processes. Waiting after the
    // signal reaps the child, so it has ended before its journal is removed.
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        int status = 0;
        ::waitpid(FPid, &status, 0);
    }
    std::remove(FJournal.c_str());
}

namespace {
std::vector<std::string> ChannelArgs(const std::string& spool, const std::vector<std::string>& args) {
    // Opening in append mode creates a missing spool but keeps the content of an existing one.
    // This runs while the base class arguments are evaluated, so the file is there before the
    // simulator starts.
    std::ofstream(spool, std::ios::app).flush();
    std::vector<std::string> all{"--control", "5100", "--channels", "--spool", spool};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}
} // namespace

ChannelSim::ChannelSim(const std::string& address, const std::string& spool, const std::vector<std::string>& args)
    : PlateSim(address, ChannelArgs(spool, args)), FSpool(spool) {}

void ChannelSim::Say(const std::string& line) const {
    // The stream is closed on return, which hands the complete line to the system before the
    // caller goes on.
    std::ofstream out(FSpool, std::ios::app);
    out << line << "\n";
}

std::vector<std::string> PlateSim::JournalLines(const std::string& prefix) const {
    std::vector<std::string> lines;
    std::ifstream in(FJournal);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// Polls up to 500 times with 10 ms pauses, about five seconds, rereading the whole journal each
// time. Matches count from the start of the journal, so to await a further event, pass the old
// count plus one.
bool PlateSim::WaitFor(const std::string& prefix, std::size_t count) const {
    for (int i = 0; i < 500; ++i) {
        if (JournalLines(prefix).size() >= count) return true;
        ::usleep(10000);
    }
    return false;
}

namespace {
std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t v : b) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}
} // namespace

std::string SRecord(int type, std::uint32_t address, const Bytes& data) {
    const int addrLen = type == 2 ? 3 : type == 3 ? 4 : 2;
    // The length byte covers address, data and checksum, and has to fit in 8 bits: a type 3 record
    // takes at most 250 data bytes.
    Bytes body{static_cast<std::uint8_t>(addrLen + data.size() + 1)};
    for (int i = addrLen - 1; i >= 0; --i) body.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    body.insert(body.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::uint8_t b : body) sum += b;
    // The checksum is the complement of the sum's low byte. Type 3, address 0x1000 and the single
    // byte 01 sum to 0x17, so the record is S3060000100001E8.
    body.push_back(static_cast<std::uint8_t>(~sum));
    return "S" + std::to_string(type) + Hex(body) + "\n";
}

// Cuts the data into type 3 records of up to 32 bytes, so 40 bytes give one of 32 and one of 8. No
// header or end record is added, and empty data gives an empty text.
std::string SRecordImage(std::uint32_t address, const Bytes& data) {
    std::string t;
    for (std::size_t at = 0; at < data.size(); at += 32) {
        Bytes part(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(std::min(data.size(), at + 32)));
        t += SRecord(3, address + std::uint32_t(at), part);
    }
    return t;
}

Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    // Values wrap at 256: seed 1 gives 31, 38, 45 and so on. As 7 is odd, the sequence repeats
    // only after 256 bytes.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
    return b;
}

namespace {
// A program file a test writes is a seed of the program files' fuzz target: a programming description file
// (.dat) under the target's choice 3, anything else as a program image (0).
void KeepProgramFileSeed(const std::string& file, const std::string& text) {
    // The size test comes first because compare would throw on a start position that wrapped below
    // zero.
    const bool dat = file.size() >= 4 && file.compare(file.size() - 4, 4, ".dat") == 0;
    TnTest::KeepFuzzSeed("firmware_file", std::string(1, char(dat ? 3 : 0)) + text);
}
} // namespace

void WriteText(const std::string& file, const std::string& text) {
    KeepProgramFileSeed(file, text);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::uint32_t Sum(const Bytes& b) {
    std::uint32_t s = 0;
    for (std::uint8_t v : b) s += v;
    return s;
}

// Stores the word high byte first, so 0x12345678 becomes 12 34 56 78. The caller must make sure
// that four bytes exist from the given position.
void PutWord(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v >> 24);
    b[at + 1] = std::uint8_t(v >> 16);
    b[at + 2] = std::uint8_t(v >> 8);
    b[at + 3] = std::uint8_t(v);
}

void WriteFuseFiles(const std::string& file1, const std::string& file2) {
    std::string t1 = "header\n*L00000\n", t2 = "QF\n*L00000\n";
    const std::string quarter(80, '1');
    // Each file gets 118 rows of two 80-digit lines, 18880 ones in all; the two differ just in
    // their first line.
    for (int r = 0; r < 118; ++r) {
        t2 += quarter + "\n" + quarter + "\n";
        t1 += quarter + "\n" + quarter + "\n";
    }
    WriteText(file1, t1 + "*\n");
    WriteText(file2, t2 + "*\n");
    // WriteText has already kept each text alone; this seed joins both under choice 2, split by a
    // zero byte. That byte is built by count, since a "\0" literal would convert to an empty
    // string.
    TnTest::KeepFuzzSeed("firmware_file", std::string(1, char(2)) + t1 + "*\n" + std::string(1, char(0)) + t2 + "*\n");
}

} // namespace ControllerTestKit
