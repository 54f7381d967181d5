// Tree view with a data index.

#include "ui/shell/uZDTreeView.h"

#include "model/intDUDuvModel.h"
#include "platform/rtl/Owned.h"

#include <algorithm>
#include <cstdint>

namespace BaseViews {

namespace {
// Whole pointers are compared: a narrower key would let two 64-bit pointers collide.
std::uintptr_t Key(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}
// Orders nodes by the address of their data, so nodes that share a data pointer compare equal and
// lie side by side in a sorted index.
bool ByData(const UiKit::TTreeNode* a, const UiKit::TTreeNode* b) {
    return Key(a->Data()) < Key(b->Data());
}
} // namespace

// ---- TDataIndex

void TDataIndex::SetSorted(bool value) {
    if (value == FSorted) return;
    FSorted = value;
    // Leaving sorted mode keeps the items where they are; entering it sorts them once, and nodes
    // with equal data keep their relative order.
    if (FSorted) std::stable_sort(FItems.begin(), FItems.end(), ByData);
}

// Returns false only for a refused duplicate. Index relies on this to decide whether a reference
// is taken.
bool TDataIndex::Add(UiKit::TTreeNode* node) {
    if (!FSorted) {
        if (!AcceptDuplicates && Find(node->Data())) return false;
        FItems.push_back(node);
        return true;
    }
    auto at = std::lower_bound(FItems.begin(), FItems.end(), node, ByData);
    if (at != FItems.end() && (*at)->Data() == node->Data() && !AcceptDuplicates) return false;
    // Goes behind the nodes with equal data, so Find, which takes the first of them, keeps
    // returning the earliest.
    FItems.insert(std::upper_bound(FItems.begin(), FItems.end(), node, ByData), node);
    return true;
}

void TDataIndex::Remove(UiKit::TTreeNode* node) {
    if (FSorted) {
        // The binary search narrows the items to those with the same data, then the node itself is
        // sought among them. This works only while the node still has the data it was indexed
        // under.
        auto range = std::equal_range(FItems.begin(), FItems.end(), node, ByData);
        auto it = std::find(range.first, range.second, node);
        if (it != range.second) FItems.erase(it);
        return;
    }
    auto it = std::find(FItems.begin(), FItems.end(), node);
    if (it != FItems.end()) FItems.erase(it);
}

UiKit::TTreeNode* TDataIndex::Find(const void* data) const {
    if (FSorted) {
        auto at = std::lower_bound(
            FItems.begin(), FItems.end(), data,
            [](const UiKit::TTreeNode* n, const void* d) { return Key(n->Data()) < Key(d); });
        return at != FItems.end() && (*at)->Data() == data ? *at : nullptr;
    }
    for (UiKit::TTreeNode* n : FItems)
        if (n->Data() == data) return n;
    return nullptr;
}

// ---- TZDTreeNode

void TZDTreeNode::SetData(void* data) {
    // Setting the same pointer must do nothing: releasing first and adding the reference again
    // later could destroy the object in between.
    if (data == FData) return;
    auto* view = dynamic_cast<TZDTreeView*>(TreeView());
    const bool indexed = view && view->DataIndexEnabled();
    // Must come before FData changes, since Unindex uses the old pointer both to find the entry
    // and to release its reference.
    if (indexed) view->Unindex(this);
    FData = data;
    if (indexed && FData) view->Index(this, true);
}

// ---- TZDTreeView

TZDTreeView::TZDTreeView(Rtl::TComponent* owner) : UiKit::TTreeView(owner) {}

TZDTreeView::~TZDTreeView() {
    // The references the indexed nodes hold go with the view.
    if (FIndexEnabled) {
        for (UiKit::TTreeNode* n : FIndex.Items())
            if (n->Data()) static_cast<Rtl::IInterface*>(n->Data())->_Release();
        FIndex.Clear();
    }
}

UiKit::TTreeNode* TZDTreeView::CreateNode() {
    // The hook may return null to get the default node class.
    if (OnCreateNodeClass)
        if (UiKit::TTreeNode* node = OnCreateNodeClass(this)) return node;
    return new TZDTreeNode(this);
}

void TZDTreeView::Index(UiKit::TTreeNode* node, bool takeReference) {
    if (!FIndexAttached || !node->Data()) return;
    // A reference is taken only when the index accepted the node; a refused duplicate holds none.
    if (FIndex.Add(node) && takeReference) static_cast<Rtl::IInterface*>(node->Data())->_AddRef();
}

void TZDTreeView::Unindex(UiKit::TTreeNode* node) {
    if (!FIndexAttached || !node->Data()) return;
    // Without duplicates, Find returning another node means this one was refused and has no
    // reference to give back.
    if (FIndex.Find(node->Data()) != node && !FIndex.AcceptDuplicates) return;
    // Remove reports nothing, so the drop in the count shows whether an entry, and with it a
    // reference, was there.
    const int before = FIndex.Count();
    FIndex.Remove(node);
    if (FIndex.Count() < before) static_cast<Rtl::IInterface*>(node->Data())->_Release();
}

void TZDTreeView::Added(UiKit::TTreeNode* node) {
    UiKit::TTreeView::Added(node);
    // Nodes coming back after a window re-creation still hold the reference they had.
    if (FIndexEnabled && node->Data()) Index(node, !FHasMemStream);
}

void TZDTreeView::Deleting(UiKit::TTreeNode* node) {
    // Done before the base class handles the deletion, while the node's data can still be read.
    if (FIndexEnabled && node->Data()) Unindex(node);
    UiKit::TTreeView::Deleting(node);
}

void TZDTreeView::Clear() {
    if (!FIndexEnabled) {
        UiKit::TTreeView::Clear();
        return;
    }
    for (UiKit::TTreeNode* n : FIndex.Items())
        if (n->Data()) static_cast<Rtl::IInterface*>(n->Data())->_Release();
    FIndex.Clear();
    // Deleting tests this flag, so nodes removed by the base clear skip the index, whose
    // references were released in the loop above. The flag is restored on both ways out.
    FIndexEnabled = false;
    try {
        UiKit::TTreeView::Clear();
    } catch (...) {
        FIndexEnabled = true;
        throw;
    }
    FIndexEnabled = true;
}

void TZDTreeView::SetDataIndexEnabled(bool value) {
    if (value == FIndexEnabled) return;
    // References are taken as nodes are indexed. Switching with nodes present would leave them
    // without an entry, or with a reference that is no longer released.
    if (NodeCount() > 0)
        throw BaseModel::EEMException(
            "Can't change the DataIndexEnabled property while the tree contains items!", 8013,
            BaseRuntime::NelkoES_Warning);
    FIndexEnabled = value;
}

void TZDTreeView::DestroyWnd() {
    if (NodeCount() == 0) {
        UiKit::TTreeView::DestroyWnd();
        return;
    }
    // Tells CreateWnd and Added that the coming nodes are returning ones, not new ones.
    FHasMemStream = true;
    if (FIndexEnabled) {
        // The nodes keep their references across the re-creation; the index lets go of them meanwhile.
        FIndex.Clear();
        // While detached, Unindex returns at once, so nodes deleted along with the window do not
        // release their references.
        FIndexAttached = false;
    }
    UiKit::TTreeView::DestroyWnd();
    FIndexAttached = true;
}

void TZDTreeView::CreateWnd() {
    if (!FHasMemStream) {
        UiKit::TTreeView::CreateWnd();
        return;
    }
    const bool duplicates = FIndex.AcceptDuplicates;
    if (FIndexEnabled) {
        // Unsorted and with duplicates allowed, Add appends each returning node without a search;
        // a single sort at the end makes binary lookup possible again.
        FIndex.SetSorted(false);
        FIndex.AcceptDuplicates = true;
    }
    UiKit::TTreeView::CreateWnd();
    // Cleared only after the base call, because Added reads it for the nodes restored there;
    // clearing it earlier would give them a second reference.
    FHasMemStream = false;
    if (FIndexEnabled) {
        FIndex.AcceptDuplicates = duplicates;
        FIndex.SetSorted(true);
    }
}

UiKit::TTreeNode* TZDTreeView::FindOwnerOfData(const void* data) {
    if (!data) return nullptr;
    // Trying the selection first saves a search and, when several nodes share the data, prefers
    // the selected one.
    if (Selected() && Selected()->Data() == data) return Selected();
    if (FIndexEnabled) return FIndex.Find(data);
    for (UiKit::TTreeNode* n : Nodes())
        if (n->Data() == data) return n;
    return nullptr;
}

// The returned settings must go back to EnableSorting. Until then Find still works but walks the
// items one by one, and GetIsSorted is false because the comparer is gone.
TSortSettings TZDTreeView::DisableSorting() {
    TSortSettings settings{OnCompare, FIndex.Sorted()};
    OnCompare = nullptr;
    FIndex.SetSorted(false);
    return settings;
}

void TZDTreeView::EnableSorting(const TSortSettings& settings) {
    OnCompare = settings.Compare;
    // Sorts the index again, including nodes appended meanwhile, if it was sorted before.
    FIndex.SetSorted(settings.IndexSorted);
}

bool TZDTreeView::GetIsSorted() const {
    return SortType != UiKit::stNone && bool(OnCompare);
}

// ---- TZDEdit and the label editor's actions

TZDEdit::~TZDEdit() {
    Unwrap();
}

bool TZDEdit::WrapWindowOf(UiKit::TControl* control) {
    QWidget* window = control ? control->Widget() : nullptr;
    // Checked before Unwrap, so a control that is refused leaves the present wrapping untouched.
    if (!window || !dynamic_cast<UiKit::TEdit*>(control)) return false;
    Unwrap();
    WrapWidget(window);
    FWrapped = true;
    return true;
}

void TZDEdit::Unwrap() {
    if (!FWrapped) return;
    // Reset before detaching, so a later call, such as the one from the destructor, does not
    // detach twice.
    FWrapped = false;
    DetachWidget();
}

namespace {
// Runs the action on the label editor through a temporary wrapper; false when it does not handle that target.
bool OnLabelEditor(UiKit::TControl* editor, UiKit::TAction* action, bool execute) {
    if (!editor || !action) return false;
    Rtl::TOwned<TZDEdit> wrapper = Rtl::NewOwned<TZDEdit>(nullptr);
    if (!wrapper->WrapWindowOf(editor)) return false;
    bool taken = false;
    try {
        // An action that does not handle the wrapper leaves taken false, and the tree then reports
        // the action as not handled.
        if (action->HandlesTarget(wrapper.get())) {
            if (execute)
                action->ExecuteTarget(wrapper.get());
            else
                action->UpdateTarget(wrapper.get());
            taken = true;
        }
    } catch (...) {
        wrapper->Unwrap();
        throw;
    }
    wrapper->Unwrap();
    return taken;
}
} // namespace

bool TZDTreeView::ExecuteAction(UiKit::TAction* action) {
    if (UiKit::TTreeView::ExecuteAction(action)) return true;
    // The label editor gets its turn only when the base class did not take the action and a label
    // is being edited.
    return IsEditing() && OnLabelEditor(LabelEditor(), action, true);
}

bool TZDTreeView::UpdateAction(UiKit::TAction* action) {
    if (UiKit::TTreeView::UpdateAction(action)) return true;
    // Same route as ExecuteAction, but the false flag makes OnLabelEditor call UpdateTarget, so
    // the action is not carried out.
    return IsEditing() && OnLabelEditor(LabelEditor(), action, false);
}

// Takes a plain tree view, so it cannot use the data index and walks the nodes after trying the
// selection. The match is by pointer: it needs the very interface pointer stored as the node's
// data.
UiKit::TTreeNode* ViTreeNode2TreeViewNode(Rtl::IInterface* node, UiKit::TTreeView* view) {
    if (!node || !view) return nullptr;
    if (view->Selected() && view->Selected()->Data() == node) return view->Selected();
    for (UiKit::TTreeNode* n : view->Nodes())
        if (n->Data() == node) return n;
    return nullptr;
}

} // namespace BaseViews
