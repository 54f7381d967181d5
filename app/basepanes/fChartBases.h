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
class TPanel;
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
    // Inherited; then the axis panes show the scales, and a chart with another settings level changes the level.
    void SetChart(Rtl::TObject* chart) override;
    // The application property whose preferences the editor edits: the chart's own, else its container's; nil
    // without a chart.
    Rtl::Intf<BaseStore::IAppProperty> GetSettingsLevel() const { return FSettingsLevel; }
    // The level's property of that interface, made of the class and added to the level when it has none; nil
    // without a level or when the class does not make such a property.
    static Rtl::Intf<BaseStore::IAppProperty> needProperty(BaseStore::IAppProperty* level, const Rtl::TGUID& iid,
                                                         Rtl::TClass cls);
    // The axis panes from the editor's scale fields, and back (before the editor applies them).
    void LoadScalePanes();
    void StoreScalePanes();
    TZDAxisScalePane* casX = nullptr;
    TZDAxisScalePane* casY = nullptr;
    // Beside the common fields: the settings pane of a chart kind (hidden until an editor shows it there).
    UiKit::TPanel* pnlChartTypePlaceholder = nullptr;
    // Shows the placeholder with the pane in it, the window widened for it.
    void ShowChartTypePane(UiKit::TControl* pane);
    // A property the editor edits changed (an editor's pane reports it): nothing here.
    virtual void doPropertyChanged(BaseStore::IAppProperty*) {}

protected:
    // The settings level changed (either may be nil): nothing here; an editor of a chart kind takes its property
    // of the new level (needProperty).
    virtual void doSettingsLevelChanged(BaseStore::IAppProperty* oldLevel, BaseStore::IAppProperty* newLevel) {}

private:
    void HideBaseScaleFields();
    Rtl::Intf<BaseStore::IAppProperty> FSettingsLevel;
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
    // The axis choice shows the new chart's settings.
    void ChartChanged() override;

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
