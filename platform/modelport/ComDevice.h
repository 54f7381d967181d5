#pragma once
// The device components under the strategy-driven instrument ports (libModelPortLib.so): a serial line on
// termios and a TCP connection on POSIX sockets, each with an input buffer that a serving thread fills.
//
// A device is created on one thread and opened, served and closed on its serving thread. The serving thread
// blocks in poll on the device and a wake-up descriptor (Serve); every arrival lands in the input buffer, and
// unless a direct reader holds the buffer (BeginDirectRead) the data-available event hands the buffered bytes
// to the serving thread's owner. Any thread may take bytes from the buffer, wait for bytes (WaitForInput) and
// write blocks. A peer that hangs up or resets fails the device: bytes already buffered stay, later writes fail
// at once naming the error, and the serving thread stops watching the dead descriptor.
//
// Port names stay "COM<n>": a table in the machine's settings store maps each to a device path (default
// /dev/ttyS<n-1>). Error codes are errno values; they stand where the original reported Winsock codes.

#include "platform/rtl/Exceptions.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ModelPort {

// A device failure; Code is the errno value (0 when none applies).
class EComDevice : public Rtl::Exception {
public:
    EComDevice(std::string message, int code) : Rtl::Exception(std::move(message)), FCode(code) {}
    const char* ClassName() const override { return "EComDevice"; }
    int Code() const { return FCode; }

private:
    int FCode;
};
// The device is in use elsewhere (another descriptor holds its exclusive lock).
class EAlreadyOpen : public EComDevice {
public:
    using EComDevice::EComDevice;
    const char* ClassName() const override { return "EAlreadyOpen"; }
};

// ---- The "COM<n>" table of the settings store (machine scope)

inline constexpr const char* ComPortsKey = "\\Software\\Thermion7\\ComPorts";
// The device path of a port name such as "COM3": the table's value, else /dev/ttyS<n-1>; empty for a name
// that is not "COM" followed by a number from 1.
std::string ComPortDevicePath(const std::string& portName);
void SetComPortDevicePath(const std::string& portName, const std::string& devicePath);
void RemoveComPortDevicePath(const std::string& portName);
// The ports of the table, "COM<n>" = device path, in the table's order.
std::vector<std::pair<std::string, std::string>> ComPortTable();
// The port names of the machine's serial devices (the system lists device paths): the table's entries whose
// device exists, then each listed /dev/ttyS<k> no entry claims as "COM<k+1>"; each name once.
std::vector<std::string> ComPortNamesOf(const std::vector<std::string>& devicePaths);

// The device layer's timer counts 18 tics per second.
inline constexpr int TicsPerSecond = 18;

// ---- Devices

enum class TDeviceLayer { Serial, Winsock };
enum TWsMode : int { wsClient, wsServer };
enum class TParity { None, Odd, Even };

class TComDevice {
public:
    using TAvailEvent = std::function<void(int count)>;
    // The line failed (peer hung up, reset); code and text of the failure.
    using TLineErrorEvent = std::function<void(int code, const std::string& text)>;

    TComDevice();
    virtual ~TComDevice();
    TComDevice(const TComDevice&) = delete;
    TComDevice& operator=(const TComDevice&) = delete;

    virtual TDeviceLayer DeviceLayer() const = 0;
    // What the device is called in messages (the device path, or address:port).
    virtual std::string Describe() const = 0;

    // Settings; the line settings apply at Open.
    int ComNumber = 0;
    int Baud = 19200;
    int DataBits = 8;
    TParity Parity = TParity::None;
    int StopBits = 1;
    int InSize = 4096;
    int OutSize = 4096;
    bool AutoOpen = false;
    bool Logging = false;
    bool Tracing = false;

    // On the serving thread. Open raises EComDevice / EAlreadyOpen; Close never raises.
    void Open();
    void Close();
    bool IsOpen() const;
    // Whether the device still has its serving part (a descriptor being served).
    bool HasDispatcher() const;
    // The line failed; the code (errno).
    bool Failed() const;
    int FailureCode() const;

    // The input buffer (any thread). The serving thread leaves one byte of it free: what does not fit waits in
    // the system until a reader makes room, so no byte is ever lost and the buffer is never full.
    int InBuffUsed() const;
    int InBuffFree() const;
    bool CharReady() const;
    // Takes one byte; EComDevice when none is buffered.
    std::uint8_t GetChar();
    // Take (remove) or copy at most count bytes from the head; the count moved.
    int GetBlock(void* buffer, int count);
    int PeekBlock(void* buffer, int count) const;
    // Waits until at least count bytes are buffered or the deadline passes; true when they are.
    bool WaitForInput(int count, std::chrono::steady_clock::time_point deadline) const;

    // Writes the whole block (any thread); EComDevice naming the error when the line is down or the write
    // fails.
    void PutBlock(const void* buffer, int count);

    // One round of the serving thread: hands buffered bytes to the data-available event (when no direct reader
    // holds the buffer), then blocks in poll on the device and the wake-up descriptor for at most timeoutMs
    // (-1: until something happens) and takes what arrived. Events run inside, on the calling thread.
    void Serve(int timeoutMs);
    // Ends a Serve that is blocked (any thread).
    void Wake();

    // A direct reader takes bytes from the buffer itself: while one is active the data-available event is not
    // called, so the reader sees every byte that arrives. Counted; the end wakes the serving thread.
    void BeginDirectRead();
    void EndDirectRead();
    bool DirectReadActive() const;

    // Timer triggers: armed for a number of tics (18 per second); one that runs out calls OnTriggerTimer once,
    // on the serving thread, and stays until it is armed again or removed. A handle this device did not hand out
    // raises EComDevice.
    int AddTimerTrigger();
    void SetTimerTrigger(int handle, int tics, bool active);
    void RemoveTrigger(int handle);
    int TimerTriggerCount() const;
    bool TimerTriggerArmed(int handle) const;

    TAvailEvent OnTriggerAvail;
    std::function<void(int handle)> OnTriggerTimer;
    TLineErrorEvent OnLineError;

protected:
    // Opens the device and returns its descriptor (non-blocking, close-on-exec).
    virtual int DoOpenDevice() = 0;
    // Called by Serve for a descriptor that is not yet a connected stream (sockets): the poll events wanted.
    virtual short PendingEvents() { return 0; }
    // Called by Serve when the pending descriptor became ready; true when the device is now a data stream.
    virtual void PendingReady(short revents) {}
    // Whether the descriptor carries data now.
    virtual bool Streaming() const { return FFd >= 0; }
    // Replaces the descriptor (a socket that accepted a connection).
    void SetFd(int fd);
    int Fd() const { return FFd; }
    // Marks the line failed: later writes fail at once; the event is called on the serving thread.
    void Fail(int code, const std::string& text);
    mutable std::mutex FLock;

private:
    void ReadAvailable();
    int FFd = -1;
    int FWakeRead = -1;
    int FWakeWrite = -1;
    bool FOpen = false;
    bool FFailed = false;
    int FFailureCode = 0;
    std::string FFailureText;
    bool FFailureReported = true;
    int FDirectReaders = 0;
    std::deque<std::uint8_t> FInput;
    mutable std::condition_variable FInputChanged;
    std::mutex FWriteLock;
    // The triggers by handle: the time an armed one runs out, nothing for one that is not armed.
    std::map<int, std::optional<std::chrono::steady_clock::time_point>> FTimerTriggers;
    // How long a Serve may block before a trigger runs out (milliseconds; -1: none armed); under FLock.
    int MsToNextTrigger() const;
    void FireExpiredTriggers();
    int FNextTrigger = 1;
};

class TSerialDevice : public TComDevice {
public:
    TDeviceLayer DeviceLayer() const override { return TDeviceLayer::Serial; }
    // The device path of "COM<ComNumber>" from the table.
    std::string DevicePath() const;
    std::string Describe() const override { return DevicePath(); }

protected:
    // Opens the path, takes the exclusive lock (EAlreadyOpen when held elsewhere) and sets the line raw, with
    // the line settings and no flow control.
    int DoOpenDevice() override;
};

class TSocketDevice : public TComDevice {
public:
    TDeviceLayer DeviceLayer() const override { return TDeviceLayer::Winsock; }
    std::string Describe() const override { return WsAddress + ":" + WsPort; }

    std::string WsAddress = "localhost";
    std::string WsPort = "6700";
    TWsMode WsMode = wsClient;
    bool WsTelnet = false;

    // Client: the connection was made. Server: a client connected.
    std::function<void()> OnWsConnect;
    // The socket layer reported an error (errno).
    std::function<void(int code)> OnWsError;

    // The port a server listens on (0 before it listens).
    int BoundPort() const { return FBoundPort; }
    bool Connected() const;

protected:
    // Client: starts a non-blocking connect; server: binds and listens. Refused or unreachable addresses call
    // OnWsError from Serve, as the connection's outcome arrives there.
    int DoOpenDevice() override;
    short PendingEvents() override;
    void PendingReady(short revents) override;
    bool Streaming() const override { return FConnected; }

private:
    bool FConnected = false;
    bool FListening = false;
    int FBoundPort = 0;
};

} // namespace ModelPort
