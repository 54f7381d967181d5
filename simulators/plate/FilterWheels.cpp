#include "PlateSim.h"

#include <algorithm>
#include <cstdlib>

// ---- the filter wheels of the detection controller (3)
//
// The excitation and emission wheels turn a position in filter-ex-step-ms and filter-em-step-ms, both wheels at
// once, so a move takes as long as the longer of the two turns (FilterMoveMs, which the unit answering the moves
// asks). The wheels' initialisation (1257) and the filter service's exchange mode (1273) take filter-init-ms; the
// service moves (1274 excitation, 1275 emission) turn the chosen filter to the service position, half a turn.
// The resource server's filter reply (202/70) lists the six filters of each wheel with the wavelengths the
// detection controller describes.

namespace PlateSim::Model {

namespace {

struct TWheels {
    int ExStepMs = 10, EmStepMs = 10, InitMs = 20;
};
TWheels gWheels;

int ServiceMoveMs(int stepMs) { return 3 * stepMs; }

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
        else delayMs = ServiceMoveMs(cmd == 1274 ? gWheels.ExStepMs : gWheels.EmStepMs);
        return true;
    }
    default: return false;
    }
}

TUnit::TSet Set(const std::string& key, const std::string& value, std::string& error) {
    int* field = key == "filter-ex-step-ms" ? &gWheels.ExStepMs
                 : key == "filter-em-step-ms" ? &gWheels.EmStepMs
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

const TUnitRegistration gRegistration{{&Answer, &Set, "filter-ex-step-ms, filter-em-step-ms, filter-init-ms", nullptr}};

} // namespace

int FilterMoveMs(int fromEx, int fromEm, int toEx, int toEm) {
    return std::max(std::abs(toEx - fromEx) * gWheels.ExStepMs, std::abs(toEm - fromEm) * gWheels.EmStepMs);
}

} // namespace PlateSim::Model
