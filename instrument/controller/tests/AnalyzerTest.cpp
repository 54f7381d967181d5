// The message-channel parser, the name tables, the analyzer's event machinery and the plate instrument's
// commands, against the plate simulator where a connection is needed.

#include "instrument/controller/VktControl.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <thread>

namespace AnalyzerTests {

using namespace VKTModel;
using namespace ControllerTestKit;

// Polls every 10 ms, so the default of 10000 gives 1000 rounds. The time spent in done() comes on
// top, which makes ms a lower bound for giving up.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
    for (int i = 0; i < ms / 10; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last check catches a condition that came true during the final sleep; with ms below 10
    // it is the only check.
    return done();
}

// ---- parser

TEST(MsgChannelParser, EventWithoutDateGetsTheCurrentTimeAndItsParameters) {
    TIaMsgChannelParser p;
    TIaMCMessage m;
    const double before = Rtl::Now();
    // The body lines are sequence number, date, message id and parameters. This particular date
    // stands for "no date" and is replaced by the current time.
    EXPECT_EQ(TIaMCParseResp::mprOK, p.Parse(14, "17\n31.12.1996_00:00:00\n101\n0", m));
    EXPECT_EQ(TIaMCMsgType::mcmEvent, m.MsgType);
    EXPECT_EQ(17, m.SequenceNr);
    EXPECT_EQ(101, m.MsgID);
    // Each parameter line of an event is closed with CR LF, also the last one.
    EXPECT_EQ("0\r\n", m.Text);
    // TDateTime counts days, so the tolerance of 1e-6 is roughly a tenth of a second.
    EXPECT_GE(m.DateTime, before - 1e-6);
}

// Type is the number on the wire and Body the raw text; the other fields are what the parser must
// make of them.
struct ParseCase {
    std::uint32_t Type;
    std::string Body;
    TIaMCMsgType Kind;
    int Id, Module;
    std::string Text, Details;
};

// The bodies mix CR, LF and CR LF, and all three must split lines alike. Type 11 has no id line,
// so its text starts right after the date, and type 20 has an extra module line before its text. A
// module line that is no number gives 0 instead of an exception. Text lines are joined by CR LF,
// whereas each detail line ends with it.
TEST(MsgChannelParser, EveryKindTakesItsLines) {
    const ParseCase cases[] = {
        {11, "1\r05.03.2024_10:11:12\rline a\rline b", TIaMCMsgType::mcmException, 0, 0, "line a\r\nline b", ""},
        {12, "2\n05.03.2024_10:11:12\n7\nsw text\nd1\nd2", TIaMCMsgType::mcmSWError, 7, 0, "sw text", "d1\r\nd2\r\n"},
        {13, "3\n05.03.2024_10:11:12\n8\nstate", TIaMCMsgType::mcmHWError, 8, 0, "state", ""},
        {15, "4\n05.03.2024_10:11:12\n9\nadvice\ndetail", TIaMCMsgType::mcmOpAdvice, 9, 0, "advice", "detail\r\n"},
        {16, "5\r\n05.03.2024_10:11:12\r\n10\r\nt1\r\nt2", TIaMCMsgType::mcmTrace, 10, 0, "t1\r\nt2", ""},
        {17, "6\n05.03.2024_10:11:12\n1\nx", TIaMCMsgType::mcmSWErrorByHW, 1, 0, "x", ""},
        {18, "6\n05.03.2024_10:11:12\n1\nx", TIaMCMsgType::mcmSWErrorByRange, 1, 0, "x", ""},
        {19, "6\n05.03.2024_10:11:12\n1\nx", TIaMCMsgType::mcmHWDisposableError, 1, 0, "x", ""},
        {20, "7\n05.03.2024_10:11:12\n11\n4\nmodule text\nm1", TIaMCMsgType::mcmHWModuleError, 11, 4, "module text", "m1\r\n"},
        {20, "7\n05.03.2024_10:11:12\n11\nnone\nmodule text", TIaMCMsgType::mcmHWModuleError, 11, 0, "module text", ""},
        {21, "anything", TIaMCMsgType::mcmUnknown, 0, 0, "", ""},
    };
    // One parser serves all cases, so anything it kept from an earlier message would show up in a
    // later one.
    TIaMsgChannelParser p;
    for (const ParseCase& c : cases) {
        TIaMCMessage m;
        EXPECT_EQ(TIaMCParseResp::mprOK, p.Parse(c.Type, c.Body, m)) << c.Body;
        EXPECT_EQ(c.Kind, m.MsgType) << c.Body;
        EXPECT_EQ(c.Id, m.MsgID) << c.Body;
        EXPECT_EQ(c.Module, m.ModuleID) << c.Body;
        EXPECT_EQ(c.Text, m.Text) << c.Body;
        EXPECT_EQ(c.Details, m.Details) << c.Body;
    }
    TIaMCMessage m;
    // A bad date is reported through the return value, but parsing goes on: the id after it is
    // still filled in. The analyzer relies on this to process such a message anyway.
    EXPECT_EQ(TIaMCParseResp::mprInvalidDateTime, p.Parse(14, "1\nyesterday\n5\n", m));
    EXPECT_EQ(5, m.MsgID);
    // A sequence number or message id that is no number raises, unlike a bad module number, which
    // becomes 0.
    EXPECT_THROW(p.Parse(14, "x\n05.03.2024_10:11:12\n5", m), Rtl::EConvertError);
    EXPECT_THROW(p.Parse(12, "1\n05.03.2024_10:11:12\nid", m), Rtl::EConvertError);
    EXPECT_EQ("a\r\nb", TIaMsgChannelParser::StringListToString({"a", "b"}));
}

// ---- names

TEST(ControlNames, ChannelsMessagesModulesOriginsAndKinds) {
    using namespace VktControlIds;
    // An unknown id on a known channel still names the channel.
    EXPECT_EQ("unknown message 999 on ExeRun channel", MsgId2String(3, 999));
    // Id 1 does exist, but on channel 2, so this checks that the channel takes part in the search.
    EXPECT_EQ("unknown message 1 on Control channel", MsgId2String(1, 1));
    EXPECT_EQ("unknown channel 0", ChannelId2String(0));
    // The text follows the enumerator's number, which for mcmHWError is 5, the position of "State
    // Error".
    EXPECT_EQ("State Error", MsgTypeToString(TIaMCMsgType::mcmHWError));
    EXPECT_EQ("Communication Error", MsgTypeToString(TIaMCMsgType::mcmHWModuleError));
    EXPECT_EQ("Reboot", MsgId2String(1, 102));
    EXPECT_EQ("BarcodeRead", MsgId2String(2, 303));
    EXPECT_EQ("Add Cycles", MsgId2String(3, 204));
    EXPECT_EQ("GetFilters", MsgId2String(4, 70));
    EXPECT_EQ("SetInstrumentSystemData", MsgId2String(5, 1201));
    EXPECT_EQ("Camera", InstrumentModuleId2String(7));
    EXPECT_EQ("unknown module 8", InstrumentModuleId2String(8));
    EXPECT_EQ("ConnectionHandler", OriginToString(TIaMessageOrigin::amoConnectionHandler));
    // The last entry of each array is compared, because a text missing further up would move it
    // from its place.
    EXPECT_STREQ("Lost connection", kVKTGeneralStatusStr[11]);
    EXPECT_STREQ("AcqPerform", kVktDetectionStateStr[7]);
    EXPECT_STREQ("Released", kLoadingStateStrArr[7]);
    EXPECT_STREQ("Segment Execute", kVktBlockStateStr[5]);
}

// ---- event buffer, counters, status

TEST(EventBuffer, QueueingByPriorityAndOccurrence) {
    // Works on the buffer alone, without a thread. After five pushes the queue is 5, 6, 6, 9: the
    // second single 5 replaced the first one in place, and the multiple 6 was added beside the
    // single one. The high-priority single 6 then goes to the head and one queued 6 disappears,
    // leaving 6, 5, 6, 9.
    TIaaEventBuffer b;
    using T = TIaaEventType;
    b.PushNewEvent(T::cetEvent, 5, 0, "first", TIaaEventPriority::cepNormal, TIaaEventOccurrence::ceoSingle);
    b.PushNewEvent(T::cetEvent, 6, 0, "", TIaaEventPriority::cepNormal, TIaaEventOccurrence::ceoSingle);
    b.PushNewEvent(T::cetEvent, 5, 0, "second", TIaaEventPriority::cepNormal, TIaaEventOccurrence::ceoSingle);
    b.PushNewEvent(T::cetEvent, 6, 0, "", TIaaEventPriority::cepNormal, TIaaEventOccurrence::ceoMultiple);
    b.PushNewEvent(T::cetEventLifetime, 9, 0, "", TIaaEventPriority::cepNormal, TIaaEventOccurrence::ceoMultiple);
    b.PushNewEvent(T::cetEvent, 6, 0, "", TIaaEventPriority::cepHigh, TIaaEventOccurrence::ceoSingle);
    const std::vector<std::pair<T, int>> expected{{T::cetEvent, 6}, {T::cetEvent, 5}, {T::cetEvent, 6}, {T::cetEventLifetime, 9}};
    EXPECT_EQ(expected, b.Queued());
    EXPECT_TRUE(b.WaitForNewEvent(0));
    // Takes the 6 from the head, so that the next event is the 5 whose parameters are of interest.
    b.PopNewEvent();
    auto e = b.PopNewEvent();
    ASSERT_TRUE(e);
    EXPECT_EQ("second", e->Params); // the second took the first's place
    // Of the remaining 6 and 9, Start throws away the ordinary event and keeps the lifetime event.
    b.Start();
    EXPECT_EQ((std::vector<std::pair<T, int>>{{T::cetEventLifetime, 9}}), b.Queued());
    b.PopNewEvent();
    // A timeout of 0 asks without waiting; the queue is empty now.
    EXPECT_FALSE(b.WaitForNewEvent(0));
    // Stop puts a terminate event into both queues, so a thread waiting on either one wakes up.
    b.Stop();
    EXPECT_TRUE(b.WaitForHandledSystemEvent(0));
    EXPECT_EQ(T::cetTerminateEvent, b.PopHandledSystemEvent()->EventType);
    EXPECT_FALSE(b.WaitForHandledSystemEvent(0));
    EXPECT_EQ((std::vector<std::pair<T, int>>{{T::cetTerminateEvent, 1}}), b.Queued());
}

TEST(AnalyzerCounters, ReadAndWriteWithASeparator) {
    TVktCounters c;
    EXPECT_EQ(25, c.Count());
    // The third value is no number and raises, but the two before it have already been stored; a
    // failed read is not rolled back.
    EXPECT_THROW(c.ReadFromString("1\n2\nx\n", "\n"), Rtl::Exception);
    EXPECT_EQ(1, c.Items(0));
    EXPECT_EQ(2, c.Items(1));
    c.ReadFromString("7;8", ";");
    // Two values are enough for a read. The third counter is still 0, as the failed read above
    // never stored it.
    EXPECT_EQ(0u, c.WriteToString(";").find("7;8;0;"));
    const std::string all = c.WriteToString("\n");
    // The separator follows every value, the last included, hence 25 line ends for 25 counters.
    EXPECT_EQ(25, int(std::count(all.begin(), all.end(), '\n')));
}

TEST(AnalyzerStatus, PlateStatusMapsOntoTheGeneralStatusAndConversions) {
    // No connection is needed here, as the status object exists from the start and the conversions
    // are static.
    TVktAnalyzer a;
    TVktInstrumentStatus& s = a.GetStatus();
    s.SetVktGeneralStatus(TVktGeneralStatus::hgsRun);
    EXPECT_EQ(TAnalyzerGeneralStatus::agsInProcess, s.GetGeneralStatus());
    EXPECT_EQ("in process", s.GetGeneralStatusStr());
    // A plate state without a general counterpart must reset the general one; otherwise "in
    // process" from the run above would remain.
    s.SetVktGeneralStatus(TVktGeneralStatus::hgsCleanUp);
    EXPECT_EQ(TAnalyzerGeneralStatus::agsNotDef, s.GetGeneralStatus());
    s.SetLoadingState(5);
    EXPECT_EQ("Opened", s.GetLoadingStateString());
    EXPECT_EQ(0, s.GetLoadingIsClosed());
    EXPECT_EQ(0, s.GetMicroPlateIsLoaded());
    // 9 lies past lsReleased (7), so the opened state set before must survive.
    s.SetLoadingState(9);
    EXPECT_EQ(TLoadingState::lsOpened, s.GetLoadingState());
    // Any high code ends as hssContinuous, in contrast to the lamp, where the first code past the
    // known ones is undefined.
    EXPECT_EQ(TVktScannerState::hssContinuous, TVktAnalyzer::IntToVktScannerState(99));
    EXPECT_EQ(TVktLampState::hlsOn, TVktAnalyzer::IntToVktLampState(5));
    EXPECT_EQ(TVktLampState::hlsUndefined, TVktAnalyzer::IntToVktLampState(6));
    EXPECT_EQ(TVktGeneralStatus::hgsNotDef, TVktAnalyzer::IntToVktGeneralStatus(11));
    EXPECT_EQ("Not implemented, use IntToVktGeneralStatus instead",
              TnTest::MessageOf<Rtl::Exception>([&] { a.IntToGeneralStatus(1); }));
    EXPECT_EQ(8, a.ConnectionHandler().InstrSWExpectedID);
    EXPECT_EQ(1, a.GetRefChannelFactor(0)); // 255 until read
    EXPECT_EQ(TVktAnalyzer::TxTimeout(), 20);
    s.SetVktGeneralStatus(TVktGeneralStatus::hgsRun);
    // The state is checked before anything else, so this exception comes even though there is no
    // connection.
    EXPECT_EQ("The Instrument is not in the standby state. (no MWP should be loaded)",
              TnTest::MessageOf<Rtl::Exception>([&] { a.LampExchange(); }));
}

TEST(AnalyzerErrors, EveryCommandErrorHasItsNumberAndText) {
    // The error methods are called directly with codes the instrument could send, so numbers and
    // texts are tested without a connection.
    TVktAnalyzer a;
    std::vector<std::string> errors;
    // Flattens a report into origin|kind|number|text|debug|module, so one string comparison covers
    // all fields and their order.
    a.OnErrorMessage = [&](void*, TIaMessageOrigin o, Rtl::TDateTime, TIaMCMsgType k, int id, const std::string& text,
                           const std::string& debug, int module) {
        errors.push_back(VktControlIds::OriginToString(o) + "|" + VktControlIds::MsgTypeToString(k) + "|" +
                         std::to_string(id) + "|" + text + "|" + debug + "|" + std::to_string(module));
    };
    const std::pair<int, const char*> cmd[] = {{1, "Command not allowed"},        {2, "Missing parameter"},
                                               {3, "Parameter out of range"},     {4, "No valid experiment loaded"},
                                               {5, "MWP not loaded"},             {6, "Acquisition buffer not empty"},
                                               {99, "Command not done"}};
    for (auto [code, text] : cmd) {
        errors.clear();
        // The message name becomes the text and the explanation the debug part. With an empty body
        // the explanation ends without a colon.
        a.OnErrorCmdResp(code, 5, 1151, "");
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ("Analyzer|Software Error|" + std::to_string(11000 + code) + "|GetLastReadBarcode|" + text + "|0",
                  errors[0]);
    }
    const char* exe[] = {"Command does not exist", "Hardware failure",      "Parameter out of range",
                         "Not in diagnostic mode", "Function test stopped", "Instrument is busy",
                         "Message too long",       "Parameter list too long"};
    for (int n = 1; n <= 8; ++n) {
        errors.clear();
        // The body follows the explanation after a colon, with its line break kept: 11101 carries
        // "Command does not exist: a\nb".
        a.OnErrorExeRunResp(static_cast<TIaExeRunResp>(n), n, 111, "a\nb");
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ("Analyzer|Software Error|" + std::to_string(11100 + n) + "|EnterDiagnosticMode|" + exe[n - 1] +
                      ": a\nb|0",
                  errors[0]);
    }
    errors.clear();
    // An extra text is appended after a colon; the second call shows that an empty one leaves no
    // colon behind.
    a.OnError(1, 4, 47, "down");
    a.OnError(3, 4, 48, "");
    EXPECT_EQ((std::vector<std::string>{
                  "Analyzer|Software Error|10101|GetInstrumentState|Message transmission to instrument failed: down|0",
                  "Analyzer|Software Error|10103|GetAllInstrumentStates|Invalid parameter received|0"}),
              errors);
    // The handler's errors reach the analyzer's owner with their origin.
    errors.clear();
    a.ConnectionHandler().ErrorMessage(13, "detail");
    EXPECT_EQ(std::vector<std::string>{"ConnectionHandler|Software Error|13|Instrument is controlled by another "
                                       "software|detail|0"},
              errors);
    // Raised by the analyzer itself, so the origin differs from the handler's error above although
    // both use the same callback.
    a.ErrorMessage(2, "");
    EXPECT_EQ("Analyzer|Software Error|2|Invalid DateTime received||0", errors.back());
    // Calling an empty std::function throws std::bad_function_call, so the analyzer has to check
    // the callback before it reports.
    a.OnErrorMessage = nullptr;
    EXPECT_NO_THROW(a.OnErrorCmdResp(1, 5, 1151, ""));
}

// ---- the analyzer online

struct Recorded {
    // Filled by the analyzer's threads and read by the test, so access while the connection is
    // active goes through Lock.
    std::mutex Lock;
    std::vector<std::string> Events, Errors, Traces;
    // The list must be one of this object's own, since Lock guards no other.
    bool Has(std::vector<std::string>& list, const std::string& part) {
        std::lock_guard<std::mutex> g(Lock);
        return std::any_of(list.begin(), list.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
    // Returns a copy made under the lock; a reference could dangle as soon as a thread appends.
    // "(none)" gives a readable text in a failed comparison.
    std::string Find(std::vector<std::string>& list, const std::string& part) {
        std::lock_guard<std::mutex> g(Lock);
        for (auto& t : list)
            if (t.find(part) != std::string::npos) return t;
        return "(none)";
    }
};

// Runs an analyzer against the plate simulator. A test calls Start, sets its own handlers and
// EventHook, and then Online, which starts the threads that use them. Say passes lines to the
// simulator afterwards, and the recorded events and errors show what the analyzer made of them.
class AnalyzerTest : public ::testing::Test {
protected:
    void Start(std::vector<std::string> args) {
        Ip = LoopbackAddress();
        Spool = Dir.File("spool");
        // Creates the spool file empty, so it exists before the simulator is started with its
        // path.
        std::ofstream(Spool).flush();
        std::vector<std::string> all{"--control", "5100", "--channels", "--spool", Spool};
        all.insert(all.end(), args.begin(), args.end());
        Sim = std::make_unique<PlateSim>(Ip, all);
        A = std::make_unique<TVktAnalyzer>();
        A->ConnectionHandler().SetInstrIPAddress(Ip);
        A->OnEvent = [this](void*, TIaMessageOrigin o, Rtl::TDateTime, int id, const std::string& p) {
            // Runs before the lock is taken and the event recorded, so an event whose hook throws
            // is missing from R.Events.
            if (EventHook) EventHook(id);
            std::lock_guard<std::mutex> g(R.Lock);
            R.Events.push_back(VktControlIds::OriginToString(o) + " " + std::to_string(id) + " " + p);
        };
        A->OnErrorMessage = [this](void*, TIaMessageOrigin o, Rtl::TDateTime, TIaMCMsgType k, int id,
                                   const std::string& text, const std::string& debug, int module) {
            std::lock_guard<std::mutex> g(R.Lock);
            R.Errors.push_back(VktControlIds::OriginToString(o) + "|" + VktControlIds::MsgTypeToString(k) + "|" +
                               std::to_string(id) + "|" + text + "|" + debug + "|" + std::to_string(module));
        };
        A->OnTraceMessage = [this](void*, TIaMessageOrigin, Rtl::TDateTime, const std::string& t) {
            std::lock_guard<std::mutex> g(R.Lock);
            R.Traces.push_back(t);
        };
        A->OnOnlineStatusChange = [this](TIaCHConnectionStatus s) {
            // Counts the transitions to online, not the current state, which lets a test recognise
            // a reconnection.
            if (s == TIaCHConnectionStatus::icsOnline) ++Onlines;
        };
    }
    // count is the total since Start: after one connection, waiting for a reconnection means 2.
    // The assertion leaves only this helper when it fails, and the test body continues.
    void Online(int count = 1) {
        A->ConnectionHandler().SetActive(true);
        ASSERT_TRUE(WaitUntil([&] { return Onlines.load() >= count; }));
    }
    void Say(const std::string& line) {
        // The stream closes at the end of the function, which writes the line out at once. Callers
        // put a backslash and an n inside the line for the breaks of the message body, as a real
        // line end would end the command.
        std::ofstream out(Spool, std::ios::app);
        out << line << "\n";
    }

    TnTest::TempFolder Dir;
    std::string Ip, Spool;
    std::unique_ptr<PlateSim> Sim;
    Recorded R;
    std::atomic<int> Onlines{0};
    std::function<void(int)> EventHook;
    // Declared last and so destroyed first, while the simulator, the records and the hook that its
    // handlers use still exist.
    std::unique_ptr<TVktAnalyzer> A;
};

// Follows a connection from its first reads to single messages. Going online alone must fill
// states, filters, factors and counters, for the test calls no reading command. The frames sent
// afterwards show how events and errors reach the owner.
TEST_F(AnalyzerTest, OnlineReadsStatesFiltersAndCountersAndMessagesBecomeEvents) {
    Start({});
    TVktAnalyzer& a = *A;
    // The owner's handlers are in place before the threads that call them start.
    std::atomic<int> loading{0};
    std::string progress, barcode;
    // Guards the two strings, which the handlers write on an analyzer thread; the loading count is
    // atomic and needs no lock.
    std::mutex m;
    a.OnLoadingStateChange = [&] { ++loading; };
    a.OnProgress = [&](int id, int p, int par, const std::string& d) {
        std::lock_guard<std::mutex> g(m);
        progress = std::to_string(id) + "/" + std::to_string(p) + "/" + std::to_string(par) + "/" + d;
    };
    a.OnBarcodeRead = [&](const std::string& id, const std::string& v) {
        std::lock_guard<std::mutex> g(m);
        barcode = id + "=" + v;
    };
    Online();
    // Analyzer event 2 marks going online; event 1 is its offline counterpart.
    EXPECT_TRUE(R.Has(R.Events, "Analyzer 2 "));
    EXPECT_EQ(TVktGeneralStatus::hgsStandby, a.GetStatus().GetVktGeneralStatus());
    EXPECT_EQ(TVktBlockState::hbsIdle, a.GetStatus().BlockState);
    EXPECT_EQ(TVktDetectionState::hdsIdle, a.GetStatus().DetectionState);
    EXPECT_EQ(TLoadingState::lsLoaded, a.GetStatus().GetLoadingState());
    EXPECT_EQ(TVktLampState::hlsOn, a.GetStatus().LampState);
    EXPECT_EQ(TVktScannerState::hssReady, a.GetStatus().ScannerState);
    EXPECT_TRUE(a.GetStatus().StatesOk());
    EXPECT_EQ(11, a.GetStatus().Value2);
    EXPECT_EQ(17, a.GetStatus().Value7);
    EXPECT_EQ("SN-100", a.SerialNumber);
    EXPECT_EQ("BSN-200", a.BlockSerialNumber);
    EXPECT_EQ(TVktBlockType::hbt96TC5, a.BlockType);
    EXPECT_EQ(42, a.OptionalNumber);
    EXPECT_EQ(3, a.AcquisitionsAvailable);
    EXPECT_EQ(2, a.GetNofExitationFilters());
    EXPECT_EQ(1, a.GetNofEmissionFilters());
    int pos = 0, wave = 0;
    // The index counts from 0 and is not the filter's position: index 1 is the filter at position
    // 2.
    a.GetExitationFilter(1, pos, wave);
    EXPECT_EQ(2, pos);
    EXPECT_EQ(520, wave);
    a.GetEmissionFilter(0, pos, wave);
    EXPECT_EQ(3, pos);
    EXPECT_EQ(1, a.GetRefChannelFactor(0)); // a stored 255
    EXPECT_EQ(42, a.GetRefChannelFactor(1));
    EXPECT_EQ(250, a.GetRefChannelFactor(2));
    EXPECT_EQ(9000, a.GetRefChannelFactor7());
    EXPECT_EQ(120, a.VktCounters().Counter2);
    EXPECT_EQ(1080, a.VktCounters().Counter18);
    ASSERT_FALSE(a.FWVersions().empty());
    EXPECT_EQ("SLAVE1 1.2.3.0007", a.FWVersions().front());

    // An event without date, acknowledged with its own number.
    Say("RAW 14 17\\n31.12.1996_00:00:00\\n101\\n0");
    // The acknowledgement is sent after the message has been handled, so the recorded event can be
    // checked right away without polling.
    ASSERT_TRUE(Sim->WaitFor("ACK 14 17"));
    EXPECT_TRUE(R.Has(R.Events, "Instrument 101 0\r\n"));
    // An unknown type is reported as analyzer error 1 and still acknowledged.
    Say("RAW 21 18\\n05.03.2024_10:11:12\\n1");
    ASSERT_TRUE(Sim->WaitFor("ACK 21 18"));
    EXPECT_EQ("Analyzer|Software Error|1|Unexpected instrument connection error|TIaaEventThread exception "
              "EIaAnalyzerError - Unknown Message Type (21) received\n(EvtType: cetSystemEvent, EvtNr: 21, Params: "
              "18\n05.03.2024_10:11:12\n1)|0",
              R.Find(R.Errors, "|1|"));
    // A date that is no LAN date-time: error 2, the message is still processed.
    Say("RAW 12 19\\nlater\\n77\\nsoftware fault");
    ASSERT_TRUE(Sim->WaitFor("ACK 12 19"));
    EXPECT_TRUE(R.Has(R.Errors, "Analyzer|Software Error|2|Invalid DateTime received||0"));
    EXPECT_TRUE(R.Has(R.Errors, "Instrument|Software Error|77|software fault||0"));
    // Loading state, progress and barcode events.
    Say("MSG 14 301\\n5 opened");
    // Numbers are taken out of decorated lines: "50%" gives 50 and "x12" gives 12, so the handler
    // sees 4, 50, 12 and "heating".
    Say("MSG 14 90\\n4\\n50%\\nx12\\nheating");
    // The barcode id is what follows the blank in the first line. The value stays text, or "0815"
    // would lose its leading zero.
    Say("MSG 14 303\\nScanner A-7\\n0815");
    // The count covers the whole session: the event with number 17 earlier and the three messages
    // just sent.
    ASSERT_TRUE(Sim->WaitFor("ACK 14", 4));
    // Exactly one call: reading the loaded state while going online did not raise the handler,
    // just the loading event did.
    EXPECT_EQ(1, loading.load());
    EXPECT_EQ(TLoadingState::lsOpened, a.GetStatus().GetLoadingState());
    a.ConnectionHandler().SetActive(false); // no thread calls the handlers above once they go
    std::lock_guard<std::mutex> g(m);
    EXPECT_EQ("4/50/12/heating", progress);
    EXPECT_EQ("A-7=0815", barcode);
}

// An exception from the owner's handler must neither end the event thread nor leave the instrument
// waiting for its acknowledgement.
TEST_F(AnalyzerTest, AFrameWhoseHandlerRaisesIsReportedAndStillAcknowledged) {
    Start({});
    // Set before Online, because the event thread reads the hook without a lock.
    EventHook = [](int id) {
        if (id == 555) throw Rtl::Exception("owner failed");
    };
    Online();
    Say("MSG 14 555\\n1");
    ASSERT_TRUE(Sim->WaitFor("ACK 14", 1));
    EXPECT_TRUE(R.Has(R.Errors, "TIaaEventThread exception Exception - owner failed"));
    // A second frame after the exception proves that the thread is still working.
    Say("MSG 14 556\\n1");
    ASSERT_TRUE(Sim->WaitFor("ACK 14", 2));
    EXPECT_TRUE(WaitUntil([&] { return R.Has(R.Events, "Instrument 556"); }));
}

// The hook breaks the connection while event 500 is handled. After the reconnection the lifetime
// event 500 must be handled again, and the ordinary event 501 must be gone.
TEST_F(AnalyzerTest, ALifetimeEventCutByALostConnectionIsProcessedAfterTheReconnection) {
    Start({});
    std::atomic<int> tries{0};
    EventHook = [&](int id) {
        // The counter goes up on each attempt but only the first one throws, so the repeated event
        // can succeed.
        if (id == 500 && tries++ == 0) throw ENoConnection("line gone");
    };
    Online();
    A->AddEvent(TIaaEventType::cetEventLifetime, 500, "keep", TIaaEventPriority::cepNormal,
                TIaaEventOccurrence::ceoSingle);
    // Queued behind 500. Starting the buffer again for the new connection discards it, as the
    // buffer test shows.
    A->AddEvent(TIaaEventType::cetEvent, 501, "drop", TIaaEventPriority::cepNormal, TIaaEventOccurrence::ceoSingle);
    // Online has already counted the first connection, so 2 means that the analyzer reconnected by
    // itself.
    ASSERT_TRUE(WaitUntil([&] { return Onlines.load() >= 2; }, 15000));
    // Polled, since the repeated event is handled after the online report and may not have run
    // yet.
    EXPECT_TRUE(WaitUntil([&] { return tries.load() >= 2; }));
    EXPECT_TRUE(R.Has(R.Traces, "TIaaEventThread online failed: ENoConnection - line gone"));
    EXPECT_FALSE(R.Has(R.Events, "Analyzer 501"));
    EXPECT_TRUE(R.Has(R.Events, "Analyzer 1 ")); // the offline event
}

// Goes through the commands in one session, where later steps build on earlier ones. Both return
// values and the simulator's journal are compared, and no error may have been reported by the end.
TEST_F(AnalyzerTest, CommandsAndTheirReplies) {
    Start({});
    Online();
    TVktAnalyzer& a = *A;
    EXPECT_TRUE(a.EnterDiagnostic());
    EXPECT_TRUE(a.ExitDiagnostic());
    // The instrument reports each mode's state (diagnostic, then standby) as an event of its own; the second
    // handled, nothing of them is left to overwrite the state that the warm-up sets.
    ASSERT_TRUE(WaitUntil([&] {
        // Event 11 carries the instrument state and 6 is standby. The event is recorded by one
        // step and the status set by another, so both are awaited.
        return R.Has(R.Events, "Instrument 11 6") &&
               a.GetStatus().GetVktGeneralStatus() == TVktGeneralStatus::hgsStandby;
    }));
    EXPECT_TRUE(a.LoadingCtrl(true));
    EXPECT_TRUE(a.LoadingCtrl(false));
    EXPECT_TRUE(a.WarmUp());
    EXPECT_EQ(TVktGeneralStatus::hgsInit, a.GetStatus().GetVktGeneralStatus());
    EXPECT_TRUE(a.AppInit());
    // AppInit is followed by an order to delete acquisitions up to 2147483647, the largest signed
    // 32-bit number.
    ASSERT_TRUE(Sim->WaitFor("DATA 1102"));
    EXPECT_EQ("DATA 1102 2147483647\\n", Sim->JournalLines("DATA 1102").back());
    a.CleanUp();
    EXPECT_TRUE(a.SendRndCommand(202, 71, ",x", 5));
    EXPECT_NE("", Sim->JournalLines("EXERUN 1000").back());
    // The journal shows the line break of the body as a backslash and an n. The parameter text
    // follows 71 directly, with its own comma.
    EXPECT_NE(std::string::npos, Sim->JournalLines("EXERUN 1000").back().find("\\n202 71,x"));
    EXPECT_NE(std::string::npos, Sim->JournalLines("EXERUN 401").back().find("\\n?"));
    EXPECT_EQ(",x", a.TransmitMessage(3, 1000, "1 2,x", 5).substr(3));
    EXPECT_TRUE(a.IsMWPDetectionEnabled());
    a.SetMWPDetection(false);
    // The flag is asked from the instrument again, so this proves that the write arrived there.
    EXPECT_FALSE(a.IsMWPDetectionEnabled());
    EXPECT_EQ(TVktPlateType::hptClear, a.GetPlateType());
    a.SetPlateType(TVktPlateType::hptWhite);
    EXPECT_EQ(TVktPlateType::hptWhite, a.GetPlateType());
    std::string first, second;
    a.ReadBarcode(first, second);
    EXPECT_EQ("BC-ID 7", first);
    EXPECT_EQ("VALUE-42", second);
    int x = 0, y = 0, z = 0;
    a.ReadAcquisitionPacketsAvaliable(x, y, z);
    EXPECT_EQ(3, x);
    EXPECT_EQ(1, y);
    EXPECT_EQ(16, z);
    int hours = 0, count = 0, hours2 = 0, count2 = 0;
    a.GetLampCounters(hours, count, hours2, count2);
    // 120 in counter 2, divided by 60, gives these 2 hours.
    EXPECT_EQ(2, hours);
    EXPECT_EQ(1080, count);
    EXPECT_EQ(24, hours2);
    EXPECT_EQ(1140, count2);
    a.VktCounters().SetItems(2, 600);
    // Setting the item changes the local counter; the instrument gets it with this call. The 600
    // then gives 600 / 60 = 10 hours.
    a.WriteCounters();
    a.GetLampCounters(hours, count);
    EXPECT_EQ(10, hours);
    // The lamp exchange from standby: service mode, the exchange order, back.
    a.GetAllInstrumentStates();
    // The states had to be read again first: WarmUp left the status at hgsInit, and the exchange
    // is refused outside standby.
    a.LampExchange();
    // One entry each for entering and leaving service mode shows that the instrument is not left
    // in it.
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 113").size());
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 114").size());
    EXPECT_NE(std::string::npos, Sim->JournalLines("EXERUN 1000").back().find("\\n202 71"));
    // A second analyzer is not activated while one is.
    ASSERT_TRUE(a.ActivateConnection(true));
    // Never connected itself; it is refused because of the process-wide count alone.
    TVktAnalyzer other;
    EXPECT_FALSE(other.ActivateConnection(true));
    EXPECT_FALSE(other.ConnectionHandler().GetActive());
    EXPECT_TRUE(a.ActivateConnection(false));
    EXPECT_EQ(0, TVktAnalyzer::ActivatedCount());
    // Read without the lock, as the connection is inactive by now. front() is evaluated only if
    // the check fails, so an empty list does no harm.
    EXPECT_TRUE(R.Errors.empty()) << R.Errors.front();
}

// The simulator is told to answer chosen messages with error codes or unusual replies. Each case
// must report its number and explanation and still give the caller a defined result.
TEST_F(AnalyzerTest, CommandErrorsCarryTheirNumbers) {
    Start({"--reply-code", "111=6", "--reply-code", "1151=5", "--reply-code", "1103=3", "--reply",
           "48=6\\n1\\n2\\n3\\n3\\n3\\n7\\n4\\n5", "--reply", "60=7", "--reply", "112=0\\npayload", "--reply",
           "1200=9"});
    std::atomic<int> statusChanges{0};
    // Set between Start and Online, so the reads made while going online are already counted.
    A->OnStatusChange = [&] { ++statusChanges; };
    Online();
    TVktAnalyzer& a = *A;
    // A nine-line all-states reply: the first eight values are taken, the rest reported.
    EXPECT_TRUE(R.Has(R.Errors, "Analyzer|Software Error|10103|GetAllInstrumentStates|Invalid parameter received: "
                                "6\n1\n2\n3\n3\n3\n7\n4\n5: "));
    EXPECT_EQ(TVktLampState::hlsOn, a.GetStatus().LampState);
    EXPECT_EQ(TVktScannerState::hssUndefined, a.GetStatus().ScannerState);
    EXPECT_EQ("-", a.SerialNumber);
    // At least one, because the number of status changes while going online is not fixed.
    EXPECT_GE(statusChanges.load(), 1);
    // The inquiry still ran, and its code line 3 is an error of its own.
    EXPECT_TRUE(R.Has(R.Errors, "|11003|InquireAcquisitionBuffer|Parameter out of range:  |"));

    EXPECT_FALSE(a.EnterDiagnostic());
    // 11100 + 6 gives the number. Of the two blanks after the colon, one belongs to the separator
    // and one is the command's body.
    EXPECT_EQ("Analyzer|Software Error|11106|EnterDiagnosticMode|Instrument is busy:  |0", R.Find(R.Errors, "|11106|"));
    // The reply comes back whole, with its code line, so callers have to split off the 0
    // themselves.
    EXPECT_EQ("0\npayload", a.TransmitMessage(3, 112, " ", 5));
    // "-" is also the result of a failed read, so the check holds whether the command writes it or
    // leaves the value alone.
    std::string first = "-", second = "-";
    a.ReadBarcode(first, second);
    EXPECT_EQ("-", first);
    EXPECT_TRUE(R.Has(R.Errors, "|11005|GetLastReadBarcode|MWP not loaded:  |"));
    // 7 is no valid flag: it is reported as 10103, and the method falls back to true.
    EXPECT_TRUE(a.IsMWPDetectionEnabled());
    EXPECT_TRUE(R.Has(R.Errors, "|10103|GetInstrumenDevelopmentFlag|Invalid parameter received: MWPDetection "
                                "DevelopmentFlag = 7|"));
    // 9 matches no plate type, so the caller gets hptUnknown along with the report.
    EXPECT_EQ(TVktPlateType::hptUnknown, a.GetPlateType());
    EXPECT_TRUE(R.Has(R.Errors, "|10103|GetInstrumentSystemData|Invalid parameter received: PlateType "
                                "InstrumentSystemData = 9|"));
    // Channel 9 does not exist, so the call fails with 10102, whereas a missing answer on a real
    // channel gives 10101.
    EXPECT_EQ("-", a.TransmitMessage(9, 1, "", 1));
    EXPECT_TRUE(R.Has(R.Errors, "|10102|unknown message 1 on unknown channel 9 channel|Unexpected transmission on "
                                "channel: unknown channel 9|"));
    // The simulator gives no answer to this id, so the call ends through its short timeout.
    EXPECT_EQ("-", a.TransmitMessage(3, 9998, "x", 1));
    EXPECT_TRUE(R.Has(R.Errors, "|10101|unknown message 9998 on ExeRun channel|Message transmission to instrument "
                                "failed: ExeRun channel timeout|"));
    // For an unknown code the number is put into the explanation, and the line break of the body
    // becomes a blank: "a\nb" is reported as "a b".
    a.OnErrorCmdResp(42, 4, 51, "a\nb");
    EXPECT_TRUE(R.Has(R.Errors, "|11042|GetCounters|Unknown command response 42: a b|"));
    // 12 is past the eight known responses, yet the number still follows the rule: 11100 + 12 =
    // 11112.
    a.OnErrorExeRunResp(static_cast<TIaExeRunResp>(12), 12, 150, "");
    EXPECT_TRUE(R.Has(R.Errors, "|11112|AppInit|Unknown TCP response 12|"));
    // Likewise 10100 + 7 = 10107, with a general text for a kind that has none of its own.
    a.OnError(7, 5, 1101, "");
    EXPECT_TRUE(R.Has(R.Errors, "|10107|GetAcquisition|Unknown VktAnalyzer error 7|"));
}

} // namespace AnalyzerTests
