// MeltAnalysisParams: the settings of the melt-peak analysis as one structure, chosen by the method (the most
// peaks per sample, 2 or 6), the chemistry ("Normal" or "SYBR", any letter case) and the genotyping flag,
// which takes precedence; the temperature limits come from the melt's lowest and highest temperature.

#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"
#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"

#include <cstring>
#include <string>

namespace ScanCore::Params {

void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"Temps", "method", "Chemistry", "GenotypeFlag"};
const char* const OutNames[] = {"Parameter"};
const TRoutine Routine{LibraryName, "MeltAnalysisParams", 1, 4, 1, OutNames, Body, InNames};

bool SameText(mxArray* a, const char* text) {
    if (!mxIsChar(a)) return false;
    char* s = mxArrayToString(a);
    std::string v = s ? s : "";
    mxFree(s);
    if (mxGetM(a) > 1) return false; // a character matrix of several rows is no one name
    const std::string t = text;
    if (v.size() != t.size()) return false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(v[i]) != lower(t[i])) return false;
    }
    return true;
}

bool Equals(mxArray* a, double v) {
    const std::vector<double> x = Doubles(a);
    if (x.empty()) return false;
    for (double e : x)
        if (e != v) return false;
    return true;
}

enum TPreset { G2, G6, N2, S2, N6, S6, None };

void Body(int, mxArray** out, mxArray* const* in) {
    mxArray* temps = Input(Routine, in, 0);
    mxArray* method = Input(Routine, in, 1);
    mxArray* chemistry = Input(Routine, in, 2);
    mxArray* genotype = Input(Routine, in, 3);
    // The fields in the order they are set, the structure then made with all of them at once.
    const char* names[24];
    mxArray* values[24];
    int n = 0;
    const auto add = [&](const char* name, mxArray* v) {
        names[n] = name;
        values[n++] = v;
    };
    add("StartFit", mlfScalar(1));
    add("NumFits", mxDuplicateArray(method));
    add("EndFit", mxDuplicateArray(method));
    const bool g = mlfTobool(genotype);
    const bool m2 = Equals(method, 2), m6 = Equals(method, 6);
    const bool normal = SameText(chemistry, "Normal"), sybr = SameText(chemistry, "SYBR");
    TPreset preset = None;
    if (g && m2)
        preset = G2;
    else if (g && m6)
        preset = G6;
    else if (m2 && normal)
        preset = N2;
    else if (m2 && sybr)
        preset = S2;
    else if (m6 && normal)
        preset = N6;
    else if (m6 && sybr)
        preset = S6;
    if (preset != None) {
        const std::vector<double> t = Doubles(temps);
        const double lo = Extreme<false>(t.data(), t.size()).first,
                     hi = Extreme<true>(t.data(), t.size()).first;
        // One column per preset, in the order G2 G6 N2 S2 N6 S6; X: the preset has no such field.
        constexpr double X = -1.0e308;
        struct TRow {
            const char* Name;
            double V[6];
        };
        const TRow rows[] = {
            {"MaxWidth", {0, 0, 9, 9, 9, 9}},
            {"MinRelHigh", {0, 0, 0.1, 0.04, 0.1, 0.028}},
            {"MinRelHigh2", {X, X, X, 0.1, X, 0.1}},
            {"MinRelArea", {0, 0, 0.05, 0.04, 0.05, 0.05}},
            {"MinTmRange", {lo + 5, lo + 5, lo + 5, lo + 3, lo + 5, lo + 5}},
            {"MaxTmRange", {hi - 3, hi - 3, hi - 3, hi - 1, hi - 3, hi - 0.5}},
            {"Cutoff", {0, 0, 3, 2, 3, 1.5}},
            {"Cutoff2", {0, 0, 1.5, 2, 1.5, 1.5}},
            {"Cutoff3", {3, 3, 3, 2, 3, 2}},
            {"TRange", {lo, lo, lo, lo, lo + 3, lo}}, // the row [this, highest]
            {"Method", {2, 6, 2, 2, 6, 6}},
            {"SYBR", {0, 0, 0, 1, 0, 1}},
            {"HeightWidth", {0, 0, 0.1, 0.08, 0.1, 0.08}},
            {"Scale", {X, X, X, 0.4, X, 0.4}},
            {"Scale1", {0, 0, 0.5, X, 0.5, X}},
            {"Scale2", {0, 0, 0.2, 0.3, 0.2, 0.35}},
            {"FitThreshold", {0.00045, 0.00047, 0.00045, 0.0004, 0.00034, 0.00018}},
            {"Stop", {2, 6, 2, 3, 6, 6}},
            {"NoiseThresh", {0.02, 0.02, 0.02, 0.02, 0.02, 0.015}},
            {"HighCutoffScale", {X, X, X, 4, X, 6}},
            {"LinFitFilter", {X, X, X, 0.01, X, 0.01}},
        };
        for (const TRow& r : rows) {
            const double v = r.V[preset];
            if (v == X) continue;
            if (std::strcmp(r.Name, "TRange") == 0)
                add(r.Name, NewRow({v, hi}));
            else
                add(r.Name, mlfScalar(v));
        }
    }
    add("SYBRSettings", NewRow({10, 1}));
    TVar p;
    p = mxCreateStructMatrix(1, 1, n, names);
    // The last made first: each value is then the newest temporary of the context as its slot takes it.
    for (int f = n; f-- > 0;)
        mxSetFieldByNumber(p.A, 0, f, values[f]);
    Move(out[0], p);
}

} // namespace ScanCore::Params

using namespace ScanCore::Params;

TN_CALIB_EXPORT mxArray* mlfMeltAnalysisParams(mxArray* Temps, mxArray* method, mxArray* Chemistry,
                                               mxArray* GenotypeFlag) {
    mxArray** none[1] = {nullptr};
    mxArray* ins[4] = {Temps, method, Chemistry, GenotypeFlag};
    return ArrayEntry(Routine, none, ins);
}

TN_CALIB_EXPORT void mlxMeltAnalysisParams(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
