#pragma once
// The preference page of the standard-curve chart: the settings pane above a preview of a demonstration curve of
// 21 standards (seven ten-fold dilutions, three replicates each) and its fitted line.

#include "analysis/quantification/quant/panes/fChartStdCurvePane.h"
#include "analysis/quantification/quant/views/impQuantCharts.h"

namespace QuantPanes {

class TStdCurvePrefChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TStdCurvePrefChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

class TChartStdCurvePrefEditor : public BasePanes::TChartBaseCUIPrefEditor {
    TN_CLASS(TChartStdCurvePrefEditor, BasePanes::TChartBaseCUIPrefEditor)
public:
    explicit TChartStdCurvePrefEditor(Rtl::TComponent* owner = nullptr);
    // Made in code: the page is loaded once it is built.
    void AfterConstruction() override;
    void BeforeDestruction() override;
    // The preview's curve, from the demonstration standards.
    void Loaded() override;
    void ActiveChanged() override;
    void AllowEditingChanged() override;
    std::string GetTitle() override;
    void TransferFromObject() override;

    Rtl::Intf<QuantModel::IStdCurve> PreviewCurve() const { return FCurve; }

    TChartStdCurveSettingsPane* cpStdCurve = nullptr;
    UiKit::TPanel* pnlChartHost = nullptr;
    TStdCurvePrefChart* chartSample = nullptr;
    QuantViews::TQuantStdCurveDesigner* StdCurveDesigner = nullptr;

private:
    Rtl::Intf<QuantModel::IStdCurve> FCurve;
    Rtl::Intf<BaseModel::IEMList> FStandards;
};

} // namespace QuantPanes
