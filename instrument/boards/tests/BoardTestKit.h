#pragma once
// What the board-library tests share: the libraries loaded by file name, the simulator program on a loopback
// address of the test's own or on a pseudo-terminal, and small program images made on the spot.

#include <cstdint>
#include <string>
#include <vector>

namespace BoardTestKit {

using Bytes = std::vector<std::uint8_t>;

// The folder of the test program (where the libraries and the simulator are built).
std::string ProgramFolder();

// A board library loaded with dlopen (local binding, as the controller access loads it).
class Library {
public:
    explicit Library(const std::string& name);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    void* Symbol(const char* name) const;
    template <class F>
    F* Fn(const char* name) const {
        return reinterpret_cast<F*>(Symbol(name));
    }

private:
    void* FHandle = nullptr;
};

// A loopback address 127.x.y.z that no other test process uses at the same time.
std::string LoopbackAddress();

// The simulator program, ended when the object goes.
class Simulator {
public:
    // args: the simulator's arguments besides the journal; a pty simulator reports its device in Device().
    explicit Simulator(const std::vector<std::string>& args);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;
    const std::string& Device() const { return FDevice; }
    // The journal's lines so far.
    std::vector<std::string> Journal() const;
    // Lines of the journal starting with the prefix.
    std::vector<std::string> JournalLines(const std::string& prefix) const;
    void ClearJournal() const;

private:
    int FPid = -1;
    std::string FJournal;
    std::string FDevice;
};

// Program images.
std::string SRecord(int type, std::uint32_t address, const Bytes& data);
std::string HexRecord(int type, std::uint16_t address, const Bytes& data);
Bytes Pattern(std::size_t n, std::uint8_t seed);
void WriteText(const std::string& file, const std::string& text);
void WriteBytes(const std::string& file, const Bytes& bytes);
// An S-record file holding the data at the address, 32 bytes per record.
std::string SRecordImage(std::uint32_t address, const Bytes& data);
// Two EPLD fuse files whose 118 rows are the given rows (rows of 320 "0"/"1" characters).
void WriteFuseFiles(const std::string& file1, const std::string& file2, const std::vector<std::string>& rows);
std::vector<std::string> FuseRows(int seed);

} // namespace BoardTestKit
