/*
 * Edits one units text on behalf of a whole set of properties. RefreshControl loads the edit from
 * the first property, and a change in the edit travels back through editUnitsChange to the full
 * set. FRefreshing is shared by the two and tells a text set by code from a typed one. The
 * read-only status disables the controls and is checked again before a write.
 */
#include "analysis/quantification/quant/panes/fPropEditorQuantUnits.h"

#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "platform/ui/uikit/Controls.h"

#include <QLineEdit>

namespace QuantPanes {

namespace {
const Rtl::TClassRegistrar RegisterUnitsEditor(TPropEditorQuantUnits::StaticClass());
}

TPropEditorQuantUnits::TPropEditorQuantUnits(Rtl::TComponent* owner) : BaseViews::TPropertyEditor(owner) {
    SetBounds(0, 0, 220, 52);
    gbUnits = Rtl::New<UiKit::TGroupBox>(this);
    gbUnits->SetName("gbUnits");
    gbUnits->SetParent(this);
    gbUnits->SetAlign(UiKit::alClient);
    gbUnits->SetCaption("Abs Quant");
    lblUnits = Rtl::New<UiKit::TLabel>(this);
    lblUnits->SetName("lblUnits");
    lblUnits->SetParent(gbUnits);
    lblUnits->SetBounds(8, 20, 60, 16);
    lblUnits->SetCaption("Units");
    editUnits = Rtl::New<UiKit::TEdit>(this);
    editUnits->SetName("editUnits");
    editUnits->SetParent(gbUnits);
    editUnits->SetBounds(72, 16, 136, 24);
    editUnits->OnChange = [this](Rtl::TObject* sender) { editUnitsChange(sender); };
    gbUnits->OnResize = [this](Rtl::TObject* sender) { gbUnitsResize(sender); };
    // Read after SetBounds, which sets the width of 220 recorded here; later resizing does not
    // change it.
    FDesiredWidth = Width();
}

std::string TPropEditorQuantUnits::GetCaption() { return lblUnits->Caption(); }
void TPropEditorQuantUnits::SetCaption(const std::string& text) { lblUnits->SetCaption(text); }

void TPropEditorQuantUnits::RefreshControl() {
    BaseViews::TPropertyEditor::RefreshControl();
    // Setting the text can raise OnChange. Without the flag, showing a selection with the units
    // "a" and "b" would write "a" to both.
    FRefreshing = true;
    Rtl::Intf<BaseModel::IProperty> first = Properties().empty() ? nullptr : Properties().front();
    // The units have a length limit: a longer text is not typed rather than dropped by the property.
    Rtl::Intf<QuantModel::IQuantUnitsProperty> units = first ? Rtl::Supports<QuantModel::IQuantUnitsProperty>(first) : nullptr;
    // The limit is set before the text, because a shorter limit left from an earlier selection
    // would cut the new text. 32767 is QLineEdit's own default and serves properties that state no
    // limit.
    static_cast<QLineEdit*>(editUnits->Widget())->setMaxLength(units ? units->GetMaxUnitsLength() : 32767);
    editUnits->SetText(first ? first->GetAsString() : std::string());
    FRefreshing = false;
}

void TPropEditorQuantUnits::doUpdateEditorReadOnlyStatus(bool readOnly) {
    BaseViews::TPropertyEditor::doUpdateEditorReadOnlyStatus(readOnly);
    editUnits->SetReadOnly(readOnly);
    editUnits->SetEnabled(!readOnly);
    lblUnits->SetEnabled(!readOnly);
}

void TPropEditorQuantUnits::editUnitsChange(Rtl::TObject*) {
    if (FRefreshing || EffectiveReadOnly()) return;
    // Read once before the loop, so that each property gets the same text even if a write should
    // refresh the edit.
    const std::string text = editUnits->Text();
    for (const auto& property : Properties()) property->SetAsString(text);
}

void TPropEditorQuantUnits::gbUnitsResize(Rtl::TObject*) {
    const int height = gbUnits->ClientHeight();
    // Both controls get the same middle line despite their different heights. With a client height
    // of 44, the label (16) goes to 14 + 4 = 18 and the edit (24) to 10 + 4 = 14, so both are
    // centred at 26.
    for (UiKit::TControl* control : {static_cast<UiKit::TControl*>(lblUnits), static_cast<UiKit::TControl*>(editUnits)})
        control->SetTop((height - control->Height()) / 2 + 4);
}

} // namespace QuantPanes
