#include "PlateSim.h"

namespace PlateSim::Model {

// ---- the plate type the raw-data reduction controller (4) evaluates its images for
//
// 1257 SetMWPType: kept, nothing depends on it yet; the journal shows what a check set.

namespace {

int gMwpType = 0;

bool MwpTypeAnswer(int comp, int cmd, const std::vector<std::string>& args, int& result, std::string& values,
                   int& delayMs) {
    if (comp != 4 || cmd != 1257) return false;
    gMwpType = Arg(args, 0);
    result = 0;
    values.clear();
    delayMs = 0;
    return true;
}

const TUnitRegistration gMwpTypeUnit{{&MwpTypeAnswer, nullptr, "", nullptr}};

} // namespace

} // namespace PlateSim::Model
