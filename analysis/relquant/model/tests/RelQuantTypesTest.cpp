// The relative-quantification vocabulary: the conversions between quantification sample types, data types and
// roles, the texts of the combined column, and the identifier maps the package registers while it is loaded.

#include "analysis/relquant/model/intRelQuantAnalysis.h"

#include <gtest/gtest.h>

namespace RelQuantTests {

using namespace RelQuantModel;
using namespace QuantModel;

// Goes through the four sample types for each of the three data types, twelve pairs in all.
// Without a data type the role is rtInvalid whatever the sample type is.
TEST(RelQuantTypes, RolesFollowTheTableNotTheOrdinals) {
    struct TCase {
        TQuantSampleType Sample;
        TRelQuantDataType Data;
        TRQSampleType Role;
    };
    for (const TCase& c : {TCase{qsUnknown, dtTarget, rtTargetUnknown}, TCase{qsPosCalibrator, dtTarget, rtTargetCalibrator},
                           TCase{qsNegative, dtTarget, rtTargetNegative}, TCase{qsStandard, dtTarget, rtTargetStandard},
                           TCase{qsUnknown, dtReference, rtReferenceUnknown},
                           TCase{qsPosCalibrator, dtReference, rtReferenceCalibrator},
                           TCase{qsNegative, dtReference, rtReferenceNegative},
                           TCase{qsStandard, dtReference, rtReferenceStandard}, TCase{qsUnknown, dtNone, rtInvalid},
                           TCase{qsPosCalibrator, dtNone, rtInvalid}, TCase{qsNegative, dtNone, rtInvalid},
                           TCase{qsStandard, dtNone, rtInvalid}})
        EXPECT_EQ(RQSampleTypeOf(c.Sample, c.Data), c.Role) << int(c.Sample) << " " << int(c.Data);
    // Standard before negative in the roles, negative before standard in the combined type.
    EXPECT_EQ(int(rtTargetStandard), 2);
    EXPECT_EQ(int(rtTargetNegative), 3);
    EXPECT_EQ(int(sttTargetNegative), 2);
    EXPECT_EQ(int(sttTargetStandard), 3);
    // The value 4 lies past the known sample types and must give rtInvalid instead of a
    // neighbouring role.
    EXPECT_EQ(RQSampleTypeOf(static_cast<TQuantSampleType>(4), dtTarget), rtInvalid);
}

TEST(RelQuantTypes, DataTypeOfARoleOrdinal) {
    // Runs past both ends to catch errors at the borders: 3 is still a target, 4 the first
    // reference, 7 the last one, and -1 and everything from 8 on have no data type.
    for (int i = -1; i <= 12; ++i)
        EXPECT_EQ(DataTypeOfRole(i), i >= 0 && i <= 3 ? dtTarget : (i >= 4 && i <= 7 ? dtReference : dtNone)) << i;
    EXPECT_EQ(DataTypeOfRole(rtReferenceNegative), dtReference);
    EXPECT_EQ(DataTypeOfRole(rtInvalid), dtNone);
}

TEST(RelQuantTypes, CombinedTypeAndItsDescriptions) {
    EXPECT_EQ(SampleTargetTypeOf(dtNone, qsStandard), sttNoneStandard);
    // The combined types come in groups of four: target from 0, reference from 4, unassigned from
    // 8. An unassigned standard is therefore 8 + 3 = 11, and 5 = 4 + 1 is the reference
    // calibrator.
    EXPECT_EQ(int(sttNoneStandard), 11);
    EXPECT_EQ(SampleTargetTypeOf(dtReference, qsStandard), sttReferenceStandard);
    EXPECT_EQ(SampleTargetTypeDescription(sttNoneStandard), "Unassigned Std");
    EXPECT_EQ(SampleTargetTypeDescription(0), "Target Unknown");
    EXPECT_EQ(SampleTargetTypeDescription(5), "Ref PosCalibrator");
    EXPECT_EQ(SampleTargetTypeDescription(7), "Ref Standard");
    EXPECT_EQ(SampleTargetTypeDescription(9), "Unassigned PosCal");
    EXPECT_EQ(SampleTargetTypeDescription(10), "Unassigned Neg");
    // 12 and -1 lie just outside the range 0 to 11. Both give an empty text and no error.
    EXPECT_EQ(SampleTargetTypeDescription(12), "");
    EXPECT_EQ(SampleTargetTypeDescription(-1), "");
}

TEST(RelQuantTypes, CallTextsAndTheTwoTextsOfUnassigned) {
    // The texts are an array indexed directly by the call's ordinal, so the order of the
    // enumeration and that of the array must change together.
    EXPECT_STREQ(S_PCR_CALL_DESC[AnalysisModel::pdcNegative], "Negative");
    EXPECT_STREQ(S_PCR_CALL_DESC[AnalysisModel::pdcUncertain], "Indeterminate");
    EXPECT_STREQ(S_PCR_CALL_DESC[AnalysisModel::pdcPositive], "Positive");
    EXPECT_STREQ(S_PCR_CALL_DESC[AnalysisModel::pdcNotCalculated], "Not Calculated");
    // Messages say "Not Set" for dtNone, while the registered map below says "Unassigned". The two
    // texts are separate, and a change to one does not carry over to the other.
    EXPECT_EQ(DataTypeMessageText(dtNone), "Not Set");
    EXPECT_EQ(DataTypeMessageText(dtReference), "Reference");
    std::string text;
    Rtl::TIntToIdent toText = Rtl::FindIntToIdent(Rtl::TypeInfo<TRelQuantDataType>());
    // Must stop the test when no map is registered, because the result is called on the next line.
    ASSERT_TRUE(toText);
    ASSERT_TRUE(toText(dtNone, text));
    EXPECT_EQ(text, "Unassigned");
}

TEST(RelQuantTypes, TheRegisteredMapsConvertBothWays) {
    struct TCase {
        Rtl::PTypeInfo Type;
        std::int64_t Value;
        const char* Text;
    };
    for (const TCase& c : {TCase{Rtl::TypeInfo<TRelQuantDataType>(), 0, "Target"},
                           TCase{Rtl::TypeInfo<TRelQuantDataType>(), 1, "Reference"},
                           TCase{Rtl::TypeInfo<TRQSampleType>(), 2, "Target Standard"},
                           TCase{Rtl::TypeInfo<TRQSampleType>(), 3, "Target Negative"},
                           TCase{Rtl::TypeInfo<TRQSampleType>(), 7, "Reference Negative"},
                           TCase{Rtl::TypeInfo<TRQSampleType>(), 8, "Invalid"},
                           TCase{Rtl::TypeInfo<AnalysisModel::TPCRDetectorCall>(), 1, "Indeterminate"},
                           TCase{Rtl::TypeInfo<AnalysisModel::TPCRDetectorCall>(), 3, "Not Calculated"}}) {
        std::string text;
        // No case has the value -1, so a conversion that leaves the output untouched fails the
        // comparison below.
        std::int64_t value = -1;
        ASSERT_TRUE(Rtl::FindIntToIdent(c.Type)(c.Value, text)) << c.Text;
        EXPECT_EQ(text, c.Text);
        ASSERT_TRUE(Rtl::FindIdentToInt(c.Type)(c.Text, value)) << c.Text;
        EXPECT_EQ(value, c.Value);
    }
    // The service's second registration of the data-type texts goes again without taking the unit's along.
    RegisterDataTypeTexts();
    UnregisterDataTypeTexts();
    std::string text;
    ASSERT_TRUE(Rtl::FindIntToIdent(Rtl::TypeInfo<TRelQuantDataType>()));
    EXPECT_TRUE(Rtl::FindIntToIdent(Rtl::TypeInfo<TRelQuantDataType>())(2, text));
    EXPECT_EQ(text, "Unassigned");
}

} // namespace RelQuantTests
