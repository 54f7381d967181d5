#pragma once
// Starts the line simulator LinePeer (beside the test program) with a script, reads the slave path or the port
// it prints, and ends it when the test is done. A pseudo-terminal peer is entered into the port table as the
// given "COM<n>" name, in a settings folder of the test's own.

#include "platform/modelport/ComDevice.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sys/Spawn.h"
#include "platform/testsupport/TempFolder.h"

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace LinePeerTesting {

inline std::string LinePeerPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "LinePeer").string();
}

class TLinePeer {
public:
    // mode: "pty", "tcp-listen" or "tcp-connect=PORT"; steps as LinePeer takes them.
    TLinePeer(const std::string& mode, const std::vector<std::string>& steps) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        Sys::SpawnRequest r;
        r.Argv.push_back(LinePeerPath());
        r.Argv.push_back(mode);
        r.Argv.insert(r.Argv.end(), steps.begin(), steps.end());
        r.StdOut = fds[1];
        FPid = Sys::Spawn(r);
        ::close(fds[1]);
        FOut = fds[0];
        FFirstLine = ReadLine(10000);
    }
    ~TLinePeer() {
        Kill();
        if (FOut >= 0) ::close(FOut);
    }
    TLinePeer(const TLinePeer&) = delete;
    TLinePeer& operator=(const TLinePeer&) = delete;

    const std::string& FirstLine() const { return FFirstLine; }
    int Port() const { return std::atoi(FFirstLine.c_str()); }
    // The next line of its output ("done" when the script ended), empty after the time-out.
    std::string ReadLine(int timeoutMs) {
        std::string line;
        for (;;) {
            pollfd p{FOut, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return line;
            char c;
            if (::read(FOut, &c, 1) != 1) return line;
            if (c == '\n') return line;
            line += c;
        }
    }
    // Waits for its end (at most timeoutMs); its exit code, -1 while it runs.
    int WaitExit(int timeoutMs) {
        for (int waited = 0; FPid > 0; waited += 10) {
            int code;
            if (Sys::TryGetExitCode(FPid, code)) {
                FPid = -1;
                FExit = code;
                break;
            }
            if (waited >= timeoutMs) return -1;
            ::usleep(10000);
        }
        return FExit;
    }
    void Kill() {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            Sys::WaitForExit(FPid);
            FPid = -1;
        }
    }

private:
    pid_t FPid = -1;
    int FOut = -1;
    int FExit = -1;
    std::string FFirstLine;
};

// Points the machine's settings at a folder of the test's own, for the port table.
class TPortTable {
public:
    TPortTable() { Settings::SetFolder(Settings::TRootKey::LocalMachine, FTemp.File("machine")); }
    ~TPortTable() { Settings::SetFolder(Settings::TRootKey::LocalMachine, ""); }
    void Map(const std::string& name, const std::string& path) { ModelPort::SetComPortDevicePath(name, path); }

private:
    TnTest::TempFolder FTemp;
};

} // namespace LinePeerTesting
