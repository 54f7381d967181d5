/*
 * Parses a line-based reply into two filter wheels and lets callers read single filters from them.
 * One reader walks the lines front to back, so the excitation wheel, the emission wheel and the
 * optional references must be taken in exactly that order. Required lines throw when missing,
 * while the references and the scaling factor at the end fall back to -1.
 */
#include "service/framework/definitions/InstrumentFiltersBO.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

namespace ServiceDefinitions {

namespace {

// Reads the lines one after the other; a line past the end is a list error, as the index beyond a list is.
struct TLineReader {
    // Only a reference, so the list must outlive the reader.
    const Rtl::TStrings& Lines;
    int Next = 0;
    int Take() {
        if (Next >= Lines.Count()) throw Rtl::EStringListError(Rtl::Format(Rtl::Messages::ListIndexError, Next));
        return Rtl::StrToInt(Rtl::Trim(Lines.Strings(Next++)));
    }
    // Moves on even past the end, so each further call gives -1 as well.
    int TakeOrAbsent() { return TDetection::GetFilterValue(Lines, Next++); }
};

// Reads a count line and then eight lines per filter: position, value and six parameters. A count
// of 2 uses 1 + 16 = 17 lines; a count of 0 leaves the wheel empty.
void ReadWheel(TLineReader& reader, TFilterWheel& wheel) {
    wheel.Clear();
    const int count = reader.Take();
    for (int i = 0; i < count; ++i) {
        const int position = reader.Take();
        const int value = reader.Take();
        std::array<int, 6> parameters{};
        for (int& p : parameters) p = reader.Take();
        wheel.Insert(position, value, parameters);
    }
}
} // namespace

TFilter::TFilter(int position, int value, const std::array<int, 6>& parameters)
    : Position(position), Value(value), FParameters(parameters) {}

void TFilterWheel::Insert(int position, int value, const std::array<int, 6>& parameters) {
    FFilters.push_back(std::make_unique<TFilter>(position, value, parameters));
}

// The pointer stays valid while filters are added, as each is allocated on its own, but not after
// Clear or the wheel's end.
TFilter* TFilterWheel::Items(int index) const {
    if (index < 0 || index >= Count()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    return FFilters[static_cast<std::size_t>(index)].get();
}

void TFilterWheel::SetMarkerRefPosition(int index) {
    if (index >= 0) Items(index)->MarkerRef = true;
}

void TFilterWheel::SetLampIntensityRefPosition(int index) {
    if (index >= 0) Items(index)->LampIntensityRef = true;
}

TDetection::TDetection(const std::string& reply, bool withReferences) {
    if (reply.empty()) return;
    try {
        Rtl::TStringList lines;
        lines.SetText(reply);
        TLineReader reader{lines};
        ReadWheel(reader, FExcitation);
        ReadWheel(reader, FEmission);
        if (withReferences) {
            // These six values are not kept, but they must be present and numeric, or the reply is
            // rejected.
            for (int i = 0; i < 6; ++i) reader.Take();
            // An absent reference arrives as -1, which marks no filter.
            FExcitation.SetMarkerRefPosition(reader.TakeOrAbsent());
            FEmission.SetMarkerRefPosition(reader.TakeOrAbsent());
            FExcitation.SetLampIntensityRefPosition(reader.TakeOrAbsent());
            FluorescenceScalingFactor = reader.TakeOrAbsent();
        }
    } catch (const Rtl::Exception& e) {
        throw Rtl::Exception("Invalid parameter on GetFilters command received: " + e.Message());
    }
}

int TDetection::GetFilterValue(const Rtl::TStrings& lines, int index) {
    if (index >= lines.Count()) return -1;
    return Rtl::StrToInt(Rtl::Trim(lines.Strings(index)));
}

void TDetection::GetExitationFilter(int index, int& position, int& value, bool& markerRef, bool& lampIntensityRef) const {
    // Returns before the index is checked; with a filled wheel, a bad index raises EListError from
    // Items.
    if (FExcitation.Count() == 0) return;
    const TFilter* f = FExcitation.Items(index);
    position = f->Position;
    value = f->Value;
    markerRef = f->MarkerRef;
    lampIntensityRef = f->LampIntensityRef;
}

void TDetection::GetEmissionFilter(int index, int& position, int& value, bool& markerRef) const {
    if (FEmission.Count() == 0) return;
    const TFilter* f = FEmission.Items(index);
    position = f->Position;
    value = f->Value;
    markerRef = f->MarkerRef;
}

} // namespace ServiceDefinitions
