#pragma once
// A pane over a list of model objects (an experiment's analyses, for instance): a drop-down list picks one item,
// whose own pane (made by the pane factory) is shown below; with no item picked an overview frame is shown, which
// offers adding new items and opening existing ones. Adding, removing and renaming go through overridable steps
// with reasons for refusals.

#include "app/basepanes/fBasePane.h"
#include "app/basepanes/fBaseModalDlg.h"

#include <functional>
#include <string>

namespace ViewKit {
class TComboBox;
}

namespace BasePanes {

using ViewKit::TComboBox;

// An overview's request: add an item made from the object (a type, a class or nothing), or open the item.
using TListItemEvent = std::function<void(Rtl::IInterface* object)>;

struct IListOverview : Rtl::IInterface {
    TN_INTERFACE(IListOverview, "{0C6A3E51-7B1D-4E29-9F40-2B8D5A61C301}");
    virtual TListItemEvent GetOnAddItem() = 0;
    virtual Rtl::Intf<BaseStore::IEMList> GetList() = 0;
    virtual std::string GetNoAddReason() = 0;
    virtual TListItemEvent GetOnOpenItem() = 0;
    virtual void SetList(BaseStore::IEMList* value) = 0;
    virtual void SetNoAddReason(const std::string& value) = 0;
    virtual void SetOnAddItem(TListItemEvent value) = 0;
    virtual void SetOnOpenItem(TListItemEvent value) = 0;
};

// The overview frame's base: title, body, the list it shows and the two events. ListChanging and ListChanged
// come around every change of the list it shows.
class TExpChildListOverview : public UiKit::TFrame, public IListOverview {
    TN_CLASS(TExpChildListOverview, UiKit::TFrame, IListOverview)
    TN_FORWARD_IINTERFACE(UiKit::TFrame)
public:
    explicit TExpChildListOverview(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    TListItemEvent GetOnAddItem() override { return FOnAddItem; }
    Rtl::Intf<BaseStore::IEMList> GetList() override { return FList; }
    std::string GetNoAddReason() override { return FNoAddReason; }
    TListItemEvent GetOnOpenItem() override { return FOnOpenItem; }
    void SetList(BaseStore::IEMList* value) override;
    void SetNoAddReason(const std::string& value) override { FNoAddReason = value; }
    void SetOnAddItem(TListItemEvent value) override { FOnAddItem = std::move(value); }
    void SetOnOpenItem(TListItemEvent value) override { FOnOpenItem = std::move(value); }

    virtual void ListChanging(BaseStore::IEMList* oldList, BaseStore::IEMList* newList) {}
    virtual void ListChanged() {}
    // Hands the object to the add event.
    void DoAddItem(Rtl::IInterface* object);
    // Hands the item to the open event.
    void DoOpenItem(Rtl::IInterface* item);
    std::string GetTitle() const { return FTitle; }
    void SetTitle(const std::string& value);

    UiKit::TPanel* pnlTitle = nullptr;
    UiKit::TLabel* lblTitle = nullptr;
    UiKit::TPanel* pnlBody = nullptr;

private:
    Rtl::Intf<BaseStore::IEMList> FList;
    std::string FNoAddReason, FTitle;
    TListItemEvent FOnAddItem, FOnOpenItem;
};

class TExpChildListPane : public TBaseExpModelPane {
    TN_CLASS(TExpChildListPane, TBaseExpModelPane)
public:
    explicit TExpChildListPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // The list the pane shows: its model object as a list (nil when it is none).
    Rtl::Intf<BaseStore::IEMList> GetList();

    // Adds an item made from the object through DoAddItem (after CanAddItem; a refusal shows its reason and
    // adds nothing), shows it and returns it.
    Rtl::Intf<BaseStore::IEMRoot> AddItem(Rtl::IInterface* object);
    // Removes the item through DoRemoveItem (then from the list, where it still is) and drops its pane.
    void RemoveItem(BaseStore::IEMRoot* item);
    // Renames the item when CanRenameItem and CanRename agree, then DoRenameItem; false (with the reason shown)
    // otherwise.
    bool RenameItem(BaseStore::IEMRoot* item, const std::string& newName);
    // Shows the item's pane (made through the pane factory on first need); the overview for nil.
    void ShowItem(BaseStore::IEMRoot* item);
    void ShowOverview() { ShowItem(nullptr); }
    // The item whose pane is shown, nil while the overview is.
    Rtl::Intf<BaseStore::IEMRoot> GetActiveItem();
    BaseViews::IExpChildPane* GetActiveChildPane() { return GetActivePane(); }
    BaseViews::TExpPaneManager* GetPaneManager() const { return FPaneManager; }
    IListOverview* GetListOverview() const { return FOverview; }
    UiKit::TFrame* GetOverviewFrame() const { return FOverviewFrame; }
    // With resources conserved only the shown item keeps a pane.
    void SetConserveResources(bool value) { FConserveResources = value; }
    bool GetConserveResources() const { return FConserveResources; }
    // Refills the item list from the model list (drops the panes of items that went).
    void SyncItems();
    // The reason last shown for a refused add, rename or remove.
    std::string LastRefusal() const { return FLastRefusal; }

    // Virtuals, in the order of their slots.
    // The list is there and the user may change it.
    virtual bool CanAddItem(std::string& reason);
    // An item is shown and the user may change the list (the Remove command's state).
    virtual bool CanRemoveItem();
    // An item is shown, it has a name and the user may change the list.
    virtual bool CanRenameItem();
    // A name is given.
    virtual bool CanRename(const std::string& newName, BaseStore::IEMNamedObject* object, std::string& reason);
    // An object that is a model object not yet in the list is added to it and becomes the item; anything else
    // makes no item.
    virtual void DoAddItem(Rtl::IInterface* object, Rtl::Intf<BaseStore::IEMRoot>& result);
    // Nothing in the base: the pane takes an item still in the list out of it afterwards.
    virtual void DoRemoveItem(BaseStore::IEMRoot* object) {}
    // Nothing in the base: runs once an item took its new name.
    virtual void DoRenameItem(BaseStore::IEMRoot* object) {}
    virtual UiKit::TComponentClass GetListOverviewClass();
    // Whether child panes can be made now.
    virtual bool GetReadyToInitializePane() { return true; }
    // Called for each child pane once it is made (before it is initialised): hands it the pane's experiment data.
    virtual void InitializePane(BaseViews::IExpChildPane* pane);
    // The pane-factory key of an item's pane: the name of its object class.
    virtual std::string ItemPaneKey(BaseStore::IEMRoot* item);
    // The text of an item in the drop-down list: its name, else its class's description.
    virtual std::string ItemCaption(BaseStore::IEMRoot* item);
    // Picks the line shown once the list is filled for a new model object: the overview's line, or the first
    // item's where the pane has no overview.
    virtual void InitItemIndex();
    // The pane of the item on show, nil while the overview is.
    virtual BaseViews::IExpChildPane* GetActivePane();

    void EvaluateAccessRights() override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void DoTransferFromObject() override;

    UiKit::TPanel* pnlItems = nullptr;
    UiKit::TLabel* lblItems = nullptr;
    TComboBox* cbItems = nullptr;
    UiKit::TButton* btnAddItem = nullptr;
    UiKit::TButton* btnRemoveItem = nullptr;
    UiKit::TButton* btnRenameItem = nullptr;
    UiKit::TPanel* pnlPaneHost = nullptr;
    UiKit::TActionList* aclItems = nullptr;
    UiKit::TAction* actAddItem = nullptr;
    UiKit::TAction* actRemoveItem = nullptr;
    UiKit::TAction* actRenameItem = nullptr;

protected:
    // Shows a refusal to the user.
    virtual void ShowRefusal(const std::string& reason);

private:
    void HandleListChange(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                          BaseStore::TModificationType type);
    void UpdateActions();
    void UpdateNoAddReason();
    void CreateOverview();
    void cbItemsChange();
    BaseViews::TExpPaneManager* FPaneManager = nullptr;
    IListOverview* FOverview = nullptr;
    UiKit::TFrame* FOverviewFrame = nullptr;
    Rtl::Intf<BaseStore::IEMList> FListenedList;
    bool FConserveResources = false;
    bool FSyncing = false;
    std::string FLastRefusal;
};

// The small dialog that asks for an item's new name; OK while the list pane accepts the name.
class TItemNameDlg : public TBaseModalDlg {
    TN_CLASS(TItemNameDlg, TBaseModalDlg)
public:
    explicit TItemNameDlg(Rtl::TComponent* owner = nullptr);
    std::function<bool(const std::string& name, std::string& reason)> Check;
    bool CanClickOK(std::string& reason) override;
    std::string ItemName();
    void SetItemName(const std::string& value);
    UiKit::TEdit* editName = nullptr;
};

} // namespace BasePanes
