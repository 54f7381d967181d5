#pragma once
// The platform's date-time formatting by pattern, and the current local time as a date-time number.
//
// Pattern elements (letters in any case): d dd (day), ddd dddd (short and long day name), ddddd (short date
// "mm/dd/yyyy"), dddddd (long date "dddd, mmmm d, yyyy"), m mm (month, or minutes right after an hour
// element), mmm mmmm (month names), yy yyyy (year; y alone is yy, three or more y are yyyy), h hh (hour), n nn
// (minute), s ss (second), z zzz (millisecond), t tt (short and long time "hh:nn", "hh:nn:ss"), c (short date,
// a blank and the long time, the time left out when it is midnight), am/pm a/p ampm (12-hour clock with its
// marker), "/" and ":" (the separators, always "/" and ":"), text in double or single quotes (copied without
// the quotes); any other character is copied. Names are English whatever the locale.

#include "platform/rtl/RtlTypes.h"

#include <string>
#include <string_view>

namespace Rtl {

std::string FormatDateTime(std::string_view pattern, TDateTime value);

// The current local time (the C library's zone, TZ), to the millisecond.
TDateTime Now();

struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30, DayOfWeek = 7; // DayOfWeek 1 = Sunday ... 7 = Saturday
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};
// The parts of a value rounded to the nearest millisecond.
TDateTimeParts DecodeDateTime(TDateTime value);

} // namespace Rtl
