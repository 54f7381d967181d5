// The run charts' settings panes.

#include "ui/instrument/fRunChartPanes.h"

#include "app/basepanes/bpControls.h"
#include "platform/ui/uikit/EditControls.h"

#include <QCheckBox>

#include <algorithm>

namespace DevicePanes {

using namespace BaseModel;
using namespace BaseViews;
using Rtl::Intf;

namespace {

// Prepares the frame shared by the four panes of this file: the inherited visibility box is hidden
// and a captioned group box fills the pane. The controls of each pane are then parented to that
// box, directly or through a container.
UiKit::TGroupBox* NewGroup(BasePanes::TChartSettingsPane* pane, const char* name, const char* caption) {
    // The pane edits no visible-coloured setting of its own.
    pane->chkVisible->SetVisible(false);
    auto* box = Rtl::New<UiKit::TGroupBox>(pane);
    box->SetName(name);
    box->SetParent(pane);
    box->SetAlign(UiKit::alClient);
    box->SetCaption(caption);
    return box;
}

// Owner and parent are separate because the labels are owned by the settings pane but displayed
// inside its group box.
UiKit::TLabel* NewLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* caption,
                        int left, int top, int width) {
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetName(name);
    label->SetParent(parent);
    label->SetBounds(left, top, width, 16);
    label->SetCaption(caption);
    return label;
}

// Runs the handler whenever the box changes state. Qt emits toggled for changes made by code as
// well as by the user, so the handlers have to check Refreshing() themselves. The new state is not
// passed on; they read it from the box. The box must be backed by a QCheckBox, as the cast is not
// checked.
void OnToggle(UiKit::TCheckBox* box, std::function<void()> handler) {
    auto* widget = static_cast<QCheckBox*>(box->Widget());
    QObject::connect(widget, &QCheckBox::toggled, widget, [handler = std::move(handler)](bool) { handler(); });
}

} // namespace

// ---- Current fluorescence

TChartCurFluorSettingsPane::TChartCurFluorSettingsPane(Rtl::TComponent* owner) : TChartSettingsPane(owner) {
    SetBounds(0, 0, 260, 80);
    gbCurFluor = NewGroup(this, "gbCurFluor", "Current Fluorescence");
    lblCFchannels = NewLabel(this, gbCurFluor, "lblCFchannels", "Channels:", 8, 28, 60);
    // Channel c sits at Buttons[c - 1] and carries c in its Tag. The other methods work from the
    // Tag, so it must remain the channel number.
    for (int c = 1; c <= 6; ++c) {
        auto* button = Rtl::New<UiKit::TSpeedButton>(this);
        button->SetParent(gbCurFluor);
        // Only the size matters here; updateBtnPositions sets the real position at the end of the
        // constructor.
        button->SetBounds(0, 0, 18, 18);
        button->SetCaption(std::to_string(c));
        button->Tag = c;
        // Every button has a group of its own, so pressing one does not release another, and
        // AllowAllUp lets it be released again. Together they act as six independent switches.
        button->GroupIndex = c;
        button->AllowAllUp = true;
        button->OnClick = [this](Rtl::TObject* sender) { btnCFchanClick(sender); };
        Buttons[static_cast<std::size_t>(c - 1)] = button;
    }
    updateBtnPositions();
}

void TChartCurFluorSettingsPane::SetCurFluorSettings(DeviceViews::IChartCurFluorProperty* value) {
    if (value == FProperty.get()) return;
    // FProperty is replaced before the base is told, so a refresh started by
    // SetSettingsBeingEdited already reads the new property.
    FProperty = Intf<DeviceViews::IChartCurFluorProperty>(value);
    SetSettingsBeingEdited(FProperty ? Rtl::Supports<BaseStore::IAppProperty>(FProperty).get() : nullptr);
}

// The count is not limited to the six buttons: a larger value shows all of them, and zero or less
// hides all of them.
void TChartCurFluorSettingsPane::SetChannelCount(std::int32_t value) {
    if (value == FChannelCount) return;
    FChannelCount = value;
    updateBtnPositions();
}

void TChartCurFluorSettingsPane::updateBtnPositions() {
    const int firstLeft = lblCFchannels->Left() + lblCFchannels->Width() + 6;
    // Centres the 18-pixel buttons on the label. With the label at top 28 and height 16, the top
    // is 28 + 8 - 9 = 27, so a button reaches from 27 to 45 around the label's middle at 36.
    int left = firstLeft, top = lblCFchannels->Top() + lblCFchannels->Height() / 2 - 9;
    for (UiKit::TSpeedButton* button : Buttons) {
        const bool shown = button->Tag <= FChannelCount;
        button->SetVisible(shown);
        // A hidden button uses up no slot in the row.
        if (!shown) continue;
        button->SetBounds(left, top, button->Width(), button->Height());
        left += 24;
        // Starts a new row when the next 24-pixel slot would pass the right edge. With a first
        // left of 74 and a client width of 170, the limit is 146: buttons 1 to 4 stand at 74, 98,
        // 122 and 146, then 170 exceeds the limit and button 5 goes to 74, 24 pixels lower. The
        // test follows the placing, so even a very narrow box gets one button per row.
        if (gbCurFluor->ClientWidth() - 24 < left) {
            left = firstLeft;
            top += 24;
        }
    }
}

// Serves both the user's click and DoRefreshDisplay, which calls it for each button after setting
// its state. Without a property it does nothing.
void TChartCurFluorSettingsPane::btnCFchanClick(Rtl::TObject* sender) {
    auto* button = dynamic_cast<UiKit::TSpeedButton*>(sender);
    if (!button || !FProperty) return;
    DeviceViews::TChannelSet channels = FProperty->GetChannels();
    // Changes just this button's channel and keeps the rest of the set. The position is the
    // channel number itself, 1 to 6, not the index in Buttons.
    channels.set(static_cast<std::size_t>(button->Tag), button->Down());
    FProperty->SetChannels(channels);
    // Showing a property is not an edit, so no change is reported while the pane is refreshing;
    // otherwise the host would react to its own refresh.
    if (!Refreshing() && OnSettingsChanged) OnSettingsChanged(this);
}

void TChartCurFluorSettingsPane::DoRefreshDisplay() {
    TChartSettingsPane::DoRefreshDisplay();
    // The set is copied once before the loop, because btnCFchanClick writes to the property on
    // each pass. Every button writes back the state it has just been given, so the channels end up
    // unchanged. Without a property the empty set releases all buttons.
    const DeviceViews::TChannelSet channels = FProperty ? FProperty->GetChannels() : DeviceViews::TChannelSet();
    for (UiKit::TSpeedButton* button : Buttons) {
        button->SetDown(channels.test(static_cast<std::size_t>(button->Tag)));
        btnCFchanClick(button);
    }
}

void TChartCurFluorSettingsPane::Resized() {
    TChartSettingsPane::Resized();
    // The constructor calls SetBounds before it makes the group box, so a resize may come when
    // there is nothing to lay out.
    if (gbCurFluor) updateBtnPositions();
}

// ---- Fluorescence history

TChartFluorHxSettingsPane::TChartFluorHxSettingsPane(Rtl::TComponent* owner) : TChartSettingsPane(owner) {
    SetBounds(0, 0, 260, 70);
    gbFluorHx = NewGroup(this, "gbFluorHx", "Fluorescence History");
    lblFHxAxis = NewLabel(this, gbFluorHx, "lblFHxAxis", "X axis:", 8, 30, 50);
    cbFHxAxis = Rtl::New<BasePanes::TComboBox>(this);
    cbFHxAxis->SetName("cbFHxAxis");
    cbFHxAxis->SetParent(gbFluorHx);
    cbFHxAxis->SetBounds(64, 26, 150, 24);
    cbFHxAxis->Clear();
    // Each line stores its axis value as its object, which is what the change handler and the
    // refresh go by. The value also indexes AxisNames, so the enumeration's order and that array
    // must stay in step.
    for (int a = fhxCycles; a <= fhxTemperature; ++a) cbFHxAxis->AddItem(AxisNames[a], a);
    cbFHxAxis->OnChange = [this](Rtl::TObject* sender) { cbFHxAxisChange(sender); };
}

void TChartFluorHxSettingsPane::SetFluorHxSettings(IChartFluorHxProperty* value) {
    if (value == FProperty.get()) return;
    FProperty = Intf<IChartFluorHxProperty>(value);
    SetSettingsBeingEdited(FProperty ? Rtl::Supports<BaseStore::IAppProperty>(FProperty).get() : nullptr);
}

void TChartFluorHxSettingsPane::cbFHxAxisChange(Rtl::TObject*) {
    // An item index below 0 means that no line is chosen, so there is no axis to store. The
    // Refreshing() test keeps a selection made by DoRefreshDisplay from being written back as an
    // edit.
    if (!FProperty || Refreshing() || cbFHxAxis->ItemIndex() < 0) return;
    FProperty->SetXaxis(static_cast<TFluorHxAxis>(cbFHxAxis->Objects(cbFHxAxis->ItemIndex())));
    if (OnSettingsChanged) OnSettingsChanged(this);
}

void TChartFluorHxSettingsPane::DoRefreshDisplay() {
    TChartSettingsPane::DoRefreshDisplay();
    // Finds the line by its stored axis value; without a property, -1 leaves no line selected.
    cbFHxAxis->SetItemIndex(FProperty ? cbFHxAxis->IndexOfObject(FProperty->GetXaxis()) : -1);
}

// ---- Real-time fluorescence

TChartRealTimeFluorSettingsPane::TChartRealTimeFluorSettingsPane(Rtl::TComponent* owner) : TChartSettingsPane(owner) {
    // Room for the seven lines in four columns of two rows: the box does not scroll.
    SetBounds(0, 0, 1080, 330);
    gbRealTimeFluor = NewGroup(this, "gbRealTimeFluor", "Real Time Fluorescence");
    sbContainer = Rtl::New<UiKit::TPanel>(this);
    sbContainer->SetName("sbContainer");
    sbContainer->SetParent(gbRealTimeFluor);
    sbContainer->SetAlign(UiKit::alClient);
    constexpr const char* captions[LineCount] = {"F1", "F2", "F3", "F4", "F5", "F6", "Temp"};
    for (std::int32_t i = 0; i < LineCount; ++i) {
        auto* line = Rtl::New<BasePanes::TChartLineSettingsPaneEx>(this);
        // The names count from 0 while the captions count from F1: the pane captioned "F1" is
        // named "cpSettingsF0", and "Temp" is "cpSettingsF6".
        line->SetName("cpSettingsF" + std::to_string(i));
        line->SetParent(sbContainer);
        line->SetCaption(captions[i]);
        line->chkVisible->SetCaption(captions[i]);
        // Passes a line's change on as a change of this whole pane. OnSettingsChanged is looked up
        // at the time of the call, so a host may assign it after construction, as the chart
        // editors do.
        line->OnSettingsChanged = [this](Rtl::TObject*) {
            if (OnSettingsChanged) OnSettingsChanged(this);
        };
        Lines[static_cast<std::size_t>(i)] = line;
    }
    // The width must be taken before the first LayoutLines, which resizes the panes. Taken later,
    // it would be a stretched width and would keep the layout from using narrower columns.
    FMinPaneWidth = Lines[0]->Width();
    LayoutLines();
}

void TChartRealTimeFluorSettingsPane::SetRealTimeFluorSettings(DeviceViews::IChartRealTimeFluorProperty* value) {
    if (value == FProperty.get()) return;
    FProperty = Intf<DeviceViews::IChartRealTimeFluorProperty>(value);
    SetSettingsBeingEdited(FProperty ? Rtl::Supports<BaseStore::IAppProperty>(FProperty).get() : nullptr);
    Intf<BaseStore::IAppProperties> items = FProperty ? FProperty->GetProperties() : nullptr;
    // Every line pane is set on each change of property, so none goes on editing the former one. A
    // pane whose sub-property is missing gets null: with six items, panes 0 to 5 get theirs and
    // pane 6 gets none.
    for (std::int32_t i = 0; i < LineCount; ++i) {
        Intf<IZDSampleProperty> item =
            items && i < items->GetCount() ? Rtl::Supports<IZDSampleProperty>(items->GetItems(i)) : nullptr;
        Lines[static_cast<std::size_t>(i)]->SetLineSettings(item ? item->GetLineInfo().get() : nullptr);
    }
}

// Chooses the columns from the height first and then gives up columns until each is wide enough.
// For panes 110 high and at least 264 wide in a box of 1080 by 300, a row takes 114, so 2 rows fit
// and 7 panes need 4 columns of (1080 - 20) / 4 = 265.
void TChartRealTimeFluorSettingsPane::LayoutLines() {
    constexpr int spacing = 4, margin = 4;
    const int n = LineCount;
    const int clientWidth = sbContainer->ClientWidth(), clientHeight = sbContainer->ClientHeight();
    const int h = Lines[0]->Height() + spacing;
    // At least one row is assumed even in a box too low for a pane, which also keeps the division
    // below from dividing by zero.
    const int rows = std::max(1, (clientHeight - margin) / h);
    int columns = std::max(1, (n + rows - 1) / rows);
    auto widthOf = [&](int c) { return (clientWidth - ((c - 1) * spacing + 2 * margin)) / c; };
    while (FMinPaneWidth > widthOf(columns) && columns > 1) --columns;
    // When even a single column is narrower than the minimum, the panes keep the minimum width. In
    // a box 800 wide with a minimum of 264, four columns give 195 and three give 261, so two
    // columns of 394 remain.
    const int w = std::max(widthOf(columns), FMinPaneWidth);
    // Rounded up, so that all panes find a place: 7 panes in 2 columns make 4 per column. This can
    // be more rows than the height alone suggested, as width takes precedence.
    const int perColumn = (n + columns - 1) / columns;
    for (int k = 0; k < n; ++k) {
        // Fills column by column: with 2 per column, pane 5 goes to column 2, row 1, both counted
        // from 0.
        const int column = k / perColumn, row = k % perColumn;
        Lines[static_cast<std::size_t>(k)]->SetBounds(margin + column * (w + spacing), margin + row * h, w, h - spacing);
    }
}

void TChartRealTimeFluorSettingsPane::Resized() {
    TChartSettingsPane::Resized();
    // The layout is worked out afresh from the current size, so columns given up in a narrow box
    // come back when it widens.
    if (sbContainer) LayoutLines();
}

// ---- Temperature history

TChartTempHxSettingsPane::TChartTempHxSettingsPane(Rtl::TComponent* owner) : TChartSettingsPane(owner) {
    SetBounds(0, 0, 560, 200);
    gbTempHx = NewGroup(this, "gbTempHx", "Temperature History");
    const std::pair<UiKit::TCheckBox**, const char*> boxes[] = {{&cbTHshowTemps, "Show Temperature"},
                                                               {&cbTHshowAcq, "Show Acquisitions"}};
    int left = 8;
    for (const auto& [box, caption] : boxes) {
        *box = Rtl::New<UiKit::TCheckBox>(this);
        (*box)->SetParent(gbTempHx);
        (*box)->SetBounds(left, 22, 200, 22);
        (*box)->SetCaption(caption);
        (*box)->SetChecked(true);
        // Puts the second box at 8 + 272 = 280, the left edge of the point settings it controls.
        left += 272;
    }
    cbTHshowTemps->SetName("cbTHshowTemps");
    cbTHshowAcq->SetName("cbTHshowAcq");
    lsTemperature = Rtl::New<BasePanes::TChartLineSettingsPane>(this);
    lsTemperature->SetName("lsTemperature");
    lsTemperature->SetParent(gbTempHx);
    lsTemperature->SetBounds(8, 48, 264, 110);
    psTemperature = Rtl::New<BasePanes::TChartPointSettingsPane>(this);
    psTemperature->SetName("psTemperature");
    psTemperature->SetParent(gbTempHx);
    psTemperature->SetBounds(280, 48, 264, 110);
    // The boxes show and hide; the panes' own visibility boxes would say it twice.
    lsTemperature->chkVisible->SetVisible(false);
    psTemperature->chkVisible->SetVisible(false);
    // The handlers are connected only now because they use lsTemperature and psTemperature, which
    // did not exist when the boxes were first checked above.
    OnToggle(cbTHshowTemps, [this] { cbTHshowTempsClick(cbTHshowTemps); });
    OnToggle(cbTHshowAcq, [this] { cbTHshowAcqClick(cbTHshowAcq); });
    // The casts give both panes one common pointer type, which the braced list needs.
    for (BasePanes::TChartSettingsPane* pane : {static_cast<BasePanes::TChartSettingsPane*>(lsTemperature),
                                                static_cast<BasePanes::TChartSettingsPane*>(psTemperature)})
        pane->OnSettingsChanged = [this](Rtl::TObject*) {
            if (OnSettingsChanged) OnSettingsChanged(this);
        };
}

void TChartTempHxSettingsPane::SetTempHxSettings(IChartTempHxProperty* value) {
    if (value == FProperty.get()) return;
    FProperty = Intf<IChartTempHxProperty>(value);
    SetSettingsBeingEdited(FProperty ? Rtl::Supports<BaseStore::IAppProperty>(FProperty).get() : nullptr);
    // The two inner panes edit parts of the property, so they must be moved along with it; null
    // empties them when there is no property.
    lsTemperature->SetLineSettings(FProperty ? FProperty->GetTemperatureSettings().get() : nullptr);
    psTemperature->SetPointSettings(FProperty ? FProperty->GetAcquisitionSettings().get() : nullptr);
}

void TChartTempHxSettingsPane::cbTHshowTempsClick(Rtl::TObject*) {
    // Enabling comes before the early return, so the line settings follow the box even during a
    // refresh or without a property. Only the write and the report below are reserved for real
    // edits.
    lsTemperature->SetEnabled(cbTHshowTemps->Checked());
    if (Refreshing() || !FProperty) return;
    if (Intf<IChartLineProperty> line = FProperty->GetTemperatureSettings()) line->SetVisible(cbTHshowTemps->Checked());
    if (OnSettingsChanged) OnSettingsChanged(this);
}

void TChartTempHxSettingsPane::cbTHshowAcqClick(Rtl::TObject*) {
    psTemperature->SetEnabled(cbTHshowAcq->Checked());
    if (Refreshing() || !FProperty) return;
    // The box is stored as the visibility of the acquisition points, the same value that
    // DoRefreshDisplay reads back.
    if (Intf<IChartPointProperty> points = FProperty->GetAcquisitionSettings()) points->SetVisible(cbTHshowAcq->Checked());
    if (OnSettingsChanged) OnSettingsChanged(this);
}

void TChartTempHxSettingsPane::DoRefreshDisplay() {
    TChartSettingsPane::DoRefreshDisplay();
    Intf<IChartLineProperty> line = FProperty ? FProperty->GetTemperatureSettings() : nullptr;
    Intf<IChartPointProperty> points = FProperty ? FProperty->GetAcquisitionSettings() : nullptr;
    // A missing property or part shows as unchecked. Setting the box may run its toggle handler,
    // where the Refreshing() test stops the value from being written back.
    cbTHshowTemps->SetChecked(line && line->GetVisible());
    cbTHshowAcq->SetChecked(points && points->GetVisible());
    // Set here as well because toggled is not emitted when a box already has the wanted state, and
    // the handler would then not bring the pane's enabling into line.
    lsTemperature->SetEnabled(cbTHshowTemps->Checked());
    psTemperature->SetEnabled(cbTHshowAcq->Checked());
}

namespace {
// Being at namespace scope, the registrars are constructed during static initialisation without
// any call; a new pane class of this file needs its own entry.
const Rtl::TClassRegistrar RegisterPaneClasses[] = {
    Rtl::TClassRegistrar(TChartCurFluorSettingsPane::StaticClass()),
    Rtl::TClassRegistrar(TChartFluorHxSettingsPane::StaticClass()),
    Rtl::TClassRegistrar(TChartRealTimeFluorSettingsPane::StaticClass()),
    Rtl::TClassRegistrar(TChartTempHxSettingsPane::StaticClass()),
};
} // namespace

} // namespace DevicePanes
