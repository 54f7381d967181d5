#pragma once
// The kit installer's contract: puts the experiment kits of an experiment-kit file into an object store, sealed
// and owned by their developer.

#include "model/support/intKitDeveloper.h"

#include <string>

namespace BaseModelSupport {

struct IKitInstaller : Rtl::IInterface {
    TN_INTERFACE(IKitInstaller, "{834E56DC-DCFF-4966-BFC4-A9F70C1E1FE5}");
    virtual std::string GetDefaultFile() = 0;
    virtual std::string GetDefaultFilter() = 0;
    virtual std::string GetDefaultExt() = 0;
    virtual Rtl::Intf<IEMExperimentKitList> GetKits() = 0;
    virtual std::string GetPath() = 0;
    virtual Rtl::Intf<IKitDeveloper> GetUser() = 0;
    virtual void SetKits(IEMExperimentKitList* value) = 0;
    virtual void SetPath(const std::string& value) = 0;
    virtual void SetUser(IKitDeveloper* value) = 0;
    // True when every kit was stored; every failure raises.
    virtual bool InstallKit(const std::string& serverLocation, const std::string& fileName) = 0;
};

} // namespace BaseModelSupport
