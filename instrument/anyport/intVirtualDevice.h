#pragma once
// A device simulated inside the process and reached through a port like a real one: the device, its gateway
// between a client and the device, the language that turns the device's input into packets, and the list of
// known devices by name.

#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/objects/QblExceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/Object.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace BaseRuntime {
class TQblIntfStringlist;
}

namespace DeviceModel::intVirtualDevice {

// Every failure of a virtual device port or gateway.
TN_DECLARE_EXCEPTION(EVirtualDevice, Rtl::Exception);
// Declared for a client that has gone away.
TN_DECLARE_EXCEPTION(EClientDisconnected, BaseRuntime::ENonFatalError);

struct IVirtualDeviceGateway;
struct IVirtualDevice;

using TTransferDataMethod = Rtl::TMethod<void(const void* aData, std::int32_t aSize, IVirtualDeviceGateway* aGateway)>;
using TTransferDataMethod2 = Rtl::TMethod<void(const void* aData, std::int32_t aSize,
                                               IVirtualDeviceGateway* aGateway, bool aUseSynchronousReply)>;

// The base of device languages: called on the device's thread with the device's input queue locked.
class TDeviceLanguage : public Rtl::TObject {
    TN_CLASS(TDeviceLanguage, Rtl::TObject)
public:
    TDeviceLanguage() = default;
    virtual void ProcessInQueue(IVirtualDevice* aDevice, BaseRuntime::TByteQueue* aQueue) = 0;
};

// Exceptions caught on a device's thread, as the device keeps them.
using TExceptionList = std::vector<std::exception_ptr>;

struct IVirtualDevice : Rtl::IInterface {
    TN_INTERFACE(IVirtualDevice, "{05954A2B-130F-4784-8810-66119217CBE6}");
    // A copy of the exceptions logged so far, taken under the device's lock.
    virtual TExceptionList GetExceptions() = 0;
    // None while the device is powered off.
    virtual Rtl::Intf<IVirtualDeviceGateway> GetGateway() = 0;
    virtual bool GetIsPowerOn() = 0;
    virtual Rtl::TClass GetLanguage() = 0;
    virtual bool GetLogExceptions() = 0;
    virtual std::string GetName() = 0;
    virtual std::int32_t GetWorkRate() = 0;
    virtual void PowerOff() = 0;
    virtual void PowerOn() = 0;
    virtual void SetLanguage(Rtl::TClass aLanguage) = 0;
    virtual void SetLogExceptions(bool value) = 0;
    virtual void SetWorkRate(std::int32_t aRate) = 0;
};

struct IVirtualDeviceGateway : Rtl::IInterface {
    TN_INTERFACE(IVirtualDeviceGateway, "{CAEC5904-5364-4A84-92F7-6C5CFBE43C45}");
    virtual bool GetConnected() = 0;
    virtual void Connect(const TTransferDataMethod& aClientEnd) = 0;
    virtual void Disconnect() = 0;
    virtual Rtl::TObject* GetUserObject() = 0;
    virtual void SetUserObject(Rtl::TObject* value) = 0;
    virtual void TransferToDevice(const void* aData, std::int32_t aSize, bool aUseSynchronousReply) = 0;
    virtual void TransferToClient(const void* aData, std::int32_t aSize) = 0;
};

// The known devices by name, filled by whoever creates devices; alive while the library is loaded. Reads and
// changes from several threads go through these routines, which hold the list's lock.
void AddKnownVirtualDevice(const std::string& aName, IVirtualDevice* aDevice);
void RemoveKnownVirtualDevice(const std::string& aName);
Rtl::Intf<IVirtualDevice> FindKnownVirtualDevice(const std::string& aName);
std::int32_t KnownVirtualDeviceCount();

} // namespace DeviceModel::intVirtualDevice
