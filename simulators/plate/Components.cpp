#include "PlateSim.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <map>

namespace PlateSim::Model {

// ---- the instrument's components behind the R&D commands (--components)
//
// The resource server (202) reports the components' states (48: instrument, data server, resource server, run
// sequencer, block thermo-cycler, detection, result, loading, lamp, scanner, serial number, block serial number,
// block type, cover type, as wire values), keeps the development flags (60/61) and EEPROM variables (80/81),
// and gives the counters (51) and filters (70) of the resource channel. The inits of the scanner (120), the
// loading (110), the lamp (104), the block thermo-cycler (101), the run sequencer (100) and the detection (102)
// leave their modules ready. The lamp switched on (104/3) warms up for a while before it is on and stable; its
// status (104/4) is on, stable, error, end of life. The detection controller (3) describes its six excitation
// and six emission filters (1787/1788), the marker and lamp-intensity filters (1800/1801), the reference
// factors (1802), the fluorescence scaling factor (1803), its EEPROM structure (1816) and its technical
// information (1). The data server's buffer (201: 1103 inquire, 1102 delete) is that of the run's data channel.
// The housing (DC-motor controller 2): the door lock's magnet (5377), the door switch and the front panel's load
// button (5378, sensors 0 and 1, which tests set) and the instrument and loading LEDs (5376); its axes are those
// of Axes.cpp. The block thermo-cycler controller (1) switches its two fans (1294; its temperatures and its
// internal state with the supply voltages: Temperatures.cpp); the detection controller switches the lamp's parts
// by mask (1513, the lamp fan is mask 2) and reports them as the lamp status' flags (1640). A switch-on of a lamp
// that already warms up answers once the lamp is on.
// Every command the model answers is journalled as "CMD COMP NR ARGS...".

namespace {

using Clock = std::chrono::steady_clock;

struct TFilter {
    int WaveLength, BandWidth, Type, Date;
    std::array<int, 6> Flat;
};

struct TState {
    int Instrument = 6, DataServer = 3, ResourceServer = 3, Sequencer = 3, Block = 3, Detection = 3, Result = 3;
    int Loading = 4, Lamp = 5, Scanner = 3, BlockSerial = 200, BlockType = 3, CoverType = 2;
    int WarmupMs = 200;
    Clock::time_point WarmEnd{};
    bool LampError = false, LampEndOfLife = false;
    std::map<int, int> Flags, Eeprom;
    std::string PrgVers = "1.01.0003";
    int Structure = 1;
    int ExMarker = 2, EmMarker = 1, LampFilter = 1, LampIntensity = 3000, Scaling = 10000;
    std::array<int, 6> RefFactors{100, 110, 120, 130, 140, 150};
    std::array<TFilter, 6> Ex{}, Em{};
    // The housing: door magnet (0 off, 1 on), door switch (0 open, 1 closed), load button (1 pressed).
    int Magnet = 0, DoorSwitch = 1, Button = 0;
    std::array<int, 2> Leds{3, 5}, Fans{0, 1};
    int LampFlags = 0;
    // The supply voltages in millivolts: 5 V, then the four 24 V supplies.
    int Power5V = 5000;
    std::array<int, 4> Power24V{24000, 24000, 24000, 24000};
    TState() {
        for (int i = 0; i < 6; ++i) {
            Ex[i] = {450 + 40 * i, 20 + i, i + 1, 20240101 + i, {-2000000 * (i + 1), 500000, -1500000, 1000000 * (i + 1), 800000, 100000000}};
            Em[i] = {500 + 40 * i, 30 + i, i + 1, 20240201 + i, {-1000000, 300000 * (i + 1), -2500000, 700000, 400000 * (i + 1), 100000000 + 500000 * i}};
        }
    }
};
TState gState;

std::vector<TUnit>& Units() {
    static std::vector<TUnit> units;
    return units;
}

// The lamp's state now: a warm-up that has run its time is over.
int LampState() {
    if (gState.Lamp == 4 && Clock::now() >= gState.WarmEnd) gState.Lamp = 5;
    return gState.Lamp;
}

std::string FilterLines(const TFilter& f) {
    std::string t = Line(f.WaveLength) + Line(f.BandWidth) + Line(f.Type) + Line(f.Date);
    for (int v : f.Flat) t += Line(v);
    return t;
}

// The settings a test may give: state names to their fields.
int* StateField(const std::string& key) {
    static const std::map<std::string, int TState::*> fields{
        {"instrument", &TState::Instrument}, {"sequencer", &TState::Sequencer}, {"block", &TState::Block},
        {"detection", &TState::Detection},   {"loading", &TState::Loading},     {"lamp", &TState::Lamp},
        {"scanner", &TState::Scanner},       {"block-type", &TState::BlockType}, {"cover-type", &TState::CoverType},
        {"warmup-ms", &TState::WarmupMs},    {"structure", &TState::Structure}, {"scaling", &TState::Scaling},
        {"ex-marker", &TState::ExMarker},    {"em-marker", &TState::EmMarker},  {"lamp-filter", &TState::LampFilter},
        {"lamp-intensity", &TState::LampIntensity}, {"door", &TState::DoorSwitch}, {"button", &TState::Button},
        {"lamp-flags", &TState::LampFlags},  {"power5v", &TState::Power5V}};
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : &(gState.*(it->second));
}

} // namespace

bool Number(const std::string& s, int& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end && !s.empty();
}

int Arg(const std::vector<std::string>& args, std::size_t i) {
    int v = 0;
    return i < args.size() && Number(args[i], v) ? v : 0;
}

std::string Line(int v) { return std::to_string(v) + "\n"; }

int* State(const std::string& key) {
    int n = 0;
    if (key.rfind("power24v.", 0) == 0 && Number(key.substr(9), n) && n >= 1 && n <= 4)
        return &gState.Power24V[std::size_t(n - 1)];
    return StateField(key);
}

int FilterWaveLength(bool excitation, int position) {
    return position < 0 || position > 5 ? 0 : (excitation ? gState.Ex : gState.Em)[std::size_t(position)].WaveLength;
}

TUnitRegistration::TUnitRegistration(const TUnit& unit) { Units().push_back(unit); }

int Timers() {
    int next = -1;
    for (const TUnit& u : Units())
        if (u.Timers) {
            const int wait = u.Timers();
            if (wait >= 0) next = next < 0 ? wait : std::min(next, wait);
        }
    return next;
}

bool Set(const std::string& setting, std::string& error) {
    const std::size_t eq = setting.find('=');
    const std::string key = setting.substr(0, eq), value = eq == std::string::npos ? "" : setting.substr(eq + 1);
    for (const TUnit& u : Units()) {
        if (!u.Set) continue;
        const TUnit::TSet taken = u.Set(key, value, error);
        if (taken != TUnit::TSet::NotMine) return taken == TUnit::TSet::Taken;
    }
    int v = 0, n = 0;
    const bool number = Number(value, v);
    if (key == "techinfo" && eq != std::string::npos) {
        gState.PrgVers = value;
        return true;
    }
    if (number) {
        if (int* field = StateField(key)) {
            *field = v;
            // A lamp set warming up warms up from now on.
            if (key == "lamp" && v == 4) gState.WarmEnd = Clock::now() + std::chrono::milliseconds(gState.WarmupMs);
            return true;
        }
        const std::size_t dot = key.find('.');
        const std::string group = key.substr(0, dot);
        if (dot != std::string::npos && Number(key.substr(dot + 1), n)) {
            if (group == "flag") return gState.Flags[n] = v, true;
            if (group == "eeprom") return gState.Eeprom[n] = v, true;
            if (group == "power24v" && n >= 1 && n <= 4) return gState.Power24V[std::size_t(n - 1)] = v, true;
            if ((group == "ex" || group == "em" || group == "ref") && n >= 0 && n < 6) {
                if (group == "ref") gState.RefFactors[std::size_t(n)] = v;
                else (group == "ex" ? gState.Ex : gState.Em)[std::size_t(n)].WaveLength = v;
                return true;
            }
        }
    }
    error = "needs KEY=NUMBER (instrument, sequencer, block, detection, loading, lamp, scanner, block-type, "
            "cover-type, warmup-ms, structure, scaling, ex-marker, em-marker, lamp-filter, lamp-intensity, door, "
            "button, lamp-flags, power5v, power24v.N, flag.N, eeprom.N, ex.N, em.N, ref.N";
    for (const TUnit& u : Units())
        if (*u.Keys) error += std::string(", ") + u.Keys;
    error += ") or techinfo=TEXT: " + setting;
    return false;
}

std::string States() {
    return Line(gState.Instrument) + Line(gState.DataServer) + Line(gState.ResourceServer) + Line(gState.Sequencer) +
           Line(gState.Block) + Line(gState.Detection) + Line(gState.Result) + Line(gState.Loading) +
           Line(LampState()) + Line(gState.Scanner) + gOpt.Serial + "\n" + Line(gState.BlockSerial) +
           Line(gState.BlockType) + std::to_string(gState.CoverType);
}

bool Answer(int comp, int cmd, const std::vector<std::string>& args, int& result, std::string& values, int& delayMs) {
    result = 0;
    values.clear();
    delayMs = 0;
    auto ready = [&](int& state, int to) {
        state = to;
        return true;
    };
    bool known = false;
    for (const TUnit& u : Units())
        if (u.Answer && u.Answer(comp, cmd, args, result, values, delayMs)) {
            known = true;
            break;
        }
    if (!known) switch (comp * 10000 + cmd) {
    // the resource server
    case 2020010: known = true; break;
    case 2020047: known = true, values = Line(gState.Instrument); break;
    case 2020048: known = true, values = States() + "\n"; break;
    case 2020051:
        known = true;
        for (int c : gCounters) values += Line(c);
        break;
    case 2020052:
        known = true;
        for (std::size_t i = 0; i < args.size() && i < 25; ++i) gCounters[i] = Arg(args, i);
        break;
    case 2020060: known = true, values = Line(gState.Flags[Arg(args, 0)]); break;
    case 2020061: known = true, values = Line(gState.Flags[Arg(args, 0)] = Arg(args, 1)); break;
    case 2020080: known = true, values = Line(gState.Eeprom[Arg(args, 0)]); break;
    case 2020081: known = true, values = Line(gState.Eeprom[Arg(args, 0)] = Arg(args, 1)); break;
    case 2020070: known = true, values = Filters() + "\n"; break;
    case 2020071: known = true; break;
    // the module inits
    case 1200001: known = ready(gState.Scanner, 3); break;
    case 1100001: known = ready(gState.Loading, 4); break;
    case 1040001: known = ready(gState.Lamp, 3); break;
    case 1010001: known = ready(gState.Block, 3); break;
    case 1000001: known = ready(gState.Sequencer, 3); break;
    case 1020001: known = ready(gState.Detection, 3); break;
    case 1000013: known = true; break; // the lamp timer cancelled
    // the lamp
    case 1040002: known = ready(gState.Lamp, 3); break;
    case 1040003:
        known = true;
        if (LampState() == 4) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(gState.WarmEnd - Clock::now());
            delayMs = int(std::max<std::int64_t>(1, left.count()));
        } else if (LampState() != 5) {
            gState.Lamp = 4;
            gState.WarmEnd = Clock::now() + std::chrono::milliseconds(gState.WarmupMs);
        }
        break;
    case 1040004: {
        known = true;
        const int lamp = LampState();
        values = Line(lamp == 4 || lamp == 5) + Line(lamp == 5) + Line(gState.LampError) + Line(gState.LampEndOfLife);
        break;
    }
    // the housing
    case 25376:
        known = true;
        if (Arg(args, 0) >= 0 && Arg(args, 0) < 2) gState.Leds[std::size_t(Arg(args, 0))] = Arg(args, 1);
        break;
    case 25377: known = true, gState.Magnet = Arg(args, 1); break;
    case 25378: {
        known = true;
        const int sensor = Arg(args, 0);
        values = Line(sensor == 0 ? gState.DoorSwitch : sensor == 1 ? gState.Button : 0);
        break;
    }
    // the block thermo-cycler controller's fans (its temperatures: Temperatures.cpp)
    case 11294:
        known = true;
        if (Arg(args, 0) >= 0 && Arg(args, 0) < 2) gState.Fans[std::size_t(Arg(args, 0))] = Arg(args, 1);
        break;
    // the detection controller
    case 31513: {
        known = true;
        const int mask = Arg(args, 0);
        gState.LampFlags = Arg(args, 1) ? gState.LampFlags | mask : gState.LampFlags & ~mask;
        values = Line(12) + Line(1);
        break;
    }
    case 31640: known = true, values = Line(gState.LampFlags); break;
    case 30001:
        known = true;
        values = "DetectionControl\n" + gState.PrgVers + "\nB0042\nID-3\nART-3\n01\nEXT-3\n";
        break;
    case 31787:
    case 31788: {
        known = true;
        const int p = Arg(args, 0);
        if (p < 0 || p > 5) result = 3;
        else values = FilterLines((cmd == 1787 ? gState.Ex : gState.Em)[std::size_t(p)]);
        break;
    }
    case 31800: known = true, values = Line(gState.ExMarker) + Line(gState.EmMarker); break;
    case 31801: known = true, values = Line(gState.LampFilter) + Line(gState.LampIntensity); break;
    case 31802:
        known = true;
        for (int f : gState.RefFactors) values += Line(f);
        break;
    case 31803: known = true, values = Line(gState.Scaling); break;
    case 31816: known = true, values = Line(gState.Structure); break;
    // the data server's buffer: the run's, read through its data requests
    case 2011103:
    case 2011102: {
        known = true;
        std::string reply;
        RunData(std::uint32_t(cmd), args.empty() ? "0" : args[0], reply);
        values = reply.substr(reply.find('\n') + 1);
        values = "0\n" + values + (values.empty() || values.back() == '\n' ? "" : "\n");
        break;
    }
    default: break;
    }
    if (known) {
        std::string line = "CMD " + std::to_string(comp) + " " + std::to_string(cmd);
        for (const std::string& a : args) line += " " + a;
        Log("%s", line.c_str());
    }
    return known;
}

} // namespace PlateSim::Model
