/*
 * Runs real child processes and pipes to pin down how TPipe, TProcess and TConsole behave, and
 * sends end-of-session messages and a SIGTERM to TEndSessionHandler. The pipe tests settle when a
 * read reports the end and what a write without a reader raises. The process tests then hand a
 * pipe's write end to a child, and the console tests check the finished result: lines fed in,
 * lines collected, exit code. The tests need a POSIX system with the usual tools under /bin and
 * /usr/bin. Waits for background work poll with a deadline of five seconds, so a failure does not
 * hang the run.
 */
#include "foundation/base/strings/QblEndSession.h"
#include "foundation/base/strings/qblConsole.h"
#include "foundation/base/strings/qblPipe.h"
#include "foundation/base/strings/qblProcess.h"

#include "foundation/base/strings/tests/StringsTestSupport.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/SysUtils.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>

using namespace BaseRuntime;

namespace {

template <class T>
using Owned = Rtl::TOwned<T>;

// Copied into a vector so that one EXPECT_EQ compares count, order and text, and prints both sides
// on a mismatch.
std::vector<std::string> Lines(const Rtl::TStrings* list) {
    std::vector<std::string> r;
    for (int i = 0; i < list->Count(); ++i) r.push_back(list->Get(i));
    return r;
}

} // namespace

TEST(Pipe, ReadWriteAndBreak) {
    Owned<TPipe> p(Rtl::New<TPipe>());
    EXPECT_EQ(p->BufferSize(), 4096u);
    EXPECT_EQ(p->ReadHandle(), TPipe::NoHandle);
    p->Open();
    EXPECT_EQ(p->Write("", 0), 0);
    p->WriteString("abc");
    // ReadString takes a maximum: it returns the 3 bytes that are there and does not wait for 10.
    EXPECT_EQ(p->ReadString(10), "abc");
    EXPECT_EQ(p->ReadString(0), "");
    p->WriteString("xy");
    // Closing the write end does not discard what is already in the pipe; the two bytes can still
    // be read.
    p->CloseWriteHandle();
    char buf[8];
    EXPECT_EQ(p->Read(buf, sizeof buf), 2);
    // A short read does not mean the end. Broken turns true after the read that returns 0.
    EXPECT_FALSE(p->Broken());
    EXPECT_EQ(p->Read(buf, sizeof buf), 0);
    EXPECT_TRUE(p->Broken());
    p->Close();
    try {
        p->Read(buf, sizeof buf);
        FAIL() << "no exception";
    } catch (const EPipeError& e) {
        EXPECT_STREQ(e.what(), "Error: Invalid Handle");
    }
}

// By default the system ends a process that writes to a pipe without a reader, through SIGPIPE.
// Here the write must come back as an EOSError with EPIPE instead.
TEST(Pipe, WritingWithoutAReaderRaisesInsteadOfEndingTheProcess) {
    Owned<TPipe> p(Rtl::New<TPipe>());
    p->Open();
    p->CloseReadHandle();
    try {
        p->WriteString("lost");
        FAIL() << "no exception";
    } catch (const Rtl::EOSError& e) {
        EXPECT_EQ(e.ErrorCode, EPIPE);
    }
    // A SIGPIPE that was merely blocked would still be pending and could strike later, so none may
    // be left over.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(Process, ExitCodeFolderAndRedirectedOutput) {
    TnTest::TempFolder tmp;
    Owned<TPipe> out(Rtl::New<TPipe>());
    out->Open();
    Owned<TProcess> p(Rtl::New<TProcess>());
    p->SetCommand("/bin/sh -c \"pwd; exit 3\"");
    p->SetWorkDir(tmp.Path().string());
    p->SetInheritHandles(true);
    p->SetUseStandardHandles(true);
    p->StdOutput = out->WriteHandle();
    bool created = false;
    // Called once the child exists and its process id is known, while Execute is still running.
    p->OnCreateProcess = [&](TProcess* sender) {
        created = sender == p.get() && sender->ProcessId() > 0;
        // The test must give up its own write end. While it stays open the pipe has a writer, and
        // the reading loop below would never see the end.
        out->CloseWriteHandle();
    };
    // Execute waits for the child before anything is read, which works because one line of pwd
    // fits into the pipe.
    p->Execute(true);
    EXPECT_TRUE(created);
    EXPECT_EQ(p->ExitCode(), 3u);
    std::string text;
    while (!out->Broken()) text += out->ReadString(100);
    EXPECT_EQ(text, tmp.Path().string() + "\n");
}

TEST(Process, ArgumentsAreNeverInterpretedByAShell) {
    TnTest::TempFolder tmp;
    // The relative names marker and marker2 would be created in the work folder, so the checks
    // below look there.
    Owned<TConsole> c(Rtl::New<TConsole>());
    c->SetStdOutput(TConsoleOutputMode::omLog);
    c->SetWorkDir(tmp.Path().string());
    // A shell would run touch twice, for the substitution and after the semicolon. Here echo gets
    // all of it as plain arguments and prints it back.
    c->Enter("/bin/echo $(touch marker) ; touch marker2", true);
    EXPECT_EQ(Lines(c->Output()), (std::vector<std::string>{"$(touch marker) ; touch marker2"}));
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "marker"));
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "marker2"));
    // In the vector form each element is one argument as it stands, so the quotes are part of the
    // text. In a command line they group words, as in the sh -c calls.
    c->Enter(std::vector<std::string>{"/bin/echo", "two words", "\"quoted\""}, true);
    EXPECT_EQ(Lines(c->Output()), (std::vector<std::string>{"two words \"quoted\""}));
}

// A program that cannot be started must raise in the caller, not merely end with some exit code.
// An empty command counts as such a failure too.
TEST(Process, MissingProgramRaisesTheOSError) {
    Owned<TProcess> p(Rtl::New<TProcess>());
    p->SetCommand("/nonexistent/program arg");
    EXPECT_THROW(p->Execute(true), Rtl::EOSError);
    p->SetCommand("");
    EXPECT_THROW(p->Execute(true), Rtl::EOSError);
}

TEST(Process, NotWaitingLeavesNoZombie) {
    Owned<TProcess> p(Rtl::New<TProcess>());
    p->SetArguments({"/bin/true"});
    p->Execute(false);
    EXPECT_EQ(p->ExitCode(), 0u);
    const pid_t pid = p->ProcessId();
    // the child is reaped in the background: it disappears from the process table
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Signal 0 sends nothing and just tests whether the process exists. A zombie still exists for
    // kill, so the loop ends early only once the child has been reaped.
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(kill(pid, 0), 0);
}

TEST(Console, CollectsOutputErrorsAndExitCode) {
    Owned<TConsole> c(Rtl::New<TConsole>());
    EXPECT_TRUE(c->ClearLines());
    c->SetStdOutput(TConsoleOutputMode::omLog);
    c->SetStdError(TConsoleErrorMode::emLog);
    // Even with false as the last argument, both lists and the exit code are complete when Enter
    // returns.
    c->Enter("/bin/sh -c \"echo one; echo two; echo bad >&2; exit 4\"", false);
    EXPECT_EQ(Lines(c->Output()), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Lines(c->Errors()), (std::vector<std::string>{"bad"}));
    EXPECT_EQ(c->ExitCode(), 4u);

    c->Enter("/bin/true", false); // writes nothing: the lists are emptied
    EXPECT_EQ(c->Output()->Count(), 0);
    EXPECT_EQ(c->Errors()->Count(), 0);

    c->SetClearLines(false);
    // With ClearLines off and both outputs set to none, the run must leave this line alone.
    c->Output()->Add("kept?");
    c->SetStdOutput(TConsoleOutputMode::omNone);
    c->SetStdError(TConsoleErrorMode::emNone);
    c->Enter("/bin/true", true);
    EXPECT_EQ(Lines(c->Output()), (std::vector<std::string>{"kept?"}));
}

// 10000 bytes are more than the 4096 of a default TPipe buffer and hold no line break, so a piece
// boundary mistaken for a line end would show up as a second line.
TEST(Console, LargeOutputArrivesWhole) {
    Owned<TConsole> c(Rtl::New<TConsole>());
    c->SetStdOutput(TConsoleOutputMode::omLog);
    c->Enter(std::vector<std::string>{"/bin/sh", "-c", "head -c 10000 /dev/zero | tr '\\0' x"}, true);
    ASSERT_EQ(c->Output()->Count(), 1);
    const std::string line = c->Output()->Get(0);
    EXPECT_EQ(line.size(), 10000u);
    EXPECT_EQ(line.find_first_not_of('x'), std::string::npos);
}

TEST(Console, InputFromLinesAndFromAFile) {
    Owned<TConsole> c(Rtl::New<TConsole>());
    c->SetStdOutput(TConsoleOutputMode::omLog);
    c->SetStdInput(TConsoleInputMode::imInputData);
    c->Input()->Add("first");
    c->Input()->Add("second");
    c->Enter("/bin/cat", true);
    EXPECT_EQ(Lines(c->Output()), (std::vector<std::string>{"first", "second"}));

    // more input than a pipe holds: it is fed while the child runs
    c->Input()->Clear();
    for (int i = 0; i < 20000; ++i) c->Input()->Add("line " + std::to_string(i));
    c->Enter("/usr/bin/wc -l", true);
    // wc counts line ends, so 20000 also shows that the last line was terminated. Trim is there
    // because some versions pad the number.
    EXPECT_EQ(Rtl::Trim(c->Output()->Get(0)), "20000");

    // a child that reads nothing does not block the run
    c->Enter("/bin/true", true);
    // The 20000 input lines are still set. The child exits without reading them, and the broken
    // pipe must not surface as an error.
    EXPECT_EQ(c->Output()->Count(), 0);

    TnTest::TempFolder tmp;
    StringsTest::WriteAll(tmp.File("in.txt"), "from\nfile\n");
    c->SetStdInput(TConsoleInputMode::imInputFile);
    c->SetInputFile(tmp.File("in.txt"));
    c->Enter("/bin/cat", true);
    EXPECT_EQ(Lines(c->Output()), (std::vector<std::string>{"from", "file"}));

    c->SetInputFile(tmp.File("missing.txt"));
    c->SetWorkDir(tmp.Path().string());
    // The input file has to be opened before the child starts; otherwise touch would already have
    // left its file behind when the error is raised.
    EXPECT_THROW(c->Enter("/usr/bin/touch started", true), Rtl::EOSError);
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "started"));
}

TEST(Console, FormattedCommandLine) {
    Owned<TConsole> c(Rtl::New<TConsole>());
    c->SetStdOutput(TConsoleOutputMode::omLog);
    // The format is filled in first and the result then runs as the command line "/bin/echo 42 x".
    c->EnterFmt(true, "/bin/echo %d %s", 42, "x");
    EXPECT_EQ(Lines(c->Output()), (std::vector<std::string>{"42 x"}));
}

TEST(EndSession, OnlyARealEndOfSessionHalts) {
    // Atomic because the halt caused by the signal may arrive on another thread while the test
    // polls.
    std::atomic<int> halts{0};
    // Replaces the halt action by a counter, so the test process survives the end of the session.
    TEndSessionHandler::SetHaltProc([&] { ++halts; });
    TEndSessionHandler* h = TEndSessionHandler::Instance();
    ASSERT_NE(h, nullptr);
    TMessage m;
    m.Msg = WM_ENDSESSION;
    m.WParam = 0x10000; // low 16 bits 0: the session goes on
    EXPECT_FALSE(h->HookProc(m));
    EXPECT_EQ(halts.load(), 0);
    // Another message with a nonzero WParam must not halt either.
    m.Msg = 21;
    m.WParam = 1;
    h->HookProc(m);
    EXPECT_EQ(halts.load(), 0);
    m.Msg = WM_ENDSESSION;
    // WParam is still 1, so this one halts. HookProc returns false whether it halts or not.
    EXPECT_FALSE(h->HookProc(m));
    EXPECT_EQ(halts.load(), 1);

    // SIGTERM is the end of the session here
    ASSERT_EQ(::raise(SIGTERM), 0);
    // The signal is handled in the background, so the second halt is awaited rather than expected
    // at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (halts.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(halts.load(), 2);
    // The halt action refers to the local counter and must be removed before that goes out of
    // scope.
    TEndSessionHandler::SetHaltProc(nullptr);
}
