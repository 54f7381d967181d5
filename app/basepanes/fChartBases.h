#pragma once
// The chart bases of the analysis panes: TZDBaseChartEditor, the chart editor with an axis-scale pane per axis
// (automatic, minimum, maximum, increment in number fields of a chosen format), and TFluorHistChartBar, the bar
// above fluorescence-history charts that chooses the X axis and names the channel ratio shown.

#include "ui/charts/intZDHistCharts.h"
#include "ui/charts/uChartForms.h"
#include "ui/charts/uZDDesignedChart.h"

#include <string>

namespace UiKit {
class TCheckBox;
class TGroupBox;
class TLabel;
} // namespace UiKit

namespace BaseViews {
class TZDFloatEdit;
}

namespace ViewKit {
class TComboBox;
}

namespace BasePanes {

using ViewKit::TComboBox;

// The scale of one axis: automatic, or minimum, maximum and increment.
class TZDAxisScalePane : public UiKit::TFrame {
    TN_CLASS(TZDAxisScalePane, UiKit::TFrame)
public:
    explicit TZDAxisScalePane(Rtl::TComponent* owner = nullptr);
    void SetCaption(const std::string& value) override;
    // The number fields are disabled while the scale is automatic.
    void AutomaticChanged();
    UiKit::TGroupBox* gbScale = nullptr;
    UiKit::TCheckBox* chkAutomatic = nullptr;
    BaseViews::TZDFloatEdit* editMin = nullptr;
    BaseViews::TZDFloatEdit* editMax = nullptr;
    BaseViews::TZDFloatEdit* editInc = nullptr;
};

class TZDBaseChartEditor : public BaseViews::TBaseChartEditor {
    TN_CLASS(TZDBaseChartEditor, BaseViews::TBaseChartEditor)
public:
    explicit TZDBaseChartEditor(Rtl::TComponent* owner = nullptr);
    // Inherited; then the axis panes show the scales.
    void SetChart(Rtl::TObject* chart) override;
    // The axis panes from the editor's scale fields, and back (before the editor applies them).
    void LoadScalePanes();
    void StoreScalePanes();
    TZDAxisScalePane* casX = nullptr;
    TZDAxisScalePane* casY = nullptr;

private:
    void HideBaseScaleFields();
};

class TFluorHistChartBar : public BaseViews::TZDChartBarFrame, public BaseViews::IFluorHistChartBar {
    TN_CLASS(TFluorHistChartBar, BaseViews::TZDChartBarFrame, BaseViews::IFluorHistChartBar)
    TN_FORWARD_IINTERFACE(BaseViews::TZDChartBarFrame)
public:
    explicit TFluorHistChartBar(Rtl::TComponent* owner = nullptr);

    // IFluorHistChartBar: the axis choice follows the chart's settings.
    void AxisTypeChanged(BaseViews::TFluorHxAxis oldValue, BaseViews::TFluorHxAxis newValue) override;
    // IZDChartBar: the ratio's text.
    void ChannelRatioChanged(BaseModel::IChannelRatio* ratio, bool flag) override;
    void SetChartImpl(BaseViews::IZDDesignedChart* chart) override;

    // The chart's fluorescence-history settings, nil when it has none.
    Rtl::Intf<BaseViews::IFluorHistSettings> Settings();
    // The user picks an axis: the settings take it.
    void AxisChosen();

    UiKit::TLabel* lblXAxis = nullptr;
    TComboBox* cbXAxis = nullptr;
    UiKit::TLabel* lblChannel = nullptr;

private:
    bool FSyncing = false;
};

} // namespace BasePanes
