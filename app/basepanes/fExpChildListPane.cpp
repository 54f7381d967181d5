// The list pane, its overview and the rename dialog.

#include "app/basepanes/fExpChildListPane.h"

#include "app/basepanes/bpControls.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/system/intSchema.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"

namespace BasePanes {

using Rtl::Intf;

namespace {

// The size counts only for panels aligned to the top or bottom, where it is the height. Callers
// pass 0 with alClient, whose size comes from the parent.
UiKit::TPanel* NewChildListPanel(Rtl::TComponent* owner, UiKit::TWinControl* parent, UiKit::TAlign align,
                                 int size, const std::string& name) {
    auto* panel = Rtl::New<UiKit::TPanel>(owner);
    panel->SetName(name);
    panel->SetParent(parent);
    if (align == UiKit::alTop || align == UiKit::alBottom) panel->SetHeight(size);
    panel->SetAlign(align);
    return panel;
}

// The fixed top of 4 and height of 26 centre the button in the 34 high item bar.
UiKit::TButton* NewButton(Rtl::TComponent* owner, UiKit::TWinControl* parent, const std::string& name,
                          const std::string& caption, int left, int width) {
    auto* b = Rtl::New<UiKit::TButton>(owner);
    b->SetName(name);
    b->SetParent(parent);
    b->SetCaption(caption);
    b->SetBounds(left, 4, width, 26);
    return b;
}

// Compares the objects behind the interfaces, since two interface pointers to one object need not
// be equal. Nil matches nothing, not even another nil, so having no active item never selects a
// row in SyncItems.
bool SameItem(BaseStore::IEMRoot* a, BaseStore::IEMRoot* b) {
    return a && b && a->GetObject() == b->GetObject();
}

} // namespace

// ---- TExpChildListOverview

TExpChildListOverview::TExpChildListOverview(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    pnlTitle = NewChildListPanel(this, this, UiKit::alTop, 24, "pnlTitle");
    lblTitle = Rtl::New<UiKit::TLabel>(this);
    lblTitle->SetName("lblTitle");
    lblTitle->SetParent(pnlTitle);
    lblTitle->SetBounds(6, 4, 400, 16);
    pnlBody = NewChildListPanel(this, this, UiKit::alClient, 0, "pnlBody");
    // Comes last because SetTitle writes to lblTitle.
    SetTitle("Overview");
}

// Lets go of the list through SetList, so ListChanging and ListChanged run while the frame is
// still whole and a descendant can undo what it attached to the list.
void TExpChildListOverview::BeforeDestruction() {
    if (FList) SetList(nullptr);
    UiKit::TFrame::BeforeDestruction();
}

// ListChanging runs while FList is still the old list and ListChanged once it is the new one.
// Setting the same list again calls neither.
void TExpChildListOverview::SetList(BaseStore::IEMList* value) {
    if (value == FList.get()) return;
    // Holds the new list through ListChanging, which may drop other references to it.
    Intf<BaseStore::IEMList> keep(value);
    ListChanging(FList.get(), value);
    FList = value;
    ListChanged();
}

// Passes the request to the callback that CreateOverview installs, which ends in the pane's
// AddItem. Without a callback nothing happens.
void TExpChildListOverview::DoAddItem(Rtl::IInterface* object) {
    if (FOnAddItem) FOnAddItem(object);
}

void TExpChildListOverview::DoOpenItem(Rtl::IInterface* item) {
    if (FOnOpenItem) FOnOpenItem(item);
}

void TExpChildListOverview::SetTitle(const std::string& value) {
    FTitle = value;
    lblTitle->SetCaption(value);
}

// ---- TExpChildListPane

TExpChildListPane::TExpChildListPane(Rtl::TComponent* owner) : TBaseExpModelPane(owner) {
    pnlItems = NewChildListPanel(this, pnlBody, UiKit::alTop, 34, "pnlItems");
    lblItems = Rtl::New<UiKit::TLabel>(this);
    lblItems->SetName("lblItems");
    lblItems->SetParent(pnlItems);
    lblItems->SetBounds(6, 9, 70, 16);
    lblItems->SetCaption("Items");
    cbItems = Rtl::New<TComboBox>(this);
    cbItems->SetName("cbItems");
    cbItems->SetParent(pnlItems);
    cbItems->SetBounds(80, 4, 240, 26);
    cbItems->OnChange = [this](Rtl::TObject*) { cbItemsChange(); };
    btnAddItem = NewButton(this, pnlItems, "btnAddItem", "Add", 328, 70);
    btnRemoveItem = NewButton(this, pnlItems, "btnRemoveItem", "Remove", 402, 70);
    btnRenameItem = NewButton(this, pnlItems, "btnRenameItem", "Rename", 476, 70);
    pnlPaneHost = NewChildListPanel(this, pnlBody, UiKit::alClient, 0, "pnlPaneHost");

    aclItems = Rtl::New<UiKit::TActionList>(this);
    aclItems->SetName("aclItems");
    // Builds an action and ties its button to it, so a click and any other use of the action run
    // the same code. The run function is captured by value because the action outlives this
    // constructor.
    auto action = [this](const std::string& name, const std::string& caption, UiKit::TButton* button,
                         std::function<void()> run) {
        auto* a = Rtl::New<UiKit::TAction>(this);
        a->SetName(name);
        a->Caption = caption;
        a->SetActionList(aclItems);
        a->OnExecute = [run](Rtl::TObject*) { run(); };
        // An update of one action refreshes all three, since their states depend on the same list,
        // active item and rights.
        a->OnUpdate = [this](Rtl::TObject*) { UpdateActions(); };
        button->OnClick = [a](Rtl::TObject*) { a->Execute(); };
        return a;
    };
    // Nil means that no object was chosen beforehand. What to add is then up to DoAddItem, and the
    // version in this class adds nothing for nil.
    actAddItem = action("actAddItem", "Add", btnAddItem, [this] { AddItem(nullptr); });
    actRemoveItem = action("actRemoveItem", "Remove", btnRemoveItem, [this] {
        Intf<BaseStore::IEMRoot> item = GetActiveItem();
        // The item is held by reference while the question is open, so it stays valid even if the
        // list changes meanwhile.
        if (item && CanRemoveItem() && BaseRuntime::QblForms::YesNo("Remove \"" + ItemCaption(item.get()) + "\"?")) RemoveItem(item.get());
    });
    actRenameItem = action("actRenameItem", "Rename", btnRenameItem, [this] {
        Intf<BaseStore::IEMRoot> item = GetActiveItem();
        auto named = Rtl::Supports<BaseStore::IEMNamedObject>(item);
        if (!named || !CanRenameItem()) return;
        Rtl::TOwned<TItemNameDlg> dlg = Rtl::NewOwned<TItemNameDlg>(nullptr);
        dlg->SetCaption("Rename");
        dlg->SetItemName(named->GetName());
        // The dialog calls this to decide whether OK is available. The captured named keeps the
        // object alive while the dialog is open.
        dlg->Check = [this, named](const std::string& name, std::string& reason) {
            return CanRename(name, named.get(), reason);
        };
        // RenameItem tests the name once more, so the dialog's check is a convenience and not the
        // only guard.
        if (dlg->ShowModal() == mrOk) RenameItem(item.get(), dlg->ItemName());
    });
}

// The pane manager and the overview are made here and not in the constructor, because
// CreateOverview calls the virtual GetListOverviewClass and a descendant's override is not reached
// during construction. Methods that can run earlier test FPaneManager for nil.
void TExpChildListPane::AfterConstruction() {
    TBaseExpModelPane::AfterConstruction();
    FPaneManager = Rtl::New<BaseViews::TExpPaneManager>(this);
    FPaneManager->SetName("ChildPaneManager");
    FPaneManager->SetFrameControl(pnlPaneHost);
    CreateOverview();
    SyncItems();
}

void TExpChildListPane::BeforeDestruction() {
    if (FListenedList) {
        // The handler must be off the list before the pane goes, otherwise the next change of the
        // list would call into a destroyed object.
        FListenedList->RemoveModifiedHandler(BaseStore::TModificationEvent::Bind<&TExpChildListPane::HandleListChange>(this));
        FListenedList = nullptr;
    }
    if (FOverview) FOverview->SetList(nullptr);
    TBaseExpModelPane::BeforeDestruction();
}

// The overview must be both a TFrame and an IListOverview. Anything else is freed and the pane
// works without an overview: ShowItem(nullptr) then leaves the host empty and InitItemIndex
// prefers the first item.
void TExpChildListPane::CreateOverview() {
    UiKit::TComponentClass cls = GetListOverviewClass();
    UiKit::TUiComponent* made = cls ? cls->Create(this) : nullptr;
    FOverviewFrame = dynamic_cast<UiKit::TFrame*>(made);
    FOverview = dynamic_cast<IListOverview*>(made);
    if (!FOverviewFrame || !FOverview) {
        if (made) made->Free();
        FOverviewFrame = nullptr;
        FOverview = nullptr;
        return;
    }
    FOverviewFrame->SetName("Overview");
    FOverviewFrame->SetParent(pnlPaneHost);
    FOverviewFrame->SetAlign(UiKit::alClient);
    FOverview->SetOnAddItem([this](Rtl::IInterface* object) { AddItem(object); });
    FOverview->SetOnOpenItem([this](Rtl::IInterface* item) {
        // Objects that are not model items are ignored.
        if (auto root = Rtl::Supports<BaseStore::IEMRoot>(Intf<Rtl::IInterface>(item))) ShowItem(root.get());
    });
}

UiKit::TComponentClass TExpChildListPane::GetListOverviewClass() { return UiKit::ComponentClass<TExpChildListOverview>(); }

// The list is the edited model object itself; a root of another kind gives nil, which the callers
// treat as an empty list.
Intf<BaseStore::IEMList> TExpChildListPane::GetList() { return Rtl::Supports<BaseStore::IEMList>(GetEMRoot()); }

// Clears everything tied to the old object before the new one arrives: first no pane is active,
// then the list is no longer listened to, then the item panes are deleted. EMRootChanged builds
// the state up again.
void TExpChildListPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    TBaseExpModelPane::EMRootChanging(newObject);
    ShowItem(nullptr);
    if (FListenedList) {
        FListenedList->RemoveModifiedHandler(BaseStore::TModificationEvent::Bind<&TExpChildListPane::HandleListChange>(this));
        FListenedList = nullptr;
    }
    if (FPaneManager)
        while (FPaneManager->GetPaneCount() > 0) {
            // The pane object is fetched before DeletePane, since index 0 refers to the next pane
            // afterwards. It is freed here as a separate step.
            Rtl::TObject* pane = FPaneManager->GetPanes(0)->GetPaneObject();
            FPaneManager->DeletePane(0);
            if (pane) pane->Free();
        }
}

void TExpChildListPane::EMRootChanged(BaseStore::IEMRoot* object) {
    TBaseExpModelPane::EMRootChanged(object);
    // The list listened to is kept, so that the handler is later removed from this very list even
    // when GetList already answers with another.
    FListenedList = GetList();
    if (FListenedList)
        FListenedList->AddModifiedHandler(BaseStore::TModificationEvent::Bind<&TExpChildListPane::HandleListChange>(this));
    if (FOverview) FOverview->SetList(FListenedList.get());
    SyncItems();
    InitItemIndex();
}

// Without an overview the first item is selected instead. Row 0 is the overview's row, so fewer
// than two rows means that the list is empty.
void TExpChildListPane::InitItemIndex() {
    if (!cbItems || FOverviewFrame || cbItems->Count() < 2) return;
    cbItems->SetItemIndex(1);
}

void TExpChildListPane::DoTransferFromObject() {
    TBaseExpModelPane::DoTransferFromObject();
    SyncItems();
}

void TExpChildListPane::EvaluateAccessRights() {
    TBaseExpModelPane::EvaluateAccessRights();
    UpdateActions();
    // Open panes that are not active are told as well, so they do not come back with old rights.
    for (int i = 0; FPaneManager && i < FPaneManager->GetPaneCount(); ++i) FPaneManager->GetPanes(i)->EvaluateAccessRights();
}

void TExpChildListPane::HandleListChange(Rtl::TObject*, BaseStore::IEMRoot*, const std::string&,
                                         BaseStore::TModificationType) {
    // The kind of change is not looked at: additions, removals and renames all lead to a full
    // rebuild of the rows.
    SyncItems();
}

void TExpChildListPane::UpdateNoAddReason() {
    if (!FOverview) return;
    std::string reason;
    // An empty text tells the overview that adding is allowed.
    FOverview->SetNoAddReason(CanAddItem(reason) ? std::string() : reason);
}

void TExpChildListPane::UpdateActions() {
    // Actions can ask for an update before the constructor has made them all, or while the pane is
    // going away. The test of actAddItem covers the time before the first action is stored.
    if (Destroying() || !actAddItem) return;
    std::string reason;
    actAddItem->Enabled = CanAddItem(reason);
    actRemoveItem->Enabled = CanRemoveItem();
    actRenameItem->Enabled = CanRenameItem();
    btnAddItem->SetEnabled(actAddItem->Enabled);
    btnRemoveItem->SetEnabled(actRemoveItem->Enabled);
    btnRenameItem->SetEnabled(actRenameItem->Enabled);
}

// Prefers the item's own name, then the description of its class, and last the class name, so an
// item that cannot be named still gets a row text.
std::string TExpChildListPane::ItemCaption(BaseStore::IEMRoot* item) {
    if (!item) return {};
    if (auto named = Rtl::Supports<BaseStore::IEMNamedObject>(Intf<BaseStore::IEMRoot>(item))) return named->GetName();
    if (Intf<BaseRuntime::IObjectClass> cls = item->GetObjectClass()) return cls->GetDescription();
    return std::string(item->GetObject()->ClassName());
}

// The key under which PaneFactory finds the pane for the item. It uses the class's name and not
// its description, which is display text. The item must not be nil.
std::string TExpChildListPane::ItemPaneKey(BaseStore::IEMRoot* item) {
    if (Intf<BaseRuntime::IObjectClass> cls = item->GetObjectClass()) return cls->GetName();
    return std::string(item->GetObject()->ClassName());
}

// Rebuilds the rows from the list, deletes panes whose items are gone and keeps the active item
// selected. FSyncing turns away calls that arrive while it runs, for instance from change events
// of the controls it fills.
void TExpChildListPane::SyncItems() {
    if (FSyncing || Destroying() || !cbItems) return;
    FSyncing = true;
    // Read before the rows are cleared, so the selection can be restored by item and not by
    // position, which may have moved.
    Intf<BaseStore::IEMRoot> active = GetActiveItem();
    Intf<BaseStore::IEMList> list = GetList();
    cbItems->Clear();
    auto* overview = dynamic_cast<TExpChildListOverview*>(FOverviewFrame);
    // The overview's row is always the first and carries -1; the item rows carry their index in
    // the list. cbItemsChange and ShowItem rely on these values.
    cbItems->AddItem(overview && !overview->GetTitle().empty() ? "(" + overview->GetTitle() + ")" : "(Overview)", -1);
    int select = 0;
    const int count = list ? list->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        Intf<BaseStore::IEMRoot> item = list->GetItems(i);
        cbItems->AddItem(ItemCaption(item.get()), i);
        // The row just added is the last one. The item at list index 2 sits in row 3, because of
        // the overview's row.
        if (SameItem(item.get(), active.get())) select = cbItems->Count() - 1;
    }
    // Panes of items that left the list go.
    for (int i = FPaneManager ? FPaneManager->GetPaneCount() - 1 : -1; i >= 0; --i) {
        // Counting down keeps the remaining indexes valid: deleting pane 2 does not move panes 1
        // and 0.
        Intf<BaseStore::IEMRoot> object = FPaneManager->GetPanes(i)->GetModelObject();
        if (!list || !object || list->IndexOf(object.get()) < 0) {
            Rtl::TObject* pane = FPaneManager->GetPanes(i)->GetPaneObject();
            const bool wasActive = FPaneManager->GetActivePaneIndex() == i;
            // The pane is deactivated first so that the manager does not delete the pane it is
            // showing.
            if (wasActive) FPaneManager->ActivatePane(-1, false);
            FPaneManager->DeletePane(i);
            if (pane) pane->Free();
            if (wasActive) select = 0;
        }
    }
    cbItems->SetItemIndex(select);
    // Only brings the overview back; hiding it is left to ShowItem when it shows an item.
    if (select == 0 && FOverviewFrame) FOverviewFrame->SetVisible(true);
    FSyncing = false;
    UpdateNoAddReason();
    UpdateActions();
}

void TExpChildListPane::cbItemsChange() {
    const int index = cbItems->ItemIndex();
    const std::intptr_t at = index < 0 ? -1 : cbItems->Objects(index);
    Intf<BaseStore::IEMList> list = GetList();
    // Row 0 carries -1 and leads to the overview, as does no selection. Row 3 carries 2 and shows
    // the item at index 2. The upper test catches a row whose index is past the end of a list that
    // has since become shorter.
    if (at < 0 || !list || at >= list->GetCount())
        ShowItem(nullptr);
    else
        ShowItem(list->GetItems(static_cast<std::int32_t>(at)).get());
}

// The active item is derived from the active pane and not from the combo, so it is nil while the
// overview shows.
Intf<BaseStore::IEMRoot> TExpChildListPane::GetActiveItem() {
    BaseViews::IExpChildPane* pane = GetActiveChildPane();
    return pane ? pane->GetModelObject() : nullptr;
}

BaseViews::IExpChildPane* TExpChildListPane::GetActivePane() {
    return FPaneManager ? FPaneManager->GetActivePane() : nullptr;
}

void TExpChildListPane::InitializePane(BaseViews::IExpChildPane* pane) {
    // Only panes derived from TExpChildPane take the experiment data; others are left as they are.
    if (auto* child = dynamic_cast<TExpChildPane*>(pane))
        if (Intf<BaseModel::IExperimentDataSource> data = GetExpData()) child->SetExpData(data.get());
}

// Nil shows the overview. An item reuses the pane already open for it, or gets a new one from
// PaneFactory by its ItemPaneKey. Either way the combo is brought in line with what is shown.
void TExpChildListPane::ShowItem(BaseStore::IEMRoot* item) {
    if (!FPaneManager) return;
    if (!item) {
        FPaneManager->ActivatePane(-1, false);
        if (FOverviewFrame) FOverviewFrame->SetVisible(true);
        // FSyncing is raised around the selection so that a SyncItems caused by it returns at
        // once.
        if (cbItems && !FSyncing && cbItems->ItemIndex() != 0 && cbItems->Count() > 0) {
            FSyncing = true;
            cbItems->SetItemIndex(0);
            FSyncing = false;
        }
        UpdateNoAddReason();
        UpdateActions();
        return;
    }
    int index = FPaneManager->PaneIndexOfObject(item);
    if (index < 0) {
        if (!GetReadyToInitializePane()) return;
        // With FConserveResources at most one item pane is kept: the open ones are deleted before
        // the new one is made, the active one being deactivated first.
        if (FConserveResources)
            for (int i = FPaneManager->GetPaneCount() - 1; i >= 0; --i) {
                Rtl::TObject* pane = FPaneManager->GetPanes(i)->GetPaneObject();
                if (FPaneManager->GetActivePaneIndex() == i) FPaneManager->ActivatePane(-1, false);
                FPaneManager->DeletePane(i);
                if (pane) pane->Free();
            }
        const std::string key = ItemPaneKey(item);
        BaseViews::IViPane* made = BaseViews::PaneFactory().CreatePane(FPaneManager, key, "");
        auto* child = dynamic_cast<BaseViews::IExpChildPane*>(made);
        if (!child) {
            // The manager has not taken the pane over through InitPane yet, so a pane of the wrong
            // kind is freed here before the exception leaves.
            if (made) made->GetPaneControl()->Free();
            throw BaseViews::EPaneManager(BaseRuntime::NelkoFmt, "Unable to create pane for object type %s!", {key},
                                          1029, BaseRuntime::NelkoES_Warning);
        }
        // The application and then the experiment data are set before InitPane gives the pane its
        // item, so both are there when the item arrives.
        if (auto* vi = dynamic_cast<BaseViews::IViPane*>(child)) vi->SetViApplication(GetViApplication().get());
        InitializePane(child);
        index = FPaneManager->InitPane(item, child);
    }
    if (FOverviewFrame) FOverviewFrame->SetVisible(false);
    FPaneManager->ActivatePane(index, true);
    if (cbItems && !FSyncing) {
        Intf<BaseStore::IEMList> list = GetList();
        const int at = list ? list->IndexOf(item) : -1;
        // Rows are found by the list index they carry. An item at index 0 is found in row 1; an
        // item outside the list gives -1, which is the value of the overview's row.
        const int row = cbItems->IndexOfObject(at);
        FSyncing = true;
        if (row >= 0) cbItems->SetItemIndex(row);
        FSyncing = false;
    }
    UpdateActions();
}

// Answers whether adding is allowed and collects the reasons as lines in reason, which is empty on
// success. The missing list is tested first, since rights mean nothing without one.
bool TExpChildListPane::CanAddItem(std::string& reason) {
    reason.clear();
    bool allowed = true;
    if (!GetList()) {
        AddReasonLine(reason, "There is no list to add to.");
        allowed = false;
    } else if (!CanModifyObject()) {
        AddReasonLine(reason, "You may not change this list.");
        allowed = false;
    }
    return allowed;
}

bool TExpChildListPane::CanRemoveItem() { return bool(GetActiveItem()) && CanModifyObject(); }

bool TExpChildListPane::CanRenameItem() {
    return CanModifyObject() && bool(Rtl::Supports<BaseStore::IEMNamedObject>(GetActiveItem()));
}

bool TExpChildListPane::CanRename(const std::string& newName, BaseStore::IEMNamedObject*, std::string& reason) {
    reason.clear();
    // A name made of spaces and tabs alone counts as missing. Names already used by other items
    // are accepted here.
    if (newName.find_first_not_of(" \t") == std::string::npos) {
        reason = "A name must be given.";
        return false;
    }
    return true;
}

// Adds an existing object to the list. The result stays nil when the object is no model item,
// there is no list or the item is already in it, and AddItem then ends without a message.
void TExpChildListPane::DoAddItem(Rtl::IInterface* object, Intf<BaseStore::IEMRoot>& result) {
    auto root = Rtl::Supports<BaseStore::IEMRoot>(Intf<Rtl::IInterface>(object));
    Intf<BaseStore::IEMList> list = GetList();
    if (!root || !list || list->IndexOf(root.get()) >= 0) return;
    list->Add(root.get());
    result = root;
}

void TExpChildListPane::ShowRefusal(const std::string& reason) {
    FLastRefusal = reason;
    std::string shown;
    // The stored reason keeps its own format in FLastRefusal; for the message its lines are joined
    // with line breaks.
    for (const std::string& line : SplitReasonLines(reason)) shown += (shown.empty() ? "" : "\n") + line;
    BaseRuntime::QblForms::FormHost().MessageDialog(shown, BaseRuntime::QblForms::TMsgDlgType::Information,
                                                    BaseRuntime::QblForms::mbOK, -1, -1, nullptr);
}

Intf<BaseStore::IEMRoot> TExpChildListPane::AddItem(Rtl::IInterface* object) {
    Intf<Rtl::IInterface> keep(object);
    std::string reason;
    if (!CanAddItem(reason)) {
        ShowRefusal(reason);
        return nullptr;
    }
    Intf<BaseStore::IEMRoot> item;
    DoAddItem(object, item);
    if (!item) return nullptr;
    // The rows are rebuilt before the item is shown, so that ShowItem finds the new item's row to
    // select.
    SyncItems();
    ShowItem(item.get());
    return item;
}

// Shows the overview first if the item is active, then removes it from the list and last deletes
// its pane.
void TExpChildListPane::RemoveItem(BaseStore::IEMRoot* item) {
    if (!item) return;
    // The list may hold the last reference, and the item is still needed to find its pane after
    // the removal.
    Intf<BaseStore::IEMRoot> keep(item);
    if (SameItem(GetActiveItem().get(), item)) ShowItem(nullptr);
    DoRemoveItem(item);
    // DoRemoveItem may already have taken the item out, so the list is asked again before Remove.
    if (Intf<BaseStore::IEMList> list = GetList(); list && list->IndexOf(item) >= 0) list->Remove(item);
    if (FPaneManager)
        if (int index = FPaneManager->PaneIndexOfObject(item); index >= 0) {
            Rtl::TObject* pane = FPaneManager->GetPanes(index)->GetPaneObject();
            FPaneManager->DeletePane(index);
            if (pane) pane->Free();
        }
    SyncItems();
}

// Both refusals are shown to the user; an item that has no name to change just returns false.
// DoRenameItem runs after the new name is set, and SyncItems then puts it into the rows.
bool TExpChildListPane::RenameItem(BaseStore::IEMRoot* item, const std::string& newName) {
    auto named = Rtl::Supports<BaseStore::IEMNamedObject>(Intf<BaseStore::IEMRoot>(item));
    if (!named) return false;
    std::string reason;
    if (!CanRenameItem()) {
        ShowRefusal("This item cannot be renamed.");
        return false;
    }
    if (!CanRename(newName, named.get(), reason)) {
        ShowRefusal(reason);
        return false;
    }
    named->SetName(newName);
    DoRenameItem(item);
    SyncItems();
    return true;
}

// ---- TItemNameDlg

TItemNameDlg::TItemNameDlg(Rtl::TComponent* owner) : TBaseModalDlg(owner) {
    SetClientSize(360, 110);
    auto* label = Rtl::New<UiKit::TLabel>(this);
    label->SetParent(this);
    label->SetBounds(12, 16, 60, 16);
    label->SetCaption("Name");
    editName = Rtl::New<UiKit::TEdit>(this);
    editName->SetName("editName");
    editName->SetParent(this);
    editName->SetBounds(80, 12, 268, 24);
    // The OK button follows each key, so a refused name disables it while the user is typing.
    editName->OnKeyUp = [this](Rtl::TObject*, std::uint16_t&) { UpdateOKState(); };
}

bool TItemNameDlg::CanClickOK(std::string& reason) {
    reason.clear();
    // Without a Check any text that is not empty will do, even a single space, and no reason is
    // given for a refusal.
    return Check ? Check(ItemName(), reason) : !ItemName().empty();
}

std::string TItemNameDlg::ItemName() { return editName->Text(); }

void TItemNameDlg::SetItemName(const std::string& value) {
    editName->SetText(value);
    // Text set by code raises no key event, so the OK state has to be worked out here for the
    // initial name.
    UpdateOKState();
}

} // namespace BasePanes
