/*
 * Builds the operating form for plate loading and keeps its displays in step with the check.
 * Button clicks become selections through the base's Select, four of them by way of handlers that
 * add a warning or track loading. Values come back to BODataChangedHandler: output 1 goes to
 * ShowSensor, outputs 2 to 4 are switched by a table. The plate type has no output of its own; it
 * is derived from the sensor text and isLoaded, which the load and unload clicks set.
 */
#include "service/checks/panes/CheckMwpLoadingFrm.h"

#include "service/checks/objects/CheckMwpLoading.h"

#include "service/framework/views/CUIMessageDlg.h"

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::OutputValueName;

namespace {
const TCheckFormRegistration MwpLoading("TfrmCheckMwpLoading", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckMwpLoading(nullptr, number);
});
constexpr int kOutputWidth = 300, kGap = 6;
} // namespace

TfrmCheckMwpLoading::TfrmCheckMwpLoading(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckMwpLoading");
    SetCaption("3.3 Check MWP Loading");
    SetCheck(std::make_unique<CheckObjects::TCheckMwpLoading>(checkNumber));
    lblCheckOutput->SetVisible(false);
    pnlTestResult->SetVisible(false);
    // The panel's buttons need more room than the base's input area: the output area gives some of its width.
    const int left = pnlOutput->Left(), right = pnlInput->Left() + pnlInput->Width();
    pnlOutputMWP = ReplacePanel("pnlOutputMWP", pnlOutput);
    pnlOutputMWP->SetWidth(kOutputWidth);
    // The output area is for display only, so it takes no input.
    pnlOutputMWP->SetEnabled(false);
    pnlInputMwpLoading = ReplacePanel("pnlInputMwpLoading", pnlInput);
    // The new input panel keeps the old right edge and starts 306 after the output's left edge.
    // With left 10 and right 910 it starts at 316 and is 594 wide, ending at 910 again. Top and
    // height are still read from the base's panel, because pnlInput is moved only at the end.
    pnlInputMwpLoading->SetBounds(left + kOutputWidth + kGap, pnlInput->Top(), right - left - kOutputWidth - kGap,
                                  pnlInput->Height());
    static const char* const kLabels[] = {"MWP Type Sensor", "X-Axis Light Barrier", "Z-Axis Light Barrier",
                                          "Door State", "MWP Type"};
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        TTntCUILabel* label = Rtl::New<TTntCUILabel>(this);
        label->SetName("lblOutputMWP" + n);
        label->SetParent(pnlOutputMWP);
        label->SetBounds(8, 10 + i * 32, 150, 24);
        label->SetCaption(kLabels[i]);
        lblOutputMWP[i] = label;
        TTntCUIPanel* value = Rtl::New<TTntCUIPanel>(this);
        value->SetName("pnlOutputMWPValue" + n);
        value->SetParent(pnlOutputMWP);
        value->SetBounds(160, 8 + i * 32, 132, 28);
        value->SetCaption("");
        value->CUI()->SetColorScheme(csAreaTabSelected);
        pnlOutputMWPValue[i] = value;
    }
    // Index 4 is the plate type, which starts as unknown because nothing has been loaded through
    // this form yet.
    ShowValue(pnlOutputMWPValue[4], "Unknown", csAreaTabSelected);
    // The buttons sit on a grid of two columns and four rows: column 1, row 3 gives left 182 and
    // top 126.
    auto button = [&](const char* name, const char* caption, int column, int row, int selection) {
        return MakeSelectionButton(pnlInputMwpLoading, name, caption, 6 + 176 * column, 6 + 40 * row, 170, 36, selection);
    };
    using namespace CheckCore;
    btnUnlock = button("btnUnlock", "Unlock", 0, 0, LBT_SEL_4);
    btnLock = button("btnLock", "Lock", 1, 0, LBT_SEL_3);
    btnLoad = button("btnLoad", "Load", 0, 1, LBT_SEL_1);
    btnUnload = button("btnUnload", "Unload", 1, 1, LBT_SEL_2);
    btnPress = button("btnPress", "Press", 0, 2, LBT_SEL_5);
    btnRelease = button("btnRelease", "Release", 1, 2, LBT_SEL_6);
    btnEnableMWP = button("btnEnableMWP", "Enable MWP Check", 0, 3, LBT_SEL_7);
    btnDisableMWP = button("btnDisableMWP", "Disable MWP Check", 1, 3, LBT_SEL_8);
    // These four assignments replace the click handler that MakeSelectionButton installed, so each
    // of the methods must call Select itself or the check would get no selection.
    btnLoad->OnClick = [this](Rtl::TObject*) { btnLoadClick(); };
    btnUnload->OnClick = [this](Rtl::TObject*) { btnUnloadClick(); };
    btnPress->OnClick = [this](Rtl::TObject*) { btnPressClick(); };
    btnDisableMWP->OnClick = [this](Rtl::TObject*) { btnDisableMWPClick(); };
    pnlOutput = pnlOutputMWP;
    pnlInput = pnlInputMwpLoading;
}

void TfrmCheckMwpLoading::btnLoadClick() {
    // The flag is set before Select, so a sensor value that arrives during the call already finds
    // it set and can name the plate type.
    isLoaded = true;
    Select(CheckCore::LBT_SEL_1);
}

void TfrmCheckMwpLoading::btnUnloadClick() {
    Select(CheckCore::LBT_SEL_2);
    // The flag falls after the selection has been passed on; the type display itself changes only
    // with the next sensor value.
    isLoaded = false;
}

void TfrmCheckMwpLoading::btnPressClick() {
    const int answer = AppFrameBaseViews::TDlgCUIMessage::ShowMessage(
        kPressWarning, ServiceDefinitions::mtWarning,
        ServiceDefinitions::TMsgDlgButtons{ServiceDefinitions::mbOK, ServiceDefinitions::mbCancel});
    // Any answer other than OK sends nothing, and the form does not turn busy.
    if (answer == ServiceDefinitions::mrOk) Select(CheckCore::LBT_SEL_5);
}

void TfrmCheckMwpLoading::btnDisableMWPClick() {
    // This warning only informs: it has a single button, its answer is not read, and the selection
    // follows in any case.
    AppFrameBaseViews::TDlgCUIMessage::ShowMessage(kDisableMWPWarning, ServiceDefinitions::mtWarning,
                                                   ServiceDefinitions::TMsgDlgButtons{ServiceDefinitions::mbOK});
    Select(CheckCore::LBT_SEL_8);
}

// The type panel changes in two cases only: sensor active with a plate loaded, or sensor not
// active with none loaded. After Load, "Activ" gives "MWP 96"; after Unload, "Inactiv" gives
// "Unknown". In the two mixed cases the type keeps what it showed.
void TfrmCheckMwpLoading::ShowSensor(const std::string& text) {
    TTntCUIPanel* sensor = pnlOutputMWPValue[0];
    TTntCUIPanel* type = pnlOutputMWPValue[4];
    if (text == "Activ") {
        ShowValue(sensor, "Activ", csCondWarn);
        if (isLoaded) ShowValue(type, "MWP 96", csCondNormal);
        return;
    }
    // Any text other than the two known ones is shown as "Off", not in its own wording.
    if (text == "Inactiv") ShowValue(sensor, "Inactiv", csCondNormal);
    else ShowValue(sensor, "Off", csCondInactiv);
    if (!isLoaded) ShowValue(type, "Unknown", csAreaTabSelected);
}

void TfrmCheckMwpLoading::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    if (name == OutputValueName(1)) {
        try {
            ShowSensor(value.AsString());
        } catch (const std::exception&) {
            // A value the sensor display cannot take leaves it as it is.
        }
        return;
    }
    struct TRow {
        int Panel;
        const char* Off;
        TColorScheme OffScheme;
        const char* On;
        TColorScheme OnScheme;
    };
    // Panel is a zero-based index and the output number is one higher, so output 4 drives panel 3,
    // the door. The colours turn round there: true is the normal state for the door but the
    // warning state for the light barriers.
    static const TRow kRows[] = {{1, "Inactiv", csCondNormal, "Activ", csCondWarn},
                                 {2, "Inactiv", csCondNormal, "Activ", csCondWarn},
                                 {3, "Unlocked", csCondWarn, "Locked", csCondNormal}};
    for (const TRow& r : kRows) {
        if (name != OutputValueName(r.Panel + 1)) continue;
        const bool on = value.AsBoolean();
        ShowValue(pnlOutputMWPValue[r.Panel], on ? r.On : r.Off, on ? r.OnScheme : r.OffScheme);
    }
}

void TfrmCheckMwpLoading::StopCheck(ServiceDefinitions::TInstrumentState instrState) {
    // The base runs first, so the buttons end up disabled whatever it did to them.
    inherited::StopCheck(instrState);
    for (TTntCUIButton* b : {btnUnlock, btnLock, btnLoad, btnUnload, btnPress, btnRelease, btnEnableMWP, btnDisableMWP})
        b->SetEnabled(false);
}

} // namespace CheckPanes
