/*
 * Reads the samples of an ABT file from either of two section layouts and writes them as rows or
 * XML. Both layouts match rows to samples by position, but they differ in precedence: older rows
 * only add samples at places not yet taken, while data rows overwrite what stands there. When a
 * file has both sections, the values of the data rows therefore win in either order. Rows with an
 * unexpected number of fields are skipped without an error and take up no position.
 */
#include "model/support/uAbtSamples.h"

#include "model/support/uAbtText.h"
#include "model/support/uAbtXMLUtil.h"
#include "platform/rtl/SysUtils.h"

namespace BaseModelSupport {

using namespace BaseRuntime;
using namespace uAbtText;
using namespace uAbtXMLUtil;

namespace {

const std::string SamplesLineEnd = "\r\n";

// Only the first character after trimming counts, in either case: " std" gives abtstStandard, and
// a blank field gives abtstUnknown.
TAbtSampleType TypeFromLetter(const std::string& field) {
    const std::string t = Rtl::UpperCase(Rtl::Trim(field));
    if (t.empty()) return abtstUnknown;
    switch (t[0]) {
    case 'S': return abtstStandard;
    case 'N': return abtstNegative;
    case 'P': return abtstPositive;
    default: return abtstUnknown;
    }
}

} // namespace

// ---- TAbtSample

void TAbtSample::Clear() {
    FConcentration = 0;
    FCopyOf = 0;
    FHasRotorPosition = false;
    FName.clear();
    FNotes.clear();
    FRotorPosition = 0;
    FSampleType = abtstUnknown;
}

std::string TAbtSample::GetAsXML() {
    // The copy number and the rotor position are written only when they are set, so an absent
    // element means "none" to the reader.
    return tcXML::BuildXMLNode(
        "abtSample", tcXML::BuildXMLFloat("Concentration", FConcentration) +
                         (FCopyOf >= 1 ? tcXML::BuildXMLInt("CopyOf", FCopyOf) : std::string()) +
                         tcXML::BuildXMLStr("Name", FName) + tcXML::BuildXMLStr("Notes", FNotes) +
                         (FHasRotorPosition ? tcXML::BuildXMLInt("RotorPosition", FRotorPosition) : std::string()) +
                         tcXML::BuildXMLStr("SampleType", SampleTypeToken(FSampleType)));
}

void TAbtSample::ParseXML(IxmlReader* reader) {
    Clear();
    if (!StandsOn(reader, "abtSample")) return;
    FConcentration = ChildFloat(reader, "Concentration");
    FCopyOf = ChildInt32(reader, "CopyOf");
    FName = ChildText(reader, "Name");
    FNotes = ChildText(reader, "Notes");
    FRotorPosition = ChildInt32(reader, "RotorPosition");
    FSampleType = SampleTypeFromToken(ChildText(reader, "SampleType"));
    // XML carries no flag of its own for the position, so a value other than 0 stands for its
    // presence.
    FHasRotorPosition = FRotorPosition != 0;
}

// ---- TAbtSamples

Rtl::Intf<IAbtSample> TAbtSamples::GetItem(std::int32_t index) {
    if (index < 0 || index >= GetSize()) RaiseIndexError("TAbtSamples", 1193);
    return FItems[static_cast<std::size_t>(index)];
}

bool TAbtSamples::GetSampleIsEmpty(std::int32_t index) {
    // A sample counts as empty while it bears its default name: at index 0 that is "Sample 1". The
    // index is widened before 1 is added, so the sum cannot overflow.
    return GetItem(index)->GetName() == "Sample " + Rtl::IntToStr(static_cast<std::int64_t>(index) + 1);
}

Rtl::Intf<IAbtSampleImpl> TAbtSamples::Add() {
    TAbtSample* sample = Rtl::New<TAbtSample>();
    FItems.emplace_back(static_cast<IAbtSample*>(sample));
    // Returns the filling interface of the object already in the list, so the parsers complete the
    // entry in place.
    return Rtl::Intf<IAbtSampleImpl>(static_cast<IAbtSampleImpl*>(sample));
}

void TAbtSamples::ReadOlderRows(const TtcStringArray& lines) {
    std::int32_t k = -1;
    for (std::int32_t i = 1; i < lines.Length(); ++i) {
        const TtcStringArray fields = Split("\t", lines[i]);
        if (fields.Length() != 3 && fields.Length() != 4) continue;
        ++k;
        // With two samples present and four valid rows, rows 0 and 1 are passed over and rows 2
        // and 3 are added.
        if (GetSize() != k) continue; // a sample already stands at this place
        auto sample = Add();
        sample->SetName(fields[0]);
        sample->SetSampleType(StrToTrunc(fields[1]) == 1 ? abtstStandard : abtstUnknown);
        sample->SetConcentration(StrToFloat(fields[2]));
        const bool hasPosition = fields.Length() == 4;
        sample->SetHasRotorPosition(hasPosition);
        // Without a fourth field the position is the sample's place counted from 1, as GetSize()
        // already includes it; the flag stays false to show that the file did not give it.
        sample->SetRotorPosition(hasPosition ? StrToTrunc(fields[3]) : GetSize());
    }
}

void TAbtSamples::ReadDataRows(const TtcStringArray& lines) {
    std::int32_t k = -1;
    for (std::int32_t i = 1; i < lines.Length(); ++i) {
        TtcStringArray fields = Split("\t", lines[i], 6);
        // Blank fields at the end are not counted, so a row whose sixth field is blank passes as
        // one with five and sets no notes.
        std::int32_t count = fields.Length();
        while (count > 0 && Rtl::Trim(fields[count - 1]).empty()) --count;
        if (count != 5 && count != 6) continue;
        ++k;
        // The place k is at most GetSize(), because it grows by one per accepted row and a missing
        // sample is added at once. The index into FItems is therefore valid.
        Rtl::Intf<IAbtSampleImpl> sample =
            GetSize() == k ? Add() : Rtl::As<IAbtSampleImpl>(FItems[static_cast<std::size_t>(k)]);
        sample->SetName(fields[0]);
        const std::int32_t position = StrToTrunc(fields[1]);
        sample->SetRotorPosition(position);
        // A position of 0 or below means that none was given; the writer then falls back on the
        // place in the list.
        sample->SetHasRotorPosition(position > 0);
        sample->SetSampleType(TypeFromLetter(fields[2]));
        sample->SetCopyOf(StrToTrunc(fields[3]));
        sample->SetConcentration(StrToFloat(fields[4]));
        if (count == 6) sample->SetNotes(fields[5]);
    }
}

void TAbtSamples::SetAsABTString(const std::string& text) {
    const std::string trimmed = Rtl::Trim(text);
    // Blank text leaves the samples already read untouched.
    if (trimmed.empty()) return;
    const TtcStringArray lines = Split(SamplesLineEnd, trimmed);
    const std::string upper = Rtl::UpperCase(trimmed);
    if (upper.find("^SAMPLES:") != std::string::npos) ReadOlderRows(lines);
    else if (upper.find("^SAMPLE DATA:") != std::string::npos) ReadDataRows(lines);
}

std::string TAbtSamples::GetAsABTString() {
    std::string text;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        auto& s = FItems[i];
        // A third sample without a position of its own is written with 3.
        const std::int64_t position = s->GetHasRotorPosition() ? s->GetRotorPosition() : static_cast<std::int64_t>(i) + 1;
        text += s->GetName() + "\t" + Rtl::IntToStr(position) + "\t" + SampleTypeLetter(s->GetSampleType()) + "\t" +
                Rtl::IntToStr(s->GetCopyOf()) + "\t" + FormatG(s->GetConcentration()) + "\t" + s->GetNotes() + SamplesLineEnd;
    }
    return text;
}

std::string TAbtSamples::GetAsXML() {
    if (FItems.empty()) return tcXML::EmptyTag("abtSampleCollection");
    std::string content;
    for (auto& s : FItems) content += s->GetAsXML();
    return tcXML::BuildXMLNode("abtSampleCollection", content);
}

void TAbtSamples::ParseXML(IxmlReader* reader) {
    Clear();
    if (!StandsOn(reader, "abtSampleCollection")) return;
    for (std::int32_t i = 0, n = ChildCount(reader); i < n; ++i) {
        TAbtSample* sample = Rtl::New<TAbtSample>();
        Rtl::Intf<IAbtSample> keep(static_cast<IAbtSample*>(sample));
        sample->ParseXML(ChildAt(reader, i).get());
        // Each child adds one sample without a check for emptiness, so places in the list match
        // those of the child elements.
        Append(keep.get());
    }
}

} // namespace BaseModelSupport
