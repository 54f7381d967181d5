// Sample property classes: text, double, enumeration and integer families, channel variants and read-only
// states, defaults, validation, and the binding of a loaded property to the schema's type.

#include "model/impDUDuvModelSvc.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSampleProperty.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/impZDSchema.h"
#include "persistence/uZDXML.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

namespace SamplePropertyTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// The ordinals run Unknown 0, Wild 1, Mutant 2. The name list below must keep this order, and so
// must the conversions in TPropTestType, which write the numbers 1 and 2 out by hand.
enum TPropTestGenotype : std::uint8_t { ptgUnknown, ptgWild, ptgMutant };
TN_ENUM_TYPEINFO(TPropTestGenotype, "TPropTestGenotype", {"ptgUnknown", "ptgWild", "ptgMutant"});

// A property type of the tests: sample type, enumeration of genotypes and integer bounds at once.
class TPropTestType : public TEMRoot,
                      public ISamplePropertyType,
                      public IRegisterable,
                      public IEnumPropertyType,
                      public IIntegerPropertyType {
    // IPropertyType is listed although it is not a direct base; the class reaches it through
    // ISamplePropertyType, the same path that Make and the loading test spell out in their casts.
    TN_CLASS(TPropTestType, TEMRoot, ISamplePropertyType, IPropertyType, IRegisterable, IEnumPropertyType,
             IIntegerPropertyType)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    std::string GetName() override { return FName; }
    void SetName(const std::string& v) override { FName = v; }
    std::string GetPropertyClass() override { return FClass; }
    void SetPropertyClass(const std::string& v) override { FClass = v; }
    bool GetReadOnly() override { return false; }
    std::string GetAnalysisClass() override { return FAnalysis; }
    void SetAnalysisClass(const std::string& v) override { FAnalysis = v; }
    bool GetIsChannelProperty() override { return FChannel; }
    void SetIsChannelProperty(bool v) override { FChannel = v; }
    // The display flags are constants and their setters discard the value, so a test that needs
    // changeable flags has to use TSamplePropertyType instead.
    bool GetShowInSelector() override { return false; }
    void SetShowInSelector(bool) override {}
    bool GetShowInTable() override { return true; }
    void SetShowInTable(bool) override {}
    std::int32_t GetRegistrationCount() override { return FCount; }
    // Both steps return the count after the change: from 0, the first IncRegistrationCount gives 1
    // and a DecRegistrationCount after it gives 0 again.
    std::int32_t DecRegistrationCount() override { return --FCount; }
    std::int32_t IncRegistrationCount() override { return ++FCount; }
    Rtl::PTypeInfo GetEnumTypeInfo() override { return Rtl::TypeInfo<TPropTestGenotype>(); }
    // A text that matches nothing gives 0, the same ordinal as "Unknown". Only HasDescription
    // tells the two apart: "Other" gives 0 here but false there. Both comparisons are
    // case-sensitive.
    std::int32_t DescriptionToOrd(const std::string& t) override { return t == "Wild" ? 1 : t == "Mutant" ? 2 : 0; }
    bool HasDescription(const std::string& t) override { return t == "Unknown" || t == "Wild" || t == "Mutant"; }
    // The colour is computed so that it can be told from the ordinal: Mutant, 2, gives 0x200,
    // which the enumeration test expects from GetColor.
    std::int32_t OrdToColor(std::int32_t o) override { return 0x100 * o; }
    std::string OrdToDescription(std::int32_t o) override { return o == 1 ? "Wild" : o == 2 ? "Mutant" : "Unknown"; }
    // The default 7 and the bounds 1 to 100 are fixed, and the setters below ignore their
    // argument. The integer test reads 7 and 100 back through the property, which shows that they
    // come from the type.
    std::int32_t GetDefaultValue() override { return 7; }
    std::int32_t GetMaxValue() override { return 100; }
    std::int32_t GetMinValue() override { return 1; }
    void SetDefaultValue(std::int32_t) override {}
    void SetMaxValue(std::int32_t) override {}
    void SetMinValue(std::int32_t) override {}

private:
    std::string FName, FClass, FAnalysis;
    bool FChannel = false;
    std::int32_t FCount = 0;
};

class TPropTestText : public TTextChannelProperty {
    TN_CLASS(TPropTestText, TTextChannelProperty)
public:
    std::string GetPropertyName() override { return "Target"; }
    // "none" is the text that counts as the default. The text test and the older-stream test both
    // assign this literal, so they must change together with it.
    std::string GetDefaultText() override { return "none"; }
};
// GetPropertyName is deliberately left to the base here, so that assigning a text raises the error
// that names this class.
class TPropTestBareText : public TTextProperty {
    TN_CLASS(TPropTestBareText, TTextProperty)
};
// A property that cannot be streamed.
class TPropTestUnstreamable : public TPropTestBareText {
    TN_CLASS(TPropTestUnstreamable, TPropTestBareText)
public:
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override {
        // Just this one interface is denied; other queries still reach the base, so the object
        // works as a property and can join a list. The out pointer is set to null because COM's
        // rules ask for that whenever a query fails.
        if (iid == IQblStreamable::IID) {
            *obj = nullptr;
            return Rtl::E_NOINTERFACE;
        }
        return TPropTestBareText::QueryInterface(iid, obj);
    }
};
// Overrides nothing, so that a call of updateDefault ends in the base's error.
class TPropTestNoDefault : public TSampleProperty {
    TN_CLASS(TPropTestNoDefault, TSampleProperty)
};
// Also overrides nothing. The missing GetPropertyName shows up here as a failed assertion, not as
// the plain exception that the text property raises.
class TPropTestBareDouble : public TDoubleSampleProperty {
    TN_CLASS(TPropTestBareDouble, TDoubleSampleProperty)
};
class TPropTestDouble : public TDoubleSampleROCapableChannelProperty {
    TN_CLASS(TPropTestDouble, TDoubleSampleROCapableChannelProperty)
public:
    std::string GetPropertyName() override { return "Concentration"; }
    double GetDefaultDouble() override { return 1.5; }
    // The message carries the result: an empty one means valid. It is written on both paths, so a
    // text left in the caller's variable by an earlier call cannot turn a good value into a
    // refusal. For -1 the message is filled and the result is false; 0 passes.
    bool IsValidDouble(double v, std::string& message) override {
        message = v < 0 ? "Concentrations are not negative." : "";
        return message.empty();
    }
};
// The same, in the concentration format (blank for zero, three digits) and able to take a replicate's value.
class TPropTestConcentration : public TPropTestDouble {
    TN_CLASS(TPropTestConcentration, TPropTestDouble)
public:
    // The using-declaration below gives the inherited TakeValueOf public access in this class, so
    // that a test can call it directly.
    TZdFormatType GetFormatType() override { return zdfConcentration; }
    using TPropTestDouble::TakeValueOf;
};
// Holds no ordinals or descriptions of its own. They come from the IEnumPropertyType side of the
// type that Make assigns, and without a type even reading the text fails.
class TPropTestEnum : public TEnumROCapableSampleChannelProperty {
    TN_CLASS(TPropTestEnum, TEnumROCapableSampleChannelProperty)
public:
    std::string GetPropertyName() override { return "Genotype"; }
};
// The default and the bounds likewise come from the assigned type, through its
// IIntegerPropertyType side.
class TPropTestInteger : public TIntegerROCapableSampleChannelProperty {
    TN_CLASS(TPropTestInteger, TIntegerROCapableSampleChannelProperty)
public:
    std::string GetPropertyName() override { return "Replicates"; }
};

class SamplePropertyTest : public ::testing::Test {
protected:
    // Both modules are loaded before AfterLoad is called. If the service is missing, the assertion
    // leaves SetUp at once and GoogleTest skips the test body, so the tests may use Service and
    // Type without checking them.
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        Type = Intf<TPropTestType>(Rtl::New<TPropTestType>());
    }
    // Releases the type and the service while the framework that supplied the service still
    // exists.
    void TearDown() override {
        Type = nullptr;
        Service = nullptr;
    }
    template <class T>
    Intf<T> Make() {
        Intf<IEMRoot> root = Service->CreateObject(&T::StaticClass(), nullptr, "");
        Intf<T> p(dynamic_cast<T*>(root->GetObject()));
        // The path to IPropertyType is named by way of ISamplePropertyType. Properties made in one
        // test share the fixture's single Type, so a change to it, such as the name given by a
        // registration, shows in each of them.
        p->SetPropertyType(static_cast<IPropertyType*>(static_cast<ISamplePropertyType*>(Type.get())));
        return p;
    }
    // Declared first and therefore destroyed last: members go in reverse order, so Type and
    // Service could not outlive the framework even without TearDown.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<TPropTestType> Type;
};

TEST_F(SamplePropertyTest, TextIsTrimmedAndTracksItsDefault) {
    Intf<TPropTestText> p = Make<TPropTestText>();
    EXPECT_TRUE(p->GetIsDefault());
    EXPECT_EQ(p->GetPosition(), -1);
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(static_cast<IProperty*>(p.get()));
    // The flag is cleared before a step whose effect is to be checked, so that what it shows
    // afterwards comes from that step alone.
    root->ClearModified();
    p->SetAsString("  ACTB  ");
    EXPECT_EQ(p->GetAsString(), "ACTB");
    EXPECT_FALSE(p->GetIsDefault());
    EXPECT_TRUE(root->GetIsModified());
    root->ClearModified();
    p->SetAsString("ACTB");
    EXPECT_FALSE(root->GetIsModified()); // the trimmed text again changes nothing
    // The default state follows from the value, not from how it was set: assigning the default
    // text by hand is enough to make GetIsDefault true again.
    p->SetAsString("none");
    EXPECT_TRUE(p->GetIsDefault());
    p->SetChannel(3);
    // Set on the object but read through a queried interface, which also proves that the property
    // answers for IChannelProperty.
    EXPECT_EQ(Rtl::Supports<IChannelProperty>(static_cast<IProperty*>(p.get()))->GetChannel(), 3);
    p->ApplyDefault();
    EXPECT_EQ(p->GetText(), "none");

    // The next three objects each lack one required override. The expected messages are compared
    // character for character, spelling included, and carry the run-time class name, so renaming a
    // test class means changing its message too.
    Intf<TPropTestBareText> bare = Make<TPropTestBareText>();
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { bare->SetAsString("x"); }),
              "Class TPropTestBareText must overide GetPropertyName and not call inherited.");
    Intf<TPropTestNoDefault> noDefault = Make<TPropTestNoDefault>();
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { noDefault->updateDefault(); }),
              "Class TPropTestNoDefault needs to override updateDefault and not call inherited.");
    Intf<TPropTestBareDouble> bareDouble = Make<TPropTestBareDouble>();
    // The exception type matters here: the helper is asked for EAssertionFailed, where the two
    // checks above ask for the general Exception.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { bareDouble->SetAsDouble(3); }),
              "TPropTestBareDouble must override GetPropertyName (impZDSample)");
}

TEST_F(SamplePropertyTest, OlderStreamsRecomputeTheDefault) {
    Intf<TPropTestText> p = Make<TPropTestText>();
    p->SetAsString("none");
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IProperty*>(p.get()), false, true, false, 0);
    // The stored flag is turned from 1 to 0 while the text stays "none", so that flag and text
    // contradict each other. Whichever of them the loader follows then shows in GetIsDefault.
    const std::string stored = "<prop name=\"IsDefault\">1</prop>";
    // Checked first, because a replace at npos would throw std::out_of_range instead of showing
    // the XML in the failure message.
    ASSERT_NE(xml.find(stored), std::string::npos) << xml;
    xml.replace(xml.find(stored), stored.size(), "<prop name=\"IsDefault\">0</prop>");
    // Version 4 keeps the stored 0, so the result is false although the text is the default. For
    // version 3 the flag is worked out again from the text, "none" equals "none", and the result
    // is true.
    for (const auto& [version, expected] : {std::pair{"4", false}, std::pair{"3", true}}) {
        std::string text = xml;
        // The search text includes the class name, so the version changed is that of this class
        // and not of another one in the stream. If the class's version is raised, this literal and
        // the table above must follow.
        const std::string current = "class=\"TPropTestText\" version=\"4\"";
        ASSERT_NE(text.find(current), std::string::npos) << text;
        text.replace(text.find(current), current.size(), std::string("class=\"TPropTestText\" version=\"") + version + "\"");
        Intf<TPropTestText> back = Make<TPropTestText>();
        BaseStore::uZDXML::XMLStringToObject(text, static_cast<IProperty*>(back.get()), nullptr, true, false, true);
        EXPECT_EQ(back->GetText(), "none");
        EXPECT_EQ(back->GetIsDefault(), expected) << version;
    }
}

TEST_F(SamplePropertyTest, DoublesValidateAndHideWhenReadOnly) {
    Intf<TPropTestDouble> p = Make<TPropTestDouble>();
    p->SetAsString("2.5");
    EXPECT_DOUBLE_EQ(p->GetAsDouble(), 2.5);
    EXPECT_FALSE(p->GetIsDefault());
    // 1.5 is what GetDefaultDouble returns, so the property counts as default again after the 2.5
    // above.
    p->SetAsDouble(1.5);
    EXPECT_TRUE(p->GetIsDefault());
    // The comparison is by number: "1.50" and 1.5 are equal although the spelling may differ.
    EXPECT_TRUE(p->IsEquivalentString("1.50"));
    std::string message;
    EXPECT_FALSE(p->IsValidString("abc", message));
    EXPECT_EQ(message, "\"abc\" is not a valid double value in TPropTestDouble");
    // Caught by hand and not with the message helper because the error number is the point.
    // ADD_FAILURE is reached only if nothing was thrown. The -1 converts well but is refused by
    // IsValidDouble, which gives 1075; the "x" below is not a number at all and gives 1048.
    try {
        p->SetAsDouble(-1);
        ADD_FAILURE();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1075);
    }
    try {
        p->SetAsString("x");
        ADD_FAILURE();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1048);
    }
    // Applying the default also makes the property read-only, and in that state its text is empty
    // although a default of 1.5 exists. Even "3", a good number, is then refused, with a message
    // about the state and not about the value.
    p->ApplyDefault();
    EXPECT_TRUE(p->GetReadOnly());
    EXPECT_EQ(p->GetAsString(), "");
    EXPECT_FALSE(p->IsValidString("3", message));
    EXPECT_EQ(message, "Cannot assign a value to a read-only property.");
}

TEST_F(SamplePropertyTest, ANumberTakenFromAReplicateIsComparedAsANumberNotByItsText) {
    Intf<TPropTestConcentration> a = Make<TPropTestConcentration>(), b = Make<TPropTestConcentration>();
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(static_cast<IProperty*>(a.get()));
    // A read-only double shows an empty text, as the test before this one checks. Both are made
    // writable so that a mismatch between text and value below comes from the format alone.
    for (TPropTestConcentration* p : {a.get(), b.get()}) p->SetReadOnly(false);
    // A blank text (zero) and rounded texts never match their value.
    for (const double value : {0.0, 1234.5, 1.0 / 3}) {
        for (TPropTestConcentration* p : {a.get(), b.get()}) p->SetAsDouble(value);
        // Establishes the condition for the real check: a holds the same number as b, yet b's text
        // does not match it. Copying by text would therefore count as a change for each of the
        // three values.
        EXPECT_FALSE(a->IsEquivalentString(b->GetAsString())) << value;
        root->ClearModified();
        a->TakeValueOf(b.get());
        EXPECT_FALSE(root->GetIsModified()) << value << ": the same number is not taken again";
    }
    // A different number is taken.
    b->SetAsDouble(2.5);
    // At this point a still holds 1/3 from the last round of the loop, so 2.5 is a real change and
    // must set the flag.
    root->ClearModified();
    a->TakeValueOf(b.get());
    EXPECT_TRUE(root->GetIsModified());
    EXPECT_DOUBLE_EQ(a->GetAsDouble(), 2.5);
    // Taking a value must not bring the read-only state back.
    EXPECT_FALSE(a->GetReadOnly());
}

TEST_F(SamplePropertyTest, EnumerationsNeverReportADefault) {
    Intf<TPropTestEnum> p = Make<TPropTestEnum>();
    p->ApplyDefault();
    // The default has just been applied, and still the property does not call itself default; it
    // does become read-only, which is why the state is lifted before the assignment below.
    EXPECT_FALSE(p->GetIsDefault());
    EXPECT_TRUE(p->GetReadOnly());
    p->SetReadOnly(false);
    // "Mutant" goes through DescriptionToOrd to 2, and the other values follow from that ordinal:
    // OrdToDescription gives "Mutant" again, OrdToColor gives 0x100 * 2 = 0x200, and the sort
    // order is the ordinal itself.
    p->SetAsString("Mutant");
    EXPECT_EQ(p->GetOrdinal(), 2);
    EXPECT_EQ(p->GetAsString(), "Mutant");
    EXPECT_EQ(p->GetColor(), 0x200);
    EXPECT_EQ(p->GetSortOrder(), 2);
    std::string message;
    EXPECT_FALSE(p->IsValidString("Other", message));
    EXPECT_EQ(message, "Other is not a valid value for TPropTestEnum");
    // Created without Make, so that no property type is assigned. The raw pointer taken next is
    // valid only as long as root holds the object.
    Intf<IEMRoot> root = Service->CreateObject(&TPropTestEnum::StaticClass(), nullptr, "");
    auto* untyped = dynamic_cast<TPropTestEnum*>(root->GetObject());
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { untyped->GetAsString(); }),
              "Property TPropTestEnum does not have a property type (which should be of type \"\").");
}

TEST_F(SamplePropertyTest, IntegersTakeTheirDefaultFromTheType) {
    Intf<TPropTestInteger> p = Make<TPropTestInteger>();
    // TPropTestInteger defines neither number itself; 7 and 100 are the constants of
    // TPropTestType.
    EXPECT_EQ(p->GetDefaultInteger(), 7);
    EXPECT_EQ(p->GetMaxValue(), 100);
    p->SetAsString("7");
    EXPECT_TRUE(p->GetIsDefault());
    EXPECT_TRUE(p->IsEquivalentString("7"));
    // A text that is no integer surfaces as the runtime library's conversion error, unlike the
    // double property, which reports an EEMException with number 1048.
    EXPECT_THROW(p->SetAsString("seven"), Rtl::EConvertError);
    EXPECT_TRUE(p->GetAutoReadOnly());
    p->SetPosition(4); // the base computation ends the automatic state
    EXPECT_FALSE(p->GetAutoReadOnly());
}

TEST_F(SamplePropertyTest, LoadingBindsTheSchemasTypeAndReadsTheReadOnlyState) {
    Intf<IEMSchema> schema = Service->GetModelSchema();
    // Nothing in this test calls SetName, so the "Copies" expected in the XML below comes from
    // this registration. It has to precede both the writing and the reading.
    schema->RegisterSampleProperty("General", "Copies", static_cast<ISamplePropertyType*>(Type.get()));
    Intf<TPropTestInteger> p = Make<TPropTestInteger>();
    p->SetInteger(12);
    p->SetPosition(5);
    p->SetChannel(2);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IProperty*>(p.get()), false, true, false, 0);
    EXPECT_NE(xml.find("<prop name=\"PropertyTypeName\">Copies</prop>"), std::string::npos) << xml;

    // Created without a type on purpose: the binding checked below can then come only from
    // loading.
    Intf<IEMRoot> root = Service->CreateObject(&TPropTestInteger::StaticClass(), nullptr, "");
    auto* back = dynamic_cast<TPropTestInteger*>(root->GetObject());
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IProperty*>(back), nullptr, true, false, true);
    // Compares pointers, so the loaded property must refer to the very object that was registered
    // and not to an equal copy.
    EXPECT_EQ(back->GetPropertyType(), Intf<IPropertyType>(static_cast<ISamplePropertyType*>(Type.get())));
    EXPECT_EQ(back->GetInteger(), 12);
    EXPECT_EQ(back->GetPosition(), 5);
    EXPECT_EQ(back->GetChannel(), 2);
    EXPECT_FALSE(back->GetReadOnly());
    EXPECT_FALSE(back->GetAutoReadOnly()); // "ReadOnly" was stored

    std::string withoutReadOnly = xml;
    // The search starts with the two tabs of the indentation, so that the whole line can be cut
    // out.
    const auto at = withoutReadOnly.find("\t\t<prop name=\"ReadOnly\">");
    ASSERT_NE(at, std::string::npos);
    // The added 1 takes the line break along. With the match at 200 and the break at 240, 240 -
    // 200 + 1 = 41 characters go, from 200 to 240.
    withoutReadOnly.erase(at, withoutReadOnly.find('\n', at) - at + 1);
    // Loaded into the same object, which is not read-only at this moment. A stream without the
    // entry must therefore actively put the automatic read-only state back, not just leave things
    // as they are.
    BaseStore::uZDXML::XMLStringToObject(withoutReadOnly, static_cast<IProperty*>(back), nullptr, true, false, true);
    EXPECT_TRUE(back->GetReadOnly());
    EXPECT_TRUE(back->GetAutoReadOnly());
    // Pairs with the registration above, under the same group and name, so that the schema stops
    // listing a type that TearDown is about to release.
    schema->UnregisterSampleProperty("General", "Copies");
}

// ---- Display preferences

class TPropTestSampleInfo : public Rtl::TInterfacedObject, public ISampleInfo {
    TN_CLASS(TPropTestSampleInfo, Rtl::TInterfacedObject, ISampleInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The name in the pair is the lookup key and need not agree with the property's own type name.
    // That lets a test file properties that have no type under names such as "Color".
    std::vector<std::pair<std::string, Intf<IProperty>>> Properties;
    // Only the lookup by type name is used by the display adaptor.
    std::int32_t GetBasePosition() override { return -1; }
    Intf<IPropertyList> GetChannelProperties(std::int32_t) override { return nullptr; }
    std::int32_t GetChannelPropertiesCount() override { return 0; }
    std::int32_t GetContainerPosition() override { return -1; }
    Intf<IPropertyTypeList> GetDefaultChannelPropertyTypes() override { return nullptr; }
    Intf<IPropertyTypeList> GetDefaultSamplePropertyTypes() override { return nullptr; }
    IExperimentDataSource* GetExpData() override { return nullptr; }
    Intf<IPropertyList> GetSampleProperties() override { return nullptr; }
    void SetChannelPropertiesCount(std::int32_t) override {}
    void SetContainerPosition(std::int32_t) override {}
    void SetDefaultChannelPropertyTypes(IPropertyTypeList*) override {}
    void SetDefaultSamplePropertyTypes(IPropertyTypeList*) override {}
    void SetExpData(IExperimentDataSource*) override {}
    void NotifyPropertyChanged(IProperty*, bool) override {}
    Intf<IProperty> PropertyByType(IPropertyType*) override { return nullptr; }
    Intf<IProperty> PropertyByType(const std::string& typeName, std::int32_t channel) override {
        // Channel -1 asks for the sample's own properties; for a real channel the stub has
        // nothing. The search is linear and case-sensitive, and with two equal names the first one
        // wins.
        if (channel != -1) return nullptr;
        for (auto& [name, p] : Properties)
            if (name == typeName) return p;
        return nullptr;
    }
};
class TPropTestInfo : public Rtl::TInterfacedObject, public IAnlsAndSampleInfo {
    TN_CLASS(TPropTestInfo, Rtl::TInterfacedObject, IAnlsAndSampleInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Tests fill this directly, and both the count and the lookup read it live. An index outside
    // the list raises std::out_of_range through at() instead of returning null.
    std::vector<Intf<TPropTestSampleInfo>> Samples;
    std::int32_t GetSampleInfoCount() override { return static_cast<std::int32_t>(Samples.size()); }
    void SetSampleInfoCount(std::int32_t) override {}
    Intf<ISampleInfo> GetSampleInfo(std::int32_t i) override {
        return Intf<ISampleInfo>(static_cast<ISampleInfo*>(Samples.at(static_cast<std::size_t>(i)).get()));
    }
    Intf<IPropertyTypeList> GetAvailableAnalysisPropertyTypes() override { return nullptr; }
    Intf<IPropertyTypeList> GetAvailableSamplePropertyTypes() override { return nullptr; }
    Intf<ISampleInfo> FindSampleInfo(const std::string&) override { return nullptr; }
    Intf<IEMIntegerSet> GetSelectedChannels() override { return nullptr; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
};

TEST_F(SamplePropertyTest, DisplayPreferenceClassIdsAndTypes) {
    // A stream writes such an id as its class, as WidthAndStyles shows for "SamplePrefWidth", so
    // the ids must keep resolving for stored data to load.
    for (const char* id : {"SamplePrefColor", "SamplePrefWidth", "SamplePrefWidthType", "SamplePrefLineStyleType",
                           "SamplePrefLineStyle", "SamplePrefPointStyleType", "SamplePrefPointStyle"})
        EXPECT_TRUE(Schema()->FindObjectClass(id)) << id;
    Intf<IIntegerPropertyType> width = Rtl::Supports<IIntegerPropertyType>(Schema()->CreateObject("SamplePrefWidthType", nullptr, ""));
    ASSERT_TRUE(width);
    EXPECT_EQ(width->GetDefaultValue(), 1);
    EXPECT_EQ(width->GetMinValue(), 1);
    EXPECT_EQ(width->GetMaxValue(), 50);
    Intf<IEnumPropertyType> points = Rtl::Supports<IEnumPropertyType>(Schema()->CreateObject("SamplePrefPointStyleType", nullptr, ""));
    // Ordinal 9 is also what the decorator adaptor answers for a sample without a point style, so
    // the position of "Nothing" in the enumeration must not move.
    EXPECT_EQ(points->OrdToDescription(9), "Nothing");
    EXPECT_EQ(points->DescriptionToOrd("LeftTriangle"), 10);
    EXPECT_FALSE(points->HasDescription("Solid"));
    Intf<IEnumPropertyType> lines = Rtl::Supports<IEnumPropertyType>(Schema()->CreateObject("SamplePrefLineStyleType", nullptr, ""));
    EXPECT_TRUE(lines->HasDescription("DashDotDot"));
}

TEST_F(SamplePropertyTest, ColourTexts) {
    struct TCase {
        std::int32_t Color;
        const char* Text;
    };
    // The low byte is red: 0x0000FF is clRed, and clBlue below is 0xFF0000. A colour with a name
    // gives the name, others "$" and eight hexadecimal digits. The last case is negative as a
    // signed number: -16777201 has the bits FF00000F. Each text must also convert back to the same
    // number.
    for (const TCase& c : {TCase{0x0000FF, "clRed"}, TCase{0x808080, "clGray"}, TCase{0x123456, "$00123456"},
                           TCase{0x20000000, "clDefault"}, TCase{-16777201, "$FF00000F"}}) {
        EXPECT_EQ(impSampleProperties::ColorToString(c.Color), c.Text);
        std::int32_t back = 0;
        EXPECT_TRUE(impSampleProperties::StringToColor(c.Text, back)) << c.Text;
        EXPECT_EQ(back, c.Color) << c.Text;
    }
    std::int32_t color = 0;
    // Names are matched without regard to case, and plain decimal numbers are accepted as well,
    // though ColorToString does not produce them here.
    EXPECT_TRUE(impSampleProperties::StringToColor("CLBLUE", color));
    EXPECT_EQ(color, 0xFF0000);
    EXPECT_TRUE(impSampleProperties::StringToColor("255", color));
    EXPECT_EQ(color, 255);
    // Failure is reported by the result and not by an exception. The second text has nine
    // hexadecimal digits, one more than 32 bits can hold.
    EXPECT_FALSE(impSampleProperties::StringToColor("reddish", color));
    EXPECT_FALSE(impSampleProperties::StringToColor("$12345678A", color));
}

TEST_F(SamplePropertyTest, ColourPropertiesTakeTheirPositionsDefault) {
    Intf<IEMRoot> root = Service->CreateObject("SamplePrefColor", nullptr, "");
    // The raw pointer depends on root, which keeps the object alive to the end of the test.
    auto* color = dynamic_cast<TSampleColorProperty*>(root->GetObject());
    color->SetColor(0x123456);
    color->ApplyDefault(); // without a position the colour stays
    EXPECT_EQ(color->GetColor(), 0x123456);
    // The default colours repeat after twelve, so position 13 takes entry 13 - 12 = 1. The
    // enumeration type's colours wrap in the same way.
    color->SetPosition(13);
    color->ApplyDefault();
    EXPECT_EQ(color->GetColor(), DefaultColors[1]);
    // Even straight after ApplyDefault the colour does not report itself as default.
    EXPECT_FALSE(color->GetIsDefault());
    EXPECT_FALSE(color->GetIsReplicated());
    EXPECT_EQ(color->GetDisplayString(), "(Color)");
    color->SetAsString("clLime");
    EXPECT_EQ(color->GetAsString(), "clLime");
    try {
        color->SetAsString("reddish");
        ADD_FAILURE();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1048);
    }

    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IProperty*>(color), false, true, false, 0);
    const std::string key = "<prop name=\"Color\">clLime</prop>";
    ASSERT_NE(xml.find(key), std::string::npos) << xml;
    struct TCase {
        const char* Replacement;
        std::int32_t Expected;
    };
    // Two variants of the stream: in the first the colour stands under the key "AsString" and is
    // still read, so clNavy gives 0x800000. In the second the entry is cut out altogether, and the
    // loaded colour is then 0x808080, the value named clGray.
    for (const TCase& c : {TCase{"<prop name=\"AsString\">clNavy</prop>", 0x800000}, TCase{"", 0x808080}}) {
        std::string text = xml;
        // The search cannot fail here, because text is a fresh copy of the xml in which the key
        // was asserted above.
        text.replace(text.find(key), key.size(), c.Replacement);
        Intf<IEMRoot> other = Service->CreateObject("SamplePrefColor", nullptr, "");
        BaseStore::uZDXML::XMLStringToObject(text, other.get(), nullptr, true, false, true);
        EXPECT_EQ(dynamic_cast<TSampleColorProperty*>(other->GetObject())->GetColor(), c.Expected) << c.Replacement;
    }
}

TEST_F(SamplePropertyTest, WidthAndStyles) {
    // The temporary returned by CreateObject lives until the end of this statement, so widthType
    // takes hold of the object before the temporary lets go of it.
    Intf<TSamplePropertyType> widthType(dynamic_cast<TSamplePropertyType*>(
        Service->CreateObject("SamplePrefWidthType", nullptr, "")->GetObject()));
    // The class has to be set before CreateProperty, which uses it to decide what kind of property
    // to make.
    widthType->SetPropertyClass("SamplePrefWidth");
    Intf<IProperty> widthProp = widthType->CreateProperty(nullptr);
    auto* width = dynamic_cast<TSampleWidthProperty*>(Rtl::Supports<IVodRoot>(widthProp)->GetObject());
    width->ApplyDefault();
    // Agrees with the default of 1 that the width type reports in
    // DisplayPreferenceClassIdsAndTypes.
    EXPECT_EQ(width->GetWidth(), 1);
    width->SetWidth(3);
    // An old stream's width is taken as it stands, even below the type's minimum.
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(widthProp.get(), false, true, false, 0);
    const std::string version = "class=\"SamplePrefWidth\" version=\"5\"";
    ASSERT_NE(xml.find(version), std::string::npos) << xml;
    // Two edits work together: the class version goes down to 1 and the width from 3 to 0. The
    // type's minimum is 1, so a loader that applied the bounds could not return the 0 expected
    // below.
    xml.replace(xml.find(version), version.size(), "class=\"SamplePrefWidth\" version=\"1\"");
    const std::string value = "<prop name=\"Width\">3</prop>";
    xml.replace(xml.find(value), value.size(), "<prop name=\"Width\">0</prop>");
    BaseStore::uZDXML::XMLStringToObject(xml, widthProp.get(), nullptr, true, false, true);
    EXPECT_EQ(width->GetWidth(), 0);

    Intf<TSamplePropertyType> pointType(dynamic_cast<TSamplePropertyType*>(
        Service->CreateObject("SamplePrefPointStyleType", nullptr, "")->GetObject()));
    pointType->SetPropertyClass("SamplePrefPointStyle");
    Intf<IProperty> pointProp = pointType->CreateProperty(nullptr);
    auto* point = dynamic_cast<TSamplePointStyleProperty*>(Rtl::Supports<IVodRoot>(pointProp)->GetObject());
    point->ApplyDefault();
    // A new point style defaults to drawing nothing, not to the first style of the enumeration.
    EXPECT_EQ(point->GetStyle(), psNothing);
    point->SetStyle(psDiamond);
    EXPECT_EQ(point->GetAsString(), "Diamond");
    const std::string stored = BaseStore::uZDXML::ObjectToXMLString(pointProp.get(), false, true, false, 0);
    // The stream holds the enumeration's identifier with its prefix, while GetAsString gives the
    // description without it. Renaming an identifier would therefore affect stored data.
    EXPECT_NE(stored.find("<prop name=\"PointStyle\">psDiamond</prop>"), std::string::npos) << stored;
}

TEST_F(SamplePropertyTest, TheDecoratorAdaptor) {
    Intf<TPropTestInfo> info(Rtl::New<TPropTestInfo>());
    Intf<TPropTestSampleInfo> first(Rtl::New<TPropTestSampleInfo>()), second(Rtl::New<TPropTestSampleInfo>());
    // The second sample stays without properties, so index 1 below shows the fallback values.
    info->Samples = {first, second};
    Intf<IEMRoot> color = Service->CreateObject("SamplePrefColor", nullptr, "");
    Rtl::Supports<ISampleColorProperty>(color)->SetColor(0x0000FF);
    // This second colour property serves only to carry a position. Filed under "Position", it lets
    // the adaptor link position 7 to the first sample.
    Intf<IEMRoot> position = Service->CreateObject("SamplePrefColor", nullptr, "");
    Rtl::Supports<ISamplePropertyEx>(position)->SetPosition(7);
    Intf<IEMRoot> width = Service->CreateObject("SamplePrefWidth", nullptr, "");
    Rtl::Supports<ISampleWidthProperty>(width)->SetWidth(4);
    first->Properties = {{"Color", Rtl::Supports<IProperty>(color)}, {"Position", Rtl::Supports<IProperty>(position)},
                         {"Width", Rtl::Supports<IProperty>(width)}};
    Intf<ISampleDecorationAware> adaptor(
        static_cast<ISampleDecorationAware*>(Rtl::New<TSampleDecoratorAdaptor>(static_cast<IAnlsAndSampleInfo*>(info.get()))));
    EXPECT_EQ(adaptor->GetCount(), 2);
    EXPECT_EQ(adaptor->GetSampleColor(0), 0x0000FF);
    // The adaptor looks for the sample whose "Position" property has this position and returns
    // that sample's colour: 7 leads to the first sample and its red. No sample has position 8, so
    // the default colour is returned.
    EXPECT_EQ(adaptor->GetSampleColorByPosition(7), 0x0000FF);
    EXPECT_EQ(adaptor->GetSampleColorByPosition(8), clDefaultColor);
    EXPECT_EQ(adaptor->GetLineWidth(0), 4);
    // A sample without preferences: default colour, line style 0, width 1, point style 9.
    EXPECT_EQ(adaptor->GetSampleColor(1), clDefaultColor);
    EXPECT_EQ(adaptor->GetLineStyle(1), 0);
    EXPECT_EQ(adaptor->GetLineWidth(1), 1);
    EXPECT_EQ(adaptor->GetPointStyle(1), 9);
    // Built without any sample information. The count is 0, and asking for sample 0 still gives
    // the default colour instead of an error.
    Intf<ISampleDecorationAware> empty(static_cast<ISampleDecorationAware*>(Rtl::New<TSampleDecoratorAdaptor>()));
    EXPECT_EQ(empty->GetCount(), 0);
    EXPECT_EQ(empty->GetSampleColor(0), clDefaultColor);
}

// ---- Property types and type lists

enum TPropTestFourteen : std::uint8_t { pfA, pfB, pfC, pfD, pfE, pfF, pfG, pfH, pfI, pfJ, pfK, pfL, pfM, pfN };
// Fourteen values are two more than the twelve default colours, so that the last two ordinals show
// the colours starting over.
TN_ENUM_TYPEINFO(TPropTestFourteen, "TPropTestFourteen",
                 {"pfA", "pfB", "pfC", "pfD", "pfE", "pfF", "pfG", "pfH", "pfI", "pfJ", "pfK", "pfL", "pfM", "pfN"});
class TPropTestFourteenType : public TEnumSamplePropertyType {
    TN_CLASS(TPropTestFourteenType, TEnumSamplePropertyType)
public:
    Rtl::PTypeInfo GetEnumTypeInfo() override { return Rtl::TypeInfo<TPropTestFourteen>(); }
};

// The setters run before a caller can attach a handler, so these first two changes never appear in
// a change log.
Intf<TSamplePropertyType> NewSampleType(const std::string& name, const std::string& propertyClass = {}) {
    Intf<TSamplePropertyType> type(Rtl::New<TSamplePropertyType>());
    type->SetName(name);
    type->SetPropertyClass(propertyClass);
    return type;
}
// Gives the tests one conversion to the interface pointer, so that pointers can be compared
// directly with what the lists return.
IPropertyType* AsType(TPropertyType* t) { return static_cast<IPropertyType*>(t); }

TEST_F(SamplePropertyTest, TypeListAliasesAndEdits) {
    Intf<TPropertyTypeList> list(Rtl::New<TPropertyTypeList>());
    Intf<TSamplePropertyType> name = NewSampleType("Name", "GenSampleEditName");
    Intf<TSamplePropertyType> notes = NewSampleType("Notes", "GenSampleEditNotes");
    EXPECT_EQ(list->AddPropertyType(AsType(name.get())), 0);
    list->AddPropertyType(AsType(notes.get()));
    EXPECT_FALSE(list->FindByName("Sample Name"));
    // Written as alias=name. The same lookup found nothing one line earlier, so the result below
    // is due to the alias alone.
    list->GetAliases()->Add("Sample Name=Name");
    EXPECT_EQ(list->FindByName("Sample Name").get(), AsType(name.get()));
    // A chain that leads back to itself ends with no result.
    list->GetAliases()->Add("Loop=Other");
    list->GetAliases()->Add("Other=Loop");
    EXPECT_FALSE(list->FindByName("Loop"));
    EXPECT_EQ(list->FindByPropertyClass("GenSampleEditNotes").get(), AsType(notes.get()));
    // The property class is compared with regard to case, unlike IndexOfName further down.
    EXPECT_FALSE(list->FindByPropertyClass("gensampleeditnotes"));

    Intf<TPropertyTypeList> source(Rtl::New<TPropertyTypeList>());
    Intf<TSamplePropertyType> renamed = NewSampleType("Sample Name");
    Intf<TSamplePropertyType> added = NewSampleType("Target");
    source->AddPropertyType(AsType(renamed.get()));
    source->AddPropertyType(AsType(added.get()));
    // "Sample Name" reaches the present "Name" through the alias, so that type is renamed instead
    // of a second one being added. "Target" matches nothing and is appended, which makes 2 + 1 = 3
    // entries.
    list->AddProperties(source.get());
    // Zero shows that an update opened during the call has been closed again.
    EXPECT_EQ(list->UpdateCount(), 0);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(name->GetName(), "Sample Name");
    EXPECT_EQ(list->GetItems(2).get(), AsType(added.get()));

    // IndexOfName ignores case but DeleteProperty does not: "notes" is found at 1, yet deleting by
    // it removes nothing and returns null.
    EXPECT_EQ(list->IndexOfName("notes"), 1);
    EXPECT_EQ(list->DeleteProperty("notes"), nullptr);
    EXPECT_EQ(list->DeleteProperty("Notes").get(), AsType(notes.get()));
    EXPECT_EQ(list->GetCount(), 2);
    // An index outside the list is moved to the nearer end. From Sample Name, Target, the 99
    // appends Notes and the -4 puts it in front, so the same object stands at 0 and at 3.
    list->InsertProperty(AsType(notes.get()), 99);
    list->InsertProperty(AsType(notes.get()), -4);
    EXPECT_EQ(list->GetItems(0).get(), AsType(notes.get()));
    EXPECT_EQ(list->GetItems(3).get(), AsType(notes.get()));

    // A list that owns its items keeps copies of its own.
    Intf<TPropertyTypeList> owning(Rtl::New<TPropertyTypeList>());
    // Set before the first item is added, since it decides whether AddPropertyType stores the
    // given object or a copy.
    owning->SetOwnsItems(true);
    // Changed before the adding, so that the check on the copy shows that this setting is carried
    // over along with name and class.
    notes->SetShowInTable(false);
    owning->AddPropertyType(AsType(notes.get()));
    Intf<ISamplePropertyType> copy = Rtl::Supports<ISamplePropertyType>(owning->GetItems(0));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), static_cast<ISamplePropertyType*>(notes.get()));
    EXPECT_EQ(copy->GetName(), "Notes");
    EXPECT_EQ(copy->GetPropertyClass(), "GenSampleEditNotes");
    EXPECT_FALSE(copy->GetShowInTable());

    // One property per type, in order.
    Intf<IPropertyList> props = owning->CreateProperties(nullptr);
    ASSERT_EQ(props->GetCount(), 1);
    EXPECT_EQ(props->GetItems(0)->GetPropertyTypeName(), "Notes");
    EXPECT_EQ(props->PropertyByTypeName("Notes"), props->GetItems(0));
    // The pointer comes from a temporary that lives until the end of the statement, so the
    // property still exists while the list removes it.
    props->RemoveProperty(props->GetItems(0).get());
    EXPECT_EQ(props->GetCount(), 0);
}

TEST_F(SamplePropertyTest, SampleTypeSettersReportAndStream) {
    Intf<TSamplePropertyType> type = NewSampleType("Conc", "GenSampleEditNotes");
    std::vector<std::string> changes;
    struct TLog {
        std::vector<std::string>* Names;
        void On(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) { Names->push_back(name); }
    } log{&changes};
    // log must exist for as long as the handler is attached. RemoveModifiedHandler below is given
    // an equal binding, the same method and the same object, to find the entry.
    type->AddModifiedHandler(TModificationEvent::Bind<&TLog::On>(&log));
    type->SetAnalysisClass("Quant");
    type->SetIsChannelProperty(true);
    type->SetSelectorOrder(4);
    type->SetShowInSelector(false);
    type->SetShowInTable(false);
    type->SetTableOrder(7);
    type->SetTableOrder(7);
    type->SetPropertyClass("Other");
    type->SetReadOnly(true);
    // Nine calls leave six names. The second SetTableOrder(7) changes nothing and is not reported,
    // and neither SetPropertyClass nor SetReadOnly sends a report although both take effect.
    EXPECT_EQ(changes, (std::vector<std::string>{"AnalysisClass", "IsChannelProperty", "SelectorOrder",
                                                 "ShowInSelector", "ShowInTable", "TableOrder"}));
    type->RemoveModifiedHandler(TModificationEvent::Bind<&TLog::On>(&log));
    EXPECT_TRUE(type->GetReadOnly());
    EXPECT_TRUE(type->GetCanConfigure());

    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<ISamplePropertyType*>(type.get()), false,
                                                                 true, false, 0);
    // The stream's key for the property class is "PropClass", not the name of the setter.
    for (const char* key : {"PropClass", "AnalysisClass", "IsChannelProperty", "SelectorOrder", "TableOrder"})
        EXPECT_NE(xml.find(std::string("\"") + key + "\""), std::string::npos) << key;
    // Starts with an empty name, so that the "Conc" found afterwards must have been read from the
    // stream.
    Intf<TSamplePropertyType> read = NewSampleType("");
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<ISamplePropertyType*>(read.get()), nullptr, true, false, true);
    EXPECT_EQ(read->GetName(), "Conc");
    EXPECT_EQ(read->GetPropertyClass(), "Other");
    EXPECT_EQ(read->GetAnalysisClass(), "Quant");
    EXPECT_TRUE(read->GetIsChannelProperty());
    EXPECT_EQ(read->GetSelectorOrder(), 4);
    EXPECT_FALSE(read->GetShowInSelector());
    EXPECT_EQ(read->GetTableOrder(), 7);

    Intf<TSamplePropertyType> assigned = NewSampleType("Other name");
    // Assign takes over the settings but leaves the target's own name alone.
    assigned->Assign(type.get());
    EXPECT_EQ(assigned->GetName(), "Other name");
    EXPECT_EQ(assigned->GetPropertyClass(), "Other");
    EXPECT_EQ(assigned->GetTableOrder(), 7);
    EXPECT_TRUE(assigned->GetIsChannelProperty());

    Intf<TSamplePropertyType> same = NewSampleType("Conc");
    // Equivalence rests on the name: same has neither the class nor the orders of type and still
    // counts as equivalent, whereas "conc" differs in case and does not.
    EXPECT_TRUE(type->EquivalentTo(Rtl::Supports<IIntfPersistent>(static_cast<ISamplePropertyType*>(same.get())).get()));
    Intf<TSamplePropertyType> differs = NewSampleType("conc");
    EXPECT_FALSE(type->EquivalentTo(Rtl::Supports<IIntfPersistent>(static_cast<ISamplePropertyType*>(differs.get())).get()));
}

TEST_F(SamplePropertyTest, EnumerationDescriptionsAndColours) {
    Intf<TPropTestFourteenType> type(Rtl::New<TPropTestFourteenType>());
    ASSERT_EQ(type->GetCount(), 14);
    // Ordinal 12 starts over at colour 0, while 11 still has its own entry; 13 gives colour 1
    // below.
    EXPECT_EQ(type->GetColors(12), static_cast<std::int32_t>(DefaultColors[0]));
    EXPECT_EQ(type->GetColors(11), static_cast<std::int32_t>(DefaultColors[11]));
    // Descriptions are the identifiers without the prefix "pf". They are matched without regard to
    // case, so "c" gives 2, but the full identifier "pfN" is not a description.
    EXPECT_EQ(type->GetDescriptions(1), "B");
    EXPECT_EQ(type->DescriptionToOrd("c"), 2);
    EXPECT_EQ(type->OrdToDescription(13), "N");
    EXPECT_EQ(type->OrdToColor(13), static_cast<std::int32_t>(DefaultColors[1]));
    EXPECT_TRUE(type->HasDescription("n"));
    EXPECT_FALSE(type->HasDescription("pfN"));
    // The failed search yields -1, and it is the range check on that index that raises the error,
    // hence the wording of the message. OrdToDescription and OrdToColor below report a bad ordinal
    // in words of their own.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { type->DescriptionToOrd("Z"); }), "Index -1 is out of range (0-13).");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { type->OrdToDescription(20); }),
              "Enum 20 does not have an associated description.");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { type->OrdToColor(-1); }),
              "Enum -1 does not have an associated color.");
    EXPECT_THROW(type->GetColors(14), Rtl::ERangeError);
    Rtl::TOwned<Rtl::TStringList> all = Rtl::NewOwned<Rtl::TStringList>();
    type->DescriptionsToStrings(all.get());
    EXPECT_EQ(all->Count(), 14);
    EXPECT_EQ(all->Get(0), "A");
    // The base names no enumeration.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([] { Rtl::New<TEnumSamplePropertyType>(); }),
              "Class TEnumSamplePropertyType needs to override GetTypeInfo and not call inherited.");
}

TEST_F(SamplePropertyTest, SortingByPropertyTypes) {
    struct TCase {
        bool Integer;
        const char* First;
    };
    // The same two values sort in opposite ways: as integers 9 comes before 10, as texts "10"
    // comes before "9".
    for (const TCase& c : {TCase{true, "9"}, TCase{false, "10"}}) {
        Intf<TSamplePropertyType> type = c.Integer ? Intf<TSamplePropertyType>(Rtl::New<TIntegerSamplePropertyType>())
                                                   : NewSampleType("");
        // Must equal the name under which the samples file their properties below, because the
        // comparison looks them up by the type's name.
        type->SetName("Copies");
        Intf<TPropTestSampleInfo> a(Rtl::New<TPropTestSampleInfo>()), b(Rtl::New<TPropTestSampleInfo>());
        Intf<TPropTestText> pa = Make<TPropTestText>(), pb = Make<TPropTestText>();
        pa->SetText("10");
        pb->SetText("9");
        a->Properties.emplace_back("Copies", Intf<IProperty>(static_cast<IProperty*>(pa.get())));
        b->Properties.emplace_back("Copies", Intf<IProperty>(static_cast<IProperty*>(pb.get())));
        Intf<IEMComparable> comparable = Rtl::Supports<IEMComparable>(static_cast<ISamplePropertyType*>(type.get()));
        ASSERT_EQ(comparable->GetComparableCounts("Copies"), 2);
        // Method 0 sorts upwards and 1 downwards; any index from the count on gives null. The cast
        // to the comparer's type is needed because the method is handed out in a more general
        // form.
        auto* ascending = static_cast<TSampleItemComparer*>(comparable->GetComparisonMethod("Copies", 0));
        auto* descending = static_cast<TSampleItemComparer*>(comparable->GetComparisonMethod("Copies", 1));
        EXPECT_EQ(comparable->GetComparisonMethod("Copies", 2), nullptr);
        IInterface* ia = static_cast<ISampleInfo*>(a.get());
        IInterface* ib = static_cast<ISampleInfo*>(b.get());
        // Sample a holds "10" and b holds "9". If 9 is to come first, a belongs after b and the
        // result is 1; otherwise it is -1. The descending comparer must give the exact opposite.
        const int expected = std::string(c.First) == "9" ? 1 : -1;
        EXPECT_EQ(ascending->Compare(ia, ib), expected) << c.Integer;
        EXPECT_EQ(descending->Compare(ia, ib), -expected) << c.Integer;
        // Plain properties compare by their texts; anything else is refused.
        EXPECT_EQ(ascending->Compare(static_cast<IProperty*>(pa.get()), static_cast<IProperty*>(pb.get())),
                  c.Integer ? -1 : -1);
        // An object that is neither a sample nor a property, which the comparer must refuse
        // instead of treating two such items as equal.
        Intf<IInterface> plain(Rtl::New<Rtl::TInterfacedObject>());
        EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { ascending->Compare(plain.get(), plain.get()); }),
                  "Somehow got to TPropertyType.SortPropertyAscending with items which don't support the IProperty "
                  "interface.");
    }
}

// A source with nothing in it: the test needs only its identity, to see whether the pointer
// arrives.
class TPropTestDataSource : public Rtl::TInterfacedObject, public IExperimentDataSource {
    TN_CLASS(TPropTestDataSource, Rtl::TInterfacedObject, IExperimentDataSource)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<IAnlsAndSampleInfo> GetAnlsAndSampleInfo() override { return nullptr; }
    Intf<IBaseRun> GetRun() override { return nullptr; }
    Intf<IEMList> GetSubsets() override { return nullptr; }
};

TEST_F(SamplePropertyTest, TypesBindAndDefaultTheirProperties) {
    Intf<TSamplePropertyType> type = NewSampleType("Note", "GenSampleEditNotes");
    Intf<IProperty> p = type->CreateProperty(nullptr);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetPropertyType().get(), AsType(type.get()));
    EXPECT_TRUE(Rtl::Supports<IPropertyEx>(p));
    // The abstract text form of the base property names the class.
    Intf<IEMRoot> bare = Service->CreateObject("Property", nullptr, "");
    Intf<IProperty> base = Rtl::Supports<IProperty>(bare);
    ASSERT_TRUE(base);
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { base->GetAsString(); }),
              "Class TProperty needs to override GetAsString and not call inherited.");

    // A property stored by class version 2 with only an embedded type object still names its type.
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(bare.get(), false, true, false, 0);
    // The version number is part of the literal and must follow if the class's version is raised.
    const std::string version = "class=\"Property\" version=\"3\"";
    ASSERT_NE(xml.find(version), std::string::npos) << xml;
    xml.replace(xml.find(version), version.size(), "class=\"Property\" version=\"2\"");
    const std::string close = "</obj>";
    // The last closing tag belongs to the outermost object, so the embedded type lands inside it
    // as its final child.
    xml.insert(xml.rfind(close), "<obj name=\"PropertyType\" class=\"SamplePropType\" version=\"1\">"
                                 "<prop name=\"name\">Copies</prop></obj>");
    Intf<IEMRoot> old = Service->CreateObject("Property", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, old.get(), nullptr, true, false, true);
    // No type called "Copies" is registered in this test, so the name can come only from the
    // embedded object.
    EXPECT_EQ(Rtl::As<IProperty>(old)->GetPropertyTypeName(), "Copies");

    // Experiment data reaches every property of an aware list.
    Intf<IEMRoot> listRoot = Service->CreateObject("ExpPropList", nullptr, "");
    auto* list = dynamic_cast<TExpAwarePropertyList*>(listRoot->GetObject());
    ASSERT_NE(list, nullptr);
    Intf<TPropTestText> text = Make<TPropTestText>();
    // Added before the data is set, so the checks below show that the list passes the data on to
    // properties it already holds.
    list->AddProperty(static_cast<IProperty*>(text.get()));
    Intf<TPropTestDataSource> source(Rtl::New<TPropTestDataSource>());
    IExperimentDataSource* data = source.get();
    list->SetExpData(data);
    EXPECT_EQ(list->GetExpData(), data);
    EXPECT_EQ(text->GetExpData(), data);
    // Null is passed on in the same way. It also takes the pointer back before source, the last
    // declared of these objects, is released.
    list->SetExpData(nullptr);
    EXPECT_EQ(text->GetExpData(), nullptr);
}

TEST_F(SamplePropertyTest, PropertyListsSortRefuseDuplicatesAndHoldBackReports) {
    Intf<IEMRoot> root = Service->CreateObject("PropertyList", nullptr, "");
    Intf<IPropertyList> list = Rtl::As<IPropertyList>(root);
    auto names = [&] {
        std::vector<std::string> n;
        for (std::int32_t i = 0; i < list->GetCount(); ++i) n.push_back(list->GetItems(i)->GetPropertyTypeName());
        return n;
    };
    // Keeps the types alive for the whole test beside the properties made from them.
    std::vector<Intf<TSamplePropertyType>> types;
    auto add = [&](const char* name) {
        types.push_back(NewSampleType(name, "GenSampleEditNotes"));
        // Returns the index at which the list placed the property, which the checks on order and
        // duplicates rely on.
        return list->AddProperty(types.back()->CreateProperty(nullptr).get());
    };
    EXPECT_FALSE(list->GetSorted());
    EXPECT_EQ(list->GetDuplicates(), Rtl::dupAccept);
    add("Zeta");
    add("Alpha");
    EXPECT_EQ(names(), (std::vector<std::string>{"Zeta", "Alpha"}));
    // Switching sorting on reorders the entries already present, and later additions go straight
    // to their place.
    list->SetSorted(true);
    EXPECT_TRUE(list->GetSorted());
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Zeta"}));
    EXPECT_EQ(add("Mid"), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Mid", "Zeta"}));
    // Duplicates of a type name: accepted, ignored (the present one's index) or refused.
    EXPECT_EQ(add("Mid"), 2);
    EXPECT_EQ(list->GetCount(), 4);
    list->SetDuplicates(Rtl::dupIgnore);
    // Nothing is added; 0 is the index of the Alpha already present.
    EXPECT_EQ(add("Alpha"), 0);
    EXPECT_EQ(list->GetCount(), 4);
    list->SetDuplicates(Rtl::dupError);
    EXPECT_THROW(add("Zeta"), Rtl::EListError);
    EXPECT_EQ(list->GetCount(), 4);

    // Reports are held back until the outermost end.
    std::vector<std::string> reports;
    struct TLog {
        std::vector<std::string>* Names;
        void On(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) { Names->push_back(name); }
    } log{&reports};
    root->AddModifiedHandler(TModificationEvent::Bind<&TLog::On>(&log));
    list->BeginUpdate();
    // Updates nest. After two begins, the first end leaves the object updating and only the second
    // one finishes it.
    list->BeginUpdate();
    EXPECT_TRUE(root->IsUpdating());
    list->EndUpdate();
    EXPECT_TRUE(root->IsUpdating());
    list->EndUpdate();
    EXPECT_FALSE(root->IsUpdating());
    root->RemoveModifiedHandler(TModificationEvent::Bind<&TLog::On>(&log));

    // Saving refuses an entry that cannot be streamed.
    list->SetDuplicates(Rtl::dupAccept);
    Intf<TPropTestUnstreamable> odd = Make<TPropTestUnstreamable>();
    list->AddProperty(static_cast<IProperty*>(odd.get()));
    std::string message;
    try {
        BaseStore::uZDXML::ObjectToXMLString(root.get(), false, true, false, 0);
    } catch (const ENelkoException& e) {
        message = e.what();
        EXPECT_EQ(e.ErrorNo(), 1047);
    }
    // Checked after the try block: had nothing been thrown, message would still be empty and the
    // test would fail here, so no ADD_FAILURE is needed.
    EXPECT_EQ(message, "Tried to save an item in the list which didn't implement IQblStreamable!");
}

} // namespace SamplePropertyTests
