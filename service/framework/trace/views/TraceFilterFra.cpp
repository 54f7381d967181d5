/*
 * Builds the frame in which a trace filter is edited, and the two dialogs that show it, one with a
 * single frame and one with separate frames for writing and sending. SetTraceProperties spreads a
 * set of properties over the controls and GetTraceProperties collects them again, with event
 * classes and types translated between check boxes and number lists. User changes run through
 * Changed, which marks the frame as modified and tells its listener; loading holds this back.
 * Dates travel as day numbers and are converted to Qt values at the pickers. The dialogs only
 * report OK or Cancel, so their caller has to load and fetch the properties.
 */
#include "service/framework/trace/views/TraceFilterFra.h"

#include "platform/rtl/DateTimeFormat.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <QAbstractButton>
#include <QDateTimeEdit>

#include <charconv>
#include <cmath>

namespace TraceScreens {

using namespace TraceKit;

namespace {

// Day 0 of TDateTime is 30 December 1899. It is built once in local time, and both conversions
// must use the same value to undo each other.
const QDateTime& Epoch() {
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch;
}

// A day has 86,400,000 milliseconds. 1.5 becomes 129,600,000, which is noon on 31 December 1899.
// Rounding keeps the small error of a binary fraction from losing a millisecond.
QDateTime ToQt(Rtl::TDateTime value) { return Epoch().addMSecs(static_cast<qint64>(std::llround(value * 86400000.0))); }
Rtl::TDateTime FromQt(const QDateTime& value) { return Epoch().msecsTo(value) / 86400000.0; }

// The owner manages the lifetime and the parent decides where the control appears, so the two can
// differ: the check boxes belong to the frame but sit in a group box. An empty caption leaves the
// control's own one in place.
template <typename T>
T* Make(Rtl::TComponent* owner, UiKit::TWinControl* parent, int left, int top, int width, int height,
        const std::string& caption = {}) {
    auto* c = new T(owner);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    if (!caption.empty()) c->SetCaption(caption);
    return c;
}

UiKit::TLabel* Label(Rtl::TComponent* owner, UiKit::TWinControl* parent, int left, int top, const std::string& text) {
    return Make<UiKit::TLabel>(owner, parent, left, top, 130, 20, text);
}

// The button is also the context of the connection, so the handler goes when the button does. The
// signal comes for changes made by code too, which is why loading needs FSuppress.
void OnToggle(UiKit::TControl* box, std::function<void()> handler) {
    if (auto* b = qobject_cast<QAbstractButton*>(box->Widget()))
        QObject::connect(b, &QAbstractButton::toggled, b, [handler](bool) { handler(); });
}

// Accepts a text only if all of it is a number. "7 " with a blank, "3x", an empty text and a
// number too large for int give no value; "-3" is accepted.
std::optional<int> ToInt(const std::string& s) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

} // namespace

// ---- date and time fields

TDateTimeField::TDateTimeField(Rtl::TComponent* owner, bool timeOnly) : UiKit::TControl(owner), FTimeOnly(timeOnly) {}

// The start value is set before the signal is connected, so creating the widget does not call
// OnChange. The handler uses the field itself, which therefore has to live as long as its widget.
QWidget* TDateTimeField::CreateWidget() {
    auto* edit = new QDateTimeEdit;
    edit->setDisplayFormat(FTimeOnly ? "HH:mm:ss" : "dd.MM.yyyy");
    edit->setCalendarPopup(!FTimeOnly);
    edit->setDateTime(QDateTime::currentDateTime());
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this] {
        if (OnChange) OnChange(this);
    });
    return edit;
}

Rtl::TDateTime TDateTimeField::Value() {
    auto* edit = qobject_cast<QDateTimeEdit*>(Widget());
    // Returns 0 if the widget is not a date and time editor.
    return edit ? FromQt(edit->dateTime()) : 0;
}

void TDateTimeField::SetValue(Rtl::TDateTime value) {
    if (auto* edit = qobject_cast<QDateTimeEdit*>(Widget())) edit->setDateTime(ToQt(value));
}

// ---- the frame

TfraTraceFilter::TfraTraceFilter(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    SetBounds(0, 0, 500, 330);
    Label(this, this, 8, 10, "Trace IDs: ");
    edTraceIDs = Make<UiKit::TEdit>(this, this, 140, 8, 350, 22);
    Label(this, this, 8, 36, "Trace levels: (0..255) ");
    edTraceLevels = Make<UiKit::TEdit>(this, this, 140, 34, 350, 22);
    edTraceLevels->SetText("0..39");
    edTraceLevels->Widget()->setToolTip("Example: 0..39, 42, 100");
    Label(this, this, 8, 62, "User  IDs:");
    edUserIDs = Make<UiKit::TEdit>(this, this, 140, 60, 350, 22);
    Label(this, this, 8, 88, "Computer ID:");
    edComputerID = Make<UiKit::TEdit>(this, this, 140, 86, 350, 22);

    gbClass = Make<UiKit::TGroupBox>(this, this, 8, 114, 236, 110, "Event Class:");
    const char* classes[] = {"Hints", "Information", "Warnings", "Erros"};
    // Box i stands for event class i + 1. GetEventClass and SetEventClass rely on this order.
    for (int i = 0; i < 4; ++i) cbClass[i] = Make<UiKit::TCheckBox>(this, gbClass, 10, 20 + 21 * i, 180, 20, classes[i]);
    gbType = Make<UiKit::TGroupBox>(this, this, 254, 114, 236, 110, "Event Type");
    // The order here is not the order of the numbers: box 0 stands for type 6, box 1 for 7 to 20
    // and box 2 for 0 to 5.
    const char* types[] = {"Corvex messages", "System messages", "System events"};
    for (int i = 0; i < 3; ++i) cbType[i] = Make<UiKit::TCheckBox>(this, gbType, 10, 20 + 21 * i, 180, 20, types[i]);

    gbDate = Make<UiKit::TGroupBox>(this, this, 8, 230, 482, 70, "Date");
    rbAll = Make<UiKit::TRadioButton>(this, gbDate, 10, 18, 60, 20, "All");
    rbBetween = Make<UiKit::TRadioButton>(this, gbDate, 70, 18, 75, 20, "between");
    dtFromDate = new TDateTimeField(this, false);
    dtFromTime = new TDateTimeField(this, true);
    dtToDate = new TDateTimeField(this, false);
    dtToTime = new TDateTimeField(this, true);
    int left = 145;
    // Date fields are 92 wide and time fields 70, each with a gap of 2. The left edges become 145,
    // 239, 311 and 405.
    for (TDateTimeField* f : {dtFromDate, dtFromTime, dtToDate, dtToTime}) {
        f->SetParent(gbDate);
        f->SetBounds(left, 16, f == dtFromDate || f == dtToDate ? 92 : 70, 22);
        left += f == dtFromDate || f == dtToDate ? 94 : 72;
    }
    rbPrevious = Make<UiKit::TRadioButton>(this, gbDate, 75, 44, 75, 20, "previous");
    edDays = Make<UiKit::TEdit>(this, gbDate, 150, 42, 50, 22);
    edDays->SetText("1");
    Label(this, gbDate, 205, 44, "day(s)");
    rbAll->SetChecked(true);

    cbFilterOff = Make<UiKit::TCheckBox>(this, this, 8, 304, 120, 20, "Filter Off");
    btnReset = Make<UiKit::TButton>(this, this, 415, 302, 75, 24, "Reset");
    btnReset->OnClick = [this](Rtl::TObject*) { Reset(); };

    // Connected only after the start texts and the choice "All" are set, so building the frame
    // does not count as a change.
    for (UiKit::TEdit* e : {edTraceIDs, edTraceLevels, edUserIDs, edComputerID, edDays})
        e->OnChange = [this](Rtl::TObject*) { Changed(); };
    for (UiKit::TCheckBox* c : cbClass) OnToggle(c, [this] { Changed(); });
    for (UiKit::TCheckBox* c : cbType) OnToggle(c, [this] { Changed(); });
    OnToggle(cbFilterOff, [this] { Changed(); });
    for (UiKit::TRadioButton* r : {rbAll, rbBetween, rbPrevious}) OnToggle(r, [this] { EnableDateControls(); });
    // a time picker's time goes into its date picker, which holds the whole bound
    dtFromTime->OnChange = [this](Rtl::TObject*) {
        // Takes the whole days from the date picker and the fraction from the time picker:
        // 46000.25 and 45000.5 give 46000.5. The date pickers get no OnChange here, so this cannot
        // call itself.
        dtFromDate->SetValue(std::floor(dtFromDate->Value()) + (dtFromTime->Value() - std::floor(dtFromTime->Value())));
    };
    dtToTime->OnChange = [this](Rtl::TObject*) {
        dtToDate->SetValue(std::floor(dtToDate->Value()) + (dtToTime->Value() - std::floor(dtToTime->Value())));
    };
    // The choice "All" was made before its handler was connected, so the first state of the date
    // fields has to be set here.
    EnableDateControls();
}

void TfraTraceFilter::Changed() {
    // While properties are loaded, the controls report changes that the user did not make.
    if (FSuppress) return;
    FModified = true;
    if (FOnChange) FOnChange(this);
}

void TfraTraceFilter::EnableDateControls() {
    const bool between = rbBetween->Checked();
    for (TDateTimeField* f : {dtFromDate, dtFromTime, dtToDate, dtToTime}) f->SetEnabled(between);
    edDays->SetEnabled(rbPrevious->Checked());
}

void TfraTraceFilter::SetDateTimeFilter(bool show) { gbDate->SetVisible(show); }

// The list starts with 0, so it is not empty even with no box ticked. An empty list would let all
// classes pass, the opposite of what the boxes show. Hints and Warnings give "0, 1, 3".
std::string TfraTraceFilter::GetEventClass() {
    std::string text = "0";
    for (int i = 0; i < 4; ++i)
        if (cbClass[i]->Checked()) text += ", " + std::to_string(i + 1);
    return text;
}

// Accepts single numbers and ranges: "0, 2..3" ticks Information and Warnings. Entries that are no
// number are skipped, and class 0 has no box.
void TfraTraceFilter::SetEventClass(const std::string& text) {
    std::array<bool, 4> on{};
    for (const std::string& entry : SplitFilterText(text))
        if (const auto r = ParseRange(entry))
            for (int n = 1; n <= 4; ++n) on[n - 1] = on[n - 1] || r->IsInRange(n);
    for (int i = 0; i < 4; ++i) cbClass[i]->SetChecked(on[i]);
}

// Each step looks at the text the one before has left and joins neighbouring ranges, so the order
// must stay. All three boxes give "0..5", then "0..6", then "0..20". Without the first box it is
// "0..5, 7..20", and with none ticked "0".
std::string TfraTraceFilter::GetEventType() {
    std::string text = "0";
    if (cbType[2]->Checked()) text = "0..5";
    if (cbType[0]->Checked()) text = text.find("0..5") != std::string::npos ? "0..6" : text + ", 6";
    if (cbType[1]->Checked()) text = text.find("0..6") != std::string::npos ? "0..20" : text + ", 7..20";
    return text;
}

// A box is ticked as soon as an entry touches its numbers. "0" alone ticks none, because type 0 is
// in each list. A partial range such as "3..4" ticks the system events, and reading it back gives
// the wider "0..5".
void TfraTraceFilter::SetEventType(const std::string& text) {
    bool events = false, corvex = false, system = false;
    for (const std::string& entry : SplitFilterText(text)) {
        const auto r = ParseRange(entry);
        if (!r) continue;
        events = events || (r->High() >= 1 && r->Low() <= 5);
        corvex = corvex || r->IsInRange(6);
        system = system || r->High() >= 7;
    }
    cbType[0]->SetChecked(corvex);
    cbType[1]->SetChecked(system);
    cbType[2]->SetChecked(events);
}

// Leaves low and high untouched if the entry is no number or range.
bool TfraTraceFilter::GetRangeValue(const std::string& entry, int& low, int& high) {
    const auto r = ParseRange(entry);
    if (!r) return false;
    low = r->Low();
    high = r->High();
    return true;
}

void TfraTraceFilter::GetTraceProperties(TTraceFilterProperties& p) {
    // 1 stands for between, 2 for previous days and 0 for all. SetTraceProperties uses the same
    // numbers.
    p.TraceDateFilterIndex = rbBetween->Checked() ? 1 : rbPrevious->Checked() ? 2 : 0;
    // A text that is no whole number counts as 7 days.
    p.TracePrevDays = ToInt(edDays->Text()).value_or(7);
    // The date picker is enough, because the handler of the time picker has already put the time
    // into it.
    p.TraceFromDate = dtFromDate->Value();
    p.TraceToDate = dtToDate->Value();
    p.TraceID = GetTraceId();
    p.TraceLevel = GetTraceLevel();
    p.TraceUserID = GetUserId();
    p.TraceComputerID = GetComputerID();
    p.TraceClass = GetEventClass();
    p.TraceType = GetEventType();
    p.FilterActive = !cbFilterOff->Checked();
}

void TfraTraceFilter::SetTraceProperties(const TTraceFilterProperties& p) {
    FSuppress = true;
    cbFilterOff->SetChecked(!p.FilterActive);
    // With the date group hidden, the date fields and the choice keep what they had.
    if (gbDate->Visible()) {
        // Both pickers get the same value. When the time picker then reports its change, its
        // handler joins the same day and time again, so the bound stays as loaded.
        dtFromDate->SetValue(p.TraceFromDate);
        dtFromTime->SetValue(p.TraceFromDate);
        dtToDate->SetValue(p.TraceToDate);
        dtToTime->SetValue(p.TraceToDate);
        edDays->SetText(std::to_string(p.TracePrevDays));
        (p.TraceDateFilterIndex == 1 ? rbBetween : p.TraceDateFilterIndex == 2 ? rbPrevious : rbAll)->SetChecked(true);
    }
    SetTraceId(p.TraceID);
    SetTraceLevel(p.TraceLevel);
    SetUserId(p.TraceUserID);
    SetComputerID(p.TraceComputerID);
    SetEventClass(p.TraceClass);
    SetEventType(p.TraceType);
    // The loaded state is the new starting point, so the frame counts as unmodified until the next
    // change.
    FModified = false;
    FSuppress = false;
}

// Runs without FSuppress, so a reset that alters texts or boxes is reported like input by the
// user. The Filter Off box and the number of days stay as they are.
void TfraTraceFilter::Reset() {
    SetTraceLevel("0..255");
    SetTraceId("");
    SetUserId("");
    SetComputerID("");
    const Rtl::TDateTime now = Rtl::Now();
    // The pickers are prepared with a span from 31 days back to one day ahead, but "All" is chosen
    // at the end, so it applies only if the user switches to "between".
    dtFromDate->SetValue(now - 31);
    dtFromTime->SetValue(now - 31);
    dtToDate->SetValue(now + 1);
    dtToTime->SetValue(now + 1);
    for (UiKit::TCheckBox* c : cbClass) c->SetChecked(true);
    for (UiKit::TCheckBox* c : cbType) c->SetChecked(true);
    rbAll->SetChecked(true);
}

// ---- the dialogs

void ConnectModalButtons(AppFrameBaseViews::TFrmCUIBase* form, UiKit::TButton* ok, UiKit::TButton* cancel) {
    // The handlers keep a plain pointer to the form. Both dialogs make themselves the owner of
    // these buttons, so form and buttons belong together.
    ok->OnClick = [form](Rtl::TObject*) { form->SetModalResult(ServiceDefinitions::mrOk); };
    cancel->OnClick = [form](Rtl::TObject*) { form->SetModalResult(ServiceDefinitions::mrCancel); };
}

TDlgTraceViewSetup::TDlgTraceViewSetup(Rtl::TComponent* owner) : AppFrameBaseViews::TFrmCUIBase(owner) {
    SetCaption("Trace viewer setup");
    SetClientSize(516, 400);
    fraFilter = new TfraTraceFilter(this);
    fraFilter->SetParent(pnlBack);
    fraFilter->SetBounds(8, 4, 500, 330);
    // The date group has to be visible before properties are loaded, or SetTraceProperties passes
    // over the dates.
    fraFilter->SetDateTimeFilter(true);
    btnOK = Make<UiKit::TButton>(this, pnlBack, 348, 340, 75, 25, "OK");
    btnCancel = Make<UiKit::TButton>(this, pnlBack, 432, 340, 75, 25, "Cancel");
    ConnectModalButtons(this, btnOK, btnCancel);
}

TDlgSetTraceWriteFilter::TDlgSetTraceWriteFilter(Rtl::TComponent* owner) : AppFrameBaseViews::TFrmCUIBase(owner) {
    SetCaption("Set Trace Write Filter");
    SetClientSize(526, 430);
    pcFilters = Make<UiKit::TPageControl>(this, pnlBack, 8, 4, 510, 360);
    // Builds one page with a frame of its own, so the write and send filters share no state and
    // have to be loaded and read one by one.
    auto page = [this](const std::string& caption) {
        auto* sheet = new UiKit::TTabSheet(this);
        sheet->SetPageControl(pcFilters);
        sheet->SetCaption(caption);
        auto* frame = new TfraTraceFilter(this);
        frame->SetParent(sheet);
        frame->SetBounds(0, 0, 500, 330);
        return frame;
    };
    fraWriteFilter = page("Write Filter");
    fraSendFilter = page("Send Filter");
    btnOK = Make<UiKit::TButton>(this, pnlBack, 358, 370, 75, 25, "OK");
    btnCancel = Make<UiKit::TButton>(this, pnlBack, 442, 370, 75, 25, "Cancel");
    ConnectModalButtons(this, btnOK, btnCancel);
}

} // namespace TraceScreens
