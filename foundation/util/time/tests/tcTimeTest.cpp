#include "foundation/util/time/tcTime.h"

#include "foundation/util/time/DateCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// Pins the C library's local zone for one test and restores the previous setting afterwards.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* tz) {
        if (const char* old = std::getenv("TZ")) FOld = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZoneGuard() {
        if (FOld)
            setenv("TZ", FOld->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> FOld;
};

// Central European time with its daylight saving rules, written out so that no zone database is needed.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

double At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    DateCalc::TDateParts p;
    p.Year = y;
    p.Month = mo;
    p.Day = d;
    p.Hour = h;
    p.Minute = mi;
    p.Second = s;
    p.MSec = ms;
    double v = 0;
    EXPECT_TRUE(DateCalc::TryEncode(p, v));
    return v;
}

Intf<ItcDateTime> Parsed(const std::string& text) {
    auto d = CotcDateTime::CreateInstance();
    d->SetAsISO8601(text);
    return d;
}

// Two date-time numbers within half a millisecond.
::testing::AssertionResult SameInstant(double a, double b) {
    if (std::fabs(a - b) * 86400000.0 < 0.5) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << tcTime::DateTimeToISO8601(a, true) << " vs "
                                         << tcTime::DateTimeToISO8601(b, true);
}

} // namespace

TEST(tcTime, ParsingAcceptsTheIsoShapesAndRejectsTheRest) {
    struct Case {
        const char* text;
        bool ok;
        TtimePrecision precision;
        const char* extended; // AsISO8601(true) after parsing
    };
    const Case cases[] = {
        {"2006", true, tpYear, "2006"},
        {"2006-12", true, tpMonth, "2006-12"},
        {"200612", true, tpMonth, "2006-12"},
        {"2006-12-31", true, tpDay, "2006-12-31"},
        {"20061231", true, tpDay, "2006-12-31"},
        {"2006-12-31T15", true, tpHour, "2006-12-31T15"},
        {"20061231T15", true, tpHour, "2006-12-31T15"},
        {"2006-12-31T15:30", true, tpMinute, "2006-12-31T15:30"},
        {"20061231T1530", true, tpMinute, "2006-12-31T15:30"},
        {"2006-12-31T15:30Z", true, tpMinute, "2006-12-31T15:30Z"},
        {"2006-12-31T15:30-00:00", true, tpMinute, "2006-12-31T15:30Z"},
        {"2006-12-31T15:30+11:59", true, tpMinute, "2006-12-31T15:30+11:59"},
        {"2006-12-31T15:30:45+01:00", true, tpSecond, "2006-12-31T15:30:45+01:00"},
        {"2006-12-31T15:30:45+0100", true, tpSecond, "2006-12-31T15:30:45+01:00"},
        {"20061231T153045+0100", true, tpSecond, "2006-12-31T15:30:45+01:00"},
        {"20061231T153045+01:00", true, tpSecond, "2006-12-31T15:30:45+01:00"},
        {"2006-12-31T15:30:45.5-05:30", true, tpMillisecond, "2006-12-31T15:30:45.500-05:30"},
        {"2006-12-31T15:30:45.", true, tpMillisecond, "2006-12-31T15:30:45.000"},
        {"2006-12-31T15:30:45.123", true, tpMillisecond, "2006-12-31T15:30:45.123"},
        // A fraction that rounds up to the next second carries into it.
        {"2006-12-31T15:30:45.9996", true, tpMillisecond, "2006-12-31T15:30:46.000"},
        {"2006-12-31T23:59:59.9996Z", true, tpMillisecond, "2007-01-01T00:00:00.000Z"},
        {"2006-12-31T15:30:45.9994", true, tpMillisecond, "2006-12-31T15:30:45.999"},
        {"  2006-12-31\t", true, tpDay, "2006-12-31"},
        {"2004-02-29", true, tpDay, "2004-02-29"},
        {"1850-06-01T12:00", true, tpMinute, "1850-06-01T12:00"},
        {"", false, tpMillisecond, ""},
        {"   ", false, tpMillisecond, ""},
        {"206", false, tpMillisecond, ""},
        {"20O6", false, tpMillisecond, ""},
        {"V2006", false, tpMillisecond, ""},
        {"0000", false, tpMillisecond, ""},
        {"2006-", false, tpMillisecond, ""},
        {"2006-13", false, tpMillisecond, ""},
        {"2006-00", false, tpMillisecond, ""},
        {"2006-02-30", false, tpMillisecond, ""},
        {"2006-1231", false, tpMillisecond, ""},
        {"2006-12-31 15:30", false, tpMillisecond, ""},
        {"2006-12-31T", false, tpMillisecond, ""},
        {"2006-12-31T24:00", false, tpMillisecond, ""},
        {"2006-12-31T15:60", false, tpMillisecond, ""},
        {"2006-12-31T15:30:60", false, tpMillisecond, ""},
        {"20061231T15:30", false, tpMillisecond, ""},
        {"2006-12-31T1530", false, tpMillisecond, ""},
        {"2006-12-31T15:30+01", false, tpMillisecond, ""},
        {"2006-12-31T15:30+12:00", false, tpMillisecond, ""},
        {"2006-12-31T15:30+11:60", false, tpMillisecond, ""},
        {"2006-12-31+01:00", false, tpMillisecond, ""},
        {"2006-12-31T15+01:00", false, tpMillisecond, ""},
        {"2006-12-31T15:30Z1", false, tpMillisecond, ""},
        {"2006-12-31T15:30:45ZZ", false, tpMillisecond, ""},
        {"2006-12-31T15:30:1.2.3", false, tpMillisecond, ""},
        {"2006-12-31T15:30:45,5", false, tpMillisecond, ""},
        {"2006-12-31T15:30:", false, tpMillisecond, ""},
        {"9999-12-31T23:59:59.9999", false, tpMillisecond, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto d = Parsed(c.text);
        EXPECT_EQ(d->HasValue(), c.ok);
        EXPECT_EQ(d->GetPrecision(), c.precision);
        EXPECT_EQ(d->AsISO8601(true), c.extended);
        if (!c.ok) {
            EXPECT_EQ(d->AsDateTime(), DateCalc::NullDate);
            EXPECT_FALSE(d->HasTimeZone());
            continue;
        }
        // Round trip through the basic form: the same value, precision and zone.
        auto back = Parsed(d->AsISO8601(false));
        EXPECT_TRUE(back->HasValue()) << d->AsISO8601(false);
        EXPECT_EQ(back->AsISO8601(true), c.extended);
        EXPECT_EQ(back->AsDateTime(), d->AsDateTime());
        EXPECT_EQ(back->GetTimeZone(), d->GetTimeZone());
    }
    auto z = Parsed("2006-12-31T15:30:45.5-05:30");
    EXPECT_TRUE(z->HasTimeZone());
    EXPECT_EQ(z->GetTimeZone(), -530);
    EXPECT_EQ(z->GetTZHour(), -5);
    EXPECT_EQ(z->GetTZMinute(), 30);
    EXPECT_TRUE(SameInstant(z->AsDateTime(), At(2006, 12, 31, 15, 30, 45, 500)));
    EXPECT_TRUE(SameInstant(z->AsUTC(), At(2006, 12, 31, 21, 0, 45, 500)));
}

TEST(tcTime, FormattingByPrecisionInBothForms) {
    const double v = At(2006, 2, 3, 4, 5, 6, 789);
    struct Case {
        TtimePrecision precision;
        const char* extended;
        const char* basic;
    };
    const Case cases[] = {
        {tpYear, "2006", "2006"},
        {tpMonth, "2006-02", "200602"},
        {tpDay, "2006-02-03", "20060203"},
        {tpHour, "2006-02-03T04", "20060203T04"},
        {tpMinute, "2006-02-03T04:05-05:30", "20060203T0405-0530"},
        {tpSecond, "2006-02-03T04:05:06-05:30", "20060203T040506-0530"},
        {tpMillisecond, "2006-02-03T04:05:06.789-05:30", "20060203T040506.789-0530"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tcTime::TimePrecisionToStr(c.precision));
        auto d = CotcDateTime::CreateInstance();
        d->SetAsDateTime(c.precision, v);
        d->SetTimeZone(-530); // no zone yet: the value stays and is read in that zone
        EXPECT_EQ(d->AsISO8601(true), c.extended);
        EXPECT_EQ(d->AsISO8601(false), c.basic);
        EXPECT_EQ(Parsed(c.extended)->AsISO8601(false), c.basic);
        EXPECT_EQ(Parsed(c.basic)->AsISO8601(true), c.extended);
    }
    auto d = CotcDateTime::CreateInstance();
    d->SetAsUTC(tpSecond, v);
    EXPECT_EQ(d->AsISO8601(true), "2006-02-03T04:05:06Z");
    d->SetTimeZone(100);
    EXPECT_EQ(d->AsISO8601(true), "2006-02-03T05:05:06+01:00");
    d->SetPrecision(static_cast<TtimePrecision>(7));
    try {
        d->AsISO8601(true);
        ADD_FAILURE();
    } catch (const Rtl::ERangeError& e) {
        EXPECT_EQ(e.Message(), "INTERNAL ERROR: Illegal precision. 2EB866AC-F7D3-4B1A-9940-C14A731FEAE0");
    }
    EXPECT_EQ(tcTime::DateTimeToISO8601(v, true), "2006-02-03T04:05:06.789");
    EXPECT_EQ(tcTime::DateTimeToISO8601(v, false), "20060203T040506.789");
    EXPECT_EQ(tcTime::DateTimeToISO8601(DateCalc::NullDate, true), "");
}

TEST(tcTime, ValueStateAndTruncation) {
    auto d = CotcDateTime::CreateInstance();
    EXPECT_FALSE(d->HasValue());
    EXPECT_EQ(d->AsDateTime(), DateCalc::NullDate);
    EXPECT_EQ(d->AsUTC(), DateCalc::NullDate);
    EXPECT_EQ(d->AsLocal(), DateCalc::NullDate);
    EXPECT_EQ(d->AsISO8601(true), "");
    EXPECT_EQ(d->AsSQL(true, true), "null");
    EXPECT_EQ(d->GetPrecision(), tpMillisecond);

    const double v = At(2006, 2, 3, 4, 5, 6, 789);
    struct Cut {
        TtimePrecision precision;
        double expected;
    };
    const Cut cuts[] = {{tpYear, At(2006, 1, 1)},          {tpMonth, At(2006, 2, 1)},
                        {tpDay, At(2006, 2, 3)},           {tpHour, At(2006, 2, 3, 4)},
                        {tpMinute, At(2006, 2, 3, 4, 5)},  {tpSecond, At(2006, 2, 3, 4, 5, 6)},
                        {tpMillisecond, v}};
    for (const Cut& c : cuts) {
        d->SetAsDateTime(c.precision, v);
        EXPECT_TRUE(SameInstant(d->AsDateTime(), c.expected)) << tcTime::TimePrecisionToStr(c.precision);
    }
    d->SetAsDateTime(tpMillisecond, At(1850, 6, 1, 18));
    d->SetPrecision(tpDay);
    EXPECT_EQ(d->AsDateTime(), At(1850, 6, 1)) << "days before 1899-12-30 truncate to their own midnight";

    d->SetAsDateTime(DateCalc::NullDate);
    EXPECT_FALSE(d->HasValue());
    d->SetAsUTC(tpHour, v);
    EXPECT_FALSE(d->HasTimeZone()) << "no zone below minute precision";
    d->SetAsUTC(tpMinute, v);
    EXPECT_TRUE(d->HasTimeZone());
    EXPECT_EQ(d->GetTimeZone(), 0);
    d->SetTimeZone(200);
    EXPECT_TRUE(SameInstant(d->AsDateTime(), At(2006, 2, 3, 6, 5)));
    EXPECT_TRUE(SameInstant(d->AsUTC(), At(2006, 2, 3, 4, 5)));
    d->SetTimeZone(1160);
    EXPECT_FALSE(d->HasTimeZone()) << "an invalid zone is dropped";
    EXPECT_TRUE(SameInstant(d->AsDateTime(), At(2006, 2, 3, 6, 5)));
    d->SetTimeZone(-100);
    EXPECT_TRUE(SameInstant(d->AsDateTime(), At(2006, 2, 3, 6, 5))) << "a value without zone is not moved";
    EXPECT_EQ(d->GetTimeZone(), -100);
    d->ClearTimeZone();
    EXPECT_FALSE(d->HasTimeZone());
    EXPECT_EQ(d->GetTZHour(), 0);
    d->SetTimeZone(100);
    d->SetPrecision(tpHour);
    EXPECT_FALSE(d->HasTimeZone()) << "a precision below minute removes the zone";
    d->SetTimeZone(100);
    EXPECT_FALSE(d->HasTimeZone()) << "and no zone can be set on it";

    auto src = Parsed("2006-12-31T15:30:45.5-05:30");
    src->SetPrecision(tpMinute);
    auto copy = CotcDateTime::CreateInstance();
    copy->Assign(src.get());
    EXPECT_EQ(copy->AsISO8601(true), "2006-12-31T15:30-05:30");
    EXPECT_EQ(copy->GetPrecision(), tpMinute);
    copy->SetPrecision(tpMillisecond);
    EXPECT_EQ(copy->AsISO8601(true), "2006-12-31T15:30:00.000-05:30") << "the truncated value was copied";
    copy->Assign(nullptr);
    EXPECT_FALSE(copy->HasValue());
}

TEST(tcTime, SqlForms) {
    const double v = At(2006, 2, 3, 4, 5, 6, 789);
    struct Case {
        TtimePrecision precision;
        bool date, time;
        const char* sql;
    };
    const Case cases[] = {
        {tpMillisecond, true, true, "'2006-02-03 04:05:06'"}, {tpSecond, true, false, "'2006-02-03'"},
        {tpSecond, false, true, "'04:05:06'"},                 {tpSecond, false, false, "null"},
        {tpDay, true, true, "'2006-02-03'"},                   {tpMinute, false, true, "null"},
        {tpMonth, true, true, "null"},
    };
    for (const Case& c : cases) {
        auto d = CotcDateTime::CreateInstance();
        d->SetAsDateTime(c.precision, v);
        EXPECT_EQ(d->AsSQL(c.date, c.time), c.sql) << c.sql;
    }
}

TEST(tcTime, ConvertTimezone) {
    struct Case {
        double value;
        TtzCompact from, to;
        double expected;
    };
    const Case cases[] = {
        {At(2006, 12, 31, 23, 30, 0, 123), 0, 100, At(2007, 1, 1, 0, 30, 0, 123)},
        {At(2007, 1, 1, 0, 30, 0, 123), 100, 0, At(2006, 12, 31, 23, 30, 0, 123)},
        {At(2006, 3, 1, 2, 0, 59, 999), 530, -530, At(2006, 2, 28, 15, 0, 59, 999)},
        {At(2006, 6, 1, 12), 1159, -1159, At(2006, 5, 31, 12, 2)},
        {At(1850, 1, 1, 0, 15), 0, -100, At(1849, 12, 31, 23, 15)},
        {At(2006, 6, 1, 12), 1160, 1160, At(2006, 6, 1, 12)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameInstant(tcTime::ConvertTimezone(c.value, c.from, c.to), c.expected)) << c.from << " " << c.to;
    struct Bad {
        TtzCompact from, to;
        const char* message;
    };
    const Bad bad[] = {{1160, 0, "1160 is an invalid time zone."},
                       {0, -1160, "-1160 is an invalid time zone."},
                       {1200, 1170, "1200 is an invalid time zone."}};
    for (const Bad& b : bad) {
        try {
            tcTime::ConvertTimezone(At(2006, 1, 1), b.from, b.to);
            ADD_FAILURE() << b.message;
        } catch (const EtzInvalidTimeZone& e) {
            EXPECT_EQ(e.Message(), b.message);
        }
    }
}

TEST(tcTime, ZoneHelpersAndEnumerationText) {
    struct Valid {
        TtzCompact tz;
        bool ok;
    };
    const Valid valid[] = {{0, true},     {1159, true},  {-1159, true}, {1160, false},
                           {-1160, false}, {1200, false}, {59, true},    {60, false}, {-530, true}};
    for (const Valid& c : valid) EXPECT_EQ(tcTime::ValidateCompactTZ(c.tz), c.ok) << c.tz;
    EXPECT_EQ(tcTime::TZPartsToTZCompact(-5, 30), -530);
    EXPECT_EQ(tcTime::TZPartsToTZCompact(5, 30), 530);
    EXPECT_EQ(tcTime::TZPartsToTZCompact(0, 30), 30);
    EXPECT_EQ(tcTime::TZPartsToTZCompact(-11, 0), -1100);
    EXPECT_EQ(tcTime::TimePrecisionToStr(tpYear), "tpYear");
    EXPECT_EQ(tcTime::TimePrecisionToStr(tpMillisecond), "tpMillisecond");
    EXPECT_EQ(tcTime::TimePrecisionToStr(static_cast<TtimePrecision>(9)),
              "[invalid TtimePrecision enumerated value; ord=9]");
}

TEST(tcTime, LocalZonesFromTheCLibrary) {
    struct Case {
        const char* tz;
        TtzCompact zone;
    };
    const Case cases[] = {{"UTC0", 0}, {"EST5", -500}, {"IST-5:30", 530}, {"<-03>3", -300}, {"NPT-5:45", 545}};
    for (const Case& c : cases) {
        TimeZoneGuard tz(c.tz);
        EXPECT_EQ(tcTime::GetLocalTimeZone(), c.zone) << c.tz;
        EXPECT_EQ(tcTime::LocalTimeToISO8601(At(2024, 5, 6, 7, 8, 9), false).substr(19),
                  c.zone == 0 ? "Z" : (c.zone > 0 ? "+" : "-") + std::to_string(10000 + std::abs(c.zone)).substr(1))
            << c.tz;
    }
    // A zone beyond the compact range is not carried: the value stays local.
    TimeZoneGuard tz("NZST-12");
    EXPECT_EQ(tcTime::GetLocalTimeZone(), 1200);
    EXPECT_EQ(tcTime::LocalTimeToISO8601(At(2024, 5, 6, 7, 8, 9), true), "2024-05-06T07:08:09.000");
    const std::string now = tcTime::NowToISO8601UTC(true);
    EXPECT_EQ(now.back(), 'Z') << now;
}

TEST(tcTime, IsoRoundTripsAcrossDaylightSavingChanges) {
    TimeZoneGuard tz(kBerlin);
    EXPECT_EQ(tcTime::LocalTimeToISO8601(At(2024, 1, 15, 12), true), "2024-01-15T12:00:00.000+01:00");
    EXPECT_EQ(tcTime::LocalTimeToISO8601(At(2024, 7, 15, 12), true), "2024-07-15T12:00:00.000+02:00");
    EXPECT_EQ(tcTime::LocalTimeToISO8601(At(2024, 7, 15, 12), false), "20240715T120000.000+0200");

    // Summer time runs from 2024-03-31 01:00 UTC to 2024-10-27 01:00 UTC.
    const double springUtc = At(2024, 3, 31, 1), autumnUtc = At(2024, 10, 27, 1);
    for (double start : {At(2024, 3, 30, 22), At(2024, 10, 26, 22)}) {
        for (int step = 0; step <= 20; ++step) {
            const double utc = start + step * 15.0 / 1440;
            const bool summer = utc >= springUtc - 1e-9 && utc < autumnUtc - 1e-9;
            auto u = CotcDateTime::CreateInstance();
            u->SetAsUTC(utc);
            const std::string utcText = u->AsISO8601(true);
            SCOPED_TRACE(utcText);
            ASSERT_EQ(utcText.back(), 'Z');

            // UTC text to local time: shifted by the offset in force at that instant.
            const double local = tcTime::ISO8601ToLocalTime(utcText);
            EXPECT_TRUE(SameInstant(local, utc + (summer ? 2.0 : 1.0) / 24));

            // Local time back to text: tagged with the zone in force at that local time, naming the same
            // instant (in the repeated autumn hour the earlier or the later of the two).
            const std::string localText = tcTime::LocalTimeToISO8601(local, true);
            auto back = Parsed(localText);
            ASSERT_TRUE(back->HasTimeZone()) << localText;
            const bool repeated = local >= At(2024, 10, 27, 2) && local < At(2024, 10, 27, 3);
            if (repeated) {
                EXPECT_TRUE(SameInstant(back->AsUTC(), utc) || SameInstant(back->AsUTC(), utc + 1.0 / 24) ||
                            SameInstant(back->AsUTC(), utc - 1.0 / 24))
                    << localText;
            } else {
                EXPECT_TRUE(SameInstant(back->AsUTC(), utc)) << localText;
            }
            EXPECT_EQ(back->GetTimeZone(), repeated ? back->GetTimeZone() : (summer ? 200 : 100)) << localText;
            EXPECT_TRUE(SameInstant(back->AsLocal(), local));

            // SetAsLocal, then SetTimeZone(0): the value moves to UTC.
            auto l = CotcDateTime::CreateInstance();
            l->SetAsLocal(local);
            l->SetTimeZone(0);
            if (!repeated) {
                EXPECT_EQ(l->AsISO8601(true), utcText);
            }
        }
    }
    // A value from another zone comes out as Berlin local time of that instant.
    EXPECT_TRUE(SameInstant(tcTime::ISO8601ToLocalTime("2024-07-15T10:00:00+05:30"), At(2024, 7, 15, 6, 30)));
    EXPECT_TRUE(SameInstant(tcTime::ISO8601ToLocalTime("2024-01-15T10:00:00+05:30"), At(2024, 1, 15, 5, 30)));
    EXPECT_TRUE(SameInstant(tcTime::ISO8601ToLocalTime("2024-01-15T10:00:00"), At(2024, 1, 15, 10)))
        << "a value without zone is taken as local";
    EXPECT_EQ(tcTime::ISO8601ToLocalTime("not a date"), DateCalc::NullDate);
}

TEST(tcTime, NowInUtc) {
    TimeZoneGuard tz(kBerlin);
    const std::time_t before = std::time(nullptr);
    const std::string now = tcTime::NowToISO8601UTC(true);
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(now.back(), 'Z') << now;
    auto d = Parsed(now);
    ASSERT_TRUE(d->HasValue()) << now;
    int ms;
    const std::int64_t secs = DateCalc::ToEpochSeconds(d->AsUTC(), ms);
    EXPECT_GE(secs, static_cast<std::int64_t>(before) - 1);
    EXPECT_LE(secs, static_cast<std::int64_t>(after) + 1);
    EXPECT_EQ(tcTime::NowToISO8601UTC(false).find('-'), std::string::npos);
}
