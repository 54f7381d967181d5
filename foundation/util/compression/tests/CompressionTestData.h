#pragma once
// Inputs shared by the compression tests: hex texts and bytes, and data shaped like what the schemes meet
// in practice (acquisition curves stored as doubles, repetitive records, noise).

#include "foundation/util/arrays/tcUtil.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace CompressionTest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Hex(const std::string& text) {
    Bytes out;
    int nibbles = 0;
    unsigned value = 0;
    for (const char ch : text) {
        int v;
        if (ch >= '0' && ch <= '9') v = ch - '0';
        else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
        else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
        else continue;
        value = value * 16 + static_cast<unsigned>(v);
        if (++nibbles == 2) {
            out.push_back(static_cast<std::uint8_t>(value));
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}

inline std::string ToHex(const BaseRuntime::TtcByteArray& a) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (const std::uint8_t b : a) {
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

inline Bytes ToBytes(const BaseRuntime::TtcByteArray& a) { return Bytes(a.begin(), a.end()); }
inline Bytes Repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }

inline Bytes Noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// Text-like data: words from a small vocabulary, so that matches of every length occur.
inline Bytes Words(std::size_t n, unsigned seed) {
    static const char* words[] = {"well ", "cycle ", "channel ", "FAM ", "SYBR ", "ROX ", "0.125 ", "threshold ",
                                  "baseline ", "plate ", "A1 ", "H12 ", "\r\n", "<sample>", "</sample>"};
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        const char* w = words[rng() % (sizeof(words) / sizeof(words[0]))];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(n);
    return out;
}

// Fluorescence-like curves: samples x cycles x channels of sigmoids with noise, stored as doubles.
inline Bytes Curves(int samples, int cycles, int channels, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.004);
    std::uniform_real_distribution<double> ct(15.0, 35.0), top(0.5, 2.0);
    Bytes out;
    out.reserve(static_cast<std::size_t>(samples) * cycles * channels * 8);
    for (int s = 0; s < samples; ++s)
        for (int ch = 0; ch < channels; ++ch) {
            const double mid = ct(rng), height = top(rng);
            for (int c = 0; c < cycles; ++c) {
                const double v = 0.1 + height / (1.0 + std::exp(-(c - mid) / 1.6)) + noise(rng);
                std::uint8_t raw[8];
                std::memcpy(raw, &v, 8);
                out.insert(out.end(), raw, raw + 8);
            }
        }
    return out;
}

} // namespace CompressionTest
