#include "persistence/uZDSystem.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/util/memory/tcMD5.h"
#include "foundation/util/system/tcSystem.h"
#include "foundation/util/time/DateCalc.h"
#include "foundation/util/time/tcTime.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Format.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <array>
#include <memory>

#include <openssl/evp.h>

using namespace BaseRuntime;

namespace BaseStore {

void TDebugInterfacedObject::AfterConstruction() {
    Rtl::TInterfacedObject::AfterConstruction();
    Core::OutputDebugString(Core::Format("%s.AfterConstruction", {std::string(ClassName())}));
}

void TDebugInterfacedObject::BeforeDestruction() {
    Rtl::TInterfacedObject::BeforeDestruction();
    Core::OutputDebugString(Core::Format("%s.Destroy", {std::string(ClassName())}));
}

void TDebugNelkoIntfRoot::AfterConstruction() {
    TNelkoIntfRoot::AfterConstruction();
    Core::OutputDebugString(Core::Format("%s.AfterConstruction", {std::string(ClassName())}));
}

void TDebugNelkoIntfRoot::BeforeDestruction() {
    TNelkoIntfRoot::BeforeDestruction();
    Core::OutputDebugString(Core::Format("%s.Destroy", {std::string(ClassName())}));
}

namespace uZDSystem {

namespace {

std::string DigestText(const std::array<std::uint8_t, 16>& d) {
    std::string out;
    for (int w = 0; w < 4; ++w) {
        std::uint32_t v = std::uint32_t(d[w * 4]) | (std::uint32_t(d[w * 4 + 1]) << 8) |
                          (std::uint32_t(d[w * 4 + 2]) << 16) | (std::uint32_t(d[w * 4 + 3]) << 24);
        out += std::to_string(v);
    }
    return out;
}

} // namespace

std::string CreateGUID() { return tcSystem::CreateNewUUID(); }

std::string HashString(const std::string& text) {
    // Every stored object is checked by this digest when it is read: the library's digest is several times
    // faster than our own (the stream form below gives the same digest).
    static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    struct TContextFree {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    thread_local const std::unique_ptr<EVP_MD_CTX, TContextFree> context(EVP_MD_CTX_new());
    std::array<std::uint8_t, 16> digest{};
    unsigned int length = 0;
    if (md5 && context && EVP_DigestInit_ex(context.get(), md5, nullptr) == 1 &&
        EVP_DigestUpdate(context.get(), text.data(), text.size()) == 1 &&
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1 && length == digest.size())
        return DigestText(digest);
    TMD5 own;
    own.Update(text.data(), text.size());
    return DigestText(own.Digest());
}

std::string HashString(Rtl::TStream* stream) {
    TMD5 md5;
    if (stream) {
        char buffer[16384];
        for (;;) {
            std::int32_t n = stream->Read(buffer, sizeof buffer);
            if (n <= 0) break;
            md5.Update(buffer, static_cast<std::size_t>(n));
        }
    }
    return DigestText(md5.Digest());
}

std::string ISO8601Text(double value) {
    // The date-time object's extended text at millisecond precision, without a zone (a value set from a plain
    // date-time carries none); made here directly, as every stored object writes two of them.
    if (value == DateCalc::NullDate) return std::string();
    const DateCalc::TDateParts p = DateCalc::Decode(value);
    if (p.Year < 0 || p.Year > 9999) {
        auto dt = CotcDateTime::CreateInstance();
        dt->SetAsDateTime(tpMillisecond, value);
        return dt->AsISO8601(true);
    }
    char buf[32];
    auto put = [&](int at, int v, int width) {
        for (int i = width - 1; i >= 0; --i, v /= 10) buf[at + i] = static_cast<char>('0' + v % 10);
    };
    put(0, p.Year, 4);
    buf[4] = '-';
    put(5, p.Month, 2);
    buf[7] = '-';
    put(8, p.Day, 2);
    buf[10] = 'T';
    put(11, p.Hour, 2);
    buf[13] = ':';
    put(14, p.Minute, 2);
    buf[16] = ':';
    put(17, p.Second, 2);
    buf[19] = '.';
    put(20, p.MSec, 3);
    return std::string(buf, 23);
}

void WriteISO8601DateTime(IQblStreamWriter* writer, const std::string& name, double value) {
    writer->WriteString(ISO8601Text(value), name);
}

bool ISODateTimeToDateTime(const std::string& text, double& value) {
    auto dt = CotcDateTime::CreateInstance();
    dt->SetAsISO8601(text);
    if (!dt->HasValue()) return false;
    value = dt->AsDateTime();
    return true;
}

bool ReadISODateTime(IQblStreamReader* reader, double& value, const std::string& name) {
    return ISODateTimeToDateTime(reader->ReadString(name, std::string()), value);
}

namespace {

char UUChar(unsigned v) { return v == 0 ? '`' : char(' ' + v); }
unsigned UUValue(char c) { return unsigned(c - ' ') & 0x3F; }

} // namespace

// The classic line layout: every group of three bytes is four characters, also the last one of a line (padded
// with zero bytes), so lines keep the length that other UU decoders expect.
std::string UUencode(const std::string& text) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    for (std::size_t start = 0; start < n; start += 45) {
        std::size_t len = std::min<std::size_t>(45, n - start);
        out += UUChar(unsigned(len));
        for (std::size_t i = 0; i < len; i += 3) {
            unsigned b0 = p[start + i];
            unsigned b1 = i + 1 < len ? p[start + i + 1] : 0;
            unsigned b2 = i + 2 < len ? p[start + i + 2] : 0;
            out += UUChar(b0 >> 2);
            out += UUChar(((b0 << 4) | (b1 >> 4)) & 0x3F);
            out += UUChar(((b1 << 2) | (b2 >> 6)) & 0x3F);
            out += UUChar(b2 & 0x3F);
        }
        out += '\n';
    }
    return out;
}

// Each line gives its byte count first; missing characters of a shortened line count as 0, a line that is
// not UU text (a "begin" or "end" line, a blank line) gives the bytes its count character claims from what is
// there. Line ends may be LF or CR LF.
std::string UUdecode(const std::string& text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        unsigned len = UUValue(line[0]);
        auto at = [&](std::size_t i) { return i < line.size() ? UUValue(line[i]) : 0u; };
        std::string bytes;
        for (std::size_t i = 1; bytes.size() < len; i += 4) {
            unsigned c0 = at(i), c1 = at(i + 1), c2 = at(i + 2), c3 = at(i + 3);
            bytes += char((c0 << 2) | (c1 >> 4));
            bytes += char(((c1 << 4) | (c2 >> 2)) & 0xFF);
            bytes += char(((c2 << 6) | c3) & 0xFF);
        }
        bytes.resize(len);
        out += bytes;
    }
    return out;
}

void CheckParameterCount(int requiredCount, int givenCount, const std::string& methodName) {
    if (givenCount < requiredCount)
        throw EZDParameterCheck(NelkoFmt, "Not enough parameters (%d) to callmethod %s. %d parameter(s) expected!",
                                {givenCount, methodName, requiredCount}, 1808, NelkoES_Warning);
}

Rtl::Intf<IObjectClassList> CreateObjectClassList() {
    return Rtl::Intf<IObjectClassList>(static_cast<IObjectClassList*>(Rtl::New<TObjectClassList>()));
}

} // namespace uZDSystem
} // namespace BaseStore
