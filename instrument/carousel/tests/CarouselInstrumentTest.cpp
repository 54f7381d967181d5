// The carousel instrument against the carousel simulator on a pseudo-terminal: connecting each series with the
// firmware check, the id, the failures of each connect step and the teardown after them, detection through the
// instrument manager, the refused and the forced disconnect during an activity, the move-carousel rule, the
// photometer's signal strengths and identity, lid and overheat frames sent unasked; the activity base's receive
// loop with activities of the tests' own; and both self-test stages. The instrument manager and the family's
// model extension service are loaded as the application loads them; probe instruments (detect mode) need no
// store.

#include "model/intRunFacts.h"
#include "instrument/carousel/impTNActivity.h"
#include "instrument/carousel/impTNExpModel.h"
#include "instrument/carousel/impTNFirmware.h"
#include "instrument/carousel/impTNInstrError.h"
#include "instrument/carousel/impTNInstrumentEntity.h"
#include "instrument/carousel/impTNOperationLog.h"
#include "instrument/carousel/impTNRunThread.h"
#include "instrument/carousel/testsupport/CarouselTestKit.h"
#include "instrument/impInstrumentMgr.h"

#include "foundation/testsupport/ErrorNo.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Lists.h"
#include "model/impAcquisitionTable.h"
#include "model/impCompressable.h"
#include "model/samples/intATCExpModel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace CarouselInstrumentTests {

using namespace CarouselTesting;
using namespace DeviceModel::intZDInstrument;
using TnTest::ErrorNoOf;
using TnTest::MessageOf;

// Each entry of /proc/self/task is one thread of this process, the caller's own included, so the
// result is at least 1. The path exists on Linux. ExpectTornDown compares such counts to find
// threads that a connection left behind.
int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Polls the condition about every 10 ms and runs the main loop's pending work before each check,
// so work queued for the main thread is done while the test waits. The limit counts the sleeps
// alone: a condition that calls Count adds its 50 ms each round, so 5000 ms means up to 500 rounds
// of about 60 ms, some 30 s at worst.
template <class F>
bool Eventually(F condition, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 10) {
        Core::processPending();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last check after the final sleep catches a change that came during it. With a limit of 0
    // the loop is skipped and the condition is still asked once.
    return condition();
}

// Fixture shared by the tests of the instrument and, through derived fixtures, of the activities
// and the experiment model. A test starts a simulator with StartSim, which points COM7 at it,
// makes an instrument with Make, connects it, and then compares what the instrument reports with
// what the simulator wrote to its log. Tests without traffic leave the simulator out.
class CarouselInstrument : public ::testing::Test {
protected:
    // The schema and the base model are loaded and told so with AfterLoad before the instrument
    // manager and the family's model are asked for. A failed assertion here skips the test body,
    // but TearDown still runs, and it copes with an empty list of instruments and a null manager.
    void SetUp() override {
        Core::setMainThread();
        // The port names of the machine's table; each test points them at its own simulator.
        Table.Map("COM7", "/nonexistent/carousel7");
        // Both placeholder paths name devices that are not there, so a connect before StartSim has
        // mapped COM7 finds nothing to open. COM8 is mapped by the test of the port failures
        // alone.
        Table.Map("COM8", "/nonexistent/carousel8");
        SetTNS4IniFolder(Folder.Path().string());
        Framework.Load("Schema");
        Framework.Load("KORAL_Experiment_Model");
        Framework.Manager->AfterLoad();
        Manager = Rtl::Supports<IInstrumentManager>(Framework.Load("KORAL_Instrument_Mgr"));
        ASSERT_TRUE(Manager);
        ASSERT_TRUE(Framework.Load("TNS4_Experiment_Model"));
    }
    // Runs after failed tests too, so an instrument may still be connected or in an activity here;
    // the forced disconnect covers both. Exceptions are swallowed for each instrument separately,
    // so that one that cannot be taken down does not keep the others from being disconnected.
    void TearDown() override {
        for (auto& instrument : Instruments) {
            try {
                instrument->Disconnect(true);
            } catch (...) {
            }
        }
        // The references to the instruments go before the one to the manager. The two debug
        // switches below are not members of the fixture, so a value set by one test would
        // otherwise still hold in the next.
        Instruments.clear();
        DebugAssumeCurrentSubClassIsCorrect = false;
        DebugUseQuickConnect = false;
        Manager = nullptr;
        SetTNS4IniFolder("");
    }
    // The simulated instrument of the series behind its PIC, answering only its own identification, with the
    // firmware images in its processors.
    void StartSim(const std::string& series, std::vector<std::string> switches = {}) {
        // The common switches go in front of those the test passes. The log file named here is the
        // one SimLog and Count read. Tests that start one simulator per round expect counts such
        // as exactly 1 in each round, which relies on the log starting anew with each simulator.
        switches.insert(switches.begin(), {"pic", "ident", "series=" + series, "log=" + Folder.File("sim.log")});
        // Maps the simulator's series to the key of its firmware. Series without an entry, such as
        // 13 and none, get no image files; the case without images in the test of the failed
        // connect steps depends on that.
        const char* key = series == "11" ? "TN 1.1" : series == "12" ? "TN 1.2" : series == "130S" ? "TN 1.3 0S" : "";
        if (*key)
            for (const char* proc : {"STEP", "TEMP"}) {
                // The simulated processors get the very image the firmware manager holds for this
                // series, so the check at connecting finds equal firmware and loads nothing. The
                // first letter of the processor's name picks the switch: STEP goes to image-s,
                // TEMP to image-t.
                auto* f = TNFirmwareMgr()->RequestFirmware(key, proc);
                const std::string file = Folder.File(std::string(proc) + ".hex");
                // The stream is a temporary that is closed at the end of this statement, so the
                // whole image is on disk before the simulator starts and is told the file's name.
                // Binary mode keeps the bytes as they are.
                std::ofstream(file, std::ios::binary)
                    .write(reinterpret_cast<const char*>(f->StoredImage().data()), std::streamsize(f->StoredImage().size()));
                switches.push_back(std::string(proc[0] == 'S' ? "image-s=" : "image-t=") + file);
            }
        // The new simulator is built while the previous one is still held; the old one is
        // destroyed by the assignment. The port can be mapped only afterwards, because the path of
        // the pseudo-terminal comes from the new simulator.
        Sim = std::make_unique<TCarouselSim>(switches);
        Table.Map("COM7", Sim->SlavePath());
    }
    // Creates an instrument by its schema name, gives it a port name and switches detect mode on,
    // without connecting it. The instrument is also kept in Instruments, so TearDown disconnects
    // it even if the test ends early.
    Intf<IEMInstrument> Make(const std::string& port = "COM7") {
        Intf<IEMInstrument> instrument = Rtl::Supports<IEMInstrument>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, std::string()));
        instrument->SetIOPortName(port);
        instrument->SetDetectModeEnabled(true);
        Instruments.push_back(instrument);
        return instrument;
    }
    // Goes from the interface to the implementing object, for members the interface does not
    // offer, such as GetPic or SetPhotometerUnusable. The pointer does not own anything: it is
    // good while someone holds the interface, and null if the object is of another class.
    static TTNInstrument* Obj(IEMInstrument* instrument) {
        return dynamic_cast<TTNInstrument*>(Rtl::As<BaseModel::IEMRoot>(Intf<IEMInstrument>(instrument))->GetObject());
    }
    static Intf<ITNInstrument> TN(IEMInstrument* instrument) { return Rtl::As<ITNInstrument>(Intf<IEMInstrument>(instrument)); }
    // Connects without a dispatcher. The test of the garbage bytes calls the instrument's Connect
    // itself because it has a dispatcher to pass. The exceptions of a failed connect reach the
    // caller.
    void Connect(IEMInstrument* instrument) { instrument->Connect(Manager->GetComputer().get(), nullptr, false, false, false); }
    // The computer's port of that name (it joins the computer's list at the first connect).
    Intf<IIOPort> ComputerPort(const std::string& name = "COM7") {
        // Asking has a side effect: a port the computer does not list yet is created and added.
        // That lets a test open COM7 before an instrument has used it, and lets ExpectTornDown ask
        // about a port even after a connect that failed early.
        Intf<IIOPort> port = Manager->GetComputer()->GetPortByName(name);
        if (!port) {
            port = DeviceModel::IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
            port->SetName(name);
            Manager->GetComputer()->AddIOPort(port.get());
        }
        return port;
    }
    Intf<IEMInstrumentSubClass> SubClass(const std::string& name) {
        return Rtl::Supports<IEMInstrumentSubClass>(Manager->GetInstrumentSubClasses()->ByObjectName(name));
    }
    // Returns the lines of the simulator's log that begin with the prefix, in file order; the
    // empty default returns them all, and a missing file gives an empty list. The pause gives the
    // simulator time to write what it has just received. A prefix also matches longer lines:
    // "FRAME S 28" counts a frame with data after the command as well.
    std::vector<std::string> SimLog(const std::string& prefix = "") {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(Folder.File("sim.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    // Counts over the whole log of the current simulator, not since the last call, so the expected
    // numbers add up within a test. Each call costs the 50 ms pause of SimLog.
    int Count(const std::string& prefix) { return int(SimLog(prefix).size()); }
    // Nothing of the connection is left: the port is closed and detached, the objects and threads are gone.
    void ExpectTornDown(IEMInstrument* instrument, int threadsBefore) {
        // A failed connect is not taken down by itself in these tests: they call the forced
        // Disconnect first and check here afterwards. The count of threads is polled, since a
        // thread may need a moment to vanish, and may be lower than before, since the earlier
        // count can include threads that have ended meanwhile.
        TTNInstrument* obj = Obj(instrument);
        EXPECT_FALSE(ComputerPort()->GetIsOpen());
        EXPECT_FALSE(instrument->GetIOPort());
        EXPECT_FALSE(obj->GetPic());
        EXPECT_FALSE(obj->GetProtocolDispatch());
        EXPECT_FALSE(obj->GetPacketMonitor());
        EXPECT_FALSE(obj->GetGarbageHandler());
        EXPECT_TRUE(Eventually([&] { return ThreadCount() <= threadsBefore; }));
    }
    // The error numbers in the order of the log, from which the tests read the first entry with
    // front and the latest with back. Both need at least one entry.
    std::vector<std::int32_t> ErrorNumbers(IEMInstrument* instrument) {
        std::vector<std::int32_t> numbers;
        Intf<IEMInstrumentErrorLog> log = instrument->GetErrorLog();
        for (std::int32_t i = 0; i < log->GetCount(); ++i) numbers.push_back(log->GetItems(i)->GetError());
        return numbers;
    }

    // The order of these members matters, as they are destroyed in reverse: the instruments go
    // first, then the simulator, the manager and the framework, and the temporary folder outlives
    // the simulator that has its log and images there.
    TPortTable Table;
    TnTest::TempFolder Folder;
    TnTest::TServiceHarness Framework;
    Intf<IInstrumentManager> Manager;
    std::unique_ptr<TCarouselSim> Sim;
    std::vector<Intf<IEMInstrument>> Instruments;
    // Runs the instrument's waits at 5 percent, a twentieth of their length: a limit of 20 s
    // passes in about 1 s. Some tests put a scale of 1 percent on top for long time-outs.
    TClockScale Clock{5};
};

// Goes through the whole life of a connection for three series in turn. The simulator announces
// two serial numbers; the first becomes the meter's number and the instrument's id, so 4711 gives
// TN_4711, and the second, 77, is the photometer's.
TEST_F(CarouselInstrument, EachSeriesConnectsWithTheFirmwareCheckAndTakesItsIdAtTheFirstConnect) {
    struct Case {
        const char* Series;
        const char* SubClass;
        unsigned Serial;
    };
    for (const Case& c : {Case{"11", "TN 1.1", 4711}, Case{"12", "TN 1.2", 815}, Case{"130S", "TN 1.3 0S", 99}}) {
        SCOPED_TRACE(c.Series);
        StartSim(c.Series, {"serials=" + std::to_string(c.Serial) + ",77"});
        Intf<IEMInstrument> instrument = Make();
        Connect(instrument.get());
        ASSERT_TRUE(instrument->GetConnected());
        EXPECT_EQ(Rtl::As<BaseModel::IEMNamedObject>(instrument->GetSubClass())->GetName(), c.SubClass);
        EXPECT_EQ(instrument->GetInstrumentVersion(), c.SubClass);
        EXPECT_EQ(instrument->GetId(), "TN_" + std::to_string(c.Serial));
        Intf<ITNInstrument> tn = TN(instrument.get());
        EXPECT_EQ(tn->GetMeterSerialNumber(), c.Serial);
        EXPECT_EQ(tn->GetPhotoMeterSerialNumber(), 77u);
        EXPECT_TRUE(tn->GetStep()->GetPoweredUp());
        EXPECT_TRUE(tn->GetTemp()->GetPoweredUp());
        // The firmware was checked (its checksum asked), not loaded.
        EXPECT_GE(Count("LOADER S C 0"), 1);
        // No image was transferred because StartSim gave the simulated processors the same
        // firmware the manager holds. A count above zero would mean that the comparison of the
        // checksums had failed.
        EXPECT_EQ(Count("LOADED"), 0);
        EXPECT_FALSE(tn->GetIsInitializing());
        EXPECT_TRUE(Obj(instrument.get())->GetPacketMonitor());
        EXPECT_TRUE(instrument->VerifyCorrectInstrument());
        EXPECT_TRUE(instrument->HasHeartbeat());
        EXPECT_FALSE(tn->GetLidIsOpen());
        const int threads = ThreadCount();
        // An instrument at rest accepts the unforced disconnect. What follows checks the state
        // first, then that port, PIC, dispatch, monitor and garbage handler are gone, and finally
        // that a disconnected instrument has no heartbeat.
        instrument->Disconnect(false);
        EXPECT_EQ(instrument->GetState(), isDisconnected);
        ExpectTornDown(instrument.get(), threads);
        EXPECT_FALSE(instrument->HasHeartbeat());
        Sim.reset();
    }
}

// The same instrument object meets two simulators: the first connect stores TN_1001, then COM7 is
// mapped to a simulator with the number 1002. The mismatch has to stop the connect and must not
// overwrite the stored id, or the object would silently change to another device.
TEST_F(CarouselInstrument, AnotherInstrumentBehindTheStoredIdIsRefusedAndTheIdStays) {
    StartSim("130S", {"serials=1001,5"});
    Intf<IEMInstrument> instrument = Make();
    Connect(instrument.get());
    EXPECT_EQ(instrument->GetId(), "TN_1001");
    instrument->Disconnect(false);
    StartSim("130S", {"serials=1002,5"});
    const int threads = ThreadCount();
    EXPECT_EQ(MessageOf<EInstrumentIDMismatch>([&] { Connect(instrument.get()); }),
              "Attempted to connect object TN_1001 to a different instrument (TN_1002) on port COM7. \r\nPlease "
              "choose the correct instrument object in the software, connect to  a different instrument/port, or "
              "create a new instrument object if this is a new instrument (hasn't been connected before)!");
    EXPECT_EQ(instrument->GetId(), "TN_1001");
    // The refused connect had already opened the port and talked to the instrument to learn its
    // number, so the forced disconnect is needed before the teardown can be checked.
    instrument->Disconnect(true);
    ExpectTornDown(instrument.get(), threads);
}

// The sub-class is stored before the first connect, so the hardware's answer is compared with it.
// The second half skips that comparison through the debug switch and looks at the bytes the
// simulator received.
TEST_F(CarouselInstrument, AStoredSubClassOtherThanTheHardwaresIsRefusedUnlessAssumedCorrect) {
    StartSim("130S");
    Intf<IEMInstrument> instrument = Make();
    instrument->SetSubClass(SubClass("TN 1.2").get());
    const int threads = ThreadCount();
    EXPECT_EQ(MessageOf<EWrongSubclassIdentified>([&] { Connect(instrument.get()); }),
              "The stored object reports the instrument subclass to be of type TN 1.2, but the instrument \"says\" "
              "the type is TN 1.3 0S!");
    // The helpers each run their lambda once, so message and number come from two attempts. The
    // failed first attempt has to be taken down before the second, which is why the disconnect
    // stands inside the lambda.
    EXPECT_EQ(ErrorNoOf([&] { instrument->Disconnect(true); Connect(instrument.get()); }), 9200);
    instrument->Disconnect(true);
    ExpectTornDown(instrument.get(), threads);
    // Assumed correct: no series' identification bytes reach the line (the stored series' PIC then fails to
    // start on hardware of another series).
    StartSim("130S");
    // With the switch set the connect still fails, later and for another reason, so just some
    // error is asked for and not a certain number. The PIC byte D8 in the log shows that the
    // start-up did reach the line; the zero counts of DB and DC therefore mean that identification
    // was skipped.
    DebugAssumeCurrentSubClassIsCorrect = true;
    EXPECT_NE(ErrorNoOf([&] { Connect(instrument.get()); }), 0);
    EXPECT_EQ(Count("PIC DB"), 0);
    EXPECT_EQ(Count("PIC DC"), 0);
    EXPECT_GE(Count("PIC D8"), 1);
    instrument->Disconnect(true);
    ExpectTornDown(instrument.get(), threads);
    // Neither the refusal nor the failed start-up replaced the stored sub-class with the one the
    // hardware reported.
    EXPECT_EQ(Rtl::As<BaseModel::IEMNamedObject>(instrument->GetSubClass())->GetName(), "TN 1.2");
}

// Four failures in the order a connect would meet them: an unusable photometer, an unknown port, a
// port that is already open and a device that cannot be opened. After each, the instrument is
// disconnected by force, and at the end no thread may be left.
TEST_F(CarouselInstrument, PortFailuresComeBeforeAnythingIsSetUp) {
    StartSim("130S");
    const int threads = ThreadCount();
    // An unusable photometer: nothing is touched.
    Intf<IEMInstrument> broken = Make();
    // The flag is set by hand here; in the photometer's test a failing register sets it. It is
    // checked before the port is touched, which the empty log of the simulator proves.
    Obj(broken.get())->SetPhotometerUnusable(true);
    EXPECT_EQ(ErrorNoOf([&] { Connect(broken.get()); }), 9204);
    EXPECT_EQ(MessageOf<EPhotometerUnusable>([&] { broken->Disconnect(true); Connect(broken.get()); }),
              "The instrument cannot be used due to a photometer error!!!");
    EXPECT_TRUE(SimLog().empty());
    broken->Disconnect(true);
    // A port the computer does not have.
    Intf<IEMInstrument> nowhere = Make("COM99");
    EXPECT_EQ(MessageOf<DeviceModel::EIOPortInvalidPort>([&] { Connect(nowhere.get()); }),
              "Unable to recognize \"COM99\" as a valid port on this computer!");
    // Disconnecting an instrument whose connect never got a port must work as well; the second
    // attempt then fails with the same error, now read as its number.
    EXPECT_EQ(ErrorNoOf([&] { nowhere->Disconnect(true); Connect(nowhere.get()); }), 1944);
    nowhere->Disconnect(true);
    // A port open elsewhere is not taken.
    Intf<IIOPort> port = ComputerPort();
    // The test itself plays the other user of the port. The refused instrument must leave it open
    // and must not attach it to itself, or its own later disconnect would close a port that
    // belongs to somebody else.
    port->Open();
    Intf<IEMInstrument> busy = Make();
    EXPECT_EQ(MessageOf<DeviceModel::EIOPortAlreadyOpen>([&] { Connect(busy.get()); }),
              "Port COM7 is currently unavailable (possibly in use by another instrument or process).");
    EXPECT_TRUE(port->GetIsOpen());
    EXPECT_FALSE(busy->GetIOPort());
    port->Close();
    busy->Disconnect(true);
    // A port whose device cannot be opened.
    Table.Map("COM8", Folder.File("no-such-device"));
    // The name COM8 is known to the port table, so the connect gets past the check of the name and
    // fails at opening the device, with 9202 instead of 1944.
    Intf<IEMInstrument> unopened = Make("COM8");
    EXPECT_EQ(ErrorNoOf([&] { Connect(unopened.get()); }), 9202);
    unopened->Disconnect(true);
    // The port's error log explains the failure, when it holds an entry.
    const std::string message = MessageOf<DeviceModel::EIOPortUnableToOpen>([&] { Connect(unopened.get()); });
    // The wording depends on the port's own log: with an entry the message starts with the error's
    // location, without one it is the fixed text. Both are accepted, since the test does not
    // control whether the port logs the failure.
    Intf<DeviceModel::IIOErrorLog> portLog = ComputerPort("COM8")->GetErrorLog();
    if (portLog && portLog->GetCount() > 0)
        EXPECT_EQ(message.rfind("Error location: ", 0), 0u) << message;
    else
        EXPECT_EQ(message, "Unknown error!");
    unopened->Disconnect(true);
    EXPECT_FALSE(ComputerPort("COM8")->GetIsOpen());
    EXPECT_TRUE(Eventually([&] { return ThreadCount() <= threads; }));
}

// Each case lets the connect come one step further before it fails: nobody answers the
// identification, the series has no firmware images, or the processors do not power up. Whatever
// had been set up by then must be gone after the forced disconnect.
TEST_F(CarouselInstrument, ASilentLineIsNoCarouselAndEveryFailedStepIsTakenDown) {
    struct Case {
        const char* Name;
        std::vector<std::string> Switches;
        const char* Series;
        int ErrorNo;
    };
    // Identification (9205), the start-up (no images for the third series), and the start-up of processors that
    // never power up.
    const Case cases[] = {{"silent", {}, "none", 9205},
                          {"no images", {}, "13", -2},
                          {"no power-up", {"powerup-max=0"}, "130S", -2}};
    // An expected number above zero must match exactly; the -2 of the two start-up cases stands
    // for any error at all. A fresh instrument and a fresh simulator per case keep one failure
    // from affecting the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StartSim(c.Series, c.Switches);
        const int threads = ThreadCount();
        Intf<IEMInstrument> instrument = Make();
        const int number = ErrorNoOf([&] { Connect(instrument.get()); });
        if (c.ErrorNo > 0)
            EXPECT_EQ(number, c.ErrorNo);
        else
            EXPECT_NE(number, 0);
        EXPECT_FALSE(instrument->GetConnected());
        instrument->Disconnect(true);
        ExpectTornDown(instrument.get(), threads);
        Sim.reset();
    }
    // The port is free again: a working instrument connects on it.
    StartSim("130S");
    // Connecting on the same port after three failed attempts shows that none of them kept it open
    // or in use.
    Intf<IEMInstrument> instrument = Make();
    Connect(instrument.get());
    EXPECT_TRUE(instrument->GetConnected());
}

TEST_F(CarouselInstrument, TheManagerDetectsTheSeriesOnThePort) {
    StartSim("12", {"serials=321,1"});
    Intf<IEMInstrumentSubClass> found;
    std::string id;
    // Detection needs no instrument of the test: the manager goes through its series itself and
    // hands back the sub-class and the id it found. The port has to be closed again afterwards, as
    // the check below asks, so that an instrument can connect on it.
    ASSERT_TRUE(Manager->DetectInstrumentOnPort("COM7", nullptr, nullptr, iacAccept, found, id));
    EXPECT_EQ(Rtl::As<BaseModel::IEMNamedObject>(found)->GetName(), "TN 1.2");
    EXPECT_EQ(id, "TN_321");
    EXPECT_FALSE(ComputerPort()->GetIsOpen());
    Sim.reset();
    StartSim("none");
    // The second simulator answers as no series. The result of the first detection is cleared
    // before the second, so a sub-class found below could come from this detection alone.
    found = nullptr;
    id = "x";
    EXPECT_FALSE(Manager->DetectInstrumentOnPort("COM7", nullptr, nullptr, iacAccept, found, id));
    EXPECT_FALSE(found);
    EXPECT_FALSE(ComputerPort()->GetIsOpen());
}

// The switch keeps the step processor from answering its self test, so the activity stays active
// for as long as the test needs it. An unforced disconnect must then change nothing, while a
// forced one aborts the activity and takes the connection down.
TEST_F(CarouselInstrument, ADisconnectDuringAnActivityIsRefusedUnlessForced) {
    StartSim("130S", {"selftest-silent=S"});
    Intf<IEMInstrument> instrument = Make();
    // Connected on the usual scale: the start-up's answer waits at a hundredth are too short on a busy machine.
    Connect(instrument.get());
    TClockScale fast(1);
    const int threads = ThreadCount();
    // The thread starts with Resume, not on creation, and is not freed by itself: the test waits
    // for it and deletes it at the end.
    auto* thread = Rtl::New<TStepSelfTestThread>(true, TN(instrument.get()).get(), false);
    thread->Resume();
    // Both conditions are needed. The state turns active before the command has gone out, and an
    // abort in that gap would end the activity without the stop command that is counted later.
    ASSERT_TRUE(Eventually([&] { return instrument->GetState() == isActive && Count("FRAME S 28") == 1; }));
    EXPECT_EQ(TN(instrument.get())->GetActivityType(), tatSelfTest);
    EXPECT_EQ(MessageOf<EInstrument>([&] { instrument->Disconnect(false); }),
              "Can only disconnect the instrument while it's not active!");
    EXPECT_EQ(ErrorNoOf([&] { instrument->Disconnect(false); }), 9203);
    // After two refusals the state, the packet monitor, the PIC and the open port are all as
    // before: the refusal comes before any part of the connection is touched.
    EXPECT_EQ(instrument->GetState(), isActive);
    EXPECT_TRUE(Obj(instrument.get())->GetPacketMonitor());
    EXPECT_TRUE(Obj(instrument.get())->GetPic());
    EXPECT_TRUE(ComputerPort()->GetIsOpen());
    // Forced: the activity is aborted (the stop command), then the watch and the processors go.
    instrument->Disconnect(true);
    EXPECT_GE(Count("FRAME S F1 23"), 1);
    EXPECT_EQ(instrument->GetState(), isDisconnected);
    // The thread has to end before its activity is read and before it is deleted. Deleting it
    // first also matters for the teardown check, which counts threads.
    thread->WaitFor();
    EXPECT_TRUE(thread->GetActivity()->GetAborting());
    delete thread;
    ExpectTornDown(instrument.get(), threads);
}

// Sets the opposite of the default for each series and reads it back. For TN 1.1 the opposite is
// kept; for the other three the default comes back whatever was set. The rule needs just the
// sub-class, so no simulator runs and nothing is connected.
TEST_F(CarouselInstrument, TheMoveCarouselSettingIsTheSeriesDefaultWhereTheUserMayNotChangeIt) {
    Intf<IEMInstrument> instrument = Make();
    Intf<ITNInstrument> tn = TN(instrument.get());
    for (const char* name : {"TN 1.1", "TN 1.2", "TN 1.3", "TN 1.3 0S"}) {
        SCOPED_TRACE(name);
        instrument->SetSubClass(SubClass(name).get());
        const bool def = Rtl::As<ITNInstrumentSubClass>(SubClass(name))->GetDefMoveCarousel();
        tn->SetMoveCarouselConstantly(!def);
        EXPECT_EQ(tn->GetMoveCarouselConstantly(), std::string(name) == "TN 1.1" ? !def : def);
    }
}

// Feeds parsed frames straight into the instrument's error handling, without a connection. The
// handler of the sub-class takes part in parsing and later explains the entries, so the sub-class
// must be set first.
TEST_F(CarouselInstrument, FrameFailuresAreLoggedByQuality) {
    Intf<IEMInstrument> instrument = Make();
    instrument->SetSubClass(SubClass("TN 1.3 0S").get());
    Intf<ITNInstrument> tn = TN(instrument.get());
    Intf<ITNErrorHandler> handler = tn->GetSubClass()->GetErrorHandler();
    ASSERT_TRUE(handler);
    // The sub-class's handler explains the entries of the error log.
    EXPECT_EQ(tn->GetErrorLog()->GetErrorHandler().get(), handler.get());
    // Of the four frames the first two leave an entry: the first is logged as 1003, the second
    // under its own error byte 0x85. The third and fourth leave none. The direct call with 1002
    // adds the last entry, so five calls give a log of three.
    tn->HandleProtocolError(ParsedFrame(ReturnBytes(0x00, 0x33, {0x41}, true), handler.get()).get());
    tn->HandleProtocolError(ParsedFrame(ReturnBytes(0x85, 0x33), handler.get()).get());
    tn->HandleProtocolError(ParsedFrame(ReturnBytes(0x00, 0x33), handler.get()).get());
    tn->HandleProtocolError(ParsedFrame(ReturnBytes(0x00, 0x33), handler.get(), false).get());
    tn->HandleProtocolError(1002, 46000.0);
    EXPECT_EQ(ErrorNumbers(instrument.get()), (std::vector<std::int32_t>{1003, 0x85, 1002}));
    // Entry 1 is the one with 0x85; its remark comes from the error handler attached to the log.
    EXPECT_FALSE(tn->GetErrorLog()->GetItems(1)->GetRemark().empty());
    // Without processors the instrument reports no lid and no heartbeat.
    EXPECT_FALSE(tn->GetLidIsOpen());
    EXPECT_FALSE(tn->GetLidIsLocked());
    EXPECT_FALSE(instrument->HasHeartbeat());
    EXPECT_EQ(tn->GetActivityType(), tatNone);
    EXPECT_EQ(tn->GetMonitoredCommands(), (TByteList{0x2C, 0x2D, 0x3A}));
    EXPECT_TRUE(tn->GetCarousel());
    EXPECT_EQ(tn->GetCarousel()->GetPositionCount(), 32);
}

// One simulated fault per case. All three make the update raise and leave a number of their own in
// the log, but the failing register alone marks the photometer as unusable.
TEST_F(CarouselInstrument, PhotometerFailuresAreLoggedAndAFailingRegisterMakesThePhotometerUnusable) {
    struct Case {
        const char* Switch;
        std::int32_t Logged;
        bool Unusable;
    };
    for (const Case& c : {Case{"photo-register=0001", 1005, true}, Case{"photo-gain-stuck", 1006, false},
                          Case{"photo-led-stuck", 1007, false}}) {
        SCOPED_TRACE(c.Switch);
        StartSim("130S", {c.Switch});
        Intf<IEMInstrument> instrument = Make();
        Connect(instrument.get());
        Intf<ITNInstrument> tn = TN(instrument.get());
        EXPECT_THROW(tn->UpdatePhotometerSignalStrengths(true), EPhotometer);
        EXPECT_EQ(ErrorNumbers(instrument.get()).back(), c.Logged);
        EXPECT_EQ(tn->GetPhotometerUnusable(), c.Unusable);
        instrument->Disconnect(false);
        // The mark stays with the instrument object after the disconnect, so the next connect is
        // refused with 9204 before the line is used. The other two faults leave the instrument
        // usable.
        if (c.Unusable) {
            EXPECT_EQ(ErrorNoOf([&] { Connect(instrument.get()); }), 9204);
        }
        Sim.reset();
    }
    StartSim("130S");
    Intf<IEMInstrument> instrument = Make();
    Connect(instrument.get());
    // The same update against a working photometer must log nothing. The line counted in the
    // simulator's log shows that the photometer was really addressed.
    TN(instrument.get())->UpdatePhotometerSignalStrengths(false);
    EXPECT_GE(Count("PHOTO *SDLC"), 1);
    EXPECT_TRUE(ErrorNumbers(instrument.get()).empty());
}

// Each successful update takes over one changed value and reports true. With five unknown values
// the first five calls succeed and the sixth finds nothing new.
TEST_F(CarouselInstrument, TheCalibrationDateFollowsTheFirstChangedPhotometerValue) {
    StartSim("130S");
    Intf<IEMInstrument> instrument = Make();
    Connect(instrument.get());
    Intf<ITNInstrument> tn = TN(instrument.get());
    EXPECT_EQ(instrument->GetLastCalibrationDate(), 0.0);
    // A new instrument knows none of the five values: each call takes the first that differs, in order.
    std::vector<std::string> taken;
    // The five values are joined to one text per call, so taken holds a snapshot after each step.
    // Two neighbouring snapshots differ because each call changes one value.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(tn->UpdateLastCalibrationDate());
        taken.push_back(tn->GetPM_DrawingNumberofOptic() + "|" + tn->GetPM_FirmwareVersion() + "|" +
                        tn->GetPM_OpticSerialNumber() + "|" + tn->GetPM_FinalCheckDate() + "|" +
                        tn->GetPM_ServiceDate());
    }
    EXPECT_GT(instrument->GetLastCalibrationDate(), 0.0);
    EXPECT_FALSE(tn->GetPM_DrawingNumberofOptic().empty());
    EXPECT_FALSE(tn->GetPM_ServiceDate().empty());
    EXPECT_NE(taken[0], taken[1]);
    const double date = instrument->GetLastCalibrationDate();
    // All five values are known by now, so the call returns false and must leave the date as it
    // was. It still reads the photometer, which is why the counts below are 6 and not 5.
    EXPECT_FALSE(tn->UpdateLastCalibrationDate());
    EXPECT_EQ(instrument->GetLastCalibrationDate(), date);
    // The transparent mode is switched on and off around each reading.
    EXPECT_EQ(Count("FRAME S 39 23"), 6);
    EXPECT_EQ(Count("FRAME S 39 20"), 6);
}

// The simulator sends these frames without a request, so they can reach the instrument only
// through its standing watch over the line, not as an answer to a command. Both effects are
// polled, since they arrive on another thread at a time the test does not control.
TEST_F(CarouselInstrument, LidAndOverheatFramesSentUnaskedReachTheProcessorsAndTheErrorLog) {
    StartSim("130S", {"unasked-lid=200", "unasked-overheat=200"});
    Intf<IEMInstrument> instrument = Make();
    Connect(instrument.get());
    Intf<ITNInstrument> tn = TN(instrument.get());
    EXPECT_TRUE(Eventually([&] { return tn->GetLidIsOpen(); }));
    EXPECT_TRUE(Eventually([&] {
        auto numbers = ErrorNumbers(instrument.get());
        return std::find(numbers.begin(), numbers.end(), 26) != numbers.end();
    }));
    EXPECT_EQ(Obj(instrument.get())->GetPacketMonitor() ? 1 : 0, 1);
    // The open lid refuses the self test before anything is sent.
    const int before = Count("FRAME S 28");
    // The count is compared with the one taken just before instead of zero, which keeps the check
    // independent of earlier traffic. The lid's state comes from the unasked frame received above.
    EXPECT_EQ(MessageOf<ELidIsOpen>([&] { instrument->SelfTest(); }),
              "Please close the instrument lid before starting the self-test.");
    EXPECT_EQ(Count("FRAME S 28"), before);
}

// A log item that is created becomes the active one and takes the traffic until Deactivate. The
// test fills it with the frames of two calls, turns the entries into text and compares that with a
// stored file.
TEST_F(CarouselInstrument, TheTrafficOfARunIsLoggedIntoItsCommunicationLog) {
    StartSim("130S", {"stats=3,9"});
    Intf<IEMInstrument> instrument = Make();
    Connect(instrument.get());
    Intf<ITNInstrument> tn = TN(instrument.get());
    auto* log = dynamic_cast<TTNOperationLog*>(Rtl::As<BaseModel::IEMRoot>(instrument->GetOperationLog())->GetObject());
    ASSERT_TRUE(log);
    Intf<TTNOperationLogItem> item = log->CreateLogItem("Traffic", "admin", 32, "EXP-T", {0, 46000.0});
    // Commands, the PIC's switch bytes, frames both ways and the photometer's text commands of two calls.
    tn->QueryStatistics();
    EXPECT_EQ(tn->GetRunCount(), 3);
    // One query updates both places: the instrument's own counter and the active log item. The 3
    // is the first number of the stats switch.
    EXPECT_EQ(item->GetRunCount(), 3);
    tn->UpdateLastCalibrationDate();
    log->Deactivate();
    // Without an active run nothing more is logged.
    TTNCommLog* comm = item->GetTNCommLog();
    // The count is taken after Deactivate. The query that follows causes traffic again, so an
    // unchanged count proves that logging has ended and not that nothing was sent.
    const std::int32_t count = comm->GetCount();
    tn->QueryStatistics();
    EXPECT_EQ(comm->GetCount(), count);
    // Sorted: a frame and its answer are logged from two threads (sender and reader), in either order.
    std::vector<std::string> lines;
    // Each entry becomes one line of sender, processor, command as two hexadecimal digits and
    // data. Times are left out, since they differ from run to run and could not be compared with a
    // stored file.
    for (std::int32_t i = 0; i < count; ++i) {
        auto* entry = static_cast<TTNCommItem2*>(comm->GetItems(i));
        char cmd[8];
        std::snprintf(cmd, sizeof cmd, "%02X", entry->Command);
        lines.push_back(entry->GetSender() + " " + entry->GetProcessor() + " " + cmd + " " + entry->DataAsLogString());
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    // The older per-entry items keep their data as hexadecimal text.
    for (const std::vector<std::uint8_t>& data :
         {std::vector<std::uint8_t>{0x02, 0x53, 0x2B, 0x03, 0x7F, 0x41}, std::vector<std::uint8_t>{}}) {
        // The older item class is created through the model and filled through its interface, once
        // with data and once without, to pin down how its bytes are written to XML.
        Intf<BaseModel::IEMRoot> old = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TTNCommItem::StaticClass(), nullptr, std::string());
        auto older = Rtl::As<ITNCommItem>(old);
        older->SetProcType(ptSTEP);
        older->SetCmd(0x2B);
        older->SetData(DeviceModel::MakeCommandArray(data));
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(old.get(), true, false, false, 1);
        // The text searched for is 12 characters long, so the value starts at 12 and runs to the
        // next angle bracket. If the property is missing, the line says so instead of cutting out
        // a wrong piece.
        const auto at = xml.find("name=\"Data\">");
        // No data: no "Data" value at all (an empty text is not written).
        text += "Data " + (at == std::string::npos ? std::string("(none)") : xml.substr(at + 12, xml.find('<', at) - at - 12)) + "\n";
    }
    // The expected text lies next to this source file. A change to the logged traffic, to the text
    // form of an entry or to the older item's XML shows up as a difference here.
    EXPECT_TRUE(TnTest::MatchesGolden(text, TnTest::DataPath(__FILE__, "run_traffic.golden.txt")));
}

// A byte outside any frame cannot be assigned to a command, so it goes to the dispatcher as an
// event. The simulator sends such a byte unasked, and the dispatcher of the test records what
// arrives.
TEST_F(CarouselInstrument, AByteOutsideAnyFrameReachesTheDispatcherAsAGarbageEvent) {
    StartSim("130S", {"unasked-garbage=300"});
    Intf<IEMInstrument> instrument = Make();
    // Two views of one object: the class pointer gives access to the recorded events and their
    // lock, the interface keeps the dispatcher alive.
    auto* dispatcherObject = Rtl::New<TRecordingDispatcher>();
    Intf<BaseRuntime::IQblDispatcherThread> dispatcher(static_cast<BaseRuntime::IQblDispatcherThread*>(dispatcherObject));
    instrument->Connect(Manager->GetComputer().get(), dispatcher.get(), false, false, false);
    // Looks through the events under the dispatcher's lock, as they are added on another thread.
    // Events of other kinds fail the cast and are skipped. The text of the first garbage event
    // with byte 0x41 is returned, or an empty text if there is none yet.
    auto garbage = [&] {
        std::lock_guard<std::mutex> lock(dispatcherObject->Lock);
        for (auto& e : dispatcherObject->Events)
            if (auto* g = dynamic_cast<TTNGarbageEventObject*>(dynamic_cast<Rtl::TObject*>(e.get())))
                if (g->GetByte() == 0x41) return g->GetText();
        return std::string();
    };
    EXPECT_TRUE(Eventually([&] { return !garbage().empty(); }));
    const std::string text = garbage();
    // The comparison starts at the first angle bracket and ignores what stands before it. The byte
    // appears as character, decimal and hexadecimal number: A is 65, which is $41.
    EXPECT_EQ(text.substr(text.find('>')), ">Garbage: \"A\" 65 $41");
    // The instrument is disconnected before the dispatcher ends, so nothing is left that would
    // send events to a thread that has stopped.
    instrument->Disconnect(false);
    dispatcher->Terminate();
    dispatcher->WaitFor();
}

// ---- The receive loop, with activities of the tests' own

// Sends its command to the step processor (which echoes the data back) and reads the echo: "F" ends the
// activity, "U" is a frame it does not know, "X" raises, "L" checks the lid lock, "C" sends the command again.
class TEchoActivity : public TTNActivity {
    TN_CLASS(TEchoActivity, TTNActivity)
public:
    // Besides its own command the activity accepts 0x28, the self test's frame, which serves as
    // end frame in the tests that wait for the end. It does not run as the main activity, since it
    // is no part of a run.
    TEchoActivity(IEMInstrument* instrument, std::uint8_t command, std::string data, bool waitForEnd)
        : TTNActivity(instrument), Command(command), Data(std::move(data)) {
        FReturnCommands = {command, 0x28};
        FWaitForEndProtocol = waitForEnd;
        SetRunAsMainActivity(false);
    }
    // This setter and the next open up limits that the base class keeps to its descendants, so a
    // test can shorten or lengthen the waits of one activity.
    void SetTotal(std::uint32_t ms) { SetTotalTimeout(ms); }
    void SetRetries(int n) { FRetries = n; }
    std::uint8_t Command;
    std::string Data;
    std::atomic<int> Frames{0};

protected:
    // The data is sent as its plain bytes. For a command that is echoed the text comes back
    // unchanged, which lets the text passed to the constructor choose the branch taken in
    // HandleProtocol.
    void SendCommands() override {
        TByteList bytes(Data.begin(), Data.end());
        GetTNInstrument()->GetCmdEnv()->SendProtocol(GetTNInstrument()->GetStep()->GetAddress(), Command, bytes, false);
    }
    void HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) override {
        // Counted before the data is looked at, so frames that are unknown or refused are
        // included.
        ++Frames;
        const std::string data = aProtocol->GetProtocolData()->GetAsString();
        // A 0x28 frame ends the activity whatever its data. A text with none of the meanings below
        // leaves both flags as the base class set them, so the loop goes on waiting.
        if (data == "F" || aProtocol->GetCommand()->GetData()[0] == 0x28) aFinished = true;
        else if (data == "U") aHandled = false;
        else if (data == "X") throw Rtl::Exception("The frame was refused.");
        else if (data == "L") CheckLidLocked();
        else if (data == "C") SendCommands();
    }
};

// Adds an opened instrument and a factory for echo activities to the instrument fixture.
// Instrument is the latest one opened; earlier ones stay in the base fixture's list until
// TearDown.
class CarouselActivities : public CarouselInstrument {
protected:
    // Starts a simulator of the 1.3 0S series and connects a new instrument to it. Being a helper,
    // a failed assertion here ends just this function: the test is marked as failed but carries on
    // after the call.
    void Open(std::vector<std::string> switches = {}) {
        StartSim("130S", std::move(switches));
        Instrument = Make();
        Connect(Instrument.get());
        ASSERT_TRUE(Instrument->GetConnected());
    }
    // Keeps the class pointer of the latest activity in EchoObject, for its limits and its frame
    // counter. It does not keep the activity alive: use it while the returned interface is held,
    // and before the next call replaces it.
    Intf<ITNActivity> Echo(std::uint8_t command, const std::string& data, bool waitForEnd = false) {
        EchoObject = Rtl::New<TEchoActivity>(Instrument.get(), command, data, waitForEnd);
        return Intf<ITNActivity>(static_cast<ITNActivity*>(EchoObject));
    }
    // Picks the reports with one number out of what the framework's error handler collected, so
    // reports of other kinds do not disturb the count.
    std::vector<FrameworkFakes::TFakeErrorHandler::TReport> Reports(std::uint32_t number) {
        std::vector<FrameworkFakes::TFakeErrorHandler::TReport> found;
        for (const auto& r : Framework.Errors->Reports)
            if (r.ErrorNo == number) found.push_back(r);
        return found;
    }
    Intf<IEMInstrument> Instrument;
    TEchoActivity* EchoObject = nullptr;
};

TEST_F(CarouselActivities, AnEndFrameFinishesAndUnknownFramesAreReported) {
    Open();
    Intf<ITNActivity> done = Echo(0x33, "F");
    // Execute sends the command and runs the receive loop in the calling thread until the activity
    // ends. The echo "F" is the first frame and ends it, so exactly one frame is counted.
    done->Execute();
    EXPECT_EQ(done->GetState(), amsComplete);
    EXPECT_EQ(done->GetInProgressState(), apsComplete);
    EXPECT_EQ(EchoObject->Frames.load(), 1);
    // A frame nobody knows is reported (1374) and the wait goes on, here until the time-outs.
    Intf<ITNActivity> unknown = Echo(0x33, "U");
    // One retry keeps the wait after the unknown frame short. No further frame comes, as the
    // command is sent once, and the activity fails with the time-out 9210.
    EchoObject->SetRetries(1);
    EXPECT_EQ(ErrorNoOf([&] { unknown->Execute(); }), 9210);
    const auto reports = Reports(1374);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Message.rfind("EchoActivity: received protocol from instrument, but don't know what to do "
                                       "with it!\r\nCmd = 51 0x33 (",
                                       0),
              0u)
        << reports[0].Message;
    // The last 8 characters are the data part of the report. Its start gives the command twice: 51
    // is 0x33.
    EXPECT_EQ(reports[0].Message.substr(reports[0].Message.size() - 8), "Data = U");
}

TEST_F(CarouselActivities, TimeOutsAreRetriedThenRaised) {
    Open();
    // Command 49 is only acknowledged: four waits without a frame raise 9210 and the instrument is told.
    Intf<ITNActivity> silent = Echo(49, "");
    // The message names the instrument's own times, not the scaled ones. Three retries make four
    // waits of 3.00 s; at 5 percent each lasts 150 ms, so the whole failure takes about 0.6 s.
    EXPECT_EQ(MessageOf<EDallasProcessor>([&] { silent->Execute(); }),
              "Timed out while waiting for instrument to return protocol (timeout = 3.00 seconds, retries = "
              "3)!\r\nPlease verify the instrument is properly connected.");
    EXPECT_TRUE(Obj(Instrument.get())->GetCommunicationFailed());
    EXPECT_EQ(silent->GetState(), amsError);
    // Until the next connection the counters are not asked for.
    const int asked = Count("FRAME S 2B");
    // After the time-out the instrument counts as not answering, so the query returns without
    // sending a frame. Otherwise each query would run into the same time-out again.
    TN(Instrument.get())->QueryStatistics();
    EXPECT_EQ(Count("FRAME S 2B"), asked);
    // The failed activity is over, so the unforced disconnect is accepted. The new connect clears
    // the mark, and the next query adds exactly one frame to the earlier count.
    Instrument->Disconnect(false);
    Connect(Instrument.get());
    EXPECT_FALSE(Obj(Instrument.get())->GetCommunicationFailed());
    TN(Instrument.get())->QueryStatistics();
    EXPECT_EQ(Count("FRAME S 2B"), asked + 1);
    // The total limit: frames keep coming but the activity has run too long.
    Intf<ITNActivity> endless = Echo(0x33, "C");
    // The echo "C" makes the handler send the command again, so frames keep coming and no single
    // wait times out. The limit on the total time is the one thing that can end this activity,
    // with 9211 instead of 9210.
    EchoObject->SetTotal(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ErrorNoOf([&] { endless->Execute(); }), 9211);
    EXPECT_EQ(MessageOf<EDallasProcessor>([&] {
                  Intf<ITNActivity> again = Echo(0x33, "C");
                  EchoObject->SetTotal(1);
                  again->Execute();
              }),
              "The instrument timed out while performing activity (total time exceeded the max value)!\r\nPlease "
              "verify the instrument is properly connected.");
}

// Both parts abort a running activity from a second thread and differ in how it ends: at once
// after the stop command, or only when the end frame has come in.
TEST_F(CarouselActivities, AnAbortEndsAtOnceOrWaitsForTheEndFrame) {
    Open({"selftest-delay=1500"});
    // An abort requested from another thread after a while; the thread is joined however the activity ends.
    auto executeWithAbort = [](const Intf<ITNActivity>& activity) {
        // The thread gets its own reference to the activity. It waits 100 ms so that Execute is
        // inside its receive loop when the request comes.
        std::thread requester([activity] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            activity->RequestAbort();
        });
        // The requester is joined on both ways out, since destroying a std::thread that can still
        // be joined ends the whole program. The exception is passed on afterwards.
        try {
            activity->Execute();
        } catch (...) {
            requester.join();
            throw;
        }
        requester.join();
    };
    // Without waiting for the end: the stop command is sent and the activity ends aborted.
    Intf<ITNActivity> plain = Echo(49, "");
    // With 1000 retries of 150 ms the time-out lies minutes away, so the abort is what ends the
    // wait. Command 49 returns no frame, hence the frame count of 0.
    EchoObject->SetRetries(1000);
    ASSERT_EQ(ErrorNoOf([&] { executeWithAbort(plain); }), 0);
    EXPECT_TRUE(plain->GetAborted());
    EXPECT_EQ(EchoObject->Frames.load(), 0);
    EXPECT_EQ(Count("FRAME S F1 23"), 1);
    // Waiting for the end: after the stop command the activity still takes the end frame (0x28).
    Intf<ITNActivity> waiting = Echo(0x28, "", true);
    // The simulator delays the end of the self test, so the abort arrives first and the end frame
    // is still to come. The stop commands are counted over the whole test: one from the first part
    // and one from here make 2.
    EchoObject->SetRetries(1000);
    ASSERT_EQ(ErrorNoOf([&] { executeWithAbort(waiting); }), 0);
    EXPECT_TRUE(waiting->GetAborted());
    EXPECT_EQ(Count("FRAME S F1 23"), 2);
    EXPECT_GE(EchoObject->Frames.load(), 1);
}

// Two checks of the lid: an open lid stops an activity with ELidOpened, and a lid that is closed
// but not locked fails the check the handler makes for "L". Each failure is also written to the
// instrument's error log.
TEST_F(CarouselActivities, TheLidOpenAndALidLockLostEndTheActivity) {
    Open({"lid-open"});
    Intf<ITNActivity> activity = Echo(0x33, "F");
    EXPECT_EQ(MessageOf<ELidOpened>([&] { activity->Execute(); }),
              "The instrument lid was opened during the EchoActivity.\r\nThe EchoActivity will be aborted!");
    // A new activity is made for the second attempt, and the number is read instead of the
    // message. The instrument stays connected after such a failure, so no reconnect is needed.
    EXPECT_EQ(ErrorNoOf([&] { Echo(0x33, "F")->Execute(); }), 9154);
    EXPECT_EQ(ErrorNumbers(Instrument.get()).front(), 1001);
    Instrument->Disconnect(false);
    // Open starts a second simulator and makes a second instrument, whose error log is empty. The
    // two attempts with "L" below therefore leave exactly two entries of 1002 in it.
    Sim.reset();
    Open(); // the lid is closed and not locked
    EXPECT_EQ(MessageOf<ELidUnlocked>([&] { Echo(0x33, "L")->Execute(); }), "The instrument's lid was unlocked!");
    EXPECT_EQ(ErrorNoOf([&] { Echo(0x33, "L")->Execute(); }), 9212);
    auto numbers = ErrorNumbers(Instrument.get());
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 1002), 2);
}

TEST_F(CarouselActivities, AFailureWhileWaitingForTheEndIsKeptUntilTheEndFrame) {
    Open({"selftest-delay=300"});
    // The handler refuses the first frame; the activity aborts (stop command) and raises only after 0x28.
    Intf<ITNActivity> activity = Echo(0x33, "X", true);
    // The refused frame does not end the activity, because it was created to wait for the end.
    // Many retries keep a time-out from replacing the stored exception before the end frame
    // arrives.
    EchoObject->SetRetries(1000);
    // Requests the 0x28 frame from a second thread while Execute waits in this one. The 100 ms let
    // the refused frame come first, so the end frame finds an activity that has already failed.
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Rtl::As<ITNInstrument>(Instrument)->GetCmdEnv()->SendProtocol(
            Rtl::As<ITNInstrument>(Instrument)->GetStep()->GetAddress(), 0x28, TByteList{}, true);
    });
    const std::string message = MessageOf<Rtl::Exception>([&] { activity->Execute(); });
    sender.join();
    EXPECT_EQ(message, "The frame was refused.");
    // The refused frame and the end frame make 2. One stop command went out between them, when the
    // failure turned into an abort.
    EXPECT_EQ(EchoObject->Frames.load(), 2);
    EXPECT_EQ(Count("FRAME S F1 23"), 1);
}

// ---- Self tests

class TRecordingStepThread : public TStepSelfTestThread {
    TN_CLASS(TRecordingStepThread, TStepSelfTestThread)
public:
    using TStepSelfTestThread::TStepSelfTestThread;
    // Puts both values into one number: ten times the position, plus 1 if a sample was found. The
    // 51 the test expects means position 5, found.
    void HandleOnSampleSearched(ITNActivity*, std::int32_t position, bool found) override {
        Searched = position * 10 + (found ? 1 : 0);
    }
    void HandleOnTemperature(ITNActivity*, std::int32_t accumulated, std::int32_t interval, double temperature) override {
        Accumulated = accumulated;
        Interval = interval;
        Temperature = temperature;
    }
    // Written by the thread that runs the activity and read by the test, hence atomic. The
    // temperature handler stores three values one after another, so they belong together only once
    // the thread has ended.
    std::atomic<int> Searched{0}, Accumulated{0}, Interval{0};
    std::atomic<double> Temperature{0};
};

TEST_F(CarouselActivities, BothSelfTestStagesPassInTurn) {
    Open();
    // Runs both stages in the calling thread, first the step processor's and then the temperature
    // processor's, with one 0x28 frame to each.
    Instrument->SelfTest();
    EXPECT_EQ(Count("FRAME S 28"), 1);
    EXPECT_EQ(Count("FRAME T 28"), 1);
    // The step stage on its thread reports its sample search and temperature.
    auto* thread = Rtl::New<TRecordingStepThread>(true, TN(Instrument.get()).get(), false);
    thread->Resume();
    thread->WaitFor();
    // An exception on the thread does not reach the test by itself; the thread records it, so the
    // flag has to be asked for after WaitFor.
    EXPECT_FALSE(thread->GetExceptionRaised());
    EXPECT_EQ(thread->Searched.load(), 51);
    EXPECT_EQ(thread->Interval.load(), 100);
    EXPECT_EQ(thread->Accumulated.load(), 100);
    EXPECT_DOUBLE_EQ(thread->Temperature.load(), 37.5);
    delete thread;
    // The whole self test on its thread.
    BaseRuntime::TQblThread* whole = Instrument->CreateSelfTestThread();
    whole->Resume();
    whole->WaitFor();
    EXPECT_FALSE(dynamic_cast<TSelfTestThread*>(whole)->GetExceptionRaised());
    delete whole;
    // The temperature processor was tested twice: by the direct call and by the whole self test.
    // The thread in between ran the step stage alone and added no frame for it.
    EXPECT_EQ(Count("FRAME T 28"), 2);
}

TEST_F(CarouselActivities, AnErrorFrameEndsTheSelfTestAfterTheEndFrameWithItsLastLine) {
    Open({"selftest-error=85"});
    const std::string message = MessageOf<Rtl::Exception>([&] { Instrument->SelfTest(); });
    const std::string tail = "\r\nSelf test terminated!";
    // Checked first because the subtraction below is unsigned: a shorter message would give a huge
    // start position. The last comparison asks that the error's own text stands before the closing
    // line.
    ASSERT_GE(message.size(), tail.size());
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
    EXPECT_GT(message.size(), tail.size());
    // The abort switched the run mode off; the stage waited for its end frame.
    EXPECT_EQ(Count("FRAME T 0D 20"), 1);
}

TEST_F(CarouselActivities, ASilentStageTimesOutWithTheSameLastLine) {
    Open({"selftest-silent=T"});
    // Sixty retries make 61 waits of 3 s, about 183 s of the instrument. At 1 percent that is
    // under 2 s; the fixture's 5 percent would take about 9 s.
    TClockScale fast(1);
    const std::string message = MessageOf<EDallasProcessor>([&] { Instrument->SelfTest(); });
    EXPECT_EQ(message.rfind("Timed out while waiting for instrument to return protocol (timeout = 3.00 seconds, "
                            "retries = 60)!",
                            0),
              0u)
        << message;
    // The closing line is 23 characters long, its line break included. The time-out gets the same
    // ending as the error frame in the test before.
    EXPECT_EQ(message.substr(message.size() - 23), "\r\nSelf test terminated!");
}

TEST_F(CarouselActivities, AnAbortDuringTheStepStageStopsTheTestAndWaitsForItsEnd) {
    Open({"selftest-delay=1500"});
    auto* thread = Rtl::New<TStepSelfTestThread>(true, TN(Instrument.get()).get(), false);
    thread->Resume();
    // The stage is under way once its command went out (an abort requested while it starts skips its work).
    ASSERT_TRUE(Eventually([&] { return Instrument->GetState() == isActive && Count("FRAME S 28") == 1; }));
    // The simulator delays the end of the stage, so the abort meets a running self test. The
    // thread sends the stop command once and ends after the end frame.
    thread->RequestAbort();
    thread->WaitFor();
    EXPECT_EQ(Count("FRAME S F1 23"), 1);
    EXPECT_TRUE(thread->GetActivity()->GetAborted());
    // An abort that was asked for is a normal end: the activity is marked as aborted, but no
    // exception is recorded. If there is one after all, its text is added to the failure.
    EXPECT_FALSE(thread->GetExceptionRaised())
        << (thread->GetExceptionRaised() ? Rtl::TApplication::ExceptionMessage(thread->GetExceptObj()) : "");
    delete thread;
}

// ---- The activities of a run and of the fluorimeter, on the simulator at a twentieth of the instrument's time

namespace RunActivityKit {
// Collects the adjustment's reports in two lists that run in step: entry i of one belongs to entry
// i of the other. The tests read them after Execute has returned, so no lock is needed.
struct TTempRecorder {
    std::vector<double> Temperatures;
    std::vector<bool> Reached;
    void On(ITNActivity*, double temperature, bool reached) {
        Temperatures.push_back(temperature);
        Reached.push_back(reached);
    }
};
// Counts the reports of a seek by kind. HeatingAtStart begins at -1, so a seek that never
// announces its start can be told from one that starts without any heating report.
struct TSeekRecorder {
    std::atomic<int> Heating{0}, Started{0}, Searched{0};
    std::atomic<int> HeatingAtStart{-1};
    std::vector<std::uint8_t> Report;
    void OnHeating(ITNActivity*, double, double) { ++Heating; }
    void OnPeriod(ITNActivity*, double, double) { ++Started; }
    void OnSearched(ITNActivity*, std::int32_t, bool) { ++Searched; }
    void OnReport(ITNActivity*, const std::vector<std::uint8_t>& positions) { Report = positions; }
};
class TRecordingRTFThread : public TRTFThread {
    TN_CLASS(TRecordingRTFThread, TRTFThread)
public:
    using TRTFThread::TRTFThread;
    void HandleOnCalibrationReading(ITNActivity*, std::int32_t, std::int32_t, std::int32_t, double,
                                    const std::vector<double>& fluors) override {
        // The readings come in on the activity's thread while the test watches them, so both sides
        // take the lock.
        std::lock_guard<std::mutex> lock(Lock);
        Readings.push_back(fluors);
    }
    // Hands out a copy made under the lock; the test can look at it at leisure while the thread
    // goes on adding readings.
    std::vector<std::vector<double>> Copy() {
        std::lock_guard<std::mutex> lock(Lock);
        return Readings;
    }
    std::mutex Lock;
    std::vector<std::vector<double>> Readings;
};
} // namespace RunActivityKit

TEST_F(CarouselActivities, TheAdjustmentEndsInItsBandOrAfterTwentySecondsOfTheInstrument) {
    using RunActivityKit::TTempRecorder;
    // The band is narrower than half a degree on either side: at a target of 60, readings of 59.6
    // and 60.4 are in, 59.5 and 60.5 are out.
    const struct {
        double Target, Reading;
        bool In;
    } band[] = {{60, 59.5, false}, {60, 60.5, false}, {60, 59.6, true}, {60, 60.4, true}, {60, 60.0, true}};
    for (const auto& b : band) EXPECT_EQ(TAdjustTempActivity::InBand(b.Target, b.Reading), b.In) << b.Reading;

    // From 25 degrees in steps of 10: the reading at the target ends the adjustment.
    Open({"time-scale=5"});
    TTempRecorder reached;
    auto* object = Rtl::New<TAdjustTempActivity>(Instrument.get());
    Intf<IAdjustTempActivity> adjust(static_cast<IAdjustTempActivity*>(object));
    adjust->SetRunAsMainActivity(false);
    adjust->SetTargetTemp(60);
    adjust->SetOnTemperature(TTemperatureMethod::Bind<&TTempRecorder::On>(&reached));
    adjust->Execute();
    // From 25 the chamber rises by 10 per reading: 35, 45, 55, and then the target itself. Just
    // the last reading is flagged as reached, and it also ends the adjustment.
    EXPECT_EQ(reached.Temperatures, (std::vector<double>{35, 45, 55, 60}));
    EXPECT_EQ(reached.Reached, (std::vector<bool>{false, false, false, true}));
    EXPECT_DOUBLE_EQ(adjust->GetCurrentTemp(), 60);
    // The data byte is the temperature plus 0x20: 60 + 32 is 92, which is 5C.
    EXPECT_EQ(Count("FRAME T 10 5C"), 1); // constant temperature at 60
    Instrument->Disconnect(false);
    Sim.reset();

    // A chamber that stays out of the band: the first reading starts the 20 seconds, a later one ends them.
    Open({"time-scale=5", "adjust=stuck"});
    TTempRecorder stuck;
    auto* second = Rtl::New<TAdjustTempActivity>(Instrument.get());
    Intf<IAdjustTempActivity> timed(static_cast<IAdjustTempActivity*>(second));
    timed->SetRunAsMainActivity(false);
    timed->SetTargetTemp(60);
    timed->SetOnTemperature(TTemperatureMethod::Bind<&TTempRecorder::On>(&stuck));
    // The chamber stays at 65, five degrees above the target, so the band cannot end this
    // adjustment and the time limit has to. The 20 s last about 1 s at the scale of the test.
    timed->Execute();
    ASSERT_GE(stuck.Temperatures.size(), 2u);
    EXPECT_TRUE(stuck.Reached.back());
    // The reading that ends the adjustment by time is reported as reached too, although 65 is out
    // of the band. A handler cannot tell the two endings apart by the flag alone.
    EXPECT_EQ(std::count(stuck.Reached.begin(), stuck.Reached.end(), true), 1);
    for (double t : stuck.Temperatures) EXPECT_DOUBLE_EQ(t, 65);
    // About one reading a second of the instrument: the rule ends it after a little more than 20 of them.
    EXPECT_GE(stuck.Temperatures.size(), 15u);
}

TEST_F(CarouselActivities, ACrossSeekWarmsTheLedUpForAtMostItsBoundThenReportsTheFilledPositions) {
    using RunActivityKit::TSeekRecorder;
    Open({"time-scale=5", "filled=1,4,10"});
    TSeekRecorder seen;
    auto* object = Rtl::New<TCrossSeekActivity>(Instrument.get());
    Intf<ICrossSeekActivity> seek(static_cast<ICrossSeekActivity*>(object));
    seek->SetRunAsMainActivity(false);
    seek->SetSeekCount(12);
    seek->SetUseThreshold(true);
    seek->SetOnLEDHeatingUp(TLEDHeatingMethod::Bind<&TSeekRecorder::OnHeating>(&seen));
    seek->SetOnStartLEDHeatingPeriod(TStartLEDHeatingPeriodMethod::Bind<&TSeekRecorder::OnPeriod>(&seen));
    seek->SetOnSampleSearched(TSampleSearchedMethod::Bind<&TSeekRecorder::OnSearched>(&seen));
    seek->SetOnSeekReport(TSeekReportMethod::Bind<&TSeekRecorder::OnReport>(&seen));
    // Stores the number of heating reports at the moment seeking begins. Comparing it with the
    // final number below shows that no heating report came after that, so warm-up and seeking do
    // not overlap.
    seek->SetOnStartSeeking([&](DeviceModel::intZDInstrument::IInstrActivity*) { seen.HeatingAtStart = seen.Heating.load(); });
    seek->Execute();
    // The LED (15 s to heat) is never heated within the bound: the warm-up ends after 20 s of the instrument,
    // checked every half second.
    EXPECT_EQ(seen.Started.load(), 1);
    EXPECT_GE(seen.Heating.load(), 1);
    // Twenty seconds checked every half second are 40 checks, and one more is allowed at the edge.
    // One call of the heating period's start and at least one report show that the warm-up really
    // took place.
    EXPECT_LE(seen.Heating.load(), 41);
    EXPECT_EQ(seen.HeatingAtStart.load(), seen.Heating.load());
    // Each of the 12 positions is reported, filled or not, while the report at the end lists just
    // the filled ones.
    EXPECT_EQ(seen.Searched.load(), 12);
    EXPECT_EQ(seen.Report, (std::vector<std::uint8_t>{1, 4, 10}));
    EXPECT_EQ(seek->GetFoundCount(), 3);
    Intf<IEMSampleContainer> container = Instrument->GetSampleContainer();
    // The seek also updates the instrument's sample container. Its index starts at 0 while
    // positions start at 1, so index 2 holds the third filled position, 10.
    ASSERT_EQ(container->GetSampleCount(), 3);
    EXPECT_EQ(container->GetFilledPositions(2), 10);
    // Both data bytes carry the offset 0x20: 2C is 12, the seek count, and 21 is 1, the threshold
    // that was switched on.
    EXPECT_EQ(Count("FRAME S 09 2C21"), 1);
    EXPECT_EQ(Count("FRAME S 1C 20"), 1); // the LED turned off at the end
    // The sample of a measurement is the filled position its position counts.
    EXPECT_EQ(TN(Instrument.get())->CalcSampleNumber(1), 4);
    // The container holds three entries. Index 1 gives the second one, position 4; index 5 lies
    // beyond them and comes back unchanged.
    EXPECT_EQ(TN(Instrument.get())->CalcSampleNumber(5), 5);
}

TEST_F(CarouselActivities, ACrossSeekAbortedWhileStartingStillStopsTheTemperatureControlAndUnlocksTheLid) {
    using namespace DeviceModel::intZDInstrument;
    Open({"time-scale=5", "filled=1,4,10"});
    auto* object = Rtl::New<TCrossSeekActivity>(Instrument.get());
    Intf<ICrossSeekActivity> seek(static_cast<ICrossSeekActivity*>(object));
    seek->SetRunAsMainActivity(false);
    seek->SetSeekCount(12);
    TN(Instrument.get())->GetTemp()->LockLid(); // as the adjustment before it left it
    // The run's abort lands after the seek has announced itself but before its work begins.
    seek->SetBeforeStart([](IInstrActivity* a) { a->RequestAbort(); });
    // Execute returns without an exception although the abort came before any work was done. The
    // clean-up must still be complete: the stop command and the frame to the temperature processor
    // go out once each, while no seek is sent.
    seek->Execute();
    EXPECT_EQ(seek->GetState(), amsAborted);
    EXPECT_EQ(seek->GetAbortState(), aasComplete);
    EXPECT_EQ(Count("FRAME S F1 23"), 1);
    EXPECT_EQ(Count("FRAME T 2D 21"), 1);
    EXPECT_EQ(Count("FRAME S 09"), 0); // no seek was sent
}

TEST_F(CarouselActivities, ACrossSeekResultIsCheckedBeforeTheSampleContainerChanges) {
    // The first byte gives the number of positions and one byte per position follows, all with an
    // offset of 0x20. So 23 21 24 2A means three positions: 1, 4 and 10. A lone 20 is a valid
    // result with none found, while no data at all is refused.
    const struct {
        std::vector<std::uint8_t> Data;
        bool Valid;
        std::vector<std::uint8_t> Positions;
    } results[] = {
        {{0x23, 0x21, 0x24, 0x2A}, true, {1, 4, 10}},
        {{0x20}, true, {}},
        {{0x23, 0x21}, false, {}},             // fewer positions than the count announces
        {{0x22, 0x21, 0x10}, false, {}},       // a position byte below 0x20
        {{}, false, {}},
    };
    for (const auto& r : results) {
        if (r.Valid)
            EXPECT_EQ(TCrossSeekActivity::DecodeSeekResult(r.Data), r.Positions);
        else
            EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] { TCrossSeekActivity::DecodeSeekResult(r.Data); }), "Range check error");
    }
    // On the instrument: a damaged result fails the seek and keeps the container as it was.
    Open({"time-scale=5", "seek-data=2321"});
    Intf<IEMSampleContainer> container = Instrument->GetSampleContainer();
    // Filled with two positions the seek would not report, so a change of the container could not
    // go unnoticed. The damaged reply 23 21 announces three positions and brings one.
    container->SetSampleCount(2);
    container->SetFilledPositions(0, 5);
    container->SetFilledPositions(1, 7);
    EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] { TN(Instrument.get())->CrossSeek(8, true); }), "Range check error");
    ASSERT_EQ(container->GetSampleCount(), 2);
    EXPECT_EQ(container->GetFilledPositions(1), 7);
}

namespace MultiChannelSeekKit {
// Records the results of a multi-channel seek in the order of the calls. If AbortAtTemperature is
// set, the first temperature report requests the abort from inside the handler, at a point where
// the seek is known to be running.
struct TSearched {
    std::vector<std::pair<std::int32_t, bool>> Results;
    std::atomic<int> Temperatures{0};
    bool AbortAtTemperature = false;
    void OnSearched(ITNActivity*, std::int32_t position, bool found) { Results.emplace_back(position, found); }
    void OnTemperature(ITNActivity* activity, std::int32_t, std::int32_t, double) {
        ++Temperatures;
        if (AbortAtTemperature) activity->RequestAbort();
    }
};
} // namespace MultiChannelSeekKit

TEST_F(CarouselActivities, AMultiChannelSeekReportsWhatEachChannelSawAtThePosition) {
    using MultiChannelSeekKit::TSearched;
    Open({"time-scale=5", "filled=1,4,10", "seek-channels=0,2,5"});
    ASSERT_EQ(Instrument->GetSubClass()->GetChannels(), 6);
    // The three channels of the seek-channels switch see a sample at the filled positions 1, 4 and
    // 10. Position 3 is empty, so no channel sees anything there, and the seek still ends normally
    // with a result.
    const struct {
        std::int32_t Position;
        std::vector<bool> Channels;
        bool Found;
    } cases[] = {
        {4, {true, false, true, false, false, true}, true},
        {3, {false, false, false, false, false, false}, false}, // an empty position: no channel sees anything
        {10, {true, false, true, false, false, true}, true},
    };
    int sent = 0;
    // All three seeks run on one connection, each with an activity and a recorder of its own. The
    // log of the simulator goes on through them, which is why the count of the frames that turn
    // the LED off grows by one per round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Position);
        TSearched seen;
        auto* object = Rtl::New<TSingleSeekMultiChActivity>(Instrument.get());
        Intf<ISingleSeekMultiChActivity> seek(static_cast<ISingleSeekMultiChActivity*>(object));
        seek->SetRunAsMainActivity(false);
        seek->SetSampleNo(c.Position);
        seek->SetOnSampleSearched(TSampleSearchedMethod::Bind<&TSearched::OnSearched>(&seen));
        seek->SetOnTemperature(TTimeTemperatureMethod::Bind<&TSearched::OnTemperature>(&seen));
        seek->Execute();
        EXPECT_EQ(seek->GetSeekType(), sstSingleMultiCh);
        EXPECT_FALSE(seek->GetSeekAborted());
        EXPECT_EQ(object->GetChannelsFound(), c.Channels);
        // One result per seek, with a single found flag for the position. Which of the six
        // channels saw the sample is available from the activity.
        EXPECT_EQ(seen.Results, (std::vector<std::pair<std::int32_t, bool>>{{c.Position, c.Found}}));
        EXPECT_EQ(seek->GetFoundCount(), c.Found ? 1 : 0);
        EXPECT_EQ(seen.Temperatures.load(), 1); // one temperature return: fewer than the channels, not the end
        char frame[32];
        // The position goes out as one byte with the offset 0x20: 4 becomes 24, 3 becomes 23 and
        // 10 becomes 2A.
        std::snprintf(frame, sizeof frame, "FRAME S 0B %02X", unsigned(c.Position + 0x20));
        EXPECT_EQ(Count(frame), 1);
        EXPECT_EQ(Count("FRAME S 1C 20"), ++sent); // the LED turned off at the end of each seek
    }
    // A sample number beyond one data byte is refused before anything is sent.
    auto* object = Rtl::New<TSingleSeekMultiChActivity>(Instrument.get());
    Intf<ISingleSeekMultiChActivity> seek(static_cast<ISingleSeekMultiChActivity*>(object));
    seek->SetRunAsMainActivity(false);
    // With the offset the byte would be 224 + 32 = 256, one more than a byte can hold; 223 is the
    // largest number that fits. The count below stays at the 3 frames of the loop.
    seek->SetSampleNo(224);
    EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] { seek->Execute(); }), "Range check error");
    EXPECT_EQ(Count("FRAME S 0B"), 3);
}

TEST_F(CarouselActivities, AMultiChannelSeekEndsWithItsResultAfterAnAbortFromEitherSide) {
    using MultiChannelSeekKit::TSearched;
    // The same seek is stopped from both ends. The simulator breaks it off itself in the first
    // round; in the second the recorder requests the abort at the first temperature report.
    for (const bool instrumentAborts : {true, false}) {
        SCOPED_TRACE(instrumentAborts ? "the instrument aborts" : "the software aborts");
        std::vector<std::string> switches{"time-scale=5", "filled=1,4,10"};
        if (instrumentAborts) switches.push_back("seek-abort");
        Open(switches);
        TSearched seen;
        seen.AbortAtTemperature = !instrumentAborts;
        auto* object = Rtl::New<TSingleSeekMultiChActivity>(Instrument.get());
        Intf<ISingleSeekMultiChActivity> seek(static_cast<ISingleSeekMultiChActivity*>(object));
        seek->SetRunAsMainActivity(false);
        seek->SetSampleNo(4);
        seek->SetOnSampleSearched(TSampleSearchedMethod::Bind<&TSearched::OnSearched>(&seen));
        seek->SetOnTemperature(TTimeTemperatureMethod::Bind<&TSearched::OnTemperature>(&seen));
        // Puts a mark of its own into the list of results, with a position that cannot occur. The
        // list then also shows the order: the abort is announced first, and the result for
        // position 4 comes after it.
        seek->SetOnSeekAborted([&](DeviceModel::intZDInstrument::IInstrActivity*) { seen.Results.emplace_back(-1, false); });
        seek->Execute();
        // Two separate facts: the seek counts as aborted in both rounds, but the activity itself
        // counts as aborted only if the software asked for it.
        EXPECT_TRUE(seek->GetSeekAborted());
        EXPECT_EQ(seek->GetAborted(), !instrumentAborts);
        // The final return after the stop reports the position seen by no channel.
        EXPECT_EQ(seen.Results, (std::vector<std::pair<std::int32_t, bool>>{{-1, false}, {4, false}}));
        EXPECT_EQ(seek->GetFoundCount(), 0);
        // The final return was decoded, so there is one flag for each of the six channels, all
        // false. The refused results in the next test leave this list empty instead.
        EXPECT_EQ(object->GetChannelsFound(), std::vector<bool>(6, false));
        // Only an abort of the software stops the instrument.
        EXPECT_EQ(Count("FRAME S F1 23"), instrumentAborts ? 0 : 1);
        EXPECT_EQ(Count("FRAME S 1C 20"), 1);
        // The next round opens a new instrument on a new simulator, so this one is taken down
        // first: the connection, then the reference, then the simulator.
        Instrument->Disconnect(true);
        Instrument = nullptr;
        Sim.reset();
    }
}

TEST_F(CarouselActivities, ADamagedMultiChannelResultIsRefusedAndTheSampleContainerStays) {
    using MultiChannelSeekKit::TSearched;
    // Per reply: the position byte only, and a result one channel short.
    for (const char* data : {"seek-data=24", "seek-data=2420202121212121"}) {
        SCOPED_TRACE(data);
        Open({"time-scale=5", "filled=1,4,10", data});
        Intf<IEMSampleContainer> container = Instrument->GetSampleContainer();
        // The container is given two positions of its own, so that the checks at the end can show
        // that a refused result did not touch it.
        container->SetSampleCount(2);
        container->SetFilledPositions(0, 5);
        container->SetFilledPositions(1, 7);
        TSearched seen;
        auto* object = Rtl::New<TSingleSeekMultiChActivity>(Instrument.get());
        Intf<ISingleSeekMultiChActivity> seek(static_cast<ISingleSeekMultiChActivity*>(object));
        seek->SetRunAsMainActivity(false);
        seek->SetSampleNo(4);
        seek->SetOnSampleSearched(TSampleSearchedMethod::Bind<&TSearched::OnSearched>(&seen));
        EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] { seek->Execute(); }), "Range check error");
        // The check comes before any effect: no result is reported, nothing counts as found and
        // the list of channels stays empty. The clean-up with the LED runs all the same.
        EXPECT_TRUE(seen.Results.empty());
        EXPECT_EQ(seek->GetFoundCount(), 0);
        EXPECT_TRUE(object->GetChannelsFound().empty());
        ASSERT_EQ(container->GetSampleCount(), 2);
        EXPECT_EQ(container->GetFilledPositions(0), 5);
        EXPECT_EQ(container->GetFilledPositions(1), 7);
        EXPECT_EQ(Count("FRAME S 1C 20"), 1); // the LED is still turned off
        Instrument->Disconnect(true);
        Instrument = nullptr;
        Sim.reset();
    }
}

TEST_F(CarouselActivities, TheFluorimeterAppliesChangedTargetsAndStopsOnAbort) {
    using RunActivityKit::TRecordingRTFThread;
    Open({"time-scale=5"});
    auto* thread = Rtl::New<TRecordingRTFThread>(true, TN(Instrument.get()).get(), true);
    Intf<IRTFActivity> rtf = Rtl::As<IRTFActivity>(thread->GetActivity());
    // The targets are set before Resume, so the first pass of the activity already works with
    // them. Later they are changed while it runs, and it takes them over between readings.
    rtf->SetTargetTemp(40);
    rtf->SetTargetSample(3);
    // A fresh activity on a 1.3 instrument: LED power 1, one gain per channel.
    EXPECT_EQ(rtf->GetTargetLEDPower(), 1);
    EXPECT_EQ(rtf->GetTargetGains(5), 0);
    thread->Resume();
    ASSERT_TRUE(Eventually([&] { return thread->Copy().size() >= 2; }, 20000));
    EXPECT_EQ(rtf->GetCurrentSample(), 3);
    // The first data byte is the sample with the offset 0x20, so 23 is sample 3. The count of 1
    // also shows that the sample is not sought again for each reading.
    EXPECT_EQ(Count("FRAME S 08 2321"), 1);
    // Gains of 0 give readings of 0 on a 1.3 instrument; with gains of 2 the readings double.
    EXPECT_DOUBLE_EQ(thread->Copy().back()[1], 0.0);
    for (std::int32_t c = 0; c < 6; ++c) rtf->SetTargetGains(c, 2);
    // From another thread an index beyond the channels is refused and the arrays keep their size.
    EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] { rtf->SetTargetGains(6, 1); }), "Range check error");
    // A negative index is refused like one beyond the six channels. The calls come from the test's
    // thread, so the exception reaches the test and the activity goes on undisturbed.
    EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] { rtf->GetTargetGains(-1); }), "Range check error");
    // Waits for the last channel's gain, since the loop above set the channels one after another.
    // A reading already under way may still have the old gains, so two further readings are
    // awaited before one is checked.
    ASSERT_TRUE(Eventually([&] { return rtf->GetCurrentGains(5) == 2; }, 20000));
    const std::size_t applied = thread->Copy().size();
    ASSERT_TRUE(Eventually([&] { return thread->Copy().size() >= applied + 2; }, 20000));
    const std::vector<double> doubled = thread->Copy().back();
    ASSERT_EQ(doubled.size(), 6u);
    // Two neighbouring channels differ by 10/655.35 at a gain of 1, so with a gain of 2 the
    // difference is about 0.0305. Comparing channels instead of one value leaves out what both
    // have in common.
    EXPECT_NEAR(doubled[1] - doubled[0], 2 * 10 / 655.35, 1e-9);
    // A new sample is sought before the next reading; a new temperature is set without waiting for it.
    rtf->SetTargetSample(5);
    // Both targets change while the thread runs. In the frames they appear with the offset 0x20:
    // sample 5 as 25, and 45 degrees as 4D, which is 77.
    rtf->SetTargetTemp(45);
    ASSERT_TRUE(Eventually([&] { return rtf->GetCurrentSample() == 5; }, 20000));
    EXPECT_EQ(Count("FRAME S 08 2521"), 1);
    EXPECT_TRUE(Eventually([&] { return Count("FRAME T 10 4D") == 1; }, 20000));
    EXPECT_DOUBLE_EQ(rtf->GetCurrentTemp(), 45);
    thread->RequestAbort();
    thread->WaitFor();
    // The abort is the regular way to end this activity, so no exception may be recorded. The
    // frames counted below show that it tidied up before it ended.
    EXPECT_FALSE(thread->GetExceptionRaised())
        << (thread->GetExceptionRaised() ? Rtl::TApplication::ExceptionMessage(thread->GetExceptObj()) : "");
    EXPECT_EQ(Count("FRAME S 06 20"), 1); // calibration mode off
    EXPECT_GE(Count("FRAME S F1 23"), 1);
    EXPECT_EQ(Count("FRAME S 1A 22"), 1); // home position
    delete thread;
}

TEST_F(CarouselActivities, AnAbortDuringTheFluorimetersAdjustmentEndsItWithoutSeeking) {
    using RunActivityKit::TRecordingRTFThread;
    Open({"time-scale=5", "adjust=stuck"});
    auto* thread = Rtl::New<TRecordingRTFThread>(true, TN(Instrument.get()).get(), true);
    Intf<IRTFActivity> rtf = Rtl::As<IRTFActivity>(thread->GetActivity());
    rtf->SetTargetTemp(40);
    thread->Resume();
    // The stuck chamber keeps the adjustment going long enough for the abort to meet it. The test
    // waits until the inner adjustment is active, since an earlier abort would not reach it.
    ASSERT_TRUE(Eventually([&] { return rtf->GetAdjustTempActivity()->GetIsActive(); }, 20000));
    thread->RequestAbort();
    thread->WaitFor();
    EXPECT_TRUE(rtf->GetAdjustTempActivity()->GetAborting());
    // Neither the move to a sample nor the calibration mode was sent, and no reading came: the
    // abort of the adjustment ends the whole activity and not just its first step.
    EXPECT_EQ(Count("FRAME S 08"), 0);
    EXPECT_EQ(Count("FRAME S 06 21"), 0);
    EXPECT_TRUE(thread->Copy().empty());
    delete thread;
}

} // namespace CarouselInstrumentTests

// ---- The experiment model

namespace CarouselExperimentModelTests {

using namespace CarouselTesting;
using namespace DeviceModel::intZDInstrument;
using CarouselInstrumentTests::CarouselInstrument;

// Takes over the loaded framework of the instrument fixture and adds helpers to create model
// objects and to write and read their XML. These tests need no simulator.
class CarouselExperimentModel : public CarouselInstrument {
protected:
    // Creates the object through the model by its class, as the application does, and returns the
    // interface that keeps it alive. The pointers from As are good only while that interface is
    // held.
    template <class T>
    Intf<BaseModel::IEMRoot> MakeModel() {
        return BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&T::StaticClass(), nullptr, std::string());
    }
    template <class T>
    static T* As(BaseModel::IEMRoot* root) {
        return dynamic_cast<T*>(root->GetObject());
    }
    static std::string Xml(Rtl::IInterface* obj) { return BaseStore::uZDXML::ObjectToXMLString(obj, true, true, false, 1); }
    static void Read(const std::string& xml, Rtl::IInterface* obj) {
        BaseStore::uZDXML::XMLStringToObject(xml, obj, nullptr, true, false, true);
    }
    // Replaces the first occurrence only. A text that is not found ends just this helper and marks
    // the test as failed, with the XML in the message; the text itself then stays unchanged.
    static void Replace(std::string& xml, const std::string& from, const std::string& to) {
        const auto at = xml.find(from);
        ASSERT_NE(at, std::string::npos) << xml;
        xml.replace(at, from.size(), to);
    }
};

// The settings of a program list depend on the sub-class: its choice changes a default and decides
// how many channels a LED setting yields.
TEST_F(CarouselExperimentModel, ProgramListSettingsFollowTheSubClass) {
    Intf<BaseModel::IEMRoot> root = MakeModel<TTNRunProgramList>();
    auto* list = As<TTNRunProgramList>(root.get());
    EXPECT_EQ(list->GetCapillarySize(), cs20);
    EXPECT_EQ(list->GetLEDMeasure(), 1);
    EXPECT_EQ(list->GetLEDWarmup(), 1);
    EXPECT_FALSE(list->GetUseSignalReduction());
    EXPECT_EQ(list->GetDetectionFormatClassname(), "TNDetectionFormat");
    EXPECT_EQ(list->GetMaxPossibleSamples(), 32);
    EXPECT_EQ(Rtl::As<BaseModel::IEMNamedObject>(list->GetDefInstrumentSubClass())->GetName(), "TN 1.3 0S");
    list->SetInstrumentSubClass(SubClass("TN 1.1").get());
    EXPECT_EQ(list->GetLEDMeasure(), 0);
    EXPECT_EQ(list->GetLEDWarmup(), 1);
    // Channels by LED measure: the third series doubles them when both LEDs measure in turn.
    list->SetInstrumentSubClass(SubClass("TN 1.3").get());
    // In this series the setting 3 measures with both LEDs in turn, which gives 2 x 6 = 12
    // channels; with 4 they shine together and 6 remain. In the 1.3 0S series below, all five
    // settings give 6.
    list->SetLEDMeasure(3);
    EXPECT_EQ(list->GetChannelCount(), 12);
    list->SetLEDMeasure(4);
    EXPECT_EQ(list->GetChannelCount(), 6);
    // Setting a value that is already there must not mark the list as modified, while a real
    // change must. The mark is cleared first, since the calls above have set it.
    root->ClearModified();
    list->SetLEDMeasure(4);
    EXPECT_FALSE(root->GetIsModified());
    list->SetCapillarySize(cs100);
    EXPECT_TRUE(root->GetIsModified());
    list->SetInstrumentSubClass(SubClass("TN 1.3 0S").get());
    for (int led = 0; led <= 4; ++led) {
        list->SetLEDMeasure(led);
        EXPECT_EQ(list->GetChannelCount(), 6) << led;
    }
    // Copies of the settings without change reports; display names in value order.
    list->SetLEDWarmup(2);
    list->SetUseSignalReduction(true);
    Intf<BaseModel::IEMRoot> copyRoot = MakeModel<TTNRunProgramList>();
    // Cleared before the copy, so that what Assign does starts from an unmodified list. The LED
    // setting expected below is 4 because the loop above ended with it.
    copyRoot->ClearModified();
    auto* copy = As<TTNRunProgramList>(copyRoot.get());
    copy->Assign(list);
    EXPECT_EQ(copy->GetCapillarySize(), cs100);
    EXPECT_EQ(copy->GetLEDMeasure(), 4);
    EXPECT_EQ(copy->GetLEDWarmup(), 2);
    EXPECT_TRUE(copy->GetUseSignalReduction());
    // The family's interface of the list answers the same settings and lists.
    Intf<ITNRunProgramList> family = Rtl::Supports<ITNRunProgramList>(copyRoot);
    ASSERT_TRUE(family);
    EXPECT_EQ(family->GetLEDMeasure(), 4);
    EXPECT_EQ(family->GetCapillarySize(), cs100);
    // Written through the interface and read through the class: both work on the same object and
    // not on a copy.
    family->SetLEDWarmup(3);
    EXPECT_EQ(copy->GetLEDWarmup(), 3);
    Rtl::TStringList names;
    family->GetLEDMeasureStrings(&names);
    // One name per value, from 0 to 4 for measuring and from 0 to 3 for warming up, so the index
    // of a name is the value it stands for.
    ASSERT_EQ(names.Count(), 5);
    EXPECT_EQ(names.Get(3), "Blue followed by Yellow");
    family->GetLEDWarmupStrings(&names);
    ASSERT_EQ(names.Count(), 4);
    EXPECT_EQ(names.Get(3), "Blue and Yellow together");
    family->GetCapillarySizeStrings(&names);
    EXPECT_EQ(names.Get(1), "100 \xC2\xB5l");
}

TEST_F(CarouselExperimentModel, TheReportAliasAndTheSettingNamesAreRegistered) {
    Intf<BaseRuntime::IObjectClass> byAlias = BaseRuntime::Schema()->FindObjectClass("ExpInstrReport");
    ASSERT_TRUE(byAlias);
    EXPECT_EQ(byAlias->GetName(), "TNExpInstrReport");
    Intf<BaseModel::IEMRoot> made =
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ExpInstrReport", nullptr, std::string());
    ASSERT_TRUE(made);
    EXPECT_NE(dynamic_cast<TTNExpInstrumentReport*>(made->GetObject()), nullptr);

    // One value of a setting with the name it is stored under. Values just beyond the last known
    // one are listed without a name.
    struct TCase {
        Rtl::PTypeInfo Type;
        std::int64_t Value;
        const char* Name; // null: no name for the value
    };
    const TCase cases[] = {
        {TNCapillarySizeTypeInfo(), cs20, "20 \xC2\xB5l"},
        {TNCapillarySizeTypeInfo(), cs100, "100 \xC2\xB5l"},
        {TNCapillarySizeTypeInfo(), 2, nullptr},
        {TNLEDMeasureTypeInfo(), 0, "Off"},
        {TNLEDMeasureTypeInfo(), 3, "Blue followed by Yellow"},
        {TNLEDMeasureTypeInfo(), 4, "Blue and Yellow together"},
        {TNLEDMeasureTypeInfo(), 5, nullptr},
        {TNLEDWarmupTypeInfo(), 2, "Yellow"},
        {TNLEDWarmupTypeInfo(), 3, "Blue and Yellow together"},
        {TNLEDWarmupTypeInfo(), 4, nullptr},
    };
    // Each name is translated in both directions. A value without a name must be refused, and
    // there is then nothing to translate back.
    for (const TCase& c : cases) {
        Rtl::TIntToIdent toName = Rtl::FindIntToIdent(c.Type);
        Rtl::TIdentToInt toValue = Rtl::FindIdentToInt(c.Type);
        ASSERT_TRUE(toName && toValue) << c.Type->Name;
        std::string name;
        EXPECT_EQ(toName(c.Value, name), c.Name != nullptr) << c.Type->Name << " " << c.Value;
        if (!c.Name) continue;
        EXPECT_EQ(name, c.Name);
        // The -1 is no valid setting, so a translation that reports success without storing a
        // value would be noticed.
        std::int64_t value = -1;
        EXPECT_TRUE(toValue(c.Name, value)) << c.Name;
        EXPECT_EQ(value, c.Value) << c.Type->Name << " " << c.Name;
    }
}

TEST_F(CarouselExperimentModel, TheCarouselRunTellsItsTestAndLotAmongItsFacts) {
    Intf<BaseModel::IEMRoot> made = MakeModel<TTNRun>();
    auto* run = As<TTNRun>(made.get());
    ASSERT_NE(run, nullptr);
    run->SetTestID("DyvoraPlus");
    run->SetLotNo("LOT-12");
    // The facts come from a second interface of the same run object; test and lot set on the class
    // must be readable there.
    Intf<BaseModel::IRunFacts> facts = Rtl::Supports<BaseModel::IRunFacts>(made);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->GetTestID(), "DyvoraPlus");
    EXPECT_EQ(facts->GetLotNo(), "LOT-12");
}

TEST_F(CarouselExperimentModel, ProgramListsReadTheOlderLedKey) {
    Intf<BaseModel::IEMRoot> root = MakeModel<TTNRunProgramList>();
    auto* list = As<TTNRunProgramList>(root.get());
    // The three values differ from the defaults of a new list, so values that come back below must
    // have been read and were not there already.
    list->SetLEDMeasure(2);
    list->SetLEDWarmup(0);
    list->SetCapillarySize(cs100);
    const std::string xml = Xml(root.get());
    EXPECT_NE(xml.find("LEDMeasure"), std::string::npos);
    EXPECT_NE(xml.find("LEDWarmup"), std::string::npos);
    // The search is case-sensitive: the newer key is written, while the older spelling is merely
    // understood when reading.
    EXPECT_EQ(xml.find("LedMeasure"), std::string::npos);
    struct Case {
        const char* Name;
        std::string Xml;
        std::int32_t Expected;
    };
    // Three streams are made from the one written above: with the older key, with both keys and
    // with neither. The rest is the same, so a difference in the result comes from the key alone.
    std::string older = xml, both = xml, neither = xml;
    Replace(older, "LEDMeasure", "LedMeasure");
    Replace(neither, "LEDMeasure", "SomethingElse");
    // Both keys: the newer one (4) wins over the older one (2).
    Replace(both, "<prop name=\"LEDMeasure\">2</prop>",
            "<prop name=\"LedMeasure\">2</prop><prop name=\"LEDMeasure\">4</prop>");
    for (const Case& c : {Case{"older", older, 2}, Case{"both", both, 4}, Case{"neither", neither, 7}}) {
        SCOPED_TRACE(c.Name);
        Intf<BaseModel::IEMRoot> back = MakeModel<TTNRunProgramList>();
        // A value none of the streams holds. If it is still there after reading, as in the case
        // without either key, the reader has left the setting alone instead of setting a default.
        As<TTNRunProgramList>(back.get())->SetLEDMeasure(7);
        Read(c.Xml, back.get());
        EXPECT_EQ(As<TTNRunProgramList>(back.get())->GetLEDMeasure(), c.Expected);
        EXPECT_EQ(As<TTNRunProgramList>(back.get())->GetCapillarySize(), cs100);
        EXPECT_EQ(As<TTNRunProgramList>(back.get())->GetLEDWarmup(), 0);
    }
}

TEST_F(CarouselExperimentModel, SegmentSlopesFollowTheAcquisitionMode) {
    Intf<BaseModel::IEMRoot> root = MakeModel<TTNRunSegment>();
    auto* segment = As<TTNRunSegment>(root.get());
    // In mode 2 the slope of 0.5 is above the maximum of 0.2 and is replaced by 0.05. In mode 3
    // the same slope lies above the minimum of 0.3 and is kept.
    segment->SetAcquisitionMode(2);
    segment->SetSlope(0.5);
    segment->UpdateSlopeRange(true);
    EXPECT_DOUBLE_EQ(segment->GetSlope(), 0.05);
    EXPECT_DOUBLE_EQ(segment->GetMaxSlope(), 0.2);
    segment->SetAcquisitionMode(3);
    segment->UpdateSlopeRange(false);
    segment->SetSlope(0.5);
    segment->UpdateSlopeRange(true);
    EXPECT_DOUBLE_EQ(segment->GetSlope(), 0.5);
    EXPECT_DOUBLE_EQ(segment->GetMinSlope(), 0.3);
    // Mode 0 has 20 both as its maximum and as its default. The 20 also marks the border for
    // stored slopes below.
    segment->SetAcquisitionMode(0);
    segment->UpdateSlopeRange(false);
    EXPECT_DOUBLE_EQ(segment->GetMaxSlope(), 20.0);
    EXPECT_DOUBLE_EQ(segment->GetDefaultSlope(), 20.0);
    // Stored slopes above the largest user slope were twenty times too large.
    segment->SetSlope(20.0);
    const std::string saved = Xml(root.get());
    // The text searched for is 13 characters long, so the value starts 13 further on and ends at
    // the next angle bracket. Just the number in between is exchanged, and the rest of the stream
    // stays as written.
    const auto at = saved.find("name=\"Slope\">");
    ASSERT_NE(at, std::string::npos) << saved;
    const auto from = at + 13, to = saved.find('<', from);
    // A stored 40 lies above 20 and is divided by 20 to 2.0. Exactly 20 is still a valid slope and
    // is read as it is.
    for (const auto& [stored, read] : {std::pair{"40", 2.0}, std::pair{"20", 20.0}}) {
        std::string xml = saved;
        xml.replace(from, to - from, stored);
        Intf<BaseModel::IEMRoot> back = MakeModel<TTNRunSegment>();
        Read(xml, back.get());
        EXPECT_DOUBLE_EQ(As<TTNRunSegment>(back.get())->GetSlope(), read) << stored;
    }
}

TEST_F(CarouselExperimentModel, SixChannelsNeedACarouselIdWhereTheConfigurationAsksForOne) {
    Intf<BaseModel::IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNExperiment", nullptr, "E1");
    auto* experiment = As<TTNExperiment>(root.get());
    ASSERT_TRUE(experiment);
    auto* run = dynamic_cast<TTNRun*>(Rtl::As<BaseModel::IEMRoot>(experiment->GetRun())->GetObject());
    ASSERT_TRUE(run);
    auto protocol = Rtl::As<BaseModel::IBaseRunProtocol>(run->GetProtocol());
    auto* list = dynamic_cast<TTNRunProgramList*>(Rtl::As<BaseModel::IEMRoot>(protocol->GetPrograms())->GetObject());
    ASSERT_TRUE(list);
    const std::string missing = "* A carousel ID is required, but missing.";
    // Runs the validation anew with an empty list each time and looks for this one message. Others
    // may be there too, as the experiment is not complete.
    auto flagged = [&] {
        Rtl::TStringList messages;
        run->DoValidateProtocol(&messages);
        for (int i = 0; i < messages.Count(); ++i)
            if (messages.Get(i) == missing) return true;
        return false;
    };
    auto* config = Framework.ConfigFolder("TNS4_Experiment_Model");
    // Without the folder "Run" nothing is asked.
    list->SetInstrumentSubClass(SubClass("TN 1.3 0S").get());
    EXPECT_FALSE(flagged());
    Intf<BaseRuntime::IVodConfigFolder> runFolder = config->CreateFolder("Run");
    EXPECT_TRUE(flagged()); // the value's default is "1"
    // Just the text "1" asks for the id; "yes" counts as no. Each value is written into the same
    // folder, so the validation must read the configuration each time.
    for (const auto& [value, expected] : {std::pair{"1", true}, std::pair{"0", false}, std::pair{"yes", false}}) {
        runFolder->SetValueByName("CarouselIdRequired", value);
        EXPECT_EQ(flagged(), expected) << value;
    }
    runFolder->SetValueByName("CarouselIdRequired", "1");
    experiment->GetSAMFileInfo()->CarouselId = "CAR-17";
    EXPECT_FALSE(flagged());
    // The id is removed again, so that the last case has no id either. Without this the missing
    // message could be due to the id and not to the three-channel series.
    experiment->GetSAMFileInfo()->CarouselId.clear();
    // A three-channel series never needs one.
    list->SetInstrumentSubClass(SubClass("TN 1.2").get());
    EXPECT_FALSE(flagged());
    EXPECT_EQ(experiment->GetAllowRun(), experiment->TEMExperiment::GetAllowRun());
}

TEST_F(CarouselExperimentModel, ACarouselExperimentComesBackEqual) {
    Intf<BaseModel::IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNExperiment", nullptr, "E2");
    auto* experiment = As<TTNExperiment>(root.get());
    experiment->GetSAMFileInfo()->CarouselId = "CAR-9";
    experiment->GetSAMFileInfo()->Exists = true;
    auto* run = dynamic_cast<TTNRun*>(Rtl::As<BaseModel::IEMRoot>(experiment->GetRun())->GetObject());
    auto protocol = Rtl::As<BaseModel::IBaseRunProtocol>(run->GetProtocol());
    auto* list = dynamic_cast<TTNRunProgramList*>(Rtl::As<BaseModel::IEMRoot>(protocol->GetPrograms())->GetObject());
    list->SetInstrumentSubClass(SubClass("TN 1.3").get());
    // Each setting gets a value that a new list does not have, so equality after reading cannot
    // come from the defaults.
    list->SetLEDMeasure(3);
    list->SetLEDWarmup(2);
    list->SetCapillarySize(cs100);
    list->SetUseSignalReduction(true);
    const std::string xml = Xml(root.get());
    // Created without a name, so that the name too has to come from the stream for the two texts
    // to be equal at the end.
    Intf<BaseModel::IEMRoot> back = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNExperiment", nullptr, "");
    Read(xml, back.get());
    auto* other = As<TTNExperiment>(back.get());
    EXPECT_EQ(other->GetSAMFileInfo()->CarouselId, "CAR-9");
    EXPECT_TRUE(other->GetSAMFileInfo()->Exists);
    auto* otherRun = dynamic_cast<TTNRun*>(Rtl::As<BaseModel::IEMRoot>(other->GetRun())->GetObject());
    ASSERT_TRUE(otherRun);
    auto otherProtocol = Rtl::As<BaseModel::IBaseRunProtocol>(otherRun->GetProtocol());
    auto* otherList =
        dynamic_cast<TTNRunProgramList*>(Rtl::As<BaseModel::IEMRoot>(otherProtocol->GetPrograms())->GetObject());
    ASSERT_TRUE(otherList);
    EXPECT_EQ(otherList->GetLEDMeasure(), 3);
    EXPECT_EQ(otherList->GetLEDWarmup(), 2);
    EXPECT_EQ(otherList->GetCapillarySize(), cs100);
    EXPECT_TRUE(otherList->GetUseSignalReduction());
    // The channel count is not set anywhere here; it follows from the sub-class and the LED
    // setting, so its equality shows that the sub-class was restored as well.
    EXPECT_EQ(otherList->GetChannelCount(), list->GetChannelCount());
    EXPECT_TRUE(dynamic_cast<TTNAcquisitionStore*>(Rtl::As<BaseModel::IEMRoot>(otherRun->GetAcquisitionStore())->GetObject()));
    // The family's other model classes by their schema names.
    for (const char* name : {"TNSample", "TNDetectionFormat", "TNRunProgram", "TNRunSegment", "TNProtocol"})
        EXPECT_TRUE(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(name, nullptr, std::string())) << name;
    EXPECT_TRUE(Rtl::Supports<ITNAcquisitionLogItem>(other->CreateAcquisitionLogItem()));
    // Everything else comes back as it was (a read run without an instrument names it "n/a").
    std::string again = Xml(back.get());
    // Reading adds this one property, which the original does not have. It is cut out before the
    // comparison; if it were missing, the helper would report that.
    Replace(again, "<prop name=\"InstrumentName\">n/a</prop>", "");
    EXPECT_EQ(again, xml);
}

TEST_F(CarouselExperimentModel, AnOlderAcquisitionTableIsReadThroughItsLegacyView) {
    using BaseModel::intATCExpModel::TATAcquisition;
    using BaseModel::intATCExpModel::TATRWAcquisition;
    struct Case {
        Rtl::TClass RowClass;
        double Gain;
    };
    // Both classes of rows get the same values, the gain included, but differ in what the view
    // returns for it: 4.0 where the row keeps gains, otherwise 1.0.
    for (const Case& c : {Case{&TATRWAcquisition::StaticClass(), 4.0}, Case{&TATAcquisition::StaticClass(), 1.0}}) {
        Intf<BaseModel::IRWAcquisitionTable> table(Rtl::New<BaseModel::TRWAcquisitionTable>());
        table->SetItemClass(c.RowClass);
        table->SetChannelCount(2);
        table->SetCount(3);
        for (int r = 0; r < 3; ++r) {
            auto* row = static_cast<TATAcquisition*>(table->GetItems(r));
            // The sample numbers are 0, 1 and 4, with a gap. The sample count is therefore not the
            // number of rows but the highest number plus one, 5.
            row->SampleNo = r == 2 ? 4 : r;
            row->ProgramNo = 1;
            row->SegmentNo = 2;
            row->CycleNo = r;
            row->Temperature = 60.0 + r;
            row->Time = 10.0 * r;
            row->SetRawFluor(0, 100.0 + r);
            row->SetRawFluor(1, 200.0 + r);
            row->SetGain(1, 4.0);
        }
        Intf<BaseModel::ILegacyData> data(
            static_cast<BaseModel::ILegacyData*>(Rtl::New<TTNLegacyData>(table.get(), 6)));
        EXPECT_EQ(data->GetCount(), 3);
        EXPECT_EQ(data->GetSampleCount(), 5);
        // The 6 is the number passed to the view. The table itself has 2 channels, so the two
        // counts need not agree.
        EXPECT_EQ(data->GetTotalChannelCount(), 6);
        EXPECT_EQ(data->GetSource(), BaseModel::lsTable);
        EXPECT_EQ(data->GetSampleNo(2), 4);
        EXPECT_EQ(data->GetCycleNo(1), 1);
        EXPECT_DOUBLE_EQ(data->GetTemp(2), 62.0);
        EXPECT_DOUBLE_EQ(data->GetTime(1), 10.0);
        // Row 1 of channel 1 was filled with 200 + 1. The view gives the raw value, not divided by
        // the gain.
        EXPECT_DOUBLE_EQ(data->GetRawFluor(1, 1), 201.0);
        EXPECT_DOUBLE_EQ(data->GetGains(0, 1), c.Gain);
        // Rows are counted from 0, so 3 is the first one outside a table of three.
        EXPECT_THROW(data->GetCycleNo(3), Rtl::ERangeError);
        // The store of a carousel run takes the rows.
        Intf<BaseModel::IEMRoot> store = MakeModel<TTNAcquisitionStore>();
        auto* tnStore = As<TTNAcquisitionStore>(store.get());
        tnStore->LoadFromAcqTable(table.get(), 6);
        EXPECT_EQ(tnStore->GetSampleCount(), 5);
        EXPECT_EQ(tnStore->GetChannelCount(), 6);
        EXPECT_EQ(tnStore->GetCycleCount(), 3);
    }
}

// The store's contents as records (program, segment, cycle, sample, time, temperature, fluorescence per channel).
std::vector<std::vector<double>> StoreRecords(TTNAcquisitionStore* store) {
    // Reads the store through its older view and flattens each record into one row of numbers, so
    // that two stores can be compared with a plain comparison of vectors. The casts lead to the
    // right base class of the store.
    BaseModel::TFloatFloAsLegacyData view(static_cast<BaseModel::IBaseAcquisitionStore*>(static_cast<BaseModel::TBaseAcquisitionStore*>(store)));
    std::vector<std::vector<double>> records;
    for (const BaseModel::TFloData& d : view.Records()) {
        records.push_back({double(d.ProgramNo), double(d.SegmentNo), double(d.CycleNo), double(d.SampleNo),
                           double(d.Time), d.Temperature});
        records.back().insert(records.back().end(), d.Fluor.begin(), d.Fluor.end());
    }
    return records;
}

TEST_F(CarouselExperimentModel, AStoreFollowingAGrowingTableHoldsWhatALoadOfTheTableMakes) {
    using BaseModel::intATCExpModel::TATRWAcquisition;
    Intf<BaseModel::IRWAcquisitionTable> table(Rtl::New<BaseModel::TRWAcquisitionTable>());
    table->SetItemClass(&TATRWAcquisition::StaticClass());
    table->SetChannelCount(2);
    Intf<BaseModel::IEMRoot> root = MakeModel<TTNAcquisitionStore>();
    auto* store = As<TTNAcquisitionStore>(root.get());
    // Room for four samples and two channels, but no acquisitions. The store has taken no rows
    // yet, so it does not follow the table, even though both are empty.
    store->Initialize(4, 2);
    EXPECT_EQ(store->GetLogicalAcquisitionCount(), 0);
    EXPECT_FALSE(store->FollowsTable(table.get()));
    // Four samples read once per cycle, in two segments of program 0 and then program 1; sample 3 first shows in
    // cycle 1, so the store widens while it follows.
    int rows = 0;
    // The rows come in the order an instrument would deliver them. Program 0 has 2 x 3 x 4 less
    // the 2 left out, so 22 rows, and program 1 has 24: 46 in all. As 46 % 3 is 1, the last row is
    // taken and the store ends up complete.
    for (int program = 0; program < 2; ++program)
        for (int cycle = 0; cycle < 3; ++cycle)
            for (int segment = 0; segment < 2; ++segment)
                for (int sample = 0; sample < 4; ++sample) {
                    if (sample == 3 && cycle == 0 && program == 0) continue;
                    table->SetCount(rows + 1);
                    auto* row = static_cast<TATRWAcquisition*>(table->GetItems(rows));
                    row->SampleNo = sample;
                    row->ProgramNo = program;
                    row->SegmentNo = segment;
                    row->CycleNo = cycle;
                    row->Temperature = 60.0 + rows;
                    row->Time = 7.0 * rows;
                    row->SetRawFluor(0, 100.0 + rows);
                    row->SetRawFluor(1, 300.0 + rows);
                    row->SetGain(1, 2.0);
                    ++rows;
                    // Taken one row at a time, or two at once.
                    if (rows % 3 == 2) continue;
                    // The store takes just the rows it does not have yet. After each step it is
                    // compared with a new store that loads the whole table, so the first step at
                    // which the two ways differ is the one reported.
                    ASSERT_TRUE(store->TakeNewRows(table.get(), 2));
                    Intf<BaseModel::IEMRoot> wholeRoot = MakeModel<TTNAcquisitionStore>();
                    auto* whole = As<TTNAcquisitionStore>(wholeRoot.get());
                    whole->LoadFromAcqTable(table.get(), 2);
                    ASSERT_EQ(StoreRecords(store), StoreRecords(whole)) << rows;
                    ASSERT_EQ(store->GetCycleCount(), whole->GetCycleCount()) << rows;
                    EXPECT_EQ(store->GetLogicalAcquisitionCount(), whole->GetLogicalAcquisitionCount());
                    // The following store keeps the four samples it was set up with, while the
                    // loaded one knows those seen so far. After the first row that is 1, so the
                    // expected number is 4.
                    EXPECT_EQ(store->GetSampleCount(), std::max(4, whole->GetSampleCount()));
                }
    EXPECT_TRUE(store->FollowsTable(table.get()));
    EXPECT_EQ(store->GetSampleCount(), 4);
    // Sample 0 was read in both segments of three cycles of both programs.
    EXPECT_EQ(store->GetLogicalAcquisitionCount(), 12);
    BaseStore::TFloatCube fluor, temp;
    BaseStore::TAcqTimeCube time;
    // Asks for the fluorescence of program 1 alone. The cube is ordered by sample, acquisition and
    // channel: 4 samples with 3 cycles x 2 segments = 6 acquisitions each.
    store->CreateAcquisitionCubes(1, BaseStore::TAcqCubeSet{BaseStore::aqtFluor}, fluor, temp, time);
    ASSERT_EQ(fluor.size(), 4u);
    ASSERT_EQ(fluor[0].size(), 6u);
    // Program 1 starts at row 22 (24 rows of program 0 less sample 3 in cycle 0); channel 1 has gain 2.
    EXPECT_DOUBLE_EQ(fluor[0][0][1], (300.0 + 22) / 2.0);
    // Taken again with nothing new: nothing changes.
    const auto before = StoreRecords(store);
    EXPECT_TRUE(store->TakeNewRows(table.get(), 2));
    EXPECT_EQ(StoreRecords(store), before);

    // A store holding cycles it did not take refuses another table, and follows one again once cleared.
    Intf<BaseModel::IRWAcquisitionTable> other(Rtl::New<BaseModel::TRWAcquisitionTable>());
    // A second table with a single row. The store still holds the cycles of the first table, so it
    // must refuse the new one and keep its records, or rows of two runs would be mixed.
    other->SetChannelCount(2);
    other->SetCount(1);
    EXPECT_FALSE(store->TakeNewRows(other.get(), 2));
    EXPECT_EQ(StoreRecords(store), before);
    EXPECT_FALSE(store->FollowsTable(other.get()));
    // Clearing also ends the bond with the first table. The next table whose rows are taken
    // becomes the one it follows.
    store->Initialize(1, 2);
    EXPECT_FALSE(store->FollowsTable(table.get()));
    EXPECT_TRUE(store->TakeNewRows(other.get(), 2));
    EXPECT_EQ(store->GetCycleCount(), 1);
    // A row the store cannot take (a negative time) raises the load's range error.
    other->SetCount(2);
    // The second row is new to the store, which has taken one. Its time of -1 cannot be stored,
    // and the error is the same type that loading the whole table raises.
    other->GetItems(1)->Time = -1;
    other->GetItems(1)->CycleNo = 1;
    EXPECT_THROW(store->TakeNewRows(other.get(), 2), Rtl::ERangeError);
}


// ---- Acquisitions that older runs kept with their samples

// The experiment as the run's reading sees it: its samples and its run (held weakly; the run holds the experiment
// likewise).
class TOlderRunExperiment : public Rtl::TInterfacedObject, public BaseModel::IExperimentDataSource {
    TN_CLASS(TOlderRunExperiment, Rtl::TInterfacedObject, BaseModel::IExperimentDataSource)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The conversion asks for the samples and the run; the other two questions of the interface
    // are answered with null.
    Intf<BaseModel::IEMList> Samples;
    BaseModel::IBaseRun* Run = nullptr;
    Intf<BaseModel::IAnlsAndSampleInfo> GetAnlsAndSampleInfo() override { return nullptr; }
    Intf<BaseModel::IBaseRun> GetRun() override { return Intf<BaseModel::IBaseRun>(Run); }
    Intf<BaseModel::IEMList> GetSubsets() override { return nullptr; }
    Intf<BaseModel::IEMList> GetSamples() override { return Samples; }
};

// The values of acquisition j of sample k (times are whole seconds, the other values fit five decimals).
struct OlderAcquisitionValues {
    // Each value depends on the sample, the acquisition or both, so a row that lands in the wrong
    // place differs from the expected one. For sample 2, acquisition 1, channel 1 the raw value is
    // 2000 + 100 + 1 + 0.25 = 2101.25.
    static std::int32_t Segment(int k, int j) { return 1 + j + k; }
    static std::int32_t Cycle(int k, int j) { return 10 * k + j; }
    static double Temperature(int k, int j) { return 50.5 + k + j / 4.0; }
    static double Time(int k, int j) { return 100.0 * j + k; }
    static double Raw(int k, int j, int c) { return 1000.0 * k + 100.0 * j + c + 0.25; }
    static double Gain(int, int, int c) { return 1.5 + c; }
};

// Builds the data of older runs, whose acquisitions are kept with the samples and not in the run's
// raw table. The same formulas fill the acquisitions and check the rows afterwards.
class CarouselOlderAcquisitions : public CarouselExperimentModel {
protected:
    // A run of the family without owner and its channel count (the active channels of its detection format).
    TTNRun* NewRun(Intf<BaseModel::IEMRoot>& holder, std::int32_t& channels) {
        // The caller's holder keeps the run alive; the returned pointer does not. The count of
        // channels is 0 if the protocol has no detection format, which the tests rule out before
        // they build samples from it.
        holder = MakeModel<TTNRun>();
        auto* run = As<TTNRun>(holder.get());
        auto protocol = Rtl::As<BaseModel::IBaseRunProtocol>(run->GetProtocol());
        Rtl::As<BaseModel::IEMRoot>(protocol)->ApplyDefault();
        // A three-channel format, as the first two series measure.
        Intf<IEMRunProgramList> programs = Rtl::As<IEMRunProgramList>(protocol->GetPrograms());
        programs->GetDetectionFormats()->AddLegacyFormat("Carousel", 3);
        programs->GetDetectionFormats()->SetDefaultFormatName("Carousel");
        Intf<BaseModel::IDetectionFormat> format = protocol->GetPrograms()->GetDetectionFormat();
        channels = format ? Rtl::As<BaseModel::IChannelList>(format)->GetActiveCount() : 0;
        return run;
    }
    // A family sample whose older list holds `count` acquisitions of `channels` channels.
    Intf<BaseModel::IEMRoot> NewSample(int k, int count, std::int32_t channels) {
        Intf<BaseModel::IEMRoot> sample = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNSample", nullptr, "");
        // The older list of a sample, which a current run leaves empty. The conversion takes its
        // items out and moves them into the raw table.
        Intf<BaseModel::IEMList> list = Rtl::As<BaseModel::IEMSample>(sample)->_Acquisitions();
        for (int j = 0; j < count; ++j) list->Add(NewAcquisition(k, j, channels).get());
        return sample;
    }
    static Intf<BaseModel::IEMRoot> NewAcquisition(int k, int j, std::int32_t channels) {
        using V = OlderAcquisitionValues;
        Intf<BaseModel::IEMRoot> item =
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TEMAcquisition", nullptr, "");
        auto* a = dynamic_cast<BaseModel::TEMAcquisition*>(item->GetObject());
        a->ProgramNo = 1;
        a->SegmentNo = V::Segment(k, j);
        a->CycleNo = V::Cycle(k, j);
        a->Temperature = V::Temperature(k, j);
        a->Time = V::Time(k, j);
        // The number of channels is set before the loop writes a value and a gain for each of
        // them.
        a->UpdateChannelCount(channels);
        for (int c = 0; c < channels; ++c) {
            a->SetRawFluorescence(c, V::Raw(k, j, c));
            a->SetGains(c, V::Gain(k, j, c));
        }
        return item;
    }
    // The model's sample list, which owns its samples in list order.
    static Intf<BaseModel::IEMList> NewList() {
        return Rtl::As<BaseModel::IEMList>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", nullptr, ""));
    }
    static std::int32_t OlderCount(BaseModel::IEMList* samples, std::int32_t k) {
        return Rtl::As<BaseModel::IEMSample>(samples->GetItems(k))->_Acquisitions()->GetCount();
    }
    // Row `row` of the raw table holds acquisition j of sample k.
    static void ExpectRow(BaseModel::IAcquisitionTable* table, std::int32_t row, int k, int j, std::int32_t channels) {
        using V = OlderAcquisitionValues;
        SCOPED_TRACE("row " + std::to_string(row));
        auto* r = dynamic_cast<BaseModel::intATCExpModel::TATRWAcquisition*>(table->GetItems(row));
        // Without this stop the checks below would use a null pointer. It ends just this helper,
        // so the following rows are still checked.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->SampleNo, k);
        EXPECT_EQ(r->ProgramNo, 1);
        EXPECT_EQ(r->SegmentNo, V::Segment(k, j));
        EXPECT_EQ(r->CycleNo, V::Cycle(k, j));
        // Temperatures, raw values and gains pass through texts with five decimals in some tests
        // and are compared with that tolerance; the times are whole seconds and must match
        // exactly.
        EXPECT_NEAR(r->Temperature, V::Temperature(k, j), 1e-5);
        EXPECT_DOUBLE_EQ(r->Time, V::Time(k, j));
        ASSERT_EQ(r->GetChannelCount(), channels);
        for (int c = 0; c < channels; ++c) {
            EXPECT_NEAR(r->GetRawFluor(c), V::Raw(k, j, c), 1e-5);
            EXPECT_NEAR(r->GetGain(c), V::Gain(k, j, c), 1e-5);
        }
    }
};

TEST_F(CarouselOlderAcquisitions, SamplesAcquisitionsMoveIntoTheRawTableByAcquisitionThenSample) {
    Intf<BaseModel::IEMRoot> holder;
    std::int32_t channels = 0;
    TTNRun* run = NewRun(holder, channels);
    ASSERT_GT(channels, 0);
    struct Case {
        std::vector<int> Older;
        // (sample, acquisition) per row.
        std::vector<std::pair<int, int>> Rows;
    };
    // In the first case the samples hold 2, 0 and 1 acquisitions. The rows go by acquisition and
    // then by sample: acquisition 0 of samples 0 and 2, then acquisition 1 of sample 0. A sample
    // with too few is passed over.
    const Case cases[] = {{{2, 0, 1}, {{0, 0}, {2, 0}, {0, 1}}}, {{}, {}}, {{0, 3}, {{1, 0}, {1, 1}, {1, 2}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Older));
        Intf<TOlderRunExperiment> experiment(Rtl::New<TOlderRunExperiment>());
        experiment->Samples = NewList();
        for (std::size_t k = 0; k < c.Older.size(); ++k)
            experiment->Samples->Add(NewSample(static_cast<int>(k), c.Older[k], channels).get());
        experiment->Run = Rtl::As<BaseModel::IBaseRun>(holder).get();
        run->SetExperiment(static_cast<BaseModel::IExperimentDataSource*>(experiment.get()));
        Intf<BaseModel::IRWAcquisitionTable> table = run->GetRawAcquisitionObject()->GetTable();
        // The run is used for all the cases and still holds the rows of the last one. The
        // conversion refuses a table that is not empty, so it is cleared here.
        table->SetCount(0);
        run->ConvertOldAcquistionList();
        ASSERT_EQ(table->GetCount(), static_cast<std::int32_t>(c.Rows.size()));
        EXPECT_EQ(table->GetChannelCount(), channels);
        for (std::size_t r = 0; r < c.Rows.size(); ++r)
            ExpectRow(table.get(), static_cast<std::int32_t>(r), c.Rows[r].first, c.Rows[r].second, channels);
        // The acquisitions are moved, not copied: the older lists must be empty afterwards, or a
        // second conversion would bring them in again.
        for (std::int32_t k = 0; k < experiment->Samples->GetCount(); ++k)
            EXPECT_EQ(OlderCount(experiment->Samples.get(), k), 0) << k;
        // The run holds the experiment weakly and the experiment ends with this round, so the run
        // has to let go of it first.
        run->SetExperiment(nullptr);
    }
}

TEST_F(CarouselOlderAcquisitions, AFilledRawTableOrAMissingExperimentFailsTheConversion) {
    Intf<BaseModel::IEMRoot> holder;
    std::int32_t channels = 0;
    TTNRun* run = NewRun(holder, channels);
    Intf<BaseModel::IRWAcquisitionTable> table = run->GetRawAcquisitionObject()->GetTable();
    EXPECT_EQ(table->GetItemClass(), &BaseModel::intATCExpModel::TATRWAcquisition::StaticClass());
    // The raw table is checked first: a filled one fails even without an experiment.
    table->SetCount(1);
    // No experiment is set here either, yet the message is the one about the table. The row in it
    // stays, so the refusal changes nothing.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { run->ConvertOldAcquistionList(); }),
              "RawAcquisitions table must be empty to convert old type acquisition list!");
    EXPECT_EQ(table->GetCount(), 1);
    table->SetCount(0);
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { run->ConvertOldAcquistionList(); }),
              "Expected experiment to be assigned here in all cases!");
    EXPECT_EQ(table->GetCount(), 0);
}

class CarouselOlderRuns : public CarouselOlderAcquisitions {
protected:
    // The stream of an older sample list (its root element only): sample k holds older[k] acquisitions under
    // "Acq_Columns", written with class version 1 as older programs did.
    std::string OlderSampleListXml(const std::vector<int>& older, std::int32_t channels) {
        // The samples are written in today's form without acquisitions, and the older parts are
        // then put into the text, since the current classes no longer write them.
        Intf<BaseModel::IEMList> list = NewList();
        for (std::size_t k = 0; k < older.size(); ++k) {
            Intf<BaseModel::IEMRoot> sample = NewSample(static_cast<int>(k), 0, channels);
            Rtl::As<BaseModel::IEMSample>(sample)->SetPosition(static_cast<std::int32_t>(k));
            list->Add(sample.get());
        }
        std::string xml = Xml(list.get());
        const std::string v2 = "class=\"TNSample\" version=\"2\"", empty = "<prop name=\"EmptyPosition\">";
        // The position moves on with each change, so the next search finds the next sample and not
        // the one just changed. The columns go in front of the property EmptyPosition.
        std::size_t at = 0;
        for (std::size_t k = 0; k < older.size(); ++k) {
            at = xml.find(v2, at);
            EXPECT_NE(at, std::string::npos) << xml;
            // A function that returns a value cannot use an assertion that ends it, so the failure
            // is recorded and an empty text returned. The test stops on that before it reads
            // anything.
            if (at == std::string::npos) return {};
            xml.replace(at, v2.size(), "class=\"TNSample\" version=\"1\"");
            at = xml.find(empty, at);
            const std::string columns = AcqColumns(static_cast<int>(k), older[k], channels);
            xml.insert(at, columns);
            at += columns.size();
        }
        // Cuts out the root element alone, from its opening tag to just before the end of the
        // stream, so that it can be put into another stream as well.
        const std::size_t root = xml.find("<obj name=\"root\"");
        return xml.substr(root, xml.rfind("</objectstream>") - root);
    }
    std::string AcqColumns(int k, int count, std::int32_t channels) {
        Intf<BaseModel::IEMList> acquisitions = Rtl::As<BaseModel::IEMList>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &BaseModel::TEMAcquisitionList::StaticClass(), nullptr, ""));
        for (int j = 0; j < count; ++j) acquisitions->Add(NewAcquisition(k, j, channels).get());
        BaseModel::TStringArray names, texts;
        // The packed texts come from the model's own list, so they have the form the reader
        // expects. A sample without acquisitions gets a list with the count 0.
        if (count > 0) Rtl::As<BaseModel::IEMCompressableList>(acquisitions)->ExtractCompressedTable(names, texts);
        std::string list = "<list name=\"Acq_Columns\" count=\"" + std::to_string(names.size()) + "\">";
        for (std::size_t i = 0; i < names.size(); ++i) list += "<item name=\"" + names[i] + "\">" + texts[i] + "</item>";
        return list + "</list>";
    }
    static std::string Document(const std::string& root) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><objectstream signature=\"KXOS\" version=\"1\">" + root +
               "</objectstream>";
    }
    // The run's stream as a program of class version 2 wrote it (no raw table, store or temperature log is read).
    std::string VersionTwo(std::string xml) {
        const std::string head = "class=\"TNRun\" version=\"";
        // Finds the version of the run's class and replaces just the number between the quotes.
        // The rest of the stream stays in today's form.
        const std::size_t at = xml.find(head);
        EXPECT_NE(at, std::string::npos) << xml;
        if (at != std::string::npos)
            xml.replace(at + head.size(), xml.find('"', at + head.size()) - at - head.size(), "2");
        return xml;
    }
    // Reads the run's stream into a new run of an experiment with these samples; the rows of its raw table must be
    // acquisition 0 of samples 0 and 2, then acquisition 1 of sample 0.
    void ReadAndExpectMoved(const std::string& xml, BaseModel::IEMList* experimentSamples, std::int32_t channels,
                            Intf<BaseModel::IEMRoot>& backHolder) {
        // Creates the run that takes the stream and hands it to the caller through the holder, so
        // that its protocol can be looked at afterwards.
        backHolder = MakeModel<TTNRun>();
        auto* back = As<TTNRun>(backHolder.get());
        Intf<TOlderRunExperiment> experiment(Rtl::New<TOlderRunExperiment>());
        experiment->Samples = experimentSamples;
        experiment->Run = Rtl::As<BaseModel::IBaseRun>(backHolder).get();
        // The experiment is attached before reading, because the conversion runs as part of
        // reading and needs the samples. It is detached straight afterwards, since it is a local
        // object the run holds weakly.
        back->SetExperiment(static_cast<BaseModel::IExperimentDataSource*>(experiment.get()));
        Read(xml, backHolder.get());
        back->SetExperiment(nullptr);
        // The notes show that the run's other properties were read as well. The three rows follow
        // the order of the conversion for samples with 2, 0 and 1 acquisitions.
        EXPECT_EQ(back->GetNotes(), "stored long ago");
        Intf<BaseModel::IAcquisitionTable> table = back->GetRawAcquisitionObject()->GetTable();
        ASSERT_EQ(table->GetCount(), 3);
        ExpectRow(table.get(), 0, 0, 0, channels);
        ExpectRow(table.get(), 1, 2, 0, channels);
        ExpectRow(table.get(), 2, 0, 1, channels);
    }
};

TEST_F(CarouselOlderRuns, AVersionTwoRunTakesTheAcquisitionsItsSamplesWereStoredWith) {
    Intf<BaseModel::IEMRoot> holder;
    std::int32_t channels = 0;
    TTNRun* run = NewRun(holder, channels);
    ASSERT_GT(channels, 0);
    run->SetNotes("stored long ago");
    const std::vector<int> older{2, 0, 1};
    const std::string samplesXml = OlderSampleListXml(older, channels);
    ASSERT_FALSE(samplesXml.empty());

    // The samples read from their older stream carry their acquisitions.
    Intf<BaseModel::IEMList> samples = NewList();
    // Before the run is read, the samples themselves must hold 2, 0 and 1 acquisitions. Otherwise
    // a missing row later could not be told from a sample that was read wrongly.
    Read(Document(samplesXml), samples.get());
    ASSERT_EQ(samples->GetCount(), 3);
    for (std::int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(OlderCount(samples.get(), k), older[static_cast<std::size_t>(k)]) << k;
        EXPECT_EQ(Rtl::As<BaseModel::IEMSample>(samples->GetItems(k))->GetPosition(), k);
    }
    // Both parts below read this same stream; they differ in where the samples with the
    // acquisitions are.
    const std::string runXml = VersionTwo(Xml(holder.get()));
    Intf<BaseModel::IEMRoot> back;
    {
        SCOPED_TRACE("the experiment's samples");
        ReadAndExpectMoved(runXml, samples.get(), channels, back);
        // The experiment's own samples were emptied by the conversion, so from now on the raw
        // table is the one place that holds their acquisitions.
        for (std::int32_t k = 0; k < samples->GetCount(); ++k) EXPECT_EQ(OlderCount(samples.get(), k), 0) << k;
    }
    {
        // As older programs stored it: the samples with the run's protocol, read before the experiment's samples.
        SCOPED_TRACE("the protocol's older sample list");
        std::string withSamples = runXml;
        std::string list = samplesXml;
        // The sample list was written as a root element. Inside the protocol it needs the name
        // Samples, and it goes just before the end of the protocol's element, which is followed by
        // the run's notes.
        Replace(list, "<obj name=\"root\"", "<obj name=\"Samples\"");
        Replace(withSamples, "</obj><prop name=\"Notes\">", list + "</obj><prop name=\"Notes\">");
        // The experiment gets an empty list, so the three rows can only come from the samples
        // stored with the protocol.
        Intf<BaseModel::IEMList> none = NewList();
        ReadAndExpectMoved(withSamples, none.get(), channels, back);
        auto* protocol =
            dynamic_cast<TTNRunProtocol*>(Rtl::As<BaseModel::IEMRoot>(As<TTNRun>(back.get())->GetProtocol())->GetObject());
        ASSERT_TRUE(protocol);
        Intf<BaseModel::IEMList> stored = Rtl::As<BaseModel::IEMList>(protocol->GetSamples());
        ASSERT_EQ(stored->GetCount(), 3);
        for (std::int32_t k = 0; k < 3; ++k) EXPECT_EQ(OlderCount(stored.get(), k), 0) << k;
    }
    // A stream of today's version converts nothing: a run without experiment reads it, and its protocol holds no
    // older sample list.
    Intf<BaseModel::IEMRoot> fresh = MakeModel<TTNRun>();
    // No experiment is set, and the conversion would raise an error without one. That the reading
    // succeeds shows that it was not started for this version.
    Read(Xml(holder.get()), fresh.get());
    EXPECT_EQ(As<TTNRun>(fresh.get())->GetRawAcquisitionObject()->GetTable()->GetCount(), 0);
    EXPECT_FALSE(dynamic_cast<TTNRunProtocol*>(Rtl::As<BaseModel::IEMRoot>(As<TTNRun>(fresh.get())->GetProtocol())->GetObject())
                     ->GetSamples());
}

} // namespace CarouselExperimentModelTests

namespace CarouselRunThreadTests {

using namespace CarouselTesting;
using namespace DeviceModel::intZDInstrument;
using CarouselExperimentModelTests::CarouselExperimentModel;
using TnTest::MessageOf;

// The thread is created but never started; the test calls its handlers directly. That way it
// decides which reports arrive and when, and no instrument has to be connected.
TEST_F(CarouselExperimentModel, TheRunThreadStoresMeasurementsAndTemperaturesAndBacksThemUpAsAPair) {
    auto model = BaseModel::intDUDuvModelSvc::ExpModel();
    Intf<BaseModel::IEMRoot> root = model->CreateObject("TNExperiment", nullptr, "Backed up");
    auto* run = dynamic_cast<TTNRun*>(Rtl::As<BaseModel::IExperimentDataSource>(root)->GetRun().get());
    ASSERT_NE(run, nullptr);
    // Two channels, to match the two values and two gains passed with each measurement below.
    run->GetRawAcquisitionObject()->GetTable()->SetChannelCount(2);
    auto* events = Rtl::New<TRecordingDispatcher>();
    Intf<BaseRuntime::IQblDispatcherThread> dispatcher(static_cast<BaseRuntime::IQblDispatcherThread*>(events));
    run->SetRunDispatcher(dispatcher.get());
    Intf<IEMInstrument> instrument = Rtl::Supports<IEMInstrument>(model->CreateObject("TNInstrument", nullptr, "Idle"));
    auto* thread = Rtl::New<TTNRunActivityThread>(true, instrument.get());
    thread->SetRun(run);
    // The handlers tell the reports apart by the activity that sends them, so the test needs the
    // thread's own activities to pass along.
    ITNActivity* cycling = thread->GetCyclingActivity().get();
    ITNActivity* seek = thread->GetCrossSeekActivity().get();

    thread->HandleOnSampleMeasurement(cycling, 0, 1, 2, 5, 1200, 100, 0, 60.0, {1.5, 2.5}, {1.0, 2.0});
    thread->HandleOnTemperature(cycling, 1200, 100, 60.25);
    thread->HandleOnTemperature(seek, 1300, 100, 40.0); // readings of the seek are not logged
    // A negative time cannot be logged as it would not fit the log's unsigned times. The log then
    // still holds the one valid reading.
    EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] { thread->HandleOnTemperature(cycling, -1, 0, 60.0); }), "Range check error");
    Intf<BaseModel::IAcquisitionTable> table = run->GetRawAcquisitions();
    ASSERT_EQ(table->GetCount(), 1);
    auto* row = dynamic_cast<BaseModel::intATCExpModel::TATAcquisition*>(table->GetItems(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->SampleNo, 5);
    EXPECT_EQ(row->SegmentNo, 1);
    EXPECT_EQ(row->CycleNo, 2);
    EXPECT_DOUBLE_EQ(row->Time, 1200);
    EXPECT_DOUBLE_EQ(row->GetRawFluor(1), 2.5);
    EXPECT_DOUBLE_EQ(row->GetGain(1), 2.0);
    ASSERT_EQ(run->GetTemperatureLog()->GetCount(), 1);
    EXPECT_EQ(run->GetTemperatureLog()->GetTimes(0), 1200u);
    EXPECT_DOUBLE_EQ(run->GetTemperatureLog()->GetTemperatures(0), 60.25);
    // Two events for four calls: the reading of the seek and the refused one leave neither an
    // entry nor an event.
    EXPECT_EQ(events->Events.size(), 2u); // the new row, then the temperature

    // Backups more than 300 s of the instrument apart.
    TNClock::SetPercent(100);
    // The first number is the time now, the second the time of the last backup, both in ms. The
    // scale is set to 100 percent so that the limit is the plain 300000: exactly that much is not
    // yet due, one more is. 600000 - 300001 is 299999 and not due either.
    EXPECT_FALSE(TTNRunActivityThread::BackupDue(300000, 0));
    EXPECT_TRUE(TTNRunActivityThread::BackupDue(300001, 0));
    EXPECT_TRUE(TTNRunActivityThread::BackupDue(600001, 300000));
    EXPECT_FALSE(TTNRunActivityThread::BackupDue(600000, 300001));
    TNClock::SetPercent(5);

    // The pair is written under its literal names; a failing write keeps the previous pair.
    const std::string acq = Folder.File("AutoBackup%s.acq"), tem = Folder.File("AutoBackup%s.tem");
    // The %s belongs to the file names and is not filled in. Both files of the pair must be there
    // after the first backup.
    thread->PerformAutoBackupTo(Folder.Path().string());
    ASSERT_TRUE(std::filesystem::exists(acq));
    ASSERT_TRUE(std::filesystem::exists(tem));
    auto bytes = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string firstAcq = bytes(acq), firstTem = bytes(tem);
    EXPECT_FALSE(firstAcq.empty());
    thread->HandleOnSampleMeasurement(cycling, 0, 1, 3, 6, 2400, 100, 0, 61.0, {3.5, 4.5}, {1.0, 1.0});
    thread->HandleOnTemperature(cycling, 2400, 100, 61.0);
    // A directory with the name of the second file's temporary copy makes that write fail. By then
    // the first file's copy can have been written, so this tests that neither final file is
    // replaced unless both copies succeed.
    std::filesystem::create_directory(tem + ".new");
    EXPECT_ANY_THROW(thread->PerformAutoBackupTo(Folder.Path().string()));
    EXPECT_EQ(bytes(acq), firstAcq);
    EXPECT_EQ(bytes(tem), firstTem);
    // The copy of the first file is removed after the failure as well. With the obstacle gone, the
    // same call succeeds and the file changes, since a second measurement has come in.
    EXPECT_FALSE(std::filesystem::exists(acq + ".new"));
    std::filesystem::remove(tem + ".new");
    thread->PerformAutoBackupTo(Folder.Path().string());
    EXPECT_NE(bytes(acq), firstAcq);
    delete thread;
    // The run lets go of the dispatcher before its thread is ended and waited for, so nothing can
    // be sent to it afterwards.
    run->SetRunDispatcher(nullptr);
    events->Terminate();
    events->WaitFor();
}

TEST_F(CarouselExperimentModel, TheMissingSamplesQuestionAndItsAnswer) {
    auto model = BaseModel::intDUDuvModelSvc::ExpModel();
    std::vector<Intf<BaseModel::IEMSample>> samples;
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        samples.push_back(Rtl::Supports<BaseModel::IEMSample>(model->CreateObject("TNSample", nullptr, "S" + std::to_string(i))));
        ASSERT_TRUE(samples.back());
        names.push_back("S" + std::to_string(i));
    }
    std::vector<bool> found(10, true);
    // Indexes 2 and 7 are the positions 3 and 8 as the question shows them to the user, who counts
    // from 1.
    found[2] = found[7] = false;
    // A position without a sample is listed with an empty name.
    std::vector<bool> twelve = found;
    twelve.push_back(true);
    twelve.push_back(false);
    // The list now has twelve positions but there are ten names. Position 11 was found and is not
    // mentioned; position 12 is missing and is listed with nothing after the colon.
    EXPECT_EQ(TTNRunActivityThread::MissingSamplesQuestion(twelve, samples, names),
              "The following samples were not found during the seek process:\r\n\r\nPos. 3: S2\r\nPos. 8: S7\r\nPos. 12: "
              "\r\n\r\nDo you want to continue the run?");
    // Yes without unexpected positions: the positions not found become empty positions.
    EXPECT_TRUE(TTNRunActivityThread::ApplyMissingSamples(found, samples).empty());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(samples[static_cast<std::size_t>(i)]->GetEmptyPosition(), i == 2 || i == 7) << i;
    // Found positions whose samples were flagged empty are listed (0-based) and no flag changes.
    for (auto& s : samples) s->SetEmptyPosition(false);
    // Samples 4 and 9 are flagged as empty, but the seek has found something at both. That
    // conflict comes first: the call returns the two indexes and does not flag the missing
    // positions 2 and 7.
    samples[4]->SetEmptyPosition(true);
    samples[9]->SetEmptyPosition(true);
    const std::vector<std::int32_t> unexpected = TTNRunActivityThread::ApplyMissingSamples(found, samples);
    EXPECT_EQ(unexpected, (std::vector<std::int32_t>{4, 9}));
    // This message gives the indexes as they are, counted from 0, unlike the question above, which
    // counts from 1.
    EXPECT_EQ(TTNRunActivityThread::UnexpectedPositionsMessage(unexpected),
              "The seek process found the following samples which were not supposed to contain any data (their "
              "positions were initially flagged as empty): 4, 9!");
    EXPECT_FALSE(samples[2]->GetEmptyPosition());
    EXPECT_TRUE(samples[4]->GetEmptyPosition());
    // Fewer samples than positions: the positions without sample flag nothing.
    std::vector<Intf<BaseModel::IEMSample>> few(samples.begin(), samples.begin() + 3);
    // Three samples stand against ten positions. Index 2 is missing and has a sample, which gets
    // its flag; index 7 is missing as well but has none and is passed over.
    for (auto& s : few) s->SetEmptyPosition(false);
    EXPECT_TRUE(TTNRunActivityThread::ApplyMissingSamples(found, few).empty());
    EXPECT_TRUE(few[2]->GetEmptyPosition());
}

} // namespace CarouselRunThreadTests
