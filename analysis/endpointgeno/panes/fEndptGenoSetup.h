#pragma once
// The setup frame of a new endpoint genotyping analysis: the allele X (wild-type) and allele Y (variant) channels
// and, on a second page, the external experiment that corrects the background; the filter dialog that changes an
// analysis's channel pair with the same page; and the dialog that edits one threshold.

#include "analysis/endpointgeno/panes/fEndptGenoExtExpSetup.h"
#include "analysis/ui/panes/intAnlsSetupPane.h"

#include <string>

namespace UiKit {
class TEdit;
class TListBox;
} // namespace UiKit

namespace ViewKit {
class TCUIPageControl;
}

namespace EndpointGenoPanes {

class TEndptGenoSetup : public BasePanes::TExpChildPane, public AnalysisPanes::IAnlsSetupPane {
    TN_CLASS(TEndptGenoSetup, BasePanes::TExpChildPane, AnalysisPanes::IAnlsSetupPane)
    TN_FORWARD_IINTERFACE(BasePanes::TExpChildPane)
public:
    static constexpr const char* TooFewChannelsMessage =
        "At least two active channels are necessary for an Endpoint Genotyping analysis.";
    static constexpr const char* ChooseBothReason = "Have to choose both a Wild Type and Variant channel.";
    static constexpr const char* SameFilterReason = "Cannot have same filter for Wild Type and Variant.";

    explicit TEndptGenoSetup(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void InitializeData();
    void SetupListBox();
    bool OkToCloseDetails(std::string& reason);
    bool CanClose(std::string& reason) override { return OkToCloseDetails(reason); }
    bool OkToClose() override;
    void DoTransferToObject() override;
    Rtl::Intf<EndpointGenoModel::IEndptGenoSetup> GetSetupInfo();

    // IExpChildPane through the base frame.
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

    Rtl::Intf<BaseModel::IChannel> GetWTNumerator() const { return FWtNumerator; }
    void SetWtNumerator(BaseModel::IChannel* value) { FWtNumerator = value; }
    Rtl::Intf<BaseModel::IChannel> GetWTDenominator() const { return FWtDenominator; }
    void SetWtDenominator(BaseModel::IChannel* value) { FWtDenominator = value; }
    Rtl::Intf<BaseModel::IChannel> GetVarNumerator() const { return FVarNumerator; }
    void SetVarNumerator(BaseModel::IChannel* value) { FVarNumerator = value; }
    Rtl::Intf<BaseModel::IChannel> GetVarDenominator() const { return FVarDenominator; }
    void SetVarDenominator(BaseModel::IChannel* value) { FVarDenominator = value; }
    Rtl::Intf<BaseModel::IChannelList> GetChannels() const { return FChannels; }
    // A different list is kept and fills the list boxes.
    void SetChannels(BaseModel::IChannelList* value);
    Rtl::Intf<BaseModel::IColorCompensation> GetColorComp() const { return FColorComp; }
    void SetColorComp(BaseModel::IColorCompensation* value) { FColorComp = value; }
    Rtl::Intf<BaseModel::IEMExperiment> GetExperiment() const { return FExperiment; }
    void SetExperiment(BaseModel::IEMExperiment* value) { FExperiment = value; }

    ViewKit::TCUIPageControl* pcOptions = nullptr;
    UiKit::TPanel* tsAlleles = nullptr;
    UiKit::TPanel* tsExternal = nullptr;
    UiKit::TPanel* pnlAlleleX = nullptr;
    UiKit::TPanel* pnlAlleleY = nullptr;
    UiKit::TLabel* WTLabel = nullptr;
    UiKit::TLabel* VarLabel = nullptr;
    UiKit::TListBox* lbWTChannels = nullptr;
    UiKit::TListBox* lbVarChannels = nullptr;
    UiKit::TPanel* pnlAlleleBottom = nullptr;
    UiKit::TCheckBox* cbUseExternal = nullptr;
    TEndptGenoExtExpSetup* pnlExtExpPane = nullptr;

protected:
    void Resized() override;

private:
    // The index of the active channel with the numerator's filters, -1 for none.
    std::int32_t ActiveIndexOfNumerator(BaseModel::IChannel* numerator);
    void ChooseColorCompensation();
    Rtl::Intf<BaseModel::IChannel> FWtNumerator, FWtDenominator, FVarNumerator, FVarDenominator;
    Rtl::Intf<BaseModel::IChannelList> FChannels;
    Rtl::Intf<BaseModel::IColorCompensation> FColorComp;
    Rtl::Intf<BaseModel::IEMExperiment> FExperiment;
};

class TEndptGenoFilterDlg : public BasePanes::TBaseModalDlg {
    TN_CLASS(TEndptGenoFilterDlg, BasePanes::TBaseModalDlg)
public:
    explicit TEndptGenoFilterDlg(Rtl::TComponent* owner = nullptr);
    bool CanClickOK(std::string& reason) override;
    // Lets the user pick the channel pair; true when OK changed a channel of either ratio (which then take it).
    static bool SelectFilterCombo(BaseModel::IChannelList* channels, BaseModel::IChannelRatio* wtRatio,
                                  BaseModel::IChannelRatio* varRatio);

    TEndptGenoSetup* pnlFilterSelection = nullptr;
};

class TThresholdDlg : public BasePanes::TBaseModalDlg {
    TN_CLASS(TThresholdDlg, BasePanes::TBaseModalDlg)
public:
    static constexpr const char* NotANumberReason = "Value is not a valid number.";
    explicit TThresholdDlg(Rtl::TComponent* owner = nullptr);
    bool CanClickOK(std::string& reason) override;
    // Edits the value ("%.2f"); true with the typed number after OK.
    static bool Execute(double& threshold);

    UiKit::TLabel* lblThreshold = nullptr;
    UiKit::TEdit* edThreshold = nullptr;
};

} // namespace EndpointGenoPanes
