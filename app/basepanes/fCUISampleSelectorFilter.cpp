// The selector filter frame: entries, values, message and layout.

#include "app/basepanes/fCUISampleSelectorFilter.h"

#include "app/basepanes/bpControls.h"
#include "ui/shell/samples/fPropertyEditor.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace BasePanes {

namespace {
// Shows a drop-down list of filters and, for the chosen one, its values as check boxes with a
// colour mark. Descendants add the entries while UpdateFilterSelector rebuilds the list; a choice
// in the combo box runs through SelectorChange to doSelectedFilterChanged and then to
// OnSelectedFilterChanged, and a click on a value runs through its OnChange to ValueChanged.
// FFilling is shared by the code that fills the list and by SelectorChange, so that refilling does
// not count as a choice. New values, messages and widths end in autoLayout, which tells the host
// when the desired size has changed.
constexpr std::uint32_t WM_DELAYED_FILTER_UPDATE = 0x401;
constexpr int ValueColumnWidth = 150;

// The lowest byte is red, so the bytes are taken from low to high: 0x00FF8000 becomes #0080FF.
// Each byte is masked to two hex digits, which keeps the text at 53 characters, within the buffer.
std::string ColorStyle(std::uint32_t bgr) {
    char text[64];
    std::snprintf(text, sizeof text, "background-color: #%02X%02X%02X; border: 1px solid #606060;", bgr & 0xFF,
                  (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    return text;
}
} // namespace

// ---- TCUIFilterValue

class TCUIFilterValue::TCheck : public UiKit::TControl {
    TN_CLASS(TCheck, UiKit::TControl)
public:
    explicit TCheck(Rtl::TComponent* owner = nullptr) : UiKit::TControl(owner) { SetTabStop(true); }
    std::function<void()> OnClicked;
    QCheckBox* Box() { return static_cast<QCheckBox*>(Widget()); }

protected:
    QWidget* CreateWidget() override {
        auto* box = new QCheckBox;
        // Qt sends clicked for the user's clicks but not for setChecked, so SetChecked stays
        // silent. With toggled instead, filling the values from code would report each mark as a
        // user's change.
        QObject::connect(box, &QCheckBox::clicked, box, [this](bool) {
            if (OnClicked) OnClicked();
        });
        return box;
    }
};

TCUIFilterValue::TCUIFilterValue(Rtl::TComponent* owner)
    : BaseViews::TBaseFilterValue(owner), FColor(BaseViews::clNone) {
    SetHeight(20);
    FSwatch = Rtl::New<UiKit::TPanel>(this);
    FSwatch->SetParent(this);
    FSwatch->SetBounds(2, 4, 12, 12);
    FSwatch->SetVisible(false);
    FCheck = Rtl::New<TCheck>(this);
    FCheck->SetParent(this);
    // The box starts right of the colour mark even when the mark is hidden, so captions line up
    // across coloured and plain values.
    FCheck->SetBounds(18, 0, ValueColumnWidth - 20, 20);
    FCheck->OnClicked = [this] {
        if (OnChange) OnChange(this);
    };
}

std::string TCUIFilterValue::GetCaption() { return FCheck->Box()->text().toStdString(); }
bool TCUIFilterValue::GetChecked() { return FCheck->Box()->isChecked(); }

// The 18 pixels are the left edge of the check box and 24 are kept for its mark and gap; a caption
// 100 pixels wide asks for 142.
int TCUIFilterValue::GetDesiredWidth() {
    QFontMetrics metrics(FCheck->Box()->font());
    return 18 + 24 + metrics.horizontalAdvance(FCheck->Box()->text());
}

// The caption also becomes the Value, replacing whatever Value was set before.
void TCUIFilterValue::SetCaption(const std::string& value) {
    FCheck->Box()->setText(QString::fromStdString(value));
    Value = value;
}

void TCUIFilterValue::SetChecked(bool value) { FCheck->Box()->setChecked(value); }

void TCUIFilterValue::SetColor(std::uint32_t value) {
    FColor = value;
    FSwatch->SetVisible(value != BaseViews::clNone);
    if (value != BaseViews::clNone) FSwatch->Widget()->setStyleSheet(QString::fromStdString(ColorStyle(value)));
}

bool TCUIFilterValue::GetValueEnabled() { return FCheck->Enabled(); }
void TCUIFilterValue::SetValueEnabled(bool value) { FCheck->SetEnabled(value); }

// setChecked sends no clicked signal, so OnChange has to be called here. A disabled value ignores
// the click, as it would the user's.
void TCUIFilterValue::Click() {
    if (!FCheck->Enabled()) return;
    FCheck->Box()->setChecked(!FCheck->Box()->isChecked());
    if (OnChange) OnChange(this);
}

// ---- TCUISampleSelectorFilter

TCUISampleSelectorFilter::TCUISampleSelectorFilter(Rtl::TComponent* owner)
    : BaseViews::TfrmSampleSelectorFilter(owner),
      FDelayTarget(std::make_unique<BaseViews::TShellMessageTarget>([this](const Core::TMessage& m) {
          // The posted message arrives here from the main loop and calls the virtual
          // updateFilterValues, so a descendant's override runs.
          if (m.Msg == WM_DELAYED_FILTER_UPDATE) updateFilterValues();
      })) {
    SetBounds(0, 0, 300, 60);
    pnlSelector = Rtl::New<UiKit::TPanel>(this);
    pnlSelector->SetName("pnlSelector");
    pnlSelector->SetParent(this);
    pnlSelector->SetHeight(30);
    pnlSelector->SetAlign(UiKit::alTop);
    lblFilter = Rtl::New<UiKit::TLabel>(this);
    lblFilter->SetName("lblFilter");
    lblFilter->SetParent(pnlSelector);
    lblFilter->SetBounds(4, 7, 40, 16);
    lblFilter->SetCaption("Filter");
    cbFilterSelector = Rtl::New<TComboBox>(this);
    cbFilterSelector->SetName("cbFilterSelector");
    cbFilterSelector->SetParent(pnlSelector);
    cbFilterSelector->SetBounds(48, 3, 240, 24);
    cbFilterSelector->OnChange = [this](Rtl::TObject*) { SelectorChange(); };
    pnlValues = Rtl::New<UiKit::TPanel>(this);
    pnlValues->SetName("pnlValues");
    pnlValues->SetParent(this);
    pnlValues->SetAlign(UiKit::alClient);
    lblMessage = Rtl::New<UiKit::TLabel>(this);
    lblMessage->SetName("lblMessage");
    lblMessage->SetParent(pnlValues);
    lblMessage->SetBounds(4, 4, 280, 20);
    // Wrapping lets a longer message use the 36 pixels of height that autoLayout gives the label.
    static_cast<QLabel*>(lblMessage->Widget())->setWordWrap(true);
    lblMessage->SetVisible(false);
}

TCUISampleSelectorFilter::~TCUISampleSelectorFilter() = default;

// The chosen caption is read first, because clearing the combo box loses it. If the caption is no
// longer offered, nothing is chosen afterwards. Either way doSelectedFilterChanged does not run,
// even when the entry of that caption now carries another object.
void TCUISampleSelectorFilter::UpdateFilterSelector() {
    const std::string chosen = SelectedFilterCaption();
    FFilling = true;
    FEntries.clear();
    cbFilterSelector->Clear();
    try {
        doUpdateFilterSelector();
    } catch (...) {
        // Left set, the flag would make SelectorChange ignore every later choice of the user.
        FFilling = false;
        throw;
    }
    const int again = cbFilterSelector->IndexOf(chosen);
    // An empty caption means that nothing was chosen before, so an entry with an empty caption
    // must not be picked up here.
    cbFilterSelector->SetItemIndex(chosen.empty() ? -1 : again);
    FFilling = false;
    cbFilterSelector->SetDropDownCount(std::max(1, cbFilterSelector->Count()));
}

void TCUISampleSelectorFilter::doUpdateFilterSelector() {}

// The combo item stores the entry's index in FEntries, and SelectorChange finds the object through
// that number and not through the item's position. The previous FFilling is restored and not
// simply cleared, because this is also called from within UpdateFilterSelector, which still needs
// the flag set.
int TCUISampleSelectorFilter::AddFilterSelection(const std::string& caption, Rtl::IInterface* object) {
    FEntries.push_back({caption, Rtl::Intf<Rtl::IInterface>(object)});
    const bool filling = FFilling;
    FFilling = true;
    cbFilterSelector->AddItem(caption, static_cast<std::intptr_t>(FEntries.size() - 1));
    FFilling = filling;
    return static_cast<int>(FEntries.size()) - 1;
}

std::string TCUISampleSelectorFilter::SelectedFilterCaption() {
    const int i = cbFilterSelector->ItemIndex();
    return i < 0 ? std::string() : cbFilterSelector->Items(i);
}

bool TCUISampleSelectorFilter::SelectFilter(const std::string& caption) {
    const int i = cbFilterSelector->IndexOf(caption);
    if (i < 0) return false;
    // Choosing the entry that is already chosen changes nothing in the combo box, so the choice is
    // run by hand; otherwise the combo box's OnChange does it.
    if (i == cbFilterSelector->ItemIndex())
        SelectorChange();
    else
        cbFilterSelector->SetItemIndex(i);
    return true;
}

void TCUISampleSelectorFilter::SelectorChange() {
    if (FFilling) return;
    const int i = cbFilterSelector->ItemIndex();
    if (i < 0) return;
    const auto entry = static_cast<std::size_t>(cbFilterSelector->Objects(i));
    // The local reference keeps the object alive during the call, even if the handler rebuilds the
    // list and clears FEntries. An index outside the entries gives a null object.
    Rtl::Intf<Rtl::IInterface> object = entry < FEntries.size() ? FEntries[entry].Object : nullptr;
    doSelectedFilterChanged(cbFilterSelector->Items(i), object.get());
    SelectedFilterChanged();
}

void TCUISampleSelectorFilter::SelectedFilterChanged() {
    if (OnSelectedFilterChanged) OnSelectedFilterChanged(this);
}

void TCUISampleSelectorFilter::Resized() {
    BaseViews::TfrmSampleSelectorFilter::Resized();
    // Sizes set while the frame is built or taken down move no values.
    if (!pnlValues || Destroying()) return;
    autoLayout();
}

void TCUISampleSelectorFilter::doSelectedFilterChanged(const std::string&, Rtl::IInterface*) { NotifyFilterChange(nullptr); }

void TCUISampleSelectorFilter::updateFilterValues() { autoLayout(); }

// Values are dropped from the end and added at the end, so those that remain keep their caption,
// colour and mark: going from 5 to 3 frees the values 4 and 3. A negative count is taken as 0.
void TCUISampleSelectorFilter::SetFilterValueCount(int count) {
    count = std::max(0, count);
    while (static_cast<int>(FValues.size()) > count) {
        TCUIFilterValue* last = FValues.back();
        // Taken off the list before it is freed, so that FValues never holds a freed value.
        FValues.pop_back();
        last->Free();
    }
    while (static_cast<int>(FValues.size()) < count) {
        auto* v = Rtl::New<TCUIFilterValue>(this);
        v->Index = static_cast<int>(FValues.size());
        v->SetParent(pnlValues);
        v->SetValueEnabled(!ReadOnly());
        v->OnChange = [this](Rtl::TObject* sender) { ValueChanged(static_cast<TCUIFilterValue*>(sender)); };
        FValues.push_back(v);
    }
    autoLayout();
}

// Values without a caption in the list are emptied: with three values and two captions the third
// becomes blank. The marks and enabled states below differ, leaving values beyond their list as
// they are.
void TCUISampleSelectorFilter::SetFilterValueCaptions(const std::vector<std::string>& captions) {
    for (std::size_t i = 0; i < FValues.size(); ++i) FValues[i]->SetCaption(i < captions.size() ? captions[i] : "");
}

void TCUISampleSelectorFilter::SetFilterValueColors(const std::vector<std::uint32_t>& colors) {
    for (std::size_t i = 0; i < FValues.size(); ++i)
        FValues[i]->SetColor(i < colors.size() ? colors[i] : BaseViews::clNone);
}

void TCUISampleSelectorFilter::SetFilterValueChecked(const std::vector<bool>& checked) {
    for (std::size_t i = 0; i < FValues.size() && i < checked.size(); ++i) FValues[i]->SetChecked(checked[i]);
}

// Read-only wins: a value asked to be enabled stays disabled while the frame is read-only.
void TCUISampleSelectorFilter::SetFilterValueEnabled(const std::vector<bool>& enabled) {
    for (std::size_t i = 0; i < FValues.size() && i < enabled.size(); ++i)
        FValues[i]->SetValueEnabled(enabled[i] && !ReadOnly());
}

// The values are only hidden, not freed, so their marks are still there when an empty text brings
// them back.
void TCUISampleSelectorFilter::ShowFilterMessage(const std::string& text) {
    FMessage = text;
    lblMessage->SetCaption(text);
    lblMessage->SetVisible(!text.empty());
    for (TCUIFilterValue* v : FValues) v->SetVisible(text.empty());
    autoLayout();
}

void TCUISampleSelectorFilter::ValueChanged(TCUIFilterValue* value) { NotifyFilterChange(value); }

// Fills the columns row by row. With a panel width of 320 there are 320 / 150 = 2 columns, and
// value 3 goes to row 1, column 1, at left 154 and top 22. A panel narrower than one column still
// gets one.
void TCUISampleSelectorFilter::autoLayout() {
    const int width = std::max(ValueColumnWidth, pnlValues->Width());
    if (!FMessage.empty()) {
        lblMessage->SetBounds(4, 4, std::max(100, width - 8), 36);
    } else {
        const int columns = std::max(1, width / ValueColumnWidth);
        for (std::size_t i = 0; i < FValues.size(); ++i) {
            const int row = static_cast<int>(i) / columns, column = static_cast<int>(i) % columns;
            FValues[i]->SetBounds(4 + column * ValueColumnWidth, 2 + row * 20, ValueColumnWidth - 4, 20);
        }
    }
    // The host hears of a new desired size once; laying the same values out again tells nothing.
    const int height = GetDesiredHeight(), desiredWidth = GetDesiredWidth();
    if (height == FToldHeight && desiredWidth == FToldWidth) return;
    // Remembered before the host is told: if the host resizes the frame in reply, Resized leads
    // back here, and an unchanged desired size then ends the round.
    FToldHeight = height;
    FToldWidth = desiredWidth;
    if (OnLayoutChange) OnLayoutChange(this);
}

// The column count must be worked out as in autoLayout, or the height would not match the rows
// laid out. Five values at width 320 need (5 + 1) / 2 = 3 rows, so 30 + 6 + 60 = 96 with a
// selector 30 high. A message takes 36 pixels plus 4 above and below.
int TCUISampleSelectorFilter::GetDesiredHeight() {
    if (!FMessage.empty()) return pnlSelector->Height() + 44;
    const int columns = std::max(1, std::max(ValueColumnWidth, pnlValues->Width()) / ValueColumnWidth);
    const int rows = (static_cast<int>(FValues.size()) + columns - 1) / columns;
    return pnlSelector->Height() + 6 + rows * 20;
}

// The least width, 296, holds the combo box, which ends at 48 + 240 = 288, and a margin of 8.
// Beyond that the widest single value counts, not the sum of the columns.
int TCUISampleSelectorFilter::GetDesiredWidth() {
    int widest = 0;
    for (TCUIFilterValue* v : FValues) widest = std::max(widest, v->GetDesiredWidth());
    return std::max(296, widest + 8);
}

void TCUISampleSelectorFilter::ReadOnlyChanged() {
    for (TCUIFilterValue* v : FValues) v->SetValueEnabled(!ReadOnly());
}

void TCUISampleSelectorFilter::delayedUpdateFilterValues() { FDelayTarget->PostSingle(WM_DELAYED_FILTER_UPDATE); }

bool TCUISampleSelectorFilter::DelayedUpdateWaiting() const { return FDelayTarget->Waiting(WM_DELAYED_FILTER_UPDATE); }

} // namespace BasePanes
