#pragma once
// The panes of the instrument family over one model object, on the template-aware chain: the model pane (its
// title follows the object's name), the experiment pane and its run-time variant, the family's overview pane and
// the pane that shows its object as a tree.

#include "app/basepanes/fBasePane.h"
#include "ui/shell/intViTree.h"

#include <string>

namespace UiKit {
class TTreeView;
class TTreeNode;
} // namespace UiKit

namespace BasePanes {

class TExpModelPane : public TTemplateAwarePane {
    TN_CLASS(TExpModelPane, TTemplateAwarePane)
public:
    using TTemplateAwarePane::TTemplateAwarePane;
    // Inherited; the title follows the new object's name.
    void EMRootChanged(BaseStore::IEMRoot* object) override;
};

class TExperimentPane : public TExpModelPane {
    TN_CLASS(TExperimentPane, TExpModelPane)
public:
    using TExpModelPane::TExpModelPane;
    // The experiment the pane works on (its experiment data).
    Rtl::Intf<BaseModel::IExperimentDataSource> GetExperiment() { return GetExpData(); }
    // A new experiment was made in the pane: the families set it up for their instruments.
    void InitializeNewExperiment() { DoInitializeNewExperiment(); }

protected:
    // Nothing in the base.
    virtual void DoInitializeNewExperiment() {}
};

// The experiment pane of a run: while a remote controller (the running instrument's) drives the pane, the user
// edits nothing in it.
class TATExperimentPane : public TExperimentPane {
    TN_CLASS(TATExperimentPane, TExperimentPane)
public:
    using TExperimentPane::TExperimentPane;
    // Inherited; and read-only while controlled.
    void EvaluateAccessRights() override;

protected:
    // Inherited; the rights are evaluated again.
    void RemoteControllerChanged(BaseViews::IPaneRemoteController* controller) override;
};

// The family's overview of its object (the GUI service names its class).
class TOverviewPane : public TExpModelPane {
    TN_CLASS(TOverviewPane, TExpModelPane)
public:
    using TExpModelPane::TExpModelPane;
};

// A navigator's tree in the pane's body, as the navigator pane shows the application's: the nodes under the
// navigator's base node that pass its query, whenever the object is read or the tree changes. Selecting a node
// moves the navigator to it and the navigator's moves select the node. Nodes may be moved or copied under
// another node where the pane allows it. Without a navigator the tree shows one root node named after the object.
class TExpTreePane : public TExpModelPane {
    TN_CLASS(TExpTreePane, TExpModelPane)
public:
    explicit TExpTreePane(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;
    // Inherited; the tree is made again.
    void DoTransferFromObject() override;
    Rtl::Intf<BaseViews::IViTreeNavigator> GetNavigator() const { return FNavigator; }
    void SetNavigator(BaseViews::IViTreeNavigator* navigator);
    bool GetCanMove() const { return FCanMove; }
    void SetCanMove(bool value) { FCanMove = value; }
    bool GetCanCopy() const { return FCanCopy; }
    void SetCanCopy(bool value) { FCanCopy = value; }
    // The user's pick of a tree node (null: none).
    void SelectNode(UiKit::TTreeNode* item);
    // The tree node showing the navigator node, or null.
    UiKit::TTreeNode* ItemOf(BaseViews::IViTreeNode* node) const;
    // A drop of the node on a new parent, moving or copying it: false with the reason when the pane or the node
    // refuses.
    bool MoveNode(BaseViews::IViTreeNode* node, BaseViews::IViTreeNode* newParent, std::string& reason);
    bool CopyNode(BaseViews::IViTreeNode* node, BaseViews::IViTreeNode* newParent, std::string& reason);
    UiKit::TTreeView* tvObjects = nullptr;

protected:
    // The nodes of the tree; by default the navigator's, or one root node named after the object.
    virtual void FillTree();

private:
    void AddNodes(UiKit::TTreeNode* parent, BaseViews::IViTreeNode* node);
    void Rebuild();
    void NavigatorChanged(BaseViews::IViTreeRoot* sender, const BaseViews::TViTreeMessage& message);
    void NavigatorSelected(BaseViews::IViTreeNavigator* navigator, BaseViews::IViTreeNode* prev,
                           BaseViews::IViTreeNode* next);
    void Hook(bool on);
    Rtl::Intf<BaseViews::IViTreeNavigator> FNavigator;
    bool FCanMove = false;
    bool FCanCopy = false;
    bool FSelecting = false;
    // Filling loads children, and each child added reports a change of the navigator: a change while filling
    // asks for one more fill afterwards rather than clearing the tree under the fill.
    bool FFilling = false;
    bool FRefill = false;
};

} // namespace BasePanes
