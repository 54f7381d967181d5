// The downhill simplex minimiser that the spline method carries beside its fit: reflection, expansion,
// contraction and shrink of a simplex given by its caller, on the spline misfit. Besides its own evaluation cap
// it stops after as many passes as that cap allows: a contraction that succeeds lowers the evaluation count, so a
// run whose values never agree (all of them zero, say) would otherwise never end.

#include "algorithms/scancore1/detection/DetectionRoutines.h"

#include <cmath>
#include <utility>

namespace ScanCore::Detection {

// Moves a simplex downhill until its best and worst misfits agree or a cap is reached. The
// vertices are the rows of p, stored by columns, y holds the misfit of each row, and psum holds
// the column sums, from which AmoTry gets a centroid without going over the rows. These three must
// stay in step: AmoTry changes them together when it accepts a point, and a shrink rebuilds them.
// The caller fills y beforehand, since it is read before anything is evaluated.
TVec GetSums(const TVec& p, std::size_t mpts, std::size_t ndim) {
    TVec psum(ndim, 0.0);
    for (std::size_t j = 0; j < ndim; ++j) {
        double s = 0;
        for (std::size_t i = 0; i < mpts; ++i) s += p[i + j * mpts];
        psum[j] = s;
    }
    return psum;
}

double AmoTry(double fac, TVec& p, std::size_t mpts, TVec& psum, TVec& y, std::size_t ndim, std::size_t ihi,
              double& numIterations, const TAmoebaData& data) {
    // With fac = -1 and ndim = 6, fac1 is 1/3 and fac2 is 4/3, so ptry is twice the centroid of
    // the other six vertices less vertex ihi: a reflection.
    const double fac1 = (1 - fac) / static_cast<double>(ndim), fac2 = fac1 - fac;
    TVec ptry(ndim);
    for (std::size_t j = 0; j < ndim; ++j) ptry[j] = psum[j] * fac1 - p[ihi + j * mpts] * fac2;
    // The objective gets a bare pointer without a length, so the dimension has to be settled
    // before the call.
    if (ndim != 6) mlfError("Index exceeds matrix dimensions.");
    const double error = SplineObjective(ptry.data(), data);
    numIterations += 1;
    if (error < y[ihi]) {
        y[ihi] = error;
        for (std::size_t j = 0; j < ndim; ++j) {
            // The sum takes out the old coordinate, so it must be updated before p is overwritten.
            psum[j] = psum[j] + ptry[j] - p[ihi + j * mpts];
            p[ihi + j * mpts] = ptry[j];
        }
    }
    return error;
}

TAmoebaResult Amoeba(TVec& p, std::size_t mpts, std::size_t ndim, TVec& y, double tolerance, TObjective shrink,
                     const TAmoebaData& data) {
    TAmoebaResult r;
    const double maxIterations = 1000 * static_cast<double>(y.size());
    if (mpts != ndim + 1) mlfPrintf("Assertion failed.\n");
    if (y.size() < 3 || y.size() < mpts) mlfError("Index exceeds matrix dimensions.");
    TVec psum = GetSums(p, mpts, ndim);
    for (;;) {
        std::size_t ilo = 0, ihi, inhi;
        if (y[0] > y[2]) {
            ihi = 0;
            inhi = 1;
        } else {
            ihi = 1;
            inhi = 0;
        }
        // The two starting indices only need to differ; this scan moves them to the highest and
        // second highest values.
        for (std::size_t i = 0; i < mpts; ++i) {
            if (y[i] < y[ilo]) ilo = i;
            if (y[i] > y[ihi]) {
                inhi = ihi;
                ihi = i;
            } else if (y[i] > y[inhi] && i != ihi) {
                inhi = i;
            }
        }
        // Values 1.02 and 0.98 give 2 * 0.04 / 2 = 0.04. Two zeros give NaN, which fails the
        // comparison below, so only the caps end such a run.
        const double rtol = 2 * std::fabs(y[ihi] - y[ilo]) / (std::fabs(y[ihi]) + std::fabs(y[ilo]));
        if (rtol < tolerance) {
            std::swap(y[0], y[ilo]);
            // The best vertex reaches row 0 only on this exit; a run ended by a cap leaves the
            // rows unordered.
            for (std::size_t j = 0; j < ndim; ++j) std::swap(p[0 + j * mpts], p[ilo + j * mpts]);
            r.Result = 1;
            break;
        }
        if (r.NumIterations >= maxIterations || r.Passes >= maxIterations) break;
        r.Passes += 1;
        double ytry = AmoTry(-1, p, mpts, psum, y, ndim, ihi, r.NumIterations, data);
        if (ytry <= y[ilo]) {
            // Row ihi already holds the reflected point, so factor 2 goes further the same way.
            // The result can be ignored because AmoTry stores the point itself if it is better.
            AmoTry(2, p, mpts, psum, y, ndim, ihi, r.NumIterations, data);
        } else if (ytry >= y[inhi]) {
            const double ysave = y[ihi];
            ytry = AmoTry(0.5, p, mpts, psum, y, ndim, ihi, r.NumIterations, data);
            if (ytry >= ysave) {
                TVec v(ndim);
                for (std::size_t i = 0; i < mpts; ++i) {
                    if (i == ilo) continue;
                    for (std::size_t j = 0; j < ndim; ++j) {
                        // psum is only scratch space here, hence the GetSums call after the loop.
                        psum[j] = 0.5 * (p[i + j * mpts] + p[ilo + j * mpts]);
                        p[i + j * mpts] = psum[j];
                        v[j] = psum[j];
                    }
                    y[i] = shrink(v.data(), data);
                }
                r.NumIterations += static_cast<double>(ndim);
                psum = GetSums(p, mpts, ndim);
            } else {
                // With ndim = 6, a pass that reflects and then contracts successfully changes the
                // count by 1 + 1 - 6 = -4.
                r.NumIterations -= static_cast<double>(ndim);
            }
        }
    }
    return r;
}

} // namespace ScanCore::Detection
