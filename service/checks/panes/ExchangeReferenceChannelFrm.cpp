/*
 * Shows a filter set, six excitation and six emission positions with their flat field parameters,
 * as text fields and converts the fields back when the user saves or writes. The check supplies
 * the set through BOObjectChangedHandler, and UpdateForm fills the fields from it. Save and Write
 * go the other way: HandBack calls UpdateClass, then gives the check the set and the chosen
 * selection. The form only points to the set and does not own it. Conversion errors travel as
 * exceptions up to the click handlers installed in the constructor.
 */
#include "service/checks/panes/ExchangeReferenceChannelFrm.h"

#include "service/checks/objects/ExchangeReferenceChannel.h"

#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "service/checks/core/ResponseObject.h"
#include "service/framework/views/CUIMessageDlg.h"
#include "service/framework/views/alarms/HTMLHelpView.h"

#include <QLineEdit>

#include <cmath>
#include <limits>

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::FailedValueName;
using CheckCore::OutputValueName;
using CheckCore::TVktFilters;

namespace {

const TCheckFormRegistration ExchangeReferenceChannelRegistration(
    "TfrmExchangeReferenceChannel",
    [](int number) -> TFraDiagnosticCheckBase* { return new TfrmExchangeReferenceChannel(nullptr, number); });

constexpr int kFormWidth = 1016, kFormHeight = 759;
constexpr double kSecondsPerDay = 86400.0;

// Dates are stored as seconds from 1970-01-01 01:00, while a TDateTime counts days. DateText and
// ToDate must share this base, or a date would shift each time it is shown and read back.
Rtl::TDateTime BaseTime() { return Rtl::EncodeDate(1970, 1, 1) + Rtl::EncodeTime(1, 0, 0, 0); }

void SetCuiFont(UiKit::TFont* font) {
    font->SetName("Arial");
    font->SetHeight(16);
    font->SetStyle({UiKit::fsBold});
}

// A date longer than its field shows its beginning.
void ShowDate(TTntCUIEdit* edit, std::int32_t seconds) {
    edit->SetText(TfrmExchangeReferenceChannel::DateText(seconds));
    // Setting the text leaves the cursor at its end, which scrolls a long date. If the widget is
    // no QLineEdit, only the text is set.
    if (auto* line = qobject_cast<QLineEdit*>(edit->Widget())) line->setCursorPosition(0);
}

// Throws on text that is no integer, such as the "-" of a field that was never filled; callers
// rely on this to stop a save or write.
int ToInt(TTntCUIEdit* edit) { return Rtl::StrToInt(edit->Text()); }

// Only OK counts as consent; any other way of ending the dialog gives false.
bool Confirmed(const char* text) {
    return AppFrameBaseViews::TDlgCUIMessage::ShowMessage(
               text, ServiceDefinitions::mtWarning,
               ServiceDefinitions::TMsgDlgButtons{ServiceDefinitions::mbOK, ServiceDefinitions::mbCancel}) ==
           ServiceDefinitions::mrOk;
}

} // namespace

// Creates every field before the check is set, because the check's events write to them.
TfrmExchangeReferenceChannel::TfrmExchangeReferenceChannel(Rtl::TComponent* owner, int checkNumber)
    : TCheckObjectForm(owner, checkNumber) {
    SetName("frmExchangeReferenceChannel");
    SetCaption("2.2.13 Exchange Reference Channel");
    SetClientSize(kFormWidth, kFormHeight);

    gbxExWaveLength = MakeGroup("gbxExWaveLength", "Ex-Wavelength", 8, 5, 329, 180);
    gbxEmWaveLength = MakeGroup("gbxEmWaveLength", "Em-Wavelength", 8, 189, 329, 148);
    // The second number is the left edge of a column and must match the left of the edits made
    // below. It also identifies the date and scaling columns, which get a tooltip, and the date
    // its greater width of 127.
    const std::pair<const char*, int> heads[] = {{"[nm]", 50}, {"BW", 87}, {"Type", 124}, {"Date", 161}, {"Scl", 289}};
    for (const auto& [text, left] : heads) {
        TTntCUILabel* head = MakeLabel(gbxExWaveLength, text, left, 18, left == 161 ? 127 : 36);
        if (left == 161) head->Widget()->setToolTip("Date information");
        if (left == 289) head->Widget()->setToolTip("Scaling Factor");
    }
    for (int p = 0; p < 6; ++p) {
        const std::string n = std::to_string(p);
        // The last row, p = 5, starts at 148 in the excitation group of height 180 and at 125 in
        // the emission group of height 148, so six rows of 18 just fit.
        const int exTop = 38 + 22 * p, emTop = 20 + 21 * p;
        MakeLabel(gbxExWaveLength, "Pos " + n, 8, exTop, 40)->SetName("lblExWaveLength" + n);
        edtExWaveLength[p] = MakeEdit(gbxExWaveLength, "edtExWaveLength" + n, 50, exTop, 36);
        edtExBandWidth[p] = MakeEdit(gbxExWaveLength, "edtExBandWidth" + n, 87, exTop, 36);
        edtExType[p] = MakeEdit(gbxExWaveLength, "edtExType" + n, 124, exTop, 36);
        edtExDate[p] = MakeEdit(gbxExWaveLength, "edtExDate" + n, 161, exTop, 127);
        edtExRefChlFactor[p] = MakeEdit(gbxExWaveLength, "edtExRefChlFactor" + n, 289, exTop, 36);
        MakeLabel(gbxEmWaveLength, "Pos " + n, 8, emTop, 40)->SetName("lblEmWaveLength" + n);
        edtEmWaveLength[p] = MakeEdit(gbxEmWaveLength, "edtEmWaveLength" + n, 50, emTop, 36);
        edtEmBandWidth[p] = MakeEdit(gbxEmWaveLength, "edtEmBandWidth" + n, 87, emTop, 36);
        edtEmType[p] = MakeEdit(gbxEmWaveLength, "edtEmType" + n, 124, emTop, 36);
        edtEmDate[p] = MakeEdit(gbxEmWaveLength, "edtEmDate" + n, 161, emTop, 127);

        // Excitation position 0 is captioned "Basic"; its parameters are the ones btnWriteClick
        // examines before writing.
        const std::string exCaption = p == 0 ? std::string("Basic") : "Ex-Pos " + n;
        // Six groups at steps of 112 end at 344 + 560 + 100 = 1004, the right edge of the scaling
        // group below and within the form's width of 1016.
        gbxExFlatFieldParams[p] = MakeGroup("gbxEx" + n + "FlatFieldParams", exCaption.c_str(), 344 + 112 * p, 5, 100, 147);
        gbxEmFlatFieldParams[p] =
            MakeGroup("gbxEm" + n + "FlatFieldParams", ("Em-Pos " + n).c_str(), 344 + 112 * p, 157, 100, 147);
        for (int i = 0; i < CheckCore::NumberOfFlatFieldParams; ++i) {
            // Here both digits count from 1, unlike the other field names: position 0, parameter 5
            // is "edtExFlatfieldParam16".
            const std::string number = std::to_string(i + 1), digits = std::to_string(p + 1) + number;
            const int top = 20 + 20 * i;
            MakeLabel(gbxExFlatFieldParams[p], number, 8, top, 12);
            MakeLabel(gbxEmFlatFieldParams[p], number, 8, top, 12);
            edtExFlatfieldParam[p][i] = MakeEdit(gbxExFlatFieldParams[p], "edtExFlatfieldParam" + digits, 20, top, 72);
            edtEmFlatfieldParam[p][i] = MakeEdit(gbxEmFlatFieldParams[p], "edtEmFlatfieldParam" + digits, 20, top, 72);
        }
    }

    gbxDefaultAndScaling = MakeGroup("gbxDefaultAndScaling", "Default Positions and Scaling Factor", 344, 312, 660, 97);
    // Holds the address of each member pointer, so the loop below can store the new edit in it. A
    // further value also needs its place in Fields, UpdateForm and UpdateClass.
    const struct {
        TTntCUIEdit** Edit;
        const char* Name;
        const char* Caption;
        int Left, Top;
    } globals[] = {{&edtCoverMarkerExFilterPos, "edtCoverMarkerExFilterPos", "Cover Marker Ex Filter Pos", 8, 24},
                   {&edtCoverMarkerEmFilterPos, "edtCoverMarkerEmFilterPos", "Cover Marker Em Filter Pos", 8, 48},
                   {&edtLampIntensityFilterPos, "edtLampIntensityFilterPos", "Lamp Intensity Filter Pos", 8, 72},
                   {&edtFluorScalingFactor, "edtFluorScalingFactor", "FluorScalingFactor", 330, 24},
                   {&edtLampMinIntensity, "edtLampMinIntensity", "Lamp minimal intensity", 330, 48}};
    for (const auto& g : globals) {
        MakeLabel(gbxDefaultAndScaling, g.Caption, g.Left, g.Top, 230);
        *g.Edit = MakeEdit(gbxDefaultAndScaling, g.Name, g.Left + 236, g.Top, 80);
    }

    pnlRefChannelInput = Rtl::New<TTntCUIPanel>(this);
    pnlRefChannelInput->SetName("pnlRefChannelInput");
    pnlRefChannelInput->SetParent(pnlBack);
    pnlRefChannelInput->SetBounds(546, 420, 458, 189);
    pnlRefChannelInput->SetCaption("");
    gbxInstrument = Rtl::New<TTntCUIGroupBox>(this);
    gbxFile = Rtl::New<TTntCUIGroupBox>(this);
    for (auto [box, name, caption, top] : {std::tuple{gbxInstrument, "gbxInstrument", "Instrument", 8},
                                           std::tuple{gbxFile, "gbxFile", "XML-File", 96}}) {
        box->SetName(name);
        box->SetParent(pnlRefChannelInput);
        box->SetBounds(16, top, 289, 81);
        box->SetCaption(caption);
        SetCuiFont(box->Font());
    }
    // The last argument is the selection the check receives. Read, Load and Edit keep the click
    // MakeSelectionButton gives them; Save and Write get their own below, and the selections they
    // pass to HandBack must stay the same as here.
    btnRead = MakeSelectionButton(gbxInstrument, "btnRead", "Read", 12, 30, 121, 40, CheckCore::LBT_SEL_2);
    btnWrite = MakeSelectionButton(gbxInstrument, "btnWrite", "Write", 156, 30, 121, 40, CheckCore::LBT_SEL_4);
    btnLoad = MakeSelectionButton(gbxFile, "btnLoad", "Load", 12, 30, 121, 40, CheckCore::LBT_SEL_5);
    btnSave = MakeSelectionButton(gbxFile, "btnSave", "Save", 156, 30, 121, 40, CheckCore::LBT_SEL_1);
    btnEdit = MakeSelectionButton(pnlRefChannelInput, "btnEdit", "Edit", 320, 121, 121, 40, CheckCore::LBT_SEL_3);
    // Save and Write copy the fields back first; a field that is no value stops them with its error shown.
    for (auto [button, click] : {std::pair{btnSave, &TfrmExchangeReferenceChannel::btnSaveClick},
                                 std::pair{btnWrite, &TfrmExchangeReferenceChannel::btnWriteClick}}) {
        // The member function pointer is captured by value, since the loop variables are gone when
        // the button is clicked.
        button->OnClick = [this, click](Rtl::TObject*) {
            try {
                (this->*click)();
            } catch (const std::exception& e) {
                // HandBack has set the form busy and running before it converts the fields, so an
                // error has to undo both, or the form would stay in that state.
                SetBusy(false);
                SetTestState(csAreaTabSelected, CheckCore::STATE_READY);
                AppFrameBaseViews::TDlgCUIMessage::ShowMessage(e.what(), ServiceDefinitions::mtError,
                                                               ServiceDefinitions::TMsgDlgButtons{ServiceDefinitions::mbOK});
            }
        };
    }
    for (TTntCUIButton* button : {btnRead, btnWrite, btnLoad, btnSave, btnEdit}) SetCuiFont(button->GetCUI()->Font());

    // The address of the filter set is taken before the move, after which check is null. Moving
    // the unique_ptr does not move the object it owns, so the address stays valid while the form
    // keeps the check.
    auto check = std::make_unique<CheckObjects::TExchangeReferenceChannel>(checkNumber);
    // Until the check shows a set, the fields belong to its own one: Save and Write still convert every field.
    FFilterParameter = &check->FilterSet();
    SetCheck(std::move(check));

    // Controls of the base form that have no use here; the space goes to the filter tables.
    for (UiKit::TControl* hidden : std::initializer_list<UiKit::TControl*>{
             btnNext, pnlInstruction, pnlInstructionBackground, pnlInput, vwrDescription, lblCheckOutput, pnlTestResult})
        hidden->SetVisible(false);
    lblOutput1->SetCaption("Ref. Channel Data");
    lblOutput1->SetVisible(true);
    pnlOutputValue1->SetVisible(true);
    // Takes top and height from the input panel so that both stand in one row, at 420 with a
    // height of 189.
    pnlOutput->SetBounds(pnlOutput->Left(), pnlRefChannelInput->Top(), pnlOutput->Width(), pnlRefChannelInput->Height());
    // Placed 80 above the bottom edge, at 679, with the same margin on the right as on the left.
    pnlFooter->SetBounds(pnlFooter->Left(), kFormHeight - 80, kFormWidth - 2 * pnlFooter->Left(), pnlFooter->Height());
    btnCancel->SetBounds(kFormWidth - 140 - pnlFooter->Left(), btnCancel->Top(), 121, btnCancel->Height());
}

// The form is the owner, and pnlBack is the parent that shows the group.
TTntCUIGroupBox* TfrmExchangeReferenceChannel::MakeGroup(const std::string& name, const char* caption, int left, int top,
                                                          int width, int height) {
    TTntCUIGroupBox* box = Rtl::New<TTntCUIGroupBox>(this);
    box->SetName(name);
    box->SetParent(pnlBack);
    box->SetBounds(left, top, width, height);
    box->SetCaption(caption);
    box->CUI()->SetColorScheme(csAreaTabSelected);
    SetCuiFont(box->Font());
    return box;
}

TTntCUILabel* TfrmExchangeReferenceChannel::MakeLabel(UiKit::TWinControl* parent, const std::string& caption, int left,
                                                      int top, int width) {
    TTntCUILabel* label = Rtl::New<TTntCUILabel>(this);
    label->SetParent(parent);
    label->SetBounds(left, top, width, 18);
    label->SetCaption(caption);
    return label;
}

// An edit starts read-only and with "-" as its text. That text marks a field without a value:
// btnWriteClick looks for it and ToInt rejects it.
TTntCUIEdit* TfrmExchangeReferenceChannel::MakeEdit(UiKit::TWinControl* parent, const std::string& name, int left,
                                                    int top, int width) {
    TTntCUIEdit* edit = Rtl::New<TTntCUIEdit>(this);
    edit->SetName(name);
    edit->SetParent(parent);
    // Turned off before the bounds are set, so that the height of 18 is not adapted to the font.
    edit->SetAutoSize(false);
    edit->SetBounds(left, top, width, 18);
    edit->SetBorderStyle(UiKit::bsNone);
    edit->SetTabStop(false);
    edit->SetReadOnly(true);
    edit->GetCUI()->SetColorScheme(csAreaTabSelected);
    UiKit::TFont font;
    SetCuiFont(&font);
    edit->SetFont(&font);
    edit->SetText("-");
    return edit;
}

// Lists the fields from the general values through the excitation side to the emission side. With
// six positions this makes 5 + 30 + 36 + 24 + 36 = 131 fields.
std::vector<TTntCUIEdit*> TfrmExchangeReferenceChannel::Fields() const {
    std::vector<TTntCUIEdit*> fields{edtCoverMarkerExFilterPos, edtCoverMarkerEmFilterPos, edtLampIntensityFilterPos,
                                     edtFluorScalingFactor, edtLampMinIntensity};
    auto add = [&](const TRow& row) { fields.insert(fields.end(), row.begin(), row.end()); };
    for (const TRow* row : {&edtExWaveLength, &edtExBandWidth, &edtExType, &edtExDate, &edtExRefChlFactor}) add(*row);
    for (const TRow& row : edtExFlatfieldParam) add(row);
    for (const TRow* row : {&edtEmWaveLength, &edtEmBandWidth, &edtEmType, &edtEmDate}) add(*row);
    for (const TRow& row : edtEmFlatfieldParam) add(row);
    return fields;
}

// The 29 fields a user may change: five general values and four rows of six. Band widths, types,
// dates and the flat field parameters outside the basic row stay read-only, although UpdateClass
// converts them as well.
std::vector<TTntCUIEdit*> TfrmExchangeReferenceChannel::EditableFields() const {
    std::vector<TTntCUIEdit*> fields{edtLampIntensityFilterPos, edtCoverMarkerExFilterPos, edtCoverMarkerEmFilterPos,
                                     edtFluorScalingFactor, edtLampMinIntensity};
    for (const TRow* row : {&edtExWaveLength, &edtExFlatfieldParam[0], &edtExRefChlFactor, &edtEmWaveLength})
        fields.insert(fields.end(), row->begin(), row->end());
    return fields;
}

// The time is left out at midnight. 0 gives "1970-01-01 01:00:00", while 82800, 23 hours later,
// falls on midnight and gives "1970-01-02". In the format "nn" stands for the minutes.
std::string TfrmExchangeReferenceChannel::DateText(std::int32_t seconds) {
    const Rtl::TDateTime value = BaseTime() + seconds / kSecondsPerDay;
    const Rtl::TDateTimeParts parts = Rtl::DecodeDateTime(value);
    const bool midnight = parts.Hour == 0 && parts.Minute == 0 && parts.Second == 0;
    return Rtl::FormatDateTime(midnight ? "yyyy-mm-dd" : "yyyy-mm-dd hh:nn:ss", value);
}

// The inverse of DateText: "1970-01-01" is midnight, one hour before the base time, and gives
// -3600. Rounding is needed because a day fraction is seldom exact, and plain truncation could
// lose a second.
std::int32_t TfrmExchangeReferenceChannel::ToDate(const std::string& text) {
    Rtl::TDateTime value = 0;
    if (!Rtl::TryStrToDateTime(text, value)) throw Rtl::EConvertError("'" + text + "' is not a valid date and time");
    // The distance keeps its sign: a date before the base time is one, not a later one.
    const double seconds = std::round((value - BaseTime()) * kSecondsPerDay);
    // Checked while the value is still a double, as converting one that does not fit into 32 bits
    // is undefined.
    if (seconds < std::numeric_limits<std::int32_t>::min() || seconds > std::numeric_limits<std::int32_t>::max())
        throw Rtl::ERangeError("'" + text + "' is out of the dates' range");
    return static_cast<std::int32_t>(seconds);
}

// Writes every field and so replaces edits that were not handed back. Without a set the fields
// keep what they show.
void TfrmExchangeReferenceChannel::UpdateForm() {
    if (!FFilterParameter) return;
    const TVktFilters& f = *FFilterParameter;
    auto show = [](TTntCUIEdit* edit, int value) { edit->SetText(std::to_string(value)); };
    show(edtCoverMarkerExFilterPos, f.ExMarkerDetectionFilterPos);
    show(edtCoverMarkerEmFilterPos, f.EmMarkerDetectionFilterPos);
    show(edtLampIntensityFilterPos, f.LampIntensityFilterPos);
    show(edtFluorScalingFactor, f.FluorScalingFactor);
    show(edtLampMinIntensity, f.LampMinIntensity);
    for (int p = 0; p < 6; ++p) show(edtExWaveLength[p], f.GetExFilter(p).WaveLength());
    for (int p = 0; p < 6; ++p) show(edtExBandWidth[p], f.GetExFilter(p).BandWidth());
    for (int p = 0; p < 6; ++p) show(edtExType[p], f.GetExFilter(p).FilterType());
    for (int p = 0; p < 6; ++p) ShowDate(edtExDate[p], f.GetExFilter(p).Date());
    for (int p = 0; p < 6; ++p) show(edtExRefChlFactor[p], f.GetExFilter(p).RefChannelFactor());
    // The first index is the filter position, the second the parameter, in the same order in which
    // UpdateClass reads them.
    for (int p = 0; p < 6; ++p)
        for (int i = 0; i < 6; ++i) show(edtExFlatfieldParam[p][i], f.GetExFilter(p).GetFlatFieldParam(i));
    for (int p = 0; p < 6; ++p) show(edtEmWaveLength[p], f.GetEmFilter(p).WaveLength());
    for (int p = 0; p < 6; ++p) show(edtEmBandWidth[p], f.GetEmFilter(p).BandWidth());
    for (int p = 0; p < 6; ++p) show(edtEmType[p], f.GetEmFilter(p).FilterType());
    for (int p = 0; p < 6; ++p) ShowDate(edtEmDate[p], f.GetEmFilter(p).Date());
    for (int p = 0; p < 6; ++p)
        for (int i = 0; i < 6; ++i) show(edtEmFlatfieldParam[p][i], f.GetEmFilter(p).GetFlatFieldParam(i));
}

// A field that does not convert throws out of here and through HandBack, so the check receives
// neither the set nor a selection.
void TfrmExchangeReferenceChannel::UpdateClass() {
    if (!FFilterParameter) return;
    TVktFilters& f = *FFilterParameter;
    f.FluorScalingFactor = ToInt(edtFluorScalingFactor);
    f.LampMinIntensity = ToInt(edtLampMinIntensity);
    f.ExMarkerDetectionFilterPos = ToInt(edtCoverMarkerExFilterPos);
    f.EmMarkerDetectionFilterPos = ToInt(edtCoverMarkerEmFilterPos);
    f.LampIntensityFilterPos = ToInt(edtLampIntensityFilterPos);
    // Converts one row of six parameters; the first bad field throws.
    auto params = [](const TRow& row) {
        std::array<int, 6> v{};
        for (std::size_t i = 0; i < 6; ++i) v[i] = ToInt(row[i]);
        return v;
    };
    // All fields of a position are converted before its Update call, so an error leaves that
    // filter as it was rather than half changed.
    for (int p = 0; p < 6; ++p) {
        const int bandWidth = ToInt(edtExBandWidth[p]), type = ToInt(edtExType[p]), date = ToDate(edtExDate[p]->Text()),
                  factor = ToInt(edtExRefChlFactor[p]);
        const std::array<int, 6> v = params(edtExFlatfieldParam[p]);
        const int waveLength = ToInt(edtExWaveLength[p]);
        // The arguments are all integers, so the compiler would not notice two that were swapped.
        // The order is position, wavelength, band width, type, date, factor and the six
        // parameters.
        f.GetExFilter(p).Update(p, waveLength, bandWidth, type, date, factor, v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    for (int p = 0; p < 6; ++p) {
        const int bandWidth = ToInt(edtEmBandWidth[p]), type = ToInt(edtEmType[p]), date = ToDate(edtEmDate[p]->Text());
        const std::array<int, 6> v = params(edtEmFlatfieldParam[p]);
        const int waveLength = ToInt(edtEmWaveLength[p]);
        // Emission filters have no reference channel factor, so the parameters follow the date
        // directly.
        f.GetEmFilter(p).Update(p, waveLength, bandWidth, type, date, v[0], v[1], v[2], v[3], v[4], v[5]);
    }
}

// Driven by the check through output value 1; fields outside EditableFields are not touched in
// either direction.
void TfrmExchangeReferenceChannel::ReadOnlyParameterEdit(bool readOnly) {
    for (TTntCUIEdit* edit : EditableFields()) edit->SetReadOnly(readOnly);
}

// Common path of Save and Write, which differ only in the selection. Busy and running are set
// first, and the fields are converted before the check hears anything.
void TfrmExchangeReferenceChannel::HandBack(int selection) {
    SetBusy(true);
    SetTestState(csAreaTabSelected, CheckCore::STATE_RUNNING);
    UpdateClass();
    // The check takes only the reference; the carrier is the handler's.
    CheckCore::TResponseObject response;
    response.SetValueAsReferenceType(FFilterParameter);
    if (FDiagnosticCheck) {
        // The response goes in before the action, so the set is in place when the check learns of
        // the selection.
        FDiagnosticCheck->SetResponseObject(&response);
        FDiagnosticCheck->SetLastAction(selection);
    }
}

void TfrmExchangeReferenceChannel::btnSaveClick() { HandBack(CheckCore::LBT_SEL_1); }

void TfrmExchangeReferenceChannel::btnWriteClick() {
    // Looks for empty basic parameters before any conversion, so the user gets the message about
    // them instead of a conversion error from ToInt.
    const TRow& basic = edtExFlatfieldParam[0];
    for (TTntCUIEdit* edit : basic)
        if (edit->Text() == "-") {
            AppFrameBaseViews::TDlgCUIMessage::ShowMessage(
                kInvalidBasicText, ServiceDefinitions::mtError,
                ServiceDefinitions::TMsgDlgButtons{ServiceDefinitions::mbCancel});
            return;
        }
    // The basic row counts as default when its sixth value is 100000000 or one of the first five
    // is 0: 5, 0, 5, 5, 5, 7 does, 5, 5, 5, 5, 5, 7 does not.
    bool defaults = ToInt(basic[5]) == 100000000;
    for (std::size_t i = 0; i < 5; ++i) defaults = defaults || ToInt(basic[i]) == 0;
    // Default values bring an extra question before the usual one. Cancelling either leaves the
    // set and the check untouched.
    if (defaults && !Confirmed(kDefaultBasicText)) return;
    if (!Confirmed(kConfirmWriteText)) return;
    HandBack(CheckCore::LBT_SEL_4);
}

void TfrmExchangeReferenceChannel::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    // The base form sees each value first; the branches below add what concerns this form's own
    // controls.
    inherited::BODataChangedHandler(name, value);
    if (name == OutputValueName(1)) {
        // True locks the editable fields, false opens them.
        ReadOnlyParameterEdit(value.AsBoolean());
    } else if (name == OutputValueName(2)) {
        ShowValue(pnlOutputValue1, value.AsString(), csCondNormal);
    } else if (name == FailedValueName(2)) {
        // Shares the panel with the normal value above, so the latest report decides text and
        // colour.
        ShowValue(pnlOutputValue1, value.AsString(), csCondAlarm);
    } else if (name == CheckCore::NOTIFY_CHECK_DONE && !value.AsBoolean()) {
        // A check that ends with false takes all five actions away; nothing in this handler
        // enables them again.
        for (TTntCUIButton* button : {btnEdit, btnLoad, btnSave, btnWrite, btnRead}) button->SetEnabled(false);
    }
}

void TfrmExchangeReferenceChannel::BOObjectChangedHandler(Rtl::TObject*, Rtl::TObject* bo) {
    // An object of another type, or none, gives null. UpdateForm and UpdateClass then return at
    // once and the fields keep their text. Otherwise the object must live as long as the form may
    // still read from or write to it.
    FFilterParameter = dynamic_cast<TVktFilters*>(bo);
    UpdateForm();
}

} // namespace CheckPanes
