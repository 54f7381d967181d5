#pragma once
// The check-box tree of report sections (top-level nodes) and subsections (their children): published
// properties give the nodes' texts and check marks by index to clients that read properties by name.

#include "platform/ui/uikit/CheckTree.h"

#include <string>

namespace BaseViews {

class TReportVirtualTree : public UiKit::TCheckTree {
    TN_CLASS(TReportVirtualTree, UiKit::TCheckTree)
public:
    using UiKit::TCheckTree::TCheckTree;
    static const Rtl::TPropertyTable& PublishedProperties();

    int CurrentRootNode = 0;
    int CurrentChildNode = 0;
    int NodeIndex = 0;

    std::string NodeText();
    bool NodeSelected();
    int NodeCount();
    bool ChildNodeSelected();
    std::string ChildNodeText();
    int RootNodeChildCount();
    bool RootNodeSelected();
    std::string RootNodeText();

    UiKit::TCheckNode* RootNodeAt(int index);
    UiKit::TCheckNode* ChildNodeAt(int rootIndex, int childIndex);
    UiKit::TCheckNode* NodeAt(int index);
    static bool IsSelected(UiKit::TCheckNode* node);
};

} // namespace BaseViews
