// The standard-curve preference page and the registration of both editors for "StdCurveChart".

#include "analysis/quantification/quant/panes/fChartStdCurvePrefEditor.h"

#include "analysis/quantification/quant/impStdCurveSampleSource.h"
#include "analysis/quantification/quant/panes/fChartStdCurveEditor.h"
#include "model/intDUDuvModelSvc.h"
#include "ui/charts/intZDChart.h"
#include "ui/charts/uDemoData.h"

namespace QuantPanes {

using namespace BaseModel;
using BaseStore::IAppProperty;
using Rtl::Intf;

TChartStdCurvePrefEditor::TChartStdCurvePrefEditor(Rtl::TComponent* owner) : TChartBaseCUIPrefEditor(owner) {
    SetBounds(0, 0, 600, 440);
    cpStdCurve = Rtl::New<TChartStdCurveSettingsPane>(this);
    cpStdCurve->SetName("cpStdCurve");
    cpStdCurve->SetParent(this);
    cpStdCurve->SetAlign(UiKit::alTop);
    // A change made on the page is heard at once by those who watch the property (the preview too).
    cpStdCurve->OnSettingsChanged = [this](Rtl::TObject*) {
        // SettingsBeingEdited is null until a property has been handed to the pane, so a change
        // without one is ignored.
        if (Intf<IAppProperty> edited = cpStdCurve->SettingsBeingEdited()) edited->Refresh();
    };
    pnlChartHost = Rtl::New<UiKit::TPanel>(this);
    pnlChartHost->SetName("pnlChartHost");
    pnlChartHost->SetParent(this);
    pnlChartHost->SetAlign(UiKit::alClient);
    StdCurveDesigner = Rtl::New<QuantViews::TQuantStdCurveDesigner>(this);
    StdCurveDesigner->SetName("StdCurveDesigner");
    StdCurveDesigner->SetDisplayName("Standard Curve");
    chartSample = Rtl::New<TStdCurvePrefChart>(this);
    chartSample->SetName("chartSample");
    chartSample->SetParent(pnlChartHost);
    chartSample->SetAlign(UiKit::alClient);
    chartSample->BottomAxis().Title.Text = "Log Concentration";
    chartSample->LeftAxis().Title.Text = "Crossing Point";
    // The chart is set up in code, so the loading phase is imitated: the designer link is added
    // while Loading is set, and Loaded follows once the link is complete.
    chartSample->Loading = true;
    BaseViews::TDesignerLink* link = chartSample->DesignerLinks().Add();
    // The link refers to the designer by component name, so this text must equal the one given to
    // SetName above.
    link->Designer_ = "StdCurveDesigner";
    chartSample->Loaded();
}

void TChartStdCurvePrefEditor::AfterConstruction() {
    TChartBaseCUIPrefEditor::AfterConstruction();
    Loaded();
}

void TChartStdCurvePrefEditor::BeforeDestruction() {
    // The designer lets go of the curve before the page drops its own references, so it is not
    // left drawing a curve that is being released. The inherited teardown comes last.
    if (StdCurveDesigner) StdCurveDesigner->SetCurve(nullptr);
    FCurve = nullptr;
    FStandards = nullptr;
    TChartBaseCUIPrefEditor::BeforeDestruction();
}

void TChartStdCurvePrefEditor::Loaded() {
    TChartBaseCUIPrefEditor::Loaded();
    // Loaded can run more than once, and an existing curve ends the later calls. Without a loaded
    // experiment model nothing can be created, so the page works without a preview curve, and a
    // later call may still make it.
    if (FCurve || !intDUDuvModelSvc::ExpModelIsLoaded()) return;
    FStandards = Rtl::Supports<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("EMList", nullptr, ""));
    if (!FStandards) return;
    // Samples count from 1 while the demonstration arrays count from 0: i = 1 reads element 0 and
    // becomes "Sample 1" at position 1.
    for (std::int32_t i = 1; i <= BaseViews::demoStandardCount; ++i) {
        const auto at = static_cast<std::size_t>(i - 1);
        auto* item = Rtl::New<QuantModel::TStdCurveSampleSource>(
            AnalysisModel::pdcPositive, BaseViews::demoConcentrations[at], BaseViews::demoCrossingPoints[at], "",
            "Sample " + std::to_string(i), std::to_string(i), i, true, true);
        FStandards->Add(item->AsEMRoot(), false);
    }
    FCurve = Rtl::Supports<QuantModel::IStdCurve>(intDUDuvModelSvc::ExpModel()->CreateObject("StdCurve", nullptr, ""));
    // FCurve stays null after a failure, so the guard at the top lets another call try again with
    // a new list of standards.
    if (!FCurve) return;
    // Assigning the standards validates the curve and fits its statistics.
    dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(FCurve)->GetObject())
        ->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(FStandards)->GetObject()));
    // The designer gets the curve only after the fit, so it is not handed one without statistics.
    StdCurveDesigner->SetCurve(FCurve.get());
}

void TChartStdCurvePrefEditor::ActiveChanged() {
    TChartBaseCUIPrefEditor::ActiveChanged();
    // The designer follows the page both when it becomes active and when it stops being so, while
    // the chart is given the same designer in either case.
    StdCurveDesigner->SetActive(Active());
    chartSample->SetActiveDesigner(StdCurveDesigner);
}

void TChartStdCurvePrefEditor::AllowEditingChanged() {
    TChartBaseCUIPrefEditor::AllowEditingChanged();
    cpStdCurve->SetEnabled(AllowEditing());
}

std::string TChartStdCurvePrefEditor::GetTitle() { return StdCurveDesigner->GetDisplayName(); }

void TChartStdCurvePrefEditor::TransferFromObject() {
    TChartBaseCUIPrefEditor::TransferFromObject();
    Intf<IAppProperty> edited = EditProperty();
    // The property is only looked up here, unlike in the chart editor, which goes through
    // needProperty. When there is no edited property, or it holds no standard-curve settings,
    // found is null and both the pane and the preview receive null.
    Intf<IAppProperty> found = edited ? edited->FindProperty("", QuantViews::IChartStdCurveProperty::IID) : nullptr;
    cpStdCurve->SetStdCurveSettings(found ? Rtl::Supports<QuantViews::IChartStdCurveProperty>(found).get() : nullptr);
    // The preview draws in the styles being edited.
    chartSample->SetAppProperty(found.get());
    // SetStdCurveSettings returns early when the property is the one already shown, so values that
    // changed inside it reach the controls only through this call.
    cpStdCurve->refreshDisplay();
}

namespace {

// Ties the registrations to the lifetime of one static object. The destructor undoes them in
// reverse order, so the chart registry stops naming an editor class before that component class is
// withdrawn.
struct TStdCurveEditorsRegistration {
    TStdCurveEditorsRegistration() {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TZDStdCurveChartEditor>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TChartStdCurvePrefEditor>());
        BaseViews::ChartRegistry()->RegisterChartEditor(QuantViews::StdCurveChartName, &TZDStdCurveChartEditor::StaticClass());
        BaseViews::ChartRegistry()->RegisterPrefEditor(QuantViews::StdCurveChartName, &TChartStdCurvePrefEditor::StaticClass());
    }
    ~TStdCurveEditorsRegistration() {
        BaseViews::ChartRegistry()->UnregisterPrefEditor(QuantViews::StdCurveChartName);
        BaseViews::ChartRegistry()->UnregisterChartEditor(QuantViews::StdCurveChartName);
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TChartStdCurvePrefEditor>());
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TZDStdCurveChartEditor>());
    }
};
// Statics of one source file are initialised in the order they are defined, so these classes are
// registered before the object below uses them, and on exit that object is destroyed first. Keep
// the array above it.
const Rtl::TClassRegistrar RegisterEditorClasses[] = {
    Rtl::TClassRegistrar(TStdCurvePrefChart::StaticClass()),
    Rtl::TClassRegistrar(TZDStdCurveChartEditor::StaticClass()),
    Rtl::TClassRegistrar(TChartStdCurvePrefEditor::StaticClass()),
};
const TStdCurveEditorsRegistration StdCurveEditorsRegistration;

} // namespace

} // namespace QuantPanes
