// The carousel line over a pseudo-terminal with the carousel simulator: acknowledged writes and their answers,
// frames cut and damaged on the line, error frames, photometer replies, error transactions that meet errors
// (including one waiting on the other processor), error logs evaluated for another series, a measurement stream,
// concurrent senders and a simulator that dies in the middle of a frame.

#include "instrument/carousel/testsupport/CarouselTestKit.h"
#include "instrument/carousel/impTNExpModel.h"
#include "instrument/carousel/impTNSubClasses.h"
#include "instrument/carousel/impTNOperationLog.h"
#include "instrument/carousel/impTNPacketMonitor.h"

#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <type_traits>
#include <thread>

namespace CarouselLineTests {

using namespace CarouselTesting;
using TnTest::ErrorNoOf;
using TnTest::MessageOf;

// Bound by address as the environment's protocol-send event, so it must stay in place for as long
// as the environment can send. The lock is there because frames can be sent from two threads at
// once, as the concurrent test does; tests that read Frames take the same lock.
struct TSendLog {
    std::vector<std::string> Frames;
    std::mutex Lock;
    void Sent(ITNSendProtocol* p) {
        std::lock_guard<std::mutex> g(Lock);
        Frames.push_back(Hex(p->GetCommandData()));
    }
};

// Tests call Start themselves instead of relying on SetUp, because the simulator's behaviour is
// fixed by the switches it is constructed with. From then on a frame goes from Env to the port
// COM5, over the pseudo-terminal to Sim, and its answer comes back through the dispatcher to a
// registered receiver. Start may run several times in one test; each run makes a new simulator and
// a new instrument.
class CarouselLine : public ::testing::Test {
protected:
    // The simulator with these switches, an instrument of the tests' own connected to it as COM5.
    void Start(const std::vector<std::string>& switches) {
        // Later calls to Start find Service already set, so one model serves the whole test while
        // simulator and instrument are replaced.
        if (!Model.Service) Model.Start();
        Sim = std::make_unique<TCarouselSim>(switches);
        // The name has to lead to the new simulator's terminal before Connect is called below.
        // Each simulator has its own path, so the mapping is renewed on every start.
        Table.Map("COM5", Sim->SlavePath());
        InstrumentObject = Rtl::New<TTestInstrument>();
        Instrument = Intf<ITNInstrument>(static_cast<ITNInstrument*>(InstrumentObject));
        InstrumentObject->Connect("COM5");
        Env = InstrumentObject->CmdEnv;
        Env->SetOnProtocolSend(TTNProtocolSendEvent::Bind<&TSendLog::Sent>(&Sends));
    }
    // The line is closed first, while the simulator and the send log still exist, and only then
    // are the references dropped. A test that has already disconnected passes through here as
    // well, so Disconnect is called again for it. The pointer is null when Start was never
    // reached.
    void TearDown() override {
        if (InstrumentObject) InstrumentObject->Disconnect();
        Env = nullptr;
        Instrument = nullptr;
    }
    // Counts the receivers registered at the dispatcher. Many tests end by expecting 0: a send
    // registers a receiver for its answer, and that receiver must be gone again whether the send
    // returned, timed out or threw.
    int Receivers() { return InstrumentObject->DispatchObject->ReceiverEntries(); }

    // Members are destroyed in reverse order, so the model outlives the instrument references, the
    // simulator and the port table declared after it. Keep it first.
    TModelFramework Model;
    TClockScale Fast{1}; // the quiet window after connecting: 7 ms
    TPortTable Table;
    std::unique_ptr<TCarouselSim> Sim;
    // A plain pointer to the object that Instrument keeps alive, used to reach the counters and
    // parts that the interface does not offer. It owns nothing and is valid only as long as that
    // reference is held.
    TTestInstrument* InstrumentObject = nullptr;
    Intf<ITNInstrument> Instrument;
    Intf<ITNCommandEnvironment> Env;
    TSendLog Sends;
};

TEST_F(CarouselLine, FramesAreAcknowledgedAndAnswered) {
    Start({});
    // After the data come the switch for the data offset, the commands accepted as the answer, the
    // wait for the answer and the wait for the acknowledgement, both in milliseconds. The time-out
    // tests below show which is which: 200 in the sixth place turns up in the answer's message,
    // 100 in the seventh in the acknowledgement's.
    auto answer = Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
    EXPECT_EQ(answer->GetQuality(), pqValid);
    EXPECT_EQ(answer->GetProtocolData()->GetAsString(), "1.23");
    EXPECT_EQ(answer->GetProcType(), ptSTEP);
    // The address in the frame selects the processor: 0x53 makes the step processor active and
    // 0x54 the temperature processor, without the caller switching anything.
    EXPECT_EQ(InstrumentObject->PicObject->Active.load(), ptSTEP);
    auto temp = Env->SendProtocol(0x54, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
    // Not a failure: codes of the temperature processor are shifted by 128, so 0x80 is its status
    // 0.
    EXPECT_EQ(temp->GetErrorCode(), 0x80);
    EXPECT_EQ(temp->GetProcType(), ptTEMP);
    EXPECT_EQ(InstrumentObject->PicObject->Active.load(), ptTEMP);
    // The data offset: 0x10 0x20 travel as 0x30 0x40; without it unchanged.
    auto offset = Env->SendProtocol(0x53, 0x31, {0x10, 0x20}, true, {0x31}, 3000, 1000, false);
    EXPECT_EQ(Hex(offset->GetProtocolData()->GetCommandData()), "3040");
    auto plain = Env->SendProtocol(0x53, 0x31, {0x10, 0x20}, false, {0x31}, 3000, 1000, false);
    EXPECT_EQ(Hex(plain->GetProtocolData()->GetCommandData()), "1020");
    {
        std::lock_guard<std::mutex> g(Sends.Lock);
        ASSERT_EQ(Sends.Frames.size(), 4u);
        // The last two bytes are the check: the exclusive or of everything from the address to the
        // 0x03, sent as two characters of 0x30 plus a nibble. Here 53 ^ 2F ^ 03 = 7F gives 37 3F;
        // the next frame, 54 ^ 2F ^ 03 = 78, gives 37 38.
        EXPECT_EQ(Sends.Frames[0], "02532F03373F");
        EXPECT_EQ(Sends.Frames[1], "02542F033738");
        // The check is taken over the bytes as they travel, after the offset: 53 ^ 31 ^ 30 ^ 40 ^
        // 03 = 11, sent as 31 31.
        EXPECT_EQ(Sends.Frames[2], "0253313040033131");
    }
    // Acknowledged only, the answer not awaited: it is taken by nobody and dropped quietly by the dispatcher.
    Env->SendProtocol(0x53, 0x2E, {}, false);
    EXPECT_EQ(Receivers(), 0);
    Env->WaitForIdle();
}

TEST_F(CarouselLine, RawCommandsAndWrites) {
    Start({});
    std::vector<std::string> written;
    struct TCommandLog {
        std::vector<std::string>* Out;
        void Sent(DeviceModel::IIOPortCommand* c) { Out->push_back(Hex(c->GetCommandData())); }
    } commandLog{&written};
    Env->SetOnCommandSend(TTNCommandSendEvent::Bind<&TCommandLog::Sent>(&commandLog));
    // A frame written as raw bytes: no acknowledgement is awaited (the ACK goes to the garbage handler), the
    // answer is taken by a receiver registered before the write.
    auto answer = Env->SendCommand({0x02, 0x53, 0x2F, 0x03, 0x37, 0x3F}, {0x2F}, 3000);
    EXPECT_EQ(answer->GetProtocolData()->GetAsString(), "1.23");
    EXPECT_EQ(written, std::vector<std::string>{"02532F03373F"});
    // The frame carries the address 0x53, yet no switch took place: raw bytes bypass the processor
    // selection that SendProtocol makes. Whoever writes raw has to see to it that the right
    // processor is on the line.
    EXPECT_EQ(InstrumentObject->PicObject->Switches.load(), 0);
    Env->Write(std::uint8_t(0x15), nullptr);
    Env->Write(std::string("x"), nullptr);
    // The frame, the single byte and the string each count as one command, so every form of write
    // used here reports through the same event.
    EXPECT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1], "15");
    EXPECT_EQ(Receivers(), 0);
    // Without a port every write is an internal error, and nothing is reported as sent.
    auto bare = Intf<ITNCommandEnvironment>(static_cast<ITNCommandEnvironment*>(Rtl::New<TTNCommandEnvironment>()));
    bare->SetOnCommandSend(TTNCommandSendEvent::Bind<&TCommandLog::Sent>(&commandLog));
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { bare->Write(std::uint8_t(1), nullptr); }), "IOPort not assigned!!!");
    EXPECT_THROW(bare->Write(TByteList{1}), Rtl::EAssertionFailed);
    EXPECT_EQ(written.size(), 3u);
    bare->WaitForIdle(); // before connecting: at once
    // Building a frame and looking up its comment need no port; only writing does.
    EXPECT_EQ(bare->CreateSendProtocol(0x54, 0x16)->GetCommandComment(), "Firmware version.");
}

TEST_F(CarouselLine, NakThenAck) {
    Start({"nak-once"});
    auto answer = Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
    EXPECT_EQ(answer->GetProtocolData()->GetAsString(), "1.23");
    std::lock_guard<std::mutex> g(Sends.Lock);
    // The first attempt is refused and the exchange still succeeds, but the send event fires once.
    // It reports the frame as sent, not each attempt to send it.
    EXPECT_EQ(Sends.Frames.size(), 1u);
}

TEST_F(CarouselLine, SilenceFailsTheAcknowledgementAndLeavesNoReceiver) {
    Start({"silence"});
    std::string message;
    try {
        // The answer would have 3000 ms, but the acknowledgement gets just 100 ms and is waited
        // for first. Its failure ends the call with the port's own exception instead of the
        // receiver's time-out.
        Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 3000, 100, false);
    } catch (const DeviceModel::EIOPortNotAcknowledged& e) {
        message = e.Message();
    }
    EXPECT_NE(message.find("There was no response from the i/o port. (timeout = 100 ms."), std::string::npos)
        << message;
    // The receiver for the answer was registered before the write, so the failed acknowledgement
    // has to remove it on the way out.
    EXPECT_EQ(Receivers(), 0);
    std::lock_guard<std::mutex> g(Sends.Lock);
    // The send event belongs to acknowledged frames: one that the other side never confirmed is
    // not reported as sent.
    EXPECT_TRUE(Sends.Frames.empty());
}

TEST_F(CarouselLine, AnAnswerThatNeverComesTimesOutAndLeavesNoReceiver) {
    Start({"mute"});
    // The frame is acknowledged here and only the answer is missing, so the answer's wait of 200
    // ms runs out and not the 1000 ms of the acknowledgement.
    EXPECT_EQ(MessageOf<EReceiverTimeout>([&] { Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 200, 1000, false); }),
              "Timed out after 200 ms. waiting for next relevant protocol from instrument.");
    EXPECT_EQ(ErrorNoOf([&] { Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 50, 1000, false); }), 9209);
    EXPECT_EQ(Receivers(), 0);
    // A negative wait is refused as a range error; it does not stand for waiting without limit.
    EXPECT_THROW(Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, -1, 1000, false), Rtl::ERangeError);
}

// The answer may be on the line before the write has come back, so its receiver must be registered
// before the frame is written. Registering it afterwards would lose the answer and end in a
// time-out. Three rounds show that one early answer does not upset the next exchange.
TEST_F(CarouselLine, AnAnswerArrivingBeforeTheWriteReturnsIsNotMissed) {
    Start({"answer-first"});
    for (int i = 0; i < 3; ++i) {
        auto answer = Env->SendProtocol(0x54, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
        EXPECT_EQ(answer->GetProtocolData()->GetAsString(), "1.23");
    }
}

TEST_F(CarouselLine, AByteAbove223WithTheOffsetIsRefusedBeforeAnythingIsWritten) {
    Start({});
    // The offset adds 32 to each data byte, so 223 becomes 255 and still fits, while 224 would
    // become 256. The first byte, 0x10, is in range; the whole frame is refused because of the
    // second.
    EXPECT_THROW(Env->SendProtocol(0x53, 0x31, {0x10, 224}, true, {0x31}, 3000, 1000, false), Rtl::ERangeError);
    EXPECT_THROW(Env->SendProtocol(0x53, 0x31, {224}, true), Rtl::ERangeError);
    // The check comes before any side effect: no processor switch, no receiver left behind,
    // nothing sent.
    EXPECT_EQ(InstrumentObject->PicObject->Switches.load(), 0);
    EXPECT_EQ(Receivers(), 0);
    std::lock_guard<std::mutex> g(Sends.Lock);
    EXPECT_TRUE(Sends.Frames.empty());
}

TEST_F(CarouselLine, FramesCutOrDamagedOnTheLineReachTheirReceivers) {
    // Bad is the quality expected for the damaged frame. AnswerFollows tells whether the simulator
    // still delivers an intact answer after it: a cut frame is followed by one, while with a wrong
    // check the damaged frame is itself the answer.
    struct TCase {
        const char* Switch;
        TProtocolQuality Bad;
        bool AnswerFollows;
    };
    for (const TCase& c : {TCase{"cut-stx", pqIncomplete, true}, TCase{"cut-ack", pqIncomplete, true},
                           TCase{"bad-check", pqCorrupt, false}}) {
        SCOPED_TRACE(c.Switch);
        Start({c.Switch});
        // Lets the quiet window after connecting (7 ms at this clock) pass. Damaged frames that
        // arrive inside the window are dropped, and the receiver below would then wait in vain.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto* bad = InstrumentObject->Dispatch->CreateReceiver("bad", 3000, {}, false);
        // The receiver names no commands and subscribes by quality instead. A frame that is cut
        // may have no readable command, so a subscription by command could not be relied on to
        // catch it.
        bad->SetOtherProtocols({pqIncomplete, pqCorrupt});
        if (c.AnswerFollows) {
            auto answer = Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
            EXPECT_EQ(answer->GetQuality(), pqValid);
        } else {
            // A corrupt frame is not accepted as the answer even though it was sent as one, so the
            // sender runs into its own 300 ms time-out, error 9209.
            EXPECT_EQ(ErrorNoOf([&] { Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 300, 1000, false); }), 9209);
        }
        auto frame = bad->WaitForNextProtocol();
        EXPECT_EQ(frame->GetQuality(), c.Bad);
        EXPECT_EQ(InstrumentObject->Reported(), std::vector<TProtocolQuality>{c.Bad});
        InstrumentObject->Dispatch->DestroyReceiver(bad);
        InstrumentObject->Disconnect();
        // Disconnected first and only then ended, so the instrument is off the line before its
        // terminal disappears; the next round starts a new pair.
        Sim.reset();
    }
}

TEST_F(CarouselLine, FramesNobodyTakesAreLoggedAndQueued) {
    Start({});
    auto reader = InstrumentObject->Reader();
    // With the dispatcher taken out of the reader's handlers nobody claims the answer, which sends
    // it down the reader's path for unhandled frames.
    reader->RemoveProtocolHandler(Rtl::As<IProtocolHandler>(InstrumentObject->Dispatch).get());
    // Start-up may have left reports of its own; the exact count below needs an empty list.
    Model.Framework.Errors->Reports.clear();
    Env->SendProtocol(0x53, 0x2F, {}, false);
    // The send returns at the acknowledgement, so the answer is still under way. The loop gives it
    // up to 5 seconds (500 times 10 ms) and leaves as soon as it is queued.
    for (int i = 0; i < 500 && reader->GetUnhandledQueue()->GetCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(reader->GetUnhandledQueue()->GetCount(), 1);
    auto frame = reader->GetUnhandledQueue()->GetFirstProtocol({0x2F});
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetProtocolData()->GetAsString(), "1.23");
    ASSERT_EQ(Model.Framework.Errors->Reports.size(), 1u);
    EXPECT_EQ(Model.Framework.Errors->Reports[0].ErrorNo, 1375u);
    EXPECT_EQ(Model.Framework.Errors->Reports[0].Message,
              "TN Protocol Message Handler: received protocol from instrument, but no protocol handler wanted it!\r\n"
              "Cmd = 47 0x2F (Firmware version.), Data = 31 2E 32 33");
}

TEST_F(CarouselLine, ACorruptFrameRightAfterAProcessorSwitchIsDropped) {
    // Scales are in percent. The window that lasts 7 ms at the fixture's 1 % would last 700
    // seconds at 100000 %, so the corrupt frame is certain to fall inside it. The scale has to be
    // set before Start and the switch below, which open the window.
    TClockScale slow(100000); // a quiet window far longer than the test
    Start({"bad-check"});
    auto* bad = InstrumentObject->Dispatch->CreateReceiver("bad", 3000, {}, false);
    bad->SetOtherProtocols({pqCorrupt});
    // Announces a processor switch without making one, which is enough to open the window.
    InstrumentObject->Dispatch->SwitchingProcessors();
    EXPECT_EQ(ErrorNoOf([&] { Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 300, 1000, false); }), 9209);
    EXPECT_EQ(bad->QueuedCount(), 0);
    EXPECT_TRUE(InstrumentObject->Reported().empty());
    // Shows that a frame did arrive. Without this line the empty queue and the empty report list
    // could just as well mean that the simulator had stayed silent.
    EXPECT_GE(InstrumentObject->Received.load(), 1);
    InstrumentObject->Dispatch->DestroyReceiver(bad);
}

TEST_F(CarouselLine, AnErrorStatusComesBackAsAnErrorFrameAndIsLogged) {
    Start({"status=94"});
    auto answer = Env->SendProtocol(0x54, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
    // An error frame still counts as the answer: the send returns it with the quality pqError
    // instead of throwing. Raising is left to error transactions and to receivers that relay
    // errors.
    EXPECT_EQ(answer->GetQuality(), pqError);
    EXPECT_EQ(answer->GetErrorType(), etFatal);
    auto log = InstrumentObject->ErrorLog;
    ASSERT_EQ(log->GetCount(), 1);
    // 0x94 is 148, that is 128 for the temperature processor plus its own error 20.
    EXPECT_EQ(log->GetItems(0)->GetError(), 0x94);
    EXPECT_EQ(log->GetItems(0)->GetRemark(), "Temperature min error.");
    // Relayed to a receiver that subscribes to error frames, the error frame of another command raises the
    // protocol error in the waiting thread.
    TProtocolReceiver relay("relay");
    // The relay waits for 0x2F, but the frame sent below is 0x2E. Only the subscription to pqError
    // lets its error frame through, and relaying turns the frame into an exception for the waiting
    // caller.
    relay.SetRelayErrors(true);
    relay.SetTimeout(3000);
    relay.SetCommands({0x2F});
    relay.SetOtherProtocols({pqError});
    InstrumentObject->Dispatch->RegisterReceiver(&relay);
    Env->SendProtocol(0x54, 0x2E, {}, false);
    EXPECT_EQ(ErrorNoOf([&] { relay.WaitForNextProtocol(); }), 9160);
    // The receiver lives on the stack and the dispatcher was given its address, so it must be
    // taken off before the test returns.
    InstrumentObject->Dispatch->UnregisterReceiver(&relay);
}

TEST_F(CarouselLine, PhotometerRepliesAreChecked) {
    // The photometer's reply wait runs on the family clock: at the fixture's 1 % it is 50 ms, which a loaded
    // machine can miss; 20 % gives the simulator a second and still lets the short reply's wait run out quickly.
    TClockScale patient(20);
    Start({});
    const auto& m = PhotometerCmdMgr();
    // The first field is the photometer's error register. 0000 means success; the values follow,
    // separated by semicolons.
    EXPECT_EQ(m.WriteCommand(Env.get(), pmcFirmwareVersion), "$0000;001;002;003;004\r\n");
    EXPECT_EQ(m.WriteCommand(Env.get(), pmcLED, {2, std::string("ON")}), "$0000\r\n");
    EXPECT_EQ(m.WriteCommand(Env.get(), pmcReadGain, {3}), "$0000;00042\r\n");
    // The LED command's template takes a number and a text. Calling it without them is refused
    // while the command is being built, with the template quoted in the message.
    EXPECT_EQ(MessageOf<ETNCommandBuilder>([&] { m.WriteCommand(Env.get(), pmcLED); }),
              "The \"Set photometer LED.\" command can only be sent with the following parameters: \" %d %s\"!");
    EXPECT_EQ(ErrorNoOf([&] { m.WriteCommand(Env.get(), pmcUnknown); }), 9171);
    // Each simulator has one fixed set of switches, so another photometer behaviour needs a new
    // one. The old line is closed before its simulator goes, and Start maps COM5 again.
    InstrumentObject->Disconnect();
    Sim.reset();
    Start({"photo-register=0001"});
    // A register other than 0000 makes a well-formed reply an error of its own, 9169, apart from
    // 9070 below, where no matching reply arrived at all.
    EXPECT_EQ(ErrorNoOf([&] { m.WriteCommand(Env.get(), pmcExitServiceMode); }), 9169);
    InstrumentObject->Disconnect();
    Sim.reset();
    // A reply too short for its pattern never matches: the wait of the expected-return strategy runs out.
    Start({"photo-short"});
    EXPECT_EQ(ErrorNoOf([&] { m.WriteCommand(Env.get(), pmcEnterServiceMode); }), 9070);
}

// The step processor answers 0x7F, meaning that the temperature processor has an error. Committing
// must go to that processor, read the error behind the notice and come back, so that later
// commands still reach the processor the caller was using.
TEST_F(CarouselLine, AnErrorWaitingOnTheOtherProcessorIsReadWithTheActiveProcessorRestored) {
    Start({"other-error=98"});
    auto& framework = Model.Framework;
    // Created before the frame is sent, because a transaction covers the log entries added after
    // its start. The last argument starts it at once.
    auto transaction = CreateErrorTransaction(Instrument.get(), etrRaise, etrRaise, etrSilent, ethAll, true);
    auto answer = Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
    EXPECT_EQ(answer->GetErrorCode(), 0x7F);
    EXPECT_EQ(InstrumentObject->PicObject->Active.load(), ptSTEP);
    std::string message;
    try {
        transaction->Commit(true);
    } catch (const EProtocolError& e) {
        message = e.Message();
        // The exception carries the notice, 127, and not the error fetched because of it. The
        // fetched error, 152, ends up in the log and in the reports.
        EXPECT_EQ(e.ErrorNo(), 127);
        ASSERT_TRUE(e.Error);
        EXPECT_EQ(e.Error->GetError(), 127);
    }
    EXPECT_EQ(message, "Received fatal error 127 0x7F (Error in temp processor.) from instrument!");
    EXPECT_TRUE(transaction->GetGotErrorOnOtherProcessor());
    EXPECT_EQ(transaction->GetOtherErrorOnProcessor(), ptTEMP);
    EXPECT_FALSE(transaction->GetActive());
    EXPECT_EQ(InstrumentObject->Retrievals.load(), 1);
    // One retrieval was made on the temperature processor, and the step processor is active again
    // afterwards.
    EXPECT_EQ(InstrumentObject->PicObject->Active.load(), ptSTEP);
    auto log = InstrumentObject->ErrorLog;
    // Two entries in the order they became known: first the notice 127, then 152 (0x98) read from
    // the other processor.
    ASSERT_EQ(log->GetCount(), 2);
    EXPECT_EQ(log->GetItems(1)->GetError(), 152);
    bool reported = false;
    // Start-up and the commit may both add reports, so the list is searched for 152 instead of
    // being checked at a fixed place.
    for (const auto& r : framework.Errors->Reports)
        if (r.ErrorNo == 152)
            reported = r.Message == "Received fatal error 152 0x98 (Temperature heat up timeout.) from instrument!";
    EXPECT_TRUE(reported);
}

TEST_F(CarouselLine, TheDispatcherFetchesAPendingErrorAndRestoresTheActiveProcessor) {
    Start({"other-error=98"});
    auto answer = Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
    EXPECT_EQ(InstrumentObject->PicObject->Active.load(), ptSTEP);
    // The same retrieval without a transaction: the answer with the notice goes in, and the error
    // it stands for comes out. The notice was logged when the answer arrived, so fetching 152
    // makes the log two entries long.
    auto error = InstrumentObject->DispatchObject->GetLastError(answer.get(), true);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetError(), 152);
    EXPECT_EQ(InstrumentObject->PicObject->Active.load(), ptSTEP);
    EXPECT_EQ(InstrumentObject->ErrorLog->GetCount(), 2);
}

TEST_F(CarouselLine, ConcurrentSendersEachGetTheirOwnAnswers) {
    Start({});
    // Counted up by both sender threads, hence atomic.
    std::atomic<int> good{0};
    // Each thread uses its own address and its own command. The different commands let the
    // dispatcher tell the two answers apart, and the different addresses force the active
    // processor to change between the threads' frames, so a switch and its frame must not be
    // separated by the other thread.
    auto sender = [&](std::uint8_t address, std::uint8_t command) {
        for (int i = 0; i < 10; ++i) {
            auto answer = Env->SendProtocol(address, command, {std::uint8_t(0x41 + i)}, false, {command}, 5000, 2000,
                                            false);
            // Checks that the answer belongs to this sender's command and has one data byte. Ten
            // good rounds in each of two threads make the 20 expected below.
            if (answer->GetCommand()->GetAsCommandAtom() == command && answer->GetProtocolData()->GetDataSize() == 1)
                ++good;
        }
    };
    std::thread a(sender, 0x53, 0x2E);
    std::thread b(sender, 0x54, 0x2D);
    a.join();
    b.join();
    EXPECT_EQ(good.load(), 20);
    EXPECT_EQ(Receivers(), 0);
}

TEST_F(CarouselLine, AMeasurementStreamArrivesInOrder) {
    Start({"stream=200:0"});
    // Registered before the command that starts the stream, since frames can follow the
    // acknowledgement at once. The 5000 ms apply to each wait for a frame, not to the stream as a
    // whole.
    auto* monitor = InstrumentObject->Dispatch->CreateReceiver("monitor", 5000, {0x33}, false);
    Env->SendProtocol(0x53, 0x33, {}, false);
    int frames = 0;
    bool ordered = true;
    for (int i = 0; i < 200; ++i) {
        auto frame = monitor->WaitForNextProtocol();
        auto data = frame->GetProtocolData()->GetCommandData();
        // The first data byte is a running number that starts at 0x20 and wraps after 90 frames:
        // frame 89 carries 0x79 and frame 90 carries 0x20 again. A lost, doubled or swapped frame
        // shifts it and clears the flag.
        if (frame->GetQuality() != pqValid || data->size() != 26 || (*data)[0] != 0x20 + (i % 90)) ordered = false;
        ++frames;
    }
    EXPECT_EQ(frames, 200);
    EXPECT_TRUE(ordered);
    InstrumentObject->Dispatch->DestroyReceiver(monitor);
}

TEST_F(CarouselLine, ASimulatorKilledMidFrameEndsWaitsByTheirTimeOuts) {
    Start({"exit-mid-frame"});
    EXPECT_EQ(ErrorNoOf([&] { Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 500, 1000, false); }), 9209);
    // Waits until the process has really ended, so that the calls below meet a dead line and not a
    // slow one.
    EXPECT_GE(Sim->WaitExit(5000), 0);
    // The half frame never ends: the idle wait returns after its (scaled) time.
    Env->WaitForIdle();
    // Later exchanges fail with an error instead of hanging.
    EXPECT_THROW(Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 500, 200, false), Rtl::Exception);
    EXPECT_EQ(Receivers(), 0);
}

// ---- Error transactions and error logs

class ErrorLogs : public ::testing::Test {
protected:
    // These tests need no simulator and no connection: entries are put straight into the
    // instrument's error log, and the transactions read them from there.
    void SetUp() override {
        Model.Start();
        ASSERT_TRUE(Model.Service);
        InstrumentObject = Rtl::New<TTestInstrument>();
        Instrument = Intf<ITNInstrument>(static_cast<ITNInstrument*>(InstrumentObject));
    }
    void TearDown() override { Instrument = nullptr; }
    // Makes a log through the experiment model and not through the instrument, so it starts
    // without an error handler. The tests depend on that when they set one later.
    Intf<ITNInstrumentErrorLog> NewLog() {
        return Rtl::Supports<ITNInstrumentErrorLog>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TTNInstrumentErrorLog::StaticClass(), nullptr, std::string()));
    }
    TModelFramework Model;
    TnTest::TServiceHarness& Framework = Model.Framework;
    TTestInstrument* InstrumentObject = nullptr;
    Intf<ITNInstrument> Instrument;
};

// The indexes used below follow the order of logging: 0 is the entry before the transaction, 1 the
// warning 163, 2 and 3 the fatal errors 148 and 149, 4 is 150, 5 is 151, 6 is 152.
TEST_F(ErrorLogs, ATransactionMeetingAWarningAndTwoFatalErrors) {
    auto log = InstrumentObject->ErrorLog;
    log->Log(1, 46000, "before");
    auto transaction = CreateErrorTransaction(Instrument.get(), etrRaise, etrRaise, etrSilent, ethAll, true);
    // The start count is the length of the log at the start. The entry at index 0 therefore lies
    // outside the transaction and must stay unevaluated.
    EXPECT_EQ(dynamic_cast<TTNErrorTransaction*>(transaction.get())->GetStartCount(), 1);
    log->Log(163, 46000, "warning");
    log->Log(148, 46000, "first fatal");
    log->Log(149, 46000, "second fatal");
    // Only one exception can leave Commit. The first error whose response is to raise becomes the
    // exception, here 148; the warning has the silent response, and 149 comes after an error
    // already chosen. Both of those are reported instead, which gives the two reports checked
    // below.
    EXPECT_EQ(MessageOf<EProtocolError>([&] { transaction->Commit(true); }),
              "Received fatal error 148 0x94 (Temperature min error.) from instrument!");
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(Rtl::As<ITNInstrumentError>(log->GetItems(i))->GetEvaluated()) << i;
    EXPECT_FALSE(Rtl::As<ITNInstrumentError>(log->GetItems(0))->GetEvaluated());
    ASSERT_EQ(Framework.Errors->Reports.size(), 2u);
    EXPECT_EQ(Framework.Errors->Reports[0].ErrorNo, 163u);
    EXPECT_EQ(Framework.Errors->Reports[0].Message,
              "Received warning error 163 0xA3 (Lid unlock error.) from instrument!");
    EXPECT_EQ(Framework.Errors->Reports[1].ErrorNo, 149u);
    EXPECT_FALSE(transaction->GetActive());

    // Committed as failed work: nothing raises, every raise-response is reported silently.
    transaction->Start();
    log->Log(150, 46000, "");
    EXPECT_NO_THROW(transaction->Commit(false));
    EXPECT_EQ(Framework.Errors->Reports.size(), 3u);
    // Break after the first: raised at once, the later error stays unevaluated.
    auto breaking = CreateErrorTransaction(Instrument.get(), etrRaise, etrRaise, etrSilent, ethBreakAfterFirst, true);
    log->Log(151, 46000, "");
    log->Log(152, 46000, "");
    EXPECT_EQ(ErrorNoOf([&] { breaking->Commit(true); }), 151);
    // Index 6 is 152. The commit stopped at 151, so the entry is still open for another
    // evaluation.
    EXPECT_FALSE(Rtl::As<ITNInstrumentError>(log->GetItems(6))->GetEvaluated());
    // An override wins over the severity.
    auto overriding = CreateErrorTransaction(Instrument.get(), etrRaise, etrRaise, etrSilent, ethAll, true);
    overriding->AddResponseOverride(153, etrNone);
    log->Log(153, 46000, "");
    EXPECT_NO_THROW(overriding->Commit(true));
    // No instrument, no transaction; an instrument without error log commits without looking.
    EXPECT_EQ(ErrorNoOf([&] { CreateErrorTransaction(nullptr, etrRaise, etrRaise, etrSilent, ethAll, true); }), 9161);
    InstrumentObject->ErrorLog = nullptr;
    auto without = CreateErrorTransaction(Instrument.get(), etrRaise, etrRaise, etrSilent, ethAll, true);
    // -1 marks a transaction that had no log when it started, which differs from 0, the count for
    // an empty log.
    EXPECT_EQ(dynamic_cast<TTNErrorTransaction*>(without.get())->GetStartCount(), -1);
    EXPECT_NO_THROW(without->Commit(true));
}

// Remark and error type are derived from the handler and not stored. A log written under one
// series can thus be read and explained under another: 22 is unknown to the first table and a
// temperature ADC timeout in the other, while 29 stays unknown in both.
TEST_F(ErrorLogs, ALoadedLogIsReEvaluatedForAnotherSeries) {
    auto log = NewLog();
    log->SetErrorHandler(NewHandler11().get());
    log->Log(22, 46000.5, "adc");
    log->Log(29, 46001.5, "led");
    auto first = Rtl::As<ITNInstrumentError>(log->GetItems(0));
    EXPECT_EQ(first->GetRemark(), "Unknown error.");
    // A number missing from the table counts as fatal, so an unknown error is not passed over as
    // harmless.
    EXPECT_EQ(first->GetErrorType(), etFatal);
    EXPECT_EQ(first->GetMsg(), "adc");
    EXPECT_DOUBLE_EQ(first->GetDateTime()->AsDateTime(), 46000.5);

    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(log.get(), true, true, false, 1);
    // The handler is published, as the check below shows, yet it must not be written with the log:
    // the reader chooses the handler.
    EXPECT_EQ(xml.find("ErrorHandler"), std::string::npos) << xml;
    // The handler is a published property of the log.
    auto* logObject = dynamic_cast<Rtl::TObject*>(log.get());
    const Rtl::TPropInfo* prop = Rtl::GetPropInfo(logObject, "ErrorHandler");
    ASSERT_TRUE(prop);
    // Both sides are brought to the same base interface before the pointers are compared, because
    // one object can have a different address for each of its interfaces.
    EXPECT_EQ(Rtl::GetInterfaceProp(logObject, prop).get(),
              Rtl::Supports<Rtl::IInterface>(log->GetErrorHandler()).get());
    auto loaded = NewLog();
    BaseStore::uZDXML::XMLStringToObject(xml, loaded.get(), nullptr, true, false, true);
    ASSERT_EQ(loaded->GetCount(), 2);
    auto item = Rtl::As<ITNInstrumentError>(loaded->GetItems(0));
    // Before a handler is set, a loaded entry has its number but neither remark nor severity.
    EXPECT_EQ(item->GetRemark(), "");
    EXPECT_EQ(item->GetErrorType(), etNone);
    EXPECT_EQ(item->GetError(), 22);
    loaded->SetErrorHandler(NewHandler13().get());
    // Evaluates the entries already in the log. The item fetched before the call shows the new
    // remark, so entries are updated in place and not replaced.
    loaded->ProvideErrorHandlerInfo();
    EXPECT_EQ(item->GetRemark(), "Temperature ADC timeout.");
    EXPECT_EQ(Rtl::As<ITNInstrumentError>(loaded->GetItems(1))->GetRemark(), "Unknown error.");
}

// An error that arrives before a handler is known must not be lost. It is kept with number and
// message, and its remark and type are filled in later.
TEST_F(ErrorLogs, ALogWithoutHandlerKeepsTheEntry) {
    auto log = NewLog();
    log->Log(148, 46000, "kept");
    ASSERT_EQ(log->GetCount(), 1);
    auto item = Rtl::As<ITNInstrumentError>(log->GetItems(0));
    EXPECT_EQ(item->GetError(), 148);
    EXPECT_EQ(item->GetMsg(), "kept");
    EXPECT_EQ(item->GetRemark(), "");
    EXPECT_EQ(item->GetErrorType(), etNone);
    log->SetErrorHandler(NewHandler13().get());
    log->ProvideErrorHandlerInfo();
    EXPECT_EQ(item->GetRemark(), "Temperature min error.");
    // The error objects of a handler and the messages built from them.
    auto error = NewHandler13()->CreateErrorObject(163, nullptr);
    // The message gives the number in decimal and in hex, and its word for the severity comes from
    // the handler's table: 163 is a warning there, 148 in the transaction test is fatal.
    EXPECT_EQ(InstrumentErrorMessage(error.get()), "Received warning error 163 0xA3 (Lid unlock error.) from instrument!");
    auto none = NewHandler13()->CreateErrorObject(0, nullptr);
    EXPECT_EQ(InstrumentErrorMessage(none.get()), "");
    EXPECT_FALSE(CreateInstrumentError(nullptr));
    // Number 0 means no error: its message is empty and raising it does nothing, so callers may
    // pass on a result without testing it first.
    EXPECT_NO_THROW(RaiseProtocolError(none.get(), 0x2F, ptSTEP, "", nullptr));
}

// Each series answers only its own identification sequence with the loader banner; a silent line gives 9205.
TEST_F(CarouselLine, IdentificationFindsEachSeriesByItsOwnSequence) {
    // The switch for the simulator and the name expected from the identification. PT2 answers the
    // sequence of the third series and is reported as TN 1.3; identification alone does not tell
    // the two apart.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"11", "TN 1.1"}, {"12", "TN 1.2"}, {"13", "TN 1.3"}, {"PT2", "TN 1.3"}, {"130S", "TN 1.3 0S"}};
    for (const auto& [series, expected] : rows) {
        SCOPED_TRACE(series);
        Start({"pic", "ident", "series=" + series});
        EXPECT_EQ(IdentifySeries(Env.get()), expected);
        InstrumentObject->Disconnect();
    }
    Start({"pic", "ident", "series=none"});
    // Run twice on the same silent line, once for the number and once for the message; a failed
    // identification leaves the line usable for another try.
    EXPECT_EQ(ErrorNoOf([&] { IdentifySeries(Env.get()); }), 9205);
    EXPECT_EQ(MessageOf<DeviceModel::intZDInstrument::EUnableToIdentifySubclass>([&] { IdentifySeries(Env.get()); }),
              "Unable to identify the Thermion instrument's subclass!");
    InstrumentObject->Disconnect();
    // After disconnecting there is no port. That is an internal error and not the 9205 of a line
    // that stays silent.
    EXPECT_THROW(IdentifySeries(Env.get()), Rtl::EAssertionFailed);
}

} // namespace CarouselLineTests

// ---- The processor models against the simulated instrument behind its PIC

namespace CarouselProcessorLineTests {

using namespace CarouselTesting;
using TnTest::ErrorNoOf;
using TnTest::MessageOf;

// An Intel HEX image with data records of these lengths from address 0, and the end record.
std::string HexImage(const std::vector<int>& lengths) {
    std::string text;
    int address = 0;
    char buf[16];
    for (int length : lengths) {
        // The check covers length, both address bytes, the type and the data; the type is 00 and
        // adds nothing. Addition is modulo 256.
        std::uint8_t sum = std::uint8_t(length + (address >> 8) + (address & 0xFF));
        std::snprintf(buf, sizeof buf, ":%02X%04X00", length, address);
        text += buf;
        for (int i = 0; i < length; ++i) {
            const std::uint8_t b = std::uint8_t(address + i * 7);
            std::snprintf(buf, sizeof buf, "%02X", b);
            text += buf;
            sum = std::uint8_t(sum + b);
        }
        // The check byte brings the sum of the record to 0 modulo 256. For the first record of 16
        // bytes the length 10 plus data summing to 48 (hex) gives 58, so the check is A8. A sum of
        // 0 gives 0x100, which the cast brings back to 00.
        std::snprintf(buf, sizeof buf, "%02X\r\n", std::uint8_t(0x100 - sum));
        text += buf;
        address += length;
    }
    return text + ":00000001FF\r\n";
}

// The checksum the simulated loader should report after loading the image: it is taken over the
// memory up to the last address, the same range that the loader's request names, such as C 0 5FFF.
std::string CrcOf(const std::string& image, std::uint32_t last) {
    const auto memory = FirmwareMemory(TFirmwareBytes(image.begin(), image.end()), last);
    return ChecksumText(LoaderChecksum(memory.data(), memory.size()));
}

// Commands here go through the processor models to a simulator that also plays the PIC and writes
// all it receives to sim.log. Most checks read that log, so they see what was really sent and not
// what the models believe. The fixture's clock runs at 5 %.
class CarouselProcessors : public ::testing::Test {
protected:
    // The simulated instrument behind its PIC, the series' processors, the INI folder of the test's own.
    void Start(TTNSeries series, std::vector<std::string> switches, bool images = true) {
        if (!Model.Service) Model.Start();
        // Set before the instrument and its processors are made, so that the firmware settings and
        // parameters come from the test's own TNS4.ini. TearDown clears it again, as the setting
        // would otherwise carry over to other tests.
        SetTNS4IniFolder(Folder.Path().string());
        // Indexed by the series, so the order must be that of TTNSeries. Keys below follows the
        // same order; its two empty names are not reached, because the condition leaves those
        // series out.
        static const char* const Names[] = {"11", "12", "13", "PT2", "130S"};
        switches.insert(switches.begin(), {"pic", "log=" + Folder.File("sim.log"), std::string("series=") + Names[series]});
        if (images && (series == ser11 || series == ser12 || series == ser130S)) {
            static const char* const Keys[] = {"TN 1.1", "TN 1.2", "", "", "TN 1.3 0S"};
            for (const char* proc : {"STEP", "TEMP"}) {
                // The simulator's loader is given the very image that the firmware manager holds.
                // Its checksum then matches and start-up has nothing to load. Tests that want a
                // mismatch pass false for images.
                auto* f = TNFirmwareMgr()->RequestFirmware(Keys[series], proc);
                const std::string file = Folder.File(std::string(proc) + ".hex");
                std::ofstream(file, std::ios::binary)
                    .write(reinterpret_cast<const char*>(f->StoredImage().data()), std::streamsize(f->StoredImage().size()));
                switches.push_back(std::string(proc[0] == 'S' ? "image-s=" : "image-t=") + file);
            }
        }
        Sim = std::make_unique<TCarouselSim>(switches);
        Table.Map("COM6", Sim->SlavePath());
        InstrumentObject = Rtl::New<TTestInstrument>();
        Instrument = Intf<ITNInstrument>(static_cast<ITNInstrument*>(InstrumentObject));
        // The first two series share one error table and the later ones another. The instrument's
        // log gets the same handler, so that logged numbers and raised errors are explained alike.
        InstrumentObject->SubClassObject->Handler = series == ser11 || series == ser12 ? NewHandler11() : NewHandler13();
        if (InstrumentObject->ErrorLog) InstrumentObject->ErrorLog->SetErrorHandler(InstrumentObject->SubClassObject->Handler.get());
        InstrumentObject->UseSeries(series);
        InstrumentObject->Connect("COM6");
        Pic = InstrumentObject->Pic;
        Step = InstrumentObject->Step();
        Temp = InstrumentObject->Temp();
    }
    // The processor references go first, then the line is closed and the series released, and only
    // then the instrument itself. Tests that loop over several series call this themselves, so it
    // also runs again at the end of the test.
    void TearDown() override {
        Step = nullptr;
        Temp = nullptr;
        Pic = nullptr;
        if (InstrumentObject) {
            InstrumentObject->Disconnect();
            InstrumentObject->ReleaseSeries();
        }
        Instrument = nullptr;
        SetTNS4IniFolder("");
    }
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(Folder.File(name), std::ios::binary) << text;
    }
    // The simulator's log so far (after the line went quiet).
    std::vector<std::string> SimLog(const std::string& prefix = "") {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(Folder.File("sim.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    int Count(const std::string& prefix) { return int(SimLog(prefix).size()); }
    // Switches the line to the processor and brings it up without looking at its loader.
    void PowerUp(ITNBaseDallasProcessor* proc) {
        Pic->SetEnabled(true);
        if (proc->GetProcType() == ptSTEP)
            Pic->EnableStep(0);
        else
            Pic->EnableTemp(0);
        proc->Startup(false);
    }

    TModelFramework Model;
    TClockScale Fast{5};
    TnTest::TempFolder Folder;
    TPortTable Table;
    std::unique_ptr<TCarouselSim> Sim;
    TTestInstrument* InstrumentObject = nullptr;
    Intf<ITNInstrument> Instrument;
    Intf<ITNPicProcessor> Pic;
    Intf<ITNStepProcessor> Step;
    Intf<ITNTempProcessor> Temp;
};

TEST_F(CarouselProcessors, StartUpAndResetOfTheSeriesWithImages) {
    struct Case {
        TTNSeries Series;
        const char* Enable;
        int Selects;
        const char* StepCrcRequest;
    };
    // Selects shows a habit of the first series: its control bytes go out five times, where the
    // later series send them once.
    for (const Case& c : {Case{ser11, "PIC D8", 5, "LOADER S C 0 5FFF"}, Case{ser12, "PIC D8", 1, "LOADER S C 0 5FFF"},
                          Case{ser130S, "PIC DC", 1, "LOADER S C 0 6FFF"}}) {
        Start(c.Series, {});
        Pic->StartUp(true);
        EXPECT_TRUE(Step->GetPoweredUp());
        EXPECT_TRUE(Temp->GetPoweredUp());
        EXPECT_EQ(Step->GetFirmwareVersion(), "V2.22");
        EXPECT_EQ(Temp->GetLoaderVersion(), "DS5000 LOADER VERSION 2.3  COPYRIGHT (C) 1988,1990 DALLAS SEMICONDUCTOR");
        // The checksum reported by the loader equals that of the manager's image. That is why no
        // LOADED line appears and the request was made just once.
        EXPECT_EQ(Step->GetCRC(), dynamic_cast<TTNBaseDallasProcessor*>(Step.get())->Firmware()->GetCRC());
        EXPECT_EQ(Pic->GetActiveProc(), ptSTEP);
        EXPECT_EQ(Count("LOADED"), 0);
        EXPECT_EQ(Count(c.StepCrcRequest), 1);
        EXPECT_EQ(Count("PIC 14"), c.Selects);
        // The first thing the PIC sees is the series' enable byte; after Reset the last is 12.
        EXPECT_EQ(SimLog("PIC").front(), c.Enable);
        EXPECT_EQ(Count("FRAME S 2E"), 1); // the clock
        // The run and cycling LEDs: on the temperature processor, except in the 0 series (not set at start).
        EXPECT_EQ(Count("FRAME T 01"), c.Series == ser130S ? 0 : 2);
        Pic->Reset();
        EXPECT_FALSE(Step->GetPoweredUp());
        EXPECT_FALSE(Temp->GetPoweredUp());
        EXPECT_FALSE(Pic->GetEnabled());
        EXPECT_EQ(Pic->GetActiveProc(), ptPIC);
        EXPECT_EQ(SimLog("PIC").back(), "PIC 12");
        TearDown();
        // TearDown has dropped the reference behind this pointer. It must be null before the
        // fixture's own TearDown runs, or that would call into an object already released.
        InstrumentObject = nullptr;
        Sim.reset();
    }
}

TEST_F(CarouselProcessors, TheThirdSeriesAndPT2LackImagesButStartWithoutTheCheck) {
    for (TTNSeries series : {ser13, serPT2}) {
        Start(series, {});
        // The temperature processor is the one named, so it is checked before the step processor.
        // The failure happens in the middle of the start, hence the check that the PIC has been
        // disabled again.
        EXPECT_EQ(MessageOf<BaseRuntime::ENelkoException>([&] { Pic->StartUp(true); }),
                  std::string("The firmware manager does not have the firmware for instrument ") +
                      (series == ser13 ? "TN 1.3" : "TN PT2") + ", processor TEMP!");
        EXPECT_FALSE(Pic->GetEnabled());
        EXPECT_EQ(SimLog("PIC").back(), "PIC 12");
        // Without the loader check no image is needed, and the same PIC object can be started
        // after the failed attempt.
        Pic->StartUp(false);
        EXPECT_TRUE(Step->GetPoweredUp());
        EXPECT_EQ(SimLog("PIC").front(), series == ser13 ? "PIC DB" : "PIC DC");
        auto* step = dynamic_cast<TTNBaseDallasProcessor*>(Step.get());
        EXPECT_TRUE(step->GetDateTimeAwaitsReply());
        // The loader strings (each request paired with its own echo) are set; the image is missing.
        EXPECT_THROW(step->DefineProcValues(), BaseRuntime::ENelkoException);
        EXPECT_EQ(step->GetRequestCRCStr(), "C 0 5FFF\r");
        EXPECT_EQ(step->GetWriteMCONStr(), "W C8\r");
        EXPECT_EQ(step->GetReadMCONStrEcho(), "R \r\nC8\r\n> ");
        EXPECT_EQ(step->GetCRCReplyPattern(), "");
        // The clock set at start reads back within seconds of now.
        EXPECT_NEAR(Step->GetTimestamp(), Rtl::Now(), 5.0 / 86400.0);
        Pic->Reset();
        EXPECT_FALSE(Step->GetPoweredUp());
        EXPECT_FALSE(Temp->GetPoweredUp());
        EXPECT_EQ(SimLog("PIC").back(), "PIC 12");
        EXPECT_EQ(Count("PIC 19"), 1);
        EXPECT_EQ(Count("PIC 17"), 1);
        TearDown();
        InstrumentObject = nullptr;
        Sim.reset();
    }
}

// A checksum that differs leads to a load and then to a new comparison. The first half loads the
// right image and succeeds; the second demands a checksum that can't be met and must stop after a
// fixed number of loads.
TEST_F(CarouselProcessors, AChecksumMismatchLoadsOnceAndASecondGivesUp) {
    const std::string image = HexImage({16, 16, 16});
    WriteFile("small.hex", image);
    WriteFile("TNS4.ini", "[TN1.2 Firmware]\r\nstepfile=small.hex\r\nstepcrc=" + CrcOf(image, 0x5FFF) + "\r\nVersion=Small 1\r\n");
    Start(ser12, {}, false);
    Pic->SetEnabled(true);
    Pic->EnableStep(0);
    Step->Startup(true);
    // The number counts data records; the end record is not included.
    EXPECT_EQ(SimLog("LOADED"), (std::vector<std::string>{"LOADED S 3"}));
    EXPECT_EQ(Step->GetCRC(), CrcOf(image, 0x5FFF));
    EXPECT_EQ(Count("LOADER S W C8"), 1);
    EXPECT_EQ(Count("LOADER S R"), 1);
    EXPECT_TRUE(Step->GetPoweredUp());
    auto events = InstrumentObject->DispatcherObject->FirmwareEvents();
    // The image has 3 * 45 + 13 = 148 characters, too few for a progress step, so only the events
    // before and after the load appear.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->Version, "Small 1");
    EXPECT_TRUE(events[0]->FromFile);

    // With a checksum the loader never reports: two loads, then 9182.
    Step->ForceReset();
    Pic->EnableStep(0);
    WriteFile("TNS4.ini", "[TN1.2 Firmware]\r\nstepfile=small.hex\r\nstepcrc=0000\r\n");
    EXPECT_EQ(ErrorNoOf([&] { Step->Startup(true); }), 9182);
    // One load from the first half and two from this start.
    EXPECT_EQ(Count("LOADED"), 3);
    // On a powered-up processor the loader is not touched.
    Pic->EnableStep(0);
    Step->Startup(false);
    const int before = int(SimLog().size());
    // Once the firmware runs, the loader can't be addressed. The check is refused with 9183 before
    // anything is sent, as the unchanged length of the log shows.
    EXPECT_EQ(ErrorNoOf([&] { dynamic_cast<TTNBaseDallasProcessor*>(Step.get())->ValidateDallasLoader(); }), 9183);
    EXPECT_EQ(int(SimLog().size()), before);
}

TEST_F(CarouselProcessors, ALoaderOfAnotherVersionIsNotTakenForTheInstrumentsAndErrorsAreRead) {
    Start(ser12, {"old-loader", "first-error=20"});
    Pic->SetEnabled(true);
    Pic->EnableStep(0);
    // The banner of another loader version does not match, so the wait for it runs out. The user
    // gets the question about the connection, the version stays empty and the checksum is not
    // requested.
    const std::string message = MessageOf<DeviceModel::EWaitHandlerTimeout>([&] { Step->Startup(true); });
    EXPECT_NE(message.find("\r\nAre you sure the computer is connected to a Thermion instrument?"), std::string::npos)
        << message;
    EXPECT_EQ(Step->GetLoaderVersion(), "");
    EXPECT_EQ(Count("LOADER S C"), 0);
    // The first error of each processor: the temperature processor's numbers start at 128.
    PowerUp(Step.get());
    // A frame for the processor the line is not switched to comes back with status 58.
    {
        auto dispatch = Instrument->GetProtocolDispatch();
        TProtocolReceiver* receiver = dispatch->CreateReceiver("unselected", 3000, {0xFC}, false);
        auto frame = Instrument->GetCmdEnv()->CreateSendProtocol(0x54, 0xFC);
        // Written raw on purpose. SendProtocol would first switch the line to the addressed
        // temperature processor, and this frame is meant to arrive while the step processor is
        // selected. The receiver therefore has to be registered by hand, before the write.
        Instrument->GetCmdEnv()->Write(*frame->GetCommandData());
        auto answer = receiver->WaitForNextProtocol();
        dispatch->DestroyReceiver(receiver);
        EXPECT_EQ(answer->GetErrorCode(), 58 + 128);
    }
    EXPECT_EQ(Step->ReadError(), 20);
    PowerUp(Temp.get());
    // The simulator gives both processors the error 20. For the temperature processor 128 is
    // added, which makes 148.
    EXPECT_EQ(Temp->ReadError(), 148);
}

TEST_F(CarouselProcessors, ADamagedImageIsRefusedWithNothingWritten) {
    // The right check byte would be B8: 02 + 12 + 34 = 48, and 100 - 48 = B8, all in hex. The
    // record has 9F instead.
    WriteFile("bad.hex", ":0200000012349F\r\n:00000001FF\r\n");
    WriteFile("TNS4.ini", "[TN1.2 Firmware]\r\ntempfile=bad.hex\r\n");
    Start(ser12, {}, false);
    Pic->SetEnabled(true);
    Pic->EnableTemp(0);
    try {
        Temp->Startup(true);
        ADD_FAILURE() << "no exception";
    } catch (const EFirmwareLoad& e) {
        EXPECT_EQ(e.ErrorNo(), 9199);
        EXPECT_NE(std::string(e.what()).find("bad.hex"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("line 1"), std::string::npos);
        EXPECT_EQ(e.UserMessage(), "Unable to reload the Temp firmware!");
    }
    // The image is examined completely before the loader gets its first write or load command, so
    // a damaged file leaves the processor's memory as it was.
    EXPECT_EQ(Count("LOADER T W"), 0);
    EXPECT_EQ(Count("LOADER T L"), 0);
    EXPECT_EQ(Count("LOADED"), 0);
}

// Two sizes on either side of a progress step. Loading is the number of progress events: 399
// characters give none and 800 give two, which fits one step for each full 400 characters.
TEST_F(CarouselProcessors, ImagesOf399And800BytesAndTheirEvents) {
    struct Case {
        std::vector<int> Records;
        std::size_t Bytes;
        int Loading;
    };
    Start(ser12, {}, false);
    Pic->SetEnabled(true);
    Pic->EnableStep(0);
    auto* step = dynamic_cast<TTNBaseDallasProcessor*>(Step.get());
    int loads = 0;
    for (const Case& c : {Case{{90, 90}, 399, 0}, Case{{125, 125, 124}, 800, 2}}) {
        const std::string image = HexImage(c.Records);
        ASSERT_EQ(image.size(), c.Bytes);
        WriteFile("img.hex", image);
        WriteFile("TNS4.ini", "[TN1.2 Firmware]\r\nstepfile=img.hex\r\n");
        // Reads the INI file again, so the image written in this round is used. LoadFirmware is
        // then called directly, without a checksum comparison before it.
        step->DefineProcValues();
        InstrumentObject->DispatcherObject->Events.clear();
        step->LoadFirmware();
        auto events = InstrumentObject->DispatcherObject->FirmwareEvents();
        // One event before, one after, and the progress events between them, numbered from 1.
        // Total is announced in the first event, and the last one ends at that number.
        ASSERT_EQ(int(events.size()), 2 + c.Loading);
        EXPECT_EQ(events.front()->Stage, DeviceModel::intXRL::fwBeforeLoad);
        EXPECT_EQ(events.front()->Total, c.Loading);
        EXPECT_EQ(events.front()->Subject, "Step processor");
        EXPECT_EQ(events.front()->Title, "Thermion Firmware Loader");
        EXPECT_EQ(events.back()->Stage, DeviceModel::intXRL::fwAfterLoad);
        EXPECT_EQ(events.back()->Position, c.Loading);
        EXPECT_EQ(events.back()->Status, "Finishing...");
        for (int i = 1; i <= c.Loading; ++i) EXPECT_EQ(events[std::size_t(i)]->Position, i);
        ++loads;
        EXPECT_EQ(Count("LOADED S " + std::to_string(c.Records.size())), 1);
    }
    EXPECT_EQ(Count("LOADED"), loads);
}

TEST_F(CarouselProcessors, PowerUpOfTheFirstSeriesTakesTheRepliesThatCome) {
    // Five power-up bytes are sent, but the simulator answers at most three of them. The power-up
    // must make do with the replies that come instead of insisting on one for each byte.
    Start(ser11, {"powerup-max=3", "version=V1.1"});
    Pic->SetEnabled(true);
    EXPECT_EQ(SimLog("PIC"), std::vector<std::string>(5, "PIC D8"));
    Pic->EnableTemp(0);
    Temp->PowerUp();
    EXPECT_TRUE(Temp->GetPoweredUp());
    EXPECT_EQ(Temp->GetFirmwareVersion(), "V1.1");
    EXPECT_EQ(Count("PIC 16"), 5);
    // The first series' reset: five bytes, its own number when not enabled.
    Temp->ForceReset();
    EXPECT_EQ(Count("PIC 17"), 5);
    // The reset has left the processor not enabled, so both calls are refused. The numbers differ
    // from the 9014 and 9175 that the step processor of the second series gives in the next test.
    EXPECT_EQ(ErrorNoOf([&] { Temp->ForceReset(); }), 9197);
    EXPECT_EQ(ErrorNoOf([&] { Temp->PowerUp(); }), 9176);
}

TEST_F(CarouselProcessors, ChecksOfEnabledPoweredUpAndSwitching) {
    Start(ser12, {"no-prompt=-1"});
    std::string failure;
    // Nothing is enabled yet, and each call has its own number for that, so an error report tells
    // which operation was tried too early.
    EXPECT_EQ(ErrorNoOf([&] { Step->RequestPrompt(failure); }), 9180);
    EXPECT_EQ(ErrorNoOf([&] { Step->ForceReset(); }), 9014);
    EXPECT_EQ(ErrorNoOf([&] { Step->PowerUp(); }), 9175);
    EXPECT_EQ(ErrorNoOf([&] { Step->Heartbeat(); }), 9013);
    // A processor that is not powered up is switched to without a prompt.
    Pic->SetEnabled(true);
    Pic->EnableStep(0);
    EXPECT_EQ(Count("FRAME S FC"), 0);
    Step->Startup(false);
    // Now powered up, but the simulator gives no prompt. Heartbeat throws 9015 where HasHeartbeat
    // answers false for the same silence.
    EXPECT_EQ(ErrorNoOf([&] { Step->Heartbeat(); }), 9015);
    EXPECT_FALSE(Step->HasHeartbeat());
    Pic->EnableTemp(0);
    try {
        // The step processor is powered up by now, so a switch back to it is confirmed by a
        // prompt. None comes, and the switch is given up after three attempts, each with a
        // numbered line in the exception's text.
        Pic->EnableStep(0);
        ADD_FAILURE() << "no exception";
    } catch (const EProcessorSwitchFailed& e) {
        EXPECT_EQ(e.ErrorNo(), 9181);
        EXPECT_EQ(e.UserMessage(), "Unable to switch to the Step processor!");
        const std::string log = e.what();
        EXPECT_EQ(log.rfind("Attempt 1: ", 0), 0u) << log;
        EXPECT_NE(log.find("\r\nAttempt 3: "), std::string::npos) << log;
        // The text ends with its last attempt, without a line break left over from joining the
        // lines.
        EXPECT_NE(log.back(), '\n');
    }
    EXPECT_EQ(Count("PIC 15"), 4); // the first switch, then three attempts
}

TEST_F(CarouselProcessors, StepCommands) {
    // 65791 is 0x100FF and does not fit into 16 bits, so a reply cut to two bytes would be
    // noticed.
    Start(ser12, {"stats=7,65791"});
    PowerUp(Step.get());
    Step->ActivateHome(0);
    std::int32_t runs = 0;
    std::uint32_t measurements = 0;
    Step->QueryStatistics(runs, measurements);
    EXPECT_EQ(runs, 7);
    EXPECT_EQ(measurements, 65791u);
    Step->SetCalibrationMode(true);
    Step->SetMoveCarousel(1, 2);
    // Decides what InitMoveConstantly sends: with the setting on it is the frame 31 2021 in the
    // list below.
    InstrumentObject->MoveConstantly = true;
    Step->InitMoveConstantly();
    Step->SetLED(5, 7);
    dynamic_cast<TTNStepProcessor*>(Step.get())->SetUseLEDWarmup(false);
    Step->SetLED(9);
    EXPECT_FALSE(Step->GetLEDHeated());
    dynamic_cast<TTNStepProcessor*>(Step.get())->SetTimeToHeatLED(0);
    EXPECT_TRUE(Step->GetDoneLEDHeating());
    // Switching the LED off resets the heating state: there is nothing left to heat, so heating
    // counts as done, while the question whether the LED is heated becomes an error, 9187.
    Step->TurnOffLED();
    EXPECT_TRUE(Step->GetDoneLEDHeating());
    EXPECT_EQ(ErrorNoOf([&] { Step->GetLEDHeated(); }), 9187);
    Step->StartRun();
    Step->EndProgram();
    Step->Add10MoreCycles();
    // 224 plus the offset of 32 does not fit into a byte. It is refused before sending, so no
    // frame for it appears in the list below.
    EXPECT_THROW(Step->ControlTemp(224), Rtl::ERangeError);
    auto setting = Step->SetPhotometerParameters({100, 200, 300}, pmtCalGain);
    EXPECT_TRUE(setting.Valid);
    EXPECT_EQ(setting.Values1, (TTNGainArray{100, 200, 300}));
    EXPECT_EQ(setting.Value3, 1);
    // Three gains are required. Two are refused, again without a frame.
    EXPECT_EQ(ErrorNoOf([&] { Step->SetPhotometerParameters({1, 2}, pmtGain); }), 9189);
    EXPECT_EQ(Step->GetPhotometerFirmware(), "");
    EXPECT_EQ(Step->ReadEEPROMByte(0, 112), 5);
    // Frames in the order of the calls, data with the offset of 32. Numbers above a byte's range
    // go as quotient and remainder of 210: the gain 300 is 1 and 90, sent as 21 7A, while 100 is 0
    // and 100, sent as 20 84. The clock's data varies with the time, so it is taken from the log
    // itself, after the 11 characters of the prefix.
    EXPECT_EQ(SimLog("FRAME S"), (std::vector<std::string>{
                                     "FRAME S 2E " + SimLog("FRAME S 2E").front().substr(11), "FRAME S 1A 20",
                                     "FRAME S 2B 20", "FRAME S 06 21", "FRAME S 31 2122", "FRAME S 31 2021",
                                     "FRAME S 1C 2527", "FRAME S 1C 29", "FRAME S 07 4040", "FRAME S F1 22",
                                     "FRAME S F1 24", "FRAME S F1 2B", "FRAME S 0A 21208420E8217A", "FRAME S 1E 202090"}));
}

TEST_F(CarouselProcessors, ThirdSeriesStepCommandsAndSignalStrengths) {
    Start(ser130S, {"photo-gain-stuck"});
    PowerUp(Step.get());
    Step->SetLED(5, 7); // waits for its reply in this series
    // In this series the LED is switched off by the command 1C with a zero value (1C 2520), where
    // the second series sends 07 4040.
    Step->TurnOffLED();
    auto zero = Rtl::Supports<ITN130SStepProcessor>(Step);
    zero->SetRunLED(true);
    zero->SetCyclingLED(false);
    zero->StartRun130S();
    EXPECT_NE(Step->GetPhotometerFirmware().find("$0000"), std::string::npos);
    // The simulator's gain does not change, so the adjustment fails.
    EXPECT_EQ(MessageOf<EPhotometerGain>([&] { Step->SetPhotometerSignalStrengths("470", "X1500", "X1500", "X1500"); }),
              "Failed to set photometer signal strengths!");
    const auto photo = SimLog("PHOTO");
    ASSERT_GE(photo.size(), 5u);
    // The failure does not skip the closing steps: the photometer still gets its last command and
    // the step processor the frame 39 20. It must not be left in the state entered for the
    // adjustment.
    EXPECT_EQ(photo.back(), "PHOTO *SRES");
    EXPECT_EQ(SimLog("FRAME S").back(), "FRAME S 39 20");
    EXPECT_EQ(Count("FRAME S 39 23"), 1);
    EXPECT_EQ(Count("FRAME S 1C 2527"), 1);
    EXPECT_EQ(Count("FRAME S 1C 2520"), 1);
    // The first byte tells the two LEDs apart, 20 for run and 21 for cycling, and the second is on
    // or off: run on is 2021, cycling off is 2120.
    EXPECT_EQ(Count("FRAME S 01 2021"), 1);
    EXPECT_EQ(Count("FRAME S 01 2120"), 1);
    EXPECT_EQ(Count("FRAME S F1 22"), 1);
}

TEST_F(CarouselProcessors, LidFanAndTemperatureCommands) {
    WriteFile("TNS4.ini", "[TempParameter20]\r\nParam12=420\r\nParam3=7\r\n");
    Start(ser130S, {"lid=locked", "lid-timeouts=1", "fan=2", "mparams=320,2,1", "serials=258,255", "eeprom=6"});
    EXPECT_EQ(dynamic_cast<TTNTempProcessor*>(Temp.get())->FanCountLimit(), 500);
    PowerUp(Temp.get()); // the start-up reads the fan limit from the EEPROM
    // The limit is 500 until the processor has been started. The EEPROM byte 6 then makes it 600,
    // so the byte counts in hundreds.
    EXPECT_EQ(dynamic_cast<TTNTempProcessor*>(Temp.get())->FanCountLimit(), 600);
    Temp->UpdateLidLockStatus();
    EXPECT_TRUE(Temp->GetLidIsLocked());
    // Unlocking first waits for the fan and is tried again when no reply comes, with a new wait
    // for the fan before the second try.
    Temp->UnlockLid(); // the first unlock times out, the fan stops after two queries
    EXPECT_FALSE(Temp->GetLidIsLocked());
    Temp->LockLid();
    EXPECT_TRUE(Temp->GetLidIsLocked());
    Temp->UpdateLidOpenStatus();
    EXPECT_FALSE(Temp->GetLidIsOpen());
    Temp->ReadMeasurementParams();
    auto* temp = dynamic_cast<TTNTempProcessor*>(Temp.get());
    EXPECT_DOUBLE_EQ(temp->MeasurementOffset(), 10.0);
    EXPECT_DOUBLE_EQ(temp->MeasurementGain(), 2.0);
    std::uint32_t meter = 0, photometer = 0;
    Temp->ReadSerialNumbers(meter, photometer);
    EXPECT_EQ(meter, 258u);
    EXPECT_EQ(photometer, 255u);
    Temp->InitCapillarySize();
    Temp->InitTemperatureParams();
    // The temperature is rounded to whole degrees: 95.4 becomes 95, sent as 7F with the offset.
    // 223.6 rounds up to 224, beyond what the offset allows.
    Temp->StartConstantTempReadings(95.4);
    EXPECT_THROW(Temp->StartConstantTempReadings(223.6), Rtl::ERangeError);
    Temp->SwitchRunMode(true);
    EXPECT_EQ(Count("FRAME T 1C 20"), 1);
    // Each parameter goes as its number followed by its value as quotient and remainder of 210.
    // Parameter 12 with 420 is 2C, 22 20; parameter 3 with 7 is 23, 20 27.
    EXPECT_EQ(Count("FRAME T 0A 2C2220232027"), 1);
    EXPECT_EQ(Count("FRAME T 10 7F"), 1);
    EXPECT_EQ(Count("FRAME T 0D 21"), 1);
    EXPECT_EQ(Count("FRAME T 2D 21"), 2);
    // The fan: three queries before the unlock that timed out, one before the next.
    EXPECT_EQ(Count("FRAME T 06 20"), 4);
}

TEST_F(CarouselProcessors, LidAndFanFailures) {
    Start(ser12, {"lid=stuck-unlocked", "fan=-1"});
    PowerUp(Temp.get());
    EXPECT_EQ(MessageOf<EDallasProcessor>([&] { Temp->LockLid(); }), "Unable to lock instrument lid!");
    // The lid's state is read back after each command, and three attempts are made before giving
    // up. The data 20 locks and 21 unlocks.
    EXPECT_EQ(Count("FRAME T 2D 20"), 3);
    EXPECT_EQ(ErrorNoOf([&] { dynamic_cast<TTNTempProcessor*>(Temp.get())->WaitForFanToStop(); }), 9193);
    EXPECT_EQ(MessageOf<EFanStopTimeout>([&] { dynamic_cast<TTNTempProcessor*>(Temp.get())->WaitForFanToStop(); }),
              "Timed out after 30 seconds while waiting for fan to stop!");
    // An instrument without a lid lock must not be sent lock commands. The call then returns
    // quietly and the log does not grow.
    InstrumentObject->HasLidLock = false;
    const int before = int(SimLog().size());
    Temp->LockLid();
    EXPECT_EQ(int(SimLog().size()), before);
}

TEST_F(CarouselProcessors, ALidThatStaysLockedAndADivisorOfZero) {
    Start(ser12, {"lid=stuck-locked", "mparams=0,1,0"});
    PowerUp(Temp.get());
    EXPECT_EQ(ErrorNoOf([&] { Temp->UnlockLid(); }), 9192);
    // Three attempts here too, as for locking.
    EXPECT_EQ(Count("FRAME T 2D 21"), 3);
    // The divisor 0 is refused with 9200 before it can be used. The offset still reads 1.0
    // although the simulator gave 0, while the divisor that was read is kept.
    EXPECT_EQ(ErrorNoOf([&] { Temp->ReadMeasurementParams(); }), 9200);
    auto* temp = dynamic_cast<TTNTempProcessor*>(Temp.get());
    EXPECT_DOUBLE_EQ(temp->MeasurementOffset(), 1.0);
    EXPECT_DOUBLE_EQ(temp->MeasurementGain(), 1.0);
    EXPECT_DOUBLE_EQ(temp->MeasurementDivisor(), 0.0);
}

// The run programs as the family's model makes them.
Intf<ITNRunProgramList> NewPrograms(std::initializer_list<int> segmentCounts) {
    Intf<BaseModel::IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
        &TTNRunProgramList::StaticClass(), nullptr, std::string());
    Intf<ITNRunProgramList> programs = Rtl::Supports<ITNRunProgramList>(root);
    if (!programs) return nullptr;
    Intf<BaseModel::IEMList> list = Rtl::As<BaseModel::IEMList>(root);
    while (list->GetCount() > 0) list->Delete(0, true); // a new list starts with a program of its own
    for (int count : segmentCounts) {
        Intf<BaseModel::IEMRunProgram> program = programs->CreateProgram();
        program->SetCycles(40);
        // A new program brings segments of its own, just as the list brings a program. They are
        // removed so that the counts are exactly those asked for.
        Intf<BaseModel::IEMList> segments = Rtl::As<BaseModel::IEMList>(program->GetSegments());
        while (segments->GetCount() > 0) segments->Delete(0, true);
        list->Add(Rtl::As<BaseModel::IEMRoot>(program).get());
        for (int s = 0; s < count; ++s) {
            Intf<BaseModel::IEMRunSegment> segment = program->CreateSegment();
            segment->SetTarget(95);
            segment->SetHold(30);
            segment->SetSlope(20.0);
            segment->SetStepDelay(0);
            segment->SetStepSize(0);
            segment->SetTarget2(0);
            Rtl::As<BaseModel::IEMList>(program->GetSegments())->Add(Rtl::As<BaseModel::IEMRoot>(segment).get());
        }
    }
    return programs;
}

TEST_F(CarouselProcessors, RunProgramLines) {
    Start(ser12, {});
    PowerUp(Temp.get());
    // The family's segments take their slope limits from its model extension.
    ASSERT_TRUE(Model.Framework.Load("KORAL_Instrument_Mgr"));
    // Both extensions must be loaded before the programs are made, because the objects are created
    // by the model as it stands at that moment.
    ASSERT_TRUE(Model.Framework.Load("TNS4_Experiment_Model"));
    Intf<ITNRunProgramList> programs = NewPrograms({3, 2});
    ASSERT_TRUE(programs);
    Intf<BaseModel::IEMRunSegment> last = programs->GetPrograms(1)->GetSegments()->GetSegments(1);
    EXPECT_TRUE(Rtl::Supports<ITNRunSegment>(last));
    EXPECT_TRUE(Rtl::Supports<ITNRunProgram>(programs->GetPrograms(1)));
    Pic->LoadRunProtocol(programs.get());
    const auto lines = SimLog("FRAME T 08");
    // One head line for each program and one line for each segment: 1 + 3 + 1 + 2 = 7.
    ASSERT_EQ(lines.size(), 7u);
    // All bytes carry the offset of 32. The line number 0, then the total of 7 lines, which only
    // this first line has, then 40 cycles (48) and 3 segments (23).
    EXPECT_EQ(lines[0], "FRAME T 08 20274820232020202020");
    EXPECT_EQ(lines[1], "FRAME T 08 217F203EFF20202020");
    EXPECT_EQ(lines[4], "FRAME T 08 244820222020202020");
    // A character beyond a byte stops the download at its line.
    last->SetTarget(300);
    EXPECT_THROW(Pic->LoadRunProtocol(programs.get()), Rtl::ERangeError);
    // The target 300 belongs to the last line. Lines are coded and sent one after the other, so
    // the six before it have already gone out when the error is raised.
    EXPECT_EQ(SimLog("FRAME T 08").size(), 7u + 6u);
}

} // namespace CarouselProcessorLineTests

// ---- The series: sub-classes, detector, carousel and the rules of the connection

namespace CarouselSeriesTests {

using namespace TNModel;
using CarouselTesting::TModelFramework;
using CarouselTesting::TTestInstrument;
using Rtl::Intf;
using TnTest::MessageOf;

// No simulator here: sub-classes, detector and carousel are made through the experiment model and
// examined as plain objects.
class CarouselSeries : public ::testing::Test {
protected:
    void SetUp() override {
        Model.Start();
        ASSERT_TRUE(Model.Service);
    }
    static Intf<BaseModel::IEMRoot> Make(Rtl::TClass cls) {
        return BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(cls, nullptr, std::string());
    }
    // Sets name and channels by hand, as a bare object from the model has neither the name nor the
    // channels of a particular series.
    static Intf<ITNInstrumentSubClass> SubClass(Rtl::TClass cls, const std::string& name, std::int32_t channels) {
        Intf<BaseModel::IEMRoot> root = Make(cls);
        Rtl::Supports<BaseModel::IEMNamedObject>(root)->SetName(name);
        Rtl::Supports<DeviceModel::intZDInstrument::IEMInstrumentSubClass>(root)->SetChannels(channels);
        return Rtl::Supports<ITNInstrumentSubClass>(root);
    }
    TModelFramework Model;
};

// Class is a function and not the class itself, so a table can name a class without fetching it
// until the row is used.
struct TSeriesRow {
    Rtl::TClass (*Class)();
    const char* Name;
    std::int32_t Channels;
    bool ReadOnlyMove;
    std::int32_t LEDMeasure;
    bool LEDWarmup;
    bool Handler13;
    std::vector<std::int32_t> Waves; // for the LED measure settings -1 .. 5
};

Rtl::TClass Sub11() { return &TTN11InstrumentSubClass::StaticClass(); }
Rtl::TClass Sub12() { return &TTNInstrumentSubClass::StaticClass(); }
Rtl::TClass Sub13() { return &TTN13InstrumentSubClass::StaticClass(); }
Rtl::TClass Sub130S() { return &TTN130SeriesInstrSubClass::StaticClass(); }

TEST_F(CarouselSeries, EachSeriesHasItsDefaultsChannelsAndErrorTable) {
    const std::vector<TSeriesRow> rows = {
        {Sub11, "TN 1.1", 3, false, 0, false, false, {3, 3, 3, 3, 3, 3, 3}},
        {Sub12, "TN 1.2", 3, true, 0, false, false, {3, 3, 3, 3, 3, 3, 3}},
        {Sub13, "TN 1.3", 6, true, 1, true, true, {0, 6, 6, 6, 12, 6, 0}},
        {Sub13, "TN PT2", 6, true, 1, true, true, {0, 6, 6, 6, 12, 6, 0}},
        {Sub130S, "TN 1.3 0S", 6, true, 1, false, true, {6, 6, 6, 6, 6, 6, 6}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        auto sub = SubClass(row.Class(), row.Name, row.Channels);
        ASSERT_TRUE(sub);
        EXPECT_EQ(sub->GetMoveCarouselIsReadOnly(), row.ReadOnlyMove);
        EXPECT_TRUE(sub->GetDefMoveCarousel());
        EXPECT_EQ(sub->GetDefLEDMeasure(), row.LEDMeasure);
        EXPECT_EQ(sub->GetDefLEDWarmup(), 1);
        EXPECT_EQ(sub->GetUseLEDWarmup(), row.LEDWarmup);
        EXPECT_TRUE(sub->GetHasLidLock());
        ASSERT_TRUE(sub->GetErrorHandler());
        // Exactly one of the two casts must succeed. A handler of the third series must therefore
        // not derive from the first one's class, or both would be true.
        const bool is13 = dynamic_cast<TTN13ErrorHandler*>(sub->GetErrorHandler().get()) != nullptr;
        const bool is11 = dynamic_cast<TTNErrorHandler*>(sub->GetErrorHandler().get()) != nullptr;
        EXPECT_EQ(is13, row.Handler13);
        EXPECT_EQ(is11, !row.Handler13);
        // The setting -1 is at index 0 of Waves. The third series answers 0 outside the settings 0
        // to 4 and twice its 6 channels at setting 3; the other classes return their channel count
        // for any setting tried here.
        for (std::int32_t led = -1; led <= 5; ++led)
            EXPECT_EQ(sub->GetDetectionWaveLengths(led), row.Waves[led + 1]) << led;
    }
    auto sub = SubClass(Sub11(), "TN 1.1", 3);
    sub->SetHasLidLock(false);
    EXPECT_FALSE(sub->GetHasLidLock());
}

// The class decides which names are accepted and the name picks the PIC model. Names are compared
// exactly, so "tn 1.2" is refused. The two refusing classes have separate numbers, 9206 and 9207,
// while the last class takes any name.
TEST_F(CarouselSeries, TheSubClassNamePicksThePicModelsAndAnotherNameIsRefused) {
    auto* instrumentObject = Rtl::New<TTestInstrument>();
    Intf<ITNInstrument> instrument(static_cast<ITNInstrument*>(instrumentObject));
    struct TPicRow {
        Rtl::TClass (*Class)();
        const char* Name;
        std::function<bool(ITNPicProcessor*)> IsExpected;
        int ErrorNo;
    };
    const std::vector<TPicRow> rows = {
        {Sub11, "TN 1.1", [](ITNPicProcessor* p) { return dynamic_cast<TTN11PicProcessor*>(p) != nullptr; }, 0},
        {Sub12, "TN 1.2", [](ITNPicProcessor* p) { return dynamic_cast<TTN12PicProcessor*>(p) != nullptr; }, 0},
        {Sub12, "TN 1.3", nullptr, 9206},
        {Sub12, "tn 1.2", nullptr, 9206},
        {Sub13, "TN 1.3", [](ITNPicProcessor* p) {
             // A cast to the third series' class would also accept models derived from it, so the
             // PT2 model has to be ruled out explicitly. The PT2 row does the same for the 0
             // series.
             return dynamic_cast<TTN13PicProcessor*>(p) && !dynamic_cast<TTNPT2PicProcessor*>(p);
         }, 0},
        {Sub13, "TN PT2", [](ITNPicProcessor* p) {
             return dynamic_cast<TTNPT2PicProcessor*>(p) && !dynamic_cast<TTN130SPicProcessor*>(p);
         }, 0},
        {Sub13, "TN 1.2", nullptr, 9207},
        {Sub130S, "anything", [](ITNPicProcessor* p) { return dynamic_cast<TTN130SPicProcessor*>(p) != nullptr; }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        auto sub = SubClass(row.Class(), row.Name, 3);
        if (row.ErrorNo) {
            EXPECT_EQ(TnTest::ErrorNoOf([&] { sub->CreatePicProcessor(instrument.get()); }), row.ErrorNo);
            EXPECT_EQ(MessageOf<DeviceModel::intZDInstrument::EInstrument>(
                          [&] { sub->CreatePicProcessor(instrument.get()); }),
                      std::string("Unhandled instrument subclass identified: \"") + row.Name + "\"!");
            continue;
        }
        auto pic = sub->CreatePicProcessor(instrument.get());
        ASSERT_TRUE(pic);
        EXPECT_TRUE(row.IsExpected(pic.get()));
        EXPECT_TRUE(pic->GetStep());
        EXPECT_TRUE(pic->GetTemp());
        pic->Finalize();
    }
}

TEST_F(CarouselSeries, ARunThreadWithoutTheRunThreadClassIsAnInternalError) {
    // The package assigns its run thread when it loads.
    const TTNRunThreadFactory loaded = TNRunThreadClass.load();
    ASSERT_NE(loaded, nullptr);
    TNRunThreadClass = nullptr;
    auto sub = Rtl::Supports<DeviceModel::intZDInstrument::IEMInstrumentSubClass>(
        SubClass(Sub13(), "TN 1.3", 6));
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { sub->CreateRunThread(nullptr); }),
              "TNRunThreadClass has not been assigned!");
    TNRunThreadClass = loaded;
    // A run without an instrument gets no run thread.
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { sub->CreateRunThread(nullptr); }),
              "The run has no instrument to run on!");
}

TEST_F(CarouselSeries, TheDetectorTakesOnlyCarouselSubClassesAndTheCarouselHas32Positions) {
    auto detector = Rtl::Supports<DeviceModel::intZDInstrument::IEMInstrumentDetector>(
        Make(&TTNInstrumentDetector::StaticClass()));
    ASSERT_TRUE(detector);
    // Null is answered with false and not with an exception. The base class below is refused
    // because it lacks the carousel's own interface.
    EXPECT_FALSE(detector->SupportsSubClass(nullptr));
    auto other = Rtl::Supports<DeviceModel::intZDInstrument::IEMInstrumentSubClass>(
        Make(&DeviceModel::impZDInstrument::TEMInstrumentSubClass::StaticClass()));
    EXPECT_FALSE(detector->SupportsSubClass(other.get()));
    auto ours = Rtl::Supports<DeviceModel::intZDInstrument::IEMInstrumentSubClass>(SubClass(Sub12(), "TN 1.2", 3));
    EXPECT_TRUE(detector->SupportsSubClass(ours.get()));

    auto carousel = Rtl::Supports<ITNCarousel>(Make(&TTNCarousel::StaticClass()));
    ASSERT_TRUE(carousel);
    EXPECT_EQ(carousel->GetPositionCount(), 32);
    EXPECT_EQ(carousel->GetCapillarySize(), cs20);
    carousel->SetCapillarySize(cs100);
    EXPECT_EQ(carousel->GetCapillarySize(), cs100);
}

// Whatever belongs to the series comes from the class when a sub-class is read back. The lid lock
// set to false is not stored, so the copy has the default true again.
TEST_F(CarouselSeries, ASubClassStoresOnlyTheBasePartAndKeepsItsSeriesDefaultsWhenRead) {
    auto stored = SubClass(Sub13(), "TN PT2", 6);
    auto storedSub = Rtl::Supports<DeviceModel::intZDInstrument::IEMInstrumentSubClass>(stored);
    storedSub->SetMaxSamples(32);
    stored->SetHasLidLock(false);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(storedSub.get(), true, true, false, 1);
    EXPECT_EQ(xml.find("LidLock"), std::string::npos);
    auto read = SubClass(Sub13(), "", 0);
    auto readSub = Rtl::Supports<DeviceModel::intZDInstrument::IEMInstrumentSubClass>(read);
    BaseStore::uZDXML::XMLStringToObject(xml, readSub.get(), nullptr, true, false, true);
    EXPECT_EQ(Rtl::Supports<BaseModel::IEMNamedObject>(read)->GetName(), "TN PT2");
    EXPECT_EQ(readSub->GetMaxSamples(), 32);
    // Channels and version are the registering extension's, not stored.
    EXPECT_EQ(readSub->GetChannels(), 0);
    EXPECT_TRUE(read->GetHasLidLock());
    EXPECT_EQ(read->GetDefLEDMeasure(), 1);
    // Still 12 with a channel count of 0, so the doubled number at setting 3 does not come from
    // the channels of the object.
    EXPECT_EQ(read->GetDetectionWaveLengths(3), 12);
}

// The stored setting counts only where the series lets the user change it. In the first series it
// is taken as it is; where it is read-only the series' default, true, wins over a stored false.
TEST_F(CarouselSeries, TheMoveCarouselSettingFollowsTheSeries) {
    struct TRow {
        Rtl::TClass (*Class)();
        const char* Name;
        bool Stored;
        bool Expected;
    };
    for (const TRow& row : std::vector<TRow>{{Sub11, "TN 1.1", false, false},
                                             {Sub11, "TN 1.1", true, true},
                                             {Sub12, "TN 1.2", false, true},
                                             {Sub13, "TN 1.3", false, true}}) {
        auto sub = SubClass(row.Class(), row.Name, 3);
        EXPECT_EQ(EffectiveMoveCarousel(sub.get(), row.Stored), row.Expected) << row.Name << " " << row.Stored;
    }
    EXPECT_FALSE(EffectiveMoveCarousel(nullptr, false));
    // Checked when compiling: both flags must remain atomic, so that reading them from other
    // threads stays well defined.
    static_assert(std::is_same_v<decltype(DebugAssumeCurrentSubClassIsCorrect), std::atomic<bool>>);
    static_assert(std::is_same_v<decltype(DebugUseQuickConnect), std::atomic<bool>>);
}

TEST(CarouselConnectionRules, LoaderAnswersAndIdentificationSequences) {
    EXPECT_TRUE(IsLoaderAnswer(TNLoaderBanner));
    // The words of the banner play no part: a text with the right ending is taken, and the
    // banner's own words without that ending are not.
    EXPECT_TRUE(IsLoaderAnswer("x\r\n\r\n"));
    EXPECT_FALSE(IsLoaderAnswer("\r\nDS5000 LOADER VERSION 2.3"));
    EXPECT_FALSE(IsLoaderAnswer("\r"));
    EXPECT_FALSE(IsLoaderAnswer(""));
    const auto& sequences = TNIdentSequences();
    ASSERT_EQ(sequences.size(), 4u);
    const std::vector<std::string> names = {"TN 1.1", "TN 1.2", "TN 1.3", "TN 1.3 0S"};
    const std::vector<std::uint8_t> enable = {0x12, 0xD8, 0xDB, 0xDC};
    // Each sequence opens with a byte of its own and ends with a carriage return, the request that
    // the loader answers with its banner. Only the first series needs pauses, 900 ms in total, and
    // it starts with four bytes where one is checked in the others.
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        EXPECT_EQ(sequences[i].SubClassName, names[i]);
        EXPECT_EQ(sequences[i].Steps.front().Bytes.front(), enable[i]);
        EXPECT_EQ(sequences[i].Steps.back().Bytes, std::vector<std::uint8_t>{'\r'});
        std::int32_t pauses = 0;
        for (const auto& step : sequences[i].Steps) pauses += step.PauseMs;
        EXPECT_EQ(pauses, i == 0 ? 900 : 0);
    }
    EXPECT_EQ(sequences[0].Steps[0].Bytes.size(), 4u);
}

TEST(CarouselConnectionRules, GarbageTextsAndStoredCommItemForms) {
    // 10:11:12.345 of some day.
    const double time = 45000.0 + (10 * 3600000.0 + 11 * 60000.0 + 12345.0) / 86400000.0;
    EXPECT_EQ(GarbageText(time, 0x41), "10:11:12.345>Garbage: \"A\" 65 $41");
    // A control character is left out together with its quotes, which leaves two spaces before the
    // number. 0x7F is treated alike, while bytes above it are shown as they are.
    EXPECT_EQ(GarbageText(time, 0x07), "10:11:12.345>Garbage:  7 $7");
    EXPECT_EQ(GarbageText(time, 0x7F), "10:11:12.345>Garbage:  127 $7f");
    // Skips the 22 characters of the time and the word before the byte, so the comparison begins
    // at the quoted character.
    EXPECT_EQ(GarbageText(time, 0xC8).substr(22), "\"\xC8\" 200 $c8");

    EXPECT_EQ(CommDataToHex({0x12, 0xAB}), "12AB");
    EXPECT_EQ(CommDataToHex({}), "");
    // A single digit left at the end is dropped without an error. A character that is not a hex
    // digit raises one, as "1G" shows.
    EXPECT_EQ(CommDataFromHex("12AB5"), (std::vector<std::uint8_t>{0x12, 0xAB}));
    EXPECT_EQ(CommDataFromHex("0aff"), (std::vector<std::uint8_t>{0x0A, 0xFF}));
    EXPECT_TRUE(CommDataFromHex("").empty());
    EXPECT_THROW(CommDataFromHex("1G"), Rtl::EConvertError);
    const std::vector<std::pair<std::string, TProcType>> names = {
        {"Pic", ptPIC}, {"Step", ptSTEP}, {"Temp", ptTEMP}, {"Photo", ptPHOTOMETER}, {"step", ptPIC}, {"", ptPIC}};
    // The names are compared with their case, and whatever is not recognised, the empty name
    // included, becomes the PIC.
    for (const auto& [name, type] : names) EXPECT_EQ(ProcTypeOfName(name), type) << name;
}

} // namespace CarouselSeriesTests

// ---- Operation log, communication log and the older communication item

namespace CarouselLogTests {

using namespace TNModel;
using CarouselTesting::ParsedFrame;
using CarouselTesting::ReturnBytes;
using CarouselTesting::TModelFramework;
using Rtl::Intf;

class CarouselLogs : public ::testing::Test {
protected:
    void SetUp() override {
        Model.Start();
        ASSERT_TRUE(Model.Service);
    }
    // Creates the object through the model, as the application would, and returns it as its class,
    // so tests can reach members that the interface does not offer.
    template <class T>
    static Intf<T> Make() {
        Intf<BaseModel::IEMRoot> made =
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&T::StaticClass(), nullptr, std::string());
        return Intf<T>(dynamic_cast<T*>(made->GetObject()));
    }
    static std::string Xml(Rtl::IInterface* obj) {
        return BaseStore::uZDXML::ObjectToXMLString(obj, true, true, false, 1);
    }
    static void Read(const std::string& xml, Rtl::IInterface* obj) {
        BaseStore::uZDXML::XMLStringToObject(xml, obj, nullptr, true, false, true);
    }
    TModelFramework Model;
};

// The log holds ten items. The eleventh pushes out the oldest, so index 0 is "Run 2" and index 9
// is "Run 11".
TEST_F(CarouselLogs, TheEleventhRunDropsTheOldestItemAndIsActive) {
    auto log = Make<TTNOperationLog>();
    ASSERT_TRUE(log);
    for (int run = 1; run <= 11; ++run) {
        auto item = log->CreateLogItem("Run " + std::to_string(run), "admin", run, "uid" + std::to_string(run),
                                       {0, 0});
        ASSERT_TRUE(item);
        EXPECT_TRUE(log->GetIsActive());
        // Both sides are turned into the same interface before comparing, since the class and its
        // interfaces may have different addresses.
        EXPECT_EQ(log->GetActiveLog().get(), static_cast<DeviceModel::intZDInstrument::IEMOperationLogItem*>(item.get()));
        EXPECT_EQ(item->GetSamples(), run);
        EXPECT_EQ(item->GetUser(), "admin");
        EXPECT_EQ(item->GetExperimentObjectId(), "uid" + std::to_string(run));
        // A new item only while no item is active.
        EXPECT_THROW(log->CreateLogItem("refused", "admin", 1, "x", {0, 0}), Rtl::Exception);
        // Without this the next round could not create its item, as the refused call above shows.
        log->Deactivate();
    }
    ASSERT_EQ(log->GetCount(), 10);
    EXPECT_EQ(log->GetItems(0)->GetExperimentName(), "Run 2");
    EXPECT_EQ(log->GetItems(9)->GetExperimentName(), "Run 11");
}

TEST_F(CarouselLogs, EntriesCarryTheirSenderProcessorCommandAndTime) {
    auto log = Make<TTNOperationLog>();
    const std::int64_t start = DeviceModel::intZDInstrument::PerformanceCounter();
    // A start with a tick count other than 0 gives relative time stamps. The second item below has
    // 0 ticks and falls back to date-times.
    auto item = log->CreateLogItem("Run", "admin", 32, "uid", {start, 46000.0});
    auto* comm = item->GetTNCommLog();
    EXPECT_TRUE(comm->GetRelativeTimeStamps());
    // Relative time stamps: milliseconds since the start, from the ticks.
    item->Log(ptSTEP, std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0x18, 0x05}), 46000.5,
              start + 250000000);
    item->Log(ptSTEP, std::make_shared<std::vector<std::uint8_t>>(), 46000.5, start); // empty: nothing
    auto frame = ParsedFrame(ReturnBytes(0x30, 0x2C, {0x31}), CarouselTesting::NewHandler13().get());
    frame->SetTimestamp(46000.25);
    item->Log(frame.get());
    // A return frame cut before its command byte is logged with the command 0.
    auto cut = ParsedFrame({0x02, 0x30}, CarouselTesting::NewHandler13().get(), false);
    item->Log(cut.get());
    // Four calls, three entries: the empty buffer left none.
    ASSERT_EQ(comm->GetCount(), 3);
    auto* first = static_cast<TTNCommItem2*>(comm->GetItems(0));
    EXPECT_DOUBLE_EQ(first->DateTime, 250.0);
    EXPECT_EQ(first->Command, 0x18);
    EXPECT_EQ(first->ProcType, ptSTEP);
    EXPECT_EQ(first->GetSender(), "PC");
    EXPECT_EQ(first->GetProcessor(), "Step");
    // Decimal numbers, each followed by a space, with the command byte first: 0x18 is 24.
    EXPECT_EQ(first->DataAsLogString(), "24 5 ");
    auto* second = static_cast<TTNCommItem2*>(comm->GetItems(1));
    EXPECT_EQ(second->GetSender(), "TN");
    EXPECT_EQ(second->Command, 0x2C);
    EXPECT_EQ(static_cast<TTNCommItem2*>(comm->GetItems(2))->Command, 0);

    // Date-times without a usable timing.
    log->Deactivate();
    auto plain = log->CreateLogItem("Run 2", "admin", 32, "uid2", {0, 46000.0});
    EXPECT_FALSE(plain->GetTNCommLog()->GetRelativeTimeStamps());
    plain->Log(ptTEMP, std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0x31}), 46001.5, start);
    // The tick count is passed here too, but without a start to measure from the entry keeps its
    // date-time.
    EXPECT_DOUBLE_EQ(plain->GetTNCommLog()->GetItems(0)->DateTime, 46001.5);
}

TEST_F(CarouselLogs, CountersAnnounceOnlyChangesAndStreamWithTheItem) {
    auto log = Make<TTNOperationLog>();
    auto item = log->CreateLogItem("Run", "admin", 4, "uid", {0, 0});
    // Creating the item has modified it. The flag is cleared so that only the changes below are
    // seen.
    item->ClearModified();
    // The counter is already 0, and setting an equal value must not mark the item as changed.
    item->SetRunCount(0);
    EXPECT_FALSE(item->GetIsModified());
    item->SetRunCount(17);
    item->SetMeasurementCount(12345);
    EXPECT_TRUE(item->GetIsModified());
    const std::string xml = Xml(static_cast<DeviceModel::intZDInstrument::IEMOperationLogItem*>(item.get()));
    EXPECT_NE(xml.find("RunCount"), std::string::npos);
    auto copy = Make<TTNOperationLogItem>();
    Read(xml, static_cast<DeviceModel::intZDInstrument::IEMOperationLogItem*>(copy.get()));
    EXPECT_EQ(copy->GetRunCount(), 17);
    EXPECT_EQ(copy->GetMeasurementCount(), 12345);
    EXPECT_EQ(copy->GetExperimentName(), "Run");
}

// The data is stored as hex text but shown in the log as decimal numbers: 12 AB becomes "18 171 ".
TEST_F(CarouselLogs, TheOlderCommItemStoresDataAsHexAndItsProcessorByName) {
    auto item = Make<TTNCommItem>();
    ASSERT_TRUE(item);
    item->SetCmd(0x2C);
    item->SetProcType(ptTEMP);
    item->SetData(std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0x12, 0xAB}));
    EXPECT_EQ(item->DataAsLogString(), "18 171 ");
    const std::string xml = Xml(static_cast<ITNCommItem*>(item.get()));
    EXPECT_NE(xml.find(">12AB<"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">Temp<"), std::string::npos) << xml;
    auto copy = Make<TTNCommItem>();
    Read(xml, static_cast<ITNCommItem*>(copy.get()));
    EXPECT_EQ(copy->GetCmd(), 0x2C);
    EXPECT_EQ(copy->GetProcType(), ptTEMP);
    EXPECT_EQ(*copy->GetData(), (std::vector<std::uint8_t>{0x12, 0xAB}));
    // "step" in lower case and an odd character.
    std::string odd = xml;
    // The copy held Temp before. The unknown spelling does not leave that value in place but sets
    // the PIC.
    odd.replace(odd.find(">Temp<"), 6, ">step<");
    odd.replace(odd.find(">12AB<"), 6, ">12AB5<");
    Read(odd, static_cast<ITNCommItem*>(copy.get()));
    EXPECT_EQ(copy->GetProcType(), ptPIC);
    // The fifth digit is dropped, and the two complete bytes are read.
    EXPECT_EQ(*copy->GetData(), (std::vector<std::uint8_t>{0x12, 0xAB}));
    EXPECT_TRUE(Make<TTNCommItem>()->DataAsLogString().empty());
}

} // namespace CarouselLogTests

// ---- The packet monitor

namespace CarouselMonitorTests {

using namespace TNModel;
using CarouselTesting::NewHandler13;
using CarouselTesting::ParsedFrame;
using CarouselTesting::ReturnBytes;
using CarouselTesting::TModelFramework;
using CarouselTesting::TTestInstrument;
using Rtl::Intf;

// Frames are handed to the dispatcher by hand and the monitor's thread takes them from its
// receiver. Its counters of handled and failed frames are what the test waits on. Both only grow,
// so each step names the totals expected so far.
TEST(CarouselMonitor, UnaskedLidAndOverheatFramesReachTheProcessorsAndTheErrorLogAndABadFrameDoesNotEndIt) {
    // The error log announces its entries on the main thread, so this thread has to be declared as
    // such before it can serve them in pumpUntil.
    Core::setMainThread();
    TModelFramework model;
    model.Start();
    ASSERT_TRUE(model.Service);
    auto* instrumentObject = Rtl::New<TTestInstrument>();
    Intf<ITNInstrument> instrument(static_cast<ITNInstrument*>(instrumentObject));
    instrumentObject->UseSeries(ser13);
    auto* monitorObject = Rtl::New<TPacketMonitorThread>(instrument.get());
    Intf<BaseRuntime::IQblSafeThread> monitor(static_cast<BaseRuntime::IQblSafeThread*>(monitorObject));
    // The object must outlive its thread: the test still reads the counters and the exception flag
    // after the thread has ended.
    monitor->SetFreeOnTerminate(false);
    monitor->Resume();
    monitor->WaitForExecuting();
    // The monitor's receiver is registered before frames are fed.
    for (int i = 0; i < 500 && instrumentObject->DispatchObject->ReceiverEntries() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(instrumentObject->DispatchObject->ReceiverEntries(), 0);
    // Builds a complete return frame, parses it and passes it to the dispatcher as if it had come
    // from the line. The status 0x80 marks the temperature processor, whose codes begin at 128.
    auto feed = [&](std::uint8_t status, std::uint8_t command, std::vector<std::uint8_t> data) {
        auto frame = ParsedFrame(ReturnBytes(status, command, data), NewHandler13().get());
        frame->SetTimestamp(46000.5);
        bool handled = false, stop = false;
        instrumentObject->DispatchObject->Dispatch(frame.get(), handled, stop);
    };
    auto waitFor = [&](int handled, int failed) {
        // The error log announces its additions on the main thread: keep it served while waiting.
        Core::pumpUntil([&] { return monitorObject->HandledCount() >= handled && monitorObject->FailedCount() >= failed; },
                        5000);
        EXPECT_EQ(monitorObject->HandledCount(), handled);
        EXPECT_EQ(monitorObject->FailedCount(), failed);
    };
    auto temp = instrumentObject->Temp();
    const int logged = instrumentObject->ErrorLog->GetCount();
    // The data carries the offset of 32: '!' is 1 and a space is 0. For the lid 1 means open, for
    // the lock 0 means locked.
    feed(0x80, 0x2C, {'!'});
    waitFor(1, 0);
    EXPECT_TRUE(temp->GetLidIsOpen());
    // A lid-lock frame without data is refused by its decoder: reported, and the watching goes on.
    model.Framework.Errors->Reports.clear();
    feed(0x80, 0x2D, {});
    waitFor(1, 1);
    EXPECT_EQ(model.Framework.Errors->Reports.size(), 1u);
    feed(0x80, 0x2D, {' '});
    waitFor(2, 1);
    EXPECT_TRUE(temp->GetLidIsLocked());
    feed(0x80, 0x2C, {' '});
    waitFor(3, 1);
    EXPECT_FALSE(temp->GetLidIsOpen());
    // The command 0x3A is 58 in decimal. The monitor turns it into the error 26 and notes the
    // command in the entry's message.
    feed(0x00, 0x3A, {'!'});
    waitFor(4, 1);
    ASSERT_EQ(instrumentObject->ErrorLog->GetCount(), logged + 1);
    auto entry = instrumentObject->ErrorLog->GetItems(logged);
    EXPECT_EQ(entry->GetError(), 26);
    EXPECT_EQ(entry->GetMsg(), "(mapped from command 58)");
    // Not overheated: nothing logged.
    feed(0x00, 0x3A, {' '});
    waitFor(5, 1);
    EXPECT_EQ(instrumentObject->ErrorLog->GetCount(), logged + 1);

    // Ended and waited for before the series is released, because the thread uses the instrument's
    // processors and its dispatcher. The receiver must be gone by then.
    monitor->Terminate();
    monitor->WaitFor();
    EXPECT_FALSE(monitor->GetExceptionRaised());
    EXPECT_EQ(instrumentObject->DispatchObject->ReceiverEntries(), 0);
    monitor = nullptr;
    instrumentObject->ReleaseSeries();
}

} // namespace CarouselMonitorTests

namespace CarouselMonitorTests {

// The text goes to the debug trace in both cases. The event needs a dispatcher, which this
// instrument gets with UseSeries; before that a note in the trace takes its place.
TEST(CarouselMonitor, AByteNobodyTakesGoesToTheDebuggerAndAsAnEventToTheDispatcher) {
    TModelFramework model;
    model.Start();
    auto* instrumentObject = Rtl::New<TTestInstrument>();
    Intf<ITNInstrument> instrument(static_cast<ITNInstrument*>(instrumentObject));
    // 8 hours, 5 minutes and 1007 ms after midnight, which is printed as 08:05:01.007.
    const double time = 46000.0 + (8 * 3600000.0 + 5 * 60000.0 + 1007.0) / 86400000.0;
    {
        // This capture ends with the block, so the note about the missing dispatcher can't turn up
        // in the second capture.
        TnTest::TTraceCapture trace;
        // No dispatcher yet: the text and a note.
        EXPECT_EQ(HandleIOPortGarbage(instrument.get(), 0x41, time), "08:05:01.007>Garbage: \"A\" 65 $41");
        EXPECT_TRUE(trace.Has("08:05:01.007>Garbage: \"A\" 65 $41"));
        EXPECT_TRUE(trace.Has("Dispatcher unassigned in HandleIOPortGarbage!"));
    }
    instrumentObject->UseSeries(ser13);
    TnTest::TTraceCapture trace;
    HandleIOPortGarbage(instrument.get(), 0x07, time);
    EXPECT_TRUE(trace.Has("08:05:01.007>Garbage:  7 $7"));
    EXPECT_FALSE(trace.Has("Dispatcher unassigned"));
    ASSERT_EQ(instrumentObject->DispatcherObject->Events.size(), 1u);
    // The list holds interfaces, so the object behind one is reached through the common base class
    // and then cast to the event's class.
    auto* event = dynamic_cast<TTNGarbageEventObject*>(
        dynamic_cast<Rtl::TObject*>(instrumentObject->DispatcherObject->Events[0].get()));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->GetByte(), 0x07);
    // The event makes its article only when asked. The article repeats the byte, the text and the
    // instrument, so whoever reads it does not need the event.
    auto article = event->CreateArticle();
    EXPECT_EQ(article->GetAuthor(), "AUT_INSTRUMENT");
    EXPECT_EQ(article->GetName(), "ART_INST_GARBAGE");
    EXPECT_EQ(article->GetData(), 0x07);
    EXPECT_EQ(article->GetMessage(), "08:05:01.007>Garbage:  7 $7");
    EXPECT_EQ(article->GetInstrument().get(), instrument.get());
    EXPECT_NO_THROW(event->DispatchEvent());
    instrumentObject->DispatcherObject->Events.clear();
    instrumentObject->ReleaseSeries();
}

} // namespace CarouselMonitorTests
