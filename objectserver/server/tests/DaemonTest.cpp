// The daemon without a store: the configured port (number or service name), refused configurations, and the
// start and stop of a daemon that is not configured.

#include "foundation/util/errors/tcLog.h"
#include "objectserver/server/haldDaemon.h"
#include "objectserver/server/tcLocalBlock.h"
#include "objectserver/testsupport/CapturedLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

using namespace BaseRuntime;
using namespace Vantor4;

namespace {


// Gives each test a fresh, unconfigured daemon and a log capture around its whole life. Tests use
// the interface through Subject and reach BoundPort, which is called on the object, through
// Object().
class Daemon : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The capture has to exist before the daemon, because the daemon logs its creation record
        // while it is being made and CreatedIdle looks for that record.
        FLog = std::make_unique<ServerTest::TCapturedLog>();
        FDaemonObject = Rtl::New<TtcHalvernDaemon>();
        // Subject is the reference the fixture holds on the daemon. FDaemonObject is a plain
        // pointer beside it, so it may be used only while Subject is set.
        Subject = Rtl::Intf<ItcHalvernDaemon>(static_cast<ItcHalvernDaemon*>(FDaemonObject));
    }
    void TearDown() override
    {
        // The daemon's reference is dropped while the capture is still in place, so whatever the
        // daemon logs on its way out lands in the captured text.
        Subject = nullptr;
        FLog.reset();
    }
    std::string Log() { return FLog->Text(); }
    static std::string Config(const std::string& port)
    {
        // The smallest configuration with a command port. The text is inserted unescaped, so it
        // must not contain markup characters.
        return "<HalvernDaemon><command><tcpip><port>" + port + "</port></tcpip></command></HalvernDaemon>";
    }
    TtcHalvernDaemon& Object() { return *FDaemonObject; }

    Rtl::Intf<ItcHalvernDaemon> Subject;

private:
    std::unique_ptr<ServerTest::TCapturedLog> FLog;
    TtcHalvernDaemon* FDaemonObject = nullptr;
};

} // namespace

TEST(DaemonPort, NumberOrTcpServiceName)
{
    // Blanks around a number are ignored, and 0 to 65535 is the accepted range: 65535 passes while
    // 65536 gives -1. Text that is neither a number nor a known service also gives -1, as "12ab"
    // does. The "ftp" row needs the machine's service database to map that name to 21.
    struct TCase {
        const char* Text;
        std::int32_t Port;
    } cases[] = {
        {"8085", 8085}, {" 21 ", 21}, {"0", 0}, {"65535", 65535}, {"65536", -1}, {"-1", -1}, {"-5", -1},
        {"ftp", 21},    {"no-such-service-anywhere", -1},       {"", -1},        {"12ab", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(haldDaemon::PortOf(c.Text), c.Port) << c.Text;
}

TEST_F(Daemon, CreatedIdle)
{
    EXPECT_NE(Log().find("OQTS-HALD-S-CREATEDAEMON, daemon created"), std::string::npos) << Log();
    EXPECT_TRUE(Subject->GetAllowNewConnections());
    EXPECT_FALSE(Subject->IsConfigured());
    EXPECT_FALSE(Subject->IsRunning());
    EXPECT_EQ(Subject->GetConfiguration(), "");
    EXPECT_EQ(Subject->GetUserCount(), 0);
    // No listener is open yet, so the bound port reads 0.
    EXPECT_EQ(Object().BoundPort(), 0);
    // No session manager until configured.
    EXPECT_FALSE(Rtl::Supports<ItcGLOS>(Subject));
    Subject->SetAllowNewConnections(false);
    EXPECT_FALSE(Subject->GetAllowNewConnections());
}

TEST_F(Daemon, RefusedConfigurations)
{
    // Rows about the address and the limits use port 0, which passes the port check and lets the
    // later checks be reached. A missing port gives the same message as an unknown service name.
    // 536870913 is one above the largest preLoginChunkBytes, and "30s" fails because a limit must
    // be a bare whole number.
    struct TCase {
        std::string Text;
        std::string Identifier;
        std::string Message;
    } cases[] = {
        {Config("no-such-service-anywhere"), "BADCONFIG", "bad configuration string: Invalid command port number."},
        {"<HalvernDaemon><command/></HalvernDaemon>", "BADCONFIG",
         "bad configuration string: Invalid command port number."},
        {"<HalvernDaemon><command><tcpip><port>0</port><address>localhost</address></tcpip></command>"
         "</HalvernDaemon>",
         "BADCONFIG", "bad configuration string: Invalid command address \"localhost\"."},
        {"<HalvernDaemon><command><tcpip><port>0</port></tcpip></command><limits><maxUnauthenticated>0"
         "</maxUnauthenticated></limits></HalvernDaemon>",
         "BADCONFIG",
         "bad configuration string: Invalid limit \"maxUnauthenticated\": a whole number from 1 to 1000000 is "
         "needed."},
        {"<HalvernDaemon><command><tcpip><port>0</port></tcpip></command><limits><loginTimeoutMs>30s"
         "</loginTimeoutMs></limits></HalvernDaemon>",
         "BADCONFIG",
         "bad configuration string: Invalid limit \"loginTimeoutMs\": a whole number from 1 to 86400000 is "
         "needed."},
        {"<HalvernDaemon><command><tcpip><port>0</port></tcpip></command><limits><preLoginChunkBytes>536870913"
         "</preLoginChunkBytes></limits></HalvernDaemon>",
         "BADCONFIG",
         "bad configuration string: Invalid limit \"preLoginChunkBytes\": a whole number from 1 to 536870912 is "
         "needed."},
        {"<HalvernDaemon><command><tcpip><port>0</port></tcpip></command><limits><maxConnections>-4"
         "</maxConnections></limits></HalvernDaemon>",
         "BADCONFIG",
         "bad configuration string: Invalid limit \"maxConnections\": a whole number from 1 to 1000000 is "
         "needed."},
    };
    // One daemon takes all the rows in turn, so the loop also shows that a refused configuration
    // leaves no text or state behind for the next.
    for (const auto& c : cases) {
        Rtl::Intf<ItcError> status;
        Subject->Configure(c.Text, status);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->GetIdentifier(), c.Identifier) << c.Text;
        EXPECT_EQ(status->GetMessage(), c.Message);
        EXPECT_FALSE(Subject->IsConfigured());
        EXPECT_EQ(Subject->GetConfiguration(), "");
        EXPECT_NE(Log().find(status->GetFormat()->AsText()), std::string::npos);
    }
    // Text that is no XML: the parser's record is the result, and it is logged.
    Rtl::Intf<ItcError> status;
    Subject->Configure("<HalvernDaemon><command>", status);
    ASSERT_TRUE(status);
    // Only a lower bound on the severity is checked, since the record comes from the XML parser
    // and not from the daemon.
    EXPECT_GE(status->GetSeverity(), esWarning);
    EXPECT_NE(Log().find(status->GetFormat()->AsText()), std::string::npos);
    Subject->Configure("", status);
    EXPECT_GE(status->GetSeverity(), esWarning);
    EXPECT_FALSE(Subject->IsConfigured());
    // A good port but no store: the store's record is the result.
    Subject->Configure(Config("0"), status);
    EXPECT_GE(status->GetSeverity(), esWarning);
    // A facility other than HALD shows that the daemon's own checks passed and that a lower layer
    // refused. This relies on the tests running where no store is available.
    EXPECT_NE(status->GetFacility(), "HALD") << status->GetFormat()->AsText();
    EXPECT_FALSE(Subject->IsConfigured());
}

TEST_F(Daemon, StartBeforeConfigureStaysStopped)
{
    // Start has no status argument, so the reason for staying stopped can be read only from the
    // log.
    Subject->Start();
    EXPECT_FALSE(Subject->IsRunning());
    EXPECT_NE(Log().find("OQTS-HALD-E-NOTCONFIGURED, daemon not configured: Failed to start daemon: Command server "
                         "not configured."),
              std::string::npos)
        << Log();
    Subject->Stop();
    EXPECT_FALSE(Subject->IsRunning());
    // Stopping a daemon that is not running writes no stop record.
    EXPECT_EQ(Log().find("STOPDAEMON"), std::string::npos);
}
