#pragma once
// The bar above the exposure-history chart: the "Filters" drop-down lists the active channels, checked while
// their lines are shown; choosing one shows or hides its line.

#include "ui/charts/uZDDesignedChart.h"

namespace UiKit {
class TPanel;
class TPopupMenu;
class TSpeedButton;
} // namespace UiKit

namespace VKTPanes {

class TExposureHxChartBar : public BaseViews::TZDChartBarFrame {
    TN_CLASS(TExposureHxChartBar, BaseViews::TZDChartBarFrame)
public:
    explicit TExposureHxChartBar(Rtl::TComponent* owner = nullptr);
    // Fills the menu with the ratio's active channels (names or wavelengths as the ratio says), checked as the
    // link's settings select them; nothing without a menu, a ratio, a chart, its link or exposure settings.
    void ChannelMenuPopup(Rtl::TObject* sender);
    // Switches the channel of the item's tag and draws the link again.
    void HandleChannelMenuClick(int tag);

    UiKit::TPanel* OptionsBar = nullptr;
    UiKit::TSpeedButton* tbnChannel = nullptr;
    UiKit::TPopupMenu* ChannelMenu = nullptr;
    static constexpr int ButtonWidth = 39;
};

} // namespace VKTPanes
