// Login accounts: reading them from the daemon's configuration, checking passwords against the stored hashes,
// holding back failed logins per client address, and the operator's tool that makes a stored hash.
//
// The test account of the server's test configuration is "tester" with the password "Hald test pass 7".

#include "objectserver/server/haldAccounts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Packages.h"
#include "platform/sys/Spawn.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Vantor4;
using namespace std::chrono_literals;

namespace {

// The path is built from __FILE__, so the configuration is read from the source tree: three steps
// up from objectserver/server/tests/db lead to objectserver, and from there to
// store/tests/data/Vantor4.conf. The source tree must therefore still be in place, under the path
// it was compiled from, when the test runs.
std::string ServerConfiguration() {
    const auto path = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "store" / "tests" /
                      "data" / "Vantor4.conf";
    return TnTest::ReadFile(path.string());
}

// The text is joined as it stands, so the caller must hand over well-formed XML. The case "not
// XML" writes its own text for that reason.
std::string Daemon(const std::string& accounts) {
    return "<HalvernDaemon>" + accounts + "</HalvernDaemon>";
}

// Neither value is escaped. A user name or stored hash with "<" or "&" in it would break the
// document rather than test the account.
std::string Account(const std::string& user, const std::string& stored) {
    return "<account><user>" + user + "</user><password>" + stored + "</password></account>";
}

} // namespace

TEST(Accounts, TheTestConfigurationGivesItsAccount) {
    auto accounts = ThaldAccounts::FromConfiguration(ServerConfiguration());
    EXPECT_EQ(accounts->Count(), 1u);
    EXPECT_EQ(accounts->BaseDelay(), 5ms);
    // A password must match to the last character: the trailing space, the changed case and the
    // empty text below are each refused, and the user name is compared with its case too.
    EXPECT_TRUE(accounts->Verify("tester", "Hald test pass 7"));
    EXPECT_FALSE(accounts->Verify("tester", "Hald test pass 7 "));
    EXPECT_FALSE(accounts->Verify("tester", "hald test pass 7"));
    EXPECT_FALSE(accounts->Verify("Tester", "Hald test pass 7"));
    EXPECT_FALSE(accounts->Verify("tester", ""));
    EXPECT_FALSE(accounts->Verify("nobody", "Hald test pass 7"));
}

TEST(Accounts, StoredHashesOfAnyOtherFormAreRefused) {
    // A low iteration count keeps the many hash computations of this test short.
    const std::string good = ThaldAccounts::HashPassword("pw", 1000);
    // "pbkdf2-sha256" takes the indexes 0 to 12 and the first "$" is at 13, so the search from 14
    // finds the "$" behind the iteration count. With "1000" that one is at 18 and the salt starts
    // at 19. Its 24 characters are the Base64 form of 16 bytes.
    const std::string salt = good.substr(good.find('$', 14) + 1, 24);
    const std::string hash = good.substr(good.rfind('$') + 1);
    // If the pieces were cut wrongly, the forms below would be refused for the wrong reason.
    // Putting them together again proves the cuts before they are used.
    ASSERT_EQ(good, "pbkdf2-sha256$1000$" + salt + "$" + hash);
    int iterations = 0;
    std::vector<std::uint8_t> s, h;
    ASSERT_TRUE(ThaldAccounts::ParseStoredHash(good, iterations, s, h));
    EXPECT_EQ(iterations, 1000);
    EXPECT_EQ(s.size(), 16u);
    EXPECT_EQ(h.size(), 32u);

    // Each form spoils one thing: the scheme's name, the way the count is written or its range,
    // the number of fields, a decoded length or the Base64 itself. For example, "AAAAAA==" is
    // valid Base64 but gives 4 bytes instead of 16, while the hash ending in "!!!!" keeps its 44
    // characters and fails on the alphabet.
    const std::string bad[] = {
        "",
        "pw",
        "pbkdf2-sha1$1000$" + salt + "$" + hash,
        "PBKDF2-SHA256$1000$" + salt + "$" + hash,
        "pbkdf2-sha256$0$" + salt + "$" + hash,
        "pbkdf2-sha256$-5$" + salt + "$" + hash,
        "pbkdf2-sha256$01000$" + salt + "$" + hash,
        "pbkdf2-sha256$1e3$" + salt + "$" + hash,
        "pbkdf2-sha256$99999999$" + salt + "$" + hash,
        "pbkdf2-sha256$$" + salt + "$" + hash,
        "pbkdf2-sha256$1000$" + hash,
        "pbkdf2-sha256$1000$" + salt + "$" + hash + "$",
        "pbkdf2-sha256$1000$" + salt + "$" + hash.substr(0, 24),
        "pbkdf2-sha256$1000$AAAAAA==$" + hash,
        "pbkdf2-sha256$1000$" + salt + "$" + hash.substr(0, 40) + "!!!!",
        "pbkdf2-sha256$1000$" + salt + "$" + hash.substr(0, 42) + "=A",
        "pbkdf2-sha256$1000$" + salt.substr(0, 22) + "$" + hash,
    };
    for (const auto& stored : bad) {
        EXPECT_FALSE(ThaldAccounts::ParseStoredHash(stored, iterations, s, h)) << stored;
        // A new object for each form, so that a count of 0 speaks of this form alone.
        ThaldAccounts direct;
        EXPECT_FALSE(direct.AddAccount("u", stored)) << stored;
        EXPECT_EQ(direct.Count(), 0u);
        // In a configuration the bad account is left out and the others stay.
        auto accounts = ThaldAccounts::FromConfiguration(
            Daemon("<accounts>" + Account("bad", stored) + Account("good", good) + "</accounts>"));
        EXPECT_FALSE(accounts->HasUser("bad")) << stored;
        // The bad entry stands before the good one, so this also shows that reading goes on after
        // a refused entry.
        EXPECT_TRUE(accounts->Verify("good", "pw"));
    }
    // The leading space is tried on the parser alone. This test says nothing about how spaces
    // around a password in a configuration are treated.
    EXPECT_FALSE(ThaldAccounts::ParseStoredHash(" " + good, iterations, s, h));
    // Making a hash throws where parsing one returns false. The accepted counts run from 1 to
    // MaxIterations, and both neighbours of that range are tried.
    EXPECT_THROW(ThaldAccounts::HashPassword("pw", 0), Rtl::EConvertError);
    EXPECT_THROW(ThaldAccounts::HashPassword("pw", ThaldAccounts::MaxIterations + 1), Rtl::EConvertError);
    EXPECT_NE(ThaldAccounts::HashPassword("pw", 1000), good) << "a new salt every time";
}

TEST(Accounts, ConfigurationShapes) {
    // The two passwords differ so that the check at the end can tell which of two entries for the
    // same user was kept.
    const std::string a = ThaldAccounts::HashPassword("first", 1000);
    const std::string b = ThaldAccounts::HashPassword("second", 1000);
    struct Case {
        const char* Why;
        std::string Text;
        std::size_t Count;
        std::chrono::milliseconds Delay;
    };
    // Text that cannot be used gives an object with no accounts and the default delay of 1000 ms,
    // not an exception. A delay of 0 is a valid setting and is kept, while -3 falls back to the
    // default. A user name of only a space counts as none.
    const Case cases[] = {
        {"no accounts", Daemon("<command/>"), 0, 1000ms},
        {"not XML", "<HalvernDaemon><accounts>", 0, 1000ms},
        {"empty text", "", 0, 1000ms},
        {"accounts elsewhere", "<other><accounts>" + Account("x", a) + "</accounts></other>", 0, 1000ms},
        {"delay as element",
         Daemon("<accounts><failureDelayMs>250</failureDelayMs>" + Account("x", a) + "</accounts>"), 1,
         250ms},
        {"delay as attribute", Daemon("<accounts failureDelayMs=\"0\">" + Account("x", a) + "</accounts>"), 1,
         0ms},
        {"negative delay", Daemon("<accounts failureDelayMs=\"-3\">" + Account("x", a) + "</accounts>"), 1,
         1000ms},
        {"no user name", Daemon("<accounts>" + Account(" ", a) + "</accounts>"), 0, 1000ms},
        {"named twice", Daemon("<accounts>" + Account("x", a) + Account("x", b) + "</accounts>"), 1, 1000ms},
        {"two users", Daemon("<accounts>" + Account("x", a) + Account("y", b) + "</accounts>"), 2, 1000ms},
    };
    for (const auto& c : cases) {
        auto accounts = ThaldAccounts::FromConfiguration(c.Text);
        EXPECT_EQ(accounts->Count(), c.Count) << c.Why;
        EXPECT_EQ(accounts->BaseDelay(), c.Delay) << c.Why;
    }
    // Of a user named twice, the first entry counts.
    auto twice = ThaldAccounts::FromConfiguration(
        Daemon("<accounts>" + Account("x", a) + Account("x", b) + "</accounts>"));
    EXPECT_TRUE(twice->Verify("x", "first"));
    EXPECT_FALSE(twice->Verify("x", "second"));
}

TEST(Accounts, LockoutSettings) {
    const std::string a = ThaldAccounts::HashPassword("first", 1000);
    // Settings holds the opening tag and any setting elements. The loop adds the account and the
    // closing tag, so these texts are not complete XML by themselves.
    struct Case {
        const char* Why;
        std::string Settings;
        int Failures;
        std::chrono::milliseconds Lockout;
    };
    const Case cases[] = {
        // The defaults: 10 failures in a row, 15 minutes.
        {"none", "<accounts>", 10, 900000ms},
        {"attributes", "<accounts lockoutFailures=\"3\" lockoutMs=\"250\">", 3, 250ms},
        {"elements", "<accounts><lockoutFailures>4</lockoutFailures><lockoutMs>60000</lockoutMs>", 4, 60000ms},
        {"below one", "<accounts lockoutFailures=\"0\" lockoutMs=\"-1\">", 10, 900000ms},
    };
    for (const auto& c : cases) {
        auto accounts = ThaldAccounts::FromConfiguration(Daemon(c.Settings + Account("x", a) + "</accounts>"));
        EXPECT_EQ(accounts->LockoutFailures(), c.Failures) << c.Why;
        EXPECT_EQ(accounts->Lockout(), c.Lockout) << c.Why;
    }
}

TEST(Accounts, ALockComesAtTheRunsEndHoldsForEveryPasswordAndEnds) {
    ThaldAccounts accounts;
    ASSERT_TRUE(accounts.AddAccount("x", ThaldAccounts::HashPassword("right", 1000)));
    accounts.SetBaseDelay(0ms);
    accounts.SetLockout(3, 300ms);
    // The test's own clock: the lock's end comes when the test says, whatever the machine's load.
    auto now = std::chrono::steady_clock::now();
    // The clock captures now by reference, so each addition to now below moves the time that the
    // accounts see, with no sleeping.
    accounts.SetClock([&now] { return now; });
    using O = ThaldAccounts::TOutcome;
    const std::string peer = "198.51.100.7";
    EXPECT_EQ(accounts.Attempt("x", "wrong", peer), O::Refused);
    EXPECT_EQ(accounts.Attempt("x", "wrong", "198.51.100.8"), O::Refused) << "failures of a name count from any address";
    EXPECT_FALSE(accounts.IsLocked("x"));
    // The third failure reaches the limit and sets the lock, but is itself still answered with
    // Refused. Locked is the answer from the next attempt on, even for the right password.
    EXPECT_EQ(accounts.Attempt("x", "wrong", peer), O::Refused);
    EXPECT_TRUE(accounts.IsLocked("x"));
    EXPECT_EQ(accounts.Attempt("x", "right", peer), O::Locked);
    // Names that do not exist are locked alike, so that a lock tells nothing of which names exist.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(accounts.Attempt("nobody", "right", peer), O::Refused);
    EXPECT_EQ(accounts.Attempt("nobody", "right", peer), O::Locked);
    // Attempts while locked neither count nor lengthen the lock: it ends 300 ms after the run's last failure.
    now += 299ms;
    EXPECT_TRUE(accounts.IsLocked("x"));
    EXPECT_EQ(accounts.Attempt("x", "right", peer), O::Locked);
    // The lock's end is exclusive: at 299 ms it holds, at 300 ms it is gone. Had the attempt at
    // 299 ms started the lock again, it would hold until 599 ms and the next checks would fail.
    now += 1ms;
    EXPECT_FALSE(accounts.IsLocked("x"));
    EXPECT_EQ(accounts.Attempt("x", "right", peer), O::Accepted);
    // A success starts the run again.
    EXPECT_EQ(accounts.Attempt("x", "wrong", peer), O::Refused);
    EXPECT_EQ(accounts.Attempt("x", "wrong", peer), O::Refused);
    EXPECT_EQ(accounts.Attempt("x", "right", peer), O::Accepted);
    // Without the reset by the success, this would be the third failure after the two above and
    // would lock the name.
    EXPECT_EQ(accounts.Attempt("x", "wrong", peer), O::Refused);
    EXPECT_FALSE(accounts.IsLocked("x"));
}

// The delay is the base doubled once for each recorded failure, up to MaxFailureDelay. Asking for
// it changes nothing; only RecordFailure and RecordSuccess move it.
TEST(Accounts, TheFailureDelayGrowsPerPeerAndResetsOnSuccess) {
    ThaldAccounts accounts;
    accounts.SetBaseDelay(1ms);
    const std::string peer = "198.51.100.1";
    EXPECT_EQ(accounts.FailureDelay(peer), 1ms);
    std::vector<std::chrono::milliseconds> delays;
    // Sixteen doublings of 1 ms would give 65536 ms, enough to run into the cap, so the last value
    // has to equal it.
    for (int i = 0; i < 16; ++i) {
        accounts.RecordFailure(peer);
        delays.push_back(accounts.FailureDelay(peer));
    }
    EXPECT_EQ(delays[0], 2ms);
    EXPECT_EQ(delays[1], 4ms);
    EXPECT_EQ(delays[2], 8ms);
    // Equal neighbours are allowed because the values stop growing once the cap is reached.
    for (std::size_t i = 1; i < delays.size(); ++i)
        EXPECT_GE(delays[i], delays[i - 1]);
    EXPECT_EQ(delays.back(), ThaldAccounts::MaxFailureDelay) << "capped";
    EXPECT_EQ(accounts.FailureDelay("198.51.100.2"), 1ms) << "other peers are not held back";
    accounts.RecordSuccess(peer);
    EXPECT_EQ(accounts.FailureDelay(peer), 1ms);

    // A base delay above the cap is kept as it is.
    accounts.SetBaseDelay(8000ms);
    accounts.RecordFailure(peer);
    // The failure neither doubles the delay to 16000 ms nor cuts it down to the cap.
    EXPECT_EQ(accounts.FailureDelay(peer), 8000ms);
}

TEST(Accounts, ManyFailingAddressesKeepTheTableBounded) {
    ThaldAccounts accounts;
    accounts.SetBaseDelay(1ms);
    // Each address fails once, and there are 100 more of them than the table holds, so entries
    // have to be dropped to make room.
    for (std::size_t i = 0; i < ThaldAccounts::MaxTrackedPeers + 100; ++i)
        accounts.RecordFailure("2001:db8::" + std::to_string(i));
    EXPECT_EQ(accounts.TrackedPeers(), ThaldAccounts::MaxTrackedPeers);
    // The newest are remembered, the quietest were forgotten.
    EXPECT_EQ(accounts.FailureDelay("2001:db8::" + std::to_string(ThaldAccounts::MaxTrackedPeers + 99)), 2ms);
    // A forgotten address is treated like one that never failed and gets the base delay again.
    EXPECT_EQ(accounts.FailureDelay("2001:db8::0"), 1ms);
}

TEST(Accounts, ThePasswordToolPrintsAStoredForm) {
    TnTest::TempFolder folder;
    // Runs the tool with the input as its standard input, replaces output with what it printed and
    // returns its exit code.
    auto run = [&](const std::string& input, std::vector<std::string> args, std::string& output) {
        { std::ofstream(folder.File("in")) << input; }
        // The stream above lives only within its braces, so the input is flushed and closed before
        // the file is opened for the tool.
        const int in = ::open(folder.File("in").c_str(), O_RDONLY | O_CLOEXEC);
        // O_TRUNC empties what an earlier run left. Without it, the later checks for empty output
        // could see the first run's hash.
        const int out = ::open(folder.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open(folder.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        Sys::SpawnRequest request;
        request.Argv = {Rtl::ProgramFolder() + "/Vantor4Passwd"};
        request.Argv.insert(request.Argv.end(), args.begin(), args.end());
        request.StdIn = in;
        request.StdOut = out;
        request.StdErr = err;
        const pid_t pid = Sys::Spawn(request);
        ::close(in);
        ::close(out);
        ::close(err);
        // The output is read only after the tool has ended; before that the file could be
        // incomplete.
        const int code = Sys::WaitForExit(pid);
        output = TnTest::ReadFile(folder.File("out"));
        return code;
    };
    std::string output;
    ASSERT_EQ(run("operator's secret\n", {"--iterations", "1000"}, output), 0);
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.back(), '\n');
    // The line end belongs to the printing, not to the stored form, and is taken off before the
    // account is added.
    output.pop_back();
    EXPECT_EQ(output.rfind("pbkdf2-sha256$1000$", 0), 0u) << output;
    ThaldAccounts accounts;
    ASSERT_TRUE(accounts.AddAccount("operator", output));
    EXPECT_TRUE(accounts.Verify("operator", "operator's secret"));
    // The newline that ended the input line is not part of the password.
    EXPECT_FALSE(accounts.Verify("operator", "operator's secret\n"));

    // A missing password gives exit code 1, while arguments that cannot be used give 2. "12abc"
    // shows that a number must be valid to its end.
    EXPECT_EQ(run("", {}, output), 1) << "no password";
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(run("x\n", {"--iterations", "0"}, output), 2);
    EXPECT_EQ(run("x\n", {"--iterations", "12abc"}, output), 2);

    // The account a client program reads for a location, stored in that program's settings of this user: a file
    // only the user may read; nothing printed.
    const std::string savedHome = ::getenv("XDG_CONFIG_HOME") ? ::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
    const int stored = run("operator's secret\n", {"--store-account", "VKT1", "localhost", "operator"}, output);
    // The environment is put back before the results are checked, because the failing ASSERT
    // further down would leave the test at once. An empty earlier value is treated like an unset
    // one.
    if (savedHome.empty())
        ::unsetenv("XDG_CONFIG_HOME");
    else
        ::setenv("XDG_CONFIG_HOME", savedHome.c_str(), 1);
    EXPECT_EQ(stored, 0);
    EXPECT_TRUE(output.empty());
    const std::string file = folder.File("config/VKT1/settings.xml");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type from the mode, so that only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = TnTest::ReadFile(file);
    EXPECT_NE(text.find("Accounts"), std::string::npos);
    EXPECT_NE(text.find("operator"), std::string::npos);
    // An empty argument after the program's name is refused with the same code as a bad iteration
    // count.
    EXPECT_EQ(run("x\n", {"--store-account", "VKT1", "", "operator"}, output), 2);
}
