/*
 * Helpers for showing, rounding and analysing measured values, and for changing GUI state for a
 * limited time. FormatFloat splits a pattern into sections and FormatSection renders one of them;
 * ztFormatFloat chooses the pattern by kind of value. The baseline functions take 1-based
 * inclusive positions. ChangeCursor, ChangeTabs and SafelyDisableAlignment return an interface
 * whose object changes the GUI host's state when made and sets it back when the last reference
 * goes.
 */
#include "model/uZDutils.h"

#include "foundation/base/objects/QblTypInfo.h"
#include "foundation/util/arrays/FloatFormat.h"
#include "model/intDUDuvModel.h"
#include "platform/core/Format.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Lists.h"

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <limits>

using namespace BaseRuntime;
using namespace BaseStore;
using Rtl::Intf;

namespace BaseModel::uZDutils {

namespace {

// One section of a float pattern: literal text around a numeric part of '0', '#', '.' and an exponent "E-0"
// or "E+0".
std::string FormatSection(const std::string& section, double value) {
    // Expects a value that is not negative, since the exponent comes from log10; FormatFloat
    // removes the sign first. With "[0.00E-0]" and 0.00123 the numeric part is "0.00", the
    // exponent part "E-0", the mantissa 1.23 and the result "[1.23E-3]". A section without a
    // placeholder is returned as plain text.
    std::size_t start = section.find_first_of("0#.");
    if (start == std::string::npos) return section;
    std::size_t end = start;
    while (end < section.size() && std::string("0#.,").find(section[end]) != std::string::npos) ++end;
    std::string expo;
    // The length test makes sure that a character follows the E before it is read.
    if (end < section.size() && (section[end] == 'E' || section[end] == 'e') && end + 2 < section.size() + 1 &&
        (section[end + 1] == '-' || section[end + 1] == '+')) {
        std::size_t e = end + 2;
        while (e < section.size() && section[e] == '0') ++e;
        expo = section.substr(end, e - end);
        end = e;
    }
    const std::string numeric = section.substr(start, end - start - expo.size());
    const std::size_t dot = numeric.find('.');
    const std::string intPart = numeric.substr(0, dot);
    const std::string decPart = dot == std::string::npos ? std::string() : numeric.substr(dot + 1);
    // Only zeros demand digits; in the decimals each '#' allows one more. "0.0##" needs one
    // decimal and shows up to three.
    int minInt = static_cast<int>(std::count(intPart.begin(), intPart.end(), '0'));
    int minDec = static_cast<int>(std::count(decPart.begin(), decPart.end(), '0'));
    int maxDec = static_cast<int>(decPart.size());
    std::string body;
    if (expo.empty()) {
        body = FloatFormat::Pattern(value, minInt, minDec, maxDec);
    } else {
        int exponent = 0;
        double mantissa = value;
        const int intDigits = std::max(1, minInt);
        if (value != 0) {
            // Leaves as many digits before the point as the pattern has zeros there: with
            // "00.0E+0", 1234 gets exponent 2 and mantissa 12.34, shown as "12.3E+2".
            exponent = static_cast<int>(std::floor(std::log10(value))) - (intDigits - 1);
            mantissa = value / std::pow(10.0, exponent);
            // Rounding may carry into a new digit.
            std::string probe = FloatFormat::Pattern(mantissa, intDigits, minDec, maxDec);
            // With "0.00E-0", 9.996 would print as "10.00"; raising the exponent to 1 makes the
            // mantissa 0.9996 and the text "1.00E1".
            if (std::stod(probe) >= std::pow(10.0, intDigits)) {
                ++exponent;
                mantissa = value / std::pow(10.0, exponent);
            }
        }
        body = FloatFormat::Pattern(mantissa, intDigits, minDec, maxDec);
        // The letter and the sign are not digits: "E+00" asks for two, so exponent 5 is written
        // "E+05".
        const int minExpDigits = static_cast<int>(expo.size()) - 2;
        std::string digits = std::to_string(std::abs(exponent));
        while (static_cast<int>(digits.size()) < minExpDigits) digits = "0" + digits;
        body += expo[0];
        // A negative exponent gets its minus under both forms; a plus appears only when the
        // pattern says "E+".
        if (exponent < 0)
            body += '-';
        else if (expo[1] == '+')
            body += '+';
        body += digits;
    }
    return section.substr(0, start) + body + section.substr(end);
}

std::vector<std::string> Sections(const std::string& pattern) {
    // Starts with one empty section, so sections[0] exists even for an empty pattern.
    std::vector<std::string> out(1);
    for (char c : pattern) {
        if (c == ';')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

} // namespace

std::string FormatFloat(const std::string& pattern, double value) {
    std::vector<std::string> sections = Sections(pattern);
    // The negative section gets the value without its sign and shows negativity by its own text:
    // -1.5 under "#0.00;[#0.00]" gives "[1.50]". An empty second section falls through to the
    // first one with a minus.
    if (value < 0 && sections.size() > 1 && !sections[1].empty()) return FormatSection(sections[1], -value);
    std::string text = FormatSection(sections[0], std::fabs(value));
    // No minus is put before a value that rounds to zero: -0.001 under "0.00" gives "0.00".
    if (value < 0 && text.find_first_not_of("0.E-+") != std::string::npos) text = "-" + text;
    return text;
}

std::string ztFormatFloat(double value, TZdFormatType kind, const std::string& customFormat) {
    switch (kind) {
    case zdfCrossingPoint:
        // Zero and values beyond 1000 in either direction are shown as blank.
        if (value == 0 || std::fabs(value) > 1000) return std::string();
        return FormatFloat("#0.00;[#0.00]", value);
    case zdfConcentration:
        if (value == 0) return std::string();
        return FormatFloat("0.00E-0;[0.00E-0]", value);
    case zdfRqRatio: {
        // Keeps four significant digits from 0.1 up to 10000: 0.5 gives "0.5000", 12.5 gives
        // "12.50" and 150 gives "150.0". Outside that range the scientific form is used, so 0.05
        // gives "5.00E-2".
        const char* p = value >= 10000 ? "0.00E-0"
                        : value >= 1000 ? "0000"
                        : value >= 100  ? "000.0"
                        : value >= 10   ? "00.00"
                        : value >= 1    ? "0.000"
                        : value < 0.1   ? "0.00E-0"
                                        : "0.0000";
        return FormatFloat(p, value);
    }
    case zdfTime: {
        // Rounds to whole seconds before the division into days, so 59.6 becomes 60 and shows as
        // "00:01:00".
        const double seconds = std::round(value);
        return Rtl::FormatDateTime("hh:nn:ss", seconds / 86400.0);
    }
    case zdfLogConcentration: return FormatFloat("0.00E-0", value);
    case zdfFluorescence:
        if (value == 0) return std::string();
        return FormatFloat("#0.000", value);
    case zdfCustom: return Core::Format(customFormat, {value});
    default: break;
    }
    // Indexed by the numeric value of the kind, so the entries must follow the order of
    // TZdFormatType. A new kind needs an entry here or a case above.
    static const char* const patterns[] = {"%f",    "%2.2f", "%g",    "%.2f",   "",      "",     "%.2f",
                                           "%g",    "%.2f",  "",      "",       "%.2f",  "",     "",
                                           "",      "%0.3f", "%.4f",  "%g",     "%.2f"};
    return Core::Format(patterns[kind], {value});
}

// The digit is a power of ten: -2 rounds to hundredths, and 2 rounds 1234 to 1200. nearbyint
// follows the current rounding mode, so the mode is set to nearest for the call and then restored.
// Exact halves go to the even neighbour: 2.5 with digit 0 gives 2.
double RoundTo(double value, int digit) {
    const double factor = std::pow(10.0, digit);
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value / factor) * factor;
    std::fesetround(saved);
    return r;
}

// The digits count only for zdfCustom and are a power of ten as in RoundTo, so two decimals are
// -2. The first group of kinds keeps full precision.
double ztRoundFloat(double value, TZdFormatType kind, int digits) {
    switch (kind) {
    case zdfSlope:
    case zdfStepSize:
    case zdfConcentration:
    case zdfEfficiency:
    case zdfTemperature:
    case zdfTime:
    case zdfLogConcentration: return value;
    case zdfCustom: return RoundTo(value, digits);
    // Ratios below 0.01 or above 100 keep their full value; two decimals would turn 0.004 into 0.
    case zdfRqRatio: return value < 0.01 || value > 100 ? value : RoundTo(value, -2);
    case zdfFluorescence:
    case zdfTmShift: return RoundTo(value, -3);
    case zdfFitPointsSetting: return RoundTo(value, -4);
    default: return RoundTo(value, -2);
    }
}

// The range, not the time itself, picks the pattern, so times shown against one range share a
// form. Whole days are split off in front: 90061000 ms with a range of 7200000 leaves 3661000 ms
// and gives "1:1:01:01".
std::string EMTimeToStr(double timeMs, double rangeMs) {
    if (std::isnan(timeMs) || std::isinf(timeMs)) return "n/a";
    constexpr double day = 86400000.0;
    std::string prefix;
    double rest = timeMs;
    if (timeMs >= day) {
        const double days = std::floor(timeMs / day);
        prefix = Core::Format("%.0f", {days}) + ":";
        rest = timeMs - days * day;
    }
    const char* pattern = rangeMs < 60000 ? "s" : rangeMs < 3600000 ? "n:ss" : "h:nn:ss";
    return prefix + Rtl::FormatDateTime(pattern, rest / day);
}

void AdjustBaseline(TFloatArray& values, double offset) {
    for (double& v : values) v += offset;
}

// Subtracts the mean of the range, while the overload with an offset adds. The mean is taken
// before any value changes: {2, 4, 9} with positions 1 to 2 has mean 3 and becomes {-1, 1, 6}.
void AdjustBaseline(TFloatArray& values, int first, int last) {
    const double adjustment = ComputeBaselineAdjustment(values, first, last);
    for (double& v : values) v -= adjustment;
}

double ComputeBaselineAdjustment(const TFloatArray& values, int first, int last) {
    const int n = static_cast<int>(values.size());
    if (n == 0) return 0;
    // Positions outside the array are pulled in: for three values, 0 to 2 is read as 1 to 2. When
    // both lie past the end, the last value alone is averaged.
    first = std::clamp(first, 1, n);
    last = std::min(last, n);
    // A first position after the last is an empty range, not a division by zero.
    if (first > last) return 0;
    double sum = 0;
    for (int i = first; i <= last; ++i) sum += values[i - 1];
    return sum / (last - first + 1);
}

// Averages each column over the chosen rows: {{1, 2}, {3, 6}} with rows 1 to 2 gives {2, 4}. The
// first row sets the width; a shorter row in the range raises, and extra values in a longer one
// are ignored.
TFloatArray ComputeAllBaselineAdjs(const TFloatMatrix& rows, int first, int last) {
    if (rows.empty()) return {};
    const std::size_t width = rows[0].size();
    TFloatArray result(width, 0.0);
    const int n = static_cast<int>(rows.size());
    // Unlike in ComputeBaselineAdjustment, a first row past the end is not pulled in; the range is
    // then empty and the result is all zeros.
    first = std::max(first, 1);
    last = std::min(last, n);
    if (first > last) return result;
    for (int r = first; r <= last; ++r) {
        const TFloatArray& row = rows[r - 1];
        if (row.size() < width)
            throw EEMException(NelkoFmt, "Row %d of the baseline has %d values; the first row has %d.",
                               {r, static_cast<std::int32_t>(row.size()), static_cast<std::int32_t>(width)},
                               NelkoES_Warning);
        for (std::size_t i = 0; i < width; ++i) result[i] += row[i];
    }
    for (double& v : result) v /= (last - first + 1);
    return result;
}

void MedianAndStdDev(const TFloatArray& values, double& median, double& deviation) {
    median = deviation = 0;
    if (values.empty()) return;
    // Sorts a copy, so the caller's order is kept. For {4, 1, 3, 2} the median is 2.5, the mean of
    // the two middle values.
    TFloatArray sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    if (n < 2) return;
    double mean = 0;
    for (double v : sorted) mean += v;
    mean /= n;
    double sq = 0;
    for (double v : sorted) sq += (v - mean) * (v - mean);
    // Divides by n - 1, the sample form: {4, 1, 3, 2} has a squared sum of 5 and a deviation of
    // about 1.29. A single value has returned earlier with deviation 0.
    deviation = std::sqrt(sq / (n - 1));
}

double Median(const TFloatArray& values) {
    double m, d;
    MedianAndStdDev(values, m, d);
    return m;
}

bool IsAlmostEqual(double a, double b, double tolerance) {
    // The difference is taken relative to the larger value, but never to less than 1, so small
    // values are compared absolutely. 1000 and 1001 differ by about 0.001 and pass a tolerance of
    // 0.01. The comparison is strict: with tolerance 0 even identical values fail.
    return std::fabs(a - b) / std::max({a, b, 1.0}) < std::fabs(tolerance);
}

bool IsAlmostEqual(const std::vector<double>& a, const std::vector<double>& b, double tolerance) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!IsAlmostEqual(a[i], b[i], tolerance)) return false;
    return true;
}

bool IsAlmostEqual(const std::vector<float>& a, const std::vector<float>& b, double tolerance) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!IsAlmostEqual(a[i], b[i], tolerance)) return false;
    return true;
}

// Cuts the fraction off towards zero: 59.9 gives 59 and -3.7 gives -3.
double roundTemp(double value) { return std::trunc(value); }

namespace {

// The step for the value's size; values below 5 are scaled by ten first (step 1 or 5 on the scaled value).
void Step(double value, double& scaled, double& step, double& scale) {
    // The size is judged without the sign. On the original scale the steps are 0.1 below 1, 0.5
    // below 5, 1 below 10, 5 below 50, 10 below 100 and 50 from there on.
    const double a = std::fabs(value);
    scale = 1;
    if (a < 1) {
        scale = 10, step = 1;
    } else if (a < 5) {
        scale = 10, step = 5;
    } else if (a < 10) {
        step = 1;
    } else if (a < 50) {
        step = 5;
    } else if (a < 100) {
        step = 10;
    } else {
        step = 50;
    }
    scaled = value * scale;
}

} // namespace

double veltraFloor(double value) {
    if (value >= 9.2233720368547758e18)
        throw EEMException(NelkoFmt, "%f is too large for computeFloor to handle", {value}, 1020, NelkoES_Warning);
    double v, s, scale;
    Step(value, v, s, scale);
    // Truncation moves towards zero, so a negative value between two steps needs one more step
    // down. 3.7 is scaled to 37 with step 5 and gives 35, returned as 3.5; -3.7 gives -35, then
    // -40, returned as -4.
    double r = std::trunc(std::trunc(v) / s) * s;
    const double q = v / s;
    if (q - std::trunc(q) < 0) r -= s;
    return r / scale;
}

double veltraCeil(double value) {
    double v, s, scale;
    Step(value, v, s, scale);
    double r = std::trunc(std::trunc(v) / s) * s;
    const double q = v / s;
    // Only a positive remainder needs a step up: 123 with step 50 goes from 100 to 150, while 150
    // stays. For -3.7 truncation has already moved up to -3.5.
    if (q - std::trunc(q) > 0) r += s;
    return r / scale;
}

// Fills the list with the enum's descriptions and strips the prefix they share. Each item's object
// pointer carries its position as a number and must not be dereferenced or freed.
void ClearTextEnums(Rtl::PTypeInfo enumType, Rtl::TStrings* list) {
    list->Clear();
    Rtl::TStringList texts;
    QblTypInfo::GetEnumDescriptions(enumType, &texts);
    for (int i = 0; i < texts.Count(); ++i)
        list->AddObject(texts.Strings(i), reinterpret_cast<Rtl::TObject*>(static_cast<std::intptr_t>(i)));
    if (list->Count() == 0) return;
    const std::string first = list->Strings(0);
    std::size_t upper = std::string::npos;
    // The prefix ends before the first capital after the first character, so a leading capital
    // does not count: "ModeSingle" gives the prefix "Mode" and the item "Single". Items that do
    // not start with the prefix stay whole.
    for (std::size_t i = 1; i < first.size(); ++i)
        if (std::isupper(static_cast<unsigned char>(first[i]))) {
            upper = i;
            break;
        }
    if (upper == std::string::npos) return;
    const std::string prefix = first.substr(0, upper);
    for (int i = 0; i < list->Count(); ++i) {
        std::string s = list->Strings(i);
        if (s.rfind(prefix, 0) == 0) list->SetStrings(i, s.substr(prefix.size()));
    }
}

// A negative count is raised to 0; converted to an unsigned size it would ask for an enormous
// array.
std::vector<bool> initBooleanArray(int count, bool value) { return std::vector<bool>(std::max(count, 0), value); }

bool hasMultipleChannelProperties(IEMIntegerSet* channels, IPropertyTypeList* types) {
    if (!channels || channels->GetCount() <= 1 || !types) return false;
    for (std::int32_t i = 0; i < types->GetCount(); ++i) {
        Intf<Rtl::IInterface> item = types->GetItems(i);
        // Null items and items without the interface are skipped; the first channel property found
        // settles the answer.
        Intf<ISamplePropertyType> sample = item ? Rtl::Supports<ISamplePropertyType>(item) : nullptr;
        if (sample && sample->GetIsChannelProperty()) return true;
    }
    return false;
}

void AbstractError(const std::string& className, const std::string& methodName) {
    throw EEMAbstractException(NelkoFmt, "Class \"%s\" needs to override \"%s\" and not call inherited.",
                               {className, methodName}, 1021, NelkoES_Warning);
}

// ---- Through the GUI host

namespace {

class TSaveCursor : public Rtl::TInterfacedObject, public ISaveCursor {
    TN_CLASS(TSaveCursor, Rtl::TInterfacedObject, ISaveCursor)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The current cursor is read before the body replaces it. Nested guards must be released in
    // reverse order, or the last one released brings back a cursor set by another guard.
    explicit TSaveCursor(tcGUI::TCursor cursor) : FSaved(tcGUI::GuiHost().ScreenCursor()) {
        tcGUI::GuiHost().SetScreenCursor(cursor);
    }
    ~TSaveCursor() override { tcGUI::GuiHost().SetScreenCursor(FSaved); }

private:
    tcGUI::TCursor FSaved;
};

class TSaveRTFTabs : public Rtl::TInterfacedObject, public ISaveRTFTabs {
    TN_CLASS(TSaveRTFTabs, Rtl::TInterfacedObject, ISaveRTFTabs)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TSaveRTFTabs(tcGUI::TUiWindow* edit, const std::vector<int>& tabs) : FEdit(edit) {
        // The old tab stops must be read before the new ones overwrite them. The window is held by
        // plain pointer and has to outlive this object.
        tcGUI::GuiHost().GetTabStops(edit, FSaved);
        tcGUI::GuiHost().SetTabStops(edit, std::vector<std::int32_t>(tabs.begin(), tabs.end()));
    }
    ~TSaveRTFTabs() override { tcGUI::GuiHost().SetTabStops(FEdit, FSaved); }

private:
    tcGUI::TUiWindow* FEdit;
    std::vector<std::int32_t> FSaved;
};

class TSaveAlignment : public Rtl::TInterfacedObject, public ISaveAlignment {
    TN_CLASS(TSaveAlignment, Rtl::TInterfacedObject, ISaveAlignment)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TSaveAlignment(tcGUI::TUiWindow* control) : FControl(control) {
        tcGUI::GuiHost().SetChildAlignment(control, false);
    }
    // Turns alignment on whatever it was before, so with two guards on one control the first
    // release already enables it.
    ~TSaveAlignment() override { tcGUI::GuiHost().SetChildAlignment(FControl, true); }

private:
    tcGUI::TUiWindow* FControl;
};

} // namespace

// The caller has to keep the returned interface for as long as the cursor should stay; a discarded
// result puts the old one back at once.
Intf<ISaveCursor> ChangeCursor(tcGUI::TCursor cursor) {
    return Intf<ISaveCursor>(static_cast<ISaveCursor*>(Rtl::New<TSaveCursor>(cursor)));
}

Intf<ISaveRTFTabs> ChangeTabs(tcGUI::TUiWindow* richEdit, const std::vector<int>& tabs) {
    if (!richEdit) throw EEMException("A rich edit must be assigned when calling ChangeTabs.", NelkoES_Warning);
    return Intf<ISaveRTFTabs>(static_cast<ISaveRTFTabs*>(Rtl::New<TSaveRTFTabs>(richEdit, tabs)));
}

Intf<ISaveAlignment> SafelyDisableAlignment(tcGUI::TUiWindow* control) {
    if (!control) throw EEMException("aControl must be assigned when calling CreateSafeAlignment.", NelkoES_Warning);
    return Intf<ISaveAlignment>(static_cast<ISaveAlignment*>(Rtl::New<TSaveAlignment>(control)));
}

tcGUI::TUiBitmap* iconToImage(tcGUI::TUiBitmap* icon) { return tcGUI::GuiHost().IconToImage(icon); }

// The message is written on both paths: the host's error text on failure, empty on success, so an
// old text does not survive.
bool printerIsOK(const std::string& printerName, std::string& message) {
    std::string error;
    if (!tcGUI::GuiHost().CanOpenPrinter(printerName, error)) {
        message = "Failed to get the printer attributes.\r\n" + error;
        return false;
    }
    // Print queues always spool here: the direct-printing refusal cannot arise.
    message.clear();
    return true;
}

} // namespace BaseModel::uZDutils
