#pragma once
// A tree of nodes with tristate check boxes whose owner supplies the texts (get-text event): a checked or
// unchecked node passes its state to its children, and a parent shows mixed when its children differ.

#include "platform/ui/uikit/Controls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UiKit {

enum TCheckState { csUncheckedNormal, csUncheckedPressed, csCheckedNormal, csCheckedPressed, csMixedNormal, csMixedPressed };
enum TVSTTextType { ttNormal, ttStatic };

struct TCheckNode {
    TCheckNode* Parent = nullptr;
    std::vector<std::unique_ptr<TCheckNode>> Children;
    TCheckState CheckState = csUncheckedNormal;
    void* Data = nullptr;
    TCheckNode* FirstChild() const { return Children.empty() ? nullptr : Children.front().get(); }
    TCheckNode* NextSibling() const;
    int ChildCount() const { return static_cast<int>(Children.size()); }
};

class TCheckTree : public TWinControl {
    TN_CLASS(TCheckTree, TWinControl)
public:
    explicit TCheckTree(Rtl::TComponent* owner = nullptr);
    ~TCheckTree() override;
    TCheckNode* RootNode() { return &FRoot; }
    int RootNodeCount() const { return FRoot.ChildCount(); }
    TCheckNode* AddChild(TCheckNode* parent, void* data = nullptr);
    void Clear();
    // Sets the state, passes it down to the children and recomputes the parents (mixed when they differ).
    void SetCheckState(TCheckNode* node, TCheckState state);
    // The text of a node through the get-text event (empty without one).
    std::string GetText(TCheckNode* node, int column);
    std::function<void(TCheckTree* sender, TCheckNode* node, int column, TVSTTextType type, std::wstring& text)> OnGetText;
    // Shows the nodes again in the widget.
    void Refresh();

protected:
    QWidget* CreateWidget() override;

private:
    void UpdateParents(TCheckNode* node);
    TCheckNode FRoot;
    bool FRefreshing = false;
};

} // namespace UiKit
