/*
 * Keeps a date-time number together with its precision and an optional zone offset, and turns it
 * into ISO 8601 or SQL text and back. TtcDateTime holds the state and the rules, TIsoParser fills
 * it from text, and TtcDateTimeProxy puts it behind the counted ItcDateTime interface. The stored
 * number may carry more detail than the precision admits, so output goes through Truncated first.
 * Moves between fixed offsets use ConvertTimezone, while local time comes from the C library,
 * which picks the offset for the given moment.
 */
#include "foundation/util/time/tcTime.h"

#include "foundation/util/time/DateCalc.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <time.h>

namespace BaseRuntime {

namespace {

using DateCalc::NullDate;

// Raised by AsISO8601 for a precision past tpMillisecond. SetPrecision stores what it is given
// unchecked, so such a value comes to light when the text is built.
const char* const kIllegalPrecision = "INTERNAL ERROR: Illegal precision. 2EB866AC-F7D3-4B1A-9940-C14A731FEAE0";

// Hours and minutes occupy separate decimal digits: 19800 seconds become 5 * 100 + 30 = 530, and
// -12600 become -330. Seconds short of a full minute are dropped. The range is not checked here;
// SetAsZoned asks ValidateCompactTZ before it keeps the result.
TtzCompact CompactFromSeconds(long offset) {
    const long a = std::labs(offset);
    const long compact = a / 3600 * 100 + a % 3600 / 60;
    return static_cast<TtzCompact>(offset < 0 ? -compact : compact);
}

// Compact offsets cannot be subtracted directly, because their last two digits run only to 59.
// ConvertTimezone therefore works on plain minutes: -530 gives -(5 * 60 + 30) = -330.
int ZoneMinutes(TtzCompact tz) {
    const int a = std::abs(static_cast<int>(tz));
    const int m = a / 100 * 60 + a % 100;
    return tz < 0 ? -m : m;
}

double EncodeParts(const DateCalc::TDateParts& p) {
    double v = 0;
    DateCalc::TryEncode(p, v);
    return v;
}

// The local zone in force at a local wall-clock time, as the C library resolves it.
long LocalOffsetAt(Rtl::TDateTime local) {
    const DateCalc::TDateParts p = DateCalc::Decode(local);
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so May 2024 goes in as 124 and 4.
    tm.tm_year = p.Year - 1900;
    tm.tm_mon = p.Month - 1;
    tm.tm_mday = p.Day;
    tm.tm_hour = p.Hour;
    tm.tm_min = p.Minute;
    tm.tm_sec = p.Second;
    tm.tm_isdst = -1;
    // mktime settles daylight saving itself (tm_isdst -1) and reports the offset it chose; a time in the
    // gap of a spring change gets the offset of the moment it is moved to.
    std::mktime(&tm);
    // Seconds east of UTC, filled in by mktime; before that call the field says nothing about the
    // zone.
    return tm.tm_gmtoff;
}

// A UTC date-time number as local time, keeping its milliseconds.
Rtl::TDateTime UTCToLocal(Rtl::TDateTime utc) {
    const DateCalc::TDateParts p = DateCalc::Decode(utc);
    std::tm tm{};
    tm.tm_year = p.Year - 1900;
    tm.tm_mon = p.Month - 1;
    tm.tm_mday = p.Day;
    tm.tm_hour = p.Hour;
    tm.tm_min = p.Minute;
    tm.tm_sec = p.Second;
    // timegm reads the fields as UTC, where mktime would take them as local time. Adding the
    // offset found for that instant to the epoch seconds makes FromEpochSeconds yield the local
    // clock time. Milliseconds travel separately because time_t holds whole seconds.
    const std::time_t t = timegm(&tm);
    std::tm local{};
    localtime_r(&t, &local);
    return DateCalc::FromEpochSeconds(static_cast<std::int64_t>(t) + local.tm_gmtoff, p.MSec);
}

// "%0*d" without the formatting machinery: object streams write two dates per stored object.
std::string Digits(int value, int width) {
    char buf[16];
    int n = 0;
    // Negating in unsigned arithmetic also covers the smallest int, whose magnitude does not fit
    // an int.
    unsigned u = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // The body runs at least once, so zero still yields a digit. Digits arrive lowest first and
    // are appended in reverse below.
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0 && n < 15);
    const int pad = std::max(0, width - n - (value < 0 ? 1 : 0));
    std::string s;
    s.reserve(static_cast<std::size_t>(n + pad + 1));
    if (value < 0) s += '-';
    s.append(static_cast<std::size_t>(pad), '0');
    while (n > 0) s += buf[--n];
    return s;
}

// ---- The value object

class TtcDateTime {
public:
    void Reset() {
        FValue = NullDate;
        FHasTimeZone = false;
        FTimeZone = 0;
        FHasValue = false;
        FPrecision = tpMillisecond;
    }

    void Assign(ItcDateTime* source) {
        Reset();
        if (!source) return;
        // AsDateTime delivers the value already cut to the source's precision, so detail hidden in
        // the source is not carried over, and raising the copy's precision later cannot bring it
        // back.
        FValue = source->AsDateTime();
        FHasTimeZone = source->HasTimeZone();
        FTimeZone = source->GetTimeZone();
        FHasValue = source->HasValue();
        FPrecision = source->GetPrecision();
    }

    void SetAsDateTime(TtimePrecision precision, Rtl::TDateTime value) {
        Reset();
        if (value == NullDate) return;
        FValue = value;
        FPrecision = precision;
        FHasValue = true;
    }

    // The value is taken as clock time in its zone and is only tagged, not moved: 12:00 set as UTC
    // stays 12:00 with zone 0.
    void SetAsZoned(TtimePrecision precision, Rtl::TDateTime value, bool local) {
        Reset();
        if (value == NullDate) return;
        FValue = value;
        if (precision >= tpMinute) {
            // The offset is looked up for the value's own date, not for today, so a summer date
            // set in winter gets the summer offset.
            const TtzCompact tz = local ? CompactFromSeconds(LocalOffsetAt(value)) : 0;
            // A local zone beyond the compact range (east of +11:59, west of -11:59) cannot be carried.
            if (tcTime::ValidateCompactTZ(tz)) {
                FHasTimeZone = true;
                FTimeZone = tz;
            }
        }
        // Also reached when the zone was refused: the value is kept and HasTimeZone stays false,
        // which NowToISO8601UTC tests for.
        FHasValue = true;
        FPrecision = precision;
    }

    void SetAsISO8601(const std::string& text);

    void ClearTimeZone() {
        FHasTimeZone = false;
        FTimeZone = 0;
    }

    // Works on a copy and leaves FValue alone. With 2024-05-17 13:45:30.250, tpHour gives
    // 13:00:00.000 on that day and tpMonth gives 2024-05-01 00:00.
    Rtl::TDateTime Truncated() const {
        if (!FHasValue) return NullDate;
        if (FPrecision >= tpMillisecond) return FValue;
        DateCalc::TDateParts p = DateCalc::Decode(FValue);
        p.MSec = 0;
        // The tests build on each other: a coarse precision passes all those for finer fields too,
        // so everything below it is cleared.
        if (FPrecision < tpSecond) p.Second = 0;
        if (FPrecision < tpMinute) p.Minute = 0;
        if (FPrecision < tpHour) p.Hour = 0;
        // Day and month fall back to 1, since 0 would not form a date.
        if (FPrecision < tpDay) p.Day = 1;
        if (FPrecision < tpMonth) p.Month = 1;
        return EncodeParts(p);
    }

    Rtl::TDateTime AsUTC() const {
        if (!FHasValue) return NullDate;
        const Rtl::TDateTime v = Truncated();
        // A value without a zone has no known distance from UTC and is returned as it stands.
        return FHasTimeZone && FTimeZone != 0 ? tcTime::ConvertTimezone(v, FTimeZone, 0) : v;
    }

    Rtl::TDateTime AsLocal() const {
        if (!FHasValue) return NullDate;
        const Rtl::TDateTime v = Truncated();
        if (!FHasTimeZone) return v;
        // The route leads through UTC because the local offset depends on the instant: 12:00 at
        // +0200 becomes 10:00 UTC, and UTCToLocal then finds the offset in force at that moment.
        return UTCToLocal(tcTime::ConvertTimezone(v, FTimeZone, 0));
    }

    // Fields are appended from coarse to fine until the precision is reached. A full value gives
    // 2024-05-17T13:45:30.250+05:30 in extended form and 20240517T134530.250+0530 in basic form;
    // TIsoParser reads both.
    std::string AsISO8601(bool extended) const {
        if (!FHasValue) return "";
        // The tests below only ask for "at least", so without this check an out-of-range precision
        // would be written as milliseconds.
        if (FPrecision > tpMillisecond) throw Rtl::ERangeError(kIllegalPrecision);
        const DateCalc::TDateParts p = DateCalc::Decode(Truncated());
        std::string s = Digits(p.Year, 4);
        const char* dateSep = extended ? "-" : "";
        const char* timeSep = extended ? ":" : "";
        if (FPrecision >= tpMonth) s += dateSep + Digits(p.Month, 2);
        if (FPrecision >= tpDay) s += dateSep + Digits(p.Day, 2);
        if (FPrecision >= tpHour) s += "T" + Digits(p.Hour, 2);
        if (FPrecision >= tpMinute) s += timeSep + Digits(p.Minute, 2);
        if (FPrecision >= tpSecond) s += timeSep + Digits(p.Second, 2);
        if (FPrecision >= tpMillisecond) s += "." + Digits(p.MSec, 3);
        if (FHasTimeZone && FPrecision >= tpMinute) {
            if (FTimeZone == 0) {
                s += "Z";
            } else {
                const int a = std::abs(static_cast<int>(FTimeZone));
                s += FTimeZone > 0 ? "+" : "-";
                // Padding the basic form to four digits keeps the leading zero of the hour: 530
                // becomes "0530".
                s += extended ? Digits(a / 100, 2) + ":" + Digits(a % 100, 2) : Digits(a, 4);
            }
        }
        return s;
    }

    std::string AsSQL(bool includeDate, bool includeTime) const {
        if (!FHasValue) return "null";
        // A part is written only when the precision covers it completely: the date needs the day,
        // the time needs the seconds. At tpHour or tpMinute just the date remains, and asking for
        // the time alone then gives "null". Milliseconds are not written.
        const bool date = includeDate && FPrecision >= tpDay;
        const bool time = includeTime && FPrecision >= tpSecond && FPrecision <= tpMillisecond;
        if (!date && !time) return "null";
        const DateCalc::TDateParts p = DateCalc::Decode(Truncated());
        std::string s;
        if (date) s = Digits(p.Year, 4) + "-" + Digits(p.Month, 2) + "-" + Digits(p.Day, 2);
        if (date && time) s += " ";
        if (time) s += Digits(p.Hour, 2) + ":" + Digits(p.Minute, 2) + ":" + Digits(p.Second, 2);
        std::string quoted = "'";
        for (char c : s) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        return quoted + "'";
    }

    // FValue keeps its detail, so lowering the precision and raising it again brings the finer
    // fields back. A zone dropped on the way down does not return.
    void SetPrecision(TtimePrecision precision) {
        FPrecision = precision;
        if (precision < tpMinute) ClearTimeZone();
    }

    void SetTimeZone(TtzCompact tz) {
        if (!FHasValue || FPrecision < tpMinute) return;
        // Checked before converting, because ConvertTimezone would raise on an invalid target. The
        // clock time stays as it was; only the zone goes.
        if (!tcTime::ValidateCompactTZ(tz)) {
            ClearTimeZone();
            return;
        }
        // With a zone the instant is kept and the clock moves: 12:00 at +0200 set to zone 0
        // becomes 10:00. Without one, 12:00 stays 12:00 and merely gains the tag. The converted
        // value is stored truncated, so finer detail is lost here.
        if (FHasTimeZone) FValue = tcTime::ConvertTimezone(Truncated(), FTimeZone, tz);
        FHasTimeZone = true;
        FTimeZone = tz;
    }

    // Clock time in the value's own zone, possibly finer than FPrecision; use Truncated to read it
    // for output.
    Rtl::TDateTime FValue = NullDate;
    bool FHasTimeZone = false;
    // Kept at 0 while FHasTimeZone is false; 0 together with the flag means UTC.
    TtzCompact FTimeZone = 0;
    bool FHasValue = false;
    TtimePrecision FPrecision = tpMillisecond;
};

// ---- Parsing

class TIsoParser {
public:
    // One object serves one text: FPos only moves forward and Parse does not rewind it.
    explicit TIsoParser(std::string text) : FText(std::move(text)) {}

    // Fills the value on success; false leaves it untouched.
    bool Parse(TtcDateTime& out) {
        DateCalc::TDateParts p;
        // Fields the text omits need valid defaults for the date check below, so "2024" becomes
        // 2024-01-01 with tpYear.
        p.Month = p.Day = 1;
        TtimePrecision precision;
        bool hasZone = false;
        TtzCompact zone = 0;
        std::int64_t msTotal = 0; // the seconds with their fraction, in milliseconds
        if (!Number(4, p.Year)) return false;
        if (End()) {
            precision = tpYear;
        } else {
            // The character after the year settles the style. A '-' makes the later date and time
            // separators mandatory; otherwise they must be absent.
            const bool extended = Peek() == '-';
            if (extended) ++FPos;
            if (!Number(2, p.Month)) return false;
            if (End()) {
                precision = tpMonth;
            } else {
                if (extended && !Take('-')) return false;
                if (!Number(2, p.Day)) return false;
                if (End()) {
                    precision = tpDay;
                } else {
                    if (!Take('T') || !Number(2, p.Hour)) return false;
                    if (End()) {
                        precision = tpHour;
                    } else {
                        if (extended && !Take(':')) return false;
                        if (!Number(2, p.Minute)) return false;
                        precision = tpMinute;
                        // A zone may follow the minutes directly, as in "13:45Z". After the hour
                        // alone it is refused, because minutes are expected there.
                        if (!End() && IsZoneStart(Peek())) {
                            if (!Zone(zone)) return false;
                            hasZone = true;
                        } else if (!End()) {
                            if (extended && !Take(':')) return false;
                            bool fraction = false;
                            double seconds = 0;
                            if (!Seconds(seconds, fraction)) return false;
                            // The written form decides, not the value: "30.0" gives tpMillisecond,
                            // "30" gives tpSecond.
                            precision = fraction ? tpMillisecond : tpSecond;
                            p.Second = static_cast<int>(std::trunc(seconds));
                            // The whole second serves the validity check, while the rounded total
                            // enters the result. For "59.9996" these are 59 and 60000.
                            msTotal = static_cast<std::int64_t>(std::nearbyint(seconds * 1000));
                            if (!End()) {
                                if (!IsZoneStart(Peek()) || !Zone(zone)) return false;
                                hasZone = true;
                            }
                        }
                        if (!End()) return false;
                    }
                }
            }
        }
        // The written fields must form a real date and time.
        double date = 0, time = 0;
        if (!DateCalc::TryEncodeDate(p.Year, p.Month, p.Day, date) ||
            !DateCalc::TryEncodeTime(p.Hour, p.Minute, p.Second, 0, time))
            return false;
        // A fraction that rounds up to the next whole second carries into it (and on into minutes, hours and
        // the next day), instead of losing the second.
        std::int64_t ofDay = (static_cast<std::int64_t>(p.Hour) * 60 + p.Minute) * 60000 + msTotal;
        // 23:59:59.9996 adds up to 86340000 + 60000 = 86400000 ms, a full day, so the time wraps
        // to 0 and the date moves on by one.
        if (ofDay >= DateCalc::MSecsPerDay) {
            ofDay -= DateCalc::MSecsPerDay;
            date += 1;
            if (date > NullDate) return false;
        }
        // Nothing can fail from here on, which is how a failed parse leaves the caller's object as
        // it was.
        out.Reset();
        out.FValue = DateCalc::Combine(date, static_cast<double>(ofDay) / DateCalc::MSecsPerDay);
        out.FHasValue = true;
        out.FPrecision = precision;
        if (hasZone) {
            out.FHasTimeZone = true;
            out.FTimeZone = zone;
        }
        return true;
    }

private:
    bool End() const { return FPos >= FText.size(); }
    // Does not check the position; callers must have ruled out End() first.
    char Peek() const { return FText[FPos]; }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsZoneStart(char c) { return c == 'Z' || c == '+' || c == '-'; }
    // Moves on only when the character matches, so Zone can ignore the result to treat ':' as
    // optional.
    bool Take(char c) {
        if (End() || Peek() != c) return false;
        ++FPos;
        return true;
    }
    // Exactly n digits.
    bool Number(int n, int& value) {
        value = 0;
        for (int i = 0; i < n; ++i) {
            if (End() || !IsDigit(Peek())) return false;
            value = value * 10 + (Peek() - '0');
            ++FPos;
        }
        return true;
    }
    // The longest run of digits and points, read as a decimal number with "." whatever the locale.
    bool Seconds(double& value, bool& fraction) {
        const std::size_t start = FPos;
        while (!End() && (IsDigit(Peek()) || Peek() == '.')) ++FPos;
        const std::string run = FText.substr(start, FPos - start);
        fraction = run.find('.') != std::string::npos;
        // The number of digits is not limited here; a value such as 75 is turned down later by
        // TryEncodeTime in Parse.
        return Rtl::TryStrToFloat(run, value) && value >= 0;
    }
    // "Z", or a sign, two digits of hours, an optional ':' and two digits of minutes.
    bool Zone(TtzCompact& zone) {
        if (Take('Z')) {
            zone = 0;
            return true;
        }
        // Parse has already seen 'Z', '+' or '-' at this position, so after the failed Take('Z')
        // it must be a sign.
        const bool negative = Peek() == '-';
        ++FPos;
        int h, m;
        if (!Number(2, h)) return false;
        Take(':');
        if (!Number(2, m)) return false;
        const int compact = h * 100 + m;
        zone = static_cast<TtzCompact>(negative ? -compact : compact);
        // "-05:30" gives -530 and passes; "+12:00" gives 1200 and makes the whole text fail.
        return tcTime::ValidateCompactTZ(zone);
    }

    std::string FText;
    std::size_t FPos = 0;
};

void TtcDateTime::SetAsISO8601(const std::string& text) {
    Reset();
    const std::string t = Rtl::Trim(text);
    if (t.empty()) return;
    // The result can be ignored: the object was reset above, and a failed parse does not touch it.
    TIsoParser(t).Parse(*this);
}

// ---- The counted wrapper

class TtcDateTimeProxy : public Rtl::TInterfacedObject, public ItcDateTime {
    TN_CLASS(TtcDateTimeProxy, Rtl::TInterfacedObject, ItcDateTime)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Assign(ItcDateTime* source) override { F.Assign(source); }
    // The setters without a precision argument stand for tpMillisecond.
    void SetAsDateTime(Rtl::TDateTime value) override { F.SetAsDateTime(tpMillisecond, value); }
    void SetAsDateTime(TtimePrecision precision, Rtl::TDateTime value) override { F.SetAsDateTime(precision, value); }
    void SetAsUTC(Rtl::TDateTime value) override { F.SetAsZoned(tpMillisecond, value, false); }
    void SetAsUTC(TtimePrecision precision, Rtl::TDateTime value) override { F.SetAsZoned(precision, value, false); }
    void SetAsISO8601(const std::string& text) override { F.SetAsISO8601(text); }
    void SetAsLocal(Rtl::TDateTime value) override { F.SetAsZoned(tpMillisecond, value, true); }
    void SetAsLocal(TtimePrecision precision, Rtl::TDateTime value) override { F.SetAsZoned(precision, value, true); }
    void ClearTimeZone() override { F.ClearTimeZone(); }
    std::string AsSQL(bool includeDate, bool includeTime) override { return F.AsSQL(includeDate, includeTime); }
    Rtl::TDateTime AsUTC() override { return F.AsUTC(); }
    std::string AsISO8601(bool extended) override { return F.AsISO8601(extended); }
    Rtl::TDateTime AsLocal() override { return F.AsLocal(); }
    Rtl::TDateTime AsDateTime() override { return F.Truncated(); }
    bool HasTimeZone() override { return F.FHasTimeZone; }
    bool HasValue() override { return F.FHasValue; }
    TtimePrecision GetPrecision() override { return F.FPrecision; }
    TtzCompact GetTimeZone() override { return F.FHasTimeZone ? F.FTimeZone : 0; }
    // Integer division cuts toward zero, so -530 splits into hour -5 and minute 30. The minute
    // carries no sign.
    TtzHour GetTZHour() override { return static_cast<TtzHour>(GetTimeZone() / 100); }
    TtzMinute GetTZMinute() override { return static_cast<TtzMinute>(std::abs(GetTimeZone()) % 100); }
    void SetPrecision(TtimePrecision precision) override { F.SetPrecision(precision); }
    void SetTimeZone(TtzCompact tz) override { F.SetTimeZone(tz); }

private:
    TtcDateTime F;
};

// A single clock reading supplies seconds and milliseconds, so the two cannot come from different
// moments.
Rtl::TDateTime LocalNow() {
    std::timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    return DateCalc::FromEpochSeconds(static_cast<std::int64_t>(ts.tv_sec) + local.tm_gmtoff,
                                      static_cast<int>(ts.tv_nsec / 1000000));
}

} // namespace

Rtl::Intf<ItcDateTime> CotcDateTime::CreateInstance() { return Rtl::New<TtcDateTimeProxy>(); }

namespace tcTime {

std::string DateTimeToISO8601(Rtl::TDateTime value, bool extended) {
    auto d = CotcDateTime::CreateInstance();
    d->SetAsDateTime(value);
    return d->AsISO8601(extended);
}

std::string LocalTimeToISO8601(Rtl::TDateTime value, bool extended) {
    auto d = CotcDateTime::CreateInstance();
    d->SetAsLocal(value);
    return d->AsISO8601(extended);
}

std::string NowToISO8601UTC(bool extended) {
    auto d = CotcDateTime::CreateInstance();
    d->SetAsLocal(LocalNow());
    if (!d->HasTimeZone()) {
        // A local zone beyond the compact range: take the UTC time directly.
        std::timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        d->SetAsUTC(DateCalc::FromEpochSeconds(ts.tv_sec, static_cast<int>(ts.tv_nsec / 1000000)));
    }
    // A tagged local time is moved to UTC here, while the value from the branch above already has
    // zone 0 and stays put. Either way the text ends in "Z".
    d->SetTimeZone(0);
    return d->AsISO8601(extended);
}

// A text without a zone comes back with its clock time unchanged, as AsLocal moves only zoned
// values.
Rtl::TDateTime ISO8601ToLocalTime(const std::string& text) {
    auto d = CotcDateTime::CreateInstance();
    d->SetAsISO8601(text);
    return d->AsLocal();
}

TtzCompact GetLocalTimeZone() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return CompactFromSeconds(local.tm_gmtoff);
}

Rtl::TDateTime ConvertTimezone(Rtl::TDateTime value, TtzCompact fromTZ, TtzCompact toTZ) {
    // Equal zones return before the validity check, with the value untouched.
    if (fromTZ == toTZ) return value;
    for (TtzCompact tz : {fromTZ, toTZ})
        if (!ValidateCompactTZ(tz)) throw EtzInvalidTimeZone(std::to_string(tz) + " is an invalid time zone.");
    const DateCalc::TDateParts p = DateCalc::Decode(value);
    std::int64_t days = DateCalc::DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day));
    // 2024-03-01 00:30 from +0200 to UTC gives 30 - 120 = -90 minutes, which the loop below turns
    // into 1350 on the previous day: 2024-02-29 22:30. Valid offsets differ by at most 1438
    // minutes, so one day's correction is enough.
    std::int64_t minutes = p.Hour * 60 + p.Minute + (ZoneMinutes(toTZ) - ZoneMinutes(fromTZ));
    while (minutes < 0) {
        minutes += 1440;
        --days;
    }
    while (minutes >= 1440) {
        minutes -= 1440;
        ++days;
    }
    const double date = static_cast<double>(days) + DateCalc::UnixEpoch;
    // The sum stays in whole milliseconds until this one division, so seconds and milliseconds
    // pass through without piling up rounding errors.
    const double time = static_cast<double>((minutes * 60 + p.Second) * 1000 + p.MSec) / DateCalc::MSecsPerDay;
    return DateCalc::Combine(date, time);
}

bool ValidateCompactTZ(TtzCompact tz) {
    // Hours and minutes are checked apart, since a plain range test would let 1075 through.
    // Widening to int first keeps the absolute value of the smallest 16-bit number in range.
    const int a = std::abs(static_cast<int>(tz));
    return a / 100 <= 11 && a % 100 <= 59;
}

TtzCompact TZPartsToTZCompact(TtzHour hours, TtzMinute minutes) {
    // The sign is taken from the hours: -5 and 30 give -530. The range is not checked; that is
    // left to ValidateCompactTZ.
    const int v = std::abs(static_cast<int>(hours)) * 100 + minutes;
    return static_cast<TtzCompact>(hours < 0 ? -v : v);
}

std::string TimePrecisionToStr(TtimePrecision precision) {
    static const char* const names[] = {"tpYear",   "tpMonth",  "tpDay",        "tpHour",
                                        "tpMinute", "tpSecond", "tpMillisecond"};
    // The name table follows the order of TtimePrecision, and the bound below must grow with it.
    // Any other byte value gets the descriptive text instead of an index past the table.
    const unsigned ord = precision;
    if (ord < 7) return names[ord];
    return "[invalid TtimePrecision enumerated value; ord=" + std::to_string(ord) + "]";
}

} // namespace tcTime
} // namespace BaseRuntime
