#include "service/overview/InstrumentDetailsViewFra.h"

#include "service/overview/StatusDetailsViewMediatingView.h"

#include "service/access/basic/BasicIAIntf.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/packs/cuicontrols/CUIPanels.h"

#include <cmath>
#include <cstdio>

namespace DeviceOverview {

using namespace CUIControls;

namespace {

const Rtl::TClassRegistrar DetailsRegistrar(TFraInstrumentDetailsView::StaticClass());
struct TDetailsRegistration {
    TDetailsRegistration() { UiKit::RegisterComponentClass(UiKit::ComponentClass<TFraInstrumentDetailsView>()); }
    ~TDetailsRegistration() { UiKit::UnregisterComponentClass(UiKit::ComponentClass<TFraInstrumentDetailsView>()); }
} DetailsRegistration;

constexpr int kRow = 30;

TTntCUIGroupBox* Group(TFraInstrumentDetailsView* page, const char* name, const char* caption, int left, int top,
                       int width, int height) {
    auto* group = Rtl::New<TTntCUIGroupBox>(page);
    group->SetName(name);
    group->SetParent(page->pnlBack);
    group->SetCaption(caption);
    group->SetBounds(left, top, width, height);
    group->CUI()->SetColorScheme(csAreaTabSelected);
    return group;
}

TTntCUILabel* Label(TFraInstrumentDetailsView* page, UiKit::TWinControl* parent, const std::string& caption, int left,
                    int top, int width) {
    auto* label = Rtl::New<TTntCUILabel>(page);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetBounds(left, top + 4, width, 20);
    return label;
}

TTntCUIEdit* Edit(TFraInstrumentDetailsView* page, UiKit::TWinControl* parent, const std::string& name, int left,
                  int top, int width) {
    auto* edit = Rtl::New<TTntCUIEdit>(page);
    edit->SetName(name);
    edit->SetParent(parent);
    edit->SetReadOnly(true);
    edit->SetBounds(left, top, width, 26);
    edit->SetText("");
    return edit;
}

// A caption and its read-only field on the row of the group.
TTntCUIEdit* Field(TFraInstrumentDetailsView* page, UiKit::TWinControl* group, const char* caption,
                   const char* name, int row, int labelWidth = 258, int editWidth = 160) {
    const int top = 30 + row * kRow;
    Label(page, group, caption, 12, top, labelWidth);
    return Edit(page, group, name, 12 + labelWidth, top, editWidth);
}

TTntCUICheckBox* Check(TFraInstrumentDetailsView* page, UiKit::TWinControl* group, const std::string& name, int left,
                       int top) {
    auto* box = Rtl::New<TTntCUICheckBox>(page);
    box->SetName(name);
    box->SetParent(group);
    box->SetCaption("");
    box->SetBounds(left, top, 26, 26);
    box->SetEnabled(false);
    return box;
}

} // namespace

std::string FormatFixed(double value, int precision, int digits) {
    char text[64];
    if (!std::isfinite(value)) {
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    // Round to the significant digits first, then show the decimals asked for.
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    const double rounded = std::strtod(text, nullptr);
    const int exponent = rounded == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(rounded))));
    if (exponent >= precision) {
        std::snprintf(text, sizeof text, "%.*E", precision - 1, rounded);
        return text;
    }
    std::snprintf(text, sizeof text, "%.*f", digits, rounded);
    return text;
}

TFraInstrumentDetailsView::TFraInstrumentDetailsView(Rtl::TComponent* owner) : TFraCUIBase(owner) {
    SetName("FraInstrumentDetailsView");
    SetBounds(0, 0, 1000, 640);

    auto* info = Group(this, "grbInstrumentInformation", "Instrument Information", 10, 10, 470, 130);
    edtInstrumentId = Field(this, info, "Serial No (InstrumentID)", "edtInstrumentId", 0);
    edtIpAddress = Field(this, info, "IP Address", "edtIpAddress", 1);
    edtIpAddress->SetText("0.0.0.0");
    edtAppVersion = Field(this, info, "Instrument Software Version", "edtAppVersion", 2);

    auto* stats = Group(this, "grbInstrumentStatistics", "Instrument Statistics", 10, 150, 470, 440);
    edtTotalRuntime = Field(this, stats, "Total Runtime", "edtTotalRuntime", 0);
    Label(this, stats, "min", 434, 30, 30);
    edtTotalStandbyTime = Field(this, stats, "Total Standby Time", "edtTotalStandbyTime", 1);
    Label(this, stats, "min", 434, 30 + kRow, 30);
    edtInitsStarted = Field(this, stats, "Inits Started", "edtInitsStarted", 2);
    edtInitsCompleted = Field(this, stats, "Inits Completed", "edtInitsCompleted", 3);
    edtRunsStarted = Field(this, stats, "Runs Started", "edtRunsStarted", 4);
    edtRunsCompleted = Field(this, stats, "Runs Completed", "edtRunsCompleted", 5);
    edtRunsAborted = Field(this, stats, "Runs Aborted", "edtRunsAborted", 6);
    edtHWErrors = Field(this, stats, "HW Errors", "edtHWErrors", 7);
    edtSWErrors = Field(this, stats, "SW Errors", "edtSWErrors", 8);
    edtPowerFails = Field(this, stats, "Power Fails while not in standby", "edtPowerFails", 9);
    edtPowerBreaks = Field(this, stats, "Power Breaks", "edtPowerBreaks", 10);
    edtLoadingMovements = Field(this, stats, "Loading Movements", "edtLoadingMovements", 11);
    edtCoverHeaterMovements = Field(this, stats, "Cover Heater Movements", "edtCoverHeaterMovements", 12);

    // The filter wheels: one column per position, the marker and lamp-intensity flags below each value.
    auto* filter = Group(this, "grbFilter", "Filter", 490, 10, 500, 250);
    Label(this, filter, "Excitation", 12, 30, 90);
    Label(this, filter, "Emission", 12, 150, 90);
    for (int p = 0; p < kFilterPositions; ++p) {
        const std::string digit = std::to_string(p);
        const int left = 110 + p * 62;
        Label(this, filter, digit, left + 20, 10, 20);
        edtExcitationPos[std::size_t(p)] = Edit(this, filter, "edtExcitationPos" + digit, left, 30, 56);
        cbxMarkerDetectionEx[std::size_t(p)] = Check(this, filter, "cbxMarkerDetectionEx" + digit, left + 15, 60);
        cbxLampIntensityFilter[std::size_t(p)] = Check(this, filter, "cbxLampIntensityFilter" + digit, left + 15, 90);
        edtEmissionPos[std::size_t(p)] = Edit(this, filter, "edtEmissionPos" + digit, left, 150, 56);
        cbxMarkerDetectionEm[std::size_t(p)] = Check(this, filter, "cbxMarkerDetectionEm" + digit, left + 15, 180);
    }
    Label(this, filter, "Marker", 12, 60, 90);
    Label(this, filter, "Lamp", 12, 90, 90);
    Label(this, filter, "Marker", 12, 180, 90);
    Label(this, filter, "Fluor Scaling Factor", 12, 214, 200);
    edtFluorScalingFactor = Edit(this, filter, "edtFluorScalingFactor", 250, 210, 120);

    auto* lamp = Group(this, "grbLampStatistics", "Lamp Statistics", 490, 270, 500, 180);
    edtOriginIntensity = Field(this, lamp, "Origin Intensity", "edtOriginIntensity", 0);
    edtCurrentIntensity = Field(this, lamp, "Current Intensity", "edtCurrentIntensity", 1);
    edtSwitchings = Field(this, lamp, "Switchings", "edtSwitchings", 2);
    edtOperationTime = Field(this, lamp, "Operation Time", "edtOperationTime", 3);
    Label(this, lamp, "min", 434, 30 + 3 * kRow, 30);
    edtMinimalIntensity = Field(this, lamp, "Minimal Intensity", "edtMinimalIntensity", 4);

    auto* block = Group(this, "grbBlockCoverStatistics", "Block / Cover Statistics", 490, 460, 500, 220);
    edtCoverHeatings = Field(this, block, "Cover Heatings", "edtCoverHeatings", 0);
    edtPeltierCycles = Field(this, block, "Peltier Cycles", "edtPeltierCycles", 1);
    edtMeltings = Field(this, block, "Meltings", "edtMeltings", 2);
    edtCalibrationDate = Field(this, block, "Calibration Date", "edtCalibrationDate", 3, 258, 200);
    edtMxValue = Field(this, block, "Mx-Value", "edtMxValue", 4);
    edtBValue = Field(this, block, "B-Value", "edtBValue", 5);
    SetBounds(0, 0, 1000, 690);

    FAccess = DeviceAccessFactory::TInstrAccessFactory().GetVktDeviceAccess();
    FView = std::make_unique<TStatusDetailsViewMediatingView>(this);
}

TFraInstrumentDetailsView::~TFraInstrumentDetailsView() {
    FView.reset();
    FAccess = nullptr;
}

void TFraInstrumentDetailsView::DoActivate() {
    TFraCUIBase::DoActivate();
    if (!FAccess) return;
    auto basic = Rtl::Supports<BasicDeviceAccess::IBasicIA>(FAccess);
    if (!basic) return;
    edtIpAddress->SetColor(basic->IsOnline() ? kAddressOnlineColor : kAddressOfflineColor);
    edtIpAddress->SetText(basic->GetInstrIPAddress());
}

} // namespace DeviceOverview
