// Standard curve: a line through the standards, continued beyond a break by a quartic correction when the
// points at one end bend away from it; the results are written into the caller's query array.

#include "platform/mx/mx.h"

#include <cmath>
#include <vector>

namespace {

// One candidate break f: a line fitted to standards 0..f and a quartic for the standards from f
// on.
struct TBreak {
    double A = 0, B = 0;                // line
    // There is no cubic term: the curve is P0 + P1 x + P2 x^2 + P4 x^4.
    double P0 = 0, P1 = 0, P2 = 0, P4 = 0; // quartic
    double Error = 0;
    bool Singular = false;
};

// A count passed as a scalar that the arrays must hold.
long CheckedCount(const mxArray* count, long room, const char* what) {
    const double v = mxGetScalar(count);
    // NaN, infinities and negatives are refused before the cast, which cuts off a fraction: 4.7
    // counts as 4.
    if (!std::isfinite(v) || v < 0.0) mexErrMsgTxt(what);
    const long n = static_cast<long>(v);
    if (n > room) mexErrMsgTxt(what);
    return n;
}

} // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    (void)nlhs;
    if (nrhs != 8) mexErrMsgTxt("Eight inputs required.");
    for (int i : {0, 1, 2, 5, 6})
        if (!mxIsDouble(prhs[i])) mexErrMsgTxt("VeltraStdCrv: the standards and queries must be double arrays.");
    const long roomStd = static_cast<long>(
        std::min({mxGetNumberOfElements(prhs[0]), mxGetNumberOfElements(prhs[1]), mxGetNumberOfElements(prhs[2])}));
    const long roomQuery =
        static_cast<long>(std::min(mxGetNumberOfElements(prhs[5]), mxGetNumberOfElements(prhs[6])));
    const long n = CheckedCount(prhs[3], roomStd, "VeltraStdCrv: n exceeds the standards given.");
    const long m = CheckedCount(prhs[7], roomQuery, "VeltraStdCrv: m exceeds the queries given.");
    // Written in place: the caller hands its own arrays and reads the results from them.
    double* Y = mxGetPr(prhs[0]);
    double* X = mxGetPr(prhs[1]);
    double* S = mxGetPr(prhs[2]);
    const double tol = mxGetScalar(prhs[4]);
    const double* Xq = mxGetPr(prhs[5]);
    double* Yq = mxGetPr(prhs[6]);

    // Bubble sort by descending Y. X and S move along, so each standard keeps its three values;
    // the break search below relies on this order.
    for (long pass = 0; pass + 1 < n; ++pass)
        for (long i = 0; i + 1 < n - pass; ++i)
            if (Y[i] < Y[i + 1]) {
                std::swap(Y[i], Y[i + 1]);
                std::swap(X[i], X[i + 1]);
                std::swap(S[i], S[i + 1]);
            }

    // Indexed by break position, so entry 0 keeps its defaults and the fits start at 1.
    std::vector<TBreak> br(static_cast<std::size_t>(std::max(n, 1L)));
    for (long f = 1; f < n; ++f) {
        TBreak& b = br[static_cast<std::size_t>(f)];
        const double h = static_cast<double>(f + 1);
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (long i = 0; i <= f; ++i) {
            sx += X[i];
            sy += Y[i];
            sxx += X[i] * X[i];
            sxy += X[i] * Y[i];
        }
        // Least-squares line through the first h standards: (1, 4) and (2, 2) give B = (8 - 9) /
        // (5 - 4.5) = -2 and A = (6 + 6) / 2 = 6.
        b.B = (sxy - sx * sy / h) / (sxx - sx * sx / h);
        b.A = (sy - b.B * sx) / h;
        const double xf = X[f];
        double s11 = 0, s12 = 0, s22 = 0, r1 = 0, r2 = 0;
        for (long i = f; i < n; ++i) {
            // Both u and v have value 0 and slope 0 at xf, so any mix of them added to the line
            // leaves no step or kink at the break.
            const double u = (X[i] - xf) * (X[i] - xf);
            const double v = X[i] * X[i] * X[i] * X[i] - 4.0 * xf * xf * xf * X[i] + 3.0 * xf * xf * xf * xf;
            const double res = Y[i] - (b.A + b.B * X[i]);
            s11 += u * u;
            s12 += u * v;
            s22 += v * v;
            r1 += u * res;
            r2 += v * res;
        }
        // Determinant of the normal equations for the weights of u and v. At f = n - 1 only the
        // break point enters, s11 is 0, and the line through all standards is marked Singular.
        const double det = s11 * s22 - s12 * s12;
        if (s11 == 0.0 || det == 0.0) {
            b.Singular = true;
        } else {
            const double U = (r1 * s22 - s12 * r2) / det;
            const double R = (s11 * r2 - s12 * r1) / det;
            b.P2 = U;
            b.P4 = R;
            // P1 and P0 come from expanding A + B x + U u + R v into powers of x.
            b.P1 = b.B - 2.0 * U * xf - 4.0 * R * xf * xf * xf;
            b.P0 = b.A + b.B * xf - b.P1 * xf - U * xf * xf - R * xf * xf * xf * xf;
        }
        if (b.Singular) {
            // Large, but below the starting bestError of 1e99, so a singular fit can still be
            // chosen when there is no better one.
            b.Error = 1e10;
        } else {
            double e = 0;
            for (long i = 0; i <= f; ++i) {
                const double r = Y[i] - (b.A + b.B * X[i]);
                e += r * r;
            }
            // Starts after f because the break point was already counted on the line.
            for (long i = f + 1; i < n; ++i) {
                const double x = X[i];
                const double r = Y[i] - (b.P0 + b.P1 * x + b.P2 * x * x + b.P4 * x * x * x * x);
                e += r * r;
            }
            b.Error = e;
        }
    }
    // If X drops between the last two sorted standards, the last two break positions are left out:
    // n = 6 tries 1..3 instead of 1..5.
    const long last = (n > 3 && X[n - 2] > X[n - 1]) ? n - 3 : n - 1;
    long best = 0;
    double bestError = 1e99;
    // With <= the later break wins a tie.
    for (long f = 1; f <= last; ++f)
        if (br[static_cast<std::size_t>(f)].Error <= bestError) {
            bestError = br[static_cast<std::size_t>(f)].Error;
            best = f;
        }
    if (n > 0) {
        double mean = 0;
        for (long i = 0; i < n; ++i) mean += S[i];
        mean /= static_cast<double>(n);
        // Raises small S values to the mean, in the caller's array: 1, 2, 6 become 3, 3, 6.
        for (long i = 0; i < n; ++i)
            if (S[i] < mean) S[i] = mean;
    }
    long within = 0;
    if (n > 1) {
        const TBreak& full = br[static_cast<std::size_t>(n - 1)];
        // The slope turns S, scaled by tol, into a distance in Y. If every standard lies this
        // close to the full line, no break is used.
        for (long i = 0; i < n; ++i)
            if (std::fabs(Y[i] - (full.A + full.B * X[i])) < tol * std::fabs(full.B) * S[i]) ++within;
    }
    // Without a usable break index (one or no standard) the line is 0 + 0 x.
    TBreak curve = best > 0 ? br[static_cast<std::size_t>(best)] : TBreak{};
    double B = 99.0;
    const bool noBreak = n <= 2 || within == n || best == n - 1 || best == 0 || curve.Singular;
    if (noBreak) {
        curve.P0 = curve.P1 = curve.P2 = curve.P4 = 0.0;
    } else {
        B = X[best];
    }
    for (long i = 0; i < m; ++i) {
        const double x = Xq[i];
        Yq[i] = x > B ? curve.P0 + curve.P1 * x + curve.P2 * x * x + curve.P4 * x * x * x * x : curve.A + curve.B * x;
    }
    plhs[0] = mxCreateDoubleScalar(0.0);
}
