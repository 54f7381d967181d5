/*
 * Decides which samples of a quantification analysis are shown and in which colour, through two
 * controllers. The first builds its filters from the call, the standards and, if enabled, the
 * controls; it remembers the index of each filter, and the tests and colours refer to those
 * indexes. The second has one filter per sample type and uses the type's numeric value as the
 * filter index. Both rebuild their filters when the analysis changes, which checks all of them
 * again.
 */
#include "analysis/quantification/quant/impQuantFilterControllers.h"

#include "platform/rtl/Exceptions.h"

using namespace AnalysisModel;
using namespace BaseModel;
using Rtl::Intf;

namespace QuantModel {

// ---- TBaseQuantFilterController

Intf<IQuantAnalysisSample> TBaseQuantFilterController::QuantSample(std::int32_t index) {
    // Each step may yield null, and a null is passed down the chain, so a missing analysis or list
    // ends in a null result. The index counts entries of the sample list and is not a position;
    // QuantSampleAtPosition serves the latter.
    Intf<IDataAwareAnalysis> analysis = GetAnalysis();
    Intf<ISampleAnalysis> samples = analysis ? Rtl::Supports<ISampleAnalysis>(analysis) : nullptr;
    Intf<IAnalysisSampleList> list = samples ? samples->GetSampleList() : nullptr;
    Intf<IEMList> items = list ? Rtl::Supports<IEMList>(list) : nullptr;
    if (!items || index < 0 || index >= items->GetCount()) return nullptr;
    Intf<IAnalysisSample> sample = list->GetSample(index);
    return sample ? Rtl::Supports<IQuantAnalysisSample>(sample) : nullptr;
}

Intf<IQuantAnalysisSample> TBaseQuantFilterController::QuantSampleAtPosition(std::int32_t position) {
    Intf<IAnalysisSample> sample = AnalysisSampleAtPosition(position);
    return sample ? Rtl::Supports<IQuantAnalysisSample>(sample) : nullptr;
}

// ---- TQuantFilterController

std::int32_t TQuantFilterController::AddFilter(const std::string& caption, std::int32_t color) {
    // The caption list assigns the index, and the colour is stored under the same one, so captions
    // and colours stay parallel; FColors grows if the index lies beyond its end.
    const std::int32_t index = GetCaptions()->Add(caption);
    if (static_cast<std::size_t>(index) >= FColors.size()) FColors.resize(static_cast<std::size_t>(index) + 1, 0);
    FColors[static_cast<std::size_t>(index)] = color;
    return index;
}

void TQuantFilterController::CreateNonStandardFilters() {
    FPositiveIndex = AddFilter("Positive", 255);
    FNegativeIndex = AddFilter("Negative", 65280);
}

void TQuantFilterController::updateFilters() {
    // Counts the filters before they exist: with two non-standard filters this gives 3, or 5 with
    // controls. NonStandardFilterCount must agree with what CreateNonStandardFilters adds, because
    // AddFilter extends the colours but not the checked values.
    const std::int32_t n = (FShowControls ? 2 : 0) + NonStandardFilterCount() + 1;
    SetCheckedValues(std::vector<bool>(static_cast<std::size_t>(n), true));
    FColors.assign(static_cast<std::size_t>(n), 0);
    // The control filters may not be created below; -1 keeps indexes from an earlier setup from
    // pointing at a filter that is gone.
    FControlIndex = FNegativeControlIndex = -1;
    Rtl::TStrings* captions = GetCaptions();
    captions->BeginUpdate();
    try {
        captions->Clear();
        CreateNonStandardFilters();
        FStandardIndex = AddFilter("Standard", 128);
        if (FShowControls) {
            FControlIndex = AddFilter(FControlsCaption, 0x8000);
            FNegativeControlIndex = AddFilter("Negative Control", 0x800080);
        }
    } catch (...) {
        // Balances BeginUpdate before the exception goes on; otherwise the caption list would stay
        // in its update state.
        captions->EndUpdate();
        throw;
    }
    captions->EndUpdate();
}

void TQuantFilterController::EnableControls(const std::string& caption) {
    // The flag and caption are set first because updateFilters reads both.
    FShowControls = true;
    FControlsCaption = caption;
    updateFilters();
}

void TQuantFilterController::DisableControls() {
    FShowControls = false;
    FControlsCaption.clear();
    updateFilters();
}

void TQuantFilterController::AnalysisChanged() {
    TBaseQuantFilterController::AnalysisChanged();
    updateFilters();
}

// Covers the samples sorted by their call alone. A call that is neither negative nor positive,
// such as pdcUncertain, belongs to no filter here.
bool TQuantFilterController::ShowUnknown(std::int32_t index, TPCRDetectorCall call) {
    if (call == pdcNegative) return index == FNegativeIndex;
    if (call == pdcPositive) return index == FPositiveIndex;
    return false;
}

bool TQuantFilterController::DoFilterIncludesSample(std::int32_t index, IQuantAnalysisSample* sample) {
    const TQuantSampleType type = sample->GetSampleType();
    if (type == qsStandard) return index == FStandardIndex;
    // With the controls off, calibrators and negatives drop through to the call: a qsNegative
    // sample called pdcNegative then appears under "Negative" instead of "Negative Control".
    if (type == qsPosCalibrator && FShowControls) return index == FControlIndex;
    if (type == qsNegative && FShowControls) return index == FNegativeControlIndex;
    return ShowUnknown(index, sample->GetCall());
}

bool TQuantFilterController::FilterIncludesSamplePrim(std::int32_t index, std::int32_t position) {
    // The base class can rule a sample out; the type and call are tested only after it has agreed.
    if (!TBaseQuantFilterController::FilterIncludesSamplePrim(index, position)) return false;
    Intf<IQuantAnalysisSample> sample = QuantSampleAtPosition(position);
    return sample && DoFilterIncludesSample(index, sample.get());
}

bool TQuantFilterController::IsSampleSelected(IEMSample* sample) {
    const bool selected = TBaseQuantFilterController::IsSampleSelected(sample);
    Intf<IQuantAnalysisSample> own = sample ? QuantSampleAtPosition(sample->GetPosition()) : nullptr;
    if (!own) return selected;
    const std::vector<bool> checked = GetCheckedValues();
    if (own->GetIsStandard()) return At(checked, FStandardIndex);
    switch (own->GetCall()) {
    case pdcNegative: return At(checked, FNegativeIndex);
    case pdcPositive: return At(checked, FPositiveIndex);
    // A sample without a calculated call has no filter of its own, so it stays selected whatever
    // is checked.
    case pdcNotCalculated: return true;
    default: return selected;
    }
}

// Here the index is that of a sample in the list, not of a filter. Type comes before call, as in
// DoFilterIncludesSample, so a positive standard takes the colour of the standards.
std::int32_t TQuantFilterController::GetSampleColor(std::int32_t index) {
    const std::int32_t color = TBaseQuantFilterController::GetSampleColor(index);
    Intf<IQuantAnalysisSample> sample = QuantSample(index);
    if (!sample) return color;
    const TQuantSampleType type = sample->GetSampleType();
    if (type == qsStandard) return At(FColors, FStandardIndex);
    if (FShowControls && type == qsPosCalibrator) return At(FColors, FControlIndex);
    if (FShowControls && type == qsNegative) return At(FColors, FNegativeControlIndex);
    switch (sample->GetCall()) {
    case pdcNegative: return At(FColors, FNegativeIndex);
    case pdcPositive: return At(FColors, FPositiveIndex);
    case pdcNotCalculated: return clNotCalculatedQuant;
    default: return color;
    }
}

// ---- TQuantSampleTypeFilterController

void TQuantSampleTypeFilterController::updateFilters() {
    SetCheckedValues(std::vector<bool>(4, true));
    Rtl::TStrings* captions = GetCaptions();
    captions->BeginUpdate();
    captions->Clear();
    // The order is binding: FilterIncludesSample compares a filter's index with the numeric value
    // of TQuantSampleType, so each caption must stand at the value of its type.
    for (const char* caption : {"Unknown", "Calibrator", "Negative", "Standard"}) captions->Add(caption);
    captions->EndUpdate();
}

void TQuantSampleTypeFilterController::AnalysisChanged() {
    TBaseQuantFilterController::AnalysisChanged();
    updateFilters();
}

bool TQuantSampleTypeFilterController::FilterIncludesSample(std::int32_t index, std::int32_t position) {
    Intf<IQuantAnalysisSample> sample = QuantSampleAtPosition(position);
    return sample && static_cast<std::int32_t>(sample->GetSampleType()) == index;
}

std::int32_t TQuantSampleTypeFilterController::GetSampleColor(std::int32_t index) {
    Intf<IQuantAnalysisSample> sample = QuantSample(index);
    if (!sample) return TBaseQuantFilterController::GetSampleColor(index);
    const std::vector<std::int32_t> colors = GetColors();
    const auto type = static_cast<std::size_t>(sample->GetSampleType());
    // A type beyond the end of the colour list takes the base class's colour instead of reading
    // outside the vector.
    return type < colors.size() ? colors[type] : TBaseQuantFilterController::GetSampleColor(index);
}

bool TQuantSampleTypeFilterController::IsSampleSelected(IEMSample* sample) {
    const bool selected = TBaseQuantFilterController::IsSampleSelected(sample);
    Intf<IQuantAnalysisSample> own = sample ? QuantSampleAtPosition(sample->GetPosition()) : nullptr;
    // A refusal by the base class is final here, unlike in TQuantFilterController, where the
    // checked filters can replace its answer.
    if (!selected || !own) return selected;
    const std::vector<bool> checked = GetCheckedValues();
    const auto type = static_cast<std::size_t>(own->GetSampleType());
    // A type without a checkbox counts as not selected; the size test comes first so that the
    // vector is not read past its end.
    return type < checked.size() && checked[type];
}

namespace {
// Both classes are registered during static initialisation, before any code asks for them by
// class.
const Rtl::TClassRegistrar RegisterResultFilter(TQuantFilterController::StaticClass());
const Rtl::TClassRegistrar RegisterTypeFilter(TQuantSampleTypeFilterController::StaticClass());
} // namespace

} // namespace QuantModel
