// Run-following temperature history, run preview and its facade, the temperature chart's user property.

#include "ui/instrument/views/impChartTempHx.h"

#include "foundation/framework/services/intService.h"
#include "instrument/intZDInstrument.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uZDutils.h"
#include "ui/charts/uZDDesignedChart.h"

namespace DeviceViews {

using namespace BaseModel;
using namespace BaseViews;
using BaseRuntime::IIntfPersistent;
using BaseRuntime::IQblStreamable;
using BaseRuntime::IQblStreamReader;
using BaseRuntime::IQblStreamWriter;
using Rtl::Intf;

// ---- Following runs

void FollowRuns(bool active, const BaseRuntime::TArticleHandler& handler) {
    // Without the framework or its publisher there is nothing to follow, and the call does
    // nothing. To unsubscribe, pass a handler bound to the same method and object as the one
    // subscribed.
    if (!BaseRuntime::NelkoInstalled()) return;
    Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::Nelko()->GetPublisher();
    if (!publisher) return;
    if (active)
        publisher->Subscribe(RunArticleAuthor, RunArticleName, handler);
    else
        publisher->Unsubscribe(RunArticleAuthor, RunArticleName, handler);
}

// Switches the designer's special features off while a run is going on and back on when it ends,
// whether by completion, abort or error. Other event types change nothing.
void HandleRunArticle(IChartDesigner* designer, BaseRuntime::IPubArticle* article) {
    // The author and name are checked before the cast below, so articles of another kind are
    // passed over instead of being asked for the run interface.
    if (!article || article->GetAuthor() != RunArticleAuthor || article->GetName() != RunArticleName) return;
    Intf<DeviceModel::intZDInstrument::IEMRunArticle> run = Rtl::As<DeviceModel::intZDInstrument::IEMRunArticle>(Intf<Rtl::IInterface>(article));
    switch (run->GetEventType()) {
    case DeviceModel::intZDInstrument::retStart:
        designer->SetAllowSpecialFeatures(false);
        break;
    case DeviceModel::intZDInstrument::retAbort:
    case DeviceModel::intZDInstrument::retComplete:
    case DeviceModel::intZDInstrument::retError:
        designer->SetAllowSpecialFeatures(true);
        break;
    default:
        break;
    }
}

// The early return keeps a repeated value from subscribing or unsubscribing twice. The state is
// read again after the inherited call, so the subscription follows what was really set.
void TZDTempHistDesigner::SetActive(bool value) {
    if (value == GetActive()) return;
    TTempHistDesigner::SetActive(value);
    FollowRuns(GetActive(), BaseRuntime::TArticleHandler::Bind<&TZDTempHistDesigner::ArticleHandler>(this));
}

// ---- Run preview

void TZDRunPreviewDesigner::BeforeDestruction() {
    FPrograms = nullptr;
    TZDBaseTempHistDesigner::BeforeDestruction();
}

// Compares the list by pointer: setting the same list again does not redisplay, even if its
// contents have changed. Setting null redisplays, but with the preview last computed.
void TZDRunPreviewDesigner::SetPrograms(IBaseRunProgramList* list) {
    if (list == FPrograms.get()) return;
    FPrograms = Intf<IBaseRunProgramList>(list);
    DisplayAllDesigns();
}

// The base preview is empty. Descendants override this to fill in the line, the acquisition points
// and the total time from their own kind of program list.
void TZDRunPreviewDesigner::GetPreviewInfo(TXYDynArray& line, TXYDynArray& points, double& totalTime) {
    line.clear();
    points.clear();
    totalTime = 0;
}

void TZDRunPreviewDesigner::DoDisplayDesign(IDesignerLink* link) {
    // Without a list the last preview stays.
    if (FPrograms) GetPreviewInfo(FLine, FPoints, FTotalTime);
    TZDBaseTempHistDesigner::DoDisplayDesign(link);
    if (ChartKit::TCustomChart* chart = ChartOf(link)) chart->Title.Text = "Overview";
}

// Stands in for real data with nine points on a diagonal. For i = 3 the point is (3, 3), its label
// made from 3000 on a scale of 8000.
void TZDRunPreviewDesigner::AddSimulated(ChartKit::TChartSeries* series) {
    for (int i = 0; i <= 8; ++i) series->Add(i, i, uZDutils::EMTimeToStr(i * 1000.0, 8000));
}

// Draws the temperature line from FLine, or the sample diagonal while simulating. The inherited
// result is cleared before the preview points go in, so none of its points remain.
void TZDRunPreviewDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TZDBaseTempHistDesigner::BuildLine(index, series, link);
    if (!series) return;
    if (GetIsSimulating()) {
        AddSimulated(series);
        return;
    }
    series->Clear();
    series->Reserve(static_cast<int>(FLine.size()));
    // The label takes the time in thousandths of the axis unit: a point at x = 2.5 passes 2500.
    // The total time goes along with every label.
    for (const TXYPoint& p : FLine) series->Add(p.x, p.y, GetTempLabel(true, true, FTotalTime, p.x * 1000));
}

// Same course as BuildLine, but from FPoints and without labels for the real points.
void TZDRunPreviewDesigner::BuildPoints(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TZDBaseTempHistDesigner::BuildPoints(index, series, link);
    if (!series) return;
    if (GetIsSimulating()) {
        AddSimulated(series);
        return;
    }
    series->Clear();
    series->Reserve(static_cast<int>(FPoints.size()));
    for (const TXYPoint& p : FPoints) series->Add(p.x, p.y);
}

// ---- Facade

TEMRunPreviewFacade::TEMRunPreviewFacade(Rtl::TComponent* owner) : TNamedComponent(owner) {}

void TEMRunPreviewFacade::AfterConstruction() {
    TNamedComponent::AfterConstruction();
    // Made here rather than in the constructor, so that a descendant's designer is the one made.
    FDesigner = CreateDesigner();
    if (Intf<IChartDesigner> designer = ChartDesigner()) designer->SetDisplayName("Run Preview");
}

// The order matters. The chart is detached while the designer still exists, since its link refers
// to it. The object pointer is fetched next, then all interface references held here are dropped,
// and only then is the object freed; a reference released after Free would reach a dead object.
void TEMRunPreviewFacade::BeforeDestruction() {
    SetChart(nullptr);
    Intf<IChartDesigner> designer = ChartDesigner();
    Rtl::TObject* object = designer ? designer->GetObjRef() : nullptr;
    designer = nullptr;
    FDesigner = nullptr;
    FSelections = nullptr;
    if (object) object->Free();
    TNamedComponent::BeforeDestruction();
}

// The designer is held by its preview interface, so the general chart interface is asked for on
// each call. Null before AfterConstruction and after teardown.
Intf<IChartDesigner> TEMRunPreviewFacade::ChartDesigner() const {
    return FDesigner ? Rtl::Supports<IChartDesigner>(Intf<Rtl::IInterface>(FDesigner)) : nullptr;
}

// The chart as a component, needed for free notifications. Null when there is no chart or its
// object is not a UI component.
UiKit::TUiComponent* TEMRunPreviewFacade::ChartComponent() const {
    return FChart ? dynamic_cast<UiKit::TUiComponent*>(FChart->GetChartObject()) : nullptr;
}

// Detaches the old chart completely before attaching the new one. Null only detaches, which is how
// BeforeDestruction uses it. In design mode the chart is remembered and watched, but no link is
// made or removed.
void TEMRunPreviewFacade::SetChart(IZDDesignedChart* chart) {
    if (chart == FChart.get()) return;
    if (FChart) {
        if (UiKit::TUiComponent* old = ChartComponent()) RemoveFreeNotification(old);
        if (!IsDesigning()) {
            // The active link is cleared first, so the chart does not go on pointing at a link
            // that is deleted next.
            FChart->SetActiveLink(nullptr);
            // The first link of the chart goes, whichever link that is: the facade's is the one it added first.
            if (auto* designed = dynamic_cast<TBaseDesignedChart*>(FChart->GetChartObject()))
                if (designed->DesignerLinks().Count() > 0) designed->DesignerLinks().Delete(0);
        }
    }
    FChart = Intf<IZDDesignedChart>(chart);
    if (!FChart) return;
    // Asks to be told when the chart is destroyed; Notification then drops the reference, which
    // would otherwise dangle.
    if (UiKit::TUiComponent* current = ChartComponent()) FreeNotification(current);
    if (IsDesigning()) return;
    if (auto* designed = dynamic_cast<TBaseDesignedChart*>(FChart->GetChartObject())) {
        // The link gets its designer and selections before it becomes the active one, so the chart
        // never activates a half-filled link.
        TDesignerLink* link = designed->DesignerLinks().Add();
        link->SetDesigner(ChartDesigner().get());
        link->SetSelections(FSelections.get());
        FChart->SetActiveLink(link);
    }
}

void TEMRunPreviewFacade::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    TNamedComponent::Notification(component, operation);
    // A chart on its way out frees its own links and free notifications: the facade only lets go of it (taking
    // them away here, inside the chart's notification round, would change the lists the chart is going through).
    if (operation == UiKit::opRemove && FChart && component == ChartComponent()) FChart = nullptr;
}

// The display events are kept by the designer, not here. Without a designer the getters give an
// empty event and the setters drop the value.
TDisplayDesignEvent TEMRunPreviewFacade::GetBeforeDisplayDesign() const {
    Intf<IChartDesigner> d = ChartDesigner();
    return d ? d->GetBeforeDisplayDesign() : TDisplayDesignEvent{};
}
void TEMRunPreviewFacade::SetBeforeDisplayDesign(const TDisplayDesignEvent& value) {
    if (Intf<IChartDesigner> d = ChartDesigner()) d->SetBeforeDisplayDesign(value);
}
TDisplayDesignEvent TEMRunPreviewFacade::GetAfterDisplayDesign() const {
    Intf<IChartDesigner> d = ChartDesigner();
    return d ? d->GetAfterDisplayDesign() : TDisplayDesignEvent{};
}
void TEMRunPreviewFacade::SetAfterDisplayDesign(const TDisplayDesignEvent& value) {
    if (Intf<IChartDesigner> d = ChartDesigner()) d->SetAfterDisplayDesign(value);
}

// ---- User property of the temperature chart

namespace {

// Creates a sub-property through the experiment model when one is loaded, with the given owner,
// and otherwise straight from its class, in which case the owner is not used. Null when the object
// made does not support the interface asked for.
template <class I>
Intf<I> MakeSubProperty(Rtl::TClass cls, IEMRoot* owner) {
    Intf<IEMRoot> made;
    if (intDUDuvModelSvc::ExpModelIsLoaded())
        made = intDUDuvModelSvc::ExpModel()->CreateObject(cls, owner, "");
    else if (auto* root = dynamic_cast<TEMRoot*>(cls->Create()))
        made = Intf<IEMRoot>(root->AsEMRoot());
    return Rtl::Supports<I>(made);
}

// Compares both sides as the common base interface, so the setters can tell whether the same
// object is being set again. Two nulls count as the same.
template <class I>
bool SameIntf(const Intf<I>& own, I* value) {
    return static_cast<Rtl::IInterface*>(own.get()) == static_cast<Rtl::IInterface*>(value);
}

} // namespace

// Both sub-properties are made before the inherited step, so whatever it calls on this object
// finds them in place.
void TChartTempHxProperty::Constructed() {
    FTemperatureSettings = MakeSubProperty<IChartLineProperty>(&TChartLineProperty::StaticClass(), AsEMRoot());
    FAcquisitionSettings = MakeSubProperty<IChartPointProperty>(&TChartPointProperty::StaticClass(), AsEMRoot());
    TChartBaseProperty::Constructed();
}

void TChartTempHxProperty::BeforeDestruction() {
    FTemperatureSettings = nullptr;
    FAcquisitionSettings = nullptr;
    TChartBaseProperty::BeforeDestruction();
}

// Changes made while defaults are being applied are not passed on; otherwise each colour or style
// set there would be reported separately.
void TChartTempHxProperty::OnModifiedHandler(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                                             TModificationType type) {
    if (!FApplyingDefaults) TChartBaseProperty::OnModifiedHandler(sender, target, propertyName, type);
}

// Sets the general defaults of both parts, then the colours and the point style this chart wants.
// These come second because ApplyDefaults on the part would overwrite them.
void TChartTempHxProperty::DoApplyDefaults(bool notify) {
    // Keeps the earlier value, so a nested call does not lift the silence while an outer one is
    // still at work.
    const bool outer = FApplyingDefaults;
    FApplyingDefaults = true;
    if (FAcquisitionSettings) FAcquisitionSettings->ApplyDefaults(notify);
    if (FTemperatureSettings) {
        FTemperatureSettings->ApplyDefaults(notify);
        FTemperatureSettings->SetColor(0x0000FF);
    }
    if (FAcquisitionSettings) {
        FAcquisitionSettings->SetColor(0x00FF00);
        FAcquisitionSettings->SetPointStyle(psCircle);
    }
    FApplyingDefaults = outer;
    // The notification, when asked for, is the application property's own once the defaults are set.
}

// Takes over the reference itself, unlike Assign, which copies values into the existing object.
// Setting the same object again sends no notification.
void TChartTempHxProperty::SetAcquisitionSettings(IChartPointProperty* value) {
    if (SameIntf(FAcquisitionSettings, value)) return;
    FAcquisitionSettings = Intf<IChartPointProperty>(value);
    Modified(AsEMRoot(), "AcquisitionSettings", mtUpdate);
}

void TChartTempHxProperty::SetTemperatureSettings(IChartLineProperty* value) {
    if (SameIntf(FTemperatureSettings, value)) return;
    FTemperatureSettings = Intf<IChartLineProperty>(value);
    Modified(AsEMRoot(), "TemperatureSettings", mtUpdate);
}

// A source of another class gives only what the inherited part can take. Otherwise the values are
// copied into this object's own sub-properties, so the two objects do not come to share them, and
// one change of the whole is reported at the end.
void TChartTempHxProperty::Assign(Rtl::TPersistent* source) {
    TChartBaseProperty::Assign(source);
    auto* src = dynamic_cast<TChartTempHxProperty*>(source);
    if (!src) return;
    Rtl::As<IIntfPersistent>(FAcquisitionSettings)->AssignIntf(Rtl::As<IIntfPersistent>(src->FAcquisitionSettings).get());
    Rtl::As<IIntfPersistent>(FTemperatureSettings)->AssignIntf(Rtl::As<IIntfPersistent>(src->FTemperatureSettings).get());
    Modified(AsEMRoot(), "", mtUpdate);
}

// The inherited comparison decides first. The sub-properties are then compared by their contents,
// not by pointer, so two separate objects with like settings are equal.
bool TChartTempHxProperty::Equals(IIntfPersistent* other) {
    if (!TChartBaseProperty::Equals(other)) return false;
    auto* o = other ? dynamic_cast<TChartTempHxProperty*>(other->GetAsObject()) : nullptr;
    if (!o) return true;
    return Rtl::As<IIntfPersistent>(FAcquisitionSettings)->Equals(Rtl::As<IIntfPersistent>(o->FAcquisitionSettings).get()) &&
           Rtl::As<IIntfPersistent>(FTemperatureSettings)->Equals(Rtl::As<IIntfPersistent>(o->FTemperatureSettings).get());
}

// Writes the inherited part, then temperature, then acquisition. LoadFromStream reads in the same
// order and under the same names, so a change here must be made there too.
void TChartTempHxProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartBaseProperty::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::As<IQblStreamable>(FTemperatureSettings).get(), owner, "TemperatureSettings");
    writer->WriteObject(Rtl::As<IQblStreamable>(FAcquisitionSettings).get(), owner, "AcquisitionSettings");
}

// Reads into the sub-properties that Constructed made rather than creating new ones, so they must
// exist by now. The version is used only by the inherited part.
void TChartTempHxProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChartBaseProperty::LoadFromStream(reader, owner, version);
    reader->ReadObject(Rtl::As<IQblStreamable>(FTemperatureSettings).get(), owner, "TemperatureSettings");
    reader->ReadObject(Rtl::As<IQblStreamable>(FAcquisitionSettings).get(), owner, "AcquisitionSettings");
}

namespace {

// Keeps the chart's property class in the registry for as long as the static object below lives.
struct TTempHxRegistration {
    TTempHxRegistration() {
        ChartRegistry()->RegisterChartProperty(TempHxChartName, &TChartTempHxProperty::StaticClass(),
                                               IChartTempHxProperty::IID);
    }
    ~TTempHxRegistration() { ChartRegistry()->UnregisterChartProperty(TempHxChartName); }
};
// Declared before the registry entry, so the class is registered first and, as statics are
// destroyed in reverse, outlasts the entry.
const Rtl::TClassRegistrar TempHxClassRegistration(TChartTempHxProperty::StaticClass());
const TTempHxRegistration TempHxRegistration;

} // namespace

} // namespace DeviceViews
