/*
 * Checks command-line lookup, machine and user names, service ports, memory figures and version
 * texts. The command-line tests replace an argument list shared by the process, and their fixture
 * resets it after each one. Values that differ between machines are compared with the system's own
 * calls or with relations that must hold between them. Version texts are first built from a
 * handmade record and then taken from the running program.
 */
#include "foundation/util/system/tcSystem.h"
#include "platform/sys/BuildInfo.h"
#include "platform/sys/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <pwd.h>
#include <unistd.h>

using namespace BaseRuntime;
using namespace BaseRuntime::tcSystem;

namespace {
// Sets the command line for one test and gives the process's own back afterwards.
class CommandLine : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a replaced list cannot leak into later tests.
    void TearDown() override { Sys::ResetCommandLine(); }
};
} // namespace

TEST_F(CommandLine, SwitchesWithSlashOrDashIgnoringCase) {
    // The bytes C3 84 are UTF-8 for the capital of C3 A4, so finding that switch needs case
    // mapping beyond ASCII.
    Sys::SetCommandLine({"prog", "/LOG", "file.txt", "-Verbose", "/\xC3\x84nderung", "", "-", "plain"});
    EXPECT_TRUE(ParameterExists("log"));
    EXPECT_TRUE(ParameterExists("VERBOSE"));
    EXPECT_TRUE(ParameterExists("\xC3\xA4nderung")); // simple Unicode case mapping
    EXPECT_FALSE(ParameterExists("plain"));           // not a switch
    EXPECT_FALSE(ParameterExists("file.txt"));
    EXPECT_FALSE(ParameterExists("prog"));            // parameter 0 is the program
    EXPECT_TRUE(ParameterExists(""));                 // "-" alone is the switch of the empty name
    EXPECT_EQ(ParameterValue("log", "x"), "file.txt");
    // The parameter after the switch is its value even when it starts with a slash itself.
    EXPECT_EQ(ParameterValue("verbose", "x"), "/\xC3\x84nderung");
    EXPECT_EQ(ParameterValue("missing", "x"), "x");
}

TEST_F(CommandLine, LastParameterIsNeverTakenAsTheSwitch) {
    Sys::SetCommandLine({"prog", "file.txt", "/LOG"});
    EXPECT_TRUE(ParameterExists("log"));
    // The switch exists, but no parameter follows it, so the default is returned.
    EXPECT_EQ(ParameterValue("log", "x"), "x");
    Sys::SetCommandLine({"prog"});
    EXPECT_FALSE(ParameterExists("log"));
    EXPECT_EQ(ParameterValue("log", "d"), "d");
}

TEST_F(CommandLine, ColonGivesTheValueInline) {
    Sys::SetCommandLine({"prog", "-db:/data/x.fdb", "/PORT:5000", "/port", "7"});
    EXPECT_TRUE(ParameterExists("db"));
    EXPECT_EQ(ParameterValue("DB", ""), "/data/x.fdb");
    EXPECT_EQ(ParameterValue("port", ""), "5000"); // the first matching switch wins
    EXPECT_TRUE(ParameterExists("db:/data/x.fdb")); // the whole remainder still counts as the name
    // Asked for by its whole text, the switch has no inline part left, so the value is the next
    // parameter.
    EXPECT_EQ(ParameterValue("db:/data/x.fdb", "d"), "/PORT:5000");
}

TEST(tcSystem, NamesAndIdentifiers) {
    EXPECT_FALSE(ComputerName().empty());
    char host[256] = {};
    // One byte less than the zeroed buffer, so the text stays terminated even if the name is cut
    // short.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(ComputerName(), host);
    // The effective user id decides, which may differ from the user who logged in.
    passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(UserName(), pw->pw_name);

    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string id = CreateNewUUID();
        // 128 bits as hex digits, 16 bytes of two digits each, without dashes or braces.
        ASSERT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(GetOSVersion(), osLinux);
    EXPECT_EQ(GetProgramPath(), "");
    EXPECT_EQ(NormalizePath("a/b/c"), "a\\b\\c");
    EXPECT_EQ(NormalizePath("a\\b"), "a\\b");
}

TEST(tcSystem, ServicePorts) {
    if (!std::filesystem::exists("/etc/services")) GTEST_SKIP() << "no services database";
    EXPECT_EQ(GetServiceByName("http", spTCP), 80);
    // The services database usually lists syslog under UDP, so spAny must look beyond TCP.
    EXPECT_EQ(GetServiceByName("syslog", spAny), 514);
    EXPECT_EQ(GetServiceByName("no-such-service-name", spUDP), -1);
}

TEST(tcSystem, VirtualMemory) {
    TtcVirtualMemoryStatus s;
    GetVirtualMemoryStatus(s);
    EXPECT_GT(s.Total, 0);
    EXPECT_GT(s.Available, 0);
    // Strictly less, as the running system itself takes up some memory.
    EXPECT_LT(s.Available, s.Total);
    EXPECT_NEAR(s.PercentFree + s.PercentUsed, 100.0, 1e-9);
    EXPECT_NEAR(s.PercentFree, 100.0 * double(s.Available) / double(s.Total), 1e-9);
}

TEST(tcSystem, VersionTexts) {
    TtcVersionInfo info;
    info.FileVersion = "1.2.3.4";
    info.FileFlags = VS_FF_DEBUG;
    // Without the build number the fourth part is dropped, and the flags follow in brackets.
    EXPECT_EQ(FormatProgramVersion(info, false, false), "1.2.3 [debug]");
    EXPECT_EQ(FormatProgramVersion(info, false, true), "1.2.3 [debug]");
    EXPECT_EQ(FormatProgramVersion(info, true, true), "1.2.3 (build 4) [debug]");
    // This combination gives the raw version, without any flag text.
    EXPECT_EQ(FormatProgramVersion(info, true, false), "1.2.3.4");
    // The flags are combined in a different order from the expected text: the formatter fixes the
    // order of the words, and the DLL mark comes last.
    info.FileFlags = VS_FF_DEBUG | VS_FF_PRERELEASE | VS_FF_PATCHED | VS_FF_PRIVATEBUILD | VS_FF_SPECIALBUILD;
    info.FileType = VFT_DLL;
    info.PrivateBuild = "p";
    info.SpecialBuild = "s";
    EXPECT_EQ(FormatProgramVersion(info, false, false),
              "1.2.3 [patched pre-release debug private \"p\" special \"s\" DLL]");
    info.FileFlags = 0;
    info.FileType = 0;
    EXPECT_EQ(FormatProgramVersion(info, false, false), "1.2.3");
    info.FileVersion = "";
    // With no version there is no text at all, not even an empty build note.
    EXPECT_EQ(FormatProgramVersion(info, true, true), "");

    // The running program carries the build's version; files of another origin have none.
    const std::string build = Sys::BuildVersion();
    EXPECT_EQ(ProgramVersion(true, false), build);
    EXPECT_EQ(ProgramVersion(false, false).rfind(build.substr(0, build.rfind('.')), 0), 0u);
    EXPECT_EQ(ProgramVersion(false, false, "/no/such/file"), "");
    // The file exists but carries no version record, and is treated like the missing one.
    EXPECT_EQ(ProgramVersion(false, false, "/bin/sh"), "");
}
