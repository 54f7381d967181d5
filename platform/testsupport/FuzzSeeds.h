#pragma once
// Keeps the bytes a test hands to a reader as a seed of the fuzz target that reads the same format, when the
// environment variable TN_FUZZ_SEEDS names a folder (fuzz/seeds/make_corpus.py sets it and gathers what comes).
// Without it nothing is written. Each seed is named by a hash of its bytes, so repeats are kept once.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace TnTest {

inline void KeepFuzzSeed(const std::string& target, const std::string& bytes) {
    const char* root = std::getenv("TN_FUZZ_SEEDS");
    if (!root || !*root) return;
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    char name[24];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(root) / target;
    std::filesystem::create_directories(folder, ec);
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

} // namespace TnTest
