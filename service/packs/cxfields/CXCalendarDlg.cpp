/*
 * Builds and runs a month calendar that drops down under a date field and writes the chosen day
 * back into it. The calendar's own date is the central state: the step buttons, month menu, year
 * field and today menu change it, and calCalendarChange pulls it into MinDate..MaxDate and
 * refreshes the header from it. Keys pass through an application-wide event filter before the
 * controls see them. A click on a day or Enter stores the date before closing, and DoClose frees
 * the form later if a date field owns it. A static initializer at the end connects the form to the
 * field's button.
 */
#include "service/packs/cxfields/CXCalendarDlg.h"

#include "service/packs/cxfields/CXOvcPictureFields.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Variant.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <cmath>

namespace CXFields {

using namespace UiKit;

// Keys typed anywhere in the form reach the form first, as the form's key preview does.
class TKeyPreview : public QObject {
public:
    explicit TKeyPreview(TCXCalendar* form) : FForm(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Closing does not consume the event, so the window still receives its own deactivation.
        if (event->type() == QEvent::WindowDeactivate && watched == FForm->Widget()) {
            FForm->FormDeactivate();
            return false;
        }
        // The press is only observed here: control falls through to the key test below, which
        // answers false, and the label still gets its event.
        if (event->type() == QEvent::MouseButtonPress && watched == FForm->lblMonth->Widget() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            FForm->lblMonthMouseDown();
        if (event->type() != QEvent::KeyPress) return false;
        // The filter sits on the application and sees the events of all its widgets, so key
        // presses that belong to another window are let through untouched.
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != FForm->Widget()) return false;
        const auto* k = static_cast<QKeyEvent*>(event);
        // True ends the event here, so a key that closed the form does not reach a control as
        // well.
        return FForm->FormKeyDown(KeyCode(k));
    }

private:
    // Translates Qt keys into the virtual-key codes that FormKeyDown tests. Keypad digits get a
    // range of their own: keypad 5 gives 96 + 53 - 48 = 101, while 5 on the main keys stays 53. A
    // key without a case and outside 0x20..0x5A, such as F1 or Tab, gives 0, which FormKeyDown
    // treats as a closing key.
    static std::uint16_t KeyCode(const QKeyEvent* k) {
        const int key = k->key();
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return static_cast<std::uint16_t>((k->modifiers() & Qt::KeypadModifier) ? 96 + key - Qt::Key_0 : key);
        switch (key) {
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Return:
        case Qt::Key_Enter: return 13;
        case Qt::Key_Shift: return 16;
        case Qt::Key_Control: return 17;
        case Qt::Key_Escape: return 27;
        case Qt::Key_PageUp: return 33;
        case Qt::Key_PageDown: return 34;
        case Qt::Key_End: return 35;
        case Qt::Key_Home: return 36;
        case Qt::Key_Left: return 37;
        case Qt::Key_Up: return 38;
        case Qt::Key_Right: return 39;
        case Qt::Key_Down: return 40;
        case Qt::Key_Delete: return 46;
        default: return key >= 0x20 && key <= 0x5A ? static_cast<std::uint16_t>(key) : 0;
        }
    }
    TCXCalendar* FForm;
};

namespace {

// Black triangles pointing left or right, side by side, 7 pixels apart.
QPixmap Triangles(int count, bool right) {
    // Each triangle covers x to x + 6 and the next one starts 6 pixels on, so two need 13 columns
    // and one needs 7.
    QPixmap pm(count == 2 ? 13 : 7, 9);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int i = 0; i < count; ++i) {
        const int x = i * 6;
        if (right)
            p.drawPolygon(QPolygon({QPoint(x, 0), QPoint(x + 6, 4), QPoint(x, 8)}));
        else
            p.drawPolygon(QPolygon({QPoint(x + 6, 0), QPoint(x, 4), QPoint(x + 6, 8)}));
    }
    return pm;
}

// An empty date field answers MinDate + 0.1, so a fraction means that there is no date to take
// over.
bool Whole(Rtl::TDateTime d) { return d == std::floor(d); }

} // namespace

// The order matters: the header controls exist before the handlers can write to them, and the
// limits are set before the first date, because calCalendarChange uses both.
TCXCalendar::TCXCalendar(Rtl::TComponent* owner) : TForm(owner) {
    QWidget* w = Widget();
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w->setWindowTitle(QStringLiteral("CXCalendar"));
    SetCaption("CXCalendar");
    SetClientSize(181, 150);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    w->setFont(font);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(clBtnFace));
    w->setPalette(pal);
    w->setAutoFillBackground(true);

    pnlOrigin = Rtl::New<CXControls::TCXPanel>(this);
    pnlOrigin->SetParent(this);
    pnlOrigin->SetAlign(alClient);
    for (int side = 0; side < 4; ++side) pnlOrigin->SetBorderWidth(side, 4);
    calCalendar = Rtl::New<TMonthCalendar>(this);
    calCalendar->SetParent(pnlOrigin);
    calCalendar->SetAlign(alClient);
    calCalendar->Colors = {clHighlightText, clMaroon, clBlack, clGray, clBlue, clRed};
    calCalendar->SetOptions(cdoShortNames | cdoShowYear | cdoShowInactive);
    calCalendar->SetWeekStarts(1);
    calCalendar->DayNameWidth = 2;
    // The header lies over the top of the calendar, where its own title would be.
    calCalendar->Widget()->setContentsMargins(0, 28, 0, 0);
    calCalendar->ReadOnly = false;
    calCalendar->OnChange = [this](TMonthCalendar*, Rtl::TDateTime d) { calCalendarChange(d); };
    calCalendar->OnClick = [this](Rtl::TObject*) { calCalendarClick(); };
    calCalendar->OnGetDateEnabled = [this](TMonthCalendar*, Rtl::TDateTime d, bool& e) {
        calCalendarGetDateEnabled(d, e);
    };

    pnlHeader = Rtl::New<CXControls::TCXPanel>(this);
    pnlHeader->SetParent(this);
    pnlHeader->SetBounds(5, 7, 171, 26);
    pnlHeader->SetBevelOuter(CXControls::bvNone);
    struct {
        TSpeedButton** Button;
        int Left, Triangles;
        bool Right;
    } const steps[] = {{&btnPrevYear, 6, 2, false},
                       {&btnPrevMonth, 25, 1, false},
                       {&btnNextMonth, 128, 1, true},
                       {&btnNextYear, 147, 2, true}};
    for (const auto& s : steps) {
        TSpeedButton* b = Rtl::New<TSpeedButton>(this);
        *s.Button = b;
        b->SetParent(pnlHeader);
        b->SetBounds(s.Left, 2, 19, 16);
        b->Flat = true;
        auto* tool = static_cast<QToolButton*>(b->Widget());
        tool->setAutoRaise(true);
        tool->setIcon(Triangles(s.Triangles, s.Right));
        tool->setIconSize(QSize(s.Triangles == 2 ? 13 : 7, 9));
        // Qt reports pressed, released and then clicked, so a short click steps once, after the
        // timer has stopped. While the button is held down, the timer calls the same StepClick.
        b->OnClick = [this, b](Rtl::TObject*) { StepClick(b); };
        QObject::connect(tool, &QAbstractButton::pressed, tool, [this, b] { StepMouseDown(b); });
        QObject::connect(tool, &QAbstractButton::released, tool, [this] { StepMouseUp(); });
    }
    lblMonth = Rtl::New<TCustomLabel>(this);
    lblMonth->SetParent(pnlHeader);
    lblMonth->SetAutoSize(false);
    lblMonth->SetBounds(48, 4, 41, 13);
    lblMonth->SetAlignment(taCenter);
    lblMonth->SetCaption("MMM");
    numYear = Rtl::New<TNumericField>(this);
    numYear->SetParent(pnlHeader);
    numYear->SetBounds(88, 4, 30, 15);
    numYear->SetPictureMask("9999");
    numYear->SetBorderStyle(bsNone);
    numYear->SetColor(clBtnFace);
    numYear->OnValueChange = [this](Rtl::TObject*) { numYearChange(); };
    numYear->OnError = [this](TNumericField*, const std::string&) { numYearError(); };

    mnuToday = Rtl::New<TPopupMenu>(this);
    mnuToday->Add("Go to today", [this](Rtl::TObject*) { mniGoToTodayClick(); });
    mnuMonth = Rtl::New<TPopupMenu>(this);
    for (int m = 0; m < 12; ++m)
        mnuMonth->Add(DateLocale().LongMonthNames[static_cast<std::size_t>(m)],
                      [this, m](Rtl::TObject*) { MonthMenuClick(m); });
    // The month label's menu opens from the right button; a press focuses the calendar.
    QWidget* label = lblMonth->Widget();
    label->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(label, &QWidget::customContextMenuRequested, label,
                     [this](const QPoint& p) { mnuMonth->Popup(lblMonth, p.x(), p.y()); });
    for (QWidget* today : {w, numYear->Widget()}) {
        today->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(today, &QWidget::customContextMenuRequested, today, [this, today](const QPoint& p) {
            mnuToday->Popup(TControl::FromWidget(today), p.x(), p.y());
        });
    }
    tmrButton = Rtl::New<TTimer>(this);
    // The timer runs only while a step button is down: StepMouseDown starts it and sets its
    // interval anew.
    tmrButton->SetEnabled(false);
    tmrButton->SetInterval(700);

    FPreview = new TKeyPreview(this);
    qApp->installEventFilter(FPreview);

    auto* ownerControl = dynamic_cast<TControl*>(owner);
    if (ownerControl && ownerControl->Widget()) {
        // The form's top left corner goes to the owner's lower left corner, in screen coordinates.
        const QPoint origin = ownerControl->Widget()->mapToGlobal(QPoint(0, 0));
        SetBounds(origin.x(), origin.y() + ownerControl->Height(), Width(), Height());
    }
    MaxDate = Rtl::EncodeDate(2199, 12, 31);
    MinDate = Rtl::EncodeDate(1700, 1, 1);
    // The time of day is cut off because SetAsDate takes a value with a fraction as no date and
    // would leave the field empty.
    calCalendar->SetDate(std::floor(Rtl::Now()));
    if (TCXDateEdit* edit = DateOwner()) {
        MaxDate = edit->MaxDate;
        MinDate = edit->MinDate;
        try {
            // Text that cannot be read as a date raises an exception. The calendar then stays on
            // today, as it does for an empty field.
            const Rtl::TDateTime d = edit->AsDate();
            if (Whole(d)) calCalendar->SetDate(d);
        } catch (const Rtl::Exception&) {
        }
    }
    calCalendarChange(calCalendar->Date());
    // The year field takes its range from the limits, so this has to follow their takeover from
    // the date field. With the default limits it is 1700 to 2199.
    numYear->SetRangeLo(std::to_string(Rtl::DecodeDateTime(MinDate).Year));
    numYear->SetRangeHi(std::to_string(Rtl::DecodeDateTime(MaxDate).Year));
    // Under any other owner the form is not shown here, and DoClose does not free it.
    if (DateOwner()) Show();
}

TCXCalendar::~TCXCalendar() {
    // The filter keeps a pointer to this form and the application lives on, so it must be removed
    // before the form is gone.
    qApp->removeEventFilter(FPreview);
    delete FPreview;
}

TCXDateEdit* TCXCalendar::DateOwner() const { return dynamic_cast<TCXDateEdit*>(Owner()); }

// Pulls the calendar's date into the limits and then refreshes the header. The limits count only
// if MaxDate lies above MinDate, so a MaxDate of 0 with a later MinDate switches the clamping off.
void TCXCalendar::calCalendarChange(Rtl::TDateTime date) {
    if (MaxDate > MinDate) {
        if (date > MaxDate) calCalendar->SetDate(MaxDate);
        else if (date < MinDate) calCalendar->SetDate(MinDate);
    }
    // The date is read back from the calendar because the clamping above may have moved it away
    // from the parameter.
    const Rtl::TDateTimeParts p = Rtl::DecodeDateTime(calCalendar->Date());
    lblMonth->SetCaption(DateLocale().ShortMonthNames[static_cast<std::size_t>(p.Month - 1)]);
    numYear->SetAsInteger(p.Year);
}

void TCXCalendar::calCalendarClick() {
    if (TCXDateEdit* edit = DateOwner()) edit->SetAsDate(calCalendar->Date());
    Close();
}

// Lets editing and navigation keys and digits through to the calendar and the year field. Any
// other code closes the form: 13 stores the date first, while 27 leaves the field as it was.
bool TCXCalendar::FormKeyDown(std::uint16_t key) {
    switch (key) {
    case 8: case 16: case 17: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 40: case 46:
        return false;
    default:
        if ((key >= '0' && key <= '9') || (key >= 96 && key <= 105)) return false;
    }
    if (key == 13)
        if (TCXDateEdit* edit = DateOwner()) edit->SetAsDate(calCalendar->Date());
    Close();
    return true;
}

// Starts the repeat for one button. The counter goes back to 0 here, so each new press begins at
// the slow pace again.
void TCXCalendar::StepMouseDown(TSpeedButton* button) {
    FRepeating = button;
    tmrButton->OnTimer = [this, button](Rtl::TObject*) { StepClick(button); };
    tmrButton->SetInterval(500);
    FTimerTag = 0;
    tmrButton->SetEnabled(true);
}

void TCXCalendar::StepMouseUp() {
    tmrButton->SetEnabled(false);
    FRepeating = nullptr;
}

void TCXCalendar::StepClick(TSpeedButton* button) {
    // Each step shortens the wait by 50 ms: the counter values 0, 1 and 9 give 500, 450 and 50. At
    // 10 the result is 0, so the interval stays at 1 from then on and the counter stops growing.
    const int next = 500 - 50 * FTimerTag;
    if (next > 0) {
        tmrButton->SetInterval(next);
        ++FTimerTag;
    } else {
        tmrButton->SetInterval(1);
    }
    calCalendar->SetFocus();
    const Rtl::TDateTime d = calCalendar->Date();
    if (button == btnPrevMonth || button == btnPrevYear) {
        // The test only stops steps that start at or beyond a limit. A step that overshoots is
        // corrected by calCalendarChange below: with MaxDate 31 December 2199, a year on from 15
        // June 2199 ends on MaxDate.
        if (d > MinDate) {
            if (button == btnPrevMonth) calCalendar->IncMonths(-1);
            else calCalendar->IncYears(-1);
        }
    } else if (d < MaxDate) {
        if (button == btnNextMonth) calCalendar->IncMonths(1);
        else calCalendar->IncYears(1);
    }
    calCalendarChange(calCalendar->Date());
}

void TCXCalendar::MonthMenuClick(int index) {
    // The menu index counts from 0 and months from 1. In May, choosing March (index 2) gives 2 + 1
    // - 5 = -2 months, so the move stays within the year.
    calCalendar->IncMonths(index + 1 - Rtl::DecodeDateTime(calCalendar->Date()).Month);
    calCalendarChange(calCalendar->Date());
}

void TCXCalendar::lblMonthMouseDown() { calCalendar->SetFocus(); }

void TCXCalendar::numYearChange() {
    if (!numYear->ValidateSelf(false)) return;
    const Rtl::TDateTimeParts p = Rtl::DecodeDateTime(calCalendar->Date());
    const int year = static_cast<int>(numYear->AsInteger());
    // calCalendarChange writes the calendar's year into this field. Leaving when the years agree
    // keeps that update from setting the date again.
    if (year == p.Year) return;
    try {
        calCalendar->SetDate(Rtl::EncodeDate(year, p.Month, p.Day));
    } catch (const Rtl::EConvertError&) {
        // 29 February in a year without it: the calendar stays where it was.
        numYearError();
    }
}

void TCXCalendar::numYearError() { BaseRuntime::tcGUI::GuiHost().MessageBeep(0); }

void TCXCalendar::mniGoToTodayClick() {
    calCalendar->SetDate(std::floor(Rtl::Now()));
    // If today lies outside the limits, this moves the calendar to the nearer one.
    calCalendarChange(calCalendar->Date());
}

// Only beeps for a date outside the limits and leaves the caller's flag as it is. The limits
// themselves are applied in calCalendarChange.
void TCXCalendar::calCalendarGetDateEnabled(Rtl::TDateTime date, bool&) {
    if (date > MaxDate || date < MinDate) BaseRuntime::tcGUI::GuiHost().MessageBeep(0);
}

void TCXCalendar::FormDeactivate() { Close(); }

void TCXCalendar::DoClose() {
    TForm::DoClose();
    // Closing can be asked for again, for instance when the window loses activation on its way
    // out. The flag lets the rest run once, so only one deletion is scheduled.
    if (FClosing) return;
    FClosing = true;
    tmrButton->SetEnabled(false);
    // The field paints its own text while it has no focus, so it is redrawn to show the date just
    // stored.
    if (auto* owner = dynamic_cast<TControl*>(Owner())) owner->Repaint();
    // Freed once the close has run its course; a form freed before with its owner takes the request along.
    if (DateOwner()) QTimer::singleShot(0, Widget(), [this] { delete this; });
}

namespace {
// The date field's button opens the drop-down; the form frees itself when it closes.
const bool CalendarHooked = [] {
    // Runs during static initialization, so the field's code needs no include of this form. The
    // result is not kept because the edit passed as owner owns the form.
    TCXDateEdit::OpenCalendar = [](TCXDateEdit* edit) { Rtl::New<TCXCalendar>(edit); };
    return true;
}();
} // namespace

} // namespace CXFields
