#pragma once
// Version numbers major.minor.release with an optional quality (X experimental, a alpha, b beta, RCn release
// candidate) and an optional patch number ("1.2.3RC4-5"): parsed, printed, packed into a 64-bit number
// whose integer order is the version order, and compared down to a precision. Absent numbers are -1.

#include "platform/rtl/Interface.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

enum TverQuality : std::uint8_t { vqExperimental, vqAlpha, vqBeta, vqReleaseCandidate, vqStable, vqInvalid };
enum TverPrecision : std::uint8_t { vpMajorNumber, vpMinorNumber, vpReleaseNumber, vpQuality, vpPatchNumber };
enum TverSortComparison : std::uint8_t { vscLessThan, vscEqual, vscGreaterThan };

struct ItcVersion : Rtl::IInterface {
    TN_INTERFACE(ItcVersion, "{02BC49A0-D398-D511-8B45-00105A260E60}");
    // Packed: bits 63-35 major + 1, 34-27 minor + 1, 26-19 release + 1, 18-16 quality code, 15-8 release
    // candidate + 1, 7-0 patch + 1 (absent numbers 0); 0 for an invalid version. Numbers beyond their field
    // (minor, release, candidate and patch above 254, major above 268,435,454) are cut to the field's width.
    virtual std::int64_t GetAsInt64() = 0;
    // Empty for an invalid version.
    virtual std::string GetAsString() = 0;
    virtual bool GetIsValid() = 0;
    virtual std::int32_t GetMajorNumber() = 0;
    virtual std::int32_t GetMinorNumber() = 0;
    virtual std::int32_t GetPatchNumber() = 0;
    virtual TverQuality GetQuality() = 0;
    virtual std::int32_t GetReleaseCandidateNumber() = 0;
    virtual std::int32_t GetReleaseNumber() = 0;
    // Unpacks; a value without major number, or with a release but no minor number, leaves it reset.
    virtual void SetAsInt64(std::int64_t value) = 0;
    // Parses; malformed text resets and raises Rtl::EConvertError "TtcVersion.SetAsString: <reason>", a
    // number beyond 32 bits Rtl::ERangeError.
    virtual void SetAsString(const std::string& text) = 0;
    virtual void Clear() = 0;
};

class CotcVersion {
public:
    // A reset version, parsed from Text when it is not empty.
    static Rtl::Intf<ItcVersion> CreateInstance(const std::string& text = "");
};

namespace tcVersion {

// The packed value of the text down to the precision.
std::int64_t EncodeVersionStr(const std::string& text, TverPrecision precision);
// Compares the version with the text down to the precision (absent numbers count as 0).
TverSortComparison CompareVersions(ItcVersion* version, const std::string& text, TverPrecision precision);
TverQuality IfThen(bool condition, TverQuality a, TverQuality b);
std::string VerQualityToStr(TverQuality value);
std::string VerPrecisionToStr(TverPrecision value);
std::string VerSortComparisonToStr(TverSortComparison value);

} // namespace tcVersion
} // namespace BaseRuntime
