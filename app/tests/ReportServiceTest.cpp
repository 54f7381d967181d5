// The report service: the template folder, default and excluded subsections from the configuration,
// registrations (duplicates, parents, unregistering), the sections it builds, the reports and tools it makes
// with their errors and silent reports, and the report settings.

#include "app/impZDReportService.h"

#include "foundation/testsupport/FrameworkFakes.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Packages.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "ui/reports/intZDReportObject.h"
#include "ui/reports/testsupport/ReportModelKit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace ReportServiceTests {

using namespace BaseAppViews;
using namespace BaseViews;
using namespace ReportsTestSupport;
using BaseModel::IEMRoot;
using Rtl::Intf;

// Runs the call and returns the number of the framework exception it throws, or 0 if it throws
// none. Exceptions of other types pass through and fail the calling test.
std::int32_t ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const BaseRuntime::ENelkoException& e) {
        return e.ErrorNo();
    }
    return 0;
}

// The list folder is created on first use and then shared, while every call adds a new child to
// it. Children may have equal names, as the entries called "SubSection" do.
void AddSubSectionInfo(FrameworkFakes::TFakeFolder* config, const std::string& list, const std::string& file,
                       const std::string& cls, const std::string& childName = "SubSection") {
    Intf<BaseRuntime::IVodConfigFolder> folder = config->GetFolderByName(list);
    if (!folder) folder = config->CreateFolder(list);
    Intf<BaseRuntime::IVodConfigFolder> child = folder->CreateFolder(childName);
    child->AddValue("FileName", file);
    child->AddValue("SubSectionClassName", cls);
}

class ReportServiceTest : public ::testing::Test {
protected:
    // The configuration is filled before the service is loaded, because the service takes its
    // default and excluded subsections from it. Entries added by a derived fixture belong in
    // Configure, which runs in between.
    void SetUp() override {
        FrameworkFakes::TFakeFolder* config = Framework.Harness.ConfigFolder("KORAL_Report_Service");
        AddSubSectionInfo(config, "DefaultSubSections", "SampleList.rtm", "EMSample");
        AddSubSectionInfo(config, "DefaultSubSections", "", "EMSample");            // no file: skipped
        AddSubSectionInfo(config, "DefaultSubSections", "Change.rtm", "History", "Other"); // another name
        AddSubSectionInfo(config, "ExcludedSubSections", "Instrument.rtm", "Instrument");
        Configure(config);
        Service = Rtl::Supports<IEMReportService>(Framework.Harness.Load("KORAL_Report_Service"));
        ASSERT_TRUE(Service);
        // Gives access to the records that the interface does not show. It is a plain pointer into
        // the object held by Service, so TearDown clears it before letting the service go.
        Raw = dynamic_cast<TEMReportService*>(Service.get());
        ASSERT_NE(Raw, nullptr);
    }
    virtual void Configure(FrameworkFakes::TFakeFolder* config) {}
    void TearDown() override {
        Raw = nullptr;
        Service = nullptr;
    }
    // Looks only at the top level of the named section and returns null when nothing matches.
    // Nested subsections must be reached through Children, and the record returned still belongs
    // to the service.
    const TSubSectionData* Record(const std::string& section, const std::string& name) {
        for (const auto& s : Raw->Sections())
            if (s.Name == section)
                for (const auto& [n, data] : s.SubSections)
                    if (n == name) return data.get();
        return nullptr;
    }
    TModelFramework Framework;
    Intf<IEMReportService> Service;
    TEMReportService* Raw = nullptr;
};

// ---- Folder

TEST(ReportFolderTest, EmptyRelativeAndAbsoluteValues) {
    TnTest::TempFolder temp;
    const std::string program = temp.File("bin");
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(temp.File("Rpt"));
    char real[PATH_MAX];
    // The temporary folder may itself lie behind a symbolic link, and a folder that exists is
    // returned with links resolved, so the expected values are built on the real path.
    ASSERT_NE(::realpath(temp.Path().string().c_str(), real), nullptr);
    const std::string root = real;
    struct TCase {
        std::string Configured, Expected;
    };
    // An empty value means the Rpt folder beside the program's folder. Existing relative paths are
    // resolved, so "./../Rpt" becomes root + "/Rpt/", while "./Missing" is only appended to the
    // program folder and keeps its "/./". Backslashes turn into slashes, and the result ends in
    // exactly one slash.
    for (const TCase& c : {TCase{"", root + "/Rpt/"},
                           TCase{"./../Rpt", root + "/Rpt/"},
                           TCase{".\\..\\Rpt\\", root + "/Rpt/"},
                           TCase{"./Missing", program + "/./Missing/"},
                           TCase{"/srv/templates", "/srv/templates/"},
                           TCase{"/srv/templates/", "/srv/templates/"},
                           TCase{"C:\\Reports", "C:/Reports/"}})
        EXPECT_EQ(impZDReportService::ResolveReportFolder(c.Configured, program), c.Expected) << c.Configured;
}

TEST_F(ReportServiceTest, TheFolderIsThatOfTheProgramWithoutAConfiguredValue) {
    EXPECT_EQ(Service->GetReportFilesDirectory(), impZDReportService::ResolveReportFolder("", Rtl::ProgramFolder()));
    EXPECT_EQ(Service->GetReportFilesDirectory().back(), '/');
    EXPECT_EQ(Service->GetVersionDescription(), "KORAL report service");
}

// ---- Subsections

TEST_F(ReportServiceTest, ConfiguredDefaultsSelectAndExclusionsKeepSubSectionsOut) {
    // Three default entries were configured but one remains: the entry without a file name is
    // skipped, and so is the child folder that is not called "SubSection".
    ASSERT_EQ(Raw->DefaultSubSections().size(), 1u);
    ASSERT_EQ(Raw->ExcludedSubSections().size(), 1u);
    // The last argument says whether the user may choose. "Samples" may be chosen and is selected
    // since class and file match the configured default; "Protocol" matches none and starts
    // unselected; "Header" is fixed and therefore selected; "Instrument" matches an exclusion and
    // gets no record.
    Service->RegisterSubSection("Exp", "Samples", "EMSample", "SampleList.rtm", true);
    Service->RegisterSubSection("Exp", "Protocol", "Protocol", "Protocol.rtm", true);
    Service->RegisterSubSection("Exp", "Header", "Experiment", "ExperimentHeader.rtm", false);
    Service->RegisterSubSection("Exp", "Instrument", "Instrument", "Instrument.rtm", true);
    ASSERT_TRUE(Record("Exp", "Samples"));
    EXPECT_TRUE(Record("Exp", "Samples")->Selected);
    EXPECT_FALSE(Record("Exp", "Protocol")->Selected);
    EXPECT_TRUE(Record("Exp", "Header")->Selected);
    EXPECT_FALSE(Record("Exp", "Instrument"));
    // A second registration of a name overwrites class, file and selection but keeps the user's flag.
    Service->RegisterSubSection("Exp", "Protocol", "Protocol2", "Protocol2.rtm", false);
    const TSubSectionData* protocol = Record("Exp", "Protocol");
    EXPECT_EQ(protocol->SubSectionClassName, "Protocol2");
    EXPECT_EQ(protocol->FileName, "Protocol2.rtm");
    // Passing false made the subsection fixed for this call, hence selected, although the flag
    // kept from the first registration still says that the user may choose.
    EXPECT_TRUE(protocol->Selected);
    EXPECT_TRUE(protocol->UserSelectable);
    EXPECT_EQ(Raw->Sections()[0].SubSections.size(), 3u);
}

TEST_F(ReportServiceTest, ParentsAreFoundDepthFirstOrRefused) {
    Service->RegisterSubSection("Exp", "Protocol", "Protocol", "Protocol.rtm", true);
    // The extra argument names the parent by its class name, not by its display name: "Segments"
    // below asks for "Run Program", the class of the subsection shown as "Programs".
    Service->RegisterSubSection("Exp", "Programs", "Run Program", "Program.rtm", "Protocol", false);
    Service->RegisterSubSection("Exp", "Segments", "RunSegment", "Segment.rtm", "Run Program", false);
    ASSERT_EQ(Record("Exp", "Protocol")->Children.size(), 1u);
    EXPECT_EQ(Record("Exp", "Protocol")->Children[0].second->Children[0].first, "Segments");
    // The parent is searched in every section when the given one lacks it.
    Service->RegisterSubSection("Other", "More segments", "RunSegment", "Segment.rtm", "Run Program", false);
    // "More segments" joined "Segments" under the parent in "Exp", although it was registered for
    // "Other".
    EXPECT_EQ(Record("Exp", "Protocol")->Children[0].second->Children.size(), 2u);
    // A parent that no section holds is ignored; one named like a section that lacks it is an error.
    Service->RegisterSubSection("Exp", "Lost", "X", "X.rtm", "Nowhere", false);
    // Neither "Other" nor the lost subsection left a trace: a section is not created for a child
    // that ended up elsewhere or nowhere.
    EXPECT_EQ(Raw->Sections().size(), 1u);
    // Makes "Analysis" the name of a section without giving it a subsection of that class, which
    // is what turns the missing parent below from ignored into an error.
    Service->RegisterSubSection("Analysis", "Header", "Header", "AnalysisHeader.rtm", false);
    EXPECT_EQ(TnTest::MessageOf<EReportException>([&] {
                  Service->RegisterSubSection("Exp", "Subset", "Subset", "AnalysisSubset.rtm", "Analysis", false);
              }),
              "Unable to register sub-section \"Subset\", data for parent \"Analysis\" was not found.");
    EXPECT_EQ(ErrorOf([&] { Service->RegisterSubSection("Exp", "S", "S", "S.rtm", "Analysis", false); }), 1273);
    // Unregistering the last subsection of a section removes the section.
    EXPECT_TRUE(Service->IsPrintable("Analysis"));
    // Class and file are left empty here; the section and the subsection's name are enough to find
    // the record.
    Service->UnregisterSubSection("Analysis", "Header", "", "");
    EXPECT_FALSE(Service->IsPrintable("Analysis"));
}

TEST_F(ReportServiceTest, TheSubSectionListNamesEveryTemplateOnceAndTheHeaders) {
    // Four records share two files. The second "Samples" replaces the class of the first with
    // "Subset", and "Other samples" adds no line because its file is already listed. With "Notes"
    // and the header that makes three lines.
    Service->RegisterSubSection("A", "Samples", "EMSample", "SampleList.rtm", true);
    Service->RegisterSubSection("B", "Samples", "Subset", "SampleList.rtm", true);
    Service->RegisterSubSection("B", "Other samples", "EMSample", "SampleList.rtm", true);
    Service->RegisterSubSection("B", "Notes", "Analysis", "AnalysisNotes.rtm", true);
    Service->RegisterHeaderName("Plate Experiment", "PlateHeader.rtm");
    Rtl::TOwned<Rtl::TStringList> names(Rtl::New<Rtl::TStringList>()), files(Rtl::New<Rtl::TStringList>()),
        classes(Rtl::New<Rtl::TStringList>());
    // The lists passed in are emptied before they are filled, so this entry must not survive.
    names->Add("stale");
    Service->GetReportSubSectionList(names.get(), files.get(), classes.get());
    ASSERT_EQ(names->Count(), 3);
    EXPECT_EQ(names->Strings(0), "Samples");
    EXPECT_EQ(classes->Strings(0), "Subset"); // the later record of the same name and file
    EXPECT_EQ(files->Strings(1), "AnalysisNotes.rtm");
    EXPECT_EQ(names->Strings(2), "Plate Experiment");
    EXPECT_EQ(files->Strings(2), "PlateHeader.rtm");
}

TEST_F(ReportServiceTest, SectionsAreBuiltFromTheRegistrations) {
    Service->RegisterSubSection("Exp", "Header", "Experiment", "ExperimentHeader.rtm", false);
    Service->RegisterSubSection("Exp", "Protocol", "Protocol", "Protocol.rtm", true);
    Service->RegisterSubSection("Exp", "Programs", "Run Program", "Program.rtm", "Protocol", false);
    Service->RegisterSubSection("Exp", "Samples", "EMSample", "SampleList.rtm", true);
    // A section can be built without a report. The result is made from the records, with nested
    // registrations below their parents, so four registrations give three subsections at the top.
    Intf<IEMSection> section = Service->GetReportSection(nullptr, "Exp");
    ASSERT_TRUE(section);
    EXPECT_EQ(section->GetName(), "Exp");
    EXPECT_EQ(section->GetSectionClassName(), "Exp");
    std::vector<Intf<IEMSubSection>> subs = section->GetSubSections();
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[0]->GetReportName(), "ExperimentHeader.rtm");
    EXPECT_TRUE(subs[0]->GetSelected());
    EXPECT_FALSE(subs[1]->GetSelected()); // user-selectable, not a default
    EXPECT_TRUE(subs[1]->GetUserSelectable());
    ASSERT_EQ(subs[1]->GetSubSections().size(), 1u);
    EXPECT_FALSE(subs[1]->GetSubSections()[0]->GetSelected()); // fixed, but its parent is not selected
    EXPECT_TRUE(subs[2]->GetSelected());
    // An unregistered section name yields an empty section and not null, so callers can go through
    // its subsections without a check.
    EXPECT_EQ(Service->GetReportSection(nullptr, "Unknown")->GetSubSections().size(), 0u);
}

// ---- Name registries

// A report interface of the tests' own: the section registered for the object's class.
class TServiceReportIntf : public TEMReportObjectIntf {
    TN_CLASS(TServiceReportIntf, TEMReportObjectIntf)
public:
    // Finds the section by the class name of the reported object, gives its first subsection a
    // source made from that object, and adds it to the report. The test must therefore register
    // its subsections under the model's class name.
    void AddSections(IEMReport* report, IEMSectionListExt* sections) override {
        Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FReportObject);
        Intf<BaseRuntime::IObjectClass> cls = root ? root->GetObjectClass() : nullptr;
        // An object that is no model root, or has no class, adds no section.
        if (!cls) return;
        Intf<IEMSection> s = FReportService->GetReportSection(report, cls->GetName());
        // Takes index 0 without asking for the count, so at least one subsection must be
        // registered for the class before a report is made.
        s->GetSubSectionList()->GetSubSection(0)->SetObjectSource(
            CreateRootObjectSource(root.get(), "Subset").get());
        sections->AddSection(s.get());
    }
};

// A class that can be created but lacks the tool interface, used to reach the error for an
// unsuitable tool.
class TNoTool : public Rtl::TInterfacedObject {
    TN_CLASS(TNoTool, Rtl::TInterfacedObject)
};

TEST_F(ReportServiceTest, DuplicateNamesFailTheirAssertion) {
    Service->RegisterObjectIntf("SampleSubset", &TServiceReportIntf::StaticClass());
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>(
                  [&] { Service->RegisterObjectIntf("SampleSubset", &TServiceReportIntf::StaticClass()); }),
              "SampleSubset is already registered");
    // Each registry keeps its own names: this one is already taken by an object interface and is
    // still free for a header. Headers compare without case, and the message quotes the name as it
    // was passed.
    Service->RegisterHeaderName("SampleSubset", "H.rtm");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { Service->RegisterHeaderName("samplesubset", "I.rtm"); }),
              "A header is already registered for samplesubset");
    Service->RegisterReportClass("SampleSubset", "Report");
    EXPECT_THROW(Service->RegisterReportClass("SampleSubset", "Report"), Rtl::EAssertionFailed);
    EXPECT_TRUE(Service->IsPrintable("SampleSubset"));
    Service->UnregisterObjectIntf("SampleSubset");
    // The header and the report class are still registered under this name, so it is the object
    // interface that makes it printable here.
    EXPECT_FALSE(Service->IsPrintable("SampleSubset"));
    Service->UnregisterReportClass("SampleSubset");
    Service->RegisterClassFields("Subset", {"SubsetName", ""});
    // A second registration adds to the first: the empty name is dropped, the repeated
    // "SubsetName" is kept once, and "Count" follows it.
    Service->RegisterClassFields("Subset", {"SubsetName", "Count"});
    EXPECT_EQ(Service->GetClassFields("Subset"), (std::vector<std::string>{"SubsetName", "Count"}));
    // A schema class lists its properties first.
    std::vector<std::string> fields = Service->GetClassFields("SampleSubset");
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.front(), "Name");
    Service->UnregisterClassFields("Subset");
    EXPECT_TRUE(Service->GetClassFields("Subset").empty());
}

TEST_F(ReportServiceTest, OneInterfaceClassServesSeveralModelClassesUntilTheLastGoes) {
    // Both model classes share one interface class, which is also known to the runtime's class
    // registry. Removing the first name must leave that entry in place, because "SampleList" still
    // needs it; only the second removal takes it out.
    Service->RegisterObjectIntf("SampleSubset", &TServiceReportIntf::StaticClass());
    Service->RegisterObjectIntf("SampleList", &TServiceReportIntf::StaticClass());
    Service->UnregisterObjectIntf("SampleSubset");
    Intf<BaseRuntime::IObjectClass> list = BaseRuntime::Schema()->FindObjectClass("SampleList");
    EXPECT_TRUE(Service->GetObjectIntf(list.get()));
    Service->UnregisterObjectIntf("SampleList");
    EXPECT_FALSE(Rtl::GetClass("TServiceReportIntf"));
    EXPECT_FALSE(Service->GetObjectIntf(list.get()));
}

TEST_F(ReportServiceTest, ToolsComeFromTheRegisteredClassOrFailWithTheirErrors) {
    {
        TToolAlias alias;
        Intf<IEMReportToolIntf> tool = Service->GetToolInterface("Exp 1");
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->GetObjectName(), "Exp 1");
    }
    {
        // The alias now stands for no class at all. The enclosing blocks end each alias before the
        // next one starts.
        TToolAlias none(nullptr);
        EXPECT_EQ(TnTest::MessageOf<EReportException>([&] { Service->GetToolInterface("x"); }),
                  "No reporting tool is registered, unable to view/print reports.");
        EXPECT_EQ(ErrorOf([&] { Service->GetToolInterface("x"); }), 1272);
    }
    TToolAlias wrong(&TNoTool::StaticClass());
    EXPECT_EQ(TnTest::MessageOf<EReportException>([&] { Service->GetToolInterface("x"); }),
              "Class \"TNoTool\" does not support \"IEMReportToolIntf\".");
    EXPECT_EQ(ErrorOf([&] { Service->GetToolInterface("x"); }), 1271);
}

// Creates the subset without a parent, so it lives only as long as the caller keeps the reference.
Intf<IEMRoot> NewSubset(const std::string& name) {
    return BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("SampleSubset", nullptr, name);
}

TEST_F(ReportServiceTest, ReportsAreMadeForObjectsWithAReportInterface) {
    TToolAlias alias;
    Intf<IEMReport> report;
    EXPECT_EQ(ErrorOf([&] { Service->GetReport(nullptr, report); }), 1270);
    EXPECT_EQ(TnTest::MessageOf<EReportException>([&] { Service->GetReport(nullptr, report); }),
              "Passed a nil object to TEMReportService.GetReport.");
    Intf<IEMRoot> subset = NewSubset("Chosen");
    // No report interface: no report and a silent entry.
    Service->GetReport(subset.get(), report);
    EXPECT_FALSE(report);
    // A reference to the harness's own list, so back() shows the newest entry after each later
    // call.
    auto& reports = Framework.Harness.Errors->Reports;
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().ErrorNo, 1334u);
    EXPECT_EQ(reports.back().Message, "No registered ReportInterface for SampleSubset");

    Service->RegisterObjectIntf("SampleSubset", &TServiceReportIntf::StaticClass());
    Service->RegisterSubSection("SampleSubset", "Subset", "Subset", "AnalysisSubset.rtm", false);
    Service->GetReport(subset.get(), report);
    ASSERT_TRUE(report);
    // Missing settings are only logged; the report is still made and initialised.
    EXPECT_EQ(reports.back().ErrorNo, 1332u); // no report settings yet
    EXPECT_TRUE(Rtl::Supports<IEMReportExt>(report)->GetIsInitialized());
    EXPECT_EQ(Rtl::Supports<BaseModel::IEMNamedObject>(report)->GetName(), "Report [Chosen]");
    ASSERT_EQ(report->GetSections().size(), 1u);
    EXPECT_EQ(report->GetSections()[0]->GetSubSections()[0]->GetObjectSource()->GetSourceObject()->GetRowCount(), 1);
    // Filling the sections and generating must not leave the new report marked as changed.
    EXPECT_FALSE(Rtl::Supports<IEMRoot>(report)->GetIsModified());
    // The earlier calls gave up before a tool was used, so the one successful report accounts for
    // the single call.
    EXPECT_EQ(std::count(ToolCalls().begin(), ToolCalls().end(), "GenerateReport"), 1);
    EXPECT_EQ(Rtl::Supports<IEMReportImpl>(report)->GetToolIntf()->GetObjectName(), "Chosen");
    // With settings the logo follows them; a report passed in is renewed in place.
    Intf<IReportSettings> settings =
        Rtl::Supports<IReportSettings>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("RptSettings", nullptr, ""));
    // The logo is shown by default, so switching it off is what proves that the report follows the
    // settings.
    settings->SetShowLogoOnReport(false);
    Service->SetReportSettings(settings.get());
    Intf<IEMReport> renewed = Rtl::Supports<IEMReport>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("Report", nullptr, ""));
    // A second reference to the same report, needed to see that GetReport filled the object passed
    // in and did not replace it.
    Intf<IEMReport> kept = renewed;
    Service->GetReport(subset.get(), renewed);
    EXPECT_EQ(renewed, kept);
    EXPECT_FALSE(renewed->GetShowLogo());
    // A report class whose objects are no reports: a silent entry, and no report.
    Service->RegisterReportClass("SampleSubset", "SumSubSection");
    Intf<IEMReport> none;
    Service->GetReport(subset.get(), none);
    EXPECT_FALSE(none);
    EXPECT_EQ(reports.back().ErrorNo, 1333u);
    Service->UnregisterReportClass("SampleSubset");
    Service->UnregisterObjectIntf("SampleSubset");
}

TEST_F(ReportServiceTest, ReportSettingsStreamTheirLogoAndTellTheirChange) {
    Intf<IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("RptSettings", nullptr, "");
    Intf<IReportSettings> settings = Rtl::Supports<IReportSettings>(root);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->GetShowLogoOnReport());
    ASSERT_TRUE(root->GetObjectClass());
    EXPECT_EQ(root->GetObjectClass()->GetDescription(), "Report Settings");
    // Creation may leave the object marked as changed, so the mark is cleared first. Setting the
    // value it already has must then leave it clear, and only the real change sets it.
    root->ClearModified();
    settings->SetShowLogoOnReport(true);
    EXPECT_FALSE(root->GetIsModified());
    settings->SetShowLogoOnReport(false);
    EXPECT_TRUE(root->GetIsModified());
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(root.get(), false, true, true, 0);
    EXPECT_NE(xml.find("<prop name=\"ShowLogo\">0</prop>"), std::string::npos) << xml;
    // A new object starts with the logo switched on, so reading false afterwards shows that the
    // value came from the text.
    Intf<IEMRoot> loaded = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("RptSettings", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, loaded.get(), nullptr, true, true, true);
    EXPECT_FALSE(Rtl::Supports<IReportSettings>(loaded)->GetShowLogoOnReport());
}

} // namespace ReportServiceTests
