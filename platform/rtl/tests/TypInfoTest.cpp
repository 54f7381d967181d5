/*
 * Exercises run-time type descriptors and access to object properties by name. The shapes
 * namespace supplies enumerations, a set, an interface and a small class family whose property
 * tables the tests read. The usual path is to look up a property descriptor by name on an object,
 * then pass both to a typed getter or setter and compare the field behind it. Tests create their
 * own objects, so changed fields do not carry over, while descriptors and tables are shared for
 * the whole run. Identifier mappings are shared too, so the test that registers them must take
 * them off again.
 */
#include "platform/rtl/TypInfo.h"

#include "platform/rtl/Classes.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

using namespace Rtl;

namespace shapes {

enum TShapeKind { skCircle, skSquare, skTriangle };
// Names are matched to ordinals by position, 0 for skCircle up to 2 for skTriangle, so a new
// enumerator needs its name at the same place in this list.
TN_ENUM_TYPEINFO(TShapeKind, "TShapeKind", {"skCircle", "skSquare", "skTriangle"})

enum class TEdge { Top, Left, Bottom, Right };
// The names carry an "e" that the C++ enumerators lack, so reading "eRight" for ordinal 3 proves
// that the text comes from this list and that its order follows the enum.
TN_ENUM_TYPEINFO(TEdge, "TEdge", {"eTop", "eLeft", "eBottom", "eRight"})
using TEdges = Rtl::TSet<TEdge>;
// Gives the set a name of its own; TSet<TShapeKind>, which has no such line, is described as "set
// of TShapeKind" instead.
TN_SET_TYPEINFO(TEdges, "TEdges")

struct IShape : IInterface {
    TN_INTERFACE(IShape, "{0A6A3D61-7C2B-4F2E-9E1D-3B1C8E2F4A10}");
    virtual int Corners() = 0;
};

// IInterface is reached through both TInterfacedObject and IShape, so calls arriving through the
// IShape side are forwarded to the one implementation in TInterfacedObject.
class TSquare : public TInterfacedObject, public IShape {
    TN_CLASS(TSquare, TInterfacedObject, IShape)
    TN_FORWARD_IINTERFACE(TInterfacedObject)
public:
    int Corners() override { return 4; }
};

class TShape : public TPersistent {
    TN_CLASS(TShape, TPersistent)
public:
    static const TPropertyTable& PublishedProperties();

    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }
    double Area() const { return FSize * FSize * 0.5; }

    // The defaults from here on are the values the tests expect on a fresh object. Changing one
    // breaks expectations elsewhere: a Size of 3, for instance, must read as 30 through TBigShape.
    int FSize = 3;
    std::string FName = "shape";
    TShapeKind FKind = skSquare;
    // Ordinals 0 and 3, so the initial mask is 0b1001.
    TEdges FEdges{TEdge::Top, TEdge::Right};
    bool FVisible = true;
    TDateTime FCreated = 45000.25;
    Variant FTag;
    Intf<IShape> FOutline;
    TShape* FNext = nullptr;
    std::int64_t FBig = 1;
    // Currency counts ten-thousandths, so 12345 reads as 1.2345 through the float accessors.
    Currency FPrice = Currency::FromScaled(12345);
    char FMark = 'x';
};

// The table is built on the first call and lives until the program ends, which lets callers keep
// pointers to its entries. Its 14 entries keep the order written here, and tests index into that
// order. Created names its descriptor explicitly so that it is published as TDateTime, with the
// same member pointer for reading and writing. Area has no setter, and OnChange has a type but no
// accessor.
const TPropertyTable& TShape::PublishedProperties() {
    static const TPropertyTable table = TPropertyTableBuilder<TShape>()
                                            .Property("Size", &TShape::Size, &TShape::SetSize)
                                            .Property("Name", &TShape::FName)
                                            .Property("Kind", &TShape::FKind)
                                            .Property("Edges", &TShape::FEdges)
                                            .Property("Visible", &TShape::FVisible)
                                            .Property("Created", BuiltinTypeInfo(btDateTime), &TShape::FCreated,
                                                      &TShape::FCreated)
                                            .ReadOnly("Area", &TShape::Area)
                                            .Property("Tag", &TShape::FTag)
                                            .Property("Outline", &TShape::FOutline)
                                            .Property("Next", &TShape::FNext)
                                            .Property("Big", &TShape::FBig)
                                            .Property("Price", &TShape::FPrice)
                                            .Property("Mark", &TShape::FMark)
                                            .Declared("OnChange", NamedTypeInfo(tkMethod, "TNotifyEvent"))
                                            .Build();
    return table;
}

// Inherits the table, redeclares Size with a lambda pair and adds its own.
class TBigShape : public TShape {
    TN_CLASS(TBigShape, TShape)
public:
    static const TPropertyTable& PublishedProperties() {
        // Size is stored in the inherited field at a tenth of its published value: FSize 3 reads
        // as 30, and writing 70 stores 7. The division is integral, so writing 75 also stores 7
        // and reads back as 70.
        static const TPropertyTable table =
            TPropertyTableBuilder<TBigShape>()
                .Property(
                    "Size", [](const TBigShape& s) { return s.FSize * 10; },
                    [](TBigShape& s, int v) { s.FSize = v / 10; })
                .Property("Factor", &TBigShape::FFactor)
                .Build();
        return table;
    }
    int FFactor = 2;
};

// Publishes nothing of its own: it has its parent's properties.
class TPlainShape : public TBigShape {
    TN_CLASS(TPlainShape, TBigShape)
};

} // namespace shapes

using namespace shapes;

namespace {
using TnTest::MessageOf;
} // namespace

TEST(TypInfo, EnumerationDescriptors) {
    PTypeInfo t = TypeInfo<TShapeKind>();
    ASSERT_NE(t, nullptr);
    // Descriptors are compared by address throughout these tests, which works because repeated
    // requests return the same object.
    EXPECT_EQ(t, TypeInfo<TShapeKind>()); // one descriptor
    EXPECT_EQ(t->Kind, tkEnumeration);
    EXPECT_EQ(t->Name, "TShapeKind");
    EXPECT_EQ(GetTypeData(t)->MinValue, 0);
    EXPECT_EQ(GetTypeData(t)->MaxValue, 2);
    EXPECT_EQ(GetEnumName(t, 1), "skSquare");
    // Ordinals outside 0 to 2 give an empty name rather than an exception.
    EXPECT_EQ(GetEnumName(t, 3), "");
    EXPECT_EQ(GetEnumName(t, -1), "");
    // Names are matched without regard to case, and an unknown name gives -1, which cannot be
    // mistaken for a member since ordinals start at 0.
    EXPECT_EQ(GetEnumValue(t, "SKTRIANGLE"), 2);
    EXPECT_EQ(GetEnumValue(t, "skHexagon"), -1);
    EXPECT_EQ(GetEnumName(TypeInfo<TEdge>(), 3), "eRight");

    PTypeInfo b = TypeInfo<bool>();
    EXPECT_EQ(b, BooleanTypeInfo());
    EXPECT_EQ(b->Name, "Boolean");
    EXPECT_EQ(b->Kind, tkEnumeration);
    EXPECT_EQ(GetEnumName(b, 0), "False");
    EXPECT_EQ(GetEnumName(b, 1), "True");
    EXPECT_EQ(GetEnumValue(b, "true"), 1);

    // A plain integer type has no names, so the number itself serves as text in both directions.
    EXPECT_EQ(GetEnumName(TypeInfo<int>(), 42), "42");
    EXPECT_EQ(GetEnumValue(TypeInfo<int>(), "42"), 42);
}

TEST(TypInfo, BuiltinDescriptors) {
    struct Case {
        PTypeInfo t;
        TTypeKind kind;
        const char* name;
    };
    const Case cases[] = {
        {TypeInfo<int>(), tkInteger, "Integer"},          {TypeInfo<unsigned>(), tkInteger, "Cardinal"},
        {TypeInfo<short>(), tkInteger, "Smallint"},       {TypeInfo<unsigned char>(), tkInteger, "Byte"},
        {TypeInfo<std::int64_t>(), tkInt64, "Int64"},     {TypeInfo<char>(), tkChar, "Char"},
        {TypeInfo<char16_t>(), tkWChar, "WideChar"},      {TypeInfo<double>(), tkFloat, "Double"},
        {TypeInfo<float>(), tkFloat, "Single"},           {TypeInfo<Currency>(), tkFloat, "Currency"},
        {TypeInfo<std::string>(), tkLString, "string"},   {TypeInfo<Variant>(), tkVariant, "Variant"},
        {TypeInfo<Intf<IInterface>>(), tkInterface, "IInterface"},
        {TypeInfo<Intf<IShape>>(), tkInterface, "IShape"},
        {BuiltinTypeInfo(btDateTime), tkFloat, "TDateTime"},
        {TypeInfo<TEdges>(), tkSet, "TEdges"},
        {TypeInfo<TSet<TShapeKind>>(), tkSet, "set of TShapeKind"},
        {TypeInfo<TShape*>(), tkClass, "TShape"},
        {NamedTypeInfo(tkMethod, "TNotifyEvent"), tkMethod, "TNotifyEvent"},
    };
    for (const Case& c : cases) {
        // A fatal check, because the next lines read through the pointer.
        ASSERT_NE(c.t, nullptr) << c.name;
        EXPECT_EQ(c.t->Kind, c.kind) << c.name;
        EXPECT_EQ(c.t->Name, c.name);
    }
    EXPECT_EQ(GetTypeData(TypeInfo<Intf<IShape>>())->Guid, IShape::IID);
    EXPECT_EQ(GetTypeData(TypeInfo<TEdges>())->CompType, TypeInfo<TEdge>());
    EXPECT_EQ(NamedTypeInfo(tkMethod, "TNotifyEvent"), NamedTypeInfo(tkMethod, "TNotifyEvent"));
    // The lower limit of a 16-bit signed integer, showing that the range follows the width of the
    // type.
    EXPECT_EQ(GetTypeData(TypeInfo<short>())->MinValue, -32768);
}

TEST(TypInfo, ClassDescriptorsCountInheritedProperties) {
    PTypeInfo shape = ClassTypeInfo(TShape::StaticClass());
    EXPECT_EQ(shape, TypeInfo<TShape*>());
    EXPECT_EQ(shape->Kind, tkClass);
    EXPECT_EQ(GetTypeData(shape)->ClassType, &TShape::StaticClass());
    // The count includes the read-only Area and the accessorless OnChange.
    EXPECT_EQ(GetTypeData(shape)->PropCount(), 14);
    EXPECT_EQ(GetTypeData(shape)->ParentInfo, ClassTypeInfo(TPersistent::StaticClass()));
    EXPECT_EQ(GetTypeData(ClassTypeInfo(TPersistent::StaticClass()))->PropCount(), 0);

    PTypeInfo big = ClassTypeInfo(TBigShape::StaticClass());
    // The parent's 14 plus Factor; the redeclared Size replaces the inherited entry instead of
    // adding a second one.
    EXPECT_EQ(GetTypeData(big)->PropCount(), 15);
    std::vector<const TPropInfo*> list = GetPropList(big);
    // Must stop the test on failure, since index 14 is read below.
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list[0]->Name, "Size"); // redeclared in place
    EXPECT_EQ(list[1]->Name, "Name");
    EXPECT_EQ(list[14]->Name, "Factor");
    // A type that is not a class yields an empty list, not an error.
    EXPECT_EQ(GetPropList(TypeInfo<int>()).size(), 0u);

    // TPlainShape has no table, so the parent's must be found once and not counted again as
    // additions of its own: 15 entries, the same as TBigShape.
    TPlainShape plain;
    EXPECT_EQ(GetTypeData(ClassTypeInfo(&plain))->PropCount(), 15);
    EXPECT_NE(GetPropInfo(&plain, "factor"), nullptr);
    EXPECT_EQ(GetPropInfo(&plain, "nothing"), nullptr);
    EXPECT_TRUE(IsPublishedProp(&plain, "AREA"));
}

TEST(TypInfo, TypedAccessThroughTheTables) {
    TShape s;
    // Uses a non-fatal check because the fatal gtest macros return without a value and cannot be
    // used in a lambda that returns a pointer.
    auto prop = [&](const char* name) {
        const TPropInfo* p = GetPropInfo(&s, name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    };
    EXPECT_EQ(GetOrdProp(&s, prop("Size")), 3);
    // The later Area check depends on this write: 8 * 8 * 0.5 gives 32, where the default size
    // would give 4.5.
    SetOrdProp(&s, prop("Size"), 8);
    EXPECT_EQ(s.FSize, 8);
    EXPECT_EQ(GetStrProp(&s, prop("Name")), "shape");
    SetStrProp(&s, prop("Name"), "box");
    EXPECT_EQ(s.FName, "box");
    EXPECT_EQ(GetEnumProp(&s, prop("Kind")), "skSquare");
    SetEnumProp(&s, prop("kind"), "skTriangle");
    EXPECT_EQ(s.FKind, skTriangle);
    EXPECT_EQ(GetSetProp(&s, prop("Edges")), "eTop,eRight");
    EXPECT_EQ(GetSetProp(&s, prop("Edges"), true), "[eTop,eRight]");
    // Brackets and blanks around names are accepted, and the given set replaces the old one
    // instead of being merged into it.
    SetSetProp(&s, prop("Edges"), "[ eLeft , eBottom ]");
    EXPECT_EQ(s.FEdges, (TEdges{TEdge::Left, TEdge::Bottom}));
    EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { SetSetProp(&s, prop("Edges"), "eTop,eMiddle"); }),
              "Invalid property element: eMiddle");
    EXPECT_EQ(GetOrdProp(&s, prop("Visible")), 1);
    SetOrdProp(&s, prop("Visible"), 0);
    EXPECT_FALSE(s.FVisible);
    EXPECT_DOUBLE_EQ(GetFloatProp(&s, prop("Created")), 45000.25);
    EXPECT_DOUBLE_EQ(GetFloatProp(&s, prop("Area")), 32);
    EXPECT_DOUBLE_EQ(GetFloatProp(&s, prop("Price")), 1.2345);
    // 2.5 times 10000 gives the scaled value 25000.
    SetFloatProp(&s, prop("Price"), 2.5);
    EXPECT_EQ(s.FPrice.Scaled, 25000);
    SetVariantProp(&s, prop("Tag"), Variant("t"));
    EXPECT_EQ(GetVariantProp(&s, prop("Tag")), Variant("t"));
    EXPECT_EQ(GetInt64Prop(&s, prop("Big")), 1);
    // Bit 40 lies beyond 32 bits, so a setter that narrowed the value would store 0.
    SetInt64Prop(&s, prop("Big"), std::int64_t{1} << 40);
    EXPECT_EQ(s.FBig, std::int64_t{1} << 40);
    EXPECT_EQ(GetOrdProp(&s, prop("Mark")), 'x');

    TShape other;
    SetObjectProp(&s, prop("Next"), &other);
    EXPECT_EQ(s.FNext, &other);
    EXPECT_EQ(GetObjectProp(&s, prop("Next")), &other);
    // Next is declared as TShape*, so an object of the base class must be refused, and the earlier
    // pointer must survive the failed call.
    TPersistent notAShape;
    EXPECT_THROW(SetObjectProp(&s, prop("Next"), &notAShape), EInvalidCast);
    EXPECT_EQ(s.FNext, &other);

    Intf<IShape> sq = New<TSquare>();
    // The property takes a plain IInterface and has to find IShape on the object behind it; the
    // stored pointer is then the same IShape that sq holds.
    SetInterfaceProp(&s, prop("Outline"), Supports<IInterface>(sq));
    EXPECT_EQ(s.FOutline.get(), sq.get());
    EXPECT_EQ(GetInterfaceProp(&s, prop("Outline")).get(), Supports<IInterface>(sq).get());
    // This object offers IInterface but does not implement IShape, so the conversion to the
    // property's interface type fails.
    Intf<IInterface> plain = static_cast<IInterface*>(static_cast<TInterfacedObject*>(New<TInterfacedObject>()));
    EXPECT_THROW(SetInterfaceProp(&s, prop("Outline"), plain), EIntfCastError);
    // Null needs no conversion and clears the field.
    SetInterfaceProp(&s, prop("Outline"), nullptr);
    EXPECT_FALSE(s.FOutline);
}

TEST(TypInfo, TypedAccessRefusesWhatDoesNotFit) {
    TShape s;
    const TPropInfo* area = GetPropInfo(&s, "Area");
    EXPECT_TRUE(area->IsReadOnly());
    EXPECT_FALSE(GetPropInfo(&s, "Size")->IsReadOnly());
    EXPECT_EQ(MessageOf<EPropertyError>([&] { SetFloatProp(&s, area, 1); }), "Property \"Area\" is read-only");
    EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { GetOrdProp(&s, area); }), "Invalid property type: Double");
    EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { GetStrProp(&s, GetPropInfo(&s, "Size")); }),
              "Invalid property type: Integer");
    const TPropInfo* onChange = GetPropInfo(&s, "OnChange");
    ASSERT_NE(onChange, nullptr);
    EXPECT_EQ(onChange->PropType->Kind, tkMethod);
    // OnChange was declared without an accessor, so its descriptor can be found and inspected but
    // its value cannot be read as an ordinal.
    EXPECT_THROW(GetOrdProp(&s, onChange), EPropertyConvertError);
    // A null object and a null descriptor are reported as property errors instead of being
    // dereferenced.
    EXPECT_THROW(GetOrdProp(nullptr, area), EPropertyError);
    EXPECT_THROW(GetOrdProp(&s, nullptr), EPropertyError);

    // Out-of-range enumeration values and set members are refused before the store.
    EXPECT_THROW(SetOrdProp(&s, GetPropInfo(&s, "Kind"), 7), ERangeError);
    EXPECT_THROW(SetOrdProp(&s, GetPropInfo(&s, "Kind"), -1), ERangeError);
    EXPECT_EQ(s.FKind, skSquare);
    // TEdge has four members in bits 0 to 3, so 1 << 4 is the first mask outside the set. The mask
    // 0b1010 below has bits 1 and 3, Left and Right.
    EXPECT_THROW(SetOrdProp(&s, GetPropInfo(&s, "Edges"), 1 << 4), ERangeError);
    SetOrdProp(&s, GetPropInfo(&s, "Edges"), 0b1010);
    EXPECT_EQ(s.FEdges, (TEdges{TEdge::Left, TEdge::Right}));

    // An accessor of one class refuses an object of another.
    TPersistent p;
    EXPECT_THROW(GetOrdProp(&p, GetPropInfo(&s, "Size")), EInvalidCast);
}

TEST(TypInfo, RedeclaredAndInheritedAccessors) {
    TBigShape b;
    EXPECT_EQ(GetOrdProp(&b, GetPropInfo(&b, "Size")), 30);
    SetOrdProp(&b, GetPropInfo(&b, "Size"), 70);
    EXPECT_EQ(b.FSize, 7);
    // The accessor comes from TShape's table but is applied to a derived object, which it must
    // accept.
    SetStrProp(&b, GetPropInfo(&b, "Name"), "big");
    EXPECT_EQ(b.FName, "big");
    EXPECT_EQ(GetOrdProp(&b, GetPropInfo(&b, "Factor")), 2);
}

TEST(TypInfo, IdentifierMappingsPerType) {
    // Static storage lets the lambdas below use the table without capturing it.
    static const TIdentMapEntry colours[] = {{0xFF, "clRed"}, {0xFF00, "clLime"}};
    PTypeInfo colour = NamedTypeInfo(tkInteger, "TColor");
    EXPECT_FALSE(FindIntToIdent(colour));
    {
        // The registration lasts as long as this object; the check after the closing brace relies
        // on its destructor to remove the mapping.
        TIntegerConstsRegistrar reg(
            colour, [](std::string_view s, std::int64_t& v) { return IdentToInt(s, v, colours, 2); },
            [](std::int64_t v, std::string& s) { return IntToIdent(v, s, colours, 2); });
        TIntToIdent toIdent = FindIntToIdent(colour);
        ASSERT_TRUE(toIdent);
        std::string name;
        EXPECT_TRUE(toIdent(0xFF00, name));
        EXPECT_EQ(name, "clLime");
        EXPECT_FALSE(toIdent(1, name));
        std::int64_t v = 0;
        EXPECT_TRUE(FindIdentToInt(colour)("CLRED", v));
        EXPECT_EQ(v, 0xFF);
        // Mappings belong to one descriptor: TColor and Integer share the kind tkInteger, yet
        // Integer gets no mapping from this registration.
        EXPECT_FALSE(FindIntToIdent(TypeInfo<int>()));

        // The latest registration wins until it is removed.
        RegisterIntegerConsts(
            colour, [](std::string_view, std::int64_t&) { return false; },
            [](std::int64_t, std::string& s) {
                s = "other";
                return true;
            });
        EXPECT_TRUE(FindIntToIdent(colour)(0xFF, name));
        EXPECT_EQ(name, "other");
        // Takes off the newest registration, after which the one held by reg answers again, so
        // 0xFF turns from "other" back into "clRed".
        UnregisterIntegerConsts(colour);
        EXPECT_TRUE(FindIntToIdent(colour)(0xFF, name));
        EXPECT_EQ(name, "clRed");
    }
    EXPECT_FALSE(FindIntToIdent(colour));
}

TEST(TypInfo, SetsAsBitMasks) {
    // A member occupies the bit of its ordinal: Top is bit 0 and Bottom bit 2, giving 0b0101.
    TEdges e{TEdge::Top, TEdge::Bottom};
    EXPECT_EQ(e.Bits(), 0b0101u);
    EXPECT_TRUE(e.Contains(TEdge::Bottom));
    EXPECT_FALSE(e.Contains(TEdge::Left));
    // Both calls change e itself and can be chained: clearing bit 0 and setting bit 3 turns 0b0101
    // into 0b1100.
    e.Exclude(TEdge::Top).Include(TEdge::Right);
    EXPECT_EQ(e.Bits(), 0b1100u);
    // The operators +, - and * are union, difference and intersection, and they leave e at 0b1100.
    // In the last one, 0b1100 and 0b1010 share just bit 3.
    EXPECT_EQ((e + TEdges{TEdge::Top}).Bits(), 0b1101u);
    EXPECT_EQ((e - TEdges{TEdge::Right}).Bits(), 0b0100u);
    EXPECT_EQ((e * TEdges{TEdge::Right, TEdge::Left}).Bits(), 0b1000u);
    EXPECT_TRUE(TEdges().Empty());
    EXPECT_EQ(SetToString(TypeInfo<TEdges>(), 0), "");
    EXPECT_EQ(SetToString(TypeInfo<TEdges>(), 0, true), "[]");
    EXPECT_EQ(StringToSet(TypeInfo<TEdges>(), "[]"), 0u);
    // Neither case nor the order of names matters: bits 3 and 0 give 0b1001.
    EXPECT_EQ(StringToSet(TypeInfo<TEdges>(), "eright,ETOP"), 0b1001u);
}
