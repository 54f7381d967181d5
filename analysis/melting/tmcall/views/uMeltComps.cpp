/*
 * Turns Tm-calling results into named cells for lists and reports. One source has a row per
 * sample, the other a single row with the analysis' channel ratio. Each adds its names in
 * DoGetAdditionalProperties and answers them by position in DoGetPropertyValue, so the order of
 * the names and the index tests must change together. Cells without a value are empty strings.
 */
#include "analysis/melting/tmcall/views/uMeltComps.h"

#include "model/uZDutils.h"

namespace TmCallViews {

using Rtl::Intf;
using Rtl::Variant;

// The position is the kind's block of six plus the peak number less one: TM starts at 0, Area at
// 6, Height at 12 and Width at 18. The list is built once, on first use.
const std::vector<std::string>& MeltPeakFieldNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const char* kind : {"TM", "Area", "Height", "Width"})
            for (int p = 1; p <= 6; ++p) n.push_back(kind + std::to_string(p));
        for (const char* more : {"MaxPeaks", "Status", "StatusStr", "StatusCodes"}) n.emplace_back(more);
        return n;
    }();
    return names;
}

namespace {
// Four kinds of six peaks come first; the status fields follow at 25 to 27.
constexpr int MaxPeaksIndex = 24;

// The sample behind a row object when it is an included Tm-calling sample.
Intf<TmCallModel::IMeltPeakAnalysisSample> IncludedSample(Rtl::IInterface* item) {
    Intf<TmCallModel::IMeltPeakAnalysisSample> sample =
        item ? Rtl::Supports<TmCallModel::IMeltPeakAnalysisSample>(item) : nullptr;
    return sample && sample->GetIsIncluded() ? sample : nullptr;
}
} // namespace

TMeltPeakObjectSource::TMeltPeakObjectSource(Rtl::TComponent* owner, TmCallModel::IEMMeltPeakAnalysis* analysis)
    : BaseViews::TEMListObjectSourceExt(owner), FAnalysis(analysis) {}

void TMeltPeakObjectSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    BaseViews::TEMListObjectSourceExt::DoGetAdditionalProperties(names);
    const std::vector<std::string>& own = MeltPeakFieldNames();
    names.insert(names.end(), own.begin(), own.end());
}

Variant TMeltPeakObjectSource::DoGetPropertyValue(BaseStore::IEMRoot* item, int index) {
    Variant value{std::string()};
    // Answered before the sample is looked at, so excluded rows show it too.
    if (index == MaxPeaksIndex) return FAnalysis ? Variant(FAnalysis->GetMaxPeaks()) : value;
    Intf<TmCallModel::IMeltPeakAnalysisSample> sample = IncludedSample(item);
    if (!sample) return value;
    switch (index) {
    case 25: return Variant(sample->GetStatus());
    case 26: {
        // This status belongs to the analysis' sample list, so included rows all show the same
        // text.
        Intf<AnalysisModel::ISampleAnalysis> samples = Rtl::Supports<AnalysisModel::ISampleAnalysis>(FAnalysis);
        Intf<AnalysisModel::IResultList> results =
            samples ? Rtl::Supports<AnalysisModel::IResultList>(samples->GetSampleList()) : nullptr;
        return results ? Variant(results->GetStatus()) : value;
    }
    case 27: return Variant(sample->GetStatusCodes());
    default: break;
    }
    if (index < 0 || index >= MaxPeaksIndex) return value;
    // Index 13 leaves peak 1, counted from 0, and falls in the height block: "Height2".
    const int peak = index % 6;
    if (peak >= sample->GetPeakCount()) return value;
    const std::vector<double> values = index < 6    ? sample->GetTms()
                                       : index < 12 ? sample->GetAmounts()
                                       : index < 18 ? sample->GetHeights()
                                                    : sample->GetWidths();
    // A value of exactly 0 is shown as an empty cell, and an array shorter than the peak count is
    // not read past its end.
    if (static_cast<std::size_t>(peak) >= values.size() || values[static_cast<std::size_t>(peak)] == 0) return value;
    // Widths share the temperature format with Tms; heights share the area format.
    const BaseModel::TZdFormatType format =
        index < 6 || index >= 18 ? BaseModel::zdfMeltTemp : BaseModel::zdfArea;
    return Variant(BaseModel::uZDutils::ztFormatFloat(values[static_cast<std::size_t>(peak)], format));
}

std::string TMeltPeakObjectSource::GetHintByPropertyName(int row, const std::string& propertyName) {
    // The row is checked here because GetWorkObject is called with it next.
    if (propertyName != "Status" || row < 0 || row >= GetRowCount()) return {};
    Intf<TmCallModel::IMeltPeakAnalysisSample> sample = IncludedSample(GetWorkObject(row).get());
    return sample ? sample->GetStatus() : std::string();
}

TTmCallingObjectSource::TTmCallingObjectSource(Rtl::TComponent* owner, TmCallModel::IEMMeltPeakAnalysis* analysis)
    : BaseViews::TEMRootObjectSourceExt(owner), FAnalysis(analysis) {}

void TTmCallingObjectSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    BaseViews::TEMRootObjectSourceExt::DoGetAdditionalProperties(names);
    names.emplace_back("ChannelRatio");
    names.emplace_back("ChannelRatioDesc");
}

Variant TTmCallingObjectSource::DoGetPropertyValue(int, int index) {
    Intf<BaseModel::IChannelRatio> ratio = FAnalysis ? FAnalysis->GetChannelRatio() : nullptr;
    if (!ratio) return Variant(std::string());
    // Passed as the plain interface, so a reader has to query it for IChannelRatio.
    if (index == 0) return Variant(Intf<Rtl::IInterface>(ratio));
    if (index == 1) return Variant(ratio->AsString());
    return Variant(std::string());
}

namespace {
const Rtl::TClassRegistrar RegisterMeltComps[] = {
    Rtl::TClassRegistrar(TMeltPeakObjectSource::StaticClass()),
    Rtl::TClassRegistrar(TTmCallingObjectSource::StaticClass()),
};
} // namespace

} // namespace TmCallViews
