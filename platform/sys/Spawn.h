#pragma once
// Starting child programs: always from an argument vector, never through a shell, so no part of an argument
// can change what runs.

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace Sys {

struct SpawnRequest {
    // Argv[0] names the program (a path, or a bare name looked up on PATH) unless Program does.
    std::vector<std::string> Argv;
    std::string Program;
    // The child's current folder; empty inherits ours.
    std::string WorkDir;
    // Descriptors that become the child's standard input, output and error; -1 keeps ours.
    int StdIn = -1;
    int StdOut = -1;
    int StdErr = -1;
};

// Starts the program and returns its process id. A program that cannot be started (not found, not executable,
// bad folder) raises Rtl::EOSError with the system's code. Only the three standard descriptors reach the child
// unless the caller left others open without close-on-exec.
pid_t Spawn(const SpawnRequest& request);

// Waits without limit for the child to end and reaps it. The result is its exit code, or 128 + the signal that
// ended it. A wait failure raises Rtl::EOSError.
int WaitForExit(pid_t pid);
// Reaps the child when it has ended: true and its exit code; false while it runs.
bool TryGetExitCode(pid_t pid, int& exitCode);
// For a child whose end nobody asks for: a background thread waits for it, so that it leaves no zombie behind.
void ReapInBackground(pid_t pid);

// Splits a command line into arguments: white space separates them, double quotes group, a backslash before a
// double quote makes it literal (2n backslashes and a quote give n backslashes and a grouping quote; 2n + 1
// give n backslashes and a literal quote), other backslashes are literal, so folder names keep theirs.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
// Quotes an argument so that SplitCommandLine gives it back unchanged.
std::string QuoteArgument(std::string_view argument);

} // namespace Sys
