/*
 * Turns the samples of a group into averages and deviations of concentration and Cp, by mean or by
 * median. The list holds the chosen method and hands it to its statistics, both when it changes
 * and when an item is added. A statistic drops its figures when its method changes, and
 * DoCalculate fills them again from the samples that qualify. The figures and the method are
 * streamed together, so a loaded statistic can show its values without a new calculation.
 */
#include "analysis/quantification/quant/impQuantStatistics.h"

#include "analysis/quantification/quant/intQuantAnalysisSample.h"
#include "model/uModelClassIds.h"
#include "model/uZDutils.h"

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace QuantModel {

// ---- TQuantStatList

void TQuantStatList::SetStatMethod(TQuantStatMethod value) {
    // Setting the method the list already has returns here, so the items are not visited and keep
    // whatever method they hold.
    if (value == FStatMethod) return;
    FStatMethod = value;
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IQuantStatistic> stat = Rtl::Supports<IQuantStatistic>(GetItems(i))) stat->SetStatMethod(value);
}

// SetStatMethod reaches just the items present at the time of the change, so a later arrival gets
// the list's current method here. A null item, or one that is not a quantification statistic, goes
// to the base class alone.
std::int32_t TQuantStatList::Add(IEMRoot* item, bool notify) {
    const std::int32_t index = TAnlsStatList::Add(item, notify);
    if (Intf<IQuantStatistic> stat = item ? Rtl::Supports<IQuantStatistic>(item) : nullptr)
        stat->SetStatMethod(FStatMethod);
    return index;
}

// ---- TQuantStatistic

const Rtl::TPropertyTable& TQuantStatistic::PublishedProperties() {
    using S = TQuantStatistic;
    // Built once, on the first call. The entries have getters and no setters, so the figures
    // cannot be changed through the table.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<S>()
            .ReadOnly("BasePosition", [](S& s) { return s.GetBasePosition(); })
            .ReadOnly("ConcDeviation", [](S& s) { return s.GetConcDeviation(); })
            .ReadOnly("ConcAverage", [](S& s) { return s.GetConcAverage(); })
            .ReadOnly("CPAverage", [](S& s) { return s.GetCPAverage(); })
            .ReadOnly("CPDeviation", [](S& s) { return s.GetCPDeviation(); })
            .ReadOnly("SampleIDs", [](S& s) { return s.GetSampleIDs(); })
            .ReadOnly("SampleCount", [](S& s) { return s.GetSampleCount(); })
            .Build();
    return table;
}

void TQuantStatistic::SetStatMethod(TQuantStatMethod value) {
    if (value == FStatMethod) return;
    FStatMethod = value;
    // The stored averages belong to the old method and must not be read under the new one.
    ClearCalculations();
}

// For 10, 20 and 60 the mean is 30 and the median 20. The deviation comes from the same call in
// both cases, so the method changes the average alone.
void TQuantStatistic::SeriesFigures(const std::vector<double>& values, TQuantStatMethod method, Extended& average,
                                    Extended& deviation) {
    average = deviation = 0;
    if (values.empty()) return;
    double median = 0, sd = 0;
    uZDutils::MedianAndStdDev(values, median, sd);
    if (method == qsMedian) {
        average = median;
    } else {
        Extended sum = 0;
        for (double v : values) sum += v;
        average = sum / static_cast<Extended>(values.size());
    }
    deviation = values.size() == 1 ? 0 : sd;
}

void TQuantStatistic::DoCalculate() {
    TAnlsStatistic::DoCalculate();
    Intf<IAnalysisSampleList> samples = GetSamples();
    const std::int32_t n = GetSampleCount();
    std::vector<double> concentrations, cps;
    concentrations.reserve(static_cast<std::size_t>(n));
    cps.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        Intf<IAnalysisSample> sample = samples->GetSample(i);
        Intf<IQuantAnalysisSample> s = sample ? Rtl::Supports<IQuantAnalysisSample>(sample) : nullptr;
        // Both series take the same samples, so the averages of Cp and concentration describe the
        // same set.
        if (!s || (s->GetCall() != pdcUncertain && s->GetCall() != pdcPositive)) continue;
        // A relative concentration enters as 0 and still counts: beside a sample of 10 it gives a
        // mean of 5.
        concentrations.push_back(s->GetConcentrationState() == csRelative ? 0.0 : s->GetCalculatedConcentration());
        cps.push_back(s->GetCp());
    }
    SeriesFigures(concentrations, FStatMethod, FConcAverage, FConcDeviation);
    SeriesFigures(cps, FStatMethod, FCPAverage, FCPDeviation);
}

void TQuantStatistic::DoClearCalculations() {
    TAnlsStatistic::DoClearCalculations();
    FConcAverage = FConcDeviation = FCPAverage = FCPDeviation = 0;
}

void TQuantStatistic::DoClear(bool notify, bool deep) {
    TAnlsStatistic::DoClear(notify, deep);
    FStatMethod = qsMean;
}

bool TQuantStatistic::EquivalentTo(IIntfPersistent* other) {
    if (!TAnlsStatistic::EquivalentTo(other)) return false;
    Intf<IQuantStatistic> quant = other ? Rtl::Supports<IQuantStatistic>(other) : nullptr;
    // Against an object that is no quantification statistic, the base class's verdict stands.
    if (!quant) return true;
    Intf<IAnlsStatistic> stat = Rtl::Supports<IAnlsStatistic>(other);
    // The stored sample count is read from the implementing object, so a statistic not built on
    // TAnlsStatistic compares unequal. Averages and method take no part here.
    auto* theirs = stat ? dynamic_cast<TAnlsStatistic*>(Rtl::As<IVodRoot>(stat)->GetObject()) : nullptr;
    return stat && theirs && stat->GetBasePosition() == GetBasePosition() &&
           theirs->GetStoredSampleCount() == GetStoredSampleCount() && stat->GetSampleIDs() == GetSampleIDs();
}

void TQuantStatistic::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAnlsStatistic::SaveToStream(writer, owner);
    // Extended values are narrowed to double in the stream. The labels must stay the same as those
    // in LoadFromStream.
    writer->WriteDouble(static_cast<double>(FCPAverage), "CpAverage");
    writer->WriteDouble(static_cast<double>(FCPDeviation), "CpDeviation");
    writer->WriteDouble(static_cast<double>(FConcAverage), "ConcAverage");
    writer->WriteDouble(static_cast<double>(FConcDeviation), "ConcDeviation");
    writer->WriteEnum(Rtl::TypeInfo<TQuantStatMethod>(), FStatMethod, "StatMethod");
}

void TQuantStatistic::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAnlsStatistic::LoadFromStream(reader, owner, version);
    FCPAverage = reader->ReadDouble("CpAverage", static_cast<double>(FCPAverage));
    FCPDeviation = reader->ReadDouble("CpDeviation", static_cast<double>(FCPDeviation));
    FConcAverage = reader->ReadDouble("ConcAverage", static_cast<double>(FConcAverage));
    FConcDeviation = reader->ReadDouble("ConcDeviation", static_cast<double>(FConcDeviation));
    FStatMethod =
        static_cast<TQuantStatMethod>(reader->ReadEnum(Rtl::TypeInfo<TQuantStatMethod>(), "StatMethod", FStatMethod));
}

namespace {
const Rtl::TClassRegistrar RegisterStatList(TQuantStatList::StaticClass());
const Rtl::TClassRegistrar RegisterStat(TQuantStatistic::StaticClass());
// "QuantStat" is also the name TQuantStatList::GetStatClassName returns, so the two have to change
// together.
const TModelClassIdsRegistrar QuantStatClassIds({
    {"QuantStat", "Quantification Statistic", "Other", &TQuantStatistic::StaticClass()},
    {"QuantStatList", "Quant Stat List", "Other", &TQuantStatList::StaticClass()},
}, {{"QuantStat", "QuantStatList"}});
} // namespace

} // namespace QuantModel
