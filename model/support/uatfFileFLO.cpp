/*
 * Holds the fluorescence acquisitions of a run as parallel arrays, one entry per row, and moves
 * them between tab-separated text, an IFF image inside XML and memory. ImportFile needs an ABT
 * file that is already valid: it splits each line, lets the first data row fix the model, stores
 * the row through AddRow and lets Synchronise bring the program and segment lists of the ABT file
 * in line with it. FCount is the number of rows in use and FCapacity the length of the arrays.
 * GetAsXML and ParseXML carry the same arrays through an image whose chunk order both must share.
 */
#include "model/support/uatfFileFLO.h"

#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/xml/tcXML.h"
#include "model/intDUDuvModel.h"
#include "model/support/uAbtPrograms.h"
#include "model/support/uAbtText.h"
#include "model/support/uAbtXMLUtil.h"
#include "model/support/uAtfFileUtil.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace BaseModelSupport {

using namespace uAbtXMLUtil;
using namespace uAtfFileUtil;
namespace tcXML = BaseRuntime::tcXML;

namespace {

// Any first character other than a digit makes a header, a blank or a minus sign included; an
// empty line does not count as one.
bool IsHeaderLine(std::string_view line) { return !line.empty() && !(line[0] >= '0' && line[0] <= '9'); }

bool IsBlankField(std::string_view field) {
    // Control characters count as blank too. Without the unsigned cast, bytes above 127 would be
    // negative where char is signed and would pass as blank.
    return std::all_of(field.begin(), field.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// At most 18 fields, the last keeping the rest of the line; blank fields at the end dropped.
std::int32_t SplitRow(std::string_view line, std::string_view (&fields)[18]) {
    std::int32_t n = 0;
    std::size_t pos = 0;
    for (;;) {
        // The eighteenth field takes whatever is left, tabs included, so the array of 18 cannot be
        // overrun.
        if (n == 17) {
            fields[n++] = line.substr(pos);
            break;
        }
        const std::size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) {
            fields[n++] = line.substr(pos);
            break;
        }
        fields[n++] = line.substr(pos, tab - pos);
        pos = tab + 1;
    }
    while (n > 0 && IsBlankField(fields[n - 1])) --n;
    return n;
}

double Number(std::string_view field) { return Rtl::StrToFloat(field); }

// Fractions are cut off, so 3.7 becomes 3 and 65535.9 becomes 65535, while 65536 is refused. The
// negated test also refuses NaN, whose conversion to an integer would be undefined.
std::uint16_t WordNumber(std::string_view field) {
    const double t = std::trunc(Number(field));
    if (!(t >= 0 && t <= 65535)) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return static_cast<std::uint16_t>(t);
}

std::string FormatG(double value) { return uAbtText::FormatG(value); }

// Gives every channel the same number of rows, so one row index is valid across the matrix.
void ResizeMatrix(TtcFloatMatrix& m, std::int32_t capacity) {
    for (TtcDoubleArray& row : m) row.SetLength(capacity);
}

// Each call moves on to the next chunk, so the order of the calls in ParseXML is the file format.
TtcWordArray ReadWords(BaseRuntime::ItcIFF* form) { return form->GetNextChunk()->GetAsWordArray(); }
TtcDoubleArray ReadDoubles(BaseRuntime::ItcIFF* form) { return form->GetNextChunk()->GetAsDoubleArray(); }

} // namespace

// These tokens are what the XML stores; AtfModelFromToken must know each of them, and both fall
// back to the unknown model.
std::string AtfModelToken(TatfModel model) {
    switch (model) {
    case atfmTN24: return "TN24";
    case atfmTN32: return "TN32";
    case atfmVKT1: return "VKT1";
    default: return "unknown";
    }
}

TatfModel AtfModelFromToken(const std::string& token) {
    if (token == "TN24") return atfmTN24;
    if (token == "TN32") return atfmTN32;
    if (token == "VKT1") return atfmVKT1;
    return atfmTNUnknown;
}

// What Synchronise remembers from row to row during one import. -1 means that no program or
// segment has been met yet.
struct TatfFileFLO::TSync {
    std::int32_t Program = -1;
    std::int32_t Segment = -1;
    // The highest cycle seen since the current program began; it becomes that program's cycle
    // count when the program ends.
    std::int32_t HighestCycle = 0;
    // Counts added programs and segments together over the whole import, against the limit
    // MaxSynchronisedItems.
    std::int32_t Added = 0;
};

TatfFileFLO::TatfFileFLO() { Clear(); }

// New channels get rows of the current capacity at once, so the channel count can change after
// SetCapacity, as ImportFile does for 18 columns.
void TatfFileFLO::SetChannelCount(std::int32_t n) {
    FFluorescence.SetLength(n);
    FGains.SetLength(n);
    ResizeMatrix(FFluorescence, FCapacity);
    ResizeMatrix(FGains, FCapacity);
}

void TatfFileFLO::Clear() {
    FCapacity = 0;
    FCount = 0;
    FCycleNumbers = {};
    FProgramNumbers = {};
    FSampleNumbers = {};
    FSegmentNumbers = {};
    FTemperatures = {};
    FTimes = {};
    FFluorescence = {};
    FGains = {};
    // Has to follow the reset of FCapacity, which sets the row length of the new matrices.
    SetChannelCount(3);
    FModel = atfmTNUnknown;
    FGotF = false;
    FLoaded = false;
    FFileName.clear();
    FErrorMessage.clear();
    FImportedFromDisk = false;
}

// Grows or shrinks all arrays together and keeps FCount within them. ImportFile also calls it at
// its end to cut the arrays to the rows really read.
void TatfFileFLO::SetCapacity(std::int32_t n) {
    FCycleNumbers.SetLength(n);
    FProgramNumbers.SetLength(n);
    FSampleNumbers.SetLength(n);
    FSegmentNumbers.SetLength(n);
    FTemperatures.SetLength(n);
    FTimes.SetLength(n);
    FCapacity = n;
    ResizeMatrix(FFluorescence, n);
    ResizeMatrix(FGains, n);
    if (FCount > n) FCount = n;
}

// Valid channels are 0 to 2, or 0 to 5 after an import with 18 columns; other values raise an
// exception instead of reading past the matrix.
TtcDoubleArray TatfFileFLO::GetItem(std::int32_t channel) {
    if (channel < 0 || channel > FFluorescence.High())
        throw BaseModel::EEMException(std::string(ClassName()) + ".GetItem: index not in range 0.." +
                                          std::to_string(FFluorescence.High()) + ".",
                                      1195, BaseRuntime::NelkoES_Warning);
    return FFluorescence[channel];
}

TtcDoubleArray TatfFileFLO::GetGains(std::int32_t channel) {
    if (channel < 0 || channel > FGains.High())
        throw BaseModel::EEMException(std::string(ClassName()) + ".GetGains: index not in range 0.." +
                                          std::to_string(FGains.High()) + ".",
                                      1196, BaseRuntime::NelkoES_Warning);
    return FGains[channel];
}

// Six leading columns are followed by one fluorescence column per channel and, except for TN24,
// one gain column per channel. Any failure is raised before FCount changes.
void TatfFileFLO::AddRow(const std::string_view (&fields)[18], std::int32_t n) {
    const std::int32_t channels = FFluorescence.Length();
    // The counts follow from the layout: 6 + 3 = 9, 6 + 3 + 3 = 12 and 6 + 6 + 6 = 18. A longer
    // row is accepted and its extra columns are not read.
    const std::int32_t needed = FModel == atfmTN24 ? 9 : FModel == atfmTN32 ? 12 : 18;
    if (n < needed) throw Rtl::EListError("List index out of bounds (" + std::to_string(n) + ")");
    // The whole row is read before it counts, so a bad number leaves no half row behind.
    const std::uint16_t sample = WordNumber(fields[0]);
    const std::uint16_t program = WordNumber(fields[1]);
    const std::uint16_t segment = WordNumber(fields[2]);
    const std::uint16_t cycle = WordNumber(fields[3]);
    const double time = Number(fields[4]);
    const double temperature = Number(fields[5]);
    double fluorescence[6] = {};
    // TN24 rows carry no gains, so these ones are stored and a later division by the gain changes
    // nothing.
    double gains[6] = {1, 1, 1, 1, 1, 1};
    for (std::int32_t c = 0; c < channels; ++c) fluorescence[c] = Number(fields[6 + c]);
    if (FModel != atfmTN24) {
        for (std::int32_t c = 0; c < channels; ++c) {
            const double g = Number(fields[6 + channels + c]);
            // A gain of zero, below zero or NaN is replaced by 1.0, so the stored gains can be
            // used as divisors.
            gains[c] = g > 0 ? g : 1.0;
        }
    }
    // The doubling below needs a start above 0, since twice 0 would stay 0 and the loop would not
    // end.
    if (FCapacity == 0) SetCapacity(2048);
    while (FCount >= FCapacity) SetCapacity(2 * FCapacity);
    const std::int32_t row = FCount++;
    FSampleNumbers[row] = sample;
    FProgramNumbers[row] = program;
    FSegmentNumbers[row] = segment;
    FCycleNumbers[row] = cycle;
    FTimes[row] = time;
    FTemperatures[row] = temperature;
    for (std::int32_t c = 0; c < channels; ++c) {
        FFluorescence[c][row] = fluorescence[c];
        FGains[c][row] = gains[c];
    }
}

// Looks at the row AddRow has just stored, so it must run after it and once per row. Where the row
// names a program or segment the ABT file lacks, the lists are extended. Programs are addressed
// from 0, segments from 1.
void TatfFileFLO::Synchronise(TSync& sync, IFileABT* abtFile) {
    const std::int32_t row = FCount - 1;
    const std::int32_t p = FProgramNumbers[row];
    const std::int32_t s = FSegmentNumbers[row];
    const std::int32_t c = FCycleNumbers[row];
    Rtl::Intf<IAbtPrograms> programs = abtFile->GetPrograms();
    if (p != sync.Program) {
        // The program being left gets its highest cycle now; the last one has no successor and is
        // completed at the end of ImportFile.
        if (sync.Program != -1)
            Rtl::Supports<IAbtProgramImpl>(programs->GetItem(sync.Program))->SetNumCycles(sync.HighestCycle);
        sync.HighestCycle = 0;
        Rtl::Intf<IAbtProgramsImpl> list = Rtl::Supports<IAbtProgramsImpl>(programs);
        if (programs->GetSize() <= p) {
            // A damaged row could name program 65535: the list grows only so far.
            if (sync.Added + (p + 1 - programs->GetSize()) > MaxSynchronisedItems)
                throw Rtl::ERangeError("Program " + std::to_string(p + 1) + " would add more than " +
                                       std::to_string(MaxSynchronisedItems) + " programs and segments");
        }
        while (programs->GetSize() <= p) {
            Rtl::Intf<IAbtProgramImpl> added = Rtl::Supports<IAbtProgramImpl>(list->Add());
            added->SetValue(p);
            added->SetProgramName("Program " + std::to_string(p + 1) + " (not in ABT file)");
            ++sync.Added;
        }
        Rtl::Intf<IAbtProgramImpl> program = Rtl::Supports<IAbtProgramImpl>(programs->GetItem(p));
        if (program->GetProgramType() == abtptUnknown) program->SetProgramType(abtptRegular);
        // The name is completed before the description, because an empty description takes over
        // the name.
        if (Rtl::Trim(program->GetProgramName()).empty()) program->SetProgramName("Program " + std::to_string(p + 1));
        if (Rtl::Trim(program->GetDescription()).empty()) program->SetDescription(program->GetProgramName());
        sync.Program = p;
        // Forces the segment check below even when the new program starts with the same segment
        // number as the old one.
        sync.Segment = -1;
    }
    // Comes after the change of program, which resets the maximum to 0; otherwise the first row of
    // a new program would not count.
    if (c > sync.HighestCycle) sync.HighestCycle = c;
    if (s != sync.Segment) {
        Rtl::Intf<IAbtSegments> segments = programs->GetItem(p)->GetSegments();
        Rtl::Intf<IAbtSegmentsImpl> segmentList = Rtl::Supports<IAbtSegmentsImpl>(segments);
        if (segments->GetSize() < s && sync.Added + (s - segments->GetSize()) > MaxSynchronisedItems)
            throw Rtl::ERangeError("Segment " + std::to_string(s) + " would add more than " +
                                   std::to_string(MaxSynchronisedItems) + " programs and segments");
        while (segments->GetSize() < s) {
            TAbtSegment* segment = Rtl::New<TAbtSegment>();
            // Holds a reference to the new segment while it is filled and appended.
            Rtl::Intf<IAbtSegment> keep(static_cast<IAbtSegment*>(segment));
            segment->SetValue(s);
            segment->SetAcquisitionMode(abtsmUnknown);
            segmentList->Append(keep.get());
            ++sync.Added;
        }
        Rtl::Intf<IAbtSegmentImpl> segment = Rtl::Supports<IAbtSegmentImpl>(segments->GetItem(s - 1));
        // Just the segment the row names becomes single. With 1 segment and s = 3, two are added:
        // the second stays unknown unless a row names it, the third becomes single.
        if (segment->GetAcquisitionMode() == abtsmUnknown) segment->SetAcquisitionMode(abtsmSingle);
        sync.Segment = s;
    }
}

// Errors are reported through FErrorMessage. A missing or empty file, or a wrong column count,
// leaves FLoaded false; an exception in a row keeps the rows read before it and sets FLoaded true,
// so callers have to look at the message as well.
void TatfFileFLO::ImportFile(const std::string& fileName, IFileABT* abtFile) {
    Clear();
    if (!abtFile || !abtFile->GetIsValid()) return;
    const std::string found = FindBeside(fileName, ".FLO");
    // The expected name is kept even if no file was found, so the XML can still say which file was
    // meant.
    FFileName = ExpandFileName(found.empty() ? ChangeFileExt(fileName, ".FLO") : found);
    if (found.empty()) {
        FErrorMessage = "FLO file not found.";
        return;
    }
    const std::string bytes = ReadWholeFile(FFileName);
    // Tells GetAsXML that the rows came from a file; ParseXML leaves it false.
    FImportedFromDisk = true;
    const std::size_t lineCount = TLineCursor::Count(bytes);
    if (lineCount == 0) {
        FErrorMessage = "No data.";
        return;
    }
    // A damaged file of many short lines cannot make the arrays larger than its bytes can fill.
    SetCapacity(static_cast<std::int32_t>(std::min<std::size_t>({lineCount, bytes.size() / 17 + 1, INT32_MAX / 2})));
    FGotF = abtFile->GetGotF();

    TLineCursor cursor(bytes);
    std::string_view line;
    cursor.Next(line);
    bool haveLine = true;
    if (IsHeaderLine(line)) haveLine = cursor.Next(line);
    // A file with just a header goes through the loop once with an empty line, which has 0 columns
    // and is reported as such.
    if (!haveLine) line = {};
    TSync sync;
    try {
        do {
            std::string_view fields[18];
            const std::int32_t n = SplitRow(line, fields);
            // The first data row decides the model for the whole file; later rows are measured
            // against it in AddRow.
            if (FModel == atfmTNUnknown) {
                if (n == 9) FModel = atfmTN24;
                else if (n == 12) FModel = atfmTN32;
                else if (n == 18) {
                    FModel = atfmVKT1;
                    // Must happen before AddRow, which takes the number of channels from the
                    // matrix.
                    SetChannelCount(6);
                }
            }
            if (n != 9 && n != 12 && n != 18) {
                FErrorMessage = "\"" + FFileName + "\" has " + std::to_string(n) +
                                " columns. It must have either 9 or 12 columns.";
                return;
            }
            AddRow(fields, n);
            Synchronise(sync, abtFile);
            if (FGotF && FModel != atfmTN24) {
                const std::int32_t row = FCount - 1;
                for (std::int32_t c = 0; c < FFluorescence.Length(); ++c) {
                    // AddRow stores gains above 0, so this does not divide by zero. Setting the
                    // gain to 1.0 afterwards keeps later users from applying it a second time.
                    FFluorescence[c][row] = FFluorescence[c][row] / FGains[c][row];
                    FGains[c][row] = 1.0;
                }
            }
        } while (cursor.Next(line));
        // Completes the last program, which no change of program has closed.
        if (sync.Program != -1)
            Rtl::Supports<IAbtProgramImpl>(abtFile->GetPrograms()->GetItem(sync.Program))
                ->SetNumCycles(sync.HighestCycle);
    } catch (...) {
        const Rtl::TExceptionText e = Rtl::DescribeCurrentException();
        FErrorMessage = "TatfFileFLO.ImportFile(\"" + FFileName + "\") unexpected " + e.ClassName +
                        " exception: " + e.Message;
    }
    // Cuts the spare capacity, so the array length equals the number of rows; ExportFile and
    // BuildImage go by the length.
    SetCapacity(FCount);
    FLoaded = true;
}

// Writes the column layout AddRow reads, without a header line. Nothing is written if no data are
// loaded or the model is unknown.
void TatfFileFLO::ExportFile(const std::string& fileName) {
    if (!FLoaded || (FModel != atfmTN24 && FModel != atfmTN32 && FModel != atfmVKT1)) return;
    const std::int32_t channels = FModel == atfmVKT1 ? 6 : 3;
    if (FFluorescence.Length() < channels) return;
    std::string text;
    text.reserve(static_cast<std::size_t>(FSampleNumbers.Length()) * 96);
    for (std::int32_t i = 0; i < FSampleNumbers.Length(); ++i) {
        text += std::to_string(FSampleNumbers[i]) + "\t" + std::to_string(FProgramNumbers[i]) + "\t" +
                std::to_string(FSegmentNumbers[i]) + "\t" + std::to_string(FCycleNumbers[i]) + "\t" +
                FormatG(FTimes[i]) + "\t" + FormatG(FTemperatures[i]);
        for (std::int32_t c = 0; c < channels; ++c) text += "\t" + FormatG(FFluorescence[c][i]);
        if (FModel != atfmTN24)
            for (std::int32_t c = 0; c < channels; ++c) text += "\t" + FormatG(FGains[c][i]);
        text += "\r\n";
    }
    WriteWholeFile(ChangeFileExt(fileName, ".flo"), text);
}

// Writes twelve chunks: four of words, then times, temperatures, three of fluorescence and three
// of gains. ParseXML reads them by position, so a change of order here needs the same change
// there.
std::string TatfFileFLO::BuildImage() {
    using namespace BaseRuntime;
    Rtl::Intf<ItcIFF> form = CotcIFF::CreateInstance("FORMVFL0");
    auto words = [&](const TtcWordArray& a) {
        Rtl::Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
        chunk->SetAsWordArray(a);
        form->SetNextChunk(chunk.get());
    };
    auto doubles = [&](const TtcDoubleArray& a, std::int32_t exponent) {
        Rtl::Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
        chunk->WriteAsDoubleArray(a, exponent);
        form->SetNextChunk(chunk.get());
    };
    words(FSampleNumbers);
    words(FProgramNumbers);
    words(FSegmentNumbers);
    words(FCycleNumbers);
    doubles(FTimes, 0);
    doubles(FTemperatures, -3);
    for (std::int32_t c = 0; c < 3; ++c) doubles(FFluorescence[c], -3);
    for (std::int32_t c = 0; c < 3; ++c) doubles(FGains[c], -3);
    return form->GetChunk()->GetAsString();
}

std::string TatfFileFLO::GetAsXML() {
    // The empty tag has no "data" child, so reading it back leaves the object unloaded.
    if (!FLoaded) return tcXML::EmptyTag("atfFileFLO");
    const std::string image = BuildImage();
    // Asking for the XML also hands the image to WriteSideFiles, but just for rows imported from a
    // file, not for those restored from XML.
    if (FImportedFromDisk) WriteSideFiles(FFileName, image);
    Rtl::Intf<BaseRuntime::ItcMemoryBlock> block = BaseRuntime::CotcMemoryBlock::CreateInstance(image);
    static const std::array<std::string, 2> names = {"count", "format"};
    const std::array<std::string, 2> values = {std::to_string(FCount), "IFF"};
    return tcXML::BuildXMLNode("atfFileFLO", tcXML::BuildXMLStr("FileName", FFileName) +
                                                 tcXML::BuildXMLStr("ErrorMessage", FErrorMessage) +
                                                 tcXML::BuildXMLStr("Model", AtfModelToken(FModel)) +
                                                 tcXML::BuildXMLStr("data", names, values, block->GetAsByte64()));
}

// Replaces the present content. File name, message and model are taken over even when there are no
// usable data; FLoaded becomes true only after the image has passed every check.
void TatfFileFLO::ParseXML(IxmlReader* reader) {
    using namespace BaseRuntime;
    Clear();
    if (!StandsOn(reader, "atfFileFLO")) return;
    FFileName = ChildText(reader, "FileName");
    FErrorMessage = ChildText(reader, "ErrorMessage");
    FModel = AtfModelFromToken(ChildText(reader, "Model"));
    Rtl::Intf<IxmlReader> data = Child(reader, "data");
    if (!data || !data->GetIsValid() || data->GetIsEmptyTag()) return;
    Rtl::Intf<IxmlAttributes> attributes = data->GetAttributes();
    if (attributes->GetValue("valid") == "false" || attributes->GetValue("format") != "IFF") return;
    std::int32_t count = 0;
    // A count of 0 or one that is not a number leaves the object unloaded; a negative one goes on
    // and is refused below.
    if (!Rtl::TryStrToInt(attributes->GetValue("count"), count) || count == 0) return;
    Rtl::Intf<ItcMemoryBlock> block = CotcMemoryBlock::CreateInstance();
    block->SetAsByte64(data->GetValue());
    Rtl::Intf<ItcIFF> form = CotcIFF::CreateInstance(block.get());
    tcIFF::CheckIFFHeader(form.get(), "FORMVFL0");
    // The chunks go into local arrays first, so an exception while reading or checking leaves the
    // row arrays of the object empty.
    TtcWordArray samples = ReadWords(form.get());
    TtcWordArray programs = ReadWords(form.get());
    TtcWordArray segments = ReadWords(form.get());
    TtcWordArray cycles = ReadWords(form.get());
    TtcDoubleArray times = ReadDoubles(form.get());
    TtcDoubleArray temperatures = ReadDoubles(form.get());
    TtcFloatMatrix fluorescence;
    TtcFloatMatrix gains;
    fluorescence.SetLength(3);
    gains.SetLength(3);
    for (std::int32_t c = 0; c < 3; ++c) fluorescence[c] = ReadDoubles(form.get());
    for (std::int32_t c = 0; c < 3; ++c) gains[c] = ReadDoubles(form.get());
    const std::int32_t length = samples.Length();
    // Every row index must be valid in each array, because users read them side by side.
    bool same = programs.Length() == length && segments.Length() == length && cycles.Length() == length &&
                times.Length() == length && temperatures.Length() == length;
    for (std::int32_t c = 0; c < 3; ++c) same = same && fluorescence[c].Length() == length && gains[c].Length() == length;
    // The count must not reach beyond the rows the image holds.
    if (!same) throw EiffConvertError("TatfFileFLO.ParseXML: The arrays of the image differ in length.");
    // With 10 rows in the image a count of 7 is accepted and 12 is refused.
    if (count < 0 || count > length)
        throw EiffConvertError("TatfFileFLO.ParseXML: The image holds " + std::to_string(length) +
                               " rows, fewer than its count " + std::to_string(count) + ".");
    FSampleNumbers = samples;
    FProgramNumbers = programs;
    FSegmentNumbers = segments;
    FCycleNumbers = cycles;
    FTimes = times;
    FTemperatures = temperatures;
    FFluorescence = fluorescence;
    FGains = gains;
    // The capacity follows the arrays, not the count, so the two may differ after reading XML.
    FCapacity = length;
    FCount = count;
    FLoaded = true;
}

} // namespace BaseModelSupport
