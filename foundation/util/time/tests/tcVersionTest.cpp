#include "foundation/util/time/tcVersion.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace BaseRuntime;

namespace {

struct Fields {
    int major, minor, release;
    TverQuality quality;
    int candidate, patch;
};

void ExpectFields(ItcVersion* v, const Fields& f) {
    EXPECT_EQ(v->GetMajorNumber(), f.major);
    EXPECT_EQ(v->GetMinorNumber(), f.minor);
    EXPECT_EQ(v->GetReleaseNumber(), f.release);
    EXPECT_EQ(v->GetQuality(), f.quality);
    EXPECT_EQ(v->GetReleaseCandidateNumber(), f.candidate);
    EXPECT_EQ(v->GetPatchNumber(), f.patch);
}

std::string ParseError(const std::string& text) {
    auto v = CotcVersion::CreateInstance();
    try {
        v->SetAsString(text);
    } catch (const Rtl::EConvertError& e) {
        EXPECT_FALSE(v->GetIsValid());
        ExpectFields(v.get(), {-1, -1, -1, vqInvalid, -1, -1});
        return e.Message();
    }
    return "";
}

} // namespace

TEST(tcVersion, ParsingAndPrintingBack) {
    struct Case {
        const char* text;
        Fields fields;
        const char* printed;
    };
    const Case cases[] = {
        {"1.2.3RC4-5", {1, 2, 3, vqReleaseCandidate, 4, 5}, "1.2.3RC4-5"},
        {"1.2RC3", {1, 2, -1, vqReleaseCandidate, 3, -1}, "1.2RC3"},
        {"1-5", {1, -1, -1, vqStable, -1, 5}, "1-5"},
        {"1", {1, -1, -1, vqStable, -1, -1}, "1"},
        {"1.2", {1, 2, -1, vqStable, -1, -1}, "1.2"},
        {"1.2.0", {1, 2, 0, vqStable, -1, -1}, "1.2.0"},
        {"10.20.30", {10, 20, 30, vqStable, -1, -1}, "10.20.30"},
        {"1.2.3a", {1, 2, 3, vqAlpha, -1, -1}, "1.2.3a"},
        {"1.2.3B", {1, 2, 3, vqBeta, -1, -1}, "1.2.3b"},
        {"1.2.3x", {1, 2, 3, vqExperimental, -1, -1}, "1.2.3X"},
        {"2.0b-7", {2, 0, -1, vqBeta, -1, 7}, "2.0b-7"},
        {" 1.2.3rc2 ", {1, 2, 3, vqReleaseCandidate, 2, -1}, "1.2.3RC2"},
        {"1.X.3", {1, 3, -1, vqStable, -1, -1}, "1.3"}, // other characters are dropped
        {"2147483647", {2147483647, -1, -1, vqStable, -1, -1}, "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = CotcVersion::CreateInstance(c.text);
        EXPECT_TRUE(v->GetIsValid());
        ExpectFields(v.get(), c.fields);
        EXPECT_EQ(v->GetAsString(), c.printed);
        // The printed text parses back to the same version.
        auto again = CotcVersion::CreateInstance(v->GetAsString());
        EXPECT_EQ(again->GetAsInt64(), v->GetAsInt64());
    }
    auto empty = CotcVersion::CreateInstance("");
    EXPECT_FALSE(empty->GetIsValid());
    EXPECT_EQ(empty->GetAsString(), "");
    EXPECT_EQ(empty->GetAsInt64(), 0);
}

TEST(tcVersion, MalformedTextsNameTheirReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"", "Empty string?"},
        {"   ", "Empty string?"},
        {"1.2.3B4", "Expected only one item, but found 7"},
        {"1.2.3.4", "Expected only one item, but found 7"},
        {"1.2.3ARC2", "Expected only one item, but found 7"},
        {"1.", "Malformed string."},
        {"1.2.3RCA", "Malformed string."},
        {"1.2.3RC", "Malformed string."},
        {"V1.2", "Malformed string."},
        {"1.2.3-", "Malformed string."},
        {"1.2.3RC2B", "Cannot mix qualities; found both vqBeta and vqReleaseCandidate"},
        {"X", "Invalid major number."},
        {"1-99999999999999999999", "Invalid patch number"},
        {"99999999999999999999", "Invalid major number."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseError(c.text), std::string("TtcVersion.SetAsString: ") + c.reason) << c.text;

    auto v = CotcVersion::CreateInstance("1.2.3");
    EXPECT_THROW(v->SetAsString("99999999999"), Rtl::ERangeError) << "a number beyond 32 bits";
    EXPECT_FALSE(v->GetIsValid()) << "and the version is reset";
    EXPECT_THROW(CotcVersion::CreateInstance("1.2147483648"), Rtl::ERangeError);
    EXPECT_THROW(CotcVersion::CreateInstance("1.2.3B4"), Rtl::EConvertError);
}

TEST(tcVersion, PackingAndUnpacking) {
    auto v = CotcVersion::CreateInstance("1.2.3RC4-5");
    const std::uint64_t expected = (2ull << 35) | (3ull << 27) | (4ull << 19) | (4ull << 16) | (5ull << 8) | 6ull;
    EXPECT_EQ(static_cast<std::uint64_t>(v->GetAsInt64()), expected);
    EXPECT_NE(CotcVersion::CreateInstance("1.2")->GetAsInt64(), CotcVersion::CreateInstance("1.2.0")->GetAsInt64());

    for (const char* text : {"1.2.3RC4-5", "1.2RC3", "1-5", "7", "1.2.3a", "1.2.3X-200", "268435454.254.254b-254"}) {
        SCOPED_TRACE(text);
        auto a = CotcVersion::CreateInstance(text);
        auto b = CotcVersion::CreateInstance();
        b->SetAsInt64(a->GetAsInt64());
        EXPECT_TRUE(b->GetIsValid());
        EXPECT_EQ(b->GetAsString(), a->GetAsString());
        EXPECT_GT(a->GetAsInt64(), 0) << "the packed value stays positive within the field limits";
    }

    struct Unpack {
        std::uint64_t value;
        bool valid;
        TverQuality quality;
    };
    const Unpack unpacks[] = {
        {0, false, vqInvalid},
        {(3ull << 27) | (5ull << 16), false, vqInvalid},                // no major number
        {(2ull << 35) | (4ull << 19) | (5ull << 16), false, vqInvalid}, // a release without a minor number
        {(2ull << 35) | (0ull << 16), true, vqInvalid},                 // quality codes outside the table
        {(2ull << 35) | (6ull << 16), true, vqInvalid},
        {(2ull << 35) | (7ull << 16), true, vqInvalid},
        {(2ull << 35) | (1ull << 16), true, vqExperimental},
        {(1ull << 63) | (2ull << 35) | (5ull << 16), true, vqStable}, // bit 63 is not part of the major number
    };
    for (const Unpack& u : unpacks) {
        auto x = CotcVersion::CreateInstance("9.9");
        x->SetAsInt64(static_cast<std::int64_t>(u.value));
        EXPECT_EQ(x->GetIsValid(), u.valid) << std::hex << u.value;
        EXPECT_EQ(x->GetQuality(), u.quality) << std::hex << u.value;
        if (u.valid) {
            EXPECT_EQ(x->GetMajorNumber(), 1);
        }
    }
    v->Clear();
    EXPECT_FALSE(v->GetIsValid());
    EXPECT_EQ(v->GetMajorNumber(), -1);
}

TEST(tcVersion, ComparisonsDownToAPrecision) {
    struct Case {
        const char* a;
        const char* b;
        TverPrecision precision;
        TverSortComparison result;
    };
    const Case cases[] = {
        {"1.2.3X", "1.2.3a", vpQuality, vscLessThan},       {"1.2.3a", "1.2.3b", vpQuality, vscLessThan},
        {"1.2.3b", "1.2.3RC1", vpQuality, vscLessThan},     {"1.2.3RC1", "1.2.3RC2", vpQuality, vscLessThan},
        {"1.2.3RC2", "1.2.3", vpQuality, vscLessThan},      {"1.2.3", "1.2.3X", vpPatchNumber, vscGreaterThan},
        {"1.2.3X", "1.2.3", vpReleaseNumber, vscEqual},     {"1.2.3RC2", "1.2.3b", vpReleaseNumber, vscEqual},
        {"1.2", "1.2.0", vpPatchNumber, vscEqual},          {"1.10", "1.9", vpMinorNumber, vscGreaterThan},
        {"2.0", "1.99", vpMajorNumber, vscGreaterThan},     {"1.99", "1.2", vpMajorNumber, vscEqual},
        {"1.2.3-1", "1.2.3-2", vpPatchNumber, vscLessThan}, {"1.2.3-1", "1.2.3-2", vpQuality, vscEqual},
        {"", "0.0", vpPatchNumber, vscLessThan},            {"", "", vpPatchNumber, vscEqual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b + " " + tcVersion::VerPrecisionToStr(c.precision));
        auto a = CotcVersion::CreateInstance(c.a);
        EXPECT_EQ(tcVersion::CompareVersions(a.get(), c.b, c.precision), c.result);
    }
    EXPECT_EQ(tcVersion::CompareVersions(nullptr, "1", vpMajorNumber), vscLessThan);
    auto one = CotcVersion::CreateInstance("1");
    EXPECT_THROW(tcVersion::CompareVersions(one.get(), "1.2.3B4", vpMajorNumber), Rtl::EConvertError);

    // The packed value orders like the versions.
    const char* const order[] = {"1.2.3X", "1.2.3a", "1.2.3b", "1.2.3RC1", "1.2.3RC2", "1.2.3", "1.2.3-1", "1.2.4X"};
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(tcVersion::EncodeVersionStr(order[i - 1], vpPatchNumber),
                  tcVersion::EncodeVersionStr(order[i], vpPatchNumber))
            << order[i - 1] << " < " << order[i];
    EXPECT_EQ(tcVersion::EncodeVersionStr("2.0", vpMajorNumber), tcVersion::EncodeVersionStr("2.5.1RC3-2", vpMajorNumber));
    EXPECT_NE(tcVersion::EncodeVersionStr("2.0", vpMinorNumber), tcVersion::EncodeVersionStr("2.5.1RC3-2", vpMinorNumber));
    EXPECT_EQ(tcVersion::EncodeVersionStr("1.2.3RC3-2", vpQuality), tcVersion::EncodeVersionStr("1.2.3RC3-9", vpQuality));
    EXPECT_EQ(tcVersion::EncodeVersionStr("", vpPatchNumber), 0);

    const std::int64_t packed = CotcVersion::CreateInstance("1.2")->GetAsInt64();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(packed));
    try {
        tcVersion::EncodeVersionStr("1.2", static_cast<TverPrecision>(7));
        ADD_FAILURE();
    } catch (const Rtl::ERangeError& e) {
        EXPECT_EQ(e.Message(), std::string("Unexpected precision encountered in second parameter of "
                                           "ApplyPrecisionMask(") +
                                   hex + ", [invalid TverPrecision enumerated value; ord=7])");
    }
}

TEST(tcVersion, EnumerationTexts) {
    EXPECT_EQ(tcVersion::VerQualityToStr(vqReleaseCandidate), "vqReleaseCandidate");
    EXPECT_EQ(tcVersion::VerQualityToStr(vqInvalid), "vqInvalid");
    EXPECT_EQ(tcVersion::VerQualityToStr(static_cast<TverQuality>(6)), "[invalid TverQuality enumerated value; ord=6]");
    EXPECT_EQ(tcVersion::VerPrecisionToStr(vpPatchNumber), "vpPatchNumber");
    EXPECT_EQ(tcVersion::VerSortComparisonToStr(vscGreaterThan), "vscGreaterThan");
    EXPECT_EQ(tcVersion::VerSortComparisonToStr(static_cast<TverSortComparison>(3)),
              "[invalid TverSortComparison enumerated value; ord=3]");
    EXPECT_EQ(tcVersion::IfThen(true, vqAlpha, vqBeta), vqAlpha);
    EXPECT_EQ(tcVersion::IfThen(false, vqAlpha, vqBeta), vqBeta);
}
