// Crosstalk between neighbouring wells: the grid correction with two coefficients, and the fit, evaluation,
// forward model and correction of a crosstalk-versus-distance model.

#include "algorithms/native/CrosstalkCalc.h"

#include <cmath>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The fit keeps its last normal matrix and coefficients for the life of the library.
struct TFitState {
    // Guards both vectors; CTCreateFitParam holds it from building the equations until the results
    // are stored.
    std::mutex Lock;
    // Holds the inverse of the normal matrix, because it is stored after GaussJordanInverse has
    // overwritten the matrix in place.
    std::vector<double> Normal;
    std::vector<double> Coef;
};
TFitState& FitState() {
    static TFitState s;
    return s;
}

// The term k = 0 is the constant and returns before the reciprocal is formed. With Shift 1, Scale
// 0.5 and t = 2 the reciprocal is 0.5, so k = 2 gives 0.25.
double Basis(const CTFitParam& fit, double t, int k) {
    if (k == 0) return 1.0;
    return std::pow(1.0 / (fit.Shift + fit.Scale * t), k);
}

double Model(const CTFitParam& fit, double t) {
    double f = 0;
    for (int k = 0; k < fit.NumCoef; ++k) f += fit.Coef[k] * Basis(fit, t, k);
    return f;
}

// Both limits count as inside the range; beyond them the model is not evaluated and the pair has
// no crosstalk. Spots 3 and 4 pixels apart along X and Y are at distance 5.
double Weight(const CTFitParam& fit, const CTSpot& a, const CTSpot& b) {
    const double d = std::hypot(a.X - b.X, a.Y - b.Y);
    if (d < fit.MinDistance || d > fit.MaxDistance) return 0.0;
    return Model(fit, d);
}

// Inverts the n x n matrix a (row order) in place by Gauss-Jordan elimination with full pivoting.
bool GaussJordanInverse(std::vector<double>& a, int n) {
    // An index is marked used once it has served as pivot, for its row and its column alike, since
    // the pivot is moved onto the diagonal.
    std::vector<int> used(static_cast<std::size_t>(n), 0), rowOf(static_cast<std::size_t>(n)), colOf(static_cast<std::size_t>(n));
    auto at = [&](int r, int c) -> double& { return a[static_cast<std::size_t>(r * n + c)]; };
    for (int i = 0; i < n; ++i) {
        double big = -1.0;
        int prow = -1, pcol = -1;
        for (int r = 0; r < n; ++r) {
            if (used[static_cast<std::size_t>(r)]) continue;
            for (int c = 0; c < n; ++c) {
                if (used[static_cast<std::size_t>(c)]) continue;
                // Starting from -1 with >= lets a zero entry be chosen, so a singular matrix is
                // caught by the pivot test below. NaN compares false, so pcol stays -1 when
                // nothing but NaN is left.
                if (std::fabs(at(r, c)) >= big) {
                    big = std::fabs(at(r, c));
                    prow = r;
                    pcol = c;
                }
            }
        }
        if (pcol < 0 || used[static_cast<std::size_t>(pcol)]) return false;
        used[static_cast<std::size_t>(pcol)] = 1;
        if (prow != pcol)
            for (int c = 0; c < n; ++c) std::swap(at(prow, c), at(pcol, c));
        rowOf[static_cast<std::size_t>(i)] = prow;
        colOf[static_cast<std::size_t>(i)] = pcol;
        const double pivot = at(pcol, pcol);
        if (pivot == 0.0 || !std::isfinite(pivot)) return false;
        const double inv = 1.0 / pivot;
        // Putting 1 in the pivot's cell before scaling builds the inverse in the matrix's own
        // storage: for the 1 x 1 matrix 4 the cell becomes 1 and then 0.25.
        at(pcol, pcol) = 1.0;
        for (int c = 0; c < n; ++c) at(pcol, c) *= inv;
        for (int r = 0; r < n; ++r) {
            if (r == pcol) continue;
            // The factor must be saved before its cell is cleared; the subtraction then leaves the
            // inverse's entry in that cell.
            const double f = at(r, pcol);
            at(r, pcol) = 0.0;
            for (int c = 0; c < n; ++c) at(r, c) -= at(pcol, c) * f;
        }
    }
    // A row swap in the matrix is a column swap in its inverse, so the swaps are undone on
    // columns, the last one first.
    for (int i = n - 1; i >= 0; --i)
        if (rowOf[static_cast<std::size_t>(i)] != colOf[static_cast<std::size_t>(i)])
            for (int r = 0; r < n; ++r) std::swap(at(r, rowOf[static_cast<std::size_t>(i)]), at(r, colOf[static_cast<std::size_t>(i)]));
    return true;
}

} // namespace

extern "C" {

void CrosstalkCalcVersion(int32_t* Major, int32_t* Minor) {
    if (Major) *Major = 1;
    if (Minor) *Minor = 2;
}

// Corrects a grid stored row by row, in place. Returns -1 for unusable arguments and -2 when
// memory runs out; Values is written only after the last iteration, so a failure leaves it as it
// was.
int32_t CTCrosstalk(double HorVert, double Diag, int32_t Iterations, int32_t Rows, int32_t Cols, double* Values) {
    if (Rows <= 0 || Cols <= 0 || Iterations <= 0 || !Values) return -1;
    const std::size_t n = static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Cols);
    std::vector<double> x, r, sum1, sum2;
    try {
        x.assign(n, 0.0);
        r.assign(Values, Values + n);
        sum1.assign(n, 0.0);
        sum2.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        return -2;
    }
    // The measured values, which each iteration compares with its estimate.
    const double* m = Values;
    // Sums over the edge and the corner neighbours of every well.
    auto neighbourSums = [&](const std::vector<double>& v) {
        for (int row = 0; row < Rows; ++row)
            for (int col = 0; col < Cols; ++col) {
                double e = 0, d = 0;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        if (!dr && !dc) continue;
                        const int rr = row + dr, cc = col + dc;
                        // Wells at the border simply have fewer neighbours: a corner well of a
                        // larger plate has two edge neighbours and one diagonal one.
                        if (rr < 0 || rr >= Rows || cc < 0 || cc >= Cols) continue;
                        const double w = v[static_cast<std::size_t>(rr) * static_cast<std::size_t>(Cols) + static_cast<std::size_t>(cc)];
                        if (dr && dc) d += w;
                        else e += w;
                    }
                const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(Cols) + static_cast<std::size_t>(col);
                sum1[i] = e;
                sum2[i] = d;
            }
    };
    // x is the estimate and r what it fails to explain. For two wells side by side with HorVert
    // 0.1, measured 105 and 60, the first pass gives 99 and 49.5 with residuals 1.05 and 0.6; the
    // second gives 99.99 and 49.995, close to the exact 100 and 50.
    for (int it = 0; it < Iterations; ++it) {
        neighbourSums(r);
        for (std::size_t i = 0; i < n; ++i) x[i] += r[i] - HorVert * sum1[i] - Diag * sum2[i];
        for (double& v : x)
            if (v < 0.0) v = 0.0;
        neighbourSums(x);
        for (std::size_t i = 0; i < n; ++i) r[i] = m[i] - x[i] - HorVert * sum1[i] - Diag * sum2[i];
        // No well may exceed its measured value. As x is at least 0 here, a negative measured
        // value comes back unchanged. The cap follows the residual, so r still describes the
        // uncapped estimate.
        for (std::size_t i = 0; i < n; ++i)
            if (x[i] > m[i]) x[i] = m[i];
    }
    for (std::size_t i = 0; i < n; ++i) Values[i] = x[i];
    return 0;
}

// Least-squares fit of the coefficients. The caller sets NumCoef, Shift, Scale and a Coef array of
// NumCoef elements; the coefficients and the distance range are written only on success. Returns
// -4 for too few points and -3 when the equations cannot be solved.
int32_t CTCreateFitParam(const CTScan* Scan, CTFitParam* Fit) {
    if (!Scan || !Fit || Fit->NumCoef <= 0 || !Fit->Coef || (Scan->Count > 0 && !Scan->Values)) return -1;
    const int n = Fit->NumCoef;
    if (Scan->Count < n) return -4;
    std::vector<double> ts, vs;
    for (int i = 0; i < Scan->Count; ++i) {
        if (Scan->Values[i] < -10000.0) break;
        ts.push_back(Scan->Start + i);
        vs.push_back(Scan->Values[i]);
    }
    // Counted again because the loop may stop before the end of the scan, and n coefficients need
    // at least n points.
    if (static_cast<int>(ts.size()) < n) return -4;
    for (double t : ts) {
        const double den = Fit->Shift + Fit->Scale * t;
        // A pole of the basis at a measured distance is as degenerate as a vanishing basis.
        if (den == 0.0 || std::fabs(1.0 / den) < 1e-15) return -3;
    }
    TFitState& state = FitState();
    std::lock_guard<std::mutex> lock(state.Lock);
    // The normal equations: a sums products of two basis terms over the points, b sums basis term
    // times measured value. As term 0 is 1, a[0] is the number of points.
    std::vector<double> a(static_cast<std::size_t>(n * n), 0.0), b(static_cast<std::size_t>(n), 0.0);
    for (std::size_t p = 0; p < ts.size(); ++p)
        for (int i = 0; i < n; ++i) {
            const double bi = Basis(*Fit, ts[p], i);
            b[static_cast<std::size_t>(i)] += bi * vs[p];
            for (int j = 0; j < n; ++j) a[static_cast<std::size_t>(i * n + j)] += bi * Basis(*Fit, ts[p], j);
        }
    if (!GaussJordanInverse(a, n)) return -3;
    std::vector<double> coef(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) coef[static_cast<std::size_t>(i)] += a[static_cast<std::size_t>(i * n + j)] * b[static_cast<std::size_t>(j)];
    // Checked before anything is stored, so a failed fit leaves both the shared state and the
    // caller's record alone.
    for (double c : coef)
        if (!std::isfinite(c)) return -3;
    state.Normal = a;
    state.Coef = coef;
    for (int i = 0; i < n; ++i) Fit->Coef[i] = coef[static_cast<std::size_t>(i)];
    Fit->MinDistance = Scan->Start;
    Fit->MaxDistance = static_cast<double>(Scan->Start) + Scan->Count - 1;
    return 0;
}

// Overwrites the scan with the model at each of its distances, without regard to MinDistance and
// MaxDistance, which only Weight applies.
int32_t CTCalculateCrosstalkFit(const CTFitParam* Fit, CTScan* Scan) {
    if (!Fit || Fit->NumCoef <= 0 || !Fit->Coef || !Scan || Scan->Count <= 1 || !Scan->Values) return -1;
    for (int i = 0; i < Scan->Count; ++i) Scan->Values[i] = Model(*Fit, static_cast<double>(Scan->Start) + i);
    return 0;
}

// Adds to each well the light it receives from the others. All sums are finished before any value
// changes, so they use pure values only: with a weight of 0.1, wells of 100 and 50 become 105 and
// 60.
int32_t CTPureToReal(const CTFitParam* Fit, CTPlate* Plate) {
    if (!Plate || Plate->Count <= 0 || !Plate->Spots || !Plate->Values) return -1;
    if (!Fit || Fit->NumCoef <= 0 || !Fit->Coef) return -1;
    const int n = Plate->Count;
    std::vector<double> s(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            if (k != i) s[static_cast<std::size_t>(i)] += Weight(*Fit, Plate->Spots[i], Plate->Spots[k]) * Plate->Values[k];
    for (int i = 0; i < n; ++i) Plate->Values[i] += s[static_cast<std::size_t>(i)];
    return 0;
}

// Runs the same iteration as CTCrosstalk, with weights from the distance model instead of two
// coefficients. The caller supplies the result arrays, and a differing Count returns -5.
int32_t CTCrosstalkCorrect(const CTPlate* Plate, int32_t Iterations, const CTFitParam* Fit, CTPlateResult* Result) {
    if (!Plate || Plate->Count <= 0 || Iterations <= 0 || !Plate->Spots || !Plate->Values) return -1;
    if (!Fit || Fit->NumCoef <= 0 || !Fit->Coef || !Result) return -1;
    if (Result->Count != Plate->Count) return -5;
    if (!Result->Spots || !Result->Values || !Result->Residuals) return -1;
    const int n = Plate->Count;
    const double* m = Plate->Values;
    double* x = Result->Values;
    double* r = Result->Residuals;
    for (int i = 0; i < n; ++i) {
        // x is cleared before m is read, so Result->Values must not be the same array as
        // Plate->Values.
        x[i] = 0.0;
        r[i] = m[i];
        Result->Spots[i] = Plate->Spots[i];
    }
    // Weights are computed once and reused by every iteration, at the cost of n x n doubles:
    // 147456 for 384 spots. The diagonal stays 0, so a spot adds nothing to itself.
    std::vector<double> w(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0), sum(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            if (k != i) w[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(k)] = Weight(*Fit, Result->Spots[i], Result->Spots[k]);
    auto sums = [&](const double* v) {
        for (int i = 0; i < n; ++i) {
            double s = 0;
            const double* wi = w.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(n);
            for (int k = 0; k < n; ++k) s += wi[k] * v[k];
            sum[static_cast<std::size_t>(i)] = s;
        }
    };
    for (int it = 0; it < Iterations; ++it) {
        sums(r);
        for (int i = 0; i < n; ++i) x[i] += r[i] - sum[static_cast<std::size_t>(i)];
        for (int i = 0; i < n; ++i)
            if (x[i] < 0.0) x[i] = 0.0;
        sums(x);
        // This is what the caller receives as Residuals; it belongs to the estimate before the cap
        // below.
        for (int i = 0; i < n; ++i) r[i] = m[i] - x[i] - sum[static_cast<std::size_t>(i)];
        for (int i = 0; i < n; ++i)
            if (x[i] > m[i]) x[i] = m[i];
    }
    return 0;
}

} // extern "C"
