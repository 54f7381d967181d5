#pragma once
// "Manage Instruments": the tool form that lists the instruments of the database's instruments folder in one
// list pane, each shown in its instrument pane, and lets the user add, rename and remove them. Closing the
// form stores every instrument added or changed in it. The overview page and the single-instrument editor are
// offered for other users; nothing of the system opens them.

#include "app/basepanes/fExpChildListPane.h"
#include "app/basepanes/fExpModelPanes.h"
#include "instrument/intZDInstrument.h"

#include <memory>
#include <string>

namespace DevicePanes {

class TInstrumentPane;

class TManageInstrumentList : public BasePanes::TExpChildListPane {
    TN_CLASS(TManageInstrumentList, BasePanes::TExpChildListPane)
public:
    explicit TManageInstrumentList(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // In the base's slot order.
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    // The security manager lets the user create an "Instrument".
    bool CanAddItem(std::string& reason) override;
    // Inherited, and the user may delete the shown instrument, which is not the instrument manager's active
    // one.
    bool CanRemoveItem() override;
    // Inherited, and the shown instrument's security manager lets it be renamed.
    bool CanRenameItem() override;
    // A new instrument of the requested class (else the family's), named "New <category>", then confirmed
    // (its name asked for) from the main loop once the add has ended.
    void DoAddItem(Rtl::IInterface* object, Rtl::Intf<BaseStore::IEMRoot>& result) override;
    // A stored instrument that nobody holds locked loses its entry; its known-instrument entry goes either
    // way.
    void DoRemoveItem(BaseStore::IEMRoot* object) override;
    // The known instrument of the id takes the name, and so does the active pane's title.
    void DoRenameItem(BaseStore::IEMRoot* object) override;
    // None: the list shows no overview page.
    UiKit::TComponentClass GetListOverviewClass() override { return nullptr; }
    // Inherited, then the instrument manager's active instrument's line when there is one.
    void InitItemIndex() override;
    // Inherited; an instrument pane's name changes reach its line (panes are made after the list was set).
    void InitializePane(BaseViews::IExpChildPane* pane) override;

    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrument> GetInstrument();
    // An instrument pane's name changed: its line shows the new name.
    void handleNameChangeEvent(Rtl::TObject* sender);
    // The new instrument's naming, as the posted confirmation runs it; a refused name removes it again.
    void WMConfirmAdd();
    // Asks for the instrument's name (input box "Edit Name:"); false when it is refused or cancelled.
    bool AskForName(DeviceModel::intZDInstrument::IEMInstrument* instrument);

private:
    void cbItemsChange();
    void HookNamePanes(bool hook);
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TfrmManageInstruments : public UiKit::TForm {
    TN_CLASS(TfrmManageInstruments, UiKit::TForm)
public:
    explicit TfrmManageInstruments(Rtl::TComponent* owner = nullptr);
    // EInstException 9138 without an application service.
    void AfterConstruction() override;
    // Stores every new instrument and saves every changed one; a failed one is reported and the others go on.
    void BeforeDestruction() override;

    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrumentList> GetInstrumentList() const {
        return FInstrumentList;
    }
    TManageInstrumentList* ListPane() const { return FListPane; }

private:
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrumentList> FInstrumentList;
    Rtl::Intf<BaseViews::IEMApplication> FApplication;
    TManageInstrumentList* FListPane = nullptr;
};

// The instrument overview page (a placeholder page of the list panes' kind).
class TManageDeviceOverview : public BasePanes::TExpChildListOverview {
    TN_CLASS(TManageDeviceOverview, BasePanes::TExpChildListOverview)
public:
    explicit TManageDeviceOverview(Rtl::TComponent* owner = nullptr);
    UiKit::TLabel* Description = nullptr;
};

// One instrument in a model pane of its own.
class TInstrumentEditor : public BasePanes::TExpModelPane {
    TN_CLASS(TInstrumentEditor, BasePanes::TExpModelPane)
public:
    using BasePanes::TExpModelPane::TExpModelPane;
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrument> GetInstrument();
    // The title becomes the name.
    void NameChanged(const std::string& name);
    // Commits the pane's edits and stores the instrument (into the folder of path when it is new); a
    // duplicate id shows its error box and gives false.
    bool Save(const std::string& path);
    bool GetCanReplaceDuplicate() const { return false; }
};

} // namespace DevicePanes
