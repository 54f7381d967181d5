// The quantification libraries loaded by file name: the standard curve with 24 standards and 384 samples on the
// non-linear path through the native curve (aim 1 ms), the run meta-calling of 384 curves (aim 2 ms), and the
// whole quantification of a 384-well plate of public amplification curves (amplification call, crossing points,
// standard curve through 24 standards and the rest as samples; aim 5 ms). The arrays are made before timing.
// Benchmarks with a thread argument run with all the cores the process may use (0) or held to one core (1): the
// libraries share a plate's wells among the cores the calling thread may run on.

#include "platform/mx/mx.h"

#include "bench/HeldCores.h"
#include "platform/testsupport/PlateCurves.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void* Load(const std::string& base) {
    static std::map<std::string, void*> loaded;
    if (auto it = loaded.find(base); it != loaded.end()) return it->second;
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + base + ".so");
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) throw std::runtime_error(dlerror());
    reinterpret_cast<void (*)()>(dlsym(lib, (base + "Initialize").c_str()))();
    loaded[base] = lib;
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

// The public amplification plates (40 cycles), every well of each, one after the other.
std::vector<std::vector<double>> PublicCurves() {
    std::vector<std::vector<double>> curves;
    for (const char* name : {"C316.amp.tsv", "C317.amp.tsv", "VIMCFX96_60.tsv", "VIMCFX96_69.tsv"}) {
        TnTest::TPlateCurves plate =
            TnTest::ReadPlateCurves(TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name));
        for (auto& c : plate.Curves) curves.push_back(std::move(c));
    }
    return curves;
}

// The whole quantification of a plate: the public curves tiled to 384 wells, the first 24 a dilution series of six
// half-decade steps in quadruplicate (curves moved later by half of log2(10) cycles a step), the others moved by
// up to 8 cycles as samples; the current amplification detector's calls and early flags go to the crossing-point
// entry, whose points give the standard curve (Method 0) and the samples' log concentrations.
void BM_QuantifyPlate(benchmark::State& state) {
    using TDetector = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*,
                                   mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
    using TFinder = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
    using TCurve = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**,
                                mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
    const auto detector = reinterpret_cast<TDetector>(dlsym(Load("AmpDetector13"), "mlfPCRDetector_Interface"));
    const auto finder = reinterpret_cast<TFinder>(dlsym(Load("CrossPoint12"), "mlfCpFinder_Interface"));
    const auto curve = reinterpret_cast<TCurve>(dlsym(Load("StdCurveFit15"), "mlfStdCurve_Interface"));
    const std::vector<std::vector<double>> source = PublicCurves();
    constexpr std::size_t Wells = 384, Standards = 24, Steps = 6;
    const std::size_t m = source.front().size();
    mxArray* fluor = mxCreateDoubleMatrix(m, Wells, mxREAL);
    mxArray* cycles = mxCreateDoubleMatrix(m, Wells, mxREAL);
    mxArray* cycle = mxCreateDoubleMatrix(m, 1, mxREAL);
    std::vector<double> logStd;
    for (std::size_t w = 0; w < Wells; ++w) {
        const double shift = w < Standards ? static_cast<double>(w % Steps) * std::log2(10.0) / 2
                                           : static_cast<double>(w % 17) / 2;
        if (w < Standards) logStd.push_back(-0.5 * static_cast<double>(w % Steps));
        const std::vector<double> c = TnTest::ShiftedLater(source[w % source.size()], shift);
        for (std::size_t i = 0; i < m; ++i) {
            mxGetPr(fluor)[i + m * w] = i < c.size() ? c[i] : c.back();
            mxGetPr(cycles)[i + m * w] = static_cast<double>(i + 1);
        }
    }
    for (std::size_t i = 0; i < m; ++i) mxGetPr(cycle)[i] = static_cast<double>(i + 1);
    mxArray* machine = mxCreateString("TN 1.2");
    mxArray* bias = mlfScalar(0);
    mxArray* max = mlfScalar(384);
    mxArray* high = mlfScalar(1);
    mxArray* debug = mxCreateString("");
    mxArray* empty = mclCreateEmptyArray();
    mxArray* method = mlfScalar(0);
    mxArray* logStdA = Column(logStd);
    THeldCores held(state);
    for (auto _ : state) {
        mxArray *score = nullptr, *early = nullptr, *cert = nullptr, *flag = nullptr, *err = nullptr;
        mxArray* call = detector(&score, &early, &cert, &flag, &err, cycle, fluor, machine, bias, max, high, debug);
        mxArray *cpFlag = nullptr, *cpErr = nullptr;
        mxArray* cp = finder(&cpFlag, &cpErr, cycles, fluor, call, early, max, debug);
        if (mxGetNumberOfElements(cp) != Wells) {
            state.SkipWithError("no crossing points");
            break;
        }
        const double* p = mxGetPr(cp);
        mxArray* cpStd = Column(std::vector<double>(p, p + Standards));
        mxArray* cpOut = Column(std::vector<double>(p + Standards, p + Wells));
        mxArray* o[7] = {};
        mxArray* conc = curve(&o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], cpStd, logStdA, cpOut, empty, empty,
                              method, debug);
        if (mxGetNumberOfElements(conc) != Wells - Standards || !Text(o[6]).empty())
            state.SkipWithError("the standard curve failed");
        for (mxArray* a : {call, score, early, cert, flag, err, cp, cpFlag, cpErr, cpStd, cpOut, conc})
            mxDestroyArray(a);
        for (mxArray* a : o)
            mxDestroyArray(a);
    }
    for (mxArray* a : {fluor, cycles, cycle, machine, bias, max, high, debug, empty, method, logStdA})
        mxDestroyArray(a);
}
BENCHMARK(BM_QuantifyPlate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
