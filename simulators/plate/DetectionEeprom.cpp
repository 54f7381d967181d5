#include "PlateSim.h"

#include <array>
#include <optional>

namespace PlateSim::Model {

// ---- the detection controller's EEPROM records (--components)
//
// The write commands of the detection controller store its records where the read commands find them: the
// EEPROM structure type (1817, read by 1816), the fluorescence scaling factor (1811 / 1803), the marker
// detection filters (1808 / 1800), the lamp-intensity filter and minimal intensity (1809 / 1801), the reference
// factors (1810 / 1802) and one record per excitation and emission filter (1789 / 1787, 1790 / 1788). The
// single values live in the components' states (Components.cpp answers their reads); a filter record written
// here answers its read until a setting of that filter's wavelength (ex.N, em.N) gives it back to the
// components. eeprom-fail=CMD makes one write command fail (result 2) without storing.

namespace {

struct TRecords {
    std::array<std::optional<std::vector<std::string>>, 6> Ex, Em;
    int FailCommand = 0;
};
TRecords gRecords;

void Store(const char* key, int value) {
    if (int* field = State(key)) *field = value;
}

bool Answer(int comp, int cmd, const std::vector<std::string>& args, int& result, std::string& values, int&) {
    if (comp != 3) return false;
    const bool write = cmd == 1789 || cmd == 1790 || cmd == 1808 || cmd == 1809 || cmd == 1810 || cmd == 1811 ||
                       cmd == 1817;
    if (write && cmd == gRecords.FailCommand) {
        result = 2;
        return true;
    }
    switch (cmd) {
    case 1787:
    case 1788: {
        const int p = Arg(args, 0);
        const auto& row = cmd == 1787 ? gRecords.Ex : gRecords.Em;
        if (p < 0 || p > 5 || !row[std::size_t(p)]) return false; // the components' own record
        for (const std::string& v : *row[std::size_t(p)]) values += v + "\n";
        return true;
    }
    case 1789:
    case 1790: {
        const int p = Arg(args, 0);
        if (p < 0 || p > 5 || args.size() != 11) {
            result = 3;
            return true;
        }
        (cmd == 1789 ? gRecords.Ex : gRecords.Em)[std::size_t(p)] = std::vector<std::string>(args.begin() + 1, args.end());
        return true;
    }
    case 1808: Store("ex-marker", Arg(args, 0)), Store("em-marker", Arg(args, 1)); return true;
    case 1809: Store("lamp-filter", Arg(args, 0)), Store("lamp-intensity", Arg(args, 1)); return true;
    case 1811: Store("scaling", Arg(args, 0)); return true;
    case 1817: Store("structure", Arg(args, 0)); return true;
    case 1810: {
        std::string error;
        for (std::size_t i = 0; i < 6; ++i) Model::Set("ref." + std::to_string(i) + "=" + std::to_string(Arg(args, i)), error);
        return true;
    }
    default: return false;
    }
}

TUnit::TSet Set(const std::string& key, const std::string& value, std::string& error) {
    int n = -1;
    if ((key.rfind("ex.", 0) == 0 || key.rfind("em.", 0) == 0) && Number(key.substr(3), n) && n >= 0 && n < 6) {
        (key[1] == 'x' ? gRecords.Ex : gRecords.Em)[std::size_t(n)].reset();
        return TUnit::TSet::NotMine; // the components take the wavelength
    }
    if (key != "eeprom-fail") return TUnit::TSet::NotMine;
    if (!Number(value, gRecords.FailCommand)) {
        error = "needs eeprom-fail=COMMAND: " + key + "=" + value;
        return TUnit::TSet::Refused;
    }
    return TUnit::TSet::Taken;
}

const TUnitRegistration gRegistration{{&Answer, &Set, "eeprom-fail", nullptr}};

} // namespace

} // namespace PlateSim::Model
