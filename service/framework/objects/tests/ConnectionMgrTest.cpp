/*
 * Exercises the settings manager against a settings store redirected into a temporary folder. The
 * tests plant raw values with Store, read a section through GetConnection as name=value lines,
 * save lines with SetSettings and look at the raw result with Stored. Going round the manager on
 * one side of each check shows where the stored form and the delivered form differ: value names,
 * defaults, resolved hosts and protected secrets. The fixture sets both roots before a test body
 * runs and resets them afterwards.
 */
#include "service/framework/objects/ConnectionMgr.h"

#include "persistence/impDUDuvProvider.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "service/packs/cxcontrols/StringManipulation.h"

#include <gtest/gtest.h>

#include <memory>

using namespace AppFrameObjects;

namespace {

// Ends with a backslash because the section keys are appended to it directly.
constexpr const char* ProductKey = "\\Software\\Veltra Diagnostics\\QTR\\";

class SettingsManagerTest : public ::testing::Test {
protected:
    // Manager is a fixture member and so is constructed before this runs; only calls made from the
    // test body on work with the redirected roots.
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
    }
    // Runs before the fixture's members are destroyed, so neither root still points below Temp
    // when that folder object goes away.
    void TearDown() override {
        for (auto root : {Settings::TRootKey::CurrentUser, Settings::TRootKey::LocalMachine}) Settings::SetFolder(root, "");
    }
    // Writes under the raw key and value names, without the manager, so a test decides exactly
    // what a later read will meet.
    static void Store(const std::string& key, const std::string& name, const std::string& value) {
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        store.OpenKey(ProductKey + key, true);
        store.WriteString(name, value);
    }
    // An absent key and an absent value both give "<missing>", which keeps them apart from a value
    // stored as an empty string.
    static std::string Stored(const std::string& key, const std::string& name) {
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        if (!store.OpenKeyReadOnly(ProductKey + key) || !store.ValueExists(name)) return "<missing>";
        return store.ReadString(name);
    }
    // The caller of GetConnection owns the list, so it is wrapped at once. An exception for an
    // unknown section passes through to the test.
    std::unique_ptr<Rtl::TStringList> Get(const std::string& section) {
        return std::unique_ptr<Rtl::TStringList>(Manager.GetConnection(section));
    }
    TnTest::TempFolder Temp;
    TSettingsManager Manager;
};

} // namespace

TEST_F(SettingsManagerTest, SixSectionsAndUnknownOnes) {
    Store("Application Settings", "Product Version", "2.1.0.0508");
    Store("Application Settings", "Configuration Datas BPL", "/opt/qs/startup.xml");
    Store("ApplicationTracerProperties", "ApplicationTraceFileName", "app.trc");
    Store("InstrumentTracerProperties", "InstrumentTraceFilePath", "/var/trace");
    // Stored names lose their spaces in the list: "Product Version" becomes ProductVersion. The
    // configuration line comes first although it was stored second.
    EXPECT_EQ(Get("Application")->Text(), "ConfigurationDatasBPL=/opt/qs/startup.xml\r\nProductVersion=2.1.0.0508\r\n");
    EXPECT_EQ(Get("ApplicationTracer")->Text(), "ApplicationTraceFileName=app.trc\r\n");
    EXPECT_EQ(Get("InstrumentTracer")->Text(), "InstrumentTraceFilePath=/var/trace\r\n");
    EXPECT_EQ(Get("Localization")->Text(),
              "Language=No Language\r\nRessourceLocation=..\\Languages\r\nTraceFileLocation=..\\Languages\r\n");
    // Nothing is stored for this section either, so the server values checked here are defaults.
    // For the password the line itself is looked up: -1 means there is none, not even an empty
    // one.
    const auto db = Get("DB");
    EXPECT_EQ(db->Values("CharacterSet"), "ISO_8859_1");
    EXPECT_EQ(db->Values("Server"), "localhost");
    EXPECT_EQ(db->Values("ServerIP"), "127.0.0.1");
    EXPECT_EQ(db->IndexOfName("Password"), -1);
    // No stored address: no line at all.
    EXPECT_EQ(Get("Instrument")->Count(), 0);
    // Reading a section leaves an entry for it in the manager, even when the section gave no
    // lines.
    ASSERT_NE(Manager.Kept("Instrument"), nullptr);
    // Section names are matched with their case: "application" fails where "Application" worked
    // above. The message repeats the name as it was asked for, as in "Could not find application
    // Settings".
    for (const std::string name : {"ApplicationFramework", "application", "Nothing"})
        EXPECT_EQ(TnTest::MessageOf<AppFrameBase::ESettingsNotFound>([&] { Get(name); }),
                  "Could not find " + name + " Settings");
    // The classes are registered by name.
    EXPECT_NE(Rtl::GetClass("TSettingsManager"), nullptr);
    EXPECT_EQ(GeTSettingsManager(), GeTSettingsManager());
}

TEST_F(SettingsManagerTest, SetSettingsRules) {
    Rtl::TStringList lines;
    lines.Add("ProductVersion=9.9");
    lines.Add("IPAddress=10.0.0.7");
    // The same two lines go to three sections in turn. The Application section does not store the
    // version offered here, and Localization does not even get its _Version value.
    Manager.SetSettings("Application", &lines);
    EXPECT_EQ(Stored("Application Settings", "Product Version"), "<missing>");
    Manager.SetSettings("Localization", &lines);
    EXPECT_EQ(Stored("Localization", "_Version"), "<missing>");
    Manager.SetSettings("Instrument", &lines);
    EXPECT_EQ(Stored("InstrumentProperties", "IPAddress"), "10.0.0.7");
    // An empty value clears nothing.
    Rtl::TStringList empty;
    empty.Add("IPAddress=");
    Manager.SetSettings("Instrument", &empty);
    EXPECT_EQ(Stored("InstrumentProperties", "IPAddress"), "10.0.0.7");
    EXPECT_EQ(Get("Instrument")->Text(), "IPAddress=10.0.0.7\r\n");
    // The tracer sections keep only the base value: their own values are the store's.
    Rtl::TStringList trace;
    trace.Add("InstrumentTraceFileName=new.trc");
    Manager.SetSettings("InstrumentTracer", &trace);
    EXPECT_EQ(Stored("InstrumentTracerProperties", "InstrumentTraceFileName"), "<missing>");
    // The presence of _Version proves that the save reached this key, so the missing file name
    // above is the rule at work and not a save that did nothing.
    EXPECT_NE(Stored("InstrumentTracerProperties", "_Version"), "<missing>");
}

TEST_F(SettingsManagerTest, ServerResolutionBothWays) {
    Store("DBSettings", "Server", "127.0.0.1");
    auto db = Get("DB");
    EXPECT_EQ(db->Values("ServerIP"), "127.0.0.1");
    EXPECT_EQ(db->Values("Server"), "localhost");
    // Changes the store behind the same manager, so the next Get has to read the section afresh.
    Store("DBSettings", "Server", "localhost");
    db = Get("DB");
    EXPECT_EQ(db->Values("Server"), "localhost");
    EXPECT_EQ(db->Values("ServerIP"), "127.0.0.1");
    // A name that does not resolve.
    Store("DBSettings", "Server", "no-such-host-of-the-tests");
    EXPECT_EQ(Get("DB")->Values("ServerIP"), "0.0.0.0");
}

TEST_F(SettingsManagerTest, PlainAndScrambledSecretsAreReadAndSavedProtected) {
    Store("DBSettings", "User", "sysdba");
    std::string scrambled = "S3cret pass";
    // Works on the string in place; what is stored next is the scrambled text.
    CXControls::StringManipulation::EncryptString(scrambled, TDBProperties::ScrambleKey, 0, false);
    Store("DBSettings", "Password", scrambled);
    auto db = Get("DB");
    EXPECT_EQ(db->Values("User"), "sysdba");
    EXPECT_EQ(db->Values("Password"), "S3cret pass");
    Rtl::TStringList lines;
    // Only the database is passed in. The loop below still expects User and Password to be
    // rewritten, because a save covers the values of the section that the list does not mention.
    lines.Add("DataBase=/srv/qs/settings.fdb");
    Manager.SetSettings("DB", &lines);
    for (const char* name : {"User", "Password"}) {
        const std::string stored = Stored("DBSettings", name);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the text begins with the prefix.
        EXPECT_EQ(stored.rfind(BaseStore::impDUDuvProvider::ProtectedPrefix, 0), 0u) << name;
        EXPECT_EQ(stored.find("sysdba"), std::string::npos);
        EXPECT_EQ(stored.find("S3cret"), std::string::npos);
    }
    // The line is called DataBase, the stored value Database.
    EXPECT_EQ(Stored("DBSettings", "Database"), "/srv/qs/settings.fdb");
    // Neither stored before nor passed in: the save writes the default too.
    EXPECT_EQ(Stored("DBSettings", "WarningLevel"), "5000");
    db = Get("DB");
    EXPECT_EQ(db->Values("User"), "sysdba");
    EXPECT_EQ(db->Values("Password"), "S3cret pass");
    EXPECT_EQ(db->Values("DataBase"), "/srv/qs/settings.fdb");
    // A password kept in plain text by an older store is read as it stands and protected at the next save.
    Store("DBSettings", "Password", "plain pw");
    EXPECT_EQ(Get("DB")->Values("Password"), "plain pw");
    // The list is unchanged and says nothing about the password; the call serves to trigger the
    // save.
    Manager.SetSettings("DB", &lines);
    EXPECT_EQ(Stored("DBSettings", "Password").rfind(BaseStore::impDUDuvProvider::ProtectedPrefix, 0), 0u);
    EXPECT_EQ(Get("DB")->Values("Password"), "plain pw");
}
