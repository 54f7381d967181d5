// Data pipelines, report functions with the display adjuster, and the section tree.

#include "ui/reports/testsupport/ReportFakes.h"

#include "platform/rtl/TypInfo.h"
#include "platform/ui/reportkit/Registry.h"
#include "ui/reports/NoDataPipeline.h"
#include "ui/reports/ObjectSourcePipeline.h"
#include "ui/reports/ReportVirtualTree.h"
#include "ui/reports/ZDReportFunctions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ReportsTests {

using namespace BaseViews;
using namespace ReportKit;
using namespace ReportsTestSupport;

// ---- Pipelines

TEST(PipelineTest, ThreePropertiesGiveFourFieldsWithRecordNumberLast) {
    Rtl::TOwned<TRbReport> owner(Rtl::New<TRbReport>(nullptr));
    // Everything created with owner.get() is freed together with the report, so the raw pointers
    // in these tests need no clean-up but must not outlive it.
    TRowSource* source = MakeSource(owner.get(), {"A", "B", "C"}, {{"1", "2", "3"}});
    auto* p = Rtl::New<TObjectSourcePipeline>(owner.get(), "Main", source);
    p->SetName("Samples");
    // The fields are built again here from the pipeline's current name, which is why SetName has
    // to come first: field "A" becomes the component "SamplesA".
    p->SetObjectSource(source); // again, now with a name for the fields
    // Setting the source a second time replaces the fields instead of adding to them: three
    // properties plus RecordNumber give 4, not 8.
    ASSERT_EQ(p->FieldCount(), 4);
    struct Expected {
        const char* Name;
        int Position;
    };
    // Positions count from 1 in the order of the property names, so RecordNumber lands at 3 + 1 =
    // 4.
    for (Expected e : {Expected{"A", 1}, Expected{"B", 2}, Expected{"C", 3}, Expected{"RecordNumber", 4}}) {
        TField* f = p->FindField(e.Name);
        ASSERT_NE(f, nullptr) << e.Name;
        EXPECT_EQ(f->Position, e.Position) << e.Name;
        EXPECT_EQ(f->FieldAlias, e.Name);
        EXPECT_EQ(f->FieldLength, 5);
        EXPECT_EQ(f->DisplayWidth, 5);
        EXPECT_EQ(f->DataType, dtVariant);
        EXPECT_EQ(f->Name(), std::string("Samples") + e.Name);
    }
    EXPECT_EQ(p->RecordCount(), 1);
}

TEST(PipelineTest, ValuesRecordNumbersAndValuesPastTheLastRow) {
    TnTest::TServiceHarness harness;
    Rtl::TOwned<TRbReport> owner(Rtl::New<TRbReport>(nullptr));
    // Only the second row holds "!fail", so the first record reads normally and the error appears
    // after one Next.
    TRowSource* source = MakeSource(owner.get(), {"Name", "Value"}, {{"a", "1"}, {"b", "!fail"}});
    auto* p = Rtl::New<TObjectSourcePipeline>(owner.get(), "Main", source);
    p->First();
    EXPECT_EQ(p->GetFieldValue("Name").AsString(), "a");
    EXPECT_EQ(p->GetFieldValue("RecordNumber").AsInteger(), 1);
    // A field the source does not have reads as an empty value and does not raise.
    EXPECT_EQ(p->GetFieldValue("Missing").AsString(), "");
    EXPECT_EQ(source->CursorByName("Main")->CurrentRow(), 0);
    p->Next();
    EXPECT_EQ(source->CursorByName("Main")->CurrentRow(), 1);
    // Moving to the bad row reads nothing yet. The flag is set only when the value itself is
    // fetched on the next line.
    EXPECT_FALSE(p->ErrorFlag);
    EXPECT_EQ(p->GetFieldValue("Value").AsString(), "");
    EXPECT_TRUE(p->ErrorFlag);
    // The exception from DoGetValue does not reach the caller: the read yields an empty value,
    // sets ErrorFlag and logs one report that carries the exception's text.
    ASSERT_EQ(harness.Errors->Reports.size(), 1u);
    EXPECT_NE(harness.Errors->Reports[0].Message.find("value cannot be read"), std::string::npos);
    // With two rows, this second Next goes past the end. Both the values and the record number are
    // then empty, which is why RecordNumber is compared as a string here.
    p->Next();
    EXPECT_TRUE(p->Eof());
    EXPECT_EQ(p->GetFieldValue("Name").AsString(), "");
    EXPECT_EQ(p->GetFieldValue("RecordNumber").AsString(), "");
    // An inactive source gives no values, but First still puts the pipeline on its first record,
    // so RecordNumber is 1 while Name is empty.
    source->SetActive(false);
    p->First();
    EXPECT_EQ(p->GetFieldValue("Name").AsString(), "");
    EXPECT_EQ(p->GetFieldValue("RecordNumber").AsInteger(), 1);
}

TEST(PipelineTest, SourceChangesMoveTheRecordAndTheCount) {
    Rtl::TOwned<TRbReport> owner(Rtl::New<TRbReport>(nullptr));
    TRowSource* source = MakeSource(owner.get(), {"Name"}, {{"a"}, {"b"}, {"c"}});
    auto* p = Rtl::New<TObjectSourcePipeline>(owner.get(), "Main", source);
    source->CursorByName("Main")->SetCurrentRow(2);
    // The pipeline takes over the row of the source's cursor, so both count from 0, whereas the
    // RecordNumber field counts from 1.
    p->HandleObjectSourceChange(source, ViewKit::sckCursorMoved);
    EXPECT_EQ(p->CurrentRecord(), 2);
    // Rows is a plain vector, so this push notifies nobody. The pipeline keeps its count of 3
    // until it handles an sckRowCount change whose sender is the source.
    source->Rows.push_back({"d"});
    p->HandleObjectSourceChange(p, ViewKit::sckRowCount); // its own change: ignored
    EXPECT_EQ(p->RecordCount(), 3);
    p->HandleObjectSourceChange(source, ViewKit::sckRowCount);
    EXPECT_EQ(p->RecordCount(), 4);
}

TEST(PipelineTest, DetailsFollowTheirMaster) {
    Rtl::TOwned<TRbReport> owner(Rtl::New<TRbReport>(nullptr));
    TRowSource* master = MakeSource(owner.get(), {"Name"}, {{"p1"}, {"p2"}});
    TRowSource* detail = MakeSource(owner.get(), {"Step"}, {{"s1"}});
    auto* m = Rtl::New<TObjectSourcePipeline>(owner.get(), "Main", master);
    auto* d = Rtl::New<TObjectSourcePipeline>(owner.get(), "Main", detail);
    m->AddChildPipeline(d);
    // The detail's rows change without a notification, so its pipeline still reports the single
    // row it knew before.
    detail->Rows = {{"s1"}, {"s2"}, {"s3"}};
    EXPECT_EQ(d->RecordCount(), 1);
    // Moving the master makes the detail count its rows again. The test never moves or opens the
    // detail itself, yet it ends up active with 3 records.
    m->First();
    EXPECT_EQ(d->RecordCount(), 3);
    EXPECT_TRUE(d->Active());
}

TEST(PipelineTest, NoDataPipelineCarriesTheRegisteredFields) {
    // ClassFields is static, so this entry outlives the block below and is still there in the
    // second half of the test.
    TReportService::ClassFields["EMSample"] = {"SampleCount", "SubsetName", "SampleID", "RepOf"};
    {
        // The report service is loaded only for this block. It must exist before the pipeline is
        // made, since the pipeline gets its field names from the service.
        TReportFramework framework(TemplateFolder());
        Rtl::TOwned<TRbReport> owner(Rtl::New<TRbReport>(nullptr));
        auto* p = Rtl::New<TNoDataPipeline>(owner.get(), "EMSample");
        std::vector<std::string> names;
        for (int i = 0; i < p->FieldCount(); ++i) names.push_back(p->Fields(i)->FieldName);
        // The registered order is kept and RecordNumber is appended last, as it is for an object
        // source.
        EXPECT_EQ(names, (std::vector<std::string>{"SampleCount", "SubsetName", "SampleID", "RepOf", "RecordNumber"}));
        EXPECT_EQ(p->UserName, "EMSamplePipeline");
        EXPECT_EQ(p->RecordCount(), 0);
    }
    // This harness does not load the report service. The pipeline then has no fields, not even
    // RecordNumber, but still gets its user name from the class name.
    TnTest::TServiceHarness noService;
    Rtl::TOwned<TRbReport> owner(Rtl::New<TRbReport>(nullptr));
    auto* p = Rtl::New<TNoDataPipeline>(owner.get(), "EMSample");
    EXPECT_EQ(p->FieldCount(), 0);
    EXPECT_EQ(p->UserName, "EMSamplePipeline");
}

// ---- Display adjuster

struct TBandFixture {
    TBandFixture() {
        // The display adjuster is shared by all reports in the process, so it is reset before and
        // after each fixture to keep registrations from leaking between tests.
        ZDReportFunctions::ResetRbCtrlDisplay();
        report = Rtl::New<TRbReport>(nullptr);
        report->CreateDefaultBands();
        band = report->DetailBand();
        pipeline = Rtl::New<TJITPipeline>(report);
        // Values are looked up by field name and current record. A field without values gives
        // Null, while a list shorter than the record count makes at() throw. The handler captures
        // this, so a copied fixture would still read the original's values.
        pipeline->OnGetFieldValue = [this](const std::string& f) -> Rtl::Variant {
            if (Failing) throw std::runtime_error("no value");
            auto it = Values.find(f);
            if (it == Values.end()) return Rtl::Variant::Null();
            return Rtl::Variant(it->second.at(static_cast<std::size_t>(pipeline->CurrentRecord())));
        };
        report->SetDataPipeline(pipeline);
    }
    ~TBandFixture() {
        // The reset comes before the report is freed, while the bands and controls that were
        // registered still exist.
        ZDReportFunctions::ResetRbCtrlDisplay();
        report->Free();
    }
    // Puts a data text on the detail band, one line high with its bottom at 1 + 5 = 6, so a
    // control that should lie below it needs a Top above 6.
    TRbDBText* Field(const std::string& name, double left, double width, bool withPipeline = true) {
        auto* t = Rtl::New<TRbDBText>(report);
        t->SetName("db" + name);
        t->DataField = name;
        t->Left = left;
        t->Width = width;
        t->Top = 1;
        t->Height = 5;
        if (withPipeline) t->SetDataPipeline(pipeline);
        t->SetBand(band);
        // The pipeline gets the field even if the control is not bound to it, so that a test can
        // bind the control later. A second control on the same field does not add it twice.
        if (!pipeline->FindField(name)) {
            auto* f = Rtl::New<TField>(report);
            f->FieldName = name;
            f->SetDataPipeline(pipeline);
        }
        return t;
    }
    // This also sets the pipeline's record count. Tests with more columns write those straight
    // into Values and must give each as many entries as the list passed here.
    void Rows(const std::string& field, std::vector<std::string> values) {
        pipeline->SetRecordCount(static_cast<int>(values.size()));
        Values[field] = std::move(values);
    }
    // Calls RegDisplayCtrl by name with its eight parameters in fixed positions. Passing withBand
    // as false sends a null band, and a null onBand means the fixture's own band.
    void Reg(TRbComponent* ctrl, const std::string& field, int priority, int spacing = 0, bool canChangeFont = false,
             TRbBand* onBand = nullptr, bool withBand = true) {
        TraParams p(8);
        p[0].Band = withBand ? (onBand ? onBand : band) : nullptr;
        p[1].Component = ctrl;
        p[2].Value = Rtl::Variant(field);
        p[3].Value = Rtl::Variant(std::int32_t(priority));
        p[4].Value = Rtl::Variant(std::int32_t(spacing));
        p[5].Value = Rtl::Variant(std::int32_t(0));
        p[6].Value = Rtl::Variant(false);
        p[7].Value = Rtl::Variant(canChangeFont);
        raCallFunction("RegDisplayCtrl", p);
    }
    // A right value of 0 means that there is no right boundary. The band can be left out to
    // provoke the error for a missing parameter.
    void Adjust(int right, bool withBand = true) {
        TraParams p(2);
        p[0].Band = withBand ? band : nullptr;
        p[1].Value = Rtl::Variant(std::int32_t(right));
        raCallFunction("AdjustDisplay", p);
    }
    // The fixture frees only the report. The band and the pipeline belong to it and must not be
    // freed on their own.
    TRbReport* report;
    TRbBand* band;
    TJITPipeline* pipeline;
    std::map<std::string, std::vector<std::string>> Values;
    // While this is true, every value read through the pipeline raises.
    bool Failing = false;
};

TEST(DisplayAdjusterTest, AnEmptyFieldNameRegistersNothing) {
    TBandFixture f;
    f.Reg(f.Field("Name", 0, 20), "", 1);
    // An empty name does not even create a group for the band, so there is no empty group to
    // handle later.
    EXPECT_EQ(DisplayAdjuster().GroupOf(f.band), nullptr);
    // Objects(0) is the text control made above, as it is the only object on the band.
    f.Reg(f.band->Objects(0), "Name", 1);
    ASSERT_NE(DisplayAdjuster().GroupOf(f.band), nullptr);
    EXPECT_EQ(DisplayAdjuster().GroupOf(f.band)->Items.size(), 1u);
}

TEST(DisplayAdjusterTest, MissingParametersAreLoggedSilently) {
    TnTest::TServiceHarness harness;
    TBandFixture f;
    TRbDBText* name = f.Field("Name", 0, 20);
    f.Rows("Name", {"a"});
    struct Case {
        std::function<void()> Call;
        std::uint32_t ErrorNo;
        const char* Message;
    };
    // RegSupportCtrl takes just the band, the control and the field name. Either of the first two
    // can be withheld.
    auto support = [&](bool withBand, bool withCtrl) {
        TraParams p(3);
        p[0].Band = withBand ? f.band : nullptr;
        p[1].Component = withCtrl ? name : nullptr;
        p[2].Value = Rtl::Variant("Name");
        raCallFunction("RegSupportCtrl", p);
    };
    // Each call leaves out exactly one parameter and has its own error number. The texts are
    // compared in full, and they differ in small ways such as the final full stop.
    const Case cases[] = {
        {[&] { f.Reg(nullptr, "Name", 1); }, 1323, "Unable to get ctrl from params."},
        {[&] { f.Reg(name, "Name", 1, 0, false, nullptr, false); }, 1324, "Unable to get band from params"},
        {[&] { support(true, false); }, 1325, "Unable to get control from params."},
        {[&] { support(false, true); }, 1326, "Unable to get band from params."},
        {[&] { f.Adjust(0, false); }, 1327, "Unable to get band from parameters."},
    };
    for (const Case& c : cases) {
        // Clearing first makes the size check count only what this one call logged.
        harness.Errors->Reports.clear();
        c.Call();
        ASSERT_EQ(harness.Errors->Reports.size(), 1u) << c.Message;
        EXPECT_EQ(harness.Errors->Reports[0].ErrorNo, c.ErrorNo);
        EXPECT_EQ(harness.Errors->Reports[0].Severity, BaseRuntime::NelkoES_Warning);
        EXPECT_EQ(harness.Errors->Reports[0].Message, c.Message);
    }
    // A value that cannot be read while the row heights are set: 1328, and the report goes on.
    auto* label = Rtl::New<TRbLabel>(f.report);
    label->SetBand(f.band);
    TRbDBText* loose = f.Field("Loose", 100, 20, false);
    // Constructing a second fixture runs ResetRbCtrlDisplay again before "Loose" is registered on
    // the first fixture's band.
    TBandFixture other;
    // The control is registered and laid out while it has no pipeline, so this pass reads no
    // value. Only then is it bound and made to fail, so the error arises in the second Adjust, on
    // a band that is already adjusted.
    f.Reg(loose, "Loose", 1);
    f.Adjust(0);
    loose->SetDataPipeline(f.pipeline);
    f.Failing = true;
    harness.Errors->Reports.clear();
    f.Adjust(0);
    // Other failures may be logged before it, so only the last report is checked.
    ASSERT_FALSE(harness.Errors->Reports.empty());
    EXPECT_EQ(harness.Errors->Reports.back().ErrorNo, 1328u);
    EXPECT_EQ(harness.Errors->Reports.back().Message, "Unable to adjust report object.");
}

TEST(DisplayAdjusterTest, AnAdjustedBandOnlyGetsItsLayoutBack) {
    TBandFixture f;
    TRbDBText* name = f.Field("Name", 0, 20);
    auto* below = Rtl::New<TRbLabel>(f.report);
    below->Top = 8;
    below->SetBand(f.band);
    f.Rows("Name", {"a"});
    f.Reg(name, "Name", 1);
    f.Adjust(0);
    ASSERT_TRUE(DisplayAdjuster().GroupOf(f.band)->Adjusted);
    // Both controls are disturbed by hand, to show that the next registration writes the saved
    // layout back (Top 8 and Height 5) and does not merely leave things alone.
    below->Top = 30;
    name->Height = 40;
    f.Reg(name, "Other", 1); // not added: the band is adjusted
    EXPECT_DOUBLE_EQ(below->Top, 8);
    EXPECT_DOUBLE_EQ(name->Height, 5);
    EXPECT_EQ(DisplayAdjuster().GroupOf(f.band)->Items.size(), 1u);
}

TEST(DisplayAdjusterTest, WithNoRightBoundaryAndNothingTooWideColumnsStay) {
    TBandFixture f;
    TRbDBText* a = f.Field("A", 0, 30);
    TRbDBText* b = f.Field("B", 40, 30);
    f.Rows("A", {"x", "y"});
    f.Values["B"] = {"1", "2"};
    f.Reg(a, "A", 1);
    f.Reg(b, "B", 1);
    // Positions are compared in whole pixels, the unit the adjuster works in.
    const int aLeft = a->spLeft(), bLeft = b->spLeft(), aWidth = a->spWidth(), bWidth = b->spWidth();
    f.Adjust(0);
    EXPECT_EQ(a->spLeft(), aLeft);
    EXPECT_EQ(b->spLeft(), bLeft);
    EXPECT_EQ(a->spWidth(), aWidth);
    EXPECT_EQ(b->spWidth(), bWidth);
    // Values that fit on one line leave the row at the height it had when it was registered.
    EXPECT_EQ(a->spHeight(), DisplayAdjuster().GroupOf(f.band)->Items[0]->InitHeight);
}

TEST(DisplayAdjusterTest, PriorityZeroIsNeverMeasuredAndGivesRoom) {
    // A wide column of priority 0 gives all the room needed; a narrow one gives what it has, down to one pixel
    // (a column never gets a negative width).
    for (double zeroWidth : {100.0, 20.0}) {
        SCOPED_TRACE(zeroWidth);
        TBandFixture f;
        TRbDBText* wide = f.Field("Wide", 0, 10);
        TRbDBText* zero = f.Field("Zero", 20, zeroWidth);
        const std::string text = "a value that is much wider than ten millimetres";
        f.Rows("Wide", {text});
        f.Values["Zero"] = {"z"};
        f.Reg(wide, "Wide", 1);
        f.Reg(zero, "Zero", 0);
        const int wideBefore = wide->spWidth(), zeroBefore = zero->spWidth();
        f.Adjust(0);
        TBandGroup* g = DisplayAdjuster().GroupOf(f.band);
        TDisplayData* zeroItem = g->FindItem("Zero", zero);
        // This is how many pixels the wide column lacks. The other column can give at most its
        // width less one, so that one pixel remains.
        const int need = static_cast<int>(std::lround(TextWidthPx(text, wide->Font))) - wideBefore;
        const int given = std::min(need, zeroBefore - 1);
        // The excess of a priority 0 column starts at -1000 and rises by what it gives. If 200
        // pixels were needed and the column had 76, it would give 75, end at an excess of -925 and
        // keep 1 pixel.
        EXPECT_EQ(zeroItem->Excess, -1000 + given);
        EXPECT_EQ(wide->spWidth(), wideBefore + given);
        EXPECT_EQ(zero->spWidth(), zeroBefore - given);
        EXPECT_GE(zero->spWidth(), 1);
        // The gap between the columns, from 10 to 20, is closed, because the spacing registered
        // for them is 0.
        EXPECT_EQ(zero->spLeft(), wide->spLeft() + wide->spWidth()); // laid out left to right
    }
}

TEST(DisplayAdjusterTest, AValueTwiceAsWideMakesATwoLineRowAtFontNine) {
    TBandFixture f;
    const std::string text = "Sample with a rather long name";
    TRbDBText* name = f.Field("Name", 0, 10);
    TRbFont nine = name->Font;
    nine.Size = 9;
    // The column gets 0.6 of the text's width at size 9, so the text needs 1 / 0.6 = 1.67 widths,
    // which rounds up to two lines.
    name->SetSpWidth(static_cast<int>(TextWidthPx(text, nine) * 0.6));
    auto* below = Rtl::New<TRbLabel>(f.report);
    below->Top = 10;
    below->SetBand(f.band);
    f.Rows("Name", {text});
    const int belowTop = below->spTop();
    f.Reg(name, "Name", 1);
    f.Adjust(0);
    const int init = DisplayAdjuster().GroupOf(f.band)->Items[0]->InitHeight;
    EXPECT_EQ(name->spHeight(), 2 * init);
    EXPECT_DOUBLE_EQ(name->Font.Size, 9);
    EXPECT_TRUE(name->WordWrap);
    // The next record's registration and adjustment (the band is adjusted now) move what lies below.
    f.Reg(name, "Name", 1);
    f.Adjust(0);
    EXPECT_EQ(name->spHeight(), 2 * init);
    // The row grew from one to two line heights, so the label below moves down by exactly one.
    EXPECT_EQ(below->spTop(), belowTop + init);
}

TEST(DisplayAdjusterTest, FontShrinksToFitAndStopsAtOnePoint) {
    TBandFixture f;
    TRbDBText* name = f.Field("Name", 0, 1);
    f.Rows("Name", {std::string(200, 'W')});
    // The last argument lets the adjuster reduce the font. 200 capitals in a column one unit wide
    // do not fit at any size, so the search has to end at its lower limit.
    f.Reg(name, "Name", 1, 0, true);
    f.Adjust(0);
    EXPECT_DOUBLE_EQ(name->Font.Size, 9); // the wrapped row's font
    TDisplayData* item = DisplayAdjuster().GroupOf(f.band)->Items[0].get();
    EXPECT_GT(item->Excess, 0); // it never fitted: the loop stopped at one point
}

TEST(ReportFunctionsTest, HandleLongTextWrapsALabelAndMovesWhatFollows) {
    Rtl::TOwned<TRbReport> report(Rtl::New<TRbReport>(nullptr));
    report->CreateDefaultBands();
    TRbBand* footer = report->FooterBand();
    footer->Height = 10;
    auto* label = Rtl::New<TRbLabel>(report.get());
    label->SetBand(footer);
    label->Top = 1;
    label->Height = 4;
    label->Width = 40;
    auto* after = Rtl::New<TRbLabel>(report.get());
    after->SetBand(footer);
    after->Top = 6;
    label->Caption = "short";
    const int heightBefore = label->spHeight();
    // A caption that fits leaves the label as it was: no wrapping and the same height.
    ZDReportFunctions::HandleLongText(label, nullptr, 25, footer);
    EXPECT_FALSE(label->WordWrap);
    EXPECT_EQ(label->spHeight(), heightBefore);
    label->Caption = std::string(400, 'x');
    // These are read before the second call, which changes all three. Each wrapped line takes the
    // label's one-line height plus 3 pixels.
    const int bandBefore = footer->spHeight(), afterTop = after->spTop(), lineHeight = label->spHeight() + 3;
    // The lines are counted against the footer's width, not the label's own, because a long label
    // is first widened to the whole band.
    const int lines = ZDReportFunctions::GetLines(footer->spWidth(), ZDReportFunctions::GetTextPxWidth(label));
    ZDReportFunctions::HandleLongText(label, nullptr, 25, footer);
    EXPECT_TRUE(label->WordWrap);
    EXPECT_EQ(label->spWidth(), footer->spWidth());
    // One pixel of tolerance absorbs the rounding between report units and pixels.
    EXPECT_NEAR(label->spHeight(), lineHeight * lines, 1);
    const int growth = footer->spHeight() - bandBefore;
    EXPECT_GT(growth, 0);
    // What follows the label moves by the growth of the band plus a further 3 pixels.
    EXPECT_NEAR(after->spTop(), afterTop + growth + 3, 1);
}

TEST(ReportFunctionsTest, DateTimeFormatStrAndTheHelpers) {
    EXPECT_EQ(ZDReportFunctions::DateTimeFormatStr(""), "");
    // Text that is not a date comes back unchanged, so a placeholder can be passed through.
    EXPECT_EQ(ZDReportFunctions::DateTimeFormatStr("n/a"), "n/a");
    const std::string iso = ZDReportFunctions::DateTimeFormatStr("2026-03-04T05:06:07");
    EXPECT_NE(iso, "2026-03-04T05:06:07");
    // Only minutes and seconds are checked, which leaves the order of the date and the form of the
    // hour open.
    EXPECT_NE(iso.find("06:07"), std::string::npos) << iso;
    EXPECT_EQ(ZDReportFunctions::DateTimeFormatStr(iso), iso); // what it writes, it reads
    TraParams p(1);
    p[0].Value = Rtl::Variant("n/a");
    EXPECT_EQ(raCallFunction("DateTimeFormatStr", p).AsString(), "n/a");
    // A width of 0 gives 0 lines, so callers need no check of their own before dividing. Otherwise
    // the result rounds up: 50 / 20 = 2.5 gives 3.
    EXPECT_EQ(ZDReportFunctions::GetLines(0, 50), 0);
    EXPECT_EQ(ZDReportFunctions::GetLines(20, 50), 3);
    // Without a control to measure, a fixed width of 8 pixels is returned.
    EXPECT_EQ(ZDReportFunctions::GetChrPxWidth(nullptr), 8);
    auto fn = raCreateFunction("RegDisplayCtrl");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->Category(), "Display");
    // RegDisplayCtrl returns no value, so it is registered as a procedure, unlike
    // DateTimeFormatStr, whose signature names a result.
    EXPECT_FALSE(fn->IsFunction());
    EXPECT_EQ(raCreateFunction("DateTimeFormatStr")->GetSignature(),
              "function DateTimeFormatStr(aDateTimeStr: string): string;");
}

// ---- Section tree

TEST(ReportVirtualTreeTest, PublishedPropertiesReadNodesByIndex) {
    Rtl::TOwned<TReportVirtualTree> tree(Rtl::New<TReportVirtualTree>(nullptr));
    // The nodes keep pointers to these strings, so the vector must not grow or be reordered once
    // nodes have been added.
    std::vector<std::string> texts{"Experiment", "Header", "Run", "Samples", "List", "Plate"};
    auto* exp = tree->AddChild(nullptr, &texts[0]);
    tree->AddChild(exp, &texts[1]);
    tree->AddChild(exp, &texts[2]);
    auto* samples = tree->AddChild(nullptr, &texts[3]);
    auto* list = tree->AddChild(samples, &texts[4]);
    tree->AddChild(samples, &texts[5]);
    tree->OnGetText = [](UiKit::TCheckTree*, UiKit::TCheckNode* n, int, UiKit::TVSTTextType, std::wstring& text) {
        const std::string& s = *static_cast<std::string*>(n->Data);
        text.assign(s.begin(), s.end());
    };
    // Checking a parent checks its children too, which is why "Run" reads as selected further
    // down.
    tree->SetCheckState(exp, UiKit::csCheckedNormal);
    tree->SetCheckState(list, UiKit::csCheckedNormal); // "Samples" becomes mixed
    // The values are reached through RTTI by property name, so the test also covers that they are
    // published under these names.
    auto prop = [&](const char* name) { return Rtl::GetPropInfo(tree.get(), name); };
    auto str = [&](const char* name) { return Rtl::GetStrProp(tree.get(), prop(name)); };
    auto ord = [&](const char* name) { return Rtl::GetOrdProp(tree.get(), prop(name)); };
    EXPECT_EQ(ord("NodeCount"), 6);
    EXPECT_EQ(ord("RootNodeCount"), 2);
    Rtl::SetOrdProp(tree.get(), prop("CurrentRootNode"), 1);
    EXPECT_EQ(str("RootNodeText"), "Samples");
    EXPECT_EQ(ord("RootNodeSelected"), 0); // mixed reads as not selected
    EXPECT_EQ(ord("RootNodeChildCount"), 2);
    // The child index counts within the current root node, so 0 is "List", the first child of
    // "Samples".
    Rtl::SetOrdProp(tree.get(), prop("CurrentChildNode"), 0);
    EXPECT_EQ(str("ChildNodeText"), "List");
    EXPECT_EQ(ord("ChildNodeSelected"), 1);
    // Only root indexes 0 and 1 exist. An index past the end is accepted and everything that
    // depends on it, the child's text included, reads as empty or 0.
    Rtl::SetOrdProp(tree.get(), prop("CurrentRootNode"), 5);
    EXPECT_EQ(str("RootNodeText"), "");
    EXPECT_EQ(ord("RootNodeSelected"), 0);
    EXPECT_EQ(str("ChildNodeText"), "");
    EXPECT_EQ(ord("RootNodeChildCount"), 0);
    struct Case {
        int Index;
        const char* Text;
        bool Selected;
    };
    // NodeIndex counts through the whole tree, each parent before its children: Experiment 0,
    // Header 1, Run 2, Samples 3, List 4, Plate 5. Index 6 is one past the end.
    for (Case c : {Case{0, "Experiment", true}, Case{2, "Run", true}, Case{3, "Samples", false}, Case{5, "Plate", false},
                   Case{6, "", false}}) {
        Rtl::SetOrdProp(tree.get(), prop("NodeIndex"), c.Index);
        EXPECT_EQ(str("NodeText"), c.Text) << c.Index;
        EXPECT_EQ(ord("NodeSelected"), c.Selected ? 1 : 0) << c.Index;
    }
    tree->OnGetText = nullptr;
    // The index goes back to a node that exists, so the empty text now comes from the removed
    // handler and not from the index.
    Rtl::SetOrdProp(tree.get(), prop("NodeIndex"), 0);
    EXPECT_EQ(str("NodeText"), "");
    tree->Refresh();
}

} // namespace ReportsTests
