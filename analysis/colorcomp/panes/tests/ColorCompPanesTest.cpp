// The colour compensation panes offscreen on calibration runs of the analysis tests' family, calculated through
// the pre-compensation calculator and the calibration libraries run by the matrix bridge package: the pane's
// charts, save command and layout, the dominant-channel editor, column and workflow, and the panes' service.

// The panes' drop-down list is the control library's: known before the editors name it.
#include "app/basepanes/bpControls.h"

#include "analysis/colorcomp/panes/fPropEditorColorCompDomChan.h"
#include "analysis/colorcomp/panes/fSampleEditorWorkflowColorComp.h"
#include "analysis/colorcomp/panes/fZDColorCompensationPane.h"
#include "analysis/colorcomp/panes/impColorCompCUI.h"
#include "analysis/colorcomp/impColorCompAnalysis.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/base/objects/QblForms.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/uCUIMultiButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace ColorCompPanesTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace ColorCompModel;
using namespace ColorCompPanes;
using Rtl::Intf;

// Several rounds, so that work posted while earlier work is handled gets its turn before the test
// looks at the result.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// With TN_SHOW_MS set (a person looking at the windows under a display), the window stays up that long first.
void Shot(QWidget* widget, const std::string& name) {
    // A value that is not a number reads as 0, so the waiting loop ends at once.
    if (const char* hold = std::getenv("TN_SHOW_MS")) {
        widget->window()->raise();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(hold));
        while (std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The pictures land under the working directory of the test run. A picture that cannot be
    // written fails the test but does not stop it.
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "colorcomp";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(widget->grab().save(QString::fromStdString((folder / name).string())));
}

// Readings of a calibration: the water level of each channel and each dye's light, mostly in its own channel.
double Reading(std::int32_t channel, std::int32_t dye, double t) {
    // For dye 0 at 50 degrees, channel 1 has water 105 and a share of 150 / 2 = 75, damped by 1 -
    // 0.002 * 10 = 0.98, which gives 178.5. Channel 0 has 100 + 1000 * 0.98 = 1080. Water alone
    // does not change with temperature.
    const double water = 100 + 5 * channel;
    if (dye < 0) return water;
    const double share = channel == dye ? 1000 : 150.0 / (1 + std::abs(channel - dye));
    return water + share * (1 - 0.002 * (t - 40));
}

class TTnPlate96 : public TEMContainer {
    TN_CLASS(TTnPlate96, TEMContainer)
public:
    // Fixed at a full plate, however few samples the experiment has; the kit's calibration uses
    // eight.
    std::int32_t GetSampleCount() override { return 96; }
};
const Rtl::TClassRegistrar RegisterTnPlate(TTnPlate96::StaticClass());

// Calibration runs of the analysis tests' family and their colour compensation analyses.
struct TCalibrationKit {
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Experiments;

    // A calibration run of program 0 ("Color Compensation", ten steps of 2 degrees from 40): per sample its dye
    // (-1 water, k the dye of channel k), which is also its dominant channel.
    TKitExperiment* NewExperiment(const std::vector<std::int32_t>& dyes) {
        // The service makes the object by its registered class name, and ObjectOf gives the kit's
        // own type behind the interface, whose run and programs are filled in directly below.
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Calibration run");
        auto* e = ObjectOf<TKitExperiment>(root);
        const auto samples = static_cast<std::int32_t>(dyes.size());
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        e->Run()->Programs[0]->Mode = "Color Compensation";
        for (std::int32_t c = 0; c < 3; ++c) Channels(e)->GetChannelItems(c)->SetActive(true);
        Intf<IAcquisitionStore> store =
            Rtl::As<IAcquisitionStore>(Service->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
        // The store is sized for all samples and three channels before the first cycle is added;
        // the loops below write exactly that many readings per cycle.
        store->Initialize(samples, 3);
        // Each pass is one temperature step: a = 0 gives cycle 1 at 40 degrees, a = 9 gives cycle
        // 10 at 58. With eight samples and three channels that makes 24 readings per cycle and 240
        // in all.
        for (std::int32_t a = 0; a < 10; ++a) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
            const double t = 40 + 2.0 * a;
            for (std::int32_t s = 0; s < samples; ++s)
                for (std::int32_t c = 0; c < 3; ++c) {
                    auto* r = Rtl::New<TFloatFloAcquisition>();
                    r->SampleNo = static_cast<std::uint32_t>(s);
                    r->Channel = static_cast<std::uint32_t>(c);
                    r->Temperature = t;
                    r->Time = static_cast<std::uint32_t>(a);
                    r->Fluor = Reading(c, dyes[static_cast<std::size_t>(s)], t);
                    cycle->AddAcquisition(r);
                }
            store->AddCycle(cycle, false);
        }
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        // Marks program 0, the one the cycles above belong to, as the completed one; the analysis
        // is set up on the same program number.
        e->Run()->CompletedProgramNo = 0;
        e->Run()->Container = Rtl::As<IEMContainer>(Service->CreateObject(&TTnPlate96::StaticClass(), nullptr, ""));
        // This reference keeps the experiment alive for the raw pointer returned here, until
        // TearDown clears the list.
        Experiments.push_back(root);
        // Has to follow the activation of the channels above, which would otherwise discard the
        // values set here.
        SetDominants(e, dyes);
        return e;
    }
    // Every sample's dominant channel: 0 water, else the dye's channel number (from 1). A change of the format's
    // channels makes the samples' properties anew, so tests set them after such changes.
    static void SetDominants(TKitExperiment* e, const std::vector<std::int32_t>& dyes) {
        for (std::size_t s = 0; s < dyes.size(); ++s)
            Dominant(e, static_cast<std::int32_t>(s))->SetDominantChannel(static_cast<std::uint16_t>(dyes[s] + 1));
    }
    // Two samples each of water, dye 0, dye 1 and dye 2, so the dominant channels are 0, 0, 1, 1,
    // 2, 2, 3, 3. The tests pick samples by these positions: 2 and 3 hold dye 0, 4 and 5 hold dye
    // 1.
    TKitExperiment* Calibration() { return NewExperiment({-1, -1, 0, 0, 1, 1, 2, 2}); }
    static Intf<IChannelList> Channels(TKitExperiment* e) { return Rtl::As<IChannelList>(e->Run()->Format); }
    static Intf<ICCDominantChannelProperty> Dominant(TKitExperiment* e, std::int32_t sample) {
        return Rtl::As<ICCDominantChannelProperty>(DominantProperty(e, sample));
    }
    static Intf<IProperty> DominantProperty(TKitExperiment* e, std::int32_t sample) {
        return e->GetAnlsAndSampleInfo()->GetSampleInfo(sample)->PropertyByType(DominantChannelProperty, -1);
    }
    // Sets up the analysis on the default subset and on program 0, whose cycles NewExperiment
    // filled. The caller gets a raw pointer, usable only as long as the experiment keeps the
    // analysis.
    TColorCompAnalysis* AddAnalysis(TKitExperiment* e) {
        Intf<IAnalysisType> type = e->GetAnalysisTypes()->FindAnalysisType("Color Compensation Analysis");
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)), type.get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(type->GetAnalysisClass().get(), setup.get());
        return ObjectOf<TColorCompAnalysis>(a);
    }
};

// The matrix bridge package of the service manager, which runs the calibration libraries.
Intf<IMatLabService> StartBridge(BaseRuntime::TServiceManager* manager) {
    // Starts from a reset bridge, so that a test does not go on with one from the test before.
    // Package use is switched on just for registering and fetching the bridge, and off again so
    // that later services are not affected.
    ResetMathBridgeForTests();
    manager->SetUsePackages(true);
    manager->RegisterService("MatLabService", "MathBridge.bpl");
    Intf<IMatLabService> bridge = MathBridge();
    manager->SetUsePackages(false);
    return bridge;
}

// A pane on the analysis, shown offscreen and inserted as the main window does.
class TPaneKit {
public:
    // Covers a pane that nobody has freed yet. The fixtures free theirs in TearDown and set the
    // pointer to null, which prevents a second Free here.
    ~TPaneKit() {
        if (Pane) Pane->Free();
        Pump();
    }
    // The analysis is set before Initialize, and the widget gets its size and is shown before
    // AfterInsertIntoFrame, so that the layout has real heights to work with. Pane remembers one
    // pane only, so a test calls this once. A null analysis gives a pane without an object.
    TZDColorCompensationPane* NewPane(TColorCompAnalysis* a) {
        Pane = Rtl::New<TZDColorCompensationPane>();
        Pane->SetEMRoot(a ? a->AsEMRoot() : nullptr);
        Pane->Initialize();
        Pane->EvaluateAccessRights();
        QWidget* w = Pane->Widget();
        w->resize(1000, 600);
        w->show();
        Pane->AfterInsertIntoFrame(nullptr);
        Pump();
        return Pane;
    }
    bool SaveEnabled() {
        // Enabled holds the result of the last update, so the action is updated first; otherwise
        // the answer could date from before a calculation or an invalidation.
        Pane->actSaveCC->Update();
        return Pane->actSaveCC->Enabled;
    }
    TZDColorCompensationPane* Pane = nullptr;
};

// Fixture for the tests that need the services and the matrix bridge but no database: experiments
// live in memory only and are held by the calibration kit.
class ColorCompPanes : public ::testing::Test, public TCalibrationKit, public TPaneKit {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        // The kit creates its experiments through this service, so a failed load stops the set-up
        // here rather than at a null pointer in a test.
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Load("SummaryGenerator");
        ASSERT_TRUE(Framework.Load("KORAL_ColourCompensationService"));
        ASSERT_TRUE(Framework.Load("KORAL_ColorComp_CUI"));
        // Comes after the last Load: the panes' service registers its editor, column and workflow
        // only when all services are loaded, so it has to be among them by now.
        Framework.Manager->AfterLoad();
        Bridge = StartBridge(Framework.Manager);
        ASSERT_TRUE(Bridge);
        // A static setting, so it must be in place before a test creates its first experiment.
        TKitRun::ProgramCount = 2;
    }
    void TearDown() override {
        // The pane goes first, while its analysis and experiment still exist. Pending work is then
        // run before the experiments are released, and the bridge is let go before it is reset.
        if (Pane) Pane->Free();
        Pane = nullptr;
        Pump();
        Experiments.clear();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Service = nullptr;
    }
    static ChartKit::TCustomChart& Chart(TCCPaneChart* chart) { return *chart->GetChartObject(); }
    // Adds up the points of all series, so that the two charts can be compared by one number
    // whatever their series are.
    static int Points(TCCPaneChart* chart) {
        int n = 0;
        for (int i = 0; i < Chart(chart).SeriesCount(); ++i) n += Chart(chart).Series(i)->Count();
        return n;
    }

    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
};

// ---- The pane

TEST_F(ColorCompPanes, TheFormHasItsPartsAndThePaneIsRegistered) {
    // A pane without an analysis shows the title as the form defines it. It is not kept in Pane,
    // so it is freed here.
    auto* bare = Rtl::New<TZDColorCompensationPane>();
    EXPECT_EQ(bare->lblTitle->Caption(), "Color Compensation Calibration") << "the designed title";
    bare->Free();
    TZDColorCompensationPane* pane = NewPane(AddAnalysis(Calibration()));
    EXPECT_EQ(pane->actSaveCC->Caption, "Save CC Object");
    EXPECT_EQ(pane->btnSaveCC->Caption(), "Save CC Object");
    EXPECT_FALSE(pane->btnMultiColorComp->Visible());
    EXPECT_EQ(pane->pnlGraphPanelContainer->Caption(), "There are no data to analyze.");
    ASSERT_EQ(pane->PageControl1->PageCount(), 2);
    EXPECT_EQ(pane->PageControl1->PageCaption(0), "Data Display");
    EXPECT_EQ(pane->PageControl1->PageCaption(1), "Spectral Overlap");
    EXPECT_FALSE(pane->PageControl1->TabsVisible());
    EXPECT_EQ(pane->tvSpectralOverlap->NodeCount(), 0);
    // The column is looked up by its name, so the check does not depend on where it stands in the
    // tree.
    const UiKit::TTreeListColumn& type =
        pane->SampleTreeList->Column(pane->SampleTreeList->ColumnByName(TZDColorCompensationPane::tlcSampleType));
    EXPECT_EQ(type.Caption, "Type");
    EXPECT_EQ(type.PickItems, (std::vector<std::string>{"Blank", "Dye", "Empty"}));
    EXPECT_EQ(pane->RawDesigner()->GetTitle(), "Raw Data");
    EXPECT_EQ(pane->CompensatedDesigner()->GetTitle(), "Compensated Data");
    EXPECT_EQ(pane->GetChannels().size(), 3u);
    EXPECT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType(PaneKey));
}

TEST_F(ColorCompPanes, SaveIsOffuntilCalculatedWithoutErrorsAndInvalidationEmptiesOnlyTheCompensatedChart) {
    TKitExperiment* e = Calibration();
    TColorCompAnalysis* a = AddAnalysis(e);
    TZDColorCompensationPane* pane = NewPane(a);
    EXPECT_FALSE(SaveEnabled()) << "not calculated";
    const int raw = Points(pane->grRawData);
    // One series for each of the eight samples. One for each sample and channel would make 24.
    EXPECT_EQ(Chart(pane->grRawData).SeriesCount(), 8);
    EXPECT_GT(raw, 0);
    EXPECT_EQ(Points(pane->grCompensatedData), 0);
    pane->Calculate();
    Pump();
    ASSERT_EQ(a->GetCalculationState(), BaseModel::csCalculated);
    EXPECT_TRUE(SaveEnabled());
    // An equal count means that every raw point has a compensated counterpart, without comparing
    // the values themselves.
    EXPECT_EQ(Points(pane->grCompensatedData), raw);
    EXPECT_EQ(Chart(pane->grCompensatedData).Title.Text, "Compensated Data");
    Shot(pane->Widget(), "cc-pane-calculated.png");
    a->InvalidateCalculation();
    Pump();
    EXPECT_EQ(Points(pane->grCompensatedData), 0);
    EXPECT_EQ(Points(pane->grRawData), raw);
    EXPECT_FALSE(SaveEnabled());
    // A calculation that ends in error leaves the command off.
    Channels(e)->GetChannelItems(1)->SetActive(false);
    // Switching the channel off has reset the samples' properties, so they are written again.
    // Samples 4 and 5 now name channel number 2, the one just switched off, and the calculation is
    // expected to end in an error.
    SetDominants(e, {-1, -1, 0, 0, 1, 1, 2, 2});
    pane->Calculate();
    Pump();
    EXPECT_EQ(a->GetCalculationState(), BaseModel::csError);
    EXPECT_TRUE(a->HasError());
    EXPECT_FALSE(SaveEnabled());
    // Even marked calculated, an analysis with errors is not saved.
    Rtl::As<IBaseAnalysisTestAccess>(Intf<IInterface>(static_cast<IColorCompAnalysis*>(a)))->SetCalculatedForTest();
    ASSERT_TRUE(a->GetCalculated());
    EXPECT_FALSE(SaveEnabled());
}

TEST_F(ColorCompPanes, TheChartsKeepTheirShareWhenThePaneIsResized) {
    TZDColorCompensationPane* pane = NewPane(AddAnalysis(Calibration()));
    ASSERT_GT(pane->ChartRatio(), 0);
    // Moves the border as a user would: the lower height is set first, then the splitter's handler
    // is called by hand to store the new share. The tolerance of 0.02 leaves room for whole pixels
    // and layout.
    pane->grCompensatedData->SetHeight(pane->pnlCharts->Height() / 4);
    pane->splitChartsMoved(pane->splitCharts);
    const double ratio = pane->ChartRatio();
    EXPECT_NEAR(ratio, 0.25, 0.02);
    pane->Widget()->resize(1000, 900);
    Pump();
    // Called directly as well, so that the check does not depend on the resize event having
    // arrived.
    pane->pnlChartsResize(pane->pnlCharts);
    // Heights are whole pixels, so the chart may miss the exact share by up to one.
    EXPECT_NEAR(pane->grCompensatedData->Height(), ratio * pane->pnlCharts->Height(), 1.0);
    // Compared exactly, because a resize must only read the share. Recomputing it from whole
    // pixels would let it drift: 201 of 803 pixels is 0.2503, no longer 0.25.
    EXPECT_DOUBLE_EQ(pane->ChartRatio(), ratio) << "a resize keeps the share";
}

// ---- Dominant channel: editor, column, workflow, service

TEST_F(ColorCompPanes, TheServiceRegistersEditorColumnAndWorkflowAndUnloadingTakesThemBack) {
    Intf<BaseRuntime::IService> service = Framework.Manager->GetServiceByName("KORAL_ColorComp_CUI");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetVersionDescription(), "KORAL Color Compensation CUI Service");
    TKitExperiment* e = Calibration();
    // Taken from a sample of a live experiment, whereas the service finds the type by name in the
    // schema. The checks below therefore also show that both ways lead to the same registration.
    Intf<IPropertyType> type = Rtl::As<ISampleProperty>(DominantProperty(e, 0))->GetSamplePropertyType();
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    EXPECT_TRUE(factory->HasPropertyEditorClass(type.get()));
    EXPECT_TRUE(factory->HasTableColumnClass(type.get()));
    // The service passes null between the editor class and the column class, so no filter is
    // registered.
    EXPECT_FALSE(factory->HasPropertyFilterClass(type.get()));
    auto workflows = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < factory->GetWorkflows()->GetCount(); ++i) names.push_back(factory->GetWorkflows()->GetItems(i)->Name());
        return names;
    };
    EXPECT_NE(std::find(workflows().begin(), workflows().end(), "Color Comp"), workflows().end());
    EXPECT_EQ(TSampleEditorWorkflowColorComp::Priority(), 600);
    // Unloads this one service while the framework and the experiment stay alive, so the factory
    // can still be asked about the same type.
    service->Unloading();
    EXPECT_FALSE(factory->HasPropertyEditorClass(type.get()));
    EXPECT_FALSE(factory->HasTableColumnClass(type.get()));
    const auto after = workflows();
    EXPECT_EQ(std::find(after.begin(), after.end(), "Color Comp"), after.end());
}

TEST_F(ColorCompPanes, EditorAndColumnOfferWaterAndTheActiveChannels) {
    TKitExperiment* e = Calibration();
    Channels(e)->GetChannelItems(1)->SetActive(false);
    const std::vector<std::string> expected{"Water", "Dye 0", "Dye 2"};
    // The samples of dye 1 move to dye 2, so that no sample names the channel that is missing from
    // the list.
    SetDominants(e, {-1, -1, 0, 0, 2, 2, 2, 2});
    auto* editor = Rtl::New<TPropEditorColorCompDomChan>();
    // Two samples with the same value are edited together: the editor shows the common value, and
    // one choice writes to both.
    editor->AddProperty(DominantProperty(e, 2).get());
    editor->AddProperty(DominantProperty(e, 3).get());
    editor->RefreshControl();
    EXPECT_EQ(editor->cbValue->ItemTexts(), expected);
    EXPECT_EQ(editor->cbValue->Text(), "Dye 0") << "both samples' dominant channel";
    // "Water" writes 0.
    editor->cbValue->SelectItem(0);
    EXPECT_EQ(Dominant(e, 2)->GetDominantChannel(), 0);
    EXPECT_EQ(Dominant(e, 3)->GetDominantChannel(), 0);
    editor->Free();

    auto* column = Rtl::New<TColorCompDomChanColumn>();
    EXPECT_TRUE(column->Items.empty()) << "unbound";
    column->SetExpData(static_cast<IExperimentDataSource*>(e));
    EXPECT_EQ(column->Items, expected);
    EXPECT_EQ(column->DropDownRows, 3);
    // Setup hands the choices on to the tree's own column, which is where the user picks from
    // them.
    UiKit::TTreeListColumn made;
    column->Setup(made);
    EXPECT_EQ(made.PickItems, expected);
    // A new detection format of the run programs rebuilds the list.
    Channels(e)->GetChannelItems(1)->SetActive(true);
    // Called by hand, so this checks the rebuilding itself and not the modification event that
    // sets it off. With channel 1 back on, the list is "Water" and three dyes.
    column->RebuildList();
    EXPECT_EQ(column->Items.size(), 4u);
    column->SetExpData(nullptr);
    // Unbinding differs from never having been bound: the list is rebuilt without a format and
    // keeps "Water", while a new column starts empty.
    EXPECT_EQ(column->Items, std::vector<std::string>{"Water"});
    column->Free();
}

TEST_F(ColorCompPanes, TheWorkflowWritesTheChosenChannelToTheSelectedSamples) {
    TKitExperiment* e = Calibration();
    Intf<IAnlsAndSampleInfo> info = e->GetAnlsAndSampleInfo();
    Intf<IEMList> samples = e->GetSamples();
    Intf<IEMList> selected = Rtl::Supports<IEMList>(Service->CreateObject("EMList", nullptr, ""));
    // The samples belong to the experiment; this list only points to them and must not free them.
    selected->SetOwnsItems(false);
    // Sample 2 has dye 0, samples 4 and 5 have dye 1. The mixture tests the display without a
    // common value, and sample 3 stays out as the control.
    for (int p : {2, 4, 5}) selected->Add(samples->GetItems(p).get(), false);
    auto* selection = Rtl::New<BaseViews::TSelectionList>(nullptr);
    auto* source = Rtl::New<BaseViews::TAnlsInfoObjectSource>(nullptr);
    // The source gets its samples and its selection before it is made active.
    source->SetAnalysisAndSampleInfo(info.get());
    source->SetSelectedSamples(selected.get());
    source->SetSelection(selection);
    source->SetActive(true);
    // Three by one matches the three samples added above, and all of them are then selected.
    selection->UpdateDimensions(3, 1);
    selection->SelectAll(BaseViews::sdAll);
    auto* flow = Rtl::New<TSampleEditorWorkflowColorComp>();
    flow->SetAnalysisAndSampleInfo(info.get());
    flow->SetAnalysisInfoObjectSource(source);
    flow->AnalysisAndSampleInfoChanged();
    // The flag is set before RightsChanged, which passes it on to the combo box; the same pair of
    // calls switches the box off further down.
    flow->SetEditAll(true);
    flow->RightsChanged();
    flow->refreshDataValues();
    EXPECT_EQ(flow->cbDomChannel->ItemTexts(), (std::vector<std::string>{"Water", "Dye 0", "Dye 1", "Dye 2"}));
    EXPECT_EQ(flow->cbDomChannel->ItemIndex(), -1) << "Dye 0 and Dye 1 are selected";
    EXPECT_TRUE(flow->cbDomChannel->Enabled());
    flow->cbDomChannel->SelectItem(0);
    EXPECT_EQ(flow->LastChosen(), "Water");
    for (int p : {2, 4, 5}) EXPECT_EQ(Dominant(e, p)->GetDominantChannel(), 0) << p;
    EXPECT_EQ(Dominant(e, 3)->GetDominantChannel(), 1) << "not selected";
    EXPECT_EQ(flow->cbDomChannel->Text(), "Water");
    // With all three channels active, an item's position equals the stored number: item 3 is "Dye
    // 2" and writes 3. With a channel switched off, positions and numbers would no longer agree.
    flow->cbDomChannel->SelectItem(3);
    for (int p : {2, 4, 5}) EXPECT_EQ(Dominant(e, p)->GetDominantChannel(), 3) << p;
    std::vector<std::string> names;
    flow->InitWorkflowPropertyTypes(names);
    EXPECT_EQ(names.back(), "Dominant Channel");
    EXPECT_EQ(flow->GetFilterPropertyType()->GetName(), "Dominant Channel");
    // Without the right to edit all, the combo box is off.
    flow->SetEditAll(false);
    flow->RightsChanged();
    EXPECT_FALSE(flow->cbDomChannel->Enabled());
    flow->Widget()->resize(420, 96);
    Shot(flow->Widget(), "cc-workflow.png");
    // Taken apart from the user inwards: the workflow lets go of the source and is freed, then the
    // source is deleted, and last the selection it refers to.
    flow->SetAnalysisInfoObjectSource(nullptr);
    flow->Free();
    delete source;
    delete selection;
}

// ---- Saving into a Vantor4 store in the test's process

const Rtl::TClassAliasRegistrar RegisterApp(ShellTest::TTestEMApplication::StaticClass(), "CCPanesApplication");

// Keeps the messages shown to the user.
class TMessageHost : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    // The base class wants a callback for messages. It does nothing here, because MessageDialog
    // below keeps them.
    TMessageHost() : THeadlessFormHost([](const std::string&) {}) {}
    std::vector<std::string> Messages;
    BaseRuntime::QblForms::TModalResult MessageDialog(const std::string& message, BaseRuntime::QblForms::TMsgDlgType,
                                                      BaseRuntime::QblForms::TMsgDlgButtons, int, int, bool*) override {
        // Answers at once, so that a message never blocks the test run.
        Messages.push_back(message);
        return BaseRuntime::QblForms::mrOk;
    }
};

// Fixture for saving: a running store with a logged-in user, a folder tree over it and a scripted
// save dialog, in addition to the services and the bridge.
class ColorCompPaneStore : public ::testing::Test, public TCalibrationKit, public TPaneKit {
protected:
    void SetUp() override {
        Core::setMainThread();
        // The test application keeps its state in static members, so what an earlier test left is
        // cleared before this one fills them.
        ShellTest::TTestEMApplication::Reset();
        Store.Start({"SummaryGenerator", "KORAL_ColourCompensationService", "KORAL_ColorComp_CUI"});
        Store.LoginAs("admin");
        // Set before the application service is loaded, so that the manager is already there when
        // it starts.
        ShellTest::TTestEMApplication::Mgr = Store.Mgr;
        ASSERT_TRUE(Store.Framework.Load("CCPanesApplication"));
        Folders = std::make_unique<ShellTest::TFolderTree>(Store.Mgr->GetFolderSystem()->GetRootEntry().get());
        ShellTest::TTestEMApplication::Folders = Folders.get();
        // The folder proposed for colour compensations; the first test below expects the save
        // dialog to start there.
        ShellTest::TTestEMApplication::DefaultFolders["ColorCompensation"] = "Data/Work";
        Resources = Intf<ShellTest::TTestGUIResources>(Rtl::New<ShellTest::TTestGUIResources>());
        BaseViews::intZDCoreUI::RegisterGUIResources(Resources.get());
        Service = BaseModel::intDUDuvModelSvc::ExpModel();
        Bridge = StartBridge(Store.Framework.Manager);
        ASSERT_TRUE(Bridge);
        TKitRun::ProgramCount = 2;
    }
    void TearDown() override {
        if (Pane) Pane->Free();
        Pane = nullptr;
        Pump();
        Experiments.clear();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        // The order matters: the pane and the experiments are gone by now, then the dialogs, the
        // folder tree and the application's state follow, and the store they work on stops last.
        BaseViews::intZDCoreUI::UnregisterGUIResources();
        Folders.reset();
        ShellTest::TTestEMApplication::Reset();
        Service = nullptr;
        Store.Stop();
    }
    // Filed in "Data/Work" and calculated on its pane.
    TZDColorCompensationPane* CalculatedPane() {
        TKitExperiment* e = Calibration();
        Store.Folder("Data/Work")->AddEntry(e->AsEMRoot(), "");
        TColorCompAnalysis* a = AddAnalysis(e);
        TZDColorCompensationPane* pane = NewPane(a);
        pane->Calculate();
        // EXPECT instead of ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns the pane.
        EXPECT_EQ(a->GetCalculationState(), BaseModel::csCalculated);
        EXPECT_TRUE(SaveEnabled());
        return pane;
    }

    ModelTest::TStoreHarness Store;
    std::unique_ptr<ShellTest::TFolderTree> Folders;
    Intf<ShellTest::TTestGUIResources> Resources;
    Intf<IMatLabService> Bridge;
};

TEST_F(ColorCompPaneStore, TheCalibrationIsSavedUnderTheProposedNameIntoTheChosenFolder) {
    TZDColorCompensationPane* pane = CalculatedPane();
    auto& dialog = *Resources->Dialog;
    // Each entry answers one run of the dialog: accepted or not, the folder and the name.
    dialog.Script.push_back({true, "Data/Work", "Calibration run (CC)"});
    TMessageHost host;
    // Declared after the host, so that it is destroyed first and the registration never outlives
    // the host it points to.
    BaseRuntime::QblForms::TFormHostRegistration registration(&host);
    ASSERT_TRUE(pane->actSaveCC->Execute());
    // The proposal is the experiment's name, "Calibration run", with " (CC)" added.
    EXPECT_EQ(dialog.ProposedName, "Calibration run (CC)");
    EXPECT_EQ(dialog.Title, "Save Color Compensation");
    EXPECT_EQ(dialog.StartPath, "/Data/Work") << "the folder of colour compensations";
    EXPECT_TRUE(host.Messages.empty());
    // Found in the store by another look-up of the folder, as a colour-compensation calibration.
    Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    Intf<BaseStore::IFolderEntry> entry = work->GetEntryByName("Calibration run (CC)");
    ASSERT_TRUE(entry);
    Intf<BaseModel::IExternalCC> stored = Rtl::Supports<BaseModel::IExternalCC>(entry->GetTargetObject());
    ASSERT_TRUE(stored);
    // One channel for each of the three active channels of the calibration run.
    EXPECT_EQ(stored->GetChannelCount(), 3);
}

TEST_F(ColorCompPaneStore, ARefusedDuplicateIsAskedAgainAndTheLastRefusalShownOnCancel) {
    TZDColorCompensationPane* pane = CalculatedPane();
    Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
    // The navigator's folder is read before another session files "Taken" there.
    Intf<BaseViews::IEMTreeNode> node = Folders->Find("Data/Work");
    ASSERT_TRUE(node);
    node->LoadChildren();
    // Filed directly in the store folder, past the tree node, whose children were read before and
    // so lack this name.
    Intf<IInterface> other = BaseRuntime::Schema()->CreateObject("ExtColorCompensation", nullptr, "Taken");
    work->AddEntry(other.get(), "");
    auto& dialog = *Resources->Dialog;
    TMessageHost host;
    BaseRuntime::QblForms::TFormHostRegistration registration(&host);
    // Cancelled at once: nothing is shown.
    dialog.Script.push_back({false, "", ""});
    pane->actSaveCC->Execute();
    EXPECT_TRUE(host.Messages.empty());
    // A name the folder holds though the tree does not know it: refused, asked again, then cancelled.
    dialog.Runs = 0;
    // The first answer chooses the name that is taken, the second cancels the repeated dialog.
    dialog.Script.push_back({true, "Data/Work", "Taken"});
    dialog.Script.push_back({false, "", ""});
    pane->actSaveCC->Execute();
    // The counter was set back after the first cancel, so it counts this save alone: one run for
    // the refused name, one for the cancel.
    EXPECT_EQ(dialog.Runs, 2);
    // A single message for two runs of the dialog, while the immediate cancel above gave none.
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_NE(host.Messages[0].find("Taken"), std::string::npos) << host.Messages[0];
}

} // namespace ColorCompPanesTests
