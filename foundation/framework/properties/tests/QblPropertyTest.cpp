#include "foundation/framework/properties/impQblDefProperties.h"

#include "foundation/base/objects/QblClasses.h"
#include "platform/rtl/TypInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

using namespace BaseRuntime;
using namespace BaseRuntime::intQblProperty;
using BaseRuntime::impQblDefProperties::PF;
using Rtl::Intf;

namespace {

enum TShade { shLight, shMedium, shDark };
TN_ENUM_TYPEINFO(TShade, "TShade", {"shLight", "shMedium", "shDark"})

// An owner whose properties are described per test; its published properties serve the atRTTI cases.
class TOwner : public Rtl::TInterfacedObject, public IQblPropertyAware, public ISelfAware {
    TN_CLASS(TOwner, Rtl::TInterfacedObject, IQblPropertyAware, ISelfAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    static const Rtl::TPropertyTable& PublishedProperties() {
        static const Rtl::TPropertyTable table =
            Rtl::TPropertyTableBuilder<TOwner>()
                .Property("Count", &TOwner::Count)
                .Property("Title", &TOwner::Title)
                .Property("Shade", &TOwner::Shade)
                .Property("Flag", &TOwner::Flag)
                .Property("Big", &TOwner::Big)
                .Property("When", Rtl::BuiltinTypeInfo(Rtl::btDateTime), &TOwner::When, &TOwner::When)
                .Property("Ratio", &TOwner::Ratio)
                .Property("Size", &TOwner::Size)
                .Property("Port", Rtl::BuiltinTypeInfo(Rtl::btWord), &TOwner::Port, &TOwner::Port)
                .Property("Link", &TOwner::Link)
                .ReadOnly("Fixed", [](TOwner&) { return std::int32_t{7}; })
                .Build();
        return table;
    }

    TQblPropData GetPropData(const std::string& propName) override { return Descriptions[propName]; }
    Rtl::TObject* GetSelf() override { return this; }
    Intf<IQblProperty> GetPropByName(const std::string& propName) override {
        return PF()->CreateProperty(static_cast<IQblPropertyAware*>(this), propName);
    }

    // Method accessors: the getter reports ten times the count, the setter stores a tenth.
    std::int32_t GetTenfold() { return Count * 10; }
    void SetTenfold(std::int32_t value) { Count = value / 10; }

    std::int32_t Count = 0;
    std::string Title;
    TShade Shade = shLight;
    bool Flag = false;
    std::int64_t Big = 0;
    double When = 0;
    double Ratio = 0;
    std::uint32_t Size = 0;
    std::uint16_t Port = 0;
    Intf<Rtl::IInterface> Link;
    std::uint8_t RawShade = 0;
    long double Precise = 0;
    std::map<std::string, TQblPropData> Descriptions;
};

class QblPropertyTest : public ::testing::Test {
protected:
    Intf<IQblPropertyAware> OwnerRef{Rtl::New<TOwner>()};
    TOwner& Owner = static_cast<TOwner&>(*OwnerRef->GetSelf());

    void Describe(const std::string& name, const std::string& kind) {
        Owner.Descriptions[name] = CreatePropData(kind, name, atRTTI, atRTTI, nullptr, nullptr);
    }
    void DescribeField(const std::string& name, const std::string& kind, void* field) {
        Owner.Descriptions[name] = CreatePropData(kind, name, atField, atField, field, field);
    }
    Intf<IQblProperty> Prop(const std::string& name) { return OwnerRef->GetPropByName(name); }
};

TEST_F(QblPropertyTest, ReadingNeedsRttiOrAGetter) {
    Describe("Count", "Integer");
    Owner.Count = 5;
    EXPECT_EQ(Prop("Count")->GetAsString(), "5"); // atRTTI with no getter pointer reads
    Owner.Descriptions["Count"] = CreatePropData("Integer", "Count", atField, atField, nullptr, &Owner.Count);
    try {
        Prop("Count")->GetAsString();
        FAIL();
    } catch (const EQblProperty& e) {
        EXPECT_STREQ(e.what(), "Attempted to get the value of the write only Count property!");
    }
    Prop("Count")->SetAsString("9"); // the field setter still writes
    EXPECT_EQ(Owner.Count, 9);
    Owner.Descriptions["Count"] = CreatePropData("Integer", "Count", atRTTI, atNone, nullptr, nullptr);
    try {
        Prop("Count")->SetAsString("1");
        FAIL();
    } catch (const EQblProperty& e) {
        EXPECT_STREQ(e.what(), "Attempted to set the value of the read only Count property!");
    }
    EXPECT_EQ(Owner.Count, 9);
}

TEST_F(QblPropertyTest, AMethodGetterAndAFieldSetterWorkTogether) {
    Owner.Descriptions["Count"] =
        CreatePropData("Integer", "Count", atMethod, atField,
                       IntegerGetter(TGetInteger::Bind<&TOwner::GetTenfold>(&Owner)), &Owner.Count);
    auto prop = Rtl::Supports<IQblInteger>(Prop("Count"));
    prop->SetValue(4);
    EXPECT_EQ(Owner.Count, 4);
    EXPECT_EQ(prop->GetValue(), 40);
    // A setter method is called on the owner, whatever object it was bound to.
    TOwner* other = Rtl::New<TOwner>();
    Owner.Descriptions["Count"] =
        CreatePropData("Integer", "Count", atField, atMethod, &Owner.Count,
                       IntegerSetter(TSetInteger::Bind<&TOwner::SetTenfold>(other)));
    Prop("Count")->SetAsString("70");
    EXPECT_EQ(Owner.Count, 7);
    EXPECT_EQ(other->Count, 0);
    other->Free();
}

TEST_F(QblPropertyTest, EmptyTextReadsAsZeroForNumbersAndFailsForDates) {
    Owner.Count = 3;
    Owner.Ratio = 2.5;
    Owner.Size = 8;
    Owner.Port = 9;
    Owner.Precise = 1.5L;
    Owner.Title = "x";
    Describe("Count", "Integer");
    Describe("Ratio", "Double");
    Describe("Size", "Cardinal");
    Describe("Port", "Word");
    Describe("Title", "String");
    DescribeField("Precise", "Extended", &Owner.Precise);
    for (const char* name : {"Count", "Ratio", "Size", "Port", "Precise", "Title"}) Prop(name)->SetAsString("");
    EXPECT_EQ(Owner.Count, 0);
    EXPECT_EQ(Owner.Ratio, 0.0);
    EXPECT_EQ(Owner.Size, 0u);
    EXPECT_EQ(Owner.Port, 0);
    EXPECT_EQ(Owner.Precise, 0.0L);
    EXPECT_EQ(Owner.Title, "");
    Describe("When", "TDateTime");
    Owner.When = 100;
    EXPECT_THROW(Prop("When")->SetAsString(""), Rtl::EConvertError);
    EXPECT_EQ(Owner.When, 100);
}

TEST_F(QblPropertyTest, RangeAndConversionErrorsLeaveTheValue) {
    Owner.Port = 5;
    Owner.Size = 6;
    Describe("Port", "Word");
    Describe("Size", "Cardinal");
    struct Case {
        const char* Name;
        const char* Text;
        bool Range;
    };
    for (const Case& c : {Case{"Port", "70000", true}, Case{"Port", "-1", true}, Case{"Size", "-1", true},
                          Case{"Size", "2147483648", false}, Case{"Port", "abc", false}}) {
        SCOPED_TRACE(std::string(c.Name) + "=" + c.Text);
        if (c.Range)
            EXPECT_THROW(Prop(c.Name)->SetAsString(c.Text), Rtl::ERangeError);
        else
            EXPECT_THROW(Prop(c.Name)->SetAsString(c.Text), Rtl::EConvertError);
    }
    EXPECT_EQ(Owner.Port, 5);
    EXPECT_EQ(Owner.Size, 6u);
    Prop("Port")->SetAsString("65535");
    EXPECT_EQ(Owner.Port, 65535);
}

TEST_F(QblPropertyTest, CardinalAboveTheSignedRangeReadsBackUnsigned) {
    Owner.Size = 3000000000u;
    Describe("Size", "Cardinal");
    EXPECT_EQ(Prop("Size")->GetAsString(), "3000000000");
    EXPECT_EQ(Rtl::Supports<IQblCardinal>(Prop("Size"))->GetValue(), 3000000000u);
}

TEST_F(QblPropertyTest, EnumerationsByIdentifier) {
    Describe("Shade", "TEnumeration");
    Owner.Shade = shMedium;
    EXPECT_EQ(Prop("Shade")->GetAsString(), "shMedium");
    Prop("Shade")->SetAsString("shDark");
    EXPECT_EQ(Owner.Shade, shDark);
    Prop("Shade")->SetAsString("shNowhere"); // unknown: unchanged, no error
    EXPECT_EQ(Owner.Shade, shDark);
    // A field of one byte, typed by the published property of the same name; registered names come first.
    Owner.Descriptions["Shade"] = CreatePropData("TEnumeration", "Shade", atField, atField, &Owner.RawShade,
                                                 &Owner.RawShade);
    Rtl::TIntegerConstsRegistrar names(
        Rtl::TypeInfo<TShade>(),
        [](std::string_view ident, std::int64_t& v) {
            if (ident != "pale") return false;
            v = 0;
            return true;
        },
        [](std::int64_t v, std::string& ident) {
            if (v != 0) return false;
            ident = "pale";
            return true;
        });
    EXPECT_EQ(Prop("Shade")->GetAsString(), "pale");
    Prop("Shade")->SetAsString("shDark");
    EXPECT_EQ(Owner.RawShade, 2);
    EXPECT_EQ(Prop("Shade")->GetAsString(), "shDark");
    Prop("Shade")->SetAsString("pale");
    EXPECT_EQ(Owner.RawShade, 0);
    // Without an enumeration property of that name there is no type: empty text, identifiers unknown.
    Owner.Descriptions["Raw"] = CreatePropData("TEnumeration", "Raw", atField, atField, &Owner.RawShade,
                                               &Owner.RawShade);
    EXPECT_EQ(Prop("Raw")->GetAsString(), "");
    Prop("Raw")->SetAsString("shDark");
    EXPECT_EQ(Owner.RawShade, 0);
}

TEST_F(QblPropertyTest, VariantsByKind) {
    Describe("Count", "Integer");
    Describe("Ratio", "Double");
    Owner.Count = 12;
    Owner.Ratio = 0.25;
    EXPECT_EQ(Prop("Count")->GetAsVariant().VarType(), Rtl::varString);
    EXPECT_EQ(Prop("Count")->GetAsVariant().AsString(), "12");
    EXPECT_EQ(Prop("Ratio")->GetAsVariant().VarType(), Rtl::varDouble);
    EXPECT_EQ(Prop("Ratio")->GetAsVariant().AsDouble(), 0.25);
    Prop("Ratio")->SetAsVariant(Rtl::Variant(1.5));
    EXPECT_EQ(Owner.Ratio, 1.5);
    Prop("Count")->SetAsVariant(Rtl::Variant(std::int32_t{33}));
    EXPECT_EQ(Owner.Count, 33);
    EXPECT_EQ(Prop("Ratio")->GetAsString(), "1.5");
}

TEST_F(QblPropertyTest, InterfacesAndDates) {
    Describe("Link", "IInterface");
    Intf<Rtl::IInterface> target(Rtl::New<Rtl::TInterfacedObject>());
    Prop("Link")->SetAsVariant(Rtl::Variant(target));
    EXPECT_EQ(Owner.Link, target);
    EXPECT_EQ(Prop("Link")->GetAsString(), "");
    Prop("Link")->SetAsString("ignored");
    EXPECT_EQ(Prop("Link")->GetAsVariant().AsInterface(), target);
    Rtl::Supports<IQblInterface>(Prop("Link"))->SetValue(nullptr);
    EXPECT_FALSE(Owner.Link);

    Describe("When", "TDateTime");
    Owner.When = Rtl::EncodeDate(2021, 3, 4) + Rtl::EncodeTime(5, 6, 7, 89);
    EXPECT_EQ(Prop("When")->GetAsString(), "03/04/2021 05:06:07.089");
    Prop("When")->SetAsString("12/31/1999 23:59:58.500");
    EXPECT_NEAR(Owner.When, Rtl::EncodeDate(1999, 12, 31) + Rtl::EncodeTime(23, 59, 58, 500), 1e-9);
    Prop("When")->SetAsString("01/02/2003");
    EXPECT_EQ(Owner.When, Rtl::EncodeDate(2003, 1, 2));
    EXPECT_THROW(Prop("When")->SetAsString("2003-01-02"), Rtl::EConvertError);
}

TEST_F(QblPropertyTest, RttiDescriptionsNameTheirKind) {
    struct Case {
        const char* Name;
        const char* Kind;
    };
    for (const Case& c : {Case{"Flag", "TEnumeration"}, Case{"Shade", "TEnumeration"}, Case{"Link", "IInterface"},
                          Case{"Big", "Int64"}, Case{"Count", "Integer"}, Case{"When", "TDateTime"},
                          Case{"Port", "Word"}}) {
        TQblPropData d = CreateRTTIPropData(&Owner, c.Name);
        EXPECT_EQ(d.Kind, c.Kind) << c.Name;
        EXPECT_EQ(d.GetterType, atRTTI);
        EXPECT_EQ(d.SetterType, atRTTI);
    }
    EXPECT_EQ(CreateRTTIPropData(&Owner, "Fixed").SetterType, atNone);
    try {
        CreateRTTIPropData(&Owner, "Nothing");
        FAIL();
    } catch (const EQblProperty& e) {
        EXPECT_STREQ(e.what(), "No RTTI available for property \"Nothing\" on class \"TOwner\".");
    }
    Owner.Descriptions["Big"] = CreateRTTIPropData(&Owner, "Big");
    try {
        Prop("Big");
        FAIL();
    } catch (const EQblProperty& e) {
        EXPECT_STREQ(e.what(), "The property type (Int64) passed to the FindPropType method has not been registered!");
    }
    // A Boolean is an enumeration of one byte.
    Owner.Descriptions["Flag"] = CreateRTTIPropData(&Owner, "Flag");
    Prop("Flag")->SetAsString("True");
    EXPECT_TRUE(Owner.Flag);
    EXPECT_EQ(Prop("Flag")->GetAsString(), "True");
}

TEST_F(QblPropertyTest, FactoryErrorsAndRegistry) {
    Intf<IQblPropertyFactory> f(Rtl::New<TQblPropertyFactory>());
    Intf<Rtl::IInterface> plain(Rtl::New<Rtl::TInterfacedObject>());
    EXPECT_THROW(f->CreateProperty(plain.get(), "Count"), EQblProperty);
    Owner.Descriptions["Count"] = TQblPropData{};
    try {
        f->CreateProperty(OwnerRef.get(), "Count");
        FAIL();
    } catch (const EQblProperty& e) {
        EXPECT_STREQ(e.what(), "Error calling CreateProperty method (for Count property). The information returned "
                               "from the call to the object's GetPropData method was insufficient (PropData.Kind = '')");
    }
    EXPECT_EQ(f->RegisterPropType("Number", &TQblInteger::StaticClass()), 0);
    EXPECT_EQ(f->RegisterPropType("Alpha", &TQblString::StaticClass()), 0); // sorted
    EXPECT_EQ(f->RegisterPropType("NUMBER", &TQblDouble::StaticClass()), 1); // replaced in place
    Describe("Ratio", "number");
    Owner.Ratio = 2;
    EXPECT_TRUE(Rtl::Supports<IQblDouble>(f->CreateProperty(OwnerRef.get(), "Ratio")));
    EXPECT_EQ(f->UnregisterPropType("Unknown"), -1);
    EXPECT_EQ(f->UnregisterPropType("alpha"), 0);
    try {
        f->RegisterPropType("Bad", &Rtl::TInterfacedObject::StaticClass());
        FAIL();
    } catch (const EQblProperty& e) {
        EXPECT_STREQ(e.what(), "Attempted to register a property type (Bad)  with a class (TInterfacedObject) that "
                               "does not implement the IProperty interface!");
    }
    // The base class moves no value itself.
    f->RegisterPropType("Base", &TQblProperty::StaticClass());
    Describe("Title", "Base");
    try {
        f->CreateProperty(OwnerRef.get(), "Title")->GetAsString();
        FAIL();
    } catch (const EQblProperty& e) {
        EXPECT_STREQ(e.what(), "This method must be overridden by a descendant class (e.g. TQblProperty.TransferValue).");
    }
}

TEST_F(QblPropertyTest, TheGlobalFactoryKnowsTheNineKinds) {
    const auto& registry = static_cast<TQblPropertyFactory*>(
                               dynamic_cast<Rtl::TInterfacedObject*>(PF().get()))->Registry();
    EXPECT_EQ(registry.Count(), 9);
    for (const char* kind :
         {"TDateTime", "Integer", "String", "Double", "IInterface", "Cardinal", "Word", "TEnumeration", "Extended"})
        EXPECT_GE(registry.IndexOf(kind), 0) << kind;
}

TEST_F(QblPropertyTest, AFieldOutsideTheOwnerIsRefusedWithAHint) {
    static std::int32_t outside = 0;
    DescribeField("Count", "Integer", &outside);
    EXPECT_THROW(Prop("Count")->GetAsString(), EAccessViolation);
    try {
        Prop("Count")->SetAsString("1");
        FAIL();
    } catch (const EAccessViolation& e) {
        const std::string m = e.Message();
        EXPECT_NE(m.find("\r\n\r\nError happened in call to TQblProperty.TransferValue. Make sure that the property "
                         "owner class' GetPropData method is correctly coded!"),
                  std::string::npos);
    }
    EXPECT_EQ(outside, 0);
}

TEST_F(QblPropertyTest, AccessorsReadAndWriteInOneCall) {
    Owner.Count = 4;
    Owner.Shade = shDark;
    Describe("Count", "Integer");
    TQblPropPropAccess props;
    TRTTIPropAccess rtti;
    EXPECT_EQ(props.GetValue(OwnerRef.get(), "Count").AsString(), "4");
    props.SetValue(OwnerRef.get(), "Count", Rtl::Variant("8"));
    EXPECT_EQ(Owner.Count, 8);
    EXPECT_EQ(rtti.GetValue(OwnerRef.get(), "Count").AsInteger(), 8);
    EXPECT_EQ(rtti.GetValue(OwnerRef.get(), "Shade").AsString(), "shDark");
    rtti.SetValue(OwnerRef.get(), "Shade", Rtl::Variant("shLight"));
    EXPECT_EQ(Owner.Shade, shLight);
    rtti.SetValue(OwnerRef.get(), "Title", Rtl::Variant("t"));
    EXPECT_EQ(Owner.Title, "t");
    EXPECT_THROW(rtti.GetValue(OwnerRef.get(), "Nothing"), Rtl::EPropertyError);

    Intf<Rtl::IInterface> plain(Rtl::New<Rtl::TInterfacedObject>());
    try {
        props.GetValue(plain.get(), "Count");
        FAIL();
    } catch (const Rtl::EPropertyError& e) {
        EXPECT_STREQ(e.what(), "The object passed to TQblPropPropAccess.GetValue did not implement the "
                               "IQblPropertyAware interface (attempt to get value of property Count)!");
    }
    try {
        rtti.GetValue(plain.get(), "Count");
        FAIL();
    } catch (const Rtl::EPropertyError& e) {
        EXPECT_STREQ(e.what(), "The object passed to TRTTIPropAccess.GetValue did not implement the ISelfAware "
                               "interface (in an attempt to get value of property Count)!");
    }
    EXPECT_THROW(props.SetValue(plain.get(), "Count", Rtl::Variant(1)), Rtl::EIntfCastError);
    EXPECT_THROW(rtti.SetValue(plain.get(), "Count", Rtl::Variant(1)), Rtl::EIntfCastError);
}

} // namespace
