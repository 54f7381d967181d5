#pragma once
// Helpers shared by the tests of the string and file units.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace StringsTest {

// A fixture of tests/data: found from the suite's working folder (the foundation sources) or, when the tests
// run from elsewhere, beside this source file.
inline std::string DataFile(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path fromWorkDir = fs::path("base/strings/tests/data") / name;
    if (fs::exists(fromWorkDir)) return fromWorkDir.string();
    return (fs::path(__FILE__).parent_path() / "data" / name).string();
}

inline std::string ReadAll(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& fileName, const std::string& content) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << content;
}

} // namespace StringsTest
