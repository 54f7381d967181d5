// The instrument manager service loaded by the service manager, with an instrument family of the tests whose
// instrument identifies itself over a serial port on a LinePeer pseudo-terminal: the entity's states and
// reservation, detection through the detector chain, the busy count, the known instruments in the configuration,
// sub-classes, the computer and the stored form of an instrument.

#include "instrument/impInstrumentMgr.h"
#include "instrument/impZDInstrumentEntity.h"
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

#include <chrono>
#include <thread>

namespace InstrumentManagerTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace DeviceModel;
using namespace DeviceModel::impZDInstrument;
using LinePeerTesting::TLinePeer;
using Rtl::Intf;
using TnTest::ErrorNoOf;

// "ID-0042:A" as the line instrument answers "I": its id, a colon and the letter of its sub-class.
std::string Hex(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The instrument of the tests' line family: opens its port, asks "I" and takes id and sub-class from the answer;
// a port where nothing answers identifies nothing.
class TLineInstrument : public TEMInstrument {
    TN_CLASS(TLineInstrument, TEMInstrument)
protected:
    void DoConnect() override {
        Intf<IIOPort> port = IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
        port->SetName(GetIOPortName());
        port->Open();
        SetIOPort(port.get());
        auto expect = Rtl::As<IExpectedReturnStrategy>(port->CreateWriteStrategy("ExpectReturn", 1500));
        expect->SetExpected("ID-????:?");
        try {
            port->Write(std::string("I"), expect.get());
        } catch (const EIOPort&) {
            port->Close();
            SetIOPort(nullptr);
            throw intZDInstrument::EUnableToIdentifySubclass("Nothing identified itself on the port.", 9000,
                                                              NelkoES_Warning);
        }
        const std::string answer = expect->GetReturnedValue();
        SetId(answer.substr(0, 7));
        auto subClasses = intZDInstrument::InstrumentManager()->GetInstrumentSubClasses();
        SetSubClass(Rtl::Supports<IEMInstrumentSubClass>(subClasses->ByObjectName("TnLine" + answer.substr(8, 1))).get());
    }
    void DoDisconnect(bool) override {
        if (Intf<IIOPort> port = GetIOPort()) port->Close();
        SetIOPort(nullptr);
    }
    Intf<IEMInstrumentErrorLog> InstantiateErrorLog() override {
        return Rtl::Supports<IEMInstrumentErrorLog>(intDUDuvModelSvc::ExpModel()->CreateObject(
            &InstrumentFamily::TFamilyErrorLog::StaticClass(), AsEMRoot(), std::string()));
    }
};

class TLineDetector : public TEMInstrumentDetector {
    TN_CLASS(TLineDetector, TEMInstrumentDetector)
public:
    Intf<IEMInstrument> CreateInstrumentObject() override {
        return Rtl::Supports<IEMInstrument>(
            intDUDuvModelSvc::ExpModel()->CreateObject(&TLineInstrument::StaticClass(), nullptr, std::string()));
    }
};

const Rtl::TClassRegistrar RegisterLineInstrument(TLineInstrument::StaticClass());
const Rtl::TClassRegistrar RegisterLineDetector(TLineDetector::StaticClass());

class InstrumentManager : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.N.Configuration =
            Intf<INelkoConfiguration>(static_cast<INelkoConfiguration*>(Rtl::New<TNelkoConfiguration>()));
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        Framework.Manager->AfterLoad();
        Mgr = Rtl::Supports<intZDInstrument::IInstrumentManager>(Framework.Load("KORAL_Instrument_Mgr"));
        ASSERT_TRUE(Mgr);
        Impl = dynamic_cast<TInstrumentManager*>(
            static_cast<BaseRuntime::IService*>(static_cast<intZDInstrument::IInstrumentManager*>(Mgr.get())));
        ASSERT_TRUE(Impl);
        for (const char* letter : {"A", "B"}) {
            Intf<IEMRoot> sub = Make(&TEMInstrumentSubClass::StaticClass());
            Rtl::Supports<IEMNamedObject>(sub)->SetName(std::string("TnLine") + letter);
            Rtl::Supports<IEMInstrumentSubClass>(sub)->SetChannels(letter[0] == 'A' ? 4 : 6);
            Mgr->GetInstrumentSubClasses()->Add(sub.get(), false);
        }
        Mgr->AddDetector(Rtl::Supports<IEMInstrumentDetector>(Make(&TLineDetector::StaticClass())).get());
    }
    void TearDown() override {
        Instruments.clear();
        Impl = nullptr;
        Mgr = nullptr;
    }
    static Intf<IEMRoot> Make(Rtl::TClass cls) {
        return intDUDuvModelSvc::ExpModel()->CreateObject(cls, nullptr, std::string());
    }
    // A line instrument on the port; probes (detect mode) need no store.
    Intf<IEMInstrument> Line(const std::string& port, bool detect = true) {
        auto instrument = Rtl::Supports<IEMInstrument>(Make(&TLineInstrument::StaticClass()));
        instrument->SetIOPortName(port);
        instrument->SetDetectModeEnabled(detect);
        Instruments.push_back(instrument);
        return instrument;
    }
    Intf<IEMInstrumentSubClass> SubClass(const std::string& name) {
        return Rtl::Supports<IEMInstrumentSubClass>(Mgr->GetInstrumentSubClasses()->ByObjectName(name));
    }
    static std::string NameOf(Rtl::IInterface* obj) {
        return obj ? Rtl::Supports<IEMNamedObject>(Intf<Rtl::IInterface>(obj))->GetName() : std::string("(none)");
    }

    TnTest::TServiceHarness Framework;
    Intf<intZDInstrument::IInstrumentManager> Mgr;
    TInstrumentManager* Impl = nullptr;
    LinePeerTesting::TPortTable Table;
    std::vector<Intf<IEMInstrument>> Instruments;
};

TEST_F(InstrumentManager, IsTheServiceOfItsAliasAndHoldsTheComputer) {
    EXPECT_TRUE(intZDInstrument::InstrumentServiceIsLoaded());
    EXPECT_EQ(intZDInstrument::InstrumentManager().get(), Mgr.get());
    Intf<IEMComputer> computer = Mgr->GetComputer();
    ASSERT_TRUE(computer);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(computer->GetName(), host);
    EXPECT_FALSE(computer->GetIPAddress().empty());
    EXPECT_EQ(computer->GetIPAddress(), MachineIPAddress());
    Framework.Unload("KORAL_Instrument_Mgr");
    EXPECT_FALSE(intZDInstrument::InstrumentServiceIsLoaded());
    EXPECT_EQ(ErrorNoOf([] { intZDInstrument::InstrumentManager(); }), 9009);
}

TEST_F(InstrumentManager, EntityStateTable) {
    TLinePeer peer("pty", {"expect:49", "send:" + Hex("ID-0042:A"), "expect:49", "send:" + Hex("ID-0042:A"), "hold"});
    Table.Map("COM5", peer.FirstLine());
    Intf<IEMInstrument> instrument = Line("COM5");
    std::vector<std::string> seen;
    instrument->SetOnStateChange([&](IEMInstrument*, TEMInstrumentState, TEMInstrumentState now) {
        seen.push_back(intZDInstrument::InstrumentStateName(now));
    });
    EXPECT_EQ(ErrorNoOf([&] { instrument->StartActivity(nullptr); }), 9106);
    EXPECT_EQ(ErrorNoOf([&] { instrument->ActivityEnded(nullptr); }), 9095);
    EXPECT_EQ(ErrorNoOf([&] { instrument->Connect(nullptr, nullptr, true, false, false); }), 9099);
    EXPECT_EQ(instrument->GetState(), isConnecting); // a failed connect stays connecting until Disconnect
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
    EXPECT_EQ(instrument->GetSubClass().get(), SubClass("TnLineA").get());
    EXPECT_EQ(instrument->GetLastConnectedComputer(),
              Mgr->GetComputer()->GetName() + " at " + Mgr->GetComputer()->GetIPAddress());
    EXPECT_EQ(ErrorNoOf([&] { instrument->Connect(Mgr->GetComputer().get(), nullptr, true, false, false); }), 9096);
    instrument->SetIOPortName("COM5");
    EXPECT_EQ(ErrorNoOf([&] { instrument->SetIOPortName("COM6"); }), 9105);
    std::string id;
    EXPECT_EQ(ErrorNoOf([&] { instrument->DetectOnPort("com5", id, nullptr, false); }), 9101);
    EXPECT_EQ(ErrorNoOf([&] { instrument->ActivityEnded(nullptr); }), 9095);
    instrument->StartActivity(nullptr);
    EXPECT_EQ(instrument->GetState(), isActive);
    EXPECT_EQ(ErrorNoOf([&] { instrument->StartActivity(nullptr); }), 9106);
    EXPECT_NE(TnTest::MessageOf<intZDInstrument::EInstrument>([&] { instrument->StartActivity(nullptr); })
                  .find("isActive"),
              std::string::npos);
    instrument->ActivityEnded(nullptr);
    // The known instrument of the connect.
    Intf<IEMKnownInstrument> known = Mgr->GetComputer()->GetKnownInstruments()->ById("ID-0042");
    ASSERT_TRUE(known);
    EXPECT_EQ(known->GetIOPortName(), "COM5");
    EXPECT_EQ(known->GetInstrument().get(), instrument.get());
    EXPECT_EQ(Mgr->GetComputer()->GetKnownInstruments()->ById("id-0042").get(), nullptr);
    EXPECT_EQ(Impl->ConnectedSnapshot().size(), 1u);
    instrument->Disconnect(true);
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
    const std::uint32_t key = instrument->Reserve("first user");
    EXPECT_NE(key, 0u);
    EXPECT_TRUE(instrument->GetIsReserved());
    EXPECT_EQ(ErrorNoOf([&] { instrument->Reserve("second user"); }), 9103);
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
    instrument->Connect(Mgr->GetComputer().get(), nullptr, true, true, false);
    // The connect thread's port work is served by the main loop while the main thread waits.
    // The connect's last step names the computer.
    for (int i = 0; i < 500 && instrument->GetLastConnectedComputer().empty(); ++i) {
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
    Intf<IEMKnownInstrument> known = Mgr->GetComputer()->GetKnownInstruments()->ById("ID-0042");
    ASSERT_TRUE(known);
    EXPECT_EQ(known->GetIOPortName(), "COM5");
    EXPECT_EQ(known->GetSubClass().get(), SubClass("TnLineB").get());

    // A port where the family identifies nothing.
    TLinePeer silent("pty", {"hold"});
    Table.Map("COM6", silent.FirstLine());
    id = "stale";
    EXPECT_FALSE(Mgr->DetectInstrumentOnPort("COM6", nullptr, nullptr, intZDInstrument::iacError, found, id));
    EXPECT_EQ(id, "");
    EXPECT_FALSE(found);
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
    Mgr->GetComputer()->AddIOPort(port.get());
    port->Open();
    auto detector = Rtl::Supports<IEMInstrumentDetector>(Mgr->GetInstrumentDetectorChain()->GetItems(0));
    Intf<IEMInstrumentSubClass> found;
    std::string id;
    EXPECT_EQ(ErrorNoOf([&] { detector->Detect(found, "com7", nullptr, id); }), 9110);
    port->Close();
}

TEST_F(InstrumentManager, DetectionOnAConnectedInstrumentsPort) {
    TLinePeer peer("pty", {"expect:49", "send:" + Hex("ID-0042:A"), "hold"});
    Table.Map("COM5", peer.FirstLine());
    Intf<IEMInstrument> instrument = Line("COM5");
    instrument->Connect(Mgr->GetComputer().get(), nullptr, true, false, false);
    Intf<IEMInstrumentSubClass> found;
    std::string id;
    EXPECT_TRUE(Mgr->DetectInstrumentOnPort("COM5", nullptr, nullptr, intZDInstrument::iacAccept, found, id));
    EXPECT_EQ(id, "ID-0042");
    EXPECT_EQ(found.get(), SubClass("TnLineA").get());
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
    instrument->SetOnStateChange([this](IEMInstrument* s, TEMInstrumentState o, TEMInstrumentState n) {
        Impl->HandleInstStateChange(s, o, n);
    });
    instrument->Connect(Mgr->GetComputer().get(), nullptr, true, false, false);
    instrument->StartActivity(nullptr);
    EXPECT_EQ(Mgr->GetActiveCount(), 1);
    EXPECT_EQ(ErrorNoOf([&] { Mgr->BeforeStartRun(nullptr); }), 9124);
    EXPECT_THROW(Impl->HandleInstStateChange(instrument.get(), isActive, isActive), Rtl::EAssertionFailed);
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
    instrument->SetOnStateChange(nullptr);
    instrument->Disconnect(true);
}

TEST_F(InstrumentManager, BusyCountAndConnectedListFromManyThreads) {
    std::vector<Intf<IEMInstrument>> many;
    for (int i = 0; i < 4; ++i) many.push_back(Line("COM" + std::to_string(20 + i)));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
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
    const auto handler = intZDInstrument::TInstStateChangeMethod::Bind<&TCounter::On>(&counter);
    EXPECT_EQ(Mgr->AddInstStateChgHandler(intZDInstrument::TInstStateChangeMethod()), -1);
    EXPECT_EQ(Mgr->RemoveInstStateChgHandler(handler), -1);
    EXPECT_EQ(Mgr->AddInstStateChgHandler(handler), 0);
    Mgr->NotifyInstStateChg(nullptr);
    EXPECT_EQ(counter.Calls, 1);
    EXPECT_EQ(Mgr->RemoveInstStateChgHandler(handler), 0);
    Mgr->NotifyInstStateChg(nullptr);
    EXPECT_EQ(counter.Calls, 1);
}

TEST_F(InstrumentManager, KnownInstrumentsGoToTheConfigurationAndBack) {
    Intf<IEMComputer> computer = Mgr->GetComputer();
    Intf<IEMKnownInstrument> first = computer->AcquireKnownInstrument(std::string("ID-1"));
    first->SetIOPortName("COM3");
    first->SetSubClass(SubClass("TnLineA").get());
    Intf<IEMKnownInstrument> second = computer->AcquireKnownInstrument(std::string("ID-2"));
    EXPECT_EQ(computer->AcquireKnownInstrument(std::string()).get(), nullptr);
    EXPECT_EQ(computer->AcquireKnownInstrument(std::string("ID-1")).get(), first.get());
    computer->SetActiveKnownInstrument(second.get());
    Impl->UnloadKnownInstruments();
    EXPECT_EQ(Rtl::Supports<IEMList>(computer->GetKnownInstruments())->GetCount(), 0);
    EXPECT_FALSE(computer->GetActiveKnownInstrument());

    Intf<IVodConfigFolder> folder = Mgr->GetConfiguration()->GetFolderByName("Computer");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->GetValueByName("ActiveInstrument"), "ID-2");
    Intf<IVodConfigFolder> list = folder->GetFolderByName("KnownInstruments");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetFolderCount(), 2);
    EXPECT_EQ(list->GetFolders(0)->GetName(), "0");
    EXPECT_EQ(list->GetFolders(0)->GetValueByName("SubClass"), "TnLineA");
    EXPECT_EQ(list->GetFolders(0)->GetValueByName("IOPort"), "COM3");
    EXPECT_EQ(list->GetFolders(1)->GetValueByName("ID"), "ID-2");
    EXPECT_EQ(list->GetFolders(1)->IndexOfValueName("SubClass"), -1);

    Impl->LoadKnownInstruments();
    Intf<IEMKnownInstrument> back = computer->GetKnownInstruments()->ById("ID-1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetIOPortName(), "COM3");
    EXPECT_EQ(back->GetSubClass().get(), SubClass("TnLineA").get());
    EXPECT_EQ(NameOf(back.get()), "ID-1");
    ASSERT_TRUE(computer->GetActiveKnownInstrument());
    EXPECT_EQ(computer->GetActiveKnownInstrument()->GetID(), "ID-2");

    // Without known instruments the folder keeps no list and no active instrument.
    Rtl::Supports<IEMList>(computer->GetKnownInstruments())->Clear(false, true);
    Impl->UnloadKnownInstruments();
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
    for (const Row& r : {Row{1, 5, "1.5", 1.5}, Row{1, 12, "1.12", 1.12}, Row{2, 0, "2.0", 2.0}}) {
        Intf<IEMInstrumentSubClass> sub = Rtl::Supports<IEMInstrumentSubClass>(Make(&TEMInstrumentSubClass::StaticClass()));
        sub->SetMajorVersion(r.Major);
        sub->SetMinorVersion(r.Minor);
        EXPECT_EQ(sub->GetVersionString(), r.Text);
        EXPECT_DOUBLE_EQ(sub->GetVersion(), r.Version);
    }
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
    Intf<IEMInstrument> copy = Line("COM1");
    BaseStore::uZDXML::XMLStringToObject(xml, copy.get(), nullptr, true, false, true);
    EXPECT_EQ(copy->GetId(), "ID-9");
    EXPECT_EQ(copy->GetIOPortName(), "COM4");
    EXPECT_EQ(copy->GetSubClass().get(), SubClass("TnLineB").get());
    EXPECT_EQ(copy->GetInstrumentVersion(), "3.1");

    // The older keys: the sub-class under "InstrumentClass" and the port under "ioportname".
    std::string older = xml;
    auto swap = [&older](const std::string& from, const std::string& to) {
        for (std::size_t at = older.find(from); at != std::string::npos; at = older.find(from, at + to.size()))
            older.replace(at, from.size(), to);
    };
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
    EXPECT_EQ(ErrorNoOf([&] { instrument->Connect(Mgr->GetComputer().get(), nullptr, true, false, false); }), 9121);
    EXPECT_FALSE(instrument->GetLogSession()->GetActive());
    EXPECT_EQ(instrument->GetState(), isConnecting);
    instrument->Disconnect(true);
    EXPECT_EQ(instrument->GetState(), isDisconnected);
    // Only the main thread starts a session.
    int number = 0;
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
    finder->SetSubClasses(Mgr->SubClassesForChannel(6));
    EXPECT_FALSE(finder->Execute());
    EXPECT_EQ(finder->GetDefaultId(), "ID-1");
    EXPECT_EQ(finder->GetDefaultSubClass().get(), SubClass("TnLineA").get());
    ASSERT_EQ(finder->GetSubClasses().size(), 1u);
    EXPECT_EQ(finder->GetSubClasses()[0].get(), SubClass("TnLineB").get());
    EXPECT_EQ(finder->GetFoundId(), "");
    EXPECT_FALSE(finder->GetFoundSubClass());
}

} // namespace InstrumentManagerTests
