// The service build of the controller access against the plate simulator on a loopback address of its own:
// the socket errors' one message form, the handler's connect rules and exe-run waits, the board-library
// wrappers that can be released, the boot system that fetches them per call, the control-channel commands and
// the programming description file.

#include "instrument/controller/IaBasicRQCPUAccess.h"
#include "instrument/controller/IaConnectionHandler.h"
#include "instrument/controller/IaProgramInstrument.h"
#include "instrument/controller/IaProgrammingDatFile.h"
#include "instrument/controller/IaRQ38DLLs.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "service/access/controller/ControllerAccessReg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace ControllerAccessTests {

using namespace ControllerAccess;
using namespace ControllerTestKit;
using S = TIaCHConnectionStatus;
using Clock = std::chrono::steady_clock;

// The boot libraries' fixed waits run at 1 % of their time.
const int kWaitsScaled = (::setenv("TN_BOARD_WAIT_PERCENT", "1", 1), 0);

// Polls the condition about every 10 ms. The last call after the deadline counts a condition that
// came true during the final sleep, and checks it once even when ms is 0. The condition runs on
// the calling thread, so state that other threads write needs its own lock inside it.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Connect results given to one address (the sockets' seam for what loopback cannot produce), and the times of
// the connects that reached it.
struct Injected {
    // Guards the address, the result and the attempts, because the hook runs on whichever thread
    // makes the connect while the test reads the times.
    static inline std::mutex Lock;
    static inline std::string Address;
    static inline int Result = 0;
    static inline std::vector<Clock::time_point> Attempts;
    // Returning 0 lets the real connect go ahead, so other addresses are untouched and uncounted.
    // For the chosen address the time is noted first, then the given result is returned: 10065
    // fails the connect, 0 merely counts it.
    static int Hook(const std::string& ip, int) {
        std::lock_guard<std::mutex> g(Lock);
        if (ip != Address) return 0;
        Attempts.push_back(Clock::now());
        return Result;
    }
    // The state is static, so one object may live at a time: a second would take over the address,
    // and the first destructor to run would remove the hook for both. The hook is installed last,
    // after the old attempts are cleared, so its first call finds complete state.
    Injected(const std::string& address, int result) {
        std::lock_guard<std::mutex> g(Lock);
        Address = address;
        Result = result;
        Attempts.clear();
        TIaSocket::ConnectResultHook = &Hook;
    }
    // The recorded attempts stay readable afterwards; the next constructor clears them.
    ~Injected() { TIaSocket::ConnectResultHook = nullptr; }
    // Returns a copy, so the caller can walk it while further connects are being recorded.
    static std::vector<Clock::time_point> Times() {
        std::lock_guard<std::mutex> g(Lock);
        return Attempts;
    }
};

// ---- sockets

struct SocketErrorCase {
    int Code;
    bool Timeout;
    std::string Message;
};

// The last row takes a number without a text of its own and expects the general wording, with the
// number still in the message.
TEST(ServiceSocket, EveryErrorReadsWinsockErrorNumberAndTextAndTenSixtyIsTheTimeOutClass) {
    const SocketErrorCase cases[] = {
        {10060, true, "WINSOCK ERROR 10060: Connection timed out"},
        {10061, false, "WINSOCK ERROR 10061: Connection refused"},
        {10053, false, "WINSOCK ERROR 10053: Software caused connection abort"},
        {10065, false, "WINSOCK ERROR 10065: No route to host"},
        {12345, false, "WINSOCK ERROR 12345: Not a WinSock error"},
    };
    for (const SocketErrorCase& c : cases) {
        try {
            TIaSocket::RaiseSocketError(c.Code);
        } catch (const EIaSocketError& e) {
            EXPECT_EQ(c.Code, e.ErrorCode);
            EXPECT_EQ(c.Message, e.Message());
            // The exception is caught by reference to the base class, so its real type survives
            // and the cast tells the time-out class apart. It must succeed for 10060 and fail for
            // the other four codes.
            EXPECT_EQ(c.Timeout, dynamic_cast<const EIaSocketTimeoutError*>(&e) != nullptr) << c.Code;
        }
    }
}

// Gives each test a fresh simulator, started without arguments, on a loopback address from the
// test kit.
class ServiceSocketOnSim : public ::testing::Test {
protected:
    void SetUp() override {
        (void)kWaitsScaled;
        Ip = LoopbackAddress();
        Sim = std::make_unique<PlateSim>(Ip, std::vector<std::string>{});
    }
    std::string Ip;
    std::unique_ptr<PlateSim> Sim;
};

TEST_F(ServiceSocketOnSim, TimeOutsAreTheTimeOutClassAndAFailedConnectLeavesTheSocketClosed) {
    TIaSocket s;
    s.IPAddr = Ip;
    s.Port = Sim->ControlPort();
    s.SConnect();
    ASSERT_TRUE(s.GetConnected());
    // Nothing is sent: the readiness wait ends with the time-out.
    TIaSocketMessage m;
    EXPECT_EQ("WINSOCK ERROR 10060: Connection timed out",
              TnTest::MessageOf<EIaSocketTimeoutError>([&] { s.RecvMessageWithTimeout(0, 50000, m); }));
    // Connected again on the same socket: the open one is closed first.
    s.SConnect(2);
    EXPECT_TRUE(s.GetConnected());
    // Where nothing listens: refused, raised out of the connect, the socket closed.
    s.Port = Sim->ControlPort() == 5100 ? 5103 : 5100;
    try {
        // The port set above differs from the simulator's control port in either case: a control
        // port of 5100 gives 5103, any other gives 5100.
        s.SConnect();
        FAIL() << "connected";
    } catch (const EIaSocketError& e) {
        EXPECT_EQ(10061, e.ErrorCode);
        EXPECT_EQ("WINSOCK ERROR 10061: Connection refused", e.Message());
    }
    EXPECT_FALSE(s.GetConnected());
    // A connect the system itself times out is the time-out class too, from either connect.
    s.Port = Sim->ControlPort();
    // The port is back on the one that listens, so without the hook both connects would get
    // through; the 10060 comes from the injected result alone.
    Injected timedOut(Ip, 10060);
    EXPECT_THROW(s.SConnect(), EIaSocketTimeoutError);
    EXPECT_FALSE(s.GetConnected());
    EXPECT_THROW(s.SConnect(1), EIaSocketTimeoutError);
    EXPECT_FALSE(s.GetConnected());
    // Without a connection every transmission raises the socket error itself.
    EXPECT_EQ("WINSOCK ERROR 10038: Socket operation on non-socket",
              TnTest::MessageOf<EIaSocketError>([&] { s.SendMessage(1, "x"); }));
}

// ---- the connection handler

TEST(ServiceConnectionHandler, DefaultsOfTheServiceBuild) {
    TIaConnectionHandler h;
    EXPECT_EQ(4, h.OnlineCheckTimeout);
    EXPECT_EQ(TIaRQCPUType::ictCPU38, h.InstrRQCPUType);
    EXPECT_EQ(0, h.InstrSWExpectedID);
    EXPECT_EQ("1.0.0.0001", h.GetInstrSWRequiredVersion());
    EXPECT_EQ(TIaCHSWVersionCheck::svcExactMatch, h.InstrSWVersionCheck);
    EXPECT_EQ("", h.InstrMacAddress);
    EXPECT_FALSE(h.InstrMacAddressCheck);
    EXPECT_TRUE(h.ExeRunChannelWithSequenceID);
    EXPECT_EQ(50, h.ExeRunOrderBufferSize);
    EXPECT_EQ("", h.GetInstrIPAddress());
    // Transmissions without a connection let the socket error through.
    std::string reply;
    // The handler was never given an address or activated, so these calls find no connection. The
    // error must reach the caller instead of being turned into a return value.
    EXPECT_THROW(h.TransmitResourceMessage(47, "", reply, 1), EIaSocketError);
    EXPECT_THROW(h.SendExeRunMessage(111, ""), EIaSocketError);
    EXPECT_THROW(h.UpdateVersionInfo(), EIaSocketError);
}

TEST(ServiceConnectionHandler, TheDesignTimeRegistrationPlacesTheHandlerOnTheInstrumentAccessPage) {
    std::vector<std::pair<std::string, std::vector<std::string>>> palette;
    // The callback writes to the local list by reference, and the list is checked straight
    // afterwards, so the registration has to call it before returning.
    ControllerAccessReg::Register([&](const std::string& page, const std::vector<std::string>& classes) {
        palette.emplace_back(page, classes);
    });
    // An assertion rather than an expectation: it ends the test before an empty list is indexed
    // below.
    ASSERT_EQ(1u, palette.size());
    EXPECT_EQ("Instrument Access", palette[0].first);
    EXPECT_EQ(std::vector<std::string>{"TIaConnectionHandler"}, palette[0].second);
}

// Runs a handler against a channel simulator and records what it reports. A test calls Start
// first, which creates the simulator and wires the callbacks, and then activates the handler
// itself, so that it can place an injected connect result in between.
class ServiceHandlerTest : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& args) {
        Ip = LoopbackAddress();
        // The simulator spools into the temporary folder, which is declared before it and
        // therefore outlives it.
        Sim = std::make_unique<ChannelSim>(Ip, Dir.File("spool"), args);
        Wire(Ip);
    }
    void Wire(const std::string& ip) {
        // Message and detail are joined with a bar so that one comparison covers both, as in
        // "Instrument connection failure|WINSOCK ERROR 10065: No route to host" under id 12.
        H.OnErrorMessage = [this](void*, int id, const std::string& m, const std::string& d) {
            std::lock_guard<std::mutex> g(Lock);
            Errors.emplace_back(id, m + "|" + d);
        };
        // Of the two statuses passed, the last one is recorded, so the list shows the sequence of
        // states reached.
        H.OnConnectionStatusChanged = [this](void*, TIaCHThread*, S, S s) {
            std::lock_guard<std::mutex> g(Lock);
            Statuses.push_back(s);
        };
        // The callbacks are in place before the address is set and before any test activates the
        // handler, so the first events are recorded too.
        H.SetInstrIPAddress(ip);
    }
    bool Online() {
        return WaitUntil([&] { return H.GetConnectionStatus() == S::icsOnline; });
    }
    // Copies under the lock, because the handler can still add entries while the test looks at the
    // list.
    std::vector<std::pair<int, std::string>> ErrorList() {
        std::lock_guard<std::mutex> g(Lock);
        return Errors;
    }
    std::vector<S> StatusList() {
        std::lock_guard<std::mutex> g(Lock);
        return Statuses;
    }

    TnTest::TempFolder Dir;
    std::string Ip;
    std::unique_ptr<ChannelSim> Sim;
    std::mutex Lock;
    std::vector<std::pair<int, std::string>> Errors;
    std::vector<S> Statuses;
    // Declared last and so destroyed first: its callbacks use the lock and the lists above, which
    // must still exist while it shuts down.
    TIaConnectionHandler H;
};

TEST_F(ServiceHandlerTest, AnUnreachableInstrumentIsErrorTwelveAndEndsTheHandler) {
    Start({});
    // Injected before activation, so that the very first connect already meets the error.
    Injected unreachable(Ip, 10065);
    H.SetActive(true);
    // The test does not deactivate the handler; it waits for the handler to do so by itself after
    // the error.
    ASSERT_TRUE(WaitUntil([&] { return !H.GetActive(); }));
    const auto errors = ErrorList();
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(12, errors[0].first);
    EXPECT_EQ("Instrument connection failure|WINSOCK ERROR 10065: No route to host", errors[0].second);
    EXPECT_EQ(1u, Injected::Times().size()); // not tried again
    EXPECT_EQ(S::icsInActive, H.GetConnectionStatus());
}

TEST_F(ServiceHandlerTest, ARefusedConnectionStaysOffLineAndIsTriedAgainAfterASecond) {
    Start({"--refuse"});
    Injected counted(Ip, 0); // counts the real connects, which are refused
    H.SetActive(true);
    // Three attempts give at least two gaps to measure.
    ASSERT_TRUE(WaitUntil([&] { return Injected::Times().size() >= 3; }));
    H.SetActive(false);
    const auto times = Injected::Times();
    // Starts at the second attempt, since each gap is taken to the one before. The limit of 950 ms
    // leaves 50 ms of tolerance below the one-second pause.
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(950)) << "attempt " << i;
    // Unlike the unreachable instrument, a refusal is not reported through the error callback.
    EXPECT_TRUE(ErrorList().empty());
    for (S s : StatusList()) EXPECT_TRUE(s == S::icsOffLine || s == S::icsInActive);
}

TEST_F(ServiceHandlerTest, AnExeRunTimeOutIsTheTimeOutClassAndTheLateReplyWaitsForASecondRecv) {
    // The delay of 1500 for message 500 falls between the two waits used below: the wait of 1 runs
    // out, the wait of 5 gets the reply. The delay of 30000 for message 501 keeps its reply away
    // until the connection is dropped.
    Start({"--exerun-delay", "500=1500", "--exerun-delay", "501=30000"});
    H.SetActive(true);
    ASSERT_TRUE(Online());
    // The returned id links a later receive to this message, and it comes back in the second line
    // of the reply.
    const int id = H.SendExeRunMessage(500, "late");
    std::string reply;
    try {
        H.RecvExeRunMessage(500, id, reply, 1);
        FAIL() << "answered in time";
    } catch (const EIaSocketTimeoutError& e) {
        EXPECT_EQ(10060, e.ErrorCode);
        EXPECT_EQ("WINSOCK ERROR 10060: Connection timed out", e.Message());
    }
    // The same id is used again: a receive that timed out does not give up the message, so its
    // reply can still be fetched.
    H.RecvExeRunMessage(500, id, reply, 5);
    EXPECT_EQ("0\n" + std::to_string(id) + "\n0\nDONE 500", reply);
    // A wait that the closing exe-run channel ends without a reply is a connection abort.
    const int never = H.SendExeRunMessage(501, "never");
    // The receive blocks, so it runs on its own thread while the test drops the connection. It
    // yields -1 for a time-out, 0 for a reply and otherwise the error code. The time-out class is
    // caught first, because the handler for its base class would take it as well.
    auto waiting = std::async(std::launch::async, [&] {
        std::string r;
        try {
            H.RecvExeRunMessage(501, never, r, 30);
        } catch (const EIaSocketTimeoutError&) {
            return -1;
        } catch (const EIaSocketError& e) {
            return e.ErrorCode;
        }
        return 0;
    });
    // The drop must not come before the simulator has the message, or the test would cover a
    // failed send instead of a broken wait.
    ASSERT_TRUE(Sim->WaitFor("EXERUN 501"));
    // The simulator having the message does not prove that the other thread has entered its
    // receive; the pause gives it time to get there.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Sim->Say("DROP");
    EXPECT_EQ(10053, waiting.get());
    // The dropped connection comes back.
    ASSERT_TRUE(WaitUntil([&] {
        const auto s = StatusList();
        // The first on-line entry stems from the start, so a second one proves the reconnection.
        // The current status alone could still be the old one.
        return std::count(s.begin(), s.end(), S::icsOnline) >= 2;
    }));
}

// ---- board-library wrappers

TEST(ServiceWrappers, AReleasedInstanceUnloadsItsLibraryAndTheNextOneLoadsItAgain) {
    // The instance is shared by the whole process and may be left from an earlier test, so it is
    // released before anything is checked.
    TRqCPU38SuppLib::ReleaseInstance();
    TRqCPU38SuppLib::ReleaseInstance(); // twice: nothing to do
    EXPECT_FALSE(TRqSharedInstance<TRqCPU38SuppLib>::Exists());
    TRqCPU38SuppLib& first = TRqCPU38SuppLib::GetInstance();
    EXPECT_TRUE(TRqSharedInstance<TRqCPU38SuppLib>::Exists());
    EXPECT_FALSE(first.Loaded()); // created without loading
    // The first call of a library function is what loads the library; the lookup count and the
    // loaded state below show it.
    EXPECT_NE("", first.SUPP_ErrorTextGet(-1));
    EXPECT_EQ(1, first.LookupCount());
    EXPECT_TRUE(first.Loaded());
    // Ends the life of the object behind the first reference, which must not be used from here on.
    TRqCPU38SuppLib::ReleaseInstance();
    EXPECT_FALSE(TRqSharedInstance<TRqCPU38SuppLib>::Exists());
    TRqCPU38SuppLib& second = TRqCPU38SuppLib::GetInstance();
    EXPECT_FALSE(second.Loaded());
    // The count belongs to the wrapper object, so the new one begins at 0 instead of carrying on
    // from 1.
    EXPECT_EQ(0, second.LookupCount());
    EXPECT_NE("", second.SUPP_ErrorTextGet(-1));
    EXPECT_EQ(1, second.LookupCount()); // loaded and looked up again
    EXPECT_TRUE(second.Loaded());
    // Released first, so that the call below starts from a new wrapper and has to load the
    // library, whose absence is then raised as an error.
    TRqCPU51SuppLib::ReleaseInstance();
    EXPECT_EQ("Unable to load library: libSUPP51.so",
              TnTest::MessageOf<ERQCPULibError>([] { TRqCPU51SuppLib::GetInstance().SUPP_Close(); }));
}

// Runs the boot wrappers against a plate simulator. Each test calls Start with its own arguments.
// The wrappers are process-wide, so an open target would carry over into the next test if it were
// not closed at the end.
class ServiceBootTest : public ::testing::Test {
protected:
    void Start(std::vector<std::string> args) {
        (void)kWaitsScaled;
        Ip = LoopbackAddress();
        Sim = std::make_unique<PlateSim>(Ip, args);
    }
    // Asks the library itself which target is open, giving for example "NET " and the address; a
    // non-zero answer becomes "(none)".
    static std::string OpenTarget() {
        std::string open;
        return TRqCPU38BootLibLL::GetInstance().Target_Get(open) == 0 ? open : "(none)";
    }
    void TearDown() override { TRqCPU38BootLibLL::GetInstance().Target_Close(); }
    std::string Ip;
    std::unique_ptr<PlateSim> Sim;
};

TEST_F(ServiceBootTest, TheBootLinkIsConnectedExactlyWhileTheLibraryAnswersZero) {
    Start({"--boot-only"});
    TRqCPU38BootLib& lib = TRqCPU38BootLib::GetInstance();
    // Brings the shared wrapper to a known state, whatever an earlier test left open.
    lib.BsysDisconnect();
    EXPECT_FALSE(lib.BsysIsConnected()); // the library answers -3003
    EXPECT_EQ(0, lib.BsysConnect(Ip));
    EXPECT_TRUE(lib.BsysIsConnected()); // 0
    // The link made through one wrapper shows up as the open target of the low-level one: both
    // work on the same connection.
    EXPECT_EQ("NET " + Ip, OpenTarget());
    EXPECT_EQ(0, lib.BsysDisconnect());
    EXPECT_FALSE(lib.BsysIsConnected());
    EXPECT_EQ(0, lib.BsysDisconnect()); // unchecked, also with nothing open
}

TEST_F(ServiceBootTest, TargetConnectReusesSwitchesAndOpensTargets) {
    Start({"--boot-only"});
    TRqCPU38BootLibLL& ll = TRqCPU38BootLibLL::GetInstance();
    ll.Target_Close();
    const std::string otherIp = LoopbackAddress();
    PlateSim otherSim(otherIp, {"--boot-only"});
    const std::string mine = "NET " + Ip, other = "NET " + otherIp;
    // None open: opened.
    ll.Target_Connect(mine);
    EXPECT_EQ(mine, OpenTarget());
    // The number of requests so far is the mark for the next step: if it has not grown after the
    // second connect, nothing was sent to the board.
    const std::size_t requests = Sim->Journal().size();
    // The same one open: kept, without a word to the board (opening it again would be refused as open).
    ll.Target_Connect(mine);
    EXPECT_EQ(mine, OpenTarget());
    EXPECT_EQ(requests, Sim->Journal().size());
    // A plain open raises when the target is already open, where the connect above accepts it. It
    // comes after the count has been compared, so its own requests cannot disturb that check.
    EXPECT_THROW(ll.Target_Open(mine), EBoot38Error);
    // Another one open: closed, and this one opened.
    ll.Target_Close();
    ll.Target_Open(other);
    ll.Target_Connect(mine);
    EXPECT_EQ(mine, OpenTarget());
    // Production data on the open target: it is used and closed at the end.
    TRqCPU38BootLib& lib = TRqCPU38BootLib::GetInstance();
    TEpProductionData data;
    data.EepromSize = 2048;
    data.ArticleNr = "A-1";
    data.SerialNr = "S7";
    // The target is still open here from the connect above. The call works through it and leaves
    // none open, which is why the next open of the same target does not raise.
    lib.EpFormatProductionData(Ip, data);
    EXPECT_EQ("(none)", OpenTarget());
    ll.Target_Open(mine);
    // A separate, fresh record, so that the 2048 and S7 checked below must have been read back and
    // cannot be left over from the writing side.
    TEpProductionData back;
    lib.EpReadProductionData(Ip, back);
    EXPECT_EQ("(none)", OpenTarget());
    EXPECT_EQ(2048u, back.EepromSize);
    EXPECT_EQ("S7", back.SerialNr);
    // Writing a block and starting at an address through the open target.
    ll.Target_Connect(mine);
    const std::uint8_t block[4] = {1, 2, 3, 4};
    // Success is any result that is not negative; the length passed equals the size of the block.
    EXPECT_GE(ll.Target_WriteBlock(0x00300000, 4, block), 0);
}

TEST_F(ServiceBootTest, ACheckThatSucceedsClosesTheBootLinkAndOneThatFailsLeavesIt) {
    Start({"--boot-only"});
    TIaBootSystem boot(TSupportedRQCPUType::sctCPU38);
    ASSERT_TRUE(boot.CheckConnection(Ip));
    EXPECT_FALSE(boot.IsConnected());
    // The application runs on another instrument: its boot system is silent.
    const std::string silent = LoopbackAddress();
    PlateSim running(silent, {});
    // Connecting succeeds although the boot system does not answer, so a zero here does not prove
    // that it is there; the check on the next line finds that out.
    EXPECT_EQ(0, boot.Connect(silent));
    EXPECT_FALSE(boot.CheckConnection(silent));
    EXPECT_TRUE(boot.IsConnected());
    // The failed check left the link open, so the test closes it while the second simulator still
    // exists.
    boot.Disconnect();
}

TEST_F(ServiceBootTest, ABootSystemMadeBeforeTheWrappersWereReleasedFetchesNewOnes) {
    Start({"--boot-only"});
    TIaBootSystem boot(TSupportedRQCPUType::sctCPU38);
    TRTBootsystemInfo info;
    boot.GetRTBootsystemInfo(Ip, info);
    EXPECT_EQ("RedBoot", info.Name);
    // Released while the boot system object lives on. Had it kept a pointer from its first call,
    // the next call would use a destroyed wrapper.
    TRqCPU38BootLib::ReleaseInstance();
    EXPECT_FALSE(TRqSharedInstance<TRqCPU38BootLib>::Exists());
    TRTBootsystemInfo again;
    boot.GetRTBootsystemInfo(Ip, again);
    EXPECT_EQ("RedBoot", again.Name);
    EXPECT_TRUE(TRqSharedInstance<TRqCPU38BootLib>::Exists());
    // Both sides are compared as pointers to the common base class, the type the boot system hands
    // out.
    EXPECT_EQ(boot.GetBootLib(), static_cast<TRqCPUBootLib*>(&TRqCPU38BootLib::GetInstance()));
    EXPECT_EQ(1, TRqCPU38BootLib::GetInstance().LookupCount()); // a new wrapper, which looked its function up
    TIaSupportChannel support(TSupportedRQCPUType::sctCPU38);
    // The same rule for the support channel: its library wrapper is released after the channel was
    // made, and the channel must return the new instance.
    TRqCPU38SuppLib::ReleaseInstance();
    EXPECT_EQ(support.GetSuppLib(), static_cast<TRqCPUSuppLib*>(&TRqCPU38SuppLib::GetInstance()));
    // A processor type outside the supported ones yields a null pointer, so a caller with an
    // unchecked type has to test the result.
    EXPECT_EQ(nullptr, TIaBootSystem(static_cast<TSupportedRQCPUType>(7)).GetBootLib());
}

// ---- control-channel commands

TEST(ServiceControlCommands, ACommandWhereNothingListensIsRefusedAndAConnectTimeOutIsTheTimeOutClass) {
    const std::string ip = LoopbackAddress();
    PlateSim sim(ip, {"--refuse"});
    TIaControlChannelCommands commands;
    std::string info;
    try {
        commands.GetControllerInfo(ip, info);
        // This macro records the failure and returns from the test; it throws nothing, so the
        // handlers below do not see it.
        FAIL() << "answered";
    } catch (const EIaSocketTimeoutError&) {
        FAIL() << "timed out";
    } catch (const EIaSocketError& e) {
        EXPECT_EQ(10061, e.ErrorCode);
        EXPECT_EQ("WINSOCK ERROR 10061: Connection refused", e.Message());
    }
    // The hook looks at the address and ignores the port, so it catches the command's connect
    // whichever port that uses.
    Injected timedOut(ip, 10060);
    EXPECT_EQ("WINSOCK ERROR 10060: Connection timed out",
              TnTest::MessageOf<EIaSocketTimeoutError>([&] { commands.ForceMasterInit(ip); }));
}

TEST(ServiceControlCommands, WaitingForTheApplicationRetriesRefusedAndTimedOutConnectsUntilItsTimeOut) {
    for (const int code : {10061, 10060}) {
        const std::string ip = LoopbackAddress();
        PlateSim sim(ip, {"--refuse"});
        // Made anew in each round, which also empties the attempts of the round before.
        Injected attempts(ip, code == 10061 ? 0 : code); // 10061: the real refusal, counted
        TIaProgramInstrument programmer(TSupportedRQCPUType::sctCPU38);
        programmer.IPAddress = ip;
        // The programmer's commands have their own port setting, which has to point at this
        // simulator.
        programmer.ControlCommands->Port = sim.ControlPort();
        programmer.Clock->Percent = 1; // its 100 s wait lasts one second
        // Stays 0 if no socket error arrives, and then fails the comparison with the expected
        // code.
        int raised = 0;
        try {
            programmer.ProgramControllers();
        } catch (const EIaSocketError& e) {
            raised = e.ErrorCode;
        }
        // When the waiting time is over, the error of the failed connects comes out to the caller
        // under its own code: 10061 in the first round, 10060 in the second.
        EXPECT_EQ(code, raised);
        // More than five connects within the shortened wait show that the refusal or time-out was
        // retried and did not end the wait at once.
        EXPECT_GT(Injected::Times().size(), 5u) << code;
    }
}

TEST(ServiceControlCommands, TheFixedWaitsRunOnTheProgrammersClock) {
    const std::string ip = LoopbackAddress();
    PlateSim sim(ip, {});
    TIaControlChannelCommands commands;
    commands.Port = sim.ControlPort();
    commands.Clock->Percent = 1;
    const auto before = Clock::now();
    commands.ForceMasterInit(ip);
    commands.DeleteApp(ip);
    // Scaled down, the two waits take 40 ms together; at full length they would take 4 s. The
    // limit lies between the two and leaves room for the traffic.
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(1500)); // 2 x 2 s at 1 %
    std::string info;
    // The simulator must still answer a command after the two before it.
    commands.GetControllerInfo(ip, info);
    EXPECT_NE("", info);
    // The programmer's waits and its commands' share one clock.
    TIaProgramInstrument programmer(TSupportedRQCPUType::sctCPU38);
    programmer.Clock->Percent = 3;
    programmer.IPAddress = ip;
    programmer.DatFileName = "/nonexistent/release.dat";
    // The missing description file ends the call with the file error, so no programming takes
    // place.
    EXPECT_THROW(programmer.ProgramApplication(), EDatFileError);
    // Compares the pointers, not the percentages: a change through either one must reach both.
    EXPECT_EQ(programmer.Clock, programmer.ControlCommands->Clock);
}

// ---- programming description file

TEST(ServiceDatFile, TheBootScriptIsKeptAsReadWhileTheFileNamesAreTrimmedAndJoined) {
    TnTest::TempFolder dir;
    // The blanks around the values are deliberate. They show which entries are trimmed, such as "
    // app.s19 " becoming app.s19 in the folder of the description file, and which are kept.
    WriteText(dir.File("release.dat"), "[RQ38Application]\nInfoAddress= 100 \nProgramFile= app.s19 \n"
                                       "RedBootScript=  fis load app  \nRQ38_BootSystem=  boot.bin\n"
                                       "Name= PLATEAPP \n[Controller Software 1]\nSlave Address= 5 \nProtocol Type= 0\n"
                                       "Controller Program File= ctrl.s19 \n");
    TDatFileRQCPU38Info info;
    info.LoadFromFile(dir.File("release.dat"));
    EXPECT_EQ("  fis load app  ", info.RedBootScript);
    EXPECT_EQ(dir.File("app.s19"), info.ProgramFile);
    EXPECT_EQ(dir.File("boot.bin"), info.BootSystem);
    // The file has no entry for the loader. The placeholder name is joined with the folder like a
    // real one, so a missing entry does not come out as an empty path.
    EXPECT_EQ(dir.File("???"), info.BootSystemLoader);
    EXPECT_EQ("PLATEAPP", info.Name);
    EXPECT_EQ(100, info.InfoAddress);
    // A second reader takes the controller section from the same file; each of the two picks out
    // its own sections.
    TDatFileCtrlInfoList controllers;
    controllers.LoadFromFile(dir.File("release.dat"));
    // Must hold before the first item is fetched below, so a wrong count ends the test here.
    ASSERT_EQ(1, controllers.GetCount());
    EXPECT_EQ(5, controllers.GetItem(0).SlaveAddress);
    EXPECT_EQ(dir.File("ctrl.s19"), controllers.GetItem(0).ProgramFile);
    WriteText(dir.File("plain.dat"), "[RQ38Application]\nName=X\n");
    TDatFileRQCPU38Info plain;
    plain.LoadFromFile(dir.File("plain.dat"));
    // A missing script entry gives an empty text, not the placeholder used for a missing loader.
    EXPECT_EQ("", plain.RedBootScript);
    // The message names the full path as it was passed in.
    EXPECT_EQ("File '" + dir.File("none.dat") + "' doesn't exist",
              TnTest::MessageOf<EDatFileError>([&] { plain.LoadFromFile(dir.File("none.dat")); }));
}

} // namespace ControllerAccessTests
