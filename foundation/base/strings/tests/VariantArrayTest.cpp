/*
 * Checks how text is split into arrays of variants, and how such arrays are turned back into text,
 * measured and compared. ArrayFrom builds most of the inputs, so a test can choose the low bound
 * as well as the elements; typed and multi-dimensional arrays are created directly through the
 * platform. VarCompare and its relatives take two closing flags, the first for interfaces and the
 * second for arrays, and with the second off an array does not even equal itself. Each test builds
 * its own values, so the tests do not depend on their order.
 */
#include "foundation/base/strings/QblMisc.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VariantArrayTests {

using namespace BaseRuntime;
using namespace BaseRuntime::QblMisc;
using Rtl::Variant;

namespace {

// A one-dimensional array of variants with the given low bound.
Variant ArrayFrom(int low, const std::vector<Variant>& values) {
    // The high bound is low + count - 1. Five values from -1 give the bounds {-1, 3}, and an empty
    // list from 0 gives {0, -1}, a high bound one below the low, which is how the tests make an
    // empty array.
    Variant v = Rtl::VarArrayCreate({low, low + static_cast<int>(values.size()) - 1}, Rtl::varVariant);
    for (std::size_t i = 0; i < values.size(); ++i) v.PutElement(low + static_cast<int>(i), values[i]);
    return v;
}

// Gives the last test an object whose interface a variant can hold; it adds nothing to its base
// class.
class TThing : public Rtl::TInterfacedObject {
    TN_CLASS(TThing, Rtl::TInterfacedObject)
};

} // namespace

TEST(QblMiscArrays, StrToVarArraySplitsIntoWords) {
    // Empty text gives Null, not an empty array, so a caller has three kinds of result to tell
    // apart: Null, a string and an array.
    EXPECT_TRUE(Rtl::VarIsNull(StrToVarArray("", " ")));

    // one word: the text itself, delimiters included
    const Variant one = StrToVarArray(" abc ", " ");
    EXPECT_EQ(one.VarType(), Rtl::varString);
    EXPECT_EQ(one.AsString(), " abc ");

    // The second argument is a set of delimiter characters, not one separator string: "bb,,ccc" is
    // split although ", " does not occur in it, and the double comma gives no empty word.
    const Variant words = StrToVarArray("a, bb,,ccc", ", ");
    ASSERT_TRUE(IsArray(words));
    EXPECT_EQ(Rtl::VarType(words), Rtl::varArray | Rtl::varVariant);
    EXPECT_EQ(Rtl::VarArrayLowBound(words, 1), 0);
    EXPECT_EQ(Rtl::VarArrayHighBound(words, 1), 2);
    EXPECT_EQ(GetVarSize(words, 1), 3);
    const char* expected[] = {"a", "bb", "ccc"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(words.GetElement(i).VarType(), Rtl::varString);
        EXPECT_EQ(words.GetElement(i).AsString(), expected[i]);
    }

    // only delimiters: no words, an empty array
    const Variant none = StrToVarArray(",,", ",");
    ASSERT_TRUE(IsArray(none));
    EXPECT_EQ(GetVarSize(none, 1), 0);
    // The brackets come from the elements, so an empty array gives no text at all, while a single
    // Empty or Null value gives "[]".
    EXPECT_EQ(VarArrayToStr(none), "");
}

TEST(QblMiscArrays, VarArrayToStrAndBack) {
    // Each array element is written with a space in front of its brackets, a single value without
    // one.
    EXPECT_EQ(VarArrayToStr(StrToVarArray("x y z", " ")), " [x] [y] [z]");
    // The values sit at indexes -1 to 3, so the text is complete only if the walk starts at the
    // array's own low bound.
    EXPECT_EQ(VarArrayToStr(ArrayFrom(-1, {Variant(1), Variant(2.5), Variant(true), Rtl::Null(), Variant()})),
              " [1] [2.5] [True] [] []");
    EXPECT_EQ(VarArrayToStr(Variant("word")), "[word]");
    EXPECT_EQ(VarArrayToStr(Variant()), "[]");
    // a single number has its text too
    EXPECT_EQ(VarArrayToStr(Variant(42)), "[42]");
    EXPECT_EQ(VarArrayToStr(Rtl::Null()), "[]");

    Variant bytes = Rtl::VarArrayCreate({1, 2}, Rtl::varByte);
    // Index 1 is left alone and shows the zero that a new byte array starts with.
    bytes.PutElement(2, Variant(7));
    EXPECT_EQ(VarArrayToStr(bytes), " [0] [7]");

    // elements that have no text, and arrays of more than one dimension, raise the platform's errors
    EXPECT_THROW(VarArrayToStr(ArrayFrom(0, {ArrayFrom(0, {Variant(1)})})), Rtl::EVariantTypeCastError);
    EXPECT_THROW(VarArrayToStr(Rtl::VarArrayCreate({0, 1, 0, 1}, Rtl::varVariant)), Rtl::EVariantBadIndexError);
}

TEST(QblMiscArrays, IsArrayAndGetVarSize) {
    EXPECT_FALSE(IsArray(Variant(1)));
    EXPECT_FALSE(IsArray(Variant()));
    EXPECT_TRUE(IsArray(ArrayFrom(0, {})));
    // The bounds are pairs of low and high, one pair for each dimension: -2 to 2 holds five
    // elements, 5 to 6 holds two. Dimensions are numbered from 1, so 3 is one too many here.
    const Variant m = Rtl::VarArrayCreate({-2, 2, 5, 6}, Rtl::varDouble);
    EXPECT_TRUE(IsArray(m));
    EXPECT_EQ(GetVarSize(m, 1), 5);
    EXPECT_EQ(GetVarSize(m, 2), 2);
    EXPECT_THROW(GetVarSize(m, 3), Rtl::EVariantBadIndexError);
    EXPECT_THROW(GetVarSize(Variant("a"), 1), Rtl::EVariantInvalidArgError);
}

TEST(QblMiscArrays, VarCompareOfArrays) {
    const Variant a12 = ArrayFrom(0, {Variant(1), Variant(2)});
    const Variant a13 = ArrayFrom(0, {Variant(1), Variant(3)});
    struct Case {
        Variant a, b;
        TVariantRelationship expected;
        const char* what;
    };
    // Bounds are settled before elements: {0, 0} from low bound 1 is greater than {9, 9} from low
    // bound 0, and a lone 9 is less than {1, 2} because its high bound is 0 against 1. When the
    // bounds agree, the first unequal pair decides, so 5 against 1 settles {5, 0} against {1, 2}.
    const Case cases[] = {
        {a12, a13, vrLessThan, "second element smaller"},
        {a13, a12, vrGreaterThan, "second element greater"},
        {a12, ArrayFrom(0, {Variant(1.0), Variant("2")}), vrEqual, "elements equal by value"},
        {a12, Variant(1), vrNotEqual, "array and number"},
        {Variant(1), a12, vrNotEqual, "number and array"},
        {a12, Rtl::Null(), vrNotEqual, "array and Null"},
        {Variant(1), Variant(2), vrLessThan, "two single values as without the flag"},
        {ArrayFrom(1, {Variant(0), Variant(0)}), ArrayFrom(0, {Variant(9), Variant(9)}), vrGreaterThan,
         "higher low bound"},
        {ArrayFrom(0, {Variant(9)}), a12, vrLessThan, "lower high bound"},
        {ArrayFrom(0, {Variant(1), Variant(2), Variant(0)}), a12, vrGreaterThan, "higher high bound"},
        {ArrayFrom(0, {Variant(2), Variant("x")}), ArrayFrom(0, {Variant(2), Variant(5)}), vrNotEqual,
         "elements that do not compare"},
        {ArrayFrom(0, {Variant(5), Variant(0)}), a12, vrGreaterThan, "first difference decides"},
        {ArrayFrom(0, {Rtl::Null()}), ArrayFrom(0, {Rtl::Null()}), vrEqual, "Null elements"},
        {ArrayFrom(0, {}), ArrayFrom(0, {}), vrEqual, "empty arrays"},
        // nested arrays are compared without the array flag: they do not compare
        {ArrayFrom(0, {a12}), ArrayFrom(0, {a12}), vrNotEqual, "nested arrays"},
    };
    for (const Case& c : cases) EXPECT_EQ(VarCompare(c.a, c.b, false, true), c.expected) << c.what;

    // typed arrays compare by their values too
    Variant bytes = Rtl::VarArrayCreate({0, 1}, Rtl::varByte);
    bytes.PutElement(0, Variant(1));
    bytes.PutElement(1, Variant(2));
    EXPECT_EQ(VarCompare(bytes, a12, false, true), vrEqual);
    EXPECT_FALSE(VarIsSameValue(bytes, a12, false, true)); // different variant types
    EXPECT_TRUE(VarIsSameValue(a12, ArrayFrom(0, {Variant(1), Variant(2)}), false, true));

    EXPECT_EQ(VarCompareInt(a12, a13, false, true), -1);
    EXPECT_EQ(VarCompareInt(a13, a12, false, true), 1);
    EXPECT_EQ(VarCompareInt(a12, a12, false, true), 0);
    // The integer form has no value of its own for "not equal": an array against a number gives
    // -1, the same as less than.
    EXPECT_EQ(VarCompareInt(a12, Variant(1), false, true), -1);
}

TEST(QblMiscArrays, VarCompareOfArraysOfSeveralDimensions) {
    // The cells start as i + j, that is 0, 1, 1, 2, and the one at {1, 1} is then replaced by the
    // argument. Two grids can thus differ in that cell alone, and a comparison has to reach it to
    // see the difference.
    auto grid = [](int corner) {
        Variant m = Rtl::VarArrayCreate({0, 1, 0, 1}, Rtl::varVariant);
        for (int i = 0; i <= 1; ++i)
            for (int j = 0; j <= 1; ++j) m.PutElement({i, j}, Variant(i + j));
        m.PutElement({1, 1}, Variant(corner));
        return m;
    };
    EXPECT_EQ(VarCompare(grid(2), grid(2), false, true), vrEqual);
    EXPECT_EQ(VarCompare(grid(2), grid(3), false, true), vrLessThan);
    EXPECT_EQ(VarCompare(grid(4), grid(3), false, true), vrGreaterThan);
    // different dimension counts: the shared bounds decide first, else not equal
    EXPECT_EQ(VarCompare(grid(2), Rtl::VarArrayCreate({0, 1}, Rtl::varVariant), false, true), vrNotEqual);
    // The first dimension ends at 1 in the grid and at 0 in the other array, which decides before
    // the dimension counts matter. In the check above both end at 1, so the differing counts are
    // all that is left.
    EXPECT_EQ(VarCompare(grid(2), Rtl::VarArrayCreate({0, 0}, Rtl::varVariant), false, true), vrGreaterThan);
}

TEST(QblMiscArrays, WithoutTheArrayFlagArraysEqualNothing) {
    const Variant a = ArrayFrom(0, {Variant(1)});
    // The same variant stands on both sides, so identity is no shortcut to equality.
    EXPECT_EQ(VarCompare(a, a, false, false), vrNotEqual);
    EXPECT_EQ(VarCompare(a, Variant(1), false, false), vrNotEqual);
    EXPECT_EQ(VarCompare(a, a, true, false), vrNotEqual);
    EXPECT_FALSE(VarIsSameValue(a, a, false, false));

    // the interface flag still applies to single values when the array flag is set
    Rtl::Intf<Rtl::IInterface> thing = static_cast<Rtl::IInterface*>(Rtl::New<TThing>());
    EXPECT_EQ(VarCompare(Variant(thing), Variant(thing), true, true), vrEqual);
    EXPECT_EQ(VarCompare(Variant(thing), a, true, true), vrNotEqual);
}

} // namespace VariantArrayTests
