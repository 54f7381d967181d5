#pragma once
// Benchmarks of the plate analyses with a thread argument: the libraries share a plate's wells among the cores
// the calling thread may run on, so a benchmark held to one core gives the one-thread figure beside the
// many-thread one.

#include <benchmark/benchmark.h>

#include <sched.h>

// The calling thread held to one of the cores it may use (the benchmark's argument number `which` 1) or left with
// all of them (0) while a benchmark runs; the cores used are reported.
class THeldCores {
public:
    explicit THeldCores(benchmark::State& state, int which = 0) {
        CPU_ZERO(&Saved);
        sched_getaffinity(0, sizeof Saved, &Saved);
        if (state.range(which) == 1) {
            cpu_set_t one;
            CPU_ZERO(&one);
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &Saved)) {
                    CPU_SET(c, &one);
                    break;
                }
            sched_setaffinity(0, sizeof one, &one);
        }
        cpu_set_t now;
        CPU_ZERO(&now);
        sched_getaffinity(0, sizeof now, &now);
        state.counters["cores"] = CPU_COUNT(&now);
    }
    ~THeldCores() { sched_setaffinity(0, sizeof Saved, &Saved); }
    THeldCores(const THeldCores&) = delete;
    THeldCores& operator=(const THeldCores&) = delete;

private:
    cpu_set_t Saved;
};
