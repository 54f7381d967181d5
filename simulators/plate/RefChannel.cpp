#include "PlateSim.h"

#include <array>

namespace PlateSim::Model {

// ---- the detection's reference channel and the lamp's counters (--components)
//
// The detection controller (3) moves its excitation and emission wheels (1258) and sets the reference channel's
// integration time (1769); the reference channel (1771, and 1770 with the camera's trigger) reads the light of the
// lamp through the excitation filter in place: per excitation position a value with the lamp lit (warming up or
// on) and one with the lamp dark, each growing by the position's rise with every reading taken there since its
// setting, so a test gets steady or drifting readings. After a set number of readings every further one fails
// (hardware failure). The resource server's lamp exchange (202/71) starts the counters of a new lamp: no
// operation time, no switchings, its intensity as the original and the current one; the reply may wait.

namespace {

struct TRefChannel {
    int ExPos = 0, EmPos = 0, IntTime = 1;
    std::array<int, 6> Lit{20000, 20000, 20000, 20000, 20000, 20000};
    std::array<int, 6> Dark{50, 50, 50, 50, 50, 50};
    std::array<int, 6> Rise{};
    // Readings taken at each position since its setting, and in all since the failure was set.
    std::array<int, 6> Taken{};
    int Readings = 0;
    int FailAfter = -1; // -1: never
    int NewLampIntensity = 6000;
    int ExchangeMs = 0;
};
TRefChannel gRef;

// The counters' places in the reply of 51.
constexpr int kLampOperationTime = 2, kLampSwitchings = 13, kOriginLampIntensity = 17, kCurrentLampIntensity = 18;

bool Lit() {
    const int* lamp = State("lamp");
    return lamp && (*lamp == 4 || *lamp == 5);
}

bool Answer(int comp, int cmd, const std::vector<std::string>& args, int& result, std::string& values, int& delayMs) {
    switch (comp * 10000 + cmd) {
    case 31258: {
        const int ex = Arg(args, 0), em = Arg(args, 1);
        if (ex < 0 || ex > 5 || em < 0 || em > 5) result = 3;
        // The reply waits as long as the wheels take to turn (FilterWheels.cpp).
        else delayMs = FilterMoveMs(gRef.ExPos, gRef.EmPos, ex, em), gRef.ExPos = ex, gRef.EmPos = em;
        return true;
    }
    case 31769:
        if (Arg(args, 0) < 1) result = 3;
        else gRef.IntTime = Arg(args, 0);
        return true;
    case 31770:
    case 31771: {
        if (gRef.FailAfter >= 0 && gRef.Readings >= gRef.FailAfter) {
            result = 2;
            return true;
        }
        ++gRef.Readings;
        const std::size_t p = std::size_t(gRef.ExPos);
        values = Line((Lit() ? gRef.Lit[p] : gRef.Dark[p]) + gRef.Rise[p] * gRef.Taken[p]);
        ++gRef.Taken[p];
        return true;
    }
    case 2020071:
        gCounters[kLampOperationTime] = 0;
        gCounters[kLampSwitchings] = 0;
        gCounters[kOriginLampIntensity] = gCounters[kCurrentLampIntensity] = gRef.NewLampIntensity;
        delayMs = gRef.ExchangeMs;
        return true;
    default: return false;
    }
}

TUnit::TSet Set(const std::string& key, const std::string& value, std::string& error) {
    const std::size_t dot = key.find('.');
    const std::string group = key.substr(0, dot);
    int n = -1, v = 0;
    const bool indexed = dot != std::string::npos && Number(key.substr(dot + 1), n);
    const bool mine = group == "refch-lit" || group == "refch-dark" || group == "refch-rise" ||
                      group == "refch-fail-after" || group == "counter" || group == "new-lamp-intensity" ||
                      group == "lamp-exchange-ms";
    if (!mine) return TUnit::TSet::NotMine;
    const bool perPosition = group == "refch-lit" || group == "refch-dark" || group == "refch-rise";
    const bool badIndex = perPosition ? dot != std::string::npos && (!indexed || n < 0 || n > 5)
                          : group == "counter" ? !indexed || n < 0 || n > 24
                                               : dot != std::string::npos;
    if (!Number(value, v) || badIndex) {
        error = "needs " + group + (perPosition ? "[.0-5]" : group == "counter" ? ".0-24" : "") + "=NUMBER: " + key +
                "=" + value;
        return TUnit::TSet::Refused;
    }
    if (perPosition) {
        std::array<int, 6>& row = group == "refch-lit" ? gRef.Lit : group == "refch-dark" ? gRef.Dark : gRef.Rise;
        for (std::size_t p = 0; p < 6; ++p)
            if (!indexed || int(p) == n) row[p] = v, gRef.Taken[p] = 0;
    } else if (group == "refch-fail-after") {
        gRef.FailAfter = v, gRef.Readings = 0;
    } else if (group == "counter") {
        // Also kept with --counter's, which the start sets after the command line's settings.
        gCounters[n] = v;
        gOpt.Counters.emplace_back(n, v);
    } else if (group == "new-lamp-intensity") {
        gRef.NewLampIntensity = v;
    } else {
        gRef.ExchangeMs = v;
    }
    return TUnit::TSet::Taken;
}

const TUnitRegistration gRegistration{{&Answer, &Set,
                                       "refch-lit[.P], refch-dark[.P], refch-rise[.P], refch-fail-after, counter.N, "
                                       "new-lamp-intensity, lamp-exchange-ms",
                                       nullptr}};

} // namespace

} // namespace PlateSim::Model
