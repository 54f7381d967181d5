/*
 * Evaluates a sum of Gaussian peaks and fits one to measured points. SOGMarquardt gives
 * CreateSOGCurveFromAMS to the fitter as its model, so the same function that draws a curve also
 * supplies the trial curves of the fit. An exception during Fit turns into a false result, while
 * one from the setters before it reaches the caller.
 */
#include "foundation/util/numerics/tcSoG.h"

#include "foundation/util/errors/tcLog.h"
#include "foundation/util/numerics/FloatFaults.h"
#include "foundation/util/numerics/tcBestFit.h"
#include "platform/rtl/Owned.h"

#include <cmath>
#include <string>

namespace BaseRuntime::tcSoG {

void CreateSOGCurveFromAMS(std::span<const double> x, TtcDoubleArray& y, std::span<const double> ams) {
    Rtl::Assert(ams.size() % 3 == 0,
                "CreateSOGCurveFromAMS: Expecting parameter triplets encoded as area, mean, S.D.; found " +
                    std::to_string(ams.size()) + " parameters.",
                "tcSoG");
    using FloatFaults::Op;
    // Built apart from y, which is assigned at the end, so a division fault or overflow midway
    // leaves y as it was.
    TtcDoubleArray r;
    r.SetLength(static_cast<std::ptrdiff_t>(x.size()));
    for (std::size_t k = 0; k < x.size(); ++k) {
        double s = 0;
        for (std::size_t g = 0; g + 2 < ams.size(); g += 3) {
            const double area = ams[g], mean = ams[g + 1], sd = ams[g + 2];
            // Checked as a trapping unit would: a zero SD divides by zero, a tiny one overflows; the
            // exponential's underflow to 0 is harmless.
            const double z = FloatFaults::Div(x[k] - mean, sd);
            const double z2 = Op(z * z, z, z);
            // The peak's value at its mean: area 2 with SD 0.5 gives 2 * 0.39894 / 0.5, about
            // 1.596.
            const double height = FloatFaults::Div(area * tcMath::InvSqrt2Pi, sd);
            const double term = height * std::exp(-0.5 * z2);
            s = Op(s + term, s, term);
        }
        r.Data()[k] = s;
    }
    y = r;
}

bool SOGMarquardt(const TtcDoubleArray& x, const TtcDoubleArray& y, TtcDoubleArray& a, bool normalErrors,
                  std::int32_t maxIterations) {
    auto log = [](const std::string& line) { tcLog::Log()->LogMessage(line); };
    TMarquardt* fitter = Rtl::New<TMarquardt>();
    Rtl::TOwned<TMarquardt> guard(fitter);
    fitter->SetTolerance(1e-10);
    fitter->SetX(x);
    fitter->SetY(y);
    fitter->SetParameters(a);
    fitter->SetMaxIterations(maxIterations);
    fitter->SetModel(CreateSOGCurveFromAMS);
    log("Marquardt: " + std::to_string(x.Length()) + " data points. ");
    if (normalErrors)
        log("Marquardt: y-errors assumed normally distributed.");
    else
        log("Marquardt: y-errors assumed equally distributed.");
    // Must follow SetX: the empty list stands for an error of 1 at each point, and the point count
    // comes from the data.
    fitter->SetErrors(TtcDoubleArray());
    bool error = false;
    try {
        fitter->Fit();
    } catch (const std::exception&) {
        error = true;
    }
    a = fitter->Parameters().Copy();
    return !error && fitter->WithinIterationLimit();
}

} // namespace BaseRuntime::tcSoG
