// The internal barcode scanner (module 120) beyond its init: its test mode, in which a test read answers the code
// in front of the scanner, a blank, and the read quality in percent with "%" (the instrument's reference label
// "$$Z" when no plate is there), the code it read last (during a load) and its software release.
//
// Settings: scanner-test=TEXT (a test read's whole answer, "$$Z 95%" at first; any text, so that tests can give
// answers without a blank or with a quality that is no number), scanner-last=TEXT (the last read code, "$$Z" at
// first; empty: nothing read), scanner-release=TEXT (the software release; empty: none), scanner-delay=MS (how
// long a test read takes to answer; 0 at first). A test read answers what was set when it arrived.
// Outside the test mode a test read answers the last read code alone.

#include "PlateSim.h"

#include <algorithm>
#include <string>
#include <vector>

namespace PlateSim {
namespace {

struct TScanner {
    bool TestMode = false;
    std::string TestAnswer = "$$Z 95%";
    std::string LastRead = "$$Z";
    std::string Release = "2.10";
    int Reads = 0;
    int DelayMs = 0;
} gScanner;

bool Answer(int comp, int cmd, const std::vector<std::string>& args, int& result, std::string& values, int& delayMs) {
    if (comp != 120) return false;
    result = 0;
    switch (cmd) {
    case 7: values = gScanner.LastRead + "\n\n"; return true;
    case 20: values = gScanner.Release + "\n"; return true;
    case 21:
        gScanner.Reads += std::max(1, Model::Arg(args, 0));
        delayMs = gScanner.DelayMs;
        values = Model::Line(gScanner.Reads) + (gScanner.TestMode ? gScanner.TestAnswer : gScanner.LastRead) + "\n\n";
        return true;
    case 30: gScanner.TestMode = true; return true;
    case 31: gScanner.TestMode = false; return true;
    default: return false;
    }
}

Model::TUnit::TSet Set(const std::string& key, const std::string& value, std::string& error) {
    if (key == "scanner-delay") {
        if (Model::Number(value, gScanner.DelayMs) && gScanner.DelayMs >= 0) return Model::TUnit::TSet::Taken;
        error = "scanner-delay needs a number of milliseconds: " + value;
        return Model::TUnit::TSet::Refused;
    }
    std::string* field = key == "scanner-test"      ? &gScanner.TestAnswer
                         : key == "scanner-last"    ? &gScanner.LastRead
                         : key == "scanner-release" ? &gScanner.Release
                                                    : nullptr;
    if (!field) return Model::TUnit::TSet::NotMine;
    *field = value;
    return Model::TUnit::TSet::Taken;
}

const Model::TUnitRegistration Registration{{&Answer, &Set, "scanner-test, scanner-last, scanner-release, scanner-delay", nullptr}};

} // namespace
} // namespace PlateSim
