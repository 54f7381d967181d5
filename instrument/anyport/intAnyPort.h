#pragma once
// The family-independent ports: a named, configurable port, the streaming port whose incoming bytes readers wait
// for, the port service that keeps the ports of one kind, and the objects bound to one port. These are not the
// strategy-driven ports of the same names (DeviceModel::IIOPort of intIOPort.h).

#include "instrument/anyport/intDataPacket.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/Object.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {
class TByteQueue;
}

namespace DeviceModel::intAnyPort {

using intDataPacket::IDataPacket;
using intDataPacket::TByteDynArray;

struct IIOPort : Rtl::IInterface {
    TN_INTERFACE(IIOPort, "{F7A51E22-71B9-42DB-A3DD-3460C250BB7D}");
    virtual std::string GetConfig() = 0;
    virtual bool GetIsOpen() = 0;
    virtual std::string GetName() = 0;
    virtual void SetConfig(const std::string& value) = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
};

struct IPortService : Rtl::IInterface {
    TN_INTERFACE(IPortService, "{7C0B2324-28B4-4CC7-87F1-263EC985D206}");
    virtual std::int32_t AddPort(IIOPort* aPort) = 0;
    virtual Rtl::Intf<IIOPort> CreatePort(const std::string& aName) = 0;
    virtual std::string GetName() = 0;
    // Raises when the service holds no port of that name.
    virtual Rtl::Intf<IIOPort> FindPort(const std::string& aName) = 0;
    // None when the service holds no port of that name; never creates one.
    virtual Rtl::Intf<IIOPort> GetPort(const std::string& aName) = 0;
    virtual void GetPortList(Rtl::TStrings* aList) = 0;
    virtual std::int32_t RemovePort(const std::string& aName) = 0;
};

struct IPortAware : Rtl::IInterface {
    TN_INTERFACE(IPortAware, "{4C24829A-F445-493E-BA8E-844479B476AC}");
    virtual Rtl::Intf<IIOPort> GetPort() = 0;
    virtual void SetPort(IIOPort* value) = 0;
};

struct IStreamingPort;

// Declared for controllers that hand their port to a transmitter that is not port-aware; nothing implements it.
struct IStreamingPortAware : Rtl::IInterface {
    TN_INTERFACE(IStreamingPortAware, "{45D4F4F7-2D50-477B-A1D0-69BD4F9FCB99}");
    virtual Rtl::Intf<IStreamingPort> GetStreamingPort() = 0;
    virtual void SetStreamingPort(IStreamingPort* value) = 0;
};

// An observer of a streaming port's traffic, given each buffer before and after it moves.
class TIOPortDebugger : public Rtl::TObject {
    TN_CLASS(TIOPortDebugger, Rtl::TObject)
public:
    virtual void BeforeRead(const void* aBuffer, std::int32_t aCount) = 0;
    virtual void AfterRead(const void* aBuffer, std::int32_t aCount) = 0;
    virtual void BeforeWrite(const void* aBuffer, std::int32_t aCount) = 0;
    virtual void AfterWrite(const void* aBuffer, std::int32_t aCount) = 0;
};

// Called on the producer's thread with the port's input queue locked: the queue, where the new bytes start in
// it, and their count. A handler may consume from the queue but must not wait for a reader.
using TDataReceivedMethod =
    Rtl::TMethod<void(IStreamingPort* aPort, BaseRuntime::TByteQueue* aInQueue, void* aData, std::int32_t aSize)>;

struct IStreamingPort : virtual IIOPort {
    TN_INTERFACE(IStreamingPort, "{1ADF28FC-B940-488C-85D2-6A1892FDDCAE}");
    virtual void Read(void* aBuffer, std::int32_t aCount) = 0;
    virtual void AddDataReceivedHandler(const TDataReceivedMethod& aHandler) = 0;
    virtual TIOPortDebugger* GetDebugger() = 0;
    virtual TByteDynArray ReadArray(std::int32_t aCount) = 0;
    virtual std::uint8_t ReadByte() = 0;
    virtual std::int32_t ReadInteger() = 0;
    virtual std::string ReadString(std::int32_t aLength) = 0;
    virtual void RemoveDataReceivedHandler(const TDataReceivedMethod& aHandler) = 0;
    virtual void SetDebugger(TIOPortDebugger* value) = 0;
    virtual void Write(const void* aBuffer, std::int32_t aCount) = 0;
    virtual void WriteArray(const TByteDynArray& aData) = 0;
    virtual void WriteInteger(std::int32_t aValue) = 0;
    virtual void WritePacket(IDataPacket* aPacket) = 0;
    virtual void WriteString(const std::string& aText) = 0;
    virtual TByteDynArray ReadArray() = 0;
    virtual Rtl::Intf<IDataPacket> ReadPacket() = 0;
};

} // namespace DeviceModel::intAnyPort
