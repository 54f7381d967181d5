#pragma once
// The support connection of RQCPU38SUPPLIB: board services, the peripheral bus (PERCOM_) and the slave
// controller attached through it (CNTRL_).

#include "instrument/boards/BoardCommon.h"

#include <atomic>
#include <cstdint>
#include <string>

// Nothing of the shared core is visible outside the library that holds it.
#pragma GCC visibility push(hidden)

namespace Boards {

enum SupportCode : int {
    scParam = -4001, scReply = -4002, scCannotStart = -4003, scNotAvailable = -4004, scRunning = -4005,
    scInUse = -4006,
    ccAttached = -4011, ccNotAttached = -4012, ccTimeout = -4013, ccSize = -4014, ccFormat = -4015, ccError = -4016,
    ccAborted = -4017, ccUnsupported = -4018, ccFile = -4019,
};

using CntrlProgressProc = int (*)(int progress);

struct SupportConnection {
    std::int32_t LinkHandle = 0;
    // the attached controller
    int BusChannel = -1;
    int Node = 0;
    int Protocol = 0;
    int ClosingProtocol = 0;
    std::atomic<int> Progress{0};
    std::atomic<bool> Abort{false};
    std::uint32_t Extended = 0;
    CntrlProgressProc Proc = nullptr;

    // One support-link exchange on a channel with 1000 ms extra time; the reply's length or a negative code.
    int Exchange(int channel, const Bytes& request, std::uint8_t* reply, int capacity);

    int PercomOpen(std::int32_t slave, std::int32_t p1, std::int32_t p2);
    int PercomSend(std::int32_t channel, std::int32_t length, const std::uint8_t* data);
    int PercomReceive(std::int32_t count, const std::int32_t* channels, std::uint8_t* buffer, std::int32_t* channelOut,
                      std::int32_t timeoutMs);
    int PercomClose(std::int32_t channel);

    // Slave controllers.
    int Attach(std::int32_t slave, std::int32_t node, std::int32_t protocol);
    int Detach();
    int ReadMemory(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer);
    int WriteMemory(std::uint32_t address, std::uint32_t length, const std::uint8_t* data);
    int FillMemory(std::uint32_t address, std::uint32_t length, std::uint8_t value);
    int EraseFlash(std::int32_t address);
    int GetApplicationInfo(std::uint8_t* info32);
    int GetPrintInfo(std::uint8_t* info58);
    int StartApplication();
    int WriteFile(const std::string& file);

private:
    // Sends a controller command framed for the protocol; with a time-out, waits for the reply and puts its
    // payload into payload: its length or a negative code.
    int Command(int protocol, int node, int command, const Bytes& data, int timeoutMs, Bytes* payload);
    int Command(int command, const Bytes& data, int timeoutMs, Bytes* payload) {
        return Command(Protocol, Node, command, data, timeoutMs, payload);
    }
    int CheckWriteReply(int r, const Bytes& payload) const;
    int WriteChunk(std::uint32_t address, const std::uint8_t* data, std::uint32_t n);
    int BusyQuery(int node, int slave);
    void Report(int progress);
};

} // namespace Boards

#pragma GCC visibility pop
