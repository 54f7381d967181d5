// Sample property classes: text, double, enumeration and integer families, channel variants and read-only
// states, defaults, validation, and the binding of a loaded property to the schema's type.

#include "model/impDUDuvModelSvc.h"
#include "model/samples/impZDSampleProperty.h"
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

enum TPropTestGenotype : std::uint8_t { ptgUnknown, ptgWild, ptgMutant };
TN_ENUM_TYPEINFO(TPropTestGenotype, "TPropTestGenotype", {"ptgUnknown", "ptgWild", "ptgMutant"});

// A property type of the tests: sample type, enumeration of genotypes and integer bounds at once.
class TPropTestType : public TEMRoot,
                      public ISamplePropertyType,
                      public IRegisterable,
                      public IEnumPropertyType,
                      public IIntegerPropertyType {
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
    bool GetShowInSelector() override { return false; }
    void SetShowInSelector(bool) override {}
    bool GetShowInTable() override { return true; }
    void SetShowInTable(bool) override {}
    std::int32_t GetRegistrationCount() override { return FCount; }
    std::int32_t DecRegistrationCount() override { return --FCount; }
    std::int32_t IncRegistrationCount() override { return ++FCount; }
    Rtl::PTypeInfo GetEnumTypeInfo() override { return Rtl::TypeInfo<TPropTestGenotype>(); }
    std::int32_t DescriptionToOrd(const std::string& t) override { return t == "Wild" ? 1 : t == "Mutant" ? 2 : 0; }
    bool HasDescription(const std::string& t) override { return t == "Unknown" || t == "Wild" || t == "Mutant"; }
    std::int32_t OrdToColor(std::int32_t o) override { return 0x100 * o; }
    std::string OrdToDescription(std::int32_t o) override { return o == 1 ? "Wild" : o == 2 ? "Mutant" : "Unknown"; }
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
    std::string GetDefaultText() override { return "none"; }
};
class TPropTestBareText : public TTextProperty {
    TN_CLASS(TPropTestBareText, TTextProperty)
};
class TPropTestNoDefault : public TSampleProperty {
    TN_CLASS(TPropTestNoDefault, TSampleProperty)
};
class TPropTestBareDouble : public TDoubleSampleProperty {
    TN_CLASS(TPropTestBareDouble, TDoubleSampleProperty)
};
class TPropTestDouble : public TDoubleSampleROCapableChannelProperty {
    TN_CLASS(TPropTestDouble, TDoubleSampleROCapableChannelProperty)
public:
    std::string GetPropertyName() override { return "Concentration"; }
    double GetDefaultDouble() override { return 1.5; }
    bool IsValidDouble(double v, std::string& message) override {
        message = v < 0 ? "Concentrations are not negative." : "";
        return message.empty();
    }
};
class TPropTestEnum : public TEnumROCapableSampleChannelProperty {
    TN_CLASS(TPropTestEnum, TEnumROCapableSampleChannelProperty)
public:
    std::string GetPropertyName() override { return "Genotype"; }
};
class TPropTestInteger : public TIntegerROCapableSampleChannelProperty {
    TN_CLASS(TPropTestInteger, TIntegerROCapableSampleChannelProperty)
public:
    std::string GetPropertyName() override { return "Replicates"; }
};

class SamplePropertyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        Type = Intf<TPropTestType>(Rtl::New<TPropTestType>());
    }
    void TearDown() override {
        Type = nullptr;
        Service = nullptr;
    }
    template <class T>
    Intf<T> Make() {
        Intf<IEMRoot> root = Service->CreateObject(&T::StaticClass(), nullptr, "");
        Intf<T> p(dynamic_cast<T*>(root->GetObject()));
        p->SetPropertyType(static_cast<IPropertyType*>(static_cast<ISamplePropertyType*>(Type.get())));
        return p;
    }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<TPropTestType> Type;
};

TEST_F(SamplePropertyTest, TextIsTrimmedAndTracksItsDefault) {
    Intf<TPropTestText> p = Make<TPropTestText>();
    EXPECT_TRUE(p->GetIsDefault());
    EXPECT_EQ(p->GetPosition(), -1);
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(static_cast<IProperty*>(p.get()));
    root->ClearModified();
    p->SetAsString("  ACTB  ");
    EXPECT_EQ(p->GetAsString(), "ACTB");
    EXPECT_FALSE(p->GetIsDefault());
    EXPECT_TRUE(root->GetIsModified());
    root->ClearModified();
    p->SetAsString("ACTB");
    EXPECT_FALSE(root->GetIsModified()); // the trimmed text again changes nothing
    p->SetAsString("none");
    EXPECT_TRUE(p->GetIsDefault());
    p->SetChannel(3);
    EXPECT_EQ(Rtl::Supports<IChannelProperty>(static_cast<IProperty*>(p.get()))->GetChannel(), 3);
    p->ApplyDefault();
    EXPECT_EQ(p->GetText(), "none");

    Intf<TPropTestBareText> bare = Make<TPropTestBareText>();
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { bare->SetAsString("x"); }),
              "Class TPropTestBareText must overide GetPropertyName and not call inherited.");
    Intf<TPropTestNoDefault> noDefault = Make<TPropTestNoDefault>();
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { noDefault->updateDefault(); }),
              "Class TPropTestNoDefault needs to override updateDefault and not call inherited.");
    Intf<TPropTestBareDouble> bareDouble = Make<TPropTestBareDouble>();
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { bareDouble->SetAsDouble(3); }),
              "TPropTestBareDouble must override GetPropertyName (impZDSample)");
}

TEST_F(SamplePropertyTest, OlderStreamsRecomputeTheDefault) {
    Intf<TPropTestText> p = Make<TPropTestText>();
    p->SetAsString("none");
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IProperty*>(p.get()), false, true, false, 0);
    const std::string stored = "<prop name=\"IsDefault\">1</prop>";
    ASSERT_NE(xml.find(stored), std::string::npos) << xml;
    xml.replace(xml.find(stored), stored.size(), "<prop name=\"IsDefault\">0</prop>");
    for (const auto& [version, expected] : {std::pair{"4", false}, std::pair{"3", true}}) {
        std::string text = xml;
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
    p->SetAsDouble(1.5);
    EXPECT_TRUE(p->GetIsDefault());
    EXPECT_TRUE(p->IsEquivalentString("1.50"));
    std::string message;
    EXPECT_FALSE(p->IsValidString("abc", message));
    EXPECT_EQ(message, "\"abc\" is not a valid double value in TPropTestDouble");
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
    p->ApplyDefault();
    EXPECT_TRUE(p->GetReadOnly());
    EXPECT_EQ(p->GetAsString(), "");
    EXPECT_FALSE(p->IsValidString("3", message));
    EXPECT_EQ(message, "Cannot assign a value to a read-only property.");
}

TEST_F(SamplePropertyTest, EnumerationsNeverReportADefault) {
    Intf<TPropTestEnum> p = Make<TPropTestEnum>();
    p->ApplyDefault();
    EXPECT_FALSE(p->GetIsDefault());
    EXPECT_TRUE(p->GetReadOnly());
    p->SetReadOnly(false);
    p->SetAsString("Mutant");
    EXPECT_EQ(p->GetOrdinal(), 2);
    EXPECT_EQ(p->GetAsString(), "Mutant");
    EXPECT_EQ(p->GetColor(), 0x200);
    EXPECT_EQ(p->GetSortOrder(), 2);
    std::string message;
    EXPECT_FALSE(p->IsValidString("Other", message));
    EXPECT_EQ(message, "Other is not a valid value for TPropTestEnum");
    Intf<IEMRoot> root = Service->CreateObject(&TPropTestEnum::StaticClass(), nullptr, "");
    auto* untyped = dynamic_cast<TPropTestEnum*>(root->GetObject());
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { untyped->GetAsString(); }),
              "Property TPropTestEnum does not have a property type (which should be of type \"\").");
}

TEST_F(SamplePropertyTest, IntegersTakeTheirDefaultFromTheType) {
    Intf<TPropTestInteger> p = Make<TPropTestInteger>();
    EXPECT_EQ(p->GetDefaultInteger(), 7);
    EXPECT_EQ(p->GetMaxValue(), 100);
    p->SetAsString("7");
    EXPECT_TRUE(p->GetIsDefault());
    EXPECT_TRUE(p->IsEquivalentString("7"));
    EXPECT_THROW(p->SetAsString("seven"), Rtl::EConvertError);
    EXPECT_TRUE(p->GetAutoReadOnly());
    p->SetPosition(4); // the base computation ends the automatic state
    EXPECT_FALSE(p->GetAutoReadOnly());
}

TEST_F(SamplePropertyTest, LoadingBindsTheSchemasTypeAndReadsTheReadOnlyState) {
    Intf<IEMSchema> schema = Service->GetModelSchema();
    schema->RegisterSampleProperty("General", "Copies", static_cast<ISamplePropertyType*>(Type.get()));
    Intf<TPropTestInteger> p = Make<TPropTestInteger>();
    p->SetInteger(12);
    p->SetPosition(5);
    p->SetChannel(2);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IProperty*>(p.get()), false, true, false, 0);
    EXPECT_NE(xml.find("<prop name=\"PropertyTypeName\">Copies</prop>"), std::string::npos) << xml;

    Intf<IEMRoot> root = Service->CreateObject(&TPropTestInteger::StaticClass(), nullptr, "");
    auto* back = dynamic_cast<TPropTestInteger*>(root->GetObject());
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IProperty*>(back), nullptr, true, false, true);
    EXPECT_EQ(back->GetPropertyType(), Intf<IPropertyType>(static_cast<ISamplePropertyType*>(Type.get())));
    EXPECT_EQ(back->GetInteger(), 12);
    EXPECT_EQ(back->GetPosition(), 5);
    EXPECT_EQ(back->GetChannel(), 2);
    EXPECT_FALSE(back->GetReadOnly());
    EXPECT_FALSE(back->GetAutoReadOnly()); // "ReadOnly" was stored

    std::string withoutReadOnly = xml;
    const auto at = withoutReadOnly.find("\t\t<prop name=\"ReadOnly\">");
    ASSERT_NE(at, std::string::npos);
    withoutReadOnly.erase(at, withoutReadOnly.find('\n', at) - at + 1);
    BaseStore::uZDXML::XMLStringToObject(withoutReadOnly, static_cast<IProperty*>(back), nullptr, true, false, true);
    EXPECT_TRUE(back->GetReadOnly());
    EXPECT_TRUE(back->GetAutoReadOnly());
    schema->UnregisterSampleProperty("General", "Copies");
}

} // namespace SamplePropertyTests
