/*
 * Keeps edit controls and one row of an object source in step, in both directions. DisplayPoint
 * reads a property from the source, puts it into its control and sets the enabled or read-only
 * state; the events installed by Hook call Commit, which writes a changed value back. The source
 * reports a completed write through SourceChanged, so the control is then filled again from the
 * source. FDisplaying keeps the two directions apart: while a value is being put into a control,
 * Commit does nothing.
 */
#include "ui/viewkit/OSGUIBroker.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Memo.h"
#include "ui/viewkit/CUIControls.h"

#include <algorithm>

namespace ViewKit {

namespace {
enum TKind { kNone, kEdit, kSpin, kCheck, kCombo, kMemo };

TKind KindOf(UiKit::TControl* c) {
    if (dynamic_cast<UiKit::TEdit*>(c)) return kEdit;
    if (dynamic_cast<UiKit::TSpinEdit*>(c)) return kSpin;
    if (dynamic_cast<UiKit::TCheckBox*>(c)) return kCheck;
    if (dynamic_cast<TCUIComboBox*>(c)) return kCombo;
    if (dynamic_cast<UiKit::TCustomMemo*>(c)) return kMemo;
    return kNone;
}

Rtl::Variant ControlValue(UiKit::TControl* c) {
    switch (KindOf(c)) {
    case kEdit:
        return Rtl::Variant(static_cast<UiKit::TEdit*>(c)->Text());
    case kSpin:
        return Rtl::Variant(static_cast<UiKit::TSpinEdit*>(c)->Value());
    case kCheck:
        return Rtl::Variant(static_cast<UiKit::TCheckBox*>(c)->Checked());
    case kCombo:
        return Rtl::Variant(static_cast<TCUIComboBox*>(c)->ItemIndex());
    case kMemo:
        return Rtl::Variant(static_cast<UiKit::TCustomMemo*>(c)->Text());
    default:
        return {};
    }
}

bool Blank(const Rtl::Variant& v) {
    return v.IsEmpty() || v.IsNull();
}

// A blank value still has to reset the control, or it would keep the previous row's value: text
// becomes empty, a spin edit 0, a check box unchecked, and a drop-down list gets index -1.
void ShowValue(UiKit::TControl* c, const Rtl::Variant& v) {
    switch (KindOf(c)) {
    case kEdit:
        static_cast<UiKit::TEdit*>(c)->SetText(Blank(v) ? std::string() : Rtl::VarToStr(v));
        break;
    case kSpin:
        static_cast<UiKit::TSpinEdit*>(c)->SetValue(Blank(v) ? 0 : v.AsInteger());
        break;
    case kCheck:
        static_cast<UiKit::TCheckBox*>(c)->SetChecked(!Blank(v) && v.AsBoolean());
        break;
    case kCombo:
        static_cast<TCUIComboBox*>(c)->SetItemIndex(Blank(v) ? -1 : v.AsInteger());
        break;
    case kMemo:
        static_cast<UiKit::TCustomMemo*>(c)->SetText(Blank(v) ? std::string() : Rtl::VarToStr(v));
        break;
    default:
        break;
    }
}

// Values are compared as the control shows them.
bool SameValue(UiKit::TControl* c, const Rtl::Variant& a, const Rtl::Variant& b) {
    // Text kinds compare as strings, so an integer 12 in the source equals "12" in the edit, and a
    // blank source value equals an empty edit.
    if (KindOf(c) == kEdit || KindOf(c) == kMemo) return Rtl::VarToStr(a) == (Blank(b) ? std::string() : Rtl::VarToStr(b));
    // Here a blank equals only another blank. A spin edit showing 0 for a null value therefore
    // counts as different, and committing it writes 0.
    if (Blank(a) || Blank(b)) return Blank(a) && Blank(b);
    if (KindOf(c) == kCheck) return a.AsBoolean() == b.AsBoolean();
    return a.AsInteger() == b.AsInteger();
}
} // namespace

TOSGUIBroker::~TOSGUIBroker() {
    if (FSource) FSource->RemoveNotifiee(this);
    // The installed handlers capture this broker, so they must be gone from controls that outlive
    // it.
    for (const TOSGUIDataPoint& p : FPoints)
        Hook(p.Control, false);
}

void TOSGUIBroker::SetObjectSource(TQblObjectSource* source) {
    if (source == FSource) return;
    if (FSource) FSource->RemoveNotifiee(this);
    FSource = source;
    if (FSource) FSource->AddNotifiee(this);
    Display();
}

int TOSGUIBroker::IndexOfControl(UiKit::TControl* control) const {
    for (std::size_t i = 0; i < FPoints.size(); ++i)
        if (FPoints[i].Control == control) return static_cast<int>(i);
    return -1;
}

void TOSGUIBroker::AddDataPoint(UiKit::TControl* control, const std::string& propertyName) {
    if (!control || KindOf(control) == kNone)
        throw Rtl::EComponentError("A data point needs an edit, spin edit, check box or drop-down list");
    const int i = IndexOfControl(control);
    if (i >= 0) {
        // A control has at most one data point; binding it again only changes the property, and
        // the hook already in place stays.
        FPoints[static_cast<std::size_t>(i)].PropertyName = propertyName;
    } else {
        FPoints.push_back({control, propertyName});
        // Asks to be told when the control is destroyed; Notification then drops its data point.
        FreeNotification(control);
        Hook(control, true);
    }
    DisplayPoint(FPoints[static_cast<std::size_t>(IndexOfControl(control))], Row());
}

void TOSGUIBroker::RemoveDataPoint(UiKit::TControl* control) {
    const int i = IndexOfControl(control);
    if (i < 0) return;
    Hook(control, false);
    RemoveFreeNotification(control);
    FPoints.erase(FPoints.begin() + i);
}

// Takes over the control's single event slot: a handler set there by other code is replaced, and
// switching off leaves the slot empty rather than restoring it.
void TOSGUIBroker::Hook(UiKit::TControl* c, bool on) {
    auto commit = [this, c](Rtl::TObject*) { Commit(c); };
    switch (KindOf(c)) {
    case kEdit:
        static_cast<UiKit::TEdit*>(c)->OnEditingDone = on ? UiKit::TNotifyEvent(commit) : nullptr;
        break;
    case kSpin:
        static_cast<UiKit::TSpinEdit*>(c)->OnSpinned = on ? UiKit::TNotifyEvent(commit) : nullptr;
        break;
    case kCheck:
        if (auto* box = dynamic_cast<TCUICheckBox*>(c))
            box->OnClick = on ? UiKit::TNotifyEvent(commit) : nullptr;
        break;
    case kCombo:
        static_cast<TCUIComboBox*>(c)->OnChange = on ? UiKit::TNotifyEvent(commit) : nullptr;
        break;
    case kMemo:
        // Several lines: the text goes back when the memo is left.
        c->OnExit = on ? UiKit::TNotifyEvent(commit) : nullptr;
        break;
    default:
        break;
    }
}

void TOSGUIBroker::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    UiKit::TUiComponent::Notification(component, operation);
    if (operation != UiKit::opRemove) return;
    // The control is going away, so it is only compared by address and its events are left alone.
    FPoints.erase(std::remove_if(FPoints.begin(), FPoints.end(),
                                 [component](const TOSGUIDataPoint& p) { return p.Control == component; }),
                  FPoints.end());
}

void TOSGUIBroker::SetViewMode(bool value) {
    FViewMode = value;
    Display();
}

int TOSGUIBroker::Row() {
    if (!FSource || !FSource->Active()) return -1;
    // CursorByName creates the cursor if the source has none of that name. With no rows even the
    // default row 0 fails the range test below and gives -1.
    const int row = CursorName.empty() ? 0 : FSource->CursorByName(CursorName)->CurrentRow();
    return row >= 0 && row < FSource->GetRowCount() ? row : -1;
}

void TOSGUIBroker::ApplyMode(UiKit::TControl* c, bool hasRow) {
    if (auto* edit = dynamic_cast<UiKit::TEdit*>(c)) {
        // In view mode an edit stays enabled but read-only; the kinds in the last branch are
        // disabled instead.
        edit->SetReadOnly(FViewMode);
        edit->SetEnabled(hasRow);
    } else if (auto* memo = dynamic_cast<UiKit::TCustomMemo*>(c)) {
        memo->SetReadOnly(FViewMode);
        memo->SetEnabled(hasRow);
    } else {
        c->SetEnabled(hasRow && !FViewMode);
    }
}

void TOSGUIBroker::DisplayPoint(const TOSGUIDataPoint& p, int row) {
    // Setting a control may fire the very event that Hook installed. The flag makes Commit ignore
    // it, and it is cleared on an exception too, since otherwise later user input would be
    // ignored.
    FDisplaying = true;
    try {
        // FSource is used only for a row of 0 or more, which Row() returns only when there is an
        // active source.
        ShowValue(p.Control, row < 0 ? Rtl::Variant() : FSource->GetValueByName(row, p.PropertyName));
    } catch (...) {
        FDisplaying = false;
        throw;
    }
    FDisplaying = false;
    ApplyMode(p.Control, row >= 0);
}

void TOSGUIBroker::Display() {
    const int row = Row();
    for (const TOSGUIDataPoint& p : FPoints)
        DisplayPoint(p, row);
}

void TOSGUIBroker::Commit(UiKit::TControl* control) {
    const int i = IndexOfControl(control);
    const int row = Row();
    // A row of -1 also covers a missing source, so FSource can be used below this line.
    if (i < 0 || row < 0 || FViewMode || FDisplaying) return;
    const TOSGUIDataPoint& p = FPoints[static_cast<std::size_t>(i)];
    const Rtl::Variant value = ControlValue(control);
    // Leaving an edit fires its event even when nothing was typed; this keeps such visits from
    // writing to the source.
    if (SameValue(control, value, FSource->GetValueByName(row, p.PropertyName))) return;
    try {
        LastError.clear();
        FSource->UpdateValue(this, row, p.PropertyName, value);
        if (OnDataChanged) OnDataChanged(this);
    } catch (const std::exception& e) {
        LastError = Rtl::ExceptionMessage(e);
        // An exception from OnDataChanged arrives here as well, after the write; showing the
        // source's value is right in both cases.
        DisplayPoint(p, row);
    }
}

void TOSGUIBroker::SourceChanged(TQblObjectSource*, int kind, int row, int column, const Rtl::Variant&) {
    if (kind == sckValue || kind == sckRow) {
        // Changes to rows other than the shown one do not concern the controls.
        if (row != Row()) return;
        const int r = Row();
        for (const TOSGUIDataPoint& p : FPoints)
            if (kind == sckRow || column < 0 || FSource->IndexOfPropertyName(p.PropertyName) == column)
                DisplayPoint(p, r);
        return;
    }
    // A cursor move, an insertion, a deletion or new content can change which row is shown or what
    // it holds, so everything is read again.
    Display();
}

void TOSGUIBroker::SourceFreed(TQblObjectSource* sender) {
    if (sender != FSource) return;
    // Cleared before Display, so that Row() gives -1 and the source being destroyed is not called.
    FSource = nullptr;
    Display();
}

} // namespace ViewKit
