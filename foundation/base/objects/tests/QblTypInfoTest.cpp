/*
 * Tests the QblTypInfo functions that find, read and write published properties by name or index,
 * and those that list enumeration names. TSample is the test object: its table ties property names
 * to fields of many kinds, and its initial values are the expected results of the read tests.
 * TDerivedSample shows how inherited properties are numbered. A call goes from object or type info
 * to a property entry, then to a conversion chosen by the property's kind. The tests separate
 * strict functions, which raise exact messages, from lenient ones, which return Null or something
 * empty.
 */
#include "foundation/base/objects/QblTypInfo.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <limits>

namespace QblTypInfoTests {

using namespace Rtl;
namespace T = BaseRuntime::QblTypInfo;

namespace typinfotest {

// The names in the type info below stand in ordinal order, 0 to 2. The tests use these ordinals
// directly, and also as bit positions in TFruits.
enum TFruit { frApple, frPear, frPlum };
TN_ENUM_TYPEINFO(TFruit, "TFruit", {"frApple", "frPear", "frPlum"})
using TFruits = Rtl::TSet<TFruit>;
TN_SET_TYPEINFO(TFruits, "TFruits")

struct IBasket : IInterface {
    TN_INTERFACE(IBasket, "{5B0C7F34-3E0A-4D8B-A7C2-61E0F5D9B2A1}");
};

// Has no methods of its own; the tests just need an object whose interface can be stored in a
// property, compared and cleared.
class TBasket : public TInterfacedObject, public IBasket {
    TN_CLASS(TBasket, TInterfacedObject, IBasket)
    TN_FORWARD_IINTERFACE(TInterfacedObject)
};

class TSample : public TPersistent {
    TN_CLASS(TSample, TPersistent)
public:
    // The table is a function-local static: the first call builds it and later calls return the
    // same one, so its entries keep their addresses.
    static const TPropertyTable& PublishedProperties() {
        // The order of these entries is their index order, and tests rely on Count being 0, Title
        // 2 and Serial 6. An entry added in between shifts the later indexes, and SampleProps must
        // grow with the table. The Declared entries give a name and a type but have no field
        // behind them.
        static const TPropertyTable table = TPropertyTableBuilder<TSample>()
                                                .Property("Count", &TSample::FCount)
                                                .Property("Ratio", &TSample::FRatio)
                                                .Property("Title", &TSample::FTitle)
                                                .Property("Enabled", &TSample::FEnabled)
                                                .Property("Fruit", &TSample::FFruit)
                                                .Property("Fruits", &TSample::FFruits)
                                                .ReadOnly("Serial", &TSample::Serial)
                                                .Property("Extra", &TSample::FExtra)
                                                .Property("Letter", &TSample::FLetter)
                                                .Property("Huge", &TSample::FHuge)
                                                .Property("Link", &TSample::FLink)
                                                .Property("Basket", &TSample::FBasket)
                                                .Property("Mask", &TSample::FMask)
                                                .Declared("OnChange", NamedTypeInfo(tkMethod, "TNotifyEvent"))
                                                .Declared("Points", NamedTypeInfo(tkDynArray, "TPointArray"))
                                                .Build();
        return table;
    }
    int Serial() const { return 4711; }

    // The read tests expect these initial values, so changing one means changing the tests that
    // read it.
    int FCount = 5;
    double FRatio = 0.25;
    std::string FTitle = "first";
    bool FEnabled = true;
    TFruit FFruit = frPear;
    TFruits FFruits{frApple, frPlum};
    Variant FExtra = Variant("extra");
    char FLetter = 'A';
    // 2^40 does not fit in 32 bits but is exact in a double, and the lenient read is checked
    // against exactly that number.
    std::int64_t FHuge = std::int64_t{1} << 40;
    // A plain pointer that does not own its target, unlike the counted interface reference below.
    TSample* FLink = nullptr;
    Intf<IBasket> FBasket;
    // Lies above 2^31 - 1, so passing it through a signed 32-bit integer would turn 4294967280
    // into -16.
    std::uint32_t FMask = 0xFFFFFFF0u;
};

class TDerivedSample : public TSample {
    TN_CLASS(TDerivedSample, TSample)
public:
    // Lists just the property added here. Those of TSample come from its own table and are
    // numbered first, so Level gets index 15.
    static const TPropertyTable& PublishedProperties() {
        static const TPropertyTable table =
            TPropertyTableBuilder<TDerivedSample>().Property("Level", &TDerivedSample::FLevel).Build();
        return table;
    }
    int FLevel = 1;
};

} // namespace typinfotest

using namespace typinfotest;

namespace {

using TnTest::MessageOf;

// The number of entries in TSample's table. It therefore also serves as the first invalid index
// for TSample and as the index of Level in TDerivedSample.
constexpr int SampleProps = 15;

} // namespace

TEST(QblTypInfo, ClassChecksComeFirst) {
    const std::string unassigned = "Tried to get class information on an unassigned type info pointer!";
    const std::string notClass = "Tried to get class information on a type (TFruit) that is not a class!";
    // Valid type info of the wrong kind, so the check for null and the check for a class can be
    // told apart by their messages.
    PTypeInfo fruit = TypeInfo<TFruit>();
    EXPECT_EQ(MessageOf<Exception>([] { T::GetTypData(nullptr); }), unassigned);
    EXPECT_EQ(MessageOf<Exception>([] { T::GetPropCount(nullptr); }), unassigned);
    EXPECT_EQ(MessageOf<Exception>([] { T::GetPropInfo(nullptr, "Count"); }), unassigned);
    EXPECT_EQ(MessageOf<Exception>([&] { T::GetTypData(fruit); }), notClass);
    EXPECT_EQ(MessageOf<Exception>([&] { T::GetPropCount(fruit); }), notClass);
    EXPECT_EQ(MessageOf<Exception>([&] { T::GetPropInfo(fruit, "Count"); }), notClass);
    EXPECT_EQ(MessageOf<Exception>([&] { T::GetPropName(fruit, 0); }), notClass);

    PTypeInfo sample = TypeInfo<TSample*>();
    EXPECT_EQ(T::GetTypData(sample)->ClassType, &TSample::StaticClass());
    EXPECT_EQ(T::GetPropCount(sample), SampleProps);
    EXPECT_EQ(T::GetPropCount(TypeInfo<TDerivedSample*>()), SampleProps + 1);
    // A class that publishes nothing passes the class check and simply counts 0.
    EXPECT_EQ(T::GetPropCount(ClassTypeInfo(TPersistent::StaticClass())), 0);
}

TEST(QblTypInfo, PropertiesByNameAndIndex) {
    PTypeInfo derived = TypeInfo<TDerivedSample*>();
    // The lookup ignores case, and the entry it returns carries the spelling from the declaration.
    EXPECT_EQ(T::GetPropInfo(derived, "RATIO")->Name, "Ratio");
    EXPECT_EQ(MessageOf<Exception>([&] { T::GetPropInfo(derived, "Missing"); }),
              "Tried to get Prop info. for a Prop that doesn't exist (Missing)");
    // Inherited properties first, then declaration order.
    EXPECT_EQ(T::GetPropName(derived, 0), "Count");
    EXPECT_EQ(T::GetPropName(derived, 6), "Serial");
    EXPECT_EQ(T::GetPropName(derived, SampleProps), "Level");
    EXPECT_EQ(T::GetPropInfoByIndex(derived, 1), T::GetPropInfo(derived, "Ratio"));
    // Valid indexes run from 0 to 15, so 16, which equals the count, is the first one refused. A
    // negative index gets the same message.
    EXPECT_EQ(MessageOf<Exception>([&] { T::GetPropInfoByIndex(derived, SampleProps + 1); }),
              "Tried to get Prop name for Prop no. 16 when 16 properties are available!");
    EXPECT_EQ(MessageOf<Exception>([&] { T::GetPropName(derived, -1); }),
              "Tried to get Prop name for Prop no. -1 when 16 properties are available!");
}

TEST(QblTypInfo, IsPropertyAndIsReadOnly) {
    TSample s;
    EXPECT_TRUE(T::IsProperty(&s, "count"));
    // Level is published by the descendant and is unknown to a plain TSample.
    EXPECT_FALSE(T::IsProperty(&s, "Level"));
    EXPECT_FALSE(T::IsProperty(nullptr, "Count"));
    EXPECT_TRUE(T::IsReadOnly(&s, "Serial"));
    EXPECT_FALSE(T::IsReadOnly(&s, "Title"));
    EXPECT_EQ(MessageOf<Exception>([&] { T::IsReadOnly(&s, "Nope"); }),
              "Tried to get Prop info. for a Prop that doesn't exist (Nope)");
    // A null object is an error here, whereas IsProperty merely answers false.
    EXPECT_EQ(MessageOf<EAssertionFailed>([] { T::IsReadOnly(nullptr, "Title"); }),
              "Tried to set property value for property Title on an unassigned object! (QblTypInfo)");
}

TEST(QblTypInfo, GetPropValueByKind) {
    TSample s;
    TSample other;
    s.FLink = &other;
    Intf<IBasket> basket = New<TBasket>();
    s.FBasket = basket;

    Variant v = T::GetPropValue(&s, "Count");
    EXPECT_EQ(v.VarType(), varInteger);
    EXPECT_EQ(v.AsInteger(), 5);
    EXPECT_EQ(T::GetPropValue(&s, "Ratio").VarType(), varDouble);
    EXPECT_EQ(T::GetPropValue(&s, "Ratio").AsDouble(), 0.25);
    EXPECT_EQ(T::GetPropValue(&s, "Title"), Variant("first"));
    EXPECT_EQ(T::GetPropValue(&s, "Title").VarType(), varString);
    v = T::GetPropValue(&s, "Enabled"); // an enumeration: its ordinal
    EXPECT_EQ(v.VarType(), varInteger);
    EXPECT_EQ(v.AsInteger(), 1);
    EXPECT_EQ(T::GetPropValue(&s, "Fruit").AsInteger(), 1);
    // A set reads as a bit mask: frApple is bit 0 and frPlum is bit 2, which gives 1 + 4 = 5.
    EXPECT_EQ(T::GetPropValue(&s, "Fruits").AsInteger(), 0b101);
    EXPECT_EQ(T::GetPropValue(&s, "Serial").AsInteger(), 4711);
    EXPECT_EQ(T::GetPropValue(&s, "Extra"), Variant("extra"));
    EXPECT_EQ(T::GetPropValue(&s, "Letter").AsInteger(), 'A');
    // Class references as their full address, unsigned values beyond 32 bits uncut.
    EXPECT_EQ(T::GetPropValue(&s, "Link").AsInt64(), static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(&other)));
    EXPECT_EQ(T::GetPropValue(&s, "Mask").AsInt64(), 0xFFFFFFF0ll);
    v = T::GetPropValue(&s, "Basket");
    EXPECT_EQ(v.VarType(), varUnknown);
    // Both sides are brought to IInterface before comparing, since pointers to different
    // interfaces of one object need not be equal.
    EXPECT_EQ(v.AsInterface().get(), Supports<IInterface>(basket).get());

    // The strict read refuses 64-bit integers and method properties by type name, even though the
    // property itself exists.
    EXPECT_EQ(MessageOf<Exception>([&] { T::GetPropValue(&s, "Huge"); }),
              "Properties of type Int64 are not yet supported!");
    EXPECT_EQ(MessageOf<Exception>([&] { T::GetPropValue(&s, "OnChange"); }),
              "Properties of type TNotifyEvent are not yet supported!");
    EXPECT_EQ(MessageOf<Exception>([&] { T::GetPropValue(&s, "Gone"); }),
              "Tried to get Prop info. for a Prop that doesn't exist (Gone)");
    EXPECT_EQ(MessageOf<EAssertionFailed>([] { T::GetPropValue(nullptr, "Count"); }),
              "Tried to get property value for property Count on an unassigned object! (QblTypInfo)");
}

TEST(QblTypInfo, GetSafePropValueNeverRaisesForNamesOrKinds) {
    TSample s;
    // The last argument asks for text instead of the plain value. It makes no difference for a
    // missing property, which gives Null both ways.
    EXPECT_TRUE(T::GetSafePropValue(&s, "Gone", true).IsNull());
    EXPECT_TRUE(T::GetSafePropValue(&s, "Gone", false).IsNull());
    EXPECT_TRUE(T::GetSafePropValue(nullptr, "Count", true).IsNull());
    // The string form turns that Null into an empty text.
    EXPECT_EQ(T::GetStringProperty(&s, "Gone"), "");

    // Booleans: the text False/True, or a Boolean variant.
    EXPECT_EQ(T::GetSafePropValue(&s, "Enabled", true), Variant("True"));
    {
        Variant b = T::GetSafePropValue(&s, "Enabled", false);
        EXPECT_EQ(b.VarType(), varBoolean);
        EXPECT_TRUE(b.AsBoolean());
    }
    s.FEnabled = false;
    EXPECT_EQ(T::GetStringProperty(&s, "Enabled"), "False");

    // Other enumerations: the value name, or the ordinal.
    EXPECT_EQ(T::GetSafePropValue(&s, "Fruit", true), Variant("frPear"));
    EXPECT_EQ(T::GetSafePropValue(&s, "Fruit", false).VarType(), varInteger);
    EXPECT_EQ(T::GetSafePropValue(&s, "Fruit", false).AsInteger(), 1);

    // Sets: member names separated by commas without brackets, or the bit mask.
    EXPECT_EQ(T::GetSafePropValue(&s, "Fruits", true), Variant("frApple,frPlum"));
    EXPECT_EQ(T::GetSafePropValue(&s, "Fruits", false).AsInteger(), 0b101);
    s.FFruits = TFruits();
    EXPECT_EQ(T::GetStringProperty(&s, "Fruits"), "");

    // The text flag matters for Booleans, enumerations and sets; a plain integer stays an integer
    // variant even with the flag set.
    EXPECT_EQ(T::GetSafePropValue(&s, "Count", true).VarType(), varInteger);
    EXPECT_EQ(T::GetStringProperty(&s, "Count"), "5");
    EXPECT_EQ(T::GetStringProperty(&s, "Ratio"), "0.25");
    EXPECT_EQ(T::GetStringProperty(&s, "Title"), "first");
    EXPECT_EQ(T::GetStringProperty(&s, "Serial"), "4711");
    EXPECT_EQ(T::GetSafePropValue(&s, "Letter", false).AsInteger(), 'A');
    EXPECT_EQ(T::GetSafePropValue(&s, "Link", false).AsInt64(), 0);
    // A method property has no value to show, so the name of its type takes its place.
    EXPECT_EQ(T::GetSafePropValue(&s, "OnChange", false), Variant("TNotifyEvent"));
    Variant huge = T::GetSafePropValue(&s, "Huge", false);
    // Where GetPropValue raises for a 64-bit integer, the lenient read returns a double. That is
    // exact for 2^40, but a double cannot hold every integer beyond 2^53.
    EXPECT_EQ(huge.VarType(), varDouble);
    EXPECT_EQ(huge.AsDouble(), 1099511627776.0);
    // Kinds without a text form give a placeholder that names the type, not an empty text, so they
    // can be told from a missing property.
    EXPECT_EQ(T::GetStringProperty(&s, "Basket"), "[n/a (type is IBasket)]");
    EXPECT_EQ(T::GetStringProperty(&s, "Points"), "[n/a (type is TPointArray)]");
    s.FExtra = Null();
    EXPECT_TRUE(T::GetSafePropValue(&s, "Extra", true).IsNull());
    EXPECT_EQ(T::GetStringProperty(&s, "Extra"), "");
}

TEST(QblTypInfo, SetPropValueConvertsByKind) {
    TSample s;
    T::SetPropValue(&s, "Count", Variant("42"));
    EXPECT_EQ(s.FCount, 42);
    // Null is stored as the neutral value of the kind: 0 for numbers, an empty text, False, or the
    // first enumeration value. Characters and sets refuse it, as the test of failures shows.
    T::SetPropValue(&s, "Count", Null());
    EXPECT_EQ(s.FCount, 0);
    T::SetPropValue(&s, "Ratio", Variant("1.5"));
    EXPECT_EQ(s.FRatio, 1.5);
    T::SetPropValue(&s, "Ratio", Null());
    EXPECT_EQ(s.FRatio, 0);
    T::SetPropValue(&s, "Title", Variant(12));
    EXPECT_EQ(s.FTitle, "12");
    T::SetPropValue(&s, "Title", Null());
    EXPECT_EQ(s.FTitle, "");
    T::SetPropValue(&s, "Enabled", Variant(false));
    EXPECT_FALSE(s.FEnabled);
    // A Boolean property takes the value name as text as well as a Boolean variant.
    T::SetPropValue(&s, "Enabled", Variant("True"));
    EXPECT_TRUE(s.FEnabled);
    T::SetPropValue(&s, "Enabled", Null());
    EXPECT_FALSE(s.FEnabled);
    T::SetPropValue(&s, "Fruit", Variant(2));
    EXPECT_EQ(s.FFruit, frPlum);
    T::SetPropValue(&s, "Fruit", Null());
    EXPECT_EQ(s.FFruit, frApple);
    // Bits 0 and 1 are set, which stand for frApple and frPear.
    T::SetPropValue(&s, "Fruits", Variant(0b011));
    EXPECT_EQ(s.FFruits, (TFruits{frApple, frPear}));
    T::SetPropValue(&s, "Letter", Variant(66));
    EXPECT_EQ(s.FLetter, 'B');
    T::SetPropValue(&s, "Extra", Null());
    EXPECT_TRUE(s.FExtra.IsNull());
    T::SetPropValue(&s, "Extra", Variant(3.5));
    EXPECT_EQ(s.FExtra, Variant(3.5));

    TSample other;
    // The Link of the other object is null and reads as 0, and writing 0 gives a null pointer
    // back.
    T::SetPropValue(&s, "Link", T::GetPropValue(&other, "Link"));
    EXPECT_EQ(s.FLink, nullptr);
    // Object references travel as an integer holding the address. The cast goes through a 64-bit
    // type so that no part of the address is cut off.
    T::SetPropValue(&s, "Link", Variant(static_cast<long long>(reinterpret_cast<std::intptr_t>(&other))));
    EXPECT_EQ(s.FLink, &other);

    // Interfaces: the variant's own interface, counted; Null clears.
    Intf<IBasket> basket = New<TBasket>();
    T::SetPropValue(&s, "Basket", Variant(Supports<IInterface>(basket)));
    EXPECT_EQ(s.FBasket.get(), basket.get());
    EXPECT_EQ(T::GetInterfaceProp(&s, "Basket").get(), Supports<IInterface>(basket).get());
    T::SetPropValue(&s, "Basket", Null());
    EXPECT_FALSE(s.FBasket);
    // A number holds no interface, and unlike Null it is refused rather than taken as a request to
    // clear the property.
    EXPECT_THROW(T::SetPropValue(&s, "Basket", Variant(5)), EVariantError);

    // Writing by index uses the same numbering as the table: 0 is Count and 2 is Title.
    T::SetPropByIndex(&s, 0, Variant(9));
    EXPECT_EQ(s.FCount, 9);
    T::SetPropByIndex(&s, 2, Variant("by index"));
    EXPECT_EQ(s.FTitle, "by index");
}

TEST(QblTypInfo, SetPropValueFailuresChangeNothing) {
    TSample s;
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { T::SetPropValue(&s, "Serial", Variant(1)); }),
              "Tried to set value on a read-only property (Serial)! (QblTypInfo)");
    EXPECT_EQ(MessageOf<EAssertionFailed>([] { T::SetPropValue(nullptr, "Count", Variant(1)); }),
              "Tried to set property value for property Count on an unassigned object! (QblTypInfo)");
    EXPECT_EQ(MessageOf<Exception>([&] { T::SetPropValue(&s, "Nope", Variant(1)); }),
              "Tried to get Prop info. for a Prop that doesn't exist (Nope)");
    EXPECT_EQ(MessageOf<EVariantError>([&] { T::SetPropValue(&s, "Count", Variant("many")); }),
              "Could not convert variant of type (String) into type (Integer)");
    // The variant is converted before anything is stored, so a failed conversion leaves the old
    // value.
    EXPECT_EQ(s.FCount, 5);
    // A null character is the empty text, which is no number.
    EXPECT_EQ(MessageOf<EVariantError>([&] { T::SetPropValue(&s, "Letter", Null()); }),
              "Could not convert variant of type (String) into type (Integer)");
    EXPECT_EQ(s.FLetter, 'A');
    // Null is not read as the empty set; a set property needs a mask.
    EXPECT_THROW(T::SetPropValue(&s, "Fruits", Null()), EVariantError);
    // The ordinals end at 2, and the range is checked before the write, so the field keeps frPear.
    EXPECT_THROW(T::SetPropValue(&s, "Fruit", Variant(7)), ERangeError); // no such value
    EXPECT_EQ(s.FFruit, frPear);
    EXPECT_EQ(MessageOf<Exception>([&] { T::SetPropValue(&s, "Huge", Variant(1)); }),
              "Properties of type Int64 are not yet supported!");
    EXPECT_EQ(s.FHuge, std::int64_t{1} << 40);
    // Index 15 is one past the last property of TSample, although the same index is valid for
    // TDerivedSample.
    EXPECT_EQ(MessageOf<Exception>([&] { T::SetPropByIndex(&s, SampleProps, Variant(1)); }),
              "Tried to get Prop name for Prop no. 15 when 15 properties are available!");
}

TEST(QblTypInfo, InterfacePropertiesAndNames) {
    TSample s;
    // An empty interface is the answer in four cases: the property holds none, is of another kind,
    // does not exist, or the object is null. A caller cannot tell them apart by the result.
    EXPECT_FALSE(T::GetInterfaceProp(&s, "Basket"));
    EXPECT_FALSE(T::GetInterfaceProp(&s, "Count")); // not an interface
    EXPECT_FALSE(T::GetInterfaceProp(&s, "Missing"));
    EXPECT_FALSE(T::GetInterfaceProp(nullptr, "Basket"));
    Intf<IBasket> basket = New<TBasket>();
    // The name comes back empty even for a live interface, so callers cannot count on getting one.
    EXPECT_EQ(T::GetInterfaceName(Supports<IInterface>(basket)), "");
}

TEST(QblTypInfo, EnumerationDescriptions) {
    TStringList list;
    list.Add("kept");
    T::GetEnumDescriptions(TypeInfo<TFruit>(), &list);
    ASSERT_EQ(list.Count(), 4); // appended, not cleared
    EXPECT_EQ(list.Get(1), "frApple");
    EXPECT_EQ(list.Get(2), "frPear");
    EXPECT_EQ(list.Get(3), "frPlum");
    // Names are matched without regard to case, and the result is the ordinal; -1 stands for an
    // unknown name.
    EXPECT_EQ(T::GetValueOfDescription(TypeInfo<TFruit>(), "FRPLUM"), 2);
    EXPECT_EQ(T::GetValueOfDescription(TypeInfo<TFruit>(), "frCherry"), -1);

    // A registered mapping names the values it knows; the others keep their names.
    static const TIdentMapEntry names[] = {{0, "Apple"}, {2, "Plum"}};
    {
        // The registration lasts as long as this object. While it is in force, a name lookup asks
        // the mapping alone, so frPear is not found; after the block ends, the value's own name
        // works again.
        TIntegerConstsRegistrar reg(
            TypeInfo<TFruit>(), [](std::string_view s, std::int64_t& v) { return IdentToInt(s, v, names, 2); },
            [](std::int64_t v, std::string& s) { return IntToIdent(v, s, names, 2); });
        TStringList described;
        T::GetEnumDescriptions(TypeInfo<TFruit>(), &described);
        EXPECT_EQ(described.Text(), "Apple\r\nfrPear\r\nPlum\r\n");
        EXPECT_EQ(T::GetValueOfDescription(TypeInfo<TFruit>(), "plum"), 2);
        EXPECT_EQ(T::GetValueOfDescription(TypeInfo<TFruit>(), "frPear"), -1); // the mapping does not know it
    }
    EXPECT_EQ(T::GetValueOfDescription(TypeInfo<TFruit>(), "frPear"), 1);

    TStringList booleans;
    T::GetEnumDescriptions(BooleanTypeInfo(), &booleans);
    EXPECT_EQ(booleans.CommaText(), "False,True");
    EXPECT_THROW(T::GetEnumDescriptions(nullptr, &booleans), Exception);
    EXPECT_THROW(T::GetEnumDescriptions(TypeInfo<int>(), &booleans), Exception);
    // A null type raises in GetEnumDescriptions, but here it counts as a name that was not found.
    EXPECT_EQ(T::GetValueOfDescription(nullptr, "x"), -1);
}

} // namespace QblTypInfoTests
