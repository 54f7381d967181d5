// The current-fluorescence chart bars: acquisition spin edit, channel buttons, the tray's ratio channel.

#include "ui/instrument/fCurFluorChartBar.h"

#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Menus.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace DevicePanes {

using namespace BaseModel;
using namespace BaseViews;
using DeviceViews::IChartCurFluorSettings;
using DeviceViews::TChannelSet;
using Rtl::Intf;

// Index 0 gives 1 and 254 gives 255, the last one accepted; 255 throws Rtl::ERangeError before the
// number can be used as a bit position in a TChannelSet. An index of -1 gives 0 and passes.
std::size_t ChannelNumber(std::int32_t index) {
    if (index + 1 < 0 || index + 1 > 255) throw Rtl::ERangeError("Channel number out of range: " + std::to_string(index + 1));
    return static_cast<std::size_t>(index + 1);
}

TCurFluorChartBar::TCurFluorChartBar(Rtl::TComponent* owner) : TZDChartBarFrame(owner) {
    SetBounds(0, 0, 400, 26);
    auto panel = [this](UiKit::TWinControl* parent, const char* name, int width, int height) {
        auto* p = Rtl::New<UiKit::TPanel>(this);
        p->SetName(name);
        p->SetParent(parent);
        p->SetBounds(0, 0, width, height);
        return p;
    };
    OptionsBar = panel(this, "OptionsBar", 400, 26);
    OptionsBar->SetAlign(UiKit::alClient);
    pnlChannels = panel(OptionsBar, "pnlChannels", 33, 19);
    tbnChannel = Rtl::New<UiKit::TSpeedButton>(this);
    tbnChannel->SetName("tbnChannel");
    tbnChannel->SetParent(OptionsBar);
    tbnChannel->SetBounds(0, 0, 56, 19);
    tbnChannel->SetCaption("Channels");
    ChannelMenu = Rtl::New<UiKit::TPopupMenu>(this);
    ChannelMenu->SetName("ChannelMenu");
    ChannelMenu->OnPopup = [this](Rtl::TObject* sender) { ChannelMenuPopup(sender); };
    // The y offset is the button's height, so the menu opens at its lower edge.
    tbnChannel->OnClick = [this](Rtl::TObject*) { ChannelMenu->Popup(tbnChannel, 0, tbnChannel->Height()); };
    pnlAcqNo = panel(OptionsBar, "pnlAcqNo", 130, 19);
    lblAcqNo = Rtl::New<UiKit::TLabel>(this);
    lblAcqNo->SetName("lblAcqNo");
    lblAcqNo->SetParent(pnlAcqNo);
    lblAcqNo->SetCaption("Acquisition no.");
    // The label as wide as its text in the font at hand, the spin edit after it.
    const int labelWidth =
        std::max(76, QFontMetrics(lblAcqNo->Widget()->font()).horizontalAdvance(QString::fromStdString(lblAcqNo->Caption())) + 4);
    lblAcqNo->SetBounds(0, 2, labelWidth, 16);
    // The 2 is the gap and 52 the spin edit's width. A label of 76 gives exactly 130, while text
    // 90 pixels wide gives a label of 94 and a panel of 148. The width must be set before the spin
    // edit is placed, because the edit is aligned to the panel's right edge.
    pnlAcqNo->SetWidth(std::max(130, labelWidth + 2 + 52));
    edtAcqNo = Rtl::New<UiKit::TSpinEdit>(this);
    edtAcqNo->SetName("edtAcqNo");
    edtAcqNo->SetParent(pnlAcqNo);
    edtAcqNo->SetBounds(pnlAcqNo->Width() - 52, 0, 52, 19);
    edtAcqNo->SetRange(1, 10);
    edtAcqNo->SetValue(1);
    // Attached after the starting range and value, so setting those cannot run edtAcqNoChange.
    edtAcqNo->OnChange = [this](Rtl::TObject* sender) { edtAcqNoChange(sender); };
    // The table holds the addresses of the member pointers, which lets the loop below assign the
    // members themselves.
    const std::pair<UiKit::TPanel**, const char*> bands[] = {
        {&tbSamples, "Samples:"}, {&tbChannels, ""}, {&tbAcquisition, "Acquisition no."}};
    for (const auto& [band, text] : bands) {
        *band = panel(this, "", 100, 19);
        (*band)->SetCaption(text);
        (*band)->SetVisible(false);
    }
    // Comes last because the positions are worked out from the final widths.
    LayoutOptions();
}

void TCurFluorChartBar::AfterConstruction() {
    // The buttons are made here and not in the constructor: a virtual call made there would run
    // this class's version even while a tray bar is being built.
    TZDChartBarFrame::AfterConstruction();
    // Virtual: the tray's bar makes none.
    updateChannelButtons();
}

// Looked up afresh on each call, so the result follows the chart's active link. A missing chart,
// link or settings object makes the result nil, which the callers take as nothing to do.
Intf<IChartCurFluorSettings> TCurFluorChartBar::CurFluorSettings() {
    Intf<IZDDesignedChart> chart = GetChart();
    Intf<IDesignerLink> link = chart ? chart->GetActiveLink() : nullptr;
    Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
    return settings ? Rtl::Supports<IChartCurFluorSettings>(settings) : nullptr;
}

void TCurFluorChartBar::setMaxAcqNo(std::int32_t count) {
    // A count of 0 passes 1 and 0 as the bounds and disables the edit; edtAcqNoChange allows for
    // an upper bound below the lower one.
    edtAcqNo->SetRange(edtAcqNo->MinValue(), count);
    edtAcqNo->SetEnabled(count > 0);
}

// A call with (-1, 40) sets the upper bound to 40, while (3, 4) shows 5, the fifth acquisition.
void TCurFluorChartBar::AcqNumberChanged(std::int32_t oldNumber, std::int32_t newNumber) {
    if (oldNumber == -1) setMaxAcqNo(newNumber);
    else edtAcqNo->SetValue(newNumber + 1);
}

void TCurFluorChartBar::ChartChanged() {
    TZDChartBarFrame::ChartChanged();
    Intf<IZDDesignedChart> chart = GetChart();
    // Without an active designer both the bound and the buttons keep their last state.
    if (!chart || !chart->GetActiveDesigner()) return;
    if (Intf<IChartCurFluorSettings> settings = CurFluorSettings()) setMaxAcqNo(settings->GetAcquisitionCount());
    updateChannelButtons();
}

void TCurFluorChartBar::SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index,
                                        bool selected) {
    TZDChartBarFrame::SelectedChanged(list, dimension, index, selected);
    if (dimension == sdAll) {
        updateChannelButtons();
        // Needed although updateChannelButtons may already have done it: the tray's override is
        // empty and the base version returns early without settings, yet the options still have to
        // be laid out.
        ResizeChannels();
    } else if (dimension == sdZ) {
        updateChannelButtons();
    }
}

void TCurFluorChartBar::edtAcqNoChange(Rtl::TObject*) {
    Intf<IChartCurFluorSettings> settings = CurFluorSettings();
    if (!settings) return;
    // std::clamp requires a lower bound not above the upper one. With bounds 1 and 0 the inner max
    // raises the upper to 1, so the value becomes 1 and the settings get index 0.
    const std::int32_t value = std::clamp(edtAcqNo->Value(), edtAcqNo->MinValue(), std::max(edtAcqNo->MinValue(), edtAcqNo->MaxValue()));
    settings->SetAcqNumber(value - 1);
}

// Only the upper bound is tested, so the index must not be negative. A null result means there is
// no such button, and callers skip it.
UiKit::TSpeedButton* TCurFluorChartBar::ChannelButton(std::int32_t index) {
    return index < pnlChannels->ControlCount() ? dynamic_cast<UiKit::TSpeedButton*>(pnlChannels->Controls(index)) : nullptr;
}

void TCurFluorChartBar::updateChannelButtons() {
    Intf<IChartCurFluorSettings> settings = CurFluorSettings();
    Intf<IChartSettings> chartSettings = settings ? Rtl::Supports<IChartSettings>(settings) : nullptr;
    if (!chartSettings) return;
    const std::int32_t n = chartSettings->GetChannelCount();
    const TChannelSet selected = settings->GetSelectedChannels();
    // The old buttons are freed from the front until the panel is empty, which relies on Free
    // taking a control out of its parent. They must all be gone before new ones are made, since
    // each new button is placed after the panel's last control.
    if (pnlChannels->ControlCount() != n) {
        while (pnlChannels->ControlCount() > 0) pnlChannels->Controls(0)->Free();
        for (std::int32_t i = 0; i < n; ++i) CreateChannelButton(pnlChannels, i, selected.test(ChannelNumber(i)));
    }
    // Brings buttons that were kept into line with the selection; newly made ones already have
    // this state.
    for (std::int32_t i = 0; i < pnlChannels->ControlCount(); ++i)
        if (UiKit::TSpeedButton* button = ChannelButton(i)) button->SetDown(selected.test(ChannelNumber(i)));
    ResizeChannels();
}

// Must be called in index order, because the position comes from the button before it and
// ChannelButton later finds a button by its place in the panel. Without a matching active channel
// the caption stays empty.
UiKit::TSpeedButton* TCurFluorChartBar::CreateChannelButton(UiKit::TPanel* panel, std::int32_t index, bool down) {
    auto* button = Rtl::New<UiKit::TSpeedButton>(this);
    Intf<IChannelList> channels = Rtl::Supports<IChannelList>(GetDetectionFormat());
    Intf<IChannel> channel = channels && index < channels->GetActiveCount() ? channels->GetActiveItems(index) : nullptr;
    const std::string caption = channel ? channel->GetWaveLengthsDescription() : std::string();
    button->SetCaption(caption);
    const int textWidth = QFontMetrics(panel->Widget()->font()).horizontalAdvance(QString::fromStdString(caption));
    int left = 4;
    // The new button joins the panel only further down, so the last control here is the previous
    // button. If that one stands at 4 and is 60 wide, the new one starts at 68.
    if (const int count = panel->ControlCount(); count > 0) {
        UiKit::TControl* last = panel->Controls(count - 1);
        left = 4 + last->Left() + last->Width();
    }
    button->SetBounds(left, 0, static_cast<int>(1.5 * textWidth), panel->Height() - 1);
    button->AllowAllUp = true;
    // A group of its own for each button, together with AllowAllUp, lets several channels be down
    // at once, or none.
    button->GroupIndex = index + 1;
    button->Tag = index;
    button->OnClick = [this](Rtl::TObject* sender) { HandleChannelButtonClick(sender); };
    button->SetParent(panel);
    button->SetDown(down);
    return button;
}

void TCurFluorChartBar::HandleChannelButtonClick(Rtl::TObject* sender) {
    auto* button = dynamic_cast<UiKit::TSpeedButton*>(sender);
    Intf<IChartCurFluorSettings> settings = CurFluorSettings();
    if (!button || !settings) return;
    TChannelSet channels = settings->GetSelectedChannels();
    // Only this button's bit changes in a copy of the selection, and the whole set is then written
    // back, so the other channels keep their state.
    channels.set(ChannelNumber(button->Tag), button->Down());
    settings->SetSelectedChannels(channels);
}

void TCurFluorChartBar::ResizeChannels() {
    // Without buttons the panel keeps its present width.
    if (const int count = pnlChannels->ControlCount(); count > 0) {
        UiKit::TControl* last = pnlChannels->Controls(count - 1);
        pnlChannels->SetWidth(last->Left() + last->Width() + 4);
    }
    LayoutOptions();
}

void TCurFluorChartBar::LayoutOptions() {
    // Each option starts 4 pixels after the one before. With a channel panel 33 wide and a button
    // 56 wide, the lefts are 0, 37 and 97.
    int left = 0;
    for (UiKit::TControl* control : {static_cast<UiKit::TControl*>(pnlChannels), static_cast<UiKit::TControl*>(tbnChannel),
                                     static_cast<UiKit::TControl*>(pnlAcqNo)}) {
        control->SetLeft(left);
        control->SetTop(3);
        left += control->Width() + 4;
    }
}

void TCurFluorChartBar::ChannelMenuPopup(Rtl::TObject*) {
    ChannelMenu->Clear();
    Intf<IChartCurFluorSettings> settings = CurFluorSettings();
    Intf<IChannelList> channels = Rtl::Supports<IChannelList>(GetDetectionFormat());
    if (!settings || !channels) return;
    const TChannelSet selected = settings->GetSelectedChannels();
    // The limit of 255 keeps the last index at 254, the highest that ChannelNumber accepts.
    for (std::int32_t i = 0; i < channels->GetActiveCount() && i < 255; ++i) {
        // Choosing an item clicks the channel's button instead of writing the settings itself, so
        // both ways share one handler. Without a button for the index nothing happens.
        const int item = ChannelMenu->Add(channels->GetActiveItems(i)->GetWaveLengthsDescription(), [this, i](Rtl::TObject*) {
            if (UiKit::TSpeedButton* button = ChannelButton(i)) button->Click();
        });
        ChannelMenu->SetChecked(item, selected.test(ChannelNumber(i)));
    }
}

void TTrayCurFluorChartBar::ChannelRatioChanged(IChannelRatio* ratio, bool) {
    Intf<IChartCurFluorSettings> settings = CurFluorSettings();
    if (!settings || !ratio) return;
    // Starts from an empty set, so the earlier selection is replaced. A numerator index of 2
    // leaves just channel 3 set.
    TChannelSet only;
    only.set(ChannelNumber(ratio->GetNumeratorIndex()));
    settings->SetSelectedChannels(only);
}

namespace {
const Rtl::TClassRegistrar RegisterBarClasses[] = {Rtl::TClassRegistrar(TCurFluorChartBar::StaticClass()),
                                                   Rtl::TClassRegistrar(TTrayCurFluorChartBar::StaticClass())};
// Designers make their chart bar by class name through the kit's registry.
struct TCurFluorBarRegistrar {
    TCurFluorBarRegistrar() {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TCurFluorChartBar>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TTrayCurFluorChartBar>());
    }
    // Registration is undone in reverse order when the static object below is destroyed.
    ~TCurFluorBarRegistrar() {
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TTrayCurFluorChartBar>());
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TCurFluorChartBar>());
    }
};
const TCurFluorBarRegistrar CurFluorBarRegistrar;
} // namespace

} // namespace DevicePanes
