// The plate device against the simulated instrument: vocabulary, packets, port and transmitter, programs and their
// loading, corrections, runs on the activity thread, abort, added cycles, lost connections, recovery, instrument
// messages and the drawer.

#include "foundation/base/threads/QblDispatcherThread.h"
#include "instrument/controller/VktControlIds.h"
#include "instrument/plate/VKTClock.h"
#include "instrument/plate/VktAnalyzerAdapter.h"
#include "instrument/plate/VktSimInstrument.h"
#include "instrument/plate/impVKTActivities.h"
#include "instrument/plate/impVKTCrossTalkCorrection.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/impVKTFlatFieldCorrection.h"
#include "instrument/plate/impVKTPort.h"
#include "instrument/plate/impVKTProgram.h"
#include "instrument/plate/impVKTVirtualDevice.h"
#include "instrument/plate/intVKTExpModel.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Packages.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "instrument/xrl/intZTLog.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <cmath>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PlateDeviceTests {

using namespace VKTModel;
using namespace VKTModel::intVKTDevice;
using namespace VKTModel::intVKTActivities;
using namespace DeviceModel::intXRL;
using VktSimInstrument::TVktSimInstrument;

// ---- Helpers

struct TMessages {
    // A run works on a thread of its own while the test polls Count(), so the list is read and
    // written under this lock. Handle, Count and At take it themselves; a caller that already
    // holds it must not call them, since std::mutex is not recursive.
    std::mutex Lock;
    std::vector<Rtl::Intf<IInstrumentMsgPacket>> Items;
    void Handle(IInstrumentMsgPacket* p) {
        std::lock_guard lock(Lock);
        // The packet is kept as an interface reference and not as the bare pointer the handler was
        // given, so a test can still look at it long after the handler has returned.
        Items.emplace_back(p);
    }
    // The method value carries this object's address, so the record must stay where it is and be
    // removed from the device before it goes. Two values made by separate calls count as the same
    // handler: tests pass a fresh Method() to RemoveInstrMsgHandler and the handler count drops to
    // 0.
    TVKTInstrumentMessageMethod Method() { return TVKTInstrumentMessageMethod::Bind<&TMessages::Handle>(this); }
    std::size_t Count() {
        std::lock_guard lock(Lock);
        return Items.size();
    }
    Rtl::Intf<IInstrumentMsgPacket> At(std::size_t i) {
        std::lock_guard lock(Lock);
        // at() throws on an index past the end, so a message that never came fails the test with
        // an exception instead of reading beyond the list.
        return Items.at(i);
    }
};

// Collects published acquisitions for both normal runs and recovery. Count() may be polled during
// a run; the tests read Items and FromBackUp directly, without the lock, once the activity thread
// has ended.
struct TAcquisitions {
    std::mutex Lock;
    std::vector<TAcqRec> Items;
    // Runs parallel to Items: entry i tells whether Items[i] was published from the instrument's
    // buffer (true in the recovery tests) or during the run (false).
    std::vector<bool> FromBackUp;
    void Handle(const TAcqRec& r, bool backup) {
        std::lock_guard lock(Lock);
        // Both lists grow under the same lock, so a reader who holds it finds them equally long.
        Items.push_back(r);
        FromBackUp.push_back(backup);
    }
    TVKTAcqMethod Method() { return TVKTAcqMethod::Bind<&TAcquisitions::Handle>(this); }
    std::size_t Count() {
        std::lock_guard lock(Lock);
        return Items.size();
    }
};

// A device with its port, transmitter and simulated instrument, connected through a dispatcher thread.
struct TBench {
    // Declared first and therefore destroyed last: the log folder still exists while the other
    // members, which may log, are taken down.
    TnTest::TempFolder Logs;
    // Borrowed. The device owns the simulator through the unique_ptr it was constructed with, so
    // this pointer is good as long as the device lives.
    TVktSimInstrument* Sim;
    // Controller, Device and Own are three views of one object: two counted interfaces and the
    // bare class pointer, which reaches methods the tests call on the class itself. Own keeps
    // nothing alive.
    Rtl::Intf<IController> Controller;
    Rtl::Intf<IVKTDevice> Device;
    impVKTDevice::TVKTDevice* Own;
    Rtl::Intf<DeviceModel::intAnyPort::IIOPort> Port;
    Rtl::Intf<IHostEnv> Host;
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> Dispatcher;

    // With connect false the bench stops short of the connection, so a test can look at the state
    // before it or attach handlers first, and then call Connect() itself.
    explicit TBench(const TVktSimInstrument::TSettings& settings = {}, bool connect = true) {
        // Waits of the device run on a clock scaled to one percent, so a limit of 15 s passes in
        // 150 ms. The setting is process-wide, which is why the destructor puts it back to 100.
        VKTClock::SetPercent(1);
        DeviceModel::intZTLog::SetLogFolder(Logs.Path().string());
        auto sim = std::make_unique<TVktSimInstrument>(settings);
        // The bare pointer has to be taken before the move in the next statement; afterwards the
        // local unique_ptr is empty.
        Sim = sim.get();
        Own = Rtl::New<impVKTDevice::TVKTDevice>(std::move(sim));
        Controller = Rtl::Intf<IController>(static_cast<IController*>(Own));
        Device = Rtl::As<IVKTDevice>(Controller);
        Own->SetAbortWaitTimes(500, 200);
        Own->SetIdlePeekMsgInterval(5);
        Device->SetIPAddress("127.0.0.1");
        auto block = Device->GetBlockType();
        // The block must have the simulator's plate size, because the corrections work out well
        // positions from these counts and refuse a record whose number of values differs, for
        // example 95 values on an 8 x 12 block.
        block->SetRowCount(settings.Rows);
        block->SetColCount(settings.Cols);
        // These two coefficients appear again as literals in Expected(), which computes the values
        // the device must publish. Changing them here alone makes the comparisons fail.
        block->SetHorVertCrosstalkCoefficient(0.02);
        block->SetDiagCrosstalkCoefficient(0.005);
        Port = Rtl::Intf<DeviceModel::intAnyPort::IIOPort>(Rtl::New<impVKTPort::TVKTPort>("VKTTestPort"));
        Controller->SetIOPort(Port.get());
        Host = Rtl::Intf<IHostEnv>(Rtl::New<DeviceModel::impXRL::THostEnv>());
        impVKTDevice::RegisterInstrumentVersions(Host.get());
        Dispatcher = Rtl::Intf<BaseRuntime::IQblDispatcherThread>(
            Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "PlateDisp"));
        // Port, instrument versions and dispatcher are in place before Connect() is called, since
        // connecting goes through them.
        Controller->SetDispatcher(Dispatcher.get());
        if (connect) Connect();
    }
    // A separate void function, because gtest's ASSERT macros return from the function they stand
    // in and cannot be used in a constructor. A failure here therefore ends Connect() but not the
    // test that called it.
    void Connect() {
        Controller->Connect(Host.get(), false, false);
        // The state changes while the main loop is pumped, so the wait has to pump; sleeping here
        // would keep calls meant for the main thread from being served. After 5 s the failure
        // names the state that was reached.
        ASSERT_TRUE(Core::pumpUntil([&] { return Controller->GetState() == csConnected; }, 5000))
            << ControllerStateAsStr(Controller->GetState());
    }
    ~TBench() {
        // The teardown goes from the source of work outwards: no more idle message processing,
        // then the connection, then the simulator's own activity. After that nothing should hand
        // new calls to the dispatcher that is stopped next.
        Controller->SetProcessMsgOnIdle(false);
        Controller->Disconnect();
        Sim->Quiesce();
        // The controller lets go of the dispatcher before the thread is ended and waited for, so
        // it cannot post to a thread that is gone.
        Controller->SetDispatcher(nullptr);
        Dispatcher->Terminate();
        Dispatcher->WaitFor();
        Controller->SetIOPort(nullptr);
        // Both interfaces refer to the same device and both are dropped here. From this point on
        // Own and Sim must not be used.
        Device = nullptr;
        Controller = nullptr;
        // The clock scale and the log folder belong to the process and not to the bench; left as
        // they were, they would carry over into the next test.
        VKTClock::SetPercent(100);
        DeviceModel::intZTLog::SetLogFolder("");
    }
};

// Builds a list with one program whose values are chosen so that scaling and rounding show in the
// orders: 1234 goes out as 123, 1.555 as 156, 60 as 6000, 4.4 as 4400 and 2.5 as 250. The channels
// differ in filters and signal direction, the segments in acquisition mode alone.
Rtl::Intf<IProgramsList> Programs(const std::string& uid, TMeasuringMode mode, int cycles, int channels,
                                  std::vector<TTCAcquisitionMode> segments) {
    Rtl::Intf<IProgramsList> list(static_cast<IProgramsList*>(Rtl::New<impVKTProgram::TVKTProgramsList>()));
    list->SetExperimentUID(uid);
    Rtl::As<IVKTProgramsList>(list)->SetSampleVolume(20);
    auto program = Rtl::As<IVKTProgram>(list->AddProgram());
    program->SetCycles(cycles);
    program->SetMeasuringMode(mode);
    program->SetAnalysisMode(hamQuant);
    for (int c = 0; c < channels; ++c) {
        auto ch = program->CreateLogicalChannel();
        ch->SetActive(true);
        // The second channel gets 1235, which the order shows as 123 just like 1234: the last
        // digit does not reach the instrument.
        ch->SetIntegrationTime(1234 + c);
        ch->SetMaxIntegrationTime(5000);
        ch->SetDynamicFactor(1.555);
        ch->SetQuantificationSignal(c == 1 ? hqsDecreasing : hqsIncreasing);
        // Filter positions count from 1, while acquisition records number filters from 0. The
        // first channel has positions 1 and 2 here and comes back with excitation filter 0 and
        // emission filter 1.
        ch->GetExcitationFilter()->SetPosition(c + 1);
        ch->GetEmissionFilter()->SetPosition(c + 2);
    }
    for (auto mode2 : segments) {
        auto seg = Rtl::As<IVKTSegment>(program->AddSegment());
        seg->SetTarget(60);
        seg->SetHold(30);
        seg->SetRampRate(4.4);
        seg->SetAcqPerDegree(2.5);
        seg->SetAcquisitionMode(mode2);
    }
    return list;
}

// Turns the recorded orders into one line each: the order number, a colon and the parameters with
// line ends replaced by blanks. Since a parameter ends with a line end, "1\n5\n" of order 204
// becomes "204:1 5 " with a trailing blank, and an order without parameters is just "202:".
std::vector<std::string> OrderTexts(TVktSimInstrument* sim) {
    std::vector<std::string> texts;
    for (const auto& o : sim->Orders()) {
        std::string t = std::to_string(o.Id) + ":";
        for (char ch : o.Params) t += ch == '\n' ? ' ' : ch;
        texts.push_back(t);
    }
    return texts;
}

// Runs an activity on a thread of its own while the main thread serves the dispatcher's calls.
struct TActivityRun {
    // Owned by this object although it is a bare pointer; the destructor terminates the thread,
    // waits for it and frees it. The run must therefore be declared after the setup and the
    // records it works on, so that it is destroyed before them.
    DeviceModel::impXRL::TGenericActivityThread* Thread;
    explicit TActivityRun(IControllerActivity* a) : Thread(Rtl::New<DeviceModel::impXRL::TGenericActivityThread>(a)) {
        Thread->Resume();
    }
    // Also covers a test that leaves early through an ASSERT: the thread is joined before the
    // activity and the records it uses go out of scope. Tests that read the records without a lock
    // close an inner block first for the same reason.
    ~TActivityRun() { DeviceModel::impXRL::TGenericActivityThread::TerminateWaitFreeAndNil(Thread); }
    // Pumps the main loop while it waits, because the activity may need the main thread to serve
    // its calls; a plain join could leave both waiting for each other. False means the time ran
    // out with the thread still running.
    bool Finish(std::uint32_t ms = 20000) { return Core::pumpUntil([&] { return Thread->Finished(); }, ms); }
    // Meant to be asked after Finish(). An empty text says that the activity ended without an
    // exception; otherwise it is the message of the exception the thread caught.
    std::string Failure() {
        return Thread->GetExceptObj() ? Rtl::DescribeException(Thread->GetExceptObj()).Message : "";
    }
};

// The values the device must publish: the raw values, corrected by the library's crosstalk and then by the flat
// field factors computed here from the filters' parameters.
std::vector<float> Expected(VktAnalyzerLink::TVktAnalyzerLink& sim, int rows, int cols, int ex, int em, int acq, bool crosstalk) {
    const int n = rows * cols;
    std::vector<double> values(static_cast<std::size_t>(n));
    // Wells count from 1 and the vector from 0. acq is the running number of the acquisition from
    // 0, so the simulator gives different values for the same filters in different cycles.
    for (int w = 1; w <= n; ++w) values[static_cast<std::size_t>(w - 1)] = TVktSimInstrument::RawValue(w, ex, em, acq);
    // Calls the crosstalk library directly instead of going through the device's wrapper, so the
    // expectation does not depend on the code under test. The 0.02, 0.005 and 5 iterations repeat
    // what the bench and the tests set on the device.
    if (crosstalk) {
        void* lib = dlopen((Rtl::ProgramFolder() + "/libCrosstalkCalc.so").c_str(), RTLD_NOW);
        // EXPECT is used because ASSERT needs a function that returns void, and this one returns
        // the values.
        EXPECT_NE(lib, nullptr);
        auto fn = reinterpret_cast<std::int32_t (*)(double, double, std::int32_t, std::int32_t, std::int32_t, double*)>(
            dlsym(lib, "CTCrosstalk"));
        EXPECT_EQ(fn(0.02, 0.005, 5, rows, cols, values.data()), 0);
        dlclose(lib);
    }
    // The flat field of a filter is a second-degree polynomial in the well's relative position.
    // Its six whole-number parameters are scaled by 1e8, so 100000000 as the last one and 0 for
    // the rest give a factor of exactly 1. It is computed in long double and rounded to float once
    // at the end.
    const auto factor = [](const VktAnalyzerLink::TVktFilter& f, double x, double y) {
        long double p[6];
        for (int k = 0; k < 6; ++k) p[k] = f.FlatField[static_cast<std::size_t>(k)] / 1e8;
        const long double u = y / 16, v = x / 24;
        return static_cast<float>(p[0] * u * u + p[1] * u * v + p[2] * v * v + p[3] * u + p[4] * v + p[5]);
    };
    const auto exWheel = sim.GetExcitationWheel();
    const auto emWheel = sim.GetEmissionWheel();
    // Maps a smaller plate onto the grid of a 384-well plate. With 384 wells the scale is 1 and
    // the offset 0; with 96 wells they are 2 and 1, so the last well (row 7, column 11) lies at x
    // = 1 + 22 = 23 and y = 1 + 14 = 15.
    const double scale = std::sqrt(384.0 / n), offset = std::floor(96.0 / n);
    std::vector<float> result(static_cast<std::size_t>(n));
    for (int w = 1; w <= n; ++w) {
        const int row = (w - 1) / cols, col = (w - 1) % cols;
        const double x = offset + col * scale, y = offset + row * scale;
        // Filter 0 of the excitation wheel enters in addition to the filter used. For a
        // measurement with excitation filter 0 its factor is therefore applied twice.
        const float f = factor(exWheel[0], x, y) * factor(exWheel[static_cast<std::size_t>(ex)], x, y) *
                        factor(emWheel[static_cast<std::size_t>(em)], x, y);
        result[static_cast<std::size_t>(w - 1)] = f * static_cast<float>(values[static_cast<std::size_t>(w - 1)]);
    }
    return result;
}

// ---- Vocabulary

// A simulator whose starter ended without stopping it (a test process that crashed) ends too, instead of holding
// the test runner's output open. The simulator inherits the starter's error output, here a pipe: the pipe's end
// is the simulator's end.
TEST(PlateSimulator, EndsWithTheProcessThatStartedIt) {
    // One pipe brings the simulator's process id back from the starter, the other stands for the
    // simulator's error output. Close-on-exec keeps the original descriptors out of the started
    // program; the copy made by dup2 as descriptor 2 does not have that flag and is passed on.
    int pids[2], output[2];
    ASSERT_EQ(0, ::pipe2(pids, O_CLOEXEC));
    ASSERT_EQ(0, ::pipe2(output, O_CLOEXEC));
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        ::dup2(output[1], 2);
        // Stays 0 when the simulator could not be started, which the parent recognises through its
        // check for sim > 0.
        int pid = 0;
        try {
            // Created with new and not deleted, so no destructor of PlateSim runs in the starter,
            // neither at the end of a scope nor at _exit. That is how a crashed test process is
            // imitated.
            pid = (new ControllerTestKit::PlateSim(ControllerTestKit::LoopbackAddress(), {}))->Pid();
        } catch (...) {
        }
        // _exit leaves at once without exit handlers or the rest of the test program, of which the
        // forked child is a copy.
        if (::write(pids[1], &pid, sizeof pid) != sizeof pid) ::_exit(2);
        ::_exit(0); // the simulator is not stopped
    }
    ::close(pids[1]);
    ::close(output[1]);
    // The parent has closed its own write ends by now. With them open, neither read below could
    // see the end of its pipe.
    int sim = 0;
    // Blocks until the starter has written the number or has gone; in the second case the read
    // comes back short and got is false.
    const bool got = ::read(pids[0], &sim, sizeof sim) == static_cast<ssize_t>(sizeof sim);
    ::close(pids[0]);
    // Waiting for the starter reaps it and makes sure that it has really ended, so from here on
    // the simulator is the process that keeps the pipe open.
    int status = 0;
    ::waitpid(starter, &status, 0);
    // The pipe ends when its last writer, the simulator, has gone; 30 s bound a hang.
    bool ended = false;
    // Output the simulator still writes is read and thrown away. Only a read of 0 bytes, the end
    // of the pipe, counts as success; a timeout of poll or a read error leaves the loop with ended
    // still false.
    for (;;) {
        pollfd fd{output[0], POLLIN, 0};
        if (::poll(&fd, 1, 30000) <= 0) break;
        char buffer[256];
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n == 0) ended = true;
        if (n <= 0) break;
    }
    ::close(output[0]);
    // A simulator that survived is killed before the assertions, which may leave the test. The
    // check for sim > 0 matters: kill with process id 0 would signal the test's own process group.
    if (!ended && sim > 0) ::kill(sim, SIGKILL);
    ASSERT_TRUE(got && sim > 0);
    EXPECT_TRUE(ended);
}

// The names are compared exactly: "Melting Curves" is accepted and "melting curves" is an error
// that quotes the text. Two names lead to hamMelt, but the way back gives "Melt", so a conversion
// there and back need not return the same text.
TEST(PlateVocabulary, ConversionsAndTheirErrors) {
    EXPECT_EQ(StrToAnalysisMode("Scanning"), hamMelt);
    EXPECT_EQ(StrToAnalysisMode("Melting Curves"), hamMelt);
    EXPECT_EQ(AnalysisModeAsStr(hamMelt), "Melt");
    EXPECT_EQ(TnTest::MessageOf<EVKTConversion>([] { StrToAnalysisMode("melting curves"); }),
              "Invalid Analysis Mode str:melting curves");
    EXPECT_EQ(TnTest::MessageOf<EVKTConversion>([] { AnalysisModeAsStr(static_cast<TAnalysisMode>(9)); }),
              "Invalid Analysis Mode:9");
    EXPECT_EQ(StrToMeasuringMode("Dynamic"), hmmDynamic);
    EXPECT_EQ(TnTest::MessageOf<EVKTConversion>([] { StrToMeasuringMode("manual"); }),
              "Invalid Measuring Mode str:manual");
    EXPECT_EQ(MeasuringModeAsStr(hmmManual), "Manual");
    // An undefined value counts as false when it is turned into a bool; code that must tell the
    // two apart has to compare the TBool itself.
    EXPECT_FALSE(TBoolAsBool(blnUndefined));
    EXPECT_FALSE(TBoolAsBool(blnFalse));
    EXPECT_TRUE(TBoolAsBool(blnTrue));
    // Goes through the kinds by number, so a kind without a name is noticed. Within 0 to 17 the
    // value 16 is the one expected to raise.
    for (int k = 0; k <= 17; ++k) {
        if (k == 16) {
            EXPECT_EQ(TnTest::MessageOf<EVKTConversion>([] { InstrMsgKindAsStr(imkFutureUse4); }),
                      "Undefined MsgKind: 16!");
        } else {
            EXPECT_FALSE(InstrMsgKindAsStr(static_cast<TInstrumentMsgKind>(k)).empty());
        }
    }
    EXPECT_EQ(InstrMsgKindAsStr(imkTraceInstrumentConnection), "TraceInstrumentConnection");
    EXPECT_EQ(InstrMsgKindAsStr(imkError), "Error");
}

// ---- Packets, port and transmitter

TEST(PlatePackets, FactoryPortAndTransmitterCases) {
    using namespace impVKTDataPacket;
    auto event = TVKTPacketFactory::CreateSystemEventPacket(201, "a b");
    auto sys = Rtl::As<ISystemEventPacket>(event);
    // Event number and message id are one value under two names: setting either changes what the
    // other returns, as the next lines check in both directions.
    EXPECT_EQ(sys->GetEventNr(), 201);
    sys->SetMsgId(7);
    EXPECT_EQ(sys->GetEventNr(), 7);
    sys->SetEventNr(9);
    EXPECT_EQ(sys->GetMsgId(), 9);
    EXPECT_EQ(sys->GetTypeAsString(), "TSystemEventPacket");
    EXPECT_EQ(TVKTPacketFactory::CreateBarcodeReadPacket("id", "v")->GetTypeAsString(), "TVKTRecvPacket");
    EXPECT_EQ(TVKTPacketFactory::CreateProgressPacket(11, 50, 3, "d")->GetEventType(), hetProgressEvent);
    auto msg = Rtl::As<IInstrumentMsgPacket>(
        TVKTPacketFactory::CreateInstrumentMsgPacket(amoInstrument, 1.5, mcmTrace, 3, "c", "d", "p", 4));
    // A trace straight from the factory carries this kind. The kinds the device's handlers see,
    // such as imkTraceInstrument, are checked in InstrumentMessageKindsAndMapping.
    EXPECT_EQ(msg->GetKind(), imkTraceFutureUse0);
    EXPECT_EQ(msg->GetTimestamp(), 1.5);

    // The port: traces, error reports and advice become instrument messages; without a receiver they are dropped.
    Rtl::Intf<IVKTPort> port(static_cast<IVKTPort*>(Rtl::New<impVKTPort::TVKTPort>("P1")));
    port->HandleTraceMessage(0, amoAnalyzer, 5, 1101, "t"); // no receiver: nothing happens
    Rtl::Intf<IPacketTransmitter> transmitter(static_cast<IPacketTransmitter*>(Rtl::New<impVKTPort::TVKTTransmitter>()));
    auto aware = Rtl::As<DeviceModel::intAnyPort::IPortAware>(transmitter);
    // Without a port a command raises before anything is sent.
    Rtl::Intf<IVKTSendPacket> command(static_cast<IVKTSendPacket*>(Rtl::New<TVKTSendPacket>()));
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::EInternalError>([&] { transmitter->SendPacket(command.get()); }),
              "Internal error: the Port variable was unassigned!");
    // Setting the port also makes the transmitter the port's receiver, so what the port handles
    // from now on ends up in the transmitter's queue. Setting it to null, near the end of the
    // test, takes the receiver away again.
    aware->SetPort(Rtl::As<DeviceModel::intAnyPort::IIOPort>(port).get());
    transmitter->SetActive(true);
    auto other = TVKTPacketFactory::CreateStatusPacket();
    // The kind of packet is checked before sending: a status packet does not implement IVKTPacket
    // and is refused with an error instead of being sent.
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::EInterfaceNotImplemented>([&] { transmitter->SendPacket(other.get()); }),
              "Internal error: the packet passed to TVKTTransmitter.DoSendPacket did not implement IVKTPacket!");
    transmitter->SendPacket(command.get()); // no analyzer: the reply is the failure
    // Sending without an analyzer does not raise; the failure is found in the packet's response,
    // here "-". Callers have to look at the response.
    EXPECT_EQ(command->GetResponse(), "-");

    port->HandleTraceMessage(0, amoAnalyzer, 5, 1101, "t1");
    port->HandleTraceMessage(0, amoConnectionHandler, 5, 1101, "t2");
    port->HandleErrorMessage(nullptr, amoConnectionHandler, 2.0, mcmHWError, 5, "text", "debug", 3);
    port->HandleErrorMessage(nullptr, amoAnalyzer, 2.0, mcmHWError, 6, "text", "debug", 3);
    port->HandleOpAdvice(nullptr, 3.0, 77, "open the lid");
    // Five calls, five packets. Neither the trace handled before there was a receiver nor the
    // failed sends above left anything in the queue.
    ASSERT_EQ(transmitter->GetPacketCount(), 5);
    // Takes the oldest packet out of the queue, so each call moves on by one. The second packet is
    // checked and dropped in a single expression.
    const auto next = [&] { return Rtl::As<IInstrumentMsgPacket>(transmitter->ReleaseFirstPacket()); };
    auto p1 = next();
    // For a trace of the analyzer the message id 1101 is turned into a category name. The same id
    // from the connection handler leaves the category empty, as the next packet shows.
    EXPECT_EQ(p1->GetCategory(), "GetAcquisition");
    EXPECT_EQ(p1->GetParams(), "t1");
    EXPECT_EQ(next()->GetCategory(), "");
    auto p3 = next();
    // Errors of the connection handler have 10000 added to their id, so 5 becomes 10005 and cannot
    // be taken for error 5 of another origin.
    EXPECT_EQ(p3->GetMsgId(), 10005);
    EXPECT_EQ(p3->GetDescr(), "text");
    EXPECT_EQ(p3->GetParams(), "debug");
    auto p4 = next();
    // Errors of the analyzer keep their id but are arranged differently: the text becomes the
    // category and the debug text the description, with no parameters left.
    EXPECT_EQ(p4->GetMsgId(), 6);
    EXPECT_EQ(p4->GetDescr(), "debug");
    EXPECT_EQ(p4->GetCategory(), "text");
    EXPECT_EQ(p4->GetParams(), "");
    EXPECT_EQ(p4->GetModuleID(), 3);
    auto p5 = next();
    EXPECT_EQ(p5->GetMsgId(), 77);
    EXPECT_EQ(p5->GetDescr(), "open the lid");
    aware->SetPort(nullptr);
    EXPECT_FALSE(port->GetOnReceivedPacket());

    // The port service makes plate ports and registers under its name.
    impVKTPort::RegisterPortService();
    auto service = DeviceModel::impIOPortClasses::PortManager()->FindService("VKT_Port_Service");
    // The service has to create a port that supports IVKTPort, as the device's packets need more
    // than the general port interface.
    EXPECT_TRUE(Rtl::Supports<IVKTPort>(service->CreatePort("X")));
    impVKTPort::UnregisterPortService();
    EXPECT_FALSE(DeviceModel::impIOPortClasses::PortManager()->GetService("VKT_Port_Service"));
}

// ---- Programs

TEST(PlatePrograms, DefaultsChannelsAndFilterLookup) {
    Rtl::Intf<IProgramsList> list(static_cast<IProgramsList*>(Rtl::New<impVKTProgram::TVKTProgramsList>()));
    EXPECT_EQ(Rtl::As<IVKTProgramsList>(list)->GetSampleVolume(), 0);
    auto program = Rtl::As<IVKTProgram>(list->AddProgram());
    // These expectations fix the values a new program, segment or channel has before anything is
    // set. Code that sets a few properties relies on them for the rest, for example one cycle and
    // manual measuring.
    EXPECT_EQ(program->GetCycles(), 1);
    EXPECT_EQ(program->GetAnalysisMode(), hamNone);
    EXPECT_EQ(program->GetMeasuringMode(), hmmManual);
    EXPECT_EQ(program->GetLogicalChannels()->Count(), 0);
    auto seg = Rtl::As<IVKTSegment>(program->AddSegment());
    EXPECT_EQ(seg->GetTarget(), 94);
    EXPECT_EQ(seg->GetRampRate(), 10);
    EXPECT_EQ(seg->GetAcquisitionMode(), amNone);
    auto ch = program->CreateLogicalChannel();
    ASSERT_TRUE(ch->GetEmissionFilter() && ch->GetExcitationFilter());
    // The two filters must be separate objects; with a shared one, setting the emission position
    // would also change the excitation position.
    EXPECT_NE(ch->GetEmissionFilter().get(), ch->GetExcitationFilter().get());
    EXPECT_EQ(ch->GetEmissionFilter()->GetPosition(), 0);
    EXPECT_EQ(ch->GetExcitationFilter()->GetWaveLength(), 0);
    auto* filters = Rtl::New<impVKTProgram::TFilterList>();
    // The class pointer is needed for AddFilter and IndexOf below, while this interface reference
    // holds the list for the length of the test.
    Rtl::Intf<IFilterList> keep(filters);
    filters->AddFilter(1, 500);
    filters->AddFilter(2, 540);
    // A filter is found when both position and wavelength fit; the result is the index from 0.
    // Position 2 with 500 gives -1, although both numbers occur in the list in different entries.
    EXPECT_EQ(filters->IndexOf(2, 540), 1);
    EXPECT_EQ(filters->IndexOf(2, 500), -1);
    EXPECT_EQ(filters->IndexOf(3, 540), -1);
}

TEST(PlateDevice, LoadProgramsSendsTheOrderValues) {
    TBench bench;
    struct TCase {
        TMeasuringMode Mode;
        std::string Channel1, Channel2;
    };
    // Of the measuring parameters only the one the mode needs is filled in: manual sends the
    // integration time (123), dynamic the factor 1.555 in hundredths (156), automatic sends 0 for
    // both. The remaining fields are the same in the three modes.
    const std::vector<TCase> cases = {
        {hmmManual, "305:1 1 123 0 0 1 2 500 ", "305:1 2 123 0 1 2 3 500 "},
        {hmmDynamic, "305:1 1 0 156 0 1 2 500 ", "305:1 2 0 156 1 2 3 500 "},
        {hmmAutomatic, "305:1 1 0 0 0 1 2 500 ", "305:1 2 0 0 1 2 3 500 "}};
    // 32 characters is the longest experiment id that is accepted; the 33 further down is the
    // first that is refused.
    const std::string uid32(32, 'E');
    for (const auto& c : cases) {
        bench.Sim->ClearOrders();
        auto list = Programs(uid32, c.Mode, 3, 2, {amSingle, amStep});
        // An inactive channel is not sent and leaves no gap.
        auto extra = Rtl::As<IVKTProgram>(list->GetItems()->Get(0))->CreateLogicalChannel();
        // The order 303 below still announces 2 channels, and two orders 305 follow it, although
        // the program now has three channels.
        extra->SetActive(false);
        bench.Device->LoadPrograms(list.get());
        // The number for the mode as it stands in order 303: dynamic 1, manual 2, automatic 0.
        const int modeCode = c.Mode == hmmDynamic ? 1 : c.Mode == hmmManual ? 2 : 0;
        // The order of the messages is part of the expectation: 301 for the experiment, 303 for
        // the program, 305 per active channel, 306 per segment, then 304 and 302. In the last
        // field of 306 the amSingle segment has 1 and the amStep segment 0.
        EXPECT_EQ(OrderTexts(bench.Sim),
                  (std::vector<std::string>{"301:" + uid32 + " 96 20 1 ",
                                            "303:1 3 0 " + std::to_string(modeCode) + " 2 2 ", c.Channel1, c.Channel2,
                                            "306:1 1 6000 30 4400 250 0 0 0 1 ", "306:1 2 6000 30 4400 250 0 0 0 0 ",
                                            "304:", "302:"}));
    }
    bench.Sim->ClearOrders();
    const std::string uid33(33, 'E');
    EXPECT_EQ(TnTest::MessageOf<EController>(
                  [&] { bench.Device->LoadPrograms(Programs(uid33, hmmManual, 1, 1, {amSingle}).get()); }),
              "Unable to load run protocol.\r\nThe Experiment ID " + uid33 + "(33) exceeds the maximum length of 32!");
    // The length is checked before the first order goes out, so an id that is too long leaves the
    // instrument untouched.
    EXPECT_TRUE(bench.Sim->Orders().empty());
    // When the instrument refuses an order, loading stops there: the refused 303 is still
    // recorded, but no channel or segment follows. LoadPrograms returns without an exception in
    // this case.
    bench.Sim->RefuseOrder(303);
    bench.Device->LoadPrograms(Programs("X", hmmManual, 1, 1, {amSingle}).get());
    EXPECT_EQ(OrderTexts(bench.Sim), (std::vector<std::string>{"301:X 96 20 1 ", "303:1 1 0 2 1 1 "}));
    bench.Sim->ClearOrders();
    // Programs count from 0 in the call and from 1 in the order: five cycles for program 0 become
    // "204:1 5 ".
    bench.Controller->AddCycles(5, 0);
    EXPECT_EQ(OrderTexts(bench.Sim), (std::vector<std::string>{"204:1 5 "}));
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { bench.Device->AddCycles(-1, 0); }),
              "AddCycles must have a non-negative number of cycles");
}

// ---- Corrections

TEST(PlateCorrections, CrosstalkThroughTheLibrary) {
    auto& ct = impVKTCrossTalkCorrection::TCrossTalkCorrection::GetInstance();
    std::int32_t major = 0, minor = 0;
    ct.GetAlgorithmVersion(major, minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 2);
    Rtl::Intf<IBlockType> block(Rtl::New<impVKTDevice::TBlockType>());
    block->SetRowCount(8);
    block->SetColCount(12);
    block->SetHorVertCrosstalkCoefficient(0.02);
    block->SetDiagCrosstalkCoefficient(0.005);
    TAcqRec acq;
    // One value short of the 96 the block calls for. The size is checked before anything is
    // computed, so the record is unchanged after the error.
    acq.FloPoints.assign(95, 100.0f);
    EXPECT_THROW(ct.GetCorrectedData(acq, block.get(), 5), Rtl::ERangeError);
    EXPECT_EQ(acq.FloPoints[0], 100.0f);
    acq.FloPoints.assign(96, 100.0f);
    acq.FloPoints[40] = 5000.0f;
    // A try block instead of EXPECT_THROW, since the error code and the message of the exception
    // are checked too.
    try {
        // With 0 iterations the library itself reports code 101. The values must come through
        // unchanged, which the check after the catch confirms on well index 40.
        ct.GetCorrectedData(acq, block.get(), 0);
        ADD_FAILURE() << "no error";
    } catch (const impVKTCrossTalkCorrection::ECrosstalkCalcError& e) {
        EXPECT_EQ(e.ErrorCode(), 101);
        EXPECT_EQ(std::string(e.Message()), "Error in return value of CTCrosstalk of CrosstalkCalc.dll");
    }
    EXPECT_EQ(acq.FloPoints[40], 5000.0f);
    ct.GetCorrectedData(acq, block.get(), 5);
    // Index 40 is row 3, column 4 of the 12 columns, and 41 is its neighbour in the same row. The
    // strong well loses part of its own value, and the neighbour drops below the 100 it was given
    // because the contribution of the 5000 is subtracted.
    EXPECT_LT(acq.FloPoints[40], 5000.0f);
    EXPECT_LT(acq.FloPoints[41], 100.0f); // the neighbour's spill is taken away
}

TEST(PlateCorrections, FlatFieldPositionsAndFactors) {
    using impVKTFlatFieldCorrection::TFlatFieldCorrection;
    Rtl::Intf<IBlockType> b96(Rtl::New<impVKTDevice::TBlockType>());
    b96->SetRowCount(8);
    b96->SetColCount(12);
    float x = 0, y = 0;
    TFlatFieldCorrection::GetTransformFactor(1, x, y, b96.get());
    // A 96-well plate lies on every second point of the 384-well grid, starting at 1. Well 1 is at
    // (1, 1) and well 96 at (1 + 11 x 2, 1 + 7 x 2) = (23, 15); the 384-well plate below uses the
    // grid itself, from (0, 0) to (23, 15).
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    TFlatFieldCorrection::GetTransformFactor(96, x, y, b96.get());
    EXPECT_EQ(x, 23.0f);
    EXPECT_EQ(y, 15.0f);
    Rtl::Intf<IBlockType> b384(Rtl::New<impVKTDevice::TBlockType>());
    b384->SetRowCount(16);
    b384->SetColCount(24);
    TFlatFieldCorrection::GetTransformFactor(1, x, y, b384.get());
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    TFlatFieldCorrection::GetTransformFactor(384, x, y, b384.get());
    EXPECT_EQ(x, 23.0f);
    EXPECT_EQ(y, 15.0f);
    VktAnalyzerLink::TVktFilter f;
    // At position (0, 0) the first five parameters are multiplied by zero, so just the last one
    // counts: 100000000 / 1e8 = 1. The odd small numbers would show up if a term were taken
    // wrongly.
    f.FlatField = {11, 22, 33, 44, 55, 100000000};
    EXPECT_EQ(TFlatFieldCorrection::GetCorrectionFactors(f, 0, 0), 1.0f);
    VktAnalyzerLink::TVktFilterWheel ex(6), em(6);
    // Both wheels start with a factor of 1 at every position, so the two changes below alone
    // decide the result.
    for (auto& w : ex) w.FlatField = {0, 0, 0, 0, 0, 100000000};
    for (auto& w : em) w.FlatField = {0, 0, 0, 0, 0, 100000000};
    ex[0].FlatField[5] = 200000000; // factor 2 for excitation filter 0
    em[2].FlatField[5] = 50000000;  // factor 0.5 for emission filter 2
    TFlatFieldCorrection ff(ex, em, b96.get());
    TAcqRec acq;
    acq.FloPoints.assign(96, 10.0f);
    acq.ExcitationFilter = 0;
    acq.EmissionFilter = 2;
    ff.GetCorrectedData(acq, b96.get());
    EXPECT_EQ(acq.FloPoints[5], 20.0f); // 2 x 2 x 0.5: filter 0 enters twice
    acq.EmissionFilter = 6;
    ff.GetCorrectedData(acq, b96.get());
    // Emission filter 6 does not exist in a wheel numbered 0 to 5. The record is left as it was,
    // still 20, instead of being corrected by half of the factors.
    EXPECT_EQ(acq.FloPoints[5], 20.0f);
    VktAnalyzerLink::TVktFilterWheel five(5);
    // A wheel with fewer than the six filters is refused when the correction is made, not later
    // when a record asks for the filter.
    EXPECT_THROW(TFlatFieldCorrection(five, em, b96.get()), Rtl::EListError);
}

// ---- Runs against the simulator

struct TRunRecord {
    std::mutex Lock;
    std::vector<std::string> Entries;
    // The events of a run become short text lines, so different kinds can be kept in one list in
    // the order they came and counted by their beginning.
    void Add(const std::string& s) {
        std::lock_guard lock(Lock);
        Entries.push_back(s);
    }
    void EndSegment(IControllerActivity*, std::int32_t c, std::int32_t p, std::int32_t s) {
        // The handler receives cycle, program and segment, but the line is written as
        // program/cycle/segment. Prefixes used with Count() have to follow the written order.
        Add("seg " + std::to_string(p) + "/" + std::to_string(c) + "/" + std::to_string(s));
    }
    void EndProgram(IControllerActivity*, std::int32_t p) { Add("prog " + std::to_string(p)); }
    // The fraction is cut off, so 60.0 is recorded as "temp 60" and the tests need not compare
    // floating-point text.
    void Temperature(IControllerActivity*, std::int32_t, std::int32_t, double t) { Add("temp " + std::to_string(int(t))); }
    std::size_t Count(const std::string& prefix) {
        std::lock_guard lock(Lock);
        std::size_t n = 0;
        // rfind with start position 0 looks at the beginning of the text alone, which makes it a
        // test for the prefix. The comparison adds 1 or 0 to the sum.
        for (const auto& e : Entries) n += e.rfind(prefix, 0) == 0;
        return n;
    }
};

// Prepares a run activity whose events go to the records in the same object. The handlers hold the
// addresses of these members, so the object has to stay in place; the mutexes inside make it
// impossible to copy in any case. A TActivityRun declared after it ends before these members do.
struct TRunSetup {
    Rtl::Intf<IVKTRunActivity> Run;
    Rtl::Intf<IVKTCyclingActivity> Cycling;
    TAcquisitions Acqs;
    TRunRecord Record;
    TMessages Messages;
    TRunSetup(TBench& bench, Rtl::Intf<IProgramsList> programs) : TRunSetup(bench.Controller.get(), programs) {}
    // Takes just the controller, so that the same setup serves the bench with the simulated link
    // and the one with the network connection.
    TRunSetup(IController* controller, Rtl::Intf<IProgramsList> programs) {
        Run = Rtl::Intf<IVKTRunActivity>(static_cast<IVKTRunActivity*>(
            Rtl::New<impVKTActivities::TVKTRunActivity>(controller)));
        Run->SetPrograms(programs.get());
        // Cycling temperatures are reported by the run activity itself; acquisitions, messages and
        // the ends of segments and programs come from the cycling activity inside it.
        Run->SetOnCyclingTempData(TTimeTemperatureMethod::Bind<&TRunRecord::Temperature>(&Record));
        Cycling = Rtl::As<IVKTCyclingActivity>(Run->GetCyclingActivity());
        Cycling->SetOnVKTAcq(Acqs.Method());
        Cycling->SetOnInstrMsg(Messages.Method());
        Cycling->SetOnEndSegment(TEndSegmentMethod::Bind<&TRunRecord::EndSegment>(&Record));
        Cycling->SetOnEndProgram(TEndProgramMethod::Bind<&TRunRecord::EndProgram>(&Record));
    }
};

TEST(PlateRun, AcquisitionsOverPacketsArePublishedOnceAndCorrected) {
    TVktSimInstrument::TSettings settings;
    settings.Rows = 16;
    settings.Cols = 24;
    settings.ValuesPerPacket = 100; // 384 values in four packets, the last one short
    TBench bench(settings);
    bench.Device->SetEnableCrosstalkCorrection(true);
    // Five iterations, as in the direct library call in Expected().
    bench.Device->SetCrosstalkIterations(5);
    // Numbers in replies use "." whatever the process's locale says.
    const std::string oldLocale = std::setlocale(LC_NUMERIC, nullptr);
    // A locale with a decimal comma is in force during the run. setlocale returns null when the
    // machine does not have it; the run then simply goes through in the locale that was set.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    TRunSetup setup(bench, Programs("RUN-1", hmmManual, 2, 2, {amNone, amSingle}));
    {
        // The inner block ends the thread before the locale is put back and before the records are
        // read without their lock.
        TActivityRun run(setup.Run.get());
        ASSERT_TRUE(run.Finish());
        EXPECT_EQ(run.Failure(), "");
    }
    std::setlocale(LC_NUMERIC, oldLocale.c_str());
    (void)comma;
    // ASSERT and not EXPECT, because the loop below indexes four entries.
    ASSERT_EQ(setup.Acqs.Count(), 4u); // 2 cycles x 2 channels
    for (std::size_t i = 0; i < 4; ++i) {
        const TAcqRec& a = setup.Acqs.Items[i];
        EXPECT_FALSE(setup.Acqs.FromBackUp[i]);
        EXPECT_TRUE(a.IsValid);
        EXPECT_EQ(a.ProgramNo, 1);
        // The channels change fastest: i = 0 and 1 are the two channels of cycle 1, i = 2 and 3
        // those of cycle 2.
        EXPECT_EQ(a.CycleNo, static_cast<int>(i / 2 + 1));
        // The first segment has amNone and measures nothing, so the records come from segment 2,
        // counted from 1.
        EXPECT_EQ(a.SegmentNo, 2);
        EXPECT_EQ(a.Temperature, 60.0);
        EXPECT_EQ(a.ScalingFactor, 10000);
        const int ex = static_cast<int>(i % 2), em = ex + 1;
        EXPECT_EQ(a.ExcitationFilter, ex);
        EXPECT_EQ(a.EmissionFilter, em);
        // Whole-number division: 20000 gives 20 for the first channel, and 21500 gives 21 for the
        // second, with the rest cut off.
        EXPECT_EQ(a.IntegrationTime, (20000 + 1500 * ex) / 1000);
        // The reference value is divided by the factor of its reference channel: 5000 / 2 = 2500
        // for the first filter and 5010 / 3 = 1670 for the second.
        EXPECT_DOUBLE_EQ(a.RefValue, (5000 + 10 * ex) / (2.0 + ex));
        // i is passed on as the running number of the acquisition, so records that were swapped or
        // published twice would not match the expected values.
        const auto expected = Expected(*bench.Sim, 16, 24, ex, em, static_cast<int>(i), true);
        ASSERT_EQ(a.FloPoints.size(), expected.size());
        for (std::size_t w = 0; w < expected.size(); ++w)
            ASSERT_NEAR(a.FloPoints[w], expected[w], std::fabs(expected[w]) * 1e-6) << "acq " << i << " well " << w;
    }
    // Two cycles with two segments each. The segment without a measurement reports its end as
    // well.
    EXPECT_EQ(setup.Record.Count("seg "), 4u);
    EXPECT_EQ(setup.Record.Count("seg 0/1/1"), 1u);
    EXPECT_EQ(setup.Record.Count("prog 0"), 1u);
    EXPECT_EQ(setup.Record.Count("temp 60"), 4u);
    EXPECT_FALSE(bench.Device->GetRunStarted());
    EXPECT_EQ(bench.Sim->Deletes(), 0); // a completed run deletes nothing
}

TEST(PlateRun, AbortEndsTheRunAndEmptiesTheBuffer) {
    TVktSimInstrument::TSettings settings;
    // 200 cycles at this step time take long enough for the abort to arrive in the middle of the
    // run, after at least two acquisitions.
    settings.StepMs = 5;
    TBench bench(settings);
    TRunSetup setup(bench, Programs("ABORT", hmmManual, 200, 1, {amSingle}));
    TActivityRun run(setup.Run.get());
    ASSERT_TRUE(Core::pumpUntil([&] { return setup.Acqs.Count() >= 2; }, 10000));
    setup.Run->RequestAbort();
    ASSERT_TRUE(run.Finish());
    const auto orders = OrderTexts(bench.Sim);
    // 202 is the order the instrument gets for the abort; without it the device would have stopped
    // on its own side while the instrument ran on.
    EXPECT_NE(std::find(orders.begin(), orders.end(), "202:"), orders.end());
    EXPECT_LT(setup.Acqs.Count(), 200u);
    // What was still in the instrument's buffer has been deleted, so the next connection does not
    // offer this run for recovery.
    EXPECT_GT(bench.Sim->Deletes(), 0);
    EXPECT_EQ(bench.Sim->AcquisitionsAvailable(), 0);
}

TEST(PlateRun, AddedCyclesAreRun) {
    TVktSimInstrument::TSettings settings;
    // Leaves time to add cycles after the first acquisition, before the three programmed cycles
    // are over.
    settings.StepMs = 20;
    TBench bench(settings);
    TRunSetup setup(bench, Programs("ADD", hmmManual, 3, 1, {amSingle}));
    TActivityRun run(setup.Run.get());
    ASSERT_TRUE(Core::pumpUntil([&] { return setup.Acqs.Count() >= 1; }, 10000));
    // Called from the main thread while the run works on its own. The order must reach the
    // instrument ("204:1 2 "), and the activity must also wait for the longer run: 3 + 2 = 5
    // acquisitions.
    setup.Cycling->AddCycles(2);
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(run.Failure(), "");
    const auto orders = OrderTexts(bench.Sim);
    EXPECT_NE(std::find(orders.begin(), orders.end(), "204:1 2 "), orders.end());
    EXPECT_EQ(setup.Acqs.Count(), 5u);
}

TEST(PlateRun, ALostConnectionShorterThanTheLimitIsSurvived) {
    TVktSimInstrument::TSettings settings;
    settings.StepMs = 2;
    TBench bench(settings);
    bench.Sim->SetDropAfterAcquisitions(2);
    TRunSetup setup(bench, Programs("LOST", hmmManual, 4, 1, {amSingle}));
    TActivityRun run(setup.Run.get());
    // The run has to have noticed the loss before the connection comes back, otherwise the test
    // would not cover the waiting.
    ASSERT_TRUE(Core::pumpUntil([&] { return bench.Controller->GetState() == csDisconnected; }, 10000));
    Core::pumpUntil([] { return false; }, 1000); // well below the limit (4.2 s on the scaled clock)
    bench.Sim->Reconnect();
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(run.Failure(), "");
    // All four cycles are published and none of them twice: reading goes on at the packet where it
    // stopped.
    EXPECT_EQ(setup.Acqs.Count(), 4u);
}

TEST(PlateRun, ALostConnectionLongerThanTheLimitEndsTheRunAndTheBufferIsRecovered) {
    TVktSimInstrument::TSettings settings;
    settings.StepMs = 2;
    TBench bench(settings);
    bench.Sim->SetDropAfterAcquisitions(3);
    TRunSetup setup(bench, Programs("LOSTLONG", hmmManual, 5, 1, {amSingle}));
    {
        TActivityRun run(setup.Run.get());
        // More time than the default, since the run first has to use up its limit for a lost
        // connection before it ends with the failure.
        ASSERT_TRUE(run.Finish(30000));
        EXPECT_NE(run.Failure().find("total time exceeded"), std::string::npos) << run.Failure();
    }
    // Exactly what was published before the connection dropped; the remaining two are fetched by
    // the recovery below.
    EXPECT_EQ(setup.Acqs.Count(), 3u);
    // The instrument comes back and finishes its run; its buffer holds every acquisition.
    bench.Sim->Reconnect();
    // The simulated run must be over before the device connects again, so that the buffer is
    // complete and the run counts as data left to recover.
    bench.Sim->WaitForRunEnd();
    // All five are still there: reading the first three during the run did not remove them from
    // the buffer, nor did the failure of the run.
    ASSERT_EQ(bench.Sim->AcquisitionsAvailable(), 5);
    bench.Connect();
    EXPECT_TRUE(bench.Device->GetBackUpReady());
    EXPECT_EQ(bench.Device->GetBackUpExpID(), "LOSTLONG");
    Rtl::Intf<IVKTRecoverDataActivity> recover(static_cast<IVKTRecoverDataActivity*>(
        Rtl::New<impVKTActivities::TVKTRecoverDataActivity>(bench.Controller.get())));
    TAcquisitions recovered;
    recover->SetOnVKTAcq(recovered.Method());
    recover->SetAcqPktsAvailable(4); // the last packet of the buffer
    {
        TActivityRun run(recover.get());
        ASSERT_TRUE(run.Finish());
        EXPECT_EQ(run.Failure(), "");
    }
    ASSERT_EQ(recovered.Count(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // Recovered records are marked as coming from the buffer, unlike the same acquisitions
        // when they are published during a run.
        EXPECT_TRUE(recovered.FromBackUp[i]);
        EXPECT_EQ(recovered.Items[i].CycleNo, static_cast<int>(i + 1));
    }
    // The index stands behind the last packet read: packets 0 to 4 are done.
    EXPECT_EQ(recover->GetPktIdx(), 5);
}

TEST(PlateRun, AnInstrumentErrorEndsTheRunAndAWarningDoesNot) {
    TVktSimInstrument::TSettings settings;
    settings.StepMs = 5;
    TBench bench(settings);
    TRunSetup setup(bench, Programs("ERR", hmmManual, 300, 1, {amSingle}));
    TActivityRun run(setup.Run.get());
    ASSERT_TRUE(Core::pumpUntil([&] { return setup.Acqs.Count() >= 1; }, 10000));
    // The digit at the start of the text sets the severity, not the message type: "2 ..." becomes
    // a warning and the run goes on, even though this is a hardware error. The second message
    // below starts with 1 and ends the run.
    bench.Sim->SendInstrumentError(VktAnalyzerLink::amoInstrument, VktAnalyzerLink::mcmHWError, 55, "2 lid warm", "");
    ASSERT_TRUE(Core::pumpUntil([&] { return setup.Messages.Count() >= 1; }, 10000));
    EXPECT_EQ(setup.Messages.At(0)->GetKind(), imkWarning);
    bench.Sim->SendInstrumentError(VktAnalyzerLink::amoInstrument, VktAnalyzerLink::mcmSWError, 66, "1 fan stopped", "");
    ASSERT_TRUE(run.Finish());
    // The failure names the id 66 and the advice derived from the message type, not the
    // instrument's own text.
    EXPECT_EQ(run.Failure(), "An error occurred during the run!\r\nThe run will now be aborted.\r\n66 Restart "
                             "instrument, inform Veltra service");
}

// ---- Instrument messages, short replies, the drawer

TEST(PlateDevice, InstrumentMessageKindsAndMapping) {
    TBench bench;
    TMessages messages;
    // These handlers also see messages outside a run; no activity is needed for them.
    bench.Device->AddInstrMsgHandler(messages.Method());
    struct TCase {
        VktAnalyzerLink::TIaMessageOrigin Origin;
        VktAnalyzerLink::TIaMCMsgType Type;
        std::int32_t Id;
        std::string Text, Category, Descr, Technical, Module;
        TInstrumentMsgKind Kind;
    };
    using namespace VktAnalyzerLink;
    // A leading 1 or 2 is cut off the technical text and decides between error and warning; "3
    // odd" is not such a mark, so the text stays whole and the kind is error. The description
    // normally comes from the message type, but id 100700200 keeps its own text. For the analyzer
    // the text becomes the category and the debug text the description.
    const std::vector<TCase> cases = {
        {amoInstrument, mcmException, 1, "1 boom", "System Exception", "Restart instrument, inform Veltra service", "boom", "", imkError},
        {amoInstrument, mcmSWErrorByRange, 2, "2 too hot", "Range Error", "Parameter(s) not in range", "too hot", "", imkWarning},
        {amoInstrument, mcmSWErrorByRange, 100700200, "2 keep me", "Range Error", "keep me", "keep me", "", imkWarning},
        {amoInstrument, mcmHWDisposableError, 3, "3 odd", "Handling Error", "Check MWP/block/cover configuration", "3 odd", "", imkError},
        {amoInstrument, mcmOpAdvice, 4, "close lid", "Operator Advice", "close lid", "", "", imkOperatorAdvice},
        {amoInstrument, mcmTrace, 5, "trace", "Instrument Trace", "trace", "", "", imkTraceInstrument},
        {amoConnectionHandler, mcmTrace, 6, "conn", "Instrument Connection", "conn", "", "Connection Handler", imkTraceInstrumentConnection},
        {amoAnalyzer, mcmHWError, 7, "GetAcquisition", "GetAcquisition", "dbg", "", "Communication Instrument Control", imkError}};
    // Sent one after the other; the check below relies on them arriving in the same order, since
    // message i is compared with case i.
    for (const auto& c : cases) bench.Sim->SendInstrumentError(c.Origin, c.Type, c.Id, c.Text, "dbg");
    ASSERT_TRUE(Core::pumpUntil([&] { return messages.Count() >= cases.size(); }, 5000));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto m = messages.At(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(m->GetCategory(), cases[i].Category);
        EXPECT_EQ(m->GetDescr(), cases[i].Descr);
        EXPECT_EQ(m->GetTechnicalMsg(), cases[i].Technical);
        EXPECT_EQ(m->GetModuleName(), cases[i].Module);
        EXPECT_EQ(m->GetKind(), cases[i].Kind);
    }
    bench.Device->RemoveInstrMsgHandler(messages.Method());
    // Shows that a handler is found again by object and function, although Method() built a new
    // value for the removal.
    EXPECT_EQ(Rtl::As<IVKTDeviceTestAccess>(bench.Device)->GetInstrumentMsgHandlerCount(), 0u);
}

TEST(PlateDevice, ShortRepliesAreAskedForAgainABoundedNumberOfTimes) {
    TBench bench;
    TMessages messages;
    bench.Device->AddInstrMsgHandler(messages.Method());
    TRunSetup setup(bench, Programs("SHORT", hmmManual, 1, 1, {amSingle}));
    // The first two replies are cut short and the third is complete, so the run still publishes
    // its acquisition. At least two warnings have to tell about the repeats.
    bench.Sim->SetShortReplies(2);
    {
        TActivityRun run(setup.Run.get());
        ASSERT_TRUE(run.Finish());
    }
    EXPECT_EQ(setup.Acqs.Count(), 1u);
    ASSERT_GE(messages.Count(), 2u);
    EXPECT_EQ(messages.At(0)->GetKind(), imkWarning);
    EXPECT_EQ(messages.At(0)->GetMsgId(), 12001);
    EXPECT_EQ(messages.At(0)->GetCategory(), "GetAcquisition");
    // A reply that stays short: reading stops after three requests and leaves the packet for a later read.
    bench.Sim->SetShortReplies(10);
    std::string id;
    std::int32_t scratch = 0;
    // Where reading stands now. It must be the same after the failed attempts, or the acquisition
    // in that packet would be skipped for good.
    const std::int32_t before = bench.Own->GetNextPacket();
    bench.Sim->SendSystemEvent(0, "");
    // Reading gives up without an exception here; that nothing was read shows only in the
    // unchanged packet number.
    bench.Own->ReadAcquisitionPackets(before, false, id, scratch);
    EXPECT_EQ(bench.Own->GetNextPacket(), before);
    bench.Device->RemoveInstrMsgHandler(messages.Method());
}

TEST(PlateDevice, DrawerAndItsWarning) {
    TVktSimInstrument::TSettings quick;
    TBench bench(quick);
    TMessages messages;
    bench.Device->AddInstrMsgHandler(messages.Method());
    bench.Device->OpenLoading();
    EXPECT_EQ(bench.Device->GetStatus()->GetLoadingIsClosed(), blnFalse);
    bench.Device->CloseLoading();
    EXPECT_EQ(bench.Device->GetStatus()->GetLoadingIsClosed(), blnTrue);
    // With a drawer that reports in time, neither movement may leave a warning.
    EXPECT_EQ(messages.Count(), 0u);
    bench.Device->RemoveInstrMsgHandler(messages.Method());

    TVktSimInstrument::TSettings stuck;
    // Keeps the simulated drawer from reporting its position, so OpenLoading waits until its limit
    // is reached. On the scaled clock that is a short time.
    stuck.DrawerMs = -1;
    TBench stuckBench(stuck);
    TMessages warnings;
    stuckBench.Device->AddInstrMsgHandler(warnings.Method());
    // A drawer that does not report is no exception for the caller: OpenLoading returns normally
    // and the timeout arrives as one warning with id 12002, named after the operation.
    stuckBench.Device->OpenLoading();
    ASSERT_EQ(warnings.Count(), 1u);
    EXPECT_EQ(warnings.At(0)->GetKind(), imkWarning);
    EXPECT_EQ(warnings.At(0)->GetDescr(), "Timeout");
    EXPECT_EQ(warnings.At(0)->GetMsgId(), 12002);
    EXPECT_EQ(warnings.At(0)->GetCategory(), "Open Loading");
    stuckBench.Device->RemoveInstrMsgHandler(warnings.Method());
}

TEST(PlateDevice, ConnectionVersionAndStatus) {
    TBench bench;
    auto version = bench.Controller->GetInstrumentVersion();
    ASSERT_TRUE(version);
    EXPECT_EQ(version->GetMajorVersion(), 1);
    EXPECT_EQ(version->GetMinorVersion(), 2);
    EXPECT_EQ(version->GetChannels(), 36);
    // The largest number of samples follows from the plate of the instrument, 96 wells here; the
    // network bench with its 384 wells expects 384.
    EXPECT_EQ(version->GetMaxSamples(), 96);
    EXPECT_EQ(bench.Controller->GetControllerInfo()->GetControllerType(), "VKT");
    EXPECT_EQ(bench.Device->GetStatus()->GetOnlineStatus(), csConnected);
    EXPECT_EQ(bench.Device->GetLogLevel(), imkOperatorAdvice);
    EXPECT_EQ(bench.Device->GetExcitationFilters()->GetList()->Count(), 6);
    EXPECT_EQ(bench.Device->GetEmissionFilters()->IndexOf(2, 540), 1);
    // The plate type is the instrument's: an unknown type is not sent.
    bench.Device->SetPlateType(hptUnknown);
    EXPECT_EQ(bench.Device->GetPlateType(), hptWhite);
    EXPECT_TRUE(bench.Sim->SettingOrders().empty());
    EXPECT_FALSE(bench.Controller->GetIsReadyToRun()); // standby, not prepare-run
}

// Writes each kind of event as a text line into one list. The first word tells the kind, so a test
// can look for a line by its beginning without knowing how many others came in between.
struct THandlerRecord {
    std::mutex Lock;
    std::vector<std::string> Entries;
    void Add(const std::string& s) {
        std::lock_guard lock(Lock);
        Entries.push_back(s);
    }
    void Progress(std::int32_t id, std::int32_t p, std::int32_t par, const std::string& d) {
        Add("progress " + std::to_string(id) + " " + std::to_string(p) + " " + std::to_string(par) + " " + d);
    }
    void Status(IVKTDevice*) { Add("status"); }
    void Barcode(const std::string& id, const std::string& v) { Add("barcode " + id + " " + v); }
    void Log(DeviceModel::intZTLog::ILogItem* item) { Add("log " + item->GetMsg()); }
    std::size_t Count() {
        std::lock_guard lock(Lock);
        return Entries.size();
    }
    bool Has(const std::string& prefix) {
        std::lock_guard lock(Lock);
        for (const auto& e : Entries)
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

TEST(PlateDevice, ProgressBarcodeStatusAndTheLog) {
    TBench bench({}, false);
    auto logger = bench.Own->GetLogger();
    ASSERT_TRUE(logger);
    // Before the connection there is already a log with this name. Connecting replaces it, so a
    // handler attached to it does not hear what is logged later.
    EXPECT_EQ(logger->GetName(), "VKT0001");
    THandlerRecord record;
    logger->AddLogEventHandler(DeviceModel::intZTLog::TLogEventMethod::Bind<&THandlerRecord::Log>(&record));
    bench.Connect();
    // Connecting made the log again (named after the instrument now online): the version line went to the new one.
    auto online = bench.Own->GetLogger();
    ASSERT_TRUE(online);
    online->AddLogEventHandler(DeviceModel::intZTLog::TLogEventMethod::Bind<&THandlerRecord::Log>(&record));
    bench.Device->AddProgressMsgHandler(TVKTProgressMethod::Bind<&THandlerRecord::Progress>(&record));
    bench.Device->AddStatusMsgHandler(TVKTDeviceMethod::Bind<&THandlerRecord::Status>(&record));
    bench.Device->SetOnBarcodeRead(TVKTBarcodeReadMethod::Bind<&THandlerRecord::Barcode>(&record));
    // The simulator's callbacks are called directly, as the link would do it. The device passes
    // them on through its own message processing, which is why the test pumps before it looks.
    const auto events = bench.Sim->Events();
    events.OnProgress(11, 40, 2, "warming");
    events.OnProgress(13, 50, 3, "other");
    events.OnBarcodeRead("BC1", "12345");
    events.OnStatusChange();
    events.OnOpAdvice(0.5, 9, "close the lid");
    // The count is a first hurdle only, as additional status or log lines count too. The log line
    // is therefore waited for separately below.
    ASSERT_TRUE(Core::pumpUntil([&] { return record.Count() >= 5; }, 5000));
    EXPECT_TRUE(record.Has("progress 11 40 2 warming"));
    EXPECT_TRUE(record.Has("progress 0 50 3 other")); // an id the device does not know becomes 0
    EXPECT_TRUE(record.Has("barcode BC1 12345"));
    EXPECT_TRUE(record.Has("status"));
    // The time of the advice is a fraction of a day: 0.5 is written as 12:00:00.000. The fields of
    // the line are separated by tabs.
    EXPECT_TRUE(Core::pumpUntil([&] { return record.Has("log 12:00:00.000\tOpAdvice\t9\tclose the lid"); }, 5000));
    EXPECT_EQ(Rtl::As<IVKTDeviceTestAccess>(bench.Device)->GetProgressMsgHandlerCount(), 1u);
    bench.Device->RemoveProgressMsgHandler(TVKTProgressMethod::Bind<&THandlerRecord::Progress>(&record));
    EXPECT_EQ(Rtl::As<IVKTDeviceTestAccess>(bench.Device)->GetProgressMsgHandlerCount(), 0u);
    bench.Device->RemoveStatusMsgHandler(TVKTDeviceMethod::Bind<&THandlerRecord::Status>(&record));
    // The record is a local object, so it has to be taken off the log that is still in use before
    // the test ends.
    online->RemoveLogEventHandler(DeviceModel::intZTLog::TLogEventMethod::Bind<&THandlerRecord::Log>(&record));
    // Waiting for a state: at once when the state is not among the given ones; else until the target or the limit.
    bench.Device->WaitForState({csConnecting}, csConnected, 100);
    // csConnected is in the list of states to wait out, and nothing makes the device active, so
    // the limit of 200 ms runs out. The message gives it in seconds as 0.20 and names the current
    // state.
    EXPECT_EQ(TnTest::MessageOf<EController>(
                  [&] { bench.Device->WaitForState({csConnected}, csActive, 200); }),
              "The VKT device failed to transition to Active!\r\n[timed out after 0.20 sec., current state is "
              "Connected]");
}

struct TTemperatures {
    std::mutex Lock;
    std::vector<std::pair<int, double>> Items;
    std::vector<int> EndRuns;
    void Handle(Rtl::IInterface*, const TTempRec& r) {
        std::lock_guard lock(Lock);
        Items.emplace_back(r.AccumulatedTime, r.Temperature);
    }
    void EndRun(TEndRunState s) {
        std::lock_guard lock(Lock);
        EndRuns.push_back(static_cast<int>(s));
    }
};

// Feeds system events straight to the device without a run, to check how event 202 (temperatures)
// and event 101 (end of run) are taken apart and handed on.
TEST(PlateDevice, TemperatureEventsAndTheEndOfARun) {
    TBench bench;
    TTemperatures t;
    TMessages messages;
    bench.Device->AddInstrMsgHandler(messages.Method());
    bench.Device->SetOnTemperature(TTemperatureMethod::Bind<&TTemperatures::Handle>(&t));
    bench.Device->SetOnEndRun(TVKTEndRunMethod::Bind<&TTemperatures::EndRun>(&t));
    // The first number is the count of pairs; each pair is a time and a temperature in hundredths
    // of a degree. "2 1 2500 2 2600" gives 25.0 at time 1 and 26.0 at time 2.
    bench.Sim->SendSystemEvent(202, "2 1 2500 2 2600");
    // Two pairs are announced and one is there. The handler gets nothing from such an event, not
    // even the complete first pair; the raw parameters go into the error message 12001.
    bench.Sim->SendSystemEvent(202, "2 1 2500"); // too short: reported, nothing else
    // The end of a run with an error deletes what the buffer holds, first through first + count as written.
    bench.Sim->StoreAcquisition(0, 1);
    bench.Sim->StoreAcquisition(0, 1);
    bench.Sim->SendSystemEvent(101, "0");
    bench.Sim->SendSystemEvent(101, "2");
    // The condition takes the lock anew for each attempt and gives it back in between, so the
    // handlers can add their entries while the main loop is pumped.
    ASSERT_TRUE(Core::pumpUntil([&] {
        std::lock_guard lock(t.Lock);
        return t.EndRuns.size() == 2;
    }, 5000));
    std::lock_guard lock(t.Lock);
    ASSERT_EQ(t.Items.size(), 2u);
    EXPECT_EQ(t.Items[0], (std::pair<int, double>{1, 25.0}));
    EXPECT_EQ(t.Items[1], (std::pair<int, double>{2, 26.0}));
    EXPECT_EQ(t.EndRuns, (std::vector<int>{ersCompleted, ersAbortedWithError}));
    // Of the two ends of a run, the parameter 0 is a completed run and 2 one aborted with an
    // error; after the second the two stored acquisitions are gone.
    EXPECT_EQ(bench.Sim->AcquisitionsAvailable(), 0);
    EXPECT_EQ(bench.Sim->Deletes(), 2);
    ASSERT_GE(messages.Count(), 1u);
    EXPECT_EQ(messages.At(0)->GetMsgId(), 12001);
    EXPECT_EQ(messages.At(0)->GetParams(), "2 1 2500");
    EXPECT_EQ(messages.At(0)->GetKind(), imkError);
    bench.Device->RemoveInstrMsgHandler(messages.Method());
}

TEST(PlateDevice, FluorescenceValuesAreReadWithAPointWhateverTheLocale) {
    TVktSimInstrument::TSettings two;
    two.Rows = 1;
    two.Cols = 2;
    TBench bench(two);
    bench.Device->GetBlockType()->SetRowCount(1);
    bench.Device->GetBlockType()->SetColCount(2);
    TAcquisitions acqs;
    bench.Device->SetOnAcquisition(acqs.Method());
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // The common beginning of both replies, one value per line; the fourth line is the experiment
    // id that CheckRecoverData returns below. The two fluorescence values are appended to it.
    const std::string head = "1\n0\n0\nID\n1\n1\n1\n0\n6000\n20000\n5000\n0\n2\n";
    bench.Sim->StoreReply(head + "1234.5\n-0.25\n");
    // 1e39 can be read as a number but is too large for a float, whose largest value is about
    // 3.4e38. StoreReply returns the number of the packet, which is used as the end of the reading
    // and as the place where it must stop.
    const std::int32_t bad = bench.Sim->StoreReply(head + "1e39\n1\n");
    std::string id;
    std::int32_t scratch = 0;
    bench.Own->CheckRecoverData(id, scratch);
    EXPECT_EQ(id, "ID");
    // Reads up to and including the bad packet. The good one before it is published, then the
    // second raises the conversion error.
    const std::string message = TnTest::MessageOf<Rtl::EConvertError>([&] {
        bench.Own->ReadAcquisitionPackets(bad, true, id, scratch);
    });
    // Put back before the first ASSERT, which could leave the test and let the German locale act
    // on the tests after it.
    std::setlocale(LC_ALL, oldLocale.c_str());
    ASSERT_EQ(acqs.Count(), 1u);
    // Crosstalk is off; the flat field of this one-row block multiplies by the three filter factors.
    const auto ex = bench.Sim->GetExcitationWheel(), em = bench.Sim->GetEmissionWheel();
    float x = 0, y = 0;
    impVKTFlatFieldCorrection::TFlatFieldCorrection::GetTransformFactor(1, x, y, bench.Device->GetBlockType().get());
    const float f0 = impVKTFlatFieldCorrection::TFlatFieldCorrection::GetCorrectionFactors(ex[0], x, y);
    const float g0 = impVKTFlatFieldCorrection::TFlatFieldCorrection::GetCorrectionFactors(em[0], x, y);
    // The reply names filter 0 for excitation, so its factor f0 enters twice: once as the filter
    // used and once as filter 0, which is part of the correction anyway.
    EXPECT_FLOAT_EQ(acqs.Items[0].FloPoints[0], f0 * f0 * g0 * 1234.5f);
    // Just the beginning of the message is compared; the limits of the range that follow are left
    // open.
    EXPECT_EQ(message.rfind("The raw fluorescence value received from the instrument (1e39) was outside the acceptable "
                            "range (",
                            0),
              0u)
        << message;
    EXPECT_EQ(bench.Own->GetNextPacket(), bad); // the failed packet stays to be read
}

TEST(PlateDevice, BlockTypeAndStatusValues) {
    Rtl::Intf<IBlockType> a(Rtl::New<impVKTDevice::TBlockType>());
    a->SetId("bt96");
    a->SetRowCount(8);
    a->SetColCount(12);
    a->SetHorVertCrosstalkCoefficient(0.1);
    a->SetDiagCrosstalkCoefficient(0.2);
    a->SetReactionVolumeMax(50);
    EXPECT_EQ(a->GetSampleCount(), 96);
    Rtl::Intf<IBlockType> b(Rtl::New<impVKTDevice::TBlockType>());
    // Assign belongs to the class and takes the class, while the test holds interfaces; the casts
    // lead from one to the other.
    dynamic_cast<impVKTDevice::TBlockType*>(b.get())->Assign(dynamic_cast<impVKTDevice::TBlockType*>(a.get()));
    EXPECT_EQ(b->GetId(), "bt96");
    EXPECT_EQ(b->GetReactionVolumeMax(), 50);
    a->Clear();
    EXPECT_EQ(a->GetId(), "");
    // The sample count is rows times columns, 8 x 12 = 96 before, and falls to 0 when Clear resets
    // them.
    EXPECT_EQ(a->GetSampleCount(), 0);
    EXPECT_EQ(a->GetHorVertCrosstalkCoefficient(), 0.1); // the coefficients stay
    EXPECT_EQ(a->GetDiagCrosstalkCoefficient(), 0.2);
    // Only 1 and 0 are taken as an answer. Other numbers become undefined instead of true, unlike
    // the usual reading of a number as a bool.
    const std::vector<std::pair<int, TBool>> tbools = {{1, blnTrue}, {0, blnFalse}, {2, blnUndefined}, {-1, blnUndefined}};
    for (const auto& [v, expected] : tbools) EXPECT_EQ(impVKTDevice::TVktStatus::AsTBool(v), expected);
    // Here the simulator stands on its own without a device. It is declared before the status
    // object, which is given its address, so it is destroyed after it.
    TVktSimInstrument sim;
    Rtl::Intf<IVKTStatus> status(Rtl::New<impVKTDevice::TVktStatus>(&sim));
    EXPECT_EQ(status->GetOnlineStatus(), csDisconnected);
    sim.Activate("1.2.3.4");
    EXPECT_EQ(status->GetOnlineStatus(), csConnected);
    sim.DropConnection();
    // A connection that was lost shows as connecting, not as disconnected, the state before
    // Activate.
    EXPECT_EQ(status->GetOnlineStatus(), csConnecting);
    EXPECT_EQ(status->GetInstrumentStatus(), VktAnalyzerLink::hgsStandby);
    sim.Quiesce();
}

TEST(PlateModel, AcquisitionRecords) {
    using namespace VKTModel::intVKTExpModel;
    TVKTAcquisition a;
    // Two channels, so the indexes 0 and 1 are valid for the values below.
    a.SetChannelCount(2);
    a.SetRawFluor(1, 12.5);
    a.SetIntgrTime(-300);
    a.SetRefValue(2.75);
    TVKTAcquisition b;
    b.Assign(&a);
    EXPECT_EQ(b.GetRawFluor(1), 12.5);
    EXPECT_EQ(b.GetIntgrTime(), -300);
    EXPECT_EQ(b.GetRefValue(), 2.75);
    // No calculated value has been set, so the general value is the raw one.
    EXPECT_EQ(b.GetFluor(1), 12.5);
    std::vector<std::uint8_t> bytes;
    a.SaveOwnPart(bytes);
    // The own part holds the integration time and the reference value. The channel values are not
    // in it, so c can be loaded without a channel count.
    ASSERT_EQ(bytes.size(), 10u);
    TVKTAcquisition c;
    std::size_t offset = 0;
    c.LoadOwnPart(bytes, offset);
    // Loading moves the offset on by what it has read, so several parts can be read one after the
    // other from the same bytes.
    EXPECT_EQ(offset, 10u);
    EXPECT_EQ(c.GetIntgrTime(), -300);
    EXPECT_EQ(c.GetRefValue(), 2.75);
    bytes.pop_back();
    offset = 0;
    // One byte too few is an error and not a record filled in halfway without notice.
    EXPECT_THROW(c.LoadOwnPart(bytes, offset), Rtl::EReadError);
    EXPECT_EQ(TVKTAcquisition::OwnColumns().front().first, "IntgrTime");
    TVKTRWAcquisition rw;
    rw.SetChannelCount(1);
    rw.OverrideCalculatedFluor(0, 3.5);
    // For this kind of record the overridden value replaces the raw value, so the original reading
    // is no longer available from it.
    EXPECT_EQ(rw.GetRawFluor(0), 3.5);
}

TEST(PlateModel, CommunicationItemStreamsAfterTheBase) {
    using namespace VKTModel::intVKTExpModel;
    using namespace DeviceModel::intZDInstrument;
    // The class pointer is needed just for the construction; from the next line on the interface
    // reference holds the packet, which the item takes its id and parameters from.
    auto* packet = Rtl::New<impVKTDataPacket::TVKTSendPacket>();
    Rtl::Intf<IVKTSendPacket> command(packet);
    command->SetMsgId(303);
    command->SetParams("1\n40\n");
    TVKTCommItem2 item;
    item.Init(nullptr, 45000.25, csComputer, command.get());
    item.SetChannelId(3);
    EXPECT_EQ(item.GetMsgId(), 303);
    EXPECT_EQ(item.GetParams(), "1\n40\n");
    EXPECT_EQ(item.DateTime, 45000.25);
    Rtl::TMemoryStream stream;
    item.SaveToStream(nullptr, &stream);
    // After the base record come three 4-byte integers (message id, channel, length of the
    // parameters) and then the text itself, here the 5 bytes of "1\n40\n".
    ASSERT_EQ(stream.Size(), TCommItem2::BaseRecordSize + 12 + 5);
    const auto* bytes = static_cast<const std::uint8_t*>(stream.Memory());
    // The integers are stored with the low byte first: 303 is 256 + 47, so byte 9 holds 47 and
    // byte 10 holds 1. The channel starts at byte 13 and the length at byte 17. Stored files
    // depend on this layout.
    EXPECT_EQ(bytes[9], 303 & 0xFF);
    EXPECT_EQ(bytes[10], 303 >> 8);
    EXPECT_EQ(bytes[13], 3);
    EXPECT_EQ(bytes[17], 5);
    stream.SetPosition(0);
    TVKTCommItem2 back;
    back.LoadFromStream(nullptr, &stream);
    EXPECT_EQ(back.GetMsgId(), 303);
    EXPECT_EQ(back.GetChannelId(), 3);
    EXPECT_EQ(back.GetParams(), "1\n40\n");
    EXPECT_EQ(back.DateTime, 45000.25);
    TVKTCommItem2 copy;
    copy.Assign(&back);
    EXPECT_EQ(copy.GetParams(), "1\n40\n");
    EXPECT_EQ(copy.GetChannelId(), 3);
    // Empty parameters: three 4-byte integers, the last 0; they read back empty.
    TVKTCommItem2 empty;
    empty.SetMsgId(201);
    Rtl::TMemoryStream short_;
    empty.SaveToStream(nullptr, &short_);
    ASSERT_EQ(short_.Size(), TCommItem2::BaseRecordSize + 12);
    short_.SetPosition(0);
    TVKTCommItem2 emptyBack;
    emptyBack.LoadFromStream(nullptr, &short_);
    EXPECT_EQ(emptyBack.GetMsgId(), 201);
    EXPECT_EQ(emptyBack.GetParams(), "");
    // A stream that ends inside the record is the stream's read error.
    Rtl::TMemoryStream cut;
    // Six of the twelve bytes after the base record: the message id is complete and the channel
    // ends halfway.
    cut.WriteBuffer(short_.Memory(), TCommItem2::BaseRecordSize + 6);
    cut.SetPosition(0);
    EXPECT_THROW(emptyBack.LoadFromStream(nullptr, &cut), Rtl::EReadError);
}

// ---- Operations handed on to the analyzer, traces, waiting for a packet

TEST(PlateDevice, ForwardedOperationsSelfTestAndPlateDetection) {
    TBench bench({}, false);
    // Construction set the software check off with the default version and its description file.
    EXPECT_EQ(bench.Sim->GetVersionCheck(), VktAnalyzerLink::svcDisabled);
    EXPECT_EQ(bench.Sim->GetRequiredVersion(), "1.0.0.0502");
    EXPECT_EQ(bench.Sim->GetProgrammingDatFile(), Rtl::ProgramFolder() + "/InstrumentSoftware/VKT_1_0_0_0502.dat");
    EXPECT_EQ(TnTest::MessageOf<EController>([&] { bench.Device->InitSoftwareDownload(VktAnalyzerLink::svcExactMatch, ""); }),
              "InitSoftwareDownload: Invalid version!");
    bench.Device->InitSoftwareDownload(VktAnalyzerLink::svcExactMatch, "2.1.0.7");
    EXPECT_EQ(bench.Sim->GetVersionCheck(), VktAnalyzerLink::svcExactMatch);
    EXPECT_EQ(bench.Sim->GetRequiredVersion(), "2.1.0.7");
    EXPECT_EQ(bench.Sim->GetProgrammingDatFile(), Rtl::ProgramFolder() + "/InstrumentSoftware/VKT_2_1_0_7.dat");
    // Switching the check off remembers the setting before it, and the reset brings that back,
    // here the exact match set above.
    bench.Device->DisableFirmwareVersionCheck();
    EXPECT_EQ(bench.Sim->GetVersionCheck(), VktAnalyzerLink::svcDisabled);
    bench.Device->ResetFirmwareVersionCheck();
    EXPECT_EQ(bench.Sim->GetVersionCheck(), VktAnalyzerLink::svcExactMatch);
    // Set past the device, so that a second reset that restored the remembered value once more
    // would be noticed.
    bench.Sim->SetVersionCheck(VktAnalyzerLink::svcNewerVersionAllowed);
    bench.Device->ResetFirmwareVersionCheck(); // restores once only
    EXPECT_EQ(bench.Sim->GetVersionCheck(), VktAnalyzerLink::svcNewerVersionAllowed);
    EXPECT_EQ(bench.Device->GetProcessMsgInterval(), 50);
    EXPECT_TRUE(bench.Device->GetProcessMsgOnIdle());

    // Before the connection: no barcode, and the plate type is not set.
    std::string id = "x", value = "y";
    bench.Device->ReadBarcode(id, value);
    EXPECT_EQ(id, "");
    EXPECT_EQ(value, "");
    bench.Device->SetPlateType(hptClear);
    EXPECT_TRUE(bench.Sim->SettingOrders().empty());
    bench.Connect();

    bench.Device->ReadBarcode(id, value);
    EXPECT_EQ(id, "BC-VKT0001");
    EXPECT_EQ(value, "PLATE-0042");
    // A clear plate is not seen by the plate detection: detection goes off before the type is set.
    bench.Device->SetPlateType(hptClear);
    EXPECT_EQ(bench.Device->GetPlateType(), hptClear);
    EXPECT_FALSE(bench.Device->GetContainerSensorActive());
    bench.Device->SetPlateType(hptWhite);
    EXPECT_EQ(bench.Device->GetPlateType(), hptWhite);
    EXPECT_TRUE(bench.Device->GetContainerSensorActive());
    bench.Device->SetPlateType(hptUnknown);
    bench.Device->SetContainerSensorActive(false);
    EXPECT_FALSE(bench.Device->GetContainerSensorActive());
    // The orders behind the calls above: clear switches detection off and then sets type 2, white
    // switches it on and then sets type 1, unknown sends nothing, and the last entry is the direct
    // call.
    EXPECT_EQ(bench.Sim->SettingOrders(), (std::vector<std::string>{"MWP 0", "PLATE 2", "MWP 1", "PLATE 1", "MWP 0"}));

    EXPECT_EQ(bench.Device->GetNofStatistics(), 25);
    bench.Device->ReadStatistics();
    EXPECT_EQ(bench.Device->GetStatistics(5), TVktSimInstrument::CounterValue(5));
    std::int32_t h = 0, c = 0, h2 = 0, c2 = 0;
    bench.Device->RequestLampCounters(h, c, h2, c2);
    // Two of the counters are divided by 60 and the other two are passed on as they are. The
    // division is a whole-number one on both sides of the comparison.
    EXPECT_EQ(h, TVktSimInstrument::CounterValue(2) / 60);
    EXPECT_EQ(c, TVktSimInstrument::CounterValue(18));
    EXPECT_EQ(h2, TVktSimInstrument::CounterValue(24) / 60);
    EXPECT_EQ(c2, TVktSimInstrument::CounterValue(19));
    bench.Device->ResetLampCounters(h, c);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(c, 0);
    // The lamp counters may be reset in standby alone; with a run under way the device refuses
    // with a message.
    bench.Sim->SetStatus(hgsRun);
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { bench.Device->ResetLampCounters(h, c); }),
              "The Instrument is not in the standby state. (no MWP should be loaded)");
    bench.Sim->SetStatus(hgsStandby);
    bench.Sim->SetCountersUnreadable(true);
    bench.Device->RequestLampCounters(h, c, h2, c2);
    // Counters that cannot be read come back as 0 and without an exception. h2 and c2 still held
    // values from the earlier request, so the call must have overwritten them.
    EXPECT_EQ(h + c + h2 + c2, 0);
    EXPECT_TRUE(bench.Device->RealTimeAppInit());
    EXPECT_EQ(bench.Device->GetFWVersions(), (std::vector<std::string>{"MAIN 1.2.0.17", "SLAVE1 2.0.1"}));

    const auto self = bench.Device->ReadSelfTest();
    // The modules are compared by position, so their order is part of what ReadSelfTest promises.
    // The last entry gives the general state of the instrument as text.
    const std::vector<std::pair<std::string, std::string>> modules = {
        {"Loading", "Loaded"}, {"Thermal Block", "Idle"}, {"Scanner", "Ready"},
        {"Lamp", "On"},        {"Detector", "Idle"},      {"Instrument", VktAnalyzerLink::GeneralStatusText(hgsStandby)}};
    ASSERT_EQ(self->GetModuleCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(self->GetModuleResult(i)->GetModuleName(), modules[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(self->GetModuleResult(i)->GetState(), modules[static_cast<std::size_t>(i)].second);
    }
    EXPECT_TRUE(self->GetStatesOk());
}

TEST(PlateDevice, TracesReachTheLogAndThePortByLevel) {
    TBench bench;
    TMessages messages;
    bench.Device->AddInstrMsgHandler(messages.Method());
    auto logger = bench.Own->GetLogger();
    ASSERT_TRUE(logger);
    THandlerRecord record;
    logger->AddLogEventHandler(DeviceModel::intZTLog::TLogEventMethod::Bind<&THandlerRecord::Log>(&record));
    // At the default level neither kind of trace is taken; an error after them shows they were passed by.
    bench.Sim->SendSysTrace(70, "not taken");
    bench.Sim->SendTrace(VktAnalyzerLink::amoConnectionHandler, "not taken");
    // Waiting for something not to arrive needs an end: this error is sent after the two traces,
    // so once it is there, traces that had been let through would be there too.
    bench.Sim->SendInstrumentError(VktAnalyzerLink::amoInstrument, VktAnalyzerLink::mcmSWError, 1, "2 marker", "");
    ASSERT_TRUE(Core::pumpUntil([&] { return messages.Count() >= 1; }, 5000));
    // Lets the simulator finish its deliveries, so that the count checked next does not change
    // afterwards.
    bench.Sim->Quiesce();
    EXPECT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.At(0)->GetMsgId(), 1);
    // The instrument's traces from imkTraceInstrument on; the connection's only at imkTraceInstrumentConnection.
    bench.Device->SetLogLevel(imkTraceInstrument);
    // One level below what connection traces need. The system trace that follows must become the
    // second message, which it would not be if this one got through.
    bench.Sim->SendTrace(VktAnalyzerLink::amoConnectionHandler, "still not taken");
    bench.Sim->SendSysTrace(77, "lamp warm");
    ASSERT_TRUE(Core::pumpUntil([&] { return messages.Count() >= 2; }, 5000));
    bench.Device->SetLogLevel(imkTraceInstrumentConnection);
    bench.Sim->SendTrace(VktAnalyzerLink::amoAnalyzer, "connecting");
    ASSERT_TRUE(Core::pumpUntil([&] { return messages.Count() >= 3; }, 5000));
    bench.Sim->Quiesce();
    ASSERT_EQ(messages.Count(), 3u);
    auto trace = messages.At(1);
    EXPECT_EQ(trace->GetMsgId(), 77);
    EXPECT_EQ(trace->GetKind(), imkTraceInstrument);
    EXPECT_EQ(trace->GetCategory(), "Instrument Trace");
    auto connection = messages.At(2);
    EXPECT_EQ(connection->GetKind(), imkTraceInstrumentConnection);
    // The trace was sent with the analyzer as its origin and is still reported under the
    // connection handler's name.
    EXPECT_EQ(connection->GetModuleName(), "Connection Handler");
    EXPECT_TRUE(Core::pumpUntil([&] { return record.Has("log Trace Instrument\t77\tlamp warm"); }, 5000));
    // The trace passed by at the default level must be missing from the log as well, not just from
    // the messages.
    EXPECT_FALSE(record.Has("log Trace Instrument\t70"));
    // An error's log line names its kind and origin.
    bench.Sim->SendInstrumentError(VktAnalyzerLink::amoInstrument, VktAnalyzerLink::mcmHWError, 5, "1 jammed", "dbg");
    EXPECT_TRUE(Core::pumpUntil(
        [&] {
            // Has() takes the record's lock and gives it back before the inner function takes it
            // again; the mutex is not recursive, so calling Has() inside that function would
            // block. The entries are searched with find because the expected part does not stand
            // at the beginning of the line.
            return record.Has("log ") && [&] {
                std::lock_guard lock(record.Lock);
                for (const auto& e : record.Entries)
                    if (e.find("\t" + VktControlIds::MsgTypeToString(VktAnalyzerLink::mcmHWError) + "\t" +
                               VktControlIds::OriginToString(VktAnalyzerLink::amoInstrument) + "\t7\t5\t1 jammed\tdbg") !=
                        std::string::npos)
                        return true;
                return false;
            }();
        },
        5000));
    logger->RemoveLogEventHandler(DeviceModel::intZTLog::TLogEventMethod::Bind<&THandlerRecord::Log>(&record));
    bench.Device->RemoveInstrMsgHandler(messages.Method());
}

TEST(PlateDevice, WaitForPacketFindsTheEventOrTimesOut) {
    TBench bench;
    // The device's own message processing would take the packets this test waits for.
    bench.Controller->SetProcessMsgOnIdle(false);
    bench.Sim->SendSystemEvent(104, "");
    // Returns when the event 104 has come. The device also processes it as usual, so the run
    // counts as started afterwards.
    bench.Own->WaitForPacket(104);
    EXPECT_TRUE(bench.Device->GetRunStarted()); // the awaited packet was handled as well
    // A packet is available, but with another number than the awaited one, so the wait for 999
    // goes on until its limit.
    bench.Sim->SendSystemEvent(102, "1 1 1");
    EXPECT_EQ(TnTest::MessageOf<EMessageTimeout>([&] { bench.Own->WaitForPacket(999); }),
              "Timed out while waiting for event 999 from the VKT device!");
}

// ---- The device against the plate simulator over loopback: the controller access's analyzer behind the link

// A device whose link is the controller access's analyzer, connected over TCP on a loopback address of the test's
// own to the plate simulator running its loaded programs.
struct TNetBench {
    TnTest::TempFolder Logs;
    std::string Ip, Spool;
    std::unique_ptr<ControllerTestKit::PlateSim> Sim;
    // Borrowed like the simulator in TBench: the device owns the link, and this pointer ends with
    // the device.
    VktAnalyzerAdapter::TVktAnalyzerAdapter* Link;
    Rtl::Intf<IController> Controller;
    Rtl::Intf<IVKTDevice> Device;
    impVKTDevice::TVKTDevice* Own;
    Rtl::Intf<DeviceModel::intAnyPort::IIOPort> Port;
    Rtl::Intf<IHostEnv> Host;
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> Dispatcher;

    explicit TNetBench(const std::vector<std::string>& args = {}) {
        VKTClock::SetPercent(1);
        DeviceModel::intZTLog::SetLogFolder(Logs.Path().string());
        Ip = ControllerTestKit::LoopbackAddress();
        Spool = (Logs.Path() / "spool").string();
        // Creates the empty command file before the simulator is started with its name; Say()
        // appends to it later.
        std::ofstream(Spool).flush();
        std::vector<std::string> all{"--control", "5100", "--channels", "--run", "--wells", "384",
                                     "--values-per-packet", "100", "--step-ms", "5", "--spool", Spool};
        // The test's own options follow the standard ones, so a test can give an option again, as
        // several do with --step-ms.
        all.insert(all.end(), args.begin(), args.end());
        // The simulator has to be running on its address before the device connects to it further
        // down.
        Sim = std::make_unique<ControllerTestKit::PlateSim>(Ip, all);
        auto link = std::make_unique<VktAnalyzerAdapter::TVktAnalyzerAdapter>();
        Link = link.get();
        Own = Rtl::New<impVKTDevice::TVKTDevice>(std::move(link));
        Controller = Rtl::Intf<IController>(static_cast<IController*>(Own));
        Device = Rtl::As<IVKTDevice>(Controller);
        Own->SetAbortWaitTimes(500, 200);
        Own->SetIdlePeekMsgInterval(5);
        Device->SetIPAddress(Ip);
        auto block = Device->GetBlockType();
        // 16 x 24 matches the 384 wells the simulator was started with.
        block->SetRowCount(16);
        block->SetColCount(24);
        block->SetHorVertCrosstalkCoefficient(0.02);
        block->SetDiagCrosstalkCoefficient(0.005);
        Port = Rtl::Intf<DeviceModel::intAnyPort::IIOPort>(Rtl::New<impVKTPort::TVKTPort>("VKTNetPort"));
        Controller->SetIOPort(Port.get());
        Host = Rtl::Intf<IHostEnv>(Rtl::New<DeviceModel::impXRL::THostEnv>());
        impVKTDevice::RegisterInstrumentVersions(Host.get());
        Dispatcher = Rtl::Intf<BaseRuntime::IQblDispatcherThread>(
            Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "PlateNetDisp"));
        Controller->SetDispatcher(Dispatcher.get());
        Controller->Connect(Host.get(), false, false);
        // EXPECT, because ASSERT cannot be used in a constructor. Some tests therefore check the
        // state again with ASSERT before they go on.
        EXPECT_TRUE(Core::pumpUntil([&] { return Controller->GetState() == csConnected; }, 20000))
            << ControllerStateAsStr(Controller->GetState());
    }
    ~TNetBench() {
        // The same sequence as in TBench: end the work, disconnect, stop the dispatcher thread,
        // and then release the device.
        Controller->SetProcessMsgOnIdle(false);
        Controller->Disconnect();
        Controller->SetDispatcher(nullptr);
        Dispatcher->Terminate();
        Dispatcher->WaitFor();
        Controller->SetIOPort(nullptr);
        Device = nullptr;
        Controller = nullptr;
        // The simulator is ended after the device, so disconnecting still finds the other side
        // there.
        Sim.reset();
        // The device went, and its analyzer's connection with it (also after a lost connection): the next device
        // of the process can connect.
        EXPECT_EQ(VktAnalyzerAdapter::TVktAnalyzerAdapter::ConnectedAnalyzers(), 0);
        VKTClock::SetPercent(100);
        DeviceModel::intZTLog::SetLogFolder("");
    }
    // Counts the journal lines with this beginning. The blank at the end of prefixes such as
    // "EXERUN 301 " keeps longer numbers from being counted along.
    std::size_t Journal(const std::string& prefix) { return Sim->JournalLines(prefix).size(); }
    // Holds the run and waits until the device has published every acquisition announced so far, so that no
    // request is under way when the instrument leaves the network (a failed request ends a run with an error).
    void Quiet(TAcquisitions& acqs) {
        Say("PAUSE");
        // Waits for exactly one pause in the journal, so Quiet() can be used once per bench; after
        // a second pause the count would be 2.
        EXPECT_TRUE(Core::pumpUntil([&] { return Journal("PAUSE") == 1; }, 10000));
        EXPECT_TRUE(Core::pumpUntil([&] { return acqs.Count() == Journal("EVENT 201 "); }, 10000));
    }
    // A command to the running simulator.
    void Say(const std::string& line) {
        // Opened and closed for each command, so the line is written out at once and the simulator
        // can read it without delay.
        std::ofstream out(Spool, std::ios::app);
        out << line << "\n";
    }
};

TEST(PlateNet, ARunOverLoopbackIsReadCorrectedAndPublishedOnce) {
    TNetBench bench;
    ASSERT_EQ(bench.Controller->GetState(), csConnected);
    bench.Device->SetEnableCrosstalkCorrection(true);
    bench.Device->SetCrosstalkIterations(5);
    // The filter wheels with their flat-field parameters, read from the instrument when it came online.
    const auto ex = bench.Link->GetExcitationWheel();
    const auto em = bench.Link->GetEmissionWheel();
    ASSERT_EQ(ex.size(), 6u);
    ASSERT_EQ(em.size(), 6u);
    EXPECT_EQ(ex[1].Position, 2);
    EXPECT_EQ(ex[1].WaveLength, 490);
    // Whole numbers scaled by 1e8, as Expected() uses them: the last one is the constant term 1.0,
    // and 101000000 in the next check is 1.01.
    EXPECT_EQ(ex[1].FlatField, (std::array<std::int32_t, 6>{-4000000, 500000, -1500000, 2000000, 800000, 100000000}));
    EXPECT_EQ(em[2].FlatField[5], 101000000);
    EXPECT_EQ(bench.Link->GetRefChannelFactor(1), 120);
    EXPECT_EQ(bench.Link->GetScalingFactor(), 10000);
    TRunSetup setup(bench.Controller.get(), Programs("NET-RUN", hmmManual, 2, 2, {amNone, amSingle}));
    {
        TActivityRun run(setup.Run.get());
        ASSERT_TRUE(run.Finish(30000));
        EXPECT_EQ(run.Failure(), "");
    }
    ASSERT_EQ(setup.Acqs.Count(), 4u); // 2 cycles x 2 channels, each in four packets
    for (std::size_t i = 0; i < 4; ++i) {
        const TAcqRec& a = setup.Acqs.Items[i];
        SCOPED_TRACE(i);
        EXPECT_TRUE(a.IsValid);
        EXPECT_EQ(a.ProgramNo, 1);
        EXPECT_EQ(a.CycleNo, static_cast<int>(i / 2 + 1));
        EXPECT_EQ(a.SegmentNo, 2);
        EXPECT_EQ(a.Temperature, 60.0);
        const int exi = static_cast<int>(i % 2), emi = exi + 1;
        EXPECT_EQ(a.ExcitationFilter, exi);
        EXPECT_EQ(a.EmissionFilter, emi);
        // The divisors are the reference channel factors read from the instrument: 5000 / 100 = 50
        // for the first filter and 5010 / 120 = 41.75 for the second.
        EXPECT_DOUBLE_EQ(a.RefValue, (5000 + 10 * exi) / (exi == 0 ? 100.0 : 120.0));
        EXPECT_EQ(a.ScalingFactor, 10000);
        const auto expected = Expected(*bench.Link, 16, 24, exi, emi, static_cast<int>(i), true);
        ASSERT_EQ(a.FloPoints.size(), expected.size());
        for (std::size_t w = 0; w < expected.size(); ++w)
            ASSERT_NEAR(a.FloPoints[w], expected[w], std::fabs(expected[w]) * 1e-6) << "well " << w;
    }
    EXPECT_EQ(setup.Record.Count("seg "), 4u);
    EXPECT_EQ(setup.Record.Count("prog 0"), 1u);
    EXPECT_EQ(setup.Record.Count("temp 60"), 4u);
    // 384 values at 100 per packet make four packets with 100, 100, 100 and 84 values; times four
    // acquisitions that is 16.
    EXPECT_EQ(bench.Journal("DATA 1101 "), 16u); // every packet read once
    EXPECT_EQ(bench.Journal("EVENT 101 0"), 1u);
    ASSERT_EQ(bench.Journal("EXERUN 301 "), 1u);
    // The journal writes line ends as backslash and n, so the parameters of the order stand on one
    // line: experiment id, 384 wells, volume 20 and one program.
    EXPECT_NE(bench.Sim->JournalLines("EXERUN 301 ")[0].find("NET-RUN\\n384\\n20\\n1"), std::string::npos);
    EXPECT_EQ(bench.Journal("EXERUN 302 "), 1u);
    EXPECT_FALSE(bench.Device->GetRunStarted());
}

TEST(PlateNet, AbortOverLoopbackEndsTheRunAndEmptiesTheBuffer) {
    TNetBench bench;
    TRunSetup setup(bench.Controller.get(), Programs("NET-ABORT", hmmManual, 200, 1, {amSingle}));
    TActivityRun run(setup.Run.get());
    ASSERT_TRUE(Core::pumpUntil([&] { return setup.Acqs.Count() >= 2; }, 20000));
    setup.Run->RequestAbort();
    ASSERT_TRUE(run.Finish(30000));
    EXPECT_LT(setup.Acqs.Count(), 200u);
    EXPECT_EQ(bench.Journal("EXERUN 202 "), 1u);
    // The instrument itself reports the end as aborted with parameter 1, where a completed run has
    // 0.
    EXPECT_EQ(bench.Journal("EVENT 101 1"), 1u);
    // 1102 are the requests that delete from the buffer; 1101, counted in the other tests, are the
    // ones that read.
    EXPECT_GT(bench.Journal("DATA 1102 "), 0u);
}

TEST(PlateNet, ALostConnectionShorterThanTheLimitIsSurvived) {
    TNetBench bench({"--step-ms", "20"});
    // The limit at a tenth (42 s): the connection's return must not depend on how busy the machine is.
    VKTClock::SetPercent(10);
    TRunSetup setup(bench.Controller.get(), Programs("NET-LOST", hmmManual, 6, 1, {amSingle}));
    TActivityRun run(setup.Run.get());
    ASSERT_TRUE(Core::pumpUntil([&] { return setup.Acqs.Count() >= 2; }, 20000));
    bench.Quiet(setup.Acqs);
    bench.Say("DOWN");
    // Asks the link and not the controller, so the test goes on as soon as the loss is noticed at
    // the lowest level.
    ASSERT_TRUE(Core::pumpUntil([&] { return bench.Link->GetConnectionStatus() != VktAnalyzerLink::icsOnline; }, 10000));
    Core::pumpUntil([] { return false; }, 500); // well below the limit
    bench.Say("UP");
    bench.Say("RESUME");
    ASSERT_TRUE(run.Finish(30000));
    EXPECT_EQ(run.Failure(), "");
    EXPECT_EQ(setup.Acqs.Count(), 6u);
    // No packet was asked for twice after the connection came back, and none was left out.
    EXPECT_EQ(bench.Journal("DATA 1101 "), 24u); // each of the 6 x 4 packets read once
    EXPECT_EQ(bench.Journal("EVENT 201 "), 6u);
}

TEST(PlateNet, ALostConnectionLongerThanTheLimitEndsTheRunAndTheBufferIsRecovered) {
    TNetBench bench({"--step-ms", "20"});
    TRunSetup setup(bench.Controller.get(), Programs("NET-LONG", hmmManual, 5, 1, {amSingle}));
    {
        TActivityRun run(setup.Run.get());
        ASSERT_TRUE(Core::pumpUntil([&] { return setup.Acqs.Count() >= 2; }, 20000));
        bench.Quiet(setup.Acqs);
        bench.Say("DOWN");
        ASSERT_TRUE(run.Finish(30000));
        EXPECT_NE(run.Failure().find("total time exceeded"), std::string::npos) << run.Failure();
    }
    // How many were published depends on when the pause took effect: at least the two waited for,
    // but fewer than the five cycles.
    const std::size_t published = setup.Acqs.Count();
    EXPECT_LT(published, 5u);
    // The instrument comes back and finishes its run; its buffer holds every acquisition.
    bench.Say("UP");
    bench.Say("RESUME");
    // The end of the run is taken from the simulator's journal, because the device may not be
    // connected at this moment.
    ASSERT_TRUE(Core::pumpUntil([&] { return bench.Journal("EVENT 101 0") == 1; }, 30000));
    // The link may have come back by itself once the instrument was reachable. Connect is called
    // only when it has not.
    if (bench.Controller->GetState() != csConnected) {
        bench.Controller->Connect(bench.Host.get(), false, false);
        ASSERT_TRUE(Core::pumpUntil([&] { return bench.Controller->GetState() == csConnected; }, 20000))
            << ControllerStateAsStr(bench.Controller->GetState());
    }
    EXPECT_TRUE(bench.Device->GetBackUpReady());
    EXPECT_EQ(bench.Device->GetBackUpExpID(), "NET-LONG");
    Rtl::Intf<IVKTRecoverDataActivity> recover(static_cast<IVKTRecoverDataActivity*>(
        Rtl::New<impVKTActivities::TVKTRecoverDataActivity>(bench.Controller.get())));
    TAcquisitions recovered;
    recover->SetOnVKTAcq(recovered.Method());
    // The last packet of the buffer (5 acquisitions in four packets each); the activity counts published
    // acquisitions up to it, so its creator starts the count where five acquisitions reach it.
    recover->SetAcqPktsAvailable(19);
    recover->SetPktIdx(19 - 5);
    {
        TActivityRun run(recover.get());
        ASSERT_TRUE(run.Finish());
        EXPECT_EQ(run.Failure(), "");
    }
    ASSERT_EQ(recovered.Count(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(recovered.FromBackUp[i]);
        EXPECT_EQ(recovered.Items[i].CycleNo, static_cast<int>(i + 1));
    }
}

TEST(PlateNet, AddedCyclesAndTheEndOfAProgramReachTheRun) {
    // Both cases hold the run after the first acquisition and then change its length, once with
    // more cycles and once by ending the program.
    struct TCase {
        const char* Uid;
        int Cycles;
        bool EndProgram;
        // Used for the case with added cycles alone, 2 + 2 = 4. For the ended program the number
        // held at the pause is compared, and the 0 in the table is not looked at.
        std::size_t Acquisitions; // with cycles added
    };
    // Two cycles and two added: four acquisitions. Many cycles, the program ended where the run held.
    for (const TCase& c : {TCase{"NET-ADD", 2, false, 4}, TCase{"NET-END", 200, true, 0}}) {
        SCOPED_TRACE(c.Uid);
        // The instrument holds the run after its first acquisition by itself: a pause sent through the spool
        // could come after both cycles of a loaded machine.
        TNetBench bench({"--step-ms", "20", "--pause-after", "1"});
        TRunSetup setup(bench.Controller.get(), Programs(c.Uid, hmmManual, c.Cycles, 1, {amSingle}));
        TActivityRun run(setup.Run.get());
        ASSERT_TRUE(Core::pumpUntil([&] { return setup.Acqs.Count() >= 1; }, 20000));
        // Makes sure that no announced acquisition is still on its way, so that held is the final
        // number for the ended program.
        ASSERT_TRUE(Core::pumpUntil([&] { return setup.Acqs.Count() == bench.Journal("EVENT 201 "); }, 10000));
        // An ended program measures no more.
        const std::size_t held = setup.Acqs.Count();
        ASSERT_EQ(held, 1u);
        if (c.EndProgram) {
            bench.Device->EndProgram();
        } else {
            bench.Device->AddCycles(2, 0);
        }
        bench.Say("RESUME");
        ASSERT_TRUE(run.Finish(30000));
        EXPECT_EQ(run.Failure(), "");
        // 203 is the order for ending a program and 204 the one for adding cycles; the instrument
        // must have received it once.
        EXPECT_EQ(bench.Journal(c.EndProgram ? "EXERUN 203 " : "EXERUN 204 "), 1u);
        EXPECT_EQ(setup.Acqs.Count(), c.EndProgram ? held : c.Acquisitions);
        EXPECT_EQ(setup.Record.Count("prog 0"), 1u);
        // Both ways lead to a normal end of the run: an ended program is not an abort and reports
        // 0 as well.
        EXPECT_EQ(bench.Journal("EVENT 101 0"), 1u);
    }
}

TEST(PlateNet, ADrawerThatDoesNotReportIsAWarning) {
    // Ten minutes for the drawer, far beyond the device's waiting time, so the timeout is certain
    // even on a slow machine.
    TNetBench bench({"--drawer-ms", "600000"});
    TMessages warnings;
    bench.Device->AddInstrMsgHandler(warnings.Method());
    bench.Device->OpenLoading(); // 15 s on the scaled clock: 150 ms
    ASSERT_EQ(warnings.Count(), 1u);
    EXPECT_EQ(warnings.At(0)->GetKind(), imkWarning);
    EXPECT_EQ(warnings.At(0)->GetDescr(), "Timeout");
    EXPECT_EQ(warnings.At(0)->GetCategory(), "Open Loading");
    // The order did reach the instrument; it is the report of the finished movement that is
    // missing.
    EXPECT_EQ(bench.Journal("EXERUN 402 "), 1u);
    bench.Device->RemoveInstrMsgHandler(warnings.Method());
}

TEST(PlateNet, ARefusedProgramOrderEndsTheLoading) {
    // The simulator answers order 303 with the code 1 instead of accepting it. The orders 305, 304
    // and 302, which would come later, must then be missing from the journal.
    TNetBench bench({"--reply-code", "303=1"});
    bench.Device->LoadPrograms(Programs("NET-REFUSED", hmmManual, 1, 1, {amSingle}).get());
    EXPECT_EQ(bench.Journal("EXERUN 301 "), 1u);
    EXPECT_EQ(bench.Journal("EXERUN 303 "), 1u);
    EXPECT_EQ(bench.Journal("EXERUN 305 "), 0u);
    EXPECT_EQ(bench.Journal("EXERUN 304 "), 0u);
    EXPECT_EQ(bench.Journal("EXERUN 302 "), 0u);
}

TEST(PlateNet, ForwardedOperationsReachTheInstrument) {
    TNetBench bench;
    ASSERT_EQ(bench.Controller->GetState(), csConnected);
    EXPECT_EQ(bench.Device->GetSerialNumber(), "SN-100");
    EXPECT_EQ(bench.Device->GetBlockSerialNumber(), "BSN-200");
    EXPECT_EQ(bench.Device->GetRtApplicationName(), "PLATEAPP");
    EXPECT_EQ(bench.Device->GetAppVersion(), "1.0.0.0001");
    auto version = bench.Controller->GetInstrumentVersion();
    ASSERT_TRUE(version);
    EXPECT_EQ(version->GetChannels(), 36);
    EXPECT_EQ(version->GetMaxSamples(), 384);
    EXPECT_EQ(bench.Link->GetProgrammingDatFile(),
              Rtl::ProgramFolder() + "/InstrumentSoftware/VKT_1_0_0_0502.dat");

    const auto self = bench.Device->ReadSelfTest();
    const std::vector<std::pair<std::string, std::string>> modules = {
        {"Loading", "Loaded"}, {"Thermal Block", "Idle"}, {"Scanner", "Ready"},
        {"Lamp", "On"},        {"Detector", "Idle"},      {"Instrument", VktAnalyzerLink::GeneralStatusText(hgsStandby)}};
    ASSERT_EQ(self->GetModuleCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(self->GetModuleResult(i)->GetModuleName(), modules[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(self->GetModuleResult(i)->GetState(), modules[static_cast<std::size_t>(i)].second);
    }
    EXPECT_TRUE(self->GetStatesOk());

    EXPECT_EQ(bench.Device->GetNofStatistics(), 25);
    bench.Device->ReadStatistics();
    // The counters of this simulator follow a pattern, number times 100 plus 7: counter 5 reads
    // 507, counter 2 reads 207 and counter 24 reads 2407.
    EXPECT_EQ(bench.Device->GetStatistics(5), 507);
    std::int32_t h = 0, c = 0, h2 = 0, c2 = 0;
    bench.Device->RequestLampCounters(h, c, h2, c2);
    // Whole-number division, so the 207 of the counter becomes 3.
    EXPECT_EQ(h, 207 / 60);
    // The demonstration instrument's lamp is in range: its intensity above the minimum.
    EXPECT_EQ(c, 2850);
    EXPECT_EQ(h2, 2407 / 60);
    EXPECT_EQ(c2, 1907);
    EXPECT_GT(c, c2);
    bench.Device->ResetLampCounters(h, c);
    EXPECT_EQ(bench.Journal("EXERUN 113 "), 1u); // service state
    // The reset itself is order 1000; the orders 113 and 114 around it are each sent once as well.
    EXPECT_EQ(bench.Journal("EXERUN 1000 "), 1u);
    EXPECT_EQ(bench.Journal("EXERUN 114 "), 1u);

    std::string id, value;
    bench.Device->ReadBarcode(id, value);
    EXPECT_EQ(id, "BC-ID 7");
    EXPECT_EQ(value, "VALUE-42");
    bench.Device->SetPlateType(hptClear);
    EXPECT_EQ(bench.Device->GetPlateType(), hptClear);
    EXPECT_FALSE(bench.Device->GetContainerSensorActive());
    bench.Device->SetPlateType(hptWhite);
    EXPECT_EQ(bench.Device->GetPlateType(), hptWhite);
    EXPECT_TRUE(bench.Device->GetContainerSensorActive());
    EXPECT_TRUE(bench.Device->RealTimeAppInit());
    EXPECT_EQ(bench.Journal("EXERUN 150 "), 1u);
    const auto versions = bench.Device->GetFWVersions();
    // The position of the entry is left open; it is enough that one line starts with this module
    // name.
    EXPECT_TRUE(std::any_of(versions.begin(), versions.end(), [](const std::string& v) { return v.rfind("SLAVE1", 0) == 0; }));

    TMessages messages;
    bench.Device->AddInstrMsgHandler(messages.Method());
    bench.Device->OpenLoading();
    EXPECT_EQ(bench.Device->GetStatus()->GetLoadingIsClosed(), blnFalse);
    bench.Device->CloseLoading();
    EXPECT_EQ(bench.Device->GetStatus()->GetLoadingIsClosed(), blnTrue);
    // Opening and closing both got their report in time, so there is no timeout warning as in
    // ADrawerThatDoesNotReportIsAWarning.
    EXPECT_EQ(messages.Count(), 0u);
    bench.Device->RemoveInstrMsgHandler(messages.Method());
}

// ---- The simulated device's settings

TEST(PlateVirtualDevice, SpeedAndAirTemperature) {
    Rtl::Intf<impVKTVirtualDevice::IVKTVDcontroller> vd(
        static_cast<impVKTVirtualDevice::IVKTVDcontroller*>(Rtl::New<impVKTVirtualDevice::TVKTVirtualDevice>("PlateVD")));
    EXPECT_EQ(vd->GetSpeed(), 0);
    EXPECT_EQ(vd->GetAirTemperature(), 0);
    // Negative numbers are kept as they are given, for the speed as well as for the temperature;
    // neither is limited or refused.
    vd->SetSpeed(-5);
    vd->SetAirTemperature(-40);
    EXPECT_EQ(vd->GetSpeed(), -5);
    EXPECT_EQ(vd->GetAirTemperature(), -40);
    // The same object under its second interface, which carries the name and the power state.
    auto device = Rtl::As<impVKTVirtualDevice::IVKTVirtualDevice>(vd);
    EXPECT_EQ(device->GetName(), "PlateVD");
    EXPECT_TRUE(device->GetIsPowerOn());
}

} // namespace PlateDeviceTests
