#pragma once
// The plate family's experiment pane: the thermocycler experiment pane that sets a new experiment up for the
// active instrument, waiting for that instrument to come online first. It shows the family's run pane over the
// experiment's run, which the family's GUI service restarts when it puts recovered data back into the experiment.

#include "app/basepanes/fExpModelPanes.h"
#include "app/intZDGUI.h"
#include "ui/shell/intZDCoreUI.h"

#include <cstdint>

namespace VKTPanes {

class TVKTRunPane;

class TVKTExperimentPane : public BasePanes::TATExperimentPane,
                           public BaseAppViews::IEMExperimentPane,
                           public BaseViews::IEMObjectEditor {
    TN_CLASS(TVKTExperimentPane, BasePanes::TATExperimentPane, BaseAppViews::IEMExperimentPane,
             BaseAppViews::IExpModelPane, BaseViews::IEMObjectEditor)
    TN_FORWARD_IINTERFACE(BasePanes::TATExperimentPane)
public:
    using BasePanes::TATExperimentPane::TATExperimentPane;

    // How long a new experiment waits for the active instrument to come online (on the family clock).
    static constexpr std::int32_t OnlineWaitMs = 10000;

    // IEMExperimentPane: the family's run pane over the experiment's run, made on first use.
    BaseAppViews::IEMRunPane* GetRunPane() override;
    TVKTRunPane* RunPane() { return FRunPane; }

    // The model-pane operations once more for the experiment-pane interface's own copies of them.
    void EvaluateAccessRights() override { BasePanes::TATExperimentPane::EvaluateAccessRights(); }
    void RefreshPane() override { BasePanes::TATExperimentPane::RefreshPane(); }
    void TransferFromObject() override { BasePanes::TATExperimentPane::TransferFromObject(); }
    void TransferToObject() override { BasePanes::TATExperimentPane::TransferToObject(); }
    bool PaneCloseQuery() override { return BasePanes::TATExperimentPane::PaneCloseQuery(); }
    void PaneRemoteControllerChanged(Rtl::IInterface* a, Rtl::IInterface* b) override {
        BasePanes::TATExperimentPane::PaneRemoteControllerChanged(a, b);
    }
    void PaneActivating() override { BasePanes::TATExperimentPane::PaneActivating(); }

protected:
    // Inherited; then ERun 8085 without an active known instrument; a stored experiment waits until that
    // instrument is online and is initialised for it.
    void DoInitializeNewExperiment() override;
    // Inherited; a run pane of the old experiment goes.
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;

private:
    TVKTRunPane* FRunPane = nullptr;
};

} // namespace VKTPanes
