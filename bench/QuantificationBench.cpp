// The quantification libraries loaded by file name: the standard curve with 24 standards and 384 samples on the
// non-linear path through the native curve (aim 1 ms), and the run meta-calling of 384 curves (aim 2 ms). The
// arrays are made before timing.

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

void* Load(const std::string& base) {
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + base + ".so");
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) throw std::runtime_error(dlerror());
    reinterpret_cast<void (*)()>(dlsym(lib, (base + "Initialize").c_str()))();
    return lib;
}

mxArray* Column(const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(v.size(), 1, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}

std::string Text(const mxArray* a) {
    char* t = mxArrayToString(a);
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}

void BM_StdCurveNonLinear(benchmark::State& state) {
    static void* lib = Load("StdCurveFit15");
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**,
                                mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
    const auto entry = reinterpret_cast<TEntry>(dlsym(lib, "mlfStdCurve_Interface"));
    // Six concentrations in quadruplicate, bending away from a line at the low end.
    std::vector<double> cp, lc, out;
    for (int c = 1; c <= 6; ++c)
        for (int r = 0; r < 4; ++r) {
            lc.push_back(c);
            cp.push_back(38 - 3.3 * c + (c < 3 ? 0.8 * (3 - c) * (3 - c) : 0.0) + 0.03 * std::sin(7.0 * c + r));
        }
    for (int k = 0; k < 384; ++k)
        out.push_back(16 + 21.0 * k / 383);
    mxArray* cpStd = Column(cp);
    mxArray* logStd = Column(lc);
    mxArray* cpOut = Column(out);
    mxArray* empty = mclCreateEmptyArray();
    mxArray* method = mxCreateDoubleScalar(0);
    mxArray* debug = mxCreateString("");
    for (auto _ : state) {
        mxArray* o[7] = {};
        mxArray* l = entry(&o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], cpStd, logStd, cpOut, empty, empty,
                           method, debug);
        if (!Text(o[6]).empty() || mxGetNumberOfElements(o[0]) != 1) state.SkipWithError("not the non-linear path");
        mxDestroyArray(l);
        for (mxArray* a : o)
            mxDestroyArray(a);
    }
    for (mxArray* a : {cpStd, logStd, cpOut, empty, method, debug})
        mxDestroyArray(a);
}
BENCHMARK(BM_StdCurveNonLinear)->Unit(benchmark::kMicrosecond);

void BM_MetaCall384(benchmark::State& state) {
    static void* lib = Load("MetaCaller12");
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
    const auto entry = reinterpret_cast<TEntry>(dlsym(lib, "mlfMetaCall_Interface"));
    // 96 positions x 4 targets: per target a positive and a negative control and two external controls, an
    // internal control in every position's fourth channel, unknowns elsewhere.
    const std::size_t C = 384;
    std::vector<double> pos(C), chan(C), rep(C, -1), tgt(C), sid(C), type(C), range(2 * C, 0.0), cp(C), flag(C, 0),
        crange(2 * C, 0.0), conc(C, 1), call(C);
    for (std::size_t k = 0; k < C; ++k) {
        pos[k] = static_cast<double>(k / 4 + 1);
        chan[k] = static_cast<double>(k % 4 + 1);
        tgt[k] = chan[k];
        sid[k] = static_cast<double>(k % 3 + 1);
        cp[k] = 20 + static_cast<double>(k % 15);
        call[k] = k % 7 == 0 ? -1 : 1;
        const std::size_t p = k / 4;
        type[k] = k % 4 == 3 ? 4 : (p == 0 ? 2 : (p == 1 ? 3 : (p == 2 || p == 3 ? 5 : 1)));
        if (type[k] == 3) call[k] = -1;
        range[k] = 10;
        range[C + k] = 40;
    }
    const auto matrix = [](std::size_t m, std::size_t n, const std::vector<double>& v) {
        mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
        std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
        return a;
    };
    std::vector<mxArray*> in = {Column(pos), Column(chan), Column(rep), Column(tgt), Column(sid), Column(type),
                                matrix(C, 2, range), Column(cp), Column(flag), matrix(C, 2, crange), Column(conc),
                                Column(call)};
    for (auto _ : state) {
        mxArray* control = nullptr;
        mxArray* err = nullptr;
        mxArray* meta = entry(&control, &err, in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8], in[9],
                              in[10], in[11]);
        if (mxGetNumberOfElements(meta) != C) state.SkipWithError("the meta-calling failed");
        for (mxArray* a : {meta, control, err})
            mxDestroyArray(a);
    }
    for (mxArray* a : in)
        mxDestroyArray(a);
}
BENCHMARK(BM_MetaCall384)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
