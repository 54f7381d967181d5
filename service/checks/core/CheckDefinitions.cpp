/*
 * Builds the numbered result field names by appending the number to a prefix: 3 gives
 * "OutputValue3", 8 an empty name.
 */
#include "service/checks/core/CheckDefinitions.h"

namespace CheckCore {

namespace {
std::string FieldName(const char* prefix, int n) {
    if (n < 1 || n > OUTPUT_VALUE_COUNT) return {};
    return prefix + std::to_string(n);
}
} // namespace

std::string OutputValueName(int n) { return FieldName(NOTIFY_OUTPUT_VALUE, n); }
std::string FailedValueName(int n) { return FieldName(NOTIFY_FAILED_VALUE, n); }

} // namespace CheckCore
