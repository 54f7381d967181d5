#include "foundation/framework/contracts/intDataManager.h"
#include "foundation/framework/contracts/intDynaType.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/TypInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ContractsTests {

using namespace BaseRuntime;
using namespace BaseRuntime::intDynaType;
using Rtl::Intf;

namespace {

// A package's implementation of the three contracts.
class TTestPropertyType : public Rtl::TInterfacedObject, public IPropertyType {
    TN_CLASS(TTestPropertyType, Rtl::TInterfacedObject, IPropertyType)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string GetName() override { return FName; }
    void SetName(const std::string& v) override { FName = v; }
    Rtl::TClass GetDefClass() override { return FDef; }
    void SetDefClass(Rtl::TClass v) override { FDef = v; }
    Rtl::TClass GetPropClass() override { return FProp; }
    void SetPropClass(Rtl::TClass v) override { FProp = v; }
    std::int32_t GetSetting() override { return FSetting; }
    void SetSetting(std::int32_t v) override { FSetting = v; }
    TPrimitiveType GetPrimitiveType() override { return ptDouble; }
    std::int32_t GetSize() override { return 8; }
    Rtl::Variant GetDefaultValue() override { return Rtl::Variant(1.5); }

private:
    std::string FName;
    Rtl::TClass FDef = nullptr;
    Rtl::TClass FProp = nullptr;
    std::int32_t FSetting = 0;
};

class TTestPropertyDef : public Rtl::TInterfacedObject, public IPropertyDef {
    TN_CLASS(TTestPropertyDef, Rtl::TInterfacedObject, IPropertyDef)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string GetName() override { return FName; }
    void SetName(const std::string& v) override { FName = v; }
    Intf<IPropertyType> GetPropertyType() override { return FType; }
    void SetPropertyType(IPropertyType* v) override { FType = v; }
    TPrimitiveType GetPrimitiveType() override { return FPrimitive; }
    void SetPrimitiveType(TPrimitiveType v) override { FPrimitive = v; }
    std::int32_t GetSize() override { return FSize; }
    void SetSize(std::int32_t v) override { FSize = v; }
    Rtl::Variant GetDefaultValue() override { return FDefault; }
    void SetDefaultValue(const Rtl::Variant& v) override { FDefault = v; }
    Intf<IClassDef> GetClassDef() override { return Intf<IClassDef>(FClassDef); }
    void SetClassDef(IClassDef* v) override {
        FClassDef = v;
        if (v) v->AddPropertyDef(this);
    }

private:
    std::string FName;
    Intf<IPropertyType> FType;
    TPrimitiveType FPrimitive = ptOther;
    std::int32_t FSize = 0;
    Rtl::Variant FDefault;
    IClassDef* FClassDef = nullptr; // the class definition holds its definitions
};

class TTestProperty : public Rtl::TInterfacedObject, public IProperty {
    TN_CLASS(TTestProperty, Rtl::TInterfacedObject, IProperty)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<IPropertyDef> GetPropertyDef() override { return {}; }
    Rtl::Variant GetValue() override { return {}; }
    void SetValue(const Rtl::Variant&) override {}
};

class TDynaClassDef : public Rtl::TInterfacedObject, public IClassDef {
    TN_CLASS(TDynaClassDef, Rtl::TInterfacedObject, IClassDef)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string GetName() override { return FName; }
    void SetName(const std::string& v) override { FName = v; }
    std::int32_t AddPropertyDef(IPropertyDef* d) override {
        Defs.emplace_back(d);
        return static_cast<std::int32_t>(Defs.size()) - 1;
    }
    std::int32_t GetPropertyDefCount() override { return static_cast<std::int32_t>(Defs.size()); }
    Intf<IPropertyDef> GetPropertyDefs(std::int32_t i) override { return Defs.at(static_cast<std::size_t>(i)); }
    std::vector<Intf<IPropertyDef>> Defs;

private:
    std::string FName;
};

std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const Rtl::Exception& e) {
        return e.Message();
    }
    return "";
}

TEST(DynaTypeTest, ChecksRaiseTheirMessage) {
    EXPECT_NO_THROW(Check(true, "x"));
    EXPECT_EQ(Message([] { Check(false, "plain"); }), "plain");
    EXPECT_EQ(Message([] { CheckFmt(false, "%s has %d", {"list", 3}); }), "list has 3");
    EXPECT_THROW(Check(false, "x"), EDynaType);
}

TEST(DynaTypeTest, PropertyTypesAreRegisteredFoundAndUnregistered) {
    const Rtl::TClass type = &TTestPropertyType::StaticClass(), def = &TTestPropertyDef::StaticClass(),
                      prop = &TTestProperty::StaticClass();
    EXPECT_EQ(PropertyTypeCount(), 0);
    Intf<IPropertyType> t = RegisterPropertyType("Money", type, def, prop, 42);
    EXPECT_EQ(t->GetName(), "Money");
    EXPECT_EQ(t->GetDefClass(), def);
    EXPECT_EQ(t->GetPropClass(), prop);
    EXPECT_EQ(t->GetSetting(), 42);
    EXPECT_EQ(FindPropertyType("MONEY"), t);
    EXPECT_FALSE(FindPropertyType("Other"));
    EXPECT_EQ(Message([&] { RegisterPropertyType("money", type, def, prop, 0); }),
              "A property type with name money already exists!");
    EXPECT_EQ(Message([&] { RegisterPropertyType("Bad", def, def, prop, 0); }),
              "The property type class specified (TTestPropertyDef) doesn't support the IPropertyType interface!");
    EXPECT_EQ(Message([&] { RegisterPropertyType("Bad", type, type, prop, 0); }),
              "The property type class specified (TTestPropertyType) doesn't support the IPropertyDef interface!");
    EXPECT_EQ(Message([&] { RegisterPropertyType("Bad", type, def, def, 0); }),
              "The property type class specified (TTestPropertyDef) doesn't support the IProperty interface!");
    EXPECT_EQ(PropertyTypeCount(), 1);

    Intf<IClassDef> cls(Rtl::New<TDynaClassDef>());
    Intf<IPropertyDef> d = CreatePropertyDef("money", cls.get());
    EXPECT_EQ(d->GetPropertyType(), t);
    EXPECT_EQ(d->GetPrimitiveType(), ptDouble);
    EXPECT_EQ(d->GetSize(), 8);
    EXPECT_EQ(d->GetDefaultValue().AsDouble(), 1.5);
    EXPECT_EQ(cls->GetPropertyDefCount(), 1);
    EXPECT_EQ(Message([&] { CreatePropertyDef("Nothing", cls.get()); }),
              "Could not find a property type with name Nothing");
    t->SetDefClass(prop); // a definition class that is not one
    EXPECT_EQ(Message([&] { CreatePropertyDef("Money", cls.get()); }), "PropertyDefClass doesn't implement IPropertyDef!");

    UnregisterPropertyType("MONEY");
    UnregisterPropertyType("Money");
    EXPECT_EQ(PropertyTypeCount(), 0);
}

TEST(DynaTypeTest, ClassDefinitionsComeFromTheClassRegisteredAsTDynaClassDef) {
    EXPECT_THROW(CreateClassDef(), Rtl::EClassNotFound);
    {
        Rtl::TClassAliasRegistrar wrong(TTestProperty::StaticClass(), "TDynaClassDef");
        EXPECT_EQ(Message([] { CreateClassDef(); }),
                  "The property type class specified (TDynaClassDef) doesn't support the IClassDef interface!");
    }
    Rtl::TClassRegistrar right(TDynaClassDef::StaticClass());
    Intf<IClassDef> def = CreateClassDef();
    ASSERT_TRUE(def);
    def->SetName("Sample");
    EXPECT_EQ(def->GetName(), "Sample");
}

TEST(DynaTypeTest, ObjectDataPacksInTheDocumentedLayout) {
    TObjectData data;
    data.Integers = {1, -2};
    ResizeBlock(data, 3);
    std::memcpy(data.Block, "abc", 3);
    const char header[2] = {'H', 'D'};
    TDynaByteArray bytes;
    ObjectDataToArray(data, bytes, header, 2);
    const std::vector<std::uint8_t> expected = {2, 0, 0, 0, 'H', 'D', 2, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
                                                3, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.size(), 2u + 4 * 2 + 3 + 12);

    TObjectData back;
    char readHeader[2] = {};
    ArrayToObjectData(bytes, back, readHeader, -1);
    EXPECT_EQ(std::string(readHeader, 2), "HD");
    EXPECT_EQ(back.Integers, data.Integers);
    ASSERT_EQ(back.BlockSize, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.Block), 3), "abc");
    char one = 0;
    TObjectData again;
    ArrayToObjectData(bytes, again, &one, 1); // fewer header bytes asked; reading goes on after the stored ones
    EXPECT_EQ(one, 'H');
    EXPECT_EQ(again.Integers, data.Integers);
    TObjectData skipped;
    ArrayToObjectData(bytes, skipped);
    EXPECT_EQ(skipped.BlockSize, 3);

    TDynaByteArray noHeader;
    ObjectDataToArray(data, noHeader, nullptr, 0);
    EXPECT_EQ(noHeader.size(), 4u * 2 + 3 + 12);
    ResizeBlock(data, 0);
    ResizeBlock(back, 0);
    ResizeBlock(again, 0);
    ResizeBlock(skipped, 0);
}

TEST(DynaTypeTest, ArraysTooShortForTheirSizesAreRefusedAndChangeNothing) {
    TObjectData data;
    data.Integers = {7};
    const std::vector<TDynaByteArray> bad = {
        {},                                                   // no header size
        {5, 0, 0, 0, 1},                                      // header longer than the array
        {0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0},                 // three integers stated, one there
        {0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1},              // block longer than the array
        {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},                 // negative header size
        {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},     // negative block size
    };
    for (const auto& bytes : bad) {
        EXPECT_THROW(ArrayToObjectData(bytes, data), Rtl::ERangeError);
        EXPECT_EQ(data.Integers, TDynaIntegerArray({7}));
    }
}

TEST(DynaTypeTest, DeepCopiesOwnTheirBlockShallowCopiesShareIt) {
    TObjectData* source = NewObjectData();
    source->Integers = {4};
    ResizeBlock(*source, 2);
    source->Block[0] = 9;
    TObjectData* deep = NewObjectData();
    CopyObjectData(*source, *deep, true);
    EXPECT_NE(deep->Block, source->Block);
    EXPECT_EQ(deep->Block[0], 9);
    EXPECT_EQ(deep->Integers, source->Integers);
    TObjectData shallow;
    CopyObjectData(*source, shallow, false);
    EXPECT_EQ(shallow.Block, source->Block);
    DisposeObjectData(source);
    DisposeObjectData(deep);
    DisposeObjectData(nullptr);
}

TEST(DataManagerTest, BackupAndRestoreJobsKeepTheirSettings) {
    struct TProgress : Rtl::TObject {
        void On(std::uint32_t, std::uint32_t) {}
    } progress;
    Intf<IBackupJob> backup(Rtl::New<TNelkoBackupJob>());
    EXPECT_EQ(backup->GetSelectType(), bsComplete);
    backup->SetFileFormat("xml");
    backup->SetFilename("/tmp/x.bak");
    backup->SetSelectType(bsQuery);
    backup->SetOnProgress(TProgressEvent::Bind<&TProgress::On>(&progress));
    EXPECT_EQ(backup->GetFileFormat(), "xml");
    EXPECT_EQ(backup->GetFilename(), "/tmp/x.bak");
    EXPECT_EQ(backup->GetSelectType(), bsQuery);
    EXPECT_EQ(backup->GetOnProgress(), TProgressEvent::Bind<&TProgress::On>(&progress));
    EXPECT_FALSE(backup->GetSelectionInfo());
    Intf<IBaseBackupJob> asBase = Rtl::Supports<IBaseBackupJob>(backup);
    EXPECT_EQ(asBase->GetFilename(), "/tmp/x.bak");

    Intf<IRestoreJob> restore(Rtl::New<TNelkoRestoreJob>());
    EXPECT_EQ(restore->GetSelectType(), rsComplete);
    restore->SetSelectType(rsPartial);
    EXPECT_EQ(restore->GetSelectType(), rsPartial);
    EXPECT_FALSE(Rtl::Supports<IBackupJob>(restore));
}

TEST(DataManagerTest, AnnouncementsPublishTheirThreeProperties) {
    const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(TDBAnnouncementArticle::StaticClass());
    ASSERT_TRUE(table);
    std::vector<std::string> names;
    for (const Rtl::TPropInfo* p : table->Items()) names.push_back(p->Name);
    EXPECT_EQ(names, std::vector<std::string>({"Database", "DatabaseManager", "Server"}));
    EXPECT_EQ(Rtl::GetClass("TDBAnnouncementArticle"), &TDBAnnouncementArticle::StaticClass());
    EXPECT_TRUE(TDBAnnouncementArticle::StaticClass().InheritsFrom(TArticle::StaticClass()));
    EXPECT_THROW(throw ELockNotGranted("locked"), ENelkoException);
}

} // namespace

} // namespace ContractsTests
