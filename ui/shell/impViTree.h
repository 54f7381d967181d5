/*
 * Declares the nodes, the tree that makes them, and the classes that follow a position in it:
 * navigators, trail stacks, history and favorites. The tree keeps what its nodes share, such as
 * the path delimiter, the broadcast counter and the streaming handlers, and nodes reach it through
 * their owner link. A change travels from the node to the tree's handler and then to the
 * navigators attached to the node and its ancestors. A tree has no root until AfterConstruction
 * has run, so nodes can be added only after that step.
 */
#pragma once
// The navigator tree and its navigator. A node holds its children by counted references; its parent, its tree and
// the navigators attached to it are plain back references that the other side clears (a child is cleared by its
// parent, a node by its tree, a navigator detaches itself when it goes), so no graph keeps itself alive.

#include "foundation/base/objects/QblMultiCastEvents.h"
#include "foundation/base/objects/VodRoot30.h"
#include "ui/shell/intViTree.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace BaseViews {

class TViTree;
class TViTreeNavigator;

// The common base that lets one pointer type stand for a tree, a node, a container or a navigator
// in change messages.
class TViTreeRoot : public BaseRuntime::TVodRoot, public virtual IViTreeRoot {
    TN_CLASS(TViTreeRoot, BaseRuntime::TVodRoot, IViTreeRoot)
    TN_FORWARD_IINTERFACE(BaseRuntime::TVodRoot)
public:
    // The empty end of the Finalize chain, which overrides call before they release what they
    // hold.
    void Finalize() override {}
};

// Adds nothing of its own. TViTreeNode::Visit hands each node to the visitor together with a stop
// flag, and setting the flag ends the walk.
class TViTreeVisitor : public TViTreeRoot, public virtual IViTreeVisitor {
    TN_CLASS(TViTreeVisitor, TViTreeRoot, IViTreeVisitor)
};

// Holds a single change handler, so assigning a new one replaces the old. TViTreeNavigator adds
// lists for several listeners.
class TViTreeChangeable : public TViTreeRoot, public virtual IViTreeChangeable {
    TN_CLASS(TViTreeChangeable, TViTreeRoot, IViTreeChangeable)
public:
    void Changed(TViTreeChangeType type, IViTreeRoot* node, IViTreeRoot* otherNode) override;
    TViTreeEvent GetOnChange() override { return FOnChange; }
    void SetOnChange(const TViTreeEvent& value) override { FOnChange = value; }
    // Empty here. TViTree overrides it to clear the nodes and calls it from Clear before sending
    // hctClear, so a descendant can change the clearing without repeating the message.
    virtual void DoClear() {}

protected:
    TViTreeEvent FOnChange;
};

// One place in the tree. FIndex is kept equal to the position in the parent's FChildren, so code
// that shifts siblings must renumber them. FParent and FOwner are raw, so whoever lets go of a
// node for good has to clear them.
class TViTreeNode : public TViTreeRoot, public virtual IViTreeNode {
    TN_CLASS(TViTreeNode, TViTreeRoot, IViTreeNode)
public:
    TViTreeNode() = default;
    ~TViTreeNode() override;

    // The implementing node of a node reference of this family (null for a foreign one).
    static TViTreeNode* Of(IViTreeNode* node);

    void Finalize() override;
    // The four checks of the folder nodes' kind; the base allows all but a parentless delete or move.
    virtual bool CanAddPrim(std::string& message) { return true; }

    // The node gets its id and index from the tree's CreateNode, so this needs an owner; without
    // one AddObject raises error 1289.
    Rtl::Intf<IViTreeNode> Add(const std::string& name) override { return AddObject(name, nullptr); }
    Rtl::Intf<IViTreeNode> Add(IViTreeNode* node) override;
    Rtl::Intf<IViTreeNode> AddObject(const std::string& name, Rtl::IInterface* extObject) override;
    // Sets both the parent and the owner. ChangeParent sets the parent alone, which is enough for
    // a move within one tree.
    void Adopted(IViTreeNode* parent) override;
    // Writes the number only: the node does not move in its parent's list and no sibling is
    // renumbered. Insert calls it before it shifts the siblings.
    void AssignIndex(std::int32_t index) override { FIndex = index; }
    void BeginBatchOperation() override;
    void EndBatchOperation(TViTreeChangeType type, const std::vector<Rtl::Intf<IViTreeNode>>* nodes) override;
    // Runs the same check as the overload with a message and drops the reason.
    bool CanAdd() override {
        std::string message;
        return CanAdd(message);
    }
    // Goes through CanAddPrim, so a descendant that overrides that one method changes both
    // overloads.
    bool CanAdd(std::string& message) override { return CanAddPrim(message); }
    bool CanDelete(std::string& message) override;
    bool CanMove(IViTreeNode* newParent, std::string& message) override;
    bool CanRename(std::string& message) override { return true; }
    // A null or foreign parent becomes null. The old parent's list is not touched, so the caller
    // takes the node out of it first.
    void ChangeParent(IViTreeNode* parent) override { FParent = Of(parent); }
    void Clear() override;
    void ClearOwner() override;
    // Cuts the upward link only; DeleteNode and UnlinkNode erase the list entry themselves.
    void ClearParent() override { FParent = nullptr; }
    Rtl::Intf<IViTreeNavigator> CreateNavigator() override;
    Rtl::Intf<IViTreeNode> CreateNode(const std::string& name) override;
    void Delete() override;
    void DeleteNode(IViTreeNode* child) override;
    Rtl::Intf<IViTreeNode> FindNode(std::uint32_t id) override;
    Rtl::Intf<IViTreeNode> FindNode(const std::string& path) override;
    Rtl::Intf<IViTreeNode> FirstChild() override;
    // Counts the children present now. GetPredictedChildCount can also answer for a node whose
    // children are still to be loaded.
    std::int32_t GetChildCount() override { return static_cast<std::int32_t>(FChildren.size()); }
    std::int32_t GetChildCapacity() override { return static_cast<std::int32_t>(FChildren.capacity()); }
    Rtl::Intf<IViTreeNode> GetChildren(std::int32_t index) override;
    bool GetChildrenLoaded() override { return FChildrenLoaded; }
    std::int32_t GetId() override { return FId; }
    // The kept number. An unlinked node still reports its last position.
    std::int32_t GetIndex() override { return FIndex; }
    std::string GetName() override { return FName; }
    Rtl::Intf<Rtl::IInterface> GetExtObject() override { return FExtObject; }
    Rtl::Intf<IViTree> GetOwner() override;
    Rtl::Intf<IViTreeNode> GetParent() override;
    std::string GetPath() override;
    std::int32_t GetPredictedChildCount() override;
    Rtl::Intf<IViTreeNode> Insert(std::int32_t index, IViTreeNode* node) override;
    Rtl::Intf<IViTreeNode> LastChild() override;
    void LoadChildren() override;
    void Move(IViTreeNode* child, std::int32_t index) override;
    void MoveDown() override;
    void MoveLeft() override;
    void MoveRight() override;
    void MoveTo(IViTreeNode* newParent, std::int32_t index) override;
    void MoveUp() override;
    void RemoveNavigator(IViTreeNavigator* navigator) override;
    void SetChildCapacity(std::int32_t value) override;
    // True makes LoadChildren return at once and GetPredictedChildCount report the present count.
    // False lets the load handler run again, without removing the children already there.
    void SetChildrenLoaded(bool value) override { FChildrenLoaded = value; }
    void SetName(const std::string& value) override;
    // Replaces the reference without a message, so listeners do not learn of it.
    void SetExtObject(Rtl::IInterface* value) override { FExtObject = value; }
    void UpdateNavigators(TViTreeChangeType type, IViTreeRoot* node, IViTreeRoot* otherNode) override;
    void Unlink() override;
    void UnlinkNode(IViTreeNode* child) override;
    void Visit(IViTreeVisitor* visitor, bool recursive) override;

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* data, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* data) override;

    // Tree-side state, set by the tree that makes the node.
    void InitNode(std::int32_t id, const std::string& name, TViTree* owner, TViTreeNode* parent);
    // A raw pointer that takes no reference, null once the node has been deleted or its tree has
    // gone; GetOwner returns a counted reference instead.
    TViTree* OwnerTree() const { return FOwner; }
    TViTreeNode* ParentNode() const { return FParent; }
    // Stores a raw pointer and does not look for duplicates. The navigator has to be taken out
    // again before it is destroyed.
    void AttachNavigator(TViTreeNavigator* navigator) { FNavigators.push_back(navigator); }
    // Called by a navigator that goes away while attached.
    void ForgetNavigator(TViTreeNavigator* navigator);
    // Takes the child out of the list, renumbering the later ones, without any message.
    void TakeOut(TViTreeNode* child);
    // Clears owner and parent of the subtree without messages (the tree goes away).
    void Orphan();

protected:
    void BroadCast(TViTreeChangeType type, IViTreeRoot* node, IViTreeRoot* otherNode);
    // The child's position in the list (the kept index when it is right, else a search).
    std::int32_t PositionOf(TViTreeNode* child) const;

    // Handed out by the tree's counter. FindNode searches by it, and SetName uses it to tell a
    // node from its siblings.
    std::int32_t FId = 0;
    std::string FName;
    // Kept so that MoveUp, MoveDown and PositionOf normally need no search.
    std::int32_t FIndex = 0;
    TViTreeNode* FParent = nullptr;
    TViTree* FOwner = nullptr;
    // An object attached by the caller; Clear releases it. TViTreeAliasNode keeps its target here.
    Rtl::Intf<Rtl::IInterface> FExtObject;
    // Add, Insert and loading refuse anything that is not a TViTreeNode, so the entries convert
    // through Of.
    std::vector<Rtl::Intf<IViTreeNode>> FChildren;
    // True once LoadChildren has finished or a caller has said so; Clear resets it.
    bool FChildrenLoaded = false;
    // Messages about this node and about its descendants both reach these navigators.
    std::vector<TViTreeNavigator*> FNavigators;
};

// A node that stands for another one. The target sits in the ext object slot, so setting either
// replaces the other, and Clear drops the target.
class TViTreeAliasNode : public TViTreeNode, public virtual IViTreeAliasNode {
    TN_CLASS(TViTreeAliasNode, TViTreeNode, IViTreeAliasNode)
public:
    // Empty when the slot is empty or holds an object that is not a node.
    Rtl::Intf<IViTreeNode> GetTargetNode() override { return Rtl::Supports<IViTreeNode>(FExtObject); }
    // The casts go up through IViTreeRoot to the interface type of the slot; null stays null and
    // clears the target.
    void SetTargetNode(IViTreeNode* value) override { FExtObject = static_cast<Rtl::IInterface*>(static_cast<IViTreeRoot*>(value)); }
};

// Carries the nodes of a batch as the single node argument of one message. A handler that gets a
// message from EndBatchOperation has to expect an INodesContainer there, not an IViTreeNode.
class TNodesContainer : public TViTreeRoot, public virtual INodesContainer {
    TN_CLASS(TNodesContainer, TViTreeRoot, INodesContainer)
public:
    TNodesContainer() = default;
    // 1054 without a list.
    TNodesContainer(IViTreeNode* parent, const std::vector<Rtl::Intf<IViTreeNode>>* nodes);
    // Shortens this list alone; the node stays where it is in the tree.
    void Delete(std::int32_t index) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FNodes.size()); }
    Rtl::Intf<IViTreeNode> GetNodes(std::int32_t index) override;
    Rtl::Intf<IViTreeNode> GetParentNode() override { return FParent; }

private:
    // Counted like the nodes in the list, so a container kept after the message still has live
    // objects, though they may have left the tree by then.
    Rtl::Intf<IViTreeNode> FParent;
    std::vector<Rtl::Intf<IViTreeNode>> FNodes;
};

// Holds the root and, through it, the linked nodes. The constructor stores just the node class;
// GetRoot is empty until AfterConstruction has run and again after Finalize.
class TViTree : public TViTreeChangeable, public virtual IViTree, public virtual IViTreePersistence {
    TN_CLASS(TViTree, TViTreeChangeable, IViTree, IViTreePersistence)
public:
    TViTree();
    explicit TViTree(Rtl::TClass nodeClass);
    ~TViTree() override;

    // A descendant that overrides this has to call it, or the tree starts without a root.
    void AfterConstruction() override;
    void Finalize() override;
    void DoClear() override;
    // Makes an instance of the node class (the virtual constructor).
    virtual TViTreeNode* NewNode();

    // A counter rather than a flag, so a Move inside a batch does not switch messages back on: the
    // batch makes it 1, the move raises it to 2 and returns it to 1.
    void DisableBroadcasts() override { ++FBroadcastDisable; }
    void Clear() override;
    Rtl::Intf<IViTreeNode> CreateNode(IViTreeNode* parent, const std::string& name) override;
    // Stops at zero. A negative count would let a later disable pass without effect.
    void EnableBroadcasts() override {
        if (FBroadcastDisable > 0) --FBroadcastDisable;
    }
    std::int32_t PredictChildCount(IViTreeNode* node) override;
    Rtl::TClass GetNodeClass() override { return FNodeClass; }
    char GetPathDelimiter() override { return FPathDelimiter; }
    Rtl::Intf<IViTreeNode> GetRoot() override { return FRoot; }
    void LoadChildren(IViTreeNode* node) override;
    void SetNodeClass(Rtl::TClass value) override;
    // Takes effect at once for GetPath and FindNode, so a path of several levels built with the
    // old delimiter no longer resolves. A node whose name contains the delimiter cannot be reached
    // by path.
    void SetPathDelimiter(char value) override { FPathDelimiter = value; }
    // Read by TViTreeNode::BroadCast; hctClear and the load request do not pass through this test.
    bool BroadcastsDisabled() override { return FBroadcastDisable > 0; }
    TViTreeEvent GetOnLoadChildren() override { return FOnLoadChildren; }
    TViTreeNodeEvent GetOnPredictChildCount() override { return FOnPredictChildCount; }
    void SetOnLoadChildren(const TViTreeEvent& value) override { FOnLoadChildren = value; }
    void SetOnPredictChildCount(const TViTreeNodeEvent& value) override { FOnPredictChildCount = value; }

    Rtl::Intf<Rtl::IInterface> LoadExtObject(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* data,
                                             std::uint16_t version) override;
    void SaveExtObject(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* data, Rtl::IInterface* extObject,
                       IViTreeNode* node) override;
    TLoadExtObjectEvent GetOnLoadExtObject() override { return FOnLoadExtObject; }
    TSaveExtObjectEvent GetOnSaveExtObject() override { return FOnSaveExtObject; }
    bool GetStreamNodeObjects() override { return FStreamNodeObjects; }
    // Forms a pair with the save handler: what that one writes for a node, this one must read
    // completely, since the next node follows directly.
    void SetOnLoadExtObject(const TLoadExtObjectEvent& value) override { FOnLoadExtObject = value; }
    void SetOnSaveExtObject(const TSaveExtObjectEvent& value) override { FOnSaveExtObject = value; }
    // Needs the same value for saving and for loading, because it decides whether one more object
    // per node follows the tree in the stream.
    void SetStreamNodeObjects(bool value) override { FStreamNodeObjects = value; }

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* data, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* data) override;

    // The id that the next CreateNode will give; asking does not use it up.
    std::int32_t NextId() const { return FNextId; }
    // Nodes taken out with their subtree but still naming this tree; the tree forgets itself in them when it goes.
    void NoteDetached(TViTreeNode* node) { FDetached.insert(node); }
    // Erasing an absent node does nothing, so nodes call this without knowing whether they were
    // noted.
    void ForgetDetached(TViTreeNode* node) { FDetached.erase(node); }

protected:
    // Called by AfterConstruction, and again by the streaming methods when Finalize has released
    // the root.
    void MakeRoot();

    Rtl::Intf<IViTreeNode> FRoot;
    // Decides the type of nodes made by NewNode; TViTreeNode unless another class is given.
    Rtl::TClass FNodeClass = nullptr;
    // Grows by one per node and does not fall when nodes are deleted, so a freed id is not given
    // out again. It is saved with the tree.
    std::int32_t FNextId = 1;
    char FPathDelimiter = '/';
    std::int32_t FBroadcastDisable = 0;
    bool FStreamNodeObjects = false;
    TViTreeEvent FOnLoadChildren;
    TViTreeNodeEvent FOnPredictChildCount;
    TLoadExtObjectEvent FOnLoadExtObject;
    TSaveExtObjectEvent FOnSaveExtObject;
    // UnlinkNode puts nodes in; they come out when they are linked again, lose their owner or are
    // destroyed. That last case is what keeps the raw pointers valid.
    std::unordered_set<TViTreeNode*> FDetached;
};

// ---- Navigators.

class TViTreeTrailStack : public TViTreeRoot, public virtual IViTreeTrailStack {
    TN_CLASS(TViTreeTrailStack, TViTreeRoot, IViTreeTrailStack)
public:
    // Releases the references, so nodes held by the trail alone are destroyed here.
    void Clear() override { FNodes.clear(); }
    void DeleteNode(IViTreeNode* node) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FNodes.size()); }
    Rtl::Intf<IViTreeNode> GetNodes(std::int32_t index) override;
    Rtl::Intf<IViTreeNode> Pop() override;
    void Push(IViTreeNode* node, std::int32_t tag) override;
    Rtl::Intf<IViTreeNode> Top() override;

private:
    // Each entry pairs a counted node reference with a number, so a node on the trail stays alive
    // even after it is deleted from its tree.
    std::vector<std::pair<Rtl::Intf<IViTreeNode>, std::int32_t>> FNodes;
};

// Records a node by id and name instead of by reference, so an item does not keep a node alive and
// can outlast it.
class TViTreeHistoryItem : public TViTreeChangeable, public virtual IViTreeHistoryItem {
    TN_CLASS(TViTreeHistoryItem, TViTreeChangeable, IViTreeHistoryItem)
public:
    TViTreeHistoryItem();
    std::int32_t GetHits() override { return FHits; }
    double GetTime() override { return FTime; }
    std::int32_t GetNodeId() override { return FNodeId; }
    std::string GetNodeName() override { return FNodeName; }
    void Initialize(IViTreeNode* node) override;
    void SetNodeName(const std::string& value) override;
    void Update() override;

private:
    std::int32_t FNodeId = 0;
    std::string FNodeName;
    double FTime = 0;
    // Starts at 1, so a new item already counts as one hit.
    std::int32_t FHits = 1;
};

// The items in their sort order.
class TViTreeHistoryList : public TViTreeRoot {
    TN_CLASS(TViTreeHistoryList, TViTreeRoot)
public:
    // A plain field: writing it does not reorder Items, which takes a separate step.
    TVtHistorySortOrder SortOrder = hsoTime;
    // Open to direct changes; appending here bypasses InsertSorted and can break the order.
    std::vector<Rtl::Intf<IViTreeHistoryItem>> Items;
    // Virtual, so a descendant can bring its own order.
    virtual int Compare(IViTreeHistoryItem* a, IViTreeHistoryItem* b);
    void Sort();
    void InsertSorted(IViTreeHistoryItem* item);
};

// Keeps its items in a separate list object. The count and the sort order are read straight from
// FList without a null test, so it has to be set for as long as the history is in use.
class TViTreeHistory : public TViTreeChangeable, public virtual IViTreeHistory {
    TN_CLASS(TViTreeHistory, TViTreeChangeable, IViTreeHistory)
public:
    TViTreeHistory();
    ~TViTreeHistory() override;
    void DoClear() override;
    virtual Rtl::Intf<IViTreeHistoryItem> FindNode(IViTreeNode* node);

    void AddNode(IViTreeNode* node) override;
    void Clear() override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FList->Items.size()); }
    Rtl::TClass GetItemClass() override { return FItemClass; }
    Rtl::Intf<IViTreeHistoryItem> GetItems(std::int32_t index) override;
    TVtHistorySortOrder GetSortOrder() override { return FList->SortOrder; }
    void NavigatorChanged(IViTreeNode* node, TViTreeChangeType type) override;
    void SetSortOrder(TVtHistorySortOrder value) override;
    void SetItemClass(Rtl::TClass value) override;

private:
    void ItemChanged(IViTreeRoot* sender, const TViTreeMessage& msg);
    Rtl::Intf<TViTreeHistoryList> FList;
    Rtl::TClass FItemClass = nullptr;
};

// A tree in its own right, with its own root, ids and delimiter, tied to a navigator by a raw
// pointer. That pointer has to be cleared through ClearOwner before the navigator goes.
class TViTreeFavorites : public TViTree, public virtual IViTreeFavorites {
    TN_CLASS(TViTreeFavorites, TViTree, IViTreeFavorites)
public:
    TViTreeFavorites();
    ~TViTreeFavorites() override;
    void AfterConstruction() override;
    void Finalize() override;
    void DoClear() override;
    TViTreeNode* NewNode() override;

    Rtl::Intf<IViTreeAliasNode> AddNode(IViTreeNode* node) override;
    // Drops the link to the navigator; unlike the node method of the same name it has nothing to
    // do with a tree.
    void ClearOwner() override { FNavigator = nullptr; }
    Rtl::Intf<IViTreeNavigator> GetOwner() override;
    Rtl::Intf<IViTreeAliasNode> GetSelected() override { return FSelected; }
    void NavigatorChanged(IViTreeNode* node, TViTreeChangeType type) override;
    void SetSelected(IViTreeAliasNode* value) override;

    // Stores the pointer without taking a reference.
    void SetNavigator(TViTreeNavigator* navigator) { FNavigator = navigator; }

private:
    TViTreeNavigator* FNavigator = nullptr;
    // Counted, so the selected alias stays alive even if it leaves the tree.
    Rtl::Intf<IViTreeAliasNode> FSelected;
};

// Keeps a selected node and a base node, both by counted reference, while the base node knows the
// navigator by raw pointer. A navigator can therefore keep its nodes alive, but a node does not
// keep its navigator.
class TViTreeNavigator : public TViTreeChangeable, public virtual IViTreeNavigator {
    TN_CLASS(TViTreeNavigator, TViTreeChangeable, IViTreeNavigator)
public:
    TViTreeNavigator();
    ~TViTreeNavigator() override;

    // Reached from TViTreeNode::UpdateNavigators for changes at the node it is attached to or
    // below it.
    void Changed(TViTreeChangeType type, IViTreeRoot* node, IViTreeRoot* otherNode) override;
    void DoClear() override;
    bool PassQuery(IViTreeNode* node);
    // Set by the node that makes the navigator.
    void SetBaseNode(TViTreeNode* node) { FBaseNode = node; }

    void AddChangedHandler(const TViTreeEvent& handler) override { FChangedHandlers.Add(handler); }
    void AddSelectedChangedHandler(const TSelectionChangedEvent& handler) override { FSelHandlers.Add(handler); }
    void Clear() override;
    // Releases the base node but leaves the raw pointer in that node's list;
    // TViTreeNode::RemoveNavigator does both halves.
    void ClearBaseNode() override { FBaseNode = nullptr; }
    Rtl::Intf<IViTreeFavorites> CreateFavorites() override;
    Rtl::Intf<IViTreeHistory> CreateHistory() override;
    // Drops the navigator's own reference; a caller that still holds the history keeps it alive.
    void DeleteHistory() override { FHistory = nullptr; }
    void DeleteSelected() override;
    bool GetAutoLoadChildren() override { return FAutoLoadChildren; }
    Rtl::Intf<IViTreeTrailStack> GetBackward() override { return FBackward; }
    // Empty after ClearBaseNode, for example once the base node has been cleared, so callers have
    // to test it.
    Rtl::Intf<IViTreeNode> GetBaseNode() override { return FBaseNode; }
    Rtl::Intf<IViTreeTrailStack> GetForward() override { return FForward; }
    Rtl::Intf<IViTreeHistory> GetHistory() override { return FHistory; }
    bool GetLogNavigation() override { return FLogNavigation; }
    TViTreeQueryEvent GetOnPassQuery() override { return FOnPassQuery; }
    std::string GetQueryString() override { return FQueryString; }
    Rtl::Intf<IViTreeNode> GetSelected() override { return FSelected; }
    bool GetUseTrailStacks() override { return FUseTrailStacks; }
    Rtl::Intf<IViTreeNode> GoBackward() override;
    Rtl::Intf<IViTreeNode> GoForward() override;
    Rtl::Intf<IViTreeNode> MoveTo(IViTreeNode* node) override;
    Rtl::Intf<IViTreeNode> MoveTo(std::int32_t id) override;
    Rtl::Intf<IViTreeNode> MoveToFirstChild() override;
    Rtl::Intf<IViTreeNode> MoveToLastChild() override;
    Rtl::Intf<IViTreeNode> MoveToNext() override;
    Rtl::Intf<IViTreeNode> MoveToParent() override;
    Rtl::Intf<IViTreeNode> MoveToPrev() override;
    Rtl::Intf<IViTreeNode> MoveToTrailPosition(IViTreeTrailStack* trail, std::int32_t position) override;
    Rtl::Intf<IViTreeNode> NavigatePath(const std::string& path, IViTreeNode* startNode, bool select) override;
    void RemoveFavoritesList(IViTreeFavorites* favorites) override;
    void RemoveChangedHandler(const TViTreeEvent& handler) override { FChangedHandlers.Remove(handler); }
    void RemoveSelectedChangedHandler(const TSelectionChangedEvent& handler) override { FSelHandlers.Remove(handler); }
    void SetAutoLoadChildren(bool value) override { FAutoLoadChildren = value; }
    void SetLogNavigation(bool value) override { FLogNavigation = value; }
    void SetOnPassQuery(const TViTreeQueryEvent& value) override { FOnPassQuery = value; }
    void SetQueryString(const std::string& value) override;
    void SetUseTrailStacks(bool value) override;
    void SetSelected(IViTreeNode* node) override;

private:
    Rtl::Intf<IViTreeNode> Finish(IViTreeNode* target);
    void ReportSelection(IViTreeNode* prev, IViTreeNode* next);
    void Notify(TViTreeChangeType type, IViTreeRoot* node, IViTreeRoot* otherNode);
    Rtl::Intf<IViTreeNode> NavigatePathPrim(const std::string& path, IViTreeNode* startNode, bool& found);

    Rtl::Intf<IViTreeNode> FBaseNode;
    Rtl::Intf<IViTreeNode> FSelected;
    Rtl::Intf<IViTreeTrailStack> FBackward;
    Rtl::Intf<IViTreeTrailStack> FForward;
    // Counted, while the way back from a favorites tree is a raw pointer, so the two do not keep
    // each other alive.
    std::vector<Rtl::Intf<IViTreeFavorites>> FFavorites;
    Rtl::Intf<IViTreeHistory> FHistory;
    std::string FQueryString;
    TViTreeQueryEvent FOnPassQuery;
    // Of the three switches here, logging starts on, while trail stacks and automatic child
    // loading start off.
    bool FLogNavigation = true;
    bool FUseTrailStacks = false;
    bool FAutoLoadChildren = false;
    // Handlers get a sender and a message, as FOnChange does, but several can be registered side
    // by side.
    BaseRuntime::TMulticastEventsOf<IViTreeRoot*, const TViTreeMessage&> FChangedHandlers;
    BaseRuntime::TMulticastEventsOf<IViTreeNavigator*, IViTreeNode*, IViTreeNode*> FSelHandlers;
};

} // namespace BaseViews
