#include "foundation/util/memory/tcUU.h"

#include <array>
#include <vector>

namespace BaseRuntime::tcUU {

namespace {

constexpr std::size_t kLineBytes = 45;

struct Alphabet {
    char Chars[64];
    std::array<std::uint8_t, 256> Values{}; // every other character reads as 0

    explicit Alphabet(const char* chars) {
        for (int i = 0; i < 64; ++i) {
            Chars[i] = chars[i];
            Values[static_cast<unsigned char>(chars[i])] = static_cast<std::uint8_t>(i);
        }
    }
};

const Alphabet& Base64() {
    static const Alphabet a("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    return a;
}

const Alphabet& UU() {
    static const Alphabet a = [] {
        char chars[64];
        chars[0] = '`';
        for (int i = 1; i < 64; ++i) chars[i] = static_cast<char>(32 + i); // "!" .. "_"
        return Alphabet(chars);
    }();
    return a;
}

const Alphabet& XX() {
    static const Alphabet a("+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return a;
}

// Three bytes to four characters; a last group of one byte gives two characters, of two bytes three.
void EncodeGroups(std::span<const std::uint8_t> bytes, const Alphabet& a, std::string& out) {
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        const std::uint8_t b0 = bytes[i], b1 = n > 1 ? bytes[i + 1] : 0, b2 = n > 2 ? bytes[i + 2] : 0;
        out += a.Chars[b0 >> 2];
        out += a.Chars[((b0 & 3) << 4) | (b1 >> 4)];
        if (n > 1) out += a.Chars[((b1 & 15) << 2) | (b2 >> 6)];
        if (n > 2) out += a.Chars[b2 & 63];
    }
}

// Four characters to three bytes; a final two characters give one byte, three two, a single one nothing.
void DecodeGroups(std::string_view text, const Alphabet& a, std::vector<std::uint8_t>& out) {
    auto v = [&](std::size_t i) { return a.Values[static_cast<unsigned char>(text[i])]; };
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const std::size_t n = std::min<std::size_t>(4, text.size() - i);
        if (n < 2) break;
        out.push_back(static_cast<std::uint8_t>((v(i) << 2) | (v(i + 1) >> 4)));
        if (n > 2) out.push_back(static_cast<std::uint8_t>((v(i + 1) << 4) | (v(i + 2) >> 2)));
        if (n > 3) out.push_back(static_cast<std::uint8_t>((v(i + 2) << 6) | v(i + 3)));
    }
}

TtcByteArray ToArray(const std::vector<std::uint8_t>& bytes) {
    return TtcByteArray::FromSpan(std::span<const std::uint8_t>(bytes));
}

std::string EncodeLines(std::span<const std::uint8_t> bytes, const Alphabet& a) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += kLineBytes) {
        const std::size_t n = std::min(kLineBytes, bytes.size() - i);
        out += a.Chars[n];
        EncodeGroups(bytes.subspan(i, n), a, out);
        out += '\n';
    }
    return out;
}

TtcByteArray DecodeLines(const std::string& text, const Alphabet& a) {
    std::string t;
    t.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 32) t += c;
    std::vector<std::uint8_t> out;
    std::size_t pos = 0;
    while (pos < t.size()) {
        const std::size_t count = a.Values[static_cast<unsigned char>(t[pos++])];
        const std::size_t need = count / 3 * 4 + (count % 3 == 1 ? 2 : count % 3 == 2 ? 3 : 0);
        const std::size_t take = std::min(need, t.size() - pos);
        std::vector<std::uint8_t> line;
        DecodeGroups(std::string_view(t).substr(pos, take), a, line);
        // A line cut short gives only what its characters hold.
        out.insert(out.end(), line.begin(), line.begin() + static_cast<std::ptrdiff_t>(std::min(count, line.size())));
        pos += take;
    }
    return ToArray(out);
}

} // namespace

std::string Byte64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    EncodeGroups(bytes, Base64(), out);
    return out;
}

TtcByteArray Byte64Decode(const std::string& text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 2);
    DecodeGroups(text, Base64(), out);
    return ToArray(out);
}

std::string UUEncode(std::span<const std::uint8_t> bytes) { return EncodeLines(bytes, UU()); }
TtcByteArray UUDecode(const std::string& text) { return DecodeLines(text, UU()); }
std::string XXEncode(std::span<const std::uint8_t> bytes) { return EncodeLines(bytes, XX()); }
TtcByteArray XXDecode(const std::string& text) { return DecodeLines(text, XX()); }

} // namespace BaseRuntime::tcUU
