#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"
#include "ui/shell/impViTree.h"

#include <algorithm>

namespace BaseViews {

using Rtl::Intf;
using Rtl::Supports;

namespace {
IViTreeRoot* AsRoot(IViTreeNode* node) { return node; }
} // namespace

// ---- Trail stack ----------------------------------------------------------------------------------------------

void TViTreeTrailStack::DeleteNode(IViTreeNode* node) {
    for (auto i = static_cast<std::ptrdiff_t>(FNodes.size()) - 1; i >= 0; --i)
        if (FNodes[static_cast<std::size_t>(i)].first.get() == node) FNodes.erase(FNodes.begin() + i);
}

Intf<IViTreeNode> TViTreeTrailStack::GetNodes(std::int32_t index) {
    if (index < 0 || index >= GetCount())
        throw Rtl::EListError(Rtl::Format("List index out of bounds (%d)", static_cast<long long>(index)));
    return FNodes[static_cast<std::size_t>(index)].first;
}

Intf<IViTreeNode> TViTreeTrailStack::Pop() {
    if (FNodes.empty()) return {};
    Intf<IViTreeNode> top = FNodes.back().first;
    FNodes.pop_back();
    return top;
}

void TViTreeTrailStack::Push(IViTreeNode* node, std::int32_t tag) {
    if (!node) return;
    if (!FNodes.empty() && FNodes.back().first.get() == node) return;
    FNodes.emplace_back(Intf<IViTreeNode>(node), tag);
}

Intf<IViTreeNode> TViTreeTrailStack::Top() { return FNodes.empty() ? Intf<IViTreeNode>() : FNodes.back().first; }

// ---- History ----------------------------------------------------------------------------------------------------

TViTreeHistoryItem::TViTreeHistoryItem() : FTime(Rtl::Now()) {}

void TViTreeHistoryItem::Initialize(IViTreeNode* node) {
    FNodeId = node->GetId();
    FNodeName = node->GetName();
}

void TViTreeHistoryItem::SetNodeName(const std::string& value) {
    if (value == FNodeName) return;
    FNodeName = value;
    Changed(hctRename, static_cast<IViTreeHistoryItem*>(this), nullptr);
}

void TViTreeHistoryItem::Update() {
    FTime = Rtl::Now();
    ++FHits;
}

int TViTreeHistoryList::Compare(IViTreeHistoryItem* a, IViTreeHistoryItem* b) {
    switch (SortOrder) {
    case hsoTime: return a->GetTime() < b->GetTime() ? -1 : (a->GetTime() > b->GetTime() ? 1 : 0);
    case hsoName: return Sys::AnsiCompareText(a->GetNodeName(), b->GetNodeName());
    case hsoHits:
        if (a->GetHits() != b->GetHits()) return a->GetHits() < b->GetHits() ? -1 : 1;
        return Sys::AnsiCompareText(a->GetNodeName(), b->GetNodeName());
    }
    return 0;
}

void TViTreeHistoryList::Sort() {
    std::stable_sort(Items.begin(), Items.end(),
                     [this](const auto& a, const auto& b) { return Compare(a.get(), b.get()) < 0; });
}

void TViTreeHistoryList::InsertSorted(IViTreeHistoryItem* item) {
    auto at = std::upper_bound(Items.begin(), Items.end(), item,
                               [this](IViTreeHistoryItem* x, const auto& y) { return Compare(x, y.get()) < 0; });
    Items.insert(at, Intf<IViTreeHistoryItem>(item));
}

TViTreeHistory::TViTreeHistory()
    : FList(Rtl::New<TViTreeHistoryList>()), FItemClass(&TViTreeHistoryItem::StaticClass()) {}

TViTreeHistory::~TViTreeHistory() {
    for (auto& item : FList->Items) item->SetOnChange({});
}

void TViTreeHistory::DoClear() {
    for (auto& item : FList->Items) item->SetOnChange({});
    FList->Items.clear();
}

void TViTreeHistory::Clear() {
    DoClear();
    Changed(hctClear, nullptr, nullptr);
}

Intf<IViTreeHistoryItem> TViTreeHistory::FindNode(IViTreeNode* node) {
    const std::int32_t id = node->GetId();
    for (auto& item : FList->Items)
        if (item->GetNodeId() == id) return item;
    return {};
}

Intf<IViTreeHistoryItem> TViTreeHistory::GetItems(std::int32_t index) {
    if (index < 0 || index >= GetCount())
        throw Rtl::EListError(Rtl::Format("List index out of bounds (%d)", static_cast<long long>(index)));
    return FList->Items[static_cast<std::size_t>(index)];
}

void TViTreeHistory::AddNode(IViTreeNode* node) {
    if (!node) return;
    Intf<IViTreeHistoryItem> item = FindNode(node);
    if (item) {
        item->Update();
        FList->Sort();
    } else {
        Rtl::TObject* obj = FItemClass->Create();
        // The instance is asked, not its class's table: an object may refuse what its class lists.
        for (Rtl::TClass c = &obj->ClassType(); c && !item; c = c->Parent)
            if (!c->Interfaces.empty()) item = Supports<IViTreeHistoryItem>(c->Interfaces.front().CastBase(obj));
        if (!item) {
            obj->Free();
            ViErrorFmt("Unable to get IViTreeHistoryItem interface from class %s!",
                       {std::string(FItemClass->ClassName())}, 1300);
        }
        item->SetOnChange(TViTreeEvent::Bind<&TViTreeHistory::ItemChanged>(this));
        item->Initialize(node);
        FList->InsertSorted(item.get());
    }
    Changed(hctAdd, item.get(), nullptr);
}

void TViTreeHistory::ItemChanged(IViTreeRoot*, const TViTreeMessage& msg) {
    if (msg.ChangeType == hctRename) FList->Sort();
    Changed(msg.ChangeType, msg.Node.get(), msg.OtherNode.get());
}

void TViTreeHistory::NavigatorChanged(IViTreeNode* node, TViTreeChangeType type) {
    Intf<IViTreeHistoryItem> item = FindNode(node);
    if (!item) return;
    if (type == hctRename) {
        item->SetNodeName(node->GetName());
    } else if (type == hctRemove) {
        item->SetOnChange({});
        auto& items = FList->Items;
        items.erase(std::remove(items.begin(), items.end(), item), items.end());
        Changed(hctRemove, AsRoot(node), nullptr);
    }
}

void TViTreeHistory::SetSortOrder(TVtHistorySortOrder value) {
    if (value == FList->SortOrder) return;
    FList->SortOrder = value;
    FList->Sort();
    Changed(hctSortOrder, nullptr, nullptr);
}

void TViTreeHistory::SetItemClass(Rtl::TClass value) {
    if (!value) ViError("Cannot assign NIL to ViTreeHistory.ItemClass!", 1302);
    if (!value->Supports(IViTreeHistoryItem::IID))
        ViErrorFmt("Invalid ViTreeHistory ItemClass: %s", {std::string(value->ClassName())}, 1301);
    FItemClass = value;
}

// ---- Favourites -------------------------------------------------------------------------------------------------

TViTreeFavorites::TViTreeFavorites() : TViTree(&TViTreeAliasNode::StaticClass()) {}

TViTreeFavorites::~TViTreeFavorites() {
    if (TViTreeNavigator* nav = std::exchange(FNavigator, nullptr)) nav->RemoveFavoritesList(this);
}

void TViTreeFavorites::AfterConstruction() {
    TViTree::AfterConstruction();
    FSelected = Supports<IViTreeAliasNode>(FRoot);
}

TViTreeNode* TViTreeFavorites::NewNode() { return Rtl::New<TViTreeAliasNode>(); }

Intf<IViTreeNavigator> TViTreeFavorites::GetOwner() {
    return FNavigator ? Intf<IViTreeNavigator>(FNavigator) : Intf<IViTreeNavigator>();
}

Intf<IViTreeAliasNode> TViTreeFavorites::AddNode(IViTreeNode* node) {
    if (!FSelected) FSelected = Supports<IViTreeAliasNode>(FRoot);
    Intf<IViTreeNode> created = CreateNode(FRoot.get(), node->GetName());
    Intf<IViTreeAliasNode> alias = Supports<IViTreeAliasNode>(created);
    alias->SetTargetNode(node);
    FRoot->Add(created.get());
    return alias;
}

void TViTreeFavorites::SetSelected(IViTreeAliasNode* value) {
    if (value == FSelected.get()) return;
    FSelected = value;
    if (value && FNavigator)
        if (Intf<IViTreeNode> target = value->GetTargetNode()) FNavigator->MoveTo(target.get());
}

void TViTreeFavorites::NavigatorChanged(IViTreeNode* node, TViTreeChangeType type) {
    if (!FRoot) return;
    // Depth-first from the root for the alias of that very node.
    Intf<IViTreeNode> found;
    std::vector<Intf<IViTreeNode>> stack{FRoot};
    while (!stack.empty() && !found) {
        Intf<IViTreeNode> current = stack.back();
        stack.pop_back();
        if (auto alias = Supports<IViTreeAliasNode>(current); alias && alias->GetTargetNode().get() == node) {
            found = current;
            break;
        }
        for (std::int32_t i = current->GetChildCount() - 1; i >= 0; --i) stack.push_back(current->GetChildren(i));
    }
    if (!found || !found->GetParent()) return;
    if (type == hctRemove) {
        if (FSelected.get() == Supports<IViTreeAliasNode>(found).get()) FSelected = Supports<IViTreeAliasNode>(FRoot);
        found->Delete();
    } else if (type == hctRename) {
        found->SetName(node->GetName());
    }
}

void TViTreeFavorites::DoClear() {
    TViTree::DoClear();
    FSelected = Supports<IViTreeAliasNode>(FRoot);
}

void TViTreeFavorites::Finalize() {
    Intf<IViTreeAliasNode> selected = std::exchange(FSelected, nullptr);
    TViTree::Finalize();
    if (selected) selected->Finalize();
}

// ---- Navigator ----------------------------------------------------------------------------------------------------

TViTreeNavigator::TViTreeNavigator()
    : FBackward(Rtl::New<TViTreeTrailStack>()), FForward(Rtl::New<TViTreeTrailStack>()) {}

TViTreeNavigator::~TViTreeNavigator() {
    FSelected = FBaseNode;
    FHistory = nullptr;
    FBackward->Clear();
    FForward->Clear();
    for (auto& favorites : std::exchange(FFavorites, {})) {
        favorites->ClearOwner();
        favorites->Finalize();
    }
    if (TViTreeNode* base = TViTreeNode::Of(FBaseNode.get())) base->ForgetNavigator(this);
    FSelected = nullptr;
    FBaseNode = nullptr;
}

bool TViTreeNavigator::PassQuery(IViTreeNode* node) { return FOnPassQuery ? FOnPassQuery(this, node) : true; }

void TViTreeNavigator::Notify(TViTreeChangeType type, IViTreeRoot* node, IViTreeRoot* otherNode) {
    TViTreeMessage msg;
    msg.ChangeType = type;
    msg.Node = node;
    msg.OtherNode = otherNode;
    FChangedHandlers.Broadcast(static_cast<IViTreeNavigator*>(this), msg);
    if (FOnChange) FOnChange(static_cast<IViTreeNavigator*>(this), msg);
}

void TViTreeNavigator::Changed(TViTreeChangeType type, IViTreeRoot* node, IViTreeRoot* otherNode) {
    Intf<IViTreeNavigator> hold(this);
    if (auto container = Supports<INodesContainer>(node)) {
        if (type != hctAdd) ViError("Only \"Add\" is supported at this time!", 1053);
        for (std::int32_t i = container->GetCount() - 1; i >= 0; --i)
            if (!PassQuery(container->GetNodes(i).get())) container->Delete(i);
        Notify(type, node, otherNode);
        return;
    }
    Intf<IViTreeNode> treeNode = Supports<IViTreeNode>(node);
    if (!treeNode) {
        Notify(type, node, otherNode);
        return;
    }
    if (!PassQuery(treeNode.get())) return;
    Notify(type, node, otherNode);
    if (type != hctRemove && type != hctRename) return;
    if (type == hctRemove && treeNode.get() == FSelected.get()) {
        // The selection must not stay on a node that leaves the tree: the previous sibling, else the next one,
        // else the parent.
        if (!MoveToPrev() && !MoveToNext()) MoveToParent();
    }
    if (FUseTrailStacks) {
        FBackward->DeleteNode(treeNode.get());
        FForward->DeleteNode(treeNode.get());
    }
    if (FHistory) FHistory->NavigatorChanged(treeNode.get(), type);
    for (auto& favorites : std::vector<Intf<IViTreeFavorites>>(FFavorites))
        favorites->NavigatorChanged(treeNode.get(), type);
}

void TViTreeNavigator::DoClear() {
    FSelected = FBaseNode;
    if (FHistory) FHistory->Clear();
    if (FUseTrailStacks) {
        FBackward->Clear();
        FForward->Clear();
    }
    for (auto& favorites : std::vector<Intf<IViTreeFavorites>>(FFavorites)) favorites->Clear();
}

void TViTreeNavigator::Clear() {
    DoClear();
    Changed(hctClear, nullptr, nullptr);
}

void TViTreeNavigator::SetQueryString(const std::string& value) {
    if (value == FQueryString) return;
    FQueryString = value;
    Clear();
    Changed(hctQueryChange, nullptr, nullptr);
}

void TViTreeNavigator::ReportSelection(IViTreeNode* prev, IViTreeNode* next) {
    if (FHistory) FHistory->AddNode(next);
    FSelHandlers.Broadcast(static_cast<IViTreeNavigator*>(this), prev, next);
}

void TViTreeNavigator::SetSelected(IViTreeNode* node) {
    if (!node) ViError("Attempted to make unassigned node the navigator's selected node!", 1297);
    if (node == FSelected.get()) return;
    Intf<IViTreeNode> prev = FSelected;
    FSelected = node;
    if (FLogNavigation) ReportSelection(prev.get(), node);
}

Intf<IViTreeNode> TViTreeNavigator::Finish(IViTreeNode* target) {
    if (!target) return {};
    Intf<IViTreeNode> hold(target);
    if (FLogNavigation && FUseTrailStacks) FBackward->Push(FSelected.get(), -1);
    SetSelected(target);
    return hold;
}

Intf<IViTreeNode> TViTreeNavigator::MoveTo(IViTreeNode* node) {
    if (!node) return {};
    if (node == FSelected.get()) return FSelected;
    if (!PassQuery(node)) return {};
    Intf<IViTreeNode> hold(node);
    if (FLogNavigation && FUseTrailStacks) {
        FBackward->Push(FSelected.get(), -1);
        FForward->Clear();
    }
    SetSelected(node);
    return hold;
}

Intf<IViTreeNode> TViTreeNavigator::MoveTo(std::int32_t id) {
    Intf<IViTreeNode> node = FBaseNode ? FBaseNode->FindNode(static_cast<std::uint32_t>(id)) : nullptr;
    if (node && !PassQuery(node.get())) node = nullptr;
    if (!node) ViError("The application tried to move to a node that doesn't exist anymore!", 1296);
    return MoveTo(node.get());
}

Intf<IViTreeNode> TViTreeNavigator::MoveToFirstChild() {
    if (!FSelected) return {};
    if (FAutoLoadChildren) FSelected->LoadChildren();
    const std::int32_t n = FSelected->GetChildCount();
    for (std::int32_t i = 0; i < n; ++i)
        if (Intf<IViTreeNode> child = FSelected->GetChildren(i); PassQuery(child.get())) return Finish(child.get());
    return {};
}

Intf<IViTreeNode> TViTreeNavigator::MoveToLastChild() {
    if (!FSelected) return {};
    if (FAutoLoadChildren) FSelected->LoadChildren();
    for (std::int32_t i = FSelected->GetChildCount() - 1; i >= 0; --i)
        if (Intf<IViTreeNode> child = FSelected->GetChildren(i); PassQuery(child.get())) return Finish(child.get());
    return {};
}

Intf<IViTreeNode> TViTreeNavigator::MoveToNext() {
    if (!FSelected) return {};
    Intf<IViTreeNode> parent = FSelected->GetParent();
    if (!parent) return {};
    const std::int32_t n = parent->GetChildCount();
    for (std::int32_t i = FSelected->GetIndex() + 1; i < n; ++i)
        if (Intf<IViTreeNode> s = parent->GetChildren(i); PassQuery(s.get())) return Finish(s.get());
    return {};
}

Intf<IViTreeNode> TViTreeNavigator::MoveToPrev() {
    if (!FSelected) return {};
    Intf<IViTreeNode> parent = FSelected->GetParent();
    if (!parent) return {};
    for (std::int32_t i = std::min(FSelected->GetIndex(), parent->GetChildCount()) - 1; i >= 0; --i)
        if (Intf<IViTreeNode> s = parent->GetChildren(i); PassQuery(s.get())) return Finish(s.get());
    return {};
}

Intf<IViTreeNode> TViTreeNavigator::MoveToParent() {
    if (!FSelected) return {};
    Intf<IViTreeNode> parent = FSelected->GetParent();
    return parent ? Finish(parent.get()) : nullptr;
}

Intf<IViTreeNode> TViTreeNavigator::GoBackward() {
    if (!FUseTrailStacks || FBackward->GetCount() == 0) return {};
    FForward->Push(FSelected.get(), -1);
    Intf<IViTreeNode> node = FBackward->Pop();
    SetSelected(node.get());
    return node;
}

Intf<IViTreeNode> TViTreeNavigator::GoForward() {
    if (!FUseTrailStacks || FForward->GetCount() == 0) return {};
    FBackward->Push(FSelected.get(), -1);
    Intf<IViTreeNode> node = FForward->Pop();
    SetSelected(node.get());
    return node;
}

Intf<IViTreeNode> TViTreeNavigator::MoveToTrailPosition(IViTreeTrailStack* trail, std::int32_t position) {
    if (!FUseTrailStacks || !trail || position < 0 || position >= trail->GetCount()) return {};
    IViTreeTrailStack* other = trail == FForward.get() ? FBackward.get() : FForward.get();
    other->Push(FSelected.get(), -1);
    while (trail->GetCount() > position + 1) other->Push(trail->Pop().get(), -1);
    Intf<IViTreeNode> node = trail->Pop();
    SetSelected(node.get());
    return node;
}

void TViTreeNavigator::SetUseTrailStacks(bool value) {
    FUseTrailStacks = value;
    if (!value) {
        FBackward->Clear();
        FForward->Clear();
    }
}

void TViTreeNavigator::DeleteSelected() {
    if (!FSelected) ViError("Selected is unassigned!", 1294);
    if (FSelected.get() == FBaseNode.get()) ViError("Can't delete the navigator's base node!", 1295);
    Intf<IViTreeNode> node = FSelected;
    if (!MoveToNext() && !MoveToPrev()) MoveToParent();
    try {
        node->Delete();
    } catch (...) {
        MoveTo(node.get());
        throw;
    }
}

Intf<IViTreeFavorites> TViTreeNavigator::CreateFavorites() {
    Intf<TViTreeFavorites> favorites(Rtl::New<TViTreeFavorites>());
    favorites->SetNavigator(this);
    Intf<IViTreeFavorites> result(favorites.get());
    FFavorites.push_back(result);
    return result;
}

Intf<IViTreeHistory> TViTreeNavigator::CreateHistory() {
    FHistory = Intf<IViTreeHistory>(Rtl::New<TViTreeHistory>());
    return FHistory;
}

void TViTreeNavigator::RemoveFavoritesList(IViTreeFavorites* favorites) {
    if (!favorites) return;
    Intf<IViTreeFavorites> hold(favorites);
    favorites->ClearOwner();
    FFavorites.erase(std::remove(FFavorites.begin(), FFavorites.end(), hold), FFavorites.end());
}

Intf<IViTreeNode> TViTreeNavigator::NavigatePathPrim(const std::string& path, IViTreeNode* startNode, bool& found) {
    found = false;
    if (path.empty()) return {};
    Intf<IViTree> tree = FBaseNode ? FBaseNode->GetOwner() : nullptr;
    const char delimiter = tree ? tree->GetPathDelimiter() : '/';
    if (startNode && path.front() == delimiter)
        ViErrorFmt("NavigatePath: Cannot provide a start node (%s) when the path (%s) starts with \"%s\"",
                   {startNode->GetName(), path, std::string(1, delimiter)}, 1298);
    if (startNode) MoveTo(startNode);
    std::size_t pos = 0;
    while (pos < path.size() && path[pos] == '.') {
        MoveToParent();
        ++pos;
    }
    if (pos > 0 && pos < path.size() && path[pos] != delimiter) ViError("Invalid path!", 1299);
    if (pos > 0 && pos == path.size()) {
        found = true;
        return FSelected;
    }
    if (pos < path.size() && path[pos] == delimiter) {
        // An absolute path starts at the base node; after dots the delimiter only separates.
        if (pos == 0) MoveTo(FBaseNode.get());
        ++pos;
    }
    found = true;
    std::string_view rest(path);
    rest.remove_prefix(pos);
    while (!rest.empty()) {
        const std::size_t cut = rest.find(delimiter);
        const std::string segment = Rtl::Trim(rest.substr(0, cut));
        if (segment.empty()) break;
        bool matched = false;
        for (Intf<IViTreeNode> at = MoveToFirstChild(); at; at = MoveToNext())
            if (Sys::AnsiSameText(FSelected->GetName(), segment)) {
                matched = true;
                break;
            }
        if (!matched) {
            found = false;
            break;
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return found ? FSelected : nullptr;
}

Intf<IViTreeNode> TViTreeNavigator::NavigatePath(const std::string& path, IViTreeNode* startNode, bool select) {
    Intf<IViTreeNavigator> hold(this);
    const bool autoLoad = FAutoLoadChildren;
    const bool logNavigation = FLogNavigation;
    Intf<IViTreeNode> remembered = FSelected;
    FAutoLoadChildren = true;
    FLogNavigation = false;
    auto restore = [&] {
        if (remembered && MoveTo(remembered.get()).get() != remembered.get()) FSelected = remembered;
    };
    Intf<IViTreeNode> result;
    bool found = false;
    try {
        result = NavigatePathPrim(path, startNode, found);
        if (found && result) {
            if (!select) restore();
        } else {
            result = nullptr;
            restore();
        }
    } catch (...) {
        restore();
        FAutoLoadChildren = autoLoad;
        FLogNavigation = logNavigation;
        throw;
    }
    FAutoLoadChildren = autoLoad;
    FLogNavigation = logNavigation;
    if (found && result && select && result.get() != remembered.get() && FLogNavigation)
        ReportSelection(remembered.get(), result.get());
    return result;
}

} // namespace BaseViews
