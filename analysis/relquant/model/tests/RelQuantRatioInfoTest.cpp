// The ratio statistics of a result: one target's sample standard deviation, the means and the pooled error of
// several targets, the second mean ratio of a target (7180), and the placeholders of the base class.

#include "analysis/relquant/model/impRelQuantRatioInfo.h"
#include "foundation/testsupport/ErrorNo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace RelQuantTests {

using TnTest::ErrorNoOf;
using namespace BaseRuntime;

using namespace RelQuantModel;
using Rtl::Intf;

namespace {
// The object is handed over as its mean-ratio interface, and the tests ask it for
// IBaseConcRatioInfo when they need the error. The returned pointer holds the reference.
Intf<IMeanConcRatioInfo> NewMean() {
    return Intf<IMeanConcRatioInfo>(static_cast<IMeanConcRatioInfo*>(Rtl::New<TMeanConcRatioInfo>()));
}
} // namespace

// The divisor is the count less one, so a single ratio has no deviation: the flag stays false and
// the error reads 0.
TEST(RelQuantRatioInfo, OneTargetsErrorIsTheSampleStandardDeviation) {
    Intf<IConcRatioInfo> info(static_cast<IConcRatioInfo*>(Rtl::New<TConcRatioInfo>()));
    Intf<IBaseConcRatioInfo> base = Rtl::Supports<IBaseConcRatioInfo>(info);
    ASSERT_TRUE(base);
    info->AddTargetRatio(1.0);
    EXPECT_FALSE(base->GetHasError());
    EXPECT_DOUBLE_EQ(base->GetError(), 0);
    info->AddTargetRatio(3.0);
    EXPECT_TRUE(base->GetHasError());
    // Ratios 1 and 3 have the mean 2 and squared deviations 1 + 1 = 2. Divided by 2 - 1 that gives
    // sqrt(2); dividing by the count would give 1.
    EXPECT_NEAR(base->GetError(), std::sqrt(2.0), 1e-12);
    base->Clear();
    EXPECT_EQ(info->GetRatios()->GetCount(), 0);
    EXPECT_FALSE(base->GetHasError());
}

// 1 and 100 lie far apart so that the two means cannot be confused: the arithmetic one is 101 / 2
// = 50.5, the geometric one sqrt(1 * 100) = 10.
TEST(RelQuantRatioInfo, MeansOverTheTargetsMeanRatios) {
    Intf<IMeanConcRatioInfo> info = NewMean();
    info->AddTargetMeanRatio("A", 1);
    info->AddTargetMeanRatio("B", 100);
    info->Calculate();
    EXPECT_NEAR(info->GetMeanRatio(), 50.5, 1e-12);
    EXPECT_NEAR(info->GetGeoMeanRatio(), 10, 1e-12);
    // Mean ratios without any ratio of their own: no error.
    EXPECT_FALSE(Rtl::Supports<IBaseConcRatioInfo>(info)->GetHasError());
    EXPECT_DOUBLE_EQ(Rtl::Supports<IBaseConcRatioInfo>(info)->GetError(), 0);
}

TEST(RelQuantRatioInfo, PooledErrorFromEveryRatiosDeviationFromItsOwnTarget) {
    Intf<IMeanConcRatioInfo> info = NewMean();
    info->AddTargetRatio("A", 1);
    info->AddTargetRatio("A", 3);
    info->AddTargetMeanRatio("A", 2);
    // For B the mean ratio comes before its ratio, for A after. The outcome must not depend on
    // that order.
    info->AddTargetMeanRatio("B", 4);
    info->AddTargetRatio("B", 4);
    // A target with a mean ratio and no ratio counts in the means, not in the error.
    info->AddTargetMeanRatio("C", 8);
    info->Calculate();
    Intf<IBaseConcRatioInfo> base = Rtl::Supports<IBaseConcRatioInfo>(info);
    // 2 * 4 * 8 = 64 has the cube root 4, so C does count here, just as it does in the arithmetic
    // mean 14 / 3.
    const double geo = std::pow(2.0 * 4.0 * 8.0, 1.0 / 3.0);
    EXPECT_NEAR(info->GetGeoMeanRatio(), geo, 1e-12);
    EXPECT_NEAR(info->GetMeanRatio(), 14.0 / 3.0, 1e-12);
    EXPECT_TRUE(base->GetHasError());
    // The factor 0.5 results from deviations relative to each target's mean ratio: A gives -1/2
    // and 1/2, B gives 0. The squares add up to 0.5, divided by 3 - 1 they make 0.25, and the root
    // is 0.5. With the geometric mean 4 the error is 2.
    EXPECT_NEAR(base->GetError(), geo * 0.5, 1e-12);
    EXPECT_EQ(info->GetTargetCount(), 3);
    // Targets keep the order in which they were first named, whether by a ratio or by a mean
    // ratio; an unknown name gives -1.
    EXPECT_EQ(info->IndexOfTarget("B"), 1);
    EXPECT_EQ(info->IndexOfTarget("D"), -1);
}

TEST(RelQuantRatioInfo, ThePartsExampleOfTwoTargets) {
    Intf<IMeanConcRatioInfo> info = NewMean();
    info->AddTargetMeanRatio("A", 2);
    info->AddTargetRatio("A", 1);
    info->AddTargetRatio("A", 3);
    info->AddTargetMeanRatio("B", 4);
    info->AddTargetRatio("B", 4);
    info->Calculate();
    EXPECT_NEAR(info->GetGeoMeanRatio(), std::sqrt(8.0), 1e-12);
    // The same three deviations as in the test before give the factor 0.5 again, and sqrt(8) * 0.5
    // = 1.41421356. The wider tolerance allows for the rounded literal.
    EXPECT_NEAR(Rtl::Supports<IBaseConcRatioInfo>(info)->GetError(), 1.41421356, 1e-6);
    // One deviation only: no error.
    Intf<IMeanConcRatioInfo> single = NewMean();
    // The ratio 1 does deviate from its mean ratio 2, but one deviation leaves nothing to divide
    // by after taking one off the count.
    single->AddTargetMeanRatio("A", 2);
    single->AddTargetRatio("A", 1);
    single->Calculate();
    EXPECT_FALSE(Rtl::Supports<IBaseConcRatioInfo>(single)->GetHasError());
    EXPECT_DOUBLE_EQ(Rtl::Supports<IBaseConcRatioInfo>(single)->GetError(), 0);
}

TEST(RelQuantRatioInfo, ASecondMeanRatioRaises7180AndTheFirstStays) {
    Intf<IMeanConcRatioInfo> info = NewMean();
    info->AddTargetMeanRatio("A", 2);
    info->AddTargetMeanRatio("B", 8);
    info->Calculate();
    // The mean (2 + 8) / 2 must stand before the refused call, or the later check that it survived
    // would prove nothing.
    ASSERT_NEAR(info->GetMeanRatio(), 5, 1e-12);
    try {
        info->AddTargetMeanRatio("A", 3);
        FAIL() << "no exception";
    } catch (const AnalysisModel::EBaseAnalysis& e) {
        EXPECT_EQ(e.ErrorNo(), 7180);
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
        EXPECT_EQ(std::string(e.Message()), "Target A already has a mean ratio.");
    }
    EXPECT_DOUBLE_EQ(info->GetTargetInfo(0)->GetMeanRatio(), 2);
    // A refused mean ratio leaves the derived values; an accepted one resets them until the next Calculate.
    EXPECT_NEAR(info->GetMeanRatio(), 5, 1e-12);
    // Within 0.001 of 0 counts as no mean ratio yet.
    info->AddTargetRatio("C", 1);
    // C is the third target named and therefore index 2. Setting the value on the target itself
    // goes round the check for an existing mean ratio.
    info->GetTargetInfo(2)->SetMeanRatio(0.0005);
    EXPECT_EQ(ErrorNoOf([&] { info->AddTargetMeanRatio("C", 1); }), 0);
    // The accepted mean ratio has put the earlier mean of 5 back to 0, so a caller has to run
    // Calculate again before reading either mean.
    EXPECT_DOUBLE_EQ(info->GetMeanRatio(), 0);
    EXPECT_DOUBLE_EQ(info->GetGeoMeanRatio(), 0);
}

// Clearing drops the single ratios but neither the targets nor their mean ratios. The means
// calculated before also stay readable: (2 + 8) / 2 = 5.
TEST(RelQuantRatioInfo, ClearEmptiesTheRatiosAndKeepsTheTargets) {
    Intf<IMeanConcRatioInfo> info = NewMean();
    info->AddTargetRatio("A", 1);
    info->AddTargetRatio("A", 3);
    info->AddTargetMeanRatio("A", 2);
    info->AddTargetMeanRatio("B", 8);
    info->Calculate();
    Rtl::Supports<IBaseConcRatioInfo>(info)->Clear();
    EXPECT_EQ(info->GetTargetCount(), 2);
    EXPECT_EQ(info->GetTargetInfo(0)->GetRatios()->GetCount(), 0);
    EXPECT_DOUBLE_EQ(info->GetTargetInfo(1)->GetMeanRatio(), 8);
    EXPECT_NEAR(info->GetMeanRatio(), 5, 1e-12);
}

// The base class can be created, and its error flag answers false. The two operations that a
// subclass has to supply raise an assertion naming the class and the method.
TEST(RelQuantRatioInfo, TheBaseClassPlaceholdersAssert) {
    Intf<IBaseConcRatioInfo> base(static_cast<IBaseConcRatioInfo*>(Rtl::New<TBaseConcRatioInfo>()));
    EXPECT_FALSE(base->GetHasError());
    try {
        base->Clear();
        FAIL() << "no exception";
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.Message()), "TBaseConcRatioInfo must override Clear (impRelQuant)");
    }
    try {
        base->GetError();
        FAIL() << "no exception";
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.Message()), "TBaseConcRatioInfo must override GetError (impRelQuant)");
    }
}

} // namespace RelQuantTests
