// Transmitters: event order, the queue with its limit and time-out, binding to ports, and requests that go
// through a virtual device port to a simulated device speaking the general-purpose language and back, also when
// the input is broken.

#include "instrument/anyport/impDeviceLanguages.h"
#include "instrument/anyport/impVirtualDevice.h"
#include "instrument/xrl/impPortTransmitter.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TransmitterTests {

using namespace DeviceModel;
using intDataPacket::IDataPacket;
using intXRL::IPacketTransmitter;
using intXRL::TTransPacketMethod;
using impDeviceLanguages::IGPPacket;
using impDeviceLanguages::TGPLanguage;
using impDeviceLanguages::TGPPacketObj;
using TBytes = std::vector<std::uint8_t>;

// Records the transmitter's events in order, from whatever thread they come.
struct TEventLog {
    // Sending events come from the test's thread, receiving ones may come from a device's thread,
    // so access to Entries goes through this lock.
    std::mutex Lock;
    std::vector<std::string> Entries;
    void Add(const std::string& what, IDataPacket* packet) {
        std::lock_guard lock(Lock);
        // The result of the cast is used unchecked, so only packets of the general-purpose
        // language may pass through a transmitter watched by this log.
        Entries.push_back(what + ":" + std::to_string(Rtl::Supports<IGPPacket>(packet)->GetPacketType()));
    }
    void Sending(IPacketTransmitter*, IDataPacket* p) { Add("sending", p); }
    void Sent(IPacketTransmitter*, IDataPacket* p) { Add("sent", p); }
    void Receiving(IPacketTransmitter*, IDataPacket* p) { Add("receiving", p); }
    void Received(IPacketTransmitter*, IDataPacket* p) { Add("received", p); }
    // The four bindings hold this object's address: the log must not be moved, and it has to exist
    // for as long as the transmitter can fire an event.
    void Attach(IPacketTransmitter* t) {
        t->SetOnSendingPacket(TTransPacketMethod::Bind<&TEventLog::Sending>(this));
        t->SetOnSentPacket(TTransPacketMethod::Bind<&TEventLog::Sent>(this));
        t->SetOnReceivingPacket(TTransPacketMethod::Bind<&TEventLog::Receiving>(this));
        t->SetOnReceivedPacket(TTransPacketMethod::Bind<&TEventLog::Received>(this));
    }
    // Copies out and empties under one lock, so no event falls between reading and clearing, and
    // the next Take() shows only what came since.
    std::vector<std::string> Take() {
        std::lock_guard lock(Lock);
        return std::exchange(Entries, {});
    }
};

// Callers mostly pass .get() of the returned temporary, which lives only to the end of the
// statement. A transmitter that queues the packet therefore has to hold a reference of its own.
Rtl::Intf<IGPPacket> Packet(std::uint8_t type, const std::string& data = {}) {
    Rtl::Intf<IGPPacket> packet(Rtl::New<TGPPacketObj>());
    packet->SetPacketType(type);
    packet->SetDataAsString(data);
    return packet;
}

class TCountingTransmitter : public impQueuedTransmitter::TQueuedTransmitter {
    TN_CLASS(TCountingTransmitter, impQueuedTransmitter::TQueuedTransmitter)
public:
    int ActiveChanges = 0;
    int PortChanges = 0;

protected:
    // Counts real changes only: SetActive with the value already set must not get here.
    void ActiveChanged() override { ++ActiveChanges; }
};

TEST(QueuedTransmitter, EventOrderArrivalOrderAndTheLimit) {
    Rtl::Intf<IPacketTransmitter> t(Rtl::New<TCountingTransmitter>());
    // The class pointer is needed for ReceivePacket, which stands in for a port delivering data.
    // It owns nothing and is valid as long as t is.
    auto* own = dynamic_cast<TCountingTransmitter*>(t.get());
    TEventLog log;
    log.Attach(t.get());
    EXPECT_EQ(t->GetReadTimeout(), 3000);
    EXPECT_EQ(t->GetMaxPacketCount(), -1);
    t->SendPacket(Packet(1).get());
    // Without any port the queue has nowhere to send to, but both events still fire, before
    // SendPacket returns.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"sending:1", "sent:1"}));
    for (std::uint8_t i = 1; i <= 3; ++i) own->ReceivePacket(Packet(i).get());
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"receiving:1", "received:1", "receiving:2", "received:2",
                                                    "receiving:3", "received:3"}));
    EXPECT_EQ(t->GetPacketCount(), 3);
    // WaitForPacket takes the packet out, oldest first, so the queue is empty when the limit is
    // set below.
    for (std::uint8_t i = 1; i <= 3; ++i) EXPECT_EQ(Rtl::Supports<IGPPacket>(t->WaitForPacket())->GetPacketType(), i);

    // With a limit of 2, packets 4 and 5 fill the queue and 6 is dropped: the newest is lost and
    // those already waiting stay.
    t->SetMaxPacketCount(2);
    for (std::uint8_t i = 4; i <= 6; ++i) own->ReceivePacket(Packet(i).get());
    EXPECT_EQ(t->GetPacketCount(), 2);
    const auto events = log.Take();
    EXPECT_EQ(events.size(), 6u); // the dropped third still fires both events
    EXPECT_EQ(events[4], "receiving:6");
    EXPECT_EQ(events[5], "received:6");
    EXPECT_EQ(Rtl::Supports<IGPPacket>(t->ReleaseFirstPacket())->GetPacketType(), 4);
    EXPECT_EQ(Rtl::Supports<IGPPacket>(t->ReleaseFirstPacket())->GetPacketType(), 5);
    // ReleaseFirstPacket does not wait: on an empty queue it returns null at once, unlike
    // WaitForPacket.
    EXPECT_FALSE(t->ReleaseFirstPacket());

    // A new transmitter is inactive, so this is no change and the count stays 0. Of the two calls
    // with true below only the first counts.
    t->SetActive(false);
    EXPECT_EQ(own->ActiveChanges, 0);
    t->SetActive(true);
    t->SetActive(true);
    EXPECT_EQ(own->ActiveChanges, 1);
}

TEST(QueuedTransmitter, WaitTimesOutWithoutAPacket) {
    Rtl::Intf<IPacketTransmitter> t(Rtl::New<impQueuedTransmitter::TQueuedTransmitter>());
    // The default of 3000 ms would make both waits below cost three seconds each.
    t->SetReadTimeout(60);
    bool timedOut = false;
    // The two forms report a time-out differently: with the flag the result is null and the flag
    // is set, without it EReadTimeout is thrown.
    EXPECT_FALSE(t->WaitForPacket(timedOut));
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::EReadTimeout>([&] { t->WaitForPacket(); }),
              "Internal error: timed out while waiting for next packet!");
    // The base class can be created, but it has no queue: waiting throws, while the packet count
    // is answered with -1.
    Rtl::Intf<IPacketTransmitter> base(Rtl::New<impXRL::TAbstractPacketTransmitter>());
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::ENotImplemented>([&] { base->WaitForPacket(); }),
              "TAbstractPacketTransmitter.WaitForPacket has not been implemented!");
    EXPECT_EQ(base->GetPacketCount(), -1);
}

// The test thread is the main thread: a call posted to its loop runs while it waits, and here hands the packet in.
TEST(QueuedTransmitter, MainThreadWaitServesTheMainLoop) {
    // Checked first because the posted call runs on the main thread's loop; on another thread the
    // wait below would not run it and would end in a misleading time-out.
    ASSERT_TRUE(Core::isMainThread());
    Rtl::Intf<IPacketTransmitter> t(Rtl::New<impQueuedTransmitter::TQueuedTransmitter>());
    auto* own = dynamic_cast<impQueuedTransmitter::TQueuedTransmitter*>(t.get());
    t->SetReadTimeout(2000);
    // The call is only posted here; it runs inside WaitForPacket. If the wait blocked without
    // serving the loop, the packet would not come before the time-out.
    Core::post([own] { own->ReceivePacket(Packet(42).get()); });
    auto packet = t->WaitForPacket();
    EXPECT_EQ(Rtl::Supports<IGPPacket>(packet)->GetPacketType(), 42);
    // A worker that sends to the main thread while it waits is served too.
    std::thread worker([own] { Core::send([own] { own->ReceivePacket(Packet(43).get()); }); });
    // Core::send holds the worker until the main thread has run its call, so this wait has to come
    // before the join. The other way round, each thread would wait for the other.
    EXPECT_EQ(Rtl::Supports<IGPPacket>(t->WaitForPacket())->GetPacketType(), 43);
    worker.join();
}

// ---- Port binding

class TPlainPort : public impAnyPort::TIOPort {
    // A port without the streaming interface, used to see the transmitter refuse it.
    TN_CLASS(TPlainPort, impAnyPort::TIOPort)
public:
    using impAnyPort::TIOPort::TIOPort;
};

// Written bytes are handed to the input queue inside the write itself, so a transmitter on this
// port has received its own packet by the time SendPacket returns. No second thread is involved.
class TLoopPort : public impAnyPort::TStreamingPort {
    TN_CLASS(TLoopPort, impAnyPort::TStreamingPort)
public:
    using impAnyPort::TStreamingPort::TStreamingPort;

protected:
    // What is written comes back.
    void DoWrite(const void* aData, std::int32_t aSize) override { AddToInQueue(aData, aSize); }
};

class TCountingPortTransmitter : public impPortTransmitter::TGPPortTransmitter {
    TN_CLASS(TCountingPortTransmitter, impPortTransmitter::TGPPortTransmitter)
public:
    int PortChanges = 0;

protected:
    // The inherited call has to stay: counting alone would leave out what the base class does when
    // the port changes.
    void PortChanged(intAnyPort::IIOPort* previous) override {
        ++PortChanges;
        impPortTransmitter::TGPPortTransmitter::PortChanged(previous);
    }
};

TEST(PortTransmitter, BindsToStreamingPortsOnly) {
    Rtl::Intf<intAnyPort::IStreamingPort> loop(Rtl::New<TLoopPort>("loop"));
    Rtl::Intf<IPacketTransmitter> t(Rtl::New<TCountingPortTransmitter>());
    auto* own = dynamic_cast<TCountingPortTransmitter*>(t.get());
    auto aware = Rtl::Supports<intAnyPort::IPortAware>(t);
    // A missing port is noticed at sending, not earlier; a transmitter may exist without one.
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::EInternalError>([&] { t->SendPacket(Packet(1).get()); }),
              "The transmitter's Port property was unassigned by the time we needed to send a packet to the port!");
    aware->SetPort(loop.get());
    // Setting the same port again is no change, so the count below is 1 and the handler is not
    // attached a second time.
    aware->SetPort(loop.get());
    EXPECT_EQ(own->PortChanges, 1);
    t->SendPacket(Packet(5, "echo").get());
    auto back = Rtl::Supports<IGPPacket>(t->WaitForPacket());
    EXPECT_EQ(back->GetPacketType(), 5);
    EXPECT_EQ(back->GetDataAsString(), "echo");

    Rtl::Intf<intAnyPort::IIOPort> plain(Rtl::New<TPlainPort>("plain"));
    // The message carries the name of the actual class, here the test's own, so renaming that
    // class changes the expected text.
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::EInterfaceNotImplemented>([&] { aware->SetPort(plain.get()); }),
              "The port assigned to TCountingPortTransmitter did not implement the IStreamingPort interface!");
    // The refused port is nevertheless the one now stored. The exception does not bring the old
    // port back, and sending fails until a streaming port is set.
    EXPECT_EQ(aware->GetPort().get(), plain.get());
    EXPECT_THROW(t->SendPacket(Packet(1).get()), BaseRuntime::EInternalError);
    // The loop port no longer feeds the transmitter.
    loop->WritePacket(Packet(6).get());
    EXPECT_EQ(t->GetPacketCount(), 0);
    // The packet has no payload, so its envelope is 14 bytes. All of them are still in the queue
    // because nobody took them out.
    EXPECT_EQ(dynamic_cast<TLoopPort*>(loop.get())->GetInQueueCount(), 14);

    Rtl::Intf<IPacketTransmitter> base(Rtl::New<impPortTransmitter::TStreamingPortTransmitter>());
    Rtl::Supports<intAnyPort::IPortAware>(base)->SetPort(loop.get());
    // Writing leads through the loop to the transmitter's assembly step, which this base class
    // leaves to its descendants. The exception travels back through the port to whoever wrote.
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::ENotImplemented>([&] { loop->WriteString("x"); }),
              "AssemblePacket must be implemented by descendent");
}

TEST(PortTransmitter, DestroyingItRemovesItsHandler) {
    Rtl::Intf<intAnyPort::IStreamingPort> loop(Rtl::New<TLoopPort>("loop2"));
    {
        Rtl::Intf<IPacketTransmitter> t(Rtl::New<impPortTransmitter::TGPPortTransmitter>());
        Rtl::Supports<intAnyPort::IPortAware>(t)->SetPort(loop.get());
        loop->WritePacket(Packet(1).get());
        // The port must not keep the transmitter alive: the local reference is meant to be the
        // last one, so the end of this block destroys it.
        EXPECT_EQ(t->GetPacketCount(), 1);
    }
    loop->WritePacket(Packet(2).get()); // no transmitter left to call: the bytes stay queued
    // 14 is the second packet alone: the first one's 14 bytes were taken out when the transmitter
    // assembled it.
    EXPECT_EQ(dynamic_cast<TLoopPort*>(loop.get())->GetInQueueCount(), 14);
}

// ---- Through a virtual device

// Answers every packet with type + 100 and the payload reversed, from the same originator.
class TEchoLanguage : public TGPLanguage {
    TN_CLASS(TEchoLanguage, TGPLanguage)
public:
    void ProcessReceivedPacket(intVirtualDevice::IVirtualDevice* aDevice,
                               const impDeviceLanguages::TGPPacket& aPacket) override {
        // Reading the payload from its end to its start builds the reversed copy, so "abc" is
        // answered with "cba".
        TBytes data(aPacket.Data.rbegin(), aPacket.Data.rend());
        auto gateway = aDevice->GetGateway();
        // The type is a single byte, so request types in these tests must stay at 155 or below:
        // 155 gives 255, while 156 would wrap to 0.
        SendPacket(gateway.get(), static_cast<std::uint8_t>(aPacket.PacketType + 100), data, aPacket.Originator);
    }
};

// A device, its port and a transmitter on it.
struct TDeviceLine {
    // Kept for the destructor, which takes the device off the list of known devices under the same
    // name. Each test uses a name of its own.
    std::string Name;
    Rtl::Intf<intVirtualDevice::IVirtualDevice> Device;
    Rtl::Intf<intAnyPort::IStreamingPort> Port;
    Rtl::Intf<IPacketTransmitter> Transmitter;

    // The order matters: the device gets its language and is made known before the port opens,
    // because the port finds it by name. The transmitter is bound last, to a port that is already
    // open.
    explicit TDeviceLine(const std::string& name) : Name(name) {
        Device = Rtl::Intf<intVirtualDevice::IVirtualDevice>(Rtl::New<impVirtualDevice::TVirtualDevice>(name));
        Device->SetLanguage(&TEchoLanguage::StaticClass());
        // Makes the device keep its exceptions, which DeviceErrors() reads; the tests that expect
        // an error depend on it.
        Device->SetLogExceptions(true);
        Device->SetWorkRate(100);
        intVirtualDevice::AddKnownVirtualDevice(name, Device.get());
        Port = Rtl::Intf<intAnyPort::IStreamingPort>(Rtl::New<impVirtualDevice::TVirtualDevicePort>(name + "Port"));
        // The name given here has to be the one the device was made known under.
        Port->SetConfig("DeviceName=" + name);
        Port->Open();
        Transmitter = Rtl::Intf<IPacketTransmitter>(Rtl::New<impPortTransmitter::TGPPortTransmitter>());
        Transmitter->SetReadTimeout(2000);
        Rtl::Supports<intAnyPort::IPortAware>(Transmitter)->SetPort(Port.get());
    }
    // The references are cleared by hand because members are destroyed only after this body. The
    // transmitter goes first, while its port still exists, then the port, and the device leaves
    // the list when nothing here uses it any more.
    ~TDeviceLine() {
        Transmitter = nullptr;
        Port = nullptr;
        intVirtualDevice::RemoveKnownVirtualDevice(Name);
    }
    // Goes past the transmitter, which sends whole packets only, so that a test can write noise or
    // half an envelope.
    void WriteRaw(const TBytes& bytes) { Port->WriteArray(bytes); }
    // The device works on a thread of its own, so an error may appear here a little after the
    // write that caused it. Tests that expect one poll for it.
    std::vector<std::string> DeviceErrors() {
        std::vector<std::string> messages;
        for (const auto& e : Device->GetExceptions()) messages.push_back(Rtl::DescribeException(e).Message);
        return messages;
    }
};

// Polls for about two seconds at most, 400 times 5 ms. The condition is called many times and once
// more for the result, so it must not change what it looks at and has to take the locks it needs.
bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 400 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

TEST(VirtualDeviceRoundTrip, RequestAndAnswerThroughPortAndTransmitter) {
    TEventLog log; // outlives the line: the device's thread may still be reporting the last answer
    TDeviceLine line("VDRoundTrip");
    log.Attach(line.Transmitter.get());
    auto request = Packet(7, "abc");
    request->SetOriginator(3);
    line.Transmitter->SendPacket(request.get());
    auto answer = Rtl::Supports<IGPPacket>(line.Transmitter->WaitForPacket());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetPacketType(), 107);
    EXPECT_EQ(answer->GetDataAsString(), "cba");
    EXPECT_EQ(answer->GetOriginator(), 3u);
    // The answer may arrive on the device's thread before the send returns: each pair keeps its own order. The
    // received event fires on the device's thread after the packet is queued, so it may follow the wait's return.
    ASSERT_TRUE(WaitUntil([&] {
        // Looks at Entries directly under the lock, because Take() would empty the log at each
        // poll and the count might never reach 4.
        std::lock_guard lock(log.Lock);
        return log.Entries.size() >= 4;
    }));
    auto events = log.Take();
    // Gives the position of an event, or 4, the size of the list, if it is missing. That is why
    // the last comparison with 4 checks that the event is there at all.
    const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    ASSERT_EQ(events.size(), 4u);
    EXPECT_LT(at("sending:7"), at("sent:7"));
    EXPECT_LT(at("receiving:107"), at("received:107"));
    // An answer can't come before its request began to be sent. The order of "sent:7" and
    // "receiving:107" is left open on purpose.
    EXPECT_LT(at("sending:7"), at("receiving:107"));
    EXPECT_LT(at("received:107"), 4);
    // Several requests at once come back in order.
    for (std::uint8_t i = 1; i <= 5; ++i) line.Transmitter->SendPacket(Packet(i, std::string(i, 'x')).get());
    // The expected types are 101 to 105. The payloads have 1 to 5 bytes, so the envelopes differ
    // in length and each has to be cut off at the right place.
    for (std::uint8_t i = 1; i <= 5; ++i)
        EXPECT_EQ(Rtl::Supports<IGPPacket>(line.Transmitter->WaitForPacket())->GetPacketType(), 100 + i);
    EXPECT_TRUE(line.DeviceErrors().empty());
}

TEST(VirtualDeviceRoundTrip, NoiseBeforeTheEnvelopeIsReportedAndSkipped) {
    TDeviceLine line("VDNoise");
    TBytes bytes = {0x00, 0x01, 0x02};
    const TBytes envelope = TGPLanguage::CreateEnvelope(TGPLanguage::CreateStrPacket(9, "ok", 1));
    bytes.insert(bytes.end(), envelope.begin(), envelope.end());
    // Noise and envelope arrive in one write, so the device has to find the start of the envelope
    // within the data it already holds.
    line.WriteRaw(bytes);
    auto answer = Rtl::Supports<IGPPacket>(line.Transmitter->WaitForPacket());
    EXPECT_EQ(answer->GetPacketType(), 109);
    // Having the answer does not mean the error list is already filled, so the test waits for it
    // before reading the first entry.
    ASSERT_TRUE(WaitUntil([&] { return !line.DeviceErrors().empty(); }));
    EXPECT_EQ(line.DeviceErrors()[0], "Unable to convert data in queue to valid envelope!");
}

TEST(VirtualDeviceRoundTrip, TruncatedEnvelopeWaitsForItsRest) {
    TDeviceLine line("VDTruncated");
    const TBytes envelope = TGPLanguage::CreateEnvelope(TGPLanguage::CreateStrPacket(4, "abcd", 1));
    // Everything but the last byte: the device can read the announced length but not yet the whole
    // envelope.
    line.WriteRaw(TBytes(envelope.begin(), envelope.end() - 1));
    // Short, because this wait is expected to run out; the full 2000 ms are set again before the
    // answer is due.
    line.Transmitter->SetReadTimeout(150);
    bool timedOut = false;
    EXPECT_FALSE(line.Transmitter->WaitForPacket(timedOut));
    EXPECT_TRUE(timedOut);
    // The single missing byte is enough only if the device has kept all the earlier ones.
    line.WriteRaw(TBytes(envelope.end() - 1, envelope.end()));
    line.Transmitter->SetReadTimeout(2000);
    auto answer = Rtl::Supports<IGPPacket>(line.Transmitter->WaitForPacket());
    EXPECT_EQ(answer->GetDataAsString(), "dcba");
    // Incomplete data is a normal state and must not be recorded as an error.
    EXPECT_TRUE(line.DeviceErrors().empty());
}

TEST(VirtualDeviceRoundTrip, OversizedLengthIsRefusedNotAwaited) {
    TDeviceLine line("VDOversized");
    // The four 0xFF bytes are the payload length, 4294967295, far above the maximum of 16777216.
    // The 14 bytes are as long as the envelope of a packet without payload, so the header is
    // complete and can be judged.
    TBytes bytes = {0x5B, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const TBytes envelope = TGPLanguage::CreateEnvelope(TGPLanguage::CreateStrPacket(2, "z", 1));
    bytes.insert(bytes.end(), envelope.begin(), envelope.end());
    line.WriteRaw(bytes);
    // If the device believed the length, it would wait for some four gigabytes and never reach the
    // good envelope behind. The answer shows that it moved on.
    auto answer = Rtl::Supports<IGPPacket>(line.Transmitter->WaitForPacket());
    EXPECT_EQ(answer->GetPacketType(), 102);
    ASSERT_TRUE(WaitUntil([&] { return !line.DeviceErrors().empty(); }));
    EXPECT_NE(line.DeviceErrors()[0].find("announces 4294967295 payload bytes, more than the maximum of 16777216"),
              std::string::npos);

    // The same on the client's side: a corrupt answer is skipped and the good one behind it delivered.
    auto* port = dynamic_cast<impAnyPort::TStreamingPort*>(line.Port.get());
    TBytes answerBytes = {0x5B, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    answerBytes.insert(answerBytes.end(), envelope.begin(), envelope.end());
    // Puts the bytes in as if the device had sent them. The exception comes back to the caller,
    // but only after the good packet behind the corrupt header has been queued.
    EXPECT_THROW(port->AddToInQueue(answerBytes.data(), static_cast<std::int32_t>(answerBytes.size())),
                 impDeviceLanguages::ECorruptDataQueue);
    // The type is 2 and not 102, because this packet went straight into the port's input and was
    // never answered by the device.
    EXPECT_EQ(Rtl::Supports<IGPPacket>(line.Transmitter->WaitForPacket())->GetPacketType(), 2);
}

TEST(VirtualDeviceRoundTrip, DevicePoweredOffMidExchange) {
    TDeviceLine line("VDPowerOff");
    line.Transmitter->SendPacket(Packet(1, "a").get());
    // One complete exchange first, so the refusal below is due to the power and not to a line that
    // never worked.
    EXPECT_TRUE(line.Transmitter->WaitForPacket());
    line.Device->PowerOff();
    // The refusal comes out of SendPacket on the calling thread, so a sender learns of it at once
    // and not through a time-out.
    EXPECT_EQ(TnTest::MessageOf<intVirtualDevice::EVirtualDevice>(
                  [&] { line.Transmitter->SendPacket(Packet(2, "b").get()); }),
              "Can't transfer data to device \"VDPowerOff\". The device is powered off: power it on and reopen the "
              "port!");
    line.Transmitter->SetReadTimeout(50);
    bool timedOut = false;
    EXPECT_FALSE(line.Transmitter->WaitForPacket(timedOut));
    EXPECT_TRUE(timedOut);
    // Powered on again, the device has a new gateway: the port is reopened to reach it.
    line.Device->PowerOn();
    line.Port->Close();
    // The transmitter stays bound across closing and opening: the port object is the same, so
    // SetPort is not needed again.
    line.Port->Open();
    line.Transmitter->SetReadTimeout(2000);
    line.Transmitter->SendPacket(Packet(3, "c").get());
    EXPECT_EQ(Rtl::Supports<IGPPacket>(line.Transmitter->WaitForPacket())->GetPacketType(), 103);
}

TEST(VirtualDeviceRoundTrip, BytesForADeviceWithoutLanguageAreDropped) {
    TDeviceLine line("VDNoLanguage");
    line.Device->SetLanguage(nullptr);
    line.WriteRaw({0x01, 0x02, 0x03}); // would be corrupt data for a language
    // Gives the device's thread time to take the bytes while there is no language. If the language
    // were set too early, it would get them as corrupt data and the last check would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    line.Device->SetLanguage(&TEchoLanguage::StaticClass());
    line.Transmitter->SendPacket(Packet(8, "q").get());
    EXPECT_EQ(Rtl::Supports<IGPPacket>(line.Transmitter->WaitForPacket())->GetPacketType(), 108);
    // No error after a good exchange shows that the three bytes were thrown away and not kept for
    // the new language.
    EXPECT_TRUE(line.DeviceErrors().empty());
}

// A device powered off while a writer thread keeps sending: every write ends with the device's error or goes
// through, and nothing hangs.
TEST(VirtualDeviceRoundTrip, PowerOffWhileAWriterSends) {
    TDeviceLine line("VDPowerRace");
    // Both variables are shared by the writer and the test's thread without a lock, so they have
    // to be atomic.
    std::atomic<int> refused{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load()) {
            // Only the device's own exception is caught. Any other would leave the thread function
            // and end the whole program, so the test also fixes which error a writer may see.
            try {
                line.Transmitter->SendPacket(Packet(1, "w").get());
            } catch (const intVirtualDevice::EVirtualDevice&) {
                ++refused;
            }
        }
    });
    // Lets the writer get some packets through first, so that the power goes off in the middle of
    // its sending. Nobody collects the answers.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    line.Device->PowerOff();
    ASSERT_TRUE(WaitUntil([&] { return refused.load() > 0; }));
    stop.store(true);
    // The writer uses the line, so it has to be finished before the line is destroyed at the end
    // of the test; stop is set first, or the loop would not end.
    writer.join();
    EXPECT_FALSE(line.Device->GetIsPowerOn());
}

} // namespace TransmitterTests
