/*
 * Keeps a packet's time stamp and its delivery and fetch counts, and runs the process-wide
 * registry through which ports are found by name. The manager stores only services; a port lookup
 * asks them one after another. Its Get lookups by name return an empty interface when nothing
 * matches, while the Find ones raise. One lock guards the service list and stays held while the
 * services are being asked.
 */
#include "instrument/anyport/impIOPortClasses.h"

#include "foundation/base/objects/QblExceptions.h"
#include "foundation/framework/system/QblIntfStringlist.h"
#include "instrument/anyport/intIOPortSPI.h"
#include "platform/core/Format.h"
#include "platform/rtl/DateTimeFormat.h"

namespace DeviceModel::impIOPortClasses {

using intAnyPort::IIOPort;
using intAnyPort::IPortService;

// ---- TDataPacket

void TDataPacket::AfterConstruction() {
    BaseRuntime::TIntfPersistent::AfterConstruction();
    FTimestamp.store(Rtl::Now());
    FDeliveredCount.store(0);
    FFetchedCount.store(0);
}

void TDataPacket::Assign(Rtl::TPersistent* source) {
    if (auto* other = dynamic_cast<TDataPacket*>(source)) {
        // Other sources go to the inherited Assign. Only the counts and the stamp are copied here,
        // so data added by a descendant needs its own copying.
        if (other == this) return;
        FDeliveredCount.store(other->FDeliveredCount.load());
        FFetchedCount.store(other->FFetchedCount.load());
        FTimestamp.store(other->FTimestamp.load());
        return;
    }
    BaseRuntime::TIntfPersistent::Assign(source);
}

// Only the stamp is set here; a descendant calls this first and then writes its bytes, as
// TGPPacketObj does.
void TDataPacket::WriteToPort(Rtl::IInterface*) { FTimestamp.store(Rtl::Now()); }

// The receiver is ignored: two deliveries to the same one count as two.
void TDataPacket::DeliveredTo(Rtl::IInterface*) { ++FDeliveredCount; }

void TDataPacket::Fetched(Rtl::IInterface*) { ++FFetchedCount; }

// ---- TPortManager

TPortManager::TPortManager() : FServices(Rtl::New<BaseRuntime::TQblIntfStringlist>()) {
    // Registering a name twice is an error, and case does not tell names apart: "Serial" clashes
    // with "serial".
    FServices->SetSorted(true);
    FServices->SetDuplicates(Rtl::dupError);
    FServices->SetCaseSensitive(false);
}

TPortManager::~TPortManager() { FServices->Free(); }

void TPortManager::RegisterService(const std::string& aName, IPortService* aService) {
    std::lock_guard lock(FLock);
    // GetService compares the service's own name, so that name is set to match the list key. A
    // service without the accessor keeps the name it has.
    if (auto accessor = Rtl::Supports<intIOPortSPI::IPortServiceAccessor>(aService)) accessor->SetName(aName);
    FServices->AddInterface(aName, aService);
}

void TPortManager::UnregisterService(const std::string& aName) {
    std::lock_guard lock(FLock);
    const int index = FServices->IndexOf(aName);
    // An unknown name is ignored.
    if (index >= 0) FServices->Delete(index);
}

std::int32_t TPortManager::GetServiceCount() {
    std::lock_guard lock(FLock);
    return FServices->Count();
}

Rtl::Intf<IPortService> TPortManager::GetServices(std::int32_t aIndex) {
    std::lock_guard lock(FLock);
    // The index is a position in the sorted list, not the order of registration, and it can shift
    // whenever a service is added or removed.
    return Rtl::Supports<IPortService>(FServices->GetInterfaces(aIndex));
}

Rtl::Intf<IPortService> TPortManager::GetService(const std::string& aName) {
    std::lock_guard lock(FLock);
    for (int i = 0; i < FServices->Count(); ++i) {
        auto service = Rtl::Supports<IPortService>(FServices->GetInterfaces(i));
        // The service is asked for its current name; UnregisterService goes by the key given at
        // registration instead.
        if (service && Rtl::SameText(service->GetName(), aName)) return service;
    }
    return {};
}

Rtl::Intf<IPortService> TPortManager::FindService(const std::string& aName) {
    auto service = GetService(aName);
    if (!service) throw Rtl::Exception(Core::Format("Unable to find port service \"%s\"!", {aName}));
    return service;
}

Rtl::Intf<IIOPort> TPortManager::GetPort(const std::string& aPortName) {
    std::lock_guard lock(FLock);
    // Services are asked in the sorted order of their keys and the first match wins: if "A" and
    // "B" both have the port, the one from "A" is returned.
    for (int i = 0; i < FServices->Count(); ++i) {
        auto service = Rtl::Supports<IPortService>(FServices->GetInterfaces(i));
        if (!service) continue;
        if (auto port = service->GetPort(aPortName)) return port;
    }
    return {};
}

Rtl::Intf<IIOPort> TPortManager::FindPort(const std::string& aPortName) {
    auto port = GetPort(aPortName);
    if (!port)
        throw BaseRuntime::EUserError(Core::Format("Unable to find a port with the name \"%s\"!", {aPortName}));
    return port;
}

void TPortManager::GetPortList(Rtl::TStrings* aList) {
    std::lock_guard lock(FLock);
    aList->BeginUpdate();
    try {
        // Cleared once, before the loop, since the services all write into this one list. A
        // service without the accessor adds no names here, though GetPort still searches it.
        aList->Clear();
        for (int i = 0; i < FServices->Count(); ++i)
            if (auto accessor = Rtl::Supports<intIOPortSPI::IPortServiceAccessor>(FServices->GetInterfaces(i)))
                accessor->AddPortNamesToList(aList);
    } catch (...) {
        // BeginUpdate needs its EndUpdate on the failure path too, or the caller's list would stay
        // in update mode.
        aList->EndUpdate();
        throw;
    }
    aList->EndUpdate();
}

void TPortManager::GetServiceList(Rtl::TStrings* aList) {
    std::lock_guard lock(FLock);
    aList->BeginUpdate();
    try {
        aList->Clear();
        for (int i = 0; i < FServices->Count(); ++i)
            if (auto service = Rtl::Supports<IPortService>(FServices->GetInterfaces(i)))
                aList->Add(service->GetName());
    } catch (...) {
        aList->EndUpdate();
        throw;
    }
    aList->EndUpdate();
}

namespace {
// Made when the library loads and freed when it unloads.
struct TPortManagerHolder {
    TPortManager* Instance = Rtl::New<TPortManager>();
    ~TPortManagerHolder() { Instance->Free(); }
};
TPortManagerHolder& Holder() {
    // Built on the first call, so static initialisers in other source files can use the manager
    // whatever order they run in.
    static TPortManagerHolder holder;
    return holder;
}
// Forces the manager into being at load time even if nobody has asked for it yet.
const bool gPortManagerMade = (Holder(), true);
} // namespace

// The holder keeps ownership: callers must not free the pointer or use it after the holder is
// destroyed.
TPortManager* PortManager() { return Holder().Instance; }

} // namespace DeviceModel::impIOPortClasses
