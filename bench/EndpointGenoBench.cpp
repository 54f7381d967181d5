// The endpoint genotyping library loaded by file name: a 384-sample two-colour end-point run (three clusters
// of unequal size, negatives near the origin, a few standards and negative controls) through
// mlfEndPointGenotyping_Interface (aim 1 ms on one core). The arrays are made before timing.

#include "platform/mx/mx.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Each call runs the library's initializer again, so the caller keeps the handle.
void* Load(const std::string& base) {
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + base + ".so");
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) throw std::runtime_error(dlerror());
    reinterpret_cast<void (*)()>(dlsym(lib, (base + "Initialize").c_str()))();
    return lib;
}

// The values must come column by column and number m * n. An empty vector leaves the zeros that
// the new matrix starts with.
mxArray* Matrix(std::size_t m, std::size_t n, const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}

std::string Text(const mxArray* a) {
    // mxArrayToString allocates the text, so it is copied and then freed. A null result, as for an
    // array that holds no characters, becomes an empty string.
    char* t = mxArrayToString(a);
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}

void BM_EndPointGenotyping384(benchmark::State& state) {
    // Static because the function is entered more than once while the iteration count is settled.
    static void* lib = Load("EndpointGeno1");
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*);
    const auto entry = reinterpret_cast<TEntry>(dlsym(lib, "mlfEndPointGenotyping_Interface"));
    const double pi = 3.141592653589793;
    const std::size_t K = 384;
    std::vector<double> flors(2 * K), base(2 * K, 0.0), std(K, 0.0);
    std::vector<const char*> names(K);
    std::vector<std::string> nameText(K);
    for (std::size_t k = 0; k < K; ++k) {
        // Sines of the sample number give scatter between -1 and 1 that is the same in every run.
        const double j = std::sin(12.9898 * static_cast<double>(k)),
                     i = std::sin(78.233 * static_cast<double>(k));
        double deg = 0, r = 0;
        if (k < 160) { // class 1
            deg = 12 + 2.5 * j;
            r = 0.9 * (1 + 0.1 * i);
        } else if (k < 260) { // class 2
            deg = 45 + 2.5 * j;
            r = 0.7 * (1 + 0.1 * i);
        } else if (k < 360) { // class 3
            deg = 77 + 2.5 * j;
            r = 0.85 * (1 + 0.1 * i);
        } else { // negatives
            // Negatives spread over 5 to 85 degrees at a radius of 0.01 to 0.03, against at least
            // 0.63 for the classes.
            deg = 45 + 40 * j;
            r = 0.02 + 0.01 * i;
        }
        // Turns angle and radius into two colours, each with its own background. Sample 0 has 12
        // degrees and radius 0.9, which gives about 5682 and 1773.
        flors[2 * k] = 400 + 6000 * r * std::cos(deg * pi / 180);
        flors[2 * k + 1] = 650 + 6000 * r * std::sin(deg * pi / 180);
        // Sixteen rows of 24: sample 0 is A1, sample 24 is B1 and sample 383 is P24.
        nameText[k] = std::string(1, static_cast<char>('A' + k / 24)) + std::to_string(k % 24 + 1);
    }
    for (std::size_t k = 0; k < K; ++k)
        names[k] = nameText[k].c_str();
    // The first sample of each class is its standard and sample 370, one of the negatives, is a
    // control. The rest stay 0. These positions follow the limits 160, 260 and 360 above.
    std[0] = 1;
    std[160] = 2;
    std[260] = 3;
    std[370] = 4;
    // The array order is the entry's argument order. The inputs are made once and reused by each
    // call.
    mxArray* in[7] = {Matrix(2, K, flors),
                      Matrix(2, K, base),
                      mxCreateDoubleScalar(0),
                      Matrix(K, 1, std),
                      mxCreateCharMatrixFromStrings(K, names.data()),
                      mxCreateDoubleScalar(384),
                      mxCreateString("")};
    for (auto _ : state) {
        mxArray* score = nullptr;
        mxArray* err = nullptr;
        mxArray* call = entry(&score, &err, in[0], in[1], in[2], in[3], in[4], in[5], in[6]);
        if (mxGetNumberOfElements(call) != K || !Text(err).empty()) state.SkipWithError(Text(err).c_str());
        for (mxArray* a : {call, score, err})
            mxDestroyArray(a);
    }
    for (mxArray* a : in)
        mxDestroyArray(a);
}
BENCHMARK(BM_EndPointGenotyping384)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
