// The run charts' preference pages and their registrations.

#include "ui/instrument/fRunChartPrefEditors.h"

#include "foundation/framework/services/intService.h"
#include "model/impTemperatureLog.h"
#include "model/intDUDuvModelSvc.h"
#include "instrument/intZDInstrument.h"
#include "ui/charts/impTempHistChart.h"
#include "ui/charts/uDemoData.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/viewkit/CUIControls.h"

#include <cmath>

namespace DevicePanes {

using namespace BaseModel;
using namespace BaseViews;
using BaseStore::IAppProperty;
using Rtl::Intf;

// ---- Shared

TRunChartPrefEditor::TRunChartPrefEditor(Rtl::TComponent* owner) : TChartBaseCUIPrefEditor(owner) {
    // The whole layout is made here in code. The settings pane later goes into the top panel, and
    // the sample chart fills what is left below it.
    SetBounds(0, 0, 600, 440);
    // Each panel takes the page as its owner and the given control as its parent, so the page
    // accounts for its lifetime while the parent decides where it is drawn.
    auto panel = [this](UiKit::TWinControl* parent, const char* name, UiKit::TAlign align) {
        auto* p = Rtl::New<UiKit::TPanel>(this);
        p->SetName(name);
        p->SetParent(parent);
        p->SetAlign(align);
        return p;
    };
    pnlEditorClient = panel(this, "pnlEditorClient", UiKit::alClient);
    pnlEditorMain = panel(pnlEditorClient, "pnlEditorMain", UiKit::alTop);
    pnlChartHost = panel(pnlEditorClient, "pnlChartHost", UiKit::alClient);
    chartSample = Rtl::New<TPrefSampleChart>(this);
    chartSample->SetName("chartSample");
    chartSample->SetParent(pnlChartHost);
    chartSample->SetAlign(UiKit::alClient);
}

// Loaded() is virtual and its overrides use the designer and pane that the derived constructors
// make. Called from this class's constructor it would not reach those overrides; here the derived
// constructors have already run.
void TRunChartPrefEditor::AfterConstruction() {
    TChartBaseCUIPrefEditor::AfterConstruction();
    Loaded();
}

// Each derived constructor calls this once, after it has made its designer and pane. The chart's
// link refers to the designer and the selection list by name, so the designer is named here and a
// selection list must have its name before the call.
void TRunChartPrefEditor::Setup(TChartDesigner* designer, const char* designerName, const std::string& displayName,
                                const std::string& chartBar, TSelectionList* selections, BasePanes::TChartSettingsPane* pane) {
    FDesigner = designer;
    designer->SetName(designerName);
    designer->SetDisplayName(displayName);
    designer->SetChartBarClass(chartBar);
    FPane = pane;
    pane->SetParent(pnlEditorMain);
    pane->SetAlign(UiKit::alTop);
    // The top panel takes exactly the pane's height, and the chart's client-aligned panel gets the
    // rest.
    pnlEditorMain->SetHeight(pane->Height());
    // A change made on the page is heard at once by those who watch the property (the page's own chart too).
    pane->OnSettingsChanged = [pane](Rtl::TObject*) {
        // The pane may have no settings at the moment, in which case there is nobody to tell. The
        // refresh also reaches the handlers that the fluorescence pages subscribe in
        // TransferFromObject.
        if (Intf<IAppProperty> edited = pane->SettingsBeingEdited()) edited->Refresh();
    };
    // The chart counts as loading while its link is filled in. Loaded() is called last, once the
    // link holds its names.
    chartSample->Loading = true;
    TDesignerLink* link = chartSample->DesignerLinks().Add();
    link->Designer_ = designerName;
    // Pages without a selection list pass null and leave the link's selection name unset.
    if (selections) link->Selections_ = selections->Name();
    chartSample->Loaded();
}

// The pane is null until Setup has run, hence the check.
void TRunChartPrefEditor::AllowEditingChanged() {
    TChartBaseCUIPrefEditor::AllowEditingChanged();
    if (FPane) FPane->SetEnabled(AllowEditing());
}

// Before Setup there is no designer to ask, so the base class's title is used.
std::string TRunChartPrefEditor::GetTitle() { return FDesigner ? FDesigner->GetDisplayName() : TChartBaseCUIPrefEditor::GetTitle(); }

// Needs Setup to have run, as the designer is used unchecked. The chart is given the designer in
// both cases, so an inactive one is still the chart's current designer.
void TRunChartPrefEditor::ShowDesigner(bool active) {
    FDesigner->SetActive(active);
    chartSample->SetActiveDesigner(FDesigner);
}

// The pages call this from TransferFromObject. Without an edited property the result is null, and
// they pass that on to clear their pane's settings.
Intf<IAppProperty> TRunChartPrefEditor::SubProperty(const Rtl::TGUID& iid) {
    Intf<IAppProperty> edited = EditProperty();
    return edited ? edited->FindProperty("", iid) : nullptr;
}

// The chain ends at the first part that is absent, and the result is then null. The callers hand
// that null on, so the designer lets go of earlier samples.
Intf<ISampleList> TRunChartPrefEditor::DefaultSamples() {
    Intf<ISampleSubsetList> subsets = SubsetList();
    Intf<ISampleSubset> subset = subsets ? subsets->GetDefaultSubset() : nullptr;
    return subset ? subset->GetMasterList() : nullptr;
}

namespace {

// Calls f for each active link of the designer whose settings offer the wanted interface and skips
// the others. Without a link list the loop makes no pass. The pointer f receives is held by a
// local reference for the length of the call, so f must not store it.
template <class Settings, class F>
void ForEachActiveLink(TChartDesigner* designer, F f) {
    Intf<IDesignerLinkList> links = designer->GetActiveLinks();
    for (std::int32_t i = 0; links && i < links->GetCount(); ++i)
        if (Intf<Settings> settings = Rtl::Supports<Settings>(links->GetLink(i)->GetSettings())) f(settings.get());
}

} // namespace

// ---- Current fluorescence

TChartCurFluorPrefEditor::TChartCurFluorPrefEditor(Rtl::TComponent* owner) : TRunChartPrefEditor(owner) {
    // The designer must exist before Setup, which names it and ties it to the sample chart.
    CurFluorDesigner = Rtl::New<DeviceViews::TZDCurFluorDesigner>(this);
    cpCurFluor = Rtl::New<TChartCurFluorSettingsPane>(this);
    cpCurFluor->SetName("cpCurFluor");
    Setup(CurFluorDesigner, "CurFluorDesigner", "Current Fluorescence", "TCurFluorChartBar", nullptr, cpCurFluor);
    chartSample->MarginRight = 0;
}

// The observer points at this page, so the subscription has to end while the page is still whole;
// a property that lives on would otherwise call a destroyed page. The observer is built from the
// same method and object as the one that was added.
void TChartCurFluorPrefEditor::BeforeDestruction() {
    if (FWatched) FWatched->RemoveRefreshNotification(
        BaseStore::TAppRefreshObserver::Of<&TChartCurFluorPrefEditor::handleCurFluorRefresh>(this));
    FWatched = nullptr;
    TRunChartPrefEditor::BeforeDestruction();
}

void TChartCurFluorPrefEditor::AcquistionStoreChanged() {
    TRunChartPrefEditor::AcquistionStoreChanged();
    // The converted reference is a temporary that lives until the call has returned, so the raw
    // pointer is valid for the whole call.
    CurFluorDesigner->SetAcquisitionStore(Rtl::Supports<IBaseAcquisitionStore>(AcquisitionStore()).get());
}

void TChartCurFluorPrefEditor::ActiveChanged() {
    TRunChartPrefEditor::ActiveChanged();
    // The bars stay drawn whatever the page's state.
    ShowDesigner(true);
}

void TChartCurFluorPrefEditor::ProgramListChanged() {
    TRunChartPrefEditor::ProgramListChanged();
    CurFluorDesigner->SetPrograms(ProgramList().get());
}

void TChartCurFluorPrefEditor::SubsetListChanged() {
    TRunChartPrefEditor::SubsetListChanged();
    CurFluorDesigner->SetSamples(DefaultSamples().get());
}

// The old subscription is removed before FWatched changes, since afterwards the old property could
// no longer be reached. Transferring the same property twice gives add, remove, add, and so leaves
// a single subscription.
void TChartCurFluorPrefEditor::TransferFromObject() {
    TRunChartPrefEditor::TransferFromObject();
    const auto observer = BaseStore::TAppRefreshObserver::Of<&TChartCurFluorPrefEditor::handleCurFluorRefresh>(this);
    if (FWatched) FWatched->RemoveRefreshNotification(observer);
    Intf<IAppProperty> property = SubProperty(DeviceViews::IChartCurFluorProperty::IID);
    cpCurFluor->SetCurFluorSettings(property ? Rtl::Supports<DeviceViews::IChartCurFluorProperty>(property).get() : nullptr);
    // Holding the reference keeps the property alive until the page has unsubscribed from it.
    FWatched = property;
    if (FWatched) FWatched->AddRefreshNotification(observer);
}

// Carries a change from the property to the sample chart: the settings of each active link take
// over the property's selected channels. A property without channels is ignored and the chart
// stays as it is.
void TChartCurFluorPrefEditor::handleCurFluorRefresh(IAppProperty* property) {
    Intf<DeviceViews::IChartCurFluorProperty> channels =
        property ? Rtl::Supports<DeviceViews::IChartCurFluorProperty>(Intf<IAppProperty>(property)) : nullptr;
    if (!channels) return;
    ForEachActiveLink<DeviceViews::IChartCurFluorSettings>(
        CurFluorDesigner, [&](DeviceViews::IChartCurFluorSettings* s) { s->SetSelectedChannels(channels->GetChannels()); });
}

void TChartCurFluorPrefEditor::Loaded() {
    TRunChartPrefEditor::Loaded();
    // The largest channel count among the registered model extensions wins: counts of 2, 6 and 4
    // give 6. Services that are not model extensions are skipped, and without a service manager or
    // an extension the pane is given 0.
    std::int32_t most = 0;
    Intf<BaseRuntime::IServiceManager> manager =
        BaseRuntime::NelkoInstalled() && BaseRuntime::Nelko() ? BaseRuntime::Nelko()->GetServiceManager() : nullptr;
    for (std::int32_t i = 0; manager && i < manager->GetRegisteredCount(); ++i)
        if (Intf<BaseRuntime::IService> service = manager->GetServices(i))
            if (Intf<IExpModelExtension> extension = Rtl::Supports<IExpModelExtension>(service))
                most = std::max(most, extension->GetMaxChannelCount());
    cpCurFluor->SetChannelCount(most);
}

// ---- Fluorescence history

TChartFluorHxPrefEditor::TChartFluorHxPrefEditor(Rtl::TComponent* owner) : TRunChartPrefEditor(owner) {
    FluorHxDesigner = Rtl::New<DeviceViews::TZDFluorHistDesigner>(this);
    auto* selections = Rtl::New<TMultiSelectionList>(this);
    selections->SetName("FluorHxSelectionList");
    // This setting belongs to the multi-selection class, so it is made through the local pointer
    // before the list is kept under its base type.
    selections->SetSeriesPerItem(1);
    FluorHxSelectionList = selections;
    cpFluorHx = Rtl::New<TChartFluorHxSettingsPane>(this);
    cpFluorHx->SetName("cpFluorHx");
    // The page takes the combo box's change event itself, so its handler has to call the pane's
    // own method as well; otherwise the chosen axis would not reach the settings.
    cpFluorHx->cbFHxAxis->OnChange = [this](Rtl::TObject* sender) { cpFluorHxcbFHxAxisChange(sender); };
    Setup(FluorHxDesigner, "FluorHxDesigner", "Fluorescence History", "TFluorHistChartBar", FluorHxSelectionList, cpFluorHx);
}

void TChartFluorHxPrefEditor::BeforeDestruction() {
    if (FWatched) FWatched->RemoveRefreshNotification(
        BaseStore::TAppRefreshObserver::Of<&TChartFluorHxPrefEditor::handleFluorHxRefresh>(this));
    FWatched = nullptr;
    TRunChartPrefEditor::BeforeDestruction();
}

// A new provider is made for each change of store. The page keeps the reference in Provider, as
// the designer is handed a plain pointer.
void TChartFluorHxPrefEditor::AcquistionStoreChanged() {
    TRunChartPrefEditor::AcquistionStoreChanged();
    Provider = Intf<IAcquisitionProvider>(Rtl::New<TAcquisitionProvider>());
    Provider->SetAcquisitionStore(AcquisitionStore().get());
    FluorHxDesigner->SetAcquisitionProvider(Provider.get());
}

void TChartFluorHxPrefEditor::ActiveChanged() {
    TRunChartPrefEditor::ActiveChanged();
    // The designer is switched first because the axis handler below gives up when it is inactive
    // and looks for the chart's active link. On leaving the page that handler still calls the pane
    // but does not touch the programs.
    ShowDesigner(Active());
    cpFluorHxcbFHxAxisChange(cpFluorHx->cbFHxAxis);
}

void TChartFluorHxPrefEditor::cpFluorHxcbFHxAxisChange(Rtl::TObject* sender) {
    cpFluorHx->cbFHxAxisChange(sender);
    // An index below 0 means that no axis is chosen, and there would be no item to read the axis
    // from.
    if (!FluorHxDesigner->GetActive() || cpFluorHx->cbFHxAxis->ItemIndex() < 0) return;
    Intf<IDesignerLink> link = chartSample->GetActiveLink();
    Intf<IFluorHistSettings> settings = link ? Rtl::Supports<IFluorHistSettings>(link->GetSettings()) : nullptr;
    TProgramCollection* programs = settings ? settings->GetPrograms() : nullptr;
    if (!programs) return;
    // The axis value is stored as the item's object, so the order of the items in the box does not
    // matter.
    const auto axis = static_cast<TFluorHxAxis>(cpFluorHx->cbFHxAxis->Objects(cpFluorHx->cbFHxAxis->ItemIndex()));
    // The cycles axis selects the first program alone, the temperature axis the second alone, and
    // the time axis both. The count checks cover lists with fewer than two programs.
    if (programs->Count() > 0) programs->Items(0).SetSelected(axis == fhxCycles || axis == fhxTime);
    if (programs->Count() > 1) programs->Items(1).SetSelected(axis == fhxTime || axis == fhxTemperature);
}

void TChartFluorHxPrefEditor::ProgramListChanged() {
    TRunChartPrefEditor::ProgramListChanged();
    Intf<IBaseRunProgramList> list = ProgramList();
    // A list of another kind is left out, and the designer keeps the list and detection format it
    // had.
    if (!list || !Rtl::Supports<DeviceModel::intZDInstrument::IEMRunProgramList>(list)) return;
    FluorHxDesigner->SetProgramList(list.get());
    Intf<IDetectionFormat> format = list->GetDetectionFormat();
    FluorHxDesigner->SetDetectionFormat(format.get());
    // This goes through all the chart's links, active or not, so a link that becomes active later
    // already has a ratio matching the detection format.
    for (std::int32_t i = 0; i < chartSample->DesignerLinks().Count(); ++i)
        if (Intf<IChartSettings> settings = chartSample->DesignerLinks().Items(i)->GetSettings())
            if (Intf<IChannelRatio> ratio = settings->GetChannelRatio()) ratio->Initialize(format.get(), true, true);
}

void TChartFluorHxPrefEditor::SubsetListChanged() {
    TRunChartPrefEditor::SubsetListChanged();
    Intf<ISampleList> samples = DefaultSamples();
    auto* source = Rtl::New<TEMListObjectSource>(this);
    source->SetActive(true);
    source->SetEMList(samples ? Rtl::Supports<BaseStore::IEMList>(samples).get() : nullptr);
    FluorHxDesigner->SetSampleObjectList(source);
    // The old source is freed after the designer has received the new one. Freed earlier, it would
    // leave the designer pointing at a destroyed object in between.
    if (FSource) FSource->Free();
    FSource = source;
}

// The same exchange of subscriptions as on the current fluorescence page: leave the old property,
// fill the pane, then watch the new one.
void TChartFluorHxPrefEditor::TransferFromObject() {
    TRunChartPrefEditor::TransferFromObject();
    const auto observer = BaseStore::TAppRefreshObserver::Of<&TChartFluorHxPrefEditor::handleFluorHxRefresh>(this);
    if (FWatched) FWatched->RemoveRefreshNotification(observer);
    Intf<IAppProperty> property = SubProperty(IChartFluorHxProperty::IID);
    cpFluorHx->SetFluorHxSettings(property ? Rtl::Supports<IChartFluorHxProperty>(property).get() : nullptr);
    FWatched = property;
    if (FWatched) FWatched->AddRefreshNotification(observer);
}

// Passes on the axis type alone. Which programs are shown is decided in cpFluorHxcbFHxAxisChange.
void TChartFluorHxPrefEditor::handleFluorHxRefresh(IAppProperty* property) {
    Intf<IChartFluorHxProperty> axis = property ? Rtl::Supports<IChartFluorHxProperty>(Intf<IAppProperty>(property)) : nullptr;
    if (!axis) return;
    ForEachActiveLink<IFluorHistSettings>(FluorHxDesigner, [&](IFluorHistSettings* s) { s->SetAxisType(axis->GetXaxis()); });
}

// ---- Real-time fluorescence

TChartRealTimeFluorPrefEditor::TChartRealTimeFluorPrefEditor(Rtl::TComponent* owner) : TRunChartPrefEditor(owner) {
    RTFDesigner = Rtl::New<DeviceViews::TZDRealTimeFluorDesigner>(this);
    RTFSelections = Rtl::New<TSelectionList>(this);
    RTFSelections->SetName("RTFSelections");
    cpRealTimeFluor = Rtl::New<TChartRealTimeFluorSettingsPane>(this);
    cpRealTimeFluor->SetName("cpRealTimeFluor");
    Setup(RTFDesigner, "RTFDesigner", "Real Time Fluorescence", "", RTFSelections, cpRealTimeFluor);
    chartSample->Legend.CheckBoxes = true;
    chartSample->Title.Text = "Real Time Fluorescence";
    chartSample->BottomAxis().Title.Text = "Time (Seconds)";
    chartSample->LeftAxis().Title.Text = "Fluorescence";
    ChartKit::TChartAxis& right = chartSample->RightAxis();
    right.Visible = true;
    // The literal is split after the two UTF-8 bytes of the degree sign. A hex escape takes in
    // every hex digit that follows, so an adjoining C would be read as part of the second byte.
    right.Title.Text = "Temperature (\xC2\xB0""C)";
    right.StartPosition = 6;
    right.EndPosition = 94;
}

void TChartRealTimeFluorPrefEditor::ActiveChanged() {
    TRunChartPrefEditor::ActiveChanged();
    RTFDesigner->SetAllowUserLineSelection(false);
    ShowDesigner(Active());
}

// This page does not subscribe to the property, so it has nothing to undo before its destruction.
void TChartRealTimeFluorPrefEditor::TransferFromObject() {
    TRunChartPrefEditor::TransferFromObject();
    Intf<IAppProperty> property = SubProperty(DeviceViews::IChartRealTimeFluorProperty::IID);
    cpRealTimeFluor->SetRealTimeFluorSettings(
        property ? Rtl::Supports<DeviceViews::IChartRealTimeFluorProperty>(property).get() : nullptr);
}

// ---- Temperature history

TChartTempHxPrefEditor::TChartTempHxPrefEditor(Rtl::TComponent* owner) : TRunChartPrefEditor(owner) {
    TempHxDesigner = Rtl::New<DeviceViews::TZDTempHistDesigner>(this);
    cpTempHx = Rtl::New<TChartTempHxSettingsPane>(this);
    cpTempHx->SetName("cpTempHx");
    Setup(TempHxDesigner, "TempHxDesigner", "Temperature History", "TTempHistChartBar", nullptr, cpTempHx);
}

void TChartTempHxPrefEditor::AcquistionStoreChanged() {
    TRunChartPrefEditor::AcquistionStoreChanged();
    TempHxDesigner->SetAcquisitionStore(Rtl::Supports<IBaseAcquisitionStore>(AcquisitionStore()).get());
}

void TChartTempHxPrefEditor::ActiveChanged() {
    TRunChartPrefEditor::ActiveChanged();
    ShowDesigner(Active());
}

void TChartTempHxPrefEditor::SubsetListChanged() {
    TRunChartPrefEditor::SubsetListChanged();
    TempHxDesigner->SetSamples(DefaultSamples().get());
}

void TChartTempHxPrefEditor::TransferFromObject() {
    TRunChartPrefEditor::TransferFromObject();
    Intf<IAppProperty> property = SubProperty(IChartTempHxProperty::IID);
    cpTempHx->SetTempHxSettings(property ? Rtl::Supports<IChartTempHxProperty>(property).get() : nullptr);
}

// The demonstration log is made by the loaded model. Without a model, or if the object cannot be
// written as a log, the designer is simply given none.
void TChartTempHxPrefEditor::Loaded() {
    TRunChartPrefEditor::Loaded();
    if (!intDUDuvModelSvc::ExpModelIsLoaded()) return;
    Intf<Rtl::IInterface> made = intDUDuvModelSvc::ExpModel()->CreateObject("TemperatureLog", nullptr, "");
    Intf<IRWTemperatureLog> log = made ? Rtl::Supports<IRWTemperatureLog>(made) : nullptr;
    if (!log) return;
    // The size is set before the arrays are fetched, because the loop writes by index and adds no
    // elements.
    log->SetCount(demoTempCount);
    TCardinalDynArray& times = log->GetTimesArray();
    std::vector<double>& temperatures = log->GetTemperaturesArray();
    for (std::int32_t i = 0; i < demoTempCount; ++i) {
        // The demonstration data holds pairs, time first and temperature second: point 3 is read
        // from entries 6 and 7. The time is cut to whole units, so 12.9 becomes 12.
        times[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(std::trunc(demoTempInfo[2 * i]));
        temperatures[static_cast<std::size_t>(i)] = demoTempInfo[2 * i + 1];
    }
    // The object is filled through its writing interface and drawn through its reading one.
    // DemoLog keeps it alive for the page.
    DemoLog = Rtl::Supports<IEMTemperatureLog>(made);
    TempHxDesigner->SetTemperatureLog(DemoLog.get());
}

namespace {

// Ties a page's registration to the lifetime of a static object: the constructor registers the
// class and then the page for its chart, and the destructor undoes both in reverse order. Name
// keeps just the pointer, so the text must live as long as the registration.
template <class P>
struct TPageRegistration {
    explicit TPageRegistration(const char* chartName) : Name(chartName) {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<P>());
        ChartRegistry()->RegisterPrefEditor(Name, &P::StaticClass());
    }
    ~TPageRegistration() {
        ChartRegistry()->UnregisterPrefEditor(Name);
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<P>());
    }
    const char* Name;
};

// Statics of one source file are initialised in the order they are written, so the classes are
// registered here before the page registrations below and outlast them at shutdown.
const Rtl::TClassRegistrar RegisterPageClasses[] = {
    Rtl::TClassRegistrar(TChartCurFluorPrefEditor::StaticClass()),
    Rtl::TClassRegistrar(TChartFluorHxPrefEditor::StaticClass()),
    Rtl::TClassRegistrar(TChartRealTimeFluorPrefEditor::StaticClass()),
    Rtl::TClassRegistrar(TChartTempHxPrefEditor::StaticClass()),
};
const TPageRegistration<TChartCurFluorPrefEditor> CurFluorPage(DeviceViews::CurFluorChartName);
const TPageRegistration<TChartFluorHxPrefEditor> FluorHxPage(FluorHxChartName);
const TPageRegistration<TChartTempHxPrefEditor> TempHxPage(TempHxChartName);

} // namespace

} // namespace DevicePanes
