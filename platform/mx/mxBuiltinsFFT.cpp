// Complex arrays (the imaginary parts beside the real ones) and the discrete Fourier transform of power-of-two
// length (iterative radix-2), with its inverse and the exponent of the next power of two.

#include "platform/mx/mxArrayData.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace MxBuiltinsFFT {

namespace {

// Zero must be ruled out first, because 0 & (0 - 1) is also 0. A power of two has a single set
// bit, which subtracting one clears: 8 & 7 is 0, while 12 & 11 is 8.
bool PowerOfTwo(mwSize n) { return n && (n & (n - 1)) == 0; }

mxArray* Transform(mxArray* x, int inverse) {
    const char* name = inverse ? "ifft" : "fft";
    if (!x || !mxIsDouble(x)) mlfError((std::string(name) + ": the data must be double.").c_str());
    if (mxGetNumberOfDimensions(x) != 2) mlfError((std::string(name) + ": the data must be a vector or a matrix.").c_str());
    // A 1-by-n row is one transform of length n; otherwise each column is transformed by itself.
    // So 1-by-8 gives n = 8, cols = 1, and 8-by-3 gives n = 8, cols = 3.
    const bool row = mxGetM(x) == 1;
    const mwSize n = row ? mxGetN(x) : mxGetM(x), cols = row ? 1 : mxGetN(x);
    // Empty input has to leave here, since the power-of-two test below would refuse a length of 0.
    if (mxGetNumberOfElements(x) == 0) return mxCreateDoubleMatrix(mxGetM(x), mxGetN(x), mxREAL);
    if (!PowerOfTwo(n))
        mlfError((std::string(name) + ": the length must be a power of two (" + std::to_string(n) + " given).").c_str());
    // The imaginary parts start at zero, so real input needs only its real parts copied. The
    // transform then works in place on this copy and x stays unchanged.
    mxArray* r = mclCreateComplexMatrix(mxGetM(x), mxGetN(x));
    std::memcpy(r->Doubles.data(), x->Doubles.data(), n * cols * sizeof(double));
    if (!x->Imag.empty()) std::memcpy(r->Imag.data(), x->Imag.data(), n * cols * sizeof(double));
    for (mwSize c = 0; c < cols; ++c) mclFftPow2(r->Doubles.data() + c * n, r->Imag.data() + c * n, n, inverse);
    return r;
}

} // namespace

} // namespace MxBuiltinsFFT

using namespace MxBuiltinsFFT;

extern "C" {

mxArray* mclCreateComplexMatrix(mwSize m, mwSize n) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    // A non-empty Imag is what makes mxIsComplex true, so even all-zero imaginary parts count as
    // complex. With m * n = 0 it stays empty and the array counts as real.
    a->Imag.assign(m * n, 0.0);
    return a;
}

bool mxIsComplex(const mxArray* a) { return a && a->ClassID == mxDOUBLE_CLASS && !a->Imag.empty(); }

double* mxGetPi(const mxArray* a) { return mxIsComplex(a) ? const_cast<double*>(a->Imag.data()) : nullptr; }

mxArray* mlfReal(mxArray* a) {
    if (!a || !mxIsDouble(a)) mlfError("real: the data must be double.");
    mxArray* r = mxCreateNumericArray(mxGetNumberOfDimensions(a), mxGetDimensions(a), mxDOUBLE_CLASS, mxREAL);
    r->Doubles = a->Doubles;
    return r;
}

mxArray* mlfImag(mxArray* a) {
    if (!a || !mxIsDouble(a)) mlfError("imag: the data must be double.");
    mxArray* r = mxCreateNumericArray(mxGetNumberOfDimensions(a), mxGetDimensions(a), mxDOUBLE_CLASS, mxREAL);
    if (!a->Imag.empty()) r->Doubles = a->Imag;
    return r;
}

void mclFftPow2(double* re, double* im, mwSize n, int inverse) {
    if (!PowerOfTwo(n)) mlfError("fft: the length must be a power of two.");
    // j follows i with its bits reversed, by adding one from the top bit downwards. For n = 8, i =
    // 1, 2, 3 gives j = 4, 2, 6.
    for (mwSize i = 1, j = 0; i < n; ++i) {
        mwSize bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Swapping only when i < j exchanges each pair once; a second swap, at i = 4 and j = 1,
        // would undo the first.
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Twiddles of the full length from the angle itself (not by repeated products, for the last digits), kept
    // per thread for the length last used: stage len takes every (n / len)-th of them.
    thread_local std::vector<double> cosines, sines;
    // The table size alone identifies n, as lengths are powers of two. For n = 1 the table is
    // empty and no stage reads it.
    if (cosines.size() != n / 2) {
        const double pi = 3.141592653589793;
        cosines.resize(n / 2);
        sines.resize(n / 2);
        for (mwSize k = 0; k < n / 2; ++k) {
            const double ang = -2 * pi / static_cast<double>(n) * static_cast<double>(k);
            cosines[k] = std::cos(ang);
            sines[k] = std::sin(ang);
        }
    }
    // Each stage joins pairs of half-length transforms. For n = 8, len = 2 has stride 4 and reads
    // one twiddle; len = 8 has stride 1 and reads four.
    for (mwSize len = 2; len <= n; len <<= 1) {
        const mwSize half = len / 2, stride = n / len;
        for (mwSize k = 0; k < half; ++k) {
            // The inverse uses the conjugate twiddles, so one table serves both directions.
            const double wr = cosines[k * stride], wi = inverse ? -sines[k * stride] : sines[k * stride];
            for (mwSize s = 0; s < n; s += len) {
                const mwSize a = s + k, b = a + half;
                const double tr = re[b] * wr - im[b] * wi, ti = re[b] * wi + im[b] * wr;
                // The b element is written first because it needs the old value at a.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
    // The whole 1/n factor is applied here, so a forward transform followed by an inverse gives
    // back the input to rounding.
    if (inverse)
        for (mwSize i = 0; i < n; ++i) {
            re[i] /= static_cast<double>(n);
            im[i] /= static_cast<double>(n);
        }
}

mxArray* mlfFft(mxArray* x) { return Transform(x, 0); }
mxArray* mlfIfft(mxArray* x) { return Transform(x, 1); }

mxArray* mlfNextpow2(mxArray* a) {
    if (!a || !mxIsDouble(a)) mlfError("nextpow2: the data must be double.");
    mxArray* r = mxCreateNumericArray(mxGetNumberOfDimensions(a), mxGetDimensions(a), mxDOUBLE_CLASS, mxREAL);
    for (std::size_t i = 0; i < a->Doubles.size(); ++i) {
        const double x = std::fabs(a->Doubles[i]);
        double e;
        if (std::isnan(x) || std::isinf(x)) e = x;
        else if (x == 0) e = 0;
        else {
            int ex = 0;
            // frexp gives x = f * 2^ex with f in [0.5, 1), so an exact power of two shows as f =
            // 0.5. 8 is 0.5 * 2^4 and gives 3; 9 is 0.5625 * 2^4 and gives 4.
            const double f = std::frexp(x, &ex);
            e = f == 0.5 ? ex - 1 : ex;
        }
        r->Doubles[i] = e;
    }
    return r;
}

} // extern "C"
