// The property editors and the plate's container frame.

#include "app/basepanes/fPropEditors.h"

#include "app/basepanes/bpControls.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>

namespace BasePanes {

using Rtl::Intf;

namespace {

UiKit::TLabel* NewCaptionLabel(UiKit::TFrame* editor) {
    auto* label = Rtl::New<UiKit::TLabel>(editor);
    label->SetName("lblCaption");
    label->SetParent(editor);
    label->SetBounds(4, 6, 120, 20);
    return label;
}

// Every property takes the text, or none is changed: the refusal of the first that does not.
bool WriteToAll(const std::vector<Intf<BaseModel::IProperty>>& properties, const std::string& text, std::string& error) {
    error.clear();
    // The first pass only asks and the second only writes. With three properties of which the last
    // refuses the text, the loop returns before the first two are touched.
    for (const auto& p : properties) {
        if (p->GetReadOnly()) {
            error = p->GetPropertyTypeName() + " cannot be changed.";
            return false;
        }
        std::string message;
        if (!p->IsValidString(text, message)) {
            error = message.empty() ? "\"" + text + "\" is not a valid value." : message;
            return false;
        }
    }
    // A property whose value already matches the text is not written again, which spares it a
    // needless change; the result is still true.
    for (const auto& p : properties)
        if (!p->IsEquivalentString(text)) p->SetAsString(text);
    return true;
}

} // namespace

// Compares the properties by their text form. "5" and "5" give "5"; "5" and "6" give an empty
// text. Empty is also the result when all of them hold an empty text, so callers cannot tell the
// two cases apart by it.
std::string CommonPropertyText(const std::vector<Intf<BaseModel::IProperty>>& properties) {
    if (properties.empty()) return {};
    const std::string first = properties.front()->GetAsString();
    for (const auto& p : properties)
        if (p->GetAsString() != first) return {};
    return first;
}

// ---- TPropEditorText

TPropEditorText::TPropEditorText(Rtl::TComponent* owner) : BaseViews::TPropertyEditor(owner) {
    SetBounds(0, 0, 300, 32);
    lblCaption = NewCaptionLabel(this);
    edtValue = Rtl::New<UiKit::TEdit>(this);
    edtValue->SetName("edtValue");
    edtValue->SetParent(this);
    edtValue->SetBounds(128, 4, 168, 24);
    edtValue->OnEditingDone = [this](Rtl::TObject*) { ApplyText(); };
}

std::string TPropEditorText::GetCaption() { return lblCaption->Caption(); }
void TPropEditorText::SetCaption(const std::string& text) { lblCaption->SetCaption(text); }

void TPropEditorText::RefreshControl() {
    BaseViews::TPropertyEditor::RefreshControl();
    edtValue->SetText(CommonPropertyText(Properties()));
}

void TPropEditorText::doUpdateEditorReadOnlyStatus(bool readOnly) {
    BaseViews::TPropertyEditor::doUpdateEditorReadOnlyStatus(readOnly);
    edtValue->SetReadOnly(readOnly);
}

bool TPropEditorText::ApplyText() {
    if (Properties().empty() || EffectiveReadOnly()) return false;
    const std::string text = edtValue->Text();
    // Leaving the edit unchanged must not count as a write. An empty text is let through, because
    // it equals the common text also when the properties differ, and may then be meant to clear
    // them all.
    if (text == CommonPropertyText(Properties()) && !text.empty()) return false;
    // The editor's own check runs first, and when it refuses, no property is asked. Both steps
    // report through FLastError, and WriteToAll clears it at its start, so a successful write
    // leaves no old refusal behind.
    const bool written = AcceptsText(text, FLastError) && WriteToAll(Properties(), text, FLastError);
    // Runs after success and refusal alike: the edit shows the value as the properties now give
    // it, or returns to the old one.
    RefreshControl();
    return written;
}

// ---- TPropEditorFloat, TPropEditorInteger

bool TPropEditorFloat::AcceptsText(const std::string& text, std::string& error) {
    double value = 0;
    // The parsed number serves only as a test; the text as typed, not the trimmed one, goes on to
    // the properties. isfinite also refuses an infinity or NaN that the parser might let through.
    if (Rtl::TryStrToFloat(Rtl::Trim(text), value) && std::isfinite(value)) return true;
    error = "\"" + text + "\" is not a valid number.";
    return false;
}

bool TPropEditorInteger::AcceptsText(const std::string& text, std::string& error) {
    std::int32_t value = 0;
    if (Rtl::TryStrToInt(Rtl::Trim(text), value)) return true;
    error = "\"" + text + "\" is not a valid whole number.";
    return false;
}

// ---- TPropEditorDropDown

TPropEditorDropDown::TPropEditorDropDown(Rtl::TComponent* owner) : BaseViews::TPropertyEditor(owner) {
    SetBounds(0, 0, 300, 32);
    lblCaption = NewCaptionLabel(this);
    cbValue = Rtl::New<TComboBox>(this);
    cbValue->SetName("cbValue");
    cbValue->SetParent(this);
    cbValue->SetBounds(128, 4, 168, 24);
    cbValue->OnChange = [this](Rtl::TObject*) {
        // Filling the list also touches the combo box's selection. The flag keeps such a change
        // from being written to the properties as if the user had chosen it.
        if (!FFilling) ApplyChoice();
    };
}

std::string TPropEditorDropDown::GetCaption() { return lblCaption->Caption(); }
void TPropEditorDropDown::SetCaption(const std::string& text) { lblCaption->SetCaption(text); }

void TPropEditorDropDown::SetItems(const std::vector<std::string>& items) {
    FItems = items;
    // The lower-case method refills only the list; RefreshControl runs the inherited refresh first
    // and then calls it.
    refreshControl();
}

void TPropEditorDropDown::RefreshControl() {
    BaseViews::TPropertyEditor::RefreshControl();
    refreshControl();
}

void TPropEditorDropDown::refreshControl() {
    FFilling = true;
    try {
        cbValue->Clear();
        for (const std::string& item : GetItems()) cbValue->AddItem(item);
        const std::string common = CommonPropertyText(Properties());
        // Differing values select nothing, and ApplyChoice writes nothing while the index is below
        // 0.
        cbValue->SetItemIndex(common.empty() ? -1 : cbValue->IndexOf(common));
    } catch (...) {
        // If the flag stayed set after an exception, each later choice of the user would be
        // ignored.
        FFilling = false;
        throw;
    }
    FFilling = false;
}

void TPropEditorDropDown::doUpdateEditorReadOnlyStatus(bool readOnly) {
    BaseViews::TPropertyEditor::doUpdateEditorReadOnlyStatus(readOnly);
    cbValue->SetEnabled(!readOnly);
}

bool TPropEditorDropDown::ApplyChoice() {
    if (Properties().empty() || EffectiveReadOnly() || cbValue->ItemIndex() < 0) return false;
    std::string error;
    const bool written = WriteToAll(Properties(), cbValue->Text(), error);
    // Puts the selection back to the properties' common value when the write was refused.
    refreshControl();
    return written;
}

// ---- TPropEditorEnum

std::vector<std::string> TPropEditorEnum::GetItems() {
    std::vector<std::string> items;
    if (Properties().empty()) return items;
    // Only the first property is asked, so the list suits a selection whose properties share one
    // type. A type that is no enumeration gives an empty list. Texts passed to SetItems are kept
    // but not offered by this editor.
    auto enumType = Rtl::Supports<BaseModel::IEnumPropertyType>(Properties().front()->GetPropertyType());
    if (!enumType) return items;
    Rtl::TOwned<Rtl::TStringList> list = Rtl::NewOwned<Rtl::TStringList>();
    enumType->DescriptionsToStrings(list.get());
    for (int i = 0; i < list->Count(); ++i) items.push_back(list->Get(i));
    return items;
}

// ---- TMTPSampleContainer

void TMTPSampleContainer::SetContainer(BaseModel::IEMContainer* container) {
    BaseViews::TSampleContainer::SetContainer(container);
    FSelected.clear();
    const int count = container ? std::max(0, static_cast<int>(container->GetSampleCount())) : 0;
    // Must be 0 before the loop, which ends as soon as a row count is found. A count of 0 matches
    // nothing and leaves a plate of 0 by 0.
    FRows = 0;
    // Searches downward, so the first divisor found is the largest. The + 1 makes up for a square
    // root that was cut or rounded down, and r * r <= count discards the extra candidate. For 96
    // the search starts at 10: 100 is too large, 9 does not divide 96, 8 does, giving 8 by 12. A
    // prime count such as 7 ends at 1 by 7.
    for (int r = static_cast<int>(std::sqrt(static_cast<double>(count))) + 1; r >= 1 && !FRows; --r)
        if (r * r <= count && count % r == 0) FRows = r;
    FCols = FRows ? count / FRows : 0;
    InvalidateContainer();
}

int TMTPSampleContainer::PositionAt(int row, int col) const {
    if (row < 0 || col < 0 || row >= FRows || col >= FCols) return -1;
    // On a plate of 8 by 12, row 1 and column 2 give 1 * 12 + 2 = 14.
    return row * FCols + col;
}

std::string TMTPSampleContainer::PositionName(int position) {
    if (position < 0 || position >= FRows * FCols || !Container()) return {};
    return Container()->CalcPosAsStr(position);
}

void TMTPSampleContainer::ChangeSampleSelected(int position, bool selected) {
    BaseViews::TSampleContainer::ChangeSampleSelected(position, selected);
    // The inherited method has run by now for every position. Positions off the plate and repeated
    // calls with the same state stop here, so DoSampleSelectedChanged reports real changes only.
    if (position < 0 || position >= FRows * FCols || IsSelected(position) == selected) return;
    if (selected)
        FSelected.insert(position);
    else
        FSelected.erase(position);
    // Called after the set is updated, so a handler that asks IsSelected sees the new state.
    DoSampleSelectedChanged(position, selected);
}

} // namespace BasePanes
