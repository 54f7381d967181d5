// The transitions of the melt model, four samples at once. The fits' decisions depend on the last bit of every
// tanh, so the vector form repeats the C library's own computation step for step: tanh from expm1 (|x| >= 1:
// 1 - 2 / (expm1(2|x|) + 2), below: -expm1(-2|x|) / (expm1(-2|x|) + 2), 1 from 22 on), and expm1 by the classic
// reduction x = k ln2 + r, the rational approximation on r and the reconstruction chosen by k, with the products
// and sums the library fuses (its build for machines with fused multiply-adds) fused here and no others. The
// source is built without contraction so that the compiler adds no fused operation of its own.
//
// The vector form is used only when the machine has the instructions and a check at first use finds it equal to
// the C library's tanh over values that reach every branch; otherwise (another C library, a machine without
// fused multiply-adds) each sample calls tanh. Lanes outside the vector form's range (below 2^-28 in magnitude,
// infinite or NaN) call tanh too.

#include "algorithms/meltgenotyper2/TransitionRows.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace MeltGenotyper2 {

namespace {

void ScalarRow(double k, double tm, const double* tau, std::size_t M, double* out) {
    for (std::size_t j = 0; j < M; ++j) out[j] = std::tanh(k * (tau[j] - tm));
}

#if defined(__x86_64__)

__attribute__((target("avx2,fma"))) inline __m256i HighWord(__m256d v) {
    return _mm256_srli_epi64(_mm256_castpd_si256(v), 32);
}
__attribute__((target("avx2,fma"))) inline __m256i Int(long long v) {
    return _mm256_set1_epi64x(v);
}

// expm1's rational approximation on the reduced argument r: its correction term e, and hxs = r * r / 2.
__attribute__((target("avx2,fma"))) inline __m256d Expm1Correction(__m256d r, __m256d& hxs) {
    const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
    const __m256d q1 = _mm256_set1_pd(-3.33333333333331316428e-02), q2 = _mm256_set1_pd(1.58730158725481460165e-03),
                  q3 = _mm256_set1_pd(-7.93650757867487942473e-05), q4 = _mm256_set1_pd(4.00821782732936239552e-06),
                  q5 = _mm256_set1_pd(-2.01099218183624371326e-07);
    const __m256d hfx = _mm256_mul_pd(r, half);
    hxs = _mm256_mul_pd(r, hfx);
    const __m256d R2 = _mm256_fmadd_pd(hxs, q3, q2), R3 = _mm256_fmadd_pd(hxs, q5, q4);
    const __m256d h2 = _mm256_mul_pd(hxs, hxs);
    const __m256d R1 = _mm256_fmadd_pd(hxs, q1, one);
    const __m256d h4 = _mm256_mul_pd(h2, h2);
    const __m256d r1 = _mm256_fmadd_pd(h4, R3, _mm256_fmadd_pd(h2, R2, R1));
    const __m256d t = _mm256_fnmadd_pd(r1, hfx, _mm256_set1_pd(3.0));
    const __m256d e = _mm256_mul_pd(_mm256_div_pd(_mm256_sub_pd(r1, t), _mm256_fnmadd_pd(r, t, _mm256_set1_pd(6.0))), hxs);
    return e;
}

// expm1 from the reduced argument r, its corrected term e2 and k: 2^k (1 - (e2 - r)) - 1 when k < -1 or k > 56;
// 2 <= k < 20: (1 - 2^-k) - (e2 - r); 20 <= k <= 56: (r - (e2 + 2^-k)) + 1; both scaled by 2^k. The callers take
// k = 0 and k = -1 apart.
__attribute__((target("avx2,fma"))) inline __m256d ExpM1ByK(__m256d r, __m256d e2, __m256i ki) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256i scale = _mm256_slli_epi64(ki, 52);
    const __m256d eMinusR = _mm256_sub_pd(e2, r);
    const __m256d yFar = _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(_mm256_sub_pd(one, eMinusR)), scale));
    const __m256d resFar = _mm256_sub_pd(yFar, one);
    const __m256d pow2MinusK = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_sub_epi64(Int(0x3ff), ki), 52));
    const __m256d resNear =
        _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(_mm256_sub_pd(_mm256_sub_pd(one, pow2MinusK), eMinusR)), scale));
    const __m256d resMid = _mm256_castsi256_pd(_mm256_add_epi64(
        _mm256_castpd_si256(_mm256_add_pd(_mm256_sub_pd(r, _mm256_add_pd(e2, pow2MinusK)), one)), scale));
    const __m256i far = _mm256_or_si256(_mm256_cmpgt_epi64(Int(-1), ki), _mm256_cmpgt_epi64(ki, Int(56)));
    const __m256d em1 = _mm256_blendv_pd(resMid, resNear, _mm256_castsi256_pd(_mm256_cmpgt_epi64(Int(20), ki)));
    return _mm256_blendv_pd(em1, resFar, _mm256_castsi256_pd(far));
}

// z with the lanes marked in lanes replaced by the C library's tanh of x.
__attribute__((target("avx2,fma"))) __m256d WithLibraryTanh(__m256d x, __m256d z, int lanes) {
    alignas(32) double in[4], res[4];
    _mm256_store_pd(in, x);
    _mm256_store_pd(res, z);
    for (int l = 0; l < 4; ++l)
        if (lanes & (1 << l)) res[l] = std::tanh(in[l]);
    return _mm256_load_pd(res);
}

// tanh of four values; lanes the form does not cover are left to the C library.
__attribute__((target("avx2,fma"))) __m256d Tanh4(__m256d x) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0), half = _mm256_set1_pd(0.5);
    const __m256d ln2Hi = _mm256_set1_pd(6.93147180369123816490e-01), ln2Lo = _mm256_set1_pd(1.90821492927058770002e-10);
    const __m256d invLn2 = _mm256_set1_pd(1.44269504088896338700e+00);
    const __m256d ax = _mm256_andnot_pd(sign, x);
    const __m256i hx = HighWord(ax);
    // |x| >= 1 takes expm1(2|x|), below expm1(-2|x|).
    const __m256d big = _mm256_castsi256_pd(_mm256_cmpgt_epi64(hx, Int(0x3fefffff)));
    const __m256d a = _mm256_blendv_pd(_mm256_mul_pd(ax, _mm256_set1_pd(-2.0)), _mm256_add_pd(ax, ax), big);
    const __m256i ha = HighWord(_mm256_andnot_pd(sign, a));
    const __m256d negative = _mm256_and_pd(a, sign);
    // The reduction: none up to ln2/2, k = -1 up to 1.5 ln2 (a is negative there), else k = round(a / ln2).
    const __m256d reduced = _mm256_castsi256_pd(_mm256_cmpgt_epi64(ha, Int(0x3fd62e42)));
    const __m256d general = _mm256_castsi256_pd(_mm256_cmpgt_epi64(ha, Int(0x3ff0a2b1)));
    const __m256d kg = _mm256_round_pd(_mm256_add_pd(_mm256_or_pd(half, negative), _mm256_mul_pd(a, invLn2)),
                                       _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d hiG = _mm256_fnmadd_pd(kg, ln2Hi, a), loG = _mm256_mul_pd(kg, ln2Lo);
    const __m256d hiM = _mm256_add_pd(a, ln2Hi), loM = _mm256_xor_pd(ln2Lo, sign);
    const __m256d hi = _mm256_blendv_pd(hiM, hiG, general), lo = _mm256_blendv_pd(loM, loG, general);
    const __m256d kf = _mm256_and_pd(reduced, _mm256_blendv_pd(_mm256_set1_pd(-1.0), kg, general));
    const __m256d rR = _mm256_sub_pd(hi, lo);
    const __m256d c = _mm256_sub_pd(_mm256_sub_pd(hi, rR), lo);
    const __m256d r = _mm256_blendv_pd(a, rR, reduced);
    // The rational approximation on r.
    __m256d hxs;
    const __m256d e = Expm1Correction(r, hxs);
    // The reconstruction by k.
    const __m256i ki = _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(kf));
    const __m256d resK0 = _mm256_sub_pd(r, _mm256_fmsub_pd(e, r, hxs));
    const __m256d e2 = _mm256_sub_pd(_mm256_fmsub_pd(_mm256_sub_pd(e, c), r, c), hxs);
    const __m256d resKm1 = _mm256_fmadd_pd(half, _mm256_sub_pd(r, e2), _mm256_set1_pd(-0.5));
    const __m256i isK0 = _mm256_cmpeq_epi64(ki, Int(0)), isKm1 = _mm256_cmpeq_epi64(ki, Int(-1));
    __m256d em1 = _mm256_blendv_pd(ExpM1ByK(r, e2, ki), resKm1, _mm256_castsi256_pd(isKm1));
    em1 = _mm256_blendv_pd(em1, resK0, _mm256_castsi256_pd(isK0));
    // tanh from expm1; 1 - tiny from 22 on; the sign of x.
    const __m256d zBig = _mm256_sub_pd(one, _mm256_div_pd(two, _mm256_add_pd(em1, two)));
    const __m256d zSmall = _mm256_div_pd(_mm256_xor_pd(em1, sign), _mm256_add_pd(em1, two));
    __m256d z = _mm256_blendv_pd(zSmall, zBig, big);
    const __m256d saturated = _mm256_castsi256_pd(_mm256_cmpgt_epi64(hx, Int(0x4035ffff)));
    z = _mm256_blendv_pd(z, _mm256_sub_pd(one, _mm256_set1_pd(1.0e-300)), saturated);
    z = _mm256_xor_pd(z, _mm256_and_pd(x, sign));
    // Left to the C library: |x| below 2^-28, infinite or NaN, and k = 1 (not reached from tanh's arguments).
    const __m256i aside = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpgt_epi64(Int(0x3e300000), hx), _mm256_cmpgt_epi64(hx, Int(0x7fefffff))),
        _mm256_andnot_si256(_mm256_castpd_si256(saturated), _mm256_cmpeq_epi64(ki, Int(1))));
    const int lanes = _mm256_movemask_pd(_mm256_castsi256_pd(aside));
    return lanes ? WithLibraryTanh(x, z, lanes) : z;
}

// The same when every lane has |x| >= 1 (most of a transition's samples): expm1 of 2|x| >= 2 always takes the
// general reduction with k >= 3, and tanh is 1 - 2 / (expm1 + 2); the branches for smaller values are left out.
// Infinite and NaN lanes are left to the C library.
__attribute__((target("avx2,fma"))) __m256d Tanh4Large(__m256d x) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0), half = _mm256_set1_pd(0.5);
    const __m256d ln2Hi = _mm256_set1_pd(6.93147180369123816490e-01), ln2Lo = _mm256_set1_pd(1.90821492927058770002e-10);
    const __m256d invLn2 = _mm256_set1_pd(1.44269504088896338700e+00);
    const __m256d ax = _mm256_andnot_pd(sign, x);
    const __m256i hx = HighWord(ax);
    const __m256d a = _mm256_add_pd(ax, ax);
    const __m256d kf = _mm256_round_pd(_mm256_add_pd(half, _mm256_mul_pd(a, invLn2)), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d hi = _mm256_fnmadd_pd(kf, ln2Hi, a), lo = _mm256_mul_pd(kf, ln2Lo);
    const __m256d r = _mm256_sub_pd(hi, lo);
    const __m256d c = _mm256_sub_pd(_mm256_sub_pd(hi, r), lo);
    __m256d hxs;
    const __m256d e = Expm1Correction(r, hxs);
    const __m256i ki = _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(kf));
    const __m256d e2 = _mm256_sub_pd(_mm256_fmsub_pd(_mm256_sub_pd(e, c), r, c), hxs);
    const __m256d em1 = ExpM1ByK(r, e2, ki);
    __m256d z = _mm256_sub_pd(one, _mm256_div_pd(two, _mm256_add_pd(em1, two)));
    const __m256d saturated = _mm256_castsi256_pd(_mm256_cmpgt_epi64(hx, Int(0x4035ffff)));
    z = _mm256_blendv_pd(z, _mm256_sub_pd(one, _mm256_set1_pd(1.0e-300)), saturated);
    z = _mm256_xor_pd(z, _mm256_and_pd(x, sign));
    const int lanes = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(hx, Int(0x7fefffff))));
    return lanes ? WithLibraryTanh(x, z, lanes) : z;
}

__attribute__((target("avx2,fma"))) void VectorRow(double k, double tm, const double* tau, std::size_t M, double* out) {
    const __m256d kv = _mm256_set1_pd(k), tmv = _mm256_set1_pd(tm);
    const __m256d sign = _mm256_set1_pd(-0.0);
    std::size_t j = 0;
    for (; j + 4 <= M; j += 4) {
        const __m256d x = _mm256_mul_pd(kv, _mm256_sub_pd(_mm256_loadu_pd(tau + j), tmv));
        const __m256i hx = HighWord(_mm256_andnot_pd(sign, x));
        const bool large = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(hx, Int(0x3fefffff)))) == 15;
        _mm256_storeu_pd(out + j, large ? Tanh4Large(x) : Tanh4(x));
    }
    for (; j < M; ++j) out[j] = std::tanh(k * (tau[j] - tm));
}

// Values reaching every branch of the form: magnitudes from 2^-30 to 2^6 in small steps, both signs, and the
// edges between the branches with their neighbours.
bool VectorMatchesLibrary() {
    const int steps = 4096;
    double probe[4 * 1024];
    double got[4 * 1024];
    std::size_t n = 0;
    const auto check = [&]() {
        VectorRow(1.0, 0.0, probe, n, got);
        for (std::size_t i = 0; i < n; ++i) {
            const double want = std::tanh(probe[i]);
            if (std::memcmp(&want, &got[i], sizeof want) != 0) return false;
        }
        n = 0;
        return true;
    };
    const auto add = [&](double v) -> bool {
        probe[n++] = v;
        probe[n++] = -v;
        return n + 2 <= sizeof probe / sizeof probe[0] || check();
    };
    for (int i = 0; i <= 36 * steps; i += 3) {
        const double v = std::ldexp(1.0 + static_cast<double>(i % steps) / steps, -30 + i / steps);
        if (!add(v)) return false;
    }
    const double edges[] = {1.0, 22.0, 0.5 * 0.6931471805599453, 0.75 * 0.6931471805599453, 0.25, 0.5, 9.5, 10.0, 19.5,
                            28.0, 28.5, 38.816242111356935 / 2, 1.0 / 1024, 1e-8, 3.7252902984e-09};
    for (double v : edges)
        for (int d = -8; d <= 8; ++d) {
            double w = v;
            for (int s = 0; s < (d < 0 ? -d : d); ++s) w = std::nextafter(w, d < 0 ? 0.0 : 100.0);
            if (!add(w)) return false;
        }
    return n == 0 || check();
}

bool Decide() {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return false;
    return VectorMatchesLibrary();
}

#endif

} // namespace

bool TransitionRowsVectorised() {
#if defined(__x86_64__)
    static const bool vectorised = Decide();
    return vectorised;
#else
    return false;
#endif
}

void TransitionRow(double k, double tm, const double* tau, std::size_t M, double* out) {
#if defined(__x86_64__)
    if (TransitionRowsVectorised()) {
        VectorRow(k, tm, tau, M, out);
        return;
    }
#endif
    ScalarRow(k, tm, tau, M, out);
}

} // namespace MeltGenotyper2
