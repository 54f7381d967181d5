/*
 * Shows an application's nodes in a QTreeWidget and keeps them in step with the "AUT_Navigator"
 * articles of its publisher. FItems leads from a node to its item and holds the reference that
 * keeps the node alive, while the item carries only the bare node pointer for the way back, so the
 * two must be added and dropped together. Rebuild, the articles and the opening of a folder all
 * add through NodesAdded, which leaves out hidden nodes and those already shown. In the other
 * direction the tree's signals reach ItemExpanded, ItemSelected and ItemActivated, which load
 * children, move the navigator or open the object. Until SetApplication has supplied an
 * application the tree stays empty.
 */
#include "app/mainwindow/fNavigatorPane.h"

#include "platform/rtl/Classes.h"

#include <QTreeWidget>

namespace BasePanes {

using BaseViews::IViTreeNode;
using Rtl::Intf;

// The tree widget of the pane: items carry their node; the pane is told of expansions, selections and
// activations.
class TNavigatorTreeControl : public UiKit::TControl {
    TN_CLASS(TNavigatorTreeControl, UiKit::TControl)
public:
    // The pane must be given here, since CreateWidget copies the pointer into the signal handlers,
    // which use it unchecked.
    explicit TNavigatorTreeControl(Rtl::TComponent* owner = nullptr, TNavigatorPane* pane = nullptr)
        : UiKit::TControl(owner), FPane(pane) {}
    // The cast holds because CreateWidget makes nothing but a QTreeWidget.
    QTreeWidget* Tree() { return static_cast<QTreeWidget*>(Widget()); }

protected:
    QWidget* CreateWidget() override {
        auto* tree = new QTreeWidget;
        tree->setHeaderHidden(true);
        tree->setColumnCount(1);
        // Each item is a single line of text, so the view may measure one row and take the rest as
        // equal.
        tree->setUniformRowHeights(true);
        TNavigatorPane* pane = FPane;
        QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [pane](QTreeWidgetItem* i) { pane->ItemExpanded(i); });
        // The new current item may be null, when nothing is current any more; NodeOfItem and
        // ItemSelected accept that.
        QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                         [pane](QTreeWidgetItem* i, QTreeWidgetItem*) { pane->ItemSelected(i); });
        QObject::connect(tree, &QTreeWidget::itemActivated, tree,
                         [pane](QTreeWidgetItem* i, int) { pane->ItemActivated(i); });
        return tree;
    }

private:
    TNavigatorPane* FPane;
};

namespace {
// A node that is no IEMTreeNode counts as a folder until its children are loaded, because only
// then is it known whether it has some. Once loaded with 0 children it is a plain object, and
// activating it opens it instead of expanding it.
bool IsFolderNode(IViTreeNode* node) {
    Intf<BaseViews::IEMTreeNode> em = Rtl::Supports<BaseViews::IEMTreeNode>(Intf<IViTreeNode>(node));
    if (em) return em->GetIsFolder();
    return !node->GetChildrenLoaded() || node->GetChildCount() > 0;
}
bool IsHidden(IViTreeNode* node) { return TNavigatorPane::NodeHidden(node); }
// The result carries no reference of its own, so the caller has to hold the root while using it;
// HandleNavigatorArticle does so through its local message.
IViTreeNode* AsNode(const Intf<BaseViews::IViTreeRoot>& root) {
    return root ? Rtl::Supports<IViTreeNode>(root).get() : nullptr;
}
} // namespace

// The node's own flag is asked first, the folder entry only after it. A node that is no
// IEMTreeNode, or has no folder entry, is shown.
bool TNavigatorPane::NodeHidden(IViTreeNode* node) {
    Intf<BaseViews::IEMTreeNode> em = Rtl::Supports<BaseViews::IEMTreeNode>(Intf<IViTreeNode>(node));
    if (!em) return false;
    if (em->GetHidden()) return true;
    // Entries hidden in the folder system (the instrument folder and logs after the login) stay out of sight.
    Intf<BaseStore::IFolderEntry> entry = em->GetFolderEntry();
    if (!entry) return false;
    try {
        return entry->GetAttributes().Contains(BaseStore::eaHidden);
    } catch (const Rtl::Exception&) {
        return false; // an entry without attributes hides nothing
    }
}

TNavigatorPane::TNavigatorPane(Rtl::TComponent* owner) : BaseViews::TViPane(owner) {
    SetName("NavigatorPane");
    SetTitle("Navigator");
    FTree = Rtl::New<TNavigatorTreeControl>(this, this);
    FTree->SetParent(this);
    FTree->SetAlign(UiKit::alClient);
}

TNavigatorPane::~TNavigatorPane() = default;

void TNavigatorPane::BeforeDestruction() {
    // Unsubscribing comes first, so that no article reaches the pane while its items and
    // application are being given up.
    Subscribe(false);
    FItems.clear();
    FApplication = nullptr;
    BaseViews::TViPane::BeforeDestruction();
}

void TNavigatorPane::Subscribe(bool on) {
    if (!FPublisher) return;
    // The handler is built anew on each call from the same method and object, so that the one
    // taken back corresponds to the one subscribed.
    auto handler = BaseRuntime::TArticleHandler::Bind<&TNavigatorPane::HandleNavigatorArticle>(this);
    if (on)
        FPublisher->Subscribe("AUT_Navigator", "*", handler);
    else
        FPublisher->Unsubscribe("AUT_Navigator", "*", handler);
}

void TNavigatorPane::SetApplication(BaseViews::INavApplication* application, BaseRuntime::IPublisher* publisher) {
    // This has to run before FPublisher is replaced, or the pane would stay subscribed to the old
    // publisher.
    Subscribe(false);
    FApplication = application;
    FPublisher = publisher;
    Subscribe(true);
    Rebuild();
}

void TNavigatorPane::Clear() {
    FItems.clear();
    FTree->Tree()->clear();
}

// The root itself gets no item: NodesAdded recognises it as the parent and puts its children at
// the top level. Without an application or a root the tree is left empty.
void TNavigatorPane::Rebuild() {
    Clear();
    if (!FApplication) return;
    Intf<IViTreeNode> root = FApplication->GetRoot();
    if (!root) return;
    std::vector<Intf<IViTreeNode>> children;
    for (std::int32_t i = 0; i < root->GetChildCount(); ++i) children.push_back(root->GetChildren(i));
    NodesAdded(root.get(), children);
}

QTreeWidgetItem* TNavigatorPane::MakeItem(IViTreeNode* node) {
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(node->GetName())));
    // The pointer is stored as exactly IViTreeNode*, and NodeOfItem must cast back to that same
    // type, as another interface of the object may lie at another address.
    item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(node));
    // The item has no child items yet, so the arrow is forced; without it the user could not open
    // the folder, and opening is what loads the children.
    if (IsFolderNode(node)) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    FItems[node] = TItem{Intf<IViTreeNode>(node), item};
    return item;
}

IViTreeNode* TNavigatorPane::NodeOfItem(QTreeWidgetItem* item) {
    return item ? static_cast<IViTreeNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

void TNavigatorPane::NodesAdded(IViTreeNode* parent, const std::vector<Intf<IViTreeNode>>& nodes) {
    if (!parent) return;
    QTreeWidgetItem* parentItem = nullptr;
    const bool top = FApplication && FApplication->GetRoot().get() == parent;
    if (!top) {
        auto it = FItems.find(parent);
        if (it == FItems.end()) return; // not on show: its children come when it is opened
        parentItem = it->second.Item;
    }
    // The whole batch goes in at once: one insertion for the view, however many nodes.
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<int>(nodes.size()));
    FItems.reserve(FItems.size() + nodes.size());
    for (const auto& node : nodes) {
        // MakeItem enters each node in FItems at once, so this test also stops a node that comes
        // twice within one batch.
        if (!node || IsHidden(node.get()) || FItems.count(node.get())) continue;
        items.append(MakeItem(node.get()));
    }
    if (items.isEmpty()) return;
    if (parentItem)
        parentItem->addChildren(items);
    else
        FTree->Tree()->addTopLevelItems(items);
}

// Takes the item and its whole subtree out of FItems but deletes no item. A descendant left in the
// map would point to an item that dies with its parent.
void TNavigatorPane::DropItem(QTreeWidgetItem* item) {
    for (int i = item->childCount() - 1; i >= 0; --i) DropItem(item->child(i));
    FItems.erase(NodeOfItem(item));
}

void TNavigatorPane::NodeRemoved(IViTreeNode* node) {
    auto it = FItems.find(node);
    if (it == FItems.end()) return;
    QTreeWidgetItem* item = it->second.Item;
    // The map entries go first, while the items can still name their nodes; deleting the item then
    // removes its descendants too. The map may have held the last reference, so the node must not
    // be used after this.
    DropItem(item);
    delete item;
}

void TNavigatorPane::NodeRenamed(IViTreeNode* node) {
    auto it = FItems.find(node);
    if (it != FItems.end()) it->second.Item->setText(0, QString::fromStdString(node->GetName()));
}

void TNavigatorPane::NodeMoved(IViTreeNode* node) {
    // NodeRemoved gives up the map's reference, so this one keeps the node alive until it is added
    // again. The subtree's items are not carried over; they are made again when the node is next
    // opened. Under a new parent that is not on show, the node gets no item.
    Intf<IViTreeNode> keep(node);
    NodeRemoved(node);
    if (Intf<IViTreeNode> parent = node->GetParent()) NodesAdded(parent.get(), {keep});
}

bool TNavigatorPane::ExpandNode(IViTreeNode* node) {
    auto it = FItems.find(node);
    if (it == FItems.end()) return false;
    it->second.Item->setExpanded(true); // the expansion signal loads and shows the children
    // An item that is already open sends no signal, so the filling is also called directly; after
    // a signal this second call finds the children in place.
    ItemExpanded(it->second.Item);
    return true;
}

void TNavigatorPane::ItemExpanded(QTreeWidgetItem* item) {
    IViTreeNode* node = NodeOfItem(item);
    // The flag covers the whole pane: while one folder is being filled, an expansion of any item
    // is ignored.
    if (!node || FFilling) return;
    FFilling = true;
    try {
        // Loading announces the children (one batch), which the article handler shows; those already there, or
        // loaded before without the pane hearing of it, are shown here.
        if (!node->GetChildrenLoaded()) node->LoadChildren();
        // With 5 children loaded and 1 on show, 1 < 5 offers all five and NodesAdded makes the
        // missing four. Hidden children keep the count lower for good, so such a folder offers its
        // children at each opening and nothing is added twice.
        if (item->childCount() < node->GetChildCount()) {
            std::vector<Intf<IViTreeNode>> children;
            children.reserve(static_cast<std::size_t>(node->GetChildCount()));
            for (std::int32_t i = 0; i < node->GetChildCount(); ++i) children.push_back(node->GetChildren(i));
            NodesAdded(node, children);
        }
        if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    } catch (...) {
        // Without this reset a failed load would leave every later expansion ignored.
        FFilling = false;
        throw;
    }
    FFilling = false;
}

void TNavigatorPane::SelectNode(IViTreeNode* node) {
    auto it = FItems.find(node);
    if (it != FItems.end() && FTree->Tree()->currentItem() != it->second.Item)
        FTree->Tree()->setCurrentItem(it->second.Item); // the signal reaches ItemSelected
    else
        ItemSelected(it != FItems.end() ? it->second.Item : nullptr);
}

void TNavigatorPane::ItemSelected(QTreeWidgetItem* item) {
    IViTreeNode* node = NodeOfItem(item);
    if (!node) return;
    // The navigator moves before OnSelect is called, so the callback finds it at the new node.
    if (FApplication)
        if (Intf<BaseViews::IViTreeNavigator> navigator = FApplication->GetNavigator()) navigator->MoveTo(node);
    if (OnSelect) OnSelect(node);
}

void TNavigatorPane::ActivateNode(IViTreeNode* node) {
    auto it = FItems.find(node);
    if (it != FItems.end()) ItemActivated(it->second.Item);
}

void TNavigatorPane::ItemActivated(QTreeWidgetItem* item) {
    IViTreeNode* node = NodeOfItem(item);
    if (!node) return;
    if (IsFolderNode(node)) {
        // Expanding fills the folder through the tree's signal; collapsing keeps the child items.
        item->setExpanded(!item->isExpanded());
        return;
    }
    if (OnActivate) OnActivate(node);
    if (FApplication) FApplication->OpenObject(node);
}

Intf<IViTreeNode> TNavigatorPane::SelectedNode() {
    return Intf<IViTreeNode>(NodeOfItem(FTree->Tree()->currentItem()));
}

std::vector<std::string> TNavigatorPane::TopNames() {
    std::vector<std::string> names;
    QTreeWidget* tree = FTree->Tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) names.push_back(tree->topLevelItem(i)->text(0).toStdString());
    return names;
}

// The list is empty both for a node without an item and for a folder whose children are not shown
// yet; HasItem tells the two apart.
std::vector<std::string> TNavigatorPane::ChildNames(IViTreeNode* node) {
    std::vector<std::string> names;
    auto it = FItems.find(node);
    if (it == FItems.end()) return names;
    for (int i = 0; i < it->second.Item->childCount(); ++i)
        names.push_back(it->second.Item->child(i)->text(0).toStdString());
    return names;
}

// For "Data/Work/Doc" the cuts fall at 4 and 9, giving "Data", "Work" and "Doc". Each part but the
// last is expanded so that its children have items to search, and those folders stay open even
// when a later part is not found. Case is ignored, the first match wins, and a name containing a
// slash cannot be reached.
Intf<IViTreeNode> TNavigatorPane::NodeOfPath(const std::string& path) {
    QTreeWidget* tree = FTree->Tree();
    QTreeWidgetItem* current = nullptr;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t cut = path.find('/', start);
        const std::string name = path.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        QTreeWidgetItem* found = nullptr;
        const int count = current ? current->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem* c = current ? current->child(i) : tree->topLevelItem(i);
            if (Rtl::SameText(c->text(0).toStdString(), name)) found = c;
        }
        if (!found) return nullptr;
        current = found;
        if (cut == std::string::npos) break;
        if (IViTreeNode* node = NodeOfItem(current)) ExpandNode(node);
        start = cut + 1;
    }
    return Intf<IViTreeNode>(NodeOfItem(current));
}

void TNavigatorPane::HandleNavigatorArticle(BaseRuntime::IPubArticle* article) {
    Intf<BaseViews::IViTreeArticle> tree = Rtl::Supports<BaseViews::IViTreeArticle>(Intf<BaseRuntime::IPubArticle>(article));
    if (!tree) return;
    const std::string name = article->GetName();
    const BaseViews::TViTreeMessage msg = tree->GetMsg();
    // Handled before the node is looked at, since a rebuild needs none.
    if (name == "ART_CLEARED") {
        Rebuild();
        return;
    }
    if (name == "ART_ADD" || name == "ART_INSERT") {
        if (Intf<BaseViews::INodesContainer> container = Rtl::Supports<BaseViews::INodesContainer>(msg.Node)) {
            std::vector<Intf<IViTreeNode>> nodes;
            nodes.reserve(static_cast<std::size_t>(container->GetCount()));
            for (std::int32_t i = 0; i < container->GetCount(); ++i) nodes.push_back(container->GetNodes(i));
            Intf<IViTreeNode> parent = container->GetParentNode();
            // A container that names no parent is placed under its first node's parent, so all its
            // nodes must share that one.
            if (!parent && !nodes.empty() && nodes.front()) parent = nodes.front()->GetParent();
            NodesAdded(parent.get(), nodes);
        } else if (IViTreeNode* node = AsNode(msg.Node)) {
            if (Intf<IViTreeNode> parent = node->GetParent()) NodesAdded(parent.get(), {Intf<IViTreeNode>(node)});
        }
        return;
    }
    IViTreeNode* node = AsNode(msg.Node);
    if (!node) return;
    if (name == "ART_REMOVE")
        NodeRemoved(node);
    else if (name == "ART_RENAME")
        NodeRenamed(node);
    else if (name == "ART_MOVE")
        NodeMoved(node);
}

} // namespace BasePanes
