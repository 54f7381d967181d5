/*
 * Turns times into the fixed-position texts of the controller's channels and reads such a text
 * back. Formatting goes through Rtl::FormatDateTime and then overwrites the separator positions,
 * and reading takes digits by position, so format strings and indexes have to change together. The
 * functions share no state.
 */
#include "instrument/controller/IaChannelDefs.h"

#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/DateUtils.h"

#include <cstdio>

namespace TN_IA_NAMESPACE::IaChannelDefs {

std::string FormatLANDateTime(Rtl::TDateTime value) {
    std::string s = Rtl::FormatDateTime("dd.mm.yyyy_hh:nn:ss", value);
    // In 05.03.2024_14:07:09 the separators sit at 2, 5, 13 and 16; the length check keeps these
    // writes inside the string.
    if (s.size() >= 17) {
        s[2] = s[5] = '.';
        s[13] = s[16] = ':';
    }
    return s;
}

Rtl::TDateTime ExtractLANDateTime(const std::string& text) {
    auto field = [&](std::size_t from, std::size_t count) {
        if (text.size() < from + count) throw ELANDateTimeError("Invalid LAN DateTime " + text);
        int v = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9') throw ELANDateTimeError("Invalid LAN DateTime " + text);
            v = v * 10 + (c - '0');
        }
        return v;
    };
    const int day = field(0, 2), month = field(3, 2), year = field(6, 4);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // 29.02.2023 is refused, as February has 28 days there; leap adds one day in 2024 and 2000 but
    // not in 1900.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0) ||
        hour > 23 || minute > 59 || second > 59)
        throw ELANDateTimeError("Invalid LAN DateTime " + text);
    const double days = static_cast<double>(Rtl::DaysFromCivil(year, unsigned(month), unsigned(day)) + Rtl::UnixEpochDays);
    return days + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

std::string FormatSetLANDateTime(Rtl::TDateTime value) {
    std::string s = Rtl::FormatDateTime("dd.mm.yy_hh.nn.ss", value);
    if (s.size() >= 15) s[2] = s[5] = s[11] = s[14] = '.';
    const Rtl::TDateTimeParts parts = Rtl::DecodeDateTime(value);
    // DayOfWeek counts from 1, so a Sunday ends in _0.
    return s + "_" + std::to_string(parts.DayOfWeek - 1);
}

} // namespace TN_IA_NAMESPACE::IaChannelDefs
