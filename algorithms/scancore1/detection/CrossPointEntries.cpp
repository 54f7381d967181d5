// The crossing-point library's builds of the finder and the spline method (CPFinder, SplineCalc): the same
// routines as CPFinder2 and SplineCalc2 with their own names and count texts, the bare trap text of the finder
// and plus infinity from a blend without a second-derivative maximum. Their local routines are those of the
// routines they are built from.

#include "algorithms/scancore1/detection/DetectionRoutines.h"

#include <string>

namespace ScanCore::Detection {

namespace {

std::string MethodText(mxArray* a) {
    if (!a || mxIsEmpty(a)) return "";
    if (!mxIsChar(a)) mlfError("The method must be a character string.");
    char* s = mxArrayToString(a);
    std::string t = s ? s : "";
    mxFree(s);
    return t;
}

bool Names(const std::string& which, const char* method) {
    const std::string m(method);
    return which.size() <= m.size() && m.compare(0, which.size(), which) == 0;
}

const char* const FinderIn[] = {"Cycle", "Fluor"};
const char* const FinderOut[] = {"CP", "ErrMsg"};
void FinderBody(int, mxArray** out, mxArray* const* in);
const TRoutine Finder{LibraryName, "CPFinder", 1, 2, 2, FinderOut, FinderBody, FinderIn};

void FinderBody(int, mxArray** out, mxArray* const* in) {
    mxArray* cycle = Input(Finder, in, 0);
    mxArray* fluor = Input(Finder, in, 1);
    const TFinderResult r = CPFinder(Doubles(cycle), Doubles(fluor), mxGetM(fluor), mxGetN(fluor), mxGetM(cycle),
                                     mxGetN(cycle));
    Set(out[0], r.Empty ? mclCreateEmptyArray() : NewRow(r.CP));
    Set(out[1], mxCreateString(r.ErrMsg.c_str()));
}

const char* const SplineIn[] = {"WhichCall", "XData", "YData", "SpecialTreatment", "NewX1"};
const char* const SplineOut[] = {"CP"};
void SplineBody(int, mxArray** out, mxArray* const* in);
const TRoutine Spline{LibraryName, "SplineCalc", 10, 5, 1, SplineOut, SplineBody, SplineIn};

void SplineBody(int, mxArray** out, mxArray* const* in) {
    const std::string which = MethodText(Input(Spline, in, 0));
    const TVec x = Doubles(Input(Spline, in, 1)), y = Doubles(Input(Spline, in, 2));
    const bool calc1 = Names(which, "Calc1"), calc2 = Names(which, "Calc2");
    int special = 0;
    if (!calc2) {
        mxArray* st = Input(Spline, in, 3);
        special = mxIsEmpty(st) ? -1 : (mlfTobool(st) ? 1 : 0);
    }
    double newX1 = 0;
    const double* start = nullptr;
    if (!calc1) {
        newX1 = Scalar(Input(Spline, in, 4), "NewX1");
        start = &newX1;
    }
    Set(out[0], mlfScalar(SplineCalc(which, x, y, special, start)));
}

} // namespace

} // namespace ScanCore::Detection

using namespace ScanCore::Detection;

TN_CALIB_EXPORT mxArray* mlfCPFinder(mxArray** ErrMsg, mxArray* Cycle, mxArray* Fluor) {
    mxArray** outs[1] = {ErrMsg};
    mxArray* ins[2] = {Cycle, Fluor};
    return ArrayEntry(Finder, outs, ins);
}

TN_CALIB_EXPORT void mlxCPFinder(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Finder, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfSplineCalc(mxArray* WhichCall, mxArray* XData, mxArray* YData, mxArray* SpecialTreatment,
                                       mxArray* NewX1) {
    mxArray** none[1] = {nullptr};
    mxArray* ins[5] = {WhichCall, XData, YData, SpecialTreatment, NewX1};
    return ArrayEntry(Spline, none, ins);
}

TN_CALIB_EXPORT void mlxSplineCalc(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Spline, nlhs, plhs, nrhs, prhs);
}
