// Formatted report fields, the report chart component, its menu and its designer dialog.

#include "app/ZDFormattedReportFields.h"
#include "app/ZDRbChart.h"
#include "app/fZDRbChartSettings.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Raises.h"
#include "ui/reports/ObjectSourcePipeline.h"
#include "ui/reports/testsupport/ReportFakes.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace ReportFieldsTests {

using namespace BaseAppViews;
using namespace ReportKit;

// ---- Chart designers of the tests' own (the report service is the report tests' fake)

class TDesigner : public Rtl::TInterfacedObject, public BaseViews::IEMReportChartDesignerIntf {
    TN_CLASS(TDesigner, Rtl::TInterfacedObject, BaseViews::IEMReportChartDesignerIntf)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string Name;
    // Picks what DrawChart paints: false gives one flat blue, true gives black with a single white
    // pixel, the picture for which the chart logs its black-and-white report.
    bool BlackAndWhite = false;
    int Draws = 0;
    std::string GetName() override { return Name; }
    void SetupChart(Rtl::IInterface*) override {}
    void DrawChart(TPicture& bitmap) override {
        // Counting the calls lets a test tell a chart drawn by its designer from a placeholder
        // that the chart drew itself.
        ++Draws;
        bitmap.Image()->fill(BlackAndWhite ? QColor(Qt::black) : QColor(30, 120, 200));
        if (BlackAndWhite) bitmap.Image()->setPixelColor(1, 1, Qt::white);
    }
};

// Returns the counted reference and also hands out the bare object, so that a test can read Draws
// later. The bare pointer owns nothing: it is good only while a reference is held, which the tests
// ensure by storing the result in TReportService::Designers.
Rtl::Intf<BaseViews::IEMReportChartDesignerIntf> Designer(const std::string& name, bool blackAndWhite, TDesigner** raw) {
    auto* d = Rtl::New<TDesigner>();
    d->Name = name;
    d->BlackAndWhite = blackAndWhite;
    *raw = d;
    return Rtl::Intf<BaseViews::IEMReportChartDesignerIntf>(static_cast<BaseViews::IEMReportChartDesignerIntf*>(d));
}

using ReportsTestSupport::TReportService;

class TRows : public ViewKit::TQblObjectSource {
    TN_CLASS(TRows, ViewKit::TQblObjectSource)
public:
    using ViewKit::TQblObjectSource::TQblObjectSource;
    int GetRowCount() override { return 1; }
};

// A report whose detail band holds one field over a pipeline of one value.
struct TFieldReport {
    // The report is the owner passed to the pipeline, and the destructor frees only the report, so
    // a test must not free the pipeline itself.
    TFieldReport() {
        report = Rtl::New<TRbReport>(nullptr);
        report->CreateDefaultBands();
        pipeline = Rtl::New<TJITPipeline>(report);
        pipeline->SetRecordCount(1);
        // The lambda captures this and ignores the field name, so a test changes what the field
        // shows just by assigning Value. Because of the captured address, the struct must stay
        // where it was built.
        pipeline->OnGetFieldValue = [this](const std::string&) { return Rtl::Variant(Value); };
        report->SetDataPipeline(pipeline);
    }
    ~TFieldReport() { report->Free(); }
    template <class T>
    T* Add() {
        auto* c = Rtl::New<T>(report);
        // Only the first component gets the name "field". A test may call Add twice, and the
        // report function and the template lookups that use this name still reach the first one.
        if (!report->FindComponent("field")) c->SetName("field");
        c->DataField = "Value";
        c->SetDataPipeline(pipeline);
        c->SetBand(report->DetailBand());
        return c;
    }
    TRbReport* report;
    TJITPipeline* pipeline;
    std::string Value;
};

// ---- Fields

TEST(FormattedFieldsTest, NumbersAreFormattedAndZeroMayBeBlank) {
    TFieldReport r;
    auto* f = r.Add<TDBzdFormatNumber>();
    struct Case {
        const char* Value;
        BaseModel::TZdFormatType Format;
        bool BlankWhenZero;
        std::string Expected;
    };
    // Zero becomes empty text only with BlankWhenZero set; otherwise it is formatted like other
    // numbers. Text that is no number, such as "n/a", comes through unchanged whatever the format
    // and the flag say.
    const Case cases[] = {
        {"0", BaseModel::zdfSlope, true, ""},
        {"0", BaseModel::zdfSlope, false, BaseModel::uZDutils::ztFormatFloat(0, BaseModel::zdfSlope)},
        {"n/a", BaseModel::zdfSlope, true, "n/a"},
        {"n/a", BaseModel::zdfConcentration, false, "n/a"},
        {"1.5", BaseModel::zdfTemperature, false, BaseModel::uZDutils::ztFormatFloat(1.5, BaseModel::zdfTemperature)},
        {"1234.5", BaseModel::zdfConcentration, true, BaseModel::uZDutils::ztFormatFloat(1234.5, BaseModel::zdfConcentration)},
    };
    // One field serves all the cases, so each pass sets value, format and flag anew and nothing
    // carries over from the case before.
    for (const Case& c : cases) {
        r.Value = c.Value;
        f->SetFormat(c.Format);
        f->BlankWhenZero = c.BlankWhenZero;
        EXPECT_EQ(f->Text(), c.Expected) << c.Value << " " << int(c.Format);
    }
    EXPECT_EQ(f->DefaultPropHint(), "Formatting styles");
}

TEST(FormattedFieldsTest, FormatChangesWhilePrintingAreIgnored) {
    TFieldReport r;
    auto* f = r.Add<TDBzdFormatNumber>();
    class TChangeFormat : public TraSystemFunction {
    public:
        // The first parameter is bound to the component "field" in the BeforePrint entry below, so
        // both writes hit the field under test while the report is generating.
        void ExecuteFunction(TraParams& p, Rtl::Variant&) override {
            raSetProperty(p[0].Component, "ZDFormat", Rtl::Variant(std::int32_t(BaseModel::zdfArea)));
            raSetProperty(p[0].Component, "ZDCustomFormat", Rtl::Variant("%g"));
        }
    };
    // The function registry outlives this test, which is why the name is taken out again at the
    // end.
    raRegisterFunction("ChangeFormat", RaFunctionClass<TChangeFormat>());
    r.report->DetailBand()->BeforePrint.push_back({"ChangeFormat", {{eaComponent, {}, "field"}}});
    r.report->Generate();
    // Both writes made during Generate must have had no effect, leaving the default format and the
    // empty custom format.
    EXPECT_EQ(f->Format(), BaseModel::zdfDefault);
    EXPECT_EQ(f->CustomFormat(), "");
    // The same write through the same route succeeds once printing is over, which shows that the
    // earlier one was refused for its timing. The lower-case name also shows that this route does
    // not depend on case.
    raSetProperty(f, "zdformat", Rtl::Variant(std::int32_t(BaseModel::zdfArea)));
    EXPECT_EQ(f->Format(), BaseModel::zdfArea);
    raUnregisterFunction("ChangeFormat");
}

TEST(FormattedFieldsTest, CheckBoxesAndDates) {
    TFieldReport r;
    auto* check = r.Add<TDBzdCheck>();
    // Four spellings count as checked, "-1" among them, and the word is accepted in either case.
    for (const char* yes : {"True", "true", "1", "-1"}) {
        r.Value = yes;
        EXPECT_EQ(check->Text(), "\u2612") << yes;
    }
    // Empty text and text that is no boolean give the unchecked box instead of an error.
    for (const char* no : {"False", "", "0", "n/a"}) {
        r.Value = no;
        EXPECT_EQ(check->Text(), "\u2610") << no;
    }
    EXPECT_EQ(check->Font.Name, "DejaVu Sans");
    // Built by hand instead of through Add, so this field has no band and no name; Text() needs
    // only the data field and the pipeline.
    auto* date = Rtl::New<TDBzdDisplayDate>(r.report);
    date->DataField = "Value";
    date->SetDataPipeline(r.pipeline);
    // The zero date blanks the whole text wherever it stands: here a time follows it, and in the
    // next case a word comes before it. Other dates are shown as they are.
    r.Value = TDBzdDisplayDate::ZeroDateText() + " 00:00";
    EXPECT_EQ(date->Text(), "");
    r.Value = "Created " + TDBzdDisplayDate::ZeroDateText();
    EXPECT_EQ(date->Text(), "");
    r.Value = "2026-12-17 08:00";
    EXPECT_EQ(date->Text(), "2026-12-17 08:00");
    date->Free();
}

TEST(FormattedFieldsTest, TheReportLanguageDescription) {
    TFieldReport r;
    auto* f = r.Add<TDBzdFormatNumber>();
    auto rtti = raFindRTTI(f);
    EXPECT_EQ(rtti->RefClass(), "TDBzdFormatNumber");
    TraPropRec rec;
    ASSERT_TRUE(rtti->GetPropRec("ZdFormat", rec));
    EXPECT_EQ(rec.DataType, radtEnum);
    EXPECT_EQ(rec.TypeName, "TZdFormatType");
    EXPECT_TRUE(rtti->GetPropRec("ZdCustomFormat", rec));
    EXPECT_EQ(rec.DataType, radtVariant);
    // The description and the value access differ in how they match names: GetPropRec refuses this
    // spelling, while GetPropValue and SetPropValue below accept "ZDCUSTOMFORMAT" and "zdFormat".
    EXPECT_FALSE(rtti->GetPropRec("ZDFORMAT", rec)); // described only in its own case
    Rtl::Variant v;
    f->SetCustomFormat("%5.1f");
    ASSERT_TRUE(rtti->GetPropValue(f, "ZDCUSTOMFORMAT", v));
    EXPECT_EQ(v.AsString(), "%5.1f");
    ASSERT_TRUE(rtti->SetPropValue(f, "zdFormat", Rtl::Variant(std::int32_t(BaseModel::zdfTime))));
    ASSERT_TRUE(rtti->GetPropValue(f, "ZdFormat", v));
    EXPECT_EQ(v.AsInteger(), int(BaseModel::zdfTime));
    std::vector<std::string> list;
    rtti->GetPropList(list);
    // The property can be described and read by name, yet the property list leaves it out.
    EXPECT_EQ(std::count(list.begin(), list.end(), "ZdFormat"), 0);
    EXPECT_EQ(raFindRTTI(r.Add<TDBzdCheck>())->RefClass(), "TDBzdCheck");
}

TEST(FormattedFieldsTest, TemplatesStoreOnlyWhatDiffersAndLoadWhileRegistered) {
    TFieldReport r;
    auto* f = r.Add<TDBzdFormatNumber>();
    // The field still has its default format and no custom format, so neither attribute may
    // appear. After the format changes, it is written by its enum name and not as a number.
    std::string xml = r.report->SaveTemplateToText();
    EXPECT_EQ(xml.find("ZDFormat"), std::string::npos);
    EXPECT_EQ(xml.find("ZDCustomFormat"), std::string::npos);
    f->SetFormat(BaseModel::zdfCrossingPoint);
    xml = r.report->SaveTemplateToText();
    EXPECT_NE(xml.find("ZDFormat=\"zdfCrossingPoint\""), std::string::npos);
    Rtl::TOwned<TRbReport> copy(Rtl::New<TRbReport>(nullptr));
    copy->LoadTemplateFromText(xml);
    // The cast succeeds only if loading created the field's own class, which it finds through the
    // component registration that is removed further down.
    ASSERT_NE(dynamic_cast<TDBzdFormatNumber*>(copy->FindObject("field")), nullptr);
    EXPECT_EQ(dynamic_cast<TDBzdFormatNumber*>(copy->FindObject("field"))->Format(), BaseModel::zdfCrossingPoint);
    EXPECT_EQ(TppPropertyCategoryManager::Properties("Format"), (std::vector<std::string>{"ZDFormat", "ZDCustomFormat"}));

    // The package unloads: every registration goes (the property category stays), and such templates no longer load.
    ZDFormattedReportFields::UnregisterFields();
    ZDRbChart::UnregisterChart();
    for (const char* entry : {"DBzdFormatNumber", "DBzdCheck", "DBzdDisplayDate", "ZdChart"})
        EXPECT_EQ(FindComponentEntry(entry), nullptr) << entry;
    EXPECT_FALSE(raRTTIRegistered("TDBzdFormatNumber"));
    EXPECT_FALSE(raRTTIRegistered("TDBzdCheck"));
    EXPECT_FALSE(raEnumRegistered("TZdFormatType"));
    EXPECT_FALSE(TppPopupMenuManager::HasMenuClass("TDBZdRbChart"));
    EXPECT_EQ(TppPropertyCategoryManager::Properties("Format").size(), 2u);
    // This is the same text that loaded a moment ago, so the failure comes from the missing
    // registration alone.
    EXPECT_EQ(TnTest::MessageOf<EReportKitError>([&] { copy->LoadTemplateFromText(xml); }),
              "Class DBzdFormatNumber not found");
    // Registrations are shared by all tests in the process, so they must be put back here or later
    // tests would find no field or chart classes.
    ZDFormattedReportFields::RegisterFields();
    ZDRbChart::RegisterChart();
    for (const TPaletteEntry& e : PaletteEntries())
        if (e.EntryName == "DBzdCheck") {
            EXPECT_EQ(e.Palette, "Data Components");
            EXPECT_EQ(e.Position, 11);
        }
    EXPECT_TRUE(raEnumRegistered("TZdFormatType"));
    EXPECT_EQ(raEnumValues("TZdFormatType").front(), "zdfDefault");
    // There is nothing to compare: an exception from this load would fail the test, so returning
    // shows that the template is usable again.
    copy->LoadTemplateFromText(xml);
}

// ---- Chart

struct TChartFixture {
    TChartFixture() {
        harness.Load("TestReportService");
        report = Rtl::New<TRbReport>(nullptr);
        report->CreateDefaultBands();
        source = Rtl::New<TRows>(report);
        source->SetPropertyNames({"Name"});
        source->SetActive(true);
        chart = Rtl::New<TDBZdRbChart>(report);
        chart->SetName("chart");
        chart->SetBand(report->DetailBand());
    }
    // The body runs before the members are destroyed, so the report and its chart go while the
    // service harness still exists. Designers is static and would otherwise carry its entries into
    // the next test.
    ~TChartFixture() {
        report->Free();
        TReportService::Designers.clear();
    }
    // Prints the chart alone and returns the picture of the last draw command, or a null image
    // when there is no command or it holds no picture. The image is returned by value and so
    // outlives the command list.
    QImage Printed() {
        std::vector<TDrawCommand> out;
        chart->Print(out, 0, 0, 100);
        return out.empty() || !out.back().Picture ? QImage() : *out.back().Picture;
    }
    TnTest::TServiceHarness harness;
    TRbReport* report;
    TRows* source;
    TDBZdRbChart* chart;
};

TEST(ReportChartTest, PlaceholderFrameWithTheDesignerName) {
    TChartFixture f;
    EXPECT_EQ(f.chart->spWidth(), 200);
    TDesigner* raw = nullptr;
    // The name is known to the service, so the empty Designer() below results from the kind of
    // pipeline and not from an unknown name.
    TReportService::Designers["Amplification"] = Designer("Amplification", false, &raw);
    auto* plain = Rtl::New<TJITPipeline>(f.report);
    f.chart->SetDataPipeline(plain);
    f.chart->SetDesignerName("Amplification"); // not an object-source pipeline: no lookup
    EXPECT_FALSE(f.chart->Designer());
    QImage named = f.Printed();
    ASSERT_EQ(named.width(), 200);
    // The placeholder is 200 pixels wide, so (0, 0) and (199, 199) are opposite corners on the
    // black frame, while (100, 100) lies in its white inside.
    EXPECT_EQ(named.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(named.pixelColor(199, 199), QColor(Qt::black));
    EXPECT_EQ(named.pixelColor(100, 100), QColor(Qt::white));
    f.chart->SetDesignerName("Melt");
    EXPECT_NE(f.Printed(), named); // only the placeholder text changed
    f.chart->SetDesignerName("");
    QImage frame = f.Printed();
    EXPECT_EQ(frame.pixelColor(10, 8), QColor(Qt::white));
    // Three prints have taken place, each showing the placeholder, and the registered designer was
    // never asked to draw.
    EXPECT_EQ(raw->Draws, 0);
}

TEST(ReportChartTest, DesignersDrawThePictureAndBlackAndWhiteIsLogged) {
    TChartFixture f;
    TDesigner* colour = nullptr;
    TDesigner* mono = nullptr;
    TReportService::Designers["Amplification"] = Designer("Amplification", false, &colour);
    TReportService::Designers["Mono"] = Designer("Mono", true, &mono);
    auto* pipeline = Rtl::New<BaseViews::TObjectSourcePipeline>(f.report, "Main", f.source);
    // The name is set while the chart has no pipeline, so the designer must still be found when
    // the pipeline arrives afterwards.
    f.chart->SetDesignerName("Amplification");
    f.chart->SetDataPipeline(pipeline);
    ASSERT_TRUE(f.chart->Designer());
    EXPECT_EQ(f.Printed().pixelColor(100, 100), QColor(30, 120, 200));
    EXPECT_EQ(colour->Draws, 1);
    // The coloured picture logs nothing, so the one entry expected further down can only come from
    // "Mono".
    EXPECT_TRUE(f.harness.Errors->Reports.empty());
    f.chart->SetDesignerName("Mono");
    QImage bw = f.Printed();
    // The black-and-white finding is only logged; the picture is still printed.
    EXPECT_FALSE(bw.isNull());
    ASSERT_EQ(f.harness.Errors->Reports.size(), 1u);
    EXPECT_EQ(f.harness.Errors->Reports[0].ErrorNo, 1322u);
    EXPECT_EQ(f.harness.Errors->Reports[0].Message,
              "After getting the bitmap from \"Mono\", the bitmap is black and white.");
    // A name the service does not know must drop the designer found before, not keep "Mono".
    f.chart->SetDesignerName("Unknown");
    EXPECT_FALSE(f.chart->Designer());
}

TEST(ReportChartTest, TheMenuChoosesADesignerThroughTheDialog) {
    TChartFixture f;
    TDesigner* raw = nullptr;
    TReportService::Designers["Amplification"] = Designer("Amplification", false, &raw);
    TReportService::Designers["Melt"] = Designer("Melt", false, &raw);
    f.chart->SetDesignerName("Melt");
    auto menu = TppPopupMenuManager::CreateMenu(f.chart);
    TRbMenuItem* item = menu->ItemByName("Designer");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption, "Designer...");
    EXPECT_EQ(item->Group, 30);
    std::string seen;
    // Starts at -2 because -1 already means that no item is chosen; a runner that was never called
    // would therefore show up.
    int seenIndex = -2;
    // The runner takes the place of the modal loop: it reads what the dialog shows, changes the
    // choice and closes it. It captures locals by reference, so the static hook has to be cleared
    // before the test ends.
    TfmZDRbChartSettings::ModalRunner = [&](TfmZDRbChartSettings* d) {
        seen = d->DesignerName;
        seenIndex = d->cbDesigners->ItemIndex();
        d->cbDesigners->SetItemIndex(0);
        return d->CloseWith(TfmZDRbChartSettings::mrCancel) ? d->ModalResult() : TfmZDRbChartSettings::mrNone;
    };
    EXPECT_TRUE(menu->Click("Designer"));
    EXPECT_EQ(seen, "Melt");
    // The list holds "Amplification" at 0 and "Melt" at 1, so the dialog opened on the chart's
    // current designer. Choosing 0 must reach the chart only when the dialog closes with OK.
    EXPECT_EQ(seenIndex, 1);
    EXPECT_EQ(f.chart->DesignerName(), "Melt"); // cancelled
    TfmZDRbChartSettings::ModalRunner = [&](TfmZDRbChartSettings* d) {
        d->cbDesigners->SetItemIndex(0);
        return d->CloseWith(TfmZDRbChartSettings::mrOk) ? d->ModalResult() : TfmZDRbChartSettings::mrNone;
    };
    menu->Click("Designer");
    EXPECT_EQ(f.chart->DesignerName(), "Amplification");
    TfmZDRbChartSettings::ModalRunner = nullptr;
}

TEST(ReportChartTest, TheDialogNeedsADesigner) {
    std::vector<std::string> errors;
    // Collects the messages of both halves of the test, so the count rises from one to two. The
    // static hook refers to this local vector and is cleared at the end.
    TfmZDRbChartSettings::ShowError = [&](const std::string& e) { errors.push_back(e); };
    {
        // No report service is loaded in this block, so there are no designers to list and the
        // dialog lets the user type a name instead.
        TnTest::TServiceHarness noService;
        Rtl::TOwned<TfmZDRbChartSettings> d(Rtl::New<TfmZDRbChartSettings>(nullptr));
        d->DesignerName = "Typed";
        d->FormShow();
        EXPECT_TRUE(d->cbDesigners->Editable());
        EXPECT_EQ(d->cbDesigners->Text(), "Typed");
        d->cbDesigners->SetText("");
        // OK is refused while the name is empty, and the dialog reports why. Cancel asks for no
        // designer and closes in the same state.
        EXPECT_FALSE(d->CloseWith(TfmZDRbChartSettings::mrOk));
        EXPECT_EQ(errors, std::vector<std::string>{"Designer Required"});
        EXPECT_TRUE(d->CloseWith(TfmZDRbChartSettings::mrCancel));
        EXPECT_EQ(d->Caption(), "fmZDRbChartSettings");
    }
    TChartFixture f;
    TDesigner* raw = nullptr;
    TReportService::Designers["Amplification"] = Designer("Amplification", false, &raw);
    Rtl::TOwned<TfmZDRbChartSettings> d(Rtl::New<TfmZDRbChartSettings>(nullptr));
    // This name is not in the service's list. With a service the box cannot be edited, so nothing
    // is selected and OK is refused until an item is chosen.
    d->DesignerName = "Gone";
    d->FormShow();
    EXPECT_FALSE(d->cbDesigners->Editable());
    EXPECT_EQ(d->cbDesigners->ItemIndex(), -1);
    EXPECT_FALSE(d->CloseWith(TfmZDRbChartSettings::mrOk));
    EXPECT_EQ(errors.size(), 2u);
    d->cbDesigners->SetItemIndex(0);
    EXPECT_TRUE(d->CloseWith(TfmZDRbChartSettings::mrOk));
    EXPECT_EQ(d->DesignerName, "Amplification");
    TfmZDRbChartSettings::ShowError = nullptr;
}

} // namespace ReportFieldsTests
