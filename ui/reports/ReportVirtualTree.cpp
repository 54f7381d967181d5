/*
 * Reads node texts and check marks out of the tree by position, so that a client can walk it
 * through named properties alone. The client sets an index property and then reads the matching
 * text or selection, which is looked up afresh at each read. CurrentRootNode and CurrentChildNode
 * address a node by level, while NodeIndex counts through the whole tree. The three indexes are
 * independent: changing one does not move or reset the others.
 */
#include "ui/reports/ReportVirtualTree.h"

#include "platform/rtl/TypInfo.h"

namespace BaseViews {

using UiKit::TCheckNode;

const Rtl::TPropertyTable& TReportVirtualTree::PublishedProperties() {
    using P = TReportVirtualTree;
    // Built once, on the first call, and shared by all trees; the accessors get the tree as an
    // argument. Only the three indexes can be written.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("NodeIndex", [](P& o) { return o.NodeIndex; }, [](P& o, int v) { o.NodeIndex = v; })
            .ReadOnly("NodeText", [](P& o) { return o.NodeText(); })
            .ReadOnly("NodeSelected", [](P& o) { return o.NodeSelected(); })
            .ReadOnly("NodeCount", [](P& o) { return o.NodeCount(); })
            .ReadOnly("ChildNodeSelected", [](P& o) { return o.ChildNodeSelected(); })
            .ReadOnly("ChildNodeText", [](P& o) { return o.ChildNodeText(); })
            .Property("CurrentChildNode", [](P& o) { return o.CurrentChildNode; }, [](P& o, int v) { o.CurrentChildNode = v; })
            .Property("CurrentRootNode", [](P& o) { return o.CurrentRootNode; }, [](P& o, int v) { o.CurrentRootNode = v; })
            .ReadOnly("RootNodeChildCount", [](P& o) { return o.RootNodeChildCount(); })
            .ReadOnly("RootNodeSelected", [](P& o) { return o.RootNodeSelected(); })
            .ReadOnly("RootNodeText", [](P& o) { return o.RootNodeText(); })
            .ReadOnly("RootNodeCount", [](P& o) { return o.RootNodeCount(); })
            .Build();
    return table;
}

TCheckNode* TReportVirtualTree::RootNodeAt(int index) {
    TCheckNode* n = RootNode()->FirstChild();
    for (int i = 0; i < index && n; ++i) n = n->NextSibling();
    // A negative index skips the loop and leaves the first node in n, so it is turned into null
    // here. An index past the end has already run n to null.
    return index < 0 ? nullptr : n;
}

TCheckNode* TReportVirtualTree::ChildNodeAt(int rootIndex, int childIndex) {
    TCheckNode* root = RootNodeAt(rootIndex);
    if (!root || childIndex < 0) return nullptr;
    TCheckNode* n = root->FirstChild();
    for (int i = 0; i < childIndex && n; ++i) n = n->NextSibling();
    return n;
}

TCheckNode* TReportVirtualTree::NodeAt(int index) {
    if (index < 0) return nullptr;
    // The counter is shared by all levels of the recursion, which numbers nodes parent first, then
    // children, then the next sibling. With A holding a1 and a2, followed by B, index 3 counts
    // down over A, a1 and a2 and returns B.
    int counter = index;
    std::function<TCheckNode*(TCheckNode*)> walk = [&](TCheckNode* first) -> TCheckNode* {
        for (TCheckNode* n = first; n; n = n->NextSibling()) {
            if (counter == 0) return n;
            --counter;
            if (n->FirstChild())
                if (TCheckNode* found = walk(n->FirstChild())) return found;
        }
        return nullptr;
    };
    return walk(RootNode()->FirstChild());
}

bool TReportVirtualTree::IsSelected(TCheckNode* node) {
    // A missing node counts as not selected, and so does a node in any other state, such as partly
    // checked.
    return node && (node->CheckState == UiKit::csCheckedNormal || node->CheckState == UiKit::csCheckedPressed);
}

int TReportVirtualTree::NodeCount() {
    std::function<int(TCheckNode*)> count = [&](TCheckNode* n) {
        int total = 0;
        // Counts descendants at all depths but not the hidden root, so NodeAt finds a node for 0
        // up to NodeCount() - 1.
        for (auto& c : n->Children) total += 1 + count(c.get());
        return total;
    };
    return count(RootNode());
}

std::string TReportVirtualTree::NodeText() { return GetText(NodeAt(NodeIndex), 0); }
bool TReportVirtualTree::NodeSelected() { return IsSelected(NodeAt(NodeIndex)); }
bool TReportVirtualTree::ChildNodeSelected() { return IsSelected(ChildNodeAt(CurrentRootNode, CurrentChildNode)); }
std::string TReportVirtualTree::ChildNodeText() { return GetText(ChildNodeAt(CurrentRootNode, CurrentChildNode), 0); }
// No such top-level node: no children.
int TReportVirtualTree::RootNodeChildCount() {
    TCheckNode* n = RootNodeAt(CurrentRootNode);
    return n ? n->ChildCount() : 0;
}
bool TReportVirtualTree::RootNodeSelected() { return IsSelected(RootNodeAt(CurrentRootNode)); }
std::string TReportVirtualTree::RootNodeText() { return GetText(RootNodeAt(CurrentRootNode), 0); }

} // namespace BaseViews
