#include "ui/charts/fIDChartBar.h"

#include "platform/ui/uikit/Controls.h"

namespace BaseViews {

TIDChartBar::TIDChartBar(Rtl::TComponent* owner) : TZDChartBarFrame(owner) {
    SetBounds(0, 0, 400, 30);
    lblChannel = Rtl::New<UiKit::TLabel>(this);
    lblChannel->SetName("lblChannel");
    lblChannel->SetParent(this);
    lblChannel->SetBounds(4, 7, 300, 16);
}

void TIDChartBar::ChannelRatioChanged(IChannelRatio* ratio, bool flag) {
    TZDChartBarFrame::ChannelRatioChanged(ratio, flag);
    lblChannel->SetCaption(ratio ? "Channel: " + ratio->AsString() : std::string());
}

namespace {
const Rtl::TClassRegistrar RegisterBarClass(TIDChartBar::StaticClass());
struct TIDChartBarRegistrar {
    TIDChartBarRegistrar() { UiKit::RegisterComponentClass(UiKit::ComponentClass<TIDChartBar>()); }
    ~TIDChartBarRegistrar() { UiKit::UnregisterComponentClass(UiKit::ComponentClass<TIDChartBar>()); }
};
const TIDChartBarRegistrar BarRegistrar;
} // namespace

} // namespace BaseViews
