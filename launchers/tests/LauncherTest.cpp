// The launchers and the setup program, started as the processes they are, headless, in temporary folders.

#include "launchers/setup/uVKT_Setup.h"
#include "platform/rtl/Packages.h"
#include "platform/testsupport/Process.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder of its own for each test, removed with everything in it when the object goes.
class TTempFolder {
public:
    TTempFolder() {
        // mkdtemp replaces the six X's in place, so it needs a writable string, which then holds
        // the real name.
        std::string pattern = (fs::temp_directory_path() / "launchertest-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        FPath = pattern;
    }
    ~TTempFolder() {
        // With an error code remove_all reports a failure there instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    std::string File(const std::string& name) const { return (FPath / name).string(); }
    const fs::path& Path() const { return FPath; }

private:
    fs::path FPath;
};

// The programs under test are expected beside the test program itself.
std::string Bin(const std::string& name) { return Rtl::ProgramFolder() + "/" + name; }

// A program of the program folder started with its output in the test's folder.
class TProcess : public TnTest::TProcess {
public:
    // The tag names the output files, "p.out" and "p.err" unless the test gives another.
    TProcess(const std::string& program, const std::vector<std::string>& args, const TTempFolder& temp,
             const std::string& tag = "p")
        : TnTest::TProcess(Argv(program, args), temp.File(tag + ".out"), temp.File(tag + ".err")) {}

private:
    // Static, because it is called while the base class is still to be constructed. The program's
    // path goes first, as argv[0].
    static std::vector<std::string> Argv(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
};

// Every program runs headless and writes the framework's progress lines to its error output.
class Launchers : public ::testing::Test {
protected:
    // The started programs inherit this process's environment, so clearing the display variables
    // here is what makes them headless.
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
        ::setenv("TN_DEBUG_OUTPUT", "stderr", 1);
    }
    void TearDown() override {
        for (const std::string& f : Remove) {
            // Some listed files may never have been made, such as the event log of a program that
            // did not boot, so errors are ignored.
            std::error_code ec;
            fs::remove(f, ec);
        }
    }
    // A copy of VKT1 under another name in the program folder (beside its libraries), removed afterwards.
    std::string VKT1Copy(const std::string& name) {
        // VKT1 derives its configuration file from its own path, so a copy named "x" reads "x.sxc"
        // and a test can supply or omit that file without touching one that belongs to VKT1.
        const std::string copy = Bin(name);
        fs::copy_file(Bin("VKT1"), copy, fs::copy_options::overwrite_existing);
        Remove.push_back(copy);
        Remove.push_back(Bin(name + ".sxc"));
        Remove.push_back(Bin(name + "_Eventlog.xml"));
        return copy;
    }
    std::string Config(const std::string& file, const std::string& services) {
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // program is started on it. The event log is directed to the test's folder, where the
        // tests can read it.
        std::ofstream(file, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Test>\r\n<Startup><EventLogFile>" << Temp.File("events.xml")
            << "</EventLogFile><SplashScreen>$(Nelko)/NelkoSplash.bpl</SplashScreen></Startup>\r\n<Services>" << services
            << "</Services>\r\n</Test>\r\n";
        return file;
    }
    // The order matters: the boot test expects start-up in this order and unloading in reverse.
    // Library names appear both bare and with the $(Nelko) prefix, so both forms are exercised.
    static std::string Services() {
        return "<Publisher>$(Nelko)/BaseRuntime.bpl</Publisher><NelkoLogService>BaseRuntime.bpl</NelkoLogService>"
               "<Alpha>TnTestAlpha.bpl</Alpha><Gamma>$(Nelko)/TnTestGamma.bpl</Gamma>";
    }

    TTempFolder Temp;
    std::vector<std::string> Remove;
};

// The ending that the start-up failure messages below share, line breaks included.
const std::string Terminating = "\r\n\r\nThe application is terminating.";

} // namespace

// The two cases also vary the switch character and the letter case.
TEST_F(Launchers, RegistrationSwitchesSaySoAndEndWithoutBooting) {
    for (const auto& [program, option] : {std::pair{"VKT1", "/regserver"}, std::pair{"ZTServiceLoader", "-UnRegServer"}}) {
        TProcess p(Bin(program), {option}, Temp);
        EXPECT_EQ(p.Wait(), 0) << p.Err();
        EXPECT_NE(p.Out().find(std::string(program) + ": the automation classes of the type library VKTDev are "
                                                      "registered in-process"),
                  std::string::npos)
            << p.Out();
        EXPECT_NE(p.Out().find("Nothing was done."), std::string::npos);
        // The fixture turns the progress lines on, so their absence shows that the boot strap was
        // not reached.
        EXPECT_EQ(p.Err().find("Nelko: State"), std::string::npos) << p.Err();
    }
}

TEST_F(Launchers, TheServiceLoaderNeedsItsConfigurationParameter) {
    const std::string message = "No configuration file was specified on the command line.  This is usually done with "
                                "the \"conf\" command line parameter in a shortcut.";
    // No argument, an unrelated switch, a path under another parameter name, and a conf without a
    // value: each must leave the loader with an empty conf.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"/configpackage:BaseRuntime.bpl"}, {"/test:" + Temp.File("t.sxc")}, {"/conf:"}}) {
        TProcess p(Bin("ZTServiceLoader"), args, Temp);
        EXPECT_EQ(p.Wait(), 1) << p.Err();
        // Equality rather than a search: nothing but the message may appear, not even a progress
        // line.
        EXPECT_EQ(p.Err(), message + "\n");
    }
    // A conf naming a missing file gets the boot strap's explanation.
    const std::string missing = Temp.File("missing.sxc");
    // The loader itself checks only that conf is not empty, so this path gets through to the boot
    // strap.
    TProcess p(Bin("ZTServiceLoader"), {"/conf:" + missing}, Temp);
    EXPECT_EQ(p.Wait(), 1) << p.Err();
    EXPECT_NE(p.Err().find("The application is unable to open its configuration file (" + missing +
                           "). \r\n\r\nThe configuration file specified on the command line (" + missing +
                           ") with the \"conf\" command line parameter does not exist. Please provide a valid "
                           "configuration file command line parameter." + Terminating),
              std::string::npos)
        << p.Err();
}

TEST_F(Launchers, VKT1LooksForTheConfigurationOfItsOwnName) {
    // The process id keeps test runs going on at the same time from using the same copy in the
    // shared program folder.
    const std::string name = "VKT1_renamed_" + std::to_string(::getpid());
    const std::string program = VKT1Copy(name);
    // No configuration is written for this copy, and the message must name the path derived from
    // the new name, not from VKT1.
    TProcess p(program, {}, Temp);
    EXPECT_EQ(p.Wait(), 1) << p.Err();
    const std::string config = Bin(name + ".sxc");
    EXPECT_NE(p.Err().find("The application is unable to open its configuration file (" + config +
                           "). \r\n\r\nThe default configuration file (" + config +
                           ") does not exist.  Please either create a valid default configiguration file or provide a "
                           "valid configuration file on the command line with the \"conf\" command line parameter." +
                           Terminating),
              std::string::npos)
        << p.Err();
}

TEST_F(Launchers, VKT1BootsRunsAndShutsDownInOrderWhenTheSessionEnds) {
    const std::string name = "VKT1_boot_" + std::to_string(::getpid());
    const std::string program = VKT1Copy(name);
    // The configuration goes beside the copy because the program is started without arguments and
    // has to find it by its own name.
    Config(Bin(name + ".sxc"), Services());
    TProcess p(program, {}, Temp);
    // The signal must wait until the program is running, or the test would cover an interrupted
    // start-up instead. ASSERT ends the test here if that state is never reached.
    ASSERT_TRUE(p.WaitForError("Nelko: State = ctrlsRunning\n")) << p.Err();
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(), 0) << p.Err();
    // Taken once after the process has ended, so the positions compared below all refer to the
    // same text.
    const std::string err = p.Err();
    // Loaded in order, stopped backwards, with the packages left loaded.
    EXPECT_LT(err.find("Alpha.DoStartup"), err.find("Gamma.DoStartup"));
    // Smaller position means earlier output. A missing text gives npos, the largest value, so the
    // comparison fails when its left-hand text is absent.
    EXPECT_LT(err.find("Calling Gamma Unloading"), err.find("Calling Alpha Unloading"));
    EXPECT_LT(err.find("Calling Alpha Unloading"), err.find("Calling Publisher Unloading"));
    EXPECT_LT(err.find("Nelko: State = ctrlsRunning"), err.find("CallTerminateProcs: NelkoTerminateProc"));
    EXPECT_NE(err.find("Nelko: State = ctrlsStopped"), std::string::npos);
    // The first and last positions are equal when the text occurs at most once.
    EXPECT_EQ(err.find("TnTestGamma unloaded"), err.rfind("TnTestGamma unloaded")); // only at the process's end
    // The splash wrote what it would have shown.
    EXPECT_NE(err.find("Thermion\xC2\xAE 7: service Alpha loaded"), std::string::npos);
    // The event log is a separate record from the error output, and it must show both the running
    // and the stopping state.
    const std::string events = TnTest::ReadFile(Temp.File("events.xml"));
    EXPECT_NE(events.find("<Description>Running</Description>"), std::string::npos);
    EXPECT_NE(events.find("<Description>Stopping</Description>"), std::string::npos);
}

TEST_F(Launchers, TheServiceLoaderRunsItsConfigurationAndStopsOnCtrlC) {
    const std::string config = Config(Temp.File("loader.sxc"), Services());
    TProcess p(Bin("ZTServiceLoader"), {"-conf:" + config}, Temp);
    ASSERT_TRUE(p.WaitForError("Nelko: State = ctrlsRunning\n")) << p.Err();
    // The launcher's handler turns SIGINT into SIGTERM sent to itself, so Ctrl+C must end in the
    // same orderly stop and exit status 0.
    p.Signal(SIGINT);
    EXPECT_EQ(p.Wait(), 0) << p.Err();
    EXPECT_NE(p.Err().find("Nelko: State = ctrlsStopped"), std::string::npos);
    // The title the loader sets before booting must be the one that appears in the progress text.
    EXPECT_NE(p.Err().find("KORAL Service Loader: starting"), std::string::npos);
}

// Delta is listed with Alpha's library, so the failure concerns the service's class, not a missing
// file. Publisher comes first so that there is something to shut down afterwards.
TEST_F(Launchers, StartUpFailuresOfTheServicesAreExplained) {
    const std::string config =
        Config(Temp.File("bad.sxc"), "<Publisher>BaseRuntime.bpl</Publisher><Delta>TnTestAlpha.bpl</Delta>");
    TProcess p(Bin("ZTServiceLoader"), {"/conf:" + config}, Temp);
    EXPECT_EQ(p.Wait(), 1) << p.Err();
    EXPECT_NE(p.Err().find("The class associated with service \"Delta\" has not been registered!" + Terminating),
              std::string::npos)
        << p.Err();
    // The exit hook still shut down what had started.
    EXPECT_NE(p.Err().find("Call ExitProcs: NelkoExitProc\n"), std::string::npos);
    // The stopped state must be reached even though start-up failed and the main loop never ran.
    EXPECT_NE(p.Err().find("Nelko: State = ctrlsStopped"), std::string::npos);
}

// ---- The setup program

namespace {
// Redirects the temporary and information folders into the test's own folder. The variables serve
// both the started setup program and the Setup functions called directly in this process, so both
// arrive at the same paths.
class SetupProgram : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
        // The folder has to exist: temp_directory_path reports an error for a missing one, and
        // InstallerPath would then fall back to "/tmp".
        fs::create_directory(Temp.Path() / "tmp");
        fs::create_directory(Temp.Path() / "info");
        ::setenv("TMPDIR", Temp.File("tmp").c_str(), 1);
        ::setenv("TN_SETUP_INFO_DIR", Temp.File("info").c_str(), 1);
    }
    // The next fixture makes its temporary folder before its SetUp runs, so a TMPDIR left set
    // would send it into a folder that has been removed.
    void TearDown() override {
        ::unsetenv("TMPDIR");
        ::unsetenv("TN_SETUP_INFO_DIR");
    }
    TTempFolder Temp;
};
} // namespace

TEST_F(SetupProgram, CarriesTheInstallerByteForByte) {
    EXPECT_EQ(std::string(Setup::EmbeddedInstaller()), TnTest::ReadFile(Bin("VKT_Setup")));
    // Two empty strings would also be equal above; the minimum size rules that out.
    EXPECT_GT(Setup::EmbeddedInstaller().size(), 1000u);
    EXPECT_EQ(Setup::InstallerPath(), Temp.File("tmp") + "/VKT_Setup.exe");
    EXPECT_EQ(Setup::SetupInfoFileName(), Temp.File("info") + "/SetupInfo.ini");
}

TEST_F(SetupProgram, WritesTheInformationCopiesAndStartsTheInstallerOverWhatWasThere) {
    // Two lines of old content, so that the exact comparison below shows whether the file was
    // replaced as a whole.
    std::ofstream(Temp.File("info/SetupInfo.ini")) << "old medium\nsecond line\n";
    // The old file is an ordinary one without execute permission, so the permission checked below
    // has to come from the setup program.
    std::ofstream(Temp.File("tmp/VKT_Setup.exe")) << "an old installer";
    TProcess p(Bin("Thermion7_Software_Setup"), {}, Temp, "setup");
    EXPECT_EQ(p.Wait(), 0) << p.Err();
    EXPECT_EQ(TnTest::ReadFile(Temp.File("info/SetupInfo.ini")), Rtl::ProgramFolder() + "/\n");
    EXPECT_EQ(TnTest::ReadFile(Temp.File("tmp/VKT_Setup.exe")), TnTest::ReadFile(Bin("VKT_Setup")));
    struct stat st {};
    ASSERT_EQ(::stat(Temp.File("tmp/VKT_Setup.exe").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // Searching backwards from position 0 can match only at the very start, so the waiting text
    // must be the first output.
    EXPECT_EQ(p.Out().rfind("File Transfer in progress... Please wait.\n", 0), 0u);
    // The installer runs on its own, with the setup program's output; it found the medium.
    const std::string said = "VKT_Setup: installing Thermion 7 from " + Rtl::ProgramFolder() + "/\n";
    bool ran = false;
    // The setup program does not wait for the installer, whose line may arrive after Wait returns.
    // Up to 500 tries 10 milliseconds apart give it about five seconds.
    for (int i = 0; i < 500 && !ran; ++i) {
        ran = p.Out().find(said) != std::string::npos;
        if (!ran) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ran) << p.Out();
}

// The first two obstacles are directories standing where a file should go. They block any user,
// whereas permission bits would not stop root.
TEST_F(SetupProgram, StopsAtTheFirstStepThatFails) {
    // The information file cannot be written: nothing is copied.
    fs::create_directory(Temp.Path() / "info" / "SetupInfo.ini");
    {
        TProcess p(Bin("Thermion7_Software_Setup"), {}, Temp, "noinfo");
        EXPECT_EQ(p.Wait(), 1) << p.Err();
        EXPECT_NE(p.Err().find("Cannot create file \"" + Temp.File("info/SetupInfo.ini") + "\"."), std::string::npos)
            << p.Err();
        // The copy comes after the information file, so its absence shows that the run stopped at
        // the first step.
        EXPECT_FALSE(fs::exists(Temp.File("tmp/VKT_Setup.exe")));
    }
    // Clears the first obstacle so that the next run gets as far as the copy.
    fs::remove(Temp.Path() / "info" / "SetupInfo.ini");
    // The installer cannot be copied.
    fs::create_directories(Temp.Path() / "tmp" / "VKT_Setup.exe" / "in the way");
    // The directory in the way is not empty, so RunSetup's remove cannot delete it; an empty one
    // would be removed and the copy would succeed.
    TProcess p(Bin("Thermion7_Software_Setup"), {}, Temp, "nocopy");
    EXPECT_EQ(p.Wait(), 1) << p.Err();
    EXPECT_NE(p.Err().find("Unable to copy setup file."), std::string::npos) << p.Err();
    // The installer cannot be started.
    const std::string folder = Temp.File("tmp") + "/";
    // Called directly because the setup program always carries a proper installer. The text is
    // written and made executable without trouble, which leaves the start as the step to fail. The
    // name "x.exe" avoids the directory still standing at VKT_Setup.exe.
    Setup::TSetupOutcome outcome =
        Setup::RunSetup("not a program", Temp.File("tmp/x.exe"), Temp.File("info/SetupInfo.ini"), folder);
    EXPECT_FALSE(outcome.Succeeded);
    // The wording comes from the failed start rather than from RunSetup, so only its presence is
    // checked.
    EXPECT_FALSE(outcome.Message.empty());
}
