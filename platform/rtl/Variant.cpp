/*
 * Converts a tagged value between the variant types, compares two such values, and reads and
 * writes the date text the conversions use. FType decides which field counts: FInt for integers,
 * Booleans and scaled currency, FDbl for floating point and dates, FStr for text, FIntf for
 * interfaces. AsType picks one of the As methods, and these branch on FType and finish in
 * CastError or OverflowError when there is no result. A true Boolean is stored as 1 but converts
 * to the number -1, and the words TRUE and FALSE in text follow the same rule.
 */
#include "platform/rtl/Variant.h"
#include "platform/rtl/DateUtils.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Rtl {

// CastError and OverflowError put these names into their messages, so changing one changes the
// text callers see.
std::string VarTypeAsText(TVarType type) {
    switch (type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varOleStr: return "OleStr";
    case varDispatch: return "Dispatch";
    case varError: return "Error";
    case varBoolean: return "Boolean";
    case varVariant: return "Variant";
    case varUnknown: return "Unknown";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varString: return "String";
    default: return "Unknown type";
    }
}

namespace {

// Must list the same types as IntegerRange: AsType tests with this one, then uses the bounds
// without looking at IntegerRange's result. A type added only here would leave those bounds unset.
bool IsIntegerType(TVarType t) {
    switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return true;
    default: return false;
    }
}

// Dates count as floating point because they live in FDbl as a number of days.
bool IsFloatType(TVarType t) { return t == varSingle || t == varDouble || t == varDate; }

// The range of each sized integer type.
bool IntegerRange(TVarType t, std::int64_t& lo, std::int64_t& hi) {
    // The bounds are written only for a sized integer type; on false, lo and hi keep whatever they
    // held.
    switch (t) {
    case varShortInt: lo = -128, hi = 127; return true;
    case varByte: lo = 0, hi = 255; return true;
    case varSmallint: lo = -32768, hi = 32767; return true;
    case varWord: lo = 0, hi = 65535; return true;
    case varInteger: lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max(); return true;
    case varLongWord: lo = 0, hi = std::numeric_limits<std::uint32_t>::max(); return true;
    case varInt64: lo = std::numeric_limits<std::int64_t>::min(), hi = std::numeric_limits<std::int64_t>::max(); return true;
    default: return false;
    }
}

// Text that names a Boolean in words.
bool BooleanWord(std::string_view s, bool& value) {
    // Case and surrounding blanks do not matter, so " true " matches. Numbers such as "1" are left
    // to the callers' numeric parsers, and value is untouched on false.
    std::string t = UpperCase(Trim(s));
    if (t == "TRUE") return value = true, true;
    if (t == "FALSE") return value = false, true;
    return false;
}


} // namespace

// Gives whole days on the scale where 1899-12-30 is 0, by adding UnixEpochDays to the civil day
// count; DateTimeToStr subtracts the same constant, so the two must stay in step. Throws
// EConvertError for a day that does not exist, which TryStrToDateTime turns into false.
TDateTime EncodeDate(int year, int month, int day) {
    static const int daysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 2000-02-29 is accepted, 1900-02-29 is
    // not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month test has to come before the table lookup, since month - 1 is the index.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysIn[month - 1] + (month == 2 && leap ? 1 : 0))
        throw EConvertError("Invalid argument to date encode");
    return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                               UnixEpochDays);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        throw EConvertError("Invalid argument to time encode");
    // A fraction of a day: 06:00:00.000 is 21600000 ms, which gives 0.25. The largest accepted
    // time is 86399999 ms, so the result stays below 1 and cannot spill into the day part.
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / 86400000.0;
}

std::string DateTimeToStr(TDateTime value) {
    // NaN, infinities and very large values are written as plain numbers, which also keeps the
    // casts to integer below within range.
    if (!std::isfinite(value) || std::fabs(value) > 3e6) return FloatToStr(value);
    // The whole part counts days (also before 1899-12-30); the fraction is the time of day either way.
    double day = std::trunc(value);
    // The time is the distance from the whole day, whatever the sign: 1.25 and -1.25 both give
    // 21600000 ms, or 06:00:00, on days 1 and -1.
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(value - day) * 86400000.0));
    std::int64_t days = static_cast<std::int64_t>(day);
    // Rounding can fill the whole day, which would print as 24:00:00. For 1.9999999999 ms comes
    // out as 86400000, so the time becomes 0 and the day 2.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += value < 0 ? -1 : 1;
    }
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days - UnixEpochDays, y, m, d);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    // Midnight is written as the date alone, and milliseconds appear only when they are not zero.
    if (ms != 0) {
        auto h = ms / 3600000, mi = ms / 60000 % 60, s = ms / 1000 % 60, z = ms % 1000;
        if (z != 0)
            std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), " %02lld:%02lld:%02lld.%03lld",
                          static_cast<long long>(h), static_cast<long long>(mi), static_cast<long long>(s),
                          static_cast<long long>(z));
        else
            std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), " %02lld:%02lld:%02lld",
                          static_cast<long long>(h), static_cast<long long>(mi), static_cast<long long>(s));
    }
    return buf;
}

// Reads the date first, then an optional time with hours, minutes and seconds all required, then
// optional milliseconds. Any text left over makes it fail. The output is assigned only at the very
// end, so a false result leaves value as it was.
bool TryStrToDateTime(std::string_view text, TDateTime& value) {
    std::string s = Trim(text);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, z = 0, used = 0;
    // The %n stores how many characters were read but does not add to the count sscanf returns, so
    // three is a full match.
    int n = std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used);
    if (n != 3) return false;
    std::string rest = s.substr(static_cast<std::size_t>(used));
    try {
        TDateTime date = EncodeDate(y, mo, d);
        TDateTime time = 0;
        if (!rest.empty()) {
            int used2 = 0;
            if (std::sscanf(rest.c_str(), " %2d:%2d:%2d%n", &h, &mi, &se, &used2) != 3) return false;
            std::string tail = rest.substr(static_cast<std::size_t>(used2));
            if (!tail.empty()) {
                int used3 = 0;
                if (std::sscanf(tail.c_str(), ".%3d%n", &z, &used3) != 1 ||
                    static_cast<std::size_t>(used3) != tail.size())
                    return false;
            }
            time = EncodeTime(h, mi, se, z);
        }
        // Before day 0 the time is subtracted, so that the fraction's size still is the time of
        // day. 1899-12-29 06:00:00 is day -1 and time 0.25, giving -1.25, which DateTimeToStr
        // writes back as the same text.
        value = date < 0 ? date - time : date + time;
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

// ---- Variant

Variant::Variant(Intf<IInterface> value) noexcept {
    // A null reference leaves FType at varEmpty, so this constructor never makes an interface
    // variant without an object. The equality operator and AsType count on that.
    if (value) {
        FType = varUnknown;
        FIntf = std::move(value);
    }
}

Variant Variant::FromInteger(std::int64_t value, TVarType type) {
    std::int64_t lo, hi;
    if (!IntegerRange(type, lo, hi)) throw EVariantTypeCastError(Format("Could not convert variant of type (%s) into type (%s)", std::string("Int64"), VarTypeAsText(type)));
    // Built as varInt64 first and retagged only after the range check, so a failure names Int64 as
    // the source: 300 for varByte exceeds 255 and reports "(Int64) into type (Byte)".
    Variant v(static_cast<long long>(value));
    if (value < lo || value > hi) v.OverflowError(type);
    v.FType = type;
    return v;
}

// Does not return, like OverflowError, which is why conversion branches can end in a call to it
// without a return statement.
void Variant::CastError(TVarType target) const {
    throw EVariantTypeCastError(Format("Could not convert variant of type (%s) into type (%s)",
                                       VarTypeAsText(FType), VarTypeAsText(target)));
}

void Variant::OverflowError(TVarType target) const {
    throw EVariantOverflowError(Format("Overflow while converting variant of type (%s) into type (%s)",
                                       VarTypeAsText(FType), VarTypeAsText(target)));
}

bool Variant::IsNumeric() const noexcept {
    return IsIntegerType(FType) || IsFloatType(FType) || FType == varCurrency || FType == varBoolean;
}

std::int64_t Variant::AsInt64() const {
    auto fromDouble = [&](double d) -> std::int64_t {
        // Written as a negated range test so that NaN, for which both comparisons are false, also
        // ends in an overflow error instead of reaching the rounding.
        if (!(d > -9223372036854775808.5 && d < 9223372036854775807.5)) OverflowError(varInt64);
        return RoundHalfEven(d);
    };
    switch (FType) {
    case varEmpty: return 0;
    case varBoolean: return FInt ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate: return fromDouble(FDbl);
    case varCurrency: {
        // Exact: round the scaled value half to even at the unit.
        std::int64_t q = FInt / 10000, r = FInt % 10000;
        // Division truncates toward zero, so r carries the sign of the amount and each direction
        // needs its own test. 2.5 is 25000: q is 2, even, and stays 2. 3.5 goes from 3 to 4, and
        // -3.5 from -3 to -4.
        if (r > 5000 || (r == 5000 && (q & 1))) ++q;
        if (r < -5000 || (r == -5000 && (q & 1))) --q;
        return q;
    }
    case varString:
    case varOleStr: {
        std::int64_t i;
        // Whole numbers are tried first because a double holds integers exactly only up to 2^53;
        // going through TryStrToFloat would alter longer ones. Text with a fraction is rounded by
        // fromDouble, and the Boolean words come last.
        if (TryStrToInt64(FStr, i)) return i;
        double d;
        if (TryStrToFloat(FStr, d)) return fromDouble(d);
        bool b;
        if (BooleanWord(FStr, b)) return b ? -1 : 0;
        CastError(varInt64);
    }
    default:
        if (IsIntegerType(FType)) return FInt;
        CastError(varInt64);
    }
}

std::int32_t Variant::AsInteger() const {
    if (FType == varNull || FType == varUnknown || FType == varDispatch || FType == varError) CastError(varInteger);
    std::int64_t v;
    // The errors from AsInt64 name Int64 as the target, so they are caught and raised again with
    // Integer, the type the caller asked for.
    try {
        v = AsInt64();
    } catch (const EVariantOverflowError&) {
        OverflowError(varInteger);
    } catch (const EVariantTypeCastError&) {
        CastError(varInteger);
    }
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        OverflowError(varInteger);
    return static_cast<std::int32_t>(v);
}

double Variant::AsDouble() const {
    switch (FType) {
    case varEmpty: return 0;
    case varBoolean: return FInt ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate: return FDbl;
    case varCurrency: return Currency::FromScaled(FInt).ToDouble();
    case varString:
    case varOleStr: {
        double d;
        if (TryStrToFloat(FStr, d)) return d;
        bool b;
        if (BooleanWord(FStr, b)) return b ? -1 : 0;
        CastError(varDouble);
    }
    default:
        // Integers beyond 2^53 may lose their last digits here, which is why equality avoids this
        // path when both sides are integers.
        if (IsIntegerType(FType)) return static_cast<double>(FInt);
        CastError(varDouble);
    }
}

// Any nonzero number is true, with no rounding first, so 0.4 gives true here although AsInt64
// gives 0.
bool Variant::AsBoolean() const {
    switch (FType) {
    case varEmpty: return false;
    case varBoolean: return FInt != 0;
    case varSingle:
    case varDouble:
    case varDate: return FDbl != 0;
    case varCurrency: return FInt != 0;
    case varString:
    case varOleStr: {
        bool b;
        if (BooleanWord(FStr, b)) return b;
        double d;
        if (TryStrToFloat(FStr, d)) return d != 0;
        CastError(varBoolean);
    }
    default:
        if (IsIntegerType(FType)) return FInt != 0;
        CastError(varBoolean);
    }
}

std::string Variant::AsString() const {
    switch (FType) {
    case varEmpty: return std::string();
    case varBoolean: return FInt ? "True" : "False";
    case varSingle: return FloatToStr(FDbl, 7);
    case varDouble: return FloatToStr(FDbl);
    case varDate: return DateTimeToStr(FDbl);
    case varCurrency: return CurrToStr(FInt);
    case varString:
    case varOleStr: return FStr;
    default:
        if (IsIntegerType(FType)) return IntToStr(FInt);
        CastError(varString);
    }
}

Currency Variant::AsCurrency() const {
    switch (FType) {
    case varEmpty: return Currency{};
    case varCurrency: return Currency::FromScaled(FInt);
    case varString:
    case varOleStr: {
        std::int64_t scaled;
        if (TryStrToCurr(FStr, scaled)) return Currency::FromScaled(scaled);
        bool b;
        // Currency is scaled by 10000, so -10000 is the amount -1, the same result a true Boolean
        // variant gets through AsInt64 below.
        if (BooleanWord(FStr, b)) return Currency::FromScaled(b ? -10000 : 0);
        CastError(varCurrency);
    }
    default:
        if (IsIntegerType(FType) || FType == varBoolean) {
            std::int64_t v = AsInt64();
            // The largest whole amount whose product with 10000 still fits in 64 bits; the test
            // must come before the multiplication, as signed overflow is undefined.
            if (v > 922337203685477 || v < -922337203685477) OverflowError(varCurrency);
            return Currency::FromScaled(v * 10000);
        }
        if (IsFloatType(FType)) {
            try {
                return Currency::FromDouble(FDbl);
            } catch (const EOverflow&) {
                OverflowError(varCurrency);
            }
        }
        CastError(varCurrency);
    }
}

TDateTime Variant::AsDate() const {
    switch (FType) {
    case varEmpty: return 0;
    case varString:
    case varOleStr: {
        TDateTime d;
        // Date text is tried before a plain number, so "1899-12-31" and "1" both give day 1.
        if (TryStrToDateTime(FStr, d)) return d;
        if (TryStrToFloat(FStr, d)) return d;
        CastError(varDate);
    }
    default:
        if (IsNumeric()) return AsDouble();
        CastError(varDate);
    }
}

Intf<IInterface> Variant::AsInterface() const {
    if (FType == varEmpty) return {};
    if (FType == varUnknown || FType == varDispatch) return FIntf;
    CastError(varUnknown);
}

Variant Variant::AsType(TVarType type) const {
    if (type == FType) return *this;
    // Null converts to nothing but itself. Without this test a request for varEmpty would reach
    // the switch and quietly turn Null into Empty.
    if (FType == varNull) {
        if (type == varNull) return *this;
        CastError(type);
    }
    switch (type) {
    case varEmpty: return Variant();
    case varNull: return Null();
    case varBoolean: return Variant(AsBoolean());
    case varSingle: {
        double d = AsDouble();
        // Only finite values are checked against the float range; infinities and NaN have a float
        // form and pass through.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) OverflowError(varSingle);
        return Variant(static_cast<float>(d));
    }
    case varDouble: return Variant(AsDouble());
    case varCurrency: return Variant(AsCurrency());
    case varDate: return FromDate(AsDate());
    case varString: return Variant(AsString());
    case varOleStr: {
        Variant v(AsString());
        v.FType = varOleStr;
        return v;
    }
    case varUnknown:
    case varDispatch: {
        Variant v(AsInterface());
        // An Empty source gives a null interface and therefore an Empty variant, which must not be
        // tagged as an interface type.
        if (!v.IsEmpty()) v.FType = type;
        return v;
    }
    default:
        if (IsIntegerType(type)) {
            std::int64_t v;
            try {
                v = AsInt64();
            } catch (const EVariantOverflowError&) {
                OverflowError(type);
            } catch (const EVariantTypeCastError&) {
                CastError(type);
            }
            std::int64_t lo, hi;
            IntegerRange(type, lo, hi);
            // FromInteger would check the range too, but its message would name Int64 as the
            // source. Checking here keeps the real one: a Double of 300 asked for as varByte
            // reports "(Double) into type (Byte)".
            if (v < lo || v > hi) OverflowError(type);
            return FromInteger(v, type);
        }
        CastError(type);
    }
}

// The order of the tests matters: Null, interfaces and error codes are settled first because the
// numeric comparison further down cannot convert them.
bool operator==(const Variant& a, const Variant& b) {
    if (a.FType == varNull || b.FType == varNull) return a.FType == b.FType;
    if (a.FType == varEmpty && b.FType == varEmpty) return true;
    auto isIntf = [](const Variant& v) { return v.FType == varUnknown || v.FType == varDispatch; };
    if (isIntf(a) || isIntf(b)) {
        if (a.FType == varEmpty || b.FType == varEmpty) return false; // an interface variant is never nil
        if (!isIntf(a) || !isIntf(b)) return false;
        // Identity: the base interface of each object.
        Intf<IInterface> x = Supports<IInterface>(a.FIntf), y = Supports<IInterface>(b.FIntf);
        return x.get() == y.get();
    }
    // Has to precede the Empty tests, where AsDouble would raise a cast error on an error code.
    if (a.FType == varError || b.FType == varError) return a.FType == b.FType && a.FInt == b.FInt;
    if (a.FType == varEmpty) return b.IsString() ? b.FStr.empty() : b.AsDouble() == 0;
    if (b.FType == varEmpty) return a.IsString() ? a.FStr.empty() : a.AsDouble() == 0;
    if (a.IsString() && b.IsString()) return a.FStr == b.FStr;
    // Turns a failed conversion into a plain "not equal", so comparing "abc" with 5 gives false
    // instead of raising.
    auto numeric = [](const Variant& v, double& d) -> bool {
        try {
            d = v.AsDouble();
            return true;
        } catch (const EVariantError&) {
            return false;
        }
    };
    auto exactInteger = [](const Variant& v) { return IsIntegerType(v.FType) || v.FType == varBoolean; };
    // Compared as 64-bit integers because doubles would merge neighbours such as 9007199254740992
    // and 9007199254740993. A true Boolean equals -1 here, not 1.
    if (exactInteger(a) && exactInteger(b)) return a.AsInt64() == b.AsInt64();
    if (a.FType == varCurrency && b.FType == varCurrency) return a.FInt == b.FInt;
    double x, y;
    if (!numeric(a, x) || !numeric(b, y)) return false;
    return x == y;
}

// Null is caught first because AsString raises a cast error for it.
std::string VarToStr(const Variant& v) { return v.IsNull() ? std::string() : v.AsString(); }

Variant VarAsType(const Variant& v, TVarType type) { return v.AsType(type); }

} // namespace Rtl
