#pragma once
// The pane of the "Gene Scanning" analysis: the grouping pane with the sensitivity slider, the melting window on
// two cursors of the upper chart, and an "Expert" page whose four pages show the normalisation windows (two
// colour bands), the temperature-shift threshold (a colour line), the difference plot with the base curve and the
// negatives. The charts are redrawn once per outermost chart update; a drag of a window redraws only what the
// drag changes. Hand-set calls to or from "Negative" ask before they invalidate the calculation.

#include "analysis/melting/grouping/panes/fGroupingAnalysisPane.h"
#include "analysis/melting/grouping/panes/fTrackbarEditFrame.h"
#include "analysis/melting/scanning/intScanningAnalysis.h"
#include "ui/charts/uChartToolEditBroker.h"

#include <array>
#include <cstdint>
#include <string>

namespace BaseViews {
class TEMRootObjectSource;
}
namespace MeltViews {
class TMeltFluorHistDesigner;
}
namespace GroupingViews {
class TGroupingMeltCurveDesigner;
}
namespace ScanViews {
class TNonNegMeltingCurveDesigner;
class TScanningMeltPeakDesigner;
class TZDDifferenceCurveDesigner;
class TZDNormalizedCurveDesigner;
class TZDTmShiftedCurveDesigner;
class TSmoothCurveDesigner;
} // namespace ScanViews

namespace ScanPanes {

inline constexpr const char* ScanningPaneKey = "Scanning";
inline constexpr const char* ScanningPaneCaption = "Scanning Analysis Pane";
inline constexpr const char* ScanningPaneTitle = "Scanning Analysis";
inline constexpr const char* InRunQuestion =
    "At least one standard has been manually called negative. Changing to In Run Standards will cause these to "
    "revert to the original calls.||Continue?";
inline constexpr const char* ToNegativeQuestion = "Changing calls to negative will invalidate the calculation.||Continue?";
inline constexpr const char* ControlsQuestion =
    "The selection contains at least 1 standard or control.|The new call will only be applied to unknowns.||Continue?";
// The expert pages, in order.
enum TExpertPage : int { epNormalization, epTemperatureShift, epDifferencePlot, epNegatives };

class TScanningAnalysisPane : public GroupingPanes::TBaseGroupingPane, public BaseViews::IZDSelectionAware {
    TN_CLASS(TScanningAnalysisPane, GroupingPanes::TBaseGroupingPane, BaseViews::IZDSelectionAware)
    TN_FORWARD_IINTERFACE(GroupingPanes::TBaseGroupingPane)
public:
    // The outcome of a new call.
    enum TNewCallOutcome { ncInvalidate, ncApplyOnly, ncCancel };

    explicit TScanningAnalysisPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void BeforeDestruction() override;
    void Initialize() override;
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void AfterCalculation() override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void DoTransferFromObject() override;
    void EvaluateAccessRights() override;
    void DoChannelRatioChanged() override;
    void DoCalcInvalidated() override;
    void BeforeApplyTemplate() override;
    void TemplateApplied() override;
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override;

    // IZDSelectionAware: a selection change refreshes the analysis' values.
    void SelectedChanging(Rtl::TObject*) override {}
    void SelectedChanged(BaseViews::ISelectionList*, BaseViews::TZDSelDimension, std::int32_t, bool) override;
    void SelectedDoneChanging(Rtl::TObject*) override {}

    Rtl::Intf<ScanModel::IScanningAnalysis> GetScanningAnalysis() const { return FAnalysis; }
    // The questions; a test may answer them otherwise.
    virtual bool AskYesNo(const std::string& question);
    virtual int AskYesNoCancel(const std::string& question);
    // Runs the base-curve dialog; a test may answer it otherwise.
    virtual bool RunBaseCurveDialog();

    void aclAnalysisUpdate();
    void actApplyNewCallExecute(Rtl::TObject* sender);
    void ApplyNewCall();
    // The new call's outcome for the chosen item (and the question it asked).
    TNewCallOutcome DecideNewCall(int item);
    void actStdAutoGroupExecute(Rtl::TObject* sender);
    void actStdInRunExecute(Rtl::TObject* sender);
    void actStdCanonicalExecute(Rtl::TObject* sender);
    void actMethodAutoExecute(Rtl::TObject* sender);
    void actMethodExpertExecute(Rtl::TObject* sender);
    void actShowStandardsExecute(Rtl::TObject* sender);
    void actSelectBaseCurveExecute(Rtl::TObject* sender);
    void actSensitivityResetExecute(Rtl::TObject* sender);
    void DoMultiButtonBeforeOpen(Rtl::TObject* sender);
    void btnMultiMethodAfterSelectionClose(Rtl::TObject* sender);
    void curChangeStart(Rtl::TObject* sender);
    void curChangeDone(Rtl::TObject* sender);
    void tbefSensitivityChange(Rtl::TObject* sender);
    void ChartUndoZoom();

    // Pages: 0 the base's charts, 1 "Expert" with its four pages.
    void SetRightSidePage(int page);
    void SetExpertPage(TExpertPage page);
    bool ChartsPageShown() const;
    bool ExpertPageShown(TExpertPage page) const;
    void BeginChartUpdate();
    void EndChartUpdate();
    int ChartUpdateCount() const { return FChartUpdateCount; }
    bool DraggingTool() const { return FDraggingTool; }
    void UpdateCharts();
    void UpdateAnalysisControls();
    void UpdateGroupDisplay(bool canEdit);
    void UpdateKindOfStandard();
    void UpdateAnalysisMode();
    void UpdateSensitivity();
    void UpdateMinMaxMeltTemp();
    // How often each designer drew all its designs, by designer.
    BaseViews::TSampleObjListAwareDesigner* Designer(int index) const { return FDesigners.at(static_cast<std::size_t>(index)); }

    // The designers, in the order they are made.
    ScanViews::TNonNegMeltingCurveDesigner* MeltCurveDesigner = nullptr;
    GroupingViews::TGroupingMeltCurveDesigner* NegativesDesigner = nullptr;
    MeltViews::TMeltFluorHistDesigner* FluorHistDesigner = nullptr;
    ScanViews::TScanningMeltPeakDesigner* MeltPeakDesigner = nullptr;
    ScanViews::TZDDifferenceCurveDesigner* DifferenceDesigner = nullptr;
    ScanViews::TZDNormalizedCurveDesigner* NormalizedDesigner = nullptr;
    ScanViews::TZDTmShiftedCurveDesigner* ShiftedDesigner = nullptr;
    ScanViews::TSmoothCurveDesigner* SmoothDesigner = nullptr;
    // The brokers.
    BaseViews::TCursorEditBroker* cebMinTemp = nullptr;
    BaseViews::TCursorEditBroker* cebMaxTemp = nullptr;
    BaseViews::TColorBandEditBroker* cbebPreMelt = nullptr;
    BaseViews::TColorBandEditBroker* cbebPostMelt = nullptr;
    BaseViews::TColorLineEditBroker* clebThreshold = nullptr;
    BaseViews::TEMRootObjectSource* AnalysisObjectSource = nullptr;

    UiKit::TPanel* tsSensitivity = nullptr;
    UiKit::TGroupBox* gbSensitivity = nullptr;
    GroupingPanes::TTrackbarEditFrame* tbefSensitivity = nullptr;
    UiKit::TButton* btnSensitivityReset = nullptr;
    UiKit::TPanel* tsExpert = nullptr;
    ViewKit::TCUIPageControl* pcExpertCharts = nullptr;
    MeltPanes::TMeltPaneChart* chtNormMelt = nullptr;
    MeltPanes::TMeltPaneChart* chtNormalized = nullptr;
    MeltPanes::TMeltPaneChart* chtShiftNormalized = nullptr;
    MeltPanes::TMeltPaneChart* chtShifted = nullptr;
    MeltPanes::TMeltPaneChart* chtResultMelt = nullptr;
    MeltPanes::TMeltPaneChart* chtDifference = nullptr;
    MeltPanes::TMeltPaneChart* chtNegatives = nullptr;
    MeltPanes::TMeltPaneChart* chtFluorHist = nullptr;
    ChartKit::TCursorTool* curMinTemp = nullptr;
    ChartKit::TCursorTool* curMaxTemp = nullptr;
    ChartKit::TColorBandTool* cbPreMelt = nullptr;
    ChartKit::TColorBandTool* cbPostMelt = nullptr;
    ChartKit::TColorLineTool* clThreshold = nullptr;
    // The seven temperature and threshold edits: minimum, maximum, pre-melt low and high, post-melt low and
    // high, threshold.
    UiKit::TEdit* edMinTemp = nullptr;
    UiKit::TEdit* edMaxTemp = nullptr;
    UiKit::TEdit* edPreLow = nullptr;
    UiKit::TEdit* edPreHigh = nullptr;
    UiKit::TEdit* edPostLow = nullptr;
    UiKit::TEdit* edPostHigh = nullptr;
    UiKit::TEdit* edThreshold = nullptr;
    UiKit::TPanel* pnlBaseCurve = nullptr;
    UiKit::TButton* btnSelectBaseCurve = nullptr;
    AnalysisPanes::TZtCUIMultiButton* btnMultiMethod = nullptr;
    UiKit::TAction* actStdCanonical = nullptr;
    UiKit::TAction* actMethodAuto = nullptr;
    UiKit::TAction* actMethodExpert = nullptr;
    UiKit::TAction* actSelectBaseCurve = nullptr;
    UiKit::TAction* actSensitivityReset = nullptr;

private:
    void BuildScanningForm();
    void MakeDesigners();
    void MakeBrokers();
    void LeavePage();
    void EnterPage();
    void DisplayCharts(bool displayed);
    void RefreshSamples();
    bool CanEdit();
    std::vector<BaseViews::TSampleObjListAwareDesigner*> FDesigners;
    std::array<BaseViews::TChartToolEditBroker*, 5> FBrokers{};
    Rtl::Intf<ScanModel::IScanningAnalysis> FAnalysis;
    int FChartUpdateCount = 0;
    bool FDraggingTool = false;
    int FLastStandardsIndex = -1;
};

} // namespace ScanPanes
