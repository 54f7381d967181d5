#pragma once
// Date-time values that know how precise they are and in which time zone they were taken, read and written
// as ISO 8601 texts (YYYY, YYYY-MM, YYYY-MM-DD, YYYY-MM-DDThh, ...:mm, ...:ss, ...:ss.zzz, each optionally in
// the basic form without separators, and from the minute on with a zone "Z", "+hh:mm" or "+hhmm"); and the
// conversions between date-time numbers, local time and UTC. Local time is the C library's (TZ).

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

enum TtimePrecision : std::uint8_t { tpYear, tpMonth, tpDay, tpHour, tpMinute, tpSecond, tpMillisecond };

using TtzHour = std::int8_t;     // -11..11
using TtzMinute = std::uint8_t;  // 0..59
// A zone offset from UTC as sign x (hours x 100 + minutes): +0100 is 100, -0530 is -530, UTC is 0.
using TtzCompact = std::int16_t; // -1159..1159

class EtzInvalidTimeZone : public Rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EtzInvalidTimeZone"; }
};

// A date-time value with its precision and, from minute precision on, optionally its zone. The value is the
// time in its own zone. Every setter starts from the reset state (no value, no zone, millisecond precision).
struct ItcDateTime : Rtl::IInterface {
    TN_INTERFACE(ItcDateTime, "{3A77E402-B1F0-4106-AD2E-B6D95A3E06D3}");
    // Copies the source's truncated value, zone, has-value flag and precision (a null source: reset).
    virtual void Assign(ItcDateTime* source) = 0;
    virtual void SetAsDateTime(Rtl::TDateTime value) = 0;
    // The null date leaves the value reset; no zone.
    virtual void SetAsDateTime(TtimePrecision precision, Rtl::TDateTime value) = 0;
    virtual void SetAsUTC(Rtl::TDateTime value) = 0;
    // Zone UTC from minute precision on.
    virtual void SetAsUTC(TtimePrecision precision, Rtl::TDateTime value) = 0;
    // Parses an ISO 8601 text; a text that does not parse leaves the value reset and raises nothing.
    virtual void SetAsISO8601(const std::string& text) = 0;
    virtual void SetAsLocal(Rtl::TDateTime value) = 0;
    // A local time, tagged (from minute precision on) with the local zone in force at that time.
    virtual void SetAsLocal(TtimePrecision precision, Rtl::TDateTime value) = 0;
    virtual void ClearTimeZone() = 0;
    // "'yyyy-mm-dd hh:nn:ss'", either part alone, or "null".
    virtual std::string AsSQL(bool includeDate, bool includeTime) = 0;
    virtual Rtl::TDateTime AsUTC() = 0;
    virtual std::string AsISO8601(bool extended) = 0;
    // The value as local time: a value with a zone is moved to the local zone in force at that instant.
    virtual Rtl::TDateTime AsLocal() = 0;
    // The value cut to its precision; the null date without value.
    virtual Rtl::TDateTime AsDateTime() = 0;
    virtual bool HasTimeZone() = 0;
    virtual bool HasValue() = 0;
    virtual TtimePrecision GetPrecision() = 0;
    virtual TtzCompact GetTimeZone() = 0;
    virtual TtzHour GetTZHour() = 0;
    virtual TtzMinute GetTZMinute() = 0;
    // A precision coarser than minute drops the zone.
    virtual void SetPrecision(TtimePrecision precision) = 0;
    // Moves a value that has a zone into the new one; a value without zone is from now on read in it; an
    // invalid zone drops the zone. Nothing without value or below minute precision.
    virtual void SetTimeZone(TtzCompact tz) = 0;
};

class CotcDateTime {
public:
    static Rtl::Intf<ItcDateTime> CreateInstance();
};

namespace tcTime {

// The value (no zone) as ISO 8601 with millisecond precision.
std::string DateTimeToISO8601(Rtl::TDateTime value, bool extended);
// A local time as ISO 8601 with its local zone.
std::string LocalTimeToISO8601(Rtl::TDateTime value, bool extended);
// The current time in UTC, ending in "Z".
std::string NowToISO8601UTC(bool extended);
// The text's time as local time; the null date when the text does not parse.
Rtl::TDateTime ISO8601ToLocalTime(const std::string& text);
// The local zone in force now.
TtzCompact GetLocalTimeZone();
// Moves Value from one zone to the other, keeping its milliseconds; an invalid zone raises
// EtzInvalidTimeZone "<zone> is an invalid time zone.".
Rtl::TDateTime ConvertTimezone(Rtl::TDateTime value, TtzCompact fromTZ, TtzCompact toTZ);
bool ValidateCompactTZ(TtzCompact tz);
TtzCompact TZPartsToTZCompact(TtzHour hours, TtzMinute minutes);
std::string TimePrecisionToStr(TtimePrecision precision);

} // namespace tcTime
} // namespace BaseRuntime
