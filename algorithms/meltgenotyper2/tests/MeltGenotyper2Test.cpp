// libMeltGenotyper2.so loaded by file name: its record and entries, the analysis parameters, the fixed-count fit
// with its objective, the rescaling, the peak table with its shoulders and the validation.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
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
    EXPECT_EQ(routines, 14);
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
    TArr unknown(Bound(mxCreateString("NoSuchObjective")));
    EXPECT_NE(ErrorOf([&] { mxDestroyArray(api.Fmin(nullptr, nullptr, nullptr, unknown, x0)); })
                  .find("NoSuchObjective"),
              std::string::npos);
}

} // namespace MeltGenotyper2Tests
