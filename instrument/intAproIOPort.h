#pragma once
// The interfaces of the serial and TCP ports over the device components, of their port thread and of its
// receive queue, and the conversion of milliseconds into the components' timer tics.

#include "instrument/impIOPort.h"

namespace ModelPort {
class TComDevice;
enum TWsMode : int;
} // namespace ModelPort

namespace DeviceModel {

struct IAsyncProDataQueue : Rtl::IInterface {
    TN_INTERFACE(IAsyncProDataQueue, "{DA1895C0-9A8B-48BA-83EB-22488197FC0E}");
    virtual int GetCapacity() = 0;
    virtual std::string GetAsString() = 0;
    virtual int GetLength() = 0;
    virtual std::uint8_t* GetHead() = 0;
};

struct IAsyncProIOPort : virtual IIOPort {
    TN_INTERFACE(IAsyncProIOPort, "{76529911-ED56-4E68-A22E-5F173B890C03}");
    // The device component of the port thread; an assertion failure before the port is being opened.
    virtual ModelPort::TComDevice* GetComPort() = 0;
};

struct IAsyncProWSPort : virtual IAsyncProIOPort {
    TN_INTERFACE(IAsyncProWSPort, "{5A051B82-13FE-4EAE-915E-27ECA0A24211}");
    virtual std::string GetAddress() = 0;
    virtual int GetLastError() = 0;
    virtual std::string GetPort() = 0;
    virtual ModelPort::TWsMode GetWsMode() = 0;
    virtual void SetAddress(const std::string& value) = 0;
    virtual void SetPort(const std::string& value) = 0;
    virtual void SetWsMode(ModelPort::TWsMode value) = 0;
};

struct IAsyncProIOPortThread : virtual IIOPortThread {
    TN_INTERFACE(IAsyncProIOPortThread, "{E73C8A48-8D7D-4ED4-9730-74E66B775A8E}");
    virtual ModelPort::TComDevice* GetComPort() = 0;
    virtual bool GetIsReady() = 0;
};

// Milliseconds in timer tics of 18 per second, truncated; a positive time never gives 0.
int MilliSecs2Tics(int milliSecs);

} // namespace DeviceModel
