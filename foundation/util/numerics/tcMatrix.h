#pragma once
// Elementwise vector arithmetic, matrix products, inversion by LU decomposition, shape tests, copying and
// resizing of the utility library's dynamic arrays. Every result is a new array owned by the caller. Vectors are
// TtcDoubleArray or spans of doubles; matrices are TtcFloatMatrix (rows of columns): a matrix has as many rows as
// its length and, by MatrixColumns, as many columns as its first row. Element accesses are bounds-checked and
// raise Rtl::ERangeError outside a row.

#include "foundation/util/arrays/tcUtil.h"
#include "platform/rtl/Interface.h"

#include <cstdint>
#include <span>

namespace BaseRuntime {

struct ItcIFF; // foundation/util/iff/tcIFF.h

// A numerical failure of a matrix operation (a singular matrix).
TN_DECLARE_EXCEPTION(EMatrix, Rtl::Exception);
// Shapes that do not fit the operation.
TN_DECLARE_EXCEPTION(EBadDimensions, EMatrix);
// Vectors of different lengths.
TN_DECLARE_EXCEPTION(EVector, Rtl::Exception);

namespace tcMatrix {

// ---- Elementwise vector routines (results as long as A)

TtcDoubleArray AddConstant(std::span<const double> a, double c);
TtcExtendedArray AddConstant(std::span<const TExtended> a, long double c);
// A[i] + B[i]; EVector "AddVectors: Vectors are not of the same size." when the counts differ.
TtcDoubleArray AddVectors(std::span<const double> a, std::span<const double> b);
// A[i] - B[i]; EVector "SubtractVectors: Vectors are not of the same size." when the counts differ.
TtcDoubleArray SubtractVectors(std::span<const double> a, std::span<const double> b);
TtcDoubleArray ScaleVector(const TtcDoubleArray& a, double f);
TtcExtendedArray ScaleVector(const TtcExtendedArray& a, long double f);
// X to the power A[i], with the platform's general power: 0 to a negative power raises Rtl::EZeroDivide, a
// negative base to a fractional power Rtl::EInvalidOp, a result beyond the double range Rtl::EOverflow.
TtcDoubleArray PowerVector(double x, std::span<const double> a);
// log10(A[i]) for A[i] > 0; log10(5E-324), about -323.30103, for zero, negative and NaN elements.
TtcDoubleArray Log10Vector(std::span<const double> a);
TtcDoubleArray CloneVector(std::span<const double> a);
TtcDoubleArray CopyVector(std::span<const double> a);
TtcDoubleArray CopyVector(const TtcDoubleArray& a); // a storage of its own
// A copy of A[Lo..Hi]: EBadDimensions "SliceVector: [<Lo>...<Hi>] is not a valid range." when Hi < Lo;
// Rtl::ERangeError when Lo or Hi lies outside A.
TtcDoubleArray SliceVector(std::span<const double> a, std::int32_t lo, std::int32_t hi);
// Count elements: Start, then each the previous plus Step (accumulated in double).
TtcDoubleArray FillSeq(double start, double step, std::int32_t count);
// Every element (of every row, of every plane) set to V.
void SetValue(TtcDoubleArray& a, double v);
void SetValue(TtcFloatMatrix& m, double v);
void SetValue(TtcFloatCube& c, double v);
// The sum accumulated in double from index 0; 0 for an empty span.
double SumVector(std::span<const double> a);
double SumArray(std::span<const double> a);

// ---- Extremes

// The first smallest and first largest element's indexes, both 0 when A is empty or nothing qualifies.
void MinMaxIndex(std::span<const double> a, std::int32_t& minIndex, std::int32_t& maxIndex);
std::int32_t MinIndex(std::span<const double> a);
std::int32_t MaxIndex(std::span<const double> a);
// As tcUtil::MinMaxVal (from +1.7e308 and -1.7e308).
void MinMaxVal(std::span<const double> a, double& minValue, double& maxValue);
double MaxVal(std::span<const double> a);
// The smallest element by strict comparison from +1.7e308 (NaNs never win).
double MinVal(std::span<const double> a);
// The largest (smallest) element of all rows; -1.7e308 (+1.7e308) for no rows.
double MaxVal(const TtcFloatMatrix& m);
double MinVal(const TtcFloatMatrix& m);

// ---- Shapes, copies, resizing

std::int32_t MatrixRows(const TtcFloatMatrix& m);
std::int32_t MatrixColumns(const TtcFloatMatrix& m); // 0 for no rows, else the length of row 0
bool IsSquare(const TtcFloatMatrix& m);              // true for no rows
bool IsPaired(const TtcFloatMatrix& m1, const TtcFloatMatrix& m2);
// No element compares unequal to X (a NaN element is not unequal).
bool IsEqual(std::span<const double> a, double x);
// Same count and byte for byte identical elements (so 0.0 and -0.0 differ).
bool IsEqual(std::span<const double> a, std::span<const double> b);
bool IsEqual(const TtcFloatMatrix& m1, const TtcFloatMatrix& m2);
// Rows as M, each a copy of at most MatrixColumns(M) elements of that row.
TtcFloatMatrix CopyMatrix(const TtcFloatMatrix& m);
// Planes as C, rows and columns from C[0] and C[0][0]; an empty C or C[0] gives an empty cube.
TtcFloatCube CopyCube(const TtcFloatCube& c);
// Rows x Cols (Planes x Rows x Cols): kept elements stay, new ones are 0.
void ResizeMatrix(TtcFloatMatrix& m, std::int32_t rows, std::int32_t cols);
void ResizeMatrix(TtcBooleanMatrix& m, std::int32_t rows, std::int32_t cols);
void ResizeMatrix(TtcFloatCube& c, std::int32_t planes, std::int32_t rows, std::int32_t cols);
// M[i][Col] = V[i] for every row; fails the assertion "SetMatrixColumn: matrix rows <> vector size" when the
// row count differs from V's length.
void SetMatrixColumn(TtcFloatMatrix& m, std::int32_t col, const TtcDoubleArray& v);

// ---- Products and inversion

TtcFloatMatrix ScaleMatrix(const TtcFloatMatrix& m, double f);
TtcFloatMatrix MultiplyMatrix(const TtcFloatMatrix& m, double f);
// A x B; EBadDimensions when MatrixColumns(A) differs from MatrixRows(B).
TtcFloatMatrix MultiplyMatrices(const TtcFloatMatrix& a, const TtcFloatMatrix& b);
// A x X for a square A with as many rows as X has elements (EBadDimensions otherwise).
TtcDoubleArray MultiplyMatrixVector(const TtcFloatMatrix& a, std::span<const double> x);
// The inverse by Crout's LU decomposition with implicit partial pivoting. EBadDimensions "Cannot invert a
// non-square matrix."; EMatrix "Singular matrix found during LU decomposition." for a row of zeros. A zero
// pivot is replaced by 1e-20, so a merely rank-deficient matrix gives huge entries rather than an error.
TtcFloatMatrix InvertMatrix(const TtcFloatMatrix& m);

// ---- IFF forms

// A group chunk "FORMEARR" with one nested array chunk per row, in row order, each written with
// WriteAsDoubleArray(row, Exponent) (values as integer multiples of 10^Exponent where their range allows).
Rtl::Intf<ItcIFF> MatrixToIFF(const TtcFloatMatrix& m, std::int32_t exponent);
// A group chunk "FORMZARZ" with one Boolean array chunk per row.
Rtl::Intf<ItcIFF> MatrixToIFF(const TtcBooleanMatrix& m);
// One row per nested chunk, read as extended arrays and rounded to doubles. Nil, empty and simple chunks give an
// empty matrix; the group's type is not checked.
TtcFloatMatrix IFFToMatrix(ItcIFF* iff);
TtcBooleanMatrix IFFToBooleanMatrix(ItcIFF* iff);

} // namespace tcMatrix
} // namespace BaseRuntime
