/*
 * Builds the dialog in which the user names a new script and picks its starting point. The
 * constructor creates the controls in code, fills the drop-down from the given names and ends with
 * UpdateControls, which the change and click handlers run again later. OKClick copies the choice
 * from the controls into plain fields, which the caller reads after the dialog closes; until then
 * they keep their start values.
 */
#include "service/workbench/scripting/NewScriptFrm.h"

#include "platform/ui/uikit/Controls.h"
#include "service/workbench/scripting/Scripts.h"

#include <QComboBox>

namespace CommandWorkbench {

// A drop-down list of fixed texts; the kit has none of its own.
class TScriptNamesBox : public UiKit::TControl {
    TN_CLASS(TScriptNamesBox, UiKit::TControl)
public:
    using UiKit::TControl::TControl;
    // The cast holds because CreateWidget makes a QComboBox and nothing else.
    QComboBox* Box() { return static_cast<QComboBox*>(Widget()); }

protected:
    QWidget* CreateWidget() override { return new QComboBox; }
};

TFrmNewScript::TFrmNewScript(Rtl::TComponent* owner, const std::vector<std::string>& scriptNames)
    : CXControls::TCXModalForm(owner) {
    SetCaption("New Script");
    SetClientSize(320, 196);
    FLblName = Rtl::New<UiKit::TLabel>(this);
    FLblName->SetParent(this);
    FLblName->SetCaption("Name");
    FLblName->SetBounds(12, 14, 60, 17);
    FEdtName = Rtl::New<UiKit::TEdit>(this);
    FEdtName->SetParent(this);
    FEdtName->SetBounds(76, 10, 232, 23);
    FLblName->SetFocusControl(FEdtName);
    FGrpType = Rtl::New<UiKit::TGroupBox>(this);
    FGrpType->SetParent(this);
    FGrpType->SetCaption("Type");
    FGrpType->SetBounds(12, 42, 296, 108);
    auto radio = [this](const char* caption, int top) {
        auto* rb = Rtl::New<UiKit::TRadioButton>(this);
        rb->SetParent(FGrpType);
        rb->SetCaption(caption);
        rb->SetBounds(12, top, 180, 21);
        rb->OnClick = [this](Rtl::TObject*) { UpdateControls(); };
        return rb;
    };
    FRbWithUI = radio("Default (with UI)", 20);
    FRbWithoutUI = radio("Default (without UI)", 46);
    FRbCopy = radio("Copy existing Script:", 72);
    // Narrowed from 180 so that it ends at 12 + 150 = 162, just before the drop-down that starts
    // at 164.
    FRbCopy->SetWidth(150);
    FCbScripts = Rtl::New<TScriptNamesBox>(this);
    FCbScripts->SetParent(FGrpType);
    FCbScripts->SetBounds(164, 71, 120, 23);
    for (const auto& name : scriptNames) FCbScripts->Box()->addItem(QString::fromStdString(name));
    // Without a script to copy, CopyText would be empty, so the choice is barred.
    FRbCopy->SetEnabled(!scriptNames.empty());
    // Set before FBtnOK exists; UpdateControls returns early if the click handler fires here.
    FRbWithUI->SetChecked(true);
    FBtnOK = Rtl::New<CXControls::TCXButton>(this);
    FBtnOK->SetParent(this);
    FBtnOK->SetCaption("OK");
    FBtnOK->SetBounds(152, 162, 75, 25);
    FBtnOK->SetDefault(true);
    FBtnOK->SetModalResult(CXControls::mrOk);
    FBtnOK->OnClick = [this](Rtl::TObject*) { OKClick(); };
    FBtnCancel = Rtl::New<CXControls::TCXButton>(this);
    FBtnCancel->SetParent(this);
    FBtnCancel->SetCaption("Cancel");
    FBtnCancel->SetBounds(233, 162, 75, 25);
    FBtnCancel->SetCancel(true);
    FBtnCancel->SetModalResult(CXControls::mrCancel);
    FEdtName->OnChange = [this](Rtl::TObject*) { UpdateControls(); };
    SetActiveControl(FEdtName);
    UpdateControls();
}

std::vector<std::string> TFrmNewScript::CopyItems() const {
    std::vector<std::string> items;
    for (int i = 0; i < FCbScripts->Box()->count(); ++i) items.push_back(FCbScripts->Box()->itemText(i).toStdString());
    return items;
}

// Qt selects the first item added, so this is the first script name until another is picked; it is
// empty when the list is.
std::string TFrmNewScript::CopyText() const { return FCbScripts->Box()->currentText().toStdString(); }
void TFrmNewScript::SetCopyIndex(int index) { FCbScripts->Box()->setCurrentIndex(index); }
bool TFrmNewScript::CopyEnabled() const { return FCbScripts->Enabled(); }

void TFrmNewScript::UpdateControls() {
    if (!FBtnOK) return; // a choice set while the dialog is built
    FCbScripts->SetEnabled(FRbCopy->Checked());
    FBtnOK->SetEnabled(!FEdtName->Text().empty());
}

// Reads the radio buttons in turn; what is neither default template must be the copy choice, whose
// template is the chosen script's name.
void TFrmNewScript::OKClick() {
    FScriptName = FEdtName->Text();
    FIsDefaultTemplate = !FRbCopy->Checked();
    if (FRbWithoutUI->Checked())
        FTemplateName = kTemplateWithoutUI;
    else if (FRbWithUI->Checked())
        FTemplateName = kTemplateWithUI;
    else
        FTemplateName = CopyText();
}

} // namespace CommandWorkbench
