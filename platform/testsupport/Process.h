#pragma once
// A program started as a process for a test, with its standard output and error in files (read while it runs);
// asked to end (SIGTERM, then SIGKILL after five seconds) when it outlives the test.

#include "platform/sys/Spawn.h"
#include "platform/testsupport/TestData.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TnTest {

class TProcess {
public:
    // argv[0] names the program; stdIn, when given, becomes its standard input (the caller closes it).
    TProcess(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile,
             const std::string& workDir = {}, int stdIn = -1)
        : FOut(outFile), FErr(errFile) {
        const int out = ::open(FOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open(FErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        Sys::SpawnRequest request;
        request.Argv = argv;
        request.WorkDir = workDir;
        request.StdIn = stdIn;
        request.StdOut = out;
        request.StdErr = err;
        FPid = Sys::Spawn(request);
        ::close(out);
        ::close(err);
    }
    ~TProcess() {
        if (FEnded) return;
        ::kill(FPid, SIGTERM);
        if (Wait(5000) >= 0) return;
        ::kill(FPid, SIGKILL);
        Sys::WaitForExit(FPid);
    }
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    // The exit status once the program ended within the time; -1 when it did not.
    int Wait(int timeoutMs = 10000) {
        for (int waited = 0; waited <= timeoutMs; waited += 10) {
            int code = 0;
            if (Sys::TryGetExitCode(FPid, code)) {
                FEnded = true;
                return code;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    // Whether the error output came to hold the text within the time.
    bool WaitForError(const std::string& text, int timeoutMs = 10000) {
        for (int waited = 0; waited <= timeoutMs; waited += 10) {
            if (Err().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Signal(int sig) { ::kill(FPid, sig); }
    std::string Out() const { return ReadFile(FOut); }
    std::string Err() const { return ReadFile(FErr); }

private:
    std::string FOut, FErr;
    pid_t FPid = -1;
    bool FEnded = false;
};

} // namespace TnTest
