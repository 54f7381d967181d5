// Tree view over Qt's tree widget.

#include "platform/ui/uikit/TreeView.h"

#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace UiKit {

namespace {
// Keeps a tree of nodes and mirrors it in a Qt tree widget, one widget item per attached node.
// Adding links a node into its parent's child list, or the root list, before giving it an item;
// removal goes through Detach, which takes children before parents and keeps the node count,
// selection and label editor in step. Recreating the window flattens the tree into a saved list
// and builds new nodes from it, so node pointers held from before DestroyWnd are no longer valid.
QTreeWidget* Tree(QWidget* w) {
    return static_cast<QTreeWidget*>(w);
}
} // namespace

void TTreeNode::SetText(const std::string& text) {
    FText = text;
    if (FItem) FItem->setText(0, QString::fromStdString(text));
}

// Counts the steps up to the root, so a root is level 0 and its grandchild level 2.
int TTreeNode::Level() const {
    int level = 0;
    for (TTreeNode* p = FParent; p; p = p->FParent)
        ++level;
    return level;
}

TTreeView::TTreeView(Rtl::TComponent* owner) : TControl(owner) {
    SetTabStop(true);
}

TTreeView::~TTreeView() {
    if (FEditor) FEditor->Free();
    // Children go before their parent because the walk reads the parent's child list.
    std::function<void(TTreeNode*)> drop = [&](TTreeNode* n) {
        for (TTreeNode* c : n->FChildren)
            drop(c);
        delete n;
    };
    for (TTreeNode* r : FRoots)
        drop(r);
    FRoots.clear();
}

QWidget* TTreeView::CreateWidget() {
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    return tree;
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) {
    QTreeWidget* w = Tree(Widget());
    // itemAt expects viewport coordinates, so the point is mapped from the widget first; a point
    // over no item gives null.
    const QTreeWidgetItem* item = w->itemAt(w->viewport()->mapFrom(w, QPoint(x, y)));
    return item ? static_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

TTreeNode* TTreeView::CreateNode() {
    // A hook that returns null falls back to the plain node.
    if (OnCreateNodeClass)
        if (TTreeNode* node = OnCreateNodeClass(this)) return node;
    return new TTreeNode(this);
}

// The parent must already have its item, or the new one lands at the top level. The node pointer
// stored under UserRole is what GetNodeAt reads back.
void TTreeView::Attach(TTreeNode* node) {
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(node->FText)));
    item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(node));
    node->FItem = item;
    if (node->FParent && node->FParent->FItem)
        node->FParent->FItem->addChild(item);
    else
        Tree(Widget())->addTopLevelItem(item);
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const std::string& text, void* data) {
    TTreeNode* node = CreateNode();
    node->FText = text;
    node->FParent = parent;
    node->FData = data;
    (parent ? parent->FChildren : FRoots).push_back(node);
    ++FCount;
    Attach(node);
    // Called last, when the node is linked, counted and has its item.
    Added(node);
    return node;
}

void TTreeView::Detach(TTreeNode* node, bool announce) {
    // Each call removes the last child from this list, which ends the loop; an iterator would be
    // invalidated by the erase.
    while (!node->FChildren.empty())
        Detach(node->FChildren.back(), announce);
    // The node is still linked and has its item here, but its children are already gone.
    if (announce) Deleting(node);
    if (FSelected == node) FSelected = nullptr;
    if (FEditing == node) EndEditLabel(false);
    auto& siblings = node->FParent ? node->FParent->FChildren : FRoots;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    --FCount;
    delete node->FItem;
    delete node;
}

void TTreeView::Delete(TTreeNode* node) {
    if (node) Detach(node, true);
}

void TTreeView::Clear() {
    while (!FRoots.empty())
        Detach(FRoots.back(), true);
}

std::vector<TTreeNode*> TTreeView::Nodes() const {
    std::vector<TTreeNode*> all;
    all.reserve(static_cast<std::size_t>(FCount));
    // Parents come before their children, the order CreateWnd needs to rebuild the tree.
    std::function<void(TTreeNode*)> walk = [&](TTreeNode* n) {
        all.push_back(n);
        for (TTreeNode* c : n->FChildren)
            walk(c);
    };
    for (TTreeNode* r : FRoots)
        walk(r);
    return all;
}

void TTreeView::SetSelected(TTreeNode* node) {
    FSelected = node;
    if (node && node->FItem) Tree(Widget())->setCurrentItem(node->FItem);
}

void TTreeView::AlphaSort() {
    auto less = [this](TTreeNode* a, TTreeNode* b) {
        return OnCompare ? OnCompare(a, b) < 0 : a->FText < b->FText;
    };
    std::function<void(std::vector<TTreeNode*>&, QTreeWidgetItem*)> sort = [&](std::vector<TTreeNode*>& list,
                                                                               QTreeWidgetItem* parent) {
        std::stable_sort(list.begin(), list.end(), less);
        // All items of the level are taken out before any is added back, since adding appends; a
        // removed item is not deleted and keeps its own children.
        for (TTreeNode* n : list) {
            if (parent)
                parent->removeChild(n->FItem);
            else
                Tree(Widget())->takeTopLevelItem(Tree(Widget())->indexOfTopLevelItem(n->FItem));
        }
        for (TTreeNode* n : list) {
            if (parent)
                parent->addChild(n->FItem);
            else
                Tree(Widget())->addTopLevelItem(n->FItem);
            sort(n->FChildren, n->FItem);
        }
    };
    sort(FRoots, nullptr);
}

void TTreeView::BeginEditLabel(TTreeNode* node) {
    if (!node) return;
    // An edit still open is dropped without storing its text.
    EndEditLabel(false);
    FEditing = node;
    auto* edit = Rtl::New<TEdit>(nullptr);
    edit->SetText(node->FText);
    FEditor = edit;
}

void TTreeView::EndEditLabel(bool accept) {
    if (!FEditor) return;
    // Both fields are cleared before the editor is used or freed, so a nested call returns at
    // once.
    TControl* editor = std::exchange(FEditor, nullptr);
    TTreeNode* node = std::exchange(FEditing, nullptr);
    if (accept && node) node->SetText(static_cast<TEdit*>(editor)->Text());
    editor->Free();
}

void TTreeView::DestroyWnd() {
    // The nodes are kept as text, data and level, in order, and taken down without being announced.
    FSaved.clear();
    // The list must be saved before the loop below deletes the nodes.
    for (TTreeNode* n : Nodes())
        FSaved.push_back({n->FText, n->FData, n->Level()});
    EndEditLabel(false);
    while (!FRoots.empty())
        Detach(FRoots.back(), false);
    Tree(Widget())->clear();
}

void TTreeView::CreateWnd() {
    std::vector<TSavedNode> saved = std::move(FSaved);
    FSaved.clear();
    std::vector<TTreeNode*> parents;
    for (const TSavedNode& s : saved) {
        // Cuts the path back to the ancestors of this node. For levels 0, 1, 2, 1 the last node
        // finds three entries, keeps one, and so hangs under the root.
        parents.resize(static_cast<std::size_t>(s.Level));
        TTreeNode* node = CreateNode();
        node->FText = s.Text;
        node->FData = s.Data;
        node->FParent = parents.empty() ? nullptr : parents.back();
        (node->FParent ? node->FParent->FChildren : FRoots).push_back(node);
        ++FCount;
        Attach(node);
        Added(node);
        parents.push_back(node);
    }
}

void TTreeView::RecreateWnd() {
    DestroyWnd();
    CreateWnd();
}

} // namespace UiKit
