// The carousel line in the test's process: frame bytes and qualities, the frame reader fed byte by byte, the
// dispatcher's routing and receivers, the vocabulary, the error tables and the family's small classes.

#include "model/impExpModelExtension.h"
#include "instrument/carousel/tests/CarouselTestKit.h"

#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "foundation/testsupport/StreamFakes.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <thread>

namespace CarouselProtocolTests {

using namespace CarouselTesting;
using TnTest::ErrorNoOf;
using TnTest::MessageOf;

Intf<ITNCommandBuilder> Builder() {
    return Intf<ITNCommandBuilder>(static_cast<ITNCommandBuilder*>(Rtl::New<TTNCommandBuilder>()));
}

std::string HexOf(Intf<DeviceModel::IIOPortCommand> command) { return Hex(command->GetCommandData()); }

// ---- Frames

TEST(CarouselFrames, CommandFrameBytesAndTheirRebuild) {
    auto step = Builder()->CreateSendProtocol(0x53, 0x2F, {});
    EXPECT_EQ(HexOf(step), "02532F03373F");
    EXPECT_EQ(step->GetProcType(), ptSTEP);
    EXPECT_EQ(step->GetProc(), "Step");
    auto temp = Builder()->CreateSendProtocol(0x54, 0x2F, {});
    EXPECT_EQ(HexOf(temp), "02542F033738");

    // A changed address rebuilds bytes and check; the same address leaves the frame clean.
    step->SetAddress(0x54);
    EXPECT_TRUE(step->GetIsDirty());
    EXPECT_EQ(HexOf(step), "02542F033738");
    EXPECT_FALSE(step->GetIsDirty());
    step->SetAddress(0x54);
    EXPECT_FALSE(step->GetIsDirty());

    // Data go in unchanged through the builder.
    auto withData = Builder()->CreateSendProtocol(0x53, 0x31, {0x30, 0x40});
    EXPECT_EQ(HexOf(withData), "0253313040033131");

    auto pic = Builder()->CreateSendProtocol();
    EXPECT_EQ(pic->GetProc(), "Pic");
    EXPECT_EQ(ErrorNoOf([&] { pic->SetCommandData(DeviceModel::MakeCommandArray({1})); }), 9163);
    // A command frame is no return frame and the other way round.
    EXPECT_FALSE(Rtl::Supports<ITNReturnProtocol>(step));
    EXPECT_FALSE(Rtl::Supports<ITNSendProtocol>(Builder()->CreateReturnProtocol()));
    step->Clear();
    EXPECT_EQ(step->GetAddress(), 0);
    EXPECT_TRUE(step->GetIsDirty());
}

TEST(CarouselFrames, ReturnFrameQualities) {
    auto h = NewHandler13();
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        bool Complete;
        TProtocolQuality Quality;
        TProcType Proc;
    };
    const TCase cases[] = {
        {"valid step", {0x02, 0x00, 0x2F, 0x03, 0x32, 0x3C}, true, pqValid, ptSTEP},
        {"wrong check", {0x02, 0x00, 0x2F, 0x03, 0x32, 0x3D}, true, pqCorrupt, ptSTEP},
        {"valid temperature", ReturnBytes(0x80, 0x2F), true, pqValid, ptTEMP},
        {"error", ReturnBytes(0x85, 0x2F), true, pqError, ptTEMP},
        {"incomplete", {0x02, 0x00, 0x2F}, false, pqIncomplete, ptSTEP},
        {"STX alone", {0x02}, false, pqIncomplete, ptSTEP},
        {"STX and ETX alone", {0x02, 0x03, 0x30, 0x33}, true, pqCorrupt, ptSTEP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto frame = ParsedFrame(c.Bytes, h.get(), c.Complete);
        EXPECT_EQ(frame->GetQuality(), c.Quality);
        EXPECT_EQ(frame->GetProcType(), c.Proc);
    }
    auto valid = ParsedFrame({0x02, 0x00, 0x2F, 0x03, 0x32, 0x3C}, h.get());
    EXPECT_EQ(valid->GetErrorCode(), 0);
    EXPECT_TRUE(valid->GetIsComplete());
    EXPECT_TRUE(valid->ValidateChecksum());
    EXPECT_EQ(valid->GetCommand()->GetAsCommandAtom(), 0x2F);
    EXPECT_EQ(valid->GetProtocolData()->GetDataSize(), 0);
    EXPECT_EQ(valid->GetProc(), "Step");
    auto corrupt = ParsedFrame({0x02, 0x00, 0x2F, 0x03, 0x32, 0x3D}, h.get());
    EXPECT_EQ(ErrorNoOf([&] { corrupt->ValidateChecksum(); }), 9167);

    // An ignored code counts as valid; its weight is looked up either way.
    auto ignoring = Rtl::New<TTN13ErrorHandler>();
    Intf<ITNErrorHandler> ignoringRef(static_cast<ITNErrorHandler*>(ignoring));
    ignoring->SetIgnoredErrors({0x85});
    auto ignored = ParsedFrame(ReturnBytes(0x85, 0x2F), ignoringRef.get());
    EXPECT_EQ(ignored->GetQuality(), pqValid);
    EXPECT_EQ(ignored->GetErrorType(), etFatal);
    EXPECT_EQ(ignored->GetProc(), "Temp");

    // Too short to parse, qualities not yet identified, no handler.
    auto three = Intf<ITNReturnProtocol>(static_cast<ITNReturnProtocol*>(Rtl::New<TTNReturnProtocol>()));
    three->Add({0x02, 0x00, 0x2F});
    EXPECT_EQ(ErrorNoOf([&] { three->GetCommand(); }), 9162);
    EXPECT_EQ(ErrorNoOf([&] { three->GetQuality(); }), 9165);
    EXPECT_EQ(ErrorNoOf([&] { three->IdentifyQuality(nullptr); }), 9166);
    auto one = Intf<ITNReturnProtocol>(static_cast<ITNReturnProtocol*>(Rtl::New<TTNReturnProtocol>()));
    one->Add(std::uint8_t(0x02));
    EXPECT_EQ(ErrorNoOf([&] { one->GetErrorCode(); }), 9164);
    EXPECT_THROW(one->CalcChecksum({0x02, 0x03}), Rtl::EAssertionFailed);

    // Generated mode: the status byte in place of the address; above 255 a range error.
    auto generated = Builder()->CreateReturnProtocol();
    generated->SetCalcType(DeviceModel::ctGenerated);
    generated->SetErrorCode(0);
    generated->GetCommand()->Add(std::uint8_t(0x2F));
    EXPECT_EQ(HexOf(generated), "02002F03");
    EXPECT_EQ(generated->GetCheckSum(), TTNChecksum(0x32 | (0x3C << 8)));
    generated->SetErrorCode(256);
    generated->GetCommand()->Add(std::uint8_t(0x01));
    EXPECT_THROW(generated->GetCommandData(), Rtl::ERangeError);
}

// ---- The frame reader fed as the port's thread feeds it

struct TRecorder : Rtl::TInterfacedObject, IProtocolHandler {
    TN_CLASS(TRecorder, Rtl::TInterfacedObject, IProtocolHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Dispatch(ITNReturnProtocol* aProtocol, bool& aHandled, bool&) override {
        Frames.emplace_back(aProtocol);
        aHandled = Take;
    }
    std::vector<Intf<ITNReturnProtocol>> Frames;
    bool Take = true;
};

class FrameReader : public ::testing::Test {
protected:
    void SetUp() override {
        Handler = Rtl::As<ITNProtocolMsgHandler>(DeviceModel::IOPortFactory->CreateMessageHandler(MH_TN_PROTOCOL));
        Handler->SetErrorHandler(NewHandler13().get());
        RecorderObject = Rtl::New<TRecorder>();
        Recorder = Intf<IProtocolHandler>(static_cast<IProtocolHandler*>(RecorderObject));
        Handler->AddProtocolHandler(Recorder.get());
    }
    // Offers the bytes in pieces of the given size, as the port does: a handler becomes current on STX and
    // gets the bytes until it finishes; bytes it leaves are offered again. Returns the ProcessData calls made.
    int Feed(std::vector<std::uint8_t> bytes, std::size_t piece) {
        std::vector<std::uint8_t> queue;
        bool current = false;
        int calls = 0;
        std::size_t next = 0;
        while (next < bytes.size() || !queue.empty()) {
            if (next < bytes.size()) {
                const std::size_t n = std::min(piece, bytes.size() - next);
                queue.insert(queue.end(), bytes.begin() + long(next), bytes.begin() + long(next + n));
                next += n;
            }
            while (!queue.empty()) {
                if (!current) {
                    if (!Handler->CanHandleData(queue.data(), int(queue.size()))) {
                        Leftover.push_back(queue.front());
                        queue.erase(queue.begin());
                        continue;
                    }
                    current = true;
                }
                bool done = false, rollback = false;
                int used = 0;
                Handler->ProcessData(queue.data(), int(queue.size()), done, used, rollback);
                ++calls;
                queue.erase(queue.begin(), queue.begin() + used);
                if (done) current = false;
                else if (used == 0) break;
            }
            if (next >= bytes.size() && current && queue.empty()) break;
        }
        return calls;
    }
    Intf<ITNProtocolMsgHandler> Handler;
    TRecorder* RecorderObject = nullptr;
    Intf<IProtocolHandler> Recorder;
    std::vector<std::uint8_t> Leftover;
};

TEST_F(FrameReader, AssemblesInOnePieceAndByteByByte) {
    const std::vector<std::uint8_t> bytes{0x02, 0x00, 0x2F, 0x03, 0x32, 0x3C};
    EXPECT_EQ(Feed(bytes, 100), 1);
    ASSERT_EQ(RecorderObject->Frames.size(), 1u);
    EXPECT_EQ(RecorderObject->Frames[0]->GetQuality(), pqValid);
    EXPECT_TRUE(RecorderObject->Frames[0]->GetIsComplete());
    EXPECT_EQ(Feed(bytes, 1), 6);
    ASSERT_EQ(RecorderObject->Frames.size(), 2u);
    EXPECT_EQ(RecorderObject->Frames[1]->GetQuality(), pqValid);
    EXPECT_TRUE(dynamic_cast<TTNProtocolMsgHandler*>(Handler.get())->IsIdle());
}

TEST_F(FrameReader, AFrameCutByStxOrAckIsHandedOnIncompleteAndTheCuttingByteStays) {
    for (std::size_t piece : {std::size_t(100), std::size_t(1), std::size_t(4)}) {
        SCOPED_TRACE(piece);
        RecorderObject->Frames.clear();
        Feed({0x02, 0x00, 0x2F, 0x02, 0x00, 0x2F, 0x03, 0x32, 0x3C}, piece);
        ASSERT_EQ(RecorderObject->Frames.size(), 2u);
        EXPECT_EQ(RecorderObject->Frames[0]->GetQuality(), pqIncomplete);
        EXPECT_EQ(Hex(RecorderObject->Frames[0]->GetCommandData()), "02002F");
        EXPECT_EQ(RecorderObject->Frames[1]->GetQuality(), pqValid);
    }
    RecorderObject->Frames.clear();
    Leftover.clear();
    Feed({0x02, 0x00, 0x2F, 0x03, 0x32, 0x06}, 100);
    ASSERT_EQ(RecorderObject->Frames.size(), 1u);
    EXPECT_EQ(RecorderObject->Frames[0]->GetQuality(), pqIncomplete);
    EXPECT_EQ(Leftover, std::vector<std::uint8_t>{0x06});
    // STX alone (cut by the next STX) and STX ETX alone come out with a quality, without an exception.
    RecorderObject->Frames.clear();
    Feed({0x02, 0x02, 0x03, 0x30, 0x33}, 100);
    ASSERT_EQ(RecorderObject->Frames.size(), 2u);
    EXPECT_EQ(RecorderObject->Frames[0]->GetQuality(), pqIncomplete);
    EXPECT_EQ(RecorderObject->Frames[1]->GetQuality(), pqCorrupt);
}

TEST_F(FrameReader, UnwantedFramesAreLoggedAndQueued) {
    TnTest::TServiceHarness framework;
    RecorderObject->Take = false;
    Feed(ReturnBytes(0x00, 0x2F, {0x41}), 100);
    Feed(ReturnBytes(0x00, 0x2E, {}, true), 100);
    EXPECT_EQ(Handler->GetUnhandledQueue()->GetCount(), 1);
    EXPECT_EQ(Handler->GetErrorQueue()->GetCount(), 1);
    ASSERT_EQ(framework.Errors->Reports.size(), 2u);
    EXPECT_EQ(framework.Errors->Reports[0].ErrorNo, 1375u);
    EXPECT_EQ(framework.Errors->Reports[0].Message,
              "TN Protocol Message Handler: received protocol from instrument, but no protocol handler wanted it!\r\n"
              "Cmd = 47 0x2F (Firmware version.), Data = 41");
    Handler->SetUseUnhandledQueues(false);
    Feed(ReturnBytes(0x00, 0x31), 100);
    EXPECT_EQ(Handler->GetUnhandledQueue()->GetCount(), 1);
    EXPECT_EQ(framework.Errors->Reports.size(), 3u);

    // The first frame of the listed commands leaves the queue; the others stay in order.
    auto queue = Handler->GetQueue();
    auto h = NewHandler13();
    for (std::uint8_t c : {0x31, 0x2E, 0x2F}) queue->AddProtocol(ParsedFrame(ReturnBytes(0, c), h.get()).get());
    auto taken = queue->GetFirstProtocol({0x2F, 0x2E});
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->GetCommand()->GetAsCommandAtom(), 0x2E);
    ASSERT_EQ(queue->GetCount(), 2);
    EXPECT_FALSE(queue->GetFirstProtocol({0x01}));
    EXPECT_EQ(queue->GetCount(), 2);
}

TEST_F(FrameReader, FaultSwitchesActOnceAndReset) {
    __DebugForceError = 1;
    Feed(ReturnBytes(0x00, 0x2F), 100);
    EXPECT_EQ(RecorderObject->Frames.back()->GetQuality(), pqCorrupt);
    EXPECT_EQ(__DebugForceError.load(), 0);
    __DebugForceError = 2;
    Leftover.clear();
    Feed(ReturnBytes(0x00, 0x2F, {0x41, 0x42}), 100);
    EXPECT_EQ(RecorderObject->Frames.back()->GetQuality(), pqIncomplete);
    EXPECT_EQ(Hex(RecorderObject->Frames.back()->GetCommandData()), "0200");
    EXPECT_EQ(Leftover.size(), 6u); // the rest of the frame, outside any frame now
    EXPECT_EQ(__DebugForceError.load(), 0);
    FORCE_PROTOCOL_ERROR = 0x94;
    Feed(ReturnBytes(0x80, 0x2F), 100);
    EXPECT_EQ(RecorderObject->Frames.back()->GetQuality(), pqError);
    EXPECT_EQ(RecorderObject->Frames.back()->GetErrorCode(), 0x94);
    EXPECT_EQ(FORCE_PROTOCOL_ERROR.load(), -1);
    __DebugForceError = 4;
    Feed(ReturnBytes(0x00, 0x2F), 100);
    EXPECT_EQ(RecorderObject->Frames.back()->GetErrorCode(), 0x7F);
    EXPECT_EQ(__DebugForceError.load(), 5);
    __OTHER_PROC_ERROR_SET_ERR_CODE = true;
    Feed(ReturnBytes(0x80, 0x29, {0x20}), 100);
    EXPECT_EQ(Hex(RecorderObject->Frames.back()->GetProtocolData()->GetCommandData()), "38");
    EXPECT_EQ(RecorderObject->Frames.back()->GetErrorCode(), 152);
    EXPECT_EQ(RecorderObject->Frames.back()->GetQuality(), pqError);
    EXPECT_EQ(__DebugForceError.load(), 0);
    __OTHER_PROC_ERROR_SET_ERR_CODE = false;
}

TEST_F(FrameReader, WaitForIdleEndsWhenAFrameNeverEnds) {
    TClockScale fast(1);
    const std::vector<std::uint8_t> head{0x02, 0x00};
    ASSERT_TRUE(Handler->CanHandleData(head.data(), 2));
    bool done = false, rollback = false;
    int used = 0;
    Handler->ProcessData(head.data(), 2, done, used, rollback);
    EXPECT_FALSE(done);
    Handler->WaitForIdle(); // 100 ms on the scaled clock: returns without an error
    EXPECT_FALSE(dynamic_cast<TTNProtocolMsgHandler*>(Handler.get())->IsIdle());
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { Handler->GetRolledbackData(nullptr); }),
              "Did not expect to enter this method (TTNProtocolMsgHandler.GetRolledbackData)");
}

// ---- Dispatch and receivers

class Dispatching : public ::testing::Test {
protected:
    void SetUp() override {
        Model.Start();
        InstrumentObject = Rtl::New<TTestInstrument>();
        Instrument = Intf<ITNInstrument>(static_cast<ITNInstrument*>(InstrumentObject));
        Dispatch = InstrumentObject->Dispatch;
        Handler = InstrumentObject->SubClassObject->Handler;
    }
    void Deliver(const std::vector<std::uint8_t>& bytes, bool complete = true) {
        bool handled = false, stop = false;
        auto frame = ParsedFrame(bytes, Handler.get(), complete);
        Rtl::As<IProtocolHandler>(Dispatch)->Dispatch(frame.get(), handled, stop);
        EXPECT_TRUE(handled);
    }
    static std::vector<std::uint8_t> Commands(TProtocolReceiver* r) {
        std::vector<std::uint8_t> out;
        while (r->QueuedCount() > 0) out.push_back(r->WaitForNextProtocol()->GetCommand()->GetAsCommandAtom());
        return out;
    }
    TModelFramework Model;
    TTestInstrument* InstrumentObject = nullptr;
    Intf<ITNInstrument> Instrument;
    Intf<ITNProtocolDispatch> Dispatch;
    Intf<ITNErrorHandler> Handler;
};

TEST_F(Dispatching, DeliveryOrderAndRouting) {
    TClockScale fast(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // past the creation window (7 ms)
    auto* first = Dispatch->CreateReceiver("first", 1000, {0x2F}, false);
    auto* second = Dispatch->CreateReceiver("second", 1000, {0x2F}, false);
    auto* other = Dispatch->CreateReceiver("other", 1000, {0x2E}, false);
    auto* errors = Dispatch->CreateReceiver("errors", 1000, {0x2F}, false);
    errors->SetOtherProtocols({pqError, pqCorrupt});
    Deliver(ReturnBytes(0x00, 0x2F, {0x41}));
    EXPECT_EQ(first->QueuedCount(), 1);
    EXPECT_EQ(second->QueuedCount(), 1);
    EXPECT_EQ(other->QueuedCount(), 0);
    // The same frame object reaches both, in registration order.
    EXPECT_EQ(first->WaitForNextProtocol().get(), second->WaitForNextProtocol().get());
    EXPECT_EQ(errors->QueuedCount(), 1);
    errors->WaitForNextProtocol();
    // An error frame reaches an error receiver once, even when it also lists the command.
    Deliver(ReturnBytes(0x94, 0x2F));
    EXPECT_EQ(errors->QueuedCount(), 1);
    EXPECT_EQ(first->QueuedCount(), 1);
    EXPECT_EQ(other->QueuedCount(), 0);
    // A corrupt frame goes to the corrupt receivers only; an error frame of another command to error receivers.
    Deliver(ReturnBytes(0x00, 0x2E, {}, true));
    Deliver(ReturnBytes(0x94, 0x31));
    EXPECT_EQ(errors->QueuedCount(), 3);
    EXPECT_EQ(other->QueuedCount(), 0);
    EXPECT_EQ(InstrumentObject->Received.load(), 4);
    EXPECT_EQ(InstrumentObject->Reported(), (std::vector<TProtocolQuality>{pqError, pqCorrupt, pqError}));
    EXPECT_EQ(InstrumentObject->ErrorLog->GetCount(), 2);
    for (auto* r : {first, second, other, errors}) Dispatch->DestroyReceiver(r);
}

TEST_F(Dispatching, CorruptFramesInTheSwitchWindowAreDropped) {
    auto* corrupt = Dispatch->CreateReceiver("corrupt", 1000, {}, false);
    corrupt->SetOtherProtocols({pqCorrupt});
    {
        TClockScale slow(100000); // a window far longer than the test
        Deliver(ReturnBytes(0x00, 0x2F, {}, true)); // just after creation
        Dispatch->SwitchingProcessors();
        Deliver(ReturnBytes(0x00, 0x2F, {}, true));
        EXPECT_EQ(corrupt->QueuedCount(), 0);
        EXPECT_TRUE(InstrumentObject->Reported().empty());
        EXPECT_EQ(InstrumentObject->Received.load(), 2);
    }
    TClockScale fast(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Deliver(ReturnBytes(0x00, 0x2F, {}, true));
    EXPECT_EQ(corrupt->QueuedCount(), 1);
    EXPECT_EQ(InstrumentObject->Reported(), std::vector<TProtocolQuality>{pqCorrupt});
    Dispatch->DestroyReceiver(corrupt);
}

TEST_F(Dispatching, AFilteredWaitRaisesTheProtocolErrorOfAnotherCommand) {
    TClockScale fast(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto* receiver = new TProtocolReceiver("relay");
    receiver->SetRelayErrors(true);
    receiver->SetTimeout(2000);
    receiver->SetCommands({0x2F});
    receiver->SetOtherProtocols({pqError});
    Dispatch->RegisterReceiver(receiver);
    EXPECT_EQ(ErrorNoOf([&] { receiver->SetRelayErrors(false); }), 9208);
    Deliver(ReturnBytes(0x94, 0x31));
    std::string message;
    int number = 0;
    try {
        receiver->WaitForNextProtocol();
    } catch (const EProtocolError& e) {
        message = e.Message();
        number = e.ErrorNo();
    }
    EXPECT_EQ(number, 9160);
    EXPECT_EQ(message, "Received fatal error 148 0x94 (Temperature min error.) from instrument!\r\n"
                       "Cmd = 49 0x31 (unknown), Data = ");
    // An error frame of its own command is returned, once.
    Deliver(ReturnBytes(0x94, 0x2F));
    auto own = receiver->WaitForNextProtocol();
    EXPECT_EQ(own->GetQuality(), pqError);
    EXPECT_EQ(receiver->QueuedCount(), 0);
    // A corrupt frame met by the filtered wait raises the check error.
    auto* corrupt = Dispatch->CreateReceiver("corrupt", 2000, {0x2F}, true);
    corrupt->ReceivedProtocol(ParsedFrame(ReturnBytes(0, 0x2F, {}, true), Handler.get()).get());
    EXPECT_EQ(ErrorNoOf([&] { corrupt->WaitForNextProtocol(); }), 1945);
    Dispatch->DestroyReceiver(corrupt);
    // Time-outs: the raising form, and the flag form.
    receiver->SetTimeout(30);
    EXPECT_EQ(MessageOf<EReceiverTimeout>([&] { receiver->WaitForNextProtocol(); }),
              "Timed out after 30 ms. waiting for next relevant protocol from instrument.");
    bool timedOut = false;
    EXPECT_FALSE(receiver->WaitForFilteredProtocol(timedOut));
    EXPECT_TRUE(timedOut);
    Dispatch->DestroyReceiver(receiver);
    EXPECT_EQ(receiver, nullptr);
}

TEST_F(Dispatching, UnregisteringRemovesAReceiverFromEveryList) {
    auto* dispatch = InstrumentObject->DispatchObject;
    auto* r = Dispatch->CreateReceiver("r", 1000, {0x2F}, false);
    r->AddCommands({0x31});
    EXPECT_EQ(dispatch->EntriesOf(r), 2);
    Dispatch->UnregisterReceiver(r);
    EXPECT_EQ(dispatch->EntriesOf(r), 0);
    EXPECT_FALSE(r->Registered());
    delete r;
    // A set changed while errors are relayed leaves the lists as they were; unregistering still clears them all.
    auto* relay = Dispatch->CreateReceiver("relay", 1000, {0x2F}, true);
    Dispatch->UnregisterReceiver(relay);
    relay->SetOtherProtocols({pqError, pqCorrupt});
    Dispatch->RegisterReceiver(relay);
    EXPECT_EQ(dispatch->EntriesOf(relay), 3);
    relay->SetOtherProtocols({pqIncomplete});
    EXPECT_EQ(dispatch->EntriesOf(relay), 3);
    {
        // Freed while registered: it leaves first, so no delivery can reach it.
        std::unique_ptr<TProtocolReceiver> owned(relay);
    }
    EXPECT_EQ(dispatch->EntriesOf(relay), 0);
    Deliver(ReturnBytes(0x94, 0x2F));
    Deliver(ReturnBytes(0x00, 0x2F, {}, true));
}

TEST_F(Dispatching, ADispatcherDestroyedWithReceiversWarns) {
    auto& framework = Model.Framework;
    framework.Errors->Reports.clear();
    auto* r = Dispatch->CreateReceiver("PacketMonitor", 1000, {0x29}, false);
    InstrumentObject->NewDispatch(); // the old dispatcher goes
    Dispatch = nullptr;
    ASSERT_EQ(framework.Errors->Reports.size(), 1u);
    EXPECT_EQ(framework.Errors->Reports[0].ErrorNo, 1377u);
    EXPECT_EQ(framework.Errors->Reports[0].Message,
              "Receiver list CommandMap[41] was not empty when destroying the protocol dispatcher! The list "
              "contained 1 items where the first one is named PacketMonitor!");
    EXPECT_FALSE(r->Registered());
    delete r; // no dispatcher to reach any more
}

TEST_F(Dispatching, WaitsOnTheMainThreadServeTheMainLoop) {
    auto* r = Dispatch->CreateReceiver("main", 5000, {0x2F}, false);
    std::thread worker([&] {
        Core::send([&] { Deliver(ReturnBytes(0x00, 0x2F)); });
    });
    auto frame = r->WaitForNextProtocol();
    worker.join();
    EXPECT_EQ(frame->GetCommand()->GetAsCommandAtom(), 0x2F);
    Dispatch->DestroyReceiver(r);
}

// ---- Vocabulary and photometer commands

TEST(CarouselVocabulary, CommentsPerProcessor) {
    auto g = TNCmdCommentGenerator();
    EXPECT_EQ(g->GenerateComment(0x2F, ptSTEP), "Firmware version.");
    EXPECT_EQ(g->GenerateComment(0x2F, ptTEMP), "Firmware version.");
    EXPECT_EQ(g->GenerateComment(0x11, ptSTEP), "Photometer parameters.");
    EXPECT_EQ(g->GenerateComment(0x11, ptTEMP), "Reset circuit.");
    EXPECT_EQ(g->GenerateComment(0x12, ptPIC), "Disable Pic.");
    EXPECT_EQ(g->GenerateComment(0x01, ptPIC), "");
    EXPECT_EQ(g->GenerateComment(0x99, ptSTEP), "Unknown command!");
    EXPECT_EQ(g->GenerateComment(13, ptPHOTOMETER), "Unknown photometer command.");
    EXPECT_EQ(g->GenerateComment(2, ptPHOTOMETER), "Get photometer firmware version.");
    EXPECT_EQ(ErrorNoOf([&] { g->GenerateComment(1, TProcType(7)); }), 9168);

    const auto& m = PhotometerCmdMgr();
    EXPECT_EQ(m.CommandCode("*GDADP 1\r\n"), pmcReadGain);
    EXPECT_EQ(m.CommandCode("GDADP 1\r\n"), pmcUnknown);
    EXPECT_EQ(m.CommandCode(12), pmcReadGain);
    EXPECT_EQ(m.CommandCode(13), pmcUnknown);
    EXPECT_TRUE(m.IsCommand("*GFWV"));
    EXPECT_FALSE(m.IsCommand(std::string()));
    EXPECT_NO_THROW(m.ValidateReply("$0588;1\r\n"));
    EXPECT_NO_THROW(m.ValidateReply("$0000\r\n"));
    EXPECT_EQ(ErrorNoOf([&] { m.ValidateReply("$0001\r\n"); }), 9169);
    EXPECT_EQ(MessageOf<EPhotometerMsgRegister>([&] { m.ValidateReply("$0001\r\n"); }),
              "Invalid Photometer message register: $0001");
    EXPECT_EQ(ErrorNoOf([&] { m.ValidateReply("$05"); }), 9170);
    EXPECT_THROW(m.ValidateReply("$0G00"), Rtl::EConvertError);
}

// ---- Error tables

TEST(CarouselErrors, BothTablesAndOutOfRangeLookups) {
    auto h11 = NewHandler11();
    auto h13 = NewHandler13();
    int count = 0;
    TN11ErrorTable(count);
    EXPECT_EQ(count, 62);
    TN13ErrorTable(count);
    EXPECT_EQ(count, 106);
    struct TCase {
        std::int32_t Number;
        const char* Comment11;
        TProtocolErrorType Type11;
        const char* Comment13;
        TProtocolErrorType Type13;
    };
    const TCase cases[] = {
        {22, "Unknown error.", etFatal, "Temperature ADC timeout.", etFatal},
        {29, "Blue LED error.", etFatal, "Unknown error.", etFatal},
        {31, "Fluorescence 1 Max error.", etSerious, "Unknown error.", etFatal},
        {101, "Unknown error.", etFatal, "Fluorescence 1 Max error.", etSerious},
        {112, "Unknown error.", etFatal, "Fluorescence 12 Max error.", etSerious},
        {163, "Lid unlock error.", etWarning, "Lid unlock error.", etWarning},
        {0, "", etNone, "", etNone},
        {128, "", etNone, "", etNone},
        {1007, "Unknown error.", etFatal, "Failed to set the photometer LED.", etFatal},
        {-1, "", etFatal, "", etFatal},
        {1009, "", etFatal, "", etFatal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Number);
        EXPECT_EQ(h11->LookupErrorComment(c.Number), c.Comment11);
        EXPECT_EQ(h11->LookupErrorType(c.Number), c.Type11);
        EXPECT_EQ(h13->LookupErrorComment(c.Number), c.Comment13);
        EXPECT_EQ(h13->LookupErrorType(c.Number), c.Type13);
    }
    EXPECT_EQ(h13->LookupErrorTypeStr(-1), "FATAL");
    EXPECT_EQ(h13->LookupErrorTypeStr(127), "Temp error in Step");
    EXPECT_EQ(h13->LookupErrorComment(127), "Error in temp processor.");
    EXPECT_EQ(h13->LookupErrorTypeStr(255), "Step error in Temp");
    EXPECT_EQ(h13->LookupErrorTypeStr(163), "WARNING");
    EXPECT_EQ(h13->LookupErrorTypeStr(72), "SERIOUS");
    EXPECT_EQ(h13->LookupErrorTypeStr(0), "");

    auto* bare = Rtl::New<TTNBaseErrorHandler>();
    Intf<ITNErrorHandler> bareRef(static_cast<ITNErrorHandler*>(bare));
    const TTNErrorInfoRec twiceEnum[] = {{sieTempMinErr, 20, etFatal, "a"}, {sieTempMinErr, 21, etFatal, "b"}};
    EXPECT_EQ(MessageOf<ETNCommandBuilder>([&] { bare->BuildErrorTable(twiceEnum, 2); }),
              "Internal error: Thermion Error Input Table already contains an entry for sieTempMinErr!");
    const TTNErrorInfoRec twiceNumber[] = {{sieTempMinErr, 20, etFatal, "a"}, {sieTempMaxErr, 20, etFatal, "b"}};
    EXPECT_EQ(MessageOf<ETNCommandBuilder>([&] { bare->BuildErrorTable(twiceNumber, 2); }),
              "Internal error: entries sieTempMinErr and sieTempMaxErr in the Thermion Error Input Table both link "
              "to error number 20!");
    EXPECT_EQ(ErrorNoOf([&] { bare->BuildErrorTable(twiceNumber, 2); }), 9159);
    const TTNErrorInfoRec outside[] = {{sieTempMinErr, 1009, etFatal, "a"}};
    EXPECT_THROW(bare->BuildErrorTable(outside, 1), Rtl::ERangeError);
}

// ---- Small classes

TEST(CarouselClasses, CommItemsStreamAndRefuseAnImpossibleLength) {
    TTNCommLogData logData;
    logData.ProcNames = {"Pic", "Step", "Temp", "Photo"};
    TTNCommItem2 item;
    item.Init(&logData, 46000.25, DeviceModel::intZDInstrument::csInstrument, ptTEMP, 0x2F,
              DeviceModel::MakeCommandArray({1, 2, 255}));
    EXPECT_EQ(item.DataAsLogString(), "1 2 255 ");
    EXPECT_EQ(item.GetProcessor(), "Temp");
    Rtl::TMemoryStream stream;
    item.SaveToStream(&logData, &stream);
    EXPECT_EQ(stream.Size(), 9 + 1 + 4 + 3 + 1);
    stream.SetPosition(0);
    TTNCommItem2 copy;
    copy.LoadFromStream(&logData, &stream);
    EXPECT_EQ(copy.Command, 0x2F);
    EXPECT_EQ(copy.Data, (std::vector<std::uint8_t>{1, 2, 255}));
    EXPECT_EQ(copy.ProcType, ptTEMP);
    EXPECT_DOUBLE_EQ(copy.DateTime, 46000.25);

    TTNCommItem2 empty;
    empty.Init(&logData, 1, DeviceModel::intZDInstrument::csComputer, ptSTEP, 0x31, nullptr);
    EXPECT_EQ(empty.DataAsLogString(), "");
    Rtl::TMemoryStream small;
    empty.SaveToStream(&logData, &small);
    EXPECT_EQ(small.Size(), 9 + 1 + 4 + 1);

    // A length far beyond the stream is a clear stream error, not an allocation.
    std::vector<std::uint8_t> damaged(9, 0);
    damaged.push_back(0x2F);
    for (std::uint8_t b : {0xFF, 0xFF, 0xFF, 0x7F}) damaged.push_back(b);
    Rtl::TMemoryStream bad;
    bad.WriteBuffer(damaged.data(), std::int64_t(damaged.size()));
    bad.SetPosition(0);
    TTNCommItem2 refused;
    EXPECT_THROW(refused.LoadFromStream(&logData, &bad), Rtl::EReadError);
    EXPECT_TRUE(refused.Data.empty());
}

TEST(CarouselClasses, SamFileInfoAndSampleTypes) {
    TSAMFileInfo source, target;
    source.CarouselId = "C7";
    source.QVTBBatchId = "B1";
    source.Exists = true;
    target.Assign(&source);
    EXPECT_EQ(target.CarouselId, "C7");
    EXPECT_EQ(target.QVTBBatchId, "B1");
    EXPECT_FALSE(target.Exists);
    target.Clear();
    target.Assign(&source);
    EXPECT_FALSE(target.Exists);
    EXPECT_EQ(SAMToTN4SampleType(BaseModelSupport::abtstStandard), 1);
    EXPECT_EQ(SAMToTN4SampleType(BaseModelSupport::abtstNegative), 2);
    EXPECT_EQ(SAMToTN4SampleType(BaseModelSupport::abtstPositive), 3);
    EXPECT_EQ(SAMToTN4SampleType(BaseModelSupport::abtstUnknown), 0);
    EXPECT_EQ(ITNCommItem::IID, DeviceModel::intZDInstrument::IEMCommItem::IID);

    // Keyed streaming: the carousel id and whether the file exists; the batch id stays out.
    auto* writer = Rtl::New<StreamFakes::TRecordingWriter>();
    Intf<BaseRuntime::IQblStreamWriter> writerRef(static_cast<BaseRuntime::IQblStreamWriter*>(writer));
    source.SaveToStream(writer);
    EXPECT_EQ(writer->Entries, (StreamFakes::Recording{{"string", "CarouselId", "C7"}, {"bool", "Exists", "1"}}));
    TSAMFileInfo back;
    back.QVTBBatchId = "kept";
    Intf<BaseRuntime::IQblStreamReader> reader(
        static_cast<BaseRuntime::IQblStreamReader*>(Rtl::New<StreamFakes::TPlaybackReader>(writer->Entries)));
    back.LoadFromStream(reader.get());
    EXPECT_EQ(back.CarouselId, "C7");
    EXPECT_TRUE(back.Exists);
    EXPECT_EQ(back.QVTBBatchId, "kept");
    Intf<BaseRuntime::IQblStreamReader> empty(
        static_cast<BaseRuntime::IQblStreamReader*>(Rtl::New<StreamFakes::TPlaybackReader>()));
    back.LoadFromStream(empty.get());
    EXPECT_EQ(back.CarouselId, "C7");
    EXPECT_TRUE(back.Exists);
}

// The family's model extension, for the comments of protocol errors.
class TTestExtension : public BaseModel::TExpModelExtension, public ITNExpModelExtension {
    TN_CLASS(TTestExtension, BaseModel::TExpModelExtension, ITNExpModelExtension)
    TN_FORWARD_IINTERFACE(BaseModel::TExpModelExtension)
public:
    bool GetCarouselIdRequired() override { return false; }
    std::string LookupCmdComment(std::int32_t aCommand, TProcType aProcType) override {
        return TNCmdCommentGenerator()->GenerateComment(aCommand, aProcType);
    }
};

TEST(CarouselErrors, AProtocolErrorNamesTheCommandThroughTheExtension) {
    Intf<ITNExpModelExtension> extension(static_cast<ITNExpModelExtension*>(Rtl::New<TTestExtension>()));
    auto error = NewHandler13()->CreateErrorObject(36, nullptr);
    std::string message;
    try {
        RaiseProtocolError(error.get(), 0x31, ptSTEP, "AB", extension.get());
    } catch (const EProtocolError& e) {
        message = e.Message();
        EXPECT_EQ(e.ErrorNo(), 9160);
        EXPECT_FALSE(e.Error);
    }
    EXPECT_EQ(message, "Received fatal error 36 0x24 (Rotor home position error.) from instrument!\r\n"
                       "Cmd = 49 0x31 (Move carousel.), Data = AB");
}

} // namespace CarouselProtocolTests
