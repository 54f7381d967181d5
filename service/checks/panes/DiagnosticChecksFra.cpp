/*
 * Fills a static table of numbered checks into a tree and turns the selected node into a help
 * page, button states and, on opening, a modal form created by class name. The number stored with
 * each node links these steps. The constructor builds the controls before it fetches the access
 * object, and the observer is attached only at the first activation. Callbacks from the access
 * object merely queue data and post a message; TTarget brings them back to the main loop, where
 * the screen is changed. The reply queue is shared between threads and guarded by FResponsesLock.
 */
#include "service/checks/panes/DiagnosticChecksFra.h"

#include "service/checks/panes/ChecksStatusMediatingView.h"
#include "service/checks/panes/DiagnosticCheckBaseFra.h"

#include "service/access/basic/BasicIAObserver.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/access/plate/VktDeviceAccessIntf.h"
#include "service/framework/views/CUIMessageDlg.h"
#include "service/framework/views/alarms/HTMLHelpView.h"

#include "platform/core/MessageTarget.h"

#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace CheckPanes {

using namespace CUIControls;

// Shown by btnForceOpenClick before anything is sent; any answer but OK ends the action there.
const char* const kForceOpenWarning =
    "The force open command enforce the Service Software to go to the diagnostic state.\nThis command should only be "
    "used if the instument does not initialize \nand is blocked during the startup process. The startup process "
    "take up to 5 minutes.\nCaution: Sending commands to the instrument during the initialization process \ncan "
    "lead to a damage of the instrument.";

namespace {

const Rtl::TClassRegistrar Registrar(TFraDiagnosticChecks::StaticClass());
// Ties the registration to the lifetime of a static object: registered when the module's statics
// are built, taken back when they are destroyed. Statics of one source file are destroyed in
// reverse order, so this one goes before Registrar.
struct TComponentRegistration {
    TComponentRegistration() { UiKit::RegisterComponentClass(UiKit::ComponentClass<TFraDiagnosticChecks>()); }
    ~TComponentRegistration() { UiKit::UnregisterComponentClass(UiKit::ComponentClass<TFraDiagnosticChecks>()); }
} ComponentRegistration;

// The control message that reboots the instrument, and how long its answer is waited for (seconds).
constexpr std::uint32_t kRebootMessage = 102;
// Bounds how long SetOnReboot blocks its caller when the instrument restarts without answering.
constexpr std::int32_t kRebootTimeout = 1;

} // namespace

// Built on the first call and never changed afterwards; the tree nodes keep pointers to these
// rows, so the vector must not be altered at run time. A group has to stand before its children,
// because BuildTree looks for the parent among the rows already read. The barcode group has number
// 0 and keeps 8000 only as its StateIndex.
const std::vector<TCheckEntry>& CheckEntries() {
    static const std::vector<TCheckEntry> entries = {
        {"1 Instrument", 1000, 1000, nullptr, true},
        {"1.1 Perform Run", 1001, 1001, "TfrmPerformRun", false},
        {"2 Measurement System", 2000, 2000, nullptr, true},
        {"2.1 Lamp", 2100, 2100, nullptr, true},
        {"2.1.1 Exchange Lamp", 2101, 2101, "TfrmExchangeLamp", false},
        {"2.1.2 Check Lamp", 2102, 2102, "TfrmCheckLamp", false},
        {"2.1.3 Check Lamp Stability", 2103, 2103, "TfrmCheckLampStability", false},
        {"2.2 Detection", 2200, 2200, nullptr, true},
        {"2.2.01 Check Camera and Filter", 2201, 2201, "TfrmCheckCameraAndFilters", false},
        {"2.2.02 Check Filter nm-Values", 2202, 2202, "TfrmCheckFilterNmValues", false},
        {"2.2.03 Check Filter Wheel Response Time", 2203, 2203, "TfrmCheckFilterWheelResponseTime", false},
        {"2.2.04 Check Filter Dark Position", 2204, 2204, "TfrmCheckFilterDarkPosition", false},
        {"2.2.05 Check Filter Motor Connection", 2205, 2205, "TfrmCheckFilterMotorConnection", false},
        {"2.2.06 Exchange Filter", 2206, 2206, "TfrmExchangeFilter", false},
        {"", 2207, 2207, "TfrmMeasureFlatField", false},
        {"2.2.08 Check Flat Field Parameters", 2208, 2208, "TfrmReadFlatFieldParameter", false},
        {"2.2.09 Check Cover Marker Coordinates", 2209, 2209, "TfrmCheckCoverMarker", false},
        {"2.2.10 Check Hot Pixels", 2210, 2210, "TfrmCheckHotPixels", false},
        {"2.2.11 Check Bias Value", 2211, 2211, "TfrmReadBiasValue", false},
        {"2.2.12 Check Noise", 2212, 2212, "TfrmMeasureNoise", false},
        {"2.2.13 Exchange Reference Channel", 2213, 2213, "TfrmExchangeReferenceChannel", false},
        {"3 Transport System", 3000, 3000, nullptr, true},
        {"3.1 Adjust Z-Axis", 3001, 3001, "TfrmAdjustZAxis", false},
        {"3.2 Adjust X-Axis", 3002, 3002, "TfrmAdjustXAxis", false},
        {"3.3 Check MWP Loading", 3003, 3003, "TfrmCheckMwpLoading", false},
        {"3.4 Check Door Lock", 3004, 3004, "TfrmCheckDoorLock", false},
        {"4 Temperature Control System", 4000, 4000, nullptr, true},
        {"4.1 Check Cover Heater Temperature", 4001, 4001, "TfrmCheckCoverHeater", false},
        {"4.2 Run Block Cycler Test Profile", 4002, 4002, "TfrmCheckBlockThermoCycler", false},
        {"5 Electronic System", 5000, 5000, nullptr, true},
        {"5.1 Check Power Supply", 5001, 5001, "TfrmCheckPowerSupply", false},
        {"5.2 Check Fans", 5002, 5002, "TfrmCheckFans", false},
        {"6 User Interface HW", 6000, 6000, nullptr, true},
        {"6.1 Check LED's", 6001, 6001, "TfrmCheckLEDs", false},
        {"6.2 Check Load Button", 6002, 6002, "TfrmCheckLoadButton", false},
        {"8 Code Identification (Barcode)", 0, 8000, nullptr, true},
        {"8.1 Check Barcode on Loading", 8001, 8001, "TfrmCheckMwpBarcode", false},
        {"8.2 Adjust internal Barcode Scanner.", 8002, 8002, "TfrmAdjustBarcodeScanner", false},
        {"8.3 Check Barcode Scanner ext. (Handheld)", 8003, 8003, "TfrmCheckExtBarcodeScanner", false},
    };
    return entries;
}

// Groups are skipped, so 2100 gives null while 2101 gives "TfrmExchangeLamp". A row without text
// is still found: 2207 has no node but does have a form class.
const char* FormClassOf(int number) {
    for (const TCheckEntry& e : CheckEntries())
        if (!e.IsGroup && e.Number == number) return e.FormClass;
    return nullptr;
}

// Relies on the base class creating a QTreeWidget, as the cast is not checked. The tree is also
// the context object of both connections, so they end together with the widget.
QWidget* TChecksTreeView::CreateWidget() {
    QWidget* widget = UiKit::TTreeView::CreateWidget();
    auto* tree = static_cast<QTreeWidget*>(widget);
    // The view keeps its own selection: the clicked item is matched to its node by text (the texts are unique).
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        // Qt reports a null item when the tree is left without a current one, for example after
        // clearing.
        if (!item) return;
        const std::string text = item->text(0).toStdString();
        for (UiKit::TTreeNode* node : Nodes())
            if (node->Text() == text && Selected() != node) {
                // The selection is moved before OnChange is called, because the page's handler
                // reads Selected(). A node that is already selected reports nothing.
                SetSelected(node);
                if (OnChange) OnChange();
                return;
            }
    });
    // The clicked item is not passed on: the page works from its selection and from the state of
    // its buttons.
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this](QTreeWidgetItem*, int) {
        if (OnDblClick) OnDblClick();
    });
    return widget;
}

// The page's main-loop target of the two window messages.
class TFraDiagnosticChecks::TTarget : public Core::TMessageTarget {
public:
    // Keeps only a reference; the page owns the target through FTarget and therefore outlives it.
    explicit TTarget(TFraDiagnosticChecks& page) : FPage(page) {}
    void HandleMessage(const Core::TMessage& message) override {
        // Runs on the main loop. Only the connection message carries data, its event number in
        // WParam; a reply message just says that the queue has grown. Other messages are ignored.
        if (message.Msg == WM_UPDATERESPONSELIST) FPage.WMUpdateResponseList();
        else if (message.Msg == WM_CONNECTIONSTATUSCHANGED)
            FPage.WMConnectionStatusChanged(static_cast<std::int32_t>(message.WParam));
    }

private:
    TFraDiagnosticChecks& FPage;
};

// The message target is made in the initializer list, so its handle exists before any callback can
// be registered that posts to it.
TFraDiagnosticChecks::TFraDiagnosticChecks(Rtl::TComponent* owner)
    : TFraCUIBase(owner), FTarget(std::make_unique<TTarget>(*this)) {
    SetName("FraDiagnosticChecks");
    SetBounds(0, 0, 1000, 640);
    trvDiagnosticChecks = Rtl::New<TChecksTreeView>(this);
    trvDiagnosticChecks->SetName("trvDiagnosticChecks");
    trvDiagnosticChecks->SetParent(pnlBack);
    trvDiagnosticChecks->SetWidth(300);
    trvDiagnosticChecks->SetAlign(UiKit::alLeft);
    // Nodes are ordered by text, not by number. As text "2.2.10" would come before "2.2.2"; the
    // two-digit form "2.2.01" to "2.2.13" keeps the detection checks in sequence.
    trvDiagnosticChecks->SortType = UiKit::stText;
    splitter = Rtl::New<UiKit::TSplitter>(this);
    splitter->SetName("splitter");
    splitter->SetParent(pnlBack);
    splitter->SetAlign(UiKit::alLeft);
    // One pixel past the tree's width of 300, so that of the two left-aligned controls the
    // splitter comes second.
    splitter->SetLeft(301);
    pnlButtons = Rtl::New<TTntCUIPanel>(this);
    pnlButtons->SetName("pnlButtons");
    pnlButtons->SetParent(pnlBack);
    pnlButtons->SetHeight(56);
    pnlButtons->SetAlign(UiKit::alBottom);
    pnlButtons->SetBevelOuter(bvNone);
    pnlButtons->SetCaption("");
    pnlButtons->CUI()->SetColorScheme(csAreaTabSelected);
    btnForceOpen = Rtl::New<TTntCUIButton>(this);
    btnForceOpen->SetName("btnForceOpen");
    btnForceOpen->SetParent(pnlButtons);
    btnForceOpen->SetCaption("Force Open");
    btnForceOpen->SetBounds(10, 8, 170, 40);
    btnForceOpen->GetCUI()->SetColorScheme(csAreaActivatable);
    btnOpen = Rtl::New<TTntCUIButton>(this);
    btnOpen->SetName("btnOpen");
    btnOpen->SetParent(pnlButtons);
    btnOpen->SetCaption("Open");
    btnOpen->SetBounds(500, 8, 170, 40);
    btnOpen->GetCUI()->SetColorScheme(csAreaActivatable);
    // Both buttons start disabled, as there is no selection yet; doUpdateOpenButtons decides from
    // then on.
    btnOpen->SetEnabled(false);
    btnForceOpen->SetEnabled(false);
    fraHtmlHelpView = Rtl::New<AppFrameViews::TfraHtmlHelpView>(this);
    fraHtmlHelpView->SetName("fraHtmlHelpView");
    fraHtmlHelpView->SetParent(pnlBack);
    fraHtmlHelpView->SetAlign(UiKit::alClient);
    // The Open button stays at the right edge of the button area.
    pnlButtons->OnResize = [this](Rtl::TObject*) { btnOpen->SetLeft(pnlButtons->Width() - btnOpen->Width() - 10); };

    // Should one of these handlers run before FBasicIA is set below, doUpdateOpenButtons finds it
    // null and leaves both buttons disabled.
    trvDiagnosticChecks->OnChange = [this] { trvDiagnosticChecksChange(); };
    trvDiagnosticChecks->OnDblClick = [this] { trvDiagnosticChecksDblClick(); };
    btnOpen->OnClick = [this](Rtl::TObject*) { btnOpenClick(); };
    btnForceOpen->OnClick = [this](Rtl::TObject*) { btnForceOpenClick(); };
    BuildTree();

    FBasicIA = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
    // Held by its concrete type first, because the callback is set on the class; the member keeps
    // only the interface. Nothing is reported until DoActivate attaches the observer.
    auto observer = BasicDeviceAccess::TAggObjOrNot::Create<BasicDeviceAccess::TBasicIAObserver>();
    observer->OnUpdateSet([this](const Rtl::Intf<Rtl::IInterface>& sender, std::int32_t eventNr,
                                 const std::string& data) { DoOnConnectionStatusChanged(sender, eventNr, data); });
    FInstrStateObserver = observer;
    doLoadBaseHTML();
    // Made last, so the page it receives already has its tree, buttons and access object.
    FChecksStatusMediatingView = std::make_unique<TChecksStatusOverviewMediatingView>(this);
}

// The order matters: FDestroying makes DoOnConnectionStatusChanged return early, then the observer
// and the reply handler are taken off the access object, and only then does FTarget go, since both
// callbacks post to its handle.
TFraDiagnosticChecks::~TFraDiagnosticChecks() {
    FDestroying = true;
    if (auto subject = Rtl::Supports<BasicDeviceAccess::IBasicIASubject>(FBasicIA))
        subject->Detach(FInstrStateObserver);
    // For an inactive page DoDeactivate has cleared the handler already; one set by someone else
    // since then is left in place.
    if (FBasicIA && Active()) FBasicIA->SetOnExeRunChannelData(nullptr);
    FInstrStateObserver = nullptr;
    FChecksStatusMediatingView.reset();
    FTarget.reset();
    FBasicIA = nullptr;
}

void TFraDiagnosticChecks::BuildTree() {
    std::vector<UiKit::TTreeNode*> parents; // by level
    for (const TCheckEntry& e : CheckEntries()) {
        // A row with empty text gets no node; its form can still be opened through
        // ShowSelectedCheck with the number.
        if (!*e.Text) continue;
        // The level is the number of dots in the node's number.
        const std::string text = e.Text;
        // Only the part before the first blank is counted, so the full stop that ends "8.2 Adjust
        // internal Barcode Scanner." does not deepen the level.
        const std::string number = text.substr(0, text.find(' '));
        const std::size_t level = static_cast<std::size_t>(std::count(number.begin(), number.end(), '.'));
        // A top-level row, or one whose parent level has not been read, gets a null parent.
        UiKit::TTreeNode* parent = level > 0 && level <= parents.size() ? parents[level - 1] : nullptr;
        // The node stores the address of the static row. The const_cast only satisfies the
        // parameter type: NumberOf casts back to a const entry and nothing writes through it.
        UiKit::TTreeNode* node =
            trvDiagnosticChecks->AddChild(parent, e.Text, const_cast<TCheckEntry*>(&e));
        // Drops the nodes of the same and deeper levels before adding this one. Going from "2.1.3"
        // to "2.2" the level is 1, so only "2" stays and "2.2" follows it.
        parents.resize(level);
        parents.push_back(node);
    }
    trvDiagnosticChecks->AlphaSort();
}

// The result 0 has two sources: no node or no data, and the barcode group, whose number is 0.
int TFraDiagnosticChecks::NumberOf(const UiKit::TTreeNode* node) {
    return node && node->Data() ? static_cast<const TCheckEntry*>(node->Data())->Number : 0;
}

// Searches by Number, not StateIndex: 8000 finds nothing, while 0 finds the barcode group. 2207
// gives null because that row has no node.
UiKit::TTreeNode* TFraDiagnosticChecks::NodeOf(int number) const {
    for (UiKit::TTreeNode* node : trvDiagnosticChecks->Nodes())
        if (NumberOf(node) == number) return node;
    return nullptr;
}

// Takes a file name, not a number: "DiagnosticCheck_2101.html" becomes that file in the html
// folder below the checks' base folder.
std::string TFraDiagnosticChecks::HtmlFile(const std::string& name) {
    return (std::filesystem::path(TFraDiagnosticCheckBase::HtmlBaseFolder()) / HTML_FOLDER / name).string();
}

// ---- activation

void TFraDiagnosticChecks::DoActivate() {
    TFraCUIBase::DoActivate();
    if (!FBasicIA) return;
    // The observer is attached once for the page's lifetime, since DoDeactivate does not detach
    // it. The flag is set even if the access object offers no subject interface, so the question
    // is not repeated.
    if (!FAttached) {
        if (auto subject = Rtl::Supports<BasicDeviceAccess::IBasicIASubject>(FBasicIA)) {
            subject->Attach(-1, FInstrStateObserver);
            subject->Attach(-2, FInstrStateObserver);
        }
        FAttached = true;
    }
    // Set again at each activation, because DoDeactivate removes it.
    FBasicIA->SetOnExeRunChannelData(
        [this](void* sender, ControllerAccess::TIaCHThread* thread, std::uint32_t msgType, const std::string& msg) {
            OnExeRunResponse(sender, thread, msgType, msg);
        });
}

// Only the reply handler is withdrawn. The observer stays attached, so connection events keep
// updating the buttons of a page that is not active.
void TFraDiagnosticChecks::DoDeactivate() {
    if (FBasicIA) FBasicIA->SetOnExeRunChannelData(nullptr);
    TFraCUIBase::DoDeactivate();
}

// ---- the access object's threads

void TFraDiagnosticChecks::DoOnConnectionStatusChanged(const Rtl::Intf<Rtl::IInterface>&, std::int32_t eventNr,
                                                       const std::string&) {
    if (FDestroying) return;
    // The event number survives the trip through the unsigned parameter: -1 becomes the largest
    // value and is narrowed back to -1 in HandleMessage.
    Core::PostMessage(FTarget->Handle(), WM_CONNECTIONSTATUSCHANGED, static_cast<std::uintptr_t>(eventNr), 0);
}

void TFraDiagnosticChecks::OnExeRunResponse(void*, ControllerAccess::TIaCHThread*, std::uint32_t msgType,
                                            const std::string& msg) {
    {
        // The lock covers only the queueing and is released before the post, so the main loop does
        // not have to wait for this thread when it handles the message.
        std::lock_guard<std::mutex> g(FResponsesLock);
        FResponses.push_back(TResponseMessage{msgType, msg});
    }
    Core::PostMessage(FTarget->Handle(), WM_UPDATERESPONSELIST, 0, 0);
}

void TFraDiagnosticChecks::WMUpdateResponseList() {
    // Each message removes one reply, matching the single post made for each one queued. The text
    // is dropped unread; only the count is kept.
    std::lock_guard<std::mutex> g(FResponsesLock);
    if (FResponses.empty()) return;
    FResponses.pop_front();
    ++FDiscarded;
}

// The event number is not needed: the state is read afresh from the access object, so repeated or
// late events do no harm.
void TFraDiagnosticChecks::WMConnectionStatusChanged(std::int32_t) { doUpdateOpenButtons(); }

// ---- buttons

void TFraDiagnosticChecks::doUpdateOpenButtons() {
    // After this method at most one of the two buttons is enabled. An online instrument that is
    // still initializing and not in service mode gives Force Open; once it is initialized, and not
    // in RnD mode, the same node gives Open.
    UiKit::TTreeNode* node = trvDiagnosticChecks->Selected();
    const bool haveNode = node && node->Count() == 0;
    const bool online = FBasicIA && FBasicIA->IsOnline();
    const bool halted = FBasicIA && FBasicIA->IsInSystemHaltedMode();
    const bool allowed = FBasicIA && haveNode && online && !halted;
    // allowed includes the null test of FBasicIA, so it has to stay first in both conditions. The
    // next line reads the state set here, which fixes their order.
    btnOpen->SetEnabled(allowed && !FBasicIA->IsInitialize() && !FBasicIA->InRndMode());
    btnForceOpen->SetEnabled(allowed && !btnOpen->Enabled() && !FBasicIA->InServiceMode());
    // Must come after the general rule, which has just disabled Open because the instrument is
    // halted. The match is by node text, so renaming that row in the table needs the same change
    // in kReferenceChannelNode.
    if (node && node->Text().find(kReferenceChannelNode) != std::string::npos && halted) btnOpen->SetEnabled(true);
    btnOpen->Repaint();
    btnForceOpen->Repaint();
}

// A group changes the buttons but leaves the help page of the previous check on show.
void TFraDiagnosticChecks::trvDiagnosticChecksChange() {
    doUpdateOpenButtons();
    UiKit::TTreeNode* node = trvDiagnosticChecks->Selected();
    if (node && node->Count() == 0)
        ShowHtmlHelp(HtmlFile(HTML_PREFIX + std::to_string(NumberOf(node)) + HTML_EXTENSION));
}

void TFraDiagnosticChecks::ShowHtmlHelp(const std::string& fileName) {
    if (!LoadPage(fileName)) doLoadBaseHTML();
}

void TFraDiagnosticChecks::doLoadBaseHTML() { LoadPage(HtmlFile(HTML_DEFAULT)); }

// The error_code overload turns a missing or unreachable path into false instead of an exception,
// which lets ShowHtmlHelp fall back to the default page. When the default page is missing too, the
// view keeps its content.
bool TFraDiagnosticChecks::LoadPage(const std::string& fileName) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    fraHtmlHelpView->htmllite->LoadHtml(text.str());
    return true;
}

void TFraDiagnosticChecks::btnOpenClick() {
    UiKit::TTreeNode* node = trvDiagnosticChecks->Selected();
    // Checked again here because the method is public and can be called without the button being
    // enabled.
    if (!node || node->Count() != 0) return;
    if (FBasicIA) {
        // An instrument already in service or RnD mode keeps its mode.
        if (!FBasicIA->InServiceMode() && !FBasicIA->InRndMode()) FBasicIA->EnterServiceMode();
        // The same handler as in DoActivate, put in place before the modal form opens, so that
        // replies during the check are queued here.
        FBasicIA->SetOnExeRunChannelData(
            [this](void* sender, ControllerAccess::TIaCHThread* thread, std::uint32_t msgType, const std::string& msg) {
                OnExeRunResponse(sender, thread, msgType, msg);
            });
    }
    ShowSelectedCheck(this, NumberOf(node));
}

void TFraDiagnosticChecks::btnForceOpenClick() {
    if (!FBasicIA) return;
    const int answer = AppFrameBaseViews::TDlgCUIMessage::ShowMessage(
        kForceOpenWarning, ServiceDefinitions::mtWarning,
        ServiceDefinitions::TMsgDlgButtons{ServiceDefinitions::mbOK, ServiceDefinitions::mbCancel});
    if (answer != ServiceDefinitions::mrOk) return;
    // The state is asked after the dialog, as the instrument may have finished its start while the
    // question was open. In that case no mode is forced and the check simply opens.
    if (FBasicIA->IsOnline() && FBasicIA->IsInitialize()) FBasicIA->ForceEnterRnDMode();
    // Without a selection the number is 0, which belongs to no check, so nothing opens.
    ShowSelectedCheck(this, NumberOf(trvDiagnosticChecks->Selected()));
}

// Follows the buttons as doUpdateOpenButtons left them; on a group both are disabled and nothing
// happens.
void TFraDiagnosticChecks::trvDiagnosticChecksDblClick() {
    if (btnOpen->Enabled()) btnOpenClick();
    if (btnForceOpen->Enabled()) btnForceOpenClick();
}

void TFraDiagnosticChecks::ShowSelectedCheck(Rtl::TObject*, int selectedCheck) {
    const char* formClass = FormClassOf(selectedCheck);
    if (!formClass) return;
    // The form is created through the class name its own unit registered: 2101 gives
    // "TfrmExchangeLamp", whose factory receives the number. Null means that no form could be
    // made. ShowModal returns when the form is closed, and the pointer then frees it.
    std::unique_ptr<TFraDiagnosticCheckBase> form(CreateCheckForm(formClass, selectedCheck));
    if (!form) return;
    form->ShowModal();
}

// More than a setter: assigning a handler starts the reboot at once. The handler is only stored
// here, not called.
void TFraDiagnosticChecks::SetOnReboot(Rtl::TNotifyEvent value) {
    FOnReboot = std::move(value);
    auto access = DeviceAccessFactory::TInstrAccessFactory().GetVktDeviceAccess();
    if (!access) return;
    std::string reply;
    try {
        access->TransmitControlMessage(kRebootMessage, "", reply, kRebootTimeout);
    } catch (const Rtl::Exception&) {
        // A rebooting instrument need not answer: the connection is taken down all the same.
    }
    // The same access object, asked for its basic interface, which controls the mode and the
    // connection.
    auto basic = Rtl::Supports<BasicDeviceAccess::IBasicIA>(access);
    if (!basic) return;
    try {
        // Service mode is left while the connection is still up; the deactivation below follows
        // whether or not this worked.
        if (basic->IsOnline() && basic->InServiceMode()) basic->ExitServiceMode();
    } catch (const Rtl::Exception&) {
        // The instrument may have dropped the connection for its reboot already.
    }
    basic->SetActive(false);
}

} // namespace CheckPanes
