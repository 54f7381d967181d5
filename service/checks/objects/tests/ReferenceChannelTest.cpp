// The reference-channel data file and the exchange of the reference channel against the plate simulator's
// detection controller, whose EEPROM keeps what the exchange writes.

#include "service/checks/objects/ExchangeReferenceChannel.h"
#include "service/checks/objects/XmlFiltersDoc.h"

#include "service/checks/objects/testsupport/CheckRig.h"

#include "platform/core/MainLoop.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"
#include "service/checks/core/CheckFiles.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ReferenceChannelTests {

using namespace CheckCore;
using namespace CheckObjects;

// A default file: the global elements in this order, six filter elements per kind with values derived from
// kind, position and attribute, and an element and attribute the program does not know. Hooks bend one thing.
struct TDefaultFile {
    // The attributes of the coverMarker item exactly as they go into the file, so a test can drop
    // one, as with exPosition="3" alone, and get an element that is well formed but incomplete.
    std::string CoverMarker = R"(exPosition="3" emPosition="4")";
    // The excitation position to leave out. No position equals -1, so by default all six are
    // written. The emission filters are not affected.
    int MissingExPosition = -1;
    // Replaces param4 of excitation position 2. While empty, the derived value 10 * 1000 + 2 * 10
    // + 4 = 10024 is written.
    std::string ExParam4Of2 = "";
    std::string Text() const {
        std::ostringstream x;
        x << "<?xml version=\"1.0\"?>\n<referenceChannel version=\"7\">\n";
        x << "  <item name=\"lampIntensity\" exPosition=\"5\"/>\n";
        x << "  <item name=\"coverMarker\" " << CoverMarker << "/>\n";
        x << "  <item name=\"fluorScalingFactor\" scalingFactor=\"12345\"/>\n";
        x << "  <item name=\"eepromStructureType\" structureType=\"0\"/>\n";
        x << "  <item name=\"lampMinIntensity\" minIntensity=\"2500\"/>\n";
        // Stands between the known elements to show that saving carries along what the program
        // does not read.
        x << "  <note text=\"kept\"/>\n";
        for (const char* kind : {"excitation", "emission"}) {
            // Both kinds start with an "e", so the second letter tells them apart.
            const int base = kind[1] == 'x' ? 1000 : 2000;
            x << "  <filters name=\"" << kind << "\">\n";
            for (int p = 0; p < 6; ++p) {
                if (base == 1000 && p == MissingExPosition) continue;
                // Worked from left to right in integers: excitation position 3 gets 1000 / 1000 *
                // 100 + 300 + 3 = 403, emission position 3 gets 503. The date is the negated
                // position, so that signs are covered too.
                x << "    <filter position=\"" << p << "\" waveLength=\"" << base / 1000 * 100 + 300 + p << "\" bandWidth=\"" << 10 + p
                  << "\" type=\"" << p + 1 << "\" date=\"" << -p << "\"";
                // Only excitation filters carry a factor, and it stands before the parameters. The
                // test of the unreadable parameter relies on that order when it expects the factor
                // to be copied.
                if (base == 1000) x << " refChannelFactor=\"" << 100 + p << "\"";
                for (int i = 1; i <= 6; ++i) {
                    const bool bad = base == 1000 && p == 2 && i == 4 && !ExParam4Of2.empty();
                    x << " param" << i << "=\"" << (bad ? ExParam4Of2 : std::to_string(base * 10 + p * 10 + i)) << "\"";
                }
                x << " colour=\"blue\"/>\n";
            }
            x << "  </filters>\n";
        }
        x << "</referenceChannel>\n";
        return x.str();
    }
};

// A file that cannot be opened gives an empty text, so a search in it finds nothing and the
// expectation on the saved file fails.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The check files' folder and the settings folder of the test's own, and the framework's reports.
class RefChannelDoc : public ::testing::Test {
protected:
    // The member Settings hides the namespace of that name, except in front of "::", where the
    // language looks for namespaces and types only. That is why both uses can stand in one
    // statement below.
    RefChannelDoc() {
        std::filesystem::create_directories(Settings.Path());
        SetCheckFilesFolder(Program.Path().string());
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Settings.Path().string());
    }
    // Both folders are set through free functions and would outlast this object. The body of the
    // destructor runs before the members go, so they are reset while the temporary folders still
    // exist.
    ~RefChannelDoc() override {
        SetCheckFilesFolder("");
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
    }
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a test loads it. The name must be asked for after the constructor has set the check
    // files' folder.
    void WriteDefault(const TDefaultFile& file = {}) { std::ofstream(TXmlFiltersDoc::DefaultFileName()) << file.Text(); }
    // Keeps the alarms and errors in the order they were reported and drops the facade's other
    // lines, so that tests can compare the whole list.
    std::vector<std::string> Reports() const {
        std::vector<std::string> r;
        for (const std::string& line : Facade.Lines())
            if (line.rfind("alarm|", 0) == 0 || line.rfind("error|", 0) == 0) r.push_back(line);
        return r;
    }
    // The line as the facade probe records it; the number stands in it twice, as a field of its
    // own and in front of the text.
    static std::string Alarm(int number, const std::string& text) {
        return "alarm|" + std::to_string(number) + "|0|Thermion\u00ae 7 II Service Software|0|" + std::to_string(number) + " " + text;
    }
    // An error line differs from an alarm line in its first word only: substr(5) cuts the five
    // letters of "alarm" and keeps the rest from the first bar on.
    static std::string Error(int number, const std::string& text) {
        return "error" + Alarm(number, text).substr(5);
    }

    ServiceTestKit::TFacadeScope Facade;
    TnTest::TempFolder Program, Settings;
    // Doc is built before the constructor's body sets the folders, so the tests depend on its
    // paths being worked out at the load or the save.
    TXmlFiltersDoc Doc;
    TVktFilters Filters;
};

// The default file has nothing after the prefix and lies in the check files' folder, while an
// instrument's file lies in the settings folder. A single dot within a serial is accepted, but two
// in a row are refused even without a separator, as are blanks, control characters and letters
// outside ASCII.
TEST_F(RefChannelDoc, TheFileNamesAndTheSerialsThatArePlainNameParts) {
    EXPECT_EQ(Program.File("ReferenceChannelEEPROM_Instr_.xml"), TXmlFiltersDoc::DefaultFileName());
    EXPECT_EQ(Settings.File("ReferenceChannelEEPROM_Instr_default.xml"), TXmlFiltersDoc::InstrumentFileName("default"));
    for (const char* plain : {"SN-100", "a_b.c", "X", "0.9"}) EXPECT_TRUE(TXmlFiltersDoc::IsPlainSerial(plain)) << plain;
    for (const char* odd : {"", "../x", "..", "a..b", "a/b", "a\\b", "a b", "sn\n1", "\xc3\xa4"})
        EXPECT_FALSE(TXmlFiltersDoc::IsPlainSerial(odd)) << odd;
}

// The missing instrument file is passed over in silence; the one report is about the default file.
// Copying from a document that was never loaded then adds no report and leaves the set at its
// initial values.
TEST_F(RefChannelDoc, WithoutAnyFileLoadReportsTheMissingDefaultOnlyAndTheSetKeepsItsValues) {
    Doc.LoadInstrumentXmlFile("SN-1");
    EXPECT_EQ((std::vector<std::string>{Error(640002003, "Unable to load default file ReferenceChannelEEPROM_Instr_.xml")}),
              Reports());
    EXPECT_FALSE(Doc.Active());
    Doc.GetFiltersFromXml(Filters);
    EXPECT_EQ(-1, Filters.GetExFilter(0).WaveLength());
    EXPECT_EQ(-1, Filters.FluorScalingFactor);
    EXPECT_EQ(1u, Reports().size());
}

TEST_F(RefChannelDoc, EveryValueComesFromItsAttributeAndAMissingPositionKeepsItsFilter) {
    TDefaultFile file;
    file.MissingExPosition = 3;
    WriteDefault(file);
    Doc.LoadInstrumentXmlFile("SN-1"); // no instrument file: the default one
    Doc.GetFiltersFromXml(Filters);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(3, Filters.ExMarkerDetectionFilterPos);
    EXPECT_EQ(4, Filters.EmMarkerDetectionFilterPos);
    EXPECT_EQ(5, Filters.LampIntensityFilterPos);
    EXPECT_EQ(12345, Filters.FluorScalingFactor);
    EXPECT_EQ(0, Filters.EepromStructureType);
    EXPECT_EQ(2500, Filters.LampMinIntensity);
    // Position 3 has no excitation element and shows what an untouched filter holds: -1
    // throughout, but 0 for the factor.
    for (int p = 0; p < 6; ++p) {
        const TVktExFilter& ex = Filters.GetExFilter(p);
        const TVktEmFilter& em = Filters.GetEmFilter(p);
        EXPECT_EQ(p == 3 ? -1 : 400 + p, ex.WaveLength()) << p;
        EXPECT_EQ(p == 3 ? -1 : 10 + p, ex.BandWidth()) << p;
        EXPECT_EQ(p == 3 ? -1 : p + 1, ex.FilterType()) << p;
        EXPECT_EQ(p == 3 ? -1 : -p, ex.Date()) << p;
        EXPECT_EQ(p == 3 ? 0 : 100 + p, ex.RefChannelFactor()) << p;
        EXPECT_EQ(p == 3 ? -1 : 10000 + 10 * p + 1, ex.GetFlatFieldParam(0)) << p; // "param1" is index 0
        EXPECT_EQ(p == 3 ? -1 : 10000 + 10 * p + 6, ex.GetFlatFieldParam(5)) << p;
        EXPECT_EQ(500 + p, em.WaveLength()) << p;
        EXPECT_EQ(20000 + 10 * p + 4, em.GetFlatFieldParam(3)) << p;
        EXPECT_EQ(p, ex.Position());
    }
}

// One call copies six excitation and six emission filters, and each copy meets the incomplete
// global element before its own filter, hence 2 * 6 = 12 equal alarms and no filter value at all.
// Nothing is rolled back: what was read before the gap stays in the set.
TEST_F(RefChannelDoc, ACoverMarkerWithoutItsEmissionPositionStopsEveryOneOfTheTwelveCopies) {
    TDefaultFile file;
    file.CoverMarker = R"(exPosition="3")";
    WriteDefault(file);
    Doc.LoadDefaultXmlFile();
    Doc.GetFiltersFromXml(Filters);
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(12u, reports.size());
    for (const std::string& r : reports) EXPECT_EQ(Alarm(640002001, "Unable parse file ReferenceChannelEEPROM_Instr_.xml"), r);
    EXPECT_EQ(5, Filters.LampIntensityFilterPos);    // before it
    EXPECT_EQ(3, Filters.ExMarkerDetectionFilterPos); // its first attribute
    EXPECT_EQ(-1, Filters.EmMarkerDetectionFilterPos);
    EXPECT_EQ(-1, Filters.FluorScalingFactor); // after it
    EXPECT_EQ(-1, Filters.GetExFilter(0).WaveLength());
}

// Attributes are copied one by one up to the first that fails. "4x" is not taken as 4, so param1
// to param3 arrive, index 3 stays at -1, and so does index 5 although param6 is valid in the file.
// There is one alarm because the other eleven filters copy without trouble.
TEST_F(RefChannelDoc, AParameterThatIsNoNumberLeavesTheValuesBeforeItCopied) {
    TDefaultFile file;
    file.ExParam4Of2 = "4x";
    WriteDefault(file);
    Doc.LoadDefaultXmlFile();
    Doc.GetFiltersFromXml(Filters);
    EXPECT_EQ((std::vector<std::string>{Alarm(640002001, "Unable parse file ReferenceChannelEEPROM_Instr_.xml")}), Reports());
    const TVktExFilter& ex = Filters.GetExFilter(2);
    EXPECT_EQ(402, ex.WaveLength());
    EXPECT_EQ(12, ex.BandWidth());
    EXPECT_EQ(3, ex.FilterType());
    EXPECT_EQ(-2, ex.Date());
    EXPECT_EQ(102, ex.RefChannelFactor());
    EXPECT_EQ(10023, ex.GetFlatFieldParam(2));
    EXPECT_EQ(-1, ex.GetFlatFieldParam(3));
    EXPECT_EQ(-1, ex.GetFlatFieldParam(5));
    EXPECT_EQ(403, Filters.GetExFilter(3).WaveLength()); // the other filters are read
}

TEST_F(RefChannelDoc, SaveCreatesTheInstrumentsFileKeepingWhatItDoesNotKnowAndAddingAMissingAttribute) {
    TDefaultFile file;
    file.CoverMarker = R"(exPosition="3")";
    WriteDefault(file);
    // Taken before anything is changed, to prove below that saving for an instrument leaves the
    // default file as it was.
    const std::string before = Slurp(TXmlFiltersDoc::DefaultFileName());
    Doc.LoadDefaultXmlFile();
    Filters.ExMarkerDetectionFilterPos = 1;
    Filters.EmMarkerDetectionFilterPos = 2;
    // The arguments are position, wavelength, bandwidth, type, date, factor and the six
    // parameters, in the order of the attributes in the file.
    Filters.GetExFilter(4).Update(4, 777, 8, 9, -5, 55, 1, 2, 3, 4, 5, 6);
    // Changes the document in memory; the file comes into being with the save that follows.
    Doc.SetFiltersToXml(Filters);
    Doc.SaveXmlFile("default");
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(before, Slurp(TXmlFiltersDoc::DefaultFileName()));
    const std::string saved = Slurp(Settings.File("ReferenceChannelEEPROM_Instr_default.xml"));
    EXPECT_NE(std::string::npos, saved.find(R"(<note text="kept"/>)"));
    EXPECT_NE(std::string::npos, saved.find(R"(version="7")"));
    // The element came without emPosition, so finding it here shows that the copy adds an
    // attribute that is missing.
    EXPECT_NE(std::string::npos, saved.find(R"(name="coverMarker" exPosition="1" emPosition="2")"));
    EXPECT_NE(std::string::npos, saved.find(R"(position="4" waveLength="777" bandWidth="8" type="9" date="-5" refChannelFactor="55" param1="1")"));
    // The unknown colour is still in its place behind the last parameter.
    EXPECT_NE(std::string::npos, saved.find(R"(param6="6" colour="blue")"));

    // A second document and a fresh set, so that the values can come only from the saved file.
    TXmlFiltersDoc again;
    TVktFilters read;
    again.LoadInstrumentXmlFile("default");
    again.GetFiltersFromXml(read);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(2, read.EmMarkerDetectionFilterPos);
    EXPECT_EQ(777, read.GetExFilter(4).WaveLength());
    EXPECT_EQ(-5, read.GetExFilter(4).Date());
}

// The save is reported as an error and the load as an alarm, each with the refused serial in its
// text. A refused load also leaves the document in place, which the last expectation reads.
TEST_F(RefChannelDoc, ASerialThatIsNoPlainNamePartTouchesNoFile) {
    WriteDefault();
    Doc.LoadDefaultXmlFile();
    Doc.SaveXmlFile("../x");
    Doc.LoadInstrumentXmlFile("../x");
    EXPECT_EQ((std::vector<std::string>{Error(640002002, "Unable to create file ReferenceChannelEEPROM_Instr_../x.xml"),
                                        Alarm(640002004, "Unable to load file ReferenceChannelEEPROM_Instr_../x.xml")}),
              Reports());
    // A serial that would climb out of the settings folder through a folder of the prefix's name.
    const std::filesystem::path prefixDir = Settings.Path() / "ReferenceChannelEEPROM_Instr_";
    // With this folder in place, the prefix followed by "/../../" and the leaf would lead to a
    // file beside the settings folder. Without it, the path could fail merely because a folder is
    // missing, and the test would prove nothing.
    std::filesystem::create_directory(prefixDir);
    // Built from the temporary folder's own name, so that a file another test left in the shared
    // parent folder is not mistaken for this one.
    const std::string leaf = Settings.Path().filename().string() + "-outside";
    Doc.SaveXmlFile("/../../" + leaf);
    EXPECT_FALSE(std::filesystem::exists(Settings.Path().parent_path() / (leaf + ".xml")));
    EXPECT_TRUE(std::filesystem::is_empty(prefixDir));
    // The third report belongs to the save just refused.
    EXPECT_EQ(3u, Reports().size());
    Doc.GetFiltersFromXml(Filters);
    EXPECT_EQ(400, Filters.GetExFilter(0).WaveLength()); // the refused load left the document as it was
}

// Saving before any load has nothing to write: it reports an error and creates no file. Later the
// default file is loaded first, so that the failed parse of the instrument's file has a document
// to leave untouched.
TEST_F(RefChannelDoc, AnInstrumentFileThatIsNoXmlKeepsTheDocumentAndSavingWithoutDocumentFails) {
    Doc.SaveXmlFile("SN-1");
    EXPECT_EQ((std::vector<std::string>{Error(640002002, "Unable to create file ReferenceChannelEEPROM_Instr_SN-1.xml")}), Reports());
    EXPECT_FALSE(std::filesystem::exists(Settings.File("ReferenceChannelEEPROM_Instr_SN-1.xml")));
    WriteDefault();
    Doc.LoadDefaultXmlFile();
    std::ofstream(Settings.File("ReferenceChannelEEPROM_Instr_SN-1.xml")) << "<broken";
    Doc.LoadInstrumentXmlFile("SN-1");
    EXPECT_EQ(Alarm(640002004, "Unable to load file ReferenceChannelEEPROM_Instr_SN-1.xml"), Reports().back());
    Doc.GetFiltersFromXml(Filters);
    EXPECT_EQ(400, Filters.GetExFilter(0).WaveLength()); // what the default file gave
}

// The bad position passes the load and comes to light when the set is copied into the document;
// there it reaches the caller as an exception and not as a report.
TEST_F(RefChannelDoc, AFilterElementWithoutANumericPositionFailsTheCopyIntoTheDocument) {
    std::string text = TDefaultFile{}.Text();
    // Hits the first excitation filter: the search is case-sensitive, so exPosition and emPosition
    // do not match. The 12 is the length of position="0", quotes included.
    text.replace(text.find(R"(position="0")"), 12, R"(position="a")");
    std::ofstream(TXmlFiltersDoc::DefaultFileName()) << text;
    Doc.LoadDefaultXmlFile();
    EXPECT_THROW(Doc.SetFiltersToXml(Filters), std::exception);
}

// ---- the exchange against the simulator

constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks><Check id="2213"/></DiagnosticChecks>)";

// Runs the check against the simulator. The check posts its notifications through the mediator,
// the fixture collects them while the main loop is pumped, and the tests steer by counting them.
class RefChannelRig : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CheckTestKit::TCheckRig::LoadStatusPackage(); }
    static void TearDownTestSuite() { CheckTestKit::TCheckRig::UnloadStatusPackage(); }
    RefChannelRig() {
        // The locale belongs to the whole process, so it is set here and not left to what ran
        // before.
        std::setlocale(LC_ALL, "C");
        Settings::SetFolder(Settings::TRootKey::CurrentUser, SettingsDir.Path().string());
        // Two observers, one for named values and one for whole objects.
        Mediator.Observers()->Add()->OnBOValueUpdate = MediatorKit::TUpdateValueEvent::Bind<&RefChannelRig::ValueUpdate>(this);
        Mediator.Observers()->Add()->OnBOObjectUpdate = MediatorKit::TMgmUpdateEvent::Bind<&RefChannelRig::ObjectUpdate>(this);
    }
    // The check has to leave the mediator's observers while the mediator is still alive. It is
    // null when the test never got as far as making it.
    ~RefChannelRig() override {
        if (Check) Check->Detach(Mediator.Observers());
        Check.reset();
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
    }
    // Returns void because the ASSERT macros leave the function with a plain return. The default
    // file is written before the check starts, and the first wait for a selection has been seen
    // when this returns, so the counting in Select starts from 1.
    void Connect(std::vector<std::string> args = {}) {
        std::ofstream(TXmlFiltersDoc::DefaultFileName()) << TDefaultFile{}.Text();
        ASSERT_TRUE(Rig.Connect(std::move(args)));
        Check = std::make_unique<TExchangeReferenceChannel>(2213);
        Check->SetName("Probe");
        Check->Attach(Mediator.Observers());
        Check->Resume();
        ASSERT_TRUE(Seen("EnableSelection=True", 1));
    }
    void ValueUpdate(const std::string& name, Rtl::Variant& value) { Values.push_back(name + "=" + value.AsString()); }
    // Keeps the address for comparison only; the object still belongs to the check.
    void ObjectUpdate(Rtl::TObject*, Rtl::TObject* bo) { Objects.push_back(bo); }
    // Static, so that its address can be handed to the rig as a plain function.
    static bool Until(const std::function<bool()>& done) { return Core::pumpUntil(done, 30000); }
    std::size_t Count(const std::string& entry) const { return std::size_t(std::count(Values.begin(), Values.end(), entry)); }
    // Asks for at least that many, as the notifications are collected over the whole test and
    // never cleared.
    bool Seen(const std::string& entry, std::size_t times) { return Until([&] { return Count(entry) >= times; }); }
    // Posts the selection and waits until the loop waits again.
    bool Select(int selection) {
        // Counted before the selection is posted. After Connect the count is 1, so the first
        // selection waits for 2; counted afterwards, the new notice might already be included and
        // the wait would be for one that never comes.
        const std::size_t waits = Count("EnableSelection=True");
        Check->SetLastAction(selection);
        return Seen("EnableSelection=True", waits + 1);
    }
    // The detection controller's commands, by number only.
    std::vector<std::string> Sent(const std::string& prefix = "3 ") const {
        std::vector<std::string> r;
        // The search for the blank starts behind the prefix: "3 1789 3 888" is cut to "3 1789". A
        // command without arguments has no further blank and is kept whole.
        for (const std::string& c : Rig.Commands(prefix)) r.push_back(c.substr(0, c.find(' ', prefix.size())));
        return r;
    }
    // The order a full write must keep: the structure type first, the global values if the
    // structure has them, six excitation filters, six emission filters, and the factors of all six
    // positions in one closing command.
    static std::vector<std::string> WriteSequence(bool globals) {
        std::vector<std::string> r{"3 1817"};
        if (globals) r.insert(r.end(), {"3 1811", "3 1808", "3 1809"});
        r.insert(r.end(), 6, "3 1789");
        r.insert(r.end(), 6, "3 1790");
        r.push_back("3 1810");
        return r;
    }
    std::vector<std::string> Writes() const {
        std::vector<std::string> r;
        // Compares text, which agrees with the order of the numbers as long as they have four
        // digits. The numbers listed are left out, so that they cannot disturb the comparison with
        // WriteSequence.
        for (const std::string& c : Sent())
            if (c >= "3 1789" && c != "3 1800" && c != "3 1801" && c != "3 1802" && c != "3 1803" && c != "3 1816") r.push_back(c);
        return r;
    }

    ServiceTestKit::TFacadeScope Facade;
    TnTest::TempFolder SettingsDir;
    CheckTestKit::TCheckRig Rig{kInstructions, &RefChannelRig::Until};
    MediatorKit::TModelGUIMediator Mediator;
    std::vector<std::string> Values;
    std::vector<Rtl::TObject*> Objects;
    std::unique_ptr<TExchangeReferenceChannel> Check;
};

TEST_F(RefChannelRig, LoadEditSaveAndWritesOfStructureZeroReachTheEepromAndReadBringsThemBack) {
    Connect({"--serial", "SN-7"});
    EXPECT_EQ(idsRunning, Check->CheckState()); // started by itself
    // The check's own set and not a copy: what the test changes here is what Save and Write use.
    TVktFilters& set = Check->FilterSet();
    // No file of the instrument yet: the default file's values.
    ASSERT_TRUE(Select(TExchangeReferenceChannel::kLoad));
    EXPECT_EQ(1u, Count("OutputValue2=Loaded"));
    // The object's notification is waited for separately, as Select only waits for the next
    // request for a selection.
    ASSERT_TRUE(Until([&] { return Objects.size() == 1; }));
    EXPECT_EQ(&set, Objects[0]);
    EXPECT_EQ(403, set.GetExFilter(3).WaveLength());
    EXPECT_EQ(0, set.EepromStructureType);
    EXPECT_EQ((std::vector<std::string>{"102 1"}), Rig.Commands("102 "));
    EXPECT_EQ((std::vector<std::string>{"202 48"}), Rig.Commands("202 48"));
    EXPECT_TRUE(Sent().empty()); // nothing of the detection controller

    ASSERT_TRUE(Select(TExchangeReferenceChannel::kEdit));
    EXPECT_EQ(1u, Count("OutputValue1=False"));
    EXPECT_EQ(1u, Count("OutputValue2=Editable"));

    // The form's copy-back, handed to the check, then Save into the instrument's file.
    set.GetExFilter(3).Update(3, 888, 13, 4, -3, 103, 1, 2, 3, 4, 5, 6);
    TResponseObject handBack;
    handBack.SetValueAsReferenceType(&set);
    Check->SetResponseObject(&handBack);
    ASSERT_TRUE(Select(TExchangeReferenceChannel::kSave));
    EXPECT_EQ(1u, Count("OutputValue2=Saved"));
    EXPECT_NE(std::string::npos, Slurp(SettingsDir.File("ReferenceChannelEEPROM_Instr_SN-7.xml")).find(R"(waveLength="888")"));

    ASSERT_TRUE(Select(TExchangeReferenceChannel::kWrite));
    EXPECT_EQ(1u, Count("OutputValue2=Written"));
    EXPECT_EQ(WriteSequence(false), Writes());
    // The factor 103 is not among the values, as it travels with the other five in command 1810
    // below.
    EXPECT_EQ((std::vector<std::string>{"3 1789 3 888 13 4 -3 1 2 3 4 5 6"}), Rig.Commands("3 1789 3 "));
    // Straight from the default file: wavelength 500, bandwidth 10, type 1, date 0, then 20001 to
    // 20006.
    EXPECT_EQ((std::vector<std::string>{"3 1790 0 500 10 1 0 20001 20002 20003 20004 20005 20006"}), Rig.Commands("3 1790 0 "));
    EXPECT_EQ((std::vector<std::string>{"3 1817 0"}), Rig.Commands("3 1817"));
    EXPECT_EQ((std::vector<std::string>{"3 1810 100 101 102 103 104 105"}), Rig.Commands("3 1810"));
    // A second Write sends the same again; Read is not needed before it.
    ASSERT_TRUE(Select(TExchangeReferenceChannel::kWrite));
    // The copy is needed because a vector must not be given a range of its own elements to insert.
    std::vector<std::string> twice = WriteSequence(false), once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(twice, Writes());

    // A selection the check does not know does nothing.
    const std::size_t before = Values.size();
    ASSERT_TRUE(Select(LBT_SEL_6));
    // The single new entry is the loop's next EnableSelection=True; no output value changed.
    EXPECT_EQ(before + 1, Values.size());

    // Read: what the EEPROM now holds, a negative date with its sign.
    set.GetExFilter(3).Update(3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
    ASSERT_TRUE(Select(TExchangeReferenceChannel::kRead));
    EXPECT_EQ(1u, Count("OutputValue2=Read"));
    EXPECT_EQ(888, set.GetExFilter(3).WaveLength());
    EXPECT_EQ(-3, set.GetExFilter(3).Date());
    EXPECT_EQ(103, set.GetExFilter(3).RefChannelFactor());
    EXPECT_EQ(6, set.GetExFilter(3).GetFlatFieldParam(5));
    EXPECT_EQ(505, set.GetEmFilter(5).WaveLength());
    EXPECT_EQ(0, set.EepromStructureType);
    EXPECT_EQ(idsRunning, Check->CheckState()); // never done by itself
    EXPECT_TRUE(Facade.Lines("alarm|").empty());
    EXPECT_TRUE(Facade.Lines("error|").empty());
}

// The default file gives structure 0, so the type is raised by hand after the load. Write then
// sends the three commands of the global values between the structure type and the filters, and
// Read brings these values back.
TEST_F(RefChannelRig, AStructureAboveZeroWritesTheGlobalValuesToo) {
    Connect({"--app-version", "1.5.0.0001"});
    TVktFilters& set = Check->FilterSet();
    ASSERT_TRUE(Select(TExchangeReferenceChannel::kLoad));
    set.EepromStructureType = 1;
    set.FluorScalingFactor = 4321;
    set.ExMarkerDetectionFilterPos = 4;
    set.EmMarkerDetectionFilterPos = 5;
    set.LampIntensityFilterPos = 3;
    set.LampMinIntensity = 1999;
    ASSERT_TRUE(Select(TExchangeReferenceChannel::kWrite));
    EXPECT_EQ(WriteSequence(true), Writes());
    set.FluorScalingFactor = set.LampMinIntensity = 0;
    ASSERT_TRUE(Select(TExchangeReferenceChannel::kRead));
    EXPECT_EQ(1, set.EepromStructureType);
    EXPECT_EQ(4321, set.FluorScalingFactor);
    EXPECT_EQ(4, set.ExMarkerDetectionFilterPos);
    EXPECT_EQ(5, set.EmMarkerDetectionFilterPos);
    EXPECT_EQ(3, set.LampIntensityFilterPos);
    EXPECT_EQ(1999, set.LampMinIntensity);
}

TEST_F(RefChannelRig, AFailingStructureTypeEndsWriteAndTheLoop) {
    Connect({"--component", "eeprom-fail=1817"});
    ASSERT_TRUE(Select(TExchangeReferenceChannel::kLoad));
    // Select cannot be used for this Write, since it would wait for a request that does not come.
    // The count is kept to show that it stays the same.
    const std::size_t waits = Count("EnableSelection=True");
    Check->SetLastAction(TExchangeReferenceChannel::kWrite);
    ASSERT_TRUE(Until([&] { return !Rig.Commands("3 1817").empty(); }));
    // The condition is never true, so this pumps the main loop for the full time and gives any
    // further command or notification the chance to show up.
    Core::pumpUntil([] { return false; }, 300);
    EXPECT_EQ((std::vector<std::string>{"3 1817"}), Writes());
    EXPECT_EQ(0u, Count("OutputValue2=Written"));
    EXPECT_EQ(waits, Count("EnableSelection=True")); // the loop waits no more
    // Posted directly for the same reason; with the loop ended, nobody picks the selection up.
    Check->SetLastAction(TExchangeReferenceChannel::kEdit);
    Core::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(0u, Count("OutputValue2=Editable"));
}

// The instrument is asked for its serial number with 202 48. When no reply comes, the name falls
// back to "default" and the save still succeeds, here without a Load selected before it.
TEST_F(RefChannelRig, WithoutASerialNumberTheFileOfDefaultIsUsed) {
    Connect();
    Rig.Sim().Say("RND 202 48 0 -1");
    // The simulator must have taken the order before Save sends its inquiry, or the inquiry could
    // still be answered.
    ASSERT_TRUE(Rig.Sim().WaitFor("RND 202 48"));
    // 654 occurs nowhere in the default file, so finding it proves that the set was written.
    Check->FilterSet().GetExFilter(0).Update(0, 654, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
    ASSERT_TRUE(Select(TExchangeReferenceChannel::kSave));
    EXPECT_NE(std::string::npos, Slurp(SettingsDir.File("ReferenceChannelEEPROM_Instr_default.xml")).find(R"(waveLength="654")"));
}

} // namespace ReferenceChannelTests
