#include "PlateSim.h"

#include <cmath>

namespace PlateSim::Model {

// ---- a flat-field test plate (--component flat-field=BASE)
//
// The wells of the plate run read a known illumination surface instead of the counting values: on the plate's
// grid (8 x 12 for 96 wells, 16 x 24 for 384) with x and y from -1 to 1 across its columns and rows, well w reads
// BASE (1 + t x + 0.04 y - 0.08 x^2 - 0.06 y^2), t the tilt (flat-field-tilt=PERMILLE, 30 by default). Every second
// run reads the plate turned round (well w where well N + 1 - w lay), as the inverse run of a flat-field
// measurement does; flat-field-value=V makes every well read V (for the limits of the raw data).

namespace {

struct TFlatField {
    int Base = 0;
    int TiltPermille = 30;
    int Fixed = -1;
};
TFlatField gFlat;

TUnit::TSet Set(const std::string& key, const std::string& value, std::string& error) {
    int* field = key == "flat-field" ? &gFlat.Base
                 : key == "flat-field-tilt" ? &gFlat.TiltPermille
                 : key == "flat-field-value" ? &gFlat.Fixed
                                             : nullptr;
    if (!field) return TUnit::TSet::NotMine;
    if (!Number(value, *field)) {
        error = "needs " + key + "=NUMBER: " + key + "=" + value;
        return TUnit::TSet::Refused;
    }
    return TUnit::TSet::Taken;
}

const TUnitRegistration gRegistration{{nullptr, &Set, "flat-field, flat-field-tilt, flat-field-value", nullptr}};

} // namespace

bool FlatFieldValue(int well, int wells, int run, float& value) {
    if (gFlat.Base <= 0 && gFlat.Fixed < 0) return false;
    if (gFlat.Fixed >= 0) {
        value = float(gFlat.Fixed);
        return true;
    }
    const int cols = wells == 384 ? 24 : 12, rows = wells == 384 ? 16 : 8;
    const int place = run % 2 == 0 ? wells - well : well - 1; // from 0; runs count from 1
    const double x = 2.0 * (place % cols) / (cols - 1) - 1.0, y = 2.0 * (place / cols) / (rows - 1) - 1.0;
    const double t = gFlat.TiltPermille / 1000.0;
    value = float(std::round(gFlat.Base * (1.0 + t * x + 0.04 * y - 0.08 * x * x - 0.06 * y * y)));
    return true;
}

} // namespace PlateSim::Model
