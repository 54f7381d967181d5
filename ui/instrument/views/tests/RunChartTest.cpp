// The run charts of the views package: the temperature history following the run articles, the run preview and
// its facade, the temperature chart's user property (defaults, comparison, stream held by a golden file).

#include "ui/instrument/views/impATChart.h"
#include "ui/instrument/views/impChartRealTimeFluor.h"
#include "ui/instrument/views/impCurFluor.h"
#include "ui/instrument/views/impRunCharts.h"
#include "ui/instrument/views/uInstrumentUI.h"

#include "foundation/framework/services/intService.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "instrument/carousel/impTNExpModel.h"
#include "instrument/impATRun.h"
#include "model/intDUDuvModelSvc.h"
#include "instrument/impZDRun.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/uZDutils.h"
#include "foundation/testsupport/ErrorNo.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/TestData.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/charts/uSelectionList.h"
#include "ui/charts/uZDDesignedChart.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

namespace RunChartTests {

using namespace DeviceViews;
using namespace BaseViews;
using namespace BaseModel;
using Rtl::Intf;
namespace Instr = DeviceModel::intZDInstrument;

// A chart that can stand on a bare form. It takes its constructors from the base class and
// replaces one virtual step with nothing; the rest of what the tests see on it is the base chart's
// own behaviour.
class TTestChart : public TBaseDesignedChart {
    TN_CLASS(TTestChart, TBaseDesignedChart)
public:
    using TBaseDesignedChart::TBaseDesignedChart;

protected:
    // Left empty so that the chart makes no buttons for selecting and zooming. The tests drive
    // selections and zoom through the chart's and the links' methods instead.
    void CreateSelectZoomButtons() override {}
};

// The object's interface, asked of the object itself (its classes answer several copies of a base interface).
template <class I>
Intf<I> Ask(Rtl::TObject* o) {
    // A null object and an object without the interface both give an empty Intf, so a caller may
    // pass either. Callers that write Ask<I>(x).get() hold a raw pointer out of a temporary: it is
    // good until the end of that statement and must not be kept in a variable.
    void* p = nullptr;
    if (o && o->GetInterface(I::IID, &p)) return Intf<I>::Adopt(static_cast<I*>(p));
    return nullptr;
}

// Runs five rounds rather than one, because work handled in one round may post more for the next.
// The count is fixed, so a chain of more than five posted steps would not be finished when this
// returns.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// Collects the property names a modification event reports, in order of arrival. The tests read an
// empty name as "the whole object changed", which is what ApplyDefaults(true) and Assign end with,
// and a filled one as a change of that single property.
struct TChangeLog {
    std::vector<std::string> Names;
    void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) { Names.push_back(name); }
};
// The event holds the address of the log, so the log must outlive the subscription. Tests build
// the event a second time to remove it, so removal has to recognise an equal binding of the same
// log and not the same event object.
BaseStore::TModificationEvent LogOf(TChangeLog* log) { return BaseStore::TModificationEvent::Bind<&TChangeLog::Handle>(log); }

// A program list that is no carousel list.
class TPlainProgramList : public TEMList, public IBaseRunProgramList {
    TN_CLASS(TPlainProgramList, TEMList, IBaseRunProgramList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    // Both bases want a count; this override answers for the two of them with the number of
    // elements the list itself holds.
    std::int32_t GetCount() override { return TEMList::GetCount(); }
    // No format and no container: the list is just enough of a program list to be handed to
    // SetPrograms. The preview tests use it where a list must be present but its content must not
    // matter.
    Intf<IDetectionFormat> GetDetectionFormat() override { return nullptr; }
    Intf<IEMContainer> GetContainer() override { return nullptr; }
};

// A preview of its own: a fixed profile, counted calls.
class TCountingPreview : public TZDRunPreviewDesigner {
    TN_CLASS(TCountingPreview, TZDRunPreviewDesigner)
public:
    using TZDRunPreviewDesigner::TZDRunPreviewDesigner;
    // Hands out the stored arrays and takes the span from the last line record, in milliseconds
    // while x is in seconds: the default profile ends at x = 90, which gives 90000. Line must not
    // be empty, since back() is read without a check.
    void GetPreviewInfo(TXYDynArray& line, TXYDynArray& points, double& totalTime) override {
        ++Calls;
        line = Line;
        points = Points;
        totalTime = 1000 * line.back().x;
    }
    // Counts the computations, so that a test can tell a redraw that asked for the profile again
    // from one that kept the old result.
    int Calls = 0;
    TXYDynArray Line{{0, 25}, {30, 95}, {90, 60}};
    TXYDynArray Points{{60, 60}};
};

// Common ground of the chart tests: the loaded model packages, a form for charts and designers,
// and helpers to link a designer to a chart and to publish run articles. A test that uses
// LinkedChart can do so once per form, as the component names in it are fixed.
class RunChartTest : public ::testing::Test {
protected:
    // The order matters: the packages are loaded first and AfterLoad comes after them, and only
    // then is the form made. The load of the experiment model is asserted because the tests create
    // their objects through that model.
    void SetUp() override {
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        Framework.Manager->AfterLoad();
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(0, 0, 640, 400);
    }
    // The form goes first and the pending work is pumped after it, while Framework, a member of
    // the fixture, still exists. Work left behind would otherwise run in a later test, after the
    // services of this one are gone.
    void TearDown() override {
        if (Form) Form->Free();
        Pump();
    }
    // The bounds match those of the form, so the chart fills it. Shot relies on this width of 640
    // when it checks the picture.
    TTestChart* NewChart(const std::string& name) {
        auto* chart = Rtl::New<TTestChart>(Form);
        chart->SetName(name);
        chart->SetParent(Form);
        chart->SetBounds(0, 0, 640, 400);
        return chart;
    }
    // A chart of the form with one link to the designer and a selection list of the form, current and drawn.
    TTestChart* LinkedChart(TChartDesigner* designer, const std::function<void(TTestChart*)>& prepare = {}) {
        // Both names must be in place before the link is loaded, because the link refers to the
        // designer and the selection list by name. The list belongs to the form, where the names
        // are looked up.
        Rtl::New<TSelectionList>(Form)->SetName("Selections1");
        designer->SetName("Designer1");
        TTestChart* chart = NewChart("Chart1");
        // Runs before the link exists. What a designer takes over from the chart when it is
        // attached, such as the chart's own OnUndoZoom handler or its user property, has to be set
        // here and not after the call.
        if (prepare) prepare(chart);
        // Imitates a chart read from a form: while Loading is set the link gets plain names, and
        // Loaded() then turns them into the designer and the selection list. Activation and the
        // choice of the link come after that, since neither has anything to work on before the
        // names are resolved.
        chart->Loading = true;
        TDesignerLink* link = chart->DesignerLinks().Add();
        link->Designer_ = "Designer1";
        link->Selections_ = "Selections1";
        chart->Loaded();
        designer->SetActive(true);
        chart->SetLinkIndex(0);
        // Lets the posted drawing happen, so the caller finds the series already built when it
        // gets the chart back.
        Pump();
        Linked = chart;
        return chart;
    }
    // Valid after LinkedChart alone: Linked is null until then. The link at index 0 is the one
    // LinkedChart added.
    IDesignerLink* Link() { return Linked->DesignerLinks().Items(0); }
    TTestChart* Linked = nullptr;
    // The chart as the pane shows it, kept in the build folder (screenshots/runcharts).
    void Shot(ChartKit::TCustomChart* chart, const std::string& name) {
        // The folder hangs off the working directory of the test process, so where the pictures
        // land depends on where the tests are started.
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "runcharts";
        std::filesystem::create_directories(folder);
        // The form is shown before the grab so that the widget has its real size. The grab is
        // measured in device pixels, so the width of 640 also presumes a device pixel ratio of 1.
        Form->Show();
        QImage image = chart->Widget()->grab().toImage();
        EXPECT_EQ(image.width(), 640);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    }
    static Intf<BaseRuntime::IPublisher> Publisher() { return BaseRuntime::Nelko()->GetPublisher(); }
    // Publishes through the real publisher and returns its result, which the tests read as the
    // number of subscribers reached: 0 with no active designer, 1 with one. The author can be
    // changed while the name stays that of a run article.
    static int PublishRun(Instr::TEMRunEventType type, const std::string& author = RunArticleAuthor) {
        Intf<DeviceModel::impZDRun::TEMRunArticle> article(
            Rtl::New<DeviceModel::impZDRun::TEMRunArticle>(author, RunArticleName, nullptr));
        article->SetEventType(type);
        return Publisher()->Publish(Ask<BaseRuntime::IPubArticle>(article.get()).get());
    }
    TnTest::TServiceHarness Framework;
    UiKit::TForm* Form = nullptr;
};

// ---- Following runs

TEST_F(RunChartTest, TheTemperatureHistoryHearsRunsOnlyWhileActive) {
    // Made without an owner, since the test ends by freeing the designer itself and then checks
    // that its subscription went with it.
    auto* designer = Rtl::New<TZDTempHistDesigner>();
    EXPECT_EQ(PublishRun(Instr::retStart), 0);
    designer->SetActive(true);
    designer->SetActive(true);
    EXPECT_EQ(PublishRun(Instr::retAcquisition), 1) << "activating twice subscribes once";
    EXPECT_TRUE(designer->GetAllowSpecialFeatures()) << "an acquisition changes nothing";
    struct TCase {
        Instr::TEMRunEventType Type;
        bool Allowed;
    };
    // The rows form one sequence, not separate cases: each starts from the flag the row before
    // left. Start clears it; abort, complete and error set it again; the others keep what they
    // find. So retSegment expects false because it follows a start, and retStartCycling expects
    // true because it follows an error.
    const TCase cases[] = {
        {Instr::retStart, false},       {Instr::retSegment, false},      {Instr::retAbort, true},
        {Instr::retStart, false},       {Instr::retMessage, false},      {Instr::retComplete, true},
        {Instr::retStart, false},       {Instr::retEndProgram, false},   {Instr::retAborting, false},
        {Instr::retError, true},        {Instr::retStartCycling, true},  {Instr::retAdditionalCycles, true},
        {Instr::retSampleAcquisition, true},
    };
    for (const TCase& c : cases) {
        // The result of 1 is checked for each type, so a row in which the flag stays put still
        // proves that the designer received the article.
        EXPECT_EQ(PublishRun(c.Type), 1);
        EXPECT_EQ(designer->GetAllowSpecialFeatures(), c.Allowed) << c.Type;
    }
    designer->SetActive(false);
    EXPECT_EQ(PublishRun(Instr::retStart), 0);
    // The start just published would have cleared the flag had it arrived, so the flag still being
    // true confirms the count of 0 from the designer's side.
    EXPECT_TRUE(designer->GetAllowSpecialFeatures());
    // A second deactivation must do no harm. The designer is then switched on again so that Free
    // meets a live subscription, the case in which the destructor has to unsubscribe by itself.
    designer->SetActive(false);
    designer->SetActive(true);
    designer->Free();
    EXPECT_EQ(PublishRun(Instr::retStart), 0) << "none left after destruction";
}

TEST_F(RunChartTest, TheRunHandlerLooksAtAuthorAndNameExactly) {
    Intf<TZDTempHistDesigner> keep;
    auto* designer = Rtl::New<TZDTempHistDesigner>(Form);
    // One author differs in case, the other by an extra letter, so both a comparison ignoring case
    // and one of the beginning alone would be caught. The handler is called directly, past the
    // publisher, so that its own filter is what gets tested. The event is a start, which would
    // clear the flag if it were accepted.
    for (const char* author : {"aut_run", "AUT_RUNS"}) {
        Intf<DeviceModel::impZDRun::TEMRunArticle> article(
            Rtl::New<DeviceModel::impZDRun::TEMRunArticle>(author, RunArticleName, nullptr));
        article->SetEventType(Instr::retStart);
        designer->ArticleHandler(Ask<BaseRuntime::IPubArticle>(article.get()).get());
        EXPECT_TRUE(designer->GetAllowSpecialFeatures()) << author;
    }
    // A run article that is no run-event article is refused as a bad cast.
    Intf<BaseRuntime::IPubArticle> plain(Rtl::New<BaseRuntime::TPubArticle>(RunArticleAuthor, RunArticleName));
    // This article has the right author and name, so it passes the filter and reaches the cast to
    // the run-event interface, where the handler throws instead of ignoring it.
    EXPECT_ANY_THROW(designer->ArticleHandler(plain.get()));
}

TEST_F(RunChartTest, TheFluorescenceHistoryFollowsRunsToo) {
    auto* designer = Rtl::New<TZDFluorHistDesigner>();
    EXPECT_EQ(PublishRun(Instr::retStart), 0);
    designer->SetActive(true);
    // As with the temperature history, a repeated activation must not subscribe again; the next
    // line would then report 2.
    designer->SetActive(true);
    EXPECT_EQ(PublishRun(Instr::retStart), 1);
    EXPECT_FALSE(designer->GetAllowSpecialFeatures());
    // An acquisition in the middle of a run keeps the flag as it is. After the start that means
    // false, where the temperature test showed the same event keeping true.
    EXPECT_EQ(PublishRun(Instr::retAcquisition), 1);
    EXPECT_FALSE(designer->GetAllowSpecialFeatures());
    EXPECT_EQ(PublishRun(Instr::retComplete), 1);
    EXPECT_TRUE(designer->GetAllowSpecialFeatures());
    // Freed while still active, without SetActive(false) first, so the unsubscribing is left to
    // the destructor.
    designer->Free();
    EXPECT_EQ(PublishRun(Instr::retStart), 0) << "an active designer destroyed leaves no subscription";
}

TEST_F(RunChartTest, TheFluorescenceHistoryPropertyKeepsItsAxis) {
    Intf<TChartFluorHxProperty> p(Rtl::New<TChartFluorHxProperty>());
    p->SetName("FluorHx");
    // Time is the default axis. The next steps lean on it: setting the same value must stay
    // silent, and setting cycles must report exactly one change by the property's name.
    EXPECT_EQ(p->GetXaxis(), fhxTime);
    TChangeLog log;
    p->AddModifiedHandler(LogOf(&log));
    p->SetXaxis(fhxTime);
    EXPECT_TRUE(log.Names.empty());
    p->SetXaxis(fhxCycles);
    EXPECT_EQ(log.Names, std::vector<std::string>{"Xaxis"});
    log.Names.clear();
    // The flag decides whether the reset is told. With false the axis falls back from cycles to
    // time and the log stays empty; with true, further down, a single entry with an empty name
    // arrives in place of "Xaxis".
    p->ApplyDefaults(false);
    EXPECT_EQ(p->GetXaxis(), fhxTime);
    EXPECT_TRUE(log.Names.empty());
    p->SetXaxis(fhxTemperature);
    log.Names.clear();
    p->ApplyDefaults(true);
    EXPECT_EQ(log.Names, std::vector<std::string>{""});

    Intf<TChartFluorHxProperty> q(Rtl::New<TChartFluorHxProperty>());
    q->SetName("FluorHx");
    // Equality is checked in both directions of the outcome: two properties at their defaults are
    // equal, and a change of the axis on one side is enough to part them.
    EXPECT_TRUE(p->Equals(Ask<BaseRuntime::IIntfPersistent>(q.get()).get()));
    q->SetXaxis(fhxTemperature);
    EXPECT_FALSE(p->Equals(Ask<BaseRuntime::IIntfPersistent>(q.get()).get()));
    log.Names.clear();
    p->Assign(q.get());
    EXPECT_EQ(p->GetXaxis(), fhxTemperature);
    // Assign may report more than one step, so the test fixes just the last entry, the one for the
    // whole object.
    ASSERT_FALSE(log.Names.empty());
    EXPECT_EQ(log.Names.back(), "");

    // At this point the axis is temperature, not the default, so the stored text has to carry the
    // value. The search for the tag below depends on that.
    const std::string xml =
        BaseStore::uZDXML::ObjectToXMLString(Ask<BaseRuntime::IQblStreamable>(p.get()).get(), true, true, true, 1);
    EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, "fluorhx.golden.xml")));

    // Read into an existing property: without "Xaxis" its value stays and nothing is told; with one it changes.
    const std::string tag = "<prop name=\"Xaxis\">fhxTemperature</prop>";
    // The tag must occur in exactly this spelling. Cutting it out gives a store that is well
    // formed but lacks the value, as a store written before the property existed would be.
    const std::size_t at = xml.find(tag);
    ASSERT_NE(at, std::string::npos);
    std::string without = xml;
    without.erase(at, tag.size());
    Intf<TChartFluorHxProperty> target(Rtl::New<TChartFluorHxProperty>());
    // Cycles is neither the default nor the stored value. If the read reset the target the axis
    // would be time, if it took a value it would be temperature, so staying at cycles can mean
    // just one thing.
    target->SetXaxis(fhxCycles);
    TChangeLog targetLog;
    target->AddModifiedHandler(LogOf(&targetLog));
    BaseStore::uZDXML::XMLStringToObject(without, Ask<BaseRuntime::IQblStreamable>(target.get()).get(), nullptr, true, false, true);
    EXPECT_EQ(target->GetXaxis(), fhxCycles);
    // Counts the entries named "Xaxis" instead of asking for an empty log, since reading may
    // report the object under other names.
    EXPECT_EQ(std::count(targetLog.Names.begin(), targetLog.Names.end(), "Xaxis"), 0);
    BaseStore::uZDXML::XMLStringToObject(xml, Ask<BaseRuntime::IQblStreamable>(target.get()).get(), nullptr, true, false, true);
    EXPECT_EQ(target->GetXaxis(), fhxTemperature);
    EXPECT_EQ(std::count(targetLog.Names.begin(), targetLog.Names.end(), "Xaxis"), 1);
    // The logs were declared after the properties they listen to and are therefore destroyed
    // before them. Taking the handlers off here keeps a property from holding the address of a
    // dead log.
    target->RemoveModifiedHandler(LogOf(&targetLog));
    p->RemoveModifiedHandler(LogOf(&log));
}

TEST_F(RunChartTest, TheChartRunProgramListNeedsNoFamily) {
    // The object is created by its registered name, the way the model makes it, and not with New,
    // so that the test also covers the registration.
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("ChartRunProgramList", nullptr, "");
    ASSERT_TRUE(root);
    auto* list = dynamic_cast<TChartRunProgramList*>(root->GetObject());
    ASSERT_TRUE(list);
    // Without an instrument family the list must still name a usable format class. It falls back
    // to the general TDetectionFormat, and AddNewFormat below proves that this name can really be
    // created.
    EXPECT_FALSE(list->GetDefInstrumentSubClass());
    EXPECT_EQ(list->GetDetectionFormatClassname(), "TDetectionFormat");
    Intf<IDetectionFormat> format = list->GetDetectionFormats()->AddNewFormat("Format 1");
    ASSERT_TRUE(format);
    EXPECT_EQ(std::string(Rtl::As<IEMRoot>(format)->GetObject()->ClassName()), "TDetectionFormat");
    // Clearing must not bring a family in by the back door: the list is asked for its instrument
    // subclass once more after it has been emptied.
    root->Clear(true, true);
    EXPECT_FALSE(list->GetInstrumentSubClass());
}

// ---- Run preview

TEST_F(RunChartTest, ThePreviewDrawsItsProfileAndKeepsItWithoutPrograms) {
    auto* chart = NewChart("Chart1");
    auto* preview = Rtl::New<TCountingPreview>(Form);
    preview->SetName("Preview1");
    TDesignerLink* link = chart->DesignerLinks().Add();
    // Here the link gets its designer as an object, not by name, so no Loading and Loaded() steps
    // are needed. Activating the designer and making the link current are still separate steps.
    link->SetDesigner(preview);
    preview->SetActive(true);
    chart->SetActiveLink(link);
    Pump();
    // Designer and link are active, but without programs there is nothing to preview, so the
    // drawing must stop before GetPreviewInfo.
    EXPECT_EQ(preview->Calls, 0) << "no list, no computation";

    Intf<IBaseRunProgramList> programs(Rtl::New<TPlainProgramList>());
    preview->SetPrograms(programs.get());
    Pump();
    // At least one call, since the number of redraws behind one change of the list is not fixed.
    // The exact number is taken later, as the starting point for the comparisons.
    ASSERT_GE(preview->Calls, 1);
    EXPECT_EQ(chart->Title.Text, "Overview");
    EXPECT_EQ(preview->TotalTime(), 90000.0);
    // Series 0 is the profile line and series 1 the acquisition points. Their sizes of three and
    // one come straight from the arrays of the counting preview.
    ASSERT_EQ(chart->SeriesCount(), 2);
    ChartKit::TChartSeries* line = chart->Series(0);
    ASSERT_EQ(line->Count(), 3);
    EXPECT_EQ(line->XValues()[1], 30.0);
    EXPECT_EQ(line->YValues()[1], 95.0);
    // The label is formatted from milliseconds, the value first and the whole span second: x = 30
    // becomes 30000 of 90000. The points of the second series get empty labels instead.
    EXPECT_EQ(line->XLabel(1), uZDutils::EMTimeToStr(30000, 90000));
    ChartKit::TChartSeries* points = chart->Series(1);
    ASSERT_EQ(points->Count(), 1);
    EXPECT_EQ(points->XValues()[0], 60.0);
    EXPECT_EQ(points->XLabel(0), "");
    Shot(chart, "runpreview.png");

    const int calls = preview->Calls;
    preview->SetPrograms(programs.get());
    EXPECT_EQ(preview->Calls, calls) << "the same list changes nothing";
    // The profile is changed before the list is taken away. A recomputation would show two records
    // where the chart had three, so the count of three below proves that the old drawing was kept.
    preview->Line = {{0, 20}, {10, 40}};
    preview->SetPrograms(nullptr);
    Pump();
    EXPECT_EQ(preview->Calls, calls);
    EXPECT_EQ(chart->Series(0)->Count(), 3) << "the last preview stays";

    // Simulating, nine labelled points follow the temperature history's own sample shapes.
    preview->SetIsSimulating(true);
    // DisplayDesign is called directly, so the result is there without pumping.
    preview->DisplayDesign(link, true);
    for (int s = 0; s < 2; ++s) {
        ChartKit::TChartSeries* series = chart->Series(s);
        ASSERT_GE(series->Count(), 9);
        // The nine sample points are looked for from the end, because a series may hold earlier
        // points before them. They run from 0 to 8 with y equal to x, and each label is its second
        // out of a span of 8000 milliseconds.
        const int first = series->Count() - 9;
        for (int i = 0; i <= 8; ++i) {
            EXPECT_EQ(series->XValues()[static_cast<std::size_t>(first + i)], i);
            EXPECT_EQ(series->YValues()[static_cast<std::size_t>(first + i)], i);
            EXPECT_EQ(series->XLabel(first + i), uZDutils::EMTimeToStr(i * 1000.0, 8000));
        }
    }
}

TEST_F(RunChartTest, TheBasePreviewIsEmpty) {
    TZDRunPreviewDesigner* preview = Rtl::New<TZDRunPreviewDesigner>(Form);
    // The outputs start filled, so the test shows that the base method clears them and sets the
    // span to 0, and does not merely leave them alone.
    TXYDynArray line{{1, 2}}, points{{3, 4}};
    double total = 5;
    preview->GetPreviewInfo(line, points, total);
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(total, 0.0);
}

// The carousel list's own preview of n positions, as the designer must ask it.
TEST_F(RunChartTest, TheCarouselPreviewAsksEveryPositionOfTheList) {
    // The family's model gives its run programs their checks.
    ASSERT_TRUE(Framework.Load("KORAL_Instrument_Mgr"));
    ASSERT_TRUE(Framework.Load("TNS4_Experiment_Model"));
    // The carousel family's list as its model makes it (a new list holds a program of its own).
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject(&TNModel::TTNRunProgramList::StaticClass(),
                                                                    nullptr, std::string());
    Intf<DeviceModel::intATInstrument::IATRunProgramList> list =
        Rtl::Supports<DeviceModel::intATInstrument::IATRunProgramList>(root);
    ASSERT_TRUE(list);
    // Limits the list to three positions, the number of indexes asked for further down.
    list->SetMaxPositionsToSeek(3);
    // One program of two cycles: to 95 and down to 60, acquiring there.
    Intf<IEMRunProgram> program = list->CreateProgram();
    program->SetCycles(2);
    // A new program may bring segments of its own. They are deleted from the front until none is
    // left, so that the profile consists of just the two segments added below.
    Intf<IEMList> segments = Rtl::As<IEMList>(program->GetSegments());
    while (segments->GetCount() > 0) segments->Delete(0, true);
    // The program joins the list before its segments are made. The segments added afterwards still
    // count, since the list holds the program itself.
    Rtl::As<IEMList>(root)->Add(Rtl::As<IEMRoot>(program).get());
    for (double target : {95.0, 60.0}) {
        Intf<IEMRunSegment> segment = program->CreateSegment();
        segment->SetTarget(target);
        segment->SetHold(30);
        segment->SetSlope(20.0);
        // Acquiring is switched on for the 60 degree segment alone, so the preview gets
        // acquisition points there and none at 95.
        if (target == 60.0) Rtl::As<DeviceModel::intATInstrument::IATRunSegment>(segment)->SetAcquisitionMode(1); // single
        segments->Add(Rtl::As<IEMRoot>(segment).get());
    }
    TXYDynArray wantLine, wantPoints, oneLine, onePoints;
    // GetRunPreview takes the points before the line, while the designer's GetPreviewInfo takes
    // the line before the points. Both pairs have the same type, so the compiler would not notice
    // a swap.
    list->GetRunPreview({0, 1, 2}, wantPoints, wantLine);
    list->GetRunPreview({0}, onePoints, oneLine);
    ASSERT_GE(wantLine.size(), 2u);
    // Guards the test itself: if one position gave as many points as three, a designer that asks
    // for a single position would pass unnoticed.
    ASSERT_NE(wantPoints.size(), onePoints.size()) << "the preview depends on the number of positions";

    auto* preview = Rtl::New<TATRunPreviewDesigner>(Form);
    preview->SetPrograms(Rtl::As<IBaseRunProgramList>(root).get());
    TXYDynArray line, points;
    // Starts at a value no span can have, so an output left unset would show.
    double total = -1;
    preview->GetPreviewInfo(line, points, total);
    ASSERT_EQ(line.size(), wantLine.size());
    ASSERT_EQ(points.size(), wantPoints.size());
    EXPECT_EQ(line.back().x, wantLine.back().x);
    // The line was shown to have two records or more, so its last x can be used as it stands. The
    // points carry no such promise and count as 0 when there are fewer than two.
    const double lastPoint = points.size() >= 2 ? points.back().x : 0;
    EXPECT_EQ(total, std::max(line.back().x, lastPoint) * 1000);
}

// The span rules: the later of the two last times, an array shorter than two records counting 0.
TEST_F(RunChartTest, ThePreviewSpanCountsOnlyArraysOfTwoRecords) {
    // Lets the test feed arrays straight into the span rule. With no programs set, GetPreviewInfo
    // leaves the arrays it is given and computes just the total from them.
    class TFixedPreview : public TATRunPreviewDesigner {
    public:
        TXYDynArray L, P;
        void Fill(TXYDynArray& line, TXYDynArray& points, double& total) {
            line = L;
            points = P;
            // No list: only the span rule runs.
            GetPreviewInfo(line, points, total);
        }
    };
    struct TCase {
        TXYDynArray Line, Points;
        double Total;
    };
    // In seconds, the first row takes the later of 50 and 70 and gives 70000. In the third the
    // lone line record at 500 counts as 0, so the points' 70 wins. In the fourth both arrays are a
    // record too short, so neither 500 nor 700 matters and the span is 0.
    const TCase cases[] = {
        {{{0, 25}, {50, 95}}, {{10, 60}, {70, 60}}, 70000},
        {{{0, 25}, {80, 95}}, {{10, 60}, {70, 60}}, 80000},
        {{{500, 25}}, {{10, 60}, {70, 60}}, 70000},
        {{{500, 25}}, {{700, 60}}, 0},
        {{}, {}, 0},
    };
    // One designer serves the whole table, so a row would also show whether anything is carried
    // over from the row before. It has no owner and is freed by hand at the end.
    auto* preview = new TFixedPreview;
    for (const TCase& c : cases) {
        preview->L = c.Line;
        preview->P = c.Points;
        TXYDynArray line, points;
        double total = -1;
        preview->Fill(line, points, total);
        EXPECT_EQ(total, c.Total);
    }
    preview->Free();
}

TEST_F(RunChartTest, TheCarouselPreviewRefusesAnotherList) {
    auto* preview = Rtl::New<TATRunPreviewDesigner>(Form);
    Intf<IBaseRunProgramList> other(Rtl::New<TPlainProgramList>());
    // Setting the list is accepted; the refusal comes when the preview is asked for, because that
    // is where the carousel list's interface is needed and this list does not have it.
    preview->SetPrograms(other.get());
    TXYDynArray line, points;
    double total = 0;
    EXPECT_ANY_THROW(preview->GetPreviewInfo(line, points, total));
}

// ---- Facade

TEST_F(RunChartTest, TheFacadeMovesItsLinkBetweenCharts) {
    // The facade brings its designer with it but has no selections until it is given some. The
    // designer is reached through its interface here, which adds a reference that has to be
    // dropped before the facade is freed.
    auto* facade = Rtl::New<TATRunPreviewFacade>(Form);
    ASSERT_TRUE(facade->GetDesigner());
    EXPECT_FALSE(facade->GetSelections());
    Intf<IChartDesigner> designer = Rtl::As<IChartDesigner>(Intf<Rtl::IInterface>(facade->GetDesigner()));
    EXPECT_EQ(designer->GetDisplayName(), "Run Preview");
    EXPECT_TRUE(dynamic_cast<TATRunPreviewDesigner*>(designer->GetObjRef()));
    int before = 0;
    // The handler is set on the facade and must turn up on the designer, which is the one that
    // raises the event.
    facade->SetBeforeDisplayDesign([&](IChartDesigner*, IDesignerLink*) { ++before; });
    EXPECT_TRUE(designer->GetBeforeDisplayDesign());

    auto* first = NewChart("First");
    auto* second = NewChart("Second");
    // A link that is not the facade's, added first so that it takes index 0. It shows later which
    // link the facade removes when it leaves the chart.
    TDesignerLink* other = first->DesignerLinks().Add();
    (void)other;
    facade->SetChart(first);
    // The facade adds a link of its own behind the existing one and makes it the active link of
    // the chart.
    ASSERT_EQ(first->DesignerLinks().Count(), 2);
    EXPECT_EQ(first->GetActiveLink()->GetDesigner().get(), designer.get());
    facade->SetChart(first);
    EXPECT_EQ(first->DesignerLinks().Count(), 2) << "the same chart changes nothing";

    facade->SetChart(second);
    // The first link of the old chart went, whichever it was: the facade's stays there.
    ASSERT_EQ(first->DesignerLinks().Count(), 1);
    EXPECT_EQ(first->DesignerLinks().Items(0)->GetDesigner().get(), designer.get());
    // The old chart keeps a link to the designer, yet none of its links is active any more. The
    // new chart has just one link, and that one is active.
    EXPECT_FALSE(first->GetActiveLink());
    ASSERT_EQ(second->DesignerLinks().Count(), 1);
    EXPECT_EQ(second->GetActiveLink()->GetDesigner().get(), designer.get());
    EXPECT_EQ(facade->GetChart().get(), static_cast<IZDDesignedChart*>(second));

    // The chart dies while the facade points at it. The facade has to drop its reference by
    // itself, or GetChart would hand out a dangling pointer.
    second->Free();
    EXPECT_FALSE(facade->GetChart()) << "a freed chart leaves the facade";
    // The test's reference goes before the facade, which made the designer, is destroyed. In the
    // other order the reference would be released on an object that may be gone.
    designer = nullptr;
    facade->Free();
}

TEST_F(RunChartTest, TheBaseFacadeMakesNoDesigner) {
    auto* facade = Rtl::New<TEMRunPreviewFacade>(Form);
    EXPECT_FALSE(facade->GetDesigner());
    // Even without a designer the facade adds its link to the chart. A derived facade can rely on
    // the link being made by the base class.
    facade->SetChart(NewChart("Chart1"));
    EXPECT_EQ(dynamic_cast<TBaseDesignedChart*>(facade->GetChart()->GetChartObject())->DesignerLinks().Count(), 1);
}

// ---- User property

TEST_F(RunChartTest, TheTemperaturePropertyDefaultsComparesAndStreams) {
    // The registry is searched by interface id, and the id comes back through the second argument.
    // Starting from null makes a missing registration fail the comparison below instead of passing
    // by chance.
    Rtl::TClass registered = nullptr;
    for (std::int32_t i = 0; i < ChartRegistry()->GetChartCount(); ++i) {
        Rtl::TGUID iid{};
        ChartRegistry()->GetChartPropertyGUIDAt(i, iid);
        if (iid == IChartTempHxProperty::IID) registered = ChartRegistry()->GetChartPropertyClassAt(i);
    }
    EXPECT_EQ(registered, &TChartTempHxProperty::StaticClass());
    Intf<TChartTempHxProperty> p(Rtl::New<TChartTempHxProperty>());
    p->SetName("TempHx");
    EXPECT_EQ(p->GetTemperatureSettings()->GetColor(), 0x0000FF);
    EXPECT_TRUE(p->GetTemperatureSettings()->GetVisible());
    EXPECT_EQ(p->GetTemperatureSettings()->GetWidth(), 1);
    EXPECT_EQ(p->GetAcquisitionSettings()->GetColor(), 0x00FF00);
    EXPECT_EQ(p->GetAcquisitionSettings()->GetPointStyle(), psCircle);

    TChangeLog log;
    p->AddModifiedHandler(LogOf(&log));
    // One change in each of the two groups of settings, so that the reset has to reach both. The
    // changes themselves are reported too, hence the clearing of the log before the quiet reset.
    p->GetTemperatureSettings()->SetWidth(4);
    p->GetAcquisitionSettings()->SetVisible(false);
    log.Names.clear();
    p->ApplyDefaults(false);
    EXPECT_TRUE(log.Names.empty()) << "defaults without a notification";
    EXPECT_EQ(p->GetTemperatureSettings()->GetWidth(), 1);
    EXPECT_TRUE(p->GetAcquisitionSettings()->GetVisible());
    p->ApplyDefaults(true);
    EXPECT_EQ(log.Names, std::vector<std::string>{""});

    Intf<TChartTempHxProperty> q(Rtl::New<TChartTempHxProperty>());
    q->SetName("TempHx");
    EXPECT_TRUE(p->Equals(Ask<BaseRuntime::IIntfPersistent>(q.get()).get()));
    // The two groups are tested one at a time: the point style is put back before the line style
    // is changed, so each inequality has a single cause. A comparison that forgot one group would
    // fail here.
    q->GetAcquisitionSettings()->SetPointStyle(psDiamond);
    EXPECT_FALSE(p->Equals(Ask<BaseRuntime::IIntfPersistent>(q.get()).get()));
    q->GetAcquisitionSettings()->SetPointStyle(psCircle);
    q->GetTemperatureSettings()->SetStyle(psDot);
    EXPECT_FALSE(p->Equals(Ask<BaseRuntime::IIntfPersistent>(q.get()).get()));
    log.Names.clear();
    // After Assign the line style left different on q is found in p, and the two compare as equal
    // again, which ties Assign and Equals to the same set of values.
    p->Assign(q.get());
    EXPECT_EQ(p->GetTemperatureSettings()->GetStyle(), psDot);
    EXPECT_TRUE(p->Equals(Ask<BaseRuntime::IIntfPersistent>(q.get()).get()));
    EXPECT_FALSE(log.Names.empty());
    EXPECT_EQ(log.Names.back(), "");

    log.Names.clear();
    // Handing a group its own object back is no change. A different object, below, is one, and
    // each setter then reports its own property name once, in the order of the calls.
    p->SetTemperatureSettings(p->GetTemperatureSettings().get());
    EXPECT_TRUE(log.Names.empty()) << "the same settings change nothing";
    Intf<IChartLineProperty> line(Rtl::New<TChartLineProperty>());
    // The new settings are filled before they are handed over, so the log gets the two
    // replacements and no entries for the width or the colour.
    line->SetWidth(3);
    p->SetTemperatureSettings(line.get());
    Intf<IChartPointProperty> point(Rtl::New<TChartPointProperty>());
    point->SetColor(0x123456);
    p->SetAcquisitionSettings(point.get());
    EXPECT_EQ(log.Names, (std::vector<std::string>{"TemperatureSettings", "AcquisitionSettings"}));

    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(
        Ask<BaseRuntime::IQblStreamable>(p.get()).get(), true, true, true, 1);
    EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, "temphx.golden.xml")));
    // With no target given, the reader makes the object from the class named in the text. The test
    // takes it back through the streaming interface, as the caller knows just a general one.
    Intf<Rtl::IInterface> read = BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true);
    auto* back = dynamic_cast<TChartTempHxProperty*>(Rtl::Supports<BaseRuntime::IQblStreamable>(read)->GetAsObject());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTemperatureSettings()->GetWidth(), 3);
    EXPECT_EQ(back->GetAcquisitionSettings()->GetColor(), 0x123456);
    // Compares the read object with the one that was written, after two single values were
    // checked. This covers the values the golden text holds but the test does not name.
    EXPECT_TRUE(back->Equals(Ask<BaseRuntime::IIntfPersistent>(p.get()).get()));
    p->RemoveModifiedHandler(LogOf(&log));
}

// ---- Current fluorescence: property and settings

TChannelSet Channels(std::initializer_list<int> numbers) {
    // One bit per channel number, with the number itself as the index: channel 1 is bit 1, and bit
    // 0 is a channel of its own.
    TChannelSet set;
    for (int n : numbers) set.set(static_cast<std::size_t>(n));
    return set;
}

TEST_F(RunChartTest, TheCurrentFluorescencePropertyStoresChannelsUpTo13) {
    Intf<TChartCurFluorProperty> p(Rtl::New<TChartCurFluorProperty>());
    p->SetName("CurFluor");
    EXPECT_EQ(p->GetChannels(), Channels({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    TChangeLog log;
    p->AddModifiedHandler(LogOf(&log));
    p->SetChannels(p->GetChannels());
    EXPECT_TRUE(log.Names.empty());
    // The set holds both ends of the stored range, 0 and 13, and two numbers past it. The change
    // is reported under the name "Channel", although the setter speaks of channels.
    p->SetChannels(Channels({0, 3, 13, 14, 200}));
    EXPECT_EQ(log.Names, std::vector<std::string>{"Channel"});
    log.Names.clear();
    p->ApplyDefaults(false);
    EXPECT_TRUE(log.Names.empty());
    // The defaults are channels 1 to 13, which makes thirteen; 0 is not among them.
    EXPECT_EQ(p->GetChannels().count(), 13u);
    // Put back after the reset, because the comparison and the stored text below need the set with
    // 14 and 200 in it.
    p->SetChannels(Channels({0, 3, 13, 14, 200}));

    Intf<TChartCurFluorProperty> q(Rtl::New<TChartCurFluorProperty>());
    q->SetName("CurFluor");
    EXPECT_FALSE(p->Equals(Ask<BaseRuntime::IIntfPersistent>(q.get()).get()));
    q->Assign(p.get());
    EXPECT_TRUE(p->Equals(Ask<BaseRuntime::IIntfPersistent>(q.get()).get()));

    const std::string xml =
        BaseStore::uZDXML::ObjectToXMLString(Ask<BaseRuntime::IQblStreamable>(p.get()).get(), true, true, true, 1);
    EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, "curfluor.golden.xml")));
    // The target starts from the defaults, channels 1 to 13. Ending with 0, 3 and 13 shows that
    // the read replaces the set and does not add to it.
    Intf<TChartCurFluorProperty> back(Rtl::New<TChartCurFluorProperty>());
    BaseStore::uZDXML::XMLStringToObject(xml, Ask<BaseRuntime::IQblStreamable>(back.get()).get(), nullptr, true, false, true);
    EXPECT_EQ(back->GetChannels(), Channels({0, 3, 13})) << "numbers above 13 are not stored";

    // An older store names the channels by their elements.
    const std::string older = TnTest::ReadFile(TnTest::DataPath(__FILE__, "curfluor-older.xml"));
    BaseStore::uZDXML::XMLStringToObject(older, Ask<BaseRuntime::IQblStreamable>(back.get()).get(), nullptr, true, false, true);
    // By the expected set, creOne stands for 0, creF3 for 3, creF12 for 12 and creBackF1 for 13,
    // while a plain number stands for itself. A name the reader does not know drops out without
    // stopping the read.
    EXPECT_EQ(back->GetChannels(), Channels({0, 3, 12, 13, 7})) << "creOne, creF3, creF12, creBackF1, 7; x counts as 0, creX is lost";
    p->RemoveModifiedHandler(LogOf(&log));
}

TEST_F(RunChartTest, TheDefaultChannelsDragAnEqualSelection) {
    Intf<TChartCurFluorSettings> settings(Rtl::New<TChartCurFluorSettings>());
    EXPECT_EQ(settings->GetAcqNumber(), 0);
    EXPECT_EQ(settings->GetAcquisitionCount(), 0);
    // The rule compares the selection with the old default before the new one is set. Empty equals
    // empty, so it becomes 1 and 2; that equals the old default again, so it moves on to 1, 2 and
    // 3. The selection of just 2 differs from the default, so the next default, 4, leaves it
    // alone.
    settings->SetDefaultSelectedChannels(Channels({1, 2}));
    EXPECT_EQ(settings->GetSelectedChannels(), Channels({1, 2})) << "empty selection equal to the empty default";
    settings->SetDefaultSelectedChannels(Channels({1, 2, 3}));
    EXPECT_EQ(settings->GetSelectedChannels(), Channels({1, 2, 3}));
    settings->SetSelectedChannels(Channels({2}));
    settings->SetDefaultSelectedChannels(Channels({4}));
    EXPECT_EQ(settings->GetSelectedChannels(), Channels({2})) << "a selection of the user's own stays";
    EXPECT_EQ(settings->GetDefaultSelectedChannels(), Channels({4}));
    // The count is set through a free function on the settings interface. It tells how much data
    // there is, not what the user chose, which is why Assign below leaves it at 0 in the copy.
    SetAcquisitionCount(Ask<IChartSettings>(settings.get()).get(), 39);
    EXPECT_EQ(settings->GetAcquisitionCount(), 39);
    Intf<TChartCurFluorSettings> copy(Rtl::New<TChartCurFluorSettings>());
    settings->SetAcqNumber(5);
    copy->Assign(settings.get());
    EXPECT_EQ(copy->GetAcqNumber(), 5);
    EXPECT_EQ(copy->GetSelectedChannels(), Channels({2}));
    EXPECT_EQ(copy->GetDefaultSelectedChannels(), Channels({4}));
    EXPECT_EQ(copy->GetAcquisitionCount(), 0) << "the count is not copied";
}

// ---- Current fluorescence bars

// The panes' chart bar as the tests see it: it records the acquisition changes it is told of.
class TCurFluorChartBar : public TZDChartBarFrame, public ICurFluorChartBar {
    TN_CLASS(TCurFluorChartBar, TZDChartBarFrame, ICurFluorChartBar)
    TN_FORWARD_IINTERFACE(TZDChartBarFrame)
public:
    using TZDChartBarFrame::TZDChartBarFrame;
    // Keeps each old and new number as a pair, so that a test can check both how often the bar was
    // told and in which direction the number moved.
    void AcqNumberChanged(std::int32_t oldNumber, std::int32_t newNumber) override { Changes.emplace_back(oldNumber, newNumber); }
    std::vector<std::pair<std::int32_t, std::int32_t>> Changes;
};
struct TBarRegistration {
    // Registering makes the class known to the component factory, from which the chart gets its
    // bar. The destructor takes it out again, so the entry does not outlive this object.
    TBarRegistration() { UiKit::RegisterComponentClass(UiKit::ComponentClass<TCurFluorChartBar>()); }
    ~TBarRegistration() { UiKit::UnregisterComponentClass(UiKit::ComponentClass<TCurFluorChartBar>()); }
};
// Made at namespace scope, so the class is registered before the first test runs and stays so
// until the program ends.
const TBarRegistration BarRegistration;

// Adds the data the current fluorescence designers need: a format of three channels, a store with
// two acquisitions of three samples, and the samples S1 to S3. The designer has to be given these
// before it is drawn, which Attach takes care of.
class CurFluorChartTest : public RunChartTest {
protected:
    // The base set-up comes first, because the objects below are created through the experiment
    // model it loads.
    void SetUp() override {
        RunChartTest::SetUp();
        Format = Rtl::As<IDetectionFormat>(intDUDuvModelSvc::ExpModel()->CreateObject("DetectionFormat", nullptr, ""));
        for (int c = 0; c < 3; ++c) {
            Intf<IChannel> channel = Rtl::As<IChannelList>(Format)->AddNewChannel("Channel " + std::to_string(c + 1));
            // The wavelengths differ by channel, 470, 500 and 530 for excitation and 40 more for
            // emission, so that each channel's description is its own and a mix-up of the series
            // shows in the titles.
            channel->SetExcitationWL(470 + 30 * c);
            channel->SetEmissionWL(510 + 30 * c);
        }
        // Two acquisitions of three samples: 100 * acquisition + 10 * sample + channel.
        Store = Intf<IAcquisitionStore>(static_cast<IAcquisitionStore*>(Rtl::New<TFloatAcquisitionStore>()));
        Store->Initialize(3, 6);
        for (std::uint32_t a = 0; a < 2; ++a) {
            auto* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            cycle->SegmentNo = 1;
            cycle->CycleNo = a + 1;
            for (std::uint32_t sample = 0; sample < 3; ++sample)
                for (std::uint32_t c = 0; c < 3; ++c) {
                    auto* acq = Rtl::New<TFloatFloAcquisition>();
                    acq->SampleNo = sample;
                    acq->Channel = c;
                    acq->Time = 1000 * a;
                    acq->Temperature = 60;
                    // The digits of a value tell where it came from: 121 is acquisition 1, sample
                    // 2, channel 1, all counted from 0. The expected arrays in the tests can be
                    // read off this formula.
                    acq->Fluor = 100.0 * a + 10.0 * sample + c;
                    cycle->AddAcquisition(acq);
                }
            Store->AddCycle(cycle, true);
        }
        SampleList = Rtl::Supports<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", nullptr, ""));
        for (int i = 0; i < 3; ++i) {
            Intf<IEMSample> s = Rtl::Supports<IEMSample>(
                intDUDuvModelSvc::ExpModel()->CreateObject("EMSample", nullptr, "S" + std::to_string(i + 1)));
            SampleList->Add(Rtl::Supports<IEMRoot>(s).get(), true);
        }
    }
    void TearDown() override {
        // The form and what it holds are torn down before the data are released, so no designer is
        // left with a store, a sample list or a format that has gone.
        RunChartTest::TearDown();
        Store = nullptr;
        SampleList = nullptr;
        Format = nullptr;
    }
    TZDCurFluorDesigner* Attach() {
        auto* designer = Rtl::New<TZDCurFluorDesigner>(Form);
        // Format, store and samples are set before LinkedChart, which activates the designer and
        // draws at once. Drawing without one of them ends in an error, as the tests below show.
        designer->SetDetectionFormat(Format.get());
        designer->SetAcquisitionStore(Store.get());
        designer->SetSamples(Rtl::As<ISampleList>(SampleList).get());
        Chart = LinkedChart(designer);
        return designer;
    }
    // Asked of the link at each call, so a test works on the settings in use at that moment and
    // needs no copy of its own.
    Intf<IChartCurFluorSettings> Settings() { return Rtl::As<IChartCurFluorSettings>(Link()->GetSettings()); }
    Intf<IDetectionFormat> Format;
    Intf<IAcquisitionStore> Store;
    Intf<IEMList> SampleList;
    TTestChart* Chart = nullptr;
};

TEST_F(CurFluorChartTest, BarsPerChannelAndSampleAtTheChosenAcquisition) {
    TZDCurFluorDesigner* designer = Attach();
    ASSERT_GT(Store->CalcMaxAcquisitionCount(), 0);
    EXPECT_EQ(Settings()->GetAcquisitionCount(), Store->CalcMaxAcquisitionCount());
    // Channels are counted from 1 in a selection but from 0 in the store, so this set stands for
    // the store's channels 0, 1 and 2.
    Settings()->SetSelectedChannels(Channels({1, 2, 3}));
    designer->DisplayDesign(Link(), true);
    ASSERT_EQ(Chart->SeriesCount(), 3);
    EXPECT_TRUE(Chart->View3D);
    EXPECT_EQ(Chart->Title.Text, "Current Fluorescence");
    EXPECT_EQ(Chart->BottomAxis().Title.Text, "Samples");
    EXPECT_EQ(Chart->DepthAxis().LabelsAngle, 90);
    // The last channel stands at the back (first series).
    EXPECT_EQ(Chart->Series(0)->Title, Rtl::As<IChannelList>(Format)->GetActiveItems(2)->GetWaveLengthsDescription());
    // The series run from the last channel to the first, so channel 1 is series 2. Its values are
    // those of acquisition 0: 0, 10 and 20 for the three samples.
    ChartKit::TChartSeries* first = Chart->Series(2);
    ASSERT_EQ(first->Count(), 3);
    EXPECT_EQ(first->YValues(), (std::vector<double>{0, 10, 20}));
    EXPECT_EQ(first->XValues(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(first->MultiBar, ChartKit::TChartSeries::mbNone);
    EXPECT_FALSE(first->Marks.Visible);

    // Samples 1 and 3 selected: bars at 1 and 2, labelled 1 and 3.
    Intf<ISelectionList> selections = Link()->GetSelections();
    // A selection change redisplays by itself.
    selections->SetXItemSelected(1, false);
    Pump();
    // Fetched again because a redisplay may have built new series; the pointer from before the
    // change must not be used.
    first = Chart->Series(2);
    ASSERT_EQ(first->Count(), 2);
    EXPECT_EQ(first->XValues(), (std::vector<double>{1, 2}));
    // rfind with position 0 tests the beginning of the text alone. The label starts with the
    // sample's own number, so the second bar, at x = 2, still reads 3 for S3.
    EXPECT_EQ(first->XLabel(0).rfind("1: S1 (", 0), 0u) << first->XLabel(0);
    EXPECT_EQ(first->XLabel(1).rfind("3: S3 (", 0), 0u) << first->XLabel(1);
    selections->SetXItemSelected(1, true);

    // The second acquisition, then one beyond the cube: 0.
    Settings()->SetAcqNumber(1);
    // Series 1 is the middle channel, so the values are 100 + 10 * sample + 1. They are there
    // without a Pump: a change of the acquisition number redraws within the call.
    EXPECT_EQ(Chart->Series(1)->YValues(), (std::vector<double>{101, 111, 121}));
    Chart->LeftAxis().Automatic = true;
    Shot(Chart, "curfluor.png");
    Settings()->SetAcqNumber(7);
    EXPECT_EQ(Chart->Series(1)->YValues(), (std::vector<double>{0, 0, 0}));
    // Only channel 2 selected.
    Settings()->SetSelectedChannels(Channels({2}));
    // The unselected channels keep their series and are merely hidden, so the indexes stay as they
    // were. Channel 2 is the middle one of three and has index 1 counted from either end.
    designer->DisplayDesign(Link(), true);
    EXPECT_FALSE(Chart->Series(0)->Visible);
    EXPECT_TRUE(Chart->Series(1)->Visible);
    EXPECT_FALSE(Chart->Series(2)->Visible);

    // Without a store the settings show a count of -1, which sets it apart from a store that is
    // there but empty.
    designer->SetAcquisitionStore(nullptr);
    EXPECT_EQ(Settings()->GetAcquisitionCount(), -1);
    EXPECT_THROW(designer->DisplayDesign(Link(), true), Rtl::EAssertionFailed) << "no store";
}

TEST_F(CurFluorChartTest, TheAcquisitionNumberRedrawsAndTellsTheChartBar) {
    Attach();
    Chart->SetShowChartBar(true);
    // The cast succeeds because the bar class was registered in this file; it would give null for
    // any other bar the chart might have made.
    auto* bar = dynamic_cast<TCurFluorChartBar*>(Chart->GetActiveChartBar().get());
    ASSERT_TRUE(bar);
    // 0 is the number the settings start with, so this must leave the log empty. The step to 1 is
    // then the first entry, with 0 as the old number.
    Settings()->SetAcqNumber(0);
    EXPECT_TRUE(bar->Changes.empty()) << "the same number tells nothing";
    Settings()->SetAcqNumber(1);
    ASSERT_EQ(bar->Changes.size(), 1u);
    EXPECT_EQ(bar->Changes[0], std::make_pair(0, 1));
    EXPECT_EQ(Chart->Series(2)->YValues()[0], 100.0) << "redrawn";
    // A negative number is not refused: the bar is told of it like of any other change.
    Settings()->SetAcqNumber(-1);
    EXPECT_EQ(bar->Changes.size(), 2u);
}

TEST_F(CurFluorChartTest, ChannelsComeAndGoWithTheFormat) {
    TZDCurFluorDesigner* designer = Attach();
    Settings()->SetSelectedChannels(Channels({1, 2, 3}));
    Intf<IChannel> fourth = Rtl::As<IChannelList>(Format)->AddNewChannel("Channel 4");
    // SetupDesign compares the link's settings with the format: a channel that is new to it joins
    // the selection, and the size of the channel list follows. Neither is expected before this
    // call.
    designer->SetupDesign(Link());
    EXPECT_EQ(Settings()->GetSelectedChannels(), Channels({1, 2, 3, 4}));
    EXPECT_EQ(Link()->GetSettings()->GetZSelectionListSize(), 4);
    // The index counts from 0, so 3 is the fourth channel just added. After the next set-up its
    // number must be gone from the selection as well, while the other three stay selected.
    Rtl::As<IEMList>(Format)->Delete(3, true);
    designer->SetupDesign(Link());
    EXPECT_EQ(Settings()->GetSelectedChannels(), Channels({1, 2, 3}));
    EXPECT_EQ(Link()->GetSettings()->GetZSelectionListSize(), 3);
}

TEST_F(CurFluorChartTest, ProgramsUserChannelsAndRuns) {
    TZDCurFluorDesigner* designer = Attach();
    // The run's programs give the format; their channel count sizes the links' channel lists.
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("ChartRunProgramList", nullptr, "");
    auto* programs = dynamic_cast<TChartRunProgramList*>(root->GetObject());
    ASSERT_TRUE(programs);
    Intf<IDetectionFormat> runFormat = programs->GetDetectionFormats()->AddNewFormat("Run format");
    designer->SetPrograms(Rtl::As<IBaseRunProgramList>(root).get());
    EXPECT_EQ(designer->GetDetectionFormat().get(), programs->GetDetectionFormats()->GetDefaultFormat().get());
    // The change reaches the link through the designer listening to the list, without a call of
    // SetupDesign. After SetPrograms(nullptr) the same kind of change must no longer arrive, so
    // the size stays at 5.
    programs->SetChannelCount(5);
    EXPECT_EQ(Link()->GetSettings()->GetZSelectionListSize(), 5);
    designer->SetPrograms(nullptr);
    EXPECT_FALSE(designer->GetDetectionFormat());
    programs->SetChannelCount(2);
    EXPECT_EQ(Link()->GetSettings()->GetZSelectionListSize(), 5) << "an old list is no longer heard";
    // Letting go of the programs also took the format away. It is set again because SetupDesign
    // below needs one.
    designer->SetDetectionFormat(Format.get());

    // The user's default channels reach the current link's settings and drag an equal selection.
    Intf<TChartCurFluorProperty> user(Rtl::New<TChartCurFluorProperty>());
    user->SetChannels(Channels({2}));
    // Makes the selection equal to the default on purpose, since just an equal selection follows
    // when the default changes. Otherwise the last check of this block would see the old
    // selection.
    Settings()->SetSelectedChannels(Settings()->GetDefaultSelectedChannels());
    Chart->SetAppProperty(Ask<IAppProperty>(user.get()).get());
    designer->SetupDesign(Link());
    EXPECT_EQ(Settings()->GetDefaultSelectedChannels(), Channels({2}));
    EXPECT_EQ(Settings()->GetSelectedChannels(), Channels({2}));

    // It follows runs as the temperature history does.
    EXPECT_EQ(PublishRun(Instr::retStart), 1);
    EXPECT_FALSE(designer->GetAllowSpecialFeatures());
    EXPECT_EQ(PublishRun(Instr::retError), 1);
    EXPECT_TRUE(designer->GetAllowSpecialFeatures());
    designer->SetActive(false);
    EXPECT_EQ(PublishRun(Instr::retStart), 0);
    Intf<ISampleChartDesigner> samples = Ask<ISampleChartDesigner>(designer);
    // The bar chart lets its samples be edited, unlike the tray, which answers false. Titles are
    // asked for by an index from 0, so 1 is S2.
    EXPECT_TRUE(samples->GetAllowEditing());
    EXPECT_EQ(samples->GetSampleCount(), 3);
    EXPECT_EQ(samples->GetSampleTitle(1), "S2");
}

TEST_F(CurFluorChartTest, ErrorsOfTheBarDesigner) {
    TZDCurFluorDesigner* designer = Attach();
    // A cube with one sample and nothing in it. Sample 0 is found but has no acquisition data,
    // which is error 8059; sample 1 is not there, so the method returns before that check and
    // ErrorNoOf gives 0 for "no error".
    TFloatCube cube(1);
    ChartKit::TLineSeries series;
    EXPECT_EQ(TnTest::ErrorNoOf([&] { designer->DisplayFluorescence(Chart, &series, 0, 0, -1, cube); }), 8059);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { designer->DisplayFluorescence(Chart, &series, 1, 0, -1, cube); }), 0)
        << "a sample the cube lacks is skipped first";
    EXPECT_EQ(TnTest::ErrorNoOf([&] { designer->SetupDesign(nullptr); }), 8062);
    // A link that was never put on a chart. It has its own number, 8063, apart from 8062 for no
    // link at all.
    TDesignerLink bare;
    EXPECT_EQ(TnTest::ErrorNoOf([&] { designer->SetupDesign(&bare); }), 8063);
    designer->SetDetectionFormat(nullptr);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { designer->DisplayDesign(Link(), true); }), 8061);
    // The format is put back before the samples are taken away, so that 8060 can come from the
    // missing samples alone.
    designer->SetDetectionFormat(Format.get());
    designer->SetSamples(nullptr);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { designer->DisplayDesign(Link(), true); }), 8060);
}

// ---- Tray of the current fluorescence

class TrayChartTest : public CurFluorChartTest {
protected:
    // The tray of the run's three samples on a plate of 8 x 12; S2 at A2, S3 at B2 (position 13).
    TZDTrayCurFluorDesigner* AttachTray(IAcquisitionStore* store = nullptr) {
        auto* designer = Rtl::New<TZDTrayCurFluorDesigner>(Form);
        designer->SetDetectionFormat(Format.get());
        designer->SetAcquisitionStore(store ? store : Store.get());
        // A position counts along the rows from 0: with 12 columns, 13 is row 1 and column 1,
        // which is B2, and 1 is A2. The positions are set before SetSamples, so the designer never
        // sees the old ones.
        Intf<IEMSample> second = Rtl::As<ISampleList>(SampleList)->GetSampleItems(1);
        second->SetPosition(1);
        second->SetPosAsStr("A2");
        Intf<IEMSample> third = Rtl::As<ISampleList>(SampleList)->GetSampleItems(2);
        third->SetPosition(13);
        third->SetPosAsStr("B2");
        designer->SetSamples(Rtl::As<ISampleList>(SampleList).get());
        designer->SetRows(8);
        designer->SetCols(12);
        // Set before the chart is linked, so the first displays are counted too. The tests
        // therefore compare against a count taken at the time and not against a fixed number.
        designer->AfterDisplayDesign = [this](IChartDesigner*, IDesignerLink*) { ++Displays; };
        Chart = LinkedChart(designer);
        Settings()->SetSelectedChannels(Channels({1}));
        designer->DisplayDesign(Link(), true);
        return designer;
    }
    // One acquisition of three samples, every value the same.
    static Intf<IAcquisitionStore> FlatStore(int cycles) {
        Intf<IAcquisitionStore> store(static_cast<IAcquisitionStore*>(Rtl::New<TFloatAcquisitionStore>()));
        // With cycles at 0 the store is initialized but holds no acquisition, which is how the
        // tests get a store without data.
        store->Initialize(3, 6);
        for (int a = 0; a < cycles; ++a) {
            auto* cycle = Rtl::New<TCycle>();
            cycle->CycleNo = 1;
            for (std::uint32_t sample = 0; sample < 3; ++sample) {
                auto* acq = Rtl::New<TFloatFloAcquisition>();
                acq->SampleNo = sample;
                acq->Fluor = 42;
                cycle->AddAcquisition(acq);
            }
            store->AddCycle(cycle, true);
        }
        return store;
    }
    // Gives null unless the chart has exactly one series, the grid of cells. It asks the chart
    // each time, because a redisplay may replace the series.
    ChartKit::TChartSeries* Cells() { return Chart->SeriesCount() == 1 ? Chart->Series(0) : nullptr; }
    int Displays = 0;
};

TEST_F(TrayChartTest, PositionsRowByRowAndTheHintOfB2) {
    TZDTrayCurFluorDesigner* designer = AttachTray();
    EXPECT_EQ(designer->GetChartBarClass(), "TTrayCurFluorChartBar");
    EXPECT_EQ(designer->GetDisplayName(), "Tray current fluorescence");
    EXPECT_EQ(Chart->Title.Text, "Tray current fluorescence");
    EXPECT_EQ(designer->GetChartSettingsClass(), &TChartCurFluorSettings::StaticClass());
    EXPECT_FALSE(designer->GetAllowEditing());
    EXPECT_EQ(designer->GetSampleCount(), 3);
    EXPECT_EQ(designer->GetSampleTitle(2), "S3");
    ChartKit::TChartSeries* cells = Cells();
    ASSERT_TRUE(cells);
    ASSERT_EQ(cells->Kind(), ChartKit::skColorGrid);
    // Every position of the plate has a cell, with or without a sample: 8 rows by 12 columns make
    // 96.
    ASSERT_EQ(cells->Count(), 96);
    EXPECT_EQ(cells->HorizAxis, ChartKit::akTop);
    // Column and row follow from the index by division through 12: 13 gives row 1, column 1, and
    // 95 gives row 7, column 11. The label is the column counted from 1.
    EXPECT_EQ(cells->XValue(13), 1.0);
    EXPECT_EQ(cells->ZValue(13), 1.0);
    EXPECT_EQ(cells->XValue(95), 11.0);
    EXPECT_EQ(cells->ZValue(95), 7.0);
    EXPECT_EQ(cells->XLabel(13), "2");
    // Channel 1 over the run: 0 .. 120 (100 * acquisition + 10 * sample).
    EXPECT_EQ(designer->MinFluor, 0.0);
    // The range covers both acquisitions, although just the first is shown. So the colours keep
    // their meaning when the user steps through the run.
    EXPECT_EQ(designer->MaxFluor, 120.0);
    // Cell 2 shows sample 2 of the store, while S3 sits at position 13. The fluorescence is looked
    // up by the index of the cell and the name in the hint by the position of the sample, and the
    // hint of B2 below shows the difference.
    EXPECT_EQ(cells->YValue(2), 20.0);
    // A position without data: 0 in the series' colour.
    EXPECT_EQ(cells->YValue(3), 0.0);
    EXPECT_EQ(cells->PointColor(3), cells->Color);

    // CalcPos needs the axes laid out for this size. The pixel of column 1 and row 1 is then
    // turned back into a cell, which makes index 13.
    Chart->Layout(640, 400);
    int x = static_cast<int>(Chart->TopAxis().CalcPos(1)), y = static_cast<int>(Chart->LeftAxis().CalcPos(1));
    ChartKit::TChartClickedPart part = Chart->CalcClickedPart(x, y);
    ASSERT_EQ(part.ASeries, cells);
    EXPECT_EQ(part.PointIndex, 13);
    EXPECT_EQ(designer->GetSeriesHint(part),
              "14: S3\r\nPosition: B2\r\nFluorescence: " + uZDutils::ztFormatFloat(0, zdfFluorescence) +
                  "\r\nTemperature: n/a\r\nTime: n/a");
    // S2 at A2 has its data: temperature and time of the chosen acquisition.
    Settings()->SetAcqNumber(1);
    // Row 0 and column 1 give cell 1. Its value in the second acquisition is 100 + 10 = 110, and
    // the stored time of 1000 is shown as 1.
    part = Chart->CalcClickedPart(static_cast<int>(Chart->TopAxis().CalcPos(1)), static_cast<int>(Chart->LeftAxis().CalcPos(0)));
    ASSERT_EQ(part.PointIndex, 1);
    EXPECT_EQ(designer->GetSeriesHint(part),
              "2: S2\r\nPosition: A2\r\nFluorescence: " + uZDutils::ztFormatFloat(110, zdfFluorescence) +
                  "\r\nTemperature: " + uZDutils::ztFormatFloat(60, zdfTemperature) +
                  "\r\nTime: " + uZDutils::ztFormatFloat(1, zdfTime));
    // A cell whose name no sample has: the inherited hint (the untitled series').
    part.PointIndex = 40;
    EXPECT_EQ(designer->GetSeriesHint(part), "");

    // An acquisition beyond the data: the minimum colour.
    designer->SetMinColor(0x0000FF);
    // The run has two acquisitions, so 5 finds none. Cell 2 has a sample in the data and so gets
    // value 0 in the minimum colour; cell 3 has none at all and is left uncoloured.
    Settings()->SetAcqNumber(5);
    EXPECT_EQ(Cells()->YValue(2), 0.0);
    EXPECT_EQ(Cells()->PointColor(2), 0x0000FF);
    EXPECT_EQ(Cells()->PointColor(3), Cells()->Color) << "no data stays in the series' colour";
}

TEST_F(TrayChartTest, ColoursLieBetweenMinColorAndMaxColor) {
    TZDTrayCurFluorDesigner* designer = AttachTray();
    designer->SetMinColor(0x0000FF);
    designer->SetMaxColor(0xFF0000);
    ChartKit::TChartSeries* cells = Cells();
    EXPECT_EQ(cells->PointColor(0), 0x0000FF) << "the lowest value";
    // 10 of 0 .. 120: a twelfth of the way.
    EXPECT_EQ(cells->PointColor(1), (21 << 16) | 234);
    Settings()->SetAcqNumber(1);
    // Sample 2 of acquisition 1 has 120, the top of the range, so the colour must be MaxColor
    // itself with no rounding loss.
    EXPECT_EQ(Cells()->PointColor(2), 0xFF0000) << "the highest value";
    // Bytes round to the nearest, halves to the even one.
    designer->SetMinColor(0);
    designer->MinFluor = 0;
    designer->MaxFluor = 2;
    designer->SetMaxColor(0x000001);
    // The range is set again after each colour change, because a new colour redisplays the tray
    // and so computes the range from the store anew. Without this ValueColor would work with 0 to
    // 120.
    designer->MinFluor = 0;
    designer->MaxFluor = 2;
    // Value 1 lies halfway in 0 to 2. The low byte would be 0.5, which goes to the even 0; with
    // 0x030303 each byte is 1.5 and goes to the even 2.
    EXPECT_EQ(designer->ValueColor(1), 0);
    designer->SetMaxColor(0x030303);
    designer->MinFluor = 0;
    designer->MaxFluor = 2;
    EXPECT_EQ(designer->ValueColor(1), 0x020202);
    EXPECT_EQ(designer->ValueColor(2), 0x030303);
    // The method accepts values within the range alone, ends included; its callers have to deal
    // with anything outside.
    EXPECT_THROW(designer->ValueColor(2.5), Rtl::EAssertionFailed);
    EXPECT_THROW(designer->ValueColor(-0.1), Rtl::EAssertionFailed);
}

TEST_F(TrayChartTest, EqualValuesTakeMinColorAndNoDataGivesZero) {
    Intf<IAcquisitionStore> flat = FlatStore(1);
    TZDTrayCurFluorDesigner* designer = AttachTray(flat.get());
    designer->SetMinColor(0x00FF00);
    designer->SetMaxColor(0xFFFFFF);
    // With both ends at 42 there is no span to divide by, so the place between the colours cannot
    // be computed and MinColor is used for the cells with data.
    EXPECT_EQ(designer->MinFluor, 42.0);
    EXPECT_EQ(designer->MaxFluor, 42.0);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(Cells()->PointColor(p), 0x00FF00) << p;
    Intf<IAcquisitionStore> empty = FlatStore(0);
    designer->SetAcquisitionStore(empty.get());
    // Without any value the range must fall back to 0 and 0, not keep the 42 of the store before.
    // The cells themselves stay, as their number comes from rows and columns.
    EXPECT_EQ(designer->MinFluor, 0.0);
    EXPECT_EQ(designer->MaxFluor, 0.0);
    EXPECT_EQ(Cells()->Count(), 96);
}

TEST_F(TrayChartTest, RowLettersColumnNumbersAndRedisplays) {
    TZDTrayCurFluorDesigner* designer = AttachTray();
    Chart->Layout(640, 400);
    std::vector<std::string> rows, cols;
    for (const auto& label : Chart->LeftAxis().Labels()) rows.push_back(label.second);
    for (const auto& label : Chart->TopAxis().Labels()) cols.push_back(label.second);
    EXPECT_EQ(rows, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H"}));
    ASSERT_EQ(cols.size(), 12u) << "the first row's cells label the columns";
    EXPECT_EQ(cols.front(), "1");
    EXPECT_EQ(cols.back(), "12");
    EXPECT_LT(Chart->LeftAxis().CalcPos(0), Chart->LeftAxis().CalcPos(7)) << "row A at the top";
    // Calls the axis handler as the chart would while drawing: the index goes in through
    // LabelIndex and the text is changed in place. LabelIndex is set back to -1 so that the call
    // leaves no trace on the axis.
    auto label = [&](ChartKit::TChartAxis& axis, int index, std::string text) {
        axis.LabelIndex = index;
        axis.OnGetLabel(axis, 0, text);
        axis.LabelIndex = -1;
        return text;
    };
    // The left axis reads the text as a row number from 0, so 3 becomes D. Text that is no number,
    // or a negative one, is passed through unchanged.
    EXPECT_EQ(label(Chart->LeftAxis(), -1, "3"), "D");
    EXPECT_EQ(label(Chart->LeftAxis(), -1, "x"), "x");
    EXPECT_EQ(label(Chart->LeftAxis(), -1, "-1"), "-1");
    EXPECT_EQ(label(Chart->TopAxis(), 11, "12"), "12");
    // The top axis goes by the index of the label: indexes 0 to 11 are the cells of the first row
    // and name the columns, and later ones would repeat them, so they are blanked.
    EXPECT_EQ(label(Chart->TopAxis(), 12, "1"), "");
    const int before = Displays;
    designer->SetRows(8);
    EXPECT_EQ(Displays, before) << "the same row count does not redisplay";
    designer->SetRows(3);
    EXPECT_EQ(Displays, before + 1);
    // The same text gave D while there were eight rows. With three, row 3 lies past the last one
    // and gets no label, while row 2 is still C.
    EXPECT_EQ(label(Chart->LeftAxis(), -1, "3"), "");
    EXPECT_EQ(label(Chart->LeftAxis(), -1, "2"), "C");
    designer->SetCols(12);
    designer->SetMinColor(designer->GetMinColor());
    designer->SetMaxColor(designer->GetMaxColor());
    // The three setters before this got the values they already had, so the count stands where the
    // change of rows left it.
    EXPECT_EQ(Displays, before + 1);
    designer->SetCols(4);
    EXPECT_EQ(Displays, before + 2);
    // Three rows by four columns: both changes have reached the grid.
    EXPECT_EQ(Cells()->Count(), 12);
    // Without series the labels stay as they are.
    Chart->FreeAllSeries();
    EXPECT_EQ(label(Chart->LeftAxis(), -1, "3"), "3");
}

TEST_F(TrayChartTest, StoreProgramsRunsAndErrors) {
    TZDTrayCurFluorDesigner* designer = AttachTray();
    // The tray takes its count from the store's logical acquisition count, where the bar chart
    // uses CalcMaxAcquisitionCount.
    EXPECT_EQ(Settings()->GetAcquisitionCount(), Store->GetLogicalAcquisitionCount());
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("ChartRunProgramList", nullptr, "");
    auto* programs = dynamic_cast<TChartRunProgramList*>(root->GetObject());
    ASSERT_TRUE(programs);
    programs->GetDetectionFormats()->AddNewFormat("Run format");
    designer->SetPrograms(Rtl::As<IBaseRunProgramList>(root).get());
    EXPECT_EQ(designer->GetDetectionFormat().get(), programs->GetDetectionFormats()->GetDefaultFormat().get());
    designer->SetPrograms(nullptr);
    EXPECT_FALSE(designer->GetDetectionFormat());
    // The designer has been active since LinkedChart, so it already listens for runs.
    EXPECT_EQ(PublishRun(Instr::retStart), 1);
    EXPECT_FALSE(designer->GetAllowSpecialFeatures());
    EXPECT_EQ(PublishRun(Instr::retComplete), 1);
    EXPECT_TRUE(designer->GetAllowSpecialFeatures());

    TFloatCube fluor(1), temp;
    BaseStore::TAcqTimeCube time;
    // The cube has position 0 but no data in it, which is error 8064. Position 1 is beyond it and
    // returns earlier with an empty cell, so there the missing data raise no error.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { designer->DisplayFluorescence(0, 0, Chart, Cells(), 0, 0, -1, fluor, temp, time); }), 8064);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { designer->DisplayFluorescence(0, 0, Chart, Cells(), 1, 0, -1, fluor, temp, time); }), 0)
        << "a position the cube lacks is a cell of 0 first";
    EXPECT_EQ(TnTest::ErrorNoOf([&] { designer->SetupDesign(nullptr); }), 8066);
    TDesignerLink bare;
    EXPECT_EQ(TnTest::ErrorNoOf([&] { designer->SetupDesign(&bare); }), 8067);
    designer->SetSamples(nullptr);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { designer->DisplayDesign(Link(), true); }), 8065);
    designer->SetAcquisitionStore(nullptr);
    // As with the bars, a missing store shows as -1 in the settings and stops the drawing with an
    // assertion, not with one of the numbered errors.
    EXPECT_EQ(Settings()->GetAcquisitionCount(), -1);
    EXPECT_THROW(designer->DisplayDesign(Link(), true), Rtl::EAssertionFailed);
    designer->SetActive(false);
    EXPECT_EQ(PublishRun(Instr::retStart), 0);
}

TEST_F(TrayChartTest, Screenshot) {
    TZDTrayCurFluorDesigner* designer = AttachTray();
    designer->SetMinColor(0x00FF00);
    designer->SetMaxColor(0x0000FF);
    Settings()->SetAcqNumber(1);
    Shot(Chart, "tray.png");
}

// ---- Real-time fluorescence

class RealTimeChartTest : public RunChartTest {
protected:
    void SetUp() override {
        RunChartTest::SetUp();
        Property = Intf<TChartRealTimeFluorProperty>(Rtl::New<TChartRealTimeFluorProperty>());
    }
    // Property is held by the test as well as by the chart. It is let go last, after the form and
    // its chart have been torn down.
    void TearDown() override {
        RunChartTest::TearDown();
        Property = nullptr;
    }
    static Intf<IDetectionFormat> Format(int channels) {
        Intf<IDetectionFormat> format =
            Rtl::As<IDetectionFormat>(intDUDuvModelSvc::ExpModel()->CreateObject("DetectionFormat", nullptr, ""));
        for (int c = 0; c < channels; ++c) Rtl::As<IChannelList>(format)->AddNewChannel("Channel " + std::to_string(c + 1));
        return format;
    }
    // The designer on a chart of the form with a selection list and the real-time property as the chart's own.
    TZDRealTimeFluorDesigner* Attach(int channels) {
        auto* designer = Rtl::New<TZDRealTimeFluorDesigner>(Form);
        // The format is a temporary that ends with this statement, so the designer must keep a
        // reference of its own to draw with it later.
        designer->SetDetectionFormat(Format(channels).get());
        Chart = LinkedChart(designer, [this](TTestChart* chart) {
            // The property and the undo handler are in place before the link is made: the first
            // drawing then already uses the line settings, and the designer finds a handler to
            // keep and call.
            chart->SetAppProperty(Ask<IAppProperty>(Property.get()).get());
            chart->OnUndoZoom = [this] { ++OwnUndo; };
        });
        return designer;
    }
    // k counts from 0, so Item(1) is F2 and Item(6), the last, is F7.
    Intf<IZDSampleProperty> Item(int k) {
        return Rtl::Supports<IZDSampleProperty>(Property->GetProperties()->GetItems(k));
    }
    Intf<TChartRealTimeFluorProperty> Property;
    TTestChart* Chart = nullptr;
    int OwnUndo = 0;
};

TEST_F(RealTimeChartTest, LinesPerChannelAndTemperatureOnTheRightAxis) {
    // Hidden before the chart is linked, so the setting has to be honoured by the first drawing
    // on, with no change event to help.
    Item(1)->GetLineInfo()->SetVisible(false);
    TZDRealTimeFluorDesigner* designer = Attach(4);
    ASSERT_EQ(Chart->SeriesCount(), 5);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Chart->Series(c)->Title, "Channel " + std::to_string(c + 1));
    EXPECT_EQ(Chart->Series(4)->Title, "Temp");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Chart->Series(i)->Count(), 0) << "an empty buffer draws empty lines";
    EXPECT_FALSE(Chart->BottomAxis().Automatic);
    EXPECT_EQ(Chart->BottomAxis().Minimum, 0.0);
    // With no data the time axis shows a fixed window of 200 seconds starting at 0.
    EXPECT_EQ(Chart->BottomAxis().Maximum, 200.0);

    designer->AddSample(10, 60, {1, 2, 3, 4});
    // Short of two channels: those lines get no point from it, the temperature line does.
    designer->AddSample(20, 72, {5, 6});
    // A new sample goes into the buffer and is drawn with the pending work, so the series are
    // compared after the pump. Several samples can thus share one redraw.
    Pump();
    ASSERT_EQ(Chart->SeriesCount(), 5);
    EXPECT_EQ(Chart->Series(0)->YValues(), (std::vector<double>{1, 5}));
    EXPECT_EQ(Chart->Series(0)->XValues(), (std::vector<double>{10, 20}));
    EXPECT_EQ(Chart->Series(2)->YValues(), (std::vector<double>{3}));
    EXPECT_EQ(Chart->Series(3)->YValues(), (std::vector<double>{4}));
    EXPECT_EQ(Chart->Series(4)->YValues(), (std::vector<double>{60, 72}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Chart->Series(i)->VertAxis, ChartKit::akLeft) << i;
    // The temperature comes after the four channels as series 4 and has an axis of its own, since
    // its numbers have nothing to do with those of the fluorescence.
    EXPECT_EQ(Chart->Series(4)->VertAxis, ChartKit::akRight);
    EXPECT_FALSE(Chart->Series(1)->Visible) << "F2 hidden";
    EXPECT_TRUE(Chart->Series(0)->Visible);
    EXPECT_TRUE(Chart->Series(4)->Visible);
    EXPECT_EQ(Chart->Series(1)->Color, 0x00FF00);
    EXPECT_EQ(Chart->Series(4)->Color, 0x0000FF) << "the temperature line is F7's";

    EXPECT_EQ(Chart->Title.Text, "Real Time Fluorescence");
    EXPECT_EQ(Chart->LeftAxis().Title.Text, "Fluorescence");
    EXPECT_EQ(Chart->BottomAxis().Title.Text, "Time (Seconds)");
    const ChartKit::TChartAxis& right = Chart->RightAxis();
    // The literal is split before the C because a hex escape takes in every hex digit that
    // follows; unsplit, the C would become part of it.
    EXPECT_EQ(right.Title.Text, "Temperature (\xC2\xB0""C)");
    EXPECT_TRUE(right.Visible);
    EXPECT_EQ(right.StartPosition, 6);
    EXPECT_EQ(right.EndPosition, 94);
    EXPECT_TRUE(Chart->Legend.Visible);
    EXPECT_TRUE(Chart->Legend.CheckBoxes);

    designer->ClearData();
    EXPECT_EQ(designer->SampleCount(), 0);
}

TEST_F(RealTimeChartTest, TheLegendFollowsTheUserLineSelection) {
    // Leaves F1 as the one visible item. With two channels the chart has the lines F1, F2 and,
    // through F7, the temperature, of which one is shown.
    for (int k = 1; k < 7; ++k) Item(k)->GetLineInfo()->SetVisible(false);
    TZDRealTimeFluorDesigner* designer = Attach(2);
    ASSERT_EQ(Chart->SeriesCount(), 3);
    // Switched off by hand as a marker: a set-up while user selection is allowed would switch it
    // on again. It stays off, so the setter returned early for an equal value.
    Chart->Legend.CheckBoxes = false;
    designer->SetAllowUserLineSelection(true);
    EXPECT_FALSE(Chart->Legend.CheckBoxes) << "the same value sets nothing up";
    designer->SetAllowUserLineSelection(false);
    EXPECT_FALSE(designer->GetAllowUserLineSelection());
    EXPECT_FALSE(Chart->Legend.CheckBoxes);
    EXPECT_FALSE(Chart->Legend.Visible) << "one active series, no user selection";
    // Makes the temperature line visible beside F1, which gives the two active series the legend
    // needs when the user may not choose lines.
    Item(6)->GetLineInfo()->SetVisible(true);
    designer->SetupDesign(Link());
    designer->DisplayDesign(Link(), true);
    // Set up once more after the display, so that the legend is decided from the visibility that
    // DisplayDesign has just given the series.
    designer->SetupDesign(Link());
    EXPECT_TRUE(Chart->Legend.Visible) << "two active series";
    designer->SetAllowUserLineSelection(true);
    EXPECT_TRUE(Chart->Legend.CheckBoxes);
}

TEST_F(RealTimeChartTest, SevenChannelsShareTheLastItemWithTheTemperature) {
    TZDRealTimeFluorDesigner* designer = Attach(8);
    Intf<IAppProperty> app = Ask<IAppProperty>(Property.get());
    struct TCase {
        std::int32_t Line;
        std::int32_t Item; // -1: none
    };
    const TCase cases[] = {{0, 0}, {5, 5}, {6, 6}, {7, -1}, {8, 6}, {9, -1}};
    for (const TCase& c : cases) {
        Intf<IChartLineProperty> line;
        designer->GetLineSettings(Link(), c.Line, line, app.get());
        if (c.Item < 0)
            EXPECT_FALSE(line) << c.Line;
        else
            EXPECT_EQ(line.get(), Item(c.Item)->GetLineInfo().get()) << c.Line;
    }
    Intf<IChartLineProperty> none;
    designer->GetLineSettings(Link(), 0, none, nullptr);
    EXPECT_FALSE(none) << "no real-time property, no settings";
    TSeriesInfo info;
    // A mark set beforehand: GetSeriesSettings fills in colour and the like but must not touch the
    // point style.
    info.PointStyle = 4;
    EXPECT_TRUE(designer->GetSeriesSettings(Link(), 2, info));
    EXPECT_EQ(info.Color, 0xFF00FF);
    EXPECT_EQ(info.PointStyle, 4) << "the point style is left alone";
    // A line without an item gives false, so the caller knows that info was not filled from the
    // settings.
    EXPECT_FALSE(designer->GetSeriesSettings(Link(), 7, info));
}

TEST_F(RealTimeChartTest, UndoingAZoomShowsTheLast200Seconds) {
    TZDRealTimeFluorDesigner* designer = Attach(1);
    Chart->UndoZoom();
    EXPECT_EQ(Chart->BottomAxis().Maximum, 200.0) << "no data: the window stays";
    EXPECT_EQ(OwnUndo, 1) << "the chart's own handler still runs";
    designer->AddSample(100, 60, {1});
    designer->AddSample(250, 60, {2});
    Pump();
    Chart->UndoZoom();
    EXPECT_FALSE(Chart->BottomAxis().Automatic);
    // The last time is 250, so the window of 200 seconds begins at 50. The end has moved past the
    // old 200 because data lie beyond it.
    EXPECT_EQ(Chart->BottomAxis().Minimum, 50.0);
    EXPECT_EQ(Chart->BottomAxis().Maximum, 250.0);
    EXPECT_EQ(OwnUndo, 2);
    // Data below the window's end leave it.
    designer->AddSample(240, 60, {3});
    // The window is widened by hand to 400, which is past the newest data, so the undo finds no
    // reason to move it.
    Chart->BottomAxis().Maximum = 400;
    Chart->UndoZoom();
    EXPECT_EQ(Chart->BottomAxis().Maximum, 400.0);
    // Removing the link makes the designer give back the handler it had taken over. SpareEvent,
    // where the chart's own one was kept meanwhile, must be empty afterwards. The count of 4 is
    // one for each UndoZoom in this test, so the handler ran once per call and not twice.
    Chart->DesignerLinks().Delete(0);
    EXPECT_TRUE(Chart->OnUndoZoom);
    EXPECT_FALSE(Chart->SpareEvent);
    Chart->UndoZoom();
    EXPECT_EQ(OwnUndo, 4) << "the chart's own handler is back";
}

TEST_F(RealTimeChartTest, ThePropertyHasSevenStyledLines) {
    struct TCase {
        const char* Name;
        std::int32_t Color;
    };
    // The order is that of the items. F7, the last, is also the colour of the temperature line in
    // the drawing tests.
    const TCase cases[] = {{"F1", 0x000000}, {"F2", 0x00FF00}, {"F3", 0xFF00FF}, {"F4", 0xFFFF00},
                           {"F5", 0x808080}, {"F6", 0xF0CAA6}, {"F7", 0x0000FF}};
    ASSERT_EQ(Property->GetProperties()->GetCount(), 7);
    for (int k = 0; k < 7; ++k) {
        Intf<IZDSampleProperty> item = Item(k);
        EXPECT_EQ(Rtl::Supports<IEMNamedObject>(item)->GetName(), cases[k].Name);
        EXPECT_EQ(item->GetLineInfo()->GetColor(), cases[k].Color) << cases[k].Name;
        EXPECT_EQ(item->GetLineInfo()->GetStyle(), psSolid);
        EXPECT_EQ(item->GetLineInfo()->GetWidth(), 1);
        EXPECT_TRUE(item->GetLineInfo()->GetVisible());
        EXPECT_EQ(item->GetPointStyle(), psNothing);
    }
    // A line setting of one item and the point style of another are changed, so the reset has to
    // go through the items and cover both kinds of value.
    Item(3)->GetLineInfo()->SetWidth(4);
    Item(6)->SetPointStyle(psStar);
    TChangeLog log;
    Property->AddModifiedHandler(LogOf(&log));
    Property->ApplyDefaults(true);
    EXPECT_EQ(Item(3)->GetLineInfo()->GetWidth(), 1);
    EXPECT_EQ(Item(6)->GetPointStyle(), psNothing);
    ASSERT_FALSE(log.Names.empty());
    EXPECT_EQ(log.Names.back(), "");
    Property->RemoveModifiedHandler(LogOf(&log));

    Rtl::TClass registered = nullptr;
    for (std::int32_t i = 0; i < ChartRegistry()->GetChartCount(); ++i) {
        Rtl::TGUID iid{};
        ChartRegistry()->GetChartPropertyGUIDAt(i, iid);
        if (iid == IChartRealTimeFluorProperty::IID) registered = ChartRegistry()->GetChartPropertyClassAt(i);
    }
    EXPECT_EQ(registered, &TChartRealTimeFluorProperty::StaticClass());

    Property->SetName("RealTime");
    Item(2)->GetLineInfo()->SetColor(0x102030);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(Ask<BaseRuntime::IQblStreamable>(Property.get()).get(),
                                                                 true, true, true, 1);
    EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, "realtimefluor.golden.xml")));
    // The reader makes a new property, which comes with its seven items. The stored ones must be
    // read into these; were they appended, the count would be 14.
    Intf<Rtl::IInterface> read = BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true);
    auto* back =
        dynamic_cast<TChartRealTimeFluorProperty*>(Rtl::Supports<BaseRuntime::IQblStreamable>(read)->GetAsObject());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetProperties()->GetCount(), 7) << "read into the items it has";
    EXPECT_EQ(Rtl::Supports<IZDSampleProperty>(back->GetProperties()->GetItems(2))->GetLineInfo()->GetColor(), 0x102030);
}

TEST_F(RealTimeChartTest, Screenshot) {
    TZDRealTimeFluorDesigner* designer = Attach(4);
    for (int t = 0; t <= 300; t += 3) {
        // Time within a cycle of 60 seconds, from which the next line makes three steps of 20
        // seconds each: 95, 60 and 72 degrees.
        const double cycle = std::fmod(t, 60.0);
        const double temperature = cycle < 20 ? 95 : cycle < 40 ? 60 : 72;
        std::vector<double> values;
        // An S-shaped curve over a base of 200, with its middle at 150 seconds and a height that
        // grows with the channel. At t = 150 the first channel stands at 1000 / 2 + 200 = 700.
        for (int c = 0; c < 4; ++c) values.push_back(1000 * (c + 1) / (1 + std::exp(-(t - 150.0) / 30)) + 200);
        designer->AddSample(t, temperature, values);
    }
    Chart->UndoZoom();
    Pump();
    // The last sample is at 300 seconds, so the window of 200 begins at 100.
    EXPECT_EQ(Chart->BottomAxis().Minimum, 100.0);
    Shot(Chart, "realtimefluor.png");
}

} // namespace RunChartTests
