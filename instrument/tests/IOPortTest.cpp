// The port vocabulary without a device: factory, commands and builder, the generic port's registries and
// handler list, the message handlers, the receive queue and the tic conversion.

#include "instrument/impAproIOPort.h"
#include "instrument/tests/ChecksumCommand.h"
#include "foundation/testsupport/ErrorNo.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

namespace IOPortTests {

using namespace DeviceModel;
using ChecksumCommandTesting::TChecksumCommand;

using TnTest::ErrorNoOf;

// Lookup ignores case, but the created object reports the name exactly as the caller wrote it:
// asked for "pt_async_pro", the port answers with that lower-case spelling and not with the
// registered one.
TEST(IOPortFactory, CreatesByTypeNameIgnoringCaseAndKeepsTheAskedName) {
    auto port = IOPortFactory->CreateIOPort("pt_async_pro");
    ASSERT_TRUE(port);
    EXPECT_EQ(port->GetPortType(), "pt_async_pro");
    EXPECT_TRUE(Rtl::Supports<IAsyncProIOPort>(port));
    auto ws = IOPortFactory->CreateIOPort("PT_APRO_WS");
    EXPECT_TRUE(Rtl::Supports<IAsyncProWSPort>(ws));
    auto handler = IOPortFactory->CreateMessageHandler("MH_NULLHANDLER");
    EXPECT_TRUE(Rtl::Supports<ICharMessageHandler>(handler));
    EXPECT_EQ(handler->GetHandlerType(), "MH_NULLHANDLER");
    EXPECT_TRUE(Rtl::Supports<IWaitForStringHandler>(IOPortFactory->CreateMessageHandler("mh_waitforstringhandler")));
}

// Creation can fail in two ways, told apart by number: the name is not registered (9006 for ports,
// 9008 for handlers), or it is registered with a class that lacks the needed interface (9007 for
// handlers).
TEST(IOPortFactory, UnknownNamesAndClassesWithoutTheInterfaceFail) {
    EXPECT_EQ(TnTest::MessageOf<EIOPortFactory>([] { IOPortFactory->CreateIOPort("PT_NONE"); }),
              "The I/O Port Factory does not know of port type \"PT_NONE\"!");
    EXPECT_EQ(ErrorNoOf([] { IOPortFactory->CreateIOPort("PT_NONE"); }), 9006);
    EXPECT_EQ(ErrorNoOf([] { IOPortFactory->CreateMessageHandler("MH_NONE"); }), 9008);
    // Registering accepts a class that is neither a port nor a handler; the interface is checked
    // only when an object is created, so the error appears there and names the class.
    IOPortFactory->RegisterIOPort("PT_TEST_NOPORT", &TIOPortCommand::StaticClass());
    IOPortFactory->RegisterMessageHandler("MH_TEST_NOHANDLER", &TIOPortCommand::StaticClass());
    EXPECT_EQ(TnTest::MessageOf<EIOPortFactory>([] { IOPortFactory->CreateIOPort("PT_TEST_NOPORT"); }),
              "The implementation for the \"PT_TEST_NOPORT\" I/O Port(TIOPortCommand class) does not implement the "
              "IIOPort interface!");
    EXPECT_EQ(ErrorNoOf([] { IOPortFactory->CreateMessageHandler("MH_TEST_NOHANDLER"); }), 9007);
    // The factory is shared by the tests of this process, so a test takes out what it registered;
    // otherwise its entries would still be found by later tests.
    IOPortFactory->UnregisterIOPort("PT_TEST_NOPORT");
    IOPortFactory->UnregisterMessageHandler("MH_TEST_NOHANDLER");
    IOPortFactory->UnregisterIOPort("PT_NEVER_REGISTERED"); // ignored
}

// A second registration under the same name does not replace the first. Both stay, the earlier one
// answers, and each unregistering removes one entry from the front: first the plain port goes,
// then the WS port, and then the name is unknown (9006).
TEST(IOPortFactory, TheEarliestRegistrationWinsUntilUnregistered) {
    IOPortFactory->RegisterIOPort("PT_TEST_TWICE", &TAsyncProIOPort::StaticClass());
    IOPortFactory->RegisterIOPort("PT_TEST_TWICE", &TAsyncProWSPort::StaticClass());
    EXPECT_FALSE(Rtl::Supports<IAsyncProWSPort>(IOPortFactory->CreateIOPort("PT_TEST_TWICE")));
    IOPortFactory->UnregisterIOPort("pt_test_twice");
    EXPECT_TRUE(Rtl::Supports<IAsyncProWSPort>(IOPortFactory->CreateIOPort("PT_TEST_TWICE")));
    IOPortFactory->UnregisterIOPort("PT_TEST_TWICE");
    EXPECT_EQ(ErrorNoOf([] { IOPortFactory->CreateIOPort("PT_TEST_TWICE"); }), 9006);
}

TEST(IOPortRoutines, MakeCommandArrayAndRaisingRoutines) {
    auto data = MakeCommandArray({2, 65, 3});
    EXPECT_EQ(*data, (std::vector<std::uint8_t>{2, 65, 3}));
    EXPECT_TRUE(MakeCommandArray({})->empty());
    // The plain routine must pass its text through untouched: a percent sign is not taken as a
    // format place. Only RaiseErrorFmt fills in arguments.
    EXPECT_EQ(TnTest::MessageOf<EIOPort>([] { RaiseError("100% sure"); }), "100% sure");
    EXPECT_EQ(ErrorNoOf([] { RaiseError("100% sure"); }), 9000);
    EXPECT_EQ(TnTest::MessageOf<EIOPort>([] { RaiseErrorFmt("%d of %s", {3, std::string("x")}); }), "3 of x");
    // That RaiseError throws is already shown by the expectations above; this block is only there
    // to read the exception's other properties.
    try {
        RaiseError("x");
    } catch (const EIOPort& e) {
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
        EXPECT_EQ(e.UserMessage(), "");
        EXPECT_GT(e.Time(), 0);
    }
}

TEST(IOPortCommand, NewCommandAndByteChanges) {
    Rtl::Intf<IIOPortCommand> c = Rtl::New<TIOPortCommand>();
    EXPECT_EQ(c->GetDataSize(), 0);
    EXPECT_FALSE(c->GetCalculated());
    EXPECT_FALSE(c->GetIsDirty());
    // The tolerance is five seconds with time counted in days: 1/86400 of a day is one second.
    EXPECT_NEAR(c->GetTimestamp(), BaseRuntime::NelkoNow(), 1.0 / 86400 * 5);
    EXPECT_EQ(c->GetData(), nullptr);
    // Adding an empty string changes no bytes, so the command must not count as modified; the
    // single byte added next does set the flag.
    c->Add(std::string());
    EXPECT_FALSE(c->GetRawDataModified());
    c->Add(std::uint8_t(7));
    EXPECT_TRUE(c->GetRawDataModified());
    c->SetAsHexString("02 41 03");
    EXPECT_EQ(c->GetAsHexString(), "02 41 03");
    // The literal is split because a hexadecimal escape takes every hex digit that follows:
    // written in one piece, the A would become part of the escape instead of the letter.
    EXPECT_EQ(c->GetAsString(), std::string("\x02" "A\x03"));
    // The atom is read from the first byte of three (2), but setting one replaces the whole
    // content, which leaves a size of 1.
    EXPECT_EQ(c->GetAsCommandAtom(), 2);
    c->SetAsCommandAtom(9);
    EXPECT_EQ(c->GetDataSize(), 1);
    c->SetAsString("ab");
    // Growing keeps the old bytes and fills the rest with zeros, so "ab" set to size 4 becomes a,
    // b, 0, 0.
    c->SetDataSize(4);
    EXPECT_EQ(*c->GetCommandData(), (std::vector<std::uint8_t>{'a', 'b', 0, 0}));
    c->GetCommandData()->at(3) = 'z'; // shared, not copied
    EXPECT_EQ(c->GetAsString().back(), 'z');
    EXPECT_THROW(c->SetAsHexString("0G"), Rtl::Exception);
    EXPECT_EQ(c->GetDataSize(), 4); // unchanged after the failed conversion
    c->Clear();
    // An empty command has no first byte to return as an atom, so the read raises instead of
    // giving 0.
    EXPECT_EQ(ErrorNoOf([&] { c->GetAsCommandAtom(); }), 9059);
    c->UpdateTickCount();
    EXPECT_NE(c->GetTickCount(), 0);
}

// The bytes of a generated command belong to its calculation. Changing them from outside raises
// 9058, changing a field only marks the command dirty, and the next read of size or content
// calculates them once.
TEST(IOPortCommand, GeneratedCommandsChangeTheirBytesOnlyInTheirCalculation) {
    // The raw pointer is only a second view, used to reach the class's own fields; the interface
    // reference holds the object, so the pointer is valid as long as that reference is.
    auto* obj = Rtl::New<TChecksumCommand>();
    Rtl::Intf<IIOPortCommand> c = static_cast<IIOPortCommand*>(obj);
    c->SetCalculated(true);
    c->SetCalcType(ctGenerated);
    EXPECT_EQ(ErrorNoOf([&] { c->Add(std::uint8_t(1)); }), 9058);
    EXPECT_EQ(TnTest::MessageOf<EIOPort>([&] { c->SetDataSize(3); }),
              "Internal error: the IOPort command was in an unexpected calculation state!");
    c->Clear(); // never raises
    obj->SetOpcode('R');
    obj->SetPayload("12");
    EXPECT_TRUE(c->GetIsDirty());
    // This read starts the calculation. Seven bytes result: the start byte, R, the two payload
    // characters, two checksum digits and the end byte. The sum is 0x52 + 0x31 + 0x32 = 0xB5,
    // written as "B5".
    EXPECT_EQ(c->GetDataSize(), 7);
    EXPECT_EQ(obj->Generated(), 1);
    EXPECT_FALSE(c->GetIsDirty());
    EXPECT_EQ(c->GetAsString(), "\x02R12" + TChecksumCommand::SumText('R', "12") + "\x03");
    // Still one calculation: the command was clean after the size was read, so reading the text
    // used the bytes already there.
    EXPECT_EQ(obj->Generated(), 1);
}

// The opposite direction: here the bytes are given and the fields follow from them. Setting the
// bytes only marks them as modified; the fields are filled by Refresh, which also clears that
// mark.
TEST(IOPortCommand, ParsedCommandsReadTheirFields) {
    auto* obj = Rtl::New<TChecksumCommand>();
    Rtl::Intf<IIOPortCommand> c = static_cast<IIOPortCommand*>(obj);
    c->SetCalculated(true);
    c->SetCalcType(ctParsed);
    // Six bytes: with Q (0x51) and 7 (0x37) the sum is 0x88. The parser takes size minus 5, that
    // is one character from position 2, as the payload, and compares the two digits before the end
    // byte.
    c->SetAsString("\x02Q7" + TChecksumCommand::SumText('Q', "7") + "\x03");
    EXPECT_TRUE(c->GetRawDataModified());
    c->Refresh();
    EXPECT_FALSE(c->GetRawDataModified());
    EXPECT_EQ(obj->Opcode(), 'Q');
    EXPECT_EQ(obj->Payload(), "7");
    EXPECT_TRUE(obj->ChecksumOk());
}

// Each way of having no usable class has its own number: a null argument (9065), an argument class
// that is no command (9066) and a default class that is no command (9068). SetCommandClass itself
// accepts both a wrong class and null; the error comes at creation.
TEST(IOCommandBuilder, ClassesAndErrors) {
    Rtl::Intf<IIOCommandBuilder> b = Rtl::New<TIOCommandBuilder>();
    EXPECT_EQ(b->GetCommandClass(), &TIOPortCommand::StaticClass());
    EXPECT_TRUE(b->CreateCommand());
    EXPECT_TRUE(Rtl::Supports<IIOPortCommand>(b->CreateCommand(&TChecksumCommand::StaticClass())));
    EXPECT_EQ(ErrorNoOf([&] { b->CreateCommand(nullptr); }), 9065);
    EXPECT_EQ(ErrorNoOf([&] { b->CreateCommand(&TIOErrorLog::StaticClass()); }), 9066);
    b->SetCommandClass(&TIOErrorLog::StaticClass());
    EXPECT_EQ(ErrorNoOf([&] { b->CreateCommand(); }), 9068);
    b->SetCommandClass(nullptr);
    EXPECT_EQ(TnTest::MessageOf<ECommandBuilder>([&] { b->CreateCommand(); }),
              "No value assigned to the CommandBuilder's CommandClass property!");
}

// A read strategy that moves no bytes and only counts its runs, so a test can see that the port's
// Read and Peek both go through Execute.
class TCountingReadStrategy : public TIOPortReadStrategy {
    TN_CLASS(TCountingReadStrategy, TIOPortReadStrategy)
public:
    TCountingReadStrategy() = default;
    void Execute(IIOPort*, IIOPortCommand*) override { ++Runs; }
    // Static because the port creates the strategy from its class; the count is therefore shared
    // by all instances and must be set back to 0 before it is compared.
    static inline int Runs = 0;
};

// A time-out of -1 is replaced by the port's default when the strategy is created, while 0 is a
// real value and is kept. Strategy names ignore case, as the factory's names do.
TEST(IOPortBase, StrategiesTakeTheDefaultTimeOutForMinusOne) {
    auto* obj = Rtl::New<TIOPort>();
    Rtl::Intf<IIOPort> port = static_cast<IIOPort*>(obj);
    obj->RegisterReadStrategy("Counting", &TCountingReadStrategy::StaticClass());
    // A class that is no strategy can be registered; creating it fails with 9060, while a name
    // that is not registered gives 9061.
    obj->RegisterReadStrategy("NotAStrategy", &TIOPortCommand::StaticClass());
    port->SetDefaultTimeout(2500);
    EXPECT_EQ(port->CreateReadStrategy("counting", -1)->GetTimeout(), 2500);
    EXPECT_EQ(port->CreateReadStrategy("Counting", 0)->GetTimeout(), 0);
    EXPECT_EQ(ErrorNoOf([&] { port->CreateReadStrategy("Nothing", 0); }), 9061);
    EXPECT_EQ(ErrorNoOf([&] { port->CreateReadStrategy("NotAStrategy", 0); }), 9060);
    EXPECT_EQ(ErrorNoOf([&] { port->CreateWriteStrategy("Nothing", 0); }), 9063);
    auto strategy = port->CreateReadStrategy("Counting", 0);
    TCountingReadStrategy::Runs = 0;
    // Read makes the command itself and returns it even when the strategy added nothing: the
    // result is assigned but empty.
    auto c = port->Read(strategy.get());
    EXPECT_TRUE(c);
    EXPECT_EQ(c->GetDataSize(), 0);
    // Peek works on the caller's command and marks the strategy as peeking. With the Read before
    // it, that makes two runs.
    port->Peek(c.get(), strategy.get());
    EXPECT_EQ(TCountingReadStrategy::Runs, 2);
    EXPECT_TRUE(Rtl::As<IIOPortStategyExecuter>(strategy)->GetPeek());
    // Without a default write strategy (not open) a write without strategy names the port.
    port->SetName("P1");
    EXPECT_EQ(TnTest::MessageOf<EIOPort>([&] { port->Write(std::string("x"), nullptr); }),
              "The I/O port P1 has no default write strategy: open the port before writing without a strategy.");
    // Open on the base port fails at the default write strategy, after the error log was cleared.
    port->GetErrorLog()->AddEntry();
    EXPECT_EQ(ErrorNoOf([&] { port->Open(); }), 9063);
    EXPECT_EQ(port->GetErrorLog()->GetCount(), 0);
}

// The handler list has two groups, each in order of installation: the normal handlers, then those
// marked for the end. A normal handler is placed before the first end handler, so the list grows
// from A to BA, BCA and BCAD.
TEST(IOPortBase, HandlersInstalledAtTheEndStayBehind) {
    Rtl::Intf<IIOPort> port = static_cast<IIOPort*>(Rtl::New<TIOPort>());
    // Gives each null handler a one-letter type, so that the order of the list can be compared as
    // a short string. The end mark has to be set before installing, because it decides the place.
    auto make = [](const std::string& type, bool atEnd) {
        auto h = IOPortFactory->CreateMessageHandler("MH_NULLHANDLER");
        h->SetHandlerType(type);
        h->SetInstallAtEnd(atEnd);
        return h;
    };
    auto a = make("A", true), b = make("B", false), c = make("C", false), d = make("D", true);
    port->InstallMessageHandler(a.get());
    port->InstallMessageHandler(b.get());
    auto order = [&] {
        std::string s;
        for (int i = 0; i < port->GetMessageHandlerCount(); ++i) s += port->GetMessageHandlers(i)->GetHandlerType();
        return s;
    };
    EXPECT_EQ(order(), "BA");
    port->InstallMessageHandler(c.get());
    EXPECT_EQ(order(), "BCA");
    port->InstallMessageHandler(d.get());
    EXPECT_EQ(order(), "BCAD");
    EXPECT_EQ(port->FindMsgHandlerByType("C").get(), c.get());
    // Searching by type respects case, unlike the factory's lookup by name: "C" is found and "c"
    // raises.
    EXPECT_EQ(TnTest::MessageOf<EIOPort>([&] { port->FindMsgHandlerByType("c"); }),
              "Unable to find a message handler for type \"c\"!");
    EXPECT_EQ(c->GetIOPort().get(), port.get());
    EXPECT_EQ(ErrorNoOf([&] { port->InstallMessageHandler(nullptr); }), 9064);
    EXPECT_EQ(TnTest::MessageOf<EIOPort>([&] { port->InstallMessageHandler(nullptr); }),
              "TIOPort.InstallMessageHandler:  Tried to install an unassigned message handler!");
    for (auto& h : {a, b, c, d}) port->UninstallMessageHandler(h.get());
    EXPECT_EQ(port->GetMessageHandlerCount(), 0);
    EXPECT_EQ(c->GetIOPort().get(), port.get()); // the handler keeps its port
}

TEST(IOErrorLog, EntriesKeepNameValueLines) {
    Rtl::Intf<IIOErrorLog> log = static_cast<IIOErrorLog*>(Rtl::New<TIOErrorLog>());
    auto e = log->AddEntry();
    e->SetVars("Method", "M");
    e->SetVars("Message", "a=b");
    EXPECT_EQ(e->GetVars("Method"), "M");
    // Only the first equals sign separates name from value, so a value may contain one itself.
    EXPECT_EQ(e->GetVars("Message"), "a=b");
    EXPECT_EQ(e->GetVars("Position"), "");
    e->SetVars("Method", "");
    // A variable set to an empty value reads the same as one that was never set, such as Position
    // above.
    EXPECT_EQ(e->GetVars("Method"), "");
    EXPECT_EQ(log->GetCount(), 1);
}

// Collects the bytes a handler gives back. It appends by count and not up to a terminating zero,
// so binary data arrives whole; the object must outlive the call it is bound to.
struct TReceiver {
    std::string Got;
    void Take(const void* data, int count) { Got.append(static_cast<const char*>(data), std::size_t(count)); }
};

TEST(MessageHandlers, CharHandlerTakesOneAcceptedByte) {
    auto h = Rtl::As<ICharMessageHandler>(IOPortFactory->CreateMessageHandler("MH_NULLHANDLER"));
    h->SetAcceptedBytes(TByteSet{6, 21});
    const std::uint8_t nak[] = {21, 65, 66};
    // The first byte decides: 21 is accepted, and the two bytes after it do not matter.
    // ProcessData then takes just that one byte and leaves the rest to others.
    EXPECT_TRUE(h->CanHandleData(nak, 3));
    EXPECT_FALSE(h->CanHandleData(nullptr, 3));
    // The start values are the opposite of what is expected, so the checks hold only if the
    // handler really writes all three results.
    bool done = false, rollback = true;
    int used = -1;
    h->ProcessData(nak, 3, done, used, rollback);
    EXPECT_TRUE(done);
    EXPECT_EQ(used, 1);
    EXPECT_FALSE(rollback);
    EXPECT_EQ(h->GetReturnByte(), 21);
    EXPECT_TRUE(h->GetFoundTarget());
    bool timedOut = true;
    h->WaitFor(1000, timedOut);
    EXPECT_FALSE(timedOut);

    const std::uint8_t a = 65;
    EXPECT_FALSE(h->CanHandleData(&a, 1));
    // Processing a byte the handler would refuse raises. The count still held 1 from the call
    // before, so the 0 below shows that it is reset even when the call fails.
    EXPECT_EQ(ErrorNoOf([&] { h->ProcessData(&a, 1, done, used, rollback); }), 9072);
    EXPECT_EQ(used, 0);
    h->SetHandleAnyData(true);
    EXPECT_TRUE(h->CanHandleData(&a, 1));
}

TEST(MessageHandlers, StringHandlerAccumulatesAndRollsBack) {
    auto h = Rtl::As<IWaitForStringHandler>(IOPortFactory->CreateMessageHandler("MH_WAITFORSTRINGHANDLER"));
    // The question mark stands for any one character: the carriage return below completes the
    // target, and the result keeps the character really received.
    h->SetTarget("OK?");
    bool done = true, rollback = true;
    int used = 0;
    // Asking does not consume anything: after "OKx" was found acceptable, a lone "O" is still
    // compared with the start of the target, where "X" fails.
    EXPECT_TRUE(h->CanHandleData("OKx", 3));
    EXPECT_TRUE(h->CanHandleData("O", 1));
    EXPECT_FALSE(h->CanHandleData("X", 1));
    // A partial match is taken in full (2 bytes used) but is not done; the handler remembers it,
    // so that a target may arrive in several pieces.
    h->ProcessData("OK", 2, done, used, rollback);
    EXPECT_FALSE(done);
    EXPECT_EQ(used, 2);
    h->ProcessData("\r", 1, done, used, rollback);
    EXPECT_TRUE(done);
    EXPECT_EQ(used, 1);
    EXPECT_TRUE(h->GetFoundTarget());
    EXPECT_EQ(h->GetResultString(), "OK\r");
    h->WaitFor(1000);
    // Bytes after the complete target are refused clearly.
    EXPECT_THROW(h->ProcessData("Z", 1, done, used, rollback), EIOPort);

    auto g = Rtl::As<IWaitForStringHandler>(IOPortFactory->CreateMessageHandler("MH_WAITFORSTRINGHANDLER"));
    g->SetTarget("ABC");
    g->ProcessData("AB", 2, done, used, rollback);
    EXPECT_FALSE(done);
    // The X breaks the match begun with AB. The handler asks for a rollback and reports 0 bytes
    // used, because the X was not taken; the AB it had taken earlier is fetched separately through
    // GetRolledbackData.
    g->ProcessData("X", 1, done, used, rollback);
    EXPECT_TRUE(rollback);
    EXPECT_EQ(used, 0);
    TReceiver r;
    g->GetRolledbackData(TRollbackMethod::Bind<&TReceiver::Take>(&r));
    EXPECT_EQ(r.Got, "AB");
    EXPECT_EQ(g->GetResultString(), "");
    // The message quotes what has been gathered so far, which is nothing after the rollback.
    EXPECT_EQ(TnTest::MessageOf<EWaitHandlerTimeout>([&] { g->WaitFor(20); }),
              "Timed out while waiting for expected string \"ABC\" on the IOPort. Returned data at this point: \"\"");

    auto empty = Rtl::As<IWaitForStringHandler>(IOPortFactory->CreateMessageHandler("MH_WAITFORSTRINGHANDLER"));
    // A handler without a target raises when asked, instead of matching everything or nothing.
    EXPECT_THROW(empty->CanHandleData("A", 1), EIOPort);
    auto plain = Rtl::As<IWaitMessageHandler>(IOPortFactory->CreateMessageHandler("MH_NULLHANDLER"));
    // The wait without a time-out argument reports an expired time by raising; the form used for
    // the accepted byte above returns it in a flag.
    EXPECT_EQ(ErrorNoOf([&] { plain->WaitFor(20); }), 9069);
}

TEST(ReceiveQueue, GrowsCompactsAndTakesBytesBack) {
    Rtl::Intf<IAsyncProDataQueue> ref = static_cast<IAsyncProDataQueue*>(Rtl::New<TAsyncProDataQueue>());
    auto* q = dynamic_cast<TAsyncProDataQueue*>(ref.get());
    EXPECT_EQ(q->GetCapacity(), 0);
    EXPECT_EQ(q->GetHead(), nullptr);
    q->Enqueue("ab", 2);
    EXPECT_EQ(q->GetCapacity(), 128);
    // A null source still lengthens the queue by the count. Capacity starts at 128 and here grows
    // by half each time: 132 bytes need 192, then 232 need 288.
    q->Enqueue(nullptr, 130);
    EXPECT_EQ(q->GetCapacity(), 192);
    q->Enqueue(nullptr, 100);
    EXPECT_EQ(q->GetCapacity(), 288);
    EXPECT_EQ(q->GetLength(), 232);

    Rtl::Intf<IAsyncProDataQueue> ref2 = static_cast<IAsyncProDataQueue*>(Rtl::New<TAsyncProDataQueue>());
    auto* d = dynamic_cast<TAsyncProDataQueue*>(ref2.get());
    std::string bytes(600, 'x');
    bytes[511] = 'A';
    bytes[520] = 'B';
    d->Enqueue(bytes.data(), 600);
    // Taking bytes normally only moves the head index. It may stand at 511 and at 512, but the
    // next step, which would reach 520, moves the remaining 80 bytes to the front and sets the
    // index to 0. The B placed at 520 shows that the right byte is now first.
    d->Dequeue(511);
    EXPECT_EQ(d->HeadIndex(), 511);
    d->Dequeue(1);
    EXPECT_EQ(d->HeadIndex(), 512);
    d->Dequeue(8);
    EXPECT_EQ(d->HeadIndex(), 0);
    EXPECT_EQ(d->GetLength(), 80);
    EXPECT_EQ(*d->GetHead(), 'B');

    Rtl::Intf<IAsyncProDataQueue> ref3 = static_cast<IAsyncProDataQueue*>(Rtl::New<TAsyncProDataQueue>());
    auto* e = dynamic_cast<TAsyncProDataQueue*>(ref3.get());
    e->Enqueue("0123456789", 10);
    e->Dequeue(4);
    // Bytes are put back in front of the unread ones. The gap left by taking four is too small for
    // ten, so the six unread bytes are moved to make room and the head ends at 0.
    e->Insert("abcdefghij", 10);
    EXPECT_EQ(e->HeadIndex(), 0);
    EXPECT_EQ(e->GetAsString(), "abcdefghij456789");
    e->Insert("XY", 2); // fits in no gap: moved again
    EXPECT_EQ(e->GetAsString(), "XYabcdefghij456789");
    e->Dequeue(2);
    // After two bytes were taken, the gap in front is large enough for this single byte.
    e->Insert("Z", 1);
    EXPECT_EQ(e->GetAsString(), "Zabcdefghij456789");
}

TEST(AproRoutines, MilliSecs2TicsAndCommandText) {
    // The cases agree with 18 tics a second, rounded down, with at least 1 for a time above zero:
    // 111 ms gives 1.998 and so 1, 112 ms gives 2.016 and so 2, and 1 ms is raised to 1. Zero
    // stays zero.
    const std::pair<int, int> cases[] = {{1, 1}, {55, 1}, {111, 1}, {112, 2}, {1000, 18}, {0, 0}};
    for (auto [ms, tics] : cases) EXPECT_EQ(MilliSecs2Tics(ms), tics) << ms;
    std::string twenty(20, '\x41');
    EXPECT_EQ(CommandText(twenty.data(), 20), "41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41...");
    std::string sixteen(16, '\x41');
    // Sixteen bytes are still shown in full: 32 digits and 15 spaces make 47 characters, without
    // the dots that end the cut text above.
    EXPECT_EQ(CommandText(sixteen.data(), 16).size(), 47u);
}

TEST(AproStrategies, DefaultsAndWriteAttempts) {
    auto port = IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
    auto ack = Rtl::As<IUntilACKStrategy>(port->CreateWriteStrategy("UntilAcknowledged", 1000));
    EXPECT_EQ(ack->GetRetries(), 1);
    EXPECT_TRUE(ack->GetAcceptTimeouts());
    EXPECT_EQ(ack->GetAcceptedBytes(), (TByteSet{6, 21}));
    EXPECT_EQ(ack->GetReadTimeout(), 0);
    EXPECT_EQ(ack->GetWriteAttempts(), 1);
    // A refused value must leave the old one in place, which the next check confirms.
    EXPECT_EQ(TnTest::MessageOf<EIOPort>([&] { ack->SetWriteAttempts(0); }),
              "Internal error: cannot set the WriteAttempts property to a value less than 1!");
    EXPECT_EQ(ack->GetWriteAttempts(), 1);
    // This name gives a start/end strategy with both strings already set; "StartEndRead" below
    // offers the same interface under its general name.
    auto stx = Rtl::As<IStartEndReadStrategy>(port->CreateReadStrategy("StxEtxRead", 100));
    EXPECT_EQ(stx->GetStartString(), "\x02");
    EXPECT_EQ(stx->GetEndString(), "\x03");
    EXPECT_TRUE(Rtl::Supports<IFixedSizeReadStrategy>(port->CreateReadStrategy("FixedSizeRead", 0)));
    EXPECT_TRUE(Rtl::Supports<IExpectedReturnStrategy>(port->CreateWriteStrategy("ExpectReturn", 0)));
    EXPECT_TRUE(Rtl::Supports<IStartEndReadStrategy>(port->CreateReadStrategy("StartEndRead", 0)));
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { Rtl::As<IAsyncProIOPort>(port)->GetComPort(); }).find(
                  "Can't access the com port until the it's opened!") != std::string::npos,
              true);
    auto ws = Rtl::As<IAsyncProWSPort>(IOPortFactory->CreateIOPort("PT_APRO_WS"));
    EXPECT_EQ(ws->GetAddress(), "localhost");
    EXPECT_EQ(ws->GetPort(), "6700");
    ws->SetAddress("127.0.0.1");
    EXPECT_EQ(ws->GetAddress(), "127.0.0.1");
}

} // namespace IOPortTests

// ---- The instrument exception tree: default numbers, parents and the lid constructors.

#include "instrument/intZDInstrument.h"

namespace InstrumentExceptionTests {

using namespace DeviceModel;
using namespace DeviceModel::intZDInstrument;

// Throws the class with number 0 and reads the number through the common base. An exception class
// outside that base would not be caught here, so each use also checks the ancestry.
template <class E>
std::int32_t DefaultNumberOf() {
    try {
        throw E("x", 0, BaseRuntime::NelkoES_Warning);
    } catch (const BaseRuntime::ENelkoException& e) {
        return e.ErrorNo();
    }
}

// Zero means "use the default of the class": 9000 for the instrument and port classes, 1000 for
// the report and experiment classes. Any other number, such as 9093 below, is kept.
TEST(InstrumentExceptions, NumberZeroGivesTheClassDefault) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {DefaultNumberOf<EInstException>(), 9000},        {DefaultNumberOf<EIOPort>(), 9000},
        {DefaultNumberOf<EIOPortAlreadyOpen>(), 9000},    {DefaultNumberOf<EInstrument>(), 9000},
        {DefaultNumberOf<EInstrumentNotFound>(), 9000},   {DefaultNumberOf<ERun>(), 9000},
        {DefaultNumberOf<EInstrumentBusy>(), 9000},       {DefaultNumberOf<EDuplicateInstrument>(), 9000},
        {DefaultNumberOf<EExpInstrRpt>(), 1000},          {DefaultNumberOf<ESourceExperiment>(), 1000},
        {DefaultNumberOf<EExpInstrRptInstrument>(), 1000}, {DefaultNumberOf<ELastExperiment>(), 1000},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
    EXPECT_EQ(EInstrument("x", 9093, BaseRuntime::NelkoES_Warning).ErrorNo(), 9093);
}

// EXPECT_THROW also accepts a class derived from the one named, so each line checks a parent
// relation that handlers elsewhere can rely on when they catch by base class.
TEST(InstrumentExceptions, HangUnderTheModelAndPersistenceRoots) {
    EXPECT_THROW(throw EInstrumentIDMismatch("x"), BaseStore::EKORALException);
    EXPECT_THROW(throw EIOPortInvalidPort("x"), EIOPortUnableToOpen);
    EXPECT_THROW(throw EIOPortAlreadyOpen("x"), EIOPortUnableToOpen);
    EXPECT_THROW(throw ELidOpened("run"), ERun);
    EXPECT_THROW(throw EInstrumentBusy("x"), ERun);
    EXPECT_THROW(throw ESourceExperiment("x"), BaseModel::EExport);
    EXPECT_THROW(throw ESourceExperiment("x"), BaseModel::EEMException);
    // Handlers are tried in order and the first that fits is taken. The flag starts as true and
    // becomes false only in the second handler, which shows that EExpInstrRpt is not an
    // EInstException although it has the persistence root as an ancestor.
    bool instException = true;
    try {
        throw EExpInstrRpt("x");
    } catch (const EInstException&) {
        instException = true;
    } catch (const BaseStore::EKORALException&) {
        instException = false;
    }
    EXPECT_FALSE(instException);
    EXPECT_THROW(throw ESelfTestShadow("x"), Rtl::EAbort);
}

// The caller passes only the name of the operation; the constructors put it into a fixed text, set
// the number and use severity Info. ELidOpened uses the name twice, once in each sentence.
TEST(InstrumentExceptions, LidConstructorsNameTheOperation) {
    const ELidOpened opened("self-test");
    EXPECT_EQ(opened.Message(), "The instrument lid was opened during the self-test.\r\nThe self-test will be aborted!");
    EXPECT_EQ(opened.ErrorNo(), 9154);
    EXPECT_EQ(opened.Severity(), BaseRuntime::NelkoES_Info);
    const ELidIsOpen isOpen("self-test");
    EXPECT_EQ(isOpen.Message(), "Please close the instrument lid before starting the self-test.");
    EXPECT_EQ(isOpen.ErrorNo(), 9155);
    EXPECT_EQ(isOpen.Severity(), BaseRuntime::NelkoES_Info);
    EXPECT_STREQ(isOpen.ClassName(), "ELidIsOpen");
    // The general lid error takes a format, its arguments and its own number, but the severity is
    // still Info without being passed.
    const ELidError lid("Lid %s", {"stuck"}, 9200);
    EXPECT_EQ(lid.Message(), "Lid stuck");
    EXPECT_EQ(lid.Severity(), BaseRuntime::NelkoES_Info);
}

// The exception holds a counted reference, so the existing instrument cannot disappear while a
// handler still looks at it. The count is 2 while the exception lives and returns to 1 at the end
// of the inner block.
TEST(InstrumentExceptions, DuplicateKeepsTheExistingInstrumentUntilFreed) {
    Rtl::Intf<Rtl::IInterface> instrument(Rtl::New<Rtl::TInterfacedObject>());
    // A plain pointer is used to read the count, because another counted reference would change
    // the number being checked.
    auto* object = dynamic_cast<Rtl::TInterfacedObject*>(instrument.get());
    {
        EDuplicateInstrument e("dup", 9098, BaseRuntime::NelkoES_Warning);
        e.ExistingInstrument = instrument;
        EXPECT_EQ(object->RefCount(), 2);
    }
    EXPECT_EQ(object->RefCount(), 1);
}

} // namespace InstrumentExceptionTests
