/*
 * Keeps a popup menu in step with a list of colour compensations and turns the user's clicks into
 * calls of the owner's handlers. Attaching a menu replaces its popup handler, so each popup first
 * rebuilds the items from the list and then runs the handler that was there before. Item tags link
 * menu and list: a compensation's tag is TagBase plus its list index, and a negative tag stands
 * for no compensation. Looking up a stored compensation needs the shared channel selection handler
 * to be assigned beforehand.
 */
#include "app/application/uCCMenuManager.h"

#include "app/application/impZDApplication.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/services/intService.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/core/Format.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/rtl/Exceptions.h"
#include "ui/shell/ColorCompGuiUtils.h"

namespace BaseAppViews {

using Rtl::Intf;
using namespace BaseModel;

namespace uCCMenuManager {
// The function-local static is built on the first call, so it can be assigned during start-up
// whatever the order of initialisation. All callers share the one handler; until it is assigned,
// AddColorCompensation throws.
TGetUserChannelSelection& OnGetUserChannelSelection() {
    static TGetUserChannelSelection handler;
    return handler;
}
} // namespace uCCMenuManager

namespace {

constexpr const char* UnitName = "uCCMenuManager";

// Yields null when the core object, its service manager or the application service is absent, so
// callers have a single test to make.
Intf<BaseViews::IEMApplication> ApplicationService() {
    Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
    Intf<BaseRuntime::IServiceManager> manager = nelko ? nelko->GetServiceManager() : nullptr;
    return manager ? Rtl::Supports<BaseViews::IEMApplication>(manager->GetService(BaseViews::IEMApplication::IID))
                   : nullptr;
}

std::string NameOf(Rtl::IInterface* object) {
    if (auto named = Rtl::Supports<BaseStore::IEMNamedObject>(object)) return named->GetName();
    return {};
}

} // namespace

// The popup handler installed by SetMenu captures this object, so the menu gets its former handler
// back before the object goes.
TCCMenuManager::~TCCMenuManager() {
    SetMenu(nullptr);
}

// A menu that is being destroyed is simply forgotten; its OnPopup is not restored, because the
// menu is already on its way out.
void TCCMenuManager::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    UiKit::TUiComponent::Notification(component, operation);
    if (operation == UiKit::opRemove && component == FMenu) {
        FMenu = nullptr;
        FOldOnPopup = nullptr;
    }
}

// The old menu gets its own handler back before the new menu's handler is saved, since FOldOnPopup
// has room for just one.
void TCCMenuManager::SetMenu(UiKit::TPopupMenu* menu) {
    if (menu == FMenu) return;
    if (FMenu) {
        FMenu->OnPopup = FOldOnPopup;
        FOldOnPopup = nullptr;
        RemoveFreeNotification(FMenu);
    }
    FMenu = menu;
    if (FMenu) {
        FreeNotification(FMenu);
        FOldOnPopup = FMenu->OnPopup;
        FMenu->OnPopup = [this](Rtl::TObject* sender) { HandleMenuPopup(sender); };
    }
}

// Rebuilding comes first, so the menu's former handler sees the current items and may still change
// them before the menu shows.
void TCCMenuManager::HandleMenuPopup(Rtl::TObject* sender) {
    UpdateMenu();
    if (FOldOnPopup) FOldOnPopup(sender);
}

std::int32_t TCCMenuManager::ListCount() const {
    auto items = Rtl::Supports<IEMList>(FList);
    return items ? items->GetCount() : 0;
}

// The selection comes from the owner's handler if that names a compensation, otherwise from the
// item checked so far. For example, a current compensation at list index 2 gives tag 102.
void TCCMenuManager::UpdateMenu() {
    if (!FList || !FMenu) return;
    std::int32_t selected = -1;
    if (OnNeedSelectedCC) {
        Intf<IColorCompensation> current;
        OnNeedSelectedCC(current);
        if (current) selected = TagBase + FList->IndexOfId(current->GetId());
    }
    if (selected < 0)
        for (int i = 0; i < FMenu->Count(); ++i)
            if (FMenu->Items(i).Checked) {
                selected = FMenu->Items(i).Tag;
                break;
            }
    // Clearing discards the checks and tags, so the selection has to be read before this step.
    FMenu->Clear();
    BuildMenu(FList.get(), TagBase);
    // A negative value ends as -100, the tag of "None". With an empty list there is no such item,
    // and nothing gets checked.
    SelectMenuItem(selected < 0 ? -TagBase : selected);
}

// Appends to FMenu without clearing it or testing it for null; the caller does both beforehand.
void TCCMenuManager::BuildMenu(IColorCompensationList* list, std::int32_t tagBase) {
    FMenu->Add("Select Color Compensation...", [this](Rtl::TObject* sender) { HandleQueryCCClick(sender); });
    FMenu->Add("-");
    auto items = Rtl::Supports<IEMList>(Intf<IColorCompensationList>(list));
    const std::int32_t count = items ? items->GetCount() : 0;
    auto addRadio = [&](const std::string& caption, std::int32_t tag) {
        // The count before adding is the new item's position. The click handler keeps that
        // position, which holds until the menu is rebuilt.
        const int index = FMenu->Count();
        FMenu->Add(caption, [this, index](Rtl::TObject*) { HandleSelectCCClick(index); });
        UiKit::TMenuItem& item = FMenu->Items(index);
        item.Tag = tag;
        item.RadioItem = true;
        item.GroupIndex = tagBase;
    };
    for (std::int32_t i = 0; i < count; ++i) addRadio(list->GetColorCompensation(i)->GetDisplayName(), tagBase + i);
    if (count > 0) addRadio("None", -tagBase);
}

// Sets the check without calling the owner's handlers; a tag that no item carries leaves the
// checks as they are.
void TCCMenuManager::SelectMenuItem(std::int32_t tag) {
    if (!FMenu) return;
    for (int i = 0; i < FMenu->Count(); ++i)
        if (FMenu->Items(i).Tag == tag) FMenu->SetChecked(i, true);
}

void TCCMenuManager::SelectColorComp(IColorCompensation* colorComp) {
    if (OnSelectColorComp) OnSelectColorComp(colorComp);
}

void TCCMenuManager::HandleSelectCCClick(std::int32_t itemIndex) {
    if (!FMenu || itemIndex < 0 || itemIndex >= FMenu->Count()) return;
    // Taken as a copy, because the owner's handler may clear the menu while the tag is still
    // needed.
    const UiKit::TMenuItem item = FMenu->Items(itemIndex);
    if (item.Checked) return;
    // Tag 102 selects list entry 2, while -100 reports a null compensation to the owner.
    if (item.Tag < 0)
        SelectColorComp(nullptr);
    else
        SelectColorComp(FList->GetColorCompensation(item.Tag - TagBase).get());
    // The handler may have rebuilt the menu: the item is found again by its tag.
    SelectMenuItem(item.Tag);
}

void TCCMenuManager::HandleQueryCCClick(Rtl::TObject*) {
    FindCC(false);
}

void TCCMenuManager::FindCC(bool browse) {
    if (!OnNewColorCompExp)
        throw EEMException(Core::Format("Cannot Select a New Color Compensation, %s does not have a OnNewColorComp event handler",
                                        {Name()}),
                           1162, BaseRuntime::NelkoES_Warning);
    if (!FList)
        throw EEMException(Core::Format("Cannot Select a New Color Compensation Experiment, %s has no Color Compensation List",
                                        {Name()}),
                           1163, BaseRuntime::NelkoES_Warning);
    // Stays -1 when nothing is checked. Neither that nor "None" can match a list index below: -1 -
    // 100 is -101 and -100 - 100 is -200, so the choice is reported. A checked tag of 102 with
    // index 2 is no change and stays silent.
    std::int32_t checked = -1;
    if (FMenu)
        for (int i = 0; i < FMenu->Count(); ++i)
            if (FMenu->Items(i).Checked) checked = FMenu->Items(i).Tag;
    Intf<IColorCompensation> colorComp;
    std::int32_t index = -1;
    if (!AddColorCompensation(FList.get(), colorComp, index, browse)) return;
    if (index < 0) {
        OnNewColorCompExp(colorComp.get());
        SelectMenuItem(TagBase + ListCount() - 1);
    } else if (checked - TagBase != index) {
        SelectColorComp(FList->GetColorCompensation(index).get());
        SelectMenuItem(TagBase + index);
    }
}

// The text is dropped without an error when the application is of another class or has no message
// handler.
void TCCMenuManager::ShowMessage(const std::string& text) {
    Intf<BaseViews::IEMApplication> app = ApplicationService();
    auto* application = dynamic_cast<TEMApplication*>(app.get());
    if (application && application->ShowMessage) application->ShowMessage(text, true);
}

// Both results are reset first. It returns false when nothing usable was chosen or the channel
// choice was cancelled; a missing list, service or handler raises an exception instead.
bool TCCMenuManager::AddColorCompensation(IColorCompensationList* list, Intf<IColorCompensation>& colorComp,
                                          std::int32_t& index, bool browse) {
    colorComp = nullptr;
    index = -1;
    if (!list)
        throw EEMException(Core::Format("passed a nil IColorCompensationList to %s.AddColorCompensation",
                                        {std::string(ClassName())}),
                           1159, BaseRuntime::NelkoES_Warning);
    if (!ApplicationService()) {
        Rtl::Assert(false, "Experiment Application Service was not available!", UnitName);
        throw EEMException("Application Error, Cannot Import", 1161, BaseRuntime::NelkoES_Warning);
    }
    Intf<IExternalCC> chosen;
    // Browsing works without an instrument ID; the lookup by instrument needs one.
    if (browse || !InstrumentId.empty()) {
        std::string error;
        if (BaseViews::ColorCompGuiUtils::OpenColorComp(InstrumentId, ChemistryTag, InstrumentCalibrationDate, browse,
                                                        chosen, error)) {
            Intf<IChannelList> overlap = chosen->GetChannelOverlap(FExperimentChannels.get());
            // At least two active channels must be shared with the experiment; an overlap of one
            // is refused with a message.
            if (!overlap || overlap->GetActiveCount() < 2) {
                ShowMessage(Core::Format("%s has an incompatible list of channels/filters!", {NameOf(chosen.get())}));
                chosen = nullptr;
            }
        } else {
            chosen = nullptr;
            // An empty error text means there is nothing to report, so the method ends quietly
            // with false.
            if (!error.empty()) ShowMessage(error);
        }
    } else {
        ShowMessage("Experiment has no instrument ID, cannot select color compensation.");
    }
    // Tested before the chosen object, so an unassigned handler shows up even when the user picked
    // nothing.
    TGetUserChannelSelection& askUser = uCCMenuManager::OnGetUserChannelSelection();
    if (!askUser)
        throw EEMException("Internal error: the uCCMenuManager.OnGetUserChannelSelection event has not been assigned!",
                           1160, BaseRuntime::NelkoES_Warning);
    if (!chosen) return false;
    Intf<IChannelList> selected;
    Intf<ICCSmoothedData> smoothed = chosen->GetSmoothedData();
    const BaseRuntime::TtcBooleanArray available = smoothed ? smoothed->GetAvailableChannels() : BaseRuntime::TtcBooleanArray{};
    // A cancelled channel choice leaves the selection as it was.
    if (!askUser(chosen->GetChannels().get(), available, selected) || !selected || selected->GetActiveCount() == 0)
        return false;
    Intf<BaseStore::IEMPersistent> persistent = Rtl::Supports<BaseStore::IEMPersistent>(chosen);
    // The search takes the chosen channels as well as the UID, so it has to follow the channel
    // question.
    index = list->IndexOfColorCompensation(persistent ? persistent->GetUID() : std::string(), selected.get());
    if (index >= 0) colorComp = list->GetColorCompensation(index);
    if (!colorComp) {
        // Handing a compensation that the experiment does not hold yet over to the list is not offered: the
        // object is made for the list, and the request is refused. The main window first loses the images of
        // the dialogs just closed, so that the refusal does not stand over them.
        UiKit::TScreen::Instance().UpdateMainForm();
        intDUDuvModelSvc::ExpModel()->CreateObject("ColorCompensation", nullptr, "");
        throw Rtl::EAssertionFailed("TCCMenuManager.AddColorCompensation is not currently functional, see source for details");
    }
    return true;
}

} // namespace BaseAppViews
