#pragma once
// A popup menu of an experiment's colour compensations kept up to date on every popup: a first item that looks a
// stored compensation up for the experiment's instrument, the experiment's compensations as radio items and
// "None". The user's choices become events for the owner.

#include "foundation/util/arrays/tcUtil.h"
#include "model/impDUDuvModel.h"
#include "model/intChannel.h"
#include "model/intDUDuvModel.h"
#include "platform/ui/uikit/Menus.h"

#include <cstdint>
#include <functional>
#include <string>

namespace BaseAppViews {

using TColorCompEvent = std::function<void(BaseModel::IColorCompensation* colorComp)>;
// Sets the compensation in use, or leaves it empty.
using TNeedSelectedCC = std::function<void(Rtl::Intf<BaseModel::IColorCompensation>& colorComp)>;
// Asks the user which of the channels to use (one availability flag per channel); true when confirmed.
using TGetUserChannelSelection =
    std::function<bool(BaseModel::IChannelList* allChannels, const BaseRuntime::TtcBooleanArray& availableChannels,
                       Rtl::Intf<BaseModel::IChannelList>& selectedChannels)>;

namespace uCCMenuManager {
// The application's channel selection, assigned once before compensations are looked up.
TGetUserChannelSelection& OnGetUserChannelSelection();
} // namespace uCCMenuManager

class TCCMenuManager : public UiKit::TUiComponent {
    TN_CLASS(TCCMenuManager, UiKit::TUiComponent)
public:
    // Tags of the compensation items start here; "None" carries its negative.
    static constexpr std::int32_t TagBase = 100;

    explicit TCCMenuManager(Rtl::TComponent* owner = nullptr) : UiKit::TUiComponent(owner) {}
    ~TCCMenuManager() override;

    UiKit::TPopupMenu* GetMenu() const { return FMenu; }
    void SetMenu(UiKit::TPopupMenu* menu);
    Rtl::Intf<BaseModel::IColorCompensationList> GetList() const { return FList; }
    void SetList(BaseModel::IColorCompensationList* list) { FList = list; }
    Rtl::Intf<BaseModel::IChannelList> GetExperimentChannels() const { return FExperimentChannels; }
    void SetExperimentChannels(BaseModel::IChannelList* channels) { FExperimentChannels = channels; }

    std::string InstrumentId;
    std::string ChemistryTag;
    double InstrumentCalibrationDate = 0;
    std::int32_t ChannelCount = 0;
    TColorCompEvent OnSelectColorComp;
    TColorCompEvent OnNewColorCompExp;
    TNeedSelectedCC OnNeedSelectedCC;

    void HandleMenuPopup(Rtl::TObject* sender);
    void UpdateMenu();
    void BuildMenu(BaseModel::IColorCompensationList* list, std::int32_t tagBase);
    void SelectMenuItem(std::int32_t tag);
    void SelectColorComp(BaseModel::IColorCompensation* colorComp);
    // The click of the menu's item at that index.
    void HandleSelectCCClick(std::int32_t itemIndex);
    void HandleQueryCCClick(Rtl::TObject* sender);
    void FindCC(bool browse);
    bool AddColorCompensation(BaseModel::IColorCompensationList* list, Rtl::Intf<BaseModel::IColorCompensation>& colorComp,
                              std::int32_t& index, bool browse);

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    void ShowMessage(const std::string& text);
    std::int32_t ListCount() const;

    UiKit::TPopupMenu* FMenu = nullptr;
    UiKit::TNotifyEvent FOldOnPopup;
    Rtl::Intf<BaseModel::IColorCompensationList> FList;
    Rtl::Intf<BaseModel::IChannelList> FExperimentChannels;
};

} // namespace BaseAppViews
