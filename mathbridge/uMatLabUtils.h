#pragma once
// Conversions between the program's dynamic arrays (Boolean, integer, floating-point and string arrays,
// matrices and cubes) and run-time arrays. None takes the bridge lock: the caller holds it. Every creating
// routine returns an array (the empty array for empty input) that the caller owns; reading routines leave
// their input alone.

#include "foundation/util/arrays/tcUtil.h"
#include "platform/mx/mx.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MathBridge::uMatLabUtils {

using BaseRuntime::TtcBooleanArray;
using BaseRuntime::TtcDoubleArray;
using BaseRuntime::TtcFloatCube;
using BaseRuntime::TtcFloatMatrix;
using BaseRuntime::TtcIntegerArray;
using BaseRuntime::TtcStringArray;

// ---- creating primitives
mxArray* CreateEmptyMxArray();
mxArray* CreateMxArray(const std::vector<mwSize>& dims);
mxArray* CreateOnesMxArray(const std::vector<mwSize>& dims);
mxArray* CreateZerosMxArray(const std::vector<mwSize>& dims);
mxArray* AssignMxArray(mxArray* a);

// ---- program to run time
mxArray* BooleanToMxArray(bool b);
mxArray* DoubleToPMxArray(double d);
mxArray* FloatArrayToMxArray(const TtcDoubleArray& a);
mxArray* FloatArrayToMxArray(const double* start, std::int32_t count);
mxArray* IntegerArrayToMxArray(const TtcIntegerArray& a);
mxArray* IntegerArrayToMxArray(const std::int32_t* start, std::int32_t count);
mxArray* BooleanArrayToMxArray(const TtcBooleanArray& a);
mxArray* FloatArrayToMxMatrix(const TtcDoubleArray& a, bool transpose);
mxArray* FloatArrayToMxMatrix(const double* start, std::int32_t count, bool transpose);
mxArray* IntegerArrayToMxMatrix(const TtcIntegerArray& a, bool transpose);
mxArray* IntegerArrayToMxMatrix(const std::int32_t* start, std::int32_t count, bool transpose);
mxArray* BooleanArrayToMxMatrix(const TtcBooleanArray& a, bool transpose);
mxArray* FloatMatrixToMxMatrix(const TtcFloatMatrix& m, bool transpose);
// A run laid out row by row with exactly two sizes (R, C): element (r, c) = data[r * C + c].
mxArray* FloatMatrixToMxMatrix(const double* data, const std::vector<mwSize>& dims);
mxArray* FloatMatrixToMxMatrix(const double* data, std::int32_t count, const std::vector<mwSize>& dims);
mxArray* IntegerMatrixToMxMatrix(const std::int32_t* data, const std::vector<mwSize>& dims);
mxArray* IntegerMatrixToMxMatrix(const std::int32_t* data, std::int32_t count, const std::vector<mwSize>& dims);
mxArray* BooleanMatrixToMxMatrix(const bool* data, const std::vector<mwSize>& dims);
mxArray* BooleanMatrixToMxMatrix(const bool* data, std::int32_t count, const std::vector<mwSize>& dims);
mxArray* FloatCubeToMxArray(const TtcFloatCube& c);
mxArray* StringToMxArray(const std::string& s);
mxArray* StringArrayToMxArray(const TtcStringArray& a);
mxArray* StringArrayToMxCellArray(const TtcStringArray& a);

// ---- run time to program
bool MxArrayToBoolean(const mxArray* a);
double MxArrayToDouble(const mxArray* a);
TtcDoubleArray MxArrayToFloatArray(const mxArray* a);
// Nearest integer, ties to the even one; NaN gives 0, values beyond the 32-bit range (infinities included)
// give the nearest end of the range.
TtcIntegerArray MxArrayToIntegerArray(const mxArray* a);
TtcBooleanArray MxArrayToBooleanArray(const mxArray* a);
TtcFloatMatrix MxArrayToFloatMatrix(const mxArray* a, bool transpose);
TtcFloatCube MxArrayToFloatCube(const mxArray* a);
std::string MxArrayToStr(const mxArray* a);
TtcStringArray MxArrayToStringArray(const mxArray* a);
TtcFloatMatrix TransposeFloatMatrix(const TtcFloatMatrix& m);
std::int32_t RoundToInteger(double v);

// A Cols-by-Rows array whose first column begins with v1, v2 (Rows >= 1, Cols >= 2); the empty array with empty.
mxArray* setDoubleToPmx(double v1, double v2, std::int32_t rows, std::int32_t cols, bool empty);

// ---- names kept for older callers
inline mxArray* BooleanToPMxArray(bool b) { return BooleanToMxArray(b); }
inline bool PMxArrayToBoolean(const mxArray* a) { return MxArrayToBoolean(a); }
inline double PMxArrayToDouble(const mxArray* a) { return MxArrayToDouble(a); }
inline TtcDoubleArray PMxArrayToTcFloatArray(const mxArray* a) { return MxArrayToFloatArray(a); }
inline TtcFloatCube PMxArrayToTcFloatCube(const mxArray* a) { return MxArrayToFloatCube(a); }
inline TtcFloatMatrix PMxArrayToTcFloatMatrix(const mxArray* a) { return MxArrayToFloatMatrix(a, false); }
inline mxArray* TcFloatArrayToPMxArray(const TtcDoubleArray& a) { return FloatArrayToMxArray(a); }
inline mxArray* TcFloatCubeToPMxArray(const TtcFloatCube& c) { return FloatCubeToMxArray(c); }
inline mxArray* TcFloatMatrixToPMxArray(const TtcFloatMatrix& m) { return FloatMatrixToMxMatrix(m, false); }
inline mxArray* TcFloatMatrixToPMxArray2(const TtcFloatMatrix& m) { return FloatMatrixToMxMatrix(m, false); }
inline TtcFloatMatrix TransposeTtcMatrix(const TtcFloatMatrix& m) { return TransposeFloatMatrix(m); }

} // namespace MathBridge::uMatLabUtils
