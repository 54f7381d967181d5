// The basic fluorescence pane offscreen on analyses of the analysis tests' family whose melting program's readings
// the tests write: the designers bound and unbound, the result columns (0 shows empty), the derivative design
// plotting the calculator's curves, the chart bar and the panes' service.

#include "analysis/basicfluor/impBasicFluorAnalysis.h"
#include "analysis/basicfluor/panes/fBasicFluorAnalysisPane.h"
#include "analysis/basicfluor/panes/impBasicFluorCUI.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/shell/uPaneFactory.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>
#include <filesystem>

namespace BasicFluorPaneTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace BasicFluorModel;
using namespace BasicFluorPanes;
using BaseViews::IChartDesigner;
using BaseViews::IFluorHistSettings;
using Rtl::Intf;

// The temperature history's bar belongs to the instrument panes, above this package: a stand-in of that name.
class TTempHistChartBar : public BaseViews::TZDChartBarFrame {
    TN_CLASS(TTempHistChartBar, BaseViews::TZDChartBarFrame)
public:
    using BaseViews::TZDChartBarFrame::TZDChartBarFrame;
};
struct TTempBarRegistration {
    TTempBarRegistration() { UiKit::RegisterComponentClass(UiKit::ComponentClass<TTempHistChartBar>()); }
    ~TTempBarRegistration() { UiKit::UnregisterComponentClass(UiKit::ComponentClass<TTempHistChartBar>()); }
};
// Registered before the first test runs, so that a designer asking for the bar by its class name
// finds one.
const TTempBarRegistration TempBarRegistration;

// Handling one event may queue another, hence several rounds. The fixed count also ends the loop
// if events keep coming.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// A melt of 41 readings from 60 to 80 degrees, falling steepest at tm; an empty curve is a sample without readings.
struct TCurve {
    // Fluorescence and temperature are paired by index, so both must have the same length:
    // NewAnalysis checks the size of F and then reads T at the same place.
    std::vector<double> F, T;
};
TCurve Melt(double tm, double high) {
    TCurve c;
    for (int i = 0; i <= 40; ++i) {
        const double t = 60 + 0.5 * i;
        c.T.push_back(t);
        // A falling sigmoid from about 100 + high down to about 100, halfway at tm. Melt(70, 900)
        // gives about 999.8 at 60 degrees, 550 at 70 and 100.2 at 80.
        c.F.push_back(100 + high / (1 + std::exp((t - tm) / 1.2)));
    }
    return c;
}

// Loads the services for each test, builds analyses from given curves and holds the one pane under
// test until TearDown.
class BasicFluorPane : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        // A failed assertion in SetUp skips the test body but not TearDown, which is why TearDown
        // checks Pane for null.
        ASSERT_TRUE(Service);
        ASSERT_TRUE(Framework.Load("KORAL_BasicFluorService"));
        ASSERT_TRUE(Framework.Load("KORAL_BasicFluor_CUI"));
        // Called once all four packages are loaded, so that they are all present at this step.
        Framework.Manager->AfterLoad();
        // A static of the kit and so shared between tests; it is set again before each one creates
        // its experiment.
        TKitRun::ProgramCount = 2;
    }
    void TearDown() override {
        // The pane goes first, while the analysis its designers are bound to still exists. Pending
        // events are then handled before the experiments and the service are released.
        if (Pane) Pane->Free();
        Pump();
        Experiments.clear();
        Service = nullptr;
    }
    // Builds an experiment with one sample per curve, writes the readings as the run's
    // acquisitions and adds an analysis of program 0. The returned pointer holds no reference; the
    // entry in Experiments keeps the experiment until TearDown.
    TBasicFluorAnalysis* NewAnalysis(const std::vector<TCurve>& curves) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Fluor run");
        auto* e = ObjectOf<TKitExperiment>(root);
        const auto samples = static_cast<std::int32_t>(curves.size());
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        Intf<IAcquisitionStore> store =
            Rtl::As<IAcquisitionStore>(Service->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
        // The 3 is the number of channels and must agree with the channel loop below.
        store->Initialize(samples, 3);
        // One cycle per reading: 41 matches the 41 points of Melt, and a longer curve would be cut
        // off here.
        for (std::size_t a = 0; a < 41; ++a) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            // Cycles count from 1 while the readings count from 0, so the numbers run from 1 to
            // 41.
            cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
            for (std::size_t s = 0; s < curves.size(); ++s) {
                // An empty curve is skipped in all cycles, as 0 >= 0 holds from the start. The
                // sample keeps its place and the numbers of those after it do not shift.
                if (a >= curves[s].F.size()) continue;
                for (std::uint32_t c = 0; c < 3; ++c) {
                    auto* r = Rtl::New<TFloatFloAcquisition>();
                    r->SampleNo = static_cast<std::uint32_t>(s);
                    r->Channel = c;
                    r->Temperature = curves[s].T[a];
                    r->Time = static_cast<std::uint32_t>(a);
                    // Channel 0 carries the curve; channels 1 and 2 get zero readings at the same
                    // temperatures.
                    r->Fluor = c == 0 ? curves[s].F[a] : 0.0;
                    cycle->AddAcquisition(r);
                }
            }
            store->AddCycle(cycle, false);
        }
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        // The analysed program is 0, so this puts the run past it.
        e->Run()->CompletedProgramNo = 1;
        Experiments.push_back(root);
        Intf<IAnalysisType> type = e->GetAnalysisTypes()->FindAnalysisType("Basic Fluorescence");
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // Going by way of IEMExperiment settles which base the IInterface pointer is taken from.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)), type.get());
        // Subset and program must be in the setup before AddAnalysis receives it.
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(type->GetAnalysisClass().get(), setup.get());
        return ObjectOf<TBasicFluorAnalysis>(a);
    }
    // Call it once per test: Pane holds a single pointer, and TearDown frees the pane it names
    // last. A null analysis gives a pane with a null root.
    TBasicFluorAnalysisPane* NewPane(TBasicFluorAnalysis* a) {
        Pane = Rtl::New<TBasicFluorAnalysisPane>();
        Pane->SetEMRoot(a ? a->AsEMRoot() : nullptr);
        Pane->Initialize();
        Pane->EvaluateAccessRights();
        QWidget* w = Pane->Widget();
        w->resize(1100, 640);
        w->show();
        Pane->AfterInsertIntoFrame(nullptr);
        Pump();
        return Pane;
    }
    // Saves a picture under the working directory. The check covers the saving, not what the
    // picture shows.
    void Shot(const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "basicfluor";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(Pane->Widget()->grab().save(QString::fromStdString((folder / name).string())));
    }
    // Reads the text from the cell's style, where the draw handlers put it, so a zero figure comes
    // back empty rather than as a number.
    std::string Cell(int row, const char* column) {
        return Pane->SampleTreeList->CellStyle(row, Pane->SampleTreeList->ColumnByName(column)).Text;
    }
    static ChartKit::TCustomChart& Chart(TBasicFluorPaneChart* chart) { return *chart->GetChartObject(); }

    // Declared first and therefore destroyed last, after the interface references below it have
    // been released.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Experiments;
    TBasicFluorAnalysisPane* Pane = nullptr;
};

TEST_F(BasicFluorPane, WithoutAnAnalysisTheDesignersStayUnbound) {
    TBasicFluorAnalysisPane* pane = NewPane(nullptr);
    EXPECT_FALSE(pane->FluorHistoryDesigner()->GetAcquisitionProvider());
    EXPECT_FALSE(pane->TempHistoryDesigner()->GetActive());
    EXPECT_FALSE(pane->DerivativeDesigner()->GetAnalysis());
    EXPECT_FALSE(pane->DerivativeDesigner()->GetActive());
    EXPECT_FALSE(pane->GetBasicFluorAnalysis());
}

TEST_F(BasicFluorPane, TheDesignersAreBoundAndTheResultsShownWithZeroEmpty) {
    // The third sample has no readings, so row 2 is the one whose result cells must be empty.
    TBasicFluorAnalysis* a = NewAnalysis({Melt(70, 900), Melt(74, 600), {}, Melt(66, 300)});
    a->Calculate(true);
    // On failure the message shows the calculation's own errors; the list may be null.
    ASSERT_TRUE(a->GetCalculated()) << (a->GetErrorList() ? a->GetErrorList()->Text() : "");
    TBasicFluorAnalysisPane* pane = NewPane(a);
    EXPECT_EQ(pane->GetBasicFluorAnalysis().get(), static_cast<IBasicFluorAnalysis*>(a));
    EXPECT_EQ(pane->FluorHistoryDesigner()->GetAcquisitionProvider().get(), a->GetAcquisitionProvider().get());
    EXPECT_TRUE(pane->FluorHistoryDesigner()->GetActive());
    EXPECT_EQ(pane->FluorHistoryDesigner()->GetChartBarClass(), "TBasicFluorHistChartBar");
    EXPECT_TRUE(pane->TempHistoryDesigner()->GetActive());
    EXPECT_EQ(pane->DerivativeDesigner()->GetAnalysis().get(), static_cast<IAcqAwareAnalysis*>(a));
    EXPECT_TRUE(pane->DerivativeDesigner()->GetActive());
    EXPECT_EQ(pane->DerivativeDesigner()->GetDisplayName(), "Fluorescence Derivative");
    EXPECT_EQ(pane->chrtTop->DesignerLinks().Count(), 3) << "history, temperature, derivative";
    EXPECT_EQ(pane->chrtBottom->DesignerLinks().Count(), 1);
    EXPECT_EQ(pane->chrtTop->GetActiveDesigner().get(), static_cast<IChartDesigner*>(pane->FluorHistoryDesigner()));
    EXPECT_EQ(pane->chrtBottom->GetActiveDesigner().get(), static_cast<IChartDesigner*>(pane->TempHistoryDesigner()));
    // The fluorescence history offers the analysed program, selected.
    Intf<IFluorHistSettings> hist =
        Rtl::Supports<IFluorHistSettings>(pane->chrtTop->DesignerLinks().Items(0)->GetSettings());
    ASSERT_TRUE(hist);
    // Guards the next line, where an empty list would give the index -1.
    ASSERT_GE(hist->GetPrograms()->Count(), 1);
    // AddProgram appended the analysed program, so it is looked for at the end; other entries may
    // stand before it.
    EXPECT_TRUE(hist->GetPrograms()->Items(hist->GetPrograms()->Count() - 1).Selected());

    // Six result columns of the "Results" band; the sample without readings has 0 everywhere, shown empty.
    const char* captions[] = {"Noise", "Range", "Max", "Min", "Initial", "Terminal"};
    for (int i = 0; i < 6; ++i) {
        const int column = pane->SampleTreeList->ColumnByName(TBasicFluorAnalysisPane::ResultColumns[i]);
        // Stops the test for a missing column, since the number is used as an index right after.
        ASSERT_GE(column, 0) << captions[i];
        EXPECT_EQ(pane->SampleTreeList->Column(column).Caption, captions[i]);
        EXPECT_EQ(pane->SampleTreeList->Column(column).Band, 1);
        EXPECT_EQ(Cell(2, TBasicFluorAnalysisPane::ResultColumns[i]), "") << captions[i];
    }
    Intf<IBasicFluorSample> first = a->GetBasicFluorSample(0);
    // Makes sure the next comparison concerns a formatted number: a maximum of 0 would be shown as
    // an empty cell.
    ASSERT_GT(first->GetMaxFluor(), 0);
    EXPECT_EQ(Cell(0, "tlcMax"), BaseModel::uZDutils::ztFormatFloat(first->GetMaxFluor(), BaseModel::zdfFluorescence));
    EXPECT_FALSE(Cell(0, "tlcRange").empty());
    Shot("basicfluor-pane.png");
}

TEST_F(BasicFluorPane, TheDerivativeDesignPlotsTheCalculatorsCurves) {
    TBasicFluorAnalysis* a = NewAnalysis({Melt(70, 900), Melt(74, 600), Melt(66, 300)});
    a->Calculate(true);
    ASSERT_TRUE(a->GetCalculated());
    TBasicFluorAnalysisPane* pane = NewPane(a);
    // The top chart opens with the fluorescence history, so the derivative has to be made active
    // and drawn before its series can be read.
    pane->chrtTop->SetActiveDesigner(pane->DerivativeDesigner());
    pane->DerivativeDesigner()->DisplayAllDesigns();
    Pump();
    ChartKit::TCustomChart& chart = Chart(pane->chrtTop);
    // One series per sample, in sample order, which lets the loop use s for both.
    ASSERT_EQ(chart.SeriesCount(), 3);
    for (int s = 0; s < 3; ++s) {
        Intf<IBasicFluorSample> sample = a->GetBasicFluorSample(s);
        const TDoubleArray temps = sample->GetDerivativeTemps(), curve = sample->GetDerivativeCurve();
        // An empty curve must stop the test here, because size() - 1 on an unsigned 0 wraps to a
        // huge index.
        ASSERT_FALSE(curve.empty()) << s;
        ASSERT_EQ(chart.Series(s)->Count(), static_cast<int>(curve.size())) << s;
        // Checks the first, middle and last point; for a curve of 41 points these are 0, 20 and
        // 40.
        for (std::size_t i : {std::size_t{0}, curve.size() / 2, curve.size() - 1}) {
            EXPECT_DOUBLE_EQ(chart.Series(s)->XValue(static_cast<int>(i)), temps[i]);
            EXPECT_DOUBLE_EQ(chart.Series(s)->YValue(static_cast<int>(i)), curve[i]);
        }
    }
    // Searching backwards from position 0 can match nowhere but at the start, so this tests for a
    // prefix. The prefix has 8 characters, and the next check asks for a longer title, so that
    // something follows it.
    EXPECT_EQ(chart.LeftAxis().Title.Text.rfind("-(d/dT) ", 0), 0u) << chart.LeftAxis().Title.Text;
    EXPECT_GT(chart.LeftAxis().Title.Text.size(), 8u);
    EXPECT_EQ(chart.Title.Text, "Derivative Curves");
    Shot("basicfluor-derivative.png");
}

TEST_F(BasicFluorPane, TheServiceThePaneAndTheChartBarAreRegistered) {
    Intf<BaseRuntime::IService> service = Framework.Manager->GetServiceByName("KORAL_BasicFluor_CUI");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetVersionDescription(), "KORAL Basic Fluorescence CUI Service");
    EXPECT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType(PaneKey));
    // Compares addresses: the name must lead to this very class object, not to another class of
    // the same name.
    EXPECT_EQ(Rtl::FindClass("TBasicFluorHistChartBar"), &TBasicFluorHistChartBar::StaticClass());
    EXPECT_FALSE(NewPane(nullptr)->GetSelectorFilterClass());
}

} // namespace BasicFluorPaneTests
