#pragma once
// Finds the fixtures of a test's tests/data folder from the test's own source file name.
//
// Test suites run in the build's top folder. A source file name is either absolute or, when ccache rewrote it
// under its base folder, relative to that same build folder, so the fixture path works either way.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace TnTest {

// DataPath(__FILE__, "firmware.hex"): <folder of the calling source>/data/firmware.hex
inline std::string DataPath(const char* sourceFile, const std::string& name) {
    return (std::filesystem::path(sourceFile).parent_path() / "data" / name).string();
}

// Public data the repository carries for tests of many folders: <repository>/testdata/<name> (the repository's
// root is the folder above the calling source that holds CMakePresets.json). A missing file throws, so the test that
// needs it fails with the file's name instead of passing without having looked at the data.
inline std::string PublicDataPath(const char* sourceFile, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::path dir = fs::absolute(fs::path(sourceFile), ec).lexically_normal().parent_path(); !dir.empty();
         dir = dir.parent_path()) {
        if (fs::exists(dir / "CMakePresets.json", ec)) {
            const fs::path p = dir / "testdata" / name;
            if (!fs::exists(p, ec)) throw std::runtime_error("missing test data: " + p.string());
            return p.string();
        }
        if (dir == dir.parent_path()) break;
    }
    throw std::runtime_error("missing test data: no repository above " + std::string(sourceFile));
}

inline std::string ReadFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace TnTest
