// The entries of CPFinder2 and SplineCalc2 (the array entry mlf..., the feval entry mlx...) and the feval entries
// of their local routines, reached through the routines' local-routine tables: each checks its own declared
// counts with texts that name the module and the local routine.

#include "algorithms/scancore1/detection/DetectionRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace ScanCore::Detection {

TVec Vec(mxArray* a) { return Doubles(a); }

// Accepts exactly one element in whatever shape. Null and every other count, zero included, raise
// an error that carries name, so callers pass the argument's own name.
double Scalar(mxArray* a, const char* name) {
    if (!a || mxGetNumberOfElements(a) != 1)
        mlfError((std::string("The value ") + name + " must be a scalar.").c_str());
    return Doubles(a)[0];
}

namespace {

// LocalEntry passes these names for every local routine. Eight cover the widest one,
// Cache_Prepare; a routine with more outputs needs more names here.
const char* const OutNames[] = {"out1", "out2", "out3", "out4", "out5", "out6", "out7", "out8"};

// A vector result in the orientation of the array it came from (a column stays a column).
mxArray* Like(const TVec& v, const mxArray* like) {
    // More than one row is required for a column, so a 1-by-1 source gives a row, as do a matrix
    // and a null source.
    return like && mxGetN(like) == 1 && mxGetM(like) > 1 ? NewColumn(v) : NewRow(v);
}

mxArray* NumA(double v) { return mlfScalar(v); }

// An empty array is accepted before its type is looked at, so an empty numeric array also gives
// empty text; other non-character arrays raise the error.
std::string Text(mxArray* a) {
    if (!a || mxIsEmpty(a)) return "";
    if (!mxIsChar(a)) mlfError("The method must be a character string.");
    char* s = mxArrayToString(a);
    std::string t = s ? s : "";
    mxFree(s);
    return t;
}

} // namespace

// Common path of the local feval entries: checks the counts, pads the inputs, wraps the body in a
// TRoutine and lets ArrayEntry run it. ArrayEntry returns the first output and stores the others
// through pointers, so the results are put together again in plhs. A non-null plhs needs room for
// one array even when nlhs is 0.
void LocalEntry(const TLocal& r, int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    mclCheckLibStarted(LibraryName);
    const std::string where = std::string("Run-time Error: File: ") + r.Module + "/" + r.Name +
                              " Line: " + std::to_string(r.Line) + " Column: 1 The function \"" + r.Name + "\"";
    // A negative count switches its test off; Amoeba and AmoTry declare -1 inputs because they
    // take a variable tail. NOut itself must not be negative, as it sizes slots and ptrs, and this
    // limit on nlhs keeps the writes to both in range.
    if (r.NOut >= 0 && nlhs > r.NOut)
        mlfError((where + " was called with more than the declared number of outputs (" + std::to_string(r.NOut) + ").").c_str());
    if (r.NIn >= 0 && nrhs > r.NIn)
        mlfError((where + " was called with more than the declared number of inputs (" + std::to_string(r.NIn) + ").").c_str());
    // The bodies read fixed positions without knowing nrhs, the highest being in[9], the weights
    // of AmoTry. Padding with nulls to at least 12 keeps these reads in range: AmoTry called with
    // 3 inputs finds nulls at 3 to 11.
    const int nin = std::max({nrhs, r.NIn, 12});
    std::vector<mxArray*> in(static_cast<std::size_t>(nin), nullptr);
    for (int i = 0; i < nrhs; ++i) in[static_cast<std::size_t>(i)] = prhs[i];
    const TRoutine routine{LibraryName, r.Name, r.Line, nin, r.NOut, OutNames, r.Body};
    std::vector<mxArray*> slots(static_cast<std::size_t>(r.NOut), nullptr);
    std::vector<mxArray**> ptrs(static_cast<std::size_t>(r.NOut), nullptr);
    // Output 0 is the return value, so output k goes through ptrs[k - 1]: nlhs = 3 points ptrs[0]
    // at slots[1] and ptrs[1] at slots[2]. Pointers for outputs that were not asked for stay null.
    for (int k = 1; k < nlhs; ++k) ptrs[static_cast<std::size_t>(k - 1)] = &slots[static_cast<std::size_t>(k)];
    mxArray* first = ArrayEntry(routine, ptrs.data(), in.data());
    if (plhs) {
        plhs[0] = first;
        for (int k = 1; k < nlhs; ++k) plhs[k] = slots[static_cast<std::size_t>(k)];
    } else {
        // Without plhs no caller takes over the first output, so it is destroyed here.
        mxDestroyArray(first);
    }
}

namespace {

// The local bodies read through this and not straight from in[k], so an omitted input reaches
// mclReadInput as the null that LocalEntry put there.
mxArray* ReadEntryInput(mxArray* const* in, int k) { return mclReadInput(in[k], "input"); }

// ---- CPFinder2 and SplineCalc2 themselves

const char* const CPFinderIn[] = {"Cycle", "Fluor"};
const char* const CPFinderOut[] = {"CP", "ErrMsg"};
// Declared ahead because CPFinderR stores this address while the body passes CPFinderR to Input.
void CPFinderBody(int, mxArray** out, mxArray* const* in);
const TRoutine CPFinderR{LibraryName, "CPFinder2", 1, 2, 2, CPFinderOut, CPFinderBody, CPFinderIn};

void CPFinderBody(int, mxArray** out, mxArray* const* in) {
    mxArray* cycle = Input(CPFinderR, in, 0);
    mxArray* fluor = Input(CPFinderR, in, 1);
    TKeptInputs<2> kept;
    // The sizes go in as Fluor then Cycle, the reverse of the data; all four are plain sizes, so a
    // swap would compile unnoticed.
    const TFinderResult r = CPFinder2(kept.Of(0, cycle), kept.Of(1, fluor), mxGetM(fluor), mxGetN(fluor),
                                      mxGetM(cycle), mxGetN(cycle));
    Set(out[0], r.Empty ? mclCreateEmptyArray() : NewRow(r.CP));
    Set(out[1], mxCreateString(r.ErrMsg.c_str()));
}

const char* const SplineCalcIn[] = {"WhichCall", "XData", "YData", "SpecialTreatment", "NewX1"};
const char* const SplineCalcOut[] = {"CP"};
void SplineCalcBody(int, mxArray** out, mxArray* const* in);
const TRoutine SplineCalcR{LibraryName, "SplineCalc2", 10, 5, 1, SplineCalcOut, SplineCalcBody, SplineCalcIn};

// Reads only the inputs that the chosen method needs: SpecialTreatment unless the method is Calc2,
// and NewX1 unless it is Calc1. What is not read goes to SplineCalc2 as 0 or as a null start.
void SplineCalcBody(int, mxArray** out, mxArray* const* in) {
    const std::string which = Text(Input(SplineCalcR, in, 0));
    const TVec x = Doubles(Input(SplineCalcR, in, 1)), y = Doubles(Input(SplineCalcR, in, 2));
    // Compares as many characters as which has, so a leading part is enough: "Calc" sets both
    // flags, "Calc1" only this one. Text longer than five characters sets neither.
    const bool calc1 = which.size() <= 5 && which.compare(0, which.size(), std::string("Calc1"), 0, which.size()) == 0;
    const bool calc2 = which.size() <= 5 && which.compare(0, which.size(), std::string("Calc2"), 0, which.size()) == 0;
    int special = 0;
    if (!calc2) {
        mxArray* st = Input(SplineCalcR, in, 3);
        // Empty gives -1 before mlfTobool is asked, which keeps it apart from false, 0, and true,
        // 1.
        special = mxIsEmpty(st) ? -1 : (mlfTobool(st) ? 1 : 0);
    }
    double newX1 = 0;
    const double* start = nullptr;
    if (!calc1) {
        newX1 = Scalar(Input(SplineCalcR, in, 4), "NewX1");
        // Points at a local variable, so the address is good only until this body returns; a null
        // start is how SplineCalc2 is told that no value was given.
        start = &newX1;
    }
    Set(out[0], NumA(SplineCalc2(which, x, y, special, start)));
}

// ---- local routines of SplineCalc2

#define TN_LOCAL(module, name, line, nin, nout, ...)                                                             \
    void Body##name(int, mxArray** out, mxArray* const* in) __VA_ARGS__ const TLocal Local##name{module, #name, line, nin, \
                                                                                        nout, Body##name};        \
    void Lx##name(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {                                         \
        LocalEntry(Local##name, nlhs, plhs, nrhs, prhs);                                                          \
    }

// Each TN_LOCAL use defines three things: the body, a TLocal with its declaration, and the feval
// entry that joins them through LocalEntry. The block is the variadic tail of the macro, so commas
// inside it do no harm. The first number is the line printed in count errors and the next two are
// the input and output counts: a third input here reports "Line: 160" and "declared number of
// inputs (2)".
TN_LOCAL("SplineCalc2", FourierSmoothingThreshhold, 160, 2, 1, {
    Set(out[0], Like(FourierSmoothingThreshhold(Vec(ReadEntryInput(in, 0)),
                                                Scalar(ReadEntryInput(in, 1), "Threshhold")),
                     in[0]));
})
TN_LOCAL("SplineCalc2", FourierSmoothingNodes, 185, 2, 1, {
    Set(out[0],
        Like(FourierSmoothingNodes(Vec(ReadEntryInput(in, 0)), Scalar(ReadEntryInput(in, 1), "NumNodes")),
             in[0]));
})
TN_LOCAL("SplineCalc2", ExpandArray, 205, 1, 1,
         { Set(out[0], Like(ExpandArray(Vec(ReadEntryInput(in, 0))), in[0])); })
TN_LOCAL("SplineCalc2", ContractArray, 220, 2, 1, {
    Set(out[0], Like(ContractArray(Vec(ReadEntryInput(in, 0)), Scalar(ReadEntryInput(in, 1), "N")), in[0]));
})
TN_LOCAL("SplineCalc2", DiffusionFilter, 235, 3, 1, {
    Set(out[0], Like(DiffusionFilter(Vec(ReadEntryInput(in, 0)), Scalar(ReadEntryInput(in, 1), "Iter"),
                                     Scalar(ReadEntryInput(in, 2), "Scale")),
                     in[0]));
})
TN_LOCAL("SplineCalc2", SampledSecondDerivative, 250, 1, 1, {
    Set(out[0], Like(SampledSecondDerivative(Vec(ReadEntryInput(in, 0))), in[0]));
})

void CheckSix(const TVec& s) {
    // The spline routines take s.data() without a length, so the six coefficients must be checked
    // before the call; a longer vector passes.
    if (s.size() < 6) mlfError("Index exceeds matrix dimensions.");
}

// The length of x sets how many points are summed, so y and w may be longer but not shorter. All
// are checked here because ErrorFunction gets bare pointers and that one count.
TN_LOCAL("SplineCalc2", ErrorFunction, 90, 4, 1, {
    const TVec s = Vec(ReadEntryInput(in, 0)), x = Vec(ReadEntryInput(in, 1)), y = Vec(ReadEntryInput(in, 2)),
               w = Vec(ReadEntryInput(in, 3));
    CheckSix(s);
    if (y.size() < x.size() || w.size() < x.size()) mlfError("Index exceeds matrix dimensions.");
    Set(out[0], NumA(ErrorFunction(s.data(), x.data(), y.data(), w.data(), x.size())));
})
TN_LOCAL("SplineCalc2", D2Max, 120, 1, 1, {
    const TVec s = Vec(ReadEntryInput(in, 0));
    CheckSix(s);
    Set(out[0], NumA(D2Max(s.data())));
})
TN_LOCAL("SplineCalc2", C2Fit, 140, 2, 1, {
    const TVec x = Vec(ReadEntryInput(in, 0)), s = Vec(ReadEntryInput(in, 1));
    CheckSix(s);
    TVec y(x.size());
    for (std::size_t k = 0; k < x.size(); ++k) y[k] = C2Fit(x[k], s.data());
    Set(out[0], x.size() == 1 ? NumA(y[0]) : Like(y, in[0]));
})

struct TAmoebaArgs {
    TVec X, Y, W;
    // Holds pointers into X, Y and W above, so it must not outlive them.
    TAmoebaData Data;
};
// Collects the variable tail: x, y and weights at three positions starting at from, which is 4 for
// Amoeba and 7 for AmoTry. Data stays valid on return because moving a vector keeps its buffer; a
// copied TAmoebaArgs would still point into the one it was copied from.
TAmoebaArgs Further(mxArray* const* in, int from) {
    TAmoebaArgs a{Vec(ReadEntryInput(in, from)),
                  Vec(ReadEntryInput(in, from + 1)),
                  Vec(ReadEntryInput(in, from + 2)),
                  {}};
    if (a.Y.size() < a.X.size() || a.W.size() < a.X.size()) mlfError("Index exceeds matrix dimensions.");
    a.Data = {a.X.data(), a.Y.data(), a.W.data(), a.X.size()};
    return a;
}

// The objective that the shrink step of the minimiser calls, named by its caller.
const char* ShrinkName = nullptr;
// Passed to Amoeba as a plain function, so the name of the objective reaches it through
// ShrinkName. With no name, or with "ErrorFunction", it calls SplineObjective directly; another
// name is called through mclFeval, which needs the data packed into arrays each time.
double ShrinkByName(const double* s, const TAmoebaData& d) {
    if (!ShrinkName || std::strcmp(ShrinkName, "ErrorFunction") == 0) return SplineObjective(s, d);
    // The context opened here is closed on both ways out, after the value has been read and before
    // an exception is passed on, so the nesting stays balanced.
    mlfEnterNewContext(0, 0);
    double v = 0;
    try {
        // The order is what the named function receives: a row of six coefficients, then x, y and
        // weights as columns of M values. The pointer s must therefore reach at least six numbers.
        mxArray* args[4] = {NewRow(TVec(s, s + 6)), NewColumn(TVec(d.X, d.X + d.M)), NewColumn(TVec(d.Y, d.Y + d.M)),
                            NewColumn(TVec(d.Weight, d.Weight + d.M))};
        mxArray* res[1] = {nullptr};
        mclFeval(ShrinkName, 1, res, 4, args);
        // A result that is not one number is refused here instead of entering the minimiser.
        v = Scalar(res[0], "the objective's value");
        mxDestroyArray(res[0]);
    } catch (...) {
        mlfRestorePreviousContext(0, 0);
        throw;
    }
    mlfRestorePreviousContext(0, 0);
    return v;
}

// Four named inputs come first, and the data of the objective follow from position 4. The rows of
// the first input are the simplex points and its columns the dimensions. Amoeba works on the copy
// p, which goes out as the first output, so the caller's array is not written to.
TN_LOCAL("SplineCalc2", Amoeba, 265, -1, 3, {
    mxArray* pa = ReadEntryInput(in, 0);
    TVec p = Vec(pa), y = Vec(ReadEntryInput(in, 1));
    const double tol = Scalar(ReadEntryInput(in, 2), "TerminatingStepSize");
    const std::string fn = Text(ReadEntryInput(in, 3));
    const TAmoebaArgs args = Further(in, 4);
    const std::size_t mpts = mxGetM(pa), ndim = mxGetN(pa);
    ShrinkName = fn.c_str();
    TAmoebaResult r;
    try {
        // ShrinkName must be set before this call, since ShrinkByName reads it whenever the
        // minimiser calls back.
        r = Amoeba(p, mpts, ndim, y, tol, ShrinkByName, args.Data);
    } catch (...) {
        // The pointer refers to the local string fn, so it is cleared on the error path too;
        // otherwise it would dangle once this body is left.
        ShrinkName = nullptr;
        throw;
    }
    ShrinkName = nullptr;
    Set(out[0], NewMatrix(mpts, ndim, p));
    Set(out[1], NumA(r.Result));
    Set(out[2], NumA(r.NumIterations));
})
TN_LOCAL("SplineCalc2", AmoTry, 320, -1, 5, {
    const double fac = Scalar(ReadEntryInput(in, 0), "fac");
    mxArray* pa = ReadEntryInput(in, 1);
    TVec p = Vec(pa), psum = Vec(ReadEntryInput(in, 2)), y = Vec(ReadEntryInput(in, 3));
    const double ndim = Scalar(ReadEntryInput(in, 4), "ndim"), ihi = Scalar(ReadEntryInput(in, 5), "ihi");
    double count = Scalar(ReadEntryInput(in, 6), "NumIterations");
    const TAmoebaArgs args = Further(in, 7);
    const std::size_t mpts = mxGetM(pa);
    if (ndim != static_cast<double>(mxGetN(pa)) || psum.size() < mxGetN(pa) || !(ihi >= 1) ||
        ihi > static_cast<double>(mpts) || y.size() < mpts)
        mlfError("Index exceeds matrix dimensions.");
    const double e = AmoTry(fac, p, mpts, psum, y, mxGetN(pa), static_cast<std::size_t>(ihi) - 1, count, args.Data);
    Set(out[0], NumA(e));
    Set(out[1], NewRow(psum));
    Set(out[2], NewMatrix(mpts, mxGetN(pa), p));
    Set(out[3], Like(y, in[3]));
    Set(out[4], NumA(count));
})
TN_LOCAL("SplineCalc2", GetSums, 340, 3, 1, {
    mxArray* pa = ReadEntryInput(in, 0);
    const double mpts = Scalar(ReadEntryInput(in, 1), "mpts"), ndim = Scalar(ReadEntryInput(in, 2), "ndim");
    if (mpts > static_cast<double>(mxGetM(pa)) || ndim > static_cast<double>(mxGetN(pa)) || mpts < 0 || ndim < 0)
        mlfError("Index exceeds matrix dimensions.");
    // Only the first mpts rows and ndim columns take part.
    const TVec all = Vec(pa);
    const std::size_t m = mxGetM(pa), r = static_cast<std::size_t>(mpts), c = static_cast<std::size_t>(ndim);
    TVec p(r * c);
    for (std::size_t j = 0; j < c; ++j)
        for (std::size_t i = 0; i < r; ++i) p[i + j * r] = all[i + j * m];
    Set(out[0], NewRow(GetSums(p, r, c)));
})
TN_LOCAL("SplineCalc2", Xchg, 350, 2, 2, {
    Set(out[0], mxDuplicateArray(ReadEntryInput(in, 1)));
    Set(out[1], mxDuplicateArray(ReadEntryInput(in, 0)));
})

// ---- local routines of CPFinder2

void Sizes(mxArray* a, std::size_t& m, std::size_t& s) {
    m = mxGetM(a);
    s = mxGetN(a);
}

// The size of the second input rules: the first must have the same rows and columns, or the call
// stops before CachePrepare. The first five outputs keep that m-by-s shape, the next two are rows
// and the last is a single number.
TN_LOCAL("CPFinder2", Cache_Prepare, 150, 2, 8, {
    mxArray* c = ReadEntryInput(in, 0);
    mxArray* f = ReadEntryInput(in, 1);
    std::size_t m, s;
    Sizes(f, m, s);
    if (mxGetM(c) != m || mxGetN(c) != s) mlfError("Matrix dimensions must agree.");
    const TPrepared p = CachePrepare(Vec(c), Vec(f), m, s);
    Set(out[0], NewMatrix(m, s, p.Fx));
    Set(out[1], NewMatrix(m, s, p.Fraw));
    Set(out[2], NewMatrix(m, s, p.Fy));
    Set(out[3], NewMatrix(m, s, p.F1y));
    Set(out[4], NewMatrix(m, s, p.F2y));
    Set(out[5], NewRow(p.BGStart));
    Set(out[6], NewRow(p.BGStop));
    Set(out[7], NumA(p.AllSampleBGSD));
})
TN_LOCAL("CPFinder2", PseudoSavitzkyGolay, 290, 4, 3, {
    mxArray* ya = ReadEntryInput(in, 1);
    const TVec x = Vec(ReadEntryInput(in, 0)), y = Vec(ya);
    const double degree = Scalar(ReadEntryInput(in, 2), "Degree"),
                 frame = Scalar(ReadEntryInput(in, 3), "Frame");
    if (x.size() != y.size()) mlfError("Index exceeds matrix dimensions.");
    if (degree != std::floor(degree) || frame != std::floor(frame) || frame > 1e6 || degree > 1e6)
        mlfError("The degree and the frame must be integers.");
    TVec s(y.size()), d1(y.size()), d2(y.size());
    PseudoSavitzkyGolay(y.data(), y.size(), static_cast<int>(degree), static_cast<int>(frame), s.data(), d1.data(),
                        d2.data());
    Set(out[0], Like(s, ya));
    Set(out[1], NewRow(d1));
    Set(out[2], NewRow(d2));
})
TN_LOCAL("CPFinder2", SampledSNRatio, 330, 1, 1, {
    const TVec y = Vec(ReadEntryInput(in, 0));
    Set(out[0], NumA(SampledSNRatio(y.data(), y.size())));
})
TN_LOCAL("CPFinder2", DiffusionFilter2, 345, 3, 1, {
    Set(out[0], Like(DiffusionFilter2(Vec(ReadEntryInput(in, 0)), Scalar(ReadEntryInput(in, 1), "Iter"),
                                      Scalar(ReadEntryInput(in, 2), "Scale")),
                     in[0]));
})
TN_LOCAL("CPFinder2", ScaleSample, 360, 1, 2, {
    mxArray* f = ReadEntryInput(in, 0);
    TVec sat, sn;
    ScaleSample(Vec(f), mxGetM(f), mxGetN(f), sat, sn);
    Set(out[0], NewRow(sat));
    Set(out[1], NewRow(sn));
})
TN_LOCAL("CPFinder2", dydt, 410, 4, 3, {
    const TVec scale = Vec(ReadEntryInput(in, 0));
    const double eff = Scalar(ReadEntryInput(in, 1), "Eff");
    double energy = Scalar(ReadEntryInput(in, 2), "Energy");
    mxArray* f = ReadEntryInput(in, 3);
    if (scale.size() < mxGetN(f)) mlfError("Index exceeds matrix dimensions.");
    TVec dScale;
    double dEff = 0;
    Dydt(scale, eff, energy, Vec(f), mxGetM(f), mxGetN(f), dScale, dEff);
    Set(out[0], NewRow(dScale));
    Set(out[1], NumA(dEff));
    Set(out[2], NumA(energy));
})

void ThreeCurves(mxArray* const* in, int from, TVec& a, TVec& b, TVec& c) {
    // Reads three neighbouring inputs and insists on equal lengths, because the routines get three
    // bare pointers and one count. The value of from is the position of the first curve: 0 for
    // CalculateMinMax, 1 for CheckCompleteReaction, 2 for CheckSignificance.
    a = Vec(ReadEntryInput(in, from));
    b = Vec(ReadEntryInput(in, from + 1));
    c = Vec(ReadEntryInput(in, from + 2));
    if (b.size() != a.size() || c.size() != a.size()) mlfError("Index exceeds matrix dimensions.");
}

TN_LOCAL("CPFinder2", CalculateMinMax, 430, 3, 5, {
    TVec fy, f1y, f2y;
    ThreeCurves(in, 0, fy, f1y, f2y);
    const TMinMax r = CalculateMinMax(fy.data(), f1y.data(), f2y.data(), fy.size());
    Set(out[0], NumA(r.FMin));
    Set(out[1], NumA(r.FMax));
    Set(out[2], NumA(r.F1Max));
    Set(out[3], NumA(r.F2Min));
    Set(out[4], NumA(r.F2Max));
})
TN_LOCAL("CPFinder2", TrimInitialGarbage, 470, 1, 2, {
    const TVec d = Vec(ReadEntryInput(in, 0));
    double index = 0;
    const TVec t = TrimInitialGarbage(d.data(), d.size(), index);
    Set(out[0], Like(t, in[0]));
    Set(out[1], NumA(index));
})
TN_LOCAL("CPFinder2", CheckCompleteReaction, 490, 5, 2, {
    double status = Scalar(ReadEntryInput(in, 0), "ReactionStatus");
    TVec fy, f1y, f2y;
    ThreeCurves(in, 1, fy, f1y, f2y);
    const bool relaxed = mlfTobool(ReadEntryInput(in, 4));
    const double f2Max = CheckCompleteReaction(status, fy.data(), f1y.data(), f2y.data(), fy.size(), relaxed);
    Set(out[0], NumA(status));
    if (!std::isnan(f2Max)) Set(out[1], NumA(f2Max));
})
TN_LOCAL("CPFinder2", FitF2Pulse, 520, 3, 3, {
    const TVec fx = Vec(ReadEntryInput(in, 0)), f2y = Vec(ReadEntryInput(in, 1));
    if (f2y.size() < fx.size()) mlfError("Index exceeds matrix dimensions.");
    const TPulse r = FitF2Pulse(fx.data(), f2y.data(), fx.size(), Scalar(ReadEntryInput(in, 2), "F2Max"));
    Set(out[0], NumA(r.Result));
    Set(out[1], NumA(r.Status));
    Set(out[2], NumA(r.CP));
})
TN_LOCAL("CPFinder2", CheckSignificance, 560, 8, 1, {
    const TVec fx = Vec(ReadEntryInput(in, 0)), fraw = Vec(ReadEntryInput(in, 1));
    TVec fy, f1y, f2y;
    ThreeCurves(in, 2, fy, f1y, f2y);
    if (fx.size() != fy.size() || fraw.size() != fy.size()) mlfError("Index exceeds matrix dimensions.");
    Set(out[0], NumA(CheckSignificance(fx.data(), fraw.data(), fy.data(), f1y.data(), f2y.data(), fx.size(),
                                       Scalar(ReadEntryInput(in, 5), "BGStart"),
                                       Scalar(ReadEntryInput(in, 6), "BGStop"),
                                       Scalar(ReadEntryInput(in, 7), "AllSampleBGSD"))));
})
TN_LOCAL("CPFinder2", CheckAgainstMaximum, 610, 3, 1, {
    mxArray* f = ReadEntryInput(in, 1);
    TVec cp = Vec(ReadEntryInput(in, 2));
    if (cp.size() < mxGetN(f)) mlfError("Index exceeds matrix dimensions.");
    CheckAgainstMaximum(Vec(ReadEntryInput(in, 0)), Vec(f), mxGetM(f), mxGetN(f), cp);
    Set(out[0], Like(cp, in[2]));
})

#undef TN_LOCAL

} // namespace

// The counts here have to agree with those given to TN_LOCAL, except for the variable tails:
// Amoeba and AmoTry have -1 there but -5 and -8 here, which is minus the number of named inputs, 4
// and 7, less one. The null row marks the end.
const mlfFunctionTableEntry SplineCalc2Locals[] = {
    {"ErrorFunction", LxErrorFunction, 4, 1, nullptr},
    {"D2Max", LxD2Max, 1, 1, nullptr},
    {"C2Fit", LxC2Fit, 2, 1, nullptr},
    {"FourierSmoothingThreshhold", LxFourierSmoothingThreshhold, 2, 1, nullptr},
    {"FourierSmoothingNodes", LxFourierSmoothingNodes, 2, 1, nullptr},
    {"ExpandArray", LxExpandArray, 1, 1, nullptr},
    {"ContractArray", LxContractArray, 2, 1, nullptr},
    {"DiffusionFilter", LxDiffusionFilter, 3, 1, nullptr},
    {"SampledSecondDerivative", LxSampledSecondDerivative, 1, 1, nullptr},
    {"Amoeba", LxAmoeba, -5, 3, nullptr},
    {"AmoTry", LxAmoTry, -8, 5, nullptr},
    {"GetSums", LxGetSums, 3, 1, nullptr},
    {"Xchg", LxXchg, 2, 2, nullptr},
    {nullptr, nullptr, 0, 0, nullptr},
};

// None of these routines has a variable tail, so the counts equal the declared ones that
// LocalEntry checks, such as 8 inputs and 1 output for CheckSignificance.
const mlfFunctionTableEntry CPFinder2Locals[] = {
    {"Cache_Prepare", LxCache_Prepare, 2, 8, nullptr},
    {"PseudoSavitzkyGolay", LxPseudoSavitzkyGolay, 4, 3, nullptr},
    {"SampledSNRatio", LxSampledSNRatio, 1, 1, nullptr},
    {"DiffusionFilter2", LxDiffusionFilter2, 3, 1, nullptr},
    {"ScaleSample", LxScaleSample, 1, 2, nullptr},
    {"dydt", Lxdydt, 4, 3, nullptr},
    {"CalculateMinMax", LxCalculateMinMax, 3, 5, nullptr},
    {"TrimInitialGarbage", LxTrimInitialGarbage, 1, 2, nullptr},
    {"CheckCompleteReaction", LxCheckCompleteReaction, 5, 2, nullptr},
    {"FitF2Pulse", LxFitF2Pulse, 3, 3, nullptr},
    {"CheckSignificance", LxCheckSignificance, 8, 1, nullptr},
    {"CheckAgainstMaximum", LxCheckAgainstMaximum, 3, 1, nullptr},
    {nullptr, nullptr, 0, 0, nullptr},
};

// Finds a local routine of either module by its exact, case-sensitive name. The result points at a
// constant that lives as long as the program, so callers copy it to change it and never free it.
// An unknown name gives null.
const TLocal* LocalOf(const char* name) {
    // The entries have internal linkage, so this list is how code outside reaches them. A new
    // local routine has to be added here as well as to its function table, or a lookup by name
    // will miss it.
    static const TLocal* const all[] = {
        &LocalErrorFunction,
        &LocalD2Max,
        &LocalC2Fit,
        &LocalFourierSmoothingThreshhold,
        &LocalFourierSmoothingNodes,
        &LocalExpandArray,
        &LocalContractArray,
        &LocalDiffusionFilter,
        &LocalSampledSecondDerivative,
        &LocalAmoeba,
        &LocalAmoTry,
        &LocalGetSums,
        &LocalXchg,
        &LocalCache_Prepare,
        &LocalPseudoSavitzkyGolay,
        &LocalSampledSNRatio,
        &LocalDiffusionFilter2,
        &LocalScaleSample,
        &Localdydt,
        &LocalCalculateMinMax,
        &LocalTrimInitialGarbage,
        &LocalCheckCompleteReaction,
        &LocalFitF2Pulse,
        &LocalCheckSignificance,
        &LocalCheckAgainstMaximum,
    };
    for (const TLocal* l : all)
        if (std::strcmp(l->Name, name) == 0) return l;
    return nullptr;
}

} // namespace ScanCore::Detection

using namespace ScanCore::Detection;

TN_CALIB_EXPORT mxArray* mlfCPFinder2(mxArray** ErrMsg, mxArray* Cycle, mxArray* Fluor) {
    // ErrMsg is the second output; the first, CP, comes back as the return value and has no slot.
    mxArray** outs[1] = {ErrMsg};
    mxArray* ins[2] = {Cycle, Fluor};
    return ArrayEntry(CPFinderR, outs, ins);
}

TN_CALIB_EXPORT void mlxCPFinder2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(CPFinderR, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfSplineCalc2(mxArray* WhichCall, mxArray* XData, mxArray* YData, mxArray* SpecialTreatment,
                                        mxArray* NewX1) {
    // SplineCalc2 has one output, which is returned, so there is no address to pass and the null
    // is only a placeholder.
    mxArray** none[1] = {nullptr};
    // The order must match the positions 0 to 4 that SplineCalcBody reads.
    mxArray* ins[5] = {WhichCall, XData, YData, SpecialTreatment, NewX1};
    return ArrayEntry(SplineCalcR, none, ins);
}

TN_CALIB_EXPORT void mlxSplineCalc2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(SplineCalcR, nlhs, plhs, nrhs, prhs);
}
