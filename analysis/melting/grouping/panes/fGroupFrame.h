#pragma once
// One group of a grouping analysis: a shape in the group's colour and an edit of its name. Typing renames the
// group at once; leaving the edit refuses a name another group of the list already has (in any case), puts the
// old name back and shows why, after the focus change is over.

#include "analysis/framework/impGrouping.h"
#include "persistence/uZDSystem.h"
#include "platform/ui/uikit/Canvas.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/samples/uShellMessages.h"

#include <cstdint>
#include <memory>
#include <string>

namespace GroupingPanes {

// The frame's own message: show the prepared duplicate-name text.
inline constexpr std::uint32_t WM_DUP_NAME = 2090;
inline constexpr const char* DuplicateNameText = " is already used. Cannot have duplicate group names.";
inline constexpr std::uint16_t VK_RETURN = 13;

// The name of a named model object (a group), empty for anything else.
std::string GroupName(Rtl::IInterface* x);

class TGroupFrame : public UiKit::TFrame {
    TN_CLASS(TGroupFrame, UiKit::TFrame)
public:
    explicit TGroupFrame(Rtl::TComponent* owner = nullptr);
    ~TGroupFrame() override;

    Rtl::Intf<AnalysisModel::IGroupingGroup> GetGroup() const { return FGroup; }
    void SetGroup(AnalysisModel::IGroupingGroup* group);
    bool GetCanEdit() const { return FCanEdit; }
    void SetCanEdit(bool value);
    UiKit::TColor GetGroupColor() { return shpGroup->Brush().Color(); }
    void SetGroupColor(UiKit::TColor color) { shpGroup->Brush().SetColor(color); }
    // The list the name must be unique in (nil: no check).
    void SetGroupList(BaseStore::IEMList* groups);
    Rtl::Intf<BaseStore::IEMList> GetGroupList() const { return FGroupList; }

    void edGroupNameChange(Rtl::TObject* sender);
    void edGroupNameEnter(Rtl::TObject* sender);
    void edGroupNameExit(Rtl::TObject* sender);
    void edGroupNameKeyUp(Rtl::TObject* sender, std::uint16_t& key);
    // Shows the prepared text and gives the edit the focus again.
    void WMDupName();
    const std::string& PendingMessage() const { return FPendingMessage; }
    BaseViews::TShellMessageTarget& MessageTarget() { return *FTarget; }

    UiKit::TShape* shpGroup = nullptr;
    UiKit::TEdit* edGroupName = nullptr;

protected:
    void Resized() override;

private:
    std::string FPendingMessage;
    std::string FEnterName;
    std::int32_t FOwnIndex = -1;
    bool FCanEdit = false;
    Rtl::Intf<AnalysisModel::IGroupingGroup> FGroup;
    Rtl::Intf<BaseStore::IEMList> FGroupList;
    bool FShowing = false;
    std::unique_ptr<BaseViews::TShellMessageTarget> FTarget;
};

} // namespace GroupingPanes
