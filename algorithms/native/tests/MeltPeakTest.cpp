// The melt-peak fit called by name: fits of one to three transitions, exit codes and counters, the usage
// error, inputs beyond the data model, and analyses on several threads at once.

#include "algorithms/native/tests/NativeCall.h"
#include "platform/testsupport/ReferenceData.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace MeltPeakTests {

using namespace NativeTests;

// Synthetic melt curves are built from these: Tm is the midpoint on the 0..1 position axis, W sets
// the steepness of the step (a larger W is steeper) and Frac is its share of the whole drop.
// MeltCurve turns a list of them into 128 readings, Fit hands the readings to the routine, and the
// tests compare the fitted parameters with the values put in here. The fractions of a model add up
// to 1.
struct TTransition {
    double Tm, W, Frac;
};

// Enters the slope in MeltCurve and is also the last input in Fit. Both must use the same value,
// or the fitted widths would no longer be comparable with W.
const double Trange = 20;

// Dividing by 127 rather than 128 puts the first point at exactly 0 and the last at exactly 1. The
// count has to stay 128, the size Fit gives its matrices.
std::vector<double> Tau() {
    std::vector<double> t;
    for (int j = 0; j < 128; ++j) t.push_back(j / 127.0);
    return t;
}

std::vector<double> MeltCurve(const std::vector<TTransition>& transitions) {
    std::vector<double> f;
    for (double t : Tau()) {
        double m = 0;
        // A step from 0 to Frac that stands at Frac / 2 when t equals Tm. With W = 0.4 the slope
        // factor is 200 / 20 + 0.97 * 20 * 0.4 = 17.76.
        for (const auto& tr : transitions) m += tr.Frac * (1 + std::tanh((200 / Trange + 0.97 * Trange * tr.W) * (t - tr.Tm))) / 2;
        f.push_back((-100 * t - 800) * m - 50 * t + 1000);
    }
    return f;
}

// Holds the seven outputs as plain copies, so a result outlives the arrays it was read from. Exit
// and the counters are doubles because mxGetScalar returns a double.
struct TFit {
    std::vector<double> X, Fapprox, Fback;
    double Fx = 0, Exit = 0, Iter = 0, Evals = 0;
};

// Runs one fit and frees its arrays. With tmFlag 0, x0 lists b melting temperatures, b widths and
// b - 1 fractions; with tmFlag 1 the temperatures come from tmSpecified and x0 starts at the
// widths. The fraction of the last transition is not part of x0.
TFit Fit(const std::vector<double>& x0, const std::vector<double>& flors, const std::vector<double>& tau, double tmFlag,
         const std::vector<double>& tmSpecified) {
    std::vector<mxArray*> in = {mxCreateString("MinimizeOF"), Matrix(1, x0.size(), x0), Matrix(1, 128, flors),
                                Matrix(1, 128, tau), mxCreateDoubleScalar(tmFlag),
                                Matrix(1, tmSpecified.size(), tmSpecified), Matrix(1, 3, {1, 2, 3}),
                                mxCreateDoubleScalar(Trange)};
    auto out = Call("CMeltPeakTm_2", 7, in);
    TFit r;
    r.X = Values(out[0]);
    r.Fx = mxGetScalar(out[1]);
    r.Exit = mxGetScalar(out[2]);
    r.Iter = mxGetScalar(out[3]);
    r.Fapprox = Values(out[4]);
    r.Fback = Values(out[5]);
    r.Evals = mxGetScalar(out[6]);
    // Has to be read before the arrays are destroyed. It is an EXPECT because a fatal gtest
    // assertion cannot be used in a function that returns a value.
    EXPECT_EQ(1u, mxGetM(out[4]));
    DestroyAll(out);
    DestroyAll(in);
    return r;
}

TEST(CMeltPeakTm2, FitsOneAndTwoTransitions) {
    const auto one = MeltCurve({{0.55, 0.4, 1.0}});
    // One transition has 3 * 1 - 1 = 2 parameters, the melting temperature and the width, and no
    // fraction.
    const TFit a = Fit({0.5, 0.3}, one, Tau(), 0, {});
    EXPECT_GT(a.Exit, 0) << a.Exit;
    EXPECT_NEAR(0.55, a.X[0], 1e-3);
    EXPECT_NEAR(0.4, a.X[1], 1e-2);
    EXPECT_LT(a.Fx, 1e-2);
    for (int j = 0; j < 128; ++j) EXPECT_NEAR(one[static_cast<std::size_t>(j)], a.Fapprox[static_cast<std::size_t>(j)], 0.05) << j;
    // Every iteration accepts one point at least: two evaluations for the first matrix, one per accepted point.
    EXPECT_GE(a.Evals, 2 + a.Iter - 1);
    EXPECT_GE(a.Iter, 1);
    // Given melting temperatures: widths and the first fraction are fitted.
    const auto two = MeltCurve({{0.35, 0.3, 0.4}, {0.7, 0.5, 0.6}});
    // Three parameters for two transitions: the widths, then the first fraction. The other 0.6 is
    // not returned, so X[2] is the last entry to compare.
    const TFit b = Fit({0.4, 0.4, 0.5}, two, Tau(), 1, {0.35, 0.7});
    EXPECT_GT(b.Exit, 0) << b.Exit;
    EXPECT_NEAR(0.3, b.X[0], 2e-2);
    EXPECT_NEAR(0.5, b.X[1], 2e-2);
    EXPECT_NEAR(0.4, b.X[2], 1e-2);
}

TEST(CMeltPeakTm2, MinimumAgainstReference) {
    const auto ref = TnTest::TReferenceData::Load(TnTest::DataPath(__FILE__, "meltpeak_reference.txt"));
    const TFit r = Fit(ref.Entry("start").Values, ref.Entry("flors").Values, Tau(), 0, {});
    EXPECT_GT(r.Exit, 0) << r.Exit;
    EXPECT_TRUE(ref.Matches("xmin", r.X));
    EXPECT_TRUE(ref.Matches("fmin", r.Fx));
    // 100 is the iteration limit, which a fit that ends with a positive exit code must not exceed.
    EXPECT_LE(r.Iter, 100);
}

TEST(CMeltPeakTm2, FourTransitionsUseTheFactoredUpdate) {
    // Eleven parameters: more than ten, so the factor itself is updated.
    const auto flors = MeltCurve({{0.2, 0.4, 0.2}, {0.4, 0.4, 0.3}, {0.6, 0.5, 0.3}, {0.8, 0.5, 0.2}});
    // Four melting temperatures, four widths and three fractions, in this order.
    const std::vector<double> start = {0.22, 0.38, 0.62, 0.78, 0.4, 0.4, 0.4, 0.4, 0.25, 0.25, 0.25};
    const TFit r = Fit(start, flors, Tau(), 0, {});
    // Fatal on a wrong size, since the loop at the end indexes X.
    ASSERT_EQ(11u, r.X.size());
    // Rules out just the failed line search; the fit may still stop at the iteration limit, as
    // long as the minimum and the temperatures are good enough.
    EXPECT_NE(-1.0, r.Exit);
    EXPECT_GE(r.Iter, 2);
    EXPECT_LT(r.Fx, 1.0);
    // The true temperatures are 0.2, 0.4, 0.6 and 0.8, so this also checks that the transitions
    // come back in the order of the start.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(0.2 * (k + 1), r.X[static_cast<std::size_t>(k)], 0.02) << k;
}

TEST(CMeltPeakTm2, EveryParameterCountRecoversItsModel) {
    // One to six equal transitions at (k + 1) / (b + 1), fitted from a start close by: 3b - 1 parameters, or 2b - 1
    // with the melting temperatures given (every count the fit accepts).
    for (int b = 1; b <= 6; ++b)
        for (int tmFlag = 0; tmFlag < 2; ++tmFlag) {
            SCOPED_TRACE(testing::Message() << b << " transitions, TmFlag " << tmFlag);
            std::vector<TTransition> model;
            std::vector<double> tms, start;
            for (int k = 0; k < b; ++k) {
                // For b = 3 the temperatures are 0.25, 0.5 and 0.75, each with width 0.5 and
                // fraction 1/3.
                model.push_back({(k + 1.0) / (b + 1), 0.5, 1.0 / b});
                tms.push_back(model.back().Tm);
            }
            if (tmFlag == 0)
                for (int k = 0; k < b; ++k) start.push_back(tms[static_cast<std::size_t>(k)] + 0.01);
            for (int k = 0; k < b; ++k) start.push_back(0.45);
            // Runs b - 1 times, so a single transition adds no fraction.
            for (int k = 0; k + 1 < b; ++k) start.push_back(1.0 / b);
            const auto flors = MeltCurve(model);
            const TFit r = Fit(start, flors, Tau(), tmFlag, tmFlag ? tms : std::vector<double>{});
            ASSERT_EQ(start.size(), r.X.size());
            EXPECT_GT(r.Exit, 0) << r.Exit;
            // Index of the first width in X. For b = 3 and tmFlag 0 the widths are at 3..5 and the
            // fractions at 6..7; with the temperatures given, both move down by 3.
            const std::size_t widthsAt = tmFlag == 0 ? static_cast<std::size_t>(b) : 0;
            for (std::size_t k = 0; k < static_cast<std::size_t>(b); ++k) {
                if (tmFlag == 0) {
                    EXPECT_NEAR(tms[k], r.X[k], 1e-4) << k;
                }
                EXPECT_NEAR(0.5, r.X[widthsAt + k], 1e-3) << k;
                // The last transition has no fraction entry, and reading one would run past the
                // end of X.
                if (k + 1 < static_cast<std::size_t>(b)) {
                    EXPECT_NEAR(1.0 / b, r.X[widthsAt + static_cast<std::size_t>(b) + k], 1e-3) << k;
                }
            }
            for (std::size_t j = 0; j < 128; ++j) EXPECT_NEAR(flors[j], r.Fapprox[j], 1e-3) << j;
        }
}

TEST(CMeltPeakTm2, IterationLimitAndFailedLineSearch) {
    // b equal transitions at (k + 1) / (b + 1), started far away: six of them run into the iteration limit,
    // two with a rough curve end in a line search that fails with a trusted matrix.
    struct TCase {
        int B;
        double Roughness;
        double Exit;
    };
    for (const TCase& c : {TCase{6, 0.0, -2.0}, TCase{2, 30.0, -1.0}}) {
        SCOPED_TRACE(c.B);
        std::vector<double> flors;
        const auto tau = Tau();
        for (int j = 0; j < 128; ++j) {
            double m = 0;
            // The same model as MeltCurve with W = 0.5 written out: the slope factor is 10 + 19.4
            // * 0.5 = 19.7.
            for (int k = 0; k < c.B; ++k)
                m += (1.0 / c.B) * (1 + std::tanh((10 + 19.4 * 0.5) * (tau[static_cast<std::size_t>(j)] - (k + 1.0) / (c.B + 1)))) / 2;
            // The roughness is a sine of the index, not a random number, so the failing line
            // search is the same on each run. It vanishes for the first case.
            flors.push_back((-100 * tau[static_cast<std::size_t>(j)] - 800) * m - 50 * tau[static_cast<std::size_t>(j)] + 1000 +
                            c.Roughness * std::sin(53.0 * j));
        }
        std::vector<double> start(static_cast<std::size_t>(3 * c.B - 1));
        for (int k = 0; k < c.B; ++k) {
            // Each start lies 0.3 / (B + 1) below its true temperature, which is 0.1 for two
            // transitions. The widths start at 0.9 instead of 0.5 and the fractions at half their
            // true value.
            start[static_cast<std::size_t>(k)] = (k + 0.7) / (c.B + 1);
            start[static_cast<std::size_t>(c.B + k)] = 0.9;
        }
        for (int k = 0; k + 1 < c.B; ++k) start[static_cast<std::size_t>(2 * c.B + k)] = 0.5 / c.B;
        const TFit r = Fit(start, flors, tau, 0, {});
        EXPECT_EQ(c.Exit, r.Exit);
        // The limit is reported with exactly 100 iterations, while a failed line search has to
        // stop earlier.
        if (c.Exit == -2) EXPECT_EQ(100.0, r.Iter);
        else EXPECT_LT(r.Iter, 100.0);
        EXPECT_GT(r.Evals, 2 * r.Iter);
    }
}

TEST(CMeltPeakTm2, SingularSystemAndZeroDirection) {
    // All positions 0: the normal matrix is singular, the model is 0 and within 0..1 nothing is penalised, so
    // the gradient vanishes and the first direction is zero.
    const std::vector<double> zero(128, 0.0);
    const auto flors = MeltCurve({{0.5, 0.5, 1.0}});
    const TFit r = Fit({0.5, 0.5}, flors, zero, 0, {});
    EXPECT_EQ(0.0, r.Exit);
    EXPECT_EQ(1.0, r.Iter);
    EXPECT_EQ(2.0, r.Evals);
    EXPECT_EQ((std::vector<double>{0.5, 0.5}), r.X);
    EXPECT_EQ(std::vector<double>(128, 0.0), r.Fapprox);
    // With a model of 0 the residual is the curve itself, so the expected minimum can be summed by
    // hand: the squared readings plus 15 times the squared differences between readings two apart.
    double sse = 0, smooth = 0;
    for (std::size_t j = 0; j < 128; ++j) sse += flors[j] * flors[j];
    for (std::size_t j = 0; j + 2 < 128; ++j) smooth += (flors[j + 2] - flors[j]) * (flors[j + 2] - flors[j]);
    EXPECT_NEAR(sse + 15 * smooth, r.Fx, 1e-6 * r.Fx);
    // A start outside 0..1 is penalised and pulled back.
    const TFit p = Fit({0.5, 1.5}, flors, zero, 0, {});
    // The width starts 0.5 above the range. The data term offers no slope at these positions, so a
    // smaller width shows the penalty at work.
    EXPECT_LT(p.X[1], 1.5);
    EXPECT_LT(p.Fx, sse + 15 * smooth + 2.25);
}

TEST(CMeltPeakTm2, UsageAndInputsBeyondTheModel) {
    const auto flors = MeltCurve({{0.5, 0.5, 1.0}});
    std::vector<mxArray*> in = {mxCreateString("MinimizeOF"), Matrix(1, 2, {0.5, 0.5}), Matrix(1, 128, flors),
                                Matrix(1, 128, Tau()), mxCreateDoubleScalar(0), Matrix(0, 0, {}),
                                Matrix(1, 3, {1, 2, 3}), mxCreateDoubleScalar(Trange)};
    // Gives the message of the run-time error, or a fixed text when the call succeeds, so that a
    // missing error fails the comparison instead of passing unnoticed.
    auto error = [&](int nlhs, const std::vector<mxArray*>& args) {
        try {
            auto out = Call("CMeltPeakTm_2", nlhs, args);
            DestroyAll(out);
        } catch (const Mx::ERunTime& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    const std::string usage = "[Xout, fxmin, exitflag, NumIter, Fapprox, Fback, FunEvals] = CMeltPeakTm('MinimizeOF', "
                              "X, Flors, Tau, TmFlag, TmSpecified, SYBRSettings, Trange);";
    // Six outputs instead of seven, then seven inputs instead of eight: both give the same usage
    // text.
    EXPECT_EQ(usage, error(6, in));
    EXPECT_EQ(usage, error(7, std::vector<mxArray*>(in.begin(), in.begin() + 7)));
    struct TBad {
        // Zero-based position in the input list.
        int Input;
        mxArray* Value;
        const char* Text;
    };
    const std::vector<TBad> bad = {
        {1, Matrix(1, 3, {0.5, 0.5, 0.5}), "3b - 1"},        // 3 parameters: no b with 3b - 1 = 3
        {1, Matrix(1, 20, std::vector<double>(20, 0.5)), "3b - 1"}, // b = 7
        {2, Matrix(1, 100, {}), "128 values"},
        {6, Matrix(1, 4, {}), "at most 3"},
    };
    for (const auto& b : bad) {
        // The valid array is put back after the call, so each case has one wrong input and the
        // final DestroyAll frees the original. The wrong array is freed here, once.
        mxArray* keep = in[static_cast<std::size_t>(b.Input)];
        in[static_cast<std::size_t>(b.Input)] = b.Value;
        EXPECT_NE(std::string::npos, error(7, in).find(b.Text)) << b.Text;
        in[static_cast<std::size_t>(b.Input)] = keep;
        mxDestroyArray(b.Value);
    }
    // Given melting temperatures: fewer than the transitions, or more than 6.
    mxDestroyArray(in[4]);
    in[4] = mxCreateDoubleScalar(1);
    mxDestroyArray(in[1]);
    // With the temperatures given, 3 = 2b - 1 means b = 2, so the single temperature below is one
    // short.
    in[1] = Matrix(1, 3, {0.5, 0.5, 0.5});
    mxDestroyArray(in[5]);
    in[5] = Matrix(1, 1, {0.4});
    EXPECT_NE(std::string::npos, error(7, in).find("TmSpecified"));
    DestroyAll(in);
}

TEST(CMeltPeakTm2, AnalysesOnSeveralThreadsKeepTheirOwnState) {
    const std::vector<std::vector<TTransition>> models = {{{0.55, 0.4, 1.0}},
                                                          {{0.3, 0.3, 1.0}},
                                                          {{0.35, 0.3, 0.4}, {0.7, 0.5, 0.6}},
                                                          {{0.6, 0.6, 1.0}}};
    std::vector<std::vector<double>> starts = {{0.5, 0.3}, {0.4, 0.4}, {0.3, 0.6, 0.3, 0.5, 0.5}, {0.5, 0.5}};
    std::vector<TFit> alone;
    // The results of undisturbed runs, finished before a thread starts, serve as the reference.
    for (std::size_t i = 0; i < models.size(); ++i) alone.push_back(Fit(starts[i], MeltCurve(models[i]), Tau(), 0, {}));
    // Sized before the threads start: each thread appends to its own element, so no two of them
    // change the same vector.
    std::vector<std::vector<TFit>> together(models.size());
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while the threads run.
    for (std::size_t i = 0; i < models.size(); ++i)
        threads.emplace_back([&, i] {
            for (int r = 0; r < 5; ++r) together[i].push_back(Fit(starts[i], MeltCurve(models[i]), Tau(), 0, {}));
        });
    // Joining comes before the results are read, and a std::thread destroyed while still joinable
    // would end the program.
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < models.size(); ++i)
        for (const TFit& f : together[i]) {
            // Compared exactly, without a tolerance: the same inputs must take the same path, so
            // any difference points to state shared between the calls.
            EXPECT_EQ(alone[i].X, f.X) << i;
            EXPECT_EQ(alone[i].Fx, f.Fx) << i;
            EXPECT_EQ(alone[i].Exit, f.Exit) << i;
            EXPECT_EQ(alone[i].Evals, f.Evals) << i;
            EXPECT_EQ(alone[i].Fapprox, f.Fapprox) << i;
        }
}

} // namespace MeltPeakTests
