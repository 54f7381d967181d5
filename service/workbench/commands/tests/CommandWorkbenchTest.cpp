// The component table and the descriptions read from the specification files: the component's own file, the
// common file its document names, missing files, missing parameters, names with quotes and looping chains.

#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "service/workbench/commands/CompIdXML.h"

#include <gtest/gtest.h>

#include <fstream>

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

} // namespace CommandWorkbenchTests
