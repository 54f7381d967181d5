/*
 * Maps the numbers 1 to 13 to fixed English texts through one switch, with no state. Any other
 * number, zero and negatives included, gets the general text of the default branch, so the caller
 * has a non-empty string whatever it passes.
 */
#include "instrument/controller/IaErrorMessages.h"

namespace TN_IA_NAMESPACE {

std::string IaErrorMessages::GetIaErrorMessage(int id) {
    switch (id) {
    case 1: return "Unexpected instrument access error";
    case 2: return "Exception on control thread";
    case 3: return "Exception on exerun thread";
    case 4: return "Exception on message thread";
    case 5: return "Instrument controller board access error";
    case 6: return "Wrong instrument type connected";
    case 7: return "Instrument software mismatch";
    case 8: return "Instrument controller software mismatch";
    case 9: return "Instrument software download failed";
    case 10: return "Controller software download failed";
    case 11: return "Instrument MAC address changed";
    case 12: return "Instrument connection failure";
    case 13: return "Instrument is controlled by another software";
    default: return "Unknown instrument access error";
    }
}

} // namespace TN_IA_NAMESPACE
