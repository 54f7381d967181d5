/*
 * Lists the acquiring segments of an imported ATF file set as program records, and supplies the
 * sample records, their list and two text helpers. TtnProtocols::Build walks the programs and
 * segments of the ABT file and takes the time range of each recorded segment from the parallel
 * arrays of the FLO file, matched by program and segment number. New records go straight into an
 * interface list, and the typed GetItem methods cast the stored interface back. The two
 * CreateInstance factories return empty lists through their interfaces.
 */
#include "model/support/impTNS3ATFUtil.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <limits>

namespace BaseModelSupport {

namespace {

// The name after the last folder separator; the older files hold Windows paths.
std::string WithoutFolder(const std::string& path) {
    // Both separators are searched and the later one wins: "C:\data/run.abt" gives "run.abt". A
    // path that ends in a separator gives an empty name.
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExtension(const std::string& name) {
    // Cuts at the last dot, so "run.v2.abt" gives "run.v2". Strip the folder first: in "a.b/run"
    // the last dot belongs to the folder and the result would be "a".
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

// ---- Texts

std::string AsString(Ttn3YAxis axis) {
    // Indexed by the enum value, so the texts must stay in the order of Ttn3YAxis. Values above
    // frUnknown get the frUnknown text.
    static const char* const texts[] = {"F1",    "F2",    "F3",         "F1/F2",      "F1/F3", "F2/F1",  "F2/F3",
                                        "F3/F1", "F3/F2", "F2/F1 back", "F3/F1 back", "None",  "Unknown"};
    return axis <= frUnknown ? texts[axis] : texts[frUnknown];
}

std::string AsString(IAbtCCHeaderInfo* info) {
    if (!info || info->GetIsEmpty()) return "[CCC description not available]";
    std::string result;
    // Each part is added only when its value is present. Destination "D:\c\new.abt" and source
    // "D:\r\old.abt" without a date give "new.abt based on old": the destination keeps its
    // extension, the source loses it.
    if (!info->GetDestinationFile().empty()) result = WithoutFolder(info->GetDestinationFile());
    if (!info->GetSourceFile().empty())
        result += " based on " + WithoutExtension(WithoutFolder(info->GetSourceFile()));
    const Rtl::TDateTime when = info->GetCalibrationABTDateTime();
    if (when != AbtNoDate) {
        if (!result.empty()) result += ", ";
        result += " run on " + BaseRuntime::tcUtil::PrettyDateTime(when, true);
    }
    return result;
}

// ---- TtnSample

void TtnSample::Clear() {
    // These are the values of the member initialisers in the header, so a cleared sample equals a
    // new one. Keep the two in step.
    FConcentration = 0;
    FCopyOf = 0;
    FHasRotorPosition = false;
    FIndex = 0;
    FName.clear();
    FNotes.clear();
    FNumber = 0;
    FRotorPosition = 0;
    FSampleType = stUnknown;
}

void TtnSample::Assign(Itn3Sample* source) {
    // Clearing comes first, so a null source leaves an empty sample. The source must be another
    // object, because its values are read after the clearing.
    Clear();
    if (!source) return;
    FConcentration = source->GetConcentration();
    FCopyOf = source->GetCopyOf();
    FHasRotorPosition = source->GetHasRotorPosition();
    FIndex = source->GetIndex();
    FName = source->GetName();
    FNotes = source->GetNotes();
    FNumber = source->GetNumber();
    FRotorPosition = source->GetRotorPosition();
    FSampleType = source->GetSampleType();
}

// ---- TtnSamples

Rtl::Intf<Itn3Sample> TtnSamples::Add() {
    Rtl::Intf<Itn3Sample> sample(static_cast<Itn3Sample*>(Rtl::New<TtnSample>()));
    // The qualified name is needed because the parameterless Add of this class hides the one in
    // the base. The returned reference is the listed sample itself, so changes made through it
    // show in the list.
    TInterfaceList::Add(sample.get());
    return sample;
}

Rtl::Intf<Itn3Samples> TtnSamples::Clone() {
    Rtl::Intf<Itn3Samples> copy = Cotn3Samples::CreateInstance();
    // Each sample is copied into a new record, so later edits to the copy leave this list's
    // samples alone.
    for (std::int32_t i = 0, n = Count(); i < n; ++i) copy->Add()->Assign(GetItem(i).get());
    return copy;
}

Rtl::Intf<Itn3Sample> TtnSamples::GetItem(std::int32_t index) { return Rtl::As<Itn3Sample>(TInterfaceList::Get(index)); }

void TtnSamples::SetItem(std::int32_t index, Itn3Sample* sample) { TInterfaceList::Put(index, sample); }

Rtl::Intf<Itn3Samples> Cotn3Samples::CreateInstance() {
    return Rtl::Intf<Itn3Samples>(static_cast<Itn3Samples*>(Rtl::New<TtnSamples>()));
}

// ---- TtnProtocols

Rtl::Intf<Itn3Protocol> TtnProtocols::GetItem(std::int32_t index) {
    return Rtl::As<Itn3Protocol>(TInterfaceList::Get(index));
}

Ttn3YAxis TtnProtocols::YAxisOf(TAbtProgramFluor numerator, TAbtProgramFluor denominator) {
    // Rows are the numerators F1 to F3, columns the numeric value of the denominator, with the
    // numerator alone in column 0. F2 over F3 reads row 1, column 3 and gives frF2F3; a channel
    // over itself gives frUnknown.
    static const Ttn3YAxis table[3][5] = {
        {frF1, frUnknown, frF1F2, frF1F3, frUnknown},
        {frF2, frF2F1, frUnknown, frF2F3, frUnknown},
        {frF3, frF3F1, frF3F2, frUnknown, frUnknown},
    };
    if (numerator < abtpfF1 || numerator > abtpfF3 || denominator > abtpfUnknown) return frUnknown;
    return table[numerator - abtpfF1][denominator];
}

void TtnProtocols::Build(IatfData* data) {
    // The old records and the old data reference go before the null test, so Build(nullptr) leaves
    // an empty list without data.
    Clear();
    FData = data;
    if (!data) return;
    Rtl::Intf<IatfFileFLO> flo = data->GetFileFLO();
    const std::int32_t rows = flo->GetCount();
    const TtcWordArray programNumbers = flo->GetProgramNumbers();
    const TtcWordArray segmentNumbers = flo->GetSegmentNumbers();
    const TtcDoubleArray times = flo->GetTimes();
    // Finds the smallest and largest time among the rows of one segment by scanning all rows. With
    // times 0, 2, 4, 6 and the segment on the middle two rows the range is 2 to 4.
    auto span = [&](std::int32_t program, std::int32_t segment, long double& start, long double& end) {
        start = 1.7e308L;
        end = -1.7e308L;
        for (std::int32_t k = 0; k < rows; ++k) {
            if (programNumbers[k] == program && segmentNumbers[k] == segment) {
                start = std::min<long double>(start, times[k]);
                end = std::max<long double>(end, times[k]);
            }
        }
        // The start value is still there, so no row matched: the range becomes the times of the
        // first and last row (0 to 6 in the case above), or 0 to 0 without rows.
        if (start == 1.7e308L) {
            start = rows == 0 ? 0 : times[0];
            end = rows == 0 ? 0 : times[rows - 1];
        }
    };
    Rtl::Intf<IAbtPrograms> programs = data->GetFileABT()->GetPrograms();
    for (std::int32_t i = 0; i < programs->GetSize(); ++i) {
        Rtl::Intf<IAbtProgram> program = programs->GetItem(i);
        Rtl::Intf<IAbtSegments> segments = program->GetSegments();
        for (std::int32_t j = 0; j < segments->GetSize(); ++j) {
            Rtl::Intf<IAbtSegment> segment = segments->GetItem(j);
            const TAbtSegmentMode mode = segment->GetAcquisitionMode();
            // Segments with other acquisition modes get no record, so a position in this list can
            // differ from SegmentIndex. If segment 0 is skipped, the first record has SegmentIndex
            // 1.
            if (mode != abtsmSingle && mode != abtsmContinuous && mode != abtsmStep) continue;
            TtnProtocol* record = Rtl::New<TtnProtocol>();
            // The list holds the record from here on; the raw pointer serves only to fill in the
            // fields.
            TInterfaceList::Add(static_cast<Itn3Protocol*>(record));
            record->YAxis = YAxisOf(program->GetNumerator(), program->GetDenominator());
            record->IsCycling = program->GetNumCycles() > 1;
            record->Description = program->GetDescription();
            record->ProgramName = program->GetProgramName();
            record->ProgramType = program->GetProgramType();
            record->ProgramIndex = i;
            record->SegmentIndex = j;
            record->SegmentValue = segment->GetValue();
            // The match uses the numbers stored in the file, not the loop positions i and j.
            span(program->GetValue(), segment->GetValue(), record->StartTime, record->EndTime);
        }
    }
}

Rtl::Intf<Itn3Protocols> Cotn3Protocols::CreateInstance() {
    return Rtl::Intf<Itn3Protocols>(static_cast<Itn3Protocols*>(Rtl::New<TtnProtocols>()));
}

} // namespace BaseModelSupport
