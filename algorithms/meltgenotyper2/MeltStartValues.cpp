// Start values of the melt-curve analysis: the peak candidates of a scaled melt curve ranked by area, the check
// that a curve falls as a melt curve should, the look-up of known melt shapes, and the second start set of the
// intercalating-dye path that brings an unused candidate forward.

#include "algorithms/meltgenotyper2/MeltGenotyper2Routines.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace MeltGenotyper2 {

namespace {

// Finds starting positions for a melt-curve fit from the curve itself. The four bodies at the end
// unpack a routine's inputs by position and pack its outputs; three of them leave the arithmetic
// to functions on plain vectors, while SwapBody does its own. FindMeltCandidates lets every point
// walk towards a nearby minimum of the differenced curve and ranks the places where the walks end;
// SwapBody reorders ranked lists of positions and areas. RisingCurve compares the largest rise
// with the largest fall, and CompareToKnownMelts fits stored shapes to the curve. Shared state is
// limited to Synthetic, which StartCompareToMelt must fill before a look-up.
const char* const FindIn[] = {"Data", "MaxNumMelts", "SYBR"};
const char* const FindOut[] = {"MeltTemps", "MeltAreas", "FailFlag"};
const char* const InputCheckIn[] = {"Temps", "Flors"};
const char* const InputCheckOut[] = {"ReturnFlag", "ErrFlag", "ErrMsg"};
const char* const CompareIn[] = {"ScaleFluors", "SYBRFlag"};
const char* const CompareOut[] = {"TmGuess"};
const char* const SwapIn[] = {"CurrentFit", "TmValues", "AreaValues", "WidthValues", "N", "Method"};
const char* const SwapOut[] = {"TmSwap"};
void FindBody(int, mxArray** out, mxArray* const* in);
void InputCheckBody(int, mxArray** out, mxArray* const* in);
void CompareBody(int, mxArray** out, mxArray* const* in);
void SwapBody(int, mxArray** out, mxArray* const* in);

constexpr double StartValuesEps = 2.220446049250313e-16; // 2^-52

// Takes the first element of an input that may be longer; an empty input raises the run time's
// index error instead of reading past the end.
double StartValuesScalar(mxArray* a) {
    const TVec v = Doubles(a);
    if (v.empty()) mlfError("Index exceeds matrix dimensions.");
    return v[0];
}

} // namespace

// In these four records the two numbers after the 1 are the counts of inputs and outputs, and they
// must agree with the name lists: CheckNextSYBR has 6 names in SwapIn and 1 in SwapOut. The bodies
// address inputs by their place in those lists, so reordering a list means changing its body too.
const TRoutine VKTFindMeltRoutine{LibraryName, "VKTFindMelt", 1, 3, 3, FindOut, FindBody, FindIn};
const TRoutine TmValidateInputRoutine{LibraryName, "TmValidateInput", 1, 2, 3, InputCheckOut, InputCheckBody,
                                      InputCheckIn};
const TRoutine CompareToMeltRoutine{LibraryName, "CompareToMelt", 1, 2, 1, CompareOut, CompareBody, CompareIn};
const TRoutine CheckNextSYBRRoutine{LibraryName, "CheckNextSYBR", 1, 6, 1, SwapOut, SwapBody, SwapIn};
void StartVKTFindMelt() {}
void StopVKTFindMelt() {}
void StartTmValidateInput() {}
void StopTmValidateInput() {}
namespace {
TKnownShapes Synthetic; // the built-in melt shapes: made at the module's start, released at its stop
} // namespace
// Builds the shapes once so that each look-up only reads them. Between stop and the next start
// Synthetic is empty, which CompareToKnownMelts detects by its empty Positions.
void StartCompareToMelt() { Synthetic = SyntheticMeltShapes(); }
void StopCompareToMelt() { Synthetic = TKnownShapes{}; }
void StartCheckNextSYBR() {}
void StopCheckNextSYBR() {}

// ---- VKTFindMelt on plain values

TPeakCandidates FindMeltCandidates(const TVec& data, double maxNumMelts, bool sybr) {
    const std::size_t M = data.size();
    // The dye path starts its search later on the left, goes closer to the right end and uses a
    // narrower window. With 128 points the boundary points are 15 and 124 for the dye path, 5 and
    // 122 otherwise.
    const std::size_t skipLeft = sybr ? 15 : 5, skipRight = sybr ? 3 : 5, reach = sybr ? 3 : 5;
    if (!std::isfinite(maxNumMelts)) mlfError("Run-time Error: VKTFindMelt: MaxNumMelts must be a finite number.");
    // The two boundary points must lie in order inside the curve; a shorter curve has no search range.
    if (M < skipLeft + skipRight + 2)
        mlfError(("Run-time Error: VKTFindMelt: a curve of " + std::to_string(M) +
                  " points is too short for the peak search.")
                     .c_str());
    // The differences are not divided by the spacing, because only their order and ratios matter
    // below. The end entries stay 0, having no neighbour on one side.
    TVec dData(M, 0.0), d2(M, 0.0), d3(M, 0.0);
    for (std::size_t k = 1; k + 1 < M; ++k) {
        dData[k] = data[k + 1] - data[k - 1];
        d2[k] = data[k + 1] - 2 * data[k] + data[k - 1];
    }
    // The sign is turned round, so a minimum of d3 is a maximum of the third difference. That
    // marks a steep stretch of a falling curve even where it is only a shoulder with no minimum of
    // its own in dData.
    for (std::size_t k = 1; k + 1 < M; ++k) d3[k] = d2[k - 1] - d2[k + 1];
    const std::size_t leftPoint = skipLeft, rightPoint = M - skipRight - 1; // 1-based
    std::vector<std::size_t> evolve(M);
    TVec tmSave, tmEst;
    // The first pass searches d3 and the second dData, where the steepest falls are the minima.
    // The order matters: evolve is left as the second pass made it, and the areas further down
    // read it.
    for (int pass = 1; pass <= 2; ++pass) {
        const TVec& searched = pass == 1 ? d3 : dData;
        std::vector<std::size_t> diffMax(M, 0); // 1-based targets
        // The window must fit inside the curve, so points nearer to an end than reach get no
        // target here; the boundary fills below cover them.
        for (std::size_t j = reach + 1; j + reach <= M; ++j) {
            const std::size_t lo = j - reach, hi = std::min(M, j + reach); // 1-based window
            std::size_t i = 1;
            bool found = false;
            double best = 0;
            for (std::size_t k = lo; k <= hi; ++k) {
                const double v = searched[k - 1];
                // NaN values are passed over, and the strict comparison keeps the leftmost of
                // equal minima. A window holding nothing but NaN leaves i at 1.
                if (!std::isnan(v) && (!found || v < best)) {
                    best = v;
                    i = k - lo + 1;
                    found = true;
                }
            }
            // With reach 5, j = 20 and the smallest value at point 17, lo is 15, i is 3 and the
            // target is 18, the point after it.
            diffMax[j - 1] = j + i - reach;
        }
        // Everything up to the left boundary point and from the right one onwards is sent to that
        // boundary, which targets itself. This overwrites the remaining zeros in diffMax and stops
        // walks from leaving the search range.
        for (std::size_t k = 1; k <= leftPoint; ++k) diffMax[k - 1] = leftPoint;
        for (std::size_t k = rightPoint; k <= M; ++k) diffMax[k - 1] = rightPoint;
        // evolve[k] is the 1-based point that the walk begun at point k + 1 has reached. All walks
        // move one step per round, and they have settled when a whole round changes nothing.
        for (std::size_t k = 0; k < M; ++k) evolve[k] = k + 1;
        // Each step reaches a smaller value, or one further left at the same value: the walk ends; the bound only
        // guards the loop.
        const std::size_t bound = 4 * M + 10;
        for (std::size_t it = 0;; ++it) {
            bool changed = false;
            for (std::size_t k = 0; k < M; ++k) {
                const std::size_t target = evolve[k];
                if (target < 1 || target > M)
                    mlfError(target < 1 ? "Subscript indices must either be real positive integers or logicals."
                                        : "Index exceeds matrix dimensions.");
                const std::size_t next = diffMax[target - 1];
                changed = changed || next != target;
                evolve[k] = next;
            }
            if (!changed) break;
            if (it == bound) mlfError("Run-time Error: VKTFindMelt: the candidate search did not settle.");
        }
        std::vector<std::size_t> distinct(evolve);
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        tmEst.clear();
        // The walks from the first and last points end at the boundary points, so these are the
        // first and last distinct values. They are limits of the search rather than candidates,
        // hence the loop leaves both out.
        for (std::size_t k = 1; k + 1 < distinct.size(); ++k) tmEst.push_back(static_cast<double>(distinct[k]));
        if (pass == 1) {
            tmSave = tmEst;
        } else {
            // The two lists overlap where both passes settle on the same point, so they are sorted
            // to bring such pairs side by side.
            tmEst.insert(tmEst.end(), tmSave.begin(), tmSave.end());
            std::sort(tmEst.begin(), tmEst.end());
            for (;;) {
                bool tooClose = false;
                TVec spread;
                for (std::size_t k = 0; k + 1 < tmEst.size(); ++k) {
                    const double diff = tmEst[k + 1] - tmEst[k];
                    // Positions are whole point numbers at this stage, so a gap of 0.025 or less
                    // can only be a gap of 0, the same point twice.
                    if (diff <= 0.025) tooClose = true;
                    if (diff > 0.025) spread.push_back(tmEst[k]);
                }
                tmEst = spread;
                if (!tooClose) break;
            }
        }
    }
    TVec areaEst(tmEst.size(), 0.0);
    if (!sybr) {
        double totalArea = 0;
        for (double v : dData) totalArea += -v;
        for (std::size_t j = 0; j < tmEst.size(); ++j) {
            double s = 0;
            // A candidate's area is the total fall over the points whose walk ended there, as a
            // share of the whole curve's fall. Since evolve comes from the dData pass, a candidate
            // found only in the d3 pass collects no points and gets a sum of 0.
            for (std::size_t k = 0; k < M; ++k)
                if (static_cast<double>(evolve[k]) == tmEst[j]) s += -dData[k];
            areaEst[j] = s / totalArea;
        }
    } else {
        // The background windows below read up to point 30. A dye curve of 20 to 29 points passes
        // the first length check but is refused here.
        if (M < 30) mlfError("Index exceeds matrix dimensions.");
        TVec p;
        // Eleven overlapping windows, points 10 to 20 up to points 20 to 30, each give a mean fall
        // per point. Their median is the left background, so a few unusual windows do not shift
        // it.
        for (std::size_t j = 10; j <= 20; ++j) {
            double s = 0;
            for (std::size_t k = j; k <= j + 10; ++k) s += -dData[k - 1];
            p.push_back(s / 11);
        }
        const double backLo = ArrayValues::Median(p);
        // The right background is the mean fall over the five points M-5 to M-1; point M is left
        // out because its difference is the 0 set at the start.
        double backHi = 0;
        for (std::size_t k = M - 5; k <= M - 1; ++k) backHi += -dData[k - 1];
        backHi /= 5;
        std::vector<std::size_t> leftBack;
        for (std::size_t k = 1; k <= M; ++k)
            if (-dData[k - 1] < 2 * backLo) leftBack.push_back(k);
        // The end of the first run of low positions; one run gives its length, none gives 0.
        std::size_t jump = leftBack.size();
        for (std::size_t k = 0; k + 1 < leftBack.size(); ++k)
            if (leftBack[k + 1] - leftBack[k] > 1) {
                jump = k + 1;
                break;
            }
        // The background is backLo up to jump, then a straight line that reaches backHi at point
        // M-5. With M = 128 and jump = 40, L is 83 and point 123 has step 83. When L is 0 or less
        // the second loop does not run, so there is no division by it.
        const double L = static_cast<double>(M) - 5 - static_cast<double>(jump);
        TVec dd(M, 0.0);
        for (std::size_t k = 1; k <= jump && k <= M; ++k) dd[k - 1] = -dData[k - 1] - backLo;
        for (std::size_t k = jump + 1; k + 5 <= M; ++k) {
            const double step = static_cast<double>(k - jump);
            dd[k - 1] = -dData[k - 1] - (backLo + (backHi - backLo) * step / L);
        }
        // On the dye path the ranking value is the height above the background at the candidate's
        // own point, not a sum over its neighbourhood.
        for (std::size_t j = 0; j < tmEst.size(); ++j) areaEst[j] = dd[static_cast<std::size_t>(tmEst[j]) - 1];
    }
    // Decreasing area, equal areas in rising position order (NaN last).
    std::vector<std::size_t> order(tmEst.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const double x = -areaEst[a], y = -areaEst[b];
        // NaN is handled before the comparison because std::stable_sort needs a consistent
        // ordering; two NaN areas count as equal and keep their position order.
        if (std::isnan(y)) return !std::isnan(x);
        return !std::isnan(x) && x < y;
    });
    TPeakCandidates c;
    const double places = maxNumMelts + 1;
    const std::size_t width = places > 0 ? static_cast<std::size_t>(places) : 0;
    c.Temps.assign(width, 0.0);
    c.Areas.assign(width, 0.0);
    c.Found = tmEst;
    const double n = std::min(static_cast<double>(tmEst.size()), places);
    c.Largest.assign(width, 0.0);
    c.LargestAreas.assign(width, 0.0);
    const auto count = static_cast<std::size_t>(std::max(0.0, n));
    double total = 0;
    // The small term added per candidate keeps total above 0 when all the areas are 0, so the
    // shares become 0 instead of NaN.
    for (std::size_t k = 0; k < count; ++k) total += areaEst[order[k]] + StartValuesEps;
    for (std::size_t k = 0; k < count && k < width; ++k) {
        // Positions become fractions of the curve length, point 64 of 128 giving 0.5. Areas are
        // rescaled to the kept candidates alone: 0.6 and 0.2 become 0.75 and 0.25.
        c.Largest[k] = tmEst[order[k]] / static_cast<double>(M);
        c.LargestAreas[k] = areaEst[order[k]] / total;
    }
    c.FailFlag = 1;
    // n reaches places only when at least MaxNumMelts + 1 candidates exist. With MaxNumMelts = 2,
    // two candidates pass and leave the third place 0; three or more keep FailFlag at 1 with Temps
    // and Areas all 0, while Largest still holds the first three.
    if (n != places) {
        c.FailFlag = 0;
        c.Temps = c.Largest;
        c.Areas = c.LargestAreas;
    }
    return c;
}

// ---- TmValidateInput on plain values

double RisingCurve(const TVec& flors) {
    const std::size_t M = flors.size();
    TVec d;
    // The first difference is point 12 minus point 10, so a curve of M points gives M - 11
    // differences and one of 11 points or fewer gives none.
    for (std::size_t k = 12; k <= M; ++k) d.push_back(flors[k - 1] - flors[k - 3]);
    const double L = static_cast<double>(d.size());
    // The tail is about the last tenth of the differences. For 128 points L is 117 and r is 105,
    // so 13 values are averaged; with no differences r is 0 and the error below is raised.
    const double r = RoundAway(0.9 * L);
    if (r < 1) mlfError("Subscript indices must either be real positive integers or logicals.");
    double mean = 0;
    for (std::size_t k = static_cast<std::size_t>(r); k <= d.size(); ++k) mean += d[k - 1];
    mean /= L - r + 1;
    // Only a rising tail is taken off: a falling one has a negative mean and gives shift 0, as
    // does a NaN mean, because MaxPair returns the other operand.
    const double shift = MaxPair(0, mean);
    for (double& v : d) v -= shift;
    return std::fabs(Max(d)) > std::fabs(Min(d)) ? 1 : 0;
}

// ---- CompareToMelt on plain values

namespace {

// The known melt curves and their positions from the data file (empty when it cannot be read in full).
bool ReadKnownMelts(TVec& curves, TVec& positions) {
    // The name is relative, so the file is looked for in the process's working folder at each
    // call. It must hold at least 12596 four-byte values: 94 curves of 128 points (12032), then 94
    // times 6 positions (564).
    std::FILE* f = std::fopen("KnownMeltParams.dat", "rb");
    if (!f) return false;
    std::vector<unsigned char> bytes(12596 * 4);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (got != bytes.size()) return false;
    TVec all(12596);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const unsigned char* b = &bytes[4 * i];
        // The value is put together byte by byte, lowest byte first, so the result does not depend
        // on the machine's byte order; memcpy then reinterprets the bits as a float without
        // breaking aliasing rules.
        const std::uint32_t u = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        float v;
        std::memcpy(&v, &u, sizeof v);
        all[i] = v;
    }
    curves.assign(all.begin(), all.begin() + 12032);
    positions.assign(all.begin() + 12032, all.end());
    return true;
}

} // namespace

TKnownShapes SyntheticMeltShapes() {
    TKnownShapes s;
    // A smooth step falling from 1 to 0 that passes 0.5 at tau = c; a larger w makes the fall more
    // gradual.
    const auto step = [](double tau, double c, double w) { return 1 - (std::tanh((tau - c) / w) + 1) / 2; };
    const double none = NaN();
    // Single melts: 3 widths times 18 centres give 54 shapes. Positions are stored as centre /
    // 128, the same scale as the fractions from FindMeltCandidates.
    for (double w : {2.0, 4.0, 6.0})
        for (double c = 12; c <= 114; c += 6) {
            for (int t = 1; t <= 128; ++t) s.Curves.push_back(step(t, c, w));
            s.Positions.push_back({c / 128, none, none, none, none, none});
        }
    // Double melts: 91 centre pairs at least 8 points apart, times 3 ratios, give 273 shapes and
    // 327 in all. The ratio is the share of the earlier step: at 0.75 the curve drops to about
    // 0.25 between two well separated melts.
    for (double c1 = 12; c1 <= 108; c1 += 8)
        for (double c2 = c1 + 8; c2 <= 116; c2 += 8)
            for (double ratio : {0.75, 0.5, 0.25}) {
                for (int t = 1; t <= 128; ++t) s.Curves.push_back(ratio * step(t, c1, 4) + (1 - ratio) * step(t, c2, 4));
                s.Positions.push_back({c1 / 128, c2 / 128, none, none, none, none});
            }
    return s;
}

TVec CompareToKnownMelts(const TVec& scaleFluors, double* bestError) {
    TVec fileCurves, filePositions;
    if (bestError) *bestError = NaN();
    // A file that cannot be read is answered before the length check, so in that case a curve of
    // any length gives NaN rather than an error.
    if (!ReadKnownMelts(fileCurves, filePositions)) return {NaN()};
    if (scaleFluors.size() != 128) mlfError("Matrix dimensions must agree.");
    if (Synthetic.Positions.empty())
        mlfError("Run-time Error: a module constant was used outside the library's start and stop.");
    const TKnownShapes& synthetic = Synthetic;
    // File shapes come first and built-in ones follow, so indexes 0 to 93 are the file's and 94 to
    // 420 the built-in ones. Both accessors below rely on this split.
    const std::size_t fileCount = 94, count = fileCount + synthetic.Positions.size();
    const auto curve = [&](std::size_t i) {
        return i < fileCount ? &fileCurves[128 * i] : &synthetic.Curves[128 * (i - fileCount)];
    };
    const auto position = [&](std::size_t i, std::size_t k) {
        // The file keeps its positions place by place, all 94 first positions and then all second
        // ones, whereas the built-in shapes keep six places together per shape.
        return i < fileCount ? filePositions[k * fileCount + i] : synthetic.Positions[i - fileCount][k];
    };
    double sT = 0, sS = 0, sTT = 0, sTS = 0, sSS = 0;
    TVec T(128);
    for (std::size_t k = 0; k < 128; ++k) {
        T[k] = static_cast<double>(k) / 127;
        const double s = scaleFluors[k];
        sT += T[k];
        sS += s;
        sTT += T[k] * T[k];
        sTS += T[k] * s;
        sSS += s * s;
    }
    // Normal equations for fitting a shape K as x0 + x1 * T + x2 * S, with S the input curve. The
    // fit absorbs any offset, linear tilt or scale between curve and shape. The matrix depends on
    // the input alone, so one solve serves all 421 right-hand sides.
    const double A[9] = {128, sT, sS, sT, sTT, sTS, sS, sTS, sSS}; // symmetric: row and column order agree
    bool finite = true;
    for (double a : A) finite = finite && std::isfinite(a);
    TVec errors(count, NaN());
    // A NaN or infinite sample spreads into these sums. The solve is then skipped, all errors stay
    // NaN, and the threshold test further down returns {NaN}.
    if (finite) {
        // All shapes at once: A X = B K with B = [1; T'; S'].
        TVec bk(3 * count);
        for (std::size_t i = 0; i < count; ++i) {
            const double* K = curve(i);
            double b0 = 0, b1 = 0, b2 = 0;
            for (std::size_t k = 0; k < 128; ++k) {
                b0 += K[k];
                b1 += T[k] * K[k];
                b2 += scaleFluors[k] * K[k];
            }
            bk[3 * i] = b0;
            bk[3 * i + 1] = b1;
            bk[3 * i + 2] = b2;
        }
        TVar x;
        x = mlfMldivide(NewMatrix(3, 3, TVec(A, A + 9)), NewMatrix(3, count, bk));
        const TVec X = Doubles(x);
        for (std::size_t i = 0; i < count; ++i) {
            const double* K = curve(i);
            double e = 0;
            for (std::size_t k = 0; k < 128; ++k) {
                const double f = X[3 * i] + X[3 * i + 1] * T[k] + X[3 * i + 2] * scaleFluors[k];
                e += (K[k] - f) * (K[k] - f);
            }
            // The mean squared residual over the 128 points, so the limit of 1e-5 below means a
            // typical deviation of about 0.003 in the shape's own units.
            errors[i] = e / 128;
        }
    }
    std::size_t j = 0;
    bool found = false;
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isnan(errors[i]) && (!found || errors[i] < errors[j])) {
            j = i;
            found = true;
        }
    if (bestError) *bestError = errors[j];
    // Written as a negated less-than so that a NaN error also counts as no match.
    if (!(errors[j] < 1e-5)) return {NaN()};
    TVec guess;
    // Unused places must be dropped before sorting, since NaN has no place in the ordering
    // std::sort needs.
    for (std::size_t k = 0; k < 6; ++k)
        if (!std::isnan(position(j, k))) guess.push_back(position(j, k));
    std::sort(guess.begin(), guess.end());
    return guess;
}

namespace {

void FindBody(int, mxArray** out, mxArray* const* in) {
    const TRoutine& r = VKTFindMeltRoutine;
    const TVec data = Doubles(Input(r, in, 0));
    const double maxNumMelts = StartValuesScalar(Input(r, in, 1));
    const TVec sybr = Doubles(Input(r, in, 2));
    // An empty SYBR input counts as false and selects the settings without dye.
    const TPeakCandidates c = FindMeltCandidates(data, maxNumMelts, IsTrue(sybr));
    Set(out[0], NewRow(c.Temps));
    Set(out[1], NewRow(c.Areas));
    Set(out[2], mlfScalar(c.FailFlag));
}

void InputCheckBody(int, mxArray** out, mxArray* const* in) {
    const TRoutine& r = TmValidateInputRoutine;
    // Only Flors is read, so the verdict depends on the order of the points and not on their
    // temperatures. Bad input shows up as a raised error, while ErrFlag stays 0.
    const TVec flors = Doubles(Input(r, in, 1));
    const double flag = RisingCurve(flors);
    Set(out[0], mlfScalar(flag));
    Set(out[1], mlfScalar(0));
    Set(out[2], mxCreateString(""));
}

void CompareBody(int, mxArray** out, mxArray* const* in) {
    const TRoutine& r = CompareToMeltRoutine;
    mxArray* s = Input(r, in, 0);
    // The curve must be a column: a row of 128 values has the right count but is refused as well.
    if (mxGetNumberOfElements(s) != 128 || mxGetN(s) != 1) {
        // The shape check only matters once the file has been read (a missing file answers NaN first).
        TVec a, b;
        if (!ReadKnownMelts(a, b)) {
            Set(out[0], mlfScalar(NaN()));
            return;
        }
        mlfError("Matrix dimensions must agree.");
    }
    Set(out[0], NewRow(CompareToKnownMelts(Doubles(s), nullptr)));
}

void SwapBody(int, mxArray** out, mxArray* const* in) {
    const TRoutine& r = CheckNextSYBRRoutine;
    mxArray* current = Input(r, in, 0);
    if (!mxIsCell(current)) mlfError("Cell contents reference from a non-cell array object.");
    if (mxGetNumberOfElements(current) < 1) mlfError("Index exceeds matrix dimensions.");
    const TVec tm = mxGetCell(current, 0) ? Doubles(mxGetCell(current, 0)) : TVec{};
    mxArray* tmValuesA = Input(r, in, 1);
    const TVec tmValues = Doubles(tmValuesA), areaValues = Doubles(Input(r, in, 2));
    const double N = StartValuesScalar(Input(r, in, 4));
    const double method = StartValuesScalar(Input(r, in, 5));
    TVec keep;
    // keep holds 1-based ranks in TmValues. When the current fit has N melts, its melts are not
    // looked up: ranks 1 to N-1 are kept and rank N is given up.
    if (static_cast<double>(tm.size()) == N) {
        for (double k = 1; k <= N - 1; k += 1) keep.push_back(k);
    } else {
        for (double t : tm) {
            std::size_t best = 0;
            bool found = false;
            for (std::size_t i = 0; i < tmValues.size(); ++i) {
                const double d = std::fabs(tmValues[i] - t);
                // Otherwise each fitted melt is traced to its nearest start value, the first one
                // on a tie. Two melts may land on the same rank, which then appears twice in keep.
                if (!std::isnan(d) && (!found || d < std::fabs(tmValues[best] - t))) {
                    best = i;
                    found = true;
                }
            }
            if (tmValues.empty()) mlfError("Index exceeds matrix dimensions.");
            keep.push_back(static_cast<double>(best + 1));
        }
    }
    const auto in_ = [](const TVec& v, double x) { return std::find(v.begin(), v.end(), x) != v.end(); };
    TVec missing, remainder;
    // Ranks within the first N that were not kept are set aside here, so the next loop collects
    // only candidates that are neither kept nor set aside.
    for (double k = 1; k <= N; k += 1)
        if (!in_(keep, k)) missing.push_back(k);
    for (double k = 1; k <= method + 1; k += 1)
        if (!in_(keep, k) && !in_(missing, k)) remainder.push_back(k);
    // The set-aside ranks go last, which moves an unused candidate into the first N. With N = 2,
    // Method = 3 and a two-melt fit, keep is 1, missing is 2 and remainder is 3, 4; the order
    // becomes 1, 3, 4, 2, so candidate 3 takes the place of 2.
    TVec set = keep;
    set.insert(set.end(), remainder.begin(), remainder.end());
    set.insert(set.end(), missing.begin(), missing.end());
    TVec tmOut, areaOut;
    for (double k : set) {
        tmOut.push_back(At(tmValues, static_cast<std::size_t>(k)));
        areaOut.push_back(At(areaValues, static_cast<std::size_t>(k)));
    }
    mxArray* cell = mxCreateCellMatrix(1, 3);
    // The output follows the input's orientation; a single value or a row gives a row.
    const bool column = mxGetN(tmValuesA) == 1 && mxGetM(tmValuesA) > 1;
    mxSetCell(cell, 0, column ? NewColumn(tmOut) : NewRow(tmOut));
    mxArray* ones = ArrayValues::NewArray(ArrayValues::DimsOf(tmValuesA), TVec(tmValues.size(), 1.0));
    // mxSetCell hands the array over to the cell, so it must not be freed separately here.
    mxSetCell(cell, 1, ones);
    const bool areaColumn = mxGetN(Input(r, in, 2)) == 1 && mxGetM(Input(r, in, 2)) > 1;
    mxSetCell(cell, 2, areaColumn ? NewColumn(areaOut) : NewRow(areaOut));
    Set(out[0], cell);
}

} // namespace

} // namespace MeltGenotyper2
