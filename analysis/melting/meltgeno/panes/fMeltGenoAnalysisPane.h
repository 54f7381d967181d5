/*
 * Declares the genotyping pane, the texts it shows and the key it is registered under. The
 * overrides follow the life of the pane: construction, insertion into a frame, change of the root
 * object, transfer of values, calculation and removal. Between them the Update methods copy single
 * settings from the analysis to the controls, and the handlers carry user input the other way.
 */
#pragma once
// The pane of the "Melt Curve Genotyping" analysis: the grouping pane with the temperature window on two slider
// frames and two cursors of the melting-curve chart, the score and resolution thresholds (the resolution always
// below the score), the sensitivity, and the standards: automatic grouping, the run's standards, or a stored
// standard opened from the database; a standard made from the analysis can be saved there.

#include "analysis/melting/grouping/panes/fGroupingAnalysisPane.h"
#include "analysis/melting/grouping/panes/fTrackbarEditFrame.h"
#include "analysis/melting/meltgeno/intMeltGenoAnalysis.h"
#include "ui/charts/uChartToolEditBroker.h"

#include <string>

namespace BaseViews {
// Forward declarations are enough here, as the class holds only pointers to these types; code that
// calls into them must include their own headers.
class TEMRootObjectSource;
}
namespace MeltViews {
class TMeltFluorHistDesigner;
}
namespace GroupingViews {
class TGroupingMeltCurveDesigner;
class TGroupingMeltPeakDesigner;
} // namespace GroupingViews

namespace MeltGenoPanes {

// Serves twice, as the registration key of the pane and as the meta class name of its object
// source, so a change affects both.
inline constexpr const char* MeltGenoPaneKey = "Qual_Mut_Detection";
inline constexpr const char* MeltGenoPaneCaption = "Qualitative Mutation Detection Analysis Pane";
inline constexpr const char* MeltGenoPaneTitle = "Genotyping and Mutation Detection";
inline constexpr const char* ThresholdOrderText = "Resolution threshold must be lower than the score threshold.";
inline constexpr const char* CannotSaveText = "Unable to save external standards";
inline constexpr const char* StdInvalidQuestion =
    "This change has made the external standard no longer applicable.||Do you want to select a different standard?";

// Takes part in selection notices as a subscriber of SelectionList, from AfterInsertIntoFrame
// until BeforeRemoveFromFrame. The controls are created with the pane as their owner, and the
// pane's own code does not delete them.
class TMeltGenoPane : public GroupingPanes::TBaseGroupingPane, public BaseViews::IZDSelectionAware {
    TN_CLASS(TMeltGenoPane, GroupingPanes::TBaseGroupingPane, BaseViews::IZDSelectionAware)
    TN_FORWARD_IINTERFACE(GroupingPanes::TBaseGroupingPane)
public:
    explicit TMeltGenoPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void BeforeRemoveFromFrame(BaseViews::IViPaneManager* manager) override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void DoTransferFromObject() override;
    void TemplateApplied() override;
    void AfterCalculation() override;
    void DoCalcInvalidated() override;
    void DoColourCompensationChanged() override;
    void EvaluateAccessRights() override;
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override;

    // IZDSelectionAware: the cursors show while a sample is selected.
    void SelectedChanging(Rtl::TObject*) override { UpdateCursorVisibility(); }
    // Which item changed does not matter, as the visibility is worked out from the whole selection
    // each time.
    void SelectedChanged(BaseViews::ISelectionList*, BaseViews::TZDSelDimension, std::int32_t, bool) override {
        UpdateCursorVisibility();
    }
    void SelectedDoneChanging(Rtl::TObject*) override { UpdateCursorVisibility(); }

    // Null before a root is set, while roots are being exchanged, and for a root of another kind.
    Rtl::Intf<MeltGenoModel::IMeltGenoAnalysis> GetMeltGenoAnalysis() const { return FAnalysis; }
    void aclAnalysisUpdate();
    void actStdApplyExternalExecute(Rtl::TObject* sender);
    void actStdSaveExternalExecute(Rtl::TObject* sender);
    void actResetExecute(Rtl::TObject* sender);
    void actShowStandardsExecute(Rtl::TObject* sender);
    void cbSensitivityChange(Rtl::TObject* sender);
    void tbefScoreChange(Rtl::TObject* sender);
    void tbefResolutionChange(Rtl::TObject* sender);
    // Expects one of the two temperature sliders; anything other than tbefMinTemp is paired with
    // the broker of the maximum.
    void UpdateTempRange(GroupingPanes::TTrackbarEditFrame* frame);
    void UpdateScore();
    void UpdateResolution();
    void UpdateSensitivity();
    void UpdateStandardsButton();
    MeltViews::TMeltFluorHistDesigner* FluorHistDesigner() const { return FFluorHistDesigner; }

    ChartKit::TCursorTool* CurMaxTemp = nullptr;
    ChartKit::TCursorTool* CurMinTemp = nullptr;
    UiKit::TAction* actStdApplyExternal = nullptr;
    UiKit::TAction* actStdSaveExternal = nullptr;
    UiKit::TAction* actReset = nullptr;
    // Each broker joins a cursor, a slider and the property MinTemp or MaxTemp, which is why the
    // temperature sliders have no change handler in this class.
    BaseViews::TCursorEditBroker* cebMinTemp = nullptr;
    BaseViews::TCursorEditBroker* cebMaxTemp = nullptr;
    // Its standards setting leads; the curve designer is set to match it in
    // actShowStandardsExecute.
    GroupingViews::TGroupingMeltPeakDesigner* dsnrMeltPeak = nullptr;
    GroupingViews::TGroupingMeltCurveDesigner* dsnrMeltCurve = nullptr;
    BaseViews::TEMRootObjectSource* AnalysisObjectSource = nullptr;
    GroupingPanes::TTrackbarEditFrame* tbefMinTemp = nullptr;
    GroupingPanes::TTrackbarEditFrame* tbefMaxTemp = nullptr;
    GroupingPanes::TTrackbarEditFrame* tbefScore = nullptr;
    GroupingPanes::TTrackbarEditFrame* tbefResolution = nullptr;
    UiKit::TGroupBox* gbThresholds = nullptr;
    UiKit::TGroupBox* gbSensitivity = nullptr;
    UiKit::TLabel* lblSensitivity = nullptr;
    ViewKit::TCUIComboBox* cbSensitivity = nullptr;
    UiKit::TButton* btnReset = nullptr;

private:
    // Called once, from the constructor; a second call would create the controls again.
    void BuildMeltGenoForm();
    void RedrawCharts();
    void RefreshGroups();
    void UpdateCursorVisibility();
    // The controls that follow the analysis' settings.
    void ShowSettings();
    // Counted reference, released in EMRootChanging so that the pane does not hold on to an
    // analysis it no longer shows.
    Rtl::Intf<MeltGenoModel::IMeltGenoAnalysis> FAnalysis;
    // Created in AfterConstruction and therefore null until then; EMRootChanged and EMRootChanging
    // use it without a test.
    MeltViews::TMeltFluorHistDesigner* FFluorHistDesigner = nullptr;
    // True while DoTransferFromObject fills the controls; the score and resolution handlers then
    // ignore the moves.
    bool FUpdating = false;
};

} // namespace MeltGenoPanes
