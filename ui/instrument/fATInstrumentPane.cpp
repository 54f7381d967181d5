/*
 * Builds a pane with two tool bars, one for the I/O port and connect button and one for three
 * read-only instrument fields. The constructor creates the controls and registers the button as a
 * client of the inherited connect action, so each idle update copies that action's state to the
 * button and refreshes the read-only fields. Initialize fills the port list and works out whether
 * the name may be edited. DoTransferFromObject brings the name and the instrument's details in
 * from the edited object. The controls must exist before these run, as the methods use the
 * pointers without a check.
 */
#include "ui/instrument/fATInstrumentPane.h"

#include "persistence/intZDSecurityMgr.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/viewkit/CUIControls.h"

#include <QAbstractButton>

#include <string>

namespace DevicePanes {

using DeviceModel::intZDInstrument::IInstrumentManager;
using Rtl::Intf;

namespace {

// The size means a width for side panels and a height otherwise, because the alignment governs the
// other dimension.
UiKit::TPanel* Panel(Rtl::TComponent* owner, UiKit::TWinControl* parent, UiKit::TAlign align, int size,
                     const char* name) {
    auto* panel = Rtl::New<UiKit::TPanel>(owner);
    panel->SetName(name);
    panel->SetParent(parent);
    if (align == UiKit::alLeft || align == UiKit::alRight)
        panel->SetWidth(size);
    else
        panel->SetHeight(size);
    panel->SetAlign(align);
    return panel;
}

// A caption and its field, side by side from the left of the bar.
template <class T>
T* Field(Rtl::TComponent* owner, UiKit::TPanel* bar, int& left, const char* caption, int width,
         const char* name, bool visible = true) {
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetParent(bar);
    label->SetCaption(caption);
    // The label width is estimated at 7 pixels per byte plus 8, so the ten characters of " I/O
    // Port " give 78. Starting from 4, the field then begins at 4 + 78 + 4 = 86 and, 130 wide,
    // ends at 216, within the 230 of Panel7.
    label->SetBounds(left, 8, 7 * static_cast<int>(std::string(caption).size()) + 8, 18);
    left += label->Width() + 4;
    T* field = Rtl::New<T>(owner);
    field->SetName(name);
    field->SetParent(bar);
    field->SetBounds(left, 4, width, 24);
    label->SetFocusControl(field);
    // The caller's offset moves on by the field and a gap of 12, so calls in sequence lay fields
    // out in order, hidden ones included.
    left += width + 12;
    label->SetVisible(visible);
    field->SetVisible(visible);
    return field;
}

} // namespace

TATInstrumentPane::TATInstrumentPane(Rtl::TComponent* owner) : TInstrumentPane(owner) {
    AdvPanel2 = Panel(this, pnlBody, UiKit::alTop, 72, "AdvPanel2");
    ToolBar = Panel(this, AdvPanel2, UiKit::alTop, 34, "ToolBar");
    ToolBar2 = Panel(this, AdvPanel2, UiKit::alTop, 34, "ToolBar2");
    int left = 4;
    // Hidden but still created: GetInstrumentName and SetInstrumentName keep the name in this
    // editor's text.
    dedInstrumentName =
        Field<UiKit::TEdit>(this, ToolBar, left, "Instrument Name", 160, "dedInstrumentName", false);
    dedIP = Field<UiKit::TEdit>(this, ToolBar, left, "IP Address", 110, "dedIP", false);
    left = 4;
    Panel7 = Panel(this, ToolBar, UiKit::alLeft, 230, "Panel7");
    int portLeft = 4;
    dpeIOPorts = Field<ViewKit::TCUIComboBox>(this, Panel7, portLeft, " I/O Port ", 130, "dpeIOPorts");
    tbnConnect = Rtl::New<UiKit::TButton>(this);
    tbnConnect->SetName("tbnConnect");
    tbnConnect->SetParent(ToolBar);
    tbnConnect->SetCaption("&Connect");
    tbnConnect->Widget()->setToolTip("Toggle the connection to the instrument");
    tbnConnect->SetBounds(240, 4, 90, 26);
    // Qt ignores setChecked on a button that is not checkable, so without this the idle update
    // below could not show the connected state.
    if (auto* button = qobject_cast<QAbstractButton*>(tbnConnect->Widget())) button->setCheckable(true);
    tbnConnect->OnClick = [this](Rtl::TObject* sender) { actInstConnectExecute(sender); };
    // The button shows the connect action's state after each idle update.
    actInstConnect->AddClient(tbnConnect, [this] {
        tbnConnect->SetEnabled(actInstConnect->Enabled);
        if (auto* button = qobject_cast<QAbstractButton*>(tbnConnect->Widget()))
            button->setChecked(actInstConnect->Checked);
        ShowInstrumentFields();
    });
    left = 4;
    txtId = Field<UiKit::TEdit>(this, ToolBar2, left, "Instrument Id", 100, "txtId");
    txtVersion = Field<UiKit::TEdit>(this, ToolBar2, left, "Instrument Version", 80, "txtVersion");
    txtLast = Field<UiKit::TEdit>(this, ToolBar2, left, "Last Connected Computer", 120, "txtLast");
    for (UiKit::TEdit* edit : {txtId, txtVersion, txtLast})
        edit->SetReadOnly(true);
    btnUnknown = Rtl::New<UiKit::TButton>(this);
    btnUnknown->SetName("btnUnknown");
    btnUnknown->SetParent(ToolBar2);
    btnUnknown->SetBounds(left, 4, 26, 26);
    btnUnknown->SetEnabled(false);
}

void TATInstrumentPane::Initialize() {
    Rtl::TOwned<Rtl::TStringList> ports = Rtl::NewOwned<Rtl::TStringList>();
    // Without a manager the list stays empty, and the combo box ends up with no ports.
    if (Intf<IInstrumentManager> manager = Manager()) manager->GetComputer()->GetIOPortList(ports.get());
    // Cleared first, so a second Initialize does not list each port twice.
    dpeIOPorts->Clear();
    for (int i = 0; i < ports->Count(); ++i)
        dpeIOPorts->AddItem(ports->Strings(i));
    SetNameState();
    TInstrumentPane::Initialize();
}

void TATInstrumentPane::DoTransferFromObject() {
    TInstrumentPane::DoTransferFromObject();
    if (Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(GetEMRoot()))
        SetInstrumentName(named->GetName());
    ShowInstrumentFields();
}

void TATInstrumentPane::ShowInstrumentFields() {
    Intf<DeviceModel::intZDInstrument::IEMInstrument> instrument = GetInstrument();
    // This runs at each idle update, so a text is written only when it differs from the one shown.
    const auto show = [](UiKit::TEdit* edit, const std::string& text) {
        if (edit->Text() != text) edit->SetText(text);
    };
    // With no instrument the three fields are emptied, so details of an earlier one do not linger.
    show(txtId, instrument ? instrument->GetId() : std::string());
    show(txtVersion, instrument ? instrument->GetInstrumentVersion() : std::string());
    show(txtLast, instrument ? instrument->GetLastConnectedComputer() : std::string());
}

std::string TATInstrumentPane::GetInstrumentName() {
    return dedInstrumentName->Text();
}

void TATInstrumentPane::SetInstrumentName(const std::string& value) {
    dedInstrumentName->SetText(value);
}

void TATInstrumentPane::SetNameState() {
    // Renaming stays off unless the application, its security manager and a persistent root object
    // are all present and the manager agrees.
    bool canRename = false;
    if (Intf<BaseViews::IEMApplication> app = GetExpApp())
        if (Intf<BaseStore::ISecurityMgr> security = app->GetSecurityMgr())
            if (Intf<BaseStore::IBasePersistenceCapable> pc =
                    Rtl::Supports<BaseStore::IBasePersistenceCapable>(GetEMRoot()))
                canRename = security->CanRename(pc.get());
    dedInstrumentName->SetEnabled(canRename && !ReadOnly());
}

void TATInstrumentPane::EvaluateAccessRights() {
    TInstrumentPane::EvaluateAccessRights();
    // The name editor is left out here because its state also depends on the rename right, which
    // SetNameState checks.
    dedIP->SetEnabled(!ReadOnly());
    dpeIOPorts->SetEnabled(!ReadOnly());
}

void TATInstrumentPane::SetIsRunningSelfTest(bool value) {
    if (FIsRunningSelfTest != value) FIsRunningSelfTest = value;
}

// Constructed during static initialisation for the effect of its constructor; nothing here refers
// to it by name.
const Rtl::TClassRegistrar RegisterATInstrumentPane(TATInstrumentPane::StaticClass());

} // namespace DevicePanes
