#pragma once
// How the port registry names a port service and collects its port names.

#include "platform/rtl/Interface.h"
#include "platform/rtl/Lists.h"

#include <string>

namespace DeviceModel::intIOPortSPI {

struct IPortServiceAccessor : Rtl::IInterface {
    TN_INTERFACE(IPortServiceAccessor, "{C7084415-C505-4DCC-B546-C43C797AF250}");
    // Appends the names of the service's ports.
    virtual void AddPortNamesToList(Rtl::TStrings* aList) = 0;
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
};

} // namespace DeviceModel::intIOPortSPI
