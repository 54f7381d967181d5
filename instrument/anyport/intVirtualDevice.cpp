/*
 * Keeps the process-wide list of simulated devices by name, where a virtual device port looks up
 * the device it is to open; one mutex guards every access.
 */
#include "instrument/anyport/intVirtualDevice.h"

#include "foundation/framework/system/QblIntfStringlist.h"

#include <mutex>

namespace DeviceModel::intVirtualDevice {

namespace {
struct TKnownDevices {
    std::mutex Lock;
    BaseRuntime::TQblIntfStringlist* List = Rtl::New<BaseRuntime::TQblIntfStringlist>();
    ~TKnownDevices() { List->Free(); }
};
TKnownDevices& Known() {
    static TKnownDevices known;
    return known;
}
// Builds the list while static initialisers run. A call that comes sooner, from another unit's
// initialiser, still works, since Known() makes the list on first use.
const bool gKnownDevicesMade = (Known(), true);
} // namespace

void AddKnownVirtualDevice(const std::string& aName, IVirtualDevice* aDevice) {
    auto& known = Known();
    std::lock_guard lock(known.Lock);
    known.List->AddInterface(aName, aDevice);
}

void RemoveKnownVirtualDevice(const std::string& aName) {
    auto& known = Known();
    std::lock_guard lock(known.Lock);
    known.List->Remove(aName);
}

Rtl::Intf<IVirtualDevice> FindKnownVirtualDevice(const std::string& aName) {
    auto& known = Known();
    std::lock_guard lock(known.Lock);
    return Rtl::Supports<IVirtualDevice>(known.List->InterfaceByString(aName));
}

std::int32_t KnownVirtualDeviceCount() {
    auto& known = Known();
    std::lock_guard lock(known.Lock);
    return known.List->Count();
}

} // namespace DeviceModel::intVirtualDevice
