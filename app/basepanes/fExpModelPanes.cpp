// The model, experiment, overview and tree panes.

#include "app/basepanes/fExpModelPanes.h"

#include "platform/ui/uikit/TreeView.h"

namespace BasePanes {

using namespace BaseViews;
using Rtl::Intf;

void TExpModelPane::EMRootChanged(BaseStore::IEMRoot* object) {
    TTemplateAwarePane::EMRootChanged(object);
    // An object that offers no IEMNamedObject leaves the title untouched here.
    if (auto named = Rtl::Supports<BaseStore::IEMNamedObject>(Rtl::Intf<BaseStore::IEMRoot>(object)))
        SetTitle(named->GetName());
}

void TATExperimentPane::EvaluateAccessRights() {
    TExperimentPane::EvaluateAccessRights();
    // Runs after the inherited evaluation so that a controller overrides whatever that decided.
    // This step only switches read-only on; without a controller the inherited result stands.
    if (GetRemoteController()) SetReadOnly(true);
}

void TATExperimentPane::RemoteControllerChanged(BaseViews::IPaneRemoteController* controller) {
    TExperimentPane::RemoteControllerChanged(controller);
    if (Initialized() && !Destroying()) EvaluateAccessRights();
}

TExpTreePane::TExpTreePane(Rtl::TComponent* owner) : TExpModelPane(owner) {
    tvObjects = Rtl::New<UiKit::TTreeView>(this);
    tvObjects->SetName("tvObjects");
    tvObjects->SetParent(pnlBody);
    tvObjects->SetAlign(UiKit::alClient);
}

void TExpTreePane::BeforeDestruction() {
    // Takes the handlers bound to this pane off the navigator before the inherited teardown, so no
    // tree event is delivered to a pane that is gone.
    SetNavigator(nullptr);
    TExpModelPane::BeforeDestruction();
}

// Adds or removes both navigator handlers as a pair. Each call binds them afresh, so removal
// relies on two bindings of the same method and object comparing equal.
void TExpTreePane::Hook(bool on) {
    if (!FNavigator) return;
    const auto changed = TViTreeEvent::Bind<&TExpTreePane::NavigatorChanged>(this);
    const auto selected = TSelectionChangedEvent::Bind<&TExpTreePane::NavigatorSelected>(this);
    if (on) {
        FNavigator->AddChangedHandler(changed);
        FNavigator->AddSelectedChangedHandler(selected);
    } else {
        FNavigator->RemoveChangedHandler(changed);
        FNavigator->RemoveSelectedChangedHandler(selected);
    }
}

void TExpTreePane::SetNavigator(IViTreeNavigator* navigator) {
    if (navigator == FNavigator.get()) return;
    // Hook works on FNavigator, so the old navigator must be unhooked before the assignment and
    // the new one hooked after it.
    Hook(false);
    FNavigator = navigator;
    Hook(true);
    if (!Destroying()) Rebuild();
}

void TExpTreePane::DoTransferFromObject() {
    TExpModelPane::DoTransferFromObject();
    Rebuild();
}

void TExpTreePane::Rebuild() {
    if (FFilling) {
        FRefill = true;
        return;
    }
    FFilling = true;
    try {
        do {
            FRefill = false;
            tvObjects->Clear();
            FillTree();
        } while (FRefill);
    } catch (...) {
        // Were the flag left set after an exception, each later Rebuild would only ask for a
        // refill and return.
        FFilling = false;
        throw;
    }
    FFilling = false;
    // The fill made new tree items, so the selection is taken again from the navigator.
    if (FNavigator) NavigatorSelected(FNavigator.get(), nullptr, FNavigator->GetSelected().get());
}

void TExpTreePane::FillTree() {
    if (FNavigator) {
        // A navigator without a base node leaves the tree empty; the object's name is used only
        // when there is no navigator.
        if (Intf<IViTreeNode> base = FNavigator->GetBaseNode()) AddNodes(nullptr, base.get());
        return;
    }
    if (auto named = Rtl::Supports<BaseStore::IEMNamedObject>(GetEMRoot()))
        tvObjects->AddChild(nullptr, named->GetName());
}

// Adds the node, then its children, depth first. A node the query refuses takes its whole subtree
// with it: if B under A is refused, B's child C is not shown even if C would pass.
void TExpTreePane::AddNodes(UiKit::TTreeNode* parent, IViTreeNode* node) {
    const TViTreeQueryEvent query = FNavigator->GetOnPassQuery();
    if (query && !query(FNavigator.get(), node)) return;
    // The node's pointer becomes the item's data, which ItemOf compares and SelectNode casts back.
    UiKit::TTreeNode* item = tvObjects->AddChild(parent, node->GetName(), node);
    // Loading comes before the loop reads the child count, so the loaded children are shown in the
    // same pass.
    if (FNavigator->GetAutoLoadChildren() && !node->GetChildrenLoaded()) node->LoadChildren();
    for (std::int32_t i = 0; i < node->GetChildCount(); ++i) AddNodes(item, node->GetChildren(i).get());
}

UiKit::TTreeNode* TExpTreePane::ItemOf(IViTreeNode* node) const {
    if (!node) return nullptr;
    for (UiKit::TTreeNode* item : tvObjects->Nodes())
        if (item->Data() == node) return item;
    return nullptr;
}

void TExpTreePane::SelectNode(UiKit::TTreeNode* item) {
    tvObjects->SetSelected(item);
    if (!FNavigator || FSelecting || !item || !item->Data()) return;
    // MoveTo may report the new selection back through NavigatorSelected; the flag makes that call
    // return at once.
    FSelecting = true;
    try {
        FNavigator->MoveTo(static_cast<IViTreeNode*>(item->Data()));
    } catch (...) {
        FSelecting = false;
        throw;
    }
    FSelecting = false;
}

void TExpTreePane::NavigatorChanged(IViTreeRoot*, const TViTreeMessage&) {
    if (!Destroying()) Rebuild();
}

void TExpTreePane::NavigatorSelected(IViTreeNavigator*, IViTreeNode*, IViTreeNode* next) {
    if (FSelecting) return;
    // With no next node ItemOf gives null, which clears the tree's selection.
    tvObjects->SetSelected(ItemOf(next));
}

bool TExpTreePane::MoveNode(IViTreeNode* node, IViTreeNode* newParent, std::string& reason) {
    reason.clear();
    if (!FCanMove || !node || !newParent) {
        reason = "Moving is not allowed here.";
        return false;
    }
    if (!node->CanMove(newParent, reason)) return false;
    // The position is the parent's child count before the move: with three children, at 0 to 2,
    // the node goes in at 3.
    node->MoveTo(newParent, newParent->GetChildCount());
    Rebuild();
    return true;
}

namespace {
void CopyInto(IViTreeNode* node, IViTreeNode* parent) {
    // The copy gets the same external object as the original; nothing here clones it.
    Intf<IViTreeNode> copy = parent->AddObject(node->GetName(), node->GetExtObject().get());
    for (std::int32_t i = 0; i < node->GetChildCount(); ++i) CopyInto(node->GetChildren(i).get(), copy.get());
}
} // namespace

// The upward walk starts at the new parent itself, so a node dropped on itself is refused as well
// as one dropped on a descendant. Nothing is added until the checks have passed.
bool TExpTreePane::CopyNode(IViTreeNode* node, IViTreeNode* newParent, std::string& reason) {
    reason.clear();
    if (!FCanCopy || !node || !newParent) {
        reason = "Copying is not allowed here.";
        return false;
    }
    if (!newParent->CanAdd(reason)) return false;
    // A node copied into its own subtree would copy its copies without end.
    for (Intf<IViTreeNode> up = newParent; up; up = up->GetParent())
        if (up.get() == node) {
            reason = "A node cannot be copied into itself.";
            return false;
        }
    CopyInto(node, newParent);
    Rebuild();
    return true;
}

} // namespace BasePanes
