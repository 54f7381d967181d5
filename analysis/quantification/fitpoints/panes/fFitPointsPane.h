#pragma once
// The pane of the fit-points analysis ("Fit Points Analysis Pane"): the common quantification pane with three tabs
// in its chart area. "Cycle Range" sets the analysed cycles on two cursors of the amplification curves and opens
// the background dialog; "Noise Band" sets the noise band on the log curves, by hand, from the background
// deviation or automatically; "Analysis" sets the threshold and the number of fit points and shows the curves past
// the noise band beside the standard curve. Each cursor, its edit and the analysis's property are kept in step by
// an edit broker.

#include "analysis/quantification/fitpoints/intFitPointsAnalysis.h"
#include "analysis/quantification/quant/panes/fBaseQuantAnalysisPane.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "ui/charts/uZDDesignedChart.h"

#include <array>
#include <cstdint>
#include <string>

namespace ChartKit {
class TCursorTool;
}
namespace UiKit {
class TEdit;
class TSpinEdit;
} // namespace UiKit
namespace ViewKit {
class TCUICheckBox;
class TCUIPageControl;
class TZtCUIButtonBig;
} // namespace ViewKit
namespace BaseViews {
class TCursorEditBroker;
class TEMRootObjectSource;
} // namespace BaseViews
namespace FitPointsViews {
class TFitPointsAmpCurveDesigner;
class TFitPointsLogAmpCurveDesigner;
class TFitPointsPostNoiseCurveDesigner;
} // namespace FitPointsViews

namespace FitPointsPanes {

inline constexpr const char* FitPointsPaneKey = "FitPointsAnalysis";
inline constexpr const char* FitPointsPaneCaption = "Fit Points";

// The pane's charts offer no select and zoom buttons.
class TFitPointsPaneChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TFitPointsPaneChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

class TFitPointsPane : public QuantPanes::TEMBaseQuantPane {
    TN_CLASS(TFitPointsPane, QuantPanes::TEMBaseQuantPane)
public:
    static constexpr const char* TitleCaption = "Fit Points Analysis Pane";
    static constexpr const char* NoCurveCaption = "Standard curve could not be calculated.";
    static constexpr const char* WarningMessage =
        "Some samples exceed the noiseband value in the background calculation region.";
    static constexpr const char* ThresholdManualCaption = "Threshold|(Manual)";
    static constexpr const char* ThresholdAutoCaption = "Threshold|(Auto)";
    // The tabs, in order.
    enum TPage : int { pgCycleRange, pgNoiseBand, pgAnalysis };

    explicit TFitPointsPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void BeforeDestruction() override;

    Rtl::Intf<FitPointsModel::IFitPointsAnalysis> GetFitPointsAnalysis() const { return FFitPoints; }
    // The point's cycle and fluorescence; 0 and 0 without an analysis or such a point.
    void FitPoints(std::int32_t sampleIndex, std::int32_t pointIndex, double& cycle, double& fluorescence);
    std::int32_t NumberOfFitPoints(std::int32_t sampleIndex);
    double GetStdDev();
    BaseViews::TBaseDesignedChart* GetStandardCurveChart() override { return StdCurvesChart; }
    QuantPanes::TStdCurveStatistics* GetStandardCurveStats() override { return StdCurveStatistics; }
    // Shows the background dialog; a test may answer it otherwise.
    virtual bool RunBackgroundDialog();
    void SetPage(TPage page);
    TPage Page() const;

    // The actions and handlers.
    void actBackgroundExecute(Rtl::TObject* sender);
    void actNoisebandExecute(FitPointsModel::TNoisebandMethod method);
    void actThresholdExecute(Rtl::TObject* sender);
    void edStdMultiplierApply();
    void seFitPointsApply(bool onlyWhenChanged);
    void chkShowFitPointsClick(Rtl::TObject* sender);
    void CycleDragStart(Rtl::TObject* sender);
    void CycleDragDone(Rtl::TObject* sender);
    void HandleArticles(BaseRuntime::IPubArticle* article);
    // Each cursor only while its value lies inside its chart's visible range, and the user may edit.
    void UpdateCursors();

    // The refreshes, each with its control's change handler held back.
    void UpdateBackgroundCaption();
    void UpdateNoisebandButton();
    void UpdateStdMultiplier();
    void UpdateThresholdCaption();
    void UpdateShowFitPoints();
    void UpdateNumFitPoints();
    void UpdateEnabling();

    // Overrides of the chain.
    void Initialize() override;
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void DoTransferFromObject() override;
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override;
    void BeforeApplyTemplate() override;
    void TemplateApplied() override;
    void EvaluateAccessRights() override;

    ViewKit::TCUIPageControl* pcFitPoints = nullptr;
    TFitPointsPaneChart* CycleChart = nullptr;
    TFitPointsPaneChart* NoisebandChart = nullptr;
    TFitPointsPaneChart* AnalysisChart = nullptr;
    TFitPointsPaneChart* StdCurvesChart = nullptr;
    UiKit::TPanel* StdCurvePanel = nullptr;
    QuantPanes::TStdCurveStatistics* StdCurveStatistics = nullptr;
    ChartKit::TCursorTool* CurFirstCycle = nullptr;
    ChartKit::TCursorTool* CurLastCycle = nullptr;
    ChartKit::TCursorTool* NoiseBandCursor = nullptr;
    ChartKit::TCursorTool* ThresholdCursor = nullptr;
    UiKit::TSpinEdit* seFirstCycle = nullptr;
    UiKit::TSpinEdit* seLastCycle = nullptr;
    UiKit::TEdit* edStdMultiplier = nullptr;
    UiKit::TEdit* edNoiseBand = nullptr;
    UiKit::TEdit* edThreshold = nullptr;
    ViewKit::TCUICheckBox* chkShowFitPoints = nullptr;
    UiKit::TSpinEdit* seFitPoints = nullptr;
    ViewKit::TZtCUIButtonBig* btnBackground = nullptr;
    ViewKit::TZtCUIButtonBig* btnThreshold = nullptr;
    AnalysisPanes::TZtCUIMultiButton* btnNoiseband = nullptr;
    UiKit::TAction* actBackground = nullptr;
    UiKit::TAction* actNoisebandAuto = nullptr;
    UiKit::TAction* actNoisebandFluor = nullptr;
    UiKit::TAction* actNoisebandStdDev = nullptr;
    UiKit::TAction* actThreshold = nullptr;
    FitPointsViews::TFitPointsAmpCurveDesigner* AmpCurveDesigner = nullptr;
    FitPointsViews::TFitPointsLogAmpCurveDesigner* LogAmpCurveDesigner = nullptr;
    FitPointsViews::TFitPointsPostNoiseCurveDesigner* PostNoiseDesigner = nullptr;
    BaseViews::TCursorEditBroker* FirstCycleBroker = nullptr;
    BaseViews::TCursorEditBroker* LastCycleBroker = nullptr;
    BaseViews::TCursorEditBroker* NoisebandBroker = nullptr;
    BaseViews::TCursorEditBroker* ThresholdBroker = nullptr;
    BaseViews::TEMRootObjectSource* AnalysisObjectSource = nullptr;

private:
    void BuildCycleRangePage(UiKit::TPanel* page);
    void BuildNoiseBandPage(UiKit::TPanel* page);
    void BuildAnalysisPage(UiKit::TPanel* page);
    void MakeBrokers();
    void ActivateDesigners();
    // The three curve designers, in the order of the tabs.
    std::array<FitPointsViews::TFitPointsAmpCurveDesigner*, 3> CurveDesigners() const;
    void SetBrokersActive(bool active);
    BaseRuntime::TArticleHandler ArticleHandler();
    Rtl::Intf<FitPointsModel::IFitPointsAnalysis> FFitPoints;
    Rtl::Intf<BaseRuntime::IPublisher> FPublisher;
    int FUpdating = 0; // refreshes write controls: their handlers wait
};

} // namespace FitPointsPanes
