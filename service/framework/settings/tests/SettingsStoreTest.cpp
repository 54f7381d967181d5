/*
 * Drives the settings classes against real storage and checks the result by a second route, such
 * as the raw file text, a separate store object or a second database connection. One load and save
 * body is shared by three probe classes, so that INI file, registry and database storage go
 * through the same reads and writes. A base fixture points both settings roots and the temporary
 * folder into a folder per test, and the database fixture adds a started access service and one
 * use of the shared mapper. The file and registry probes are registered before the first test
 * runs, the database probe just while its own suite runs.
 */
#include "service/framework/settings/CorvexBaseConfiguration.h"
#include "service/framework/settings/CustomINIFiles.h"
#include "service/framework/settings/GenericSettingsAdapter.h"
#include "service/framework/settings/SettingsDBGateway.h"

#include "objectserver/testsupport/StoreTestSupport.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variant.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"
#include "service/framework/dbaccess/OraAccessService.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace SettingsStore;

namespace {

// A settings class reading a text, an empty text, a number and a number two subkeys below its section.
class TProbeSettings : public TBaseConfiguration {
    TN_CLASS(TProbeSettings, TBaseConfiguration)
public:
    TProbeSettings() = default;
    // The order of the reads matters: GetText lists the values as they were read, and the
    // recording test relies on "_Version" at index 0, "Empty" at 2 and the width at 4. A read
    // added in the middle shifts those indexes.
    void LoadFromINI() override {
        TBaseConfiguration::LoadFromINI();
        Name = Storage()->ReadString("Name", "none");
        // The default differs from the empty text, so a stored empty value can be told from a
        // missing one: the first gives "", the second "default".
        Empty = Storage()->ReadString("Empty", "default");
        Count = Storage()->ReadInteger("Count", 3);
        // Each doubled backslash in the literal is one character, so the value name is
        // Display\A\Width.
        Width = Storage()->ReadInteger("Display\\A\\Width", 10);
    }
    // Uses the same value names as LoadFromINI. A name changed in one of the two would make the
    // next load return its default.
    void SaveToINI() override {
        TBaseConfiguration::SaveToINI();
        Storage()->WriteString("Name", Name);
        Storage()->WriteString("Empty", Empty);
        Storage()->WriteInteger("Count", Count);
        Storage()->WriteInteger("Display\\A\\Width", Width);
    }
    std::string Name, Empty;
    std::int32_t Count = 0, Width = 0;
};

// This class and the two after it add no behaviour. Registration goes by class, so separate
// classes are needed to tie the same fields to different kinds of storage.
class TIniProbe : public TProbeSettings {
    TN_CLASS(TIniProbe, TProbeSettings)
public:
    TIniProbe() = default;
};
class TRegProbe : public TProbeSettings {
    TN_CLASS(TRegProbe, TProbeSettings)
public:
    TRegProbe() = default;
};
class TDBProbe : public TProbeSettings {
    TN_CLASS(TDBProbe, TProbeSettings)
public:
    TDBProbe() = default;
};

struct TProbeRegistration {
    TProbeRegistration() {
        // The arguments are file name, section, storage class and relation, the four fields
        // FirstRegistrationKept compares.
        TBaseConfiguration::RegisterINIFileClass<TIniProbe>("probe.ini", "Probe", CXIniFileClass<TCXIniFile>(), crNotDef);
        TBaseConfiguration::RegisterINIFileClass<TRegProbe>("QTRTest", "RegProbe", CXIniFileClass<TCXRegIniFile>(), crNotDef);
        // A second registration of a class changes nothing.
        TBaseConfiguration::RegisterINIFileClass<TIniProbe>("other.ini", "Other", CXIniFileClass<TCXRegIniFile>(), crHosts);
    }
};
// The constructor of this namespace-scope object does the registering, ahead of the tests.
// TDBProbe is left out of it because FirstRegistrationKept expects creating one to fail.
const TProbeRegistration ProbeRegistration;

// The settings store of both scopes, the exchange files and the temporary folder in a folder of the test's own.
class SettingsFolders : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        // The folder has to exist, since is_empty in TempFolderEmpty throws for a path that is not
        // there.
        std::filesystem::create_directories(Temp.File("tmp"));
        const char* old = std::getenv("TMPDIR");
        // Copied before setenv runs, because the pointer from getenv may not stay valid after the
        // variable changes. FHadTmp keeps a variable that was unset apart from one that was set
        // but empty.
        FOldTmp = old ? old : "";
        FHadTmp = old != nullptr;
        setenv("TMPDIR", Temp.File("tmp").c_str(), 1);
    }
    void TearDown() override {
        if (FHadTmp)
            setenv("TMPDIR", FOldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        // The folder of a root is kept outside the fixture object and outlives it, so the two
        // roots that SetUp pointed into Temp are set again here.
        for (auto root : {Settings::TRootKey::CurrentUser, Settings::TRootKey::LocalMachine}) Settings::SetFolder(root, "");
    }
    bool TempFolderEmpty() const { return std::filesystem::is_empty(Temp.File("tmp")); }
    // Binary mode keeps the "\r\n" line ends that the tests compare. A file that can't be opened
    // gives an empty text, not an error.
    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces an existing file. The stream is a temporary that closes at the end of the
    // statement, so the text is complete on disk before the next call opens the file.
    static void WriteFile(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    TnTest::TempFolder Temp;

private:
    std::string FOldTmp;
    bool FHadTmp = false;
};

// The object comes back already loaded: right after Make the probe's Name is "none", the default
// of LoadFromINI, and not the empty text of the bare field. An unregistered class raises
// EAssertionFailed with the class name as message.
template <class C>
std::unique_ptr<C> Make() {
    return std::unique_ptr<C>(Rtl::New<C>());
}

// Opens a store of its own, so it sees what was saved and not what a settings object still holds.
// The text "<missing>" separates an absent key or value from a stored empty text.
std::string RegistryValue(const std::string& key, const std::string& name) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    if (!store.OpenKeyReadOnly(key) || !store.ValueExists(name)) return "<missing>";
    return store.ReadString(name);
}

} // namespace

// ---- Configuration base and the file and registry kinds

using SettingsConfigurationTest = SettingsFolders;

// The third call in TProbeRegistration offered TIniProbe another file, section, storage class and
// relation, so each of the four fields would show if it had replaced the first.
TEST_F(SettingsConfigurationTest, FirstRegistrationKept) {
    const TClassEntry* entry = FIniFileClassList().FindClassName("TIniProbe");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->FileName, "probe.ini");
    EXPECT_EQ(entry->Section, "Probe");
    EXPECT_EQ(entry->Relation, crNotDef);
    EXPECT_EQ(entry->StorageClass, CXIniFileClass<TCXIniFile>());
    EXPECT_EQ(FIniFileClassList().FindClassName("tiniprobe"), nullptr); // names compare exactly
    // Holds whether the database suite runs before or after this test, since that suite
    // unregisters TDBProbe again when it ends.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([] { Make<TDBProbe>(); }), "TDBProbe");
}

TEST_F(SettingsConfigurationTest, LoadAndSaveThroughFileAndRegistryWithRecording) {
    auto ini = Make<TIniProbe>();
    EXPECT_EQ(ini->Name, "none");
    // Nothing has been stored yet in the test's fresh folder, and -1 stands for a version that is
    // absent.
    EXPECT_EQ(ini->GetVersion(), -1);
    ini->Name = "first";
    ini->Empty = "";
    ini->Count = 42;
    ini->SetVersion(2);
    ini->Save();
    const std::string iniFile = Settings::Folder(Settings::TRootKey::CurrentUser) + "/probe.ini";
    const std::string text = Read(iniFile);
    // In the file an empty value is a bare "Empty=". The marker text belongs to the recorded form
    // that GetText returns, as checked further down, and must not reach the file.
    EXPECT_NE(text.find("Empty=\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(EmptyStringMarker), std::string::npos);

    auto reg = Make<TRegProbe>();
    reg->Name = "second";
    reg->Empty = "";
    reg->Width = 640;
    reg->Save();
    // Two backslashes in a value name: the value two subkeys below the section.
    EXPECT_EQ(RegistryValue("\\Software\\Veltra Diagnostics\\QTRTest\\RegProbe\\Display\\A", "Width"), "640");
    // An empty text is stored as a value of its own; had the save skipped it, the result would be
    // "<missing>".
    EXPECT_EQ(RegistryValue("\\Software\\Veltra Diagnostics\\QTRTest\\RegProbe", "Empty"), "");

    // Both objects are created before the first pass and handed over as raw pointers, because an
    // initializer list needs one element type. Each pass takes ownership of its object on entry.
    for (TProbeSettings* s : {static_cast<TProbeSettings*>(Make<TIniProbe>().release()),
                              static_cast<TProbeSettings*>(Make<TRegProbe>().release())}) {
        std::unique_ptr<TProbeSettings> owned(s);
        EXPECT_EQ(s->Empty, "");
        Rtl::TStringList recorded;
        s->GetText(&recorded);
        // Five lines: "_Version" from the base class and the four values that TProbeSettings
        // reads.
        ASSERT_EQ(recorded.Count(), 5);
        EXPECT_EQ(recorded.Names(0), "_Version");
        EXPECT_EQ(recorded.Strings(2), std::string("Empty=") + EmptyStringMarker);
        EXPECT_EQ(recorded.Names(4), "Display\\A\\Width");
    }
    auto again = Make<TIniProbe>();
    EXPECT_EQ(again->Count, 42);
    EXPECT_EQ(again->GetVersion(), 2);
}

// Runs the same steps on file and registry storage. With version 3 stored, a text of version 2 is
// ignored and one of version 4 is taken; version 1 is then taken because the second argument
// forces it. Load follows before each check, since the checks look at a field filled from the
// store.
TEST_F(SettingsConfigurationTest, SetTextVersionRules) {
    for (int kind = 0; kind < 2; ++kind) {
        std::unique_ptr<TProbeSettings> s(kind == 0 ? static_cast<TProbeSettings*>(Make<TIniProbe>().release())
                                                    : static_cast<TProbeSettings*>(Make<TRegProbe>().release()));
        Rtl::TStringList withoutVersion;
        withoutVersion.Add("Name=noVersion");
        s->SetText(&withoutVersion, false); // the store has no "_Version" yet: written
        s->Load();
        EXPECT_EQ(s->Name, "noVersion");
        s->SetVersion(3);
        // Puts version 3 into the store, which is what the texts that follow are measured against.
        s->Save();
        s->SetText(&withoutVersion, false);
        Rtl::TStringList older;
        older.Add("_Version=2");
        older.Add("Name=older");
        s->SetText(&older, false);
        s->Load();
        EXPECT_EQ(s->Name, "noVersion") << kind;
        // Edits the same list in place, so the name "older" that was refused with version 2 is now
        // offered with version 4.
        older.SetValues("_Version", "4");
        s->SetText(&older, false);
        s->Load();
        EXPECT_EQ(s->Name, "older") << kind;
        older.SetValues("_Version", "1");
        older.SetValues("Name", "forced");
        s->SetText(&older, true);
        s->Load();
        EXPECT_EQ(s->Name, "forced") << kind;
    }
}

namespace {
struct TChangeReceiver {
    std::vector<std::string> Events;
    void Changed(const std::string& event) { Events.push_back(event); }
};
} // namespace

TEST_F(SettingsConfigurationTest, ChangeEventsReachEverySubscriber) {
    // Declared outside the block below because the bound events hold the addresses of these
    // receivers, which must outlive the objects that subscribe them.
    TChangeReceiver first, second;
    // The notifier belongs to the class entry and not to an object, so two objects of the same
    // class share one list of receivers.
    TEventNotifier& notifier = FIniFileClassList().FindClassName("TIniProbe")->Notifier;
    {
        auto a = Make<TIniProbe>();
        auto b = Make<TIniProbe>();
        a->SetOnChangedEvent(TOnChangedEvent::Bind<&TChangeReceiver::Changed>(&first));
        b->SetOnChangedEvent(TOnChangedEvent::Bind<&TChangeReceiver::Changed>(&second));
        a->SetOnChangedEvent(TOnChangedEvent::Bind<&TChangeReceiver::Changed>(&first)); // once only
        EXPECT_EQ(notifier.Receivers.Count(), 2);
        // An event whose name differs from the notifier's EventName is not passed on.
        notifier.OnDBEvent("another event");
        EXPECT_TRUE(first.Events.empty());
        notifier.OnDBEvent(notifier.EventName);
        EXPECT_EQ(first.Events.size(), 1u);
        EXPECT_EQ(second.Events.size(), 1u);
        // Assigning nullptr takes back the subscription of this object alone; the one of the other
        // object stays.
        b->SetOnChangedEvent(nullptr);
        EXPECT_EQ(notifier.Receivers.Count(), 1);
        // With one receiver left the valid index is 0, so asking for 1 raises and doesn't return
        // an empty event.
        EXPECT_THROW(notifier.Receivers.Get(1), Rtl::EAssertionFailed);
    }
    EXPECT_EQ(notifier.Receivers.Count(), 0); // the destructor unsubscribes
}

TEST_F(SettingsConfigurationTest, IniFileNamesAndDateTexts) {
    // A bare name lands in the current user's settings folder. A name with a folder part stays
    // where it points and has its backslashes turned into slashes, and an absolute path is kept as
    // it is.
    EXPECT_EQ(TCXIniFile::ResolveFileName("Commands.ini"), Settings::Folder(Settings::TRootKey::CurrentUser) + "/Commands.ini");
    EXPECT_EQ(TCXIniFile::ResolveFileName("conf\\Commands.ini"), "conf/Commands.ini");
    EXPECT_EQ(TCXIniFile::ResolveFileName("/etc/x/Commands.ini"), "/etc/x/Commands.ini");
    const Rtl::TDateTime last = StrToDateTimeFix("31.12.2004 23:59:58");
    // A TDateTime counts days, so a second is 1/86400: midnight of 1 January 2005 less two seconds
    // is 23:59:58 on the last day of 2004.
    EXPECT_DOUBLE_EQ(last, Rtl::EncodeDate(2005, 1, 1) - 2.0 / 86400);
    EXPECT_EQ(DateTimeToStrFix(last), "31.12.2004 23:59:58");
    EXPECT_THROW(StrToDateTimeFix("2004-12-31 23:59:58"), Rtl::EConvertError);
    TCXIniFile file(Temp.File("dates.ini"), "Dates", nullptr, crNotDef, "");
    // StrToDateTimeFix raises on this text, yet ReadDateTime turns the same stored text into the
    // caller's default, here 7.5.
    file.WriteString("When", "2004-12-31 23:59:58");
    file.OpenINIForRead();
    EXPECT_DOUBLE_EQ(file.ReadDateTime("When", 7.5), 7.5);
    file.WriteDateTime("Then", last);
    EXPECT_DOUBLE_EQ(file.ReadDateTime("Then", 0), last);
}

// ---- Exchange files and archives

using SettingsExchangeTest = SettingsFolders;

TEST_F(SettingsExchangeTest, ExportAndImportThroughAnExchangeFile) {
    auto ini = Make<TIniProbe>();
    ini->Name = "exported";
    ini->Empty = "";
    ini->Save();
    const std::string file = Temp.File("settings.def");
    // An existing file keeps what the export does not write.
    WriteFile(file, "[General File Information]\r\nVersion=1\r\n[Probe]\r\nKept=yes\r\nName=old\r\n[Foreign]\r\nA=1\r\n");
    // The export merges into the existing file: it replaces Name, but leaves Kept in the same
    // section and the whole Foreign section alone.
    FIniFileClassList().ExportSettings(file, nullptr);
    TIniFile exchange(file);
    EXPECT_EQ(exchange.ReadString("Probe", "Name", ""), "exported");
    EXPECT_EQ(exchange.ReadString("Probe", "Kept", ""), "yes");
    EXPECT_EQ(exchange.ReadString("Foreign", "A", ""), "1");
    EXPECT_EQ(exchange.ReadString("Probe", "IniType", ""), "2");
    EXPECT_EQ(exchange.ReadString("Probe", "IniFileName", ""), "probe.ini");
    // Both checks are needed: the value exists, and reading it gives the empty text and not the
    // default "x".
    EXPECT_TRUE(exchange.ValueExists("Probe", "Empty"));
    EXPECT_EQ(exchange.ReadString("Probe", "Empty", "x"), "");
    // No TRegProbe was created or saved in this test, so a class is exported even when nothing is
    // stored for it.
    EXPECT_TRUE(exchange.SectionExists("RegProbe"));

    // The store must differ from the exchange file here, or the check after the import would pass
    // without the import doing anything.
    ini->Name = "changed";
    ini->Save();
    FIniFileClassList().ImportSettings(file);
    EXPECT_EQ(Make<TIniProbe>()->Name, "exported");

    // Progress: the class name, its index and the last index, for every registered class.
    std::vector<std::string> progress;
    FIniFileClassList().OnProgress = [&](const std::string& name, int pos, int max) {
        progress.push_back(name + " " + std::to_string(pos) + "/" + std::to_string(max));
    };
    FIniFileClassList().ImportSettings(file);
    // The class list outlives this test and the callback refers to the local vector, so it must be
    // removed before the vector goes away.
    FIniFileClassList().OnProgress = nullptr;
    // One call per registered class. The position starts at 0 and the maximum is the last index,
    // so with two classes the last text would end in "1/1".
    ASSERT_EQ(static_cast<int>(progress.size()), FIniFileClassList().Count());
    EXPECT_EQ(progress.back(), FIniFileClassList().Items(FIniFileClassList().Count() - 1)->ClassName + " " +
                                   std::to_string(FIniFileClassList().Count() - 1) + "/" +
                                   std::to_string(FIniFileClassList().Count() - 1));

    // The exclusion list compares class names exactly.
    const std::string second = Temp.File("second.def");
    Rtl::TStringList exclusions;
    exclusions.Add("TRegProbe");
    // Differs from the class name in case only and therefore excludes nothing, which is why the
    // Probe section is still expected.
    exclusions.Add("tiniprobe");
    FIniFileClassList().ExportSettings(second, &exclusions);
    EXPECT_FALSE(TIniFile(second).SectionExists("RegProbe"));
    EXPECT_TRUE(TIniFile(second).SectionExists("Probe"));
}

TEST_F(SettingsExchangeTest, InvalidAndMissingExchangeFiles) {
    const std::string bad = Temp.File("bad.def");
    // The file has a section but no "General File Information" header, and that is enough for both
    // export and import to refuse it.
    WriteFile(bad, "[Probe]\r\nName=x\r\n");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { FIniFileClassList().ExportSettings(bad, nullptr); }),
              "Not a valid settings file.");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { FIniFileClassList().ImportSettings(bad); }),
              "Not a valid settings file.");
    auto ini = Make<TIniProbe>();
    ini->Name = "stays";
    ini->Save();
    const std::string missing = Temp.File("missing.def");
    FIniFileClassList().ImportSettings(missing);
    // Importing a file that doesn't exist creates it with the bare header and leaves the stored
    // settings as they were.
    EXPECT_EQ(Read(missing), "[General File Information]\r\nVersion=1\r\n\r\n");
    EXPECT_EQ(Make<TIniProbe>()->Name, "stays");
}

TEST_F(SettingsExchangeTest, ArchivesInAnyCaseHoldOneAesEntry) {
    auto ini = Make<TIniProbe>();
    for (const std::string name : {"a.ZIP", "b.zip", "c.Zip"}) {
        ini->Name = "zipped " + name;
        ini->Save();
        const std::string archive = Temp.File(name);
        FIniFileClassList().ExportSettings(archive, nullptr);
        // TMPDIR points into the test's folder, so a working file left behind by the export would
        // show up here.
        EXPECT_TRUE(TempFolderEmpty());
        int error = 0;
        zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
        ASSERT_NE(z, nullptr) << name;
        ASSERT_EQ(zip_get_num_entries(z, 0), 1);
        zip_stat_t st;
        zip_stat_index(z, 0, 0, &st);
        // The name belongs to the open archive, so it is compared before zip_discard closes it.
        EXPECT_STREQ(st.name, "ExportedSettings.DEF");
        EXPECT_EQ(st.encryption_method, ZIP_EM_AES_256);
        zip_discard(z);
        // Stored after the export, so the value found after the import can only have come from the
        // archive.
        ini->Name = "before import";
        ini->Save();
        FIniFileClassList().ImportSettings(archive);
        EXPECT_TRUE(TempFolderEmpty());
        EXPECT_EQ(Make<TIniProbe>()->Name, "zipped " + name);
    }
    // Another extension is a plain exchange file.
    FIniFileClassList().ExportSettings(Temp.File("plain.zipx"), nullptr);
    // Searching backwards from position 0 can match at the very start only, so this tests for a
    // prefix: the file begins with the readable header and is no archive.
    EXPECT_EQ(Read(Temp.File("plain.zipx")).rfind("[General File Information]", 0), 0u);
}

TEST_F(SettingsExchangeTest, ArchivesWithoutTheEntryOrWithAnotherPassword) {
    const std::string other = Temp.File("other.zip");
    {
        // Builds a valid archive with one entry of another name, so the import fails on the entry
        // it looks for and not on the archive format.
        int error = 0;
        zip_t* z = zip_open(other.c_str(), ZIP_CREATE, &error);
        const std::string text = "hello";
        // The source refers to the text without copying it, and libzip reads it when the archive
        // is closed, so the text has to live until zip_close.
        zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
        zip_file_add(z, "readme.txt", src, 0);
        zip_close(z);
    }
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { FIniFileClassList().ImportSettings(other); }),
              other + " is not a valid settings file.");
    EXPECT_TRUE(TempFolderEmpty());

    auto ini = Make<TIniProbe>();
    ini->Name = "exported";
    ini->Save();
    const std::string archive = Temp.File("settings.zip");
    FIniFileClassList().ExportSettings(archive, nullptr);
    ini->Name = "kept";
    ini->Save();
    {
        // Changes the password after the archive was written, so the archive and the import no
        // longer agree. The value goes into this test's own machine folder and doesn't reach other
        // tests.
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        store.OpenKey("\\Software\\Veltra Diagnostics\\SettingsStore", true);
        store.WriteString("ArchivePassword", "another one");
    }
    EXPECT_EQ(ArchivePassword(), "another one");
    EXPECT_THROW(FIniFileClassList().ImportSettings(archive), Rtl::Exception);
    EXPECT_TRUE(TempFolderEmpty());
    // The failed import must neither leave a working file nor change the stored settings.
    EXPECT_EQ(Make<TIniProbe>()->Name, "kept");
}

TEST_F(SettingsExchangeTest, ReadsTraditionalArchives) {
    // With no password stored in this test's fresh folder, the built-in one applies.
    EXPECT_EQ(ArchivePassword(), DefaultArchivePassword);
    EXPECT_EQ(std::string(DefaultArchivePassword).size(), 10u);
    const std::string archive = Temp.File("traditional.ZIP");
    std::filesystem::copy_file(TnTest::DataPath(__FILE__, "traditional.zip"), archive);
    FIniFileClassList().ImportSettings(archive);
    auto ini = Make<TIniProbe>();
    EXPECT_EQ(ini->Name, "fromTraditional");
    // The test never sets a version, so the 5 comes from the archive; an empty store would give
    // -1.
    EXPECT_EQ(ini->GetVersion(), 5);
    EXPECT_TRUE(TempFolderEmpty());
}

// ---- Generic adapter

namespace {

class TLimits : public Rtl::TPersistent {
    TN_CLASS(TLimits, Rtl::TPersistent)
public:
    TLimits() = default;
    static const Rtl::TPropertyTable& PublishedProperties() {
        // Built on the first call and shared by all later ones.
        static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TLimits>().Property("Max", &TLimits::Max).Build();
        return table;
    }
    std::int32_t Max = 0;
};

class TAdapted : public Rtl::TPersistent {
    TN_CLASS(TAdapted, Rtl::TPersistent)
public:
    TAdapted() = default;
    static const Rtl::TPropertyTable& PublishedProperties() {
        static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TAdapted>()
                                                     .Property("Count", &TAdapted::Count)
                                                     .Property("Enabled", &TAdapted::Enabled)
                                                     .Property("Title", &TAdapted::Title)
                                                     .Property("Limits", &TAdapted::GetLimits, &TAdapted::SetLimits)
                                                     .Build();
        return table;
    }
    // Returns the address of the member, not a copy, so a load writes straight into FLimits. The
    // object keeps ownership and the caller must not free the result.
    TLimits* GetLimits() const { return const_cast<TLimits*>(&FLimits); }
    // Can stay empty because nested values arrive through the pointer from GetLimits: the adapter
    // test loads Max as 99 without any help from this setter.
    void SetLimits(TLimits*) {}
    std::int32_t Count = 0;
    bool Enabled = false;
    std::string Title;
    TLimits FLimits;
};

// Adds a floating-point property, a type the adapter refuses, followed by a text property that
// shows where the work stopped.
class TAdaptedWithFloat : public TAdapted {
    TN_CLASS(TAdaptedWithFloat, TAdapted)
public:
    TAdaptedWithFloat() = default;
    static const Rtl::TPropertyTable& PublishedProperties() {
        // Lists just the properties this class adds. Count, inherited from TAdapted, is still
        // saved, and it is written before Gain is reached.
        static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TAdaptedWithFloat>()
                                                     .Property("Gain", &TAdaptedWithFloat::Gain)
                                                     .Property("After", &TAdaptedWithFloat::After)
                                                     .Build();
        return table;
    }
    double Gain = 1.5;
    std::string After = "after";
};
} // namespace

using SettingsAdapterTest = SettingsFolders;

TEST_F(SettingsAdapterTest, NestedKeysAndMissingValues) {
    const std::string file = Temp.File("Commands.ini");
    TAdapted object;
    object.Count = 7;
    object.Enabled = true;
    object.Title = "";
    object.FLimits.Max = 99;
    TMetaSettingsAdapter adapter(sptIniFile, file, "Cmd");
    adapter.Save(&object);
    TIniFile ini(file);
    // A nested object gets no section of its own: its values are stored under the outer and the
    // inner property name joined by a dot.
    EXPECT_EQ(ini.ReadString("Cmd", "Limits.Max", ""), "99");
    EXPECT_EQ(ini.ReadString("Cmd", "Enabled", ""), "True");
    // The adapter writes a version of its own accord, though the object publishes none.
    EXPECT_EQ(ini.ReadString("Cmd", "_Version", ""), "0");
    TAdapted loaded;
    TMetaSettingsAdapter(sptIniFile, file, "Cmd").Load(&loaded);
    EXPECT_EQ(loaded.Count, 7);
    EXPECT_TRUE(loaded.Enabled);
    EXPECT_EQ(loaded.FLimits.Max, 99);

    TAdapted fresh;
    fresh.Count = 5;
    fresh.Enabled = true;
    fresh.Title = "x";
    // Nothing is stored under this section. The load doesn't keep the preset 5, true and "x" but
    // overwrites them with zero, false and the empty text.
    TMetaSettingsAdapter(sptRegistry, "QTRTest", "Nothing").Load(&fresh);
    EXPECT_EQ(fresh.Count, 0);
    EXPECT_FALSE(fresh.Enabled);
    EXPECT_EQ(fresh.Title, "");
}

TEST_F(SettingsAdapterTest, WrongTypeMessages) {
    const std::string file = Temp.File("Scripts.ini");
    TAdaptedWithFloat object;
    object.Count = 3;
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { TMetaSettingsAdapter(sptIniFile, file, "S").Save(&object); }),
              "MetaSettingsMapper SaveToINI: Wrong data type in property \"Gain\"");
    TIniFile ini(file);
    // A refused save is not undone: the properties handled before Gain stay in the file, and those
    // after it are never written.
    EXPECT_EQ(ini.ReadString("S", "Count", ""), "3");
    EXPECT_FALSE(ini.ValueExists("S", "After"));
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { TMetaSettingsAdapter(sptIniFile, file, "S").Load(&object); }),
              "MetaSettingsMapper LoadFromINI: Wrong data type in property \"Gain\"");
    // Values outside the enumeration are refused by the constructor, before any load or save is
    // called.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>(
                  [&] { TMetaSettingsAdapter(static_cast<TSettingsPersistentType>(7), file, "S"); }),
              "MetaSettingsMapper Create: Wrong ini-file persistent type");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>(
                  [&] { TMetaSettingsAdapter(file, "S", static_cast<TSettingsRelationType>(9), ""); }),
              "MetaSettingsMapper Create: Wrong relation type type");
}

// ---- The database kind and the gateway, on a fresh embedded database

namespace {
// The service, the database file and the checking connection are shared by the whole suite. Each
// test starts with an empty Configuration table and holds one use of the shared mapper.
class SettingsDatabaseTest : public SettingsFolders {
protected:
    static void SetUpTestSuite() {
        FFolder = new TnTest::TempFolder;
        FFile = FFolder->File("settings.fdb");
        Rtl::TStringList settings;
        settings.Add("Server=localhost");
        settings.Add("DataBase=" + FFile);
        FService.StartUp(&settings);
        // A second connection to the same file, apart from the one the mapper owns, so that Rows
        // and Data look at the table without going through the code under test.
        FCheck = StoreTest::NewConnection(FFile);
        FCheck->SetConnected(true);
        FCheck->Execute("INSERT INTO Hosts VALUES (1, 'pc-1')");
        // The doubled quote is SQL's way to write one, so the stored name is it's mine. The
        // statement names no columns and therefore depends on key and name being the table's
        // column order.
        FCheck->Execute("INSERT INTO Hosts VALUES (2, 'it''s mine')");
        FCheck->Execute("INSERT INTO Instruments VALUES (1, 'qs-1')");
        TBaseConfiguration::RegisterINIFileClass<TDBProbe>("Configuration", "DBProbe", CXIniFileClass<TCXDBIniFile>(), crNotDef);
    }
    static void TearDownTestSuite() {
        // Taken out again so that TDBProbe counts as unregistered for tests outside this suite.
        // After that the checking connection goes before the service stops, and the folder holding
        // the database file goes last.
        TBaseConfiguration::UnRegisterINIFileClass(TDBProbe::StaticClass());
        FCheck = nullptr;
        FService.ShutDown();
        delete FFolder;
    }
    void SetUp() override {
        SettingsFolders::SetUp();
        // Clears the section rows only; the two hosts and the instrument stay, and the tests count
        // on their keys and names.
        FCheck->Execute("DELETE FROM Configuration");
        // Takes one use that TearDown gives back. Without that pairing the use count of 1 expected
        // in ServiceAndSharedMapper would be off.
        Mapper = TSettingsDataMapper::GetSettingsDatabaseAccess();
    }
    void TearDown() override {
        TSettingsDataMapper::ReleaseSettingsDatabaseAccess();
        SettingsFolders::TearDown();
    }
    static int Rows() { return FCheck->Query("SELECT cfg_Key FROM Configuration")->GetRecordCount(); }
    static std::string Data(const std::string& section) {
        auto q = FCheck->Query("SELECT cfg_Data FROM Configuration WHERE cfg_Type = :t", {"t"}, {section});
        return q->IsEmpty() ? "<none>" : q->GetFields()->Fields(0)->AsString();
    }
    static std::unique_ptr<Rtl::TStringList> LinesOf(std::initializer_list<const char*> lines) {
        auto list = std::make_unique<Rtl::TStringList>();
        for (const char* l : lines) list->Add(l);
        return list;
    }
    TSettingsDataMapper* Mapper = nullptr;
    static inline TnTest::TempFolder* FFolder = nullptr;
    static inline std::string FFile;
    static inline DBAccessService::TOraAccessServiceImplementation FService;
    static inline Rtl::Intf<Vantor4::ItcDatabase> FCheck;
};
} // namespace

TEST_F(SettingsDatabaseTest, SectionsByRelationAndQuotes) {
    auto unbound = LinesOf({"A=unbound"});
    auto host = LinesOf({"A=host"});
    auto instrument = LinesOf({"A=instrument"});
    auto quoted = LinesOf({"A=quoted"});
    Mapper->WriteDBIniFileSection("Configuration", "Display", unbound.get(), "", crNotDef);
    Mapper->WriteDBIniFileSection("Configuration", "Display", host.get(), "pc-1", crHosts);
    Mapper->WriteDBIniFileSection("Configuration", "Display", instrument.get(), "qs-1", crInstruments);
    Mapper->WriteDBIniFileSection("Configuration", "O'Brien's", quoted.get(), "it's mine", crHosts);
    // Three rows share the section name Display and differ only in what they are bound to; with
    // the quoted section that makes four.
    EXPECT_EQ(Rows(), 4);
    Rtl::TStringList read;
    // The rows were written with the file name "Configuration" and are found with an empty one, so
    // the file name plays no part in the search.
    EXPECT_TRUE(Mapper->ReadDBIniFileSection("", "Display", &read, "", crNotDef));
    EXPECT_EQ(read.Values("A"), "unbound");
    EXPECT_TRUE(Mapper->ReadDBIniFileSection("", "Display", &read, "pc-1", crHosts));
    EXPECT_EQ(read.Values("A"), "host");
    EXPECT_TRUE(Mapper->ReadDBIniFileSection("", "Display", &read, "qs-1", crInstruments));
    EXPECT_EQ(read.Values("A"), "instrument");
    EXPECT_TRUE(Mapper->ReadDBIniFileSection("", "O'Brien's", &read, "it's mine", crHosts));
    EXPECT_EQ(read.Values("A"), "quoted");
    // An unknown host makes the read return false and also empties the list, which still held the
    // line of the read before.
    EXPECT_FALSE(Mapper->ReadDBIniFileSection("", "Display", &read, "pc-2", crHosts));
    EXPECT_EQ(read.Count(), 0);
    EXPECT_EQ(Mapper->GetHostKeyFromHostName("it's mine"), 2);
    EXPECT_EQ(Mapper->GetHostKeyFromHostName("nobody"), -1);
    EXPECT_EQ(Mapper->GetInstrumentNameFromInstrumentKey(1), "qs-1");
    EXPECT_EQ(Mapper->GetHostNameFromHostKey(9), "");
    Rtl::TStringList hosts;
    hosts.Add("before");
    Mapper->GetRelationList(&hosts, crHosts);
    // The entry that was there first is kept, and CommaText puts quotes around the name that
    // contains a blank.
    EXPECT_EQ(hosts.CommaText(), "before,pc-1,\"it's mine\"");
}

TEST_F(SettingsDatabaseTest, OneRowWrittenTwiceAndTheRelationMessages) {
    auto lines = LinesOf({"A=1"});
    const std::int32_t key = Mapper->WriteDBIniFileSection("Configuration", "Twice", lines.get(), "", crNotDef);
    lines->SetValues("A", "2");
    // The second write finds the row by section and relation, updates it and returns its key, so
    // the count stays at one.
    EXPECT_EQ(Mapper->WriteDBIniFileSection("Configuration", "Twice", lines.get(), "", crNotDef), key);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Data("Twice"), "A=2\r\n");
    // An empty name together with crHosts is an error and is not treated as an unbound section. As
    // the count below confirms, no row is written.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { Mapper->WriteDBIniFileSection("", "S", lines.get(), "", crHosts); }),
              "SettingsDataMapper: HostName \"\" not found in table Hosts");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>(
                  [&] { Mapper->WriteDBIniFileSection("", "S", lines.get(), "qs-9", crInstruments); }),
              "SettingsDataMapper: InstrumentName \"qs-9\" not found in table Instruments");
    EXPECT_EQ(Rows(), 1);
}

TEST_F(SettingsDatabaseTest, SettingsClassOnTheDatabaseKind) {
    {
        auto s = Make<TDBProbe>();
        EXPECT_EQ(s->Name, "none");
        s->Name = "in the row";
        s->Empty = "";
        s->SetVersion(3);
        s->Save();
        s->Save(); // the second save finds every line and keeps the empty value as a blank
    }
    // In the row data an empty value is kept as a single blank. Loading turns it back into an
    // empty text, and GetText reports it as the marker.
    EXPECT_NE(Data("DBProbe").find("Empty= \r\n"), std::string::npos) << Data("DBProbe");
    auto s = Make<TDBProbe>();
    EXPECT_EQ(s->Name, "in the row");
    EXPECT_EQ(s->Empty, "");
    Rtl::TStringList recorded;
    s->GetText(&recorded);
    EXPECT_EQ(recorded.Values("Empty"), EmptyStringMarker);
    // Version 2 is below the stored 3, so the first SetText changes nothing and only the forced
    // one gets through.
    auto older = LinesOf({"_Version=2", "Name=older"});
    s->SetText(older.get(), false);
    s->Load();
    EXPECT_EQ(s->Name, "in the row");
    s->SetText(older.get(), true);
    s->Load();
    EXPECT_EQ(s->Name, "older");
    // The adapter on the database kind, bound to a host.
    TAdapted object;
    object.Count = 12;
    TMetaSettingsAdapter("", "Adapted", srtHost, "pc-1").Save(&object);
    TAdapted loaded;
    TMetaSettingsAdapter("", "Adapted", srtHost, "pc-1").Load(&loaded);
    EXPECT_EQ(loaded.Count, 12);
}

TEST_F(SettingsDatabaseTest, BackupAndRestoreWithClearFirst) {
    const std::string empty = Temp.File("empty.ini");
    // SetUp has just emptied the table, so this backup holds its header section and nothing else.
    Mapper->SaveDBSettings(empty);
    Rtl::TStringList sections;
    TIniFile(empty).ReadSections(&sections);
    EXPECT_EQ(sections.CommaText(), "\"Veskora QTR Settings Backup\"");
    auto lines = LinesOf({"A=1", "B=two"});
    Mapper->WriteDBIniFileSection("", "Kept", lines.get(), "", crNotDef);
    Mapper->WriteDBIniFileSection("", "Bound", lines.get(), "pc-1", crHosts);
    // Clearing removes the bound rows too, although a backup never contains them: after this call
    // the row for pc-1 is gone and can't be restored from the file.
    Mapper->RestoreDBSettings(empty, true);
    EXPECT_EQ(Rows(), 0);

    Mapper->WriteDBIniFileSection("", "Kept", lines.get(), "", crNotDef);
    Mapper->WriteDBIniFileSection("", "Bound", lines.get(), "pc-1", crHosts);
    const std::string backup = Temp.File("backup.ini");
    Mapper->SaveDBSettings(backup);
    EXPECT_FALSE(TIniFile(backup).SectionExists("Bound"));
    EXPECT_EQ(TIniFile(backup).ReadString("Kept", "B", ""), "two");
    auto changed = LinesOf({"A=changed"});
    Mapper->WriteDBIniFileSection("", "Kept", changed.get(), "", crNotDef);
    Mapper->WriteDBIniFileSection("", "Extra", changed.get(), "", crNotDef);
    Mapper->RestoreDBSettings(backup, true);
    // Before the restore there were three rows: Kept, Bound and Extra. The clear removes them all
    // and the backup brings back Kept alone, with its old lines.
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Data("Kept"), "A=1\r\nB=two\r\n");
    Mapper->WriteDBIniFileSection("", "Extra", changed.get(), "", crNotDef);
    Mapper->RestoreDBSettings(backup, false);
    // Without the clear, Kept is written again and Extra, which the backup doesn't know, stays,
    // giving two rows.
    EXPECT_EQ(Rows(), 2);
}

TEST_F(SettingsDatabaseTest, AFailingRestoreLeavesTheTableAsItWas) {
    auto lines = LinesOf({"A=1"});
    Mapper->WriteDBIniFileSection("", "First", lines.get(), "", crNotDef);
    Mapper->WriteDBIniFileSection("", "Bound", lines.get(), "qs-1", crInstruments);
    // The second section's name is longer than the column: its row fails after the first one was written.
    const std::string backup = Temp.File("failing.ini");
    WriteFile(backup, "[Veskora QTR Settings Backup]\r\nVersion=1\r\n[Good]\r\nA=2\r\n[" + std::string(300, 'x') +
                          "]\r\nA=3\r\n");
    EXPECT_THROW(Mapper->RestoreDBSettings(backup, true), Rtl::Exception);
    // The clear and the row for Good had already been carried out when the long name failed. Both
    // are undone, so First and Bound are back and Good is absent.
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Data("First"), "A=1\r\n");
    EXPECT_EQ(Data("Good"), "<none>");
    // The connection still works afterwards, outside any unit of work.
    Mapper->WriteDBIniFileSection("", "After", lines.get(), "", crNotDef);
    // Two surviving rows and the new one make three; a connection stuck in the failed unit of work
    // would not get there.
    EXPECT_EQ(Rows(), 3);
}

TEST_F(SettingsDatabaseTest, ServiceAndSharedMapper) {
    // The single use is the one taken in SetUp.
    EXPECT_EQ(TSettingsDataMapper::UseCount(), 1);
    EXPECT_EQ(TSettingsDataMapper::GetSettingsDatabaseAccess(), Mapper);
    EXPECT_EQ(TSettingsDataMapper::UseCount(), 2);
    // Gives back the extra use at once, so that the release in TearDown is the last one and frees
    // the mapper.
    TSettingsDataMapper::ReleaseSettingsDatabaseAccess();
    std::string version, description;
    EXPECT_TRUE(FService.CheckDatabaseVersion(version, description));
    EXPECT_EQ(version, DBAccessService::TOraAccessServiceImplementation::SchemaVersion);
    // For localhost the database name is the bare path; another server is put in front of it with
    // a colon.
    EXPECT_EQ(DBAccessService::TOraAccessServiceImplementation::DatabaseName("localhost", "/d/s.fdb"), "/d/s.fdb");
    EXPECT_EQ(DBAccessService::TOraAccessServiceImplementation::DatabaseName("dbhost", "/d/s.fdb"), "dbhost:/d/s.fdb");
}
