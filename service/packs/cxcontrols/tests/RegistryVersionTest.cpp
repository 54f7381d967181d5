#include "service/packs/cxcontrols/CXRegistry.h"
#include "service/packs/cxcontrols/CXSWVersion.h"

#include "platform/rtl/Lists.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace RegistryVersionTests {

using namespace CXControls;
using TnTest::MessageOf;

// Both scopes of the settings store in a temporary folder.
struct RegistryFixture : ::testing::Test {
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, (Folder.Path() / "user").string());
        Settings::SetFolder(Settings::TRootKey::LocalMachine, (Folder.Path() / "machine").string());
    }
    void TearDown() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
        Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
    }
    std::string FileText(Settings::TRootKey root) {
        std::ifstream in(Settings::StoreFileName(root));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TnTest::TempFolder Folder;
};

TEST_F(RegistryFixture, IniValuesAreWrittenAsTextAndReadBack) {
    {
        TRegIniFile ini("Software\\Veltra\\Service");
        ini.WriteInteger("S", "N", 5);
        ini.WriteBool("S", "B", true);
        ini.WriteString("S", "T", "text");
        EXPECT_EQ(ini.GetDataType("N"), rdUnknown); // the value lives in the section, not in the key
    }
    // Read by another object, through the file.
    TRegIniFile ini("Software\\Veltra\\Service");
    EXPECT_EQ(ini.ReadInteger("S", "N", 0), 5);
    EXPECT_TRUE(ini.ReadBool("S", "B", false));
    EXPECT_EQ(ini.ReadString("S", "T", "d"), "text");
    EXPECT_EQ(ini.ReadInteger("S", "missing", 17), 17);
    EXPECT_EQ(ini.ReadInteger("NoSection", "N", -4), -4);
    EXPECT_EQ(ini.ReadString("NoSection", "N", "dflt"), "dflt");
    ini.WriteString("S", "NotANumber", "12x");
    EXPECT_EQ(ini.ReadInteger("S", "NotANumber", 3), 3);
    // Stored as text values: a string "5", not an integer.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Veltra\\Service\\S", false));
    EXPECT_EQ(reg.GetDataType("N"), rdString);
    EXPECT_EQ(reg.ReadString("N"), "5");
    EXPECT_EQ(reg.ReadString("B"), "1");
    EXPECT_NE(FileText(Settings::TRootKey::CurrentUser).find("text"), std::string::npos);
    Rtl::TStringList names;
    ini.ReadSection("S", &names);
    EXPECT_EQ(names.Count(), 4);
    ini.EraseSection("S");
    EXPECT_EQ(ini.ReadInteger("S", "N", 0), 0);
}

TEST_F(RegistryFixture, KeysOpenBelowTheirRootWithTheAccessGiven) {
    TRegistry reg;
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(reg.Access, KEY_ALL_ACCESS);
    EXPECT_FALSE(reg.OpenKey("A\\B", false));
    ASSERT_TRUE(reg.OpenKey("A\\B", true));
    EXPECT_EQ(reg.CurrentPath(), "A\\B");
    reg.WriteInteger("I", 42);
    reg.WriteFloat("F", 2.5);
    EXPECT_EQ(reg.ReadString("missing"), "");
    ASSERT_TRUE(reg.OpenKey("C", true)); // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "A\\B\\C");
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(reg.CurrentPath(), "");
    EXPECT_FALSE(reg.KeyExists("\\A\\B"));
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\A\\B", false));
    EXPECT_EQ(reg.ReadInteger("I"), 42);
    EXPECT_EQ(reg.ReadFloat("F"), 2.5);
    EXPECT_EQ(MessageOf<ERegistryException>([&] { reg.ReadInteger("missing"); }).empty(), false);
    EXPECT_THROW(reg.ReadInteger("F"), ERegistryException); // a value of another type
    // Read access opens for reading only.
    TRegistry reader(KEY_READ);
    ASSERT_TRUE(reader.OpenKey("\\A\\B", false));
    EXPECT_EQ(reader.ReadInteger("I"), 42);
    EXPECT_THROW(reader.WriteInteger("I", 1), ERegistryException);
    // Values renamed, keys moved with what they hold.
    reg.WriteCurrency("Price", -123456);
    EXPECT_EQ(reg.ReadCurrency("Price"), -123456);
    reg.RenameValue("I", "J");
    EXPECT_FALSE(reg.ValueExists("I"));
    EXPECT_EQ(reg.ReadInteger("J"), 42);
    reg.RenameValue("J", "F"); // taken: nothing happens
    EXPECT_EQ(reg.ReadInteger("J"), 42);
    reg.CloseKey();
    reg.MoveKey("A", "Moved", true);
    EXPECT_FALSE(reg.KeyExists("\\A"));
    ASSERT_TRUE(reg.OpenKey("\\Moved\\B", false));
    EXPECT_EQ(reg.ReadInteger("J"), 42);
    EXPECT_EQ(reg.ReadFloat("F"), 2.5);
    EXPECT_TRUE(reg.KeyExists("C"));
    EXPECT_FALSE(reg.RegistryConnect("elsewhere"));
    // A root without a store opens nothing.
    TRegistry classes;
    classes.SetRootKey(HKEY_CLASSES_ROOT);
    EXPECT_FALSE(classes.OpenKey("X", true));
}

TEST_F(RegistryFixture, AMissingSectionIsMadeBelowAKeyWithReadAndWriteAccess) {
    TRegIniFile ini("Software\\Partial", KEY_READ | KEY_WRITE);
    ini.WriteString("New\\Deeper", "V", "x");
    EXPECT_EQ(ini.ReadString("New\\Deeper", "V", ""), "x");
    // Opened for reading only, the key still gets its missing section for a write made through CreateKey.
    TRegIniFile readOnly("Software\\Partial", KEY_READ);
    EXPECT_EQ(readOnly.ReadString("New\\Deeper", "V", ""), "x");
    EXPECT_THROW(readOnly.WriteString("Other", "V", "y"), ERegistryException);
}

// ---- Versions

TEST(SWVersion, TextFormsAndRanges) {
    TCXSWVersion v;
    EXPECT_EQ(v.GetAsVISBBBB(), "1.0.0.0001");
    for (const char* text : {"1.0.0.0508", "1.0.0.508"}) {
        v.SetAsString(text);
        EXPECT_EQ(v.GetAsString(), "1.0.0.0508") << text;
    }
    EXPECT_EQ(v.GetAsVIISSBBBB(), "1.00.00.0508");
    EXPECT_EQ(v.GetAsBBBB(), "0508");
    EXPECT_EQ(MessageOf<ECXSWVersionError>([&] { v.SetAsString("1.0.0.12345"); }),
              "'1.0.0.12345' is not a valid V.I.S.BBBB SW Version");
    EXPECT_EQ(MessageOf<ECXSWVersionError>([&] { v.SetAsString("10.0.0.0001"); }),
              "'10.0.0.0001' is not a valid V.I.S.BBBB SW Version");
    EXPECT_EQ(MessageOf<ECXSWVersionError>([&] { v.SetAsVISBBBB("1.0.0"); }), "'1.0.0' is not a valid V.I.S.BBBB SW Version");
    v.SetAsString("0508.a");
    EXPECT_EQ(v.Build(), 508);
    EXPECT_EQ(v.BuildIndex(), "a");
    EXPECT_EQ(v.GetAsBBBBX(), "0508.a");
    EXPECT_EQ(MessageOf<ECXSWVersionError>([&] { v.SetAsBBBBX("0508.ab"); }), "'0508.ab' is not a valid BBBB.X SW Version");
    EXPECT_EQ(MessageOf<ECXSWVersionError>([&] { v.SetAsString("0508.ab"); }),
              "'0508.ab' is not a valid V.I.S.BBBB SW Version");
    EXPECT_EQ(MessageOf<ECXSWVersionError>([&] { v.SetAsString("x"); }), "'x' is not a valid BBBB SW Version");
    EXPECT_EQ(MessageOf<ECXSWVersionError>([&] { TCXSWVersion().GetAsBBBBX(); }),
              "'' is not a valid BuildIndex(X) for a BBBB.X SW Version");
    // Each setter's range, at its edges.
    struct Range {
        void (TCXSWVersion::*set)(int);
        int low, high;
        const char* name;
    } ranges[] = {{&TCXSWVersion::SetMajorVersion, 0, 9, "MajorVersion"},
                  {&TCXSWVersion::SetMinorVersion, 0, 99, "MinorVersion"},
                  {&TCXSWVersion::SetRevision, 0, 99, "Revision"},
                  {&TCXSWVersion::SetBuild, 0, 9999, "Build"},
                  {&TCXSWVersion::SetBuildYear, 1980, 2079, "BuildYear"},
                  {&TCXSWVersion::SetBuildNumber, 0, 99, "BuildNumber"}};
    for (const Range& r : ranges) {
        TCXSWVersion x;
        (x.*r.set)(r.low);
        (x.*r.set)(r.high);
        EXPECT_EQ(MessageOf<ECXSWVersionError>([&] { (x.*r.set)(r.high + 1); }),
                  "'" + std::to_string(r.high + 1) + "' is not a valid " + r.name);
        EXPECT_EQ(MessageOf<ECXSWVersionError>([&] { (x.*r.set)(r.low - 1); }),
                  "'" + std::to_string(r.low - 1) + "' is not a valid " + r.name);
    }
    EXPECT_THROW(v.SetBuildIndex("ab"), ECXSWVersionError);
}

TEST(SWVersion, BuildYearsCompareAcrossTheCentury) {
    TCXSWVersion v;
    v.SetBuild(9912);
    EXPECT_EQ(v.BuildYear(), 1999);
    v.SetBuildYear(2004);
    EXPECT_EQ(v.Build(), 412);
    v.SetBuild(7999);
    EXPECT_EQ(v.BuildYear(), 2079);
    v.SetBuild(8000);
    EXPECT_EQ(v.BuildYear(), 1980);
    EXPECT_EQ(TCXSWVersion::Compare("1.0.0.9912", "1.0.0.0001"), -1);
    EXPECT_EQ(TCXSWVersion::Compare("1.0.0.0001", "1.0.0.9912"), 1);
    EXPECT_EQ(TCXSWVersion::Compare("1.2.0.0001", "1.1.9.0001"), 1);
    EXPECT_EQ(TCXSWVersion::Compare("1.0.0.0507", "1.0.0.0508"), -1);
    TCXSWVersion a, b;
    a.SetAsString("1.0.0.0508");
    a.SetBuildIndex("a");
    b.SetAsString("1.0.0.0508");
    EXPECT_EQ(a.CompareWith(b), 0); // an empty index compares equal
    b.SetBuildIndex("b");
    EXPECT_EQ(a.CompareWith(b), -1);
    EXPECT_EQ(a.CompareWith("1.0.0.0508"), 0);
}

} // namespace RegistryVersionTests
