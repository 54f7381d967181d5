// The exposure-history chart bar.

#include "ui/instrument/plate/fExposureHxChartBar.h"

#include "model/intChannel.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Menus.h"
#include "ui/instrument/plate/impVKTChart.h"

namespace VKTPanes {

using BaseModel::IChannel;
using BaseModel::IChannelList;
using BaseModel::IChannelRatio;
using BaseViews::IChartDesigner;
using BaseViews::IDesignerLink;
using BaseViews::IZDDesignedChart;
using Rtl::Intf;

namespace {

// The link is handed out even when it has no exposure settings, so a caller tests the settings.
// Settings that are not null imply a link that is not null. A null chart is allowed.
Intf<IExposureHxSettings> ActiveExposureSettings(IZDDesignedChart* chart, Intf<IDesignerLink>* linkOut = nullptr) {
    Intf<IDesignerLink> link = chart ? chart->GetActiveLink() : nullptr;
    if (linkOut) *linkOut = link;
    return link ? Rtl::Supports<IExposureHxSettings>(link->GetSettings()) : nullptr;
}

} // namespace

TExposureHxChartBar::TExposureHxChartBar(Rtl::TComponent* owner) : TZDChartBarFrame(owner) {
    SetBounds(0, 0, 400, 26);
    OptionsBar = Rtl::New<UiKit::TPanel>(this);
    OptionsBar->SetName("OptionsBar");
    OptionsBar->SetParent(this);
    OptionsBar->SetAlign(UiKit::alClient);
    tbnChannel = Rtl::New<UiKit::TSpeedButton>(this);
    tbnChannel->SetName("tbnChannel");
    tbnChannel->SetParent(OptionsBar);
    tbnChannel->SetBounds(0, 3, ButtonWidth, 19);
    tbnChannel->SetCaption("Filters");
    ChannelMenu = Rtl::New<UiKit::TPopupMenu>(this);
    ChannelMenu->SetName("ChannelMenu");
    // The items are built at each opening, so they follow the current ratio, chart and selection
    // and are not kept up in between.
    ChannelMenu->OnPopup = [this](Rtl::TObject* sender) { ChannelMenuPopup(sender); };
    // Opens the menu at the button's left edge, directly below it.
    tbnChannel->OnClick = [this](Rtl::TObject*) { ChannelMenu->Popup(tbnChannel, 0, tbnChannel->Height()); };
}

void TExposureHxChartBar::ChannelMenuPopup(Rtl::TObject* sender) {
    auto* menu = dynamic_cast<UiKit::TPopupMenu*>(sender);
    Intf<IChannelRatio> ratio = GetChannelRatio();
    Intf<IZDDesignedChart> chart = GetChart();
    Intf<IExposureHxSettings> settings = ActiveExposureSettings(chart.get());
    // Tested before Clear, so a missing part leaves the former items in place; a missing channel
    // list, found later, leaves the menu empty.
    if (!menu || !ratio || !settings) return;
    menu->Clear();
    Intf<IChannelList> channels = Rtl::Supports<IChannelList>(ratio->GetDetectionFormat());
    if (!channels) return;
    // The index counts active channels only: with the first and third of three active, the items
    // carry 0 and 1. The settings are asked by this same index, so the two numberings must agree.
    for (std::int32_t i = 0; i < channels->GetActiveCount(); ++i) {
        Intf<IChannel> channel = channels->GetActiveItems(i);
        Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(channel);
        // A channel without the named interface gets an empty caption when names are in use.
        const std::string caption =
            ratio->GetUseChannelNames() ? (named ? named->GetName() : std::string()) : channel->GetWaveLengthsDescription();
        const int item = menu->Add(caption, [this, i](Rtl::TObject*) { HandleChannelMenuClick(i); });
        UiKit::TMenuItem& entry = menu->Items(item);
        entry.Tag = i;
        // Without a radio group each item is checked independently, so several lines can be shown
        // together.
        entry.GroupIndex = 0;
        entry.RadioItem = false;
        entry.Checked = settings->GetChannelSelected(i);
    }
}

// Chart and settings are fetched anew, because they may have changed since the menu was filled.
// The tag is the active-channel index from the menu.
void TExposureHxChartBar::HandleChannelMenuClick(int tag) {
    Intf<IDesignerLink> link;
    Intf<IExposureHxSettings> settings = ActiveExposureSettings(GetChart().get(), &link);
    if (!settings) return;
    settings->SetChannelSelected(tag, !settings->GetChannelSelected(tag));
    // The link needs no test, since the settings came from it; without a designer the selection
    // still changes, but nothing is redrawn here.
    if (Intf<IChartDesigner> designer = link->GetDesigner()) designer->DisplayDesign(link.get(), false);
}

namespace {
const Rtl::TClassRegistrar RegisterExposureBarClass(TExposureHxChartBar::StaticClass());
struct TExposureBarRegistrar {
    // The object's lifetime pairs the two calls: the component class is registered at static
    // initialisation and withdrawn at static destruction.
    TExposureBarRegistrar() { UiKit::RegisterComponentClass(UiKit::ComponentClass<TExposureHxChartBar>()); }
    ~TExposureBarRegistrar() { UiKit::UnregisterComponentClass(UiKit::ComponentClass<TExposureHxChartBar>()); }
};
const TExposureBarRegistrar ExposureBarRegistrar;
} // namespace

} // namespace VKTPanes
