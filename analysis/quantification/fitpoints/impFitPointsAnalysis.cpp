/*
 * Keeps the settings and background statistics of a fit-points analysis, where cycle range,
 * background range, noise band and threshold depend on each other. A change to a range, the subset
 * or the program leads to CalculateStdDev, which gives the samples their baseline adjustments and
 * ends in UpdateNoiseband; a moved band in turn renews an automatic threshold by a trial
 * calculation. The plain setters of band, multiplier and threshold also switch the matching
 * method, while the Prim ones leave it alone, which keeps the chain from running back into itself.
 * Loading and applying a template hold the statistics back until the end.
 */
#include "analysis/quantification/fitpoints/impFitPointsAnalysis.h"

#include "analysis/quantification/quant/intStdCurve.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/core/DebugOutput.h"
#include "model/intDUDuvModelSvc.h"
#include "model/tcStream.h"
#include "model/uModelClassIds.h"
#include "model/uZDutils.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Classes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace QuantModel;
using Rtl::Intf;

namespace FitPointsModel {

namespace {
// Start value for the search of a minimum: close to the largest double, so the first ordinary
// reading replaces it.
constexpr double NoLowest = 1.7e308;
// Setters treat smaller changes of band and threshold as none, which also stops recalculated
// values from announcing mere rounding differences. SameTolerance is the coarser one for comparing
// whole objects.
constexpr double SettingTolerance = 1e-4;
constexpr double SameTolerance = 0.001;
// Standard deviations between the background and the automatic noise band; UpdateNoiseband puts
// this value back whenever the method is nbAuto.
constexpr double AutoMultiplier = 12.0;
// Template streams carry the settings only (the base's template option).
constexpr std::uint32_t AnalysisTemplateOption = 16;
constexpr std::uint32_t SampleTemplateOption = 16;

// Absolute difference, not relative: 1.00005 against 1.0 counts as equal, 1.001 against 1.0 does
// not.
bool Differ(double a, double b) { return std::fabs(a - b) > SettingTolerance; }

// Holds the write side of the data guard for a scope and releases it on any way out, exceptions
// included. A null guard is accepted and locks nothing. Copying is ruled out because a copy would
// release the lock a second time.
struct TWriteLock {
    explicit TWriteLock(TRTL_MREWSync* sync) : Sync(sync) {
        if (Sync) Sync->StartWriting();
    }
    ~TWriteLock() {
        if (Sync) Sync->StopWriting();
    }
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;
    TRTL_MREWSync* Sync;
};

// Gets from an interface to the persistent object behind it, as Assign needs one. Gives null for a
// null interface, for one without a root and for an object that is not persistent, so callers have
// to check.
Rtl::TPersistent* PersistentOf(Rtl::IInterface* x) {
    Intf<IEMRoot> root = x ? Rtl::Supports<IEMRoot>(x) : nullptr;
    return root ? dynamic_cast<Rtl::TPersistent*>(root->GetObject()) : nullptr;
}

// For problems that must not interrupt the user. Without an installed system or an error handler
// the text goes to the debug output instead of being lost.
void ReportSilently(std::uint32_t errorNo, const std::string& text) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(errorNo, NelkoES_Info, text, 0);
            return;
        }
    Core::OutputDebugString("Error " + std::to_string(errorNo) + ": " + text);
}

// The pane answers the article with a box: off the main thread it is handed to it and the calculation waits.
void PublishOnMain(IPubArticle* article) {
    // Without a publisher the article is dropped and the caller goes on.
    Intf<IPublisher> publisher = NelkoInstalled() ? Nelko()->GetPublisher() : nullptr;
    if (!publisher) return;
    if (Core::isMainThread())
        publisher->Publish(article);
    else
        Core::send([&] { publisher->Publish(article); });
}

// The result is limited to 255 characters; snprintf cuts off the rest and still ends the text
// properly. The format must match the types passed, since nothing checks them here.
std::string Formatted(const char* format, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// The ends of the cycle range move each other at most twice (first, last, first again): a run shorter than the
// minimum range cannot satisfy both, and the two would otherwise go on moving each other without end.
constexpr int MaxRangeAdjustments = 2;
// Counts one nested adjustment for as long as it lives. The destructor takes the count back even
// when a setter throws, otherwise the ends of the range would stop following each other for good.
struct TRangeAdjustment {
    explicit TRangeAdjustment(int& depth) : Depth(depth) { ++Depth; }
    ~TRangeAdjustment() { --Depth; }
    TRangeAdjustment(const TRangeAdjustment&) = delete;
    TRangeAdjustment& operator=(const TRangeAdjustment&) = delete;
    int& Depth;
};

// The number tells the two callers apart: 7080 is for a request that is empty as given, 7081 for
// one that became empty when it was limited to the cycles there are.
[[noreturn]] void RaiseBackgroundOffset(std::int32_t errorNo) {
    throw EBaseAnalysis("BackgroundOffsetStart must be < BackgroundOffsetStop", errorNo, NelkoES_Warning);
}
} // namespace

// ---- TFitPointsSample

void TFitPointsSample::DoClear(bool notify, bool deep) {
    TQuantAnalysisSample::DoClear(notify, deep);
    FFitPoints = TtcFloatMatrix();
    FBaselineAdjust = 1e-6;
}

// Raises a change only for a different value. The property name is not "IsIncluded", the one
// TFitPointsAnalysis::DoModified recalculates on, so storing adjustments from DoCalculateStdDev
// does not set off another pass.
void TFitPointsSample::SetBaselineAdjustment(double value) {
    if (value == FBaselineAdjust) return;
    FBaselineAdjust = value;
    Modified(AsEMRoot(), "BaselineAdjust", mtUpdate);
}

// A source without fit points, such as another kind of sample, leaves the present points as they
// are.
void TFitPointsSample::Assign(Rtl::TPersistent* source) {
    TQuantAnalysisSample::Assign(source);
    if (Intf<IFitPointsData> data = source ? source->GetInterface<IFitPointsData>() : nullptr)
        FFitPoints = data->GetFitPoints();
}

bool TFitPointsSample::EquivalentTo(IIntfPersistent* other) {
    if (!TQuantAnalysisSample::EquivalentTo(other)) return false;
    Intf<IFitPointsSample> o = other ? Rtl::Supports<IFitPointsSample>(other) : nullptr;
    // A sample of another kind has no fit points to compare, so the base class's verdict stands.
    if (!o) return true;
    if (!uZDutils::IsAlmostEqual(o->GetBaselineAdjustment(), FBaselineAdjust, SameTolerance)) return false;
    const TtcFloatMatrix points = o->GetFitPoints();
    if (points.Length() != FFitPoints.Length()) return false;
    for (std::ptrdiff_t i = 0; i < points.Length(); ++i) {
        if (points[i].Length() < 2 || FFitPoints[i].Length() < 2) return points[i].Length() == FFitPoints[i].Length();
        for (std::ptrdiff_t c = 0; c < 2; ++c)
            if (!uZDutils::IsAlmostEqual(points[i][c], FFitPoints[i][c], SameTolerance)) return false;
    }
    return true;
}

void TFitPointsSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TQuantAnalysisSample::LoadFromStream(reader, owner, version);
    // A template carries no results, so points and adjustment keep the values they had before the
    // load.
    if (reader->OptionsAreSet(SampleTemplateOption)) return;
    tcStream::TDoubleMatrix points;
    tcStream::ReadMatrix("FitPoints", points, reader);
    FFitPoints.SetLength(static_cast<std::ptrdiff_t>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto& row = FFitPoints[static_cast<std::ptrdiff_t>(i)];
        // Each row gets its own length, so rows of different widths come back as they were saved.
        row.SetLength(static_cast<std::ptrdiff_t>(points[i].size()));
        for (std::size_t c = 0; c < points[i].size(); ++c)
            row[static_cast<std::ptrdiff_t>(c)] = points[i][c];
    }
    // The current value serves as the default when the stream has none.
    FBaselineAdjust = reader->ReadDouble("BaselineAdjust", FBaselineAdjust);
}

void TFitPointsSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TQuantAnalysisSample::SaveToStream(writer, owner);
    // Must test the same option as LoadFromStream, so that both sides agree on whether the points
    // are in the stream.
    if (writer->OptionsAreSet(SampleTemplateOption)) return;
    tcStream::TDoubleMatrix points;
    for (std::ptrdiff_t i = 0; i < FFitPoints.Length(); ++i)
        points.emplace_back(FFitPoints[i].begin(), FFitPoints[i].end());
    // The doubles themselves, not rounded to a power of ten: the points come back as they were found.
    tcStream::WriteMatrix("FitPoints", points, tcStream::RawExponent, writer);
    writer->WriteDouble(FBaselineAdjust, "BaselineAdjust");
}

// ---- TFitPointsAnalysis: set-up and derived values

void TFitPointsAnalysis::Constructed() {
    CreateInternalCurve();
    FDelayStdDevCalc = false;
    TBaseQuantAnalysis::Constructed();
}

void TFitPointsAnalysis::DoClear(bool notify, bool deep) {
    TBaseQuantAnalysis::DoClear(notify, deep);
    FNumFitPoints = 2;
    FNoisebandMethod = nbAuto;
    FThresholdMethod = tmAuto;
    FNoiseBand = 1.0;
    FThreshold = 1.0;
    FFirstCycle = 1;
    // -1 stands for "not known yet": CalcCycleCount replaces it with the real number of cycles
    // once there is data.
    FLastCycle = -1;
    FBackgroundOffsetStart = 1;
    FBackgroundOffsetStop = 5;
    FStdDevMultiplier = AutoMultiplier;
    FShowFitPoints = false;
    FStdDev = 0;
    FMaxFluor = 0;
    // No reading seen yet. DoCalculateStdDev sets the real minimum together with FMaxFluor and
    // FZeroAdjust.
    FMinFluor = NoLowest;
    FZeroAdjust = 0;
}

void TFitPointsAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    TBaseQuantAnalysis::Initialize(setupInfo);
    // Only after the base class has taken over the set-up information, because the statistics need
    // the subset, the program and the samples.
    CalculateStdDev();
}

std::string TFitPointsAnalysis::GetBackgroundRange() {
    return std::to_string(GetBackgroundStart()) + "-" + std::to_string(GetBackgroundStop());
}

// The least distance between first and last cycle. It is 11 unless the background range is wider:
// offsets 1 and 5 give max(11, 4) = 11, offsets 1 and 20 give 19.
std::int32_t TFitPointsAnalysis::GetMinimumCycleRange() {
    return std::max<std::int32_t>(11, FBackgroundOffsetStop - FBackgroundOffsetStart);
}

double TFitPointsAnalysis::GetLogNoiseband() { return std::log10(FNoiseBand); }
double TFitPointsAnalysis::GetLogThreshold() { return std::log10(FThreshold); }

Intf<IFitPointsSample> TFitPointsAnalysis::GetFitPointsSample(std::int32_t index) {
    return Rtl::As<IFitPointsSample>(GetSampleList()->GetSample(index));
}

// -1 without program information, which makes DoCalculateStdDev return before it asks for data.
std::int32_t TFitPointsAnalysis::SelectedProgram() {
    return GetProgramInfo() ? GetProgramInfo()->GetSelectedProgram() : -1;
}

// ---- Settings

void TFitPointsAnalysis::SetNumFitPoints(std::int32_t value) {
    if (value == FNumFitPoints) return;
    // Values outside 2 to 10 are moved to the nearer end instead of being refused: 1 becomes 2 and
    // 15 becomes 10.
    value = std::clamp<std::int32_t>(value, 2, 10);
    {
        // The inner scope ends the lock before the calculation is invalidated and the change
        // announced, so the handlers of these calls do not run under it.
        TWriteLock lock(GetDataGuard());
        FNumFitPoints = value;
    }
    InvalidateCalculation();
    Announce("NumFitPoints");
}

// Affects the display only, so the calculated results stay valid and nothing is invalidated.
void TFitPointsAnalysis::SetShowFitPoints(bool value) {
    if (value == FShowFitPoints) return;
    {
        TWriteLock lock(GetDataGuard());
        FShowFitPoints = value;
    }
    Announce("ShowFitPoints");
}

// A threshold set by hand switches the method to manual, or the next automatic search would
// overwrite it. A value within the tolerance of the current one changes neither value nor method.
void TFitPointsAnalysis::SetThreshold(double value) {
    if (!SetThresholdPrim(value)) return;
    SetThresholdMethod(tmManual);
    InvalidateCalculation();
}

// Stores the threshold without touching the method, so the automatic search can use it too. The
// result tells the caller whether anything changed. An infinite value is stored as 0.
bool TFitPointsAnalysis::SetThresholdPrim(double value) {
    if (std::isinf(value)) value = 0;
    if (!Differ(value, FThreshold)) return false;
    TWriteLock lock(GetDataGuard());
    FThreshold = value;
    Announce("Threshold");
    return true;
}

void TFitPointsAnalysis::SetThresholdMethod(TThresholdMethod value) {
    if (value == FThresholdMethod) return;
    {
        TWriteLock lock(GetDataGuard());
        FThresholdMethod = value;
    }
    InvalidateCalculation();
    // The method is already stored at this point. The search result goes through SetThresholdPrim,
    // because SetThreshold would switch straight back to manual.
    if (value == tmAuto) SetThresholdPrim(DefaultThreshold());
    Announce("ThresholdMethod");
}

void TFitPointsAnalysis::SetNoiseBand(double value) {
    if (!SetNoiseBandPrim(value)) return;
    // The method has to be nbFluor before UpdateNoiseband runs: only then is the multiplier worked
    // out from the new band. Under nbAuto or nbStdDev the call would replace the band just set.
    SetNoisebandMethod(nbFluor);
    UpdateNoiseband();
}

bool TFitPointsAnalysis::SetNoiseBandPrim(double value) {
    if (!Differ(value, FNoiseBand)) return false;
    {
        TWriteLock lock(GetDataGuard());
        FNoiseBand = value;
    }
    // The search starts from the noise band, so an automatic threshold is renewed after the new
    // band has been stored.
    if (FThresholdMethod == tmAuto) SetThresholdPrim(DefaultThreshold());
    InvalidateCalculation();
    Announce("Noiseband");
    return true;
}

void TFitPointsAnalysis::SetNoisebandMethod(TNoisebandMethod value) {
    if (value == FNoisebandMethod) return;
    {
        TWriteLock lock(GetDataGuard());
        FNoisebandMethod = value;
    }
    InvalidateCalculation();
    // Only the automatic method brings a value of its own. Switching to one of the others keeps
    // band and multiplier as they are until one of them is set.
    if (value == nbAuto) UpdateNoiseband();
    Announce("NoisebandMethod");
}

// The counterpart of SetNoiseBand: the multiplier is given and the band follows. The method is
// switched first, so that UpdateNoiseband takes the nbStdDev branch and does not put the automatic
// multiplier back.
void TFitPointsAnalysis::SetStdDevMultiplier(double value) {
    SetStdDevMultiplierPrim(value);
    SetNoisebandMethod(nbStdDev);
    UpdateNoiseband();
}

void TFitPointsAnalysis::SetStdDevMultiplierPrim(double value) {
    if (value == FStdDevMultiplier) return;
    {
        TWriteLock lock(GetDataGuard());
        FStdDevMultiplier = value;
    }
    InvalidateCalculation();
    Announce("StdDevMultiplier");
}

// Limits the first cycle so that the minimum range still fits behind it, then pushes the last
// cycle back if the two are too close. With 45 cycles and a range of 11, a request for 40 becomes
// 34; a last cycle of 40 is then too near (40 - 11 = 29) and moves to 45.
void TFitPointsAnalysis::SetFirstCycle(std::int32_t value) {
    const std::int32_t range = GetMinimumCycleRange();
    // The outer max wins: with few cycles, or none known yet, the first cycle is 1 and not
    // negative.
    value = std::max(std::min(value, FCycleCount - range), 1);
    if (value != FFirstCycle) {
        {
            TWriteLock lock(GetDataGuard());
            FFirstCycle = value;
        }
        InvalidateCalculation();
        Announce("FirstCycle");
    }
    if (FRangeAdjustments < MaxRangeAdjustments && FLastCycle - range < FFirstCycle) {
        TRangeAdjustment adjusting(FRangeAdjustments);
        SetLastCycle(FFirstCycle + range);
    }
    // Runs even when the value stayed the same. After a nested adjustment the inner setter has
    // already calculated once, and this call does it again for the final pair.
    CalculateStdDev();
}

void TFitPointsAnalysis::SetLastCycle(std::int32_t value) {
    // Without a cycle count there is no upper limit to hold the value to, so the request is
    // ignored.
    if (FCycleCount <= 0) return;
    const std::int32_t range = GetMinimumCycleRange();
    value = std::max(std::min(FCycleCount, value), range);
    if (value != FLastCycle) {
        {
            TWriteLock lock(GetDataGuard());
            FLastCycle = value;
        }
        InvalidateCalculation();
        Announce("LastCycle");
    }
    // The mirror image of the step in SetFirstCycle: a last cycle set too low pulls the first one
    // down. A last cycle of 20 with a range of 11 allows a first cycle of at most 9.
    if (FRangeAdjustments < MaxRangeAdjustments && FLastCycle < FFirstCycle + range) {
        TRangeAdjustment adjusting(FRangeAdjustments);
        SetFirstCycle(FLastCycle - range);
    }
    CalculateStdDev();
}

void TFitPointsAnalysis::SetBackgroundOffsetStart(std::int32_t value) {
    // Stays at 0 or above and at least one below the stop: with a stop of 5, a request for 7
    // becomes 4.
    value = std::max(std::min(value, FBackgroundOffsetStop - 1), 0);
    if (value == FBackgroundOffsetStart) return;
    FBackgroundOffsetStart = value;
    InvalidateCalculation();
    CalculateStdDev();
    Announce("BackgroundStart");
}

void TFitPointsAnalysis::SetBackgroundOffsetStop(std::int32_t value) {
    // The lower limit is applied last and so wins: the stop is always at least one above the
    // start, even if MaxBackgroundOffset is smaller.
    value = std::max(std::min(value, MaxBackgroundOffset()), FBackgroundOffsetStart + 1);
    if (value == FBackgroundOffsetStop) return;
    FBackgroundOffsetStop = value;
    InvalidateCalculation();
    CalculateStdDev();
    Announce("BackgroundStop");
}

// Sets both ends at once. The single setters limit each end by the current value of the other, so
// moving a range from 1-5 to 10-15 through them would depend on the order of the calls.
void TFitPointsAnalysis::SetBackgroundOffset(std::int32_t start, std::int32_t stop) {
    if (start >= stop) RaiseBackgroundOffset(7080);
    // The stop stays within the analysed cycles and the start at 0 or after, as with the single setters: with too
    // few cycles (or none known yet) nothing is left.
    const std::int32_t clampedStop = std::min(std::max(stop, start), MaxBackgroundOffset());
    // The start gives way to the limited stop. If MaxBackgroundOffset is 20, a request for 25 to
    // 50 becomes 19 to 20.
    const std::int32_t clampedStart = std::max(std::min(start, clampedStop - 1), 0);
    if (clampedStart >= clampedStop) RaiseBackgroundOffset(7081);
    if (start == FBackgroundOffsetStart && stop == FBackgroundOffsetStop) return;
    FBackgroundOffsetStart = clampedStart;
    FBackgroundOffsetStop = clampedStop;
    InvalidateCalculation();
    CalculateStdDev();
    // Announced only when both ends are stored and the statistics are renewed, so a listener does
    // not see half of the new range.
    Announce("BackgroundStart");
    Announce("BackgroundStop");
}

// Lifting the delay makes up for the calculation that was held back, provided that the background
// range is not empty.
void TFitPointsAnalysis::SetDelayStdDevCalc(bool value) {
    FDelayStdDevCalc = value;
    if (!value && GetBackgroundStart() < GetBackgroundStop()) CalculateStdDev();
}

// The gate the setters and reactions go through. While a template is applied or a stream is loaded
// the settings do not fit together yet, so a calculation would be wasted or based on mixed values.
void TFitPointsAnalysis::CalculateStdDev() {
    if (!FDelayStdDevCalc && !FLoading) DoCalculateStdDev();
}

// ---- Cycle count and background statistics

void TFitPointsAnalysis::CalcCycleCount() {
    FCycleCount = 0;
    bool counted = false;
    Intf<IAcquisitionProvider> provider = ExpData() ? GetAcquisitionProvider() : nullptr;
    Intf<ISampleSubset> subset = GetSubset();
    Intf<ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
    if (provider && samples) {
        TFloatCube fluor, cycles;
        TSampleNoArray sampleNos;
        provider->GetFluorCycles(SelectedProgram(), samples.get(), fluor, cycles, sampleNos);
        std::int32_t smallest = std::numeric_limits<std::int32_t>::max();
        for (const auto& sample : cycles) {
            // Samples with fewer than two acquisitions, or with no channel in the last one, do not
            // count; otherwise a single empty well would shrink the range for the whole plate.
            if (sample.size() < 2 || sample[sample.size() - 1].size() == 0) continue;
            // The cycle number of the last acquisition, read from its first channel and rounded,
            // plus one: 44.0 gives 45 cycles.
            smallest = std::min(smallest, static_cast<std::int32_t>(std::lround(sample[sample.size() - 1][0])) + 1);
            counted = true;
        }
        if (counted) FCycleCount = smallest;
    }
    // Sets a last cycle that is unknown (-1) or beyond the data. FCycleCount has to be stored
    // first, since SetLastCycle limits its value by it and ignores the call while it is 0.
    if (counted && (FLastCycle < 0 || FLastCycle > FCycleCount)) SetLastCycle(FCycleCount);
}

// Subtracts each sample's baseline, finds the lowest and highest reading over all samples and the
// spread of the background cycles over the included ones, then stores the adjustments and derives
// the noise band. If something it needs is missing it returns early and the earlier results stay.
void TFitPointsAnalysis::DoCalculateStdDev() {
    Intf<IAcquisitionProvider> provider = ExpData() ? GetAcquisitionProvider() : nullptr;
    Intf<ISampleSubset> subset = GetSubset();
    const std::int32_t program = SelectedProgram();
    if (!provider || !subset || program < 0) return;
    Intf<ISampleList> samples = subset->GetSampleList();
    Intf<IChannelRatio> ratio = GetChannelRatio();
    Intf<IAnalysisSampleList> list = GetSampleList();
    if (!samples || !ratio || !list) return;

    double maxF = 0, minF = NoLowest;
    TFloatCube fluor, cycles;
    TSampleNoArray sampleNos;
    provider->GetFluorCycles(program, samples.get(), fluor, cycles, sampleNos);
    // Without readings the previous statistics are kept instead of being replaced by zeros.
    if (fluor.empty() || fluor[0].empty()) return;

    const std::int32_t s = GetBackgroundStart(), e = GetBackgroundStop();
    // Both ends belong to the background: cycles 2 to 6 are five values per sample. An inverted
    // range gives a count below 1, which is why the reservation below limits it to 0 before the
    // cast to an unsigned type.
    const std::int32_t count = e - s + 1;
    std::vector<double> background;
    background.reserve(fluor.size() * static_cast<std::size_t>(std::max(count, 0)));
    std::vector<double> baseline(fluor.size(), 0.0);
    std::vector<std::int32_t> indexOf(fluor.size(), -1);
    for (std::size_t k = 0; k < fluor.size() && k < sampleNos.size(); ++k) {
        const std::int32_t at = list->IndexOfPosition(static_cast<std::int32_t>(sampleNos[k]));
        // Raised before anything is stored on a sample, since the adjustments are written only
        // after this loop. A mismatch therefore leaves the samples as they were.
        if (at < 0)
            throw Rtl::EAssertionFailed(
                "Sample position returned by AcquisitionProvider.GetFluorCycles is not in the sample lisr");
        indexOf[k] = at;
        const TFloatMatrix matrix = fluor[k];
        std::vector<double> values(matrix.size());
        for (std::size_t c = 0; c < matrix.size(); ++c)
            values[c] = ratio->CalcFloRatio(matrix, static_cast<std::int32_t>(c));
        // The baseline is computed from the channel ratios over the background cycles and taken
        // off all values of the sample, so that samples with different offsets can be compared.
        baseline[k] = uZDutils::ComputeBaselineAdjustment(values, s, e);
        for (double& v : values)
            v -= baseline[k];
        if (!values.empty()) {
            minF = std::min(minF, *std::min_element(values.begin(), values.end()));
            maxF = std::max(maxF, *std::max_element(values.begin(), values.end()));
        }
        // An excluded sample still gets its baseline and counts for the lowest and highest reading
        // above; only the spread of the background leaves it out.
        if (!list->GetSample(at)->GetIsIncluded()) continue;
        for (std::int32_t c = s; c <= e; ++c) {
            // Cycles count from 1 and the values from 0. A background range beyond the recorded
            // cycles is reported and skipped, so the deviation rests on the cycles there are.
            if (c < 1 || static_cast<std::size_t>(c) > values.size()) {
                ReportSilently(7219, std::string("tried to get the fluoresence for an acquisition index not in the "
                                                 "acquisition table") +
                                         ".DoCalculateStdDev " + std::string(ClassName()));
                continue;
            }
            background.push_back(values[static_cast<std::size_t>(c - 1)]);
        }
    }
    // Readings below zero are lifted so that the lowest becomes 0. With a lowest of -0.5 and a
    // highest of 35, FZeroAdjust is 0.5 and the highest becomes 35.5.
    if (minF >= 0) {
        FZeroAdjust = 0;
    } else {
        FZeroAdjust = -minF;
        minF = 0;
        maxF += FZeroAdjust;
    }
    // A small margin, two powers of ten below that of the highest reading: 35.5 gives 10^(1-2) =
    // 0.1. It is added to both limits and built into the adjustments, which puts the lowest
    // reading of the example at 0.1 instead of 0, where a logarithm exists. A highest reading of 0
    // has no logarithm, so its margin is 0.
    const double p = maxF != 0 ? std::pow(10.0, std::floor(std::log10(maxF)) - 2) : 0.0;
    // Each returned row is matched with its own analysis sample: the provider may return fewer rows than the
    // analysis has samples, and in its own order.
    for (std::size_t k = 0; k < indexOf.size(); ++k)
        if (indexOf[k] >= 0)
            Rtl::As<IFitPointsSample>(list->GetSample(indexOf[k]))->SetBaselineAdjustment(baseline[k] - FZeroAdjust - p);
    Announce("BaselineAdjust");
    // One value has no spread to speak of: its deviation is taken as 0.
    double deviation = 0;
    // The sample standard deviation, which divides by one less than the number of values: 1, 2 and
    // 3 have the mean 2, squares adding up to 2, and so a deviation of 1.
    if (background.size() > 1) {
        double mean = 0;
        for (double v : background)
            mean += v;
        mean /= static_cast<double>(background.size());
        double sum = 0;
        for (double v : background)
            sum += (v - mean) * (v - mean);
        deviation = std::sqrt(sum / static_cast<double>(background.size() - 1));
    }
    if (deviation != FStdDev) FStdDev = deviation;
    FMaxFluor = maxF + p;
    FMinFluor = minF + p;
    // Comes last, because the band is made from the deviation, the lowest reading and the zero
    // adjustment, which must all belong to the same pass. It may go on to renew the threshold.
    UpdateNoiseband();
}

// Keeps band and multiplier in step by band = multiplier * deviation + lowest + zero adjustment;
// the method decides which of the two is derived. With a deviation of 0.02, a lowest of 0.1 and an
// adjustment of 0.5, the automatic multiplier 12 gives 0.24 + 0.6 = 0.84, and a band of 0.84 set
// by hand gives 12 back. The Prim setters leave the method alone, so this does not call itself
// again.
void TFitPointsAnalysis::UpdateNoiseband() {
    switch (FNoisebandMethod) {
    case nbAuto:
        SetStdDevMultiplierPrim(AutoMultiplier);
        SetNoiseBandPrim(AutoMultiplier * FStdDev + FMinFluor + FZeroAdjust);
        break;
    case nbFluor:
        // Without a spread the multiplier has no meaning: it keeps its value rather than becoming infinite.
        if (FStdDev != 0) SetStdDevMultiplierPrim((FNoiseBand - FMinFluor - FZeroAdjust) / FStdDev);
        break;
    case nbStdDev:
        SetNoiseBandPrim(FStdDev * FStdDevMultiplier + FMinFluor + FZeroAdjust);
        break;
    }
}

// ---- Automatic threshold

bool TFitPointsAnalysis::ValidStandards(std::string& message) {
    message.clear();
    Intf<IStdCurve> own = GetStandardCurve();
    if (!own || own->GetCurveType() != ctInternal) return true;
    // The check uses a curve made for the purpose, so the analysis's own curve is not changed by
    // it. It gets the same method, since the method takes part in deciding whether the standards
    // are enough.
    Intf<IStdCurve> curve = Rtl::As<IStdCurve>(intDUDuvModelSvc::ExpModel()->CreateObject("StdCurve", nullptr, ""));
    curve->SetMethod(GetCurveMethod());
    if (Rtl::TPersistent* target = PersistentOf(curve.get())) target->Assign(PersistentOf(GetSampleList().get()));
    const bool valid = curve->GetIsValid();
    if (!valid) message = StdCurveStateToString(curve->GetState());
    return valid;
}

// Lets the calculator look for the best threshold and falls back to the noise band whenever there
// is no internal curve, the standards are not valid, no calculator is found or the search fails.
// It returns the value without storing it; the callers pass it to SetThresholdPrim.
double TFitPointsAnalysis::DefaultThreshold() {
    double result = FNoiseBand;
    Intf<IStdCurve> curve = GetStandardCurve();
    std::string message;
    if (!curve || curve->GetCurveType() != ctInternal || !ValidStandards(message)) return result;
    Intf<ICalculatorMgrAware> aware = ExpData() ? Rtl::Supports<ICalculatorMgrAware>(ExpData()) : nullptr;
    Intf<ICalculatorMgr> manager = aware ? aware->GetCalculatorMgr() : nullptr;
    Intf<ICalculator> calculator = manager ? manager->GetCalculator(GetCalculatorName()) : nullptr;
    if (!calculator) return result;
    // The search runs inside setters and while the analysis is set up (before its background is known): a
    // search that fails leaves the noise band, and its reason goes to the error log instead of undoing the change.
    try {
        Intf<ICalcInput> input = calculator->CreateInput();
        SetCalcInputs(input.get());
        // Must follow SetCalcInputs, which switches the automatic fit off for normal calculations.
        Rtl::As<IFitPointsInput>(input)->SetAutoFitThreshold(true);
        Intf<ICalcOutput> output = calculator->Calculate(input.get());
        Intf<IFitPointsOutput> fit = output ? Rtl::Supports<IFitPointsOutput>(output) : nullptr;
        // A threshold of 0 or less is not taken as a result; the noise band stays the answer.
        if (fit && fit->GetThreshold() > 0) result = fit->GetThreshold();
    } catch (const ENelkoException& e) {
        ReportSilently(static_cast<std::uint32_t>(e.ErrorNo()), e.what());
    }
    return result;
}

// After the efficiency is set the curve may have another type, so an automatic threshold is worked
// out again.
void TFitPointsAnalysis::DoSetEfficiency() {
    // Turning the curve into an efficiency curve clears it, its method with it: the curve keeps this analysis's.
    if (Intf<IStdCurve> curve = GetStandardCurve()) curve->SetMethod(GetCurveMethod());
    RefreshAutoThreshold();
}

// A threshold set by hand is left alone. The value is stored without changing the method.
void TFitPointsAnalysis::RefreshAutoThreshold() {
    if (FThresholdMethod == tmAuto) SetThresholdPrim(DefaultThreshold());
}

// Fills the input for a normal calculation and for the threshold search alike. An input without
// the fit-points interface gets the base class's values only.
void TFitPointsAnalysis::SetCalcInputs(ICalcInput* input) {
    TBaseQuantAnalysis::SetCalcInputs(input);
    Intf<IFitPointsInput> fit = input ? Rtl::Supports<IFitPointsInput>(input) : nullptr;
    if (!fit) return;
    fit->SetBackgroundOffsetStart(FBackgroundOffsetStart);
    fit->SetBackgroundOffsetStop(FBackgroundOffsetStop);
    fit->SetFirstCycle(FFirstCycle);
    fit->SetLastCycle(FLastCycle);
    fit->SetMinimizeError(true);
    fit->SetNoiseband(FNoiseBand);
    fit->SetNumFitPoints(FNumFitPoints);
    fit->SetStdCurve(GetStandardCurve().get());
    fit->SetThreshold(FThreshold);
    fit->SetCycleCount(FCycleCount);
    fit->SetAutoFitThreshold(false);
    Intf<IAnalysisSampleList> list = GetSampleList();
    for (std::int32_t i = 0; list && i < Rtl::As<IEMList>(list)->GetCount(); ++i) {
        Intf<IAnalysisSample> sample = list->GetSample(i);
        // Only included samples reach the calculator, so an excluded one affects neither the fit
        // nor the threshold.
        if (sample->GetIsIncluded()) fit->AddSample(Rtl::As<IFitPointsInputData>(sample).get());
    }
}

// ---- Calculation

void TFitPointsAnalysis::BeforeCalculate() {
    TBaseQuantAnalysis::BeforeCalculate();
    Intf<IAcquisitionProvider> provider = ExpData() ? GetAcquisitionProvider() : nullptr;
    Intf<ISampleSubset> subset = GetSubset();
    Intf<ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
    Intf<IChannelRatio> ratio = GetChannelRatio();
    Intf<IAnalysisSampleList> list = GetSampleList();
    if (!provider || !samples || !ratio || !list) return;
    TFloatCube fluor, cycles;
    TSampleNoArray sampleNos;
    provider->GetFluorCycles(SelectedProgram(), samples.get(), fluor, cycles, sampleNos);
    // Cycle numbers are looked up in the numerator's channel; a negative index falls back to the
    // first channel.
    const auto channel = static_cast<std::size_t>(std::max(ratio->GetNumeratorIndex(), 0));
    std::vector<std::int32_t> noted;
    for (std::size_t k = 0; k < fluor.size() && k < sampleNos.size() && k < cycles.size(); ++k) {
        const std::int32_t at = list->IndexOfPosition(static_cast<std::int32_t>(sampleNos[k]));
        Intf<IFitPointsSample> sample = at >= 0 ? Rtl::Supports<IFitPointsSample>(list->GetSample(at)) : nullptr;
        if (!sample) continue;
        const double adjustment = sample->GetBaselineAdjustment();
        const TFloatMatrix matrix = fluor[k];
        for (std::size_t c = 0; c < matrix.size() && c < cycles[k].size(); ++c) {
            if (channel >= cycles[k][c].size()) break;
            const auto cycle = static_cast<std::int32_t>(std::trunc(cycles[k][c][channel]));
            // Earlier cycles are skipped, while the first one past the background ends the row.
            // This relies on the cycle numbers rising along the row.
            if (cycle < GetBackgroundStart()) continue;
            if (cycle > GetBackgroundStop()) break;
            // The adjustment brings the raw ratio to the scale of the noise band: a ratio of 5.3
            // with an adjustment of 4.4 gives 0.9, which is above a band of 0.84. One such cycle
            // is enough, and the break keeps the sample from being noted twice.
            if (ratio->CalcFloRatio(matrix, static_cast<std::int32_t>(c)) - adjustment > FNoiseBand) {
                noted.push_back(static_cast<std::int32_t>(sampleNos[k]));
                break;
            }
        }
    }
    if (noted.empty()) return;
    // The provider returns the rows in its own order; sorting lists the samples by position in the
    // warning.
    std::sort(noted.begin(), noted.end());
    // The reference held here keeps the article alive until PublishOnMain returns, which also
    // waits when the publishing happens on the main thread.
    Intf<IPubArticle> article(static_cast<IPubArticle*>(Rtl::New<TBackFluorNoisebandWarningArticle>(this)));
    Intf<IEMList> warned = Rtl::As<IEMList>(Rtl::As<IBackFluorNoisebandWarningArticle>(article)->GetSampleList());
    for (std::int32_t number : noted)
        warned->Add(Rtl::As<IEMRoot>(list->GetSample(list->IndexOfPosition(number))).get(), false);
    PublishOnMain(article.get());
}

// ---- Reactions

void TFitPointsAnalysis::DoSampleIncludedChanged(IEMRoot* sample) {
    TBaseQuantAnalysis::DoSampleIncludedChanged(sample);
    Intf<IQuantAnalysisSample> quant = sample ? Rtl::Supports<IQuantAnalysisSample>(sample) : nullptr;
    // The automatic threshold is fitted to the standards, so only a standard going in or out
    // renews it here. The background statistics are handled by DoModified.
    if (quant && quant->GetIsStandard()) RefreshAutoThreshold();
}

void TFitPointsAnalysis::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TBaseQuantAnalysis::DoModified(target, propertyName, type);
    // Including or excluding a sample changes which background values count. Other changes are
    // left out, among them the "BaselineAdjust" updates that the calculation itself causes.
    if (type == mtUpdate && propertyName == "IsIncluded" && target && Rtl::Supports<IAnalysisSample>(target))
        CalculateStdDev();
}

void TFitPointsAnalysis::DoCCChanged() {
    TBaseQuantAnalysis::DoCCChanged();
    CalculateStdDev();
}

void TFitPointsAnalysis::DoNumeratorChanged() {
    TBaseQuantAnalysis::DoNumeratorChanged();
    CalculateStdDev();
}

void TFitPointsAnalysis::DoDenominatorChanged() {
    TBaseQuantAnalysis::DoDenominatorChanged();
    CalculateStdDev();
}

void TFitPointsAnalysis::DoSubsetChanged() {
    TBaseQuantAnalysis::DoSubsetChanged();
    CalculateStdDev();
}

void TFitPointsAnalysis::DoProgramChanged() {
    TBaseQuantAnalysis::DoProgramChanged();
    // The count comes first, because it may correct the last cycle, and the statistics should use
    // the range of the new program.
    CalcCycleCount();
    CalculateStdDev();
}

void TFitPointsAnalysis::BeforeApplyTemplate(IEMTemplate* aTemplate) {
    TBaseQuantAnalysis::BeforeApplyTemplate(aTemplate);
    // A template changes many settings in a row. The delay turns the calculation after each of
    // them into a single one, started by AfterApplyTemplate.
    SetDelayStdDevCalc(true);
}

void TFitPointsAnalysis::AfterApplyTemplate(IEMTemplate* aTemplate) {
    TBaseQuantAnalysis::AfterApplyTemplate(aTemplate);
    // After the base class has finished, so the calculation that this sets off sees all settings
    // of the template.
    SetDelayStdDevCalc(false);
}

// Adds its own check to the base class's answer and can only turn it to false. The caller may pass
// null for reasons if it needs no explanation.
bool TFitPointsAnalysis::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    bool result = TBaseQuantAnalysis::CanApplyTemplate(aTemplate, reasons);
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<IFitPointsAnalysis> other = object ? Rtl::Supports<IFitPointsAnalysis>(object) : nullptr;
    // The template's own offsets: an empty background range in it is what cannot be applied.
    if (other && other->GetBackgroundOffsetStart() >= other->GetBackgroundOffsetStop()) {
        if (reasons) reasons->Add("BackgroundOffsetStart is >= BackgroundOffsetStop");
        result = false;
    }
    return result;
}

// ---- Equivalence, streams, loading

bool TFitPointsAnalysis::EquivalentTo(IIntfPersistent* other) {
    if (!TBaseQuantAnalysis::EquivalentTo(other)) return false;
    Intf<IFitPointsAnalysis> o = other ? Rtl::Supports<IFitPointsAnalysis>(other) : nullptr;
    if (!o) return true;
    // Settings with a fixed set of values are compared exactly, calculated ones with a tolerance.
    // The background range is compared as its text, for instance "1-5".
    return o->GetBackgroundRange() == GetBackgroundRange() && o->GetThresholdMethod() == FThresholdMethod &&
           o->GetNoisebandMethod() == FNoisebandMethod && o->GetFirstCycle() == FFirstCycle &&
           o->GetLastCycle() == FLastCycle && o->GetShowFitPoints() == FShowFitPoints &&
           o->GetNumFitPoints() == FNumFitPoints && o->GetCycleCount() == FCycleCount &&
           uZDutils::IsAlmostEqual(o->GetThreshold(), FThreshold, SameTolerance) &&
           uZDutils::IsAlmostEqual(o->GetNoiseBand(), FNoiseBand, SameTolerance) &&
           uZDutils::IsAlmostEqual(o->GetStandardDeviation(), FStdDev, SameTolerance) &&
           uZDutils::IsAlmostEqual(o->GetStdDevMultiplier(), FStdDevMultiplier, SameTolerance);
}

// Reads in the order in which SaveToStream writes and stores straight into the fields. The setters
// would limit each value by others that are not loaded yet, and would start calculations.
void TFitPointsAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TBaseQuantAnalysis::LoadFromStream(reader, owner, version);
    auto readByte = [&](const char* name, std::uint8_t current) {
        std::uint8_t value = current;
        reader->Read(&value, 1, name, &current);
        return value;
    };
    FNumFitPoints = reader->ReadInteger("NumFitPoints", FNumFitPoints);
    // A byte beyond the last known method is taken as that last one, so the field cannot hold a
    // value outside the enumeration. The threshold method is treated the same way.
    FNoisebandMethod = static_cast<TNoisebandMethod>(std::min<std::uint8_t>(readByte("NoisebandMethod", FNoisebandMethod), nbStdDev));
    FThresholdMethod = static_cast<TThresholdMethod>(std::min<std::uint8_t>(readByte("ThresholdMethod", FThresholdMethod), tmManual));
    FNoiseBand = reader->ReadDouble("Noiseband", FNoiseBand);
    FThreshold = reader->ReadDouble("Threshold", FThreshold);
    FFirstCycle = reader->ReadInteger("FirstCycle", FFirstCycle);
    FLastCycle = reader->ReadInteger("LastCycle", FLastCycle);
    FBackgroundOffsetStart = reader->ReadInteger("BackgroundStart", FBackgroundOffsetStart);
    FBackgroundOffsetStop = reader->ReadInteger("BackgroundStop", FBackgroundOffsetStop);
    FStdDevMultiplier = reader->ReadDouble("StdDevMultiplier", FStdDevMultiplier);
    // A template stream ends here: the rest is display state and results of one particular set of
    // data.
    if (reader->OptionsAreSet(AnalysisTemplateOption)) return;
    FShowFitPoints = reader->ReadBoolean("ShowFitPoints", FShowFitPoints);
    FStdDev = reader->ReadDouble("StdDev", FStdDev);
    FMaxFluor = reader->ReadDouble("MaxFluor", FMaxFluor);
    FMinFluor = reader->ReadDouble("MinFluor", FMinFluor);
    FZeroAdjust = reader->ReadDouble("ZeroAdjust", FZeroAdjust);
}

void TFitPointsAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TBaseQuantAnalysis::SaveToStream(writer, owner);
    // Copied into single bytes because the stream is given an address and a length of 1, which
    // matches readByte on the way back.
    const std::uint8_t noiseband = FNoisebandMethod, threshold = FThresholdMethod;
    writer->WriteInteger(FNumFitPoints, "NumFitPoints");
    writer->Write(&noiseband, 1, "NoisebandMethod");
    writer->Write(&threshold, 1, "ThresholdMethod");
    writer->WriteDouble(FNoiseBand, "Noiseband");
    writer->WriteDouble(FThreshold, "Threshold");
    writer->WriteInteger(FFirstCycle, "FirstCycle");
    writer->WriteInteger(FLastCycle, "LastCycle");
    writer->WriteInteger(FBackgroundOffsetStart, "BackgroundStart");
    writer->WriteInteger(FBackgroundOffsetStop, "BackgroundStop");
    writer->WriteDouble(FStdDevMultiplier, "StdDevMultiplier");
    // The same cut as in LoadFromStream; a field moved across it on one side must be moved on the
    // other too.
    if (writer->OptionsAreSet(AnalysisTemplateOption)) return;
    writer->WriteBoolean(FShowFitPoints, "ShowFitPoints");
    writer->WriteDouble(FStdDev, "StdDev");
    writer->WriteDouble(FMaxFluor, "MaxFluor");
    writer->WriteDouble(FMinFluor, "MinFluor");
    writer->WriteDouble(FZeroAdjust, "ZeroAdjust");
}

void TFitPointsAnalysis::BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // Set before the base class starts, so that changes it causes during the load do not set off
    // the statistics.
    FLoading = true;
    TBaseQuantAnalysis::BeforeLoad(reader, owner, version);
}

void TFitPointsAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TBaseQuantAnalysis::AfterLoad(reader, owner, version);
    // Cleared before the cycle count is taken, because a corrected last cycle goes through
    // SetLastCycle, which should be able to renew the statistics.
    FLoading = false;
    if (ExpData()) CalcCycleCount();
    // Streams before version 2 may hold zeros or an empty background range; they are replaced by
    // usable values. The noise band goes first, since a threshold of 0 takes its value from it.
    if (version < 2) {
        if (FNoiseBand == 0) FNoiseBand = 1.0;
        if (FThreshold == 0) FThreshold = FNoiseBand;
        if (FBackgroundOffsetStart >= FBackgroundOffsetStop) FBackgroundOffsetStop = FBackgroundOffsetStart + 1;
    }
    // Stored statistics are kept only if they look complete: a deviation of at least 0.000001, a
    // highest reading not below the lowest, and a version after 2. Version 3 must also have a zero
    // adjustment other than 0. A version 4 stream with 0.02, 35.6 and 0.1 is kept, while one of
    // version 2 is calculated again.
    const bool keep = FStdDev >= 1e-6 && FMaxFluor >= FMinFluor && version > 2 && (version != 3 || FZeroAdjust != 0);
    Intf<IAnalysisSampleList> list = GetSampleList();
    if (!keep && list && Rtl::As<IEMList>(list)->GetCount() > 0) CalculateStdDev();
}

// ---- Diagnostic dump

void TFitPointsAnalysis::DataForTesting(Rtl::TStrings* settings, Rtl::TStrings* samples) {
    if (settings) {
        settings->Add("First Cycle  Last Cycle  BackgroundStart  BackgroundStop  CycleCount  Threshold  Noiseband  "
                      "StdDevMult  ThresholdAuto");
        settings->Add(Formatted("%d %d %d %d %d %.4g %.4g %.4g  %d", FFirstCycle, FLastCycle, GetBackgroundStart(),
                                GetBackgroundStop(), FCycleCount, FThreshold, FNoiseBand, FStdDevMultiplier,
                                FThresholdMethod == tmAuto ? 0 : 1));
    }
    if (!samples) return;
    Intf<IAcquisitionProvider> provider = ExpData() ? GetAcquisitionProvider() : nullptr;
    Intf<ISampleSubset> subset = GetSubset();
    Intf<ISampleList> positions = subset ? subset->GetSampleList() : nullptr;
    Intf<IChannelRatio> ratio = GetChannelRatio();
    Intf<IAnalysisSampleList> list = GetSampleList();
    TFloatCube fluor, cycles;
    TSampleNoArray sampleNos;
    if (provider && positions) provider->GetFluorCycles(SelectedProgram(), positions.get(), fluor, cycles, sampleNos);
    std::string heading = "SamplePos   ";
    // The cycle columns of the heading follow the first row, so a sample with another number of
    // cycles does not line up with them.
    const std::size_t cycleCount = fluor.empty() ? 0 : fluor[0].size();
    for (std::size_t c = 0; c < cycleCount; ++c)
        heading += Formatted(" Cycle%-5.2d", static_cast<int>(c + 1));
    for (std::int32_t p = 0; p < FNumFitPoints; ++p)
        heading += Formatted(" FP%-2d Cycle      Fluor    ", p + 1);
    samples->Add(heading + "    Cp  Std  Included             Conc");
    for (std::size_t k = 0; list && ratio && k < fluor.size() && k < sampleNos.size(); ++k) {
        const std::int32_t at = list->IndexOfPosition(static_cast<std::int32_t>(sampleNos[k]));
        Intf<IFitPointsSample> sample = at >= 0 ? Rtl::Supports<IFitPointsSample>(list->GetSample(at)) : nullptr;
        if (!sample) continue;
        std::string line = Formatted("%-12d", static_cast<int>(sampleNos[k]));
        const TFloatMatrix matrix = fluor[k];
        // These are the raw channel ratios; neither the baseline nor the adjustment has been taken
        // off.
        for (std::size_t c = 0; c < matrix.size(); ++c)
            line += " " + uZDutils::FormatFloat("0.0000", ratio->CalcFloRatio(matrix, static_cast<std::int32_t>(c)));
        const TtcFloatMatrix points = sample->GetFitPoints();
        for (std::ptrdiff_t p = 0; p < points.Length(); ++p)
            for (std::ptrdiff_t c = 0; c < points[p].Length(); ++c)
                line += " " + uZDutils::FormatFloat("0.0000", points[p][c]);
        line += " " + uZDutils::FormatFloat("0.00", sample->GetCp()) + (sample->GetIsStandard() ? "  1" : "  0") +
                (sample->GetIsIncluded() ? "  1 " : "  0 ") + Formatted("%16g", sample->GetCalculatedConcentration());
        samples->Add(line);
    }
}

// ---- TBackFluorNoisebandWarningArticle

TBackFluorNoisebandWarningArticle::TBackFluorNoisebandWarningArticle(IFitPointsAnalysis* analysis)
    : TPubArticle(Author, Name), FAnalysis(analysis) {
    // The list is created through the model by its class name, like the trial curve in
    // ValidStandards.
    FSampleList =
        Rtl::As<IAnalysisSampleList>(intDUDuvModelSvc::ExpModel()->CreateObject("TAnalysisSampleList", nullptr, ""));
    // The article points at the analysis's own samples; it does not own them.
    Rtl::As<IEMList>(FSampleList)->SetOwnsItems(false);
}

// ---- Registration while the package is loaded

namespace {
// These static objects register the classes when they are constructed, so no call from elsewhere
// in this code is needed.
const Rtl::TClassRegistrar RegisterSampleClass(TFitPointsSample::StaticClass());
const Rtl::TClassRegistrar RegisterAnalysisClass(TFitPointsAnalysis::StaticClass());
const Rtl::TClassRegistrar RegisterArticleClass(TBackFluorNoisebandWarningArticle::StaticClass());
const TModelClassIdsRegistrar FitPointsClassIds({
    {"FitPointsSample", "Fit Points Sample", "Other", &TFitPointsSample::StaticClass()},
});
// Makes a registrar that turns the values of an enumeration into names and back. A name's place in
// the array is its value, so the array has to follow the order of the enumeration. The functions
// refer to the array instead of copying it, so it must live as long as the registrar.
template <typename T, std::size_t N>
Rtl::TIntegerConstsRegistrar TextsOf(const char* const (&texts)[N]) {
    return Rtl::TIntegerConstsRegistrar(
        Rtl::TypeInfo<T>(),
        [&texts](std::string_view ident, std::int64_t& value) {
            // The match is exact, including case. For an unknown name the result is false and
            // value stays untouched.
            for (std::size_t i = 0; i < N; ++i)
                if (ident == texts[i]) {
                    value = static_cast<std::int64_t>(i);
                    return true;
                }
            return false;
        },
        [&texts](std::int64_t value, std::string& ident) {
            // The check for negative values comes before the cast to an unsigned type; both ends
            // have to be tested before the array is read.
            if (value < 0 || static_cast<std::size_t>(value) >= N) return false;
            ident = texts[value];
            return true;
        });
}
const Rtl::TIntegerConstsRegistrar ThresholdTexts = TextsOf<TThresholdMethod>(ThresholdMethodTexts);
const Rtl::TIntegerConstsRegistrar NoisebandTexts = TextsOf<TNoisebandMethod>(NoisebandMethodTexts);
} // namespace

} // namespace FitPointsModel
