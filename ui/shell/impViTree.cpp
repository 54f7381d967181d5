/*
 * Keeps a tree of named, numbered nodes and reports changes to it. The tree makes nodes through
 * CreateNode, which gives them an id and an owner link; a node then enters a child list through
 * Add or Insert and leaves it through DeleteNode or UnlinkNode. These methods report through
 * BroadCast, which calls the tree's change handler first and then the navigators, unless the
 * tree's broadcast counter is above zero. Code that shifts siblings in a list also renumbers their
 * kept indexes. Saving writes parents before children, and loading must read the same fields in
 * the same order.
 */
#include "ui/shell/impViTree.h"

#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"

#include <algorithm>
#include <functional>

namespace BaseViews {

using Rtl::Intf;
using Rtl::Supports;

// Does not return. Callers test a pointer, call this when it is null, and use the pointer on the
// next line without a further check.
void ViError(const std::string& message, std::int32_t errorNo) {
    throw EViTree(message, errorNo, BaseRuntime::NelkoES_Warning);
}

void ViErrorFmt(const std::string& format, BaseRuntime::TNelkoFormatArgs args, std::int32_t errorNo) {
    throw EViTree(BaseRuntime::NelkoFmt, format, args, errorNo, BaseRuntime::NelkoES_Warning);
}

namespace {
const Rtl::TClassRegistrar RegNode(TViTreeNode::StaticClass());
const Rtl::TClassRegistrar RegTree(TViTree::StaticClass());
const Rtl::TClassRegistrar RegAlias(TViTreeAliasNode::StaticClass());
const Rtl::TClassRegistrar RegFavorites(TViTreeFavorites::StaticClass());
const Rtl::TClassRegistrar RegHistory(TViTreeHistory::StaticClass());
const Rtl::TClassRegistrar RegHistoryList(TViTreeHistoryList::StaticClass());
const Rtl::TClassRegistrar RegHistoryItem(TViTreeHistoryItem::StaticClass());

IViTreeRoot* RootOf(IViTreeNode* node) { return node; }
} // namespace

// ---------------------------------------------------------------------------------------------------------------

void TViTreeChangeable::Changed(TViTreeChangeType type, IViTreeRoot* node, IViTreeRoot* otherNode) {
    if (!FOnChange) return;
    TViTreeMessage msg;
    msg.ChangeType = type;
    msg.Node = node;
    msg.OtherNode = otherNode;
    FOnChange(this, msg);
}

// ---------------------------------------------------------------------------------------------------------------

TViTreeNode::~TViTreeNode() {
    // Children and navigators must not keep pointing here.
    for (auto& child : FChildren)
        if (TViTreeNode* c = Of(child.get())) {
            // Others may still hold a child after its parent has gone. With both links null its
            // methods take their branches for a node without parent or tree instead of following
            // dead pointers.
            c->FParent = nullptr;
            c->FOwner = nullptr;
        }
    for (TViTreeNavigator* nav : std::exchange(FNavigators, {})) nav->ClearBaseNode();
    // The tree's set of detached nodes holds raw pointers, so an entry left behind would dangle
    // when the tree walks the set.
    if (FOwner) FOwner->ForgetDetached(this);
}

// A dynamic_cast is needed because the interface is a virtual base, from which static_cast cannot
// go down.
TViTreeNode* TViTreeNode::Of(IViTreeNode* node) { return node ? dynamic_cast<TViTreeNode*>(node) : nullptr; }

void TViTreeNode::Finalize() {
    TViTreeRoot::Finalize();
    Clear();
}

// Sets the links on this side only; the parent does not list the node until Add or Insert. The
// index is the place at the end, so under a parent with three children the new node gets 3.
void TViTreeNode::InitNode(std::int32_t id, const std::string& name, TViTree* owner, TViTreeNode* parent) {
    FId = id;
    FName = name;
    FOwner = owner;
    FParent = parent;
    if (parent) FIndex = parent->GetChildCount();
}

Intf<IViTree> TViTreeNode::GetOwner() { return FOwner ? Intf<IViTree>(FOwner) : Intf<IViTree>(); }

Intf<IViTreeNode> TViTreeNode::GetParent() { return FParent ? Intf<IViTreeNode>(FParent) : Intf<IViTreeNode>(); }

void TViTreeNode::BroadCast(TViTreeChangeType type, IViTreeRoot* node, IViTreeRoot* otherNode) {
    if (!FOwner || FOwner->BroadcastsDisabled()) return;
    // A handler may drop the last outside reference to this node, which still has to run
    // UpdateNavigators.
    Intf<IViTreeNode> hold(this);
    FOwner->Changed(type, node, otherNode);
    UpdateNavigators(type, node, otherNode);
}

// Climbs before it notifies. For a node two levels below the root, the root's navigators hear the
// message first, then the parent's, then its own.
void TViTreeNode::UpdateNavigators(TViTreeChangeType type, IViTreeRoot* node, IViTreeRoot* otherNode) {
    if (FParent) FParent->UpdateNavigators(type, node, otherNode);
    // A handler may detach navigators meanwhile: walk a copy, keeping each alive while it runs.
    const std::vector<TViTreeNavigator*> navigators = FNavigators;
    for (TViTreeNavigator* nav : navigators) {
        // A navigator dropped by an earlier handler is still in the copy but may be destroyed, so
        // its pointer is compared with the live list before it is used.
        if (std::find(FNavigators.begin(), FNavigators.end(), nav) == FNavigators.end()) continue;
        Intf<IViTreeNavigator> hold(nav);
        nav->Changed(type, node, otherNode);
    }
}

// The range test comes before the lookup because a node can carry an index from another list. The
// result is -1 for a node that is not a child here.
std::int32_t TViTreeNode::PositionOf(TViTreeNode* child) const {
    const auto n = static_cast<std::int32_t>(FChildren.size());
    if (child->FIndex >= 0 && child->FIndex < n && Of(FChildren[child->FIndex].get()) == child) return child->FIndex;
    for (std::int32_t i = 0; i < n; ++i)
        if (Of(FChildren[i].get()) == child) return i;
    return -1;
}

// Appends the node and sets its parent link. The owner and the index are not written here:
// CreateNode has set both for a new node, and Move writes the index after its Add. A null or
// foreign node gives an empty result and no message.
Intf<IViTreeNode> TViTreeNode::Add(IViTreeNode* node) {
    TViTreeNode* n = Of(node);
    if (!n) return {};
    Intf<IViTreeNode> result(node);
    FChildren.push_back(result);
    n->ChangeParent(this);
    if (FOwner) FOwner->ForgetDetached(n);
    BroadCast(hctAdd, node, nullptr);
    return result;
}

// The ext object is set before Add, so an hctAdd handler already finds it on the node.
Intf<IViTreeNode> TViTreeNode::AddObject(const std::string& name, Rtl::IInterface* extObject) {
    if (!FOwner) ViError("fOwner is unassigned in TViTreeNode.LoadChildren!", 1289);
    Intf<IViTreeNode> node = FOwner->CreateNode(this, name);
    node->SetExtObject(extObject);
    return Add(node.get());
}

// The result names this node as its parent but is not in the child list yet; Add or Insert links
// it.
Intf<IViTreeNode> TViTreeNode::CreateNode(const std::string& name) {
    if (!FOwner) ViError("fOwner is unassigned in TViTreeNode.LoadChildren!", 1289);
    return FOwner->CreateNode(this, name);
}

// Takes the owner from the new parent. The old tree has to forget the node while FOwner still
// points to it; after the switch the new tree forgets it as well, since the node is no longer
// loose. A null parent leaves both links null.
void TViTreeNode::Adopted(IViTreeNode* parent) {
    TViTreeNode* p = Of(parent);
    FParent = p;
    TViTree* owner = p ? p->FOwner : nullptr;
    if (FOwner && FOwner != owner) FOwner->ForgetDetached(this);
    FOwner = owner;
    if (FOwner) FOwner->ForgetDetached(this);
}

// An index equal to the child count appends. Anything outside 0 to count throws before a link or
// the list is changed.
Intf<IViTreeNode> TViTreeNode::Insert(std::int32_t index, IViTreeNode* node) {
    TViTreeNode* n = Of(node);
    if (!n) return {};
    if (index < 0 || index > GetChildCount())
        throw Rtl::EListError(Rtl::Format("List index out of bounds (%d)", static_cast<long long>(index)));
    Intf<IViTreeNode> result(node);
    n->Adopted(this);
    n->AssignIndex(index);
    // Runs before the insertion, so it touches just the siblings that shift: inserting at 1 among
    // three gives the new node 1 and turns the old 1 and 2 into 2 and 3.
    for (std::size_t i = static_cast<std::size_t>(index); i < FChildren.size(); ++i)
        if (TViTreeNode* c = Of(FChildren[i].get())) ++c->FIndex;
    FChildren.insert(FChildren.begin() + index, result);
    BroadCast(hctInsert, node, nullptr);
    return result;
}

// Leaves the child's parent and owner links as they were; Move relies on the Add that follows to
// set the new parent. A node that is not in the list is ignored.
void TViTreeNode::TakeOut(TViTreeNode* child) {
    const std::int32_t pos = PositionOf(child);
    if (pos < 0) return;
    for (std::size_t i = static_cast<std::size_t>(pos) + 1; i < FChildren.size(); ++i)
        if (TViTreeNode* c = Of(FChildren[i].get())) --c->FIndex;
    FChildren.erase(FChildren.begin() + pos);
}

// Empties the child's subtree and cuts its parent and owner links, so an outside holder is left
// with a bare node without a tree. UnlinkNode is the variant that keeps the subtree.
void TViTreeNode::DeleteNode(IViTreeNode* child) {
    TViTreeNode* c = Of(child);
    if (!c) return;
    Intf<IViTreeNode> hold(child);
    // Sent first, while the child still has its parent, index and subtree for handlers to read.
    // The position is looked up afterwards because a handler may change the list.
    BroadCast(hctRemove, child, nullptr);
    const std::int32_t pos = PositionOf(c);
    if (pos >= 0)
        for (std::size_t i = static_cast<std::size_t>(pos) + 1; i < FChildren.size(); ++i)
            if (TViTreeNode* s = Of(FChildren[i].get())) --s->FIndex;
    c->Clear();
    c->ClearParent();
    c->ClearOwner();
    if (pos >= 0) FChildren.erase(FChildren.begin() + pos);
}

// Keeps the subtree and the owner link, so the node can be put back with Insert. No child list
// leads to it in the meantime, so the tree notes it and can clear its owner link if the tree goes
// first.
void TViTreeNode::UnlinkNode(IViTreeNode* child) {
    TViTreeNode* c = Of(child);
    if (!c) return;
    Intf<IViTreeNode> hold(child);
    BroadCast(hctUnlink, child, nullptr);
    const std::int32_t pos = PositionOf(c);
    if (pos >= 0)
        for (std::size_t i = static_cast<std::size_t>(pos) + 1; i < FChildren.size(); ++i)
            if (TViTreeNode* s = Of(FChildren[i].get())) --s->FIndex;
    c->ClearParent();
    if (c->FOwner) c->FOwner->NoteDetached(c);
    if (pos >= 0) FChildren.erase(FChildren.begin() + pos);
}

// The parent does the work because it holds the list; a node without one, such as the root, raises
// error 1288.
void TViTreeNode::Delete() {
    if (!FParent) ViError("Parent = nil in TViTreeNode.Delete!", 1288);
    FParent->DeleteNode(this);
}

void TViTreeNode::Unlink() {
    if (!FParent) ViError("Parent = nil in TViTreeNode.Delete!", 1288);
    FParent->UnlinkNode(this);
}

// The order matters: once FOwner is null, the node can no longer take itself out of the tree's
// set.
void TViTreeNode::ClearOwner() {
    if (FOwner) FOwner->ForgetDetached(this);
    FOwner = nullptr;
}

// Empties the node but keeps its id, name, index, parent and owner, so the root can be cleared and
// filled again.
void TViTreeNode::Clear() {
    // Walks a copy because RemoveNavigator edits FNavigators, and holds each navigator across both
    // calls.
    for (TViTreeNavigator* nav : std::vector<TViTreeNavigator*>(FNavigators)) {
        Intf<IViTreeNavigator> hold(nav);
        nav->Clear();
        RemoveNavigator(nav);
    }
    // The children move to a local list first, so this node already reads as childless while the
    // subtree is taken down. Their references are released when the method ends.
    std::vector<Intf<IViTreeNode>> children = std::move(FChildren);
    FChildren.clear();
    for (auto& child : children)
        if (TViTreeNode* c = Of(child.get())) {
            c->Clear();
            c->FParent = nullptr;
            c->ClearOwner();
        }
    FExtObject = nullptr;
    // Lets the next LoadChildren ask the handler again.
    FChildrenLoaded = false;
}

// Clears FOwner through the whole subtree and leaves the parent links in place. The tree's
// detached set is not touched; the tree empties it before it orphans the nodes that were in it.
void TViTreeNode::Orphan() {
    for (auto& child : FChildren)
        if (TViTreeNode* c = Of(child.get())) c->Orphan();
    FOwner = nullptr;
}

void TViTreeNode::RemoveNavigator(IViTreeNavigator* navigator) {
    auto* nav = dynamic_cast<TViTreeNavigator*>(navigator);
    if (!nav) return;
    nav->ClearBaseNode();
    ForgetNavigator(nav);
}

void TViTreeNode::ForgetNavigator(TViTreeNavigator* navigator) {
    FNavigators.erase(std::remove(FNavigators.begin(), FNavigators.end(), navigator), FNavigators.end());
}

// The node keeps a raw pointer, so the returned reference is what holds the navigator. Base node
// and selection are set before it is attached, so both are in place when messages can reach it.
Intf<IViTreeNavigator> TViTreeNode::CreateNavigator() {
    Intf<TViTreeNavigator> nav(Rtl::New<TViTreeNavigator>());
    nav->SetBaseNode(this);
    nav->SetSelected(this);
    AttachNavigator(nav.get());
    return Intf<IViTreeNavigator>(nav.get());
}

void TViTreeNode::BeginBatchOperation() {
    if (FOwner) FOwner->DisableBroadcasts();
}

// Sends one message whose node is a container of the affected nodes. Batches nest: after two
// begins the counter is 2, the first end lowers it to 1 and its message is suppressed, the second
// reaches 0 and its message goes out.
void TViTreeNode::EndBatchOperation(TViTreeChangeType type, const std::vector<Intf<IViTreeNode>>* nodes) {
    Intf<TNodesContainer> container(Rtl::New<TNodesContainer>(this, nodes));
    if (FOwner) FOwner->EnableBroadcasts();
    BroadCast(type, static_cast<INodesContainer*>(container.get()), nullptr);
}

bool TViTreeNode::CanDelete(std::string& message) {
    if (FParent) return true;
    message = "Nodes without parents cannot be deleted!";
    return false;
}

bool TViTreeNode::CanMove(IViTreeNode*, std::string& message) {
    if (FParent) return true;
    message = "Nodes without parents cannot be moved";
    return false;
}

// Searches depth first, starting with this node, and returns the first match. No id index is kept,
// so the cost grows with the size of the subtree.
Intf<IViTreeNode> TViTreeNode::FindNode(std::uint32_t id) {
    if (static_cast<std::uint32_t>(FId) == id) return Intf<IViTreeNode>(this);
    for (auto& child : FChildren)
        if (Intf<IViTreeNode> found = child->FindNode(id)) return found;
    return {};
}

// Resolves a path relative to this node. Each leading dot climbs one parent, then each segment
// picks a child: "./Docs/Work" climbs to the parent, skips the delimiter, enters Docs and then
// Work. A leading delimiter does not mean the root. An empty path, too many dots or an unmatched
// segment give an empty result.
Intf<IViTreeNode> TViTreeNode::FindNode(const std::string& path) {
    if (path.empty()) return {};
    const char delimiter = FOwner ? FOwner->GetPathDelimiter() : '/';
    TViTreeNode* start = this;
    std::size_t pos = 0;
    while (pos < path.size() && path[pos] == '.') {
        if (!start) return {};
        start = start->FParent;
        ++pos;
    }
    // After dots only the delimiter or the end may follow, so ".Docs" raises error 1292.
    if (pos > 0 && pos < path.size() && path[pos] != delimiter) ViError("Invalid path!", 1292);
    if (!start) return {};
    if (pos < path.size() && path[pos] == delimiter) ++pos; // the one leading delimiter
    if (pos >= path.size()) return Intf<IViTreeNode>(start);
    std::string_view rest(path);
    rest.remove_prefix(pos);
    while (true) {
        const std::size_t cut = rest.find(delimiter);
        const std::string segment = Rtl::Trim(rest.substr(0, cut));
        // An empty segment ends the search where it stands.
        if (segment.empty()) return Intf<IViTreeNode>(start);
        TViTreeNode* next = nullptr;
        // The first child whose name matches without regard to case wins. SetName compares
        // exactly, so siblings may differ in case alone.
        for (auto& child : start->FChildren)
            if (TViTreeNode* c = Of(child.get()); c && Sys::AnsiSameText(c->FName, segment)) {
                next = c;
                break;
            }
        if (!next) return {};
        start = next;
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
        // A trailing delimiter adds no segment: "A/" ends here with the same node as "A".
        if (rest.empty()) break;
    }
    return Intf<IViTreeNode>(start);
}

Intf<IViTreeNode> TViTreeNode::FirstChild() { return FChildren.empty() ? Intf<IViTreeNode>() : FChildren.front(); }

Intf<IViTreeNode> TViTreeNode::LastChild() { return FChildren.empty() ? Intf<IViTreeNode>() : FChildren.back(); }

Intf<IViTreeNode> TViTreeNode::GetChildren(std::int32_t index) {
    if (index < 0 || index >= GetChildCount())
        throw Rtl::EListError(Rtl::Format("List index out of bounds (%d)", static_cast<long long>(index)));
    return FChildren[static_cast<std::size_t>(index)];
}

// Can only enlarge the storage; zero, a negative value or one below the present capacity changes
// nothing.
void TViTreeNode::SetChildCapacity(std::int32_t value) {
    if (value > 0) FChildren.reserve(static_cast<std::size_t>(value));
}

// A node without a parent adds an empty string, so the root's name does not appear: B under A
// under the root gives "/A/B". FindNode on the root accepts that form because it skips one leading
// delimiter.
std::string TViTreeNode::GetPath() {
    if (!FParent) return {};
    const char delimiter = FOwner ? FOwner->GetPathDelimiter() : '/';
    return FParent->GetPath() + delimiter + FName;
}

// The real count is used once the children are loaded. Before that the tree's handler is asked,
// and -1 stands for no estimate.
std::int32_t TViTreeNode::GetPredictedChildCount() {
    if (FChildrenLoaded) return GetChildCount();
    return FOwner ? FOwner->PredictChildCount(this) : -1;
}

void TViTreeNode::LoadChildren() {
    if (FChildrenLoaded) return;
    if (!FOwner) ViError("fOwner is unassigned in TViTreeNode.LoadChildren!", 1289);
    FOwner->LoadChildren(this);
    // Set after the call, so a handler that throws leaves the node unloaded and the next call
    // tries again.
    FChildrenLoaded = true;
}

// The new name must differ from those of the siblings, which are told apart from this node by id.
// A node without a parent is renamed with no check and no message, which is how MakeRoot names the
// root.
void TViTreeNode::SetName(const std::string& value) {
    if (value == FName) return;
    if (FParent) {
        for (auto& sibling : FParent->FChildren) {
            TViTreeNode* s = Of(sibling.get());
            if (s && s->FId != FId && s->FName == value)
                throw EDuplicateNode(BaseRuntime::NelkoFmt, "An Item Named \"%s\" Already Exists in \"%s\"",
                                     {value, FParent->FName}, 1052, BaseRuntime::NelkoES_Warning);
        }
        FName = value;
        BroadCast(hctRename, static_cast<IViTreeNode*>(this), nullptr);
        return;
    }
    FName = value;
}

// The index is a position or a command. From 0 to count - 1 it reorders; -1, or anything at or
// past the end, moves the child out to this node's parent; -2 moves it into its next sibling. An
// unknown child or its present position returns without a message.
void TViTreeNode::Move(IViTreeNode* child, std::int32_t index) {
    TViTreeNode* c = Of(child);
    if (!c) return;
    Intf<IViTreeNode> hold(child);
    const std::int32_t count = GetChildCount();
    if (index >= count) index = -1;
    const std::int32_t current = PositionOf(c);
    if (current < 0) return;
    if (index == current) return;
    if (index == -1) {
        // Out one level: refused before anything changes when there is no level above to take the child.
        if (!FParent)
            ViErrorFmt("Invalid index: %d", {static_cast<long long>(index)}, 1291);
        TakeOut(c);
        // The inner Add would send hctAdd; with the counter raised, listeners get just the hctMove
        // below. The catch lowers the counter before rethrowing, or the tree would stay silent.
        if (FOwner) FOwner->DisableBroadcasts();
        try {
            FParent->Add(child);
        } catch (...) {
            if (FOwner) FOwner->EnableBroadcasts();
            throw;
        }
        if (FOwner) FOwner->EnableBroadcasts();
        // Add appended the child but left the index from its old list, so it is set to the last
        // place here.
        c->FIndex = FParent->GetChildCount() - 1;
    } else if (index == -2) {
        // The last child has no next sibling to enter. This is refused before the list changes.
        if (current + 1 >= count) ViErrorFmt("Invalid index: %d", {static_cast<long long>(c->FIndex)}, 1291);
        Intf<IViTreeNode> sibling = FChildren[static_cast<std::size_t>(current + 1)];
        TakeOut(c);
        if (FOwner) FOwner->DisableBroadcasts();
        try {
            sibling->Add(child);
        } catch (...) {
            if (FOwner) FOwner->EnableBroadcasts();
            throw;
        }
        if (FOwner) FOwner->EnableBroadcasts();
        c->FIndex = sibling->GetChildCount() - 1;
    } else {
        if (index < -2) ViErrorFmt("Invalid index: %d", {static_cast<long long>(index)}, 1291);
        // Erasing first makes index the final place: moving A from 0 to 2 in A B C D gives B C D,
        // then B C A D. The index is below count here, so it is still a valid insertion point in
        // the shortened list.
        FChildren.erase(FChildren.begin() + current);
        FChildren.insert(FChildren.begin() + index, hold);
        // Places before the smaller of the two positions did not change.
        for (std::size_t i = static_cast<std::size_t>(std::min(current, index)); i < FChildren.size(); ++i)
            if (TViTreeNode* s = Of(FChildren[i].get())) s->FIndex = static_cast<std::int32_t>(i);
    }
    BroadCast(hctMove, child, static_cast<IViTreeNode*>(this));
}

// For the first child the index becomes -1, which Move takes as out one level.
void TViTreeNode::MoveUp() {
    if (!FParent) return;
    FParent->Move(this, FIndex - 1);
}

// For the last child the index equals the count, which Move also turns into out one level: with
// three children, 2 + 1 = 3 becomes -1.
void TViTreeNode::MoveDown() {
    if (!FParent) return;
    FParent->Move(this, FIndex + 1);
}

void TViTreeNode::MoveLeft() {
    if (!FParent) return;
    FParent->Move(this, -1);
}

void TViTreeNode::MoveRight() {
    if (!FParent) return;
    FParent->Move(this, -2);
}

// Needs a current parent, since Unlink raises an error otherwise. The messages come in the order
// hctUnlink, hctInsert, hctMove, the last with the old parent as the other node.
void TViTreeNode::MoveTo(IViTreeNode* newParent, std::int32_t index) {
    // Unlink erases the parent's reference to this node; the hold bridges the gap until Insert
    // stores a new one.
    Intf<IViTreeNode> hold(this);
    Intf<IViTreeNode> oldParent = GetParent();
    Unlink();
    // Counted after the unlink: moving A to 2 within A B C finds two children left, so 2 is the
    // end and the result is B C A. Negative indexes become 0.
    const std::int32_t count = newParent->GetChildCount();
    index = std::clamp(index, 0, count);
    newParent->Insert(index, this);
    BroadCast(hctMove, static_cast<IViTreeNode*>(this), oldParent.get());
}

// Visits this node first, then its children in order, each before its own subtree. Without
// recursive the walk stops at the direct children.
void TViTreeNode::Visit(IViTreeVisitor* visitor, bool recursive) {
    bool stop = false;
    // The walk needs to end at once when any call asks for it, also deep in a subtree.
    struct Walker {
        IViTreeVisitor* V;
        bool Recursive;
        bool Stop = false;
        void Walk(TViTreeNode* node, bool descend) {
            // The size is read on each pass and the child is held, so a visitor may alter the list
            // meanwhile; nodes shifted by that can be skipped or met twice.
            for (std::size_t i = 0; i < node->FChildren.size() && !Stop; ++i) {
                Intf<IViTreeNode> child = node->FChildren[i];
                V->Visit(child.get(), Stop);
                if (!Stop && descend)
                    if (TViTreeNode* c = Of(child.get())) Walk(c, Recursive);
            }
        }
    };
    visitor->Visit(this, stop);
    if (stop) return;
    Walker w{visitor, recursive};
    w.Walk(this, recursive);
}

// The order of the writes is the format: base data, id as four raw bytes, name, child count,
// children, then what the tree's save handler adds. LoadFromStream reads the same sequence, so the
// two must change together.
void TViTreeNode::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* data) {
    TViTreeRoot::SaveToStream(writer, data);
    const std::int32_t id = FId;
    writer->Write(&id, 4, "");
    writer->WriteString(FName, "");
    writer->WriteInteger(GetChildCount(), "");
    for (auto& child : FChildren)
        writer->WriteObject(Supports<BaseRuntime::IQblStreamable>(child).get(), Of(child.get()) ? this : nullptr, "");
    if (FOwner) FOwner->SaveExtObject(writer, data, FExtObject.get(), this);
}

// The type of data places the node: a TViTreeNode becomes its parent and lends its tree, a TViTree
// makes it a node without a parent, and anything else raises error 1290.
void TViTreeNode::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* data, std::uint16_t version) {
    TViTreeRoot::LoadFromStream(reader, data, version);
    if (auto* parent = dynamic_cast<TViTreeNode*>(data)) {
        FParent = parent;
        FOwner = parent->FOwner;
    } else if (auto* tree = dynamic_cast<TViTree*>(data)) {
        FParent = nullptr;
        FOwner = tree;
    } else {
        ViError("LoadFromStream Data object didn't support IViTreeNode!", 1290);
    }
    std::int32_t id = 0;
    reader->Read(&id, 4, "", nullptr);
    FId = id;
    FName = reader->ReadString("", "");
    const std::int32_t n = reader->ReadInteger("", 0);
    if (n < 0) ViError("LoadFromStream Data object didn't support IViTreeNode!", 1290);
    // The old children may be held elsewhere, so their links are cut before the list lets go of
    // them.
    for (auto& child : FChildren)
        if (TViTreeNode* c = Of(child.get())) {
            c->FParent = nullptr;
            c->ClearOwner();
        }
    FChildren.clear();
    for (std::int32_t i = 0; i < n; ++i) {
        Intf<BaseRuntime::IQblStreamable> obj = reader->ReadObject(this, "", nullptr);
        Intf<IViTreeNode> child = Supports<IViTreeNode>(obj);
        TViTreeNode* c = Of(child.get());
        if (!c) ViError("LoadFromStream Data object didn't support IViTreeNode!", 1290);
        c->FIndex = i;
        c->FParent = this;
        c->FOwner = FOwner;
        FChildren.push_back(child);
    }
    // If the save handler wrote data, a matching load handler must be set, or later reads start at
    // the wrong place.
    FExtObject = FOwner ? FOwner->LoadExtObject(reader, data, version) : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------

TNodesContainer::TNodesContainer(IViTreeNode* parent, const std::vector<Intf<IViTreeNode>>* nodes) : FParent(parent) {
    if (!nodes)
        ViError("Attempted to create a TNodesContainer without providing a list of nodes", 1054);
    // A copy, so the container holds its own references and does not follow later changes to the
    // caller's vector.
    FNodes = *nodes;
}

void TNodesContainer::Delete(std::int32_t index) {
    if (index < 0 || index >= GetCount())
        throw Rtl::EListError(Rtl::Format("List index out of bounds (%d)", static_cast<long long>(index)));
    FNodes.erase(FNodes.begin() + index);
}

Intf<IViTreeNode> TNodesContainer::GetNodes(std::int32_t index) {
    if (index < 0 || index >= GetCount())
        throw Rtl::EListError(Rtl::Format("List index out of bounds (%d)", static_cast<long long>(index)));
    return FNodes[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------------------------------------------

TViTree::TViTree() : TViTree(nullptr) {}

// The class is not checked here; NewNode raises an error if it does not make a TViTreeNode.
TViTree::TViTree(Rtl::TClass nodeClass) {
    FNodeClass = nodeClass ? nodeClass : &TViTreeNode::StaticClass();
    // The root is made once the object is whole, so that a descendant's node class makes it.
}

// Nodes held elsewhere can outlive the tree, so the ones that still name it lose their owner link:
// first those under the root, then the detached ones. The root is already null if Finalize ran
// before.
TViTree::~TViTree() {
    if (TViTreeNode* root = TViTreeNode::Of(FRoot.get())) {
        root->Clear();
        root->Orphan();
    }
    for (TViTreeNode* node : std::exchange(FDetached, {})) node->Orphan();
}

void TViTree::AfterConstruction() {
    // Made here, not in the constructor, so that a descendant's node class makes the root.
    MakeRoot();
    TViTreeChangeable::AfterConstruction();
}

// The root has no parent, so SetName neither compares siblings nor sends a message. With the
// counter at its starting value the root gets id 1.
void TViTree::MakeRoot() {
    FRoot = CreateNode(nullptr, "");
    FRoot->SetName("Root");
}

TViTreeNode* TViTree::NewNode() {
    Rtl::TObject* obj = FNodeClass->Create();
    auto* node = dynamic_cast<TViTreeNode*>(obj);
    if (!node) {
        // No counted reference holds the object yet, so it has to be freed before the throw.
        obj->Free();
        ViErrorFmt("Node class %s is not a descendant of %s!", {std::string(FNodeClass->ClassName()), "TViTreeNode"},
                   1293);
    }
    return node;
}

// Uses up an id on each call, even if the node is never linked: after the root with 1 come 2, 3
// and so on. The parent's child list is left unchanged.
Intf<IViTreeNode> TViTree::CreateNode(IViTreeNode* parent, const std::string& name) {
    TViTreeNode* node = NewNode();
    Intf<IViTreeNode> result(static_cast<IViTreeNode*>(node));
    node->InitNode(FNextId++, name, this, TViTreeNode::Of(parent));
    return result;
}

// Applies to nodes made from now on; existing ones keep their class.
void TViTree::SetNodeClass(Rtl::TClass value) {
    if (!value || !value->InheritsFrom(TViTreeNode::StaticClass()))
        ViErrorFmt("Node class %s is not a descendant of %s!",
                   {value ? std::string(value->ClassName()) : std::string("nil"), "TViTreeNode"}, 1293);
    FNodeClass = value;
}

std::int32_t TViTree::PredictChildCount(IViTreeNode* node) {
    return FOnPredictChildCount ? FOnPredictChildCount(this, node) : -1;
}

void TViTree::LoadChildren(IViTreeNode* node) {
    if (!FOnLoadChildren) return;
    TViTreeMessage msg;
    msg.ChangeType = hctLoadChildren;
    msg.Node = RootOf(node);
    FOnLoadChildren(static_cast<IViTree*>(this), msg);
}

void TViTree::DoClear() {
    if (FRoot) FRoot->Clear();
}

// The root itself stays. hctClear goes straight to Changed, so it is sent even while broadcasts
// are disabled, and it names no node.
void TViTree::Clear() {
    DoClear();
    Changed(hctClear, nullptr, nullptr);
}

// Clear sends hctClear while the root still exists. The root is orphaned before it is released
// because others may hold it.
void TViTree::Finalize() {
    TViTreeChangeable::Finalize();
    Clear();
    if (FRoot) FRoot->Finalize();
    if (TViTreeNode* root = TViTreeNode::Of(FRoot.get())) root->Orphan();
    FRoot = nullptr;
}

Intf<Rtl::IInterface> TViTree::LoadExtObject(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* data,
                                             std::uint16_t version) {
    return FOnLoadExtObject ? FOnLoadExtObject(reader, data, version) : Intf<Rtl::IInterface>();
}

void TViTree::SaveExtObject(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* data, Rtl::IInterface* extObject,
                            IViTreeNode* node) {
    if (FOnSaveExtObject) FOnSaveExtObject(writer, data, node, extObject);
}

namespace {
// Saving and loading share this walk, so the objects come back to the nodes in the order they were
// written.
void PreOrder(IViTreeNode* node, const std::function<void(IViTreeNode*)>& f) {
    f(node);
    const std::int32_t n = node->GetChildCount();
    for (std::int32_t i = 0; i < n; ++i) PreOrder(node->GetChildren(i).get(), f);
}
} // namespace

// Writes the nodes, then the id counter, then with FStreamNodeObjects one object per node. That
// flag is not written here, so the loading tree has to be set the same way.
void TViTree::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* data) {
    TViTreeChangeable::SaveToStream(writer, data);
    if (!FRoot) MakeRoot();
    TViTreeNode::Of(FRoot.get())->SaveToStream(writer, data);
    writer->WriteInteger(FNextId, "");
    if (FStreamNodeObjects)
        PreOrder(FRoot.get(), [&](IViTreeNode* node) {
            Intf<Rtl::IInterface> ext = node->GetExtObject();
            // An ext object that cannot be streamed is passed as null, which keeps one entry for
            // each node.
            writer->WriteObject(Supports<BaseRuntime::IQblStreamable>(ext).get(), this, "");
        });
}

// Refills the existing root instead of replacing it, so references to the root still lead into the
// loaded tree.
void TViTree::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* data, std::uint16_t version) {
    TViTreeChangeable::LoadFromStream(reader, data, version);
    if (!FRoot) MakeRoot();
    TViTreeNode* root = TViTreeNode::Of(FRoot.get());
    root->Clear();
    // Passes the tree rather than data, so the root takes the branch for a node without a parent.
    root->LoadFromStream(reader, this, version);
    // Restoring the counter keeps new ids apart from the loaded ones.
    FNextId = reader->ReadInteger("", FNextId);
    if (FStreamNodeObjects)
        PreOrder(FRoot.get(), [&](IViTreeNode* node) {
            Intf<BaseRuntime::IQblStreamable> obj = reader->ReadObject(this, "", nullptr);
            node->SetExtObject(obj ? static_cast<Rtl::IInterface*>(obj.get()) : nullptr);
        });
}

} // namespace BaseViews
