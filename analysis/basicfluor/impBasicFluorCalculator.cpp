/*
 * Turns the fluorescence readings of one channel and program into per-sample figures and a
 * derivative curve. BeforeCalculate fetches the readings and keeps the usable samples in FFluor
 * and FTemps, DoCalculate runs Figures on each and collects the values in parallel arrays, and
 * CreateOutput spreads those arrays over the requested positions. The first two share the member
 * cubes and must run in that order. CreateOutput takes its figures from the results object alone,
 * so it works equally for results that were stored and loaded again.
 */
#include "analysis/basicfluor/impBasicFluorCalculator.h"

#include "model/intDUDuvModel.h"
#include "model/tcStream.h"
#include "model/uModelClassIds.h"

#include <algorithm>

using Rtl::Intf;
using namespace BaseRuntime;
using namespace BaseModel;

namespace BasicFluorModel {

// ---- results

void TBasicFluorResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // The entry names are the stored format and have to agree with LoadFromStream. They are
    // singular for the number arrays although each holds one value per sample.
    TSampleResults::SaveToStream(writer, owner);
    tcStream::WriteMatrix("DerivativeCurves", FDerivativeCurves, tcStream::RawExponent, writer);
    tcStream::WriteMatrix("DerivativeTemps", FDerivativeTemps, tcStream::RawExponent, writer);
    writer->WriteDoubleArray(FFluorRanges, "FluorRange", false);
    writer->WriteDoubleArray(FInitialFluors, "InitialFluor", false);
    writer->WriteDoubleArray(FMaxFluors, "MaxFluor", false);
    writer->WriteDoubleArray(FMinFluors, "MinFluor", false);
    writer->WriteDoubleArray(FNoises, "Noise", false);
    writer->WriteDoubleArray(FTerminalFluors, "TerminalFluor", false);
}

void TBasicFluorResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // The lengths of the arrays are not compared here; CreateOutput copes with ones that are too
    // short.
    TSampleResults::LoadFromStream(reader, owner, version);
    tcStream::ReadMatrix("DerivativeCurves", FDerivativeCurves, reader);
    tcStream::ReadMatrix("DerivativeTemps", FDerivativeTemps, reader);
    FFluorRanges = reader->ReadDoubleArray("FluorRange", 0);
    FInitialFluors = reader->ReadDoubleArray("InitialFluor", 0);
    FMaxFluors = reader->ReadDoubleArray("MaxFluor", 0);
    FMinFluors = reader->ReadDoubleArray("MinFluor", 0);
    FNoises = reader->ReadDoubleArray("Noise", 0);
    FTerminalFluors = reader->ReadDoubleArray("TerminalFluor", 0);
}

// ---- output

Intf<IBasicFluorData> TBasicFluorOutput::GetBasicFluorData(std::int32_t index) {
    return Rtl::As<IBasicFluorData>(GetItems(index));
}

void TBasicFluorOutput::AddData(const TDoubleArray& derivativeCurve, const TDoubleArray& derivativeTemps,
                                double fluorRange, double initialFluor, double maxFluor, double minFluor, double noise,
                                double terminalFluor, std::int32_t position, bool hasData, const std::string& error) {
    // An entry is also made for a position without data, so the index in the output follows the
    // order of the AddData calls.
    TBaseOutputData* data = Rtl::New<TBasicFluorData>(derivativeCurve, derivativeTemps, fluorRange, initialFluor,
                                                      maxFluor, minFluor, noise, terminalFluor, position, hasData, error);
    Add(static_cast<IBaseOutputData*>(data));
}

// ---- calculator

TBasicFluorCalculator::TFigures TBasicFluorCalculator::Figures(const TDoubleArray& f, const TDoubleArray& t) {
    TFigures r;
    const std::size_t n = f.size();
    // An empty curve returns all zeros and an empty derivative. This must come before the extremes
    // below, as max_element of an empty range gives the end iterator, which may not be
    // dereferenced.
    if (n == 0) return r;
    // Both windows are divided by 5, also when a curve is shorter (the windows then overlap or are short).
    double head = 0, tail = 0;
    for (std::size_t j = 0; j < n && j < 5; ++j) head += f[j];
    // The last window starts at n - 5, or at 0 for short curves, which also keeps the unsigned
    // subtraction from wrapping. For readings 1 to 7 the first window is 1 to 5 with mean 3, the
    // last one 3 to 7 with mean 5, and the range is 6.
    for (std::size_t j = n > 5 ? n - 5 : 0; j < n; ++j) tail += f[j];
    r.Initial = head / 5;
    r.Terminal = tail / 5;
    r.Max = *std::max_element(f.begin(), f.end());
    r.Min = *std::min_element(f.begin(), f.end());
    r.Range = r.Max - r.Min;
    r.Noise = 0.05;
    r.Derivative.assign(n, 0.0);
    // A single reading has no difference to take: its slope is 0.
    for (std::size_t j = 0; n > 1 && j < n; ++j) {
        double dF, dT;
        // The ends have one neighbour and use a one-sided difference; inner points take the
        // difference across both neighbours. Readings 1, 3, 7 at 50, 51, 52 degrees give slopes
        // 2/1 = 2, 6/2 = 3 and 4/1 = 4.
        if (j == 0) {
            dF = f[1] - f[0];
            dT = t[1] - t[0];
        } else if (j == n - 1) {
            dF = f[n - 1] - f[n - 2];
            dT = t[n - 1] - t[n - 2];
        } else {
            dF = f[j + 1] - f[j - 1];
            dT = t[j + 1] - t[j - 1];
        }
        // Equal temperatures, as in readings taken at a constant temperature, give slope 0 instead
        // of a division by zero. The sign is not turned, so falling fluorescence gives negative
        // values.
        r.Derivative[j] = dT == 0 ? 0.0 : dF / dT;
    }
    return r;
}

void TBasicFluorCalculator::BeforeCalculate(ICalcInput* input) {
    TChannelCalculator::BeforeCalculate(input);
    Intf<IChannelCalcInput> channel = Rtl::Supports<IChannelCalcInput>(input);
    // The lines below use the channel without testing it again, so this call must not return.
    if (!channel) InvalidInput("IChannelCalcInput");
    // The readings of an earlier calculation have to go first, because the loop below appends.
    FFluor.clear();
    FTemps.clear();
    Intf<ISampleSubset> subset = channel->GetSampleSubset();
    // Without a subset object there is no sample list, and without a list or a provider nothing is
    // fetched. The cubes then stay empty and no sample counts as having data.
    Intf<ISampleList> samples = subset ? (UseSubset() ? subset->GetSampleList() : subset->GetMasterList()) : nullptr;
    Intf<IAcquisitionProvider> provider = channel->GetAcquisitionProvider();
    TFloatCube fluor, temps;
    TSampleNoArray numbers;
    if (provider && samples) provider->GetFluorTemp(ProgramNo(), samples.get(), fluor, temps, numbers);
    // Each sample is looked at on its own: a sample without readings, or with a reading that lacks the channel,
    // has no data (looking at the first sample only read past the data of the others). A row numbered like an
    // earlier one is the store's row of a sample without readings.
    const std::int32_t c = NumeratorIndex();
    TSampleNoArray withData;
    // A negative channel index skips the loop altogether, which leaves every sample without data.
    for (std::size_t s = 0; c >= 0 && s < fluor.size() && s < numbers.size(); ++s) {
        // Looks for the same number among the earlier rows: with numbers 1, 2, 2 the third row is
        // skipped and the second one stays.
        if (std::find(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(s), numbers[s]) !=
            numbers.begin() + static_cast<std::ptrdiff_t>(s))
            continue;
        const auto& rows = fluor[s];
        // The order of the tests matters, since temps[s] may be touched only once s is known to be
        // in range. Surplus temperature rows are allowed; just the first rows.size() of them must
        // contain the channel.
        const bool complete =
            !rows.empty() && s < temps.size() && temps[s].size() >= rows.size() &&
            std::all_of(rows.begin(), rows.end(), [&](const std::vector<double>& r) { return r.size() > std::size_t(c); }) &&
            std::all_of(temps[s].begin(), temps[s].begin() + static_cast<std::ptrdiff_t>(rows.size()),
                        [&](const std::vector<double>& r) { return r.size() > std::size_t(c); });
        if (!complete) continue;
        withData.push_back(numbers[s]);
        // The rows are moved out to save copying, so fluor[s] and temps[s] must not be read after
        // this. All three lists grow together: entry k of each belongs to the same sample.
        FFluor.push_back(std::move(fluor[s]));
        FTemps.push_back(std::move(temps[s]));
    }
    AddSamplesWithData(withData);
}

void TBasicFluorCalculator::DoCalculate(Intf<ICalcResults>& results) {
    // Keeps a negative index from becoming a huge unsigned one. In that case BeforeCalculate has
    // kept no samples, so the loop does not run.
    const auto c = static_cast<std::size_t>(std::max(0, NumeratorIndex()));
    TDoubleMatrix curves, temps;
    TDoubleArray ranges, initials, maxima, minima, noises, terminals;
    for (std::size_t s = 0; s < FFluor.size(); ++s) {
        const std::size_t n = FFluor[s].size();
        TDoubleArray f(n), t(n);
        for (std::size_t j = 0; j < n; ++j) {
            // The cubes are indexed by sample, reading and channel. No bounds are tested here
            // because BeforeCalculate has let through only samples that have this channel in every
            // reading used.
            f[j] = FFluor[s][j][c];
            t[j] = FTemps[s][j][c];
        }
        TFigures figures = Figures(f, t);
        curves.push_back(std::move(figures.Derivative));
        // The temperatures are moved away only now, after Figures has read them.
        temps.push_back(std::move(t));
        ranges.push_back(figures.Range);
        initials.push_back(figures.Initial);
        maxima.push_back(figures.Max);
        minima.push_back(figures.Min);
        noises.push_back(figures.Noise);
        terminals.push_back(figures.Terminal);
    }
    Intf<TBasicFluorResults> made(Rtl::New<TBasicFluorResults>());
    made->SetDerivativeCurves(curves);
    made->SetDerivativeTemps(temps);
    made->SetFluorRanges(ranges);
    made->SetInitialFluors(initials);
    made->SetMaxFluors(maxima);
    made->SetMinFluors(minima);
    made->SetNoises(noises);
    made->SetTerminalFluors(terminals);
    // The samples the rows belong to go with the results, so results found again for an equal input are read
    // by their own samples.
    made->SetPositions(SamplesWithData());
    results = Rtl::As<ICalcResults>(made);
}

Intf<ICalcOutput> TBasicFluorCalculator::CreateOutput(ICalcResults* results) {
    // Null results and results of another type are both turned away here.
    Intf<IBasicFluorResults> fluor = results ? Rtl::Supports<IBasicFluorResults>(Intf<ICalcResults>(results)) : nullptr;
    if (!fluor) InvalidResults("IBasicFluorResults");
    Intf<ISampleResults> sample = Rtl::As<ISampleResults>(Intf<ICalcResults>(results));
    const TPositions withData = sample->GetPositions();
    const TPositions errorPositions = sample->GetErrorPositions();
    const std::vector<std::string> errors = sample->GetErrors();
    // The getters return copies, so each array is fetched once before the loop rather than per
    // sample.
    const TDoubleMatrix curves = fluor->GetDerivativeCurves(), temps = fluor->GetDerivativeTemps();
    const TDoubleArray ranges = fluor->GetFluorRanges(), initials = fluor->GetInitialFluors(),
                       maxima = fluor->GetMaxFluors(), minima = fluor->GetMinFluors(), noises = fluor->GetNoises(),
                       terminals = fluor->GetTerminalFluors();
    // Both helpers answer an index past the end with 0 or an empty row, so results with a missing
    // or short array still give an entry.
    auto at = [](const TDoubleArray& a, std::size_t k) { return k < a.size() ? a[k] : 0.0; };
    auto row = [](const TDoubleMatrix& m, std::size_t k) { return k < m.size() ? m[k] : TDoubleArray(); };
    Intf<TBasicFluorOutput> output(Rtl::New<TBasicFluorOutput>());
    // The requested positions lead, not the stored ones, so the output has one entry per position
    // in the requested order. With requested 0, 1, 2 and stored 0, 2, position 2 finds k = 1 and
    // takes the second value of each array, while position 1 gets an entry marked as having no
    // data.
    for (std::int32_t position : SubsetPositions()) {
        const auto found = std::find(withData.begin(), withData.end(), position);
        if (found == withData.end()) {
            output->AddData({}, {}, 0, 0, 0, 0, 0, 0, position, false, std::string());
            continue;
        }
        const auto k = static_cast<std::size_t>(found - withData.begin());
        std::string error;
        // Errors have a numbering of their own: the index in errorPositions selects the text, not
        // k. A position that is not listed, or has no text, keeps an empty error.
        const auto e = std::find(errorPositions.begin(), errorPositions.end(), position);
        if (e != errorPositions.end() && static_cast<std::size_t>(e - errorPositions.begin()) < errors.size())
            error = errors[static_cast<std::size_t>(e - errorPositions.begin())];
        output->AddData(row(curves, k), row(temps, k), at(ranges, k), at(initials, k), at(maxima, k), at(minima, k),
                        at(noises, k), at(terminals, k), position, true, error);
    }
    return Rtl::As<ICalcOutput>(output);
}

namespace {
const Rtl::TClassRegistrar RegisterCalculator(TBasicFluorCalculator::StaticClass());
// The analysis asks the calculator manager for this name, and RegistrationName returns the same
// one.
const Rtl::TClassAliasRegistrar CalculatorAlias(TBasicFluorCalculator::StaticClass(), "BasicFluorCalculator");
const Rtl::TClassRegistrar RegisterResults(TBasicFluorResults::StaticClass());
const Rtl::TClassRegistrar RegisterData(TBasicFluorData::StaticClass());
const Rtl::TClassRegistrar RegisterOutput(TBasicFluorOutput::StaticClass());
const TModelClassIdsRegistrar BasicFluorClassIds({
    {"BasicFluorResults", "Basic Fluorescence Calculator Results", "Other", &TBasicFluorResults::StaticClass()},
});
} // namespace

} // namespace BasicFluorModel
