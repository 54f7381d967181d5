/*
 * Sends tree and navigator activity on as publisher articles and gives descendants virtual slots
 * in loading, saving and navigation. An event enters through a private On member, which calls the
 * matching virtual slot. Articles keep roots and nodes in Intf fields but merely point at the
 * message, so a receiver that needs it later must take a copy. Where an interface is inherited
 * along two paths, the forwarding macros bring both copies of an operation to one implementation.
 * Extension data and currency each have a write and a read side that must change together.
 */
#pragma once
// The navigator application's base: one navigator tree with its root, one navigator, the history and the
// favourites; every change of them becomes a publisher article; the tree saves to and loads from a binary stream
// file. The articles that carry the tree's messages and the filer of the stream file live here too.

#include "foundation/base/streams/VodDTStream30.h"
#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "ui/shell/intNavApplication.h"
#include "ui/shell/intViApplication.h"

#include <functional>
#include <string>

namespace BaseAppViews {

using BaseViews::IViTreeNode;
using BaseViews::IViTreeRoot;
using BaseViews::TViTreeMessage;

// ---- Articles

class TViTreeArticle : public BaseRuntime::TPubArticle, public BaseViews::IViTreeArticle {
    TN_CLASS(TViTreeArticle, BaseRuntime::TPubArticle, BaseViews::IViTreeArticle)
    TN_FORWARD_IPUBARTICLE(BaseRuntime::TPubArticle)
public:
    // Leaves FRoot empty and FMsg null; the article can still be queried, since GetMsg answers a
    // null message with a default one.
    TViTreeArticle() = default;
    // The message is borrowed: valid only while the article is delivered.
    TViTreeArticle(const std::string& author, const std::string& name, IViTreeRoot* root, const TViTreeMessage* msg);
    // Returns a copy, which stays usable after delivery ends. Without a message the result is a
    // default TViTreeMessage, so a caller cannot tell from it whether a message was present; Msg()
    // shows that.
    TViTreeMessage GetMsg() override { return FMsg ? *FMsg : TViTreeMessage(); }
    Rtl::Intf<IViTreeRoot> GetViTreeRoot() override { return FRoot; }
    // Hands out the borrowed pointer itself, without a copy. It can be null, so test it before
    // use, and do not store it beyond the delivery.
    const TViTreeMessage* Msg() const { return FMsg; }

private:
    Rtl::Intf<IViTreeRoot> FRoot;
    const TViTreeMessage* FMsg = nullptr;
};

// Forwards a second copy of the tree article's operations to the parent.
#define TN_FORWARD_IVITREEARTICLE(Parent)                                                                     \
    TN_FORWARD_IPUBARTICLE(Parent)                                                                            \
public:                                                                                                       \
    BaseViews::TViTreeMessage GetMsg() override { return Parent::GetMsg(); }                                  \
    Rtl::Intf<BaseViews::IViTreeRoot> GetViTreeRoot() override { return Parent::GetViTreeRoot(); }            \
                                                                                                              \
private:

// Both bases bring in the tree article's operations. The forwarding macro overrides the copy that
// comes through IViTreeNodeArticle; without it those functions would stay pure virtual and the
// class could not be created.
class TViTreeNodeArticle : public TViTreeArticle, public BaseViews::IViTreeNodeArticle {
    TN_CLASS(TViTreeNodeArticle, TViTreeArticle, BaseViews::IViTreeNodeArticle)
    TN_FORWARD_IVITREEARTICLE(TViTreeArticle)
public:
    TViTreeNodeArticle() = default;
    TViTreeNodeArticle(const std::string& author, const std::string& name, IViTreeRoot* root, IViTreeNode* node,
                       IViTreeNode* otherNode);
    Rtl::Intf<IViTreeNode> GetOtherNode() override { return FOtherNode; }
    Rtl::Intf<IViTreeNode> GetViTreeNode() override { return FNode; }
    // The setters replace one node and leave the root, the message and the other node as they are.
    // Nothing here checks that the nodes belong to the article's root; that is up to the caller.
    void SetOtherNode(IViTreeNode* value) override { FOtherNode = value; }
    void SetViTreeNode(IViTreeNode* value) override { FNode = value; }

private:
    Rtl::Intf<IViTreeNode> FNode, FOtherNode;
};

class TNavigatorArticle : public TViTreeArticle, public BaseViews::INavigatorArticle {
    TN_CLASS(TNavigatorArticle, TViTreeArticle, BaseViews::INavigatorArticle)
    TN_FORWARD_IVITREEARTICLE(TViTreeArticle)
public:
    TNavigatorArticle() = default;
    TNavigatorArticle(const std::string& name, BaseViews::IViTreeNavigator* navigator);
    // The navigator has no field of its own: it is queried from the article's root. The root must
    // therefore be an object that also supports IViTreeNavigator, otherwise the result is null.
    Rtl::Intf<BaseViews::IViTreeNavigator> GetNavigator() override {
        return Rtl::Supports<BaseViews::IViTreeNavigator>(GetViTreeRoot());
    }
};

class TNavSelChangeArticle : public TNavigatorArticle, public BaseViews::INavSelChangeArticle {
    TN_CLASS(TNavSelChangeArticle, TNavigatorArticle, BaseViews::INavSelChangeArticle)
    TN_FORWARD_IVITREEARTICLE(TNavigatorArticle)
public:
    TNavSelChangeArticle() = default;
    TNavSelChangeArticle(const std::string& name, BaseViews::IViTreeNavigator* navigator, IViTreeNode* prevNode,
                         IViTreeNode* nextNode);
    // The tree article macro does not cover GetNavigator, so the copy inherited through
    // INavSelChangeArticle is forwarded by hand. An operation added to INavigatorArticle needs the
    // same treatment here.
    Rtl::Intf<BaseViews::IViTreeNavigator> GetNavigator() override { return TNavigatorArticle::GetNavigator(); }
    Rtl::Intf<IViTreeNode> GetNextNode() override { return FNext; }
    Rtl::Intf<IViTreeNode> GetPrevNode() override { return FPrev; }

private:
    Rtl::Intf<IViTreeNode> FPrev, FNext;
};

// ---- The stream file's filer: currency travels as a double of whole units.

class TNavStreamFiler : public BaseRuntime::TVodStreamFiler {
    // Writing and reading are overridden as a pair because both must agree on the double
    // representation. Changing one alone makes stream files that the other side misreads, and
    // files saved earlier would be misread too.
    TN_CLASS(TNavStreamFiler, BaseRuntime::TVodStreamFiler)
public:
    void WriteCurrency(BaseRuntime::TCurrency value, const std::string& name) override;
    BaseRuntime::TCurrency ReadCurrency(const std::string& name, BaseRuntime::TCurrency defaultValue) override;
};

// ---- The application base

// Forwards a second copy of the application interface's operations to the parent (the publisher and the
// shut-down are each class's own).
#define TN_FORWARD_IVIAPPLICATION(Parent)                                                                      \
public:                                                                                                        \
    Rtl::Intf<BaseViews::IGUIServices> GetGUIServices() override { return Parent::GetGUIServices(); }          \
    std::string GetName() override { return Parent::GetName(); }                                              \
    std::string GetNameAndVersion() override { return Parent::GetNameAndVersion(); }                          \
    BaseViews::TViApplicationState GetApplicationState() override { return Parent::GetApplicationState(); }    \
    std::string GetTitle() override { return Parent::GetTitle(); }                                            \
    std::string GetVersion() override { return Parent::GetVersion(); }                                        \
    void Initialize() override { Parent::Initialize(); }                                                       \
    void SetGUIServices(BaseViews::IGUIServices* value) override { Parent::SetGUIServices(value); }            \
    void SetName(const std::string& value) override { Parent::SetName(value); }                                \
    void SetApplicationState(BaseViews::TViApplicationState value) override { Parent::SetApplicationState(value); } \
    void SetTitle(const std::string& value) override { Parent::SetTitle(value); }                              \
    void SetVersion(const std::string& value) override { Parent::SetVersion(value); }                          \
                                                                                                               \
private:

class TNavApplication : public BaseViews::TBaseViApplication, public BaseViews::INavApplication {
    TN_CLASS(TNavApplication, BaseViews::TBaseViApplication, BaseViews::INavApplication)
    TN_FORWARD_IINTERFACE(BaseViews::TBaseViApplication)
    TN_FORWARD_IVIAPPLICATION(BaseViews::TBaseViApplication)
public:
    // During this constructor virtual calls stop at TNavApplication. Work that must reach a
    // descendant's override, such as the slots below, cannot be done here.
    TNavApplication();
    // By the time this runs the descendant part is already destroyed, so a descendant's Shutdown
    // override can no longer be reached from here. It has to run before the object is deleted.
    ~TNavApplication() override;
    void AfterConstruction() override;

    // INavApplication
    bool CanDeleteNode(IViTreeNode* node, std::string& message) override;
    bool CanMoveNode(IViTreeNode* node, IViTreeNode* newParent, std::string& message) override;
    bool CanRenameNode(IViTreeNode* node, std::string& message) override;
    void FocusSelectedObject() override;
    bool GetAutoOpen() override { return FAutoOpen; }
    // This getter and the ones for history, navigator, root and tree return the field as it
    // stands. Each is null until its field has been assigned, so callers must allow for that.
    Rtl::Intf<BaseViews::IViTreeFavorites> GetFavorites() override { return FFavorites; }
    Rtl::Intf<BaseViews::IViTreeHistory> GetHistory() override { return FHistory; }
    Rtl::Intf<BaseViews::IViTreeNavigator> GetNavigator() override { return FNavigator; }
    Rtl::Intf<IViTreeNode> GetRoot() override { return FRoot; }
    Rtl::Intf<BaseViews::IViTree> GetTree() override { return FTree; }
    void OpenObject(IViTreeNode* node) override;
    void RemoveFavorites() override;
    void RemoveHistory() override;
    void RemoveNavigationTrails() override;
    // Stores the flag and does nothing else: no node is opened and no article is published at this
    // moment.
    void SetAutoOpen(bool value) override { FAutoOpen = value; }

    // The tree torn down, then the base's shut-down.
    void Shutdown() override;
    // TN_FORWARD_IVIAPPLICATION leaves this operation out, so it is overridden here once for both
    // bases, with the base named explicitly to avoid an endless call to itself.
    Rtl::Intf<BaseRuntime::IPublisher> GetViPublisher() override { return TBaseViApplication::GetViPublisher(); }

    // The application's own slots.
    virtual bool HandlePassQuery(BaseViews::IViTreeNavigator* navigator, IViTreeNode* node) { return true; }
    virtual void LoadChildrenHandler(IViTreeRoot* sender, const TViTreeMessage& msg) {}
    // Counterpart of SaveExtObjectHandler. By default nothing is read and null is returned, which
    // matches a save that writes nothing. An override must consume what the save override wrote,
    // or the reads that follow start at the wrong place; version is there to tell layouts apart.
    virtual Rtl::Intf<Rtl::IInterface> LoadExtObjectHandler(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* data,
                                                            std::uint16_t version) {
        return nullptr;
    }
    // Virtual, unlike the history and favourites handlers further down: a descendant can change or
    // extend the reaction to a navigator change, and should call this one if it wants to keep the
    // base behaviour.
    virtual void NavigatorChangedHandler(IViTreeRoot* sender, const TViTreeMessage& msg);
    virtual void OpenFromStreamFile(const std::string& fileName);
    // The default of -1 is a value no real count can have, so it stays distinct from an override
    // that answers 0 for a node without children.
    virtual std::int32_t PredictChildCountHandler(BaseViews::IViTree* tree, IViTreeNode* node) { return -1; }
    virtual void SaveExtObjectHandler(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* data, IViTreeNode* node,
                                      Rtl::IInterface* extObject) {}
    virtual void SaveToStreamFile(const std::string& fileName);

    void HistoryChangeHandler(IViTreeRoot* sender, const TViTreeMessage& msg);
    void FavoritesChangeHandler(IViTreeRoot* sender, const TViTreeMessage& msg);

protected:
    void InitializeTree();
    void CleanupTree();
    // Publishes through the publisher (nothing without one), the screen cursor an hourglass meanwhile.
    void PublishBusy(const std::function<void(BaseRuntime::IPublisher*)>& publish);

    // Null until a class is set. It is protected, so descendants can assign it directly, without a
    // setter or a notification.
    Rtl::TClass FNodeClass = nullptr;

private:
    // Trampolines: the events reach the virtual slots, so that descendants' overrides apply.
    void OnLoadChildren(IViTreeRoot* sender, const TViTreeMessage& msg) { LoadChildrenHandler(sender, msg); }
    std::int32_t OnPredict(BaseViews::IViTree* tree, IViTreeNode* node) { return PredictChildCountHandler(tree, node); }
    Rtl::Intf<Rtl::IInterface> OnLoadExt(BaseRuntime::IQblStreamReader* r, Rtl::TObject* d, std::uint16_t v) {
        return LoadExtObjectHandler(r, d, v);
    }
    void OnSaveExt(BaseRuntime::IQblStreamWriter* w, Rtl::TObject* d, IViTreeNode* n, Rtl::IInterface* e) {
        SaveExtObjectHandler(w, d, n, e);
    }
    bool OnPassQuery(BaseViews::IViTreeNavigator* nav, IViTreeNode* node) { return HandlePassQuery(nav, node); }
    void OnNavigatorChanged(IViTreeRoot* sender, const TViTreeMessage& msg) { NavigatorChangedHandler(sender, msg); }

    bool FAutoOpen = false;
    // C++ destroys members in reverse order of declaration: whatever is still held goes as FTree,
    // FRoot, FNavigator, FHistory, FFavorites. Moving a field changes that release order.
    Rtl::Intf<BaseViews::IViTreeFavorites> FFavorites;
    Rtl::Intf<BaseViews::IViTreeHistory> FHistory;
    Rtl::Intf<BaseViews::IViTreeNavigator> FNavigator;
    Rtl::Intf<IViTreeNode> FRoot;
    Rtl::Intf<BaseViews::IViTree> FTree;
};

} // namespace BaseAppViews
