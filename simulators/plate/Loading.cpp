// The plate loading (module 110) beyond its init, and the plate-type detection of the dc-motor controller.
// Load closes the loading (with a plate: closed, else closed without plate), Unload opens it, Press presses the
// plate and Release lets it go again; each leaves the shared "loading" state as the instrument's states report it
// (wire values: 3 closed without plate, 4 closed, 5 open, 6 pressed). StatusDetectionMWP answers the plate-type
// sensor's code (mwp-detection=N: 0, 3 and 15 a plate of the block's format, 2 and 14 none, others the sensor's
// other states); ActivateDetectionMWP re-arms the sensor. Whether the detection is switched on at all is the
// instrument's development flag of the plate detection, which the resource server keeps (flag.13, its wire value).
//
// Settings: loading-plate=0|1 (a plate lies in the loading; 1 at first), mwp-detection=N (0 at first).

#include "PlateSim.h"

#include <string>
#include <vector>

namespace PlateSim {
namespace {

constexpr int kClosedNoPlate = 3, kClosed = 4, kOpen = 5, kPressed = 6;

struct TLoading {
    int Plate = 1;
    int Detection = 0;
} gLoading;

void MoveTo(int state) {
    if (int* loading = Model::State("loading")) *loading = state;
}

bool Answer(int comp, int cmd, const std::vector<std::string>&, int& result, std::string& values, int&) {
    result = 0;
    if (comp == 110) {
        switch (cmd) {
        case 2: MoveTo(gLoading.Plate ? kClosed : kClosedNoPlate); return true;
        case 3: MoveTo(kOpen); return true;
        case 4: MoveTo(kPressed); return true;
        case 5: MoveTo(gLoading.Plate ? kClosed : kClosedNoPlate); return true;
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
    int* field = key == "loading-plate" ? &gLoading.Plate : key == "mwp-detection" ? &gLoading.Detection : nullptr;
    if (!field) return Model::TUnit::TSet::NotMine;
    if (!Model::Number(value, *field)) {
        error = key + " needs a number: " + value;
        return Model::TUnit::TSet::Refused;
    }
    return Model::TUnit::TSet::Taken;
}

const Model::TUnitRegistration Registration{{&Answer, &Set, "loading-plate, mwp-detection", nullptr}};

} // namespace
} // namespace PlateSim
