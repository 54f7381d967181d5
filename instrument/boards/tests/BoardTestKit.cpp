/*
 * Starts and stops the simulator process, resolves the exports of the board libraries, and builds
 * S-record, Intel HEX and fuse texts. Libraries and simulator are looked up beside the running
 * test binary, so both depend on ProgramFolder. The simulator answers in two ways: one start line
 * through a pipe, and a journal file that is read again on each query. Image text goes from the
 * record builders to WriteText or WriteBytes, which also hand a copy to the fuzz seeds.
 */
#include "instrument/boards/tests/BoardTestKit.h"

#include "platform/testsupport/FuzzSeeds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace BoardTestKit {

std::string ProgramFolder() {
    char buf[4096];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) throw std::runtime_error("cannot find the test program");
    std::string path(buf, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

Library::Library(const std::string& name) {
    const std::string path = ProgramFolder() + "/lib" + name + ".so";
    // RTLD_NOW makes an unresolved function fail here, not at its first call. RTLD_LOCAL keeps
    // equal export names of two libraries apart.
    FHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) throw std::runtime_error(std::string("cannot load ") + path + ": " + ::dlerror());
}

Library::~Library() {
    if (FHandle) ::dlclose(FHandle);
}

// The returned pointer is valid only while this Library lives, since the destructor closes the
// handle.
void* Library::Symbol(const char* name) const {
    void* s = ::dlsym(FHandle, name);
    if (!s) throw std::runtime_error(std::string("missing export ") + name);
    return s;
}

std::string LoopbackAddress() {
    static std::atomic<unsigned> counter{0};
    // Four consecutive numbers belong to each process id; a fifth call in one process repeats the
    // first address. Process 1000 starts at 4000, which gives 127.1.15.160.
    const unsigned n = (static_cast<unsigned>(::getpid()) & 0x3FFFFF) * 4 + (counter++ & 3);
    return "127." + std::to_string(1 + (n >> 16) % 254) + "." + std::to_string((n >> 8) & 0xFF) + "." +
           std::to_string(n & 0xFF);
}

Simulator::Simulator(const std::vector<std::string>& args) {
    char pattern[] = "/tmp/tnsim-journal-XXXXXX";
    int jfd = ::mkstemp(pattern);
    if (jfd < 0) throw std::runtime_error("cannot create the journal");
    ::close(jfd);
    FJournal = pattern;
    std::vector<std::string> argv{ProgramFolder() + "/PlateInstrumentSim", "--journal", FJournal};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into argv's strings, so argv must be complete before they are taken and
    // stay unchanged until the spawn.
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    int rc = posix_spawn(&FPid, cargs[0], &fa, nullptr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start the simulator");
    }
    // The parent's write end is closed by now, so a simulator that exits without a start line ends
    // the loop at end of file instead of blocking it.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.rfind("PTY ", 0) == 0)
        FDevice = line.substr(4);
    else if (line != "READY")
        throw std::runtime_error("the simulator did not start: " + line);
}

// Waiting for the process before removing the journal leaves no zombie and no writer behind.
Simulator::~Simulator() {
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        int status = 0;
        ::waitpid(FPid, &status, 0);
    }
    std::remove(FJournal.c_str());
}

std::vector<std::string> Simulator::Journal() const {
    std::vector<std::string> lines;
    std::ifstream in(FJournal);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> Simulator::JournalLines(const std::string& prefix) const {
    std::vector<std::string> r;
    for (auto& l : Journal())
        if (l.rfind(prefix, 0) == 0) r.push_back(l);
    return r;
}

void Simulator::ClearJournal() const { std::ofstream(FJournal, std::ios::trunc); }

namespace {
std::string Hex(const Bytes& b) {
    std::string s;
    char buf[3];
    for (std::uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X", x);
        s += buf;
    }
    return s;
}
} // namespace

// The count byte covers address, data and checksum; the checksum is the inverted low byte of the
// sum. Type 9, address 0 and no data give 03 00 00, sum 3, so S9030000FC.
std::string SRecord(int type, std::uint32_t address, const Bytes& data) {
    const int addrLen = type == 2 ? 3 : type == 3 ? 4 : 2;
    Bytes body{static_cast<std::uint8_t>(addrLen + data.size() + 1)};
    for (int i = addrLen - 1; i >= 0; --i) body.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    body.insert(body.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::uint8_t b : body) sum += b;
    body.push_back(static_cast<std::uint8_t>(~sum));
    return "S" + std::to_string(type) + Hex(body) + "\n";
}

// Here the checksum is the negated sum, so the bytes of a record add up to 0 modulo 256. Type 1
// without data gives :00000001FF.
std::string HexRecord(int type, std::uint16_t address, const Bytes& data) {
    Bytes body{static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
               static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(type)};
    body.insert(body.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::uint8_t b : body) sum += b;
    body.push_back(static_cast<std::uint8_t>(-sum));
    return ":" + Hex(body) + "\n";
}

// Steps of 7 repeat after 256 bytes; adding i >> 8 makes neighbouring 256-byte stretches differ.
// With seed 1, byte 0 is 1 and byte 256 is 2.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

namespace {
// A program file a test writes is a seed of the program files' fuzz target: a programming description file
// (.dat) under the target's choice 3, anything else as a program image (0).
void KeepProgramFileSeed(const std::string& file, const std::string& text) {
    const bool dat = file.size() >= 4 && file.compare(file.size() - 4, 4, ".dat") == 0;
    TnTest::KeepFuzzSeed("firmware_file", std::string(1, char(dat ? 3 : 0)) + text);
}
} // namespace

void WriteText(const std::string& file, const std::string& text) {
    KeepProgramFileSeed(file, text);
    std::ofstream(file, std::ios::binary) << text;
}

void WriteBytes(const std::string& file, const Bytes& bytes) {
    KeepProgramFileSeed(file, std::string(bytes.begin(), bytes.end()));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::string SRecordImage(std::uint32_t address, const Bytes& data) {
    std::string text = SRecord(0, 0, {'h', 'd', 'r'});
    for (std::size_t i = 0; i < data.size(); i += 32)
        text += SRecord(3, address + static_cast<std::uint32_t>(i),
                        Bytes(data.begin() + static_cast<std::ptrdiff_t>(i),
                              data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), i + 32))));
    return text + SRecord(7, address, {});
}

// Since 31 and 7 both leave 1 when divided by 3, a fuse is 1 where r + i + seed is divisible by 3.
// Seeds 1 and 2 therefore differ, while 1 and 4 would give equal rows.
std::vector<std::string> FuseRows(int seed) {
    std::vector<std::string> rows;
    for (int r = 0; r < 118; ++r) {
        std::string row;
        for (int i = 0; i < 320; ++i) row += ((r * 31 + i * 7 + seed) % 3 == 0) ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

// Each row needs at least 240 characters, or substr throws.
void WriteFuseFiles(const std::string& file1, const std::string& file2, const std::vector<std::string>& rows) {
    // Each row is built from four lines of 80 characters: file 2, file 1, file 2, file 1.
    std::string t1 = "header\n*L00000\n", t2 = "QF\n*L00000\n";
    for (const std::string& row : rows) {
        t2 += row.substr(0, 80) + "\n";
        t1 += row.substr(80, 80) + "\n";
        t2 += row.substr(160, 80) + "\n";
        t1 += row.substr(240, 80) + "\n";
    }
    WriteText(file1, t1 + "*\n");
    WriteText(file2, t2 + "*\n");
    // WriteText has kept each file alone; this seed holds the pair, with a zero byte between them.
    TnTest::KeepFuzzSeed("firmware_file", std::string(1, char(2)) + t1 + "*\n" + std::string(1, char(0)) + t2 + "*\n");
}

} // namespace BoardTestKit
