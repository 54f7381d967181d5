#include "service/access/factory/InstrAccessFactory.h"

#include "service/access/plate/VktDeviceAccess.h"

#include <mutex>

namespace DeviceAccessFactory {

namespace {
// Uncounted. The lock keeps two first requests on two threads at once from creating two objects.
std::mutex gLock;
VktDeviceAccess::TVktDeviceAccess* gShared = nullptr;

template <class I>
Rtl::Intf<I> SharedAs() {
    std::lock_guard<std::mutex> guard(gLock);
    if (!gShared) {
        gShared = new VktDeviceAccess::TVktDeviceAccess(nullptr);
        gShared->SetOnDestroyed([] { TInstrAccessFactory().OnObjectDestroyed(); });
        // The construction's count becomes the reference handed out.
        return Rtl::Intf<I>::Adopt(static_cast<I*>(gShared));
    }
    return Rtl::Intf<I>(static_cast<I*>(gShared));
}
} // namespace

Rtl::Intf<BasicDeviceAccess::IBasicIA> TInstrAccessFactory::GetBasicDeviceAccess() {
    return SharedAs<BasicDeviceAccess::IBasicIA>();
}

Rtl::Intf<VktDeviceAccess::IVktDeviceAccess> TInstrAccessFactory::GetVktDeviceAccess() {
    return SharedAs<VktDeviceAccess::IVktDeviceAccess>();
}

void TInstrAccessFactory::OnObjectDestroyed() {
    std::lock_guard<std::mutex> guard(gLock);
    gShared = nullptr;
}

} // namespace DeviceAccessFactory
