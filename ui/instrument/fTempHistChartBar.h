#pragma once
// The bar above temperature-history charts: two check buttons that show and hide the temperature line (X item 0
// of the chart's selection) and the acquisition points (X item 1), mirroring the selection both ways.

#include "ui/charts/uZDDesignedChart.h"

namespace UiKit {
class TPanel;
class TSpeedButton;
} // namespace UiKit

namespace DevicePanes {

class TTempHistChartBar : public BaseViews::TZDChartBarFrame {
    TN_CLASS(TTempHistChartBar, BaseViews::TZDChartBarFrame)
public:
    explicit TTempHistChartBar(Rtl::TComponent* owner = nullptr);
    void SelectedChanged(BaseViews::ISelectionList* list, BaseViews::TZDSelDimension dimension, std::int32_t index,
                         bool selected) override;
    // Index 0 the line's button, 1 the points'; other indexes nothing.
    void ToggleTimeButton(std::int32_t index, bool down);
    void tbnLineClick(Rtl::TObject* sender);
    void tbnPointsClick(Rtl::TObject* sender);

    UiKit::TPanel* OptionsBar = nullptr;
    UiKit::TSpeedButton* tbnLine = nullptr;
    UiKit::TSpeedButton* tbnPoints = nullptr;

private:
    void SelectItem(std::int32_t index, UiKit::TSpeedButton* button);
};

} // namespace DevicePanes
