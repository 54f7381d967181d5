#pragma once
// Helpers shared by the tests of the string and file units.

#include "platform/testsupport/TestData.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace StringsTest {

// A fixture of tests/data.
inline std::string DataFile(const std::string& name) { return TnTest::DataPath(__FILE__, name); }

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
