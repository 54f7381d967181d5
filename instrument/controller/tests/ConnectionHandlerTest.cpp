// The connection handler against the plate simulator: the state machine's edge cases with the statuses
// reported, exe-run orders and their replies, and the message channel's acknowledgements.

#include "instrument/controller/IaConnectionHandler.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

namespace ConnectionHandlerTests {

using namespace VKTModel;
using namespace ControllerTestKit;
using S = TIaCHConnectionStatus;

// Polls every 10 ms for ms / 10 rounds, so the default of 10000 gives 1000 tries. Time spent
// inside the condition is not counted, so the real wait can be longer. The check after the loop
// catches a condition that came true during the last sleep.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
    for (int i = 0; i < ms / 10; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// What the handler reported, from whatever thread.
struct Reports {
    // Guards Traces, Errors and Statuses, which callbacks fill while the test reads them. It is
    // not recursive: calling one of the helpers below while holding it would deadlock. Online
    // stays outside it because it is atomic.
    std::mutex Lock;
    std::vector<std::string> Traces;
    std::vector<std::pair<int, std::string>> Errors; // id, "message|detail"
    // Holds the new status of each change in the order reported, so tests can compare whole
    // sequences.
    std::vector<S> Statuses;
    std::atomic<int> Online{0};

    // Matches any part of a trace, while CountTraced needs the whole text to be equal.
    bool Traced(const std::string& part) {
        std::lock_guard<std::mutex> g(Lock);
        return std::any_of(Traces.begin(), Traces.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
    int CountTraced(const std::string& exact) {
        std::lock_guard<std::mutex> g(Lock);
        return int(std::count(Traces.begin(), Traces.end(), exact));
    }
    bool HasError(int id) {
        std::lock_guard<std::mutex> g(Lock);
        return std::any_of(Errors.begin(), Errors.end(), [&](const auto& e) { return e.first == id; });
    }
    // Gives the first error with this id. The "(none)" result makes a failed comparison readable
    // and fails prefix checks, because find then returns npos instead of 0.
    std::string ErrorText(int id) {
        std::lock_guard<std::mutex> g(Lock);
        for (auto& e : Errors)
            if (e.first == id) return e.second;
        return "(none)";
    }
    // Returns a copy so that the caller can walk it without the lock while further statuses
    // arrive.
    std::vector<S> StatusList() {
        std::lock_guard<std::mutex> g(Lock);
        return Statuses;
    }
};

// The member order matters: members are destroyed in reverse, so H goes first, while R, which its
// callbacks write to, and the simulator and folder still exist.
class ConnectionHandlerTest : public ::testing::Test {
protected:
    // Sets up the simulator and the handler but leaves the handler inactive, so a test can still
    // set rules and callbacks before SetActive(true). The test's own arguments follow the fixed
    // ones.
    void Start(std::vector<std::string> args) {
        Ip = LoopbackAddress();
        Spool = Dir.File("spool");
        // Creates an empty spool file before the simulator is given its path; Say later appends to
        // the same file.
        std::ofstream(Spool).flush();
        std::vector<std::string> all{"--control", "5100", "--channels", "--spool", Spool};
        all.insert(all.end(), args.begin(), args.end());
        Sim = std::make_unique<PlateSim>(Ip, all);
        Wire(H);
        H.SetInstrIPAddress(Ip);
    }
    // Takes the handler as a parameter so that a test can let a second handler report into the
    // same R. Such a handler must not outlive the fixture, since the callbacks capture it.
    void Wire(TIaConnectionHandler& h) {
        h.OnTraceMessage = [this](void*, const std::string& t) {
            std::lock_guard<std::mutex> g(R.Lock);
            R.Traces.push_back(t);
        };
        h.OnErrorMessage = [this](void*, int id, const std::string& m, const std::string& d) {
            std::lock_guard<std::mutex> g(R.Lock);
            R.Errors.emplace_back(id, m + "|" + d);
        };
        // Only the new status is kept; the old one is ignored.
        h.OnConnectionStatusChanged = [this](void*, TIaCHThread*, S, S s) {
            std::lock_guard<std::mutex> g(R.Lock);
            R.Statuses.push_back(s);
        };
        h.OnOnlineChecked = [this](void*, TIaCHThread*, Rtl::TDateTime) { ++R.Online; };
    }
    // Appends one command line to the spool and closes the file on return, which flushes it. A
    // "\\n" in the text stays a backslash and an n, so a message of several lines still takes one
    // spool line.
    void Say(const std::string& line) {
        std::ofstream out(Spool, std::ios::app);
        out << line << "\n";
    }
    // Waits up to 10 seconds for the online status and returns false if it never comes. It is
    // unrelated to R.Online, which counts finished online checks.
    bool Online() {
        return WaitUntil([&] { return H.GetConnectionStatus() == S::icsOnline; });
    }

    TnTest::TempFolder Dir;
    std::string Ip, Spool;
    std::unique_ptr<PlateSim> Sim;
    Reports R;
    TIaConnectionHandler H;
};

// ---- properties and checks without an instrument

TEST(ConnectionHandlerProperties, DefaultsVersionTextsAndRules) {
    TIaConnectionHandler h;
    EXPECT_EQ(S::icsInActive, h.GetConnectionStatus());
    EXPECT_EQ("1.0.0.0001", h.GetInstrSWRequiredVersion());
    EXPECT_EQ(50, h.ExeRunOrderBufferSize);
    EXPECT_EQ(8, h.OnlineCheckTimeout);
    h.SetInstrSWRequiredVersion("508.A");
    EXPECT_EQ("0508.A", h.GetInstrSWRequiredVersion());
    h.SetInstrSWRequiredVersion("1.2.3.45");
    EXPECT_EQ("1.2.3.0045", h.GetInstrSWRequiredVersion());
    h.SetInstrIPAddress("10.1.2.3");
    // Setting the address also spreads the ports from the control port 5100: offsets 1, 2, 4 and 5
    // for message, exe-run, data and resource. 5103 belongs to none of the sockets checked here.
    EXPECT_EQ(5100, h.ControlSocket.Port);
    EXPECT_EQ(5101, h.MessageSocket.Port);
    EXPECT_EQ(5102, h.ExeRunSocket.Port);
    EXPECT_EQ(5104, h.DataSocket.Port);
    EXPECT_EQ(5105, h.ResourceSocket.Port);
    EXPECT_EQ("10.1.2.3", h.ResourceSocket.IPAddr);
    EXPECT_EQ(TIaCHSWVersionCheck::svcExactMatch, StrToIaCHSWVersionCheck("svcExactMatch"));
    EXPECT_EQ(TIaCHSWVersionCheck::svcNewerVersionAllowed, StrToIaCHSWVersionCheck("svcNewerVersionAllowed"));
    // An unknown name gives svcDisabled instead of raising, so a misspelt rule turns the version
    // check off.
    EXPECT_EQ(TIaCHSWVersionCheck::svcDisabled, StrToIaCHSWVersionCheck("exact"));
    // A connect error text without a comma: number 0, empty rest; an empty text is no error.
    EXPECT_NO_THROW(h.CheckConnect("Data channel", ""));
    // The rest of the text is empty here, yet the channel name is still added after a space, so
    // the message starts with that space.
    try {
        h.CheckConnect("Data channel", "no comma");
        FAIL();
    } catch (const EIaSocketError& e) {
        EXPECT_EQ(0, e.ErrorCode);
        EXPECT_EQ(" (Data channel)", e.Message());
    }
    try {
        // The number before the comma becomes ErrorCode, and what follows it becomes the message
        // with the channel name in brackets.
        h.CheckConnect("Data channel", "10061, Connection refused");
        FAIL();
    } catch (const EIaSocketError& e) {
        EXPECT_EQ(10061, e.ErrorCode);
        EXPECT_EQ("Connection refused (Data channel)", e.Message());
    }
    for (int id = 1; id <= 14; ++id) EXPECT_FALSE(IaErrorMessages::GetIaErrorMessage(id).empty());
    EXPECT_EQ("Instrument is controlled by another software", IaErrorMessages::GetIaErrorMessage(13));
    EXPECT_EQ("Unknown instrument access error", IaErrorMessages::GetIaErrorMessage(14));
    EXPECT_EQ("OnLine", TIaControlThread::ConnectionStateToStr(TIaConnectionState::lcsOnLine));
    EXPECT_EQ("Connection accepted by Instrument",
              TIaControlThread::ConnectionStateToStr(TIaConnectionState::lcsAcceptedByInstrument));
}

TEST(ConnectionHandlerProperties, PublicTransmissionsWithoutConnectionAreNoConnection) {
    TIaConnectionHandler h;
    h.SetInstrIPAddress("127.0.0.1");
    std::string reply;
    // The handler has an address but was never activated, so each of these calls has to raise at
    // once instead of sending or waiting for its timeout.
    EXPECT_THROW(h.TransmitResourceMessage(47, "0", reply, 1), ENoConnection);
    EXPECT_THROW(h.TransmitDataMessage(1103, " ", reply, 1), ENoConnection);
    EXPECT_THROW(h.SendExeRunMessage(111, " "), ENoConnection);
    EXPECT_THROW(h.UpdateVersionInfo(), ENoConnection);
}

TEST(ConnectionHandlerProperties, VersionRules) {
    struct Case {
        std::string Name, Version;
        TIaCHSWVersionCheck Rule;
        TRTAppVersionCheckResult Result;
        TVerifyRTAppVersionResp Resp;
    };
    using R = TRTAppVersionCheckResult;
    // Short names that keep the table readable.
    const auto ok = TVerifyRTAppVersionResp::vrvVersionAccepted, no = TVerifyRTAppVersionResp::vrvVersionRejected;
    // The required version is the default 1.0.0.0001. Version 1.0.0.0002 is rated newer under both
    // rules, and only the response differs: rejected for an exact match, accepted when newer is
    // allowed. An unreadable version is accepted if the application is named "VxWorks 5.4" or the
    // check is disabled; otherwise it is rvrNotDef and rejected.
    const Case cases[] = {
        {"PLATEAPP", "1.0.0.0002", TIaCHSWVersionCheck::svcExactMatch, R::rvrNewerThanRequired, no},
        {"PLATEAPP", "1.0.0.0002", TIaCHSWVersionCheck::svcNewerVersionAllowed, R::rvrNewerThanRequired, ok},
        {"PLATEAPP", "0.9.0.0001", TIaCHSWVersionCheck::svcNewerVersionAllowed, R::rvrOlderThanRequired, no},
        {"PLATEAPP", "1.0.0.0001", TIaCHSWVersionCheck::svcExactMatch, R::rvrOK, ok},
        {"VxWorks 5.4", "garbage", TIaCHSWVersionCheck::svcExactMatch, R::rvrOK, ok},
        {"PLATEAPP", "garbage", TIaCHSWVersionCheck::svcDisabled, R::rvrOK, ok},
        {"PLATEAPP", "garbage", TIaCHSWVersionCheck::svcExactMatch, R::rvrNotDef, no},
    };
    for (const Case& c : cases) {
        TIaConnectionHandler h;
        std::vector<std::string> traces;
        h.OnTraceMessage = [&](void*, const std::string& t) { traces.push_back(t); };
        h.VersionInfo().ApplicationName = c.Name;
        h.VersionInfo().ApplicationVersion = c.Version;
        h.InstrSWVersionCheck = c.Rule;
        // Starts as rvrOK, so the rows expecting another result show that the call really sets it.
        R result = R::rvrOK;
        EXPECT_EQ(c.Resp, h.VerifyRTAppVersion(result)) << c.Version;
        EXPECT_EQ(c.Result, result) << c.Version;
        // The failure trace must appear exactly when the version could not be judged. The
        // emptiness test comes first so that traces[0] is never read from an empty list.
        EXPECT_EQ(c.Result == R::rvrNotDef, !traces.empty() && traces[0].rfind("VerifyRTAppVersion failed: ", 0) == 0);
    }
}

TEST(ConnectionHandlerInstrumentType, IdsAndTheInstrumentsAnswerDecideTheType) {
    struct Case {
        std::string Fits;
        int Id, Expected;
        TVerifyRTAppResp Resp;
    };
    // Fits is the simulator's answer to whether the application fits; Id and Expected are the two
    // arguments. With Expected 8, Id 9 and answer "0" give a mismatch, which is the only such row;
    // the same ids with "1" or "x" give a wrong instrument type. An Id of 0 passes against 8 when
    // the answer is "1".
    const Case cases[] = {
        {"1", 0, 8, TVerifyRTAppResp::vraRTAppTypeOK},          {"1", 8, 8, TVerifyRTAppResp::vraRTAppTypeOK},
        {"1", 9, 8, TVerifyRTAppResp::vraWrongInstrumentType},  {"0", 9, 8, TVerifyRTAppResp::vraRTAppTypeMissmatch},
        {"0", 8, 8, TVerifyRTAppResp::vraWrongInstrumentType},  {"0", 5, 0, TVerifyRTAppResp::vraWrongInstrumentType},
        {"x", 9, 8, TVerifyRTAppResp::vraWrongInstrumentType},
    };
    // The answer is fixed by a start argument, so each value needs its own simulator.
    for (const char* fits : {"0", "1", "x"}) {
        const std::string ip = LoopbackAddress();
        PlateSim sim(ip, {"--control", "5100", "--app-fits", fits});
        TIaConnectionHandler h;
        h.SetInstrIPAddress(ip);
        // Connects the control socket directly, without SetActive, so the calls below are made
        // from the test itself and not through the state machine.
        ASSERT_EQ("", h.ControlSocket.SConnect());
        for (const Case& c : cases) {
            if (c.Fits != fits) continue;
            EXPECT_EQ(c.Resp, h.VerifyRTAppWithInstrument(c.Id, c.Expected)) << fits << " " << c.Id;
        }
        // Starts at -1, a value the simulator does not report, so that 8 shows the call filled it
        // in.
        int id = -1;
        h.GetRTAppInfo(id);
        EXPECT_EQ(8, id);
        std::string mac;
        h.GetRTMacAddress(mac);
        EXPECT_EQ("00382233445 5", mac);
    }
}

// ---- the state machine

TEST_F(ConnectionHandlerTest, GoesOnlineChecksOnceASecondAndDisconnectsThroughOffLineToInActive) {
    Start({});
    // Matches the id 8 that the simulator reports by default, so the type check lets the
    // connection through.
    H.InstrSWExpectedID = 8;
    H.SetActive(true);
    ASSERT_TRUE(Online());
    EXPECT_EQ("PLATEAPP", H.VersionInfo().ApplicationName);
    EXPECT_EQ("1.0.0.0001", H.VersionInfo().ApplicationVersion);
    EXPECT_EQ(3, H.VersionInfo().ProjectPhaseId);
    EXPECT_TRUE(WaitUntil([&] { return R.Online > 0; }));
    // Without an owner of the messages the message thread does nothing, not even set the clock.
    EXPECT_TRUE(Sim->JournalLines("CLOCK").empty());
    // The address is locked while the handler is active; changing it must raise and not redirect a
    // live connection.
    EXPECT_THROW(H.SetInstrIPAddress("127.0.0.2"), EIaCHException);
    // The checks below do not wait, so the final statuses and the thread traces must all have been
    // reported by the time this returns.
    H.SetActive(false);
    EXPECT_FALSE(H.GetActive());
    // icsOffLine comes twice: once before connecting, and again between disconnecting and
    // inactive.
    const std::vector<S> expected{S::icsOffLine, S::icsConnecting, S::icsOnline, S::icsDisconnecting, S::icsOffLine,
                                  S::icsInActive};
    EXPECT_EQ(expected, R.StatusList());
    EXPECT_TRUE(R.Traced("TIaControlThread terminated"));
    EXPECT_TRUE(R.Traced("TIaExeRunThread terminated"));
    EXPECT_EQ(0, H.SubThreadsRunning());
}

TEST_F(ConnectionHandlerTest, ARefusedConnectionIsRetriedWithTheOffLineStatusReportedOnce) {
    Start({"--refuse"});
    H.SetActive(true);
    // Long enough for more than one attempt, since retries are about a second apart. The list must
    // still hold a single icsOffLine, because staying in a status is not a change.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(H.GetActive());
    EXPECT_EQ(std::vector<S>{S::icsOffLine}, R.StatusList());
    // Error 12 is the connection failure; a refused connect counts as an instrument that is not
    // there yet and is not reported.
    EXPECT_FALSE(R.HasError(12));
    H.SetActive(false);
    EXPECT_EQ((std::vector<S>{S::icsOffLine, S::icsInActive}), R.StatusList());
}

TEST_F(ConnectionHandlerTest, TheFirstOnlineCheckAbortedMeansAnotherSoftwareControlsIt) {
    Start({"--abort-first-check"});
    H.SetActive(true);
    ASSERT_TRUE(WaitUntil([&] { return R.HasError(13); }));
    // The handler deactivates itself here; the test never calls SetActive(false).
    ASSERT_TRUE(WaitUntil([&] { return !H.GetActive(); }));
    // The text ends in the separator because this error carries no detail.
    EXPECT_EQ("Instrument is controlled by another software|", R.ErrorText(13));
    // icsInActive must be reported before GetActive turns false, as the last status is read with
    // no further wait.
    EXPECT_EQ(S::icsInActive, R.StatusList().back());
}

TEST_F(ConnectionHandlerTest, AnUnreachableAddressIsAConnectionFailureThatEndsTheHandler) {
    Start({});
    H.SetActive(false);
    // A handler local to the test, wired to the same R, so its errors land where the helpers look.
    // It is destroyed before the fixture's members.
    TIaConnectionHandler h;
    Wire(h);
    // This is the broadcast address, to which a TCP connect cannot succeed; it fails instead of
    // being refused by a listener.
    h.SetInstrIPAddress("255.255.255.255");
    h.SetActive(true);
    // Error 1 also ends the wait, so that an unexpected error fails the check below with its own
    // text and not with a bare timeout.
    ASSERT_TRUE(WaitUntil([&] { return R.HasError(12) || R.HasError(1); }));
    ASSERT_TRUE(WaitUntil([&] { return !h.GetActive(); }));
    EXPECT_TRUE(R.HasError(12)) << R.ErrorText(1);
    EXPECT_EQ(0u, R.ErrorText(12).find("Instrument connection failure|"));
    // The detail must not be empty, but its wording is left open because it comes from the socket
    // error.
    EXPECT_GT(R.ErrorText(12).size(), std::string("Instrument connection failure|").size());
}

// Text is the whole "message|detail" form that Reports stores, so a case without detail ends in
// the separator.
struct RefusalCase {
    std::vector<std::string> Args;
    int Error;
    std::string Text;
};

// Joins the fixture with a parameter, so each refusal runs as its own test with a fresh handler
// and simulator.
class ConnectionHandlerRefusals : public ConnectionHandlerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ConnectionHandlerRefusals, TheHandlerWaitsForTheInstrumentToGoAway) {
    Start(GetParam().Args);
    // These expectations agree with the simulator's defaults, so each case fails only on the one
    // answer its arguments change. With "--mac AA:BB", for example, the id and the version still
    // match and error 11 is the one reported. They must be set before SetActive(true).
    H.InstrSWExpectedID = 8;
    H.InstrMacAddressCheck = true;
    H.InstrMacAddress = "00382233445 5";
    H.SetInstrSWRequiredVersion("1.0.0.0001");
    H.SetActive(true);
    ASSERT_TRUE(WaitUntil([&] { return R.HasError(GetParam().Error); }));
    EXPECT_EQ(GetParam().Text, R.ErrorText(GetParam().Error));
    // Waited for separately, since the error can be reported before the state is entered.
    EXPECT_TRUE(WaitUntil([&] { return H.ConnectionState() == TIaConnectionState::lcsWaitingForOffLine; }));
    // A refusal does not end the handler, unlike error 12 or 13: it stays active in the waiting
    // state, which the outside sees as icsDisconnecting.
    EXPECT_TRUE(H.GetActive());
    EXPECT_EQ(S::icsDisconnecting, H.GetConnectionStatus());
    EXPECT_EQ(0u, Sim->JournalLines("CLOCK").size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionHandlerRefusals,
    ::testing::Values(RefusalCase{{"--app-id", "9"}, 6, "Wrong instrument type connected|"},
                      RefusalCase{{"--mac", "AA:BB"}, 11,
                                  "Instrument MAC address changed|MACAddress: Current=AA:BB, Expected=00382233445 5"},
                      RefusalCase{{"--app-version", "1.0.0.0002"}, 7,
                                  "Instrument software mismatch|Required Version: 1.0.0.0001"},
                      RefusalCase{{"--ctrl-status", "3"}, 8, "Instrument controller software mismatch|"}));

// A control thread of the handler that the test steps one state at a time, with the control channel's connect
// answering as the row says.
class TSteppedControlThread : public TIaControlThread {
public:
    using TIaControlThread::TIaControlThread;
    // What the faked connect returns: an empty text means connected, anything else is an error
    // text with its number. Rows whose state does not connect leave it empty.
    std::string ConnectAnswer;
    int Connects = 0;
    // A reference to the counter itself, so a row can both preset it and read it back after the
    // step.
    int& AppAttempts() { return FAppAttempts; }
    int& CtrlAttempts() { return FCtrlAttempts; }
    // Runs one state handler on the caller's thread. The next state starts as the current one, so
    // a handler that sets nothing stays where it is, and an exception passes straight to the
    // caller.
    TIaConnectionState Step(TIaConnectionState state, TIaConnectionState previous) {
        TIaConnectionState next = state;
        RunStateHandler(state, previous, next);
        return next;
    }

protected:
    // Replaces the real connect, so the outcome of an attempt is chosen by the row and no
    // instrument is needed.
    std::string ConnectControlChannel() override {
        ++Connects;
        return ConnectAnswer;
    }
};

// The control thread's state table, one pass of a state handler per row: the state it hands on (or that it
// raised, which sends the loop to disconnecting), and what it did on the way.
TEST_F(ConnectionHandlerTest, ConnectionStateTable) {
    using L = TIaConnectionState;
    // None leaves OnBeforeProgramming empty; Declines installs a callback that is asked and says
    // no.
    enum class TOwner { None, Declines };
    struct Row {
        const char* Name;
        // Previous tells entering a state from staying in it. Going online from
        // lcsConnectAllChannels resets the attempt counters, while lcsOnLine after lcsOnLine keeps
        // them.
        L State, Previous;
        std::string ConnectAnswer; // what connecting the control channel gives
        TOwner Programming;
        int AppAttempts, CtrlAttempts;
        // expected
        L Next;
        // When a row raises, no state is handed on, so Next is not compared and only serves as the
        // previous state of the clean-up step.
        bool Raises;
        int Connects;
        int Error; // 0: none reported
        std::string ErrorText;
        int AppAttemptsAfter, CtrlAttemptsAfter;
        bool Paced; // waited about a second before handing on
    };
    const std::string hostUnreachable = TIaSocket::FormatSocketError(10065);
    // The programming rows work in pairs. A first application mismatch takes the counter from 0 to
    // 1, asks the owner and goes back to lcsOffLine without an error. The second starts at 1,
    // reports error 7, resets the counter to 0 and goes to lcsWaitingForOffLine. Without an owner
    // the first mismatch already ends that way.
    const Row rows[] = {
        {"connect timed out: retried", L::lcsOffLine, L::lcsInactive, TIaSocket::FormatSocketError(10060),
         TOwner::None, 0, 0, L::lcsOffLine, false, 1, 0, "", 0, 0, true},
        {"connect refused: retried", L::lcsOffLine, L::lcsOffLine, TIaSocket::FormatSocketError(10061),
         TOwner::None, 0, 0, L::lcsOffLine, false, 1, 0, "", 0, 0, true},
        {"connect aborted: retried", L::lcsOffLine, L::lcsOffLine, TIaSocket::FormatSocketError(10053),
         TOwner::None, 0, 0, L::lcsOffLine, false, 1, 0, "", 0, 0, true},
        {"no route to host: retried", L::lcsOffLine, L::lcsOffLine, hostUnreachable, TOwner::None, 0, 0,
         L::lcsOffLine, false, 1, 0, "", 0, 0, true},
        {"network unreachable: reported, not retried", L::lcsOffLine, L::lcsOffLine,
         TIaSocket::FormatSocketError(10051), TOwner::None, 0, 0, L::lcsOffLine, false, 1, 12,
         "Instrument connection failure|WINSOCK ERROR 10051: Network is unreachable", 0, 0, false},
        {"application mismatch without a programming owner", L::lcsProgramApp, L::lcsAcceptedByInstrument, "",
         TOwner::None, 0, 0, L::lcsWaitingForOffLine, false, 0, 7,
         "Instrument software mismatch|Required Version: 2.0.0.0002", 0, 0, false},
        {"first application mismatch with an owner: programming asked", L::lcsProgramApp,
         L::lcsAcceptedByInstrument, "", TOwner::Declines, 0, 0, L::lcsOffLine, false, 0, 0, "", 1, 0, false},
        {"second application mismatch: reported, counter reset", L::lcsProgramApp, L::lcsAcceptedByInstrument,
         "", TOwner::Declines, 1, 0, L::lcsWaitingForOffLine, false, 0, 7,
         "Instrument software mismatch|Required Version: 2.0.0.0002", 0, 0, false},
        {"first controller mismatch with an owner: programming asked", L::lcsProgramCtrl,
         L::lcsAcceptedByInstrument, "", TOwner::Declines, 0, 0, L::lcsOffLine, false, 0, 0, "", 0, 1, false},
        {"second controller mismatch: reported, counter reset", L::lcsProgramCtrl, L::lcsAcceptedByInstrument,
         "", TOwner::Declines, 0, 1, L::lcsWaitingForOffLine, false, 0, 8,
         "Instrument controller software mismatch|", 0, 0, false},
        {"going online resets both attempt counters", L::lcsOnLine, L::lcsConnectAllChannels, "",
         TOwner::Declines, 1, 1, L::lcsOnLine, true, 0, 0, "", 0, 0, true},
        {"staying online keeps them", L::lcsOnLine, L::lcsOnLine, "", TOwner::Declines, 1, 1, L::lcsOnLine,
         true, 0, 0, "", 1, 1, true},
        {"waiting for the instrument to go: it aborts the connect", L::lcsWaitingForOffLine,
         L::lcsWaitingForOffLine, TIaSocket::FormatSocketError(10053), TOwner::None, 1, 0,
         L::lcsWaitingForOffLine, false, 1, 0, "", 1, 0, true},
        {"disconnecting leads off line", L::lcsDisconnecting, L::lcsOnLine, "", TOwner::None, 1, 1,
         L::lcsOffLine, false, 0, 0, "", 1, 1, false},
    };
    // Only the callbacks are wired; Start is not called, so there is no simulator behind this
    // handler. That is why both online rows expect an exception.
    Wire(H);
    // This version appears in the expected detail of error 7, so the two must change together.
    H.SetInstrSWRequiredVersion("2.0.0.0002");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        {
            // R is shared by all rows, so errors of the row before are dropped. The block ends
            // before the step, whose callbacks take the same lock.
            std::lock_guard<std::mutex> g(R.Lock);
            R.Errors.clear();
        }
        // Belongs to one row; the callback that refers to it is replaced or cleared at the start
        // of the next.
        std::atomic<int> asked{0};
        if (row.Programming == TOwner::Declines)
            H.OnBeforeProgramming = [&](void*, TIaCHThread*, TIaCHProgramWhat, std::string&,
                                        bool& doProgram) {
                ++asked;
                doProgram = false;
            };
        else
            H.OnBeforeProgramming = nullptr;
        TSteppedControlThread thread(&H);
        thread.ConnectAnswer = row.ConnectAnswer;
        thread.AppAttempts() = row.AppAttempts;
        thread.CtrlAttempts() = row.CtrlAttempts;
        const auto start = std::chrono::steady_clock::now();
        TIaConnectionState next = row.State;
        bool raised = false;
        try {
            // Called on the test's own thread, which is what lets the catch below see an exception
            // from the state handler.
            next = thread.Step(row.State, row.Previous);
        } catch (const Rtl::Exception&) {
            raised = true;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(raised, row.Raises);
        if (!row.Raises) {
            // Compares the names of the states so that a failure prints words and not bare enum
            // values.
            EXPECT_EQ(TIaControlThread::ConnectionStateToStr(next),
                      TIaControlThread::ConnectionStateToStr(row.Next));
        }
        EXPECT_EQ(thread.Connects, row.Connects);
        if (row.Error == 0) {
            // The lock covers the list while it is read. The front element is only touched when
            // the check fails, that is when the list is not empty.
            std::lock_guard<std::mutex> g(R.Lock);
            EXPECT_TRUE(R.Errors.empty()) << R.Errors.front().second;
        } else {
            // ErrorText takes the lock itself, so this branch must not hold it.
            EXPECT_EQ(R.ErrorText(row.Error), row.ErrorText);
        }
        // The programming owner is asked exactly when an attempt is counted.
        const bool counted =
            row.AppAttemptsAfter > row.AppAttempts || row.CtrlAttemptsAfter > row.CtrlAttempts;
        // Going from 0 to 1 means one question. A second mismatch goes from 1 to 0 and must not
        // ask again.
        EXPECT_EQ(asked.load(), counted ? 1 : 0);
        EXPECT_EQ(thread.AppAttempts(), row.AppAttemptsAfter);
        EXPECT_EQ(thread.CtrlAttempts(), row.CtrlAttemptsAfter);
        // A retry is paced by about a second; a failure that is reported is handed on at once.
        if (row.Paced) {
            // Allows 20 ms for timer inaccuracy, so 980 ms still counts as the one-second pause.
            EXPECT_GE(took, std::chrono::milliseconds(1000 - 20));
        } else {
            EXPECT_LT(took, std::chrono::milliseconds(900));
        }
        // Whatever the pass started (the sub-threads of going online) ends as the loop would end it.
        thread.Step(L::lcsDisconnecting, row.Next);
        // No sub-thread may be left before the stepped thread goes out of scope and the next row
        // reuses H.
        EXPECT_EQ(H.SubThreadsRunning(), 0);
    }
    H.OnBeforeProgramming = nullptr;
}

TEST_F(ConnectionHandlerTest, AnAccessErrorKeepsOnlyTheMessageChannelWhileTheChecksGoOn) {
    Start({"--access-error"});
    H.SetActive(true);
    ASSERT_TRUE(WaitUntil([&] { return R.HasError(5); }));
    // The error alone does not prove that the state was reached, so the state is waited for as
    // well.
    ASSERT_TRUE(WaitUntil([&] { return H.ConnectionState() == TIaConnectionState::lcsHandleOnlyMessages; }));
    EXPECT_EQ(S::icsDisconnecting, H.GetConnectionStatus());
    // No OnMessageChannelData is set in this test, yet the clock arrives: in this mode the message
    // channel works without an owner. Waiting for it also makes sure the channel is up before the
    // frame is sent.
    ASSERT_TRUE(Sim->WaitFor("CLOCK 1"));
    Say("MSG 14 101\\n0");
    // Only-messages mode acknowledges the frame's own sequence number and traces it.
    ASSERT_TRUE(Sim->WaitFor("ACK 14 1"));
    EXPECT_TRUE(WaitUntil([&] { return R.Traced("MessageChannel Data: MsgType=14"); }));
    EXPECT_TRUE(Sim->JournalLines("EXERUN").empty());
    EXPECT_TRUE(Sim->JournalLines("RESOURCE").empty());
    // Longer than the one-second interval of the online checks, so at least one more falls due and
    // must not move the handler out of this state.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(TIaConnectionState::lcsHandleOnlyMessages, H.ConnectionState());
}

TEST_F(ConnectionHandlerTest, ALostConnectionReconnectsAndStartsNewSubThreads) {
    Start({});
    // An empty owner is enough to make the message thread set the clock, which both waits below
    // rely on.
    H.OnMessageChannelData = [](void*, TIaCHThread*, std::uint32_t, const std::string&, int&) {};
    H.SetActive(true);
    ASSERT_TRUE(Online());
    // The drop waits for the first connection's clock, or it could cut the connection before the clock arrives.
    ASSERT_TRUE(Sim->WaitFor("CLOCK"));
    Say("DROP");
    ASSERT_TRUE(WaitUntil([&] {
        // The first icsOnline is already in the list, so only a count of two with icsOnline last
        // proves a reconnect and not the old connection.
        auto s = R.StatusList();
        return std::count(s.begin(), s.end(), S::icsOnline) == 2 && s.back() == S::icsOnline;
    }));
    // The second clock comes from the new connection's message thread.
    EXPECT_TRUE(Sim->WaitFor("CLOCK", 2));
    std::string reply;
    H.TransmitExeRunMessage(150, " ", reply, 5);
    // Searching from index 2 skips the newline after the leading 0 and finds the one after the
    // sequence id. In "0\n7\n0\nDONE 150" that is index 3, so the changing id is left out of the
    // comparison.
    EXPECT_EQ("\n0\nDONE 150", reply.substr(reply.find('\n', 2)));
}

TEST_F(ConnectionHandlerTest, AFailedProgrammingIsReportedAndTheSecondMismatchEndsInWaiting) {
    Start({"--app-version", "1.0.0.0001"});
    // Differs from the version the simulator reports, so the connection goes to programming.
    H.SetInstrSWRequiredVersion("2.0.0.0002");
    H.ProgramClock->Percent = 1;
    std::atomic<int> before{0}, after{0};
    H.OnBeforeProgramming = [&](void*, TIaCHThread*, TIaCHProgramWhat what, std::string& file, bool& doProgram) {
        EXPECT_EQ(TIaCHProgramWhat::prwRTApp, what);
        ++before;
        // Agrees to program but names a file that does not exist, so the download has to fail.
        file = Dir.File("missing.dat");
        doProgram = true;
    };
    // Must be called even though the programming failed, as the count below shows.
    H.OnAfterProgramming = [&](void*, TIaCHThread*, TIaCHProgramWhat) { ++after; };
    H.SetActive(true);
    // Takes longer than the default wait: error 7 only comes after the failed programming, a
    // reconnect and a second mismatch.
    ASSERT_TRUE(WaitUntil([&] { return R.HasError(7); }, 20000));
    // One call only: the second mismatch is reported without asking the owner again.
    EXPECT_EQ(1, before.load());
    EXPECT_EQ(1, after.load());
    EXPECT_EQ(0u, R.ErrorText(9).find("Instrument software download failed|")) << R.ErrorText(9);
    EXPECT_EQ("Instrument software mismatch|Required Version: 2.0.0.0002", R.ErrorText(7));
    EXPECT_TRUE(R.Traced("Program system sw failed ("));
    EXPECT_TRUE(WaitUntil([&] { return H.ConnectionState() == TIaConnectionState::lcsWaitingForOffLine; }));
}

TEST_F(ConnectionHandlerTest, AProgrammingOwnerMayDecline) {
    Start({"--app-version", "1.0.0.0001"});
    H.SetInstrSWRequiredVersion("2.0.0.0002");
    std::atomic<int> asked{0};
    H.OnBeforeProgramming = [&](void*, TIaCHThread*, TIaCHProgramWhat, std::string&, bool& doProgram) {
        ++asked;
        doProgram = false;
    };
    H.SetActive(true);
    ASSERT_TRUE(WaitUntil([&] { return R.HasError(7); }, 20000));
    // Declining still counts as an attempt, so the second mismatch ends in error 7 without another
    // question.
    EXPECT_EQ(1, asked.load());
    // Error 9 is the failed download, which cannot occur when nothing was downloaded.
    EXPECT_FALSE(R.HasError(9));
    EXPECT_TRUE(Sim->JournalLines("CONTROL 101").empty());
}

// ---- exe-run orders

TEST_F(ConnectionHandlerTest, ExeRunOrdersAreMatchedByTypeAndSequenceId) {
    Start({});
    H.SetActive(true);
    ASSERT_TRUE(Online());
    std::string reply;
    H.TransmitExeRunMessage(111, "", reply, 5);
    // The sequence id is the second line of the reply; stoi stops at the newline after it, so
    // "0\n12\nDONE 111" gives 12.
    const int id = std::stoi(reply.substr(reply.find('\n') + 1));
    EXPECT_EQ("0\n" + std::to_string(id) + "\nDONE 111", reply);
    ASSERT_TRUE(Sim->WaitFor("EXERUN 111"));
    // The journal shows the same id as the reply, so the id went out with the order and came back
    // unchanged.
    EXPECT_EQ("EXERUN 111 " + std::to_string(id) + "\\n?", Sim->JournalLines("EXERUN 111").back());
    // Orders from several threads at once each get their own reply.
    std::vector<std::future<std::string>> results;
    // All four orders have the same type, so only the sequence id can keep their replies apart.
    // The index is captured by value because the loop moves on while the threads run.
    for (int i = 0; i < 4; ++i)
        results.push_back(std::async(std::launch::async, [&, i] {
            std::string r;
            return H.TransmitExeRunMessage(1000, "P" + std::to_string(i), r, 5);
        }));
    for (int i = 0; i < 4; ++i) {
        const std::string r = results[std::size_t(i)].get();
        // The text after the last newline is the order's own payload, so a swapped reply would
        // show the wrong number.
        EXPECT_EQ("P" + std::to_string(i), r.substr(r.rfind('\n') + 1));
    }
    // A reply that arrives before it is asked for is kept and handed out at once.
    const int sent = H.SendExeRunMessage(200, "x");
    // Sequence ids grow from one order to the next.
    EXPECT_GT(sent, id);
    ASSERT_TRUE(WaitUntil([&] {
        // The result is taken under the lock and the list released before returning, so the thread
        // that adds the reply is not blocked between polls.
        TIaExeRunOrderList& l = H.ExeRunOrders().LockList();
        const bool kept = l.IndexOf(TIaExeRunOrderState::eosOnlyResponse, 200, sent) >= 0;
        H.ExeRunOrders().UnlockList();
        return kept;
    }));
    // One second is enough, because the reply is already in the list.
    H.RecvExeRunMessage(200, sent, reply, 1);
    EXPECT_EQ("0\n" + std::to_string(sent) + "\n0\nDONE 200", reply);
    // A reply whose second line is no number is matched with sequence id -1 only.
    Say("EXERUN 204 0\\nx\\nunasked");
    // This overload names no sequence id, which is how a reply without a readable one can be
    // collected.
    H.RecvExeRunMessage(204, reply, 5);
    EXPECT_EQ("0\nx\nunasked", reply);
}

TEST_F(ConnectionHandlerTest, UnaskedRepliesAreBoundedAndTimeOutsAndDisconnectsEndTheWait) {
    Start({});
    H.SetActive(true);
    ASSERT_TRUE(Online());
    // Sends 51 replies with ids 1001 to 1051, one more than the buffer of 50 holds.
    for (int i = 1; i <= 51; ++i) Say("EXERUN 305 0\\n" + std::to_string(1000 + i) + "\\nkept " + std::to_string(i));
    // The trace names the reply that was dropped, which is the oldest; once it appears the list
    // has its final content.
    ASSERT_TRUE(WaitUntil([&] { return R.Traced("ExeRun thread eat not handled message 305: 0\n1001\nkept 1"); }));
    // Locked across all three checks so that they see one state. They are EXPECT and not ASSERT,
    // since an early return would skip UnlockList.
    TIaExeRunOrderList& l = H.ExeRunOrders().LockList();
    EXPECT_EQ(50, l.GetCount());
    EXPECT_EQ(-1, l.IndexOf(TIaExeRunOrderState::eosOnlyResponse, 305, 1001));
    EXPECT_GE(l.IndexOf(TIaExeRunOrderState::eosOnlyResponse, 305, 1002), 0);
    H.ExeRunOrders().UnlockList();

    std::string reply;
    EXPECT_EQ("ExeRun channel timeout",
              TnTest::MessageOf<ENoConnection>([&] { H.TransmitExeRunMessage(9998, "never", reply, 1); }));
    // Runs on its own thread because the call blocks until the disconnect. Its timeout of 30
    // seconds is far beyond the limit checked below.
    auto waiting = std::async(std::launch::async, [&] {
        std::string late;
        return TnTest::MessageOf<ENoConnection>([&] { H.TransmitExeRunMessage(9998, "never", late, 30); });
    });
    // The first such line belongs to the order that timed out; the second shows that the waiting
    // order is out before the handler is stopped.
    ASSERT_TRUE(Sim->WaitFor("EXERUN 9998", 2));
    const auto before = std::chrono::steady_clock::now();
    H.SetActive(false);
    EXPECT_EQ("no connection to instrument", waiting.get());
    // Under 20 seconds proves that the disconnect ended the wait and not the 30-second timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
    // Disconnecting also discards the 50 kept replies, so none can be handed out on a later
    // connection.
    EXPECT_EQ(0, H.ExeRunOrders().LockList().GetCount());
    H.ExeRunOrders().UnlockList();
}

// ---- message channel

TEST_F(ConnectionHandlerTest, MessageFramesAreAcknowledgedWithTheNumberTheOwnerSets) {
    Start({});
    // Guards frames, since the callback does not run on the test's thread.
    std::mutex m;
    std::vector<std::string> frames;
    H.OnMessageChannelData = [&](void*, TIaCHThread*, std::uint32_t type, const std::string& msg, int& seq) {
        std::lock_guard<std::mutex> g(m);
        // Counted before the possible throw, so the failing frame also uses up a number: the
        // acknowledgements are 701, then 0, then 703.
        frames.push_back(std::to_string(type) + ":" + msg);
        if (msg.find("raise") != std::string::npos) throw Rtl::Exception("handler failed");
        seq = 700 + int(frames.size());
    };
    H.SetActive(true);
    ASSERT_TRUE(Online());
    // The clock shows that the message channel is up before the first frame is sent.
    ASSERT_TRUE(Sim->WaitFor("CLOCK 1"));
    const std::string clock = Sim->JournalLines("CLOCK 1").front();
    // The 19 characters are 8 for the date, 8 for the time, 1 for the last field and 2 separators.
    EXPECT_EQ(std::string("CLOCK 1 ").size() + 19, clock.size()) << clock; // dd.mm.yy_hh.nn.ss_w
    Say("MSG 16 5\\ntrace text");
    ASSERT_TRUE(Sim->WaitFor("ACK 16 701"));
    // A handler that raises is reported as error 4; the frame is answered with 0 and the channel goes on.
    Say("MSG 12 6\\nraise\\n");
    ASSERT_TRUE(Sim->WaitFor("ACK 12 0"));
    EXPECT_TRUE(WaitUntil([&] { return R.HasError(4); }));
    EXPECT_NE(std::string::npos, R.ErrorText(4).find("TIaMessageThread exception Exception - handler failed\r\n(MsgType: 12"));
    Say("MSG 14 1");
    // 703 shows that the callback is still called after the exception and that the count went on.
    ASSERT_TRUE(Sim->WaitFor("ACK 14 703"));
    H.SetActive(false); // the handler above goes with this scope
}

} // namespace ConnectionHandlerTests
