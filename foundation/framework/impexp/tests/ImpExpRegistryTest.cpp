/*
 * Exercises the import/export registry through its interface, with stub exporters, importers and
 * migrators instead of real formats. The stubs enter the class registry during static
 * initialization, and the tests then hand their names to the registry, which creates them by name
 * when a file is read or written. The fixture loads the registry as a service into a test harness
 * and gives the test a temporary directory for its files. Failures are checked through two helpers
 * that turn a thrown exception into its number or its message.
 */
#include "foundation/framework/impexp/impImpExpRegistry.h"
#include "foundation/testsupport/ServiceHarness.h"

#include "foundation/base/objects/VodRoot30.h"
#include "platform/rtl/Lists.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ImpExpRegistryTests {

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// Writes "<file type>:<class of the object>" to the file; offered for streamable roots only.
class TTestXmlExporter : public TBaseObjectExporter {
    TN_CLASS(TTestXmlExporter, TBaseObjectExporter)
public:
    // Writes to exactly the name it is given, so adding an extension is left to the registry. An
    // object without IVodRoot yields "?" as its class.
    void Execute(const std::string& fileName, Rtl::IInterface* object) override {
        Intf<IVodRoot> root = Rtl::Supports<IVodRoot>(object);
        // The unnamed stream is closed at the end of the statement, so a test can read the file as
        // soon as the export returns.
        std::ofstream(fileName) << GetFiletype() << ":" << (root ? root->GetObject()->ClassName() : "?");
    }
    bool SupportsObject(Rtl::IInterface* object) override { return static_cast<bool>(Rtl::Supports<IVodRoot>(object)); }
    // Answers for a class before there is an object: descent from TVodRoot stands in for the
    // interface query of the other overload.
    bool SupportsObject(Rtl::TClass cls) override { return cls->InheritsFrom(TVodRoot::StaticClass()); }
};
// Makes the class known by name before the tests run; RegisterFileExporter is given nothing but
// that name.
const Rtl::TClassRegistrar RegisterXmlExporter(TTestXmlExporter::StaticClass());

// Offered for everything, without an extension of its own.
class TTestAnyExporter : public TBaseObjectExporter {
    TN_CLASS(TTestAnyExporter, TBaseObjectExporter)
public:
    bool SupportsObject(Rtl::IInterface*) override { return true; }
    bool SupportsObject(Rtl::TClass) override { return true; }
};
const Rtl::TClassRegistrar RegisterAnyExporter(TTestAnyExporter::StaticClass());

// What an importer read: the file's text and whether identifiers were to be kept.
class TImported : public TVodRoot {
    TN_CLASS(TImported, TVodRoot)
public:
    std::string Text;
    std::string Importer;
    bool KeepUID = false;
};

// The tag makes each instance a class of its own, so one body serves several importers, and the
// tag in the result shows which of them ran.
template <const char* Tag>
class TTestImporter : public TBaseObjectImporter {
    TN_CLASS(TTestImporter, TBaseObjectImporter)
public:
    Intf<Rtl::IInterface> Execute(const std::string& fileName) override {
        auto* obj = Rtl::New<TImported>();
        // Takes a reference before the file is read, so the object is released if reading throws.
        Intf<Rtl::IInterface> result(static_cast<IVodRoot*>(obj));
        obj->Text = TnTest::ReadFile(fileName);
        obj->Importer = Tag;
        obj->KeepUID = GetKeepUID();
        return result;
    }
};
// A named array, because a string literal cannot be a template argument of pointer type.
constexpr char FirstTag[] = "first";
constexpr char SecondTag[] = "second";
using TFirstImporter = TTestImporter<FirstTag>;
using TSecondImporter = TTestImporter<SecondTag>;
// Both instances are declared under the one name TTestImporter, so each needs an alias to be found
// separately.
const Rtl::TClassAliasRegistrar RegisterFirst(TFirstImporter::StaticClass(), "TFirstImporter");
const Rtl::TClassAliasRegistrar RegisterSecond(TSecondImporter::StaticClass(), "TSecondImporter");
const Rtl::TClassAliasRegistrar RegisterBaseImporter(TBaseObjectImporter::StaticClass(), "TBaseObjectImporter");
// Neither an importer nor an exporter: the error tests use it as a class that exists but lacks the
// required interface.
const Rtl::TClassAliasRegistrar RegisterPlain(TImported::StaticClass(), "TImported");

// Only the name matters to the tests, which compare and look up migrators by it; the dialog
// methods are fillers.
class TTestMigrator : public Rtl::TInterfacedObject, public IObjectMigrator {
    TN_CLASS(TTestMigrator, Rtl::TInterfacedObject, IObjectMigrator)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TTestMigrator(std::string name = {}) : FName(std::move(name)) {}
    std::string GetDisplayName() override { return "Migrate " + FName; }
    std::string GetName() override { return FName; }
    TMigratorShowModalEvent GetOnShowModal() override { return {}; }
    void SetOnShowModal(TMigratorShowModalEvent) override {}
    std::int32_t ShowModal() override { return 1; }

private:
    std::string FName;
};

// A package service that registers its format when loaded.
class TTestFormatService : public TImpExpAwareService {
    TN_CLASS(TTestFormatService, TImpExpAwareService)
protected:
    // The inherited step runs first and the registry is asked for afterwards; without a registry
    // no format is registered.
    void DoLoaded() override {
        TImpExpAwareService::DoLoaded();
        if (GetRegistry()) GetRegistry()->RegisterFileExporter("Package", "TTestXmlExporter", "pkg", false);
    }
};
const Rtl::TClassAliasRegistrar RegisterFormatService(TTestFormatService::StaticClass(), "TestFormats");

// Returns 0 when nothing was thrown. Exceptions of other types pass through and fail the test, and
// a caught one must also carry warning severity.
std::int32_t ErrorNo(const std::function<void()>& f) {
    try {
        f();
    } catch (const EImpExpRegistry& e) {
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
        return e.ErrorNo();
    }
    return 0;
}

// Catches the base exception, so it serves assertion failures as well as registry errors. An empty
// result means that nothing was thrown.
std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const Rtl::Exception& e) {
        return e.Message();
    }
    return {};
}

class ImpExpRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/impexpXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    // Reaches the implementing object behind the interface; the exporter error test calls
    // CreateExporter on it.
    TImpExpRegistry* Impl() { return static_cast<TImpExpRegistry*>(Rtl::Supports<INelkoIntfRoot>(Reg)->AsObject()); }

    // Must stay declared before Reg: members are initialized in order and Reg is loaded through
    // the harness. On destruction Reg is released first, while the harness still exists.
    TnTest::TServiceHarness Framework;
    Intf<IImpExpRegistry> Reg = Rtl::Supports<IImpExpRegistry>(Framework.Load("ImpExpRegistry"));
    std::string Dir;
};

TEST_F(ImpExpRegistryTest, ExportingAddsTheExtensionOnlyToANameWithoutOne) {
    ASSERT_TRUE(Reg);
    EXPECT_EQ(Rtl::Supports<IService>(Reg)->GetVersionDescription(), "Nelko Import/Export Registry");
    // The blanks around the extension must be dropped, since the names expected below end in plain
    // ".xml".
    Reg->RegisterFileExporter("XML file", "TTestXmlExporter", " xml ", true);
    Intf<IVodRoot> object(Rtl::New<TImported>());
    // The format is found although the case differs from the registered "XML file".
    const std::string written = Reg->ExportFile(Dir + "/report", object.get(), "xml FILE");
    EXPECT_EQ(written, Dir + "/report.xml");
    EXPECT_EQ(TnTest::ReadFile(written), "xml FILE:TImported"); // the file type is the name asked for
    // A name with an extension is kept as it is, even one that differs from the format's own.
    EXPECT_EQ(Reg->ExportFile(Dir + "/report.txt", object.get(), "XML file"), Dir + "/report.txt");
    // The dot in a directory name must not be taken for an extension: "v1.2/plain" still becomes
    // "v1.2/plain.xml".
    std::filesystem::create_directory(Dir + "/v1.2");
    EXPECT_EQ(Reg->ExportFile(Dir + "/v1.2/plain", object.get(), "XML file"), Dir + "/v1.2/plain.xml");
    EXPECT_TRUE(std::filesystem::exists(Dir + "/v1.2/plain.xml"));
    // An exporter that does not say how to write fails with the base class's assertion, naming its class.
    Reg->RegisterFileExporter("Any", "TTestAnyExporter", "", false);
    EXPECT_EQ(Message([&] { Reg->ExportFile(Dir + "/other", object.get(), "Any"); }),
              "TTestAnyExporter must override TBaseObjectExporter.Execute");
}

TEST_F(ImpExpRegistryTest, ImportingFindsTheImporterByExtensionWithoutRegardToCase) {
    std::ofstream(Dir + "/data.XML") << "content";
    // Registered in lower case while the file ends in ".XML", so the lookup has to ignore case.
    Reg->RegisterFileImporter("First", "TFirstImporter", {"xml", "txt"}, false);
    Intf<IVodRoot> got = Rtl::Supports<IVodRoot>(Reg->ImportFile(Dir + "/data.XML", true));
    ASSERT_TRUE(got);
    auto* imported = static_cast<TImported*>(got->GetObject());
    EXPECT_EQ(imported->Text, "content");
    EXPECT_EQ(imported->Importer, "first");
    EXPECT_TRUE(imported->KeepUID);
    // The second registration for an extension wins.
    Reg->RegisterFileImporter("Second", "TSecondImporter", {"XML"}, true);
    got = Rtl::Supports<IVodRoot>(Reg->ImportFile(Dir + "/data.XML", false));
    EXPECT_EQ(static_cast<TImported*>(got->GetObject())->Importer, "second");
    // The base importer's multi-file call wraps the single object it reads in a list of one.
    Intf<IQblInterfaceList> many = Reg->ImportFileMulti(Dir + "/data.XML");
    ASSERT_EQ(many->GetCount(), 1);
    EXPECT_EQ(static_cast<TImported*>(Rtl::Supports<IVodRoot>(many->GetInterfaces(0))->GetObject())->Text, "content");

    Rtl::TStringList list;
    // A start value no list here could produce, so the 1 expected below must have been written by
    // the call.
    std::int32_t defaultIndex = 99;
    Reg->GetFileImporters(&list, defaultIndex);
    // "Second" took over xml, which leaves "First" with txt alone.
    EXPECT_EQ(list.Text(), "First=txt\r\nSecond=XML\r\n"); // the extension as registered last
    EXPECT_EQ(defaultIndex, 1);
    Reg->UnregisterFileImporter("second");
    EXPECT_EQ(Reg->GetDefaultImporter(), "Second"); // cleared only for the exact name
    Reg->UnregisterFileImporter("Second");
    EXPECT_EQ(Reg->GetDefaultImporter(), "");
    // The list still holds the earlier entries; the text expected next shows that the call
    // replaces them.
    Reg->GetFileImporters(&list, defaultIndex);
    EXPECT_EQ(list.Text(), "First=txt\r\n");
    EXPECT_EQ(defaultIndex, -1);
    // Removing "Second" does not hand xml back to "First", so no importer is left for the file.
    EXPECT_EQ(ErrorNo([&] { Reg->ImportFile(Dir + "/data.XML", false); }), 1241);
}

TEST_F(ImpExpRegistryTest, ImporterErrors) {
    EXPECT_EQ(ErrorNo([&] { Reg->CreateImporterByName(""); }), 1237);
    EXPECT_EQ(Message([&] { Reg->CreateImporterByName(""); }),
              "Attempt to create object importer without specifying an importer name!");
    EXPECT_EQ(Message([&] { Reg->CreateImporterByName("Unknown"); }), "Invalid importer type: \"Unknown\"!");
    // The class exists, so it can be created, but it fails the interface check with 1243 once an
    // importer is wanted.
    Reg->RegisterFileImporter("NotOne", "TImported", {"no"}, false);
    EXPECT_EQ(ErrorNo([&] { Reg->CreateImporter("x.no"); }), 1243);
    EXPECT_EQ(Message([&] { Reg->CreateImporter("x.no"); }),
              "The class specified by importer type \"NotOne\" does not implement the required IObjectImporter "
              "interface!");
    // The dot belongs to the directory, so the message shows an empty extension.
    EXPECT_EQ(Message([&] { Reg->CreateImporter("dir.d/noext"); }),
              "Couldn't find a file importer that knows how to handle files with the \"\" extension!");
    // A class the class registry does not know fails when used, not when registered.
    Reg->RegisterFileImporter("Ghost", "TGhostImporter", {"gh"}, false);
    EXPECT_THROW(Reg->CreateImporter("a.gh"), Rtl::EClassNotFound);
    // The base importer must be told how to read.
    Reg->RegisterFileImporter("Base", "TBaseObjectImporter", {"base"}, false);
    EXPECT_THROW(Reg->ImportFile("a.base", false), Rtl::EAssertionFailed);
    EXPECT_THROW(Reg->ImportFileMulti("a.base"), Rtl::EAssertionFailed);
}

TEST_F(ImpExpRegistryTest, ExporterErrors) {
    // The null object does not matter here: the unknown format is reported instead.
    EXPECT_EQ(Message([&] { Reg->ExportFile("a", nullptr, "None"); }),
              "Couldn't find a file exporter that knows how to handle files of type \"None\"!");
    // A blank class name counts as none and gives 1238, not an unknown class.
    Reg->RegisterFileExporter("NoClass", " ", "x", false);
    EXPECT_EQ(ErrorNo([&] { Reg->ExportFile("a", nullptr, "NoClass"); }), 1238);
    EXPECT_EQ(Message([&] { Reg->ExportFile("a", nullptr, "NoClass"); }),
              "Invalid exporter type (\"NoClass\"), no classname associated!");
    Reg->RegisterFileExporter("Wrong", "TImported", "x", false);
    EXPECT_EQ(ErrorNo([&] { Reg->ExportFile("a", nullptr, "Wrong"); }), 1239);
    std::string extension;
    // The direct call finds the format in any case too, and fails for the same missing class name.
    EXPECT_THROW(Impl()->CreateExporter("nocLASS", extension), EImpExpRegistry);
    // "NoClass" and "Wrong" both carry the extension x, so a failed export that had still written
    // would have left "a.x" in the working directory.
    EXPECT_FALSE(std::filesystem::exists("a.x"));
}

TEST_F(ImpExpRegistryTest, ListingExportersForAnObjectOrAClass) {
    Reg->RegisterFileExporter("XML", "TTestXmlExporter", "xml", false);
    Reg->RegisterFileExporter("Any", "TTestAnyExporter", "", true);
    Reg->RegisterFileExporter("Text", "TTestAnyExporter", "txt", false);
    // The count stays at 3 and the entry keeps its place: XML is still listed before Text, now
    // with kxo.
    Reg->RegisterFileExporter("XML", "TTestXmlExporter", "kxo", false); // replaced in place
    EXPECT_EQ(Reg->GetExporterCount(), 3);
    Rtl::TStringList list;
    std::int32_t defaultIndex = 0;
    Intf<IVodRoot> root(Rtl::New<TImported>());
    Reg->GetFileExporters(root.get(), &list, defaultIndex);
    EXPECT_EQ(list.Text(), "XML=kxo\r\nText=txt\r\n");
    EXPECT_EQ(defaultIndex, -1); // the default has no extension and is not listed
    Reg->SetDefaultExporter("Text");
    // This object has no IVodRoot, so the XML exporter declines it and Text remains as the one
    // entry.
    Intf<Rtl::IInterface> plain(Rtl::New<Rtl::TInterfacedObject>());
    Reg->GetFileExporters(plain.get(), &list, defaultIndex);
    EXPECT_EQ(list.Text(), "Text=txt\r\n");
    // The index counts within the filled list, not among all registrations: Text is 0 here and 1
    // below, where XML precedes it.
    EXPECT_EQ(defaultIndex, 0);
    Reg->GetFileExporters(&TImported::StaticClass(), &list, defaultIndex);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(defaultIndex, 1);
    // Removing the default format also clears the default, so the next listing reports -1.
    Reg->UnregisterFileExporter("Text");
    EXPECT_EQ(Reg->GetDefaultExporter(), "");
    Reg->GetFileExporters(&TImported::StaticClass(), &list, defaultIndex);
    EXPECT_EQ(defaultIndex, -1);
    // The cast selects the overload that takes a class; a null class is refused by an assertion.
    EXPECT_THROW(Reg->GetFileExporters(static_cast<Rtl::TClass>(nullptr), &list, defaultIndex), Rtl::EAssertionFailed);
    // A broken registration shows up when the formats are listed.
    Reg->RegisterFileExporter("Broken", "TNoSuchExporter", "b", false);
    EXPECT_THROW(Reg->GetFileExporters(root.get(), &list, defaultIndex), Rtl::EClassNotFound);
    // The list's update bracket must be closed even though the listing was cut short by the
    // exception.
    EXPECT_EQ(list.UpdateCount(), 0);
}

TEST_F(ImpExpRegistryTest, ObjectNamesBecomeValidFileNames) {
    // Spaces and parentheses are valid and stay.
    EXPECT_EQ(Reg->ObjectNameToFileName("Plate 7 (final)"), "Plate 7 (final)");
    EXPECT_EQ(Reg->ObjectNameToFileName("Run 3/4 & more"), "Run 3_4 & more");
    EXPECT_EQ(Reg->ObjectNameToFileName("a:b"), "a_b");
    // Characters are replaced one for one: the backslash gives one underscore, and the six
    // characters after y give six.
    EXPECT_EQ(Reg->ObjectNameToFileName("x\\y*?<>|\""), "x_y______");
    EXPECT_EQ(Message([&] { Reg->ObjectNameToFileName(""); }), "Could not make \"\" a valid filename.");
}

TEST_F(ImpExpRegistryTest, Migrators) {
    Intf<IObjectMigrator> m1(Rtl::New<TTestMigrator>("Old"));
    // Differs from the first in case alone, which is enough to clash with it.
    Intf<IObjectMigrator> m2(Rtl::New<TTestMigrator>("old"));
    Reg->RegisterObjectMigrator(m1.get());
    // Null is ignored, as the count of 1 below confirms.
    Reg->RegisterObjectMigrator(nullptr);
    EXPECT_THROW(Reg->RegisterObjectMigrator(m2.get()), Rtl::EStringListError);
    EXPECT_EQ(Reg->GetMigratorCount(), 1);
    EXPECT_EQ(Reg->GetMigrators(0), m1);
    EXPECT_EQ(Reg->MigratorByName("OLD"), m1);
    EXPECT_FALSE(Reg->MigratorByName("New"));
    // m2 was refused above, yet passing it removes m1, because the entry is found by name without
    // regard to case.
    Reg->UnregisterObjectMigrator(m2.get()); // the entry of its name
    EXPECT_EQ(Reg->GetMigratorCount(), 0);
}

TEST_F(ImpExpRegistryTest, AwareServicesFindTheRegistryWhenLoaded) {
    Intf<IImpExpAwareService> formats = Rtl::Supports<IImpExpAwareService>(Framework.Load("TestFormats"));
    ASSERT_TRUE(formats);
    // The service must have found the very registry the fixture loaded, not a second one.
    EXPECT_EQ(formats->GetRegistry(), Reg);
    EXPECT_EQ(Reg->GetExporterCount(), 1);
    // Both references are dropped before unloading, so the test itself keeps neither service
    // alive.
    formats = nullptr;
    Reg = nullptr;
    Framework.Unload("TestFormats");
    Framework.Unload("ImpExpRegistry");
    // Reports with other numbers are tolerated; 1361 alone fails the test.
    for (const auto& report : Framework.Errors->Reports) EXPECT_NE(report.ErrorNo, 1361u) << report.Message;
}

} // namespace

} // namespace ImpExpRegistryTests
