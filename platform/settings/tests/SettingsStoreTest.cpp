#include "platform/settings/SettingsStore.h"

#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace Settings;

namespace {

std::string FileText(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& name, const std::string& text) {
    // Replaced the way another process's store replaces it: a new file renamed over the old one.
    const std::string temp = name + ".other";
    std::ofstream(temp, std::ios::binary) << text;
    std::rename(temp.c_str(), name.c_str());
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetFolder(TRootKey::CurrentUser, Temp.File("user"));
        SetFolder(TRootKey::LocalMachine, Temp.File("machine"));
    }
    void TearDown() override {
        SetFolder(TRootKey::CurrentUser, "");
        SetFolder(TRootKey::LocalMachine, "");
    }
    TnTest::TempFolder Temp;
};

} // namespace

TEST_F(SettingsStoreTest, FoldersDefaultToTheXdgFoldersAndTheProgramName) {
    SetFolder(TRootKey::CurrentUser, "");
    const std::string program = ProgramName();
    EXPECT_EQ(program, "platform_tests");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') EXPECT_EQ(Folder(TRootKey::CurrentUser), std::string(xdg) + "/" + program);
    else EXPECT_NE(Folder(TRootKey::CurrentUser).find("/.config/" + program), std::string::npos);
    SetFolder(TRootKey::CurrentUser, Temp.File("user") + "/");
    EXPECT_EQ(StoreFileName(TRootKey::CurrentUser), Temp.File("user") + "/settings.xml");
}

TEST_F(SettingsStoreTest, KeysAreOpenedByAbsoluteOrRelativePathAndCreatedOnlyWhenAsked) {
    TSettingsStore s;
    EXPECT_FALSE(s.OpenKey("Software\\Maker", false));
    EXPECT_FALSE(s.KeyExists("\\Software"));
    EXPECT_TRUE(s.OpenKey("Software\\Maker", true));
    EXPECT_EQ(s.CurrentPath(), "Software\\Maker");
    EXPECT_TRUE(s.OpenKey("Server\\\\Ports\\", true)); // relative, empty names passed over
    EXPECT_EQ(s.CurrentPath(), "Software\\Maker\\Server\\Ports");
    EXPECT_TRUE(s.OpenKey("\\software\\MAKER", false)); // absolute; found without regard to case
    EXPECT_EQ(s.CurrentPath(), "Software\\Maker");      // named as created
    EXPECT_TRUE(s.KeyExists("Server"));
    EXPECT_TRUE(s.KeyExists("\\Software\\Maker\\Server\\Ports"));
    EXPECT_FALSE(s.KeyExists("Ports"));
    s.CloseKey();
    EXPECT_EQ(s.CurrentPath(), "");
    EXPECT_EQ(s.GetKeyNames(), std::vector<std::string>{"Software"});
}

TEST_F(SettingsStoreTest, EveryTypeOfValueIsKeptInTheFile) {
    {
        TSettingsStore s;
        ASSERT_TRUE(s.OpenKey("\\Software\\Maker\\Thermion", true));
        s.WriteString("Path", "/opt/thermion 7/bin");
        s.WriteExpandString("Data", "$(HOME)/data");
        s.WriteInteger("Port", -5100);
        s.WriteBool("Enabled", true);
        s.WriteBinaryData("Key", std::vector<std::uint8_t>{0x0A, 0x1B, 0xFF, 0x00});
        s.WriteMultiString("Servers", {"alpha", "", "gamma & <delta>"});
        s.WriteString("", "the default value");
    }
    const std::string text = FileText(StoreFileName(TRootKey::CurrentUser));
    EXPECT_NE(text.find("<value name=\"Port\" type=\"integer\">-5100</value>"), std::string::npos) << text;
    EXPECT_NE(text.find("<value name=\"Key\" type=\"binary\">0A1BFF00</value>"), std::string::npos) << text;
    EXPECT_NE(text.find("<item>gamma &amp; &lt;delta&gt;</item>"), std::string::npos) << text;

    // Another program (here: a second folder holding a copy of the file) reads the same values.
    std::filesystem::create_directories(Temp.File("copy"));
    std::filesystem::copy_file(StoreFileName(TRootKey::CurrentUser), Temp.File("copy") + "/settings.xml");
    SetFolder(TRootKey::CurrentUser, Temp.File("copy"));
    TSettingsStore r;
    ASSERT_TRUE(r.OpenKeyReadOnly("Software\\Maker\\Thermion"));
    EXPECT_EQ(r.ReadString("path"), "/opt/thermion 7/bin");
    EXPECT_EQ(r.ReadString("Data"), "$(HOME)/data");
    EXPECT_EQ(r.GetDataType("Data"), rdExpandString);
    EXPECT_EQ(r.ReadInteger("PORT"), -5100);
    EXPECT_TRUE(r.ReadBool("Enabled"));
    EXPECT_EQ(r.ReadBinaryData("Key"), (std::vector<std::uint8_t>{0x0A, 0x1B, 0xFF, 0x00}));
    EXPECT_EQ(r.ReadMultiString("Servers"), (std::vector<std::string>{"alpha", "", "gamma & <delta>"}));
    EXPECT_EQ(r.ReadString(""), "the default value");
    EXPECT_EQ(r.GetValueNames(),
              (std::vector<std::string>{"Path", "Data", "Port", "Enabled", "Key", "Servers", ""}));
    TValueInfo info;
    ASSERT_TRUE(r.GetDataInfo("Path", info));
    EXPECT_EQ(info.DataType, rdString);
    EXPECT_EQ(info.DataSize, 20);
    ASSERT_TRUE(r.GetDataInfo("Port", info));
    EXPECT_EQ(info.DataSize, 4);
    EXPECT_FALSE(r.GetDataInfo("Missing", info));
}

TEST_F(SettingsStoreTest, TextsThatXmlCannotHoldSurviveTheFile) {
    const std::vector<std::string> texts = {
        std::string("a\x01z", 3), "line\r\nbreak\rcr", std::string("nul\0in", 6), "\xC3\x28 invalid UTF-8",
        "  blanks kept  ", "\t\ttabs", "\xE2\x82\xAC euro"};
    {
        TSettingsStore s;
        ASSERT_TRUE(s.OpenKey("Texts", true));
        for (std::size_t i = 0; i < texts.size(); ++i) s.WriteString("v" + std::to_string(i), texts[i]);
        s.WriteMultiString("list", texts);
        s.WriteString("name with\nline\tand\x02", "x");
        ASSERT_TRUE(s.OpenKey("sub\x03key", true));
    }
    std::filesystem::create_directories(Temp.File("copy"));
    std::filesystem::copy_file(StoreFileName(TRootKey::CurrentUser), Temp.File("copy") + "/settings.xml");
    SetFolder(TRootKey::CurrentUser, Temp.File("copy"));
    TSettingsStore r;
    ASSERT_TRUE(r.OpenKey("Texts", false));
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(r.ReadString("v" + std::to_string(i)), texts[i]) << i;
    EXPECT_EQ(r.ReadMultiString("list"), texts);
    EXPECT_EQ(r.ReadString("name with\nline\tand\x02"), "x");
    EXPECT_EQ(r.GetKeyNames(), std::vector<std::string>{"sub\x03key"});
}

TEST_F(SettingsStoreTest, MissingValuesAndWrongTypes) {
    TSettingsStore s;
    ASSERT_TRUE(s.OpenKey("K", true));
    s.WriteInteger("Number", 7);
    s.WriteString("Text", "7");
    EXPECT_EQ(s.ReadString("Missing"), "");
    EXPECT_EQ(s.GetDataType("Missing"), rdUnknown);
    EXPECT_FALSE(s.ValueExists("Missing"));
    EXPECT_TRUE(s.ValueExists("number"));
    struct Case {
        const char* Name;
        std::function<void()> Read;
        const char* Message;
    };
    const std::vector<Case> cases = {
        {"integer missing", [&] { s.ReadInteger("Missing"); }, "Failed to get data for 'Missing'"},
        {"bool missing", [&] { s.ReadBool("Missing"); }, "Failed to get data for 'Missing'"},
        {"binary missing", [&] { s.ReadBinaryData("Missing"); }, "Failed to get data for 'Missing'"},
        {"list missing", [&] { s.ReadMultiString("Missing"); }, "Failed to get data for 'Missing'"},
        {"string from integer", [&] { s.ReadString("Number"); }, "Invalid data type for 'Number'"},
        {"integer from string", [&] { s.ReadInteger("Text"); }, "Invalid data type for 'Text'"},
        {"binary from string", [&] { s.ReadBinaryData("Text"); }, "Invalid data type for 'Text'"},
        {"list from integer", [&] { s.ReadMultiString("Number"); }, "Invalid data type for 'Number'"},
    };
    for (const Case& c : cases) {
        try {
            c.Read();
            ADD_FAILURE() << c.Name;
        } catch (const ESettingsError& e) {
            EXPECT_STREQ(e.what(), c.Message) << c.Name;
        }
    }
    // Writing another type replaces the value in its place.
    s.WriteString("Number", "eight");
    EXPECT_EQ(s.GetValueNames(), (std::vector<std::string>{"Number", "Text"}));
    EXPECT_EQ(s.ReadString("NUMBER"), "eight");
}

TEST_F(SettingsStoreTest, DeletingKeysAndValues) {
    TSettingsStore s;
    ASSERT_TRUE(s.OpenKey("\\A\\B\\C", true));
    s.WriteString("x", "1");
    ASSERT_TRUE(s.OpenKey("\\A", false));
    s.WriteString("y", "2");
    s.WriteString("z", "3");
    EXPECT_TRUE(s.HasSubKeys());
    EXPECT_TRUE(s.DeleteValue("Y"));
    EXPECT_FALSE(s.DeleteValue("y"));
    EXPECT_EQ(s.GetValueNames(), std::vector<std::string>{"z"});
    EXPECT_FALSE(s.DeleteKey("Missing"));
    EXPECT_TRUE(s.DeleteKey("b")); // with everything below it
    EXPECT_FALSE(s.KeyExists("\\A\\B\\C"));
    EXPECT_FALSE(s.HasSubKeys());
    EXPECT_FALSE(s.DeleteKey("\\")); // the root stays
    EXPECT_TRUE(s.KeyExists("\\A"));
}

TEST_F(SettingsStoreTest, ReadOnlyKeysAndKeysGoneRefuseWrites) {
    TSettingsStore s;
    ASSERT_TRUE(s.OpenKey("K", true));
    s.WriteString("v", "1");
    TSettingsStore r;
    EXPECT_FALSE(r.OpenKeyReadOnly("Missing"));
    ASSERT_TRUE(r.OpenKeyReadOnly("K"));
    EXPECT_TRUE(r.ReadOnly());
    EXPECT_THROW(r.WriteString("v", "2"), ESettingsError);
    EXPECT_THROW(r.DeleteValue("v"), ESettingsError);
    EXPECT_THROW(r.DeleteKey("\\K"), ESettingsError);
    EXPECT_EQ(r.ReadString("v"), "1");

    TSettingsStore other;
    ASSERT_TRUE(other.DeleteKey("\\K"));
    try {
        s.WriteString("v", "2");
        ADD_FAILURE();
    } catch (const ESettingsError& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'v'");
    }
    EXPECT_FALSE(s.KeyExists("\\K")); // not brought back by the write
}

TEST_F(SettingsStoreTest, ScopesHaveTheirOwnFiles) {
    TSettingsStore user;
    TSettingsStore machine(TRootKey::LocalMachine);
    ASSERT_TRUE(user.OpenKey("K", true));
    user.WriteInteger("v", 1);
    ASSERT_TRUE(machine.OpenKey("K", true));
    machine.WriteInteger("v", 2);
    EXPECT_EQ(user.ReadInteger("v"), 1);
    EXPECT_EQ(machine.ReadInteger("v"), 2);
    machine.SetRootKey(TRootKey::CurrentUser);
    EXPECT_EQ(machine.CurrentPath(), "");
    ASSERT_TRUE(machine.OpenKey("K", false));
    EXPECT_EQ(machine.ReadInteger("v"), 1);
    EXPECT_TRUE(std::filesystem::exists(Temp.File("machine") + "/settings.xml"));
}

TEST_F(SettingsStoreTest, ChangesMadeByOthersAreSeen) {
    TSettingsStore s;
    ASSERT_TRUE(s.OpenKey("K", true));
    s.WriteString("v", "mine");
    WriteFile(StoreFileName(TRootKey::CurrentUser),
              "<?xml version=\"1.0\"?>\n<settings><key name=\"K\"><value name=\"v\" type=\"string\">theirs</value>"
              "<value name=\"w\" type=\"future-type\">kept</value></key></settings>\n");
    EXPECT_EQ(s.ReadString("v"), "theirs");
    EXPECT_EQ(s.GetDataType("w"), rdUnknown);
    s.WriteString("x", "added");
    const std::string text = FileText(StoreFileName(TRootKey::CurrentUser));
    EXPECT_NE(text.find("type=\"future-type\">kept<"), std::string::npos) << text;
    EXPECT_NE(text.find("theirs"), std::string::npos);
}

TEST_F(SettingsStoreTest, DamagedFilesAreReportedAndLeftAlone) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"<settings><key name=\"K\">", "The settings file \""},
        {"<other/>", "the root element is not \"settings\""},
        {"<settings><value name=\"i\" type=\"integer\">12x</value></settings>", "bad integer \"12x\""},
        {"<settings><value name=\"i\" type=\"integer\">99999999999</value></settings>", "bad integer"},
        {"<settings><value name=\"b\" type=\"binary\">0G</value></settings>", "bad binary data"},
        {"<settings><key name-hex=\"4\"/></settings>", "bad hexadecimal name"},
        {"<settings><value name=\"s\" type=\"string\" encoding=\"hex\">xyz</value></settings>",
         "bad hexadecimal text"},
    };
    std::filesystem::create_directories(Temp.File("user"));
    for (const auto& [content, message] : files) {
        WriteFile(StoreFileName(TRootKey::CurrentUser), content);
        TSettingsStore s;
        try {
            s.KeyExists("K");
            ADD_FAILURE() << content;
        } catch (const ESettingsError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
        EXPECT_THROW(s.CreateKey("New"), ESettingsError) << content;
        EXPECT_EQ(FileText(StoreFileName(TRootKey::CurrentUser)), content);
    }
    WriteFile(StoreFileName(TRootKey::CurrentUser), ""); // an empty file is an empty store
    TSettingsStore s;
    EXPECT_TRUE(s.CreateKey("New"));
}

TEST_F(SettingsStoreTest, WritersInTwoProcessesDoNotLoseEachOthersValues) {
    {
        TSettingsStore s;
        ASSERT_TRUE(s.CreateKey("Shared"));
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        try {
            TSettingsStore s;
            if (!s.OpenKey("Shared", false)) status = 2;
            for (int i = 0; i < 40; ++i) s.WriteInteger("child" + std::to_string(i), i);
        } catch (...) {
            status = 3;
        }
        _exit(status);
    }
    TSettingsStore s;
    ASSERT_TRUE(s.OpenKey("Shared", false));
    for (int i = 0; i < 40; ++i) s.WriteInteger("parent" + std::to_string(i), i);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(s.GetValueNames().size(), 80u);
    EXPECT_EQ(s.ReadInteger("child39"), 39);
    EXPECT_EQ(s.ReadInteger("parent39"), 39);
}
