// The chart editor base with its axis-scale panes, and the fluorescence-history chart bar.

#include "app/basepanes/fChartBases.h"

#include "app/basepanes/bpControls.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/ZDdxFloatEdit.h"

#include <QCheckBox>

#include <algorithm>

namespace BasePanes {

using Rtl::Intf;

namespace {

// Gives the chart editor a pane for each axis in place of the base's scale fields, and offers a
// chart bar that picks the X axis of a fluorescence history chart. The base fields stay on the
// form, hidden, as the store of the scale: SetChart copies them into the panes, and closing with
// ModalResult 1 copies the panes back. SetChart also follows the chart's settings level and passes
// a change to doSettingsLevelChanged, while needProperty finds or makes a property on a level. In
// the bar, FSyncing keeps an axis shown on behalf of the chart from being sent back as a user's
// choice.
BaseViews::TZDFloatEdit* NewFloatEdit(Rtl::TComponent* owner, UiKit::TWinControl* parent, const std::string& name,
                                     int left, int top) {
    auto* e = Rtl::New<BaseViews::TZDFloatEdit>(owner);
    e->SetName(name);
    e->SetParent(parent);
    e->SetBounds(left, top, 80, 21);
    e->AllowNegativeValue = true;
    return e;
}

UiKit::TLabel* NewLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const std::string& caption, int left,
                        int top) {
    auto* l = Rtl::New<UiKit::TLabel>(owner);
    l->SetParent(parent);
    l->SetBounds(left, top, 60, 16);
    l->SetCaption(caption);
    return l;
}

} // namespace

// ---- TZDAxisScalePane

TZDAxisScalePane::TZDAxisScalePane(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    SetBounds(0, 0, 290, 112);
    gbScale = Rtl::New<UiKit::TGroupBox>(this);
    gbScale->SetName("gbScale");
    gbScale->SetParent(this);
    gbScale->SetAlign(UiKit::alClient);
    chkAutomatic = Rtl::New<UiKit::TCheckBox>(this);
    chkAutomatic->SetName("chkAutomatic");
    chkAutomatic->SetParent(gbScale);
    chkAutomatic->SetBounds(8, 20, 120, 20);
    chkAutomatic->SetCaption("Automatic");
    NewLabel(this, gbScale, "Minimum", 8, 48);
    editMin = NewFloatEdit(this, gbScale, "editMin", 8, 66);
    NewLabel(this, gbScale, "Maximum", 96, 48);
    editMax = NewFloatEdit(this, gbScale, "editMax", 96, 66);
    NewLabel(this, gbScale, "Increment", 184, 48);
    editInc = NewFloatEdit(this, gbScale, "editInc", 184, 66);
    // Minimum and maximum may be negative; an increment may not, so the default of NewFloatEdit is
    // taken back here.
    editInc->AllowNegativeValue = false;
    auto* box = static_cast<QCheckBox*>(chkAutomatic->Widget());
    // Unlike clicked, toggled is also sent when code changes the mark, so the edits follow
    // SetChecked as well as the user.
    QObject::connect(box, &QCheckBox::toggled, box, [this](bool) { AutomaticChanged(); });
}

// The group box draws the visible heading, so the caption has to reach it too.
void TZDAxisScalePane::SetCaption(const std::string& value) {
    UiKit::TFrame::SetCaption(value);
    gbScale->SetCaption(value);
}

// The edits are only disabled under Automatic; their numbers stay and can be used again when the
// mark is removed.
void TZDAxisScalePane::AutomaticChanged() {
    const bool manual = !chkAutomatic->Checked();
    for (BaseViews::TZDFloatEdit* e : {editMin, editMax, editInc}) e->SetEnabled(manual);
}

// ---- TZDBaseChartEditor

TZDBaseChartEditor::TZDBaseChartEditor(Rtl::TComponent* owner) : BaseViews::TBaseChartEditor(owner) {
    SetCaption("Chart Preferences");
    casX = Rtl::New<TZDAxisScalePane>(this);
    casX->SetName("casX");
    casX->SetCaption("X Axis");
    casY = Rtl::New<TZDAxisScalePane>(this);
    casY->SetName("casY");
    casY->SetCaption("Y Axis");
    HideBaseScaleFields();
    // The panes take the place of the hidden fields, starting at the top of the X axis' Automatic
    // box. If that is at 40, casY runs from 156 to 268, the buttons go to 276 and the client area
    // ends at 312.
    const int top = XScale.Automatic->Top();
    casX->SetParent(this);
    casX->SetBounds(4, top, 292, 112);
    casY->SetParent(this);
    casY->SetBounds(4, top + 116, 292, 112);
    // The dialog's buttons go below the panes, which are taller than the fields they replace.
    const int buttonsTop = casY->Top() + casY->Height() + 8;
    // Only buttons placed directly on the form are moved; controls inside the panes are not among
    // these children.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* button = dynamic_cast<UiKit::TButton*>(Controls(i))) button->SetTop(buttonsTop);
    SetClientSize(ClientWidth(), buttonsTop + 36);
    pnlChartTypePlaceholder = Rtl::New<UiKit::TPanel>(this);
    pnlChartTypePlaceholder->SetName("pnlChartTypePlaceholder");
    pnlChartTypePlaceholder->SetParent(this);
    // Lies just right of the client area, out of sight, until ShowChartTypePane widens the form.
    // ClientWidth and ClientHeight are read after the resize above, so this has to follow it.
    pnlChartTypePlaceholder->SetBounds(ClientWidth() + 4, 8, 320, ClientHeight() - 52);
    pnlChartTypePlaceholder->SetVisible(false);
    // The scale fields the editor applies are given the panes' values when it closes with OK.
    OnCloseQuery = [this](bool&) {
        // The bool is left alone, so this handler does not hold up closing. Any other result
        // leaves the base fields as they were. Assigning another handler to OnCloseQuery would
        // drop this step, and the panes' values with it.
        if (ModalResult == 1) StoreScalePanes();
    };
}

void TZDBaseChartEditor::ShowChartTypePane(UiKit::TControl* pane) {
    // As wide and as high as the pane is made, at the least.
    pnlChartTypePlaceholder->SetWidth(std::max(pnlChartTypePlaceholder->Width(), pane->Width()));
    // Sizes only grow, so a small pane does not shrink the form. With a client width of 300 the
    // placeholder starts at 304; a pane 400 wide widens it to 400 and the client area to 304 + 400
    // + 8 = 712.
    pnlChartTypePlaceholder->SetHeight(std::max(pnlChartTypePlaceholder->Height(), pane->Height()));
    SetClientSize(std::max(ClientWidth(), pnlChartTypePlaceholder->Left() + pnlChartTypePlaceholder->Width() + 8),
                  std::max(ClientHeight(), pnlChartTypePlaceholder->Top() + pnlChartTypePlaceholder->Height() + 8));
    pnlChartTypePlaceholder->SetVisible(true);
    // Put in last, because alClient makes the pane take the placeholder's size, and its own width
    // and height were needed above.
    pane->SetParent(pnlChartTypePlaceholder);
    pane->SetAlign(UiKit::alClient);
}

// The fields are hidden and not freed, because LoadScalePanes and StoreScalePanes still read and
// write them.
void TZDBaseChartEditor::HideBaseScaleFields() {
    for (const TScaleFields* f : {&XScale, &YScale})
        for (UiKit::TControl* c : {static_cast<UiKit::TControl*>(f->Automatic), static_cast<UiKit::TControl*>(f->Minimum),
                                   static_cast<UiKit::TControl*>(f->Maximum)})
            c->SetVisible(false);
}

// The base runs first, so that LoadScalePanes copies the fields as it leaves them for this chart.
// The settings level is the chart's own property or, when it has none, its container's; without a
// chart it is null.
void TZDBaseChartEditor::SetChart(Rtl::TObject* chart) {
    BaseViews::TBaseChartEditor::SetChart(chart);
    LoadScalePanes();
    Intf<BaseViews::IZDDesignedChart> designed = chart ? chart->GetInterface<BaseViews::IZDDesignedChart>() : nullptr;
    Intf<BaseStore::IAppProperty> level = designed ? designed->GetAppProperty() : nullptr;
    if (!level)
        if (auto has = Rtl::Supports<BaseViews::IEMHasAppProperty>(designed)) level = has->GetContainerProperty();
    if (level.get() == FSettingsLevel.get()) return;
    // The old level is held here and the field is replaced before the call, so an override already
    // sees the new level in FSettingsLevel while the old one is still alive. Setting a chart of
    // the same level sends no notice.
    Intf<BaseStore::IAppProperty> old = FSettingsLevel;
    FSettingsLevel = level;
    doSettingsLevelChanged(old.get(), level.get());
}

// Returns the property found on the level, or else makes one of class cls and adds it. A null cls
// makes this a pure lookup. The result is null when there is no level, no child list or no object
// that fits iid, and in these cases nothing is added.
Intf<BaseStore::IAppProperty> TZDBaseChartEditor::needProperty(BaseStore::IAppProperty* level, const Rtl::TGUID& iid,
                                                               Rtl::TClass cls) {
    if (!level) return nullptr;
    if (Intf<BaseStore::IAppProperty> found = level->FindProperty("", iid)) return found;
    Intf<BaseStore::IAppProperties> children = level->GetProperties();
    if (!cls || !children) return nullptr;
    // Made through the model service when it runs, so that the new property takes part in its change notices.
    Intf<BaseStore::IEMRoot> owner = Rtl::Supports<BaseStore::IEMRoot>(Intf<BaseStore::IAppProperty>(level));
    Intf<Rtl::IInterface> made;
    // Without a loaded model the object is made directly from its class, which works only for
    // classes derived from TEMRoot.
    if (BaseModel::intDUDuvModelSvc::ExpModelIsLoaded())
        made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(cls, owner.get(), "");
    else if (auto* root = dynamic_cast<BaseModel::TEMRoot*>(cls->Create()))
        made = Intf<BaseStore::IEMRoot>(root->AsEMRoot());
    Intf<BaseStore::IAppProperty> property = Rtl::Supports<BaseStore::IAppProperty>(made);
    void* asked = nullptr;
    if (!property || made->QueryInterface(iid, &asked) != Rtl::S_OK) return nullptr;
    // The query served only as a test that the object supports iid, but it added a reference,
    // which is given back here. The object lives on through made and property.
    static_cast<Rtl::IInterface*>(asked)->_Release();
    children->Add(property.get(), false);
    return property;
}

void TZDBaseChartEditor::LoadScalePanes() {
    for (auto [fields, pane] : {std::pair{&XScale, casX}, std::pair{&YScale, casY}}) {
        pane->chkAutomatic->SetChecked(fields->Automatic->Checked());
        double v = 0;
        // A text that is not a number, such as an empty one, is shown as 0.
        pane->editMin->SetValue(Rtl::TryStrToFloat(fields->Minimum->Text(), v) ? v : 0);
        pane->editMax->SetValue(Rtl::TryStrToFloat(fields->Maximum->Text(), v) ? v : 0);
        // Called directly because toggled is not sent when the mark already had this state, and
        // the edits would then keep their earlier enabled state.
        pane->AutomaticChanged();
    }
}

// The mirror of LoadScalePanes. Minimum and maximum are written back even when Automatic is
// checked.
void TZDBaseChartEditor::StoreScalePanes() {
    for (auto [fields, pane] : {std::pair{&XScale, casX}, std::pair{&YScale, casY}}) {
        fields->Automatic->SetChecked(pane->chkAutomatic->Checked());
        fields->Minimum->SetText(Rtl::FloatToStr(pane->editMin->Value()));
        fields->Maximum->SetText(Rtl::FloatToStr(pane->editMax->Value()));
    }
}

// ---- TFluorHistChartBar

TFluorHistChartBar::TFluorHistChartBar(Rtl::TComponent* owner) : BaseViews::TZDChartBarFrame(owner) {
    SetBounds(0, 0, 400, 30);
    lblXAxis = Rtl::New<UiKit::TLabel>(this);
    lblXAxis->SetName("lblXAxis");
    lblXAxis->SetParent(this);
    lblXAxis->SetBounds(4, 7, 48, 16);
    lblXAxis->SetCaption("X axis");
    cbXAxis = Rtl::New<TComboBox>(this);
    cbXAxis->SetName("cbXAxis");
    cbXAxis->SetParent(this);
    cbXAxis->SetBounds(56, 3, 150, 24);
    // Each item carries its axis value as its object, so the choice is found and read back by
    // value and does not depend on the item's position.
    for (int a = BaseViews::fhxCycles; a <= BaseViews::fhxTemperature; ++a)
        cbXAxis->AddItem(BaseViews::FluorHxAxisCaptions[a], a);
    cbXAxis->OnChange = [this](Rtl::TObject*) { AxisChosen(); };
    lblChannel = Rtl::New<UiKit::TLabel>(this);
    lblChannel->SetName("lblChannel");
    lblChannel->SetParent(this);
    lblChannel->SetBounds(216, 7, 180, 16);
}

// Null when there is no chart, when the chart has no active link, or when the link's settings are
// of another kind; callers have to check.
Intf<BaseViews::IFluorHistSettings> TFluorHistChartBar::Settings() {
    Intf<BaseViews::IZDDesignedChart> chart = GetChartImpl();
    Intf<BaseViews::IDesignerLink> link = chart ? chart->GetActiveLink() : nullptr;
    return link ? Rtl::Supports<BaseViews::IFluorHistSettings>(link->GetSettings()) : nullptr;
}

// When the new chart has no such settings, the combo box keeps showing the axis it had.
void TFluorHistChartBar::ChartChanged() {
    BaseViews::TZDChartBarFrame::ChartChanged();
    if (Intf<BaseViews::IFluorHistSettings> settings = Settings()) {
        FSyncing = true;
        cbXAxis->SetItemIndex(cbXAxis->IndexOfObject(settings->GetAxisType()));
        FSyncing = false;
    }
}

// The change comes from the settings, so it is only shown. FSyncing stops AxisChosen from setting
// the same axis on them again.
void TFluorHistChartBar::AxisTypeChanged(BaseViews::TFluorHxAxis, BaseViews::TFluorHxAxis newValue) {
    FSyncing = true;
    cbXAxis->SetItemIndex(cbXAxis->IndexOfObject(newValue));
    FSyncing = false;
}

void TFluorHistChartBar::AxisChosen() {
    if (FSyncing) return;
    const int i = cbXAxis->ItemIndex();
    // With no item chosen there is no object to read an axis from.
    if (i < 0) return;
    if (Intf<BaseViews::IFluorHistSettings> settings = Settings())
        settings->SetAxisType(static_cast<BaseViews::TFluorHxAxis>(cbXAxis->Objects(i)));
}

// A null ratio clears the label, so the channel shown before does not linger.
void TFluorHistChartBar::ChannelRatioChanged(BaseModel::IChannelRatio* ratio, bool flag) {
    BaseViews::TZDChartBarFrame::ChannelRatioChanged(ratio, flag);
    lblChannel->SetCaption(ratio ? "Channel: " + ratio->AsString() : std::string());
}

namespace {
// Chart designers make their bar by class name while the package is loaded.
struct TChartBarRegistrar {
    TChartBarRegistrar() { UiKit::RegisterComponentClass(UiKit::ComponentClass<TFluorHistChartBar>()); }
    ~TChartBarRegistrar() { UiKit::UnregisterComponentClass(UiKit::ComponentClass<TFluorHistChartBar>()); }
};
// Nothing refers to this object; it exists for its constructor and destructor, which run when the
// package's static objects are set up and taken down.
const TChartBarRegistrar ChartBarRegistrar;
} // namespace

} // namespace BasePanes
