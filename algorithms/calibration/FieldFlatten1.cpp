// FieldFlatten1: the quadratic intensity surface of a 16 x 24 grid of measurement positions (least-squares
// fit, outlier filter, extremes) and the two drivers of the flat-field check: correction parameters with the
// symmetry of two runs, and the deviation of one run's smoothed surface from its mean.

#include "algorithms/common/CalibFrame.h"
#include "platform/mx/mclVersion.h"

#include <cmath>
#include <vector>

// Describes the evenness of a measured field by a quadratic surface fitted to a 16 x 24 grid.
// FitBody finds the six parameters, Surface turns them back into grid values, FilterBody replaces
// outliers by fitted values, and ExtremeBody locates the highest or lowest point. ParBody and
// CheckBody build on these: both first clean their runs with Prepare and divide by the mean.
// ParBody then combines two runs into correction parameters and a symmetry figure, while CheckBody
// reports how far one run's surface strays from its mean. The start values for the extremes must
// be made before either driver runs.
TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace FieldFlatten1 {

using namespace CalibFrame;

constexpr const char* Library = "FieldFlatten1";
// Surface uses this grid whatever size was fitted, so parameters match its coordinates when the
// fit was made with Ny = 16 and Nx = 24, as the drivers do.
constexpr mwSize GridRows = 16, GridCols = 24;

TConst MaxStart, MinStart;
void StartConstants() {
    // The search for the maximum starts here and the one for the minimum at 1000, so surface
    // values have to lie between the two; the drivers' mean-normalised data are near 1.
    MaxStart.Make(mlfScalar(-1000));
    MinStart.Make(mlfScalar(1000));
}
void StopConstants() {
    MaxStart.Drop();
    MinStart.Drop();
}
void StartNothing() {}
void StopNothing() {}

// The surface of six parameters over the grid (rows y = 0..15 over 16, columns x = 0..23 over 24).
mxArray* Surface(mxArray* par) {
    if (mxGetNumberOfElements(par) < 6) mlfError("Index exceeds matrix dimensions.");
    const double* p = mxGetPr(par);
    // mxGetPr gives no data pointer for arrays that are not numeric doubles.
    if (!p) mlfError("The surface parameters must be numbers.");
    mxArray* s = mxCreateDoubleMatrix(GridRows, GridCols, mxREAL);
    double* v = mxGetPr(s);
    for (mwSize i = 0; i < GridRows; ++i)
        for (mwSize j = 0; j < GridCols; ++j) {
            const double Y = static_cast<double>(i) / 16.0, X = static_cast<double>(j) / 24.0;
            // Row 8 and column 12, counted from 0, give Y = X = 0.5 and so 0.25 * (p0 + p1 + p2) +
            // 0.5 * (p3 + p4) + p5. The order of terms must match the basis table in FitBody.
            v[i + GridRows * j] = p[0] * Y * Y + p[1] * Y * X + p[2] * X * X + p[3] * Y + p[4] * X + p[5];
        }
    return s;
}

// Linear least squares through the normal equations: sums up powers of the coordinates and their
// products with the signal, then solves a 6 x 6 system.
void FitBody(int, mxArray** out, mxArray* const* in) {
    const double ny = Num(in[0]), nx = Num(in[1]);
    mxArray* raw = in[2];
    // Written as negations so that a size that is not a number is refused as well.
    if (!(ny >= 1) || !(nx >= 1)) mlfError("The grid needs at least one row and one column.");
    const auto rows = static_cast<mwSize>(ny), cols = static_cast<mwSize>(nx);
    if (!mxIsDouble(raw)) mlfError("The signal must be a numeric matrix.");
    if (mxGetM(raw) < rows || mxGetN(raw) < cols) mlfError("Index exceeds matrix dimensions.");
    // The signal may be larger than the fitted area; its own row count is the stride, and the top
    // left rows x cols part is used.
    const mwSize m = mxGetM(raw);
    const double* r = mxGetPr(raw);
    // Powers 0..4 of the coordinates; 0^0 counts as 1.
    std::vector<double> py(rows * 5), px(cols * 5);
    // Coordinates run from 0 to just under 1: row 8 of 16 gives 0.5 and the powers 1, 0.5, 0.25,
    // 0.125, 0.0625. Power 4 is needed because the product of two squared terms reaches it.
    for (mwSize y = 0; y < rows; ++y) {
        double v = 1;
        for (int a = 0; a < 5; ++a, v *= static_cast<double>(y) / ny) py[y * 5 + static_cast<mwSize>(a)] = v;
    }
    for (mwSize x = 0; x < cols; ++x) {
        double v = 1;
        for (int b = 0; b < 5; ++b, v *= static_cast<double>(x) / nx) px[x * 5 + static_cast<mwSize>(b)] = v;
    }
    // g[a][b] sums Y^a * X^b over the grid, s[a][b] the same times the signal. The signal meets a
    // single basis term, so powers up to 2 are enough for s.
    double g[5][5] = {}, s[3][3] = {};
    for (mwSize y = 0; y < rows; ++y)
        for (mwSize x = 0; x < cols; ++x) {
            const double sig = r[y + m * x];
            for (int a = 0; a < 5; ++a)
                for (int b = 0; b < 5; ++b) {
                    const double w = py[y * 5 + static_cast<mwSize>(a)] * px[x * 5 + static_cast<mwSize>(b)];
                    g[a][b] += w;
                    if (a < 3 && b < 3) s[a][b] += w * sig;
                }
        }
    // Basis Y^2, YX, X^2, Y, X, 1 as (power of Y, power of X).
    const int basis[6][2] = {{2, 0}, {1, 1}, {0, 2}, {1, 0}, {0, 1}, {0, 0}};
    mxArray* normal = mxCreateDoubleMatrix(6, 6, mxREAL);
    mxArray* rhs = mxCreateDoubleMatrix(6, 1, mxREAL);
    // Multiplying two basis terms adds their exponents: Y^2 (i = 0) times YX (j = 1) is Y^3 * X,
    // found in g[3][1]. This way one pass over the grid serves all 36 entries.
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j)
            mxGetPr(normal)[i + 6 * j] = g[basis[i][0] + basis[j][0]][basis[i][1] + basis[j][1]];
        mxGetPr(rhs)[i] = s[basis[i][0]][basis[i][1]];
    }
    // The matrix can be inverted if the grid has at least three rows and three columns; with two
    // rows, Y^2 is a multiple of Y.
    Set(out[0], mlfMtimes(mlfInv(normal), rhs));
}

const char* const FitOutputs[] = {"fit_par"};
const TRoutine Fit{Library, "flat_fit", 1, 3, 1, FitOutputs, FitBody};

mxArray* CallFit(mxArray* ny, mxArray* nx, mxArray* signal) {
    mxArray* ins[3] = {ny, nx, signal};
    mxArray** none[1] = {nullptr};
    return ArrayEntry(Fit, none, ins);
}

// One filter pass: fits the surface, measures each point's distance from it and replaces points
// that lie too far off by the fitted value. The input matrix is left unchanged.
void FilterBody(int, mxArray** out, mxArray* const* in) {
    mxArray* net = in[3];
    TVar par, fitted, residual, threshold, filtered;
    par = CallFit(in[0], in[1], net);
    fitted = Surface(par);
    const auto rows = static_cast<mwSize>(Num(in[0])), cols = static_cast<mwSize>(Num(in[1]));
    // The fitted surface is 16 x 24, so a larger requested area would read past its end.
    if (mxGetM(net) < rows || mxGetN(net) < cols || rows > GridRows || cols > GridCols)
        mlfError("Index exceeds matrix dimensions.");
    residual = mxCreateDoubleMatrix(rows, cols, mxREAL);
    for (mwSize i = 0; i < rows; ++i)
        for (mwSize j = 0; j < cols; ++j)
            mxGetPr(residual)[i + rows * j] = mxGetPr(net)[i + mxGetM(net) * j] - mxGetPr(fitted)[i + GridRows * j];
    // The median of the column medians of the absolute residuals, not the median of all of them.
    threshold = mlfTimes(in[2], mlfMedian(mlfMedian(mlfAbs(residual))));
    // With a factor of 3 and a median of 0.01 the limit is 0.03: a residual of 0.05 is replaced,
    // one of 0.02 stays. A median is hardly moved by the outliers themselves, unlike a standard
    // deviation.
    const double limit = Num(threshold);
    filtered = mxCreateDoubleMatrix(rows, cols, mxREAL);
    for (mwSize i = 0; i < rows; ++i)
        for (mwSize j = 0; j < cols; ++j) {
            const double r = mxGetPr(residual)[i + rows * j];
            // Three strides meet here: rows for the residual, 16 for the fitted surface and the
            // input's own row count. A point exactly on the limit keeps its measured value.
            mxGetPr(filtered)[i + rows * j] =
                std::fabs(r) > limit ? mxGetPr(fitted)[i + GridRows * j] : mxGetPr(net)[i + mxGetM(net) * j];
        }
    Set(out[0], filtered);
}

const char* const FilterOutputs[] = {"filt_matrix"};
const TRoutine Filter{Library, "flat_filter", 1, 4, 1, FilterOutputs, FilterBody};

// One routine told twice: the extreme of the refitted surface, the first in row-major order on ties.
template <bool Largest>
void ExtremeBody(int, mxArray** out, mxArray* const* in) {
    TVar par, surface;
    // Searches a surface fitted to the input, not the input itself, so a single high point does
    // not become the maximum. An input that already is such a surface comes back unchanged but for
    // rounding.
    par = CallFit(in[0], in[1], in[2]);
    surface = Surface(par);
    double best = Num(Largest ? MaxStart : MinStart);
    Set(out[0], S(best));
    for (mwSize i = 0; i < GridRows; ++i)
        for (mwSize j = 0; j < GridCols; ++j) {
            const double v = mxGetPr(surface)[i + GridRows * j];
            if (Largest ? v > best : v < best) {
                best = v;
                Set(out[0], S(v));
                // Positions count from 1, with x as the column and y as the row.
                Set(out[1], S(static_cast<double>(j + 1)));
                Set(out[2], S(static_cast<double>(i + 1)));
            }
        }
}

const char* const MaxOutputs[] = {"max_matrix", "pos_x_max", "pos_y_max"};
const char* const MinOutputs[] = {"min_matrix", "pos_x_min", "pos_y_min"};
const TRoutine MaxPos{Library, "flat_max_pos", 1, 3, 3, MaxOutputs, ExtremeBody<true>};
const TRoutine MinPos{Library, "flat_min_pos", 1, 3, 3, MinOutputs, ExtremeBody<false>};

// One run's intensities as the 16 x 24 grid, filtered three times (sigma 3.0, 2.7, 2.4); mean of its column means.
mxArray* Prepare(mxArray* intensities, TVar& mean) {
    TVar grid;
    mxArray* first[1] = {mlfColon(S(1), nullptr, S(static_cast<double>(GridRows * GridCols)))};
    const mwSize shape[2] = {GridCols, GridRows};
    // Readings arrive row by row while reshape fills columns, hence 24 x 16 and a transpose:
    // reading 25 lands in row 2, column 1. At least 384 readings are needed.
    grid = mlfTranspose(mlfReshape(mlfIndexRef(intensities, 1, first), 2, shape));
    for (int k = 1; k <= 3; ++k) {
        mxArray* ins[4] = {S(16), S(24), S(3 - 0.3 * (k - 1)), grid};
        mxArray** none[1] = {nullptr};
        // Each pass fits the output of the one before, so outliers already replaced no longer pull
        // on the surface and the tighter limit can find smaller ones.
        grid = ArrayEntry(Filter, none, ins);
    }
    mean = mlfMean(mlfMean(grid, nullptr), nullptr);
    return mlfReturnValue(grid.A ? mxDuplicateArray(grid) : nullptr);
}

mxArray* Extreme(const TRoutine& r, mxArray* surface, mxArray** column, mxArray** row) {
    mxArray* ins[3] = {S(16), S(24), surface};
    mxArray** outs[2] = {column, row};
    return ArrayEntry(r, outs, ins);
}

double Spread(mxArray* surface) {
    // The inner call yields one extreme per column, the outer one the extreme of those.
    return Num(mlfMax(nullptr, mlfMax(nullptr, surface, nullptr), nullptr)) -
           Num(mlfMin(nullptr, mlfMin(nullptr, surface, nullptr), nullptr));
}

void ParBody(int, mxArray** out, mxArray* const* in) {
    TVar meanN, meanV, normal, invers, diff, q, reciprocal, p, correction;
    normal = Prepare(in[0], meanN);
    // Dividing each run by its own mean cancels differences in overall brightness, leaving the
    // shapes to be compared.
    normal = mlfRdivide(normal, meanN);
    invers = Prepare(in[1], meanV);
    invers = mlfRdivide(invers, meanV);
    diff = mlfMinus(normal, invers);
    q = CallFit(S(16), S(24), diff);
    // Half the peak-to-peak difference of the two runs, in percent of the mean: a difference
    // surface from -0.02 to 0.03 gives 50 * 0.05 = 2.5.
    Set(out[0], S(50 * Spread(Surface(q))));
    // The reciprocal of the two runs' average: 0.8 in both gives 1.25, while 0.9 and 1.1 cancel to
    // 1.
    reciprocal = mlfRdivide(S(2), mlfPlus(normal, invers));
    p = CallFit(S(16), S(24), reciprocal);
    correction = Surface(p);
    mxArray* column = nullptr;
    mxArray* row = nullptr;
    Set(out[1], Extreme(MinPos, correction, &column, &row));
    Set(out[2], column);
    Set(out[3], row);
    // The surface is linear in its parameters, so dividing them by its minimum scales the lowest
    // grid value to 1. out[1] must therefore be set before this step. The transpose turns the
    // column of six into a row.
    Set(out[4], mlfRdivide(mlfTranspose(p), out[1]));
}

void CheckBody(int, mxArray** out, mxArray* const* in) {
    TVar mean, filtered, raw, surface, surfaceMean, par, normalised;
    filtered = Prepare(in[0], mean);
    mlfPrintNamed("mittelwert_filt_matrix_normal", mean);
    raw = CallFit(S(16), S(24), mlfRdivide(filtered, mean));
    surface = Surface(raw);
    // The fitted surface's mean can differ slightly from 1 although the data were divided by
    // theirs, because the grid mean came from the filtered points before this fit.
    surfaceMean = mlfMean(mlfMean(surface, nullptr), nullptr);
    mlfPrintNamed("fit_mittel_mean", surfaceMean);
    // Scaling the parameters brings the mean of the surface they describe to 1, the reference for
    // the deviations below.
    par = mlfRdivide(mlfTranspose(raw), surfaceMean);
    normalised = Surface(par);
    mxArray* colMax = nullptr;
    mxArray* rowMax = nullptr;
    mxArray* colMin = nullptr;
    mxArray* rowMin = nullptr;
    // Deviation from the mean in percent: a highest value of 1.04 gives 4, and a lowest of 0.97
    // gives -3 in the next output.
    Set(out[0], mlfTimes(S(100), mlfMinus(Extreme(MaxPos, normalised, &colMax, &rowMax), S(1))));
    Set(out[1], mlfTimes(S(100), mlfMinus(Extreme(MinPos, normalised, &colMin, &rowMin), S(1))));
    Set(out[2], colMax);
    Set(out[3], rowMax);
    Set(out[4], colMin);
    Set(out[5], rowMin);
    Set(out[6], par);
}

// Names stand in the order of the out[] indices that ParBody sets; the table below does the same
// for CheckBody.
const char* const ParOutputs[] = {"symmetrie_faktor", "fit_mittel_min", "pos_x_min", "pos_y_min", "flatfield_parameter"};
const char* const CheckOutputs[] = {"fit_abweichung_max", "fit_abweichung_min", "pos_x_max", "pos_y_max",
                                    "pos_x_min", "pos_y_min", "fit_parameter"};
const TRoutine Par{Library, "flatfield_par", 16, 2, 5, ParOutputs, ParBody};
const TRoutine Check{Library, "flatfield_check", 16, 1, 7, CheckOutputs, CheckBody};

} // namespace FieldFlatten1

using namespace FieldFlatten1;

// The parameters are the routine's sole output and come back as the return value, so no output
// pointers are passed on.
TN_CALIB_EXPORT mxArray* mlfFlat_fit(mxArray* Ny, mxArray* Nx, mxArray* raw_signal) {
    mxArray** none[1] = {nullptr};
    mxArray* ins[3] = {Ny, Nx, raw_signal};
    return ArrayEntry(Fit, none, ins);
}

TN_CALIB_EXPORT mxArray* mlfFlat_filter(mxArray* Ny, mxArray* Nx, mxArray* sigma_faktor, mxArray* net_matrix) {
    mxArray** none[1] = {nullptr};
    mxArray* ins[4] = {Ny, Nx, sigma_faktor, net_matrix};
    return ArrayEntry(Filter, none, ins);
}

TN_FRAME_MLF(Flat_max_pos, MaxPos,
             (mxArray * *pos_x_max, mxArray** pos_y_max, mxArray* Ny, mxArray* Nx, mxArray* net_matrix),
             pos_x_max, pos_y_max, Ny, Nx, net_matrix)

TN_FRAME_MLF(Flat_min_pos, MinPos,
             (mxArray * *pos_x_min, mxArray** pos_y_min, mxArray* Ny, mxArray* Nx, mxArray* net_matrix),
             pos_x_min, pos_y_min, Ny, Nx, net_matrix)

TN_FRAME_MLF(Flatfield_par, Par,
             (mxArray * *fit_mittel_min, mxArray** pos_x_min, mxArray** pos_y_min,
              mxArray** flatfield_parameter, mxArray* intens_normal, mxArray* intens_invers),
             fit_mittel_min, pos_x_min, pos_y_min, flatfield_parameter, intens_normal, intens_invers)

TN_FRAME_MLF(Flatfield_check, Check,
             (mxArray * *fit_abweichung_min, mxArray** pos_x_max, mxArray** pos_y_max, mxArray** pos_x_min,
              mxArray** pos_y_min, mxArray** fit_parameter, mxArray* intens_normal),
             fit_abweichung_min, pos_x_max, pos_y_max, pos_x_min, pos_y_min, fit_parameter, intens_normal)

TN_FRAME_MLX(Flat_fit, Fit)
TN_FRAME_MLX(Flat_filter, Filter)
TN_FRAME_MLX(Flat_max_pos, MaxPos)
TN_FRAME_MLX(Flat_min_pos, MinPos)
TN_FRAME_MLX(Flatfield_par, Par)
TN_FRAME_MLX(Flatfield_check, Check)

namespace FieldFlatten1 {
// The whole library from one table: routines, then its modules in table order.
const TLibraryDecl Declaration{
    Library,
    {{&Par, mlxFlatfield_par},
     {&Check, mlxFlatfield_check},
     {&Filter, mlxFlat_filter},
     {&Fit, mlxFlat_fit},
     {&MaxPos, mlxFlat_max_pos},
     {&MinPos, mlxFlat_min_pos}},
    {},
    {},
    {{libmmfileInitialize, libmmfileTerminate},
     {StartNothing, StopNothing},
     {StartNothing, StopNothing},
     {StartNothing, StopNothing},
     {StartNothing, StopNothing},
     {StartConstants, StopConstants},
     {StartNothing, StopNothing}},
};
} // namespace FieldFlatten1

// Both drivers reach ExtremeBody, which reads MaxStart or MinStart, so the library has to be
// started before they are called.
TN_FRAME_START_STOP(FieldFlatten1, FieldFlatten1::Declaration)
