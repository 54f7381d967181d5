/*
 * Fills a combo box with the active channels of the current format and keeps one of them as the
 * selection. The user's picks through OnChange, SetSelectedChannel and SetDetectionFormat all end
 * in Pick, which aligns the combo, stores the channel and fires the event when the channel differs
 * from the one held. FFilling mutes OnChange while code changes the combo.
 */
#include "app/basepanes/fSingleChannelSelectionToolbar.h"

#include "ui/viewkit/CUIControls.h"

namespace BasePanes {

using namespace BaseModel;

TSingleChannelSelectionToolbar::TSingleChannelSelectionToolbar(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    SetHeight(28);
    cbChannels = Rtl::New<ViewKit::TCUIComboBox>(this);
    cbChannels->SetName("cbChannels");
    cbChannels->SetParent(this);
    cbChannels->SetBounds(4, 2, 180, 24);
    cbChannels->OnChange = [this](Rtl::TObject*) {
        if (!FFilling) Pick(cbChannels->ItemIndex());
    };
}

Rtl::Intf<IChannelList> TSingleChannelSelectionToolbar::Channels() const { return Rtl::Supports<IChannelList>(FFormat); }

void TSingleChannelSelectionToolbar::SetDetectionFormat(IDetectionFormat* format) {
    FFormat = format;
    const Rtl::Intf<IChannel> previous = FSelected;
    int keep = -1;
    FFilling = true;
    // FFilling must drop on a throw as well, or later picks by the user would be ignored.
    try {
        cbChannels->Clear();
        if (Rtl::Intf<IChannelList> channels = Channels())
            for (std::int32_t i = 0; i < channels->GetActiveCount(); ++i) {
                Rtl::Intf<IChannel> channel = channels->GetActiveItems(i);
                cbChannels->AddItem(channel ? channel->GetWaveLengthsDescription() : std::string(), i);
                if (channel && channel == previous) keep = i;
            }
    } catch (...) {
        FFilling = false;
        throw;
    }
    FFilling = false;
    // The kept channel may now sit at another index. Without a match index 0 is taken, and an
    // empty list gives -1, which makes the selection null.
    Pick(keep >= 0 ? keep : cbChannels->ItemCount() > 0 ? 0 : -1);
}

void TSingleChannelSelectionToolbar::SetSelectedChannel(IChannel* channel) {
    Rtl::Intf<IChannelList> channels = Channels();
    const std::int32_t index = channels && channel ? channels->ActiveIndexOf(channel) : -1;
    if (index >= 0 && index < cbChannels->ItemCount()) Pick(index);
}

void TSingleChannelSelectionToolbar::Pick(int index) {
    Rtl::Intf<IChannelList> channels = Channels();
    Rtl::Intf<IChannel> channel = channels && index >= 0 ? channels->GetActiveItems(index) : nullptr;
    if (cbChannels->ItemIndex() != index) {
        FFilling = true;
        cbChannels->SetItemIndex(index);
        FFilling = false;
    }
    if (channel == FSelected) return;
    FSelected = channel;
    if (OnChannelChanged) OnChannelChanged(this, channel.get());
}

} // namespace BasePanes
