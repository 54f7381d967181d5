#pragma once
// The pane the application opens for a relative quantification analysis ("Rel. Quant. Analysis" and
// "EasyRelQuant"): a pane manager in its body with the analysis pane and, on request, the pane of one gene's
// subordinate quantification, from which "Back to Rel Quant" returns.

#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "analysis/ui/panes/intAnalysisUI.h"
#include "app/basepanes/fBasePane.h"

#include <string>

namespace RelQuantPanes {

struct IRelQuantPane;

class TRelQuantContainer : public BasePanes::TExpChildPane, public AnalysisPanes::IBaseAnalysisPane {
    TN_CLASS(TRelQuantContainer, BasePanes::TExpChildPane, AnalysisPanes::IBaseAnalysisPane)
    TN_FORWARD_IINTERFACE(BasePanes::TExpChildPane)
public:
    static constexpr const char* BackCaption = "Back to Rel Quant";
    static constexpr double StandardEfficiency = 2.0;

    explicit TRelQuantContainer(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    // IBaseAnalysisPane
    bool GetEditAnalysis() override;

    void Initialize() override;
    std::string MakeAppPropertyPath() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void SetRightsSubject(Rtl::IInterface* subject);

    void HandleShowAbsQuant(Rtl::TObject* sender, QuantModel::IBaseQuantAnalysis* analysis);
    void HandleBackToRelQuant(Rtl::TObject* sender);
    void HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                                BaseStore::TModificationType kind);
    void RefreshTitle();

    BaseViews::TExpPaneManager* PaneManager() const { return FPaneManager; }
    int RelQuantPaneIndex() const { return FRelQuantPaneIndex; }
    IRelQuantPane* RelQuantPane();
    Rtl::Intf<RelQuantModel::IRelQuantAnalysis> RelQuantAnalysis() const { return FAnalysis; }

private:
    void InitChildPane(BaseViews::IExpChildPane* pane);
    void SleepingChanged() override;
    BaseViews::TExpPaneManager* FPaneManager = nullptr;
    Rtl::Intf<RelQuantModel::IRelQuantAnalysis> FAnalysis;
    BaseStore::IEMRoot* FWatched = nullptr;
    int FHandler = -1;
    int FRelQuantPaneIndex = -1;
};

} // namespace RelQuantPanes
