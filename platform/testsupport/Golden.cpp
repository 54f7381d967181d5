/*
 * Compares a test's output with a stored file, or rewrites that file when the environment asks for
 * it. The switch is read at each check, and both modes report through the same assertion result,
 * so the calling test needs no branch of its own.
 */
#include "platform/testsupport/Golden.h"

#include "platform/testsupport/TestData.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>

namespace TnTest {

namespace {

// A short, printable excerpt of a text around a position.
std::string Around(const std::string& text, std::size_t at) {
    // The test before subtracting keeps the unsigned position from wrapping: at 5 the excerpt
    // starts at 0, at 100 it covers bytes 80 to 119.
    const std::size_t from = at > 20 ? at - 20 : 0;
    std::string out;
    for (char c : text.substr(from, 40)) {
        // Control characters are replaced so that the excerpt stays on one line of the failure
        // message; bytes from 0x80 up pass through unchanged.
        if (c == '\n')
            out += "\\n";
        else if (static_cast<unsigned char>(c) < 0x20)
            out += '?';
        else
            out += c;
    }
    return "\"" + out + "\"";
}

} // namespace

bool UpdatingGoldenFiles() {
    const char* value = std::getenv("TN_UPDATE_GOLDEN");
    return value && *value && std::string(value) != "0";
}

::testing::AssertionResult MatchesGolden(const std::string& actual, const std::string& goldenFile) {
    namespace fs = std::filesystem;
    if (UpdatingGoldenFiles()) {
        const bool exists = fs::exists(goldenFile);
        // A missing file is never read, and one that already matches is left untouched.
        if (!exists || ReadFile(goldenFile) != actual) {
            std::error_code ignored;
            // An error here is dropped because the stream below then fails to open, and that is
            // what gets reported.
            fs::create_directories(fs::path(goldenFile).parent_path(), ignored);
            // Binary mode keeps line ends as they are, which the byte-for-byte comparison relies
            // on.
            std::ofstream out(goldenFile, std::ios::binary | std::ios::trunc);
            out << actual;
            if (!out)
                return ::testing::AssertionFailure() << "cannot write the golden file " << goldenFile;
            std::printf("golden file %s %s\n", goldenFile.c_str(), exists ? "updated" : "written");
        }
        return ::testing::AssertionSuccess();
    }
    if (!fs::exists(goldenFile))
        return ::testing::AssertionFailure() << "no golden file " << goldenFile
                                             << " (run with TN_UPDATE_GOLDEN=1 to write it)";
    const std::string expected = ReadFile(goldenFile);
    if (expected == actual)
        return ::testing::AssertionSuccess();
    // With both ends given, the search stops at the shorter text: golden "abc" against output
    // "abcd" differs at byte 3.
    const auto diff = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const std::size_t at = static_cast<std::size_t>(diff.first - expected.begin());
    return ::testing::AssertionFailure()
           << "output differs from " << goldenFile << " at byte " << at << " (golden " << expected.size()
           << " bytes, output " << actual.size() << ")\n  golden: " << Around(expected, at)
           << "\n  output: " << Around(actual, at) << "\n(run with TN_UPDATE_GOLDEN=1 to take the output)";
}

} // namespace TnTest
