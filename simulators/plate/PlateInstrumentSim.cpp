// PlateInstrumentSim: plays the main controller board of one plate instrument for the PC side's board libraries.
// How to start it and what it plays: kUsage below, which --help prints.

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "PlateSim.h"
#include "simulators/EndWithParent.h"

namespace PlateSim {

// Holds more than start-up choices: Drop and Empty count down as requests use them up, CtrlStatus
// goes to 0 once the slave is programmed, and the spool edits Reply. Board and Support read it in
// their constructors, so they have to be built after the arguments are parsed.
Options gOpt;

// Set when the slave controller's flash was erased and written over the support channel.
bool gSlaveErased = false;
// Declared ahead because Slave::Handle calls it, while its body uses the program counter that is
// declared further down.
void SlaveProgrammed();

// Null until main has parsed the arguments, and it stays null without --journal or when the file
// cannot be opened; Log then writes nothing.
std::FILE* gJournal = nullptr;
// Adds the line end itself, so the formats carry none. Each line is flushed at once, so a test
// that follows the file sees a request as soon as it was handled and not when a buffer fills.
void Log(const char* fmt, ...) {
    if (!gJournal) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(gJournal, fmt, ap);
    va_end(ap);
    std::fputc('\n', gJournal);
    std::fflush(gJournal);
}

// Big-endian, as are the frame heads and boot requests: bytes 05 DC give 1500. The result has 32
// bits so that U32 can shift it left by 16 without losing anything. The caller makes sure that two
// bytes are there.
std::uint32_t U16(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
std::uint32_t U32(const std::uint8_t* p) { return (U16(p) << 16) | U16(p + 2); }
// Keeps the low 16 bits and drops the rest, high byte first. Negative codes are masked by the
// callers: -1005 goes out as FC 13.
void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}
// Appends a range byte by byte (GCC 12 mistakes inserts into small vectors for overruns).
template <class It>
void Append(Bytes& b, It first, It last) {
    // Each element is cut to a byte, so text and byte ranges can both be appended. The range must
    // not lie in b itself, since push_back may move its storage.
    for (; first != last; ++first) b.push_back(std::uint8_t(*first));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

// ---- memory: sparse pages, 0xFF where nothing was written (erased flash)

class Memory {
public:
    std::uint8_t Get(std::uint32_t a) const {
        // The upper 20 bits choose the page and the lower 12 the place in it: 0x05010050 is page
        // 0x5010, offset 0x050. An absent page reads as 0xFF without being created, so reading
        // unused addresses costs no memory.
        auto it = FPages.find(a >> 12);
        return it == FPages.end() ? 0xFF : it->second[a & 0xFFF];
    }
    void Set(std::uint32_t a, std::uint8_t v) {
        auto it = FPages.find(a >> 12);
        if (it == FPages.end()) {
            // Writing 0xFF where no page exists changes nothing, so none is made. Erasing an
            // untouched sector therefore stays cheap and adds nothing to Pages(), which the
            // searches for applications walk through.
            if (v == 0xFF) return;
            it = FPages.emplace(a >> 12, std::array<std::uint8_t, 4096>{}).first;
            // emplace gives a page of zeros. It has to be filled before the one byte is stored,
            // otherwise its other 4095 bytes would read as programmed instead of erased.
            it->second.fill(0xFF);
        }
        it->second[a & 0xFFF] = v;
    }
    void Write(std::uint32_t a, const std::uint8_t* p, std::size_t n) {
        // Goes through Set byte by byte, so a range may cross page borders. It knows no flash
        // rules: bits can go from 0 back to 1 here, and request 104 masks the bits itself before
        // it stores them.
        for (std::size_t i = 0; i < n; ++i) Set(a + std::uint32_t(i), p[i]);
    }
    void Fill(std::uint32_t a, std::uint32_t n, std::uint8_t v) {
        for (std::uint32_t i = 0; i < n; ++i) Set(a + i, v);
    }
    Bytes Read(std::uint32_t a, std::size_t n) const {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = Get(a + std::uint32_t(i));
        return b;
    }
    std::vector<std::uint32_t> Pages() const {
        std::vector<std::uint32_t> r;
        // The map is ordered, so the start addresses come out ascending. AppBlocks relies on this
        // when the application at the lowest address is to start first.
        for (auto& [k, v] : FPages) r.push_back(k << 12);
        return r;
    }

private:
    std::map<std::uint32_t, std::array<std::uint8_t, 4096>> FPages;
};

struct Region {
    std::uint32_t Base, Size, Sector;
    // The end is exclusive and is computed in 64 bits: a region at 0xFFFF0000 of size 0x10000
    // would have the end 0 in 32 bits and hold nothing.
    bool Holds(std::uint32_t a) const { return a >= Base && std::uint64_t(a) < std::uint64_t(Base) + Size; }
};

// ---- the board

class Board {
public:
    // Lays out the memory a fresh board shows: hardware information, boot information and the
    // device data that the requests read back. The two boards differ in addresses and block sizes;
    // the part after the branch is the same for both.
    Board() {
        if (gOpt.Cpu51) {
            // Both regions have sectors of 64 KiB, so the first has 0x40000 / 0x10000 = 4 sectors
            // and the second 16. Request 103 erases one of them at a time.
            Flash = {{0x05000000, 0x40000, 0x10000}, {0x02000000, 0x100000, 0x10000}};
            Bytes hw;
            // --erased sets just this first word to all ones; the rest of the record is written as
            // usual.
            Put32(hw, gOpt.Erased ? 0xFFFFFFFFu : 0x00510001u);
            Put32(hw, 0x11);
            Put32(hw, 0x22);
            Put32(hw, 0x33);
            for (std::uint8_t m : {0x00, 0x51, 0x22, 0x33, 0x44, 0x55}) hw.push_back(m);
            // Four words and six bytes make 22 bytes. Padding to 32 puts the region table at a
            // fixed offset; its five rows of four words bring the record to 32 + 80 = 112 bytes.
            hw.resize(32, 0);
            const std::uint32_t regions[5][4] = {{0x05000000, 0x40000, 0x10000, 0},
                                                 {0x02000000, 0x100000, 0x10000, 0},
                                                 {0x04000000, 0x100000, 0, 0},
                                                 {0x03000000, 0x10000, 0, 0},
                                                 {0x01000000, 0x10000, 0, 0}};
            for (auto& r : regions)
                for (std::uint32_t w : r) Put32(hw, w);
            // This place lies in the first flash sector of this board, so a request 103 with an
            // address in that sector wipes the hardware information as well.
            Mem.Write(0x05000010, hw.data(), hw.size());
            Mem.Set(0x06001000, 0x5A);
            // Boot-system copy A with an empty first and a set second work address entry.
            Bytes boot = InfoBlock("BootInfoBootInfo", "BOOT51", "V1.00 A  12345a", 80);
            // Request 100 looks for the magic text at this address. Once the sector is erased,
            // that request answers with the address of the other copy, 0x05020000.
            Mem.Write(0x05010000, boot.data(), boot.size());
            // Two entries of four bytes. The block above is 80 (0x50) bytes long, so they start
            // directly behind it at 0x05010050.
            Bytes work{0, 0, 0, 0, 10, 0, 0, 5};
            Mem.Write(0x05010050, work.data(), work.size());
        } else {
            // One region of 4 MiB from address 0, which is 64 sectors of 64 KiB.
            Flash = {{0x00000000, 0x00400000, 0x10000}};
            Bytes hw;
            Put32(hw, gOpt.Erased ? 0xFFFFFFFFu : 0x00380001u);
            Put32(hw, 0x1111);
            Put32(hw, 0x2222);
            Put32(hw, 0);
            Put32(hw, Flash[0].Base);
            Put32(hw, Flash[0].Size);
            Put32(hw, Flash[0].Sector);
            Put32(hw, 0);
            Put32(hw, 0x00800000); // second memory region
            Put32(hw, 0x00800000);
            Put32(hw, 0);
            Put32(hw, 0);
            Put32(hw, 0x10000000); // third
            Put32(hw, 0x00100000);
            Put32(hw, 0);
            Put32(hw, 0);
            // Request 200 answers this address, so the two must change together. It lies outside
            // the flash region, so request 103 answers status 2 for it and request 104 status 3.
            Mem.Write(0x00C00000, hw.data(), hw.size());
            Bytes boot = InfoBlock("BootInfoBootInfo", "RedBoot", "V2.01", 340);
            // Request 201 answers this address; keep the two equal.
            Mem.Write(0x00040100, boot.data(), boot.size());
        }
        // Six bytes and five words make 26 bytes, exactly what request 211 takes after its command
        // byte. The work address is at bytes 6 to 9 here, and so at bytes 7 to 10 of that request,
        // where the journal line picks it up.
        Network = {0x00, 0x38, 0x22, 0x33, 0x44, 0x55};
        Put32(Network, 0x0A000005); // work address 10.0.0.5
        Put32(Network, 0xFFFFFF00);
        Put32(Network, 0x0A000001);
        Put32(Network, 0x00010BB8);
        Put32(Network, 7);
        // The sizes here and below fit the length checks of the write requests, which count the
        // command byte too: 216 wants 69 bytes, 108 wants 322 (command, row, 320 characters) and
        // 110 wants 161. A size changed here needs its check changed as well.
        Production.assign(68, 0);
        Eeprom.assign(2048, 0xFF);
        Fuse.assign(118, std::string(320, '1'));
        UserCode.assign(160, '0');
    }

    static Bytes InfoBlock(const char* magic, const char* name, const char* version, std::size_t size) {
        Bytes b(size, 0);
        std::memcpy(b.data(), magic, 16);
        // An 80-byte block has the name at 36 and the version at 56, a longer one at 48 and 68.
        // StartApplication reads the texts back at the same offsets. The zeros the block was
        // filled with end both texts.
        std::memcpy(b.data() + (size == 80 ? 36 : 48), name, std::strlen(name));
        std::memcpy(b.data() + (size == 80 ? 56 : 68), version, std::strlen(version));
        return b;
    }

    bool InFlash(std::uint32_t a) const {
        for (auto& r : Flash)
            if (r.Holds(a)) return true;
        return false;
    }

    // Adds the bytes modulo 2^32. Places never written count as 0xFF, so four of them give 1020.
    std::uint32_t Sum(std::uint32_t a, std::uint32_t n) const {
        std::uint32_t s = 0;
        for (std::uint32_t i = 0; i < n; ++i) s += Mem.Get(a + i);
        return s;
    }

    // One boot request: the reply payload; empty for none.
    Bytes Boot(const Bytes& q) {
        // An empty result means that Serve sends nothing, which is how malformed and unknown
        // requests are treated below. Nearly all replies start with the command byte; the
        // exception is request 117 on the CPU38 board when it finds nothing.
        if (q.empty()) return {};
        const std::uint8_t cmd = q[0];
        Bytes r{cmd};
        // Counts the command byte too: need(7) stands for the command, a four-byte address and a
        // two-byte length.
        auto need = [&](std::size_t n) { return q.size() >= n; };
        switch (cmd) {
        case 100:
            Put32(r, Mem.Get(0x05010000) == 'B' && Mem.Read(0x05010000, 16) == Bytes(kBoot, kBoot + 16) ? 0x05010000
                                                                                                          : 0x05020000);
            Log("BOOT 100");
            break;
        case 101: {
            if (!need(7)) return {};
            std::uint32_t a = U32(&q[1]), n = U16(&q[5]);
            // A refused read is still answered, with status 1 and the address and length repeated
            // but no data. The longest good reply has 1 + 1 + 4 + 2 + 1490 = 1498 bytes, which
            // fits the 11-bit length of a link frame.
            const bool bad = n > 1490 || a >= 0xF0000000u; // no memory answers up there
            r.push_back(bad ? 1 : 0);
            Put32(r, a);
            Put16(r, n);
            if (!bad) {
                Bytes d = Mem.Read(a, n);
                Append(r, d.begin(), d.end());
            }
            Log("BOOT 101 %08X %u", a, n);
            break;
        }
        case 102:
        case 104: {
            if (!need(7)) return {};
            std::uint32_t a = U32(&q[1]), n = U16(&q[5]);
            // The length field has to match the data exactly. A request cut short or with extra
            // bytes gets no reply and changes nothing.
            if (q.size() != 7 + n) return {};
            std::uint8_t status = 0;
            if (cmd == 104) {
                // Flash takes only the bits that an erase left set.
                bool ok = true;
                for (std::uint32_t i = 0; i < n; ++i) {
                    std::uint8_t old = Mem.Get(a + i);
                    // Fails when the new byte wants a 1 where the old one has a 0. With old F0 and
                    // new 3C the result is 30, which differs from 3C. The loop goes on after a
                    // failure, so the remaining bytes are still written.
                    if ((old & q[7 + i]) != q[7 + i]) ok = false;
                    Mem.Set(a + i, old & q[7 + i]);
                }
                // Being outside flash (3) outranks a bit that could not be set (4). Just the start
                // address is looked up in the regions.
                status = !InFlash(a) ? 3 : ok ? 0 : 4;
            } else {
                Mem.Write(a, &q[7], n);
            }
            r.push_back(status);
            if (cmd == 104) Put32(r, 0);
            Log("BOOT %u %08X %u", cmd, a, n);
            break;
        }
        case 103: {
            if (!need(5)) return {};
            std::uint32_t a = U32(&q[1]);
            // Stays 2 when no flash region holds the address, and then nothing is erased.
            std::uint8_t status = 2;
            for (auto& f : Flash)
                if (f.Holds(a)) {
                    // Rounds down to the start of the sector, counted from the base of the region:
                    // 0x05012345 in the region at 0x05000000 lies 0x2345 into its sector, so the
                    // erase starts at 0x05010000.
                    std::uint32_t s = a - (a - f.Base) % f.Sector;
                    Mem.Fill(s, f.Sector, 0xFF);
                    status = 0;
                }
            r.push_back(status);
            Log("BOOT 103 %08X", a);
            break;
        }
        case 105: Log("BOOT 105 %u", need(2) ? q[1] : 9); break;
        case 106: Put16(r, 0x1212); break;
        case 107:
            // The row is the third byte of this request but the second byte of the matching write,
            // request 108. Rows run from 0 to 117; a higher one is not answered.
            if (!need(3) || q[2] >= 118) return {};
            for (char c : Fuse[q[2]]) r.push_back(std::uint8_t(c));
            break;
        case 108:
            if (q.size() != 322 || q[1] >= 118) return {};
            Fuse[q[1]].assign(q.begin() + 2, q.end());
            Log("BOOT 108 %u", q[1]);
            break;
        case 109:
            for (char c : UserCode) r.push_back(std::uint8_t(c));
            break;
        case 110:
            if (q.size() != 161) return {};
            UserCode.assign(q.begin() + 1, q.end());
            Log("BOOT 110");
            break;
        case 112:
            // Puts all rows back to the contents the constructor gave them. The user code is kept.
            Fuse.assign(118, std::string(320, '1'));
            Log("BOOT 112");
            break;
        case 113: {
            if (!need(9)) return {};
            r.push_back(0);
            Put32(r, Sum(U32(&q[1]), U32(&q[5])));
            Log("BOOT 113 %08X %u", U32(&q[1]), U32(&q[5]));
            break;
        }
        // Here these two are merely acknowledged. Serve starts the application after it has sent
        // this reply, and only when there is a control channel.
        case 114:
        case 220:
            r.push_back(0);
            Log("BOOT %u %08X", cmd, need(5) ? U32(&q[1]) : 0);
            break;
        case 115: Log("BOOT 115 %u", need(2) ? q[1] : 9); break;
        case 116:
            r.push_back(0);
            Put32(r, 0x55AA55AA);
            Log("BOOT 116 %08X %u", U32(&q[1]), U32(&q[5]));
            break;
        case 117: {
            if (!need(5)) return {};
            // The request names an offset into the information block and the bytes expected there.
            // With length 0 the comparison always holds, so every known block is found.
            std::uint32_t off = U16(&q[1]), n = U16(&q[3]);
            Bytes pattern(q.begin() + 5, q.end());
            if (pattern.size() != n) return {};
            // Blocks are looked for at multiples of 0x100 in pages that exist, so a block written
            // at another address is not found. Boot information is not among the three magic texts
            // and is left out.
            std::vector<std::uint32_t> found;
            for (std::uint32_t page : Mem.Pages())
                for (std::uint32_t a = page; a < page + 4096; a += 0x100) {
                    Bytes m = Mem.Read(a, 16);
                    bool known = m == Bytes(kApp, kApp + 16) || m == Bytes(kLoad, kLoad + 16) ||
                                 m == Bytes(kExec, kExec + 16);
                    if (known && Mem.Read(a + off, n) == pattern) found.push_back(a);
                }
            Log("BOOT 117 %zu", found.size());
            // Here the boards differ: CPU38 answers a single 0 without the command byte, while
            // CPU51 goes on below and answers the command byte with a count.
            if (found.empty() && !gOpt.Cpu51) return {0};
            // With --overclaim the count is one higher than the number of addresses that follow:
            // two blocks found are announced as three.
            Put16(r, std::uint32_t(found.size()) + (gOpt.Overclaim ? 1 : 0));
            for (std::uint32_t a : found) Put32(r, a);
            break;
        }
        case 200: Put32(r, 0x00C00000); break;
        case 201: Put32(r, 0x00040100); break;
        case 210:
            r.push_back(0);
            Append(r, Network.begin(), Network.end());
            break;
        case 211:
            // The command byte and the 26 bytes of the network record. The record is replaced as a
            // whole and request 210 reads it back.
            if (q.size() != 27) return {};
            Network.assign(q.begin() + 1, q.end());
            r.push_back(0);
            Log("BOOT 211 %u.%u.%u.%u", q[7], q[8], q[9], q[10]);
            break;
        case 212: Put32(r, 0x000000A5); break;
        case 213: Put32(r, 0x00380042); break;
        case 214: Put32(r, 123456); break;
        case 215:
            r.push_back(0);
            Append(r, Production.begin(), Production.end());
            break;
        case 216:
            if (q.size() != 69) return {};
            {
                // The serial number (9 bytes after the three words and the article number) may keep its old value.
                const Bytes old = Production;
                Production.assign(q.begin() + 1, q.end());
                // Bytes 17 to 25 get their earlier contents back while the rest of the record is
                // new. Request 215 then shows the mixture, although this write is answered with
                // status 0.
                if (gOpt.SerialStuck) std::copy(old.begin() + 17, old.begin() + 26, Production.begin() + 17);
            }
            r.push_back(0);
            break;
        case 217: {
            std::uint32_t a = U16(&q[1]), n = U16(&q[3]);
            // Both values have at most 16 bits, so the sum cannot wrap. With 2048 bytes, address
            // 2040 and length 8 just fit; length 9 gets status 1 and no data.
            r.push_back(a + n > Eeprom.size() ? 1 : 0);
            Put16(r, a);
            Put16(r, n);
            if (a + n <= Eeprom.size()) Append(r, Eeprom.begin() + a, Eeprom.begin() + a + n);
            break;
        }
        case 218: {
            std::uint32_t a = U16(&q[1]), n = U16(&q[3]);
            // Protection is tested before the range, so a protected EEPROM answers 3 even for an
            // address beyond its end. Any status but 0 leaves the contents alone.
            std::uint8_t status = Protected ? 3 : a + n > Eeprom.size() ? 1 : 0;
            if (!status) std::copy(q.begin() + 5, q.begin() + 5 + n, Eeprom.begin() + a);
            r.push_back(status);
            Put16(r, a);
            Put16(r, n);
            break;
        }
        case 219:
            // Any second byte other than 0 switches the protection on. A request without a second
            // byte switches it off.
            Protected = q.size() > 1 && q[1];
            r.push_back(0);
            break;
        default: return {};
        }
        return r;
    }

    // Each of these texts has 16 characters, one word of eight written twice. Comparisons take
    // exactly those 16, without the terminating zero, so a new one must have the same length.
    static constexpr char kBoot[] = "BootInfoBootInfo";
    static constexpr char kApp[] = "App-InfoApp-Info";
    static constexpr char kLoad[] = "LoadInfoLoadInfo";
    static constexpr char kExec[] = "ExecInfoExecInfo";

    Memory Mem;
    std::vector<Region> Flash;
    Bytes Network, Production, Eeprom;
    bool Protected = false;
    std::vector<std::string> Fuse;
    std::string UserCode;
};

// ---- the slave controller on the peripheral bus

class Slave {
public:
    // One bus frame from the PC: the controller's reply, or nothing.
    bool Handle(const Bytes& f, Bytes& reply) {
        // Recognised before any protocol is applied, so it is answered alike under all settings.
        // It leaves Protocol and Restarted as they are.
        if (f.size() == 5 && f[0] == 0x14 && f[1] == 'P') {
            Log("SLAVE PC20");
            reply = {0x14, 0x00, 0x15, 0x02, 0x00, 'S'};
            return true;
        }
        int proto = Protocol, cmd = 0, node = 0;
        Bytes data;
        // Decides how the head of the frame is read. Without a restart the protocol set by
        // --slave-protocol holds. After one, a first byte of 20 means protocol 10 and anything
        // else protocol 3, unless protocol 10 was set from the start. The heads are 3 bytes long
        // for protocols 10 and 2, 4 for protocol 3 and 7 for protocol 0, and a shorter frame gets
        // no reply.
        if (proto == 10 || (Restarted && !f.empty() && f[0] == 20)) {
            if (f.size() < 3) return false;
            proto = 10, cmd = f[1];
            data.assign(f.begin() + 3, f.end());
        } else if (Restarted || proto == 3) {
            if (f.size() < 4) return false;
            proto = 3, node = f[0], cmd = f[1];
            data.assign(f.begin() + 4, f.end());
        } else if (proto == 0) {
            // The one head with a command of two bytes, high byte first; the data start after
            // seven bytes.
            if (f.size() < 7) return false;
            node = f[1], cmd = int(U16(&f[2]));
            data.assign(f.begin() + 7, f.end());
        } else if (proto == 2) {
            if (f.size() < 3) return false;
            node = f[0], cmd = f[1];
            data.assign(f.begin() + 3, f.end());
        } else {
            return false;
        }
        Log("SLAVE %d %d %zu", proto, cmd, data.size());
        Bytes payload;
        bool answer = true;
        // Reads an address or a length from the front of data and tells in used how many bytes it
        // takes. Protocol 0 has four bytes, high first. Protocol 10 has four as well, high first
        // for a read but low first for a write: 00 00 10 00 is 0x1000 in a read and 0x100000 in a
        // write. The others have two bytes, low first. Too little data gives 0.
        auto addr = [&](bool write, std::size_t& used) -> std::uint32_t {
            if (proto == 0 || (proto == 10 && !write)) {
                used = 4;
                return data.size() >= 4 ? U32(data.data()) : 0;
            }
            if (proto == 10) {
                used = 4;
                return data.size() >= 4 ? std::uint32_t(data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24) : 0;
            }
            used = 2;
            return data.size() >= 2 ? std::uint32_t(data[0] | data[1] << 8) : 0;
        };
        switch (cmd) {
        // The one known command without a reply: Handle returns false, so Support keeps nothing
        // for the channel.
        case 0: answer = false; break;
        case 1: break;
        case 2: {
            std::size_t used = 0;
            std::uint32_t a = addr(false, used);
            // The count is one byte, so a read gives at most 255 bytes. Without a count the
            // payload is empty, but the command is still answered.
            std::uint8_t n = data.size() > used ? data[used] : 0;
            payload = Mem.Read(a, n);
            break;
        }
        case 3: {
            std::size_t used = 0;
            std::uint32_t a = addr(true, used);
            std::uint8_t n = data.size() > used ? data[used] : 0;
            // Stores only when exactly the announced number of bytes follows the count. Under
            // protocol 2 a write of four bytes therefore has 2 + 1 + 4 = 7 data bytes.
            if (data.size() == used + 1 + n) Mem.Write(a, data.data() + used + 1, n);
            Log("SLAVE WRITE %08X %u", a, n);
            // The first write command after an erase counts as the programming of the controller.
            // SlaveProgrammed clears the flag, so the further writes of the same download are not
            // counted again.
            if (gSlaveErased) SlaveProgrammed();
            if (proto == 10) payload = {0};
            break;
        }
        case 4: {
            std::size_t used = 0;
            std::uint32_t a = addr(true, used);
            Bytes rest(data.begin() + std::ptrdiff_t(used), data.end());
            // Cuts the address off so that addr, which looks at data by reference, can read the
            // length in the same layout. What is left behind the length is the fill value, 0 when
            // it is missing.
            std::swap(data, rest);
            std::uint32_t n = addr(true, used);
            Mem.Fill(a, n, data.size() > used ? data[used] : 0);
            break;
        }
        case 5: {
            // Exactly 22 characters are sent, without the terminating zero; the number below has
            // to follow a change of the text. Protocol 0 adds a word of four bytes, high byte
            // first, the other protocols two bytes, low byte first (34 12 is 0x1234).
            const char* texts = "APPLIC01V01.002D171226";
            if (proto == 10 || proto == 1) payload.push_back(0);
            payload.insert(payload.end(), texts, texts + 22);
            if (proto == 0) Put32(payload, 0x01020304);
            else {
                payload.push_back(0x34);
                payload.push_back(0x12);
            }
            break;
        }
        case 6:
            // Only node 40 restarts. Protocol 10 has no node in its head and leaves it at 0, so
            // this cannot happen there. The flag is never taken back, and it changes how the heads
            // of all later frames are read.
            if (node == 40) Restarted = true;
            break;
        case 7:
            // A new memory has no pages, so the whole controller reads as 0xFF. The flag lets the
            // next write command report the programming.
            Mem = Memory();
            gSlaveErased = true;
            break;
        case 8: {
            const char* texts = "PRINTER1V02.003D171226SERIAL01HWREV001AB12345678901";
            // The text has 51 characters and goes out without its terminating zero; the count has
            // to follow a change of the text.
            payload.assign(texts, texts + 51);
            break;
        }
        case 11: payload = {0}; break;
        case 26: break;
        default: return false;
        }
        if (!answer) return false;
        // The heads of protocols 0 and 10 end with the payload length, those of 2 and 3 carry
        // none. Protocol 10 marks its reply by adding 0x80 to the command, so command 2 comes back
        // as 0x82.
        switch (proto) {
        case 0:
            reply = {0, std::uint8_t(cmd >> 8), std::uint8_t(cmd), 0xFF, 0xFF, 0,
                     std::uint8_t(payload.size() + (gOpt.Overclaim ? 1 : 0))};
            break;
        case 2: reply = {std::uint8_t(cmd), 0xFF, 0}; break;
        case 3: reply = {std::uint8_t(cmd), 0xFF, 0xFF, 0}; break;
        case 10: reply = {0, 0, std::uint8_t(cmd + 0x80), std::uint8_t(payload.size())}; break;
        }
        reply.insert(reply.end(), payload.begin(), payload.end());
        return true;
    }

    int Protocol = 0;
    bool Restarted = false;
    // The controller's own memory, apart from the board's: boot requests cannot reach it, and
    // erasing it leaves the board as it is.
    Memory Mem;
};

// ---- the support channels

class Support {
public:
    Support() { Controller.Protocol = gOpt.SlaveProtocol; }

    // Takes one request of the support side. The reply starts with the request's first byte; an
    // empty one means that nothing is sent. Channels 1, 2 and 4 are known.
    Bytes Handle(int channel, const Bytes& q) {
        if (q.empty()) return {};
        Bytes r{q[0]};
        if (channel == 1) {
            Log("SUPPORT %u", q[0]);
            // Request 3 is answered with an extra 0. Request 12 brings an address with its last
            // byte first, so the journal line prints the bytes backwards: 5, 0, 0, 10 is shown
            // with 10 in front. It is journaled only; the board's network record does not change.
            if (q[0] == 3) r.push_back(0);
            else if (q[0] == 12 && q.size() == 5) Log("SETIP %u.%u.%u.%u", q[4], q[3], q[2], q[1]);
            return r;
        }
        if (channel == 4) {
            Log("TRACE %u", q[0]);
            if (q[0] == 3) {
                const char* t = "TRACE";
                // The text has five bytes; --overclaim announces nine while still sending five.
                Put16(r, gOpt.Overclaim ? 9 : 5);
                Append(r, t, t + 5);
            }
            return r;
        }
        if (channel != 2) return {};
        Log("PERCOM %u %zu", q[0], q.size());
        switch (q[0]) {
        case 1:
        case 5: Put16(r, 0); break;
        case 2: {
            // Numbers count up from 1 and a closed one is not given out again, so a late request
            // for a closed channel gets an error and does not reach a newer channel.
            int ch = ++NextChannel;
            Open[ch] = true;
            Put16(r, std::uint32_t(ch));
            break;
        }
        case 3: {
            if (q.size() < 5) return {};
            std::uint32_t ch = U16(&q[1]), n = U16(&q[3]);
            if (!Open.count(int(ch))) {
                // The error code goes out as its low 16 bits, FC 13. The frame does not reach the
                // controller.
                Put16(r, std::uint32_t(-1005) & 0xFFFF);
                break;
            }
            // Takes the smaller of the announced length and the bytes that are there, so a length
            // that is too large does not read past the request.
            Bytes frame(q.begin() + 5, q.begin() + 5 + std::min<std::size_t>(n, q.size() - 5));
            Bytes reply;
            // The answer is not part of this reply; it waits until request 4 asks for the channel.
            // There is one place per channel, so a newer answer replaces one that was not fetched,
            // while a frame without an answer leaves the waiting one alone.
            if (Controller.Handle(frame, reply)) Pending[int(ch)] = reply;
            Put16(r, 0);
            break;
        }
        case 4: {
            // Byte 3 tells how many channel numbers follow from byte 4 on, two bytes each; the
            // loop also stops at the end of the request. The first listed channel with an answer
            // is served and the others keep theirs for the next poll. With none waiting, length
            // and channel are both 0.
            std::size_t count = q.size() > 3 ? q[3] : 0;
            for (std::size_t i = 0; i < count && 4 + 2 * i + 1 < q.size(); ++i) {
                int ch = int(U16(&q[4 + 2 * i]));
                auto it = Pending.find(ch);
                if (it == Pending.end()) continue;
                Put16(r, std::uint32_t(it->second.size()));
                Put16(r, std::uint32_t(ch));
                Append(r, it->second.begin(), it->second.end());
                Pending.erase(it);
                return r;
            }
            Put16(r, 0);
            Put16(r, 0);
            break;
        }
        case 6: {
            // A request without a number asks for channel -1, which was never opened, and so gets
            // the same error as an unknown one.
            int ch = q.size() >= 3 ? int(U16(&q[1])) : -1;
            bool was = Open.erase(ch) != 0;
            Put16(r, was ? 0 : std::uint32_t(-1005) & 0xFFFF);
            break;
        }
        case 7: {
            // A second byte of 255 means a longer head, with the length at byte 6 instead of byte
            // 2. The data behind the length are sent back as they came, with the length the
            // request claimed.
            std::size_t at = q.size() > 1 && q[1] == 255 ? 6 : 2;
            if (q.size() < at + 2) return {};
            std::uint32_t n = U16(&q[at]);
            Put16(r, n);
            Append(r, q.begin() + std::ptrdiff_t(at + 2), q.end());
            break;
        }
        default: return {};
        }
        return r;
    }

    Slave Controller;
    int NextChannel = 0;
    std::map<int, bool> Open;
    std::map<int, Bytes> Pending;
};

// Points to an object that lives in main. It is set before a transport starts, and the transports
// never return, so it stays valid as long as requests are handled.
Board* gBoard = nullptr;
Support* gSupport = nullptr;
// The rate the board listens at. Serve changes it on a baud request and RunPty drops frames that
// come at another rate; over UDP it has no effect.
int gBaud = 9600;

// ---- the application's control channel (TCP, controller-link frames)

bool gAppRunning = false;
std::string gAppName = "PLATEAPP", gAppVersion;
// -1 while the control channel is closed. poll skips negative descriptors, so the value can go
// into its list as it is.
int gListener = -1;
// With 0 the system picks a port. OpenListener writes the port it got back here, so a listener
// closed and opened again keeps the number that was printed at the start.
int gControlPort = 0;
sockaddr_in gControlAddress{};
struct ControlClient {
    int Fd;
    Bytes In;
};
// A restart or a spool command empties this list while a request is being handled, so a reference
// into it must not be used after Control has returned false.
std::vector<ControlClient> gClients;
int gSlavePrograms = 0;

void SlaveProgrammed() {
    gSlaveErased = false;
    ++gSlavePrograms;
    Log("CONTROLLER PROGRAMMED %d", gSlavePrograms);
    // A programmed controller reports status 0 from now on in ControllerInfo. With --ctrl-sticky
    // it keeps its status, as if the programming had not helped.
    if (!gOpt.CtrlSticky) gOpt.CtrlStatus = 0;
}

// Information blocks of applications in memory, lowest address first.
std::vector<std::uint32_t> AppBlocks() {
    std::vector<std::uint32_t> found;
    for (std::uint32_t page : gBoard->Mem.Pages())
        for (std::uint32_t a = page; a < page + 4096; a += 0x100) {
            Bytes m = gBoard->Mem.Read(a, 16);
            // Load blocks, which boot request 117 also finds, are not counted here, so they are
            // never started.
            if (m == Bytes(Board::kApp, Board::kApp + 16) || m == Bytes(Board::kExec, Board::kExec + 16))
                found.push_back(a);
        }
    return found;
}

std::string BlockText(std::uint32_t a, std::size_t n) {
    Bytes b = gBoard->Mem.Read(a, n);
    std::string s;
    // Stops at the first zero or after n bytes, so a text that fills its field needs no
    // terminator.
    for (std::uint8_t c : b) {
        if (!c) break;
        s.push_back(char(c));
    }
    return s;
}

// ---- the application's other channels: message (5101), exe-run (5102), data (5104), resource (5105)

struct Chan {
    int Fd;
    int Kind; // 2 message, 3 exe-run, 5 data, 4 resource
    Bytes In;
    // This and the next two fields matter to message channels only. ClockSet turns true with the
    // first frame received, AwaitingAck is true between a frame sent and the next one received,
    // and Out holds the type and body of what still has to wait.
    bool ClockSet = false;
    bool AwaitingAck = false;
    std::deque<std::pair<std::uint32_t, std::string>> Out;
};
std::vector<Chan> gChans;
struct ChanListener {
    int Kind, Port, Fd;
};
// RunUdp puts these into its poll list as one group and counts them as four in several places; an
// entry added here needs those numbers changed.
ChanListener gChanListeners[] = {{2, 5101, -1}, {3, 5102, -1}, {5, 5104, -1}, {4, 5105, -1}};
// One numbering for the whole program, shared by events and spool messages. It goes on when a
// message channel is closed and opened again.
int gMsgSeq = 0;
int gCounters[25];
int gMwp = 1;
int gPlate = 1;

void OpenChannelListeners() {
    if (!gOpt.Channels) return;
    for (ChanListener& l : gChanListeners) {
        // Listeners that survived a restart are kept; only the closed ones are opened again. A
        // port that cannot be taken ends the program, since the computer would wait for that
        // channel in vain.
        if (l.Fd >= 0) continue;
        l.Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(l.Fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The same loopback address as the control channel, each with its own fixed port.
        sockaddr_in sa = gControlAddress;
        sa.sin_port = htons(std::uint16_t(l.Port));
        if (::bind(l.Fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(l.Fd, 16) != 0) {
            std::perror("PlateInstrumentSim: channel");
            std::exit(2);
        }
    }
}

void CloseChannels(bool listenersToo) {
    for (Chan& c : gChans) ::close(c.Fd);
    gChans.clear();
    // Without this the connections alone are closed and the ports stay open, so the computer can
    // connect again at once, as after DROP or a restart.
    if (!listenersToo) return;
    for (ChanListener& l : gChanListeners)
        if (l.Fd >= 0) {
            ::close(l.Fd);
            l.Fd = -1;
        }
}

void SendFrame(int fd, std::uint32_t type, const std::string& body);

std::string Escaped(const std::string& t) {
    std::string o;
    for (char c : t) {
        if (c == '\n') o += "\\n";
        else if (c == '\r') o += "\\r";
        else o += c;
    }
    return o;
}

std::string Unescaped(const std::string& t) {
    std::string o;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Just these two pairs are translated. Any other backslash stays as it is, also one at the
        // end: 1\n2\q becomes 1, a line break and 2\q.
        if (t[i] == '\\' && i + 1 < t.size() && (t[i + 1] == 'n' || t[i + 1] == 'r')) {
            o += t[i + 1] == 'n' ? '\n' : '\r';
            ++i;
        } else {
            o += t[i];
        }
    }
    return o;
}

// Sends the next waiting message frame of a message channel once the clock is set and the last one acknowledged.
void PumpMessages(Chan& c) {
    // Called whenever one of these conditions may have changed: after a frame was received and
    // after something was queued. It sends one frame at most, so the acknowledgement of each frame
    // brings out the next.
    if (!c.ClockSet || c.AwaitingAck || c.Out.empty()) return;
    // The pair is copied, since pop_front destroys the queued one before the body is sent.
    auto [type, body] = c.Out.front();
    c.Out.pop_front();
    SendFrame(c.Fd, type, body);
    c.AwaitingAck = true;
    Log("MSG %u %s", type, Escaped(body).c_str());
}

std::string LanNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%d.%m.%Y_%H:%M:%S", &tm);
    return b;
}

int CodeOf(int type) {
    auto it = gOpt.ReplyCode.find(type);
    return it == gOpt.ReplyCode.end() ? 0 : it->second;
}

std::string Filters() {
    if (gOpt.Run) return RunFilters();
    // Fixed filters for use without a run. The first group has positions 1 and 2 with 470 and 520
    // and the values 100 to 105 and 110 to 115. The second has position 3 with 520 and, with
    // --empty-filter, also position 4 with wavelength 0 and zeros.
    std::string t = "2\n";
    for (int i = 0; i < 2; ++i) {
        t += std::to_string(i + 1) + "\n" + std::to_string(470 + 50 * i) + "\n";
        for (int k = 0; k < 6; ++k) t += std::to_string(100 + 10 * i + k) + "\n";
    }
    t += gOpt.EmptyFilter ? "2\n3\n520\n" : "1\n3\n520\n";
    for (int k = 0; k < 6; ++k) t += std::to_string(200 + k) + "\n";
    if (gOpt.EmptyFilter) {
        t += "4\n0\n";
        for (int k = 0; k < 6; ++k) t += "0\n";
    }
    t += "255\n42\n250\n251\n252\n253\n1\n2\n3\n9000";
    return t;
}

std::deque<std::pair<std::uint32_t, std::string>> gPendingEvents; // while no message channel is connected

bool MessageChannelOpen() {
    for (const Chan& c : gChans)
        if (c.Kind == 2) return true;
    return false;
}

// A system event to every message channel; kept until one is connected.
void SendEvent(int nr, const std::string& params) {
    // Number and date are taken when the event happens, so an event that waits for a connection
    // still carries the time it arose.
    ++gMsgSeq;
    std::string body = std::to_string(gMsgSeq) + "\n" + LanNow() + "\n" + std::to_string(nr) + "\n" + params;
    Log("EVENT %d %s", nr, params.c_str());
    if (!MessageChannelOpen()) {
        // 14 is the frame type of an event; the event's own number is the third line of the body.
        gPendingEvents.emplace_back(14, body);
        return;
    }
    for (Chan& c : gChans) {
        if (c.Kind != 2) continue;
        // Each channel has its own queue and its own acknowledgement, so a slow one does not hold
        // up the others. All of them get the same number for this event.
        c.Out.emplace_back(14, body);
        PumpMessages(c);
    }
}

// The general state a mode command put the application in (-1: none yet), and its state event.
int gModeState = -1;
void SendStateMessage(int state) {
    // While this is not negative, resource 47 answers it ahead of the state of the run.
    gModeState = state;
    SendEvent(11, std::to_string(state));
}

void FlushPendingEvents(Chan& c) {
    while (!gPendingEvents.empty()) {
        // Moves the events instead of copying them: the first message channel that sends its clock
        // gets them all and a second one none. They are only queued here; Channel starts the
        // sending.
        c.Out.push_back(gPendingEvents.front());
        gPendingEvents.pop_front();
    }
}

// Exe-run replies held back (--exerun-delay), in the order they fall due; a reply whose channel closed meanwhile
// is dropped.
struct HeldReply {
    std::chrono::steady_clock::time_point Due;
    int Fd;
    std::uint32_t Type;
    std::string Body;
};
std::vector<HeldReply> gHeldReplies;

// Sends the replies that are due; the milliseconds until the next one (-1: none held).
int SendDueReplies() {
    // Read once, so all replies of one pass are measured against the same moment.
    const auto now = std::chrono::steady_clock::now();
    int wait = -1;
    for (std::size_t i = 0; i < gHeldReplies.size();) {
        HeldReply& h = gHeldReplies[i];
        if (h.Due > now) {
            // The cast cuts off fractions, so one is added: 4.6 ms left gives 4 + 1 = 5. Without
            // it poll would wake just before the reply is due and then be called with a timeout of
            // 0 until the moment has passed.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(h.Due - now).count() + 1;
            wait = wait < 0 ? int(ms) : std::min(wait, int(ms));
            ++i;
            continue;
        }
        const bool open = std::any_of(gChans.begin(), gChans.end(), [&](const Chan& c) { return c.Fd == h.Fd; });
        if (open) {
            SendFrame(h.Fd, h.Type, h.Body);
            Log("EXERUN LATE %u", h.Type);
        }
        // The next element moves into this place, which is why i is not advanced here.
        gHeldReplies.erase(gHeldReplies.begin() + std::ptrdiff_t(i));
    }
    return wait;
}

// One frame on an application channel; false closes it.
bool Channel(Chan& c, std::uint32_t type, const std::string& body) {
    if (c.Kind == 2) {
        // The first frame counts as the clock, whatever its type. Nothing is sent on the channel
        // before it, and it also releases the events kept from the time without a connection.
        if (!c.ClockSet) {
            c.ClockSet = true;
            Log("CLOCK %u %s", type, body.c_str());
            FlushPendingEvents(c);
        } else {
            // Any later frame is taken as the acknowledgement; its type and text are journaled but
            // not compared with what was sent.
            c.AwaitingAck = false;
            Log("ACK %u %s", type, body.c_str());
        }
        PumpMessages(c);
        return true;
    }
    // A reply set with --reply or by the spool. It applies to exe-run, data and resource requests,
    // but not to message channels, which have returned above.
    auto over = gOpt.Reply.find(int(type));
    if (c.Kind == 3) {
        Log("EXERUN %u %s", type, Escaped(body).c_str());
        if (type == 9998) return true; // never answered
        const std::size_t lf = body.find('\n');
        // The first line of an order is its sequence id, which the reply repeats. A body without a
        // line break has no id: the whole of it is then the text and the id is -1.
        const std::string seq = lf == std::string::npos ? std::string("-1") : body.substr(0, lf);
        const std::string text = lf == std::string::npos ? body : body.substr(lf + 1);
        PlateSim::Rnd::TReply rnd;
        // A reply set for type 1000 keeps the R&D commands from being looked at. When Answer
        // returns false, the order is handled like any other below and its text is sent back.
        if (type == 1000 && over == gOpt.Reply.end() && PlateSim::Rnd::Answer(seq, text, rnd)) {
            // A command that is never answered still counts as handled, so the connection stays
            // open.
            if (rnd.Silent) return true;
            if (rnd.DelayMs > 0)
                gHeldReplies.push_back(
                    {std::chrono::steady_clock::now() + std::chrono::milliseconds(rnd.DelayMs), c.Fd, type, rnd.Body});
            else
                SendFrame(c.Fd, type, rnd.Body);
            return true;
        }
        // Replies have the lines code, sequence id, run code and text, and orders 111 to 114 and
        // 1000 leave out the run code. Without a run, type 200 with the body 7, line break, X is
        // answered 0, 7, 0, DONE 200.
        const bool codeLine = !(type >= 111 && type <= 114) && type != 1000;
        // An order with a set reply does not reach the run, so the run does not react to it.
        const int runCode = gOpt.Run && over == gOpt.Reply.end() ? RunOrder(type, text) : 0;
        std::string reply = std::to_string(CodeOf(int(type))) + "\n" + seq + "\n" +
                            (codeLine ? std::to_string(runCode) + "\n" : "");
        reply += over != gOpt.Reply.end() ? over->second : type == 1000 ? text : "DONE " + std::to_string(type);
        auto delay = gOpt.ExeRunDelay.find(int(type));
        if (delay != gOpt.ExeRunDelay.end()) {
            gHeldReplies.push_back(
                {std::chrono::steady_clock::now() + std::chrono::milliseconds(delay->second), c.Fd, type, reply});
            return true;
        }
        // Goes out before the state event below, so the computer has its answer when event 11 is
        // queued.
        SendFrame(c.Fd, type, reply);
        // The mode commands switch the general state, which the application reports as event 11.
        if ((type >= 111 && type <= 114) || type == 963)
            SendStateMessage(type == 111 || type == 963 ? 1 : type == 113 ? 9 : 6);
        return true;
    }
    const bool data = c.Kind == 5;
    Log("%s %u %s", data ? "DATA" : "RESOURCE", type, Escaped(body).c_str());
    std::string reply;
    if (over != gOpt.Reply.end()) {
        reply = over->second;
    } else if (data && gOpt.Run && RunData(type, body, reply)) {
    } else if (data) {
        // Reached when no reply was set and the run did not answer the request. The code line is 0
        // unless --reply-code gave another.
        const std::string code = std::to_string(CodeOf(int(type))) + "\n";
        switch (type) {
        case 1102: reply = code; break;
        case 1103: reply = code + "3\n1\n16"; break;
        case 1151: reply = code + "BC-ID 7\n" + gOpt.Barcode; break;
        case 1200: reply = std::to_string(gPlate); break;
        // The type is the single digit at index 3 of the body, so a body such as abc2 would set 2.
        // A shorter body leaves the type as it was. The reply is empty.
        case 1201: gPlate = body.size() >= 4 ? body[3] - '0' : gPlate; reply = ""; break;
        default: reply = code; break;
        }
    } else {
        switch (type) {
        case 47:
            // A state set by a mode order or by --halted comes first, then a program that is
            // running, then standby.
            reply = gModeState >= 0 ? std::to_string(gModeState) + " mode" : gOpt.Run && Running() ? "7 run" : "6 standby";
            break;
        case 48: reply = gOpt.Components ? Model::States() : gOpt.Run ? RunStates() : "6\n11\n12\n13\n3\n3\n17\n4\n5\n3\n" + gOpt.Serial + "\nBSN-200\n3\n42"; break;
        case 51:
            for (int v : gCounters) reply += std::to_string(v) + "\n";
            break;
        case 52: {
            std::size_t from = 0;
            // Takes one number per line, from counter 0 upwards. Fewer than 25 lines leave the
            // remaining counters as they are, and a line break at the end does not count as
            // another line.
            for (int i = 0; i < 25 && from < body.size(); ++i) {
                std::size_t at = body.find('\n', from);
                gCounters[i] = std::atoi(body.substr(from, at == std::string::npos ? std::string::npos : at - from).c_str());
                if (at == std::string::npos) break;
                from = at + 1;
            }
            break;
        }
        case 60: reply = std::to_string(gMwp); break;
        case 61: gMwp = body.size() >= 4 ? body[3] - '0' : gMwp; break;
        case 70: reply = Filters(); break;
        default: break;
        }
    }
    // Data and resource requests are answered in every case; an unknown resource type gets a frame
    // without a body.
    SendFrame(c.Fd, type, reply);
    return true;
}

bool ServeChan(Chan& c) {
    std::uint8_t buf[8192];
    ssize_t n = ::recv(c.Fd, buf, sizeof buf, 0);
    // 0 means that the other side closed the connection. An interrupted or empty read keeps it
    // open and any other error ends it.
    if (n <= 0) return !(n == 0 || (errno != EINTR && errno != EAGAIN));
    Append(c.In, buf, buf + n);
    std::size_t at = 0;
    bool open = true;
    // One read may bring several frames or a part of one. The head has two bytes of type and two
    // of length: ten bytes whose first frame has the length 3 give one frame of 7 bytes, and 3
    // bytes stay until more arrive.
    while (open && c.In.size() - at >= 4) {
        const std::uint32_t type = U16(&c.In[at]), len = U16(&c.In[at + 2]);
        if (c.In.size() - at < 4 + len) break;
        std::string body(c.In.begin() + std::ptrdiff_t(at + 4), c.In.begin() + std::ptrdiff_t(at + 4 + len));
        at += 4 + len;
        open = Channel(c, type, body);
    }
    // The handled bytes are removed once after the loop, not after each frame. An unfinished frame
    // stays at the front for the next call.
    c.In.erase(c.In.begin(), c.In.begin() + std::ptrdiff_t(at));
    return open;
}

// Commands a test appends to the spool file: MSG type rest, RAW type body, EXERUN type body, DROP.
std::size_t gSpoolDone = 0;
void OpenListener();
void ReadSpool() {
    if (gOpt.Spool.empty()) return;
    // The file is read from the beginning each time and the lines already done are skipped by
    // their count. A test must therefore only append: after a shortening, new lines are passed
    // over until there are more than gSpoolDone again.
    std::FILE* f = std::fopen(gOpt.Spool.c_str(), "r");
    if (!f) return;
    std::vector<std::string> lines;
    // A line has to fit in here together with its line end. A longer one looks unfinished, and
    // reading stops in front of it.
    char line[65536];
    while (std::fgets(line, sizeof line, f)) {
        std::string l = line;
        if (l.empty() || l.back() != '\n') break; // not written whole yet
        l.pop_back();
        lines.push_back(l);
    }
    std::fclose(f);
    for (; gSpoolDone < lines.size(); ++gSpoolDone) {
        const std::string& l = lines[gSpoolDone];
        const std::size_t s1 = l.find(' ');
        // Without a blank s1 is npos and cmd becomes the whole line, so the commands without a
        // value work. They are all handled before the test that skips lines without a blank.
        const std::string cmd = l.substr(0, s1);
        if (cmd == "PAUSE" || cmd == "RESUME") {
            Log("%s", cmd.c_str());
            gRunPaused = cmd == "PAUSE";
            continue;
        }
        if (cmd == "DOWN" || cmd == "UP") {
            // The instrument leaves the network (every connection and listener closes) and comes back.
            Log("%s", cmd.c_str());
            // Both commands first close everything that is open; UP then listens again on the same
            // ports. An UP without a DOWN before it therefore drops the connections too.
            for (auto& c : gClients) ::close(c.Fd);
            gClients.clear();
            CloseChannels(true);
            if (gListener >= 0) ::close(gListener);
            gListener = -1;
            if (cmd == "UP") OpenListener();
            continue;
        }
        if (cmd == "DROP") {
            Log("DROP");
            for (auto& c : gClients) ::close(c.Fd);
            gClients.clear();
            // Connections alone: the listeners stay open, so the computer can connect again at
            // once, which is the difference from DOWN.
            CloseChannels(false);
            continue;
        }
        if (s1 == std::string::npos) continue;
        if (cmd == "RND") {
            std::string error;
            if (PlateSim::Rnd::SetAnswer(Unescaped(l.substr(s1 + 1)), error)) Log("RND %s", l.substr(s1 + 1).c_str());
            else Log("RND REFUSED %s", error.c_str());
            continue;
        }
        if (cmd == "COMPONENT") {
            std::string error;
            if (PlateSim::Model::Set(l.substr(s1 + 1), error)) Log("COMPONENT %s", l.substr(s1 + 1).c_str());
            else Log("COMPONENT REFUSED %s", error.c_str());
            continue;
        }
        if (cmd == "REPLY" || cmd == "UNREPLY") {
            // What a request of that type answers from now on (as --reply), or its own reply again.
            const std::string rest = l.substr(s1 + 1);
            const std::size_t sp = rest.find(' ');
            const int type = std::atoi(rest.substr(0, sp).c_str());
            // REPLY with a type and no text sets an empty reply, which still replaces the usual
            // one; UNREPLY is needed to remove it.
            if (cmd == "REPLY") gOpt.Reply[type] = sp == std::string::npos ? std::string() : Unescaped(rest.substr(sp + 1));
            else gOpt.Reply.erase(type);
            Log("%s %d", cmd.c_str(), type);
            continue;
        }
        if (cmd == "FLOOD") {
            // N event frames at once, each sent when the one before it was acknowledged.
            const int n = std::atoi(l.substr(s1 + 1).c_str());
            const std::string date = LanNow();
            for (Chan& c : gChans) {
                if (c.Kind != 2) continue;
                for (int i = 0; i < n; ++i)
                    c.Out.emplace_back(14, std::to_string(++gMsgSeq) + "\n" + date + "\n101\n0");
                // Sends the first of the queued frames at most; the acknowledgements draw out the
                // others.
                PumpMessages(c);
            }
            continue;
        }
        const std::size_t s2 = l.find(' ', s1 + 1);
        // With no second blank, s2 is npos and the length computed here is very large, so substr
        // takes everything to the end of the line as the type.
        const std::uint32_t type = std::uint32_t(std::atoi(l.substr(s1 + 1, s2 - s1 - 1).c_str()));
        const std::string rest = s2 == std::string::npos ? std::string() : Unescaped(l.substr(s2 + 1));
        for (Chan& c : gChans) {
            if (cmd == "EXERUN" && c.Kind == 3) {
                // Written at once to every exe-run channel, since these have no queue and no
                // acknowledgement.
                SendFrame(c.Fd, type, rest);
                Log("EXERUN SENT %u", type);
            } else if ((cmd == "MSG" || cmd == "RAW") && c.Kind == 2) {
                // Counted for each channel, so two message channels get different numbers for the
                // same spool line. RAW uses up a number too, although its body does not carry it.
                ++gMsgSeq;
                std::string body = cmd == "RAW" ? rest : std::to_string(gMsgSeq) + "\n" + LanNow() + "\n" + rest;
                c.Out.emplace_back(type, body);
                PumpMessages(c);
            }
        }
    }
}

void OpenListener() {
    // Returns at once when the listener survived a restart; the channel listeners were kept
    // together with it.
    if (gListener >= 0) return;
    gListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(gListener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa = gControlAddress;
    sa.sin_port = htons(std::uint16_t(gControlPort));
    if (::bind(gListener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(gListener, 16) != 0) {
        std::perror("PlateInstrumentSim: control channel");
        std::exit(2);
    }
    socklen_t len = sizeof sa;
    ::getsockname(gListener, reinterpret_cast<sockaddr*>(&sa), &len);
    // Needed when port 0 was asked for: the number the system chose is the one to print and to use
    // again later.
    gControlPort = ntohs(sa.sin_port);
    OpenChannelListeners();
}

// Ends the application's connections; the listener closes too unless the application comes back at once.
void StopApplication(bool restarting) {
    for (auto& c : gClients) ::close(c.Fd);
    gClients.clear();
    // When the application comes back at once, its listeners stay open, and a computer that
    // connects during the restart waits in the backlog instead of being refused.
    CloseChannels(!restarting);
    if (gListener >= 0 && !restarting) {
        ::close(gListener);
        gListener = -1;
    }
    gAppRunning = false;
}

// The application found first in memory starts; none: the boot system stays.
void StartApplication() {
    std::vector<std::uint32_t> blocks = AppBlocks();
    if (blocks.empty()) {
        // gAppRunning stays false, so the boot system goes on answering.
        Log("APP NONE");
        return;
    }
    const std::uint32_t a = blocks.front();
    const bool cpu51 = gOpt.Cpu51;
    // The offsets have to match those that InfoBlock writes for each board.
    gAppName = BlockText(a + (cpu51 ? 36 : 48), 20);
    gAppVersion = BlockText(a + (cpu51 ? 56 : 68), 16);
    gAppRunning = true;
    OpenListener();
    Log("APP RUNNING %s %s", gAppName.c_str(), gAppVersion.c_str());
}

std::string ControllerInfo() {
    const bool attach = gOpt.AttachError;
    const int status = attach ? -9 : gOpt.CtrlStatus;
    // The first number of the reply is -1 when the controllers could not be reached, 1 when the
    // slave's status is 0 and 0 for any other status.
    const int a = attach || gOpt.AccessError ? -1 : status == 0 ? 1 : 0;
    struct Ctrl {
        std::string Name;
        int Category, Slave, Sub, Status;
        std::string Article;
    };
    std::vector<Ctrl> ctrls{{"SLAVE1", 0, 5, 0, status, gOpt.CtrlArticle}};
    // The second controller always has status 0. It is listed in formats 2 and 3 only, since
    // format 1 has no names to tell the two apart.
    if (gOpt.CtrlFormat != 1) ctrls.push_back({"LIDCTRL", 1, 7, 0, 0, "LID-9"});
    std::string t;
    auto line = [&](const std::string& l) { t += l + "\n"; };
    // The first line grows with the format: the number alone, with 1 behind it, or with 1 3 behind
    // it. Format 3 then gives the number of controllers, so it can start 1 1 3 and go on with 2.
    if (gOpt.CtrlFormat == 1) line(std::to_string(a));
    else if (gOpt.CtrlFormat == 2) line(std::to_string(a) + " 1");
    else line(std::to_string(a) + " 1 3");
    if (gOpt.CtrlFormat == 3) line(std::to_string(ctrls.size()));
    for (const Ctrl& c : ctrls) {
        if (gOpt.CtrlFormat != 1) {
            line(c.Name);
            line(std::to_string(c.Category));
        }
        line(std::to_string(c.Slave));
        line(std::to_string(c.Sub));
        line(std::to_string(c.Status));
        line("SLV-APP");
        line("1.2.3");
        // Two sets of four lines follow each other. They are equal for status 0; otherwise this
        // line reads 0005 against 0007 in the second set, so the difference is visible in the
        // reply.
        line(c.Status == 0 ? "0007" : "0005");
        line("1");
        line("SLV-APP");
        line("1.2.3");
        line("0007");
        line("1");
        if (gOpt.CtrlFormat == 3) {
            line("");
            line("");
            line("");
            line("PRINT1");
            line("PRINT2");
            line("PRINT3");
            line(c.Article);
        }
    }
    return t;
}

// With TN_FUZZ_SEEDS naming a folder, the first bytes the instrument sends on each line (a channel connection, the
// boot or the support link) are also kept there, as seeds of the controller-link and board-link fuzz targets
// (fuzz/seeds/make_corpus.py gathers them): one file per run and line, whose first byte is the target's choice of
// what the rest is.
void KeepSent(const char* target, const std::string& line, unsigned char choice, const std::string& bytes) {
    constexpr std::size_t Most = 4096;
    static const char* root = std::getenv("TN_FUZZ_SEEDS");
    // The variable is read once, at the first frame. Unset or empty, nothing is kept.
    if (!root || !*root) return;
    struct Kept {
        int Fd = -1;
        std::size_t Bytes = 0;
    };
    static std::map<std::string, Kept> files;
    const std::string key = std::string(target) + "/" + line;
    auto at = files.find(key);
    if (at == files.end()) {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(root) / target;
        std::filesystem::create_directories(folder, ec);
        const std::string file = (folder / ("sim-" + std::to_string(::getpid()) + "-" + line)).string();
        Kept k;
        k.Fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (k.Fd >= 0 && ::write(k.Fd, &choice, 1) != 1) k.Fd = -1;
        // Also remembered when the file could not be opened; its descriptor is then negative and
        // no further attempt is made for this line.
        at = files.emplace(key, k).first;
    }
    Kept& k = at->second;
    if (k.Fd < 0 || k.Bytes >= Most) return;
    // Cuts the last piece so that a file holds at most 4096 bytes besides the choice byte: after
    // 4000 bytes a frame of 200 gives 96.
    const std::size_t n = std::min(bytes.size(), Most - k.Bytes);
    if (::write(k.Fd, bytes.data(), n) == ssize_t(n)) k.Bytes += n;
}

void SendFrame(int fd, std::uint32_t type, const std::string& body) {
    std::string f;
    f.push_back(char(type >> 8));
    f.push_back(char(type));
    // The length has 16 bits, so a body may have at most 65535 bytes.
    f.push_back(char(body.size() >> 8));
    f.push_back(char(body.size()));
    f += body;
    KeepSent("plate_line", "channel" + std::to_string(fd), 0, f);
    std::size_t done = 0;
    while (done < f.size()) {
        // One call may take a part of the frame, so the rest is sent in further rounds. On an
        // error the frame is given up without a message; the closed connection shows at the next
        // read.
        ssize_t n = ::send(fd, f.data() + done, f.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        done += std::size_t(n);
    }
}

// One request of the control channel; false closes the connection (and everything after a reboot).
bool gCheckAborted = false;
bool Control(int fd, std::uint32_t type, const std::string& body) {
    // Types 0 and 9999 are echoed without a journal line, whether or not the check is about to be
    // aborted.
    if (type != 9999 && type != 0) Log("CONTROL %u %s", type, body.c_str());
    switch (type) {
    case 0:
        // Happens once per program run, not once per connection, so the computer's second attempt
        // gets its answer.
        if (gOpt.AbortFirstCheck && !gCheckAborted) {
            gCheckAborted = true;
            Log("ABORT ONLINE CHECK");
            return false;
        }
        SendFrame(fd, type, body);
        return true;
    case 1: SendFrame(fd, type, std::to_string(gOpt.AppId) + "/" + gAppName + "\n" + gAppVersion); return true;
    case 4: SendFrame(fd, type, gOpt.AppFits); return true;
    case 10: SendFrame(fd, type, "0\n1\n2\n3\n4\n" + gAppName + "\n" + gAppVersion); return true;
    case 11: SendFrame(fd, type, "1\n2\n3\n4\nRedBoot\nV2.01\n7\n10.0.0.5\n10.0.0.1"); return true;
    case 12: {
        std::string t = "56\n17\n34\n0\n" + (gOpt.Mac.empty() ? std::string("00382233445 5") : gOpt.Mac) + "\n";
        for (int i = 0; i < 20; ++i) t += std::to_string(i * 16) + "\n";
        t += "00001111\n42";
        SendFrame(fd, type, t);
        return true;
    }
    case 13: SendFrame(fd, type, ControllerInfo()); return true;
    case 14: SendFrame(fd, type, "3"); return true;
    case 19: SendFrame(fd, type, std::to_string(gOpt.IpPositions)); return true;
    case 100: return true;
    case 101:
        // Overwrites only the 16 bytes of magic text, which is enough for AppBlocks not to find
        // the application any more. The list is a finished copy, so writing to the memory does not
        // disturb the loop.
        for (std::uint32_t a : AppBlocks()) gBoard->Mem.Write(a, Bytes(16, 0).data(), 16);
        return true;
    case 102:
        // The order matters: the search decides first whether the listeners stay open, then the
        // connections close, then the application starts. After a request 101 nothing is found,
        // the listeners close and the boot system answers again.
        StopApplication(!AppBlocks().empty());
        StartApplication();
        return false;
    case 103:
        // Returning false closes the connection without a reply.
        if (gOpt.NoDownloadFlag) return false;
        SendFrame(fd, type, "0");
        return true;
    case 104: SendFrame(fd, type, "0"); return true;
    case 9999: SendFrame(fd, type, body); return true;
    default: return true;
    }
}

// Reads what arrived on a client and handles every whole frame; false when the connection ended.
bool ServeClient(ControlClient& c) {
    std::uint8_t buf[8192];
    ssize_t n = ::recv(c.Fd, buf, sizeof buf, 0);
    if (n <= 0) return !(n == 0 || (errno != EINTR && errno != EAGAIN));
    Append(c.In, buf, buf + n);
    std::size_t at = 0;
    bool open = true;
    while (open && c.In.size() - at >= 4) {
        const std::uint32_t type = U16(&c.In[at]), len = U16(&c.In[at + 2]);
        if (c.In.size() - at < 4 + len) break;
        std::string body(c.In.begin() + std::ptrdiff_t(at + 4), c.In.begin() + std::ptrdiff_t(at + 4 + len));
        at += 4 + len;
        open = Control(c.Fd, type, body);
        // A restart has emptied gClients, and c referred to an element of it. This has to return
        // before c is touched again; the line after the loop would otherwise use memory that is
        // gone.
        if (!gAppRunning || gClients.empty()) return false;
    }
    c.In.erase(c.In.begin(), c.In.begin() + std::ptrdiff_t(at));
    return open;
}

// ---- transports

using SendFn = void (*)(void* ctx, const Bytes& frame);

Bytes Frame(std::uint8_t head, const Bytes& payload) {
    Bytes f;
    f.reserve(payload.size() + 2);
    // The upper five bits of the request's first byte are kept and the lower three take the high
    // bits of the length. A payload of 300 bytes (0x12C) with head 08 gives 09 2C; 2047 bytes is
    // the longest.
    f.push_back(std::uint8_t((head & 0xF8) | ((payload.size() >> 8) & 7)));
    f.push_back(std::uint8_t(payload.size()));
    for (std::uint8_t b : payload) f.push_back(b);
    return f;
}

// One frame from the PC on the boot or the support side; replies go out through send.
void Serve(const Bytes& f, bool support, void* ctx, SendFn send) {
    if (f.size() < 2) return;
    // Bits 3 to 5 are the channel, the lowest three bits and the second byte the length. 08 01 64
    // is channel 1 with one byte, boot request 100. A frame whose length does not fit exactly is
    // ignored.
    const int channel = (f[0] >> 3) & 7;
    const std::size_t len = ((f[0] & 7u) << 8) | f[1];
    if (f.size() != len + 2) return;
    Bytes q(f.begin() + 2, f.end());
    if (channel == 0) {
        // Channel 0 is the link itself and is answered alike on the boot and the support side,
        // also while an application runs.
        if (q.size() == 1 && q[0] == 1) {
            Log("PROBE");
            send(ctx, {0x00, 0x01, 0x01});
        } else if (q.size() == 5 && q[0] == 3) {
            int rate = int(U32(&q[1]));
            // The reply names the rate that really holds from now on, which may be lower than the
            // one asked for.
            if (rate > gOpt.MaxBaud) rate = gOpt.MaxBaud;
            Bytes a{0x00, 0x05, 0x03};
            Put32(a, std::uint32_t(rate));
            send(ctx, a);
            // Set after the reply has gone out. From the next frame on, the pseudo-terminal side
            // accepts this rate only.
            gBaud = rate;
            Log("BAUD %d", rate);
        }
        return;
    }
    if (!support) {
        if (channel != 1) return;
        // The boot system does not answer while an application runs.
        if (gOpt.Control && gAppRunning) return;
        // Counts only requests that the boot system would have taken, after those it ignores
        // because an application runs.
        if (gOpt.Drop > 0) {
            --gOpt.Drop;
            Log("DROPPED");
            return;
        }
        Bytes r = gBoard->Boot(q);
        if (!r.empty()) send(ctx, Frame(f[0], r));
        // Comes after the reply: the request was checked against gAppRunning above, and once the
        // application runs the boot system is silent.
        if (gOpt.Control && !q.empty() && (q[0] == 114 || q[0] == 220)) StartApplication();
        return;
    }
    Bytes r = gSupport->Handle(channel, q);
    if (r.empty()) return;
    if (channel == 2 && gOpt.Attention) {
        // Two frames go ahead of the true reply: one on channel 7 that names the channel, and one
        // whose head differs in bit 0x40 from the request's and carries EE EE. The reply sent last
        // has the head bits of the request.
        send(ctx, {0x38, 0x01, std::uint8_t(channel)});
        send(ctx, Frame(std::uint8_t(f[0] ^ 0x40), {0xEE, 0xEE}));
    }
    if (channel == 2 && gOpt.Empty > 0) {
        // The request has already been carried out, and only its reply is replaced by a frame of
        // length 0.
        --gOpt.Empty;
        send(ctx, Frame(f[0], {}));
        return;
    }
    send(ctx, Frame(f[0], r));
}

struct UdpCtx {
    int Fd;
    sockaddr_in Peer;
    bool Support = false;
};
void UdpSend(void* ctx, const Bytes& frame) {
    auto* c = static_cast<UdpCtx*>(ctx);
    // Kept as the board-link target reads reply frames: a 16-bit length, then the frame.
    const bool support = c->Support;
    // The choice byte tells the three kinds apart: 0 for boot replies of CPU38, 1 for those of
    // CPU51, 2 for support replies.
    KeepSent("board_line", support ? "support" : "boot", support ? 2 : gOpt.Cpu51 ? 1 : 0,
             std::string{char(frame.size() >> 8), char(frame.size())} + std::string(frame.begin(), frame.end()));
    ::sendto(c->Fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&c->Peer), sizeof c->Peer);
}

int Bind(const std::string& address, int port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(std::uint16_t(port));
    // The first byte of the address has to be 127. Anything else ends the program before the port
    // is bound.
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 || (ntohl(sa.sin_addr.s_addr) >> 24) != 127) {
        std::fprintf(stderr, "PlateInstrumentSim: only loopback addresses are served\n");
        std::exit(2);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        std::perror("PlateInstrumentSim: bind");
        std::exit(2);
    }
    return fd;
}

void RunUdp() {
    int boot = Bind(gOpt.Udp, 3000);
    // The CPU51 board has no support port here. poll ignores the -1, so the place in its list can
    // stay.
    int support = gOpt.Cpu51 ? -1 : Bind(gOpt.Udp, 3001);
    if (gOpt.Control) {
        gControlAddress.sin_family = AF_INET;
        ::inet_pton(AF_INET, gOpt.Udp.c_str(), &gControlAddress.sin_addr);
        gControlPort = gOpt.ControlPort;
        OpenListener();
        // The listener was opened just to learn its port, which is needed when 0 was asked for. It
        // is closed again until a boot request 114 or 220 starts the application, which then
        // listens on the printed port.
        if (gOpt.BootOnly) {
            ::close(gListener);
            gListener = -1;
        } else {
            StartApplication();
        }
        std::printf("READY CONTROL %d\n", gControlPort);
    } else {
        std::printf("READY\n");
    }
    // Tells the test that the sockets are bound. It is flushed because output to a pipe is
    // buffered and would not arrive.
    std::fflush(stdout);
    for (;;) {
        ReadSpool();
        // The places are fixed: 0 boot, 1 support, 2 the control listener, clients from 3, then at
        // chanAt the four channel listeners and behind them the open channels. The loops below
        // count on this order.
        std::vector<pollfd> p{{boot, POLLIN, 0}, {support, POLLIN, 0}, {gListener, POLLIN, 0}};
        for (auto& c : gClients) p.push_back({c.Fd, POLLIN, 0});
        const std::size_t chanAt = p.size();
        for (auto& l : gChanListeners) p.push_back({l.Fd, POLLIN, 0});
        for (auto& c : gChans) p.push_back({c.Fd, POLLIN, 0});
        // Starts at 20 ms when a spool file has to be looked at and at no limit otherwise. The
        // run, the components and the held replies can each shorten it; a negative wait means that
        // they need none.
        int timeout = gOpt.Spool.empty() ? -1 : 20;
        if (gOpt.Run) {
            const int runWait = RunTimers();
            if (runWait >= 0) timeout = timeout < 0 ? runWait : std::min(timeout, runWait);
        }
        if (gOpt.Components) {
            const int unitWait = PlateSim::Model::Timers();
            if (unitWait >= 0) timeout = timeout < 0 ? unitWait : std::min(timeout, unitWait);
        }
        const int heldWait = SendDueReplies();
        if (heldWait >= 0) timeout = timeout < 0 ? heldWait : std::min(timeout, heldWait);
        // Mostly an interrupted wait. The list is built anew, since its results do not count.
        if (::poll(p.data(), p.size(), timeout) < 0) continue;
        // The application's channels first: their frames never stop the application.
        {
            // The descriptors are noted first and looked up again one by one, because serving a
            // channel can remove elements from gChans and shift the others.
            std::vector<int> ready;
            for (std::size_t i = chanAt + 4; i < p.size(); ++i)
                if (p[i].revents & (POLLIN | POLLHUP | POLLERR)) ready.push_back(p[i].fd);
            for (int fd : ready)
                for (std::size_t k = 0; k < gChans.size(); ++k) {
                    if (gChans[k].Fd != fd) continue;
                    if (!ServeChan(gChans[k])) {
                        ::close(fd);
                        gChans.erase(gChans.begin() + std::ptrdiff_t(k));
                    }
                    break;
                }
            for (std::size_t i = 0; i < 4; ++i) {
                const ChanListener& l = gChanListeners[i];
                if (l.Fd < 0 || p[chanAt + i].fd != l.Fd || !(p[chanAt + i].revents & POLLIN)) continue;
                int fd = ::accept4(l.Fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                // Frames are small and each waits for an answer, so they should leave at once
                // instead of being gathered with later ones.
                int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                Chan c;
                c.Fd = fd;
                c.Kind = l.Kind;
                gChans.push_back(std::move(c));
            }
        }
        // Cuts off the channel entries, so that the loop over the clients below can run from 3 to
        // the end.
        p.resize(chanAt);
        for (int i = 0; i < 2; ++i) {
            if (p[std::size_t(i)].fd < 0 || !(p[std::size_t(i)].revents & POLLIN)) continue;
            std::uint8_t buf[2048];
            // recvfrom fills in the sender, and the replies to this one datagram go back there.
            UdpCtx ctx{p[std::size_t(i)].fd, {}, i == 1};
            socklen_t len = sizeof ctx.Peer;
            ssize_t n = ::recvfrom(p[std::size_t(i)].fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&ctx.Peer), &len);
            if (n > 0) Serve(Bytes(buf, buf + n), i == 1, &ctx, UdpSend);
        }
        // Clients that had input; a reboot in between closes them all.
        std::vector<int> ready;
        for (std::size_t i = 3; i < p.size(); ++i)
            if (p[i].revents & (POLLIN | POLLHUP | POLLERR)) ready.push_back(p[i].fd);
        for (int fd : ready) {
            for (std::size_t k = 0; k < gClients.size(); ++k) {
                if (gClients[k].Fd != fd) continue;
                // False may mean that the connection ended or that a restart has closed all of
                // them. The search below runs again by descriptor, so one that StopApplication has
                // already closed is not found and not closed twice.
                if (!ServeClient(gClients[k])) {
                    // The application may have stopped and closed every client meanwhile.
                    for (std::size_t j = 0; j < gClients.size(); ++j)
                        if (gClients[j].Fd == fd) {
                            ::close(fd);
                            gClients.erase(gClients.begin() + std::ptrdiff_t(j));
                            break;
                        }
                }
                // The list may have changed, so the inner loop must not go on with its old index.
                break;
            }
        }
        // New connections are taken after the requests already here: a connection made after a reboot order
        // was sent belongs to the application that starts again.
        if (gListener >= 0 && p[2].fd == gListener && (p[2].revents & POLLIN)) {
            int fd = ::accept4(gListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                gClients.push_back({fd, {}});
            }
        }
    }
}

// ---- pseudo-terminal

struct PtyCtx {
    int Master;
};
void PtySend(void* ctx, const Bytes& frame) {
    // Start mark 10 02, data, end mark 10 03 and a check byte. A 0x10 in the data is doubled so
    // that it cannot look like a mark, and so is a check byte of 0x10. The check byte is the
    // exclusive or of the undoubled data: 00 01 01 goes out as 10 02 00 01 01 10 03 00.
    Bytes out{0x10, 0x02};
    std::uint8_t sum = 0;
    for (std::uint8_t b : frame) {
        out.push_back(b);
        if (b == 0x10) out.push_back(0x10);
        sum ^= b;
    }
    out.push_back(0x10);
    out.push_back(0x03);
    out.push_back(sum);
    if (sum == 0x10) out.push_back(0x10);
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t r = ::write(static_cast<PtyCtx*>(ctx)->Master, out.data() + done, out.size() - done);
        if (r > 0) done += std::size_t(r);
        else if (errno != EINTR && errno != EAGAIN) return;
    }
}

int SlaveBaud(int slaveFd) {
    termios t{};
    // Reads the rate that the computer set on its end of the line. A rate not listed here gives 0,
    // which matches no rate of the board, so its frames are ignored.
    if (::tcgetattr(slaveFd, &t) != 0) return 0;
    switch (::cfgetospeed(&t)) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
    }
}

void RunPty() {
    int master = -1, slave = -1;
    char name[256] = {};
    termios raw{};
    ::cfmakeraw(&raw);
    // Raw mode is set from the start. Otherwise the terminal would echo the bytes and translate
    // some of them, and binary frames would arrive changed. The slave descriptor is kept for
    // reading the line's rate.
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0) {
        std::perror("PlateInstrumentSim: openpty");
        std::exit(2);
    }
    std::printf("PTY %s\n", name);
    std::fflush(stdout);
    PtyCtx ctx{master};
    // Receiver state: hunting, in data, after a DLE, check byte.
    enum { Hunt, HuntDle, Data, DataDle, Check, CheckDle } state = Hunt;
    // Frame, sum and state live outside the read loop, so a frame may arrive in any number of
    // pieces.
    Bytes frame;
    std::uint8_t sum = 0;
    for (;;) {
        std::uint8_t buf[4096];
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            usleep(10000); // the PC side has closed the line; wait for it to open again
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const std::uint8_t b = buf[i];
            switch (state) {
            case Hunt: state = b == 0x10 ? HuntDle : Hunt; break;
            case HuntDle:
                if (b == 0x02) {
                    state = Data, frame.clear(), sum = 0;
                } else {
                    // A second 0x10 may itself begin the start mark, so 10 10 02 still starts a
                    // frame; any other byte goes back to hunting.
                    state = b == 0x10 ? HuntDle : Hunt;
                }
                break;
            case Data:
                if (b == 0x10) state = DataDle;
                else frame.push_back(b), sum ^= b;
                break;
            case DataDle:
                // A doubled 0x10 is one byte of data and goes into the sum once. 0x03 ends the
                // data; anything else means a damaged frame, which is dropped.
                if (b == 0x10) frame.push_back(b), sum ^= b, state = Data;
                else state = b == 0x03 ? Check : Hunt;
                break;
            case Check:
            case CheckDle:
                // A check byte of 0x10 comes doubled. The first one is skipped here, and the
                // second is then compared with the sum like any other check byte.
                if (state == Check && b == 0x10) {
                    state = CheckDle;
                    break;
                }
                // Set before the test, so a frame that is refused also leads back to hunting for
                // the next start mark.
                state = Hunt;
                // A frame sent at another rate than the board's arrives garbled: it is not heard.
                if (b != sum || SlaveBaud(slave) != gBaud) {
                    Log("IGNORED at %d", SlaveBaud(slave));
                    break;
                }
                // One pseudo-terminal serves one side, the boot side or with --support the support
                // side; the link control of channel 0 works on both.
                Serve(frame, gOpt.PtySupport, &ctx, PtySend);
                break;
            }
        }
    }
}

} // namespace PlateSim

using namespace PlateSim;

// What --help prints: how to start the program, its switches and how it plays the instrument.
const char kUsage[] = R"usage(PlateInstrumentSim: plays the main controller board of one plate instrument for the PC side's board
libraries: the link control (probe and baud change), the boot protocol of the CPU38 or CPU51 board with
memory, flash sectors, EPLD rows and information blocks, the support channels with the peripheral bus and a
slave controller on it. It answers on UDP ports 3000 (boot) and 3001 (support) of one loopback address, or on
a pseudo-terminal whose slave path it prints.

  PlateInstrumentSim [--board cpu38|cpu51] (--udp ADDRESS | --pty [--support]) [--journal FILE]
                     [--drop N] [--erased] [--attention] [--empty N] [--slave-protocol P] [--max-baud B]
                     [--overclaim] [--control PORT [--channels] ...]

--channels adds the application's message (5101), exe-run (5102), data (5104) and resource (5105) channels
beside the control channel: the message channel takes the clock from the first frame and then sends numbered
frames one at a time, each after the acknowledgement of the one before; exe-run orders are answered with their
sequence ids (the mode orders 111 to 114 and 963 are followed by event 11 with the new state: 1, 6, 9, 6, 1);
resource 47, 48, 51, 52, 60, 61, 70 and data 1102, 1103, 1151, 1200, 1201 have their replies.
--barcode TEXT is the bar code data 1151 reports read from the plate ("VALUE-42"); --plate-type N the plate type
data 1200 reports until data 1201 sets another (1, a clear plate, whose run the computer warns of; 0 white);
--prepare-run makes the idle run states report the instrument prepared to run (10) rather than standby (6);
--app-id N, --app-fits N, --mac TEXT change the control replies; --refuse serves no control channel;
--abort-first-check closes the connection at the first online check; --reply TYPE=TEXT and --reply-code
TYPE=N replace a reply or its code line; --exerun-delay TYPE=MS holds the exe-run replies of a type back MS
milliseconds ("EXERUN LATE type" in the journal when one goes out). Exe-run 1000 orders whose text starts with a
component id and a command number are R&D commands: --rnd "COMP CMD RESULT DELAY [VALUES]" (or "RND ..." in the
spool) sets what that command answers: the result code, the value lines, a delay in milliseconds (-1: never
answered); the reply is "RESULT\nSEQID\nCOMP\nCMD\nVALUES", and a command nothing was set for answers 0 without values.
--components lets the instrument's components answer the R&D commands nothing was set for (see Components.cpp:
states, development flags, EEPROM variables, module inits, the lamp's warm-up, the detection controller's
filters, factors and technical information, the data server's buffer) and resource 48 report their states;
--component KEY=VALUE (or "COMPONENT KEY=VALUE" in the spool) sets one of them (lamp=4 warms the lamp up for
warmup-ms; techinfo=TEXT the controller's program version; door=0|1 the door switch, button=1 the load button
pressed, lamp-flags=N the lamp status' flags, power5v=MV and power24v.1..4=MV the supply voltages; of the axes
(Axes.cpp) x-|z-barrier=N[,N...] where the light barrier switches and x-|z-bumper=N[,N...] where the bumper init
ends, lists taken in turn by the bumper inits, x-|z-slip=N the read-back's offset from a move's target,
x-|z-home=N, x-|z-position=N; of the reference channel (RefChannel.cpp) refch-lit[.P]=V, refch-dark[.P]=V and
refch-rise[.P]=R the readings at excitation position P with the lamp lit and dark, growing by R per reading;
refch-fail-after=N fails every reading after the next N; counter.N=V a counter; new-lamp-intensity=V and
lamp-exchange-ms=MS what the lamp exchange leaves and how long it takes; eeprom-fail=CMD fails one write command
of the detection controller's EEPROM (DetectionEeprom.cpp); flat-field=BASE, flat-field-tilt=PERMILLE and
flat-field-value=V a flat-field test plate the plate run's wells read (FlatField.cpp); of the scanner (Scanner.cpp)
scanner-test=TEXT a test read's answer in test mode, scanner-last=TEXT the last read code, scanner-release=TEXT its
software release, scanner-delay=MS a test read's answer time; of the loading (Loading.cpp) loading-plate=0|1 a
plate in the loading, mwp-detection=N the plate-type sensor's code, press-z=N where the press moves the Z axis,
press-result=N and release-result=N the result codes of press and release; eeprom-fail=CMD fails one write
command of the detection controller's EEPROM (DetectionEeprom.cpp); of the camera (Camera.cpp) noise[.W]=N the
wells' noise level over 25 images, camera-base=N, image-jump=B, bias=N, hot-pixels=N, hot-pixel-flags=N,
cover-marker=X0,Y0,X1,Y1, camera-ms=MS). --halted makes the instrument system halted
(general state 2). --spool FILE is read as it grows: "MSG type text" (numbered and dated
by the simulator), "RAW type body", "EXERUN type body" (unasked), "FLOOD n" (n event frames), "DROP" (closes
every connection), "DOWN" and "UP" (closes every connection and listener; listens again), "PAUSE" and "RESUME"
(the run holds between two segment steps), "REPLY type text" (what requests of that type answer from now on, as
--reply) and "UNREPLY type" (their own reply again). "\n" and "\r" in these texts stand for line breaks.
--run makes the application a plate instrument that runs its loaded programs (see "the plate run" below):
--step-ms N (5) per segment step, --block-type N (3) in the states, --wells N (96) values per acquisition in packets of --values-per-packet N
(96), --drawer-ms N (5) until the drawer reports; resource 70 then gives six filters per wheel with flat-field
parameters, 48 and 47 the run's states, data 1101-1103 the acquisition buffer. --run-offline lets the run go on
while no message channel is connected (its acquisitions wait in the buffer), as an instrument that lost its
computer does. --pause-after N holds the run after its N-th acquisition, as "PAUSE" would, at a point that
does not depend on how fast the spool is read. --buffered ID starts with three acquisitions of an earlier run of
experiment ID in the buffer; --held-run keeps that run going (run state) until an abort, which ends it (event 101
aborted, state 6) unless --abort-ignored is given. --curves makes the wells read a quantification plate of
known curves: wells 1-15 five ten-fold standards (10^6 .. 10^2 copies, three wells each), wells 16-24 unknowns
of 10^5.5, 10^4.5 and 10^3.5 copies, wells 25-27 negative controls, the other wells empty. In a program loaded
as a quantification each acquisition of cycle c reads 1000 + 20000 / (1 + exp(-(c - m) / 1.6)) with the
midpoint m = 15 + (6 - log10 copies) / log10(1.95) (an efficiency of 95 %); negative and empty wells read
1000. In a melt program a continuous segment reads from the target before it to its own at its acquisitions
per degree (at least one acquisition, the temperature in each record): 500 + 15000 / (1 + exp((T - Tm) / 0.6))
+ 20 (95 - T) for the wells that amplify, Tm 85.0 for the standards and 83.5 for the unknowns; 500 + 20 (95 - T)
for the others.

The filter wheels of the components (FilterWheels.cpp): a move of the wheels (3/1258) waits while they turn,
filter-ex-step-ms and filter-em-step-ms (5) per position and filter-ex-settle-ms and filter-em-settle-ms (0)
after each turn, the longer wheel deciding; the wheels' initialisation (3/1257) and the filter service's
exchange mode (3/1273) take filter-init-ms (20); the service moves (3/1274, 3/1275) turn three positions; the
resource server's filters (202/70) list the six excitation and six emission filters with their wavelengths.

It prints "READY" (or "PTY <path>") on standard output when it serves. The journal gets one line per request
it handled ("BOOT <command> <address> <length>", "BAUD <rate>", "PERCOM <command>", "SLAVE <command> ...").
--drop N leaves the first N boot requests unanswered; --erased starts with erased hardware information;
--serial-stuck keeps the old serial number when production data are written;
--attention sends an attention frame and a stale reply before every peripheral-bus reply; --empty N answers
the first N peripheral-bus requests without payload; --overclaim makes find-application, trace and slave
(protocol 0) replies claim more than they hold.
)usage";

int main(int argc, char** argv) {
    SimSupport::EndWithParent();
    // Writing to a connection the computer has closed then returns an error, which the send loops
    // handle, instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "PlateInstrumentSim: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            // Moves i on, so the value is not taken for a switch by the loop. A switch that stands
            // last without its value ends the program with code 2.
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        else if (a == "--board") gOpt.Cpu51 = next() == "cpu51";
        else if (a == "--udp") gOpt.Udp = next();
        else if (a == "--pty") gOpt.Pty = true;
        else if (a == "--support") gOpt.PtySupport = true;
        else if (a == "--journal") gOpt.Journal = next();
        else if (a == "--drop") gOpt.Drop = std::atoi(next().c_str());
        else if (a == "--erased") gOpt.Erased = true;
        else if (a == "--serial-stuck") gOpt.SerialStuck = true;
        else if (a == "--attention") gOpt.Attention = true;
        else if (a == "--empty") gOpt.Empty = std::atoi(next().c_str());
        else if (a == "--slave-protocol") gOpt.SlaveProtocol = std::atoi(next().c_str());
        else if (a == "--max-baud") gOpt.MaxBaud = std::atoi(next().c_str());
        else if (a == "--overclaim") gOpt.Overclaim = true;
        else if (a == "--control") gOpt.Control = true, gOpt.ControlPort = std::atoi(next().c_str());
        else if (a == "--boot-only") gOpt.BootOnly = true;
        else if (a == "--ctrl-format") gOpt.CtrlFormat = std::atoi(next().c_str());
        else if (a == "--ctrl-status") gOpt.CtrlStatus = std::atoi(next().c_str());
        else if (a == "--ctrl-article") gOpt.CtrlArticle = next();
        else if (a == "--ctrl-sticky") gOpt.CtrlSticky = true;
        else if (a == "--attach-error") gOpt.AttachError = true;
        else if (a == "--access-error") gOpt.AccessError = true;
        else if (a == "--app-version") gOpt.AppVersion = next();
        else if (a == "--serial") gOpt.Serial = next();
        else if (a == "--barcode") gOpt.Barcode = next();
        else if (a == "--prepare-run") gOpt.PrepareRun = true;
        else if (a == "--plate-type") gPlate = std::atoi(next().c_str());
        else if (a == "--empty-filter") gOpt.EmptyFilter = true;
        else if (a == "--counter") {
            // "--counter N=V": counter N (0 to 24) starts at V.
            const std::string v = next();
            const auto eq = v.find('=');
            const int n = std::atoi(v.substr(0, eq).c_str());
            // An entry without = or with a number outside 0 to 24 is left out without a message.
            // The others are kept aside, because main fills in the usual counter values only after
            // parsing.
            if (eq != std::string::npos && n >= 0 && n < 25) gOpt.Counters.emplace_back(n, std::atoi(v.substr(eq + 1).c_str()));
        }
        else if (a == "--no-download-flag") gOpt.NoDownloadFlag = true;
        else if (a == "--ip-positions") gOpt.IpPositions = std::atoi(next().c_str());
        else if (a == "--channels") gOpt.Channels = true;
        else if (a == "--app-id") gOpt.AppId = std::atoi(next().c_str());
        else if (a == "--app-fits") gOpt.AppFits = next();
        else if (a == "--mac") gOpt.Mac = next();
        else if (a == "--abort-first-check") gOpt.AbortFirstCheck = true;
        else if (a == "--refuse") gOpt.BootOnly = true;
        else if (a == "--spool") gOpt.Spool = next();
        else if (a == "--run") gOpt.Run = true;
        else if (a == "--run-offline") gOpt.RunOffline = true;
        else if (a == "--curves") gOpt.Curves = true;
        else if (a == "--step-ms") gOpt.StepMs = std::atoi(next().c_str());
        else if (a == "--pause-after") gOpt.PauseAfter = std::atoi(next().c_str());
        else if (a == "--buffered") gOpt.Buffered = next();
        else if (a == "--held-run") gOpt.HeldRun = true;
        else if (a == "--abort-ignored") gOpt.AbortIgnored = true;
        else if (a == "--wells") gOpt.Wells = std::atoi(next().c_str());
        else if (a == "--block-type") gOpt.BlockType = std::atoi(next().c_str());
        else if (a == "--values-per-packet") gOpt.ValuesPerPacket = std::atoi(next().c_str());
        else if (a == "--drawer-ms") gOpt.DrawerMs = std::atoi(next().c_str());
        else if (a == "--rnd") {
            std::string error;
            if (!PlateSim::Rnd::SetAnswer(Unescaped(next()), error)) {
                std::fprintf(stderr, "PlateInstrumentSim: --rnd %s\n", error.c_str());
                return 2;
            }
        }
        else if (a == "--components") gOpt.Components = true;
        else if (a == "--component") {
            std::string error;
            // One --component switches the components on, so --components need not be given as
            // well.
            gOpt.Components = true;
            // Takes effect while the arguments are read, in their order, and a setting that is
            // refused stops the start.
            if (!PlateSim::Model::Set(next(), error)) {
                std::fprintf(stderr, "PlateInstrumentSim: --component %s\n", error.c_str());
                return 2;
            }
        }
        else if (a == "--halted") gOpt.Halted = true;
        else if (a == "--exerun-delay") {
            const std::string v = next();
            const std::size_t eq = v.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "PlateInstrumentSim: --exerun-delay needs TYPE=MS\n");
                return 2;
            }
            gOpt.ExeRunDelay[std::atoi(v.substr(0, eq).c_str())] = std::atoi(v.substr(eq + 1).c_str());
        }
        else if (a == "--reply-code" || a == "--reply") {
            const std::string v = next();
            // Splits at the first =, so the text of a reply may contain further ones: 48=a=b gives
            // type 48 the reply a=b.
            const std::size_t eq = v.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "PlateInstrumentSim: %s needs TYPE=VALUE\n", a.c_str());
                return 2;
            }
            const int type = std::atoi(v.substr(0, eq).c_str());
            if (a == "--reply") gOpt.Reply[type] = Unescaped(v.substr(eq + 1));
            else gOpt.ReplyCode[type] = std::atoi(v.substr(eq + 1).c_str());
        }
        else {
            std::fprintf(stderr, "PlateInstrumentSim: unknown argument %s (--help lists them)\n", a.c_str());
            return 2;
        }
    }
    if (gOpt.Halted) {
        std::string unused;
        // Resource 47 then answers state 2, and the components get the same state below. No event
        // is sent, since nothing has changed since the start.
        gModeState = 2;
        PlateSim::Model::Set("instrument=2", unused);
    }
    // Opened for appending, so runs that follow each other can share a journal.
    if (!gOpt.Journal.empty()) gJournal = std::fopen(gOpt.Journal.c_str(), "a");
    // The counters are filled in three steps, each over the one before: these plain values, the
    // values of a used instrument with --run, and last the ones given by --counter.
    for (int i = 0; i < 25; ++i) gCounters[i] = i * 60;
    // Both objects read the options in their constructors, so they must not move above the loop
    // over the arguments.
    Board board;
    Support support;
    gBoard = &board;
    gSupport = &support;
    if (gOpt.Control) {
        // The run's instrument has used its lamp: counter i holds 100 i + 7, except the lamp's intensities
        // (17 at its exchange, 18 now), which stand well above the minimum that counter 19 holds: the
        // demonstration instrument has a good lamp.
        if (gOpt.Run) {
            for (int i = 0; i < 25; ++i) gCounters[i] = 100 * i + 7;
            gCounters[17] = 3000;
            gCounters[18] = 2850;
        }
        for (const auto& [n, v] : gOpt.Counters) gCounters[n] = v;
        if (gOpt.Run && !gOpt.Buffered.empty()) StartEarlierRun();
        // The application the board holds (and starts with, unless --boot-only).
        const std::uint32_t at = gOpt.Cpu51 ? 0x02000000 : 0x00200000;
        Bytes block = Board::InfoBlock(Board::kApp, "PLATEAPP", gOpt.AppVersion.c_str(), gOpt.Cpu51 ? 80 : 340);
        // The address is a multiple of 0x100, where the searches look for blocks. Without
        // --control this block is not written, and a request for applications finds none until one
        // has been loaded.
        board.Mem.Write(at, block.data(), block.size());
    }
    // Neither of these returns, so the message below appears only when no transport was given.
    // With both switches the pseudo-terminal is used.
    if (gOpt.Pty) RunPty();
    else if (!gOpt.Udp.empty()) RunUdp();
    std::fprintf(stderr, "PlateInstrumentSim: --udp ADDRESS or --pty is needed (--help tells more)\n");
    return 2;
}
