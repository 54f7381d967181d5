// Melt curves: smoothing, resampling on a common temperature grid with the derivative, and the noise of a
// curve about its smoothed form.

#include "algorithms/native/MatlabInterface.h"
#include "algorithms/native/SmoothingSpline.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Answers two MATLAB commands on melt curves stored one per column. Resample fits a smoothing
// spline to a curve, evaluates it on the grid T with its slope, and then evaluates a second fit
// with parameter 0 on the same grid. MeltNoise scales a curve to about 0 to 1 and measures how far
// it lies from its own smoothed form. The overrides of TMeltRegridInterface share its fields:
// ReadInputs relies on arguments that passed CheckInputs, Allocate on the sizes ReadInputs stored,
// and Compute fills the vectors that WriteOutputs copies into new MATLAB arrays.
class CCMeltRegrid {
public:
    CCMeltRegrid() {}
    CCMeltRegrid& operator=(const CCMeltRegrid&) { return *this; }
};

extern "C" {
int nCMeltRegrid = 0;
int fnCMeltRegrid(void) { return 42; }
}

namespace {

class TMeltRegridInterface : public CMatlabInterface {
public:
    int IsKnownCommand() override { return IsCommand("Help") || IsCommand("Resample") || IsCommand("MeltNoise"); }

    void PrintUsage(int) override {
        static const char* const Resample =
            "\t [SmoothFlors,dF,ResampledFlors] = CMeltRegrid('Resample', temps, flors, SmoothingParam, T, dT)\n";
        static const char* const Noise =
            "\t MeltNoise = CMeltRegrid('MeltNoise', temps, flors, SmoothingParam, T, dT)";
        mexPrintf("\nUSAGE:\n");
        if (IsCommand("Resample")) mexPrintf("%s", Resample);
        else if (IsCommand("MeltNoise")) mexPrintf("%s", Noise);
        else mexPrintf("\t CMeltRegrid('Help')\n%s%s", Resample, Noise);
    }

    e_error CheckInputs(int nrhs, const mxArray* prhs[]) override {
        // The command has to be read first, because the IsCommand tests below and in the later
        // steps depend on it.
        if (nrhs < 1 || !ReadCommand(prhs[0])) return Fail(e_NoCommand, 0);
        // Help is refused together with unknown names, so past this line the command is Resample
        // or MeltNoise.
        if (!IsKnownCommand() || IsCommand("Help")) return Fail(e_UnknownCommand, 0);
        if (nrhs < 6) return Fail(e_TooFewInputs, 0);
        if (nrhs > 6) return Fail(e_TooManyInputs, 0);
        for (int i = 1; i < 6; ++i)
            if (!mxIsDouble(prhs[i])) return Fail(e_IllegalValue, i);
        if (mxGetM(prhs[1]) != mxGetM(prhs[2])) return Fail(e_SameRows, 1, 2);
        // Temperatures come either as one column shared by all curves or as one column per curve;
        // Compute tells the two apart by FTempCols.
        if (mxGetN(prhs[1]) != 1 && mxGetN(prhs[1]) != mxGetN(prhs[2])) return Fail(e_SameCols, 1, 2);
        if (!IsScalar(prhs[3])) return Fail(e_NotScalar, 3);
        if (mxGetN(prhs[4]) > 1) return Fail(e_WrongCols, 4, 1);
        if (!IsScalar(prhs[5])) return Fail(e_NotScalar, 5);
        // p = s / (1 - s) is infinite or negative from s = 1 on, and a negative s asks for a rough fit.
        const double s = mxGetScalar(prhs[3]);
        // Written as a negated range so that NaN, which fails every comparison, is refused as
        // well.
        if (!(s >= 0.0 && s < 1.0)) return Fail(e_IllegalValue, 3);
        // The derivative's central differences need a grid of 3 points.
        if (IsCommand("Resample") && mxGetM(prhs[4]) < 3) return Fail(e_WrongRows, 4, 3);
        return e_NoError;
    }

    // The count must match exactly, so a call that assigns no output is refused too.
    e_error CheckOutputs(int nlhs, mxArray*[]) override {
        const int want = IsCommand("Resample") ? 3 : 1;
        if (nlhs < want) return Fail(e_TooFewOutputs, 0);
        if (nlhs > want) return Fail(e_TooManyOutputs, 0);
        return e_NoError;
    }

    // Keeps pointers into MATLAB's own arrays instead of copies, so they are valid just for the
    // duration of the call.
    void ReadInputs(int, const mxArray* prhs[]) override {
        FP = static_cast<long>(mxGetM(prhs[2]));
        FC = static_cast<long>(mxGetN(prhs[2]));
        FTempCols = static_cast<long>(mxGetN(prhs[1]));
        FG = static_cast<long>(mxGetM(prhs[4]) * mxGetN(prhs[4]));
        FTemps = mxGetPr(prhs[1]);
        FFlors = mxGetPr(prhs[2]);
        FS = mxGetScalar(prhs[3]);
        FT = mxGetPr(prhs[4]);
        FdT = mxGetScalar(prhs[5]);
    }

    // The grid results hold FG values per curve, one curve after the other, which is MATLAB's
    // column order. The zeros matter for FNoise, where Compute leaves a curve without points
    // untouched.
    void Allocate() override {
        const auto gc = static_cast<std::size_t>(FG * FC);
        FSmooth.assign(gc, 0.0);
        FdF.assign(gc, 0.0);
        FResampled.assign(gc, 0.0);
        FNoise.assign(static_cast<std::size_t>(FC), 0.0);
    }

    void Compute() override {
        NativeMath::TSmoothingSpline spline;
        // Maps s in [0, 1) to a spline parameter from 0 upwards: s = 0 gives 0, s = 0.5 gives 1
        // and s = 0.9 gives 9.
        const double p = FS / (1.0 - FS);
        const double eps = mxGetEps();
        std::vector<double> z(static_cast<std::size_t>(FP));
        for (long c = 0; c < FC; ++c) {
            const double* x = FTemps + (FTempCols == 1 ? 0 : c * FP);
            const double* y = FFlors + c * FP;
            if (IsCommand("Resample")) {
                double* sm = FSmooth.data() + c * FG;
                double* df = FdF.data() + c * FG;
                double* rs = FResampled.data() + c * FG;
                spline.Fit(x, y, static_cast<int>(FP), p);
                for (long i = 0; i < FG; ++i) sm[i] = spline.Value(FT[i]);
                // The slope comes from the smoothed values, with dT taken as the spacing of T.
                // Neighbours 10 and 16 with dT = 0.5 give (16 - 10) / 1 = 6.
                for (long i = 1; i + 1 < FG; ++i) df[i] = (sm[i + 1] - sm[i - 1]) / (2.0 * FdT);
                // The end points have a neighbour on one side only, so they repeat the nearest
                // inner slope; this must follow the loop that computes it.
                df[0] = df[1];
                df[FG - 1] = df[FG - 2];
                // Reuses the same spline object, so the smoothed values above must already have
                // been taken.
                spline.Fit(x, y, static_cast<int>(FP), 0.0);
                for (long i = 0; i < FG; ++i) rs[i] = spline.Value(FT[i]);
            } else {
                if (FP == 0) continue;
                const double lo = *std::min_element(y, y + FP), hi = *std::max_element(y, y + FP);
                // Adding eps keeps the divisor above zero for a flat curve, whose scaled values
                // then all become 0.
                const double r = hi - lo + eps;
                // Scaling makes the noise independent of the signal's height: in a curve from 100
                // to 300, the value 200 becomes about 0.5.
                for (long j = 0; j < FP; ++j) z[static_cast<std::size_t>(j)] = (y[j] - lo) / r;
                spline.Fit(x, z.data(), static_cast<int>(FP), p);
                double sum = 0;
                for (long j = 0; j < FP; ++j) {
                    const double d = spline.Value(x[j]) - z[static_cast<std::size_t>(j)];
                    sum += d * d;
                }
                // This is the root of the summed squares, not a mean, so it grows with the number
                // of points. Deviations of 0.03 and 0.04 give 0.05.
                FNoise[static_cast<std::size_t>(c)] = std::sqrt(sum);
            }
        }
    }

    void WriteOutputs(int, mxArray* plhs[]) override {
        // The vector must hold exactly rows x cols values, since all of it is copied into the new
        // matrix.
        auto out = [&](const std::vector<double>& v, long rows, long cols) {
            mxArray* a = mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(cols), mxREAL);
            if (!v.empty()) std::copy(v.begin(), v.end(), mxGetPr(a));
            return a;
        };
        if (IsCommand("Resample")) {
            plhs[0] = out(FSmooth, FG, FC);
            plhs[1] = out(FdF, FG, FC);
            plhs[2] = out(FResampled, FG, FC);
        } else {
            plhs[0] = out(FNoise, FC, 1);
        }
    }

    void Release() override {
        FSmooth.clear();
        FdF.clear();
        FResampled.clear();
        FNoise.clear();
    }

private:
    long FP = 0, FC = 0, FTempCols = 1, FG = 0;
    const double* FTemps = nullptr;
    const double* FFlors = nullptr;
    const double* FT = nullptr;
    double FS = 0, FdT = 1;
    std::vector<double> FSmooth, FdF, FResampled, FNoise;
};

} // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    TMeltRegridInterface call;
    call.Call(nlhs, plhs, nrhs, prhs);
}
