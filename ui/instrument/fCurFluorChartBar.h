#pragma once
// The bars above the current-fluorescence charts: the acquisition shown (counted from 1 for the user, from 0 in
// the settings) and, on the bar chart, a toggle button per active channel. The tray's bar shows the numerator
// channel of the chart's channel ratio and no channel buttons. Designers make them by class name.

#include "ui/charts/uZDDesignedChart.h"
#include "ui/instrument/views/impCurFluor.h"

namespace UiKit {
class TLabel;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TSpinEdit;
} // namespace UiKit

namespace DevicePanes {

class TCurFluorChartBar : public BaseViews::TZDChartBarFrame, public DeviceViews::ICurFluorChartBar {
    TN_CLASS(TCurFluorChartBar, BaseViews::TZDChartBarFrame, DeviceViews::ICurFluorChartBar)
    TN_FORWARD_IINTERFACE(BaseViews::TZDChartBarFrame)
public:
    explicit TCurFluorChartBar(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;

    // ICurFluorChartBar: from -1 the new number is the count of acquisitions; else the spin edit shows it from 1.
    void AcqNumberChanged(std::int32_t oldNumber, std::int32_t newNumber) override;
    void ChartChanged() override;
    void SelectedChanged(BaseViews::ISelectionList* list, BaseViews::TZDSelDimension dimension, std::int32_t index,
                         bool selected) override;

    // The spin edit's upper bound; it is enabled only with acquisitions to choose.
    void setMaxAcqNo(std::int32_t count);
    // The channel panel takes the width of its buttons.
    void ResizeChannels();
    // The settings of the chart's active link when they are current-fluorescence settings, else nil.
    Rtl::Intf<DeviceViews::IChartCurFluorSettings> CurFluorSettings();
    void edtAcqNoChange(Rtl::TObject* sender);
    virtual void HandleChannelButtonClick(Rtl::TObject* sender);
    virtual UiKit::TSpeedButton* CreateChannelButton(UiKit::TPanel* panel, std::int32_t index, bool down);
    // Buttons made anew only when their number is not the channel count; their down states from the selection.
    virtual void updateChannelButtons();

    UiKit::TPanel* OptionsBar = nullptr;
    UiKit::TPanel* pnlChannels = nullptr;
    UiKit::TSpeedButton* tbnChannel = nullptr;
    UiKit::TPopupMenu* ChannelMenu = nullptr;
    UiKit::TPanel* pnlAcqNo = nullptr;
    UiKit::TLabel* lblAcqNo = nullptr;
    UiKit::TSpinEdit* edtAcqNo = nullptr;
    // Bands of the bar that stay hidden.
    UiKit::TPanel* tbSamples = nullptr;
    UiKit::TPanel* tbChannels = nullptr;
    UiKit::TPanel* tbAcquisition = nullptr;

private:
    // The channels offered by the drop-down, checked as selected.
    void ChannelMenuPopup(Rtl::TObject* sender);
    // The options one after another from the left.
    void LayoutOptions();
    UiKit::TSpeedButton* ChannelButton(std::int32_t index);
};

class TTrayCurFluorChartBar : public TCurFluorChartBar {
    TN_CLASS(TTrayCurFluorChartBar, TCurFluorChartBar)
public:
    using TCurFluorChartBar::TCurFluorChartBar;
    // Exactly the ratio's numerator channel is shown.
    void ChannelRatioChanged(BaseModel::IChannelRatio* ratio, bool flag) override;
    void updateChannelButtons() override {}
};

// The channel number of an active channel index (index + 1), refused outside the set of byte.
std::size_t ChannelNumber(std::int32_t index);

} // namespace DevicePanes
