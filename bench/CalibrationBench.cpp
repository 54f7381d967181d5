// The calibration libraries, loaded by file name as their callers load them: colour compensation and its
// check on 45 cycles x 384 wells x 6 channels (arrays built before timing; aims 5 ms each), the surface fit of
// a 16 x 24 plate (aim 0.1 ms) and the flat-field parameters of two runs (aim 1 ms).

#include "platform/mx/mx.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

void* Load(const std::string& base) {
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + base + ".so");
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) throw std::runtime_error(dlerror());
    reinterpret_cast<void (*)()>(dlsym(h, (base + "Initialize").c_str()))();
    return h;
}

template <class F>
F Entry(void* h, const char* name) {
    return reinterpret_cast<F>(dlsym(h, name));
}

mxArray* Cube(mwSize t, mwSize s, mwSize c, double (*f)(mwSize, mwSize, mwSize)) {
    const mwSize d[3] = {t, s, c};
    mxArray* a = mxCreateNumericArray(3, d, mxDOUBLE_CLASS, mxREAL);
    for (mwSize k = 0; k < c; ++k)
        for (mwSize j = 0; j < s; ++j)
            for (mwSize i = 0; i < t; ++i) mxGetPr(a)[i + t * (j + s * k)] = f(i + 1, j + 1, k + 1);
    return a;
}

const char* Dyes[] = {"FAM", "VIC", "ROX", "Cy5", "TAMRA", "JOE"};

struct TCompensationData {
    mxArray *ExpTemp, *ExpFlor, *ExpDyes, *CCFlor, *CCTemp, *CCDyes, *DoComp, *Max, *Debug;
    TCompensationData() {
        ExpTemp = Cube(45, 384, 6, [](mwSize t, mwSize s, mwSize c) { return 40 + t + 0.001 * s + 0.01 * c; });
        ExpFlor = Cube(45, 384, 6, [](mwSize t, mwSize s, mwSize c) { return 500 + 10.0 * t + (s % 17) * c + 3.0 * c; });
        ExpDyes = mxCreateCharMatrixFromStrings(6, Dyes);
        CCFlor = Cube(10, 7, 6, [](mwSize u, mwSize col, mwSize c) {
            const double water = 100 + 5.0 * c + u;
            return col == 1 ? water : water + (col - 1 == c ? 1000.0 : 80.0 / (1 + std::abs(double(col) - 1 - c))) * (1 + 0.01 * u);
        });
        CCTemp = mxCreateDoubleMatrix(10, 1, mxREAL);
        for (int u = 0; u < 10; ++u) mxGetPr(CCTemp)[u] = 35 + 6.0 * u;
        CCDyes = mxCreateCharMatrixFromStrings(6, Dyes);
        DoComp = mxCreateDoubleMatrix(6, 1, mxREAL);
        for (int c = 0; c < 6; ++c) mxGetPr(DoComp)[c] = 1;
        Max = mlfScalar(384);
        Debug = mxCreateString("");
    }
    ~TCompensationData() {
        for (mxArray* a : {ExpTemp, ExpFlor, ExpDyes, CCFlor, CCTemp, CCDyes, DoComp, Max, Debug}) mxDestroyArray(a);
    }
};

void BM_ApplyColorCompObject(benchmark::State& state) {
    void* h = Load("CCApplyObject1");
    auto apply = Entry<mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                    mxArray*, mxArray*)>(h, "mlfApplyColorCompObject");
    TCompensationData d;
    for (auto _ : state) {
        mxArray* flag = nullptr;
        mxArray* cube = apply(&flag, d.ExpTemp, d.ExpFlor, d.ExpDyes, d.CCFlor, d.CCTemp, d.CCDyes, d.DoComp, d.Max, d.Debug);
        if (mxGetNumberOfElements(flag) != 0) state.SkipWithError("compensation failed");
        mxDestroyArray(cube);
        mxDestroyArray(flag);
    }
}
BENCHMARK(BM_ApplyColorCompObject)->Unit(benchmark::kMillisecond);

void BM_ApplyCCValidate(benchmark::State& state) {
    void* h = Load("CCApplyCheck1");
    auto check = Entry<mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                                    mxArray*, mxArray*, mxArray*, mxArray*)>(h, "mlfApplyCCValidate");
    TCompensationData d;
    for (auto _ : state) {
        mxArray *codes = nullptr, *msgs = nullptr, *wi = nullptr, *wc = nullptr, *wm = nullptr;
        mxArray* idx = check(&codes, &msgs, &wi, &wc, &wm, d.ExpTemp, d.ExpFlor, d.ExpDyes, d.CCFlor, d.CCTemp, d.CCDyes, d.DoComp);
        for (mxArray* a : {idx, codes, msgs, wi, wc, wm}) mxDestroyArray(a);
    }
}
BENCHMARK(BM_ApplyCCValidate)->Unit(benchmark::kMillisecond);

double PlateValue(mwSize i, mwSize j, mwSize) {
    return 1000 + 30 * std::sin(double(i) / 3) + 20 * std::cos(double(j) / 5) + 5.0 * double(i * j) / 50;
}

void BM_FlatFit(benchmark::State& state) {
    void* h = Load("FieldFlatten1");
    auto fit = Entry<mxArray* (*)(mxArray*, mxArray*, mxArray*)>(h, "mlfFlat_fit");
    mxArray* plate = Cube(16, 24, 1, PlateValue);
    mxArray* ny = mlfScalar(16);
    mxArray* nx = mlfScalar(24);
    for (auto _ : state) mxDestroyArray(fit(ny, nx, plate));
    for (mxArray* a : {plate, ny, nx}) mxDestroyArray(a);
}
BENCHMARK(BM_FlatFit)->Unit(benchmark::kMicrosecond);

void BM_FlatfieldPar(benchmark::State& state) {
    void* h = Load("FieldFlatten1");
    auto par = Entry<mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*)>(h, "mlfFlatfield_par");
    mxArray* normal = Cube(1, 384, 1, [](mwSize, mwSize k, mwSize) { return PlateValue((k - 1) / 24 + 1, (k - 1) % 24 + 1, 0); });
    mxArray* invers = Cube(1, 384, 1, [](mwSize, mwSize k, mwSize) { return PlateValue((k - 1) / 24 + 2, (k - 1) % 24 + 1, 0); });
    for (auto _ : state) {
        mxArray *mn = nullptr, *px = nullptr, *py = nullptr, *p = nullptr;
        mxArray* sym = par(&mn, &px, &py, &p, normal, invers);
        for (mxArray* a : {sym, mn, px, py, p}) mxDestroyArray(a);
    }
    mxDestroyArray(normal);
    mxDestroyArray(invers);
}
BENCHMARK(BM_FlatfieldPar)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
