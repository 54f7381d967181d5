#pragma once
// Calendar arithmetic on the platform's date-time number (days since 1899-12-30, the fraction being the time
// of day; before that day the whole part counts days back and the fraction is still the time of day), and its
// link to the C library's calendar time.

#include "platform/rtl/DateUtils.h"

#include <cstdint>
#include <ctime>

namespace BaseRuntime::DateCalc {

// 9999-12-31: the value that stands for "no date".
inline constexpr double NullDate = 2958465.0;
inline constexpr double UnixEpoch = 25569.0; // 1970-01-01
using Rtl::MSecsPerDay;

struct TDateParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month); // 0 for a month outside 1..12

// Years 1 to 9999 and real calendar days only.
bool TryEncodeDate(int year, int month, int day, double& value);
// Hours 0-23, minutes and seconds 0-59, milliseconds 0-999.
bool TryEncodeTime(int hour, int minute, int second, int msec, double& value);
// A date and a time of day joined (the time counts forward also on days before 1899-12-30).
double Combine(double date, double time);
// Both parts; false when either is invalid.
bool TryEncode(const TDateParts& parts, double& value);

// The parts of a value, rounded to the nearest millisecond as the platform decodes it (the rounding may
// carry into the next day). Values outside the calendar range decode to years outside 1..9999.
TDateParts Decode(double value);

// Whole days since 1970-01-01 of a date, and back: used to move between date-time numbers and time_t.
using Rtl::CivilFromDays;
using Rtl::DaysFromCivil;

// The value's calendar fields as seconds since the epoch read as UTC (the value's own milliseconds dropped
// into msec), and back.
std::int64_t ToEpochSeconds(double value, int& msec);
double FromEpochSeconds(std::int64_t seconds, int msec);

} // namespace BaseRuntime::DateCalc
