// The check files installed with the service program: instruction texts and parameter settings, written by each
// test into a folder of its own.
#include "service/checks/core/CheckFiles.h"
#include "service/checks/core/InstructionTextHandler.h"
#include "service/checks/core/ParameterHandler.h"
#include "service/checks/core/TestParameters.h"

#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "service/framework/testsupport/FacadeProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace CheckCore;

// Checks how the two XML readers turn the check files into instruction texts and parameter
// settings. The fixture points the check file folder at a temporary one, so a test first writes
// its file and only then builds a handler, whose constructor already reports a broken file.
// Parameter tests pass a TParameter to LoadParameter, which changes it in place, while the facade
// collects the errors raised on the way. One test outside the fixture reads the installed
// instruction file instead.
class CheckFilesTest : public ::testing::Test {
protected:
    void SetUp() override { SetCheckFilesFolder(Folder.Path().string()); }
    // The folder setting outlives the test object; without this reset a later test would look for
    // its files in a folder that belonged to this one.
    void TearDown() override { SetCheckFilesFolder(""); }
    // An existing file of the same name is replaced, which lets one test step through several
    // versions of a file.
    void Write(const std::string& name, const std::string& text) {
        // Names may carry a subfolder, as checkData/ does, and an ofstream creates no folders:
        // without this step nothing would be written.
        std::filesystem::create_directories(std::filesystem::path(Folder.File(name)).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a handler reads the file.
        std::ofstream(Folder.File(name), std::ios::binary) << text;
    }
    // Callers pass the Check elements alone; the root element is added here because XML allows
    // just one.
    void WriteParameters(const std::string& checks) {
        Write("checkData/DiagnosticChecksParameter.xml", "<?xml version=\"1.0\"?><Checks>" + checks + "</Checks>");
    }
    TnTest::TempFolder Folder;
    ServiceTestKit::TFacadeScope Facade;
};

// Number 1 occurs in all three elements with different texts, number 2 twice under check 12, and
// 22 under 0000 alone, so a lookup in the wrong element shows up as a wrong or empty text.
const char kInstructions[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<DiagnosticChecks>
  <!-- the common lines -->
  <Check id="0000">
    <Instruction id="1" text="Initialising the scanner..."/>
    <Instruction id="22" text="Switching the lamp on..."/>
  </Check>
  <Check id="12">
    <Instruction id="1" text="Close the door."/>
    <Instruction id="2" text="First of two"/>
    <Instruction id="2" text="Second of two"/>
  </Check>
  <Check id="13">
    <Instruction id="1" text="Another check"/>
  </Check>
</DiagnosticChecks>
)";

TEST_F(CheckFilesTest, InstructionsOfTheCheckAndOfTheCommonElement) {
    Write("DiagnosticChecks.xml", kInstructions);
    // The handler is tied to check 12; the second argument of GetInstruction then chooses between
    // that check's element (false) and the common one (true).
    TInstructionTextHandler handler(nullptr, 12);
    EXPECT_EQ("Close the door.", handler.GetInstruction(1, false));
    EXPECT_EQ("First of two", handler.GetInstruction(2, false)); // the first with the number
    EXPECT_EQ("", handler.GetInstruction(3, false));
    EXPECT_EQ("Initialising the scanner...", handler.GetInstruction(1, true));
    EXPECT_EQ("Switching the lamp on...", handler.GetInstruction(22, true));
    // Number 2 exists under check 12 but not under 0000, so the empty result shows that a common
    // lookup does not fall back to the check's own lines.
    EXPECT_EQ("", handler.GetInstruction(2, true));

    TInstructionTextHandler other(nullptr, 13);
    EXPECT_EQ("Another check", other.GetInstruction(1, false));
    // A check without an element is no error: its own lookups give an empty text and the common
    // lines stay available.
    TInstructionTextHandler none(nullptr, 99);
    EXPECT_EQ("", none.GetInstruction(1, false));
    EXPECT_EQ("Initialising the scanner...", none.GetInstruction(1, true));
}

// The file installed beside the program: every check of the checks page finds its element, and every line that
// a check or the instrument check base shows has its text.
TEST(ShippedCheckFiles, TheInstructionFileBesideTheProgramHoldsTheLinesOfEveryCheck) {
    SetCheckFilesFolder("");
    // Each entry pairs a check number with the instruction numbers that need a text. When a check
    // starts to show a further number, add it here, or this test will not notice that its text is
    // missing.
    const std::vector<std::pair<int, std::vector<int>>> checks = {
        {0, {1, 2, 3, 6, 7, 8, 9, 10, 11, 20, 21, 22, 23}},
        {1001, {1, 2, 3}}, {2101, {1, 2}}, {2102, {1}}, {2103, {5}}, {2202, {1, 2, 3}}, {2203, {1}},
        {2204, {2, 3}}, {2205, {1, 2}}, {2206, {1, 2, 3}}, {2207, {1, 2, 3, 4, 5, 6, 7}}, {2209, {1}},
        {2210, {1, 2}}, {2211, {1, 2}}, {2212, {1, 2}}, {3001, {2, 3, 4}}, {3002, {1, 2, 3, 4, 5, 6}},
        {3003, {1, 2}}, {3004, {1}}, {4001, {1}}, {5001, {1}}, {5002, {1}}, {6001, {1}}, {6002, {1, 2}},
        {8001, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {8002, {0, 1, 3, 4, 5, 6, 7}}, {8003, {1}},
    };
    for (const auto& [check, numbers] : checks) {
        std::unique_ptr<TInstructionTextHandler> handler;
        // A fatal assertion, because after a failed construction the handler pointer is null and
        // the loop below would dereference it.
        ASSERT_NO_THROW(handler = std::make_unique<TInstructionTextHandler>(nullptr, check)) << check;
        // For entry 0 the lookup goes through the common element, for the others through the
        // check's own.
        for (int number : numbers)
            EXPECT_FALSE(handler->GetInstruction(number, check == 0).empty()) << check << " " << number;
    }
}

TEST_F(CheckFilesTest, TheCommonElementIsAlsoCheckZero) {
    Write("DiagnosticChecks.xml", kInstructions);
    // The number 0 finds the element with the id "0000", so ids are matched as numbers and not as
    // texts; both kinds of lookup then read the same element.
    TInstructionTextHandler handler(nullptr, 0);
    EXPECT_EQ("Switching the lamp on...", handler.GetInstruction(22, false));
    EXPECT_EQ("Switching the lamp on...", handler.GetInstruction(22, true));
}

TEST_F(CheckFilesTest, InstructionFileMissingMalformedOrWithAWrongId) {
    const std::string message = "Unable to load xml diagnostic check file DiagnosticChecks.xml!";
    // Nothing has been written to this test's folder yet, so this is the missing file; the
    // unclosed elements written next give the same message.
    EXPECT_EQ(message, TnTest::MessageOf<Rtl::Exception>([] { TInstructionTextHandler(nullptr, 12); }));
    Write("DiagnosticChecks.xml", "<DiagnosticChecks><Check id=\"12\">");
    EXPECT_EQ(message, TnTest::MessageOf<Rtl::Exception>([] { TInstructionTextHandler(nullptr, 12); }));
    // Ids are converted during the walk, so "twelve" raises the error although the wanted 12
    // follows it.
    Write("DiagnosticChecks.xml", "<DiagnosticChecks><Check id=\"twelve\"/><Check id=\"12\"/></DiagnosticChecks>");
    EXPECT_THROW(TInstructionTextHandler(nullptr, 12), Rtl::EVariantTypeCastError);
    // The walk stops once both elements are found, so a wrong id after them is never read.
    Write("DiagnosticChecks.xml", "<D><C id=\"0000\"/><C id=\"12\"><I id=\"1\" text=\"x\"/></C><C id=\"?\"/></D>");
    EXPECT_EQ("x", TInstructionTextHandler(nullptr, 12).GetInstruction(1, false));
}

// Gain: a number parameter; Mode: a text one; Heat: Boolean; Slope: float.
struct TParams {
    // These created limits matter later: the first value read from a file is tested against them,
    // not against the limits in the file.
    TParameter* Gain = TParameter::CreateParameter("Gain", 0, 100, "dB");
    TParameter* Mode = TParameter::CreateParameter("Mode", {"fast", "slow"}, 2, "");
    TParameter* Heat = TParameter::CreateBooleanParameter("Heat", "on", "off");
    TParameter* Slope = TParameter::CreateFloatParameter("Slope", 0.0, 1.0, "K/s");
    // The parameters are raw pointers that the test has to release; doing it in a destructor also
    // covers a test left early by a fatal assertion.
    ~TParams() {
        for (TParameter* p : {Gain, Mode, Heat, Slope}) p->Free();
    }
};

TEST_F(CheckFilesTest, SettingsOfTheFourTypesWithTheirLimitsAndUnits) {
    // Check 8 has a Gain as well, with the value 1, so a handler that ignored its check number
    // would be noticed.
    WriteParameters(R"(<Check id="7"><Group>
        <P name="Gain" value="40" lowerLimit="10" upperLimit="50" unit="mV"/>
        <P name="Mode" value="slow" lowerLimit="x" upperLimit="y" unit="z"/>
        <P name="Heat" value="True"/>
        <P name="Slope" value="0.25" lowerLimit="0.125" upperLimit="2.5" unit="K/min"/>
      </Group></Check>
      <Check id="8"><Group><P name="Gain" value="1" lowerLimit="0" upperLimit="1" unit="V"/></Group></Check>)");
    TParams p;
    TParameterHandler handler(nullptr, 7);
    // 40 fits the created range 0 to 100; once it is accepted, the file's 10 to 50 and "mV"
    // replace the created limits and unit.
    ASSERT_TRUE(handler.LoadParameter(p.Gain));
    EXPECT_EQ(tpsAssigned, p.Gain->State());
    EXPECT_EQ(40, p.Gain->Value());
    EXPECT_EQ(10, p.Gain->MinValue());
    EXPECT_EQ(50, p.Gain->MaxValue());
    EXPECT_EQ("mV", p.Gain->ParameterUnit());
    // A text setting reads neither limits nor unit (these would not convert).
    ASSERT_TRUE(handler.LoadParameter(p.Mode));
    EXPECT_EQ("slow", p.Mode->TextValue());
    EXPECT_EQ("", p.Mode->ParameterUnit());
    // The entry for Heat has neither limits nor a unit, and a Boolean setting loads without them.
    ASSERT_TRUE(handler.LoadParameter(p.Heat));
    EXPECT_TRUE(p.Heat->BooleanValue());
    ASSERT_TRUE(handler.LoadParameter(p.Slope));
    EXPECT_DOUBLE_EQ(0.25, p.Slope->FloatValue());
    EXPECT_DOUBLE_EQ(0.125, p.Slope->MinFloatValue());
    EXPECT_DOUBLE_EQ(2.5, p.Slope->MaxFloatValue());
    EXPECT_EQ("K/min", p.Slope->ParameterUnit());
    EXPECT_TRUE(Facade.Lines("error|").empty());

    TParameter* unknown = TParameter::CreateParameter("Unknown", 0, 1, "");
    // A name that the check does not hold gives false, and the parameter stays unassigned.
    EXPECT_FALSE(handler.LoadParameter(unknown));
    EXPECT_EQ(tpsNotAssigned, unknown->State());
    unknown->Free();
}

TEST_F(CheckFilesTest, TheValueIsTestedAgainstTheEarlierLimitsAndAFailedOneKeepsThem) {
    // 150 lies inside the file's limits but outside the built-in 0..100: refused, limits and unit unchanged.
    WriteParameters(R"(<Check id="7"><G><P name="Gain" value="150" lowerLimit="0" upperLimit="200" unit="mV"/>
        <P name="Slope" value="1.5" lowerLimit="0" upperLimit="2" unit="x"/>
        <P name="Mode" value="medium"/></G></Check>)");
    TParams p;
    TParameterHandler handler(nullptr, 7);
    EXPECT_FALSE(handler.LoadParameter(p.Gain));
    // A refused value still turns the state to assigned, so success has to be read from the result
    // of LoadParameter, not from State.
    EXPECT_EQ(tpsAssigned, p.Gain->State());
    EXPECT_EQ(150, p.Gain->Value()); // stored nonetheless
    EXPECT_EQ(100, p.Gain->MaxValue());
    EXPECT_EQ("dB", p.Gain->ParameterUnit());
    // 1.5 fits the file's 0 to 2 but not the created 0 to 1, so the maximum stays at 1.0.
    EXPECT_FALSE(handler.LoadParameter(p.Slope));
    EXPECT_DOUBLE_EQ(1.0, p.Slope->MaxFloatValue());
    EXPECT_FALSE(handler.LoadParameter(p.Mode));
    // Each refusal leaves two errors in a fixed order: first the parameter's own, with the value,
    // then the handler's, with the name. The texts are compared whole, spacing included.
    const std::vector<std::string> expected = {
        "error|640000006|2|TParameter|0|640000006 The integer parameter with the value = 150is not in range.",
        "error|640000009|2|TParameterHandler|0|640000009 The integer parameter Name Gaincould not be set.",
        "error|640000008|2|TParameter|0|640000008 The double parameter with the value = 1.5is not in range.",
        "error|640000011|2|TParameterHandler|0|640000011 The float parameter Name Slopecould not be set.",
        "error|640000005|2|TParameter|0|640000005 The test parameter with the value = mediumis not in range.",
        "error|640000010|2|TParameterHandler|0|640000010 The string parameter Name Modecould not be set.",
    };
    EXPECT_EQ(expected, Facade.Lines("error|"));
}

TEST_F(CheckFilesTest, FirstAcceptedSettingOfAGroupAndTheLastGroupWins) {
    // 500 exceeds the created limit of 100 and is refused, so the next Gain of the group gets its
    // turn; 20 fits and ends the search there. The second group has no Gain, which does not undo
    // the success of the first.
    WriteParameters(R"(<Check id="7">
        <G><P name="Gain" value="500"/><P name="Gain" value="20" lowerLimit="0" upperLimit="90" unit="a"/>
           <P name="Gain" value="30" lowerLimit="0" upperLimit="95" unit="never"/></G>
        <G><P name="Other" value="1"/></G></Check>)");
    TParams p;
    EXPECT_TRUE(TParameterHandler(nullptr, 7).LoadParameter(p.Gain));
    EXPECT_EQ(20, p.Gain->Value());
    EXPECT_EQ(90, p.Gain->MaxValue());
    EXPECT_EQ("a", p.Gain->ParameterUnit());
    // The first of the group failed (one pair of errors), the second applied, the third was never looked at.
    EXPECT_EQ(2u, Facade.Lines("error|").size());

    // In the second group the value is tested against the first group's limits (0..30), and the last group wins.
    WriteParameters(R"(<Check id="7"><G><P name="Gain" value="20" lowerLimit="0" upperLimit="30" unit="a"/></G>
        <G><P name="Gain" value="40" lowerLimit="0" upperLimit="90" unit="b"/>
           <P name="Gain" value="25" lowerLimit="0" upperLimit="70" unit="c"/></G></Check>)");
    // A new set is needed because the Gain in p already carries the limits 0 to 90 from the first
    // file.
    TParams q;
    // 20 passes the created 0 to 100 and sets 0 to 30; 40 exceeds 30 and is refused; 25 passes and
    // sets 0 to 70 with the unit "c".
    EXPECT_TRUE(TParameterHandler(nullptr, 7).LoadParameter(q.Gain));
    EXPECT_EQ(25, q.Gain->Value());
    EXPECT_EQ(70, q.Gain->MaxValue());
    EXPECT_EQ("c", q.Gain->ParameterUnit());
}

TEST_F(CheckFilesTest, BooleanSettingsAreAlwaysAppliedFromTextsOrNumbers) {
    TParams p;
    // Expected values alternate and the same Heat is reused, so from the second round on a load
    // that did nothing would leave the opposite value and fail.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, bool>>{
             {"True", true}, {"False", false}, {"1", true}, {"0", false}, {"true", true}}) {
        WriteParameters("<Check id=\"3\"><G><P name=\"Heat\" value=\"" + text + "\"/></G></Check>");
        // The file changes in each round, so a new handler is built to read it.
        EXPECT_TRUE(TParameterHandler(nullptr, 3).LoadParameter(p.Heat)) << text;
        EXPECT_EQ(expected, p.Heat->BooleanValue()) << text;
    }
}

TEST_F(CheckFilesTest, NumbersUseAFullStopAndBadTextRaisesTheConversionError) {
    TParams p;
    WriteParameters(R"(<Check id="3"><G><P name="Slope" value="0,5" lowerLimit="0" upperLimit="1" unit=""/></G></Check>)");
    // Text that cannot be converted raises an exception, while a readable value out of range gives
    // false; callers have to expect both.
    EXPECT_THROW(TParameterHandler(nullptr, 3).LoadParameter(p.Slope), Rtl::EVariantTypeCastError);
    WriteParameters(R"(<Check id="3"><G><P name="Gain" value="ten"/></G></Check>)");
    EXPECT_THROW(TParameterHandler(nullptr, 3).LoadParameter(p.Gain), Rtl::EVariantTypeCastError);
    WriteParameters(R"(<Check id="x"/>)");
    // No parameter is asked for here: the constructor converts the check ids and raises the error
    // itself.
    EXPECT_THROW(TParameterHandler(nullptr, 3), Rtl::EVariantTypeCastError);
}

TEST_F(CheckFilesTest, WithoutTheParameterFileOrTheCheckEveryLoadFails) {
    TParams p;
    {
        TParameterHandler handler(nullptr, 7);
        // Unlike the instruction file, the parameter file may be missing: the handler is built,
        // LoadXmlFile gives null and loading reports false.
        EXPECT_EQ(nullptr, handler.LoadXmlFile());
        EXPECT_FALSE(handler.LoadParameter(p.Gain));
    }
    // Now the file exists but holds check 8 alone, which for check 7 ends in the same false.
    WriteParameters(R"(<Check id="8"><G><P name="Gain" value="5"/></G></Check>)");
    EXPECT_FALSE(TParameterHandler(nullptr, 7).LoadParameter(p.Gain));
    EXPECT_EQ(tpsNotAssigned, p.Gain->State());
    // -1 is the answer of a Gain that was never assigned; it lies outside the limits 0 to 100.
    EXPECT_EQ(-1, p.Gain->GetValue());
    // A file that is there but broken is a clear error, not a silent default.
    Write("checkData/DiagnosticChecksParameter.xml", "<Checks><Check id=\"7\">");
    EXPECT_EQ("Unable to load xml parameter file DiagnosticChecksParameter.xml!",
              TnTest::MessageOf<Rtl::Exception>([] { TParameterHandler(nullptr, 7); }));
}

} // namespace
