// Packets, the port registry, streaming ports and their reads, the serial-network packet, the general-purpose
// envelope and the virtual device with its port.

#include "instrument/anyport/impDeviceLanguages.h"
#include "instrument/anyport/impVirtualDevice.h"
#include "instrument/anyport/intZTNet.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstring>
#include <thread>

namespace StreamingPortTests {

using namespace DeviceModel;
using namespace DeviceModel::impAnyPort;
using namespace DeviceModel::impIOPortClasses;
using TBytes = std::vector<std::uint8_t>;

// Takes ints so that character literals and numbers mix in one list. Each value is cut to its low
// byte.
TBytes Bytes(std::initializer_list<int> values) {
    TBytes bytes;
    for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

// A streaming port that records what it is asked to write.
class TRecordingPort : public TStreamingPort {
    TN_CLASS(TRecordingPort, TStreamingPort)
public:
    explicit TRecordingPort(const std::string& aName = {}) : TStreamingPort(aName) {}
    // Grows with each write, so a test can compare several writes as one run of bytes.
    TBytes Written;
    // Counts calls of DoOpen, not of Open, which shows whether a repeated Open is filtered out
    // before it gets here.
    int Opens = 0;

protected:
    void DoWrite(const void* aData, std::int32_t aSize) override {
        const auto* p = static_cast<const std::uint8_t*>(aData);
        Written.insert(Written.end(), p, p + aSize);
    }
    void DoOpen() override { ++Opens; }
};

class TNamedService : public TPortService {
    TN_CLASS(TNamedService, TPortService)
public:
    // Only makes the port. It becomes findable through the service after a separate AddPort.
    Rtl::Intf<intAnyPort::IIOPort> CreatePort(const std::string& aName) override {
        return Rtl::Intf<intAnyPort::IIOPort>(Rtl::New<TRecordingPort>(aName));
    }
};

// ---- Packets and registry

TEST(DataPacket, NewPacketIsStampedNowAndWritingRestampsIt) {
    const double before = Rtl::Now();
    Rtl::Intf<intDataPacket::IDataPacket> packet(Rtl::New<TDataPacket>());
    // Timestamps count in days, so 1.0 / 86400 allows one second of slack for rounding.
    EXPECT_GE(packet->GetTimestamp(), before - 1.0 / 86400);
    EXPECT_LE(packet->GetTimestamp(), Rtl::Now());
    EXPECT_EQ(packet->GetDeliveredCount(), 0);
    EXPECT_EQ(packet->GetFetchedCount(), 0);
    EXPECT_TRUE(packet->GetAsByteArray().empty());
    packet->SetTimestamp(1.0);
    // The base packet accepts a null port and still restamps itself. The stamp of 1.0 set above
    // lies far in the past, so a fresh one must be greater.
    packet->WriteToPort(nullptr);
    EXPECT_GT(packet->GetTimestamp(), 1.0);
    auto term = Rtl::Supports<IDataPacketTermIntf>(packet);
    ASSERT_TRUE(term);
    // Two deliveries against one fetch: the unequal counts would expose a copy that mixed up the
    // two counters.
    term->DeliveredTo(nullptr);
    term->DeliveredTo(nullptr);
    term->Fetched(nullptr);
    Rtl::Intf<intDataPacket::IDataPacket> copy(Rtl::New<TDataPacket>());
    // Assign wants a TPersistent, so the packet's object is cast to it.
    copy->Assign(packet->GetAsObject() ? dynamic_cast<Rtl::TPersistent*>(packet->GetAsObject()) : nullptr);
    EXPECT_EQ(copy->GetDeliveredCount(), 2);
    EXPECT_EQ(copy->GetFetchedCount(), 1);
    EXPECT_EQ(copy->GetTimestamp(), packet->GetTimestamp());
}

TEST(PortManager, FindsPortsInServiceNameOrder) {
    auto* manager = PortManager();
    Rtl::Intf<intAnyPort::IPortService> upper(Rtl::New<TNamedService>());
    Rtl::Intf<intAnyPort::IPortService> lower(Rtl::New<TNamedService>());
    // The two names differ only in case and sit in different services, so the port that a lookup
    // returns tells which service was searched first.
    auto portB = upper->CreatePort("COM1");
    auto portA = lower->CreatePort("com1");
    upper->AddPort(portB.get());
    lower->AddPort(portA.get());
    lower->AddPort(lower->CreatePort("COM7").get());
    manager->RegisterService("TestSvcB", upper.get());
    manager->RegisterService("testsvca", lower.get());
    EXPECT_EQ(upper->GetName(), "TestSvcB");
    // "COM1" matches "com1" without regard to case. The port comes from "testsvca", which sorts
    // before "TestSvcB" although it was registered second, so the search follows names and not the
    // order of registration.
    EXPECT_EQ(manager->GetPort("COM1").get(), portA.get());
    EXPECT_EQ(manager->GetService("TESTSVCB").get(), upper.get());
    // The Find methods throw when nothing matches, while the Get methods return an empty
    // reference, as the next check shows.
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::EUserError>([&] { manager->FindPort("COM99"); }),
              "Unable to find a port with the name \"COM99\"!");
    EXPECT_FALSE(manager->GetPort("COM99"));
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { manager->FindService("none"); }),
              "Unable to find port service \"none\"!");
    // Service names are unique without regard to case, so "TESTSVCA" collides with "testsvca".
    EXPECT_THROW(manager->RegisterService("TESTSVCA", upper.get()), Rtl::Exception);
    Rtl::TOwned<Rtl::TStringList> names(Rtl::New<Rtl::TStringList>());
    manager->GetPortList(names.get());
    const int a = names->IndexOf("com1"), seven = names->IndexOf("COM7");
    // Needed for the next check to mean something: if "com1" were missing, a would be -1 and a
    // "COM7" at index 0 would still satisfy a + 1.
    EXPECT_GE(a, 0);
    EXPECT_EQ(seven, a + 1); // service a's ports come before service B's
    // The result is the index the port had: "com1" is at 0 and "COM7" at 1. Once the port is gone
    // the result is -1, not an exception.
    EXPECT_EQ(lower->RemovePort("COM7"), 1);
    EXPECT_EQ(lower->RemovePort("COM7"), -1);
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { lower->FindPort("COM7"); }), "Port COM7 not found!");
    // The registry is shared by the whole process, so services left in it would show up in later
    // tests.
    manager->UnregisterService("TestSvcB");
    manager->UnregisterService("testsvca");
    EXPECT_FALSE(manager->GetService("TestSvcB"));
    Rtl::Intf<intAnyPort::IPortService> base(Rtl::New<TPortService>());
    // The base service can be created, but making a port with it fails at run time: a derived
    // service has to override CreatePort.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { base->CreatePort("x"); }),
              "Abstract error: TPortService.CreatePort has not been implemented!");
}

// ---- Streaming ports

TEST(StreamingPort, ConfigOpenCloseAndWritesInLittleEndian) {
    Rtl::Intf<IStreamingPort> port(Rtl::New<TRecordingPort>("P1"));
    // A plain pointer to reach members the interface lacks. The interface reference keeps the
    // object alive, so own is valid as long as port is.
    auto* own = dynamic_cast<TRecordingPort*>(port.get());
    port->SetConfig("A=1,B=two");
    EXPECT_EQ(own->GetConfigKey("A", 5), 1);
    // "two" is not a number, so the integer form falls back to the default 5. For "A" the result 1
    // differs from the default, which proves that the value was read.
    EXPECT_EQ(own->GetConfigKey("B", 5), 5);
    EXPECT_EQ(own->GetConfigKey("C", std::string("x")), "x");
    port->Open();
    // Opening an open port does nothing, so DoOpen runs once. The second Close below is accepted
    // in the same way.
    port->Open();
    EXPECT_EQ(own->Opens, 1);
    EXPECT_TRUE(port->GetIsOpen());
    port->Close();
    port->Close();
    EXPECT_FALSE(port->GetIsOpen());
    // The port is closed by now and the writes still reach DoWrite. The integer 1 goes out as four
    // bytes, lowest first, and the empty array adds nothing.
    port->WriteInteger(1);
    port->WriteString("ok");
    port->WriteArray({});
    EXPECT_EQ(own->Written, Bytes({1, 0, 0, 0, 'o', 'k'}));
    // Reading a packet, or an array without a size, depends on an agent. This port was given none,
    // so both calls fail with a message instead of waiting.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { port->ReadPacket(); }),
              "Agent didn't implement the IPacketPAAgent interface!");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { port->ReadArray(); }),
              "Agent didn't implement the IPortAwareAgent interface!");
}

TEST(StreamingPort, ReadsQueuedBytesAtOnceAndLeavesTheRest) {
    Rtl::Intf<IStreamingPort> port(Rtl::New<TRecordingPort>("P2"));
    auto* own = dynamic_cast<TRecordingPort*>(port.get());
    // The first four bytes are the integer 1, lowest byte first. The six after it serve the array
    // and byte reads.
    const TBytes ten = Bytes({1, 0, 0, 0, 5, 6, 7, 8, 9, 10});
    own->AddToInQueue(ten.data(), 10);
    EXPECT_EQ(port->ReadInteger(), 1);
    EXPECT_EQ(own->GetInQueueCount(), 6);
    // A read of size 0 returns at once and takes nothing, so the next read still begins at the
    // byte 5.
    EXPECT_TRUE(port->ReadArray(0).empty());
    EXPECT_EQ(port->ReadString(0), "");
    EXPECT_EQ(port->ReadArray(2), Bytes({5, 6}));
    EXPECT_EQ(port->ReadByte(), 7);
}

// A producer thread hands the bytes in, in pieces, while the reader waits.
TEST(StreamingPort, ReadFedInPiecesByAProducerCompletes) {
    Rtl::Intf<IStreamingPort> port(Rtl::New<TRecordingPort>("P3"));
    auto* own = dynamic_cast<TRecordingPort*>(port.get());
    std::thread producer([own] {
        const char* text = "streamed in pieces";
        // The text has 18 characters, so the pieces are 5, 5, 5 and 3 bytes. The pause before each
        // piece lets the reader run short and wait.
        for (std::size_t i = 0; i < std::strlen(text); i += 5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            own->AddToInQueue(text + i, static_cast<std::int32_t>(std::min<std::size_t>(5, std::strlen(text) - i)));
        }
    });
    // Asks for more than any single piece holds, so the read has to gather all four before it
    // returns.
    const std::string read = port->ReadString(18);
    // The thread must be joined before it goes out of scope, since destroying a joinable
    // std::thread ends the program.
    producer.join();
    EXPECT_EQ(read, "streamed in pieces");
    EXPECT_EQ(own->GetInQueueCount(), 0);
}

TEST(StreamingPort, StarvedReadTimesOutAndKeepsTheQueuedBytes) {
    Rtl::Intf<IStreamingPort> port(Rtl::New<TRecordingPort>("P4"));
    auto* own = dynamic_cast<TRecordingPort*>(port.get());
    own->AddToInQueue("ab", 2);
    Rtl::Intf<IFixedSizePAAgent> agent(Rtl::New<TFixedSizeAgent>());
    agent->SetPort(own);
    agent->SetReadTimeout(100);
    char buffer[4] = {};
    // Four bytes are wanted and two are queued, so the agent waits until its timeout runs out.
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::EReadTimeout>([&] { agent->Read(buffer, 4); }),
              "The IOPort read operation timed out while waiting for the agent's needed data.");
    // A read that times out consumes nothing: "ab" is still queued, and the next read of two bytes
    // gets it.
    EXPECT_EQ(own->GetInQueueCount(), 2);
    EXPECT_EQ(port->ReadString(2), "ab");
    // The setter accepts a negative timeout. The range error comes from the read that uses it.
    agent->SetReadTimeout(-1);
    EXPECT_THROW(agent->Read(buffer, 1), Rtl::ERangeError);
}

TEST(StreamingPort, LegacyDispatchEndsWhenNoAgentTakesTheBytes) {
    Rtl::Intf<IAgentAwarePort> port(Rtl::New<TRecordingPort>("P5"));
    auto* own = dynamic_cast<TRecordingPort*>(port.get());
    Rtl::Intf<IFixedSizePAAgent> agent(Rtl::New<TFixedSizeAgent>());
    char buffer[3] = {};
    // The agent wants one byte more than the two queued below, so it turns the offer down.
    agent->SetBytesToRead(3);
    // The agent's buffer is reached through Read only; a bare agent of 3 bytes takes what it is offered.
    port->AddAgent(agent.get());
    own->AddToInQueue("xy", 2);
    own->TriggerAvailLegacy(); // 2 bytes: nobody accepts, the dispatch ends
    EXPECT_EQ(own->GetInQueueCount(), 2);
    // Like RemovePort, the result is the index the agent had, or -1 when it is not in the list.
    EXPECT_EQ(port->RemoveAgent(agent.get()), 0);
    EXPECT_EQ(port->RemoveAgent(agent.get()), -1);
    (void)buffer;
}

// Notes each hook with its byte count in the order of the calls, so a test can check the before
// and after pairing as well as the sizes. The data pointer is ignored.
class TCountingDebugger : public intAnyPort::TIOPortDebugger {
    TN_CLASS(TCountingDebugger, intAnyPort::TIOPortDebugger)
public:
    std::vector<std::string> Calls;
    void BeforeRead(const void*, std::int32_t n) override { Calls.push_back("BeforeRead " + std::to_string(n)); }
    void AfterRead(const void*, std::int32_t n) override { Calls.push_back("AfterRead " + std::to_string(n)); }
    void BeforeWrite(const void*, std::int32_t n) override { Calls.push_back("BeforeWrite " + std::to_string(n)); }
    void AfterWrite(const void*, std::int32_t n) override { Calls.push_back("AfterWrite " + std::to_string(n)); }
};

TEST(StreamingPort, DebuggerSeesEveryReadAndWrite) {
    Rtl::Intf<IStreamingPort> port(Rtl::New<TRecordingPort>("D"));
    Rtl::TOwned<TCountingDebugger> debugger(Rtl::New<TCountingDebugger>());
    port->SetDebugger(debugger.get());
    port->WriteString("abc");
    // Filling the input queue calls no hook. Only the ReadArray that follows appears in the list.
    dynamic_cast<TRecordingPort*>(port.get())->AddToInQueue("xy", 2);
    port->ReadArray(2);
    // Without a debugger the write of "z" leaves no entry. Detaching also keeps the lifetimes in
    // order, because the debugger is declared after the port and is destroyed before it.
    port->SetDebugger(nullptr);
    port->WriteString("z");
    EXPECT_EQ(debugger->Calls,
              (std::vector<std::string>{"BeforeWrite 3", "AfterWrite 3", "BeforeRead 2", "AfterRead 2"}));
}

TEST(PacketQueue, ConsumersWaitForStock) {
    Rtl::TOwned<TPacketQueue> queue(Rtl::New<TPacketQueue>());
    queue->SetConsumptionTimeout(20);
    EXPECT_EQ(queue->GetConsumptionTimeout(), 20u);
    // True means that the wait ran out with nothing to consume. Once there is stock, the same call
    // returns false.
    EXPECT_TRUE(queue->StartConsuming());
    Rtl::Intf<intDataPacket::IDataPacket> packet(Rtl::New<TDataPacket>());
    // The packet goes in before StartProducing, so a consumer that is let through finds it there.
    queue->Enqueue(packet.get());
    queue->StartProducing();
    EXPECT_FALSE(queue->StartConsuming());
    EXPECT_EQ(Rtl::Supports<intDataPacket::IDataPacket>(queue->Dequeue()).get(), packet.get());
}

TEST(PortManager, EmptyRegistryGivesEmptyLists) {
    // A manager of its own, not the shared one, so services registered elsewhere can't change the
    // counts.
    Rtl::TOwned<TPortManager> manager(Rtl::New<TPortManager>());
    Rtl::TOwned<Rtl::TStringList> names(Rtl::New<Rtl::TStringList>());
    // An old entry shows that the list is emptied before it is filled, even when there is nothing
    // to put in.
    names->Add("stale");
    manager->GetPortList(names.get());
    EXPECT_EQ(names->Count(), 0);
    manager->GetServiceList(names.get());
    EXPECT_EQ(names->Count(), 0);
    EXPECT_EQ(manager->GetServiceCount(), 0);
}

// ---- Serial-network packets

TEST(ZTNetPacket, ByteAndRecordForms) {
    Rtl::Intf<intZTNet::IZTNetPacket> packet(Rtl::New<intZTNet::TZTNetPacket>());
    EXPECT_EQ(packet->GetSource(), 'H');
    packet->SetDest('A');
    packet->SetCmdCode("RS");
    packet->SetSequence("01");
    packet->SetDataAsString("xyz");
    // Byte by byte: 41 is the destination "A", 48 the default source "H", 52 53 the code "RS", 30
    // 31 the sequence "01" and 78 79 7A the payload "xyz".
    EXPECT_EQ(packet->GetAsByteArray(), Bytes({0x41, 0x48, 0x52, 0x53, 0x30, 0x31, 0x78, 0x79, 0x7A}));
    EXPECT_EQ(packet->GetTypeAsString(), "RS");
    packet->SetSource('Q');
    EXPECT_EQ(packet->GetAsByteArray()[1], 0x51);

    ZTNetDefs::TZT_PACKET record;
    // A fill other than zero makes the bytes that SaveToZT_PACKET doesn't write recognisable.
    std::memset(&record, 0x77, sizeof(record));
    char buffer[8];
    packet->SaveToZT_PACKET(record, buffer);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&record);
    // The source was set to "Q" above, yet the record holds 48, the fixed "H". The 00 in byte 6 is
    // the zero that ends the sequence; the one that ended the code was overwritten by the
    // sequence's 30.
    EXPECT_EQ(TBytes(raw, raw + 7), Bytes({0x41, 0x48, 0x52, 0x53, 0x30, 0x31, 0x00}));
    EXPECT_EQ(TBytes(raw + 7, raw + 10), Bytes({0x77, 0x77, 0x77})); // the caller's bytes stay
    const std::uint32_t handle = ZTNetDefs::GetPayloadHandle(record);
    ASSERT_NE(handle, 0u);
    EXPECT_STREQ(ZTNetDefs::ResolvePayload(handle), "xyz");
    Rtl::Intf<intZTNet::IZTNetPacket> loaded(Rtl::New<intZTNet::TZTNetPacket>());
    loaded->LoadFromZT_PACKET(record);
    EXPECT_EQ(loaded->GetDest(), 'A');
    EXPECT_EQ(loaded->GetSource(), 'H');
    EXPECT_EQ(loaded->GetCmdCode(), "RS");
    EXPECT_EQ(loaded->GetSequence(), "01");
    EXPECT_EQ(loaded->GetDataAsString(), "xyz");
    // The handle belongs to the caller after SaveToZT_PACKET. Once it is released, the same record
    // can't be loaded any more.
    ZTNetDefs::ReleasePayload(handle);
    EXPECT_THROW(loaded->LoadFromZT_PACKET(record), ZTNetDefs::EZTNetBadHandle);
    // Handle 0 is valid and means no payload, so the "xyz" from the earlier load is cleared.
    ZTNetDefs::SetPayloadHandle(record, 0);
    loaded->LoadFromZT_PACKET(record);
    EXPECT_EQ(loaded->GetDataAsString(), "");

    // A code of one character leaves a zero in byte 3, so the sequence keeps its place at byte 4.
    packet->SetCmdCode("R");
    EXPECT_EQ(packet->GetAsByteArray()[2], 0x52);
    EXPECT_EQ(packet->GetAsByteArray()[3], 0x00);
    // The null buffer is an error only because the packet still holds "xyz"; an empty payload
    // would not need one.
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::EInternalError>([&] { packet->SaveToZT_PACKET(record, nullptr); }),
              "Internal error: aData argument was unassigned in a call to TZTNetPacket.SaveToZT_PACKET method!");
}

// What a receiver sees during the write: the record, whose handle resolves only while the write lasts.
class TZTReceiverPort : public TStreamingPort {
    TN_CLASS(TZTReceiverPort, TStreamingPort)
public:
    using TStreamingPort::TStreamingPort;
    TBytes Record;
    std::string PayloadDuringWrite;
    // Kept so that the test can try to resolve the handle after the write has ended.
    std::uint32_t Handle = 0;

protected:
    void DoWrite(const void* aData, std::int32_t aSize) override {
        const auto* p = static_cast<const std::uint8_t*>(aData);
        Record.assign(p, p + aSize);
        ZTNetDefs::TZT_PACKET record;
        // Copies the raw bytes into a proper record, which avoids reading the record through a
        // pointer that may not be aligned for it. It takes sizeof(record) bytes whatever aSize is,
        // so this port must only be sent whole records.
        std::memcpy(&record, aData, sizeof(record));
        Handle = ZTNetDefs::GetPayloadHandle(record);
        Rtl::Intf<intZTNet::IZTNetPacket> copy(Rtl::New<intZTNet::TZTNetPacket>());
        copy->LoadFromZT_PACKET(record);
        PayloadDuringWrite = copy->GetDataAsString();
    }
};

TEST(ZTNetPacket, WritesTheRecordWithAHandleValidDuringTheWrite) {
    Rtl::Intf<IStreamingPort> port(Rtl::New<TZTReceiverPort>("Z"));
    auto* own = dynamic_cast<TZTReceiverPort*>(port.get());
    Rtl::Intf<intZTNet::IZTNetPacket> packet(Rtl::New<intZTNet::TZTNetPacket>());
    packet->SetDest('A');
    packet->SetCmdCode("RS");
    packet->SetSequence("1");
    // The zero in the middle separates the two forms: the byte form would carry all four bytes,
    // the record only "ab".
    packet->SetData(Bytes({'a', 'b', 0, 'c'}));
    port->WritePacket(packet.get());
    ASSERT_EQ(own->Record.size(), 14u);
    // Only the first ten bytes are compared, because the last four hold the handle, whose value is
    // not fixed. The sequence "1" gives 31 and a zero.
    EXPECT_EQ(TBytes(own->Record.begin(), own->Record.begin() + 10),
              Bytes({0x41, 0x48, 0x52, 0x53, 0x31, 0, 0, 0, 0, 0}));
    EXPECT_EQ(own->PayloadDuringWrite, "ab"); // the record carries text up to a zero byte
    // WritePacket has returned, so the handle was released and resolves to nothing.
    EXPECT_EQ(ZTNetDefs::ResolvePayload(own->Handle), nullptr);
    // TIOPort is not a streaming port, so the packet refuses it before it registers a payload.
    Rtl::Intf<impAnyPort::IIOPort> plain(Rtl::New<impAnyPort::TIOPort>("plain"));
    EXPECT_THROW(packet->WriteToPort(plain.get()), Rtl::EAssertionFailed);
}

TEST(ZTNetPacket, ResultCodesRaiseTheirExceptions) {
    EXPECT_EQ(intZTNet::ZTCheck(0, "ctx"), 0);
    EXPECT_EQ(TnTest::MessageOf<ZTNetDefs::EZTNetBusy>([] { intZTNet::ZTCheck(6, ""); }),
              "ZTNET Error 6: The serial port is in use by another program.");
    EXPECT_EQ(TnTest::MessageOf<ZTNetDefs::EZTNetOutofMemory>([] { intZTNet::ZTCheck(11, ""); }),
              "ZTNET Error 11: Unable to allocate memory.");
    // 12 is the first code past the known ones and -1 lies below them. Both raise the general
    // exception, with the code printed as it came.
    EXPECT_EQ(TnTest::MessageOf<ZTNetDefs::EZTNetAPIError>([] { intZTNet::ZTCheck(12, ""); }),
              "ZTNET Error 12: Unknown error.");
    EXPECT_EQ(TnTest::MessageOf<ZTNetDefs::EZTNetAPIError>([] { intZTNet::ZTCheck(-1, ""); }),
              "ZTNET Error -1: Unknown error.");
    EXPECT_EQ(ZTNetDefs::ESimulatorNotAssigned().Message(), "Internal error: the Simulator property was not assigned!");
}

// ---- The general-purpose envelope

using impDeviceLanguages::TGPLanguage;
using impDeviceLanguages::TGPPacket;

// The communication id is not a parameter of CreateStrPacket, so it is set afterwards. Mind the
// order there: the data comes before the originator.
TGPPacket MakePacket(std::uint8_t type, std::uint32_t originator, std::uint32_t commId, const std::string& data) {
    TGPPacket packet = TGPLanguage::CreateStrPacket(type, data, originator);
    packet.CommId = commId;
    return packet;
}

TEST(GPEnvelope, ByteForByte) {
    // The header takes 14 bytes: 5B, then the payload length 2, the communication id 10 and the
    // originator 2 in four bytes each, lowest first, then the type 07. The payload 6F 6B follows,
    // 16 bytes in all.
    EXPECT_EQ(TGPLanguage::CreateEnvelope(MakePacket(7, 2, 0x10, "ok")),
              Bytes({0x5B, 0x02, 0, 0, 0, 0x10, 0, 0, 0, 0x02, 0, 0, 0, 0x07, 0x6F, 0x6B}));
    Rtl::Intf<impDeviceLanguages::IGPPacket> packet(Rtl::New<impDeviceLanguages::TGPPacketObj>());
    EXPECT_TRUE(packet->GetAsByteArray().empty());
    packet->SetPacketType(9);
    EXPECT_EQ(packet->GetTypeAsByte(), 9);
    const std::uint8_t raw[] = {1, 2, 3};
    packet->AssignData(raw, 3);
    EXPECT_EQ(packet->GetData(), Bytes({1, 2, 3}));
    Rtl::Intf<IStreamingPort> port(Rtl::New<TRecordingPort>("E"));
    // Four different bytes make the order visible: 01020304 must go out as 4, 3, 2, 1.
    packet->SetCommId(0x01020304);
    packet->SetOriginator(5);
    port->WritePacket(packet.get());
    EXPECT_EQ(dynamic_cast<TRecordingPort*>(port.get())->Written,
              Bytes({0x5B, 3, 0, 0, 0, 4, 3, 2, 1, 5, 0, 0, 0, 9, 1, 2, 3}));
}

TEST(GPEnvelope, ExtractWaitsResyncsAndRefusesOversizedLengths) {
    Rtl::TOwned<BaseRuntime::TByteQueue> queue(Rtl::New<BaseRuntime::TByteQueue>());
    const TBytes envelope = TGPLanguage::CreateEnvelope(MakePacket(1, 0, 0, "abcd"));
    TGPPacket out;
    // 13 bytes are one short of the header, so even the length can't be acted on yet. The result
    // is false, not an exception.
    queue->Enqueue(envelope.data(), 13);
    EXPECT_FALSE(TGPLanguage::ExtractEnvelope(queue.get(), out));
    queue->Enqueue(envelope.data() + 13, 4); // the header and 3 of 4 payload bytes
    EXPECT_FALSE(TGPLanguage::ExtractEnvelope(queue.get(), out));
    // An incomplete envelope stays in the queue untouched, 13 + 4 = 17 bytes, so a later call can
    // finish it.
    EXPECT_EQ(queue->GetLength(), 17);
    queue->Clear();

    const TBytes noise = Bytes({0x00, 0x01});
    queue->Enqueue(noise.data(), 2);
    queue->Enqueue(envelope.data(), static_cast<std::int32_t>(envelope.size()));
    queue->Enqueue(envelope.data(), static_cast<std::int32_t>(envelope.size()));
    // The queue holds 2 + 18 + 18 = 38 bytes and doesn't start with "[". The call drops the two
    // stray bytes and throws; the 36 left start with an envelope, so the caller can simply call
    // again.
    EXPECT_EQ(TnTest::MessageOf<impDeviceLanguages::ECorruptDataQueue>(
                  [&] { TGPLanguage::ExtractEnvelope(queue.get(), out); }),
              "Unable to convert data in queue to valid envelope!");
    EXPECT_EQ(queue->GetLength(), 36);
    EXPECT_TRUE(TGPLanguage::ExtractEnvelope(queue.get(), out));
    EXPECT_EQ(TGPLanguage::DataToString(out.Data), "abcd");
    EXPECT_EQ(queue->GetLength(), 18); // one envelope per call
    EXPECT_TRUE(TGPLanguage::ExtractEnvelope(queue.get(), out));
    EXPECT_EQ(queue->GetLength(), 0);

    // A length near 4 GiB is corrupt, not awaited: the bytes up to the next "[" go.
    TBytes huge = Bytes({0x5B, 0xF8, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'z'});
    // The length field reads FFFFFFF8. Added to the 14 header bytes in 32 bits it would wrap round
    // to 6, which the queue could satisfy, so this input also guards against an overflowing size
    // sum.
    queue->Enqueue(huge.data(), static_cast<std::int32_t>(huge.size()));
    queue->Enqueue(envelope.data(), static_cast<std::int32_t>(envelope.size()));
    EXPECT_THROW(TGPLanguage::ExtractEnvelope(queue.get(), out), impDeviceLanguages::ECorruptDataQueue);
    // The 15 corrupt bytes are gone and the good envelope of 18 remains.
    EXPECT_EQ(queue->GetLength(), 18);
    EXPECT_TRUE(TGPLanguage::ExtractEnvelope(queue.get(), out));

    // The maximum is a setting.
    const std::uint32_t saved = TGPLanguage::GetMaxPayloadLength();
    EXPECT_EQ(saved, 16u * 1024u * 1024u);
    // The limit is shared by all users of TGPLanguage, which is why the old value is put back at
    // the end.
    TGPLanguage::SetMaxPayloadLength(3);
    queue->Enqueue(envelope.data(), static_cast<std::int32_t>(envelope.size()));
    EXPECT_THROW(TGPLanguage::ExtractEnvelope(queue.get(), out), impDeviceLanguages::ECorruptDataQueue);
    // The payload of 4 is over the limit of 3. No further "[" follows in the queue, so all 18
    // bytes go.
    EXPECT_EQ(queue->GetLength(), 0);
    TGPLanguage::SetMaxPayloadLength(saved);
}

class TCountingLanguage : public TGPLanguage {
    TN_CLASS(TCountingLanguage, TGPLanguage)
public:
    std::vector<std::uint8_t> Types;
    // Only this last step is replaced. Taking envelopes out of the queue stays the work of
    // TGPLanguage and so remains under test. The device is not used, which lets the test pass
    // null.
    void ProcessReceivedPacket(intVirtualDevice::IVirtualDevice*, const TGPPacket& aPacket) override {
        Types.push_back(aPacket.PacketType);
    }
};

TEST(GPLanguage, OneEnvelopePerCallAndNoGatewaySendsNothing) {
    Rtl::TOwned<TCountingLanguage> language(Rtl::New<TCountingLanguage>());
    Rtl::TOwned<BaseRuntime::TByteQueue> queue(Rtl::New<BaseRuntime::TByteQueue>());
    for (std::uint8_t type : {3, 4}) {
        const TBytes envelope = TGPLanguage::CreateEnvelope(MakePacket(type, 0, 0, "p"));
        queue->Enqueue(envelope.data(), static_cast<std::int32_t>(envelope.size()));
    }
    // Both envelopes are complete, yet one call handles only the first. The different types 3 and
    // 4 also show the order.
    language->ProcessInQueue(nullptr, queue.get());
    EXPECT_EQ(language->Types, TBytes({3}));
    language->ProcessInQueue(nullptr, queue.get());
    EXPECT_EQ(language->Types, TBytes({3, 4}));
    EXPECT_EQ(queue->GetLength(), 0);
    EXPECT_NO_THROW(language->SendPacket(nullptr, 1, std::string("x"), 0));
    EXPECT_EQ(TGPLanguage::CreateStrPacket(1, "", 0).Data.size(), 0u);
}

// ---- The virtual device

using namespace DeviceModel::impVirtualDevice;
using DeviceModel::intVirtualDevice::EVirtualDevice;

class TFailingLanguage : public intVirtualDevice::TDeviceLanguage {
    TN_CLASS(TFailingLanguage, intVirtualDevice::TDeviceLanguage)
public:
    // Counts constructions over the whole run, so a test must compare it with a value taken
    // beforehand, not with a fixed number.
    static inline std::atomic<int> Made{0};
    TFailingLanguage() { ++Made; }
    void ProcessInQueue(intVirtualDevice::IVirtualDevice*, BaseRuntime::TByteQueue* aQueue) override {
        // The queue is emptied before the throw. Otherwise the same bytes would fail again in the
        // next cycle and one transfer would log several exceptions.
        aQueue->Clear();
        throw Rtl::Exception("language failed");
    }
};

// Polls up to 500 times with 5 ms between, about 2.5 seconds, and returns as soon as the condition
// holds. The last check catches a condition that came true during the final pause.
bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

TEST(VirtualDevice, WorkRateLanguageAndPower) {
    Rtl::Intf<intVirtualDevice::IVirtualDevice> device(Rtl::New<TVirtualDevice>("VD-rate"));
    EXPECT_TRUE(device->GetIsPowerOn());
    EXPECT_EQ(device->GetWorkRate(), 10);
    device->SetWorkRate(20);
    EXPECT_EQ(device->GetWorkRate(), 20);
    // The interval is in milliseconds: 1000 / 20 = 50.
    EXPECT_EQ(dynamic_cast<TVirtualDevice*>(device.get())->GetInterval(), 50);
    // A rate of 0 is refused and the old rate stays, while one that is too high is lowered: 5000
    // becomes 1000.
    EXPECT_THROW(device->SetWorkRate(0), BaseRuntime::EInvalidArgument);
    EXPECT_EQ(device->GetWorkRate(), 20);
    device->SetWorkRate(5000);
    EXPECT_EQ(device->GetWorkRate(), 1000);
    const int madeBefore = TFailingLanguage::Made.load();
    device->SetLanguage(&TFailingLanguage::StaticClass());
    // Setting the class that is already in use keeps the present language object, so the count
    // rises by one and not by two.
    device->SetLanguage(&TFailingLanguage::StaticClass());
    EXPECT_EQ(TFailingLanguage::Made.load(), madeBefore + 1);
    EXPECT_EQ(device->GetLanguage(), &TFailingLanguage::StaticClass());
    EXPECT_THROW(device->SetLanguage(&TRecordingPort::StaticClass()), BaseRuntime::EInvalidArgument);
    // The refused class is not a device language. The device doesn't fall back to the previous one
    // but is left without a language.
    EXPECT_EQ(device->GetLanguage(), nullptr);
    // Holding this reference over the power cycle keeps the old gateway alive, so the new one
    // can't be given the same address and the comparison below is sound.
    auto first = device->GetGateway();
    device->PowerOff();
    EXPECT_FALSE(device->GetIsPowerOn());
    EXPECT_FALSE(device->GetGateway());
    // The work rate outlasts the power-off, but the gateway doesn't: power-on makes a new one.
    EXPECT_EQ(device->GetWorkRate(), 1000);
    device->PowerOn();
    auto second = device->GetGateway();
    EXPECT_NE(first.get(), second.get());
    // The old gateway refuses bytes with a clear message.
    EXPECT_EQ(TnTest::MessageOf<EVirtualDevice>([&] { first->TransferToDevice("x", 1, true); }),
              "Can't transfer data to device \"VD-rate\". The device is powered off: power it on and reopen the port!");
}

TEST(VirtualDevice, LogsOneExceptionPerFailingCycleOnlyWhenAsked) {
    Rtl::Intf<intVirtualDevice::IVirtualDevice> device(Rtl::New<TVirtualDevice>("VD-log"));
    device->SetLanguage(&TFailingLanguage::StaticClass());
    auto gateway = device->GetGateway();
    gateway->TransferToDevice("a", 1, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(device->GetExceptions().empty());
    device->SetLogExceptions(true);
    gateway->TransferToDevice("b", 1, true);
    // The first exception must be logged before the next byte is sent. Sent together, both bytes
    // could be cleared in a single cycle and give one exception instead of two.
    ASSERT_TRUE(WaitFor([&] { return device->GetExceptions().size() == 1; }));
    gateway->TransferToDevice("c", 1, true);
    ASSERT_TRUE(WaitFor([&] { return device->GetExceptions().size() == 2; }));
    EXPECT_EQ(Rtl::DescribeException(device->GetExceptions()[0]).Message, "language failed");
}

TEST(VirtualDeviceGateway, ConnectRulesAndDelivery) {
    Rtl::Intf<intVirtualDevice::IVirtualDevice> device(Rtl::New<TVirtualDevice>("VD-gw"));
    auto gateway = device->GetGateway();
    // An empty callback is refused, and the failed attempt leaves the gateway unconnected.
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::EInvalidArgument>([&] { gateway->Connect({}); }),
              "Must provide a valid callback when creating gateway!");
    EXPECT_FALSE(gateway->GetConnected());
    EXPECT_EQ(TnTest::MessageOf<EVirtualDevice>([&] { gateway->Disconnect(); }),
              "Can't disconnect from this port. It's not yet connected!");
    EXPECT_THROW(Rtl::New<TVirtualDeviceGateway>(intVirtualDevice::TTransferDataMethod2{}),
                 BaseRuntime::EInvalidArgument);
    gateway->TransferToClient("dropped", 7); // nobody connected: dropped
}

TEST(VirtualDevicePort, OpenRules) {
    Rtl::Intf<intVirtualDevice::IVirtualDevice> device(Rtl::New<TVirtualDevice>("VDPortRules"));
    // The port finds its device through this list, under the DeviceName of its configuration
    // string.
    intVirtualDevice::AddKnownVirtualDevice("VDPortRules", device.get());
    Rtl::Intf<IStreamingPort> port(Rtl::New<TVirtualDevicePort>("V1"));
    // A port gets its gateway in Open, so a write before that has nowhere to go.
    EXPECT_EQ(TnTest::MessageOf<EVirtualDevice>([&] { port->WriteString("x"); }),
              "Can't write data. The device gateway is not properly initialized!");
    EXPECT_EQ(TnTest::MessageOf<EVirtualDevice>([&] { port->Open(); }),
              "Must specify a device name in the port configuration string, e.g. \"DeviceName=VDPort1\"");
    // A failed Open leaves the port closed, so it can be tried again once the configuration is
    // corrected, as the steps below do.
    EXPECT_FALSE(port->GetIsOpen());
    port->SetConfig("DeviceName=NoSuchDevice");
    EXPECT_EQ(TnTest::MessageOf<EVirtualDevice>([&] { port->Open(); }), "Unknown device name: \"NoSuchDevice\"");
    port->SetConfig("DeviceName=VDPortRules");
    port->Open();
    EXPECT_TRUE(port->GetIsOpen());
    Rtl::Intf<IStreamingPort> second(Rtl::New<TVirtualDevicePort>("V2"));
    second->SetConfig("DeviceName=VDPortRules");
    // A gateway serves one client at a time. The first port holds it until it closes.
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::EUserError>([&] { second->Open(); }),
              "Can't connect to this gateway. It's already connected to another client!");
    EXPECT_FALSE(second->GetIsOpen());
    // The refused port keeps no gateway, so it can't write to the device over the first port's
    // connection.
    EXPECT_EQ(TnTest::MessageOf<EVirtualDevice>([&] { second->WriteString("x"); }),
              "Can't write data. The device gateway is not properly initialized!");
    port->Close();
    // Close gives the gateway free while the device stays powered on, ready for another client.
    EXPECT_FALSE(device->GetGateway()->GetConnected());

    // The port service makes ports; it is found in the registry under its name.
    RegisterPortService();
    auto service = impIOPortClasses::PortManager()->FindService("VirtualDevicePortSvc");
    auto made = service->CreatePort("V3");
    EXPECT_TRUE(Rtl::Supports<IStreamingPort>(made));
    // CreatePort hands the port to the caller without adding it to the service's list.
    EXPECT_FALSE(service->GetPort("V3"));
    // The port service and the known device are registered for the whole process, so both are
    // taken out again.
    UnregisterPortService();
    intVirtualDevice::RemoveKnownVirtualDevice("VDPortRules");
}

} // namespace StreamingPortTests
