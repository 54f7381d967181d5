/*
 * Declares how a tree, its nodes and its navigators talk to each other, with the behaviour left to
 * implementing classes. A change is described by a type and two objects: Changed and
 * UpdateNavigators take the three as arguments, and TViTreeEvent handlers receive them packed in a
 * TViTreeMessage. A navigator works from a base node, has a selected node and two trail stacks,
 * and creates history and favourites, which have NavigatorChanged to hear of changes. Interface
 * parameters are raw pointers, whereas interfaces are returned as Intf references.
 */
#pragma once
// The navigator tree's contracts: named nodes that may carry an external object, loaded lazily, reporting every
// structural change to the tree's owner and to the navigators attached above the change; navigators with
// trails, history and favourites over it. The interfaces of one family share their roots virtually, so that an
// object answering a derived interface has one base of each.

#include "foundation/base/streams/intSerializer.h"
#include "persistence/uZDSystem.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseViews {

TN_DECLARE_NELKO_EXCEPTION(EViTree, BaseRuntime::ENelkoException, 100);
// Derives from ENelkoException and not from EViTree, so a handler for EViTree doesn't catch a
// duplicate node.
TN_DECLARE_NELKO_EXCEPTION(EDuplicateNode, BaseRuntime::ENelkoException, 1052);

// Raise EViTree with severity warning: a plain message, or a format with its arguments.
[[noreturn]] void ViError(const std::string& message, std::int32_t errorNo);
// Being noreturn, both helpers can end a branch of a function that returns a value without a
// return statement after them.
[[noreturn]] void ViErrorFmt(const std::string& format, BaseRuntime::TNelkoFormatArgs args, std::int32_t errorNo);

// The values are implicit and run from 0 to 9. A new enumerator placed before hctMove would shift
// it from 7 to 8, which matters wherever the number itself is stored, so additions belong at the
// end.
enum TViTreeChangeType {
    hctAdd,
    hctRemove,
    hctClear,
    hctUnlink,
    hctSortOrder,
    hctRename,
    hctQueryChange,
    hctMove,
    hctLoadChildren,
    hctInsert
};

struct IViTreeRoot : Rtl::IInterface {
    TN_INTERFACE(IViTreeRoot, "{4C1F8E20-7A3B-4D59-8E61-2B9D0C7A5E01}");
    // Breaks the reference cycles of an object graph before its last release.
    virtual void Finalize() = 0;
};

// A default-constructed message reads as hctAdd with two null nodes, so the sender has to set the
// type and a receiver can't take hctAdd alone as proof that a node is present.
struct TViTreeMessage {
    TViTreeChangeType ChangeType = hctAdd;
    // Typed as the common root, since a sender may report something other than a tree node. The
    // root is a virtual base, so static_cast can't lead back to IViTreeNode; the receiver has to
    // query for it.
    Rtl::Intf<IViTreeRoot> Node;
    Rtl::Intf<IViTreeRoot> OtherNode;
};

// The event types and interfaces below name one another before their definitions, so they need
// these declarations.
struct IViTree;
struct IViTreeNode;
struct IViTreeNavigator;

using TViTreeEvent = Rtl::TMethod<void(IViTreeRoot* sender, const TViTreeMessage& msg)>;
using TViTreeNodeEvent = Rtl::TMethod<std::int32_t(IViTree* tree, IViTreeNode* node)>;
using TLoadExtObjectEvent = Rtl::TMethod<Rtl::Intf<Rtl::IInterface>(BaseRuntime::IQblStreamReader* reader,
                                                                    Rtl::TObject* data, std::uint16_t version)>;
using TSaveExtObjectEvent = Rtl::TMethod<void(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* data,
                                              IViTreeNode* node, Rtl::IInterface* extObject)>;

struct IViTreeVisitor : virtual IViTreeRoot {
    TN_INTERFACE(IViTreeVisitor, "{4C1F8E20-7A3B-4D59-8E61-2B9D0C7A5E02}");
    // stop is passed by reference and is the visitor's one way to ask for an early end, as Visit
    // returns nothing.
    virtual void Visit(IViTreeNode* node, bool& stop) = 0;
};

// Holds a single handler: SetOnChange takes one value and has no add or remove. Navigators offer
// separate handler lists on top of it.
struct IViTreeChangeable : virtual IViTreeRoot {
    TN_INTERFACE(IViTreeChangeable, "{4C1F8E20-7A3B-4D59-8E61-2B9D0C7A5E03}");
    virtual void Changed(TViTreeChangeType type, IViTreeRoot* node, IViTreeRoot* otherNode) = 0;
    virtual TViTreeEvent GetOnChange() = 0;
    virtual void SetOnChange(const TViTreeEvent& value) = 0;
};

struct IViTree : virtual IViTreeChangeable {
    TN_INTERFACE(IViTree, "{4C1F8E20-7A3B-4D59-8E61-2B9D0C7A5E04}");
    // Meant to be paired with EnableBroadcasts, so the second call must also be reached when the
    // work in between throws. BroadcastsDisabled reports the current state.
    virtual void DisableBroadcasts() = 0;
    virtual void Clear() = 0;
    virtual Rtl::Intf<IViTreeNode> CreateNode(IViTreeNode* parent, const std::string& name) = 0;
    virtual void EnableBroadcasts() = 0;
    virtual std::int32_t PredictChildCount(IViTreeNode* node) = 0;
    virtual Rtl::TClass GetNodeClass() = 0;
    virtual char GetPathDelimiter() = 0;
    virtual Rtl::Intf<IViTreeNode> GetRoot() = 0;
    virtual void LoadChildren(IViTreeNode* node) = 0;
    virtual void SetNodeClass(Rtl::TClass value) = 0;
    virtual void SetPathDelimiter(char value) = 0;
    virtual bool BroadcastsDisabled() = 0;
    // Shares its handler type with OnChange, so a load handler gets the sender and a
    // TViTreeMessage, whereas the handler that predicts a child count gets the tree and the node
    // directly and returns the number.
    virtual TViTreeEvent GetOnLoadChildren() = 0;
    virtual TViTreeNodeEvent GetOnPredictChildCount() = 0;
    virtual void SetOnLoadChildren(const TViTreeEvent& value) = 0;
    virtual void SetOnPredictChildCount(const TViTreeNodeEvent& value) = 0;
};

struct IViTreePersistence : virtual IViTreeRoot {
    TN_INTERFACE(IViTreePersistence, "{4C1F8E20-7A3B-4D59-8E61-2B9D0C7A5E05}");
    // The version comes in on loading only; SaveExtObject has no such parameter, so whatever
    // writes the stream has to record the version elsewhere.
    virtual Rtl::Intf<Rtl::IInterface> LoadExtObject(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* data,
                                                     std::uint16_t version) = 0;
    // Here extObject comes before node, but TSaveExtObjectEvent takes node before extObject. Code
    // that forwards this call to the handler must swap the last two arguments.
    virtual void SaveExtObject(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* data, Rtl::IInterface* extObject,
                               IViTreeNode* node) = 0;
    virtual TLoadExtObjectEvent GetOnLoadExtObject() = 0;
    virtual TSaveExtObjectEvent GetOnSaveExtObject() = 0;
    virtual bool GetStreamNodeObjects() = 0;
    virtual void SetOnLoadExtObject(const TLoadExtObjectEvent& value) = 0;
    virtual void SetOnSaveExtObject(const TSaveExtObjectEvent& value) = 0;
    virtual void SetStreamNodeObjects(bool value) = 0;
};

struct IViTreeNode : virtual IViTreeRoot {
    TN_INTERFACE(IViTreeNode, "{4C1F8E20-7A3B-4D59-8E61-2B9D0C7A5E06}");
    virtual Rtl::Intf<IViTreeNode> Add(const std::string& name) = 0;
    // Overload choice depends on the argument's type: a string literal selects the name form,
    // while nullptr selects this one, because a pointer conversion ranks above building a
    // std::string.
    virtual Rtl::Intf<IViTreeNode> Add(IViTreeNode* node) = 0;
    virtual Rtl::Intf<IViTreeNode> AddObject(const std::string& name, Rtl::IInterface* extObject) = 0;
    virtual void Adopted(IViTreeNode* parent) = 0;
    virtual void AssignIndex(std::int32_t index) = 0;
    // The change type and the touched nodes are given only to EndBatchOperation, so the caller
    // must collect the nodes while it works.
    virtual void BeginBatchOperation() = 0;
    // The nodes touched by the batch; none at all is refused (1054).
    virtual void EndBatchOperation(TViTreeChangeType type, const std::vector<Rtl::Intf<IViTreeNode>>* nodes) = 0;
    virtual bool CanAdd() = 0;
    // This form can also hand back text; the other permission queries of the node exist only in
    // this form.
    virtual bool CanAdd(std::string& message) = 0;
    virtual bool CanDelete(std::string& message) = 0;
    virtual bool CanMove(IViTreeNode* newParent, std::string& message) = 0;
    virtual bool CanRename(std::string& message) = 0;
    virtual void ChangeParent(IViTreeNode* parent) = 0;
    virtual void Clear() = 0;
    virtual void ClearOwner() = 0;
    virtual void ClearParent() = 0;
    virtual Rtl::Intf<IViTreeNavigator> CreateNavigator() = 0;
    virtual Rtl::Intf<IViTreeNode> CreateNode(const std::string& name) = 0;
    virtual void Delete() = 0;
    // Called on the parent with the child as argument, whereas Delete acts on the node it is
    // called on. UnlinkNode and Unlink divide the same way, and unlinking has its own change type,
    // hctUnlink, apart from hctRemove.
    virtual void DeleteNode(IViTreeNode* child) = 0;
    // The id is unsigned here but GetId returns a signed value, so passing that result converts
    // it: -1 would be looked up as 4294967295.
    virtual Rtl::Intf<IViTreeNode> FindNode(std::uint32_t id) = 0;
    virtual Rtl::Intf<IViTreeNode> FindNode(const std::string& path) = 0;
    virtual Rtl::Intf<IViTreeNode> FirstChild() = 0;
    virtual std::int32_t GetChildCount() = 0;
    virtual std::int32_t GetChildCapacity() = 0;
    virtual Rtl::Intf<IViTreeNode> GetChildren(std::int32_t index) = 0;
    // Lets a caller tell children not loaded yet from a loaded but empty list.
    // GetPredictedChildCount is the separate question for an expected number.
    virtual bool GetChildrenLoaded() = 0;
    virtual std::int32_t GetId() = 0;
    virtual std::int32_t GetIndex() = 0;
    virtual std::string GetName() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetExtObject() = 0;
    virtual Rtl::Intf<IViTree> GetOwner() = 0;
    virtual Rtl::Intf<IViTreeNode> GetParent() = 0;
    virtual std::string GetPath() = 0;
    virtual std::int32_t GetPredictedChildCount() = 0;
    virtual Rtl::Intf<IViTreeNode> Insert(std::int32_t index, IViTreeNode* node) = 0;
    virtual Rtl::Intf<IViTreeNode> LastChild() = 0;
    virtual void LoadChildren() = 0;
    // Called on the parent, and places one of its children at index. MoveTo is called on the node
    // that moves and names the new parent.
    virtual void Move(IViTreeNode* child, std::int32_t index) = 0;
    virtual void MoveDown() = 0;
    virtual void MoveLeft() = 0;
    virtual void MoveRight() = 0;
    virtual void MoveTo(IViTreeNode* newParent, std::int32_t index) = 0;
    virtual void MoveUp() = 0;
    // Takes the navigator as a raw pointer, so the call by itself doesn't hand over a reference.
    virtual void RemoveNavigator(IViTreeNavigator* navigator) = 0;
    virtual void SetChildCapacity(std::int32_t value) = 0;
    virtual void SetChildrenLoaded(bool value) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetExtObject(Rtl::IInterface* value) = 0;
    // Has the same three parameters as Changed, so one change can be passed to navigators without
    // being repacked.
    virtual void UpdateNavigators(TViTreeChangeType type, IViTreeRoot* node, IViTreeRoot* otherNode) = 0;
    virtual void Unlink() = 0;
    virtual void UnlinkNode(IViTreeNode* child) = 0;
    virtual void Visit(IViTreeVisitor* visitor, bool recursive) = 0;
};

// An alias is a full node itself and fits wherever an IViTreeNode is accepted. Code that needs the
// node it stands for must go through GetTargetNode.
struct IViTreeAliasNode : virtual IViTreeNode {
    TN_INTERFACE(IViTreeAliasNode, "{4C1F8E20-7A3B-4D59-8E61-2B9D0C7A5E07}");
    virtual Rtl::Intf<IViTreeNode> GetTargetNode() = 0;
    virtual void SetTargetNode(IViTreeNode* value) = 0;
};

// Offers reading and deletion by index but no way to add, so filling the container is left to the
// implementing class.
struct INodesContainer : virtual IViTreeRoot {
    TN_INTERFACE(INodesContainer, "{4C1F8E20-7A3B-4D59-8E61-2B9D0C7A5E08}");
    virtual void Delete(std::int32_t index) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IViTreeNode> GetNodes(std::int32_t index) = 0;
    virtual Rtl::Intf<IViTreeNode> GetParentNode() = 0;
};

// ---- Navigators, trails, history and favourites.

using TViTreeQueryEvent = Rtl::TMethod<bool(IViTreeNavigator* navigator, IViTreeNode* node)>;
using TSelectionChangedEvent = Rtl::TMethod<void(IViTreeNavigator* navigator, IViTreeNode* prev, IViTreeNode* next)>;

// The orders correspond to GetTime, GetNodeName and GetHits of a history item.
enum TVtHistorySortOrder { hsoTime, hsoName, hsoHits };

struct IViTreeTrailStack : virtual IViTreeRoot {
    TN_INTERFACE(IViTreeTrailStack, "{4C1F8E20-7A3B-4D59-8E61-2B9D0C7A5E09}");
    virtual void Clear() = 0;
    // Takes a given node out of the trail, which Pop can't do for one below the top. A trail would
    // otherwise keep offering a node that has left the tree.
    virtual void DeleteNode(IViTreeNode* node) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IViTreeNode> GetNodes(std::int32_t index) = 0;
    virtual Rtl::Intf<IViTreeNode> Pop() = 0;
    // The tag goes in with the node, but this interface has no getter for it: Pop and Top return
    // the node alone.
    virtual void Push(IViTreeNode* node, std::int32_t tag) = 0;
    virtual Rtl::Intf<IViTreeNode> Top() = 0;
};

// Exposes its node by id and name and not as an interface. The id has the type that the
// navigator's MoveTo accepts, and the name has its own setter, so it can follow a rename.
struct IViTreeHistoryItem : virtual IViTreeChangeable {
    TN_INTERFACE(IViTreeHistoryItem, "{4C1F8E20-7A3B-4D59-8E61-2B9D0C7A5E0A}");
    virtual std::int32_t GetHits() = 0;
    virtual double GetTime() = 0;
    virtual std::int32_t GetNodeId() = 0;
    virtual std::string GetNodeName() = 0;
    virtual void Initialize(IViTreeNode* node) = 0;
    virtual void SetNodeName(const std::string& value) = 0;
    virtual void Update() = 0;
};

struct IViTreeHistory : virtual IViTreeChangeable {
    TN_INTERFACE(IViTreeHistory, "{4C1F8E20-7A3B-4D59-8E61-2B9D0C7A5E0B}");
    virtual void AddNode(IViTreeNode* node) = 0;
    virtual void Clear() = 0;
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::TClass GetItemClass() = 0;
    virtual Rtl::Intf<IViTreeHistoryItem> GetItems(std::int32_t index) = 0;
    virtual TVtHistorySortOrder GetSortOrder() = 0;
    // Gets one node and a change type without the second object, so a handler for hctMove or a
    // similar change must read any further detail from the node.
    virtual void NavigatorChanged(IViTreeNode* node, TViTreeChangeType type) = 0;
    virtual void SetSortOrder(TVtHistorySortOrder value) = 0;
    virtual void SetItemClass(Rtl::TClass value) = 0;
};

struct IViTreeFavorites : virtual IViTree {
    TN_INTERFACE(IViTreeFavorites, "{4C1F8E20-7A3B-4D59-8E61-2B9D0C7A5E0C}");
    // Takes an ordinary node and returns the alias made for it; SetSelected expects such an alias
    // and not the original node.
    virtual Rtl::Intf<IViTreeAliasNode> AddNode(IViTreeNode* node) = 0;
    virtual void ClearOwner() = 0;
    // The owner of favourites is a navigator, unlike IViTreeNode::GetOwner, which returns the
    // tree.
    virtual Rtl::Intf<IViTreeNavigator> GetOwner() = 0;
    virtual Rtl::Intf<IViTreeAliasNode> GetSelected() = 0;
    virtual void NavigatorChanged(IViTreeNode* node, TViTreeChangeType type) = 0;
    virtual void SetSelected(IViTreeAliasNode* value) = 0;
};

struct IViTreeNavigator : virtual IViTreeChangeable {
    TN_INTERFACE(IViTreeNavigator, "{4C1F8E20-7A3B-4D59-8E61-2B9D0C7A5E0D}");
    // Removal takes the handler again, so a subscriber must be able to present the same method
    // value to RemoveChangedHandler later.
    virtual void AddChangedHandler(const TViTreeEvent& handler) = 0;
    virtual void AddSelectedChangedHandler(const TSelectionChangedEvent& handler) = 0;
    virtual void Clear() = 0;
    virtual void ClearBaseNode() = 0;
    // The navigator has no getter for favourites, unlike GetHistory, so the caller should keep the
    // returned reference, which RemoveFavoritesList also needs.
    virtual Rtl::Intf<IViTreeFavorites> CreateFavorites() = 0;
    virtual Rtl::Intf<IViTreeHistory> CreateHistory() = 0;
    virtual void DeleteHistory() = 0;
    virtual void DeleteSelected() = 0;
    virtual bool GetAutoLoadChildren() = 0;
    virtual Rtl::Intf<IViTreeTrailStack> GetBackward() = 0;
    virtual Rtl::Intf<IViTreeNode> GetBaseNode() = 0;
    virtual Rtl::Intf<IViTreeTrailStack> GetForward() = 0;
    virtual Rtl::Intf<IViTreeHistory> GetHistory() = 0;
    virtual bool GetLogNavigation() = 0;
    // Answers yes or no for one node at a time, and has a single slot where the change handlers
    // have lists.
    virtual TViTreeQueryEvent GetOnPassQuery() = 0;
    virtual std::string GetQueryString() = 0;
    virtual Rtl::Intf<IViTreeNode> GetSelected() = 0;
    virtual bool GetUseTrailStacks() = 0;
    virtual Rtl::Intf<IViTreeNode> GoBackward() = 0;
    virtual Rtl::Intf<IViTreeNode> GoForward() = 0;
    virtual Rtl::Intf<IViTreeNode> MoveTo(IViTreeNode* node) = 0;
    // A literal 0 selects this overload as an id, whereas nullptr selects the node form.
    virtual Rtl::Intf<IViTreeNode> MoveTo(std::int32_t id) = 0;
    virtual Rtl::Intf<IViTreeNode> MoveToFirstChild() = 0;
    virtual Rtl::Intf<IViTreeNode> MoveToLastChild() = 0;
    virtual Rtl::Intf<IViTreeNode> MoveToNext() = 0;
    virtual Rtl::Intf<IViTreeNode> MoveToParent() = 0;
    virtual Rtl::Intf<IViTreeNode> MoveToPrev() = 0;
    // The trail is a parameter, so one method serves both the backward and the forward stack.
    virtual Rtl::Intf<IViTreeNode> MoveToTrailPosition(IViTreeTrailStack* trail, std::int32_t position) = 0;
    // select is separate from the path, so a caller can ask for the node at a path without asking
    // for it to be selected; the node comes back as the result.
    virtual Rtl::Intf<IViTreeNode> NavigatePath(const std::string& path, IViTreeNode* startNode, bool select) = 0;
    virtual void RemoveFavoritesList(IViTreeFavorites* favorites) = 0;
    virtual void RemoveChangedHandler(const TViTreeEvent& handler) = 0;
    virtual void RemoveSelectedChangedHandler(const TSelectionChangedEvent& handler) = 0;
    virtual void SetAutoLoadChildren(bool value) = 0;
    virtual void SetLogNavigation(bool value) = 0;
    virtual void SetOnPassQuery(const TViTreeQueryEvent& value) = 0;
    virtual void SetQueryString(const std::string& value) = 0;
    virtual void SetUseTrailStacks(bool value) = 0;
    // Selects the node (1297 for none); reported to history and handlers while navigation is logged.
    virtual void SetSelected(IViTreeNode* node) = 0;
};

} // namespace BaseViews
