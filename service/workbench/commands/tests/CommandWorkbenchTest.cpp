// The component table and the descriptions read from the specification files: the component's own file, the
// common file its document names, missing files, missing parameters, names with quotes and looping chains. The
// command objects: ranges while setting and loading, Commands.ini sections, enumeration maps both ways, the reply
// header and its trace, responses of short replies, and the R&D exchange with the plate simulator.

#include "instrument/controller/IaSocket.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "service/access/basic/BasicIA.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/workbench/commands/Command.h"
#include "service/workbench/commands/CompIdXML.h"
#include "service/workbench/commands/GenericCmd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

namespace CommandWorkbenchTests {

using namespace CommandWorkbench;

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

class SpecFiles : public ::testing::Test {
protected:
    void SetUp() override { SetSpecificationFolder(Dir.Path().string()); }
    void TearDown() override { SetSpecificationFolder(""); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(Dir.File(name)) << text; }
    struct TOut {
        std::string Command, Unit, Default, Param;
    };
    TOut Describe(int comp, int command, const std::string& param) {
        TOut o;
        GetDescriptionsFor(comp, command, param, o.Command, o.Unit, o.Default, o.Param);
        return o;
    }
    TnTest::TempFolder Dir;
};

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
    GetDescriptionsFor(2, 7, "Bare", command, unit, def, param);
    EXPECT_EQ("Moves the motor", command);
    EXPECT_EQ("u", unit);
    EXPECT_EQ("p", param);
    GetDescriptionsFor(2, 55, "Speed", command, unit, def, param);
    EXPECT_EQ("Moves the motor", command);
    EXPECT_EQ("d", def);
    // A quote in the name is a name, not a part of the query.
    o = Describe(2, 7, "x' or '1'='1");
    EXPECT_EQ("Moves the motor", o.Command);
    EXPECT_EQ("", o.Param);
}

TEST_F(SpecFiles, FilesThatCannotBeReadAndLoopingChains) {
    EXPECT_EQ("Loading FoLampSpecification.xml failed!",
              TnTest::MessageOf<ECommandSpecification>([&] { Describe(104, 1, "x"); }));
    EXPECT_EQ("Loading  failed!", TnTest::MessageOf<ECommandSpecification>([&] { Describe(1000, 1, "x"); }));
    Write("FoLampSpecification.xml", "<Spec><Command id='1'");
    EXPECT_EQ("Loading FoLampSpecification.xml failed!",
              TnTest::MessageOf<ECommandSpecification>([&] { Describe(104, 1, "x"); }));
    // The common file is named but absent.
    Write("CtrlBlockThermoCyclerSpecification.xml", R"(<Spec baseClassSpecification="CtrlCommonSpecification.xml"/>)");
    EXPECT_EQ("Loading CtrlCommonSpecification.xml failed!",
              TnTest::MessageOf<ECommandSpecification>([&] { Describe(1, 1, "x"); }));
    // Two files naming each other: the search ends at the first name met twice.
    Write("CtrlBlockThermoCyclerSpecification.xml", R"(<Spec baseClassSpecification="CtrlCommonSpecification.xml"/>)");
    Write("CtrlCommonSpecification.xml", R"(<Spec baseClassSpecification="CtrlBlockThermoCyclerSpecification.xml"/>)");
    TOut o = Describe(1, 1, "x");
    EXPECT_EQ("", o.Command);
    Write("FoScannerSpecification.xml", R"(<Spec baseClassSpecification="FoScannerSpecification.xml"/>)");
    EXPECT_EQ("", Describe(120, 1, "x").Command);
}

// ---- command objects

enum class TEEventState { esOff, esOn, esUnchanged };
TN_ENUM_TYPEINFO(TEEventState, "TEEventState", {"esOff", "esOn", "esUnchanged"})

// A component's base class: its one wire enumeration is not sent as its ordinal.
constexpr std::int32_t EEventStateEnumMap[] = {0, 1, 255};
constexpr TEnumMapEntry kProbeMaps[] = {{"TEEventState", EEventStateEnumMap}};

class TProbeBaseCmd : public TCommand {
    TN_CLASS(TProbeBaseCmd, TCommand)
public:
    using TCommand::TCommand;
    TProbeBaseCmd() : TCommand() {}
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
    TProbeCmd(Rtl::TComponent* owner, std::int32_t comp, const std::string& name) : TProbeBaseCmd(owner, comp, 7, name) {
        SetTarget(9500);
        SetOffset(-5);
    }
    static const Rtl::TPropertyTable& PublishedProperties() {
        static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TProbeCmd>()
                                                     .Property("Queue", &TProbeCmd::Queue, &TProbeCmd::SetQueue)
                                                     .Property("Target", &TProbeCmd::Target, &TProbeCmd::SetTarget)
                                                     .Property("Offset", &TProbeCmd::Offset, &TProbeCmd::SetOffset)
                                                     .Property("State", &TProbeCmd::State)
                                                     .Build();
        return table;
    }
    std::int32_t Execute() override {
        Save();
        return ExecuteCmd(7, "%d\n%d\n%d\n%d\n",
                          {FQueue, FTarget, FOffset, ConvertToExplicitOrdEnum("TEEventState", std::int32_t(State))},
                          false);
    }
    std::int32_t Queue() const { return FQueue; }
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
        return ExecuteCmd(1, "", {}, false);
    }
};

// The probe's reply: a count, the state through its map and a text.
class TProbeResp : public TCmdResp {
    TN_CLASS(TProbeResp, TCmdResp)
public:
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
    TNameResp(const TExeRunRespRec& rec, const std::string& text) : TCmdResp(rec) {
        CXControls::StringManipulation::ExtractFix(text, "%s\n", {Text});
    }
    std::string Text;
};

bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    for (int i = 0; i < ms / 5 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// Commands.ini in a folder of the test's, and the shared access object with its traces recorded.
class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Dir.Path().string());
        Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
        Basic = dynamic_cast<BasicDeviceAccess::TBasicIA*>(Access.get());
        ASSERT_NE(nullptr, Basic);
        Basic->OnAddTraceEntry = [this](Rtl::TDateTime, const std::string& text, const std::string& id, std::int32_t level) {
            std::lock_guard<std::mutex> g(Lock);
            Traces.push_back(text + "|" + id + "|" + std::to_string(level));
        };
    }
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
        ASSERT_TRUE(WaitUntil([&] { return Access->IsOnline(); }));
    }
    std::vector<std::string> Traced(const std::string& prefix) {
        std::lock_guard<std::mutex> g(Lock);
        std::vector<std::string> r;
        for (const auto& t : Traces)
            if (t.rfind(prefix, 0) == 0) r.push_back(t);
        return r;
    }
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
    std::mutex Lock;
    std::vector<std::string> Traces;
};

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
    cmd->Load();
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
    EXPECT_LT(ini.find("Name="), ini.find("Tag="));
    EXPECT_LT(ini.find("Tag="), ini.find("Queue="));
    // Another command of the same component has a section of its own; the values come back.
    Rtl::NewOwned<TTechInfoCmd>()->Save();
    Rtl::TOwned<TProbeCmd> again = Rtl::NewOwned<TProbeCmd>(nullptr, 3, "Probe");
    again->Load();
    EXPECT_EQ("ProbeNode", again->Name());
    EXPECT_EQ(12, again->Tag);
    EXPECT_EQ(4, again->Queue());
    EXPECT_EQ(-300, again->Offset());
    EXPECT_EQ(TEEventState::esUnchanged, again->State);
    EXPECT_NE(std::string::npos, Ini().find("[Component Id: 1, TechInfo]"));
}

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
    EXPECT_EQ("Converting enum (ord = 2) failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { cmd->ConvertToImplicitOrdEnum("TEEventState", 2); }));
    // The base knows no enumeration.
    Rtl::TOwned<TCommand> base = Rtl::NewOwned<TCommand>(nullptr, 1, 9, "Base");
    EXPECT_EQ("Converting enum TEEventState, value 0 failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { base->ConvertToExplicitOrdEnum("TEEventState", 0); }));
    EXPECT_EQ("Converting enum TEEventState, value 0 failed.",
              TnTest::MessageOf<Rtl::EConvertError>([&] { base->ConvertToImplicitOrdEnum("TEEventState", 0); }));
    EXPECT_THROW(base->Execute(), Rtl::EAssertionFailed);
    // ConvertEnum: the first equal entry up to the last index.
    constexpr std::int32_t twice[] = {4, 7, 7, 9};
    EXPECT_EQ(1, ConvertEnum(7, twice, 3));
    EXPECT_EQ(3, ConvertEnum(9, twice, 3));
    EXPECT_EQ("Converting enum (ord = 9) failed.", TnTest::MessageOf<Rtl::EConvertError>([&] { ConvertEnum(9, twice, 2); }));
    EXPECT_EQ("Converting enum (ord = 4) failed.", TnTest::MessageOf<Rtl::EConvertError>([&] { ConvertEnum(4, twice, -1); }));
}

TEST_F(Commands, TheReplyHeaderIsParsedTracedAndChecked) {
    // A failing result: the error holds the whole trace text, which was traced before.
    std::string text = "3\n17\n1\n2\n";
    TExeRunRespRec rec;
    const std::string trace = "CmdResp -> Result: cerParamNotInRange, SeqId: 17, CompId: 1, CmdNr: 0x0002 (2)";
    EXPECT_EQ("Command failed:\n" + trace, TnTest::MessageOf<Rtl::Exception>([&] { ExtractCommonResp(text, rec); }));
    EXPECT_EQ((std::vector<std::string>{trace + "|IOSystem|50"}), Traced("CmdResp"));
    EXPECT_EQ(3, rec.result);
    EXPECT_EQ(17, rec.SeqId);
    EXPECT_EQ(2, rec.cmdNr);
    // A done reply leaves its value lines; the trace shows them.
    text = "0\n4\n101\n4660\n12\n255\nabc\n";
    ExtractCommonResp(text, rec);
    EXPECT_EQ("12\n255\nabc\n", text);
    EXPECT_EQ(4660, rec.cmdNr);
    EXPECT_EQ(101, rec.componentId);
    EXPECT_EQ("CmdResp -> Result: cerDone, SeqId: 4, CompId: 101, CmdNr: 0x1234 (4660), Arguments: 12\n255\nabc\n|IOSystem|50",
              Traced("CmdResp").back());
    Rtl::TOwned<TProbeResp> resp = Rtl::NewOwned<TProbeResp>(rec, text);
    EXPECT_EQ(12, resp->Count);
    EXPECT_EQ(TEEventState::esUnchanged, resp->State);
    EXPECT_EQ("abc", resp->Text);
    EXPECT_EQ(TCommonExeRunResp::cerDone, resp->CommonResp()->Result);
    EXPECT_EQ(4, resp->CommonResp()->SeqId);
    EXPECT_EQ(101, resp->CommonResp()->ComponentId);
    EXPECT_EQ(4660, resp->CommonResp()->CmdNr);
    // Only the result line: the other fields keep their values, integer values fail, one text value is empty.
    rec = TExeRunRespRec{9, 5, 6, 7};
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
    EXPECT_EQ("Command failed:\nCmdResp -> Result: 12, SeqId: 1",
              TnTest::MessageOf<Rtl::Exception>([&] { ExtractCommonResp(text, rec); }));
}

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
    EXPECT_EQ(seq + 1, infoSeq);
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
    EXPECT_EQ("0\n" + std::to_string(infoSeq) + "\n1\n1\n", reply);
}

TEST_F(Commands, RepliesComeBySequenceIdWithTheirValuesDelaysFailuresAndTimeOuts) {
    Connect({"--rnd", "1 7 0 300 5\\n255\\nhello", "--rnd", "2 7 6 0", "--rnd", "3 7 0 -1"});
    Rtl::TOwned<TProbeCmd> cmd = Rtl::NewOwned<TProbeCmd>();
    // The clear-handler flag leaves the reply queued for the wait although a handler was installed.
    std::atomic<int> handled{0};
    Access->SetOnExeRunChannelData([&](void*, void*, std::uint32_t, const std::string&) { ++handled; });
    const std::int32_t seq = cmd->ExecuteCmd(7, "%d\n", {3}, true);
    const auto before = std::chrono::steady_clock::now();
    std::string text = GetRespStr(seq, 5);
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
    cmd->Execute();
    EXPECT_TRUE(WaitUntil([&] { return handled.load() == 1; }));
    Access->SetOnExeRunChannelData(nullptr);
    // A busy instrument: the reply fails with its trace.
    Rtl::TOwned<TProbeCmd> busy = Rtl::NewOwned<TProbeCmd>(nullptr, 2, "Probe");
    const std::int32_t busySeq = busy->Execute();
    EXPECT_EQ(seq + 2, busySeq);
    text = GetRespStr(busySeq, 5);
    EXPECT_EQ("Command failed:\nCmdResp -> Result: cerInstrumentBusy, SeqId: " + std::to_string(busySeq) +
                  ", CompId: 2, CmdNr: 0x0007 (7)",
              TnTest::MessageOf<Rtl::Exception>([&] { ExtractCommonResp(text, rec); }));
    // Never answered: the access layer's time-out with the order's sequence id.
    Rtl::TOwned<TProbeCmd> silent = Rtl::NewOwned<TProbeCmd>(nullptr, 3, "Probe");
    const std::int32_t silentSeq = silent->Execute();
    const std::string timeout = TnTest::MessageOf<ControllerAccess::EIaSocketTimeoutError>([&] { GetRespStr(silentSeq, 1); });
    const std::string suffix = ". Command SeqId = " + std::to_string(silentSeq) + ".";
    ASSERT_GT(timeout.size(), suffix.size());
    EXPECT_EQ(suffix, timeout.substr(timeout.size() - suffix.size())) << timeout;
    // An answer set while the simulator runs.
    Sim->Say("RND 4 7 0 0 9\\n1\\nlater");
    ASSERT_TRUE(Sim->WaitFor("RND 4 7"));
    text = GetRespStr(Rtl::NewOwned<TProbeCmd>(nullptr, 4, "Probe")->Execute(), 5);
    ExtractCommonResp(text, rec);
    EXPECT_EQ(4, rec.componentId);
    EXPECT_EQ("later", Rtl::NewOwned<TProbeResp>(rec, text)->Text);
    // On the main thread the pending calls run once before the wait; a reply already there is taken at once.
    const std::int32_t ready = Rtl::NewOwned<TTechInfoCmd>()->Execute();
    ASSERT_TRUE(Sim->WaitFor("EXERUN 1000", 6));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    bool ran = false;
    Core::post([&] { ran = true; });
    ASSERT_TRUE(Core::isMainThread());
    EXPECT_EQ("0\n" + std::to_string(ready) + "\n1\n1\n", GetRespStr(ready, 5));
    EXPECT_TRUE(ran);
}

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
    for (auto [queue, text] : {std::pair{255, "FF"}, {4096, "1000"}, {0, "00"}, {-1, "FFFFFFFF"}, {-2, "FFFFFFFE"}}) {
        cmd->QueueNr = queue;
        EXPECT_EQ(std::string("AB\n") + text + "\n1 2\n", cmd->ArgumentText()) << queue;
    }
    // A line feed in the parameters splits them over lines; the decimal separator goes out as a full stop.
    cmd->Parameters = "1\n2";
    EXPECT_EQ("AB\nFFFFFFFE\n1\n2\n", cmd->ArgumentText());
    const char saved = CXControls::StringManipulation::LocaleDecimalSeparator();
    CXControls::StringManipulation::SetLocaleDecimalSeparator(',');
    cmd->CmdId = "A,B,C";
    cmd->Parameters = "1,5 2,5";
    const std::string withComma = cmd->ArgumentText();
    CXControls::StringManipulation::SetLocaleDecimalSeparator(saved);
    EXPECT_EQ("A.B.\nFFFFFFFE\n1.5 2.5\n", withComma);
    // Published in order after Name and Tag, without range checks.
    const Rtl::TPropertyTable* props = Rtl::GetPropertyTable(cmd->ClassType());
    ASSERT_EQ(5, props->Count());
    EXPECT_EQ("CmdId", props->Item(2).Name);
    EXPECT_EQ("QueueNr", props->Item(3).Name);
    EXPECT_EQ("Parameters", props->Item(4).Name);
    EXPECT_EQ((std::vector<std::string>{"ExecuteGenericCmd"}), GenericCmd::GenericCmdNames());
}

TEST(GenericCommand, CreatorsByExactNameAndByCommandNumberZero) {
    EXPECT_EQ(nullptr, GenericCmd::CreateGenericCmd(nullptr, 3, "executegenericcmd"));
    EXPECT_EQ(nullptr, GenericCmd::CreateGenericCmd(nullptr, 3, "ExecuteGenericCmd "));
    TExeRunRespRec rec{0, 4, 3, 0};
    Rtl::TOwned<Rtl::TPersistent> resp(GenericCmd::CreateGenericCmdResp(rec, "x\ny\n"));
    ASSERT_NE(nullptr, resp.get());
    EXPECT_EQ("TGenericResp", resp->ClassName());
    auto* generic = static_cast<TGenericResp*>(resp.get());
    EXPECT_EQ("x", generic->GenericResp);
    EXPECT_EQ(4, generic->CommonResp()->SeqId);
    EXPECT_EQ("", Rtl::TOwned<TGenericResp>(Rtl::New<TGenericResp>(rec, ""))->GenericResp);
    rec.cmdNr = 1;
    EXPECT_EQ(nullptr, GenericCmd::CreateGenericCmdResp(rec, "x\n"));
}

TEST_F(Commands, TheGenericCommandGoesOutAsNumberZeroAndItsReplyIsItsFirstLine) {
    Connect({"--rnd", "3 0 0 0 first line\\nsecond"});
    Rtl::TOwned<TExecuteGenericCmd> cmd = Rtl::NewOwned<TExecuteGenericCmd>(nullptr, 3, "ExecuteGenericCmd");
    cmd->CmdId = "ABCDEF";
    cmd->QueueNr = 10;
    cmd->Parameters = "1 2";
    const std::int32_t seq = cmd->Execute();
    ASSERT_TRUE(Sim->WaitFor("EXERUN 1000"));
    EXPECT_EQ("EXERUN 1000 " + std::to_string(seq) + "\\n3\\n0\\nABCD\\n0A\\n1 2\\n", Sim->JournalLines("EXERUN 1000")[0]);
    EXPECT_NE(std::string::npos, Ini().find("CmdId=ABCDEF"));
    std::string text = GetRespStr(seq, 5);
    TExeRunRespRec rec;
    ExtractCommonResp(text, rec);
    Rtl::TOwned<Rtl::TPersistent> resp(GenericCmd::CreateGenericCmdResp(rec, text));
    ASSERT_NE(nullptr, resp.get());
    EXPECT_EQ("first line", static_cast<TGenericResp*>(resp.get())->GenericResp);
}

} // namespace CommandWorkbenchTests
