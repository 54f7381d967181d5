// The rest of the array run-time contract the algorithm libraries rely on: tiling, squeezing and joining arrays,
// remainders, any/all, text search and comparison, the run time's version, element-wise tests and comparisons,
// logical operators, matrix division and powers, option structures, formatted text and deletion by index.

#include "platform/mx/mx.h"
#include "platform/mx/mxBuiltinsHelpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace MxHelpers;

namespace {

// A null array, or one whose element count is not one, ends in mlfError. The read that follows
// relies on mlfError not returning.
double NumArg(mxArray* a, const char* what) {
    if (!a || mxGetNumberOfElements(a) != 1) mlfError((std::string(what) + ": a scalar is expected.").c_str());
    return mxGetScalar(a);
}

// Null and non-character arrays give an empty text, so callers cannot tell them from an empty
// character array. The buffer from mxArrayToString belongs to the caller, so its contents are
// copied before mxFree releases it.
std::string TextOf(const mxArray* a) {
    if (!a || !mxIsChar(a)) return {};
    char* t = mxArrayToString(a);
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}

// The first dimension whose size is not 1 (0-based; 0 for a scalar).
std::size_t WorkingDim(const TDims& d) {
    for (std::size_t k = 0; k < d.size(); ++k)
        if (d[k] != 1) return k;
    return 0;
}

// Reduction along dimension k: the result's sizes and, per output element, the values of its vector.
template <class F> mxArray* Reduce(mxArray* a, F f, double ofEmpty00) {
    TDims d = DimsOf(a);
    const std::vector<double> v = Values(a);
    // A 0x0 array is answered here because the general path would pick dimension 0 and give a 1x0
    // result instead of a scalar.
    if (d.size() == 2 && d[0] == 0 && d[1] == 0) return NewDouble({1, 1}, {ofEmpty00});
    const std::size_t k = WorkingDim(d);
    // Storage is column-major: below is the step between neighbours along dimension k and above
    // the number of blocks beyond it. As k is the first dimension whose size is not 1, below comes
    // out as 1.
    mwSize below = 1, above = 1;
    for (std::size_t i = 0; i < k; ++i) below *= d[i];
    for (std::size_t i = k + 1; i < d.size(); ++i) above *= d[i];
    const mwSize len = d[k];
    TDims rd = d;
    rd[k] = 1;
    std::vector<double> r(below * above);
    for (mwSize o = 0; o < above; ++o)
        for (mwSize b = 0; b < below; ++b) {
            // For sizes 1x3x2, k is 1 and len is 3, so block o = 1 gathers v[3], v[4] and v[5].
            // When len is 0, f receives an empty vector: a 0x3 array gives a 1x3 row of whatever f
            // returns for no values.
            std::vector<double> vec(len);
            for (mwSize i = 0; i < len; ++i) vec[i] = v[o * len * below + i * below + b];
            r[o * below + b] = f(vec);
        }
    return NewDouble(rd, r);
}

template <class F> mxArray* Elementwise(mxArray* a, F f) {
    const std::vector<double> v = Values(a);
    std::vector<double> r(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) r[i] = f(v[i]);
    return NewDouble(DimsOf(a), r);
}

// The result takes the sizes of the operand that is not a scalar, so a scalar against a 0x3 array
// gives a 0x3 result. Two non-scalars must agree in all their sizes, not just in element count:
// 1x3 against 3x1 is refused.
template <class F> mxArray* Pairwise(mxArray* a, mxArray* b, F f, bool logical) {
    const std::vector<double> x = Values(a), y = Values(b);
    TDims d;
    if (x.size() == 1) d = DimsOf(b);
    else if (y.size() == 1 || DimsOf(a) == DimsOf(b)) d = DimsOf(a);
    else mlfError("Nonconformant arguments: element-wise operands must have equal sizes or be scalars.");
    mwSize n = 1;
    for (mwSize s : d) n *= s;
    if (logical) {
        mxArray* r = mxCreateLogicalArray(d.size(), d.data());
        // A one-element operand is read at index 0 every time, which is the whole of scalar
        // expansion; the other is walked in storage order.
        for (mwSize i = 0; i < n; ++i)
            mxGetLogicals(r)[i] = f(x[x.size() == 1 ? 0 : i], y[y.size() == 1 ? 0 : i]) != 0;
        return r;
    }
    std::vector<double> r(n);
    for (mwSize i = 0; i < n; ++i) r[i] = f(x[x.size() == 1 ? 0 : i], y[y.size() == 1 ? 0 : i]);
    return NewDouble(d, r);
}

// A cell gives one text per element, and an element that is not text counts as an empty one. A
// character matrix gives one text per row with its trailing padding still on, so a comparison that
// should ignore padding must strip it.
std::vector<std::string> Rows(const mxArray* a) {
    std::vector<std::string> rows;
    if (mxIsCell(a)) {
        for (mwSize i = 0; i < mxGetNumberOfElements(a); ++i) rows.push_back(TextOf(mxGetCell(a, i)));
        return rows;
    }
    if (!mxIsChar(a)) mlfError("strmatch: the list must be a character array or a cell array of texts.");
    const mwSize m = mxGetM(a), n = mxGetN(a);
    const char* p = static_cast<const char*>(mxGetData(a));
    for (mwSize i = 0; i < m; ++i) {
        std::string r;
        // Characters are stored column by column, so a row's characters lie m apart. The rows
        // "abc" and "de " are stored as "adbec ", and row 1 reads positions 1, 3 and 5.
        for (mwSize j = 0; j < n; ++j) r.push_back(p[j * m + i]);
        rows.push_back(r);
    }
    return rows;
}

// Only trailing blanks and NULs go; leading and inner blanks still count in a comparison.
std::string WithoutPadding(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// A tiling count: a whole number (a negative one gives no copies, as the run time does).
double CountArg(mxArray* a, const char* what) {
    // A missing or non-scalar count becomes NaN, so the single test below refuses it together with
    // fractions.
    const double v = a && mxGetNumberOfElements(a) == 1 ? mxGetScalar(a) : NAN;
    if (std::isnan(v) || std::floor(v) != v)
        mlfError((std::string("repmat: ") + what + " must be a whole-number scalar.").c_str());
    return v;
}

} // namespace

extern "C" {

mxArray* mlfRepmat(mxArray* a, mxArray* m, mxArray* n) {
    // With no column count the row count serves for both directions, so repmat(a, 2) tiles 2 by 2.
    const double rm = CountArg(m, "the row count"), rn = n ? CountArg(n, "the column count") : rm;
    const TDims d = DimsOf(a);
    if (d.size() != 2) mlfError("repmat: a matrix is expected.");
    const mwSize M = rm > 0 ? static_cast<mwSize>(rm) : 0, N = rn > 0 ? static_cast<mwSize>(rn) : 0;
    const std::vector<double> v = Values(a);
    const mwSize r = d[0] * M, c = d[1] * N;
    std::vector<double> out(r * c);
    // The remainders fold an output position back onto the source. With a 2x2 source tiled 2 by 3,
    // output row 3 and column 4 (0-based) read v[(4 % 2) * 2 + 3 % 2] = v[1]. An empty source
    // makes r or c zero, so neither remainder is ever taken by zero.
    for (mwSize j = 0; j < c; ++j)
        for (mwSize i = 0; i < r; ++i) out[j * r + i] = v[(j % d[1]) * d[0] + i % d[0]];
    return NewDouble({r, c}, out);
}

mxArray* mlfSqueeze(mxArray* a) {
    TDims d = DimsOf(a);
    // Two-dimensional arrays keep their sizes, so a 1x3 row does not turn into a column here.
    if (d.size() <= 2) return NewDouble(d, Values(a));
    TDims s;
    // Removing sizes of 1 keeps the storage order, so the values are reused unchanged. 2x1x3
    // becomes 2x3, while 1x1x3 leaves only the 3 and is padded to 3x1.
    for (mwSize x : d)
        if (x != 1) s.push_back(x);
    while (s.size() < 2) s.push_back(1);
    return NewDouble(s, Values(a));
}

mxArray* mlfCat(mxArray* dim, mxArray* a, mxArray* b) {
    const double dk = NumArg(dim, "cat");
    if (dk != 1 && dk != 2 && dk != 3) mlfError("cat: the dimension must be 1, 2 or 3.");
    const std::size_t k = static_cast<std::size_t>(dk) - 1;
    // An empty operand is ignored.
    if (mxIsEmpty(a)) return NewDouble(DimsOf(b), Values(b));
    if (mxIsEmpty(b)) return NewDouble(DimsOf(a), Values(a));
    TDims da = DimsOf(a), db = DimsOf(b);
    // Padding both size lists to three lets matrices join along the third dimension as well: two
    // 2x2 matrices joined there give 2x2x2.
    da.resize(3, 1);
    db.resize(3, 1);
    for (std::size_t i = 0; i < 3; ++i)
        if (i != k && da[i] != db[i]) mlfError("cat: dimension mismatch.");
    TDims dr = da;
    dr[k] += db[k];
    const std::vector<double> va = Values(a), vb = Values(b);
    std::vector<double> r(dr[0] * dr[1] * dr[2]);
    for (mwSize p = 0; p < dr[2]; ++p)
        for (mwSize j = 0; j < dr[1]; ++j)
            for (mwSize i = 0; i < dr[0]; ++i) {
                // Positions below da[k] along the joined dimension come from a, the rest from b
                // after shifting back by da[k]. Joining a 2x1 and a 2x2 array along dimension 2,
                // output column 2 (0-based) becomes column 1 of b, that is vb[2 + i].
                const mwSize idx[3] = {i, j, p};
                const bool fromA = idx[k] < da[k];
                const TDims& ds = fromA ? da : db;
                mwSize s[3] = {i, j, p};
                if (!fromA) s[k] -= da[k];
                r[(p * dr[1] + j) * dr[0] + i] = (fromA ? va : vb)[(s[2] * ds[1] + s[1]) * ds[0] + s[0]];
            }
    // A single page is dropped so that joining matrices by rows or columns gives a plain matrix
    // again.
    if (dr[2] == 1) dr.resize(2);
    return NewDouble(dr, r);
}

mxArray* mlfVertcat(mxArray* a, mxArray* b) {
    mxArray* one = mlfScalar(1);
    mxArray* r = mlfCat(one, a, b);
    mxDestroyArray(one);
    return r;
}

// x - fix(x / y) .* y, computed exactly; rem(x, 0) is NaN.
mxArray* mlfRem(mxArray* a, mxArray* b) {
    // std::fmod gives the result the sign of x: rem(-5, 3) is -2 and rem(5, -3) is 2.
    return Pairwise(a, b, [](double x, double y) { return std::fmod(x, y); }, false);
}

mxArray* mlfAny(mxArray* a) {
    // NaN does not count as nonzero, so a vector of NaN alone gives 0.
    return Reduce(a, [](const std::vector<double>& v) {
        for (double x : v) if (x != 0 && !std::isnan(x)) return 1.0;
        return 0.0;
    }, 0);
}

mxArray* mlfAll(mxArray* a) {
    // Only an exact zero fails the test. NaN passes, and a vector without elements gives 1.
    return Reduce(a, [](const std::vector<double>& v) {
        for (double x : v) if (x == 0) return 0.0;
        return 1.0;
    }, 1);
}

mxArray* mlfStrmatch(mxArray* str, mxArray* list, const char* mode) {
    const std::string s = TextOf(str);
    const bool exact = mode && std::string(mode) == "exact";
    const std::vector<std::string> rows = Rows(list);
    std::vector<double> found;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Exact mode strips the padding of both sides first. Otherwise s need only be a prefix, so
        // "ab" finds "abc" and an empty s finds every row. A row shorter than s cannot match.
        const bool hit = exact ? WithoutPadding(rows[i]) == WithoutPadding(s) : rows[i].compare(0, s.size(), s) == 0;
        if (hit) found.push_back(static_cast<double>(i + 1));
    }
    return NewDouble({found.size(), found.empty() ? mwSize{0} : mwSize{1}}, found);
}

mxArray* mlfFindstr(mxArray* a, mxArray* b) {
    std::string s = TextOf(a), t = TextOf(b);
    // The shorter text is sought in the longer one, whichever argument holds it, so the order of
    // the arguments matters only for equal lengths, and there the result is the same.
    if (t.size() > s.size()) std::swap(s, t);
    std::vector<double> at;
    // An empty text matches nothing instead of everywhere. The start moves by one after a hit, so
    // overlapping matches count: "aa" in "aaaa" is found at 1, 2 and 3.
    if (!t.empty())
        for (std::size_t i = 0; i + t.size() <= s.size(); ++i)
            if (s.compare(i, t.size(), t) == 0) at.push_back(static_cast<double>(i + 1));
    return NewDouble({at.empty() ? mwSize{0} : mwSize{1}, at.size()}, at);
}

mxArray* mlfVersion(void) {
    return mxCreateString("7.0.0 (Thermion array run time)");
}

mxArray* mlfStrcmpi(mxArray* a, mxArray* b) {
    // Operands that are not both text, or whose sizes differ, are unequal without an error.
    if (!mxIsChar(a) || !mxIsChar(b) || DimsOf(a) != DimsOf(b)) return NewDouble({1, 1}, {0});
    std::string x = TextOf(a), y = TextOf(b);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a signed char above 127 would give.
    for (auto* s : {&x, &y})
        for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return NewDouble({1, 1}, {x == y ? 1.0 : 0.0});
}

mxArray* mlfTan(mxArray* a) { return Elementwise(a, [](double x) { return std::tan(x); }); }
mxArray* mlfIsnan(mxArray* a) { return Elementwise(a, [](double x) { return std::isnan(x) ? 1.0 : 0.0; }); }
mxArray* mlfUminus(mxArray* a) { return Elementwise(a, [](double x) { return -x; }); }
mxArray* mlfNot(mxArray* a) { return Elementwise(a, [](double x) { return x == 0 ? 1.0 : 0.0; }); }
mxArray* mlfIsnumeric(mxArray* a) {
    return NewDouble({1, 1}, {a && (mxIsDouble(a) || mxIsNumeric(a)) && !mxIsChar(a) && !mxIsLogical(a) ? 1.0 : 0.0});
}
// An array with any zero size has length 0, even when another size is larger: 3x0 gives 0, not 3.
mxArray* mlfLength(mxArray* a) {
    mwSize n = 0;
    if (mxGetNumberOfElements(a))
        for (mwSize s : DimsOf(a)) n = std::max(n, s);
    return NewDouble({1, 1}, {static_cast<double>(n)});
}
mxArray* mlfEq(mxArray* a, mxArray* b) { return Pairwise(a, b, [](double x, double y) { return x == y ? 1.0 : 0.0; }, true); }
mxArray* mlfGe(mxArray* a, mxArray* b) { return Pairwise(a, b, [](double x, double y) { return x >= y ? 1.0 : 0.0; }, true); }
mxArray* mlfLe(mxArray* a, mxArray* b) { return Pairwise(a, b, [](double x, double y) { return x <= y ? 1.0 : 0.0; }, true); }
// NaN differs from 0 and so counts as true, here as in mlfOr.
mxArray* mlfAnd(mxArray* a, mxArray* b) {
    return Pairwise(a, b, [](double x, double y) { return x != 0 && y != 0 ? 1.0 : 0.0; }, true);
}
mxArray* mlfOr(mxArray* a, mxArray* b) {
    return Pairwise(a, b, [](double x, double y) { return x != 0 || y != 0 ? 1.0 : 0.0; }, true);
}

// a / b = (b' \ a')'; a scalar b divides every element.
mxArray* mlfMrdivide(mxArray* a, mxArray* b) {
    if (mxGetNumberOfElements(b) == 1) return mlfRdivide(a, b);
    // With a 2x3 and b 4x3, the solve takes the 3x4 and 3x2 transposes and gives 4x2, which is
    // turned back into the 2x4 quotient.
    return mlfTranspose(mlfMldivide(mlfTranspose(b), mlfTranspose(a)));
}

// a ^ p for a square matrix and a whole power (negative: of the inverse); scalars element-wise.
mxArray* mlfMpower(mxArray* a, mxArray* p) {
    if (mxGetNumberOfElements(a) == 1 && mxGetNumberOfElements(p) == 1) return mlfPower(a, p);
    const double e = NumArg(p, "mpower");
    const TDims d = DimsOf(a);
    if (d.size() != 2 || d[0] != d[1]) mlfError("mpower: the matrix must be square.");
    if (e != std::floor(e)) mlfError("mpower: only whole powers of a matrix are supported.");
    mxArray* base = e < 0 ? mlfInv(a) : mxDuplicateArray(a);
    // The sign of the power is already dealt with by inverting base, so the loop needs only its
    // magnitude. A power of 0 skips the loop and returns the identity.
    long k = static_cast<long>(std::fabs(e));
    std::vector<double> id(d[0] * d[0], 0.0);
    for (mwSize i = 0; i < d[0]; ++i) id[i * d[0] + i] = 1;
    mxArray* r = NewDouble(d, id);
    // Repeated squaring takes one step per bit of k. For k = 5 (binary 101), r takes a, base goes
    // through a^2 to a^4, and r becomes a^5.
    while (k > 0) {
        if (k & 1) r = mlfMtimes(r, base);
        base = mlfMtimes(base, base);
        k >>= 1;
    }
    return r;
}

// optimset('Name', value, ...): a structure of the options given.
mxArray* mlfOptimset(int n, const char* const* names, mxArray* const* values) {
    static const char* const known[] = {"Display", "MaxFunEvals", "MaxIter", "TolFun", "TolX"};
    mxArray* s = mxCreateStructMatrix(1, 1, 0, nullptr);
    for (int i = 0; i < n; ++i) {
        const std::string name = names[i] ? names[i] : "";
        // Whole names are compared without regard to letter case, so "tolx" finds "TolX" but the
        // shortened "Tol" is refused.
        const char* const* hit = std::find_if(std::begin(known), std::end(known), [&](const char* k) {
            std::string a = k, b = name;
            for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return a == b;
        });
        if (hit == std::end(known)) mlfError(("optimset: unrecognized option '" + name + "'.").c_str());
        mxSetField(s, 0, *hit, mxDuplicateArray(values[i]));
    }
    return s;
}

// sprintf with %s, %d, %i, %g, %f, %e (flags, width and precision) and %%; \r, \n, \t and \\ in the format
// are a carriage return, a line feed, a tab and a backslash. The format is used again while values remain.
mxArray* mlfSprintf(mxArray* format, int n, mxArray* const* args) {
    const std::string f = TextOf(format);
    std::string out;
    int next = 0;
    // This records whether a pass took a value. Without it, a format that has no conversions would
    // repeat forever while values remain.
    bool consumed = true;
    do {
        consumed = false;
        for (std::size_t i = 0; i < f.size(); ++i) {
            const char c = f[i];
            // Escapes are resolved in the format only, never inside the values. An unlisted escape
            // yields the character after the backslash, and a backslash ending the format is
            // printed itself.
            if (c == '\\' && i + 1 < f.size()) {
                const char e = f[++i];
                out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
                continue;
            }
            if (c != '%') {
                out += c;
                continue;
            }
            std::size_t j = i + 1;
            while (j < f.size() && std::string("-+ #0123456789.").find(f[j]) != std::string::npos) ++j;
            if (j >= f.size()) break;
            const char conv = f[j];
            const std::string spec = f.substr(i, j - i);
            i = j;
            // This comes before a value is taken, so a percent sign uses up none.
            if (conv == '%') {
                out += '%';
                continue;
            }
            // Output stops at the first conversion left without a value, but the text before it
            // stays. "%d and %d;" with 1, 2 and 3 gives "1 and 2;3 and ".
            if (next >= n) break;
            mxArray* v = args[next++];
            consumed = true;
            char buf[512];
            if (conv == 's') {
                // A number given to %s is first written as by %g, then the flags, width and
                // precision apply to that text.
                std::string t = mxIsChar(v) ? TextOf(v) : [&] {
                    char b[64];
                    std::snprintf(b, sizeof b, "%g", mxGetScalar(v));
                    return std::string(b);
                }();
                // Any length: a text built up name by name may run past a fixed buffer; blanks are kept as they are.
                const std::string sf = spec + "s";
                // The first call only measures, and its count leaves out the terminating NUL. The
                // buffer therefore gets one more character, which the resize cuts off again.
                const int need = std::snprintf(nullptr, 0, sf.c_str(), t.c_str());
                if (need > 0) {
                    std::string piece(static_cast<std::size_t>(need) + 1, '\0');
                    std::snprintf(piece.data(), piece.size(), sf.c_str(), t.c_str());
                    piece.resize(static_cast<std::size_t>(need));
                    out += piece;
                }
                continue;
            } else if (conv == 'd' || conv == 'i') {
                const double x = mxGetScalar(v);
                // The bound lies below 2^63, about 9.22e18, so the cast to long long cannot
                // overflow. NaN fails the first test and infinity the second, so both are printed
                // by %g, as is 2.5.
                if (x == std::floor(x) && std::fabs(x) < 9e18) std::snprintf(buf, sizeof buf, (spec + "lld").c_str(), static_cast<long long>(x));
                else std::snprintf(buf, sizeof buf, (spec + "g").c_str(), x); // not whole: shown as a number
            } else if (conv == 'g' || conv == 'f' || conv == 'e') {
                std::snprintf(buf, sizeof buf, (spec + conv).c_str(), mxGetScalar(v));
            } else {
                mlfError("sprintf: unsupported conversion.");
            }
            out += buf;
        }
    } while (consumed && next < n);
    return mxCreateString(out.c_str());
}

// var(idx) = []: the elements at the linear indices removed; a row stays a row, anything else becomes a column
// (a matrix a row, as the run time gives it). An index out of range is a run-time error.
void mlfIndexDelete(mxArray** var, mxArray* idx) {
    if (!var || !*var) mlfError("Index deletion: no variable.");
    const std::vector<double> v = Values(*var);
    const std::vector<double> k = Values(idx);
    // Marking elements instead of erasing them one at a time keeps every index tied to the
    // original positions and makes a repeated index harmless.
    std::vector<bool> gone(v.size(), false);
    for (double x : k) {
        // NaN is caught here too, since it differs from its own floor. All indices are checked
        // before the variable is replaced.
        if (x < 1 || x != std::floor(x)) mlfError("Subscript indices must either be real positive integers or logicals.");
        if (x > static_cast<double>(v.size())) mlfError("Index exceeds matrix dimensions.");
        gone[static_cast<std::size_t>(x) - 1] = true;
    }
    std::vector<double> kept;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!gone[i]) kept.push_back(v[i]);
    const TDims d = DimsOf(*var);
    // A 1x1 array counts as a row, so deleting its only element leaves 1x0.
    const bool column = d.size() == 2 && d[1] == 1 && d[0] != 1;
    mlfAssign(var, column ? NewDouble({kept.size(), 1}, kept) : NewDouble({1, kept.size()}, kept));
}

} // extern "C"

extern "C" {

// norm(a, p) for p 1, 2 or Inf: of a vector the p-norm, of a matrix the largest column sum, the largest singular
// value or the largest row sum.
mxArray* mlfNormP(mxArray* a, mxArray* p) {
    // A missing p means the 2-norm, which mlfNorm computes for vectors and matrices alike.
    const double q = p ? NumArg(p, "norm") : 2;
    if (q == 2) return mlfNorm(a);
    const TDims d = DimsOf(a);
    const std::vector<double> v = Values(a);
    const bool vector = d.size() == 2 && (d[0] == 1 || d[1] == 1);
    double r = 0;
    if (q == 1 && vector) {
        for (double x : v) r += std::fabs(x);
    } else if (std::isinf(q) && q > 0 && vector) {
        // The Inf-norm of a vector holding NaN is NaN.
        for (double x : v) r = std::isnan(x) || std::isnan(r) ? std::nan("") : std::max(r, std::fabs(x));
    } else if (q == 1 || (std::isinf(q) && q > 0)) {
        // The column count comes from the element count, so further dimensions are treated as
        // extra columns. The guard avoids dividing by zero when there are no rows, and the norm is
        // then 0.
        const mwSize m = d[0], n = v.size() / (m ? m : 1);
        const bool columns = q == 1;
        for (mwSize o = 0; o < (columns ? n : m); ++o) {
            double s = 0;
            // For the matrix with rows (1, -2) and (3, 4) the column sums are 4 and 6, so the
            // 1-norm is 6; the row sums are 3 and 7, so the Inf-norm is 7.
            for (mwSize i = 0; i < (columns ? m : n); ++i) s += std::fabs(columns ? v[o * m + i] : v[i * m + o]);
            r = !columns && (std::isnan(s) || std::isnan(r)) ? std::nan("") : std::max(r, s);
        }
    } else {
        mlfError("norm: only the 1-, 2- and Inf-norms are supported.");
    }
    return NewDouble({1, 1}, {r});
}

} // extern "C"

extern "C" {

// max(a, b) and min(a, b) element by element (scalar expansion); a NaN operand gives the other value.
mxArray* mlfMaxPair(mxArray* a, mxArray* b) {
    return Pairwise(a, b, [](double x, double y) { return std::isnan(x) ? y : std::isnan(y) ? x : std::max(x, y); }, false);
}
mxArray* mlfMinPair(mxArray* a, mxArray* b) {
    return Pairwise(a, b, [](double x, double y) { return std::isnan(x) ? y : std::isnan(y) ? x : std::min(x, y); }, false);
}

} // extern "C"
