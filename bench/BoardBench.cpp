// The CPU38 boot library writing a 1 MiB S-record image into the simulated board over loopback UDP, and the
// round trip of one boot-protocol transaction.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string Folder() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    return p.substr(0, p.rfind('/'));
}

struct Board {
    Board() {
        const unsigned pid = static_cast<unsigned>(::getpid());
        Ip = "127.201." + std::to_string((pid >> 8) & 0xFF) + "." + std::to_string(pid & 0xFF);
        std::string sim = Folder() + "/PlateInstrumentSim";
        std::vector<std::string> args{sim, "--udp", Ip};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        if (posix_spawn(&Pid, sim.c_str(), &fa, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start the simulator");
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') {
        }
        ::close(out[0]);
        Lib = ::dlopen((Folder() + "/libRQCPU38BOOTLIB.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!Lib) throw std::runtime_error(::dlerror());
        auto open = reinterpret_cast<int (*)(std::int32_t*, const char*)>(::dlsym(Lib, "H_TARGET_Open"));
        if (open(&Handle, ("NET " + Ip).c_str()) != 0) throw std::runtime_error("cannot open the board");
    }
    ~Board() {
        reinterpret_cast<void (*)(std::int32_t)>(::dlsym(Lib, "H_TARGET_Close"))(Handle);
        ::dlclose(Lib);
        ::kill(Pid, SIGTERM);
        ::waitpid(Pid, nullptr, 0);
    }
    template <class F>
    F* Fn(const char* name) {
        return reinterpret_cast<F*>(::dlsym(Lib, name));
    }
    std::string Ip;
    pid_t Pid = -1;
    void* Lib = nullptr;
    std::int32_t Handle = 0;
};

std::string MakeImage(std::size_t size) {
    const std::string file = "/tmp/board_bench_" + std::to_string(::getpid()) + ".s19";
    std::FILE* f = std::fopen(file.c_str(), "w");
    for (std::size_t at = 0; at < size; at += 32) {
        const std::uint32_t a = 0x00100000 + static_cast<std::uint32_t>(at);
        unsigned sum = 37 + (a >> 24) + ((a >> 16) & 0xFF) + ((a >> 8) & 0xFF) + (a & 0xFF);
        std::fprintf(f, "S325%08X", a);
        for (int i = 0; i < 32; ++i) {
            unsigned b = (at + static_cast<std::size_t>(i)) * 7 & 0xFF;
            sum += b;
            std::fprintf(f, "%02X", b);
        }
        std::fprintf(f, "%02X\n", ~sum & 0xFF);
    }
    std::fclose(f);
    return file;
}

void BM_WriteFile1MiB(benchmark::State& state) {
    Board board;
    const std::string file = MakeImage(1 << 20);
    auto write = board.Fn<int(std::int32_t, const char*)>("H_TARGET_WriteFile");
    for (auto _ : state)
        if (write(board.Handle, file.c_str()) != 0) state.SkipWithError("the write failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 20));
    std::remove(file.c_str());
}
BENCHMARK(BM_WriteFile1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TransactionRoundTrip(benchmark::State& state) {
    Board board;
    auto id = board.Fn<int(std::int32_t, std::uint32_t*)>("H_TARGET_GetSystemId");
    std::uint32_t value = 0;
    for (auto _ : state)
        if (id(board.Handle, &value) != 0) state.SkipWithError("the transaction failed");
}
BENCHMARK(BM_TransactionRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
