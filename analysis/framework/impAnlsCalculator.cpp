#include "analysis/framework/impAnlsCalculator.h"

#include "model/samples/impZDSample.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace BaseModel;
using BaseRuntime::TtcDoubleArray;

namespace AnalysisModel {

namespace {

const Rtl::TClassRegistrar RegisterSortCalculator(TSortMeltDataCalculator::StaticClass());
const Rtl::TClassAliasRegistrar SortCalculatorAlias(TSortMeltDataCalculator::StaticClass(), "SortMeltCalculator");

TtcDoubleArray ArrayOf(const std::vector<double>& v) {
    TtcDoubleArray a;
    a.SetLength(static_cast<std::int32_t>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) a[static_cast<std::int32_t>(i)] = v[i];
    return a;
}

// |a - b| / max(max(a, b), 1) < 0.001
bool AlmostEqual(double a, double b) {
    return std::fabs(a - b) / std::max(std::max(a, b), 1.0) < 0.001;
}

bool AlmostEqual(const TtcDoubleArray& a, const TtcDoubleArray& b) {
    if (a.Length() != b.Length()) return false;
    for (std::int32_t i = 0; i < a.Length(); ++i)
        if (!AlmostEqual(a[i], b[i])) return false;
    return true;
}

} // namespace

// ---- input

void TSortMeltInput::Constructed() {
    TChannelCalcInput::Constructed();
    FOutputAllSamples = false;
}

void TSortMeltInput::SetOutputAllSamples(bool value) {
    if (GetCalculated()) CalcAlreadyError("OutputAllSamples");
    FOutputAllSamples = value;
}

// ---- output

bool TSortMeltData::DataSame(ISortMeltData* other) {
    if (!other) return false;
    return other->GetPosition() == GetPosition() && other->GetHasData() == GetHasData() &&
           other->GetError() == GetError() && AlmostEqual(FMeltingCurve, other->GetMeltingCurve()) &&
           AlmostEqual(FTemperatures, other->GetTemperatures());
}

Rtl::Intf<ISortMeltData> TSortMeltDataOutput::GetData(std::int32_t index) {
    return Rtl::Supports<ISortMeltData>(GetItems(index));
}

void TSortMeltDataOutput::AddData(const TtcDoubleArray& meltingCurve, const TtcDoubleArray& temperatures,
                                  std::int32_t position, bool hasData) {
    Rtl::Intf<ISortMeltData> item(
        static_cast<ISortMeltData*>(Rtl::New<TSortMeltData>(meltingCurve, temperatures, position, hasData)));
    Add(item.get());
}

void TSortMeltDataOutput::SetMinMaxTemp(double minTemp, double maxTemp) {
    FMinTemp = minTemp;
    FMaxTemp = maxTemp;
}

// ---- calculator

Rtl::Intf<ICalcInput> TSortMeltDataCalculator::CreateInput() {
    return Rtl::Intf<ICalcInput>(static_cast<ICalcInput*>(Rtl::New<TSortMeltInput>()));
}

void TSortMeltDataCalculator::BeforeCalculate(ICalcInput* input) {
    TChannelCalculator::BeforeCalculate(input);
    Rtl::Intf<ISortMeltInput> sortInput = Rtl::Supports<ISortMeltInput>(input);
    if (!sortInput) InvalidInput("ISortMeltInput");
    FOutputAllSamples = sortInput->GetOutputAllSamples();
    Rtl::Intf<IAcqProvCalcInput> source = Rtl::Supports<IAcqProvCalcInput>(input);
    Rtl::Intf<ISampleSubset> subset = source ? source->GetSampleSubset() : nullptr;
    Rtl::Intf<ISampleList> samples;
    if (subset) samples = UseSubset() && !FOutputAllSamples ? subset->GetSampleList() : subset->GetMasterList();
    FFluors.clear();
    FTemps.clear();
    TSampleNoArray sampleNos;
    Rtl::Intf<IAcquisitionProvider> provider = source ? source->GetAcquisitionProvider() : nullptr;
    if (provider && samples) provider->GetFluorTemp(ProgramNo(), samples.get(), FFluors, FTemps, sampleNos);
    const std::int32_t channel = NumeratorIndex();
    FSamplesWithData.clear();
    if (channel >= 0 && !FFluors.empty() && !FFluors[0].empty() &&
        static_cast<std::int32_t>(FFluors[0][0].size()) > channel) {
        // A row whose number came before belongs to a sample the store had no readings of: it is left out, so
        // that no position is listed twice and every kept row stays with its own number.
        BaseModel::TFloatCube fluors, temps;
        for (std::size_t i = 0; i < sampleNos.size() && i < FFluors.size(); ++i) {
            const auto n = static_cast<std::int32_t>(sampleNos[i]);
            if (n < 0) break;
            if (std::find(FSamplesWithData.begin(), FSamplesWithData.end(), n) != FSamplesWithData.end()) continue;
            FSamplesWithData.push_back(n);
            fluors.push_back(std::move(FFluors[i]));
            temps.push_back(i < FTemps.size() ? std::move(FTemps[i]) : BaseModel::TFloatMatrix());
        }
        FFluors = std::move(fluors);
        FTemps = std::move(temps);
    } else {
        FFluors.clear();
        FTemps.clear();
    }
}

void TSortMeltDataCalculator::DoCalculate(Rtl::Intf<ICalcResults>& results) {
    const std::int32_t channel = NumeratorIndex();
    TMeltSeriesList data(FFluors.size());
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < FFluors.size(); ++i) {
        // Only readings that carry the channel in both cubes give a point; nothing is read past a cube.
        TMeltSeries raw;
        const std::size_t readings = i < FTemps.size() ? std::min(FFluors[i].size(), FTemps[i].size()) : 0;
        for (std::size_t j = 0; channel >= 0 && j < readings; ++j) {
            const auto c = static_cast<std::size_t>(channel);
            if (c >= FFluors[i][j].size() || c >= FTemps[i][j].size()) continue;
            raw.Temps.push_back(FTemps[i][j][c]);
            raw.Fluors.push_back(FFluors[i][j][c]);
        }
        order.resize(raw.Temps.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return raw.Temps[a] < raw.Temps[b]; });
        for (std::size_t k : order) {
            data[i].Temps.push_back(raw.Temps[k]);
            data[i].Fluors.push_back(raw.Fluors[k]);
        }
    }
    auto* made = Rtl::New<TSortMeltResults>();
    results = Rtl::Intf<ICalcResults>(static_cast<ICalcResults*>(made));
    made->SetData(std::move(data));
    made->SetPositions(FSamplesWithData);
}

void TSortMeltDataCalculator::DoAlreadyCalculated(ICalcInput* input, ICalcResults* results) {
    TChannelCalculator::DoAlreadyCalculated(input, results);
    Rtl::Intf<ISampleResults> sampleResults = Rtl::Supports<ISampleResults>(results);
    if (!sampleResults) InvalidResults("ISampleResults");
    FSamplesWithData = sampleResults->GetPositions();
    Rtl::Intf<ISortMeltInput> sortInput = Rtl::Supports<ISortMeltInput>(input);
    if (!sortInput) InvalidInput("ISortMeltInput");
    FOutputAllSamples = sortInput->GetOutputAllSamples();
}

Rtl::Intf<ICalcOutput> TSortMeltDataCalculator::CreateOutput(ICalcResults* results) {
    Rtl::Intf<ISortMeltResults> sorted = Rtl::Supports<ISortMeltResults>(results);
    if (!sorted) InvalidResults("ISortMeltResults");
    const TMeltSeriesList& data = sorted->GetData();
    auto* output = Rtl::New<TSortMeltDataOutput>();
    Rtl::Intf<ICalcOutput> result(static_cast<ICalcOutput*>(output));
    const TPositions& list = FOutputAllSamples ? SamplesWithData() : SubsetPositions();
    for (std::int32_t p : list) {
        const auto at = std::find(SamplesWithData().begin(), SamplesWithData().end(), p);
        const auto k = static_cast<std::size_t>(at - SamplesWithData().begin());
        if (at == SamplesWithData().end() || k >= data.size())
            output->AddData(TtcDoubleArray(), TtcDoubleArray(), p, false);
        else
            output->AddData(ArrayOf(data[k].Fluors), ArrayOf(data[k].Temps), p, true);
    }
    double lo = 1.7e308, hi = -1.7e308;
    for (const TMeltSeries& s : data)
        for (double t : s.Temps) {
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
    output->SetMinMaxTemp(lo, hi);
    return result;
}

} // namespace AnalysisModel
