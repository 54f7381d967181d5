// VKTFindMelt: start values of the melting-peak fit. Every point of the curve follows its window's sharpest
// bend of the negated third difference until it stops; the distinct stops are the candidate peaks, each with
// its share of the total fall. The window shrinks from 5 to 1 until one candidate more than the peaks asked
// for is found. The chains end within M steps (each step goes to a smaller value, or to the left on equal
// values).

#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"
#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"

#include <algorithm>
#include <numeric>

namespace ScanCore::FindMelt {

constexpr std::size_t SkipLeft = 5, SkipRight = 5, FirstReach = 5;

void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"Data", "MaxNumMelts", "SYBR"};
const char* const OutNames[] = {"MeltTemps", "MeltAreas", "FailFlag"};
const TRoutine Routine{LibraryName, "VKTFindMelt", 1, 3, 3, OutNames, Body, InNames};

// Rows of the curve's length, kept per thread: the search runs once per analysed curve. Reached through a call,
// so that the body holds their address instead of asking the thread's storage at every use.
struct TRows {
    std::vector<double> D1, D2, D3, Fall, TmEst, AreaEst;
    std::vector<std::size_t> DiffMax, Evolve, Window, EndOf, Path, Order;
    std::vector<unsigned char> State, Present;
};
__attribute__((noinline)) TRows& Rows() {
    thread_local TRows rows;
    return rows;
}

void Body(int, mxArray** out, mxArray* const* in) {
    mxArray* dataIn = Input(Routine, in, 0);
    mxArray* maxIn = Input(Routine, in, 1);
    // The curve read in place when it holds doubles (a copy of other numbers).
    std::vector<double> dataCopy;
    if (!mxIsDouble(dataIn)) dataCopy = Doubles(dataIn);
    const double* data = mxIsDouble(dataIn) ? mxGetPr(dataIn) : dataCopy.data();
    const std::size_t dataSize = mxGetNumberOfElements(dataIn);
    const std::size_t M = mxGetM(dataIn);
    if (mxIsEmpty(maxIn)) mlfError("Index exceeds matrix dimensions.");
    const double maxNum = Doubles(maxIn)[0];
    if (!(maxNum >= 0) || maxNum != std::floor(maxNum) || maxNum > 1e6)
        mlfError("VKTFindMelt: the number of melts must be a whole number from 0.");
    const auto want = static_cast<std::size_t>(maxNum) + 1;
    std::vector<double> meltTemps(want, 0.0), meltAreas(want, 0.0);
    double failFlag = 1;
    if (M < SkipRight + 2) mlfError("Subscript indices must either be real positive integers or logicals.");
    if (dataSize < M) mlfError("Index exceeds matrix dimensions.");
    TRows& rows = Rows();
    std::vector<double>&d1 = rows.D1, &d2 = rows.D2, &d3 = rows.D3;
    d1.assign(M, 0.0);
    d2.assign(M, 0.0);
    d3.assign(M, 0.0);
    for (std::size_t p = 1; p + 1 < M; ++p) {
        d1[p] = data[p + 1] - data[p - 1];
        d2[p] = data[p + 1] - 2 * data[p] + data[p - 1];
    }
    for (std::size_t p = 1; p + 1 < M; ++p)
        d3[p] = d2[p - 1] - d2[p + 1];
    const bool anyNaN = std::any_of(d3.begin(), d3.end(), [](double v) { return std::isnan(v); });
    double totalArea = 0;
    for (double v : d1)
        totalArea += -v;
    std::vector<std::size_t>&diffMax = rows.DiffMax, &evolve = rows.Evolve, &window = rows.Window;
    diffMax.resize(M);
    evolve.resize(M);
    window.resize(M);
    enum : unsigned char { Unvisited, OnPath, Ended };
    std::vector<unsigned char>&state = rows.State, &present = rows.Present;
    state.resize(M + 1);
    std::vector<std::size_t>&endOf = rows.EndOf, &path = rows.Path;
    endOf.assign(M + 1, 0);
    path.clear();
    std::vector<double>& fall = rows.Fall;
    fall.resize(M + 1);
    path.reserve(M);
    for (std::size_t reach = FirstReach; reach > 0; --reach) {
        std::fill(diffMax.begin(), diffMax.end(), 0);
        if (anyNaN) {
            for (std::size_t j = reach + 1; j + reach <= M; ++j) { // 1-based j
                const std::size_t lo = j > reach ? j - reach : 1, hi = std::min(M, j + reach);
                const auto at = Extreme<false>(&d3[lo - 1], hi - lo + 1).second;
                diffMax[j - 1] = lo + at - 1;
            }
        } else {
            // Without NaN: the first smallest value of each window j - reach .. j + reach, found as the window
            // slides: the candidates are kept in order of position with their values never falling, so the
            // first of them is the first smallest (an equal later value never displaces an earlier one).
            std::size_t head = 0, tail = 0, next = 0;
            for (std::size_t j = reach + 1; j + reach <= M; ++j) { // 1-based j; the window is 0-based j-reach-1 .. j+reach-1
                for (; next <= j + reach - 1; ++next) {
                    while (tail > head && d3[window[tail - 1]] > d3[next]) --tail;
                    window[tail++] = next;
                }
                while (window[head] < j - reach - 1) ++head;
                diffMax[j - 1] = window[head] + 1;
            }
        }
        for (std::size_t p = 1; p <= SkipLeft; ++p)
            diffMax[p - 1] = SkipLeft;
        for (std::size_t p = M - SkipRight - 1; p <= M; ++p)
            diffMax[p - 1] = M - SkipRight - 1;
        // Each point's chain is followed once: the points it passes end where it ends. A chain that comes back
        // to a point of its own other than a stop never ends (stepping all chains together would not settle).
        std::fill(state.begin(), state.end(), Unvisited);
        for (std::size_t p = 1; p <= M; ++p) {
            path.clear();
            std::size_t q = p;
            while (state[q] == Unvisited) {
                state[q] = OnPath;
                path.push_back(q);
                q = diffMax[q - 1];
            }
            if (state[q] == OnPath && diffMax[q - 1] != q) mlfError("VKTFindMelt: the chains of the search did not end.");
            const std::size_t end = state[q] == Ended ? endOf[q] : q;
            for (std::size_t v : path) {
                state[v] = Ended;
                endOf[v] = end;
            }
        }
        for (std::size_t p = 1; p <= M; ++p)
            evolve[p - 1] = endOf[p];
        // The distinct stops in ascending order (stops are points 1..M), less the first and the last.
        present.assign(M + 1, 0);
        for (std::size_t p = 0; p < M; ++p)
            present[evolve[p]] = 1;
        std::vector<double>& tmEst = rows.TmEst;
        tmEst.clear();
        for (std::size_t v = 1; v <= M; ++v)
            if (present[v]) tmEst.push_back(static_cast<double>(v));
        if (!tmEst.empty()) tmEst.erase(tmEst.begin());
        if (!tmEst.empty()) tmEst.pop_back();
        // Each stop's fall: the points ending there, added in the points' order (one pass for all stops).
        std::fill(fall.begin(), fall.end(), 0.0);
        for (std::size_t p = 0; p < M; ++p)
            fall[evolve[p]] += -d1[p];
        std::vector<double>& areaEst = rows.AreaEst;
        areaEst.assign(tmEst.size(), 0.0);
        for (std::size_t j = 0; j < tmEst.size(); ++j)
            areaEst[j] = fall[static_cast<std::size_t>(tmEst[j])] / totalArea;
        // Largest share first (NaN before numbers, as a descending sort puts it); equal shares keep their
        // order.
        std::vector<std::size_t>& order = rows.Order;
        order.resize(tmEst.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const double x = areaEst[a], y = areaEst[b];
            if (std::isnan(x)) return !std::isnan(y);
            return !std::isnan(y) && x > y;
        });
        const std::size_t n = std::min(tmEst.size(), want);
        if (n == want) {
            failFlag = 0;
            double sum = 0;
            for (std::size_t i = 0; i < n; ++i)
                sum += areaEst[order[i]] + Eps;
            for (std::size_t i = 0; i < n; ++i) {
                meltTemps[i] = tmEst[order[i]] / static_cast<double>(M);
                meltAreas[i] = areaEst[order[i]] / sum;
            }
            break;
        }
    }
    Set(out[0], NewRow(meltTemps));
    Set(out[1], NewRow(meltAreas));
    Set(out[2], mlfScalar(failFlag));
}

} // namespace ScanCore::FindMelt

using namespace ScanCore::FindMelt;

TN_CALIB_EXPORT mxArray* mlfVKTFindMelt(mxArray** MeltAreas, mxArray** FailFlag, mxArray* Data,
                                        mxArray* MaxNumMelts, mxArray* SYBR) {
    mxArray** outs[2] = {MeltAreas, FailFlag};
    mxArray* ins[3] = {Data, MaxNumMelts, SYBR};
    return ArrayEntry(Routine, outs, ins);
}

TN_CALIB_EXPORT void mlxVKTFindMelt(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
