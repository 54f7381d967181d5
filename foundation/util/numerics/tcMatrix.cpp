/*
 * Provides vector and matrix arithmetic as free functions that return new arrays, apart from the
 * routines that fill, resize or write a column of an array passed by reference. Sums, differences
 * and products of double vectors and matrices hand each result to Op with its operands, while
 * inversion hands Checked the finished value of an inner loop. A matrix takes its width from row
 * 0, and the copying routines cut or pad the other rows to it. InvertMatrix factors a private copy
 * and solves for one column at a time. The IFF forms hold one nested chunk per row, read back
 * through ReadRows.
 */
#include "foundation/util/numerics/tcMatrix.h"

#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/numerics/FloatFaults.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace BaseRuntime::tcMatrix {

using FloatFaults::Op;

namespace {

// Start value of the extreme searches. It lies slightly below the largest double (about
// 1.797e308), so a minimum over elements that are all larger than 1.7e308 still comes out as
// 1.7e308.
constexpr double kBig = 1.7e308;
constexpr double kTinyPivot = 1e-20;

TtcDoubleArray NewVector(std::size_t n) {
    TtcDoubleArray r;
    r.SetLength(static_cast<std::ptrdiff_t>(n));
    return r;
}

// Gives a row of exactly cols elements: a longer row is cut and a shorter one keeps zeros at its
// end.
TtcDoubleArray CopyRow(const TtcDoubleArray& row, std::int32_t cols) {
    TtcDoubleArray r;
    r.SetLength(cols);
    const std::int32_t n = std::min(cols, row.Length());
    for (std::int32_t j = 0; j < n; ++j) r.Data()[j] = row.Data()[j];
    return r;
}

} // namespace

// ---- Elementwise vector routines

TtcDoubleArray AddConstant(std::span<const double> a, double c) {
    TtcDoubleArray r = NewVector(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) r.Data()[i] = Op(a[i] + c, a[i], c);
    return r;
}

// Unlike the double version, the long double sum is stored without passing through Op.
TtcExtendedArray AddConstant(std::span<const TExtended> a, long double c) {
    TtcExtendedArray r;
    r.SetLength(static_cast<std::ptrdiff_t>(a.size()));
    for (std::size_t i = 0; i < a.size(); ++i) r.Data()[i] = TExtended::From(a[i].Value() + c);
    return r;
}

TtcDoubleArray AddVectors(std::span<const double> a, std::span<const double> b) {
    if (a.size() != b.size()) throw EVector("AddVectors: Vectors are not of the same size.");
    TtcDoubleArray r = NewVector(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) r.Data()[i] = Op(a[i] + b[i], a[i], b[i]);
    return r;
}

TtcDoubleArray SubtractVectors(std::span<const double> a, std::span<const double> b) {
    if (a.size() != b.size()) throw EVector("SubtractVectors: Vectors are not of the same size.");
    TtcDoubleArray r = NewVector(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) r.Data()[i] = Op(a[i] - b[i], a[i], b[i]);
    return r;
}

TtcDoubleArray ScaleVector(const TtcDoubleArray& a, double f) {
    TtcDoubleArray r = NewVector(static_cast<std::size_t>(a.Length()));
    for (std::int32_t i = 0; i < a.Length(); ++i) r.Data()[i] = Op(a.Data()[i] * f, a.Data()[i], f);
    return r;
}

TtcExtendedArray ScaleVector(const TtcExtendedArray& a, long double f) {
    TtcExtendedArray r;
    r.SetLength(a.Length());
    for (std::int32_t i = 0; i < a.Length(); ++i) r.Data()[i] = TExtended::From(a.Data()[i].Value() * f);
    return r;
}

TtcDoubleArray PowerVector(double x, std::span<const double> a) {
    TtcDoubleArray r = NewVector(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double e = a[i];
        double v;
        // The zero exponent is tested first, so 0 to the power 0 gives 1 and never reaches the
        // zero-base cases below.
        if (e == 0) {
            v = 1;
        } else if (x == 0 && e > 0) {
            v = 0;
        } else {
            if (x == 0 && e < 0) FloatFaults::RaiseZeroDivide();
            // A whole exponent is allowed for a negative base: -2 to the power 3 gives -8, while
            // -8 to the power 0.5 raises. A NaN exponent also counts as fractional here, because
            // NaN differs from itself.
            if (x < 0 && std::trunc(e) != e) FloatFaults::RaiseInvalidOp();
            v = Op(std::pow(x, e), x, e);
        }
        r.Data()[i] = v;
    }
    return r;
}

TtcDoubleArray Log10Vector(std::span<const double> a) {
    // The logarithm of the smallest positive number the format can write, computed where 5E-324 is exact.
    static const double kFloor = static_cast<double>(std::log10(5e-324L));
    TtcDoubleArray r = NewVector(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) r.Data()[i] = a[i] > 0 ? std::log10(a[i]) : kFloor;
    return r;
}

TtcDoubleArray CloneVector(std::span<const double> a) { return TtcDoubleArray::FromSpan(a); }
TtcDoubleArray CopyVector(std::span<const double> a) { return TtcDoubleArray::FromSpan(a); }
TtcDoubleArray CopyVector(const TtcDoubleArray& a) { return a.Copy(); }

TtcDoubleArray SliceVector(std::span<const double> a, std::int32_t lo, std::int32_t hi) {
    // Tested before the bounds, so a reversed range gives EBadDimensions even when its indexes
    // also lie outside the array.
    if (hi < lo)
        throw EBadDimensions("SliceVector: [" + std::to_string(lo) + "..." + std::to_string(hi) +
                             "] is not a valid range.");
    // Signed 64-bit arithmetic makes this -1 for an empty array, where the unsigned size minus 1
    // would wrap to a huge value. Any lo >= 0 then fails the test below.
    const auto high = static_cast<std::int64_t>(a.size()) - 1;
    if (lo < 0 || lo > high || hi > high) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return TtcDoubleArray::FromSpan(a.subspan(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo + 1)));
}

// Rounding errors add up because each value comes from the one before: with start 0 and step 0.1,
// element 10 is 0.9999999999999999, not 1. A step of 0 gives a constant vector, which InvertMatrix
// uses to obtain zeros.
TtcDoubleArray FillSeq(double start, double step, std::int32_t count) {
    TtcDoubleArray r;
    r.SetLength(count);
    double v = start;
    for (std::int32_t i = 0; i < count; ++i) {
        r.Data()[i] = v;
        v += step;
    }
    return r;
}

void SetValue(TtcDoubleArray& a, double v) {
    for (double& x : a) x = v;
}

void SetValue(TtcFloatMatrix& m, double v) {
    for (TtcDoubleArray& row : m) SetValue(row, v);
}

void SetValue(TtcFloatCube& c, double v) {
    for (TtcFloatMatrix& plane : c) SetValue(plane, v);
}

// Each partial sum goes through Op, so the order of the elements matters: 1e308, 1e308, -1e308
// already overflows at the second element although the exact total would fit.
double SumVector(std::span<const double> a) {
    double s = 0;
    for (double x : a) s = Op(s + x, s, x);
    return s;
}

double SumArray(std::span<const double> a) { return SumVector(a); }

// ---- Extremes

void MinMaxIndex(std::span<const double> a, std::int32_t& minIndex, std::int32_t& maxIndex) {
    tcUtil::MinMaxIndex(a, minIndex, maxIndex);
    // A negative index means that no element was found. Turning it into 0 makes that case look
    // like a hit on the first element, so callers must test for an empty array before they use the
    // index.
    if (minIndex < 0) minIndex = 0;
    if (maxIndex < 0) maxIndex = 0;
}

std::int32_t MinIndex(std::span<const double> a) {
    std::int32_t lo, hi;
    MinMaxIndex(a, lo, hi);
    return lo;
}

std::int32_t MaxIndex(std::span<const double> a) {
    std::int32_t lo, hi;
    MinMaxIndex(a, lo, hi);
    return hi;
}

void MinMaxVal(std::span<const double> a, double& minValue, double& maxValue) {
    tcUtil::MinMaxVal(a, minValue, maxValue);
}

double MaxVal(std::span<const double> a) {
    double lo, hi;
    MinMaxVal(a, lo, hi);
    return hi;
}

double MinVal(std::span<const double> a) {
    double lo = kBig;
    for (double x : a)
        if (x < lo) lo = x;
    return lo;
}

double MaxVal(const TtcFloatMatrix& m) {
    // Rows are reduced one by one and then compared, so rows of different lengths need no special
    // care.
    double hi = -kBig;
    for (const TtcDoubleArray& row : m) hi = std::max(hi, MaxVal(row));
    return hi;
}

double MinVal(const TtcFloatMatrix& m) {
    double lo = kBig;
    for (const TtcDoubleArray& row : m)
        for (double x : row)
            if (x < lo) lo = x;
    return lo;
}

// ---- Shapes, copies, resizing

std::int32_t MatrixRows(const TtcFloatMatrix& m) { return m.Length(); }

// Only row 0 is consulted. Routines that rely on this width do not learn from it whether later
// rows are shorter or longer.
std::int32_t MatrixColumns(const TtcFloatMatrix& m) { return m.Empty() ? 0 : m[0].Length(); }

// Compares every row with the row count, so a ragged matrix is refused as well. InvertMatrix and
// MultiplyMatrixVector depend on this before they read rows through raw pointers.
bool IsSquare(const TtcFloatMatrix& m) {
    for (const TtcDoubleArray& row : m)
        if (row.Length() != m.Length()) return false;
    return true;
}

// Compares lengths row by row rather than through MatrixColumns, so two ragged matrices pair up
// when their rows match one for one.
bool IsPaired(const TtcFloatMatrix& m1, const TtcFloatMatrix& m2) {
    if (m1.Length() != m2.Length()) return false;
    for (std::int32_t i = 0; i < m1.Length(); ++i)
        if (m1[i].Length() != m2[i].Length()) return false;
    return true;
}

// In C++ a NaN compares unequal to everything, hence the explicit tests. If x itself is NaN, the
// result is true for any array.
bool IsEqual(std::span<const double> a, double x) {
    for (double e : a)
        if (!std::isnan(e) && !std::isnan(x) && e != x) return false;
    return true;
}

// The byte comparison makes NaNs with the same bits equal, unlike the overload for a single value.
// The empty case is settled first because memcmp must not be given null pointers, even for zero
// bytes.
bool IsEqual(std::span<const double> a, std::span<const double> b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool IsEqual(const TtcFloatMatrix& m1, const TtcFloatMatrix& m2) {
    if (m1.Length() != m2.Length()) return false;
    for (std::int32_t i = 0; i < m1.Length(); ++i)
        if (!IsEqual(std::span<const double>(m1[i]), std::span<const double>(m2[i]))) return false;
    return true;
}

// The result is always rectangular: rows of 3, 2 and 5 elements become three rows of 3, the second
// ending in a zero and the third losing two elements.
TtcFloatMatrix CopyMatrix(const TtcFloatMatrix& m) {
    const std::int32_t cols = MatrixColumns(m);
    TtcFloatMatrix r;
    r.SetLength(m.Length());
    for (std::int32_t i = 0; i < m.Length(); ++i) r[i] = CopyRow(m[i], cols);
    return r;
}

TtcFloatCube CopyCube(const TtcFloatCube& c) {
    TtcFloatCube r;
    // Also protects the two lines below, which read the common shape from c[0] and c[0][0].
    if (c.Empty() || c[0].Empty()) return r;
    const std::int32_t rows = c[0].Length();
    const std::int32_t cols = c[0][0].Length();
    r.SetLength(c.Length());
    for (std::int32_t p = 0; p < c.Length(); ++p) {
        TtcFloatMatrix plane;
        plane.SetLength(rows);
        // Planes with fewer rows than plane 0 are filled up with rows of zeros, and surplus rows
        // are dropped.
        for (std::int32_t i = 0; i < rows; ++i)
            plane[i] = i < c[p].Length() ? CopyRow(c[p][i], cols) : CopyRow(TtcDoubleArray(), cols);
        r[p] = plane;
    }
    return r;
}

void ResizeMatrix(TtcFloatMatrix& m, std::int32_t rows, std::int32_t cols) {
    // Checked before m changes, so a negative width leaves the matrix as it was. It is also caught
    // when rows is 0 and the loop below never runs.
    if (cols < 0) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    m.SetLength(rows);
    for (TtcDoubleArray& row : m) row.SetLength(cols);
}

void ResizeMatrix(TtcBooleanMatrix& m, std::int32_t rows, std::int32_t cols) {
    if (cols < 0) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    m.SetLength(rows);
    for (TtcBooleanArray& row : m) row.SetLength(cols);
}

void ResizeMatrix(TtcFloatCube& c, std::int32_t planes, std::int32_t rows, std::int32_t cols) {
    // Both sizes are checked here because with no planes the inner ResizeMatrix would never be
    // called to check them.
    if (rows < 0 || cols < 0) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    c.SetLength(planes);
    for (TtcFloatMatrix& plane : c) ResizeMatrix(plane, rows, cols);
}

void SetMatrixColumn(TtcFloatMatrix& m, std::int32_t col, const TtcDoubleArray& v) {
    Rtl::Assert(m.Length() == v.Length(), "SetMatrixColumn: matrix rows <> vector size", "tcMatrix");
    // A row too short for col raises during the loop, after the rows above it have already been
    // written.
    for (std::int32_t i = 0; i < m.Length(); ++i) m[i][col] = v[i];
}

// ---- Products and inversion

TtcFloatMatrix ScaleMatrix(const TtcFloatMatrix& m, double f) {
    TtcFloatMatrix r;
    r.SetLength(m.Length());
    // Each row is scaled at its own length, so a ragged matrix keeps its shape here, whereas
    // MultiplyMatrix makes it rectangular.
    for (std::int32_t i = 0; i < m.Length(); ++i) r[i] = ScaleVector(m[i], f);
    return r;
}

TtcFloatMatrix MultiplyMatrix(const TtcFloatMatrix& m, double f) {
    // Working in place is possible because CopyMatrix returns separate rows; m stays unchanged.
    TtcFloatMatrix r = CopyMatrix(m);
    for (TtcDoubleArray& row : r)
        for (double& x : row) x = Op(x * f, x, f);
    return r;
}

TtcFloatMatrix MultiplyMatrices(const TtcFloatMatrix& a, const TtcFloatMatrix& b) {
    // The shared dimension: a 2 x 3 matrix times a 3 x 4 matrix has inner 3 and gives 2 x 4. It
    // comes from the first row of a, so a shorter later row raises at the checked access a[i][k].
    const std::int32_t inner = MatrixColumns(a);
    if (inner != MatrixRows(b))
        throw EBadDimensions(
            "MultiplyMatrices: Number of columns in first array and rows in second array don't match.");
    const std::int32_t rows = MatrixRows(a), cols = MatrixColumns(b);
    TtcFloatMatrix c;
    ResizeMatrix(c, rows, cols);
    for (std::int32_t i = 0; i < rows; ++i)
        for (std::int32_t j = 0; j < cols; ++j) {
            double s = 0;
            for (std::int32_t k = 0; k < inner; ++k) {
                const double p = Op(a[i][k] * b[k][j], a[i][k], b[k][j]);
                s = Op(s + p, s, p);
            }
            c[i][j] = s;
        }
    return c;
}

TtcDoubleArray MultiplyMatrixVector(const TtcFloatMatrix& a, std::span<const double> x) {
    if (!IsSquare(a)) throw EBadDimensions("MultiplyMatrixVector: A matrix is not square.");
    if (static_cast<std::size_t>(a.Length()) != x.size())
        throw EBadDimensions("MultiplyMatrixVector: Size of A is not the same as X.");
    TtcDoubleArray y = NewVector(x.size());
    for (std::int32_t i = 0; i < a.Length(); ++i) {
        // The unchecked Data() access below relies on the two tests above: every row has exactly
        // x.size() elements.
        const TtcDoubleArray& row = a[i];
        double s = 0;
        for (std::size_t j = 0; j < x.size(); ++j) {
            const double p = Op(row.Data()[j] * x[j], row.Data()[j], x[j]);
            s = Op(s + p, s, p);
        }
        y.Data()[i] = s;
    }
    return y;
}

TtcFloatMatrix InvertMatrix(const TtcFloatMatrix& m) {
    if (!IsSquare(m)) throw EBadDimensions("Cannot invert a non-square matrix.");
    using FloatFaults::Checked;
    const std::int32_t n = m.Length();
    // The factors overwrite this copy: U on and above the diagonal, the multipliers of L below it.
    // The diagonal of L is 1 throughout and is not stored.
    TtcFloatMatrix a = CopyMatrix(m);
    // Plain row pointers: the shape is checked, and the loops below are the whole cost of the routine.
    std::vector<double*> r(static_cast<std::size_t>(n));
    // Swapping these pointers later exchanges rows without moving elements. They point into a,
    // which must not be resized while they are in use.
    for (std::int32_t i = 0; i < n; ++i) r[i] = a[i].Data();

    // Crout's LU decomposition with implicit partial pivoting: pivots are chosen as if every row were scaled
    // to a largest element of 1.
    std::vector<double> scale(static_cast<std::size_t>(n));
    // perm[j] is the row exchanged with row j at step j. It is a list of successive exchanges, not
    // a finished ordering, so it must be replayed from 0 upwards.
    std::vector<std::int32_t> perm(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        double big = 0;
        for (std::int32_t j = 0; j < n; ++j) {
            const double v = std::fabs(Checked(r[i][j]));
            if (v > big) big = v;
        }
        if (big == 0) throw EMatrix("Singular matrix found during LU decomposition.");
        scale[i] = 1.0 / big;
    }
    for (std::int32_t j = 0; j < n; ++j) {
        // Entries above the diagonal. The rows must go upwards, because each entry uses the
        // finished entries of the same column above it.
        for (std::int32_t i = 0; i < j; ++i) {
            double s = r[i][j];
            for (std::int32_t k = 0; k < i; ++k) s -= r[i][k] * r[k][j];
            r[i][j] = Checked(s);
        }
        double best = 0;
        std::int32_t p = j;
        // Entries on and below the diagonal, not yet divided by the pivot. For the rows (1, 2) and
        // (3, 4) the scales are 1/2 and 1/4, so the candidates in column 0 are 0.5 and 0.75 and
        // the second row becomes the pivot row.
        for (std::int32_t i = j; i < n; ++i) {
            double s = r[i][j];
            for (std::int32_t k = 0; k < j; ++k) s -= r[i][k] * r[k][j];
            r[i][j] = Checked(s);
            const double candidate = std::fabs(s) * scale[i];
            // Greater or equal: among equal candidates the last row wins.
            if (candidate >= best) {
                best = candidate;
                p = i;
            }
        }
        if (p != j) {
            std::swap(r[p], r[j]);
            // Only the displaced row needs its scale again; row j now holds the pivot and is not a
            // candidate in later columns.
            scale[p] = scale[j];
        }
        perm[j] = p;
        // Keeps the divisions by the pivot below and in the back substitution away from zero. The
        // rows (1, 2) and (2, 4) leave a second pivot of 0, which becomes 1e-20, and the inverse
        // then has entries around 1e20. Small negative pivots are replaced by the positive value
        // too.
        if (std::fabs(r[j][j]) < kTinyPivot) r[j][j] = kTinyPivot;
        if (j < n - 1) {
            const double d = r[j][j];
            for (std::int32_t i = j + 1; i < n; ++i) r[i][j] = Checked(r[i][j] / d);
        }
    }

    // One forward and back substitution per column of the identity.
    TtcFloatMatrix result;
    ResizeMatrix(result, n, n);
    for (std::int32_t c = 0; c < n; ++c) {
        TtcDoubleArray b = FillSeq(0, 0, n);
        b[c] = 1;
        double* x = b.Data();
        // Index of the first nonzero element met in the reordered right-hand side, or -1 so far.
        // Products with the zeros before it would add nothing and are skipped.
        std::int32_t first = -1;
        for (std::int32_t i = 0; i < n; ++i) {
            // Replays the exchange of step i while substituting: the element at ip is taken out
            // and the one at i moves into its place.
            const std::int32_t ip = perm[i];
            double t = x[ip];
            x[ip] = x[i];
            if (first >= 0) {
                for (std::int32_t k = first; k < i; ++k) t -= r[i][k] * x[k];
            } else if (t != 0) {
                first = i;
            }
            x[i] = Checked(t);
        }
        // Runs from the last row up, since each unknown needs those after it. For the rows (1, 2)
        // and (3, 4), column 0 gives 4/3 - 4/3 + 1 / (2/3) = 1.5 and then (0 - 4 * 1.5) / 3 = -2.
        for (std::int32_t i = n - 1; i >= 0; --i) {
            double s = x[i];
            for (std::int32_t k = i + 1; k < n; ++k) s -= r[i][k] * x[k];
            x[i] = Checked(s / r[i][i]);
        }
        SetMatrixColumn(result, c, b);
    }
    return result;
}

// ---- IFF forms

Rtl::Intf<ItcIFF> MatrixToIFF(const TtcFloatMatrix& m, std::int32_t exponent) {
    Rtl::Intf<ItcIFF> group = CotcIFF::CreateInstance("FORMEARR");
    // Each row is written at its own length, so the width of the matrix is not recorded separately
    // and rows of different lengths stay different.
    for (const TtcDoubleArray& row : m) {
        Rtl::Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
        chunk->WriteAsDoubleArray(row, exponent);
        group->SetNextChunk(chunk.get());
    }
    return group;
}

Rtl::Intf<ItcIFF> MatrixToIFF(const TtcBooleanMatrix& m) {
    Rtl::Intf<ItcIFF> group = CotcIFF::CreateInstance("FORMZARZ");
    for (const TtcBooleanArray& row : m) {
        Rtl::Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
        chunk->SetAsBooleanArray(row);
        group->SetNextChunk(chunk.get());
    }
    return group;
}

namespace {
// Shared loop of both readers; read turns one nested chunk into a row, so the two matrix types
// differ only in that function.
template <class Row, class Read>
TtcDynArray<Row> ReadRows(ItcIFF* iff, Read read) {
    TtcDynArray<Row> m;
    // The null test must come first, as the other two call through the pointer.
    if (!iff || iff->GetIsEmpty() || iff->GetIsSimple()) return m;
    // Starts at the first chunk wherever the caller's reading stood. Afterwards the group's
    // position is at its end.
    iff->Rewind();
    while (!iff->GetEOT()) {
        Rtl::Intf<ItcIFF> chunk = iff->GetNextChunk();
        // The number of rows is not asked for beforehand, so the matrix grows by one row per
        // chunk.
        m.SetLength(m.Length() + 1);
        m[m.Length() - 1] = read(chunk.get());
    }
    return m;
}
} // namespace

TtcFloatMatrix IFFToMatrix(ItcIFF* iff) {
    return ReadRows<TtcDoubleArray>(iff, [](ItcIFF* chunk) {
        const TtcExtendedArray e = chunk->GetAsExtendedArray();
        TtcDoubleArray row;
        row.SetLength(e.Length());
        // The array gets its full length before this loop, which writes through unchecked Data()
        // access.
        for (std::int32_t j = 0; j < e.Length(); ++j) row.Data()[j] = static_cast<double>(e.Data()[j].Value());
        return row;
    });
}

TtcBooleanMatrix IFFToBooleanMatrix(ItcIFF* iff) {
    return ReadRows<TtcBooleanArray>(iff, [](ItcIFF* chunk) { return chunk->GetAsBooleanArray(); });
}

} // namespace BaseRuntime::tcMatrix
