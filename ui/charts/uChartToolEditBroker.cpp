// Chart tool edit brokers: binding of edit controls (by their published properties and events), label
// controls and chart tools to one value of an object source, writing in update brackets, and refreshing every
// side but the one that caused a change.

#include "ui/charts/uChartToolEditBroker.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

#include <cmath>
#include <utility>

namespace BaseViews {

namespace {

// Raises the exception used for every refusal here. Being noreturn, it lets TranslateToolValue end
// after its switch without a return value.
[[noreturn]] void Refuse(const std::string& message) {
    throw Rtl::Exception(message);
}

std::string ControlClassName(Rtl::TObject* control) {
    return std::string(control->ClassName());
}

// Events a bound edit control gives up to the broker. CheckEditControl, HookEditControl and
// UnhookEditControl walk this same list and skip OnChange alike unless the control is bound by
// Position. The three must agree, or unhooking would clear a handler the broker never set.
const char* const EditEvents[] = {"OnChange", "OnExit", "OnSpinned", "OnKeyUp"};

} // namespace

// ---- Published properties

namespace {
Rtl::PTypeInfo NotifyType() {
    return Rtl::NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent");
}
} // namespace

// Designer, ObjectSource and Active go through their setters, so an assignment through the table
// gets the same checks and registrations as one from code. Plain settings are bound straight to
// their fields, and the three events are listed by name and type with no accessor.
const Rtl::TPropertyTable& TChartToolEditBroker::PublishedProperties() {
    using B = TChartToolEditBroker;
    // Built on the first call and shared by all instances afterwards.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<B>()
            .Property(
                "Active", [](B& b) { return b.Active(); }, [](B& b, bool v) { b.SetActive(v); })
            .Property("ConvertToolValueToLog", &B::ConvertToolValueToLog)
            .Property(
                "Designer", [](B& b) { return b.Designer(); },
                [](B& b, Rtl::Intf<IChartDesigner> v) { b.SetDesigner(v.get()); })
            .Property("FormatType", &B::FormatType)
            .Property(
                "ObjectSource", [](B& b) { return b.ObjectSource(); },
                [](B& b, ViewKit::TQblObjectSource* v) { b.SetObjectSource(v); })
            .Property("RejectBkThreadEvents", &B::RejectBkThreadEvents)
            .Property("TranslateToolType", &B::TranslateToolType)
            .Property("UpdateToolOnlyWhenDone", &B::UpdateToolOnlyWhenDone)
            .Declared("OnChangeDone", NotifyType())
            .Declared("OnChangeStart", NotifyType())
            .Declared("OnTranslateToolValue", Rtl::NamedTypeInfo(Rtl::tkMethod, "TTranslateToolEvent"))
            .Build();
    return table;
}

// Lists only what this class adds. Both control setters can raise, so an assignment through the
// table can fail just as a direct call does.
const Rtl::TPropertyTable& TSingleValueToolEditBroker::PublishedProperties() {
    using B = TSingleValueToolEditBroker;
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<B>()
                                                 .Property(
                                                     "DataPoint", [](B& b) { return b.DataPoint(); },
                                                     [](B& b, std::string v) { b.SetDataPoint(v); })
                                                 .Property(
                                                     "EditControl", [](B& b) { return b.EditControl(); },
                                                     [](B& b, UiKit::TControl* v) { b.SetEditControl(v); })
                                                 .Property(
                                                     "LabelControl", [](B& b) { return b.LabelControl(); },
                                                     [](B& b, UiKit::TControl* v) { b.SetLabelControl(v); })
                                                 .Build();
    return table;
}

const Rtl::TPropertyTable& TColorLineEditBroker::PublishedProperties() {
    using B = TColorLineEditBroker;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<B>()
            .Property(
                "ColorLine", [](B& b) { return b.ColorLine(); },
                [](B& b, ChartKit::TColorLineTool* v) { b.SetColorLine(v); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TCursorEditBroker::PublishedProperties() {
    using B = TCursorEditBroker;
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<B>()
                                                 .Property(
                                                     "Cursor", [](B& b) { return b.Cursor(); },
                                                     [](B& b, ChartKit::TCursorTool* v) { b.SetCursor(v); })
                                                 .Build();
    return table;
}

// The Left and Right entries hold no state of the band itself: they read from and write to the two
// embedded line brokers through the band's own accessors.
const Rtl::TPropertyTable& TColorBandEditBroker::PublishedProperties() {
    using B = TColorBandEditBroker;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<B>()
            .Property(
                "ColorBand", [](B& b) { return b.ColorBand(); },
                [](B& b, ChartKit::TColorBandTool* v) { b.SetColorBand(v); })
            .Property(
                "LeftDataPoint", [](B& b) { return b.LeftDataPoint(); },
                [](B& b, std::string v) { b.SetLeftDataPoint(v); })
            .Property(
                "LeftEditControl", [](B& b) { return b.LeftEditControl(); },
                [](B& b, UiKit::TControl* v) { b.SetLeftEditControl(v); })
            .Property(
                "LeftLabelControl", [](B& b) { return b.LeftLabelControl(); },
                [](B& b, UiKit::TControl* v) { b.SetLeftLabelControl(v); })
            .Property(
                "RightDataPoint", [](B& b) { return b.RightDataPoint(); },
                [](B& b, std::string v) { b.SetRightDataPoint(v); })
            .Property(
                "RightEditControl", [](B& b) { return b.RightEditControl(); },
                [](B& b, UiKit::TControl* v) { b.SetRightEditControl(v); })
            .Property(
                "RightLabelControl", [](B& b) { return b.RightLabelControl(); },
                [](B& b, UiKit::TControl* v) { b.SetRightLabelControl(v); })
            .Build();
    return table;
}

// ---- TChartToolEditBroker

TChartToolEditBroker::TChartToolEditBroker(Rtl::TComponent* owner) : UiKit::TUiComponent(owner) {}

// Marks the broker dead for refreshes SourceChanged has posted but the main loop has not yet run.
// The source is normally let go in BeforeDestruction, and the check here covers a broker that
// still holds one, so that the source keeps no pointer to it.
TChartToolEditBroker::~TChartToolEditBroker() {
    *FAlive = false;
    if (FSource) FSource->RemoveNotifiee(this);
}

// Lets go of designer and source while the object is still whole. Clearing the source calls
// SetActive(false) and with it the virtual Activate, which inside the base destructor would no
// longer reach a derived class.
void TChartToolEditBroker::BeforeDestruction() {
    SetDesigner(nullptr);
    SetObjectSource(nullptr);
    UiKit::TUiComponent::BeforeDestruction();
}

// Puts the line break between messages only: two calls give "Data point not set.", a break, then
// "Edit control not set.", with no break at the end.
void TChartToolEditBroker::AddWhyNot(std::string& aWhyNot, const std::string& aMessage) {
    if (!aWhyNot.empty()) aWhyNot += "\r\n";
    aWhyNot += aMessage;
}

void TChartToolEditBroker::SetActive(bool value) {
    if (value == FActive) return;
    if (value) {
        // Embedded brokers must have their settings, above all the object source, before
        // CanActivate runs, because the band broker answers by asking its two sides.
        PrepareEmbeddedBrokers();
        std::string whyNot;
        // A refusal raises before Activate is called, so FActive stays false.
        if (!CanActivate(whyNot))
            Refuse(Rtl::Format("Cannot set %s active because: #13#10 %s", Name(), whyNot));
    }
    Activate(value);
    // Brings all sides to the source's present value at once. No sender is excluded, since no side
    // caused this.
    if (FActive) Refresh(nullptr);
}

void TChartToolEditBroker::Activate(bool flag) {
    FActive = flag;
}

bool TChartToolEditBroker::CanActivate(std::string& aWhyNot) {
    if (!FSource) {
        AddWhyNot(aWhyNot, "Object source not set.");
        return false;
    }
    return true;
}

// Copies the owner's settings into an embedded broker. It is a copy taken on activation, not a
// link: a setting changed on the owner while it is active reaches the embedded broker only when
// the owner is next switched off and on.
void TChartToolEditBroker::PrepareEmbeddedBroker(TChartToolEditBroker* aBroker) {
    aBroker->ConvertToolValueToLog = ConvertToolValueToLog;
    aBroker->SetDesigner(FDesigner.get());
    aBroker->FormatType = FormatType;
    aBroker->SetObjectSource(FSource);
    aBroker->RejectBkThreadEvents = RejectBkThreadEvents;
    aBroker->TranslateToolType = TranslateToolType;
    aBroker->UpdateToolOnlyWhenDone = UpdateToolOnlyWhenDone;
    aBroker->OnChangeDone = OnChangeDone;
    aBroker->OnChangeStart = OnChangeStart;
    aBroker->OnTranslateToolValue = OnTranslateToolValue;
}

// The source is not owned, only subscribed to. Clearing it switches the broker off first, since
// CanActivate demands a source; changing from one source to another keeps the active state, and
// the new value shows with the next refresh.
void TChartToolEditBroker::SetObjectSource(ViewKit::TQblObjectSource* value) {
    if (value == FSource) return;
    if (!value) SetActive(false);
    if (FSource) FSource->RemoveNotifiee(this);
    FSource = value;
    if (FSource) FSource->AddNotifiee(this);
}

// The source is going away, so the broker just forgets it without unsubscribing. The sender test
// ignores a source that has already been replaced.
void TChartToolEditBroker::SourceFreed(ViewKit::TQblObjectSource* sender) {
    if (sender != FSource) return;
    FSource = nullptr;
    FActive = false;
}

// Holds the designer twice: as an interface for the update brackets, and as a component, if it is
// one, to hear of its removal. A designer whose object is no UI component gives a null
// FDesignerComponent and no free notification.
void TChartToolEditBroker::SetDesigner(IChartDesigner* value) {
    if (value == FDesigner.get()) return;
    if (FDesignerComponent) RemoveFreeNotification(FDesignerComponent);
    FDesigner = value;
    FDesignerComponent = value ? dynamic_cast<UiKit::TUiComponent*>(value->GetObjRef()) : nullptr;
    if (FDesignerComponent) FreeNotification(FDesignerComponent);
}

void TChartToolEditBroker::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    UiKit::TUiComponent::Notification(component, operation);
    // Drops the interface together with the component pointer, so that
    // UpdateObjectSourceFromComponent finds no designer and skips its bracket.
    if (operation == UiKit::opRemove && component == FDesignerComponent) {
        FDesignerComponent = nullptr;
        FDesigner = nullptr;
    }
}

void TChartToolEditBroker::DoChangeDone() {
    if (OnChangeDone) OnChangeDone(this);
}

void TChartToolEditBroker::DoChangeStart() {
    if (OnChangeStart) OnChangeStart(this);
}

// The order of tests decides for a control with several of these properties: one with both
// Position and Text counts as epPosition. CheckEditControl tests in the same order, and the band
// broker relies on that when it compares the controls of its two sides.
TEditProperty TChartToolEditBroker::EditPropertyType(Rtl::TObject* aControl) {
    if (!aControl) return epNone;
    if (Rtl::IsPublishedProp(aControl, "Position")) return epPosition;
    if (Rtl::IsPublishedProp(aControl, "Text")) return epText;
    if (Rtl::IsPublishedProp(aControl, "Value")) return epValue;
    return epNone;
}

// For 2.5, tcRound gives 2, tcFloor 2, tcCeil 3 and tcTrunc 2; for -2.5, tcFloor gives -3 but
// tcTrunc -2. The last two kinds may return a fraction.
double TChartToolEditBroker::TranslateToolValue(double value) {
    switch (TranslateToolType) {
    case tcRound:
        return std::nearbyint(value); // to the nearest, halves to even, as the platform rounds
    case tcFloor:
        return std::floor(value);
    case tcCeil:
        return std::ceil(value);
    case tcTrunc:
        return std::trunc(value);
    case tcManual:
        // The handler gets the value by reference and changes it in place; with no handler
        // assigned the value passes through unchanged.
        if (OnTranslateToolValue) OnTranslateToolValue(this, value);
        return value;
    case tcNone:
        return value;
    }
    // Reached only by a value outside the enumeration, such as one made by a cast.
    Refuse(Rtl::Format("Unknown TranslateCursorType in %s.UpdateObjectSourceFromCursor", Name()));
}

// Without an active source the answer starts from the text "0", so callers get a value to show in
// any case. With zdfDefault the raw variant is returned as it is and aAsNumber has no effect.
Rtl::Variant TChartToolEditBroker::FormatValue(const std::string& aName, bool aAsNumber) {
    Rtl::Variant raw = (FSource && FSource->Active()) ? FSource->GetValueByName(0, aName) : Rtl::Variant("0");
    if (FormatType == BaseModel::zdfDefault) return raw;
    const double v = raw.AsDouble();
    if (aAsNumber) return Rtl::Variant(BaseModel::uZDutils::ztRoundFloat(v, FormatType));
    return Rtl::Variant(BaseModel::uZDutils::ztFormatFloat(v, FormatType));
}

// Does nothing unless both broker and source are active. Setting a control or tool can fire its
// change event, and the raised FBusy makes UpdateObjectSourceFromComponent ignore that echo. It is
// a counter because a refresh may run inside a write: it then goes from 1 to 2 and back to 1, and
// the write stays guarded.
void TChartToolEditBroker::Refresh(Rtl::TObject* aSender) {
    if (!FActive || !FSource || !FSource->Active()) return;
    ++FBusy;
    try {
        DoRefresh(aSender);
    } catch (...) {
        --FBusy;
        throw;
    }
    --FBusy;
}

// The single way from a control or tool to the source. DoUpdateObjectSource compares the component
// with the bound ones to decide what to write, so an unknown component writes nothing. A call made
// during a refresh or another write returns at once.
void TChartToolEditBroker::UpdateObjectSourceFromComponent(Rtl::TObject* aComponent) {
    if (FBusy > 0 || !FActive || !FSource || !FSource->Active()) return;
    ++FBusy;
    // Remembered so that SourceChanged can leave this side out of the refresh. The previous value
    // is put back at the end.
    Rtl::TObject* previous = std::exchange(FWriter, aComponent);
    Rtl::Intf<BaseModel::ISaveCursor> hourglass =
        BaseModel::uZDutils::ChangeCursor(BaseRuntime::tcGUI::crHourGlass);
    if (FDesigner) FDesigner->BeginUpdate();
    FSource->BeginUpdate();
    // A failure is kept rather than thrown on at once, so that the update brackets are closed and
    // FWriter and FBusy restored first. If both the write and the closing fail, the first
    // exception is the one raised.
    std::exception_ptr failure;
    try {
        DoUpdateObjectSource(aComponent);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (FDesigner) FDesigner->EndUpdate();
        // Tested again because SourceFreed can have cleared the pointer during the write.
        if (FSource) FSource->EndUpdate();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    // Reset only after the brackets are closed, so that a change notice raised by EndUpdate still
    // finds its cause.
    FWriter = previous;
    --FBusy;
    if (failure) std::rethrow_exception(failure);
}

// Turns a tool position into the stored value: the logarithm is undone first, then the translation
// applied. A tool at 2.5 on a log scale gives about 316.23, which tcRound writes as the integer
// 316. Rounding before the power would give 100 instead.
void TChartToolEditBroker::WriteToolValue(Rtl::TObject* tool, double value, const std::string& dataPoint) {
    if (ConvertToolValueToLog) value = std::pow(10.0, value);
    // Depends on the order of TTranslateToolType: the four kinds up to tcTrunc yield whole numbers
    // and are written as integers, while tcManual and tcNone are written as doubles. A new kind
    // must be placed with this comparison in mind.
    const bool whole = TranslateToolType <= tcTrunc;
    value = TranslateToolValue(value);
    const Rtl::Variant v = whole ? Rtl::Variant(static_cast<long long>(value)) : Rtl::Variant(value);
    FSource->UpdateValue(tool, 0, dataPoint, v);
}

// Answers the source's notices with a refresh, including those caused by the broker's own write.
// Refresh does not test FBusy, so the other sides follow while the write is still open.
void TChartToolEditBroker::SourceChanged(ViewKit::TQblObjectSource* sender, int kind, int, int,
                                         const Rtl::Variant&) {
    if (!FSource || !FActive || sender != FSource) return;
    switch (kind) {
    case ViewKit::sckContent:
    case ViewKit::sckValue:
    case ViewKit::sckRowCount:
    case ViewKit::sckReadyChanged:
    case ViewKit::sckOther:
        break;
    // Notices of other kinds do not lead to a refresh.
    default:
        return;
    }
    // The source's notice of the broker's own write names no sender: the control or tool written from is it.
    Rtl::TObject* cause = FWriter;
    if (!Core::isMainThread()) {
        if (RejectBkThreadEvents) return;
        // Widgets are written on the main thread only: the refresh goes there.
        std::weak_ptr<bool> alive = FAlive;
        // The lambda holds the broker by plain pointer, so it looks at the shared flag before
        // touching it. It refreshes with no sender, because the write behind the notice may be
        // over by the time the lambda runs.
        Core::post([this, alive] {
            if (auto a = alive.lock(); a && *a) Refresh(nullptr);
        });
        return;
    }
    Refresh(cause);
}

void TChartToolEditBroker::EditChange(Rtl::TObject* sender) {
    UpdateObjectSourceFromComponent(sender);
}

// Leaving the control writes its value before OnChangeDone is raised, so the handler finds the
// source already updated. The event is raised even if the broker is inactive and nothing was
// written.
void TChartToolEditBroker::EditExit(Rtl::TObject* sender) {
    UpdateObjectSourceFromComponent(sender);
    DoChangeDone();
}

// Key 13 is Enter. Other keys write nothing, so half-typed text does not reach the source.
void TChartToolEditBroker::EditKeyUp(Rtl::TObject* sender, std::uint16_t& key) {
    if (key == 13) UpdateObjectSourceFromComponent(sender);
}

void TChartToolEditBroker::EditEnter(Rtl::TObject*) {
    DoChangeStart();
}

// The busy test keeps a tool moved by a refresh from being announced as a user's change.
void TChartToolEditBroker::ToolDragStart(Rtl::TObject*) {
    if (FBusy == 0 && FActive) DoChangeStart();
}

// With UpdateToolOnlyWhenDone set, positions passed on the way are not written; ToolDragEnd then
// writes the final one.
void TChartToolEditBroker::ToolDrag(Rtl::TObject* tool) {
    if (!UpdateToolOnlyWhenDone) UpdateObjectSourceFromComponent(tool);
}

// Ends a drag: writes if the drag itself did not, announces the change, then refreshes. While its
// value is being written the tool is left out as the cause, so only this last refresh moves it to
// the stored value. A line dropped at 7.4 with tcRound writes 7 and then jumps to 7.
void TChartToolEditBroker::ToolDragEnd(Rtl::TObject* tool) {
    if (FBusy > 0 || !FActive) return;
    if (UpdateToolOnlyWhenDone) UpdateObjectSourceFromComponent(tool);
    DoChangeDone();
    Refresh(nullptr);
}

// ---- TSingleValueToolEditBroker

void TSingleValueToolEditBroker::SetDataPoint(const std::string& aName) {
    if (aName == FDataPoint) return;
    FDataPoint = aName;
    // An active broker must have a data point, as CanActivate demands, so clearing the name
    // switches it off. The refresh below then does nothing.
    if (FDataPoint.empty()) SetActive(false);
    Refresh(nullptr);
}

// Goes through all checks instead of stopping at the first, so one refusal names everything that
// is missing. The label is optional and not checked.
bool TSingleValueToolEditBroker::CanActivate(std::string& aWhyNot) {
    bool ok = TChartToolEditBroker::CanActivate(aWhyNot);
    if (FDataPoint.empty()) {
        AddWhyNot(aWhyNot, "Data point not set.");
        ok = false;
    }
    if (!FEditControl) {
        AddWhyNot(aWhyNot, "Edit control not set.");
        ok = false;
    }
    return ok;
}

// Changes nothing in the broker and answers through kind and name, so SetEditControl can call it
// before giving up the old control.
void TSingleValueToolEditBroker::CheckEditControl(UiKit::TControl* aControl, TEditProperty& kind,
                                                  std::string& name) {
    const std::string controlName = aControl->Name();
    if (Rtl::IsPublishedProp(aControl, "Position")) {
        // A control bound by Position is written from on every OnChange, so it must have that
        // event. Text and Value controls are not held to this.
        if (!aControl->EventByName("OnChange"))
            Refuse(Rtl::Format("Component \"%s\" of type \"%s\" does not have an OnChange property.",
                               controlName, ControlClassName(aControl)));
        kind = epPosition;
        name = "Position";
    } else if (Rtl::IsPublishedProp(aControl, "Text")) {
        kind = epText;
        name = "Text";
    } else if (Rtl::IsPublishedProp(aControl, "Value")) {
        kind = epValue;
        name = "Value";
    } else {
        Refuse(Rtl::Format("Component \"%s\" of type %s does not have a Text, Value or Position property.",
                           controlName, ControlClassName(aControl)));
    }
    // Hooking overwrites these events and unhooking clears them, with nothing saved in between, so
    // a handler already there would be lost. OnChange of a Text or Value control is left to its
    // owner, because the broker does not take it.
    for (const char* event : EditEvents) {
        if (std::string_view(event) == "OnChange" && kind != epPosition) continue;
        UiKit::TEventSlot slot = aControl->EventByName(event);
        if (slot && slot.Assigned())
            Refuse(Rtl::Format("%s can't use EditControls's with an %s event handler already assigned.",
                               Name(), std::string(event)));
    }
}

// Needs FEditKind set for this control beforehand, since it decides whether OnChange is taken.
// Events the control lacks are skipped. A Text or Value control therefore writes on exit, on
// spinning or on Enter, not on each change.
void TSingleValueToolEditBroker::HookEditControl(UiKit::TControl* aControl) {
    FreeNotification(aControl);
    for (const char* event : EditEvents) {
        const std::string_view e(event);
        if (e == "OnChange" && FEditKind != epPosition) continue;
        UiKit::TEventSlot slot = aControl->EventByName(event);
        if (!slot) continue;
        if (slot.Notify) {
            if (e == "OnExit")
                *slot.Notify = [this](Rtl::TObject* s) { EditExit(s); };
            else
                *slot.Notify = [this](Rtl::TObject* s) { EditChange(s); };
        } else if (slot.Key) {
            *slot.Key = [this](Rtl::TObject* s, std::uint16_t& key) { EditKeyUp(s, key); };
        }
    }
}

// Must run while FEditKind still describes the old control, or the wrong set of events would be
// cleared. The field is emptied first, so the broker no longer counts the control as bound while
// it is taken apart.
void TSingleValueToolEditBroker::UnhookEditControl() {
    UiKit::TControl* control = std::exchange(FEditControl, nullptr);
    if (!control) return;
    RemoveFreeNotification(control);
    // A control in destruction is left alone; its event slots are no longer touched.
    if (control->Destroying()) return;
    for (const char* event : EditEvents) {
        if (std::string_view(event) == "OnChange" && FEditKind != epPosition) continue;
        if (UiKit::TEventSlot slot = control->EventByName(event)) slot.Clear();
    }
}

void TSingleValueToolEditBroker::SetEditControl(UiKit::TControl* aControl) {
    if (aControl == FEditControl) return;
    TEditProperty kind = epNone;
    std::string name;
    if (aControl) CheckEditControl(aControl, kind, name); // a refused control leaves the binding as it was
    UnhookEditControl();
    FEditControl = aControl;
    if (aControl) {
        // Kind and name are set before hooking because HookEditControl reads the kind.
        FEditKind = kind;
        FEditPropName = name;
        HookEditControl(aControl);
    } else {
        // An edit control is required for an active broker, so removing it switches the broker
        // off.
        SetActive(false);
        FEditKind = epNone;
        FEditPropName.clear();
    }
    Refresh(nullptr);
}

// The label only shows the value and is never written from, so it needs a Caption and no events.
// Null takes the label away without switching the broker off. A new label gets its text with the
// next refresh.
void TSingleValueToolEditBroker::SetLabelControl(UiKit::TControl* aControl) {
    if (aControl == FLabelControl) return;
    if (aControl && !Rtl::IsPublishedProp(aControl, "Caption"))
        Refuse(Rtl::Format("Component \"%s\" of type %s does not have a Caption property.", aControl->Name(),
                           ControlClassName(aControl)));
    if (FLabelControl) RemoveFreeNotification(FLabelControl);
    FLabelControl = aControl;
    if (FLabelControl) FreeNotification(FLabelControl);
}

void TSingleValueToolEditBroker::BeforeDestruction() {
    // The controls must not keep handlers of a broker that goes.
    UnbindControls();
    // The base class comes last: it gives up the source and designer once no control can call back
    // into the broker.
    TChartToolEditBroker::BeforeDestruction();
}

void TSingleValueToolEditBroker::UnbindControls() {
    UnhookEditControl();
    if (FLabelControl) RemoveFreeNotification(std::exchange(FLabelControl, nullptr));
}

void TSingleValueToolEditBroker::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    TChartToolEditBroker::Notification(component, operation);
    if (operation != UiKit::opRemove) return;
    // The control is being removed, so it is simply forgotten instead of unhooked, and the broker
    // goes inactive for want of a required control.
    if (component == FEditControl) {
        FEditControl = nullptr;
        SwitchOff();
        FEditKind = epNone;
        FEditPropName.clear();
    }
    if (component == FLabelControl) FLabelControl = nullptr;
}

// The label is written even when the edit control is the sender, since only the control itself
// already shows the value. Text controls get the formatted text; Position and Value controls get a
// whole number, so 2.6 is shown as 3.
void TSingleValueToolEditBroker::DoRefresh(Rtl::TObject* aSender) {
    if (FDataPoint.empty()) return;
    const Rtl::Variant value = FormatValue(FDataPoint, FEditKind != epText);
    if (FLabelControl)
        Rtl::SetStrProp(FLabelControl, Rtl::GetPropInfo(FLabelControl, "Caption"), Rtl::VarToStr(value));
    if (FEditControl && aSender != FEditControl && !FEditPropName.empty()) {
        const Rtl::TPropInfo* prop = Rtl::GetPropInfo(FEditControl, FEditPropName);
        if (FEditKind == epText)
            Rtl::SetStrProp(FEditControl, prop, Rtl::VarToStr(value));
        else
            Rtl::SetOrdProp(FEditControl, prop, static_cast<std::int64_t>(std::llround(value.AsDouble())));
    }
}

// Writes only if the edit control is the component that changed, which lets derived classes call
// this first and then test for their own tool. Text goes to the source as a string, the other
// kinds as an integer. The log and translation settings apply to tools, not to values entered
// here.
void TSingleValueToolEditBroker::DoUpdateObjectSource(Rtl::TObject* aComponent) {
    if (!FEditControl || aComponent != FEditControl || FEditPropName.empty()) return;
    const Rtl::TPropInfo* prop = Rtl::GetPropInfo(FEditControl, FEditPropName);
    const Rtl::Variant value =
        FEditKind == epText ? Rtl::Variant(Rtl::GetStrProp(FEditControl, prop))
                            : Rtl::Variant(static_cast<long long>(Rtl::GetOrdProp(FEditControl, prop)));
    ObjectSource()->UpdateValue(FEditControl, 0, FDataPoint, value);
}

// ---- TColorLineEditBroker

TColorLineEditBroker::~TColorLineEditBroker() = default;

// The line goes first, so that its events no longer call into the broker while the rest is taken
// down.
void TColorLineEditBroker::BeforeDestruction() {
    UnbindLine();
    TSingleValueToolEditBroker::BeforeDestruction();
}

// Gives the line back the handlers it had before binding. This overwrites whatever its three drag
// events hold by then, so a handler assigned while the line is bound does not survive.
void TColorLineEditBroker::UnbindLine() {
    ChartKit::TColorLineTool* line = std::exchange(FLine, nullptr);
    if (!line) return;
    RemoveFreeNotification(line);
    if (line->Destroying()) return;
    line->OnBeginDragLine = std::move(FOldBegin);
    line->OnDragLine = std::move(FOldDrag);
    line->OnEndDragLine = std::move(FOldEnd);
    // A moved-from std::function has no defined content, so the fields are emptied explicitly.
    FOldBegin = FOldDrag = FOldEnd = nullptr;
}

// Unlike edit controls and cursors, a line may come with handlers of its own. They are saved and
// called first, then the broker acts.
void TColorLineEditBroker::SetColorLine(ChartKit::TColorLineTool* aTool) {
    if (aTool == FLine) return;
    UnbindLine();
    if (aTool) {
        FreeNotification(aTool);
        FLine = aTool;
        // The old handlers must be saved before the events are replaced: the new lambdas call the
        // saved ones, and saving later would make them call themselves.
        FOldBegin = aTool->OnBeginDragLine;
        FOldDrag = aTool->OnDragLine;
        FOldEnd = aTool->OnEndDragLine;
        aTool->OnBeginDragLine = [this](Rtl::TObject* s) {
            if (FOldBegin) FOldBegin(s);
            ToolDragStart(s);
        };
        aTool->OnDragLine = [this](Rtl::TObject* s) {
            if (FOldDrag) FOldDrag(s);
            ToolDrag(s);
        };
        aTool->OnEndDragLine = [this](Rtl::TObject* s) {
            if (FOldEnd) FOldEnd(s);
            ToolDragEnd(s);
        };
    } else {
        SetActive(false);
    }
    Refresh(nullptr);
}

bool TColorLineEditBroker::CanActivate(std::string& aWhyNot) {
    bool ok = TSingleValueToolEditBroker::CanActivate(aWhyNot);
    if (!FLine) {
        AddWhyNot(aWhyNot, "ColorLine not set.");
        ok = false;
    }
    return ok;
}

// The base class serves the label and edit control, then the line is moved unless it is the
// sender. The line takes the source's value unformatted, and with ConvertToolValueToLog its
// logarithm, so 1000 puts it at 3, the reverse of WriteToolValue.
void TColorLineEditBroker::DoRefresh(Rtl::TObject* aSender) {
    TSingleValueToolEditBroker::DoRefresh(aSender);
    if (!FLine || aSender == FLine || DataPoint().empty()) return;
    double v = ObjectSource()->GetValueByName(0, DataPoint()).AsDouble();
    if (ConvertToolValueToLog) v = std::log10(v);
    FLine->SetValue(v);
}

// The component is either the edit control or the line, so at most one of the two steps writes.
void TColorLineEditBroker::DoUpdateObjectSource(Rtl::TObject* aComponent) {
    TSingleValueToolEditBroker::DoUpdateObjectSource(aComponent);
    if (FLine && aComponent == FLine) WriteToolValue(FLine, FLine->Value(), DataPoint());
}

void TColorLineEditBroker::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    TSingleValueToolEditBroker::Notification(component, operation);
    // A removed line needs no handlers back, so the saved ones are dropped.
    if (operation == UiKit::opRemove && component == FLine) {
        FLine = nullptr;
        FOldBegin = FOldDrag = FOldEnd = nullptr;
        SwitchOff();
    }
}

// ---- TCursorEditBroker

TCursorEditBroker::~TCursorEditBroker() = default;

void TCursorEditBroker::BeforeDestruction() {
    UnbindCursor();
    TSingleValueToolEditBroker::BeforeDestruction();
}

// Sets the events to null rather than restoring anything, because SetCursor accepts only a cursor
// whose three events were free.
void TCursorEditBroker::UnbindCursor() {
    ChartKit::TCursorTool* cursor = std::exchange(FCursor, nullptr);
    if (!cursor) return;
    RemoveFreeNotification(cursor);
    if (cursor->Destroying()) return;
    cursor->OnChange = nullptr;
    cursor->OnChangeStart = nullptr;
    cursor->OnChangeEnd = nullptr;
}

void TCursorEditBroker::SetCursor(ChartKit::TCursorTool* aTool) {
    if (aTool == FCursor) return;
    // All checks come before the old cursor is unbound, so a refused one leaves the present
    // binding intact. A cursor of style cssBoth has two values, while the broker serves one data
    // point.
    if (aTool) {
        if (aTool->OnChange || aTool->OnChangeStart || aTool->OnChangeEnd)
            Refuse(Rtl::Format("%s can't use Cursor's with an OnChange* event handler assigned.", Name()));
        if (aTool->Style == ChartKit::cssBoth)
            Refuse(Rtl::Format("%s can't use Cursor's with a style of ccsBoth.", Name()));
    }
    UnbindCursor();
    if (aTool) {
        FreeNotification(aTool);
        FCursor = aTool;
        aTool->OnChange = [this](Rtl::TObject* s) { ToolDrag(s); };
        aTool->OnChangeEnd = [this](Rtl::TObject* s) { ToolDragEnd(s); };
        aTool->OnChangeStart = [this](Rtl::TObject* s) { ToolDragStart(s); };
    } else {
        SetActive(false);
    }
    Refresh(nullptr);
}

bool TCursorEditBroker::CanActivate(std::string& aWhyNot) {
    bool ok = TSingleValueToolEditBroker::CanActivate(aWhyNot);
    if (!FCursor) {
        AddWhyNot(aWhyNot, "Cursor not set.");
        ok = false;
    }
    return ok;
}

// Like the colour line, the cursor is skipped when it is the sender and otherwise gets the
// unformatted value, as a logarithm if so set.
void TCursorEditBroker::DoRefresh(Rtl::TObject* aSender) {
    TSingleValueToolEditBroker::DoRefresh(aSender);
    if (!FCursor || aSender == FCursor || DataPoint().empty()) return;
    // Checked again on each refresh and write because Style can change after the cursor was bound.
    if (FCursor->Style == ChartKit::cssBoth)
        Refuse(Rtl::Format("%s can't use Cursor's with a style of ccsBoth", Name()));
    double v = ObjectSource()->GetValueByName(0, DataPoint()).AsDouble();
    if (ConvertToolValueToLog) v = std::log10(v);
    // A horizontal cursor marks a height and so carries the Y value; otherwise the X value is
    // used. Writing back picks the axis by the same test.
    if (FCursor->Style == ChartKit::cssHorizontal)
        FCursor->SetYValue(v);
    else
        FCursor->SetXValue(v);
}

void TCursorEditBroker::DoUpdateObjectSource(Rtl::TObject* aComponent) {
    TSingleValueToolEditBroker::DoUpdateObjectSource(aComponent);
    if (!FCursor || aComponent != FCursor) return;
    if (FCursor->Style == ChartKit::cssBoth)
        Refuse(Rtl::Format("%s can't use Cursor's with a style of ccsBoth", Name()));
    WriteToolValue(FCursor, FCursor->Style == ChartKit::cssHorizontal ? FCursor->YValue() : FCursor->XValue(),
                   DataPoint());
}

void TCursorEditBroker::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    TSingleValueToolEditBroker::Notification(component, operation);
    if (operation == UiKit::opRemove && component == FCursor) {
        FCursor = nullptr;
        SwitchOff();
    }
}

// ---- TColorBandEditBroker

TColorBandEditBroker::TColorBandEditBroker(Rtl::TComponent* owner) : TChartToolEditBroker(owner) {
    // Each side is a full line broker owned by the band broker, with its own data point, controls
    // and line. The band broker itself only sets them up and keeps them in step.
    FLeft = Rtl::New<TColorLineEditBroker>(this);
    FRight = Rtl::New<TColorLineEditBroker>(this);
    FLeft->SetName("LeftBroker");
    FRight->SetName("RightBroker");
    // Lets Notification clear FLeft or FRight if a side is removed, which is why several methods
    // test them for null.
    FLeft->FreeNotification(this);
    FRight->FreeNotification(this);
}

TColorBandEditBroker::~TColorBandEditBroker() = default;

void TColorBandEditBroker::PrepareEmbeddedBrokers() {
    if (FLeft) PrepareEmbeddedBroker(FLeft);
    if (FRight) PrepareEmbeddedBroker(FRight);
}

// The object source is not checked here directly: each side checks the copy handed over by
// PrepareEmbeddedBrokers. The first side that refuses ends the check, so faults of the right side
// are reported only once the left one is complete.
bool TColorBandEditBroker::CanActivate(std::string& aWhyNot) {
    for (TColorLineEditBroker* side : {FLeft, FRight})
        if (side && !side->CanActivate(aWhyNot)) return false;
    if (!FBand) {
        AddWhyNot(aWhyNot, "ColorBand not set.");
        return false;
    }
    return true;
}

// Switches both sides along with the band broker. Each side subscribes to the source and refreshes
// itself; the band broker has no DoRefresh of its own, so its own Refresh moves nothing.
void TColorBandEditBroker::Activate(bool flag) {
    TChartToolEditBroker::Activate(flag);
    if (FLeft) FLeft->SetActive(flag);
    if (FRight) FRight->SetActive(flag);
}

void TColorBandEditBroker::SetColorBand(ChartKit::TColorBandTool* aTool) {
    if (aTool == FBand) return;
    // The old lines are released first, which gives them back their handlers and switches the
    // sides off.
    if (FBand) {
        RemoveFreeNotification(FBand);
        FLeft->SetColorLine(nullptr);
        FRight->SetColorLine(nullptr);
    }
    FBand = aTool;
    if (FBand) {
        FreeNotification(FBand);
        // Left follows the band's start line and right its end line, so a drag of either edge is
        // handled by that side's broker alone.
        FLeft->SetColorLine(FBand->StartLine());
        FRight->SetColorLine(FBand->EndLine());
    } else {
        SetActive(false);
    }
    Refresh(nullptr);
}

void TColorBandEditBroker::SetLeftDataPoint(const std::string& value) {
    FLeft->SetDataPoint(value);
    // Clearing the data point switches the side off, and the band broker must not stay active with
    // only one side working. If it was inactive already, this does nothing.
    if (!FLeft->Active()) SetActive(false);
}

void TColorBandEditBroker::SetRightDataPoint(const std::string& value) {
    FRight->SetDataPoint(value);
    if (!FRight->Active()) SetActive(false);
}

// Shared by both sides. The two edit controls must carry their value in the same kind of property,
// so a Position control next to a Text control is refused before anything changes. Null passes the
// test and, through the inactive side, switches the band broker off.
void TColorBandEditBroker::SetSideEditControl(TColorLineEditBroker* side, TColorLineEditBroker* other,
                                              UiKit::TControl* value) {
    if (value && other->EditControl() && EditPropertyType(value) != EditPropertyType(other->EditControl()))
        Refuse("All edit controls must be the same type.");
    side->SetEditControl(value);
    if (!side->Active()) SetActive(false);
}

void TColorBandEditBroker::SetLeftEditControl(UiKit::TControl* value) {
    SetSideEditControl(FLeft, FRight, value);
}
void TColorBandEditBroker::SetRightEditControl(UiKit::TControl* value) {
    SetSideEditControl(FRight, FLeft, value);
}

void TColorBandEditBroker::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    TChartToolEditBroker::Notification(component, operation);
    if (operation != UiKit::opRemove) return;
    // The band is forgotten without touching its lines, and only the band broker's own flag is
    // cleared here.
    if (component == FBand) {
        FBand = nullptr;
        SwitchOff();
    }
    if (component == FLeft) FLeft = nullptr;
    if (component == FRight) FRight = nullptr;
}

} // namespace BaseViews
