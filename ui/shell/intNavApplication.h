/*
 * Declares contracts with the behaviour left to the implementing classes. INavApplication adds to
 * the application contract one tree with its root, navigator, history and favourites, plus
 * permission queries that a caller can put before it changes a node. The articles build on each
 * other: the base yields a message and its root object, one branch adds a settable pair of nodes,
 * and the other adds the navigator and then both ends of a selection change.
 */
#pragma once
// The navigator application as the main window and the panes reach it, and the articles that carry the tree's and
// the navigator's messages. The application services implement them; the main window implements its panes.

#include "foundation/framework/services/intQblPublisher.h"
#include "ui/shell/intViApplication.h"
#include "ui/shell/intViTree.h"

#include <string>

namespace BaseViews {

struct INavApplication : IViApplication {
    TN_INTERFACE(INavApplication, "{6E2B9D40-1C5A-4F87-B3D2-7A90E1C4F301}");
    // The Can queries answer through the result and take message by non-const reference, so the
    // caller must supply a string variable that an implementation can fill.
    virtual bool CanDeleteNode(IViTreeNode* node, std::string& message) = 0;
    virtual bool CanMoveNode(IViTreeNode* node, IViTreeNode* newParent, std::string& message) = 0;
    virtual bool CanRenameNode(IViTreeNode* node, std::string& message) = 0;
    virtual void FocusSelectedObject() = 0;
    virtual bool GetAutoOpen() = 0;
    virtual Rtl::Intf<IViTreeFavorites> GetFavorites() = 0;
    virtual Rtl::Intf<IViTreeHistory> GetHistory() = 0;
    virtual Rtl::Intf<IViTreeNavigator> GetNavigator() = 0;
    virtual Rtl::Intf<IViTreeNode> GetRoot() = 0;
    virtual Rtl::Intf<IViTree> GetTree() = 0;
    virtual void OpenObject(IViTreeNode* node) = 0;
    virtual void RemoveFavorites() = 0;
    virtual void RemoveHistory() = 0;
    virtual void RemoveNavigationTrails() = 0;
    virtual void SetAutoOpen(bool value) = 0;
};

struct IViTreeArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IViTreeArticle, "{6E2B9D40-1C5A-4F87-B3D2-7A90E1C4F302}");
    virtual TViTreeMessage GetMsg() = 0;
    virtual Rtl::Intf<IViTreeRoot> GetViTreeRoot() = 0;
};

struct IViTreeNodeArticle : IViTreeArticle {
    TN_INTERFACE(IViTreeNodeArticle, "{6E2B9D40-1C5A-4F87-B3D2-7A90E1C4F303}");
    virtual Rtl::Intf<IViTreeNode> GetOtherNode() = 0;
    virtual Rtl::Intf<IViTreeNode> GetViTreeNode() = 0;
    virtual void SetOtherNode(IViTreeNode* value) = 0;
    virtual void SetViTreeNode(IViTreeNode* value) = 0;
};

struct INavigatorArticle : IViTreeArticle {
    TN_INTERFACE(INavigatorArticle, "{6E2B9D40-1C5A-4F87-B3D2-7A90E1C4F304}");
    virtual Rtl::Intf<IViTreeNavigator> GetNavigator() = 0;
};

// Through its bases it also offers GetNavigator and GetMsg, so a handler can read the navigator
// and both nodes from one interface.
struct INavSelChangeArticle : INavigatorArticle {
    TN_INTERFACE(INavSelChangeArticle, "{6E2B9D40-1C5A-4F87-B3D2-7A90E1C4F305}");
    virtual Rtl::Intf<IViTreeNode> GetNextNode() = 0;
    virtual Rtl::Intf<IViTreeNode> GetPrevNode() = 0;
};

// Implemented by the main window.
struct ITreePane : Rtl::IInterface {
    // Has no methods of its own; only the identifier tells this interface from the others when an
    // object is queried for it.
    TN_INTERFACE(ITreePane, "{6E2B9D40-1C5A-4F87-B3D2-7A90E1C4F306}");
};
struct IAppWindowPane : Rtl::IInterface {
    TN_INTERFACE(IAppWindowPane, "{1D0B5E60-3A7C-4B52-9E11-6C2F8A0D4B03}");
};
struct INavGUIServices : Rtl::IInterface {
    TN_INTERFACE(INavGUIServices, "{6E2B9D40-1C5A-4F87-B3D2-7A90E1C4F307}");
};

} // namespace BaseViews
