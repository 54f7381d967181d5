/*
 * Checks the Fourier module in layers: the transform itself, resampling to and from power-of-two
 * lengths, the cosine transform and the smoothing built on them. Small cases have results that can
 * be worked out by hand, and larger ones are compared with stored reference arrays. Other checks
 * rest on mathematical properties, such as an inverse undoing its forward transform or the sum of
 * squares being preserved. The length rules matter throughout, since the transform takes only
 * powers of two from 2 upwards.
 */
#include "foundation/util/numerics/tcFourier.h"

#include "RefData.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace BaseRuntime;
namespace F = BaseRuntime::tcFourier;

namespace {
std::vector<double> Vec(const TtcDoubleArray& a) { return {a.begin(), a.end()}; }

using TnTest::MessageOf;

// An orthonormal transform leaves this sum unchanged, which the cosine test uses as a check that
// needs no reference data.
double SumOfSquares(const TtcDoubleArray& a) {
    double s = 0;
    for (double v : a) s += v * v;
    return s;
}
} // namespace

TEST(tcFourier, SmallTransforms) {
    TtcDoubleArray re, im;
    // A single 1 at index 0 gives 1 everywhere, so the forward direction is not divided by the
    // length. The empty imaginary array stands for zeros.
    F::FFT(TtcDoubleArray{1, 0, 0, 0}, TtcDoubleArray(), re, im, false);
    EXPECT_EQ(Vec(re), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(Vec(im), (std::vector<double>{0, 0, 0, 0}));
    // exp(+2 pi i k / 4): 1, i, -1, -i.
    F::FFT(TtcDoubleArray{0, 1, 0, 0}, TtcDoubleArray{0, 0, 0, 0}, re, im, false);
    EXPECT_VECTOR_NEAR(re, (std::vector<double>{1, 0, -1, 0}), 1e-15, 1.0);
    EXPECT_VECTOR_NEAR(im, (std::vector<double>{0, 1, 0, -1}), 1e-15, 1.0);
    // Only an imaginary part.
    F::FFT(TtcDoubleArray(), TtcDoubleArray{1, 0}, re, im, false);
    EXPECT_EQ(Vec(re), (std::vector<double>{0, 0}));
    EXPECT_EQ(Vec(im), (std::vector<double>{1, 1}));
    // Two empty inputs give empty outputs and are not reported as a wrong length.
    F::FFT(TtcDoubleArray(), TtcDoubleArray(), re, im, true);
    EXPECT_TRUE(re.Empty() && im.Empty());
}

TEST(tcFourier, TransformErrors) {
    TtcDoubleArray re, im;
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { F::FFT(TtcDoubleArray{1, 2, 3}, TtcDoubleArray(), re, im, false); }),
              "Error in procedure Fourier:  NumSamples=3 is not a positive integer power of 2. (tcFourier)");
    // Although 1 is 2 to the power 0, it is refused: the exponent must be positive, so 2 is the
    // shortest length.
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { F::FFT(TtcDoubleArray{1}, TtcDoubleArray(), re, im, false); }),
              "Error in procedure Fourier:  NumSamples=1 is not a positive integer power of 2. (tcFourier)");
    // Both lengths are valid powers of two, which leaves their mismatch as the reason for the
    // error.
    EXPECT_THROW(F::FFT(TtcDoubleArray{1, 2}, TtcDoubleArray{1, 2, 3, 4}, re, im, false), Rtl::EAssertionFailed);
}

TEST(tcFourier, InverseUndoesForwardInPlace) {
    TtcDoubleArray re{1, -2, 3.5, 0, 7, 1, -1, 2}, im{0, 1, 0, 2, 0, -3, 0, 1};
    // The originals must be copied first because the calls below overwrite re and im. As the
    // forward transform does not scale, getting the same values back means the inverse divides by
    // the length, here 8.
    const std::vector<double> re0 = Vec(re), im0 = Vec(im);
    F::FFT(re, im, re, im, false); // outputs may be the inputs
    F::FFT(re, im, re, im, true);
    EXPECT_VECTOR_NEAR(re, re0, 1e-14, 1.0);
    EXPECT_VECTOR_NEAR(im, im0, 1e-14, 1.0);
}

TEST(tcFourier, AgreesWithReferenceValues) {
    RefData::TRefFile ref("fft.ref");
    TtcDoubleArray re, im;
    F::FFT(ref.Array("re"), ref.Array("im"), re, im, false);
    EXPECT_VECTOR_NEAR(re, ref.Vector("fwd_re"), 1e-13, 1.0);
    EXPECT_VECTOR_NEAR(im, ref.Vector("fwd_im"), 1e-13, 1.0);
    // The inverse is applied to the original input and not to the forward result, so an error in
    // one direction cannot cancel one in the other.
    F::FFT(ref.Array("re"), ref.Array("im"), re, im, true);
    EXPECT_VECTOR_NEAR(re, ref.Vector("inv_re"), 1e-13, 1.0);
    EXPECT_VECTOR_NEAR(im, ref.Vector("inv_im"), 1e-13, 1.0);
    F::FFT(ref.Array("r256"), TtcDoubleArray(), re, im, false);
    EXPECT_VECTOR_NEAR(re, ref.Vector("r256_fwd_re"), 1e-12, 1.0);
    EXPECT_VECTOR_NEAR(im, ref.Vector("r256_fwd_im"), 1e-12, 1.0);
}

TEST(tcFourier, Resampling) {
    // Three points are stretched linearly to the next power of two, 4, with the ends kept. The new
    // points lie 2/3 of an old step apart, so the second is 2/3 * 3 = 2.
    auto e = F::ExpandArray(TtcDoubleArray{0, 3, 6});
    EXPECT_VECTOR_NEAR(e, (std::vector<double>{0, 2, 4, 6}), 1e-15, 1.0);
    // Going back, the middle point falls at index 1.5, halfway between 2 and 4, which restores 3.
    EXPECT_VECTOR_NEAR(F::ContractArray(e, 3), (std::vector<double>{0, 3, 6}), 1e-15, 1.0);
    const TtcDoubleArray four{1, 5, 2, 8};
    auto copy = F::ExpandArray(four);
    EXPECT_EQ(Vec(copy), Vec(four));
    // Even when no expansion is needed the result has its own storage, so changing it cannot alter
    // the input.
    EXPECT_FALSE(copy.SharesWith(four));
    EXPECT_EQ(F::ExpandArray(TtcDoubleArray()).Length(), 0);
    EXPECT_EQ(F::ExpandArray(TtcDoubleArray{9}).Length(), 1);
    // To a power-of-two length the input comes back as it is (it was not expanded).
    EXPECT_EQ(Vec(F::ContractArray(four, 2)), Vec(four));
    EXPECT_EQ(F::ContractArray(four, 0).Length(), 0);
    // The source must have a power-of-two length, as ExpandArray would deliver; 3 and 0 are
    // refused.
    EXPECT_THROW(F::ContractArray(TtcDoubleArray{1, 2, 3}, 2), Rtl::EAssertionFailed);
    EXPECT_THROW(F::ContractArray(TtcDoubleArray(), 2), Rtl::EAssertionFailed);
    // 45 points expand to 64 and contract back to the same values.
    TtcDoubleArray a;
    a.SetLength(45);
    for (int i = 0; i < 45; ++i) a[i] = std::sin(i / 5.0) * i;
    auto x = F::ExpandArray(a);
    EXPECT_EQ(x.Length(), 64);
    // The new ends fall exactly on the old ones, 0 on 0 and 63 on 44, so exact comparison is
    // possible here.
    EXPECT_EQ(x[0], a[0]);
    EXPECT_EQ(x[63], a[44]);
    EXPECT_EQ(F::ContractArray(x, 45).Length(), 45);
}

TEST(tcFourier, CosineTransformIsOrthonormal) {
    RefData::TRefFile ref("fourier.ref");
    const TtcDoubleArray x = ref.Array("x64");
    auto c = F::CosineTransform(x);
    EXPECT_VECTOR_NEAR(c, ref.Vector("c64"), 1e-12, 1.0);
    EXPECT_NEAR(SumOfSquares(c), SumOfSquares(x), 1e-12 * SumOfSquares(x));
    EXPECT_VECTOR_NEAR(F::InverseCosineTransform(c), x, 1e-13, 1.0);
    // Coefficient 0 is the mean times the root of N.
    double mean = 0;
    for (double v : x) mean += v / 64;
    // The sum of N values is divided by the root of N: mean * 64 / 8 = mean * 8.
    EXPECT_NEAR(c[0], mean * 8, 1e-13);
}

TEST(tcFourier, Smoothing) {
    RefData::TRefFile ref("fourier.ref");
    const TtcDoubleArray a = ref.Array("a");
    EXPECT_VECTOR_NEAR(F::ExpandArray(a), ref.Vector("expanded"), 1e-14, 1.0);
    EXPECT_VECTOR_NEAR(F::FourierSmoothingNodes(a, 7), ref.Vector("nodes7"), 1e-10, 1.0);
    EXPECT_VECTOR_NEAR(F::FourierSmoothingThreshold(a, 0.05), ref.Vector("threshold05"), 1e-10, 1.0);

    // A power-of-two length passes unchanged with nothing dropped.
    const TtcDoubleArray x = ref.Array("x64");
    EXPECT_VECTOR_NEAR(F::FourierSmoothingThreshold(x, 0), x, 1e-12, 1.0);
    EXPECT_VECTOR_NEAR(F::FourierSmoothingNodes(x, 64), x, 1e-12, 1.0);
    // Asking for more nodes than the 64 there are keeps them all and is not an error.
    EXPECT_VECTOR_NEAR(F::FourierSmoothingNodes(x, 1000), x, 1e-12, 1.0);
    // One node: the constant mean.
    double mean = 0;
    for (double v : x) mean += v / 64;
    // Keeping one node leaves only coefficient 0, whose inverse is the same value, the mean, at
    // every point.
    auto flat = F::FourierSmoothingNodes(x, 1);
    for (double v : flat) EXPECT_NEAR(v, mean, 1e-13);
    // A huge threshold drops everything.
    for (double v : F::FourierSmoothingThreshold(x, 1e10)) EXPECT_EQ(v, 0);

    // Empty input and a negative node count raise ERangeError, unlike the assertion that reports a
    // wrong transform length.
    EXPECT_THROW(F::FourierSmoothingNodes(TtcDoubleArray(), 7), Rtl::ERangeError);
    EXPECT_THROW(F::FourierSmoothingThreshold(TtcDoubleArray(), 0.1), Rtl::ERangeError);
    EXPECT_THROW(F::FourierSmoothingNodes(x, -1), Rtl::ERangeError);
    // One point counts as a power of two for the expansion and stays one point, so it is the
    // transform that refuses it.
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([] { F::FourierSmoothingNodes(TtcDoubleArray{4}, 7); }),
              "Error in procedure Fourier:  NumSamples=1 is not a positive integer power of 2. (tcFourier)");
}
