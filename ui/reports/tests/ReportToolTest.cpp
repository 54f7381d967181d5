// The report tool over sections and templates, its preview, printing, and the PDF export service. The
// experiment's sources are stood in for by object sources of the tests' own (rows of named values).

#include "ui/reports/testsupport/ReportFakes.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/reportkit/Devices.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/reports/ObjectSourcePipeline.h"
#include "ui/reports/ReportExportSvc.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ReportToolTests {

using namespace BaseViews;
using namespace ReportKit;
using namespace ReportsTestSupport;

// The command goes through the shell and only its standard output is collected, block by block
// until a read returns nothing. The exit status is dropped and a pipe that cannot be opened gives
// an empty string, so callers notice a failed tool only by text that is absent. They put paths in
// single quotes so that blanks in a folder name survive the shell.
std::string RunTool(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

// The six characters of the label are skipped and atoi passes over the blanks after it, so "Pages:
// 5" gives 5. Without the label the result is -1, which no real page count equals, so an
// unreadable or absent file fails the comparison in the test.
int PdfPages(const std::string& file) {
    const std::string info = RunTool("pdfinfo '" + file + "'");
    std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Runs f and returns the message of the report exception it raises. The two out parameters are
// optional and keep their old values if nothing is raised; the text returned in that case matches
// no expected message. An exception of another type is not caught here and fails the calling test.
std::string Error(const std::function<void()>& f, int* errorNo = nullptr, std::string* userMessage = nullptr) {
    try {
        f();
    } catch (const EReportException& e) {
        if (errorNo) *errorNo = e.ErrorNo();
        if (userMessage) *userMessage = e.UserMessage();
        // This check has to be an EXPECT: the ASSERT macros return without a value and do not
        // compile in a function that returns a string.
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Info);
        return e.Message();
    }
    return "(no report exception)";
}

class ReportToolTest : public ::testing::Test {
protected:
    // The fallback folder is set through a static call and so outlasts a single test. Setting it
    // before each test points it at the folder of the current fixture instead of that of an
    // earlier one.
    void SetUp() override { TReportBuilderIntf::SetFallbackTemplateFolder(Fallback.Path().string()); }
    TnTest::TempFolder Fallback;
    TReportFramework Framework{TemplateFolder()};
};

// The object names are built from the caption: the leading number, the blanks and the brackets go,
// so "3 Sample list (A)" becomes "SamplelistA". The same caption again gets a counter,
// "SamplelistA1", before the suffix is added, because objects are found by name and the names must
// differ.
TEST_F(ReportToolTest, SubReportNamesComeFromSubsectionNames) {
    TExperimentReport r(3);
    TRowSource* a = MakeSource(r.holder, {"SampleID"}, {{"1"}});
    r.raw->Sections = {Section("S", {SubSection("3 Sample list (A)", "SampleList.rtm", "EMSample", a),
                                     SubSection("3 Sample list (A)", "SampleList.rtm", "EMSample", a)})};
    r.tool()->GenerateReport();
    TRbReport* pack = r.builder()->GetReport();
    ASSERT_NE(pack, nullptr);
    EXPECT_NE(pack->FindObject("SamplelistASubReport"), nullptr);
    EXPECT_NE(pack->FindObject("SamplelistA1SubReport"), nullptr);
    EXPECT_NE(pack->FindComponent("SamplelistAPipeline"), nullptr);
    auto* second = dynamic_cast<TRbSubReport*>(pack->FindObject("SamplelistA1SubReport"));
    // The second sub report hangs on the first through ShiftRelativeTo, so the link must lead to
    // the object of the preceding subsection.
    EXPECT_EQ(second->ShiftRelativeTo, pack->FindObject("SamplelistASubReport"));
}

TEST_F(ReportToolTest, MissingTemplatesAreNamedAndTheRestIsGenerated) {
    TExperimentReport r(3);
    // The section is appended, so those the report starts with stay and can be looked for at the
    // end. The subsection with an empty template name must not be listed as missing; only A.rtm
    // and B.rtm are, in their order and separated by a comma.
    r.raw->Sections.push_back(Section("Extra", {SubSection("Unnamed", "", "X"), SubSection("A", "A.rtm", "X"),
                                                SubSection("B", "B.rtm", "X")}));
    int no = 0;
    std::string user;
    const std::string message = Error([&] { r.tool()->GenerateReport(); }, &no, &user);
    EXPECT_EQ(no, 1259);
    // The exception carries two texts: the message lists the files, while the one for the user
    // names just the folder and has two blanks after the colon.
    EXPECT_EQ(message, "Report Incomplete: Report file(s) A.rtm, B.rtm missing from " + TemplateFolder() + ".");
    EXPECT_EQ(user, "Report Incomplete:  Report Files Missing From " + TemplateFolder());
    // The error is raised although pages were made: a missing template costs its own subsection,
    // not the report.
    EXPECT_GT(r.tool()->GetPageCount(), 0);
    EXPECT_NE(r.builder()->GetReport()->FindObject("SamplesSubReport"), nullptr);
}

TEST_F(ReportToolTest, TheFallbackFolderIsAskedSecond) {
    TExperimentReport r(1);
    // The stream is a temporary that is closed at the end of this statement, so the template is
    // completely on disk before the report is generated.
    std::ofstream(Fallback.File("Extra.rtm")) << "<reportTemplate><report><band kind=\"Detail\" height=\"5\">"
                                                 "<object class=\"Label\" Name=\"l\" Caption=\"from fallback\"/>"
                                                 "</band></report></reportTemplate>";
    r.raw->Sections = {Section("Extra", {SubSection("Extra", "Extra.rtm", "X")})};
    r.tool()->GenerateReport();
    EXPECT_NE(r.builder()->GetReport()->FindObject("ExtraSubReport"), nullptr);
}

TEST_F(ReportToolTest, UnselectedSectionsSkipAllTheirSubsections) {
    TExperimentReport r(2);
    // The trailing false is the selection flag, given once for a whole section and once for a
    // single subsection. "Run" is itself selected but sits in an unselected section, "Samples" is
    // the reverse, and neither may appear. "Instrument" has both flags on and is made even with a
    // null source.
    r.raw->Sections = {Section("Run", {SubSection("Run", "ExperimentData.rtm", "Run", nullptr)}, false),
                       Section("Samples", {SubSection("Samples", "SampleList.rtm", "EMSample", nullptr, false),
                                           SubSection("Instrument", "Instrument.rtm", "Instrument", nullptr)})};
    r.tool()->GenerateReport();
    TRbReport* pack = r.builder()->GetReport();
    EXPECT_EQ(pack->FindObject("RunSubReport"), nullptr);
    EXPECT_EQ(pack->FindObject("SamplesSubReport"), nullptr);
    EXPECT_NE(pack->FindObject("InstrumentSubReport"), nullptr);
}

TEST_F(ReportToolTest, AValueErrorMakesTheReportIncomplete) {
    TExperimentReport r(2);
    // One row is enough here: its Name value "!fail" leads to the error expected below, while
    // SampleID is an ordinary value.
    TRowSource* bad = MakeSource(r.holder, {"SampleID", "Name"}, {{"1", "!fail"}});
    r.raw->Sections = {Section("Samples", {SubSection("Samples", "SampleList.rtm", "EMSample", bad)})};
    int no = 0;
    EXPECT_EQ(Error([&] { r.tool()->GenerateReport(); }, &no), "Error getting data, report is not complete.");
    EXPECT_EQ(no, 1258);
    EXPECT_GT(r.tool()->GetPageCount(), 0); // printed with the empty value
}

TEST_F(ReportToolTest, BaseTemplateGetsTheNameTheLogoAndTheHeader) {
    TExperimentReport r(2, "Experiment with a name");
    r.raw->ShowLogo = false;
    r.tool()->GenerateReport();
    TRbReport* pack = r.builder()->GetReport();
    // The parts of the base template are looked up by name within their band, so renaming Image2,
    // lblName or HeaderSubReport in the template breaks this test.
    auto* logo = dynamic_cast<TRbImage*>(pack->HeaderBand()->ObjectByName("Image2"));
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->Picture.Empty());
    auto* name = dynamic_cast<TRbLabel*>(pack->FooterBand()->ObjectByName("lblName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Caption, "Experiment with a name");
    auto* header = dynamic_cast<TRbSubReport*>(pack->HeaderBand()->ObjectByName("HeaderSubReport"));
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->Visible);
    EXPECT_NE(dynamic_cast<TObjectSourcePipeline*>(header->DataPipeline()), nullptr);
    // The counter-check: a report whose ShowLogo is left alone does have a picture, so the empty
    // one above comes from the flag and not from a template without a logo.
    TExperimentReport withLogo(1);
    withLogo.tool()->GenerateReport();
    EXPECT_FALSE(dynamic_cast<TRbImage*>(withLogo.builder()->GetReport()->HeaderBand()->ObjectByName("Image2"))
                     ->Picture.Empty());
}

TEST_F(ReportToolTest, WithoutPreviewPagingDoesNothingAndGeneratingNeedsNoPrinter) {
    // The provider is set for the whole process, not for this report, so it is put back to null at
    // the end; otherwise later tests would also see an empty printer list.
    SetPrinterListProvider([] { return std::vector<std::string>{}; });
    TExperimentReport r(2);
    EXPECT_EQ(r.tool()->GetCurrentPage(), 0);
    EXPECT_EQ(r.tool()->GetPageCount(), 0);
    // With neither a preview nor pages, paging and both forms of zoom must return quietly and
    // leave the current page at 0.
    r.tool()->NextPage();
    r.tool()->Zoom(ztFitPage);
    r.tool()->Zoom(150);
    EXPECT_EQ(r.tool()->GetCurrentPage(), 0);
    r.tool()->GenerateReport();
    EXPECT_GT(r.tool()->GetPageCount(), 0);
    // The current page becomes 1 by generating alone, without a viewer that could hold a position.
    EXPECT_EQ(r.tool()->GetCurrentPage(), 1);
    int no = 0;
    EXPECT_EQ(Error([&] { r.tool()->Print(); }, &no), "No printers installed; unable to print.");
    EXPECT_EQ(no, 1261);
    SetPrinterListProvider(nullptr);
}

TEST_F(ReportToolTest, PreviewPagesZoomsAndFollowsKeys) {
    // Screenshots stay in the build folder for a person to look at.
    const std::filesystem::path shotFolder = std::filesystem::current_path() / "screenshots" / "reports";
    std::filesystem::create_directories(shotFolder);
    auto shot = [&](const char* name) { return QString::fromStdString((shotFolder / name).string()); };
    TExperimentReport r(96);
    // The form is held by an owner of its own so that it can be freed in mid-test, before the
    // report and its tool.
    Rtl::TOwned<UiKit::TForm> form(Rtl::New<UiKit::TForm>(nullptr));
    // The client area is kept small so that a page does not fit in it at the larger zooms and the
    // key checks have something to scroll.
    form->SetClientSize(500, 400);
    int changes = 0;
    r.tool()->SetupPreview(form.get(), [&](Rtl::TObject*) { ++changes; });
    r.tool()->GenerateReport();
    TZDViewer* viewer = r.builder()->Viewer();
    ASSERT_NE(viewer, nullptr);
    const int pages = r.tool()->GetPageCount();
    // This is an ASSERT because the steps below go to page 3; with fewer pages they would check
    // nothing useful.
    ASSERT_GE(pages, 3);
    EXPECT_EQ(r.tool()->GetCurrentPage(), 1);
    EXPECT_EQ(viewer->ZoomSetting(), zsPageWidth);
    r.tool()->NextPage();
    EXPECT_EQ(r.tool()->GetCurrentPage(), 2);
    r.tool()->LastPage();
    EXPECT_EQ(r.tool()->GetCurrentPage(), pages);
    r.tool()->PreviousPage();
    EXPECT_EQ(r.tool()->GetCurrentPage(), pages - 1);
    r.tool()->FirstPage();
    EXPECT_EQ(r.tool()->GetCurrentPage(), 1);
    // Five calls have been made since the callback was set: generating, next, last, previous and
    // first. The lower bound allows more than one notice for a call.
    EXPECT_GE(changes, 5);
    r.tool()->DisablePreview();
    EXPECT_FALSE(viewer->Enabled());
    r.tool()->EnablePreview();
    EXPECT_TRUE(viewer->Enabled());
    r.tool()->GotoPage(3);
    EXPECT_EQ(r.tool()->GetCurrentPage(), 3);
    r.tool()->UpdateReport(); // pages made again, the viewer back on the first
    EXPECT_EQ(viewer->AbsolutePageNo(), 1);
    EXPECT_EQ(r.tool()->GetPageCount(), pages);
    viewer->Widget()->grab().save(shot("page-width.png"));
    r.tool()->Zoom(ztFitPage);
    EXPECT_EQ(viewer->ZoomSetting(), zsWholePage);
    EXPECT_EQ(viewer->VertRange(), viewer->PageDisplayHeight()); // the whole page fits: nothing to scroll
    r.tool()->Zoom(ztActualSize);
    EXPECT_EQ(viewer->ZoomSetting(), zs100Percent);
    // An int selects the overload that takes a percentage, in contrast to the named zoom types
    // above. At 250 percent the page is larger than the view in both directions, which the key
    // checks below rely on.
    r.tool()->Zoom(250);
    EXPECT_EQ(viewer->ZoomSetting(), zsPercentage);
    EXPECT_EQ(viewer->ZoomPercentage(), 250);
    QImage zoomed = viewer->Widget()->grab().toImage();
    zoomed.save(shot("zoom-250.png"));
    EXPECT_FALSE(zoomed.isNull());
    // Keys: down scrolls until the bottom, then goes to the next page at the top left.
    viewer->KeyDown(vkRight);
    EXPECT_GT(viewer->HorzPosition(), 0);
    viewer->KeyDown(vkHome);
    EXPECT_EQ(viewer->HorzPosition(), 0);
    EXPECT_EQ(viewer->VertPosition(), 0);
    viewer->KeyDown(vkUp); // at the top of the first page: stays on it
    EXPECT_EQ(r.tool()->GetCurrentPage(), 1);
    viewer->KeyDown(vkDown);
    EXPECT_GT(viewer->VertPosition(), 0);
    EXPECT_EQ(r.tool()->GetCurrentPage(), 1);
    viewer->KeyDown(vkEnd);
    // The lowest scroll position is the whole range less the visible height: a range of 1000 with
    // 400 visible would give 600.
    EXPECT_EQ(viewer->VertPosition(), viewer->VertRange() - viewer->PageDisplayHeight());
    // The order of the keys matters: vkEnd has put the view at the bottom, so this key turns the
    // page instead of scrolling. The view then stands at the top of page 2, from where vkPageUp
    // leads back to page 1.
    viewer->KeyDown(vkPageDown);
    EXPECT_EQ(r.tool()->GetCurrentPage(), 2);
    EXPECT_EQ(viewer->VertPosition(), 0);
    EXPECT_EQ(viewer->HorzPosition(), 0);
    viewer->KeyDown(vkPageUp);
    EXPECT_EQ(r.tool()->GetCurrentPage(), 1);
    viewer->Widget()->grab().save(shot("keys.png"));
    EXPECT_GT(std::filesystem::file_size(shotFolder / "keys.png"), 0u);
    // The parent frees the viewer: the tool forgets it.
    form.reset();
    // The builder must have dropped its pointer by now. The local variable viewer still holds the
    // old address and must not be used from here on.
    EXPECT_EQ(r.builder()->Viewer(), nullptr);
    r.tool()->NextPage(); // no viewer: nothing
}

namespace {
// Accepts a single printer name and refuses the others with a fixed text, which the print test
// expects to find again after the line break in the error message.
struct TPrinterHost : BaseRuntime::tcGUI::THeadlessGuiHost {
    bool CanOpenPrinter(const std::string& name, std::string& error) override {
        if (name == "FilePrinter") return true;
        error = "not usable";
        return false;
    }
};
} // namespace

TEST_F(ReportToolTest, PrintingChecksThePrinterAndReturnsToTheScreen) {
    TnTest::TempFolder folder;
    const std::string file = folder.File("printed.pdf");
    SetPrinterListProvider([] { return std::vector<std::string>{"FilePrinter", "Broken"}; });
    RegisterFilePrinter("FilePrinter", file);
    std::string chosen = "Broken";
    // The hook takes the place of the print dialog: it hands over the chosen name and returns true
    // as if confirmed. It captures chosen by reference, so the test changes printers between two
    // Print calls by assigning to it.
    SetPrintDialogHook([&](TRbReport*, std::string& name) {
        name = chosen;
        return true;
    });
    TPrinterHost host;
    // Declared after the host it points to, so it is destroyed first and never refers to a host
    // that is gone.
    BaseRuntime::tcGUI::TGuiHostRegistration registration(&host);
    TExperimentReport r(4);
    r.tool()->GenerateReport();
    int no = 0;
    EXPECT_EQ(Error([&] { r.tool()->Print(); }, &no), "Failed to get the printer attributes.\r\nnot usable");
    EXPECT_EQ(no, 1260);
    // A refused printer must leave no trace: the device is the screen again and no output file was
    // begun.
    EXPECT_EQ(r.builder()->GetReport()->DeviceType, "Screen");
    EXPECT_FALSE(std::filesystem::exists(file));
    chosen = "FilePrinter";
    r.tool()->Print();
    EXPECT_EQ(r.builder()->GetReport()->DeviceType, "Screen");
    // After printing, the report counts as not generated, so its pages have to be made again
    // before they are used on the screen.
    EXPECT_FALSE(r.builder()->GetReport()->Generated());
    // "Sample 4" is the last of the four samples, so finding it shows that the output runs to the
    // end of the list. The dash sends the text to standard output, where RunTool collects it.
    EXPECT_NE(RunTool("pdftotext '" + file + "' -").find("Sample 4"), std::string::npos);
    // The hook refers to a local variable of this test and has to be removed before the test
    // returns.
    SetPrintDialogHook(nullptr);
    UnregisterFilePrinter("FilePrinter");
    SetPrinterListProvider(nullptr);
}

// ---- Export

class TOtherTool : public Rtl::TInterfacedObject, public IEMReportToolIntf {
    // The complete tool interface with empty bodies: enough to be assigned to a report, yet of a
    // class the export service does not know.
    TN_CLASS(TOtherTool, Rtl::TInterfacedObject, IEMReportToolIntf)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    int GetCurrentPage() override { return 0; }
    int GetPageCount() override { return 0; }
    std::string GetObjectName() override { return {}; }
    void CancelReport() override {}
    void DisablePreview() override {}
    void EnablePreview() override {}
    void FirstPage() override {}
    void FreePreview() override {}
    void GenerateReport() override {}
    void LastPage() override {}
    void NextPage() override {}
    void PreviousPage() override {}
    void GotoPage(int) override {}
    void Print() override {}
    void SetObjectName(const std::string&) override {}
    void SetReport(IEMReport*) override {}
    void SetupPreview(UiKit::TWinControl*, std::function<void(Rtl::TObject*)>) override {}
    void UpdateReport() override {}
    void Zoom(TZoomType) override {}
    void Zoom(int) override {}
};

TEST_F(ReportToolTest, ExportRefusesWhatItCannotWrite) {
    TnTest::TempFolder folder;
    Rtl::Intf<IReportExportSvc> svc = Rtl::Supports<IReportExportSvc>(Framework.Harness.Load("KORAL_RptExport"));
    ASSERT_TRUE(svc);
    // The list starts with an entry so that the check also proves that GetExportTypes replaces the
    // content and does not append to it.
    std::vector<std::string> types{"old"};
    svc->GetExportTypes(types);
    EXPECT_EQ(types, std::vector<std::string>{"PDF"});
    TExperimentReport r(2);
    // Each call is stored as a function and runs only in the loop below, in the order of the
    // table, so a case can change the state that later ones meet.
    struct Case {
        std::function<void()> Call;
        int ErrorNo;
        std::string Message;
    };
    const std::string existing = folder.File("existing.pdf");
    std::ofstream(existing) << "keep me";
    TExperimentReport other(1);
    // The cast picks the interface base of the new object, as the interface pointer is built from
    // that and not from the class itself.
    other.raw->Tool = Rtl::Intf<IEMReportToolIntf>(static_cast<IEMReportToolIntf*>(Rtl::New<TOtherTool>()));
    // The type is compared with regard to case: "PDF" is listed as supported, "pdf" is refused.
    // The busy case has to stay last, since it sets the flag on r and leaves it set for whatever
    // follows.
    const Case cases[] = {
        {[&] { svc->ExportReport(nullptr, folder.File("a.pdf"), "PDF"); }, 1265,
         "Passed a nil report to TReportExportSvc.ExportReport."},
        {[&] { svc->ExportReport(r.model.get(), folder.File("a.pdf"), "pdf"); }, 1266, "Unable to export to pdf."},
        {[&] { svc->ExportReport(r.model.get(), existing, "PDF"); }, 1267,
         "File \"" + existing + "\" already exists, cannot export report."},
        {[&] { svc->ExportReport(other.model.get(), folder.File("a.pdf"), "PDF"); }, 1268,
         "Report passed to TReportExportSvc.ExportReport uses an reporting tool not supported by TReportExportSvc."},
        {[&] {
             r.raw->Busy = true;
             svc->ExportReport(r.model.get(), folder.File("a.pdf"), "PDF");
         },
         1269, "Report is used elsewhere; cannot export report."},
    };
    for (const Case& c : cases) {
        int no = 0;
        EXPECT_EQ(Error(c.Call, &no), c.Message);
        EXPECT_EQ(no, c.ErrorNo) << c.Message;
    }
    // Four of the five refusals were given this path, so none of them may have created the file;
    // the fifth must have left the existing file's content alone.
    EXPECT_FALSE(std::filesystem::exists(folder.File("a.pdf")));
    std::ifstream in(existing);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep me");
    r.raw->Busy = false;
}

TEST_F(ReportToolTest, AnExperimentReportExportedAsPdf) {
    SetPrinterListProvider([] { return std::vector<std::string>{}; }); // no printer: the export still works
    TnTest::TempFolder folder;
    std::filesystem::create_directories(std::filesystem::current_path() / "screenshots");
    Rtl::Intf<IReportExportSvc> svc = Rtl::Supports<IReportExportSvc>(Framework.Harness.Load("KORAL_RptExport"));
    TExperimentReport r(96, "Exp 2026-12-17", 3);
    r.tool()->GenerateReport();
    // The count is taken from the screen pages before the export and later compared with that of
    // the PDF, so both must break the pages alike.
    const int pages = r.tool()->GetPageCount();
    const std::string file = folder.File("experiment.pdf");
    svc->ExportReport(r.model.get(), file, "PDF");
    // The copy keeps the result after the test; overwriting is allowed because the file of an
    // earlier run may still be there.
    std::filesystem::copy_file(file, std::filesystem::current_path() / "screenshots" / "experiment-report.pdf",
                               std::filesystem::copy_options::overwrite_existing);
    TRbReport* pack = r.builder()->GetReport();
    // Export borrows the report and must hand it back as it was: screen device, print dialog
    // switched on and not busy.
    EXPECT_EQ(pack->DeviceType, "Screen");
    EXPECT_TRUE(pack->ShowPrintDialog);
    EXPECT_FALSE(r.raw->Busy);
    EXPECT_EQ(PdfPages(file), pages);
    const std::string text = RunTool("pdftotext -layout '" + file + "' -");
    // The blank after "Sample 1 " matters: without it "Sample 10" would satisfy the search too.
    // The samples and plates numbered 96 show that the last rows were written.
    for (const char* expected : {"Exp 2026-12-17", "Sample 1 ", "Sample 96", "Plate 96", "Amplify", "4.4", "Created",
                                 "Analysis 3", "Notes of Analysis 3", "Page 1 of"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    SetPrinterListProvider(nullptr);
}

TEST_F(ReportToolTest, TheSampleListWrapsALongNameAndItsHeadersFollowTheColumns) {
    TExperimentReport r(1);
    const std::string longName = "Sample with a very long name that needs much more room than its column has";
    TRowSource* samples = MakeSource(r.holder, {"SampleID", "Name", "PosAsStr", "RepOf", "SubsetName"},
                                     {{"1", "Short", "A1", "", "All"}, {"2", longName, "A2", "", "All"},
                                      {"3", "Third", "A3", "", "All"}});
    r.raw->Sections = {Section("Samples", {SubSection("Samples", "SampleList.rtm", "EMSample", samples)})};
    r.tool()->GenerateReport();
    TRbReport* pack = r.builder()->GetReport();
    // The draw commands are read from the first page only, so the three rows must all be on it.
    ASSERT_EQ(pack->AbsolutePageCount(), 1);
    // The pointers lead into the command list of the page and hold only as long as the report is
    // not generated again.
    std::vector<const TDrawCommand*> names, headers;
    for (const TDrawCommand& c : pack->Pages()[0].Commands) {
        if (c.ComponentName == "dbSampleName") names.push_back(&c);
        if (c.ComponentName == "lblSampleName") headers.push_back(&c);
    }
    ASSERT_EQ(names.size(), 3u);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(names[1]->Text, longName);
    EXPECT_TRUE(names[1]->WordWrap);
    EXPECT_GT(names[1]->Height, 2 * names[0]->Height); // a row of several lines
    // The tiny allowance takes up rounding when the next row begins exactly where the tall one
    // ends.
    EXPECT_GT(names[2]->Top - names[1]->Top, names[1]->Height - 1e-9); // the next row starts below it
    // The header reaches 2 screen units beyond its column on each side: it starts 2 further left
    // and is 4 wider, so its right edge is at left - 2 + width + 4, which is 2 past the column's.
    EXPECT_NEAR(headers[0]->Left, names[0]->Left - ScreenToMM(2), 0.3); // the header follows its column
    EXPECT_NEAR(headers[0]->Width, names[0]->Width + ScreenToMM(4), 0.3);
}

TEST_F(ReportToolTest, ExportGeneratesAReportThatWasNeverGenerated) {
    TnTest::TempFolder folder;
    Rtl::Intf<IReportExportSvc> svc = Rtl::Supports<IReportExportSvc>(Framework.Harness.Load("KORAL_RptExport"));
    TExperimentReport r(3);
    svc->ExportReport(r.model.get(), folder.File("fresh.pdf"), "PDF");
    // A count of at least 1 also proves that the file exists, as PdfPages gives -1 for one it
    // cannot read.
    EXPECT_GE(PdfPages(folder.File("fresh.pdf")), 1);
}

} // namespace ReportToolTests

namespace ReportToolTests {

// A plain TEST, because the fixture would bring in the report framework that has to be absent
// here.
TEST(ReportToolNoServiceTest, TheFirstTemplateLookupNeedsTheReportService) {
    TnTest::TServiceHarness harness; // no report service loaded
    // The report directory is remembered across reports, so it is cleared first; otherwise a
    // folder found by an earlier test could answer the lookup without the service.
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
    ReportsTestSupport::TExperimentReport r(1);
    std::string message;
    try {
        r.tool()->GenerateReport();
    } catch (const Rtl::Exception& e) {
        message = e.Message();
    }
    EXPECT_NE(message.find("not found"), std::string::npos) << "[" << message << "]";
    EXPECT_EQ(r.tool()->GetPageCount(), 0);
}

} // namespace ReportToolTests
