#pragma once
// The navigator pane: the navigator tree of the application shown as a tree of folders and objects. It follows
// the navigator's articles (nodes added one at a time or in batches, removed, renamed, moved, the tree cleared),
// loads a folder's children when it is opened, moves the navigator to the node the user selects and asks the
// application to open the node the user activates (double click or Enter).

#include "foundation/framework/services/intQblPublisher.h"
#include "ui/shell/intZDNavigator.h"
#include "ui/shell/uPaneFactory.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class QTreeWidgetItem;

namespace BasePanes {

class TNavigatorTreeControl;

class TNavigatorPane : public BaseViews::TViPane {
    TN_CLASS(TNavigatorPane, BaseViews::TViPane)
public:
    explicit TNavigatorPane(Rtl::TComponent* owner = nullptr);
    ~TNavigatorPane() override;
    void BeforeDestruction() override;

    // The application whose navigator the pane shows; subscribes to its publisher (none: only direct calls).
    void SetApplication(BaseViews::INavApplication* application, BaseRuntime::IPublisher* publisher);
    // Shows the root's children afresh.
    void Rebuild();
    void Clear();
    // Shows the node's children under its item (loading them first); true when the node has an item.
    bool ExpandNode(BaseViews::IViTreeNode* node);
    // What the articles carry: nodes added under a parent, a node removed, renamed or moved.
    void NodesAdded(BaseViews::IViTreeNode* parent, const std::vector<Rtl::Intf<BaseViews::IViTreeNode>>& nodes);
    void NodeRemoved(BaseViews::IViTreeNode* node);
    void NodeRenamed(BaseViews::IViTreeNode* node);
    void NodeMoved(BaseViews::IViTreeNode* node);
    // The user's selection and activation, as a click and a double click do.
    void SelectNode(BaseViews::IViTreeNode* node);
    void ActivateNode(BaseViews::IViTreeNode* node);
    Rtl::Intf<BaseViews::IViTreeNode> SelectedNode();

    // What is on show: the names of the top-level items, of an item's children, the number of items.
    std::vector<std::string> TopNames();
    std::vector<std::string> ChildNames(BaseViews::IViTreeNode* node);
    bool HasItem(BaseViews::IViTreeNode* node) const { return FItems.count(node) != 0; }
    std::size_t ItemCount() const { return FItems.size(); }
    // The node whose item has that path of names from the top ("Data/Work/Doc"), or none.
    Rtl::Intf<BaseViews::IViTreeNode> NodeOfPath(const std::string& path);

    void HandleNavigatorArticle(BaseRuntime::IPubArticle* article);
    // Called with the node the user activates (besides the application's OpenObject).
    std::function<void(BaseViews::IViTreeNode*)> OnActivate;
    std::function<void(BaseViews::IViTreeNode*)> OnSelect;
    TNavigatorTreeControl* TreeControl() const { return FTree; }
    // Whether the node stays out of the tree: hidden itself or by its folder entry's attribute.
    static bool NodeHidden(BaseViews::IViTreeNode* node);

private:
    friend class TNavigatorTreeControl;
    struct TItem {
        Rtl::Intf<BaseViews::IViTreeNode> Node;
        QTreeWidgetItem* Item = nullptr;
    };
    QTreeWidgetItem* MakeItem(BaseViews::IViTreeNode* node);
    void DropItem(QTreeWidgetItem* item);
    void ItemExpanded(QTreeWidgetItem* item);
    void ItemSelected(QTreeWidgetItem* item);
    void ItemActivated(QTreeWidgetItem* item);
    static BaseViews::IViTreeNode* NodeOfItem(QTreeWidgetItem* item);
    void Subscribe(bool on);

    TNavigatorTreeControl* FTree = nullptr;
    Rtl::Intf<BaseViews::INavApplication> FApplication;
    Rtl::Intf<BaseRuntime::IPublisher> FPublisher;
    std::unordered_map<BaseViews::IViTreeNode*, TItem> FItems;
    bool FFilling = false;
};

} // namespace BasePanes
