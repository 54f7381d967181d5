#pragma once
// An object-server daemon running in the test's process: listening on a free loopback port, over a store
// database file, with one login account whose password is hashed with few iterations so that logins stay quick.

#include "objectserver/shared/haldUtil.h"

#include <cstdint>
#include <string>

namespace Vantor4 {
class TtcHalvernDaemon;
}

namespace ServerTest {

class TRunningDaemon {
public:
    // Configures and starts the daemon; a failure is reported to the running test and leaves it stopped.
    // Extra is XML placed inside the daemon's configuration element (e.g. the command-line protocol switch).
    TRunningDaemon(const std::string& databaseFile, const std::string& user, const std::string& password,
                   const std::string& extra = "");
    ~TRunningDaemon();
    TRunningDaemon(const TRunningDaemon&) = delete;
    TRunningDaemon& operator=(const TRunningDaemon&) = delete;

    Vantor4::ItcHalvernDaemon* Daemon() const { return FDaemon.get(); }
    std::uint16_t Port() const;
    bool Running() const;

private:
    Rtl::Intf<Vantor4::ItcHalvernDaemon> FDaemon;
    Vantor4::TtcHalvernDaemon* FObject = nullptr;
};

} // namespace ServerTest
