/*
 * Builds the forms for the supply voltages and for the fans, and registers a maker for each during
 * static initialization. The voltage form only displays: its own panel of five rows replaces the
 * base's output area and is filled by output number. The fan form keeps the base's first three
 * output rows and replaces the input area with buttons, whose clicks reach the check as selections
 * 1 to 8. In both, values arrive by name in BODataChangedHandler after the inherited handler has
 * run.
 */
#include "service/checks/panes/CheckPowerSupplyFrm.h"

#include "service/checks/objects/CheckFans.h"
#include "service/checks/objects/CheckPowerSupply.h"

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::OutputValueName;

namespace {
const TCheckFormRegistration PowerSupply("TfrmCheckPowerSupply", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckPowerSupply(nullptr, number);
});
const TCheckFormRegistration Fans("TfrmCheckFans", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckFans(nullptr, number);
});
} // namespace

// ---- power supply

TfrmCheckPowerSupply::TfrmCheckPowerSupply(Rtl::TComponent* owner, int checkNumber)
    : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckPowerSupply");
    SetCaption("5.1 Check Power Supply");
    SetCheck(std::make_unique<CheckObjects::TCheckPowerSupply>(checkNumber));
    btnNext->SetVisible(false);
    pnlOutputPowerSupply = ReplacePanel("pnlOutputPowerSupply", pnlOutput);
    // The rows only show readings, so the whole panel is closed to input.
    pnlOutputPowerSupply->SetEnabled(false);
    static const char* const kLabels[] = {"Power 5V", "Power 24V 1", "Power 24V 2", "Power 24V 3", "Power 24V 4"};
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        TTntCUILabel* label = Rtl::New<TTntCUILabel>(this);
        label->SetName("lblOutputBlock" + n);
        label->SetParent(pnlOutputPowerSupply);
        // Rows are 32 apart and the value panel sits 2 above its label: the last row, index 4, has
        // the label at 138 and the value at 136.
        label->SetBounds(8, 10 + i * 32, 250, 24);
        label->SetCaption(kLabels[i]);
        lblOutputBlock[i] = label;
        TTntCUIPanel* value = Rtl::New<TTntCUIPanel>(this);
        value->SetName("pnlOutputBlockValue" + n);
        value->SetParent(pnlOutputPowerSupply);
        value->SetBounds(266, 8 + i * 32, 185, 28);
        value->SetCaption("");
        value->CUI()->SetColorScheme(csAreaTabSelected);
        pnlOutputBlockValue[i] = value;
    }
    // From here pnlOutput means the visible panel; ReplacePanel needed it to point at the base's
    // panel before this.
    pnlOutput = pnlOutputPowerSupply;
    // The base's input panel stays in use here and takes the height of the output panel, so the
    // two areas match.
    pnlInput->SetHeight(pnlOutputPowerSupply->Height());
}

void TfrmCheckPowerSupply::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // Output numbers start at 1 and rows at 0, so output 2 lands in row 1, "Power 24V 1". The
    // reading gets its unit here, and no limit is applied to it.
    for (int i = 0; i < 5; ++i)
        if (name == OutputValueName(i + 1)) pnlOutputBlockValue[i]->SetCaption(value.AsString() + " V");
    // This lies outside the loop, so a value with any name ends the busy state, even one that
    // fills no row.
    SetBusy(false);
}

// ---- fans

TfrmCheckFans::TfrmCheckFans(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckFans");
    SetCaption("5.2 Check Fans");
    SetCheck(std::make_unique<CheckObjects::TCheckFans>(checkNumber));
    ShowValues(3);
    TTntCUILabel* labels[] = {lblOutput1, lblOutput2, lblOutput3};
    TTntCUIPanel* values[] = {pnlOutputValue1, pnlOutputValue2, pnlOutputValue3};
    static const char* const kLabels[] = {"Block Cycler Fans", "Electronic Rack Fan", "Lamp Fan"};
    for (int i = 0; i < 3; ++i) {
        // The base's rows are moved to tops 12, 52 and 92, the same spacing the button rows below
        // use, so each fan's state stands level with its buttons. A change to the 40 here must be
        // made there too.
        labels[i]->SetTop(12 + 40 * i);
        labels[i]->SetCaption(kLabels[i]);
        values[i]->SetTop(12 + 40 * i);
    }
    pnlInputFans = ReplacePanel("pnlInputFans", pnlInput);
    auto button = [&](const char* name, const char* caption, int column, int row, int selection) {
        // Columns are 62 apart with buttons 58 wide, which leaves a gap of 4; the third column
        // starts at 130 and ends at 188.
        return MakeSelectionButton(pnlInputFans, name, caption, 6 + 62 * column, 12 + 40 * row, 58, 30, selection);
    };
    using namespace CheckCore;
    btnThermoBlockSlow = button("btnThermoBlockSlow", "Slow", 0, 0, LBT_SEL_1);
    btnThermoBlockFast = button("btnThermoBlockFast", "Fast", 1, 0, LBT_SEL_2);
    btnThermoBlockOff = button("btnThermoBlockOff", "Off", 2, 0, LBT_SEL_3);
    btnElectronicRackFanSlow = button("btnElectronicRackFanSlow", "Slow", 0, 1, LBT_SEL_4);
    btnElectronicRackFanFast = button("btnElectronicRackFanFast", "Fast", 1, 1, LBT_SEL_5);
    btnElectronicRackFanOff = button("btnElectronicRackFanOff", "Off", 2, 1, LBT_SEL_6);
    // The lamp fan has no speeds, so its row holds two buttons and the third column stays empty.
    btnLampOn = button("btnLampOn", "On", 0, 2, LBT_SEL_7);
    btnLampOff = button("btnLampOff", "Off", 1, 2, LBT_SEL_8);
    pnlInput = pnlInputFans;
}

void TfrmCheckFans::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    TTntCUIPanel* values[] = {pnlOutputValue1, pnlOutputValue2, pnlOutputValue3};
    for (int i = 0; i < 3; ++i) {
        if (name != OutputValueName(i + 1)) continue;
        const std::string text = value.AsString();
        // "Off" counts as the normal state and a running fan gets the warning scheme, whatever its
        // speed. A text that is not listed is still shown, in the neutral scheme.
        const TColorScheme scheme = text == "Off"                                     ? csCondNormal
                                    : text == "Slow" || text == "Fast" || text == "On" ? csCondWarn
                                    : text == "Failure"                                ? csCondAlarm
                                                                                       : csAreaTabSelected;
        ShowValue(values[i], text, scheme);
    }
}

} // namespace CheckPanes
