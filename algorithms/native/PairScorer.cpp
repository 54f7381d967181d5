// Pair distances of melt curves: how well one curve, shifted by a few rows and rescaled linearly, explains
// another.

#include "platform/mx/mx.h"

#include <cmath>
#include <vector>

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    static const char* const Usage = "[Dist,Score] = PairScorer(TSet,Fluors,MaxShift,ScoreFactor)";
    if (nlhs != 2 || nrhs != 4) mexErrMsgTxt(Usage);
    const mxArray* tsetArray = prhs[0];
    const mxArray* fluorArray = prhs[1];
    if (mxGetNumberOfElements(tsetArray) == 0) mexErrMsgTxt("PairScorer: TSet is empty.");
    const long c = static_cast<long>(std::max(mxGetM(tsetArray), mxGetN(tsetArray)));
    const long rows = static_cast<long>(mxGetM(fluorArray));
    const long n = static_cast<long>(mxGetN(fluorArray));
    const double shiftValue = mxGetScalar(prhs[2]);
    const double f = mxGetScalar(prhs[3]);
    const double* tset = mxGetPr(tsetArray);
    const double* fl = mxGetPr(fluorArray);
    if ((c > 0 && !tset) || (n > 0 && rows > 0 && !fl) || !mxIsDouble(tsetArray) || !mxIsDouble(fluorArray))
        mexErrMsgTxt("PairScorer: TSet and Fluors must be double arrays.");
    // A row number outside the curves, shifted or not, would be read from beyond them.
    if (!(shiftValue >= 0.0) || !std::isfinite(shiftValue)) mexErrMsgTxt("PairScorer: MaxShift must be 0 or more.");
    const long s = static_cast<long>(shiftValue);
    std::vector<long> row(static_cast<std::size_t>(c));
    for (long t = 0; t < c; ++t) {
        const double v = tset[t];
        if (!std::isfinite(v) || v - s < 1.0 || v + s >= static_cast<double>(rows) + 1.0)
            mexErrMsgTxt("PairScorer: a TSet row, shifted by up to MaxShift, lies outside the rows of Fluors.");
        row[static_cast<std::size_t>(t)] = static_cast<long>(v) - 1;
    }
    plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(n), static_cast<mwSize>(n), mxREAL);
    plhs[1] = mxCreateDoubleMatrix(static_cast<mwSize>(n), static_cast<mwSize>(n), mxREAL);
    if (n == 0) return;
    double* dist = mxGetPr(plhs[0]);
    double* score = mxGetPr(plhs[1]);
    std::vector<double> x(static_cast<std::size_t>(c)), best(static_cast<std::size_t>(n));
    const double C = static_cast<double>(c);
    for (long i = 0; i < n; ++i) {
        for (long j = 0; j < n; ++j) best[static_cast<std::size_t>(j)] = HUGE_VAL;
        for (long k = -s; k <= s; ++k) {
            double sx = 0, sxx = 0;
            for (long t = 0; t < c; ++t) {
                const double v = fl[row[static_cast<std::size_t>(t)] + k + i * rows];
                x[static_cast<std::size_t>(t)] = v;
                sx += v;
                sxx += v * v;
            }
            const double D = C * sxx - sx * sx;
            for (long j = 0; j < n; ++j) {
                double sy = 0, sxy = 0;
                for (long t = 0; t < c; ++t) {
                    const double y = fl[row[static_cast<std::size_t>(t)] + j * rows];
                    sy += y;
                    sxy += x[static_cast<std::size_t>(t)] * y;
                }
                double a = 1.0, b = 0.0;
                if (D != 0.0) {
                    a = (C * sxy - sx * sy) / D;
                    b = (sy * sxx - sx * sxy) / D;
                }
                double sse = 0;
                for (long t = 0; t < c; ++t) {
                    const double r = fl[row[static_cast<std::size_t>(t)] + j * rows] - a * x[static_cast<std::size_t>(t)] - b;
                    sse += r * r;
                }
                const double d = 128.0 * std::sqrt(sse) / C;
                if (d < best[static_cast<std::size_t>(j)]) best[static_cast<std::size_t>(j)] = d;
            }
        }
        for (long j = 0; j < n; ++j) dist[j + i * n] = best[static_cast<std::size_t>(j)];
    }
    for (long i = 0; i < n; ++i)
        for (long j = i; j < n; ++j) {
            const double m = std::max(dist[i + j * n], dist[j + i * n]);
            dist[i + j * n] = dist[j + i * n] = m;
            const double z = f * m;
            score[i + j * n] = score[j + i * n] = std::exp(-z * z);
        }
}
