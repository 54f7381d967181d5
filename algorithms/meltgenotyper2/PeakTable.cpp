// From a fitted model curve to the reported peaks: the fit brought back to the instrument's scale with its
// derivative and melting part, the peak table in degrees (with the no-peak filter and the shoulder marks), and
// the validation that keeps the peaks within the analysis limits.

#include "algorithms/meltgenotyper2/MeltGenotyper2Routines.h"

namespace MeltGenotyper2 {

namespace {

// The position of a name in these lists is the index the bodies use: in[4] of RescaleBestFit is
// dTau and out[2] is dFpeak. Reordering a list means changing the matching Input and Set calls as
// well.
const char* const BestFitIn[] = {"Flors", "Fbest", "Fback", "ScaleFlors", "dTau", "dT"};
const char* const BestFitOut[] = {"Fbest", "dFbest", "dFpeak", "Norms"};
const char* const TableIn[] = {"TmResults", "Temps", "dFpeak", "dFbest", "dFluors", "MaxAnneal", "SkipFilter"};
const char* const TableOut[] = {"Results"};
const char* const ShoulderIn[] = {"Tm", "dT", "dFpeak"};
const char* const ShoulderOut[] = {"Shoulder"};
const char* const ValidateIn[] = {"Parameter", "ScaledResults", "MaxAnneal", "Noise"};
const char* const ValidateOut[] = {"NumMelts", "Results"};
void BestFitBody(int, mxArray** out, mxArray* const* in);
void TableBody(int, mxArray** out, mxArray* const* in);
void ShoulderBody(int, mxArray** out, mxArray* const* in);
void ValidateBody(int, mxArray** out, mxArray* const* in);
// Shared constants that exist only between the Start and Stop functions below. BestFitBody reads
// ResidueName, and TableBody reads TableRows and CubicName, so their Start functions must have run
// before the bodies are called.
TConst ResidueName, TableRows, CubicName;

// A limit compared with the peaks: an empty one compares false with every peak (NaN does the same).
double ScalarOrEmpty(const TVec& v) {
    return v.empty() ? NaN() : v[0];
}

// The strict counterpart of ScalarOrEmpty: takes the first element and raises an error on an empty
// array, for inputs the calculation can't do without.
double Scalar(mxArray* a) {
    const TVec v = Doubles(a);
    if (v.empty()) mlfError("Index exceeds matrix dimensions.");
    return v[0];
}

} // namespace

// The two numbers after the 1 are the input and output counts and must match the lengths of the
// name lists.
const TRoutine RescaleBestFitRoutine{LibraryName, "RescaleBestFit", 1, 6, 4, BestFitOut, BestFitBody, BestFitIn};
const TRoutine RescaleTmResultsRoutine{LibraryName, "RescaleTmResults", 1, 7, 1, TableOut, TableBody, TableIn};
const TRoutine ComputeShouldersRoutine{LibraryName, "ComputeShoulders", 1, 3, 1, ShoulderOut, ShoulderBody, ShoulderIn};
const TRoutine TmValidateResultsRoutine{LibraryName, "TmValidateResults", 1, 4, 2, ValidateOut, ValidateBody,
                                        ValidateIn};
void StartRescaleBestFit() { ResidueName.Make(mxCreateString("Residue")); }
void StopRescaleBestFit() { ResidueName.Drop(); }
void StartRescaleTmResults() {
    TableRows.Make(mlfScalar(5));
    CubicName.Make(mxCreateString("cubic"));
}
void StopRescaleTmResults() {
    TableRows.Drop();
    CubicName.Drop();
}
void StartComputeShoulders() {}
void StopComputeShoulders() {}
void StartTmValidateResults() {}
void StopTmValidateResults() {}

namespace {

// ---- RescaleBestFit

void BestFitBody(int, mxArray** out, mxArray* const* in) {
    // Works in two scales. The derivative, the melting part and the residue come first, on the
    // model's own scale with step dTau; only then is the curve fitted to Flors and differentiated
    // again with step dT. The residue therefore has to be taken before fbest is overwritten.
    const TRoutine& r = RescaleBestFitRoutine;
    mxArray* florsA = Input(r, in, 0);
    const TVec flors = Doubles(florsA);
    TVec fbest = Doubles(Input(r, in, 1));
    const TVec fback = Doubles(Input(r, in, 2));
    const TVec scaleFlors = Doubles(Input(r, in, 3));
    const double dTau = Scalar(Input(r, in, 4));
    const double dT = Scalar(Input(r, in, 5));
    const std::size_t M = mxGetM(florsA);
    TVec dFbest = CentralDifference(fbest, dTau);
    if (fback.size() != dFbest.size()) mlfError("Matrix dimensions must agree.");
    TVec dFpeak(dFbest.size());
    for (std::size_t i = 0; i < dFpeak.size(); ++i) dFpeak[i] = dFbest[i] - fback[i];
    // Starting from a copy of dFbest makes the two end points, which have no central difference,
    // add nothing to the residue; the loop below replaces the interior points only.
    TVec dScale = dFbest;
    if (scaleFlors.size() < dScale.size()) mlfError("Index exceeds matrix dimensions.");
    for (std::size_t k = 1; k + 1 < dScale.size(); ++k) dScale[k] = (scaleFlors[k + 1] - scaleFlors[k - 1]) / (2 * dTau);
    double ss = 0;
    for (std::size_t i = 0; i < dScale.size(); ++i) ss += (dScale[i] - dFbest[i]) * (dScale[i] - dFbest[i]);
    TVar norms;
    mlfSetField(&norms.A, ArrayValues::Text(ResidueName).c_str(), mlfScalar(std::sqrt(ss)));
    bool hasNaN = false;
    for (double v : fbest) hasNaN = hasNaN || std::isnan(v);
    if (hasNaN || Max(fbest) - Min(fbest) != 0) {
        // Sums for the normal equations of the least-squares line flors = p[0] * fbest + p[1].
        // With fbest {0, 1} and flors {10, 30} they give s2 = 1, s1 = 1, sfb = 30 and sf = 40,
        // hence p = {20, 10}. A flat fbest would make the 2 x 2 matrix singular, which is why it
        // takes the other branch.
        double s2 = 0, s1 = 0, sfb = 0, sf = 0;
        if (flors.size() != fbest.size()) mlfError("Matrix dimensions must agree.");
        for (std::size_t i = 0; i < fbest.size(); ++i) {
            s2 += fbest[i] * fbest[i];
            s1 += fbest[i];
            sfb += flors[i] * fbest[i];
            sf += flors[i];
        }
        TVec p = {NaN(), NaN()}; // a model curve holding NaN: the NaN values run through to both derivatives
        if (std::isfinite(s2) && std::isfinite(s1) && std::isfinite(sfb) && std::isfinite(sf)) {
            TVar parms;
            // M, the row count of Flors, stands for the number of points, so Flors has to be a
            // column.
            parms = mlfMldivide(NewMatrix(2, 2, {s2, s1, s1, static_cast<double>(M)}), NewColumn({sfb, sf}));
            p = Doubles(parms);
        }
        for (double& v : fbest) v = p[0] * v + p[1];
        dFbest = CentralDifference(fbest, dT);
        // Stretches the melting part to the span of the rescaled derivative and turns its sign, so
        // that falling fluorescence gives a positive peak. With dFbest from -20 to 0 and dFpeak
        // from -4 to 0, scale is 5 and -4 becomes 20. dFbest itself keeps its sign.
        const double scale = (Max(dFbest) - Min(dFbest)) / (Max(dFpeak) - Min(dFpeak));
        for (double& v : dFpeak) v = -scale * v;
        Set(out[0], ArrayValues::NewArray(ArrayValues::DimsOf(in[1]), fbest));
        Set(out[1], ArrayValues::NewArray(ArrayValues::DimsOf(in[1]), dFbest));
    } else {
        // A finite, flat model curve: no fit to scale.
        Set(out[0], ArrayValues::Zeros(ArrayValues::DimsOf(florsA)));
        Set(out[1], ArrayValues::Zeros(ArrayValues::DimsOf(florsA)));
    }
    Set(out[2], ArrayValues::NewArray(ArrayValues::DimsOf(in[1]), dFpeak));
    Move(out[3], norms);
}

// ---- ComputeShoulders on plain values

TVec Shoulders(const TVec& tm, double dT, const TVec& dFpeak) {
    // A peak is marked as a shoulder when the slope of dFpeak keeps one sign for about a degree on
    // either side of it, meaning the curve has no summit there. Positions are fractions of the
    // curve length, not degrees. A lone peak is never marked.
    const std::size_t N = tm.size();
    TVec shoulder(N, 0.0);
    if (N <= 1) return shoulder;
    const std::size_t M = dFpeak.size();
    // Curve points per degree; for dT = 0.5 the window reaches 2 points each way.
    const double K = 1 / dT;
    TVec d2(M, 0.0);
    // Only the sign of this difference is used later, so it isn't divided by the step. The end
    // points stay 0.
    for (std::size_t r = 1; r + 1 < M; ++r) d2[r] = dFpeak[r + 1] - dFpeak[r - 1];
    for (std::size_t i = 0; i < N; ++i) {
        const double at = tm[i] * static_cast<double>(M);
        // Window limits are 1-based and clamped to 2 and M - 1, the points that have a slope. For
        // M = 100, dT = 0.5 and a position of 0.4, the window is 38 to 42.
        const double lo = MaxPair(2, RoundAway(at - std::floor(K)));
        const double hi = MinPair(static_cast<double>(M) - 1, RoundAway(at + std::ceil(K)));
        double sum = 0, count = 0;
        if (!std::isnan(lo) && !std::isnan(hi) && std::isfinite(lo) && std::isfinite(hi))
            for (double k = lo; k <= hi; k += 1) {
                const double v = At(d2, static_cast<std::size_t>(k));
                sum += std::isnan(v) ? NaN() : (v > 0) - (v < 0);
                count += 1;
            }
        // The signs add up to the full count only if they all agree: five rising points give 5 ==
        // 5 and a mark, while two rising, one level and two falling give 0. A NaN slope makes the
        // sum NaN, so the peak isn't marked.
        shoulder[i] = std::fabs(sum) == count ? 1 : 0;
    }
    return shoulder;
}

void ShoulderBody(int, mxArray** out, mxArray* const* in) {
    const TRoutine& r = ComputeShouldersRoutine;
    const TVec tm = Doubles(Input(r, in, 0));
    const TVec dFpeak = Doubles(Input(r, in, 2));
    // dT is read only when there are peaks to compare.
    const TVec sh = tm.size() <= 1 ? TVec(tm.size(), 0.0) : Shoulders(tm, Scalar(Input(r, in, 1)), dFpeak);
    Set(out[0], NewRow(sh));
}

// ---- RescaleTmResults

mxArray* Entry(mxArray* cell, std::size_t k) {
    // k is 0-based here, unlike the positions given to At. A cell element that was never set comes
    // back as a new empty array instead of a null pointer.
    if (!mxIsCell(cell)) mlfError("Cell contents reference from a non-cell array object.");
    if (k >= mxGetNumberOfElements(cell)) mlfError("Index exceeds matrix dimensions.");
    mxArray* v = mxGetCell(cell, k);
    if (!v) return mclCreateEmptyArray();
    return v;
}

// Takes positions and areas as fractions, of the temperature range and of the total melting area,
// and turns them into degrees and absolute areas. A total area of 0 is the signal for "no peaks"
// and leaves the table all zeros.
void TableBody(int, mxArray** out, mxArray* const* in) {
    const TRoutine& r = RescaleTmResultsRoutine;
    mxArray* results = Input(r, in, 0);
    mxArray* tempsA = Input(r, in, 1);
    mxArray* dFpeakA = Input(r, in, 2);
    const TVec temps = Doubles(tempsA), dFpeak = Doubles(dFpeakA);
    const TVec dFbest = Doubles(Input(r, in, 3)), dFluors = Doubles(Input(r, in, 4));
    const double maxAnneal = Scalar(Input(r, in, 5));
    const double skip = Scalar(Input(r, in, 6));
    const std::size_t M = dFpeak.size();
    TVec tm = Doubles(Entry(results, 0)), width = Doubles(Entry(results, 1)), area = Doubles(Entry(results, 2));
    const double anneal = Scalar(Entry(results, 5));
    // Ascending positions (stable, NaN last), widths and areas in the same order.
    {
        TVar sorted, perm;
        sorted = mlfSort(&perm.A, NewRow(tm));
        // The permutation is 1-based, as At expects.
        const TVec p = Doubles(perm);
        tm = Doubles(sorted);
        TVec w(p.size()), a(p.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            w[i] = At(width, static_cast<std::size_t>(p[i]));
            a[i] = At(area, static_cast<std::size_t>(p[i]));
        }
        width = w;
        area = a;
    }
    if (temps.size() < 2) mlfError("Index exceeds matrix dimensions.");
    // The step comes from the first two temperatures alone, so the temperatures must be evenly
    // spaced.
    const double minT = Min(temps), tRange = Max(temps) - minT, dT = temps[1] - temps[0];
    double numPeaks = 0;
    for (double v : tm) numPeaks += v > 0 ? 1 : 0;
    // First curve point of the melting region, 1-based: the smaller annealing fraction times M,
    // rounded up and at least 1. For M = 200 and fractions 0.9 and 0.25 this is 50.
    const double annealIndex = MaxPair(1, std::ceil(MinPair(anneal, maxAnneal) * static_cast<double>(M)));
    // Must come before the cast below, since converting NaN to an integer type is undefined.
    if (std::isnan(annealIndex) || annealIndex != std::floor(annealIndex))
        mlfError("Subscript indices must either be real positive integers or logicals.");
    const auto ai = static_cast<std::size_t>(annealIndex);
    // A height limit that grows with the number of peaks and with the steepness of the fitted
    // curve at either end of the melting region.
    const double blend = numPeaks * MaxPair(std::fabs(At(dFbest, ai)), std::fabs(At(dFbest, M)));
    const double slope = At(dFpeak, ai + 1) - At(dFpeak, ai);
    double noise;
    {
        double mb = 0, ml = 0;
        for (double v : dFbest) mb += v;
        for (double v : dFluors) ml += v;
        mb /= static_cast<double>(dFbest.size());
        ml /= static_cast<double>(dFluors.size());
        TVec dev(dFbest.size());
        // Shifts dFbest so that its mean equals that of dFluors; the median magnitude of the
        // result serves as the noise level.
        for (std::size_t i = 0; i < dev.size(); ++i) dev[i] = std::fabs(dFbest[i] - mb + ml);
        noise = ArrayValues::Median(dev);
    }
    double totalArea = 0;
    // All four conditions must hold for the curve to count as having no peak. With blend 3 and
    // noise 4 the height limit is 6. A third peak, a rising start of the melting region or a
    // nonzero SkipFilter each keeps the peaks.
    if (Max(dFpeak) < MaxPair(blend, 1.5 * noise) && slope < 1e-6 && numPeaks <= 2 && skip == 0) {
        totalArea = 0;
    } else {
        // Rectangle-rule integral of the melting part from the annealing point to the end: a sum
        // of 30 with dT = 0.5 gives 15, and a peak with area fraction 0.4 then gets area 6.
        for (std::size_t k = ai; k <= M; ++k) totalArea += dFpeak[k - 1];
        totalArea *= dT;
    }
    const std::size_t cols = std::max<std::size_t>(6, tm.size());
    TVec table(5 * cols, 0.0);
    if (totalArea != 0) {
        // Has to run before the loop below turns tm into degrees, because Shoulders expects
        // fractions.
        const TVec shoulder = Shoulders(tm, dT, dFpeak);
        if (!tm.empty()) {
            TVec height;
            for (double& v : tm) v = minT + tRange * v;
            for (double& v : area) v = v * totalArea;
            {
                TVar h;
                // Heights are read off dFpeak at the peak temperatures, so tm must already be in
                // degrees here.
                h = mlfInterp1Method(tempsA, dFpeakA, NewRow(tm), ArrayValues::Text(CubicName).c_str());
                height = Doubles(h);
            }
            for (std::size_t i = 0; i < tm.size(); ++i) {
                table[5 * i + 0] = tm[i];
                // The reported width is that of a rectangle with the peak's area and height: area
                // 12 and height 4 give 3 degrees. The fitted width isn't reported.
                table[5 * i + 1] = area[i] / height[i];
                table[5 * i + 2] = area[i];
                table[5 * i + 3] = height[i];
                table[5 * i + 4] = shoulder[i];
            }
        }
    }
    Set(out[0], NewMatrix(static_cast<mwSize>(Scalar(TableRows)), cols, table));
}

// ---- TmValidateResults

void ValidateBody(int, mxArray** out, mxArray* const* in) {
    // Marks peaks for rejection rule by rule, then copies the survivors unchanged and in their
    // order. Rules only ever set a mark, so their order doesn't affect the result, and a
    // comparison with NaN rejects nothing.
    const TRoutine& r = TmValidateResultsRoutine;
    mxArray* parameter = Input(r, in, 0);
    mxArray* scaledA = Input(r, in, 1);
    const TVec scaled = Doubles(scaledA);
    const std::size_t rows = mxGetM(scaledA), cols = mxGetN(scaledA);
    if (rows < 4 && cols > 0) mlfError("Index exceeds matrix dimensions.");
    std::size_t N = 0;
    // Counts the columns with a positive Tm, and the loop below then takes the first N columns.
    // This relies on the zero padding standing after the peaks, as TableBody writes it.
    for (std::size_t c = 0; c < cols; ++c) N += scaled[c * rows] > 0 ? 1 : 0;
    const double eps = std::ldexp(1.0, -52);
    TVec tm(N), wide(N), area(N), high(N);
    for (std::size_t c = 0; c < N; ++c) {
        tm[c] = scaled[c * rows];
        // The tiny offsets keep a zero width or height from being a zero divisor in the ratios
        // below. They stay in these working copies; the output is copied from scaled.
        wide[c] = scaled[c * rows + 1] + std::sqrt(eps);
        area[c] = scaled[c * rows + 2] + eps;
        high[c] = scaled[c * rows + 3] + eps;
    }
    std::vector<bool> reject(N, false);
    const auto rule = [&](auto test) {
        for (std::size_t c = 0; c < N; ++c)
            if (test(c)) reject[c] = true;
    };
    rule([&](std::size_t c) { return area[c] <= 0; });
    rule([&](std::size_t c) { return high[c] <= 0; });
    const double maxWidth = ScalarOrEmpty(Field(parameter, "MaxWidth"));
    rule([&](std::size_t c) { return wide[c] > maxWidth; });
    const double minTm = ScalarOrEmpty(Field(parameter, "MinTmRange"));
    rule([&](std::size_t c) { return tm[c] < minTm; });
    const double maxTm = ScalarOrEmpty(Field(parameter, "MaxTmRange"));
    rule([&](std::size_t c) { return tm[c] > maxTm; });
    const double minRelArea = ScalarOrEmpty(Field(parameter, "MinRelArea"));
    // Maxima over all N peaks, including those already rejected, so a rejected peak can still set
    // the scale for the relative rules.
    const double maxArea = Max(area), maxHigh = Max(high);
    rule([&](std::size_t c) { return area[c] / maxArea < minRelArea; });
    const TVec sybr = Field(parameter, "SYBR");
    if (Equals(sybr, 0)) {
        const double minRelHigh = ScalarOrEmpty(Field(parameter, "MinRelHigh"));
        rule([&](std::size_t c) { return high[c] / maxHigh < minRelHigh; });
        if (N > 1) {
            const TVec noise = Doubles(Input(r, in, 3)); // an empty noise level decides the condition as false
            double minRel = NaN();
            for (double h : high) minRel = MinPair(minRel, h / maxHigh);
            // The height-to-width rule applies here only if the tallest peak stands clear of the
            // noise and some peak is under a fifth of it. Heights 10 and 1 with noise 2 qualify:
            // 10 > 3 and 0.1 < 0.2.
            if (!noise.empty() && maxHigh > 1.5 * noise[0] && minRel < 0.2) {
                const double hw = ScalarOrEmpty(Field(parameter, "HeightWidth"));
                rule([&](std::size_t c) { return high[c] / wide[c] < hw; });
            }
        }
    } else if (Equals(sybr, 1) && [&] {
                   TVec m = Field(parameter, "Method");
                   for (double& v : m) v = v >= 2 ? 1 : 0;
                   return IsTrue(m);
               }()) {
        const double minRelHigh = ScalarOrEmpty(Field(parameter, "MinRelHigh"));
        rule([&](std::size_t c) { return high[c] / maxHigh < minRelHigh; });
        const double hw = ScalarOrEmpty(Field(parameter, "HeightWidth"));
        rule([&](std::size_t c) { return high[c] / wide[c] < hw; });
    } else {
        const double hw = ScalarOrEmpty(Field(parameter, "HeightWidth"));
        const double minRelHigh = ScalarOrEmpty(Field(parameter, "MinRelHigh"));
        // Here a peak must fail both tests to be rejected, whereas in the branch above failing
        // either one is enough.
        rule([&](std::size_t c) { return high[c] / wide[c] < hw && high[c] / maxHigh < minRelHigh; });
    }
    std::vector<std::size_t> keep;
    for (std::size_t c = 0; c < N; ++c)
        if (!reject[c]) keep.push_back(c);
    const std::size_t outCols = std::max<std::size_t>(6, keep.size());
    TVec table(5 * outCols, 0.0);
    for (std::size_t k = 0; k < keep.size(); ++k)
        for (std::size_t row = 0; row < 5; ++row)
            table[5 * k + row] = row < rows ? scaled[keep[k] * rows + row] : 0.0;
    // Four rows are enough for the rules but not for the fifth output row, so such a table is an
    // error only when a peak survives. The row check in the copy loop prevents a read past the end
    // before this point.
    if (rows < 5 && !keep.empty()) mlfError("Index exceeds matrix dimensions.");
    // The table has at least six columns, so this count is what tells real peaks from padding.
    Set(out[0], mlfScalar(static_cast<double>(keep.size())));
    Set(out[1], NewMatrix(5, outCols, table));
}

} // namespace

} // namespace MeltGenotyper2
