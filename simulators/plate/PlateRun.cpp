#include "PlateSim.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>

namespace PlateSim {

// ---- the plate run (--run)
//
// Exe-run 301 (experiment id, samples, volume, programs), 303 (program, cycles, ...), 305 (program, channel, ...,
// excitation and emission positions, ...), 306 (program, segment, target x 100, ..., acquisition mode) load the
// programs; 201 starts them, 202 aborts, 203 ends the current program, 204 adds cycles (program, cycles); 401/402
// move the drawer (event 301 after DrawerMs). The run sends event 104, per segment step 202 (temperature), 201
// per acquisition (wells, acquisition number, first and last buffer packet) and 103, per program 102, at the end
// 101 (0 done, 1 aborted). The acquisition buffer (data 1101 read, 1102 delete, 1103 figures) keeps its packets
// while no channel is connected, and the run pauses then. Raw values: 1000 + 13 well + 211 excitation + 37
// emission + 0.25 (acquisition mod 64), wells counted from 1, filters by wheel index.

struct RunSegment {
    int Target = 0; // x 100
    int Mode = 0;   // acquisition mode: 1 single, 2 continuous
    int AcqPerDegree = 0; // x 100
};
struct RunProgram {
    int Cycles = 1;
    bool Melt = false;
    std::vector<std::pair<int, int>> Channels; // excitation, emission (wheel index)
    std::vector<RunSegment> Segments;
};
std::string gExperimentId;
std::vector<RunProgram> gPrograms;
std::map<int, int> gAddedCycles;
std::map<int, std::string> gBuffer; // packet number -> 1101 reply after its code line
int gNextPacket = 0;
int gAcquisitions = 0;
int gRunsStarted = 0; // the runs the orders started, from 1
bool gRunActive = false, gAbort = false, gEndProgram = false;
bool gRunPaused = false; // spool PAUSE / RESUME
int gAcquisitionsSent = 0;
std::size_t gRunProgram = 0, gRunSegment = 0;
int gRunCycle = 1, gLastSegment = 0;
using SteadyClock = std::chrono::steady_clock;
SteadyClock::time_point gNextStep, gDrawerAt;
int gDrawerTarget = -1; // loading state the drawer reaches at gDrawerAt
int gLoadingState = 4;   // 3 closed, 4 loaded, 5 opened

std::vector<int> NumberLines(const std::string& t) {
    std::vector<int> v;
    std::size_t from = 0;
    while (from < t.size()) {
        std::size_t at = t.find('\n', from);
        v.push_back(std::atoi(t.substr(from, at == std::string::npos ? std::string::npos : at - from).c_str()));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return v;
}
int NumberAt(const std::vector<int>& v, std::size_t i) { return i < v.size() ? v[i] : 0; }

std::array<int, 6> ExFlatField(int i) { return {-2000000 * (i + 1), 500000, -1500000, 1000000 * (i + 1), 800000, 100000000}; }
std::array<int, 6> EmFlatField(int i) {
    return {-1000000, 300000 * (i + 1), -2500000, 700000, 400000 * (i + 1), 100000000 + 500000 * i};
}

// Six filters on each wheel with their flat-field parameters, the six reference factors, three unused lines and
// the scaling factor.
std::string RunFilters() {
    std::string t;
    for (int wheel = 0; wheel < 2; ++wheel) {
        t += "6\n";
        for (int i = 0; i < 6; ++i) {
            t += std::to_string(i + 1) + "\n" + std::to_string((wheel ? 500 : 450) + 40 * i) + "\n";
            for (int v : wheel ? EmFlatField(i) : ExFlatField(i)) t += std::to_string(v) + "\n";
        }
    }
    t += "100\n120\n140\n160\n180\n200\n0\n0\n0\n10000";
    return t;
}

float RawValue(int well, int ex, int em, int acq) {
    return float(1000 + 13 * well + 211 * ex + 37 * em) + 0.25f * float(acq % 64);
}

// ---- the quantification plate of known curves (--curves)
namespace CurvePlate {
constexpr double Efficiency = 0.95, Width = 1.6, FirstMidpoint = 15.0;
constexpr double StandardTm = 85.0, UnknownTm = 83.5, MeltWidth = 0.6;
// log10 of the copies in well (from 1); 0 for a negative control or an empty well.
double LogCopies(int well) {
    if (well >= 1 && well <= 15) return 6.0 - double((well - 1) / 3);
    if (well >= 16 && well <= 24) return 5.5 - double((well - 16) / 3);
    return 0.0;
}
double Amplification(int well, int cycle) {
    const double copies = LogCopies(well);
    if (copies <= 0) return 1000.0;
    const double midpoint = FirstMidpoint + (6.0 - copies) / std::log10(1.0 + Efficiency);
    return 1000.0 + 20000.0 / (1.0 + std::exp(-(double(cycle) - midpoint) / Width));
}
double Melt(int well, double t) {
    const double background = 500.0 + 20.0 * (95.0 - t);
    if (LogCopies(well) <= 0) return background;
    const double tm = well <= 15 ? StandardTm : UnknownTm;
    return background + 15000.0 / (1.0 + std::exp((t - tm) / MeltWidth));
}
} // namespace CurvePlate

// What well (from 1) reads: the counting values, or with --curves the plate's curve at cycle or temperature.
float WellValue(int well, std::pair<int, int> channel, int acq, bool melt, int cycle, int temperature) {
    if (float flat = 0; Model::FlatFieldValue(well, gOpt.Wells, gRunsStarted, flat)) return flat;
    if (!gOpt.Curves) return RawValue(well, channel.first, channel.second, acq);
    return float(melt ? CurvePlate::Melt(well, temperature / 100.0) : CurvePlate::Amplification(well, cycle));
}

void Acquire(int program, int cycle, int segment, std::pair<int, int> channel, int target, bool melt = false) {
    const int values = gOpt.Wells, per = std::max(gOpt.ValuesPerPacket, 1);
    const int acq = gAcquisitions++;
    const int firstPacket = gNextPacket;
    for (int first = 0; first < values; first += per) {
        const int count = std::min(per, values - first);
        std::string r = "1\n" + std::to_string(channel.first) + "\n" + std::to_string(channel.second) + "\n" +
                        gExperimentId + "\n" + std::to_string(program) + "\n" + std::to_string(cycle) + "\n" +
                        std::to_string(segment) + "\n" + std::to_string(acq * 1000) + "\n" + std::to_string(target) +
                        "\n" + std::to_string(20000 + 1500 * channel.first) + "\n" +
                        std::to_string(5000 + 10 * channel.first) + "\n" + std::to_string(first) + "\n" +
                        std::to_string(count) + "\n";
        for (int i = 0; i < count; ++i) {
            char b[32];
            auto [end, ec] = std::to_chars(b, b + sizeof b, WellValue(first + i + 1, channel, acq, melt, cycle, target));
            r.append(b, end);
            r += "\n";
        }
        gBuffer[gNextPacket++] = r;
    }
    SendEvent(201, std::to_string(values) + " " + std::to_string(acq) + " " + std::to_string(firstPacket) + " " +
                       std::to_string(gNextPacket - 1));
    if (gOpt.PauseAfter > 0 && ++gAcquisitionsSent == gOpt.PauseAfter) {
        Log("PAUSE");
        gRunPaused = true;
    }
}

void EndRun(bool aborted) {
    SendEvent(101, aborted ? "1" : "0");
    gRunActive = false;
}

// The earlier run of --buffered that goes on by itself (--held-run): no steps, only its state.
bool gHeldRun = false;
bool Running() { return gRunActive || gHeldRun; }

// What an earlier run left in the buffer: three acquisitions of channel (0, 0) of its first program, cycles 1 to 3.
void StartEarlierRun() {
    gExperimentId = gOpt.Buffered;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        const int acq = gAcquisitions++;
        std::string r = "1\n0\n0\n" + gExperimentId + "\n1\n" + std::to_string(cycle) + "\n1\n" +
                        std::to_string(acq * 1000) + "\n6000\n20000\n5000\n0\n" + std::to_string(gOpt.Wells) + "\n";
        for (int w = 0; w < gOpt.Wells; ++w) {
            char b[32];
            auto [end, ec] = std::to_chars(b, b + sizeof b, RawValue(w + 1, 0, 0, acq));
            r.append(b, end);
            r += "\n";
        }
        gBuffer[gNextPacket++] = r;
    }
    gHeldRun = gOpt.HeldRun;
}

// One step of the run: a segment of the current cycle, or the end of a program or of the run.
void RunStep() {
    if (gAbort) return EndRun(true);
    if (gRunProgram >= gPrograms.size()) return EndRun(false);
    const RunProgram& p = gPrograms[gRunProgram];
    const int cycles = p.Cycles + gAddedCycles[int(gRunProgram)];
    if (gEndProgram || gRunCycle > cycles || p.Segments.empty()) {
        gEndProgram = false;
        SendEvent(102, std::to_string(gRunProgram + 1) + " " + std::to_string(gRunCycle - 1) + " " +
                           std::to_string(gLastSegment));
        ++gRunProgram;
        gRunCycle = 1;
        gRunSegment = 0;
        gLastSegment = 0;
        return;
    }
    const RunSegment& seg = p.Segments[gRunSegment];
    const int target = seg.Target;
    SendEvent(202, "1 " + std::to_string(gRunCycle) + " " + std::to_string(target));
    if (gOpt.Curves && p.Melt && seg.Mode == 2) {
        // The melt's ramp: from the target before to this one, the temperature of each reading in its record.
        const int from = gRunSegment > 0 ? p.Segments[gRunSegment - 1].Target : target;
        const int count = std::max(1, int(std::lround(std::abs(target - from) / 100.0 * seg.AcqPerDegree / 100.0)));
        for (int a = 0; a < count; ++a) {
            const int t = count == 1 ? target : from + int(std::lround(double(target - from) * a / (count - 1)));
            for (const auto& ch : p.Channels) Acquire(int(gRunProgram + 1), gRunCycle, int(gRunSegment + 1), ch, t, true);
        }
    } else {
        const int n = seg.Mode == 1 ? 1 : seg.Mode == 2 ? 2 : 0;
        for (int a = 0; a < n; ++a)
            for (const auto& ch : p.Channels) Acquire(int(gRunProgram + 1), gRunCycle, int(gRunSegment + 1), ch, target);
    }
    gLastSegment = int(gRunSegment + 1);
    SendEvent(103, std::to_string(gRunProgram + 1) + " " + std::to_string(gRunCycle) + " " + std::to_string(gLastSegment));
    if (++gRunSegment >= p.Segments.size()) {
        gRunSegment = 0;
        ++gRunCycle;
    }
}

// Timed work of the run and the drawer; the milliseconds until the next (-1: none).
int RunTimers() {
    const auto now = SteadyClock::now();
    int wait = -1;
    if (gDrawerTarget >= 0) {
        if (now >= gDrawerAt) {
            gLoadingState = gDrawerTarget;
            gDrawerTarget = -1;
            SendEvent(301, std::to_string(gLoadingState));
        } else {
            wait = int(std::chrono::duration_cast<std::chrono::milliseconds>(gDrawerAt - now).count()) + 1;
        }
    }
    // By default the run goes on only while the instrument's message channel is connected; with --run-offline it
    // measures on into its buffer, and its events wait for the next connection.
    if (gRunActive && !gRunPaused && (MessageChannelOpen() || gOpt.RunOffline)) {
        if (now >= gNextStep) {
            RunStep();
            gNextStep = now + std::chrono::milliseconds(gOpt.StepMs);
        }
        const int next = int(std::chrono::duration_cast<std::chrono::milliseconds>(gNextStep - SteadyClock::now()).count()) + 1;
        wait = wait < 0 ? std::max(next, 0) : std::min(wait, std::max(next, 0));
    }
    return wait;
}

// An exe-run order of the run; its reply code (0 done).
int RunOrder(std::uint32_t type, const std::string& text) {
    const std::vector<int> n = NumberLines(text);
    switch (type) {
    case 301: {
        if (Running()) return 1;
        gExperimentId = text.substr(0, text.find('\n'));
        const std::vector<int> rest = NumberLines(text.find('\n') == std::string::npos ? "" : text.substr(text.find('\n') + 1));
        gPrograms.assign(std::size_t(std::max(NumberAt(rest, 2), 0)), RunProgram{});
        gAddedCycles.clear();
        return 0;
    }
    case 302: return 0;
    case 303:
        if (std::size_t(NumberAt(n, 0) - 1) >= gPrograms.size()) return 3;
        gPrograms[std::size_t(NumberAt(n, 0) - 1)].Cycles = NumberAt(n, 1);
        gPrograms[std::size_t(NumberAt(n, 0) - 1)].Melt = NumberAt(n, 2) == 1;
        return 0;
    case 304: return 0;
    case 305:
        if (std::size_t(NumberAt(n, 0) - 1) >= gPrograms.size()) return 3;
        // Wheel positions count from 1; acquisitions report the filters by their index on the wheel.
        gPrograms[std::size_t(NumberAt(n, 0) - 1)].Channels.emplace_back(NumberAt(n, 5) - 1, NumberAt(n, 6) - 1);
        return 0;
    case 306:
        if (std::size_t(NumberAt(n, 0) - 1) >= gPrograms.size()) return 3;
        gPrograms[std::size_t(NumberAt(n, 0) - 1)].Segments.push_back({NumberAt(n, 2), NumberAt(n, 9), NumberAt(n, 5)});
        return 0;
    case 201:
        if (Running()) return 6;
        gRunActive = true;
        ++gRunsStarted;
        gAbort = gEndProgram = false;
        gRunProgram = gRunSegment = 0;
        gRunCycle = 1;
        gLastSegment = 0;
        SendEvent(104, "");
        gNextStep = SteadyClock::now() + std::chrono::milliseconds(gOpt.StepMs);
        return 0;
    case 202:
        gAbort = true;
        if (gHeldRun && !gOpt.AbortIgnored) {
            gHeldRun = false;
            SendEvent(101, "1");
            SendStateMessage(6);
        }
        return 0;
    case 203: gEndProgram = true; return 0;
    case 204: gAddedCycles[NumberAt(n, 0) - 1] += NumberAt(n, 1); return 0;
    case 401:
    case 402:
        gDrawerTarget = type == 401 ? 4 : 5;
        gDrawerAt = SteadyClock::now() + std::chrono::milliseconds(gOpt.DrawerMs);
        return 0;
    default: return 0;
    }
}

// A data-channel request of the run's buffer; false when it is not one.
bool RunData(std::uint32_t type, const std::string& body, std::string& reply) {
    const int packet = std::atoi(body.c_str());
    switch (type) {
    case 1101: {
        auto it = gBuffer.find(packet);
        reply = it == gBuffer.end() ? "3\n" : "0\n" + it->second;
        return true;
    }
    case 1102:
        gBuffer.erase(packet); // a packet the buffer does not hold is ignored
        reply = "0\n";
        return true;
    case 1103:
        reply = "0\n" + std::to_string(gBuffer.size()) + "\n" +
                std::to_string(gBuffer.empty() ? gNextPacket : gBuffer.begin()->first) + "\n" + std::to_string(gOpt.Wells);
        return true;
    default: return false;
    }
}

// The instrument's states (resource 48) as the run leaves them.
std::string RunStates() {
    return std::to_string(Running() ? 7 : gOpt.PrepareRun ? 10 : 6) + "\n11\n12\n13\n" + (gRunActive ? "6" : "3") + "\n3\n17\n" +
           std::to_string(gLoadingState) + "\n5\n3\n" + gOpt.Serial + "\nBSN-200\n" + std::to_string(gOpt.BlockType) + "\n42";
}

} // namespace PlateSim
