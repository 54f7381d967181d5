// The navigator over the database's folders, the user and form preferences and the database version service on
// a real Vantor4 in the test's process over an embedded store, with a second persistence manager as another
// client.

#include "app/impNavApplication.h"
#include "app/impZDNavigator.h"
#include "app/ZDFormAdapters.h"
#include "app/impZDFormProperty.h"
#include "app/impZDUserProperty.h"
#include "app/impZDdbVersion.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ErrorNo.h"
#include "model/intDUDuvModel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/testsupport/StoreHarness.h"
#include "model/uModelClassIds.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "foundation/base/streams/QblXMLFiler.h"
#include "persistence/uZDXML.h"
#include "ui/charts/impZDChartBaseProperties.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Lists.h"
#include "platform/testsupport/Raises.h"
#include "platform/ui/uikit/Controls.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <thread>

namespace NavigatorStoreTests {

using namespace BaseAppViews;
using namespace BaseStore;
using namespace BaseViews;
using Rtl::Intf;

// A stored object of the tests' own class, category "Other".
class TNavTestDoc : public BaseModel::TEMPersistent {
    TN_CLASS(TNavTestDoc, BaseModel::TEMPersistent)
};
// Both registrars are namespace-scope objects, so they run before a test body starts. The id
// "NavTestDoc" is the one AddDoc hands to CreateObject and the one GetObjClassName answers later;
// "Other" is the category that the readability test expects of such a node.
const Rtl::TClassRegistrar RegisterDoc(TNavTestDoc::StaticClass());
const BaseModel::TModelClassIdsRegistrar DocClassIds({{"NavTestDoc", "navigator test document", "Other",
                                                       &TNavTestDoc::StaticClass()}});

// The articles of the navigator's authors, in order.
struct TArticleLog {
    // Node and Other stay empty when the article has no such node. Container and ContainerCount
    // are set just for an article whose message node is a container, which is how a batch of
    // children is told from a single child.
    struct TEntry {
        std::string Author, Name, Node, Other;
        bool Container = false;
        std::int32_t ContainerCount = 0;
    };
    std::vector<TEntry> Entries;
    // Copies names and counts out of the article at the moment it is published and keeps no
    // reference to a node. The log can therefore be read after the tree has changed or gone. An
    // article that supports none of the node interfaces still leaves an entry with its author and
    // name.
    void Handle(BaseRuntime::IPubArticle* article) {
        TEntry e{article->GetAuthor(), article->GetName(), {}, {}, false, 0};
        Intf<BaseRuntime::IPubArticle> a(article);
        // The article interface may be there while the nodes behind it are null: an add has no
        // other node, for example. Each is tested before its name is read.
        if (auto node = Rtl::Supports<IViTreeNodeArticle>(a)) {
            if (auto n = node->GetViTreeNode()) e.Node = n->GetName();
            if (auto o = node->GetOtherNode()) e.Other = o->GetName();
        }
        if (auto tree = Rtl::Supports<IViTreeArticle>(a))
            if (auto container = Rtl::Supports<INodesContainer>(tree->GetMsg().Node)) {
                e.Container = true;
                e.ContainerCount = container->GetCount();
            }
        Entries.push_back(e);
    }
    // Sums the matches, as each comparison adds 0 or 1. Entries are not removed here, so a test
    // that wants the articles of one step clears Entries before that step.
    std::int32_t Count(const std::string& author, const std::string& name) const {
        std::int32_t n = 0;
        for (const auto& e : Entries) n += e.Author == author && e.Name == name;
        return n;
    }
};

// SetUp and TearDown both walk this list, so subscriptions and their removal match. An author not
// listed here never reaches the log, and Count would answer 0 for it.
const char* const Authors[] = {"AUT_Navigator", "AUT_History", "AUT_Favorites", "AUT_NavApp"};

// Common ground for the tests below: a started store, an application over it and a log subscribed
// to its articles. Nobody is logged in after SetUp; each test chooses when to call LoginAs,
// because what the tree shows before the login is itself tested.
class NavigatorStore : public ::testing::Test {
protected:
    ModelTest::TStoreHarness Store;
    Intf<TZDNavApplication> App;
    TArticleLog Log;

    // The order matters: the store's framework supplies the publisher, the subscriptions come
    // next, and the application is made last. Articles published while it initializes would then
    // reach the log as well.
    void SetUp() override {
        Store.Start({"KORAL_Database_Version"});
        for (const char* author : Authors)
            Store.Publisher->Subscribe(author, "*", BaseRuntime::TArticleHandler::Bind<&TArticleLog::Handle>(&Log));
        // Initialize and Loaded are called by hand, in this order, and bring the application to
        // the state in which the tests find it. The tests that make their own TQuietNavApplication
        // leave both calls out.
        App = Intf<TZDNavApplication>(Rtl::New<TZDNavApplication>());
        App->Initialize();
        App->Loaded();
    }
    // Undoes SetUp in reverse. The log is unsubscribed first, so the articles of the shutdown do
    // not reach it, and the store is stopped last, when the application no longer uses it.
    void TearDown() override {
        for (const char* author : Authors)
            Store.Publisher->Unsubscribe(author, "*", BaseRuntime::TArticleHandler::Bind<&TArticleLog::Handle>(&Log));
        // App is null here when a test has shut the application down and released it itself, as
        // the logout test does.
        if (App) App->Shutdown();
        App = nullptr;
        Store.Stop();
    }
    // Waits for news from another client, which arrives through the main loop. Pending work is
    // processed before the condition is looked at, so one that already holds returns without a
    // sleep. With 200 attempts and 25 ms after each failed one, it gives up after about 5 seconds
    // and answers false. The condition may also store what it finds in a captured variable, as the
    // node searches do.
    template <class F>
    bool Eventually(F condition) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            Core::processPending();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // The object id of a folder equals the UID of the tree node standing for it, so tests can go
    // from a folder of either client to the node in this client's tree.
    static std::string IdOf(IFolder* folder) { return Rtl::As<IBasePersistenceCapable>(Intf<IFolder>(folder))->GetObjectId(); }
    // Expects the folder to hold a sub-folder entry of that name; the entry found is used without
    // a check.
    static Intf<IFolder> Sub(IFolder* folder, const std::string& name) {
        return Rtl::As<ISubFolderEntry>(folder->GetEntryByName(name))->GetFolder();
    }
    // Searches by id and may load folders on the way, so it can change which nodes exist. Answers
    // null when the id is not found, which is why callers wrap it in Eventually or assert the
    // result.
    Intf<IEMTreeNode> Node(const std::string& folderId) { return App->FindTreeNode(folderId, nullptr, true); }
    // Takes the direct children in tree order. Comparing the result with a list therefore checks
    // the order as well as the names.
    static std::vector<std::string> Names(IViTreeNode* node) {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < node->GetChildCount(); ++i) names.push_back(node->GetChildren(i)->GetName());
        return names;
    }
    // Data/Work as the other client's own folder object. Changes have to be made through it to
    // count as that client's; the id is the same in both clients, the object is not.
    Intf<IFolder> TheirWork(IPersistenceMgr* other) {
        return Rtl::As<ISubFolderEntry>(other->GetFolderSystem()->GetRoot()->FindEntryByPath("Data/Work", "/"))->GetFolder();
    }
    // Makes a TNavTestDoc through the schema and files it in the folder, then looks the entry up
    // by the name given at creation. The folder may belong to either client, as the schema is
    // shared by the process.
    Intf<IObjectEntry> AddDoc(IFolder* folder, const std::string& name) {
        Intf<Rtl::IInterface> made = BaseRuntime::Schema()->CreateObject("NavTestDoc", nullptr, name);
        folder->AddEntry(made.get(), "");
        return Rtl::As<IObjectEntry>(folder->GetEntryByName(name));
    }
};

// No login takes place here, so this is the state left by SetUp alone: a root that counts as a
// folder but has no loaded target, no children and no home node.
TEST_F(NavigatorStore, BeforeTheLoginTheRootStandsForAnEmptyFolder) {
    Intf<IEMTreeNode> root = Rtl::As<IEMTreeNode>(App->GetRoot());
    EXPECT_EQ(root->GetName(), "Root");
    EXPECT_TRUE(root->GetIsFolder());
    EXPECT_FALSE(root->GetIsTargetLoaded());
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_FALSE(App->GetUserHome());
}

// The login replaces the placeholder root by a node over the store's root folder, publishes it and
// then selects the user's home node. The assertions follow that order.
TEST_F(NavigatorStore, AfterTheLoginTheTreeHoldsTheRootFolderAndTheNavigatorStandsOnTheHomeNode) {
    Store.LoginAs("admin");
    Intf<IEMTreeNode> root = Rtl::As<IEMTreeNode>(App->GetRoot());
    EXPECT_EQ(root->GetName(), "Root");
    EXPECT_EQ(root->GetUID(), IdOf(Store.Root().get()));
    EXPECT_EQ(root->GetObjCategory(), "Folder");
    std::vector<std::string> top = Names(root.get());
    EXPECT_NE(std::find(top.begin(), top.end(), "Data"), top.end());
    // The root is announced once, as a node article.
    ASSERT_GE(Log.Count("AUT_Navigator", "ART_ADD"), 1);
    // The log was subscribed before the application was made, so its first entry is the first
    // article that the application published at all.
    EXPECT_EQ(Log.Entries.front().Name, "ART_ADD");
    EXPECT_EQ(Log.Entries.front().Node, "Root");
    // The home node: found among the nodes present, cached, selected.
    Intf<IEMUser> user = App->GetSecurityMgr()->GetActiveUser();
    // Stops the test before the null user would be used for its home folder below.
    ASSERT_TRUE(user);
    Intf<IEMTreeNode> home = App->GetUserHome();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->GetUID(), IdOf(user->GetHomeFolder().get()));
    EXPECT_EQ(App->GetUserHome().get(), home.get());
    // The selected node is brought to IEMTreeNode before the comparison, since pointers to two
    // interfaces of one object need not be equal.
    EXPECT_EQ(Rtl::Supports<IEMTreeNode>(App->GetNavigator()->GetSelected()).get(), home.get());
    // Accessors through the experiment provider.
    EXPECT_TRUE(App->GetLoginContext());
    EXPECT_TRUE(App->GetUser());
    EXPECT_EQ(App->GetFolderSystem().get(), Store.Mgr->GetFolderSystem().get());
}

// How LoadChildren announces what it loads depends on the number of children: four give one
// article with a container of 4, one gives an article naming the node itself, none gives no
// article. The second half looks nodes up by id, by entry and by path.
TEST_F(NavigatorStore, AFolderLoadsItsChildrenInOneBatchAndASingleEntryWithout) {
    // Made by another client before this one logs in, so that this one has loaded none of the folders.
    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<IFolder> work = TheirWork(other.get());
    Intf<IFolder> many = work->AddSubFolder("Many", false, "");
    for (const char* name : {"A", "B", "C"}) many->AddSubFolder(name, false, "");
    Intf<IFolder> one = work->AddSubFolder("One", false, "");
    one->AddSubFolder("Only", false, "");
    work->AddSubFolder("None", false, "");
    Intf<IFolder> deep = many->AddSubFolder("Deep", false, "");
    Store.LoginAs("admin");
    // Found by id, loading the folders on the way; the closed folders predict their children.
    Intf<IEMTreeNode> manyNode;
    // The assignment inside the condition keeps the node that ended the wait, so it need not be
    // searched again afterwards.
    ASSERT_TRUE(Eventually([&] { return bool(manyNode = Node(IdOf(many.get()))); }));
    Intf<IEMTreeNode> oneNode = Node(IdOf(one.get()));
    ASSERT_TRUE(oneNode);
    // Fresh nodes over the entries (the folders may have been loaded already by the other client's news).
    Intf<IViTreeNode> root = App->GetRoot();
    // Puts a second node over the same folder entry below the root and loads its children under
    // observation. The entry has to be assigned before LoadChildren, which works from it. The log
    // is cleared after the node is added and the folder fetched, so that it holds just the
    // articles of LoadChildren.
    auto fresh = [&](IEMTreeNode* like, const std::string& name) {
        Intf<IViTreeNode> node = root->CreateNode(name);
        Rtl::As<IEMTreeNodeImpl>(node)->AssignFolderEntryEx(like->GetFolderEntry().get());
        root->Add(node.get());
        Rtl::As<ISubFolderEntry>(like->GetFolderEntry())->GetFolder();
        Log.Entries.clear();
        node->LoadChildren();
        return node;
    };
    Intf<IViTreeNode> manyCopy = fresh(manyNode.get(), "Many copy");
    EXPECT_EQ(Names(manyCopy.get()), (std::vector<std::string>{"A", "B", "C", "Deep"}));
    // One article for all four children, not one for each.
    ASSERT_EQ(Log.Count("AUT_Navigator", "ART_ADD"), 1);
    EXPECT_TRUE(Log.Entries.back().Container);
    EXPECT_EQ(Log.Entries.back().ContainerCount, 4);
    Intf<IViTreeNode> oneCopy = fresh(oneNode.get(), "One copy");
    EXPECT_EQ(Names(oneCopy.get()), (std::vector<std::string>{"Only"}));
    ASSERT_EQ(Log.Count("AUT_Navigator", "ART_ADD"), 1);
    // A single child travels as the node itself, so the article names it and there is no container
    // to count.
    EXPECT_FALSE(Log.Entries.back().Container);
    EXPECT_EQ(Log.Entries.back().Node, "Only");
    // "None" has no variable of its own; its node is reached as a sibling, through the parent of
    // "One".
    Intf<IViTreeNode> noneCopy = fresh(Rtl::As<IEMTreeNode>(oneNode->GetParent()->FindNode("/None")).get(), "None copy");
    EXPECT_EQ(noneCopy->GetChildCount(), 0);
    EXPECT_EQ(Log.Count("AUT_Navigator", "ART_ADD"), 0);
    // The lazily found nodes hold the same children.
    manyNode->LoadChildren();
    EXPECT_EQ(Names(manyNode.get()), (std::vector<std::string>{"A", "B", "C", "Deep"}));
    // Without loading, only present nodes are found.
    EXPECT_FALSE(App->FindTreeNode(std::string(), nullptr, true));
    // An unknown id gives null and does not raise, so a caller has to test the answer.
    EXPECT_FALSE(App->FindTreeNode("no such id", nullptr, false));
    // "Many copy" below the root stands for the same entry, yet the search answers the node in the
    // folder's own place in the tree.
    EXPECT_EQ(App->FindTreeNode(manyNode->GetFolderEntry().get(), nullptr, false).get(), manyNode.get());
    // By the chain of ids: an entry below a folder whose node has not loaded its children has no node.
    auto* impl = dynamic_cast<TEMTreeNode*>(manyNode.get());
    // FindNodeByPath is called on the implementation class here, hence the cast from the
    // interface.
    ASSERT_TRUE(impl);
    // The variable "many" is the other client's object. The path search needs entries of this
    // client, so the folder is fetched again through this client's node.
    Intf<IFolder> ours = Rtl::As<ISubFolderEntry>(manyNode->GetFolderEntry())->GetFolder();
    Intf<IFolder> deepOurs = Sub(ours.get(), "Deep");
    Intf<IFolder> below = deepOurs->AddSubFolder("Below", false, "");
    Intf<IEMTreeNode> deepNode = Rtl::As<IEMTreeNode>(manyNode->FindNode("/Deep"));
    // The temporary Intf turns the entry into an IFolderEntry and lives until the end of the full
    // expression, so the raw pointer stays valid throughout the call.
    EXPECT_EQ(impl->FindNodeByPath(Intf<IFolderEntry>(deepOurs->GetEntry().get()).get()).get(), deepNode.get());
    // Had news already opened "Deep", a node for "Below" could be there. The expectation is
    // therefore checked just when the children are not loaded.
    if (!deepNode->GetChildrenLoaded()) {
        EXPECT_FALSE(impl->FindNodeByPath(Intf<IFolderEntry>(below->GetEntry().get()).get()));
    }
}

// The other client makes the changes, this client's tree is watched. Each step waits with
// Eventually, since the news comes in through the main loop and not within the call that made the
// change. "Target" is opened beforehand and "Closed" is not, because a move ends differently in
// the two cases.
TEST_F(NavigatorStore, AnotherClientsAddsRenamesMovesAndDeletesReachTheNodes) {
    Store.LoginAs("admin");
    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<IFolder> work = TheirWork(other.get());
    Intf<IFolder> target = work->AddSubFolder("Target", false, "");
    Intf<IFolder> closed = work->AddSubFolder("Closed", false, "");
    Intf<IEMTreeNode> workNode = Node(IdOf(work.get()));
    ASSERT_TRUE(workNode);
    Intf<IEMTreeNode> targetNode;
    ASSERT_TRUE(Eventually([&] { return bool(targetNode = Node(IdOf(target.get()))); }));
    // Opens the folder, so that an entry moved into it gets a node there instead of just vanishing
    // from its old place.
    targetNode->LoadChildren();
    ASSERT_TRUE(Eventually([&] { return workNode->FindNode("/Closed") != nullptr; }));
    // Added: a new last child named after the entry.
    Intf<IObjectEntry> doc = AddDoc(work.get(), "Doc 1");
    ASSERT_TRUE(Eventually([&] { return workNode->FindNode("/Doc 1") != nullptr; }));
    EXPECT_EQ(workNode->LastChild()->GetName(), "Doc 1");
    // Renamed.
    work->RenameEntry(Intf<IFolderEntry>(doc.get()).get(), "Doc 2");
    ASSERT_TRUE(Eventually([&] { return workNode->FindNode("/Doc 2") != nullptr; }));
    EXPECT_FALSE(workNode->FindNode("/Doc 1"));
    // Moved under an open folder: last child there.
    Log.Entries.clear();
    work->MoveEntry(Intf<IFolderEntry>(doc.get()).get(), target.get());
    ASSERT_TRUE(Eventually([&] { return targetNode->FindNode("/Doc 2") != nullptr; }));
    EXPECT_FALSE(workNode->FindNode("/Doc 2"));
    // The log was cleared before the move, so exactly one ART_MOVE belongs to it.
    EXPECT_EQ(Log.Count("AUT_Navigator", "ART_MOVE"), 1);
    // Moved under a folder not opened: the node goes, and comes back when that folder is opened.
    target->MoveEntry(Rtl::As<IFolderEntry>(target->GetEntryByName("Doc 2")).get(), closed.get());
    ASSERT_TRUE(Eventually([&] { return targetNode->FindNode("/Doc 2") == nullptr; }));
    Intf<IEMTreeNode> closedNode = Rtl::As<IEMTreeNode>(workNode->FindNode("/Closed"));
    // Neither finding the node nor moving an entry into its folder opens it. The moved entry gets
    // its node when LoadChildren reads the folder below.
    EXPECT_FALSE(closedNode->GetChildrenLoaded());
    closedNode->LoadChildren();
    EXPECT_TRUE(closedNode->FindNode("/Doc 2"));
    // Deleted.
    AddDoc(work.get(), "Gone");
    ASSERT_TRUE(Eventually([&] { return workNode->FindNode("/Gone") != nullptr; }));
    work->DeleteEntry(work->GetEntryByName("Gone").get());
    EXPECT_TRUE(Eventually([&] { return workNode->FindNode("/Gone") == nullptr; }));
}

// Two error numbers are told apart: 8052 for a node that was created without a folder entry, and
// 8053 for a change reported for an entry that has no node below the receiving one.
TEST_F(NavigatorStore, NodesRaise8052WithoutEntryAnd8053ForAnEntryWithoutNode) {
    Store.LoginAs("admin");
    Intf<IViTreeNode> bare = App->GetRoot()->CreateNode("Bare");
    Intf<IEMTreeNode> node = Rtl::As<IEMTreeNode>(bare);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { node->GetFolderEntry(); }), 8052);
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([&] { node->GetUID(); }),
              "Tree node \"Bare's FolderEntry is not available!");
    // Each of these calls needs the folder entry and has to raise the same number when there is
    // none. A new accessor that reads the entry belongs in this list.
    for (auto call : std::vector<std::function<void()>>{[&] { node->GetIsFolder(); }, [&] { node->GetObjCategory(); },
                                                        [&] { node->GetOwnerUID(); }, [&] { node->GetTargetObj(); },
                                                        [&] { Rtl::As<IEMTreeNodeImpl>(node)->InitializeFolderEntry(); }})
        EXPECT_EQ(TnTest::ErrorNoOf(call), 8052);
    // A rename reported for an entry without a node.
    Intf<IFolder> work = Store.Folder("Data/Work");
    Intf<IEMTreeNode> workNode = Node(IdOf(work.get()));
    ASSERT_TRUE(workNode);
    workNode->LoadChildren();
    // "Stranger" is made in Data, next to Work, so the node of Work has no child for it. The
    // handler is then called directly with the changes.
    Intf<IFolder> stranger = Store.Folder("Data")->AddSubFolder("Stranger", false, "");
    auto* impl = dynamic_cast<TEMTreeNode*>(workNode.get());
    ASSERT_TRUE(impl);
    Intf<IFolderEntry> strangerEntry(stranger->GetEntry().get());
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>(
                  [&] { impl->HandleFolderChange(work.get(), strangerEntry.get(), fcEntryRenamed); }),
              "Unable to find Navigator node for folder entry Stranger!");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { impl->HandleFolderChange(work.get(), strangerEntry.get(), fcEntryMoved); }), 8053);
    // A deletion of an entry without a node raises nothing, as there is no node to remove;
    // ErrorNoOf answers 0 for that. Renaming and moving need the node and raise 8053.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { impl->HandleFolderChange(work.get(), strangerEntry.get(), fcEntryDeleted); }), 0);
    // FindNodeByPath by the chain of ids: the root's own entry is never found; a present node is.
    EXPECT_FALSE(impl->FindNodeByPath(App->GetFolderSystem()->GetRootEntry().get()));
    EXPECT_EQ(impl->FindNodeByPath(Intf<IFolderEntry>(work->GetEntry().get()).get()).get(), workNode.get());
    EXPECT_FALSE(impl->FindNodeByPath(nullptr));
}

TEST_F(NavigatorStore, ReadabilityNoIsInheritedTheCategoryIsLookedUpOnceAndTheQueriesAnswer) {
    Store.LoginAs("admin");
    Intf<IFolder> work = Store.Folder("Data/Work");
    AddDoc(work.get(), "Doc");
    Intf<IEMTreeNode> workNode = Node(IdOf(work.get()));
    ASSERT_TRUE(workNode);
    workNode->LoadChildren();
    Intf<IEMTreeNode> doc = Rtl::As<IEMTreeNode>(workNode->FindNode("/Doc"));
    // The category is asked before the class and again after it, and the class twice. Both have to
    // stay the same whichever is asked first, and the class has to be the same object each time.
    EXPECT_EQ(doc->GetObjCategory(), "Other");
    Intf<BaseRuntime::IObjectClass> cls = doc->GetObjectClass();
    ASSERT_TRUE(cls);
    EXPECT_EQ(doc->GetObjCategory(), "Other");
    EXPECT_EQ(doc->GetObjectClass().get(), cls.get());
    EXPECT_EQ(doc->GetObjClassName(), "NavTestDoc");
    EXPECT_FALSE(doc->GetIsFolder());
    EXPECT_EQ(workNode->GetObjCategory(), "Folder");
    // A folder node answers the category "Folder" although it has no object class, so the class
    // can be null for a node that has a category.
    EXPECT_FALSE(workNode->GetObjectClass());
    // Readability: nrNo passes on, the others do not.
    for (TNodeReadable value : {nrNo, nrYes, nrUnknown}) {
        // The value is set on the parent before the child is created, because the child takes it
        // over at creation. With nrYes on the parent the child starts as nrUnknown; with nrNo it
        // starts as nrNo.
        workNode->SetNodeReadable(value);
        Intf<IEMTreeNode> child = Rtl::As<IEMTreeNode>(workNode->CreateNode("child"));
        EXPECT_EQ(child->GetNodeReadable(), value == nrNo ? nrNo : nrUnknown);
    }
    // The deletion query: under a folder node yes, under an object node no; the root has no parent.
    std::string message;
    EXPECT_TRUE(doc->CanDelete(message));
    // Builds a node below the document's node, over the same entry. Its parent is then an object
    // and not a folder, which is the case that the deletion query refuses.
    Intf<IViTreeNode> under = doc->CreateNode("under");
    Rtl::As<IEMTreeNodeImpl>(under)->AssignFolderEntryEx(doc->GetFolderEntry().get());
    doc->Add(under.get());
    EXPECT_FALSE(under->CanDelete(message));
    EXPECT_EQ(message, "Only objects that are children of folders can be deleted!");
    EXPECT_FALSE(App->GetRoot()->CanDelete(message));
    // The application answers yes without asking the node.
    EXPECT_TRUE(App->CanDeleteNode(under.get(), message));
    EXPECT_TRUE(App->CanMoveNode(under.get(), workNode.get(), message));
    EXPECT_TRUE(App->CanRenameNode(under.get(), message));
    EXPECT_TRUE(workNode->CanAdd(message));
    EXPECT_EQ(App->PredictChildCountHandler(App->GetTree().get(), doc.get()), 0);
}

// First real actions and their articles, then each change type handed to the handler directly,
// then the changes that the handlers refuse, and last the open and focus requests.
TEST_F(NavigatorStore, ThePublicationsTable) {
    Store.LoginAs("admin");
    Intf<IViTreeNavigator> nav = App->GetNavigator();
    Intf<IViTreeNode> root = App->GetRoot();
    Intf<IViTreeNode> data = root->FindNode("/Data");
    ASSERT_TRUE(data);
    Log.Entries.clear();
    nav->MoveTo(data.get());
    // At least one, since the move may add more than the target to the history. The favourites and
    // sort-order steps each expect exactly one article.
    EXPECT_GE(Log.Count("AUT_History", "ART_ADD"), 1);
    App->GetFavorites()->AddNode(data.get());
    EXPECT_EQ(Log.Count("AUT_Favorites", "ART_ADD"), 1);
    App->GetHistory()->Clear();
    EXPECT_EQ(Log.Count("AUT_History", "ART_CLEARED"), 1);
    App->GetHistory()->SetSortOrder(hsoName);
    EXPECT_EQ(Log.Count("AUT_History", "ART_SORTORDERCHANGED"), 1);
    // Each navigator change and its article, and the ones without.
    struct TCase {
        TViTreeChangeType Type;
        const char* Name; // nullptr: nothing
    };
    for (const TCase& c : {TCase{hctAdd, "ART_ADD"}, TCase{hctRemove, "ART_REMOVE"}, TCase{hctClear, "ART_CLEARED"},
                           TCase{hctRename, "ART_RENAME"}, TCase{hctQueryChange, "ART_QUERYCHANGED"},
                           TCase{hctMove, "ART_MOVE"}, TCase{hctInsert, "ART_INSERT"}, TCase{hctUnlink, nullptr},
                           TCase{hctSortOrder, nullptr}, TCase{hctLoadChildren, nullptr}}) {
        // Cleared for each case, so that the size of the log tells whether this one change was
        // published.
        Log.Entries.clear();
        TViTreeMessage msg;
        msg.ChangeType = c.Type;
        msg.Node = Intf<IViTreeRoot>(static_cast<IViTreeRoot*>(data.get()));
        msg.OtherNode = Intf<IViTreeRoot>(static_cast<IViTreeRoot*>(root.get()));
        // The handler is called without a real change in the tree. That way types such as
        // hctRemove or hctClear can be tried on "Data" while the tree stays as it is for the next
        // case.
        App->NavigatorChangedHandler(static_cast<IViTreeRoot*>(nav.get()), msg);
        if (!c.Name) {
            EXPECT_TRUE(Log.Entries.empty()) << c.Type;
            continue;
        }
        ASSERT_EQ(Log.Entries.size(), 1u) << c.Type;
        EXPECT_EQ(Log.Entries[0].Author, "AUT_Navigator");
        EXPECT_EQ(Log.Entries[0].Name, c.Name);
        // Clearing and a changed query concern the whole navigator, so their articles name no
        // node. The other node is passed along for a move alone: hctMove gives "Data" and "Root",
        // hctRename gives "Data" and an empty name, although the message holds both nodes each
        // time.
        const bool hasNode = c.Type != hctClear && c.Type != hctQueryChange;
        EXPECT_EQ(Log.Entries[0].Node, hasNode ? "Data" : "") << c.Type;
        EXPECT_EQ(Log.Entries[0].Other, c.Type == hctMove ? "Root" : "") << c.Type;
    }
    // A sender that is not a navigator: 1051.
    TViTreeMessage msg;
    // A tree node is passed where the handler expects a navigator as the sender. It shares the
    // IViTreeRoot interface, so this compiles and is noticed at run time.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { App->NavigatorChangedHandler(static_cast<IViTreeRoot*>(data.get()), msg); }), 1051);
    // History and favourites changes outside the table.
    msg.ChangeType = hctUnlink;
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { App->HistoryChangeHandler(nullptr, msg); }),
              "Changetype not handled!");
    msg.ChangeType = hctSortOrder;
    // The history publishes a changed sort order, as seen above; the favourites have no article
    // for it and raise.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { App->FavoritesChangeHandler(nullptr, msg); }),
              "Changetype not handled!");
    // Open and focus requests.
    Log.Entries.clear();
    App->OpenObject(data.get());
    App->FocusSelectedObject();
    ASSERT_EQ(Log.Entries.size(), 2u);
    EXPECT_EQ(Log.Entries[0].Author, "AUT_NavApp");
    EXPECT_EQ(Log.Entries[0].Name, "ART_OPENOBJECT");
    EXPECT_EQ(Log.Entries[0].Node, "Data");
    EXPECT_EQ(Log.Entries[1].Name, "ART_FOCUSOBJECT");
}

// The base without a publisher: nothing is published and nothing fails.
class TQuietNavApplication : public TNavApplication {
    TN_CLASS(TQuietNavApplication, TNavApplication)
public:
    // With a null publisher the handlers return before they look at the sender or the change type,
    // which is what the next test relies on.
    Intf<BaseRuntime::IPublisher> GetViPublisher() override { return nullptr; }
};

// Neither Initialize nor Loaded is called on these applications and nobody is logged in; GetRoot
// alone gives a tree that can be filled and streamed.
TEST_F(NavigatorStore, WithoutAPublisherNothingIsPublishedAndStreamFilesAreWrittenAndRead) {
    Intf<TQuietNavApplication> quiet(Rtl::New<TQuietNavApplication>());
    Intf<IViTreeNode> root = quiet->GetRoot();
    EXPECT_EQ(root->GetName(), "Root");
    Intf<IViTreeNode> a = root->Add("A");
    a->Add("A1");
    root->Add("B");
    quiet->OpenObject(a.get());
    quiet->FocusSelectedObject();
    TViTreeMessage msg;
    msg.ChangeType = hctUnlink;
    // With a publisher the same kind of call raises: 1051 for a sender that is not a navigator,
    // and an assertion for hctUnlink sent to the history. Here both pass in silence.
    quiet->NavigatorChangedHandler(static_cast<IViTreeRoot*>(a.get()), msg);
    quiet->HistoryChangeHandler(nullptr, msg);
    EXPECT_TRUE(Log.Entries.empty());
    // Written and read back.
    const std::string file = Store.Temp.File("navigator.stream");
    quiet->SaveToStreamFile(file);
    ASSERT_TRUE(std::filesystem::exists(file));
    Intf<TQuietNavApplication> reader(Rtl::New<TQuietNavApplication>());
    // A child that is not in the file. Reading has to replace the tree and not add to it, so the
    // names afterwards are exactly "A" and "B".
    reader->GetRoot()->Add("stale");
    reader->OpenFromStreamFile(file);
    Intf<IViTreeNode> readRoot = reader->GetTree()->GetRoot();
    EXPECT_EQ(Names(readRoot.get()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Names(readRoot->FindNode("/A").get()), (std::vector<std::string>{"A1"}));
    // Broadcasts are held back while a stream is read. They have to be on again afterwards, or
    // later changes would not be announced.
    EXPECT_FALSE(reader->GetTree()->BroadcastsDisabled());
    // Unreadable: the tree is cleared and its broadcasts work again.
    const std::string bad = Store.Temp.File("bad.stream");
    std::ofstream(bad) << "not a navigator stream";
    // Whether the unreadable file raises is left open. What counts is the state afterwards: an
    // empty tree with broadcasts on.
    try {
        reader->OpenFromStreamFile(bad);
    } catch (const std::exception&) {
    }
    EXPECT_EQ(reader->GetTree()->GetRoot()->GetChildCount(), 0);
    EXPECT_FALSE(reader->GetTree()->BroadcastsDisabled());
    // Currency travels as a double of whole units.
    Rtl::TStringStream stream;
    Intf<TNavStreamFiler> filer(Rtl::New<TNavStreamFiler>());
    filer->SetStream(&stream);
    // A Currency is scaled by 10000, so 123450000 stands for 12345.0. The value is read twice from
    // the same bytes, once as a double and once as Currency, and the position goes back to 0
    // before each read.
    filer->WriteCurrency(Rtl::Currency::FromScaled(123450000), "c");
    stream.SetPosition(0);
    EXPECT_EQ(filer->ReadDouble("c", 0), 12345.0);
    stream.SetPosition(0);
    EXPECT_EQ(filer->ReadCurrency("c", Rtl::Currency::FromScaled(0)).Scaled, 123450000);
    // TearDown shuts down just App, so the two applications made here are shut down by the test.
    quiet->Shutdown();
    reader->Shutdown();
}

TEST_F(NavigatorStore, ALogoutGivesANewEmptyTreeAndShutdownLogsOut) {
    Store.LoginAs("admin");
    ASSERT_TRUE(App->GetUserHome());
    // Holding the old root and navigator keeps them alive over the logout. A new object cannot
    // then be given the same address, and the comparisons by pointer below stay meaningful.
    Intf<IViTreeNode> oldRoot = App->GetRoot();
    Intf<IViTreeNavigator> oldNav = App->GetNavigator();
    // Another login context's articles change nothing.
    Store.OpenOther();
    EXPECT_EQ(App->GetRoot().get(), oldRoot.get());
    Store.Context->Logout();
    EXPECT_NE(App->GetRoot().get(), oldRoot.get());
    EXPECT_NE(App->GetNavigator().get(), oldNav.get());
    EXPECT_EQ(App->GetRoot()->GetName(), "Root");
    EXPECT_EQ(App->GetRoot()->GetChildCount(), 0);
    EXPECT_FALSE(App->GetRoot()->GetExtObject());
    EXPECT_FALSE(App->GetUserHome());
    // Logged in again: the home node is searched again.
    Store.LoginAs("admin");
    EXPECT_TRUE(App->GetUserHome());
    // The application is still logged in at this point; Shutdown logs the context out and gives up
    // the tree.
    App->Shutdown();
    EXPECT_FALSE(Store.Context->GetLoggedIn());
    EXPECT_EQ(App->GetApplicationState(), asShutdown);
    EXPECT_FALSE(App->GetTree());
    // Released here so that TearDown does not shut it down a second time.
    App = nullptr;
}

// Follows the service through its states: placeholders before the login, the stored version
// object's values while logged in, placeholders again after the logout, and the stored values once
// more at the second login.
TEST_F(NavigatorStore, TheVersionObjectIsMadeOnceReportedAndReplacedByPlaceholdersAfterLogout) {
    Intf<BaseRuntime::IService> service = Store.Framework.N.Manager->FindServiceByName("KORAL_Database_Version");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetVersionDescription(), "KORAL Database Version");
    EXPECT_EQ(service->GetVersionNumber(), "n/a");
    const double beforeLogin = Rtl::Now();
    Store.LoginAs("admin");
    Intf<IFolder> admin = Store.Mgr->GetFolderSystem()->GetAdminFolder();
    Intf<IObjectEntry> entry = admin->GetObjectEntryByName("Database version information");
    ASSERT_TRUE(entry);
    Intf<IVersionObject> version = Rtl::As<IVersionObject>(entry->GetTargetObject());
    EXPECT_EQ(version->GetVersionDesc(), "KORAL Database Version");
    EXPECT_EQ(version->GetVersionNumber(), "n/a");
    // Dates count in days, so 1.0 / 86400 is one second of tolerance.
    EXPECT_GE(version->GetVersionDate(), beforeLogin - 1.0 / 86400);
    Intf<IEMUser> sysAdmin = Rtl::As<ISecurityMgr>(Store.Mgr)->GetSystemAdmin();
    // The version object belongs to the system administrator, whoever's login caused it to be
    // made.
    EXPECT_EQ(Rtl::As<IBasePersistenceCapable>(entry->GetTargetObject())->GetOwnerId(),
              Rtl::As<IBasePersistenceCapable>(sysAdmin)->GetObjectId());
    EXPECT_EQ(service->GetVersionDate(), version->GetVersionDate());
    // Query versions: read once.
    Rtl::TStrings* queries = version->GetQueryVersions();
    const std::int32_t count = queries->Count();
    // The same list object is answered each time, so a caller must not free it, and a second call
    // does not append the entries again.
    EXPECT_EQ(version->GetQueryVersions(), queries);
    EXPECT_EQ(version->GetQueryVersions()->Count(), count);
    // A saved version object is reported at once.
    version->SetVersionNumber("7.1");
    // Setting the number changes just the object; the service is looked at after the save, which
    // is what it reports.
    Store.Mgr->SaveObject(entry->GetTargetObject().get(), "", false);
    EXPECT_EQ(service->GetVersionNumber(), "7.1");
    // Logged out: placeholders with the logout time.
    Store.Context->Logout();
    const double afterLogout = Rtl::Now();
    EXPECT_EQ(service->GetVersionNumber(), "n/a");
    EXPECT_EQ(service->GetVersionDescription(), "KORAL Database Version");
    EXPECT_LE(service->GetVersionDate(), afterLogout + 1.0 / 86400);
    // The variable still holds the version object after the logout, so its date can be compared
    // with the placeholder's, which is the later one or equal.
    EXPECT_GE(service->GetVersionDate(), version->GetVersionDate());
    // A second login finds the object: still one, with its values.
    Store.LoginAs("admin");
    // The number saved before the logout comes back. A version object made anew would have said
    // "n/a".
    EXPECT_EQ(service->GetVersionNumber(), "7.1");
    std::int32_t entries = 0;
    Intf<IFolder> adminAgain = Store.Mgr->GetFolderSystem()->GetAdminFolder();
    for (std::int32_t i = 0; i < adminAgain->GetEntryCount(); ++i)
        entries += adminAgain->GetEntries(i)->GetName() == "Database version information";
    EXPECT_EQ(entries, 1);
}

// ---- User preferences

// A preference object whose stored data reads as damaged while Damaged is set.
class TBrokenPreference : public BaseModel::TAppProperty {
    TN_CLASS(TBrokenPreference, BaseModel::TAppProperty)
public:
    // Shared by the whole process, so a test that sets it has to reset it on each way out;
    // otherwise later loads of this class would fail too.
    static inline bool Damaged = false;
    // Raises before anything is taken from the reader, as a real format error would. Without the
    // flag the object streams like its base class.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {
        if (Damaged) throw EBadData("Unable to read data for Broken prefs. The data format was not XML!", 101832,
                                    BaseRuntime::NelkoES_Warning);
        TAppProperty::LoadFromStream(reader, owner, version);
    }
};
// "Broken prefs" serves as the class id and also as the name under which the damage test asks the
// user object for the preference.
const Rtl::TClassRegistrar RegisterBroken(TBrokenPreference::StaticClass());
const BaseModel::TModelClassIdsRegistrar BrokenClassIds({{"Broken prefs", "damaged preferences", "Preferences",
                                                          &TBrokenPreference::StaticClass()}});

class UserPreferences : public NavigatorStore {
protected:
    Intf<IZDUserProperty> Prefs;
    // A plain pointer into the object that Prefs holds. It is valid as long as Prefs is not
    // reassigned or released.
    TZDUserProperty* Impl = nullptr;
    Intf<IFolder> Home;
    std::string UserPath;

    // Called by the tests themselves and not in SetUp, so that a test may prepare something before
    // the login. It fills the four members above; they are empty until then.
    void LogIn() {
        Store.LoginAs("admin");
        Intf<IEMUser> user = Rtl::As<ISecurityMgr>(Store.Mgr)->GetActiveUser();
        Home = user->GetHomeFolder();
        // The path starts with the separator, which is cut off, and one is added at the end:
        // "/X/Y" becomes "X/Y/". A folder name can then be appended directly, as in UserPath +
        // "Macros".
        UserPath = Home->GetPath("/").substr(1) + "/";
        Prefs = Rtl::Supports<IZDUserProperty>(user->GetPreferenceByName("User preferences"));
        ASSERT_TRUE(Prefs);
        Impl = dynamic_cast<TZDUserProperty*>(Rtl::As<IEMRoot>(Prefs)->GetObject());
        ASSERT_TRUE(Impl);
    }
    // Counts over the whole test, not since the last call. A test that may already have such
    // reports takes the count before a step and compares with that.
    std::int32_t Reports(std::uint32_t number) const {
        std::int32_t n = 0;
        for (const auto& r : Store.Framework.Errors->Reports) n += r.ErrorNo == number;
        return n;
    }
    // The object streams of the store: named values, missing ones taking their defaults.
    static std::string Xml(Rtl::IInterface* obj) {
        return uZDXML::ObjectToXMLString(obj, false, true, false, BaseRuntime::qsoNamedProperties);
    }
    static Intf<IZDUserProperty> FromXml(const std::string& text) {
        return Rtl::Supports<IZDUserProperty>(uZDXML::XMLStringToObject(text, nullptr, nullptr, true, false, true));
    }
};

TEST_F(UserPreferences, FoldersResolveToTheirDefaultsBelowTheHomeFolder) {
    LogIn();
    EXPECT_EQ(Prefs->GetFolderExperiment(), UserPath + "Experiments");
    EXPECT_EQ(Prefs->GetFolderTemplates(), UserPath + "Templates");
    EXPECT_EQ(Prefs->GetFolderColorComp(), UserPath + "Special Data/CCC");
    EXPECT_EQ(Prefs->GetFolderRunTemplates(), UserPath + "Templates/Run Templates");
    EXPECT_EQ(Prefs->GetFolderExperimentMacros(), UserPath + "Macros");
    EXPECT_EQ(Prefs->GetPreferencesChart(), "Chart preferences");
    EXPECT_EQ(Prefs->GetPreferencesChartGUI(), BaseModel::IChartProperty::IID);
    // Beside the name, an item keeps the id of the folder it resolved to. This id is what lets a
    // renamed folder be found again.
    EXPECT_EQ(Impl->Item(TZDUserProperty::itTemplates).UID, IdOf(Sub(Home.get(), "Templates").get()));
    EXPECT_EQ(Reports(1336), 0);
    // The navigator's experiments folder comes from them.
    EXPECT_EQ(IdOf(App->GetExperimentsFolder().get()), IdOf(Sub(Home.get(), "Experiments").get()));
    // The experiments node may be absent from the tree, so its id is compared just when there is
    // one.
    if (Intf<IEMTreeNode> node = App->GetExperimentsNode()) {
        EXPECT_EQ(node->GetUID(), IdOf(App->GetExperimentsFolder().get()));
    }
}

// The user object activates the preferences at login: they observe the store without being asked.
TEST_F(UserPreferences, ARenamedFolderIsFollowedByIdADeletedOneIsRecreated) {
    LogIn();
    // The user's default folders are protected; the administrator's tools lift that.
    Intf<ISecurityMgr> security = Rtl::As<ISecurityMgr>(Store.Mgr);
    security->DisableSecurity();
    Home->RenameEntry(Home->GetEntryByName("Templates").get(), "My Templates");
    security->EnableSecurity();
    // A path found through the id ends with a separator, while a default name does not. Hence "My
    // Templates/" here, but "Templates" once the default is back after the deletion.
    EXPECT_EQ(Prefs->GetFolderTemplates(), UserPath + "My Templates/");
    EXPECT_EQ(Reports(1336), 0);
    security->DisableSecurity();
    Home->DeleteSubFolder(Rtl::As<ISubFolderEntry>(Home->GetEntryByName("My Templates")).get(), true);
    security->EnableSecurity();
    EXPECT_EQ(Prefs->GetFolderTemplates(), UserPath + "Templates");
    ASSERT_EQ(Reports(1336), 1);
    ASSERT_EQ(Reports(1337), 1);
    std::vector<std::uint32_t> order;
    for (const auto& r : Store.Framework.Errors->Reports)
        if (r.ErrorNo == 1336 || r.ErrorNo == 1337) order.push_back(r.ErrorNo);
    // The order counts as well as the number: 1336 is reported before 1337.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1336, 1337}));
    EXPECT_TRUE(Home->GetEntryByName("Templates"));
}

TEST_F(UserPreferences, DirectoriesPreferencesAndModifications) {
    LogIn();
    const std::string dir = Store.Temp.File("exports");
    std::filesystem::create_directories(dir);
    Prefs->SetDirectoryExport(dir);
    EXPECT_EQ(Prefs->GetDirectoryExport(), dir);
    std::filesystem::remove(dir);
    // The setter marked the object as modified. This is cleared so that the check below shows that
    // falling back to the default directory is not itself a modification.
    Rtl::As<IEMRoot>(Prefs)->ClearModified();
    EXPECT_EQ(Prefs->GetDirectoryExport(), TZDUserProperty::DefaultDirectory());
    EXPECT_EQ(Prefs->GetDirectoryExport(), TZDUserProperty::DefaultDirectory());
    // The getter was called twice after the directory was removed, but the fallback is reported
    // once: the first call replaces the stored directory by the default.
    EXPECT_EQ(Reports(1335), 1);
    EXPECT_FALSE(Rtl::As<IEMRoot>(Prefs)->GetIsModified());
    // 1338: a preference object that is not there.
    const std::int32_t before = Reports(1338);
    Prefs->SetPreferencesForms("Nowhere");
    EXPECT_EQ(Prefs->GetPreferencesForms(), "Form preferences");
    EXPECT_EQ(Reports(1338), before + 1);
    // A setter with the current value reports nothing; a new value reports and looks the id up.
    Rtl::As<IEMRoot>(Prefs)->ClearModified();
    // Calling the getter first resolves the folder, so the setter receives the very value that is
    // already there.
    Prefs->SetFolderQuery(Prefs->GetFolderQuery());
    EXPECT_FALSE(Rtl::As<IEMRoot>(Prefs)->GetIsModified());
    Prefs->SetFolderQuery(UserPath + "Macros");
    EXPECT_TRUE(Rtl::As<IEMRoot>(Prefs)->GetIsModified());
    EXPECT_EQ(Impl->Item(TZDUserProperty::itQuery).UID, IdOf(Sub(Home.get(), "Macros").get()));
    // A copy takes the verified values.
    Intf<TZDUserProperty> copy(Rtl::New<TZDUserProperty>());
    copy->Assign(static_cast<Rtl::TPersistent*>(Impl));
    EXPECT_EQ(copy->GetFolderQuery(), UserPath + "Macros");
    EXPECT_EQ(copy->Item(TZDUserProperty::itQuery).UID, Impl->Item(TZDUserProperty::itQuery).UID);
}

// Version 3 streams hold an id where version 2 held a path. An old stream is made from a new one
// by editing its text, and both have to end with a name and an id in each item.
TEST_F(UserPreferences, StreamsOfVersionTwoHoldNamesAndOfVersionThreeIds) {
    LogIn();
    Prefs->SetFolderExperiment(UserPath + "Macros");
    const std::string text = Xml(Prefs.get());
    Intf<IZDUserProperty> back = FromXml(text);
    ASSERT_TRUE(back);
    auto* backImpl = dynamic_cast<TZDUserProperty*>(Rtl::As<IEMRoot>(back)->GetObject());
    EXPECT_EQ(backImpl->Item(TZDUserProperty::itExperiment).UID, IdOf(Sub(Home.get(), "Macros").get()));
    // The same key in a version-2 stream holds the path.
    std::string old = text;
    // The id is found in the text and replaced by a path, then the first quoted 3 becomes a quoted
    // 2. The reader now takes the same key as a path, and looks the id up from it.
    const std::string uid = backImpl->Item(TZDUserProperty::itExperiment).UID;
    const std::size_t at = old.find(uid);
    ASSERT_NE(at, std::string::npos) << old;
    old.replace(at, uid.size(), UserPath + "Special Data");
    const std::size_t version = old.find("\"3\"");
    ASSERT_NE(version, std::string::npos) << old;
    old.replace(version, 3, "\"2\"");
    Intf<IZDUserProperty> older = FromXml(old);
    ASSERT_TRUE(older);
    auto* olderImpl = dynamic_cast<TZDUserProperty*>(Rtl::As<IEMRoot>(older)->GetObject());
    EXPECT_EQ(olderImpl->Item(TZDUserProperty::itExperiment).Name, UserPath + "Special Data");
    EXPECT_EQ(olderImpl->Item(TZDUserProperty::itExperiment).UID, IdOf(Sub(Home.get(), "Special Data").get()));
    // Stored and loaded by another client: the ids are resolved to paths after the load.
    Store.Mgr->SaveObject(Prefs.get(), "", false);
    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<IZDUserProperty> theirs =
        Rtl::Supports<IZDUserProperty>(other->LoadObject(Rtl::As<IBasePersistenceCapable>(Prefs)->GetObjectId()));
    ASSERT_TRUE(theirs);
    auto* theirImpl = dynamic_cast<TZDUserProperty*>(Rtl::As<IEMRoot>(theirs)->GetObject());
    // The stream held just ids, so these names come from resolving them in the other client, which
    // is why the folder paths end with a separator and the preference name does not.
    EXPECT_EQ(theirImpl->Item(TZDUserProperty::itExperiment).Name, UserPath + "Macros/");
    EXPECT_EQ(theirImpl->Item(TZDUserProperty::itTemplates).Name, UserPath + "Templates/");
    EXPECT_EQ(theirImpl->Item(TZDUserProperty::itPrefChart).Name, "Chart preferences");
}

TEST_F(UserPreferences, ADamagedChartPreferenceIsRemovedAndReplacedByTheDefault) {
    LogIn();
    Intf<IEMUser> user = Rtl::As<ISecurityMgr>(Store.Mgr)->GetActiveUser();
    Intf<IAppProperty> broken = user->GetPreferenceByName("Broken prefs");
    ASSERT_TRUE(broken);
    Prefs->SetPreferencesChart("Broken prefs");
    // The id has to be in the item before the save, since the load further down finds the damaged
    // object through it.
    ASSERT_FALSE(Impl->Item(TZDUserProperty::itPrefChart).UID.empty());
    Store.Mgr->SaveObject(Prefs.get(), "", false);
    // Both read again from the store: the damaged object is found while the names are resolved.
    Intf<IPersistenceMgrImpl> impl = Rtl::As<IPersistenceMgrImpl>(Store.Mgr);
    const std::string id = Rtl::As<IBasePersistenceCapable>(Prefs)->GetObjectId();
    // Both objects leave the persistence manager's cache and the local reference is dropped.
    // Otherwise LoadObject could answer the objects in memory, and the damaged stream would never
    // be read.
    impl->EvictObject(Rtl::As<IBasePersistenceCapable>(broken).get());
    impl->EvictObject(Rtl::As<IBasePersistenceCapable>(Prefs).get());
    broken = nullptr;
    // The flag is on for this one load. The handler resets it and passes the exception on, so that
    // a failure here does not spread to other tests.
    TBrokenPreference::Damaged = true;
    Intf<IZDUserProperty> again;
    try {
        again = Rtl::Supports<IZDUserProperty>(Store.Mgr->LoadObject(id, -1));
    } catch (...) {
        TBrokenPreference::Damaged = false;
        throw;
    }
    TBrokenPreference::Damaged = false;
    ASSERT_TRUE(again);
    // Prefs still holds the evicted object, so a different pointer proves that a new one was read
    // from the store.
    EXPECT_NE(again.get(), Prefs.get());
    auto* againImpl = dynamic_cast<TZDUserProperty*>(Rtl::As<IEMRoot>(again)->GetObject());
    EXPECT_EQ(againImpl->Item(TZDUserProperty::itPrefChart).Name, "Chart preferences");
    EXPECT_FALSE(Sub(Home.get(), "Preferences")->GetEntryByName("Broken prefs"));
    EXPECT_TRUE(Sub(Home.get(), "Preferences")->GetEntryByName("Chart preferences"));
}

TEST_F(UserPreferences, ThePreferenceClassesAndTheOlderClassId) {
    impZDUserProperty::EnsurePreferenceClasses();
    struct TCase {
        const char* Id;
        const char* Category;
        Rtl::TClass Cls;
    };
    // "Sample preferences" belongs to the category "Other", unlike the three beside it.
    for (const TCase& c : {TCase{"Chart preferences", "Preferences", &TChartProperty::StaticClass()},
                           TCase{"Sample preferences", "Other", &TZDSamplesProperty::StaticClass()},
                           TCase{"Form preferences", "Preferences", &TZDFormsProperty::StaticClass()},
                           TCase{"User preferences", "Preferences", &TZDUserProperty::StaticClass()}}) {
        Intf<BaseRuntime::IObjectClass> cls = BaseRuntime::Schema()->FindObjectClass(c.Id);
        ASSERT_TRUE(cls) << c.Id;
        EXPECT_EQ(cls->GetCategory(), c.Category);
        EXPECT_EQ(cls->GetNativeClass(), c.Cls) << c.Id;
    }
    Intf<BaseRuntime::IObjectClass> alias = BaseRuntime::Schema()->FindObjectClass("Chart sample preferences");
    ASSERT_TRUE(alias);
    // The older id leads to the same native class as "Sample preferences", so objects stored under
    // it can still be made.
    EXPECT_EQ(alias->GetNativeClass(), &TZDSamplesProperty::StaticClass());
}

// ---- Form preferences

class FormPreferences : public UserPreferences {
protected:
    Intf<BaseModel::IZDFormPropertyMgr> Forms;
    // The forms made by Window. The fixture owns them and TearDown frees them, so a test must not
    // free one itself.
    std::vector<UiKit::TForm*> Windows;

    void SetUp() override {
        UserPreferences::SetUp();
        LogIn();
        Forms = BaseModel::intFormProperties::FormPropertyMgr();
    }
    // The windows and the manager go first, while the store and the application they may refer to
    // still exist; the base class then takes those down.
    void TearDown() override {
        for (UiKit::TForm* w : Windows) w->Free();
        Forms = nullptr;
        UserPreferences::TearDown();
    }
    // The name matters more than the bounds: the stored state is kept under it, so two windows of
    // one name share one property.
    UiKit::TForm* Window(const std::string& name, int left, int top, int width, int height) {
        auto* form = Rtl::New<UiKit::TForm>();
        form->SetName(name);
        form->SetBounds(left, top, width, height);
        Windows.push_back(form);
        return form;
    }
    // Answers null both when there are no form preferences and when they hold nothing for that
    // name, so callers assert the result.
    Intf<BaseModel::IZDFormProperty> Property(const std::string& name) {
        Intf<BaseModel::IZDFormsProperty> forms = TZDFormPropertyMgr::FindFormsProperty();
        return forms ? Rtl::Supports<BaseModel::IZDFormProperty>(forms->FindProperty(name, BaseModel::IZDFormProperty::IID))
                     : nullptr;
    }
    static BaseModel::TZDFormRect RectOf(UiKit::TForm* form) {
        const UiKit::TRect r = form->BoundsRect();
        return {r.Left, r.Top, r.Width, r.Height};
    }
    static BaseModel::TZDFormRect RectOf(BaseModel::IZDFormProperty* p) {
        return {p->GetLeft(), p->GetTop(), p->GetWidth(), p->GetHeight()};
    }
};

TEST_F(FormPreferences, AFirstRestoreMakesThePropertyASaveFillsItAndZeroSizesAreIgnored) {
    UiKit::TForm* first = Window("fMain", 10, 20, 300, 200);
    TUiKitForm adapter(first);
    // False says that no stored bounds were applied. The call still creates the property for
    // "fMain", with a width of 0, and the save below fills that same object.
    EXPECT_FALSE(Forms->RestoreForm(&adapter));
    EXPECT_EQ(RectOf(first), (BaseModel::TZDFormRect{10, 20, 300, 200}));
    Intf<BaseModel::IZDFormProperty> p = Property("fMain");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetWidth(), 0);
    first->SetBounds(15, 25, 320, 240);
    Forms->SaveForm(&adapter);
    EXPECT_EQ(RectOf(p.get()), (BaseModel::TZDFormRect{15, 25, 320, 240}));
    EXPECT_EQ(p->GetWindowState(), BaseModel::wsNormal);
    // Another window of that name takes the stored state.
    UiKit::TForm* second = Window("fMain", 0, 0, 100, 100);
    TUiKitForm secondAdapter(second);
    EXPECT_TRUE(Forms->RestoreForm(&secondAdapter));
    EXPECT_TRUE(secondAdapter.DesignedPosition());
    EXPECT_EQ(RectOf(second), (BaseModel::TZDFormRect{15, 25, 320, 240}));
    // A stored width of 0 leaves the bounds as they are.
    p->SetWidth(0);
    UiKit::TForm* third = Window("fMain", 1, 2, 50, 60);
    TUiKitForm thirdAdapter(third);
    // The restore answers true because a property exists, even though its width of 0 keeps the
    // bounds from being applied.
    EXPECT_TRUE(Forms->RestoreForm(&thirdAdapter));
    EXPECT_EQ(RectOf(third), (BaseModel::TZDFormRect{1, 2, 50, 60}));
    // A frame is refused.
    auto* frame = Rtl::New<UiKit::TFrame>();
    TUiKitFrame frameAdapter(frame);
    auto* impl = dynamic_cast<TZDFormProperty*>(Rtl::As<IEMRoot>(p)->GetObject());
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { impl->AssignFromForm(&frameAdapter); }),
              "This needs to be implemented");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { impl->AssignToForm(&frameAdapter); }),
              "This needs to be implemented");
    frame->Free();
}

TEST_F(FormPreferences, AMaximizedWindowKeepsItsNormalRectangleOverCycles) {
    UiKit::TForm* form = Window("fBig", 40, 50, 400, 300);
    TUiKitForm adapter(form);
    EXPECT_FALSE(Forms->RestoreForm(&adapter));
    form->Show();
    adapter.SetWindowState(BaseModel::wsMaximized);
    // Lets Qt carry out the change of state before the window is read; otherwise the save could
    // still see the normal one.
    QApplication::processEvents();
    Forms->SaveForm(&adapter);
    Intf<BaseModel::IZDFormProperty> p = Property("fBig");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetWindowState(), BaseModel::wsMaximized);
    EXPECT_EQ(RectOf(p.get()), (BaseModel::TZDFormRect{40, 50, 400, 300}));
    // Each cycle restores into a new window of other bounds and saves it again. If the save took
    // the maximized size, or the restore lost the normal rectangle, the stored values would drift
    // away from 40, 50, 400, 300.
    for (int cycle = 0; cycle < 3; ++cycle) {
        UiKit::TForm* again = Window("fBig", 0, 0, 120, 90);
        TUiKitForm againAdapter(again);
        again->Show();
        EXPECT_TRUE(Forms->RestoreForm(&againAdapter));
        QApplication::processEvents();
        EXPECT_EQ(againAdapter.WindowState(), BaseModel::wsMaximized) << cycle;
        EXPECT_EQ(againAdapter.NormalGeometry(), (BaseModel::TZDFormRect{40, 50, 400, 300})) << cycle;
        Forms->SaveForm(&againAdapter);
        EXPECT_EQ(RectOf(p.get()), (BaseModel::TZDFormRect{40, 50, 400, 300})) << cycle;
        again->Hide();
    }
}

TEST_F(FormPreferences, SplitPanelsKeepTheirSizeByAlignment) {
    UiKit::TForm* form = Window("fSplit", 0, 0, 600, 400);
    // Gives each panel the same 120 by 80 at the start, so that sizes saved later come from the
    // explicit SetWidth and SetHeight calls.
    auto make = [&](const char* name, UiKit::TAlign align) {
        auto* panel = Rtl::New<UiKit::TPanel>(form);
        panel->SetName(name);
        panel->SetParent(form);
        panel->SetAlign(align);
        panel->SetBounds(0, 0, 120, 80);
        return panel;
    };
    UiKit::TPanel* left = make("pLeft", UiKit::alLeft);
    UiKit::TPanel* top = make("pTop", UiKit::alTop);
    UiKit::TPanel* client = make("pClient", UiKit::alClient);
    Intf<TZDFormProperty> p(Rtl::New<TZDFormProperty>());
    TUiKitSplitPanel l(left), t(top), c(client);
    left->SetWidth(150);
    top->SetHeight(70);
    // The alignment decides what is stored under the panel's name: the width for a left panel
    // (150), the height for a top panel (70), and nothing for one that fills the rest of the form.
    p->HelperSaveSplitterPanel(&l);
    p->HelperSaveSplitterPanel(&t);
    p->HelperSaveSplitterPanel(&c);
    EXPECT_EQ(p->GetItems()->Values("pLeft"), "150");
    EXPECT_EQ(p->GetItems()->Values("pTop"), "70");
    EXPECT_EQ(p->GetItems()->Values("pClient"), "");
    left->SetWidth(90);
    top->SetHeight(40);
    p->HelperLoadSplitterPanel(&l);
    p->HelperLoadSplitterPanel(&t);
    EXPECT_EQ(left->Width(), 150);
    EXPECT_EQ(top->Height(), 70);
    // A missing line and a line that is not a number keep the size.
    p->GetItems()->Clear();
    p->GetItems()->SetValues("pTop", "wide");
    left->SetWidth(99);
    p->HelperLoadSplitterPanel(&l);
    p->HelperLoadSplitterPanel(&t);
    // The two lines take different ways to the same end: "pLeft" has no line and "pTop" holds
    // "wide". Neither may turn into a size of 0.
    EXPECT_EQ(left->Width(), 99);
    EXPECT_EQ(top->Height(), 70);
}

TEST_F(FormPreferences, SavingTouchesTheStoreOnlyForChangesAndNotUnderAnotherClientsLock) {
    Intf<BaseModel::IZDFormsProperty> forms = TZDFormPropertyMgr::FindFormsProperty();
    ASSERT_TRUE(forms);
    Intf<IBasePersistenceCapable> pc = Rtl::As<IBasePersistenceCapable>(forms);
    ASSERT_FALSE(Rtl::As<IEMRoot>(forms)->GetIsModified());
    // The time of the last save is compared after a pause of 20 ms, so that a needless save would
    // show as a later time.
    const double saved = Rtl::As<IFSCapable>(forms)->GetLastModified();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Forms->SaveFormPreferences();
    EXPECT_EQ(Rtl::As<IFSCapable>(forms)->GetLastModified(), saved);
    // A change: saved, and another client reads it.
    UiKit::TForm* form = Window("fSaved", 5, 6, 200, 100);
    TUiKitForm adapter(form);
    Forms->RestoreForm(&adapter);
    Forms->SaveForm(&adapter);
    EXPECT_TRUE(Rtl::As<IEMRoot>(forms)->GetIsModified());
    Forms->SaveFormPreferences();
    // The save clears the mark, which is also how the next call knows that there is nothing to
    // write.
    EXPECT_FALSE(Rtl::As<IEMRoot>(forms)->GetIsModified());
    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<Rtl::IInterface> theirs = other->LoadObject(pc->GetObjectId());
    Intf<BaseModel::IZDFormProperty> theirForm = Rtl::Supports<BaseModel::IZDFormProperty>(
        Rtl::As<BaseModel::IZDFormsProperty>(theirs)->FindProperty("fSaved", BaseModel::IZDFormProperty::IID));
    ASSERT_TRUE(theirForm);
    EXPECT_EQ(RectOf(theirForm.get()), (BaseModel::TZDFormRect{5, 6, 200, 100}));
    // Under another client's write lock: not saved.
    other->LockObject(Rtl::As<IBasePersistenceCapable>(theirs).get(), lmWrite);
    form->SetBounds(7, 8, 210, 110);
    Forms->SaveForm(&adapter);
    ASSERT_TRUE(Rtl::As<IEMRoot>(forms)->GetIsModified());
    // The lock becomes known to this client through the main loop. The save has to wait for it, or
    // it would run as if the object were free.
    ASSERT_TRUE(Eventually([&] { return Rtl::As<IEMPersistent>(forms)->GetLockState().Contains(lsOtherWrite); }));
    Forms->SaveFormPreferences();
    // Still modified means that the save was left out without an error, and the change is kept for
    // a later save.
    EXPECT_TRUE(Rtl::As<IEMRoot>(forms)->GetIsModified());
    other->UnlockObject(Rtl::As<IBasePersistenceCapable>(theirs).get());
}

TEST_F(FormPreferences, TheLoginFetchesTheChartAndFormPreferencesAndTheLogoutStoresTheWindows) {
    Intf<IFolder> prefsFolder = Sub(Home.get(), "Preferences");
    EXPECT_TRUE(prefsFolder->GetEntryByName("User preferences"));
    EXPECT_TRUE(prefsFolder->GetEntryByName("Chart preferences"));
    EXPECT_TRUE(prefsFolder->GetEntryByName("Form preferences"));
    Intf<BaseModel::IZDFormsProperty> forms = TZDFormPropertyMgr::FindFormsProperty();
    ASSERT_TRUE(forms);
    // Taken while logged in, since the object is looked up by this id in another client after the
    // logout.
    const std::string id = Rtl::As<IBasePersistenceCapable>(forms)->GetObjectId();
    UiKit::TForm* form = Window("fAtLogout", 11, 12, 310, 220);
    TUiKitForm adapter(form);
    Forms->RestoreForm(&adapter);
    Forms->SaveForm(&adapter);
    ASSERT_TRUE(Rtl::As<IEMRoot>(forms)->GetIsModified());
    // SaveFormPreferences is not called in this test. Whatever the other client reads below was
    // written by the logout.
    Store.Context->Logout();
    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<BaseModel::IZDFormProperty> stored = Rtl::Supports<BaseModel::IZDFormProperty>(
        Rtl::As<BaseModel::IZDFormsProperty>(other->LoadObject(id))->FindProperty("fAtLogout", BaseModel::IZDFormProperty::IID));
    ASSERT_TRUE(stored);
    EXPECT_EQ(RectOf(stored.get()), (BaseModel::TZDFormRect{11, 12, 310, 220}));
}

TEST_F(FormPreferences, NamingOtherChartOrFormPreferencesLoadsThemInPlaceOfTheLoadedOnesOfTheirKind) {
    Intf<IEMUser> user = Rtl::As<ISecurityMgr>(Store.Mgr)->GetActiveUser();
    // Names the preference objects that the user object has loaded at the moment, sorted, so that
    // lists can be compared whatever order they were loaded in.
    auto loaded = [&] {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < user->GetPreferenceCount(); ++i)
            names.push_back(Rtl::As<IEMNamedObject>(user->GetPreferences(i))->GetName());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Two more preference objects in the user's folder, made elsewhere (another session, an import): not loaded.
    Intf<IFolder> prefsFolder = Sub(Home.get(), "Preferences");
    for (const auto& [cls, name] : {std::pair<std::string, std::string>{"Chart preferences", "Team chart"},
                                    std::pair<std::string, std::string>{"Form preferences", "Team forms"}}) {
        Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(cls, nullptr, name);
        // The owner given at creation is taken off and the user's id put in its place, so that the
        // objects belong to the user in whose folder they are filed.
        Rtl::As<IEMPersistent>(made)->ClearOwner();
        Rtl::As<IBasePCImpl>(made)->SetOwnerId(Rtl::As<IBasePersistenceCapable>(user)->GetObjectId());
        prefsFolder->AddEntry(made.get(), "");
    }
    const std::vector<std::string> atLogin = loaded();
    ASSERT_EQ(std::count(atLogin.begin(), atLogin.end(), "Chart preferences"), 1);
    ASSERT_EQ(std::count(atLogin.begin(), atLogin.end(), "Form preferences"), 1);
    ASSERT_EQ(std::count(atLogin.begin(), atLogin.end(), "Team chart"), 0);
    // Works on a copy, so atLogin stays as it was. Sorting again is needed because the new name
    // may belong elsewhere: "Chart preferences", "Form preferences" becomes "Form preferences",
    // "Team chart".
    auto replaced = [&](std::vector<std::string> names, const std::string& from, const std::string& to) {
        std::replace(names.begin(), names.end(), from, to);
        std::sort(names.begin(), names.end());
        return names;
    };
    struct TCase {
        const char* What;
        std::function<void()> Act;
        std::vector<std::string> Loaded;
    };
    // The cases build on each other and have to run in this order. In the last one the chart
    // preference is back to the first, while "Team forms" from the case before is still loaded.
    const std::vector<TCase> cases = {
        {"another folder named", [&] { Prefs->SetFolderQuery(UserPath + "Macros"); }, atLogin},
        {"another chart preference", [&] { Prefs->SetPreferencesChart("Team chart"); },
         replaced(atLogin, "Chart preferences", "Team chart")},
        {"other form preferences", [&] { Prefs->SetPreferencesForms("Team forms"); },
         replaced(replaced(atLogin, "Chart preferences", "Team chart"), "Form preferences", "Team forms")},
        {"the first chart preference again", [&] { Prefs->SetPreferencesChart("Chart preferences"); },
         replaced(atLogin, "Form preferences", "Team forms")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        c.Act();
        EXPECT_EQ(loaded(), c.Loaded);
    }
    // The form-property manager now keeps the windows in the new form preferences.
    Intf<BaseModel::IZDFormsProperty> forms = TZDFormPropertyMgr::FindFormsProperty();
    ASSERT_TRUE(forms);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(forms)->GetName(), "Team forms");
    // After the logout the preferences are no longer followed.
    Store.Context->Logout();
    // Taken after the logout, as the logout itself may change what is loaded. The following setter
    // must then leave the list alone.
    const std::vector<std::string> atLogout = loaded();
    Prefs->SetPreferencesChart("Team chart");
    EXPECT_EQ(loaded(), atLogout);
}

// Uses a plain service harness without a store or a login, so the preference object has nowhere to
// look for its folders.
TEST(UserPreferencesAlone, WithoutAPersistenceManagerTheFoldersRaise1079) {
    TnTest::TServiceHarness framework;
    Intf<TZDUserProperty> prefs(Rtl::New<TZDUserProperty>());
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([&] { prefs->GetFolderQuery(); }),
              "Internal error: unable to find a PersistenceMgr object from TZDUserProperty.findPersistenceMgr!");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { prefs->GetFolderQuery(); }), 1079);
    prefs->Activate(); // nothing without a manager
    prefs->Deactivate();
}

} // namespace NavigatorStoreTests
