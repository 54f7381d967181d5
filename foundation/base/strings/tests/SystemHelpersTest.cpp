/*
 * Checks the helpers for comparisons, environment, processes, clipboard, special folders, serial
 * ports and files against the real Linux system. The tests create temporary folders, start small
 * shell commands and open a pseudo terminal, then compare return values, exceptions and message
 * texts with those callers expect. Several helpers keep process-wide state, such as hooks,
 * environment variables, extra ports and the log string; tests that change it reset it before they
 * end, or later tests would see it. Some checks also rely on files that lie beside the test
 * program.
 */
#include "foundation/base/strings/QblFmxUtils.h"
#include "foundation/base/strings/QblMisc.h"
#include "foundation/base/strings/QblWin95.h"

#include "foundation/base/objects/QblIntfPersistent.h"
#include "platform/core/MainLoop.h"
#include "foundation/base/strings/tests/StringsTestSupport.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/Variant.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/sys/OSError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SystemHelpersTests {

using namespace BaseRuntime;
namespace fs = std::filesystem;

namespace {

template <class T>
using Owned = Rtl::TOwned<T>;

// Two unrelated interfaces with ids of their own, so that one object can be reached through two
// different interface pointers.
struct IFace1 : Rtl::IInterface {
    TN_INTERFACE(IFace1, "{0D8E2C5A-4B53-4F1E-9C1A-2F7B1E0C3A01}");
};
struct IFace2 : Rtl::IInterface {
    TN_INTERFACE(IFace2, "{0D8E2C5A-4B53-4F1E-9C1A-2F7B1E0C3A02}");
};
// Inherits IInterface once through each interface, so the two interface pointers of one object
// have different addresses. That makes it fit for testing whether object identity is found behind
// an interface.
class TTwoFaces : public TIntfPersistent, public IFace1, public IFace2 {
    TN_CLASS(TTwoFaces, TIntfPersistent, IFace1, IFace2)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
};
// Adds nothing to its parent; it serves to show that class searches also match through an
// ancestor.
class TDerivedTwoFaces : public TTwoFaces {
    TN_CLASS(TDerivedTwoFaces, TTwoFaces)
};

} // namespace

TEST(QblMisc, ComparisonsAndClassIndexes) {
    using namespace QblMisc;
    EXPECT_EQ(CompareInt(1, 2), -1);
    EXPECT_EQ(CompareInt(2, 2), 0);
    EXPECT_EQ(CompareFloat(2.5, 1.0), 1);
    EXPECT_EQ(CompareDateTime(1.0, 1.0), 0);
    int x = 0, y = 0;
    EXPECT_TRUE(CompareMethods({&x, &y}, {&x, &y}));
    // A method pointer is a pair, and both halves must agree: here the first is equal and the
    // second differs.
    EXPECT_FALSE(CompareMethods({&x, &y}, {&x, &x}));
    char buf[10];
    EXPECT_EQ(CalcRange(buf, buf + 7), 7);

    Owned<TDerivedTwoFaces> obj(Rtl::New<TDerivedTwoFaces>());
    // The Owned holder is the single owner here. Reference counting is switched off so that
    // interface use in the calls below cannot free the object a second time.
    obj->SetEnableRefCount(false);
    const std::vector<Rtl::TClass> classes{&Rtl::TComponent::StaticClass(), &TTwoFaces::StaticClass()};
    // The object's own class is not in the list; index 1 comes from its parent TTwoFaces.
    // TComponent at index 0 does not match.
    EXPECT_EQ(GetClassTypeIndex(obj.get(), classes, true), 1);
    EXPECT_EQ(GetClassTypeIndex(&TDerivedTwoFaces::StaticClass(), classes, false), 1);
    // The cast picks the overload for objects, since a bare nullptr could also mean a class
    // pointer. A null object gives -1, the same as not found.
    EXPECT_EQ(GetClassTypeIndex(static_cast<Rtl::TObject*>(nullptr), classes, true), -1);
    EXPECT_TRUE(InClassTypeSet(obj.get(), classes));
    EXPECT_FALSE(InClassTypeSet(obj.get(), {&Rtl::TComponent::StaticClass()}));
    // A null entry in the list is passed over and still counts as a place, so the object is found
    // at index 1.
    EXPECT_EQ(GetObjectIndex(obj.get(), {nullptr, obj.get()}), 1);
    EXPECT_EQ(GetObjectIndex(obj.get(), {}), -1);
    // An IFace2 pointer does not hold the address of the object itself, so the helper has to find
    // its way back to the implementing object.
    EXPECT_EQ(GetImplementingObject(static_cast<IFace2*>(obj.get())), obj.get());
    EXPECT_EQ(GetImplementingObject(nullptr), nullptr);
    EXPECT_THROW(InvalidPointerError(), Rtl::EInvalidPointer);
    EXPECT_EQ(GetShiftState(), 0);
    // The hook replaces the default state of 0 for the whole process and is removed again below.
    SetShiftStateProc([] { return TShiftState(1u << ssCtrl); });
    EXPECT_EQ(GetShiftState(), 1u << ssCtrl);
    SetShiftStateProc(nullptr);
    EXPECT_EQ(ShowValue(TWindowState::wsMinimized), 6);
    EXPECT_STREQ(SEOperations[3], "Explore");
}

TEST(QblMisc, VariantComparison) {
    using namespace QblMisc;
    using Rtl::Variant;
    // Numbers of different variant types are compared by value. A string is converted when the
    // other side is a number, so "10" equals 10, while "x" gives vrNotEqual instead of an
    // exception. Null equals just Null and is neither less nor greater than 1.
    EXPECT_EQ(VarCompare(Variant(1), Variant(2.5), false, false), vrLessThan);
    EXPECT_EQ(VarCompare(Variant("b"), Variant("a"), false, false), vrGreaterThan);
    EXPECT_EQ(VarCompare(Variant("10"), Variant(10), false, false), vrEqual);
    EXPECT_EQ(VarCompare(Variant("x"), Variant(10), false, false), vrNotEqual);
    EXPECT_EQ(VarCompare(Rtl::Null(), Variant(1), false, false), vrNotEqual);
    EXPECT_EQ(VarCompare(Rtl::Null(), Rtl::Null(), false, false), vrEqual);
    EXPECT_EQ(VarCompareInt(Variant(1), Variant(2), false, false), -1);
    EXPECT_EQ(VarCompareInt(Variant(3), Variant(2), false, false), 1);
    // Values without an order also give -1 here, so a caller cannot tell them from a smaller left
    // side.
    EXPECT_EQ(VarCompareInt(Variant("x"), Variant(2), false, false), -1);
    EXPECT_TRUE(VarIsSameValue(Variant(2), Variant(2), false, false));
    EXPECT_FALSE(VarIsSameValue(Variant(2), Variant(2.0), false, false)); // different variant types

    // the same object through different interfaces is equal with the interface flag
    TTwoFaces* obj = Rtl::New<TTwoFaces>();
    // Reference counting stays on for this object, so the interface holders and variants keep it
    // alive and no Owned holder may be added.
    Rtl::Intf<IFace1> one(obj);
    Rtl::Intf<IFace2> two(obj);
    // The variants hold different IInterface addresses of the same object. Comparing the raw
    // pointers would call them unequal; with the third argument true the objects behind them are
    // compared.
    const Variant a{Rtl::Intf<Rtl::IInterface>(one.get())}, b{Rtl::Intf<Rtl::IInterface>(two.get())};
    EXPECT_EQ(VarCompare(a, b, true, false), vrEqual);
    Rtl::Intf<IFace1> other(Rtl::New<TTwoFaces>());
    EXPECT_EQ(VarCompare(a, Variant{Rtl::Intf<Rtl::IInterface>(other.get())}, true, false), vrNotEqual);
    // An interface against a number is unequal even with the interface flag, while two plain
    // numbers are still compared by value.
    EXPECT_EQ(VarCompare(a, Variant(1), true, false), vrNotEqual);
    EXPECT_EQ(VarCompare(Variant(1), Variant(1), true, true), vrEqual);
}

TEST(QblMisc, EnvironmentAndSearchPaths) {
    using namespace QblMisc;
    // The last argument asks for trimming. Without it a value of two blanks is stored as it is;
    // with it the same value becomes empty and removes the variable.
    SetEnvString("QBL_MISC_TEST", "value", true);
    EXPECT_EQ(GetEnvString("QBL_MISC_TEST"), "value");
    EXPECT_EQ(QblWin95::GetEnvString("QBL_MISC_TEST"), "value");
    SetEnvString("QBL_MISC_TEST", "  ", false);
    EXPECT_EQ(GetEnvString("QBL_MISC_TEST"), "  ");
    SetEnvString("QBL_MISC_TEST", "  ", true); // empty after trimming: deleted
    EXPECT_EQ(std::getenv("QBL_MISC_TEST"), nullptr);
    SetEnvString("QBL_MISC_TEST", "", true); // already unset
    // A name with an equals sign cannot be an environment variable, and the failure of the system
    // call arrives as an exception.
    EXPECT_THROW(SetEnvString("BAD=NAME", "x", false), Rtl::EOSError);
    // The path is saved first and put back after the round trip, so the added folder does not stay
    // in the search path.
    const std::string path = GetUserSearchPath();
    EXPECT_FALSE(GetSystemSearchPath().empty());
    SetUserSearchPath(path + ":/nonexistent");
    EXPECT_EQ(GetUserSearchPath(), path + ":/nonexistent");
    SetUserSearchPath(path);
    // OSCheck reads errno, so it is set by hand right before the call; a value left by an earlier
    // library call would decide the result otherwise.
    errno = 0;
    EXPECT_FALSE(OSCheck(false, true)); // own message and no error: nothing raised
    errno = ENOENT;
    EXPECT_THROW(OSCheck(false, true), Rtl::EOSError);
    EXPECT_TRUE(OSCheck(true, false));
    EXPECT_THROW(QblWin95::OSCheck(false), Rtl::EOSError);
    EXPECT_EQ(ProgramPath(true).back(), '/');
    EXPECT_EQ(ProgramPath(false) + "/", ProgramPath(true));
    // The test program must be named sub1_tests and lie in the folder that ProgramPath reports;
    // renaming the target breaks this check.
    EXPECT_TRUE(fs::exists(ProgramPath(true) + "sub1_tests"));
}

TEST(QblMisc, TimeAndDelay) {
    using namespace QblMisc;
    int served = 0;
    // The posted function runs on the main thread, which is the one that waits in Delay. It can be
    // served just because Delay keeps handling posted work while it waits.
    ASSERT_TRUE(Core::isMainThread());
    Core::post([&] { ++served; });
    const std::uint32_t before = TimeMs();
    const std::uint32_t passed = Delay(20);
    // Delay returns the time really passed, which must be more than the 20 asked for, not equal to
    // it.
    EXPECT_GT(passed, 20u);
    // The unsigned difference stays right even if the millisecond counter wraps between the two
    // readings. It spans the whole call, so it cannot be smaller than the time Delay measured
    // inside.
    EXPECT_GE(TimeMs() - before, passed);
    EXPECT_GT(served, 0);
    // Currency is a 64-bit integer scaled by 10000. This text would become 9223372036854775808,
    // one more than the largest signed value.
    EXPECT_THROW(StrToCurrUS("922337203685477.5808"), Rtl::EOverflow);
}

TEST(QblMisc, StartingPrograms) {
    using namespace QblMisc;
    TnTest::TempFolder tmp;
    // With an empty application name the program is taken from the command line, and the result is
    // the exit code of the child.
    EXPECT_EQ(WinExecAndWait32("", "/bin/sh -c \"exit 5\"", 1, ""), 5u);
    // With an application name given, the first word of the command line is just the child's own
    // name for itself. The relative file name made lands in the temporary folder, which proves
    // that the working folder was passed on.
    EXPECT_EQ(WinExec32("/bin/sh", "sh -c \"touch made\"", 1, true, tmp.Path().string()), 0u);
    EXPECT_TRUE(fs::exists(tmp.File("made")));
    EXPECT_EQ(WinExec32("", "/bin/sleep 1", 1, false, ""), 0u); // still running: 0
    try {
        WinExec32("", "/nonexistent/prog -x", 1, true, "");
        FAIL();
    } catch (const Rtl::EOSError& e) {
        const std::string m = e.what();
        // A program that cannot be started raises an error whose text carries both inputs; the
        // application line stays blank because none was given.
        EXPECT_NE(m.find("\r\nApplication: \r\nCommandline: /nonexistent/prog -x"), std::string::npos) << m;
    }
    try {
        DOSCmd("/bin/sh -c \"exit 3\"", TWindowState::wsNormal, true);
        FAIL();
    } catch (const Rtl::Exception& e) {
        // DOSCmd treats a nonzero exit code as a failure and names it, unlike WinExecAndWait32
        // above, which hands the code back.
        EXPECT_STREQ(e.what(), "Error running process (exitcode = 3), command line:\r\n\r\n/bin/sh -c \"exit 3\"");
    }
    EXPECT_NO_THROW(DOSCmdFmt(TWindowState::wsNormal, true, "/bin/sh -c \"exit %d\"", 0));
    fs::create_directories(tmp.Path() / "with space");
    // The script exits with its first argument, so the calls below choose success with 0 and
    // failure with 9. It needs the execute permission set next, and the blank in its folder name
    // checks that the path reaches the system as one word.
    StringsTest::WriteAll(tmp.File("with space/tool"), "#!/bin/sh\nexit $1\n");
    fs::permissions(tmp.File("with space/tool"), fs::perms::owner_all);
    EXPECT_NO_THROW(ExecFileEM(tmp.File("with space"), "tool", "0", TWindowState::wsNormal, true));
    EXPECT_THROW(ExecFileEM(tmp.File("with space"), "tool", "9", TWindowState::wsNormal, true), Rtl::Exception);
    // Follows the old WinExec convention: results above 31 mean success, lower ones are error
    // codes.
    EXPECT_GT(WinExecAndWait("/bin/true", 1), 31u);
    try {
        WinExecAndWait("/nonexistent/prog", 1);
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Error running program /nonexistent/prog\r\nMessage: File Not Found");
    }
    EXPECT_EQ(WinExecErrorText(13), "Incorrect DOS Version");
    EXPECT_EQ(WinExecErrorText(0), "Out Of Memory");
    EXPECT_EQ(WinExecErrorText(99), "File Not Found");
    EXPECT_NO_THROW(ShellExecute(TseOperation::soExecute, "/bin/true", ""));
    EXPECT_THROW(ShellExecute(TseOperation::soExecute, "/nonexistent/prog", ""), Rtl::EOSError);
}

TEST(QblMisc, Clipboard) {
    using namespace QblMisc;
    SaveDataToClipboard(1, "text");
    EXPECT_EQ(GetDataFromClipboard(1), "text");
    // Data is kept per format, and a format that was never stored gives an empty string.
    EXPECT_EQ(GetDataFromClipboard(2), "");
    std::string seen;
    // Once a provider is set, both directions go through its two functions instead of the built-in
    // store. The second one refers to the local variable seen, so the provider must be removed
    // before this test returns.
    SetClipboardProvider({[](std::uint32_t) { return std::string("from gui"); },
                          [&](std::uint32_t, const std::string& d) { seen = d; }});
    SaveDataToClipboard(1, "x");
    EXPECT_EQ(seen, "x");
    EXPECT_EQ(GetDataFromClipboard(1), "from gui");
    SetClipboardProvider({});
}

TEST(QblWin95, NamesFoldersAndTemporaryFiles) {
    using namespace QblWin95;
    EXPECT_FALSE(GetComputerName().empty());
    EXPECT_NE(GetWin95UserName(), "");
    EXPECT_EQ(GetWinTempDir().back(), '/');
    EXPECT_EQ(GetWorkingDir(), fs::current_path().string());
    // GetTempFile creates the file, not just a name, so the test has to delete it.
    const std::string temp = GetTempFile("qbl");
    EXPECT_TRUE(fs::exists(temp));
    EXPECT_EQ(fs::path(temp).filename().string().rfind("qbl", 0), 0u);
    fs::remove(temp);

    TnTest::TempFolder tmp;
    StringsTest::WriteAll(tmp.File("run0000.tmp"), "");
    StringsTest::WriteAll(tmp.File("run0001.tmp"), "");
    // Names 0000 and 0001 are taken, so the search goes on to 0002 and creates that file.
    EXPECT_EQ(CreateTempFile(tmp.Path().string(), "run", ".tmp"), tmp.File("run0002.tmp"));
    EXPECT_TRUE(fs::exists(tmp.File("run0002.tmp")));
    // A folder that does not exist ends the search with an exception instead of trying further
    // numbers.
    EXPECT_THROW(CreateTempFile(tmp.File("missing"), "run", ".tmp"), Rtl::EInOutError);

    // Redirects the user's configuration folder to the temporary one, so the document folder is
    // read from the file written next and not from the real settings.
    setenv("XDG_CONFIG_HOME", tmp.Path().c_str(), 1);
    StringsTest::WriteAll(tmp.File("user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    std::string path;
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PERSONAL, path), S_OK);
    // The $HOME in the file must be expanded; the expected path is built from the same variable,
    // which therefore has to be set.
    EXPECT_EQ(path, std::string(std::getenv("HOME")) + "/Dokumente");
    EXPECT_EQ(SHGetFolderPath(CSIDL_APPDATA), tmp.Path().string());
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetSpecialFolderPath(0x77, path), E_INVALIDARG);
    // On failure the output is emptied, so the path found by the earlier call does not remain in
    // it. The overload without an output parameter reports the same code by exception.
    EXPECT_EQ(path, "");
    try {
        GetSpecialFolderPath(0x77);
        FAIL();
    } catch (const Sys::EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode, E_INVALIDARG);
    }
    EXPECT_EQ(GetProgramFilesFoldername(), QblMisc::ProgramPath(true));
    EXPECT_EQ(GetDriveInfo("C:"), "");
    Owned<Rtl::TStringList> list(Rtl::New<Rtl::TStringList>());
    list->Add("x");
    GetSubstTable(list.get());
    // The list is cleared even though there are no substituted drives to put in it; the old entry
    // must not survive.
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(ExpandShortPathName("/tmp/../tmp"), "/tmp");
}

TEST(QblWin95, VersionDataComesFromTheBuild) {
    using namespace QblWin95;
    std::string value;
    const std::string lib = QblMisc::ProgramPath(true) + "libBaseRuntime.so";
    ASSERT_TRUE(GetFileVersionData(lib, "FileVersion", value));
    EXPECT_EQ(std::count(value.begin(), value.end(), '.'), 3) << value;
    EXPECT_TRUE(GetFileVersionData(lib, "ProductName", value));
    EXPECT_FALSE(value.empty());
    // The result tells whether the file has version data at all, not whether the item exists: an
    // unknown item gives true with an empty value, while a program without such data gives false.
    EXPECT_TRUE(GetFileVersionData(lib, "NoSuchItem", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(GetFileVersionData("/bin/sh", "FileVersion", value));
    EXPECT_FALSE(GetFileVersionData("/nonexistent", "FileVersion", value));
}

TEST(QblWin95, SerialPortsIncludeNamedPseudoTerminals) {
    using namespace QblWin95;
    int master = -1, slave = -1;
    char name[256];
    // The pseudo terminal stands in for a serial port, so no hardware is needed. Both ends stay
    // open until the last check, since the name is valid just that long.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    SetAdditionalComPorts({name});
    int count = 0;
    std::vector<TPortInfo> ports = GetPortArray(count);
    EXPECT_EQ(count, static_cast<int>(ports.size()));
    // Additional ports come after those found on the system, so the named terminal is the last
    // entry.
    EXPECT_EQ(ports.back().Name, name);

    Owned<Rtl::TStringList> list(Rtl::New<Rtl::TStringList>());
    GetComPortNames(list.get(), false);
    EXPECT_GE(list->IndexOf(name), 0);
    GetComPortNames(list.get(), true);
    EXPECT_GE(list->IndexOf(name), 0);
    bool rs232 = false;
    // For the same missing device the second argument decides which state is reported.
    EXPECT_EQ(ProbeComPort("/nonexistent/tty", false, rs232), cpsUnableToOpenPort);
    EXPECT_EQ(ProbeComPort("/nonexistent/tty", true, rs232), cpsCantGetConfig);
    EXPECT_EQ(ProbeComPort("/dev/null", false, rs232), cpsCantGetConfig); // no terminal settings

    // The log is shared and grows, so it is emptied to make sure the texts found below come from
    // this call.
    LogStr.clear();
    GetAvailableComPorts(list.get());
    int i = list->IndexOf(name);
    ASSERT_GE(i, 0);
    // The object slot of the list carries a number, 1 for available and 0 for not. It is no
    // pointer to an object and must never be followed or freed.
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(list->Objects(i)), 1);
    EXPECT_NE(LogStr.find("CommPorts\r"), std::string::npos);
    EXPECT_NE(LogStr.find(std::string(name) + ": PST_RS232\r"), std::string::npos) << LogStr;

    // a port someone else holds is not available
    int held = ::open(name, O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    // The lock belongs to this separate opening of the device, so it blocks the helper even within
    // the same process. LOCK_NB makes a conflict fail at once instead of hanging the test.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    GetAvailableComPorts(list.get());
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(list->Objects(list->IndexOf(name))), 0);
    EXPECT_NE(LogStr.find(" Not lAvailable - INVALID_HANDLE_VALUE\r"), std::string::npos);
    ::close(held);

    GetComPortNamesFromRegistry(list.get());
    EXPECT_GE(list->IndexOf(name), 0);
    EXPECT_NE(LogStr.find(std::string("    ") + name + " added\r"), std::string::npos) << LogStr;
    // Takes the terminal out of the process-wide list before it is closed, so later scans do not
    // look for a device that is gone.
    SetAdditionalComPorts({});
    ::close(slave);
    ::close(master);
}

TEST(QblFmxUtils, CopyAndMove) {
    using namespace QblFmxUtils;
    TnTest::TempFolder tmp;
    const std::string src = tmp.File("a.txt");
    StringsTest::WriteAll(src, std::string(20000, 'a'));
    ::chmod(src.c_str(), 0640);
    // Sets the time 30 hours back, so a copy that merely got the current time would fail the
    // comparison below. The unusual permissions serve the same end.
    fs::last_write_time(src, fs::file_time_type::clock::now() - std::chrono::hours(30));
    fs::create_directories(tmp.Path() / "dir");
    CopyFile(src, tmp.File("dir")); // onto a folder: same name inside it
    EXPECT_EQ(StringsTest::ReadAll(tmp.File("dir/a.txt")), std::string(20000, 'a'));
    EXPECT_EQ(fs::last_write_time(tmp.File("dir/a.txt")), fs::last_write_time(src));
    EXPECT_EQ(fs::status(tmp.File("dir/a.txt")).permissions(), fs::status(src).permissions());
    // The target is the source under another spelling. It must be recognised before the target is
    // opened for writing, or the file would be emptied; the size check after it proves that
    // nothing was lost.
    EXPECT_THROW(CopyFile(src, tmp.File("dir/../a.txt")), Rtl::EOSError); // itself
    EXPECT_EQ(fs::file_size(src), 20000u);
    try {
        CopyFile(tmp.File("missing"), tmp.File("x"));
        FAIL();
    } catch (const Rtl::EOSError& e) {
        // The exception keeps the system error code, and its text adds a message that tells which
        // step failed.
        EXPECT_EQ(e.ErrorCode, ENOENT);
        EXPECT_NE(std::string(e.what()).find("\r\nUser message: Cannot open file"), std::string::npos) << e.what();
    }

    StringsTest::WriteAll(tmp.File("b.txt"), "b");
    try {
        // With false as the last argument an existing target is an error and both files stay as
        // they are.
        MoveFile(tmp.File("b.txt"), tmp.File("a.txt"), false);
        FAIL();
    } catch (const Rtl::EOSError& e) {
        EXPECT_NE(std::string(e.what()).find("User message: Can't rename " + tmp.File("b.txt") + ". The file " +
                                              tmp.File("a.txt") + " already exists!"),
                  std::string::npos);
    }
    EXPECT_EQ(StringsTest::ReadAll(src), std::string(20000, 'a')); // not replaced
    MoveFile(tmp.File("b.txt"), tmp.File("c.txt"), false);
    EXPECT_FALSE(fs::exists(tmp.File("b.txt")));
    EXPECT_EQ(StringsTest::ReadAll(tmp.File("c.txt")), "b");
    MoveFile(tmp.File("c.txt"), tmp.File("a.txt"), true); // the copy replaces
    EXPECT_EQ(StringsTest::ReadAll(tmp.File("a.txt")), "b");
    EXPECT_FALSE(fs::exists(tmp.File("c.txt")));
}

TEST(QblFmxUtils, PathsSizesAndLines) {
    using namespace QblFmxUtils;
    TnTest::TempFolder tmp;
    EXPECT_TRUE(DirectoryExists(tmp.Path().string()));
    EXPECT_FALSE(DirectoryExists(tmp.File("none")));
    std::string full;
    EXPECT_FALSE(ExistOnPath("", full));
    // A path that exists as given is returned unchanged, and a folder counts as well as a file.
    EXPECT_TRUE(ExistOnPath(tmp.Path().string(), full));
    EXPECT_EQ(full, tmp.Path().string());
    EXPECT_TRUE(ExistOnPath("sh", full));
    EXPECT_EQ(fs::path(full).filename(), "sh");
    EXPECT_TRUE(ExistOnPath("libBaseRuntime.so", full)); // beside the program
    EXPECT_FALSE(ExistOnPath("no-such-file-anywhere", full));
    // When nothing is found, the output holds the name as asked for, not an empty string.
    EXPECT_EQ(full, "no-such-file-anywhere");
    EXPECT_EQ(FindPath("sh").front(), '/');

    StringsTest::WriteAll(tmp.File("b.dat"), "12345");
    StringsTest::WriteAll(tmp.File("a.dat"), "123");
    EXPECT_EQ(GetFileSize(tmp.File("b.dat")), 5);
    // A pattern gives the size of one match, not the sum: 3 for a.dat, although b.dat with 5 was
    // written first.
    EXPECT_EQ(GetFileSize(tmp.File("*.dat")), 3);
    EXPECT_EQ(GetFileSize(tmp.File("missing")), -1);
    EXPECT_EQ(GetFileSize(tmp.File("*.none")), -1);
    // Dates count in days, as TDateTime does, and passed 40000 in 2009, so a file just written
    // lies above it. Days counted from 1970 would be too small.
    EXPECT_GT(FileDateTime(tmp.File("a.dat")), 40000.0);
    EXPECT_THROW(FileDateTime(tmp.File("missing")), Rtl::EOSError);
    EXPECT_TRUE(HasAttr(tmp.File("a.dat"), faArchive));
    EXPECT_TRUE(HasAttr(tmp.Path().string(), faDirectory));
    // Every bit of the mask must be set; the archive bit alone is not enough when read-only is
    // asked for too.
    EXPECT_FALSE(HasAttr(tmp.File("a.dat"), faArchive | faReadOnly));
    // A mask of 0 asks for nothing and would match any file, but a missing file still gives false.
    EXPECT_FALSE(HasAttr(tmp.File("missing"), 0));

    StringsTest::WriteAll(tmp.File("lines"), "one\r\ntwo\nthree");
    // Both kinds of line break count, and the last line counts without one: two breaks and the
    // text three make 3 lines.
    EXPECT_EQ(GetFileLineCount(tmp.File("lines")), 3);
    StringsTest::WriteAll(tmp.File("empty"), "");
    EXPECT_EQ(GetFileLineCount(tmp.File("empty")), 0);
    EXPECT_THROW(GetFileLineCount(tmp.File("missing")), Rtl::EInOutError);
    EXPECT_GT(ExecuteFile("/bin/true", "", "", 1), 32);
    // As with ShellExecute, results up to 32 are errors; here the working folder does not exist.
    EXPECT_EQ(ExecuteFile("/bin/true", "", "/nonexistent", 1), 2);

    EXPECT_EQ(RemoveExtension("a.b/c"), "a");
    // UnixDir and Win95Dir just swap the separators and keep one at the end. CleanDir swaps them
    // for the given system and also drops the last one: a/b/ becomes a\b.
    EXPECT_EQ(UnixDir("a\\b\\"), "a/b/");
    EXPECT_EQ(Win95Dir("a/b/"), "a\\b\\");
    EXPECT_EQ(CleanDir("a/b/", TFileSystem::fsDOS), "a\\b");
    EXPECT_EQ(CleanDir("a\\b\\", TFileSystem::fsUnix), "a/b");
    EXPECT_EQ(CleanDir("a/b", TFileSystem::fsWin95), "a\\b");
}

} // namespace SystemHelpersTests
