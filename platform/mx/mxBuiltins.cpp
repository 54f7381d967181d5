// The numerical built-ins of the array run time that the algorithm libraries call. Sizes follow the run
// time's rules: element-wise operands have equal sizes or one is a scalar (no broadcasting); interpolation
// nodes are distinct; a NaN or an infinity reaching a singular value decomposition is a run-time error.

#include "platform/mx/mx.h"

#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace MxBuiltins {

namespace {

using TDims = std::vector<mwSize>;

// Copies the size vector out of the array, so callers may change it freely. It holds at least two
// entries for any array, and a null array stops here before anything reads its header.
TDims ArrayDimsOf(const mxArray* a) {
    if (!a) mlfError("A null array was passed to a built-in.");
    return TDims(mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a));
}

// The product of the sizes, so one zero size makes the whole count zero; 2x3x4 gives 24.
mwSize Count(const TDims& d) {
    mwSize n = 1;
    for (mwSize x : d) n *= x;
    return n;
}

// The values of a numeric, logical or character array as doubles.
std::vector<double> DoubleValuesOf(const mxArray* a) {
    if (!a) mlfError("A null array was passed to a built-in.");
    const mwSize n = mxGetNumberOfElements(a);
    // Double arrays take this path on their own because their data can be copied as a block; the
    // switch below converts the other classes one element at a time.
    if (mxGetClassID(a) == mxDOUBLE_CLASS) {
        // Copied as they are, without clearing the room first.
        const double* p = mxGetPr(a);
        return n ? std::vector<double>(p, p + n) : std::vector<double>();
    }
    std::vector<double> v(n);
    switch (mxGetClassID(a)) {
    case mxLOGICAL_CLASS:
        for (mwSize i = 0; i < n; ++i) v[i] = mxGetLogicals(a)[i];
        break;
    case mxCHAR_CLASS:
        // The cast through unsigned char keeps bytes above 127 positive: the byte 0xE9 becomes
        // 233, not -23.
        for (mwSize i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(static_cast<const char*>(mxGetData(a))[i]);
        break;
    default: mlfError("The built-in takes numeric, logical or character arrays only.");
    }
    return v;
}

// The elements of an array as doubles without copying a double array.
struct TView {
    // Points either into the viewed array or into Own. The array must therefore outlive the view
    // and keep its data in place, and a copied view would still point into the Own of the view it
    // was copied from.
    const double* P = nullptr;
    std::vector<double> Own;
    std::size_t N = 0;
    double operator[](std::size_t i) const { return P[i]; }
    std::size_t size() const { return N; }
};

// A double array is borrowed and nothing is allocated. Logical and character arrays are converted
// into Own first, and a null array also takes that way so that DoubleValuesOf reports it.
TView View(const mxArray* a) {
    TView v;
    if (a && mxIsDouble(a)) {
        v.P = mxGetPr(a);
        v.N = mxGetNumberOfElements(a);
        return v;
    }
    v.Own = DoubleValuesOf(a);
    v.P = v.Own.data();
    v.N = v.Own.size();
    return v;
}

mxArray* NewDoubleArray(const TDims& d) {
    return mxCreateNumericArray(d.size(), d.data(), mxDOUBLE_CLASS, mxREAL);
}

// The caller must not pass more values than d has elements. With no values the result is the
// zero-filled array from the overload above, which is how empty results are made.
mxArray* NewDoubleArray(const TDims& d, const std::vector<double>& v) {
    // The values fill the array as it is made when they are as many as its elements.
    if (!v.empty() && v.size() == Count(d)) return mclCreateDoubleArrayFrom(d.size(), d.data(), v.data());
    mxArray* r = NewDoubleArray(d);
    if (!v.empty()) std::memcpy(mxGetPr(r), v.data(), v.size() * sizeof(double));
    return r;
}

// Any value other than zero becomes true, and a NaN does too because it compares unequal to zero.
mxArray* NewLogical(const TDims& d, const std::vector<double>& v) {
    mxArray* r = mxCreateLogicalArray(d.size(), d.data());
    for (std::size_t i = 0; i < v.size(); ++i) mxGetLogicals(r)[i] = v[i] != 0;
    return r;
}

mxArray* LogicalScalar(bool v) {
    const mwSize one[2] = {1, 1};
    mxArray* r = mxCreateLogicalArray(2, one);
    mxGetLogicals(r)[0] = v ? 1 : 0;
    return r;
}

// The dimension counts are compared first; without that, std::equal could read past the end of the
// shorter size list of b.
bool SameDims(const mxArray* a, const mxArray* b) {
    const mwSize n = mxGetNumberOfDimensions(a);
    return n == mxGetNumberOfDimensions(b) && std::equal(mxGetDimensions(a), mxGetDimensions(a) + n, mxGetDimensions(b));
}

bool IsScalar(const mxArray* a) { return mxGetNumberOfElements(a) == 1; }

// Applies f to pairs of elements and returns a new array. The result is double, or logical when
// the flag is set, in which case f answers 1.0 or 0.0 and NewLogical converts the collected
// values.
template <class F>
mxArray* ElementWise(mxArray* a, mxArray* b, F f, bool logical = false) {
    const TDims da = ArrayDimsOf(a), db = ArrayDimsOf(b);
    const TView va = View(a), vb = View(b);
    TDims d;
    // Equal sizes are tested first, then a scalar on either side, whose partner gives the result
    // its shape. A scalar with a 0x0 array thus gives a 0x0 result, and f is never called.
    if (da == db) d = da;
    else if (IsScalar(b)) d = da;
    else if (IsScalar(a)) d = db;
    else mlfError("Nonconformant arguments: element-wise operands must have equal sizes or be scalars.");
    const mwSize n = Count(d);
    if (!logical) { // written straight into the result
        mxArray* r = NewDoubleArray(d);
        double* out = mxGetPr(r);
        // A one-element operand is read at position 0 for every result element; indexing it with i
        // would run past its only value.
        for (mwSize i = 0; i < n; ++i) out[i] = f(va.size() == 1 ? va[0] : va[i], vb.size() == 1 ? vb[0] : vb[i]);
        return r;
    }
    std::vector<double> out(n);
    for (mwSize i = 0; i < n; ++i) out[i] = f(va.size() == 1 ? va[0] : va[i], vb.size() == 1 ? vb[0] : vb[i]);
    return NewLogical(d, out);
}

// Works on a private copy of the values, so the argument stays unchanged. The result is double
// even for logical or character input.
template <class F>
mxArray* MapElements(mxArray* a, F f) {
    const TDims d = ArrayDimsOf(a);
    std::vector<double> v = DoubleValuesOf(a);
    for (double& x : v) x = f(x);
    return NewDoubleArray(d, v);
}

// The dimension argument (1-based) or the first dimension whose size is not 1.
mwSize Dimension(const TDims& d, mxArray* dim) {
    // Returns a 0-based dimension. Without an argument a 1x5 row gives 1, a 3x4 matrix gives 0 and
    // a 1x1 scalar falls through to 0. A size of 0 also counts as "not 1", so a 0x3 array gives 0.
    if (dim) {
        const double v = mxGetScalar(dim);
        // Written as a negated comparison so that a NaN is refused as well; v < 1 would let it
        // through to the cast.
        if (!(v >= 1) || v != std::floor(v)) mlfError("The dimension must be a positive integer.");
        return static_cast<mwSize>(v) - 1;
    }
    for (mwSize i = 0; i < d.size(); ++i)
        if (d[i] != 1) return i;
    return 0;
}

// Applies f to every line of a along dimension k: f(values of the line) -> (value, position).
template <class F>
mxArray* ReduceAlongDim(mxArray* a, mxArray* dim, F f, mxArray** index = nullptr, bool emptyZero = false) {
    // The reduced dimension may lie beyond the array's own; the sizes are then padded with ones,
    // and each element forms a line of length 1.
    TDims d = ArrayDimsOf(a);
    const mwSize k = Dimension(d, dim);
    while (d.size() <= k) d.push_back(1);
    const TView v = View(a);
    // Storage is column-major, so inner is the distance between neighbours on one line and outer
    // counts the blocks after dimension k. For a 2x3 matrix reduced along its rows (k = 1), inner
    // is 2, len is 3 and outer is 1.
    mwSize inner = 1, outer = 1;
    for (mwSize i = 0; i < k; ++i) inner *= d[i];
    for (mwSize i = k + 1; i < d.size(); ++i) outer *= d[i];
    const mwSize len = d[k];
    TDims rd = d;
    // A reduction over an empty dimension gives one value (sum 0) for sums and nothing for extremes.
    rd[k] = (len == 0 && !emptyZero) ? 0 : 1;
    if (len == 0 && !emptyZero && d.size() == 2 && d[0] == 0 && d[1] == 0) rd = {0, 0};
    const mwSize rn = Count(rd);
    std::vector<double> out(rn), pos(rn);
    std::vector<double> line(len);
    if (rn)
        for (mwSize o = 0; o < outer; ++o)
            for (mwSize i = 0; i < inner; ++i) {
                // In the 2x3 example the second line (i = 1) gathers the elements 1, 3 and 5. The
                // buffer is reused for the next line, so f must not keep a reference to it.
                for (mwSize j = 0; j < len; ++j) line[j] = v[i + inner * (j + len * o)];
                const auto [value, p] = f(line);
                out[i + inner * o] = value;
                pos[i + inner * o] = p;
            }
    // The positions are turned into an array only when the caller asked for them, and that array
    // has the same shape as the values.
    if (index) *index = NewDoubleArray(rd, pos);
    return NewDoubleArray(rd, out);
}

// Skips NaN values; a line of nothing but NaN gives NaN at position 1. The strict comparison keeps
// the first of equal values, so the largest of 3, 7, 7 is 7 at position 2.
std::pair<double, double> Extreme(const std::vector<double>& line, bool largest) {
    double best = std::numeric_limits<double>::quiet_NaN();
    double at = 1;
    for (std::size_t j = 0; j < line.size(); ++j) {
        const double x = line[j];
        // Needed before the comparison: while best is still NaN the next test accepts any value,
        // so a NaN would be taken as a candidate and given a position.
        if (std::isnan(x)) continue;
        if (std::isnan(best) || (largest ? x > best : x < best)) {
            best = x;
            at = static_cast<double>(j + 1);
        }
    }
    return {best, at};
}

// The 0-based positions of one subscript: every position for ':', one position for a scalar (no list is made
// for either), else the list.
struct TSub {
    bool All = false;
    bool IsOne = false;
    mwSize One = 0;
    mwSize N = 0;
    std::vector<mwSize> List;
    mwSize size() const { return N; }
    mwSize operator[](mwSize i) const { return All ? i : (IsOne ? One : List[i]); }
    // Callers compare this with the extent for the bounds check, or use it as the new size when an
    // array grows. An empty list gives 0, which passes any bound.
    mwSize Top() const { // one past the largest position
        if (All) return N;
        if (IsOne) return One + 1;
        mwSize t = 0;
        for (mwSize p : List) t = std::max(t, p + 1);
        return t;
    }
};

// A null index stands for ':'. A logical index selects the positions of its true elements, and
// numeric subscripts are changed from 1-based to 0-based. The upper bound is not checked here,
// because reading refuses positions beyond the extent while assignment may grow the array to hold
// them.
TSub Subscript(mxArray* idx, mwSize extent) {
    TSub out;
    if (!idx) {
        out.All = true;
        out.N = extent;
        return out;
    }
    // This test has to come before the numeric one: a mask read as numbers would fail on its first
    // false element, since 0 is not a valid subscript.
    if (mxIsLogical(idx)) {
        const mwSize n = mxGetNumberOfElements(idx);
        for (mwSize i = 0; i < n; ++i)
            if (mxGetLogicals(idx)[i]) out.List.push_back(i);
        out.N = out.List.size();
        return out;
    }
    const TView v = View(idx);
    const auto position = [](double x) {
        // The negated comparison also refuses NaN. Zero, negative and fractional subscripts stop
        // here, before the subtraction could wrap the unsigned result.
        if (!(x >= 1) || x != std::floor(x)) mlfError("Subscript indices must be real positive integers.");
        return static_cast<mwSize>(x) - 1;
    };
    if (v.size() == 1) {
        out.IsOne = true;
        out.One = position(v[0]);
        out.N = 1;
        return out;
    }
    out.List.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out.List.push_back(position(v[i]));
    out.N = out.List.size();
    return out;
}

// The sizes seen by n subscripts: the trailing dimensions fold into the last.
TDims SeenDims(const TDims& d, int n) {
    TDims s(static_cast<std::size_t>(n), 1);
    for (std::size_t i = 0; i < d.size(); ++i) s[std::min<std::size_t>(i, s.size() - 1)] *= d[i];
    return s;
}

struct TSvd {
    std::vector<double> S, U, Vt;
};

// Thin decomposition of the column-major m-by-n matrix a, with k = min(m, n): U is m-by-k, Vt is
// k-by-n and S holds k values in descending order. Without vectors only S is meaningful. An empty
// matrix gives an empty S, which callers must test before reading S[0].
TSvd Svd(const std::vector<double>& a, mwSize m, mwSize n, bool vectors) {
    for (double x : a)
        if (!std::isfinite(x)) mlfError("A NaN or an infinite value reached a singular value decomposition.");
    TSvd r;
    const mwSize k = std::min(m, n);
    r.S.resize(k);
    if (k == 0) return r;
    // The routine overwrites its input matrix, hence the copy.
    std::vector<double> work = a, superb(k);
    const char job = vectors ? 'S' : 'N';
    // When no vectors are wanted, U and Vt are not filled, but the leading dimensions passed below
    // must still be at least 1, so one element is kept for each.
    r.U.resize(vectors ? m * k : 1);
    r.Vt.resize(vectors ? k * n : 1);
    const lapack_int info = LAPACKE_dgesvd(LAPACK_COL_MAJOR, job, job, static_cast<lapack_int>(m),
                                           static_cast<lapack_int>(n), work.data(), static_cast<lapack_int>(m),
                                           r.S.data(), r.U.data(), static_cast<lapack_int>(vectors ? m : 1),
                                           r.Vt.data(), static_cast<lapack_int>(vectors ? k : 1), superb.data());
    if (info != 0) mlfError("The singular value decomposition did not converge.");
    return r;
}

// True for rows, columns and scalars, including empty ones such as 1x0, but not for 0x0.
bool IsVectorDims(const TDims& d) { return d.size() == 2 && (d[0] == 1 || d[1] == 1); }

} // namespace

} // namespace MxBuiltins

using namespace MxBuiltins;

extern "C" {

mxArray* mlfSize(mxArray* a, mxArray* dim) {
    const TDims d = ArrayDimsOf(a);
    // With a dimension the answer is one number, and dimensions past the stored ones count as 1,
    // so dimension 3 of a 2x4 matrix is 1. Without it the answer is a row of all sizes.
    if (dim) {
        const double v = mxGetScalar(dim);
        if (!(v >= 1) || v != std::floor(v)) mlfError("size: the dimension must be a positive integer.");
        const auto k = static_cast<mwSize>(v) - 1;
        return mxCreateDoubleScalar(k < d.size() ? static_cast<double>(d[k]) : 1.0);
    }
    mxArray* r = mxCreateDoubleMatrix(1, d.size(), mxREAL);
    for (std::size_t i = 0; i < d.size(); ++i) mxGetPr(r)[i] = static_cast<double>(d[i]);
    return r;
}

mxArray* mlfIsempty(mxArray* a) { return LogicalScalar(mxIsEmpty(a)); }

// Compares sizes and then values, not classes: the character 'a' equals the number 97 when both
// are 1x1. NaN is unequal to everything, itself included. Cells are compared recursively and only
// with cells.
mxArray* mlfIsequal(mxArray* a, mxArray* b) {
    if (!a || !b) mlfError("A null array was passed to a built-in.");
    bool same = SameDims(a, b);
    if (same && (mxIsCell(a) || mxIsCell(b))) {
        same = mxIsCell(a) && mxIsCell(b);
        for (mwSize i = 0; same && i < mxGetNumberOfElements(a); ++i) {
            mxArray* x = mxGetCell(a, i);
            mxArray* y = mxGetCell(b, i);
            // An unset cell equals only another unset cell. The pointer comparison is true here
            // only when both are null.
            if (!x || !y) same = x == y;
            else {
                mxArray* r = mlfIsequal(x, y);
                same = mlfTobool(r);
                // The recursive call returns a new array, so it is released for each element pair.
                mxDestroyArray(r);
            }
        }
    } else if (same) {
        const TView va = View(a), vb = View(b);
        for (std::size_t i = 0; same && i < va.size(); ++i) same = va[i] == vb[i];
    }
    return LogicalScalar(same);
}

// True only when there is at least one element and none is zero or NaN. A null or empty array is
// false, so a condition on an empty result does not hold.
bool mlfTobool(mxArray* a) {
    if (!a || mxIsEmpty(a)) return false;
    const TView v = View(a);
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] == 0 || std::isnan(v[i])) return false;
    return true;
}

// Reads elements through one or more subscripts and returns a new array of the source's class. The
// subscripts are resolved and bounds-checked first, then the result shape is settled, and only
// then are elements visited, so the copying below needs no checks of its own.
mxArray* mlfIndexRef(mxArray* a, int nidx, mxArray* const* idx) {
    if (nidx < 1) mlfError("Indexing needs at least one subscript.");
    const TDims d = ArrayDimsOf(a);
    const TDims seen = SeenDims(d, nidx);
    std::vector<TSub> subs;
    subs.reserve(static_cast<std::size_t>(nidx));
    TDims rd;
    for (int k = 0; k < nidx; ++k) {
        subs.push_back(Subscript(idx[k], seen[static_cast<std::size_t>(k)]));
        if (subs.back().Top() > seen[static_cast<std::size_t>(k)]) mlfError("Index exceeds matrix dimensions.");
        rd.push_back(subs.back().size());
    }
    if (nidx == 1) {
        // One subscript: the shape of the index, or a column (row) for a column (row) source and ':'.
        const mwSize n = subs[0].size();
        // The single-subscript shape by example: ':' gives an n-by-1 column for any source; a 1x5
        // row indexed by a 3x1 column gives a 1x3 row; a vector indexed by a 2x2 matrix of
        // positions gives a 2x2 result.
        if (!idx[0]) rd = {n, 1};
        else if (IsVectorDims(d) && IsVectorDims(ArrayDimsOf(idx[0])))
            rd = d[0] == 1 ? TDims{1, n} : TDims{n, 1};
        else rd = ArrayDimsOf(idx[0]);
    }
    const mwSize n = Count(rd);
    // The distance in storage between neighbours along each subscript, taken from the folded
    // sizes. Two subscripts on a 2x3x4 array use strides 1 and 2, so (2,5) reads position 1 + 2 *
    // 4 = 9.
    std::vector<mwSize> stride(static_cast<std::size_t>(nidx), 1);
    for (int k = 1; k < nidx; ++k)
        stride[static_cast<std::size_t>(k)] = stride[static_cast<std::size_t>(k - 1)] * seen[static_cast<std::size_t>(k - 1)];
    // Visits every result element in storage order with its source position: runs along the first subscript
    // (contiguous for ':'), the other subscripts counting like digits.
    const auto visit = [&](auto&& put) {
        if (n == 0) return;
        if (nidx == 1) {
            for (mwSize e = 0; e < n; ++e) put(e, subs[0][e], mwSize{1});
            return;
        }
        const mwSize run = subs[0].size();
        // ':' as first subscript selects whole columns, which lie in one piece, so put gets a full
        // run instead of single elements.
        const bool contiguous = !idx[0];
        std::vector<mwSize> c(static_cast<std::size_t>(nidx), 0);
        for (mwSize e = 0; e < n; e += run) {
            mwSize base = 0;
            for (std::size_t k = 1; k < c.size(); ++k) base += subs[k][c[k]] * stride[k];
            if (contiguous) put(e, base, run);
            else
                for (mwSize r = 0; r < run; ++r) put(e + r, base + subs[0][r], mwSize{1});
            // The second subscript advances fastest. On reaching its end it goes back to 0 and the
            // next one advances, which matches the column-major order of the result.
            for (std::size_t k = 1; k < c.size(); ++k) {
                if (++c[k] < subs[k].size()) break;
                c[k] = 0;
            }
        }
    };
    std::vector<mwSize> from;
    // Only the classes copied element by element need a list of source positions; doubles are
    // copied directly by visit, which saves the list.
    if (!mxIsDouble(a)) {
        from.resize(n);
        visit([&](mwSize e, mwSize p, mwSize len) {
            for (mwSize r = 0; r < len; ++r) from[e + r] = p + r;
        });
    }
    if (mxIsCell(a)) {
        mxArray* r = mxCreateCellArray(rd.size(), rd.data());
        // Cells are duplicated, so the result owns its contents independently of the source. Unset
        // cells stay unset.
        for (mwSize e = 0; e < n; ++e)
            if (mxArray* c = mxGetCell(a, from[e])) mxSetCell(r, e, mxDuplicateArray(c));
        return r;
    }
    if (mxIsChar(a)) {
        std::string bytes(n, ' ');
        const char* src = static_cast<const char*>(mxGetData(a));
        for (mwSize e = 0; e < n; ++e) bytes[e] = src[from[e]];
        const char* row = bytes.c_str();
        // A character result keeps its bytes in storage order under the result's shape.
        mxArray* c = mxCreateCharMatrixFromStrings(1, &row);
        // The string was built as one row, so a row result is finished. Any other shape comes from
        // mlfReshape as a new array, and the intermediate row must then be released.
        if (rd.size() == 2 && rd[0] == 1) return c;
        mxArray* reshaped = mlfReshape(c, static_cast<int>(rd.size()), rd.data());
        mxDestroyArray(c);
        return reshaped;
    }
    if (mxIsDouble(a)) {
        mxArray* r = NewDoubleArray(rd);
        double* out = mxGetPr(r);
        const double* src = mxGetPr(a);
        visit([&](mwSize e, mwSize p, mwSize len) { std::memcpy(out + e, src + p, len * sizeof(double)); });
        return r;
    }
    const TView v = View(a);
    std::vector<double> out(n);
    for (mwSize e = 0; e < n; ++e) out[e] = v[from[e]];
    return NewLogical(rd, out);
}

// Writes src into the selected elements of *var, creating or growing the array where needed. All
// subscripts and sizes are checked before the target is touched, so an error raised by those
// checks leaves the variable as it was. The stored result is a double array.
void mlfIndexAssign(mxArray** var, int nidx, mxArray* const* idx, mxArray* src) {
    if (!var) mlfError("Indexed assignment needs a variable.");
    if (nidx < 1) mlfError("Indexed assignment needs at least one subscript.");
    // A null variable starts as 0x0, so the first assignment creates it through the growing path
    // below.
    const TDims d = *var ? ArrayDimsOf(*var) : TDims{0, 0};
    // Growing needs a separate new size for each dimension, which a folded last subscript cannot
    // give; two subscripts on a 3-D array are therefore refused. A single linear subscript is
    // exempt and has its own rules below.
    if (nidx > 1 && static_cast<mwSize>(nidx) < d.size()) mlfError("Indexed assignment with folded dimensions is not supported.");
    const TDims seen = nidx == 1 ? TDims{Count(d)} : SeenDims(d, nidx);
    std::vector<TSub> subs;
    for (int k = 0; k < nidx; ++k) subs.push_back(Subscript(idx[k], seen[static_cast<std::size_t>(k)]));
    mwSize n = 1;
    for (auto& sub : subs) n *= sub.size();
    const TView sv = View(src);
    // A single value is spread over all selected positions; otherwise the source must hold exactly
    // one value for each position. Only the counts are compared, so a row may be assigned to a
    // column.
    if (sv.size() != 1 && sv.size() != n) mlfError("Indexed assignment: the sizes of the two sides differ.");
    // New sizes: grown to the largest subscript.
    TDims nd = nidx == 1 ? d : seen;
    if (nidx == 1) {
        // A linear subscript past the end extends a vector along its own direction, and an empty
        // array becomes a row. Assigning to element 5 of a 3x1 column makes it 5x1, with element 4
        // left at zero.
        const mwSize top = subs[0].Top();
        if (top > Count(d)) {
            if (Count(d) == 0) nd = {1, top};
            else if (d.size() == 2 && d[1] == 1) nd = {top, 1};
            else if (d.size() == 2 && d[0] == 1) nd = {1, top};
            else mlfError("A linear index cannot grow a matrix.");
        }
    } else {
        for (int k = 0; k < nidx; ++k)
            nd[static_cast<std::size_t>(k)] = std::max(nd[static_cast<std::size_t>(k)], subs[static_cast<std::size_t>(k)].Top());
    }
    const bool grows = Count(nd) != Count(d);
    mxArray* target = nullptr;
    // In-place writing needs an unchanged element count and a double array. A logical or character
    // variable is converted into a new double array instead, even when its size stays the same.
    if (!grows && *var && mxIsDouble(*var)) {
        // The variable's own array takes the values: nothing else holds it.
        target = *var;
    } else {
        // Trailing ones are dropped from the created array's shape only. nd keeps an entry for
        // each subscript because the strides below are computed from it, and a size of 1 at the
        // end does not move any element.
        TDims shape = nd;
        while (shape.size() > 2 && shape.back() == 1) shape.pop_back();
        if (shape.size() < 2) shape.push_back(1);
        target = NewDoubleArray(shape);
        // The new array starts zero-filled, so the positions that neither the old values nor src
        // reach end up as 0.
        if (*var && Count(d)) {
            const TView v = View(*var);
            double* out = mxGetPr(target);
            if (nidx == 1) {
                for (mwSize e = 0; e < v.size(); ++e) out[e] = v[e];
            } else {
                // Old elements move to their places in the grown array.
                std::vector<mwSize> c(seen.size(), 0);
                // c counts through the old array in storage order while the position is rebuilt
                // with the new strides. When a 2x2 array grows to 3x3, the old element 2 (first
                // row, second column) has c = (0, 1) and moves to 0 + 1 * 3 = 3.
                for (mwSize e = 0; e < v.size(); ++e) {
                    mwSize p = 0, stride = 1;
                    for (std::size_t k = 0; k < nd.size(); ++k) {
                        p += c[k] * stride;
                        stride *= nd[k];
                    }
                    out[p] = v[e];
                    for (std::size_t k = 0; k < c.size(); ++k) {
                        if (++c[k] < seen[k]) break;
                        c[k] = 0;
                    }
                }
            }
        }
    }
    double* out = mxGetPr(target);
    // The strides come from the grown sizes, not the old ones, because the values are written into
    // the new layout.
    std::vector<mwSize> stride(subs.size(), 1);
    for (std::size_t k = 1; k < subs.size(); ++k) stride[k] = stride[k - 1] * (nidx == 1 ? 1 : nd[k - 1]);
    std::vector<mwSize> c(subs.size(), 0);
    const mwSize run = subs[0].size();
    for (mwSize e = 0; e < n && run; e += run) {
        mwSize base = 0;
        for (std::size_t k = 1; k < subs.size(); ++k) base += subs[k][c[k]] * stride[k];
        for (mwSize r = 0; r < run; ++r) out[base + subs[0][r]] = sv.size() == 1 ? sv[0] : sv[e + r];
        for (std::size_t k = 1; k < c.size(); ++k) {
            if (++c[k] < subs[k].size()) break;
            c[k] = 0;
        }
    }
    // Hands a newly built array over to the variable. When the values were written in place the
    // variable already holds them and there is nothing to replace.
    if (target != *var) mlfAssign(var, target);
}

// A null step means 1. A zero step, a non-finite argument or a step leading away from the end
// gives an empty 1x0 row.
mxArray* mlfColon(mxArray* from, mxArray* step, mxArray* to) {
    const double a = mxGetScalar(from), s = step ? mxGetScalar(step) : 1.0, b = mxGetScalar(to);
    std::vector<double> v;
    if (s != 0 && std::isfinite(a) && std::isfinite(b) && std::isfinite(s)) {
        // The small allowance keeps an end point that rounding would lose: for 0:0.1:0.3 the
        // quotient is just under 3, and the allowance lifts it over, giving four values instead of
        // three.
        const double count = std::floor((b - a) / s + 1e-10);
        // Each value is computed from the start rather than by adding the step repeatedly, so
        // rounding errors do not build up along the row.
        for (double k = 0; k <= count; ++k) v.push_back(a + k * s);
    }
    return NewDoubleArray({1, v.size()}, v);
}

// Checks the element count first, then drops trailing ones beyond the second dimension and pads a
// single size to two. The result is a new array; logical and character input keep their class.
mxArray* mlfReshape(mxArray* a, int ndims, const mwSize* dims) {
    TDims d(dims, dims + ndims);
    if (Count(d) != mxGetNumberOfElements(a)) mlfError("reshape: the number of elements must not change.");
    while (d.size() > 2 && d.back() == 1) d.pop_back();
    if (d.size() < 2) d.push_back(1);
    // The same elements in the same storage order under new sizes.
    if (mxIsChar(a)) {
        std::vector<double> v = DoubleValuesOf(a);
        // Characters are rebuilt row by row from the storage order.
        std::vector<std::string> rows(d[0], std::string(Count(d) / std::max<mwSize>(d[0], 1), ' '));
        // Position e belongs to row e % d[0] and column e / d[0]. With two rows the bytes "abcdef"
        // become the rows "ace" and "bdf". Dimensions after the second are laid out as further
        // columns.
        for (mwSize e = 0; e < v.size(); ++e) rows[e % d[0]][e / d[0]] = static_cast<char>(v[e]);
        std::vector<const char*> p;
        for (auto& s : rows) p.push_back(s.c_str());
        return mxCreateCharMatrixFromStrings(p.size(), p.data());
    }
    const std::vector<double> v = DoubleValuesOf(a);
    return mxIsLogical(a) ? NewLogical(d, v) : NewDoubleArray(d, v);
}

// The result is double whatever the class of the argument, and the argument itself is left alone.
mxArray* mlfTranspose(mxArray* a) {
    const TDims d = ArrayDimsOf(a);
    if (d.size() != 2) mlfError("Transpose is defined for matrices only.");
    const TView v = View(a);
    mxArray* r = NewDoubleArray({d[1], d[0]});
    double* out = mxGetPr(r);
    for (mwSize i = 0; i < d[0]; ++i)
        for (mwSize j = 0; j < d[1]; ++j) out[j + d[1] * i] = v[i + d[0] * j];
    return r;
}

// An empty operand of any shape is ignored and a duplicate of the other one is returned, which
// allows a list to be built up from an empty array.
mxArray* mlfHorzcat(mxArray* a, mxArray* b) {
    if (mxIsEmpty(a)) return mxDuplicateArray(b);
    if (mxIsEmpty(b)) return mxDuplicateArray(a);
    const TDims da = ArrayDimsOf(a), db = ArrayDimsOf(b);
    if (da.size() != 2 || db.size() != 2 || da[0] != db[0]) mlfError("Horizontal dimensions mismatch.");
    std::vector<double> v = DoubleValuesOf(a);
    const std::vector<double> w = DoubleValuesOf(b);
    // Columns are stored one after another, so joining matrices side by side is a plain append of
    // the second value list.
    v.insert(v.end(), w.begin(), w.end());
    return NewDoubleArray({da[0], da[1] + db[1]}, v);
}

// The last argument makes a line of length zero sum to 0, so a 0x3 array gives the row 0 0 0.
mxArray* mlfSum(mxArray* a, mxArray* dim) {
    return ReduceAlongDim(
        a, dim,
        [](const std::vector<double>& l) { return std::pair(std::accumulate(l.begin(), l.end(), 0.0), 1.0); },
        nullptr, true);
}

// Returns 1-based linear positions in storage order. A NaN counts as found because it differs from
// zero. In a 2x2 matrix with one nonzero element in the first row, second column, the answer is 3.
mxArray* mlfFind(mxArray* a) {
    const TDims d = ArrayDimsOf(a);
    const std::vector<double> v = DoubleValuesOf(a);
    std::vector<double> out;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0) out.push_back(static_cast<double>(i + 1));
    // A row gives a row; anything else a column.
    if (d.size() == 2 && d[0] == 1) return NewDoubleArray({1, out.size()}, out);
    if (out.empty() && d.size() == 2 && d[0] == 0 && d[1] == 0) return NewDoubleArray({0, 0});
    return NewDoubleArray({out.size(), 1}, out);
}

mxArray* mlfPlus(mxArray* a, mxArray* b) { return ElementWise(a, b, [](double x, double y) { return x + y; }); }
mxArray* mlfMinus(mxArray* a, mxArray* b) { return ElementWise(a, b, [](double x, double y) { return x - y; }); }
mxArray* mlfTimes(mxArray* a, mxArray* b) { return ElementWise(a, b, [](double x, double y) { return x * y; }); }
mxArray* mlfRdivide(mxArray* a, mxArray* b) { return ElementWise(a, b, [](double x, double y) { return x / y; }); }
mxArray* mlfPower(mxArray* a, mxArray* b) {
    return ElementWise(a, b, [](double x, double y) {
        const double r = std::pow(x, y);
        // std::pow answers NaN for a negative base with a fractional exponent, as in (-8)^(1/3). A
        // NaN that came in through an operand is passed on instead of being reported.
        if (std::isnan(r) && !std::isnan(x) && !std::isnan(y)) mlfError("A power with a complex result is not supported.");
        return r;
    });
}
mxArray* mlfGt(mxArray* a, mxArray* b) { return ElementWise(a, b, [](double x, double y) { return x > y ? 1.0 : 0.0; }, true); }
mxArray* mlfLt(mxArray* a, mxArray* b) { return ElementWise(a, b, [](double x, double y) { return x < y ? 1.0 : 0.0; }, true); }
mxArray* mlfNe(mxArray* a, mxArray* b) { return ElementWise(a, b, [](double x, double y) { return x != y ? 1.0 : 0.0; }, true); }

mxArray* mlfMtimes(mxArray* a, mxArray* b) {
    // A scalar operand makes the product element-wise, so it is sent on before the check of inner
    // sizes, which would refuse it.
    if (IsScalar(a) || IsScalar(b)) return mlfTimes(a, b);
    const TDims da = ArrayDimsOf(a), db = ArrayDimsOf(b);
    if (da.size() != 2 || db.size() != 2 || da[1] != db[0]) mlfError("Nonconformant arguments in a matrix product.");
    const std::vector<double> va = DoubleValuesOf(a), vb = DoubleValuesOf(b);
    const mwSize m = da[0], k = da[1], n = db[1];
    std::vector<double> out(m * n, 0.0);
    // The innermost loop runs down one column of a and one of the result, so memory is read in
    // storage order. With k = 0 nothing is added, and a 2x0 by 0x3 product gives a 2x3 matrix of
    // zeros.
    for (mwSize j = 0; j < n; ++j)
        for (mwSize p = 0; p < k; ++p) {
            const double f = vb[p + k * j];
            for (mwSize i = 0; i < m; ++i) out[i + m * j] += va[i + m * p] * f;
        }
    return NewDoubleArray({m, n}, out);
}

mxArray* mlfAbs(mxArray* a) { return MapElements(a, [](double x) { return std::fabs(x); }); }
mxArray* mlfSqrt(mxArray* a) {
    return MapElements(a, [](double x) {
        // A NaN is not less than zero, so it passes this test and comes out as NaN.
        if (x < 0) mlfError("sqrt: a negative value has a complex root, which is not supported.");
        return std::sqrt(x);
    });
}
mxArray* mlfCeil(mxArray* a) { return MapElements(a, [](double x) { return std::ceil(x); }); }
mxArray* mlfFloor(mxArray* a) { return MapElements(a, [](double x) { return std::floor(x); }); }

// Differences of neighbours along the first dimension whose size is not 1, so that dimension
// becomes one shorter: the row 1 4 9 gives 3 5.
mxArray* mlfDiff(mxArray* a) {
    TDims d = ArrayDimsOf(a);
    const mwSize k = Dimension(d, nullptr);
    const std::vector<double> v = DoubleValuesOf(a);
    // An empty dimension must return here, because len - 1 below is unsigned and would wrap to a
    // huge size.
    if (d[k] == 0) return NewDoubleArray(d);
    mwSize inner = 1, outer = 1;
    for (mwSize i = 0; i < k; ++i) inner *= d[i];
    for (mwSize i = k + 1; i < d.size(); ++i) outer *= d[i];
    const mwSize len = d[k];
    TDims rd = d;
    rd[k] = len - 1;
    std::vector<double> out(Count(rd));
    for (mwSize o = 0; o < outer; ++o)
        for (mwSize j = 0; j + 1 < len; ++j)
            for (mwSize i = 0; i < inner; ++i)
                out[i + inner * (j + (len - 1) * o)] = v[i + inner * (j + 1 + len * o)] - v[i + inner * (j + len * o)];
    return NewDoubleArray(rd, out);
}

// index may be null when the positions are not wanted; otherwise it receives a new array of
// 1-based positions along the reduced dimension.
mxArray* mlfMin(mxArray** index, mxArray* a, mxArray* dim) {
    return ReduceAlongDim(a, dim, [](const std::vector<double>& l) { return Extreme(l, false); }, index);
}

mxArray* mlfMax(mxArray** index, mxArray* a, mxArray* dim) {
    return ReduceAlongDim(a, dim, [](const std::vector<double>& l) { return Extreme(l, true); }, index);
}

mxArray* mlfMean(mxArray* a, mxArray* dim) {
    return ReduceAlongDim(a, dim, [](const std::vector<double>& l) {
        const double s = std::accumulate(l.begin(), l.end(), 0.0);
        // A line of length zero has no mean and gives NaN. NaN values in a line are not skipped,
        // unlike in mlfMin and mlfMax.
        return std::pair(l.empty() ? std::numeric_limits<double>::quiet_NaN() : s / static_cast<double>(l.size()), 1.0);
    }, nullptr, true);
}

mxArray* mlfMedian(mxArray* a) {
    return ReduceAlongDim(a, nullptr, [](const std::vector<double>& l) {
        std::vector<double> s = l;
        // This must run before the selection below, since NaN breaks the ordering that
        // std::nth_element relies on. One NaN makes the median of its line NaN.
        for (double x : s)
            if (std::isnan(x)) return std::pair(x, 1.0);
        if (s.empty()) return std::pair(std::numeric_limits<double>::quiet_NaN(), 1.0);
        // The middle values only (no full sort): the one at n/2 in place, the largest below it for an even count.
        const std::size_t n = s.size();
        const auto mid = s.begin() + static_cast<std::ptrdiff_t>(n / 2);
        std::nth_element(s.begin(), mid, s.end());
        if (n % 2) return std::pair(*mid, 1.0);
        // After the selection everything before mid is no larger than *mid, so the largest of that
        // part is the lower middle value. For 4 1 3 2, mid holds 3, the largest below it is 2, and
        // the median is 2.5.
        return std::pair((*std::max_element(s.begin(), mid) + *mid) / 2.0, 1.0);
    }, nullptr, true);
}

mxArray* mlfEps(void) { return mxCreateDoubleScalar(mxGetEps()); }

mxArray* mlfStrcmp(mxArray* a, mxArray* b) {
    // Case and trailing blanks matter, and strings of different sizes are unequal without an
    // error, as are arguments that are not text. The element count serves as the byte count
    // because characters are stored one byte each.
    const bool same = mxIsChar(a) && mxIsChar(b) && SameDims(a, b) &&
                      (mxIsEmpty(a) || std::memcmp(mxGetData(a), mxGetData(b), mxGetNumberOfElements(a)) == 0);
    return LogicalScalar(same);
}

mxArray* mlfDeblank(mxArray* a) {
    if (!mxIsChar(a)) mlfError("deblank: the argument must be a character array.");
    char* text = mxArrayToString(a);
    std::string s = text ? text : "";
    // Released before the row check so that its error does not leave the string allocated; s
    // already holds its own copy.
    mxFree(text);
    const mwSize m = mxGetM(a);
    if (m > 1) mlfError("deblank: one row at a time.");
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return mxCreateString(s.c_str());
}

// Returns a new 1-by-(n + 1) cell row and leaves the argument unchanged, so the caller still owns
// both the old list and value. Each append duplicates all earlier elements, which makes building a
// long list this way quadratic.
mxArray* mlfCellAppend(mxArray* cell, mxArray* value) {
    const mwSize n = cell ? mxGetNumberOfElements(cell) : 0;
    // An empty array of another class is accepted as an empty list, so a list can start from a
    // plain empty array or from null.
    if (cell && !mxIsCell(cell) && n) mlfError("Cell append: the list is not a cell array.");
    mxArray* r = mxCreateCellMatrix(1, n + 1);
    for (mwSize i = 0; i < n; ++i)
        if (mxArray* c = mxGetCell(cell, i)) mxSetCell(r, i, mxDuplicateArray(c));
    mxSetCell(r, n, value ? mxDuplicateArray(value) : mclCreateEmptyArray());
    return r;
}

// Euclidean length for vectors, largest singular value for matrices. An empty vector or matrix
// gives 0.
mxArray* mlfNorm(mxArray* a) {
    const TDims d = ArrayDimsOf(a);
    if (d.size() != 2) mlfError("norm: the argument must be a vector or a matrix.");
    const std::vector<double> v = DoubleValuesOf(a);
    if (IsVectorDims(d)) {
        // NaN has to be caught first because the std::max below drops it: comparing scale with NaN
        // is false, and the old scale is kept.
        for (double x : v)
            if (std::isnan(x)) return mxCreateDoubleScalar(x);
        double scale = 0;
        for (double x : v) scale = std::max(scale, std::fabs(x));
        // Zero and infinity leave early since dividing by either would give NaN in the sum.
        if (scale == 0 || std::isinf(scale)) return mxCreateDoubleScalar(scale);
        double s = 0;
        // Dividing by the largest magnitude keeps the squares in range. For 3e200 and 4e200 the
        // plain squares would overflow; scaled they add up to 0.5625 + 1 = 1.5625, whose root 1.25
        // times 4e200 is 5e200.
        for (double x : v) s += (x / scale) * (x / scale);
        return mxCreateDoubleScalar(scale * std::sqrt(s));
    }
    const TSvd svd = Svd(v, d[0], d[1], false);
    return mxCreateDoubleScalar(svd.S.empty() ? 0.0 : svd.S[0]);
}

mxArray* mlfPinv(mxArray* a, mxArray* tol) {
    const TDims d = ArrayDimsOf(a);
    if (d.size() != 2) mlfError("pinv: the argument must be a matrix.");
    const mwSize m = d[0], n = d[1];
    const std::vector<double> v = DoubleValuesOf(a);
    if (m == 0 || n == 0) return NewDoubleArray({n, m});
    const TSvd svd = Svd(v, m, n, true);
    const mwSize k = std::min(m, n);
    // The default tolerance grows with the matrix size and its largest singular value, which is
    // S[0] because the values come in descending order. The early return for empty matrices above
    // is what makes reading S[0] possible.
    const double limit = tol ? mxGetScalar(tol)
                             : static_cast<double>(std::max(m, n)) * svd.S[0] * std::numeric_limits<double>::epsilon();
    // pinv = V * diag(1/s) * U' over the singular values above the tolerance.
    std::vector<double> out(n * m, 0.0);
    for (mwSize p = 0; p < k; ++p) {
        // Singular values at or below the limit are dropped, because their inverses would magnify
        // rounding noise. A zero matrix has limit 0 and no value above it, so the result is all
        // zeros.
        if (!(svd.S[p] > limit)) continue;
        const double inv = 1.0 / svd.S[p];
        for (mwSize j = 0; j < m; ++j) {
            const double u = svd.U[j + m * p] * inv;
            // Adds one rank-one term to the n-by-m result. Vt holds the right vectors as rows,
            // hence the index p + k * i for component i of vector p.
            for (mwSize i = 0; i < n; ++i) out[i + n * j] += svd.Vt[p + k * i] * u;
        }
    }
    return NewDoubleArray({n, m}, out);
}

mxArray* mlfInv(mxArray* a) {
    const TDims d = ArrayDimsOf(a);
    if (d.size() != 2 || d[0] != d[1]) mlfError("inverse: the argument must be a square matrix.");
    const mwSize n = d[0];
    std::vector<double> v = DoubleValuesOf(a);
    if (n == 0) return NewDoubleArray({0, 0});
    std::vector<lapack_int> piv(n);
    const auto ln = static_cast<lapack_int>(n);
    lapack_int info = LAPACKE_dgetrf(LAPACK_COL_MAJOR, ln, ln, v.data(), ln, piv.data());
    // A positive code means that an exactly zero pivot was met, so no inverse can be formed. This
    // gives a warning and a matrix of infinities rather than an error, and the caller goes on.
    if (info > 0) {
        mlfWarning("Matrix is singular to working precision.");
        return NewDoubleArray(d, std::vector<double>(n * n, std::numeric_limits<double>::infinity()));
    }
    if (info < 0) mlfError("inverse: invalid argument.");
    // Uses the factors left in v and the pivots of the previous call, and overwrites v with the
    // inverse.
    info = LAPACKE_dgetri(LAPACK_COL_MAJOR, ln, v.data(), ln, piv.data());
    if (info != 0) mlfError("inverse: the inversion failed.");
    return NewDoubleArray(d, v);
}

// Linear interpolation at the points xi. The nodes may come in any order; order lists their
// positions by rising node value, and both nodes and values are read through it. Points outside
// the node range give NaN, with no extrapolation.
mxArray* mlfInterp1(mxArray* x, mxArray* y, mxArray* xi) {
    const std::vector<double> vx = DoubleValuesOf(x), vy = DoubleValuesOf(y), vq = DoubleValuesOf(xi);
    const TDims dy = ArrayDimsOf(y), dq = ArrayDimsOf(xi);
    const mwSize n = vx.size();
    if (n < 2) mlfError("interp1: at least two nodes are needed.");
    // Values: one column per series; a vector y is one series.
    mwSize series = 1;
    if (IsVectorDims(dy)) {
        if (vy.size() != n) mlfError("interp1: the nodes and the values differ in length.");
    } else {
        if (dy.size() != 2 || dy[0] != n) mlfError("interp1: the nodes and the values differ in length.");
        series = dy[1];
    }
    std::vector<mwSize> order(n);
    std::iota(order.begin(), order.end(), mwSize{0});
    std::sort(order.begin(), order.end(), [&](mwSize p, mwSize q) { return vx[p] < vx[q]; });
    for (mwSize i = 0; i < n; ++i) {
        if (std::isnan(vx[i])) mlfError("interp1: the nodes must not be NaN.");
        if (i + 1 < n && vx[order[i]] == vx[order[i + 1]]) mlfError("interp1: the nodes must be distinct.");
    }
    const mwSize q = vq.size();
    std::vector<double> out(q * series);
    for (mwSize k = 0; k < q; ++k) {
        const double t = vq[k];
        double r0 = std::numeric_limits<double>::quiet_NaN();
        mwSize lo = 0;
        double w = 0;
        bool inside = false;
        // A NaN query point fails both comparisons and so also ends up as NaN in the result.
        if (t >= vx[order[0]] && t <= vx[order[n - 1]]) {
            inside = true;
            // Finds the first node above t, so the interval starts at the node before it. For
            // nodes 1 2 4 with values 10 20 40 and t = 3, hi is 2, lo is 1, w is 0.5 and the
            // result is 30.
            auto it = std::upper_bound(order.begin(), order.end(), t, [&](double val, mwSize p) { return val < vx[p]; });
            mwSize hi = static_cast<mwSize>(it - order.begin());
            // At the last node no node lies above t, so the search ends past the list. Stepping
            // back uses the last interval with w = 1.
            if (hi >= n) hi = n - 1;
            lo = hi - 1;
            w = (t - vx[order[lo]]) / (vx[order[hi]] - vx[order[lo]]);
        }
        for (mwSize s = 0; s < series; ++s) {
            if (!inside) {
                out[k + q * s] = r0;
                continue;
            }
            const double a = vy[order[lo] + n * s], b = vy[order[lo + 1] + n * s];
            // Exact hits return the node's value directly. The formula would multiply an infinite
            // neighbour by zero, or subtract infinities, and give NaN.
            out[k + q * s] = w == 0 ? a : (w == 1 ? b : a + w * (b - a));
        }
    }
    // One series takes the shape of xi; several give one row for each query point and one column
    // for each series.
    const TDims rd = series == 1 ? dq : TDims{q, series};
    return NewDoubleArray(rd, out);
}

} // extern "C"
