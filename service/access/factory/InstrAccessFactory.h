#pragma once
// TInstrAccessFactory: every package reaches the process's one access object through it. The factory keeps an
// uncounted reference to the shared object, which lives as long as interface references to it exist and
// makes the factory forget it when it goes; the next request creates a fresh, inactive one.

#include "service/access/basic/BasicIAIntf.h"
#include "service/access/plate/VktDeviceAccessIntf.h"

namespace DeviceAccessFactory {

class TInstrAccessFactory {
public:
    Rtl::Intf<BasicDeviceAccess::IBasicIA> GetBasicDeviceAccess();
    Rtl::Intf<VktDeviceAccess::IVktDeviceAccess> GetVktDeviceAccess();
    // Called by the shared object as it goes.
    void OnObjectDestroyed();
};

} // namespace DeviceAccessFactory
