#pragma once
// Helpers of the chunk tests: hex texts, the bytes a chunk object holds, fixture files and messages.

#include "foundation/util/iff/tcIFF.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace IFFTest {

using BaseRuntime::ItcIFF;
using BaseRuntime::ItcMemoryBlock;
using IFF = Rtl::Intf<ItcIFF>;
using Block = Rtl::Intf<ItcMemoryBlock>;

inline std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (const unsigned char b : bytes) {
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Hex digits to bytes; everything else (blanks, line ends, text after '#' up to the line end) is skipped.
inline std::string Unhex(const std::string& text) {
    std::string out;
    int nibbles = 0;
    unsigned value = 0;
    bool comment = false;
    for (const char ch : text) {
        if (ch == '#') comment = true;
        if (ch == '\n') comment = false;
        if (comment) continue;
        int v;
        if (ch >= '0' && ch <= '9') v = ch - '0';
        else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
        else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
        else continue;
        value = value * 16 + static_cast<unsigned>(v);
        if (++nibbles == 2) {
            out += static_cast<char>(value);
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}

// The chunk's bytes (header, data, pad) straight from the object's block, without making it read-only.
inline std::string Bytes(const IFF& iff) {
    auto* impl = dynamic_cast<BaseRuntime::TtcIFF*>(iff.get());
    return impl->Block()->GetAsString().substr(0, static_cast<std::size_t>(iff->GetChunkSize()));
}

inline IFF FromBytes(const std::string& bytes) {
    IFF iff = BaseRuntime::CotcIFF::CreateInstance();
    iff->AssignAnsiString(bytes);
    return iff;
}

inline std::string DataFile(const std::string& name) {
    std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "data" / name;
    if (!std::filesystem::exists(path)) path = std::filesystem::path("util/iff/tests/data") / name;
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using TnTest::MessageOf;

} // namespace IFFTest
