#pragma once
// The data packet's base class and the process-wide registry of port services, which finds a port by name
// across all services.

#include "foundation/base/objects/QblDataList.h"
#include "instrument/anyport/intAnyPort.h"
#include "platform/rtl/Lists.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace BaseRuntime {
class TQblIntfStringlist;
}

namespace DeviceModel::impIOPortClasses {

using intDataPacket::IDataPacket;
using intDataPacket::TByteDynArray;

struct IDataPacketTermIntf : Rtl::IInterface {
    TN_INTERFACE(IDataPacketTermIntf, "{B691C921-8EB5-49C4-B2E9-9F0CD5765CAB}");
    virtual void DeliveredTo(Rtl::IInterface* aReceiver) = 0;
    virtual void Fetched(Rtl::IInterface* aFetcher) = 0;
    virtual std::int32_t GetDeliveredCount() = 0;
    virtual std::int32_t GetFetchedCount() = 0;
};

// A packet passes from the port's thread to the controller's; its counters and time stamp are atomics so that
// either side may read them.
class TDataPacket : public BaseRuntime::TIntfPersistent,
                    public virtual IDataPacket,
                    public virtual IDataPacketTermIntf {
    TN_CLASS(TDataPacket, BaseRuntime::TIntfPersistent, IDataPacket, IDataPacketTermIntf)
    TN_FORWARD_IINTFPERSISTENT(BaseRuntime::TIntfPersistent)
public:
    TDataPacket() = default;
    void AfterConstruction() override;
    // The inherited copy; from another packet also its counters and time stamp.
    void Assign(Rtl::TPersistent* source) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override {
        return BaseRuntime::TIntfPersistent::EquivalentTo(other);
    }

    // Empty here; descendants give their byte form.
    TByteDynArray GetAsByteArray() override { return {}; }
    // Empty here; descendants give their type.
    std::string GetTypeAsString() override { return {}; }
    // Stamps the packet with the moment of writing and writes nothing: descendants write their framing and call
    // this first.
    void WriteToPort(Rtl::IInterface* aPort) override;

    void DeliveredTo(Rtl::IInterface* aReceiver) override;
    void Fetched(Rtl::IInterface* aFetcher) override;
    std::int32_t GetDeliveredCount() override { return FDeliveredCount.load(); }
    std::int32_t GetFetchedCount() override { return FFetchedCount.load(); }
    Rtl::TDateTime GetTimestamp() override { return FTimestamp.load(); }
    void SetTimestamp(Rtl::TDateTime value) override { FTimestamp.store(value); }

private:
    std::atomic<Rtl::TDateTime> FTimestamp{0};
    std::atomic<std::int32_t> FDeliveredCount{0};
    std::atomic<std::int32_t> FFetchedCount{0};
};

// The services sorted by name (case ignored, duplicates refused). Registration happens while packages load;
// look-ups from several threads are guarded by the registry's own lock.
class TPortManager : public Rtl::TObject {
    TN_CLASS(TPortManager, Rtl::TObject)
public:
    TPortManager();
    ~TPortManager() override;

    // Names the service through its accessor, then adds it; a name already registered fails with the list's
    // duplicate error and changes nothing.
    void RegisterService(const std::string& aName, intAnyPort::IPortService* aService);
    void UnregisterService(const std::string& aName);
    std::int32_t GetServiceCount();
    Rtl::Intf<intAnyPort::IPortService> GetServices(std::int32_t aIndex);
    Rtl::Intf<intAnyPort::IPortService> GetService(const std::string& aName);
    // Exception "Unable to find port service "<name>"!" when there is none.
    Rtl::Intf<intAnyPort::IPortService> FindService(const std::string& aName);
    // The first port of that name in service-name order, none when no service holds one.
    Rtl::Intf<intAnyPort::IIOPort> GetPort(const std::string& aPortName);
    // EUserError "Unable to find a port with the name "<name>"!" when no service holds one.
    Rtl::Intf<intAnyPort::IIOPort> FindPort(const std::string& aPortName);
    void GetPortList(Rtl::TStrings* aList);
    void GetServiceList(Rtl::TStrings* aList);

private:
    std::recursive_mutex FLock;
    BaseRuntime::TQblIntfStringlist* FServices;
};

// The one registry of the process, alive while the library is loaded.
TPortManager* PortManager();

} // namespace DeviceModel::impIOPortClasses
