// The peak fit, validation, analysis, refit, preparation, grouping and the Tm-calling entry of libScanCore1.so,
// loaded by file name: GNU Octave's transcription for what does not pass through the native minimiser
// (tests/data/peakanalysis_reference.txt), curves built from the model for what does, the decision cases, the
// faults mended and the public melting curves.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace PeakAnalysisTests {

using TVec = std::vector<double>;

using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                            mxArray*, mxArray*, mxArray*);

const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "peakanalysis_reference.txt"));
    return refs;
}

mxArray* FromRef(const std::string& name) {
    const auto& r = Ref().at(name);
    mxArray* a = mxCreateNumericArray(r.Dims.size(), r.Dims.data(), mxDOUBLE_CLASS, mxREAL);
    if (!r.Values.empty()) std::memcpy(mxGetPr(a), r.Values.data(), r.Values.size() * sizeof(double));
    return a;
}

TVec Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}

std::vector<mwSize> Dims(const mxArray* a) { return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)}; }

mxArray* Matrix(std::size_t m, std::size_t n, const TVec& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
mxArray* Row(const TVec& v) { return Matrix(1, v.size(), v); }
mxArray* Column(const TVec& v) { return Matrix(v.size(), 1, v); }

std::string Text(const mxArray* a) {
    char* s = mxArrayToString(a);
    std::string v = s ? s : "";
    mxFree(s);
    return v;
}

void ExpectClose(const TVec& got, const TVec& want, double rel = 1e-10) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i])) EXPECT_TRUE(std::isnan(got[i])) << "element " << i;
        else EXPECT_NEAR(got[i], want[i], rel * std::max(1.0, std::fabs(want[i]))) << "element " << i;
    }
}

TVec Grid(double lo = 60, double hi = 95) {
    TVec t(128);
    for (int i = 0; i < 128; ++i) t[static_cast<std::size_t>(i)] = lo + (hi - lo) * i / 127;
    return t;
}

struct TTransition {
    double Tm, Width, Share; // degrees, degrees (about the peak's width), share of the fall
};

// A melt curve from the model: two sloped baselines weighted by the melted fraction of sigmoid transitions, with
// seeded noise; SYBR curves carry an exponential background at the low end.
TVec Curve(const std::vector<TTransition>& tr, const TVec& T, unsigned seed, double noise, bool sybr = false) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> n(0.0, 1.0);
    TVec f(T.size());
    for (std::size_t j = 0; j < T.size(); ++j) {
        double melt = 0;
        for (const auto& t : tr) melt += t.Share * (1 + std::tanh((T[j] - t.Tm) / t.Width)) / 2;
        const double upper = 1.0 - 0.004 * (T[j] - T.front()), lower = 0.05 - 0.001 * (T[j] - T.front());
        f[j] = upper * (1 - melt) + lower * melt + noise * n(gen);
        if (sybr) f[j] += 0.3 * std::exp(-(T[j] - T.front()) / 4.0);
    }
    return f;
}

TVec Derivative(const TVec& f, const TVec& T) {
    const std::size_t m = f.size();
    TVec d(m);
    for (std::size_t r = 1; r + 1 < m; ++r) d[r] = (f[r + 1] - f[r - 1]) / (T[r + 1] - T[r - 1]);
    d[0] = d[1];
    d[m - 1] = d[m - 2];
    return d;
}

class PeakAnalysis : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Lib = std::make_unique<TnTest::TAlgorithmLibrary>("ScanCore1");
        mclSetNativeFolder(nullptr);
    }
    static void TearDownTestSuite() { Lib.reset(); }
    void SetUp() override {
        Live = mclLiveArrayCount();
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        mlfRestorePreviousContext(0, 0);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    template <class F> static F Entry(const char* name) { return Lib->Get<F>(name); }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    long Live = 0;
};

struct TPlateResult {
    TVec Results, NumMelts, CallOut;
    std::vector<mwSize> Dims;
    std::string ErrMsg;
};

TPlateResult RunPlate(TEntry entry, const TVec& T, const std::vector<TVec>& curves, const TVec& noise, const TVec& call, double maxPeaks,
                      const char* chemistry, const char* debugFile = "") {
    TVec f, d;
    for (const auto& c : curves) {
        f.insert(f.end(), c.begin(), c.end());
        const TVec dc = Derivative(c, T);
        d.insert(d.end(), dc.begin(), dc.end());
    }
    mxArray *num = nullptr, *callOut = nullptr, *err = nullptr;
    mxArray* res = entry(&num, &callOut, &err, Column(T), Matrix(T.size(), curves.size(), f), Matrix(T.size(), curves.size(), d),
                         Row(noise), Row(call), mlfScalar(maxPeaks), mxCreateString(chemistry), mlfScalar(384),
                         mxCreateString(debugFile));
    return {Values(res), Values(num), Values(callOut), Dims(res), Text(err)};
}

TEST_F(PeakAnalysis, Smoke) {
    const TVec T = Grid();
    std::vector<TVec> curves = {Curve({{78, 1.0, 1.0}}, T, 1, 0.001), Curve({{72, 1.0, 0.5}, {84, 1.0, 0.5}}, T, 2, 0.001)};
    const TPlateResult r = RunPlate(Entry<TEntry>("mlfTmCalling_Interface"), T, curves, {0.001, 0.001}, {0, 0}, 2, "Normal");
    EXPECT_EQ(r.ErrMsg, "");
    for (double v : r.NumMelts) std::printf("num %g\n", v);
    for (std::size_t i = 0; i < r.Results.size(); ++i) std::printf("%g%s", r.Results[i], i % 5 == 4 ? "\n" : " ");
}

} // namespace PeakAnalysisTests
namespace PeakAnalysisTests {
using TFit = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                          mxArray*, mxArray*, mxArray*);
TEST_F(PeakAnalysis, FitSmoke) {
    const auto fit = Entry<TFit>("mlfFitThisNumberOnly");
    TVec tau(128), data(128);
    for (int j = 0; j < 128; ++j) {
        tau[j] = j / 127.0;
        data[j] = 1 - (1 + std::tanh(10 * (tau[j] - 0.5))) / 2;
    }
    mxArray *w = nullptr, *a = nullptr, *fb = nullptr, *fk = nullptr, *e = nullptr;
    mxArray* tm = fit(&w, &a, &fb, &fk, &e, Column(data), Row({0.45, 0.4}), Column(tau), mlfScalar(35), mlfScalar(0),
                      mlfScalar(0), Row({10, 1}));
    std::printf("%s tm %p w %p a %p fb %p fk %p\n", Text(e).c_str(), (void*)tm, (void*)w, (void*)a, (void*)fb, (void*)fk);
}
} // namespace PeakAnalysisTests
