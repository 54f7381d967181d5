#include "PlateSim.h"

#include <array>
#include <cstddef>

namespace PlateSim::Model {

// ---- the X (loading) and Z axes of the DC-motor controller (2)
//
// Each axis has a commanded (target) and a read-back position; a move ends at once, its read-back the target
// plus the axis' slip (z-slip=, x-slip=: the motor stops a few increments off, so the read-back differs from
// what was commanded). Relative moves go from the target. The light-switch init (1001) drives an axis home
// (X: the loading moved in, its state 4; Z: its idle position); the bumper init (1002) drives it against its
// bumper. Each axis has a light barrier whose bit in the light-barrier port (4192, LB_k2: bit 0 X, bit 1 Z) is
// set while the axis' read-back stands below the barrier's switching position. The barrier and bumper may be
// given as lists (z-barrier=-25410,-25411,-25412): a list starts anew when set, and each bumper init of the axis
// takes its next entry (the last one stays), so a test gives each measurement of the barrier its own switching and
// bumper positions. A barrier set while the axis stands still switches at once (a technician adjusting it).
// Answered: 1001, 1002, 1005 new origin, 1006 stop, 1007 motors on, 10161/10181 moves, 1051 position, 4192.

namespace {

struct TList {
    std::vector<int> Values;
    int Index = -1; // -1: set anew, the next bumper init takes the first
    int Now() const { return Values[std::size_t(Index < 0 ? 0 : Index)]; }
    void Next() {
        if (Index + 1 < int(Values.size())) ++Index;
    }
};

struct TAxis {
    int Target = 0, Slip = 0, Home = 0;
    TList Barrier, Bumper;
    int Current() const { return Target + Slip; }
    bool BarrierSet() const { return Current() < Barrier.Now(); }
};

// Wire values of the axes: 1 X, 2 Z.
std::array<TAxis, 2> MakeAxes() {
    std::array<TAxis, 2> a{};
    a[0].Home = 0, a[0].Barrier.Values = {1000}, a[0].Bumper.Values = {0};
    a[1].Home = -25400, a[1].Target = -25400, a[1].Barrier.Values = {-25400}, a[1].Bumper.Values = {0};
    return a;
}
std::array<TAxis, 2> gAxes = MakeAxes();

TAxis* AxisOf(int wire) { return wire == 1 || wire == 2 ? &gAxes[std::size_t(wire - 1)] : nullptr; }

int Port() { return (gAxes[0].BarrierSet() ? 1 : 0) | (gAxes[1].BarrierSet() ? 2 : 0); }

bool AxesAnswer(int comp, int cmd, const std::vector<std::string>& args, int& result, std::string& values, int&) {
    if (comp != 2) return false;
    if (cmd == 4192) {
        values = Line(0) + Line(Port());
        return true;
    }
    static const int kAxisCommands[] = {1001, 1002, 1005, 1006, 1007, 10161, 10181, 1051};
    bool mine = false;
    for (int c : kAxisCommands) mine = mine || c == cmd;
    if (!mine) return false;
    TAxis* axis = AxisOf(Arg(args, 0));
    if (!axis) return false;
    result = 0;
    switch (cmd) {
    case 1001:
        axis->Target = axis->Home - axis->Slip;
        if (axis == &gAxes[0])
            if (int* loading = State("loading")) *loading = 4;
        break;
    case 1002:
        axis->Barrier.Next(), axis->Bumper.Next();
        axis->Target = axis->Bumper.Now() - axis->Slip;
        break;
    case 1005: axis->Target = Arg(args, 1) - axis->Slip; break;
    case 10161: axis->Target += Arg(args, 1); break;
    case 10181: axis->Target = Arg(args, 1); break;
    default: break;
    }
    if (cmd == 1051) values = Line(axis->Current()) + Line(axis->Target);
    if (cmd == 10161 || cmd == 10181)
        values = Line(axis->Current()) + Line(axis->Target) + Line(0) + Line(Port()) + Line(0) + Line(0);
    return true;
}

// "-25410,-25411" into a list of one or more whole numbers.
bool Numbers(const std::string& text, std::vector<int>& out) {
    out.clear();
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        int v = 0;
        if (!Number(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), v)) return false;
        out.push_back(v);
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

TUnit::TSet AxesSet(const std::string& key, const std::string& value, std::string& error) {
    if (key.size() < 3 || (key[0] != 'x' && key[0] != 'z') || key[1] != '-') return TUnit::TSet::NotMine;
    TAxis& axis = gAxes[key[0] == 'x' ? 0 : 1];
    const std::string what = key.substr(2);
    int* single = what == "slip" ? &axis.Slip : what == "home" ? &axis.Home : what == "position" ? &axis.Target : nullptr;
    TList* list = what == "barrier" ? &axis.Barrier : what == "bumper" ? &axis.Bumper : nullptr;
    if (!single && !list) return TUnit::TSet::NotMine;
    std::vector<int> v;
    if (!Numbers(value, v) || (single && v.size() != 1)) {
        error = key + (single ? " needs a whole number: " : " needs whole numbers separated by commas: ") + value;
        return TUnit::TSet::Refused;
    }
    if (list) *list = TList{v};
    else if (single == &axis.Target) axis.Target = v[0] - axis.Slip; // the read-back given
    else *single = v[0];
    return TUnit::TSet::Taken;
}

const TUnitRegistration gAxesUnit{{&AxesAnswer, &AxesSet,
                                   "x-barrier, x-bumper, x-home, x-position, x-slip, z-barrier=N[,N...], "
                                   "z-bumper=N[,N...], z-home, z-position, z-slip",
                                   nullptr}};

} // namespace

} // namespace PlateSim::Model
