// The component table and the descriptions read from the specification files: the component's own file, the
// common file its document names, missing files, missing parameters, names with quotes and looping chains. The
// command objects: ranges while setting and loading, Commands.ini sections, enumeration maps both ways, the reply
// header and its trace, responses of short replies, and the R&D exchange with the plate simulator.

#include "instrument/controller/IaSocket.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/Raises.h"
#include "platform/ui/uikit/TreeView.h"
#include "platform/testsupport/TempFolder.h"
#include "service/access/basic/BasicIA.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/workbench/commands/CmdFactory.h"
#include "service/workbench/commands/Command.h"
#include "service/workbench/commands/ControllerScripts.h"
#include "service/workbench/commands/GenericCmdScript.h"
#include "service/workbench/commands/ModuleScripts.h"
#include "service/workbench/commands/CompIdXML.h"
#include "service/workbench/commands/CtrlBlockThermoCyclerCmd.h"
#include "service/workbench/commands/CtrlCommonCmd.h"
#include "service/workbench/commands/CtrlDcMotorsCmd.h"
#include "service/workbench/commands/CtrlDetectionControlCmd.h"
#include "service/workbench/commands/CtrlRawdataReductionCmd.h"
#include "service/workbench/commands/GenericCmd.h"
#include "service/workbench/commands/ModuleBlockThermoCyclerCmd.h"
#include "service/workbench/commands/ModuleDataServerCmd.h"
#include "service/workbench/commands/ModuleDetectionCmd.h"
#include "service/workbench/commands/ModuleLampCmd.h"
#include "service/workbench/commands/ModuleLoadingCmd.h"
#include "service/workbench/commands/ModuleResourceServerCmd.h"
#include "service/workbench/commands/ModuleRunSequencerCmd.h"
#include "service/workbench/commands/ModuleScannerCmd.h"
#include "service/workbench/commands/SpecificationFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>

namespace CommandWorkbenchTests {

using namespace CommandWorkbench;

// The ids are not sorted, 102 stands after 110, so the order is compared row by row. A module such
// as 110 has no base file, a controller such as 3 names the common one, and an id without a row
// gives empty names instead of an error.
TEST(ComponentTable, RowsInTheirOrderAndLookUpsByTheFirstMatchingRow) {
    ASSERT_EQ(12u, CompIdToXMLMap.size());
    const std::vector<int> ids{1, 2, 3, 4, 100, 101, 104, 110, 102, 120, 201, 202};
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], CompIdToXMLMap[i].CompId);
    EXPECT_EQ("FoLoadingSpecification.xml", GetSpecFileName(110));
    EXPECT_EQ("", GetBaseSpecFileName(110));
    EXPECT_EQ("CtrlCommonSpecification.xml", GetBaseSpecFileName(3));
    EXPECT_EQ("CtrlDetectionControlSpecification.xml", GetSpecFileName(3));
    EXPECT_EQ("FoResourceServerSpecification.xml", GetSpecFileName(202));
    EXPECT_EQ("", GetSpecFileName(1000));
    EXPECT_EQ("", GetBaseSpecFileName(1000));
}

// Points the reader of specification files at a temporary folder for one test. The folder setting
// is shared by the whole process, so TearDown resets it before the folder goes. A test sees only
// the files it has written itself, which is what makes the missing-file cases possible.
class SpecFiles : public ::testing::Test {
protected:
    void SetUp() override { SetSpecificationFolder(Dir.Path().string()); }
    void TearDown() override { SetSpecificationFolder(""); }
    // The stream is a temporary that is destroyed at the end of the statement, so the file is
    // closed and complete before a reader opens it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(Dir.File(name)) << text; }
    struct TOut {
        std::string Command, Unit, Default, Param;
    };
    // The four texts start empty, so a field the look-up does not touch reads as empty in the
    // result.
    TOut Describe(int comp, int command, const std::string& param) {
        TOut o;
        GetDescriptionsFor(comp, command, param, o.Command, o.Unit, o.Default, o.Param);
        return o;
    }
    TnTest::TempFolder Dir;
};

// Controller 2 gets its own file with commands 7 and 9 and a common file with 1 and 9. Command 9
// stands in both, so the test can show that the search ends at the first file holding the command,
// even when the parameter is found only in the other one.
TEST_F(SpecFiles, TheOwnFileThenTheCommonFileAndWhatIsMissingStaysEmpty) {
    Write("CtrlDcMotorsSpecification.xml",
          R"(<Spec baseClassSpecification="CtrlCommonSpecification.xml">
  <Command id="7" name="MoveTo" description="Moves the motor">
    <CommandParameterList><P name="Speed" unit="mm/s" default="5" description="How fast"/><P name="Bare"/></CommandParameterList>
  </Command>
  <Command id="9" name="Stop" description="Stops"><CommandParameterList/></Command>
</Spec>)");
    Write("CtrlCommonSpecification.xml",
          R"(<Spec><Command id="1" name="GetVersion" description="The version">
  <CommandParameterList><X name="Part" unit="-" default="0" description="Which part"/></CommandParameterList></Command>
  <Command id="9" name="Stop" description="Common stop"><CommandParameterList><X name="Hard" unit="b" default="1" description="d"/></CommandParameterList></Command>
</Spec>)");
    TOut o = Describe(2, 7, "Speed");
    EXPECT_EQ("Moves the motor", o.Command);
    EXPECT_EQ("mm/s", o.Unit);
    EXPECT_EQ("5", o.Default);
    EXPECT_EQ("How fast", o.Param);
    // Found only in the common file.
    o = Describe(2, 1, "Part");
    EXPECT_EQ("The version", o.Command);
    EXPECT_EQ("Which part", o.Param);
    // In the own file without the parameter: the common file's description of it is not taken.
    o = Describe(2, 9, "Hard");
    EXPECT_EQ("Stops", o.Command);
    EXPECT_EQ("", o.Unit);
    EXPECT_EQ("", o.Default);
    EXPECT_EQ("", o.Param);
    // Missing attributes keep what the caller passed; a command no file holds changes nothing.
    std::string command = "c", unit = "u", def = "d", param = "p";
    // The parameter Bare has nothing but a name. The command text is therefore replaced, while
    // "u", "d" and "p" stay, which tells an attribute that is absent from one that is empty.
    GetDescriptionsFor(2, 7, "Bare", command, unit, def, param);
    EXPECT_EQ("Moves the motor", command);
    EXPECT_EQ("u", unit);
    EXPECT_EQ("p", param);
    GetDescriptionsFor(2, 55, "Speed", command, unit, def, param);
    EXPECT_EQ("Moves the motor", command);
    EXPECT_EQ("d", def);
    // A quote in the name is a name, not a part of the query.
    o = Describe(2, 7, "x' or '1'='1");
    // Taken as part of the query, the text would be true for every parameter and Speed would come
    // back with its description. The command itself is still found, so only the parameter texts
    // stay empty.
    EXPECT_EQ("Moves the motor", o.Command);
    EXPECT_EQ("", o.Param);
}

// Sorts failures from quiet endings. A file that is absent, an id without a file, broken XML and a
// named but absent base file all raise an error that names the file; a chain of base files that
// returns to a name already visited just ends with nothing found.
TEST_F(SpecFiles, FilesThatCannotBeReadAndLoopingChains) {
    EXPECT_EQ("Loading FoLampSpecification.xml failed!",
              TnTest::MessageOf<ECommandSpecification>([&] { Describe(104, 1, "x"); }));
    // An id without a table row has an empty file name, hence the two blanks in the message.
    EXPECT_EQ("Loading  failed!", TnTest::MessageOf<ECommandSpecification>([&] { Describe(1000, 1, "x"); }));
    // The element is not closed, so the file exists but is no well-formed XML; the message is the
    // same as for a missing file.
    Write("FoLampSpecification.xml", "<Spec><Command id='1'");
    EXPECT_EQ("Loading FoLampSpecification.xml failed!",
              TnTest::MessageOf<ECommandSpecification>([&] { Describe(104, 1, "x"); }));
    // The common file is named but absent.
    Write("CtrlBlockThermoCyclerSpecification.xml", R"(<Spec baseClassSpecification="CtrlCommonSpecification.xml"/>)");
    // The message names the common file, not the controller's own: the own file was read, lacks
    // the command, and the error arises on the way to its base.
    EXPECT_EQ("Loading CtrlCommonSpecification.xml failed!",
              TnTest::MessageOf<ECommandSpecification>([&] { Describe(1, 1, "x"); }));
    // Two files naming each other: the search ends at the first name met twice.
    Write("CtrlBlockThermoCyclerSpecification.xml", R"(<Spec baseClassSpecification="CtrlCommonSpecification.xml"/>)");
    Write("CtrlCommonSpecification.xml", R"(<Spec baseClassSpecification="CtrlBlockThermoCyclerSpecification.xml"/>)");
    TOut o = Describe(1, 1, "x");
    EXPECT_EQ("", o.Command);
    // The shortest loop is a file that names itself as its base.
    Write("FoScannerSpecification.xml", R"(<Spec baseClassSpecification="FoScannerSpecification.xml"/>)");
    EXPECT_EQ("", Describe(120, 1, "x").Command);
}

// Goes the whole way round: the files are written from the command tables and then read back by
// the same look-up the other tests use. A change in the wording of either side shows up here, as
// does a default shown by number instead of by member name.
TEST_F(SpecFiles, TheFilesMadeFromTheTablesDescribeTheirCommandsAndArgumentsAndTheCommonOnesThroughTheBase) {
    const std::vector<std::string> written = WriteSpecificationFiles(Dir.Path().string());
    // One file for each component row, and the common file on top.
    EXPECT_EQ(written.size(), CompIdToXMLMap.size() + 1);
    // An integer argument: its range and default.
    TOut led = Describe(2, 4196, "BitPattern");
    EXPECT_EQ(led.Command, "SetLEDPort (command 4196). The reply carries no values.");
    EXPECT_EQ(led.Default, "0");
    EXPECT_EQ(led.Param, "An integer from 0 to 255.");
    EXPECT_EQ(led.Unit, "");
    // An enumeration: its members, the default by name.
    TOut colour = Describe(2, 5376, "LEDColor");
    EXPECT_EQ(colour.Default, "TNDark");
    EXPECT_EQ(colour.Param,
              "One of TNDark, TNGreen, TNRed, TNGreenFlashing, TNRedFlashing, TNOrange, TNOrangeFlashing.");
    // A controller's common command comes from the common file its own names as base; a module has its own only.
    TOut queue = Describe(3, 2, "QueueNr");
    EXPECT_EQ(queue.Command,
              "QueueStatus (command 2). The reply carries Stopped, StopNbr, ActiveCnt, Delay, NextCmd, NextPNR.");
    EXPECT_EQ(queue.Param, "An integer from 1 to 8.");
    // Number 2 is QueueStatus for a controller but SwitchOff for the lamp module. The lamp's file
    // names no base, so QueueNr is not picked up from the common file.
    TOut lamp = Describe(104, 2, "QueueNr");
    EXPECT_EQ(lamp.Command, "SwitchOff (command 2). The reply carries no values.");
    EXPECT_EQ(lamp.Param, "") << "an argument the command does not have";
}

// Reads the shipped files, not freshly made ones, and compares them with the tables in the
// program. A row that is added, renumbered or renamed fails here until the files are written
// again.
TEST(ShippedSpecFiles, EveryCommandOfEveryTableIsDescribedInTheFilesBesideThePrograms) {
    SetSpecificationFolder("");
    for (const TComponentEntry& component : Components())
        for (const TCmdDef& row : component.Table().Rows()) {
            std::string command, unit, defaultValue, param;
            // Only the first argument's name is asked for. A command without arguments asks for an
            // empty name, and its parameter text is then not checked.
            ASSERT_NO_THROW(GetDescriptionsFor(component.Id, row.Nr, row.Args.empty() ? "" : row.Args[0].Name,
                                               command, unit, defaultValue, param))
                << component.NodeText;
            // rfind from position 0 can match only at the very start, so this demands that the
            // description begins with the command's name.
            EXPECT_EQ(command.rfind(row.Name + " (command ", 0), 0u) << component.NodeText << " " << row.Name;
            if (!row.Args.empty()) {
                EXPECT_FALSE(param.empty()) << component.NodeText << " " << row.Name;
            }
        }
}

// ---- command objects

enum class TEEventState { esOff, esOn, esUnchanged };
// The texts must follow the order of the enumeration, because they are what Commands.ini stores
// for a value: State=esUnchanged, not State=2.
TN_ENUM_TYPEINFO(TEEventState, "TEEventState", {"esOff", "esOn", "esUnchanged"})

// A component's base class: its one wire enumeration is not sent as its ordinal.
constexpr std::int32_t EEventStateEnumMap[] = {0, 1, 255};
// The entry is found by its exact type name, and the map is then indexed by ordinal: esUnchanged,
// ordinal 2, has the wire value 255.
constexpr TEnumMapEntry kProbeMaps[] = {{"TEEventState", EEventStateEnumMap}};

// Gives derived commands their enumeration conversions. Both overrides search kProbeMaps, so a
// type name that is not listed there raises, as does a value outside the map.
class TProbeBaseCmd : public TCommand {
    TN_CLASS(TProbeBaseCmd, TCommand)
public:
    using TCommand::TCommand;
    TProbeBaseCmd() : TCommand() {}
    // Explicit means the number on the wire and implicit the ordinal: 2 becomes 255 here, and the
    // next function turns 255 back into 2.
    std::int32_t ConvertToExplicitOrdEnum(std::string_view type, std::int32_t ord) override {
        return ExplicitOrdByMaps(kProbeMaps, type, ord);
    }
    std::int32_t ConvertToImplicitOrdEnum(std::string_view type, std::int32_t value) override {
        return ImplicitOrdByMaps(kProbeMaps, type, value);
    }
};

// Command 7 with a queue (1..8), a target temperature (2000..12000), an offset that may be negative and an
// enumeration.
class TProbeCmd : public TProbeBaseCmd {
    TN_CLASS(TProbeCmd, TProbeBaseCmd)
public:
    TProbeCmd() : TProbeCmd(nullptr, 1, "Probe") {}
    // The setters check ranges in the constructor too, so the starting values must lie inside
    // them. Queue is not set here and stays at 0, outside its range of 1 to 8, until a test sets
    // or loads it.
    TProbeCmd(Rtl::TComponent* owner, std::int32_t comp, const std::string& name) : TProbeBaseCmd(owner, comp, 7, name) {
        SetTarget(9500);
        SetOffset(-5);
    }
    // The order of the properties is the order of the lines in the section of Commands.ini, after
    // Name and Tag. State is published as a plain member without a setter, so no range check
    // applies to it.
    static const Rtl::TPropertyTable& PublishedProperties() {
        static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TProbeCmd>()
                                                     .Property("Queue", &TProbeCmd::Queue, &TProbeCmd::SetQueue)
                                                     .Property("Target", &TProbeCmd::Target, &TProbeCmd::SetTarget)
                                                     .Property("Offset", &TProbeCmd::Offset, &TProbeCmd::SetOffset)
                                                     .Property("State", &TProbeCmd::State)
                                                     .Build();
        return table;
    }
    // Saving comes before sending, so the parameters are kept even when the send raises. State is
    // converted to its wire value; the three integers go out as they are. The last argument,
    // false, leaves an installed reply handler in place.
    std::int32_t Execute() override {
        Save();
        return ExecuteCmd(7, "%d\n%d\n%d\n%d\n",
                          {FQueue, FTarget, FOffset, ConvertToExplicitOrdEnum("TEEventState", std::int32_t(State))},
                          false);
    }
    std::int32_t Queue() const { return FQueue; }
    // CheckRange either returns the value or raises before the assignment, so a refused value
    // leaves the field alone. While the command loads, it returns the minimum instead of raising.
    void SetQueue(std::int32_t v) { FQueue = CheckRange(v, 1, 8); }
    std::int32_t Target() const { return FTarget; }
    void SetTarget(std::int32_t v) { FTarget = CheckRange(v, 2000, 12000); }
    std::int32_t Offset() const { return FOffset; }
    void SetOffset(std::int32_t v) { FOffset = CheckRange(v, -1000, 1000); }
    TEEventState State = TEEventState::esOff;

private:
    std::int32_t FQueue = 0, FTarget = 0, FOffset = 0;
};

// Command 1 without arguments.
class TTechInfoCmd : public TProbeBaseCmd {
    TN_CLASS(TTechInfoCmd, TProbeBaseCmd)
public:
    TTechInfoCmd() : TProbeBaseCmd(nullptr, 1, 1, "TechInfo") {}
    std::int32_t Execute() override {
        Save();
        // With an empty format only the sequence id, the component id and the command number go
        // out.
        return ExecuteCmd(1, "", {}, false);
    }
};

// The probe's reply: a count, the state through its map and a text.
class TProbeResp : public TCmdResp {
    TN_CLASS(TProbeResp, TCmdResp)
public:
    // The state is read into an integer first, since the line holds a wire value: 255 has to
    // become ordinal 2. A missing line or a number outside the map raises in the constructor, so
    // no half-filled response comes into being.
    TProbeResp(const TExeRunRespRec& rec, const std::string& text) : TCmdResp(rec) {
        std::int32_t state = 0;
        CXControls::StringManipulation::ExtractFix(text, "%d\n%d\n%s\n", {Count, state, Text});
        State = TEEventState(ConvertEnum(state, EEventStateEnumMap));
    }
    std::int32_t Count = 0;
    TEEventState State = TEEventState::esOff;
    std::string Text;
};

// A reply of one text value.
class TNameResp : public TCmdResp {
    TN_CLASS(TNameResp, TCmdResp)
public:
    // A single text value may be missing: an empty reply gives an empty Text, where an integer
    // value would raise.
    TNameResp(const TExeRunRespRec& rec, const std::string& text) : TCmdResp(rec) {
        CXControls::StringManipulation::ExtractFix(text, "%s\n", {Text});
    }
    std::string Text;
};

// Checks the condition every 5 ms, up to 1000 times with the default limit, and once more at the
// end, so a condition that comes true during the last sleep still counts.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    for (int i = 0; i < ms / 5 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// Commands.ini in a folder of the test's, and the shared access object with its traces recorded.
class Commands : public ::testing::Test {
protected:
    // Sends Commands.ini into the test's folder and hooks the trace of the access object. That
    // object is the one the commands send through, so what a test sees there comes from the
    // command code itself and not from a copy made for the test.
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Dir.Path().string());
        Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
        // The trace event belongs to the implementation class and not to the interface, hence the
        // cast. The plain pointer lives only as long as Access holds the object.
        Basic = dynamic_cast<BasicDeviceAccess::TBasicIA*>(Access.get());
        ASSERT_NE(nullptr, Basic);
        // Text, id and level become one string with bars between them, so a test can compare a
        // whole trace entry at once. The lock is needed because entries may arrive on another
        // thread than the test's.
        Basic->OnAddTraceEntry = [this](Rtl::TDateTime, const std::string& text, const std::string& id, std::int32_t level) {
            std::lock_guard<std::mutex> g(Lock);
            Traces.push_back(text + "|" + id + "|" + std::to_string(level));
        };
    }
    // The order matters. The connection is closed first, then the hook is removed, since it
    // captures this fixture, and only then is the reference dropped, because Basic points into the
    // object it holds. The settings folder is reset last.
    void TearDown() override {
        Access->SetActive(false);
        Basic->OnAddTraceEntry = nullptr;
        Access = nullptr;
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
    }
    // Starts the simulator with these switches and brings the shared object online.
    void Connect(const std::vector<std::string>& args = {}) {
        Sim = std::make_unique<ControllerTestKit::ChannelSim>(Ip, Dir.File("spool"), args);
        Access->SetInstrIPAddress(Ip);
        Access->SetActive(true);
        // The connection comes up on its own time. A command sent before it is online would raise,
        // so the tests start only once this holds.
        ASSERT_TRUE(WaitUntil([&] { return Access->IsOnline(); }));
    }
    // Returns copies made under the lock, so the caller can compare them while further entries
    // arrive. A prefix such as "CmdResp" or "ExeCmd" separates replies from sent commands.
    std::vector<std::string> Traced(const std::string& prefix) {
        std::lock_guard<std::mutex> g(Lock);
        std::vector<std::string> r;
        for (const auto& t : Traces)
            if (t.rfind(prefix, 0) == 0) r.push_back(t);
        return r;
    }
    // Reads the file anew on each call. A file that has not been written yet gives an empty text.
    std::string Ini() {
        std::ifstream in(Dir.File(kCommandsIni));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    TnTest::TempFolder Dir;
    const std::string Ip = ControllerTestKit::LoopbackAddress();
    std::unique_ptr<ControllerTestKit::ChannelSim> Sim;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> Access;
    BasicDeviceAccess::TBasicIA* Basic = nullptr;
    // Guards Traces, which the hook fills and Traced reads.
    std::mutex Lock;
    std::vector<std::string> Traces;
};

// The same range check has two modes. While a property is being set, a value outside raises and
// the old one stays; while a command loads, the value is replaced by the minimum, so a damaged
// Commands.ini still gives a command that can be used. The second half checks that the raising
// mode is back after each load.
TEST_F(Commands, RangesHoldWhileSettingAndGiveTheirMinimumWhileLoading) {
    Rtl::TOwned<TProbeCmd> cmd = Rtl::NewOwned<TProbeCmd>();
    EXPECT_EQ(5, cmd->CheckRange(5, 1, 8));
    EXPECT_EQ(1, cmd->CheckRange(1, 1, 8));
    EXPECT_EQ(8, cmd->CheckRange(8, 1, 8));
    EXPECT_EQ("Value must be between 1 and 8.", TnTest::MessageOf<Rtl::ERangeError>([&] { cmd->CheckRange(9, 1, 8); }));
    EXPECT_EQ("Value must be between 1 and 8.", TnTest::MessageOf<Rtl::ERangeError>([&] { cmd->CheckRange(0, 1, 8); }));
    // A rejected value leaves the property as it was.
    cmd->SetQueue(3);
    EXPECT_THROW(cmd->SetQueue(9), Rtl::ERangeError);
    EXPECT_EQ(3, cmd->Queue());
    EXPECT_EQ("Value must be between -1000 and 1000.",
              TnTest::MessageOf<Rtl::ERangeError>([&] { cmd->SetOffset(-1001); }));
    EXPECT_EQ(-5, cmd->Offset());
    // No section yet: 0 where the range admits it, else the minimum; the first member; constructor values lost.
    EXPECT_EQ("", Ini());
    // Target loses its 9500: 0 lies outside 2000 to 12000, so it becomes 2000. Offset loses its
    // -5: 0 lies inside -1000 to 1000 and is kept, not replaced by -1000.
    cmd->Load();
    // Loading switches the raising check off for its own duration; it must be on again for the
    // setters that follow.
    EXPECT_TRUE(cmd->RangeCheck());
    EXPECT_EQ(1, cmd->Queue());
    EXPECT_EQ(2000, cmd->Target());
    EXPECT_EQ(0, cmd->Offset());
    EXPECT_EQ(TEEventState::esOff, cmd->State);
    // Stored values outside their ranges: the minimum, also above the maximum; an unknown member: the first.
    std::ofstream(Dir.File(kCommandsIni)) << "[Component Id: 1, Probe]\n_Version=0\nQueue=9\nTarget=13000\n"
                                            "Offset=-7\nState=esNowhere\n";
    cmd->State = TEEventState::esOn;
    cmd->Load();
    EXPECT_EQ(1, cmd->Queue());
    EXPECT_EQ(2000, cmd->Target());
    EXPECT_EQ(-7, cmd->Offset());
    EXPECT_EQ(TEEventState::esOff, cmd->State);
    EXPECT_TRUE(cmd->RangeCheck());
    EXPECT_THROW(cmd->SetQueue(9), Rtl::ERangeError);
}

// The section is named after the component id and the name given to the constructor. Renaming the
// object with SetName changes only the Name line inside the section, so a command still finds its
// values after it has been renamed.
TEST_F(Commands, ParametersKeepTheirSectionInCommandsIni) {
    Rtl::TOwned<TProbeCmd> cmd = Rtl::NewOwned<TProbeCmd>(nullptr, 3, "Probe");
    EXPECT_EQ("Component Id: 3, Probe", cmd->SectionName());
    EXPECT_EQ(3, cmd->GetComponentId());
    EXPECT_EQ(7, cmd->GetCommandId());
    EXPECT_EQ("Probe", cmd->GetName());
    cmd->SetName("ProbeNode");
    cmd->Tag = 12;
    cmd->SetQueue(4);
    cmd->SetOffset(-300);
    cmd->State = TEEventState::esUnchanged;
    cmd->Save();
    const std::string ini = Ini();
    for (const char* line : {"[Component Id: 3, Probe]", "_Version=0", "Name=ProbeNode", "Tag=12", "Queue=4",
                             "Target=9500", "Offset=-300", "State=esUnchanged"})
        EXPECT_NE(std::string::npos, ini.find(line)) << line << " in " << ini;
    // Comparing positions shows the published order: Name, Tag, then the command's own properties.
    EXPECT_LT(ini.find("Name="), ini.find("Tag="));
    EXPECT_LT(ini.find("Tag="), ini.find("Queue="));
    // Another command of the same component has a section of its own; the values come back.
    Rtl::NewOwned<TTechInfoCmd>()->Save();
    // The new object starts with the constructor's values, so a queue of 4 and an offset of -300
    // can only have come from the file.
    Rtl::TOwned<TProbeCmd> again = Rtl::NewOwned<TProbeCmd>(nullptr, 3, "Probe");
    again->Load();
    EXPECT_EQ("ProbeNode", again->Name());
    EXPECT_EQ(12, again->Tag);
    EXPECT_EQ(4, again->Queue());
    EXPECT_EQ(-300, again->Offset());
    EXPECT_EQ(TEEventState::esUnchanged, again->State);
    EXPECT_NE(std::string::npos, Ini().find("[Component Id: 1, TechInfo]"));
}

// Covers both directions and the two kinds of failure. An unknown type name, or an ordinal outside
// the map, gives a message with the type and the value; a wire value without an entry gives the
// shorter one with "ord".
TEST_F(Commands, EnumerationsConvertBothWaysThroughTheirMaps) {
    Rtl::TOwned<TProbeCmd> cmd = Rtl::NewOwned<TProbeCmd>();
    EXPECT_EQ(255, cmd->ConvertToExplicitOrdEnum("TEEventState", 2));
    EXPECT_EQ(0, cmd->ConvertToExplicitOrdEnum("TEEventState", 0));
    EXPECT_EQ(2, cmd->ConvertToImplicitOrdEnum("TEEventState", 255));
    EXPECT_EQ(1, cmd->ConvertToImplicitOrdEnum("TEEventState", 1));
    EXPECT_EQ("Converting enum TEEventState, value 3 failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { cmd->ConvertToExplicitOrdEnum("TEEventState", 3); }));
    EXPECT_EQ("Converting enum TEEventState, value -1 failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { cmd->ConvertToExplicitOrdEnum("TEEventState", -1); }));
    // Type names are compared exactly.
    EXPECT_EQ("Converting enum teeventstate, value 1 failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { cmd->ConvertToExplicitOrdEnum("teeventstate", 1); }));
    EXPECT_EQ("Converting enum TEOther, value 255 failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { cmd->ConvertToImplicitOrdEnum("TEOther", 255); }));
    // The type is known and only the value has no entry, so the error comes from the search in the
    // map. 2 is a valid ordinal, but the wire values are 0, 1 and 255.
    EXPECT_EQ("Converting enum (ord = 2) failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { cmd->ConvertToImplicitOrdEnum("TEEventState", 2); }));
    // The base knows no enumeration.
    Rtl::TOwned<TCommand> base = Rtl::NewOwned<TCommand>(nullptr, 1, 9, "Base");
    EXPECT_EQ("Converting enum TEEventState, value 0 failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { base->ConvertToExplicitOrdEnum("TEEventState", 0); }));
    EXPECT_EQ("Converting enum TEEventState, value 0 failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { base->ConvertToImplicitOrdEnum("TEEventState", 0); }));
    // The base class has nothing of its own to send, so calling its Execute is an assertion
    // failure.
    EXPECT_THROW(base->Execute(), Rtl::EAssertionFailed);
    // ConvertEnum: the first equal entry up to the last index.
    constexpr std::int32_t twice[] = {4, 7, 7, 9};
    // The third parameter is the last index to look at, not a count. With 3 the 9 at the end is
    // found; with 2 it is out of reach, and with -1 no entry is looked at. The doubled 7 shows
    // that the lower index wins.
    EXPECT_EQ(1, ConvertEnum(7, twice, 3));
    EXPECT_EQ(3, ConvertEnum(9, twice, 3));
    EXPECT_EQ("Converting enum (ord = 9) failed.", TnTest::MessageOf<Rtl::EConvertError>([&] { ConvertEnum(9, twice, 2); }));
    EXPECT_EQ("Converting enum (ord = 4) failed.", TnTest::MessageOf<Rtl::EConvertError>([&] { ConvertEnum(4, twice, -1); }));
}

// The header has four lines in a fixed order: result, sequence id, component id, command number.
// ExtractCommonResp takes them off the text and leaves the value lines for the response classes.
// The cases also fix the order of its steps: parse, then trace, then raise if the result is not 0.
TEST_F(Commands, TheReplyHeaderIsParsedTracedAndChecked) {
    // A failing result: the error holds the whole trace text, which was traced before.
    std::string text = "3\n17\n1\n2\n";
    TExeRunRespRec rec;
    const std::string trace = "CmdResp -> Result: cerParamNotInRange, SeqId: 17, CompId: 1, CmdNr: 0x0002 (2)";
    EXPECT_EQ("Command failed:\n" + trace, TnTest::MessageOf<Rtl::Exception>([&] { ExtractCommonResp(text, rec); }));
    EXPECT_EQ((std::vector<std::string>{trace + "|IOSystem|50"}), Traced("CmdResp"));
    // The record is filled before the error is raised, so the caller can still tell which command
    // failed.
    EXPECT_EQ(3, rec.result);
    EXPECT_EQ(17, rec.SeqId);
    EXPECT_EQ(2, rec.cmdNr);
    // A done reply leaves its value lines; the trace shows them.
    text = "0\n4\n101\n4660\n12\n255\nabc\n";
    ExtractCommonResp(text, rec);
    EXPECT_EQ("12\n255\nabc\n", text);
    // 4660 is 0x1234, so the two forms of the command number in the trace cannot be mistaken for
    // each other.
    EXPECT_EQ(4660, rec.cmdNr);
    EXPECT_EQ(101, rec.componentId);
    EXPECT_EQ("CmdResp -> Result: cerDone, SeqId: 4, CompId: 101, CmdNr: 0x1234 (4660), Arguments: 12\n255\nabc\n|IOSystem|50",
              Traced("CmdResp").back());
    Rtl::TOwned<TProbeResp> resp = Rtl::NewOwned<TProbeResp>(rec, text);
    EXPECT_EQ(12, resp->Count);
    // The 255 in the second value line has gone through the map and is now ordinal 2.
    EXPECT_EQ(TEEventState::esUnchanged, resp->State);
    EXPECT_EQ("abc", resp->Text);
    EXPECT_EQ(TCommonExeRunResp::cerDone, resp->CommonResp()->Result);
    EXPECT_EQ(4, resp->CommonResp()->SeqId);
    EXPECT_EQ(101, resp->CommonResp()->ComponentId);
    EXPECT_EQ(4660, resp->CommonResp()->CmdNr);
    // Only the result line: the other fields keep their values, integer values fail, one text value is empty.
    rec = TExeRunRespRec{9, 5, 6, 7};
    // The record holds 5, 6 and 7 from before in its sequence id, component id and command number.
    // A header of one line overwrites the result alone, and the trace shows only what the text
    // really contained.
    text = "0";
    ExtractCommonResp(text, rec);
    EXPECT_EQ("", text);
    EXPECT_EQ(0, rec.result);
    EXPECT_EQ(5, rec.SeqId);
    EXPECT_EQ(6, rec.componentId);
    EXPECT_EQ(7, rec.cmdNr);
    EXPECT_EQ("CmdResp -> Result: cerDone|IOSystem|50", Traced("CmdResp").back());
    EXPECT_THROW(Rtl::NewOwned<TProbeResp>(rec, text), Rtl::EConvertError);
    EXPECT_EQ("", Rtl::NewOwned<TNameResp>(rec, text)->Text);
    // A value outside its map.
    EXPECT_EQ("Converting enum (ord = 7) failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { Rtl::NewOwned<TProbeResp>(rec, "1\n7\nx\n"); }));
    // A header line that is no number fails before anything is traced.
    const std::size_t traced = Traced("CmdResp").size();
    text = "0\nseventeen\n1\n2\n";
    EXPECT_THROW(ExtractCommonResp(text, rec), Rtl::EConvertError);
    EXPECT_EQ(traced, Traced("CmdResp").size());
    // A result no member names still fails.
    text = "12\n1\n";
    // A result without a name appears as its number. The text ends after the sequence id and so
    // does the trace, although the record still holds a component and a command number from
    // earlier.
    EXPECT_EQ("Command failed:\nCmdResp -> Result: 12, SeqId: 1",
              TnTest::MessageOf<Rtl::Exception>([&] { ExtractCommonResp(text, rec); }));
}

// Fixes the exact text on the wire: after the message number come the sequence id, the component
// id, the command number and then the arguments, each closed by a line feed. The journal shows a
// line feed as a backslash and an n, so the expected strings are written that way, while the trace
// holds real line feeds.
TEST_F(Commands, CommandTextsGoOutAsExeRun1000AndAreTraced) {
    Connect();
    Rtl::TOwned<TProbeCmd> cmd = Rtl::NewOwned<TProbeCmd>();
    cmd->SetQueue(2);
    cmd->SetOffset(-1000);
    cmd->State = TEEventState::esUnchanged;
    const std::int32_t seq = cmd->Execute();
    EXPECT_GE(seq, 1);
    Rtl::TOwned<TTechInfoCmd> info = Rtl::NewOwned<TTechInfoCmd>();
    const std::int32_t infoSeq = info->Execute();
    // Two different command objects draw their sequence ids from the same source, so the second is
    // one higher. The first value itself depends on what ran before, hence only a lower bound for
    // it.
    EXPECT_EQ(seq + 1, infoSeq);
    // The simulator keeps the journal and is served apart from this thread, so both entries are
    // awaited before they are read.
    ASSERT_TRUE(Sim->WaitFor("EXERUN 1000", 2));
    const auto sent = Sim->JournalLines("EXERUN 1000");
    EXPECT_EQ("EXERUN 1000 " + std::to_string(seq) + "\\n1\\n7\\n2\\n9500\\n-1000\\n255\\n", sent[0]);
    EXPECT_EQ("EXERUN 1000 " + std::to_string(infoSeq) + "\\n1\\n1\\n", sent[1]);
    EXPECT_EQ((std::vector<std::string>{
                  "ExeCmd -> Probe, MsgNr: 1000, SeqId: " + std::to_string(seq) +
                      ", CompId: 1, CmdNr: 0x0007 (7), Arguments: 2\n9500\n-1000\n255\n|IOSystem|50",
                  "ExeCmd -> TechInfo, MsgNr: 1000, SeqId: " + std::to_string(infoSeq) +
                      ", CompId: 1, CmdNr: 0x0001 (1), Arguments: |IOSystem|50"}),
              Traced("ExeCmd"));
    // Every execution keeps what it sent.
    EXPECT_NE(std::string::npos, Ini().find("Offset=-1000"));
    // The replies: header and no values.
    std::string reply = GetRespStr(infoSeq, 5);
    // A command for which no reply was scripted is answered with result 0 and its own header.
    EXPECT_EQ("0\n" + std::to_string(infoSeq) + "\n1\n1\n", reply);
}

TEST_F(Commands, RepliesComeBySequenceIdWithTheirValuesDelaysFailuresAndTimeOuts) {
    // A switch describes one reply: component, command, result, delay in milliseconds, then the
    // value lines joined by a written backslash and n. Here component 1 answers after 300 ms,
    // component 2 at once with result 6, which is the busy one, and component 3, with a delay of
    // -1, not at all.
    Connect({"--rnd", "1 7 0 300 5\\n255\\nhello", "--rnd", "2 7 6 0", "--rnd", "3 7 0 -1"});
    Rtl::TOwned<TProbeCmd> cmd = Rtl::NewOwned<TProbeCmd>();
    // The clear-handler flag leaves the reply queued for the wait although a handler was installed.
    std::atomic<int> handled{0};
    Access->SetOnExeRunChannelData([&](void*, void*, std::uint32_t, const std::string&) { ++handled; });
    const std::int32_t seq = cmd->ExecuteCmd(7, "%d\n", {3}, true);
    const auto before = std::chrono::steady_clock::now();
    std::string text = GetRespStr(seq, 5);
    // The clock starts after the send, so part of the 300 ms may already have passed; 250 leaves
    // room for that.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(250)); // held back 300 ms
    EXPECT_EQ(0, handled.load());
    TExeRunRespRec rec;
    ExtractCommonResp(text, rec);
    EXPECT_EQ(seq, rec.SeqId);
    EXPECT_EQ(1, rec.componentId);
    EXPECT_EQ(7, rec.cmdNr);
    Rtl::TOwned<TProbeResp> resp = Rtl::NewOwned<TProbeResp>(rec, text);
    EXPECT_EQ(5, resp->Count);
    EXPECT_EQ(TEEventState::esUnchanged, resp->State);
    EXPECT_EQ("hello", resp->Text);
    // Without the flag the installed handler takes the reply (the R&D page's way).
    Access->SetOnExeRunChannelData([&](void*, void*, std::uint32_t, const std::string&) { ++handled; });
    // Execute passes false for the clear-handler flag, so this reply goes to the handler and is
    // not left for a wait.
    cmd->Execute();
    EXPECT_TRUE(WaitUntil([&] { return handled.load() == 1; }));
    Access->SetOnExeRunChannelData(nullptr);
    // A busy instrument: the reply fails with its trace.
    Rtl::TOwned<TProbeCmd> busy = Rtl::NewOwned<TProbeCmd>(nullptr, 2, "Probe");
    const std::int32_t busySeq = busy->Execute();
    // The Execute in between took one sequence id, hence two more than the first command.
    EXPECT_EQ(seq + 2, busySeq);
    text = GetRespStr(busySeq, 5);
    EXPECT_EQ("Command failed:\nCmdResp -> Result: cerInstrumentBusy, SeqId: " + std::to_string(busySeq) +
                  ", CompId: 2, CmdNr: 0x0007 (7)",
              TnTest::MessageOf<Rtl::Exception>([&] { ExtractCommonResp(text, rec); }));
    // Never answered: the access layer's time-out with the order's sequence id.
    Rtl::TOwned<TProbeCmd> silent = Rtl::NewOwned<TProbeCmd>(nullptr, 3, "Probe");
    const std::int32_t silentSeq = silent->Execute();
    // Only the end of the message is compared, since its beginning belongs to the access layer.
    // The sequence id in it lets the user match the time-out to a command.
    const std::string timeout = TnTest::MessageOf<ControllerAccess::EIaSocketTimeoutError>([&] { GetRespStr(silentSeq, 1); });
    const std::string suffix = ". Command SeqId = " + std::to_string(silentSeq) + ".";
    ASSERT_GT(timeout.size(), suffix.size());
    EXPECT_EQ(suffix, timeout.substr(timeout.size() - suffix.size())) << timeout;
    // An answer set while the simulator runs.
    Sim->Say("RND 4 7 0 0 9\\n1\\nlater");
    // The rule takes effect only when the simulator has read it, so the command goes out after the
    // journal shows it.
    ASSERT_TRUE(Sim->WaitFor("RND 4 7"));
    text = GetRespStr(Rtl::NewOwned<TProbeCmd>(nullptr, 4, "Probe")->Execute(), 5);
    ExtractCommonResp(text, rec);
    EXPECT_EQ(4, rec.componentId);
    EXPECT_EQ("later", Rtl::NewOwned<TProbeResp>(rec, text)->Text);
    // On the main thread the pending calls run once before the wait; a reply already there is taken at once.
    const std::int32_t ready = Rtl::NewOwned<TTechInfoCmd>()->Execute();
    // This is the sixth command of the test. Together with the pause after it, the wait makes sure
    // the reply has arrived before GetRespStr is called.
    ASSERT_TRUE(Sim->WaitFor("EXERUN 1000", 6));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    bool ran = false;
    Core::post([&] { ran = true; });
    ASSERT_TRUE(Core::isMainThread());
    // A timer that is due does not run inside the wait: its own handler may be the one waiting.
    int ticks = 0;
    // The loop after this line waits until the timer is due without running it. A wait that served
    // timers would then raise ticks at once, so the 0 below is a real result and not a matter of
    // timing.
    const Core::TTimerId timer = Core::startTimer(1, [&] { ++ticks; }, true);
    while (Core::msUntilNextTimer() != 0) std::this_thread::yield();
    EXPECT_EQ("0\n" + std::to_string(ready) + "\n1\n1\n", GetRespStr(ready, 5));
    EXPECT_TRUE(ran);
    EXPECT_EQ(0, ticks);
    // Ordinary event processing still runs the timer, so the wait has put it off and not lost it.
    Core::processPending();
    EXPECT_EQ(1, ticks);
    Core::killTimer(timer);
}

// The main thread waits for a reply while a worker hands it a call through Core::send. If the wait
// did not serve such calls, a reply that depends on one could not arrive and both sides would
// stand still. The delay of 1.5 s keeps the wait open long enough for the worker to get its call
// in.
TEST_F(Commands, AWaitForAReplyOnTheMainThreadServesCallsOtherThreadsSendMeanwhile) {
    Connect({"--rnd", "1 7 0 1500 5\\n255\\nhello"});
    ASSERT_TRUE(Core::isMainThread());
    Rtl::TOwned<TProbeCmd> cmd = Rtl::NewOwned<TProbeCmd>();
    const std::int32_t seq = cmd->ExecuteCmd(7, "%d\n", {3}, true);
    // The worker sends once the wait has run the pending calls, so its call can only be served by the wait.
    std::atomic<bool> waiting{false}, returned{false}, sent{false};
    bool servedWhileWaiting = false;
    Core::post([&] { waiting = true; });
    std::thread worker([&] {
        // The call records whether the wait had already returned when it ran, which is the whole
        // point of the test.
        if (WaitUntil([&] { return waiting.load(); })) Core::send([&] { servedWhileWaiting = !returned.load(); });
        sent = true;
    });
    const std::string text = GetRespStr(seq, 5);
    returned = true;
    // If the wait did not serve the call, this pump does, so the worker can finish and the test
    // fails at the expectation below instead of hanging in join.
    EXPECT_TRUE(Core::pumpUntil([&] { return sent.load(); }, 5000));
    worker.join();
    EXPECT_TRUE(servedWhileWaiting);
    // The reply starts with "0" and a line feed, two characters, followed by the digits of the
    // sequence id.
    EXPECT_EQ(text.substr(0, 2 + std::to_string(seq).size()), "0\n" + std::to_string(seq));
}

// Execute saves, sends and then traces. With no connection the send raises in the middle, so the
// file has the new queue while the trace has no ExeCmd entry.
TEST_F(Commands, AFailedSendIsRaisedAfterTheSaveAndNothingIsTraced) {
    Rtl::TOwned<TProbeCmd> cmd = Rtl::NewOwned<TProbeCmd>();
    cmd->SetQueue(6);
    EXPECT_ANY_THROW(cmd->Execute()); // not connected
    EXPECT_NE(std::string::npos, Ini().find("Queue=6"));
    EXPECT_TRUE(Traced("ExeCmd").empty());
}

// ---- the generic command

using GenericCmd::TExecuteGenericCmd;
using GenericCmd::TGenericResp;

// The argument text has three parts: the command code cut to four characters, the queue number in
// hexadecimal, and the parameters. Each ends with a line feed even when it is empty, so a command
// with nothing set still sends its lines.
TEST(GenericCommand, ItsLinesFromTheCodeQueueAndParameterText) {
    Rtl::TOwned<TExecuteGenericCmd> cmd(static_cast<TExecuteGenericCmd*>(GenericCmd::CreateGenericCmd(nullptr, 3, "ExecuteGenericCmd")));
    ASSERT_NE(nullptr, cmd.get());
    EXPECT_EQ(0, cmd->GetCommandId());
    EXPECT_EQ(3, cmd->GetComponentId());
    EXPECT_EQ("\n00\n\n", cmd->ArgumentText()); // nothing set
    cmd->CmdId = "ABCDEF";
    cmd->QueueNr = 10;
    cmd->Parameters = "1 2";
    EXPECT_EQ("ABCD\n0A\n1 2\n", cmd->ArgumentText());
    cmd->CmdId = "AB";
    // Two digits are the least, not the limit: 0 gives 00 and 4096 gives 1000. A negative number
    // appears as its 32-bit pattern, so -2 becomes FFFFFFFE.
    for (auto [queue, text] : {std::pair{255, "FF"}, {4096, "1000"}, {0, "00"}, {-1, "FFFFFFFF"}, {-2, "FFFFFFFE"}}) {
        cmd->QueueNr = queue;
        EXPECT_EQ(std::string("AB\n") + text + "\n1 2\n", cmd->ArgumentText()) << queue;
    }
    // A line feed in the parameters splits them over lines; the decimal separator goes out as a full stop.
    cmd->Parameters = "1\n2";
    EXPECT_EQ("AB\nFFFFFFFE\n1\n2\n", cmd->ArgumentText());
    // The separator is shared by the whole process. It is put back before the comparison, so later
    // tests do not inherit the comma.
    const char saved = CXControls::StringManipulation::LocaleDecimalSeparator();
    CXControls::StringManipulation::SetLocaleDecimalSeparator(',');
    // The code is cut to "A,B," and its commas become full stops as well, which gives "A.B."; the
    // replacement covers the whole text and not only the parameters.
    cmd->CmdId = "A,B,C";
    cmd->Parameters = "1,5 2,5";
    const std::string withComma = cmd->ArgumentText();
    CXControls::StringManipulation::SetLocaleDecimalSeparator(saved);
    EXPECT_EQ("A.B.\nFFFFFFFE\n1.5 2.5\n", withComma);
    // Published in order after Name and Tag, without range checks.
    const Rtl::TPropertyTable* props = Rtl::GetPropertyTable(cmd->ClassType());
    // Name and Tag come from the base, the other three are the command's own.
    ASSERT_EQ(5, props->Count());
    EXPECT_EQ("CmdId", props->Item(2).Name);
    EXPECT_EQ("QueueNr", props->Item(3).Name);
    EXPECT_EQ("Parameters", props->Item(4).Name);
    EXPECT_EQ((std::vector<std::string>{"ExecuteGenericCmd"}), GenericCmd::GenericCmdNames());
}

// The command creator compares names exactly: another case or a trailing blank gives null. The
// response creator looks only at the command number and answers for 0 alone. Null is the signal
// for "not mine" that lets the other creators be chained in front of this one.
TEST(GenericCommand, CreatorsByExactNameAndByCommandNumberZero) {
    EXPECT_EQ(nullptr, GenericCmd::CreateGenericCmd(nullptr, 3, "executegenericcmd"));
    EXPECT_EQ(nullptr, GenericCmd::CreateGenericCmd(nullptr, 3, "ExecuteGenericCmd "));
    TExeRunRespRec rec{0, 4, 3, 0};
    Rtl::TOwned<Rtl::TPersistent> resp(GenericCmd::CreateGenericCmdResp(rec, "x\ny\n"));
    ASSERT_NE(nullptr, resp.get());
    EXPECT_EQ("TGenericResp", resp->ClassName());
    auto* generic = static_cast<TGenericResp*>(resp.get());
    // Only the first line is kept, so the "y" is dropped.
    EXPECT_EQ("x", generic->GenericResp);
    EXPECT_EQ(4, generic->CommonResp()->SeqId);
    EXPECT_EQ("", Rtl::TOwned<TGenericResp>(Rtl::New<TGenericResp>(rec, ""))->GenericResp);
    rec.cmdNr = 1;
    EXPECT_EQ(nullptr, GenericCmd::CreateGenericCmdResp(rec, "x\n"));
}

// Sends a generic command to controller 3 and follows its reply back. The number on the wire is 0,
// whatever code the user typed, since the code travels as the first argument line.
TEST_F(Commands, TheGenericCommandGoesOutAsNumberZeroAndItsReplyIsItsFirstLine) {
    Connect({"--rnd", "3 0 0 0 first line\\nsecond"});
    Rtl::TOwned<TExecuteGenericCmd> cmd = Rtl::NewOwned<TExecuteGenericCmd>(nullptr, 3, "ExecuteGenericCmd");
    cmd->CmdId = "ABCDEF";
    cmd->QueueNr = 10;
    cmd->Parameters = "1 2";
    const std::int32_t seq = cmd->Execute();
    ASSERT_TRUE(Sim->WaitFor("EXERUN 1000"));
    EXPECT_EQ("EXERUN 1000 " + std::to_string(seq) + "\\n3\\n0\\nABCD\\n0A\\n1 2\\n", Sim->JournalLines("EXERUN 1000")[0]);
    // The file keeps the full code although only ABCD was sent: the cut is made when the text is
    // built, not when the value is stored.
    EXPECT_NE(std::string::npos, Ini().find("CmdId=ABCDEF"));
    std::string text = GetRespStr(seq, 5);
    TExeRunRespRec rec;
    ExtractCommonResp(text, rec);
    Rtl::TOwned<Rtl::TPersistent> resp(GenericCmd::CreateGenericCmdResp(rec, text));
    ASSERT_NE(nullptr, resp.get());
    EXPECT_EQ("first line", static_cast<TGenericResp*>(resp.get())->GenericResp);
}

// ---- the component tables

struct TComponentCase {
    const char* Unit;
    std::int32_t ComponentId;
    // A function and not a reference to a table, so the table is built when a test first calls it.
    const TComponentCommands& (*Table)();
    TCmdCreator Create;
    TRespCreator CreateResp;
    // Every row in table order: number, name and the argument lines as constructed.
    std::vector<std::tuple<std::int32_t, std::string, std::string>> Golden;
};

// The six flat-field arguments start at their lowest allowed value. The text begins with a comma
// because it is appended to the values before it: five zeros and these six make the eleven
// arguments of SetEXFilterParameter.
std::string Flat6() {
    std::string s;
    for (int i = 0; i < 6; ++i) s += ",-2147483647";
    return s;
}
// Gives n further zeros after a first value, so "0" with Zeros(9) stands for ten arguments.
std::string Zeros(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += ",0";
    return s;
}

// The expected tables, written out by hand as a check on the real ones, so a change to a command
// table has to be made here as well. The arguments are the values as sent and not the ordinals:
// LoadExperimentBegin starts with 96. The common commands run under id 2, whose own command
// numbers begin at 1001, so the simulator rules for the two sets do not collide.
const std::vector<TComponentCase>& ComponentCases() {
    static const std::vector<TComponentCase> cases{
        {"CtrlCommon", 2, CtrlCommonCmd::Commands, CtrlCommonCmd::CreateCtrlCommonCmd, CtrlCommonCmd::CreateCtrlCommonRespCmd,
         {{1, "ReadTechInfo", ""}, {2, "QueueStatus", "1"}, {3, "QueueStart", "1"}, {4, "QueueCancel", "1"},
          {5, "QueueDelay", "0"}, {6, "StopMovements", ""}, {8, "QueueStopNumber", "0"}, {9, "QueueStartNumber", "1,0"},
          {10, "EventRequest", "0,0"}, {11, "ReadSystemMode", ""}, {12, "ReadWarningBuffer", ""},
          {13, "ReadErrorBuffer", ""}, {16, "ReadTechInfoSlave", ""}, {17, "ReadSystemModeSlave", ""}}},
        {"CtrlBlockThermoCycler", 1, CtrlBlockThermoCyclerCmd::Commands,
         CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerCmd, CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerRespCmd,
         {{1256, "ResetBlockThermoCycler", ""}, {1257, "ThermoBlockOff", ""}, {1258, "CoverHeaterOff", ""},
          {1259, "ThermoBlockOn", "0,2000,0,0,0"}, {1260, "CoverHeaterOn", "0,2000"}, {1261, "StartMelting", "0,2000"},
          {1262, "HoldTemp", ""}, {1263, "ThermoBlockFixPWM", "1,2000,0,0,0"}, {1272, "GetBlockThermoCyclerState", ""},
          {1273, "GetThermoBlockTemp", ""}, {1529, "GetThermoBlockTemp2", ""}, {1274, "GetCoverTemp", ""},
          {1275, "GetHeatsinkTemp", ""}, {1288, "SetMxB", "0,0,0"}, {1289, "GetMxB", ""}, {1290, "SetCounter", "0,0"},
          {1291, "GetCounter", "0"}, {1292, "GetInternalState", ""}, {1293, "SetPIDParameter", "0" + Zeros(9)},
          {1294, "SetFan", "0,0"}}},
        {"ModuleRunSequencer", 100, ModuleRunSequencerCmd::Commands, ModuleRunSequencerCmd::CreateModuleRunSequencerCmd,
         ModuleRunSequencerCmd::CreateModuleRunSequencerRespCmd,
         {{1, "Init", ""}, {2, "LoadExperimentBegin", "96,1,1"}, {3, "LoadExperimentEnd", ""},
          {4, "LoadProgramBegin", "1,1,0,0,1,1"}, {5, "LoadProgramEnd", ""}, {6, "LoadChannel", "1,1,0,0,0,0"},
          {7, "LoadSegment", "1,2000,0,0,0,0,0,0,0"}, {8, "ExecuteRun", ""}, {9, "AbortRun", ""},
          {10, "AbortProgram", ""}, {11, "AddCycles", "1,0"}, {13, "CancelLampTimer", ""}}},
        {"ModuleBlockThermoCycler", 101, ModuleBlockThermoCyclerCmd::Commands,
         ModuleBlockThermoCyclerCmd::CreateModuleBlockThermoCyclerCmd,
         ModuleBlockThermoCyclerCmd::CreateModuleBlockThermoCyclerRespCmd,
         {{1, "Init", ""}, {2, "RunStart", ""}, {3, "RunStop", ""}, {4, "SegmentExecuteNormal", "0,2000,0,0,0"},
          {5, "SegmentExecuteMelt", "0,2000,0"}, {6, "SegmentAbort", ""}, {7, "CoverHeaterOff", ""},
          {8, "CoverHeaterOn", ""}}},
        {"CtrlDcMotors", 2, CtrlDcMotorsCmd::Commands, CtrlDcMotorsCmd::CreateCtrlDcMotorsCmd,
         CtrlDcMotorsCmd::CreateCtrlDcMotorsRespCmd,
         {{1001, "InitMotorLightswitch", "1"}, {1002, "InitMotorBumper", "1"}, {1005, "SetNewOrigine", "1,-8388608"},
          {1006, "StopMotors", "1"}, {1007, "MotorsOn", "1"}, {1016, "MovePosRel", "1,-8388608,0,1,1"},
          {10161, "MovePosRelNoVA", "1,-8388608,0"}, {1018, "MovePosAbs", "1,-8388608,0,1,1"},
          {10181, "MovePosAbsNoVA", "1,-8388608,0"}, {1064, "ResetCtrlDcMotor", "1"},
          {1030, "SetSingleParameter", "1,0,-8388608"},
          {1031, "SetSystemParameter", "1,-1,-8388608,-8388608,-8388608,-8388608,0,-8,-8"},
          {1034, "SetVelocityParameter", "1,0,0,1,0"}, {1047, "GetSysParameter", "1"},
          {1050, "GetVelocityParameter", "1,0"}, {4224, "SetmaxCurrent", "0"}, {1049, "GetDiagData", "1,0"},
          {1051, "GetPosition", "1"}, {1052, "GetMotorState", "1"}, {1053, "DiagnosticCtrlDcMotor", "1"},
          {4192, "GetLBPort", ""}, {4196, "SetLEDPort", "0"}, {4197, "SetLEDPortBit", "-8"},
          {4256, "ActivateDetectionMWP", ""}, {4257, "StatusDetectionMWP", ""}, {5376, "SetLED", "0,0"},
          {5377, "SetMagnet", "0,0"}, {5378, "GetSwitchState", "0"}, {5379, "SetLEDRate", "0"}, {5380, "InitSLIO", ""}}},
        {"CtrlDetectionControl", 3, CtrlDetectionControlCmd::Commands, CtrlDetectionControlCmd::CreateCtrlDetectionControlCmd,
         CtrlDetectionControlCmd::CreateCtrlDetectionControlRespCmd,
         {{1257, "InitFilter", ""}, {1258, "MoveEXEMToPosition", "0,0"}, {1273, "InitFilterService", ""},
          {1274, "MoveEXService", "0"}, {1275, "MoveEMService", "0"}, {1497, "GetLB", ""}, {1499, "SwitchLB", "0,0"},
          {1513, "SetLamp", "0,0"}, {1640, "GetLampStatus", ""}, {1769, "SetIntTime", "1"},
          {1770, "GetRefChannelValueWithCamTrigger", ""}, {1771, "GetRefChannelValue", ""},
          {1787, "GetEXFilterParameter", "0"}, {1788, "GetEMFilterParameter", "0"},
          {1789, "SetEXFilterParameter", "0,0,0,0,0" + Flat6()}, {1790, "SetEMFilterParameter", "0,0,0,0,0" + Flat6()},
          {1800, "GetMarkerDetectionFilter", ""}, {1801, "GetLampIntFilter", ""}, {1802, "GetRefChnFactor", ""},
          {1808, "SetMarkerDetectionFilter", "0,0"}, {1809, "SetLampIntFilter", "0,0"},
          {1810, "SetRefChnFactor", "0" + Zeros(5)}, {1816, "GetEEPROMStructureType", ""},
          {1817, "SetEEPROMStructureType", "0"}, {1803, "GetFluorScalingFactor", ""},
          {1811, "SetFluorScalingFactor", "0"}}},
        {"CtrlRawdataReduction", 4, CtrlRawdataReductionCmd::Commands, CtrlRawdataReductionCmd::CreateCtrlRawdataReductionCmd,
         CtrlRawdataReductionCmd::CreateCtrlRawdataReductionRespCmd,
         {{1257, "SetMWPType", "1"}, {1258, "SetWellRadius", "1"}, {1259, "SetProjectPhase", "0"},
          {1260, "SetBiasRegions", "0" + Zeros(32)}, {1387, "GetWellCoord", "0"}, {1388, "GetBiasRegions", ""},
          {1391, "GetDarkValues", "0,0"}, {1392, "GetDarkValues32", "0,0"}, {1529, "TriggerImage", ""},
          {1530, "TriggerImageHW", ""}, {1769, "GetResult", ""}, {1800, "MeasureDarkValues", ""},
          {1801, "SearchHotPixels", ""}, {1804, "SearchCoverMarker", ""}, {2025, "SetExposureTime", "1"},
          {2056, "ArmCam", ""}, {2057, "StopCam", ""}, {2153, "GetExposureTime", ""}, {2168, "GetCamSerial", ""},
          {2169, "GetCamVersion", ""}, {2170, "GetCamTemp", ""}, {2171, "GetCamState", ""}}},
        {"ModuleLamp", 104, ModuleLampCmd::Commands, ModuleLampCmd::CreateModuleLampCmd, ModuleLampCmd::CreateModuleLampRespCmd,
         {{1, "Init", ""}, {2, "SwitchOff", ""}, {3, "SwitchOn", ""}, {4, "GetStatus", ""}}},
        {"ModuleLoading", 110, ModuleLoadingCmd::Commands, ModuleLoadingCmd::CreateModuleLoadingCmd,
         ModuleLoadingCmd::CreateModuleLoadingRespCmd,
         {{1, "Init", ""}, {2, "Load", ""}, {3, "Unload", ""}, {4, "Press", ""}, {5, "Release", ""}, {6, "GetPosition", ""}}},
        {"ModuleDetection", 102, ModuleDetectionCmd::Commands, ModuleDetectionCmd::CreateModuleDetectionCmd,
         ModuleDetectionCmd::CreateModuleDetectionRespCmd,
         {{1, "Init", ""}, {2, "LoadSegmentData", "1,1,1,0,0,1,1,1,0,0,0,1,1,1,0,96,0,0,0,0"}, {3, "StopAcq", ""},
          {4, "ExecuteAcq", ""}, {5, "SetDetectionRadius", "1"}, {6, "RecalibrateFilterWheels", ""}}},
        {"ModuleScanner", 120, ModuleScannerCmd::Commands, ModuleScannerCmd::CreateModuleScannerCmd,
         ModuleScannerCmd::CreateModuleScannerRespCmd,
         {{1, "Init", ""}, {2, "Off", ""}, {3, "Read", "1"}, {7, "GetLastRead", ""}, {20, "SoftwareRelease", "1"},
          {21, "TestRead", "1"}, {30, "EnterTestMode", ""}, {31, "ExitTestMode", ""}}},
        {"ModuleDataServer", 201, ModuleDataServerCmd::Commands, ModuleDataServerCmd::CreateModuleDataServerCmd,
         ModuleDataServerCmd::CreateModuleDataServerRespCmd,
         {{1100, "Init", ""}, {1101, "GetAcquisition", "0"}, {1102, "DeleteAcquisition", "0"},
          {1103, "InquireAcquisitionBuffer", ""}, {1151, "GetLastReadBarcode", ""}, {1200, "GetInstrumentSystemData", "4"},
          {1201, "SetInstrumentSystemData", "4,0"}}},
        {"ModuleResourceServer", 202, ModuleResourceServerCmd::Commands, ModuleResourceServerCmd::CreateModuleResourceServerCmd,
         ModuleResourceServerCmd::CreateModuleResourceServerRespCmd,
         {{10, "Init", ""}, {47, "GetInstrumentState", ""}, {48, "GetAllInstrumentStates", ""}, {51, "GetCounters", ""},
          {52, "SetCounters", "0" + Zeros(16)}, {60, "GetInstrumentDevelopmentFlag", "1"},
          {61, "SetInstrumentDevelopmentFlag", "1,-1"}, {80, "GetInstrumentEEPROMVariable", "0"},
          {81, "SetInstrumentEEPROMVariable", "0,0"}, {70, "GetFilters", ""}, {71, "LampExchange", ""}}},
    };
    return cases;
}

// Turns a comma list into the lines a command sends. An empty list gives no line at all, which
// differs from one empty line.
std::string Lines(const std::string& commaList) {
    if (commaList.empty()) return "";
    std::string s = commaList;
    std::replace(s.begin(), s.end(), ',', '\n');
    return s + "\n";
}
// Undoes Lines: the line feed at the end closes the last line and adds no empty one after it.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> r;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) r.push_back(line);
    return r;
}

// Reply lines for a row: distinct integers (negative ones among them), the last member of an enumeration by its
// wire value, 7 for a Boolean, texts with blanks.
std::vector<std::string> ReplyLines(const TCmdDef& row) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < row.Values.size(); ++i) {
        const TValueDef& v = row.Values[i];
        switch (v.Kind) {
        // Index 0 gives 1000, index 1 gives -2, index 2 gives 1002 and index 3 gives -4. Since no
        // two values are alike, two reply values stored in each other's place are noticed.
        // ExpectValues repeats this formula, so the two must change together.
        case TValueKind::Integer: lines.push_back(std::to_string(i % 2 ? -int(i) - 1 : 1000 + int(i))); break;
        // The wire value of the last member; ExpectValues looks for its ordinal, so a response
        // that skipped the map fails wherever the two differ.
        case TValueKind::Enumeration: lines.push_back(std::to_string(v.Enum->Map.back())); break;
        // Any number but 0 is true, so 7 has to come back as 1.
        case TValueKind::Boolean: lines.push_back("7"); break;
        case TValueKind::String: lines.push_back("text " + std::to_string(i)); break;
        }
    }
    return lines;
}
// Joins only the first count lines. Asking for one line fewer than there are gives the shortened
// replies the tests need.
std::string Joined(const std::vector<std::string>& lines, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count && i < lines.size(); ++i) s += lines[i] + "\n";
    return s;
}
// Compares a response with its row: the class name, one property per value in row order, and the
// values ReplyLines made up. An ASSERT in here leaves only this function, so a caller that goes on
// using the object has to ask HasFatalFailure first.
void ExpectValues(const TCmdDef& row, Rtl::TPersistent* object) {
    auto* resp = dynamic_cast<TTableResp*>(object);
    ASSERT_NE(nullptr, resp) << row.Name;
    EXPECT_EQ("T" + row.Name + "Resp", resp->ClassName());
    const Rtl::TPropertyTable* props = Rtl::GetPropertyTable(resp->ClassType());
    // The extra property is CommonResp, the reply header, which stands first; value i is therefore
    // property i + 1.
    ASSERT_EQ(int(row.Values.size()) + 1, props->Count()) << row.Name;
    EXPECT_EQ("CommonResp", props->Item(0).Name);
    for (std::size_t i = 0; i < row.Values.size(); ++i) {
        const TValueDef& v = row.Values[i];
        EXPECT_EQ(v.Name, props->Item(int(i) + 1).Name);
        switch (v.Kind) {
        case TValueKind::Integer: EXPECT_EQ(i % 2 ? -int(i) - 1 : 1000 + int(i), resp->Value(v.Name)) << v.Name; break;
        case TValueKind::Enumeration: EXPECT_EQ(int(v.Enum->Map.size()) - 1, resp->Value(v.Name)) << v.Name; break;
        case TValueKind::Boolean: EXPECT_EQ(1, resp->Value(v.Name)) << v.Name; break;
        case TValueKind::String: EXPECT_EQ("text " + std::to_string(i), resp->Text(v.Name)) << v.Name; break;
        }
    }
}

// Wraps a created object so that it is freed at the end of the scope. A null pointer, or an object
// of another class, gives an empty owner.
template <class T>
Rtl::TOwned<T> Owned(Rtl::TObject* object) {
    return Rtl::TOwned<T>(dynamic_cast<T*>(object));
}

// Compares the tables in the program with the hand-written ones: the number and order of the rows,
// the generated class names, the base classes, and the argument lines of a command nobody has
// changed. Creating goes by name through the unit's own creator, so the look-up is covered too.
TEST(ComponentTables, RowsInTheirOrderWithTheirNumbersClassesAndConstructedTexts) {
    for (const TComponentCase& c : ComponentCases()) {
        const TComponentCommands& table = c.Table();
        ASSERT_EQ(c.Golden.size(), table.Rows().size()) << c.Unit;
        ASSERT_EQ(c.Golden.size(), table.CmdNames().size());
        for (std::size_t r = 0; r < c.Golden.size(); ++r) {
            const auto& [nr, name, args] = c.Golden[r];
            EXPECT_EQ(name, table.CmdNames()[r]) << c.Unit;
            // Without an owner component the test frees the command itself.
            Rtl::TOwned<TTableCmd> cmd = Owned<TTableCmd>(c.Create(nullptr, c.ComponentId, name));
            ASSERT_NE(nullptr, cmd.get()) << name;
            EXPECT_EQ("T" + name + "Cmd", cmd->ClassName());
            EXPECT_TRUE(cmd->InheritsFrom(table.BaseClass()));
            EXPECT_TRUE(cmd->InheritsFrom(TCommand::StaticClass()));
            EXPECT_EQ(nr, cmd->GetCommandId()) << name;
            EXPECT_EQ(Lines(args), cmd->ArgumentText()) << name;
            const Rtl::TPropertyTable* props = Rtl::GetPropertyTable(cmd->ClassType());
            // Name and Tag come from the base class; after them there is one property per
            // argument.
            ASSERT_EQ(int(cmd->Row().Args.size()) + 2, props->Count());
            EXPECT_EQ("Name", props->Item(0).Name);
            EXPECT_EQ("Tag", props->Item(1).Name);
        }
    }
}

// Drives each argument to both ends of its range and one step beyond, and reads the result off the
// text that would be sent. What is compared is thus the wire form and not just the stored value.
TEST(ComponentTables, EveryArgumentAtBothEndsOfItsRangeAndOneOutside) {
    for (const TComponentCase& c : ComponentCases()) {
        for (const auto& [nr, name, golden] : c.Golden) {
            Rtl::TOwned<TTableCmd> cmd = Owned<TTableCmd>(c.Create(nullptr, c.ComponentId, name));
            const auto& args = cmd->Row().Args;
            for (std::size_t i = 0; i < args.size(); ++i) {
                const TArgDef& a = args[i];
                // ArgumentText holds the arguments only, without component id and command number,
                // so argument i is line i.
                auto sent = [&] { return SplitLines(cmd->ArgumentText()).at(i); };
                SCOPED_TRACE(name + "." + a.Name);
                switch (a.Kind) {
                case TValueKind::Integer:
                    // An argument without a range must pass on even the extreme 32-bit integers
                    // unchanged.
                    if (!a.Checked) {
                        for (std::int32_t v : {INT32_MIN, -1, INT32_MAX}) {
                            cmd->SetArg(a.Name, v);
                            EXPECT_EQ(v, cmd->Arg(a.Name));
                            EXPECT_EQ(std::to_string(v), sent());
                        }
                        break;
                    }
                    cmd->SetArg(a.Name, a.Min);
                    EXPECT_EQ(std::to_string(a.Min), sent());
                    cmd->SetArg(a.Name, a.Max);
                    EXPECT_EQ(std::to_string(a.Max), sent());
                    // The neighbours are computed in 64 bits, because Min - 1 or Max + 1 may not
                    // fit into 32. One that does not fit cannot be passed to SetArg and is
                    // skipped, as with an upper bound of 2147483647.
                    for (std::int64_t outside : {std::int64_t(a.Min) - 1, std::int64_t(a.Max) + 1}) {
                        if (outside < INT32_MIN || outside > INT32_MAX) continue;
                        EXPECT_EQ(Core::Format(Messages::ValueOutOfRange, {a.Min, a.Max}),
                                  TnTest::MessageOf<Rtl::ERangeError>([&] { cmd->SetArg(a.Name, std::int32_t(outside)); }));
                        EXPECT_EQ(a.Max, cmd->Arg(a.Name)); // the old value stays
                    }
                    break;
                case TValueKind::Enumeration:
                    // Each member is set once by ordinal and once by name. The ordinal must go out
                    // as the map's value, and the name must lead back to the same ordinal.
                    for (std::size_t o = 0; o < a.Enum->Map.size(); ++o) {
                        cmd->SetArg(a.Name, std::int32_t(o));
                        EXPECT_EQ(std::to_string(a.Enum->Map[o]), sent());
                        cmd->SetArg(a.Name, std::string_view(a.Enum->Members[o]));
                        EXPECT_EQ(std::int32_t(o), cmd->Arg(a.Name));
                    }
                    // The number of members is the first ordinal beyond the last one.
                    EXPECT_ANY_THROW(cmd->SetArg(a.Name, std::int32_t(a.Enum->Map.size())));
                    break;
                case TValueKind::Boolean:
                    cmd->SetArg(a.Name, 1);
                    EXPECT_EQ("1", sent());
                    cmd->SetArg(a.Name, 0);
                    EXPECT_EQ("0", sent());
                    break;
                // Reports an error if a table ever gets a text argument, since there are no checks
                // for one here.
                case TValueKind::String: ADD_FAILURE() << "no command argument is a text"; break;
                }
            }
        }
    }
}

// Loads each command twice: once from a section full of values outside the ranges and once without
// any section. Stored values outside a range become the minimum, missing ones become 0 or the
// minimum, and arguments without a range keep what was stored.
TEST_F(Commands, LoadingTakesTheMinimumForWhatIsMissingOrOutsideAndKeepsUncheckedValues) {
    // Every command's section holds every integer one outside its range (-1 for the unchecked ones); a second
    // component id has no sections at all.
    std::string ini;
    for (const TComponentCase& c : ComponentCases())
        for (const TCmdDef& row : c.Table().Rows()) {
            ini += "[Component Id: " + std::to_string(c.ComponentId) + ", " + row.Name + "]\n";
            // One above the maximum is stored, unless the maximum is already the largest 32-bit
            // integer; then it is one below the minimum. A range of 0 to 65535 gets 65536, one of
            // 0 to 2147483647 gets -1. The sum is made in 64 bits so that it cannot overflow.
            for (const TArgDef& a : row.Args)
                if (a.Kind == TValueKind::Integer)
                    ini += a.Name + "=" +
                           (!a.Checked ? "-1"
                                       : std::to_string(a.Max < INT32_MAX ? std::int64_t(a.Max) + 1 : std::int64_t(a.Min) - 1)) +
                           "\n";
        }
    std::ofstream(Dir.File(kCommandsIni)) << ini;
    for (const TComponentCase& c : ComponentCases())
        for (const TCmdDef& row : c.Table().Rows()) {
            Rtl::TOwned<TTableCmd> stored = Owned<TTableCmd>(c.Create(nullptr, c.ComponentId, row.Name));
            // Adding 1000 gives an id without a section in the file, while the creator still makes
            // the same command.
            Rtl::TOwned<TTableCmd> empty = Owned<TTableCmd>(c.Create(nullptr, c.ComponentId + 1000, row.Name));
            stored->Load();
            empty->Load();
            EXPECT_TRUE(stored->RangeCheck());
            for (const TArgDef& a : row.Args) {
                SCOPED_TRACE(row.Name + "." + a.Name);
                // A missing value counts as 0. TargetTemp, 2000 to 12000, cannot hold that and
                // becomes 2000; Bit_Nr, -8 to 8, can, and stays 0 instead of falling to -8.
                const bool zeroInside = a.Min <= 0 && 0 <= a.Max;
                EXPECT_EQ(a.Checked && !zeroInside ? a.Min : 0, empty->Arg(a.Name));
                // Only integers were written to the file, so the stored values are compared for
                // them alone.
                if (a.Kind != TValueKind::Integer) continue;
                EXPECT_EQ(a.Checked ? a.Min : -1, stored->Arg(a.Name));
            }
        }
}

TEST_F(Commands, AStoredTextThatIsNoThirtyTwoBitIntegerCountsAsOutsideTheRange) {
    // Bit_Nr takes -8..8 and 0 lies inside, so a value read as 0 would pass unseen; the generic command's
    // QueueNr has no range and gets the adapter's 0, as for a missing value.
    struct TCase {
        const char* Text;
        std::int32_t BitNr;
        std::int32_t QueueNr;
    };
    // Each row holds a stored text, then the expected Bit_Nr and the expected QueueNr. 4294967296
    // is two to the power of 32 and would wrap to 0 if it were cut to 32 bits; the -8 shows that
    // it is refused instead. A 9 is a proper integer outside the range, so Bit_Nr falls to -8
    // while QueueNr keeps the 9.
    const TCase cases[] = {
        {"abc", -8, 0},        {"2.5", -8, 0},         {"4294967296", -8, 0}, {"2147483648", -8, 0},
        {"-2147483649", -8, 0}, {"3x", -8, 0},          {"", 0, 0},            {" 7 ", 7, 7},
        {"-8", -8, -8},        {"8", 8, 8},            {"9", -8, 9},          {"2147483647", -8, 2147483647},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.Text + "\"");
        std::ofstream(Dir.File(kCommandsIni)) << "[Component Id: 2, SetLEDPortBit]\n_Version=0\nBit_Nr=" << c.Text
                                              << "\n[Component Id: 2, Generic]\n_Version=0\nQueueNr=" << c.Text
                                              << "\n";
        Rtl::TOwned<TTableCmd> bit = Owned<TTableCmd>(CtrlDcMotorsCmd::CreateCtrlDcMotorsCmd(nullptr, 2, "SetLEDPortBit"));
        // None of the cases expects 3, so a load that left the old value alone would be noticed.
        bit->SetArg("Bit_Nr", 3);
        bit->Load();
        EXPECT_EQ(c.BitNr, bit->Arg("Bit_Nr"));
        EXPECT_TRUE(bit->RangeCheck());
        // The generic command reads a section of its own under the same component and shows how
        // the same text fares without a range.
        Rtl::TOwned<TExecuteGenericCmd> generic = Rtl::NewOwned<TExecuteGenericCmd>(nullptr, 2, "Generic");
        generic->Load();
        EXPECT_EQ(c.QueueNr, generic->QueueNr);
    }
}

// Commands.ini stores a member's name, which stays right if ordinals shift; loading turns it back
// into the ordinal. BT96TC5 returns as 3, and a switched-on lamp as 1.
TEST_F(Commands, EnumerationsAndBooleansKeepTheirMemberNamesInCommandsIni) {
    // Makes a fresh command with its constructed values, so what it shows after Load comes from
    // the file.
    auto create = [] {
        return Owned<TTableCmd>(CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerCmd(nullptr, 1, "ThermoBlockOn"));
    };
    Rtl::TOwned<TTableCmd> on = create();
    on->SetArg("BlockType", std::string_view("BT96TC5"));
    on->SetArg("TargetTemp", 9500);
    on->Save();
    Rtl::TOwned<TTableCmd> lamp = Owned<TTableCmd>(CtrlDetectionControlCmd::CreateCtrlDetectionControlCmd(nullptr, 3, "SetLamp"));
    lamp->SetArg("OnOff", 1);
    lamp->Save();
    const std::string ini = Ini();
    EXPECT_NE(std::string::npos, ini.find("[Component Id: 1, ThermoBlockOn]")) << ini;
    EXPECT_NE(std::string::npos, ini.find("BlockType=BT96TC5")) << ini;
    Rtl::TOwned<TTableCmd> again = create();
    again->Load();
    EXPECT_EQ(3, again->Arg("BlockType"));
    EXPECT_EQ(9500, again->Arg("TargetTemp"));
    Rtl::TOwned<TTableCmd> lampAgain = Owned<TTableCmd>(CtrlDetectionControlCmd::CreateCtrlDetectionControlCmd(nullptr, 3, "SetLamp"));
    lampAgain->Load();
    EXPECT_EQ(1, lampAgain->Arg("OnOff"));
}

// Builds a reply for each row, gives it to the unit's response creator and compares the typed
// values. It then tries two damaged forms: a reply one line short has to raise, while a last line
// without its line feed has to be accepted.
TEST(ComponentTables, EveryReplyIntoItsResponseWithEnumerationsThroughTheirMaps) {
    for (const TComponentCase& c : ComponentCases()) {
        for (const TCmdDef& row : c.Table().Rows()) {
            const TExeRunRespRec rec{0, 9, c.ComponentId, row.Nr};
            const std::vector<std::string> lines = ReplyLines(row);
            Rtl::TOwned<Rtl::TPersistent> resp(c.CreateResp(rec, Joined(lines, lines.size()) + "99\n"));
            ExpectValues(row, resp.get());
            // A fatal failure inside ExpectValues does not stop this function, and the next line
            // would then use an object that may be null.
            if (HasFatalFailure()) return;
            EXPECT_EQ(9, dynamic_cast<TCmdResp*>(resp.get())->CommonResp()->SeqId);
            // A row without reply values has no line to leave out.
            if (!lines.empty()) {
                EXPECT_EQ("More parameter in the format string as in the data string",
                          TnTest::MessageOf<Rtl::EConvertError>([&] {
                              Rtl::TOwned<Rtl::TPersistent>(c.CreateResp(rec, Joined(lines, lines.size() - 1)));
                          }))
                    << row.Name;
                // The last line may go without its line feed.
                std::string unterminated = Joined(lines, lines.size());
                // Removes the final line feed only; the last value itself stays whole.
                unterminated.pop_back();
                Rtl::TOwned<Rtl::TPersistent> last(c.CreateResp(rec, unterminated));
                ExpectValues(row, last.get());
            }
        }
    }
}

// Sends each command through a live connection and reads the typed reply back, which joins the
// parts the other table tests check one by one: creating, sending, the header, and the response
// class. The simulator gets its replies as start switches, so they are gathered for all components
// before it is started.
TEST_F(Commands, EveryCommandOfEveryComponentGoesOutAndItsReplyComesBackTyped) {
    std::vector<std::string> switches;
    for (const TComponentCase& c : ComponentCases())
        for (const TCmdDef& row : c.Table().Rows()) {
            std::string values;
            // The simulator expects the value lines joined by a written backslash and n and not by
            // real line feeds.
            for (const std::string& l : ReplyLines(row)) values += (values.empty() ? "" : "\\n") + l;
            switches.push_back("--rnd");
            switches.push_back(std::to_string(c.ComponentId) + " " + std::to_string(row.Nr) + " 0 0 " + values);
        }
    Connect(switches);
    std::size_t sentCount = 0;
    for (const TComponentCase& c : ComponentCases())
        for (const auto& [nr, name, golden] : c.Golden) {
            Rtl::TOwned<TCommand> cmd(c.Create(nullptr, c.ComponentId, name));
            const std::int32_t seq = cmd->Execute();
            ++sentCount;
            // Waits until the journal holds as many commands as were sent, so that the last entry
            // read below belongs to this one.
            ASSERT_TRUE(Sim->WaitFor("EXERUN 1000", sentCount));
            std::string expected = std::to_string(c.ComponentId) + "\n" + std::to_string(nr) + "\n" + Lines(golden);
            std::string escaped;
            // Puts the expected text into the journal's form, where a line feed is shown as two
            // characters.
            for (char ch : expected) escaped += ch == '\n' ? std::string("\\n") : std::string(1, ch);
            EXPECT_EQ("EXERUN 1000 " + std::to_string(seq) + "\\n" + escaped, Sim->JournalLines("EXERUN 1000").back());
            std::string text = GetRespStr(seq, 5);
            TExeRunRespRec rec;
            ExtractCommonResp(text, rec);
            EXPECT_EQ(seq, rec.SeqId);
            Rtl::TOwned<Rtl::TPersistent> resp(c.CreateResp(rec, text));
            ExpectValues(dynamic_cast<TTableCmd*>(cmd.get())->Row(), resp.get());
        }
}

// Runs through each map of each component in both directions, then past its ends. The type names
// tried afterwards show that a component knows only its own types, and the single cases at the end
// pin the maps whose wire values differ from the ordinals.
TEST(ComponentTables, EveryMapConvertsBothWaysAndOtherTypeNamesFail) {
    for (const TComponentCase& c : ComponentCases()) {
        const TComponentCommands& table = c.Table();
        Rtl::TOwned<TCommand> cmd(c.Create(nullptr, c.ComponentId, table.CmdNames()[0]));
        for (const TEnumMapEntry& m : table.Maps()) {
            SCOPED_TRACE(std::string(m.TypeName));
            for (std::size_t o = 0; o < m.Map.size(); ++o) {
                EXPECT_EQ(m.Map[o], cmd->ConvertToExplicitOrdEnum(m.TypeName, std::int32_t(o)));
                EXPECT_EQ(std::int32_t(o), cmd->ConvertToImplicitOrdEnum(m.TypeName, m.Map[o]));
            }
            // The size of the map is the first ordinal that has no entry.
            const std::int32_t n = std::int32_t(m.Map.size());
            EXPECT_EQ(Core::Format(Messages::ConvertEnumType, {m.TypeName, n}),
                      TnTest::MessageOf<Rtl::EConvertError>([&] { cmd->ConvertToExplicitOrdEnum(m.TypeName, n); }));
            EXPECT_EQ(Core::Format(Messages::ConvertEnumType, {m.TypeName, -1}),
                      TnTest::MessageOf<Rtl::EConvertError>([&] { cmd->ConvertToExplicitOrdEnum(m.TypeName, -1); }));
            // The largest wire value plus one cannot be in the map, whatever gaps the map has.
            const std::int32_t absent = *std::max_element(m.Map.begin(), m.Map.end()) + 1;
            EXPECT_EQ(Core::Format(Messages::ConvertEnumValue, {absent}),
                      TnTest::MessageOf<Rtl::EConvertError>([&] { cmd->ConvertToImplicitOrdEnum(m.TypeName, absent); }));
        }
        // A name of no type of this component, also one of another component's types or in other case.
        for (std::string_view other : {"TEBogus", "teeventmode", "TEMotorAxis", "TEEventState", ""}) {
            bool own = false;
            // Some of these names belong to one component or another, such as TEMotorAxis to the
            // DC motors; there the name is valid and is skipped.
            for (const TEnumMapEntry& m : table.Maps()) own = own || m.TypeName == other;
            if (own) continue;
            EXPECT_EQ(Core::Format(Messages::ConvertEnumType, {other, 1}),
                      TnTest::MessageOf<Rtl::EConvertError>([&] { cmd->ConvertToExplicitOrdEnum(other, 1); }));
            EXPECT_EQ(Core::Format(Messages::ConvertEnumType, {other, 1}),
                      TnTest::MessageOf<Rtl::EConvertError>([&] { cmd->ConvertToImplicitOrdEnum(other, 1); }));
        }
    }
    // The maps by their names: the counters and the motor axes are not the identity, the wells send the count.
    Rtl::TOwned<TCommand> common(CtrlCommonCmd::CreateCtrlCommonCmd(nullptr, 1, "QueueStart"));
    EXPECT_EQ(0, common->ConvertToExplicitOrdEnum("TEEventState", 0));
    EXPECT_EQ(1, common->ConvertToExplicitOrdEnum("TEEventState", 1));
    EXPECT_EQ(255, common->ConvertToExplicitOrdEnum("TEEventState", 2));
    EXPECT_EQ(2, common->ConvertToImplicitOrdEnum("TEEventState", 255));
    EXPECT_EQ(4, common->ConvertToExplicitOrdEnum("TEEventMode", 4));
    Rtl::TOwned<TCommand> motors(CtrlDcMotorsCmd::CreateCtrlDcMotorsCmd(nullptr, 2, "GetLBPort"));
    EXPECT_EQ(3, motors->ConvertToExplicitOrdEnum("TEMotorAxis", 2));
    EXPECT_EQ(0, motors->ConvertToImplicitOrdEnum("TEMotorAxis", 1));
    EXPECT_EQ(2, motors->ConvertToImplicitOrdEnum("TESensorMWP", 4));
    // The first axis is 1 on the wire, so 0 has no entry, although it is a valid ordinal.
    EXPECT_EQ("Converting enum (ord = 0) failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { motors->ConvertToImplicitOrdEnum("TEMotorAxis", 0); }));
    EXPECT_EQ("Converting enum TEMotorAxis, value 3 failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { motors->ConvertToExplicitOrdEnum("TEMotorAxis", 3); }));
    Rtl::TOwned<TCommand> btc(CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerCmd(nullptr, 1, "HoldTemp"));
    // The fifth counter is sent as 253 and not as 4.
    EXPECT_EQ(253, btc->ConvertToExplicitOrdEnum("TECounter", 4));
    EXPECT_EQ(255, btc->ConvertToExplicitOrdEnum("TERampTimeInfo", 1));
    Rtl::TOwned<TCommand> run(ModuleRunSequencerCmd::CreateModuleRunSequencerCmd(nullptr, 100, "Init"));
    EXPECT_EQ(384, run->ConvertToExplicitOrdEnum("TENumberOfWells", 1));
    Rtl::TOwned<TCommand> raw(CtrlRawdataReductionCmd::CreateCtrlRawdataReductionCmd(nullptr, 4, "ArmCam"));
    EXPECT_EQ(1, raw->ConvertToExplicitOrdEnum("TEMWPType", 0));
    EXPECT_EQ(1, raw->ConvertToImplicitOrdEnum("TEMWPType", 2));
    EXPECT_EQ("Converting enum (ord = 0) failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { raw->ConvertToImplicitOrdEnum("TEMWPType", 0); }));
    EXPECT_EQ(7, raw->ConvertToExplicitOrdEnum("TEProjectPhase", 7));
    Rtl::TOwned<TCommand> module(ModuleBlockThermoCyclerCmd::CreateModuleBlockThermoCyclerCmd(nullptr, 101, "Init"));
    EXPECT_EQ(1, module->ConvertToExplicitOrdEnum("TEProgramMode", 1));
    // This controller declares no enumeration, so the loop over the maps had nothing to check for
    // it.
    EXPECT_TRUE(CtrlDetectionControlCmd::Commands().Maps().empty());
}

// Follows the chain of creators. A controller tries its own table, then the common one, then the
// generic command; a module leaves out the middle step. Whatever nobody knows gives null instead
// of an error. Responses follow the same chain by command number.
TEST(ComponentTables, CreatorsFallBackFromControllerToCommonToGenericToNone) {
    struct TController {
        std::int32_t Id;
        TCmdCreator Create;
        TRespCreator CreateResp;
        const char* Own;
    };
    const TController controllers[] = {
        {1, CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerCmd, CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerRespCmd, "ThermoBlockOn"},
        {2, CtrlDcMotorsCmd::CreateCtrlDcMotorsCmd, CtrlDcMotorsCmd::CreateCtrlDcMotorsRespCmd, "MovePosRel"},
        {3, CtrlDetectionControlCmd::CreateCtrlDetectionControlCmd, CtrlDetectionControlCmd::CreateCtrlDetectionControlRespCmd, "SetLamp"},
        {4, CtrlRawdataReductionCmd::CreateCtrlRawdataReductionCmd, CtrlRawdataReductionCmd::CreateCtrlRawdataReductionRespCmd, "GetResult"},
    };
    // Takes over the created command and frees it after reading its class name, so the calls below
    // need no clean-up. Null becomes "none".
    auto className = [](TCommand* cmd) {
        Rtl::TOwned<TCommand> owned(cmd);
        return owned ? std::string(owned->ClassName()) : std::string("none");
    };
    for (const TController& c : controllers) {
        SCOPED_TRACE(c.Id);
        EXPECT_EQ("T" + std::string(c.Own) + "Cmd", className(c.Create(nullptr, c.Id, c.Own)));
        EXPECT_EQ("TQueueStartCmd", className(c.Create(nullptr, c.Id, "QueueStart")));
        EXPECT_EQ("TExecuteGenericCmd", className(c.Create(nullptr, c.Id, "ExecuteGenericCmd")));
        EXPECT_EQ("none", className(c.Create(nullptr, c.Id, "Bogus")));
        std::string lower = c.Own;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        EXPECT_EQ("none", className(c.Create(nullptr, c.Id, lower)));
        EXPECT_EQ("none", className(c.Create(nullptr, c.Id, "queuestart")));
        // A common command made through a controller belongs to that controller: it carries the id
        // it was created with.
        Rtl::TOwned<TCommand> made(c.Create(nullptr, c.Id, "QueueStart"));
        EXPECT_EQ(c.Id, made->GetComponentId());
        // 7, 14 and 15 are gaps in the numbering of the common commands, and 12345 lies in no
        // controller's table.
        for (std::int32_t nr : {7, 14, 15, 12345}) EXPECT_EQ(nullptr, c.CreateResp(TExeRunRespRec{0, 1, c.Id, nr}, "")) << nr;
        Rtl::TOwned<Rtl::TPersistent> common(c.CreateResp(TExeRunRespRec{0, 1, c.Id, 2}, "1\n0\n0\n0\n0\n0\n"));
        EXPECT_EQ("TQueueStatusResp", common->ClassName());
        Rtl::TOwned<Rtl::TPersistent> generic(c.CreateResp(TExeRunRespRec{0, 1, c.Id, 0}, "x\n"));
        EXPECT_EQ("TGenericResp", generic->ClassName());
    }
    // Numbers mean something only with their component.
    EXPECT_EQ("TThermoBlockOffResp", Owned<Rtl::TPersistent>(CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerRespCmd(TExeRunRespRec{0, 1, 1, 1257}, ""))->ClassName());
    // The same number 1257 has three meanings for controllers 1, 3 and 4, and none for controller
    // 2, so a reply must be read with the creator of the component named in its header.
    EXPECT_EQ("TInitFilterResp", Owned<Rtl::TPersistent>(CtrlDetectionControlCmd::CreateCtrlDetectionControlRespCmd(TExeRunRespRec{0, 1, 3, 1257}, ""))->ClassName());
    EXPECT_EQ("TSetMWPTypeResp", Owned<Rtl::TPersistent>(CtrlRawdataReductionCmd::CreateCtrlRawdataReductionRespCmd(TExeRunRespRec{0, 1, 4, 1257}, ""))->ClassName());
    EXPECT_EQ(nullptr, CtrlDcMotorsCmd::CreateCtrlDcMotorsRespCmd(TExeRunRespRec{0, 1, 2, 1257}, ""));
    EXPECT_EQ("TReadTechInfoResp", Owned<Rtl::TPersistent>(CtrlDcMotorsCmd::CreateCtrlDcMotorsRespCmd(TExeRunRespRec{0, 1, 2, 1}, "a\nb\nc\nd\ne\nf\ng\n"))->ClassName());
    // The modules fall back to the generic command directly, not to the controllers' commands.
    for (auto create : {ModuleRunSequencerCmd::CreateModuleRunSequencerCmd, ModuleBlockThermoCyclerCmd::CreateModuleBlockThermoCyclerCmd}) {
        EXPECT_EQ("TInitCmd", className(create(nullptr, 100, "Init")));
        EXPECT_EQ("TExecuteGenericCmd", className(create(nullptr, 100, "ExecuteGenericCmd")));
        EXPECT_EQ("none", className(create(nullptr, 100, "QueueStart")));
        EXPECT_EQ("none", className(create(nullptr, 100, "init")));
    }
    for (auto createResp : {ModuleRunSequencerCmd::CreateModuleRunSequencerRespCmd, ModuleBlockThermoCyclerCmd::CreateModuleBlockThermoCyclerRespCmd}) {
        EXPECT_EQ("TInitResp", Owned<Rtl::TPersistent>(createResp(TExeRunRespRec{0, 1, 100, 1}, ""))->ClassName());
        EXPECT_EQ("TGenericResp", Owned<Rtl::TPersistent>(createResp(TExeRunRespRec{0, 1, 100, 0}, ""))->ClassName());
        EXPECT_EQ(nullptr, createResp(TExeRunRespRec{0, 1, 100, 12}, ""));
        EXPECT_EQ(nullptr, createResp(TExeRunRespRec{0, 1, 100, 14}, ""));
    }
    // ExecuteRun declares no reply values, so the two lines given here are left unread.
    EXPECT_EQ("TExecuteRunResp", Owned<Rtl::TPersistent>(ModuleRunSequencerCmd::CreateModuleRunSequencerRespCmd(TExeRunRespRec{0, 1, 100, 8}, "5\n6\n"))->ClassName());
    // The class names repeat between components; the classes do not.
    Rtl::TOwned<TCommand> a(ModuleRunSequencerCmd::CreateModuleRunSequencerCmd(nullptr, 100, "Init"));
    Rtl::TOwned<TCommand> b(ModuleBlockThermoCyclerCmd::CreateModuleBlockThermoCyclerCmd(nullptr, 101, "Init"));
    EXPECT_EQ(a->ClassName(), b->ClassName());
    // Compares the class records by address, because the class names are the same.
    EXPECT_NE(&a->ClassType(), &b->ClassType());
    EXPECT_EQ("TModuleRunSequencerBaseCmd", a->ClassType().Parent->ClassName());
    EXPECT_EQ("TModuleBlockThermoCyclerBaseCmd", b->ClassType().Parent->ClassName());
}

// An expectation and not an assertion, as an assertion cannot be used in a function that returns a
// value. After a failure the owner is empty.
Rtl::TOwned<TTableCmd> MakeCmd(TCmdCreator create, std::int32_t id, const char* name) {
    Rtl::TOwned<TTableCmd> cmd = Owned<TTableCmd>(create(nullptr, id, name));
    EXPECT_NE(nullptr, cmd.get()) << name;
    return cmd;
}
// The lines a command sends.
std::string CmdText(TTableCmd& cmd) {
    // Component id, command number and arguments: the text as it goes out after the sequence id.
    return std::to_string(cmd.GetComponentId()) + "\n" + std::to_string(cmd.GetCommandId()) + "\n" + cmd.ArgumentText();
}

// The worked cases of the components, each through its creator.
TEST(ComponentTables, WorkedCasesOfTheControllersAndModules) {
    const auto make = MakeCmd;
    const auto text = CmdText;
    // Common controller commands.
    auto queueStart = make(CtrlCommonCmd::CreateCtrlCommonCmd, 1, "QueueStart");
    queueStart->SetArg("QueueNr", 2);
    EXPECT_EQ("1\n3\n2\n", text(*queueStart));
    auto startNumber = make(CtrlCommonCmd::CreateCtrlCommonCmd, 2, "QueueStartNumber");
    startNumber->SetArg("QueueNr", 3);
    startNumber->SetArg("StopNr", 7);
    EXPECT_EQ("2\n9\n3\n7\n", text(*startNumber));
    auto event = make(CtrlCommonCmd::CreateCtrlCommonCmd, 2, "EventRequest");
    event->SetArg("EventNr", 12);
    event->SetArg("EventMode", std::string_view("EMAuto"));
    EXPECT_EQ("12\n4\n", event->ArgumentText());
    // The braces are the reply header: result 0, sequence id 1, component 2, command 2. The text
    // after them holds the value lines only.
    Rtl::TOwned<TTableResp> status = Owned<TTableResp>(CtrlCommonCmd::CreateCtrlCommonRespCmd({0, 1, 2, 2}, "2\n0\n0\n0\n0\n0\n"));
    EXPECT_EQ(2, status->Value("Stopped")); // QSStopQueueStopNumber
    EXPECT_EQ("Converting enum (ord = 5) failed.", TnTest::MessageOf<Rtl::EConvertError>([] {
                  Rtl::TOwned<Rtl::TPersistent>(CtrlCommonCmd::CreateCtrlCommonRespCmd({0, 1, 2, 2}, "5\n0\n0\n0\n0\n0\n"));
              }));
    Rtl::TOwned<TTableResp> polarity = Owned<TTableResp>(CtrlCommonCmd::CreateCtrlCommonRespCmd({0, 1, 2, 10}, "12\n255\n"));
    EXPECT_EQ(12, polarity->Value("EventNrResult"));
    // The wire value 255 is the second polarity, so ordinal 1 comes back.
    EXPECT_EQ(1, polarity->Value("Polarity"));
    Rtl::TOwned<TTableResp> tech =
        Owned<TTableResp>(CtrlCommonCmd::CreateCtrlCommonRespCmd({0, 1, 2, 1}, "Main Prog\n1.2\nb 7\n4\n5\n6\n7\n"));
    EXPECT_EQ("Main Prog", tech->Text("PrgName"));
    EXPECT_EQ("7", tech->Text("ArtikelNrExt"));
    // ReadTechInfo declares seven texts, and six lines are too few. Only a reply of a single text
    // may come without its line.
    EXPECT_ANY_THROW(Rtl::TOwned<Rtl::TPersistent>(CtrlCommonCmd::CreateCtrlCommonRespCmd({0, 1, 2, 1}, "a\nb\nc\nd\ne\nf\n")));

    // Block-thermocycler controller.
    auto on = make(CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerCmd, 1, "ThermoBlockOn");
    // The arguments are set in no particular order; the lines below come in the order of the
    // table.
    on->SetArg("RampGradient", 150);
    on->SetArg("TargetTemp", 9500);
    on->SetArg("HoldTime", 30);
    on->SetArg("BlockType", std::string_view("BT96TC5"));
    on->SetArg("Volume", 20);
    EXPECT_EQ("1\n1259\n150\n9500\n30\n3\n20\n", text(*on));
    EXPECT_EQ("Value must be between 2000 and 12000.", TnTest::MessageOf<Rtl::ERangeError>([&] { on->SetArg("TargetTemp", 1999); }));
    auto counter = make(CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerCmd, 1, "GetCounter");
    counter->SetArg("Counter", std::string_view("CNBlockSerialNumber"));
    EXPECT_EQ("253\n", counter->ArgumentText());
    // The 255 in the third line is looked up in the map and becomes ordinal 1. The same reply with
    // a 1 there raises, since 1 is only an ordinal.
    Rtl::TOwned<TTableResp> ramp = Owned<TTableResp>(CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerRespCmd({0, 1, 1, 1259}, "9500\n40\n255\n"));
    EXPECT_EQ(1, ramp->Value("RampTimeInfo")); // RTOut
    EXPECT_EQ("Converting enum (ord = 1) failed.", TnTest::MessageOf<Rtl::EConvertError>([] {
                  Rtl::TOwned<Rtl::TPersistent>(CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerRespCmd({0, 1, 1, 1259}, "9500\n40\n1\n"));
              }));
    std::string internal;
    for (int i = 1; i <= 22; ++i) internal += std::to_string(i * 10) + "\n";
    internal += "5\n2\n-7\n1\n"; // BT96S, CT96, the FET's temperature, TMCooling
    Rtl::TOwned<TTableResp> state = Owned<TTableResp>(CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerRespCmd({0, 1, 1, 1292}, internal));
    ASSERT_EQ(27, Rtl::GetPropertyTable(state->ClassType())->Count());
    EXPECT_EQ(10, state->Value("TargetBlockTemp"));
    EXPECT_EQ(170, state->Value("Status"));
    EXPECT_EQ(220, state->Value("Power24V4"));
    EXPECT_EQ(5, state->Value("BlockType"));
    EXPECT_EQ(2, state->Value("CoverType"));
    EXPECT_EQ(-7, state->Value("HeatsinkTempFet"));
    EXPECT_EQ(1, state->Value("TecMode"));
    // These arguments have no range, so even the lowest 32-bit integer goes out unchanged; the
    // third one was not set and stays 0.
    auto mxb = make(CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerCmd, 1, "SetMxB");
    mxb->SetArg("Mx", -1);
    mxb->SetArg("B", INT32_MIN);
    EXPECT_EQ("-1\n-2147483648\n0\n", mxb->ArgumentText());

    // DC-motor controller.
    auto rel = make(CtrlDcMotorsCmd::CreateCtrlDcMotorsCmd, 2, "MovePosRel");
    EXPECT_EQ("2\n1016\n1\n-8388608\n0\n1\n1\n", text(*rel));
    EXPECT_EQ("Value must be between 1 and 20000.", TnTest::MessageOf<Rtl::ERangeError>([&] { rel->SetArg("Velocity", 0); }));
    rel->SetArg("Motor", std::string_view("MAMotor"));
    // The third axis is ordinal 2 and wire value 3; the motor is the first argument line.
    EXPECT_EQ("3", SplitLines(rel->ArgumentText())[0]);
    // The form without velocity and acceleration is a command with its own number, 10161, and
    // leaves the last two argument lines out instead of sending them as 0.
    EXPECT_EQ("2\n10161\n1\n-8388608\n0\n", text(*make(CtrlDcMotorsCmd::CreateCtrlDcMotorsCmd, 2, "MovePosRelNoVA")));
    // Velocity takes 0 here, while MovePosRel above begins at 1: ranges belong to the argument of
    // one command and not to its name. Timeout is set before Acceleration but goes out after it,
    // in table order.
    auto velocity = make(CtrlDcMotorsCmd::CreateCtrlDcMotorsCmd, 2, "SetVelocityParameter");
    velocity->SetArg("Velocity", 0);
    velocity->SetArg("Timeout", 65536);
    velocity->SetArg("Acceleration", 2000);
    EXPECT_EQ("1\n0\n0\n2000\n65536\n", velocity->ArgumentText());
    auto sw = make(CtrlDcMotorsCmd::CreateCtrlDcMotorsCmd, 2, "GetSwitchState");
    sw->SetArg("SensorSwitch", std::string_view("SSMicroSwitchReserve"));
    EXPECT_EQ("2\n5378\n3\n", text(*sw));
    // Both short forms answer with the same six values; only the class name tells them apart.
    for (std::int32_t nr : {10161, 10181}) {
        Rtl::TOwned<TTableResp> moved = Owned<TTableResp>(CtrlDcMotorsCmd::CreateCtrlDcMotorsRespCmd({0, 1, 2, nr}, "120\n500\n3\n0\n0\n480\n"));
        EXPECT_EQ(nr == 10161 ? "TMovePosRelNoVAResp" : "TMovePosAbsNoVAResp", moved->ClassName());
        EXPECT_EQ(120, moved->Value("CurrentPosition"));
        EXPECT_EQ(480, moved->Value("ReversalPosition"));
    }
    EXPECT_EQ("More parameter in the format string as in the data string", TnTest::MessageOf<Rtl::Exception>([] {
                  Rtl::TOwned<Rtl::TPersistent>(CtrlDcMotorsCmd::CreateCtrlDcMotorsRespCmd({0, 1, 2, 1018}, "120\n500\n3\n0\n0\n"));
              }));

    // Detection controller.
    auto lamp = make(CtrlDetectionControlCmd::CreateCtrlDetectionControlCmd, 3, "SetLamp");
    lamp->SetArg("Mask", 3);
    lamp->SetArg("OnOff", 1);
    EXPECT_EQ("3\n1513\n3\n1\n", text(*lamp));
    auto filter = make(CtrlDetectionControlCmd::CreateCtrlDetectionControlCmd, 3, "SetEXFilterParameter");
    EXPECT_EQ(11u, SplitLines(filter->ArgumentText()).size());
    EXPECT_EQ("3\n1789\n0\n0\n0\n0\n0\n-2147483647\n-2147483647\n-2147483647\n-2147483647\n-2147483647\n-2147483647\n", text(*filter));
    filter->SetArg("FieldFlatten1", 2147483647);
    // The range is symmetric, so the lowest 32-bit integer, -2147483648, lies one below it and is
    // refused.
    EXPECT_EQ("Value must be between -2147483647 and 2147483647.",
              TnTest::MessageOf<Rtl::ERangeError>([&] { filter->SetArg("Flatfield6", INT32_MIN); }));
    Rtl::TOwned<TTableResp> ex = Owned<TTableResp>(CtrlDetectionControlCmd::CreateCtrlDetectionControlRespCmd(
        {0, 1, 3, 1787}, "470\n20\n1\n12345\n1000\n1010\n990\n1005\n995\n1002\n"));
    // Values are looked up by the exact property name, so the spelling of the table has to be used
    // here too.
    EXPECT_EQ(470, ex->Value("WaveLenght"));
    EXPECT_EQ(20, ex->Value("BandWith"));
    EXPECT_EQ(1000, ex->Value("FieldFlatten1"));
    EXPECT_EQ(1002, ex->Value("Flatfield6"));

    // Raw-data-reduction controller.
    auto bias = make(CtrlRawdataReductionCmd::CreateCtrlRawdataReductionCmd, 4, "SetBiasRegions");
    bias->SetArg("NofRegs", 1);
    bias->SetArg("Reg8BottomY", 655535);
    EXPECT_EQ("Value must be between 0 and 655535.", TnTest::MessageOf<Rtl::ERangeError>([&] { bias->SetArg("Reg3TopY", 655536); }));
    const std::vector<std::string> biasLines = SplitLines(text(*bias));
    // Component id, command number, NofRegs and 32 coordinates, four for each of the eight
    // regions, make 35 lines. Index 2 is therefore NofRegs and index 34 the last coordinate,
    // Reg8BottomY.
    ASSERT_EQ(35u, biasLines.size());
    EXPECT_EQ("1", biasLines[2]);
    EXPECT_EQ("655535", biasLines[34]);
    auto mwp = make(CtrlRawdataReductionCmd::CreateCtrlRawdataReductionCmd, 4, "SetMWPType");
    mwp->SetArg("MWPType", std::string_view("MT384"));
    // The second plate type is ordinal 1 but 2 on the wire.
    EXPECT_EQ("4\n1257\n2\n", text(*mwp));
    auto phase = make(CtrlRawdataReductionCmd::CreateCtrlRawdataReductionCmd, 4, "SetProjectPhase");
    phase->SetArg("ProjectPhase", std::string_view("PPFM"));
    EXPECT_EQ("4\n1259\n7\n", text(*phase));
    std::string coords;
    for (int i = 1; i <= 96; ++i) coords += std::to_string(i) + "\n";
    Rtl::TOwned<TTableResp> wells = Owned<TTableResp>(CtrlRawdataReductionCmd::CreateCtrlRawdataReductionRespCmd({0, 1, 4, 1387}, coords));
    EXPECT_EQ(52, wells->Value("Well126Y"));
    EXPECT_EQ(nullptr, Rtl::GetPropInfo(wells.get(), "Well26Y"));
    EXPECT_EQ(96, wells->Value("Well48Y"));
    EXPECT_EQ(51, wells->Value("Well26X"));
    // GetResult needs 102 lines and gets 101 here, one short.
    EXPECT_EQ("More parameter in the format string as in the data string", TnTest::MessageOf<Rtl::Exception>([&] {
                  Rtl::TOwned<Rtl::TPersistent>(CtrlRawdataReductionCmd::CreateCtrlRawdataReductionRespCmd({0, 1, 4, 1769}, coords + "97\n98\n99\n100\n101\n"));
              }));
    Rtl::TOwned<TTableResp> result = Owned<TTableResp>(CtrlRawdataReductionCmd::CreateCtrlRawdataReductionRespCmd({0, 1, 4, 1769}, coords + "97\n98\n99\n100\n101\n102\n"));
    EXPECT_EQ(102, result->Value("Well96"));
    EXPECT_EQ(6, result->Value("MaxPixelVal"));
    // The reply declares 49 values, which with CommonResp make 50 properties. The text has 97
    // lines, and those after the 49th are left unread.
    Rtl::TOwned<TTableResp> dark32 = Owned<TTableResp>(CtrlRawdataReductionCmd::CreateCtrlRawdataReductionRespCmd({0, 1, 4, 1392}, coords + "97\n"));
    EXPECT_EQ(50, Rtl::GetPropertyTable(dark32->ClassType())->Count());
    EXPECT_EQ(49, dark32->Value("DarkValue48"));

    // Run sequencer.
    auto experiment = make(ModuleRunSequencerCmd::CreateModuleRunSequencerCmd, 100, "LoadExperimentBegin");
    experiment->SetArg("NumberOfWells", std::string_view("e384Wells"));
    experiment->SetArg("Volume", 20);
    experiment->SetArg("ProgramCount", 2);
    EXPECT_EQ("100\n2\n384\n20\n2\n", text(*experiment));
    auto segment = make(ModuleRunSequencerCmd::CreateModuleRunSequencerCmd, 100, "LoadSegment");
    // The secondary temperature may be 0, unlike TargetTemp, which starts at 2000. Both ends of
    // its range are tried before the value beyond it.
    segment->SetArg("SecondaryTargetTemp", 0);
    segment->SetArg("SecondaryTargetTemp", 65535);
    EXPECT_EQ("Value must be between 0 and 65535.", TnTest::MessageOf<Rtl::ERangeError>([&] { segment->SetArg("SecondaryTargetTemp", 65536); }));
    EXPECT_EQ("Value must be between 2000 and 12000.", TnTest::MessageOf<Rtl::ERangeError>([&] { segment->SetArg("TargetTemp", 0); }));
    auto program = make(ModuleRunSequencerCmd::CreateModuleRunSequencerCmd, 100, "LoadProgramBegin");
    EXPECT_EQ("Value must be between 1 and 30.", TnTest::MessageOf<Rtl::ERangeError>([&] { program->SetArg("ChannelCount", 31); }));

    // Block-thermocycler module.
    auto melt = make(ModuleBlockThermoCyclerCmd::CreateModuleBlockThermoCyclerCmd, 101, "SegmentExecuteMelt");
    melt->SetArg("RampGradient", 5);
    melt->SetArg("EndTemp", 9500);
    melt->SetArg("ProgramMode", std::string_view("eMelting"));
    EXPECT_EQ("101\n5\n5\n9500\n1\n", text(*melt));
    // CoverHeaterOn exists twice: command 8 of the module, without arguments, and command 1260 of
    // the controller, with two. The creator that is used decides which one is made.
    EXPECT_EQ("101\n8\n", text(*make(ModuleBlockThermoCyclerCmd::CreateModuleBlockThermoCyclerCmd, 101, "CoverHeaterOn")));
    EXPECT_EQ("1\n1260\n0\n2000\n", text(*make(CtrlBlockThermoCyclerCmd::CreateCtrlBlockThermoCyclerCmd, 1, "CoverHeaterOn")));
}

// The worked cases of the modules' own units.
TEST(ComponentTables, WorkedCasesOfTheModules) {
    const auto make = MakeCmd;
    const auto text = CmdText;
    // The expected messages are built from the program's own message texts, so a change of wording
    // does not break these cases, while the numbers in them are still compared.
    auto range = [](std::int32_t lo, std::int32_t hi) { return Core::Format(Messages::ValueOutOfRange, {lo, hi}); };
    auto convertFailed = [](std::int32_t v) { return Core::Format(Messages::ConvertEnumValue, {v}); };

    // Lamp: names compare case-sensitively, no enumerations, four Booleans.
    EXPECT_EQ(nullptr, ModuleLampCmd::CreateModuleLampCmd(nullptr, 104, "switchon"));
    EXPECT_EQ("104\n3\n", text(*make(ModuleLampCmd::CreateModuleLampCmd, 104, "SwitchOn")));
    EXPECT_EQ((std::vector<std::string>{"Init", "SwitchOff", "SwitchOn", "GetStatus"}), ModuleLampCmd::ModuleLampCmdNames());
    // A Boolean line of 5 is read as 1, so only 0 counts as false.
    Rtl::TOwned<TTableResp> status = Owned<TTableResp>(ModuleLampCmd::CreateModuleLampRespCmd({0, 17, 104, 4}, "1\n0\n5\n0\n"));
    EXPECT_EQ("TGetStatusResp", status->ClassName());
    EXPECT_EQ(1, status->Value("isOn"));
    EXPECT_EQ(0, status->Value("isStable"));
    EXPECT_EQ(1, status->Value("hasError"));
    EXPECT_EQ(0, status->Value("isEndOfLifeExpected"));
    auto lamp = make(ModuleLampCmd::CreateModuleLampCmd, 104, "Init");
    // The type exists in other modules, but the lamp's table has no enumerations, so the name is
    // unknown to its commands.
    EXPECT_EQ("Converting enum TENumberOfWells, value 1 failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { lamp->ConvertToExplicitOrdEnum("TENumberOfWells", 1); }));

    // Loading: the generic command although its name is not listed; GetPosition keeps the wire value.
    Rtl::TOwned<TCommand> generic(ModuleLoadingCmd::CreateModuleLoadingCmd(nullptr, 110, "ExecuteGenericCmd"));
    ASSERT_NE(nullptr, generic.get());
    EXPECT_EQ("TExecuteGenericCmd", std::string(generic->ClassName()));
    const auto& loadingNames = ModuleLoadingCmd::ModuleLoadingCmdNames();
    EXPECT_EQ(loadingNames.end(), std::find(loadingNames.begin(), loadingNames.end(), "ExecuteGenericCmd"));
    Rtl::TOwned<TTableResp> position = Owned<TTableResp>(ModuleLoadingCmd::CreateModuleLoadingRespCmd({0, 1, 110, 6}, "2\n"));
    EXPECT_EQ(2, position->Value("GetPosition"));
    auto loading = make(ModuleLoadingCmd::CreateModuleLoadingCmd, 110, "Init");
    // In this map 2 stays 2 but 3 becomes 1. GetPosition above is declared as a plain integer, so
    // its value has not gone through the map, and a caller who wants the ordinal has to convert
    // it.
    EXPECT_EQ(2, loading->ConvertToImplicitOrdEnum("TELoadingStateType", 2)); // LSFailure
    EXPECT_EQ(1, loading->ConvertToImplicitOrdEnum("TELoadingStateType", 3)); // LSClosedNoMWP

    // Detection: 20 arguments, ranges, enumerations by their wire values.
    auto segment = make(ModuleDetectionCmd::CreateModuleDetectionCmd, 102, "LoadSegmentData");
    segment->SetArg("IntegrationTime1", 6000);
    EXPECT_EQ(range(1, 6000), TnTest::MessageOf<Rtl::ERangeError>([&] { segment->SetArg("IntegrationTime1", 6001); }));
    // The refused 6001 leaves the 6000 set before in place.
    EXPECT_EQ(6000, segment->Arg("IntegrationTime1"));
    segment->SetArg("NumberOfWells", std::string_view("e384Wells"));
    segment->SetArg("MeasuringMode", std::string_view("eManual"));
    const std::vector<std::string> lines = SplitLines(segment->ArgumentText());
    // Twenty arguments give twenty lines. IntegrationTime1 is index 5, NumberOfWells index 15 and
    // MeasuringMode, the last, index 19. The wells go out as 384, not as ordinal 1.
    ASSERT_EQ(20u, lines.size());
    EXPECT_EQ("6000", lines[5]);
    EXPECT_EQ("384", lines[15]);
    EXPECT_EQ("2", lines[19]);
    auto radius = make(ModuleDetectionCmd::CreateModuleDetectionCmd, 102, "SetDetectionRadius");
    radius->SetArg("Volume", 25);
    EXPECT_EQ("102\n5\n25\n", text(*radius));
    EXPECT_EQ(384, radius->ConvertToExplicitOrdEnum("TENumberOfWells", 1));
    EXPECT_EQ(0, radius->ConvertToImplicitOrdEnum("TENumberOfWells", 96));
    // 48 is a possible number, but the map holds only 96 and 384.
    EXPECT_EQ(convertFailed(48), TnTest::MessageOf<Rtl::EConvertError>([&] { radius->ConvertToImplicitOrdEnum("TENumberOfWells", 48); }));
    Rtl::TOwned<TTableResp> acq = Owned<TTableResp>(ModuleDetectionCmd::CreateModuleDetectionRespCmd({0, 1, 102, 4}, "812\n3\n"));
    EXPECT_EQ(812, acq->Value("AcqTime"));
    EXPECT_EQ(1, acq->Value("RatioOk"));

    // Scanner: no command 4, 0 is the generic reply; texts kept whole.
    EXPECT_EQ(nullptr, ModuleScannerCmd::CreateModuleScannerRespCmd({0, 1, 120, 4}, ""));
    EXPECT_EQ("TGenericResp", Owned<Rtl::TPersistent>(ModuleScannerCmd::CreateModuleScannerRespCmd({0, 1, 120, 0}, "x\n"))->ClassName());
    auto read = make(ModuleScannerCmd::CreateModuleScannerCmd, 120, "Read");
    read->SetArg("RxTimeout", 10);
    EXPECT_EQ("120\n3\n10\n", text(*read));
    Rtl::TOwned<TTableResp> testRead =
        Owned<TTableResp>(ModuleScannerCmd::CreateModuleScannerRespCmd({0, 1, 120, 21}, "7\nAB 12-34 \n]C0\n"));
    EXPECT_EQ(7, testRead->Value("Counter"));
    // The blanks inside the code and the one at its end are part of it and must not be trimmed.
    EXPECT_EQ("AB 12-34 ", testRead->Text("Barcode"));
    EXPECT_EQ("]C0", testRead->Text("CodeIdentifer"));
    EXPECT_TRUE(ModuleScannerCmd::Commands().Maps().empty());

    // Data server: the system data as the ordinal plus 4; 110 acquisition lines.
    auto packet = make(ModuleDataServerCmd::CreateModuleDataServerCmd, 201, "GetAcquisition");
    // The lower bound is 0, so -1 is the nearest value outside it.
    EXPECT_EQ(range(0, 65535), TnTest::MessageOf<Rtl::ERangeError>([&] { packet->SetArg("PacketId", -1); }));
    EXPECT_EQ("201\n1200\n4\n", text(*make(ModuleDataServerCmd::CreateModuleDataServerCmd, 201, "GetInstrumentSystemData")));
    auto setData = make(ModuleDataServerCmd::CreateModuleDataServerCmd, 201, "SetInstrumentSystemData");
    // PlateType is ordinal 11 and is sent as 15, since the wire values of this type start at 4.
    setData->SetArg("SystemData", std::string_view("PlateType"));
    setData->SetArg("SystemDataValue", 1);
    EXPECT_EQ("201\n1201\n15\n1\n", text(*setData));
    EXPECT_EQ("201\n1151\n", text(*make(ModuleDataServerCmd::CreateModuleDataServerCmd, 201, "GetLastReadBarcode")));
    // 3 is one below the first wire value and finds no entry.
    EXPECT_EQ(convertFailed(3), TnTest::MessageOf<Rtl::EConvertError>([&] { setData->ConvertToImplicitOrdEnum("TEInstrumentSystemData", 3); }));
    EXPECT_EQ(11, setData->ConvertToImplicitOrdEnum("TEInstrumentSystemData", 15));
    std::string acquisition = "0\n1\n2\n3\nEXP 42\n";
    // From index 5 on a line holds ten times its index, so NumberOfSamples with 130 is index 13
    // and the 96 acquisition values run from index 14 to 109. That makes 110 lines, and with
    // CommonResp 111 properties.
    for (int i = 5; i < 110; ++i) acquisition += std::to_string(i * 10) + "\n";
    Rtl::TOwned<TTableResp> values = Owned<TTableResp>(ModuleDataServerCmd::CreateModuleDataServerRespCmd({0, 1, 201, 1101}, acquisition));
    EXPECT_EQ(111, Rtl::GetPropertyTable(values->ClassType())->Count());
    EXPECT_EQ("EXP 42", values->Text("ExperimentID"));
    EXPECT_EQ(130, values->Value("NumberOfSamples"));
    EXPECT_EQ(140, values->Value("AcquisitionValue0"));
    EXPECT_EQ(1090, values->Value("AcquisitionValue95"));
    // The last line is 1090 with its line feed, five characters, so cutting five removes exactly
    // that line.
    EXPECT_EQ("More parameter in the format string as in the data string", TnTest::MessageOf<Rtl::EConvertError>([&] {
                  Rtl::TOwned<Rtl::TPersistent>(ModuleDataServerCmd::CreateModuleDataServerRespCmd({0, 1, 201, 1101}, acquisition.substr(0, acquisition.size() - 5)));
              }));

    // Resource server: names not in number order, states through their maps.
    EXPECT_EQ(70, make(ModuleResourceServerCmd::CreateModuleResourceServerCmd, 202, "GetFilters")->GetCommandId());
    // The names keep the order of the table, where command 70 stands in tenth place, behind 80 and
    // 81.
    EXPECT_EQ("GetFilters", ModuleResourceServerCmd::ModuleResourceServerCmdNames()[9]);
    EXPECT_EQ("202\n48\n", text(*make(ModuleResourceServerCmd::CreateModuleResourceServerCmd, 202, "GetAllInstrumentStates")));
    // The value may be -1, so the first number refused is -2.
    auto flag = make(ModuleResourceServerCmd::CreateModuleResourceServerCmd, 202, "SetInstrumentDevelopmentFlag");
    flag->SetArg("FlagValue", -1);
    EXPECT_EQ(-1, flag->Arg("FlagValue"));
    EXPECT_EQ(range(-1, 65535), TnTest::MessageOf<Rtl::ERangeError>([&] { flag->SetArg("FlagValue", -2); }));
    flag->SetArg("InstrumentDevelopmentFlag", std::string_view("IDMWPDetectionFlag"));
    flag->SetArg("FlagValue", 0);
    EXPECT_EQ("202\n61\n13\n0\n", text(*flag));
    EXPECT_EQ("202\n60\n1\n", text(*make(ModuleResourceServerCmd::CreateModuleResourceServerCmd, 202, "GetInstrumentDevelopmentFlag")));
    auto eeprom = make(ModuleResourceServerCmd::CreateModuleResourceServerCmd, 202, "GetInstrumentEEPROMVariable");
    eeprom->SetArg("InstrumentEEPROMVariable", std::string_view("EVMacAddress0"));
    // The map of the EEPROM variables is the identity, so the ordinal 16 goes out as 16.
    EXPECT_EQ("202\n80\n16\n", text(*eeprom));
    auto counters = make(ModuleResourceServerCmd::CreateModuleResourceServerCmd, 202, "SetCounters");
    counters->SetArg("NumberOfPowerBreaks", 12);
    EXPECT_EQ(12, counters->Arg("NumberOfPowerBreaks"));
    // The counters run from 0 to the largest 32-bit integer, so only a negative number can be
    // refused.
    EXPECT_EQ(range(0, 2147483647), TnTest::MessageOf<Rtl::ERangeError>([&] { counters->SetArg("TotalRunTime", -1); }));
    Rtl::TOwned<TTableResp> standby = Owned<TTableResp>(ModuleResourceServerCmd::CreateModuleResourceServerRespCmd({0, 1, 202, 47}, "6\n"));
    EXPECT_EQ(6, standby->Value("InstrumentStatus")); // ISStandby
    // The last state is 10, so 11 is the first number without a member.
    EXPECT_EQ(convertFailed(11), TnTest::MessageOf<Rtl::EConvertError>([&] {
                  Rtl::TOwned<Rtl::TPersistent>(ModuleResourceServerCmd::CreateModuleResourceServerRespCmd({0, 1, 202, 47}, "11\n"));
              }));
    // A whole reply with a gap for the scanner state in the tenth line. The line before it is the
    // lamp's 5, which becomes ordinal 4; the line of -1 becomes block type 0. With 4 in the gap
    // the scanner state is ordinal 2; with 2 the whole response fails, because that number is
    // missing from the map.
    const std::string states = "6\n4\n3\n3\n3\n3\n3\n4\n5\n%d\nSN 0042\n777\n-1\n2\n";
    Rtl::TOwned<TTableResp> all = Owned<TTableResp>(
        ModuleResourceServerCmd::CreateModuleResourceServerRespCmd({0, 1, 202, 48}, Core::Format(states, {4})));
    EXPECT_EQ(2, all->Value("ScannerState"));
    EXPECT_EQ(4, all->Value("LampState")); // LAOn
    EXPECT_EQ(0, all->Value("BlockType")); // -1: BTUndefined
    EXPECT_EQ("SN 0042", all->Text("InstrumentSerialNumber"));
    EXPECT_EQ(777, all->Value("BlockSerialNumber"));
    EXPECT_EQ(convertFailed(2), TnTest::MessageOf<Rtl::EConvertError>([&] {
                  Rtl::TOwned<Rtl::TPersistent>(ModuleResourceServerCmd::CreateModuleResourceServerRespCmd({0, 1, 202, 48}, Core::Format(states, {2})));
              }));
    // Row 9 is GetFilters with 108 values; CommonResp is the 109th property. The owner is a
    // temporary that lives until the end of the statement, so the class record can be read from
    // the object before it is freed.
    EXPECT_EQ(109, Rtl::GetPropertyTable(Rtl::TOwned<Rtl::TPersistent>(ModuleResourceServerCmd::CreateModuleResourceServerRespCmd(
                                                                             {0, 1, 202, 70}, Joined(ReplyLines(ModuleResourceServerCmd::Commands().Rows()[9]), 108)))
                                             ->ClassType())
                       ->Count());
    // One map for each of the fourteen pairs of names and numbers in the unit's header.
    EXPECT_EQ(14u, ModuleResourceServerCmd::Commands().Maps().size());
}

// ---- the command factory

TEST(CommandFactory, CreatesByComponentAndNameOrRaises) {
    // The factory adds to the units' creators the choice of the component and turns their null
    // into an error. Commands are found by component id and name, responses by the two numbers in
    // the reply header.
    EXPECT_EQ(12u, Components().size());
    EXPECT_EQ(Core::Format(Messages::CreateCmdFailed, {1000, "Init"}),
              TnTest::MessageOf<Rtl::Exception>([] { CreateCtrlCmd(nullptr, 1000, "Init", false); }));
    EXPECT_EQ("Create cmd for component id 104, cmd switchon failed.",
              TnTest::MessageOf<Rtl::Exception>([] { CreateCtrlCmd(nullptr, 104, "switchon", false); }));
    for (const TComponentEntry& c : Components()) {
        // Takes the last command of each table, so the look-up has to go through to the end of the
        // rows.
        Rtl::TOwned<TCommand> cmd(CreateCtrlCmd(nullptr, c.Id, c.Table().CmdNames().back(), false));
        EXPECT_EQ(c.Id, cmd->GetComponentId());
        EXPECT_EQ(c.Table().Rows().back().Nr, cmd->GetCommandId()) << c.NodeText;
        EXPECT_EQ("TExecuteGenericCmd", std::string(Rtl::TOwned<TCommand>(CreateCtrlCmd(nullptr, c.Id, "ExecuteGenericCmd", false))->ClassName()));
        // Controllers know the common commands, modules do not.
        EXPECT_EQ(c.Controller, ComponentById(c.Id)->Controller);
        if (c.Controller) EXPECT_EQ("TQueueStartCmd", std::string(Rtl::TOwned<TCommand>(CreateCtrlCmd(nullptr, c.Id, "QueueStart", false))->ClassName()));
        else EXPECT_ANY_THROW(CreateCtrlCmd(nullptr, c.Id, "QueueStart", false));
    }
    // An id without a component and a command number unknown to a component give different errors:
    // the first names only the id, the second the id and the number.
    EXPECT_EQ(Core::Format(Messages::IllegalComponentId, {5}),
              TnTest::MessageOf<Rtl::Exception>([] { CreateCtrlRespCmd({0, 1, 5, 1}, ""); }));
    EXPECT_EQ("Create response for component id 104, cmd 9 failed.",
              TnTest::MessageOf<Rtl::Exception>([] { CreateCtrlRespCmd({0, 1, 104, 9}, ""); }));
    EXPECT_EQ("TGetStatusResp", Rtl::TOwned<Rtl::TPersistent>(CreateCtrlRespCmd({0, 1, 104, 4}, "1\n1\n0\n0\n"))->ClassName());
    EXPECT_EQ("TGetInstrumentStateResp", Rtl::TOwned<Rtl::TPersistent>(CreateCtrlRespCmd({0, 1, 202, 47}, "6\n"))->ClassName());
    // A reply cut short after its sequence id: the cleared header names component 0.
    EXPECT_EQ("Illegal component id: 0.", TnTest::MessageOf<Rtl::Exception>([] { ParseResponse("0\n5\n"); }));
    // A full reply in one text: result 0, sequence id 5, component 110, command 6 and the value 4.
    // ParseResponse takes off the header and uses it to choose the response class.
    Rtl::TOwned<TTableResp> whole = Owned<TTableResp>(ParseResponse("0\n5\n110\n6\n4\n"));
    EXPECT_EQ(4, whole->Value("GetPosition"));
    EXPECT_EQ(5, whole->CommonResp()->SeqId);
}

// The last argument of CreateCtrlCmd decides whether the stored values are read. With true the
// command has 77 from the file; with false the same command keeps its constructed -1.
TEST_F(Commands, CreateWithLoadingReadsCommandsIni) {
    std::ofstream(Dir.File(kCommandsIni)) << "[Component Id: 202, SetInstrumentDevelopmentFlag]\nFlagValue=77\n"
                                          << "InstrumentDevelopmentFlag=IDMWPDetectionFlag\n[Component Id: 104, GetStatus]\nTag=5\n";
    Rtl::TOwned<TTableCmd> flag = Owned<TTableCmd>(CreateCtrlCmd(nullptr, 202, "SetInstrumentDevelopmentFlag", true));
    EXPECT_EQ(77, flag->Arg("FlagValue"));
    // The file holds the member's name, and the object gets its ordinal, 12.
    EXPECT_EQ(12, flag->Arg("InstrumentDevelopmentFlag"));
    EXPECT_EQ(-1, Owned<TTableCmd>(CreateCtrlCmd(nullptr, 202, "SetInstrumentDevelopmentFlag", false))->Arg("FlagValue"));
    Rtl::TOwned<TTableCmd> status = Owned<TTableCmd>(CreateCtrlCmd(nullptr, 104, "GetStatus", true));
    EXPECT_EQ("TGetStatusCmd", std::string(status->ClassName()));
    // Tag is stored for commands without arguments as well.
    EXPECT_EQ(5, status->Tag);
}

// Tells when it is freed.
class TFreedProbe : public Rtl::TPersistent {
    TN_CLASS(TFreedProbe, Rtl::TPersistent)
public:
    TFreedProbe() = default;
    // The flag belongs to the test and has to outlive the object, since the destructor writes to
    // it.
    explicit TFreedProbe(bool* freed) : FFreed(freed) {}
    ~TFreedProbe() override {
        if (FFreed) *FFreed = true;
    }

private:
    bool* FFreed = nullptr;
};

// WaitForResponse takes the caller's pointer by reference and replaces what it points to. The
// cases check that the old object is freed and the pointer cleared even when the wait fails, so
// that a caller is not left with a dangling pointer.
TEST_F(Commands, WaitForResponseFreesTheOldObjectAndASecondWaitTakesTheLateReply) {
    Connect({"--rnd", "104 4 0 1600 1\\n0\\n5\\n0", "--rnd", "110 6 6 0"});
    bool freed = false;
    Rtl::TPersistent* response = new TFreedProbe(&freed);
    const std::int32_t seq = Rtl::TOwned<TCommand>(CreateCtrlCmd(nullptr, 104, "GetStatus", false))->Execute();
    // The wait lasts 1 s, but the reply comes after 1.6 s, so this one has to time out.
    EXPECT_ANY_THROW(WaitForResponse(response, seq, 1)); // the reply is held back 1.6 s
    EXPECT_TRUE(freed);
    EXPECT_EQ(nullptr, response);
    // The same sequence id is waited for again: the time-out has not given up the order, and the
    // late reply is still delivered.
    WaitForResponse(response, seq, 5);
    // The owner now frees the response, but the plain pointer still points to it. It must be given
    // a new object or null before it is passed to WaitForResponse again, which frees whatever it
    // finds there.
    Rtl::TOwned<TTableResp> status = Owned<TTableResp>(response);
    ASSERT_NE(nullptr, status.get());
    EXPECT_EQ("TGetStatusResp", status->ClassName());
    EXPECT_EQ(seq, status->CommonResp()->SeqId);
    EXPECT_EQ(1, status->Value("isOn"));
    EXPECT_EQ(1, status->Value("hasError"));
    // A failed command: the old object freed, nothing in its place.
    bool freedAgain = false;
    response = new TFreedProbe(&freedAgain);
    const std::int32_t busy = Rtl::TOwned<TCommand>(CreateCtrlCmd(nullptr, 110, "GetPosition", false))->Execute();
    // The message has to start with the text, so the position found is 0.
    EXPECT_EQ(0u, TnTest::MessageOf<Rtl::Exception>([&] { WaitForResponse(response, busy, 5); }).find("Command failed:\n"));
    EXPECT_TRUE(freedAgain);
    EXPECT_EQ(nullptr, response);
}

std::vector<std::string> TextsOf(const std::vector<TCmdsTreeNode>& nodes) {
    std::vector<std::string> r;
    for (const TCmdsTreeNode& n : nodes) r.push_back(n.Text);
    return r;
}

// The tree has three levels: the two groups, their components and the commands. Sorting applies on
// each level, so the children do not stand in table order, and the indexes used below depend on
// the alphabet.
TEST(CommandFactory, TheTreeOfControllersAndModulesSortedOnEveryLevel) {
    const std::vector<TCmdsTreeNode> tree = CmdsTree();
    ASSERT_EQ(2u, tree.size());
    EXPECT_EQ("Controller", tree[0].Text);
    EXPECT_EQ("Module", tree[1].Text);
    EXPECT_EQ((std::vector<std::string>{"CtrlBlockThermoCycler", "CtrlDcMotors", "CtrlDetectionControl", "CtrlRawdataReduction"}),
              TextsOf(tree[0].Children));
    EXPECT_EQ((std::vector<std::string>{"BlockThermoCycler", "DataServer", "Detection", "Lamp", "Loading", "ResourceServer",
                                        "RunSequencer", "Scanner"}),
              TextsOf(tree[1].Children));
    const TCmdsTreeNode& btc = tree[0].Children[0];
    EXPECT_EQ(1, btc.ComponentId);
    // 20 commands of its own, 14 common ones and the generic one.
    ASSERT_EQ(20u + 14u + 1u, btc.Children.size());
    EXPECT_EQ("CoverHeaterOff", btc.Children[0].Text);
    const std::vector<std::string> names = TextsOf(btc.Children);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "ExecuteGenericCmd"));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "QueueStart"));
    // The other three controllers in sorted order, with 30, 26 and 22 commands of their own. The
    // 15 are the 14 common commands and the generic one.
    const std::size_t sizes[] = {30 + 15, 26 + 15, 22 + 15};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sizes[i], tree[0].Children[std::size_t(i) + 1].Children.size());
    const TCmdsTreeNode& lamp = tree[1].Children[3];
    EXPECT_EQ(104, lamp.ComponentId);
    EXPECT_EQ((std::vector<std::string>{"GetStatus", "Init", "SwitchOff", "SwitchOn"}), TextsOf(lamp.Children));
    for (const TCmdsTreeNode& module : tree[1].Children) {
        // A module lists exactly its table; the generic command can be created for it but is not
        // shown in the tree.
        EXPECT_EQ(ComponentById(module.ComponentId)->Table().CmdNames().size(), module.Children.size()) << module.Text;
        // Only component nodes carry an id. A command node has 0, so its component is found
        // through its parent.
        for (const TCmdsTreeNode& cmd : module.Children) EXPECT_EQ(0, cmd.ComponentId);
    }
    // The view gets the same nodes, the component id as a component node's data.
    UiKit::TTreeView view;
    CreateCmdsTreeView(view);
    const std::vector<UiKit::TTreeNode*> nodes = view.Nodes();
    // Starts with the two group nodes; each component then adds itself and its commands.
    std::size_t expected = 2;
    for (const TCmdsTreeNode& root : tree)
        for (const TCmdsTreeNode& c : root.Children) expected += 1 + c.Children.size();
    EXPECT_EQ(expected, nodes.size());
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ("Controller", nodes[0]->Text());
    EXPECT_EQ("CtrlBlockThermoCycler", nodes[0]->Item(0)->Text());
    // The id is stored in the node's data pointer as a number and is not the address of anything,
    // so it must be cast back and not followed. Command nodes hold null.
    EXPECT_EQ(reinterpret_cast<void*>(std::intptr_t(1)), nodes[0]->Item(0)->Data());
    EXPECT_EQ("CoverHeaterOff", nodes[0]->Item(0)->Item(0)->Text());
    EXPECT_EQ(nullptr, nodes[0]->Item(0)->Item(0)->Data());
}

// A published floating-point value, which a script call's argument list cannot hold.
class TRatioProbe : public Rtl::TPersistent {
    TN_CLASS(TRatioProbe, Rtl::TPersistent)
public:
    // Count comes first and is of a kind that can be written, so the error has to come from Ratio
    // and not from the class as a whole.
    static const Rtl::TPropertyTable& PublishedProperties() {
        static const Rtl::TPropertyTable table =
            Rtl::TPropertyTableBuilder<TRatioProbe>().Property("Count", &TRatioProbe::Count).Property("Ratio", &TRatioProbe::Ratio).Build();
        return table;
    }
    std::int32_t Count = 3;
    double Ratio = 0.5;
};

// CreateCmdParaString writes an object's published values as the argument list of a script call:
// enumerations by name, texts in quotes, integers as digits. A string list names the properties to
// leave out.
TEST(CommandFactory, ParameterTextOfAScriptCallAndTheNameReplacement) {
    Rtl::TOwned<TTableCmd> move = Owned<TTableCmd>(CreateCtrlCmd(nullptr, 2, "MovePosAbs", false));
    move->SetArg("Motor", std::string_view("MAZMotor"));
    move->SetArg("Position", -1200);
    Rtl::TOwned<Rtl::TStringList> exclude = Rtl::NewOwned<Rtl::TStringList>();
    exclude->Add("Name");
    exclude->Add("Tag");
    std::string expected;
    const Rtl::TPropertyTable* props = Rtl::GetPropertyTable(move->ClassType());
    // Begins at 2 because Name and Tag stand first, the same two the list excludes.
    for (int i = 2; i < props->Count(); ++i) {
        const Rtl::TPropInfo& p = props->Item(i);
        expected += (p.PropType->Kind == Rtl::tkEnumeration ? Rtl::GetEnumProp(move.get(), &p)
                                                             : std::to_string(Rtl::GetOrdProp(move.get(), &p))) + ", ";
    }
    EXPECT_EQ(expected, CreateCmdParaString(move.get(), exclude.get()));
    EXPECT_EQ(0u, expected.find("MAZMotor, -1200, "));
    // A comma follows each value, the last one too, so five arguments give five commas.
    EXPECT_EQ(5, std::count(expected.begin(), expected.end(), ','));
    // Without exclusions the component name comes as a quoted text first, then the tag; a response adds its header
    // object's values.
    move->SetName("Move");
    EXPECT_EQ("'Move', 0, " + expected, CreateCmdParaString(move.get(), nullptr));
    // The response publishes its header as an object, whose values are written in line: sequence
    // id 7, component 201 and command 1151 come before the values of the reply. The quote inside
    // the barcode is copied as it is and not doubled.
    Rtl::TOwned<TTableResp> barcode = Owned<TTableResp>(CreateCtrlRespCmd({0, 7, 201, 1151}, "0\nAB'C\n]C0\n"));
    const std::string respText = CreateCmdParaString(barcode.get(), nullptr);
    EXPECT_NE(std::string::npos, respText.find("7, 201, 1151, 0, 'AB'C', ']C0', ")) << respText;
    // A property of another kind.
    Rtl::TOwned<TRatioProbe> ratio = Rtl::NewOwned<TRatioProbe>();
    EXPECT_EQ("Unsupported data type of property \"Ratio\"",
              TnTest::MessageOf<Rtl::Exception>([&] { CreateCmdParaString(ratio.get(), nullptr); }));
    // Only "Controller" at the very start is renamed.
    std::string call = "Controller.CtrlDcMotors.GetPosition(";
    ReplaceComponentsListNameWithInstanceName(call);
    EXPECT_EQ("Ctrl.CtrlDcMotors.GetPosition(", call);
    std::string module = "Module.Lamp.SwitchOn(";
    ReplaceComponentsListNameWithInstanceName(module);
    EXPECT_EQ("Module.Lamp.SwitchOn(", module);
    std::string inside = "x.Controller.Controller";
    ReplaceComponentsListNameWithInstanceName(inside);
    EXPECT_EQ("x.Controller.Controller", inside);
}

// ---- the script classes

bool TextLessForTest(const std::string& a, const std::string& b) {
    // tolower is defined only for values an unsigned char can hold, and a plain char may be
    // negative, so the characters are taken as unsigned.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

// One script class with the way to make it, its component id and the number of names it has to
// list.
struct TScriptCase {
    const char* Class;
    std::function<TScriptCommand*()> Create;
    std::int32_t ComponentId;
    std::size_t NameCount; // GetNames
};
// A controller lists the generic command, the 14 common ones and its own, a module only its own
// rows. The last column spells the sum out, so a new command changes exactly one number.
const std::vector<TScriptCase>& ScriptCases() {
    static const std::vector<TScriptCase> cases{
        {"TCtrlBlockThermoCycler", [] { return Rtl::New<TCtrlBlockThermoCycler>(1); }, 1, 1 + 14 + 20},
        {"TCtrlDcMotors", [] { return Rtl::New<TCtrlDcMotors>(2); }, 2, 1 + 14 + 30},
        {"TCtrlDetectionControl", [] { return Rtl::New<TCtrlDetectionControl>(3); }, 3, 1 + 14 + 26},
        {"TCtrlRawdataReduction", [] { return Rtl::New<TCtrlRawdataReduction>(4); }, 4, 1 + 14 + 22},
        {"TModuleRunSequencer", [] { return Rtl::New<TModuleRunSequencer>(100); }, 100, 12},
        {"TModuleBlockThermoCycler", [] { return Rtl::New<TModuleBlockThermoCycler>(101); }, 101, 8},
        {"TModuleLamp", [] { return Rtl::New<TModuleLamp>(104); }, 104, 4},
        {"TModuleLoading", [] { return Rtl::New<TModuleLoading>(110); }, 110, 6},
        {"TModuleDetection", [] { return Rtl::New<TModuleDetection>(102); }, 102, 6},
        {"TModuleScanner", [] { return Rtl::New<TModuleScanner>(120); }, 120, 8},
        {"TModuleDataServer", [] { return Rtl::New<TModuleDataServer>(201); }, 201, 7},
        {"TModuleResourceServer", [] { return Rtl::New<TModuleResourceServer>(202); }, 202, 11},
    };
    return cases;
}
// Takes over the list that GetNames returns and frees it; the caller gets copies of the texts.
std::vector<std::string> ListOf(Rtl::TStringList* list) {
    Rtl::TOwned<Rtl::TStringList> owned(list);
    std::vector<std::string> r;
    for (int i = 0; i < owned->Count(); ++i) r.push_back(owned->Strings(i));
    return r;
}
// The rows a script object sends: its own table, then the common one for a controller.
std::vector<TCmdDef> ScriptRows(TScriptCommand& script) {
    // The tables are joined in the order the unit gives them. The method table is compared with
    // these rows one by one, so the order counts.
    std::vector<TCmdDef> rows;
    for (auto table : script.Unit().Tables) rows = rows + table().Rows();
    return rows;
}
// Script arguments for a row: integers far outside most ranges, the last member of an enumeration, 5 for a Boolean;
// with the lines they must give.
std::pair<std::vector<std::int32_t>, std::string> ScriptArgs(const TCmdDef& row) {
    // The first list is what a script passes, the ordinals; the text is what must go out, the wire
    // values. Both are built in one loop so that they stay in step.
    std::vector<std::int32_t> args;
    std::string lines;
    for (std::size_t i = 0; i < row.Args.size(); ++i) {
        const TArgDef& a = row.Args[i];
        switch (a.Kind) {
        case TValueKind::Enumeration:
            args.push_back(std::int32_t(a.Enum->Map.size()) - 1);
            lines += std::to_string(a.Enum->Map.back()) + "\n";
            break;
        case TValueKind::Boolean:
            args.push_back(5);
            lines += "1\n";
            break;
        default:
            // Index 0 gives 7000, index 1 gives 4000, index 2 gives 7002 and index 3 gives -2000.
            // Script calls do not check integer ranges, so these numbers have to go out unchanged.
            args.push_back(7000 + std::int32_t(i) * (i % 2 ? -3000 : 1));
            lines += std::to_string(args.back()) + "\n";
            break;
        }
    }
    return {args, lines};
}

// A script object offers its commands in two ways: as child objects found by name, and as methods
// that a script calls. The test checks both against the command tables, together with the
// difference between controllers, which inherit the common commands, and modules, which do not.
TEST(ScriptClasses, NamesChildrenAndTheMethodTable) {
    Rtl::TOwned<TGenericCmd> generic = Rtl::NewOwned<TGenericCmd>(2);
    EXPECT_EQ(std::vector<std::string>{"ExecuteGenericCmd"}, ListOf(generic->GetNames()));
    // The plain generic class lists its one name but has no child object for it; it offers the
    // command as a method.
    EXPECT_EQ(nullptr, generic->GetInstanceForName("ExecuteGenericCmd"));
    EXPECT_EQ(nullptr, generic->GetInstanceForName("Init"));
    EXPECT_EQ(-1, generic->GetCommandId());
    EXPECT_EQ("", generic->GetName());
    EXPECT_NE(nullptr, generic->GetInterface<ICompositeMethods>().get());
    Rtl::TOwned<TCtrlCommon> common = Rtl::NewOwned<TCtrlCommon>(3);
    // The 14 common commands and the generic one.
    EXPECT_EQ(15u, ListOf(common->GetNames()).size());
    for (const TScriptCase& c : ScriptCases()) {
        SCOPED_TRACE(c.Class);
        Rtl::TOwned<TScriptCommand> script(c.Create());
        EXPECT_EQ(c.Class, std::string(script->ClassName()));
        EXPECT_EQ(c.ComponentId, script->GetComponentId());
        // The controllers have the ids 1 to 4, the modules ids from 100 on.
        const bool controller = c.ComponentId < 100;
        EXPECT_EQ(controller, script->InheritsFrom(TCtrlCommon::StaticClass()));
        const std::vector<std::string> names = ListOf(script->GetNames());
        EXPECT_EQ(c.NameCount, names.size());
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return TextLessForTest(a, b);
        }));
        EXPECT_EQ(controller, std::find(names.begin(), names.end(), "ExecuteGenericCmd") != names.end());
        EXPECT_EQ(controller, std::find(names.begin(), names.end(), "QueueStart") != names.end());
        // Every listed name gives its command object for the script's component; generic and unknown names.
        for (const std::string& n : names) {
            Rtl::TOwned<TCommand> child(dynamic_cast<TCommand*>(script->GetInstanceForName(n)));
            ASSERT_NE(nullptr, child.get()) << n;
            EXPECT_EQ(c.ComponentId, child->GetComponentId());
            EXPECT_EQ(n == "ExecuteGenericCmd" ? "TExecuteGenericCmd" : "T" + n + "Cmd", std::string(child->ClassName()));
        }
        // Modules give the generic command as well, though their lists above do not show it.
        Rtl::TOwned<Rtl::TObject> generic2(script->GetInstanceForName("ExecuteGenericCmd"));
        EXPECT_EQ("TExecuteGenericCmd", std::string(generic2->ClassName()));
        EXPECT_EQ(nullptr, script->GetInstanceForName("Bogus"));
        Rtl::TOwned<Rtl::TObject> queue(script->GetInstanceForName("QueueStart"));
        // Only a controller finds the common command, so for a module the pointer has to be null.
        EXPECT_EQ(controller, queue != nullptr);
        // The method table: a pair per command, the Async twin after the synchronous one.
        const std::vector<TScriptMethod> methods = script->Methods();
        // Two methods for each listed name, the second being the Async one. For a controller this
        // includes the pair of the generic command.
        EXPECT_EQ(2 * c.NameCount, methods.size());
        const std::vector<TCmdDef> rows = ScriptRows(*script);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Counts back from the end, because a controller's generic pair stands before its
            // rows: its first row begins at index 2, that of a module at 0.
            const std::size_t m = methods.size() - 2 * rows.size() + 2 * i;
            EXPECT_EQ(rows[i].Name, methods[m].Name);
            EXPECT_FALSE(methods[m].Async);
            EXPECT_EQ(rows[i].Name + "Async", methods[m + 1].Name);
            EXPECT_TRUE(methods[m + 1].Async);
            EXPECT_EQ(rows[i].Nr, methods[m + 1].CmdNr);
            EXPECT_EQ(rows[i].Args.size(), methods[m].Args.size());
        }
    }
    Rtl::TOwned<TModuleScanner> scanner = Rtl::NewOwned<TModuleScanner>(120);
    EXPECT_EQ((std::vector<std::string>{"EnterTestMode", "ExitTestMode", "GetLastRead", "Init", "Off", "Read", "SoftwareRelease", "TestRead"}),
              ListOf(scanner->GetNames()));
    Rtl::TOwned<TCtrlDetectionControl> detection = Rtl::NewOwned<TCtrlDetectionControl>(3);
    Rtl::TOwned<TCommand> queueStart(dynamic_cast<TCommand*>(detection->GetInstanceForName("QueueStart")));
    EXPECT_EQ("TQueueStartCmd", std::string(queueStart->ClassName()));
    EXPECT_EQ(3, queueStart->GetComponentId());
}

// StrToHex writes two digits for each character; DeFormat goes the other way and cuts a text into
// fields by a format. A field has a width in characters of the text and a type, x for a
// hexadecimal number and s for a text given as hexadecimal digits. The result is an array that
// starts at 0.
TEST(ScriptClasses, StrToHexAndDeFormat) {
    EXPECT_EQ("4142", StrToHex("AB"));
    EXPECT_EQ("", StrToHex(""));
    // The length has to be given, because the text begins with a zero character and would
    // otherwise end there.
    EXPECT_EQ("00FF0A", StrToHex(std::string("\0\xff\n", 3)));
    Rtl::Variant v;
    // The first two characters, 0A, give the number 10; the next six, 414243, are three characters
    // of two digits each and give ABC.
    DeFormat("0A414243", "%2x%6s", v);
    ASSERT_TRUE(v.IsArray());
    EXPECT_EQ(0, Rtl::VarArrayLowBound(v, 1));
    EXPECT_EQ(1, Rtl::VarArrayHighBound(v, 1));
    EXPECT_EQ(10, Rtl::VarArrayGet(v, {0}).AsInteger());
    EXPECT_EQ("ABC", Rtl::VarArrayGet(v, {1}).AsString());
    // Fewer characters at the end; a last single digit of a text is dropped.
    DeFormat("FFFFFFFF414", "%8x%4s", v);
    // Eight F digits are read as a signed 32-bit number, hence -1. Three digits are left for a
    // field of four: 41 gives A and the single 4 is dropped.
    EXPECT_EQ(-1, Rtl::VarArrayGet(v, {0}).AsInteger());
    EXPECT_EQ("A", Rtl::VarArrayGet(v, {1}).AsString());
    DeFormat("", "", v);
    EXPECT_TRUE(v.IsArray());
    // An upper bound of -1 with a lower bound of 0 means an array without elements.
    EXPECT_EQ(-1, Rtl::VarArrayHighBound(v, 1));
    // The position counts from 1 and points at the type letter, here the third character. A width
    // of 0 counts as no width.
    EXPECT_EQ("Format string '%0x' at pos 3 has no width value.", TnTest::MessageOf<Rtl::Exception>([&] { DeFormat("00", "%0x", v); }));
    EXPECT_EQ("Format string '%x' at pos 2 has no width value.", TnTest::MessageOf<Rtl::Exception>([&] { DeFormat("00", "%x", v); }));
    EXPECT_EQ("Format string '%2y' at pos 3 is not valid.", TnTest::MessageOf<Rtl::Exception>([&] { DeFormat("00", "%2y", v); }));
    // The format is right here, but G is no hexadecimal digit, so the failure is a conversion
    // error.
    EXPECT_NE("", TnTest::MessageOf<Rtl::EConvertError>([&] { DeFormat("0G", "%2x", v); }));
}

// Gives a text the form the journal uses, with a line feed shown as a backslash and an n.
std::string Escaped(const std::string& text) {
    std::string r;
    for (char ch : text) r += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    return r;
}

// Calls each script method both ways against the simulator. The Async call returns the sequence id
// at once; the synchronous one waits and hands over the typed response. After that come worked
// cases with fixed numbers, refused calls and the generic command, and at the end the journal must
// hold exactly the commands counted in sent.
TEST_F(Commands, EveryScriptMethodSynchronousAndAsyncWithItsWireValues) {
    std::vector<std::string> switches;
    for (const TScriptCase& c : ScriptCases()) {
        Rtl::TOwned<TScriptCommand> script(c.Create());
        for (const TCmdDef& row : ScriptRows(*script)) {
            std::string values;
            for (const std::string& l : ReplyLines(row)) values += (values.empty() ? "" : "\\n") + l;
            switches.push_back("--rnd");
            switches.push_back(std::to_string(c.ComponentId) + " " + std::to_string(row.Nr) + " 0 0 " + values);
        }
    }
    // Replies for the generic command, number 0, which no table row covers.
    switches.insert(switches.end(), {"--rnd", "2 0 0 0 generic"});
    Connect(switches);
    std::size_t sent = 0;
    // Waits until the journal has as many entries as sent says, so sent has to be raised after the
    // call and before this is used.
    auto lastSent = [&] {
        EXPECT_TRUE(Sim->WaitFor("EXERUN 1000", sent));
        return Sim->JournalLines("EXERUN 1000").back();
    };
    // A handler of the commands page is cleared by every Async method but the generic one.
    std::atomic<int> handled{0};
    for (const TScriptCase& c : ScriptCases()) {
        Rtl::TOwned<TScriptCommand> script(c.Create());
        for (const TCmdDef& row : ScriptRows(*script)) {
            SCOPED_TRACE(std::string(c.Class) + "." + row.Name);
            const auto [args, lines] = ScriptArgs(row);
            const std::string text = std::to_string(c.ComponentId) + "\n" + std::to_string(row.Nr) + "\n" + lines;
            // Installed again for every row, because the Async call removes it. If it stayed, it
            // would take the reply and the wait further down would find nothing.
            Access->SetOnExeRunChannelData([&](void*, void*, std::uint32_t, const std::string&) { ++handled; });
            // Arguments are given by position in table order, enumerations as ordinals.
            const std::int32_t seq = script->CallAsync(row.Name, args);
            ++sent;
            EXPECT_EQ("EXERUN 1000 " + std::to_string(seq) + "\\n" + Escaped(text), lastSent());
            Rtl::TPersistent* response = nullptr;
            script->Call(row.Name, args, response, 5);
            ++sent;
            Rtl::TOwned<Rtl::TPersistent> owned(response);
            EXPECT_EQ("EXERUN 1000 " + std::to_string(seq + 1) + "\\n" + Escaped(text), lastSent());
            ExpectValues(row, response);
            // The synchronous call was sent second and answered first here: a reply is matched by
            // its sequence id, not by its arrival.
            EXPECT_EQ(seq + 1, dynamic_cast<TCmdResp*>(response)->CommonResp()->SeqId);
            // The Async reply waited for this thread.
            Rtl::TPersistent* first = nullptr;
            // The earlier reply is still there, although a later one has been fetched in the
            // meantime.
            WaitForResponse(first, seq, 5);
            Rtl::TOwned<Rtl::TPersistent> firstOwned(first);
            EXPECT_EQ(seq, dynamic_cast<TCmdResp*>(first)->CommonResp()->SeqId);
        }
    }
    // Not one reply of the loop reached a handler.
    EXPECT_EQ(0, handled.load());
    // The worked cases, by ordinal: MAZMotor (1) is 2 on the wire, CNBlockSerialNumber (4) 253, e384Wells 384, an
    // integration time of 7000 unchecked, a lamp switched on with 1.
    Rtl::TOwned<TCtrlDcMotors> motors = Rtl::NewOwned<TCtrlDcMotors>(2);
    Rtl::TOwned<TCtrlBlockThermoCycler> block = Rtl::NewOwned<TCtrlBlockThermoCycler>(1);
    Rtl::TOwned<TCtrlDetectionControl> detection = Rtl::NewOwned<TCtrlDetectionControl>(3);
    Rtl::TOwned<TCtrlRawdataReduction> raw = Rtl::NewOwned<TCtrlRawdataReduction>(4);
    Rtl::TOwned<TModuleRunSequencer> run = Rtl::NewOwned<TModuleRunSequencer>(100);
    Rtl::TOwned<TModuleDetection> moduleDetection = Rtl::NewOwned<TModuleDetection>(102);
    Rtl::TOwned<TModuleResourceServer> resources = Rtl::NewOwned<TModuleResourceServer>(202);
    Rtl::TOwned<TModuleDataServer> data = Rtl::NewOwned<TModuleDataServer>(201);
    Rtl::TOwned<TModuleLamp> lamp = Rtl::NewOwned<TModuleLamp>(104);
    struct TWorked {
        TScriptCommand* Script;
        const char* Command;
        std::vector<std::int32_t> Args;
        std::string Lines;
    };
    std::vector<std::int32_t> segment(20, 1);
    // The command object stops at 6000 for this argument; the script method sends 7000 as it is.
    segment[5] = 7000;
    segment[15] = 1;
    // Each case names the script object, the command, the arguments by ordinal and the lines that
    // must go out after the sequence id.
    const TWorked worked[] = {
        {motors.get(), "GetPosition", {1}, "2\n1051\n2\n"},
        {motors.get(), "MovePosAbsNoVA", {0, -5, 2}, "2\n10181\n1\n-5\n2\n"},
        {motors.get(), "MovePosAbs", {0, -5, 2, 30000, 0}, "2\n1018\n1\n-5\n2\n30000\n0\n"},
        {block.get(), "GetCounter", {4}, "1\n1291\n253\n"},
        {raw.get(), "ReadTechInfo", {}, "4\n1\n"},
        {detection.get(), "SetLamp", {0, 1}, "3\n1513\n0\n1\n"},
        {run.get(), "LoadExperimentBegin", {1, 20, 2}, "100\n2\n384\n20\n2\n"},
        {moduleDetection.get(), "LoadSegmentData", segment, "102\n2\n1\n1\n1\n1\n1\n7000\n1\n1\n1\n1\n1\n1\n1\n1\n1\n384\n1\n1\n1\n1\n"},
        {resources.get(), "SetInstrumentDevelopmentFlag", {12, 1}, "202\n61\n13\n1\n"},
        {data.get(), "GetInstrumentSystemData", {11}, "201\n1200\n15\n"},
        {lamp.get(), "SwitchOn", {}, "104\n3\n"},
    };
    for (const TWorked& w : worked) {
        const std::int32_t seq = w.Script->CallAsync(w.Command, w.Args);
        ++sent;
        EXPECT_EQ("EXERUN 1000 " + std::to_string(seq) + "\\n" + Escaped(w.Lines), lastSent()) << w.Command;
    }
    Rtl::TPersistent* info = nullptr;
    // ReadTechInfo is a common command; the controller's script object reaches it because its unit
    // lists the common table after its own.
    raw->Call("ReadTechInfo", {}, info, 5);
    ++sent;
    EXPECT_EQ("TReadTechInfoResp", Rtl::TOwned<Rtl::TPersistent>(info)->ClassName());
    Rtl::TPersistent* on = nullptr;
    // The last number is the longest time to wait in seconds; the call returns as soon as the
    // reply is there.
    lamp->Call("SwitchOn", {}, on, 130);
    ++sent;
    EXPECT_EQ("TSwitchOnResp", Rtl::TOwned<Rtl::TPersistent>(on)->ClassName());
    // An ordinal outside its type is refused before anything is sent; so is a wrong argument count.
    EXPECT_EQ("Value must be between 0 and 2.", TnTest::MessageOf<Rtl::ERangeError>([&] { motors->CallAsync("GetPosition", {3}); }));
    // One argument too few is refused before anything is sent.
    EXPECT_ANY_THROW(motors->CallAsync("GetPosition", {}));
    // The lamp is a module and does not know the controllers' common commands, so the name is
    // refused.
    EXPECT_ANY_THROW(lamp->CallAsync("QueueStart", {1}));
    // The generic command: four characters of the id, the queue in hexadecimal; the handler stays.
    handled = 0;
    Access->SetOnExeRunChannelData([&](void*, void*, std::uint32_t, const std::string&) { ++handled; });
    const std::int32_t genericSeq = motors->ExecuteGenericCmdAsync("ABCDEF", 10, "5");
    ++sent;
    EXPECT_EQ("EXERUN 1000 " + std::to_string(genericSeq) + "\\n" + Escaped("2\n0\nABCD\n0A\n5\n"), lastSent());
    // The generic Async method leaves the handler alone, so the reply goes to it.
    EXPECT_TRUE(WaitUntil([&] { return handled.load() == 1; }));
    // With no handler installed, the next reply is left for the wait of the synchronous call.
    Access->SetOnExeRunChannelData(nullptr);
    Rtl::TPersistent* generic = nullptr;
    motors->ExecuteGenericCmd("ABCD", 1, "", generic, 5);
    ++sent;
    EXPECT_EQ("TGenericResp", Rtl::TOwned<Rtl::TPersistent>(generic)->ClassName());
    // The refused calls above did not raise the count, so equality here proves that none of them
    // sent anything.
    EXPECT_EQ(sent, Sim->JournalLines("EXERUN 1000").size());
}

} // namespace CommandWorkbenchTests
