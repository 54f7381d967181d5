#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/DateUtils.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace Rtl {

namespace {


const char* const ShortDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const LongDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const ShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const LongMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view prefix) {
    if (s.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(s[at + i]) != prefix[i]) return false;
    return true;
}

void AppendNumber(std::string& out, long long value, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", digits, value);
    out += buf;
}

// True when the pattern holds an am/pm element (outside quotes): hours then run on the 12-hour clock.
bool HasAmPm(std::string_view p) {
    char quote = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (quote) {
            if (p[i] == quote) quote = 0;
            continue;
        }
        if (p[i] == '"' || p[i] == '\'') {
            quote = p[i];
            continue;
        }
        if (StartsWithNoCase(p, i, "am/pm") || StartsWithNoCase(p, i, "a/p") || StartsWithNoCase(p, i, "ampm"))
            return true;
    }
    return false;
}

void Render(std::string& out, std::string_view p, const TDateTimeParts& t, int depth) {
    const bool twelve = HasAmPm(p);
    bool afterHour = false; // an m right after an hour element means minutes
    std::size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        const char lc = Lower(c);
        std::size_t run = 1;
        while (i + run < p.size() && Lower(p[i + run]) == lc) ++run;
        switch (lc) {
        case '"':
        case '\'': {
            std::size_t end = p.find(c, i + 1);
            if (end == std::string_view::npos) end = p.size();
            out.append(p.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        case 'y':
            if (run <= 2)
                AppendNumber(out, t.Year % 100, 2);
            else
                AppendNumber(out, t.Year, 4);
            break;
        case 'm':
            if (afterHour && run <= 2) {
                AppendNumber(out, t.Minute, run == 2 ? 2 : 1);
            } else if (run == 1 || run == 2) {
                AppendNumber(out, t.Month, static_cast<int>(run));
            } else if (t.Month >= 1 && t.Month <= 12) {
                out += run == 3 ? ShortMonthNames[t.Month - 1] : LongMonthNames[t.Month - 1];
            }
            if (run > 4) run = 4;
            break;
        case 'd':
            if (run <= 2)
                AppendNumber(out, t.Day, static_cast<int>(run));
            else if (run == 3)
                out += ShortDayNames[t.DayOfWeek - 1];
            else if (run == 4)
                out += LongDayNames[t.DayOfWeek - 1];
            else if (depth < 2)
                Render(out, run == 5 ? "mm/dd/yyyy" : "dddd, mmmm d, yyyy", t, depth + 1);
            if (run > 6) run = 6;
            break;
        case 'h': {
            int h = t.Hour;
            if (twelve) {
                h %= 12;
                if (h == 0) h = 12;
            }
            AppendNumber(out, h, run >= 2 ? 2 : 1);
            if (run > 2) run = 2;
            break;
        }
        case 'n':
            AppendNumber(out, t.Minute, run >= 2 ? 2 : 1);
            if (run > 2) run = 2;
            break;
        case 's':
            AppendNumber(out, t.Second, run >= 2 ? 2 : 1);
            if (run > 2) run = 2;
            break;
        case 'z':
            AppendNumber(out, t.MSec, run >= 3 ? 3 : 1);
            if (run > 3) run = 3;
            break;
        case 't':
            if (depth < 2) Render(out, run >= 2 ? "hh:nn:ss" : "hh:nn", t, depth + 1);
            if (run > 2) run = 2;
            break;
        case 'c':
            if (depth < 2) {
                Render(out, "mm/dd/yyyy", t, depth + 1);
                if (t.Hour || t.Minute || t.Second || t.MSec) {
                    out += ' ';
                    Render(out, "hh:nn:ss", t, depth + 1);
                }
            }
            run = 1;
            break;
        case 'a':
            if (StartsWithNoCase(p, i, "am/pm")) {
                const bool upper = p[i] == 'A';
                out += t.Hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
                run = 5;
            } else if (StartsWithNoCase(p, i, "a/p")) {
                const bool upper = p[i] == 'A';
                out += t.Hour < 12 ? (upper ? 'A' : 'a') : (upper ? 'P' : 'p');
                run = 3;
            } else if (StartsWithNoCase(p, i, "ampm")) {
                out += t.Hour < 12 ? "AM" : "PM";
                run = 4;
            } else {
                out += c;
                run = 1;
            }
            break;
        default:
            out += c;
            run = 1;
            break;
        }
        if (lc == 'h')
            afterHour = true;
        else if (std::string_view("ymdnsztc").find(lc) != std::string_view::npos)
            afterHour = false;
        i += run;
    }
}

} // namespace

TDateTimeParts DecodeDateTime(TDateTime value) {
    TDateTimeParts t;
    if (!std::isfinite(value) || std::fabs(value) > 1e7) return t;
    // The whole part counts days (also before 1899-12-30, backwards); the fraction is the time of day.
    const double day = std::trunc(value);
    auto days = static_cast<std::int64_t>(day);
    std::int64_t ms = std::llround(std::fabs(value - day) * static_cast<double>(MSecsPerDay));
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        days += value < 0 ? -1 : 1;
    }
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days - UnixEpochDays, y, m, d);
    t.Year = static_cast<int>(y);
    t.Month = static_cast<int>(m);
    t.Day = static_cast<int>(d);
    // 1970-01-01 was a Thursday (5).
    t.DayOfWeek = static_cast<int>((((days - UnixEpochDays) % 7 + 7) % 7 + 4) % 7) + 1;
    t.Hour = static_cast<int>(ms / 3600000);
    t.Minute = static_cast<int>(ms / 60000 % 60);
    t.Second = static_cast<int>(ms / 1000 % 60);
    t.MSec = static_cast<int>(ms % 1000);
    return t;
}

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
    std::string out;
    Render(out, pattern, DecodeDateTime(value), 0);
    return out;
}

TDateTime Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    std::tm local{};
    localtime_r(&secs, &local);
    const std::int64_t msec = ((ms % 1000) + 1000) % 1000;
    // The local calendar fields, read as if they were UTC, give the local date-time number.
    std::tm copy = local;
    const std::int64_t localSecs = static_cast<std::int64_t>(timegm(&copy));
    return static_cast<double>(UnixEpochDays) +
           static_cast<double>(localSecs * 1000 + msec) / static_cast<double>(MSecsPerDay);
}

} // namespace Rtl
