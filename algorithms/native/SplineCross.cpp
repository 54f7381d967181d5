// Crossing points of amplification curves: two straight lines joined by a quintic transition, the break
// positions found by a simplex search, the lines by weighted least squares.

#include "algorithms/native/SplineCross.h"

#include "algorithms/native/MatlabInterface.h"

#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <vector>

class CCCpFinder {
public:
    CCCpFinder() {}
    CCCpFinder& operator=(const CCCpFinder&) { return *this; }
};

extern "C" {
int nCCpFinder = 0;
int fnCCpFinder(void) { return 42; }
}

// ---- CNelderMead

CNelderMead::CNelderMead(int n, double Tolerance, int MaxIterations, int MaxEvaluations)
    : FN(n), FTolerance(Tolerance), FMaxIterations(MaxIterations), FMaxEvaluations(MaxEvaluations),
      FSimplex(static_cast<std::size_t>((n + 1) * n)), FValues(static_cast<std::size_t>(n + 1)),
      FCentroid(static_cast<std::size_t>(n)), FReflection(static_cast<std::size_t>(n)),
      FExpansion(static_cast<std::size_t>(n)), FContraction(static_cast<std::size_t>(n)) {}

// Copies the dimension, tolerance and limits but not the simplex, so a copy needs
// InitializeSimplex before it can minimise.
CNelderMead::CNelderMead(const CNelderMead& other)
    : CNelderMead(other.FN, other.FTolerance, other.FMaxIterations, other.FMaxEvaluations) {}

CNelderMead& CNelderMead::operator=(const CNelderMead& other) {
    if (this != &other) {
        FN = other.FN;
        FTolerance = other.FTolerance;
        FMaxIterations = other.FMaxIterations;
        FMaxEvaluations = other.FMaxEvaluations;
        FSimplex.assign(static_cast<std::size_t>((FN + 1) * FN), 0.0);
        FValues.assign(static_cast<std::size_t>(FN + 1), 0.0);
        FCentroid.assign(static_cast<std::size_t>(FN), 0.0);
        FReflection = FExpansion = FContraction = FCentroid;
    }
    return *this;
}

CNelderMead::~CNelderMead() = default;

// NMMinimize tests these counters but does not clear them, so without a Reset a second search
// would start with the first one's counts already spent.
void CNelderMead::Reset() {
    FIterations = 0;
    FEvaluations = 0;
}

// Evaluations made here count towards FMaxEvaluations; those of InitializeSimplex and the final
// one in NMMinimize call Objective directly and do not.
double CNelderMead::Counted(const double* x) {
    ++FEvaluations;
    return Objective(x);
}

void CNelderMead::InitializeSimplex(const double* start) {
    const double n = FN;
    // p and q place the other vertices so that all edges have length 1. For n = 2, p = 0.966 and q
    // = 0.259: the vertices are start, start + (0.966, 0.259) and start + (0.259, 0.966).
    const double p = (std::sqrt(n + 1) + n - 1) / (n * std::sqrt(2.0));
    const double q = (std::sqrt(n + 1) - 1) / (n * std::sqrt(2.0));
    for (int v = 0; v <= FN; ++v) {
        double* x = &FSimplex[static_cast<std::size_t>(v * FN)];
        for (int i = 0; i < FN; ++i) x[i] = start[i] + (v == 0 ? 0.0 : (i == v - 1 ? p : q));
        FValues[static_cast<std::size_t>(v)] = Objective(x);
    }
}

void CNelderMead::NMMinimize(double* best, double* value) {
    const int n = FN;
    auto vertex = [&](int v) { return &FSimplex[static_cast<std::size_t>(v * n)]; };
    auto f = [&](int v) { return FValues[static_cast<std::size_t>(v)]; };
    auto replaceWorst = [&](const std::vector<double>& x, double fx) {
        std::copy(x.begin(), x.end(), vertex(FWorst));
        FValues[static_cast<std::size_t>(FWorst)] = fx;
    };
    // The limits are tested between iterations only. One iteration can make n + 2 evaluations
    // (reflection, contraction and n shrunken vertices), so the count can end up to n + 1 above
    // FMaxEvaluations.
    while (FIterations < FMaxIterations && FEvaluations < FMaxEvaluations) {
        FWorst = 0;
        FBest = 0;
        for (int v = 1; v <= n; ++v) {
            if (f(v) > f(FWorst)) FWorst = v;
            if (f(v) < f(FBest)) FBest = v;
        }
        // Starting from the best vertex lets the loop raise this to the highest value among the
        // vertices other than the worst.
        FSecondWorst = FBest;
        for (int v = 0; v <= n; ++v)
            if (v != FWorst && f(v) > f(FSecondWorst)) FSecondWorst = v;
        std::fill(FCentroid.begin(), FCentroid.end(), 0.0);
        for (int v = 0; v <= n; ++v)
            if (v != FWorst)
                for (int i = 0; i < n; ++i) FCentroid[static_cast<std::size_t>(i)] += vertex(v)[i] / n;
        const double* worst = vertex(FWorst);
        // Trial points lie on the line from the worst vertex through the centroid of the others.
        // With the worst at 0 and the centroid at 1, the reflection is 2, the expansion 3, the
        // outside contraction 1.5 and the inside contraction 0.5.
        for (int i = 0; i < n; ++i) FReflection[static_cast<std::size_t>(i)] = 2.0 * FCentroid[static_cast<std::size_t>(i)] - worst[i];
        const double fr = Counted(FReflection.data());
        if (fr < f(FBest)) {
            for (int i = 0; i < n; ++i)
                FExpansion[static_cast<std::size_t>(i)] = FCentroid[static_cast<std::size_t>(i)] + 2.0 * (FReflection[static_cast<std::size_t>(i)] - FCentroid[static_cast<std::size_t>(i)]);
            const double fe = Counted(FExpansion.data());
            if (fe < fr) replaceWorst(FExpansion, fe);
            else replaceWorst(FReflection, fr);
        } else if (fr >= f(FSecondWorst)) {
            // A reflected point no better than the worst vertex means that side is no use, so the
            // contraction stays on the worst vertex's side of the centroid; otherwise it goes to
            // the reflected side.
            const bool inside = fr >= f(FWorst);
            for (int i = 0; i < n; ++i) {
                const double c = FCentroid[static_cast<std::size_t>(i)];
                FContraction[static_cast<std::size_t>(i)] =
                    inside ? c - (c - worst[i]) / 2.0 : c + (FReflection[static_cast<std::size_t>(i)] - c) / 2.0;
            }
            const double fc = Counted(FContraction.data());
            // If even the contraction does not beat the worst vertex, the whole simplex shrinks
            // halfway towards the best one, which keeps its place and value.
            if (fc >= f(FWorst)) {
                const double* b = vertex(FBest);
                for (int v = 0; v <= n; ++v) {
                    if (v == FBest) continue;
                    double* x = vertex(v);
                    for (int i = 0; i < n; ++i) x[i] = b[i] + (x[i] - b[i]) / 2.0;
                    FValues[static_cast<std::size_t>(v)] = Counted(x);
                }
            } else {
                replaceWorst(FContraction, fc);
            }
        } else {
            replaceWorst(FReflection, fr);
        }
        ++FIterations;
        // The search stops when the sample standard deviation of the vertex values drops below the
        // tolerance. Values 1, 1, 4 have mean 2 and squares summing to 6, giving sqrt(6 / 2) =
        // 1.73.
        double mean = 0;
        for (int v = 0; v <= n; ++v) mean += f(v);
        mean /= n + 1;
        double ss = 0;
        for (int v = 0; v <= n; ++v) ss += (f(v) - mean) * (f(v) - mean);
        if (std::sqrt(ss / n) < FTolerance) break;
    }
    // The last iteration may have replaced or moved vertices after FBest was chosen, so the best
    // has to be found again.
    FBest = 0;
    for (int v = 1; v <= n; ++v)
        if (f(v) < f(FBest)) FBest = v;
    std::copy(vertex(FBest), vertex(FBest) + n, best);
    if (value) *value = Objective(best);
}

// ---- CLinEqSolver

CLinEqSolver::CLinEqSolver(long n)
    : FN(n), FMatrix(static_cast<std::size_t>(n * n)), FWork(static_cast<std::size_t>(2 * n * n)) {}

CLinEqSolver::~CLinEqSolver() = default;

bool CLinEqSolver::SolveSystem(const double* A, const double* b, double* x) {
    const lapack_int n = static_cast<lapack_int>(FN);
    std::copy(b, b + FN, x);
    std::copy(A, A + FN * FN, FMatrix.begin());
    // The condition estimate needs the 1-norm of A itself, so it is taken before any
    // factorisation.
    FNorm = LAPACKE_dlange_work(LAPACK_COL_MAJOR, '1', n, n, FMatrix.data(), n, FWork.data());
    // The condition estimate works on LU factors: those of a copy, so that the least-squares solve gets A.
    std::vector<double> lu(FMatrix);
    std::vector<lapack_int> pivots(static_cast<std::size_t>(FN));
    lapack_int info = LAPACKE_dgetrf_work(LAPACK_COL_MAJOR, n, n, lu.data(), n, pivots.data());
    FRCond = 0.0;
    if (info == 0) {
        std::vector<lapack_int> iwork(static_cast<std::size_t>(FN));
        std::vector<double> work(static_cast<std::size_t>(4 * FN));
        info = LAPACKE_dgecon_work(LAPACK_COL_MAJOR, '1', n, lu.data(), n, FNorm, &FRCond, work.data(), iwork.data());
    }
    // A singular matrix leaves FRCond at 0 and a nearly singular one falls below 1e-7; both give
    // an x of zeros. Otherwise dgels overwrites FMatrix with its factors and x with the solution.
    if (info >= 0 && FRCond >= 1e-7) {
        info = LAPACKE_dgels_work(LAPACK_COL_MAJOR, 'N', n, n, 1, FMatrix.data(), n, x, n, FWork.data(),
                                  static_cast<lapack_int>(FWork.size()));
    } else {
        std::fill(x, x + FN, 0.0);
    }
    return info == 0;
}

// ---- the crossing-point finder

namespace {

// Quintic Hermite basis on t from 0 to 1: H00 and H01 carry the values at the left and right end,
// H10 and H11 the slopes. All four have zero second derivative at both ends, so the transition
// joins a straight line without a jump in curvature. At t = 0.5 they are 0.5, 0.5, 0.15625 and
// -0.15625.
struct THermite {
    double H00, H10, H11, H01;
    explicit THermite(double t) {
        const double t3 = t * t * t, t4 = t3 * t, t5 = t4 * t;
        H00 = 1 - 10 * t3 + 15 * t4 - 6 * t5;
        H10 = t - 6 * t3 + 8 * t4 - 3 * t5;
        H11 = -4 * t3 + 7 * t4 - 3 * t5;
        H01 = 10 * t3 - 15 * t4 + 6 * t5;
    }
};

class TCpFinder : public CNelderMead {
public:
    TCpFinder(const double* x, const double* y, const double* w, long points)
        : CNelderMead(2, 1e-6, 100, 1000), FX(x), FY(y), FW(w), FP(points), FSolver(4) {}

    // Selects the column of X, Y and W that the fit and the objective read, so it must precede
    // CrossingPoint.
    void SetCurve(long c) { FCurve = c; }

    // Lines for the break positions (raised and lowered into the curve): a1, c1, a2, c2.
    void FitLines(double b1, double b2, double* line) {
        const double* X = FX + FCurve * FP;
        const double* Y = FY + FCurve * FP;
        const double* W = FW + FCurve * FP;
        b1 = std::max(b1, 0.0);
        if (b2 >= static_cast<double>(FP)) b2 = static_cast<double>(FP - 1);
        const double L = b2 - b1;
        // Points with index below h belong to the left line, those above g to the right line, the
        // rest to the transition. Breaks 2.3 and 5.6 give h = 3 and g = 5, so points 3 to 5 are in
        // the transition.
        const double h = std::ceil(b1), g = std::floor(b2);
        double A[16] = {}, r[4] = {};
        auto add = [&](int i, int j, double v) { A[i + 4 * j] += v; };
        for (long k = 0; k < FP; ++k) {
            const double kk = static_cast<double>(k);
            if (kk < h || kk > g) {
                const int o = kk < h ? 0 : 2;
                add(o, o, W[k] * X[k] * X[k]);
                add(o, o + 1, W[k] * X[k]);
                add(o + 1, o, W[k] * X[k]);
                add(o + 1, o + 1, W[k]);
                r[o] += W[k] * X[k] * Y[k];
                r[o + 1] += W[k] * Y[k];
            } else if (L > 0.0) {
                const THermite H((X[k] - 1 - b1) / L);
                // Inside the transition the model is still linear in a1, c1, a2, c2, as its end
                // values are the lines' values at b1 + 1 and b2 + 1. The f are the factors of
                // those four unknowns, so all points can share one set of normal equations.
                const double f[4] = {(b1 + 1) * H.H00 + L * H.H10, H.H00, L * H.H11 + (b2 + 1) * H.H01, H.H01};
                for (int i = 0; i < 4; ++i) {
                    for (int j = 0; j < 4; ++j) add(i, j, W[k] * f[i] * f[j]);
                    r[i] += W[k] * f[i] * Y[k];
                }
            }
        }
        // Rounding can make mirrored entries differ slightly; averaging makes A exactly symmetric.
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) A[i + 4 * j] = A[j + 4 * i] = (A[i + 4 * j] + A[j + 4 * i]) / 2.0;
        // An ill-conditioned system yields four zeros, and Objective then measures the data
        // against a model of zero.
        FSolver.SolveSystem(A, r, line);
    }

    double Objective(const double* p) override {
        const double B1 = p[0], B2 = p[1];
        // H and G come from the breaks as the simplex proposes them and serve the penalties; h and
        // g below come from the limited breaks and serve the model.
        const double H = std::ceil(B1), G = std::floor(B2);
        double line[4];
        FitLines(B1, B2, line);
        const double* X = FX + FCurve * FP;
        const double* Y = FY + FCurve * FP;
        const double* W = FW + FCurve * FP;
        const double b1 = std::max(B1, 0.0);
        const double b2 = B2 >= static_cast<double>(FP) ? static_cast<double>(FP - 1) : B2;
        const double L = b2 - b1, h = std::ceil(b1), g = std::floor(b2);
        const double y1 = line[0] * h + line[1], y2 = line[2] * g + line[3];
        double sum = 0;
        for (long k = 0; k < FP; ++k) {
            const double kk = static_cast<double>(k);
            double model;
            if (kk < h) model = line[0] * X[k] + line[1];
            else if (kk > g) model = line[2] * X[k] + line[3];
            else if (L > 0.0) {
                const THermite Hm((X[k] - 1 - b1) / L);
                model = L * (line[0] * Hm.H10 + line[2] * Hm.H11) + y1 * Hm.H00 + y2 * Hm.H01;
            } else {
                model = y1;
            }
            const double d = W[k] * (model - Y[k]);
            sum += d * d;
        }
        double value = std::sqrt(sum);
        // The simplex search has no bounds, so breaks that cross or leave the range of X cost
        // extra in proportion. Breaks 6.2 and 4.8 give H = 7 and G = 4, adding 3; even 3.2 and
        // 3.7, with no point between them, add 1.
        if (G < H) value += H - G;
        if (H < X[0]) value += X[0] - H;
        if (G > X[FP - 1]) value += G - X[FP - 1];
        return value;
    }

    double CrossingPoint(const double* guess) {
        // Guesses count points from 1, the breaks from 0; the return statement adds the 1 back.
        const double start[2] = {guess[0] - 1.0, guess[1] - 1.0};
        InitializeSimplex(start);
        Reset();
        double best[2];
        NMMinimize(best);
        double line[4];
        // The search hands back the breaks alone, so the lines are fitted once more for them.
        FitLines(best[0], best[1], line);
        const double b1 = best[0], b2 = best[1];
        const double a1 = line[0], c1 = line[1], a2 = line[2], c2 = line[3];
        const double y1 = a1 * b1 + c1, y2 = a2 * b2 + c2;
        // A, B and C are the coefficients of t squared, t and 1 in the third derivative of y1 H00
        // + y2 H01 + a1 H10 + a2 H11. A root is therefore an extreme of its second derivative.
        const double A = 360 * (y2 - y1) - 180 * (a1 + a2);
        const double B = 360 * (y1 - y2) + 192 * a1 + 168 * a2;
        const double C = 60 * (y2 - y1) - 36 * a1 - 24 * a2;
        const double D = B * B - 4 * A * C;
        double position = 0.0;
        // Without a real root, or with neither a quadratic nor a linear term, position stays 0 and
        // the result is 1.
        if (D >= 0.0 && !(A == 0.0 && B == 0.0)) {
            // For nonzero A this root has the third derivative falling through zero, which is the
            // maximum of the second derivative whatever the sign of A. With y1 = 0, y2 = 1 and
            // flat lines, A = 360, B = -360, C = 60 and t = 0.211.
            const double t = A != 0.0 ? (-B - std::sqrt(D)) / (2 * A) : -C / B;
            position = b1 + (b2 - b1) * t;
        }
        return position + 1.0;
    }

private:
    const double *FX, *FY, *FW;
    long FP;
    long FCurve = 0;
    CLinEqSolver FSolver;
};

// The steps depend on each other: ReadInputs sets the pointers that Allocate gives to the finder,
// Compute needs that finder, WriteOutputs copies what Compute stored, and Release frees the
// finder.
class TSplineCrossInterface : public CMatlabInterface {
public:
    int IsKnownCommand() override { return 0; }
    void PrintUsage(int) override { mexPrintf("\t CP = CCpFinder(Guess, X, Y, Weight)\n"); }

    e_error CheckInputs(int nrhs, const mxArray* prhs[]) override {
        // The count is settled first because the checks below read all four entries of prhs.
        if (nrhs > 4) return Fail(e_TooManyInputs, 0);
        if (nrhs < 4) return Fail(e_TooFewInputs, 0);
        if (mxGetM(prhs[0]) != 2) return Fail(e_WrongRows, 1, 2);
        e_error code = e_NoError;
        const mwSize cols = mxGetN(prhs[1]), rows = mxGetM(prhs[1]);
        // X sets the expected size. The loop runs to its end, so with several mismatches the code
        // of the last one is returned.
        for (int a : {0, 2, 3})
            if (mxGetN(prhs[a]) != cols) code = Fail(e_SameCols, a + 1, 2);
        if (code != e_NoError) return code;
        for (int a : {2, 3})
            if (mxGetM(prhs[a]) != rows) code = Fail(e_SameRows, a + 1, 2);
        if (code != e_NoError) return code;
        // Curves without points have no first abscissa to measure the breaks against.
        for (int a = 0; a < 4; ++a)
            if (!mxIsDouble(prhs[a]) || (cols > 0 && rows == 0)) return Fail(e_IllegalValue, a + 1);
        return e_NoError;
    }

    e_error CheckOutputs(int nlhs, mxArray*[]) override {
        if (nlhs < 1) return Fail(e_TooFewOutputs, 0);
        if (nlhs > 1) return Fail(e_TooManyOutputs, 0);
        return e_NoError;
    }

    // The pointers refer to MATLAB's own arrays without copying, so they hold only while those
    // arrays exist.
    void ReadInputs(int, const mxArray* prhs[]) override {
        FGuess = mxGetPr(prhs[0]);
        FX = mxGetPr(prhs[1]);
        FY = mxGetPr(prhs[2]);
        FW = mxGetPr(prhs[3]);
        FP = static_cast<long>(mxGetM(prhs[1]));
        FC = static_cast<long>(mxGetN(prhs[1]));
    }

    void Allocate() override {
        FCP.assign(static_cast<std::size_t>(FC), 0.0);
        FFinder = new TCpFinder(FX, FY, FW, FP);
    }

    void Compute() override {
        for (long c = 0; c < FC; ++c) {
            FFinder->SetCurve(c);
            // The guess matrix has two rows, so column c starts at offset 2 * c.
            FCP[static_cast<std::size_t>(c)] = FFinder->CrossingPoint(FGuess + 2 * c);
        }
    }

    void WriteOutputs(int, mxArray* plhs[]) override {
        plhs[0] = mxCreateDoubleMatrix(1, static_cast<mwSize>(FC), mxREAL);
        if (FC) std::copy(FCP.begin(), FCP.end(), mxGetPr(plhs[0]));
    }

    void Release() override {
        delete FFinder;
        // Clearing the pointer makes a repeated Release harmless.
        FFinder = nullptr;
        FCP.clear();
    }

private:
    const double *FGuess = nullptr, *FX = nullptr, *FY = nullptr, *FW = nullptr;
    long FP = 0, FC = 0;
    std::vector<double> FCP;
    TCpFinder* FFinder = nullptr;
};

} // namespace

// A fresh object serves each call, so no curve data or finder carries over to the next.
extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    TSplineCrossInterface call;
    call.Call(nlhs, plhs, nrhs, prhs);
}
