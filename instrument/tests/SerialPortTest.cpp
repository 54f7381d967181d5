// The serial port over a pseudo-terminal, with LinePeer playing the instrument: opening, acknowledged writes,
// expected replies, framed and fixed-size reads, bytes nobody accepts, handlers that fail and a peer that goes.

#include "instrument/impAproIOPort.h"
#include "instrument/tests/ChecksumCommand.h"
#include "instrument/tests/LinePeerProcess.h"
#include "platform/core/MainLoop.h"
#include "foundation/testsupport/ErrorNo.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

namespace SerialPortTests {

using namespace DeviceModel;
using LinePeerTesting::TLinePeer;

using TnTest::ErrorNoOf;

// Drives ports made by IOPortFactory against pseudo-terminals whose far end is a scripted
// TLinePeer or, where timing is measured, a TPtyEnd served by a thread of the test. FTable ties a
// COM name to a terminal's path, so a name has to be mapped before Open is called on a port that
// bears it. Ports that OpenOn has opened are remembered in FPorts and closed again in TearDown,
// whatever the test did with them. Errors are observed in two places: exceptions raised by the
// call itself, and entries in the port's error log, which some tests must run the main loop to
// see.
class SerialPort : public ::testing::Test {
protected:
    // A port named name on the peer's pseudo-terminal, opened.
    Rtl::Intf<IIOPort> OpenOn(TLinePeer& peer, const std::string& name = "COM7") {
        // Mapping comes first because Open finds the device through the port's name; mapping a
        // name again points it at the new peer's terminal.
        FTable.Map(name, peer.FirstLine());
        auto port = IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
        port->SetName(name);
        port->Open();
        // Reached only when Open succeeded: a port whose Open raises is not remembered, and its
        // test has to close it.
        FPorts.push_back(port);
        return port;
    }
    // Runs after the test body, also when an ASSERT cut it short. Tests that close their port
    // themselves get a second Close here, so closing twice has to be harmless.
    void TearDown() override {
        for (auto& p : FPorts) p->Close();
    }
    // Joins the Message of the log's entries in index order, a newline after each, so that one
    // find covers the whole log. An empty log gives an empty string.
    static std::string EntryMessages(IIOPort* port) {
        std::string all;
        auto log = port->GetErrorLog();
        for (int i = 0; i < log->GetCount(); ++i)
            all += Rtl::Supports<IIOErrorEntry>(log->Get(i))->GetVars("Message") + "\n";
        return all;
    }
    // Declared before FPorts and therefore destroyed after it: the fixture lets go of its ports
    // while the table still exists.
    LinePeerTesting::TPortTable FTable;
    std::vector<Rtl::Intf<IIOPort>> FPorts;
};

// Two port objects share the name COM7. The second must be refused while the first is open, and
// closing the first must free the device for another Open.
TEST_F(SerialPort, OpensAndClosesAndRefusesAPortOpenElsewhere) {
    TLinePeer peer("pty", {"hold"});
    auto first = OpenOn(peer);
    EXPECT_TRUE(first->GetIsOpen());
    // The number is taken from the name: "COM7" gives 7.
    EXPECT_EQ(Rtl::As<IAsyncProIOPort>(first)->GetComPort()->ComNumber, 7);
    EXPECT_EQ(Rtl::As<IAsyncProIOPort>(first)->GetComPort()->Baud, 19200);

    // Built by hand, not with OpenOn, because its Open is expected to raise inside MessageOf.
    auto second = IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
    second->SetName("COM7");
    EXPECT_EQ(TnTest::MessageOf<EIOPortUnableToOpen>([&] { second->Open(); }),
              "Unable to open IOPort. \r\nDetails: Unable to open port COM7. The port has already been opened "
              "(possibly by another application).\r\n");
    EXPECT_FALSE(second->GetIsOpen());
    // A failed open is reported by the exception alone; it adds no entry to the log.
    EXPECT_EQ(second->GetErrorLog()->GetCount(), 0);
    // Close is called on a port that never opened and must simply return.
    second->Close();
    first->Close();
    EXPECT_FALSE(first->GetIsOpen());
    // Closed, it opens again.
    first->Open();
    EXPECT_TRUE(first->GetIsOpen());
}

// Two different refusals: "com3" fails on its lower-case prefix with the port's own error 9092,
// while "COMX" gets past the prefix and fails when "X" is converted to a number.
TEST_F(SerialPort, NamesMustBeComAndANumber) {
    auto port = IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
    port->SetName("com3");
    EXPECT_EQ(TnTest::MessageOf<EIOPort>([&] { port->Open(); }),
              "TAsyncProIOPort is not able to extract the comport number from its name: com3 ");
    // Open is tried a second time because MessageOf yields only the text and ErrorNoOf only the
    // number.
    EXPECT_EQ(ErrorNoOf([&] { port->Open(); }), 9092);
    port->Close();
    port->SetName("COMX");
    EXPECT_THROW(port->Open(), Rtl::EConvertError);
    port->Close();
    EXPECT_FALSE(port->GetIsOpen());
}

// The path from the table and the system's wording for the failure must both reach the caller
// inside the port's own exception type.
TEST_F(SerialPort, ADeviceThatDoesNotExistFailsToOpenWithTheSystemsText) {
    FTable.Map("COM9", "/nonexistent/tty");
    auto port = IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
    port->SetName("COM9");
    std::string msg = TnTest::MessageOf<EIOPortUnableToOpen>([&] { port->Open(); });
    EXPECT_NE(msg.find("Cannot open /nonexistent/tty: No such file or directory"), std::string::npos) << msg;
    port->Close();
}

// Keeps the log's change notifications in order, so a test can check how many came as well as what
// each one said.
struct TChangeRecorder {
    std::vector<std::pair<int, std::string>> Calls;
    void Changed(int error, const std::string& msg) { Calls.emplace_back(error, msg); }
};

// One exchange: what the peer is told to do and how the write must end. MessagePart is searched
// for in the message; an empty part is found in any string, so acknowledged cases pass that check.
struct TAckCase {
    const char* Name;
    std::vector<std::string> Steps;
    int ErrorNo; // 0: acknowledged
    const char* MessagePart;
};

TEST_F(SerialPort, AcknowledgedWrites) {
    // The steps give bytes in hexadecimal: 4142 is the "AB" the test writes. With the retries left
    // at their default, one NAK leads to a second write and a second NAK ends the exchange with
    // 9085. The byte 58, "X", is neither answer, so the exchange goes on waiting and ends like
    // silence, with 9083.
    const TAckCase cases[] = {
        {"ack", {"expect:4142", "ack", "wait"}, 0, ""},
        {"nak then ack", {"expect:4142", "nak", "expect:4142", "ack", "wait"}, 0, ""},
        {"two naks", {"expect:4142", "nak", "expect:4142", "nak", "wait"}, 9085, "received 2 NAK bytes). Command = 41 42."},
        {"silence", {"expect:4142", "wait"}, 9083,
         "There was no response from the i/o port. (timeout = 300 ms., command = 41 42, write attempts = 1)."},
        {"invalid byte", {"expect:4142", "send:58", "wait"}, 9083, "(timeout = 300 ms."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLinePeer peer("pty", c.Steps);
        auto port = OpenOn(peer);
        TChangeRecorder recorder;
        port->GetErrorLog()->SetOnChange(TIOPortErrorEvent::Bind<&TChangeRecorder::Changed>(&recorder));
        auto ack = Rtl::As<IUntilACKStrategy>(port->CreateWriteStrategy("UntilAcknowledged", 1000));
        // Cases that must time out use 300 ms, the figure their messages quote. The others get
        // 5000 ms so that a slow machine does not turn an answer into a time-out.
        ack->SetReadTimeout(c.ErrorNo == 9083 ? 300 : 5000);
        // Stays 0 when Write returns normally, which is how the table marks an acknowledged case.
        // An exception that is not an EIOPort leaves the test and fails it.
        int no = 0;
        std::string msg;
        try {
            port->Write(std::string("AB"), ack.get());
        } catch (const EIOPort& e) {
            no = e.ErrorNo();
            msg = e.Message();
        }
        EXPECT_EQ(no, c.ErrorNo) << msg;
        EXPECT_NE(msg.find(c.MessagePart), std::string::npos) << msg;
        EXPECT_EQ(port->GetMessageHandlerCount(), 0); // the exchange's handler is gone
        if (c.ErrorNo == 9085) {
            // ASSERT, not EXPECT, because the next lines index Calls[0]. Only the NAK case
            // notifies and logs; the time-outs raise their exception without calling the recorder.
            ASSERT_EQ(recorder.Calls.size(), 1u);
            EXPECT_EQ(recorder.Calls[0].first, 21);
            EXPECT_EQ(recorder.Calls[0].second, "Error while waiting for instrument to acknowledge write command.");
            auto entry = Rtl::Supports<IIOErrorEntry>(port->GetErrorLog()->Last());
            EXPECT_EQ(entry->GetVars("ErrorType"), "Thermion command failed received NAK");
            EXPECT_EQ(entry->GetVars("Method"), "TAPUntilACKStrategy.Execute");
        } else {
            EXPECT_TRUE(recorder.Calls.empty());
        }
        // The next case opens a new port under the same name COM7, so this one gives it up first.
        port->Close();
        // The peer saw every write the case expects.
        if (c.ErrorNo == 0 || c.ErrorNo == 9085) {
            EXPECT_EQ(peer.ReadLine(5000), "done");
        }
    }
}

// The instrument's end of a pseudo-terminal, played by the test itself so that it can time what arrives.
class TPtyEnd {
public:
    // openpty returns both ends open and writes the slave's path into name. Only the master is
    // kept; a failure raises, so a constructed object holds a valid descriptor.
    TPtyEnd() {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&FMaster, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        FSlavePath = name;
        ::close(slave); // the port opens the slave by its path
    }
    ~TPtyEnd() { ::close(FMaster); }
    // The destructor closes FMaster, so a copy would close the same descriptor a second time.
    TPtyEnd(const TPtyEnd&) = delete;
    TPtyEnd& operator=(const TPtyEnd&) = delete;
    const std::string& SlavePath() const { return FSlavePath; }
    // Reads exactly count bytes; fewer when the time-out passes first.
    std::string Read(std::size_t count, int timeoutMs) {
        std::string got;
        // The deadline is fixed once, on a clock that is not adjusted: bytes arriving one at a
        // time do not extend the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            // The remainder is cut to whole milliseconds, so 0.8 ms left counts as 0 and ends the
            // wait.
            if (left.count() <= 0) break;
            pollfd p{FMaster, POLLIN, 0};
            // Zero means the time passed and a negative result may be an interrupting signal. Both
            // go back to the top, where the deadline decides.
            if (::poll(&p, 1, int(left.count())) <= 0) continue;
            char buffer[64];
            // Asks for no more than is still missing: with one of two bytes read, it asks for one.
            // Anything beyond count stays in the terminal for the next Read, which is how a
            // surplus write can be detected.
            const ssize_t n = ::read(FMaster, buffer, std::min(sizeof buffer, count - got.size()));
            if (n > 0)
                got.append(buffer, std::size_t(n));
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                break;
        }
        return got;
    }
    // Tries again only when a signal interrupted the call before the byte was written.
    void Write(std::uint8_t byte) {
        while (::write(FMaster, &byte, 1) < 0 && errno == EINTR) {
        }
    }

private:
    int FMaster = -1;
    std::string FSlavePath;
};

// Write blocks the test's thread until the exchange ends, so the answers come from a second thread
// that notes when each command has arrived in full. After the exchange the line is watched for
// another 150 ms, longer than the 100 ms pause, so that a write too many would still show up.
TEST_F(SerialPort, ANakIsFollowedByAPauseBeforeTheCommandIsWrittenAgain) {
    struct Case {
        const char* Name;
        int Retries;
        std::vector<std::uint8_t> Answers; // one per write of the command
        int ErrorNo;                       // 0: acknowledged
    };
    // Retries counts the writes after the first. With 1, the answers 21, 21 use up both writes and
    // give 9085; with 2, the same two NAKs leave a third write, which the 6 acknowledges.
    const Case cases[] = {
        {"ack", 1, {6}, 0},
        {"nak then ack", 1, {21, 6}, 0},
        {"two naks", 1, {21, 21}, 9085},
        {"two retries: two naks then ack", 2, {21, 21, 6}, 0},
    };
    // The pause is 100 ms; what the clocks may lose on the way is small beside it.
    const auto pause = std::chrono::milliseconds(100 - 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPtyEnd instrument;
        FTable.Map("COM8", instrument.SlavePath());
        auto port = IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
        port->SetName("COM8");
        // The port must hold the slave open before the peer thread reads. On Linux a master whose
        // slave has been closed reports EIO, and TPtyEnd::Read would then return early with too
        // few bytes.
        port->Open();
        FPorts.push_back(port);
        auto ack = Rtl::As<IUntilACKStrategy>(port->CreateWriteStrategy("UntilAcknowledged", 1000));
        ack->SetReadTimeout(5000);
        ack->SetRetries(c.Retries);
        // Each write is answered at once; the arrival times of the writes are kept.
        std::vector<std::chrono::steady_clock::time_point> arrivals;
        // Like arrivals, filled by the peer thread and read by the test only after join, so no
        // lock is needed.
        std::vector<std::string> writes;
        std::thread peer([&] {
            for (std::uint8_t answer : c.Answers) {
                std::string got = instrument.Read(2, 5000);
                arrivals.push_back(std::chrono::steady_clock::now());
                writes.push_back(got);
                // A short read means the expected write did not come. Leaving at once saves
                // waiting five seconds for each remaining answer, and the fragment stays in writes
                // for the comparison to show.
                if (got.size() < 2) return;
                instrument.Write(answer);
            }
        });
        int no = 0;
        try {
            port->Write(std::string("AB"), ack.get());
        } catch (const EIOPort& e) {
            no = e.ErrorNo();
        }
        // Must come before writes and arrivals are looked at, and before instrument goes out of
        // scope, as the thread uses all three by reference.
        peer.join();
        EXPECT_EQ(no, c.ErrorNo);
        // Compares number and content together: the answers 21, 21, 6 require exactly "AB", "AB",
        // "AB".
        EXPECT_EQ(writes, std::vector<std::string>(c.Answers.size(), "AB"));
        // No write more than the answers asked for.
        EXPECT_EQ(instrument.Read(1, 150), "");
        // Starts at 1 because a gap needs a write before it; an exchange acknowledged at once has
        // none to check.
        for (std::size_t i = 1; i < arrivals.size(); ++i) {
            const auto gap = arrivals[i] - arrivals[i - 1];
            EXPECT_GE(gap, pause) << "write " << i + 1 << " came "
                                  << std::chrono::duration_cast<std::chrono::milliseconds>(gap).count()
                                  << " ms after the one before";
            // The upper bound lies below the 5 s read time-out, so a repeat that came from an
            // expired wait instead of the NAK would fail here.
            EXPECT_LT(gap, std::chrono::seconds(3));
        }
        port->Close();
    }
}

// The peer does acknowledge the "A"; the exchange must fail all the same while DEBUGFLAG1 is set.
TEST_F(SerialPort, TheTestersSwitchFailsEveryAcknowledgedExchange) {
    TLinePeer peer("pty", {"expect:41", "ack", "hold"});
    auto port = OpenOn(peer);
    auto ack = Rtl::As<IUntilACKStrategy>(port->CreateWriteStrategy("UntilAcknowledged", 1000));
    ack->SetReadTimeout(5000);
    // The flag is global, so it is set for this one write and cleared straight after; left on, it
    // would fail the acknowledged exchanges of later tests.
    DEBUGFLAG1 = true;
    std::string msg = TnTest::MessageOf<EIOPortNotAcknowledged>([&] { port->Write(std::string("A"), ack.get()); });
    DEBUGFLAG1 = false;
    EXPECT_NE(msg.find("command = n/a, write attempts = 1"), std::string::npos) << msg;
}

// The peer's script names 5A, "Z", as the first byte, so a single "x" from the refused block would
// spoil it. The accepted write that follows also shows that the refusal left the port usable and
// no timer trigger behind.
TEST_F(SerialPort, ACommandTooLongForOneBlockIsRefusedBeforeAnyByteIsWritten) {
    TLinePeer peer("pty", {"first:5A", "wait"});
    auto port = OpenOn(peer);
    EXPECT_THROW(port->Write(std::string(65536, 'x'), nullptr), Rtl::ERangeError);
    port->Write(std::string("Z"), nullptr);
    EXPECT_EQ(Rtl::As<IAsyncProIOPort>(port)->GetComPort()->TimerTriggerCount(), 0);
    port->Close();
    EXPECT_EQ(peer.ReadLine(5000), "done");
    EXPECT_EQ(peer.WaitExit(5000), 0);
}

// The instrument software refuses a peek of ten bytes or more, except one of eleven.
TEST_F(SerialPort, PeekingTenBytesOrMoreIsRefusedButEleven) {
    struct Case {
        int Length;
        bool Peek;
        bool Refused;
    };
    // Length 12 appears twice to show that the limit belongs to peeking: the same length is let
    // through as a plain read.
    const Case cases[] = {
        {9, true, false}, {10, true, true}, {11, true, false}, {12, true, true}, {12, false, false}};
    const std::string note =
        "Note: setting Peek to true when reading more than 10 bytes of data is not recommended!";
    TLinePeer peer("pty", {"hold"});
    auto port = OpenOn(peer);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Length) + (c.Peek ? " peeked" : " read"));
        // Nothing arrives: a read that is let through ends with its short time-out.
        auto fixed = Rtl::As<IFixedSizeReadStrategy>(port->CreateReadStrategy("FixedSizeRead", 60));
        fixed->SetLength(c.Length);
        Rtl::Intf<IIOPortCommand> command = Rtl::New<TIOPortCommand>();
        // An exception is expected in every case, as no data comes. Only the text tells a refusal,
        // which contains the note, from a permitted call that ran into its 60 ms time-out.
        const std::string msg = TnTest::MessageOf<Rtl::Exception>([&] {
            if (c.Peek)
                port->Peek(command.get(), fixed.get());
            else
                port->Read(command.get(), fixed.get());
        });
        EXPECT_EQ(msg.find(note) != std::string::npos, c.Refused) << msg;
        if (!c.Refused) {
            EXPECT_EQ(msg, "Timed out while processing data!");
        }
    }
}

// A command whose bytes come from a device that another program holds: working them out during the write
// meets that device's already-open failure.
class TBusyDeviceCommand : public TIOPortCommand {
    TN_CLASS(TBusyDeviceCommand, TIOPortCommand)
public:
    // Calculated and dirty together mean the bytes still have to be worked out, so the failure
    // comes when Write asks for them and not when the command is built.
    TBusyDeviceCommand() {
        SetCalculated(true);
        SetDirty();
    }

protected:
    // The path is only text in the exception; no such device is opened. The test expects the port
    // to replace this text with its own but to keep the EBUSY code.
    void DoCalcCommandData() override {
        throw ModelPort::EAlreadyOpen("/dev/ttyS8 is in use by another program", EBUSY);
    }
};

// Runs the same failure through three write strategies, since each has its own state to undo when
// the command's bytes cannot be had.
TEST_F(SerialPort, AWriteMeetingAPortHeldElsewhereRaisesTheDevicesExceptionNamingThePort) {
    const char* strategies[] = {"NormalWriteStrategy", "ExpectReturn", "UntilAcknowledged"};
    TLinePeer peer("pty", {"hold"});
    auto port = OpenOn(peer);
    for (const char* name : strategies) {
        SCOPED_TRACE(name);
        auto strategy = port->CreateWriteStrategy(name, 1000);
        // Without an expected string this strategy raises an EIOPort of its own, which would hide
        // the failure under test.
        if (auto expect = Rtl::Supports<IExpectedReturnStrategy>(strategy)) expect->SetExpected("OK");
        if (auto ack = Rtl::Supports<IUntilACKStrategy>(strategy)) ack->SetReadTimeout(200);
        Rtl::Intf<IIOPortCommand> command = static_cast<IIOPortCommand*>(Rtl::New<TBusyDeviceCommand>());
        // A write that raised nothing would pass through the try block without running a check;
        // the flag turns that into a failure.
        bool raised = false;
        try {
            port->Write(command.get(), strategy.get());
        } catch (const ModelPort::EAlreadyOpen& e) {
            raised = true;
            EXPECT_EQ(e.Message(), "The IO port (COM7) needed to write the data is not available (used by a "
                                   "different application).");
            EXPECT_EQ(e.Code(), EBUSY);
            // The exception must not be an EIOPort as well: callers that catch only EIOPort do not
            // get this failure.
            EXPECT_EQ(dynamic_cast<const EIOPort*>(static_cast<const Rtl::Exception*>(&e)), nullptr);
        } catch (const Rtl::Exception& e) {
            ADD_FAILURE() << e.ClassName() << ": " << e.Message();
        }
        EXPECT_TRUE(raised);
        // The write's timer trigger and the exchange's handler are gone.
        EXPECT_EQ(Rtl::As<IAsyncProIOPort>(port)->GetComPort()->TimerTriggerCount(), 0);
        EXPECT_EQ(port->GetMessageHandlerCount(), 0);
    }
}

// One strategy object serves both writes. After the first its return byte is 6; if the second
// exchange accepted that value instead of waiting for a new byte, "B" would pass as acknowledged
// though the peer never answers it.
TEST_F(SerialPort, AnExchangeWithoutAnswerNeverCountsAnEarlierAck) {
    TLinePeer peer("pty", {"expect:41", "ack", "expect:42", "hold"});
    auto port = OpenOn(peer);
    auto ack = Rtl::As<IUntilACKStrategy>(port->CreateWriteStrategy("UntilAcknowledged", 1000));
    ack->SetReadTimeout(5000);
    port->Write(std::string("A"), ack.get());
    EXPECT_EQ(ack->GetReturnByte(), 6);
    ack->SetReadTimeout(300);
    EXPECT_EQ(ErrorNoOf([&] { port->Write(std::string("B"), ack.get()); }), 9083);
}

TEST_F(SerialPort, ExpectedRepliesWithWildcards) {
    TLinePeer peer("pty", {"expect:51", "send:4F4B0D", "expect:52", "wait"});
    auto port = OpenOn(peer);
    auto expect = Rtl::As<IExpectedReturnStrategy>(port->CreateWriteStrategy("ExpectReturn", 5000));
    // The question mark matches any one byte, here the carriage return: the peer's 4F 4B 0D is
    // "OK" and 0D. The returned value holds the byte received, not the pattern.
    expect->SetExpected("OK?");
    auto written = port->Write(std::string("Q"), expect.get());
    EXPECT_EQ(written->GetAsString(), "Q");
    EXPECT_NE(written->GetTickCount(), 0);
    EXPECT_EQ(expect->GetReturnedValue(), "OK\r");
    EXPECT_FALSE(expect->GetTimedOut());

    // The peer never answers an "R", so each write with this strategy runs its full 200 ms. The
    // write is repeated to get the text and the number from separate calls.
    auto silent = Rtl::As<IExpectedReturnStrategy>(port->CreateWriteStrategy("ExpectReturn", 200));
    silent->SetExpected("OK?");
    EXPECT_EQ(TnTest::MessageOf<EWaitHandlerTimeout>([&] { port->Write(std::string("R"), silent.get()); }),
              "Timed out while waiting for expected string \"OK?\" on the IOPort. Returned data at this point: \"\"");
    EXPECT_EQ(ErrorNoOf([&] { port->Write(std::string("R"), silent.get()); }), 9070);
    EXPECT_TRUE(silent->GetTimedOut());
    // From here on a time-out no longer raises: Write returns normally, and the caller has to ask
    // GetTimedOut, since an empty returned value is the only other sign.
    silent->SetIgnoreTimeOuts(true);
    port->Write(std::string("R"), silent.get());
    EXPECT_TRUE(silent->GetTimedOut());
    EXPECT_EQ(silent->GetReturnedValue(), "");
    EXPECT_EQ(port->GetMessageHandlerCount(), 0);
    auto empty = Rtl::As<IExpectedReturnStrategy>(port->CreateWriteStrategy("ExpectReturn", 200));
    EXPECT_THROW(port->Write(std::string("R"), empty.get()), EIOPort);
}

// Each "?" (3F) releases one prepared answer. In the first, 41 02 42 43 03, the 41 comes before
// the start byte and becomes the leading string "A", while the frame keeps both its delimiters.
TEST_F(SerialPort, FramedReads) {
    // The peer answers a trigger after a pause, so the read has begun when the frame arrives.
    TLinePeer peer("pty", {"expect:3F", "sleep:300", "send:4102424303", "expect:3F", "sleep:300",
                           "send:4141423132434344", "expect:3F", "sleep:300", "send:024142", "hold"});
    auto port = OpenOn(peer);
    auto* stx = Rtl::New<TAPStxEtxStrategy>();
    Rtl::Intf<IIOPortReadStrategy> stxRef = static_cast<IIOPortReadStrategy*>(stx);
    stx->SetTimeout(5000);
    port->Write(std::string("?"), nullptr);
    auto frame = port->Read(stxRef.get());
    EXPECT_EQ(frame->GetAsHexString(), "02 42 43 03");
    EXPECT_EQ(stx->GetLeadingString(), "A");

    // A broken partial match loses no byte: its first byte goes where unmatched bytes go, the rest is tried again.
    auto startEnd = Rtl::As<IStartEndReadStrategy>(port->CreateReadStrategy("StartEndRead", 5000));
    // The answer is "AAB12CCD". The second "A" breaks the match begun by the first, which is
    // dropped from the frame, and "AB" then matches from the second. At the end the first "C"
    // likewise turns into data before "CD" matches, giving "AB12CCD".
    startEnd->SetStartString("AB");
    startEnd->SetEndString("CD");
    port->Write(std::string("?"), nullptr);
    auto framed = port->Read(startEnd.get());
    EXPECT_EQ(framed->GetAsString(), "AB12CCD");

    auto cut = Rtl::As<IStartEndReadStrategy>(port->CreateReadStrategy("StxEtxRead", 1000));
    // The third answer, 02 41 42, has no end byte. Passing in a command of its own lets the test
    // see the bytes that had arrived, as a read that raises returns nothing.
    Rtl::Intf<IIOPortCommand> partial = Rtl::New<TIOPortCommand>();
    port->Write(std::string("?"), nullptr);
    EXPECT_EQ(TnTest::MessageOf<EIOPortExpired>([&] { port->Read(partial.get(), cut.get()); }),
              "Timed out while processing data!");
    EXPECT_EQ(partial->GetAsHexString(), "02 41 42");
    auto noEnd = Rtl::As<IStartEndReadStrategy>(port->CreateReadStrategy("StartEndRead", 100));
    EXPECT_THROW(port->Read(noEnd.get()), EIOPort);
}

// Six bytes arrive for a read of four, so 05 and 06 are left over. The main loop is then run until
// the log has its entry.
TEST_F(SerialPort, FixedSizeReadsAndBytesNobodyAccepts) {
    TLinePeer peer("pty", {"expect:3F", "sleep:300", "send:010203040506", "expect:3F", "sleep:300", "send:070809",
                           "hold"});
    auto port = OpenOn(peer);
    auto fixed = Rtl::As<IFixedSizeReadStrategy>(port->CreateReadStrategy("FixedSizeRead", 5000));
    fixed->SetLength(4);
    port->Write(std::string("?"), nullptr);
    auto four = port->Read(fixed.get());
    EXPECT_EQ(four->GetAsHexString(), "01 02 03 04");
    // The two bytes left are handed to the handlers when the read ends: nobody takes them, they are logged and
    // kept.
    EXPECT_TRUE(Core::pumpUntil([&] { return port->GetErrorLog()->GetCount() > 0; }, 5000));
    EXPECT_NE(EntryMessages(port.get())
                  .find("Received 2 byte(s) of data from I/O port. After initial processing there are 2 byte(s) left "
                        "in the I/O port's data queue. The port does NOT have any message handler that knows how to "
                        "handle this data!\r\nData: [05 06]"),
              std::string::npos)
        << EntryMessages(port.get());
    // The queue is not reachable through the port's interface, so the test casts down to the port
    // class and its thread to see that logging the bytes did not remove them.
    auto thread = dynamic_cast<TCustomAProIOPort*>(port.get())->Thread();
    EXPECT_EQ(dynamic_cast<TAsyncProIOPortThread*>(thread.get())->Queue()->GetAsString(), "\x05\x06");

    Rtl::Intf<IIOPortCommand> three = Rtl::New<TIOPortCommand>();
    // Asks for four bytes when three come: the read expires with 9076 and the command holds 07 08
    // 09. The 05 and 06 left from before are not part of it.
    auto short4 = Rtl::As<IFixedSizeReadStrategy>(port->CreateReadStrategy("FixedSizeRead", 1000));
    short4->SetLength(4);
    port->Write(std::string("?"), nullptr);
    EXPECT_EQ(ErrorNoOf([&] { port->Read(three.get(), short4.get()); }), 9076);
    EXPECT_EQ(three->GetAsHexString(), "07 08 09");
    // No length is set here, which gives an error number of its own, 9077, and not that of a
    // time-out.
    auto zero = Rtl::As<IFixedSizeReadStrategy>(port->CreateReadStrategy("FixedSizeRead", 100));
    EXPECT_EQ(ErrorNoOf([&] { port->Read(zero.get()); }), 9077);
}

// The peer sends "XY" unasked, while no handler is installed. Only after the log shows both bytes
// does the test install one, so they can reach it only from the port's queue.
TEST_F(SerialPort, KeptBytesGoToAHandlerInstalledLater) {
    TLinePeer peer("pty", {"send:5859", "expect:21", "send:5A", "hold"});
    auto port = OpenOn(peer);
    // The two bytes may arrive in one read or in two; each read without a handler logs the whole queue.
    EXPECT_TRUE(Core::pumpUntil(
        [&] { return EntryMessages(port.get()).find("Data: [58 59]") != std::string::npos; }, 5000));
    auto handler = Rtl::As<IWaitForStringHandler>(IOPortFactory->CreateMessageHandler("MH_WAITFORSTRINGHANDLER"));
    // Can be met only if the kept "XY" is handed over ahead of the "Z" that the "!" calls for.
    handler->SetTarget("XYZ");
    port->InstallMessageHandler(handler.get());
    port->Write(std::string("!"), nullptr);
    handler->WaitFor(5000);
    EXPECT_EQ(handler->GetResultString(), "XYZ");
    port->UninstallMessageHandler(handler.get());
}

// Takes any bytes and fails on them.
class TFailingHandler : public TIOPortMessageHandler {
    TN_CLASS(TFailingHandler, TIOPortMessageHandler)
public:
    TFailingHandler() = default;
    bool CanHandleData(const void*, int count) override { return count > 0; }
    // The results are set before the raise, so the caller's variables have defined values: with
    // used at 0, no byte counts as consumed.
    void ProcessData(const void*, int, bool& done, int& used, bool& rollback) override {
        done = false;
        used = 0;
        rollback = false;
        RaiseError("The failing handler fails.");
    }
};

// The "p" brings a "Q", on which the first handler fails; the "t" brings the "!". The second
// handler's target "Q!" needs both, so the byte must survive the failure and the failed handler
// must no longer receive data.
TEST_F(SerialPort, AHandlerThatRaisedStopsBeingCurrent) {
    // The peer speaks only once the failing handler is in place, so that the byte meets it, not the idle port.
    TLinePeer peer("pty", {"expect:70", "send:51", "expect:74", "send:21", "hold"});
    auto port = OpenOn(peer);
    Rtl::Intf<IIOPortMessageHandler> failing = static_cast<IIOPortMessageHandler*>(Rtl::New<TFailingHandler>());
    port->InstallMessageHandler(failing.get());
    port->Write(std::string("p"), nullptr);
    EXPECT_TRUE(Core::pumpUntil(
        [&] { return EntryMessages(port.get()).find("The failing handler fails.") != std::string::npos; }, 5000));
    // The failing handler accepts any bytes, so it has to be gone before the next one is
    // installed.
    port->UninstallMessageHandler(failing.get());
    auto handler = Rtl::As<IWaitForStringHandler>(IOPortFactory->CreateMessageHandler("MH_WAITFORSTRINGHANDLER"));
    handler->SetTarget("Q!");
    port->InstallMessageHandler(handler.get());
    port->Write(std::string("t"), nullptr);
    handler->WaitFor(5000);
    EXPECT_EQ(handler->GetResultString(), "Q!");
    port->UninstallMessageHandler(handler.get());
}

// One command goes from fields to bytes and its counterpart from bytes back to fields, with the
// peer echoing the frame in between. Equal strings, equal fields and a valid checksum show that
// the two directions agree.
TEST_F(SerialPort, ACalculatedCommandIsSentEchoedAndParsed) {
    using ChecksumCommandTesting::TChecksumCommand;
    TLinePeer peer("pty", {"echoframe:300", "hold"});
    auto port = OpenOn(peer);
    auto* out = Rtl::New<TChecksumCommand>();
    Rtl::Intf<IIOPortCommand> outRef = static_cast<IIOPortCommand*>(out);
    out->SetCalculated(true);
    out->SetOpcode('T');
    out->SetPayload("25.5");
    port->Write(outRef.get(), nullptr);
    EXPECT_EQ(out->Generated(), 1);

    auto* in = Rtl::New<TChecksumCommand>();
    Rtl::Intf<IIOPortCommand> inRef = static_cast<IIOPortCommand*>(in);
    in->SetCalculated(true);
    in->SetCalcType(ctParsed);
    // The strategy is a temporary; it lives until the end of this statement and so outlasts the
    // read that uses it.
    port->Read(inRef.get(), port->CreateReadStrategy("StxEtxRead", 5000).get());
    // Works out the fields from the bytes just read, so it has to come before Opcode, Payload and
    // ChecksumOk are asked.
    inRef->Refresh();
    EXPECT_EQ(inRef->GetAsString(), outRef->GetAsString());
    EXPECT_EQ(in->Opcode(), 'T');
    EXPECT_EQ(in->Payload(), "25.5");
    EXPECT_TRUE(in->ChecksumOk());
}

// The peer takes the "A" and exits without answering. The write in progress ends by its own 500 ms
// time-out; the line error is found in the log afterwards, once the main loop has run.
TEST_F(SerialPort, APeerThatGoesAwayEndsWithAClearErrorAndNoHang) {
    TLinePeer peer("pty", {"expect:41", "exit"});
    auto port = OpenOn(peer);
    auto ack = Rtl::As<IUntilACKStrategy>(port->CreateWriteStrategy("UntilAcknowledged", 1000));
    ack->SetReadTimeout(500);
    EXPECT_EQ(ErrorNoOf([&] { port->Write(std::string("A"), ack.get()); }), 9083);
    EXPECT_GE(peer.WaitExit(5000), 0);
    EXPECT_TRUE(Core::pumpUntil([&] { return EntryMessages(port.get()).find("failed") != std::string::npos; }, 5000));
    auto entry = Rtl::Supports<IIOErrorEntry>(port->GetErrorLog()->Last());
    EXPECT_EQ(entry->GetVars("Method"), "ComPortTriggerLineError");
    // Later writes fail at once, naming the error.
    std::string msg = TnTest::MessageOf<EIOPort>([&] { port->Write(std::string("B"), nullptr); });
    // This is the system's text for EIO, which Linux reports for writing to a terminal whose
    // master end is closed.
    EXPECT_NE(msg.find("Input/output error"), std::string::npos) << msg;
    // A read waits its time-out and no longer.
    auto stx = port->CreateReadStrategy("StxEtxRead", 200);
    EXPECT_EQ(ErrorNoOf([&] { port->Read(stx.get()); }), 9076);
    // Closing must still work, and leave the port marked closed, after the device behind it has
    // failed.
    port->Close();
    EXPECT_FALSE(port->GetIsOpen());
}

} // namespace SerialPortTests
