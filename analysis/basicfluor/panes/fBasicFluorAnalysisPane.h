#pragma once
// The pane of a basic fluorescence analysis: the samples with their six figures (noise, range, maximum, minimum,
// initial and terminal fluorescence), the fluorescence history of the analysed program or the derivative curves
// on top, and the temperature history below.

#include "analysis/basicfluor/views/impBasicFluorCharts.h"
#include "analysis/ui/panes/fSampleAnalysisPane.h"
#include "app/basepanes/fChartBases.h"
#include "ui/charts/impTempHistChart.h"
#include "ui/charts/uZDDesignedChart.h"

#include <string>

namespace UiKit {
class TSplitter;
struct TCellStyle;
} // namespace UiKit

namespace BasicFluorPanes {

inline constexpr const char* PaneKey = "Basic Fluorescence";
inline constexpr const char* PaneCaption = "Basic Fluorescence Analysis Pane";

// The fluorescence history's chart bar without the channel line: the analysis has no channel of its own.
class TBasicFluorHistChartBar : public BasePanes::TFluorHistChartBar {
    TN_CLASS(TBasicFluorHistChartBar, BasePanes::TFluorHistChartBar)
public:
    using BasePanes::TFluorHistChartBar::TFluorHistChartBar;
    void ChartChanged() override;
};

class TBasicFluorPaneChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TBasicFluorPaneChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

class TBasicFluorAnalysisPane : public AnalysisPanes::TSampleAnalysisPane {
    TN_CLASS(TBasicFluorAnalysisPane, AnalysisPanes::TSampleAnalysisPane)
public:
    explicit TBasicFluorAnalysisPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;

    void Initialize() override { AnalysisPanes::TSampleAnalysisPane::Initialize(); }
    void DoTransferFromObject() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    // The pane has no sample-selector filter.
    Rtl::TClass GetSelectorFilterClass() override { return nullptr; }

    Rtl::Intf<BasicFluorModel::IBasicFluorAnalysis> GetBasicFluorAnalysis();
    void SetUpDesigners();

    BasicFluorViews::TBasicFluorHistDesigner* FluorHistoryDesigner() const { return FFluorHistory; }
    BaseViews::TTempHistDesigner* TempHistoryDesigner() const { return FTempHistory; }
    BasicFluorViews::TBasicFluorDerivativeDesigner* DerivativeDesigner() const { return FDerivative; }

    static constexpr const char* ResultColumns[6] = {"tlcNoise", "tlcRange", "tlcMax", "tlcMin", "tlcInitial", "tlcTerminal"};

    UiKit::TSplitter* splitVert = nullptr;
    UiKit::TPanel* pnlCharts = nullptr;
    TBasicFluorPaneChart* chrtTop = nullptr;
    UiKit::TSplitter* spltCharts = nullptr;
    TBasicFluorPaneChart* chrtBottom = nullptr;

private:
    void BuildForm();
    // A result cell in fluorescence format, empty for 0.
    void FormatResultCell(int row, int column, UiKit::TCellStyle& style);
    BasicFluorViews::TBasicFluorHistDesigner* FFluorHistory = nullptr;
    BaseViews::TTempHistDesigner* FTempHistory = nullptr;
    BasicFluorViews::TBasicFluorDerivativeDesigner* FDerivative = nullptr;
};

} // namespace BasicFluorPanes
