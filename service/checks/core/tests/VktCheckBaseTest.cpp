// The instrument check base and its companions: the loading positions, the response object, an acquisition
// packet and the block types; against the plate simulator's components and the real status service: the
// module states (255 when halted), the module inits, the lamp switched on from off, warming up and on, the
// filters of both software generations, the filter set, the software versions, the EEPROM generation and the
// acquisition packets.

#include "service/checks/core/LoadingDefinitions.h"
#include "service/checks/core/ResponseObject.h"
#include "service/checks/core/VktAcquisition.h"
#include "service/checks/core/VktCheckBase.h"
#include "service/checks/core/VktCommon.h"
#include "service/checks/core/CheckFiles.h"

#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/rtl/Packages.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/workbench/commands/Command.h"
#include "service/access/factory/InstrAccessFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace VktCheckBaseTests {

using namespace CheckCore;

bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    // The condition is tried about every 5 ms, which for 5000 ms means up to 1000 rounds. Time
    // spent inside the condition is not counted, so the real wait can be longer.
    for (int i = 0; i < ms / 5 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The condition is evaluated once more after the loop, so a success during the last sleep
    // still counts. It must therefore bear being called repeatedly.
    return done();
}

TEST(VktCheckCompanions, LoadingPositionsAfterInitAndTheirDump) {
    TLoadingTTParameters p;
    EXPECT_FALSE(p.AreParametersLoaded());
    EXPECT_EQ("Parameters not loaded", p.Dump());
    // Before Init the positions read 0, which looks like a real position, so AreParametersLoaded
    // has to be asked first.
    EXPECT_EQ(0, p.MeasuringPositionZ());
    EXPECT_TRUE(p.Init());
    EXPECT_TRUE(p.AreParametersLoaded());
    const std::pair<const char*, int> rows[] = {
        {"LBPositionZ", -25400},      {"IdlePositionZ", -25400},     {"MeasuringPositionZ", -490500},
        {"UnloadedPositionX", 167000}, {"LoadedPositionX", 0},        {"SensorPosition1X", 127000},
        {"SensorPosition2X", 97700},   {"ScannerPositionX", 65335},   {"MaxAbweichungLBZ", 3500},
        {"MaxAbweichungLBX", 1},       {"MinQualityBackground", 80}, {"MinQualityMWP", 90}};
    const Rtl::TPropertyTable& table = TLoadingTTParameters::PublishedProperties();
    for (const auto& [name, value] : rows) {
        // The values are looked up by property name because a renamed or unpublished property
        // would otherwise go unnoticed. The null check comes first, as the lines below dereference
        // the result.
        const Rtl::TPropInfo* info = table.Find(name);
        ASSERT_NE(nullptr, info) << name;
        EXPECT_TRUE(info->IsReadOnly()) << name;
        EXPECT_EQ(value, Rtl::GetOrdProp(&p, info)) << name;
    }
    // The loaded position and the two qualities are not dumped.
    EXPECT_EQ("LBPosZ=-25400,IdleZ=-25400,MeasZ=-490500,UnloadX=167000,Sens1X=127000,Sens2X=97700,ScanX=65335,"
              "ToleranceZ=3500,ToleranceX=1",
              p.Dump());
    EXPECT_EQ(10, NoOfBarcodeReadings);
}

TEST(VktCheckCompanions, ResponseObjectAcquisitionPacketAndBlockTypes) {
    TResponseObject r;
    EXPECT_TRUE(r.IsValueType());
    EXPECT_FALSE(r.IsReferenceType());
    r.SetValueAsValueType(Rtl::Variant(7));
    TLoadingTTParameters referenced;
    r.SetValueAsReferenceType(&referenced);
    EXPECT_TRUE(r.IsReferenceType());
    EXPECT_FALSE(r.IsValueType());
    EXPECT_EQ(&referenced, r.ValueAsReferenceType());
    // The value set earlier is still there although the object now counts as a reference: value
    // and reference are stored side by side, and the last setter decides the kind.
    EXPECT_EQ(7, r.ValueAsValueType().AsInteger());

    TAcquisitionData packet(384);
    EXPECT_EQ(384, packet.NumberOfWells());
    // The number of wells sizes the value array, and the wells start at 0. A new packet is marked
    // invalid until it has been filled.
    ASSERT_EQ(384u, packet.Value.size());
    EXPECT_EQ(0, packet.Value[383]);
    EXPECT_FALSE(packet.Validity);
    EXPECT_EQ("", packet.ExperimentID);
    EXPECT_EQ(0, packet.IntegrationTime);

    // The last row is a number that no block type has. It gives 0 wells like the undefined type,
    // so callers have to expect 0 and not an exception.
    const std::pair<TEBlockType, int> wells[] = {{BTUndefined, 0}, {BT384TC4, 384}, {BT384TC5, 384},
                                                 {BT96TC5, 96},    {BT384S, 384},   {BT96S, 96},
                                                 {static_cast<TEBlockType>(6), 0}};
    for (const auto& [type, n] : wells) EXPECT_EQ(n, TVktCommon::GetNumberOfAcq(type)) << int(type);
    EXPECT_EQ(e384Wells, TVktCommon::GetBlockTypeEnum(384));
    // Just the exact number 384 gives the 384-well type. The other numbers tried fall back to 96
    // wells, even 0 and 383, so this function cannot be used to check a well count.
    for (int n : {96, 0, 383, 385}) EXPECT_EQ(e96Wells, TVktCommon::GetBlockTypeEnum(n)) << n;
}

// The plate simulator with its components and the shared access object online.
class InstrumentSide : public ::testing::Test {
protected:
    void SetUp() override { Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess(); }
    void TearDown() override {
        // The access is switched off while the simulator is still running. The simulator is a
        // member and goes after this method has finished.
        Access->SetActive(false);
        Access = nullptr;
    }
    void Connect(std::vector<std::string> args = {}) {
        // The switch is put in front of the test's own arguments, so the component settings that
        // follow find the components enabled.
        args.insert(args.begin(), "--components");
        Sim = std::make_unique<ControllerTestKit::ChannelSim>(Ip, Dir.File("spool"), args);
        // Address and version check mode are set before the access is activated, since activation
        // is what starts the connection.
        Access->SetInstrIPAddress(Ip);
        Access->SetInstrSWVersionCheckMode(ControllerAccess::TIaCHSWVersionCheck::svcDisabled);
        Access->SetActive(true);
        // Activation returns before the connection is up, hence the wait. The lambda after the
        // assertion runs on failure and adds the simulator's journal to the message.
        ASSERT_TRUE(WaitUntil([&] { return Access->IsOnline(); })) << [&] {
            std::string j;
            for (const std::string& l : Sim->Journal()) j += l + "\n";
            return j;
        }();
    }
    // The components' commands the simulator answered, "COMP NR ARGS".
    std::vector<std::string> Commands() const {
        std::vector<std::string> r;
        // Cutting four characters removes the "CMD " mark, so a line reads like "202 48":
        // component, command number and arguments if there are any.
        for (const std::string& l : Sim->JournalLines("CMD ")) r.push_back(l.substr(4));
        return r;
    }

    // Traces and alarms reach the probe, never the framework's own facade (it needs a started framework).
    ServiceTestKit::TFacadeScope Facade;
    TnTest::TempFolder Dir;
    const std::string Ip = ControllerTestKit::LoopbackAddress();
    // Declared after the temporary folder that holds its spool file, so the simulator is destroyed
    // first and the folder after it.
    std::unique_ptr<ControllerTestKit::ChannelSim> Sim;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> Access;
};

TEST_F(InstrumentSide, BlockAndCoverTypesFromOneStatesRequestEach) {
    Connect({"--component", "block-type=5", "--component", "cover-type=1"});
    CommandWorkbench::TModule module;
    // The numbers on the wire are not the enum names: block type 5 is the 96-well BT96S and cover
    // type 1 the 384 cover.
    EXPECT_EQ(BT96S, TVktCommon::GetBlockType(module));
    EXPECT_EQ(CT384, TVktCommon::GetCoverType(module));
    EXPECT_EQ(96, TVktCommon::GetNumberOfWells(module));
    // Three questions cause three state requests. Nothing is remembered between them, so a change
    // of the block is seen at the next question.
    EXPECT_EQ((std::vector<std::string>{"202 48", "202 48", "202 48"}), Commands());
    // No block: type -1 on the wire.
    Sim->Say("COMPONENT block-type=-1");
    // The simulator takes spool lines in its own time. Without waiting for the journal, the next
    // request could still see the old block.
    ASSERT_TRUE(Sim->WaitFor("COMPONENT block-type=-1"));
    EXPECT_EQ(BTUndefined, TVktCommon::GetBlockType(module));
    EXPECT_EQ(0, TVktCommon::GetNumberOfWells(module));
    Sim->Say("COMPONENT block-type=2");
    ASSERT_TRUE(Sim->WaitFor("COMPONENT block-type=2"));
    EXPECT_EQ(384, TVktCommon::GetNumberOfWells(module));
}

// The common instructions of the inits and the lamp.
constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000">
    <Instruction id="1" text="Init scanner"/>
    <Instruction id="2" text="Init loading"/>
    <Instruction id="3" text="Loading failed"/>
    <Instruction id="6" text="Init block"/>
    <Instruction id="7" text="Block failed"/>
    <Instruction id="8" text="Init sequencer"/>
    <Instruction id="9" text="Sequencer failed"/>
    <Instruction id="10" text="Init detection"/>
    <Instruction id="11" text="Detection failed"/>
    <Instruction id="20" text="Init lamp"/>
    <Instruction id="21" text="Lamp failed"/>
    <Instruction id="22" text="Lamp switching on"/>
    <Instruction id="23" text="Lamp warming up"/>
  </Check>
  <Check id="44"/>
</DiagnosticChecks>)";

// A check of the base over the simulator, with the real instrument status service (loaded as its package)
// following the same instrument; the check clock runs a hundred times faster.
class CheckBase : public InstrumentSide {
protected:
    // The status service's class comes from this package and is created by name, so the package
    // has to be loaded before the first SetUp. Once for the whole suite is enough.
    static void SetUpTestSuite() { Package = Rtl::LoadPackage(Rtl::ProgramFolder() + "/libDeviceOverview.so"); }
    static void TearDownTestSuite() { Rtl::UnloadPackage(Package); }
    void SetUp() override {
        InstrumentSide::SetUp();
        // The temporary stream closes the file at the end of the statement, so the instructions
        // are complete before the check is constructed.
        std::ofstream(Dir.File("DiagnosticChecks.xml")) << kInstructions;
        SetCheckFilesFolder(Dir.Path().string());
        // At 1 per cent a wait of 500 ms on the check clock takes 5 ms. The value is static and
        // would slow down or speed up other tests, so TearDown sets it back to 100.
        TCheckClock::Percent = 1;
        Made.reset(ServiceDefinitions::TFactory::CreateInstance("TInstrumentStatusBOService"));
        // This pointer is a second view of the object that Made owns. It becomes invalid when Made
        // is reset and must not be freed itself.
        Service = dynamic_cast<ServiceDefinitions::TInstrumentStatusBOServiceInterface*>(Made.get());
        ASSERT_NE(nullptr, Service);
        Service->StartUp();
        // The number 44 has an entry of its own in the instructions file above, while the shared
        // texts come from entry 0000. The name "Probe" set next is the prefix by which the tests
        // find this check's lines.
        Check = std::make_unique<TVktCheckBase>(44);
        Check->SetName("Probe");
    }
    void TearDown() override {
        // The order matters: the check uses both the access and the service, so it goes first.
        // Then the connection is closed, and the service is shut down before its object is
        // destroyed.
        Check.reset();
        InstrumentSide::TearDown();
        Service->ShutDown();
        Made.reset();
        TCheckClock::Percent = 100;
        SetCheckFilesFolder("");
    }
    // Online, and the status service has taken the instrument's state.
    void Start(std::vector<std::string> args = {}) {
        Connect(std::move(args));
        // The access being online does not mean that the service has noticed, since the service
        // follows the instrument by itself. A check started in between could be told the wrong
        // connection state.
        ASSERT_TRUE(WaitUntil([&] { return Service->GetInstumentConnectionState() == ServiceDefinitions::icsOnLine; }));
    }
    // The instruction lines the check showed, in order ("" clears the line).
    std::vector<std::string> Instructions() const {
        std::vector<std::string> r;
        const std::string mark = "app|Probe Instruction: ";
        // The text lies between the mark and the last "|CheckInfo|". A line such as "app|Probe
        // Instruction: Init lamp|CheckInfo|" followed by a number gives "Init lamp", and a cleared
        // line gives an empty string.
        for (const std::string& l : Facade.Lines(mark)) r.push_back(l.substr(mark.size(), l.rfind("|CheckInfo|") - mark.size()));
        return r;
    }
    // A spool line, taken when the journal holds its mark (the line itself unless given).
    void Say(const std::string& line, const std::string& mark = "") {
        Sim->Say(line);
        // The journal does not repeat each line exactly as it was sent, as with the long replies
        // further down. For those the caller passes a shorter mark to wait for.
        ASSERT_TRUE(Sim->WaitFor(mark.empty() ? line : mark));
    }

    // Static because the package is loaded for the suite and not for a single test.
    static inline Rtl::HMODULE Package = nullptr;
    std::unique_ptr<Rtl::TObject> Made;
    ServiceDefinitions::TInstrumentStatusBOServiceInterface* Service = nullptr;
    std::unique_ptr<TVktCheckBase> Check;
};

TEST_F(CheckBase, StateQueriesAskForTheStatesOnceEach) {
    // Wire values: sequencer running an experiment, lamp off, drawer open, 96-well block, 384 cover.
    Start({"--component", "sequencer=7", "--component", "lamp=3", "--component", "loading=5", "--component",
           "block-type=5", "--component", "cover-type=1"});
    EXPECT_FALSE(Check->IsSystemHalted());
    EXPECT_EQ(RURunExperiment, Check->GetRunSequencerState());
    EXPECT_EQ(LAOff, Check->GetLampState());
    EXPECT_EQ(LOOpen, Check->GetLoadingState());
    EXPECT_EQ(BT96S, Check->GetBlockType());
    EXPECT_EQ(CT384, Check->GetCoverType());
    // Six questions and five requests: whether the system is halted is answered without a command,
    // and the other five ask the instrument afresh.
    EXPECT_EQ(std::vector<std::string>(5, "202 48"), Commands());
    // Not halted: every response passes, untraced.
    CommandWorkbench::TCommonResp response;
    EXPECT_TRUE(Check->CheckResponse(response, "GetAllInstrumentStates"));
    EXPECT_TRUE(Facade.Lines("app|Probe: Communication").empty());
}

TEST_F(CheckBase, AHaltedInstrumentAnswers255FailsEveryResponseAndAbortsTheCheck) {
    Start({"--halted"});
    // The connection can be online before the halted state has arrived, so the test waits for it.
    // Otherwise the first questions could still be sent as commands.
    ASSERT_TRUE(WaitUntil([&] { return Check->IsSystemHalted(); }));
    // 255 replaces the module's state in all five answers, so a caller must treat it as "not
    // known" and not compare it with the module's own states alone.
    for (std::uint8_t state : {Check->GetRunSequencerState(), Check->GetLampState(), Check->GetLoadingState(),
                               Check->GetBlockType(), Check->GetCoverType()})
        EXPECT_EQ(255, state);
    // The fields are result, sequence number, component and command number, as the messages below
    // show: result 1 is printed as cerNotExist. With an empty command name the message falls back
    // to the number, CmdNr=48.
    CommandWorkbench::TExeRunRespRec rec{1, 17, 202, 48};
    const CommandWorkbench::TCommonResp response(rec);
    EXPECT_FALSE(Check->CheckResponse(response, "GetAllInstrumentStates"));
    EXPECT_FALSE(Check->CheckResponse(response, ""));
    EXPECT_EQ((std::vector<std::string>{
                  "app|Probe: Communication to instrument failed (Command:GetAllInstrumentStates, SeqID=17, "
                  "ComponentId=202, Result=cerNotExist)|CheckInfo|100",
                  "app|Probe: Communication to instrument failed (Command: CmdNr=48, SeqID=17, ComponentId=202, "
                  "Result=cerNotExist)|CheckInfo|100"}),
              Facade.Lines("app|Probe: Communication"));
    // The module inits stop before any command and report a failed check.
    Check->InitCheck();
    // InitCheck alone already finishes the check on a halted instrument. InitModules is called all
    // the same to show that it stops too, which accounts for the two "failed" lines counted at the
    // end.
    EXPECT_EQ(idsFinished, Check->CheckState());
    Check->InitModules(true, true, true, true, true, true);
    EXPECT_EQ(idsFinished, Check->CheckState());
    EXPECT_FALSE(Check->CheckPassed());
    // No command at all was sent: the state questions, InitCheck and InitModules each stop before
    // they reach the instrument.
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Facade.Lines("error|").empty());
    EXPECT_EQ(2u, Facade.Lines("app|Probe failed").size());
}

TEST_F(CheckBase, InitModulesWithEveryFlagFalseStillAsksForTheStatesOnce) {
    Start({"--component", "scanner=1", "--component", "lamp=1"});
    Check->InitModules(false, false, false, false, false, false);
    // Scanner and lamp are undefined and would need an init, but without their flags they are left
    // as they are. The states are requested before the flags are looked at.
    EXPECT_EQ((std::vector<std::string>{"202 48"}), Commands());
    EXPECT_TRUE(Instructions().empty());
}

TEST_F(CheckBase, EveryModuleIsInitialisedWhenUndefinedOrFailedAndLeftAloneOtherwise) {
    // Every module undefined (wire 1).
    Start({"--component", "scanner=1", "--component", "loading=1", "--component", "lamp=1", "--component", "block=1",
           "--component", "sequencer=1", "--component", "detection=1"});
    // The last flag asks for the lamp to be switched on. It is false here, so the lamp gets its
    // init, 104 1, and no switch-on command.
    Check->InitModules(true, true, true, true, true, false);
    // One state request serves all modules. The second 202 48 directly after 104 1 reads the
    // lamp's state again, because an init changes it and the caller goes on working with it. The
    // order is scanner, loading, lamp, block, sequencer, detection.
    EXPECT_EQ((std::vector<std::string>{"202 48", "120 1", "110 1", "104 1", "202 48", "101 1", "100 1", "102 1"}),
              Commands());
    EXPECT_EQ((std::vector<std::string>{"Init scanner", "", "Init loading", "", "Init lamp", "", "Init block", "",
                                        "Init sequencer", "", "Init detection", ""}),
              Instructions());
    // Now ready: nothing to do.
    Facade.Clear();
    Check->InitModules(true, true, true, true, true, false);
    // The eight commands of the first pass and one new state request make nine, so no module was
    // initialised a second time.
    EXPECT_EQ(9u, Commands().size());
    EXPECT_TRUE(Instructions().empty());
    // Failed modules (wire 2) show the failure's instruction.
    Facade.Clear();
    // InitLamp takes the state by reference and overwrites it, so it needs a variable. The other
    // inits take the state by value, and the caller's copy would be out of date afterwards.
    std::uint8_t lamp = LAFailure;
    EXPECT_TRUE(Check->InitLoading(LOFailure));
    EXPECT_TRUE(Check->InitLamp(lamp));
    EXPECT_EQ(LAOff, lamp); // read again after the init
    EXPECT_TRUE(Check->InitBlockThermoCycler(BTCFailure));
    EXPECT_TRUE(Check->InitRunSequencer(RUFailure));
    EXPECT_TRUE(Check->InitDetection(DEFailure));
    EXPECT_EQ((std::vector<std::string>{"Loading failed", "", "Lamp failed", "", "Block failed", "", "Sequencer failed",
                                        "", "Detection failed", ""}),
              Instructions());
    const std::size_t sent = Commands().size();
    lamp = LAOn;
    // False means that there was nothing to do, not that an init failed. Ready, closed, on, idle
    // and in use all count as states to be left alone.
    EXPECT_FALSE(Check->InitScanner(SSReady));
    EXPECT_FALSE(Check->InitLoading(LOClosed));
    EXPECT_FALSE(Check->InitLamp(lamp));
    EXPECT_FALSE(Check->InitBlockThermoCycler(BTCIdle));
    EXPECT_FALSE(Check->InitRunSequencer(RUIdle));
    EXPECT_FALSE(Check->InitDetection(DEInUse));
    EXPECT_EQ(sent, Commands().size());
}

TEST_F(CheckBase, TheLampIsSwitchedOnFromOffWithTheStableFlagSetMeanwhile) {
    Start({"--component", "lamp=1"});
    // Undefined: initialised (off), then switched on.
    Check->InitModules(false, false, false, false, false, true);
    // Traced: the states are read, the lamp is initialised and its state read again. Then flag 1
    // is read (202 60 1) and set (202 61 1 1), the lamp timer is cancelled (100 13), the lamp is
    // switched on (104 3) and the flag goes back to 0.
    EXPECT_EQ((std::vector<std::string>{"202 48", "104 1", "202 48", "202 60 1", "202 61 1 1", "100 13", "104 3",
                                        "202 61 1 0"}),
              Commands());
    EXPECT_EQ((std::vector<std::string>{"Init lamp", "", "Cancel lamp timer...", "Lamp switching on", ""}),
              Instructions());
    // From the off state the method returns once the lamp is switched on. It sends no 104 4 poll,
    // so the lamp is still warming up and a caller that needs stable light must wait for it
    // separately.
    EXPECT_EQ(LAWarmup, Check->GetLampState());
}

TEST_F(CheckBase, AWarmingLampIsPolledUntilStableAndASetFlagIsLeftAlone) {
    Start({"--component", "warmup-ms=300", "--component", "flag.1=1"});
    // The time is taken before the warm-up starts, so the measured span includes all of it. The
    // lower bound of 250 ms leaves some room below the 300 ms set.
    const auto from = std::chrono::steady_clock::now();
    Say("COMPONENT lamp=4"); // warming up from now on
    EXPECT_TRUE(Check->TurnOnLampAndWaitTillStable(LAWarmup));
    EXPECT_GE(std::chrono::steady_clock::now() - from, std::chrono::milliseconds(250));
    const std::vector<std::string> sent = Commands();
    // Four commands are the least that make sense: reading the flag, cancelling the timer and two
    // polls. The check also protects the iterators used below.
    ASSERT_LE(4u, sent.size());
    EXPECT_EQ((std::vector<std::string>{"202 60 1", "100 13", "104 4"}), std::vector<std::string>(sent.begin(), sent.begin() + 3));
    // Polled more than once, nothing else in between, and the flag never written.
    EXPECT_TRUE(std::all_of(sent.begin() + 2, sent.end(), [](const std::string& c) { return c == "104 4"; }));
    // At most one poll per 500 ms of the check clock (5 ms here) while the lamp warms up for 300 ms.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
    // The polls are all commands but the first two. With 300 ms elapsed, at most 300 / 5 + 1 = 61
    // are allowed, the one being the poll made at once. The time is read after the commands were
    // collected, so a slow machine just loosens the bound.
    EXPECT_GE(elapsed.count() / 5 + 1, std::int64_t(sent.size() - 2));
    EXPECT_EQ((std::vector<std::string>{"Cancel lamp timer...", "Lamp warming up", ""}), Instructions());
    // The method returned after the warm-up had ended, so a fresh request now reports the lamp as
    // on.
    EXPECT_EQ(LAOn, Check->GetLampState());
}

TEST_F(CheckBase, ALampAlreadyOnIsWaitedForWithoutInstructionAndAnotherStateSendsNothingOfTheLamp) {
    Start({"--component", "lamp=5"});
    EXPECT_TRUE(Check->TurnOnLampAndWaitTillStable(LAOn));
    // A single 104 4 is enough because the lamp is already stable. The flag was 0 before, so
    // unlike in the test above it is set for the wait and restored afterwards.
    EXPECT_EQ((std::vector<std::string>{"202 60 1", "202 61 1 1", "100 13", "104 4", "202 61 1 0"}), Commands());
    EXPECT_EQ((std::vector<std::string>{"Cancel lamp timer...", ""}), Instructions());
    // Failure and unknown state return false without touching lamp or timer, but the flag is still
    // read, set and restored around them. That makes three commands for each of the two calls.
    EXPECT_FALSE(Check->TurnOnLampAndWaitTillStable(LAFailure));
    EXPECT_FALSE(Check->TurnOnLampAndWaitTillStable(UnknownState));
    // Only the flag was read, set and restored.
    const std::vector<std::string> sent = Commands();
    // The first five commands belong to the call with the lamp on and are skipped.
    EXPECT_EQ((std::vector<std::string>{"202 60 1", "202 61 1 1", "202 61 1 0", "202 60 1", "202 61 1 1", "202 61 1 0"}),
              std::vector<std::string>(sent.begin() + 5, sent.end()));
}

// A check that waits for the lamp on its worker, started at once.
class TLampCheck : public TVktCheckBase {
    TN_CLASS(TLampCheck, TVktCheckBase)
public:
    TLampCheck() : TVktCheckBase(44) {}
    // The worker runs this class's ExecuteCheck, so it has to be stopped here, while the derived
    // part still exists. Left to the base destructor, the worker could run on in an object that is
    // already half gone.
    ~TLampCheck() override { EndWorker(); }
    void InitCheck() override {
        inherited::InitCheck();
        // The check is started without a user's action, after the inherited part has set up its
        // state.
        AutoExecute();
    }
    void ExecuteCheck() override {
        inherited::ExecuteCheck();
        // The state is passed in directly, so the worker goes straight to the polling that this
        // test wants to interrupt.
        TurnOnLampAndWaitTillStable(LAWarmup);
    }
};

TEST_F(CheckBase, AWorkerWaitingForTheLampLeavesWhenTheCheckGoes) {
    Start({"--component", "warmup-ms=60000"});
    Say("COMPONENT lamp=4");
    auto check = std::make_unique<TLampCheck>();
    check->SetName("Probe");
    check->Resume();
    // Two polls prove that the worker is inside the waiting loop and not still on its way there.
    ASSERT_TRUE(WaitUntil([&] { return Sim->JournalLines("CMD 104 4").size() >= 2; }));
    EXPECT_EQ(idsRunning, check->CheckState());
    const auto from = std::chrono::steady_clock::now();
    check.reset(); // terminates and joins the worker
    // The warm-up would take 60 seconds, so returning within 5 shows that the wait is broken off
    // and not sat out.
    EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(5));
    const std::size_t polls = Sim->JournalLines("CMD 104 4").size();
    // 50 ms are about ten polling intervals at the shortened clock. An unchanged count after that
    // shows that the worker has really ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(polls, Sim->JournalLines("CMD 104 4").size());
}

TEST_F(CheckBase, AFailedSwitchOnRestoresTheFlag) {
    Start({"--component", "lamp=3", "--rnd", "104 3 2 0"});
    EXPECT_NE("", TnTest::MessageOf<Rtl::Exception>([&] { Check->TurnOnLampAndWaitTillStable(LAOff); }));
    const std::vector<std::string> sent = Commands();
    ASSERT_FALSE(sent.empty());
    // The restore is the last command although the method is left by an exception. The flag must
    // not stay set on the instrument when the switch-on fails.
    EXPECT_EQ("202 61 1 0", sent.back());
}

TEST_F(CheckBase, FiltersOfTheNewerSoftwareWithTheirMarkerLampAndScalingValues) {
    Start({"--app-version", "1.5.0.0", "--component", "ex-marker=4", "--component", "em-marker=5", "--component",
           "lamp-filter=3", "--component", "lamp-intensity=2500", "--component", "scaling=9000", "--component",
           "ref.2=77", "--component", "structure=1"});
    const TVktFilters& filters = Check->GetFiltersFromController();
    // The method returns a reference to the check's own set and not a copy, so a later read from
    // the controller changes what the caller holds.
    EXPECT_EQ(&Check->Filters(), &filters);
    EXPECT_EQ(1, filters.EepromStructureType);
    EXPECT_EQ(4, filters.ExMarkerDetectionFilterPos);
    EXPECT_EQ(5, filters.EmMarkerDetectionFilterPos);
    EXPECT_EQ(3, filters.LampIntensityFilterPos);
    EXPECT_EQ(2500, filters.LampMinIntensity);
    EXPECT_EQ(9000, filters.FluorScalingFactor);
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(450 + 40 * p, filters.GetExFilter(p).WaveLength()) << p;
        EXPECT_EQ(20 + p, filters.GetExFilter(p).BandWidth()) << p;
        // The factor was overridden for filter 2 alone. The others keep the simulator's 100 + 10 *
        // p, for instance 150 for filter 5, so a factor assigned to the wrong slot would be
        // noticed.
        EXPECT_EQ(p == 2 ? 77 : 100 + 10 * p, filters.GetExFilter(p).RefChannelFactor()) << p;
        EXPECT_EQ(-2000000 * (p + 1), filters.GetExFilter(p).GetFlatFieldParam(0)) << p;
        EXPECT_EQ(500 + 40 * p, filters.GetEmFilter(p).WaveLength()) << p;
        EXPECT_EQ(100000000 + 500000 * p, filters.GetEmFilter(p).GetFlatFieldParam(5)) << p;
    }
    // The structure type is asked for first, then the four general values, then the six excitation
    // and six emission filters: 1 + 4 + 12 = 17 commands.
    EXPECT_EQ((std::vector<std::string>{"3 1816", "3 1800", "3 1801", "3 1803", "3 1802", "3 1787 0", "3 1787 1",
                                        "3 1787 2", "3 1787 3", "3 1787 4", "3 1787 5", "3 1788 0", "3 1788 1",
                                        "3 1788 2", "3 1788 3", "3 1788 4", "3 1788 5"}),
              Commands());
}

TEST_F(CheckBase, FiltersOfTheOlderSoftwareTakeTheFixedMarkerAndLampPositions) {
    Start({"--app-version", "1.4.9", "--component", "ex-marker=4", "--component", "scaling=9000"});
    const TVktFilters& filters = Check->GetFiltersFromController();
    // The simulator was given 4 as the excitation marker, and 2 is reported: with software 1.4.9
    // the marker positions and the lamp filter are constants and are not read from the controller.
    EXPECT_EQ(2, filters.ExMarkerDetectionFilterPos);
    EXPECT_EQ(1, filters.EmMarkerDetectionFilterPos);
    EXPECT_EQ(1, filters.LampIntensityFilterPos);
    // The scaling factor of 9000 is not asked for either. It keeps the -1 from construction, as
    // the structure type keeps its 0.
    EXPECT_EQ(-1, filters.FluorScalingFactor);
    EXPECT_EQ(0, filters.EepromStructureType);
    EXPECT_EQ(530, filters.GetExFilter(2).WaveLength());
    EXPECT_EQ(700, filters.GetEmFilter(5).WaveLength());
    const std::vector<std::string> sent = Commands();
    // One general request and the twelve filters: 1 + 12 = 13.
    ASSERT_EQ(13u, sent.size());
    EXPECT_EQ("3 1802", sent[0]);
}

TEST_F(CheckBase, TheFilterSetIsNamedFromTheInstalledFilters) {
    std::string sets = "<FilterTypes>";
    for (const char* name : {"Other", "Installed"}) {
        sets += std::string("<Set name=\"") + name + "\">";
        for (int p = 0; p < 6; ++p) sets += "<ExFilter pos=\"" + std::to_string(p) + "\" value=\"" + std::to_string(450 + 40 * p) + "\"/>";
        for (int p = 0; p < 6; ++p) {
            // "Other" differs from the installed filters in the last emission value alone, 701
            // against 700. Accepting it would mean that not all twelve values are compared.
            const int value = std::string(name) == "Other" && p == 5 ? 701 : 500 + 40 * p;
            sets += "<EmFilter pos=\"" + std::to_string(p) + "\" value=\"" + std::to_string(value) + "\"/>";
        }
        sets += "</Set>";
    }
    std::ofstream(Dir.File("VKTFilterTypes.xml")) << sets << "</FilterTypes>";
    Start({"--app-version", "1.5.0.0"});
    EXPECT_EQ("Installed", Check->GetVKTFilterset());
    // The twelfth filter differs from every set.
    Say("COMPONENT em.5=702");
    // 702 matches neither the 700 of "Installed" nor the 701 of "Other". The changed answer also
    // shows that the filters are read from the controller again for this question.
    EXPECT_EQ("", Check->GetVKTFilterset());
    EXPECT_TRUE(Facade.Lines("alarm|").empty());
}

TEST_F(CheckBase, SoftwareVersionsOfTheNewerGeneration) {
    // The rows do not follow a simple "1.5 or later" rule: 2.5 counts as newer, but 2.0 does not,
    // although it is the higher version. A plain comparison of versions would break the last row.
    const std::pair<const char*, bool> rows[] = {{"1.5.0.0", true}, {"2.5", true}, {"1.4.9", false}, {"2.0", false}};
    for (const auto& [version, newer] : rows) {
        Access->SetActive(false);
        // The old simulator is removed before Start creates the next one. Assigning the new one
        // directly would construct it while the old one still runs on the same address.
        Sim.reset();
        Start({"--app-version", version});
        EXPECT_EQ(newer, Check->HasVKTIISoftwareVersion()) << version;
    }
}

TEST_F(CheckBase, TheNewerEepromTakesProgramOneZeroOneAndAStructure) {
    Start({"--component", "techinfo=1.01.0003", "--component", "structure=1"});
    EXPECT_TRUE(Check->HasVKTIIEEPROM());
    Say("COMPONENT structure=0");
    EXPECT_FALSE(Check->HasVKTIIEEPROM());
    Say("COMPONENT techinfo=1.02.0001");
    Say("COMPONENT structure=1");
    EXPECT_FALSE(Check->HasVKTIIEEPROM());
    // The program number is read with 3 1 and the structure with 3 1816. The third question ends
    // after the first of these, since 1.02 already rules the newer EEPROM out, which makes 2 + 2 +
    // 1 = 5 commands.
    EXPECT_EQ((std::vector<std::string>{"3 1", "3 1816", "3 1", "3 1816", "3 1"}), Commands());
}

TEST_F(CheckBase, AcquisitionsOutsideTheStorageShortAndFull) {
    Start({"--run", "--buffered", "EXP-7"});
    // Storage indexes run from 1 to 100 and address the array directly. The extra element makes
    // index 100 valid, and element 0 stays unused.
    TAcquisitionArray raw(MaxNumberOfAcquisitions + 1);
    // A packet is put into slot 1 beforehand so that the next checks can tell an untouched slot
    // from an emptied one.
    raw[1].reset(Rtl::New<TAcquisitionData>(1));
    TAcquisitionData* kept = raw[1].get();
    for (int index : {0, 101}) {
        EXPECT_FALSE(Check->GetAcquisition(index, raw, 96)) << index;
        EXPECT_EQ(1u, Facade.Lines("app|Probe: GetAcquisition(StorrageIndex=" + std::to_string(index) +
                                   "): Not enough memory for the data available.|CheckInfo|100").size());
    }
    // A refused index leaves the caller's packets alone. The pointer is good for this comparison
    // and no further: the next successful read replaces the packet it points to.
    EXPECT_EQ(kept, raw[1].get());
    // An index within 1 to 100 but beyond the caller's array is refused the same way.
    TAcquisitionArray small(3);
    // Three elements have the indexes 0 to 2, so 3 is the first one outside.
    EXPECT_FALSE(Check->GetAcquisition(3, small, 96));
    EXPECT_EQ(1u, Facade.Lines("app|Probe: GetAcquisition(StorrageIndex=3): Not enough memory").size());
    // The index is checked before the instrument is asked, so a refused call cannot lose a
    // buffered packet.
    EXPECT_TRUE(Commands().empty());

    // The oldest of three packets, then deleted.
    ASSERT_TRUE(Check->GetAcquisition(1, raw, 96));
    ASSERT_NE(nullptr, raw[1]);
    // This reference is valid until the next read into slot 1, which replaces or removes the
    // packet. The checks on it therefore have to stay above that call.
    const TAcquisitionData& packet = *raw[1];
    EXPECT_TRUE(packet.Validity);
    EXPECT_EQ("EXP-7", packet.ExperimentID);
    EXPECT_EQ(1, packet.ProgramNumber);
    EXPECT_EQ(1, packet.CycleNumber);
    EXPECT_EQ(6000, packet.Temperature);
    EXPECT_EQ(20, packet.IntegrationTime);
    EXPECT_EQ(5000, packet.ReferenceValue);
    EXPECT_EQ(96, packet.NumberOfSamples);
    ASSERT_EQ(96u, packet.Value.size());
    EXPECT_EQ(1013, packet.Value[0]);
    EXPECT_EQ(2248, packet.Value[95]);
    // The packet is fetched with 1103 and then deleted with 1102. The delete follows a complete
    // read, so a packet that could not be read stays on the instrument.
    EXPECT_EQ((std::vector<std::string>{"201 1103", "201 1102 0"}), Commands());

    // A reply too short for its header empties the slot and deletes nothing.
    Say("REPLY 1101 0\\n1\\n2", "REPLY 1101");
    // The doubled backslashes pass a backslash and an n to the simulator, so that the whole reply
    // fits on one spool line.
    EXPECT_FALSE(Check->GetAcquisition(1, raw, 96));
    EXPECT_EQ(nullptr, raw[1]);
    // A whole header with two wells where four are asked for; the same reply serves two wells.
    Say("REPLY 1101 0\\n1\\n0\\n0\\nEXP-8\\n1\\n1\\n1\\n0\\n6000\\n20999\\n5000\\n0\\n2\\n11\\n12", "REPLY 1101");
    // The reply's last three lines are the number of wells and the two values. Four wells are
    // asked for, so the packet is refused and the slot is empty afterwards, unlike with a refused
    // index, which keeps the old packet.
    EXPECT_FALSE(Check->GetAcquisition(1, raw, 4));
    EXPECT_EQ(nullptr, raw[1]);
    ASSERT_TRUE(Check->GetAcquisition(1, raw, 2));
    EXPECT_EQ("EXP-8", raw[1]->ExperimentID);
    EXPECT_EQ(20, raw[1]->IntegrationTime); // the fraction of 20.999 dropped
    EXPECT_EQ((std::vector<int>{11, 12}), raw[1]->Value);
    // The fixed reply is withdrawn so that the next reads get the simulator's own buffered packets
    // again.
    Say("UNREPLY 1101", "UNREPLY 1101");
    // After the first pair come three reads, for the short reply, for four wells and for two
    // wells. The last one succeeded, so a single delete follows.
    EXPECT_EQ((std::vector<std::string>{"201 1103", "201 1102 0", "201 1103", "201 1103", "201 1103", "201 1102 1"}),
              Commands());

    // Emptied: nothing to read.
    Check->DeleteAllAcquisitionPackets();
    // The index is valid, but the instrument has nothing left to give. The message differs from
    // that of a refused index, so the two failures can be told apart in the log.
    EXPECT_FALSE(Check->GetAcquisition(3, raw, 96));
    EXPECT_EQ(1u, Facade.Lines("app|Probe: Could not read acquisition 3|CheckInfo|100").size());
    // Emptying the buffer adds one read and one delete, with the argument 2. The failed read after
    // it adds one 1103 and no delete.
    EXPECT_EQ((std::vector<std::string>{"201 1103", "201 1102 0", "201 1103", "201 1103", "201 1103", "201 1102 1",
                                        "201 1103", "201 1102 2", "201 1103"}),
              Commands());
}

} // namespace VktCheckBaseTests
