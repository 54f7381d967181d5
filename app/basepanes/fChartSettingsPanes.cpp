// The chart settings panes and their preference page.

#include "app/basepanes/fChartSettingsPanes.h"

#include "app/basepanes/bpControls.h"
#include "model/samples/impSampleProperties.h"
#include "model/uZDutils.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"

#include <QCheckBox>

namespace BasePanes {

using Rtl::Intf;

namespace {

// The label starts 4 below the row's top so its text lines up with the 26 high control beside it:
// a row at 34 puts the label at 38. The pane owns the label.
UiKit::TLabel* NewLabel(UiKit::TFrame* pane, const std::string& name, int top, const std::string& caption) {
    auto* label = Rtl::New<UiKit::TLabel>(pane);
    label->SetName(name);
    label->SetParent(pane);
    label->SetBounds(8, top + 4, 90, 20);
    label->SetCaption(caption);
    return label;
}

TComboBox* NewCombo(UiKit::TFrame* pane, const std::string& name, int top, const std::vector<std::string>& items) {
    auto* combo = Rtl::New<TComboBox>(pane);
    combo->SetName(name);
    combo->SetParent(pane);
    combo->SetBounds(100, top, 150, 26);
    // Each entry carries its own position as its object value. The lists hold enumeration texts in
    // value order, so the value read back from an entry is the enumeration value itself.
    for (std::size_t i = 0; i < items.size(); ++i) combo->AddItem(items[i], static_cast<std::intptr_t>(i));
    return combo;
}

} // namespace

namespace {
// The value texts of the model's enumeration (the same the sample display preferences offer), the first count.
std::vector<std::string> EnumTexts(Rtl::PTypeInfo type, int count) {
    Rtl::TOwned<Rtl::TStringList> list = Rtl::NewOwned<Rtl::TStringList>();
    BaseModel::uZDutils::ClearTextEnums(type, list.get());
    std::vector<std::string> texts;
    // Stops at whichever ends first, the model's list or count, so a count beyond the enumeration
    // does no harm.
    for (int i = 0; i < list->Count() && i < count; ++i) texts.push_back(list->Get(i));
    return texts;
}
} // namespace

// The texts are fetched on the first call and kept for the life of the program, so the returned
// reference stays valid. Passing psClear as the count leaves psClear itself out.
const std::vector<std::string>& LineStyleNames() {
    // Solid to dash dot dot: "Clear" is the line's visibility, which the pane offers of its own.
    static const std::vector<std::string> names = EnumTexts(BaseModel::PenStyleTypeInfo(), BaseModel::psClear);
    return names;
}

const std::vector<std::string>& PointStyleNames() {
    // The count is one past the last wanted value because values start at zero; without the + 1
    // psLeftTriangle would be missing.
    static const std::vector<std::string> names =
        EnumTexts(BaseModel::SeriesPointerStyleTypeInfo(), BaseModel::psLeftTriangle + 1);
    return names;
}

// ---- TChartSettingsPane

TChartSettingsPane::TChartSettingsPane(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    SetBounds(0, 0, 260, 110);
    chkVisible = Rtl::New<UiKit::TCheckBox>(this);
    chkVisible->SetName("chkVisible");
    chkVisible->SetParent(this);
    chkVisible->SetBounds(8, 6, 200, 22);
    chkVisible->SetCaption("Visible");
    auto* box = static_cast<QCheckBox*>(chkVisible->Widget());
    // Qt emits toggled for changes made by code as well as by the user, so SetChecked during a
    // refresh also lands in ControlChanged. The Refreshing test there keeps that from writing to
    // the setting.
    QObject::connect(box, &QCheckBox::toggled, box, [this](bool) { ControlChanged(); });
    // During this constructor the call reaches only this class's version. Each derived constructor
    // therefore repeats it once its own controls exist.
    EnableControls(false);
}

// There is no test for an unchanged setting: handing over the same one again refreshes the
// controls.
void TChartSettingsPane::SetSettingsBeingEdited(BaseStore::IAppProperty* settings) {
    FSettings = settings;
    refreshDisplay();
}

void TChartSettingsPane::refreshDisplay() {
    // A counter rather than a flag, so a refresh started inside another does not end the outer one
    // early. It is lowered on both ways out; left raised after an exception, it would make
    // ControlChanged ignore every later edit.
    ++FRefreshing;
    try {
        auto visible = Rtl::Supports<BaseModel::IChartColoredVisibleProperty>(FSettings);
        // A setting without the visibility interface shows an unchecked box, which EnableControls
        // also disables.
        chkVisible->SetChecked(visible && visible->GetVisible());
        EnableControls(bool(FSettings));
        DoRefreshDisplay();
    } catch (...) {
        --FRefreshing;
        throw;
    }
    --FRefreshing;
}

// Writes the values of all the pane's controls, not just the one that changed: visibility first,
// then the descendant's part through DoStoreSettings. The host is told last, so its handler finds
// the setting complete.
void TChartSettingsPane::ControlChanged() {
    if (Refreshing() || !FSettings) return;
    if (auto visible = Rtl::Supports<BaseModel::IChartColoredVisibleProperty>(FSettings))
        visible->SetVisible(chkVisible->Checked());
    DoStoreSettings();
    if (OnSettingsChanged) OnSettingsChanged(this);
}

void TChartSettingsPane::EnableControls(bool enabled) {
    // Visibility is tested apart from the other controls: a line setting without it can still have
    // its style and width edited.
    chkVisible->SetEnabled(enabled && Rtl::Supports<BaseModel::IChartColoredVisibleProperty>(FSettings));
}

// ---- TChartLineSettingsPane

TChartLineSettingsPane::TChartLineSettingsPane(Rtl::TComponent* owner) : TChartSettingsPane(owner) {
    lblStyle = NewLabel(this, "lblStyle", 34, "Style:");
    cbStyle = NewCombo(this, "cbStyle", 34, LineStyleNames());
    cbStyle->OnChange = [this](Rtl::TObject*) { ControlChanged(); };
    lblWidth = NewLabel(this, "lblWidth", 64, "Width:");
    seWidth = Rtl::New<UiKit::TSpinEdit>(this);
    seWidth->SetName("seWidth");
    seWidth->SetParent(this);
    seWidth->SetBounds(100, 64, 70, 26);
    // SetRange bounds the width to 1 through 10, and DoRefreshDisplay falls back to 1 when there
    // is no line.
    seWidth->SetRange(1, 10);
    seWidth->OnSpinned = [this](Rtl::TObject*) { ControlChanged(); };
    // A width typed in is taken when the field is left; leaving it unchanged changes nothing.
    seWidth->OnExit = [this](Rtl::TObject*) {
        if (Intf<BaseModel::IChartLineProperty> line = LineSettings(); line && line->GetWidth() != seWidth->Value())
            ControlChanged();
    };
    EnableControls(false);
}

// The interface is asked for on each call instead of being kept, so it cannot lag behind a newly
// set setting.
Intf<BaseModel::IChartLineProperty> TChartLineSettingsPane::LineSettings() {
    return Rtl::Supports<BaseModel::IChartLineProperty>(SettingsBeingEdited());
}

void TChartLineSettingsPane::DoRefreshDisplay() {
    TChartSettingsPane::DoRefreshDisplay();
    Intf<BaseModel::IChartLineProperty> line = LineSettings();
    // A style that is not offered, such as psClear, matches no entry and leaves the list without a
    // selection. DoStoreSettings then keeps the stored style.
    cbStyle->SetItemIndex(line ? cbStyle->IndexOfObject(line->GetStyle()) : -1);
    seWidth->SetValue(line ? line->GetWidth() : 1);
}

void TChartLineSettingsPane::DoStoreSettings() {
    TChartSettingsPane::DoStoreSettings();
    Intf<BaseModel::IChartLineProperty> line = LineSettings();
    if (!line) return;
    if (cbStyle->ItemIndex() >= 0) line->SetStyle(static_cast<std::int32_t>(cbStyle->Objects(cbStyle->ItemIndex())));
    line->SetWidth(seWidth->Value());
}

void TChartLineSettingsPane::EnableControls(bool enabled) {
    TChartSettingsPane::EnableControls(enabled);
    if (!cbStyle || !seWidth) return; // the base's constructor runs before the line's controls exist
    // A setting that is not a line disables both fields even when the pane as a whole is enabled.
    const bool line = enabled && LineSettings();
    cbStyle->SetEnabled(line);
    seWidth->SetEnabled(line);
}

// ---- TChartLineSettingsPaneEx

const std::vector<std::pair<std::string, std::int32_t>>& TChartLineSettingsPaneEx::Colors() {
    // Colours in the chart's order of bytes: blue, green, red from the high end.
    static const std::vector<std::pair<std::string, std::int32_t>> colors{
        {"Black", 0x000000}, {"Red", 0x0000FF},    {"Green", 0x008000}, {"Blue", 0xFF0000},
        {"Olive", 0x008080}, {"Purple", 0x800080}, {"Teal", 0x808000},  {"Gray", 0x808080},
    };
    return colors;
}

TChartLineSettingsPaneEx::TChartLineSettingsPaneEx(Rtl::TComponent* owner) : TChartLineSettingsPane(owner) {
    // Makes room for the third row, which runs from 94 to 120 and would not fit in the base pane's
    // height of 110.
    SetHeight(140);
    lblColor = NewLabel(this, "lblColor", 94, "Color:");
    cbColor = Rtl::New<TComboBox>(this);
    cbColor->SetName("cbColor");
    cbColor->SetParent(this);
    cbColor->SetBounds(100, 94, 150, 26);
    cbColor->OnChange = [this](Rtl::TObject*) { ControlChanged(); };
    EnableControls(false);
}

void TChartLineSettingsPaneEx::DoRefreshDisplay() {
    TChartLineSettingsPane::DoRefreshDisplay();
    // The list is rebuilt on each refresh so that a "Custom" entry added for an earlier setting
    // does not stay on offer for the next one.
    cbColor->Clear();
    for (const auto& c : Colors()) cbColor->AddItem(c.first, c.second);
    Intf<BaseModel::IChartLineProperty> line = LineSettings();
    if (!line) return;
    const std::int32_t color = line->GetColor();
    // For example 0x123456 is not among Colors, so it gets an entry of its own and is selected. A
    // later change of width then stores the same colour back instead of losing it.
    if (cbColor->IndexOfObject(color) < 0) cbColor->AddItem("Custom", color);
    cbColor->SetItemIndex(cbColor->IndexOfObject(color));
}

void TChartLineSettingsPaneEx::DoStoreSettings() {
    TChartLineSettingsPane::DoStoreSettings();
    Intf<BaseModel::IChartLineProperty> line = LineSettings();
    // Without a selection, as after a refresh with no line, the stored colour is left alone.
    if (line && cbColor->ItemIndex() >= 0)
        line->SetColor(static_cast<std::int32_t>(cbColor->Objects(cbColor->ItemIndex())));
}

void TChartLineSettingsPaneEx::EnableControls(bool enabled) {
    TChartLineSettingsPane::EnableControls(enabled);
    // The combo is tested because this can run before cbColor is made.
    if (cbColor) cbColor->SetEnabled(enabled && LineSettings());
}

// ---- TChartPointSettingsPane

TChartPointSettingsPane::TChartPointSettingsPane(Rtl::TComponent* owner) : TChartSettingsPane(owner) {
    lblPointStyle = NewLabel(this, "lblPointStyle", 34, "Point:");
    cbPointStyle = NewCombo(this, "cbPointStyle", 34, PointStyleNames());
    cbPointStyle->OnChange = [this](Rtl::TObject*) { ControlChanged(); };
    EnableControls(false);
}

Intf<BaseModel::IChartPointProperty> TChartPointSettingsPane::PointSettings() {
    return Rtl::Supports<BaseModel::IChartPointProperty>(SettingsBeingEdited());
}

void TChartPointSettingsPane::DoRefreshDisplay() {
    TChartSettingsPane::DoRefreshDisplay();
    Intf<BaseModel::IChartPointProperty> points = PointSettings();
    // No point setting, or a style past psLeftTriangle, leaves nothing selected, and
    // DoStoreSettings then writes no style.
    cbPointStyle->SetItemIndex(points ? cbPointStyle->IndexOfObject(points->GetPointStyle()) : -1);
}

void TChartPointSettingsPane::DoStoreSettings() {
    TChartSettingsPane::DoStoreSettings();
    Intf<BaseModel::IChartPointProperty> points = PointSettings();
    if (points && cbPointStyle->ItemIndex() >= 0)
        points->SetPointStyle(static_cast<std::int32_t>(cbPointStyle->Objects(cbPointStyle->ItemIndex())));
}

void TChartPointSettingsPane::EnableControls(bool enabled) {
    TChartSettingsPane::EnableControls(enabled);
    if (cbPointStyle) cbPointStyle->SetEnabled(enabled && PointSettings());
}

// ---- TChartBaseCUIPrefEditor

TChartBaseCUIPrefEditor::TChartBaseCUIPrefEditor(Rtl::TComponent* owner) : BaseViews::TChartBasePrefEditor(owner) {}

// Replaces the page's pane and frees the former one, so callers must not keep a pointer to it. Nil
// just removes the pane; setting the current pane again does nothing, which also keeps it from
// being freed while in use.
void TChartBaseCUIPrefEditor::SetSettingsPane(TChartSettingsPane* pane) {
    if (FPane == pane) return;
    if (FPane) FPane->Free();
    FPane = pane;
    if (!FPane) return;
    FPane->SetParent(this);
    FPane->SetAlign(UiKit::alClient);
    // This enables the pane as a whole by the page's right to edit. Which controls inside are
    // usable is decided separately by EnableControls, from the setting handed over next.
    FPane->SetEnabled(AllowEditing());
    FPane->SetSettingsBeingEdited(EditProperty().get());
}

void TChartBaseCUIPrefEditor::AllowEditingChanged() {
    BaseViews::TChartBasePrefEditor::AllowEditingChanged();
    if (FPane) FPane->SetEnabled(AllowEditing());
}

void TChartBaseCUIPrefEditor::EditPropertyChanged() {
    BaseViews::TChartBasePrefEditor::EditPropertyChanged();
    // Handing over the new property also refreshes the controls, so no separate refreshDisplay is
    // needed.
    if (FPane) FPane->SetSettingsBeingEdited(EditProperty().get());
}

void TChartBaseCUIPrefEditor::TransferFromObject() {
    BaseViews::TChartBasePrefEditor::TransferFromObject();
    // The property is the same here but its values may have changed, so the pane only reads them
    // again.
    if (FPane) FPane->refreshDisplay();
}

} // namespace BasePanes
