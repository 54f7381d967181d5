#include "PlateSim.h"

#include <algorithm>
#include <cstdlib>

// ---- the filter wheels of the detection controller (3)
//
// The excitation and emission wheels turn a position in filter-ex-step-ms and filter-em-step-ms and settle for
// filter-ex-settle-ms and filter-em-settle-ms after a turn, both wheels at once, so a move takes as long as the
// longer of the two (FilterMoveMs, which the unit answering the moves asks). The wheels' initialisation (1257) and the filter service's exchange mode (1273) take filter-init-ms; the
// service moves (1274 excitation, 1275 emission) turn the chosen filter to the service position, half a turn.
// The resource server's filter reply (202/70) lists the six filters of each wheel with the wavelengths the
// detection controller describes.

namespace PlateSim::Model {

namespace {

struct TWheels {
    int ExStepMs = 5, EmStepMs = 5, ExSettleMs = 0, EmSettleMs = 0, InitMs = 20;
};
TWheels gWheels;

int TurnMs(int from, int to, int stepMs, int settleMs) { return from == to ? 0 : std::abs(to - from) * stepMs + settleMs; }

std::string FilterReply() {
    std::string t;
    for (const bool ex : {true, false}) {
        t += Line(6);
        for (int p = 0; p < 6; ++p) {
            t += Line(p) + Line(FilterWaveLength(ex, p));
            for (int k = 0; k < 6; ++k) t += Line(0);
        }
    }
    for (int k = 0; k < 6; ++k) t += Line(10000); // scaling factors
    return t + Line(2) + Line(1) + Line(1) + Line(10000);
}

bool Answer(int comp, int cmd, const std::vector<std::string>& args, int& result, std::string& values, int& delayMs) {
    result = 0;
    if (comp == 202 && cmd == 70) {
        values = FilterReply();
        return true;
    }
    if (comp != 3) return false;
    switch (cmd) {
    case 1257:
    case 1273: delayMs = gWheels.InitMs; return true;
    case 1274:
    case 1275: {
        const int p = Arg(args, 0);
        if (p < 0 || p > 5) result = 3;
        else if (cmd == 1274) delayMs = TurnMs(0, 3, gWheels.ExStepMs, gWheels.ExSettleMs);
        else delayMs = TurnMs(0, 3, gWheels.EmStepMs, gWheels.EmSettleMs);
        return true;
    }
    default: return false;
    }
}

TUnit::TSet Set(const std::string& key, const std::string& value, std::string& error) {
    int* field = key == "filter-ex-step-ms" ? &gWheels.ExStepMs
                 : key == "filter-em-step-ms" ? &gWheels.EmStepMs
                 : key == "filter-ex-settle-ms" ? &gWheels.ExSettleMs
                 : key == "filter-em-settle-ms" ? &gWheels.EmSettleMs
                 : key == "filter-init-ms"    ? &gWheels.InitMs
                                              : nullptr;
    if (!field) return TUnit::TSet::NotMine;
    int v = 0;
    if (!Number(value, v) || v < 0) {
        error = key + " needs milliseconds: " + value;
        return TUnit::TSet::Refused;
    }
    *field = v;
    return TUnit::TSet::Taken;
}

const TUnitRegistration gRegistration{{&Answer, &Set, "filter-ex-step-ms, filter-em-step-ms, filter-ex-settle-ms, filter-em-settle-ms, filter-init-ms", nullptr}};

} // namespace

int FilterMoveMs(int fromEx, int fromEm, int toEx, int toEm) {
    return std::max(TurnMs(fromEx, toEx, gWheels.ExStepMs, gWheels.ExSettleMs),
                    TurnMs(fromEm, toEm, gWheels.EmStepMs, gWheels.EmSettleMs));
}

} // namespace PlateSim::Model
