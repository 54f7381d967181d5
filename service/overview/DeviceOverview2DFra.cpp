#include "service/overview/DeviceOverview2DFra.h"

#include "service/overview/StatusOverviewMediatingView.h"

#include "service/access/factory/InstrAccessFactory.h"
#include "service/packs/cuicontrols/CUIPanels.h"

#include <QWidget>

namespace DeviceOverview {

using namespace CUIControls;

namespace {

const Rtl::TClassRegistrar OverviewRegistrar(TFraDeviceOverview2D::StaticClass());
struct TOverviewRegistration {
    TOverviewRegistration() { UiKit::RegisterComponentClass(UiKit::ComponentClass<TFraDeviceOverview2D>()); }
    ~TOverviewRegistration() { UiKit::UnregisterComponentClass(UiKit::ComponentClass<TFraDeviceOverview2D>()); }
} OverviewRegistration;

TTntCUIGroupBox* Group(TFraDeviceOverview2D* page, const char* name, const char* caption, int left, int top,
                       int width, int height) {
    auto* group = Rtl::New<TTntCUIGroupBox>(page);
    group->SetName(name);
    group->SetParent(page->pnlBack);
    group->SetCaption(caption);
    group->SetBounds(left, top, width, height);
    group->CUI()->SetColorScheme(csAreaTabSelected);
    return group;
}

TTntCUIButton* Button(TFraDeviceOverview2D* page, UiKit::TWinControl* parent, const char* name, const char* caption,
                      int left, int top, int width, int height, TColorScheme scheme = csCondInactiv) {
    auto* button = Rtl::New<TTntCUIButton>(page);
    button->SetName(name);
    button->SetParent(parent);
    button->SetButtonType(btCustom);
    button->SetCaption(caption);
    button->SetBounds(left, top, width, height);
    button->GetCUI()->SetColorScheme(scheme);
    return button;
}

// A group that only shows: the pointer and the keyboard pass it by. A disabled group would grey its buttons and
// hide the colours it is there to show.
void DisplayOnly(TTntCUIGroupBox* group) {
    if (QWidget* w = group->Widget()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int i = 0; i < group->ControlCount(); ++i) group->Controls(i)->SetTabStop(false);
}

} // namespace

TFraDeviceOverview2D::TFraDeviceOverview2D(Rtl::TComponent* owner) : TFraCUIBase(owner) {
    SetName("FraDeviceOverview2D");
    SetBounds(0, 0, 1000, 640);
    lblTitle = Rtl::New<TTntCUILabel>(this);
    lblTitle->SetName("lblTitle");
    lblTitle->SetParent(pnlBack);
    lblTitle->SetCaption(kOverviewTitle);
    lblTitle->SetBounds(20, 12, 600, 30);

    // The instrument as it stands: the lamp and the detection above, the cover heater over the block, the
    // loading and the scanner at its front.
    grbInstrument = Group(this, "grbInstrument", "Instrument", 20, 50, 620, 560);
    btnLamp = Button(this, grbInstrument, "btnLamp", "Lamp", 20, 40, 180, 70);
    btnDetection = Button(this, grbInstrument, "btnDetection", "Detection", 220, 40, 380, 70);
    btnCoverHeater = Button(this, grbInstrument, "btnCoverHeater", "Cover Heater", 220, 140, 380, 70);
    btnBarcodeScanner = Button(this, grbInstrument, "btnBarcodeScanner", "Scanner", 20, 140, 180, 70);
    btnThermoBlock = Button(this, grbInstrument, "btnThermoBlock", "Thermo Block", 220, 230, 380, 90);
    btnBlockSerialNumber = Button(this, grbInstrument, "btnBlockSerialNumber", "", 220, 330, 380, 40);
    btnLoading = Button(this, grbInstrument, "btnLoading", "Loading", 20, 390, 580, 70);
    pnlStartupProgress = Rtl::New<TTntCUIPanel>(this);
    pnlStartupProgress->SetName("pnlStartupProgress");
    pnlStartupProgress->SetParent(grbInstrument);
    pnlStartupProgress->SetBounds(20, 480, 580, 50);
    pnlStartupProgress->SetBevelOuter(bvLowered);
    pnlStartupProgress->SetAlignment(UiKit::taLeftJustify);
    pnlStartupProgress->SetCaption("");
    DisplayOnly(grbInstrument);

    grbState = Group(this, "grbState", "State", 660, 50, 320, 110);
    btnStatus = Button(this, grbState, "btnStatus", "Status", 20, 35, 280, 55);
    grbConnection = Group(this, "grbConnection", "Connection", 660, 175, 320, 110);
    cbtnConnection = Button(this, grbConnection, "cbtnConnection", "Connection", 20, 35, 280, 55);
    DisplayOnly(grbState);
    DisplayOnly(grbConnection);

    // Hidden: which technician may see the service commands is not settled.
    grbService = Group(this, "grbService", "Service", 660, 300, 320, 310);
    grbService->SetVisible(false);
    btnReboot = Button(this, grbService, "btnReboot", "Reboot", 20, 35, 280, 40, csAreaActivatable);
    btnExitDiagnostic =
        Button(this, grbService, "btnExitDiagnostic", "Exit Diagnostic", 20, 80, 280, 40, csAreaActivatable);
    btnExitDiagnostic->SetVisible(false);
    btnEnterDiagnostic =
        Button(this, grbService, "btnEnterDiagnostic", "Enter Diagnostic", 20, 125, 280, 40, csAreaActivatable);
    btnEnterDiagnostic->SetVisible(false);
    btnUnload = Button(this, grbService, "btnUnload", "Unload", 20, 170, 280, 40, csAreaActivatable);
    btnLoad = Button(this, grbService, "btnLoad", "Load", 20, 215, 280, 40, csAreaActivatable);
    btnLoad->SetVisible(false);
    btnMasterInit = Button(this, grbService, "btnMasterInit", "Master Init", 20, 260, 280, 40, csAreaActivatable);

    btnReboot->OnClick = [this](Rtl::TObject*) { btnRebootClick(); };
    btnMasterInit->OnClick = [this](Rtl::TObject*) { btnMasterInitClick(); };
    btnEnterDiagnostic->OnClick = [this](Rtl::TObject*) { btnEnterDiagnosticClick(); };
    btnExitDiagnostic->OnClick = [this](Rtl::TObject*) { btnExitDiagnosticClick(); };
    btnLoad->OnClick = [this](Rtl::TObject*) { btnLoadClick(); };
    btnUnload->OnClick = [this](Rtl::TObject*) { btnUnloadClick(); };

    FAccess = DeviceAccessFactory::TInstrAccessFactory().GetVktDeviceAccess();
    FBasic = Rtl::Supports<BasicDeviceAccess::IBasicIA>(FAccess);
    FView = std::make_unique<TStatusOverviewMediatingView>(this);
}

TFraDeviceOverview2D::~TFraDeviceOverview2D() {
    FView.reset();
    FBasic = nullptr;
    FAccess = nullptr;
}

bool TFraDeviceOverview2D::OnlineInRnD() { return FBasic && FBasic->IsOnline() && FBasic->InRndMode(); }

void TFraDeviceOverview2D::Restart(std::uint32_t message, bool leaveServiceMode) {
    if (!FAccess) return;
    std::string reply;
    try {
        FAccess->TransmitControlMessage(message, "", reply, kControlTimeout);
    } catch (const Rtl::Exception&) {
        // A restarting instrument need not answer: the connection is taken down all the same.
    }
    if (FBasic) {
        try {
            if (OnlineInRnD()) FBasic->ExitRnDMode();
            if (leaveServiceMode && FBasic->IsOnline() && FBasic->InServiceMode()) FBasic->ExitServiceMode();
        } catch (const Rtl::Exception&) {
            // The instrument may have dropped the connection for its restart already.
        }
        FBasic->SetActive(false);
    }
    FBasic = nullptr;
    FAccess = nullptr;
}

void TFraDeviceOverview2D::btnRebootClick() { Restart(kRebootMessage, true); }

void TFraDeviceOverview2D::btnMasterInitClick() { Restart(kMasterInitMessage, false); }

void TFraDeviceOverview2D::btnEnterDiagnosticClick() {
    if (FBasic && FBasic->IsOnline() && !FBasic->InRndMode()) FBasic->EnterRnDMode();
}

void TFraDeviceOverview2D::btnExitDiagnosticClick() {
    if (OnlineInRnD()) FBasic->ExitRnDMode();
}

void TFraDeviceOverview2D::btnLoadClick() {
    if (!FAccess || !FBasic || !FBasic->IsOnline() || FBasic->InRndMode()) return;
    std::string reply;
    FAccess->TransmitExeRunMessage(kLoadMessage, "", reply, kLoadTimeout);
}

void TFraDeviceOverview2D::btnUnloadClick() {
    if (!FAccess || !FBasic || !FBasic->IsOnline() || FBasic->InRndMode()) return;
    std::string reply;
    FAccess->TransmitExeRunMessage(kUnloadMessage, "", reply, kLoadTimeout);
}

} // namespace DeviceOverview
