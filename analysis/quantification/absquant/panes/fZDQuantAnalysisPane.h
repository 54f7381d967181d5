#pragma once
// The pane of the second-derivative analysis ("Legacy Absolute Quantification Analysis"): the common
// quantification pane with the amplification curves above the standard curve and its statistics, and the mode
// button that switches the calculation between high sensitivity and high confidence. The "Call" column shows
// when the analysis service's configuration value "ShowCalls" is "yes".

#include "analysis/quantification/absquant/intZDQuantAnalysis.h"
#include "analysis/quantification/quant/panes/fBaseQuantAnalysisPane.h"
#include "ui/charts/uZDDesignedChart.h"

namespace ChartKit {
class TCursorTool;
}

namespace QuantViews {
class TCyclingAmpCurveDesigner;
}

namespace AbsQuantPanes {

inline constexpr const char* AbsQuantPaneKey = "Legacy Absolute Quantification Analysis";
inline constexpr const char* ShowCallsName = "ShowCalls";

// The pane's charts offer no select and zoom buttons.
class TAbsQuantPaneChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TAbsQuantPaneChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

class TAbsQuantPane : public QuantPanes::TEMBaseQuantPane {
    TN_CLASS(TAbsQuantPane, QuantPanes::TEMBaseQuantPane)
public:
    static constexpr const char* TitleCaption = "Absolute Quantification Analysis";
    static constexpr const char* SensitivityCaption = "High|Sensitivity";
    static constexpr const char* ConfidenceCaption = "High|Confidence";
    static constexpr const char* NoCurveCaption = "Standard curve could not be calculated.";

    explicit TAbsQuantPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void BeforeDestruction() override;

    Rtl::Intf<AbsQuantModel::IEMQuantAnalysis> GetQuantAnalysis() const { return FQuantAnalysis; }
    bool GetShowCalls() override { return FShowCalls; }
    BaseViews::TBaseDesignedChart* GetStandardCurveChart() override { return gr2ndDStdCurves; }
    QuantPanes::TStdCurveStatistics* GetStandardCurveStats() override { return StdCurveStatistics2nd; }

    void actModeSensitivityExecute(Rtl::TObject* sender);
    void actModeConfidenceExecute(Rtl::TObject* sender);
    // Item 1 for high confidence, item 0 for any other mode.
    void UpdateModeButton();
    // The cursor's level without its change notices, which come back also when setting fails.
    static void updateYValue(ChartKit::TCursorTool* tool, double value);

    // Overrides of the chain.
    void Initialize() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void DoTransferFromObject() override;
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override;
    void TemplateApplied() override;
    void EvaluateAccessRights() override;

    TAbsQuantPaneChart* gr2ndDAmpCurves = nullptr;
    UiKit::TSplitter* spl2ndDerivative = nullptr;
    UiKit::TPanel* StdCurvePanel = nullptr;
    QuantPanes::TStdCurveStatistics* StdCurveStatistics2nd = nullptr;
    TAbsQuantPaneChart* gr2ndDStdCurves = nullptr;
    ChartKit::TCursorTool* AmpCurveCursor = nullptr;
    AnalysisPanes::TZtCUIMultiButton* btnMode = nullptr;
    UiKit::TAction* actModeSensitivity = nullptr;
    UiKit::TAction* actModeConfidence = nullptr;
    QuantViews::TCyclingAmpCurveDesigner* AmpCurveDesigner = nullptr;

private:
    void ActivateDesigners();
    Rtl::Intf<AbsQuantModel::IEMQuantAnalysis> FQuantAnalysis;
    bool FShowCalls = false;
};

} // namespace AbsQuantPanes
