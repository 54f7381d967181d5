// The carousel line in the test's process: frame bytes and qualities, the frame reader fed byte by byte, the
// dispatcher's routing and receivers, the vocabulary, the error tables and the family's small classes.

#include "model/impExpModelExtension.h"
#include "instrument/carousel/testsupport/CarouselTestKit.h"

#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "foundation/testsupport/StreamFakes.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace CarouselProtocolTests {

using namespace CarouselTesting;
using TnTest::ErrorNoOf;
using TnTest::MessageOf;

// Each call makes a fresh builder, so no state can pass from one test's frames to another's. The
// object is cast to its interface before it is wrapped, and the returned reference keeps it alive.
Intf<ITNCommandBuilder> Builder() {
    return Intf<ITNCommandBuilder>(static_cast<ITNCommandBuilder*>(Rtl::New<TTNCommandBuilder>()));
}

// Reading the command data makes a dirty frame build its bytes first, so this call also clears the
// dirty flag. The frame test relies on that order.
std::string HexOf(Intf<DeviceModel::IIOPortCommand> command) { return Hex(command->GetCommandData()); }

// ---- Frames

TEST(CarouselFrames, CommandFrameBytesAndTheirRebuild) {
    // A frame is STX (02), address, command, data, ETX (03) and two check characters. The check is
    // the exclusive or of everything after STX up to and including ETX, with each half byte sent
    // as 0x30 plus its value. Here 53 ^ 2F ^ 03 = 7F, which is sent as 37 3F.
    auto step = Builder()->CreateSendProtocol(0x53, 0x2F, {});
    EXPECT_EQ(HexOf(step), "02532F03373F");
    EXPECT_EQ(step->GetProcType(), ptSTEP);
    EXPECT_EQ(step->GetProc(), "Step");
    // Another address alone changes the check: 54 ^ 2F ^ 03 = 78, sent as 37 38.
    auto temp = Builder()->CreateSendProtocol(0x54, 0x2F, {});
    EXPECT_EQ(HexOf(temp), "02542F033738");

    // A changed address rebuilds bytes and check; the same address leaves the frame clean.
    step->SetAddress(0x54);
    // The dirty flag must be read before HexOf, because fetching the bytes rebuilds the frame and
    // clears it.
    EXPECT_TRUE(step->GetIsDirty());
    EXPECT_EQ(HexOf(step), "02542F033738");
    EXPECT_FALSE(step->GetIsDirty());
    step->SetAddress(0x54);
    EXPECT_FALSE(step->GetIsDirty());

    // Data go in unchanged through the builder.
    auto withData = Builder()->CreateSendProtocol(0x53, 0x31, {0x30, 0x40});
    // The data bytes take part in the check as well: 53 ^ 31 ^ 30 ^ 40 ^ 03 = 11, sent as 31 31.
    EXPECT_EQ(HexOf(withData), "0253313040033131");

    // Without arguments the builder gives a Pic command. It has no settable frame bytes, so
    // handing it data raises error 9163 instead of changing anything.
    auto pic = Builder()->CreateSendProtocol();
    EXPECT_EQ(pic->GetProc(), "Pic");
    EXPECT_EQ(ErrorNoOf([&] { pic->SetCommandData(DeviceModel::MakeCommandArray({1})); }), 9163);
    // A command frame is no return frame and the other way round.
    EXPECT_FALSE(Rtl::Supports<ITNReturnProtocol>(step));
    EXPECT_FALSE(Rtl::Supports<ITNSendProtocol>(Builder()->CreateReturnProtocol()));
    // Clear sets the address back to 0 and marks the frame dirty, so the bytes built earlier no
    // longer count as current.
    step->Clear();
    EXPECT_EQ(step->GetAddress(), 0);
    EXPECT_TRUE(step->GetIsDirty());
}

TEST(CarouselFrames, ReturnFrameQualities) {
    auto h = NewHandler13();
    // One parsed frame with what it must come out as. Complete is passed on to ParsedFrame as the
    // statement that the frame ended properly, so it is false for the frames that were cut off.
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        bool Complete;
        TProtocolQuality Quality;
        TProcType Proc;
    };
    // The second byte is the status. Its top bit tells the processor, so 0x00 comes from Step and
    // 0x80 from Temp, and both mean no error. 0x85 is an error from Temp. The last case carries a
    // check that fits (03 gives 30 33) and is still corrupt, because status and command are
    // missing.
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
    // The check is 00 ^ 2F ^ 03 = 2C, sent as 32 3C. The data size is 0 because neither the status
    // nor the command nor the check characters count as data.
    auto valid = ParsedFrame({0x02, 0x00, 0x2F, 0x03, 0x32, 0x3C}, h.get());
    EXPECT_EQ(valid->GetErrorCode(), 0);
    EXPECT_TRUE(valid->GetIsComplete());
    EXPECT_TRUE(valid->ValidateChecksum());
    EXPECT_EQ(valid->GetCommand()->GetAsCommandAtom(), 0x2F);
    EXPECT_EQ(valid->GetProtocolData()->GetDataSize(), 0);
    EXPECT_EQ(valid->GetProc(), "Step");
    auto corrupt = ParsedFrame({0x02, 0x00, 0x2F, 0x03, 0x32, 0x3D}, h.get());
    // Identifying a corrupt frame only records its quality, whereas asking for the check to be
    // validated raises. Callers that must not fail have to read the quality.
    EXPECT_EQ(ErrorNoOf([&] { corrupt->ValidateChecksum(); }), 9167);

    // An ignored code counts as valid; its weight is looked up either way.
    auto ignoring = Rtl::New<TTN13ErrorHandler>();
    // The plain pointer reaches SetIgnoredErrors on the class, while the interface reference owns
    // the object and must live as long as frames are parsed with it.
    Intf<ITNErrorHandler> ignoringRef(static_cast<ITNErrorHandler*>(ignoring));
    ignoring->SetIgnoredErrors({0x85});
    auto ignored = ParsedFrame(ReturnBytes(0x85, 0x2F), ignoringRef.get());
    EXPECT_EQ(ignored->GetQuality(), pqValid);
    // Ignoring code 0x85 changes the quality to valid but leaves its type fatal, so code that
    // decides by the error type still sees the fatal weight.
    EXPECT_EQ(ignored->GetErrorType(), etFatal);
    EXPECT_EQ(ignored->GetProc(), "Temp");

    // Too short to parse, qualities not yet identified, no handler.
    auto three = Intf<ITNReturnProtocol>(static_cast<ITNReturnProtocol*>(Rtl::New<TTNReturnProtocol>()));
    // Bytes added by hand are not judged until IdentifyQuality has run. Three bytes without ETX
    // and check are too few for GetCommand, and each missing step has its own error number.
    three->Add({0x02, 0x00, 0x2F});
    EXPECT_EQ(ErrorNoOf([&] { three->GetCommand(); }), 9162);
    EXPECT_EQ(ErrorNoOf([&] { three->GetQuality(); }), 9165);
    EXPECT_EQ(ErrorNoOf([&] { three->IdentifyQuality(nullptr); }), 9166);
    auto one = Intf<ITNReturnProtocol>(static_cast<ITNReturnProtocol*>(Rtl::New<TTNReturnProtocol>()));
    one->Add(std::uint8_t(0x02));
    EXPECT_EQ(ErrorNoOf([&] { one->GetErrorCode(); }), 9164);
    // Two bytes are refused by an assertion, so the check is not worked out for a frame that has
    // no room for status and command.
    EXPECT_THROW(one->CalcChecksum({0x02, 0x03}), Rtl::EAssertionFailed);

    // Generated mode: the status byte in place of the address; above 255 a range error.
    auto generated = Builder()->CreateReturnProtocol();
    // Generated mode has to be set before the parts are filled in, since the frame is then built
    // from the error code and command instead of being parsed from received bytes.
    generated->SetCalcType(DeviceModel::ctGenerated);
    generated->SetErrorCode(0);
    generated->GetCommand()->Add(std::uint8_t(0x2F));
    EXPECT_EQ(HexOf(generated), "02002F03");
    // The byte text above ends at ETX and the check is asked for separately. Its first character
    // sits in the low byte: 32 is the low part and 3C the high part of the value for 2C.
    EXPECT_EQ(generated->GetCheckSum(), TTNChecksum(0x32 | (0x3C << 8)));
    // Setting 256 is accepted here. The range error comes when the bytes are built, because the
    // status has to fit into one byte.
    generated->SetErrorCode(256);
    generated->GetCommand()->Add(std::uint8_t(0x01));
    EXPECT_THROW(generated->GetCommandData(), Rtl::ERangeError);
}

// ---- The frame reader fed as the port's thread feeds it

struct TRecorder : Rtl::TInterfacedObject, IProtocolHandler {
    // Stands in for the dispatcher at the end of the reader. It keeps each frame it is handed, and
    // Take decides whether the reader is told that the frame was wanted.
    TN_CLASS(TRecorder, Rtl::TInterfacedObject, IProtocolHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Dispatch(ITNReturnProtocol* aProtocol, bool& aHandled, bool&) override {
        // The list holds a reference to the frame, so a test can look at it after the reader has
        // let it go.
        Frames.emplace_back(aProtocol);
        // With Take false the frame counts as unhandled, which sends the reader down its logging
        // and queueing path. The third argument is left as the caller set it.
        aHandled = Take;
    }
    std::vector<Intf<ITNReturnProtocol>> Frames;
    bool Take = true;
};

// Fixture for the frame reader. Bytes go in through Feed, finished frames arrive in the recorder's
// Frames, and bytes the reader refused collect in Leftover. Neither list is emptied by Feed, so a
// test that feeds more than once clears them or counts on.
class FrameReader : public ::testing::Test {
protected:
    void SetUp() override {
        // The reader comes from the port factory by its registered name, as a port would get it,
        // so this also covers the registration. The error handler is set before any bytes arrive
        // because judging a frame's quality needs one.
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
        // Mirrors the port's idea of a current handler. It is local, so every Feed starts with no
        // current handler and the first byte has to pass CanHandleData again.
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
                        // A byte that starts no frame is set aside one at a time, and the
                        // remainder is offered again. This is how an ACK behind a cut frame ends
                        // up in Leftover.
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
                // Only the bytes the reader reports as used are removed. Removing more would lose
                // the STX that cuts one frame and starts the next.
                queue.erase(queue.begin(), queue.begin() + used);
                // After a finished frame the inner loop goes on with what is left in the queue, so
                // one piece can hold several frames. When nothing was used and the frame is not
                // done, the loop leaves to fetch the next piece.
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
    // The reader keeps the partly read frame between calls: six calls of one byte each still give
    // a single frame. It must be idle afterwards, or the next STX would be taken as a cut.
    EXPECT_EQ(Feed(bytes, 1), 6);
    ASSERT_EQ(RecorderObject->Frames.size(), 2u);
    EXPECT_EQ(RecorderObject->Frames[1]->GetQuality(), pqValid);
    EXPECT_TRUE(dynamic_cast<TTNProtocolMsgHandler*>(Handler.get())->IsIdle());
}

TEST_F(FrameReader, AFrameCutByStxOrAckIsHandedOnIncompleteAndTheCuttingByteStays) {
    // The piece sizes put the cutting STX in different places: in the middle of a piece, alone,
    // and as the last byte of a piece of four (02 00 2F 02), where it has to wait for the next
    // piece.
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
    // The ACK comes where the second check character is due. The frame is then incomplete although
    // ETX was seen, and the ACK is not swallowed as a check character.
    Feed({0x02, 0x00, 0x2F, 0x03, 0x32, 0x06}, 100);
    ASSERT_EQ(RecorderObject->Frames.size(), 1u);
    EXPECT_EQ(RecorderObject->Frames[0]->GetQuality(), pqIncomplete);
    EXPECT_EQ(Leftover, std::vector<std::uint8_t>{0x06});
    // STX alone (cut by the next STX) and STX ETX alone come out with a quality, without an exception.
    RecorderObject->Frames.clear();
    // The first STX is cut at once by the second. The second frame then has ETX and the fitting
    // check 30 33 but neither status nor command, so it is corrupt and not incomplete.
    Feed({0x02, 0x02, 0x03, 0x30, 0x33}, 100);
    ASSERT_EQ(RecorderObject->Frames.size(), 2u);
    EXPECT_EQ(RecorderObject->Frames[0]->GetQuality(), pqIncomplete);
    EXPECT_EQ(RecorderObject->Frames[1]->GetQuality(), pqCorrupt);
}

TEST_F(FrameReader, UnwantedFramesAreLoggedAndQueued) {
    // The harness has to exist before the bytes are fed, because it collects the reports that the
    // reader makes while handing on the frames.
    TnTest::TServiceHarness framework;
    RecorderObject->Take = false;
    Feed(ReturnBytes(0x00, 0x2F, {0x41}), 100);
    Feed(ReturnBytes(0x00, 0x2E, {}, true), 100);
    // A sound frame nobody wanted and a damaged one go to different queues, but each of them makes
    // a report.
    EXPECT_EQ(Handler->GetUnhandledQueue()->GetCount(), 1);
    EXPECT_EQ(Handler->GetErrorQueue()->GetCount(), 1);
    ASSERT_EQ(framework.Errors->Reports.size(), 2u);
    EXPECT_EQ(framework.Errors->Reports[0].ErrorNo, 1375u);
    EXPECT_EQ(framework.Errors->Reports[0].Message,
              "TN Protocol Message Handler: received protocol from instrument, but no protocol handler wanted it!\r\n"
              "Cmd = 47 0x2F (Firmware version.), Data = 41");
    // Switching the queues off stops only the storing. The unhandled count stays at 1 while the
    // number of reports still rises to 3.
    Handler->SetUseUnhandledQueues(false);
    Feed(ReturnBytes(0x00, 0x31), 100);
    EXPECT_EQ(Handler->GetUnhandledQueue()->GetCount(), 1);
    EXPECT_EQ(framework.Errors->Reports.size(), 3u);

    // The first frame of the listed commands leaves the queue; the others stay in order.
    auto queue = Handler->GetQueue();
    auto h = NewHandler13();
    for (std::uint8_t c : {0x31, 0x2E, 0x2F}) queue->AddProtocol(ParsedFrame(ReturnBytes(0, c), h.get()).get());
    // Queue order decides, not the order of the listed commands: 2E is taken because it was added
    // before 2F, although the call names 2F first. A call without a match returns an empty
    // reference and leaves the queue alone.
    auto taken = queue->GetFirstProtocol({0x2F, 0x2E});
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->GetCommand()->GetAsCommandAtom(), 0x2E);
    ASSERT_EQ(queue->GetCount(), 2);
    EXPECT_FALSE(queue->GetFirstProtocol({0x01}));
    EXPECT_EQ(queue->GetCount(), 2);
}

TEST_F(FrameReader, FaultSwitchesActOnceAndReset) {
    // The switches are global to the process. Each must be back at its resting value by the end,
    // or it would spoil frames in later tests, so the test checks the reset as well as the effect.
    __DebugForceError = 1;
    Feed(ReturnBytes(0x00, 0x2F), 100);
    EXPECT_EQ(RecorderObject->Frames.back()->GetQuality(), pqCorrupt);
    EXPECT_EQ(__DebugForceError.load(), 0);
    __DebugForceError = 2;
    Leftover.clear();
    // The frame has eight bytes: 02 00 2F 41 42 03 and two check characters. Value 2 cuts it after
    // 02 00, and the other six are refused one by one, since none of them is an STX.
    Feed(ReturnBytes(0x00, 0x2F, {0x41, 0x42}), 100);
    EXPECT_EQ(RecorderObject->Frames.back()->GetQuality(), pqIncomplete);
    EXPECT_EQ(Hex(RecorderObject->Frames.back()->GetCommandData()), "0200");
    EXPECT_EQ(Leftover.size(), 6u); // the rest of the frame, outside any frame now
    EXPECT_EQ(__DebugForceError.load(), 0);
    // The forced code takes the place of the status 0x80 in the next frame and then falls back to
    // -1, its off value. Zero could not serve as off, since it is a valid status.
    FORCE_PROTOCOL_ERROR = 0x94;
    Feed(ReturnBytes(0x80, 0x2F), 100);
    EXPECT_EQ(RecorderObject->Frames.back()->GetQuality(), pqError);
    EXPECT_EQ(RecorderObject->Frames.back()->GetErrorCode(), 0x94);
    EXPECT_EQ(FORCE_PROTOCOL_ERROR.load(), -1);
    // Value 4 works in two steps. The first frame gets status 0x7F, the code for an error in the
    // other processor, and moves the switch to 5. The next frame supplies the details and sets it
    // to 0.
    __DebugForceError = 4;
    Feed(ReturnBytes(0x00, 0x2F), 100);
    EXPECT_EQ(RecorderObject->Frames.back()->GetErrorCode(), 0x7F);
    EXPECT_EQ(__DebugForceError.load(), 5);
    // With this flag the data character of the second frame is replaced as well: 0x38 less the
    // offset 0x20 is 0x18, and with the top bit for Temp that makes 0x98, or 152.
    __OTHER_PROC_ERROR_SET_ERR_CODE = true;
    Feed(ReturnBytes(0x80, 0x29, {0x20}), 100);
    EXPECT_EQ(Hex(RecorderObject->Frames.back()->GetProtocolData()->GetCommandData()), "38");
    EXPECT_EQ(RecorderObject->Frames.back()->GetErrorCode(), 152);
    EXPECT_EQ(RecorderObject->Frames.back()->GetQuality(), pqError);
    EXPECT_EQ(__DebugForceError.load(), 0);
    // This flag does not reset itself as the others do, so the test has to clear it.
    __OTHER_PROC_ERROR_SET_ERR_CODE = false;
}

TEST_F(FrameReader, WaitForIdleEndsWhenAFrameNeverEnds) {
    TClockScale fast(1);
    // A head without ETX leaves the reader in the middle of a frame, so waiting for idle can end
    // only by running out of time.
    const std::vector<std::uint8_t> head{0x02, 0x00};
    ASSERT_TRUE(Handler->CanHandleData(head.data(), 2));
    bool done = false, rollback = false;
    int used = 0;
    Handler->ProcessData(head.data(), 2, done, used, rollback);
    EXPECT_FALSE(done);
    Handler->WaitForIdle(); // 100 ms on the scaled clock: returns without an error
    EXPECT_FALSE(dynamic_cast<TTNProtocolMsgHandler*>(Handler.get())->IsIdle());
    // The reader uses up bytes or leaves them with the caller and does not roll back, so being
    // asked for rolled back data is an assertion.
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { Handler->GetRolledbackData(nullptr); }),
              "Did not expect to enter this method (TTNProtocolMsgHandler.GetRolledbackData)");
}

TEST_F(FrameReader, HoldsItsProtocolHandlersUntilRemovedOrGone) {
    // The fixture's reference and the reader's list.
    EXPECT_EQ(RecorderObject->RefCount(), 2);
    Handler->RemoveProtocolHandler(Recorder.get());
    EXPECT_EQ(RecorderObject->RefCount(), 1);
    // The list does not look for duplicates. Adding and then inserting the same handler takes two
    // references, which with the fixture's own makes three.
    Handler->AddProtocolHandler(Recorder.get());
    Handler->InsertProtocolHandler(Recorder.get(), 0);
    EXPECT_EQ(RecorderObject->RefCount(), 3);
    // A reader that goes frees its list, and the list lets the handlers go.
    Handler = nullptr;
    EXPECT_EQ(RecorderObject->RefCount(), 1);
}

// ---- Dispatch and receivers

class Dispatching : public ::testing::Test {
protected:
    void SetUp() override {
        // The model framework has to run before the instrument is created. The plain pointers are
        // valid for as long as Instrument holds its reference.
        Model.Start();
        InstrumentObject = Rtl::New<TTestInstrument>();
        Instrument = Intf<ITNInstrument>(static_cast<ITNInstrument*>(InstrumentObject));
        Dispatch = InstrumentObject->Dispatch;
        Handler = InstrumentObject->SubClassObject->Handler;
    }
    // Plays the part of the frame reader: it parses the bytes and hands the frame straight to the
    // dispatcher. The dispatcher must claim each frame as handled, even one that it drops or for
    // which no receiver is registered. Otherwise the reader would log it as unwanted.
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
    // Declared first so that it is destroyed last: members go in reverse order, and the instrument
    // and its dispatcher must be gone before the framework they report to.
    TModelFramework Model;
    TTestInstrument* InstrumentObject = nullptr;
    Intf<ITNInstrument> Instrument;
    Intf<ITNProtocolDispatch> Dispatch;
    Intf<ITNErrorHandler> Handler;
};

TEST_F(Dispatching, DeliveryOrderAndRouting) {
    TClockScale fast(1);
    // Corrupt frames are dropped for a short time after the dispatcher is created. Without this
    // pause the corrupt frame further down might not reach its receiver.
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // past the creation window (7 ms)
    auto* first = Dispatch->CreateReceiver("first", 1000, {0x2F}, false);
    auto* second = Dispatch->CreateReceiver("second", 1000, {0x2F}, false);
    auto* other = Dispatch->CreateReceiver("other", 1000, {0x2E}, false);
    auto* errors = Dispatch->CreateReceiver("errors", 1000, {0x2F}, false);
    // A receiver can be listed by command and by quality at the same time. This one is listed both
    // ways on purpose, to show that one frame is not delivered to it twice.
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
    // An error frame is still delivered by its command, so a receiver that did not ask for errors
    // gets it if it lists 2F.
    EXPECT_EQ(first->QueuedCount(), 1);
    EXPECT_EQ(other->QueuedCount(), 0);
    // A corrupt frame goes to the corrupt receivers only; an error frame of another command to error receivers.
    Deliver(ReturnBytes(0x00, 0x2E, {}, true));
    // The count of 3 is made up of the error on 2F, the corrupt frame and the error on 31. The
    // receiver for 2E stays empty, because the command in a corrupt frame cannot be relied on for
    // routing.
    Deliver(ReturnBytes(0x94, 0x31));
    EXPECT_EQ(errors->QueuedCount(), 3);
    EXPECT_EQ(other->QueuedCount(), 0);
    EXPECT_EQ(InstrumentObject->Received.load(), 4);
    EXPECT_EQ(InstrumentObject->Reported(), (std::vector<TProtocolQuality>{pqError, pqCorrupt, pqError}));
    // Three frames were reported but the log has two entries, which matches the two error frames.
    EXPECT_EQ(InstrumentObject->ErrorLog->GetCount(), 2);
    // Receivers have to be destroyed before the fixture goes, or the dispatcher would warn that
    // its lists are not empty. DestroyReceiver clears the pointer it is given, which here is the
    // loop's own copy.
    for (auto* r : {first, second, other, errors}) Dispatch->DestroyReceiver(r);
}

TEST_F(Dispatching, CorruptFramesInTheSwitchWindowAreDropped) {
    auto* corrupt = Dispatch->CreateReceiver("corrupt", 1000, {}, false);
    corrupt->SetOtherProtocols({pqCorrupt});
    {
        // The inner block ends the life of the slow scale before the fast one is set up. The long
        // window makes the test independent of how fast the machine runs.
        TClockScale slow(100000); // a window far longer than the test
        Deliver(ReturnBytes(0x00, 0x2F, {}, true)); // just after creation
        // Announcing a switch of processors opens the window again. The frame before this call
        // falls in the window from creation, the one after it in the window from the switch.
        Dispatch->SwitchingProcessors();
        Deliver(ReturnBytes(0x00, 0x2F, {}, true));
        EXPECT_EQ(corrupt->QueuedCount(), 0);
        EXPECT_TRUE(InstrumentObject->Reported().empty());
        // Dropped frames still count as received. They are only kept from the receivers and from
        // the error report.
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
    // Relaying has to be chosen before the receiver is registered. Afterwards a change raises
    // error 9208, as the check below shows.
    receiver->SetRelayErrors(true);
    receiver->SetTimeout(2000);
    receiver->SetCommands({0x2F});
    // Listing the error quality brings in error frames of commands the receiver did not list.
    // Without it the error on 31 would not reach this wait.
    receiver->SetOtherProtocols({pqError});
    Dispatch->RegisterReceiver(receiver);
    EXPECT_EQ(ErrorNoOf([&] { receiver->SetRelayErrors(false); }), 9208);
    Deliver(ReturnBytes(0x94, 0x31));
    std::string message;
    int number = 0;
    // The wait takes the failing frame out of the queue, so it cannot be repeated to check another
    // property. Text and number are therefore kept from the one exception, and number stays 0 if
    // nothing is raised.
    try {
        receiver->WaitForNextProtocol();
    } catch (const EProtocolError& e) {
        message = e.Message();
        number = e.ErrorNo();
    }
    EXPECT_EQ(number, 9160);
    // The command reads as unknown here, while the test that passes a model extension gets the
    // text from the vocabulary. Code 148 is 0x94 as sent in the status byte.
    EXPECT_EQ(message, "Received fatal error 148 0x94 (Temperature min error.) from instrument!\r\n"
                       "Cmd = 49 0x31 (unknown), Data = ");
    // An error frame of its own command is returned, once.
    Deliver(ReturnBytes(0x94, 0x2F));
    auto own = receiver->WaitForNextProtocol();
    EXPECT_EQ(own->GetQuality(), pqError);
    EXPECT_EQ(receiver->QueuedCount(), 0);
    // A corrupt frame met by the filtered wait raises the check error.
    auto* corrupt = Dispatch->CreateReceiver("corrupt", 2000, {0x2F}, true);
    // The frame is put directly into the receiver, past the dispatcher, so neither the switch
    // window nor the error report plays a part.
    corrupt->ReceivedProtocol(ParsedFrame(ReturnBytes(0, 0x2F, {}, true), Handler.get()).get());
    EXPECT_EQ(ErrorNoOf([&] { corrupt->WaitForNextProtocol(); }), 1945);
    Dispatch->DestroyReceiver(corrupt);
    // Time-outs: the raising form, and the flag form.
    receiver->SetTimeout(30);
    EXPECT_EQ(MessageOf<EReceiverTimeout>([&] { receiver->WaitForNextProtocol(); }),
              "Timed out after 30 ms. waiting for next relevant protocol from instrument.");
    bool timedOut = false;
    // With the flag form a timeout is a normal result: an empty reference and timedOut set to
    // true. A caller has to look at one of them before using the frame.
    EXPECT_FALSE(receiver->WaitForFilteredProtocol(timedOut));
    EXPECT_TRUE(timedOut);
    Dispatch->DestroyReceiver(receiver);
    // DestroyReceiver unregisters and frees the receiver and sets the caller's pointer to null, so
    // it cannot be used again by mistake.
    EXPECT_EQ(receiver, nullptr);
}

TEST_F(Dispatching, UnregisteringRemovesAReceiverFromEveryList) {
    auto* dispatch = InstrumentObject->DispatchObject;
    auto* r = Dispatch->CreateReceiver("r", 1000, {0x2F}, false);
    // Adding a command to a registered receiver updates the dispatcher at once, which makes two
    // entries: one for 2F and one for 31.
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
    // The receiver has one entry for the command and one for each of the two qualities. Its
    // qualities were changed while it was unregistered, so registering entered them in the lists.
    EXPECT_EQ(dispatch->EntriesOf(relay), 3);
    // The receiver's own set now differs from the lists that hold it. Unregistering must therefore
    // search the lists and not go by the set, or entries for the two earlier qualities would point
    // to freed memory.
    relay->SetOtherProtocols({pqIncomplete});
    EXPECT_EQ(dispatch->EntriesOf(relay), 3);
    {
        // Freed while registered: it leaves first, so no delivery can reach it.
        std::unique_ptr<TProtocolReceiver> owned(relay);
    }
    EXPECT_EQ(dispatch->EntriesOf(relay), 0);
    // With no entries left these frames reach nobody. Deliver still expects the dispatcher to
    // claim them.
    Deliver(ReturnBytes(0x94, 0x2F));
    Deliver(ReturnBytes(0x00, 0x2F, {}, true));
}

TEST_F(Dispatching, ADispatcherDestroyedWithReceiversWarns) {
    auto& framework = Model.Framework;
    // Reports made during the set-up are thrown away so that the count of one below belongs to the
    // warning alone.
    framework.Errors->Reports.clear();
    auto* r = Dispatch->CreateReceiver("PacketMonitor", 1000, {0x29}, false);
    InstrumentObject->NewDispatch(); // the old dispatcher goes
    // The fixture holds a reference of its own, so the old dispatcher is destroyed, and warns,
    // only when this one is dropped too.
    Dispatch = nullptr;
    ASSERT_EQ(framework.Errors->Reports.size(), 1u);
    EXPECT_EQ(framework.Errors->Reports[0].ErrorNo, 1377u);
    // The list is named by the decimal command, so 0x29 appears as 41.
    EXPECT_EQ(framework.Errors->Reports[0].Message,
              "Receiver list CommandMap[41] was not empty when destroying the protocol dispatcher! The list "
              "contained 1 items where the first one is named PacketMonitor!");
    // The dying dispatcher has to detach its receivers. Otherwise the receiver's destructor would
    // try to unregister from an object that no longer exists.
    EXPECT_FALSE(r->Registered());
    delete r; // no dispatcher to reach any more
}

TEST_F(Dispatching, WaitsOnTheMainThreadServeTheMainLoop) {
    auto* r = Dispatch->CreateReceiver("main", 5000, {0x2F}, false);
    std::thread worker([&] {
        // The delivery is handed to the main thread, which is the one that waits below. If the
        // wait did not serve the main loop, the frame could not arrive and the wait would end in a
        // timeout after 5000 ms.
        Core::send([&] { Deliver(ReturnBytes(0x00, 0x2F)); });
    });
    auto frame = r->WaitForNextProtocol();
    // The worker uses the test's local variables by reference, so it has to end before they go out
    // of scope.
    worker.join();
    EXPECT_EQ(frame->GetCommand()->GetAsCommandAtom(), 0x2F);
    Dispatch->DestroyReceiver(r);
}

// ---- Vocabulary and photometer commands

TEST(CarouselVocabulary, CommentsPerProcessor) {
    auto g = TNCmdCommentGenerator();
    EXPECT_EQ(g->GenerateComment(0x2F, ptSTEP), "Firmware version.");
    EXPECT_EQ(g->GenerateComment(0x2F, ptTEMP), "Firmware version.");
    // The same command number means different things on different processors, so a comment can be
    // looked up only together with the processor type.
    EXPECT_EQ(g->GenerateComment(0x11, ptSTEP), "Photometer parameters.");
    EXPECT_EQ(g->GenerateComment(0x11, ptTEMP), "Reset circuit.");
    EXPECT_EQ(g->GenerateComment(0x12, ptPIC), "Disable Pic.");
    // A known command that does not apply to the processor gives an empty text, unlike a number
    // nobody knows, which gives a message. Callers that show the text must expect both.
    EXPECT_EQ(g->GenerateComment(0x01, ptPIC), "");
    EXPECT_EQ(g->GenerateComment(0x99, ptSTEP), "Unknown command!");
    EXPECT_EQ(g->GenerateComment(13, ptPHOTOMETER), "Unknown photometer command.");
    EXPECT_EQ(g->GenerateComment(2, ptPHOTOMETER), "Get photometer firmware version.");
    // A processor type outside the enumeration raises instead of giving a text.
    EXPECT_EQ(ErrorNoOf([&] { g->GenerateComment(1, TProcType(7)); }), 9168);

    const auto& m = PhotometerCmdMgr();
    // The command is recognised by its name with the leading star. Arguments and line end do not
    // matter, but without the star the text is unknown.
    EXPECT_EQ(m.CommandCode("*GDADP 1\r\n"), pmcReadGain);
    EXPECT_EQ(m.CommandCode("GDADP 1\r\n"), pmcUnknown);
    EXPECT_EQ(m.CommandCode(12), pmcReadGain);
    EXPECT_EQ(m.CommandCode(13), pmcUnknown);
    EXPECT_TRUE(m.IsCommand("*GFWV"));
    EXPECT_FALSE(m.IsCommand(std::string()));
    // A reply starts with a dollar sign and four hexadecimal digits, which may be followed by a
    // semicolon and data. The failures are kept apart: 9169 for a register value that is refused,
    // 9170 for a reply that is too short, and a conversion error for a digit such as G.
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
    // The table functions return the number of entries through count. The same variable serves
    // both calls, so each check has to follow its own call.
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
    // The two tables give the same number different meanings: 31 is a fluorescence error in one
    // and unknown in the other, which uses 101 for it. A number inside the range without an entry
    // reads as unknown and fatal. Outside it, at -1 and 1009, the text is empty but the type is
    // still fatal. 0 and 128 are the no error codes of the two processors.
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
    // 127 and 255 are the same code without and with the top bit. Each says that one processor
    // passes on a failure of the other, so the text names both instead of a weight.
    EXPECT_EQ(h13->LookupErrorTypeStr(127), "Temp error in Step");
    EXPECT_EQ(h13->LookupErrorComment(127), "Error in temp processor.");
    EXPECT_EQ(h13->LookupErrorTypeStr(255), "Step error in Temp");
    EXPECT_EQ(h13->LookupErrorTypeStr(163), "WARNING");
    EXPECT_EQ(h13->LookupErrorTypeStr(72), "SERIOUS");
    EXPECT_EQ(h13->LookupErrorTypeStr(0), "");

    auto* bare = Rtl::New<TTNBaseErrorHandler>();
    Intf<ITNErrorHandler> bareRef(static_cast<ITNErrorHandler*>(bare));
    // The handler must be able to go from the internal error to its number and back, so both have
    // to be unique. This table repeats the internal error, the next one repeats the number.
    const TTNErrorInfoRec twiceEnum[] = {{sieTempMinErr, 20, etFatal, "a"}, {sieTempMinErr, 21, etFatal, "b"}};
    EXPECT_EQ(MessageOf<ETNCommandBuilder>([&] { bare->BuildErrorTable(twiceEnum, 2); }),
              "Internal error: Thermion Error Input Table already contains an entry for sieTempMinErr!");
    const TTNErrorInfoRec twiceNumber[] = {{sieTempMinErr, 20, etFatal, "a"}, {sieTempMaxErr, 20, etFatal, "b"}};
    // Here sieTempMinErr is entered again after a build that failed. That the complaint is about
    // the number and not about a second entry shows that each build starts from an empty table.
    EXPECT_EQ(MessageOf<ETNCommandBuilder>([&] { bare->BuildErrorTable(twiceNumber, 2); }),
              "Internal error: entries sieTempMinErr and sieTempMaxErr in the Thermion Error Input Table both link "
              "to error number 20!");
    EXPECT_EQ(ErrorNoOf([&] { bare->BuildErrorTable(twiceNumber, 2); }), 9159);
    const TTNErrorInfoRec outside[] = {{sieTempMinErr, 1009, etFatal, "a"}};
    // The numbers end below 1009, the same limit at which the lookups above stop finding texts.
    EXPECT_THROW(bare->BuildErrorTable(outside, 1), Rtl::ERangeError);
}

// ---- Small classes

TEST(CarouselClasses, CommItemsStreamAndRefuseAnImpossibleLength) {
    TTNCommLogData logData;
    // The item stores the processor as a number and takes its name from this list, so the order of
    // the names has to follow the processor types.
    logData.ProcNames = {"Pic", "Step", "Temp", "Photo"};
    TTNCommItem2 item;
    item.Init(&logData, 46000.25, DeviceModel::intZDInstrument::csInstrument, ptTEMP, 0x2F,
              DeviceModel::MakeCommandArray({1, 2, 255}));
    EXPECT_EQ(item.DataAsLogString(), "1 2 255 ");
    EXPECT_EQ(item.GetProcessor(), "Temp");
    Rtl::TMemoryStream stream;
    item.SaveToStream(&logData, &stream);
    // The stream holds 9 bytes ahead of the command, 1 for the command, 4 for the data length, the
    // 3 data bytes and 1 closing byte, 18 in all. A change in these sizes would make streams
    // already written unreadable.
    EXPECT_EQ(stream.Size(), 9 + 1 + 4 + 3 + 1);
    stream.SetPosition(0);
    TTNCommItem2 copy;
    copy.LoadFromStream(&logData, &stream);
    EXPECT_EQ(copy.Command, 0x2F);
    EXPECT_EQ(copy.Data, (std::vector<std::uint8_t>{1, 2, 255}));
    EXPECT_EQ(copy.ProcType, ptTEMP);
    // The quarter of a day can be stored exactly in a double, so the time may be compared without
    // a tolerance.
    EXPECT_DOUBLE_EQ(copy.DateTime, 46000.25);

    TTNCommItem2 empty;
    // Missing data is written as length 0 with no data bytes, which gives 15 bytes. A null array
    // is thus a valid input.
    empty.Init(&logData, 1, DeviceModel::intZDInstrument::csComputer, ptSTEP, 0x31, nullptr);
    EXPECT_EQ(empty.DataAsLogString(), "");
    Rtl::TMemoryStream small;
    empty.SaveToStream(&logData, &small);
    EXPECT_EQ(small.Size(), 9 + 1 + 4 + 1);

    // A length far beyond the stream is a clear stream error, not an allocation.
    std::vector<std::uint8_t> damaged(9, 0);
    damaged.push_back(0x2F);
    // These four bytes, lowest first, are the length 0x7FFFFFFF, or 2147483647. The stream ends
    // right behind them, so the length has to be compared with what is left before any memory is
    // set aside.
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
    // Assign copies the two ids but not Exists, which tells about the file and not about the
    // carousel. The target keeps its own value.
    EXPECT_FALSE(target.Exists);
    target.Clear();
    target.Assign(&source);
    EXPECT_FALSE(target.Exists);
    EXPECT_EQ(SAMToTN4SampleType(BaseModelSupport::abtstStandard), 1);
    EXPECT_EQ(SAMToTN4SampleType(BaseModelSupport::abtstNegative), 2);
    EXPECT_EQ(SAMToTN4SampleType(BaseModelSupport::abtstPositive), 3);
    EXPECT_EQ(SAMToTN4SampleType(BaseModelSupport::abtstUnknown), 0);
    // Both interface names carry one id, so a query through either of them asks for the same
    // interface.
    EXPECT_EQ(ITNCommItem::IID, DeviceModel::intZDInstrument::IEMCommItem::IID);

    // Keyed streaming: the carousel id and whether the file exists; the batch id stays out.
    auto* writer = Rtl::New<StreamFakes::TRecordingWriter>();
    Intf<BaseRuntime::IQblStreamWriter> writerRef(static_cast<BaseRuntime::IQblStreamWriter*>(writer));
    source.SaveToStream(writer);
    // Names, types and order are compared exactly, because they are the stored format. A renamed
    // key would no longer be found in existing data.
    EXPECT_EQ(writer->Entries, (StreamFakes::Recording{{"string", "CarouselId", "C7"}, {"bool", "Exists", "1"}}));
    TSAMFileInfo back;
    // A value set beforehand shows that loading does not touch the batch id, rather than clearing
    // it.
    back.QVTBBatchId = "kept";
    Intf<BaseRuntime::IQblStreamReader> reader(
        static_cast<BaseRuntime::IQblStreamReader*>(Rtl::New<StreamFakes::TPlaybackReader>(writer->Entries)));
    back.LoadFromStream(reader.get());
    EXPECT_EQ(back.CarouselId, "C7");
    EXPECT_TRUE(back.Exists);
    EXPECT_EQ(back.QVTBBatchId, "kept");
    Intf<BaseRuntime::IQblStreamReader> empty(
        static_cast<BaseRuntime::IQblStreamReader*>(Rtl::New<StreamFakes::TPlaybackReader>()));
    // Keys that are missing leave the fields as they were. Loading therefore does not reset an
    // object, and a caller who wants a clean one has to clear it first.
    back.LoadFromStream(empty.get());
    EXPECT_EQ(back.CarouselId, "C7");
    EXPECT_TRUE(back.Exists);
}

// The family's model extension, for the comments of protocol errors.
class TTestExtension : public BaseModel::TExpModelExtension, public ITNExpModelExtension {
    // Supplies command comments to the protocol error without a complete model. The answer comes
    // from the real vocabulary, so the message test covers the way from the command number to its
    // text.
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
        // The exception takes the comment for the command through the extension passed here:
        // command 0x31 on Step becomes "Move carousel." The error text comes from the table, where
        // 36 is the rotor home position error.
        RaiseProtocolError(error.get(), 0x31, ptSTEP, "AB", extension.get());
    } catch (const EProtocolError& e) {
        message = e.Message();
        EXPECT_EQ(e.ErrorNo(), 9160);
        // The exception carries the text and number but no error object, so a handler further up
        // has to work with those.
        EXPECT_FALSE(e.Error);
    }
    EXPECT_EQ(message, "Received fatal error 36 0x24 (Rotor home position error.) from instrument!\r\n"
                       "Cmd = 49 0x31 (Move carousel.), Data = AB");
}

} // namespace CarouselProtocolTests

// ---- Number coding, firmware images and the processors' decoders

namespace CarouselProcessorTests {

using namespace CarouselTesting;
using TnTest::ErrorNoOf;
using TnTest::MessageOf;

// Gives two bytes as four hexadecimal digits in upper case, for example 20 and F1 as 20F1, so that
// a failed comparison shows readable characters.
std::string Chars(std::uint8_t hi, std::uint8_t lo) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X", hi, lo);
    return buf;
}

TEST(CarouselCoding, Base210PairsAndTriples) {
    struct Case {
        std::int32_t Value;
        const char* Digits;
    };
    // A pair holds two digits to the base 210, each sent as its value plus 0x20, so the characters
    // run from 20 to F1. 209 is 0 and 209, giving 20 F1. 210 is 1 and 0, giving 21 20. The largest
    // value is 209 * 210 + 209 = 44099.
    for (const Case& c : {Case{0, "2020"}, Case{209, "20F1"}, Case{210, "2120"}, Case{44099, "F1F1"}}) {
        std::uint8_t hi = 0, lo = 0;
        EncodeBase210(c.Value, hi, lo);
        EXPECT_EQ(Chars(hi, lo), c.Digits) << c.Value;
        EXPECT_EQ(DecodeBase210(hi, lo), c.Value);
    }
    std::uint8_t hi = 7, lo = 7;
    EXPECT_THROW(EncodeBase210(44100, hi, lo), Rtl::Exception);
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { EncodeBase210(-1, hi, lo); }), "Assertion failure");
    // The outputs still hold the 7 from before, so a value that is refused does not leave a half
    // written pair.
    EXPECT_EQ(hi, 7);
    // 1F lies one below the lowest character and F2 one above the highest. The two bad characters
    // are in different places, so both positions are checked.
    EXPECT_THROW(DecodeBase210(0x1F, 0x20), Rtl::EAssertionFailed);
    EXPECT_THROW(DecodeBase210(0x20, 0xF2), Rtl::EAssertionFailed);
    EXPECT_EQ(DecodeBase210L(0x20, 0x20, 0x20), 0);
    // Three digits reach 210 * 210 * 210 - 1 = 9260999.
    EXPECT_EQ(DecodeBase210L(0xF1, 0xF1, 0xF1), 9260999);
    // The four bytes are read with the most significant first: 1 * 65536 + 255 = 65791. Fewer than
    // four bytes from the given index raise a range error.
    EXPECT_EQ(BytesToCardinal({0, 1, 0, 255}, 0), 65791u);
    EXPECT_THROW(BytesToCardinal({0, 1, 0}, 0), Rtl::ERangeError);
}

TEST(CarouselCoding, TheClockIsWrittenMostSignificantFirstAndReadLeastSignificantFirst) {
    std::vector<std::uint8_t> data;
    // The clock counts seconds from day 1462, and each of its four bytes is sent as a base 210
    // pair. 65791 seconds are the bytes 0, 1, 0 and 255, and 255 is 1 * 210 + 45, which gives 21
    // 4D.
    DateTimeToProcessorData(data, 1462.0 + 65791.0 / 86400.0);
    EXPECT_EQ(Hex(std::make_shared<std::vector<std::uint8_t>>(data)), "202020212020214D");
    // The first pair is 1 and the rest are 0, which read least significant first makes one second.
    // Times are compared with a tolerance because a second is no exact fraction of a day in
    // binary.
    const std::vector<std::uint8_t> reply{0x20, 0x21, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    EXPECT_NEAR((ProcessorDataToDateTime(reply) - 1462.0) * 86400.0, 1.0, 1e-4);
    // The same characters written in the clock command's order stand for 2^24 seconds.
    EXPECT_NEAR((ProcessorDataToDateTime({0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x21}) - 1462.0) * 86400.0,
                16777216.0, 1e-3);
    auto fifth = reply;
    fifth.insert(fifth.end(), {0x20, 0x20});
    EXPECT_THROW(ProcessorDataToDateTime(fifth), Rtl::ERangeError);
    // The first pair stands for 2 * 210 = 420, which is a valid pair but does not fit into one
    // byte of the clock. The next check has two pairs instead of four.
    EXPECT_THROW(ProcessorDataToDateTime({0x22, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}), Rtl::ERangeError);
    EXPECT_THROW(ProcessorDataToDateTime({0x20, 0x21, 0x20, 0x20}), Rtl::ERangeError);
    // From 2040-02-06 06:28:16 on the clock is refused.
    EXPECT_EQ(ErrorNoOf([&] { DateTimeToProcessorData(data, 1462.0 + 4294967296.0 / 86400.0); }), 9012);
}

// ---- Firmware

class CarouselFirmware : public ::testing::Test {
protected:
    // The INI folder is a setting shared by the process. It points at a temporary folder so that
    // no real INI file can change the results, and TearDown sets it back before that folder is
    // removed.
    void SetUp() override { SetTNS4IniFolder(Folder.Path().string()); }
    void TearDown() override { SetTNS4IniFolder(""); }
    void WriteFile(const std::string& name, const std::string& text) {
        // Binary mode keeps CR LF as written, which matters for the images. The stream is a
        // temporary that closes at the end of the statement, so the file is complete when the code
        // under test reads it. An existing file is replaced.
        std::ofstream(Folder.File(name), std::ios::binary) << text;
    }
    TnTest::TempFolder Folder;
};

TEST_F(CarouselFirmware, TheBuiltInImagesTheirChecksumsAndVersions) {
    auto* mgr = TNFirmwareMgr();
    EXPECT_EQ(mgr->GetVersionCount(), 6);
    struct Case {
        const char* Series;
        const char* Proc;
        const char* Version;
        std::uint32_t Last;
        std::size_t Records, Bytes;
    };
    // The sizes follow from the last address. 0x5FFF means 24576 bytes, or 1536 records of 16
    // bytes. Each record takes 45 characters with CR LF and the end record 13, so 1536 * 45 + 13 =
    // 69133. The lower case temp in the last row shows that the manager ignores case.
    for (const Case& c : {Case{"TN 1.2", "STEP", "TN-2 Step 2.22", 0x5FFF, 1536, 69133},
                          Case{"TN 1.2", "TEMP", "TN-2 Temp 2.22", 0x5FFF, 1536, 69133},
                          Case{"TN 1.1", "STEP", "TN-1 Step 2.22", 0x5FFF, 1536, 69133},
                          Case{"TN 1.1", "TEMP", "TN-1 Temp 2.22", 0x5FFF, 1536, 69133},
                          Case{"TN 1.3 0S", "STEP", "TN-3 Step 4.05.2", 0x6FFF, 1792, 80653},
                          Case{"TN 1.3 0S", "temp", "TN-3 Temp 4.05.2", 0x67FF, 1664, 74893}}) {
        auto* f = mgr->RequestFirmware(c.Series, c.Proc);
        const auto& image = f->GetData();
        EXPECT_EQ(image.size(), c.Bytes) << c.Series << c.Proc;
        // The end record adds one line to the data records.
        EXPECT_EQ(std::size_t(std::count(image.begin(), image.end(), '\n')), c.Records + 1);
        EXPECT_NO_THROW(CheckFirmwareImage(image, c.Last, f->Name));
        const auto memory = FirmwareMemory(image, c.Last);
        // The checksum is taken over the memory the image fills, not over its text, so it can be
        // compared with what the loader works out on the processor.
        EXPECT_EQ(f->GetCRC(), ChecksumText(LoaderChecksum(memory.data(), memory.size())));
        EXPECT_EQ(f->GetVersion(), c.Version);
        EXPECT_EQ(f->Firmware, "[TFirmware]");
        EXPECT_TRUE(f->UseTNS4Ini);
    }
    // The series the manager does not hold.
    EXPECT_EQ(MessageOf<BaseRuntime::ENelkoException>([&] { mgr->RequestFirmware("TN 1.3", "STEP"); }),
              "The firmware manager does not have the firmware for instrument TN 1.3, processor STEP!");
    EXPECT_THROW(mgr->RequestFirmware("TN PT2", "TEMP"), BaseRuntime::ENelkoException);
    // The index counts from 0 in the order of the cases above, so 4 is Step of the last series. An
    // index past the end gives an empty version and does not raise.
    auto info = mgr->GetVersions(4);
    EXPECT_EQ(info.VersionDescription, "TN 1.3 0S");
    EXPECT_EQ(info.VersionNumber, "TN-3 Step 4.05.2");
    EXPECT_EQ(mgr->GetVersions(6).VersionNumber, "");
}

TEST_F(CarouselFirmware, TheIniFileReplacesChecksumsImagesAndVersions) {
    auto* mgr = TNFirmwareMgr();
    // The manager's objects are the same ones other tests get, so this test has to bring them back
    // to their built-in values before it ends.
    auto* step = mgr->RequestFirmware("TN 1.2", "STEP");
    auto* temp = mgr->RequestFirmware("TN 1.2", "TEMP");
    const std::string stepCrc = step->CRC, tempCrc = temp->CRC;
    EXPECT_EQ(step->GetCRC(), stepCrc); // no INI file
    WriteFile("TNS4.ini", "[TN1.2 Firmware]\r\ntempcrc=ABCD\r\ntempfile=temp.hex\r\nVersion=Field 9\r\n");
    WriteFile("temp.hex", ":00000001FF\r\n");
    // The section holds only keys for Temp, so Step keeps its own checksum and image. The INI file
    // is read on each request, which is why the change shows without a restart.
    EXPECT_EQ(step->GetCRC(), stepCrc);
    EXPECT_EQ(temp->GetCRC(), "ABCD");
    EXPECT_EQ(temp->GetVersion(), "TN-2 Temp 2.22"); // the version of an INI image shows once it was fetched
    // The 13 characters are the single end record written above. Fetching the data does not check
    // the image, so even an empty one is returned.
    EXPECT_EQ(temp->GetData().size(), 13u);
    EXPECT_EQ(temp->GetVersion(), "Field 9");
    EXPECT_EQ(step->GetData().size(), 69133u);
    // A lower-case processor type reads the step keys.
    TTNFirmware lower;
    lower.InstrumentType = "TN 1.2";
    lower.ProcessorType = "temp";
    // The object has no checksum of its own and the INI file has no Step key. An empty result is
    // then replaced by wild cards unless the switch below turns that off.
    EXPECT_EQ(lower.GetCRC(), "????");
    lower.UseWildCardsForEmptyCRC = false;
    EXPECT_EQ(lower.GetCRC(), "");
    // An image file that cannot be opened fails the fetch.
    WriteFile("TNS4.ini", "[TN1.2 Firmware]\r\ntempfile=missing.hex\r\n");
    EXPECT_THROW(temp->GetData(), Rtl::Exception);
    // With the keys gone the built-in checksum and version return, which shows that nothing from
    // the INI file is left in the shared object.
    WriteFile("TNS4.ini", "");
    EXPECT_EQ(temp->GetCRC(), tempCrc);
    EXPECT_EQ(temp->GetVersion(), "TN-2 Temp 2.22");
}

TEST_F(CarouselFirmware, TheStoredImageStreamsWithItsLength) {
    TTNFirmware f;
    f.SetStoredImage({1, 2, 3});
    Rtl::TMemoryStream stream;
    f.WriteData(&stream);
    // Four bytes for the length and three for the image make 7.
    EXPECT_EQ(stream.Size(), 7);
    TTNFirmware g;
    stream.SetPosition(0);
    g.ReadData(&stream);
    EXPECT_EQ(g.StoredImage(), (TFirmwareBytes{1, 2, 3}));
    Rtl::TMemoryStream empty;
    const std::int32_t zero = 0;
    // A stored length of 0 must replace the earlier image by an empty one and not leave the bytes
    // 1, 2, 3 in place.
    empty.WriteBuffer(&zero, 4);
    empty.SetPosition(0);
    g.ReadData(&empty);
    EXPECT_TRUE(g.StoredImage().empty());
    Rtl::TMemoryStream lying;
    // The length promises 1000 bytes and the stream ends behind it, so reading has to fail with a
    // stream error.
    const std::int32_t big = 1000;
    lying.WriteBuffer(&big, 4);
    lying.SetPosition(0);
    EXPECT_THROW(g.ReadData(&lying), Rtl::EReadError);
}

TEST_F(CarouselFirmware, ADamagedImageIsRefusedNamingLineAndFault) {
    // The record has 2 data bytes at address 0000: 02 + 12 + 34 = 48, and B8 brings the sum of all
    // bytes to 100, whose low byte is 0.
    const std::string good = ":020000001234B8\r\n:00000001FF\r\n";
    EXPECT_NO_THROW(CheckFirmwareImage(TFirmwareBytes(good.begin(), good.end()), 0x5FFF, "x.hex"));
    struct Case {
        std::string Text;
        int Line;
        const char* Fault;
    };
    // Each text breaks one rule. The records for the order and the range carry fitting checksums
    // (A8 and 58), so that the checksum test cannot catch them first. 6000 is the first address
    // past 5FFF. A missing end record is reported at the last line that was read.
    for (const Case& c : {Case{":020000001234B8\n:00000001FF\r\n", 1, "CR LF"},
                          Case{"020000001234B8\r\n:00000001FF\r\n", 1, "does not start"},
                          Case{":020000001234B9\r\n:00000001FF\r\n", 1, "checksum"},
                          Case{":030000001234B8\r\n:00000001FF\r\n", 1, "length"},
                          Case{":02000000123GB8\r\n:00000001FF\r\n", 1, "hexadecimal"},
                          Case{":020010001234A8\r\n:020000001234B8\r\n:00000001FF\r\n", 2, "ascending"},
                          Case{":02600000123458\r\n:00000001FF\r\n", 1, "range"},
                          Case{":020000001234B8\r\n", 1, "end record is missing"},
                          Case{":00000001FF\r\n:020000001234B8\r\n", 2, "follows the end"}}) {
        const std::string message = MessageOf<EFirmwareLoad>(
            [&] { CheckFirmwareImage(TFirmwareBytes(c.Text.begin(), c.Text.end()), 0x5FFF, "x.hex"); });
        EXPECT_NE(message.find("x.hex"), std::string::npos) << message;
        EXPECT_NE(message.find("line " + std::to_string(c.Line)), std::string::npos) << message;
        EXPECT_NE(message.find(c.Fault), std::string::npos) << message;
    }
}

// ---- Decoders

Intf<ITNReturnProtocol> Frame(std::uint8_t command, const std::vector<std::uint8_t>& data) {
    // Status 0x00 makes a sound answer without an error, so the decoder tests fail on the data
    // alone.
    return ParsedFrame(ReturnBytes(0x00, command, data), NewHandler13().get());
}

// Does its own base 210 arithmetic instead of calling the encoder, so an error there cannot cancel
// out in the decoders. 1280 becomes 6 and 20, sent as 26 34. Values have to lie between 0 and
// 44099.
std::vector<std::uint8_t> PairOf(std::int32_t v) { return {std::uint8_t(v / 210 + 32), std::uint8_t(v % 210 + 32)}; }
std::vector<std::uint8_t> TripleOf(std::int32_t v) {
    // The same with three digits, for values up to 9260999. 65535 becomes 1, 102 and 15, sent as
    // 21 86 2F.
    return {std::uint8_t(v / 44100 + 32), std::uint8_t(v / 210 % 210 + 32), std::uint8_t(v % 210 + 32)};
}
std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> r;
    for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// An instrument set up for one series with its three processors. A test may hold several at once
// to compare the series.
struct TProcessors {
    explicit TProcessors(TTNSeries series) {
        InstrumentObject = Rtl::New<TTestInstrument>();
        Instrument = Intf<ITNInstrument>(static_cast<ITNInstrument*>(InstrumentObject));
        // The series has to be chosen before Pic is fetched, because this creates the processors
        // that Step and Temp are then taken from.
        InstrumentObject->UseSeries(series);
        Pic = InstrumentObject->Pic;
        Step = Pic->GetStep();
        Temp = Pic->GetTemp();
    }
    ~TProcessors() {
        // The references to the processors are given back before ReleaseSeries takes the series
        // down. Instrument is still held at that point, so the plain pointer is valid for the
        // call.
        Step = nullptr;
        Temp = nullptr;
        Pic = nullptr;
        InstrumentObject->ReleaseSeries();
    }
    TTestInstrument* InstrumentObject;
    Intf<ITNInstrument> Instrument;
    Intf<ITNPicProcessor> Pic;
    Intf<ITNStepProcessor> Step;
    Intf<ITNTempProcessor> Temp;
};

TEST(CarouselDecoders, MeasurementsOfTheFirstSeries) {
    TProcessors p(ser12);
    // interval 2 (100 ms), position 5, 40 degrees, fluorescences 4095, 2048, 0, gain readings 2816, 1408, 704
    const auto data = Cat({{0x22, 0x26}, PairOf(1280), PairOf(4095), PairOf(2048), PairOf(0), PairOf(2816),
                           PairOf(1408), PairOf(704)});
    std::int32_t sample = -5, interval = -5;
    double temp = -5;
    std::vector<double> fluors, gains;
    p.Step->DecodeSampleMeasurement(Frame(0x33, data).get(), sample, temp, interval, fluors, gains, {1, 1, 1},
                                    {1, 1, 1});
    EXPECT_EQ(interval, 100);
    EXPECT_EQ(sample, 5);
    EXPECT_DOUBLE_EQ(temp, 40.0);
    ASSERT_EQ(fluors.size(), 3u);
    // 4095 is the full scale of this series and becomes 100. With all calibration values at 1 a
    // gain is 2816 divided by its reading, so 1408 gives 2 and 704 gives 4.
    EXPECT_NEAR(fluors[0], 100.0, 1e-9);
    EXPECT_NEAR(gains[0], 1.0, 1e-12);
    EXPECT_NEAR(gains[1], 2.0, 1e-12);
    EXPECT_NEAR(gains[2], 4.0, 1e-12);
    // A calibrated gain of 0 per entry.
    for (int i = 0; i < 3; ++i) {
        // The calibrated gains are divisors, so a 0 has to be caught for each channel. The error
        // number tells which one it was: 9184, 9185 or 9186.
        TTNGainArray calibrated{1, 1, 1};
        calibrated[std::size_t(i)] = 0;
        EXPECT_EQ(ErrorNoOf([&] {
                      p.Step->DecodeSampleMeasurement(Frame(0x33, data).get(), sample, temp, interval, fluors, gains,
                                                      {1, 1, 1}, calibrated);
                  }),
                  9184 + i);
    }
    // 15 characters: the length assertion, and the outputs cleaned.
    sample = 40;
    interval = 20000;
    temp = 150;
    fluors = {5, 5, 5};
    gains = {7, 7, 7};
    auto shorter = data;
    shorter.pop_back();
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] {
                  p.Step->DecodeSampleMeasurement(Frame(0x33, shorter).get(), sample, temp, interval, fluors, gains,
                                                  {1, 1, 1}, {1, 1, 1});
              }),
              "Invalid data length returned in measurement protocol!");
    EXPECT_EQ(sample, -1);
    EXPECT_EQ(interval, 0);
    EXPECT_EQ(temp, 0.0);
    EXPECT_EQ(fluors, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(gains, (std::vector<double>{1, 1, 1}));
}

TEST(CarouselDecoders, MeasurementsOfTheThirdSeries) {
    TProcessors p(ser13);
    // This series has four more characters between the temperature and the channels, and its
    // fluorescences are triples. 1600 / 32 gives 50 degrees.
    auto head = Cat({{0x22, 0xA1}, PairOf(1600), {0x20, 0x20, 0x20, 0x20}});
    std::int32_t sample = 0, interval = 0;
    double temp = 0;
    std::vector<double> fluors, gains;
    // The number of channels is not in the frame. It follows from the length: 18 characters are 6
    // channels and 36 are 12. Full scale is 65535 here, and no gains are sent, so they are filled
    // with 1.
    for (int channels : {6, 12}) {
        auto data = head;
        for (int i = 0; i < channels; ++i) {
            auto t = TripleOf(i == 0 ? 65535 : 655 * i);
            data.insert(data.end(), t.begin(), t.end());
        }
        p.Step->DecodeSampleMeasurement(Frame(0x33, data).get(), sample, temp, interval, fluors, gains, {}, {});
        ASSERT_EQ(fluors.size(), std::size_t(channels));
        EXPECT_NEAR(fluors[0], 100.0, 1e-9);
        EXPECT_EQ(gains, std::vector<double>(std::size_t(channels), 1.0));
        EXPECT_DOUBLE_EQ(temp, 50.0);
        // A1 less 20 is 129, and less 1 for counting from 0 that is 128. With LED measure 3 the
        // same character has to give position 0, as the next step shows.
        EXPECT_EQ(sample, 128); // position character 0xA1 without LED measure 3
    }
    dynamic_cast<TTNStepProcessor*>(p.Step.get())->SetLEDMeasureValue(3);
    auto data6 = head;
    for (int i = 0; i < 18; ++i) data6.push_back(0x20);
    p.Step->DecodeSampleMeasurement(Frame(0x33, data6).get(), sample, temp, interval, fluors, gains, {}, {});
    EXPECT_EQ(sample, 0);
    auto seven = head;
    // 21 characters divide evenly into 7 triples, so the length alone looks sound. Only 6 and 12
    // channels are accepted, and the results are set to six zeros.
    for (int i = 0; i < 21; ++i) seven.push_back(0x20);
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] {
                  p.Step->DecodeSampleMeasurement(Frame(0x33, seven).get(), sample, temp, interval, fluors, gains, {},
                                                  {});
              }),
              "Expected data for 6 or 12 channels, but received data for 7 channels!");
    EXPECT_EQ(fluors, std::vector<double>(6, 0.0));
}

TEST(CarouselDecoders, CalibrationSearchSegmentAndOverheatFrames) {
    TProcessors first(ser12), third(ser130S);
    TTNGainArray calibrated, standard;
    // The first pair, 9 here, belongs to neither result. The three calibrated gains follow it and
    // then the three standard gains.
    first.Step->DecodeCalibrationValues(
        Frame(0x11, Cat({PairOf(9), PairOf(1), PairOf(2), PairOf(3), PairOf(4), PairOf(5), PairOf(6)})).get(),
        calibrated, standard);
    EXPECT_EQ(calibrated, (TTNGainArray{1, 2, 3}));
    EXPECT_EQ(standard, (TTNGainArray{4, 5, 6}));
    double temp = 0;
    std::int32_t interval = 0;
    std::vector<double> fluors;
    first.Step->DecodeCalibrationReading(Frame(0x12, Cat({{0x21, 0x20}, PairOf(320), PairOf(4095), PairOf(0),
                                                          PairOf(0)}))
                                             .get(),
                                         temp, interval, fluors);
    EXPECT_EQ(interval, 50);
    EXPECT_DOUBLE_EQ(temp, 10.0);
    EXPECT_NEAR(fluors[0], 100.0, 1e-9);
    third.Step->DecodeTemperatureProtocol(Frame(0x13, Cat({{0x22}, PairOf(640)})).get(), interval, temp);
    EXPECT_EQ(interval, 100);
    EXPECT_DOUBLE_EQ(temp, 20.0);
    // Two characters are one short of an interval and a temperature pair, so the frame is refused
    // before a pair is read past its end.
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>(
                  [&] { third.Step->DecodeTemperatureProtocol(Frame(0x13, {0x22, 0x20}).get(), interval, temp); }),
              "Invalid data in temperature protocol!");
    std::int32_t pos = 0;
    bool found = false;
    // 27 less 20 gives 7 without taking off 1, unlike the position in a measurement, where 26
    // gives 5. The exclamation mark means found and a blank not found.
    first.Step->DecodeSampleSearchResult(Frame(0x14, {0x27, '!'}).get(), pos, found);
    EXPECT_EQ(pos, 7);
    EXPECT_TRUE(found);
    // In this series the result comes later in the frame, so the mark right behind the position
    // does not count and the answer is not found.
    third.Step->DecodeSampleSearchResult(Frame(0x14, {0x27, '!', ' ', ' '}).get(), pos, found);
    EXPECT_FALSE(found);
    std::vector<bool> all{true};
    first.Step->DecodeAllWaveLengthSearchResult(Frame(0x15, {0x21, '!', ' ', '!', '!', ' ', '!'}).get(), pos, all);
    EXPECT_EQ(all, (std::vector<bool>{true, false, true, true, false, true}));
    // Two characters behind the position are skipped and the next six are the channels: a blank, a
    // mark and four blanks. The mark at the very end lies behind them and is ignored.
    third.Step->DecodeAllWaveLengthSearchResult(Frame(0x15, {0x21, ' ', ' ', ' ', '!', ' ', ' ', ' ', ' ', '!'}).get(),
                                                pos, all);
    EXPECT_EQ(all, (std::vector<bool>{false, true, false, false, false, false}));
    // Shorter than the channels: a range error, the results cleared first.
    EXPECT_THROW(first.Step->DecodeAllWaveLengthSearchResult(Frame(0x15, {0x21, '!'}).get(), pos, all),
                 Rtl::ERangeError);
    // The first channel was added before the missing second one raised. After a failure the list
    // can thus be partly filled, and its size has to be checked before use.
    EXPECT_EQ(all, (std::vector<bool>{true}));
    std::int32_t segment = 0, cycle = 0;
    // Segment and cycle are both sent counting from 1: 23 gives 3 and so segment 2, and 2A gives
    // 10 and so cycle 9.
    first.Step->DecodeNextSegmentProtocol(Frame(0x16, {0x23, 0x2A}).get(), segment, cycle);
    EXPECT_EQ(segment, 2);
    EXPECT_EQ(cycle, 9);
    // Started as true so that the false below has to come from the decoder. The two series use the
    // same character with opposite meaning.
    bool hot = true;
    first.Step->DecodeOverheatPacket(Frame(0x17, {'!'}).get(), hot);
    EXPECT_FALSE(hot);
    third.Step->DecodeOverheatPacket(Frame(0x17, {'!'}).get(), hot);
    EXPECT_TRUE(hot);
}

TEST(CarouselDecoders, TemperatureCalibrationAndLidFrames) {
    TProcessors first(ser12), third(ser13);
    double offset = 0, gain = 0, divisor = 0;
    // These values can be negative, so 22050, half of 44100, is sent for 0. 320 / 32 gives the
    // offset 10, and the gain is the second value divided by the third, 2 / 1.
    first.Temp->DecodeMeasurementParams(
        Frame(0xF5, Cat({PairOf(22050 + 320), PairOf(22050 + 2), PairOf(22050 + 1)})).get(), offset, gain, divisor);
    EXPECT_DOUBLE_EQ(offset, 10.0);
    EXPECT_DOUBLE_EQ(gain, 2.0);
    EXPECT_DOUBLE_EQ(divisor, 1.0);
    // This series puts one more character in front. The offset is 64 / 32 = 2 and the gain 3 / 2 =
    // 1.5.
    third.Temp->DecodeMeasurementParams(
        Frame(0xF5, Cat({{0x20}, PairOf(22050 + 64), PairOf(22050 + 3), PairOf(22050 + 2)})).get(), offset, gain,
        divisor);
    EXPECT_DOUBLE_EQ(offset, 2.0);
    EXPECT_DOUBLE_EQ(gain, 1.5);
    // A divisor of 0 is refused before any output changes.
    EXPECT_EQ(ErrorNoOf([&] {
                  // The last pair is exactly 22050 and so a divisor of 0. The outputs still hold
                  // the values from the frame before, so all checks have to come before the first
                  // assignment.
                  first.Temp->DecodeMeasurementParams(
                      Frame(0xF5, Cat({PairOf(22050 + 320), PairOf(22050 + 2), PairOf(22050)})).get(), offset, gain,
                      divisor);
              }),
              9200);
    EXPECT_DOUBLE_EQ(offset, 2.0);
    EXPECT_DOUBLE_EQ(gain, 1.5);
    EXPECT_DOUBLE_EQ(divisor, 2.0);
    // 640 / 32 gives 20 degrees, and with gain 1 and offset 1 the result is 21.
    EXPECT_DOUBLE_EQ(first.Temp->DecodeTempMeasurement(Frame(0x03, PairOf(640)).get()), 21.0); // gain 1, offset 1
    bool locked = false, open = true;
    // A blank means locked and the mark unlocked, the reverse of what the names suggest at first
    // sight. A missing frame raises 9190 instead of reporting either state.
    first.Temp->DecodeLidLockPacket(Frame(45, {' '}).get(), locked);
    EXPECT_TRUE(locked);
    first.Temp->DecodeLidLockPacket(Frame(45, {'!'}).get(), locked);
    EXPECT_FALSE(locked);
    EXPECT_EQ(ErrorNoOf([&] { first.Temp->DecodeLidLockPacket(nullptr, locked); }), 9190);
    // A lid status frame without data is accepted and means closed.
    first.Temp->DecodeLidStatusPacket(Frame(44, {}).get(), open);
    EXPECT_FALSE(open);
    first.Temp->DecodeLidStatusPacket(Frame(44, {'!'}).get(), open);
    EXPECT_TRUE(open);
    std::uint32_t a = 0, b = 0;
    // Each number is sent as four pairs with one byte in each, most significant first: 0, 0, 1, 2
    // is 256 + 2 = 258.
    first.Temp->DecodeSerialNumberProtocol(
        Frame(29, Cat({PairOf(0), PairOf(0), PairOf(1), PairOf(2), PairOf(0), PairOf(0), PairOf(0), PairOf(255)})).get(),
        a, b);
    EXPECT_EQ(a, 258u);
    EXPECT_EQ(b, 255u);
    EXPECT_THROW(first.Temp->DecodeSerialNumberProtocol(Frame(29, PairOf(1)).get(), a, b), Rtl::EAssertionFailed);
}

TEST(CarouselDecoders, LedBookkeepingAndChecksBeforePowerUp) {
    TProcessors p(ser12);
    // Asking whether the LED is heated raises as long as nothing is known about it, while the
    // other queries give their starting values. Callers have to power up the processor before the
    // first question.
    EXPECT_EQ(ErrorNoOf([&] { p.Step->GetLEDHeated(); }), 9187);
    EXPECT_TRUE(p.Step->GetDoneLEDHeating());
    EXPECT_EQ(p.Step->GetElapsedLEDHeatTime(), 0.0);
    EXPECT_EQ(p.Step->GetTimeToHeatLED(), 15.0);
    EXPECT_TRUE(p.Step->GetNeedsCalibrationValues());
    // Commands before power-up fail in the powered-up check and name the command.
    EXPECT_EQ(MessageOf<EDallasProcessor>([&] { p.Step->ActivateHome(0); }),
              "The Step microcontroller has not been powered up! (Attempted command: ActivateHome)");
    EXPECT_EQ(ErrorNoOf([&] { p.Temp->Heartbeat(); }), 9013);
    EXPECT_FALSE(p.Temp->HasHeartbeat());
    // Another object cannot become the active processor.
    TProcessors other(ser12);
    // The Step processor belongs to another instrument. It has the right type, so the check has to
    // compare the object itself.
    EXPECT_EQ(ErrorNoOf([&] { p.Pic->SetActiveProc(static_cast<ITNBaseDallasProcessor*>(other.Step.get())); }), 9198);
    TProcessors zero(ser130S);
    // The processor has no power here either, but the message is about the moved command. That
    // check therefore comes before the one for power.
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { zero.Temp->SetRunLED(true); }),
              "The SetRunLED command has been moved to the STEP processor!");
    // Callers tell the later series apart by asking for this interface, so the processor of the
    // earlier series must not offer it.
    EXPECT_TRUE(Rtl::Supports<ITN130SStepProcessor>(zero.Step));
    EXPECT_FALSE(Rtl::Supports<ITN130SStepProcessor>(p.Step));
    // A failure here is shown by Valid in the result and not by an exception, so callers have to
    // look at it.
    EXPECT_FALSE(zero.Step->SetPhotometerParameters({1, 2, 3}, pmtGain).Valid);
}

} // namespace CarouselProcessorTests
