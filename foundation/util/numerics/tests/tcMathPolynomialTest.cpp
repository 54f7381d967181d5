/*
 * Exercises polynomial evaluation, differentiation and least-squares fitting, then the
 * Savitzky-Golay filter. A polynomial object carries its order and coefficients from call to call:
 * the order is set first, a fit fills the coefficients, and evaluation or differentiation works on
 * what is there. The filter likewise keeps its settings between runs and reports through GetDone
 * whether the last run took effect or merely copied the data. Expected values come from exact
 * polynomials worked out by hand and from the reference files polyfit.ref and sgolay.ref.
 */
#include "foundation/util/numerics/tcMath.h"

#include "RefData.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace BaseRuntime;

namespace {

using TnTest::MessageOf;

// Coefficients 1..Order+1: highest power first, as polyfit gives them.
std::vector<double> Coefficients(ImathPolynomial* p) {
    std::vector<double> c;
    for (int k = 1; k <= p->GetOrder() + 1; ++k) c.push_back(p->GetCoefficient(k));
    return c;
}

// The order must be set before the coefficients, since SetCoefficient raises for an index above
// Order + 1. Three values give order 2 and indices 1 to 3. The list must not be empty: that would
// ask for order -1, which SetOrder refuses.
Rtl::Intf<ImathPolynomial> Poly(std::vector<double> highestFirst) {
    auto p = ComathPolynomial::CreateInstance();
    p->SetOrder(static_cast<int>(highestFirst.size()) - 1);
    for (std::size_t k = 0; k < highestFirst.size(); ++k) p->SetCoefficient(static_cast<int>(k) + 1, highestFirst[k]);
    return p;
}

} // namespace

TEST(tcMathPolynomial, NewPolynomialIsZero) {
    auto p = ComathPolynomial::CreateInstance();
    EXPECT_EQ(p->GetOrder(), 0);
    EXPECT_EQ(p->Evaluate(12.5), 0);
    // Reading at index 0 or below gives 0, but reading above Order + 1 raises. Writing is
    // stricter: index 0 raises as well.
    EXPECT_EQ(p->GetCoefficient(0), 0);
    EXPECT_EQ(p->GetCoefficient(-3), 0);
    EXPECT_EQ(p->GetCoefficient(1), 0);
    EXPECT_THROW(p->GetCoefficient(2), Rtl::ERangeError);
    EXPECT_THROW(p->SetCoefficient(2, 1), Rtl::ERangeError);
    EXPECT_THROW(p->SetCoefficient(0, 1), Rtl::EAssertionFailed);
    EXPECT_THROW(p->SetOrder(-1), Rtl::EAssertionFailed);
}

TEST(tcMathPolynomial, EvaluateOrderAndAssign) {
    auto p = Poly({3, 2, 1}); // 3x^2 + 2x + 1
    EXPECT_EQ(p->Evaluate(2), 17);
    p->SetOrder(3); // kept coefficients, a new zero: now 3x^3 + 2x^2 + x
    EXPECT_EQ(Coefficients(p.get()), (std::vector<double>{3, 2, 1, 0}));
    EXPECT_EQ(p->Evaluate(2), 24 + 8 + 2);

    auto q = ComathPolynomial::CreateInstance();
    q->Assign(p.get());
    EXPECT_EQ(q->GetOrder(), 3);
    EXPECT_EQ(Coefficients(q.get()), Coefficients(p.get()));
    q->SetCoefficient(1, 9);
    EXPECT_EQ(p->GetCoefficient(1), 3); // a copy, not shared
    q->Assign(q.get());                 // assigning itself keeps it
    EXPECT_EQ(q->GetCoefficient(1), 9);
    q->Assign(nullptr);
    EXPECT_EQ(q->GetOrder(), 0);
    EXPECT_EQ(q->Evaluate(3), 0);
    q->Reset();
    EXPECT_EQ(q->GetOrder(), 0);
}

TEST(tcMathPolynomial, Derivatives) {
    auto p = Poly({3, 2, 1});
    // Derivative replaces the polynomial by its derivative: 3x^2 + 2x + 1 becomes 6x + 2, so the
    // next call differentiates that line and not the original.
    p->Derivative(1);
    EXPECT_EQ(p->GetOrder(), 1);
    EXPECT_EQ(p->Evaluate(0), 2);
    EXPECT_EQ(p->Evaluate(1), 8); // 6x + 2
    p->Derivative(2);             // past the constant: 0 with order 0
    EXPECT_EQ(p->GetOrder(), 0);
    EXPECT_EQ(p->Evaluate(5), 0);

    auto c = Poly({7});
    c->Derivative(1);
    EXPECT_EQ(c->GetOrder(), 0);
    EXPECT_EQ(c->Evaluate(1), 0);
    auto unchanged = Poly({1, 1});
    unchanged->Derivative(0);
    EXPECT_EQ(unchanged->Evaluate(2), 3);
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { unchanged->Derivative(-2); }),
              "TmathPolynomial.Derivative: \"-2th\" derivative is nonsense. (tcMath)");
}

TEST(tcMathPolynomial, FitErrors) {
    auto p = ComathPolynomial::CreateInstance();
    p->SetOrder(2);
    const std::vector<double> x{0, 1, 2, 3, 4}, y4{1, 2, 3, 4};
    // Empty input is an ordinary failure reported by false, whereas mismatched lengths and bad
    // indices raise.
    EXPECT_FALSE(p->BestFit(std::vector<double>{}, std::vector<double>{}));
    EXPECT_EQ(MessageOf<Rtl::EInvalidCast>([&] { p->BestFit(x, y4); }),
              "TmathPolynomial.BestFitXYRange: X and Y array sizes differ.X = 0..4 and Y = 0..3; all results are "
              "incorrect.");
    // Both indices are inclusive, so with five points the highest valid one is 4 and 5 is already
    // outside.
    EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] { p->BestFitXYRange(x, x, 1, 5); }),
              "TmathPolynomial.BestFitXYRange: Indices are not in the range [0..4].");
    EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] { p->BestFitXYRange(x, x, -1, 2); }),
              "TmathPolynomial.BestFitXYRange: Indices are not in the range [0..4].");
    // Both indices lie within 0..4 here, so it is their order that is refused.
    EXPECT_EQ(MessageOf<Rtl::ERangeError>([&] { p->BestFitXYRange(x, x, 3, 1); }),
              "TmathPolynomial.BestFitXYRange: LowIndex is higher than HighIndex. (3 vs. 1).");
    const bool valid[] = {true, false};
    EXPECT_EQ(MessageOf<Rtl::EAssertionFailed>([&] { p->BestFitValid(x, valid); }),
              "INTERNAL ERRORData and valid-point array sized differ.Data = 0..4Data = 0..1All results are "
              "incorrect. (tcMath)");
}

TEST(tcMathPolynomial, DegenerateFitsGiveFalseAndZeroCoefficients) {
    auto p = ComathPolynomial::CreateInstance();
    const std::vector<double> x{0.1, 0.7, 1.3, 2.9}, flat{4.2, 4.2, 4.2, 4.2}, same{0.1, 0.1, 0.1, 0.1};
    p->SetOrder(1);
    // A straight-line fit is refused when either y or x has no spread.
    EXPECT_FALSE(p->BestFit(x, flat));
    EXPECT_EQ(Coefficients(p.get()), (std::vector<double>{0, 0}));
    EXPECT_FALSE(p->BestFit(same, x)); // a vertical line
    EXPECT_EQ(Coefficients(p.get()), (std::vector<double>{0, 0}));
    // Order 2 through the same flat points works: only the constant remains.
    p->SetOrder(2);
    EXPECT_TRUE(p->BestFit(x, flat));
    EXPECT_NEAR(p->GetCoefficient(1), 0, 1e-13);
    EXPECT_NEAR(p->GetCoefficient(2), 0, 1e-13);
    EXPECT_NEAR(p->GetCoefficient(3), 4.2, 1e-13);
    // Fewer distinct abscissae than coefficients: rounding must not pass for a solution.
    const std::vector<double> two{0.1, 0.1, 0.3, 0.3, 0.3}, ys{1, 2, 3, 4, 5};
    // The fit before this one left 4.2 in the constant, so the zeros expected next show that a
    // failed fit clears old coefficients. The data has two distinct abscissae, 0.1 and 0.3, for
    // three unknowns.
    EXPECT_FALSE(p->BestFit(two, ys));
    EXPECT_EQ(Coefficients(p.get()), (std::vector<double>{0, 0, 0}));
    p->SetOrder(3);
    // Three points cannot determine the four coefficients of a cubic.
    EXPECT_FALSE(p->BestFit(std::vector<double>{1, 2, 3}, std::vector<double>{1, 5, 2}));
    EXPECT_EQ(Coefficients(p.get()), (std::vector<double>{0, 0, 0, 0}));
    // Order 0 is the mean; a single point is enough.
    p->SetOrder(0);
    // The inclusive range 1..3 picks 2, 3 and 6, whose mean is 11/3; the leading 1 is left out.
    EXPECT_TRUE(p->BestFitXYRange(x, std::vector<double>{1, 2, 3, 6}, 1, 3));
    EXPECT_DOUBLE_EQ(p->GetCoefficient(1), 11.0 / 3);
    EXPECT_TRUE(p->BestFitXYRange(x, flat, 2, 2));
    // Every point invalid: the coefficients stay 0, nothing raises.
    const bool none[] = {false, false, false, false};
    for (int order : {0, 1, 2}) {
        // The single-point fit above left 4.2 as the order-0 coefficient, so the first pass also
        // shows that it is cleared when no point is valid.
        p->SetOrder(order);
        p->BestFitValid(x, none);
        EXPECT_EQ(p->Evaluate(1), 0) << order;
    }
}

TEST(tcMathPolynomial, ExactPolynomialsAreRecovered) {
    std::vector<double> x, y;
    for (int i = 0; i < 12; ++i) {
        // The abscissae run from -3 to 2.5. The quartic has no cubic term, which is why the second
        // expected coefficient is 0.
        x.push_back(-3 + 0.5 * i);
        y.push_back(2 * std::pow(x.back(), 4) - x.back() * x.back() + 0.5 * x.back() - 7);
    }
    auto p = ComathPolynomial::CreateInstance();
    p->SetOrder(4);
    ASSERT_TRUE(p->BestFit(x, y));
    EXPECT_VECTOR_NEAR(Coefficients(p.get()), (std::vector<double>{2, 0, -1, 0.5, -7}), 1e-12, 1.0);
    p->SetOrder(1);
    ASSERT_TRUE(p->BestFit(std::vector<double>{1, 2, 3}, std::vector<double>{5, 7, 9}));
    EXPECT_VECTOR_NEAR(Coefficients(p.get()), (std::vector<double>{2, 3}), 1e-15, 1.0);
}

TEST(tcMathPolynomial, FitsAgreeWithReferenceValues) {
    RefData::TRefFile ref("polyfit.ref");
    const auto x = ref.Vector("x"), y = ref.Vector("y");
    auto p = ComathPolynomial::CreateInstance();
    for (int order : {0, 1, 2, 3, 5}) {
        // The trace names the order in a failure message, since the same assertion runs for
        // several orders; the reference keys are formed the same way, such as p3 for order 3.
        SCOPED_TRACE("order " + std::to_string(order));
        p->SetOrder(order);
        ASSERT_TRUE(p->BestFit(x, y));
        EXPECT_VECTOR_NEAR(Coefficients(p.get()), ref.Vector("p" + std::to_string(order)), 1e-10, 1.0);
    }
    // The noisy cubic gives back its parameters 0.5, -2, 1, 3.
    p->SetOrder(3);
    p->BestFit(x, y);
    EXPECT_VECTOR_NEAR(Coefficients(p.get()), (std::vector<double>{0.5, -2, 1, 3}), 0.05, 1.0);
    const auto xe = ref.Vector("xe");
    const char* keys[] = {"p3_at", "dp3_at", "ddp3_at"};
    for (int d = 0; d < 3; ++d) {
        // Derivative changes its object, so each degree starts from a fresh copy of the cubic.
        // Reusing one object would add up the degrees: 0, then 1, then 3 in place of 2.
        auto q = ComathPolynomial::CreateInstance();
        q->Assign(p.get());
        q->Derivative(d);
        std::vector<double> at;
        for (double v : xe) at.push_back(q->Evaluate(v));
        EXPECT_VECTOR_NEAR(at, ref.Vector(keys[d]), 1e-10, 1.0);
    }

    const auto x2 = ref.Vector("x2"), y2 = ref.Vector("y2");
    for (int order : {2, 3}) {
        p->SetOrder(order);
        // The inclusive range 5..19 fits fifteen of the points.
        ASSERT_TRUE(p->BestFitXYRange(x2, y2, 5, 19));
        // Abscissae near 100 make the power basis ill-conditioned: agreement to about seven digits.
        EXPECT_VECTOR_NEAR(Coefficients(p.get()), ref.Vector("p2_" + std::to_string(order)), 1e-6, 1.0);
    }

    const auto d = ref.Vector("d"), validNumbers = ref.Vector("valid");
    // A plain bool array is needed because std::vector<bool> packs its elements and cannot be
    // viewed as a span of bool.
    std::unique_ptr<bool[]> valid(new bool[validNumbers.size()]);
    for (std::size_t i = 0; i < validNumbers.size(); ++i) valid[i] = validNumbers[i] != 0;
    for (int order : {1, 2, 4}) {
        p->SetOrder(order);
        p->BestFitValid(d, std::span<const bool>(valid.get(), validNumbers.size()));
        EXPECT_VECTOR_NEAR(Coefficients(p.get()), ref.Vector("pv" + std::to_string(order)), 1e-9, 1.0);
    }
}

// ---- Savitzky-Golay

TEST(tcMathSavitzkyGolay, SettingsAndUnfilteredCopies) {
    auto sg = ComathSavitzkyGolay::CreateInstance();
    EXPECT_FALSE(sg->GetEnabled());
    EXPECT_EQ(sg->GetOrder(), 0);
    EXPECT_EQ(sg->GetWindow(), 0);
    EXPECT_EQ(sg->GetDerivative(), 0);
    EXPECT_FALSE(sg->GetDone());
    const TtcDoubleArray x{0, 1, 2, 3, 4, 5, 6}, y{1, 4, 2, 8, 5, 7, 3};
    TtcDoubleArray r;
    // Disabled: a copy, and done.
    sg->Calc(x, y, r);
    EXPECT_TRUE(sg->GetDone());
    EXPECT_TRUE(std::equal(r.begin(), r.end(), y.begin()));
    // The copy has its own storage, so changing the result later cannot alter the input.
    EXPECT_FALSE(r.SharesWith(y));

    // Each case breaks one condition: order 1 is below 2; order 2 needs a window of at least 5,
    // not 4; order 3 needs 7, not 6; a window of 9 suits order 2 but exceeds the seven samples.
    struct Case {
        std::uint16_t order, window;
    };
    // Order below 2, a window shorter than 2 Order + 1, data shorter than the window: copies, not done.
    for (Case c : {Case{1, 7}, Case{2, 4}, Case{3, 6}, Case{2, 9}}) {
        sg->SetEnabled(true);
        sg->SetOrder(c.order);
        sg->SetWindow(c.window);
        sg->Calc(x, y, r);
        // The disabled run above left this flag true, so the first pass shows that Calc resets it.
        EXPECT_FALSE(sg->GetDone()) << c.order << " " << c.window;
        EXPECT_TRUE(std::equal(r.begin(), r.end(), y.begin()));
        sg->SmoothY(y, r);
        EXPECT_FALSE(sg->GetDone());
    }
    EXPECT_THROW(sg->Calc(x, TtcDoubleArray{1, 2}, r), Rtl::EAssertionFailed);
    // Gives Clear a non-zero derivative to reset; order and window still hold 2 and 9 from the
    // last case.
    sg->SetDerivative(2);
    sg->Clear();
    EXPECT_FALSE(sg->GetEnabled());
    EXPECT_EQ(sg->GetOrder() + sg->GetWindow() + sg->GetDerivative(), 0);
}

TEST(tcMathSavitzkyGolay, PolynomialsPassUnchanged) {
    // A quadratic is reproduced exactly by an order-2 filter, and its derivatives too, at the ends as well.
    TtcDoubleArray x, y;
    x.SetLength(20);
    y.SetLength(20);
    for (int i = 0; i < 20; ++i) {
        x[i] = 0.5 * i;
        y[i] = 2 * x[i] * x[i] - 3 * x[i] + 1;
    }
    auto sg = ComathSavitzkyGolay::CreateInstance();
    sg->SetEnabled(true);
    sg->SetOrder(2);
    sg->SetWindow(7);
    TtcDoubleArray r;
    sg->Calc(x, y, r);
    ASSERT_TRUE(sg->GetDone());
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(r[i], y[i], 1e-10) << i;
    // Calc differentiates with respect to x, so the expected slope is 4x - 3 whatever the sample
    // spacing: at i = 2, x is 1 and the slope 1.
    sg->SetDerivative(1);
    sg->Calc(x, y, r);
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(r[i], 4 * x[i] - 3, 1e-10) << i;
    sg->SetDerivative(2);
    // SmoothY gets no abscissae and counts in samples. The second derivative in x is 4, and a
    // spacing of 0.5 turns it into 4 * 0.5^2 = 1.
    sg->SmoothY(y, r); // per sample: the second difference of 2 (0.5 i)^2 is 1
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(r[i], 1, 1e-10) << i;
    // Data exactly one window long: one polynomial serves every point.
    TtcDoubleArray x7 = tcUtil::fSlice(x, 0, 6), y7 = tcUtil::fSlice(y, 0, 6);
    // The derivative is still 2 from the step above and must go back to 0 before the result can be
    // compared with the samples.
    sg->SetDerivative(0);
    sg->Calc(x7, y7, r);
    EXPECT_TRUE(sg->GetDone());
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(r[i], y7[i], 1e-10);
    // The result may be the input variable.
    TtcDoubleArray same = y.Copy();
    // A copy is filtered because y must stay unchanged to serve as the expected result.
    sg->SmoothY(same, same);
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(same[i], y[i], 1e-10);
}

TEST(tcMathSavitzkyGolay, AgreesWithReferenceValues) {
    RefData::TRefFile ref("sgolay.ref");
    const TtcDoubleArray x = ref.Array("x"), y = ref.Array("y");
    // The fields stand in another order than in the Case of SettingsAndUnfilteredCopies: window
    // comes first here, as in the reference keys, for example calc_w7_o2_d0.
    struct Case {
        std::uint16_t window, order, derivative;
    };
    auto sg = ComathSavitzkyGolay::CreateInstance();
    sg->SetEnabled(true);
    for (Case c : {Case{7, 2, 0}, Case{7, 3, 1}, Case{9, 2, 2}, Case{11, 4, 0}, Case{5, 2, 1}}) {
        const std::string key = "_w" + std::to_string(c.window) + "_o" + std::to_string(c.order) + "_d" +
                                std::to_string(c.derivative);
        SCOPED_TRACE(key);
        // The setters accept a pair that does not fit for a moment: the last case sets window 5
        // while the order is still 4, which needs 9. The pair must fit by the time Calc runs.
        sg->SetWindow(c.window);
        sg->SetOrder(c.order);
        sg->SetDerivative(c.derivative);
        TtcDoubleArray r;
        sg->Calc(x, y, r);
        ASSERT_TRUE(sg->GetDone());
        EXPECT_VECTOR_NEAR(r, ref.Vector("calc" + key), 1e-8, 1.0);
        sg->SmoothY(y, r);
        ASSERT_TRUE(sg->GetDone());
        EXPECT_VECTOR_NEAR(r, ref.Vector("smooth" + key), 1e-8, 1.0);
    }
}

TEST(tcMathSavitzkyGolay, SmoothingRemovesNoiseFromAKnownCurve) {
    // A sigmoid with noise: the smoothed curve lies closer to the true one than the samples do.
    std::mt19937 gen(7);
    // The seed fixes the generator's sequence, but the standard leaves the algorithm of
    // normal_distribution open, so the samples may differ between libraries. The final check
    // therefore compares error sums and not single values.
    std::normal_distribution<double> noise(0, 0.02);
    TtcDoubleArray truth, y;
    truth.SetLength(45);
    y.SetLength(45);
    for (int i = 0; i < 45; ++i) {
        truth[i] = 1 / (1 + std::exp(-(i - 22) / 3.0));
        y[i] = truth[i] + noise(gen);
    }
    auto sg = ComathSavitzkyGolay::CreateInstance();
    sg->SetEnabled(true);
    sg->SetOrder(2);
    sg->SetWindow(9);
    TtcDoubleArray r;
    sg->SmoothY(y, r);
    double before = 0, after = 0;
    for (int i = 0; i < 45; ++i) {
        before += (y[i] - truth[i]) * (y[i] - truth[i]);
        after += (r[i] - truth[i]) * (r[i] - truth[i]);
    }
    // An order-2 fit over nine equally spaced points keeps 59/231, about a quarter, of the noise
    // variance at its centre. Half leaves room for the ends, where less is removed, and for the
    // small error of fitting a sigmoid by parabolas.
    EXPECT_LT(after, before / 2);
}
