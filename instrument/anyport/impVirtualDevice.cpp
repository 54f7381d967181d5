/*
 * Simulates an instrument inside the process and gives ports a way to reach it. A port's write
 * passes through the gateway into the device's input queue and signals an event; the device's
 * thread wakes and hands the queue to the language, and bytes sent back through the gateway land
 * in the port's own input queue. Power-on builds queue, event, gateway and thread, and power-off
 * takes them down, so a port opened before a power-off must be reopened to get the new gateway.
 * Writers take the gateway's device lock before the power lock, not the other way round.
 */
#include "instrument/anyport/impVirtualDevice.h"

#include "foundation/base/objects/QblExceptions.h"
#include "instrument/anyport/impIOPortClasses.h"
#include "platform/core/Format.h"
#include "platform/core/Kernel.h"

#include <algorithm>
#include <thread>

namespace DeviceModel::impVirtualDevice {

using intVirtualDevice::EVirtualDevice;

// ---- TInQueueProcessor

TInQueueProcessor::TInQueueProcessor(TVirtualDevice* aDevice) : Core::TThread(true), FDevice(aDevice) {}

void TInQueueProcessor::Execute() {
    SetSystemThreadName("VirtualDevice");
    // One copy serves the thread's whole life: power-on creates the event before the thread, and
    // power-off closes it only after the thread has ended.
    const Core::THandle event = FDevice->DataEvent();
    while (!Terminated()) {
        const auto interval = static_cast<std::uint32_t>(std::max(FDevice->GetInterval(), 0));
        const std::uint32_t result = Core::WaitForSingleObject(event, interval);
        if (Terminated()) break;
        try {
            // Only a signal leads to the queue; a timeout goes straight on to PerformWork. Bytes
            // the language has left over therefore wait for the next write.
            if (result == Core::WAIT_OBJECT_0) FDevice->ProcessInQueue();
            else if (result == Core::WAIT_ABANDONED_0)
                throw Rtl::Exception("Internal error: Windows event object was abandoned!");
            else if (result == Core::WAIT_FAILED)
                throw Rtl::Exception("Internal error: Windows event object error!");
            else if (result != Core::WAIT_TIMEOUT)
                Core::RaiseLastOSError();
        } catch (...) {
            FDevice->AddException(std::current_exception());
        }
        try {
            FDevice->PerformWork();
        } catch (...) {
            FDevice->AddException(std::current_exception());
        }
    }
}

// ---- TVirtualDeviceGateway

TVirtualDeviceGateway::TVirtualDeviceGateway(const TTransferDataMethod2& aDeviceEnd) {
    if (!aDeviceEnd) throw BaseRuntime::EInvalidArgument("Must provide a valid callback when creating gateway!");
    FOnTransferToDevice = aDeviceEnd;
}

bool TVirtualDeviceGateway::GetConnected() {
    std::lock_guard lock(FLock);
    return FConnected;
}

void TVirtualDeviceGateway::Connect(const TTransferDataMethod& aClientEnd) {
    std::lock_guard lock(FLock);
    if (FConnected)
        throw BaseRuntime::EUserError("Can't connect to this gateway. It's already connected to another client!");
    if (!aClientEnd) throw BaseRuntime::EInvalidArgument("Must provide a valid callback when creating gateway!");
    FOnTransferToClient = aClientEnd;
    FConnected = true;
}

// Waits for a delivery running on another thread. After the return no further delivery reaches
// this client until it connects again.
void TVirtualDeviceGateway::Disconnect() {
    std::lock_guard lock(FLock);
    if (!FConnected) throw EVirtualDevice("Can't disconnect from this port. It's not yet connected!");
    FConnected = false;
    FOnTransferToClient = nullptr;
}

// The lock is held through the callback, so DetachDevice waits for a transfer under way. It is not
// recursive: the device end must not call back into this method on the same thread.
void TVirtualDeviceGateway::TransferToDevice(const void* aData, std::int32_t aSize, bool aUseSynchronousReply) {
    std::lock_guard lock(FDeviceLock);
    if (!FOnTransferToDevice)
        throw EVirtualDevice(Core::Format(
            "Can't transfer data to device \"%s\". The device is powered off: power it on and reopen the port!",
            {FDetachedName}));
    FOnTransferToDevice(aData, aSize, this, aUseSynchronousReply);
}

void TVirtualDeviceGateway::TransferToClient(const void* aData, std::int32_t aSize) {
    std::lock_guard lock(FLock);
    if (FConnected && FOnTransferToClient) FOnTransferToClient(aData, aSize, this);
}

void TVirtualDeviceGateway::DetachDevice(const std::string& aDeviceName) {
    std::lock_guard lock(FDeviceLock);
    FOnTransferToDevice = nullptr;
    FDetachedName = aDeviceName;
}

// ---- TVirtualDevice

TVirtualDevice::TVirtualDevice(const std::string& aName) : FName(aName) {}

TVirtualDevice::~TVirtualDevice() {
    if (FLanguageObject) FLanguageObject->Free();
}

// Done here and not in the constructor, where the virtual DoPowerOn would not yet reach a
// descendant's override.
void TVirtualDevice::AfterConstruction() {
    // The gateway and the thread hold the device uncounted: powering on takes no reference.
    PowerOn();
    Rtl::TInterfacedObject::AfterConstruction();
}

void TVirtualDevice::BeforeDestruction() {
    try {
        PowerOff();
    } catch (...) {
        // The device goes whatever its power-off hook raised.
    }
    Rtl::TInterfacedObject::BeforeDestruction();
}

Core::THandle TVirtualDevice::DataEvent() { return FDataEvent.load(); }

TExceptionList TVirtualDevice::GetExceptions() {
    std::lock_guard lock(FExceptionsLock);
    return FExceptions;
}

Rtl::Intf<IVirtualDeviceGateway> TVirtualDevice::GetGateway() {
    std::lock_guard lock(FGatewayLock);
    return FGateway;
}

Rtl::TClass TVirtualDevice::GetLanguage() {
    std::lock_guard lock(FLanguageLock);
    return FLanguage;
}

// Whole-number division both ways, so the rate read back can differ from the one set: 300 gives an
// interval of 3 ms, which reads as 333. The initial 100 ms reads as 10.
std::int32_t TVirtualDevice::GetWorkRate() { return 1000 / std::max(FInterval.load(), 1); }

void TVirtualDevice::SetWorkRate(std::int32_t aRate) {
    if (aRate <= 0)
        throw BaseRuntime::EInvalidArgument(
            Core::Format("The work rate of a virtual device must be at least 1 per second (given: %d)!", {aRate}));
    // A rate above 1000 divides to 0 and is raised to 1 ms: 2000 is kept as 1 and reads back as
    // 1000.
    FInterval.store(std::max(1000 / aRate, 1));
}

void TVirtualDevice::PowerOn() {
    std::lock_guard lock(FPowerLock);
    if (FIsPowerOn.load()) return;
    try {
        DoPowerOn();
    } catch (...) {
        // Counts as powered on even after a failure, because PowerOff returns early on a device
        // that is off and would leave the parts already made. Another PowerOn does nothing until
        // PowerOff has run.
        FIsPowerOn.store(true);
        throw;
    }
    FIsPowerOn.store(true);
}

void TVirtualDevice::PowerOff() {
    // The gateway is shut first, outside the power lock: a writer inside the gateway takes the power lock next.
    Rtl::Intf<IVirtualDeviceGateway> gateway = GetGateway();
    if (auto* own = dynamic_cast<TVirtualDeviceGateway*>(gateway.get())) own->DetachDevice(FName);
    std::lock_guard lock(FPowerLock);
    if (!FIsPowerOn.load()) return;
    try {
        DoPowerOff();
    } catch (...) {
        FIsPowerOn.store(false);
        throw;
    }
    FIsPowerOn.store(false);
}

// The order matters: the thread reads the event as it starts, and the language may ask for the
// gateway in its first cycle, so both exist before the thread runs.
void TVirtualDevice::DoPowerOn() {
    {
        std::lock_guard lock(FExceptionsLock);
        FExceptions.clear();
    }
    FInQueue = Rtl::New<BaseRuntime::TTSByteQueue>();
    FDataEvent.store(Core::CreateEvent(false, false));
    {
        std::lock_guard lock(FGatewayLock);
        FGateway = Rtl::Intf<IVirtualDeviceGateway>(
            Rtl::New<TVirtualDeviceGateway>(TTransferDataMethod2::Bind<&TVirtualDevice::AddToInQueue>(this)));
    }
    FProcessor = Rtl::New<TInQueueProcessor>(this);
    FProcessor->Resume();
}

// Must not run on the device's own thread, which would wait for itself. Each part is tested for
// null because a failed power-on may have stopped before making it.
void TVirtualDevice::DoPowerOff() {
    // PowerOff has shut the gateway before it took the power lock: no bytes come in any more.
    if (FProcessor) {
        // Terminate comes before the signal: a thread woken first could find itself not terminated
        // and wait again, for up to 1000 ms at a work rate of 1.
        FProcessor->Terminate();
        const Core::THandle event = FDataEvent.load();
        if (event) Core::SetEvent(event);
        FProcessor->WaitFor();
        FProcessor->Free();
        FProcessor = nullptr;
    }
    const Core::THandle event = FDataEvent.exchange(Core::NullHandle);
    if (event) Core::CloseHandle(event);
    if (FInQueue) {
        FInQueue->Free();
        FInQueue = nullptr;
    }
    {
        std::lock_guard lock(FExceptionsLock);
        FExceptions.clear();
    }
    // Declared outside the block so that the last reference, if this is it, is dropped after the
    // gateway lock is released. A connected port may still hold the gateway, now without a device
    // end.
    Rtl::Intf<IVirtualDeviceGateway> released;
    {
        std::lock_guard lock(FGatewayLock);
        released = std::move(FGateway);
        FGateway = nullptr;
    }
}

void TVirtualDevice::AddToInQueue(const void* aData, std::int32_t aSize, IVirtualDeviceGateway*, bool) {
    // Held to the end, so that power-off cannot free the queue or close the event between the
    // check and their use.
    std::lock_guard lock(FPowerLock);
    if (!FIsPowerOn.load() || !FInQueue)
        throw EVirtualDevice(Core::Format("The virtual device \"%s\" is powered off and cannot take data!", {FName}));
    if (aSize <= 0) return;
    // Queued before the signal: a thread woken earlier could find the queue empty, and the bytes
    // would lie there until another write.
    FInQueue->Enqueue(aData, aSize);
    Core::SetEvent(FDataEvent.load());
}

// The lock is shared with ProcessInQueue, so another thread cannot free the language in the middle
// of a cycle. Null removes the language. A class that is no device language raises and leaves the
// device with none, since the former object is already freed.
void TVirtualDevice::SetLanguage(Rtl::TClass aLanguage) {
    std::lock_guard lock(FLanguageLock);
    if (aLanguage == FLanguage) return;
    if (FLanguageObject) FLanguageObject->Free();
    FLanguageObject = nullptr;
    FLanguage = aLanguage;
    if (aLanguage) {
        Rtl::TObject* made = aLanguage->Create();
        FLanguageObject = dynamic_cast<TDeviceLanguage*>(made);
        if (!FLanguageObject) {
            if (made) made->Free();
            FLanguage = nullptr;
            throw BaseRuntime::EInvalidArgument(
                Core::Format("%s is not a device language!", {std::string(aLanguage->ClassName())}));
        }
    }
    LanguageChanged();
}

void TVirtualDevice::AddException(std::exception_ptr aException) {
    if (!FLogExceptions.load()) return;
    std::lock_guard lock(FExceptionsLock);
    FExceptions.push_back(std::move(aException));
}

void TVirtualDevice::PerformWork() { std::this_thread::yield(); }

// Hands the queue to the language as long as it takes bytes: envelopes that arrived together are all handled in
// this cycle. Without a language the bytes are dropped.
void TVirtualDevice::ProcessInQueue() {
    std::lock_guard languageLock(FLanguageLock);
    // Read without the power lock, which power-off holds while it waits for this thread; taking it
    // here would deadlock. The queue outlives the thread, so the pointer stays valid.
    BaseRuntime::TTSByteQueue* queue = FInQueue;
    if (!queue) return;
    BaseRuntime::TByteQueue* bytes = queue->Lock();
    std::exception_ptr failure;
    try {
        if (!FLanguageObject) {
            bytes->Clear();
        } else {
            // Ends when the queue is empty or a pass took nothing. With 25 bytes and a language
            // that takes one 10-byte envelope a pass, the length goes 25, 15, 5, 5, and the last 5
            // bytes stay for the next signal.
            for (;;) {
                const std::int32_t before = bytes->GetLength();
                if (before == 0) break;
                try {
                    FLanguageObject->ProcessInQueue(this, bytes);
                } catch (...) {
                    // The first failure is kept until the queue is unlocked, then rethrown for
                    // Execute to log; later ones are logged at once, so one bad envelope does not
                    // hold up those behind it.
                    if (!failure) failure = std::current_exception();
                    else AddException(std::current_exception());
                }
                if (bytes->GetLength() >= before) break;
            }
        }
    } catch (...) {
        queue->Unlock();
        throw;
    }
    queue->Unlock();
    if (failure) std::rethrow_exception(failure);
}

// ---- TVirtualDevicePort

TVirtualDevicePort::TVirtualDevicePort(const std::string& aName) : impAnyPort::TStreamingPort(aName) {}

void TVirtualDevicePort::DoOpen() {
    const std::string name = GetConfigKey("DeviceName", std::string());
    if (name.empty())
        throw EVirtualDevice(
            "Must specify a device name in the port configuration string, e.g. \"DeviceName=VDPort1\"");
    auto device = intVirtualDevice::FindKnownVirtualDevice(name);
    if (!device) throw EVirtualDevice(Core::Format("Unknown device name: \"%s\"", {name}));
    auto gateway = device->GetGateway();
    if (!gateway)
        throw EVirtualDevice(Core::Format("The virtual device \"%s\" is powered off and cannot be opened!", {name}));
    // Only a gateway this port is connected to is kept: a refused connection leaves another client's alone.
    gateway->Connect(TTransferDataMethod::Bind<&TVirtualDevicePort::HandleReceivedDeviceData>(this));
    std::lock_guard lock(FGatewayLock);
    FGateway = gateway;
}

// The gateway goes before the input queue is locked: a delivery holds the gateway's lock while it waits for the
// queue, so the two are never taken the other way round.
void TVirtualDevicePort::Close() {
    if (GetIsOpen()) {
        Rtl::Intf<IVirtualDeviceGateway> gateway;
        {
            std::lock_guard lock(FGatewayLock);
            // Taken out under the lock, so that DoClose finds none and does not disconnect a
            // second time, which would raise.
            gateway = std::move(FGateway);
            FGateway = nullptr;
        }
        if (gateway) gateway->Disconnect();
    }
    impAnyPort::TStreamingPort::Close();
}

void TVirtualDevicePort::DoClose() {
    Rtl::Intf<IVirtualDeviceGateway> gateway;
    {
        std::lock_guard lock(FGatewayLock);
        gateway = std::move(FGateway);
        FGateway = nullptr;
    }
    if (gateway) gateway->Disconnect();
    impAnyPort::TStreamingPort::DoClose();
}

void TVirtualDevicePort::DoWrite(const void* aData, std::int32_t aSize) {
    Rtl::Intf<IVirtualDeviceGateway> gateway;
    {
        std::lock_guard lock(FGatewayLock);
        // Works on its own reference, so the gateway outlives a concurrent Close and the port's
        // lock is not held during the transfer.
        gateway = FGateway;
    }
    if (!gateway) throw EVirtualDevice("Can't write data. The device gateway is not properly initialized!");
    if (!gateway->GetConnected())
        throw EVirtualDevice("Can't transfer data to device. You are not connected to its gateway!");
    // With TVirtualDevice's own AddToInQueue the bytes are only queued on return, and the flag is
    // ignored; the answer comes later from the device's thread.
    gateway->TransferToDevice(aData, aSize, true);
}

// Runs on the sender's thread with the gateway's lock held.
void TVirtualDevicePort::HandleReceivedDeviceData(const void* aData, std::int32_t aSize, IVirtualDeviceGateway*) {
    AddToInQueue(aData, aSize);
}

// ---- TVirtualDevicePortService

Rtl::Intf<intAnyPort::IIOPort> TVirtualDevicePortService::CreatePort(const std::string& aName) {
    return Rtl::Intf<intAnyPort::IIOPort>(Rtl::New<TVirtualDevicePort>(aName));
}

void RegisterPortService() {
    Rtl::Intf<intAnyPort::IPortService> service(Rtl::New<TVirtualDevicePortService>());
    impIOPortClasses::PortManager()->RegisterService(VirtualDevicePortServiceName, service.get());
}

void UnregisterPortService() { impIOPortClasses::PortManager()->UnregisterService(VirtualDevicePortServiceName); }

} // namespace DeviceModel::impVirtualDevice
