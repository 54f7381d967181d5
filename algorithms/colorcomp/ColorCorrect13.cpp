// ColorCorrect13: turns crosstalk coefficients and channel gains into a colour-compensation data set.
//
// Method. Coeffs is D x D: entry (c, d) is the share of dye d's light read in channel c. Gains is 1 x D: the
// gain of each channel. Dye d then reads Gains(c) * Coeffs(c, d) in channel c, and water reads nothing. The data
// set holds that at two temperature nodes (0 and 100 degrees), so it stands for any temperature: U x (1 + D) x D
// fluorescence (node, blank then dyes, channel page) and U x 1 temperatures.

#include "algorithms/common/CalibFrame.h"
#include "platform/mx/mclVersion.h"

#include <cmath>
#include <string>

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace ColorCorrect13 {

using namespace CalibFrame;

constexpr const char* Library = "ColorCorrect13";
constexpr double NodeTemps[2] = {0.0, 100.0};

std::string Check(mxArray* coeffs, mxArray* gains) {
    if (!mxIsDouble(coeffs) || !mxIsDouble(gains)) return "ColorCorrect13: the coefficients and gains must be numeric.";
    if (mxGetNumberOfDimensions(coeffs) != 2 || mxGetM(coeffs) == 0 || mxGetM(coeffs) != mxGetN(coeffs))
        return "ColorCorrect13: the coefficients must form a square matrix.";
    if (mxGetNumberOfElements(gains) != mxGetM(coeffs)) return "ColorCorrect13: one gain per channel is needed.";
    const double* c = mxGetPr(coeffs);
    for (mwSize i = 0, n = mxGetNumberOfElements(coeffs); i < n; ++i)
        if (!std::isfinite(c[i]) || c[i] < 0) return "ColorCorrect13: a coefficient is negative or not a number.";
    const double* g = mxGetPr(gains);
    for (mwSize i = 0, n = mxGetNumberOfElements(gains); i < n; ++i)
        if (!std::isfinite(g[i]) || g[i] <= 0) return "ColorCorrect13: a gain is not a positive number.";
    return {};
}

void ConvertBody(int, mxArray** out, mxArray* const* in) {
    mxArray* coeffs = in[0];
    mxArray* gains = in[1];
    const std::string problem = Check(coeffs, gains);
    if (!problem.empty()) {
        Set(out[0], mclCreateEmptyArray());
        Set(out[1], mclCreateEmptyArray());
        Set(out[2], mxCreateString(problem.c_str()));
        return;
    }
    const mwSize D = mxGetM(coeffs), U = 2;
    const double* c = mxGetPr(coeffs);
    const double* g = mxGetPr(gains);
    const mwSize dims[3] = {U, 1 + D, D};
    TVar flor, temp;
    flor = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
    double* f = mxGetPr(flor);
    for (mwSize u = 0; u < U; ++u)
        for (mwSize ch = 0; ch < D; ++ch) {
            f[u + U * (0 + (1 + D) * ch)] = 0.0;
            for (mwSize d = 0; d < D; ++d) f[u + U * ((1 + d) + (1 + D) * ch)] = g[ch] * c[ch + D * d];
        }
    temp = mxCreateDoubleMatrix(U, 1, mxREAL);
    for (mwSize u = 0; u < U; ++u) mxGetPr(temp)[u] = NodeTemps[u];
    Move(out[0], flor);
    Move(out[1], temp);
    Set(out[2], mxCreateString(""));
}

const char* const ConvertOutputs[] = {"CCFluor", "CCTemp", "ErrText"};
const TRoutine Convert{Library, "ConvertCoefCCC", 1, 2, 3, ConvertOutputs, ConvertBody};

} // namespace ColorCorrect13

using namespace ColorCorrect13;

TN_FRAME_MLF(ConvertCoefCCC, Convert, (mxArray * *CCTemp, mxArray** ErrText, mxArray* Coeffs, mxArray* Gains),
             CCTemp, ErrText, Coeffs, Gains)

TN_FRAME_MLX(ConvertCoefCCC, Convert)

namespace ColorCorrect13 {
void Start() {}
void Stop() {}
// The whole library from one table: one routine and its module (no math-library module).
const TLibraryDecl Declaration{Library, {{&Convert, mlxConvertCoefCCC}}, {}, {}, {{Start, Stop}}};
} // namespace ColorCorrect13

TN_FRAME_START_STOP(ColorCorrect13, ColorCorrect13::Declaration)
