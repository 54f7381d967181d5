// The instrument status service: the controller's state numbers and their texts, the status values notified
// once per change, and the mapper against the plate simulator's events and resource replies: going online in
// a maintenance wait, progress texts switching the poll timer, block and cover types, barcode events, the filter
// set found in VKTFilterTypes.xml and the errors of unreadable files and failed filter requests.

#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TempFolder.h"
#include "service/access/basic/BasicIA.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/overview/InstrumentStatusBO.h"
#include "service/overview/InstrumentStatusBOService.h"
#include "service/overview/InstrumentStatusMapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace InstrumentStatusTests {

using namespace DeviceOverview;
using namespace ServiceDefinitions;

// A view: what reached its handler on the main loop, as "name=value".
struct TViewProbe {
    MediatorKit::TModelGUIMediator Mediator;
    std::vector<std::string> Values;
    // Adds one observer item and binds its callback to this very object, so a probe must stay
    // where it was built for as long as its item is attached to a subject.
    TViewProbe() {
        Mediator.Observers()->Add()->OnBOValueUpdate =
            MediatorKit::TUpdateValueEvent::Bind<&TViewProbe::ValueUpdate>(this);
    }
    // Index 0 is the item added in the constructor. The same pointer serves for attaching and for
    // detaching.
    MediatorKit::TObserverItem* Item() { return Mediator.Observers()->Items(0); }
    void ValueUpdate(const std::string& name, Rtl::Variant& value) { Values.push_back(name + "=" + value.AsString()); }
    // Works off the queued notifications before it looks, then gives the matching entries in their
    // order of arrival, so tests can compare whole sequences. The "=" belongs to the prefix:
    // "InstrumentStatus" finds "InstrumentStatus=7" but not an entry of a longer name that starts
    // the same way.
    std::vector<std::string> Of(const std::string& name) {
        Core::processPending();
        std::vector<std::string> r;
        for (const auto& v : Values)
            if (v.rfind(name + "=", 0) == 0) r.push_back(v);
        return r;
    }
    // Searches everything received so far for the complete entry. It stays true after the value
    // has moved on, so it shows that a value came by, not that it is the current one.
    bool Has(const std::string& entry) {
        Core::processPending();
        return std::find(Values.begin(), Values.end(), entry) != Values.end();
    }
};

bool PumpUntil(const std::function<bool()>& done, std::uint32_t ms = 5000) { return Core::pumpUntil(done, ms); }

// The controller's 4 is the maintenance wait and its 5 the clean-up, while the enumeration numbers
// them the other way round: istCleanUp is 4 and istWaitForMaintenance is 5. A plain cast would
// therefore mix up these two. Numbers outside 0 to 10, here 11 and -1, become istNotDef.
TEST(InstrumentStatusMapping, ControllerNumbersFourAndFiveAreSwapped) {
    const std::pair<int, TInstrumentState> rows[] = {
        {0, istNotDef},  {1, istRnD},     {2, istFailure}, {3, istInitialize}, {4, istWaitForMaintenance},
        {5, istCleanUp}, {6, istStandby}, {7, istRunning}, {8, istStopped},    {9, istService},
        {10, istPrepareForRun}, {11, istNotDef}, {-1, istNotDef}};
    for (const auto& [number, state] : rows) EXPECT_EQ(state, IntToInstrumentState(number)) << number;
}

// A calibration word may be followed by more text, such as a filter number. The versions do not
// follow a single threshold: 1.5 and 2.5 belong to the newer generation, but 2.0 does not although
// it is greater than 1.5. Empty and non-numeric versions count as not belonging to it.
TEST(InstrumentStatusMapping, CalibrationWordsAndSoftwareGenerations) {
    EXPECT_TRUE(IsCalibrating("Init Filter 3"));
    EXPECT_TRUE(IsCalibrating("Well scan"));
    EXPECT_TRUE(IsCalibrating("HotPixel"));
    EXPECT_TRUE(IsCalibrating("DarkValue 2"));
    EXPECT_FALSE(IsCalibrating("well scan")); // the words are matched as written
    EXPECT_FALSE(IsCalibrating(""));
    for (const char* v : {"1.5.0.0", "2.5", "1.5", "3.7.1"}) EXPECT_TRUE(IsVKTIISoftwareVersion(v)) << v;
    for (const char* v : {"1.4.9", "2.0", "0.9", "", "x.y"}) EXPECT_FALSE(IsVKTIISoftwareVersion(v)) << v;
}

TEST(InstrumentStatusValues, EqualValuesNotifyOnceAndTheStateAlsoNotifiesTheStartupLine) {
    TViewProbe view;
    // The status object is used on its own here, without service or mapper; its setters reach the
    // view through the common subject.
    InstrumentStatusSubject().Attach(view.Item());
    TInstrumentStatus status;
    EXPECT_EQ(istNotDef, status.InstrumentState());
    EXPECT_EQ(icsOffLine, status.ConnectionState());
    status.SetLampState(0); // the initial value: no change
    status.SetLampState(4);
    status.SetLampState(4);
    status.SetSerialNumber("SN-1");
    status.SetSerialNumber("SN-1");
    status.SetStartup("Init");
    status.SetInstrumentState(istRunning);
    status.SetInstrumentState(istRunning);
    // Counters are handed over as objects and are not compared by content: two objects made from
    // the same empty text give two notifications, unlike the equal numbers and texts above.
    status.SetCounters(std::make_unique<TCounters>(""));
    status.SetCounters(std::make_unique<TCounters>(""));
    // The view is a local object and the subject outlives it, so the item has to be detached
    // before the test ends. What was notified before this point is still found below.
    InstrumentStatusSubject().Detach(view.Item());
    EXPECT_EQ((std::vector<std::string>{"InstrumentLampStatus=4"}), view.Of("InstrumentLampStatus"));
    EXPECT_EQ((std::vector<std::string>{"StatusInstrumentSerialNumber=SN-1"}), view.Of("StatusInstrumentSerialNumber"));
    // istRunning has the value 7. Setting it twice gives one entry.
    EXPECT_EQ((std::vector<std::string>{"InstrumentStatus=7"}), view.Of("InstrumentStatus"));
    // The state's second notification carries an empty text; the stored progress stays.
    EXPECT_EQ((std::vector<std::string>{"StatusInstrumentStartup=Init", "StatusInstrumentStartup="}),
              view.Of("StatusInstrumentStartup"));
    EXPECT_EQ("Init", status.Startup());
    EXPECT_EQ(2u, view.Of("StatusInstrumentCounters").size());
}

TEST(InstrumentStatusService, WithoutAMapperTheQueriesGiveTheirDefaults) {
    // The service is made by its class name, and "made" owns it; the interface pointer below is a
    // second view of the same object. StartUp is not called, so there is no mapper.
    std::unique_ptr<Rtl::TObject> made(TFactory::CreateInstance("TInstrumentStatusBOService"));
    auto* service = dynamic_cast<TInstrumentStatusBOServiceInterface*>(made.get());
    ASSERT_NE(nullptr, service);
    // The state texts need the mapper, so even istRunning gives "not defined". The connection
    // texts further down work without it.
    EXPECT_EQ("not defined", service->InstrumentStateToStr(istRunning));
    EXPECT_EQ(istNotDef, service->GetInstrumentState());
    EXPECT_EQ(icsOffLine, service->GetInstumentConnectionState());
    EXPECT_EQ(nullptr, service->GetInstrumentDetection());
    EXPECT_EQ(nullptr, service->GetInstrumentCounters());
    EXPECT_EQ("offline", service->InstrumentConnectionStateToStr(icsOffLine));
    EXPECT_EQ("online", service->InstrumentConnectionStateToStr(icsOnLine));
    EXPECT_EQ("not defined", service->InstrumentConnectionStateToStr(icsNotDef));
    TViewProbe view;
    service->SubscribeInstrumentStatusUpdates(view.Item()); // nothing without a mapper
    // The subject is shared by the tests of this program, so the zero also requires that the tests
    // before this one detached their views.
    EXPECT_EQ(0, InstrumentStatusSubject().ObserverCount());
    service->Pause();
    service->Resume();
}

// Twelve filters: excitation positions 0 to 5 at 400 + 10 * position, emission at 600 + 10 * position; the
// newer software's reply goes on with six reference-channel lines, the marker and lamp filters and the
// fluorescence scaling factor.
std::string FilterReply(int lastEmission = 650, bool withReferences = false) {
    // A wheel starts with its number of filters, then come eight lines per filter: position,
    // wavelength and six more values. Position 2 of the excitation wheel thus reads 2, 420, 1, 2,
    // 3, 4, 5, 6.
    std::string t = "6\n";
    for (int p = 0; p < 6; ++p) t += std::to_string(p) + "\n" + std::to_string(400 + 10 * p) + "\n1\n2\n3\n4\n5\n6\n";
    t += "6\n";
    // lastEmission replaces the wavelength at emission position 5 alone. Its default of 650
    // continues the row 600, 610 and so on, and another value makes a set that differs in its
    // twelfth filter only.
    for (int p = 0; p < 6; ++p)
        t += std::to_string(p) + "\n" + std::to_string(p == 5 ? lastEmission : 600 + 10 * p) + "\n1\n2\n3\n4\n5\n6\n";
    // The first value after the six sevens is 2, the excitation position that the online test
    // expects to carry the marker. The last one, 9000, is the scaling factor.
    if (withReferences) t += "7\n7\n7\n7\n7\n7\n2\n1\n4\n9000\n";
    return t;
}

// The all-states reply: instrument state, three unused lines, block, detection, unused, loading, lamp, scanner,
// serial number, block serial number, block type, cover type.
std::string StatesReply(int state, int block, int detection, int blockType, int coverType) {
    // Gives fourteen lines, the last without a line break. Loading 4, lamp 5, scanner 2 and the
    // two serial numbers are fixed. StatesReply(6, 3, 3, 3, 42) reads 6, 0, 0, 0, 3, 3, 0, 4, 5,
    // 2, SN-7, 200, 3, 42.
    return std::to_string(state) + "\n0\n0\n0\n" + std::to_string(block) + "\n" + std::to_string(detection) +
           "\n0\n4\n5\n2\nSN-7\n200\n" + std::to_string(blockType) + "\n" + std::to_string(coverType);
}

// Writes line breaks as a backslash and an n, the form in which the tests pass them to the
// simulator with Say. The "--reply" switches given to Connect take the real line breaks instead.
std::string Escaped(const std::string& t) {
    std::string r;
    for (char c : t) r += c == '\n' ? std::string("\\n") : std::string(1, c);
    return r;
}

// The service over the shared access object and the plate simulator; one view subscribed.
class StatusMapper : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is a static setting and is put in place before any StartUp. The temporary
        // folder holds no filter types file until a test writes one.
        TInstrumentStatusInstrumentMapper::SetFilterTypesFolder(Dir.Path().string());
        Made.reset(TFactory::CreateInstance("TInstrumentStatusBOService"));
        Service = dynamic_cast<TInstrumentStatusBOServiceInterface*>(Made.get());
        ASSERT_NE(nullptr, Service);
        Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
    }
    void TearDown() override {
        // Service and access are shut down first, then the view is detached and the static
        // settings are put back, as they would otherwise carry over into the next test. The final
        // pass over the main loop drains what is still queued while the fixture's members exist.
        Service->ShutDown();
        if (Access) Access->SetActive(false);
        Access = nullptr;
        InstrumentStatusSubject().Detach(View.Item());
        TInstrumentStatusInstrumentMapper::SetFilterTypesFolder("");
        TInstrumentStatusInstrumentMapper::ClockPercent = 100;
        Core::processPending();
    }
    // Starts the simulator with these switches, the service, and brings the access online.
    void Connect(std::vector<std::string> args = {}) {
        Sim = std::make_unique<ControllerTestKit::ChannelSim>(Ip, Dir.File("spool"), args);
        // StartUp comes before SetActive so that the mapper is there when the access goes online,
        // and before subscribing, because a subscription without a mapper does nothing.
        Service->StartUp();
        Service->SubscribeInstrumentStatusUpdates(View.Item());
        Access->SetInstrIPAddress(Ip);
        Access->SetInstrSWVersionCheckMode(ControllerAccess::TIaCHSWVersionCheck::svcDisabled);
        Access->SetActive(true);
        // 2 is the value of icsOnLine. The event sent afterwards lines up behind the work the
        // event thread still has from going online, so that work is done when Connect returns.
        ASSERT_TRUE(PumpUntil([&] { return View.Has("InstrumentConnectionStatus=2"); }));
        Event(105, "online handled");
    }
    // Valid between StartUp and ShutDown; outside of that the static pointer is null.
    TInstrumentStatusInstrumentMapper& Mapper() { return *TInstrumentStatusBOService::Mapper(); }
    // Sends an event and waits until the mapper has handled it: events are handled one after the other on the
    // event thread, so a traced event 105 (attached, not handled) behind it marks its end.
    void Event(int nr, const std::string& data) {
        // The number makes every mark differ from the earlier ones, so an old trace line cannot
        // end a later wait. The full stop sent with it keeps "mark 1." apart from "mark 10.".
        const std::string mark = "instr|Event no 105 arrived in InstrumentStatusInstrumentMapper with SenderData=mark " +
                                 std::to_string(++Marks) + ".";
        Sim->Say("MSG 14 " + std::to_string(nr) + "\\n" + Escaped(data));
        Sim->Say("MSG 14 105\\nmark " + std::to_string(Marks) + ".");
        ASSERT_TRUE(PumpUntil([&] { return !Facade.Lines(mark).empty(); }));
        // The mapper has finished by now, but its notifications may still wait on the main loop.
        // Delivering them here lets a test check the view right after Event.
        Core::processPending();
    }
    // The stream is a temporary, so the file is written out and closed when the statement ends.
    // Tests call this before Connect, as the filter set is looked up while going online.
    void WriteFilterTypes(const std::string& text) { std::ofstream(Dir.File(kFilterTypesFile)) << text; }

    // Members are destroyed in reverse order: the view, the service and the simulator go before
    // the folder that holds the simulator's spool, and the facade probe goes last.
    ServiceTestKit::TFacadeScope Facade;
    TnTest::TempFolder Dir;
    const std::string Ip = ControllerTestKit::LoopbackAddress();
    std::unique_ptr<ControllerTestKit::ChannelSim> Sim;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> Access;
    std::unique_ptr<Rtl::TObject> Made;
    TInstrumentStatusBOServiceInterface* Service = nullptr;
    TViewProbe View;
    int Marks = 0;
};

TEST_F(StatusMapper, OnlineWithTheDetectionIdleReadsStatesCountersAndFiltersAndStartsTheTimer) {
    Connect({"--reply", "48=" + StatesReply(6, 3, 3, 3, 42), "--reply", "70=" + FilterReply(650, true),
             "--app-version", "1.5.0.0"});
    // Detection state 3 means idle, which is the condition for the poll timer to start. The other
    // values checked below have been read by then.
    ASSERT_TRUE(PumpUntil([&] { return Mapper().TimerEnabled(); }));
    EXPECT_EQ(icsOnLine, Service->GetInstumentConnectionState());
    EXPECT_EQ(istStandby, Service->GetInstrumentState());
    EXPECT_EQ("standby (no MWP)", Service->InstrumentStateToStr(Service->GetInstrumentState()));
    EXPECT_TRUE(View.Has("StatusInstrumentAppVersion=1.5.0.0"));
    EXPECT_TRUE(View.Has("StatusInstrumentIPAddress=" + Ip));
    EXPECT_TRUE(View.Has("StatusInstrumentSerialNumber=SN-7"));
    EXPECT_TRUE(View.Has("StatusBlockSerialNumber=200"));
    // Loading 4, lamp 5 and scanner 2 are the fixed lines of StatesReply, so a slip by one line in
    // the reading would show here.
    EXPECT_TRUE(View.Has("InstrumentLoadingStatus=4"));
    EXPECT_TRUE(View.Has("InstrumentLampStatus=5"));
    EXPECT_TRUE(View.Has("InstrumentScannerStatus=2"));
    EXPECT_TRUE(View.Has("InstrumentDetectionStatus=3"));
    // The cover follows the block.
    EXPECT_TRUE(View.Has("InstrumentBlockStatus=3"));
    EXPECT_TRUE(View.Has("InstrumentCoverStatus=3"));
    ASSERT_NE(nullptr, Service->GetInstrumentCounters());
    ASSERT_NE(nullptr, Service->GetInstrumentDetection());
    EXPECT_EQ(6, Service->GetInstrumentDetection()->ExcitationWheel().Count());
    // The newer software's reply is read with its reference lines.
    EXPECT_EQ(9000, Service->GetInstrumentDetection()->FluorescenceScalingFactor);
    EXPECT_TRUE(Service->GetInstrumentDetection()->ExcitationWheel().Items(2)->MarkerRef);
    // Every event number the mapper needs has one attachment.
    auto* basic = dynamic_cast<BasicDeviceAccess::TBasicIA*>(Access.get());
    // The attachments per event number can be counted on the concrete class only, not through the
    // interface.
    ASSERT_NE(nullptr, basic);
    for (int nr : kMapperEvents) EXPECT_LE(1, basic->Subject().ObserverCount(nr)) << nr;
    // At least one attachment is asked for above, but exactly one for 303, so that one barcode is
    // not handled twice.
    EXPECT_EQ(1, basic->Subject().ObserverCount(303));
}

TEST_F(StatusMapper, StateEventsMapFourAndFiveSwappedAndOfflineShowsOfflineWhateverTheState) {
    Connect();
    // Event 11 carries the controller's own number, so this 4 takes the swapped mapping and ends
    // as the maintenance wait.
    Event(11, "4");
    EXPECT_EQ(istWaitForMaintenance, Service->GetInstrumentState());
    EXPECT_EQ("error", Service->InstrumentStateToStr(Service->GetInstrumentState()));
    Event(11, "5");
    EXPECT_EQ(istCleanUp, Service->GetInstrumentState());
    EXPECT_EQ("clean up", Service->InstrumentStateToStr(Service->GetInstrumentState()));
    EXPECT_EQ("system halted", Service->InstrumentStateToStr(istFailure));
    EXPECT_EQ("standby (MWP loaded)", Service->InstrumentStateToStr(istPrepareForRun));
    Sim->Say("DOWN");
    // 1 is the value of icsOffLine. From here on the connection decides the text, and the state
    // passed in no longer matters.
    ASSERT_TRUE(PumpUntil([&] { return View.Has("InstrumentConnectionStatus=1"); }));
    for (int s = 0; s <= 10; ++s)
        EXPECT_EQ("offline", Service->InstrumentStateToStr(static_cast<TInstrumentState>(s))) << s;
    // Going offline leaves the module states undefined and empties counters and filters.
    EXPECT_EQ(istNotDef, Service->GetInstrumentState());
    EXPECT_TRUE(View.Has("InstrumentLampStatus=1"));
    EXPECT_TRUE(View.Has("InstrumentCoverStatus=1"));
    EXPECT_FALSE(Mapper().TimerEnabled());
    // Going offline puts empty objects in place rather than null, so a page can show zeros without
    // a special case.
    ASSERT_NE(nullptr, Service->GetInstrumentCounters());
    EXPECT_EQ(0, Service->GetInstrumentCounters()->TotalRuntime);
    ASSERT_NE(nullptr, Service->GetInstrumentDetection());
    EXPECT_EQ(0, Service->GetInstrumentDetection()->ExcitationWheel().Count());
}

TEST_F(StatusMapper, OnlineInAMaintenanceWaitNotifiesTheWaitAndThenFailure) {
    // Resource 47 answers with the controller's 4, the maintenance wait. The view gets 5 for the
    // wait and then 2 for istFailure, in this order.
    Connect({"--reply", "47=4 maintenance"});
    ASSERT_TRUE(PumpUntil([&] { return View.Has("InstrumentStatus=2"); }));
    EXPECT_EQ((std::vector<std::string>{"InstrumentStatus=5", "InstrumentStatus=2"}), View.Of("InstrumentStatus"));
    EXPECT_TRUE(Mapper().Halted());
    EXPECT_FALSE(Mapper().TimerEnabled());
    // No module state was asked for.
    EXPECT_TRUE(Sim->JournalLines("RESOURCE 48").empty());
    // A halted instrument's progress keeps the timer off without asking for states.
    Event(90, "a\nb\nc\nReady");
    EXPECT_FALSE(Mapper().TimerEnabled());
    EXPECT_TRUE(Sim->JournalLines("RESOURCE 48").empty());
}

TEST_F(StatusMapper, ProgressWordsStopTheTimerAndAnIdleProgressStartsIt) {
    Connect({"--reply", "48=" + StatesReply(6, 3, 3, 3, 42)});
    ASSERT_TRUE(PumpUntil([&] { return Mapper().TimerEnabled(); }));
    // The progress text is the fourth line of event 90; the three lines before it do not reach the
    // view. "Well" is one of the calibration words, so the timer stops.
    Event(90, "1\n2\n3\nWell 12");
    EXPECT_TRUE(View.Has("StatusInstrumentStartup=Well 12"));
    EXPECT_FALSE(Mapper().TimerEnabled());
    // "Init lamp" is not a calibration text although it starts with "Init". The states are read
    // again, the detection is still 3, and the timer runs.
    Event(90, "1\n2\n3\nInit lamp");
    EXPECT_TRUE(Mapper().TimerEnabled());
    Event(90, "1\n2\n3\nDarkValue");
    EXPECT_FALSE(Mapper().TimerEnabled());
    // With the detection busy the progress asks for the states and leaves the timer off.
    Sim->Say("REPLY 48 " + Escaped(StatesReply(7, 4, 8, 3, 42)));
    // Waits until the simulator has taken the new reply; otherwise the next event could still be
    // answered with the old one.
    ASSERT_TRUE(Sim->WaitFor("REPLY 48"));
    Event(90, "1\n2\n3\nRunning");
    EXPECT_EQ(istRunning, Service->GetInstrumentState());
    EXPECT_FALSE(Mapper().TimerEnabled());
    // A failed detection halts: later progress no longer asks.
    Sim->Say("REPLY 48 " + Escaped(StatesReply(6, 3, 2, 3, 42)));
    // The journal already holds one such line, so this waits for the second.
    ASSERT_TRUE(Sim->WaitFor("REPLY 48", 2));
    // This progress still asks for the states and finds detection 2, which halts the mapper. The
    // next one must leave the number of requests unchanged.
    Event(90, "1\n2\n3\nAgain");
    EXPECT_TRUE(Mapper().Halted());
    const std::size_t asked = Sim->JournalLines("RESOURCE 48").size();
    Event(90, "1\n2\n3\nOnce more");
    EXPECT_EQ(asked, Sim->JournalLines("RESOURCE 48").size());
}

TEST_F(StatusMapper, PauseAndResumeSwitchTheTimerWhichPollsTheStates) {
    // Set before Connect so that the timer starts with it. At 1 percent the interval is 150 ms, so
    // at the usual 100 it is 15 seconds, too long for a test.
    TInstrumentStatusInstrumentMapper::ClockPercent = 1; // 150 ms
    Connect({"--reply", "48=" + StatesReply(6, 3, 3, 3, 42)});
    ASSERT_TRUE(PumpUntil([&] { return Mapper().TimerEnabled(); }));
    const std::size_t asked = Sim->JournalLines("RESOURCE 51").size();
    // The requests for resource 51 made while going online are counted first, so growth beyond
    // that number shows the timer at work.
    ASSERT_TRUE(PumpUntil([&] { return Sim->JournalLines("RESOURCE 51").size() > asked; }));
    Service->Pause();
    EXPECT_FALSE(Mapper().TimerEnabled());
    Service->Resume();
    EXPECT_TRUE(Mapper().TimerEnabled());
}

TEST_F(StatusMapper, BlockTypeMinusOneAndCoverTypeZeroClearTheirStates) {
    // The block state 4 is notified first, for the block and for the cover that follows it. Then
    // type -1 clears the block and type 0 the cover, which gives the second entry 0 in both lists.
    Connect({"--reply", "48=" + StatesReply(6, 4, 3, -1, 0)});
    ASSERT_TRUE(PumpUntil([&] { return View.Has("StatusInstrumentCoverType=0") || View.Has("StatusInstrumentBlockType=-1"); }));
    EXPECT_EQ((std::vector<std::string>{"InstrumentBlockStatus=4", "InstrumentBlockStatus=0"}),
              View.Of("InstrumentBlockStatus"));
    EXPECT_EQ((std::vector<std::string>{"InstrumentCoverStatus=4", "InstrumentCoverStatus=0"}),
              View.Of("InstrumentCoverStatus"));
    EXPECT_EQ(0, Mapper().Status().BlockState());
    EXPECT_EQ(0, Mapper().Status().CoverState());
    // Block type 3 and cover type 1 keep them.
    Sim->Say("REPLY 48 " + Escaped(StatesReply(6, 4, 3, 3, 1)));
    ASSERT_TRUE(Sim->WaitFor("REPLY 48"));
    // The progress event makes the mapper read the new reply. The states go back to 4 because
    // neither type clears them now.
    Event(90, "1\n2\n3\nReady");
    EXPECT_EQ(4, Mapper().Status().BlockState());
    EXPECT_EQ(4, Mapper().Status().CoverState());
}

TEST_F(StatusMapper, BarcodeEventsSetTheScannerStateNinetyNineNotifiedOnce) {
    Connect({"--reply", "48=" + StatesReply(6, 3, 3, 3, 42)});
    Event(303, "BC-1");
    EXPECT_EQ(kScannerBarcodeRead, Mapper().Status().ScannerState());
    // A second barcode sets the same state 99 again, and an equal value is not notified. A view
    // therefore cannot count barcodes by this state.
    Event(303, "BC-2");
    const std::vector<std::string> scanner = View.Of("InstrumentScannerStatus");
    EXPECT_EQ(1, std::count(scanner.begin(), scanner.end(), "InstrumentScannerStatus=99"));
    Event(301, "6");
    EXPECT_EQ(6, Mapper().Status().LoadingState());
    // Attached but only traced.
    Event(202, "2\n1 2500");
    EXPECT_EQ(kScannerBarcodeRead, Mapper().Status().ScannerState());
}

TEST_F(StatusMapper, TheFirstFilterSetWhoseTwelveWavelengthsMatchNamesTheSet) {
    // The first set differs in its twelfth entry only; the second matches.
    std::string sets = "<FilterTypes>";
    // The set with 651 comes first on purpose: a comparison that stopped after eleven wavelengths
    // would wrongly choose "AlmostStandard".
    for (int last : {651, 650}) {
        sets += std::string("<Set name=\"") + (last == 650 ? "Standard" : "AlmostStandard") + "\">";
        for (int p = 0; p < 6; ++p) sets += "<ExFilter pos=\"" + std::to_string(p) + "\" value=\"" + std::to_string(400 + 10 * p) + "\"/>";
        for (int p = 0; p < 6; ++p)
            sets += "<EmFilter pos=\"" + std::to_string(p) + "\" value=\"" + std::to_string(p == 5 ? last : 600 + 10 * p) + "\"/>";
        sets += "</Set>";
    }
    WriteFilterTypes(sets + "</FilterTypes>");
    Connect({"--reply", "48=" + StatesReply(6, 3, 3, 3, 42), "--reply", "70=" + FilterReply()});
    ASSERT_TRUE(PumpUntil([&] { return View.Has("StatusInstrumentVKTType=Standard"); }));
    EXPECT_EQ("Standard", Mapper().Status().FilterSetName());
    EXPECT_TRUE(Facade.Lines("alarm|").empty());
    // Another installed emission filter matches no set.
    Sim->Say("REPLY 70 " + Escaped(FilterReply(660)));
    ASSERT_TRUE(Sim->WaitFor("REPLY 70"));
    // The call asks the instrument for its filters again, so the new emission wavelength 660
    // counts and the name found earlier is not reused.
    EXPECT_EQ("", Mapper().GetVKTFilterset());
    // No file: empty and no alarm.
    std::filesystem::remove(Dir.File(kFilterTypesFile));
    EXPECT_EQ("", Mapper().GetVKTFilterset());
    EXPECT_TRUE(Facade.Lines("alarm|").empty());
}

TEST_F(StatusMapper, AnUnreadableFilterTypesFileRaisesItsAlarmAndAFailedFilterRequestItsError) {
    // The text breaks off inside a tag, so it is not well-formed XML and loading it fails.
    WriteFilterTypes("<FilterTypes><Set name=\"x\"><ExFilter pos=\"0\"");
    Connect({"--reply", "48=" + StatesReply(6, 3, 3, 3, 42), "--reply", "70=" + FilterReply()});
    ASSERT_TRUE(PumpUntil([&] { return !Facade.Lines("alarm|640002004").empty(); }));
    // Comparing the whole list also shows that the alarm was raised once. The bytes C2 AE are the
    // registered sign in UTF-8, and the blank after them ends the hexadecimal escape.
    EXPECT_EQ((std::vector<std::string>{"alarm|640002004|0|Thermion\xC2\xAE 7 II Service Software|0|"
                                        "640002004 Unable to load file VKTFilterTypes.xml"}),
              Facade.Lines("alarm|"));
    EXPECT_EQ("", Mapper().Status().FilterSetName());
    // A filter reply that cannot be parsed: error 611000002 and no detection.
    Sim->Say("REPLY 70 2\\n1\\nx");
    ASSERT_TRUE(Sim->WaitFor("REPLY 70"));
    EXPECT_EQ(nullptr, Mapper().GetFilters());
    EXPECT_EQ((std::vector<std::string>{"error|611000002|0|Thermion\xC2\xAE 7 II Service Software|0|"
                                        "611000002 Command \"GetFilters\" timed out while instrument goes online !"}),
              Facade.Lines("error|"));
}

TEST_F(StatusMapper, AllInstancesShareOneMapperStartedOnce) {
    Connect();
    TInstrumentStatusInstrumentMapper* first = TInstrumentStatusBOService::Mapper();
    std::unique_ptr<Rtl::TObject> other(TFactory::CreateInstance("TInstrumentStatusBOService"));
    auto* second = dynamic_cast<TInstrumentStatusBOServiceInterface*>(other.get());
    // A second StartUp keeps the running mapper, so the new instance is online at once and the
    // initialisation is traced a single time.
    second->StartUp();
    EXPECT_EQ(first, TInstrumentStatusBOService::Mapper());
    EXPECT_EQ(icsOnLine, second->GetInstumentConnectionState());
    EXPECT_EQ(1u, Facade.Lines("instr|InstrumentStatusInstrumentMapper initialized|InstrumentStatusInstrumentMapper|0").size());
    // Users are not counted: the ShutDown of one instance ends the mapper for all, and the first
    // service falls back to its defaults. The ShutDown in TearDown then runs without a mapper.
    second->ShutDown();
    EXPECT_EQ(nullptr, TInstrumentStatusBOService::Mapper());
    EXPECT_EQ("not defined", Service->InstrumentStateToStr(istRunning));
}

} // namespace InstrumentStatusTests
