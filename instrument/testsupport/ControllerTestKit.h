#pragma once
// What the controller-access tests share: the plate simulator on a loopback address of the test's own, small
// program images and text files.

#include <cstdint>
#include <string>
#include <vector>

namespace ControllerTestKit {

using Bytes = std::vector<std::uint8_t>;

std::string ProgramFolder();
// A loopback address 127.x.y.z that no other test process uses at the same time.
std::string LoopbackAddress();

// The simulator program with its control channel, ended when the object goes.
class PlateSim {
public:
    PlateSim(const std::string& address, const std::vector<std::string>& args);
    ~PlateSim();
    PlateSim(const PlateSim&) = delete;
    PlateSim& operator=(const PlateSim&) = delete;
    int ControlPort() const { return FPort; }
    int Pid() const { return static_cast<int>(FPid); }
    std::vector<std::string> JournalLines(const std::string& prefix) const;
    std::vector<std::string> Journal() const { return JournalLines(""); }
    // Waits up to five seconds until the journal holds at least count lines with the prefix.
    bool WaitFor(const std::string& prefix, std::size_t count = 1) const;

private:
    int FPid = -1;
    int FPort = 0;
    std::string FJournal;
};

// The simulator serving the application's channels on their fixed ports (--control 5100 --channels) with a
// spool file of the test's that Say appends lines to.
class ChannelSim : public PlateSim {
public:
    ChannelSim(const std::string& address, const std::string& spool, const std::vector<std::string>& args = {});
    void Say(const std::string& line) const;

private:
    std::string FSpool;
};

std::string SRecord(int type, std::uint32_t address, const Bytes& data);
// An S-record file text holding the data at the address, 32 bytes per S3 record.
std::string SRecordImage(std::uint32_t address, const Bytes& data);
Bytes Pattern(std::size_t n, std::uint8_t seed);
void WriteText(const std::string& file, const std::string& text);
std::uint32_t Sum(const Bytes& b);
void PutWord(Bytes& b, std::size_t at, std::uint32_t v);
// Two EPLD fuse files whose rows are all "1" (what an unprogrammed device holds).
void WriteFuseFiles(const std::string& file1, const std::string& file2);

} // namespace ControllerTestKit
