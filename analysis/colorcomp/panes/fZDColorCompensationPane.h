#pragma once
// The pane of a colour compensation calibration: the samples with their type, the calibration run's raw and
// compensated fluorescence over temperature (or the run's errors in their place), and the command that saves the
// calculated compensation as a colour-compensation calibration in the database.

#include "analysis/colorcomp/intColorCompAnalysis.h"
#include "analysis/colorcomp/views/impCCAnalysisChart.h"
#include "analysis/ui/panes/fChannelAnalysisPane.h"
#include "ui/charts/uZDDesignedChart.h"

#include <string>
#include <vector>

namespace UiKit {
class TButton;
class TSplitter;
class TTreeList;
} // namespace UiKit

namespace ViewKit {
class TCUIMemo;
class TCUIPageControl;
}

namespace ColorCompPanes {

inline constexpr const char* PaneKey = "Color Compensation Analysis";
inline constexpr const char* PaneCaption = "Color Compensation Calibration";
inline constexpr const char* NoDataCaption = "There are no data to analyze.";
inline constexpr const char* SaveCCCaption = "Save CC Object";
inline constexpr const char* SelectFluorescenceText = "Select Fluorescence";

// The pane's charts: no select and zoom buttons of their own.
class TCCPaneChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TCCPaneChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

class TZDColorCompensationPane : public AnalysisPanes::TChannelAnalysisPane {
    TN_CLASS(TZDColorCompensationPane, AnalysisPanes::TChannelAnalysisPane)
public:
    explicit TZDColorCompensationPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;

    // Overrides of the analysis pane.
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void Initialize() override;
    void DoTransferFromObject() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void AfterCalculation() override;
    void DoCalcInvalidated() override;
    std::vector<Rtl::Intf<BaseModel::IChannel>> GetChannels() override;

    Rtl::Intf<ColorCompModel::IColorCompAnalysis> GetColorCompAnalysis() const { return FAnalysis; }
    void DisplayCharts();
    void DisplayStatusBar(const std::string& text, int panel);
    double ChartRatio() const { return FChartRatio; }

    // Event handlers of the form.
    void pnlChartsResize(Rtl::TObject* sender);
    void splitChartsMoved(Rtl::TObject* sender);
    void actSaveCCExecute(Rtl::TObject* sender);
    // After the inherited update: "Save CC Object" needs a calculated analysis without errors and the base panes'
    // save action enabled.
    void aclAnalysisUpdate();

    ColorCompViews::TColorCompFluorTimeChartDesigner* RawDesigner() const { return FRaw; }
    ColorCompViews::TColorCompFluorTimeChartDesigner* CompensatedDesigner() const { return FCompensated; }
    ViewKit::TCUIMemo* RunErrorMemo() const { return FRunErrors; }

    static constexpr const char* tlcSampleType = "tlcSampleType";

    UiKit::TSplitter* Splitter2 = nullptr;
    ViewKit::TCUIPageControl* PageControl1 = nullptr;
    UiKit::TPanel* tsDataDisplay = nullptr;
    UiKit::TPanel* tsSpectralOverlap = nullptr;
    UiKit::TPanel* pnlGraphPanelContainer = nullptr;
    UiKit::TPanel* pnlCharts = nullptr;
    TCCPaneChart* grCompensatedData = nullptr;
    UiKit::TSplitter* splitCharts = nullptr;
    TCCPaneChart* grRawData = nullptr;
    UiKit::TTreeList* tvSpectralOverlap = nullptr;
    UiKit::TButton* btnSaveCC = nullptr;
    UiKit::TAction* actSaveCC = nullptr;

private:
    void BuildForm();
    void StoreChartRatio();
    Rtl::Intf<BaseModel::IDetectionFormat> AnalysisFormat();
    Rtl::Intf<ColorCompModel::IColorCompAnalysis> FAnalysis;
    Rtl::Intf<BaseModel::IDetectionFormat> FFormat;
    ColorCompViews::TColorCompFluorTimeChartDesigner* FRaw = nullptr;
    ColorCompViews::TColorCompFluorTimeChartDesigner* FCompensated = nullptr;
    ViewKit::TCUIMemo* FRunErrors = nullptr;
    double FChartRatio = 0;
};

} // namespace ColorCompPanes
