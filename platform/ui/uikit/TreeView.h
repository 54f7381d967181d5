#pragma once
// A tree view over Qt's tree widget: nodes with a text and a data pointer, made by an overridable factory and
// announced to the view when they are added and deleted, sorting by a compare handler, label editing, and a
// window re-creation that keeps the nodes (they are taken down and come back through Added). No Qt header is
// needed to use it.

#include "platform/ui/uikit/Controls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTreeWidgetItem;

namespace UiKit {

class TTreeView;

class TTreeNode {
public:
    explicit TTreeNode(TTreeView* owner) : FOwner(owner) {}
    virtual ~TTreeNode() = default;
    TTreeView* TreeView() const { return FOwner; }
    TTreeNode* Parent() const { return FParent; }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& text);
    void* Data() const { return FData; }
    virtual void SetData(void* data) { FData = data; }
    int Count() const { return static_cast<int>(FChildren.size()); }
    TTreeNode* Item(int index) const { return FChildren.at(static_cast<std::size_t>(index)); }
    int Level() const;

protected:
    void* FData = nullptr;

private:
    friend class TTreeView;
    TTreeView* FOwner;
    TTreeNode* FParent = nullptr;
    std::vector<TTreeNode*> FChildren;
    std::string FText;
    QTreeWidgetItem* FItem = nullptr;
};

enum TSortType : std::uint8_t { stNone, stData, stText, stBoth };
using TTVCompareEvent = std::function<int(TTreeNode* a, TTreeNode* b)>;
using TTVCreateNodeClassEvent = std::function<TTreeNode*(TTreeView* view)>;

class TTreeView : public TControl {
    TN_CLASS(TTreeView, TControl)
public:
    explicit TTreeView(Rtl::TComponent* owner = nullptr);
    ~TTreeView() override;

    TTreeNode* AddChild(TTreeNode* parent, const std::string& text, void* data = nullptr);
    void Delete(TTreeNode* node);
    virtual void Clear();
    // Every node, parents before their children, siblings in order.
    std::vector<TTreeNode*> Nodes() const;
    int NodeCount() const { return FCount; }
    TTreeNode* Selected() const { return FSelected; }
    void SetSelected(TTreeNode* node);
    // The node shown at the point of the control, or null.
    TTreeNode* GetNodeAt(int x, int y);

    TSortType SortType = stNone;
    TTVCompareEvent OnCompare;
    // Sorts the children of every node by the compare handler (by text without one).
    void AlphaSort();
    TTVCreateNodeClassEvent OnCreateNodeClass;

    // A label is being edited: its editor (a text edit the view owns while editing), or null.
    bool IsEditing() const { return FEditor != nullptr; }
    void BeginEditLabel(TTreeNode* node);
    void EndEditLabel(bool accept);
    TControl* LabelEditor() const { return FEditor; }

    // Takes the window down and makes it again, keeping the nodes (as a change of window style does).
    void RecreateWnd();
    // An action asked of the view: true when the view took it (none here; descendants add targets).
    virtual bool ExecuteAction(TAction* action) { return false; }
    virtual bool UpdateAction(TAction* action) { return false; }

protected:
    QWidget* CreateWidget() override;
    virtual TTreeNode* CreateNode();
    virtual void Added(TTreeNode* node) {}
    // The node is about to leave (its children have left already).
    virtual void Deleting(TTreeNode* node) {}
    virtual void DestroyWnd();
    virtual void CreateWnd();
    // Whether the window was taken down with its nodes kept for the next one.
    bool HasSavedNodes() const { return !FSaved.empty(); }

private:
    struct TSavedNode {
        std::string Text;
        void* Data;
        int Level;
    };
    void Detach(TTreeNode* node, bool announce);
    void Attach(TTreeNode* node);
    std::vector<TTreeNode*> FRoots;
    TTreeNode* FSelected = nullptr;
    int FCount = 0;
    std::vector<TSavedNode> FSaved;
    TControl* FEditor = nullptr;
    TTreeNode* FEditing = nullptr;
};

} // namespace UiKit
