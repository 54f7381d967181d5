// The temperature-history chart bar.

#include "ui/instrument/fTempHistChartBar.h"

#include "platform/ui/uikit/EditControls.h"

namespace DevicePanes {

using namespace BaseViews;
using Rtl::Intf;

// Every control is created with this bar as owner and put inside OptionsBar, which fills the
// frame.
TTempHistChartBar::TTempHistChartBar(Rtl::TComponent* owner) : TZDChartBarFrame(owner) {
    SetBounds(0, 0, 400, 26);
    OptionsBar = Rtl::New<UiKit::TPanel>(this);
    OptionsBar->SetName("OptionsBar");
    OptionsBar->SetParent(this);
    OptionsBar->SetAlign(UiKit::alClient);
    // Each row carries the address of a pointer field, so the loop below can store the new button
    // straight into tbnLine or tbnPoints. The differing last numbers put the buttons in separate
    // groups.
    const std::tuple<UiKit::TSpeedButton**, const char*, const char*, int> buttons[] = {
        {&tbnLine, "tbnLine", "Temperatures", 1}, {&tbnPoints, "tbnPoints", "Acquisitions", 2}};
    int left = 0;
    for (const auto& [button, name, caption, group] : buttons) {
        *button = Rtl::New<UiKit::TSpeedButton>(this);
        (*button)->SetName(name);
        (*button)->SetParent(OptionsBar);
        (*button)->SetBounds(left, 3, 77, 19);
        (*button)->SetCaption(caption);
        // Each toggles by itself.
        (*button)->GroupIndex = group;
        (*button)->AllowAllUp = true;
        (*button)->SetVisible(false);
        // The step equals the button width, so the buttons touch: tbnLine starts at 0 and
        // tbnPoints at 77.
        left += 77;
    }
    tbnLine->OnClick = [this](Rtl::TObject* sender) { tbnLineClick(sender); };
    tbnPoints->OnClick = [this](Rtl::TObject* sender) { tbnPointsClick(sender); };
}

// Carries a click to the chart: the button's state after the click becomes the selected state of
// that X item. Without a chart or active selections, nothing is written.
void TTempHistChartBar::SelectItem(std::int32_t index, UiKit::TSpeedButton* button) {
    Intf<IZDDesignedChart> chart = GetChart();
    if (Intf<ISelectionList> selections = chart ? chart->GetActiveSelections() : nullptr)
        selections->SetXItemSelected(index, button->Down());
}

void TTempHistChartBar::tbnLineClick(Rtl::TObject*) { SelectItem(0, tbnLine); }
void TTempHistChartBar::tbnPointsClick(Rtl::TObject*) { SelectItem(1, tbnPoints); }

// The opposite direction to SelectItem: it sets the button's state and does not itself write to
// the selection.
void TTempHistChartBar::ToggleTimeButton(std::int32_t index, bool down) {
    if (index == 0) tbnLine->SetDown(down);
    else if (index == 1) tbnPoints->SetDown(down);
}

void TTempHistChartBar::SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index,
                                        bool selected) {
    TZDChartBarFrame::SelectedChanged(list, dimension, index, selected);
    // For sdAll the index and selected arguments are ignored and both states are read afresh from
    // the list; with a null list the buttons stay as they are.
    if (dimension == sdAll && list) {
        ToggleTimeButton(0, list->GetXItemSelected(0));
        ToggleTimeButton(1, list->GetXItemSelected(1));
    } else if (dimension == sdX) {
        ToggleTimeButton(index, selected);
    }
}

namespace {
const Rtl::TClassRegistrar RegisterTempHistBarClass(TTempHistChartBar::StaticClass());
// Ties the component class registration to the lifetime of the static object below: made when it
// is constructed, withdrawn when it is destroyed.
struct TTempHistBarRegistrar {
    TTempHistBarRegistrar() { UiKit::RegisterComponentClass(UiKit::ComponentClass<TTempHistChartBar>()); }
    ~TTempHistBarRegistrar() { UiKit::UnregisterComponentClass(UiKit::ComponentClass<TTempHistChartBar>()); }
};
const TTempHistBarRegistrar TempHistBarRegistrar;
} // namespace

} // namespace DevicePanes
