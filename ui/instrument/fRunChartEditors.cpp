// The run charts' chart editors and their registrations.

#include "ui/instrument/fRunChartEditors.h"

#include "platform/ui/chartkit/Chart.h"
#include "ui/charts/impTempHistChart.h"
#include "ui/instrument/views/impChartTempHx.h"
#include "ui/instrument/views/impRunCharts.h"
#include "ui/shell/ZDdxFloatEdit.h"

namespace DevicePanes {

using namespace BaseViews;
using Rtl::Intf;
using BaseStore::IAppProperty;

namespace {

// The pane beside the common fields; each change of it is a change of the editor's property.
template <class Pane>
Pane* HostPane(BasePanes::TZDBaseChartEditor* editor, const char* name) {
    // The editor is passed as the pane's owner, and the handler below captures the editor as a
    // plain pointer, so the pane must not outlive the editor.
    auto* pane = Rtl::New<Pane>(editor);
    pane->SetName(name);
    editor->ShowChartTypePane(pane);
    // The settings level is read when a change arrives, not when the pane is hosted, so a later
    // switch of level needs no new handler. doPropertyChanged is virtual, so an editor that
    // overrides it gets its own reaction to the pane's changes.
    pane->OnSettingsChanged = [editor](Rtl::TObject*) { editor->doPropertyChanged(editor->GetSettingsLevel().get()); };
    return pane;
}

template <class I, class C>
Intf<I> LevelProperty(IAppProperty* level) {
    if (!level) return nullptr;
    return Rtl::Supports<I>(BasePanes::TZDBaseChartEditor::needProperty(level, I::IID, &C::StaticClass()));
}

} // namespace

// ---- Current fluorescence

TZDCurFluorChartEditor::TZDCurFluorChartEditor(Rtl::TComponent* owner) : TZDBaseChartEditor(owner) {
    SetCaption("Chart preferences for Current Fluorescence");
    // SetChart and doSettingsLevelChanged use Pane without a null check, so it has to be set
    // before either runs.
    Pane = HostPane<TChartCurFluorSettingsPane>(this, "cpCurFluor");
}

void TZDCurFluorChartEditor::SetChart(Rtl::TObject* chart) {
    TZDBaseChartEditor::SetChart(chart);
    // The chart is kept because doPropertyChanged needs its active link later; a null chart drops
    // the reference.
    FChart = chart ? chart->GetInterface<IZDDesignedChart>() : nullptr;
    // A chart that is not a TCustomChart leaves the pane's channel count as it was. A chart with 4
    // series shows buttons 1 to 4.
    if (auto* kit = dynamic_cast<ChartKit::TCustomChart*>(chart)) Pane->SetChannelCount(kit->SeriesCount());
}

void TZDCurFluorChartEditor::doSettingsLevelChanged(IAppProperty* oldLevel, IAppProperty* newLevel) {
    TZDBaseChartEditor::doSettingsLevelChanged(oldLevel, newLevel);
    // When newLevel is null the pane gets null too, so it lets go of the old level's property.
    Pane->SetCurFluorSettings(
        LevelProperty<DeviceViews::IChartCurFluorProperty, DeviceViews::TChartCurFluorProperty>(newLevel).get());
}

// Carries the channels from the edited property to the settings of the chart's active link. The
// pane's handler calls it with the whole settings level, so the channel property is first looked
// up inside that level. If the property, chart, link or matching settings is missing, the copy is
// skipped.
void TZDCurFluorChartEditor::doPropertyChanged(IAppProperty* property) {
    TZDBaseChartEditor::doPropertyChanged(property);
    Intf<DeviceViews::IChartCurFluorProperty> channels =
        property ? Rtl::Supports<DeviceViews::IChartCurFluorProperty>(property->FindProperty("", DeviceViews::IChartCurFluorProperty::IID))
                 : nullptr;
    // The link is asked for at each change, so the channels go to the one active now rather than
    // the one active when the chart was set.
    Intf<IDesignerLink> link = FChart ? FChart->GetActiveLink() : nullptr;
    Intf<DeviceViews::IChartCurFluorSettings> settings =
        link ? Rtl::Supports<DeviceViews::IChartCurFluorSettings>(link->GetSettings()) : nullptr;
    if (channels && settings) settings->SetSelectedChannels(channels->GetChannels());
}

// ---- Fluorescence history

TZDFluorHxChartEditor::TZDFluorHxChartEditor(Rtl::TComponent* owner) : TZDBaseChartEditor(owner) {
    SetCaption("Chart preferences for Fluorescence History");
    Pane = HostPane<TChartFluorHxSettingsPane>(this, "cpFluorHx");
}

void TZDFluorHxChartEditor::doSettingsLevelChanged(IAppProperty* oldLevel, IAppProperty* newLevel) {
    TZDBaseChartEditor::doSettingsLevelChanged(oldLevel, newLevel);
    // The pane is moved to the new level's property only after the base has handled the change.
    Pane->SetFluorHxSettings(LevelProperty<IChartFluorHxProperty, DeviceViews::TChartFluorHxProperty>(newLevel).get());
}

// ---- Real-time fluorescence

TZDRealTimeFluorChartEditor::TZDRealTimeFluorChartEditor(Rtl::TComponent* owner) : TZDBaseChartEditor(owner) {
    SetCaption("Chart preferences for Real Time Fluorescence");
    Pane = HostPane<TChartRealTimeFluorSettingsPane>(this, "cpRealTimeFluor");
}

// Follows the chart to its active link and on to the link's designer, each step giving null when
// the one before it did. Only a designer that supports IZDRealTimeFluorDesigner has its line
// selection switched off.
void TZDRealTimeFluorChartEditor::SetChart(Rtl::TObject* chart) {
    TZDBaseChartEditor::SetChart(chart);
    Intf<IZDDesignedChart> designed = chart ? chart->GetInterface<IZDDesignedChart>() : nullptr;
    Intf<IDesignerLink> link = designed ? designed->GetActiveLink() : nullptr;
    Intf<IChartDesigner> designer = link ? link->GetDesigner() : nullptr;
    Intf<DeviceViews::IZDRealTimeFluorDesigner> realTime =
        designer ? Rtl::Supports<DeviceViews::IZDRealTimeFluorDesigner>(designer) : nullptr;
    // The same designer must not be taken twice. If it allowed selection, the first call saved
    // true and set false; a second pass would save that false, and BeforeDestruction would then
    // give back false.
    if (!realTime || realTime == FDesigner) return;
    FDesigner = realTime;
    // The old value has to be read before the next line overwrites it.
    FAllowUserLineSelection = realTime->GetAllowUserLineSelection();
    realTime->SetAllowUserLineSelection(false);
}

void TZDRealTimeFluorChartEditor::BeforeDestruction() {
    TZDBaseChartEditor::BeforeDestruction();
    // Gives back the value saved in SetChart. The held reference keeps the designer available
    // until here, and clearing it afterwards makes a repeated call do nothing.
    if (FDesigner) FDesigner->SetAllowUserLineSelection(FAllowUserLineSelection);
    FDesigner = nullptr;
}

void TZDRealTimeFluorChartEditor::doSettingsLevelChanged(IAppProperty* oldLevel, IAppProperty* newLevel) {
    TZDBaseChartEditor::doSettingsLevelChanged(oldLevel, newLevel);
    Pane->SetRealTimeFluorSettings(
        LevelProperty<DeviceViews::IChartRealTimeFluorProperty, DeviceViews::TChartRealTimeFluorProperty>(newLevel).get());
}

// ---- Temperature history

TZDTempHxChartEditor::TZDTempHxChartEditor(Rtl::TComponent* owner) : TZDBaseChartEditor(owner) {
    SetCaption("Chart preferences for Temperature History");
    Pane = HostPane<TChartTempHxSettingsPane>(this, "cpTempHx");
}

void TZDTempHxChartEditor::AfterConstruction() {
    TZDBaseChartEditor::AfterConstruction();
    // Both pointers are checked, so an editor lacking casX or its editMin simply skips this step.
    if (casX && casX->editMin) casX->editMin->AllowNegativeValue = false;
}

void TZDTempHxChartEditor::doSettingsLevelChanged(IAppProperty* oldLevel, IAppProperty* newLevel) {
    TZDBaseChartEditor::doSettingsLevelChanged(oldLevel, newLevel);
    Pane->SetTempHxSettings(LevelProperty<IChartTempHxProperty, DeviceViews::TChartTempHxProperty>(newLevel).get());
}

namespace {

// Ties an editor's registration to the lifetime of an object: the constructor registers, the
// destructor undoes it in reverse order. An instance must not be copied, since each copy would
// unregister again.
template <class E>
struct TEditorRegistration {
    explicit TEditorRegistration(const char* chartName) : Name(chartName) {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<E>());
        ChartRegistry()->RegisterChartEditor(Name, &E::StaticClass());
    }
    ~TEditorRegistration() {
        ChartRegistry()->UnregisterChartEditor(Name);
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<E>());
    }
    // Only the pointer is kept and the destructor uses it again, so the name's text must outlive
    // the object.
    const char* Name;
};

// Statics of one source file are initialised from top to bottom, so these class registrations come
// before the editor registrations below and are destroyed after them.
const Rtl::TClassRegistrar RegisterEditorClasses[] = {
    Rtl::TClassRegistrar(TZDCurFluorChartEditor::StaticClass()),
    Rtl::TClassRegistrar(TZDFluorHxChartEditor::StaticClass()),
    Rtl::TClassRegistrar(TZDRealTimeFluorChartEditor::StaticClass()),
    Rtl::TClassRegistrar(TZDTempHxChartEditor::StaticClass()),
};
// These constructors run during static initialisation, so ChartRegistry() must be usable by then.
// A further chart editor needs an entry in the array above and an object here.
const TEditorRegistration<TZDCurFluorChartEditor> CurFluorEditor(DeviceViews::CurFluorChartName);
const TEditorRegistration<TZDFluorHxChartEditor> FluorHxEditor(FluorHxChartName);
const TEditorRegistration<TZDRealTimeFluorChartEditor> RealTimeFluorEditor(DeviceViews::RealTimeFluorChartName);
const TEditorRegistration<TZDTempHxChartEditor> TempHxEditor(TempHxChartName);

} // namespace

} // namespace DevicePanes
