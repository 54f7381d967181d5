#pragma once
// The board link: request frames from the PC answered by one reply frame from the board, carried in UDP
// datagrams or DLE-framed over a serial line. Shared by the boot link, the support link and the CPU51 link.

#include "instrument/boards/BoardCommon.h"

#include <cstdint>
#include <memory>
#include <string>

// Nothing of the shared core is visible outside the library that holds it.
#pragma GCC visibility push(hidden)

namespace Boards {

inline constexpr int kFrameMax = 1500;
inline constexpr int kPayloadMax = 1498;

// Link results.
enum LinkCode : int {
    lcSerialSetup = -1001, lcSerialTimeout = -1002, lcSerialState = -1003, lcSerialFormat = -1004,
    lcSerialCheck = -1005, lcSerialOverflow = -1006, lcSerialWrite = -1007,
    lcSuppNet = -1101, lcSuppTimeout = -1102, lcNet = -2001, lcTimeout = -2002,
    lcNoAnswer = -3001, lcInvalid = -3002, lcNotOpen = -3003, lcTooBig = -3004, lcAlreadyOpen = -3005,
    lcSuppAlreadyOpen = -3006,
};

enum class LinkKind { Boot, Support, Cpu51 };

// Serial framing: 0x10 0x02, the frame with every 0x10 doubled, 0x10 0x03, the XOR check byte (doubled when 0x10).
Bytes DleEncode(const std::uint8_t* frame, int n);

class LinkChannel {
public:
    explicit LinkChannel(LinkKind kind) : Kind(kind) {}
    virtual ~LinkChannel() = default;
    virtual void CloseTransport() = 0;
    virtual bool IsSerial() const = 0;
    // Milliseconds that a transaction waits for its reply (per byte on a serial line).
    virtual int ReplyTimeout(int requestLength, int extraMs) const = 0;
    virtual void Discard() = 0;
    virtual int Send(const std::uint8_t* p, int n) = 0;
    // Receives one frame into buf: its size, or a negative code.
    virtual int Receive(int capacity, std::uint8_t* buf, int timeoutMs) = 0;
    // Takes an attention frame that is waiting, if any.
    virtual void PollAttention() = 0;

    int Transaction(int channel, int length, const std::uint8_t* request, int capacity, std::uint8_t* reply,
                    int extraMs);
    // Returns and clears the attention flag of a support channel.
    int AttentionPending(int channel);

    LinkKind Kind;
    std::uint32_t Counter = 0;
    std::uint8_t Request[kFrameMax] = {};
    std::uint8_t Reply[kFrameMax] = {};
    bool Attention[7] = {};

protected:
    // True (flag set) when the frame is an attention frame of the support link.
    bool TakeAttention(const std::uint8_t* frame, int n);
};

// Opens a link: "NET a.b.c.d" / "COMn [baud]" / a device path [baud] for the boot and CPU51 links; for the
// support link an address starting with a digit is IPv4 with portOrBaud the UDP port, else a serial port with
// portOrBaud its rate. The result is 0 or a link code; link holds the open link on success.
int OpenLink(LinkKind kind, const std::string& address, int portOrBaud, std::unique_ptr<LinkChannel>& link);

// The device of a serial port word: "COMn" is the n-th port of the platform's serial-port list, anything else
// is a device path. Empty when there is no such port.
std::string SerialDevice(const std::string& word);

} // namespace Boards

#pragma GCC visibility pop
