#include "mathbridge/uMatLabUtils.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace BaseRuntime;

namespace MathBridge::uMatLabUtils {

namespace {

// A creating routine's own context: the new array is bound to a local variable while it is filled; the
// context closes whatever happens, and the array survives it as the caller's temporary.
class TCreateScope {
public:
    TCreateScope() { mlfEnterNewContext(0, 0); }
    ~TCreateScope() {
        if (FOpen) {
            mlfRestorePreviousContext(0, 0);
            mxDestroyArray(Var);
        }
    }
    TCreateScope(const TCreateScope&) = delete;
    TCreateScope& operator=(const TCreateScope&) = delete;
    mxArray* Return() {
        FOpen = false;
        mlfRestorePreviousContext(0, 0);
        return mlfReturnValue(Var);
    }
    mxArray* Var = nullptr;

private:
    bool FOpen = true;
};

// A reading routine's context, with the array as its one input.
class TReadScope {
public:
    explicit TReadScope(const mxArray* a) : FArray(const_cast<mxArray*>(a)) { mlfEnterNewContext(0, 1, FArray); }
    ~TReadScope() { mlfRestorePreviousContext(0, 1, FArray); }
    TReadScope(const TReadScope&) = delete;
    TReadScope& operator=(const TReadScope&) = delete;

private:
    mxArray* FArray;
};

mxArray* Vector(std::int32_t count, bool transpose, bool matrix) {
    if (!matrix) return CreateMxArray({static_cast<mwSize>(count)});
    return transpose ? CreateMxArray({1, static_cast<mwSize>(count)}) : CreateMxArray({static_cast<mwSize>(count), 1});
}

template <class T, class Conv>
mxArray* FromRun(const T* start, std::int32_t count, bool transpose, bool matrix, Conv conv) {
    if (count <= 0 || !start) return CreateEmptyMxArray();
    TCreateScope scope;
    mlfAssign(&scope.Var, Vector(count, transpose, matrix));
    if (double* pr = mlfGetPr(scope.Var)) {
        if constexpr (std::is_same_v<T, double>)
            std::memcpy(pr, start, static_cast<std::size_t>(count) * sizeof(double));
        else
            for (std::int32_t i = 0; i < count; ++i) pr[i] = conv(start[i]);
    }
    return scope.Return();
}

template <class T, class Conv>
mxArray* FromRowMajor(const T* data, std::int64_t count, const std::vector<mwSize>& dims, Conv conv) {
    if (dims.size() != 2 || !data) return CreateEmptyMxArray();
    const mwSize rows = dims[0], cols = dims[1];
    if (count >= 0 && (count == 0 || static_cast<std::uint64_t>(count) != rows * cols)) return CreateEmptyMxArray();
    if (rows == 0 || cols == 0) return CreateEmptyMxArray();
    TCreateScope scope;
    mlfAssign(&scope.Var, CreateMxArray(dims));
    if (double* pr = mlfGetPr(scope.Var)) {
        for (mwSize c = 0; c < cols; ++c)
            for (mwSize r = 0; r < rows; ++r) *pr++ = conv(data[r * cols + c]);
    }
    return scope.Return();
}

constexpr auto AsDouble = [](auto v) { return static_cast<double>(v); };
constexpr auto BoolAsDouble = [](bool v) { return v ? 1.0 : 0.0; };

mxArray* SizedBy(mxArray* (*fn)(mxArray*, ...), const std::vector<mwSize>& dims) {
    if (dims.empty() || dims.size() > 3) return CreateEmptyMxArray();
    std::vector<mxArray*> sizes;
    for (mwSize d : dims) sizes.push_back(mlfScalar(static_cast<double>(d)));
    mxArray* r = nullptr;
    try {
        if (sizes.size() == 1) r = fn(sizes[0], nullptr);
        else if (sizes.size() == 2) r = fn(sizes[0], sizes[1], nullptr);
        else r = fn(sizes[0], sizes[1], sizes[2], nullptr);
    } catch (...) {
        for (mxArray* s : sizes) mxDestroyArray(s);
        throw;
    }
    for (mxArray* s : sizes) mxDestroyArray(s);
    return r;
}

} // namespace

mxArray* CreateEmptyMxArray() { return mclCreateEmptyArray(); }

mxArray* CreateMxArray(const std::vector<mwSize>& dims) {
    if (dims.empty()) return CreateEmptyMxArray();
    return mxCreateNumericArray(dims.size(), dims.data(), mxDOUBLE_CLASS, mxREAL);
}

mxArray* CreateOnesMxArray(const std::vector<mwSize>& dims) { return SizedBy(&mlfOnes, dims); }
mxArray* CreateZerosMxArray(const std::vector<mwSize>& dims) { return SizedBy(&mlfZeros, dims); }

mxArray* AssignMxArray(mxArray* a) {
    mxArray* var = nullptr;
    mlfAssign(&var, a);
    return var;
}

mxArray* BooleanToMxArray(bool b) { return mlfScalar(b ? 1.0 : 0.0); }
mxArray* DoubleToPMxArray(double d) { return mlfScalar(d); }

mxArray* FloatArrayToMxArray(const TtcDoubleArray& a) { return FloatArrayToMxArray(a.Data(), a.Length()); }
mxArray* FloatArrayToMxArray(const double* start, std::int32_t count) {
    return FromRun(start, count, false, false, AsDouble);
}
mxArray* IntegerArrayToMxArray(const TtcIntegerArray& a) { return IntegerArrayToMxArray(a.Data(), a.Length()); }
mxArray* IntegerArrayToMxArray(const std::int32_t* start, std::int32_t count) {
    return FromRun(start, count, false, false, AsDouble);
}
mxArray* BooleanArrayToMxArray(const TtcBooleanArray& a) {
    return FromRun(a.Data(), a.Length(), false, false, BoolAsDouble);
}
mxArray* FloatArrayToMxMatrix(const TtcDoubleArray& a, bool transpose) {
    return FloatArrayToMxMatrix(a.Data(), a.Length(), transpose);
}
mxArray* FloatArrayToMxMatrix(const double* start, std::int32_t count, bool transpose) {
    return FromRun(start, count, transpose, true, AsDouble);
}
mxArray* IntegerArrayToMxMatrix(const TtcIntegerArray& a, bool transpose) {
    return IntegerArrayToMxMatrix(a.Data(), a.Length(), transpose);
}
mxArray* IntegerArrayToMxMatrix(const std::int32_t* start, std::int32_t count, bool transpose) {
    return FromRun(start, count, transpose, true, AsDouble);
}
mxArray* BooleanArrayToMxMatrix(const TtcBooleanArray& a, bool transpose) {
    return FromRun(a.Data(), a.Length(), transpose, true, BoolAsDouble);
}

mxArray* FloatMatrixToMxMatrix(const TtcFloatMatrix& m, bool transpose) {
    const std::int32_t rows = m.Length();
    const std::int32_t cols = rows > 0 ? m[0].Length() : 0;
    if (rows == 0 || cols == 0) return CreateEmptyMxArray();
    TCreateScope scope;
    const mwSize r = static_cast<mwSize>(rows), c = static_cast<mwSize>(cols);
    mlfAssign(&scope.Var, transpose ? CreateMxArray({c, r}) : CreateMxArray({r, c}));
    if (double* pr = mlfGetPr(scope.Var)) {
        for (std::int32_t i = 0; i < rows; ++i) {
            const TtcDoubleArray& row = m.Data()[i];
            const double* cells = row.Data();
            const std::int32_t n = std::min(row.Length(), cols); // a short row gives zeros (already there)
            for (std::int32_t j = 0; j < n; ++j) {
                if (transpose) pr[static_cast<mwSize>(j) + static_cast<mwSize>(i) * c] = cells[j];
                else pr[static_cast<mwSize>(i) + static_cast<mwSize>(j) * r] = cells[j];
            }
        }
    }
    return scope.Return();
}

mxArray* FloatMatrixToMxMatrix(const double* data, const std::vector<mwSize>& dims) {
    return FromRowMajor(data, -1, dims, AsDouble);
}
mxArray* FloatMatrixToMxMatrix(const double* data, std::int32_t count, const std::vector<mwSize>& dims) {
    return FromRowMajor(data, count, dims, AsDouble);
}
mxArray* IntegerMatrixToMxMatrix(const std::int32_t* data, const std::vector<mwSize>& dims) {
    return FromRowMajor(data, -1, dims, AsDouble);
}
mxArray* IntegerMatrixToMxMatrix(const std::int32_t* data, std::int32_t count, const std::vector<mwSize>& dims) {
    return FromRowMajor(data, count, dims, AsDouble);
}
mxArray* BooleanMatrixToMxMatrix(const bool* data, const std::vector<mwSize>& dims) {
    return FromRowMajor(data, -1, dims, BoolAsDouble);
}
mxArray* BooleanMatrixToMxMatrix(const bool* data, std::int32_t count, const std::vector<mwSize>& dims) {
    return FromRowMajor(data, count, dims, BoolAsDouble);
}

mxArray* FloatCubeToMxArray(const TtcFloatCube& cube) {
    const std::int32_t d0 = cube.Length();
    const std::int32_t d1 = d0 > 0 ? cube[0].Length() : 0;
    const std::int32_t d2 = d1 > 0 ? cube[0][0].Length() : 0;
    if (d0 == 0 || d1 == 0 || d2 == 0) return CreateEmptyMxArray();
    TCreateScope scope;
    const mwSize n0 = static_cast<mwSize>(d0), n1 = static_cast<mwSize>(d1);
    mlfAssign(&scope.Var, CreateMxArray({n0, n1, static_cast<mwSize>(d2)}));
    if (double* pr = mlfGetPr(scope.Var)) {
        for (std::int32_t i = 0; i < d0; ++i) {
            const TtcFloatMatrix& plane = cube.Data()[i];
            const std::int32_t rows = std::min(plane.Length(), d1);
            for (std::int32_t j = 0; j < rows; ++j) {
                const TtcDoubleArray& row = plane.Data()[j];
                const double* cells = row.Data();
                const std::int32_t n = std::min(row.Length(), d2);
                double* out = pr + static_cast<mwSize>(i) + static_cast<mwSize>(j) * n0;
                for (std::int32_t k = 0; k < n; ++k) out[static_cast<mwSize>(k) * n0 * n1] = cells[k];
            }
        }
    }
    return scope.Return();
}

mxArray* StringToMxArray(const std::string& s) {
    if (s.empty()) return CreateEmptyMxArray();
    return mxCreateString(s.c_str());
}

mxArray* StringArrayToMxArray(const TtcStringArray& a) {
    const std::int32_t n = a.Length();
    // The table of the strings' characters; a zero-filled block, freed after the call.
    auto** table = static_cast<const char**>(mxCalloc(static_cast<std::size_t>(n > 0 ? n : 1), sizeof(char*)));
    if (!table) mlfError("Out of memory.");
    for (std::int32_t i = 0; i < n; ++i) table[i] = a.Data()[i].c_str();
    mxArray* r = nullptr;
    try {
        r = mxCreateCharMatrixFromStrings(static_cast<mwSize>(n), table);
    } catch (...) {
        mxFree(table);
        throw;
    }
    mxFree(table);
    return r;
}

mxArray* StringArrayToMxCellArray(const TtcStringArray& a) {
    const mwSize sizes[1] = {static_cast<mwSize>(a.Length())};
    mxArray* cell = mxCreateCellArray(1, sizes);
    for (std::int32_t i = 0; i < a.Length(); ++i) mxSetCell(cell, static_cast<mwIndex>(i), StringToMxArray(a.Data()[i]));
    return cell;
}

bool MxArrayToBoolean(const mxArray* a) {
    if (!a) return false;
    TReadScope scope(a);
    const double* pr = mxGetPr(a);
    if (!pr) return false;
    return pr[0] != 0.0 && !std::isnan(pr[0]);
}

double MxArrayToDouble(const mxArray* a) {
    if (!a) return std::numeric_limits<double>::quiet_NaN();
    TReadScope scope(a);
    const double* pr = mxGetPr(a);
    return pr ? pr[0] : std::numeric_limits<double>::quiet_NaN();
}

TtcDoubleArray MxArrayToFloatArray(const mxArray* a) {
    TtcDoubleArray r;
    if (!a) return r;
    TReadScope scope(a);
    const mwSize n = mxGetNumberOfElements(a);
    r.SetLength(static_cast<std::ptrdiff_t>(n));
    if (const double* pr = mxGetPr(a); pr && n) std::memcpy(r.Data(), pr, n * sizeof(double));
    return r;
}

std::int32_t RoundToInteger(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::nearbyint(v)); // the default rounding: to nearest, ties to even
}

TtcIntegerArray MxArrayToIntegerArray(const mxArray* a) {
    const TtcDoubleArray d = MxArrayToFloatArray(a);
    TtcIntegerArray r;
    r.SetLength(d.Length());
    for (std::int32_t i = 0; i < d.Length(); ++i) r.Data()[i] = RoundToInteger(d.Data()[i]);
    return r;
}

TtcBooleanArray MxArrayToBooleanArray(const mxArray* a) {
    const TtcDoubleArray d = MxArrayToFloatArray(a);
    TtcBooleanArray r;
    r.SetLength(d.Length());
    for (std::int32_t i = 0; i < d.Length(); ++i) r.Data()[i] = d.Data()[i] > 0.5;
    return r;
}

TtcFloatMatrix MxArrayToFloatMatrix(const mxArray* a, bool transpose) {
    TtcFloatMatrix r;
    if (!a) return r;
    TReadScope scope(a);
    const double* pr = mxGetPr(a);
    const mwSize n = mxGetNumberOfElements(a);
    if (mxGetNumberOfDimensions(a) == 2) {
        const mwSize rows = mxGetDimensions(a)[0], cols = mxGetDimensions(a)[1];
        const mwSize outRows = transpose ? cols : rows, outCols = transpose ? rows : cols;
        r.SetLength(static_cast<std::ptrdiff_t>(outRows));
        for (mwSize i = 0; i < outRows; ++i) {
            TtcDoubleArray& row = r.Data()[i];
            row.SetLength(static_cast<std::ptrdiff_t>(outCols));
            if (!pr) continue;
            if (transpose) std::memcpy(row.Data(), pr + i * rows, rows * sizeof(double)); // column i of A
            else
                for (mwSize j = 0; j < outCols; ++j) row.Data()[j] = pr[i + j * rows];
        }
        return r;
    }
    r.SetLength(static_cast<std::ptrdiff_t>(n));
    for (mwSize i = 0; i < n; ++i) {
        r.Data()[i].SetLength(1);
        r.Data()[i].Data()[0] = pr ? pr[i] : 0.0;
    }
    return r;
}

TtcFloatCube MxArrayToFloatCube(const mxArray* a) {
    TtcFloatCube r;
    if (!a) return r;
    TReadScope scope(a);
    const mwSize nd = mxGetNumberOfDimensions(a);
    if (nd == 3) {
        const mwSize* d = mxGetDimensions(a);
        const double* pr = mxGetPr(a);
        r.SetLength(static_cast<std::ptrdiff_t>(d[0]));
        for (mwSize i = 0; i < d[0]; ++i) {
            TtcFloatMatrix& plane = r.Data()[i];
            plane.SetLength(static_cast<std::ptrdiff_t>(d[1]));
            for (mwSize j = 0; j < d[1]; ++j) {
                TtcDoubleArray& row = plane.Data()[j];
                row.SetLength(static_cast<std::ptrdiff_t>(d[2]));
                if (!pr) continue;
                const double* in = pr + i + j * d[0];
                double* out = row.Data();
                for (mwSize k = 0; k < d[2]; ++k) out[k] = in[k * d[0] * d[1]];
            }
        }
    } else if (nd == 2) {
        const TtcFloatMatrix m = MxArrayToFloatMatrix(a, false);
        if (m.Length() > 0) {
            r.SetLength(m.Length());
            for (std::int32_t i = 0; i < m.Length(); ++i) {
                const TtcDoubleArray& row = m.Data()[i];
                TtcFloatMatrix& plane = r.Data()[i];
                plane.SetLength(row.Length());
                for (std::int32_t j = 0; j < row.Length(); ++j) {
                    plane.Data()[j].SetLength(1);
                    plane.Data()[j].Data()[0] = row.Data()[j];
                }
            }
        }
    }
    return r;
}

std::string MxArrayToStr(const mxArray* a) {
    if (!a) return {};
    TReadScope scope(a);
    char* text = mxArrayToString(a);
    if (!text) return {};
    std::string s(text);
    mxFree(text);
    return s;
}

TtcStringArray MxArrayToStringArray(const mxArray* a) {
    TtcStringArray r;
    if (!a) return r;
    TReadScope scope(a);
    if (mxIsCell(a)) {
        const mwSize n = mxGetN(a);
        r.SetLength(static_cast<std::ptrdiff_t>(n));
        for (mwSize i = 0; i < n; ++i) r.Data()[i] = MxArrayToStr(mxGetCell(a, i));
        return r;
    }
    if (mxGetNumberOfDimensions(a) == 2) {
        const mwSize rows = mxGetDimensions(a)[0], cols = mxGetDimensions(a)[1];
        r.SetLength(static_cast<std::ptrdiff_t>(rows));
        char* text = mxArrayToString(a);
        if (text) {
            for (mwSize row = 0; row < rows; ++row) {
                std::string s(cols, ' ');
                for (mwSize c = 0; c < cols; ++c) s[c] = text[row + c * rows];
                r.Data()[row] = std::move(s);
            }
            mxFree(text);
        }
        return r;
    }
    r.SetLength(1);
    char* text = mxArrayToString(a);
    if (text) {
        r.Data()[0] = text;
        mxFree(text);
    }
    return r;
}

TtcFloatMatrix TransposeFloatMatrix(const TtcFloatMatrix& m) {
    TtcFloatMatrix r;
    if (m.Length() == 0) return r;
    const std::int32_t rows = m.Length(), cols = m[0].Length();
    r.SetLength(cols);
    for (std::int32_t j = 0; j < cols; ++j) {
        r.Data()[j].SetLength(rows);
        for (std::int32_t i = 0; i < rows; ++i) r.Data()[j].Data()[i] = m[i][j];
    }
    return r;
}

mxArray* setDoubleToPmx(double v1, double v2, std::int32_t rows, std::int32_t cols, bool empty) {
    if (empty) return CreateEmptyMxArray();
    TtcFloatMatrix m;
    m.SetLength(rows);
    for (std::int32_t i = 0; i < rows; ++i) m.Data()[i].SetLength(cols);
    m[0][0] = v1;
    m[0][1] = v2;
    return FloatMatrixToMxMatrix(TransposeFloatMatrix(m), false);
}

} // namespace MathBridge::uMatLabUtils
