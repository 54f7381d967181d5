/*
 * Converts between calendar fields, day-number values and seconds since the epoch, keeping no
 * state between calls. Encoding checks the fields, computes date and time of day apart and joins
 * them in Combine, which holds the sign rule for days before the zero day. Decode reverses this in
 * whole milliseconds, and ToEpochSeconds builds on it. A failed encoding returns false and leaves
 * the output untouched.
 */
#include "foundation/util/time/DateCalc.h"
#include "platform/rtl/DateUtils.h"

#include <cmath>
#include <cstdlib>

namespace BaseRuntime::DateCalc {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Zero days also makes TryEncodeDate refuse any day of such a month.
    if (month < 1 || month > 12) return 0;
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, double& value) {
    if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) return false;
    value = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) +
            UnixEpoch;
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, double& value) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // At most 86399999, which fits an int and keeps the result below 1.
    value = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / MSecsPerDay;
    return true;
}

// Six o'clock on day -1 is -1.25; plain addition would give -0.75, which decodes as 18:00 on day
// 0.
double Combine(double date, double time) { return date < 0 ? date - time : date + time; }

bool TryEncode(const TDateParts& p, double& value) {
    double date, time;
    if (!TryEncodeDate(p.Year, p.Month, p.Day, date) ||
        !TryEncodeTime(p.Hour, p.Minute, p.Second, p.MSec, time))
        return false;
    value = Combine(date, time);
    return true;
}

TDateParts Decode(double value) {
    // Far beyond the calendar the parts mean nothing; keep the arithmetic defined.
    if (!std::isfinite(value)) value = 0;
    // At this limit the milliseconds stay near 8.64e16, well within 64 bits.
    value = std::fmax(-1e9, std::fmin(1e9, value));
    // Rounding comes before the split, so 0.9999999999 becomes day 1 at 00:00 and not 24:00.
    const auto total = static_cast<std::int64_t>(std::llround(value * static_cast<double>(MSecsPerDay)));
    // Division drops the fraction toward zero: -1.25 gives day -1, and the absolute remainder
    // below gives 06:00.
    const std::int64_t days = total / MSecsPerDay;
    std::int64_t ms = std::llabs(total) % MSecsPerDay;
    TDateParts p;
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days - static_cast<std::int64_t>(UnixEpoch), y, m, d);
    p.Year = static_cast<int>(y);
    p.Month = static_cast<int>(m);
    p.Day = static_cast<int>(d);
    p.MSec = static_cast<int>(ms % 1000);
    ms /= 1000;
    p.Second = static_cast<int>(ms % 60);
    ms /= 60;
    p.Minute = static_cast<int>(ms % 60);
    p.Hour = static_cast<int>(ms / 60);
    return p;
}

std::int64_t ToEpochSeconds(double value, int& msec) {
    const TDateParts p = Decode(value);
    msec = p.MSec;
    const std::int64_t days = DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day));
    return days * 86400 + p.Hour * 3600 + p.Minute * 60 + p.Second;
}

double FromEpochSeconds(std::int64_t seconds, int msec) {
    std::int64_t days = seconds / 86400, rem = seconds % 86400;
    // The remainder takes the sign of the dividend. Second -1 gives day 0 and remainder -1,
    // corrected to day -1 and 86399, which is 23:59:59 on 1969-12-31.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    const double date = static_cast<double>(days) + UnixEpoch;
    const double time = static_cast<double>(rem * 1000 + msec) / MSecsPerDay;
    return Combine(date, time);
}

} // namespace BaseRuntime::DateCalc
