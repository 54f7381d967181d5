#include "objectserver/testsupport/RunningDaemon.h"

#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/haldDaemon.h"

#include <gtest/gtest.h>

namespace ServerTest {

TRunningDaemon::TRunningDaemon(const std::string& databaseFile, const std::string& user, const std::string& password,
                               const std::string& extra)
{
    FObject = Rtl::New<Vantor4::TtcHalvernDaemon>();
    FDaemon = Rtl::Intf<Vantor4::ItcHalvernDaemon>(static_cast<Vantor4::ItcHalvernDaemon*>(FObject));
    const std::string text =
        "<HalvernDaemon><command><tcpip><port>0</port></tcpip><protocols>iff</protocols></command>"
        "<accounts failureDelayMs=\"1\"><account><user>" + user + "</user><password>" +
        Vantor4::ThaldAccounts::HashPassword(password, 1000) + "</password></account></accounts>" + extra +
        "<xdmInit version=\"2\"><dbType><ibx>" + databaseFile + "</ibx></dbType></xdmInit></HalvernDaemon>";
    Rtl::Intf<BaseRuntime::ItcError> status;
    FDaemon->Configure(text, status);
    EXPECT_EQ(status->GetIdentifier(), "DAEMONCONFIGED") << status->GetMessage();
    FDaemon->Start();
    EXPECT_TRUE(FDaemon->IsRunning());
}

// The daemon stops itself when its last reference goes.
TRunningDaemon::~TRunningDaemon() = default;

std::uint16_t TRunningDaemon::Port() const { return FObject->BoundPort(); }

bool TRunningDaemon::Running() const { return FDaemon->IsRunning(); }

} // namespace ServerTest
