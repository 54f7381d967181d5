/*
 * Tests the report kit from layout to output: bands and page breaks, child reports, templates, PDF
 * and printer devices, the viewer, and the registries for functions, enums and menus. TRowsReport
 * supplies a small report with numbered rows, and TextsOf picks the draw commands of one named
 * component from a generated page, so the layout can be checked without drawing. The device tests
 * read their files back with the pdfinfo and pdftotext command-line tools, which have to be on the
 * path. Printer hooks and registrations are shared by the whole process, so the tests that set
 * them also take them away again.
 */
#include "platform/ui/reportkit/Devices.h"
#include "platform/ui/reportkit/Registry.h"
#include "platform/ui/reportkit/Report.h"
#include "platform/ui/reportkit/Viewer.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ReportKitTests {

using namespace ReportKit;

// Runs a shell command and returns what it wrote to standard output. A pipe that cannot be opened
// gives an empty string, and the exit status is not reported, so callers judge by the text alone.
std::string RunTool(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

// Reads the number after "Pages:" in pdfinfo's output. The label is 6 characters long, and atoi
// skips the blanks that follow it. Output without the label gives -1, which no real page count can
// equal.
int PdfPages(const std::string& file) {
    const std::string info = RunTool("pdfinfo '" + file + "'");
    std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// A report of `rows` records of one field "Name" ("Row 1", "Row 2", ...).
struct TRowsReport {
    // Builds a detail band that prints the "Name" field and a footer with a page counter. The
    // field callback captures this, so the object has to stay where it was constructed and must
    // not be copied.
    explicit TRowsReport(int rows) {
        report = Rtl::New<TRbReport>(nullptr);
        report->CreateDefaultBands();
        pipeline = Rtl::New<TJITPipeline>(report);
        pipeline->SetRecordCount(rows);
        pipeline->OnGetFieldValue = [this](const std::string& field) {
            // CurrentRecord counts from 0, so the first record prints as "Row 1". Any other field
            // name yields Null.
            return field == "Name" ? Rtl::Variant("Row " + std::to_string(pipeline->CurrentRecord() + 1))
                                   : Rtl::Variant::Null();
        };
        report->SetDataPipeline(pipeline);
        auto* text = Rtl::New<TRbDBText>(report);
        text->SetName("dbName");
        text->DataField = "Name";
        text->SetDataPipeline(pipeline);
        text->SetBand(report->DetailBand());
        // In millimetres; the tests rely on it for row distances and for how many rows fill a
        // page.
        report->DetailBand()->Height = 8;
        auto* page = Rtl::New<TRbSystemVariable>(report);
        page->SetName("sysPage");
        page->SetBand(report->FooterBand());
        page->Width = 40;
    }
    // Pipeline and components were created with the report as owner, so freeing the report is the
    // only release here.
    ~TRowsReport() { report->Free(); }
    TRbReport* report;
    TJITPipeline* pipeline;
};

// Returns the page's commands of one component in drawing order. The pointers lead into
// page.Commands, so they hold only while the report keeps that page unchanged.
std::vector<const TDrawCommand*> TextsOf(const TPage& page, const std::string& component) {
    std::vector<const TDrawCommand*> found;
    for (const TDrawCommand& c : page.Commands)
        if (c.ComponentName == component) found.push_back(&c);
    return found;
}

TEST(ReportKitTest, DetailBandPrintsEveryRecordDownThePage) {
    TRowsReport r(3);
    r.report->Generate();
    ASSERT_EQ(r.report->AbsolutePageCount(), 1);
    auto texts = TextsOf(r.report->Pages()[0], "dbName");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->Text, "Row 1");
    EXPECT_EQ(texts[2]->Text, "Row 3");
    // The detail band is 8 high, so neighbouring records must start exactly 8 apart.
    EXPECT_NEAR(texts[1]->Top - texts[0]->Top, 8.0, 1e-9);
    EXPECT_EQ(TextsOf(r.report->Pages()[0], "sysPage")[0]->Text, "Page 1 of 1");
}

TEST(ReportKitTest, RecordsFlowOntoNewPagesWithPageNumbers) {
    TRowsReport r(100);
    r.report->Generate();
    const int pages = r.report->AbsolutePageCount();
    // 100 rows of 8 mm need 800 mm, more than two pages of 297 mm can hold.
    ASSERT_GT(pages, 2);
    EXPECT_EQ(TextsOf(r.report->Pages()[1], "sysPage")[0]->Text, "Page 2 of " + std::to_string(pages));
    int rows = 0;
    // Summing over all pages shows that no record is lost or printed twice at a page break.
    for (const TPage& p : r.report->Pages()) rows += static_cast<int>(TextsOf(p, "dbName").size());
    EXPECT_EQ(rows, 100);
}

// A table of a child report that runs onto further pages carries its column headings at the top of each of
// them, below the page header; its title prints once.
TEST(ReportKitTest, AChildTablesHeaderBandStartsEveryPageItsRecordsContinueOn) {
    TRowsReport r(1);
    auto* sub = Rtl::New<TRbSubReport>(r.report);
    // The child report sits in the parent's detail band, and the parent has a single record, so
    // the child's 120 rows run through once.
    sub->SetBand(r.report->DetailBand());
    TRbChildReport* child = sub->CreateReport(r.report);
    auto* rows = Rtl::New<TJITPipeline>(r.report);
    rows->SetRecordCount(120);
    // The callback ignores the field name, so every request gets the numbered cell text. It
    // captures the pointer by value because the pipeline outlives this statement and is called
    // from Generate.
    rows->OnGetFieldValue = [rows](const std::string&) { return Rtl::Variant("Cell " + std::to_string(rows->CurrentRecord() + 1)); };
    child->SetDataPipeline(rows);
    // Adds a band with one component named after its role, so that TextsOf can find it. The detail
    // band gets a data text bound to the child's own pipeline, the others a fixed label.
    auto addText = [&](TBandKind kind, const char* name, double height) {
        TRbBand* band = child->AddBand(kind);
        band->Height = height;
        TRbComponent* c = nullptr;
        if (kind == bkDetail) {
            auto* text = Rtl::New<TRbDBText>(r.report);
            text->DataField = "Cell";
            text->SetDataPipeline(rows);
            c = text;
        } else {
            auto* label = Rtl::New<TRbLabel>(r.report);
            label->Caption = name;
            c = label;
        }
        c->SetName(name);
        c->SetBand(band);
    };
    addText(bkTitle, "lblTitle", 8);
    addText(bkHeader, "lblHeading", 6);
    addText(bkDetail, "dbCell", 6);
    r.report->Generate();
    const auto& pages = r.report->Pages();
    // 120 rows of 6 mm take 720 mm, so even full 297 mm pages need a third one.
    ASSERT_GT(pages.size(), 2u);
    int cells = 0, titles = 0;
    for (const TPage& page : pages) {
        SCOPED_TRACE("page " + std::to_string(page.PageNo));
        cells += static_cast<int>(TextsOf(page, "dbCell").size());
        titles += static_cast<int>(TextsOf(page, "lblTitle").size());
        const auto headings = TextsOf(page, "lblHeading");
        const auto pageCells = TextsOf(page, "dbCell");
        ASSERT_EQ(headings.size(), 1u);
        // This must be an ASSERT: front() on an empty list below would be undefined.
        ASSERT_FALSE(pageCells.empty());
        EXPECT_LT(headings[0]->Top, pageCells.front()->Top);
    }
    EXPECT_EQ(cells, 120);
    EXPECT_EQ(titles, 1);
}

TEST(ReportKitTest, TemplatesKeepTheirComponentsAndEvents) {
    TRowsReport r(1);
    TEventCall call;
    call.Function = "DateTimeFormatStr";
    // One argument of each kind with a different payload: a literal carries a value, a component
    // and a band carry a name.
    call.Args.push_back({eaLiteral, Rtl::Variant(std::int32_t(5)), {}});
    call.Args.push_back({eaComponent, {}, "dbName"});
    call.Args.push_back({eaBand, {}, "Detail"});
    r.report->DetailBand()->BeforePrint.push_back(call);
    const std::string xml = r.report->SaveTemplateToText();
    Rtl::TOwned<TRbReport> copy(Rtl::New<TRbReport>(nullptr));
    copy->LoadTemplateFromText(xml);
    auto* text = dynamic_cast<TRbDBText*>(copy->FindObject("dbName"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->DataField, "Name");
    ASSERT_EQ(copy->DetailBand()->BeforePrint.size(), 1u);
    EXPECT_EQ(copy->DetailBand()->BeforePrint[0].Args[0].Value.AsInteger(), 5);
    EXPECT_EQ(copy->DetailBand()->BeforePrint[0].Args[1].Name, "dbName");
    EXPECT_EQ(copy->DetailBand()->BeforePrint[0].Args[2].Kind, eaBand);
    EXPECT_EQ(copy->DetailBand()->BeforePrint[0].Args[2].Name, "Detail");
    // Saving the loaded copy must give the same text again, which also covers properties not
    // checked one by one above.
    EXPECT_EQ(copy->SaveTemplateToText(), xml);
}

TEST(ReportKitTest, TemplateNumbersUseAPointInEveryLocale) {
    // Copied into a string because later setlocale calls may overwrite the buffer the pointer
    // leads to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        std::setlocale(LC_ALL, locale);
        TRowsReport r(1);
        r.report->FindObject("dbName")->Left = 12.5;
        const std::string xml = r.report->SaveTemplateToText();
        // German number formatting writes 12,5, so a save that followed the locale would fail
        // here; the load below checks the reading side.
        EXPECT_NE(xml.find("Left=\"12.5\""), std::string::npos);
        Rtl::TOwned<TRbReport> copy(Rtl::New<TRbReport>(nullptr));
        copy->LoadTemplateFromText(xml);
        EXPECT_DOUBLE_EQ(copy->FindObject("dbName")->Left, 12.5);
    }
    std::setlocale(LC_ALL, saved.c_str());
}

// Each bad template has to raise EReportKitError with its exact message: a DOCTYPE, an object of
// an unregistered class, and a root element that is never closed.
TEST(ReportKitTest, TemplatesRefuseDocumentTypesUnknownClassesAndBrokenXml) {
    Rtl::TOwned<TRbReport> report(Rtl::New<TRbReport>(nullptr));
    EXPECT_EQ(TnTest::MessageOf<EReportKitError>([&] {
                  report->LoadTemplateFromText("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"x\">]>"
                                               "<reportTemplate><report/></reportTemplate>");
              }),
              "Report templates may not carry a document type");
    EXPECT_EQ(TnTest::MessageOf<EReportKitError>([&] {
                  report->LoadTemplateFromText("<reportTemplate><report><band kind=\"Detail\"><object "
                                               "class=\"NoSuchThing\"/></band></report></reportTemplate>");
              }),
              "Class NoSuchThing not found");
    EXPECT_EQ(TnTest::MessageOf<EReportKitError>([&] { report->LoadTemplateFromText("<reportTemplate>"); }),
              "The report template is not well-formed XML");
}

TEST(ReportKitTest, PdfDeviceWritesThePagesAsText) {
    TnTest::TempFolder folder;
    TRowsReport r(60);
    r.report->DeviceType = dtPDF;
    r.report->TextFileName = (folder.Path() / "rows.pdf").string();
    r.report->Print();
    r.report->Generate();
    EXPECT_EQ(PdfPages(r.report->TextFileName), r.report->AbsolutePageCount());
    const std::string text = RunTool("pdftotext '" + r.report->TextFileName + "' -");
    // Row 60 is the last record, so finding it shows that the output reaches the end of the data.
    EXPECT_NE(text.find("Row 60"), std::string::npos);
    EXPECT_NE(text.find("Page 1 of"), std::string::npos);
}

TEST(ReportKitTest, PrintersComeFromTheListAndAFilePrinterWritesItsFile) {
    TnTest::TempFolder folder;
    // An empty list stands for a machine without printers; the second provider then offers one
    // name, which RegisterFilePrinter ties to a file.
    SetPrinterListProvider([] { return std::vector<std::string>{}; });
    EXPECT_FALSE(PrintersInstalled());
    const std::string file = (folder.Path() / "printer.pdf").string();
    SetPrinterListProvider([] { return std::vector<std::string>{"FilePrinter"}; });
    RegisterFilePrinter("FilePrinter", file);
    // Takes the place of the print dialog: it picks the printer through the reference, and
    // returning true counts as OK.
    SetPrintDialogHook([](TRbReport*, std::string& name) {
        name = "FilePrinter";
        return true;
    });
    TRowsReport r(2);
    bool closed = false;
    // The close event has to see both the OK flag and the name chosen by the hook.
    r.report->OnPrintDialogClose = [&](TRbReport* rep) { closed = rep->PrintDialogOK && rep->PrintDialogPrinter == "FilePrinter"; };
    r.report->DeviceType = dtPrinter;
    r.report->Print();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(RunTool("pdftotext '" + file + "' -").find("Row 2"), std::string::npos);
    // The hooks are global, so they are removed before the next test runs.
    SetPrintDialogHook(nullptr);
    UnregisterFilePrinter("FilePrinter");
    SetPrinterListProvider(nullptr);
}

TEST(ReportKitTest, ViewerZoomsPagesAndScrolls) {
    TRowsReport r(100);
    Rtl::TOwned<TRbViewer> viewer(Rtl::New<TRbViewer>(nullptr));
    // In a view this wide and low the height limits the whole-page zoom, which makes it smaller
    // than the page-width zoom.
    viewer->Widget()->resize(400, 300);
    viewer->SetReport(r.report);
    viewer->FirstPage();
    EXPECT_EQ(viewer->AbsolutePageNo(), 1);
    viewer->NextPage();
    EXPECT_EQ(viewer->AbsolutePageNo(), 2);
    viewer->LastPage();
    EXPECT_EQ(viewer->AbsolutePageNo(), r.report->AbsolutePageCount());
    viewer->SetZoomSetting(zsWholePage);
    const double whole = viewer->Scale();
    viewer->SetZoomSetting(zsPageWidth);
    const double width = viewer->Scale();
    EXPECT_LT(whole, width);
    viewer->SetZoomSetting(zs100Percent);
    EXPECT_NEAR(viewer->Scale(), ScreenDpi / 25.4, 1e-9);
    viewer->SetZoomPercentage(200);
    EXPECT_NEAR(viewer->Scale(), 2 * ScreenDpi / 25.4, 1e-9);
    // At 200 % the page is taller than the 300 pixel view, so there is room for the Down key to
    // scroll below.
    EXPECT_GT(viewer->VertRange(), viewer->PageDisplayHeight());
    viewer->KeyDown(vkDown);
    EXPECT_GT(viewer->VertPosition(), 0);
    QImage shot = viewer->Widget()->grab().toImage();
    EXPECT_EQ(shot.width(), 400);
    EXPECT_NE(shot.pixelColor(200, 150), shot.pixelColor(1, 1)); // the page is drawn over the grey
}

namespace {
class TEcho : public TraSystemFunction {
public:
    // Static, because the test hands over only the class and never holds the object that executes
    // the call.
    static inline int Calls = 0;
    static inline TraParams Last;
    void ExecuteFunction(TraParams& params, Rtl::Variant& result) override {
        ++Calls;
        // Keeps a copy of the arguments so the test can look at them after the call.
        Last = params;
        result = params.empty() ? Rtl::Variant() : params[0].Value;
    }
};
class TMenu : public TppComponentPopupMenu {
public:
    using TppComponentPopupMenu::TppComponentPopupMenu;

protected:
    void CreateMenuItems() override {
        // The inherited items come first, then the extra one is appended.
        TppComponentPopupMenu::CreateMenuItems();
        AddItem(30, "Extra", "Extra...", 0);
    }
};
} // namespace

TEST(ReportKitTest, RegistriesComeAndGo) {
    raRegisterFunction("Echo", RaFunctionClass<TEcho>());
    TraParams params(1);
    params[0].Value = Rtl::Variant("x");
    // Registered as "Echo" and called as "echo": the lookup ignores case.
    EXPECT_EQ(raCallFunction("echo", params).AsString(), "x");
    // Band events call it with a band, a component, a literal and a property read through the description.
    TEcho::Calls = 0;
    {
        TRowsReport r(2);
        r.report->DetailBand()->BeforePrint.push_back(
            {"Echo", {{eaProperty, {}, "dbName.DataField"}, {eaBand, {}, {}}, {eaComponent, {}, "dbName"},
                      {eaLiteral, Rtl::Variant(true), {}}}});
        r.report->Generate();
        EXPECT_EQ(TEcho::Calls, 2); // every record
        ASSERT_EQ(TEcho::Last.size(), 4u);
        EXPECT_EQ(TEcho::Last[0].Value.AsString(), "Name");
        EXPECT_EQ(TEcho::Last[1].Band, r.report->DetailBand());
        EXPECT_EQ(TEcho::Last[2].Component, r.report->FindObject("dbName"));
        EXPECT_TRUE(TEcho::Last[3].Value.AsBoolean());
        // Last still holds pointers to the band and the component, which are freed with the report
        // at the end of this block.
        TEcho::Last.clear();
    }
    raUnregisterFunction("Echo");
    EXPECT_FALSE(raFunctionRegistered("Echo"));
    EXPECT_EQ(TnTest::MessageOf<EReportKitError>([&] { raCallFunction("Echo", params); }),
              "Unknown report function \"Echo\"");
    raRegisterEnum("TColours", {"Red", "Green"});
    EXPECT_EQ(raEnumValues("TColours").size(), 2u);
    raUnregisterEnum("TColours");
    EXPECT_FALSE(raEnumRegistered("TColours"));
    EXPECT_NE(FindComponentEntry("Label"), nullptr);
    TppPopupMenuManager::RegisterMenuClass("TRbLabel", [](TRbComponent* c) -> std::unique_ptr<TppComponentPopupMenu> {
        return std::make_unique<TMenu>(c);
    });
    Rtl::TOwned<TRbReport> report(Rtl::New<TRbReport>(nullptr));
    auto* label = Rtl::New<TRbLabel>(report.get());
    // The extra item appears only while the menu class is registered; after UnregisterMenuClass
    // the same label gets a menu without it.
    EXPECT_NE(TppPopupMenuManager::CreateMenu(label)->ItemByName("Extra"), nullptr);
    TppPopupMenuManager::UnregisterMenuClass("TRbLabel");
    EXPECT_EQ(TppPopupMenuManager::CreateMenu(label)->ItemByName("Extra"), nullptr);
    label->Free();
}

} // namespace ReportKitTests
