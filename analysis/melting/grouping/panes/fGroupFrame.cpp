/*
 * Shows one group's name in an edit and writes typed changes straight to the group. Entering the
 * edit records the name and its place in the group list; leaving it, or pressing Return, compares
 * the text with the other names and falls back to the recorded name on a clash. The explanation is
 * shown later through a posted message, so FPendingMessage must be set before the post. Without a
 * group list there is no check.
 */
#include "analysis/melting/grouping/panes/fGroupFrame.h"

#include "platform/sys/TextCase.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <QWidget>

#include <algorithm>

namespace GroupingPanes {

using Rtl::Intf;

std::string GroupName(Rtl::IInterface* x) {
    Intf<BaseStore::IEMNamedObject> named = x ? Rtl::Supports<BaseStore::IEMNamedObject>(x) : nullptr;
    return named ? named->GetName() : std::string();
}

namespace {

void Rename(Rtl::IInterface* x, const std::string& name) {
    if (Intf<BaseStore::IEMNamedObject> named = x ? Rtl::Supports<BaseStore::IEMNamedObject>(x) : nullptr)
        named->SetName(name);
}
} // namespace

TGroupFrame::TGroupFrame(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    FTarget = std::make_unique<BaseViews::TShellMessageTarget>([this](const Core::TMessage& m) {
        if (m.Msg == WM_DUP_NAME) WMDupName();
    });
    SetBounds(0, 0, 118, 32);
    shpGroup = Rtl::New<UiKit::TShape>(this);
    shpGroup->SetName("shpGroup");
    shpGroup->SetParent(this);
    shpGroup->SetShape(UiKit::stRoundRect);
    shpGroup->SetBounds(2, 4, 24, 24);
    edGroupName = Rtl::New<UiKit::TEdit>(this);
    edGroupName->SetName("edGroupName");
    edGroupName->SetParent(this);
    edGroupName->SetBounds(30, 6, 84, 21);
    edGroupName->SetReadOnly(true);
    edGroupName->OnChange = [this](Rtl::TObject* s) { edGroupNameChange(s); };
    edGroupName->OnEnter = [this](Rtl::TObject* s) { edGroupNameEnter(s); };
    edGroupName->OnExit = [this](Rtl::TObject* s) { edGroupNameExit(s); };
    edGroupName->OnKeyUp = [this](Rtl::TObject* s, std::uint16_t& key) { edGroupNameKeyUp(s, key); };
    // FCanEdit starts as false, so SetCanEdit(false) alone would return at once. Going through
    // true first gets the read-only colour applied.
    SetCanEdit(true);
    SetCanEdit(false);
}

TGroupFrame::~TGroupFrame() = default;

// The 34 is the edit's left of 30 plus a margin of 4: a width of 118 gives the edit 84. The null
// test covers a resize that comes before the constructor has made the edit.
void TGroupFrame::Resized() {
    UiKit::TFrame::Resized();
    // The edit takes the width beside the shape.
    if (edGroupName) edGroupName->SetWidth(std::max(0, Width() - 34));
}

void TGroupFrame::SetGroup(AnalysisModel::IGroupingGroup* group) {
    if (group == FGroup.get()) return;
    FGroup = Intf<AnalysisModel::IGroupingGroup>(group);
    // Showing a name is no rename.
    FShowing = true;
    // The flag is cleared on an exception too, or edGroupNameChange would ignore all later typing.
    try {
        edGroupName->SetText(GroupName(group));
    } catch (...) {
        FShowing = false;
        throw;
    }
    FShowing = false;
}

void TGroupFrame::SetCanEdit(bool value) {
    if (value == FCanEdit) return;
    FCanEdit = value;
    edGroupName->SetReadOnly(!value);
    // Writable in the window colour, read-only in the parent's.
    edGroupName->Widget()->setStyleSheet(value ? QString() : QStringLiteral("QLineEdit { background: palette(window); }"));
}

void TGroupFrame::SetGroupList(BaseStore::IEMList* groups) { FGroupList = Intf<BaseStore::IEMList>(groups); }

void TGroupFrame::edGroupNameChange(Rtl::TObject*) {
    if (FShowing || !FGroup || !FCanEdit) return;
    Rename(FGroup.get(), edGroupName->Text());
}

void TGroupFrame::edGroupNameEnter(Rtl::TObject*) {
    FEnterName = edGroupName->Text();
    // The own entry is remembered by index because typing renames the group: on exit its entry
    // already carries the new text and would count as a duplicate of itself. The first exact match
    // wins; -1 means that no entry is skipped.
    FOwnIndex = -1;
    if (!FGroupList) return;
    for (std::int32_t i = 0; i < FGroupList->GetCount(); ++i)
        if (GroupName(FGroupList->GetItems(i).get()) == FEnterName) {
            FOwnIndex = i;
            break;
        }
}

void TGroupFrame::edGroupNameExit(Rtl::TObject*) {
    if (!FGroupList) return;
    const std::string text = edGroupName->Text();
    for (std::int32_t i = 0; i < FGroupList->GetCount(); ++i) {
        if (i == FOwnIndex || !Sys::AnsiSameText(GroupName(FGroupList->GetItems(i).get()), text)) continue;
        FPendingMessage = "\"" + text + "\"" + DuplicateNameText;
        // The refused name is already in the group by now, so the edit and the group both go back
        // to the name held on entry.
        edGroupName->SetText(FEnterName);
        if (FGroup) Rename(FGroup.get(), FEnterName);
        // The box waits for the focus change to end.
        FTarget->Post(WM_DUP_NAME);
        return;
    }
}

void TGroupFrame::edGroupNameKeyUp(Rtl::TObject* sender, std::uint16_t& key) {
    if (key == VK_RETURN) edGroupNameExit(sender);
}

void TGroupFrame::WMDupName() {
    ViewKit::CUIShowMessage(FPendingMessage);
    if (edGroupName->CanFocus()) edGroupName->SetFocus();
}

} // namespace GroupingPanes
