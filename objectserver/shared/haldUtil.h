#pragma once
// The version record that the server's version reply carries, one per module: four texts that travel as
// length-prefixed strings in a "VER " chunk, in this order.

#include <string>
#include <vector>

namespace Vantor4 {

struct ThaldVersion {
    std::string Organisation;
    std::string Facility;
    std::string UnitName;
    std::string Version;
};
using ThaldVersions = std::vector<ThaldVersion>;

} // namespace Vantor4

namespace Vantor4 {

// Replaces Versions by the server's module table, in its fixed order; the first row's version is the one the
// server announces in its greeting.
void GetVersions(ThaldVersions& versions);

} // namespace Vantor4

#include "platform/rtl/Classes.h"
#include "foundation/util/errors/tcError.h"

namespace Vantor4 {

// The object server's TCP front end, as the server program drives it.
struct ItcHalvernDaemon : Rtl::IInterface {
    TN_INTERFACE(ItcHalvernDaemon, "{0805B0A8-1462-D611-88B3-00105A260E60}");
    virtual bool GetAllowNewConnections() = 0;
    // Connections already open are not affected.
    virtual void SetAllowNewConnections(bool allow) = 0;
    // The configuration text last accepted.
    virtual std::string GetConfiguration() = 0;
    // Sessions that carry a connection's peer address; raises the failing record as an exception.
    virtual std::int32_t GetUserCount() = 0;
    virtual bool IsConfigured() = 0;
    virtual bool IsRunning() = 0;
    virtual void Configure(const std::string& text, Rtl::Intf<BaseRuntime::ItcError>& status) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

} // namespace Vantor4
