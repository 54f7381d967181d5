// The plate loading (module 110) beyond its init, and the plate-type detection of the dc-motor controller.
// Load closes the loading (with a plate: closed, else closed without plate), Unload opens it, Press moves the Z
// axis (Axes.cpp) onto the plate at press-z and Release moves it back to its idle position, the loading going
// back to the state it had before the press (a check that presses an empty loading finds it empty again); each
// leaves the shared "loading" state as the instrument's states report it (wire values: 3 closed without plate,
// 4 closed, 5 open, 6 pressed); press-result=N and release-result=N give their replies another result code. StatusDetectionMWP answers the plate-type
// sensor's code (mwp-detection=N: 0, 3 and 15 a plate of the block's format, 2 and 14 none, others the sensor's
// other states); ActivateDetectionMWP re-arms the sensor. Whether the detection is switched on at all is the
// instrument's development flag of the plate detection, which the resource server keeps (flag.13, its wire value).
//
// Settings: loading-plate=0|1 (a plate lies in the loading; 1 at first), mwp-detection=N (0 at first), press-z=N
// (-20000), press-result=N, release-result=N (0).

#include "PlateSim.h"

#include <map>
#include <string>
#include <vector>

namespace PlateSim {
namespace {

constexpr int kClosedNoPlate = 3, kClosed = 4, kOpen = 5, kPressed = 6;

constexpr int kZIdle = -25400;

struct TLoading {
    int Plate = 1;
    int Detection = 0;
    int PressZ = -20000, PressResult = 0, ReleaseResult = 0;
    int Unpressed = kClosedNoPlate; // the loading's state before the press
} gLoading;

void MoveTo(int state) {
    if (int* loading = Model::State("loading")) *loading = state;
}

void MoveZ(int to) {
    std::string ignored;
    Model::Set("z-position=" + std::to_string(to), ignored);
}

void Press() {
    MoveZ(gLoading.PressZ);
    int* loading = Model::State("loading");
    if (loading && *loading != kPressed) gLoading.Unpressed = *loading, *loading = kPressed;
}

void Release() {
    MoveZ(kZIdle);
    int* loading = Model::State("loading");
    if (loading && *loading == kPressed) *loading = gLoading.Unpressed;
}

bool Answer(int comp, int cmd, const std::vector<std::string>&, int& result, std::string& values, int&) {
    result = 0;
    if (comp == 110) {
        switch (cmd) {
        case 2: MoveTo(gLoading.Plate ? kClosed : kClosedNoPlate); return true;
        case 3: MoveTo(kOpen); return true;
        case 4:
            result = gLoading.PressResult;
            if (result == 0) Press();
            return true;
        case 5:
            result = gLoading.ReleaseResult;
            if (result == 0) Release();
            return true;
        default: return false;
        }
    }
    if (comp == 2 && cmd == 4256) return true;
    if (comp == 2 && cmd == 4257) {
        values = Model::Line(gLoading.Detection);
        return true;
    }
    return false;
}

Model::TUnit::TSet Set(const std::string& key, const std::string& value, std::string& error) {
    static const std::map<std::string, int TLoading::*> fields{
        {"loading-plate", &TLoading::Plate}, {"mwp-detection", &TLoading::Detection}, {"press-z", &TLoading::PressZ},
        {"press-result", &TLoading::PressResult}, {"release-result", &TLoading::ReleaseResult}};
    const auto it = fields.find(key);
    if (it == fields.end()) return Model::TUnit::TSet::NotMine;
    int* field = &(gLoading.*(it->second));
    if (!Model::Number(value, *field)) {
        error = key + " needs a number: " + value;
        return Model::TUnit::TSet::Refused;
    }
    return Model::TUnit::TSet::Taken;
}

const Model::TUnitRegistration Registration{{&Answer, &Set, "loading-plate, mwp-detection, press-z, press-result, release-result", nullptr}};

} // namespace
} // namespace PlateSim
