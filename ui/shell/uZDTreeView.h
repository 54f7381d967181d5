#pragma once
// A tree view whose nodes carry counted interfaces as data, with an index from data to node for fast lookups
// (nodes keep a reference to their data while the index is on), sorting that can be switched off and on, and
// the lookup of a navigator node among a view's nodes.

#include "platform/rtl/Interface.h"
#include "platform/ui/uikit/TreeView.h"

#include <cstdint>
#include <vector>

namespace BaseViews {

enum TZDTreeNodeType : std::uint8_t { tntSystem, tntFolder, tntObject };

class TZDTreeView;

class TZDTreeNode : public UiKit::TTreeNode {
public:
    using UiKit::TTreeNode::TTreeNode;
    void SetData(void* data) override;
    Rtl::IInterface* DataIntf() const { return static_cast<Rtl::IInterface*>(FData); }
};

// Tree nodes sorted by their data pointer, each data at most once (a second node with the same data is not
// taken unless duplicates are accepted); key lookup by halves while sorted.
class TDataIndex {
public:
    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    bool AcceptDuplicates = false;
    int Count() const { return static_cast<int>(FItems.size()); }
    // False when a node with that data is there already and duplicates are refused.
    bool Add(UiKit::TTreeNode* node);
    void Remove(UiKit::TTreeNode* node);
    UiKit::TTreeNode* Find(const void* data) const;
    void Clear() { FItems.clear(); }
    const std::vector<UiKit::TTreeNode*>& Items() const { return FItems; }

private:
    std::vector<UiKit::TTreeNode*> FItems;
    bool FSorted = true;
};

// An edit control object that can wrap the window of an existing edit control (without owning it).
class TZDEdit : public UiKit::TEdit {
    TN_CLASS(TZDEdit, UiKit::TEdit)
public:
    using UiKit::TEdit::TEdit;
    ~TZDEdit() override;
    // Works on that control's window from now on; false when it has no edit window.
    bool WrapWindowOf(UiKit::TControl* control);
    // Lets go of the wrapped window (which stays with its control).
    void Unwrap();

private:
    bool FWrapped = false;
};

struct TSortSettings {
    UiKit::TTVCompareEvent Compare;
    bool IndexSorted = true;
};

class TZDTreeView : public UiKit::TTreeView {
    TN_CLASS(TZDTreeView, UiKit::TTreeView)
public:
    explicit TZDTreeView(Rtl::TComponent* owner = nullptr);
    ~TZDTreeView() override;
    bool DataIndexEnabled() const { return FIndexEnabled; }
    // Raises EEMException 8013 while the view has nodes.
    void SetDataIndexEnabled(bool value);
    bool HasMemStream() const { return FHasMemStream; }
    const TDataIndex& DataIndex() const { return FIndex; }
    // The node whose data is that object: the selected one when it matches, else by the index or a scan.
    UiKit::TTreeNode* FindOwnerOfData(const void* data);
    TSortSettings DisableSorting();
    void EnableSorting(const TSortSettings& settings);
    bool GetIsSorted() const;
    void Clear() override;
    // Actions the view does not take go to the label being edited, through a temporary edit object.
    bool ExecuteAction(UiKit::TAction* action) override;
    bool UpdateAction(UiKit::TAction* action) override;

protected:
    friend class TZDTreeNode;
    UiKit::TTreeNode* CreateNode() override;
    void Added(UiKit::TTreeNode* node) override;
    void Deleting(UiKit::TTreeNode* node) override;
    void DestroyWnd() override;
    void CreateWnd() override;
    // The node leaves the index and gives back its reference to its data (when it was indexed).
    void Unindex(UiKit::TTreeNode* node);
    void Index(UiKit::TTreeNode* node, bool takeReference);

private:
    TDataIndex FIndex;
    bool FIndexEnabled = false;
    bool FIndexAttached = true;
    bool FHasMemStream = false;
};

// The view's node whose data is that navigator node: the selected one first, else the first in the view's
// order; null when none.
UiKit::TTreeNode* ViTreeNode2TreeViewNode(Rtl::IInterface* node, UiKit::TTreeView* view);

} // namespace BaseViews
