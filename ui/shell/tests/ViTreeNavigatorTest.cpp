// The navigator over the tree: filter, moves, trails, paths, deletion, relay, history and favourites.

#include "foundation/testsupport/ErrorNo.h"
#include "platform/testsupport/Raises.h"
#include "ui/shell/impViTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ViTreeNavigatorTests {

using namespace BaseViews;
using Rtl::Intf;

// Root / a (a1, a2, a3) / b (b1) / hidden
struct TFixture {
    // Members initialize in declaration order, so every parent exists before its children are
    // added and the navigator is created last, over a finished tree.
    Intf<IViTree> Tree{Rtl::New<TViTree>()};
    Intf<IViTreeNode> Root = Tree->GetRoot();
    Intf<IViTreeNode> A = Root->Add("a");
    Intf<IViTreeNode> A1 = A->Add("a1");
    Intf<IViTreeNode> A2 = A->Add("a2");
    Intf<IViTreeNode> A3 = A->Add("a3");
    Intf<IViTreeNode> B = Root->Add("b");
    Intf<IViTreeNode> B1 = B->Add("b1");
    Intf<IViTreeNode> Hidden = Root->Add("hidden");
    Intf<IViTreeNavigator> Nav = Root->CreateNavigator();
    std::vector<std::string> Selections;
    std::vector<std::string> Relayed;

    // The match is by substring, so a node renamed to "still hidden" stays filtered out.
    static bool NotHidden(IViTreeNavigator*, IViTreeNode* node) { return node->GetName().find("hidden") == std::string::npos; }
    void OnSelected(IViTreeNavigator*, IViTreeNode* prev, IViTreeNode* next) {
        Selections.push_back((prev ? prev->GetName() : std::string("-")) + ">" + next->GetName());
    }
    // A message need not carry a node. The entry then ends at the colon, as in "2:", while a
    // rename to bee gives "5:bee".
    void OnChanged(IViTreeRoot*, const TViTreeMessage& msg) {
        auto node = Rtl::Supports<IViTreeNode>(msg.Node);
        Relayed.push_back(std::to_string(msg.ChangeType) + ":" + (node ? node->GetName() : std::string()));
    }
    TFixture() {
        Nav->SetOnPassQuery(TViTreeQueryEvent::Bind<&TFixture::NotHidden>());
        Nav->AddSelectedChangedHandler(TSelectionChangedEvent::Bind<&TFixture::OnSelected>(this));
        Nav->AddChangedHandler(TViTreeEvent::Bind<&TFixture::OnChanged>(this));
    }
    // The fixture gives up its navigator before it finalizes the tree. The node references are
    // members, so they are released only after this body has run.
    ~TFixture() {
        Nav = nullptr;
        Tree->Finalize();
    }
    std::string Selected() { return Nav->GetSelected()->GetName(); }
};

std::string TrailNames(IViTreeTrailStack* t) {
    std::string s;
    for (std::int32_t i = 0; i < t->GetCount(); ++i) s += (i ? "," : "") + t->GetNodes(i)->GetName();
    return s;
}

TEST(ViTreeNavigator, FilterAndSimpleMoves) {
    TFixture f;
    EXPECT_EQ(f.Selected(), "Root");
    EXPECT_EQ(f.Nav->GetBaseNode().get(), f.Root.get());
    EXPECT_FALSE(f.Nav->MoveTo(f.Hidden.get()));
    EXPECT_EQ(f.Selected(), "Root");
    // Moving to the node that is already selected succeeds and returns it, but it counts as no
    // change, so no handler is called.
    EXPECT_EQ(f.Nav->MoveTo(f.Root.get()).get(), f.Root.get());
    EXPECT_TRUE(f.Selections.empty());
    EXPECT_EQ(f.Nav->MoveToLastChild()->GetName(), "b") << "the hidden last child is skipped";
    EXPECT_FALSE(f.Nav->MoveToNext());
    EXPECT_EQ(f.Nav->MoveToPrev()->GetName(), "a");
    EXPECT_FALSE(f.Nav->MoveToPrev());
    EXPECT_EQ(f.Nav->MoveToFirstChild()->GetName(), "a1");
    EXPECT_EQ(f.Nav->MoveToParent()->GetName(), "a");
    EXPECT_EQ(f.Nav->MoveTo(f.B1->GetId())->GetName(), "b1");
    // A node that does not pass the filter gave an empty result when it was passed directly; by id
    // it raises 1296. An id without a node has its own message.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { f.Nav->MoveTo(f.Hidden->GetId()); }), 1296);
    EXPECT_EQ(TnTest::MessageOf<EViTree>([&] { f.Nav->MoveTo(999); }),
              "The application tried to move to a node that doesn't exist anymore!");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { f.Nav->SetSelected(nullptr); }), 1297);
    EXPECT_EQ(f.Selections, (std::vector<std::string>{"Root>b", "b>a", "a>a1", "a1>a", "a>b1"}));
}

TEST(ViTreeNavigator, WithoutLoggingMovesTouchNothingElse) {
    TFixture f;
    // Trails and history are both switched on first, so the empty lists at the end show the effect
    // of the logging flag and not of a missing feature.
    f.Nav->SetUseTrailStacks(true);
    f.Nav->CreateHistory();
    f.Nav->SetLogNavigation(false);
    f.Nav->MoveTo(f.A.get());
    f.Nav->MoveToFirstChild();
    EXPECT_EQ(f.Selected(), "a1");
    EXPECT_TRUE(f.Selections.empty());
    EXPECT_EQ(f.Nav->GetBackward()->GetCount(), 0);
    EXPECT_EQ(f.Nav->GetHistory()->GetCount(), 0);
}

TEST(ViTreeNavigator, TrailsBackwardForwardAndPositions) {
    TFixture f;
    f.Nav->SetUseTrailStacks(true);
    f.Nav->MoveTo(f.A.get());
    f.Nav->MoveTo(f.A1.get());
    f.Nav->MoveTo(f.B.get());
    EXPECT_EQ(TrailNames(f.Nav->GetBackward().get()), "Root,a,a1");
    // Going back pops a1 from the backward trail and pushes the node being left, b, onto the
    // forward one.
    EXPECT_EQ(f.Nav->GoBackward()->GetName(), "a1");
    EXPECT_EQ(TrailNames(f.Nav->GetForward().get()), "b");
    f.Nav->MoveToFirstChild(); // a1 has none: nothing
    f.Nav->MoveToParent();     // does not empty the forward trail
    EXPECT_EQ(TrailNames(f.Nav->GetForward().get()), "b");
    // The step to the parent pushed a1, so backward held Root,a,a1. Going forward pops b and
    // pushes a, which explains the second a in the trail checked below.
    EXPECT_EQ(f.Nav->GoForward()->GetName(), "b");
    f.Nav->MoveTo(f.B1.get());
    EXPECT_EQ(f.Nav->GetForward()->GetCount(), 0);
    // Back to the second entry from the bottom of the backward trail.
    const std::string before = TrailNames(f.Nav->GetBackward().get());
    EXPECT_EQ(before, "Root,a,a1,a,b");
    // Position 1 is the first a. The current b1 goes onto the forward trail, followed by the
    // entries above position 1 from the top down: b, a, a1. Only Root remains behind, and the next
    // step forward would lead to a1.
    EXPECT_EQ(f.Nav->MoveToTrailPosition(f.Nav->GetBackward().get(), 1)->GetName(), "a");
    EXPECT_EQ(TrailNames(f.Nav->GetBackward().get()), "Root");
    EXPECT_EQ(TrailNames(f.Nav->GetForward().get()), "b1,b,a,a1");
    // The same node twice in a row is kept once; no empty entries.
    f.Nav->GetBackward()->Push(f.A.get(), -1);
    f.Nav->GetBackward()->Push(f.A.get(), -1);
    f.Nav->GetBackward()->Push(nullptr, -1);
    EXPECT_EQ(TrailNames(f.Nav->GetBackward().get()), "Root,a");
    f.Nav->SetUseTrailStacks(false);
    EXPECT_EQ(f.Nav->GetBackward()->GetCount() + f.Nav->GetForward()->GetCount(), 0);
}

TEST(ViTreeNavigator, NavigatePathSelectsOrRestores) {
    TFixture f;
    f.Nav->MoveTo(f.B.get());
    f.Selections.clear();
    // The last argument decides whether the result becomes the selection; with false the node is
    // only returned. A2 finds a2 because path segments ignore case.
    EXPECT_EQ(f.Nav->NavigatePath("/a/A2", nullptr, false).get(), f.A2.get());
    EXPECT_EQ(f.Selected(), "b");
    EXPECT_FALSE(f.Nav->NavigatePath("/a/zz", nullptr, false));
    EXPECT_EQ(f.Selected(), "b");
    EXPECT_FALSE(f.Nav->NavigatePath("/hidden", nullptr, true)) << "the filter holds on paths too";
    EXPECT_TRUE(f.Selections.empty());
    // The path starts at the given node a, not at the selected b. The selection changes once, from
    // b straight to a3, with no event for a step between.
    EXPECT_EQ(f.Nav->NavigatePath("a3", f.A.get(), true).get(), f.A3.get());
    EXPECT_EQ(f.Selected(), "a3");
    EXPECT_EQ(f.Selections, (std::vector<std::string>{"b>a3"}));
    // Dots count from the selected node a3: one dot is its parent a, two dots its grandparent
    // Root. So "./a1" names a sibling of a3.
    EXPECT_EQ(f.Nav->NavigatePath("./a1", nullptr, false).get(), f.A1.get());
    EXPECT_EQ(f.Nav->NavigatePath(".", nullptr, false).get(), f.A.get());
    EXPECT_EQ(f.Nav->NavigatePath("..", nullptr, false).get(), f.Root.get());
    // Errors leave selection and flags as they were.
    f.Nav->SetAutoLoadChildren(false);
    EXPECT_EQ(TnTest::MessageOf<EViTree>([&] { f.Nav->NavigatePath("/a", f.B.get(), true); }),
              "NavigatePath: Cannot provide a start node (b) when the path (/a) starts with \"/\"");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { f.Nav->NavigatePath("/a", f.B.get(), true); }), 1298);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { f.Nav->NavigatePath("..a1", nullptr, true); }), 1299);
    EXPECT_EQ(f.Selected(), "a3");
    EXPECT_FALSE(f.Nav->GetAutoLoadChildren());
    EXPECT_TRUE(f.Nav->GetLogNavigation());
    EXPECT_EQ(f.Selections.size(), 1u);
}

struct TRefuse {
    static void OnChange(IViTreeRoot*, const TViTreeMessage& msg) {
        // Only removals are refused, so the move to b1 gets through. The exception passes out of
        // the broadcast and reaches the caller of DeleteSelected with its own code.
        if (msg.ChangeType == hctRemove) throw EViTree("refused", 4242, BaseRuntime::NelkoES_Warning);
    }
};

TEST(ViTreeNavigator, DeleteSelectedMovesOnAndRestoresAfterAFailure) {
    TFixture f;
    EXPECT_EQ(TnTest::ErrorNoOf([&] { f.Nav->DeleteSelected(); }), 1295);
    f.Nav->MoveTo(f.A2.get());
    f.Nav->DeleteSelected();
    // The next sibling is preferred: deleting a2 from a1, a2, a3 selects a3, although a1 is there
    // too.
    EXPECT_EQ(f.Selected(), "a3");
    EXPECT_EQ(f.A->GetChildCount(), 2);
    f.Nav->DeleteSelected(); // last child: previous sibling
    EXPECT_EQ(f.Selected(), "a1");
    f.Nav->DeleteSelected(); // only child: parent
    EXPECT_EQ(f.Selected(), "a");
    // A delete that fails puts the selection back on the node.
    f.Tree->SetOnChange(TViTreeEvent::Bind<&TRefuse::OnChange>());
    f.Nav->MoveTo(f.B1.get());
    EXPECT_EQ(TnTest::ErrorNoOf([&] { f.Nav->DeleteSelected(); }), 4242);
    EXPECT_EQ(f.Selected(), "b1");
    EXPECT_EQ(f.B->GetChildCount(), 1);
}

TEST(ViTreeNavigator, DeletingWithoutASelectionIsRefused) {
    // A navigator created on its own has no selection at all, which is 1294. A selected node
    // without a parent, such as Root, is 1295.
    Intf<IViTreeNavigator> detached(Rtl::New<TViTreeNavigator>());
    EXPECT_EQ(TnTest::MessageOf<EViTree>([&] { detached->DeleteSelected(); }), "Selected is unassigned!");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { detached->DeleteSelected(); }), 1294);
}

// The nodes are deleted directly here, and the navigator learns of it from the tree's message. It
// then tries the previous sibling, the next one and the parent, whereas DeleteSelected tries the
// next sibling first.
TEST(ViTreeNavigator, RelayedRemovalOfTheSelectedNodeMovesTheSelection) {
    TFixture f;
    f.Nav->MoveTo(f.A1.get());
    f.A1->Delete(); // first child: no previous sibling, so the next one
    EXPECT_EQ(f.Selected(), "a2");
    f.Nav->MoveTo(f.B1.get());
    f.B1->Delete(); // only child: the parent
    EXPECT_EQ(f.Selected(), "b");
    EXPECT_TRUE(f.Nav->GetSelected()->GetOwner());
    f.A2->SetName("renamed"); // a rename moves no selection
    EXPECT_EQ(f.Selected(), "b");
    f.Relayed.clear();
    f.Hidden->SetName("still hidden");
    f.B->SetName("bee");
    EXPECT_EQ(f.Relayed, (std::vector<std::string>{"5:bee"})) << "nodes that do not pass are not relayed";
}

TEST(ViTreeNavigator, RelayOfBatchesAndQueryChange) {
    TFixture f;
    f.Root->BeginBatchOperation();
    std::vector<Intf<IViTreeNode>> added{f.Root->Add("c"), f.Root->Add("hidden")};
    f.Relayed.clear();
    struct TCount {
        // The -1 tells "no container arrived" apart from an empty container.
        std::int32_t Count = -1;
        void OnChange(IViTreeRoot*, const TViTreeMessage& msg) {
            if (auto c = Rtl::Supports<INodesContainer>(msg.Node)) Count = c->GetCount();
        }
    } count;
    f.Nav->AddChangedHandler(TViTreeEvent::Bind<&TCount::OnChange>(&count));
    f.Root->EndBatchOperation(hctAdd, &added);
    EXPECT_EQ(count.Count, 1) << "the container loses the nodes that do not pass";
    f.Root->BeginBatchOperation();
    EXPECT_EQ(TnTest::MessageOf<EViTree>([&] { f.Root->EndBatchOperation(hctRemove, &added); }),
              "Only \"Add\" is supported at this time!");
    // An equal binding finds the handler to remove. It has to go before the test ends, because
    // count is destroyed before f, whose destructor still finalizes the tree.
    f.Nav->RemoveChangedHandler(TViTreeEvent::Bind<&TCount::OnChange>(&count));
    f.Nav->MoveTo(f.B.get());
    f.Relayed.clear();
    f.Nav->SetQueryString("q");
    EXPECT_EQ(f.Selected(), "Root");
    // A new query puts the selection back on the root and sends two messages without a node, hence
    // the bare prefixes. Setting the same string again sends nothing.
    EXPECT_EQ(f.Relayed, (std::vector<std::string>{"2:", "6:"}));
    f.Nav->SetQueryString("q");
    EXPECT_EQ(f.Relayed.size(), 2u);
}

TEST(ViTreeNavigator, HistoryOrderHitsAndRenames) {
    TFixture f;
    Intf<IViTreeHistory> history = f.Nav->CreateHistory();
    f.Nav->SetUseTrailStacks(true);
    f.Nav->MoveTo(f.B.get());
    f.Nav->MoveTo(f.A.get());
    f.Nav->MoveTo(f.B.get());
    f.Nav->MoveTo(f.A1.get());
    f.Nav->MoveTo(f.B.get());
    // Five moves reach three different nodes: b three times, a and a1 once each. Root was selected
    // from the start and not moved to, so it has no item.
    ASSERT_EQ(history->GetCount(), 3);
    history->SetSortOrder(hsoHits);
    std::vector<std::string> order;
    for (std::int32_t i = 0; i < history->GetCount(); ++i)
        order.push_back(history->GetItems(i)->GetNodeName() + "=" + std::to_string(history->GetItems(i)->GetHits()));
    EXPECT_EQ(order, (std::vector<std::string>{"a=1", "a1=1", "b=3"}));
    history->SetSortOrder(hsoName);
    // A rename reaches the history item and the list is sorted again; trails lose the node.
    f.A->SetName("z");
    // By name the list was a, a1, b. After the rename it is a1, b, z, so the item went from first
    // to last.
    EXPECT_EQ(history->GetItems(2)->GetNodeName(), "z");
    EXPECT_EQ(TrailNames(f.Nav->GetBackward().get()).find("z"), std::string::npos);
    f.A1->Delete();
    EXPECT_EQ(history->GetCount(), 2);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { history->SetItemClass(nullptr); }), 1302);
    EXPECT_EQ(TnTest::MessageOf<EViTree>([&] { history->SetItemClass(&TViTreeNode::StaticClass()); }),
              "Invalid ViTreeHistory ItemClass: TViTreeNode");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { history->SetItemClass(&TViTreeNode::StaticClass()); }), 1301);
    f.Nav->Clear();
    EXPECT_EQ(history->GetCount(), 0);
}

// Lists the item interface but refuses it when asked.
class TRefusingItem : public TViTreeHistoryItem {
    TN_CLASS(TRefusingItem, TViTreeHistoryItem)
public:
    // Other interfaces still go to the base class. Clearing *obj together with the failure code
    // follows the COM rule for QueryInterface.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override {
        if (iid == IViTreeHistoryItem::IID) {
            *obj = nullptr;
            return Rtl::E_NOINTERFACE;
        }
        return TViTreeHistoryItem::QueryInterface(iid, obj);
    }
};

TEST(ViTreeNavigator, HistoryItemThatRefusesTheItemInterface) {
    TFixture f;
    Intf<IViTreeHistory> history = f.Nav->CreateHistory();
    // The class descends from the history item, so it is accepted here. The refusal shows only
    // when AddNode asks a new item for its interface.
    history->SetItemClass(&TRefusingItem::StaticClass());
    EXPECT_EQ(TnTest::MessageOf<EViTree>([&] { history->AddNode(f.A.get()); }),
              "Unable to get IViTreeHistoryItem interface from class TRefusingItem!");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { history->AddNode(f.A.get()); }), 1300);
    EXPECT_EQ(history->GetCount(), 0);
}

TEST(ViTreeNavigator, FavouritesFollowRenamesAndRemovals) {
    TFixture f;
    Intf<IViTreeFavorites> favorites = f.Nav->CreateFavorites();
    EXPECT_EQ(favorites->GetSelected()->GetName(), "Root");
    EXPECT_EQ(favorites->GetOwner().get(), f.Nav.get());
    Intf<IViTreeAliasNode> fa = favorites->AddNode(f.A2.get());
    Intf<IViTreeAliasNode> fb = favorites->AddNode(f.B1.get());
    EXPECT_EQ(fa->GetName(), "a2");
    EXPECT_EQ(fa->GetTargetNode().get(), f.A2.get());
    // Selecting an alias moves the navigator to the node the alias stands for.
    favorites->SetSelected(fb.get());
    EXPECT_EQ(f.Selected(), "b1");
    f.A2->SetName("second");
    EXPECT_EQ(fa->GetName(), "second");
    // Deleting a target removes its alias as well, so only fa is left of the two.
    f.B1->Delete();
    EXPECT_EQ(favorites->GetRoot()->GetChildCount(), 1);
    // Taking the list off the navigator clears its owner but leaves the list itself in use, so the
    // test finalizes it separately.
    f.Nav->RemoveFavoritesList(favorites.get());
    EXPECT_FALSE(favorites->GetOwner());
    favorites->Finalize();
}

} // namespace ViTreeNavigatorTests
