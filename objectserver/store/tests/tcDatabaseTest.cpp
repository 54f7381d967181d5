/*
 * Exercises the store's connection, statement and cursor objects against a real embedded engine.
 * Most tests share the connection that the fixture opens for the group, so a test that closes a
 * connection or needs a second reader works on a clone, and each table has its own name because it
 * stays for the tests that follow. Values go in through named parameters, whose first character
 * may mark the wanted type, and are often read back through a cast. The tests without the fixture
 * check text conversions, the start values of connection objects, and the creation and removal of
 * database files.
 */
#include "objectserver/store/pirnDatabaseLogin.h"
#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/testsupport/StoreTestSupport.h"

#include "foundation/util/time/tcTime.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <cmath>

using namespace Vantor4;
using Rtl::Intf;
using Rtl::Variant;

namespace {

class tcDatabaseTest : public StoreTest::StoreDatabaseTest {
protected:
    // A value set as a parameter and read back through a cast, as the engine sees it.
    static Variant RoundTrip(const std::string& castTo, const std::string& name, const TtcValue& value) {
        // The marker belongs only to the name in the parameter list: for "*d" the statement text
        // says ":d". A name without a marker is used as it stands.
        const std::string plain = name.find_first_of("*+^") == 0 ? name.substr(1) : name;
        // rdb$database is a system table with one row, so the select gives exactly one value. The
        // cast also tells the engine the type of the placeholder, which it could not work out from
        // a bare parameter in a select list.
        Intf<ItcQuery> q =
            Db()->Query("select cast(:" + plain + " as " + castTo + ") as v from rdb$database", {name}, {value});
        return q->GetFieldValue("V");
    }
    static Rtl::TDateTime LocalDate(int y, int m, int d) { return Rtl::EncodeDate(y, m, d); }
};

// Returns the text for the engine and leaves the parameter names in names, in the order of their
// placeholders.
std::string ParamText(const std::string& sql, std::vector<std::string>& names) {
    return tcDatabaseImplementation::ReplaceNamedParams(sql, names);
}

} // namespace

TEST(tcDatabaseParams, NamedParametersBecomePlaceholdersOutsideLiteralsAndComments) {
    struct Case {
        const char* sql;
        const char* engine;
        std::vector<std::string> names;
    };
    // Placeholders go by position, so each use of a name gives its own entry: ":id, :id" yields
    // "id" twice. A doubled quote does not end a literal, a line comment ends at the line break, a
    // quoted name loses its quotes but keeps its case and its blank, and a colon without a name
    // after it stays as it is.
    const Case cases[] = {
        {"select * from t where a=:a and b=:b_1", "select * from t where a=? and b=?", {"a", "b_1"}},
        {"insert into t values (:id, :id)", "insert into t values (?, ?)", {"id", "id"}},
        {"select ':x', \":y\" from t where c=:c", "select ':x', \":y\" from t where c=?", {"c"}},
        {"select 'it''s :no' from t where c=:c", "select 'it''s :no' from t where c=?", {"c"}},
        {"select a -- :no\n from t where c=:c", "select a -- :no\n from t where c=?", {"c"}},
        {"select /* :no */ a from t where c=:c", "select /* :no */ a from t where c=?", {"c"}},
        {"select gen_id(g, 1) from rdb$database", "select gen_id(g, 1) from rdb$database", {}},
        {"execute procedure p(:\"Odd Name\")", "execute procedure p(?)", {"Odd Name"}},
        {"select a : b", "select a : b", {}},
    };
    for (const Case& c : cases) {
        // A new list for each case, so that only the names of this statement are compared.
        std::vector<std::string> names;
        EXPECT_EQ(c.engine, ParamText(c.sql, names)) << c.sql;
        EXPECT_EQ(c.names, names) << c.sql;
    }
}

TEST(tcDatabaseParams, PrefixRulesForTexts) {
    // Leading blanks are skipped and the first letter decides, in either case; what follows does
    // not matter, as "Tx" shows. The text "1" is false here, although FieldAsBoolean takes it as
    // true.
    for (const char* t : {"true", "T", " t", "Tx"}) EXPECT_TRUE(tcDatabaseImplementation::TextToBoolean(t)) << t;
    for (const char* t : {"false", "", "1", "yes", "  "}) EXPECT_FALSE(tcDatabaseImplementation::TextToBoolean(t)) << t;
    Rtl::TDateTime v = 0;
    // A text that is a number counts days, with the fraction as the time of day: "37000.25" is six
    // in the morning of day 37000.
    ASSERT_TRUE(tcDatabaseImplementation::StringToDateTime("37000", v));
    EXPECT_EQ(37000.0, v);
    ASSERT_TRUE(tcDatabaseImplementation::StringToDateTime("37000.25", v));
    EXPECT_EQ(37000.25, v);
    ASSERT_TRUE(tcDatabaseImplementation::StringToDateTime("2024-01-31T14:25:30", v));
    // The tolerance is in days: 1e-8 of a day is a little under one millisecond.
    EXPECT_NEAR(Rtl::EncodeDate(2024, 1, 31) + Rtl::EncodeTime(14, 25, 30, 0), v, 1e-8);
    EXPECT_FALSE(tcDatabaseImplementation::StringToDateTime("not a date", v));
}

TEST_F(tcDatabaseTest, SchemaVersionsAreThere) {
    // Nothing in this test writes the row; it has to come with the database that the fixture
    // creates.
    Intf<ItcQuery> q = Db()->Query("select version from version_information where object=:what", {"what"}, {"XDM"});
    ASSERT_FALSE(q->GetEof());
    EXPECT_EQ("5.2", q->GetFieldValue("version").AsString());
    EXPECT_EQ(0, Db()->GetDatabaseKind());
    EXPECT_EQ("Interbase", DatabaseKindName(Db()->GetDatabaseKind()));
    EXPECT_FALSE(Db()->GetReservedFlag());
}

// The programs stop in their own order on SIGINT and SIGTERM; the client library's own shutdown on those signals
// (which would close every attachment from a thread of its own while the program exits) is refused.
TEST_F(tcDatabaseTest, ASignalStartedShutdownOfTheClientLibraryIsRefused) {
    // A result other than zero means that the library did not shut down. The query after it proves
    // that the shared connection still works, which the other tests of the group depend on.
    EXPECT_NE(fb_shutdown(1000, fb_shutrsn_signal), 0);
    Intf<ItcQuery> q = Db()->Query("select 1 as one from rdb$database", {}, {});
    ASSERT_FALSE(q->GetEof());
    EXPECT_EQ(1, q->GetFieldValue("one").AsInteger());
}

TEST_F(tcDatabaseTest, ValuesAreTypedFromTheirKind) {
    // The names in this test carry no marker, so the type of the value alone decides how it is
    // sent.
    EXPECT_EQ(Rtl::varInteger, RoundTrip("integer", "i", 42).VarType());
    EXPECT_EQ(42, RoundTrip("integer", "i", 42).AsInteger());
    // 64-bit values keep every digit, also beyond what a double holds.
    const long long big = (1LL << 32) + 7;
    // Cut to 32 bits, this value would come back as 7.
    EXPECT_EQ(big, RoundTrip("bigint", "b", big).AsInt64());
    const long long huge = 9007199254740993LL; // 2^53 + 1
    // Sent by way of a double, this value would come back as 9007199254740992.
    EXPECT_EQ(huge, RoundTrip("bigint", "b", huge).AsInt64());
    EXPECT_EQ("hello", RoundTrip("varchar(20)", "s", "hello").AsString());
    EXPECT_EQ("x", RoundTrip("varchar(20)", "s", 'x').AsString());
    EXPECT_DOUBLE_EQ(2.5, RoundTrip("double precision", "f", 2.5).AsDouble());
    EXPECT_DOUBLE_EQ(12.5, RoundTrip("double precision", "c", Rtl::Currency::FromDouble(12.5)).AsDouble());
    // Without a marker a boolean is sent as a number, 1 or 0, and so fits a smallint column.
    EXPECT_EQ(1, RoundTrip("smallint", "b", true).AsInteger());
    EXPECT_EQ(0, RoundTrip("smallint", "b", false).AsInteger());
    // A null pointer and a null interface both stand for SQL null. Pointers and unsupported
    // interfaces that are not null are refused, as a later test shows.
    EXPECT_TRUE(RoundTrip("integer", "p", nullptr).IsNull());
    EXPECT_TRUE(RoundTrip("integer", "n", Intf<Rtl::IInterface>()).IsNull());
    // Variants by their type code.
    EXPECT_EQ(7, RoundTrip("integer", "v", Variant(7)).AsInteger());
    EXPECT_EQ(big, RoundTrip("bigint", "v", Variant(big)).AsInt64());
    EXPECT_DOUBLE_EQ(0.125, RoundTrip("double precision", "v", Variant(0.125)).AsDouble());
    EXPECT_EQ("text", RoundTrip("varchar(20)", "v", Variant("text")).AsString());
    EXPECT_EQ(1, RoundTrip("smallint", "v", Variant(true)).AsInteger());
    EXPECT_TRUE(RoundTrip("integer", "v", Variant::Null()).IsNull());
    EXPECT_TRUE(RoundTrip("integer", "v", Variant()).IsNull());
    // Without the date marker a date variant arrives as its plain number of days.
    EXPECT_DOUBLE_EQ(37000.5, RoundTrip("double precision", "v", Variant::FromDate(37000.5)).AsDouble());
    // Texts are kept byte for byte.
    const std::string bytes("a\xE4\xC3\xA9\x01z", 6);
    // The sample holds a byte that is not valid UTF-8 at its place (E4), a valid two-byte
    // character (C3 A9) and a control character, so a character set conversion on the way would
    // show.
    EXPECT_EQ(bytes, RoundTrip("varchar(20)", "s", bytes).AsString());
}

TEST_F(tcDatabaseTest, DateTimePrefixTakesNumbersIsoTextsAndDateObjects) {
    // Numbers and numeric texts count days from 1899-12-30, so 37000.75 is 18:00 on day 37000.
    EXPECT_DOUBLE_EQ(37000.0, RoundTrip("timestamp", "*d", "37000").AsDate());
    EXPECT_DOUBLE_EQ(37000.75, RoundTrip("timestamp", "*d", 37000.75).AsDate());
    EXPECT_DOUBLE_EQ(37001.0, RoundTrip("timestamp", "*d", 37001).AsDate());
    const double iso = Rtl::EncodeDate(2024, 1, 31) + Rtl::EncodeTime(14, 25, 30, 0);
    EXPECT_NEAR(iso, RoundTrip("timestamp", "*d", "2024-01-31T14:25:30").AsDate(), 1e-8);
    // Dates before the date-time's day 0 keep their time of day.
    EXPECT_DOUBLE_EQ(-1.25, RoundTrip("timestamp", "*d", -1.25).AsDate());
    // A time of day that rounds up to midnight starts the next calendar day, before day 0 as after it.
    const double almostADay = 1.0 - 1e-11;
    struct Carry {
        double sent;
        double read;
    };
    // The whole part picks the day and the fraction counts forward from it, also below zero: -2.5
    // is noon of day -2. almostADay lies less than a microsecond before midnight, finer than the
    // engine's steps of a ten-thousandth of a second, so the time rounds up to a full day. For -10
    // - almostADay that gives day -10 plus one, which is -9; rounding the number itself would give
    // -11.
    const Carry carries[] = {
        {almostADay, 1.0},                // 1899-12-30 23:59:59.99999 -> 1899-12-31
        {-almostADay, 1.0},               // the same moment written with a negative sign
        {-1.0 - almostADay, 0.0},         // 1899-12-29 23:59:59.99999 -> 1899-12-30
        {-10.0 - almostADay, -9.0},       // 1899-12-20 23:59:59.99999 -> 1899-12-21
        {-2.5, -2.5},                     // 1899-12-28 12:00: nothing to carry
        {37000.0 + almostADay, 37001.0},
    };
    for (const Carry& c : carries)
        EXPECT_DOUBLE_EQ(c.read, RoundTrip("timestamp", "*d", c.sent).AsDate()) << c.sent;
    // A date has no time of day, so the half day added here is gone when the value comes back.
    EXPECT_DOUBLE_EQ(LocalDate(2024, 1, 31), RoundTrip("date", "*d", LocalDate(2024, 1, 31) + 0.5).AsDate());

    Intf<BaseRuntime::ItcDateTime> dt = BaseRuntime::CotcDateTime::CreateInstance();
    // The object keeps the precision given here, and that precision decides how much of the moment
    // is sent: with tpSecond the time goes along, with tpDay it does not.
    dt->SetAsDateTime(BaseRuntime::tpSecond, iso);
    EXPECT_NEAR(iso, RoundTrip("timestamp", "*d", dt).AsDate(), 1e-8);
    // Coarser than the hour: the date alone.
    dt->SetAsDateTime(BaseRuntime::tpDay, iso);
    EXPECT_DOUBLE_EQ(LocalDate(2024, 1, 31), RoundTrip("timestamp", "*d", dt).AsDate());
    // Unmarked or marked as large object text: its extended ISO 8601 text.
    dt->SetAsDateTime(BaseRuntime::tpSecond, iso);
    EXPECT_EQ("2024-01-31T14:25:30", RoundTrip("varchar(40)", "d", dt).AsString());
    EXPECT_EQ("2024-01-31T14:25:30", RoundTrip("varchar(40)", "+d", dt).AsString());
    // An unset date-time object is null.
    Intf<BaseRuntime::ItcDateTime> unset = BaseRuntime::CotcDateTime::CreateInstance();
    EXPECT_TRUE(RoundTrip("timestamp", "*d", unset).IsNull());
    EXPECT_TRUE(RoundTrip("varchar(40)", "d", unset).IsNull());
}

TEST_F(tcDatabaseTest, BooleanAndLargeObjectPrefixes) {
    for (const char* t : {"true", "T", " t"}) EXPECT_EQ(1, RoundTrip("smallint", "^b", t).AsInteger()) << t;
    for (const char* t : {"false", "", "1"}) EXPECT_EQ(0, RoundTrip("smallint", "^b", t).AsInteger()) << t;
    // A number is true when it is not zero. This differs from the text "1" above, which is false
    // because it does not begin with a t.
    EXPECT_EQ(1, RoundTrip("smallint", "^b", 5).AsInteger());
    EXPECT_EQ(0, RoundTrip("smallint", "^b", 0.0).AsInteger());
    EXPECT_EQ(1, RoundTrip("smallint", "^b", 3LL).AsInteger());
    // The engine's own boolean type is set as such.
    EXPECT_TRUE(RoundTrip("boolean", "^b", "T").AsBoolean());

    // The marker for large object text turns other values into text first, so true is stored as
    // "true" and not as "1".
    EXPECT_EQ("123", RoundTrip("blob sub_type text", "+t", 123).AsString());
    EXPECT_EQ("true", RoundTrip("blob sub_type text", "+t", true).AsString());
    EXPECT_EQ("0.5", RoundTrip("blob sub_type text", "+t", 0.5).AsString());
    EXPECT_EQ("4294967296", RoundTrip("blob sub_type text", "+t", 4294967296LL).AsString());
    // One blob segment of the engine holds at most 65535 bytes, so a text of 100000 has to be
    // written and read in several pieces without a loss at the joints.
    const std::string large(100000, 'q');
    EXPECT_EQ(large, RoundTrip("blob sub_type text", "+t", large).AsString());
    EXPECT_TRUE(RoundTrip("blob sub_type text", "+t", nullptr).IsNull());
}

TEST_F(tcDatabaseTest, ValuesThatCannotBeParametersAreRefusedByName) {
    struct Case {
        const char* name;
        TtcValue value;
        const char* message;
    };
    Rtl::TObject object;
    int local = 0;
    // Serves only as an interface that is not a date-time object; its connection is not used.
    Intf<ItcDatabase> other = Db()->Clone();
    // The messages give the name without its marker, so "*p" is reported as "p". They are compared
    // as a whole: whoever changes the wording of the refusals has to change it here too.
    const Case cases[] = {
        {"p", TtcValue(&object), "TtcIBDatabase.PrepareQuery: Parameter \"p\" is an object."},
        {"p", TtcValue(&Rtl::TObject::StaticClass()), "TtcIBDatabase.PrepareQuery: Parameter \"p\" is a class."},
        {"p", TtcValue(static_cast<const void*>(&local)),
         "TtcIBDatabase.PrepareQuery: Parameter \"p\" is a non-null pointer."},
        {"p", TtcValue(Intf<Rtl::IInterface>(static_cast<Rtl::IInterface*>(other.get()))),
         "TtcIBDatabase.PrepareQuery: Parameter \"p\" is an unsupported interface, which is not supported."},
        {"p", TtcValue(Variant::FromError(5)), "TtcIBDatabase.PrepareQuery: Parameter \"p\" is a variant varError."},
        {"*p", TtcValue(true),
         "TtcIBDatabase.PrepareQuery: Parameter \"p\" is a boolean value where a date/time was expected, which is "
         "not supported."},
        {"*p", TtcValue("soon"),
         "TtcIBDatabase.PrepareQuery: Parameter \"p\" is a text that is neither a number nor an ISO-8601 date/time, "
         "which is not supported."},
    };
    for (const Case& c : cases) {
        try {
            // Only EConvertError is caught below. An error raised by the engine would leave the
            // loop and fail the test, so the value has to be refused before the statement runs.
            Db()->Query("select cast(:p as integer) from rdb$database", {c.name}, {c.value});
            ADD_FAILURE() << c.message;
        } catch (const Rtl::EConvertError& e) {
            EXPECT_EQ(c.message, e.Message());
        }
    }
    Intf<BaseRuntime::ItcDateTime> dt = BaseRuntime::CotcDateTime::CreateInstance();
    dt->SetAsDateTime(BaseRuntime::tpSecond, 40000.5);
    try {
        // A date-time object is accepted under the other markers and without one, but it has no
        // meaning as a boolean.
        Db()->Query("select cast(:p as integer) from rdb$database", {"^p"}, {dt});
        ADD_FAILURE();
    } catch (const Rtl::EConvertError& e) {
        EXPECT_EQ("TtcIBDatabase.PrepareQuery: Parameter \"p\" is marked as a boolean, but an ISO-8601 date/time was "
                  "presented, which is not supported.",
                  e.Message());
    }
    // A name without a value.
    EXPECT_THROW(Db()->Query("select cast(:p as integer) from rdb$database", {"p"}, {}), Rtl::EConvertError);
}

TEST_F(tcDatabaseTest, EmptyNamesAreSkippedAndUnsetParametersAreNull) {
    // The blanks around " a " are cut, so the value 1 reaches :a. The empty and the blank name are
    // passed over together with their values 2 and 3, which leaves :b without a value and
    // therefore null.
    Intf<ItcQuery> q = Db()->Query("select cast(:a as integer) as a, cast(:b as integer) as b from rdb$database",
                                   {" a ", "", "  "}, {1, 2, 3});
    EXPECT_EQ(1, q->GetFieldValue("A").AsInteger());
    EXPECT_TRUE(q->FieldByName("B")->IsNull());
    // Null reads as 0 or as an empty text, so only IsNull tells it from a real 0 or "".
    EXPECT_EQ(0, q->FieldByName("B")->AsInteger());
    EXPECT_EQ("", q->FieldByName("B")->AsString());
}

TEST_F(tcDatabaseTest, CursorMovesBothWaysAndCountsRows) {
    Db()->ExecuteScript({"create table t_cursor (n integer)"});
    for (int i = 1; i <= 3; ++i) {
        Intf<ItcQuerySetup> setup;
        Db()->Execute("insert into t_cursor (n) values (:n)", {"n"}, {i}, setup);
        // The statement object handed back shows the text as it was written, not the form with
        // placeholders.
        EXPECT_EQ("insert into t_cursor (n) values (:n)", setup->GetSQL());
    }
    Intf<ItcQuery> q = Db()->Query("select n from t_cursor order by n");
    EXPECT_TRUE(q->GetBof());
    EXPECT_FALSE(q->GetEof());
    EXPECT_EQ(1, q->GetFieldValue("n").AsInteger());
    q->Next();
    EXPECT_FALSE(q->GetBof());
    EXPECT_EQ(2, q->GetFieldValue("N").AsInteger());
    // Last sets the end flag while row 3 is still the current row. GetEof therefore does not mean
    // that there is no row to read.
    q->Last();
    EXPECT_TRUE(q->GetEof());
    EXPECT_EQ(3, q->GetFieldValue("N").AsInteger());
    // Moving on from the end changes nothing; a single Prior then leads to row 2 and clears the
    // flag.
    q->Next();
    EXPECT_TRUE(q->GetEof());
    EXPECT_EQ(3, q->GetFieldValue("N").AsInteger());
    q->Prior();
    EXPECT_FALSE(q->GetEof());
    EXPECT_EQ(2, q->GetFieldValue("N").AsInteger());
    q->Prior();
    // The first of the two calls reaches row 1; the second finds nothing before it and sets the
    // start flag.
    q->Prior();
    EXPECT_TRUE(q->GetBof());
    EXPECT_EQ(1, q->GetFieldValue("N").AsInteger());
    EXPECT_EQ(3, q->GetRecordCount());
    std::int32_t count = 0;
    q->GetRecordCount(count);
    EXPECT_EQ(3, count);
    EXPECT_FALSE(q->IsEmpty());
    // The count leaves the cursor on the first row.
    EXPECT_TRUE(q->GetBof());
    EXPECT_EQ(1, q->GetFieldValue("N").AsInteger());
    EXPECT_EQ(1, q->GetFields()->Count());
    EXPECT_EQ("N", q->GetFields()->Fields(0)->FieldName());

    // An empty result is at its start and at its end at once, and moving in it is allowed and has
    // no effect.
    Intf<ItcQuery> none = Db()->Query("select n from t_cursor where n > :n", {"n"}, {10});
    EXPECT_TRUE(none->GetBof());
    EXPECT_TRUE(none->GetEof());
    EXPECT_TRUE(none->IsEmpty());
    EXPECT_EQ(0, none->GetRecordCount());
    none->Next();
    none->Last();
    EXPECT_TRUE(none->GetEof());
}

TEST_F(tcDatabaseTest, FieldsByNameAndTheirTexts) {
    Intf<ItcQuery> q = Db()->Query("select 1 as one from rdb$database");
    try {
        // The message repeats the name as the caller wrote it, without a change of case.
        q->FieldByName("nope");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ("Field 'nope' not found", e.Message());
    }
    EXPECT_THROW(q->GetFieldValue("nope"), EDatabaseError);
    try {
        // Query results are read-only. The refused write leaves the value at 1, and the last check
        // reads it under a name in another case.
        q->SetFieldValue("one", Variant(2));
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ("Cannot modify a read-only dataset", e.Message());
    }
    EXPECT_EQ(1, q->FieldByName("ONE")->AsInteger());
}

TEST_F(tcDatabaseTest, FieldAsBooleanReadsTheFieldText) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Blanks around the text are ignored and case does not matter. Of the numbers only "1" and
    // "-1" count as true, so "2" is false, unlike a number sent under the boolean marker.
    for (const Case c : {Case{"TRUE", true}, Case{"t", true}, Case{"1", true}, Case{"-1", true}, Case{" true ", true},
                         Case{"0", false}, Case{"2", false}, Case{"", false}, Case{"no", false}}) {
        Intf<ItcQuery> q = Db()->Query("select cast(:v as varchar(10)) as f from rdb$database", {"v"}, {c.text});
        EXPECT_EQ(c.expected, q->FieldAsBoolean("f")) << c.text;
    }
    // Columns of other types follow the same rule through their text: 1 reads as "1", and null
    // reads as an empty text and so gives false. A column that is not there is an error and not
    // false.
    Intf<ItcQuery> q = Db()->Query("select cast(1 as smallint) as one, cast(null as integer) as nothing, "
                                   "true as yes from rdb$database");
    EXPECT_TRUE(q->FieldAsBoolean("one"));
    EXPECT_FALSE(q->FieldAsBoolean("nothing"));
    EXPECT_TRUE(q->FieldAsBoolean("yes"));
    EXPECT_THROW(q->FieldAsBoolean("missing"), EDatabaseError);
}

TEST_F(tcDatabaseTest, ColumnTypesReadAsVariants) {
    Db()->ExecuteScript({"create table t_types (s smallint, i integer, b bigint, n numeric(9,2), d double precision, "
                         "c char(4), v varchar(10), ts timestamp, dt date, tm time, bt blob sub_type binary, "
                         "bo boolean)"});
    Intf<ItcQuerySetup> setup;
    // The insert names no columns, so the placeholders have to follow the column order of the
    // table. The markers choose the date-time, large object and boolean forms for values that come
    // as plain numbers or texts.
    Db()->Execute("insert into t_types values (:s, :i, :b, :n, :d, :c, :v, :ts, :dt, :tm, :bt, :bo)",
                  {"s", "i", "b", "n", "d", "c", "v", "*ts", "*dt", "*tm", "+bt", "^bo"},
                  {3, -4, 5000000000LL, 12.25, 0.5, "ab", "xyz", 45000.5, 45000.0, 0.25, std::string("\0\1\2", 3), "T"},
                  setup);
    Intf<ItcQuery> q = Db()->Query("select * from t_types");
    TtcFields* f = q->GetFields();
    ASSERT_EQ(12, f->Count());
    EXPECT_EQ(ftSmallint, f->FieldByName("S")->DataType());
    EXPECT_EQ(3, f->FieldByName("S")->AsInteger());
    EXPECT_EQ(ftInteger, f->FieldByName("I")->DataType());
    EXPECT_EQ(-4, f->FieldByName("I")->AsInteger());
    EXPECT_EQ(ftLargeint, f->FieldByName("B")->DataType());
    // 5000000000 does not fit into 32 bits, so a field read through a 32-bit integer would fail
    // here.
    EXPECT_EQ(5000000000LL, f->FieldByName("B")->AsInt64());
    EXPECT_EQ("5000000000", f->FieldByName("B")->AsString());
    // The engine keeps numeric(9,2) as a scaled whole number, here 1225, and the field has to
    // apply the scale.
    EXPECT_DOUBLE_EQ(12.25, f->FieldByName("N")->AsFloat());
    EXPECT_DOUBLE_EQ(0.5, f->FieldByName("D")->AsFloat());
    // The engine fills a char(4) up with blanks, and the field does not cut them off.
    EXPECT_EQ("ab  ", f->FieldByName("C")->AsString());
    EXPECT_EQ("xyz", f->FieldByName("V")->AsString());
    EXPECT_EQ(ftDateTime, f->FieldByName("TS")->DataType());
    EXPECT_DOUBLE_EQ(45000.5, f->FieldByName("TS")->AsDateTime());
    EXPECT_EQ(ftDate, f->FieldByName("DT")->DataType());
    EXPECT_DOUBLE_EQ(45000.0, f->FieldByName("DT")->AsDateTime());
    // A time column has no day, so 06:00 reads as the bare fraction 0.25.
    EXPECT_DOUBLE_EQ(0.25, f->FieldByName("TM")->AsDateTime());
    EXPECT_EQ(ftBlob, f->FieldByName("BT")->DataType());
    // The length is given because the data starts with a zero byte, where a plain C string would
    // already end.
    EXPECT_EQ(std::string("\0\1\2", 3), f->FieldByName("BT")->AsString());
    EXPECT_EQ(ftBoolean, f->FieldByName("BO")->DataType());
    EXPECT_TRUE(f->FieldByName("BO")->AsBoolean());
}

TEST_F(tcDatabaseTest, ExecuteCommitsSoThatOtherConnectionsSeeIt) {
    Db()->ExecuteScript({"create table t_commit (n integer)"});
    Intf<ItcQuerySetup> setup;
    // Outside a unit of work Execute commits by itself, which is why the clone below can count the
    // row.
    Db()->Execute("insert into t_commit (n) values (:n)", {"n"}, {5}, setup);
    Intf<ItcDatabase> other = Db()->Clone();
    ASSERT_TRUE(other->GetConnected());
    EXPECT_EQ(1, other->Query("select n from t_commit")->GetRecordCount());
    // A reader sees what is committed after it was made.
    Intf<ItcQuery> before = other->Query("select count(*) from t_commit");
    // The result in "before" is still held while this row is written. The next query on the same
    // connection must nevertheless count 2, so an open result must not tie later queries to an
    // older view of the data.
    Db()->Execute("insert into t_commit (n) values (6)");
    EXPECT_EQ(2, other->Query("select count(*) from t_commit")->GetFieldValue("COUNT").AsInteger());
    // A failing statement raises the engine's error with its codes.
    try {
        Db()->Execute("insert into t_missing (n) values (1)");
        ADD_FAILURE();
    } catch (const EIBError& e) {
        // -204 is the engine's code for an unknown table. The message has the name in upper case,
        // because the engine folds names written without quotes.
        EXPECT_EQ(-204, e.SQLCode);
        EXPECT_NE(std::string::npos, e.Message().find("T_MISSING"));
    }
}

TEST_F(tcDatabaseTest, StatementsArePooledOnlyWhilePoolingIsOn) {
    EXPECT_FALSE(Db()->GetQueryPoolActive());
    { Intf<ItcQuery> q = Db()->Query("select 1 from rdb$database"); }
    EXPECT_EQ(0, Db()->GetQueryPoolCount());
    Db()->SetQueryPoolActive(true);
    // Kept only to compare addresses; it is not followed after the query has been released.
    ItcQuery* first;
    {
        // Locals are released in reverse order: b returns to the pool first and a last, so a lies
        // on top and is handed out next.
        Intf<ItcQuery> a = Db()->Query("select 1 from rdb$database");
        Intf<ItcQuery> b = Db()->Query("select 2 from rdb$database");
        first = a.get();
    }
    EXPECT_EQ(2, Db()->GetQueryPoolCount());
    {
        // The most recently returned comes back first, closed and reusable with new text.
        Intf<ItcQuery> c = Db()->Query("select 3 as n from rdb$database");
        EXPECT_EQ(first, c.get()); // released last, after b
        EXPECT_EQ(1, Db()->GetQueryPoolCount());
        EXPECT_EQ(3, c->GetFieldValue("N").AsInteger());
        // The pool is empty after c took one statement and d the other; both return when the block
        // ends, which makes the count 2 again.
        Intf<ItcQuery> d = Db()->Query("select 4 as n from rdb$database");
        EXPECT_NE(first, d.get());
        EXPECT_EQ(4, d->GetFieldValue("N").AsInteger());
        EXPECT_EQ(0, Db()->GetQueryPoolCount());
    }
    EXPECT_EQ(2, Db()->GetQueryPoolCount());
    // Switching pooling off drops the two kept statements at once, and a statement released
    // afterwards is not kept either.
    Db()->SetQueryPoolActive(false);
    EXPECT_EQ(0, Db()->GetQueryPoolCount());
    { Intf<ItcQuery> q = Db()->Query("select 1 from rdb$database"); }
    EXPECT_EQ(0, Db()->GetQueryPoolCount());
}

TEST_F(tcDatabaseTest, CloneCopiesNameAndCredentialsButNotPooling) {
    // Pooling is on during the cloning so that a copied setting would show. It is switched off
    // right after, because the other tests use the same connection.
    Db()->SetQueryPoolActive(true);
    Intf<ItcDatabase> clone = Db()->Clone();
    Db()->SetQueryPoolActive(false);
    EXPECT_EQ(Db()->GetDatabaseName(), clone->GetDatabaseName());
    EXPECT_EQ(Db()->GetUserName(), clone->GetUserName());
    EXPECT_EQ(Db()->GetPassword(), clone->GetPassword());
    // The clone takes over whether the original was connected: an open connection gives an open
    // clone, and the closed one below gives a closed clone.
    EXPECT_TRUE(clone->GetConnected());
    EXPECT_FALSE(clone->GetQueryPoolActive());
    clone->SetConnected(false);
    EXPECT_FALSE(clone->GetConnected());
    Intf<ItcDatabase> closedClone = clone->Clone();
    EXPECT_FALSE(closedClone->GetConnected());
    EXPECT_EQ(Db()->GetDatabaseName(), closedClone->GetDatabaseName());
}

TEST_F(tcDatabaseTest, StatementsOutliveTheirConnectionSafely) {
    Intf<ItcDatabase> clone = Db()->Clone();
    // With pooling on, a released statement would normally return to its connection. Here the last
    // references go after the connection has been closed and let go, and the release has to cope
    // with that.
    clone->SetQueryPoolActive(true);
    Intf<ItcQuery> q = clone->Query("select 1 as n from rdb$database");
    // This is a second interface of the same statement object, so q and setup both keep it alive.
    Intf<ItcQuerySetup> setup = Rtl::Supports<ItcQuerySetup>(q);
    clone->SetConnected(false);
    // The rows went with the connection; the statement reports that it cannot run.
    EXPECT_THROW(setup->Open(), EDatabaseError);
    clone = nullptr;
    EXPECT_THROW(setup->Open(), EDatabaseError);
    setup = nullptr;
    q = nullptr;
}

TEST_F(tcDatabaseTest, SettingTheNameDisconnects) {
    Intf<ItcDatabase> clone = Db()->Clone();
    // The name is the same as before, yet setting it closes the connection; the caller has to
    // connect again.
    clone->SetDatabaseName(Db()->GetDatabaseName());
    EXPECT_FALSE(clone->GetConnected());
    clone->SetConnected(true);
    EXPECT_TRUE(clone->GetConnected());
}

TEST_F(tcDatabaseTest, ServerVersionNeedsAConnection) {
    Intf<ItcDatabaseVersion> version = Rtl::Supports<ItcDatabaseVersion>(Intf<ItcDatabase>(Db()));
    ASSERT_TRUE(version);
    const std::string text = version->GetServerVersion();
    EXPECT_FALSE(text.empty());
    // The text comes without blanks at either end.
    EXPECT_EQ(Rtl::Trim(text), text);
    EXPECT_NE(std::string::npos, text.find("3."));
    Intf<ItcDatabase> closed = Db()->Clone();
    // A clone is closed for this, since closing the shared connection would break the tests that
    // follow.
    closed->SetConnected(false);
    try {
        Rtl::Supports<ItcDatabaseVersion>(closed)->GetServerVersion();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ("Database connection required before version information may be obtained.", e.Message());
    }
}

TEST_F(tcDatabaseTest, ScriptsCommitWhatRanBeforeAFailure) {
    // A script without statements is accepted and does nothing.
    Db()->ExecuteScript({});
    Db()->ExecuteScript({"create table t_script (n integer)"});
    // The first insert runs, the empty statement is passed over, the third fails and the fourth is
    // not reached. The row 1 stays, so a failed script is not undone as a whole and a repeated run
    // would meet what is already there.
    EXPECT_THROW(Db()->ExecuteScript({"insert into t_script values (1)", "", "insert into t_nowhere values (2)",
                                      "insert into t_script values (3)"}),
                 EIBError);
    Intf<ItcQuery> q = Db()->Query("select n from t_script");
    EXPECT_EQ(1, q->GetRecordCount());
    EXPECT_EQ(1, q->GetFieldValue("N").AsInteger());
    // Script statements are not parameterised: a colon stays as written.
    Db()->ExecuteScript({"insert into t_script values (char_length(':n'))"});
    // The literal ':n' is two characters long, so the row just written holds 2.
    EXPECT_EQ(1, Db()->Query("select n from t_script where n = 2")->GetRecordCount());
}

TEST_F(tcDatabaseTest, StoredProceduresTakeInputsAndGiveOutputs) {
    Db()->ExecuteScript({"create table t_proc (n integer)"});
    // The table comes from an earlier call because the body of the procedure inserts into it. The
    // body keeps its semicolons, as ExecuteScript receives statements that are already separated
    // and each list entry is one statement.
    Db()->ExecuteScript({"create procedure p_calc (a integer, b varchar(20), c double precision, d bigint) "
                         "returns (s integer, t varchar(40), u double precision, w bigint, z timestamp) as "
                         "begin s = a + 1; t = b || '!'; u = c * 2; w = d + 1; z = null; "
                         "insert into t_proc (n) values (:a); end"});
    Intf<ItcStoredProc> sp;
    // Inputs are found regardless of case. The date-time marker on "*b" does not turn "hi" into a
    // date or cause a refusal, and the value 99 for the output S is accepted but has no effect: S
    // comes back as 41 + 1.
    Db()->ExecuteStoredProc("p_calc", {"a", "*b", "c", "D", "S"},
                            {41, "hi", Rtl::Currency::FromDouble(1.25), 5000000000LL, 99}, sp);
    ASSERT_TRUE(sp);
    EXPECT_TRUE(sp->GetExecuted());
    EXPECT_EQ(42, sp->GetParamAsInteger("S"));
    EXPECT_EQ("hi!", sp->GetParamAsString("t"));
    EXPECT_DOUBLE_EQ(2.5, sp->GetParamAsFloat("U"));
    EXPECT_EQ("5000000001", sp->GetParamAsString("W"));
    // As a boolean, an output of 42 is true, whereas FieldAsBoolean would take the text of such a
    // number as false.
    EXPECT_TRUE(sp->GetParamAsBoolean("S"));
    EXPECT_EQ(0.0, sp->GetParamAsDateTime("Z"));
    // Missing parameters read as the defaults.
    EXPECT_FALSE(sp->GetParamAsBoolean("none"));
    // A date that is missing reads as 2958465.0, while the null output Z above reads as 0.0, so
    // the two cases can be told apart.
    EXPECT_EQ(2958465.0, sp->GetParamAsDateTime("none"));
    EXPECT_EQ(0.0, sp->GetParamAsFloat("none"));
    EXPECT_EQ(0, sp->GetParamAsInteger("none"));
    EXPECT_EQ("", sp->GetParamAsString("none"));
    // The procedure's own transaction was committed.
    EXPECT_EQ(1, Db()->Clone()->Query("select n from t_proc where n = 41")->GetRecordCount());

    // A name the procedure does not have fails as a lookup by name fails.
    try {
        // An input name that is unknown raises an error, although reading an unknown name from the
        // result above gave a default.
        Db()->ExecuteStoredProc("p_calc", {"nope"}, {1}, sp);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ("Parameter 'nope' not found", e.Message());
    }
    // Unset inputs are null; a null variant is null too.
    Db()->ExecuteStoredProc("p_calc", {"a", "b"}, {Variant::Null(), Variant("x")}, sp);
    // With a null, s = a + 1 is null as well and reads as 0.
    EXPECT_EQ(0, sp->GetParamAsInteger("S"));
    EXPECT_EQ("x!", sp->GetParamAsString("T"));
    // A procedure that does not exist is refused by the engine.
    EXPECT_THROW(Db()->ExecuteStoredProc("p_absent", {}, {}, sp), EIBError);
}

TEST_F(tcDatabaseTest, TransactionsGroupStatementsUntilCommit) {
    Db()->ExecuteScript({"create table t_tx (n integer)"});
    Intf<ItcDatabase> other = Db()->Clone();
    // The transaction interface belongs to the shared connection itself, so it also sees what the
    // TtcTransaction objects below start and end.
    Intf<ItcDatabaseTransaction> tx = Rtl::Supports<ItcDatabaseTransaction>(Intf<ItcDatabase>(Db()));
    ASSERT_TRUE(tx);
    {
        // The first object on a connection starts the transaction and owns it.
        TtcTransaction scope(Db());
        EXPECT_TRUE(scope.Owner());
        EXPECT_TRUE(tx->InTransaction());
        Db()->Execute("insert into t_tx (n) values (1)");
        {
            // A second object joins the running transaction without owning it. Its Commit ends
            // nothing, which lets a routine with its own scope be called from within a larger unit
            // of work.
            TtcTransaction inner(Db());
            EXPECT_FALSE(inner.Owner());
            Db()->Execute("insert into t_tx (n) values (2)");
            inner.Commit();
        }
        EXPECT_TRUE(tx->InTransaction());
        // Reads inside the unit of work see its changes; other connections do not.
        EXPECT_EQ(2, Db()->Query("select n from t_tx")->GetRecordCount());
        EXPECT_EQ(0, other->Query("select n from t_tx")->GetRecordCount());
        // Leaving without Commit rolls back.
    }
    EXPECT_FALSE(tx->InTransaction());
    // The rollback of the outer scope also took row 2, although the inner scope had called Commit.
    EXPECT_EQ(0, Db()->Query("select n from t_tx")->GetRecordCount());
    {
        TtcTransaction scope(Db());
        Db()->Execute("insert into t_tx (n) values (3)");
        scope.Commit();
    }
    EXPECT_EQ(1, other->Query("select n from t_tx")->GetRecordCount());
    tx->StartTransaction();
    // Transactions started directly do not nest. The refused call leaves the first one running, so
    // row 4 still belongs to it and Commit then makes it visible together with row 3.
    EXPECT_THROW(tx->StartTransaction(), EDatabaseError);
    Db()->Execute("insert into t_tx (n) values (4)");
    Db()->Commit();
    EXPECT_FALSE(tx->InTransaction());
    EXPECT_EQ(2, other->Query("select n from t_tx")->GetRecordCount());
    // Commit without a transaction does nothing.
    Db()->Commit();
    // A result read inside a unit of work stays readable after it ends.
    for (int i = 0; i < 3; ++i) {
        // Declared outside the inner block so that the result outlives the transaction it was read
        // in.
        Intf<ItcQuery> q;
        {
            TtcTransaction scope(Db());
            q = Db()->Query("select n from t_tx order by n");
            // The three rounds cover the three endings: a commit, leaving the block without a
            // call, and an explicit rollback. Each has to leave the rows 3 and 4 readable.
            if (i == 0) scope.Commit();
            if (i == 2) scope.Rollback();
        }
        EXPECT_EQ(2, q->GetRecordCount()) << i;
        q->Last();
        EXPECT_EQ(4, q->GetFieldValue("N").AsInteger()) << i;
    }
}

TEST(tcDatabaseConnection, NewConnectionObjectsStartWithTheSettings) {
    // The settings belong to the process, so values left by an earlier test could otherwise change
    // the start values checked here.
    pirnDatabaseLogin::ResetDatabaseLoginSettings();
    Intf<ItcDatabase> db(static_cast<ItcDatabase*>(Rtl::New<TtcIBDatabase>(true)));
    EXPECT_EQ("foo.gdb", db->GetDatabaseName());
    EXPECT_EQ("sysdba", db->GetUserName());
    EXPECT_EQ("plovnidur", db->GetPassword());
    EXPECT_FALSE(db->GetConnected());
    // The default is taken when a connection object is made, so the new value shows in an object
    // created after this call.
    pirnDatabaseLogin::SetDefaultDatabasePassword("other");
    Intf<ItcDatabase> db2(static_cast<ItcDatabase*>(Rtl::New<TtcIBDatabase>(true)));
    EXPECT_EQ("other", db2->GetPassword());
    pirnDatabaseLogin::ResetDatabaseLoginSettings();
    // An empty password set by the caller stays empty and is not replaced by the default.
    db2->SetPassword("");
    EXPECT_EQ("", db2->GetPassword());
    db2->SetUserName("someone");
    EXPECT_EQ("someone", db2->GetUserName());

    // Without its own connection object it has nothing to connect.
    Intf<ItcDatabase> bare(static_cast<ItcDatabase*>(Rtl::New<TtcIBDatabase>(false)));
    EXPECT_EQ("", bare->GetDatabaseName());
    EXPECT_EQ("", bare->GetUserName());
    // Closing is accepted without a connection object; only the attempt to connect raises the
    // error.
    bare->SetConnected(false);
    EXPECT_THROW(bare->SetConnected(true), EDatabaseError);
}

TEST(tcDatabaseConnection, PathsAreOpenedByTheEmbeddedEngine) {
    // Absolute, relative and bare file names count as local. A host before a colon, with or
    // without a port, and a name that starts with a protocol mean a server.
    EXPECT_TRUE(TtcIBDatabase::IsLocalDatabaseName("/var/lib/store.fdb"));
    EXPECT_TRUE(TtcIBDatabase::IsLocalDatabaseName("store.fdb"));
    EXPECT_TRUE(TtcIBDatabase::IsLocalDatabaseName("./data/store.fdb"));
    EXPECT_FALSE(TtcIBDatabase::IsLocalDatabaseName("dbhost:/var/lib/store.fdb"));
    EXPECT_FALSE(TtcIBDatabase::IsLocalDatabaseName("localhost/3051:store"));
    EXPECT_FALSE(TtcIBDatabase::IsLocalDatabaseName("inet://dbhost/store"));

    // A file that is not there fails at once, without trying a server.
    StoreTest::TempFolder folder;
    // The connection is declared after the folder and is therefore destroyed first, before the
    // folder is removed.
    Intf<ItcDatabase> db = StoreTest::NewConnection(folder.File("absent.fdb"));
    try {
        db->SetConnected(true);
        ADD_FAILURE();
    } catch (const EIBInterBaseError& e) {
        // The message has to contain the file name, so that the reader of a log can tell which
        // database was missing.
        EXPECT_NE(std::string::npos, e.Message().find("absent.fdb")) << e.Message();
    }
    EXPECT_FALSE(db->GetConnected());
}

TEST(tcDatabaseConnection, CreatingRefusesAnExistingFileAndDropRemovesIt) {
    StoreTest::TempFolder folder;
    Intf<ItcDatabase> db = StoreTest::NewConnection(folder.File("made.fdb"));
    // Another interface of the same object as db, so creating the file through it also leaves db
    // connected.
    Intf<ItcDatabaseCreation> creation = Rtl::Supports<ItcDatabaseCreation>(db);
    ASSERT_TRUE(creation);
    creation->CreateDatabase(false);
    EXPECT_TRUE(db->GetConnected());
    // The engine reports the setting in its monitoring table, which proves that the argument false
    // reached the database itself.
    EXPECT_EQ(0, db->Query("select mon$forced_writes from mon$database")->GetFieldValue("MON$FORCED_WRITES").AsInteger());
    // The change has to take effect at once and leave the connection open, as the query after it
    // needs both.
    creation->SetForcedWrites(true);
    EXPECT_TRUE(db->GetConnected());
    EXPECT_EQ(1, db->Query("select mon$forced_writes from mon$database")->GetFieldValue("MON$FORCED_WRITES").AsInteger());
    EXPECT_TRUE(std::filesystem::exists(folder.File("made.fdb")));
    Intf<ItcDatabase> again = StoreTest::NewConnection(folder.File("made.fdb"));
    // A second connection object must not overwrite the file, which the first one still has open.
    EXPECT_THROW(Rtl::Supports<ItcDatabaseCreation>(again)->CreateDatabase(false), EIBError);
    // Dropping closes the connection and deletes the file.
    creation->DropDatabase();
    EXPECT_FALSE(db->GetConnected());
    EXPECT_FALSE(std::filesystem::exists(folder.File("made.fdb")));
}

// Statements with many parameters (identifier lists) find each by name regardless of case, also after a name
// was set twice and when the text names one parameter twice.
TEST_F(tcDatabaseTest, ManyParametersAreFoundByNameRegardlessOfCase) {
    // Runs with a short and a long list. For 3 the sum is 1 + 100 + 3 for the parameters and 1 for
    // the repeated :P0, which makes 105; for 40 it is 919.
    for (const int count : {3, 40}) {
        SCOPED_TRACE(count);
        std::string sql = "select 0";
        TtcNames names;
        TtcValues values;
        int expected = 0;
        for (int i = 0; i < count; ++i) {
            sql += " + cast(:p" + std::to_string(i) + " as integer)";
            // Names with an odd number are given in upper case while the text has them in lower
            // case, so they match only if case is ignored.
            names.push_back((i % 2 ? "P" : "p") + std::to_string(i));
            values.emplace_back(i + 1);
            expected += i + 1;
        }
        // Names the first parameter a second time and in another case; its single value 1 has to
        // fill both placeholders.
        sql += " + cast(:P0 as integer) as v from rdb$database";
        expected += 1;
        names.push_back("p1");
        values.emplace_back(100); // set again: the last value counts
        // The 2 that P1 received in the loop is taken out again, because 100 replaces it and is
        // not added to it.
        expected += 100 - 2;
        Intf<ItcQuery> q = Db()->Query(sql, names, values);
        EXPECT_EQ(expected, q->GetFieldValue("V").AsInteger());
    }
}
