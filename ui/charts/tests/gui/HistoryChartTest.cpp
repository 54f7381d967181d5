// The designers of the chart family and the history charts, drawn offscreen from real model objects: samples in
// a sample list source, sample information, run programs, an acquisition store and provider filled from the
// demonstration tables, a temperature log, and an external colour compensation. Screenshots stay in the build
// folder (screenshots/charts).

#include "ui/charts/impColorCompChart.h"
#include "ui/charts/impDemoLegacyData.h"
#include "ui/charts/impFluorHistChart.h"
#include "ui/charts/impTempHistChart.h"
#include "ui/charts/impZDChartBaseProperties.h"
#include "ui/charts/uDemoData.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/impDUDuvModelSvc.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/intColorCompAlgorithms.h"
#include "model/samples/intMatLabService.h"
#include "model/samples/intZDAlgorithm.h"
#include "model/samples/testsupport/SampleTable.h"
#include "model/uZDutils.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace HistoryChartTests {

using namespace BaseViews;
using namespace BaseModel;
using Rtl::Intf;

// A concrete chart for the fixture. The empty override skips the creation of the select and zoom
// buttons; everything else is inherited, so the tests exercise the real base chart.
class TTestChart : public TBaseDesignedChart {
    TN_CLASS(TTestChart, TBaseDesignedChart)
public:
    using TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

// The user's preferred axis of fluorescence histories, as the instrument's charts would register it.
class TTestFluorHxProperty : public TChartBaseProperty, public IChartFluorHxProperty {
    TN_CLASS(TTestFluorHxProperty, TChartBaseProperty, IChartFluorHxProperty)
    TN_APPPROPERTY_FORWARDS(TChartBaseProperty)
public:
    TFluorHxAxis GetXaxis() override { return FAxis; }
    // The value goes through Change together with the property's name instead of being assigned
    // directly. The default-axis test relies on this: it sets a new axis on a preference already
    // given to the chart and, after Pump, expects the settings to have followed.
    void SetXaxis(TFluorHxAxis value) override { Change(FAxis, value, "Xaxis"); }
    // Starts at cycles while fresh history settings start at time, so handing this preference to a
    // chart makes a difference that a test can see.
    TFluorHxAxis FAxis = fhxCycles;
};

// The temperature line and acquisition styles of the user.
class TTestTempHxProperty : public TChartBaseProperty, public IChartTempHxProperty {
    TN_CLASS(TTestTempHxProperty, TChartBaseProperty, IChartTempHxProperty)
    TN_APPPROPERTY_FORWARDS(TChartBaseProperty)
public:
    // The preferences test reads these very values back from the drawn series: pen width 5, colour
    // 0x0000FF, hidden acquisitions and diamond marks. Changing one here means changing the
    // expectation there.
    TTestTempHxProperty() {
        FLine = Intf<IChartLineProperty>(Rtl::New<TChartLineProperty>());
        FPoints = Intf<IChartPointProperty>(Rtl::New<TChartPointProperty>());
        FLine->SetWidth(5);
        FLine->SetColor(0x0000FF);
        FPoints->SetVisible(false);
        FPoints->SetPointStyle(psDiamond);
    }
    Intf<IChartPointProperty> GetAcquisitionSettings() override { return FPoints; }
    Intf<IChartLineProperty> GetTemperatureSettings() override { return FLine; }
    void SetAcquisitionSettings(IChartPointProperty* value) override { FPoints = Intf<IChartPointProperty>(value); }
    void SetTemperatureSettings(IChartLineProperty* value) override { FLine = Intf<IChartLineProperty>(value); }

private:
    Intf<IChartLineProperty> FLine;
    Intf<IChartPointProperty> FPoints;
};

// The chart bar of fluorescence histories; it records the axis changes it is told of.
class TFluorHistChartBar : public TZDChartBarFrame, public IFluorHistChartBar {
    TN_CLASS(TFluorHistChartBar, TZDChartBarFrame, IFluorHistChartBar)
    TN_FORWARD_IINTERFACE(TZDChartBarFrame)
public:
    using TZDChartBarFrame::TZDChartBarFrame;
    // Appends one (old, new) pair per call, so a test can check how often the axis change was
    // reported as well as between which axes.
    void AxisTypeChanged(TFluorHxAxis oldValue, TFluorHxAxis newValue) override { Changes.emplace_back(oldValue, newValue); }
    std::vector<std::pair<TFluorHxAxis, TFluorHxAxis>> Changes;
};
class TTempHistChartBar : public TZDChartBarFrame {
    TN_CLASS(TTempHistChartBar, TZDChartBarFrame)
public:
    using TZDChartBarFrame::TZDChartBarFrame;
};

// The constructor registers both bar classes. The constant below is built during static
// initialization, before gtest runs a test, so the classes are known by the time a chart is asked
// to show its bar.
struct TRegistrations {
    TRegistrations() {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TFluorHistChartBar>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TTempHistChartBar>());
    }
};
const TRegistrations Registrations;

// A run program of the tests: its analysis mode, cycles and acquisitions.
class TTestRunProgram : public TEMNamedObject, public IEMRunProgram {
    TN_CLASS(TTestRunProgram, TEMNamedObject, IEMRunProgram)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    Intf<IEMRunSegment> CreateSegment() override { return nullptr; }
    std::string GetAnalysisMode() override { return Mode; }
    std::int32_t GetCycles() override { return Cycles; }
    std::string GetDescription() override { return Description; }
    bool GetHasAcquisitions() override { return true; }
    Intf<IEMRunSegmentList> GetSegments() override { return nullptr; }
    bool GetUseContinuousInQuants() override { return false; }
    std::uint32_t GetValidAcquisitionModes() override { return 0; }
    Rtl::TStrings* GetValidAcquisitionModeStrings() override { return nullptr; }
    bool IsValidAcquisitionMode(TATAcquisitionMode) override { return true; }
    void SetAnalysisMode(const std::string& value) override { Mode = value; }
    void SetCycles(std::int32_t value) override { Cycles = value; }
    void SetUseContinuousInQuants(bool) override {}
    std::string Mode = "None";
    std::int32_t Cycles = 1;
    std::string Description;
};

// A run's program list: a model list of programs with the run's detection format.
class TTestRunProgramList : public TEMList, public IBaseRunProgramList {
    TN_CLASS(TTestRunProgramList, TEMList, IBaseRunProgramList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    // The call names TEMList explicitly. Without the qualifier the override would call itself
    // without end.
    std::int32_t GetCount() override { return TEMList::GetCount(); }
    Intf<IDetectionFormat> GetDetectionFormat() override { return Format; }
    Intf<IEMContainer> GetContainer() override { return nullptr; }
    // Filled in by the test. The designer is expected to hand out this same object as its
    // detection format while the list is set, and none once the list is taken away.
    Intf<IDetectionFormat> Format;
};

// Five passes give work that is posted during one pass the chance to run in a later one. The
// number is a fixed bound, not a wait until the queue is empty.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// Runs f and returns the error number it raised, or 0 if it returned normally. In the latter case
// message keeps its old content, so a caller reusing one string must check the number too.
// Exceptions of other types pass through and fail the test.
std::int32_t ErrorNoOf(const std::function<void()>& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const BaseRuntime::ENelkoException& e) {
        if (message) *message = e.Message();
        return e.ErrorNo();
    }
    return 0;
}

// One reading of every sample and channel: fluorescence base + channel + 10 * sample (or the given value).
struct TReading {
    // Milliseconds. The charts show seconds, so a reading at 5000 is expected at x = 5.0.
    std::uint32_t Time;
    double Temp;
    // Called with zero-based sample and channel numbers; AddCycle stores the result as it is and
    // adds nothing to it.
    std::function<double(std::int32_t sample, std::int32_t channel)> Fluor;
};
// Builds one cycle holding samples × 6 acquisitions, sample by sample, which share the reading's
// time and temperature and differ in fluorescence. Callers count programs from 0 but cycles from
// 1. Two samples give 12 acquisitions per cycle.
void AddCycle(IAcquisitionStore* store, std::uint32_t program, std::uint32_t cycleNo, const TReading& r,
              std::int32_t samples) {
    auto* cycle = Rtl::New<TCycle>();
    cycle->ProgramNo = program;
    cycle->SegmentNo = 1;
    cycle->CycleNo = cycleNo;
    for (std::int32_t s = 0; s < samples; ++s)
        for (std::int32_t c = 0; c < 6; ++c) {
            auto* acq = Rtl::New<TFloatFloAcquisition>();
            acq->SampleNo = static_cast<std::uint32_t>(s);
            acq->Channel = static_cast<std::uint32_t>(c);
            acq->Time = r.Time;
            acq->Temperature = r.Temp;
            acq->Fluor = r.Fluor(s, c);
            cycle->AddAcquisition(acq);
        }
    // The cycle and its acquisitions are plain pointers that are handed on here and not freed by
    // this helper.
    store->AddCycle(cycle, true);
}

std::vector<double> Xs(ChartKit::TChartSeries* s) { return s->XValues(); }

class HistoryChartTest : public ::testing::Test {
protected:
    // The schema is loaded before the experiment model, and AfterLoad runs once both are in. Only
    // then are model objects created. If the service is missing, the assertion ends SetUp and
    // gtest skips the test body.
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        // Both properties are registered under their chart names before a test calls Preferences,
        // which depends on the registry for its children. TearDown takes them out again so that
        // the next test registers afresh.
        ChartRegistry()->RegisterChartProperty(FluorHxChartName, &TTestFluorHxProperty::StaticClass(),
                                               IChartFluorHxProperty::IID);
        ChartRegistry()->RegisterChartProperty(TempHxChartName, &TTestTempHxProperty::StaticClass(),
                                               IChartTempHxProperty::IID);
        Format = Rtl::As<IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, ""));
        // Each channel gets its own pair of wavelengths: channel 0 has 470/510 and channel 5 has
        // 620/660. The colour compensation test depends on this, because channels are matched
        // there by their filters.
        for (int c = 0; c < 6; ++c) {
            Intf<IChannel> channel = Rtl::As<IChannelList>(Format)->AddNewChannel("Channel " + std::to_string(c + 1));
            channel->SetExcitationWL(470 + 30 * c);
            channel->SetEmissionWL(510 + 30 * c);
        }
        // The form is passed as owner to the selection list, designers, charts and list sources
        // made later, and TearDown frees just the form. Tests therefore hold plain pointers to
        // those components and must not free them.
        Form = Rtl::New<UiKit::TForm>();
        Form->SetName("ChartForm");
        Form->SetBounds(0, 0, 640, 400);
        Selections = Rtl::New<TSelectionList>(Form);
        // The name is needed because the designer link in Attach refers to the list by this text.
        Selections->SetName("Selections1");
    }
    void TearDown() override {
        // Form is still null if SetUp stopped at its assertion, since gtest calls TearDown even
        // then. The components go first, then Pump runs what is left in the queue, and only after
        // that are the registrations and the model service given up.
        if (Form) Form->Free();
        Pump();
        ChartRegistry()->UnregisterChartProperty(FluorHxChartName);
        ChartRegistry()->UnregisterChartProperty(TempHxChartName);
        Format = nullptr;
        Service = nullptr;
    }

    // The chart with one link to the designer, current and drawn.
    template <class D>
    D* Attach() {
        // Builds the whole drawing chain for designer type D and returns the designer, which the
        // form owns. Each test calls it before using Chart, Link, Settings or Series, because
        // Chart is null until then.
        auto* designer = Rtl::New<D>(Form);
        designer->SetName("Designer1");
        Chart = Rtl::New<TTestChart>(Form);
        Chart->SetName("Chart1");
        Chart->SetParent(Form);
        Chart->SetBounds(0, 0, 640, 400);
        // The link holds component names, not pointers. The chart stays in its loading state while
        // the names are filled in, and Loaded is called once both are set; the designer and the
        // selection list already exist under those names by then.
        Chart->Loading = true;
        TDesignerLink* link = Chart->DesignerLinks().Add();
        link->Designer_ = "Designer1";
        link->Selections_ = "Selections1";
        Chart->Loaded();
        // The designer is active before the link becomes the current one, and Pump then lets
        // posted work finish, so a test starts with a settled chart.
        designer->SetActive(true);
        Chart->SetLinkIndex(0);
        Pump();
        return designer;
    }
    IDesignerLink* Link() { return Chart->DesignerLinks().Items(0); }
    Intf<IChartSettings> Settings() { return Link()->GetSettings(); }
    Intf<IFluorHistSettings> FluorSettings() { return Rtl::As<IFluorHistSettings>(Settings()); }
    // Draws at once through the link's designer instead of posting a refresh, so series can be
    // read on the next line without a Pump.
    void Redraw() {
        Link()->GetDesigner()->DisplayDesign(Link(), true);
    }
    ChartKit::TChartSeries* Series(int i) { return Chart->Series(i); }

    // A sample list of the model in a list source: sample i at position positions[i], well "A<i+1>".
    TEMListObjectSource* Samples(const std::vector<std::int32_t>& positions) {
        // Builds real model samples, so titles and positions come from the model's own rules. The
        // position is set separately from the well name, which lets a test use values such as 13
        // or -1 that the well name would not give.
        Intf<IEMList> list = Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, ""));
        for (std::size_t i = 0; i < positions.size(); ++i) {
            Intf<IEMSample> s =
                Rtl::Supports<IEMSample>(Service->CreateObject("EMSample", nullptr, "Sample " + std::to_string(i + 1)));
            s->SetPosAsStr("A" + std::to_string(i + 1));
            list->Add(Rtl::Supports<IEMRoot>(s).get(), true);
            // After the list placed it: a list gives a sample without a position the next free one.
            s->SetPosition(positions[i]);
        }
        auto* source = Rtl::New<TEMListObjectSource>(Form);
        source->SetActive(true);
        source->SetEMList(list.get());
        // The fixture keeps a reference of its own, so the list outlives this method whatever the
        // source holds. The references go when the fixture object is destroyed, after the form has
        // been freed.
        KeptLists.push_back(list);
        return source;
    }
    // Gives consecutive positions from 0: SamplesUpTo(3) yields positions 0, 1, 2 and wells A1,
    // A2, A3.
    TEMListObjectSource* SamplesUpTo(std::int32_t n) {
        std::vector<std::int32_t> p;
        for (std::int32_t i = 0; i < n; ++i) p.push_back(i);
        return Samples(p);
    }
    // An acquisition store filled from the demonstration tables.
    Intf<IAcquisitionStore> DemoStore() {
        Intf<IAcquisitionStore> store(static_cast<IAcquisitionStore*>(Rtl::New<TFloatAcquisitionStore>()));
        Intf<ILegacyData> demo(Rtl::New<TDemoLegacyData>());
        store->LoadLegacyData(demo.get());
        return store;
    }
    // The 6 must agree with the channel loop in AddCycle, and samples with the count passed to it,
    // so that every acquisition has its place in the store.
    Intf<IAcquisitionStore> EmptyStore(std::int32_t samples) {
        Intf<IAcquisitionStore> store(static_cast<IAcquisitionStore*>(Rtl::New<TFloatAcquisitionStore>()));
        store->Initialize(samples, 6);
        return store;
    }
    static Intf<IAcquisitionProvider> ProviderOf(IAcquisitionStore* store) {
        Intf<IAcquisitionProvider> provider(Rtl::New<TAcquisitionProvider>());
        provider->SetAcquisitionStore(store);
        return provider;
    }
    // The temperature log of the demonstration run.
    static Intf<IEMTemperatureLog> DemoLog() {
        Intf<IEMTemperatureLog> log(Rtl::New<TEMTemperatureLog>());
        // The table is flat, with time and temperature alternating: entry 3 takes its time from
        // element 6 and its temperature from element 7.
        for (std::int32_t i = 0; i < demoTempCount; ++i)
            log->Add(static_cast<std::uint32_t>(demoTempInfo[2 * i]), demoTempInfo[2 * i + 1]);
        return log;
    }
    // The user's chart preferences with one child per registered chart property.
    Intf<TChartProperty> Preferences() {
        // The caller has to keep the returned reference while the chart uses it. Tests that pass
        // it to SetAppProperty set the chart back to null before their reference ends, because the
        // chart lives on until TearDown.
        Intf<TChartProperty> prefs(Rtl::New<TChartProperty>());
        prefs->SetName("Chart1");
        return prefs;
    }
    // Saves what the chart widget renders, below the working directory, replacing an earlier
    // picture of the same name. Failed checks are reported without ending the test. The picture is
    // measured in device pixels, so a width of 640 also presumes a display scale of 1.
    void Shot(const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "charts";
        std::filesystem::create_directories(folder);
        Form->Show();
        QImage image = Chart->Widget()->grab().toImage();
        EXPECT_EQ(image.width(), 640);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    }

    // Declared first and therefore destroyed last: the interface references below, KeptLists among
    // them, are released while the loaded modules still exist.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<IDetectionFormat> Format;
    std::vector<Intf<IEMList>> KeptLists;
    UiKit::TForm* Form = nullptr;
    TSelectionList* Selections = nullptr;
    TTestChart* Chart = nullptr;
};

// ---- Designers

class TTestLines : public TLineChartDesigner {
    TN_CLASS(TTestLines, TLineChartDesigner)
public:
    using TLineChartDesigner::TLineChartDesigner;
    using TLineChartDesigner::DoDisplayDesign;
};
// Opens up the axis label handler as well, so that its text shortening can be checked without
// laying out an axis.
class TTestBars : public TChartBaseBarDesigner {
    TN_CLASS(TTestBars, TChartBaseBarDesigner)
public:
    using TChartBaseBarDesigner::TChartBaseBarDesigner;
    using TChartBaseBarDesigner::DoDisplayDesign;
    using TChartBaseBarDesigner::handleCustomAxisLabel;
};
class TTestPoints : public TPointsDesigner {
    TN_CLASS(TTestPoints, TPointsDesigner)
public:
    using TPointsDesigner::TPointsDesigner;
};
class TTestLinesAndPoints : public TLineAndPointsDesigner {
    TN_CLASS(TTestLinesAndPoints, TLineAndPointsDesigner)
public:
    using TLineAndPointsDesigner::TLineAndPointsDesigner;
};

TEST_F(HistoryChartTest, ASampleDesignerWithoutListDrawsNothingAndNamesRowsByWellAndName) {
    // With no sample list the designer is usable but empty: it has no rows and no series, and
    // editing is off while selection stays allowed.
    auto* designer = Attach<TSampleObjListAwareDesigner>();
    EXPECT_EQ(designer->GetSampleCount(), 0);
    EXPECT_EQ(Settings()->GetXSelectionListSize(), 0);
    EXPECT_EQ(Chart->SeriesCount(), 0);
    EXPECT_FALSE(designer->GetAllowEditing());
    EXPECT_TRUE(designer->GetAllowSelection());
    // Setting the list redraws and refills the selection list right away, which is why the checks
    // below need no Pump.
    designer->SetSampleObjectList(SamplesUpTo(3));
    EXPECT_TRUE(designer->GetAllowEditing());
    EXPECT_EQ(Settings()->GetXSelectionListSize(), 3);
    EXPECT_EQ(Selections->GetXItemCount(), 3);
    ASSERT_EQ(Chart->SeriesCount(), 3);
    EXPECT_EQ(Series(1)->Title, "A2: Sample 2");
    EXPECT_EQ(designer->GetSampleTitle(2), "Sample 3");
    // Row 7 is beyond the three samples. The line name answers with a placeholder and the sample
    // title with an empty text; neither raises.
    EXPECT_EQ(designer->GetLineName(Link(), 7), "(unknown)");
    EXPECT_EQ(designer->GetSampleTitle(7), "");
    ChartKit::TChartClickedPart part;
    part.ASeries = Series(2);
    EXPECT_EQ(designer->PartToIndex(part), 2);
}

TEST_F(HistoryChartTest, SampleInformationStylesTheLinesAcrossThePlateRepeat) {
    Intf<SampleTableSupport::TInfoExperiment> experiment(Rtl::New<SampleTableSupport::TInfoExperiment>());
    experiment->Format = Format;
    // The table has 12 entries, fewer than the positions used below, so the lookup has to wrap.
    experiment->Table = SampleTableSupport::MakeTable(Service.get(), experiment.get(), 12);
    Intf<ISampleInfo> entry = experiment->Table->GetSampleInfo(1);
    Rtl::As<ISampleColorProperty>(entry->PropertyByType("Color", -1))->SetColor(0x123456);
    Rtl::As<ISampleWidthProperty>(entry->PropertyByType("Width", -1))->SetWidth(3);
    Rtl::As<ISamplePointStyleProperty>(entry->PropertyByType("Point Style", -1))->SetStyle(psStar);
    auto* designer = Attach<TSampleObjListAwareDesigner>();
    // Position 13 lands on entry 1, since 13 mod 12 = 1, which is the entry styled above. Position
    // -1 has no entry at all and makes the second sample the case without sample information.
    designer->SetSampleObjectList(Samples({13, -1, 2}));
    designer->SetSampleInfo(experiment->Table.get());
    TSeriesInfo info;
    ASSERT_TRUE(designer->GetSeriesSettings(Link(), 0, info)) << "position 13 of a 12-entry table";
    EXPECT_EQ(info.Color, 0x123456);
    EXPECT_EQ(info.LineWidth, 3);
    EXPECT_EQ(info.PointStyle, ChartKit::ptStar);
    EXPECT_EQ(Series(0)->Color, 0x123456) << "the drawn line carries the entry's style";
    EXPECT_EQ(Series(0)->Pen.Width, 3);
    // A negative position keeps what the decorators say, or nothing without them.
    TSeriesInfo none;
    EXPECT_FALSE(designer->GetSeriesSettings(Link(), 1, none));
    designer->SetSampleDecorators(Intf<ISampleDecorationAware>(Rtl::New<TDefaultColorsSampleColor>()).get());
    TSeriesInfo decorated;
    EXPECT_TRUE(designer->GetSeriesSettings(Link(), 1, decorated));
    // The decorators are asked by row, not by position: row 1 gets DefaultColors[1] although its
    // position is -1, an index they would refuse.
    EXPECT_EQ(decorated.Color, DefaultColors[1]);
    EXPECT_EQ(decorated.PointStyle, 9);
    // The experiment holds the table, and the table was made with a pointer to the experiment. The
    // references are dropped by hand while the experiment is still alive.
    experiment->Table = nullptr;
    experiment->Format = nullptr;
}

TEST_F(HistoryChartTest, SelectionKindsDecideWhatIsShownAndWhatIsRedrawn) {
    auto* designer = Attach<TSampleObjListAwareDesigner>();
    TEMListObjectSource* source = SamplesUpTo(4);
    designer->SetSampleObjectList(source);
    ASSERT_EQ(Chart->SeriesCount(), 4);
    Selections->SetXItemSelected(1, false);
    EXPECT_FALSE(Series(1)->Visible) << "an X selection shows or hides its series";
    EXPECT_TRUE(Series(2)->Visible);
    // Both series are set against what the selection list says: row 1 is deselected but shown, row
    // 3 selected but hidden. If the next source event did not re-apply the list, these wrong
    // states would remain.
    Series(1)->Visible = true;
    Series(3)->Visible = false;
    // Empties the queue first, so that HasMessage below tells just what the following
    // SourceChanged call has posted.
    Pump();
    // A moved cursor is handled at once and posts nothing, whereas a changed value posts a delayed
    // refresh. The two message checks tell these paths apart.
    source->SourceChanged(nullptr, ViewKit::sckCursorMoved, 0, 0);
    EXPECT_FALSE(Series(1)->Visible) << "a selection change of the source re-applies the list";
    EXPECT_TRUE(Series(3)->Visible);
    EXPECT_FALSE(Core::HasMessage(Chart->Handle(), TBaseDesignedChart::WM_DELAYED_REFRESH));
    source->SourceChanged(nullptr, ViewKit::sckValue, 0, 0);
    EXPECT_TRUE(Core::HasMessage(Chart->Handle(), TBaseDesignedChart::WM_DELAYED_REFRESH)) << "other changes refresh";
    Pump();
    Selections->SelectAll(sdX);
    Pump();
    EXPECT_TRUE(Series(1)->Visible);
}

TEST_F(HistoryChartTest, PointStylesConvertInOrderAndElevenIsRefused) {
    // The styles 0 to 10 map to the same numbers in the chart library. The loop below takes the
    // first value past the end, one far beyond it and one below zero, and each must raise error
    // 8042 with the style in its text.
    for (std::int32_t style = 0; style <= 10; ++style)
        EXPECT_EQ(static_cast<int>(TTeeChartConverter::ConvertPointStyle(style)), style);
    for (std::int32_t style : {11, 40, -1}) {
        std::string message;
        EXPECT_EQ(ErrorNoOf([&] { TTeeChartConverter::ConvertPointStyle(style); }, &message), 8042);
        EXPECT_EQ(message, "TTeeChartConverter was unable to convert pointer style to a TeeChart compatible style "
                           "(style=" + std::to_string(style) + ")");
    }
}

TEST_F(HistoryChartTest, DefaultDecorationsAndTheFluorescenceCaption) {
    Intf<TDefaultColorsSampleColor> colours(Rtl::New<TDefaultColorsSampleColor>());
    EXPECT_EQ(colours->GetCount(), 12);
    // Indices wrap around the 12 colours, so 25 gives 25 mod 12 = 1. A negative index does not
    // wrap but raises a range error, as checked below.
    EXPECT_EQ(colours->GetSampleColor(25), DefaultColors[1]);
    EXPECT_EQ(colours->GetSampleColorByPosition(11), DefaultColors[11]);
    EXPECT_EQ(colours->GetLineStyle(3), 0);
    EXPECT_EQ(colours->GetLineWidth(3), 1);
    EXPECT_EQ(colours->GetPointStyle(3), 9);
    EXPECT_THROW(colours->GetSampleColor(-1), Rtl::ERangeError);
    // A null link is allowed: the caption then carries "(n/a)" in place of a unit, with the "log"
    // prefix still following the flag.
    EXPECT_EQ(MakeFluorCaption(nullptr, true), "log Fluorescence (n/a)");
    EXPECT_EQ(MakeFluorCaption(nullptr, false), "Fluorescence (n/a)");
    Attach<TFluorHistDesigner>();
    Intf<IChannelRatio> ratio = Settings()->GetChannelRatio();
    ASSERT_TRUE(ratio);
    // The ratio gets its channels from the format here, before the loop picks any by index. An
    // index of -1 selects no channel.
    ratio->Initialize(Format.get(), false, false);
    // A ratio naming a channel gives the unit in parentheses; one naming none leaves the parentheses out.
    const struct {
        std::int32_t Numerator;
        bool Logarithmic;
        const char* Caption; // "%s": the ratio's text
    } cases[] = {
        {1, false, "Fluorescence (%s)"},
        {1, true, "log Fluorescence (%s)"},
        {-1, false, "Fluorescence"},
        {-1, true, "log Fluorescence"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        ratio->SetNumeratorIndex(c.Numerator);
        ratio->SetDenominatorIndex(-1);
        std::string expected = c.Caption;
        // The expected caption is built from the ratio's own text. The assertions make sure each
        // case really tests its kind: one with a placeholder needs a ratio with text, and one
        // without needs an empty text.
        if (const std::size_t at = expected.find("%s"); at != std::string::npos) {
            ASSERT_FALSE(ratio->AsString().empty());
            expected.replace(at, 2, ratio->AsString());
        } else {
            ASSERT_TRUE(ratio->AsString().empty());
        }
        EXPECT_EQ(MakeFluorCaption(Link(), c.Logarithmic), expected);
        // The caption made from a link and the one made from the bare ratio text must agree, so a
        // change to one has to be made to the other.
        EXPECT_EQ(FluorCaptionWithUnit(ratio->AsString(), c.Logarithmic), expected);
    }
}

TEST_F(HistoryChartTest, AbstractStepsNameTheClassThatMissedThem) {
    auto* lines = Rtl::New<TTestLines>(Form);
    auto* both = Rtl::New<TTestLinesAndPoints>(Form);
    auto* points = Rtl::New<TTestPoints>(Form);
    // Left null on purpose: the calls below have to raise before they fill in any settings.
    Intf<IChartLineProperty> line;
    Intf<IChartPointProperty> point;
    const struct {
        std::function<void()> Call;
        std::string Text;
    } cases[] = {
        {[&] { lines->GetLineName(nullptr, 0); }, "TTestLines.GetLineName"},
        {[&] { lines->GetLineSettings(nullptr, 0, line, nullptr); }, "TTestLines.GetLineSettings"},
        {[&] { both->GetPointSettings(0, nullptr, point); }, "TTestLinesAndPoints.GetPointSettings"},
        {[&] { both->GetPointsName(0); }, "TTestLinesAndPoints.GetPointsName"},
        {[&] { points->GetPointSettings(0, nullptr, point); }, "TTestPoints.GetPointSettings"},
        {[&] { points->GetPointsName(0); }, "TTestPoints.GetPointsName"},
    };
    // The class in each message is the test's own class, not the base that raises it, so the text
    // points a developer at the descendant that lacks the step.
    for (const auto& c : cases)
        EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>(c.Call),
                  "Tried to call " + c.Text + ".  This must be overridden by a descendent");
    // The counts are not among the steps that must be overridden; they default to one line or one
    // set of points, and a null link is accepted here.
    EXPECT_EQ(lines->GetLineCount(nullptr), 1);
    EXPECT_EQ(both->GetPointsCount(), 1);
}

TEST_F(HistoryChartTest, DrawingWithoutALinkIsRefused) {
    auto* lines = Rtl::New<TTestLines>(Form);
    // Bars and lines refuse a null link in the same words but with different error numbers, 8043
    // and 8041, so a report shows which family was drawn.
    auto* bars = Rtl::New<TTestBars>(Form);
    std::string message;
    EXPECT_EQ(ErrorNoOf([&] { lines->DoDisplayDesign(nullptr); }, &message), 8041);
    EXPECT_EQ(message, "aDesign arg. = nil in TTestLines.DoDisplayDesign!");
    EXPECT_EQ(ErrorNoOf([&] { bars->DoDisplayDesign(nullptr); }, &message), 8043);
    EXPECT_EQ(message, "aDesign arg. = nil in TTestBars.DoDisplayDesign!");
}

TEST_F(HistoryChartTest, BarsMapClickedLabelsToSamplesAndShortenTheirAxisLabels) {
    auto* bars = Attach<TTestBars>();
    EXPECT_EQ(Chart->Title.Text, "Current Fluorescence");
    EXPECT_FALSE(Chart->LeftAxis().Automatic);
    EXPECT_EQ(Chart->LeftAxis().Maximum, 100.0);
    EXPECT_EQ(Chart->BottomAxis().LabelStyle, ChartKit::lsText);
    auto* series = new ChartKit::TBarSeries;
    Chart->AddSeries(series);
    series->Add(0, 40, "7: A1");
    series->Add(1, 50, "A2");
    series->Add(2, 60, "x: A3");
    ChartKit::TChartClickedPart part;
    part.ASeries = series;
    // A number before the colon is a one-based sample position, so "7: A1" gives 7 - 1 = 6. "A2"
    // has no prefix and "x: A3" has one that is not a number; both fall back to the index of the
    // clicked point.
    const std::pair<int, int> cases[] = {{0, 6}, {1, 1}, {2, 2}};
    for (const auto& [index, expected] : cases) {
        part.PointIndex = index;
        EXPECT_EQ(bars->PartToIndex(part), expected) << index;
    }
    std::string text = "7: A1";
    // Only the bottom axis shortens its label, to the part before the colon. The same text on the
    // left axis must come back unchanged.
    bars->handleCustomAxisLabel(Chart->BottomAxis(), 0, text);
    EXPECT_EQ(text, "7");
    text = "7: A1";
    bars->handleCustomAxisLabel(Chart->LeftAxis(), 0, text);
    EXPECT_EQ(text, "7: A1");
    // The display name replaces the default title at the next drawing, hence the Redraw before the
    // check.
    bars->SetDisplayName("Plate");
    Redraw();
    EXPECT_EQ(Chart->Title.Text, "Plate");
}

// ---- Fluorescence history

class TWrongAxisDesigner : public TFluorHistDesigner {
    TN_CLASS(TWrongAxisDesigner, TFluorHistDesigner)
public:
    using TFluorHistDesigner::TFluorHistDesigner;
    // Answers with an axis number that the drawing code does not support, to reach its refusal.
    std::int32_t GetAxisType(IDesignerLink*) override { return 3; }
};

TEST_F(HistoryChartTest, TwoProgramsMakeOneContinuousLineNumberedAcrossBoth) {
    Intf<IAcquisitionStore> store = EmptyStore(2);
    // Program 0 has 40 cycles from 1000 to 40000 ms. Each value tells its origin: 100 × (sample +
    // 1) + channel + cycle index, so the second sample's first point on channel 0 is 200.
    for (std::uint32_t c = 0; c < 40; ++c)
        AddCycle(store.get(), 0, c + 1, {1000 * (c + 1), 60, [c](std::int32_t s, std::int32_t ch) { return 100.0 * (s + 1) + ch + c; }}, 2);
    // Program 1 starts its cycle numbers at 1 again and runs from 50000 to 79000 ms with a
    // constant 7. If the chart used the stored cycle numbers, its points would fall on those of
    // program 0.
    for (std::uint32_t c = 0; c < 30; ++c)
        AddCycle(store.get(), 1, c + 1, {50000 + 1000 * c, 65, [](std::int32_t, std::int32_t) { return 7.0; }}, 2);
    auto* designer = Attach<TFluorHistDesigner>();
    designer->SetSampleObjectList(SamplesUpTo(2));
    FluorSettings()->SetAxisType(fhxCycles);
    FluorSettings()->AddProgram(true, false, 0, "Cycling", true);
    FluorSettings()->AddProgram(true, false, 1, "Second", true);
    designer->SetAcquisitionProvider(ProviderOf(store.get()).get());
    Pump();
    ASSERT_EQ(Chart->SeriesCount(), 2);
    ChartKit::TChartSeries* line = Series(1);
    // 40 + 30 points make one line. The x values go on from 40 to 41 at the change of program and
    // end at 70.
    ASSERT_EQ(line->Count(), 70);
    for (int i = 0; i < 70; ++i) {
        EXPECT_EQ(line->XValue(i), i + 1.0);
        EXPECT_EQ(line->XLabel(i), std::to_string(i + 1));
    }
    EXPECT_EQ(line->YValue(0), 200.0) << "channel 1 of the second sample";
    EXPECT_EQ(line->YValue(69), 7.0);
    EXPECT_EQ(Chart->BottomAxis().Title.Text, "Cycles");
    EXPECT_EQ(Chart->Title.Text, "Fluorescence History");
    EXPECT_EQ(Chart->LeftAxis().ValueFormat, "#0.0##");
    // The temperature axis and the time axis label their points by the first channel's reading.
    FluorSettings()->SetAxisType(fhxTemperature);
    // Changing the axis type redraws by itself, so the same series can be read again without a
    // Redraw.
    EXPECT_EQ(Series(0)->XValue(0), 60.0);
    EXPECT_EQ(Series(0)->XLabel(0), "60");
    FluorSettings()->SetAxisType(fhxTime);
    EXPECT_EQ(Series(0)->XValue(1), 2.0);
    // The second argument is the largest time in the data, 79000 ms, and not the point's own time,
    // so labels along one axis share one format.
    EXPECT_EQ(Series(0)->XLabel(1), BaseModel::uZDutils::EMTimeToStr(2000, 79000));
    EXPECT_EQ(designer->LargestTime(), 79000u);
}

TEST_F(HistoryChartTest, ProgramItemsAreSelectedOnlyWhenTheySuitTheAxis) {
    Attach<TFluorHistDesigner>();
    struct TCase {
        TFluorHxAxis Axis;
        bool CyclingSelected, MeltSelected;
    };
    for (const TCase& c : {TCase{fhxCycles, true, false}, TCase{fhxTime, true, true}, TCase{fhxTemperature, false, true}}) {
        Intf<IFluorHistSettings> settings = FluorSettings();
        // The same settings object serves every round of the loop, so the programs of the round
        // before have to go first.
        settings->GetPrograms()->Clear();
        // The axis is set before the programs are added because AddProgram decides the selection
        // against the current axis. The first flag suits cycles, the second suits temperature, and
        // time takes both. A false last argument keeps a program unselected even where its flags
        // suit.
        settings->SetAxisType(c.Axis);
        settings->AddProgram(true, false, 0, "Cycling", true);
        settings->AddProgram(false, true, 1, "Melt", true);
        settings->AddProgram(false, true, 2, "Unwanted", false);
        EXPECT_EQ(settings->GetPrograms()->Find(0)->Selected(), c.CyclingSelected) << int(c.Axis);
        EXPECT_EQ(settings->GetPrograms()->Find(1)->Selected(), c.MeltSelected) << int(c.Axis);
        EXPECT_FALSE(settings->GetPrograms()->Find(2)->Selected());
    }
}

TEST_F(HistoryChartTest, TheDefaultAxisIsFollowedOnlyWhileTheUserLeftItAlone) {
    Attach<TFluorHistDesigner>();
    // The bar has to be shown before the axis changes, as it is the bar object that records them.
    Chart->SetShowChartBar(true);
    auto* bar = dynamic_cast<TFluorHistChartBar*>(Chart->GetActiveChartBar()->GetControl());
    ASSERT_NE(bar, nullptr) << "the bar registered under TFluorHistChartBar";
    Intf<IFluorHistSettings> settings = FluorSettings();
    EXPECT_EQ(settings->GetAxisType(), fhxTime);
    EXPECT_EQ(settings->GetDefaultAxisType(), fhxTime);
    settings->SetDefaultAxisType(fhxCycles);
    EXPECT_EQ(settings->GetAxisType(), fhxCycles) << "unchanged axis follows";
    ASSERT_EQ(bar->Changes.size(), 1u);
    EXPECT_EQ(bar->Changes[0], std::make_pair(fhxTime, fhxCycles));
    // The axis now differs from the default, which is what marks it as the user's choice. The next
    // change of the default must leave it alone.
    settings->SetAxisType(fhxTemperature);
    settings->SetDefaultAxisType(fhxTime);
    EXPECT_EQ(settings->GetAxisType(), fhxTemperature) << "the user's choice stays";
    EXPECT_EQ(settings->GetDefaultAxisType(), fhxTime);
    // Reads the axis by name through the runtime type information, so renaming the published
    // property or its enumeration values would break this check.
    auto* settingsObject = dynamic_cast<Rtl::TObject*>(settings.get());
    const Rtl::TPropInfo* axisProp = Rtl::GetPropInfo(settingsObject, "AxisType");
    ASSERT_NE(axisProp, nullptr) << "published";
    EXPECT_EQ(Rtl::GetEnumProp(settingsObject, axisProp), "fhxTemperature");
    // The user's preference reaches settings whose axis still follows the default.
    settings->SetAxisType(fhxTime);
    Intf<TChartProperty> prefs = Preferences();
    Intf<IChartFluorHxProperty> preferred =
        Rtl::Supports<IChartFluorHxProperty>(prefs->FindProperty("", IChartFluorHxProperty::IID));
    ASSERT_TRUE(preferred);
    // The preference's initial cycles axis takes effect within this call. The later change through
    // SetXaxis arrives by a posted message, hence the Pump after it.
    Chart->SetAppProperty(static_cast<IChartProperty*>(prefs.get()));
    EXPECT_EQ(settings->GetAxisType(), fhxCycles);
    EXPECT_EQ(settings->GetDefaultAxisType(), fhxCycles);
    preferred->SetXaxis(fhxTemperature);
    Pump();
    EXPECT_EQ(settings->GetDefaultAxisType(), fhxTemperature);
    EXPECT_EQ(settings->GetAxisType(), fhxTemperature);
    // The two bytes are the degree sign in UTF-8. The literal is split before the C because a hex
    // escape takes in every hex digit that follows, and C is one.
    EXPECT_EQ(Chart->BottomAxis().Title.Text, "Temperature (\xC2\xB0""C)");
    Chart->SetAppProperty(nullptr);
}

TEST_F(HistoryChartTest, BaselineCorrectionFollowsTheProgramItemOrTheRunProgramsMode) {
    Intf<IAcquisitionStore> store = EmptyStore(1);
    // Program 1 rises from 10 by 1 per cycle; program 2 from 50 by 2; program 0 is never selected.
    for (std::uint32_t c = 0; c < 5; ++c) AddCycle(store.get(), 0, c + 1, {100 * c + 1, 60, [](std::int32_t, std::int32_t) { return 1.0; }}, 1);
    for (std::uint32_t c = 0; c < 8; ++c) AddCycle(store.get(), 1, c + 1, {1000 + 100 * c, 70, [c](std::int32_t, std::int32_t) { return 10.0 + c; }}, 1);
    for (std::uint32_t c = 0; c < 8; ++c) AddCycle(store.get(), 2, c + 1, {2000 + 100 * c, 80, [c](std::int32_t, std::int32_t) { return 50.0 + 2 * c; }}, 1);
    auto* designer = Attach<TFluorHistDesigner>();
    designer->SetSampleObjectList(SamplesUpTo(1));
    Intf<IFluorHistSettings> settings = FluorSettings();
    settings->SetAxisType(fhxCycles);
    settings->AddProgram(true, false, 0, "Unselected", false);
    settings->AddProgram(true, false, 1, "Not corrected", true);
    settings->AddProgram(true, false, 2, "Corrected", true);
    // Cleared after the program was added, so it remains selected and drawn but no longer counts
    // as cycling for the baseline.
    settings->GetPrograms()->Find(1)->Cycling = false;
    designer->SetAcquisitionProvider(ProviderOf(store.get()).get());
    Settings()->SetUseBaseLine(true);
    // Eight points from each of programs 1 and 2; the five of the unselected program 0 are left
    // out.
    ASSERT_EQ(Series(0)->Count(), 16);
    // Without a program list the item's cycling flag decides: program 1 raw, program 2 less its mean of 2 to 6.
    EXPECT_EQ(Series(0)->YValue(0), 10.0);
    // Point 8 is the first of program 2. Its cycles 2 to 6 read 52, 54, 56, 58 and 60 with a mean
    // of 56, so 50 becomes -6 and the last value, 64, becomes 8.
    EXPECT_EQ(Series(0)->YValue(8), 50.0 - 56.0);
    EXPECT_EQ(Series(0)->YValue(15), 64.0 - 56.0);
    // With a program list the run program's analysis mode decides.
    Intf<TTestRunProgramList> programs(Rtl::New<TTestRunProgramList>());
    programs->Format = Format;
    // The modes are chosen to reverse the flags used above: program 1 now counts as corrected and
    // program 2 as not.
    const char* modes[] = {"None", "Quantification", "Melting Curves"};
    for (int i = 0; i < 3; ++i) {
        Intf<TTestRunProgram> program(Rtl::New<TTestRunProgram>());
        program->Mode = modes[i];
        program->Cycles = 8;
        program->Description = "Program " + std::to_string(i);
        programs->Add(program->AsEMRoot(), false);
    }
    designer->SetProgramList(static_cast<IBaseRunProgramList*>(programs.get()));
    EXPECT_EQ(designer->GetDetectionFormat().get(), Format.get());
    EXPECT_EQ(Settings()->GetZSelectionListSize(), 6) << "the settings' program list is rebuilt from the run's";
    ASSERT_EQ(settings->GetPrograms()->Count(), 3);
    EXPECT_EQ(settings->GetPrograms()->Items(2).ProgramName, "Program 2");
    // Program 0 is deselected in the rebuilt list so that the line again holds the same 16 points
    // and the indices below keep their meaning.
    settings->GetPrograms()->Find(0)->SetSelected(false);
    Redraw();
    ASSERT_EQ(Series(0)->Count(), 16);
    // Cycles 2 to 6 of program 1 read 11 to 15 with a mean of 13, so its first value, 10, becomes
    // -3.
    EXPECT_EQ(Series(0)->YValue(0), 10.0 - 13.0) << "Quantification is corrected";
    EXPECT_EQ(Series(0)->YValue(8), 50.0) << "a melting program is not";
    Settings()->SetUseBaseLine(false);
    EXPECT_EQ(Series(0)->YValue(0), 10.0);
    designer->SetProgramList(nullptr);
    EXPECT_FALSE(designer->GetDetectionFormat());
}

TEST_F(HistoryChartTest, TheTimeAxisStretchesToTheEstimatedEndUnlessTheUserFixedIt) {
    Intf<IAcquisitionStore> store = EmptyStore(1);
    // This reading has both time 0 and fluorescence 0, the one combination that is left out. The
    // store holds 13 cycles, but 12 points are drawn.
    AddCycle(store.get(), 0, 1, {0, 20, [](std::int32_t, std::int32_t) { return 0.0; }}, 1);
    for (std::uint32_t c = 1; c <= 12; ++c)
        AddCycle(store.get(), 0, c + 1, {100000 * c, 60, [c](std::int32_t, std::int32_t) { return 5.0 * c; }}, 1);
    auto* designer = Attach<TFluorHistDesigner>();
    designer->SetSampleObjectList(SamplesUpTo(1));
    FluorSettings()->AddProgram(true, false, 0, "Cycling", true);
    designer->SetAcquisitionProvider(ProviderOf(store.get()).get());
    ASSERT_EQ(Series(0)->Count(), 12) << "the acquisition at (0, 0) is not drawn";
    EXPECT_EQ(Series(0)->XValue(0), 100.0);
    EXPECT_EQ(Series(0)->XValue(11), 1200.0);
    EXPECT_TRUE(Chart->BottomAxis().Automatic);
    // In this designer the estimate takes effect together with the flag set on the next line. The
    // run ends at 1200 s, and the axis then reaches 3600000 ms = 3600 s.
    designer->SetEstimatedTime(3600000);
    designer->SetUseEstimatedTime(true);
    EXPECT_FALSE(Chart->BottomAxis().Automatic);
    EXPECT_EQ(Chart->BottomAxis().Maximum, 3600.0);
    Shot("fluorescence-history-stretched.png");
    Intf<TChartProperty> prefs = Preferences();
    Intf<IChartAxisScaleProperty> scales =
        Rtl::Supports<IChartAxisScaleProperty>(prefs->FindProperty("", IChartAxisScaleProperty::IID));
    // A fixed X scale outranks the estimated end: the axis stops at 600 although the estimate of
    // 3600 is still set.
    scales->GetX()->SetAutoScale(false);
    scales->GetX()->SetMinimum(0);
    scales->GetX()->SetMaximum(600);
    Chart->SetAppProperty(static_cast<IChartProperty*>(prefs.get()));
    Pump();
    Redraw();
    EXPECT_FALSE(Chart->BottomAxis().Automatic);
    EXPECT_EQ(Chart->BottomAxis().Maximum, 600.0) << "the stored scale holds";
    Chart->SetAppProperty(nullptr);
}

TEST_F(HistoryChartTest, WithoutAProviderTheSelectedProgramsDrawEmptyLines) {
    auto* designer = Attach<TFluorHistDesigner>();
    designer->SetSampleObjectList(SamplesUpTo(3));
    FluorSettings()->AddProgram(true, false, 0, "Cycling", true);
    Redraw();
    ASSERT_EQ(Chart->SeriesCount(), 3);
    // There is a line for each sample even when there is nothing to draw, so rows, selection and
    // series indices stay in step.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Series(i)->Count(), 0);
}

TEST_F(HistoryChartTest, AnAxisTypeBeyondTheKnownOnesIsRefused) {
    auto* wrong = Attach<TWrongAxisDesigner>();
    // Setting the sample list draws at once, so the refusal already comes out of this call. The
    // link stays usable, and the explicit drawing on the next line is refused in the same way.
    EXPECT_EQ(TnTest::MessageOf<EZDChart>([&] { wrong->SetSampleObjectList(SamplesUpTo(1)); }), "Unsupported axis type!");
    EXPECT_EQ(TnTest::MessageOf<EZDChart>([&] { wrong->DisplayDesign(Link(), true); }), "Unsupported axis type!");
    EXPECT_EQ(Series(0)->Count(), 0) << "the line built so far stays empty";
}

TEST_F(HistoryChartTest, TheDemonstrationRunDrawsAsAFluorescenceHistory) {
    Intf<IAcquisitionStore> store = DemoStore();
    auto* designer = Attach<TFluorHistDesigner>();
    designer->SetSampleObjectList(SamplesUpTo(32));
    designer->SetSampleDecorators(Intf<ISampleDecorationAware>(Rtl::New<TDefaultColorsSampleColor>()).get());
    FluorSettings()->SetAxisType(fhxCycles);
    FluorSettings()->AddProgram(true, false, 0, "Amplification", true);
    FluorSettings()->AddProgram(false, true, 1, "Melt", true);
    designer->SetAcquisitionProvider(ProviderOf(store.get()).get());
    ASSERT_EQ(Chart->SeriesCount(), 32);
    EXPECT_EQ(Series(0)->Count(), 40) << "the melt does not suit the cycle axis";
    // 25.25 divided by a gain of 4 gives 6.3125, which shows that the loader applies the gain
    // before the chart sees the value.
    EXPECT_EQ(Series(0)->YValue(0), 25.25 / 4) << "raw fluorescence over the gain";
    EXPECT_EQ(Series(13)->Color, DefaultColors[1]) << "default decorations repeat every 12 samples";
    Shot("fluorescence-history-demo.png");
    FluorSettings()->SetAxisType(fhxTime);
    // Changing the axis does not revisit selections made earlier. The melt was left out when it
    // was added under the cycle axis and has to be selected by hand.
    FluorSettings()->GetPrograms()->Find(1)->SetSelected(true);
    Redraw();
    // The 40 amplification readings and the 160 melt readings follow each other on one line.
    EXPECT_EQ(Series(0)->Count(), 200);
    EXPECT_EQ(Series(0)->XValue(199), 3121.35);
    Shot("fluorescence-history-demo-time.png");
}

// ---- Temperature history

TEST_F(HistoryChartTest, TheLogIsDrawnWithinTheSelectedProgramsTimeWindow) {
    Intf<IAcquisitionStore> store = DemoStore();
    auto* designer = Attach<TTempHistDesigner>();
    designer->SetTemperatureLog(DemoLog().get());
    designer->SetAcquisitionStore(store.get());
    ASSERT_EQ(Chart->SeriesCount(), 2);
    EXPECT_EQ(Series(0)->Title, "Temperature");
    EXPECT_EQ(Series(1)->Title, "Acquisitions");
    EXPECT_EQ(Series(0)->Count(), demoTempCount) << "every logged temperature";
    EXPECT_EQ(Series(1)->Count(), 200) << "32 samples x 6 channels per reading merge into one point";
    EXPECT_EQ(Chart->Title.Text, "Temperature History");
    EXPECT_EQ(Chart->BottomAxis().Title.Text, "Time (h:mm:ss)");
    Shot("temperature-history-demo.png");
    designer->SetSelectedProgram(0);
    EXPECT_EQ(designer->WindowStart(), 42450u);
    // The window spans the first to the last acquisition of the program: 40 readings 55000 ms
    // apart end at 42450 + 39 × 55000 = 2187450 ms, the 2187.45 s used as the limit below.
    EXPECT_EQ(designer->WindowEnd(), 42450u + 39 * 55000u);
    designer->DisplayAllDesigns();
    const std::vector<double> xs = Xs(Series(0));
    ASSERT_FALSE(xs.empty());
    EXPECT_LT(xs.size(), std::size_t(demoTempCount));
    EXPECT_GE(*std::min_element(xs.begin(), xs.end()), 42.45);
    EXPECT_LE(*std::max_element(xs.begin(), xs.end()), 2187.45);
    EXPECT_EQ(Series(1)->Count(), 40) << "the acquisitions of the program";
    designer->SetSelectedProgram(5);
    // Start after end stands for an empty window. No time can lie inside it, so the drawing needs
    // no special case and the line comes out empty.
    EXPECT_GT(designer->WindowStart(), designer->WindowEnd()) << "a program without acquisitions";
    designer->DisplayAllDesigns();
    EXPECT_EQ(Series(0)->Count(), 0);
    designer->SetSelectedProgram(-1);
    // With -1 no program is chosen and the window ends at the largest signed 32-bit value, so
    // every entry of the log is drawn.
    EXPECT_EQ(designer->WindowEnd(), 2147483647u);
}

TEST_F(HistoryChartTest, EqualAcquisitionsMergeAndTheTemperatureAxisReachesTheHottestValue) {
    Intf<IAcquisitionStore> store = EmptyStore(1);
    // The first two cycles share time and temperature and differ in fluorescence alone, which this
    // chart does not show, so they merge. With the third reading that makes two points from three
    // cycles.
    AddCycle(store.get(), 0, 1, {5000, 60, [](std::int32_t, std::int32_t) { return 1.0; }}, 1);
    AddCycle(store.get(), 0, 2, {5000, 60, [](std::int32_t, std::int32_t) { return 2.0; }}, 1);
    AddCycle(store.get(), 0, 3, {9000, 61, [](std::int32_t, std::int32_t) { return 3.0; }}, 1);
    Intf<IEMTemperatureLog> log(Rtl::New<TEMTemperatureLog>());
    // A sawtooth from 40 to 59 degrees, repeated every 20 s. It stays well below 100, so the axis
    // maximum checked below must come from the chart's own lower limit.
    for (std::uint32_t t = 0; t <= 900000; t += 1000) log->Add(t, 40 + (t % 20000) / 1000.0);
    auto* designer = Attach<TTempHistDesigner>();
    designer->SetTemperatureLog(log.get());
    designer->SetAcquisitionStore(store.get());
    ASSERT_EQ(Series(1)->Count(), 2);
    EXPECT_EQ(Series(1)->XValue(0), 5.0);
    EXPECT_EQ(Series(1)->YValue(1), 61.0);
    EXPECT_FALSE(Chart->LeftAxis().Automatic);
    EXPECT_EQ(Chart->LeftAxis().Maximum, 100.0) << "never above 60";
    // One value above 100 lifts the axis to exactly that value. The entry is added to a log the
    // designer already holds, so the test asks for the redraw.
    log->Add(901000, 104.5);
    Redraw();
    EXPECT_EQ(Chart->LeftAxis().Maximum, 104.5);
    // The estimated end stretches the time axis unless the user fixed the X scale.
    EXPECT_TRUE(Chart->BottomAxis().Automatic);
    // The estimate alone stretches the axis here, without the separate flag that the fluorescence
    // history needs: 2700000 ms gives 2700 s.
    designer->SetEstimatedTime(2700000);
    EXPECT_FALSE(Chart->BottomAxis().Automatic);
    EXPECT_EQ(Chart->BottomAxis().Maximum, 2700.0);
    Intf<TChartProperty> prefs = Preferences();
    Intf<IChartAxisScaleProperty> scales =
        Rtl::Supports<IChartAxisScaleProperty>(prefs->FindProperty("", IChartAxisScaleProperty::IID));
    scales->GetX()->SetAutoScale(false);
    scales->GetX()->SetMaximum(300);
    Chart->SetAppProperty(static_cast<IChartProperty*>(prefs.get()));
    Pump();
    Redraw();
    EXPECT_EQ(Chart->BottomAxis().Maximum, 300.0);
    Chart->SetAppProperty(nullptr);
}

TEST_F(HistoryChartTest, SimulationDrawsItsFixedShapesWhateverIsSet) {
    auto* designer = Attach<TTempHistDesigner>();
    // A real log is set first, to show that simulation ignores it: the line has 20 points instead
    // of the log's entries.
    designer->SetTemperatureLog(DemoLog().get());
    designer->SetIsSimulating(true);
    ASSERT_EQ(Series(0)->Count(), 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Series(0)->YValue(i), double(i));
    ASSERT_EQ(Series(1)->Count(), 50);
    std::vector<double> first;
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Series(1)->XValue(i), double(i));
        // The simulated acquisitions scatter around the diagonal y = x, from 2 below to 1 above.
        EXPECT_GE(Series(1)->YValue(i) - i, -2.0);
        EXPECT_LE(Series(1)->YValue(i) - i, 1.0);
        first.push_back(Series(1)->YValue(i));
    }
    Redraw();
    EXPECT_EQ(Series(1)->YValues(), first) << "seeded: every drawing shows the same scatter";
    Shot("temperature-history-simulated.png");
}

TEST_F(HistoryChartTest, TimeLabelsAndSelectionItemsComeFromTheRunAndThePreferences) {
    Intf<TChartProperty> prefs = Preferences();
    auto* designer = Attach<TTempHistDesigner>();
    Intf<IEMTemperatureLog> log = DemoLog();
    designer->SetTemperatureLog(log.get());
    designer->SetAcquisitionStore(DemoStore().get());
    // The log's largest time decides the label format for every entry, so it is passed along with
    // each single time.
    const double scale = log->GetMaxTime();
    // The first two entries, one far inside and the last; this needs a demonstration log of more
    // than 5000 entries.
    for (int i : {0, 1, 5000, demoTempCount - 1})
        EXPECT_EQ(Series(0)->XLabel(i), BaseModel::uZDutils::EMTimeToStr(log->GetTimes(i), scale)) << i;
    EXPECT_EQ(Series(1)->XLabel(0), "") << "the line carries the labels";
    // Axis labels exist only after a layout, so it is run here at the chart's own size.
    Chart->Layout(640, 400);
    ASSERT_FALSE(Chart->BottomAxis().Labels().empty());
    const auto& [value, text] = Chart->BottomAxis().Labels().front();
    // Axis values are seconds and the formatter takes milliseconds, hence the two factors of 1000.
    // The last point of the line gives the largest time.
    EXPECT_EQ(text, BaseModel::uZDutils::EMTimeToStr(value * 1000, Series(0)->XValue(Series(0)->Count() - 1) * 1000));
    // The preferences: the line is shown and styled, the acquisitions are hidden.
    Chart->SetAppProperty(static_cast<IChartProperty*>(prefs.get()));
    Pump();
    EXPECT_EQ(Selections->GetXItemCount(), 2);
    EXPECT_EQ(Selections->GetZItemCount(), 0);
    EXPECT_TRUE(Selections->GetXItemSelected(0));
    // The chart offers the line and the acquisitions as two X items. Hidden acquisitions in the
    // preferences arrive here as a deselected item, which in turn hides the series.
    EXPECT_FALSE(Selections->GetXItemSelected(1));
    Redraw();
    EXPECT_EQ(Series(0)->Pen.Width, 5);
    EXPECT_EQ(Series(0)->Color, 0x0000FF);
    EXPECT_FALSE(Series(0)->PointerVisible);
    EXPECT_FALSE(Series(1)->Visible);
    // The mark's style and size are applied even though the series is hidden, so it looks right as
    // soon as it is shown.
    EXPECT_EQ(Series(1)->PointerStyle, ChartKit::ptDiamond);
    EXPECT_EQ(Series(1)->PointerSize, 5) << "marks grow with the line's width";
    Shot("temperature-history-preferences.png");
    Chart->SetAppProperty(nullptr);
}

// ---- Colour compensation

// A calibration run of two dyes on the first two channels: what each channel sees of water and of a unit of dye.
double CalWater(std::int32_t c, double t) { return 100 + 10 * c + 0.5 * (t - 40); }
// Rows are channels and columns are dyes. The signal falls by 0.4 % of its base per degree above
// 40: at 50 degrees the factor is 0.96, so dye 0 on channel 0 gives 50 × 0.96 = 48.
double CalCrosstalk(std::int32_t c, std::int32_t d, double t) {
    const double base[2][2] = {{50, 8}, {6, 40}};
    return base[c][d] * (1.0 - 0.004 * (t - 40));
}

TEST_F(HistoryChartTest, ACompensationDrawsOneNamedLinePerCalibrationSample) {
    // The calibration libraries run through the matrix bridge.
    ResetMathBridgeForTests();
    Framework.Manager->SetUsePackages(true);
    Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
    Intf<IMatLabService> bridge = MathBridge();
    Framework.Manager->SetUsePackages(false);
    ASSERT_TRUE(bridge);
    // The destructor lets go of the local reference before it resets the bridge, and it also runs
    // when an assertion leaves the test early. Objects declared further down, such as the
    // algorithm, are destroyed before it.
    struct TBridgeEnd {
        Intf<IMatLabService>& Bridge;
        ~TBridgeEnd() {
            Bridge = nullptr;
            ResetMathBridgeForTests();
        }
    } bridgeEnd{bridge};
    // Six samples (two of water, two of each dye) melted over the demonstration's melt temperatures.
    const char* names[] = {"Water A", "Water B", "Dye 1 A", "Dye 1 B", "Dye 2 A", "Dye 2 B"};
    // Units of each dye per sample. Each value is water plus amount times crosstalk: at 50
    // degrees, Dye 1 A on channel 0 reads 105 + 48 = 153.
    const double amounts[6][2] = {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 1}, {0, 1}};
    TFloatCube flo(6), temp(6);
    // The cubes are indexed by sample, acquisition and channel. Acquisitions start at 40, past the
    // amplification readings, which leaves the 160 of the melt.
    for (std::int32_t s = 0; s < 6; ++s)
        for (std::int32_t a = 40; a < demoAcqCount; ++a) {
            // The table is flat, so the row number is multiplied by the column count; column 4
            // holds the temperature.
            const double t = demoAcqInfo[static_cast<std::size_t>(a) * demoColumnCount + 4];
            TFloatArray values;
            for (std::int32_t c = 0; c < 2; ++c)
                values.push_back(CalWater(c, t) + amounts[s][0] * CalCrosstalk(c, 0, t) + amounts[s][1] * CalCrosstalk(c, 1, t));
            flo[s].push_back(values);
            temp[s].push_back(TFloatArray(2, t));
        }
    Intf<IDetectionFormat> ccFormat = Rtl::As<IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, ""));
    BaseRuntime::TtcStringArray dyes;
    dyes.SetLength(2);
    // The compensation gets channels of its own with the wavelengths of the first two run
    // channels. Equal filters are what links a run channel to its column in the compensation data.
    for (int c = 0; c < 2; ++c) {
        Intf<IChannel> own = Rtl::As<IChannelList>(Format)->GetChannelItems(c);
        Intf<IChannel> channel = Rtl::As<IChannelList>(ccFormat)->AddNewChannel(own->GetDescription());
        channel->SetExcitationWL(own->GetExcitationWL());
        channel->SetEmissionWL(own->GetEmissionWL());
        dyes[c] = channel->GetWaveLengthsDescription().empty() ? "Dye " + std::to_string(c + 1)
                                                               : channel->GetWaveLengthsDescription();
    }
    Intf<IMakeColorCompObject> make = Rtl::As<IMakeColorCompObject>(CreateAlgorithm("MakeColorCompObjectAlgorithm"));
    make->SetTemps(SwapCube(temp));
    make->SetFluors(SwapCube(flo));
    // One entry per sample in the order of names: 0 for water, 1 and 2 for the dyes.
    make->SetDominantDye(BaseRuntime::TtcIntegerArray::FromSpan(std::vector<std::int32_t>{0, 0, 1, 1, 2, 2}));
    make->SetDyeName(dyes);
    make->SetMaxPossibleSamples(96);
    ASSERT_TRUE(make->Calculate()) << make->GetErrorMessage();
    // The external object: its samples, channels, the data set the library made, and the run's display data.
    Intf<IExternalCC> external = Rtl::As<IExternalCC>(Service->CreateObject("ExtColorCompensation", nullptr, ""));
    // SetSamples is called on the implementing class, so the object behind the interface is
    // needed.
    auto* object = dynamic_cast<TExternalCC*>(Rtl::As<BaseRuntime::IVodRoot>(external)->GetObject());
    ASSERT_NE(object, nullptr);
    // The integer division i / 2 gives 0, 0, 1, 1, 2, 2, the same grouping as the dominant dyes
    // passed to the algorithm.
    std::vector<TExternalCCSample> samples;
    for (std::int32_t i = 0; i < 6; ++i)
        samples.push_back({names[i], static_cast<std::uint16_t>(i / 2), i, "A" + std::to_string(i + 1)});
    object->SetSamples(samples);
    Rtl::As<BaseRuntime::IIntfPersistent>(external->GetChannels())->AssignIntf(Rtl::As<BaseRuntime::IIntfPersistent>(ccFormat).get());
    external->GetSmoothedData()->SetData({make->GetCCFluors(), make->GetCCTemps(), make->GetCanCompensate(), make->GetCCDyeName()});
    // The display data are the cubes as measured, by sample first. The swapped copies served the
    // algorithm alone.
    Rtl::As<IExternalCCMutable>(external)->UpdateDisplayData(flo, temp);
    EXPECT_EQ(external->GetChannelCount(), 2) << "two dyes in the library's data set";
    auto* designer = Attach<TCCFluorTempDesigner>();
    designer->SetDetectionFormat(Format.get());
    designer->SetCC(Rtl::As<IExternalCCDisplay>(external).get());
    ASSERT_EQ(Chart->SeriesCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Series(i)->Title, names[i]);
    Intf<IChannelRatio> ratio = Settings()->GetChannelRatio();
    // Selects the second channel, so the value checked below comes from the last index of
    // flo[2][0][1].
    ratio->SetNumeratorIndex(1);
    Redraw();
    ASSERT_EQ(Series(2)->Count(), 160);
    EXPECT_EQ(Series(2)->XValue(0), 50.281);
    EXPECT_EQ(Series(2)->YValue(0), flo[2][0][1]) << "the second channel of the first dye's sample";
    EXPECT_EQ(Series(2)->XValue(159), 80.094);
    EXPECT_EQ(Chart->Title.Text, "");
    EXPECT_EQ(Chart->BottomAxis().Title.Text, "Temperature");
    EXPECT_EQ(Chart->LeftAxis().ValueFormat, "0.000");
    Shot("colour-compensation.png");
    // A sample whose temperature rows do not match its fluorescence rows draws an empty line.
    TFloatCube shortTemp = temp;
    // Sample 4 now has 159 temperature rows against 160 fluorescence rows. It is drawn empty
    // instead of being cut to the shorter length, and its neighbours stay complete.
    shortTemp[4].pop_back();
    Rtl::As<IExternalCCMutable>(external)->UpdateDisplayData(flo, shortTemp);
    Redraw();
    EXPECT_EQ(Series(4)->Count(), 0);
    EXPECT_EQ(Series(3)->Count(), 160);
    // A numerator channel whose filters the compensation does not know draws empty lines.
    Intf<IChannel> numerator = ratio->GetNumerator();
    ASSERT_TRUE(numerator);
    // No compensation channel has an emission of 999, so no column matches. The six lines stay in
    // place but lose their points.
    numerator->SetEmissionWL(999);
    Redraw();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Series(i)->Count(), 0);
    // Removing the compensation takes the lines themselves away, unlike the unmatched channel
    // above, which leaves them empty.
    designer->SetCC(nullptr);
    EXPECT_EQ(Chart->SeriesCount(), 0);
}

} // namespace HistoryChartTests
