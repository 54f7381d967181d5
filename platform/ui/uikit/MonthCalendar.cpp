/*
 * Wraps Qt's calendar widget so that callers deal in date-time numbers. The selected date lives in
 * the widget alone: Date reads it there, and the month and year steps go through SetDate. A pick
 * by the user reaches OnChange through the widget's signal, a change by code through SetDate, and
 * FSetting keeps the two apart. Colours are text formats tied to the shown page and the selected
 * date, so SetDate works them out again.
 */
#include "platform/ui/uikit/MonthCalendar.h"

#include <QCalendarWidget>
#include <QDate>
#include <QTextCharFormat>

#include <cmath>

namespace UiKit {

namespace {

// Day 0 of the date-time numbers.
const QDate Day0(1899, 12, 30);

// Floor drops the time of day: 2.75 becomes day 2, which is 1 January 1900.
QDate ToQDate(Rtl::TDateTime value) { return Day0.addDays(static_cast<qint64>(std::floor(value))); }
Rtl::TDateTime FromQDate(const QDate& d) { return static_cast<double>(Day0.daysTo(d)); }

QCalendarWidget* Cal(TControl* c) { return static_cast<QCalendarWidget*>(c->Widget()); }

} // namespace

TMonthCalendar::TMonthCalendar(Rtl::TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    ApplyColors();
    SetOptions(FOptions);
    SetWeekStarts(FWeekStarts);
}

QWidget* TMonthCalendar::CreateWidget() {
    auto* cal = new QCalendarWidget;
    cal->setNavigationBarVisible(false);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setMinimumDate(QDate(100, 1, 1));
    cal->setMaximumDate(QDate(9999, 12, 31));
    QObject::connect(cal, &QCalendarWidget::selectionChanged, cal, [this, cal] {
        if (FSetting == 0 && OnChange) OnChange(this, FromQDate(cal->selectedDate()));
    });
    QObject::connect(cal, &QCalendarWidget::clicked, cal, [this] {
        if (OnClick) OnClick(this);
    });
    QObject::connect(cal, &QCalendarWidget::activated, cal, [this] {
        if (OnClick) OnClick(this);
    });
    return cal;
}

Rtl::TDateTime TMonthCalendar::Date() { return FromQDate(Cal(this)->selectedDate()); }

void TMonthCalendar::SetDate(Rtl::TDateTime value) {
    const QDate d = ToQDate(value);
    QCalendarWidget* c = Cal(this);
    // Whole days are compared: a value that differs from the selection only in its time changes
    // nothing and OnChange stays quiet.
    if (d == c->selectedDate()) return;
    // setSelectedDate emits selectionChanged; without the count OnChange would run twice. The
    // count is lowered before OnChange is called below, so a handler may call SetDate itself.
    ++FSetting;
    c->setSelectedDate(d);
    // The page must be turned before ApplyColors, which reads the month shown.
    c->setCurrentPage(d.year(), d.month());
    --FSetting;
    ApplyColors();
    if (OnChange) OnChange(this, Date());
}

// 31 January plus one month gives 28 or 29 February; a step back then gives that same day in
// January, not the 31st.
void TMonthCalendar::IncMonths(int months) { SetDate(FromQDate(ToQDate(Date()).addMonths(months))); }
void TMonthCalendar::IncYears(int years) { SetDate(FromQDate(ToQDate(Date()).addYears(years))); }

bool TMonthCalendar::DateEnabled(Rtl::TDateTime date) {
    bool enabled = true;
    if (OnGetDateEnabled) OnGetDateEnabled(this, date, enabled);
    return enabled;
}

void TMonthCalendar::ApplyColors() {
    QCalendarWidget* c = Cal(this);
    QTextCharFormat days;
    days.setForeground(ToQColor(Colors.Days));
    for (Qt::DayOfWeek d : {Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday})
        c->setWeekdayTextFormat(d, days);
    QTextCharFormat weekend;
    weekend.setForeground(ToQColor(Colors.Weekend));
    c->setWeekdayTextFormat(Qt::Saturday, weekend);
    c->setWeekdayTextFormat(Qt::Sunday, weekend);
    QTextCharFormat names;
    names.setForeground(ToQColor(Colors.DayNames));
    c->setHeaderTextFormat(names);
    // The days of the neighbouring months on the page, in their colour (or hidden in the background).
    c->setDateTextFormat(QDate(), QTextCharFormat());
    const QDate first(c->yearShown(), c->monthShown(), 1);
    QTextCharFormat inactive;
    inactive.setForeground(ToQColor((FOptions & cdoShowInactive) ? Colors.InactiveDays : clWindow));
    // Qt shows six weeks, 42 days, and a month has at least 28, so 14 days on each side are
    // enough. For March 2024 they are 16 to 29 February and 1 to 14 April.
    for (int i = -14; i < 0; ++i) c->setDateTextFormat(first.addDays(i), inactive);
    for (int i = 0; i < 14; ++i) c->setDateTextFormat(first.addMonths(1).addDays(i), inactive);
    // Set last, so that it wins when the selected date is one of the neighbouring days formatted
    // above.
    QTextCharFormat active;
    active.setForeground(ToQColor(Colors.ActiveDay));
    c->setDateTextFormat(c->selectedDate(), active);
}

void TMonthCalendar::SetOptions(unsigned options) {
    FOptions = options;
    Cal(this)->setHorizontalHeaderFormat((options & cdoShortNames) ? QCalendarWidget::ShortDayNames
                                                                   : QCalendarWidget::LongDayNames);
    ApplyColors();
}

void TMonthCalendar::SetWeekStarts(int day) {
    FWeekStarts = day;
    Cal(this)->setFirstDayOfWeek(static_cast<Qt::DayOfWeek>(day));
}

} // namespace UiKit
