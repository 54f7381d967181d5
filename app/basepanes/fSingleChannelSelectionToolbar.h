#pragma once
// A tool bar that picks one channel of a detection format: its drop-down list holds the format's active
// channels by their wavelengths; picking one (by the user or in code) tells the new channel. No Qt header is
// needed to use it.

#include "model/intChannel.h"
#include "platform/ui/uikit/Controls.h"

#include <functional>

namespace ViewKit {
class TCUIComboBox;
}

namespace BasePanes {

class TSingleChannelSelectionToolbar;
using TChannelSelectedEvent = std::function<void(TSingleChannelSelectionToolbar* sender, BaseModel::IChannel* channel)>;

class TSingleChannelSelectionToolbar : public UiKit::TFrame {
    TN_CLASS(TSingleChannelSelectionToolbar, UiKit::TFrame)
public:
    explicit TSingleChannelSelectionToolbar(Rtl::TComponent* owner = nullptr);

    // Lists the format's active channels; the selected channel stays when the new format has it, else the
    // first is selected (none without channels).
    void SetDetectionFormat(BaseModel::IDetectionFormat* format);
    Rtl::Intf<BaseModel::IDetectionFormat> GetDetectionFormat() const { return FFormat; }
    Rtl::Intf<BaseModel::IChannel> GetSelectedChannel() const { return FSelected; }
    // Selects the channel when the list holds it; a channel the format has not leaves the selection alone.
    void SetSelectedChannel(BaseModel::IChannel* channel);
    TChannelSelectedEvent OnChannelChanged;

    ViewKit::TCUIComboBox* cbChannels = nullptr;

private:
    void Pick(int index);
    Rtl::Intf<BaseModel::IChannelList> Channels() const;
    Rtl::Intf<BaseModel::IDetectionFormat> FFormat;
    Rtl::Intf<BaseModel::IChannel> FSelected;
    bool FFilling = false;
};

} // namespace BasePanes
