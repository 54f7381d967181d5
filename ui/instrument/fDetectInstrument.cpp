/*
 * Lets the user search the computer's ports for instruments, decide what to do when another
 * instrument than the selected one answers, and delete known instruments. The search dialog has a
 * method page, whose Next button probes the ports through the instrument manager, and a results
 * page listing what answered. Beside the visible lines it keeps an item per line, null where the
 * line may not be chosen, and the two must stay in step. The dialogs for searching and for a
 * differing instrument run modally from static Execute functions, which a static object installs
 * as DeviceViews hooks. The known-instruments dialog works on the computer given to SetComputer.
 */
#include "ui/instrument/fDetectInstrument.h"

#include "platform/core/Format.h"
#include "platform/rtl/Forms.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/instrument/fFirmwareLoader.h"
#include "ui/instrument/fInstrumentPane.h"
#include "ui/instrument/views/impStdInstrumentFinder.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QListWidget>

#include <exception>
#include <stdexcept>

namespace DevicePanes {

using namespace DeviceModel::intZDInstrument;
using Rtl::Intf;

namespace {

// Both wizard pages are made with this and fill the same client area, so ShowPage has to hide one
// when it shows the other.
UiKit::TPanel* Panel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name) {
    auto* panel = Rtl::New<UiKit::TPanel>(owner);
    panel->SetName(name);
    panel->SetParent(parent);
    panel->SetAlign(UiKit::alClient);
    return panel;
}

template <class T>
T* Put(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const std::string& caption,
       int left, int top, int width, int height) {
    T* control = Rtl::New<T>(owner);
    control->SetName(name);
    control->SetParent(parent);
    // This is a run-time test, so SetCaption must exist for each T used, even where the caption
    // passed is empty.
    if (!caption.empty()) control->SetCaption(caption);
    control->SetBounds(left, top, width, height);
    return control;
}

void FixedPitch(UiKit::TControl* control) {
    control->Widget()->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

Intf<BaseStore::IEMNamedObject> Named(Rtl::IInterface* object) {
    return Rtl::Supports<BaseStore::IEMNamedObject>(Intf<Rtl::IInterface>(object));
}

// The computer's port names in port order.
std::vector<std::string> PortNames() {
    std::vector<std::string> names;
    Intf<IInstrumentManager> manager = InstrumentManager();
    Intf<IEMComputer> computer = manager ? manager->GetComputer() : nullptr;
    // Without a manager or a computer the loop does not start and the result is empty, which
    // FormCreate answers by switching to automatic detection. Null ports are skipped, so a place
    // in the result need not equal the port's index.
    for (int i = 0; computer && i < computer->GetIOPortCount(); ++i)
        if (Intf<DeviceModel::IIOPort> port = computer->GetIOPorts(i)) names.push_back(port->GetName());
    return names;
}

} // namespace

// ---- TdlgDetectInstrument

TdlgDetectInstrument::TdlgDetectInstrument(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) {
    SetName("dlgDetectInstrument");
    SetCaption("Discover Instruments");
    SetClientSize(460, 280);
    // The wizard's own buttons stand on its pages.
    pnlDlgBottom->SetVisible(false);
    tbsMethod = Panel(this, this, "tbsMethod");
    tbsResults = Panel(this, this, "tbsResults");
    grpBox = Put<UiKit::TPanel>(this, tbsMethod, "grpBox", "", 12, 12, 436, 200);
    lblGroup = Put<UiKit::TLabel>(this, grpBox, "lblGroup", "", 8, 4, 420, 18);
    rdoPort = Put<TRadioButton>(this, grpBox, "rdoPort", "Find on selected com port", 16, 36, 300, 22);
    lblPort = Put<UiKit::TLabel>(this, grpBox, "lblPort", "Com Port", 40, 68, 70, 18);
    cmbPort = Put<ViewKit::TCUIComboBox>(this, grpBox, "cmbPort", "", 116, 64, 200, 26);
    FixedPitch(cmbPort);
    lblPort->SetFocusControl(cmbPort);
    rdoAuto = Put<TRadioButton>(this, grpBox, "rdoAuto", "Auto - Detect", 16, 104, 300, 22);
    // Checked before the click handler is attached, so the handler cannot run during construction.
    rdoPort->SetChecked(true);
    rdoPort->OnClick = [this](Rtl::TObject*) {
        lblPort->SetEnabled(true);
        cmbPort->SetEnabled(true);
    };
    rdoAuto->OnClick = [this](Rtl::TObject*) {
        lblPort->SetEnabled(false);
        cmbPort->SetEnabled(false);
    };
    btnCancelMethod = Put<UiKit::TButton>(this, tbsMethod, "btnCancelMethod", "Cancel", 276, 228, 80, 28);
    btnCancelMethod->OnClick = [this](Rtl::TObject*) { SetModalResult(BasePanes::mrCancel); };
    btnDetect = Put<UiKit::TButton>(this, tbsMethod, "btnDetect", "Next >>", 364, 228, 84, 28);
    btnDetect->OnClick = [this](Rtl::TObject*) { btnDetectClick(); };
    lblResults = Put<UiKit::TLabel>(this, tbsResults, "lblResults", "Results", 12, 8, 436, 18);
    lbxResults = Put<UiKit::TListBox>(this, tbsResults, "lbxResults", "", 12, 30, 436, 186);
    FixedPitch(lbxResults);
    // Qt emits currentRowChanged for changes made by code as well as by the user, so UpdateFinish
    // can run while the list is still being filled.
    if (auto* list = qobject_cast<QListWidget*>(lbxResults->Widget()))
        QObject::connect(list, &QListWidget::currentRowChanged, [this](int) { UpdateFinish(); });
    btnCancelResults = Put<UiKit::TButton>(this, tbsResults, "btnCancelResults", "Cancel", 188, 228, 80, 28);
    btnCancelResults->OnClick = [this](Rtl::TObject*) { SetModalResult(BasePanes::mrCancel); };
    btnBack = Put<UiKit::TButton>(this, tbsResults, "btnBack", "<< Back", 276, 228, 80, 28);
    btnBack->OnClick = [this](Rtl::TObject*) { btnBackClick(); };
    btnFinish = Put<UiKit::TButton>(this, tbsResults, "btnFinish", "Finish", 364, 228, 84, 28);
    btnFinish->SetEnabled(false);
    btnFinish->OnClick = [this](Rtl::TObject*) { btnFinishClick(); };
}

// The reference passed as known is both input and output: mode 1 searches for that instrument, and
// it is replaced only when the user ends with Finish. The dialog is freed on return.
bool TdlgDetectInstrument::Execute(const std::string& caption, const std::string& groupCaption,
                                   BaseRuntime::IQblDispatcherThread* dispatcher, std::int32_t mode,
                                   Intf<IEMKnownInstrument>& known, const TInstrumentSubClassArray& filter,
                                   const std::string& portName) {
    Rtl::TOwned<TdlgDetectInstrument> dlg = Rtl::NewOwned<TdlgDetectInstrument>(nullptr);
    dlg->SetCaption(caption);
    dlg->lblGroup->SetCaption(groupCaption);
    dlg->FDispatcher = dispatcher;
    dlg->FMode = mode;
    dlg->FKnownInstrument = known;
    dlg->FSubClassFilter = filter;
    dlg->FPortName = portName;
    // Both steps are called by hand once the fields are set. FormCreate fills the port list, and
    // FormShow then selects in it, using FPortName.
    dlg->FormCreate();
    dlg->FormShow();
    CentreOnMainForm(dlg.get());
    dlg->ShowModal();
    if (dlg->FResult) known = dlg->FKnownInstrument;
    return dlg->FResult;
}

void TdlgDetectInstrument::ShowPage(bool results) {
    tbsMethod->SetVisible(!results);
    tbsResults->SetVisible(results);
}

void TdlgDetectInstrument::FormCreate() {
    FResult = false;
    FItems.clear();
    cmbPort->Clear();
    const std::vector<std::string> ports = PortNames();
    // With no ports the single-port choice is disabled and automatic detection checked. The label
    // and the combo are disabled here directly, without counting on SetChecked to run the click
    // handler.
    if (ports.empty()) {
        rdoPort->SetEnabled(false);
        lblPort->SetEnabled(false);
        cmbPort->SetEnabled(false);
        rdoAuto->SetChecked(true);
    } else {
        for (const std::string& p : ports)
            cmbPort->AddItem(p);
        cmbPort->SetItemIndex(0);
    }
    ShowPage(false);
}

void TdlgDetectInstrument::SelectPort(const std::string& name) {
    const int index = cmbPort->IndexOf(name);
    // An unknown name falls back to the first port, so the combo must not be empty; FormShow
    // checks that first.
    cmbPort->SetItemIndex(index < 0 ? 0 : index);
}

void TdlgDetectInstrument::FormShow() {
    if (cmbPort->ItemCount() == 0) return;
    // The caller's port has priority. Only without one is the port of the computer's active known
    // instrument preselected, and without that the first port from FormCreate stays.
    if (!FPortName.empty()) {
        SelectPort(FPortName);
    } else if (Intf<IInstrumentManager> manager = InstrumentManager()) {
        if (Intf<IEMKnownInstrument> active = manager->GetComputer()->GetActiveKnownInstrument())
            SelectPort(active->GetIOPortName());
    }
}

bool TdlgDetectInstrument::DetectOn(const std::string& port, std::string& id,
                                    Intf<IEMInstrumentSubClass>& subClass) {
    // The results are cleared first because btnDetectClick reuses the same variables for each
    // port, and an ID from an earlier port must not outlive a failed probe.
    id.clear();
    subClass = nullptr;
    Intf<IInstrumentManager> manager = InstrumentManager();
    return manager &&
           manager->DetectInstrumentOnPort(port, nullptr, FDispatcher.get(), iacAccept, subClass, id);
}

void TdlgDetectInstrument::btnDetectClick() {
    UiKit::TBusyCursor busy;
    // Items and lines are emptied together, since a line number is used as an index into FItems.
    FItems.clear();
    lbxResults->SetItems({});
    try {
        std::string id;
        Intf<IEMInstrumentSubClass> subClass;
        const bool byPort = rdoPort->Checked();
        // One port from the combo or all port names, so the loops below serve both methods. The
        // combo's text can be empty, which is why they skip empty names.
        const std::vector<std::string> ports =
            byPort ? std::vector<std::string>{cmbPort->Text()} : PortNames();
        // Mode 1 looks for one given instrument and stops at the first port that answers with its
        // ID. If the second of three ports matches, the third is not probed. Another instrument's
        // answer is passed over, and without FKnownInstrument nothing matches.
        if (FMode == 1) {
            for (const std::string& port : ports) {
                if (port.empty()) continue;
                if (DetectOn(port, id, subClass) && FKnownInstrument && id == FKnownInstrument->GetID()) {
                    AddInstrumentToList(FKnownInstrument.get());
                    break;
                }
            }
            lblResults->SetCaption(FItems.empty() ? "Unable to find the instrument" : "Found Instrument!");
        } else {
            // In the other modes each port is probed, and each instrument that answers gets a
            // line.
            for (const std::string& port : ports)
                if (!port.empty() && DetectOn(port, id, subClass))
                    AddDiscoveredInstrument(id, port, subClass.get());
            lblResults->SetCaption(FItems.empty() ? "Unable to find any instruments."
                                                  : "Select an instrument!");
        }
    } catch (...) {
        // The dialog stays on the method page; the error goes where every handler's errors go.
        ShowPage(false);
        // std::current_exception is valid here because the handler is still active. Lines added
        // before the error stay in the hidden list until the next search clears them.
        if (Rtl::TApplication* program = Rtl::Application())
            program->HandleException(this, std::current_exception());
        return;
    }
    ShowPage(true);
    if (!FItems.empty()) lbxResults->SetItemIndex(0);
    // Called directly as well, because an empty result need not cause a row change that would
    // update the button.
    UpdateFinish();
}

void TdlgDetectInstrument::AddDiscoveredInstrument(const std::string& id, const std::string& portName,
                                                   IEMInstrumentSubClass* subClass) {
    Intf<IInstrumentManager> manager = InstrumentManager();
    Intf<IEMKnownInstrument> known = manager ? manager->GetComputer()->AcquireKnownInstrument(id) : nullptr;
    // The exception reaches the handler in btnDetectClick, which ends the whole search, with the
    // remaining ports not probed.
    if (!known) throw std::logic_error("Unable to acquire known instrument!");
    // The port and the subclass are stored on the known instrument as soon as it is found, not on
    // Finish. They are set before the line is added because AddInstrumentToList reads both for its
    // text and the filter.
    known->SetIOPortName(portName);
    known->SetSubClass(subClass);
    Intf<BaseStore::IEMNamedObject> named = Named(known.get());
    std::string name = named ? named->GetName() : std::string();
    // The user is asked only while the instrument has no name of its own, that is, when the name
    // is empty or equal to the ID. Declining the question leaves the name as it was, and the
    // instrument is listed all the same.
    if (named && (name.empty() || name == known->GetID()))
        if (ViewKit::InputQuery("Please name the instrument", "Instrument Name", name)) named->SetName(name);
    AddInstrumentToList(known.get());
}

bool TdlgDetectInstrument::PassesFilter(IEMKnownInstrument* known) {
    // An empty filter accepts everything. With a filter, an instrument without a subclass is
    // refused.
    if (FSubClassFilter.empty()) return true;
    Intf<IEMInstrumentSubClass> subClass = known ? known->GetSubClass() : nullptr;
    if (!subClass) return false;
    // dynamic_cast to void* yields the address of the complete object, so two interface pointers
    // to one object compare equal even when the pointers themselves differ.
    for (const auto& s : FSubClassFilter)
        if (dynamic_cast<void*>(s.get()) == dynamic_cast<void*>(subClass.get())) return true;
    return false;
}

void TdlgDetectInstrument::AddInstrumentToList(IEMKnownInstrument* known) {
    // An instrument refused by the filter still gets a line, but with a null item, which makes the
    // line grey and not selectable for Finish. The item is added before the line, so a row change
    // during SetItems already finds it.
    FItems.emplace_back(PassesFilter(known) ? known : nullptr);
    Intf<IEMInstrumentSubClass> subClass = known->GetSubClass();
    std::vector<std::string> lines = lbxResults->Items();
    lines.push_back(NameOf(known) + "  Type: " + NameOf(subClass.get()) + "  ID: " + known->GetID() +
                    "  Port: " + known->GetIOPortName());
    // The whole text list is replaced below, so the selected row is remembered and set again.
    const int selected = lbxResults->ItemIndex();
    lbxResults->SetItems(lines);
    lbxResults->SetItemIndex(selected);
    // Comes after SetItems because the colour is set on the list widget's own items, and the new
    // line has none before that.
    RefreshLines();
}

void TdlgDetectInstrument::RefreshLines() {
    auto* list = qobject_cast<QListWidget*>(lbxResults->Widget());
    for (int i = 0; list && i < list->count(); ++i)
        if (LineIsGrey(i)) list->item(i)->setForeground(QBrush(QColor(Qt::gray)));
}

// Not the exact opposite of GetItemIsEnabled: a line outside the list, such as -1 for no
// selection, is neither grey nor enabled.
bool TdlgDetectInstrument::LineIsGrey(int line) {
    return line >= 0 && line < static_cast<int>(FItems.size()) && !FItems[static_cast<std::size_t>(line)];
}

bool TdlgDetectInstrument::GetItemIsEnabled() {
    const int line = lbxResults->ItemIndex();
    return line >= 0 && line < static_cast<int>(FItems.size()) && FItems[static_cast<std::size_t>(line)];
}

void TdlgDetectInstrument::UpdateFinish() {
    btnFinish->SetEnabled(GetItemIsEnabled());
}

void TdlgDetectInstrument::btnFinishClick() {
    // Tested again here, as the next line indexes FItems with the selected row and needs it to be
    // in range and not null.
    if (!GetItemIsEnabled()) return;
    FKnownInstrument = FItems[static_cast<std::size_t>(lbxResults->ItemIndex())];
    // Execute goes by this flag and not by the modal result, so closing the dialog in another way
    // counts as no choice.
    FResult = true;
    SetModalResult(BasePanes::mrOk);
}

void TdlgDetectInstrument::btnBackClick() {
    // The found items are kept; the next search clears them.
    ShowPage(false);
}

// ---- TdlgDifferentInstrument

TdlgDifferentInstrument::TdlgDifferentInstrument(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) {
    SetName("dlgDifferentInstrument");
    SetCaption("Different Instrument Detected");
    SetClientSize(460, 170);
    pnlDlgBottom->SetVisible(false);
    lblMsg = Put<UiKit::TLabel>(this, this, "lblMsg", "", 12, 12, 436, 100);
    // The property is set by name through Qt, which avoids a cast to the label's widget class.
    lblMsg->Widget()->setProperty("wordWrap", true);
    btnDetected = Put<UiKit::TButton>(this, this, "btnDetected", "", 12, 128, 150, 28);
    btnSelected = Put<UiKit::TButton>(this, this, "btnSelected", "", 170, 128, 190, 28);
    // The base's Cancel button stays in its hidden bar (the bar places it); this one closes with the choice
    // 0.
    btnCancelChoice = Put<UiKit::TButton>(this, this, "btnCancelChoice", "Cancel", 368, 128, 80, 28);
    btnCancelChoice->OnClick = [this](Rtl::TObject*) { SetModalResult(BasePanes::mrCancel); };
    // The choice is 1 for using the detected instrument and 2 for searching for the selected one.
    // It is stored before the modal result, since Execute returns it once ShowModal ends.
    btnDetected->OnClick = [this](Rtl::TObject*) {
        FChoice = 1;
        SetModalResult(BasePanes::mrOk);
    };
    btnSelected->OnClick = [this](Rtl::TObject*) {
        FChoice = 2;
        SetModalResult(BasePanes::mrOk);
    };
}

// Both instruments must be non-null, as their IDs are read without a test.
void TdlgDifferentInstrument::Prepare(IEMKnownInstrument* selected, IEMKnownInstrument* detected,
                                      std::int32_t channels) {
    FChoice = 0;
    Intf<IEMInstrumentSubClass> subClass = detected->GetSubClass();
    // A detected instrument without a subclass counts as having 0 channels.
    const std::int32_t detectedChannels = subClass ? subClass->GetChannels() : 0;
    // The channel count decides what is offered. For an experiment with 2 channels and a detected
    // instrument with 5, the button to use it is disabled, leaving the search or Cancel. With
    // equal counts all three choices are open.
    if (detectedChannels != channels) {
        lblMsg->SetCaption(
            Core::Format("The experiment is designed for %d channels but a %d channel instrument (%s) "
                         "was detected on port %s.",
                         {channels, detectedChannels, detected->GetID(), detected->GetIOPortName()}));
        btnDetected->SetEnabled(false);
    } else {
        lblMsg->SetCaption(
            Core::Format("The currently selected instrument is \"%s\" (%s), but \"%s\" (%s) was detected on "
                         "port %s.%s%sWhat do you "
                         "want to do?",
                         {NameOf(selected), selected->GetID(), NameOf(detected), detected->GetID(),
                          detected->GetIOPortName(), std::string("\r\n"), std::string("\r\n")}));
        btnDetected->SetEnabled(true);
    }
    btnDetected->SetCaption("Use " + detected->GetID());
    btnSelected->SetCaption("Search for " + selected->GetID());
}

std::int32_t TdlgDifferentInstrument::Execute(IEMKnownInstrument* selected, IEMKnownInstrument* detected,
                                              std::int32_t channels) {
    Rtl::TOwned<TdlgDifferentInstrument> dlg = Rtl::NewOwned<TdlgDifferentInstrument>(nullptr);
    dlg->Prepare(selected, detected, channels);
    CentreOnMainForm(dlg.get());
    dlg->ShowModal();
    // Still 0, as set by Prepare, unless one of the two choice buttons was clicked.
    return dlg->FChoice;
}

// ---- TdlgKnownIns

TdlgKnownIns::TdlgKnownIns(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) {
    SetName("dlgKnownIns");
    SetCaption("Dialog");
    SetClientSize(360, 260);
    pnlDlgBottom->SetVisible(false);
    lbxIns = Put<UiKit::TListBox>(this, this, "lbxIns", "", 8, 8, 344, 200);
    FixedPitch(lbxIns);
    actDelete = Rtl::New<UiKit::TAction>(this);
    actDelete->SetName("actDelete");
    actDelete->Caption = "Delete";
    actDelete->SetActionList(aclDialog);
    actDelete->OnExecute = [this](Rtl::TObject*) { actDeleteExecute(); };
    actDelete->OnUpdate = [this](Rtl::TObject*) { actDeleteUpdate(); };
    btnDelete = Put<UiKit::TButton>(this, this, "btnDelete", "Delete", 8, 220, 80, 28);
    btnDelete->OnClick = [this](Rtl::TObject*) { actDelete->Execute(); };
    // No computer is set yet, so this starts the button disabled.
    actDeleteUpdate();
}

void TdlgKnownIns::SetComputer(IEMComputer* value) {
    // Setting the same computer again does not reload the names, so the list and its selection
    // stay as they are.
    if (value == FComputer.get()) return;
    FComputer = value;
    std::vector<std::string> names;
    Intf<BaseStore::IEMList> known =
        FComputer ? Rtl::Supports<BaseStore::IEMList>(FComputer->GetKnownInstruments()) : nullptr;
    // Line i shows known instrument i, and actDeleteExecute relies on this order. A null computer
    // leaves the list empty.
    for (int i = 0; known && i < known->GetCount(); ++i)
        names.push_back(NameOf(known->GetItems(i).get()));
    lbxIns->SetItems(names);
    if (!names.empty()) lbxIns->SetItemIndex(0);
    actDeleteUpdate();
}

void TdlgKnownIns::actDeleteUpdate() {
    Intf<BaseStore::IEMList> known =
        FComputer ? Rtl::Supports<BaseStore::IEMList>(FComputer->GetKnownInstruments()) : nullptr;
    actDelete->Enabled = known && known->GetCount() > 0;
    // The button is not bound to the action, so its enabled state is copied here; its click goes
    // through the action's Execute.
    btnDelete->SetEnabled(actDelete->Enabled);
}

void TdlgKnownIns::actDeleteExecute() {
    Intf<BaseStore::IEMList> known =
        FComputer ? Rtl::Supports<BaseStore::IEMList>(FComputer->GetKnownInstruments()) : nullptr;
    const int line = lbxIns->ItemIndex();
    // The row is checked against the current count of known instruments, not the number of lines,
    // because it indexes that list next.
    if (!known || line < 0 || line >= known->GetCount()) return;
    // This reference keeps the object available for the question and for the removal.
    Intf<BaseStore::IEMRoot> item = known->GetItems(line);
    if (ViewKit::CUIMessageDlg(
            Core::Format("Are you sure you want to delete known instrument %s?", {NameOf(item.get())}),
            BaseRuntime::QblForms::TMsgDlgType::Warning,
            BaseRuntime::QblForms::mbYes | BaseRuntime::QblForms::mbNo) != BaseRuntime::QblForms::mrYes)
        return;
    known->Remove(item.get());
    std::vector<std::string> lines = lbxIns->Items();
    // Erasing the same position keeps lines and known instruments in step without reading all the
    // names again. The selection then moves to the first line.
    lines.erase(lines.begin() + line);
    lbxIns->SetItems(lines);
    if (!lines.empty()) lbxIns->SetItemIndex(0);
    actDeleteUpdate();
}

// ---- The finder's hooks while the package is loaded

namespace {
struct TFinderDialogs {
    TFinderDialogs() {
        DeviceViews::OnDetectInstrumentDlg = &TdlgDetectInstrument::Execute;
        DeviceViews::OnSelectDiffInstrumentDlg = &TdlgDifferentInstrument::Execute;
    }
    // Resets the hooks when the static object is destroyed, so they do not go on pointing at
    // functions of an unloaded package.
    ~TFinderDialogs() {
        DeviceViews::OnDetectInstrumentDlg = nullptr;
        DeviceViews::OnSelectDiffInstrumentDlg = nullptr;
    }
} const FinderDialogs;
} // namespace

const Rtl::TClassRegistrar RegisterDetectInstrument(TdlgDetectInstrument::StaticClass());
const Rtl::TClassRegistrar RegisterDifferentInstrument(TdlgDifferentInstrument::StaticClass());
const Rtl::TClassRegistrar RegisterKnownIns(TdlgKnownIns::StaticClass());

} // namespace DevicePanes
