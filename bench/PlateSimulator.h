#pragma once
// What the benchmarks on the plate simulator share: the simulator program with its application's channels on a
// loopback address of the benchmark process, and a wait until the access reports the instrument online.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace PlateSimulator {

// A loopback address of this process in 127.<net>.x.y, so that benchmarks running at once do not meet.
inline std::string LoopbackAddress(int net) {
    const int pid = ::getpid();
    return "127." + std::to_string(net) + "." + std::to_string((pid >> 8) & 0xFF) + "." +
           std::to_string(1 + (pid & 0xFF) % 254);
}

// The simulator program beside the benchmark started on ip with the given switches; its first line ("READY
// CONTROL ...") is the answer, its process id goes to pid.
inline std::string Spawn(const std::string& ip, const std::vector<std::string>& switches, pid_t& pid) {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string folder(exe, n > 0 ? std::size_t(n) : 0);
    folder = folder.substr(0, folder.rfind('/'));
    std::vector<std::string> args{folder + "/PlateInstrumentSim", "--udp", ip};
    args.insert(args.end(), switches.begin(), switches.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start the simulator");
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.rfind("READY CONTROL", 0) != 0) throw std::runtime_error("simulator: " + line);
    return line;
}

inline void Stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// The plate simulator on a loopback address of this process, with its application's channels and a spool.
class Simulator {
public:
    explicit Simulator(const std::vector<std::string>& extra = {}) : Ip(LoopbackAddress(203)) {
        Spool = "/tmp/tn-access-bench-" + std::to_string(::getpid());
        std::ofstream(Spool).flush();
        std::vector<std::string> args{"--control", "5100", "--channels", "--spool", Spool};
        args.insert(args.end(), extra.begin(), extra.end());
        Spawn(Ip, args, Pid);
    }
    ~Simulator() {
        Stop(Pid);
        std::remove(Spool.c_str());
    }
    void Say(const std::string& line) {
        std::ofstream out(Spool, std::ios::app);
        out << line << "\n";
    }

    std::string Ip, Spool;
    pid_t Pid = -1;
};

inline void WaitOnline(const std::atomic<bool>& online) {
    for (int i = 0; i < 2000 && !online; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!online) throw std::runtime_error("the instrument did not come online");
}

} // namespace PlateSimulator
