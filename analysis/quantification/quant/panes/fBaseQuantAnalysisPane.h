#pragma once
// The common pane of the absolute-quantification analyses: the samples with Cp, calculated and standard
// concentration, call and status; the replicate statistics; a chart area with the standard curve, the
// fluorescence history and the melting peaks; and the bottom bar that chooses where the standard curve comes from
// (in-run standards, a stored curve, a fixed efficiency), saves the run's curve as a stored one and switches the
// statistics between mean and median. The panes of the concrete analyses supply the chart and the statistics
// frame.

#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/quantification/quant/panes/fZDCyclingAnalysisPane.h"
#include "analysis/ui/panes/uCUIMultiButton.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UiKit {
class TTreeList;
class TSplitter;
} // namespace UiKit

namespace BaseViews {
class TBaseDesignedChart;
class TDxSelectionAwareTblBroker;
class TEMListObjectSource;
class TFluorHistDesigner;
class TSelectionList;
class TShellMessageTarget;
} // namespace BaseViews

namespace AnalysisViews {
class TMeltPeakDesigner;
}

namespace QuantViews {
class TQuantAnalysisStdCurveDesigner;
}

namespace QuantPanes {

class TStdCurveStatistics;

// The navigation request a click on the navigation button posts to the pane.
inline constexpr std::uint32_t WM_QUANT_NAVIGATION = 0x52D;

using TSetEfficiencyEvent = std::function<void(Rtl::TObject* sender, QuantModel::IBaseQuantAnalysis* analysis)>;
using TNavigationCallback = std::function<void(Rtl::TObject* pane)>;

class TEMBaseQuantPane : public TEMCyclingPane {
    TN_CLASS(TEMBaseQuantPane, TEMCyclingPane)
public:
    static constexpr const char* SaveExternalCaption = "Save as external";
    static constexpr const char* InRunCaption = "Std Curve|(In run)";
    static constexpr const char* ExternalCaption = "Std Curve|(External)";
    static constexpr const char* UseEfficiencyCaption = "Use Efficiency";
    static constexpr const char* InvalidCurveMessage = "Standard curve is invalid, unable to save.";
    static constexpr const char* EfficiencyCaption = "Standard Curve Efficiency";
    static constexpr const char* EfficiencyPrompt = "Enter Efficiency";
    static constexpr const char* NotANumberFormat = "\"%s\" is not a valid number.";
    static constexpr const char* NotAnEfficiencySuffix = " is not a valid efficiency.";
    static constexpr const char* InvalidateCurveQuestion =
        "This change has made the external standard curve no longer applicable.||Do you want to select a different "
        "standard curve?";
    static constexpr const char* StatisticsBrokerName = "cStatisticsTableBroker";
    static constexpr const char* StatisticsCursorName = "StatisticsCursor";

    explicit TEMBaseQuantPane(Rtl::TComponent* owner = nullptr);
    ~TEMBaseQuantPane() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Supplied by the concrete panes.
    virtual bool GetShowCalls() { return false; }
    virtual BaseViews::TBaseDesignedChart* GetStandardCurveChart() = 0;
    virtual TStdCurveStatistics* GetStandardCurveStats() = 0;

    Rtl::Intf<QuantModel::IBaseQuantAnalysis> QuantAnalysis() const { return FAnalysis; }
    bool GetShowTemplate() const { return FShowTemplate; }
    void SetShowTemplate(bool value);
    bool GetShowFilterCombination() const { return FShowFilterCombination; }
    void SetShowFilterCombination(bool value);
    TSetEfficiencyEvent OnSetEfficiency;

    void EnableNavigation(const std::string& caption, TNavigationCallback callback);
    void DisableNavigation();
    bool NavigationPending() const { return bool(FNavigation); }
    void ShowControlsInFilter(const std::string& caption);
    void AddOrShowTargetColumn(const std::string& columnName, const std::string& caption) override;

    void SetStandardButton();
    void SetStatModeButton();
    bool StdCurveChartVisible();
    void AdjustStatisticsPanel();
    void FitStatisticsColumns();
    void SelectSamplesOfStatistics();
    void UpdateConcCaption();
    // The dialogs the commands use; tests and descendants may answer them otherwise.
    virtual void ShowMessage(const std::string& text);
    virtual bool AskYesNo(const std::string& text);
    virtual bool AskEfficiency(std::string& value);
    // The check of a typed efficiency: the reason it is wrong, empty when it is right.
    static std::string CheckEfficiencyText(const std::string& text);

    // The commands.
    void actStdCurveInRunExecute(Rtl::TObject* sender);
    void actStdCurveExternalExecute(Rtl::TObject* sender);
    void actStdCurveSaveExternalExecute(Rtl::TObject* sender);
    void actStdCurveSetEfficiencyExecute(Rtl::TObject* sender);
    void actStatModeExecute(QuantModel::TQuantStatMethod method);
    void aclAnalysisUpdate();
    // A choice on a multi-button of the pane runs the action of the chosen item.
    static void RunChosenAction(Rtl::TObject* sender);
    // A command of the pane in the list.
    static UiKit::TAction* NewAction(Rtl::TComponent* owner, UiKit::TActionList* list, const char* name,
                                     const char* caption, UiKit::TNotifyEvent execute);
    bool StatisticsSourceGetCalcValue(Rtl::TObject* sender, int row, const std::string& fieldName, Rtl::Variant& value);

    // The frame's own components.
    UiKit::TPanel* pnlStatistics = nullptr;
    UiKit::TLabel* pnlStatisticsTitle = nullptr;
    UiKit::TTreeList* dtlStatistics = nullptr;
    UiKit::TSplitter* splStatistics = nullptr;
    UiKit::TPanel* pnlGraphPanelContainer = nullptr;
    UiKit::TSplitter* splSidebar = nullptr;
    AnalysisPanes::TZtCUIMultiButton* btnMultiStdCurve = nullptr;
    AnalysisPanes::TZtCUIMultiButton* btnStatMode = nullptr;
    UiKit::TButton* btnNavigation = nullptr;
    UiKit::TAction* actStdCurveSaveExternal = nullptr;
    UiKit::TAction* actStdCurveInRun = nullptr;
    UiKit::TAction* actStdCurveExternal = nullptr;
    UiKit::TAction* actStdCurveSetEfficiency = nullptr;
    UiKit::TAction* actStatModeMean = nullptr;
    UiKit::TAction* actStatModeMedian = nullptr;
    BaseViews::TEMListObjectSource* StatisticsSource = nullptr;
    BaseViews::TDxSelectionAwareTblBroker* StatisticsBroker = nullptr;
    BaseViews::TSelectionList* StatisticsSelection = nullptr;
    QuantViews::TQuantAnalysisStdCurveDesigner* StdCurveDesigner = nullptr;
    BaseViews::TFluorHistDesigner* FluorHistDesigner = nullptr;
    AnalysisViews::TMeltPeakDesigner* MeltPeakDesigner = nullptr;
    static constexpr const char* tlcCalcConc = "tlcCalcConc";
    static constexpr const char* tlcStandard = "tlcStandard";
    static constexpr const char* tlcCall = "tlcCall";
    static constexpr const char* tlcStatus = "tlcStatus";
    static constexpr const char* tlcTargetName = "tlcTargetName";
    BaseViews::TShellMessageTarget& NavigationTarget() { return *FTarget; }
    double ChartShare() const { return FChartShare; }

    // Overrides of the chain.
    Rtl::TClass GetSampleObjectSourceClass() override;
    Rtl::TClass GetSampleTableBrokerClass() override;
    void Initialize() override;
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void BeforeRemoveFromFrame(BaseViews::IViPaneManager* manager) override;
    void EvaluateAccessRights() override;
    void DoTransferFromObject() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void TemplateApplied() override;
    void AfterCalculation() override;
    void DoCalcInvalidated() override;
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override;
    bool Inserted() const { return FInserted; }

protected:
    void Resized() override;

private:
    void BuildQuantForm();
    void HandleNavigationMessage();
    void UpdateStatisticsVisibility();
    void AfterDisplayStdCurve();
    void DetachDesigners();

    Rtl::Intf<QuantModel::IBaseQuantAnalysis> FAnalysis;
    bool FShowTemplate = true;
    bool FShowFilterCombination = true;
    int FTemplateLeft = 0;
    int FNotesLeft = 0;
    int FCalculateLeft = 0;
    double FChartShare = 0;
    bool FInserted = false;
    TNavigationCallback FNavigation;
    std::unique_ptr<BaseViews::TShellMessageTarget> FTarget;
};

} // namespace QuantPanes
