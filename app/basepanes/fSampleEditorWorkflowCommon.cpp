// The common sample-editor workflow: sample name and replicate commands.

#include "app/basepanes/fSampleEditorWorkflowCommon.h"

#include "model/intPropertyTypes.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Menus.h"
#include "ui/viewkit/ViewKitControls.h"

#include <QLineEdit>

namespace BasePanes {

TSampleEditorWorkflowCUI::TSampleEditorWorkflowCUI(Rtl::TComponent* owner) : BaseViews::TSampleEditorWorkflow(owner) {
    SetBounds(0, 0, 420, 156);
    // The controller belongs to this frame as its owner. The scheme is chosen by name here, with
    // the automatic choice turned off and foreign controls left out of the colouring.
    auto* colors = Rtl::New<ViewKit::TCUIFormColorController>(this);
    colors->AutomaticColorScheme = false;
    colors->FontScheme = ViewKit::fsProportional;
    colors->ColorForeignControls = false;
    colors->SetColorScheme("csAreaTabSelected");
}

TSampleEditorWorkflowCommon::TSampleEditorWorkflowCommon(Rtl::TComponent* owner) : TSampleEditorWorkflowCUI(owner) {
    pnlGlobalCommonProperties = Rtl::New<UiKit::TPanel>(this);
    pnlGlobalCommonProperties->SetName("pnlGlobalCommonProperties");
    pnlGlobalCommonProperties->SetParent(this);
    pnlGlobalCommonProperties->SetBounds(0, 0, 420, 32);
    pnlGlobalCommonProperties->SetAlign(UiKit::alTop);
    lblName = Rtl::New<UiKit::TLabel>(this);
    lblName->SetName("lblName");
    lblName->SetParent(pnlGlobalCommonProperties);
    lblName->SetBounds(8, 8, 90, 16);
    lblName->SetCaption("Sample name");
    editName = Rtl::New<UiKit::TEdit>(this);
    editName->SetName("editName");
    editName->SetParent(pnlGlobalCommonProperties);
    editName->SetBounds(100, 4, 316, 24);
    // Qt emits textEdited for typing by the user but not for setText, so a name shown by
    // refreshDataValues does not count as typed. With the edit's widget as context object, the
    // connection ends when that widget is destroyed.
    QObject::connect(static_cast<QLineEdit*>(editName->Widget()), &QLineEdit::textEdited, editName->Widget(),
                     [this](const QString&) { FNameChanged = true; });
    editName->OnEditingDone = [this](Rtl::TObject*) { DoNameChanged(); };

    pnlButtons = Rtl::New<UiKit::TPanel>(this);
    pnlButtons->SetName("pnlButtons");
    pnlButtons->SetParent(this);
    pnlButtons->SetBounds(0, 120, 420, 36);
    pnlButtons->SetAlign(UiKit::alBottom);
    pmReplicates = Rtl::New<UiKit::TPopupMenu>(this);
    pmReplicates->SetName("pmReplicates");
    // Each entry captures its action pointer by value, since the loop variable is gone when the
    // entry is clicked. The actions must exist before this constructor body runs, as their
    // captions are read here.
    for (UiKit::TAction* a : {actMakeReplicates, actAutoReplicate, actClearReplicates})
        pmReplicates->Add(a->Caption, [a](Rtl::TObject*) { a->Execute(); });
    // The entries copy only the caption, so their enabled state is brought up to date each time
    // the menu opens: first the actions are updated, then their state is copied. Entries are
    // matched by index, so this array must keep the order in which they were added above.
    pmReplicates->OnPopup = [this](Rtl::TObject*) {
        actlReplicates->UpdateActions();
        UiKit::TAction* actions[] = {actMakeReplicates, actAutoReplicate, actClearReplicates};
        for (int i = 0; i < 3; ++i) pmReplicates->Items(i).Enabled = actions[i]->Enabled;
    };
    btnReplicates = Rtl::New<UiKit::TButton>(this);
    btnReplicates->SetName("btnReplicates");
    btnReplicates->SetParent(pnlButtons);
    btnReplicates->SetBounds(254, 4, 160, 28);
    btnReplicates->SetCaption("Replicates");
    // The offset of the button's height opens the menu right below the button.
    btnReplicates->OnClick = [this](Rtl::TObject*) { pmReplicates->Popup(btnReplicates, 0, btnReplicates->Height()); };
}

void TSampleEditorWorkflowCommon::InitWorkflowPropertyTypes(std::vector<std::string>& names) {
    TSampleEditorWorkflowCUI::InitWorkflowPropertyTypes(names);
    names.push_back(SampleNamePropertyType);
    names.push_back(ReplicateOfPropertyType);
}

void TSampleEditorWorkflowCommon::RightsChanged() {
    TSampleEditorWorkflowCUI::RightsChanged();
    editName->SetReadOnly(ReadOnly());
    editName->SetEnabled(!ReadOnly());
    // The replicate commands need the right to edit everything, whereas the name needs only a
    // workflow that is not read-only.
    btnReplicates->SetEnabled(EditAll() && !ReadOnly());
}

void TSampleEditorWorkflowCommon::refreshDataValues() {
    TSampleEditorWorkflowCUI::refreshDataValues();
    editName->SetText(FindSingleUniqueSelectedValue(SampleNamePropertyType));
    // The edit now shows the stored name, so leaving it afterwards must not write anything;
    // DoNameChanged returns while the flag is false.
    FNameChanged = false;
}

void TSampleEditorWorkflowCommon::DoNameChanged() {
    // Editing can end without any typing. Without the flag, merely leaving the edit on samples
    // with different names would write the empty text shown there to all of them. An empty text
    // that results from the user's own deletion is written.
    if (!FNameChanged || ReadOnly()) return;
    const std::string name = editName->Text();
    try {
        VisitSelectedSamples(SampleNamePropertyType, [&](BaseModel::IProperty* p) { p->SetAsString(name); });
    } catch (...) {
        // A name that a property refused with an exception is not tried again the next time the
        // edit is left; the user has to type first. The exception still reaches the caller.
        FNameChanged = false;
        throw;
    }
    FNameChanged = false;
}

} // namespace BasePanes
