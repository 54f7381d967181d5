/*
 * Reads version texts into separate number fields, writes them back, and packs them into one
 * 64-bit integer whose bit order lets versions be compared as numbers. Text passes through
 * Tokenize and then Interpret, which yields a complete field set or throws, so TtcVersion never
 * holds a half-read version. The packing comes in two kinds: the stored form keeps absent numbers
 * apart from zero, while CompareVersions treats them alike. ApplyPrecisionMask cuts either form
 * down to the parts that matter.
 */
#include "foundation/util/time/tcVersion.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace BaseRuntime {

namespace {

// Per quality: the text written and the code in the packed form.
const char* QualityText(TverQuality q) {
    switch (q) {
    case vqExperimental: return "X";
    case vqAlpha: return "a";
    case vqBeta: return "b";
    case vqReleaseCandidate: return "RC";
    default: return "";
    }
}

// The shift by one leaves 0 for an invalid quality. Codes rise toward stable, so 1.2RC1 packs
// lower than 1.2.
std::uint64_t QualityCode(TverQuality q) { return q <= vqStable ? static_cast<std::uint64_t>(q) + 1 : 0; }

TverQuality QualityFromCode(std::uint64_t code) {
    return code >= 1 && code <= 5 ? static_cast<TverQuality>(code - 1) : vqInvalid;
}

// In the number fields -1 means absent, which is different from a written 0.
struct TVersionFields {
    bool Valid = false;
    std::int32_t Major = -1, Minor = -1, Release = -1;
    TverQuality Quality = vqInvalid;
    std::int32_t Candidate = -1, Patch = -1;
};

// Packs the fields, each number plus `bias` (absent numbers 0), each cut to its field's width.
std::int64_t Pack(const TVersionFields& f, std::int64_t bias) {
    if (!f.Valid) return 0;
    // Absent numbers stay 0 whatever the bias. With bias 1 a written 0 becomes 1, so the two
    // differ; an 8-bit field then has room for 0 to 254.
    auto field = [&](std::int32_t n, std::uint64_t mask) {
        return n < 0 ? 0 : static_cast<std::uint64_t>(n + bias) & mask;
    };
    // The most significant part takes the highest bits, so comparing integers compares major first
    // and patch last. For 1.2.3 with bias 1 this is 2 << 35, 3 << 27, 4 << 19 and 5 << 16 for
    // stable, with candidate and patch 0.
    const std::uint64_t v = field(f.Major, 0x1FFFFFFF) << 35 | field(f.Minor, 0xFF) << 27 |
                            field(f.Release, 0xFF) << 19 | QualityCode(f.Quality) << 16 |
                            field(f.Candidate, 0xFF) << 8 | field(f.Patch, 0xFF);
    return static_cast<std::int64_t>(v);
}

std::int64_t ApplyPrecisionMask(std::int64_t value, TverPrecision precision) {
    std::uint64_t mask;
    switch (precision) {
    case vpMajorNumber: mask = 0xFFFFFFF800000000ull; break;
    case vpMinorNumber: mask = 0xFFFFFFFFF8000000ull; break;
    case vpReleaseNumber: mask = 0xFFFFFFFFFFF80000ull; break;
    // Only the patch byte is cleared, so the release candidate number still counts: RC1 and RC2
    // differ at this precision.
    case vpQuality: mask = 0xFFFFFFFFFFFFFF00ull; break;
    case vpPatchNumber: mask = 0xFFFFFFFFFFFFFFFFull; break;
    default: {
        // Sixteen hex digits and the terminator.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(value));
        throw Rtl::ERangeError("Unexpected precision encountered in second parameter of ApplyPrecisionMask(" +
                               std::string(hex) + ", " + tcVersion::VerPrecisionToStr(precision) + ")");
    }
    }
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) & mask);
}

// The tokens of a version text: runs of digits (always, possibly empty), of the letters A B C R X and of the
// separators '-' and '.'; everything else is skipped up to the next digit.
std::vector<std::string> Tokenize(const std::string& text) {
    // Upper case lets Interpret compare with "A", "B", "X" and "RC" only, though GetAsString
    // writes "a" and "b".
    const std::string s = Rtl::UpperCase(Rtl::Trim(text));
    std::vector<std::string> tokens;
    if (s.empty()) return tokens;
    std::size_t i = 0;
    auto run = [&](auto pred) {
        const std::size_t start = i;
        while (i < s.size() && pred(s[i])) ++i;
        return s.substr(start, i - start);
    };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    do {
        // Pushed even when empty, so a missing number keeps its place: "-1" gives "", "-", "1",
        // and NumberToken then rejects the empty major number.
        tokens.push_back(run(digit));
        if (i >= s.size()) break;
        std::string letters = run([](char c) { return c == 'A' || c == 'B' || c == 'C' || c == 'R' || c == 'X'; });
        // "1.0beta" gives "1", ".", "0", "B"; the remaining letters are skipped below.
        if (!letters.empty()) tokens.push_back(letters);
        if (i >= s.size()) break;
        std::string seps = run([](char c) { return c == '-' || c == '.'; });
        if (!seps.empty()) tokens.push_back(seps);
        if (i >= s.size()) break;
        while (i < s.size() && !digit(s[i])) ++i;
    } while (i < s.size());
    return tokens;
}

// Carries only the reason from the parsing helpers to SetAsString, which adds its prefix and
// raises EConvertError.
class EVersionReason {
public:
    explicit EVersionReason(std::string reason) : Reason(std::move(reason)) {}
    std::string Reason;
};

// A number token: digits that fit 64 bits; beyond 32 bits the platform's range error.
std::int32_t NumberToken(const std::string& token, const char* reason) {
    std::int64_t v;
    // Nineteen digits is the length of the largest 64-bit integer. Leading zeros count toward it.
    if (token.empty() || token.size() > 19 || !Rtl::TryStrToInt64(token, v)) throw EVersionReason(reason);
    if (v > 2147483647) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return static_cast<std::int32_t>(v);
}

// Works from the end, where the optional parts stand, and shrinks n as each is taken. "1.2.3RC4-5"
// has 9 tokens: patch 5 leaves 7, RC 4 leaves 5, then release 3, minor 2 and major 1.
TVersionFields Interpret(std::vector<std::string> t) {
    TVersionFields f;
    std::size_t n = t.size();
    if (n == 0) throw EVersionReason("Empty string?");
    if (n > 2 && t[n - 2] == "-") {
        f.Patch = NumberToken(t[n - 1], "Invalid patch number");
        n -= 2;
    }
    if (n > 1 && (t[n - 1] == "X" || t[n - 1] == "A" || t[n - 1] == "B")) {
        f.Quality = t[n - 1] == "X" ? vqExperimental : t[n - 1] == "A" ? vqAlpha : vqBeta;
        n -= 1;
    }
    if (n != 1 && n != 3 && n != 5 && n != 7) throw EVersionReason("Malformed string.");
    if (n > 1 && t[n - 2] == "RC") {
        // Happens for a text such as "1.0RC2b", where the trailing letter was taken first.
        if (f.Quality != vqInvalid)
            throw EVersionReason("Cannot mix qualities; found both " + tcVersion::VerQualityToStr(f.Quality) + " and " +
                                 tcVersion::VerQualityToStr(vqReleaseCandidate));
        f.Quality = vqReleaseCandidate;
        f.Candidate = NumberToken(t[n - 1], "Bad release candidate number.");
        n -= 2;
    }
    if (n == 5) {
        f.Release = NumberToken(t[4], "Invalid release number.");
        n = 3;
    }
    if (n == 3) {
        f.Minor = NumberToken(t[2], "Invalid minor number");
        n = 1;
    }
    if (n != 1) throw EVersionReason("Expected only one item, but found " + std::to_string(n));
    f.Major = NumberToken(t[0], "Invalid major number.");
    f.Valid = true;
    // No quality letter in the text means a stable version.
    if (f.Quality == vqInvalid) f.Quality = vqStable;
    return f;
}

class TtcVersion : public Rtl::TInterfacedObject, public ItcVersion {
    TN_CLASS(TtcVersion, Rtl::TInterfacedObject, ItcVersion)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Bias 1 lets SetAsInt64 tell "1" from "1.0".
    std::int64_t GetAsInt64() override { return Pack(F, 1); }

    std::string GetAsString() override {
        if (!F.Valid) return "";
        std::string s = std::to_string(F.Major);
        if (F.Minor >= 0) s += "." + std::to_string(F.Minor);
        if (F.Release >= 0) s += "." + std::to_string(F.Release);
        s += QualityText(F.Quality);
        if (F.Candidate >= 0) s += std::to_string(F.Candidate);
        if (F.Patch >= 0) s += "-" + std::to_string(F.Patch);
        return s;
    }

    bool GetIsValid() override { return F.Valid; }
    std::int32_t GetMajorNumber() override { return F.Major; }
    std::int32_t GetMinorNumber() override { return F.Minor; }
    std::int32_t GetPatchNumber() override { return F.Patch; }
    TverQuality GetQuality() override { return F.Quality; }
    std::int32_t GetReleaseCandidateNumber() override { return F.Candidate; }
    std::int32_t GetReleaseNumber() override { return F.Release; }

    void SetAsInt64(std::int64_t value) override {
        Clear();
        const auto v = static_cast<std::uint64_t>(value);
        // Undoes the bias of GetAsInt64, so a field of 0 comes back as -1, absent.
        auto field = [&](int shift, std::uint64_t mask) { return static_cast<std::int32_t>((v >> shift) & mask) - 1; };
        TVersionFields f;
        f.Major = field(35, 0x0FFFFFFF);
        f.Minor = field(27, 0xFF);
        f.Release = field(19, 0xFF);
        f.Quality = QualityFromCode((v >> 16) & 7);
        f.Candidate = field(8, 0xFF);
        f.Patch = field(0, 0xFF);
        // Without a major number, or with a release but no minor, the object stays cleared and
        // nothing is raised; 0 therefore reads as no version.
        if (f.Major < 0 || (f.Minor < 0 && f.Release >= 0)) return;
        f.Valid = true;
        F = f;
    }

    void SetAsString(const std::string& text) override {
        // The earlier version is gone even if the new text fails, so after an exception GetIsValid
        // is false.
        Clear();
        try {
            F = Interpret(Tokenize(text));
        } catch (const EVersionReason& e) {
            Clear();
            throw Rtl::EConvertError("TtcVersion.SetAsString: " + e.Reason);
        } catch (...) {
            Clear();
            throw;
        }
    }

    void Clear() override { F = TVersionFields(); }

private:
    TVersionFields F;
};

// Both sides of a comparison: present numbers as they are, absent ones 0.
std::int64_t ComparisonCode(ItcVersion* v) {
    if (!v || !v->GetIsValid()) return 0;
    TVersionFields f;
    f.Valid = true;
    f.Major = v->GetMajorNumber();
    f.Minor = v->GetMinorNumber();
    f.Release = v->GetReleaseNumber();
    f.Quality = v->GetQuality();
    f.Candidate = v->GetReleaseCandidateNumber();
    f.Patch = v->GetPatchNumber();
    // Bias 0 makes a missing number equal to a written zero, so "1" and "1.0.0" compare equal.
    return Pack(f, 0);
}

} // namespace

Rtl::Intf<ItcVersion> CotcVersion::CreateInstance(const std::string& text) {
    Rtl::Intf<ItcVersion> v = Rtl::New<TtcVersion>();
    // An empty text gives an invalid version without an error. One of blanks only does reach
    // SetAsString and raises EConvertError.
    if (!text.empty()) v->SetAsString(text);
    return v;
}

namespace tcVersion {

std::int64_t EncodeVersionStr(const std::string& text, TverPrecision precision) {
    return ApplyPrecisionMask(CotcVersion::CreateInstance(text)->GetAsInt64(), precision);
}

TverSortComparison CompareVersions(ItcVersion* version, const std::string& text, TverPrecision precision) {
    // A null version becomes an empty text and so an invalid version with code 0. That is below
    // 0.5 at full precision, but equal to it at vpMajorNumber, where both mask to 0.
    auto mine = CotcVersion::CreateInstance(version ? version->GetAsString() : std::string());
    // A malformed text raises here and produces no comparison result.
    auto other = CotcVersion::CreateInstance(text);
    const std::int64_t a = ApplyPrecisionMask(ComparisonCode(mine.get()), precision);
    const std::int64_t b = ApplyPrecisionMask(ComparisonCode(other.get()), precision);
    return a < b ? vscLessThan : a == b ? vscEqual : vscGreaterThan;
}

TverQuality IfThen(bool condition, TverQuality a, TverQuality b) { return condition ? a : b; }

namespace {
// N comes from the table itself, so the bound follows when names are added. The names must stand
// in the order of their enumeration.
template <std::size_t N>
std::string EnumText(const char* const (&names)[N], unsigned ord, const char* type) {
    if (ord < N) return names[ord];
    return std::string("[invalid ") + type + " enumerated value; ord=" + std::to_string(ord) + "]";
}
} // namespace

std::string VerQualityToStr(TverQuality value) {
    static const char* const names[] = {"vqExperimental", "vqAlpha", "vqBeta", "vqReleaseCandidate", "vqStable",
                                        "vqInvalid"};
    return EnumText(names, value, "TverQuality");
}

std::string VerPrecisionToStr(TverPrecision value) {
    static const char* const names[] = {"vpMajorNumber", "vpMinorNumber", "vpReleaseNumber", "vpQuality",
                                        "vpPatchNumber"};
    return EnumText(names, value, "TverPrecision");
}

std::string VerSortComparisonToStr(TverSortComparison value) {
    static const char* const names[] = {"vscLessThan", "vscEqual", "vscGreaterThan"};
    return EnumText(names, value, "TverSortComparison");
}

} // namespace tcVersion
} // namespace BaseRuntime
