#pragma once
// A device simulated inside the process: its thread hands the bytes that reach it to its language, which answers
// through the device's gateway; a virtual device port reaches the device through that gateway as it would reach a
// real instrument.

#include "instrument/anyport/impAnyPort.h"
#include "instrument/anyport/intVirtualDevice.h"
#include "platform/core/Thread.h"
#include "platform/rtl/Classes.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace DeviceModel::impVirtualDevice {

using intVirtualDevice::IVirtualDevice;
using intVirtualDevice::IVirtualDeviceGateway;
using intVirtualDevice::TDeviceLanguage;
using intVirtualDevice::TExceptionList;
using intVirtualDevice::TTransferDataMethod;
using intVirtualDevice::TTransferDataMethod2;

class TVirtualDevice;

// The device's thread: waits for bytes (at most the device's interval), hands the queue to the language, then
// lets the device do its work. Nothing raised there ends the thread.
class TInQueueProcessor : public Core::TThread {
    TN_CLASS(TInQueueProcessor, Core::TThread)
public:
    explicit TInQueueProcessor(TVirtualDevice* aDevice);

protected:
    void Execute() override;

private:
    TVirtualDevice* FDevice;
};

// One client at most. The client end is called under the gateway's lock, so a client cannot disconnect in the
// middle of a delivery; the device end is called under a lock of its own, which the device takes when it powers
// off, so that no bytes reach a device that is gone.
class TVirtualDeviceGateway : public Rtl::TInterfacedObject, public virtual IVirtualDeviceGateway {
    TN_CLASS(TVirtualDeviceGateway, Rtl::TInterfacedObject, IVirtualDeviceGateway)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // EInvalidArgument "Must provide a valid callback when creating gateway!" without a device end.
    explicit TVirtualDeviceGateway(const TTransferDataMethod2& aDeviceEnd);

    bool GetConnected() override;
    // EUserError when connected already; EInvalidArgument (the gateway stays free) without a client end.
    void Connect(const TTransferDataMethod& aClientEnd) override;
    // EVirtualDevice when not connected.
    void Disconnect() override;
    Rtl::TObject* GetUserObject() override { return FUserObject.load(); }
    void SetUserObject(Rtl::TObject* value) override { FUserObject.store(value); }
    // On the caller's thread; EVirtualDevice once the device behind the gateway is powered off.
    void TransferToDevice(const void* aData, std::int32_t aSize, bool aUseSynchronousReply) override;
    // To the client when one is connected; dropped otherwise.
    void TransferToClient(const void* aData, std::int32_t aSize) override;

    // The device powers off: later bytes for it are refused with the device's name in the message.
    void DetachDevice(const std::string& aDeviceName);

private:
    std::recursive_mutex FLock;
    TTransferDataMethod FOnTransferToClient;
    std::mutex FDeviceLock;
    TTransferDataMethod2 FOnTransferToDevice;
    std::string FDetachedName;
    bool FConnected = false;
    std::atomic<Rtl::TObject*> FUserObject{nullptr};
};

class TVirtualDevice : public Rtl::TInterfacedObject, public virtual IVirtualDevice {
    TN_CLASS(TVirtualDevice, Rtl::TInterfacedObject, IVirtualDevice)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Powered on from the start.
    explicit TVirtualDevice(const std::string& aName);
    ~TVirtualDevice() override;
    void AfterConstruction() override;
    // Powers off while the object is whole.
    void BeforeDestruction() override;

    TExceptionList GetExceptions() override;
    Rtl::Intf<IVirtualDeviceGateway> GetGateway() override;
    bool GetIsPowerOn() override { return FIsPowerOn.load(); }
    Rtl::TClass GetLanguage() override;
    bool GetLogExceptions() override { return FLogExceptions.load(); }
    std::string GetName() override { return FName; }
    // 1000 / interval.
    std::int32_t GetWorkRate() override;
    void PowerOff() override;
    void PowerOn() override;
    // A different class replaces the language object (a new instance by the class's default constructor).
    void SetLanguage(Rtl::TClass aLanguage) override;
    void SetLogExceptions(bool value) override { FLogExceptions.store(value); }
    // Interval 1000 / rate ms, at least 1 (a zero interval would spin the thread); a rate of 0 or below raises
    // EInvalidArgument. Kept while powered off.
    void SetWorkRate(std::int32_t aRate) override;

    // Keeps the exception when exceptions are logged.
    void AddException(std::exception_ptr aException);
    std::int32_t GetInterval() const { return FInterval.load(); }

    // The device's receiving end: appends to the input queue and wakes the thread.
    virtual void AddToInQueue(const void* aData, std::int32_t aSize, IVirtualDeviceGateway* aGateway,
                              bool aUseSynchronousReply);

protected:
    virtual void DoPowerOff();
    virtual void DoPowerOn();
    virtual void LanguageChanged() {}
    // Runs on the device's thread at every cycle; yields here.
    virtual void PerformWork();

private:
    friend class TInQueueProcessor;
    // One cycle's hand-over of the queue to the language, on the device's thread.
    void ProcessInQueue();
    Core::THandle DataEvent();

    std::recursive_mutex FPowerLock; // guards the parts that exist while powered on
    std::mutex FExceptionsLock;
    TExceptionList FExceptions;
    TInQueueProcessor* FProcessor = nullptr;
    std::mutex FGatewayLock; // taken alone: the language asks for the gateway with the input queue locked
    Rtl::Intf<IVirtualDeviceGateway> FGateway;
    BaseRuntime::TTSByteQueue* FInQueue = nullptr;
    std::atomic<bool> FIsPowerOn{false};
    std::string FName;
    std::atomic<Core::THandle> FDataEvent{Core::NullHandle};
    std::recursive_mutex FLanguageLock;
    Rtl::TClass FLanguage = nullptr;
    TDeviceLanguage* FLanguageObject = nullptr;
    std::atomic<bool> FLogExceptions{false};
    std::atomic<std::int32_t> FInterval{100};
};

class TVirtualDevicePort : public impAnyPort::TStreamingPort {
    TN_CLASS(TVirtualDevicePort, impAnyPort::TStreamingPort)
public:
    explicit TVirtualDevicePort(const std::string& aName = {});
    // Leaves the device's gateway, then closes.
    void Close() override;

protected:
    // Connects to the gateway of the device named by the setting "DeviceName".
    void DoOpen() override;
    void DoClose() override;
    void DoWrite(const void* aData, std::int32_t aSize) override;

private:
    void HandleReceivedDeviceData(const void* aData, std::int32_t aSize, IVirtualDeviceGateway* aGateway);
    std::mutex FGatewayLock;
    Rtl::Intf<IVirtualDeviceGateway> FGateway;
};

class TVirtualDevicePortService : public impAnyPort::TPortService {
    TN_CLASS(TVirtualDevicePortService, impAnyPort::TPortService)
public:
    TVirtualDevicePortService() = default;
    // A new virtual device port of that name, not added to the service.
    Rtl::Intf<intAnyPort::IIOPort> CreatePort(const std::string& aName) override;
};

inline constexpr const char* VirtualDevicePortServiceName = "VirtualDevicePortSvc";
void RegisterPortService();
void UnregisterPortService();

} // namespace DeviceModel::impVirtualDevice
