// Summaries: the summary XML of a model object, the two style sheets of the model service applied to an
// experiment and to a kit document (golden rich text), the look-up of sheets, the functions the sheets call,
// the refused reading of files, malformed input (1236), and the display path through a pane of the tests.

#include "model/impDUDuvModelSvc.h"
#include "model/uXMLSummaryFunctions.h"
#include "model/uXMLSummaryGenerator.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <fstream>

namespace SummaryTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// WriteString takes the value first and the name second; this helper turns them round so that the
// calls below read in the order of the XML they yield, as in <prop name="name">Study 12</prop>.
void Prop(IQblStreamWriter* w, const std::string& name, const std::string& value) { w->WriteString(value, name); }

// An experiment of the tests that writes the parts of a summary the experiment sheet reads.
class TSumExperiment : public TEMPersistent {
    // Stands in for a real experiment: the inherited SaveSummary writes the common part, and the
    // override below adds the run, protocol and analyses by hand, so the expected text depends on
    // constants only.
    TN_CLASS(TSumExperiment, TEMPersistent)
public:
    // Written out as the State of the run on each SaveSummary, so a test can change it and
    // generate again from the same object.
    std::string RunState = "rsCompleted";
    // Becomes the root element, which is also the key under which FormatSummary finds the sheet.
    std::string GetSummaryRoot() override { return "Experiment"; }
    void SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* w) override {
        // The fields are fixed before the inherited call, so that it sees these values rather than
        // the current time and user; the golden text could not stay stable otherwise.
        FCreated = 46082.5;  // 2026-03-01 12:00
        FLastModified = 46083.0;
        FCreatedByName = "Alice";
        FLastModifiedByName = "Bob";
        FSWVersion = "7.0.1";
        // One test generates three summaries from the same object. Without this check each call
        // would append the template again. The two lists run in parallel, one owner for each
        // template.
        if (FAppliedTemplates->Count() == 0) {
            FAppliedTemplates->Add("Standard 96");
            FAppliedTemplateOwners->Add("Alice");
        }
        TEMPersistent::SaveSummary(verbosity, w);
        Prop(w, "RevsComplete", "1");
        Prop(w, "MacroName", "Prepare plate");
        // Groups nest purely by the order of the calls, so each OpenGroup needs its own
        // CloseGroup. This one stays open until after BlockType, which makes Protocol and
        // BlockType siblings inside the run.
        w->OpenGroup("run");
        Prop(w, "State", RunState);
        Prop(w, "StartTime", "2026-03-01T12:30:00");
        Prop(w, "EndTime", "2026-03-01T14:05:09");
        Prop(w, "InstrumentName", "Cycler A");
        Prop(w, "InstrumentID", "SN-0042");
        Prop(w, "Technician", "Carol");
        // The lines are parted by a bare carriage return, so the note tests a line break within a
        // value.
        Prop(w, "Notes", "First line\rSecond line");
        w->OpenGroup("obj", {"name"}, {"Protocol"});
        w->OpenGroup("obj", {"name"}, {"Programs"});
        Prop(w, "PlateID", "PL-7");
        // The count is passed by hand and has to agree with the number of items the loop writes.
        w->WriteStartList(2, "emlist");
        for (const char* program : {"Denature", "Amplify"}) {
            w->OpenGroup("item");
            Prop(w, "name", program);
            // The first letter picks the values: Denature gets 1 cycle and None, Amplify gets 40
            // cycles and Quantification.
            Prop(w, "Cycles", program[0] == 'D' ? "1" : "40");
            Prop(w, "AnalysisMode", program[0] == 'D' ? "None" : "Quantification");
            w->CloseGroup();
        }
        w->WriteEndList();
        w->CloseGroup();
        w->OpenGroup("obj", {"name"}, {"DetectionFormats"});
        // The default format is given here by its index in the list; the kit document below gives
        // it by name, in DefFormatName.
        Prop(w, "DefFormatNdx", "0");
        w->WriteStartList(1, "emlist");
        w->OpenGroup("item");
        Prop(w, "name", "SYBR Green");
        Prop(w, "MeasuringMode", "hmmDynamic");
        w->OpenGroup("obj", {"name"}, {"Filters"});
        w->WriteStartList(2, "emlist");
        for (int f = 0; f < 2; ++f) {
            w->OpenGroup("item");
            // One filter is active and one is not, so that both states occur in the input of the
            // golden text.
            Prop(w, "Active", f == 0 ? "1" : "0");
            Prop(w, "name", f == 0 ? "465-510" : "533-580");
            Prop(w, "MeltFactor", "1.2");
            Prop(w, "QuantFactor", "10");
            Prop(w, "MaxIntgrTime", "2000");
            w->CloseGroup();
        }
        w->WriteEndList();
        w->CloseGroup();
        w->CloseGroup();
        w->WriteEndList();
        w->CloseGroup();
        w->CloseGroup();
        w->OpenGroup("obj", {"name"}, {"BlockType"});
        Prop(w, "Id", "bt96TC5");
        w->CloseGroup();
        w->CloseGroup();
        w->OpenGroup("analyses");
        w->OpenGroup("analysis");
        Prop(w, "name", "Abs Quant");
        Prop(w, "shortname", "AQ");
        // Midnight is the case in which ISOdateToLocalDate returns the date alone, without a time.
        Prop(w, "Created", "2026-03-02T00:00:00");
        Prop(w, "CreatedByName", "Dave");
        w->CloseGroup();
        w->CloseGroup();
    }
};

// Written by hand to cover what the experiment above lacks: segments, a manual detection format
// with its own wavelengths, and a Container nested below unfamiliar elements. The MacroName and
// the applied template hold the word "ignored", which a test then expects nowhere in the output.
// The second segment's Hold of 3725 seconds is more than an hour, and its AcquisitionMode 2 is the
// one ModeToStr calls Continuous.
const char* const KitXml = R"(<ExperimentKit>
	<prop name="name">Kit One</prop>
	<prop name="Created">2026-03-01T08:00:00</prop>
	<prop name="CreatedByName">Erin</prop>
	<prop name="ExperimentName">Source run</prop>
	<prop name="LastModified">2026-03-03T09:15:30</prop>
	<prop name="LastModifiedByName">Frank</prop>
	<prop name="SWVersion">7.0.1</prop>
	<prop name="MacroName">ignored here</prop>
	<list name="AppliedTemplates" count="1"><item>ignored too</item></list>
	<EMTemplate>
		<run>
			<prop name="Notes">Kit notes</prop>
			<obj name="Protocol">
				<obj name="Programs">
					<prop name="PlateID">PL-9</prop>
					<list name="emlist" count="1">
						<item>
							<prop name="name">Amplify</prop>
							<prop name="Cycles">45</prop>
							<prop name="AnalysisMode">Quantification</prop>
							<obj name="Segments">
								<list name="emlist" count="2">
									<item>
										<prop name="Target">95</prop>
										<prop name="AcquisitionMode">0</prop>
										<prop name="Hold">10</prop>
										<prop name="Slope">4.4</prop>
										<prop name="AcqPerDegree">0</prop>
										<prop name="Target2">0</prop>
										<prop name="StepSize">0</prop>
										<prop name="StepDelay">0</prop>
									</item>
									<item>
										<prop name="Target">65</prop>
										<prop name="AcquisitionMode">2</prop>
										<prop name="Hold">3725</prop>
										<prop name="Slope">2.2</prop>
										<prop name="AcqPerDegree">5</prop>
										<prop name="Target2">55</prop>
										<prop name="StepSize">0.5</prop>
										<prop name="StepDelay">2</prop>
									</item>
								</list>
							</obj>
						</item>
					</list>
				</obj>
				<obj name="DetectionFormats">
					<prop name="DefFormatName">Manual set</prop>
					<list name="emlist" count="1">
						<item>
							<prop name="name">Manual set</prop>
							<prop name="MeasuringMode">hmmManual</prop>
							<list name="emlist" count="1">
								<item>
									<prop name="Active">1</prop>
									<prop name="name">Green</prop>
									<prop name="ExcitationWL">465</prop>
									<prop name="EmissionWL">510</prop>
									<prop name="IntgrTime">500</prop>
								</item>
							</list>
						</item>
					</list>
				</obj>
			</obj>
		</run>
		<analysis>
			<prop name="name">Melt</prop>
			<prop name="shortname">TM</prop>
			<prop name="Notes">Melt notes</prop>
		</analysis>
		<somewhere><deeper><obj name="Container"><prop name="Id">bt384S</prop></obj></deeper></somewhere>
	</EMTemplate>
</ExperimentKit>
)";

// The summary display control of the tests: a component, owned and freed like a control.
class TTestPane : public Rtl::TComponent, public ISummaryPane {
    TN_CLASS(TTestPane, Rtl::TComponent, ISummaryPane)
    TN_FORWARD_IINTERFACE(Rtl::TComponent)
public:
    // Public, so that a test can read what the generator set and can also write Xml and Sheet
    // directly, as a user editing the pane would.
    std::string Xml, Sheet, Text;
    // Starts as false, so finding it true later proves that the generator passed the configured
    // flag on.
    bool Debug = false;
    // Only stored here; the test calls it itself to play the user pressing apply.
    BaseStore::TSummaryPaneEvent OnApply;
    std::string GetSummaryXML() override { return Xml; }
    void SetSummaryXML(const std::string& v) override { Xml = v; }
    std::string GetStyleSheet() override { return Sheet; }
    void SetStyleSheet(const std::string& v) override { Sheet = v; }
    void SetSummaryText(const std::string& v) override { Text = v; }
    void SetShowDebugInfo(bool v) override { Debug = v; }
    void SetOnApplyNewTransform(const BaseStore::TSummaryPaneEvent& h) override { OnApply = h; }
};

// Lacks ISummaryPane on purpose, to reach the error DisplaySummary raises for an unsuitable
// target.
class TPlainControl : public Rtl::TInterfacedObject {
    TN_CLASS(TPlainControl, Rtl::TInterfacedObject)
};

// A sheet that shows what the functions make of its root's attributes.
const char* const ProbeSheet = R"S(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:F="urn:ExpModelFunctions">
<xsl:output method="text"/>
<xsl:template match="/*">[<xsl:value-of select="F:ModeToStr(string(@m))"/>|<xsl:value-of select="F:FormatToTime(string(@t))"/>|<xsl:value-of select="F:ISOdateToLocalDate(string(@d))"/>]</xsl:template>
</xsl:stylesheet>)S";

// Googletest builds a new fixture for each test, so the services are loaded and configured anew
// every time. Tests reach the generator through its interface and use Impl for the look-ups
// FindSummary and SummaryCount.
class SummaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        // Set before the generator is loaded, so the value is in place whenever the generator
        // reads it. The pane test relies on it.
        Framework.ConfigFolder("SummaryGenerator")->AddValue("ShowDebugInfo", "1");
        Intf<IService> generator = Framework.Load("SummaryGenerator");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        // A failed ASSERT leaves SetUp at once and googletest then skips the test body, so no test
        // runs with a null service.
        ASSERT_TRUE(Service);
        // Called once both services are loaded; the tests count on the two sheets being registered
        // when SetUp ends.
        Framework.Manager->AfterLoad();
        Generator = Rtl::Supports<ISummaryGenerator>(generator);
        ASSERT_TRUE(Generator);
        // A borrowed pointer to the same object: Generator holds the reference that keeps it
        // alive, so Impl must not be released or used after it.
        Impl = dynamic_cast<TXMLSummaryGenerator*>(static_cast<ISummaryGenerator*>(Generator.get()));
        ASSERT_NE(Impl, nullptr);
    }
    // FormatSummary takes the sheet by reference and, when it is empty, fills in the one found for
    // the root element. The by-value parameter gives it a variable to write to and drops the
    // result for tests that don't need it.
    std::string Format(const std::string& xml, std::string sheet = {}) { return Generator->FormatSummary(xml, sheet); }
    // Turns an exception into a number and message that can be compared. Only ENelkoException is
    // caught; any other type passes through and fails the test.
    static std::pair<std::int32_t, std::string> ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const ENelkoException& e) {
            return {e.ErrorNo(), e.Message()};
        }
        // Number 0 stands for success, so a test expecting 1236 fails with a plain mismatch if
        // nothing was thrown.
        return {0, "(no exception)"};
    }

    // Declared first and therefore destroyed last: the interface references below are released
    // while the harness still exists.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<ISummaryGenerator> Generator;
    TXMLSummaryGenerator* Impl = nullptr;
};

TEST_F(SummaryTest, TheModelServiceRegistersBothSheets) {
    // The key here is lower case while the root element is "Experiment"; look-up ignores case, and
    // so does the registration below, which replaces the entry instead of adding one.
    EXPECT_EQ(Impl->FindSummary("experiment"), ExperimentSummaryStyleSheet());
    EXPECT_EQ(Impl->FindSummary("ExperimentKit"), ExperimentKitSummaryStyleSheet());
    const std::size_t count = Impl->SummaryCount();
    Generator->RegisterSummary("EXPERIMENT", ProbeSheet);
    EXPECT_EQ(Impl->SummaryCount(), count); // one entry, the second sheet
    EXPECT_EQ(Impl->FindSummary("Experiment"), ProbeSheet);
}

TEST_F(SummaryTest, TheExperimentSheetOnAnExperimentsSummary) {
    Intf<TSumExperiment> experiment(Rtl::New<TSumExperiment>());
    experiment->SetName("Study 12");
    const std::string xml = Generator->GenerateSummary(BaseStore::svHigh, static_cast<ISummarySource*>(experiment.get()));
    // rfind with position 0 can match only at the very start, so it works as a prefix test.
    EXPECT_EQ(xml.rfind("<Experiment>", 0), 0u) << xml; // no declaration, no style-sheet instruction
    EXPECT_NE(xml.find("\t<prop name=\"name\">Study 12</prop>"), std::string::npos) << xml;
    // Left empty to make FormatSummary look the sheet up by the root name and return it through
    // this variable.
    std::string sheet;
    const std::string rtf = Generator->FormatSummary(xml, sheet);
    EXPECT_EQ(sheet, ExperimentSummaryStyleSheet());
    EXPECT_TRUE(TnTest::MatchesGolden(rtf, TnTest::DataPath(__FILE__, "experiment.golden.rtf")));

    // A run that failed: started, then "error occured" at its end time.
    experiment->RunState = "rsError";
    const std::string failed = Format(Generator->GenerateSummary(BaseStore::svLow, static_cast<ISummarySource*>(experiment.get())));
    // The end time as a day number: 14:05:09 is 50709 seconds, or about 0.58691 of a day, added to
    // 46082 for 2026-03-01. The text is built with the same "c" format because its look depends on
    // the regional settings.
    const std::string end = Rtl::FormatDateTime("c", 46082.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0);
    EXPECT_NE(failed.find(" and error occured at " + end + ". \\b0"), std::string::npos) << failed;
    experiment->RunState = "rsNotStarted";
    EXPECT_NE(Format(Generator->GenerateSummary(BaseStore::svLow, static_cast<ISummarySource*>(experiment.get())))
                  .find("\\par Run: \\b Not started \\b0 \\par "),
              std::string::npos);
}

TEST_F(SummaryTest, TheKitSheetOnAHandWrittenKitComesBackAsUtf8) {
    const std::string rtf = Format(KitXml);
    // The literal is split before the C because C is a hex digit: "\xB0C" would be read as one
    // single escape.
    EXPECT_NE(rtf.find("Target(\xC2\xB0" "C)"), std::string::npos); // the sheet's Latin-1 degree sign, as UTF-8
    // The first B0 byte before "C)" must sit exactly one place after the start of the two-byte
    // UTF-8 pair. A lone Latin-1 byte earlier in the text would break the equality.
    EXPECT_EQ(rtf.find('\xB0' + std::string("C)")), rtf.find("\xC2\xB0" "C)") + 1);
    EXPECT_EQ(rtf.find("ignored"), std::string::npos);
    EXPECT_TRUE(TnTest::MatchesGolden(rtf, TnTest::DataPath(__FILE__, "kit.golden.rtf")));
}

TEST_F(SummaryTest, LookUpAndNothingToShow) {
    // Empty input and a root without a registered sheet give the same plain text and raise
    // nothing.
    EXPECT_EQ(Format(""), "No summary available.");
    EXPECT_EQ(Format("<Unregistered/>"), "No summary available.");
    Generator->RegisterSummary("Probe", ProbeSheet);
    // The root PROBE finds the key Probe. 3725 seconds are 1 hour, 2 minutes and 5 seconds, and
    // the unreadable date comes back unchanged.
    EXPECT_EQ(Format("<PROBE m=\"2\" t=\"3725\" d=\"x\"/>"), "[Continuous|01:02:05|x]");
}

TEST_F(SummaryTest, TheFunctionsOfTheSheets) {
    Rtl::TOwned<TExpModelFunctions> f(Rtl::NewOwned<TExpModelFunctions>());
    // Each row holds two independent checks, a mode with its text and a number of seconds with its
    // time; they share a row only to save space.
    struct TCase {
        const char* Mode;
        const char* ModeText;
        const char* Seconds;
        const char* Time;
    };
    // The edge cases: a number outside 0 to 3 gives an empty mode text, while a non-number counts
    // as 0 and gives None. 90000 seconds are 25 hours and show as 01:00:00, since whole days drop
    // out; 61.9 is cut to 61, not rounded; "abc" gives zero time.
    const TCase cases[] = {
        {"0", "None", "0", "00:00:00"},       {"1", "Single", "59", "00:00:59"}, {"2", "Continuous", "3725", "01:02:05"},
        {"3", "Step", "90000", "01:00:00"},   {"7", "", "abc", "00:00:00"},      {"x", "None", "61.9", "00:01:01"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(f->ModeToStr(Rtl::Variant(c.Mode)).AsString(), c.ModeText) << c.Mode;
        EXPECT_EQ(f->FormatToTime(Rtl::Variant(c.Seconds)).AsString(), c.Time) << c.Seconds;
    }
    EXPECT_EQ(f->ISOdateToLocalDate(Rtl::Variant("not a date")).AsString(), "not a date");
    EXPECT_EQ(f->ISOdateToLocalDate(Rtl::Variant("2026-03-01T14:05:09")).AsString(),
              Rtl::FormatDateTime("c", 46082.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0));
    // With a time of exactly midnight only the date is shown, in the short date format.
    EXPECT_EQ(f->ISOdateToLocalDate(Rtl::Variant("2026-03-01T00:00:00")).AsString(), Rtl::FormatDateTime("ddddd", 46082.0));
    Generator->RegisterSummary("Probe", ProbeSheet);
    EXPECT_EQ(Format("<Probe m=\"7\" t=\"3725\" d=\"2026-03-01T00:00:00\"/>"),
              "[|01:02:05|" + Rtl::FormatDateTime("ddddd", 46082.0) + "]");
}

TEST_F(SummaryTest, MalformedInputIsError1236WithTheParsersDetails) {
    auto [number, message] = ErrorOf([&] { Format("<Experiment>\n<prop name=\"x\">1</prop>\n<oops></Experiment>"); });
    EXPECT_EQ(number, 1236);
    EXPECT_EQ(message.rfind("Error code ", 0), 0u) << message;
    EXPECT_NE(message.find("\r\nURL: \r\nReason: "), std::string::npos) << message;
    EXPECT_NE(message.find("\r\nLine: 3\r\n"), std::string::npos) << message;
    EXPECT_NE(message.find("\r\nsrcText: <oops></Experiment>\r\n"), std::string::npos) << message;
    // A sheet that is not well-formed and, next, one that is well-formed but no style sheet: both
    // end in the same error number as bad XML.
    EXPECT_EQ(ErrorOf([&] { Format("<x/>", "<xsl:stylesheet"); }).first, 1236);
    EXPECT_EQ(ErrorOf([&] { Format("<x/>", "<notasheet/>"); }).first, 1236);
}

TEST_F(SummaryTest, ASheetMayNotReadLocalFilesNorTheXmlExternalEntities) {
    TnTest::TempFolder folder;
    const std::string secret = folder.File("secret.xml");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the transform could try to read it.
    std::ofstream(secret) << "<s>TOP-SECRET</s>";
    // The raw string is closed in the middle so that the path of the file lands between the quotes
    // of the document() call.
    const std::string sheet = std::string(R"S(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text"/>
<xsl:template match="/">[<xsl:value-of select="document(')S") + secret + R"S(')"/>]</xsl:template>
</xsl:stylesheet>)S";
    std::string output;
    auto [number, message] = ErrorOf([&] { output = Format("<x/>", sheet); });
    EXPECT_EQ(number, 1236);
    EXPECT_NE(message.find("refused"), std::string::npos) << message;
    // If Format throws, the assignment never happens and output stays empty; the check matters
    // when a result was returned after all.
    EXPECT_EQ(output.find("TOP-SECRET"), std::string::npos);

    const std::string withEntity = "<?xml version=\"1.0\"?><!DOCTYPE Probe [<!ENTITY e SYSTEM \"file://" + secret +
                                   "\">]><Probe m=\"1\" t=\"0\" d=\"\">&e;</Probe>";
    Generator->RegisterSummary("Probe", ProbeSheet);
    std::string shown;
    ErrorOf([&] { shown = Format(withEntity); });
    EXPECT_EQ(shown.find("TOP-SECRET"), std::string::npos) << shown;
}

TEST_F(SummaryTest, DisplayAndApplyNewTransformThroughAPane) {
    Rtl::TOwned<TTestPane> pane(Rtl::NewOwned<TTestPane>());
    // One call fills all three parts of the pane: the XML, the sheet found for its root and the
    // formatted text.
    Generator->DisplaySummary(KitXml, pane.get());
    EXPECT_EQ(pane->Xml, KitXml);
    EXPECT_EQ(pane->Sheet, ExperimentKitSummaryStyleSheet());
    EXPECT_EQ(pane->Text, Format(KitXml));
    // Errors are shown, not raised.
    Generator->DisplaySummary("<broken", pane.get());
    EXPECT_EQ(pane->Text.rfind("Error code ", 0), 0u) << pane->Text;
    Generator->DisplaySummary("", nullptr); // nothing
    Intf<TPlainControl> plain(Rtl::New<TPlainControl>());
    // Without the interface there is no pane to show an error on, so this one is raised to the
    // caller.
    auto [number, message] = ErrorOf([&] { Generator->DisplaySummary(KitXml, plain.get()); });
    EXPECT_EQ(number, 1001);
    EXPECT_EQ(message, "Target control does not support the ISummaryPane interface.");

    // The control made by the generator: debug flag from the configuration, the apply handler wired.
    EXPECT_EQ(Generator->CreateSummaryControl(nullptr), nullptr);
    // The generator creates controls from the class registered here, so this has to come before
    // CreateSummaryControl.
    Generator->SetSummaryControlClass(&TTestPane::StaticClass());
    Rtl::TOwned<Rtl::TComponent> parent(Rtl::NewOwned<Rtl::TComponent>());
    // The raw pointer is not owned by the test: the parent is the owner and frees the control when
    // it goes out of scope, so deleting it here would free it twice.
    Rtl::TObject* made = Generator->CreateSummaryControl(parent.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(dynamic_cast<Rtl::TComponent*>(made)->Owner(), parent.get()); // freed with its parent
    auto* control = dynamic_cast<TTestPane*>(made);
    EXPECT_TRUE(control->Debug);
    ASSERT_TRUE(control->OnApply);
    Generator->RegisterSummary("Probe", ProbeSheet);
    control->Xml = "<Probe m=\"3\" t=\"1\" d=\"\"/>";
    control->Sheet = ProbeSheet;
    // The handler is given the pane as its sender, takes the edited Xml and Sheet from it and puts
    // the result in Text. Mode 3 gives Step, 1 second gives 00:00:01, and the empty date stays
    // empty.
    control->OnApply(made);
    EXPECT_EQ(control->Text, "[Step|00:00:01|]");
    control->Sheet = "<not xsl";
    control->OnApply(made);
    EXPECT_EQ(control->Text.rfind("Error code ", 0), 0u);
    EXPECT_EQ(control->Sheet, "<not xsl"); // the pane keeps what the user wrote
}

} // namespace SummaryTests
