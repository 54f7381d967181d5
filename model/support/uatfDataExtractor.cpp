/*
 * Answers questions about one imported ATF run: its sample records, its fluorescence and
 * temperature curves and a text summary. The run must first be handed over through SetData;
 * without a valid one the results are empty or -1 rather than an error. CreateDataSet is the main
 * path: it turns a time window into a range of acquisition rows, corrects the three channels of
 * each row by gains or colour compensation, reduces them to one y value and appends the point to
 * the curve of the row's sample. Compensation runs from CalibrationOf through Mixing to Apply.
 */
#include "model/support/uatfDataExtractor.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/numerics/tcData.h"
#include "foundation/util/numerics/tcMatrix.h"
#include "foundation/util/numerics/tcUtilScalar.h"
#include "model/support/impTNS3ATFUtil.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <bit>
#include <map>
#include <cmath>

namespace BaseModelSupport {

using BaseRuntime::ItcDataSet;
using BaseRuntime::ItcVecFloatPair;

namespace {

const std::string ExtractorLineEnd = "\r\n";

// A ratio of two channel readings: a reading of 0 is reported, never turned into an infinity.
double Ratio(double numerator, double denominator) {
    if (denominator == 0) throw Rtl::EZeroDivide("Floating point division by zero");
    return numerator / denominator;
}

// Reduces the three channel values of a row to the y value of the chosen axis. With v = {200, 50,
// 10}, frF1F2 gives 200 / 50 = 4, while frF2bF1 divides by the constant 1.0 and so gives 50. An
// axis not listed gives 0.
double YValue(Ttn3YAxis axis, const std::array<double, 3>& v) {
    constexpr double background = 1.0;
    switch (axis) {
    case frF1: return v[0];
    case frF2: return v[1];
    case frF3: return v[2];
    case frF1F2: return Ratio(v[0], v[1]);
    case frF1F3: return Ratio(v[0], v[2]);
    case frF2F1: return Ratio(v[1], v[0]);
    case frF2F3: return Ratio(v[1], v[2]);
    case frF3F1: return Ratio(v[2], v[0]);
    case frF3F2: return Ratio(v[2], v[1]);
    case frF2bF1: return Ratio(v[1], background);
    case frF3bF1: return Ratio(v[2], background);
    default: return 0;
    }
}

// A zero divisor gives the huge value 1e20, so filling the matrix in Mixing never divides by zero;
// whether the matrix is usable is decided there after the inversion.
double Guarded(long double x, long double d) { return d == 0 ? 1e20 : static_cast<double>(x / d); }

// A value outside the four named types is passed on by its number, which GetDescription then
// prints in its default branch.
Ttn3SampleType SampleTypeOf(TAbtSampleType type) {
    switch (type) {
    case abtstStandard: return stStandard;
    case abtstNegative: return stNegative;
    case abtstPositive: return stPositive;
    case abtstUnknown: return stUnknown;
    }
    return static_cast<Ttn3SampleType>(type);
}

std::string Plural(std::int64_t n, const std::string& word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

} // namespace

// The null test comes first because the object exists before SetData is called; methods that test
// GetIsValid may then use FData without a test of their own.
bool TatfDataExtractor::GetIsValid() { return FData && FData->GetIsValid(); }

// Needs a data set but not a valid one, unlike the other queries.
bool TatfDataExtractor::GetGotF() { return FData && FData->GetFileABT()->GetGotF(); }

// -1 marks an invalid run, which keeps it apart from a valid run with 0 samples.
std::int32_t TatfDataExtractor::GetSampleCount() {
    return GetIsValid() ? FData->GetFileABT()->GetSamples()->GetSize() : -1;
}

// Builds a new list on every call, in the order of the ABT file, so position i here and position i
// there are the same sample. GetDescription relies on that match.
Rtl::Intf<Itn3Samples> TatfDataExtractor::GetSamples() {
    Rtl::Intf<Itn3Samples> list = Cotn3Samples::CreateInstance();
    if (!GetIsValid()) return list;
    Rtl::Intf<IAbtSamples> samples = FData->GetFileABT()->GetSamples();
    for (std::int32_t i = 0; i < samples->GetSize(); ++i) {
        Rtl::Intf<IAbtSample> source = samples->GetItem(i);
        Rtl::Intf<Itn3Sample> sample = list->Add();
        sample->SetConcentration(source->GetConcentration());
        sample->SetCopyOf(source->GetCopyOf());
        sample->SetHasRotorPosition(source->GetHasRotorPosition());
        sample->SetName(source->GetName());
        sample->SetNotes(source->GetNotes());
        sample->SetRotorPosition(source->GetRotorPosition());
        // The index counts from 0 and the number from 1; the number is what the rows of the FLO
        // file use to name their sample.
        sample->SetIndex(i);
        sample->SetNumber(i + 1);
        sample->SetSampleType(SampleTypeOf(source->GetSampleType()));
    }
    return list;
}

// Gives two curves of temperature against time in a fixed order: the TEM file's readings first,
// then the temperatures stored with the FLO acquisitions.
Rtl::Intf<ItcDataSet> TatfDataExtractor::CreateTemperatureDataSet() {
    Rtl::Intf<ItcDataSet> set = BaseRuntime::CotcDataSet::CreateInstance();
    if (!GetIsValid()) return set;
    Rtl::Intf<IatfFileTEM> tem = FData->GetFileTEM();
    Rtl::Intf<IatfFileFLO> flo = FData->GetFileFLO();
    // Only the counted points: arrays read from XML may be longer.
    const auto first = [](const TtcDoubleArray& a, std::int32_t n) {
        // The clamp keeps the span inside the array: a count of 3 on 5 values takes 3, a count of
        // 9 takes 5 and a negative count takes none.
        return std::span<const double>(a.Data(), static_cast<std::size_t>(std::clamp(n, 0, a.Length())));
    };
    Rtl::Intf<ItcVecFloatPair> curve;
    set->Add(curve);
    curve->AssignArray(first(tem->GetTimes(), tem->GetCount()), first(tem->GetTemperatures(), tem->GetCount()));
    set->Add(curve);
    curve->AssignArray(first(flo->GetTimes(), flo->GetCount()), first(flo->GetTemperatures(), flo->GetCount()));
    set->Compact();
    return set;
}

// Bisects to the neighbourhood of the time, then steps forward to the first row not before it. For
// times 0, 10, 20, 30 and time 15 the bisection stops at row 1 and the step gives row 2. A time
// past the end gives the last row, not -1.
std::int32_t TatfDataExtractor::FirstAcquisitionAtOrAfter(long double time) {
    if (!GetIsValid()) return -1;
    Rtl::Intf<IatfFileFLO> flo = FData->GetFileFLO();
    const std::int64_t n = flo->GetCount();
    // No rows gives -1, and a single row gives 0 whatever its time is.
    if (n < 2) return static_cast<std::int32_t>(n - 1);
    const TtcDoubleArray t = flo->GetTimes();
    // Bisection that ends also on times that are not ascending: every step narrows [lo, hi] or stops.
    std::int64_t lo = 0, hi = n - 1, mid = -1, previous = -2;
    for (;;) {
        mid = (lo + hi) / 2;
        // Because lo and hi are set to mid itself, the interval can stop shrinking at two
        // neighbours; a midpoint that repeats is the sign to stop.
        if (mid == previous || t[mid] == time) break;
        previous = mid;
        if (time > t[mid]) lo = mid;
        else hi = mid;
        if (hi < lo) break;
    }
    while (mid < n && time > t[mid]) ++mid;
    return static_cast<std::int32_t>(mid >= n ? n - 1 : mid);
}

// The mirror of FirstAcquisitionAtOrAfter: the bisection ends near the time and the last loop
// steps backwards. For times 0, 10, 20, 30 and time 15 it stops at row 2 and steps back to row 1.
// A time before the start gives row 0.
std::int32_t TatfDataExtractor::LastAcquisitionAtOrBefore(long double time) {
    if (!GetIsValid()) return -1;
    Rtl::Intf<IatfFileFLO> flo = FData->GetFileFLO();
    const std::int64_t n = flo->GetCount();
    if (n < 2) return static_cast<std::int32_t>(n - 1);
    const TtcDoubleArray t = flo->GetTimes();
    std::int64_t lo = 0, hi = n - 1, mid = -1, previous = -2;
    for (;;) {
        // Rounds the midpoint up, where the forward search rounds down, so that the upper of two
        // neighbours can be reached.
        mid = (lo + hi + 1) / 2;
        if (mid == previous || t[mid] == time) break;
        previous = mid;
        if (time > t[mid]) lo = mid;
        else hi = mid;
        if (hi < lo) break;
    }
    while (mid >= 0 && time < t[mid]) --mid;
    return static_cast<std::int32_t>(mid < 0 ? 0 : mid);
}

// Horner's scheme, which needs no powers of t. Coefficients {1, 2, 3, 4} at t = 2 run through 1,
// 4, 11 and 26, which is 1*8 + 2*4 + 3*2 + 4.
long double TatfDataExtractor::PolynomialValue(const TCoefficients& c, long double t) {
    long double acc = 0;
    for (long double coefficient : c) acc = coefficient + t * acc;
    return acc;
}

// Copies the polynomials out of the record once, so the loop over the acquisitions works on plain
// numbers. The record must not be null.
TatfDataExtractor::TCalibration TatfDataExtractor::CalibrationOf(IAbtCC* cc) {
    TCalibration calibration;
    // The order of these rows must stay the order of the enumeration in Mixing, which picks the
    // sets by position.
    const Rtl::Intf<IAbtPolynomial> polynomials[4][3] = {{cc->GetA1(), cc->GetA2(), cc->GetA3()},
                                                         {cc->GetF1(), cc->GetF2(), cc->GetF3()},
                                                         {cc->GetJ1(), cc->GetJ2(), cc->GetJ3()},
                                                         {cc->GetC1(), cc->GetC2(), cc->GetC3()}};
    for (int set = 0; set < 4; ++set)
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 4; ++i)
                calibration.Sets[set][c][i] = polynomials[set][c]->GetCoefficient(i + 1);
    return calibration;
}

// Evaluates the four sets at t and builds a matrix with a row per channel and a column for each of
// F, J and C. A column is that set minus A, divided by the sum of its differences, so it adds up
// to 1. With A = {1, 1, 1} and F = {9, 2, 1} the differences are 8, 1, 0 and the column is 8/9,
// 1/9, 0. The inverse then leads from channel readings back to the three contributions.
TatfDataExtractor::TMixing TatfDataExtractor::Mixing(const TCalibration& calibration, const double* ratio,
                                                     long double t) {
    enum { A, F, J, C };
    TMixing mixing;
    double value[4][3];
    double sum[4];
    for (int set = 0; set < 4; ++set) {
        sum[set] = 0;
        for (int c = 0; c < 3; ++c) {
            value[set][c] = static_cast<double>(PolynomialValue(calibration.Sets[set][c], t) * (ratio ? ratio[c] : 1.0));
            sum[set] += value[set][c];
        }
    }
    // One matrix per thread, filled anew for each acquisition: no allocation per acquisition.
    thread_local BaseRuntime::TtcFloatMatrix m = [] {
        BaseRuntime::TtcFloatMatrix fresh;
        fresh.SetLength(3);
        for (int c = 0; c < 3; ++c) fresh[c].SetLength(3);
        return fresh;
    }();
    // These assignments set all nine cells, so nothing of the previous acquisition survives in the
    // reused matrix.
    for (int c = 0; c < 3; ++c) {
        m[c][0] = Guarded(value[F][c] - value[A][c], sum[F] - sum[A]);
        m[c][1] = Guarded(value[J][c] - value[A][c], sum[J] - sum[A]);
        m[c][2] = Guarded(value[C][c] - value[A][c], sum[C] - sum[A]);
    }
    BaseRuntime::TtcFloatMatrix inverse;
    try {
        inverse = BaseRuntime::tcMatrix::InvertMatrix(m);
    } catch (...) {
        // Invertible is still false here, which makes Apply hand the raw values through.
        return mixing;
    }
    // The utility's inversion replaces a zero pivot instead of failing: an "inverse" that does not give the
    // identity back is a failed inversion. (Products of three by three, written out: this runs per acquisition.)
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) mixing.Inverse[r][c] = inverse[r][c];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const double product =
                m[r][0] * mixing.Inverse[0][c] + m[r][1] * mixing.Inverse[1][c] + m[r][2] * mixing.Inverse[2][c];
            // Written as a negated "within tolerance" so that a NaN product, for which every
            // comparison is false, also counts as a failed inversion.
            if (!(std::fabs(product - (r == c ? 1.0 : 0.0)) <= 1e-6)) return mixing;
        }
    for (int c = 0; c < 3; ++c) mixing.Background[c] = static_cast<double>(PolynomialValue(calibration.Sets[A][c], t));
    // Set last, so each earlier return leaves the result marked as not usable.
    mixing.Invertible = true;
    return mixing;
}

// With an identity inverse and a background of {1, 1, 1}, raw values {10, 5, 1} become {9, 4, 0};
// a real inverse also mixes the three differences.
std::array<double, 3> TatfDataExtractor::Apply(const TMixing& mixing, const std::array<double, 3>& raw) {
    if (!mixing.Invertible) return raw;
    double corrected[3];
    for (int c = 0; c < 3; ++c) corrected[c] = raw[c] - mixing.Background[c];
    std::array<double, 3> out;
    for (int r = 0; r < 3; ++r)
        out[r] = mixing.Inverse[r][0] * corrected[0] + mixing.Inverse[r][1] * corrected[1] +
                 mixing.Inverse[r][2] * corrected[2];
    return out;
}

// Does both steps for a single reading. CreateDataSet calls Mixing and Apply separately instead,
// so that it can keep a matrix for several rows.
std::array<double, 3> TatfDataExtractor::Compensate(const TCalibration& calibration, const std::array<double, 3>& raw,
                                                    const double* ratio, long double t) {
    return Apply(Mixing(calibration, ratio, t), raw);
}

// Gives one curve per sample of the ABT file, filled from the rows between the two times. Without
// a valid run, or without acquisitions, the set comes back empty.
Rtl::Intf<ItcDataSet> TatfDataExtractor::CreateDataSet(Ttn3CreateDataSetOrder order, IAbtCC* cc, long double fromTime,
                                                        long double toTime, Ttn3YAxis yAxis, bool useCC,
                                                        bool applyGains) {
    Rtl::Intf<ItcDataSet> set = BaseRuntime::CotcDataSet::CreateInstance();
    if (!GetIsValid()) return set;
    // The limits may come in either order.
    if (toTime < fromTime) std::swap(fromTime, toTime);
    const std::int32_t first = FirstAcquisitionAtOrAfter(fromTime);
    // A window that falls between two rows gives a last row below the first, so the loop runs zero
    // times and the curves stay empty.
    const std::int32_t last = LastAcquisitionAtOrBefore(toTime);
    if (first < 0 || last < 0) return set;

    Rtl::Intf<IatfFileFLO> flo = FData->GetFileFLO();
    const TtcWordArray cycles = flo->GetCycleNumbers();
    const TtcWordArray sampleNumbers = flo->GetSampleNumbers();
    const TtcDoubleArray times = flo->GetTimes();
    const TtcDoubleArray temperatures = flo->GetTemperatures();
    const TtcDoubleArray fluorescence[3] = {flo->GetItem(0), flo->GetItem(1), flo->GetItem(2)};
    const TtcDoubleArray gains[3] = {flo->GetGains(0), flo->GetGains(1), flo->GetGains(2)};
    // After an import with GotF set, TatfFileFLO has already divided the readings and put the
    // gains to 1.0, so dividing again changes nothing.
    const bool scaled = GetGotF() || applyGains;
    // Asking for compensation without a usable record falls back to the uncompensated values
    // without an error.
    const bool compensate = useCC && cc && cc->GetIsValid();

    TCalibration calibration;
    double w[3] = {1, 1, 1};
    double g[3] = {1, 1, 1};
    if (compensate) {
        calibration = CalibrationOf(cc);
        for (int c = 0; c < 3; ++c) {
            w[c] = std::max(cc->GetGains(c + 1), 1.0);
            // The reference gain comes from row 0 of the run, not from the first row of the
            // window, so the result does not depend on the window. Row 0 exists because an empty
            // file has already returned above.
            g[c] = std::max(gains[c][0], 1.0);
        }
    }
    std::map<TMixingKey, TMixing> mixings;
    set->Clear();
    set->SetSize(GetSampleCount());
    std::vector<Rtl::Intf<ItcVecFloatPair>> curves(static_cast<std::size_t>(set->GetSize()));
    // The curves are fetched once here, so the loop can append by position without asking the set
    // for each row.
    for (std::size_t i = 0; i < curves.size(); ++i) set->GetItem(static_cast<std::int32_t>(i), curves[i]);

    for (std::int32_t k = first; k <= last; ++k) {
        // Rows with cycle number 0 are left out of the curves whatever the x axis is.
        if (cycles[k] == 0) continue;
        double x = 0;
        switch (order) {
        case cdsCycle: x = cycles[k]; break;
        case cdsTemp: x = temperatures[k]; break;
        case cdsTime: x = times[k]; break;
        }
        std::array<double, 3> v;
        if (compensate) {
            std::array<double, 3> raw;
            double ratio[3];
            for (int c = 0; c < 3; ++c) {
                raw[c] = fluorescence[c][k];
                // The gain of this row relative to the gain of the calibration: 4 against 2 gives
                // 2.
                ratio[c] = gains[c][k] / w[c];
                if (scaled) {
                    raw[c] *= g[c];
                    ratio[c] *= g[c];
                }
            }
            // Rows of the same temperature and gain ratios share one mixing matrix: it is inverted once.
            const TMixingKey key{std::bit_cast<std::uint64_t>(temperatures[k]), std::bit_cast<std::uint64_t>(ratio[0]),
                                 std::bit_cast<std::uint64_t>(ratio[1]), std::bit_cast<std::uint64_t>(ratio[2])};
            auto found = mixings.find(key);
            if (found == mixings.end()) found = mixings.emplace(key, Mixing(calibration, ratio, temperatures[k])).first;
            v = Apply(found->second, raw);
            // Takes back the factor g that was multiplied into the raw values before the
            // compensation.
            if (scaled)
                for (int c = 0; c < 3; ++c) v[c] = BaseRuntime::tcUtil::SafeDiv(v[c], g[c]);
        } else {
            for (int c = 0; c < 3; ++c)
                v[c] = scaled ? BaseRuntime::tcUtil::SafeDiv(fluorescence[c][k], gains[c][k]) : fluorescence[c][k];
        }
        // For a ratio axis a denominator of 0 raises EZeroDivide, which nothing here catches, so
        // it ends the whole call.
        const double y = YValue(yAxis, v);
        // Sample numbers count from 1: sample 1 goes to curve 0, and sample 0 becomes -1 and is
        // refused below.
        const std::int32_t curve = static_cast<std::int32_t>(sampleNumbers[k]) - 1;
        if (curve < 0 || curve >= set->GetSize()) {
            // A row naming no sample of the ABT file: the set's own index error.
            Rtl::Intf<ItcVecFloatPair> none;
            set->GetItem(curve, none);
            // Keeps a bad index away from the vector access below even if GetItem returns without
            // raising.
            throw BaseRuntime::EdsRangeError("TtcDataSet.GetItem: Index out of range.");
        }
        curves[static_cast<std::size_t>(curve)]->Append(x, y);
    }
    for (const Rtl::Intf<ItcVecFloatPair>& curve : curves) curve->Unique();
    set->Compact();
    return set;
}

// Builds the summary in a fixed order: run name, totals, programs, samples. An invalid run gives
// an empty string.
std::string TatfDataExtractor::GetDescription() {
    if (!GetIsValid()) return {};
    Rtl::Intf<IFileABT> abt = FData->GetFileABT();
    Rtl::Intf<Itn3Samples> samples = GetSamples();
    const std::int32_t m = samples->Count();
    std::string name = FData->GetFileName();
    // Cuts the folder at either kind of slash and then the last extension only, so
    // "runs/plate.1.abt" becomes "plate.1".
    const std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);

    std::string text = "Experiment: " + name + ExtractorLineEnd;
    text += "There is a total of " + Plural(FData->GetFileFLO()->GetCount(), "fluorescence acquisition") +
            " among " + Plural(m, "sample") + ExtractorLineEnd;
    Rtl::Intf<IAbtPrograms> programs = abt->GetPrograms();
    const std::int32_t p = programs->GetSize();
    text += p == 1 ? "There is one program:" + ExtractorLineEnd : "There are " + std::to_string(p) + " programs." + ExtractorLineEnd;
    for (std::int32_t i = 0; i < p; ++i) {
        const std::string description = Rtl::Trim(programs->GetItem(i)->GetDescription());
        text += "\t" + (description.empty() ? "No description available for program number " + std::to_string(i + 1) + "."
                                            : description) +
                ExtractorLineEnd;
    }
    text += m == 1 ? "There is one sample." + ExtractorLineEnd : "There are " + std::to_string(m) + " samples." + ExtractorLineEnd;
    const std::string units = Rtl::TrimRight(abt->GetUnits());
    for (std::int32_t i = 0; i < m; ++i) {
        Rtl::Intf<Itn3Sample> sample = samples->GetItem(i);
        text += "\tSample \"" + sample->GetName() + "\" is ";
        const Ttn3SampleType type = sample->GetSampleType();
        switch (type) {
        case stStandard:
            text += "a standard. Concentration = " +
                    BaseRuntime::tcUtil::PrettySigFigs(abt->GetSamples()->GetItem(i)->GetConcentration(), 0, 4) +
                    (units.empty() ? std::string() : " " + units) + " ";
            break;
        case stPositive: text += "a positive control. "; break;
        case stNegative: text += "a negative control. "; break;
        case stUnknown: text += "an unknown. "; break;
        default: text += "UNKNOWN Ttn3SampleType Ord(SampleType)=" + std::to_string(static_cast<int>(type)); break;
        }
        // Compares by the numeric order of the enumeration: a type with a value above stPositive
        // gets no rotor position, even if the sample has one.
        if (type <= stPositive && sample->GetHasRotorPosition())
            text += "Rotor position = " + std::to_string(sample->GetRotorPosition());
        text += ExtractorLineEnd;
    }
    return text;
}

Rtl::Intf<IatfDataExtractor> CoatfDataExtractor::CreateInstance() {
    return Rtl::Intf<IatfDataExtractor>(static_cast<IatfDataExtractor*>(Rtl::New<TatfDataExtractor>()));
}

} // namespace BaseModelSupport
