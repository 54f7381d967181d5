#pragma once
// Finds the fixtures of a test's tests/data folder from the test's own source file name.
//
// Test suites run in the build's top folder. A source file name is either absolute or, when ccache rewrote it
// under its base folder, relative to that same build folder, so the fixture path works either way.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace TnTest {

// DataPath(__FILE__, "firmware.hex"): <folder of the calling source>/data/firmware.hex
inline std::string DataPath(const char* sourceFile, const std::string& name) {
    return (std::filesystem::path(sourceFile).parent_path() / "data" / name).string();
}

// Data shared by every checkout but kept out of the repository: <repository>/../shared/data/<name> (the
// repository's root is the folder above the calling source that holds CMakePresets.json). TN_SHARED_DATA names
// another folder to stand for ../shared/data. Empty when the folder is absent: the caller skips.
inline std::string SharedDataPath(const char* sourceFile, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* given = std::getenv("TN_SHARED_DATA"); given && *given) {
        const fs::path p = fs::path(given) / name;
        return fs::exists(p, ec) ? p.string() : std::string();
    }
    for (fs::path dir = fs::absolute(fs::path(sourceFile), ec).lexically_normal().parent_path(); !dir.empty();
         dir = dir.parent_path()) {
        if (fs::exists(dir / "CMakePresets.json", ec)) {
            const fs::path p = dir.parent_path() / "shared" / "data" / name;
            return fs::exists(p, ec) ? p.string() : std::string();
        }
        if (dir == dir.parent_path()) break;
    }
    return {};
}

inline std::string ReadFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace TnTest
