// The carousel line over a pseudo-terminal with the carousel simulator: acknowledged writes and their answers,
// frames cut and damaged on the line, error frames, photometer replies, error transactions that meet errors
// (including one waiting on the other processor), error logs evaluated for another series, a measurement stream,
// concurrent senders and a simulator that dies in the middle of a frame.

#include "instrument/carousel/tests/CarouselTestKit.h"

#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/uZDXML.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace CarouselLineTests {

using namespace CarouselTesting;
using TnTest::ErrorNoOf;
using TnTest::MessageOf;

struct TSendLog {
    std::vector<std::string> Frames;
    std::mutex Lock;
    void Sent(ITNSendProtocol* p) {
        std::lock_guard<std::mutex> g(Lock);
        Frames.push_back(Hex(p->GetCommandData()));
    }
};

class CarouselLine : public ::testing::Test {
protected:
    // The simulator with these switches, an instrument of the tests' own connected to it as COM5.
    void Start(const std::vector<std::string>& switches) {
        if (!Model.Service) Model.Start();
        Sim = std::make_unique<TCarouselSim>(switches);
        Table.Map("COM5", Sim->SlavePath());
        InstrumentObject = Rtl::New<TTestInstrument>();
        Instrument = Intf<ITNInstrument>(static_cast<ITNInstrument*>(InstrumentObject));
        InstrumentObject->Connect("COM5");
        Env = InstrumentObject->CmdEnv;
        Env->SetOnProtocolSend(TTNProtocolSendEvent::Bind<&TSendLog::Sent>(&Sends));
    }
    void TearDown() override {
        if (InstrumentObject) InstrumentObject->Disconnect();
        Env = nullptr;
        Instrument = nullptr;
    }
    int Receivers() { return InstrumentObject->DispatchObject->ReceiverEntries(); }

    TModelFramework Model;
    TClockScale Fast{1}; // the quiet window after connecting: 7 ms
    TPortTable Table;
    std::unique_ptr<TCarouselSim> Sim;
    TTestInstrument* InstrumentObject = nullptr;
    Intf<ITNInstrument> Instrument;
    Intf<ITNCommandEnvironment> Env;
    TSendLog Sends;
};

TEST_F(CarouselLine, FramesAreAcknowledgedAndAnswered) {
    Start({});
    auto answer = Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
    EXPECT_EQ(answer->GetQuality(), pqValid);
    EXPECT_EQ(answer->GetProtocolData()->GetAsString(), "1.23");
    EXPECT_EQ(answer->GetProcType(), ptSTEP);
    EXPECT_EQ(InstrumentObject->PicObject->Active.load(), ptSTEP);
    auto temp = Env->SendProtocol(0x54, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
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
        EXPECT_EQ(Sends.Frames[0], "02532F03373F");
        EXPECT_EQ(Sends.Frames[1], "02542F033738");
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
    EXPECT_EQ(InstrumentObject->PicObject->Switches.load(), 0);
    Env->Write(std::uint8_t(0x15), nullptr);
    Env->Write(std::string("x"), nullptr);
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
    EXPECT_EQ(bare->CreateSendProtocol(0x54, 0x16)->GetCommandComment(), "Firmware version.");
}

TEST_F(CarouselLine, NakThenAck) {
    Start({"nak-once"});
    auto answer = Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
    EXPECT_EQ(answer->GetProtocolData()->GetAsString(), "1.23");
    std::lock_guard<std::mutex> g(Sends.Lock);
    EXPECT_EQ(Sends.Frames.size(), 1u);
}

TEST_F(CarouselLine, SilenceFailsTheAcknowledgementAndLeavesNoReceiver) {
    Start({"silence"});
    std::string message;
    try {
        Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 3000, 100, false);
    } catch (const DeviceModel::EIOPortNotAcknowledged& e) {
        message = e.Message();
    }
    EXPECT_NE(message.find("There was no response from the i/o port. (timeout = 100 ms."), std::string::npos)
        << message;
    EXPECT_EQ(Receivers(), 0);
    std::lock_guard<std::mutex> g(Sends.Lock);
    EXPECT_TRUE(Sends.Frames.empty());
}

TEST_F(CarouselLine, AnAnswerThatNeverComesTimesOutAndLeavesNoReceiver) {
    Start({"mute"});
    EXPECT_EQ(MessageOf<EReceiverTimeout>([&] { Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 200, 1000, false); }),
              "Timed out after 200 ms. waiting for next relevant protocol from instrument.");
    EXPECT_EQ(ErrorNoOf([&] { Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 50, 1000, false); }), 9209);
    EXPECT_EQ(Receivers(), 0);
    EXPECT_THROW(Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, -1, 1000, false), Rtl::ERangeError);
}

TEST_F(CarouselLine, AnAnswerArrivingBeforeTheWriteReturnsIsNotMissed) {
    Start({"answer-first"});
    for (int i = 0; i < 3; ++i) {
        auto answer = Env->SendProtocol(0x54, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
        EXPECT_EQ(answer->GetProtocolData()->GetAsString(), "1.23");
    }
}

TEST_F(CarouselLine, AByteAbove223WithTheOffsetIsRefusedBeforeAnythingIsWritten) {
    Start({});
    EXPECT_THROW(Env->SendProtocol(0x53, 0x31, {0x10, 224}, true, {0x31}, 3000, 1000, false), Rtl::ERangeError);
    EXPECT_THROW(Env->SendProtocol(0x53, 0x31, {224}, true), Rtl::ERangeError);
    EXPECT_EQ(InstrumentObject->PicObject->Switches.load(), 0);
    EXPECT_EQ(Receivers(), 0);
    std::lock_guard<std::mutex> g(Sends.Lock);
    EXPECT_TRUE(Sends.Frames.empty());
}

TEST_F(CarouselLine, FramesCutOrDamagedOnTheLineReachTheirReceivers) {
    struct TCase {
        const char* Switch;
        TProtocolQuality Bad;
        bool AnswerFollows;
    };
    for (const TCase& c : {TCase{"cut-stx", pqIncomplete, true}, TCase{"cut-ack", pqIncomplete, true},
                           TCase{"bad-check", pqCorrupt, false}}) {
        SCOPED_TRACE(c.Switch);
        Start({c.Switch});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto* bad = InstrumentObject->Dispatch->CreateReceiver("bad", 3000, {}, false);
        bad->SetOtherProtocols({pqIncomplete, pqCorrupt});
        if (c.AnswerFollows) {
            auto answer = Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
            EXPECT_EQ(answer->GetQuality(), pqValid);
        } else {
            EXPECT_EQ(ErrorNoOf([&] { Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 300, 1000, false); }), 9209);
        }
        auto frame = bad->WaitForNextProtocol();
        EXPECT_EQ(frame->GetQuality(), c.Bad);
        EXPECT_EQ(InstrumentObject->Reported(), std::vector<TProtocolQuality>{c.Bad});
        InstrumentObject->Dispatch->DestroyReceiver(bad);
        InstrumentObject->Disconnect();
        Sim.reset();
    }
}

TEST_F(CarouselLine, FramesNobodyTakesAreLoggedAndQueued) {
    Start({});
    auto reader = InstrumentObject->Reader();
    reader->RemoveProtocolHandler(Rtl::As<IProtocolHandler>(InstrumentObject->Dispatch).get());
    Model.Framework.Errors->Reports.clear();
    Env->SendProtocol(0x53, 0x2F, {}, false);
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
    TClockScale slow(100000); // a quiet window far longer than the test
    Start({"bad-check"});
    auto* bad = InstrumentObject->Dispatch->CreateReceiver("bad", 3000, {}, false);
    bad->SetOtherProtocols({pqCorrupt});
    InstrumentObject->Dispatch->SwitchingProcessors();
    EXPECT_EQ(ErrorNoOf([&] { Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 300, 1000, false); }), 9209);
    EXPECT_EQ(bad->QueuedCount(), 0);
    EXPECT_TRUE(InstrumentObject->Reported().empty());
    EXPECT_GE(InstrumentObject->Received.load(), 1);
    InstrumentObject->Dispatch->DestroyReceiver(bad);
}

TEST_F(CarouselLine, AnErrorStatusComesBackAsAnErrorFrameAndIsLogged) {
    Start({"status=94"});
    auto answer = Env->SendProtocol(0x54, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
    EXPECT_EQ(answer->GetQuality(), pqError);
    EXPECT_EQ(answer->GetErrorType(), etFatal);
    auto log = InstrumentObject->ErrorLog;
    ASSERT_EQ(log->GetCount(), 1);
    EXPECT_EQ(log->GetItems(0)->GetError(), 0x94);
    EXPECT_EQ(log->GetItems(0)->GetRemark(), "Temperature min error.");
    // Relayed to a receiver that subscribes to error frames, the error frame of another command raises the
    // protocol error in the waiting thread.
    TProtocolReceiver relay("relay");
    relay.SetRelayErrors(true);
    relay.SetTimeout(3000);
    relay.SetCommands({0x2F});
    relay.SetOtherProtocols({pqError});
    InstrumentObject->Dispatch->RegisterReceiver(&relay);
    Env->SendProtocol(0x54, 0x2E, {}, false);
    EXPECT_EQ(ErrorNoOf([&] { relay.WaitForNextProtocol(); }), 9160);
    InstrumentObject->Dispatch->UnregisterReceiver(&relay);
}

TEST_F(CarouselLine, PhotometerRepliesAreChecked) {
    Start({});
    const auto& m = PhotometerCmdMgr();
    EXPECT_EQ(m.WriteCommand(Env.get(), pmcFirmwareVersion), "$0000;001;002;003;004\r\n");
    EXPECT_EQ(m.WriteCommand(Env.get(), pmcLED, {2, std::string("ON")}), "$0000\r\n");
    EXPECT_EQ(m.WriteCommand(Env.get(), pmcReadGain, {3}), "$0000;00042\r\n");
    EXPECT_EQ(MessageOf<ETNCommandBuilder>([&] { m.WriteCommand(Env.get(), pmcLED); }),
              "The \"Set photometer LED.\" command can only be sent with the following parameters: \" %d %s\"!");
    EXPECT_EQ(ErrorNoOf([&] { m.WriteCommand(Env.get(), pmcUnknown); }), 9171);
    InstrumentObject->Disconnect();
    Sim.reset();
    Start({"photo-register=0001"});
    EXPECT_EQ(ErrorNoOf([&] { m.WriteCommand(Env.get(), pmcExitServiceMode); }), 9169);
    InstrumentObject->Disconnect();
    Sim.reset();
    // A reply too short for its pattern never matches: the wait of the expected-return strategy runs out.
    Start({"photo-short"});
    EXPECT_EQ(ErrorNoOf([&] { m.WriteCommand(Env.get(), pmcEnterServiceMode); }), 9070);
}

TEST_F(CarouselLine, AnErrorWaitingOnTheOtherProcessorIsReadWithTheActiveProcessorRestored) {
    Start({"other-error=98"});
    auto& framework = Model.Framework;
    auto transaction = CreateErrorTransaction(Instrument.get(), etrRaise, etrRaise, etrSilent, ethAll, true);
    auto answer = Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
    EXPECT_EQ(answer->GetErrorCode(), 0x7F);
    EXPECT_EQ(InstrumentObject->PicObject->Active.load(), ptSTEP);
    std::string message;
    try {
        transaction->Commit(true);
    } catch (const EProtocolError& e) {
        message = e.Message();
        EXPECT_EQ(e.ErrorNo(), 127);
        ASSERT_TRUE(e.Error);
        EXPECT_EQ(e.Error->GetError(), 127);
    }
    EXPECT_EQ(message, "Received fatal error 127 0x7F (Error in temp processor.) from instrument!");
    EXPECT_TRUE(transaction->GetGotErrorOnOtherProcessor());
    EXPECT_EQ(transaction->GetOtherErrorOnProcessor(), ptTEMP);
    EXPECT_FALSE(transaction->GetActive());
    EXPECT_EQ(InstrumentObject->Retrievals.load(), 1);
    EXPECT_EQ(InstrumentObject->PicObject->Active.load(), ptSTEP);
    auto log = InstrumentObject->ErrorLog;
    ASSERT_EQ(log->GetCount(), 2);
    EXPECT_EQ(log->GetItems(1)->GetError(), 152);
    bool reported = false;
    for (const auto& r : framework.Errors->Reports)
        if (r.ErrorNo == 152)
            reported = r.Message == "Received fatal error 152 0x98 (Temperature heat up timeout.) from instrument!";
    EXPECT_TRUE(reported);
}

TEST_F(CarouselLine, TheDispatcherFetchesAPendingErrorAndRestoresTheActiveProcessor) {
    Start({"other-error=98"});
    auto answer = Env->SendProtocol(0x53, 0x2F, {}, false, {0x2F}, 3000, 1000, false);
    EXPECT_EQ(InstrumentObject->PicObject->Active.load(), ptSTEP);
    auto error = InstrumentObject->DispatchObject->GetLastError(answer.get(), true);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetError(), 152);
    EXPECT_EQ(InstrumentObject->PicObject->Active.load(), ptSTEP);
    EXPECT_EQ(InstrumentObject->ErrorLog->GetCount(), 2);
}

TEST_F(CarouselLine, ConcurrentSendersEachGetTheirOwnAnswers) {
    Start({});
    std::atomic<int> good{0};
    auto sender = [&](std::uint8_t address, std::uint8_t command) {
        for (int i = 0; i < 10; ++i) {
            auto answer = Env->SendProtocol(address, command, {std::uint8_t(0x41 + i)}, false, {command}, 5000, 2000,
                                            false);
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
    auto* monitor = InstrumentObject->Dispatch->CreateReceiver("monitor", 5000, {0x33}, false);
    Env->SendProtocol(0x53, 0x33, {}, false);
    int frames = 0;
    bool ordered = true;
    for (int i = 0; i < 200; ++i) {
        auto frame = monitor->WaitForNextProtocol();
        auto data = frame->GetProtocolData()->GetCommandData();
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
    void SetUp() override {
        Model.Start();
        ASSERT_TRUE(Model.Service);
        InstrumentObject = Rtl::New<TTestInstrument>();
        Instrument = Intf<ITNInstrument>(static_cast<ITNInstrument*>(InstrumentObject));
    }
    void TearDown() override { Instrument = nullptr; }
    Intf<ITNInstrumentErrorLog> NewLog() {
        return Rtl::Supports<ITNInstrumentErrorLog>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TTNInstrumentErrorLog::StaticClass(), nullptr, std::string()));
    }
    TModelFramework Model;
    TnTest::TServiceHarness& Framework = Model.Framework;
    TTestInstrument* InstrumentObject = nullptr;
    Intf<ITNInstrument> Instrument;
};

TEST_F(ErrorLogs, ATransactionMeetingAWarningAndTwoFatalErrors) {
    auto log = InstrumentObject->ErrorLog;
    log->Log(1, 46000, "before");
    auto transaction = CreateErrorTransaction(Instrument.get(), etrRaise, etrRaise, etrSilent, ethAll, true);
    EXPECT_EQ(dynamic_cast<TTNErrorTransaction*>(transaction.get())->GetStartCount(), 1);
    log->Log(163, 46000, "warning");
    log->Log(148, 46000, "first fatal");
    log->Log(149, 46000, "second fatal");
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
    EXPECT_EQ(dynamic_cast<TTNErrorTransaction*>(without.get())->GetStartCount(), -1);
    EXPECT_NO_THROW(without->Commit(true));
}

TEST_F(ErrorLogs, ALoadedLogIsReEvaluatedForAnotherSeries) {
    auto log = NewLog();
    log->SetErrorHandler(NewHandler11().get());
    log->Log(22, 46000.5, "adc");
    log->Log(29, 46001.5, "led");
    auto first = Rtl::As<ITNInstrumentError>(log->GetItems(0));
    EXPECT_EQ(first->GetRemark(), "Unknown error.");
    EXPECT_EQ(first->GetErrorType(), etFatal);
    EXPECT_EQ(first->GetMsg(), "adc");
    EXPECT_DOUBLE_EQ(first->GetDateTime()->AsDateTime(), 46000.5);

    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(log.get(), true, true, false, 1);
    EXPECT_EQ(xml.find("ErrorHandler"), std::string::npos) << xml;
    // The handler is a published property of the log.
    auto* logObject = dynamic_cast<Rtl::TObject*>(log.get());
    const Rtl::TPropInfo* prop = Rtl::GetPropInfo(logObject, "ErrorHandler");
    ASSERT_TRUE(prop);
    EXPECT_EQ(Rtl::GetInterfaceProp(logObject, prop).get(),
              Rtl::Supports<Rtl::IInterface>(log->GetErrorHandler()).get());
    auto loaded = NewLog();
    BaseStore::uZDXML::XMLStringToObject(xml, loaded.get(), nullptr, true, false, true);
    ASSERT_EQ(loaded->GetCount(), 2);
    auto item = Rtl::As<ITNInstrumentError>(loaded->GetItems(0));
    EXPECT_EQ(item->GetRemark(), "");
    EXPECT_EQ(item->GetErrorType(), etNone);
    EXPECT_EQ(item->GetError(), 22);
    loaded->SetErrorHandler(NewHandler13().get());
    loaded->ProvideErrorHandlerInfo();
    EXPECT_EQ(item->GetRemark(), "Temperature ADC timeout.");
    EXPECT_EQ(Rtl::As<ITNInstrumentError>(loaded->GetItems(1))->GetRemark(), "Unknown error.");
}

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
    EXPECT_EQ(InstrumentErrorMessage(error.get()), "Received warning error 163 0xA3 (Lid unlock error.) from instrument!");
    auto none = NewHandler13()->CreateErrorObject(0, nullptr);
    EXPECT_EQ(InstrumentErrorMessage(none.get()), "");
    EXPECT_FALSE(CreateInstrumentError(nullptr));
    EXPECT_NO_THROW(RaiseProtocolError(none.get(), 0x2F, ptSTEP, "", nullptr));
}

} // namespace CarouselLineTests
