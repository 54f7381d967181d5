// libMeltGenotyper2.so loaded by file name: its record and entries, the analysis parameters, the fixed-count fit
// with its objective, the rescaling, the peak table with its shoulders and the validation.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace MeltGenotyper2Tests {

using TVec = std::vector<double>;
using TLib = TnTest::TAlgorithmLibrary;

using TMlx = void (*)(int, mxArray**, int, mxArray**);

struct TArr {
    mxArray* A = nullptr;
    TArr() = default;
    explicit TArr(mxArray* a) : A(a) {}
    TArr(const TArr&) = delete;
    TArr& operator=(const TArr&) = delete;
    TArr(TArr&& o) noexcept : A(o.A) { o.A = nullptr; }
    ~TArr() { mxDestroyArray(A); }
    operator mxArray*() const { return A; }
    mxArray** operator&() { return &A; }
};

mxArray* Bound(mxArray* a) {
    mxArray* v = nullptr;
    mlfAssign(&v, a);
    return v;
}
mxArray* Col(const TVec& v) {
    mxArray* a = mxCreateDoubleMatrix(v.size(), 1, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return Bound(a);
}
mxArray* Row(const TVec& v) {
    mxArray* a = mxCreateDoubleMatrix(1, v.size(), mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return Bound(a);
}
mxArray* Mat(std::size_t m, std::size_t n, const TVec& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return Bound(a);
}
mxArray* Num(double v) { return Bound(mlfScalar(v)); }
TVec Values(const mxArray* a) {
    if (!a) return {};
    const double* p = mxGetPr(a);
    return TVec(p, p + mxGetNumberOfElements(a));
}
double FieldOf(mxArray* s, const char* name) {
    const mxArray* f = mxGetField(s, 0, name);
    if (!f) throw std::runtime_error(std::string("no field ") + name);
    return mxGetScalar(f);
}
TVec FieldValues(mxArray* s, const char* name) {
    const mxArray* f = mxGetField(s, 0, name);
    if (!f) throw std::runtime_error(std::string("no field ") + name);
    return Values(f);
}
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Mx::ERunTime& e) {
        return e.what();
    }
    return "";
}
TVec Linspace(double a, double b, std::size_t n) {
    TVec v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = a + (b - a) * static_cast<double>(i) / static_cast<double>(n - 1);
    return v;
}


// The library's entries as a test calls them.
struct TApi {
    TLib Lib{"MeltGenotyper2"};
    mxArray* (*Params)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*) =
        Lib.Get<decltype(Params)>("mlfMeltAnalysisParams");
    mxArray* (*Fit)(mxArray*, mxArray*, mxArray*) = Lib.Get<decltype(Fit)>("mlfFitThisNumberOnly");
    mxArray* (*Objective)(mxArray*, mxArray*) = Lib.Get<decltype(Objective)>("mlfFitObjectiveFunction");
    mxArray* (*Fmin)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*) = Lib.Get<decltype(Fmin)>("mlfFminOrvane");
    mxArray* (*BestFit)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                        mxArray*) = Lib.Get<decltype(BestFit)>("mlfRescaleBestFit");
    mxArray* (*Table)(mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*) =
        Lib.Get<decltype(Table)>("mlfRescaleTmResults");
    mxArray* (*Shoulders)(mxArray*, mxArray*, mxArray*) = Lib.Get<decltype(Shoulders)>("mlfComputeShoulders");
    mxArray* (*Validate)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*) =
        Lib.Get<decltype(Validate)>("mlfTmValidateResults");
    mxArray* (*Global)(const char*, mxArray*) = Lib.Get<decltype(Global)>("TnLibraryGlobal");

    void SetGlobal(const char* name, mxArray* v) { mxDestroyArray(Global(name, v)); }
    TVec GetGlobal(const char* name) {
        mxArray* v = Global(name, nullptr);
        TVec r = Values(v);
        mxDestroyArray(v);
        return r;
    }
    // The fit state that the library's own drivers set before a fit.
    void FitState(const TVec& tau, double tmFlag, const TVec& tmSpecified, double maxAnneal) {
        TArr t(Col(tau)), f(Num(tmFlag)), s(Row(tmSpecified)), a(Num(maxAnneal)), y(Row({10, 1}));
        SetGlobal("Tau", t);
        SetGlobal("TmFlag", f);
        SetGlobal("TmSpecified", s);
        SetGlobal("MaxAnneal", a);
        SetGlobal("SYBRSettings", y);
    }
};

const std::map<std::string, TnTest::TArrayRef>& Reference() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "meltgenotyper2_reference.txt"));
    return refs;
}
const TVec& Ref(const std::string& name) {
    const auto it = Reference().find(name);
    if (it == Reference().end()) throw std::runtime_error("no reference value " + name);
    return it->second.Values;
}

void ExpectNear(const TVec& got, const TVec& want, double rel, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    double scale = 0;
    for (double w : want) scale = std::max(scale, std::fabs(w));
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << what << " [" << i << "]";
            continue;
        }
        EXPECT_NEAR(got[i], want[i], rel * std::max(scale, 1e-300)) << what << " [" << i << "]";
    }
}

TVec Axis() { return Linspace(60, 95, 128); }

} // namespace MeltGenotyper2Tests

namespace MeltGenotyper2Tests {

// ---- the library frame

TEST(MeltGenotyper2Frame, StartsStopsAndExportsItsEntries) {
    TLib lib("MeltGenotyper2", false);
    for (const char* name : {"MeltGenotyper2Initialize", "MeltGenotyper2Terminate", "TnFileVersion"})
        EXPECT_TRUE(lib.Has(name)) << name;
    for (const char* routine : {"MeltAnalysisParams", "FitThisNumberOnly", "RescaleBestFit", "RescaleTmResults",
                                "ComputeShoulders", "TmValidateResults", "FitObjectiveFunction", "FminOrvane", "BFGS",
                                "Cubici1", "Cubici2", "Cubici3", "Searchq", "Quadi"}) {
        EXPECT_TRUE(lib.Has(std::string("mlf") + routine)) << routine;
        EXPECT_TRUE(lib.Has(std::string("mlx") + routine)) << routine;
    }
    EXPECT_FALSE(lib.Has("_ZN14MeltGenotyper29LibraryNameE")); // nothing of the insides leaves the library
    EXPECT_FALSE(mclLibIsStarted("MeltGenotyper2"));
    lib.Start();
    EXPECT_TRUE(mclLibIsStarted("MeltGenotyper2"));
    EXPECT_NE(mclFindRoutine("FitObjectiveFunction"), nullptr);
    EXPECT_NE(mclFindRoutine("fminOrvane"), nullptr);
    int globals = 0, modules = 0;
    const char* folder = nullptr;
    const int routines = lib.Get<int (*)(int*, int*, const char**)>("TnLibraryRecord")(&globals, &modules, &folder);
    // 22 fitting routines, 3 of the Tm calling, 16 of the typing, 23 shared detection routines, 17 of the carried
    // melt-genotyping entry
    EXPECT_EQ(routines, 81);
    EXPECT_EQ(globals, 20);
    EXPECT_EQ(modules, routines + 1); // the file-based built-in part, then one module per routine
    // MEX libraries are looked for beside the library itself, not in a folder of the machine that built it.
    EXPECT_EQ(std::string(folder), std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    lib.Stop();
    EXPECT_FALSE(mclLibIsStarted("MeltGenotyper2"));
    EXPECT_EQ(mclFindRoutine("FitObjectiveFunction"), nullptr);
}

TEST(MeltGenotyper2Frame, CountTextsComeBeforeTheBody) {
    TApi api;
    struct TCase {
        const char* Routine;
        int DeclaredIn, DeclaredOut;
    };
    const TCase cases[] = {{"MeltAnalysisParams", 4, 3}, {"FitThisNumberOnly", 3, 1}, {"RescaleBestFit", 6, 4},
                           {"RescaleTmResults", 7, 1},   {"ComputeShoulders", 3, 1},  {"TmValidateResults", 4, 2},
                           {"FitObjectiveFunction", 2, 1}, {"fminOrvane", 2, 4},      {"cubici1", 5, 1},
                           {"cubici3", 5, 2},            {"searchq", 9, 6},           {"quadi", 2, 1}};
    for (const TCase& c : cases) {
        const std::string head = std::string("Run-time Error: File: ") + c.Routine + " Line: 1 Column: 1 The function \"" +
                                 c.Routine + "\" was called with more than the declared number of ";
        std::vector<mxArray*> out(static_cast<std::size_t>(c.DeclaredOut + 1), nullptr);
        std::vector<mxArray*> in(static_cast<std::size_t>(c.DeclaredIn + 1), nullptr);
        // No inputs at all: only the count check can answer, before any input is read.
        EXPECT_EQ(ErrorOf([&] { mclFeval(c.Routine, c.DeclaredOut + 1, out.data(), 0, in.data()); }),
                  head + "outputs (" + std::to_string(c.DeclaredOut) + ").")
            << c.Routine;
        EXPECT_EQ(ErrorOf([&] { mclFeval(c.Routine, 1, out.data(), c.DeclaredIn + 1, in.data()); }),
                  head + "inputs (" + std::to_string(c.DeclaredIn) + ").")
            << c.Routine;
    }
    // BFGS takes a list of inputs after its eight: only its outputs are counted.
    std::vector<mxArray*> none(12, nullptr);
    EXPECT_EQ(ErrorOf([&] { mclFeval("BFGS", 7, none.data(), 0, none.data()); }),
              "Run-time Error: File: BFGS Line: 1 Column: 1 The function \"BFGS\" was called with more than the "
              "declared number of outputs (6).");
}

TEST(MeltGenotyper2Frame, HelpersOfTheMinimiserNameThemselves) {
    TApi api;
    std::vector<mxArray*> none(12, nullptr);
    for (const char* name : {"BFGS", "cubici1", "cubici2", "cubici3", "searchq", "quadi"}) {
        const std::string e = ErrorOf([&] { mclFeval(name, 1, none.data(), 2, none.data()); });
        EXPECT_NE(e.find(std::string("Run-time Error: ") + name + ":"), std::string::npos) << e;
    }
    EXPECT_NE(ErrorOf([&] { api.Lib.Get<mxArray* (*)(mxArray*, mxArray*)>("mlfQuadi")(nullptr, nullptr); })
                  .find("quadi"),
              std::string::npos);
}

TEST(MeltGenotyper2Frame, NullOutputPointersGiveOnlyTheFirstOutput) {
    TApi api;
    TArr temps(Col(Axis())), flors(Col(Ref("params_Flors"))), m(Num(6)), s(Num(1));
    TArr p(Bound(api.Params(nullptr, nullptr, temps, flors, m, s)));
    ASSERT_TRUE(mxIsStruct(p));
    EXPECT_EQ(FieldOf(p, "Cutoff"), 1.5);
    // Inputs are borrowed: the caller's arrays are unchanged.
    EXPECT_EQ(Values(flors), Ref("params_Flors"));
}

TEST(MeltGenotyper2Frame, AnAbsentInputIsTheUndefinedVariableError) {
    TApi api;
    TArr temps(Col(Axis())), m(Num(6)), s(Num(1));
    const std::string e = ErrorOf([&] { mxDestroyArray(api.Params(nullptr, nullptr, temps, nullptr, m, s)); });
    EXPECT_NE(e.find("Flors"), std::string::npos) << e;
}

TEST(MeltGenotyper2Frame, ACallAfterTerminateIsARunTimeError) {
    TApi api;
    api.Lib.Stop();
    TArr temps(Col(Axis())), flors(Col(Ref("params_Flors"))), m(Num(6)), s(Num(1));
    const std::string e = ErrorOf([&] { mxDestroyArray(api.Params(nullptr, nullptr, temps, flors, m, s)); });
    EXPECT_NE(e.find("MeltGenotyper2"), std::string::npos) << e;
    EXPECT_NE(ErrorOf([&] { mxDestroyArray(api.Global("F", nullptr)); }), "");
    api.Lib.Start();
    // Started again, the globals start empty.
    EXPECT_TRUE(api.GetGlobal("F").empty());
}

TEST(MeltGenotyper2Frame, GlobalsKeepTheirValuesUntilTheLastStop) {
    TApi api;
    TArr v(Num(3));
    api.SetGlobal("numFunEvals", v);
    EXPECT_EQ(api.GetGlobal("numFunEvals"), TVec{3});
    EXPECT_NE(ErrorOf([&] { mxDestroyArray(api.Global("NoSuchGlobal", nullptr)); }).find("NoSuchGlobal"),
              std::string::npos);
    api.Lib.Stop();
    api.Lib.Start();
    EXPECT_TRUE(api.GetGlobal("numFunEvals").empty());
}

// ---- analysis parameters

struct TParams {
    TArr P, Tau, Scaled;
};
TParams RunParams(TApi& api, const TVec& temps, const TVec& flors, double method, double sybr) {
    TArr t(Col(temps)), f(Col(flors)), m(Num(method)), s(Num(sybr));
    TParams r;
    r.P.A = Bound(api.Params(&r.Tau.A, &r.Scaled.A, t, f, m, s));
    r.Tau.A = Bound(r.Tau.A);
    r.Scaled.A = Bound(r.Scaled.A);
    return r;
}

TEST(MeltGenotyper2Params, WorkedValuesOfTheSybrRange) {
    TApi api;
    const TVec flors = Ref("params_Flors");
    {
        const TParams r = RunParams(api, Linspace(40, 95, 128), flors, 6, 1);
        EXPECT_EQ(FieldValues(r.P, "TRange"), (TVec{45, 95}));
        EXPECT_EQ(FieldOf(r.P, "MinTmRange"), 43);
        EXPECT_EQ(FieldOf(r.P, "MaxTmRange"), 95);
    }
    {
        const TParams r = RunParams(api, Linspace(50, 95, 128), flors, 6, 1);
        EXPECT_EQ(FieldValues(r.P, "TRange"), (TVec{53, 95}));
    }
    {
        const TParams r = RunParams(api, Axis(), flors, 2, 1);
        EXPECT_EQ(FieldOf(r.P, "MinRelHigh"), 0.077);
        EXPECT_EQ(FieldOf(r.P, "MaxWidth"), 10);
    }
}

TEST(MeltGenotyper2Params, SybrWeightBumpOnSamples94To124) {
    TApi api;
    const TParams r = RunParams(api, Axis(), Ref("params_Flors"), 6, 1);
    const TVec w = FieldValues(r.P, "Weight");
    ASSERT_EQ(w.size(), 128u);
    for (std::size_t i = 1; i <= 128; ++i) {
        if (i < 94 || i > 124) EXPECT_EQ(w[i - 1], 1) << i;
        else EXPECT_GT(w[i - 1], 1) << i;
    }
    EXPECT_EQ(w[108], 3); // sample 109, the centre, raised by 2
    const TParams n = RunParams(api, Axis(), Ref("params_Flors"), 6, 0);
    EXPECT_EQ(FieldValues(n.P, "Weight"), TVec(128, 1.0));
}

TEST(MeltGenotyper2Params, AxesAndFieldsAgreeWithTheTranscription) {
    TApi api;
    for (const auto& [m, s] : std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {6, 0}, {6, 1}}) {
        const std::string tag = "params_" + std::to_string(m) + "_" + std::to_string(s);
        const TParams r = RunParams(api, Ref("params_Temps"), Ref("params_Flors"), m, s);
        ExpectNear(Values(r.Tau), Ref(tag + "_Tau"), 1e-12, tag);
        ExpectNear(Values(r.Scaled), Ref(tag + "_ScaleFlors"), 1e-12, tag);
        ExpectNear(FieldValues(r.P, "Weight"), Ref(tag + "_Weight"), 1e-12, tag);
        TVec fields;
        for (const char* f : {"StartFit", "MaxWidth", "MinRelHigh", "MinRelArea", "MinTmRange", "MinTmRange2",
                              "MaxTmRange", "Cutoff", "MaxAnneal", "Threshold", "TRange", "Threshold1", "Threshold2",
                              "Improvement", "Method", "SYBR", "HeightWidth", "MinT", "DelT"})
            for (double v : FieldValues(r.P, f)) fields.push_back(v);
        ExpectNear(fields, Ref(tag + "_Fields"), 1e-12, tag);
        EXPECT_EQ(Values(r.Tau).front(), 0);
        EXPECT_EQ(Values(r.Tau).back(), 1);
        const TVec scaled = Values(r.Scaled);
        EXPECT_EQ(*std::min_element(scaled.begin(), scaled.end()), 0);
        EXPECT_EQ(*std::max_element(scaled.begin(), scaled.end()), 1);
        // Field order as the routine creates them.
        const char* order[] = {"StartFit", "NumFits", "EndFit", "MaxWidth", "MinRelHigh"};
        for (int k = 0; k < 5; ++k) EXPECT_STREQ(mxGetFieldNameByNumber(r.P, k), order[k]);
        EXPECT_STREQ(mxGetFieldNameByNumber(r.P, mxGetNumberOfFields(r.P) - 1), "SYBRFlag");
    }
}

TEST(MeltGenotyper2Params, OtherMethodsCarryOnlyTheCommonFields) {
    TApi api;
    const TParams r = RunParams(api, Axis(), Ref("params_Flors"), 3, 0);
    EXPECT_EQ(mxGetField(r.P, 0, "MaxAnneal"), nullptr);
    EXPECT_EQ(FieldOf(r.P, "NumFits"), 3);
    EXPECT_EQ(FieldOf(r.P, "DelT"), 35);
    // The first later step that reads a per-method field fails with the undefined-field error.
    TArr table(Mat(5, 6, TVec(30, 0.0))), zero(Num(0));
    const std::string e = ErrorOf([&] { mxDestroyArray(api.Validate(nullptr, r.P, table, zero, zero)); });
    EXPECT_NE(e.find("MaxWidth"), std::string::npos) << e;
}

TEST(MeltGenotyper2Params, FlatCurvesAndSingleTemperaturesGiveNonFiniteAxes) {
    TApi api;
    const TParams flat = RunParams(api, Axis(), TVec(128, 5.0), 6, 0);
    for (double v : Values(flat.Scaled)) EXPECT_TRUE(std::isnan(v));
    const TParams one = RunParams(api, TVec(128, 70.0), Ref("params_Flors"), 6, 0);
    for (double v : Values(one.Tau)) EXPECT_TRUE(std::isnan(v));
    // SYBR over a single temperature: the bump's width is not finite, a run-time error instead of a huge range.
    EXPECT_NE(ErrorOf([&] { RunParams(api, TVec(128, 70.0), Ref("params_Flors"), 6, 1); }), "");
    // SYBR over a narrow span: the bump's window falls outside the curve, the run time's index error.
    EXPECT_NE(ErrorOf([&] { RunParams(api, Linspace(60, 61, 8), TVec(8, 1.0), 6, 1); }), "");
}

} // namespace MeltGenotyper2Tests

namespace MeltGenotyper2Tests {

// ---- the objective and the fixed-count fit

struct TFit {
    TVec Tm, Width, Amp, Fbest, Fback;
    double Anneal = 0;
};
TFit RunFit(TApi& api, const TVec& tau, const TVec& f, const TVec& x) {
    TArr t(Col(tau)), fl(Col(f)), x0(Row(x));
    TArr cell(Bound(api.Fit(t, fl, x0)));
    EXPECT_TRUE(mxIsCell(cell));
    EXPECT_EQ(mxGetNumberOfElements(cell), 6u);
    TFit r;
    r.Tm = Values(mxGetCell(cell, 0));
    r.Width = Values(mxGetCell(cell, 1));
    r.Amp = Values(mxGetCell(cell, 2));
    r.Fbest = Values(mxGetCell(cell, 3));
    r.Fback = Values(mxGetCell(cell, 4));
    r.Anneal = mxGetScalar(mxGetCell(cell, 5));
    return r;
}

double ObjectiveAt(TApi& api, const TVec& x) {
    TArr xa(Row(x)), e(Bound(api.Objective(xa, nullptr)));
    return mxGetScalar(e);
}

TEST(MeltGenotyper2Fit, ObjectiveAgreesWithTheTranscription) {
    TApi api;
    const TVec tau = Ref("params_2_0_Tau");
    for (int k = 1; k <= 5; ++k) {
        const std::string tag = "objective_" + std::to_string(k);
        api.FitState(tau, Ref(tag + "_TmFlag")[0], Ref(tag + "_TmSpecified"), Ref(tag + "_MaxAnneal")[0]);
        TArr f(Col(Ref(tag + "_F")));
        api.SetGlobal("F", f);
        const double err = ObjectiveAt(api, Ref(tag + "_X"));
        EXPECT_NEAR(err, Ref(tag + "_Err")[0], 1e-10 * std::fabs(Ref(tag + "_Err")[0])) << tag;
        ExpectNear(api.GetGlobal("Fapprox"), Ref(tag + "_Fapprox"), 1e-10, tag);
        ExpectNear(api.GetGlobal("Fback"), Ref(tag + "_Fback"), 1e-10, tag);
    }
}

TEST(MeltGenotyper2Fit, ObjectiveNeedsCurvesOf128Samples) {
    TApi api;
    api.FitState(Linspace(0, 1, 100), 0, {}, 0.2);
    TArr f(Col(TVec(100, 0.5)));
    api.SetGlobal("F", f);
    EXPECT_NE(ErrorOf([&] { ObjectiveAt(api, {0.5, 1.5, 0.15}); }).find("128"), std::string::npos);
    // A fit state never set: the globals are empty and the objective fails.
    TApi fresh;
    EXPECT_NE(ErrorOf([&] { ObjectiveAt(fresh, {0.5, 1.5, 0.15}); }), "");
}

TEST(MeltGenotyper2Fit, RecoversKnownTransitionsAsOctaveDoes) {
    TApi api;
    const TVec tau = Ref("params_2_0_Tau");
    for (int k = 1; k <= 3; ++k) {
        const std::string tag = "fit_" + std::to_string(k);
        const double maxAnneal = Ref(tag + "_MaxAnneal")[0];
        api.FitState(tau, 0, {}, maxAnneal);
        const TVec truth = Ref(tag + "_True");
        const std::size_t n = truth.size() / 3;
        const TFit r = RunFit(api, tau, Ref(tag + "_F"), Ref(tag + "_X0"));
        ASSERT_EQ(r.Tm.size(), n) << tag;
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(r.Tm[i], truth[i], 1e-3) << tag;
            EXPECT_NEAR(r.Width[i], truth[n + i], 0.01 * truth[n + i]) << tag;
        }
        double sum = 0;
        for (double a : r.Amp) sum += a;
        EXPECT_NEAR(sum, 1, 1e-12);
        // The objective at our vector no more than 1e-5 (relative) above where Octave's fminunc ends; 1e-4 for
        // two transitions with the annealing term, whose clamped, grid-stepped position leaves kinks on which
        // both searches stop at slightly different places.
        TVec x = r.Tm;
        x.insert(x.end(), r.Width.begin(), r.Width.end());
        x.insert(x.end(), r.Amp.begin(), r.Amp.end() - 1);
        if (maxAnneal != 0) x.push_back(r.Anneal);
        else EXPECT_EQ(r.Anneal, 0);
        const TVec fbest = r.Fbest;
        const double ours = ObjectiveAt(api, x), octave = Ref(tag + "_fval")[0];
        EXPECT_LE(ours, octave * (1 + (k == 3 ? 1e-4 : 1e-5))) << tag;
        EXPECT_GE(ours, octave * (1 - 1e-4)) << tag;
        // The fitted curve is the model curve of the returned vector.
        ExpectNear(fbest, api.GetGlobal("Fapprox"), 1e-14, tag);
        EXPECT_EQ(api.GetGlobal("F"), Ref(tag + "_F"));
    }
}

TEST(MeltGenotyper2Fit, LayoutsOfTheParameterVector) {
    TApi api;
    const TVec tau = Ref("params_2_0_Tau");
    const TVec f = Ref("fit_3_F");
    // One peak, positions fitted, annealing on: [Tm Width Anneal].
    api.FitState(tau, 0, {}, 0.15);
    TFit r = RunFit(api, tau, f, {0.5, 1.5, 0.12});
    EXPECT_EQ(r.Tm.size(), 1u);
    EXPECT_EQ(r.Amp, TVec{1});
    EXPECT_GT(r.Anneal, 0);
    // One peak, annealing off: [Tm Width], N = (2 + 1) / 3.
    api.FitState(tau, 0, {}, 0);
    r = RunFit(api, tau, f, {0.5, 1.5});
    EXPECT_EQ(r.Tm.size(), 1u);
    EXPECT_EQ(r.Anneal, 0);
    // Three peaks, positions fixed, annealing on: Width(1..3), Amp(1..2), Anneal.
    api.FitState(tau, 1, {0.3, 0.4, 0.65}, 0.15);
    r = RunFit(api, tau, f, {1.5, 1.5, 2, 0.2, 0.3, 0.12});
    EXPECT_EQ(r.Tm, (TVec{0.3, 0.4, 0.65}));
    ASSERT_EQ(r.Width.size(), 3u);
    ASSERT_EQ(r.Amp.size(), 3u);
    EXPECT_DOUBLE_EQ(r.Amp[2], 1 - r.Amp[0] - r.Amp[1]);
    EXPECT_EQ(r.Fbest.size(), 128u);
    EXPECT_EQ(r.Fback.size(), 128u);
}

TEST(MeltGenotyper2Fit, NoSecondMinimiser) {
    TApi api;
    const TVec tau = Ref("params_2_0_Tau");
    api.FitState(tau, 0, {}, 0.15);
    // Never set: the minimiser runs.
    EXPECT_TRUE(api.GetGlobal("UseCMeltPeakTm").empty());
    EXPECT_EQ(RunFit(api, tau, Ref("fit_1_F"), {0.45, 1.2, 0.12}).Tm.size(), 1u);
    TArr one(Num(1));
    api.SetGlobal("UseCMeltPeakTm", one);
    TArr t(Col(tau)), fl(Col(Ref("fit_1_F"))), x0(Row({0.45, 1.2, 0.12}));
    const std::string e = ErrorOf([&] { mxDestroyArray(api.Fit(t, fl, x0)); });
    EXPECT_NE(e.find("UseCMeltPeakTm"), std::string::npos) << e;
    TArr zero(Num(0));
    api.SetGlobal("UseCMeltPeakTm", zero);
    EXPECT_EQ(RunFit(api, tau, Ref("fit_1_F"), {0.45, 1.2, 0.12}).Tm.size(), 1u);
}

TEST(MeltGenotyper2Fit, MinimiserByNameThroughItsEntry) {
    TApi api;
    const TVec tau = Ref("params_2_0_Tau");
    api.FitState(tau, 0, {}, 0.15);
    TArr f(Col(Ref("fit_1_F")));
    api.SetGlobal("F", f);
    TArr name(Bound(mxCreateString("FitObjectiveFunction"))), x0(Row({0.45, 1.2, 0.12}));
    TArr fval, flag, report;
    TArr x(Bound(api.Fmin(&fval.A, &flag.A, &report.A, name, x0)));
    fval.A = Bound(fval.A);
    flag.A = Bound(flag.A);
    report.A = Bound(report.A);
    EXPECT_EQ(mxGetScalar(flag), 1);
    EXPECT_LE(mxGetScalar(fval), Ref("fit_1_fval")[0] * (1 + 1e-5));
    EXPECT_LE(FieldOf(report, "funcCount"), 300);
    EXPECT_LE(FieldOf(report, "iterations"), 400);
    {
        // The fit evaluates the same objective: the same search, the same vector to the last bit.
        const TFit fit = RunFit(api, tau, Ref("fit_1_F"), {0.45, 1.2, 0.12});
        const TVec xs = Values(x);
        EXPECT_EQ(fit.Tm, TVec{xs[0]});
        EXPECT_EQ(fit.Width, TVec{xs[1]});
        EXPECT_EQ(fit.Anneal, xs[2]);
    }
    {
        // The report alone (output 4 with outputs 2 and 3 not wanted) is still made.
        TArr only;
        TArr x2(Bound(api.Fmin(nullptr, nullptr, &only.A, name, x0)));
        only.A = Bound(only.A);
        ASSERT_TRUE(mxIsStruct(only));
        EXPECT_EQ(FieldOf(only, "funcCount"), FieldOf(report, "funcCount"));
    }
    TArr unknown(Bound(mxCreateString("NoSuchObjective")));
    EXPECT_NE(ErrorOf([&] { mxDestroyArray(api.Fmin(nullptr, nullptr, nullptr, unknown, x0)); })
                  .find("NoSuchObjective"),
              std::string::npos);
}

} // namespace MeltGenotyper2Tests

namespace MeltGenotyper2Tests {

// ---- rescaling, peak table and shoulders

struct TBest {
    TVec Fbest, dFbest, dFpeak;
    double Residue = 0;
};
TBest RunBestFit(TApi& api, const TVec& flors, const TVec& fbest, const TVec& fback, const TVec& scaled, double dTau,
                 double dT) {
    TArr a(Col(flors)), b(Col(fbest)), c(Col(fback)), d(Col(scaled)), e(Num(dTau)), f(Num(dT));
    TArr dFbest, dFpeak, norms;
    TArr out(Bound(api.BestFit(&dFbest.A, &dFpeak.A, &norms.A, a, b, c, d, e, f)));
    dFbest.A = Bound(dFbest.A);
    dFpeak.A = Bound(dFpeak.A);
    norms.A = Bound(norms.A);
    TBest r;
    r.Fbest = Values(out);
    r.dFbest = Values(dFbest);
    r.dFpeak = Values(dFpeak);
    r.Residue = FieldOf(norms, "Residue");
    return r;
}

mxArray* FitCell(const TVec& tm, const TVec& width, const TVec& amp, double anneal) {
    mxArray* c = mxCreateCellMatrix(1, 6);
    mxSetCell(c, 0, Row(tm));
    mxSetCell(c, 1, Row(width));
    mxSetCell(c, 2, Row(amp));
    mxSetCell(c, 3, Row({}));
    mxSetCell(c, 4, Row({}));
    mxSetCell(c, 5, Num(anneal));
    return Bound(c);
}

TVec RunTable(TApi& api, mxArray* fit, const TVec& temps, const TVec& dFpeak, const TVec& dFbest, const TVec& dFluors,
              double maxAnneal, double skip) {
    TArr t(Col(temps)), p(Col(dFpeak)), b(Col(dFbest)), l(Col(dFluors)), m(Num(maxAnneal)), s(Num(skip));
    TArr r(Bound(api.Table(fit, t, p, b, l, m, s)));
    EXPECT_EQ(mxGetM(r), 5u);
    return Values(r);
}

TVec Central(const TVec& y, double h) {
    TVec d(y.size(), 0.0);
    for (std::size_t r = 1; r + 1 < y.size(); ++r) d[r] = (y[r + 1] - y[r - 1]) / (2 * h);
    d[0] = d[1];
    d.back() = d[d.size() - 2];
    return d;
}

TEST(MeltGenotyper2Table, RescalingAndTableAgreeWithTheTranscription) {
    TApi api;
    const TVec temps = Ref("params_Temps"), tau = Ref("params_2_0_Tau");
    const double dTau = tau[1] - tau[0], dT = temps[1] - temps[0];
    for (int k = 1; k <= 5; ++k) {
        const std::string tag = "objective_" + std::to_string(k);
        const TVec flors = Ref(tag + "_Flors");
        const TBest r = RunBestFit(api, flors, Ref(tag + "_Fapprox"), Ref(tag + "_Fback"), Ref(tag + "_F"), dTau, dT);
        ExpectNear(r.Fbest, Ref(tag + "_Fbest"), 1e-12, tag);
        ExpectNear(r.dFbest, Ref(tag + "_dFbest"), 1e-10, tag);
        ExpectNear(r.dFpeak, Ref(tag + "_dFpeak"), 1e-10, tag);
        EXPECT_NEAR(r.Residue, Ref(tag + "_Residue")[0], 1e-12 * Ref(tag + "_Residue")[0]) << tag;
        // The peak table from the fit's own vector (given in descending order: the table sorts it).
        const TVec X = Ref(tag + "_X");
        const double maxAnneal = Ref(tag + "_MaxAnneal")[0];
        const bool fixed = Ref(tag + "_TmFlag")[0] != 0;
        const double add = maxAnneal == 0 ? 1 : 0;
        const std::size_t n = static_cast<std::size_t>(std::round((X.size() + add) / (fixed ? 2.0 : 3.0)));
        TVec tm, w, amp;
        if (!fixed) {
            tm.assign(X.begin(), X.begin() + n);
            w.assign(X.begin() + n, X.begin() + 2 * n);
            amp.assign(X.begin() + 2 * n, X.begin() + 3 * n - 1);
        } else {
            tm = Ref(tag + "_TmSpecified");
            w.assign(X.begin(), X.begin() + n);
            amp.assign(X.begin() + n, X.end() - 1);
        }
        double s = 0;
        for (double a : amp) s += a;
        if (n > 1) amp.push_back(1 - s);
        else amp = {1};
        std::reverse(tm.begin(), tm.end());
        std::reverse(w.begin(), w.end());
        std::reverse(amp.begin(), amp.end());
        TArr fit(FitCell(tm, w, amp, maxAnneal != 0 ? X.back() : 0));
        for (int skip = 0; skip <= 1; ++skip) {
            const TVec table = RunTable(api, fit, temps, r.dFpeak, r.dFbest, Central(flors, dT),
                                        std::max(maxAnneal, 0.15), skip);
            ExpectNear(table, Ref(tag + "_table_" + std::to_string(skip)), 1e-10, tag + " table");
        }
    }
}

TEST(MeltGenotyper2Table, IdentityFlatAndThreeSampleRescaling) {
    TApi api;
    // A model curve equal to the measured one on the unit scale gives back the measured curve.
    const TVec flors = Ref("objective_1_Flors"), scaled = Ref("objective_1_F");
    const double lo = *std::min_element(flors.begin(), flors.end()), hi = *std::max_element(flors.begin(), flors.end());
    TVec unit(flors.size());
    for (std::size_t i = 0; i < unit.size(); ++i) unit[i] = (flors[i] - lo) / (hi - lo);
    TBest r = RunBestFit(api, flors, unit, TVec(flors.size(), 0.1), unit, 1.0 / 127, 35.0 / 127);
    ExpectNear(r.Fbest, flors, 1e-12, "identity");
    // A flat model curve: zeros, and dFpeak = -Fback.
    TVec fback(flors.size());
    for (std::size_t i = 0; i < fback.size(); ++i) fback[i] = 0.01 * static_cast<double>(i);
    r = RunBestFit(api, flors, TVec(flors.size(), 0.4), fback, scaled, 1.0 / 127, 35.0 / 127);
    EXPECT_EQ(r.Fbest, TVec(flors.size(), 0.0));
    EXPECT_EQ(r.dFbest, TVec(flors.size(), 0.0));
    for (std::size_t i = 0; i < fback.size(); ++i) EXPECT_EQ(r.dFpeak[i], -fback[i]);
    // Three samples: the ends copy the single interior sample.
    r = RunBestFit(api, {3, 2, 0}, {1, 0.6, 0}, {0, 0, 0}, {1, 0.6, 0}, 0.5, 1);
    ASSERT_EQ(r.dFbest.size(), 3u);
    EXPECT_EQ(r.dFbest[0], r.dFbest[1]);
    EXPECT_EQ(r.dFbest[2], r.dFbest[1]);
    // Melting (falling fluorescence) gives a positive dFpeak peak of the same span as dFbest.
    r = RunBestFit(api, flors, Ref("objective_1_Fapprox"), Ref("objective_1_Fback"), scaled, 1.0 / 127, 35.0 / 127);
    const auto span = [](const TVec& v) {
        return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    };
    EXPECT_NEAR(span(r.dFpeak), span(r.dFbest), 1e-9 * span(r.dFbest));
    EXPECT_GT(*std::max_element(r.dFpeak.begin(), r.dFpeak.end()), 0.5 * span(r.dFpeak));
    EXPECT_LT(*std::min_element(r.dFbest.begin(), r.dFbest.end()), -0.5 * span(r.dFbest));
    // A model curve holding NaN runs through the scaling; one sample is the run time's index error.
    r = RunBestFit(api, {3, 2, 1, 0}, {1, NAN, 0.3, 0}, {0, 0, 0, 0}, {1, 0.6, 0.3, 0}, 0.3, 1);
    for (double v : r.Fbest) EXPECT_TRUE(std::isnan(v));
    EXPECT_NE(ErrorOf([&] { RunBestFit(api, {1}, {1}, {0}, {1}, 1, 1); }), "");
}

// A melt-peak curve of Gaussian peaks on the 128-point axis.
TVec Peaks(const TVec& temps, const TVec& centres, const TVec& heights, double sd) {
    TVec d(temps.size(), 0.0);
    for (std::size_t i = 0; i < temps.size(); ++i)
        for (std::size_t k = 0; k < centres.size(); ++k)
            d[i] += heights[k] * std::exp(-0.5 * std::pow((temps[i] - centres[k]) / sd, 2));
    return d;
}

TEST(MeltGenotyper2Table, NoPeakFilterAndColumnOrder) {
    TApi api;
    const TVec temps = Axis();
    // Two small peaks below 1.5 x the noise, flat at the annealing edge: an empty table unless the filter is off.
    const TVec small = Peaks(temps, {70, 80}, {0.01, 0.012}, 1.0);
    TVec noisy(128);
    for (std::size_t i = 0; i < 128; ++i) noisy[i] = 5 + std::sin(3.1 * static_cast<double>(i));
    TArr two(FitCell({0.3, 0.6}, {1, 1}, {0.5, 0.5}, 0.15));
    TVec table = RunTable(api, two, temps, small, small, noisy, 0.15, 0);
    EXPECT_EQ(table, TVec(30, 0.0));
    table = RunTable(api, two, temps, small, small, noisy, 0.15, 1);
    EXPECT_NEAR(table[0], 60 + 35 * 0.3, 1e-12);
    EXPECT_NEAR(table[5], 60 + 35 * 0.6, 1e-12);
    // Three peaks: the filter never applies.
    TArr three(FitCell({0.3, 0.6, 0.8}, {1, 1, 1}, {0.3, 0.3, 0.4}, 0.15));
    table = RunTable(api, three, temps, small, small, noisy, 0.15, 0);
    EXPECT_GT(table[10], 0);
    // Peaks given as 0.7, 0.3 come out as the 0.3 and 0.7 peaks; their areas follow them.
    const TVec big = Peaks(temps, {70.5, 84.5}, {100, 50}, 1.0);
    TArr swapped(FitCell({0.7, 0.3}, {1, 1}, {0.25, 0.75}, 0.15));
    table = RunTable(api, swapped, temps, big, big, big, 0.15, 0);
    EXPECT_NEAR(table[0], 70.5, 1e-12);
    EXPECT_NEAR(table[5], 84.5, 1e-12);
    EXPECT_NEAR(table[2] / table[7], 3, 1e-12);
    EXPECT_NEAR(table[1], table[2] / table[3], 1e-12); // width = area / height
    // A single peak is never a shoulder.
    TArr one(FitCell({0.5}, {1}, {1}, 0.15));
    table = RunTable(api, one, temps, big, big, big, 0.15, 0);
    EXPECT_EQ(table[4], 0);
    // An annealing point at the end of the curve: the slope indexes outside it.
    TArr late(FitCell({0.5}, {1}, {1}, 1.0));
    EXPECT_NE(ErrorOf([&] { RunTable(api, late, temps, big, big, big, 1.0, 0); }), "");
}

TVec RunShoulders(TApi& api, const TVec& tm, double dT, const TVec& dFpeak) {
    TArr a(Row(tm)), b(Num(dT)), c(Col(dFpeak));
    TArr r(Bound(api.Shoulders(a, b, c)));
    return Values(r);
}

TEST(MeltGenotyper2Table, ShoulderRules) {
    TApi api;
    const TVec temps = Axis();
    const double dT = temps[1] - temps[0];
    // A peak on the flank of a larger one (no maximum of its own) is a shoulder; the larger one is not.
    const TVec flank = Peaks(temps, {75, 78}, {100, 15}, 2.5);
    const TVec sh = RunShoulders(api, {(75.0 - 60) / 35, (78.0 - 60) / 35}, dT, flank);
    EXPECT_EQ(sh, (TVec{0, 1}));
    // One peak or none: no shoulder.
    EXPECT_EQ(RunShoulders(api, {0.4}, dT, flank), TVec{0});
    EXPECT_TRUE(RunShoulders(api, {}, dT, flank).empty());
    // A window entirely outside 2..M-1 is empty: zero sum over zero samples, flagged.
    EXPECT_EQ(RunShoulders(api, {0.4, 1.5}, dT, flank)[1], 1);
    // A flat stretch (equal neighbours) has sign 0 and breaks the strict sign.
    const TVec plateau(128, 2.0);
    EXPECT_EQ(RunShoulders(api, {0.3, 0.6}, dT, plateau), (TVec{0, 0}));
}

} // namespace MeltGenotyper2Tests

namespace MeltGenotyper2Tests {

// ---- validation

struct TValid {
    double NumMelts = 0;
    TVec Results;
};
TValid RunValidate(TApi& api, mxArray* parameter, const TVec& table, double noise, std::size_t cols = 6) {
    TArr t(Mat(5, cols, table)), third(Num(0.2)), n(Num(noise)), results;
    TArr num(Bound(api.Validate(&results.A, parameter, t, third, n)));
    results.A = Bound(results.A);
    EXPECT_EQ(mxGetM(results), 5u);
    return {mxGetScalar(num), Values(results)};
}

mxArray* ParameterOf(TApi& api, double method, double sybr) {
    TArr t(Col(Ref("params_Temps"))), f(Col(Ref("params_Flors"))), m(Num(method)), s(Num(sybr));
    if (method != 7) return Bound(api.Params(nullptr, nullptr, t, f, m, s));
    mxArray* p = nullptr;
    for (const auto& [name, v] : std::vector<std::pair<const char*, double>>{{"MaxWidth", 9},
                                                                             {"MinTmRange", 65},
                                                                             {"MaxTmRange", 92},
                                                                             {"MinRelArea", 0.05},
                                                                             {"MinRelHigh", 0.1},
                                                                             {"HeightWidth", 0.02},
                                                                             {"SYBR", 2},
                                                                             {"Method", 6}})
        mlfSetField(&p, name, mlfScalar(v));
    return p;
}

TEST(MeltGenotyper2Validate, AgreesWithTheTranscriptionOverEveryBranch) {
    TApi api;
    for (int k = 1; k <= 60; ++k) {
        const std::string tag = "validate_" + std::to_string(k);
        const TVec c = Ref(tag + "_Case");
        TArr p(ParameterOf(api, c[0], c[1]));
        const TValid v = RunValidate(api, p, Ref(tag + "_Table"), c[2]);
        EXPECT_EQ(v.NumMelts, Ref(tag + "_NumMelts")[0]) << tag;
        EXPECT_EQ(v.Results, Ref(tag + "_Results")) << tag;
    }
}

// A table of peaks: {Tm, width, area, height} per column, shoulders 0.
TVec TableOf(const std::vector<TVec>& peaks) {
    TVec t(30, 0.0);
    for (std::size_t c = 0; c < peaks.size(); ++c)
        for (std::size_t r = 0; r < 4; ++r) t[5 * c + r] = peaks[c][r];
    return t;
}

TEST(MeltGenotyper2Validate, EachRejectionRule) {
    TApi api;
    TArr m6(ParameterOf(api, 6, 0)), m2(ParameterOf(api, 2, 0)), s6(ParameterOf(api, 6, 1)), other(ParameterOf(api, 7, 0));
    struct TCase {
        const char* What;
        mxArray* P;
        std::vector<TVec> Peaks;
        double Noise;
        double Kept;
        double FirstTm;
    };
    const TCase cases[] = {
        {"all pass", m6, {{70, 3, 100, 30}, {80, 3, 80, 25}}, 0, 2, 70},
        {"area <= 0", m6, {{70, 3, 100, 30}, {80, 3, -5, 25}}, 0, 1, 70},
        {"height <= 0", m6, {{70, 3, 100, 30}, {80, 3, 80, -1}}, 0, 1, 70},
        {"width 9.5 > MaxWidth 9", m6, {{70, 9.5, 100, 30}, {80, 3, 80, 25}}, 0, 1, 80},
        {"Tm below MinTmRange", m6, {{64, 3, 100, 30}, {80, 3, 80, 25}}, 0, 1, 80},
        {"Tm above MaxTmRange", m6, {{70, 3, 100, 30}, {93, 3, 80, 25}}, 0, 1, 70},
        {"area 4 % of the largest", m6, {{70, 3, 100, 30}, {80, 3, 4, 25}}, 0, 1, 70},
        {"height 9 % of the highest", m6, {{70, 3, 100, 100}, {80, 3, 80, 9}}, 0, 1, 70},
        // Method 2: the smaller at 15 % of the higher's height brings in the height-to-width rule.
        {"method 2, 15 %: height/width applies", m2, {{70, 3, 100, 1}, {80, 8, 80, 0.15}}, 0, 1, 70},
        {"method 2, 25 %: it does not", m2, {{70, 3, 100, 0.64}, {80, 8.9, 80, 0.16}}, 0, 2, 70},
        {"method 2, peaks within the noise: it does not", m2, {{70, 3, 100, 1}, {80, 8, 80, 0.15}}, 1, 2, 70},
        {"method 6, HeightWidth 0 rejects nothing", m6, {{70, 3, 100, 100}, {80, 8, 80, 15}}, 0, 2, 70},
        {"a single peak: no height/width rule", m2, {{70, 8.9, 100, 0.1}}, 0, 1, 70},
        {"SYBR 1: relative height alone", s6, {{70, 3, 100, 100}, {80, 3, 80, 9}}, 0, 1, 70},
        {"SYBR 1: height/width alone", s6, {{70, 3, 100, 10}, {80, 8, 80, 1.5}}, 0, 1, 70},
        {"other chemistry: both rules together", other, {{70, 3, 100, 100}, {80, 8, 80, 0.15}}, 0, 1, 70},
        {"other chemistry: one rule alone keeps it", other, {{70, 3, 100, 100}, {80, 3, 80, 0.15}}, 0, 2, 70},
        {"zero width passes the height/width rule", m2, {{70, 3, 100, 1}, {80, 0, 80, 0.15}}, 0, 2, 70},
        {"an empty table", m6, {}, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        const TValid v = RunValidate(api, c.P, TableOf(c.Peaks), c.Noise);
        EXPECT_EQ(v.NumMelts, c.Kept) << c.What;
        EXPECT_EQ(v.Results[0], c.FirstTm) << c.What;
    }
    {
        // An empty noise level: the height-to-width condition is false, both peaks stay.
        TArr t(Mat(5, 6, TableOf({{70, 3, 100, 1}, {80, 8, 80, 0.15}}))), third(Num(0.2)), empty(Row({})), results;
        TArr num(Bound(api.Validate(&results.A, m2, t, third, empty)));
        results.A = Bound(results.A);
        EXPECT_EQ(mxGetScalar(num), 2);
    }
    // 65, 72, 80 where 72 fails a rule: 65 and 80 in columns 1 and 2.
    const TValid v = RunValidate(api, m6, TableOf({{65.5, 3, 100, 30}, {72, 9.5, 100, 30}, {80, 3, 80, 25}}), 0);
    EXPECT_EQ(v.NumMelts, 2);
    EXPECT_EQ(v.Results[0], 65.5);
    EXPECT_EQ(v.Results[5], 80);
    EXPECT_EQ(v.Results[10], 0);
}

} // namespace MeltGenotyper2Tests

namespace MeltGenotyper2Tests {

// ---- the pipeline of one curve as the library's curve fit will drive it: parameters (method 6), the fit state,
// one transition started at the given position, rescaling, the peak table and its validation.

struct TPipeline {
    double NumMelts = 0;
    TVec Results;
    TFit Fit;
};

TPipeline RunPipeline(TApi& api, const TVec& temps, const TVec& flors, double sybr, double tmStart, double method = 6) {
    TParams p = RunParams(api, temps, flors, method, sybr);
    TArr maxAnneal(Bound(mlfGetField(p.P, "MaxAnneal"))); // the run time's error for a method without it
    const double anneal = mxGetScalar(maxAnneal);
    const TVec tau = Values(p.Tau), scaled = Values(p.Scaled);
    api.FitState(tau, 0, {}, anneal);
    TPipeline r;
    const double tauStart = (tmStart - temps.front()) / (temps.back() - temps.front());
    r.Fit = RunFit(api, tau, scaled, {tauStart, 1.5, 0.8 * anneal});
    const double dTau = tau.at(1) - tau.at(0), dT = temps.at(1) - temps.at(0);
    const TBest b = RunBestFit(api, flors, r.Fit.Fbest, r.Fit.Fback, scaled, dTau, dT);
    TArr cell(FitCell(r.Fit.Tm, r.Fit.Width, r.Fit.Amp, r.Fit.Anneal));
    const TVec table = RunTable(api, cell, temps, b.dFpeak, b.dFbest, Central(flors, dT), anneal, 0);
    const TValid v = RunValidate(api, p.P, table, 0, table.size() / 5);
    r.NumMelts = v.NumMelts;
    r.Results = v.Results;
    return r;
}

bool AnyNonFinite(const TVec& v) {
    for (double x : v)
        if (!std::isfinite(x)) return true;
    return false;
}

TEST(MeltGenotyper2Pipeline, ModelCurveGivesItsTransition) {
    TApi api;
    const TVec temps = Axis();
    TVec flors = Ref("fit_1_F");
    for (double& v : flors) v = 1000 + 9000 * v;
    const TPipeline r = RunPipeline(api, temps, flors, 1, 76);
    ASSERT_EQ(r.NumMelts, 1);
    EXPECT_NEAR(r.Results[0], 60 + 35 * 0.5, 0.05);
    EXPECT_GT(r.Results[3], 0);
}

TEST(MeltGenotyper2Pipeline, DegenerateCurvesEndInNonFiniteValuesOrAnError) {
    TApi api;
    const TVec temps = Axis();
    TVec nanCurve = Ref("params_Flors");
    nanCurve[40] = NAN;
    struct TCase {
        const char* What;
        TVec Temps, Flors;
        double Method;
    };
    const std::vector<TCase> cases = {
        {"flat", temps, TVec(128, 5000.0), 6},
        {"NaN", temps, nanCurve, 6},
        {"all NaN", temps, TVec(128, NAN), 6},
        {"one point", {70}, {5000}, 6},
        {"100 points", Linspace(60, 95, 100), TVec(100, 1.0), 6},
        {"unknown method", temps, Ref("params_Flors"), 3},
    };
    for (const TCase& c : cases) {
        TPipeline r;
        const std::string e = ErrorOf([&] { r = RunPipeline(api, c.Temps, c.Flors, 0, 75, c.Method); });
        if (e.empty()) {
            // A curve that reached the end: nothing is reported, or what is reported is not finite.
            EXPECT_TRUE(r.NumMelts == 0 || AnyNonFinite(r.Results) || AnyNonFinite(r.Fit.Fbest)) << c.What;
        }
    }
    // The failures are the run time's clear errors.
    EXPECT_NE(ErrorOf([&] { RunPipeline(api, Linspace(60, 95, 100), TVec(100, 1.0), 0, 75); }).find("128"),
              std::string::npos);
    EXPECT_NE(ErrorOf([&] { RunPipeline(api, temps, Ref("params_Flors"), 0, 75, 3); }).find("MaxAnneal"),
              std::string::npos);
}

TEST(MeltGenotyper2Pipeline, NonFiniteObjectiveEndsTheMinimisationAtOnce) {
    TApi api;
    const TVec tau = Ref("params_2_0_Tau");
    api.FitState(tau, 0, {}, 0.15);
    TVec f = Ref("fit_1_F");
    f[3] = NAN;
    TArr fa(Col(f));
    api.SetGlobal("F", fa);
    TArr name(Bound(mxCreateString("FitObjectiveFunction"))), x0(Row({0.45, 1.2, 0.12})), fval, flag, report;
    TArr x(Bound(api.Fmin(&fval.A, &flag.A, &report.A, name, x0)));
    fval.A = Bound(fval.A);
    flag.A = Bound(flag.A);
    report.A = Bound(report.A);
    EXPECT_EQ(mxGetScalar(flag), -1);
    EXPECT_EQ(FieldOf(report, "funcCount"), 1);
    EXPECT_EQ(Values(x), (TVec{0.45, 1.2, 0.12}));
}

// ---- the public melting curves, resampled to 128 points

struct TMelts {
    TVec Temps;
    std::vector<TVec> Curves;
};

TMelts ReadMelts(const std::string& file) {
    const TnTest::TPlateCurves plate = TnTest::ReadPlateCurves(file);
    TMelts m;
    std::istringstream in(TnTest::ReadFile(file));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        if (!line.empty()) m.Temps.push_back(std::strtod(line.c_str(), nullptr));
    m.Curves = plate.Curves;
    return m;
}

// Linear resampling onto 128 equally spaced temperatures over the readings' span.
TVec Resample(const TVec& t, const TVec& y, const TVec& grid) {
    TVec r(grid.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        while (k + 2 < t.size() && t[k + 1] < grid[i]) ++k;
        const double u = (grid[i] - t[k]) / (t[k + 1] - t[k]);
        r[i] = y[k] + u * (y[k + 1] - y[k]);
    }
    return r;
}

// The temperature of the largest -dF/dT of the readings (a mean over the readings within half a degree, a degree and a half inside the
// span), refined by the parabola through the largest value and its neighbours.
double DerivativePeak(const TVec& temps, const TVec& f) {
    const double dT = temps[1] - temps[0];
    const TVec d = Central(f, dT);
    const int half = static_cast<int>(std::floor(0.5 / dT - 1e-9)); // readings strictly within half a degree
    TVec smooth(d.size(), -INFINITY);
    for (std::size_t i = 0; i < temps.size(); ++i) {
        double s = 0;
        int n = 0;
        for (int j = -half; j <= half; ++j) {
            const long k = static_cast<long>(i) + j;
            if (k < 0 || k >= static_cast<long>(d.size())) continue;
            s -= d[static_cast<std::size_t>(k)];
            ++n;
        }
        smooth[i] = s / n;
    }
    std::size_t at = 0;
    for (std::size_t i = 1; i + 1 < temps.size(); ++i) {
        if (temps[i] < temps.front() + 1.5 || temps[i] > temps.back() - 1.5) continue;
        if (at == 0 || smooth[i] > smooth[at]) at = i;
    }
    const double a = smooth[at - 1], b = smooth[at], c = smooth[at + 1];
    const double den = a - 2 * b + c;
    return temps[at] + (den < 0 ? 0.5 * (a - c) / den * dT : 0.0);
}

TEST(MeltGenotyper2Pipeline, PublicMeltCurvesGiveOneValidatedPeak) {
    for (const char* name : {"C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        TApi api;
        const TMelts m = ReadMelts(file);
        ASSERT_EQ(m.Curves.size(), 96u) << name;
        const TVec grid = Linspace(m.Temps.front(), m.Temps.back(), 128);
        TVec tms;
        for (std::size_t w = 0; w < m.Curves.size(); ++w) {
            const TVec f = Resample(m.Temps, m.Curves[w], grid);
            const double peak = DerivativePeak(m.Temps, m.Curves[w]);
            const TPipeline r = RunPipeline(api, grid, f, 1, peak);
            EXPECT_EQ(r.NumMelts, 1) << name << " well " << w;
            if (r.NumMelts >= 1) {
                EXPECT_NEAR(r.Results[0], peak, 0.5) << name << " well " << w;
                tms.push_back(r.Results[0]);
            }
        }
        double mean = 0, ss = 0;
        for (double t : tms) mean += t / static_cast<double>(tms.size());
        for (double t : tms) ss += (t - mean) * (t - mean);
        const double sd = std::sqrt(ss / static_cast<double>(tms.size() - 1));
        EXPECT_LE(sd, 0.25) << name;
        std::printf("%s: %zu wells, Tm mean %.2f, SD %.3f\n", name, tms.size(), mean, sd);
    }
}

} // namespace MeltGenotyper2Tests

namespace MeltGenotyper2DriverTests {

using MeltGenotyper2Tests::Bound;
using MeltGenotyper2Tests::Central;
using MeltGenotyper2Tests::Col;
using MeltGenotyper2Tests::ErrorOf;
using MeltGenotyper2Tests::Linspace;
using MeltGenotyper2Tests::Num;
using MeltGenotyper2Tests::Row;
using MeltGenotyper2Tests::TApi;
using MeltGenotyper2Tests::TArr;
using MeltGenotyper2Tests::TVec;
using MeltGenotyper2Tests::Values;

// ---- the fit drivers and start values, as a host calls them

struct TDrivers : TApi {
    mxArray* (*CurveFit)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*) =
        Lib.Get<decltype(CurveFit)>("mlfMeltCurveFit");
    mxArray* (*NPeaks)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                       mxArray*) = Lib.Get<decltype(NPeaks)>("mlfFitNPeaks");
    mxArray* (*Combine)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*) =
        Lib.Get<decltype(Combine)>("mlfCombinePeaks");
    mxArray* (*Abandon)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*) =
        Lib.Get<decltype(Abandon)>("mlfAbandonFit");
    mxArray* (*FindMelt)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*) =
        Lib.Get<decltype(FindMelt)>("mlfVKTFindMelt");
    mxArray* (*InputCheck)(mxArray**, mxArray**, mxArray*, mxArray*) =
        Lib.Get<decltype(InputCheck)>("mlfTmValidateInput");
    mxArray* (*Compare)(mxArray*, mxArray*) = Lib.Get<decltype(Compare)>("mlfCompareToMelt");
    mxArray* (*Swap)(mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*) =
        Lib.Get<decltype(Swap)>("mlfCheckNextSYBR");
};

const std::map<std::string, TnTest::TArrayRef>& Reference() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "meltgenotyper2_drivers.txt"));
    return refs;
}
const TVec& Ref(const std::string& name) {
    const auto it = Reference().find(name);
    if (it == Reference().end()) throw std::runtime_error("no reference value " + name);
    return it->second.Values;
}
bool HasRef(const std::string& name) { return Reference().count(name) != 0; }

void ExpectClose(const TVec& got, const TVec& want, double tol, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << what << " [" << i << "]";
            continue;
        }
        EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
    }
}

TVec Temps() { return Linspace(60, 95, 128); }

struct TCurveFit {
    double NumMelts = 0;
    TVec Resampled, Results;
    std::size_t Columns = 0;
};
TCurveFit RunCurveFit(TDrivers& api, const TVec& temps, const TVec& fluors, const TVec& dFluors, const TVec& tm,
                      double method, double sybr) {
    TArr t(Col(temps)), f(Col(fluors)), d(Col(dFluors)), m(Row(tm)), me(Num(method)), s(Num(sybr));
    TArr resampled, results;
    TArr n(Bound(api.CurveFit(&resampled.A, &results.A, t, f, d, m, me, s)));
    resampled.A = Bound(resampled.A);
    results.A = Bound(results.A);
    TCurveFit r;
    r.NumMelts = mxGetScalar(n);
    r.Resampled = Values(resampled);
    r.Results = Values(results);
    r.Columns = mxGetN(results);
    EXPECT_EQ(mxGetM(results), 5u);
    EXPECT_EQ(mxGetN(resampled), 4u);
    return r;
}
TCurveFit RunAbandon(TDrivers& api, const TVec& temps, const TVec& fluors, const TVec& dFluors, double sybr) {
    TArr t(Col(temps)), f(Col(fluors)), d(Col(dFluors)), s(Num(sybr));
    TArr resampled, results;
    TArr n(Bound(api.Abandon(&resampled.A, &results.A, t, f, d, s)));
    resampled.A = Bound(resampled.A);
    results.A = Bound(results.A);
    TCurveFit r;
    r.NumMelts = mxGetScalar(n);
    r.Resampled = Values(resampled);
    r.Results = Values(results);
    r.Columns = mxGetN(results);
    return r;
}

struct TFound {
    TVec Temps, Areas;
    double Fail = -1;
};
TFound RunFind(TDrivers& api, const TVec& data, double maxNumMelts, double sybr) {
    TArr d(Col(data)), m(Num(maxNumMelts)), s(Num(sybr)), areas, fail;
    TArr t(Bound(api.FindMelt(&areas.A, &fail.A, d, m, s)));
    areas.A = Bound(areas.A);
    fail.A = Bound(fail.A);
    return {Values(t), Values(areas), mxGetScalar(fail)};
}
double RunInputCheck(TDrivers& api, const TVec& flors) {
    TArr t(Col(TVec(flors.size(), 0.0))), f(Col(flors)), err, msg;
    TArr flag(Bound(api.InputCheck(&err.A, &msg.A, t, f)));
    err.A = Bound(err.A);
    msg.A = Bound(msg.A);
    EXPECT_EQ(mxGetScalar(err), 0);
    EXPECT_EQ(mxGetNumberOfElements(msg), 0u);
    EXPECT_TRUE(mxIsChar(msg));
    return mxGetScalar(flag);
}
TVec RunCompare(TDrivers& api, const TVec& scaled) {
    TArr s(Col(scaled)), f(Num(0));
    TArr g(Bound(api.Compare(s, f)));
    return Values(g);
}

// The fit result cell of given peaks (entries 4 to 6 as a fit leaves them).
mxArray* Cell(const TVec& tm, const TVec& width, const TVec& area) {
    return MeltGenotyper2Tests::FitCell(tm, width, area, 0.15);
}

struct TCombined {
    TVec Tm, Width, Area;
    double NumMelts = 0;
    std::size_t Entries = 0;
};
TCombined RunCombine(TDrivers& api, mxArray* cell, double n, const TVec& temps, const TVec& fluors, double sybr = 0) {
    MeltGenotyper2Tests::TParams p = MeltGenotyper2Tests::RunParams(api, temps, fluors, 6, sybr);
    api.FitState(Values(p.Tau), 0, {}, 0.2);
    TArr s(Row({10, 1}));
    api.SetGlobal("SYBRSettings", s);
    TArr nn(Num(n)), t(Col(temps)), f(Col(fluors)), d(Col(Central(fluors, temps[1] - temps[0]))), count;
    TArr out(Bound(api.Combine(&count.A, cell, nn, p.P, p.Tau, p.Scaled, t, f, d)));
    count.A = Bound(count.A);
    TCombined r;
    r.Tm = Values(mxGetCell(out, 0));
    r.Width = Values(mxGetCell(out, 1));
    r.Area = Values(mxGetCell(out, 2));
    r.NumMelts = mxGetScalar(count);
    r.Entries = mxGetNumberOfElements(out);
    return r;
}

// The working folder for a block of a test: the known-shape file is read by bare name from it.
struct TWorkingFolder {
    std::filesystem::path Old = std::filesystem::current_path();
    explicit TWorkingFolder(const std::filesystem::path& p) {
        Reference(); // read (by a path relative to the build folder) before the folder changes
        std::filesystem::current_path(p);
    }
    ~TWorkingFolder() { std::filesystem::current_path(Old); }
};

void WriteShapeFile(const std::string& file, std::size_t values) {
    TVec all = Ref("known_FileCurves");
    const TVec& pos = Ref("known_FilePositions");
    all.insert(all.end(), pos.begin(), pos.end());
    all.resize(std::min(all.size(), values));
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (double v : all) {
        const float x = static_cast<float>(v);
        unsigned char b[4];
        std::uint32_t u;
        std::memcpy(&u, &x, 4);
        for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>(u >> (8 * k));
        std::fwrite(b, 1, 4, f);
    }
    std::fclose(f);
}

TEST(MeltGenotyper2Drivers, RecordCarriesTheDriversWithTheirCounts) {
    TDrivers api;
    struct TCase {
        const char* Routine;
        int DeclaredIn, DeclaredOut;
    };
    const TCase cases[] = {{"MeltCurveFit", 6, 3},   {"FitNPeaks", 8, 3},       {"CombinePeaks", 8, 2},
                           {"AbandonFit", 4, 3},     {"VKTFindMelt", 3, 3},     {"TmValidateInput", 2, 3},
                           {"CompareToMelt", 2, 1},  {"CheckNextSYBR", 6, 1}};
    for (const TCase& c : cases) {
        EXPECT_TRUE(api.Lib.Has(std::string("mlf") + c.Routine)) << c.Routine;
        EXPECT_TRUE(api.Lib.Has(std::string("mlx") + c.Routine)) << c.Routine;
    }
    int globals = 0, modules = 0;
    const int routines = api.Lib.Get<int (*)(int*, int*, const char**)>("TnLibraryRecord")(&globals, &modules, nullptr);
    // 22 fitting routines, 3 of the Tm calling, 16 of the typing, 23 shared detection routines, 17 of the carried
    // melt-genotyping entry
    EXPECT_EQ(routines, 81);
    EXPECT_EQ(modules, routines + 1);
    for (const TCase& c : cases) {
        const std::string head = std::string("Run-time Error: File: ") + c.Routine +
                                 " Line: 1 Column: 1 The function \"" + c.Routine +
                                 "\" was called with more than the declared number of ";
        std::vector<mxArray*> out(static_cast<std::size_t>(c.DeclaredOut + 1), nullptr);
        std::vector<mxArray*> in(static_cast<std::size_t>(c.DeclaredIn + 1), nullptr);
        EXPECT_EQ(ErrorOf([&] { mclFeval(c.Routine, c.DeclaredOut + 1, out.data(), 0, in.data()); }),
                  head + "outputs (" + std::to_string(c.DeclaredOut) + ").");
        EXPECT_EQ(ErrorOf([&] { mclFeval(c.Routine, 1, out.data(), c.DeclaredIn + 1, in.data()); }),
                  head + "inputs (" + std::to_string(c.DeclaredIn) + ").");
    }
}

// ---- the peak search

TEST(MeltGenotyper2StartValues, PeakSearchAgreesWithTheTranscription) {
    TDrivers api;
    int compared = 0;
    for (int k = 1; HasRef("find_" + std::to_string(k) + "_Data"); ++k) {
        const TVec data = Ref("find_" + std::to_string(k) + "_Data");
        for (int sybr : {0, 1})
            for (int maxn : {1, 2, 6}) {
                const std::string tag =
                    "find_" + std::to_string(k) + "_" + std::to_string(sybr) + "_" + std::to_string(maxn);
                const TFound f = RunFind(api, data, maxn, sybr);
                EXPECT_EQ(f.Temps, Ref(tag + "_Temps")) << tag;
                ExpectClose(f.Areas, Ref(tag + "_Areas"), 1e-10, tag);
                EXPECT_EQ(f.Fail, Ref(tag + "_Fail")[0]) << tag;
                ++compared;
            }
    }
    EXPECT_EQ(compared, 36);
}

TEST(MeltGenotyper2StartValues, PeakSearchEdgeCases) {
    TDrivers api;
    // A flat curve has no interior fixed point: no candidate, FailFlag 0.
    for (int sybr : {0, 1}) {
        const TFound f = RunFind(api, TVec(128, 0.0), 3, sybr);
        EXPECT_EQ(f.Fail, 0);
        EXPECT_EQ(f.Temps, TVec(4, 0.0));
        EXPECT_EQ(f.Areas, TVec(4, 0.0));
    }
    // The wavy curve has four candidates: MaxNumMelts 3 fails (MaxNumMelts + 1 found), 4 does not.
    const TVec wavy = Ref("find_5_Data");
    const TFound three = RunFind(api, wavy, 3, 0);
    EXPECT_EQ(three.Fail, 1);
    EXPECT_EQ(three.Temps, TVec(4, 0.0));
    const TFound four = RunFind(api, wavy, 4, 0);
    EXPECT_EQ(four.Fail, 0);
    double sum = 0;
    for (std::size_t k = 0; k < four.Temps.size(); ++k) {
        // Positions are point indices divided by M (not M - 1).
        if (four.Temps[k] != 0) {
            EXPECT_EQ(four.Temps[k] * 128, std::round(four.Temps[k] * 128));
        }
        sum += four.Areas[k];
    }
    EXPECT_NEAR(sum, 1, 1e-12);
    // Equal areas keep the rising position order: a curve repeated symmetrically gives two equal peaks.
    TVec twin(128);
    for (std::size_t k = 0; k < 128; ++k) {
        const double t = static_cast<double>(k);
        twin[k] = 1 - 0.5 * (std::tanh((t - 40) / 3) + 1) / 2 - 0.5 * (std::tanh((t - 80) / 3) + 1) / 2;
    }
    const TFound tw = RunFind(api, twin, 6, 0);
    EXPECT_EQ(tw.Fail, 0);
    std::size_t n = 0;
    while (n < tw.Temps.size() && tw.Temps[n] != 0) ++n;
    for (std::size_t k = 0; k + 1 < n; ++k)
        if (tw.Areas[k] == tw.Areas[k + 1]) {
            EXPECT_LT(tw.Temps[k], tw.Temps[k + 1]);
        }
    // SYBR with the low positions forming one run: Jump is that run's length, nothing is read outside the curve.
    TVec oneRun(128);
    for (std::size_t k = 0; k < 128; ++k) oneRun[k] = k < 9 ? 5.0 * static_cast<double>(k) : 40 + static_cast<double>(k);
    for (double& v : oneRun) v /= 167;
    const TFound run = RunFind(api, oneRun, 6, 1);
    EXPECT_TRUE(run.Fail == 0 || run.Fail == 1);
    // Degenerate inputs end in values or a clear run-time error.
    EXPECT_NE(ErrorOf([&] { RunFind(api, {0.5}, 2, 0); }).find("too short"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { RunFind(api, TVec(15, 0.0), 2, 1); }).find("too short"), std::string::npos);
    EXPECT_EQ(ErrorOf([&] { RunFind(api, TVec(25, 0.0), 2, 1); }), "Index exceeds matrix dimensions.");
    const TFound nan = RunFind(api, TVec(128, NAN), 2, 0);
    EXPECT_EQ(nan.Fail, 0);
    EXPECT_EQ(nan.Temps, TVec(3, 0.0));
}

// A wavy curve keeps FailFlag 1 however often noise is added: more noise never brings the count of candidates
// under the places, so the melt-curve analysis does not retry on a noisier curve.
TEST(MeltGenotyper2StartValues, WavyCurveKeepsFailingUnderNoise) {
    TDrivers api;
    TVec curve = Ref("find_5_Data");
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (int pass = 0; pass < 10; ++pass) {
        const TFound f = RunFind(api, curve, 2, 0);
        EXPECT_EQ(f.Fail, 1) << "pass " << pass;
        for (double& v : curve) v += 0.01 * u(gen);
    }
    // Without noise the same curve gives the same answer: a repeat cannot change it.
    EXPECT_EQ(RunFind(api, Ref("find_5_Data"), 2, 0).Fail, 1);
}

// ---- the direction check

TEST(MeltGenotyper2StartValues, DirectionCheckAgreesWithTheTranscription) {
    TDrivers api;
    int k = 1;
    for (; HasRef("check_" + std::to_string(k) + "_Flors"); ++k) {
        const std::string tag = "check_" + std::to_string(k);
        EXPECT_EQ(RunInputCheck(api, Ref(tag + "_Flors")), Ref(tag + "_Flag")[0]) << tag;
    }
    EXPECT_EQ(k, 12);
    // Falling gives 0, rising 1; a steady upward drift alone does not set the flag.
    EXPECT_EQ(RunInputCheck(api, Linspace(1, 0, 128)), 0);
    EXPECT_EQ(RunInputCheck(api, Linspace(0, 1, 128)), 1);
    TVec drift = Ref("check_3_Flors");
    EXPECT_EQ(RunInputCheck(api, drift), 0);
    // The first nine points never enter: a huge rise there changes nothing.
    TVec early = Linspace(1, 0, 128);
    for (int i = 0; i < 9; ++i) early[static_cast<std::size_t>(i)] = -1000.0 * i;
    EXPECT_EQ(RunInputCheck(api, early), 0);
    // M = 12: one difference, Flors(12) - Flors(10).
    TVec twelve(12, 0.0);
    twelve[11] = 1;
    EXPECT_EQ(RunInputCheck(api, twelve), 0); // the tail mean (the one rise) is taken off first
    twelve[11] = -1;
    EXPECT_EQ(RunInputCheck(api, twelve), 0);
    // Fewer than 12 points: the run time's index error; one point, NaN and all zeros end clearly.
    EXPECT_EQ(ErrorOf([&] { RunInputCheck(api, TVec(11, 1.0)); }),
              "Subscript indices must either be real positive integers or logicals.");
    EXPECT_EQ(ErrorOf([&] { RunInputCheck(api, {1.0}); }),
              "Subscript indices must either be real positive integers or logicals.");
    EXPECT_EQ(RunInputCheck(api, TVec(128, 0.0)), 0);
    EXPECT_EQ(RunInputCheck(api, TVec(128, NAN)), 0);
}

// ---- the known-shape look-up

TEST(MeltGenotyper2StartValues, KnownShapesFromTheWorkingFolder) {
    TDrivers api;
    TnTest::TempFolder dir;
    TWorkingFolder here(dir.Path());
    // Without the file: NaN, even for a curve equal to a built-in shape.
    const TVec& probe3 = Ref("known_3_ScaleFluors");
    TVec got = RunCompare(api, probe3);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(std::isnan(got[0]));
    // A file shorter than its two matrices counts as unreadable.
    WriteShapeFile(dir.File("KnownMeltParams.dat"), 12595);
    got = RunCompare(api, probe3);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(std::isnan(got[0]));
    // The stand-in file: stored and built-in shapes, one and two melts, no match.
    WriteShapeFile(dir.File("KnownMeltParams.dat"), 12596);
    int k = 1;
    for (; HasRef("known_" + std::to_string(k) + "_ScaleFluors"); ++k) {
        const std::string tag = "known_" + std::to_string(k);
        ExpectClose(RunCompare(api, Ref(tag + "_ScaleFluors")), Ref(tag + "_TmGuess"), 0, tag);
    }
    EXPECT_EQ(k, 7);
    // A curve of another length fails once the file is read.
    EXPECT_EQ(ErrorOf([&] { RunCompare(api, TVec(100, 0.5)); }), "Matrix dimensions must agree.");
    // NaN, all zeros, flat: no match.
    for (const TVec& c : {TVec(128, NAN), TVec(128, 0.0)}) {
        got = RunCompare(api, c);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(std::isnan(got[0]));
    }
}

// The 1e-5 limit: a built-in shape plus a disturbance that leaves an error just below and just above it.
TEST(MeltGenotyper2StartValues, KnownShapeLimitSitsAtOneInAHundredThousand) {
    TDrivers api;
    TnTest::TempFolder dir;
    TWorkingFolder here(dir.Path());
    WriteShapeFile(dir.File("KnownMeltParams.dat"), 12596);
    const TVec& shapes = Ref("known_SyntheticCurves");
    const TVec shape(shapes.begin() + 128 * 20, shapes.begin() + 128 * 21); // single transition, width 4
    // The error of the best least-squares fit of the shape by offset, drift and the curve, as the look-up forms it.
    const auto errorOf = [&](const TVec& s) {
        double A[9] = {}, b[3] = {};
        for (std::size_t k = 0; k < 128; ++k) {
            const double row[3] = {1, static_cast<double>(k) / 127, s[k]};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) A[3 * i + j] += row[i] * row[j];
                b[i] += row[i] * shape[k];
            }
        }
        TArr a(MeltGenotyper2Tests::Mat(3, 3, TVec(A, A + 9))), bb(Col(TVec(b, b + 3)));
        TArr x(Bound(mlfMldivide(a, bb)));
        const TVec X = Values(x);
        double e = 0;
        for (std::size_t k = 0; k < 128; ++k) {
            const double f = X[0] + X[1] * static_cast<double>(k) / 127 + X[2] * s[k];
            e += (shape[k] - f) * (shape[k] - f);
        }
        return e / 128;
    };
    const auto disturbed = [&](double d) {
        TVec s = shape;
        for (std::size_t k = 0; k < 128; ++k) s[k] += d * ((k % 2) ? 1 : -1);
        return s;
    };
    // Bisection on the disturbance for an error a hair (1e-8 relative) below and above 1e-5. Closer than that the
    // library's own sums and this copy of them may round apart (another BLAS, another CPU's libm), so the case pins
    // where the limit lies, not the last bit of its comparison.
    const auto disturbanceFor = [&](double target) {
        double lo = 0, hi = 0.05;
        for (int i = 0; i < 200; ++i) {
            const double mid = (lo + hi) / 2;
            (errorOf(disturbed(mid)) < target ? lo : hi) = mid;
        }
        return lo;
    };
    const double lo = disturbanceFor(1e-5 * (1 - 1e-8)), hi = disturbanceFor(1e-5 * (1 + 1e-8));
    const double below = errorOf(disturbed(lo)), above = errorOf(disturbed(hi));
    ASSERT_LT(below, 1e-5);
    ASSERT_GT(below, 1e-5 * (1 - 2e-8));
    ASSERT_GE(above, 1e-5);
    ASSERT_LT(above, 1e-5 * (1 + 2e-8));
    const TVec hit = RunCompare(api, disturbed(lo));
    ASSERT_FALSE(hit.empty());
    EXPECT_FALSE(std::isnan(hit[0]));
    const TVec miss = RunCompare(api, disturbed(hi));
    ASSERT_EQ(miss.size(), 1u);
    EXPECT_TRUE(std::isnan(miss[0]));
}

// ---- the next-candidate swap

TEST(MeltGenotyper2StartValues, NextCandidateSwapAgreesWithTheTranscription) {
    TDrivers api;
    int k = 1;
    for (; HasRef("swap_" + std::to_string(k) + "_Tm"); ++k) {
        const std::string tag = "swap_" + std::to_string(k);
        TArr cell(Bound(mxCreateCellMatrix(1, 1)));
        mxSetCell(cell, 0, Row(Ref(tag + "_Tm")));
        const TVec& values = Ref(tag + "_TmValues");
        TArr tv(Row(values)), av(Row(Ref(tag + "_Areas"))), w(Row(TVec(values.size(), 1.0))),
            n(Num(Ref(tag + "_N")[0])), m(Num(Ref(tag + "_Method")[0]));
        TArr out(Bound(api.Swap(cell, tv, av, w, n, m)));
        ASSERT_EQ(mxGetNumberOfElements(out), 3u);
        EXPECT_EQ(Values(mxGetCell(out, 0)), Ref(tag + "_Out1")) << tag;
        EXPECT_EQ(Values(mxGetCell(out, 1)), TVec(values.size(), 1.0)) << tag;
        EXPECT_EQ(Values(mxGetCell(out, 2)), Ref(tag + "_Out3")) << tag;
    }
    EXPECT_EQ(k, 6);
}

// ---- peak merging

TEST(MeltGenotyper2Merge, MergeChainAndDropAgreeWithTheTranscription) {
    TDrivers api;
    const TVec temps = Temps();
    int k = 1;
    for (; HasRef("merge_" + std::to_string(k) + "_Tm"); ++k) {
        const std::string tag = "merge_" + std::to_string(k);
        const TVec tm = Ref(tag + "_Tm");
        TArr cell(Cell(tm, Ref(tag + "_Width"), Ref(tag + "_Area")));
        const TCombined c = RunCombine(api, cell, static_cast<double>(tm.size()), temps, Ref(tag + "_Flors"));
        if (Ref(tag + "_Combined")[0] == 0) {
            // No merge: the cell comes back reordered by amplitude, without a refit.
            EXPECT_EQ(c.Tm, Ref(tag + "_OutTm")) << tag;
            EXPECT_EQ(c.Width, Ref(tag + "_OutWidth")) << tag;
            EXPECT_EQ(c.Area, Ref(tag + "_OutArea")) << tag;
            EXPECT_EQ(c.NumMelts, Ref(tag + "_NumMelts")[0]) << tag;
            EXPECT_EQ(c.Entries, 6u) << tag;
        } else {
            // A merge refits with the merged peaks as the start of its held-position fit.
            EXPECT_EQ(api.GetGlobal("TmSpecified"), Ref(tag + "_OutTm")) << tag;
            EXPECT_EQ(c.Entries, 9u) << tag;
            EXPECT_LE(c.NumMelts, Ref(tag + "_NumMelts")[0]) << tag;
            EXPECT_LT(Ref(tag + "_NumMelts")[0], static_cast<double>(tm.size())) << tag;
        }
    }
    EXPECT_EQ(k, 6);
}

TEST(MeltGenotyper2Merge, WorkedCasesAndNoPeaks) {
    TDrivers api;
    const TVec temps = Temps();
    const TVec flors = Ref("merge_1_Flors");
    const auto tau = [](double t) { return (t - 60) / 35; };
    // 70 and 71.5 merge at 70.75 with the sum of their areas and widths.
    {
        TArr cell(Cell({tau(70), tau(71.5)}, {1, 2}, {0.4, 0.6}));
        const TCombined c = RunCombine(api, cell, 2, temps, flors);
        EXPECT_EQ(api.GetGlobal("TmSpecified"), TVec{(tau(70) + tau(71.5)) / 2});
        EXPECT_EQ(c.NumMelts <= 1, true);
    }
    // A single peak never merges; a peak at 0 or below is dropped without a refit.
    {
        TArr cell(Cell({tau(70)}, {1}, {1}));
        const TCombined c = RunCombine(api, cell, 1, temps, flors);
        EXPECT_EQ(c.Tm, TVec{tau(70)});
        EXPECT_EQ(c.Entries, 6u);
        TArr dropped(Cell({0, -0.1, tau(80)}, {1, 1, 2}, {0.2, 0.3, 0.5}));
        const TCombined d = RunCombine(api, dropped, 3, temps, flors);
        EXPECT_EQ(d.Tm, TVec{tau(80)});
        EXPECT_EQ(d.Width, TVec{2});
        EXPECT_EQ(d.NumMelts, 1);
        TArr none(Cell({0, -0.1}, {1, 1}, {0.5, 0.5}));
        const TCombined e = RunCombine(api, none, 2, temps, flors);
        EXPECT_TRUE(e.Tm.empty());
        EXPECT_EQ(e.NumMelts, 0);
    }
    // N = 0: the cell comes back as it came, unsorted.
    {
        TArr cell(Cell({tau(80), tau(70)}, {1, 2}, {0.3, 0.7}));
        const TCombined c = RunCombine(api, cell, 0, temps, flors);
        EXPECT_EQ(c.Tm, (TVec{tau(80), tau(70)}));
        EXPECT_EQ(c.Area, (TVec{0.3, 0.7}));
        EXPECT_EQ(c.NumMelts, 2);
    }
}

// ---- the N-peak fit

struct TNPeaks {
    TArr Best;
    double Norm = 0, NumMelts = 0;
};
void RunNPeaks(TDrivers& api, TNPeaks& r, const TVec& temps, const TVec& fluors, double n, mxArray* start,
               double sybr) {
    MeltGenotyper2Tests::TParams p = MeltGenotyper2Tests::RunParams(api, temps, fluors, 6, sybr);
    api.FitState(Values(p.Tau), 0, {}, 0.2);
    TArr nn(Num(n)), t(Col(temps)), f(Col(fluors)), d(Col(Central(fluors, temps[1] - temps[0]))), norm, count;
    r.Best.A = Bound(api.NPeaks(&norm.A, &count.A, p.Tau, p.Scaled, t, f, d, nn, start, p.P));
    norm.A = Bound(norm.A);
    count.A = Bound(count.A);
    r.Norm = mxGetScalar(norm);
    r.NumMelts = mxGetScalar(count);
}

// The three variants replayed through the fixed-count fit: the chosen one has the smallest weighted norm.
TEST(MeltGenotyper2NPeaks, VariantChoiceWithAndWithoutSybr) {
    TDrivers api;
    const TVec temps = Temps();
    const TVec fluors = Ref("drive_2_Flors");
    for (double sybr : {0.0, 1.0}) {
        MeltGenotyper2Tests::TParams p = MeltGenotyper2Tests::RunParams(api, temps, fluors, 6, sybr);
        const TVec tau = Values(p.Tau), scaled = Values(p.Scaled), weight = MeltGenotyper2Tests::FieldValues(p.P, "Weight");
        const double maxAnneal = MeltGenotyper2Tests::FieldOf(p.P, "MaxAnneal");
        const auto norm = [&](const MeltGenotyper2Tests::TFit& f) {
            double ss = 0;
            for (std::size_t i = 0; i < scaled.size(); ++i) {
                const double d = weight[i] * (scaled[i] - f.Fbest[i]);
                ss += d * d;
            }
            return std::sqrt(ss) / 128;
        };
        const TVec tm = {0.38, 0.72}, width = {1, 1}, area = {0.5, 0.5};
        api.FitState(tau, 1, tm, maxAnneal);
        const double a1 = area[0] / (area[0] + area[1] + std::sqrt(std::ldexp(1.0, -52)));
        const MeltGenotyper2Tests::TFit f1 = MeltGenotyper2Tests::RunFit(api, tau, scaled, {1, 1, a1, 0.15});
        api.FitState(tau, 0, tm, 0);
        const MeltGenotyper2Tests::TFit f2 = MeltGenotyper2Tests::RunFit(
            api, tau, scaled, {f1.Tm[0], f1.Tm[1], f1.Width[0], f1.Width[1], f1.Amp[0]});
        api.FitState(tau, 0, tm, maxAnneal);
        const MeltGenotyper2Tests::TFit f3 = MeltGenotyper2Tests::RunFit(
            api, tau, scaled, {f1.Tm[0], f1.Tm[1], f1.Width[0], f1.Width[1], f1.Amp[0], 0.15});
        const double w2 = 2 - sybr;
        const TVec norms = {w2 * norm(f1), norm(f2), w2 * norm(f3)};
        const double best = *std::min_element(norms.begin(), norms.end());
        TNPeaks r;
        TArr start(Cell(tm, width, area));
        RunNPeaks(api, r, temps, fluors, 2, start, sybr);
        EXPECT_EQ(r.Norm, best) << "SYBR " << sybr;
        ASSERT_EQ(mxGetNumberOfElements(r.Best), 9u);
        // Two transitions at 0.4 and 0.7 are found back, largest area first.
        const TVec outTm = Values(mxGetCell(r.Best, 0)), outArea = Values(mxGetCell(r.Best, 2));
        EXPECT_EQ(r.NumMelts, 2) << "SYBR " << sybr;
        if (outTm.size() == 2) {
            TVec sorted = outTm;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_NEAR(sorted[0], 0.4, 1e-3);
            EXPECT_NEAR(sorted[1], 0.7, 1e-3);
            EXPECT_GE(outArea[0], outArea[1]);
        }
        EXPECT_EQ(Values(mxGetCell(r.Best, 6)).size(), static_cast<std::size_t>(r.NumMelts));
        EXPECT_EQ(Values(mxGetCell(r.Best, 7)).size(), 128u);
        EXPECT_EQ(Values(mxGetCell(r.Best, 8)).size(), 128u);
    }
}

// A curve that every variant fits equally (all zero): the first variant wins the tie.
TEST(MeltGenotyper2NPeaks, TieGoesToTheFirstVariant) {
    TDrivers api;
    const TVec temps = Temps();
    TNPeaks r;
    TArr start(Cell({0.4}, {1}, {1}));
    MeltGenotyper2Tests::TParams p = MeltGenotyper2Tests::RunParams(api, temps, Ref("drive_1_Flors"), 6, 0);
    api.FitState(Values(p.Tau), 0, {}, 0.2);
    TArr zeros(Col(TVec(128, 0.0))), nn(Num(1)), t(Col(temps)), count, norm;
    r.Best.A = Bound(api.NPeaks(&norm.A, &count.A, p.Tau, zeros, t, zeros, zeros, nn, start, p.P));
    norm.A = Bound(norm.A);
    count.A = Bound(count.A);
    EXPECT_EQ(mxGetScalar(norm), 0);
    // The held-position variant: its annealing parameter is kept (the free variant without annealing has 0).
    EXPECT_NE(mxGetScalar(mxGetCell(r.Best, 5)), 0);
    EXPECT_EQ(Values(mxGetCell(r.Best, 0)), TVec{0.4});
    EXPECT_EQ(mxGetScalar(count), 0); // a flat model: no peak survives
    EXPECT_TRUE(Values(mxGetCell(r.Best, 6)).empty());
}

// Amplitudes 0.2, 0.5, 0.3 in Tm order come back as 0.5, 0.3, 0.2; the shoulder flags stay in Tm order.
TEST(MeltGenotyper2NPeaks, AreaOrderWithShoulderFlagsInTmOrder) {
    TDrivers api;
    const TVec temps = Temps(), tau = MeltGenotyper2Tests::Ref("params_2_0_Tau");
    TVec fl(128);
    for (std::size_t i = 0; i < 128; ++i) {
        double melt = 0;
        const double tms[3] = {0.3, 0.5, 0.7}, amps[3] = {0.2, 0.5, 0.3};
        for (int k = 0; k < 3; ++k) melt += amps[k] * (std::tanh(2 / 0.05 * (tau[i] - tms[k])) + 1) / 2;
        fl[i] = 1000 + 9000 * ((0.9 - 0.1 * tau[i]) * (1 - melt) + (0.05 - 0.02 * tau[i]) * melt);
    }
    TNPeaks r;
    TArr start(Cell({0.31, 0.49, 0.71}, {1, 1, 1}, {0.3, 0.4, 0.3}));
    RunNPeaks(api, r, temps, fl, 3, start, 0);
    ASSERT_EQ(r.NumMelts, 3);
    const TVec tm = Values(mxGetCell(r.Best, 0)), area = Values(mxGetCell(r.Best, 2));
    ASSERT_EQ(tm.size(), 3u);
    EXPECT_NEAR(tm[0], 0.5, 2e-3);
    EXPECT_NEAR(tm[1], 0.7, 2e-3);
    EXPECT_NEAR(tm[2], 0.3, 2e-3);
    EXPECT_GE(area[0], area[1]);
    EXPECT_GE(area[1], area[2]);
    // Entry 7: the shoulder flags of the table in Tm order, as the shoulder rule gives them.
    TVec sorted = tm;
    std::sort(sorted.begin(), sorted.end());
    TArr s(Row(sorted)), dT(Num(temps[1] - temps[0])), dFpeak(Col(Values(mxGetCell(r.Best, 7))));
    TArr flags(Bound(api.Shoulders(s, dT, dFpeak)));
    EXPECT_EQ(Values(mxGetCell(r.Best, 6)), Values(flags));
}

// ---- the melt-curve fit

TEST(MeltGenotyper2CurveFit, SlotMappingStartOrderAndNoPeak) {
    TDrivers api;
    const TVec temps = Temps(), fluors = Ref("drive_2_Flors"), d = Central(fluors, temps[1] - temps[0]);
    const TCurveFit r = RunCurveFit(api, temps, fluors, d, {0, 72.5, 0, 81}, 1, 0);
    EXPECT_EQ(r.NumMelts, 2);
    ASSERT_EQ(r.Columns, 6u);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(r.Results[static_cast<std::size_t>(row)], 0);
        EXPECT_EQ(r.Results[10 + static_cast<std::size_t>(row)], 0);
    }
    EXPECT_NEAR(r.Results[5], 72.5, 1e-9);
    EXPECT_NEAR(r.Results[15], 81, 1e-9);
    EXPECT_EQ(api.GetGlobal("TmFlag"), TVec{1});
    // [81 72.5]: the fit starts with the peaks in the order 72.5, 81.
    RunCurveFit(api, temps, fluors, d, {81, 72.5}, 1, 0);
    EXPECT_EQ(api.GetGlobal("TmSpecified"), (TVec{(72.5 - 60) / 35.0, (81 - 60) / 35.0}));
    // More slots than six widen the table.
    const TCurveFit wide = RunCurveFit(api, temps, fluors, d, {0, 0, 0, 0, 0, 0, 0, 72.5}, 1, 0);
    EXPECT_EQ(wide.Columns, 8u);
    EXPECT_NEAR(wide.Results[35], 72.5, 1e-9);
    // No peak given: 0 peaks and the measured curves.
    const TCurveFit none = RunCurveFit(api, temps, fluors, d, {0, 0}, 0, 0);
    EXPECT_EQ(none.NumMelts, 0);
    EXPECT_EQ(none.Results, TVec(30, 0.0));
    for (std::size_t i = 0; i < 128; ++i) {
        EXPECT_EQ(none.Resampled[i], temps[i]);
        EXPECT_EQ(none.Resampled[128 + i], fluors[i]);
        EXPECT_EQ(none.Resampled[256 + i], fluors[i]);
        EXPECT_EQ(none.Resampled[384 + i], -d[i]);
    }
}

// The start vectors replayed: the curve fit with held positions gives the table of the fixed-count fit started
// at [1, 0.15] (one peak) and at raised, normalised areas (two peaks, one below the median level).
TEST(MeltGenotyper2CurveFit, StartVectorsAndRaisedAreas) {
    TDrivers api;
    const TVec temps = Temps(), fluors = Ref("drive_1_Flors");
    const double dT = temps[1] - temps[0];
    const TVec d = Central(fluors, dT);
    TVec negD = d;
    for (double& v : negD) v = -v;
    TVec sortedNeg = negD;
    std::sort(sortedNeg.begin(), sortedNeg.end());
    const double median = (sortedNeg[63] + sortedNeg[64]) / 2;
    struct TCase {
        TVec Tm;
        TVec Start; // the expected start vector
    };
    // -dF at 92 degrees (after the melt) lies below the median level: its start area is raised to 0.01.
    const auto interp = [&](double t) {
        TArr x(Col(temps)), y(Col(negD)), xi(Num(t));
        TArr v(Bound(mlfInterp1Method(x, y, xi, "cubic")));
        return mxGetScalar(v);
    };
    const double a1 = std::max(interp(77.5) - median, 0.01), a2 = std::max(interp(92) - median, 0.01);
    ASSERT_EQ(a2, 0.01);
    ASSERT_GT(a1, 1);
    const double eps = std::ldexp(1.0, -52);
    const std::vector<TCase> cases = {{{77.5}, {1, 0.15}}, {{92, 77.5}, {1, 1, a1 / ((a1 + eps) + (a2 + eps)), 0.15}}};
    for (const TCase& c : cases) {
        const TCurveFit r = RunCurveFit(api, temps, fluors, d, c.Tm, 1, 0);
        // The replay: parameters, the fixed-count fit from the expected start, rescaling, the table (filter off).
        MeltGenotyper2Tests::TParams p = MeltGenotyper2Tests::RunParams(api, temps, fluors, 6, 0);
        TVec held = c.Tm;
        std::sort(held.begin(), held.end());
        for (double& t : held) t = (t - 60) / 35;
        api.FitState(Values(p.Tau), 1, held, 0.2);
        const MeltGenotyper2Tests::TFit f = MeltGenotyper2Tests::RunFit(api, Values(p.Tau), Values(p.Scaled), c.Start);
        const TVec tau = Values(p.Tau);
        const MeltGenotyper2Tests::TBest b =
            MeltGenotyper2Tests::RunBestFit(api, fluors, f.Fbest, f.Fback, Values(p.Scaled), tau[1] - tau[0], dT);
        TArr cell(MeltGenotyper2Tests::FitCell(f.Tm, f.Width, f.Amp, f.Anneal));
        const TVec table = MeltGenotyper2Tests::RunTable(api, cell, temps, b.dFpeak, b.dFbest, d, 0.2, 1);
        // Columns back to the input slots: the table's column j (ascending Tm) goes where that Tm was given.
        TVec want(30, 0.0);
        TVec ascending = c.Tm;
        std::sort(ascending.begin(), ascending.end());
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            const auto slot = static_cast<std::size_t>(std::find(c.Tm.begin(), c.Tm.end(), ascending[j]) - c.Tm.begin());
            for (std::size_t row = 0; row < 5; ++row) want[5 * slot + row] = table[5 * j + row];
        }
        EXPECT_EQ(r.Results, want) << c.Tm.size() << " peaks";
    }
    // The free fit starts at [Tm, 1, 0.15]: replayed through the fixed-count fit it gives the same curve.
    const TCurveFit free = RunCurveFit(api, temps, fluors, d, {77.5}, 0, 0);
    MeltGenotyper2Tests::TParams p = MeltGenotyper2Tests::RunParams(api, temps, fluors, 6, 0);
    api.FitState(Values(p.Tau), 0, {}, 0.2);
    const MeltGenotyper2Tests::TFit f = MeltGenotyper2Tests::RunFit(api, Values(p.Tau), Values(p.Scaled), {0.5, 1, 0.15});
    const MeltGenotyper2Tests::TBest b = MeltGenotyper2Tests::RunBestFit(api, fluors, f.Fbest, f.Fback, Values(p.Scaled),
                                                                         Values(p.Tau)[1] - Values(p.Tau)[0], dT);
    EXPECT_EQ(TVec(free.Resampled.begin() + 256, free.Resampled.begin() + 384), b.Fbest);
}

TEST(MeltGenotyper2CurveFit, ModelCurvesGiveTheirTransitions) {
    TDrivers api;
    const TVec temps = Ref("drive_Temps");
    for (int k : {1, 3}) {
        const std::string tag = "drive_" + std::to_string(k);
        const TVec fluors = Ref(tag + "_Flors"), d = Central(fluors, temps[1] - temps[0]);
        const double tm = Ref(tag + "_Tm")[0];
        for (double startShift : {-1.0, 1.0}) {
            const TCurveFit r = RunCurveFit(api, temps, fluors, d, {60 + 35 * tm + startShift}, 0, 0);
            ASSERT_GE(r.NumMelts, 1) << tag;
            EXPECT_NEAR((r.Results[0] - 60) / 35, tm, 1e-3) << tag;
        }
    }
    // Two transitions through the N-peak fit.
    const TVec fluors = Ref("drive_2_Flors");
    TNPeaks r;
    TArr start(Cell({0.42, 0.68}, {1, 1}, {0.5, 0.5}));
    RunNPeaks(api, r, temps, fluors, 2, start, 0);
    TVec tm = Values(mxGetCell(r.Best, 0));
    std::sort(tm.begin(), tm.end());
    ASSERT_EQ(tm.size(), 2u);
    EXPECT_NEAR(tm[0], 0.4, 1e-3);
    EXPECT_NEAR(tm[1], 0.7, 1e-3);
}

// A fit whose derivative misses the data is replaced by the abandonment's fit in full.
TEST(MeltGenotyper2CurveFit, AbandonedFitIsReplacedInFull) {
    TDrivers api;
    const TVec temps = Temps(), fluors = Ref("drive_1_Flors");
    TVec d = Central(fluors, temps[1] - temps[0]);
    // A measured derivative with a second, sharp peak the curve does not have.
    for (std::size_t i = 95; i < 100; ++i) d[i] -= 3000;
    const TCurveFit r = RunCurveFit(api, temps, fluors, d, {77.5}, 0, 0);
    const TCurveFit a = RunAbandon(api, temps, fluors, d, 0);
    EXPECT_EQ(r.NumMelts, a.NumMelts);
    EXPECT_EQ(r.Resampled, a.Resampled);
    EXPECT_EQ(r.Results, a.Results);
    EXPECT_EQ(a.NumMelts, 2);
    EXPECT_EQ(api.GetGlobal("TmFlag"), TVec{1}); // the replacement held its positions
    // Held positions are never abandoned: the same curve keeps its one given peak.
    const TCurveFit held = RunCurveFit(api, temps, fluors, d, {77.5}, 1, 0);
    EXPECT_EQ(held.NumMelts, 1);
    EXPECT_NEAR(held.Results[0], 77.5, 1e-9);
    EXPECT_EQ(held.Results[5], 0);
}

// ---- the abandonment's climb

TEST(MeltGenotyper2Abandon, ClimbAgreesWithTheTranscription) {
    TDrivers api;
    const TVec temps = Temps(), fluors = Ref("drive_1_Flors");
    int k = 1;
    for (; HasRef("climb_" + std::to_string(k) + "_dFluors"); ++k) {
        const std::string tag = "climb_" + std::to_string(k);
        const TVec& guess = Ref(tag + "_TmGuess");
        const TCurveFit a = RunAbandon(api, temps, fluors, Ref(tag + "_dFluors"), 0);
        EXPECT_EQ(a.NumMelts, static_cast<double>(guess.size())) << tag;
        for (std::size_t c = 0; c < guess.size(); ++c) EXPECT_NEAR(a.Results[5 * c], guess[c], 1e-10) << tag;
    }
    EXPECT_EQ(k, 7);
    // A monotone melt-peak curve: one peak at max(Temps); maxima 8 samples apart: two; 4 apart: one.
    EXPECT_EQ(Ref("climb_3_TmGuess"), TVec{95});
    EXPECT_EQ(Ref("climb_4_TmGuess").size(), 2u);
    EXPECT_EQ(Ref("climb_5_TmGuess").size(), 1u);
    // Sample k maps to min T + range x k / M.
    EXPECT_EQ(Ref("climb_5_TmGuess")[0], 60 + 35 * 50.0 / 128);
}

// ---- degenerate curves: the Parts' values or a clear run-time error, never a hang

TEST(MeltGenotyper2Drivers, DegenerateCurvesEndClearly) {
    TDrivers api;
    const TVec temps = Temps();
    struct TCase {
        const char* What;
        TVec Temps, Fluors;
    };
    const std::vector<TCase> cases = {{"flat", temps, TVec(128, 5000)},
                                      {"all zeros", temps, TVec(128, 0.0)},
                                      {"NaN", temps, TVec(128, NAN)},
                                      {"one point", {70}, {5000}}};
    for (const TCase& c : cases) {
        const TVec d = c.Fluors.size() > 1 ? Central(c.Fluors, c.Temps[1] - c.Temps[0]) : TVec{0};
        for (double method : {0.0, 1.0}) {
            TCurveFit r;
            const std::string e = ErrorOf([&] { r = RunCurveFit(api, c.Temps, c.Fluors, d, {75}, method, 0); });
            if (c.Fluors.size() == 1) {
                EXPECT_EQ(e, "interp1: at least two nodes are needed.") << c.What; // a single temperature
                continue;
            }
            // A curve without a finite scale: the given peak stays, its width, area and height are not finite
            // (the scaled curve is 0/0), and the non-finite miss never triggers the abandonment.
            EXPECT_EQ(e, "") << c.What;
            EXPECT_EQ(r.NumMelts, 1) << c.What;
            ASSERT_EQ(r.Results.size(), 30u) << c.What;
            EXPECT_EQ(r.Results[0], 75) << c.What;
            for (std::size_t row = 1; row < 4; ++row) EXPECT_TRUE(std::isnan(r.Results[row])) << c.What;
            for (std::size_t i = 5; i < 30; ++i) EXPECT_EQ(r.Results[i], 0) << c.What;
        }
        const std::string e = ErrorOf([&] { RunAbandon(api, c.Temps, c.Fluors, d, 0); });
        EXPECT_EQ(e, c.Fluors.size() == 1 ? "interp1: at least two nodes are needed." : "") << c.What;
    }
}

// ---- the public melting curves, resampled to 128 points

TEST(MeltGenotyper2Drivers, PublicMeltCurves) {
    for (const char* name : {"C317.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        TDrivers api;
        const MeltGenotyper2Tests::TMelts m = MeltGenotyper2Tests::ReadMelts(file);
        ASSERT_EQ(m.Curves.size(), 96u) << name;
        const TVec grid = Linspace(m.Temps.front(), m.Temps.back(), 128);
        const double dT = grid[1] - grid[0];
        TVec tms;
        for (std::size_t w = 0; w < m.Curves.size(); ++w) {
            const TVec f = MeltGenotyper2Tests::Resample(m.Temps, m.Curves[w], grid);
            const TVec d = Central(f, dT);
            const double peak = MeltGenotyper2Tests::DerivativePeak(m.Temps, m.Curves[w]);
            EXPECT_EQ(RunInputCheck(api, f), 0) << name << " well " << w;
            const TCurveFit r = RunCurveFit(api, grid, f, d, {peak}, 0, 1);
            EXPECT_GE(r.NumMelts, 1) << name << " well " << w;
            if (r.NumMelts >= 1) {
                std::size_t largest = 0;
                for (std::size_t c = 1; c < static_cast<std::size_t>(r.NumMelts); ++c)
                    if (r.Results[5 * c + 2] > r.Results[5 * largest + 2]) largest = c;
                EXPECT_NEAR(r.Results[5 * largest], peak, 0.5) << name << " well " << w;
                tms.push_back(r.Results[5 * largest]);
            }
            // The abandonment's first peak: the sample of the largest -dF/dT.
            const TCurveFit a = RunAbandon(api, grid, f, d, 1);
            std::size_t k = 0;
            for (std::size_t i = 1; i < d.size(); ++i)
                if (-d[i] > -d[k]) k = i;
            EXPECT_NEAR(a.Results[0], grid.front() + (grid.back() - grid.front()) * static_cast<double>(k + 1) / 128,
                        1e-9)
                << name << " well " << w;
        }
        double mean = 0, ss = 0;
        for (double t : tms) mean += t / static_cast<double>(tms.size());
        for (double t : tms) ss += (t - mean) * (t - mean);
        const double sd = std::sqrt(ss / static_cast<double>(tms.size() - 1));
        EXPECT_LE(sd, 0.25) << name;
        std::printf("%s: %zu wells, method 0 Tm mean %.3f, SD %.3f\n", name, tms.size(), mean, sd);
    }
}

} // namespace MeltGenotyper2DriverTests
