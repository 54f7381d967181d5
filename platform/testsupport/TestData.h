#pragma once
// Finds the fixtures of a test's tests/data folder from the test's own source file name.
//
// Test suites run in the build's top folder. A source file name is either absolute or, when ccache rewrote it
// under its base folder, relative to that same build folder, so the fixture path works either way.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace TnTest {

// DataPath(__FILE__, "firmware.hex"): <folder of the calling source>/data/firmware.hex
inline std::string DataPath(const char* sourceFile, const std::string& name) {
    return (std::filesystem::path(sourceFile).parent_path() / "data" / name).string();
}

inline std::string ReadFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace TnTest
