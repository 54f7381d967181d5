#pragma once
// The common pane of the melt analyses: the sample list on the left; on the right either the calculation errors or
// the melting curves above the melting peaks; in the bottom bar the analysis' maximum peak count and its chemistry.
// Each melt analysis type's pane derives from it and adds its own columns, charts and edit frames.

#include "analysis/melting/melt/intZDMeltAnalysis.h"
#include "analysis/ui/panes/AnalysisControls.h"
#include "analysis/ui/panes/fThreadedAnalysisPane.h"
#include "analysis/ui/panes/uCUIMultiButton.h"
#include "platform/ui/uikit/Menus.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/viewkit/CUIControls.h"

#include <cstdint>
#include <string>

namespace MeltPanes {

inline constexpr const char* MaxPeaksTwoCaption = "Max Peaks|(2 or less)";
inline constexpr const char* MaxPeaksSixCaption = "Max Peaks|(6 or less)";

// The charts of the pane: no select and zoom buttons of their own.
class TMeltPaneChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TMeltPaneChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

class TEMBaseMeltPane : public AnalysisPanes::TThreadedAnalysisPane {
    TN_CLASS(TEMBaseMeltPane, AnalysisPanes::TThreadedAnalysisPane)
public:
    explicit TEMBaseMeltPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void Initialize() override;
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void EvaluateAccessRights() override;
    void DoTransferFromObject() override;
    void TemplateApplied() override;
    void CreateDisplay() override;
    void ResetDisplay() override;
    // Shows or hides every column of the sample list whose caption begins with the prefix, keeping the sidebar
    // fitted to the list when it was.
    virtual void UpdateColumns(std::int32_t index, const std::string& prefix, bool visible);

    // Event handlers of the form.
    void dfsSplitter1Moved(Rtl::TObject* sender);
    void FrameResize(Rtl::TObject* sender);
    void splSidebarMoved(Rtl::TObject* sender);
    virtual void MaxPeaksClick(Rtl::TObject* sender);
    void memoErrorsChange(Rtl::TObject* sender);
    void btnChemistryClick(Rtl::TObject* sender);
    void CheckMaxPeaks();
    void UpdateChemistryButton();

    UiKit::TTreeList* GetdtlSamples() const { return FdtlSamples; }
    void SetdtlSamples(UiKit::TTreeList* value) { FdtlSamples = value; }
    Rtl::Intf<MeltModel::IEMBaseMeltAnalysis> MeltAnalysis() const { return FAnalysis; }
    double MeltChartShare() const { return FMeltChartShare; }
    double RightSideShare() const { return FRightSideShare; }
    std::int32_t ResultBand() const { return FResultBand; }
    // The summed width of the list's shown columns.
    static int ShownColumnsWidth(UiKit::TTreeList* list);

    ViewKit::TCUIPageControl* pcRightSide = nullptr;
    UiKit::TPanel* tsErrors = nullptr;
    UiKit::TPanel* tsCharts = nullptr;
    UiKit::TLabel* lblErrors = nullptr;
    AnalysisPanes::TCUIMemo* memoErrors = nullptr;
    UiKit::TPanel* pnlChartArea = nullptr;
    TMeltPaneChart* ZDMeltChart = nullptr;
    ViewKit::TdfsSplitter* dfsSplitter1 = nullptr;
    TMeltPaneChart* ZDPeakChart = nullptr;
    ViewKit::TdfsSplitter* splSidebar = nullptr;
    ViewKit::TZtCUIButtonBig* btnMaxPeaks = nullptr;
    AnalysisPanes::TZtCUIMultiButton* btnChemistry = nullptr;
    UiKit::TPopupMenu* AxisPopupMenu = nullptr;
    // The entries' sub-menus: "Y-Axis", "X-Axis", "Channel" and the channel's "Numerator" and "Denominator".
    UiKit::TPopupMenu* miYAxis = nullptr;
    UiKit::TPopupMenu* miXAxis = nullptr;
    UiKit::TPopupMenu* miChannel = nullptr;
    UiKit::TPopupMenu* miNumerator = nullptr;
    UiKit::TPopupMenu* miDenominator = nullptr;

protected:
    void Resized() override;

private:
    void BuildMeltForm();
    double FMeltChartShare = 0;
    double FRightSideShare = 0;
    UiKit::TTreeList* FdtlSamples = nullptr;
    Rtl::Intf<MeltModel::IEMBaseMeltAnalysis> FAnalysis;
    std::int32_t FResultBand = 1;
};

} // namespace MeltPanes
