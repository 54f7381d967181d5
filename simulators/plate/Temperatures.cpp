#include "PlateSim.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

namespace PlateSim::Model {

// ---- the temperatures of the block thermo-cycler and its cover heater
//
// The block thermo-cycler controller (1) reports its internal state (1292: targets, the block's control sensor
// and its two monitor sensors, the cover, the two heat sinks, the supply voltages, the block and cover types and
// the heat sink of the electronics rack), ramps the block to a target (1259, answered at once with the plateau
// and the ramp's time) and switches it off (1257), reports the cover's temperature (1274) and keeps its counters
// (1290/1291; the block-type counter CNCurrentBTC, wire 255, reads the block type unless btc=N gives another).
// The block module (101) switches the cover heater on (8) and off (7); the cover then heats to the fix
// temperature of its type, which the data server's system data hold (201: 1200 read, 1201 write, by wire value:
// 5 the 96 cover's, 6 the 384 cover's). Temperatures are hundredths of a degree, computed from the clock when
// asked: a ramp's gradient is thousandths of a degree per second, a ramp holds its target for its hold time
// (0: until the next command) and the block then cools to the ambient 25 °C, as it does when switched off.
// temp-rate=N runs every ramp and hold N times faster; temp.block / temp.cover=N put the block or the cover at
// a temperature (a ramp under way goes on from there; switched off, it stays there); temp.monitor1,
// temp.monitor2, temp.heatsink1, temp.heatsink2 and temp.rack=N pin a sensor (the monitors otherwise read the
// block's temperature 0.10 °C above and below).

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAmbient = 2500;
constexpr int kPassiveGradient = 1000; // how fast a switched-off block or cover falls back to ambient
constexpr int kCoverGradient = 3000;

// A temperature moving linearly from where it was at Start to its target, then held.
struct TRamp {
    int From = kAmbient;
    int Target = kAmbient;
    int Gradient = kPassiveGradient;
    int HoldSeconds = 0;
    Clock::time_point Start = Clock::now();
};

struct TTemps {
    TRamp Block, Cover;
    bool BlockOn = false, CoverOn = false;
    int Rate = 1;
    std::map<std::string, int> Pinned;
    std::map<int, int> Counters;
    int Btc = -1; // the block-type counter, -1: the block type
    std::map<int, int> SystemData{{5, 10500}, {6, 11000}};
};
TTemps gTemps;

double Seconds(const TRamp& r) {
    return std::chrono::duration<double>(Clock::now() - r.Start).count() * gTemps.Rate;
}

// Seconds a ramp takes to its target (at the model's rate: real seconds are that divided by the rate).
double RampSeconds(const TRamp& r) {
    return r.Gradient > 0 ? std::abs(r.Target - r.From) / (r.Gradient / 10.0) : 0.0;
}

int Now(const TRamp& r) {
    const double t = Seconds(r), reach = RampSeconds(r);
    if (t < reach) {
        const double moved = t * (r.Gradient / 10.0);
        return int(std::lround(r.Target > r.From ? r.From + moved : r.From - moved));
    }
    return r.Target;
}

void StartRamp(TRamp& r, int target, int gradient, int hold) {
    r.From = Now(r);
    r.Target = target;
    r.Gradient = gradient;
    r.HoldSeconds = hold;
    r.Start = Clock::now();
}

// The block's temperature now: a ramp whose hold is over gives way to cooling down.
int BlockTemp() {
    TRamp& b = gTemps.Block;
    if (gTemps.BlockOn && b.HoldSeconds > 0 && Seconds(b) >= RampSeconds(b) + b.HoldSeconds) {
        // The block cools from the moment its hold ended.
        const double overSeconds = Seconds(b) - RampSeconds(b) - b.HoldSeconds;
        b.From = b.Target;
        b.Target = kAmbient;
        b.Gradient = kPassiveGradient;
        b.HoldSeconds = 0;
        b.Start = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(overSeconds / gTemps.Rate));
        gTemps.BlockOn = false;
    }
    return Now(b);
}

int Pinned(const char* key, int otherwise) {
    const auto it = gTemps.Pinned.find(key);
    return it == gTemps.Pinned.end() ? otherwise : it->second;
}

int CoverFixTemp() {
    const int* cover = State("cover-type");
    return gTemps.SystemData[cover && *cover == 2 ? 5 : 6];
}

void SwitchCover(bool on) {
    gTemps.CoverOn = on;
    StartRamp(gTemps.Cover, on ? CoverFixTemp() : kAmbient, on ? kCoverGradient : kPassiveGradient, 0);
}

int StateOr(const char* key, int otherwise) {
    const int* v = State(key);
    return v ? *v : otherwise;
}

std::string InternalState() {
    const int block = BlockTemp(), cover = Now(gTemps.Cover);
    const int target = gTemps.BlockOn ? gTemps.Block.Target : 0, coverTarget = gTemps.CoverOn ? gTemps.Cover.Target : 0;
    std::string v = Line(target) + Line(target) + Line(block) + Line(Pinned("temp.monitor1", block + 10)) +
                    Line(Pinned("temp.monitor2", block - 10)) + Line(0) + Line(0) + Line(0) + Line(0) +
                    Line(coverTarget) + Line(coverTarget) + Line(cover) + Line(0) + Line(0) +
                    Line(Pinned("temp.heatsink1", 2800)) + Line(Pinned("temp.heatsink2", 2810)) + Line(0) +
                    Line(StateOr("power5v", 5000));
    for (const char* key : {"power24v.1", "power24v.2", "power24v.3", "power24v.4"}) v += Line(StateOr(key, 24000));
    return v + Line(StateOr("block-type", 3)) + Line(StateOr("cover-type", 2)) + Line(Pinned("temp.rack", 2900)) +
           Line(block > gTemps.Block.Target ? 1 : 0);
}

bool Answer(int comp, int cmd, const std::vector<std::string>& args, int&, std::string& values, int&) {
    switch (comp * 10000 + cmd) {
    case 11292: values = InternalState(); return true;
    case 11259: {
        const int gradient = std::max(1, Arg(args, 0)), target = Arg(args, 1);
        BlockTemp();
        StartRamp(gTemps.Block, target, gradient, Arg(args, 2));
        gTemps.BlockOn = true;
        values = Line(target) + Line(int(std::lround(RampSeconds(gTemps.Block)))) + Line(0);
        return true;
    }
    case 11257:
        BlockTemp();
        StartRamp(gTemps.Block, kAmbient, kPassiveGradient, 0);
        gTemps.BlockOn = false;
        return true;
    case 11274: values = Line(Now(gTemps.Cover)) + Line(gTemps.CoverOn ? gTemps.Cover.Target : 0); return true;
    case 11290: gTemps.Counters[Arg(args, 0)] = Arg(args, 1); return true;
    case 11291: {
        const int counter = Arg(args, 0);
        const auto it = gTemps.Counters.find(counter);
        values = Line(it != gTemps.Counters.end() ? it->second
                      : counter == 255          ? (gTemps.Btc >= 0 ? gTemps.Btc : StateOr("block-type", 3))
                                                : 0);
        return true;
    }
    case 1010008: SwitchCover(true); return true;
    case 1010007: SwitchCover(false); return true;
    case 2011200: values = Line(gTemps.SystemData[Arg(args, 0)]); return true;
    case 2011201: values = Line(gTemps.SystemData[Arg(args, 0)] = Arg(args, 1)); return true;
    default: return false;
    }
}

TUnit::TSet Set(const std::string& key, const std::string& value, std::string& error) {
    const bool mine = key == "temp-rate" || key == "btc" || key.rfind("temp.", 0) == 0 || key.rfind("sysdata.", 0) == 0;
    if (!mine) return TUnit::TSet::NotMine;
    int v = 0, n = 0;
    if (!Number(value, v) || (key == "temp-rate" && v < 1)) {
        error = "needs a number (temp-rate at least 1): " + key + "=" + value;
        return TUnit::TSet::Refused;
    }
    if (key == "temp-rate") {
        // Ramps under way keep where they are.
        BlockTemp();
        for (TRamp* r : {&gTemps.Block, &gTemps.Cover}) StartRamp(*r, r->Target, r->Gradient, r->HoldSeconds);
        gTemps.Rate = v;
    } else if (key == "btc") {
        gTemps.Btc = v;
    } else if (key == "temp.block" || key == "temp.cover") {
        TRamp& r = key == "temp.block" ? gTemps.Block : gTemps.Cover;
        if (key == "temp.block") BlockTemp();
        r.From = v;
        r.Start = Clock::now();
        if (!(key == "temp.block" ? gTemps.BlockOn : gTemps.CoverOn)) r.Target = v;
    } else if (key.rfind("sysdata.", 0) == 0 && Number(key.substr(8), n)) {
        gTemps.SystemData[n] = v;
    } else if (key == "temp.monitor1" || key == "temp.monitor2" || key == "temp.heatsink1" || key == "temp.heatsink2" ||
               key == "temp.rack") {
        gTemps.Pinned[key] = v;
    } else {
        error = "unknown temperature setting: " + key;
        return TUnit::TSet::Refused;
    }
    return TUnit::TSet::Taken;
}

const TUnitRegistration gRegistration{{&Answer, &Set,
                                       "temp-rate, btc, temp.block, temp.cover, temp.monitor1, temp.monitor2, "
                                       "temp.heatsink1, temp.heatsink2, temp.rack, sysdata.N",
                                       nullptr}};

} // namespace

} // namespace PlateSim::Model
