#pragma once
// The plain bar above designs that offer no axis choice: it names the channel ratio the chart shows. Designers
// create it from its class name.

#include "ui/charts/uZDDesignedChart.h"

namespace UiKit {
class TLabel;
}

namespace BaseViews {

class TIDChartBar : public TZDChartBarFrame {
    TN_CLASS(TIDChartBar, TZDChartBarFrame)
public:
    static constexpr const char* ClassNameText = "TIDChartBar";
    explicit TIDChartBar(Rtl::TComponent* owner = nullptr);
    void ChannelRatioChanged(IChannelRatio* ratio, bool flag) override;

    UiKit::TLabel* lblChannel = nullptr;
};

} // namespace BaseViews
