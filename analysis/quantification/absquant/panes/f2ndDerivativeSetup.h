/*
 * Declares a small pane that edits one value, the mode of a setup object, and answers to several
 * host interfaces at once. The model object arrives through the base pane's root handling, and
 * FSetup is a second interface to that same object. The size questions of both interfaces end in
 * the same two constants, so they cannot disagree.
 */
#pragma once
// The setup pane of a new second-derivative analysis on the create-analysis dialog ("2ndDerivSetup"): the
// calculation's sensitivity, high sensitivity or high confidence, written into the setup at each click.

#include "analysis/quantification/absquant/intZDQuantAnalysis.h"
#include "analysis/ui/panes/intAnlsSetupPane.h"
#include "app/basepanes/fBasePane.h"
#include "app/intZDGUI.h"

namespace UiKit {
class TGroupBox;
}

namespace BasePanes {
class TRadioButton;
}

namespace AbsQuantPanes {

inline constexpr const char* SetupPaneKey = "2ndDerivSetup";

class TSecondDerivativeSetup : public BasePanes::TExpChildPane,
                               public AnalysisPanes::IAnlsSetupPane,
                               public BaseAppViews::ISetupInfoPane,
                               public BaseViews::ISizePane {
    TN_CLASS(TSecondDerivativeSetup, BasePanes::TExpChildPane, AnalysisPanes::IAnlsSetupPane,
             BaseAppViews::ISetupInfoPane, BaseViews::ISizePane)
    TN_FORWARD_IINTERFACE(BasePanes::TExpChildPane)
public:
    // The second radio button starts at 170 and is 140 wide, so it ends at 310 and leaves 20 to
    // spare.
    static constexpr int RequestedWidth = 330;
    // The buttons reach from 18 to 36, which leaves 9 below them.
    static constexpr int RequestedHeight = 45;
    explicit TSecondDerivativeSetup(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    void EMRootChanged(BaseStore::IEMRoot* object) override;
    Rtl::Intf<AbsQuantModel::I2ndDerivativeSetup> GetSetup() const { return FSetup; }
    void rbHighSensitivityClick(Rtl::TObject* sender);
    void rbHighConfidenceClick(Rtl::TObject* sender);

    // ISetupInfoPane
    bool GetAllowEdit() override { return FAllowEdit; }
    void SetAllowEdit(bool value) override;
    std::int32_t GetRequestedHeight() override { return RequestedHeight; }
    std::int32_t GetRequestedWidth() override { return RequestedWidth; }
    // ISizePane: the create-analysis dialog's question for the same size.
    void RequestedSize(int& height, int& width) override {
        // Height comes first in this signature. Both parameters are int references, so a swap
        // would compile without complaint.
        height = GetRequestedHeight();
        width = GetRequestedWidth();
    }
    // IAnlsSetupPane: every click already wrote the setup.
    bool CanClose(std::string&) override { return true; }

    // IExpChildPane through the base pane.
    void EvaluateAccessRights() override { BasePanes::TExpChildPane::EvaluateAccessRights(); }
    // A function inherited from the pane base does not override one of the same name from a
    // separate interface base, so each is forwarded explicitly.
    void RefreshPane() override { BasePanes::TExpChildPane::RefreshPane(); }
    void TransferFromObject() override { BasePanes::TExpChildPane::TransferFromObject(); }
    void TransferToObject() override { BasePanes::TExpChildPane::TransferToObject(); }
    bool PaneCloseQuery() override { return BasePanes::TExpChildPane::PaneCloseQuery(); }
    void PaneRemoteControllerChanged(Rtl::IInterface* a, Rtl::IInterface* b) override {
        BasePanes::TExpChildPane::PaneRemoteControllerChanged(a, b);
    }
    // Nothing to refresh here: EMRootChanged has already set the buttons.
    void PaneActivating() override {}
    Rtl::TObject* GetPaneObject() override { return this; }
    Rtl::Intf<BaseStore::IEMRoot> GetModelObject() override { return GetEMRoot(); }
    void SetModelObject(BaseStore::IEMRoot* object) override { SetEMRoot(object); }

    // The controls are created with this pane as their owner; the pane's own code does not delete
    // them.
    UiKit::TGroupBox* gbSensitivity = nullptr;
    BasePanes::TRadioButton* rbHighSensitivity = nullptr;
    BasePanes::TRadioButton* rbHighConfidence = nullptr;

private:
    // Null until a root with the setup interface arrives, and null again from BeforeDestruction
    // on.
    Rtl::Intf<AbsQuantModel::I2ndDerivativeSetup> FSetup;
    bool FAllowEdit = true;
};

} // namespace AbsQuantPanes
