// The instrument manager service loaded by the service manager, with an instrument family of the tests whose
// instrument identifies itself over a serial port on a LinePeer pseudo-terminal: the entity's states and
// reservation, detection through the detector chain, the busy count, the known instruments in the configuration,
// sub-classes, the computer and the stored form of an instrument.

#include "instrument/anyport/impDeviceLanguages.h"
#include "instrument/anyport/impVirtualDevice.h"
#include "instrument/impInstrumentMgr.h"
#include "instrument/impZDInstrumentEntity.h"
#include "instrument/xrl/impPortTransmitter.h"
#include "persistence/intZDFolders.h"
#include "instrument/tests/InstrumentFamily.h"
#include "instrument/tests/LinePeerProcess.h"

#include "foundation/framework/config/uNelkoConfiguration.h"
#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace InstrumentManagerTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace DeviceModel;
using namespace DeviceModel::impZDInstrument;
using LinePeerTesting::TLinePeer;
using Rtl::Intf;
using TnTest::ErrorNoOf;

using InstrumentFamily::Hex;
using InstrumentFamily::TLineDetector;
using InstrumentFamily::TLineInstrument;

// An instrument of the base alone, and a controller-driven one whose family forgot its controller.
class TBareInstrument : public TEMInstrument {
    TN_CLASS(TBareInstrument, TEMInstrument)
};
// A persistence manager without a folder system.
class TNoFolderMgr : public Rtl::TInterfacedObject, public BaseStore::IPersistenceMgr {
    // Most answers are null and the locking calls are empty; the manager only claims to be
    // connected. It is made directly with Rtl::New in EntityHooksOfTheBase and has no class
    // registrar.
    TN_CLASS(TNoFolderMgr, Rtl::TInterfacedObject, BaseStore::IPersistenceMgr)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    bool GetConnected() override { return true; }
    Intf<BaseStore::ILockInfo> GetLockInfo(BaseStore::IBasePersistenceCapable*) override { return nullptr; }
    void LockObject(BaseStore::IBasePersistenceCapable*, BaseStore::TLockMode) override {}
    void UnlockObject(BaseStore::IBasePersistenceCapable*) override {}
    Intf<BaseStore::IPersistencePolicy> GetPolicy() override { return nullptr; }
    Intf<BaseStore::IQueryTool> GetQueryTool(const std::string&) override { return nullptr; }
    Intf<BaseStore::IFolder> LoadFolder(const std::string&) override { return nullptr; }
    Intf<BaseStore::IQueryResults> Query(const std::string&, bool) override { return nullptr; }
    Intf<Rtl::IInterface> LoadObject(const std::string&) override { return nullptr; }
    // The null this class exists for: given this manager, SaveLog of a modified log is refused
    // with 9104 and InstrumentIdAlreadyExists returns false.
    Intf<BaseStore::IFolderSystem> GetFolderSystem() override { return nullptr; }
};

// It leaves InstantiateController as inherited, so creating the instrument through Make already
// fails with 9115, before any connect is tried.
class TNoControllerInstrument : public TXRLInstrument {
    TN_CLASS(TNoControllerInstrument, TXRLInstrument)
};

// ---- The controller-driven family: a controller over a virtual device port, whose device answers the connect
// with its serial number and the name of its instrument version ("SN-77;TnVdA").

enum : std::uint8_t { vdConnect = 1, vdConnected = 101 };

// What the tests' virtual devices answer, by device name.
std::mutex& VdLock() {
    // A function-local static is built on first use, so the order of static initialisation does
    // not matter. The lock guards VdAnswers: a TVdDevice constructor writes the map under it and
    // TVdLanguage reads under it.
    static std::mutex lock;
    return lock;
}
std::map<std::string, std::string>& VdAnswers() {
    // Keyed by device name. An entry outlives its TVdDevice, and a later device of the same name
    // overwrites it, as "VDev1" does when the row test builds it a second time with another
    // answer.
    static std::map<std::string, std::string> answers;
    return answers;
}

// The device's side of the exchange: it takes a packet of type vdConnect from the gateway and
// sends back one packet of type vdConnected with the text stored under the device's name.
class TVdLanguage : public impDeviceLanguages::TGPLanguage {
    TN_CLASS(TVdLanguage, impDeviceLanguages::TGPLanguage)
public:
    void ProcessReceivedPacket(intVirtualDevice::IVirtualDevice* aDevice,
                               const impDeviceLanguages::TGPPacket& aPacket) override {
        // Packets of other types are dropped without an answer, so a sender waiting for a reply to
        // one would run into its timeout.
        if (aPacket.PacketType != vdConnect) return;
        std::string answer;
        {
            // The inner block ends the lock before SendPacket, so the map is not held locked while
            // the packet goes out.
            std::lock_guard lock(VdLock());
            // operator[] inserts an empty string for a name that has no entry, so such a device
            // would answer with empty data instead of staying silent.
            answer = VdAnswers()[aDevice->GetName()];
        }
        SendPacket(aDevice->GetGateway().get(), vdConnected, answer, 1);
    }
};

// The host's side of the exchange. The base drives the connect; this class supplies the
// transmitter, the single request and answer, and a readiness that a test can switch off.
class TVdController : public impXRL::TController {
    TN_CLASS(TVdController, impXRL::TController)
public:
    // Starts false, which means ready. A test sets it through the controller class to make
    // GetIsReadyToRun of the owning instrument turn false.
    std::atomic<bool> NotReady{false};

protected:
    Intf<intXRL::IPacketTransmitter> CreateTransmitter() override {
        Intf<intXRL::IPacketTransmitter> t(Rtl::New<impPortTransmitter::TGPPortTransmitter>());
        t->SetReadTimeout(1000);
        return t;
    }
    // Sends one vdConnect packet, waits for one answer and splits its text at the first semicolon
    // into the controller id and the name of the instrument version. The port must be set on the
    // controller before this runs.
    void DoConnect() override {
        Intf<impDeviceLanguages::IGPPacket> packet(Rtl::New<impDeviceLanguages::TGPPacketObj>());
        packet->SetPacketType(vdConnect);
        SendPacket(packet.get());
        bool timedOut = false;
        auto answer = Rtl::Supports<impDeviceLanguages::IGPPacket>(GetTransmitter()->WaitForPacket(timedOut));
        // Two cases fail the connect here: the wait timed out, or what arrived does not support
        // IGPPacket and the conversion gave null. Without the check the next line would use a null
        // answer.
        if (timedOut || !answer) throw intXRL::EController("The device did not answer the connect.");
        const std::string text = answer->GetDataAsString();
        // For "SN-77;TnVdA" the semicolon is at 5, so substr(0, 5) gives the id "SN-77". Without a
        // semicolon find returns npos and the whole text becomes the id.
        GetControllerInfo()->SetControllerID(text.substr(0, text.find(';')));
        Intf<intXRL::IInstrumentVersion> version(Rtl::New<impXRL::TInstrumentVersion>());
        // With the semicolon at 5 the name starts at 6, giving "TnVdA". Without a semicolon npos +
        // 1 wraps to 0, so the whole text is taken as the name as well.
        version->SetName(text.substr(text.find(';') + 1));
        SetInstrumentVersion(version.get());
    }
    // Overwrites whatever value came in; the result depends on NotReady alone.
    void ValidateReadyToRun(bool& ready) override { ready = !NotReady.load(); }
};

// The device of the instrument's port name; connecting takes the id from the controller and, for an instrument
// without one, the sub-class from the controller's version.
class TVdInstrument : public TXRLInstrument {
    // Joins a TVdController to the virtual device named by the instrument's port. The inherited
    // connect and disconnect call the two hooks below.
    TN_CLASS(TVdInstrument, TXRLInstrument)
protected:
    Intf<intXRL::IController> InstantiateController() override {
        Intf<intXRL::IController> controller(Rtl::New<TVdController>());
        // The interface is cast back to the class because SetAbortWaitTimes is called on
        // impXRL::TController. The cast finds its target, since TVdController derives from that
        // class.
        dynamic_cast<impXRL::TController*>(controller.get())->SetAbortWaitTimes(500, 200);
        return controller;
    }
    // The order matters: the controller gets its port, then connects, and only then holds the id
    // and version that the instrument copies. An exception from the controller's connect leaves
    // the id and sub-class unset by this method.
    void DoConnect() override {
        TXRLInstrument::DoConnect();
        Intf<intXRL::IController> controller = GetController();
        // For the port name "VDev1" the streaming port is called "VDev1Port" while its
        // configuration reads "DeviceName=VDev1", the name under which TVdDevice made its device
        // known.
        Intf<intAnyPort::IStreamingPort> port(Rtl::New<impVirtualDevice::TVirtualDevicePort>(GetIOPortName() + "Port"));
        port->SetConfig("DeviceName=" + GetIOPortName());
        controller->SetIOPort(port.get());
        controller->Connect(intZDInstrument::InstrumentManager()->GetHostEnv().get(), false, false);
        SetId(controller->GetControllerInfo()->GetControllerID());
        // A sub-class that is already set is kept. Otherwise it is looked up from the controller's
        // version; a version no sub-class is named after, such as "Unheard of", leaves the
        // instrument without one.
        if (!GetSubClass()) SetSubClass(IdentifyInstrumentSubClass().get());
    }
    // The controller is disconnected while it still has its port, and only then is the port taken
    // away. The other order would leave the controller nothing to disconnect over.
    void DoDisconnect(bool) override {
        Intf<intXRL::IController> controller = GetController();
        controller->Disconnect();
        controller->SetIOPort(nullptr);
    }
};

// A virtual device of that name answering the connect with the text, known while the object lives.
struct TVdDevice {
    // Kept for the destructor, which withdraws the device by name.
    std::string Name;
    Intf<intVirtualDevice::IVirtualDevice> Device;
    // The answer is stored before the device is made known, so a connect that reaches the device
    // at once already finds its text.
    TVdDevice(const std::string& name, const std::string& answer) : Name(name) {
        {
            std::lock_guard lock(VdLock());
            VdAnswers()[name] = answer;
        }
        Device = Intf<intVirtualDevice::IVirtualDevice>(Rtl::New<impVirtualDevice::TVirtualDevice>(name));
        // The language is what turns received packets into answers, so it is set before the device
        // becomes known under its name.
        Device->SetLanguage(&TVdLanguage::StaticClass());
        Device->SetWorkRate(1000);
        intVirtualDevice::AddKnownVirtualDevice(name, Device.get());
    }
    // Withdraws the device from the known ones. The answer stays in VdAnswers until a new device
    // of the same name replaces it.
    ~TVdDevice() { intVirtualDevice::RemoveKnownVirtualDevice(Name); }
};


// These are the three instrument classes of this unit that the tests create through Make. The
// controller, the language and the persistence manager are reached directly by their classes and
// need no registrar here.
const Rtl::TClassRegistrar RegisterBareInstrument(TBareInstrument::StaticClass());
const Rtl::TClassRegistrar RegisterNoControllerInstrument(TNoControllerInstrument::StaticClass());
const Rtl::TClassRegistrar RegisterVdInstrument(TVdInstrument::StaticClass());

// Each test gets a fresh framework, configuration, manager and port table, so ports, known
// instruments and sub-classes do not carry over from one test to the next. Mgr is the service by
// its interface, Impl the same object by its class, for calls the interface is not used for.
class InstrumentManager : public ::testing::Test {
protected:
    void SetUp() override {
        // The thread running the test becomes the main thread. It serves the main loop with
        // processPending while other threads connect, and it is the one allowed to start a log
        // session.
        Core::setMainThread();
        // Set before the services are loaded. It starts out new for each test, so the known
        // instruments written by one test are not loaded by another.
        Framework.N.Configuration =
            Intf<INelkoConfiguration>(static_cast<INelkoConfiguration*>(Rtl::New<TNelkoConfiguration>()));
        Framework.Load("Schema");
        // A fatal assertion leaves SetUp at once and GoogleTest then skips the test body, so the
        // tests may use Mgr and Impl without checking them.
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        // The model is loaded and settled before the instrument manager, and Make depends on it:
        // objects are created through ExpModel().
        Framework.Manager->AfterLoad();
        Mgr = Rtl::Supports<intZDInstrument::IInstrumentManager>(Framework.Load("KORAL_Instrument_Mgr"));
        ASSERT_TRUE(Mgr);
        // The static casts choose one path to the IService base before the dynamic cast goes down
        // to the implementing class. Impl is a plain pointer without a reference of its own; Mgr
        // keeps the object alive.
        Impl = dynamic_cast<TInstrumentManager*>(
            static_cast<BaseRuntime::IService*>(static_cast<intZDInstrument::IInstrumentManager*>(Mgr.get())));
        ASSERT_TRUE(Impl);
        // Named like the instrument versions the virtual devices report, so that a controller's
        // version can be matched to a sub-class. They get no channel count.
        for (const char* name : {"TnVdA", "TnVdB"}) {
            Intf<IEMRoot> sub = Make(&TEMInstrumentSubClass::StaticClass());
            Rtl::Supports<IEMNamedObject>(sub)->SetName(name);
            Mgr->GetInstrumentSubClasses()->Add(sub.get(), false);
        }
        // Gives "TnLineA" 4 channels and "TnLineB" 6. A line peer's answer such as "ID-0042:A"
        // leads to "TnLineA", and the channel counts make SubClassesForChannel tell the two apart.
        for (const char* letter : {"A", "B"}) {
            Intf<IEMRoot> sub = Make(&TEMInstrumentSubClass::StaticClass());
            Rtl::Supports<IEMNamedObject>(sub)->SetName(std::string("TnLine") + letter);
            Rtl::Supports<IEMInstrumentSubClass>(sub)->SetChannels(letter[0] == 'A' ? 4 : 6);
            Mgr->GetInstrumentSubClasses()->Add(sub.get(), false);
        }
        // The chain's first entry; DetectionRefusesAPortOpenElsewhere fetches it as item 0.
        Mgr->AddDetector(Rtl::Supports<IEMInstrumentDetector>(Make(&TLineDetector::StaticClass())).get());
    }
    // The instruments are released first, while the manager and the framework still exist. Impl is
    // cleared before Mgr because it points into the object that Mgr holds.
    void TearDown() override {
        Instruments.clear();
        Impl = nullptr;
        Mgr = nullptr;
    }
    // Creates a model object of the class with no owner or name given. It needs the model service,
    // so it works only after SetUp has loaded it.
    static Intf<IEMRoot> Make(Rtl::TClass cls) {
        return intDUDuvModelSvc::ExpModel()->CreateObject(cls, nullptr, std::string());
    }
    // A line instrument on the port; probes (detect mode) need no store.
    Intf<IEMInstrument> Line(const std::string& port, bool detect = true) {
        // Besides returning the instrument, Line keeps a reference in Instruments. An instrument
        // therefore lives until TearDown even when the test's own variable goes out of scope
        // earlier.
        auto instrument = Rtl::Supports<IEMInstrument>(Make(&TLineInstrument::StaticClass()));
        instrument->SetIOPortName(port);
        instrument->SetDetectModeEnabled(detect);
        Instruments.push_back(instrument);
        return instrument;
    }
    // Returns the manager's own entry, not a copy, which is why the tests compare sub-classes by
    // pointer.
    Intf<IEMInstrumentSubClass> SubClass(const std::string& name) {
        return Rtl::Supports<IEMInstrumentSubClass>(Mgr->GetInstrumentSubClasses()->ByObjectName(name));
    }
    // A null object gives "(none)", the text the expected-value tables use for an instrument
    // without a sub-class.
    static std::string NameOf(Rtl::IInterface* obj) {
        return obj ? Rtl::Supports<IEMNamedObject>(Intf<Rtl::IInterface>(obj))->GetName() : std::string("(none)");
    }

    // Declared first and so destroyed last: the manager reference, the port table and the
    // instruments are gone before the framework is.
    TnTest::TServiceHarness Framework;
    Intf<intZDInstrument::IInstrumentManager> Mgr;
    TInstrumentManager* Impl = nullptr;
    // Maps port names such as "COM5" to device paths, here the pseudo-terminals of the line peers.
    LinePeerTesting::TPortTable Table;
    std::vector<Intf<IEMInstrument>> Instruments;
};

TEST_F(InstrumentManager, IsTheServiceOfItsAliasAndHoldsTheComputer) {
    EXPECT_TRUE(intZDInstrument::InstrumentServiceIsLoaded());
    EXPECT_EQ(intZDInstrument::InstrumentManager().get(), Mgr.get());
    Intf<IEMComputer> computer = Mgr->GetComputer();
    ASSERT_TRUE(computer);
    // Zero-filled and passed with one byte less than its size, so the text stays terminated even
    // if the host name had to be cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(computer->GetName(), host);
    EXPECT_FALSE(computer->GetIPAddress().empty());
    EXPECT_EQ(computer->GetIPAddress(), MachineIPAddress());
    Framework.Unload("KORAL_Instrument_Mgr");
    EXPECT_FALSE(intZDInstrument::InstrumentServiceIsLoaded());
    // Once the service is unloaded the accessor raises 9009 instead of returning null. The
    // fixture's Mgr reference is still held here and is dropped in TearDown.
    EXPECT_EQ(ErrorNoOf([] { intZDInstrument::InstrumentManager(); }), 9009);
}

TEST_F(InstrumentManager, AComputerListsThePortsOfTheMachinesPortTable) {
    Table.Map("COM7", "/dev/null"); // any device that exists
    Table.Map("COM8", "/nonexistent/ttyUSB9");
    // A computer of its own, not the manager's, to show that the ports come from the machine's
    // table and not from what the manager has set up.
    Intf<IEMComputer> computer = Rtl::Supports<IEMComputer>(Make(&TEMComputer::StaticClass()));
    ASSERT_TRUE(computer);
    Intf<IIOPort> port = computer->GetPortByName("COM7");
    ASSERT_TRUE(port);
    EXPECT_EQ(port->GetName(), "COM7");
    // Being in the table is not enough: the mapped path must exist, otherwise no port is returned.
    EXPECT_FALSE(computer->GetPortByName("COM8"));
    auto names = std::make_unique<Rtl::TStringList>();
    computer->GetIOPortList(names.get());
    // Checks for presence, not for a fixed position, because the list may hold other ports of the
    // machine.
    EXPECT_GE(names->IndexOf("COM7"), 0);
    // rfind with start 0 can match only at the beginning, so it returns 0 for a name starting with
    // "COM" and npos for another. It is a prefix test without scanning the rest.
    for (int i = 0; i < names->Count(); ++i) EXPECT_EQ(names->Get(i).rfind("COM", 0), 0u) << names->Get(i);
}

TEST_F(InstrumentManager, EntityStateTable) {
    // Two rounds of request and answer, one for the successful connect and one for connecting
    // again at the end. The connects refused in between do not use up a round.
    TLinePeer peer("pty", {"expect:49", "send:" + Hex("ID-0042:A"), "expect:49", "send:" + Hex("ID-0042:A"), "hold"});
    Table.Map("COM5", peer.FirstLine());
    Intf<IEMInstrument> instrument = Line("COM5");
    std::vector<std::string> seen;
    instrument->SetOnStateChange([&](IEMInstrument*, TEMInstrumentState, TEMInstrumentState now) {
        seen.push_back(intZDInstrument::InstrumentStateName(now));
    });
    EXPECT_EQ(ErrorNoOf([&] { instrument->StartActivity(nullptr); }), 9106);
    EXPECT_EQ(ErrorNoOf([&] { instrument->ActivityEnded(nullptr); }), 9095);
    // Without a computer the connect fails with 9099, but only after the state has moved on, as
    // the next check shows.
    EXPECT_EQ(ErrorNoOf([&] { instrument->Connect(nullptr, nullptr, true, false, false); }), 9099);
    EXPECT_EQ(instrument->GetState(), isConnecting); // a failed connect stays connecting until Disconnect
    // Connecting is refused from the connecting state with 9096, the same number as from the
    // connected state further down. Disconnect is the way back.
    EXPECT_EQ(ErrorNoOf([&] { instrument->Connect(Mgr->GetComputer().get(), nullptr, true, false, false); }), 9096);
    instrument->Disconnect(true);
    EXPECT_EQ(instrument->GetState(), isDisconnected);
    // The manager drops an instrument's callbacks when it disconnects.
    EXPECT_EQ(seen, (std::vector<std::string>{"isConnecting", "isDisconnecting", "isDisconnected"}));
    seen.clear();
    instrument->SetOnStateChange([&](IEMInstrument*, TEMInstrumentState, TEMInstrumentState now) {
        seen.push_back(intZDInstrument::InstrumentStateName(now));
    });

    instrument->Connect(Mgr->GetComputer().get(), nullptr, true, false, false);
    EXPECT_TRUE(instrument->GetConnected());
    EXPECT_EQ(instrument->GetId(), "ID-0042");
    // The peer's text "ID-0042:A" is split into the id before the colon and the letter after it,
    // which selects "TnLineA".
    EXPECT_EQ(instrument->GetSubClass().get(), SubClass("TnLineA").get());
    EXPECT_EQ(instrument->GetLastConnectedComputer(),
              Mgr->GetComputer()->GetName() + " at " + Mgr->GetComputer()->GetIPAddress());
    EXPECT_EQ(ErrorNoOf([&] { instrument->Connect(Mgr->GetComputer().get(), nullptr, true, false, false); }), 9096);
    // Setting the name the port already has is accepted while connected; changing it is refused
    // with 9105.
    instrument->SetIOPortName("COM5");
    EXPECT_EQ(ErrorNoOf([&] { instrument->SetIOPortName("COM6"); }), 9105);
    std::string id;
    EXPECT_EQ(ErrorNoOf([&] { instrument->DetectOnPort("com5", id, nullptr, false); }), 9101);
    EXPECT_EQ(ErrorNoOf([&] { instrument->ActivityEnded(nullptr); }), 9095);
    instrument->StartActivity(nullptr);
    EXPECT_EQ(instrument->GetState(), isActive);
    EXPECT_EQ(ErrorNoOf([&] { instrument->StartActivity(nullptr); }), 9106);
    // The refusal must name the state that caused it, so that the reader of the message can tell
    // why the activity could not start.
    EXPECT_NE(TnTest::MessageOf<intZDInstrument::EInstrument>([&] { instrument->StartActivity(nullptr); })
                  .find("isActive"),
              std::string::npos);
    // Ending the activity returns the instrument to connected, not to disconnected; the recorded
    // states below show it.
    instrument->ActivityEnded(nullptr);
    // The known instrument of the connect.
    Intf<IEMKnownInstrument> known = Mgr->GetComputer()->GetKnownInstruments()->ById("ID-0042");
    ASSERT_TRUE(known);
    EXPECT_EQ(known->GetIOPortName(), "COM5");
    EXPECT_EQ(known->GetInstrument().get(), instrument.get());
    // Ids are matched with regard to case: "id-0042" does not find "ID-0042".
    EXPECT_EQ(Mgr->GetComputer()->GetKnownInstruments()->ById("id-0042").get(), nullptr);
    EXPECT_EQ(Impl->ConnectedSnapshot().size(), 1u);
    instrument->Disconnect(true);
    // The second disconnect does nothing. The state list below holds a single isDisconnecting and
    // a single isDisconnected.
    instrument->Disconnect(true);
    EXPECT_EQ(Impl->ConnectedSnapshot().size(), 0u);
    EXPECT_EQ(seen, (std::vector<std::string>{"isConnecting", "isConnected", "isActive", "isConnected",
                                               "isDisconnecting", "isDisconnected"}));
    // Connecting again after the disconnect refreshes the same known instrument.
    instrument->Connect(Mgr->GetComputer().get(), nullptr, true, false, false);
    EXPECT_EQ(Rtl::Supports<IEMList>(Mgr->GetComputer()->GetKnownInstruments())->GetCount(), 1);
    instrument->Disconnect(true);
}

TEST_F(InstrumentManager, Reservation) {
    Intf<IEMInstrument> instrument = Line("COM5");
    // The key is the proof of ownership: nonzero, and needed again to release the reservation.
    const std::uint32_t key = instrument->Reserve("first user");
    EXPECT_NE(key, 0u);
    EXPECT_TRUE(instrument->GetIsReserved());
    EXPECT_EQ(ErrorNoOf([&] { instrument->Reserve("second user"); }), 9103);
    // A wrong key is ignored without an error and the reservation stays. key + 1 differs from key
    // even if it wraps to 0.
    instrument->Release(key + 1);
    EXPECT_EQ(instrument->GetReservedBy(), "first user");
    instrument->Release(key);
    EXPECT_FALSE(instrument->GetIsReserved());
    EXPECT_NE(instrument->Reserve("second user"), 0u);
}

TEST_F(InstrumentManager, AsynchronousConnectRunsOnItsOwnThread) {
    TLinePeer peer("pty", {"expect:49", "send:" + Hex("ID-0077:B"), "hold"});
    Table.Map("COM5", peer.FirstLine());
    Intf<IEMInstrument> instrument = Line("COM5");
    // Returns before the line has answered; the fourth argument asks for the asynchronous connect.
    instrument->Connect(Mgr->GetComputer().get(), nullptr, true, true, false);
    // The connect thread's port work is served by the main loop while the main thread waits.
    // The connect's last step names the computer.
    for (int i = 0; i < 500 && instrument->GetLastConnectedComputer().empty(); ++i) {
        // Without serving the main loop here, the connect thread's port work would wait for a
        // thread that is itself waiting. The loop gives up after 500 rounds of 10 ms, about 5
        // seconds, and the assertion below then reports the state.
        Core::processPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(instrument->GetState(), isConnected);
    EXPECT_EQ(instrument->GetId(), "ID-0077");
    EXPECT_EQ(instrument->GetSubClass().get(), SubClass("TnLineB").get());
    EXPECT_EQ(Impl->ConnectedSnapshot().size(), 1u);
    instrument->Disconnect(true);
    EXPECT_EQ(Impl->ConnectedSnapshot().size(), 0u);
}

TEST_F(InstrumentManager, DetectionThroughTheDetectorChain) {
    TLinePeer peer("pty", {"expect:49", "send:" + Hex("ID-0042:B"), "hold"});
    Table.Map("COM5", peer.FirstLine());
    Intf<IEMInstrumentSubClass> found;
    std::string id;
    EXPECT_TRUE(Mgr->DetectInstrumentOnPort("COM5", nullptr, nullptr, intZDInstrument::iacError, found, id));
    EXPECT_EQ(id, "ID-0042");
    EXPECT_EQ(found.get(), SubClass("TnLineB").get());
    // Detection records its find too: the computer now knows the id with its port and sub-class,
    // although no instrument was connected by the caller.
    Intf<IEMKnownInstrument> known = Mgr->GetComputer()->GetKnownInstruments()->ById("ID-0042");
    ASSERT_TRUE(known);
    EXPECT_EQ(known->GetIOPortName(), "COM5");
    EXPECT_EQ(known->GetSubClass().get(), SubClass("TnLineB").get());

    // A port where the family identifies nothing.
    TLinePeer silent("pty", {"hold"});
    Table.Map("COM6", silent.FirstLine());
    // Both outputs hold old values here, the id "stale" and the sub-class from the first
    // detection, so the checks prove that a failed detection clears them.
    id = "stale";
    EXPECT_FALSE(Mgr->DetectInstrumentOnPort("COM6", nullptr, nullptr, intZDInstrument::iacError, found, id));
    EXPECT_EQ(id, "");
    EXPECT_FALSE(found);
    // An empty port name is an error with its own number, not a detection that finds nothing.
    EXPECT_EQ(ErrorNoOf([&] {
                  Mgr->DetectInstrumentOnPort("", nullptr, nullptr, intZDInstrument::iacError, found, id);
              }),
              9126);
}

TEST_F(InstrumentManager, DetectionRefusesAPortOpenElsewhere) {
    TLinePeer peer("pty", {"hold"});
    Table.Map("COM7", peer.FirstLine());
    Intf<IIOPort> port = IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
    port->SetName("COM7");
    // The port is added to the manager's computer, where the detector can see that it is already
    // open.
    Mgr->GetComputer()->AddIOPort(port.get());
    port->Open();
    auto detector = Rtl::Supports<IEMInstrumentDetector>(Mgr->GetInstrumentDetectorChain()->GetItems(0));
    Intf<IEMInstrumentSubClass> found;
    std::string id;
    // Called on the detector itself, without the manager. The port is named in lower case and
    // still recognised as the open "COM7", so port names are compared without regard to case.
    EXPECT_EQ(ErrorNoOf([&] { detector->Detect(found, "com7", nullptr, id); }), 9110);
    port->Close();
}

TEST_F(InstrumentManager, DetectionOnAConnectedInstrumentsPort) {
    // One answer only, and the connect uses it. A detection that went to the line would get
    // nothing, so the result below has to come from the connected instrument.
    TLinePeer peer("pty", {"expect:49", "send:" + Hex("ID-0042:A"), "hold"});
    Table.Map("COM5", peer.FirstLine());
    Intf<IEMInstrument> instrument = Line("COM5");
    instrument->Connect(Mgr->GetComputer().get(), nullptr, true, false, false);
    Intf<IEMInstrumentSubClass> found;
    std::string id;
    EXPECT_TRUE(Mgr->DetectInstrumentOnPort("COM5", nullptr, nullptr, intZDInstrument::iacAccept, found, id));
    EXPECT_EQ(id, "ID-0042");
    EXPECT_EQ(found.get(), SubClass("TnLineA").get());
    // The same port with iacError: now a connected instrument on it is a reason to refuse, with
    // 9128, where iacAccept took its identity.
    EXPECT_EQ(ErrorNoOf([&] {
                  Mgr->DetectInstrumentOnPort("COM5", nullptr, nullptr, intZDInstrument::iacError, found, id);
              }),
              9128);
    EXPECT_TRUE(instrument->GetConnected()); // the port was not touched
    instrument->Disconnect(true);
}

TEST_F(InstrumentManager, BeforeStartRunRefusesWhileAnActivityRuns) {
    TLinePeer peer("pty", {"expect:49", "send:" + Hex("ID-0042:A"), "hold"});
    Table.Map("COM5", peer.FirstLine());
    Intf<IEMInstrument> instrument = Line("COM5");
    // Passes the instrument's state changes on to the manager, whose busy count follows them: up
    // on entering isActive, down on leaving it.
    instrument->SetOnStateChange([this](IEMInstrument* s, TEMInstrumentState o, TEMInstrumentState n) {
        Impl->HandleInstStateChange(s, o, n);
    });
    instrument->Connect(Mgr->GetComputer().get(), nullptr, true, false, false);
    instrument->StartActivity(nullptr);
    EXPECT_EQ(Mgr->GetActiveCount(), 1);
    EXPECT_EQ(ErrorNoOf([&] { Mgr->BeforeStartRun(nullptr); }), 9124);
    // A change from a state to the same state is no transition and fails an assertion, so the
    // count cannot be raised twice for one activity this way.
    EXPECT_THROW(Impl->HandleInstStateChange(instrument.get(), isActive, isActive), Rtl::EAssertionFailed);
    // The refused BeforeStartRun must not leave the flag set, or the manager would keep reporting
    // a run that never began.
    EXPECT_FALSE(Mgr->GetRunStarting());
    instrument->ActivityEnded(nullptr);
    EXPECT_EQ(Mgr->GetActiveCount(), 0);
    // A second report of leaving the active state does not count below 0.
    Impl->HandleInstStateChange(instrument.get(), isActive, isConnected);
    EXPECT_EQ(Mgr->GetActiveCount(), 0);
    Mgr->BeforeStartRun(nullptr);
    EXPECT_TRUE(Mgr->GetRunStarting());
    Mgr->AfterStartRun(nullptr);
    EXPECT_FALSE(Mgr->GetRunStarting());
    // Removed before the disconnect, so the remaining state changes no longer reach the manager
    // through this handler.
    instrument->SetOnStateChange(nullptr);
    instrument->Disconnect(true);
}

TEST_F(InstrumentManager, BusyCountAndConnectedListFromManyThreads) {
    std::vector<Intf<IEMInstrument>> many;
    // The ports COM20 to COM23 are not mapped. Nothing is opened, since the test calls the
    // manager's bookkeeping directly.
    for (int i = 0; i < 4; ++i) many.push_back(Line("COM" + std::to_string(20 + i)));
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop changes it while the threads run;
    // the rest is captured by reference and outlives them thanks to the joins. Each thread works
    // with its own instrument.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // 4 threads with 200 rounds make 800 rises and 800 falls of the busy count. A lost
            // update on either side would leave the count off 0 or an instrument in the connected
            // list.
            for (int i = 0; i < 200; ++i) {
                Impl->InstrumentConnected(many[static_cast<std::size_t>(t)].get());
                Impl->HandleInstStateChange(nullptr, isConnected, isActive);
                Impl->HandleInstStateChange(nullptr, isActive, isConnected);
                Impl->InstrumentDisconnected(many[static_cast<std::size_t>(t)].get());
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(Mgr->GetActiveCount(), 0);
    EXPECT_EQ(Impl->ConnectedSnapshot().size(), 0u);
}

TEST_F(InstrumentManager, ListenersAreAddedAndRemoved) {
    struct TCounter {
        int Calls = 0;
        void On(IEMInstrument*) { ++Calls; }
    } counter;
    // The handler holds the address of the local counter, so it has to be removed before the test
    // ends.
    const auto handler = intZDInstrument::TInstStateChangeMethod::Bind<&TCounter::On>(&counter);
    // An unassigned method is not added and gives -1, the same value as removing a handler that is
    // not in the list.
    EXPECT_EQ(Mgr->AddInstStateChgHandler(intZDInstrument::TInstStateChangeMethod()), -1);
    EXPECT_EQ(Mgr->RemoveInstStateChgHandler(handler), -1);
    EXPECT_EQ(Mgr->AddInstStateChgHandler(handler), 0);
    Mgr->NotifyInstStateChg(nullptr);
    EXPECT_EQ(counter.Calls, 1);
    // Removal returns the position the handler had, here 0, and the notification after it leaves
    // the call count at 1.
    EXPECT_EQ(Mgr->RemoveInstStateChgHandler(handler), 0);
    Mgr->NotifyInstStateChg(nullptr);
    EXPECT_EQ(counter.Calls, 1);
    // Plain fields of the manager.
    EXPECT_FALSE(Mgr->GetOnGetDispatcher());
    // The handler itself returns a null dispatcher; the test looks only at whether one is
    // assigned.
    Mgr->SetOnGetDispatcher([] { return Intf<BaseRuntime::IQblDispatcherThread>(); });
    EXPECT_TRUE(Mgr->GetOnGetDispatcher());
    Mgr->SetRunStarting(true);
    EXPECT_TRUE(Mgr->GetRunStarting());
    Mgr->SetDetectingInstrument(true);
    EXPECT_TRUE(Mgr->GetDetectingInstrument());
    ASSERT_TRUE(Mgr->GetHostEnv());
    EXPECT_EQ(Mgr->GetHostEnv()->GetActiveCount(), 0);
    Intf<IEMList> chain = Rtl::Supports<IEMList>(Make(&TEMList::StaticClass()));
    // Replaces the chain holding the line detector with an empty list. The next test builds its
    // own manager, so this has no effect beyond this test.
    Mgr->SetInstrumentDetectorChain(chain.get());
    EXPECT_EQ(Mgr->GetInstrumentDetectorChain().get(), chain.get());
}

TEST_F(InstrumentManager, KnownInstrumentsGoToTheConfigurationAndBack) {
    Intf<IEMComputer> computer = Mgr->GetComputer();
    // Acquire finds or creates: the first call for an id makes the entry, a repeated call returns
    // the same object, and an empty id gives null.
    Intf<IEMKnownInstrument> first = computer->AcquireKnownInstrument(std::string("ID-1"));
    first->SetIOPortName("COM3");
    first->SetSubClass(SubClass("TnLineA").get());
    Intf<IEMKnownInstrument> second = computer->AcquireKnownInstrument(std::string("ID-2"));
    EXPECT_EQ(computer->AcquireKnownInstrument(std::string()).get(), nullptr);
    EXPECT_EQ(computer->AcquireKnownInstrument(std::string("ID-1")).get(), first.get());
    computer->SetActiveKnownInstrument(second.get());
    // Unloading writes the entries to the configuration and then empties the computer's list along
    // with its active entry.
    Impl->UnloadKnownInstruments();
    EXPECT_EQ(Rtl::Supports<IEMList>(computer->GetKnownInstruments())->GetCount(), 0);
    EXPECT_FALSE(computer->GetActiveKnownInstrument());

    Intf<IVodConfigFolder> folder = Mgr->GetConfiguration()->GetFolderByName("Computer");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->GetValueByName("ActiveInstrument"), "ID-2");
    Intf<IVodConfigFolder> list = folder->GetFolderByName("KnownInstruments");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetFolderCount(), 2);
    // The entries are stored in folders named by their position, "0" and "1", and the id is a
    // value inside the folder.
    EXPECT_EQ(list->GetFolders(0)->GetName(), "0");
    EXPECT_EQ(list->GetFolders(0)->GetValueByName("SubClass"), "TnLineA");
    EXPECT_EQ(list->GetFolders(0)->GetValueByName("IOPort"), "COM3");
    EXPECT_EQ(list->GetFolders(1)->GetValueByName("ID"), "ID-2");
    // The second entry has no sub-class, so the value is missing altogether instead of being
    // stored empty; -1 says the name was not found.
    EXPECT_EQ(list->GetFolders(1)->IndexOfValueName("SubClass"), -1);

    Impl->LoadKnownInstruments();
    Intf<IEMKnownInstrument> back = computer->GetKnownInstruments()->ById("ID-1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetIOPortName(), "COM3");
    // The configuration holds only the name "TnLineA"; loading turns it back into the manager's
    // own sub-class object.
    EXPECT_EQ(back->GetSubClass().get(), SubClass("TnLineA").get());
    EXPECT_EQ(NameOf(back.get()), "ID-1");
    ASSERT_TRUE(computer->GetActiveKnownInstrument());
    EXPECT_EQ(computer->GetActiveKnownInstrument()->GetID(), "ID-2");

    // Without known instruments the folder keeps no list and no active instrument.
    Rtl::Supports<IEMList>(computer->GetKnownInstruments())->Clear(false, true);
    Impl->UnloadKnownInstruments();
    // The earlier "ID-2" has to be removed and not merely left alone, otherwise the next load
    // would look for an active instrument that is no longer listed.
    EXPECT_EQ(folder->GetValueByName("ActiveInstrument"), "");
    EXPECT_FALSE(folder->GetFolderByName("KnownInstruments"));
    Impl->LoadKnownInstruments();
    EXPECT_FALSE(computer->GetActiveKnownInstrument());
}

TEST_F(InstrumentManager, SubClassesVersionsAndChannels) {
    struct Row {
        int Major, Minor;
        const char* Text;
        double Version;
    };
    // The number is the version text read as a decimal: 1 and 12 give "1.12" and 1.12, not 1 +
    // 12/10 = 2.2. Compared as numbers, 1.12 is therefore smaller than 1.5 although its minor
    // version is higher.
    for (const Row& r : {Row{1, 5, "1.5", 1.5}, Row{1, 12, "1.12", 1.12}, Row{2, 0, "2.0", 2.0}}) {
        Intf<IEMInstrumentSubClass> sub = Rtl::Supports<IEMInstrumentSubClass>(Make(&TEMInstrumentSubClass::StaticClass()));
        sub->SetMajorVersion(r.Major);
        sub->SetMinorVersion(r.Minor);
        EXPECT_EQ(sub->GetVersionString(), r.Text);
        EXPECT_DOUBLE_EQ(sub->GetVersion(), r.Version);
    }
    // 4 channels fit "TnLineA" alone, and no sub-class has 5. The two "TnVd" sub-classes, which
    // set no channels, appear in neither result.
    EXPECT_EQ(Mgr->SubClassesForChannel(4).size(), 1u);
    EXPECT_EQ(Mgr->SubClassesForChannel(5).size(), 0u);
    EXPECT_FALSE(Mgr->GetDefInstrumentSubClass());
}

TEST_F(InstrumentManager, StoredFormWithTheOlderKeys) {
    Intf<IEMInstrument> instrument = Line("COM4");
    instrument->SetId("ID-9");
    instrument->SetInstrumentVersion("3.1");
    instrument->SetSubClass(SubClass("TnLineB").get());
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(instrument.get(), true, true, false, 1);
    for (const char* key : {"InstrumentId", "InstrumentVersion", "SubClass", "IOPortName", "EmissionFilters"})
        EXPECT_NE(xml.find(key), std::string::npos) << key;
    // Starts on another port, so finding "COM4" afterwards proves that the value came from the
    // stored text.
    Intf<IEMInstrument> copy = Line("COM1");
    BaseStore::uZDXML::XMLStringToObject(xml, copy.get(), nullptr, true, false, true);
    EXPECT_EQ(copy->GetId(), "ID-9");
    EXPECT_EQ(copy->GetIOPortName(), "COM4");
    EXPECT_EQ(copy->GetSubClass().get(), SubClass("TnLineB").get());
    EXPECT_EQ(copy->GetInstrumentVersion(), "3.1");

    // The older keys: the sub-class under "InstrumentClass" and the port under "ioportname".
    std::string older = xml;
    // Replaces each occurrence and goes on searching behind the inserted text. With a hit at 10
    // and the 15 characters of "InstrumentClass", the next search starts at 25, so inserted text
    // is not examined again.
    auto swap = [&older](const std::string& from, const std::string& to) {
        for (std::size_t at = older.find(from); at != std::string::npos; at = older.find(from, at + to.size()))
            older.replace(at, from.size(), to);
    };
    // Changes the stored text of the same instrument, so the two forms differ in their keys and
    // the expected values stay the same.
    swap("SubClass", "InstrumentClass");
    swap("IOPortName", "ioportname");
    Intf<IEMInstrument> old = Line("COM2");
    BaseStore::uZDXML::XMLStringToObject(older, old.get(), nullptr, true, false, true);
    EXPECT_EQ(old->GetIOPortName(), "COM4");
    EXPECT_EQ(old->GetSubClass().get(), SubClass("TnLineB").get());
}

TEST_F(InstrumentManager, LogSessionRefusalsLeaveItInactive) {
    EXPECT_EQ(ErrorNoOf([] { Rtl::New<TInstrLogSession>(nullptr); }), 9116);
    // Without a store the session of a connecting instrument cannot start: the connect fails with it.
    Intf<IEMInstrument> instrument = Line("COM5", false);
    // "COM5" is not mapped in this test, yet the error is the session's 9121. Line was called with
    // detect mode off, which is what brings the log session and its need for a store into the
    // connect.
    EXPECT_EQ(ErrorNoOf([&] { instrument->Connect(Mgr->GetComputer().get(), nullptr, true, false, false); }), 9121);
    EXPECT_FALSE(instrument->GetLogSession()->GetActive());
    EXPECT_EQ(instrument->GetState(), isConnecting);
    instrument->Disconnect(true);
    EXPECT_EQ(instrument->GetState(), isDisconnected);
    // Only the main thread starts a session.
    int number = 0;
    // The error is caught and turned into a number inside the worker, because an exception leaving
    // a thread's function would end the program. The number is read only after the join.
    std::thread worker([&] { number = ErrorNoOf([&] { instrument->GetLogSession()->Start(); }); });
    worker.join();
    EXPECT_EQ(number, 9120);
    // An inactive session stops without any check.
    std::thread stopper([&] { instrument->GetLogSession()->Stop(true); });
    stopper.join();
    EXPECT_FALSE(instrument->GetLogSession()->GetActive());
}

TEST_F(InstrumentManager, AFinderOfThisLayerFindsNothing) {
    Intf<intZDInstrument::IInstrumentFinder> finder(
        static_cast<intZDInstrument::IInstrumentFinder*>(Rtl::New<TInstrumentFinder>()));
    finder->SetDefaultId("ID-1");
    finder->SetDefaultSubClass(SubClass("TnLineA").get());
    // 6 channels select "TnLineB" alone, the single entry checked below.
    finder->SetSubClasses(Mgr->SubClassesForChannel(6));
    // Execute reports no find and leaves the defaults and the sub-class list as they were set; the
    // found id stays empty.
    EXPECT_FALSE(finder->Execute());
    EXPECT_EQ(finder->GetDefaultId(), "ID-1");
    EXPECT_EQ(finder->GetDefaultSubClass().get(), SubClass("TnLineA").get());
    ASSERT_EQ(finder->GetSubClasses().size(), 1u);
    EXPECT_EQ(finder->GetSubClasses()[0].get(), SubClass("TnLineB").get());
    EXPECT_EQ(finder->GetFoundId(), "");
    EXPECT_FALSE(finder->GetFoundSubClass());
}

// ---- The controller-driven instrument, its connect activity and thread

TEST_F(InstrumentManager, ControllerDrivenInstrumentNamesItsSubClassFromItsControllersVersion) {
    struct Row {
        const char* Answer;
        const char* Id;
        const char* SubClass;
    };
    // The second device reports a version that no sub-class is named after. The connect still
    // succeeds and sets the id, but the sub-class stays unset.
    for (const Row& r : {Row{"SN-77;TnVdB", "SN-77", "TnVdB"}, Row{"SN-78;Unheard of", "SN-78", "(none)"}}) {
        SCOPED_TRACE(r.Answer);
        // Built anew in each round, so "VDev1" is withdrawn at the end of the first row and made
        // known again with the second answer.
        TVdDevice device("VDev1", r.Answer);
        Intf<IEMInstrument> vd = Rtl::Supports<IEMInstrument>(Make(&TVdInstrument::StaticClass()));
        vd->SetIOPortName("VDev1");
        vd->SetDetectModeEnabled(true);
        vd->Connect(Mgr->GetComputer().get(), nullptr, true, false, false);
        ASSERT_TRUE(vd->GetConnected());
        EXPECT_EQ(vd->GetId(), r.Id);
        EXPECT_EQ(NameOf(vd->GetSubClass().get()), r.SubClass);
        auto xrl = Rtl::Supports<intZDInstrument::IXRLInstrument>(vd);
        ASSERT_TRUE(xrl);
        // This reference keeps the controller alive past its instrument, so that its state can be
        // checked after the instrument is destroyed.
        Intf<intXRL::IController> controller = xrl->GetController();
        ASSERT_TRUE(controller);
        EXPECT_EQ(controller->GetState(), intXRL::csConnected);
        // Ready to run exactly when the controller says so.
        EXPECT_TRUE(vd->GetIsReadyToRun());
        dynamic_cast<TVdController*>(controller.get())->NotReady.store(true);
        EXPECT_FALSE(vd->GetIsReadyToRun());
        EXPECT_EQ(ErrorNoOf([&] { vd->CheckReadyToRun(); }), 9109);
        // Destroying the instrument while connected disconnects it (and its controller) first. (The manager's
        // connected list and the known instrument let it go first.)
        Impl->InstrumentDisconnected(vd.get());
        // The known instrument holds a reference as well. While it or the manager's connected list
        // kept one, clearing the variables below would not destroy the instrument.
        Mgr->GetComputer()->GetKnownInstruments()->ById(r.Id)->SetInstrument(nullptr);
        EXPECT_TRUE(vd->GetConnected());
        vd = nullptr;
        // vd and xrl are two references to one object, so it is destroyed here, when the second of
        // them goes.
        xrl = nullptr;
        EXPECT_EQ(controller->GetState(), intXRL::csDisconnected);
        // The instrument must take its callback off the controller, which outlives it here; a
        // later state change would otherwise call into a destroyed object.
        EXPECT_FALSE(controller->GetOnActivityStateChange());
    }
}

TEST_F(InstrumentManager, ControllerDrivenInstrumentsConnectAsynchronouslyThroughTheirConnectActivity) {
    TVdDevice device("VDev2", "SN-90;TnVdA");
    Intf<IEMInstrument> vd = Rtl::Supports<IEMInstrument>(Make(&TVdInstrument::StaticClass()));
    vd->SetIOPortName("VDev2");
    vd->SetDetectModeEnabled(true);
    vd->Connect(Mgr->GetComputer().get(), nullptr, true, true, false);
    for (int i = 0; i < 500 && vd->GetLastConnectedComputer().empty(); ++i) {
        Core::processPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(vd->GetState(), isConnected);
    EXPECT_EQ(vd->GetId(), "SN-90");
    EXPECT_EQ(NameOf(vd->GetSubClass().get()), "TnVdA");
    vd->Disconnect(true);

    // Only controller-driven instruments connect through the activity.
    Intf<IEMInstrument> plain = Rtl::Supports<IEMInstrument>(Make(&TBareInstrument::StaticClass()));
    EXPECT_EQ(ErrorNoOf([&] { plain->Connect(Mgr->GetComputer().get(), nullptr, true, true, false); }), 9129);
    // The activity's constructor makes the same refusal on its own, so the rule holds for callers
    // that do not come through Connect.
    EXPECT_EQ(ErrorNoOf([&] {
                  Rtl::New<TInstrConnectActivity>(plain.get(), Mgr->GetComputer().get(), nullptr, false, false);
              }),
              9129);
    // A family must make its controller.
    EXPECT_EQ(ErrorNoOf([&] { Make(&TNoControllerInstrument::StaticClass()); }), 9115);
}

TEST_F(InstrumentManager, ConnectActivityRunsItsConnectAndFollowsIgnoreErrors) {
    // "COM9" is not mapped and does not need to be: the handler given to the activity stands in
    // for the connect.
    Intf<IEMInstrument> instrument = Line("COM9");
    struct Row {
        bool Assigned, Fails, IgnoreErrors;
        int Calls;
        bool Raises;
    };
    // The rows are: no handler, so Execute does nothing; a handler that succeeds; one that fails
    // and whose error comes through; and one that fails while errors are ignored, so it is called
    // but nothing is raised.
    for (const Row& r : {Row{false, false, false, 0, false}, Row{true, false, false, 1, false},
                         Row{true, true, false, 1, true}, Row{true, true, true, 1, false}}) {
        SCOPED_TRACE(std::to_string(r.Assigned) + std::to_string(r.Fails) + std::to_string(r.IgnoreErrors));
        Intf<intZDInstrument::IInstrConnectActivity> activity(
            static_cast<intZDInstrument::IInstrConnectActivity*>(Rtl::New<TInstrConnectActivity>(
                instrument.get(), Mgr->GetComputer().get(), nullptr, true, r.IgnoreErrors)));
        EXPECT_EQ(activity->GetInstrument().get(), Rtl::Supports<intZDInstrument::IXRLInstrument>(instrument).get());
        int calls = 0;
        bool update = false;
        if (r.Assigned)
            activity->SetOnExecuteConnect([&](IEMComputer* computer, BaseRuntime::IQblDispatcherThread*, bool u) {
                ++calls;
                // Copied out to show that the true given to the activity's constructor as its
                // fourth argument arrives at the handler.
                update = u;
                EXPECT_EQ(computer, Mgr->GetComputer().get());
                if (r.Fails) throw intZDInstrument::EInstrument("no line", 9000, NelkoES_Warning);
            });
        bool raised = false;
        try {
            activity->Execute(nullptr);
        } catch (const intZDInstrument::EInstrument&) {
            raised = true;
        }
        EXPECT_EQ(calls, r.Calls);
        EXPECT_EQ(raised, r.Raises);
        if (r.Calls) {
            EXPECT_TRUE(update);
        }
    }
}

TEST_F(InstrumentManager, ConnectThreadConnectsOnceAndSwallowsErrors) {
    // Without an instrument the thread ends at once.
    auto* idle = Rtl::New<TInstrumentConnectThread>(nullptr, Mgr->GetComputer().get());
    EXPECT_FALSE(idle->GetInstrument());
    idle->Resume();
    idle->WaitFor();
    idle->Free();

    TLinePeer peer("pty", {"expect:49", "send:" + Hex("ID-0055:A"), "hold"});
    Table.Map("COM5", peer.FirstLine());
    Intf<IEMInstrument> instrument = Line("COM5");
    auto* thread = Rtl::New<TInstrumentConnectThread>(instrument.get(), Mgr->GetComputer().get());
    EXPECT_EQ(thread->GetInstrument().get(), instrument.get());
    thread->Resume();
    std::uint32_t code = 0;
    // Waits in short slices and serves the main loop between them, since the thread's port work
    // runs there. One long WaitFor would block the very thread the connect depends on.
    for (int i = 0; i < 1000 && !thread->WaitFor(10, code); ++i) Core::processPending();
    thread->WaitFor();
    thread->Free();
    EXPECT_EQ(instrument->GetState(), isConnected);
    EXPECT_EQ(instrument->GetId(), "ID-0055");
    instrument->Disconnect(true);
    // A second connect on a line where nothing answers: swallowed, the instrument is left connecting.
    TLinePeer silent("pty", {"hold"});
    Table.Map("COM6", silent.FirstLine());
    Intf<IEMInstrument> other = Line("COM6");
    auto* failing = Rtl::New<TInstrumentConnectThread>(other.get(), Mgr->GetComputer().get());
    failing->Resume();
    for (int i = 0; i < 1000 && !failing->WaitFor(10, code); ++i) Core::processPending();
    failing->WaitFor();
    failing->Free();
    // The thread ends normally although its connect failed; the state is the only trace of the
    // failure, and Disconnect is needed to clear it.
    EXPECT_EQ(other->GetState(), isConnecting);
    other->Disconnect(true);
}

TEST_F(InstrumentManager, DetectionThroughAnInstrumentObject) {
    Intf<IEMInstrumentSubClass> found;
    std::string id = "stale";
    EXPECT_EQ(ErrorNoOf([&] {
                  Mgr->DetectInstrumentOnPort(nullptr, nullptr, intZDInstrument::iacAccept, false, found, id);
              }),
              9127);
    // Two rounds for two connects: the first detection, which disconnects again, and the second,
    // which keeps the connection. The detections through the probe find the connected instrument
    // and use no answer.
    TLinePeer peer("pty", {"expect:49", "send:" + Hex("ID-0101:B"), "expect:49", "send:" + Hex("ID-0101:B"), "hold"});
    Table.Map("COM5", peer.FirstLine());
    Intf<IEMInstrument> instrument = Line("COM5");
    // The argument before the outputs decides whether the instrument stays connected after a find;
    // with false it is disconnected again.
    EXPECT_TRUE(Mgr->DetectInstrumentOnPort(instrument.get(), nullptr, intZDInstrument::iacAccept, false, found, id));
    EXPECT_EQ(id, "ID-0101");
    EXPECT_EQ(found.get(), SubClass("TnLineB").get());
    EXPECT_EQ(instrument->GetState(), isDisconnected);
    // Kept connected, then found on the connected instrument's port without touching it.
    EXPECT_TRUE(Mgr->DetectInstrumentOnPort(instrument.get(), nullptr, intZDInstrument::iacAccept, true, found, id));
    EXPECT_TRUE(instrument->GetConnected());
    // A second instrument on the same port. It takes the id of the connected one and never leaves
    // the disconnected state.
    Intf<IEMInstrument> probe = Line("COM5");
    EXPECT_TRUE(Mgr->DetectInstrumentOnPort(probe.get(), nullptr, intZDInstrument::iacAccept, false, found, id));
    EXPECT_EQ(id, "ID-0101");
    EXPECT_EQ(probe->GetState(), isDisconnected);
    EXPECT_EQ(ErrorNoOf([&] {
                  Mgr->DetectInstrumentOnPort(probe.get(), nullptr, intZDInstrument::iacError, false, found, id);
              }),
              9128);
    instrument->Disconnect(true);
    // Where nothing answers, neither the connect nor the chain finds anything.
    TLinePeer silent("pty", {"hold"});
    Table.Map("COM6", silent.FirstLine());
    Intf<IEMInstrument> nobody = Line("COM6");
    // Here the instrument's own connect fails and the chain is tried as well. Afterwards the
    // outputs are cleared and the instrument is back to disconnected, not left connecting.
    EXPECT_FALSE(Mgr->DetectInstrumentOnPort(nobody.get(), nullptr, intZDInstrument::iacAccept, false, found, id));
    EXPECT_EQ(id, "");
    EXPECT_FALSE(found);
    EXPECT_EQ(nobody->GetState(), isDisconnected);
}

TEST_F(InstrumentManager, KnownInstrumentsAreValidatedWhereTheComputerRemembersThem) {
    // Three answers: one for the first validation, one for the entry expected elsewhere, one for
    // the connect of the running instrument. Validating the running instrument takes none.
    TLinePeer peer("pty", {"expect:49", "send:" + Hex("ID-0200:A"), "expect:49", "send:" + Hex("ID-0200:A"),
                           "expect:49", "send:" + Hex("ID-0200:A"), "hold"});
    Table.Map("COM5", peer.FirstLine());
    Intf<IEMComputer> computer = Mgr->GetComputer();
    Intf<IEMKnownInstrument> known = computer->AcquireKnownInstrument(std::string("ID-0200"));
    known->SetIOPortName("COM5");
    Intf<IEMKnownInstrument> validated;
    EXPECT_TRUE(Mgr->ValidateKnownInstrument(known.get(), validated, nullptr));
    EXPECT_EQ(validated.get(), known.get());
    // The entry was created with an id and a port only; validation filled in the sub-class from
    // what answered.
    EXPECT_EQ(known->GetSubClass().get(), SubClass("TnLineA").get());

    // Another instrument answers where this one was remembered: the other's entry is updated.
    Intf<IEMKnownInstrument> moved = computer->AcquireKnownInstrument(std::string("ID-0300"));
    moved->SetIOPortName("COM5");
    // False means that "ID-0300" was not found on its port. The output is still set, to the entry
    // of "ID-0200", which did answer, so a caller has to look at both.
    EXPECT_FALSE(Mgr->ValidateKnownInstrument(moved.get(), validated, nullptr));
    ASSERT_TRUE(validated);
    EXPECT_EQ(validated->GetID(), "ID-0200");
    EXPECT_EQ(validated.get(), known.get());

    // A running instrument is rebound without being touched.
    Intf<IEMInstrument> running = Line("COM5");
    running->Connect(computer.get(), nullptr, true, false, false);
    running->StartActivity(nullptr);
    // Binds the entry to the running instrument, so validation can take its word instead of asking
    // the line while an activity is under way.
    known->SetInstrument(running.get());
    EXPECT_TRUE(Mgr->ValidateKnownInstrument(known.get(), validated, nullptr));
    EXPECT_EQ(running->GetState(), isActive);
    EXPECT_EQ(validated->GetInstrument().get(), running.get());
    running->ActivityEnded(nullptr);
    running->Disconnect(true);

    // Nothing on the port: not validated.
    TLinePeer silent("pty", {"hold"});
    Table.Map("COM6", silent.FirstLine());
    Intf<IEMKnownInstrument> lost = computer->AcquireKnownInstrument(std::string("ID-0400"));
    lost->SetIOPortName("COM6");
    EXPECT_FALSE(Mgr->ValidateKnownInstrument(lost.get(), validated, nullptr));
    // The output still held the entry from the previous call; a validation that finds nothing sets
    // it to null.
    EXPECT_FALSE(validated);
}

TEST_F(InstrumentManager, EntityHooksOfTheBase) {
    Intf<IEMInstrument> instrument = Rtl::Supports<IEMInstrument>(Make(&TBareInstrument::StaticClass()));
    EXPECT_FALSE(instrument->GetContainer());
    EXPECT_FALSE(instrument->GetSampleContainer());
    EXPECT_EQ(instrument->CreateSelfTestThread(), nullptr);
    EXPECT_EQ(instrument->GetBackUpExpID(), "");
    EXPECT_FALSE(instrument->GetBackUpReady());
    // Without a sub-class the run thread is refused with 9097. Once a sub-class is set below, the
    // same call gets further and fails an assertion in the base.
    EXPECT_EQ(ErrorNoOf([&] { instrument->CreateRunThread(nullptr); }), 9097);
    EXPECT_EQ(ErrorNoOf([&] { instrument->GetErrorLog(); }), 9107);
    instrument->SetSubClass(SubClass("TnLineA").get());
    EXPECT_THROW(instrument->CreateRunThread(nullptr), Rtl::EAssertionFailed);
    // ErrorNoOf gives 0 when nothing was raised: the base instrument has no objection to running.
    EXPECT_EQ(ErrorNoOf([&] { instrument->CheckReadyToRun(); }), 0);
    // A new instrument's operation log is named by its id and marks nothing modified.
    instrument->SetId("ID-7");
    // The instrument is cleared of changes first, so the checks below show whether making the log
    // marks it as modified.
    Rtl::Supports<IEMRoot>(instrument)->ClearModified();
    Intf<IEMOperationLog> log = instrument->GetOperationLog();
    ASSERT_TRUE(log);
    // The log is created on the first request and kept; the second request returns the same
    // object.
    EXPECT_EQ(log.get(), instrument->GetOperationLog().get());
    EXPECT_EQ(NameOf(log.get()), "ID-7 Operation Log");
    EXPECT_FALSE(Rtl::Supports<IEMRoot>(log)->GetIsModified());
    EXPECT_FALSE(Rtl::Supports<IEMRoot>(instrument)->GetIsModified());
    // Not connected: the log is not active even with an active item.
    auto* entity = dynamic_cast<TEMInstrument*>(Rtl::Supports<IEMRoot>(instrument)->GetObject());
    EXPECT_FALSE(entity->OperationLogIsActive());
    // The message article carries the instrument and the message under the instrument's author.
    Intf<BaseRuntime::IPubArticle> article = entity->CreateInstrumentMessageArticle("ART_INSTR_MSG", "Lid open");
    auto message = Rtl::Supports<intZDInstrument::IInstrumentMessageArticle>(article);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetMessage(), "Lid open");
    EXPECT_EQ(message->GetInstrument().get(), instrument.get());
    EXPECT_EQ(article->GetName(), "ART_INSTR_MSG");
    EXPECT_EQ(article->GetAuthor(), intZDInstrument::AUT_INSTRUMENT);
    // Without an instruments folder a first save of a log is refused (9104) and there is nothing to compare with.
    Intf<BaseStore::IPersistenceMgr> noFolders(static_cast<BaseStore::IPersistenceMgr*>(Rtl::New<TNoFolderMgr>()));
    Intf<IEMRoot> errorLog = Make(&InstrumentFamily::TFamilyErrorLog::StaticClass());
    // Marks the log as changed. SaveLog passes over an unmodified log, so without this the refusal
    // with 9104 would not be reached.
    errorLog->Modified(errorLog.get(), std::string(), mtUpdate);
    std::string uid;
    EXPECT_EQ(ErrorNoOf([&] { entity->SaveLog(noFolders.get(), errorLog.get(), uid); }), 9104);
    EXPECT_EQ(uid, "");
    errorLog->ClearModified();
    entity->SaveLog(noFolders.get(), errorLog.get(), uid); // an unmodified log is not stored
    Intf<IEMInstrument> other;
    EXPECT_FALSE(instrument->InstrumentIdAlreadyExists(noFolders.get(), other));
    EXPECT_FALSE(other);
    // Assignment copies the identity, port and sub-class.
    Intf<IEMInstrument> copy = Rtl::Supports<IEMInstrument>(Make(&TBareInstrument::StaticClass()));
    instrument->SetIOPortName("COM8");
    // Assignment goes through the persistence interface of both objects. The sub-class is shared,
    // not duplicated: the copy refers to the manager's own entry.
    Rtl::Supports<IIntfPersistent>(copy)->AssignIntf(Rtl::Supports<IIntfPersistent>(instrument).get());
    EXPECT_EQ(copy->GetId(), "ID-7");
    EXPECT_EQ(copy->GetIOPortName(), "COM8");
    EXPECT_EQ(copy->GetSubClass().get(), SubClass("TnLineA").get());
}

} // namespace InstrumentManagerTests
