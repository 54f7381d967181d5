/*
 * Tests the signal helpers of tcMath on short series whose results can be worked out by hand:
 * primes, greatest common divisor, means and weighted deviation, diffusion smoothing, sampled
 * derivatives and a noise ratio. The prime table is checked without a second table, by a primality
 * test written here. Much of the rest fixes what happens at the edges: empty or very short series,
 * reversed ranges, zero or negative weights.
 */
#include "foundation/util/numerics/tcMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace TcMathSignalTests {

using namespace BaseRuntime;
namespace S = BaseRuntime::tcMath;

namespace {
std::vector<double> Vec(const TtcDoubleArray& a) { return {a.begin(), a.end()}; }

// Deterministic Miller-Rabin for 64-bit numbers (these bases decide every n below 3.3e24).
bool IsPrime(std::uint64_t n) {
    if (n < 2) return false;
    // Trial division settles small and even numbers first. The test below relies on it: with n =
    // 37 the base 37 would be 0 modulo n, and a prime would be called composite.
    for (std::uint64_t p : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37})
        if (n % p == 0) return n == p;
    // The product of two 63-bit values needs up to 126 bits, so it is formed in 128 bits before
    // the remainder is taken.
    auto mulmod = [n](std::uint64_t a, std::uint64_t b) {
        return static_cast<std::uint64_t>(static_cast<unsigned __int128>(a) * b % n);
    };
    auto powmod = [&](std::uint64_t a, std::uint64_t e) {
        std::uint64_t r = 1;
        for (; e; e >>= 1, a = mulmod(a, a))
            if (e & 1) r = mulmod(r, a);
        return r;
    };
    // Splits n - 1 into d * 2^s with d odd; for n = 41 that is 5 * 2^3.
    std::uint64_t d = n - 1;
    int s = 0;
    for (; d % 2 == 0; d /= 2) ++s;
    for (std::uint64_t a : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}) {
        std::uint64_t x = powmod(a, d);
        if (x == 1 || x == n - 1) continue;
        bool composite = true;
        // Squares up to s - 1 times in search of n - 1. A base that never reaches it proves n
        // composite.
        for (int r = 1; r < s && composite; ++r) {
            x = mulmod(x, x);
            if (x == n - 1) composite = false;
        }
        if (composite) return false;
    }
    return true;
}
} // namespace

TEST(tcMathSignal, LargestPrimesBelowPowersOfTwo) {
    ASSERT_EQ(S::LARGEST_PRIMES_N_BITS.size(), 62u);
    for (int n = 2; n <= 63; ++n) {
        // The first entry belongs to 2 bits, hence the offset: n = 2 reads entry 0 and n = 63
        // entry 61.
        const auto p = static_cast<std::uint64_t>(S::LARGEST_PRIMES_N_BITS[n - 2]);
        const std::uint64_t limit = std::uint64_t(1) << n;
        ASSERT_LT(p, limit) << n;
        EXPECT_TRUE(IsPrime(p)) << n;
        // Testing the whole gap up to the power of two proves the entry is the largest prime. The
        // gaps are short: 24 numbers for n = 63.
        for (std::uint64_t q = p + 1; q < limit; ++q) EXPECT_FALSE(IsPrime(q)) << n << ": " << q;
    }
    EXPECT_EQ(S::LARGEST_PRIMES_N_BITS[61], 9223372036854775783LL); // 2^63 - 25
}

TEST(tcMathSignal, GreatestCommonDivisor) {
    struct Case {
        int a, b, gcd;
    };
    // The arguments are not interchangeable when one is 0: (0, 7) gives 7 but (7, 0) gives 0. The
    // lowest int is written as a difference because 2147483648 does not fit an int.
    for (Case c : {Case{12, 18, 6}, Case{-12, 18, 6}, Case{12, -18, 6}, Case{0, 7, 7}, Case{7, 0, 0}, Case{0, 0, 0},
                   Case{17, 5, 1}, Case{-2147483647 - 1, 6, 2}})
        EXPECT_EQ(S::GCD(c.a, c.b), c.gcd) << c.a << " " << c.b;
}

TEST(tcMathSignal, MeansAndWeightedDeviation) {
    const double a[] = {1, 2, 3, 4, 10};
    EXPECT_EQ(S::MeanIndexed(a, 0, 4), 4);
    EXPECT_EQ(S::MeanIndexed(a, 1, 2), 2.5);
    // A reversed range gives 0 even when both indices lie outside the data, as with 9 and 8;
    // bounds are enforced for ranges in the right order.
    EXPECT_EQ(S::MeanIndexed(a, 3, 2), 0);
    EXPECT_EQ(S::MeanIndexed(a, 9, 8), 0);
    EXPECT_THROW(S::MeanIndexed(a, 5, 5), Rtl::ERangeError);
    EXPECT_THROW(S::MeanIndexed(a, -1, 2), Rtl::ERangeError);
    EXPECT_THROW(S::MeanIndexed(a, 2, 5), Rtl::ERangeError);

    double mean = -1, sd = -1;
    const double v[] = {2, 4, 4, 4, 5, 5, 7, 9}, ones[] = {1, 1, 1, 1, 1, 1, 1, 1}, zeros[8] = {};
    EXPECT_FALSE(S::PairedMeanSD(v, zeros, mean, sd));
    EXPECT_EQ(mean, -1);
    EXPECT_EQ(sd, -1);
    EXPECT_FALSE(S::PairedMeanSD(v, std::span<const double>(ones, 7), mean, sd));
    ASSERT_TRUE(S::PairedMeanSD(v, ones, mean, sd));
    EXPECT_EQ(mean, 5);
    EXPECT_EQ(sd, 2); // the population standard deviation
    const double w[] = {3, 1}, x[] = {0, 4};
    ASSERT_TRUE(S::PairedMeanSD(x, w, mean, sd));
    // The mean is (3*0 + 1*4) / 4 = 1 and the variance (3*1 + 1*9) / 4 = 3.
    EXPECT_EQ(mean, 1);
    EXPECT_DOUBLE_EQ(sd, std::sqrt(3.0));
    const double neg[] = {1, -2}, y[] = {0, 3};
    // The weights sum to -1, so the mean is -6 / -1 = 6 and the variance (36 - 18) / -1 = -18.
    // Unlike with zero weights, both outputs are written although the result is false.
    EXPECT_FALSE(S::PairedMeanSD(y, neg, mean, sd)); // the variance comes out negative
    EXPECT_EQ(mean, 6);
    EXPECT_LT(sd, 0);
}

TEST(tcMathSignal, DiffusionFilter) {
    const double spike[] = {0, 0, 1, 0, 0};
    // Each inner sample moves by 0.25 times its second difference: the peak becomes 1 + 0.25 * (0
    // - 2 + 0) = 0.5 and its neighbours 0.25. The end samples stay fixed.
    EXPECT_EQ(Vec(S::DifusionFilter(spike, 1, 0.25)), (std::vector<double>{0, 0.25, 0.5, 0.25, 0}));
    EXPECT_EQ(Vec(S::DifusionFilter(spike, 0, 0.25)), (std::vector<double>{0, 0, 1, 0, 0}));
    EXPECT_EQ(Vec(S::DifusionFilter(spike, -3, 0.25)), (std::vector<double>{0, 0, 1, 0, 0}));
    auto two = S::DifusionFilter(std::vector<double>{5, 9}, 10, 0.25);
    EXPECT_EQ(Vec(two), (std::vector<double>{5, 9}));
    // Many passes relax towards the straight line between the fixed ends.
    auto line = S::DifusionFilter(std::vector<double>{0, 7, -3, 2, 4}, 2000, 0.25);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(line[i], i, 1e-9);
    EXPECT_EQ(S::DifusionFilter(std::span<const double>(), 3, 0.1).Length(), 0);
}

TEST(tcMathSignal, SampledDerivatives) {
    const double sq[] = {0, 1, 4, 9, 16};
    // Inner values are half the distance between the two neighbours, such as (4 - 0) / 2 = 2; the
    // ends repeat the nearest inner value.
    EXPECT_EQ(Vec(S::SampledFirstDerivative(sq)), (std::vector<double>{2, 2, 4, 6, 6}));
    EXPECT_EQ(Vec(S::SampledSecondDerivative(sq)), (std::vector<double>{2, 2, 2, 2, 2}));
    EXPECT_EQ(Vec(S::SampledFirstDerivative(std::vector<double>{3, 8})), (std::vector<double>{0, 0}));
    EXPECT_EQ(Vec(S::SampledSecondDerivative(std::vector<double>{3})), (std::vector<double>{0}));
    EXPECT_EQ(S::SampledFirstDerivative(std::span<const double>()).Length(), 0);
    EXPECT_EQ(Vec(S::SampledFirstDerivative(std::vector<double>{1, 2, 4})), (std::vector<double>{1.5, 1.5, 1.5}));
}

TEST(tcMathSignal, SignalToNoiseRatio) {
    EXPECT_EQ(S::SampledSNRatio(std::vector<double>{1, 2, 3}), 1);
    EXPECT_EQ(S::SampledSNRatio(std::vector<double>{0, 1, 0}), 1.7e308);
    EXPECT_EQ(S::SampledSNRatio(std::vector<double>{5}), 1.7e308);
    // The absolute steps add up to 2 + 1 + 2 = 5 and the net change is 3. A series that ends where
    // it began has no net change and gives 1.7e308.
    EXPECT_EQ(S::SampledSNRatio(std::vector<double>{0, 2, 1, 3}), 5.0 / 3);
    EXPECT_EQ(S::SampledSNRatio(std::vector<double>{3, 2, 1, 0}), 1);
    EXPECT_THROW(S::SampledSNRatio(std::span<const double>()), Rtl::ERangeError);
    // Anything a noisy series may hold is measured without raising.
    EXPECT_TRUE(std::isnan(S::SampledSNRatio(std::vector<double>{0, std::nan(""), 1})));
}

} // namespace TcMathSignalTests
