#include "platform/sys/Spawn.h"

#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Sys {

namespace {

// Owns the spawn attributes and file actions so that every path releases them.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

pid_t Spawn(const SpawnRequest& request) {
    const std::string& program = request.Program.empty() ? (request.Argv.empty() ? request.Program : request.Argv[0])
                                                         : request.Program;
    if (program.empty() || request.Argv.empty()) Rtl::RaiseLastOSError(ENOENT);
    SpawnSetup s;
    int rc = 0;
    const int targets[3] = {0, 1, 2};
    const int sources[3] = {request.StdIn, request.StdOut, request.StdErr};
    for (int i = 0; i < 3 && rc == 0; ++i)
        if (sources[i] >= 0) rc = posix_spawn_file_actions_adddup2(&s.actions, sources[i], targets[i]);
    if (rc == 0 && !request.WorkDir.empty())
        rc = posix_spawn_file_actions_addchdir_np(&s.actions, request.WorkDir.c_str());
    // The child starts with no blocked signals and the default handling of those a parent commonly changes.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&s.attr, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&s.attr, &defaults);
    if (rc == 0) rc = posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc != 0) Rtl::RaiseLastOSError(rc);

    std::vector<char*> argv;
    argv.reserve(request.Argv.size() + 1);
    for (const std::string& a : request.Argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    rc = posix_spawnp(&pid, program.c_str(), &s.actions, &s.attr, argv.data(), environ);
    if (rc != 0) Rtl::RaiseLastOSError(rc);
    return pid;
}

int WaitForExit(pid_t pid) {
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, 0);
        if (r == pid) return ExitCodeOf(status);
        if (r < 0 && errno == EINTR) continue;
        Rtl::RaiseLastOSError();
    }
}

bool TryGetExitCode(pid_t pid, int& exitCode) {
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == 0) return false;
        if (r == pid) {
            exitCode = ExitCodeOf(status);
            return true;
        }
        if (r < 0 && errno == EINTR) continue;
        Rtl::RaiseLastOSError();
    }
}

void ReapInBackground(pid_t pid) {
    std::thread([pid] {
        try {
            WaitForExit(pid);
        } catch (...) {
            // Already reaped elsewhere or not our child: nothing is left to collect.
        }
    }).detach();
}

std::vector<std::string> SplitCommandLine(std::string_view s) {
    std::vector<std::string> args;
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (;;) {
        while (i < s.size() && blank(s[i])) ++i;
        if (i >= s.size()) break;
        std::string arg;
        bool quoted = false;
        while (i < s.size() && (quoted || !blank(s[i]))) {
            if (s[i] == '\\') {
                std::size_t n = 0;
                while (i < s.size() && s[i] == '\\') {
                    ++n;
                    ++i;
                }
                if (i < s.size() && s[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg += '"';
                        ++i;
                    }
                    // an even count leaves the quote to group
                } else {
                    arg.append(n, '\\');
                }
            } else if (s[i] == '"') {
                // Inside quotes a doubled quote stands for one.
                if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += s[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::string QuoteArgument(std::string_view a) {
    if (!a.empty() && a.find_first_of(" \t\n\r\"") == std::string_view::npos) return std::string(a);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : a) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

} // namespace Sys
