#pragma once
// The pane of an endpoint genotyping analysis: a row per sample with both alleles' end-point fluorescence, the
// call, the score and the status; the statistics of replicate groups; the histories of the allele X and allele Y
// channels and the scatter plot of both. From it the user sets calls by hand on the selected samples, chooses the
// filter combination, the standards mode and the reagent.

#include "analysis/endpointgeno/views/impEndptGenoCharts.h"
#include "analysis/endpointgeno/views/impEndptGenoComps.h"
#include "analysis/ui/panes/fSampleAnalysisPane.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/shell/samples/uEMTableBroker.h"

#include <functional>
#include <string>
#include <vector>

namespace UiKit {
class TButton;
class TSplitter;
class TTreeList;
} // namespace UiKit

namespace ViewKit {
class TComboBox;
class TCUIPageControl;
class TZtCUIMultiButton;
} // namespace ViewKit

namespace EndpointGenoPanes {

inline constexpr const char* StandardsQuestion =
    "Selection contains at least 1 standard or control.|New call will only be applied to unknowns.|Continue?";

// The pane's charts: no select and zoom buttons of their own.
class TEndptGenoPaneChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TEndptGenoPaneChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

// The statistics table's broker: tells the pane when rows are selected.
class TEndptGenoStatBroker : public BaseViews::TDxSelectionAwareTblBroker {
    TN_CLASS(TEndptGenoStatBroker, BaseViews::TDxSelectionAwareTblBroker)
public:
    using BaseViews::TDxSelectionAwareTblBroker::TDxSelectionAwareTblBroker;
    std::function<void(Rtl::TObject* sender)> OnSelectionChanged;
    void DoSelectionChanged(int row, bool selected) override;
};

class TEndptGenoPane : public AnalysisPanes::TSampleAnalysisPane {
    TN_CLASS(TEndptGenoPane, AnalysisPanes::TSampleAnalysisPane)
public:
    explicit TEndptGenoPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;

    // Overrides of the base pane.
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void EvaluateAccessRights() override;
    void DoTransferFromObject() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void TemplateApplied() override;
    void AfterCalculation() override;
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override;
    bool CanEnableColorComp() override;
    Rtl::TClass GetSampleObjectSourceClass() override;
    Rtl::TClass GetSampleTableBrokerClass() override;
    std::vector<Rtl::Intf<BaseModel::IChannel>> GetChannels() override;

    Rtl::Intf<EndpointGenoModel::IEndptGenoAnalysis> GetEndptGenoAnalysis();
    void SetUpDesigners();
    void SetupNewCallCombo();
    void DoChannelRatioChanged();
    void UpdateChartChannelRatios();
    void UpdateFilterCaption();
    void StatisticsTableBrokerSelectionChanged(Rtl::TObject* sender);
    void RefreshStatisticsSelection();
    void CalcStatisticsWidths();
    void ApplyGroupEdit();
    void UpdateStandardMode();
    void UpdateReagent();
    // The action list's update: after the base, the new call follows the edit right and the calculation.
    void UpdateNewCallActions();

    // Event handlers of the form.
    void pnlSampleListResize(Rtl::TObject* sender);
    void actFilterCombinationExecute(Rtl::TObject* sender);
    void actApplyNewCallExecute(Rtl::TObject* sender);
    void actStdAutoGroupExecute(Rtl::TObject* sender);
    void actStdInRunExecute(Rtl::TObject* sender);
    void actReagentHydrolixExecute(Rtl::TObject* sender);
    void actReagentVeltraExecute(Rtl::TObject* sender);

    EndpointGenoViews::TEndptGenoFluorHistDesigner* WtHistoryDesigner() const { return FWtHistory; }
    EndpointGenoViews::TEndptGenoFluorHistDesigner* VarHistoryDesigner() const { return FVarHistory; }
    EndpointGenoViews::TEndptGenoScatterDesigner* ScatterDesigner() const { return FScatter; }
    TEndptGenoStatBroker* StatisticsBroker() const { return FStatBroker; }
    EndpointGenoViews::TEndptGenoObjectSource* EndptGenoSource();

    // Names of the designed columns.
    static constexpr const char* tlcWtTermFluor = "tlcWtTermFluor";
    static constexpr const char* tlcVarTermFluor = "tlcVarTermFluor";
    static constexpr const char* tlcCall = "tlcCall";
    static constexpr const char* tlcScore = "tlcScore";
    static constexpr const char* tlcStatus = "tlcStatus";

    UiKit::TPanel* pnlStatistics = nullptr;
    UiKit::TPanel* pnlStatTitle = nullptr;
    UiKit::TSplitter* splitStats = nullptr;
    UiKit::TTreeList* dtlStatistics = nullptr;
    UiKit::TSplitter* splSidebar = nullptr;
    UiKit::TPanel* pnlRight = nullptr;
    ViewKit::TCUIPageControl* PlotPageCtl = nullptr;
    UiKit::TPanel* FluorTab = nullptr;
    UiKit::TPanel* ScatterTab = nullptr;
    TEndptGenoPaneChart* FluorChart = nullptr;
    UiKit::TSplitter* spltCharts = nullptr;
    TEndptGenoPaneChart* MutFluorChart = nullptr;
    TEndptGenoPaneChart* ScatterChart = nullptr;
    UiKit::TPanel* pnlNewCall = nullptr;
    UiKit::TLabel* lblNewCall = nullptr;
    ViewKit::TComboBox* cbNewCall = nullptr;
    UiKit::TButton* btnApplyChange = nullptr;
    ViewKit::TZtCUIMultiButton* btnStandards = nullptr;
    UiKit::TButton* btnFilterComb = nullptr;
    ViewKit::TZtCUIMultiButton* btnReagent = nullptr;
    UiKit::TAction* actFilterCombination = nullptr;
    UiKit::TAction* actApplyNewCall = nullptr;
    UiKit::TAction* actStdAutoGroup = nullptr;
    UiKit::TAction* actStdInRun = nullptr;
    UiKit::TAction* actThreshold = nullptr;
    UiKit::TAction* actReagentHydrolix = nullptr;
    UiKit::TAction* actReagentVeltra = nullptr;
    BaseViews::TEMListObjectSource* StatisticsSource = nullptr;

private:
    void BuildForm();
    void RefreshCharts();
    template <class F>
    void ForEachHistory(F&& f) {
        f(*FWtHistory);
        f(*FVarHistory);
    }
    EndpointGenoViews::TEndptGenoFluorHistDesigner* FWtHistory = nullptr;
    EndpointGenoViews::TEndptGenoFluorHistDesigner* FVarHistory = nullptr;
    EndpointGenoViews::TEndptGenoScatterDesigner* FScatter = nullptr;
    TEndptGenoStatBroker* FStatBroker = nullptr;
    BaseViews::TSelectionList* FStatSelection = nullptr;
};

} // namespace EndpointGenoPanes
