#pragma once
// The setup pane of a new relative quantification on the create-analysis dialog ("RelQuantSetup"): the kind of
// subordinate quantification (one radio button per valid type, each with that type's own settings), analyses by
// target name or by filter combination, the reference in the run or from a stored experiment, the pairing rule and
// the default standard-curve behaviour. Its values go into the setup when the dialog takes them over.

#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "analysis/ui/panes/intAnlsSetupPane.h"
#include "app/basepanes/fBasePane.h"
#include "app/intZDGUI.h"

#include <vector>

namespace UiKit {
class TButton;
class TGroupBox;
class TLabel;
} // namespace UiKit

namespace BasePanes {
class TRadioButton;
}

namespace RelQuantPanes {

class TQuantSetupContainer;

inline constexpr const char* SetupPaneKey = "RelQuantSetup";

class TRelQuantSetup : public BasePanes::TExpChildPane,
                       public AnalysisPanes::IAnlsSetupPane,
                       public BaseViews::ISizePane {
    TN_CLASS(TRelQuantSetup, BasePanes::TExpChildPane, AnalysisPanes::IAnlsSetupPane, BaseViews::ISizePane)
    TN_FORWARD_IINTERFACE(BasePanes::TExpChildPane)
public:
    static constexpr int RequestedHeight = 480;
    static constexpr std::uint32_t PairingRuleNotSetError = 7124;
    static constexpr const char* PairingRuleNotSet = "Pairing Rule not set.";
    static constexpr const char* NoAnalysisType = "Analysis type not assigned.";
    static constexpr const char* NoExternalReference = "Must select External references.";

    explicit TRelQuantSetup(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void DoTransferToObject() override;
    bool OkToClose() override;
    Rtl::Intf<RelQuantModel::IRelQuantSetup> GetSetup();

    // ISizePane: the height asked for; the width stays as the dialog proposes.
    void RequestedSize(int& height, int& width) override {
        (void)width;
        height = RequestedHeight;
    }
    // IAnlsSetupPane
    bool CanClose(std::string& reason) override;

    // IExpChildPane through the base pane.
    void EvaluateAccessRights() override { BasePanes::TExpChildPane::EvaluateAccessRights(); }
    void RefreshPane() override { BasePanes::TExpChildPane::RefreshPane(); }
    void TransferFromObject() override { BasePanes::TExpChildPane::TransferFromObject(); }
    void TransferToObject() override { BasePanes::TExpChildPane::TransferToObject(); }
    bool PaneCloseQuery() override { return BasePanes::TExpChildPane::PaneCloseQuery(); }
    void PaneRemoteControllerChanged(Rtl::IInterface* a, Rtl::IInterface* b) override {
        BasePanes::TExpChildPane::PaneRemoteControllerChanged(a, b);
    }
    void PaneActivating() override {}
    Rtl::TObject* GetPaneObject() override { return this; }
    Rtl::Intf<BaseStore::IEMRoot> GetModelObject() override { return GetEMRoot(); }
    void SetModelObject(BaseStore::IEMRoot* object) override { SetEMRoot(object); }

    void AnalysisClick(Rtl::TObject* sender);
    void ReferenceClick(Rtl::TObject* sender);
    void CreateByClick(Rtl::TObject* sender);
    void btnExtRefClick(Rtl::TObject* sender);

    // What the frame holds beside its controls.
    const std::vector<Rtl::Intf<AnalysisModel::IProgramSetupInfo>>& SetupInfos() const { return FSetupInfos; }
    const std::vector<TQuantSetupContainer*>& SetupContainers() const { return FSetupContainers; }
    // The analysis radio buttons, in the order of the valid types.
    const std::vector<BasePanes::TRadioButton*>& AnalysisButtons() const { return FAnalysisButtons; }
    Rtl::Intf<BaseModel::IEMExperiment> ExternalExperiment() const { return FExternalExperiment; }
    Rtl::Intf<BaseModel::ISampleSubset> ExternalSubset() const { return FExternalSubset; }
    std::int32_t ExternalProgramNo() const { return FExternalProgramNo; }
    // The choice "..." keeps (also the tests' way past the dialog).
    void SetExternalReference(BaseModel::IEMExperiment* experiment, BaseModel::ISampleSubset* subset,
                              std::int32_t programNo);

    UiKit::TGroupBox* AbsQuantTypeGroupBox = nullptr;
    UiKit::TGroupBox* CreateByGroupBox = nullptr;
    BasePanes::TRadioButton* rbByTarget = nullptr;
    UiKit::TLabel* lblByTarget = nullptr;
    BasePanes::TRadioButton* rbByFilterCombination = nullptr;
    UiKit::TLabel* lblByFilterCombination = nullptr;
    UiKit::TGroupBox* ReferenceGroupBox = nullptr;
    BasePanes::TRadioButton* rbInRun = nullptr;
    BasePanes::TRadioButton* rbExternal = nullptr;
    UiKit::TButton* btnExtRef = nullptr;
    UiKit::TGroupBox* PairingGroupBox = nullptr;
    BasePanes::TRadioButton* rbOneToOne = nullptr;
    BasePanes::TRadioButton* rbAllToMean = nullptr;
    BasePanes::TRadioButton* rbAllToAll = nullptr;
    BasePanes::TRadioButton* rbMeanToAll = nullptr;
    UiKit::TGroupBox* StandardGroupBox = nullptr;
    UiKit::TLabel* lblStandardNote = nullptr;
    BasePanes::TRadioButton* rbStdEff = nullptr;
    BasePanes::TRadioButton* rbStdExt = nullptr;

private:
    void ClearAnalysisTypes();
    void PlaceGroupBoxes();
    std::vector<Rtl::Intf<AnalysisModel::IProgramSetupInfo>> FSetupInfos;
    std::vector<TQuantSetupContainer*> FSetupContainers;
    std::vector<BasePanes::TRadioButton*> FAnalysisButtons;
    Rtl::Intf<BaseModel::IEMExperiment> FExternalExperiment;
    Rtl::Intf<BaseModel::ISampleSubset> FExternalSubset;
    std::int32_t FExternalProgramNo = -1;
};

} // namespace RelQuantPanes
