#pragma once
// The panes of the instrument family over one model object, on the template-aware chain: the model pane (its
// title follows the object's name), the experiment pane and its run-time variant, the family's overview pane and
// the pane that shows its object as a tree.

#include "app/basepanes/fBasePane.h"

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

// The object as a tree in the pane's body; FillTree makes the nodes whenever the object is read.
class TExpTreePane : public TExpModelPane {
    TN_CLASS(TExpTreePane, TExpModelPane)
public:
    explicit TExpTreePane(Rtl::TComponent* owner = nullptr);
    // Inherited; the tree is made again.
    void DoTransferFromObject() override;
    UiKit::TTreeView* tvObjects = nullptr;

protected:
    // The nodes under the root; by default one root node named after the object (none without an object).
    virtual void FillTree();
};

} // namespace BasePanes
