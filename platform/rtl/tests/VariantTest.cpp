/*
 * Pins down how a variant value picks its type, converts to other types, compares, and holds
 * arrays. Tests build a value from a C++ argument, a factory function or an array call, then check
 * its type code, the converted result, or the exception class and message of a refused conversion.
 * The first group covers single values, the second arrays with their bounds, indexing, copying and
 * equality. Null, Empty and zero are kept apart throughout, since they convert and compare
 * differently. One test changes the process-wide locale and must restore it before others run.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/Classes.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <span>
#include <vector>

using namespace Rtl;

namespace {

using TnTest::MessageOf;

// A minimal reference-counted object, giving the interface tests instances with distinct
// identities.
class TThing : public TInterfacedObject {
    TN_CLASS(TThing, TInterfacedObject)
};

} // namespace

TEST(Variant, TypesOfConstructedValues) {
    struct Case {
        Variant v;
        TVarType type;
        const char* name;
    };
    // The type code follows the C++ type of the argument, not the size of the value: 7LL stays
    // Int64 although it would fit an Integer. Narrow types such as Byte or Word are requested
    // through FromInteger.
    const Case cases[] = {
        {Variant(), varEmpty, "Empty"},
        {Null(), varNull, "Null"},
        {Variant(true), varBoolean, "Boolean"},
        {Variant(42), varInteger, "Integer"},
        {Variant(std::int64_t{1} << 40), varInt64, "Int64"},
        {Variant(7LL), varInt64, "Int64"},
        {Variant(7u), varLongWord, "LongWord"},
        {Variant(1.5), varDouble, "Double"},
        {Variant(1.5f), varSingle, "Single"},
        {Variant(Currency::FromScaled(15000)), varCurrency, "Currency"},
        {Variant::FromDate(2.5), varDate, "Date"},
        {Variant("text"), varString, "String"},
        {Variant(std::string("text")), varString, "String"},
        {Variant::FromInteger(-5, varShortInt), varShortInt, "ShortInt"},
        {Variant::FromInteger(200, varByte), varByte, "Byte"},
        {Variant::FromInteger(-300, varSmallint), varSmallint, "Smallint"},
        {Variant::FromInteger(60000, varWord), varWord, "Word"},
        {Variant::FromError(5), varError, "Error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.VarType(), c.type) << c.name;
        EXPECT_EQ(VarTypeAsText(c.v.VarType()), c.name);
    }
    // Null and Empty are separate states, and zero is neither of them.
    EXPECT_TRUE(VarIsNull(Null()));
    EXPECT_FALSE(VarIsNull(Variant()));
    EXPECT_TRUE(VarIsEmpty(Unassigned()));
    EXPECT_FALSE(VarIsEmpty(Variant(0)));
    EXPECT_EQ(VarTypeAsText(varOleStr), "OleStr");
    EXPECT_EQ(VarTypeAsText(varDispatch), "Dispatch");
    EXPECT_EQ(VarTypeAsText(varVariant), "Variant");
    EXPECT_EQ(VarTypeAsText(varUnknown), "Unknown");
    // A Byte ends at 255, so 256 is refused when the value is created, not cut down to 0.
    EXPECT_THROW(Variant::FromInteger(256, varByte), EVariantOverflowError);
}

TEST(Variant, NullConvertsToNothingAndEmptyToZero) {
    EXPECT_EQ(MessageOf<EVariantError>([] { Null().AsInteger(); }),
              "Could not convert variant of type (Null) into type (Integer)");
    EXPECT_EQ(MessageOf<EVariantError>([] { Null().AsString(); }),
              "Could not convert variant of type (Null) into type (String)");
    EXPECT_EQ(MessageOf<EVariantError>([] { Null().AsDouble(); }),
              "Could not convert variant of type (Null) into type (Double)");
    EXPECT_EQ(MessageOf<EVariantError>([] { Null().AsBoolean(); }),
              "Could not convert variant of type (Null) into type (Boolean)");
    EXPECT_EQ(MessageOf<EVariantError>([] { Null().AsInt64(); }),
              "Could not convert variant of type (Null) into type (Int64)");
    // VarToStr is the lenient route: it turns Null into an empty string where AsString throws.
    EXPECT_EQ(VarToStr(Null()), "");
    // A default-constructed variant is Empty and converts to the zero of the target type: 0, "",
    // false or a null interface.
    Variant e;
    EXPECT_EQ(e.AsInteger(), 0);
    EXPECT_EQ(e.AsString(), "");
    EXPECT_EQ(e.AsDouble(), 0);
    EXPECT_FALSE(e.AsBoolean());
    EXPECT_FALSE(e.AsInterface());
}

TEST(Variant, BooleansAndTheirText) {
    // True converts to -1, not 1, and the equality cases further down depend on this.
    EXPECT_EQ(Variant(true).AsInteger(), -1);
    EXPECT_EQ(Variant(false).AsInteger(), 0);
    EXPECT_EQ(Variant(true).AsString(), "True");
    EXPECT_EQ(Variant(false).AsString(), "False");
    EXPECT_EQ(Variant(true).AsDouble(), -1);
    EXPECT_TRUE(Variant("true").AsBoolean());
    // Text is trimmed and matched without regard to case. Text that is neither True nor False is
    // read as a number and compared with zero, so "2" is true and "0.0" is false, while "yes"
    // fails as it is not a number.
    EXPECT_FALSE(Variant(" FALSE ").AsBoolean());
    EXPECT_TRUE(Variant("2").AsBoolean());
    EXPECT_FALSE(Variant("0.0").AsBoolean());
    // The fraction is compared with zero directly; rounding to an integer first would give 0 and
    // therefore false.
    EXPECT_TRUE(Variant(0.5).AsBoolean());
    EXPECT_EQ(Variant("True").AsInteger(), -1);
    EXPECT_EQ(MessageOf<EVariantError>([] { Variant("yes").AsBoolean(); }),
              "Could not convert variant of type (String) into type (Boolean)");
}

TEST(Variant, NumbersAndTextIgnoreTheLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite the buffer that the returned
    // pointer refers to.
    std::string saved = old ? old : "C";
    // German writes the decimal separator as a comma, so conversions that followed the locale
    // would print "3,25" and stop reading "3.25" at the point.
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    EXPECT_EQ(Variant("3.25").AsDouble(), 3.25);
    EXPECT_EQ(Variant(3.25).AsString(), "3.25");
    EXPECT_EQ(Variant(0.1f).AsString(), "0.1"); // singles print with their own precision
    EXPECT_EQ(Variant(" 12 ").AsDouble(), 12);
    EXPECT_EQ(Variant("12").AsInteger(), 12);
    // A leading dollar sign marks hexadecimal: 1F is 16 + 15 = 31.
    EXPECT_EQ(Variant("$1F").AsInteger(), 31);
    EXPECT_EQ(Variant("2.5").AsInteger(), 2); // rounded half to even
    EXPECT_EQ(Variant("3.5").AsInteger(), 4);
    EXPECT_EQ(Variant(-2.5).AsInteger(), -2);
    EXPECT_EQ(Variant("1e3").AsInt64(), 1000);
    EXPECT_EQ(Variant(42).AsString(), "42");
    EXPECT_EQ(Variant(-7LL).AsString(), "-7");
    EXPECT_EQ(Variant(Currency::FromScaled(12345)).AsString(), "1.2345");
    // Currency follows the same rule as text and doubles: 2.5 goes to 2 and 3.5 to 4, the even
    // neighbour in both cases.
    EXPECT_EQ(Variant(Currency::FromScaled(25000)).AsInteger(), 2);
    EXPECT_EQ(Variant(Currency::FromScaled(35000)).AsInteger(), 4);
    // A fifth decimal is rounded, not dropped: 12345.6 ten-thousandths become 12346.
    EXPECT_EQ(Variant("1.23456").AsCurrency().Scaled, 12346);
    EXPECT_EQ(Variant(2).AsCurrency().Scaled, 20000);
    // The comma is refused even though the locale set above would accept it as a decimal
    // separator.
    EXPECT_EQ(MessageOf<EVariantError>([] { Variant("1,5").AsDouble(); }),
              "Could not convert variant of type (String) into type (Double)");
    EXPECT_EQ(MessageOf<EVariantError>([] { Variant("abc").AsInteger(); }),
              "Could not convert variant of type (String) into type (Integer)");

    // The locale belongs to the whole process. The checks above are non-fatal, so a failing one
    // still reaches this line; a fatal check would return early and leave the German locale set
    // for later tests.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Variant, OverflowIsReportedNotTruncated) {
    EXPECT_EQ(MessageOf<EVariantOverflowError>([] { Variant(std::int64_t{1} << 40).AsInteger(); }),
              "Overflow while converting variant of type (Int64) into type (Integer)");
    EXPECT_THROW(Variant(1e300).AsInteger(), EVariantOverflowError);
    EXPECT_THROW(Variant(1e300).AsInt64(), EVariantOverflowError);
    // NaN has no integer value and is reported as an overflow, like a number that is too large.
    EXPECT_THROW(Variant(std::nan("")).AsInt64(), EVariantOverflowError);
    // 4000000000 fits an unsigned 32-bit integer but exceeds the signed maximum of 2147483647; as
    // Int64 it converts unchanged.
    EXPECT_THROW(Variant(4000000000u).AsInteger(), EVariantOverflowError);
    EXPECT_EQ(Variant(4000000000u).AsInt64(), 4000000000LL);
    EXPECT_THROW(Variant(300).AsType(varByte), EVariantOverflowError);
    // Scaling by 10000 would need 1e24, far beyond the roughly 9.2e18 of a signed 64-bit integer.
    EXPECT_THROW(Variant(1e20).AsCurrency(), EVariantOverflowError);
}

TEST(Variant, DatesAsText) {
    Variant d = Variant::FromDate(EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 0));
    EXPECT_EQ(d.AsString(), "2024-02-29 13:05:09");
    // Day 0 is 1899-12-30, and a time of exactly midnight is left out of the text.
    EXPECT_EQ(Variant::FromDate(0).AsString(), "1899-12-30");
    // For negative dates the whole part counts days back while the fraction still counts forward
    // within the day: -1 gives December 29 and .25 gives 06:00.
    EXPECT_EQ(Variant::FromDate(-1.25).AsString(), "1899-12-29 06:00:00");
    // Milliseconds appear when they are not zero, and a bare time is printed with the date of day
    // 0.
    EXPECT_EQ(Variant::FromDate(EncodeTime(0, 0, 1, 500)).AsString(), "1899-12-30 00:00:01.500");
    TDateTime back;
    ASSERT_TRUE(TryStrToDateTime("2024-02-29 13:05:09", back));
    // The tolerance is in days, so 1e-9 is under a tenth of a millisecond.
    EXPECT_NEAR(back, d.AsDouble(), 1e-9);
    ASSERT_TRUE(TryStrToDateTime("1899-12-29 06:00:00", back));
    EXPECT_DOUBLE_EQ(back, -1.25);
    // 2023 is not a leap year, so the day is checked against the actual month length. Parsing
    // reports bad input by returning false, whereas EncodeDate throws.
    EXPECT_FALSE(TryStrToDateTime("2023-02-29", back));
    EXPECT_FALSE(TryStrToDateTime("2023-01-01 25:00:00", back));
    EXPECT_EQ(Variant("2000-01-01").AsDate(), 36526);
    EXPECT_EQ(d.AsType(varDouble).VarType(), varDouble);
    EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
}

TEST(Variant, Interfaces) {
    Intf<IInterface> a = static_cast<IInterface*>(New<TThing>());
    Variant v(a);
    EXPECT_EQ(v.VarType(), varUnknown);
    EXPECT_EQ(v.AsInterface().get(), a.get());
    EXPECT_EQ(MessageOf<EVariantError>([&] { v.AsInteger(); }),
              "Could not convert variant of type (Unknown) into type (Integer)");
    EXPECT_EQ(MessageOf<EVariantError>([&] { v.AsString(); }),
              "Could not convert variant of type (Unknown) into type (String)");
    EXPECT_THROW(Variant(5).AsInterface(), EVariantError);
    // Wrapping a null interface yields Empty rather than an Unknown that holds nothing.
    EXPECT_TRUE(Variant(Intf<IInterface>()).IsEmpty());
    auto* obj = dynamic_cast<TInterfacedObject*>(a.get());
    // The two references are a and v. The raw pointer obj adds none, and the temporaries from
    // AsInterface have already been released.
    EXPECT_EQ(obj->RefCount(), 2);
    // Overwriting the variant gives up its reference, leaving the one in a.
    v = Variant();
    EXPECT_EQ(obj->RefCount(), 1);
}

TEST(Variant, Equality) {
    Intf<IInterface> a = static_cast<IInterface*>(New<TThing>());
    Intf<IInterface> b = static_cast<IInterface*>(New<TThing>());
    struct Case {
        Variant x, y;
        bool equal;
    };
    // Null equals nothing here but Null, while Empty equals 0 and the empty string. True equals -1
    // but not 1. Text compares with numbers by its numeric value, so "1.5" equals 1.5 while "abc"
    // differs from 0 without raising. Interfaces compare by identity.
    const Case cases[] = {
        {Variant(), Variant(), true},
        {Null(), Null(), true},
        {Null(), Variant(), false},
        {Null(), Variant(0), false},
        {Variant(), Variant(0), true},
        {Variant(), Variant(""), true},
        {Variant(), Variant("x"), false},
        {Variant(1), Variant(1.0), true},
        {Variant(1), Variant(std::int64_t{1}), true},
        {Variant(true), Variant(-1), true},
        {Variant(true), Variant(1), false},
        {Variant("abc"), Variant("abc"), true},
        {Variant("abc"), Variant("ABC"), false},
        {Variant("1.5"), Variant(1.5), true},
        {Variant("abc"), Variant(0), false},
        {Variant(Currency::FromScaled(15000)), Variant(1.5), true},
        {Variant(a), Variant(a), true},
        {Variant(a), Variant(b), false},
        {Variant(a), Variant(), false},
        {Variant(a), Variant(0), false},
    };
    int i = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(c.x == c.y, c.equal) << "case " << i;
        // Repeating the comparison with swapped operands checks that the result does not depend on
        // which side holds which type.
        EXPECT_EQ(c.y == c.x, c.equal) << "case " << i;
        ++i;
    }
}

TEST(Variant, AsTypeConvertsBetweenTypes) {
    EXPECT_EQ(Variant("12").AsType(varInteger), Variant(12));
    // The type is checked separately because equality alone would also hold for the unconverted
    // text "12".
    EXPECT_EQ(Variant("12").AsType(varInteger).VarType(), varInteger);
    EXPECT_EQ(Variant(12).AsType(varString).AsString(), "12");
    EXPECT_EQ(Variant(1).AsType(varBoolean).VarType(), varBoolean);
    EXPECT_EQ(Variant(-7).AsType(varSmallint).VarType(), varSmallint);
    EXPECT_THROW(Variant(70000).AsType(varSmallint), EVariantOverflowError);
    EXPECT_EQ(MessageOf<EVariantError>([] { Null().AsType(varString); }),
              "Could not convert variant of type (Null) into type (String)");
    // Null refuses conversion to String, but asking for its own type returns Null.
    EXPECT_TRUE(Null().AsType(varNull).IsNull());
}

TEST(VariantArray, CreationBoundsAndType) {
    // Bounds are given as low and high pairs, both inclusive, so {2, 4} is one dimension of three
    // elements indexed 2, 3 and 4.
    Variant v = VarArrayCreate({2, 4}, varVariant);
    EXPECT_TRUE(VarIsArray(v));
    // An array's type code is the element type combined with the varArray flag; masking with
    // varTypeMask leaves the element type.
    EXPECT_EQ(VarType(v), varArray | varVariant);
    EXPECT_EQ(VarType(v) & varTypeMask, varVariant);
    EXPECT_EQ(VarTypeAsText(VarType(v)), "Array Variant");
    EXPECT_EQ(VarArrayDimCount(v), 1);
    // Dimensions are numbered from 1, unlike the elements, whose numbering follows the bounds.
    EXPECT_EQ(VarArrayLowBound(v, 1), 2);
    EXPECT_EQ(VarArrayHighBound(v, 1), 4);
    for (int i = 2; i <= 4; ++i) EXPECT_TRUE(VarIsEmpty(v.GetElement(i))) << i;

    // Two pairs make two dimensions, 0 to 1 and -1 to 1, which is 2 * 3 = 6 elements. Negative low
    // bounds are allowed.
    Variant m = VarArrayCreate({0, 1, -1, 1}, varByte);
    EXPECT_EQ(VarType(m), varArray | varByte);
    EXPECT_EQ(VarTypeAsText(VarType(m)), "Array Byte");
    EXPECT_EQ(VarArrayDimCount(m), 2);
    EXPECT_EQ(VarArrayLowBound(m, 2), -1);
    EXPECT_EQ(VarArrayHighBound(m, 2), 1);
    // a typed array starts with the zero of its type
    EXPECT_EQ(m.GetElement({1, -1}).VarType(), varByte);
    EXPECT_EQ(m.GetElement({1, -1}).AsInteger(), 0);
    EXPECT_EQ(VarArrayCreate({0, 0}, varOleStr).GetElement(0).VarType(), varOleStr);
    EXPECT_EQ(VarArrayCreate({0, 0}, varOleStr).GetElement(0).AsString(), "");

    // an empty dimension (high bound one below the low bound) is allowed
    Variant e = VarArrayCreate({0, -1}, varVariant);
    // With bounds 0 and -1 the length is -1 - 0 + 1 = 0, so even the low bound is no valid index.
    EXPECT_EQ(VarArrayHighBound(e, 1) - VarArrayLowBound(e, 1) + 1, 0);
    EXPECT_THROW(e.GetElement(0), EVariantBadIndexError);

    EXPECT_FALSE(VarIsArray(Variant(1)));
    EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
}

TEST(VariantArray, BadBoundsTypesAndIndexesRaise) {
    struct Create {
        std::vector<int> bounds;
        TVarType type;
    };
    // The bad bounds are an empty list, odd counts, and a high bound two below the low one. The
    // bad types include varString, although varOleStr is accepted as an element type. The last row
    // asks for 65536 * 65536 = 2^32 elements, a product that would wrap to 0 in 32-bit unsigned
    // arithmetic.
    const Create bad[] = {
        {{}, varVariant},        {{0}, varVariant},     {{0, 1, 2}, varVariant}, {{0, -2}, varVariant},
        {{0, 1}, varString},     {{0, 1}, varEmpty},    {{0, 1}, varNull},       {{0, 1}, varArray | varVariant},
        {{0, 65535, 0, 65535}, varByte},
    };
    for (const Create& c : bad)
        EXPECT_THROW(VarArrayCreate(std::span<const int>(c.bounds), c.type), EVariantArrayCreateError)
            << c.bounds.size() << " " << c.type;
    EXPECT_EQ(MessageOf<EVariantError>([] { VarArrayCreate({0, 1}, varString); }),
              "Error creating variant or safe array");

    Variant v = VarArrayCreate({1, 3, 0, 1}, varVariant);
    // The valid indexes are 1 to 3 and 0 to 1. The lists break the first dimension below and
    // above, then the second above and below, then give too few and too many indexes.
    for (const std::vector<int>& idx : std::vector<std::vector<int>>{{0, 0}, {4, 0}, {1, 2}, {1, -1}, {1}, {1, 0, 0}})
        EXPECT_THROW(v.GetElement(std::span<const int>(idx)), EVariantBadIndexError) << idx.size();
    EXPECT_THROW(v.PutElement({4, 0}, Variant(1)), EVariantBadIndexError);
    // Dimension 0 lies before the first and dimension 3 beyond the second, so both count as bad
    // indexes.
    EXPECT_THROW(VarArrayLowBound(v, 0), EVariantBadIndexError);
    EXPECT_THROW(VarArrayHighBound(v, 3), EVariantBadIndexError);
    EXPECT_EQ(MessageOf<EVariantError>([&] { v.GetElement({9, 9}); }), "Variant or safe array index out of bounds");

    // a variant without an array
    EXPECT_THROW(VarArrayLowBound(Variant(5), 1), EVariantInvalidArgError);
    EXPECT_THROW(Variant("x").GetElement(0), EVariantInvalidArgError);
    Variant s("x");
    EXPECT_THROW(s.PutElement(0, Variant(1)), EVariantInvalidArgError);
}

TEST(VariantArray, ElementsByIndex) {
    Variant m = VarArrayCreate({1, 2, 1, 3}, varVariant);
    // The value encodes its own position, 23 for {2, 3}, so elements stored at swapped or
    // overlapping places would show up when read back.
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) m.PutElement({i, j}, Variant(i * 10 + j));
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(VarArrayGet(m, {i, j}).AsInteger(), i * 10 + j);

    // an array of variants keeps each value's own type; a nested array is a value of its own
    Variant v = VarArrayCreate({0, 2}, varVariant);
    v.PutElement(0, Variant("text"));
    v.PutElement(1, Variant(2.5));
    v.PutElement(2, VarArrayOf({Variant(1), Variant(2)}));
    EXPECT_EQ(v.GetElement(0).VarType(), varString);
    EXPECT_EQ(v.GetElement(1).VarType(), varDouble);
    EXPECT_TRUE(VarIsArray(v.GetElement(2)));
    EXPECT_EQ(v.GetElement(2).GetElement(1).AsInteger(), 2);

    // a typed array converts what it is given, and refuses what does not fit without changing the element
    Variant b = VarArrayCreate({0, 1}, varByte);
    // The text "200" is converted to the element type on the way in, so the element stays a Byte.
    VarArrayPut(b, Variant("200"), {0});
    EXPECT_EQ(b.GetElement(0).VarType(), varByte);
    EXPECT_EQ(b.GetElement(0).AsInteger(), 200);
    EXPECT_THROW(b.PutElement(0, Variant(300)), EVariantOverflowError);
    EXPECT_THROW(b.PutElement(0, Variant("abc")), EVariantTypeCastError);
    EXPECT_THROW(b.PutElement(0, VarArrayOf({Variant(1)})), EVariantTypeCastError);
    // Still 200 after three refused writes: conversion has to succeed before the element is
    // replaced.
    EXPECT_EQ(b.GetElement(0).AsInteger(), 200);
}

TEST(VariantArray, CopiesAreValues) {
    Variant a = VarArrayOf({Variant(1), Variant("two")});
    Variant b = a;
    // Writing to the copy must not reach the original; the later write to a checks the opposite
    // direction for a copy made by assignment.
    b.PutElement(0, Variant(99));
    EXPECT_EQ(a.GetElement(0).AsInteger(), 1);
    EXPECT_EQ(b.GetElement(0).AsInteger(), 99);
    Variant c;
    c = a;
    a.PutElement(1, Variant("changed"));
    EXPECT_EQ(c.GetElement(1).AsString(), "two");
    // assigning a plain value drops the array
    c = Variant(5);
    EXPECT_FALSE(VarIsArray(c));
    EXPECT_EQ(VarArrayDimCount(c), 0);
    // Moving carries the array along with the element changed earlier; b is not read afterwards.
    Variant moved = std::move(b);
    EXPECT_EQ(moved.GetElement(0).AsInteger(), 99);
}

TEST(VariantArray, EqualityIsElementWise) {
    const Variant a = VarArrayOf({Variant(1), Variant("x")});
    // Holds the same values as a, but at indexes 1 and 2 instead of 0 and 1.
    Variant shifted = VarArrayCreate({1, 2}, varVariant);
    shifted.PutElement(1, Variant(1));
    shifted.PutElement(2, Variant("x"));
    Variant bytes = VarArrayCreate({0, 1}, varByte);
    bytes.PutElement(0, Variant(1));
    bytes.PutElement(1, Variant(2));
    struct Case {
        Variant x, y;
        bool equal;
    };
    // Arrays are equal when their bounds match and their elements compare equal, even if element
    // types differ, as with bytes against variants. Equal counts are not enough: 2 by 2 and a
    // single dimension of 4 both hold four elements yet differ. Two empty arrays with bounds 0 and
    // -1 are equal whatever their element types, and an array does not equal a single value, Empty
    // or Null.
    const Case cases[] = {
        {a, VarArrayOf({Variant(1.0), Variant("x")}), true},
        {a, VarArrayOf({Variant(1), Variant("y")}), false},
        {a, VarArrayOf({Variant(1)}), false},
        {a, shifted, false},
        {bytes, VarArrayOf({Variant(1), Variant(2)}), true},
        {VarArrayCreate({0, 1, 0, 1}, varVariant), VarArrayCreate({0, 3}, varVariant), false},
        {VarArrayOf({}), VarArrayCreate({0, -1}, varInteger), true},
        {a, Variant(1), false},
        {a, Variant(), false},
        {a, Null(), false},
    };
    int i = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(c.x == c.y, c.equal) << "case " << i;
        EXPECT_EQ(c.y == c.x, c.equal) << "case " << i;
        ++i;
    }
}

TEST(VariantArray, DoesNotConvertToSingleValues) {
    const Variant a = VarArrayOf({Variant(1)});
    EXPECT_EQ(MessageOf<EVariantTypeCastError>([&] { a.AsInteger(); }),
              "Could not convert variant of type (Array Variant) into type (Integer)");
    EXPECT_THROW(a.AsString(), EVariantTypeCastError);
    // The leniency that VarToStr shows to Null does not extend to arrays.
    EXPECT_THROW(VarToStr(a), EVariantTypeCastError);
    EXPECT_THROW(a.AsDouble(), EVariantTypeCastError);
    EXPECT_THROW(a.AsBoolean(), EVariantTypeCastError);
    EXPECT_THROW(a.AsDate(), EVariantTypeCastError);
    EXPECT_THROW(a.AsCurrency(), EVariantTypeCastError);
    EXPECT_THROW(a.AsInterface(), EVariantTypeCastError);
    // Changing the element type of a whole array is refused, and so is turning a single value into
    // an array. Asking for the type the array already has, as in the last check, returns an equal
    // array.
    EXPECT_THROW(a.AsType(varArray | varInteger), EVariantTypeCastError);
    EXPECT_THROW(Variant(1).AsType(varArray | varVariant), EVariantTypeCastError);
    // The array counts as neither number nor text, even though its one element is a number.
    EXPECT_FALSE(a.IsNumeric());
    EXPECT_FALSE(a.IsString());
    EXPECT_EQ(a.AsType(varArray | varVariant), a);
}
