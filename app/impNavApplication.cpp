/*
 * Keeps a navigator tree with its history and favorites, and turns change events into articles on
 * the application's publisher. InitializeTree builds the objects and binds their handlers to this
 * application; CleanupTree unbinds and releases them, with history and favorites going before the
 * navigator they came from. Cleanup can run from a rebuild, from Shutdown and again from the
 * destructor, so its steps accept members that are already null. The change handlers translate a
 * change type into an article name and do nothing without a publisher. The tree can also be loaded
 * from and saved to a stream file.
 */
#include "app/impNavApplication.h"

#include "foundation/base/objects/QblForms.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Owned.h"

using BaseRuntime::IPublisher;
using Rtl::Intf;

namespace BaseAppViews {

using namespace BaseViews;

// ---- Articles

TViTreeArticle::TViTreeArticle(const std::string& author, const std::string& name, IViTreeRoot* root,
                               const TViTreeMessage* msg)
    : TPubArticle(author, name, 0), FRoot(root), FMsg(msg) {}

// Hands no message to the base class, because the nodes themselves describe the event. Within
// these handlers the second node is set for a move and is null otherwise.
TViTreeNodeArticle::TViTreeNodeArticle(const std::string& author, const std::string& name, IViTreeRoot* root,
                                       IViTreeNode* node, IViTreeNode* otherNode)
    : TViTreeArticle(author, name, root, nullptr), FNode(node), FOtherNode(otherNode) {}

TNavigatorArticle::TNavigatorArticle(const std::string& name, IViTreeNavigator* navigator)
    : TViTreeArticle("AUT_Navigator", name, navigator, nullptr) {}

TNavSelChangeArticle::TNavSelChangeArticle(const std::string& name, IViTreeNavigator* navigator,
                                           IViTreeNode* prevNode, IViTreeNode* nextNode)
    : TNavigatorArticle(name, navigator), FPrev(prevNode), FNext(nextNode) {}

// ---- Filer

void TNavStreamFiler::WriteCurrency(BaseRuntime::TCurrency value, const std::string& name) {
    // Scaled counts ten-thousandths, so 12345 is written as 1.2345.
    WriteDouble(static_cast<double>(value.Scaled) / 10000.0, name);
}

BaseRuntime::TCurrency TNavStreamFiler::ReadCurrency(const std::string& name, BaseRuntime::TCurrency defaultValue) {
    // The default goes through the same division, so it is in the same units as a stored value
    // before both are turned back into a currency.
    const double units = ReadDouble(name, static_cast<double>(defaultValue.Scaled) / 10000.0);
    return Rtl::Currency::FromDouble(units);
}

// ---- Application base

namespace {

// Null when the given root is not a node; the article is then published without one.
Intf<IViTreeNode> NodeOf(const Intf<IViTreeRoot>& root) { return Rtl::Supports<IViTreeNode>(root); }

// A node article whose message stays reachable while it is delivered (a batch's container is only there).
class TNavNodeArticle : public TViTreeNodeArticle {
    TN_CLASS(TNavNodeArticle, TViTreeNodeArticle)
public:
    // The base class receives a null message, so this class keeps its own pointer to the message
    // and answers GetMsg from it.
    TNavNodeArticle(const std::string& name, IViTreeRoot* root, const TViTreeMessage* msg, IViTreeNode* node,
                    IViTreeNode* other)
        : TViTreeNodeArticle("AUT_Navigator", name, root, node, other), FMessage(msg) {}
    TViTreeMessage GetMsg() override { return FMessage ? *FMessage : TViTreeMessage(); }

private:
    // Borrowed from the code that raises the event. A subscriber that needs the message later must
    // take the copy from GetMsg while the article is being delivered.
    const TViTreeMessage* FMessage;
};

} // namespace

TNavApplication::TNavApplication() = default;

// An exception must not leave a destructor, so errors from the cleanup are swallowed here. After a
// Shutdown there is nothing left to clean up.
TNavApplication::~TNavApplication() {
    try {
        CleanupTree();
    } catch (...) {
    }
}

// The tree is built here and not in the constructor, so a node class chosen by a derived
// constructor is already known.
void TNavApplication::AfterConstruction() {
    TBaseViApplication::AfterConstruction();
    InitializeTree();
}

void TNavApplication::InitializeTree() {
    // A second call replaces the tree, so the old one is unhooked and finalized first.
    if (FTree) CleanupTree();
    Rtl::TClass nodeClass = FNodeClass ? FNodeClass : &TViTreeNode::StaticClass();
    FTree = Intf<IViTree>(static_cast<IViTree*>(Rtl::New<TViTree>(nodeClass)));
    Intf<IViTreePersistence> persistence = Rtl::As<IViTreePersistence>(FTree);
    persistence->SetOnSaveExtObject(TSaveExtObjectEvent::Bind<&TNavApplication::OnSaveExt>(this));
    persistence->SetOnLoadExtObject(TLoadExtObjectEvent::Bind<&TNavApplication::OnLoadExt>(this));
    FTree->SetOnLoadChildren(TViTreeEvent::Bind<&TNavApplication::OnLoadChildren>(this));
    FTree->SetOnPredictChildCount(TViTreeNodeEvent::Bind<&TNavApplication::OnPredict>(this));
    FRoot = FTree->GetRoot();
    FRoot->SetName("Root");
    FNavigator = FRoot->CreateNavigator();
    FNavigator->SetOnPassQuery(TViTreeQueryEvent::Bind<&TNavApplication::OnPassQuery>(this));
    FNavigator->SetOnChange(TViTreeEvent::Bind<&TNavApplication::OnNavigatorChanged>(this));
    // Switched on after the load, predict, query and change handlers are bound, so automatic
    // loading finds them in place.
    FNavigator->SetAutoLoadChildren(true);
    FHistory = FNavigator->CreateHistory();
    FHistory->SetOnChange(TViTreeEvent::Bind<&TNavApplication::HistoryChangeHandler>(this));
    FFavorites = FNavigator->CreateFavorites();
    FFavorites->SetOnChange(TViTreeEvent::Bind<&TNavApplication::FavoritesChangeHandler>(this));
}

// History and favorites go first because removing them still needs the navigator, and the
// navigator goes before the root that created it.
void TNavApplication::CleanupTree() {
    RemoveHistory();
    RemoveFavorites();
    if (FRoot && FNavigator) FRoot->RemoveNavigator(FNavigator.get());
    if (FNavigator) FNavigator->SetOnChange({});
    FNavigator = nullptr;
    FRoot = nullptr;
    if (FTree) {
        // The load and predict handlers point at this application, so they are taken off before
        // Finalize to keep the dying tree from calling back into it.
        FTree->SetOnLoadChildren({});
        FTree->SetOnPredictChildCount({});
        FTree->Finalize();
        FTree = nullptr;
    }
}

// The handler is removed first, so deleting the history publishes no articles. The early return
// makes a repeated cleanup harmless.
void TNavApplication::RemoveHistory() {
    if (!FHistory) return;
    FHistory->SetOnChange({});
    if (FNavigator) FNavigator->DeleteHistory();
    FHistory->Finalize();
    FHistory = nullptr;
}

void TNavApplication::RemoveFavorites() {
    if (!FFavorites) return;
    FFavorites->SetOnChange({});
    if (FNavigator) FNavigator->RemoveFavoritesList(FFavorites.get());
    FFavorites->Finalize();
    FFavorites = nullptr;
}

// Switches the trail stacks off but keeps the navigator, its history and its favorites.
void TNavApplication::RemoveNavigationTrails() {
    if (FNavigator) FNavigator->SetUseTrailStacks(false);
}

// The tree is taken down before the base class shuts down, while the services of the base are
// still there.
void TNavApplication::Shutdown() {
    CleanupTree();
    TBaseViApplication::Shutdown();
}

// The decision and the text in message come from the node, which must not be null. Moving and
// renaming work the same way.
bool TNavApplication::CanDeleteNode(IViTreeNode* node, std::string& message) { return node->CanDelete(message); }

bool TNavApplication::CanMoveNode(IViTreeNode* node, IViTreeNode* newParent, std::string& message) {
    return node->CanMove(newParent, message);
}

bool TNavApplication::CanRenameNode(IViTreeNode* node, std::string& message) { return node->CanRename(message); }

// Runs the callback under an hourglass cursor. Without a publisher the callback is not called and
// the cursor stays as it was. The previous cursor is put back on success and on an exception, so a
// call nested inside another returns to the outer hourglass.
void TNavApplication::PublishBusy(const std::function<void(IPublisher*)>& publish) {
    Intf<IPublisher> publisher = GetViPublisher();
    if (!publisher) return;
    const auto saved = BaseRuntime::QblForms::ScreenCursor();
    BaseRuntime::QblForms::ShowCursor(nullptr, BaseRuntime::QblForms::crHourGlass);
    try {
        publish(publisher.get());
    } catch (...) {
        BaseRuntime::QblForms::ShowCursor(nullptr, saved);
        throw;
    }
    BaseRuntime::QblForms::ShowCursor(nullptr, saved);
}

void TNavApplication::OpenObject(IViTreeNode* node) {
    // Checked here as well as in PublishBusy, so no article is built when nobody could receive it.
    if (!GetViPublisher()) return;
    Intf<BaseRuntime::IPubArticle> article(static_cast<BaseRuntime::TPubArticle*>(
        Rtl::New<TViTreeNodeArticle>("AUT_NavApp", "ART_OPENOBJECT", FNavigator.get(), node, nullptr)));
    PublishBusy([&](IPublisher* p) { p->Publish(article.get()); });
}

void TNavApplication::FocusSelectedObject() {
    PublishBusy([](IPublisher* p) { p->PublishSimple("AUT_NavApp", "ART_FOCUSOBJECT"); });
}

// Publishes a navigator change as an article. A sender that is not a navigator raises an
// exception, but the publisher is checked first, so without one the sender is not looked at.
void TNavApplication::NavigatorChangedHandler(IViTreeRoot* sender, const TViTreeMessage& msg) {
    Intf<IPublisher> publisher = GetViPublisher();
    if (!publisher) return;
    Intf<IViTreeNavigator> navigator = Rtl::Supports<IViTreeNavigator>(Intf<IViTreeRoot>(sender));
    if (!navigator)
        throw EViApplication("The object passed as sender to the TNavApplication.NavigatorChangedHandler did not "
                             "implement the IViTreeNavigator interface!",
                             1051, BaseRuntime::NelkoES_Warning);
    std::string name;
    Intf<IViTreeNode> node, other;
    // Picks the article name and the nodes that go with it. A move, for example, gives ART_MOVE
    // with the moved node and msg.OtherNode, while a clear or a query change carries no node.
    switch (msg.ChangeType) {
    case hctAdd: name = "ART_ADD", node = NodeOf(msg.Node); break;
    case hctRemove: name = "ART_REMOVE", node = NodeOf(msg.Node); break;
    case hctClear: name = "ART_CLEARED"; break;
    case hctRename: name = "ART_RENAME", node = NodeOf(msg.Node); break;
    case hctQueryChange: name = "ART_QUERYCHANGED"; break;
    case hctMove: name = "ART_MOVE", node = NodeOf(msg.Node), other = NodeOf(msg.OtherNode); break;
    case hctInsert: name = "ART_INSERT", node = NodeOf(msg.Node); break;
    default: return; // hctUnlink, hctSortOrder, hctLoadChildren
    }
    // The article points at msg, which belongs to the caller, so it has to be delivered before
    // this method returns. The local reference keeps the article alive until then.
    Intf<TNavNodeArticle> article(
        Rtl::New<TNavNodeArticle>(name, static_cast<IViTreeRoot*>(navigator.get()), &msg, node.get(), other.get()));
    publisher->Publish(static_cast<BaseRuntime::TPubArticle*>(article.get()));
}

// Add, clear and sort order go out as bare names. Remove and rename carry the message, so a
// subscriber can see which entry was affected. Unlike the navigator handler, a change type not
// listed here raises an assertion.
void TNavApplication::HistoryChangeHandler(IViTreeRoot* sender, const TViTreeMessage& msg) {
    Intf<IPublisher> publisher = GetViPublisher();
    if (!publisher) return;
    switch (msg.ChangeType) {
    case hctAdd: publisher->PublishSimple("AUT_History", "ART_ADD"); return;
    case hctClear: publisher->PublishSimple("AUT_History", "ART_CLEARED"); return;
    case hctSortOrder: publisher->PublishSimple("AUT_History", "ART_SORTORDERCHANGED"); return;
    case hctRemove:
    case hctRename: {
        Intf<TViTreeArticle> article(Rtl::New<TViTreeArticle>(
            "AUT_History", msg.ChangeType == hctRemove ? "ART_REMOVE" : "ART_RENAME",
            static_cast<IViTreeRoot*>(FHistory.get()), &msg));
        publisher->Publish(static_cast<BaseRuntime::TPubArticle*>(article.get()));
        return;
    }
    default: throw Rtl::EAssertionFailed("Changetype not handled!");
    }
}

// Works like the history handler, but remove and rename carry the node instead of the message, and
// a sort order change falls into the assertion.
void TNavApplication::FavoritesChangeHandler(IViTreeRoot* sender, const TViTreeMessage& msg) {
    Intf<IPublisher> publisher = GetViPublisher();
    if (!publisher) return;
    switch (msg.ChangeType) {
    case hctAdd: publisher->PublishSimple("AUT_Favorites", "ART_ADD"); return;
    case hctClear: publisher->PublishSimple("AUT_Favorites", "ART_CLEARED"); return;
    case hctRemove:
    case hctRename: {
        Intf<TViTreeNodeArticle> article(Rtl::New<TViTreeNodeArticle>(
            "AUT_Favorites", msg.ChangeType == hctRemove ? "ART_REMOVE" : "ART_RENAME",
            static_cast<IViTreeRoot*>(static_cast<IViTree*>(FFavorites.get())), NodeOf(msg.Node).get(), nullptr));
        publisher->Publish(static_cast<BaseRuntime::TPubArticle*>(article.get()));
        return;
    }
    default: throw Rtl::EAssertionFailed("Changetype not handled!");
    }
}

// Replaces the content of the current tree, which must exist. Broadcasts are off while it is
// cleared and refilled, so listeners do not see it half loaded, and they come back on even when
// loading throws. After a failed load the former content is gone, because the tree was cleared
// before the file was read.
void TNavApplication::OpenFromStreamFile(const std::string& fileName) {
    FTree->DisableBroadcasts();
    try {
        FTree->Clear();
        Rtl::TOwned<TNavStreamFiler> filer(Rtl::New<TNavStreamFiler>());
        // TOwned frees the filer, so reference counting is switched off to keep interface
        // references taken during the load from destroying it earlier.
        filer->SetEnableRefCount(false);
        filer->LoadFromFile(fileName, Rtl::As<BaseRuntime::IQblStreamable>(FTree).get(), nullptr);
    } catch (...) {
        FTree->EnableBroadcasts();
        throw;
    }
    FTree->EnableBroadcasts();
}

// Saving leaves the tree as it is, so broadcasts stay on. It needs an existing tree, as loading
// does.
void TNavApplication::SaveToStreamFile(const std::string& fileName) {
    Rtl::TOwned<TNavStreamFiler> filer(Rtl::New<TNavStreamFiler>());
    filer->SetEnableRefCount(false);
    filer->SaveToFile(fileName, Rtl::As<BaseRuntime::IQblStreamable>(FTree).get());
}

} // namespace BaseAppViews
