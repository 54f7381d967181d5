/*
 * Collects ratios and computes their means and errors, either for one plain list or for several
 * targets combined. For combined results the ratios and one mean ratio per target go in first, in
 * either order, and meet in one info per target name. Calculate then derives the arithmetic mean,
 * the geometric mean and the pooled error, which the getters merely return. Adding another mean
 * ratio sets these three back to 0, so Calculate has to run again afterwards.
 */
#include "analysis/relquant/model/impRelQuantRatioInfo.h"

#include "model/uZDutils.h"
#include "platform/rtl/Exceptions.h"

#include <cmath>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace RelQuantModel {

namespace {
// How near 0 a stored mean ratio still counts as not set; a new target info starts at 0.
constexpr double MeanRatioTolerance = 0.001;
Intf<IDoubleList> NewDoubleList() { return Intf<IDoubleList>(static_cast<IDoubleList*>(Rtl::New<TDoubleList>())); }
} // namespace

// ---- TBaseConcRatioInfo

void TBaseConcRatioInfo::Clear() { Rtl::Assert(false, std::string(ClassName()) + " must override Clear", "impRelQuant"); }

double TBaseConcRatioInfo::GetError() {
    Rtl::Assert(false, std::string(ClassName()) + " must override GetError", "impRelQuant");
    return 0;
}

// ---- TConcRatioInfo

TConcRatioInfo::TConcRatioInfo() : FRatios(NewDoubleList()) {}

// Two passes, first the mean, then the squared deviations. Ratios 1, 2 and 3 give mean 2, squares
// 2 and an error of sqrt(2 / 2) = 1.
double TConcRatioInfo::GetError() {
    const std::int32_t n = FRatios->GetCount();
    // Keeps the divisor n - 1 above 0 and agrees with GetHasError.
    if (n < 2) return 0;
    double sum = 0;
    for (std::int32_t i = 0; i < n; ++i) sum += FRatios->GetItems(i);
    const double mean = sum / n;
    double squares = 0;
    for (std::int32_t i = 0; i < n; ++i) squares += (FRatios->GetItems(i) - mean) * (FRatios->GetItems(i) - mean);
    return std::sqrt(squares / (n - 1));
}

// ---- TTargetConcRatioInfo

TTargetConcRatioInfo::TTargetConcRatioInfo(std::string target) : FRatios(NewDoubleList()), FTarget(std::move(target)) {}

// ---- TMeanConcRatioInfo

Intf<ITargetConcRatioInfo> TMeanConcRatioInfo::GetTargetInfo(std::int32_t index) {
    if (index < 0 || index >= GetTargetCount())
        throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, static_cast<long long>(index)));
    return FTargetInfos[static_cast<std::size_t>(index)];
}

std::int32_t TMeanConcRatioInfo::IndexOfTarget(const std::string& target) {
    for (std::size_t i = 0; i < FTargetInfos.size(); ++i)
        if (Rtl::SameText(FTargetInfos[i]->GetTarget(), target)) return static_cast<std::int32_t>(i);
    return -1;
}

// Both adding methods come through here, so a target's info is made by whichever is called first
// and keeps the spelling used in that call.
Intf<ITargetConcRatioInfo> TMeanConcRatioInfo::FindOrCreateTargetInfo(const std::string& target) {
    const std::int32_t index = IndexOfTarget(target);
    if (index >= 0) return FTargetInfos[static_cast<std::size_t>(index)];
    Intf<ITargetConcRatioInfo> info(static_cast<ITargetConcRatioInfo*>(Rtl::New<TTargetConcRatioInfo>(target)));
    FTargetInfos.push_back(info);
    return info;
}

void TMeanConcRatioInfo::AddTargetRatio(const std::string& target, double ratio) {
    FindOrCreateTargetInfo(target)->GetRatios()->AddDouble(ratio);
}

void TMeanConcRatioInfo::AddTargetMeanRatio(const std::string& target, double meanRatio) {
    Intf<ITargetConcRatioInfo> info = FindOrCreateTargetInfo(target);
    // Tested before the value is set, so a second call for the same target throws and leaves the
    // first mean ratio in place.
    if (!uZDutils::IsAlmostEqual(info->GetMeanRatio(), 0, MeanRatioTolerance))
        throw EBaseAnalysis(NelkoFmt, "Target %s already has a mean ratio.", {target}, 7180, NelkoES_Warning);
    info->SetMeanRatio(meanRatio);
    // The old means and error don't take the new target into account.
    FMeanRatio = FGeoMeanRatio = FError = 0;
}

void TMeanConcRatioInfo::Calculate() {
    double sum = 0, logSum = 0;
    for (const Intf<ITargetConcRatioInfo>& info : FTargetInfos) {
        sum += info->GetMeanRatio();
        logSum += std::log10(info->GetMeanRatio());
    }
    const double k = static_cast<double>(FTargetInfos.size());
    FMeanRatio = k > 0 ? sum / k : 0;
    FGeoMeanRatio = k > 0 ? std::pow(10.0, logSum / k) : 0;

    double squares = 0;
    std::int32_t n = 0;
    for (const Intf<ITargetConcRatioInfo>& info : FTargetInfos) {
        const double mean = info->GetMeanRatio();
        Intf<IDoubleList> ratios = info->GetRatios();
        for (std::int32_t i = 0; i < ratios->GetCount(); ++i, ++n) {
            // Dividing by the target's own mean makes targets of different size comparable; the
            // factor FGeoMeanRatio below turns the pooled relative spread back into a ratio.
            const double d = (ratios->GetItems(i) - mean) / mean;
            squares += d * d;
        }
    }
    // Here n counts the ratios of all targets together, not the targets.
    FHasError = n >= 2;
    FError = FHasError ? FGeoMeanRatio * std::sqrt(squares / (n - 1)) : 0;
}

void TMeanConcRatioInfo::Clear() {
    for (const Intf<ITargetConcRatioInfo>& info : FTargetInfos) info->GetRatios()->Clear();
}

} // namespace RelQuantModel
