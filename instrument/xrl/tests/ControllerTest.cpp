// Controllers, their activities and the thermocycler layer, driven through a small controller family of the
// tests' own: its transmitter assembles general-purpose envelopes from a virtual device port, and a device
// language plays the instrument (answers the connect, reports temperatures, acquisitions and seek results, ends
// programs, goes silent).

#include "instrument/anyport/impDeviceLanguages.h"
#include "instrument/anyport/impVirtualDevice.h"
#include "instrument/xrl/impPortTransmitter.h"
#include "instrument/xrl/impThermoCycler.h"
#include "instrument/xrl/impXRLSupport.h"
#include "foundation/base/objects/QblExceptions.h"
#include "platform/core/Kernel.h"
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

namespace ControllerTests {

using namespace DeviceModel;
using namespace DeviceModel::intXRL;
using impDeviceLanguages::IGPPacket;
using impDeviceLanguages::TGPLanguage;
using impDeviceLanguages::TGPPacketObj;
using impXRL::TController;
using impXRL::TGenericActivityThread;

// Packet types of the tests' instrument.
enum : std::uint8_t {
    // The numbers only have to differ, since both sides use them as switch keys. The first two
    // rows are what a test sends. Of those, ptEvent and ptInvalid also come back, because the
    // device echoes them. The last two rows are sent by the device alone, and ptSilence is the one
    // request that gets no reply.
    ptConnect = 1, ptRun = 2, ptStatus = 3, ptAddCycles = 4, ptEndProgram = 5, ptSeek = 6, ptAdjust = 7, ptPing = 8,
    ptGo = 9, ptSilence = 10, ptEvent = 11, ptInvalid = 66,
    ptUp = 50, ptTemperature = 20, ptAcquisition = 21, ptAdjustTemp = 22, ptProgramEnded = 30, ptSeekEnd = 31,
    ptConnected = 101, ptRefused = 199, ptAck = 120
};

// What the instrument is told to do, shared by the test and the device's thread.
struct TScript {
    std::atomic<bool> RefuseConnect{false};
    std::atomic<int> Refusals{0}; // connects the instrument has refused
    // Once set, the device swallows each packet it receives, connects included, until the next
    // TLine constructor clears the flag.
    std::atomic<bool> Silent{false};
    // The number of the program that ends next. The answer to ptEndProgram uses the value before
    // the increment, so the first request after a reset reports "0" and the second "1".
    std::atomic<int> Program{0};
    // Positions count from 1. With a seek count of 8, 2 and 5 are in range while 9 and 0 lie just
    // outside either end. No test assigns this string, which is why it can be a plain member read
    // from the device's thread beside the atomics.
    std::string SeekAnswer = "2,5,9,0";
};
// One instance lives for the whole process, so what one test sets is still there in the next.
// TLine's constructor resets RefuseConnect, Silent and Program but not Refusals, so a test that
// counts refusals must compare with the value it read beforehand.
TScript& Script() {
    static TScript script;
    return script;
}

// Callers often pass Packet(...).get() straight into a call. The temporary holds the packet until
// the end of that full expression, so the raw pointer must not be stored without taking a
// reference.
Rtl::Intf<IGPPacket> Packet(std::uint8_t type, const std::string& data = {}) {
    Rtl::Intf<IGPPacket> packet(Rtl::New<TGPPacketObj>());
    packet->SetPacketType(type);
    packet->SetDataAsString(data);
    return packet;
}

// The device is given this class, not an instance of it, so a test has no object to set up.
// Whatever a test wants to steer goes through Script() instead.
class TTestInstrument : public TGPLanguage {
    TN_CLASS(TTestInstrument, TGPLanguage)
public:
    void ProcessReceivedPacket(intVirtualDevice::IVirtualDevice* aDevice,
                               const impDeviceLanguages::TGPPacket& aPacket) override {
        auto gateway = aDevice->GetGateway();
        const std::string data = DataToString(aPacket.Data);
        const auto send = [&](std::uint8_t type, const std::string& text) { SendPacket(gateway.get(), type, text, 1); };
        // The flag is set before it is tested, so ptSilence itself goes unanswered, as does
        // everything after it.
        if (aPacket.PacketType == ptSilence) Script().Silent.store(true);
        if (Script().Silent.load()) return;
        switch (aPacket.PacketType) {
        case ptConnect:
            if (Script().RefuseConnect.load()) {
                ++Script().Refusals;
                send(ptRefused, "busy");
            } else {
                send(ptConnected, "SN-77");
            }
            break;
        case ptGo: send(ptUp, ""); break;
        case ptRun:
            // Sends "0;60", "1;61" and "2;62", then the acquisition. Because the acquisition comes
            // last, a test that has seen "acq 7" may expect the three temperatures to have been
            // handled already.
            for (int i = 0; i < 3; ++i) send(ptTemperature, std::to_string(i) + ";" + std::to_string(60 + i));
            send(ptAcquisition, "7");
            break;
        // The time of 100 marks this as a poll answer. TCyclingEvents::Temperature drops times
        // from 100 up, so the steady polling does not flood the recorded entries.
        case ptStatus: send(ptTemperature, "100;95"); break;
        case ptAddCycles: send(ptAck, "cycles " + data); break;
        case ptEndProgram: send(ptProgramEnded, std::to_string(Script().Program++)); break;
        case ptSeek: send(ptSeekEnd, Script().SeekAnswer); break;
        case ptAdjust:
            // The two readings lie on either side of the limit the adjust test expects: for a
            // target of 95, 94.6 counts as reached and 94.5 does not.
            send(ptAdjustTemp, "94.6");
            send(ptAdjustTemp, "94.5");
            break;
        case ptPing: send(ptAck, "pong"); break;
        case ptEvent: send(ptEvent, data); break;
        case ptInvalid: send(ptInvalid, ""); break;
        default: break;
        }
    }
};

// Splits at commas: "2,5,9,0" gives 2, 5, 9, 0. Empty text gives an empty list and a trailing
// comma adds nothing, but an empty element in the middle, as in "1,,2", makes std::stoi throw.
std::vector<std::int32_t> Numbers(const std::string& text) {
    std::vector<std::int32_t> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        result.push_back(std::stoi(text.substr(start, end - start)));
        start = end + 1;
    }
    return result;
}

// The tests' device: a controller of the family, its packet handling and commands.
class TTestDevice : public TController {
    TN_CLASS(TTestDevice, TController)
public:
    // Guards Calls, which is written by whichever thread runs a command or handles a packet and is
    // read by the test's thread. The other recorded values are atomics and need no lock.
    std::mutex Lock;
    std::vector<std::string> Calls; // commands and what the device handled, in order
    // Ids of the threads on which the calls arrived, with 0 for not called yet. The dispatch test
    // waits for a value other than 0, and the cycling test compares the ids with the activity's
    // thread.
    std::atomic<std::uint32_t> AddCyclesThread{0}, EndProgramThread{0}, DispatchedThread{0};
    // Handled counts each packet that reaches DoHandleMessage, an invalid one too, so a single
    // invalid packet raises both PacketErrors and Handled.
    std::atomic<int> Acks{0}, PacketErrors{0}, Handled{0};
    std::atomic<bool> RefuseReady{false};

    void Note(const std::string& s) {
        std::lock_guard lock(Lock);
        Calls.push_back(s);
    }
    // Takes the list and leaves it empty in one step under the lock, so a check sees just the
    // calls made since the previous one and no entry is lost between reading and clearing.
    std::vector<std::string> TakeCalls() {
        std::lock_guard lock(Lock);
        return std::exchange(Calls, {});
    }
    // The call is recorded before the port is looked at, so tests with a bare controller can check
    // the commands without a device. With a port, 5 cycles for program 0 travel as "5;0" and come
    // back as the acknowledgement "cycles 5;0".
    void AddCycles(std::int32_t aCycles, std::int32_t aProgramNo) override {
        AddCyclesThread.store(Core::GetCurrentThreadId());
        Note("AddCycles " + std::to_string(aCycles) + " " + std::to_string(aProgramNo));
        if (GetIOPort()) SendPacket(Packet(ptAddCycles, std::to_string(aCycles) + ";" + std::to_string(aProgramNo)).get());
    }
    void EndProgram() override {
        EndProgramThread.store(Core::GetCurrentThreadId());
        Note("EndProgram");
        if (GetIOPort()) SendPacket(Packet(ptEndProgram).get());
    }
    void HandleDispatchedEvent(Rtl::IInterface*) override { DispatchedThread.store(Core::GetCurrentThreadId()); }
    // The family declares the controller connected (the instrument is up).
    void FamilyConnected() { DoConnected(); }

protected:
    // The read time-out set here bounds the wait for the connect answer in DoConnect. Tests that
    // provoke a time-out shorten it afterwards through GetTransmitter, to 30 or 100.
    Rtl::Intf<IPacketTransmitter> CreateTransmitter() override {
        Rtl::Intf<IPacketTransmitter> t(Rtl::New<impPortTransmitter::TGPPortTransmitter>());
        t->SetReadTimeout(1000);
        return t;
    }
    // In synchronous mode the answer is fetched here, straight from the transmitter, and supplies
    // the controller's id. In asynchronous mode the same answer arrives later in DoHandleMessage,
    // and the controller stays connecting until a ptUp packet leads to DoConnected.
    void DoConnect() override {
        SendPacket(Packet(ptConnect).get());
        if (!GetSynchronousConnect()) return; // the instrument reports when it is up
        bool timedOut = false;
        auto answer = Rtl::Supports<IGPPacket>(GetTransmitter()->WaitForPacket(timedOut));
        // This test must come before the answer is used, since a wait that timed out has no packet
        // to look at.
        if (timedOut) throw EController("The instrument did not answer the connect.");
        if (answer->GetPacketType() == ptRefused) throw EController("The instrument refused the connection.");
        GetControllerInfo()->SetControllerID(answer->GetDataAsString());
    }
    // Only notes the call and sends nothing, so a disconnect does not depend on the device still
    // answering.
    void DoDisconnect() override { Note("DoDisconnect"); }
    bool IsValidPacket(IDataPacket* aPacket) override {
        return Rtl::Supports<IGPPacket>(aPacket)->GetPacketType() != ptInvalid;
    }
    void DoOnPacketError(IDataPacket*) override { ++PacketErrors; }
    void ValidateReadyToRun(bool& aReady) override { aReady = !RefuseReady.load(); }
    // Hands each report to the current activity if that has the matching type, and drops it
    // otherwise. A test that expects an activity to receive reports must therefore call
    // SetCurrentActivity first; running the activity is not enough.
    void DoHandleMessage(IDataPacket* aPacket) override {
        ++Handled;
        auto packet = Rtl::Supports<IGPPacket>(aPacket);
        const std::string data = packet->GetDataAsString();
        auto current = GetCurrentActivity();
        switch (packet->GetPacketType()) {
        case ptConnected: GetControllerInfo()->SetControllerID(data); break;
        case ptUp:
            // The report counts only while connecting. In other states it is ignored, so a late or
            // repeated ptUp does not declare the controller connected again.
            if (GetState() == csConnecting) DoConnected();
            break;
        case ptTemperature:
            // The text is time and temperature parted by a semicolon: "1;61" gives an accumulated
            // time of 1 and a temperature of 61.
            if (auto* c = dynamic_cast<impThermoCycler::TTCCyclingActivity*>(current.get())) {
                TTempRec rec;
                rec.AccumulatedTime = std::stoi(data.substr(0, data.find(';')));
                rec.Temperature = std::stod(data.substr(data.find(';') + 1));
                c->HandleTemperature(static_cast<IController*>(this), rec);
            }
            break;
        case ptAcquisition:
            if (auto* c = dynamic_cast<impThermoCycler::TTCCyclingActivity*>(current.get())) {
                TDataAcqRec rec;
                rec.Values = {std::stod(data)};
                c->HandleAcquisition(static_cast<IController*>(this), rec);
            }
            break;
        case ptProgramEnded:
            if (auto* c = dynamic_cast<impThermoCycler::TTCCyclingActivity*>(current.get())) {
                // Program numbers start at 0. With two programs, "0" gives next = 1, which is
                // below the count, so program 1 becomes current; "1" gives next = 2, which reaches
                // the count and completes the run. Without a program list the number just goes up
                // and the activity is not marked done here.
                const int next = std::stoi(data) + 1;
                auto programs = c->GetPrograms();
                if (programs && next >= programs->GetItems()->Count()) c->SetDone(true);
                else c->SetProgramNo(next);
            }
            break;
        case ptSeekEnd:
            if (auto* s = dynamic_cast<impThermoCycler::TTCSeekSamplesActivity*>(current.get())) {
                TEndSeekRec rec;
                rec.Positions = Numbers(data);
                s->HandleEndSeek(static_cast<IController*>(this), rec);
            }
            break;
        case ptAdjustTemp:
            if (auto* a = dynamic_cast<impThermoCycler::TTCAdjustTempActivity*>(current.get())) {
                TTempRec rec;
                rec.Temperature = std::stod(data);
                a->HandleTemperature(static_cast<IController*>(this), rec);
            }
            break;
        case ptAck: ++Acks; Note("ack " + data); break;
        case ptEvent:
            // The packet is handled on the thread that processes messages, while
            // HandleDispatchedEvent is expected on the main thread. The event carries the call
            // across. Without a dispatcher it is dropped.
            if (auto dispatcher = GetDispatcher()) {
                Rtl::Intf<BaseRuntime::IQblThreadEvent> event(Rtl::New<impXRL::TControllerThreadEventObject>(this));
                dispatcher->AddEvent(event.get());
            }
            break;
        default: break;
        }
    }
};

// Leaves CreateTransmitter as the base class has it, which gives Connect no transmitter to work
// with and brings out its refusal.
class TNoTransmitterDevice : public TController {
    TN_CLASS(TNoTransmitterDevice, TController)
};

// A device, its port, and a controller of the family bound to the port.
struct TLine {
    // The key under which the device is registered and by which the port finds it. The destructor
    // removes the device by this name, so lines alive at the same time need different names.
    std::string Name;
    Rtl::Intf<intVirtualDevice::IVirtualDevice> Device;
    Rtl::Intf<intAnyPort::IStreamingPort> Port;
    Rtl::Intf<IController> Controller;
    Rtl::Intf<IHostEnv> Host;
    // Points to the same object as Controller, seen as the test's class. It holds no reference and
    // is valid only as long as Controller is.
    TTestDevice* Own = nullptr;

    // The shared script is reset first, so that settings left by an earlier test do not reach this
    // device. The device is registered under its name before the port is configured with that
    // name, and the port is ready before the controller is bound to it.
    explicit TLine(const std::string& name) : Name(name) {
        Script().RefuseConnect.store(false);
        Script().Silent.store(false);
        Script().Program.store(0);
        Device = Rtl::Intf<intVirtualDevice::IVirtualDevice>(Rtl::New<impVirtualDevice::TVirtualDevice>(name));
        Device->SetLanguage(&TTestInstrument::StaticClass());
        Device->SetWorkRate(1000);
        intVirtualDevice::AddKnownVirtualDevice(name, Device.get());
        Port = Rtl::Intf<intAnyPort::IStreamingPort>(Rtl::New<impVirtualDevice::TVirtualDevicePort>(name + "Port"));
        Port->SetConfig("DeviceName=" + name);
        Controller = Rtl::Intf<IController>(Rtl::New<TTestDevice>());
        Own = dynamic_cast<TTestDevice*>(Controller.get());
        // Short waits keep a disconnect during a running activity quick, where the default abort
        // wait is 5,000 ms. The idle interval of 5 in place of 100 likewise lets the idle activity
        // notice packets sooner.
        Own->SetAbortWaitTimes(500, 200);
        Own->SetIdlePeekMsgInterval(5);
        Controller->SetIOPort(Port.get());
        Host = Rtl::Intf<IHostEnv>(Rtl::New<impXRL::THostEnv>());
    }
    // Takes the line down from the top. Idle processing is switched off first, because an ending
    // activity would otherwise start the idle activity again. Then the controller is disconnected,
    // which does nothing if it already is, and only after that are the port and the registered
    // device let go.
    ~TLine() {
        Controller->SetProcessMsgOnIdle(false);
        Controller->Disconnect();
        Controller->SetIOPort(nullptr);
        Controller = nullptr;
        Port = nullptr;
        intVirtualDevice::RemoveKnownVirtualDevice(Name);
    }
    // A failed ASSERT returns from this function alone, not from the calling test, which goes on
    // and reports its own failures as well.
    void ConnectNow() {
        Controller->Connect(Host.get(), false, false);
        ASSERT_EQ(Controller->GetState(), csConnected);
    }
};

// Checks about every 5 ms, so 3000 allows 600 rounds; sleeps may overrun, which makes the limit a
// lower bound. The condition is evaluated once more for the result, even after it was met, so it
// must be one that stays true. A condition that holds just for a moment can be missed.
bool WaitUntil(const std::function<bool()>& condition, int ms = 3000) {
    for (int i = 0; i < ms / 5 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

// Records state changes from whatever thread broadcasts them.
struct TStateLog {
    std::mutex Lock;
    std::vector<std::string> Entries;
    void Changed(IController*, TControllerState a, TControllerState b) {
        std::lock_guard lock(Lock);
        Entries.push_back(ControllerStateAsStr(a) + ">" + ControllerStateAsStr(b));
    }
    // The bound method keeps a plain pointer to this log. The log must stay alive until it is
    // removed from the controller or no further state change can be broadcast.
    TControllerStateChangeMethod Method() { return TControllerStateChangeMethod::Bind<&TStateLog::Changed>(this); }
    std::vector<std::string> Take() {
        std::lock_guard lock(Lock);
        return std::exchange(Entries, {});
    }
};

// The list is locked for the whole count, since activities on other threads join and leave it.
// With idleOnly, only entries that support IProcessMsgActivity count, which is how the tests tell
// the idle activity from the rest.
std::size_t CountActivities(TController* c, bool idleOnly) {
    std::size_t n = 0;
    auto* list = c->GetActivities();
    list->Lock();
    for (int i = 0; i < list->Count(); ++i)
        if (!idleOnly || Rtl::Supports<IProcessMsgActivity>(list->Get(i))) ++n;
    list->Unlock();
    return n;
}

// ---- States, host environment, versions

TEST(Controller, StateNamesAndBroadcastOnceEachInOrder) {
    // The ordinals 3 and 7 have no name of their own and give the fallback text with the number. 3
    // is csOnline, which is why that text turns up in the broadcasts further down.
    const std::vector<std::pair<int, std::string>> names = {
        {0, "Disconnected"}, {1, "Disconnecting"}, {2, "Connecting"}, {3, "Undefined controller state: 3"},
        {4, "Connected"},    {5, "Active"},        {7, "Undefined controller state: 7"}};
    for (const auto& [ordinal, text] : names) EXPECT_EQ(ControllerStateAsStr(static_cast<TControllerState>(ordinal)), text);

    Rtl::Intf<IController> c(Rtl::New<TTestDevice>());
    TStateLog first, second;
    c->AddStateChangeHandler(first.Method());
    c->AddStateChangeHandler(second.Method());
    // The same method may be registered once only. A second registration is refused with an
    // exception rather than leading to double calls.
    EXPECT_THROW(c->AddStateChangeHandler(first.Method()), BaseRuntime::EInvalidArgument);
    // Of the first four SetState calls, the repeated csConnecting causes no broadcast, so three
    // changes reach both logs. The second log is removed before the fourth change and therefore
    // ends with three entries, the first with four.
    c->SetState(csConnecting);
    c->SetState(csConnecting);
    c->SetState(csOnline);
    c->SetState(csConnected);
    c->RemoveStateChangeHandler(second.Method());
    c->RemoveStateChangeHandler(second.Method()); // absent: nothing
    c->SetState(csDisconnected);
    EXPECT_EQ(first.Take(), (std::vector<std::string>{"Disconnected>Connecting", "Connecting>Undefined controller state: 3",
                                                      "Undefined controller state: 3>Connected",
                                                      "Connected>Disconnected"}));
    EXPECT_EQ(second.Take().size(), 3u);
    EXPECT_EQ(c->GetProcessMsgInterval(), 1000);
    EXPECT_TRUE(c->GetSynchronousConnect());
    EXPECT_FALSE(c->GetProcessMsgOnIdle());
    auto* own = dynamic_cast<TController*>(c.get());
    EXPECT_EQ(own->GetAbortWaitMs(), TController::DefaultAbortWaitMs); // the clean-up's fixed wait, 5,000 ms
    EXPECT_EQ(own->GetIdlePeekMsgInterval(), 100);
}

// Covers two separate duties of the host environment: the register of instrument versions by name,
// and the count of active controllers, which it keeps up by following the state of the controllers
// reported to it.
TEST(HostEnv, InstrumentVersionsAndActiveCount) {
    Rtl::Intf<IHostEnv> host(Rtl::New<impXRL::THostEnv>());
    const auto version = [](const std::string& name, int major, int minor) {
        Rtl::Intf<IInstrumentVersion> v(Rtl::New<impXRL::TInstrumentVersion>());
        v->SetName(name);
        v->SetMajorVersion(major);
        v->SetMinorVersion(minor);
        return v;
    };
    EXPECT_EQ(host->RegisterInstrumentVersion(nullptr), -1);
    EXPECT_EQ(host->RegisterInstrumentVersion(version("ABC", 1, 0).get()), 0);
    EXPECT_EQ(host->RegisterInstrumentVersion(version("Other", 2, 1).get()), 1);
    // Names are matched without regard to case, so "abc" takes the place of "ABC" at index 0
    // instead of adding a third entry. The count stays 2 and the version found under "ABC" is now
    // 1.5.
    EXPECT_EQ(host->RegisterInstrumentVersion(version("abc", 1, 5).get()), 0);
    EXPECT_EQ(host->GetInstrumentVersionCount(), 2);
    EXPECT_DOUBLE_EQ(host->InstrumentVersionByName("ABC")->GetVersion(), 1.5);
    EXPECT_EQ(host->InstrumentVersionByName("ABC")->GetVersionString(), "1.5");
    EXPECT_FALSE(host->InstrumentVersionByName("none"));
    // Unregistering returns the index the entry had, here 1, and -1 when the name is not found, as
    // the repeated call shows.
    EXPECT_EQ(host->UnregisterInstrumentVersion("OTHER"), 1);
    EXPECT_EQ(host->UnregisterInstrumentVersion("OTHER"), -1);

    // A controller leaving the active state is no longer counted, also when it goes straight to disconnecting.
    Rtl::Intf<IController> c(Rtl::New<TTestDevice>());
    c->SetState(csConnected);
    // The host hears of the controller through this call. It comes before the change to csActive,
    // so that the host is there to count it.
    host->ControllerConnected(c.get());
    c->SetState(csActive);
    EXPECT_EQ(host->GetActiveCount(), 1);
    c->SetState(csDisconnecting);
    EXPECT_EQ(host->GetActiveCount(), 0);
    c->SetState(csConnected);
    c->SetState(csActive);
    c->SetState(csConnected);
    EXPECT_EQ(host->GetActiveCount(), 0);
    host->ControllerDisconnected(c.get());
    EXPECT_TRUE(host->GetControllers().empty());
    Rtl::Intf<IControllerInfo> info;
    EXPECT_FALSE(host->DetectController("x", info));
}

// ---- Connecting against the virtual device

TEST(ControllerConnect, SynchronousConnectAndDisconnect) {
    TLine line("CtlSync");
    TStateLog log;
    // The log is destroyed before the line, while still registered. That works here because the
    // controller is already disconnected by then, so the Disconnect in the line's destructor
    // broadcasts nothing.
    line.Controller->AddStateChangeHandler(log.Method());
    line.ConnectNow();
    EXPECT_EQ(line.Controller->GetControllerInfo()->GetControllerID(), "SN-77");
    EXPECT_TRUE(line.Port->GetIsOpen());
    EXPECT_TRUE(line.Controller->GetTransmitter()->GetActive());
    ASSERT_EQ(line.Host->GetControllers().size(), 1u);
    EXPECT_EQ(line.Host->GetControllers()[0].get(), line.Controller.get());
    line.Controller->Connect(line.Host.get(), false, false); // connected already: nothing
    line.Host->DetachControllers(); // disconnects every connected controller
    EXPECT_EQ(line.Controller->GetState(), csDisconnected);
    EXPECT_EQ(line.Controller->GetControllerInfo()->GetControllerID(), "");
    EXPECT_FALSE(line.Port->GetIsOpen());
    EXPECT_FALSE(line.Controller->GetTransmitter()->GetActive());
    EXPECT_TRUE(line.Host->GetControllers().empty());
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Disconnected>Connecting", "Connecting>Connected",
                                                    "Connected>Disconnecting", "Disconnecting>Disconnected"}));
    // The disconnect came from the host, yet the family's own step ran exactly once; Disconnect on
    // the controller below finds nothing left to do.
    EXPECT_EQ(line.Own->TakeCalls(), (std::vector<std::string>{"DoDisconnect"}));
    line.Controller->Disconnect(); // disconnected: nothing
    EXPECT_TRUE(line.Own->TakeCalls().empty());
}

TEST(ControllerConnect, ThreadedConnectCompletesOnTheConnectThread) {
    TLine line("CtlThreaded");
    line.Controller->Connect(line.Host.get(), true, false);
    // The connect runs on its own thread, so the state on return depends on how far that thread
    // has got. Either value is right, but disconnected is not: the change to connecting has been
    // made before Connect returns.
    const TControllerState onReturn = line.Controller->GetState();
    EXPECT_TRUE(onReturn == csConnecting || onReturn == csConnected);
    ASSERT_TRUE(WaitUntil([&] { return line.Controller->GetState() == csConnected; }));
    EXPECT_EQ(line.Controller->GetControllerInfo()->GetControllerID(), "SN-77");
    // The connected state is set from within the connect activity, which leaves the list a little
    // later, so this needs a wait of its own.
    EXPECT_TRUE(WaitUntil([&] { return CountActivities(line.Own, false) == 0; })); // the connect activity left
}

TEST(ControllerConnect, AsynchronousConnectWaitsForTheFamily) {
    TLine line("CtlAsync");
    line.Controller->SetSynchronousConnect(false);
    line.Controller->SetProcessMsgOnIdle(true); // the idle activity hands the instrument's reports on
    line.Controller->Connect(line.Host.get(), false, false);
    // The id alone does not make the controller connected. The device's ptConnected answer only
    // fills in the controller info, so the state is still connecting and the host does not list
    // the controller yet.
    EXPECT_TRUE(WaitUntil([&] { return line.Controller->GetControllerInfo()->GetControllerID() == "SN-77"; }));
    EXPECT_EQ(line.Controller->GetState(), csConnecting);
    EXPECT_TRUE(line.Host->GetControllers().empty());
    EXPECT_EQ(CountActivities(line.Own, true), 1u);
    line.Controller->SendPacket(Packet(ptGo).get()); // the instrument reports that it is up
    ASSERT_TRUE(WaitUntil([&] { return line.Controller->GetState() == csConnected; }));
    EXPECT_TRUE(WaitUntil([&] { return line.Host->GetControllers().size() == 1; })); // joins after the state
    line.Controller->Disconnect();
    EXPECT_EQ(line.Controller->GetState(), csDisconnected);
    // Disconnect returns only once the idle activity is out of the list too, so no wait is needed
    // here.
    EXPECT_EQ(CountActivities(line.Own, false), 0u);
}

TEST(ControllerConnect, FailingConnectRestoresStateAndClosesThePort) {
    TLine line("CtlRefused");
    Script().RefuseConnect.store(true);
    EXPECT_EQ(TnTest::MessageOf<EController>([&] { line.Controller->Connect(line.Host.get(), false, false); }),
              "The instrument refused the connection.");
    // A failed connect closes the port, deactivates the transmitter and drops the host
    // environment, but the state stays connecting. A further Connect is then ignored until
    // Disconnect has brought the controller back to disconnected.
    EXPECT_EQ(line.Controller->GetState(), csConnecting);
    EXPECT_FALSE(line.Port->GetIsOpen());
    EXPECT_FALSE(line.Controller->GetTransmitter()->GetActive());
    EXPECT_FALSE(line.Own->GetHostEnv());
    EXPECT_TRUE(line.Host->GetControllers().empty());
    line.Controller->Connect(line.Host.get(), false, false); // only accepted when disconnected
    EXPECT_EQ(line.Controller->GetState(), csConnecting);
    line.Controller->Disconnect();
    EXPECT_EQ(line.Controller->GetState(), csDisconnected);
    // Threaded, with or without ignoring errors: the connect thread restores the same way.
    for (const bool ignore : {false, true}) {
        // The refusals add up over all tests and both rounds of this loop, so the wait below looks
        // for a rise above this value, not for a fixed number.
        const int refusals = Script().Refusals.load();
        line.Controller->Connect(line.Host.get(), true, ignore);
        // The connect thread closes the port, then the transmitter: wait for the whole restore, after the refusal
        // (before the thread has opened the port, the line looks restored too).
        EXPECT_TRUE(WaitUntil([&] {
            return Script().Refusals.load() > refusals && CountActivities(line.Own, false) == 0 &&
                   !line.Port->GetIsOpen() && !line.Controller->GetTransmitter()->GetActive();
        }));
        EXPECT_EQ(line.Controller->GetState(), csConnecting);
        line.Controller->Disconnect();
    }
    Script().RefuseConnect.store(false);
    line.ConnectNow();

    // The threaded connect keeps its failure in the connect activity, or drops it when told to ignore errors.
    Rtl::Intf<IController> bare(Rtl::New<TNoTransmitterDevice>());
    // A missing transmitter is found before the state changes, so this controller is still
    // disconnected afterwards and needs no Disconnect.
    EXPECT_EQ(TnTest::MessageOf<EController>([&] { bare->Connect(line.Host.get(), false, false); }),
              "TNoTransmitterDevice cannot connect: the controller has no packet transmitter!");
    EXPECT_EQ(bare->GetState(), csDisconnected);
    Rtl::Intf<IController> noHost(Rtl::New<TTestDevice>());
    EXPECT_EQ(TnTest::MessageOf<EController>([&] { noHost->Connect(nullptr, false, false); }),
              "Invalid argument, no host environment provided with call to Controller.Connect!");
    // The state right after the failure is not checked. What counts is that Disconnect leads to
    // disconnected without a host environment, a port or an opened connection.
    noHost->Disconnect();
    EXPECT_EQ(noHost->GetState(), csDisconnected);
}

// The controller's states and what moves between them, from each start state: the state reached, the changes
// broadcast, whether the family's disconnect ran, and the host environment's view.
TEST(ControllerConnect, StateTable) {
    enum class TEvent { Connect, FamilyConnected, Disconnect };
    struct Row {
        // Each row names the start state, the one event applied to it and everything that must
        // hold afterwards. Rows whose Broadcast is empty state that the event is ignored in that
        // state.
        TControllerState From;
        TEvent Event;
        TControllerState To;
        std::vector<std::string> Broadcast; // "old>new" after reaching the start state
        bool FamilyDisconnect;              // DoDisconnect ran
        std::size_t HostControllers;
        std::int32_t HostActive;
    };
    // csOnline has no name of its own, so the expected text is taken from the function instead of
    // being written into the rows.
    const std::string online = ControllerStateAsStr(csOnline);
    const Row rows[] = {
        {csDisconnected, TEvent::Connect, csConnected, {"Disconnected>Connecting", "Connecting>Connected"}, false, 1, 0},
        {csConnecting, TEvent::Connect, csConnecting, {}, false, 0, 0},
        {csConnected, TEvent::Connect, csConnected, {}, false, 1, 0},
        {csConnecting, TEvent::FamilyConnected, csConnected, {"Connecting>Connected"}, false, 1, 0},
        {csOnline, TEvent::FamilyConnected, csConnected, {online + ">Connected"}, false, 1, 0},
        {csDisconnected, TEvent::Disconnect, csDisconnected, {}, false, 0, 0},
        {csDisconnecting, TEvent::Disconnect, csDisconnecting, {}, false, 0, 0},
        {csConnecting, TEvent::Disconnect, csDisconnected, {"Connecting>Disconnecting", "Disconnecting>Disconnected"},
         true, 0, 0},
        {csOnline, TEvent::Disconnect, csDisconnected, {online + ">Disconnecting", "Disconnecting>Disconnected"}, true,
         0, 0},
        {csConnected, TEvent::Disconnect, csDisconnected, {"Connected>Disconnecting", "Disconnecting>Disconnected"},
         true, 0, 0},
        {csActive, TEvent::Disconnect, csDisconnected, {"Active>Disconnecting", "Disconnecting>Disconnected"}, true, 0,
         0},
    };
    // Indexed by the ordinal of TEvent, so the order here must follow the enum. It is used for the
    // trace text of a failing row only.
    const char* events[] = {"Connect", "FamilyConnected", "Disconnect"};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(ControllerStateAsStr(row.From) + " + " + events[static_cast<int>(row.Event)]);
        // A fresh line per row, under a name of its own, from "CtlTable1" to "CtlTable11". No row
        // inherits state from the one before.
        TLine line("CtlTable" + std::to_string(++n));
        // The start state as the controller reaches it: the connect (asynchronous while the family has not yet
        // declared it connected), then the family's own moves.
        const bool connecting = row.From == csConnecting || row.From == csOnline;
        if (connecting) line.Controller->SetSynchronousConnect(false);
        if (row.From != csDisconnected && row.From != csDisconnecting)
            line.Controller->Connect(line.Host.get(), false, false);
        // Only csOnline starts from a connecting controller and csActive from a connected one. For
        // csDisconnecting no connect was made, so the state is simply set and the port has not
        // been opened.
        if (row.From == csOnline || row.From == csActive || row.From == csDisconnecting)
            line.Controller->SetState(row.From);
        ASSERT_EQ(line.Controller->GetState(), row.From);
        // Drops what reaching the start state has recorded, and the log is attached only after
        // that, so the row's expectations cover the event alone.
        line.Own->TakeCalls();
        TStateLog log;
        line.Controller->AddStateChangeHandler(log.Method());
        switch (row.Event) {
        case TEvent::Connect: line.Controller->Connect(line.Host.get(), false, false); break;
        case TEvent::FamilyConnected: line.Own->FamilyConnected(); break;
        case TEvent::Disconnect: line.Controller->Disconnect(); break;
        }
        EXPECT_EQ(line.Controller->GetState(), row.To);
        EXPECT_EQ(log.Take(), row.Broadcast);
        const auto calls = line.Own->TakeCalls();
        // True only for exactly one call, so a row that expects the family's disconnect also fails
        // if it ran twice.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "DoDisconnect") == 1, row.FamilyDisconnect);
        EXPECT_EQ(line.Host->GetControllers().size(), row.HostControllers);
        EXPECT_EQ(line.Host->GetActiveCount(), row.HostActive);
        if (row.To == csDisconnected) {
            EXPECT_FALSE(line.Port->GetIsOpen());
            EXPECT_FALSE(line.Controller->GetTransmitter()->GetActive());
        }
        line.Controller->RemoveStateChangeHandler(log.Method());
        // Disconnect is ignored in csDisconnecting, so the one in the line's destructor would
        // leave the controller there. Setting the state back gives the clean-up an ordinary
        // disconnected controller.
        if (row.To == csDisconnecting) line.Controller->SetState(csDisconnected);
    }
}

// ---- Message processing

TEST(ControllerMessages, ProcessMessagesDrainsUntilTheCallbackStops) {
    // There is no port in this test. Packets are put into the transmitter by hand through
    // ReceivePacket, which fixes their number and order and leaves no other thread to take them.
    Rtl::Intf<IController> c(Rtl::New<TTestDevice>());
    auto* own = dynamic_cast<TTestDevice*>(c.get());
    auto* transmitter = dynamic_cast<impXRL::TAbstractPacketTransmitter*>(c->GetTransmitter().get());
    c->GetTransmitter()->SetReadTimeout(30);
    c->ProcessMessages({}); // empty, no wait: returns at once
    EXPECT_EQ(own->Handled.load(), 0);
    // With waiting asked for, an empty queue ends in an exception after the short read time-out,
    // whereas the call above without waiting returned quietly. The single and the draining call
    // differ in their text, "message" against "messages".
    EXPECT_EQ(TnTest::MessageOf<EMessageTimeout>([&] { c->ProcessMessage(true, {}); }),
              "Timed out while waiting for message from Controller!");
    EXPECT_EQ(TnTest::MessageOf<EMessageTimeout>([&] { c->ProcessMessages(true, {}); }),
              "Timed out while waiting for messages from Controller!");
    // The invalid packet stands second so that it falls within the two that are processed. The
    // callback returns true after the first and false after the second, which leaves 4 - 2 = 2
    // packets waiting.
    for (std::uint8_t t : {ptPing, ptInvalid, ptPing, ptPing}) transmitter->ReceivePacket(Packet(t).get());
    struct TStopper {
        int Seen = 0;
        void Call(IDataPacket*, bool& goOn) { goOn = ++Seen < 2; }
    } stopper;
    c->ProcessMessages(TMessageMethod::Bind<&TStopper::Call>(&stopper));
    EXPECT_EQ(stopper.Seen, 2);
    EXPECT_EQ(own->PacketErrors.load(), 1); // the invalid packet is still handed on
    EXPECT_EQ(own->Handled.load(), 2);
    EXPECT_EQ(c->GetTransmitter()->GetPacketCount(), 2);
    c->ProcessMessage({});
    EXPECT_EQ(c->GetTransmitter()->GetPacketCount(), 1);
    EXPECT_NO_THROW(c->ValidateReadyToRun());
    // The family's answer shows up in two ways: GetIsReadyToRun returns false, and
    // ValidateReadyToRun turns the same refusal into an exception.
    own->RefuseReady.store(true);
    EXPECT_FALSE(c->GetIsReadyToRun());
    EXPECT_EQ(TnTest::MessageOf<EController>([&] { c->ValidateReadyToRun(); }), "Controller not ready to run.");
}

TEST(ControllerMessages, DispatchedEventsReachTheMainThread) {
    // The final comparison takes the test's own thread as the main thread, so the test makes no
    // sense on another one.
    ASSERT_TRUE(Core::isMainThread());
    TLine line("CtlDispatch");
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> dispatcher(Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "Disp"));
    line.Controller->SetDispatcher(dispatcher.get());
    line.ConnectNow();
    line.Controller->SetProcessMsgOnIdle(true);
    line.Controller->SendPacket(Packet(ptEvent, "e").get());
    // The event is delivered by the main loop, which this thread has to run itself. Merely
    // sleeping in WaitUntil would block the very thread that must make the call.
    EXPECT_TRUE(Core::pumpUntil([&] { return line.Own->DispatchedThread.load() != 0; }, 3000));
    EXPECT_EQ(line.Own->DispatchedThread.load(), Core::GetCurrentThreadId());
    // The controller lets go of the dispatcher before its thread is ended, so no packet handled in
    // between can add an event to a stopping dispatcher.
    line.Controller->SetDispatcher(nullptr);
    dispatcher->Terminate();
    dispatcher->WaitFor();
}

// ---- Activities of the family

// Starts the run on the instrument and polls it each turn, as an instrument family's cycling does.
class TTestCycling : public impThermoCycler::TTCCyclingActivity {
    TN_CLASS(TTestCycling, impThermoCycler::TTCCyclingActivity)
public:
    using impThermoCycler::TTCCyclingActivity::TTCCyclingActivity;
    // Switched off where the controller has no port to send the status request through.
    std::atomic<bool> Poll{true};
    std::atomic<int> Stops{0};
    // Opens one turn of the loop to a test, which can then step through the handling of requests
    // on its own thread without running the activity.
    void Turn() { DoBeforeProcessMessages(); }

protected:
    void SendStartupCmds() override { GetController()->SendPacket(Packet(ptRun).get()); }
    void DoBeforeProcessMessages() override {
        // The inherited part passes waiting AddCycles and EndProgram requests on to the
        // controller, so leaving it out would keep them from ever reaching the instrument.
        impThermoCycler::TTCCyclingActivity::DoBeforeProcessMessages();
        // The steady status requests give the device something to answer, and that keeps the loop
        // from ending in a read time-out. They stop once the controller is disconnected, as during
        // a clean-up, when there is no connection to send through.
        if (Poll.load() && GetController()->GetState() != csDisconnected)
            GetController()->SendPacket(Packet(ptStatus).get());
    }
    void StopActivity() override { ++Stops; }
};

class TTestSeek : public impThermoCycler::TTCSeekSamplesActivity {
    TN_CLASS(TTestSeek, impThermoCycler::TTCSeekSamplesActivity)
public:
    using impThermoCycler::TTCSeekSamplesActivity::TTCSeekSamplesActivity;

protected:
    void SendStartupCmds() override { GetController()->SendPacket(Packet(ptSeek).get()); }
};

class TTestAdjust : public impThermoCycler::TTCAdjustTempActivity {
    TN_CLASS(TTestAdjust, impThermoCycler::TTCAdjustTempActivity)
public:
    using impThermoCycler::TTCAdjustTempActivity::TTCAdjustTempActivity;
    std::mutex Lock;
    std::vector<std::pair<double, bool>> Seen;
    // Ends the activity after the second reading. The device sends exactly two, so without this
    // the loop would go on waiting for packets that do not come.
    void Temperature(Rtl::IInterface*, const TTempRec& rec, bool reached) {
        std::lock_guard lock(Lock);
        Seen.emplace_back(rec.Temperature, reached);
        if (Seen.size() == 2) SetDone(true);
    }

protected:
    void SendStartupCmds() override { GetController()->SendPacket(Packet(ptAdjust).get()); }
};

class TTestProgramsList : public impThermoCycler::TProgramsList {
    TN_CLASS(TTestProgramsList, impThermoCycler::TProgramsList)
public:
    // The plain list creates no program, so AddProgram on it returns nothing. This override is
    // what allows TwoPrograms to go on to AddSegment.
    Rtl::Intf<IProgram> CreateProgram() override {
        return Rtl::Intf<IProgram>(Rtl::New<impThermoCycler::TThermoCyclerProgram>());
    }
};

// Programs 0 and 1, with one segment each and targets of 95 and 94. Two is the smallest number
// that shows both outcomes of a program's end: moving on to the next and completing the run.
Rtl::Intf<IProgramsList> TwoPrograms() {
    Rtl::Intf<IProgramsList> list(Rtl::New<TTestProgramsList>());
    for (int i = 0; i < 2; ++i) list->AddProgram()->AddSegment()->SetTarget(95 - i);
    return list;
}

// Runs an activity on a thread of its own, as the controller runs its activities.
struct TActivityRun {
    TGenericActivityThread* Thread;
    // Returns once the thread is executing, which need not mean that the activity has become
    // active. Tests that depend on that wait for GetIsActive or for a flag set by the work itself.
    explicit TActivityRun(IControllerActivity* a) : Thread(Rtl::New<TGenericActivityThread>(a)) {
        Thread->Resume();
        Thread->WaitForExecuting();
    }
    // Terminates the thread, waits for it and frees it. Whatever the activity's work refers to
    // must therefore outlive this object, which is why tests with such work put the run in an
    // inner block.
    ~TActivityRun() { TGenericActivityThread::TerminateWaitFreeAndNil(Thread); }
    void Join() { Thread->WaitFor(); }
    // The message of the exception that ended the thread, or empty text if there was none. Call it
    // after Join, since until then the thread may still fail.
    std::string Failure() { return Thread->GetExceptObj() ? Rtl::DescribeException(Thread->GetExceptObj()).Message : ""; }
};

struct TCyclingEvents {
    std::mutex Lock;
    std::vector<std::string> Entries;
    void Add(const std::string& s) {
        std::lock_guard lock(Lock);
        Entries.push_back(s);
    }
    void Temperature(IControllerActivity*, std::int32_t time, std::int32_t interval, double t) {
        // Lets through the three readings from the start of the run, with times 0 to 2, and leaves
        // out the poll answers at 100.
        if (time < 100) Add("temp " + std::to_string(time) + " " + std::to_string(interval) + " " + std::to_string(int(t)));
    }
    void Acquisition(Rtl::IInterface*, const TDataAcqRec& r) { Add("acq " + std::to_string(int(r.Values[0]))); }
    // The flag is written as 0 or 1. "additional 0 2 5" is a request passed on for program 2;
    // "additional 1 -1 5" is one that came too late because its program was already over.
    void Additional(IControllerActivity*, bool done, std::int32_t program, std::int32_t cycles) {
        Add("additional " + std::to_string(done) + " " + std::to_string(program) + " " + std::to_string(cycles));
    }
    void EndProgram(IControllerActivity*, std::int32_t program) { Add("endprogram " + std::to_string(program)); }
    bool Has(const std::string& s) {
        std::lock_guard lock(Lock);
        return std::find(Entries.begin(), Entries.end(), s) != Entries.end();
    }
};

TEST(CyclingActivity, RequestsFromAnotherThreadReachTheControllerOnTheActivityThread) {
    TLine line("CtlCycling");
    line.ConnectNow();
    Rtl::Intf<ITCCyclingActivity> cycling(Rtl::New<TTestCycling>(line.Controller.get()));
    auto* own = dynamic_cast<TTestCycling*>(cycling.get());
    TCyclingEvents events;
    cycling->SetPrograms(TwoPrograms().get());
    cycling->SetOnTemperature(TTimeTemperatureMethod::Bind<&TCyclingEvents::Temperature>(&events));
    cycling->SetOnAcquisition(TAcquisitionMethod::Bind<&TCyclingEvents::Acquisition>(&events));
    cycling->SetOnAdditionalCycles(TAdditionalCyclesMethod::Bind<&TCyclingEvents::Additional>(&events));
    cycling->SetOnEndProgram(TEndProgramMethod::Bind<&TCyclingEvents::EndProgram>(&events));
    // The device class passes reports to the current activity, so without this line none of the
    // events awaited below would occur.
    line.Own->SetCurrentActivity(cycling.get());
    TActivityRun run(cycling.get());
    ASSERT_TRUE(WaitUntil([&] { return events.Has("acq 7"); }));
    EXPECT_TRUE(events.Has("temp 0 -1 60"));
    EXPECT_TRUE(events.Has("temp 2 -1 62"));

    // The request is made on a thread that has ended before anything is checked. The controller's
    // AddCycles must nevertheless run on the activity's thread, since the request is only noted
    // and then picked up at the loop's next turn.
    std::thread([&] { cycling->AddCycles(5); }).join();
    ASSERT_TRUE(WaitUntil([&] { return events.Has("additional 0 0 5"); }));
    EXPECT_EQ(line.Own->AddCyclesThread.load(), run.Thread->ThreadID());
    EXPECT_TRUE(WaitUntil([&] { return line.Own->Acks.load() >= 1; }));

    std::thread([&] { cycling->EndProgram(); }).join(); // program 0 ends; program 1 runs
    // The device answers "0", and the handler turns that into program 1. The second request is
    // answered with "1", and as there is no program 2 the activity is marked done and its thread
    // ends by itself.
    ASSERT_TRUE(WaitUntil([&] { return own->GetProgramNo() == 1; }));
    EXPECT_TRUE(events.Has("endprogram 0"));
    EXPECT_EQ(line.Own->EndProgramThread.load(), run.Thread->ThreadID());
    std::thread([&] { cycling->EndProgram(); }).join(); // the last program ends: the run is complete
    run.Join();
    EXPECT_EQ(run.Failure(), "");
    EXPECT_FALSE(cycling->GetAborted());
    EXPECT_FALSE(cycling->GetIsActive());
    EXPECT_TRUE(events.Has("endprogram 1"));
}

TEST(CyclingActivity, PendingRequestsPassedOnAtTheNextTurn) {
    Rtl::Intf<IController> c(Rtl::New<TTestDevice>());
    auto* device = dynamic_cast<TTestDevice*>(c.get());
    Rtl::Intf<ITCCyclingActivity> cycling(Rtl::New<TTestCycling>(c.get()));
    auto* own = dynamic_cast<TTestCycling*>(cycling.get());
    // The controller has no port, so a status request could not be sent. The test calls the turns
    // itself, which makes the moment a request is passed on exact.
    own->Poll.store(false);
    TCyclingEvents events;
    cycling->SetOnAdditionalCycles(TAdditionalCyclesMethod::Bind<&TCyclingEvents::Additional>(&events));
    cycling->SetOnEndProgram(TEndProgramMethod::Bind<&TCyclingEvents::EndProgram>(&events));
    struct TCase {
        std::vector<int> Requests;
        // The request remembers the program that was current when it was made. If another one is
        // current at the turn, the controller is not called and the event reports the request as
        // done with program -1.
        int ProgramAtRequest, ProgramAtTurn;
        std::vector<std::string> Calls, Events;
    };
    const std::vector<TCase> cases = {
        {{5}, 2, 2, {"AddCycles 5 2"}, {"additional 0 2 5"}},
        {{5}, 2, 3, {}, {"additional 1 -1 5"}},
        {{0}, 1, 1, {}, {}},
        {{3, 7}, 1, 1, {"AddCycles 7 1"}, {"additional 0 1 7"}},
    };
    for (const auto& k : cases) {
        own->SetProgramNo(k.ProgramAtRequest);
        // Requests made before a turn do not add up: 3 followed by 7 reaches the controller as one
        // call with 7. A request for 0 cycles is accepted but causes neither a call nor an event.
        for (int n : k.Requests) cycling->AddCycles(n);
        own->SetProgramNo(k.ProgramAtTurn);
        own->Turn();
        own->Turn(); // passed on once
        EXPECT_EQ(device->TakeCalls(), k.Calls);
        std::lock_guard lock(events.Lock);
        EXPECT_EQ(std::exchange(events.Entries, {}), k.Events);
    }
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { cycling->AddCycles(-1); }),
              "AddCycles must have a positive integer");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { own->SetProgramNo(-2); }),
              "ProgramNo must be non-negative: -2");
    own->SetProgramNo(4);
    // Two requests before the same turn lead to one call, and the second turn adds none, so a
    // doubled request cannot end the following program as well.
    cycling->EndProgram();
    cycling->EndProgram();
    own->Turn();
    own->Turn();
    EXPECT_EQ(device->TakeCalls(), (std::vector<std::string>{"EndProgram"}));
    EXPECT_TRUE(events.Has("endprogram 4"));
}

TEST(MessageLoop, TimesOutWhenTheDeviceGoesSilentAndOnTheTotalTime) {
    TLine line("CtlSilent");
    line.ConnectNow();
    line.Controller->GetTransmitter()->SetReadTimeout(100);
    // Total time-out: the instrument keeps answering, the work takes too long.
    Rtl::Intf<ITCCyclingActivity> cycling(Rtl::New<TTestCycling>(line.Controller.get()));
    // Longer than the read time-out of 100 set above, yet the device answers each poll, so it is
    // the total time and not the read time-out that ends this run.
    cycling->SetTotalTimeout(150);
    EXPECT_EQ(TnTest::MessageOf<EActivityTimeout>([&] { cycling->Execute(nullptr); }),
              "The instrument timed out while performing activity (total time exceeded the max value)!\r\nPlease "
              "verify the instrument is properly connected.");
    EXPECT_GE(cycling->GetElapsedTime(), 150.0);
    EXPECT_TRUE(cycling->GetFailed());
    EXPECT_TRUE(cycling->GetAbortedWithError());
    EXPECT_TRUE(cycling->GetAborted());

    // The device goes silent: the next turn waits one read time-out and ends the loop.
    Rtl::Intf<ITCCyclingActivity> silent(Rtl::New<TTestCycling>(line.Controller.get()));
    // Sent before the activity starts, so neither its start command nor its polls are answered.
    // The failure then appears in the activity's thread and is read from there after the join.
    line.Controller->SendPacket(Packet(ptSilence).get());
    TActivityRun run(silent.get());
    run.Join();
    EXPECT_EQ(run.Failure(), "The instrument timed out while performing the activity!\r\nPlease verify the instrument "
                             "is properly connected.");
    EXPECT_TRUE(silent->GetFailed());
}

// A loop that goes on through an abort request until the instrument reports the end.
TEST(MessageLoop, ProcessUntilDoneOutlastsAnAbortRequest) {
    TLine line("CtlUntilDone");
    line.ConnectNow();
    Rtl::Intf<ITCCyclingActivity> cycling(Rtl::New<TTestCycling>(line.Controller.get()));
    auto* own = dynamic_cast<TTestCycling*>(cycling.get());
    // With this set, an abort request stops the instrument once but does not end the loop. The
    // loop waits until the activity is marked done, which the test does itself further down.
    own->SetProcessUntilDone(true);
    cycling->SetPrograms(TwoPrograms().get());
    line.Own->SetCurrentActivity(cycling.get());
    TActivityRun run(cycling.get());
    ASSERT_TRUE(WaitUntil([&] { return cycling->GetIsActive(); }));
    cycling->RequestAbort();
    ASSERT_TRUE(WaitUntil([&] { return own->Stops.load() == 1; })); // the abort was initiated: stop the instrument
    // Gives the loop time for several more turns. One that ended on the abort request would be
    // found inactive by the next check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(cycling->GetIsActive()); // still going
    own->SetDone(true);
    run.Join();
    EXPECT_TRUE(cycling->GetAborted());
    EXPECT_FALSE(cycling->GetFailed());
}

TEST(SeekAndAdjust, SeekReportAndAdjustTemperatureReached) {
    TLine line("CtlSeek");
    line.ConnectNow();
    Rtl::Intf<ITCSeekSamplesActivity> seek(Rtl::New<TTestSeek>(line.Controller.get()));
    seek->SetSeekCount(8);
    struct TReport {
        std::vector<bool> Positions;
        int Found = -1;
        void Call(IControllerActivity*, const std::vector<bool>& p, std::int32_t f) { Positions = p, Found = f; }
    } report;
    seek->SetOnSeekReport(TSeekReportMethod::Bind<&TReport::Call>(&report));
    line.Own->SetCurrentActivity(seek.get());
    // Runs the loop on the test's own thread and returns when the seek has ended, so the results
    // can be read without waiting.
    seek->Execute(nullptr);
    // The instrument reported 2, 5, 9 and 0: the two outside 1 to 8 are ignored and not counted.
    EXPECT_EQ(report.Found, 2);
    EXPECT_EQ(seek->GetFoundCount(), 2);
    EXPECT_EQ(seek->GetPositions(), (std::vector<bool>{false, true, false, false, true, false, false, false}));
    EXPECT_EQ(report.Positions, seek->GetPositions());
    // Changing the count resizes the list but keeps what was found: index 4, which is position 5,
    // is still true after growing from 8 to 10.
    seek->SetSeekCount(10);
    EXPECT_EQ(seek->GetPositions().size(), 10u);
    EXPECT_TRUE(seek->GetPositions()[4]);

    Rtl::Intf<ITCAdjustTempActivity> adjust(Rtl::New<TTestAdjust>(line.Controller.get()));
    auto* own = dynamic_cast<TTestAdjust*>(adjust.get());
    adjust->SetTargetTemperature(95.0);
    adjust->SetEndWhenTargetReached(true);
    adjust->SetOnTemperature(TAdjustTemperatureMethod::Bind<&TTestAdjust::Temperature>(own));
    line.Own->SetCurrentActivity(adjust.get());
    adjust->Execute(nullptr);
    // The first reading already reaches the target, yet the second, sent right behind it, is still
    // reported and with its own result. The flag describes the single reading and does not stay
    // set.
    EXPECT_EQ(own->Seen, (std::vector<std::pair<double, bool>>{{94.6, true}, {94.5, false}}));
    EXPECT_NE(own->GetStartTime(), 0.0);
}

class TWaitingSeek : public impThermoCycler::TTCSeekSamplesActivity {
    TN_CLASS(TWaitingSeek, impThermoCycler::TTCSeekSamplesActivity)
public:
    using impThermoCycler::TTCSeekSamplesActivity::TTCSeekSamplesActivity;

protected:
    void DoExecute() override {
        // The request is made from within the work, so it is pending but not yet acted on when the
        // seek end arrives. Positions 1 and 2 would both fit the count of 4, so the unchanged
        // result can only come from the request.
        RequestAbort();
        TEndSeekRec rec;
        rec.Positions = {1, 2};
        HandleEndSeek(nullptr, rec);
    }
};

TEST(SeekAndAdjust, SeekEndAfterAnAbortRequestChangesNothing) {
    Rtl::Intf<IController> c(Rtl::New<TTestDevice>());
    Rtl::Intf<ITCSeekSamplesActivity> seek(Rtl::New<TWaitingSeek>(c.get()));
    seek->SetSeekCount(4);
    seek->Execute(nullptr);
    EXPECT_EQ(seek->GetFoundCount(), 0);
    EXPECT_EQ(seek->GetPositions(), std::vector<bool>(4, false));
}

TEST(RunActivity, CopiesItsSettingsIntoTheSubActivities) {
    Rtl::Intf<IController> c(Rtl::New<TTestDevice>());
    Rtl::Intf<ITCRunActivity> run(Rtl::New<impThermoCycler::TTCRunActivity>(c.get()));
    // The order is fixed: adjust the temperature, seek the samples, then cycle. The checks below
    // find the sub-activities by these indexes.
    ASSERT_EQ(run->GetActivityCount(), 3);
    EXPECT_TRUE(Rtl::Supports<ITCAdjustTempActivity>(run->GetActivities(0)));
    EXPECT_TRUE(Rtl::Supports<ITCSeekSamplesActivity>(run->GetActivities(1)));
    // Both sides are brought to the same interface type first, since one object may have different
    // addresses when seen through different interfaces.
    EXPECT_EQ(run->GetActivities(2).get(), static_cast<IControllerActivity*>(run->GetCyclingActivity().get()));
    EXPECT_EQ(run->GetName(), "TCRunActivity");
    auto programs = TwoPrograms();
    run->SetPrograms(programs.get());
    run->SetSampleCount(6);
    run->SetSeekTemperature(60.5);
    TCyclingEvents events;
    run->SetOnCyclingTempData(TTimeTemperatureMethod::Bind<&TCyclingEvents::Temperature>(&events));
    // The settings are copied during the execution, not when they are set, so the sub-activities
    // are inspected only after it. The seek temperature of 60.5 becomes the adjust target and the
    // sample count of 6 the seek count.
    run->Execute(nullptr);
    auto adjust = Rtl::Supports<ITCAdjustTempActivity>(run->GetActivities(0));
    EXPECT_DOUBLE_EQ(adjust->GetTargetTemperature(), 60.5);
    EXPECT_TRUE(adjust->GetEndWhenTargetReached());
    EXPECT_EQ(Rtl::Supports<ITCSeekSamplesActivity>(run->GetActivities(1))->GetSeekCount(), 6);
    EXPECT_EQ(run->GetCyclingActivity()->GetPrograms().get(), programs.get());
    EXPECT_TRUE(run->GetCyclingActivity()->GetOnTemperature());
}

// ---- The abort protocol

class TProbe : public impXRL::TControllerActivity {
    TN_CLASS(TProbe, impXRL::TControllerActivity)
public:
    using impXRL::TControllerActivity::TControllerActivity;
    // Runs inside DoExecute on the executing thread, so each test supplies the behaviour it needs
    // without a class of its own. An empty function makes the activity end at once.
    std::function<void(TProbe*)> Work;
    // Runs shows whether the work was entered at all, Stops how often an abort was initiated and
    // Completes how often one was brought to its end.
    std::atomic<int> Runs{0}, Stops{0}, Completes{0};
    bool Look() { return LookForAbort(); }
    bool MayGoOn() { return LoopMayGoOn(); }

protected:
    void DoExecute() override {
        ++Runs;
        if (Work) Work(this);
    }
    void StopActivity() override { ++Stops; }
    void DoCompleteAbort() override { ++Completes; }
};

struct TEndCounter {
    int Before = 0, After = 0;
    bool Clear = false;
    void OnBefore(IControllerActivity*) { ++Before; }
    // The exception is passed by reference, so setting it to null here keeps Execute from raising
    // it. The activity still counts as failed.
    void OnAfter(IControllerActivity*, std::exception_ptr& e) {
        ++After;
        if (Clear) e = nullptr;
    }
};

TEST(AbortProtocol, RequestsExceptionsAndRepeatedExecution) {
    Rtl::Intf<IController> c(Rtl::New<TTestDevice>());
    Rtl::Intf<IControllerActivity> a(Rtl::New<TProbe>(c.get()));
    auto* probe = dynamic_cast<TProbe*>(a.get());
    EXPECT_EQ(a->GetName(), "Probe");
    // A request makes sense only while the activity executes. Outside of that, both calls throw
    // instead of leaving a request behind for the next execution.
    EXPECT_EQ(TnTest::MessageOf<EActivity>([&] { a->RequestAbort(); }), "Can't request abort on inactive activity!");
    EXPECT_EQ(TnTest::MessageOf<EActivity>([&] { a->InitiateAbort(); }), "Can't initiate abort on an inactive activity!");

    // A request nobody looks at is dropped.
    probe->Work = [](TProbe* p) { p->RequestAbort(); };
    a->Execute(nullptr);
    EXPECT_EQ(a->GetAbortState(), aasNone);
    EXPECT_FALSE(a->GetAborted());

    // An exception with abort on exception: aborted with error, raised to the caller.
    TEndCounter ends;
    a->SetBeforeStart(TActivityMethod::Bind<&TEndCounter::OnBefore>(&ends));
    a->SetAfterEnd(TEndActivityMethod::Bind<&TEndCounter::OnAfter>(&ends));
    probe->Work = [](TProbe*) { throw EStatusError("broken"); };
    EXPECT_EQ(TnTest::MessageOf<EStatusError>([&] { a->Execute(nullptr); }), "broken");
    EXPECT_TRUE(a->GetFailed());
    EXPECT_TRUE(a->GetAbortedWithError());
    EXPECT_TRUE(a->GetAborted());
    // An exception takes the same path as an abort: the instrument is stopped once and the abort
    // completed once before the exception goes on to the caller.
    EXPECT_EQ(probe->Stops.load(), 1);
    EXPECT_EQ(probe->Completes.load(), 1);
    // Aborted stays aborted: the next execution skips the work but still calls both events.
    ends.Clear = true;
    const int runs = probe->Runs.load();
    a->Execute(nullptr);
    EXPECT_EQ(probe->Runs.load(), runs);
    EXPECT_TRUE(a->GetAborted());
    // The handlers were set after the very first execution, so the two counted here are the
    // failing one and the skipped one.
    EXPECT_EQ(ends.Before, 2);
    EXPECT_EQ(ends.After, 2);

    // An AfterEnd handler that clears the exception makes Execute return normally.
    Rtl::Intf<IControllerActivity> b(Rtl::New<TProbe>(c.get()));
    dynamic_cast<TProbe*>(b.get())->Work = [](TProbe*) { throw EStatusError("cleared"); };
    b->SetAfterEnd(TEndActivityMethod::Bind<&TEndCounter::OnAfter>(&ends));
    EXPECT_NO_THROW(b->Execute(nullptr));
    EXPECT_TRUE(b->GetFailed());

    // Look for a request: initiates the abort, completed at the end.
    Rtl::Intf<IControllerActivity> d(Rtl::New<TProbe>(c.get()));
    auto* looking = dynamic_cast<TProbe*>(d.get());
    looking->Work = [](TProbe* p) {
        p->RequestAbort();
        p->RequestAbort();
        // The first look turns the request into an initiated abort and returns true. The second
        // finds nothing new, even though the request was made twice, so the instrument is stopped
        // once.
        EXPECT_TRUE(p->Look());
        EXPECT_FALSE(p->Look());
    };
    d->Execute(nullptr);
    EXPECT_TRUE(d->GetAborted());
    EXPECT_FALSE(d->GetAbortedWithError());
    EXPECT_EQ(looking->Stops.load(), 1);

    // Registration checks.
    TGenericActivityThread* idle = nullptr;
    // A null thread is accepted and left alone, so TActivityRun and others need no check of their
    // own.
    TGenericActivityThread::TerminateWaitFreeAndNil(idle);
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::ENullArgument>([] { Rtl::New<TGenericActivityThread>(nullptr); }),
              "Passed unassigned activity reference to TGenericActivityThread!");
    Rtl::Intf<IControllerActivity> orphan(Rtl::New<TProbe>(nullptr));
    EXPECT_EQ(TnTest::MessageOf<EController>([&] { orphan->Execute(nullptr); }),
              "Failed to add activity to the Controller Activity queue!!!\r\nThe activity has no controller.");
}

TEST(AbortProtocol, OwnerThreadChecksAndWaitingForAbortedActivities) {
    Rtl::Intf<IController> c(Rtl::New<TTestDevice>());
    // A loop that honours only a forced abort.
    Rtl::Intf<IControllerActivity> polite(Rtl::New<TProbe>(c.get()));
    std::atomic<bool> inside{false};
    std::string ownThreadMessage;
    // Waiting for an activity from its own thread could not end, so it is refused at once. The
    // message is stored before the flag is set, so a thread that sees the flag may also read the
    // text.
    dynamic_cast<TProbe*>(polite.get())->Work = [&](TProbe* p) {
        ownThreadMessage = TnTest::MessageOf<EActivity>([&] { p->WaitForAbortedActivity(1, 1); });
        inside.store(true);
        while (p->MayGoOn()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    {
        TActivityRun run(polite.get());
        ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
        EXPECT_EQ(ownThreadMessage,
                  "Internal error: attempted to call WaitForAbortedActivity from within the activity's thread!");
        Rtl::Intf<IControllerActivity> other(Rtl::New<TProbe>(c.get()));
        EXPECT_EQ(TnTest::MessageOf<BaseRuntime::EInvalidArgument>([&] { other->Execute(run.Thread); }),
                  "When passing an owner thread to the activity's execute method, the current thread must be the "
                  "owner thread itself!");
        // The work does not react to the request within the 30 ms, so the wait is followed by a
        // forced abort, which ends the loop well inside the 2000 ms. The result is false because
        // the activity did not end of its own accord.
        EXPECT_FALSE(polite->WaitForAbortedActivity(30, 2000)); // forced: ends within the force time
        run.Join();
        EXPECT_TRUE(polite->GetAborted());
    }
    // A stuck activity that only its thread's terminated flag stops.
    Rtl::Intf<IControllerActivity> stuck(Rtl::New<TProbe>(c.get()));
    inside.store(false);
    dynamic_cast<TProbe*>(stuck.get())->Work = nullptr;
    dynamic_cast<TProbe*>(stuck.get())->Work = [&](TProbe* p) {
        inside.store(true);
        while (!p->GetOwnerThread()->Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    {
        TActivityRun run(stuck.get());
        ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
        // Neither the request nor the forced abort reaches this loop, so both waits of 20 ms pass.
        // The call then sets the thread's terminated flag, and without that the Join below would
        // not return.
        EXPECT_FALSE(stuck->WaitForAbortedActivity(20, 20));
        run.Join();
        EXPECT_FALSE(stuck->GetIsActive());
    }
    // One that ends by itself within the wait.
    Rtl::Intf<IControllerActivity> quick(Rtl::New<TProbe>(c.get()));
    dynamic_cast<TProbe*>(quick.get())->Work = [&](TProbe*) { std::this_thread::sleep_for(std::chrono::milliseconds(60)); };
    {
        TActivityRun run(quick.get());
        ASSERT_TRUE(WaitUntil([&] { return quick->GetIsActive(); }));
        // The work ends after some 60 ms, long before the 3000 ms are over, so no force is needed
        // and the result is true.
        EXPECT_TRUE(quick->WaitForAbortedActivity(3000, 10));
    }
    EXPECT_FALSE(quick->WaitForAbortedActivity(1, 1)); // no owner thread any more: whether it is aborted
}

class TSteps : public impXRL::TMultiActivity {
    TN_CLASS(TSteps, impXRL::TMultiActivity)
public:
    using impXRL::TMultiActivity::TMultiActivity;
    // Makes DoExecute force the abort before the first sub-activity, which shows that
    // ExecuteSubActivity then starts nothing.
    bool ForceFirst = false;

protected:
    void DoExecute() override {
        impXRL::TMultiActivity::DoExecute();
        if (ForceFirst) ForceAbortNow();
        ExecuteSubActivity(0);
        ExecuteSubActivity(1);
    }
};

TEST(AbortProtocol, SubActivitiesOfAMultiActivity) {
    Rtl::Intf<IController> c(Rtl::New<TTestDevice>());
    Rtl::Intf<IMultiActivity> multi(Rtl::New<TSteps>(c.get()));
    auto* steps = dynamic_cast<TSteps*>(multi.get());
    Rtl::Intf<IControllerActivity> first(Rtl::New<TProbe>(c.get())), second(Rtl::New<TProbe>(c.get()));
    steps->AddActivity(first.get());
    steps->AddActivity(second.get());
    multi->Execute(nullptr);
    // Both sub-activities ran in order, and the last one remains the current activity after the
    // end.
    EXPECT_EQ(dynamic_cast<TProbe*>(second.get())->Runs.load(), 1);
    EXPECT_EQ(multi->GetCurrentActivity().get(), second.get());
    steps->ForceFirst = true;
    multi->Execute(nullptr);
    EXPECT_EQ(dynamic_cast<TProbe*>(first.get())->Runs.load(), 1); // forced: no sub-activity runs
    EXPECT_TRUE(multi->GetAborted());
}

// ---- The idle activity and the controller's clean-up

TEST(IdleActivity, StoppedAndRestartedAroundOtherActivities) {
    TLine line("CtlIdle");
    line.ConnectNow();
    line.Controller->SetProcessMsgOnIdle(true);
    ASSERT_TRUE(WaitUntil([&] { return CountActivities(line.Own, true) == 1; }));
    line.Controller->SendPacket(Packet(ptPing).get()); // handled by the idle activity
    ASSERT_TRUE(WaitUntil([&] { return line.Own->Acks.load() == 1; }));

    Rtl::Intf<IControllerActivity> work(Rtl::New<TProbe>(line.Controller.get()));
    std::atomic<bool> release{false};
    dynamic_cast<TProbe*>(work.get())->Work = [&](TProbe*) {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    {
        TActivityRun run(work.get());
        ASSERT_TRUE(WaitUntil([&] { return CountActivities(line.Own, true) == 0; })); // told to stop
        // The activity that took the idle one's place is the single entry left. The two must not
        // run together, as both would take packets from the same transmitter.
        EXPECT_EQ(CountActivities(line.Own, false), 1u);
        release.store(true);
        run.Join();
    }
    ASSERT_TRUE(WaitUntil([&] { return CountActivities(line.Own, true) == 1; })); // restarted
    line.Controller->SendPacket(Packet(ptPing).get());
    EXPECT_TRUE(WaitUntil([&] { return line.Own->Acks.load() == 2; }));
    line.Controller->SetProcessMsgOnIdle(false);
    EXPECT_TRUE(WaitUntil([&] { return CountActivities(line.Own, true) == 0; }));
}

// An activity ending on a disconnected controller restarts the idle activity, which waits for a connect.
TEST(IdleActivity, RestartedWhileDisconnectedItWaitsForTheConnect) {
    TLine line("CtlIdleWait");
    line.Controller->SetProcessMsgOnIdle(true); // disconnected: nothing starts yet
    EXPECT_EQ(CountActivities(line.Own, true), 0u);
    Rtl::Intf<IControllerActivity> work(Rtl::New<TProbe>(line.Controller.get()));
    // Executed on a disconnected controller, the work does nothing, but its end is what starts the
    // idle activity again.
    work->Execute(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return CountActivities(line.Own, true) == 1; }));
    // An idle activity that gave up for lack of a connection would be gone after this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(CountActivities(line.Own, true), 1u); // still waiting
    line.Controller->SetSynchronousConnect(false); // the idle activity takes the instrument's answer
    line.Controller->Connect(line.Host.get(), false, false);
    EXPECT_TRUE(WaitUntil([&] { return line.Own->GetControllerInfo()->GetControllerID() == "SN-77"; }));
    EXPECT_EQ(CountActivities(line.Own, true), 1u);
    line.Controller->Disconnect();
    EXPECT_TRUE(WaitUntil([&] { return CountActivities(line.Own, true) == 0; }));
}

TEST(IdleActivity, DisconnectAbortsTheRunningActivityAndCleansUp) {
    TLine line("CtlDisconnect");
    line.ConnectNow();
    Rtl::Intf<ITCCyclingActivity> cycling(Rtl::New<TTestCycling>(line.Controller.get()));
    cycling->SetPrograms(TwoPrograms().get());
    line.Own->SetCurrentActivity(cycling.get());
    TActivityRun run(cycling.get());
    ASSERT_TRUE(WaitUntil([&] { return cycling->GetIsActive(); }));
    // Set by hand, as the test's family does not make the controller active itself. It lets the
    // test see that a disconnect also takes the controller out of the host's active count.
    line.Controller->SetState(csActive);
    EXPECT_EQ(line.Host->GetActiveCount(), 1);
    line.Controller->Disconnect();
    EXPECT_EQ(line.Controller->GetState(), csDisconnected);
    // Disconnect has waited for the activity on the other thread, so these checks hold as soon as
    // it returns. The instrument was stopped exactly once on the way.
    EXPECT_FALSE(cycling->GetIsActive());
    EXPECT_TRUE(cycling->GetAborted());
    EXPECT_EQ(dynamic_cast<TTestCycling*>(cycling.get())->Stops.load(), 1);
    EXPECT_EQ(CountActivities(line.Own, false), 0u);
    EXPECT_EQ(line.Host->GetActiveCount(), 0);
    EXPECT_FALSE(line.Port->GetIsOpen());
    run.Join();
    // An abort caused by a disconnect is an orderly end: it leaves no exception in the thread.
    EXPECT_EQ(run.Failure(), "");
}

// ---- Programs, acquisition modes and the string command map

TEST(ThermoCycler, ProgramsSegmentsAndAcquisitionModes) {
    EXPECT_EQ(AcquisitionModeAsStr(amStep), "Step");
    EXPECT_EQ(AcquisitionModeAsByte(amContinuous), 2);
    // The lookup is case-sensitive, and a text it does not know gives amNone instead of an
    // exception.
    EXPECT_EQ(StrToAcquisitionMode("step"), amNone);
    EXPECT_EQ(StrToAcquisitionMode("Single"), amSingle);
    Rtl::Intf<IProgram> base(Rtl::New<impThermoCycler::TProgram>());
    // The plain program returns no usable segment, yet its list still grows by one entry. The
    // plain programs list below behaves the same way, so the count alone does not show that an
    // entry can be used.
    EXPECT_FALSE(base->AddSegment());
    EXPECT_EQ(base->GetSegments()->Count(), 1);
    EXPECT_EQ(base->GetName(), "Program");
    Rtl::Intf<IProgram> program(Rtl::New<impThermoCycler::TThermoCyclerProgram>());
    auto segment = program->AddSegment();
    ASSERT_TRUE(segment);
    EXPECT_TRUE(Rtl::Supports<IThermoCyclerSegment>(segment));
    // The hold time is split into bytes: 0x1234 has 0x12 as its high and 0x34 as its low one.
    segment->SetHold(0x1234);
    EXPECT_EQ(segment->GetHoldHigh(), 0x12);
    EXPECT_EQ(segment->GetHoldLow(), 0x34);
    Rtl::Intf<IProgramsList> plain(Rtl::New<impThermoCycler::TProgramsList>());
    EXPECT_FALSE(plain->AddProgram());
    EXPECT_EQ(plain->GetItems()->Count(), 1);
}

TEST(StringCommandMap, AddsLooksUpAndRefuses) {
    impXRLSupport::TStringCommandMap map;
    map.AddCommand("Run", 1);
    // Names are case-sensitive, so "Run" and "run" are two commands, while "RUN" is unknown.
    map.AddCommand("run", 2);
    EXPECT_EQ(map.GetCommands("Run"), 1);
    EXPECT_EQ(map["run"], 2);
    struct TCase {
        std::function<void()> Call;
        std::string Message;
    };
    // Both the name and the command number must be unique. For "Run" the name is checked first, so
    // 1 and 5 give the same text, which quotes the existing number 1 and not the one passed in.
    const std::vector<TCase> refusals = {
        {[&] { map.GetCommands("RUN"); }, "Attempted to lookup an invalid command (\"RUN\")!"},
        {[&] { map.AddCommand("Stop", 1); },
         "Attempted to map string command \"Stop\" to a command (1) that has already been mapped to a different string "
         "(\"Run\")!"},
        {[&] { map.AddCommand("Run", 1); }, "String command \"Run\" already exists in the map (mapped to command 1)!"},
        {[&] { map.AddCommand("Run", 5); }, "String command \"Run\" already exists in the map (mapped to command 1)!"},
    };
    for (const auto& k : refusals) EXPECT_EQ(TnTest::MessageOf<impXRLSupport::EInvalidStringCommand>(k.Call), k.Message);
    // The refused calls have left the map as it was, with the two commands added at the start.
    EXPECT_EQ(map.Count(), 2);
    EXPECT_EQ(map.Strings(0), "Run");
}

} // namespace ControllerTests
