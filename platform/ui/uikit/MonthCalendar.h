#pragma once
// A month calendar over Qt's calendar widget: the day grid only (the caller draws its own header), with the
// colours of its parts, its options and the day a week starts on. Dates are date-time numbers (whole days).
#include "platform/ui/uikit/Graphics.h"
#include "platform/ui/uikit/Controls.h"

#include <cstdint>
#include <functional>

namespace UiKit {

struct TCalendarColors {
    TColor ActiveDay = clHighlightText;
    TColor DayNames = clMaroon;
    TColor Days = clBlack;
    TColor InactiveDays = clGray;
    TColor MonthAndYear = clBlue;
    TColor Weekend = clRed;
};

// Option bits: short day names, the year in the title, days of the neighbouring months shown.
enum TCalendarOption : std::uint8_t { cdoShortNames = 1, cdoShowYear = 2, cdoShowInactive = 4 };

class TMonthCalendar : public TWinControl {
    TN_CLASS(TMonthCalendar, TWinControl)
public:
    explicit TMonthCalendar(Rtl::TComponent* owner = nullptr);
    Rtl::TDateTime Date();
    void SetDate(Rtl::TDateTime value);
    // Steps by months or years (a day beyond the target month's end becomes its last day).
    void IncMonths(int months);
    void IncYears(int years);
    TCalendarColors Colors;
    void ApplyColors();
    unsigned Options() const { return FOptions; }
    void SetOptions(unsigned options);
    // 1 Monday ... 7 Sunday.
    int WeekStarts() const { return FWeekStarts; }
    void SetWeekStarts(int day);
    int DayNameWidth = 2;
    bool ReadOnly = false;
    // The date the calendar moved to.
    std::function<void(TMonthCalendar* sender, Rtl::TDateTime date)> OnChange;
    // A day was clicked (or taken with Enter inside the grid).
    TNotifyEvent OnClick;
    // Asked for each day shown: false draws it disabled.
    std::function<void(TMonthCalendar* sender, Rtl::TDateTime date, bool& enabled)> OnGetDateEnabled;
    // Asks OnGetDateEnabled for the date, as drawing does.
    bool DateEnabled(Rtl::TDateTime date);

protected:
    QWidget* CreateWidget() override;

private:
    unsigned FOptions = cdoShortNames | cdoShowYear | cdoShowInactive;
    int FWeekStarts = 1;
    int FSetting = 0;
};

} // namespace UiKit
