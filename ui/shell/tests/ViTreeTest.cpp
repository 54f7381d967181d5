// The navigator tree: ids, paths, case rules, moves, broadcasts, batches, lazy children, errors and the stream.

#include "foundation/testsupport/ErrorNo.h"
#include "foundation/base/streams/VodDTStream30.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"
#include "ui/shell/impViTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ViTreeTests {

using namespace BaseViews;
using Rtl::Intf;

Intf<IViTree> NewTree() { return Intf<IViTree>(Rtl::New<TViTree>()); }

// Records every message the tree's owner receives.
struct TRecorder {
    std::vector<std::pair<TViTreeChangeType, std::string>> Messages;
    // A single change arrives with a node and a batch with a container. For a container the
    // recorded name is its size, for example "container:3", so one log can check both kinds.
    void OnChange(IViTreeRoot*, const TViTreeMessage& msg) {
        std::string name;
        if (auto node = Rtl::Supports<IViTreeNode>(msg.Node)) name = node->GetName();
        if (auto c = Rtl::Supports<INodesContainer>(msg.Node)) name = "container:" + std::to_string(c->GetCount());
        Messages.emplace_back(msg.ChangeType, name);
    }
    // The event is bound to this object's address, so the recorder must outlive the messages. The
    // tests finalize the tree while the recorder is still in scope.
    TViTreeEvent Handler() { return TViTreeEvent::Bind<&TRecorder::OnChange>(this); }
};

// A child whose stored index differs from its position is marked, for example "a,b(index 0)".
// Comparing with a plain list of names therefore also checks that the siblings were renumbered.
std::string Names(IViTreeNode* node) {
    std::string s;
    for (std::int32_t i = 0; i < node->GetChildCount(); ++i) {
        Intf<IViTreeNode> c = node->GetChildren(i);
        if (!s.empty()) s += ",";
        s += c->GetName();
        if (c->GetIndex() != i) s += "(index " + std::to_string(c->GetIndex()) + ")";
    }
    return s;
}

// A small streamable external object.
class TTagObject : public BaseRuntime::TVodRoot {
    TN_CLASS(TTagObject, BaseRuntime::TVodRoot)
public:
    std::string Tag;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject*) override { writer->WriteString(Tag, ""); }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject*, std::uint16_t) override {
        Tag = reader->ReadString("", "");
    }
};
// The registration runs during static initialization, before the tests start, so the class is
// known by the time StreamWithNodeObjects rebuilds tags from bytes.
const Rtl::TClassRegistrar RegTag(TTagObject::StaticClass());

// The cast through IVodRoot picks the interface that TagOf asks for later. The returned reference
// keeps the object alive after the local t is gone.
Intf<Rtl::IInterface> Tag(const std::string& text) {
    Intf<TTagObject> t(Rtl::New<TTagObject>());
    t->Tag = text;
    return Intf<Rtl::IInterface>(static_cast<BaseRuntime::IVodRoot*>(t.get()));
}

// Gives "-" both for a node without an external object and for an object of another class.
std::string TagOf(IViTreeNode* node) {
    auto vod = Rtl::Supports<BaseRuntime::IVodRoot>(node->GetExtObject());
    auto* t = vod ? dynamic_cast<TTagObject*>(vod->GetObject()) : nullptr;
    return t ? t->Tag : std::string("-");
}

TEST(ViTree, NewTreeHasRootWithIdOneAndChildrenGetPaths) {
    Intf<IViTree> tree = NewTree();
    Intf<IViTreeNode> root = tree->GetRoot();
    EXPECT_EQ(root->GetName(), "Root");
    EXPECT_EQ(root->GetId(), 1);
    // The root's own path is empty, so a child's path starts with the delimiter and not with
    // "/Root".
    EXPECT_EQ(root->GetPath(), "");
    Intf<IViTreeNode> exp = root->Add("Experiments");
    EXPECT_EQ(exp->GetId(), 2);
    EXPECT_EQ(exp->GetPath(), "/Experiments");
    Intf<IViTreeNode> sub = exp->Add("Runs");
    EXPECT_EQ(sub->GetPath(), "/Experiments/Runs");
    // The new delimiter shows up in the path of a node that was added before the change.
    tree->SetPathDelimiter('\\');
    EXPECT_EQ(sub->GetPath(), "\\Experiments\\Runs");
    EXPECT_EQ(root->FindNode(3u).get(), sub.get());
    EXPECT_FALSE(root->FindNode(99u));
    tree->Finalize();
}

TEST(ViTree, RenameRulesAndCaseInsensitiveFind) {
    Intf<IViTree> tree = NewTree();
    TRecorder rec;
    tree->SetOnChange(rec.Handler());
    Intf<IViTreeNode> root = tree->GetRoot();
    Intf<IViTreeNode> a = root->Add("alpha");
    Intf<IViTreeNode> b = root->Add("beta");
    rec.Messages.clear();
    a->SetName("alpha");
    EXPECT_TRUE(rec.Messages.empty());
    EXPECT_EQ(TnTest::MessageOf<EDuplicateNode>([&] { b->SetName("alpha"); }),
              "An Item Named \"alpha\" Already Exists in \"Root\"");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { b->SetName("alpha"); }), 1052);
    EXPECT_EQ(b->GetName(), "beta");
    // Renaming compares names with case, so "ALPHA" may stand beside "alpha". Finding ignores
    // case, so both match "/Alpha" and the earlier child a is returned.
    b->SetName("ALPHA");
    ASSERT_EQ(rec.Messages.size(), 1u);
    EXPECT_EQ(rec.Messages[0].first, hctRename);
    EXPECT_EQ(root->FindNode(std::string("/Alpha")).get(), a.get());
    EXPECT_EQ(root->FindNode(std::string(" alpha ")).get(), a.get()) << "segments are trimmed";
    tree->Finalize();
}

TEST(ViTree, PathsWithDotsAndEmptySegments) {
    Intf<IViTree> tree = NewTree();
    Intf<IViTreeNode> root = tree->GetRoot();
    Intf<IViTreeNode> a = root->Add("a");
    Intf<IViTreeNode> b = a->Add("b");
    Intf<IViTreeNode> c = b->Add("c");
    Intf<IViTreeNode> x = a->Add("x");
    EXPECT_FALSE(c->FindNode(std::string("")));
    // Each dot climbs one level from c, whose path is /a/b/c: one dot gives the parent b, two give
    // a, and "../x" goes on down from a.
    EXPECT_EQ(c->FindNode(std::string("..")).get(), a.get());
    EXPECT_EQ(c->FindNode(std::string(".")).get(), b.get());
    EXPECT_EQ(c->FindNode(std::string("../x")).get(), x.get());
    EXPECT_EQ(TnTest::ErrorNoOf([&] { c->FindNode(std::string("..x")); }), 1292);
    EXPECT_EQ(TnTest::MessageOf<EViTree>([&] { c->FindNode(std::string("..x")); }), "Invalid path!");
    // Three dots would reach Root from c, so five run past the top. That gives an empty result,
    // unlike the malformed "..x", which raises an error.
    EXPECT_FALSE(c->FindNode(std::string(".....")));
    // A lone delimiter returns the node that was asked, here a, and not the root.
    EXPECT_EQ(a->FindNode(std::string("/")).get(), a.get());
    EXPECT_EQ(root->FindNode(std::string("/a//b")).get(), a.get()) << "an empty segment ends the search";
    EXPECT_EQ(root->FindNode(std::string("/a/b/c")).get(), c.get());
    EXPECT_FALSE(root->FindNode(std::string("/a/q")));
    tree->Finalize();
}

TEST(ViTree, MovesReorderAndReparent) {
    Intf<IViTree> tree = NewTree();
    TRecorder rec;
    tree->SetOnChange(rec.Handler());
    Intf<IViTreeNode> root = tree->GetRoot();
    Intf<IViTreeNode> f = root->Add("f");
    Intf<IViTreeNode> a = f->Add("a");
    Intf<IViTreeNode> b = f->Add("b");
    Intf<IViTreeNode> c = f->Add("c");
    rec.Messages.clear();
    c->MoveUp();
    EXPECT_EQ(Names(f.get()), "a,c,b");
    ASSERT_EQ(rec.Messages.size(), 1u);
    EXPECT_EQ(rec.Messages[0].first, hctMove);
    a->MoveRight(); // into its following sibling c
    EXPECT_EQ(Names(f.get()), "c,b");
    EXPECT_EQ(Names(c.get()), "a");
    // The last child cannot move right: nothing changes.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { b->MoveRight(); }), 1291);
    EXPECT_EQ(TnTest::MessageOf<EViTree>([&] { b->MoveRight(); }), "Invalid index: 1");
    EXPECT_EQ(Names(f.get()), "c,b");
    // The only child moving up (or down) goes out to its grandparent as its last child.
    a->MoveUp();
    EXPECT_EQ(Names(f.get()), "c,b,a");
    EXPECT_EQ(a->GetParent().get(), f.get());
    b->MoveLeft();
    EXPECT_EQ(Names(root.get()), "f,b");
    EXPECT_EQ(b->GetIndex(), 1);
    // MoveTo re-parents at a clamped index.
    b->MoveTo(c.get(), 99);
    EXPECT_EQ(Names(c.get()), "b");
    EXPECT_EQ(b->GetPath(), "/f/c/b");
    tree->Finalize();
}

TEST(ViTree, MovingAChildOfTheRootOutIsRefusedAndKeepsIt) {
    Intf<IViTree> tree = NewTree();
    Intf<IViTreeNode> root = tree->GetRoot();
    Intf<IViTreeNode> first = root->Add("first");
    Intf<IViTreeNode> last = root->Add("last");
    // A child at the edge of the list would have to leave its parent, but above Root there is
    // nowhere to go. Each refused move must leave order and parent untouched.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { first->MoveLeft(); }), 1291);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { first->MoveUp(); }), 1291);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { last->MoveDown(); }), 1291);
    EXPECT_EQ(Names(root.get()), "first,last");
    EXPECT_EQ(first->GetParent().get(), root.get());
    tree->Finalize();
}

TEST(ViTree, BroadcastCounterAndBatchMessage) {
    Intf<IViTree> tree = NewTree();
    TRecorder rec;
    tree->SetOnChange(rec.Handler());
    Intf<IViTreeNode> root = tree->GetRoot();
    // Disabling is counted, not switched: two disables and one enable leave the count at 1, so
    // "quiet" is added without a message.
    tree->DisableBroadcasts();
    tree->DisableBroadcasts();
    tree->EnableBroadcasts();
    root->Add("quiet");
    EXPECT_TRUE(rec.Messages.empty());
    tree->EnableBroadcasts();
    // If the count could fall to -1, a later single disable would bring it only to 0 and silence
    // nothing.
    tree->EnableBroadcasts(); // stays at 0
    EXPECT_FALSE(tree->BroadcastsDisabled());
    root->Add("loud");
    ASSERT_EQ(rec.Messages.size(), 1u);
    EXPECT_EQ(rec.Messages[0], std::make_pair(hctAdd, std::string("loud")));
    rec.Messages.clear();
    root->BeginBatchOperation();
    std::vector<Intf<IViTreeNode>> added;
    for (const char* n : {"x", "y", "z"}) added.push_back(root->Add(n));
    // The three adds were held back during the batch; closing it sends one message that carries
    // all of them.
    root->EndBatchOperation(hctAdd, &added);
    ASSERT_EQ(rec.Messages.size(), 1u);
    EXPECT_EQ(rec.Messages[0], std::make_pair(hctAdd, std::string("container:3")));
    root->BeginBatchOperation();
    EXPECT_EQ(TnTest::ErrorNoOf([&] { root->EndBatchOperation(hctAdd, nullptr); }), 1054);
    EXPECT_EQ(TnTest::MessageOf<EViTree>([&] { root->EndBatchOperation(hctAdd, nullptr); }),
              "Attempted to create a TNodesContainer without providing a list of nodes");
    tree->Finalize();
}

struct TLoader {
    int Calls = 0;
    void Load(IViTreeRoot*, const TViTreeMessage& msg) {
        ++Calls;
        auto node = Rtl::Supports<IViTreeNode>(msg.Node);
        if (msg.ChangeType == hctLoadChildren && node) node->Add("loaded");
    }
    // The value 7 differs from both -1, the answer without a handler, and 1, the real count after
    // loading.
    static std::int32_t Predict(IViTree*, IViTreeNode*) { return 7; }
};

TEST(ViTree, LazyChildrenPredictionAndErrors) {
    Intf<IViTree> tree = NewTree();
    Intf<IViTreeNode> root = tree->GetRoot();
    TLoader loader;
    EXPECT_EQ(root->GetPredictedChildCount(), -1);
    tree->SetOnPredictChildCount(TViTreeNodeEvent::Bind<&TLoader::Predict>());
    EXPECT_EQ(root->GetPredictedChildCount(), 7);
    tree->SetOnLoadChildren(TViTreeEvent::Bind<&TLoader::Load>(&loader));
    root->LoadChildren();
    // The second call finds the children already loaded and does not call the handler again.
    root->LoadChildren();
    EXPECT_EQ(loader.Calls, 1);
    EXPECT_TRUE(root->GetChildrenLoaded());
    // Once the children are loaded, the real count replaces the prediction.
    EXPECT_EQ(root->GetPredictedChildCount(), 1);
    // A deleted node has no owner and no parent.
    Intf<IViTreeNode> gone = root->Add("gone");
    gone->Delete();
    EXPECT_EQ(TnTest::ErrorNoOf([&] { gone->Delete(); }), 1288);
    EXPECT_EQ(TnTest::MessageOf<EViTree>([&] { gone->LoadChildren(); }),
              "fOwner is unassigned in TViTreeNode.LoadChildren!");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { tree->SetNodeClass(&TViTreeHistoryItem::StaticClass()); }), 1293);
    EXPECT_EQ(TnTest::MessageOf<EViTree>([&] { tree->SetNodeClass(&TViTreeHistoryItem::StaticClass()); }),
              "Node class TViTreeHistoryItem is not a descendant of TViTreeNode!");
    // The class is used for nodes added from here on; the existing root stays what it was.
    tree->SetNodeClass(&TViTreeAliasNode::StaticClass());
    EXPECT_TRUE(Rtl::Supports<IViTreeAliasNode>(root->Add("alias")));
    std::string message;
    // CanDelete and CanMove do not throw. They return false and put the reason into the string
    // passed by reference.
    EXPECT_FALSE(root->CanDelete(message));
    EXPECT_EQ(message, "Nodes without parents cannot be deleted!");
    EXPECT_FALSE(root->CanMove(nullptr, message));
    EXPECT_EQ(message, "Nodes without parents cannot be moved");
    tree->Finalize();
}

TEST(ViTree, UnlinkKeepsSubtreeAndInsertRenumbers) {
    Intf<IViTree> tree = NewTree();
    Intf<IViTreeNode> root = tree->GetRoot();
    Intf<IViTreeNode> a = root->Add("a");
    Intf<IViTreeNode> b = root->Add("b");
    Intf<IViTreeNode> a1 = a->AddObject("a1", Tag("t").get());
    // Unlinking takes a out of the child list without destroying it: a1 and its tag survive below,
    // and b moves up to index 0.
    a->Unlink();
    EXPECT_EQ(Names(root.get()), "b");
    EXPECT_EQ(b->GetIndex(), 0);
    EXPECT_EQ(TagOf(a1.get()), "t");
    // Only b is left in the list, so index 5 is out of range. The failed call leaves a free to be
    // inserted again.
    EXPECT_THROW(root->Insert(5, a.get()), Rtl::EListError);
    root->Insert(0, a.get());
    EXPECT_EQ(Names(root.get()), "a,b");
    EXPECT_EQ(b->GetIndex(), 1);
    struct TCounter : TViTreeVisitor {
        std::vector<std::string> Seen;
        void Visit(IViTreeNode* node, bool& stop) override {
            Seen.push_back(node->GetName());
            stop = node->GetName() == "a1";
        }
    };
    Intf<TCounter> v(Rtl::New<TCounter>());
    // With true the walk goes down into each child before its next sibling. It stops at a1, so b
    // is not seen.
    root->Visit(v.get(), true);
    EXPECT_EQ(v->Seen, (std::vector<std::string>{"Root", "a", "a1"}));
    v->Seen.clear();
    // With false only the node and its direct children are visited. The walk does not reach a1, so
    // the stop condition is not met and b is seen.
    root->Visit(v.get(), false);
    EXPECT_EQ(v->Seen, (std::vector<std::string>{"Root", "a", "b"}));
    tree->Finalize();
}

// A node loaded from foreign data is refused.
TEST(ViTree, NodeLoadedWithForeignDataIsRefused) {
    Intf<TViTreeNode> node(Rtl::New<TViTreeNode>());
    Intf<TTagObject> other(Rtl::New<TTagObject>());
    // The reader can be null because the call is expected to fail on the class of the source
    // object, before anything is read.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { node->LoadFromStream(nullptr, other.get(), 1); }), 1290);
}

struct TExtStreamer {
    int Loads = 0;
    // Save and Load form a pair: one string is written per call and one is read back. The text
    // comes from the node's name, so nodes without an external object get one too.
    void Save(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject*, IViTreeNode* node, Rtl::IInterface*) {
        writer->WriteString("ext of " + node->GetName(), "");
    }
    Intf<Rtl::IInterface> Load(BaseRuntime::IQblStreamReader* reader, Rtl::TObject*, std::uint16_t) {
        ++Loads;
        return Tag(reader->ReadString("", ""));
    }
};

// Ids follow the order of the adds: Root 1, Data 2, Run 1 3, Run 2 4, Templates 5. The golden
// files and the id checks depend on it, so new nodes or another order would change them. The
// caller finalizes the tree.
Intf<IViTree> SmallTree() {
    Intf<IViTree> tree = NewTree();
    Intf<IViTreeNode> root = tree->GetRoot();
    Intf<IViTreeNode> data = root->AddObject("Data", Tag("data").get());
    data->AddObject("Run 1", Tag("run1").get());
    data->Add("Run 2");
    root->AddObject("Templates", Tag("templates").get());
    return tree;
}

// Save and Load both take their filer from here, so signature and version agree on the two sides.
Intf<BaseRuntime::TVodStreamFiler> NewFiler() {
    Intf<BaseRuntime::TVodStreamFiler> filer(Rtl::New<BaseRuntime::TVodStreamFiler>());
    filer->SetDocSignature("VTRE");
    filer->SetDocVersion("1");
    return filer;
}

std::string Save(IViTree* tree) {
    Rtl::TStringStream stream;
    NewFiler()->SaveToStream(&stream, Rtl::As<BaseRuntime::IQblStreamable>(Intf<IViTree>(tree)).get());
    return stream.DataString();
}

void Load(const std::string& bytes, IViTree* tree) {
    Rtl::TStringStream stream(bytes);
    // A failed ASSERT leaves only this function, not the test that called it, so the checks after
    // a failed load still run.
    ASSERT_TRUE(NewFiler()->LoadFromStream(&stream, Rtl::As<BaseRuntime::IQblStreamable>(Intf<IViTree>(tree)).get(),
                                           nullptr));
}

// The bytes as hexadecimal lines of 16, for a golden file that diffs readably.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast a byte of 0x80 or more could be negative where char is signed, and
        // would index outside the digits.
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
        // A line ends after its sixteenth byte and after the last byte, so 17 bytes give a full
        // line and a line with one.
        out += (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ';
    }
    return out;
}

TEST(ViTree, StreamWithoutNodeObjectsKeepsNamesIdsOrderAndNextId) {
    Intf<IViTree> tree = SmallTree();
    TExtStreamer streamer;
    Rtl::As<IViTreePersistence>(tree)->SetOnSaveExtObject(
        TSaveExtObjectEvent::Bind<&TExtStreamer::Save>(&streamer));
    const std::string text = Save(tree.get());
    EXPECT_TRUE(TnTest::MatchesGolden(Hex(text), TnTest::DataPath(__FILE__, "vitree_small.hex")));

    Intf<IViTree> loaded = NewTree();
    Rtl::As<IViTreePersistence>(loaded)->SetOnLoadExtObject(
        TLoadExtObjectEvent::Bind<&TExtStreamer::Load>(&streamer));
    Load(text, loaded.get());
    // The handler runs once for each of the five nodes, including Root and Run 2, which had no
    // external object when they were saved.
    EXPECT_EQ(streamer.Loads, 5);
    Intf<IViTreeNode> root = loaded->GetRoot();
    EXPECT_EQ(root->GetName(), "Root");
    EXPECT_EQ(Names(root.get()), "Data,Templates");
    Intf<IViTreeNode> run2 = root->FindNode(std::string("/Data/Run 2"));
    ASSERT_TRUE(run2);
    EXPECT_EQ(run2->GetId(), 4);
    EXPECT_EQ(run2->GetParent()->GetName(), "Data");
    EXPECT_EQ(TagOf(run2.get()), "ext of Run 2");
    EXPECT_FALSE(run2->GetChildrenLoaded());
    // The next id travels with the stream. Ids 1 to 5 are taken, so a node added after loading
    // gets 6 and collides with none.
    EXPECT_EQ(dynamic_cast<TViTree*>(loaded.get())->NextId(), 6);
    EXPECT_EQ(root->Add("new")->GetId(), 6);
    tree->Finalize();
    loaded->Finalize();
}

TEST(ViTree, StreamWithNodeObjects) {
    Intf<IViTree> tree = SmallTree();
    // The flag is set on both trees, for writing and for reading. No handlers are needed here: the
    // tags pass through TTagObject's own stream methods.
    Rtl::As<IViTreePersistence>(tree)->SetStreamNodeObjects(true);
    const std::string text = Save(tree.get());
    EXPECT_TRUE(TnTest::MatchesGolden(Hex(text), TnTest::DataPath(__FILE__, "vitree_small_objects.hex")));
    Intf<IViTree> loaded = NewTree();
    Rtl::As<IViTreePersistence>(loaded)->SetStreamNodeObjects(true);
    Load(text, loaded.get());
    Intf<IViTreeNode> root = loaded->GetRoot();
    EXPECT_EQ(TagOf(root->FindNode(std::string("/Data/Run 1")).get()), "run1");
    // Run 2 was added without an object and comes back without one, where the handlers of the
    // previous test gave it a text.
    EXPECT_EQ(TagOf(root->FindNode(std::string("/Data/Run 2")).get()), "-");
    EXPECT_EQ(TagOf(root->FindNode(std::string("/Templates")).get()), "templates");
    tree->Finalize();
    loaded->Finalize();
}

} // namespace ViTreeTests
