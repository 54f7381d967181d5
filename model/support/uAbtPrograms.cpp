/*
 * Reads, writes and describes the temperature programs of an ABT file. Section text is split into
 * lines and sent by its header to one of two parsers, which fill programs found by position; the
 * lines of a block that follow its data line go on to the program's segment list. After a section
 * has been read without error, the description of each program is built again from its name, type
 * and cycle count. The XML path instead walks nested elements, each level clearing itself and
 * handing its children down.
 */
#include "model/support/uAbtPrograms.h"

#include "model/support/uAbtText.h"
#include "model/support/uAbtXMLUtil.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace BaseModelSupport {

using namespace BaseRuntime;
using namespace uAbtText;
using namespace uAbtXMLUtil;

namespace {

const std::string ProgramsLineEnd = "\r\n";

// The name without the extension that follows its last path delimiter.
std::string WithoutExtension(const std::string& name) {
    // A dot counts only when it comes after the last delimiter. "C:\x\run.pgm" becomes "C:\x\run",
    // while in "a.b\run" the dot at 1 lies before the delimiter at 3, so the name is returned
    // whole. The folder part is kept.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    const std::size_t delimiter = name.find_last_of("\\/:");
    if (delimiter != std::string::npos && delimiter > dot) return name;
    return name.substr(0, dot);
}

// Callers hold on to the raw pointer for the members of the concrete class and to the returned
// handle for the object's lifetime. The cast picks the interface base that the handle refers to.
template <class I, class T>
Rtl::Intf<I> IntfOf(T* object) {
    return Rtl::Intf<I>(static_cast<I*>(object));
}

// The field order must match TAbtSegment::SetAsABTString, which reads by position. It works on the
// interface so that TAbtPrograms can write segments without knowing their class.
std::string SegmentLine(IAbtSegment* item) {
    return FormatG(item->GetTargetTemp()) + "\t" + FormatG(item->GetIncubationTime()) + "\t" +
           FormatG(item->GetTempTransRate()) + "\t" + FormatG(item->GetSecondaryTemp()) + "\t" +
           FormatG(item->GetStepSize()) + "\t" + FormatG(item->GetStepDelay()) + "\t" +
           Rtl::IntToStr(item->GetAcquisitionMode());
}

} // namespace

// ---- TAbtSegment

void TAbtSegment::Clear() {
    FAcquisitionMode = abtsmUnknown;
    FIncubationTime = 0;
    FIsEmpty = true;
    FSecondaryTemp = 0;
    FStepDelay = 0;
    FStepSize = 0;
    FTargetTemp = 0;
    FTempTransRate = 0;
    FValue = 0;
}

void TAbtSegment::SetAsABTString(const std::string& line) {
    // Clearing before the field count is checked means that a short line leaves an empty segment
    // and not the values of an earlier one.
    Clear();
    // Trimming takes off the CR LF that TAbtSegments puts after each line, so it does not end up
    // in the seventh field.
    const TtcStringArray fields = Split("\t", Rtl::Trim(line));
    if (fields.Length() < 7) return;
    FTargetTemp = StrToFloat(fields[0]);
    FIncubationTime = StrToFloat(fields[1]);
    FTempTransRate = StrToFloat(fields[2]);
    FSecondaryTemp = StrToFloat(fields[3]);
    FStepSize = StrToFloat(fields[4]);
    FStepDelay = StrToFloat(fields[5]);
    const std::int32_t mode = StrToTrunc(fields[6]);
    // The number is taken as the ordinal of the mode: 0 to 4 are cast, while 5 or -1 becomes
    // abtsmUnknown.
    FAcquisitionMode = mode >= 0 && mode <= 4 ? static_cast<TAbtSegmentMode>(mode) : abtsmUnknown;
    // The target temperature decides whether the line counts. Clear also drops the other values
    // just read, so an empty segment holds no leftovers.
    if (FTargetTemp == 0) Clear();
    else FIsEmpty = false;
}

std::string TAbtSegment::GetAsABTString() { return SegmentLine(this); }

std::string TAbtSegment::GetAsXML() {
    if (FIsEmpty) return tcXML::EmptyTag("abtSegment");
    return tcXML::BuildXMLNode(
        "abtSegment", tcXML::BuildXMLStr("AcquisitionMode", SegmentModeToken(FAcquisitionMode)) +
                          tcXML::BuildXMLFloat("IncubationTime", FIncubationTime) +
                          tcXML::BuildXMLFloat("SecondaryTemp", FSecondaryTemp) +
                          tcXML::BuildXMLFloat("StepDelay", FStepDelay) + tcXML::BuildXMLFloat("StepSize", FStepSize) +
                          tcXML::BuildXMLFloat("TargetTemp", FTargetTemp) +
                          tcXML::BuildXMLFloat("TempTransRate", FTempTransRate) + tcXML::BuildXMLInt("Value", FValue));
}

void TAbtSegment::ParseXML(IxmlReader* reader) {
    Clear();
    if (!StandsOn(reader, "abtSegment")) return;
    FAcquisitionMode = SegmentModeFromToken(ChildText(reader, "AcquisitionMode"));
    FIncubationTime = ChildFloat(reader, "IncubationTime");
    FSecondaryTemp = ChildFloat(reader, "SecondaryTemp");
    FStepDelay = ChildFloat(reader, "StepDelay");
    FStepSize = ChildFloat(reader, "StepSize");
    FTargetTemp = ChildFloat(reader, "TargetTemp");
    FTempTransRate = ChildFloat(reader, "TempTransRate");
    FValue = ChildInt32(reader, "Value");
    // Here the element itself makes the segment count as filled; unlike in the text reader, a
    // target temperature of 0 does not empty it.
    FIsEmpty = false;
}

// ---- TAbtSegments

Rtl::Intf<IAbtSegment> TAbtSegments::GetItem(std::int32_t index) {
    // The test comes before the cast, since a negative index would turn into a huge unsigned
    // position. An empty list has no valid index.
    if (index < 0 || index >= GetSize()) RaiseIndexError("TAbtSegments", 1185);
    return FItems[static_cast<std::size_t>(index)];
}

std::string TAbtSegments::GetAsXML() {
    if (FItems.empty()) return tcXML::EmptyTag("abtSegmentCollection");
    std::string content;
    for (auto& item : FItems) content += item->GetAsXML();
    return tcXML::BuildXMLNode("abtSegmentCollection", content);
}

void TAbtSegments::ParseXML(IxmlReader* reader) {
    Clear();
    if (!StandsOn(reader, "abtSegmentCollection")) return;
    for (std::int32_t i = 0, n = ChildCount(reader); i < n; ++i) {
        TAbtSegment* segment = Rtl::New<TAbtSegment>();
        // The handle is taken before parsing and owns the new segment, so one that turns out empty
        // is released at the end of the pass.
        auto keep = IntfOf<IAbtSegment>(segment);
        segment->ParseXML(ChildAt(reader, i).get());
        if (!segment->GetIsEmpty()) Append(keep.get());
    }
}

void TAbtSegments::SetAsABTString(const std::string& text) {
    Clear();
    const TtcStringArray lines = Split(ProgramsLineEnd, text);
    for (std::int32_t p = 0; p < lines.Length(); ++p) {
        TAbtSegment* segment = Rtl::New<TAbtSegment>();
        auto keep = IntfOf<IAbtSegment>(segment);
        segment->SetAsABTString(lines[p] + ProgramsLineEnd);
        // The number has to be set after the parse, which resets it to 0. If the second of three
        // lines is too short, the segments kept carry the values 1 and 3.
        segment->SetValue(p + 1);
        if (!segment->GetIsEmpty()) Append(keep.get());
    }
}

// ---- TAbtProgram

TAbtProgram::TAbtProgram() : FSegments(IntfOf<IAbtSegments>(Rtl::New<TAbtSegments>())) {}

void TAbtProgram::Clear() {
    FAcquisitionTime = 0;
    FDenominator = abtpfUnknown;
    FDescription.clear();
    FIsEmpty = true;
    FNumCycles = 0;
    FNumerator = abtpfUnknown;
    FProgramName.clear();
    FProgramType = abtptUnknown;
    // The list object stays and is only emptied, so a handle given out earlier by GetSegments
    // still refers to this program's list. The test is needed because SetSegments can store null.
    if (FSegments) FSegments->Clear();
    FValue = 0;
}

std::string TAbtProgram::GetAsXML() {
    if (FIsEmpty) return tcXML::EmptyTag("abtProgram");
    return tcXML::BuildXMLNode(
        "abtProgram", tcXML::BuildXMLInt("AcquisitionTime", FAcquisitionTime) +
                          tcXML::BuildXMLStr("Denominator", ProgramFluorToken(FDenominator)) +
                          tcXML::BuildXMLStr("Description", FDescription) +
                          tcXML::BuildXMLInt("NumCycles", FNumCycles) +
                          tcXML::BuildXMLStr("Numerator", ProgramFluorToken(FNumerator)) +
                          tcXML::BuildXMLStr("ProgramName", FProgramName) +
                          tcXML::BuildXMLStr("ProgramType", ProgramTypeToken(FProgramType)) +
                          (FSegments ? FSegments->GetAsXML() : tcXML::EmptyTag("abtSegmentCollection")));
}

void TAbtProgram::ParseXML(IxmlReader* reader) {
    Clear();
    if (!StandsOn(reader, "abtProgram")) return;
    FAcquisitionTime = ChildInt32(reader, "AcquisitionTime");
    FNumCycles = ChildInt32(reader, "NumCycles");
    FDenominator = ProgramFluorFromToken(ChildText(reader, "Denominator"));
    FNumerator = ProgramFluorFromToken(ChildText(reader, "Numerator"));
    FProgramType = ProgramTypeFromToken(ChildText(reader, "ProgramType"));
    FDescription = ChildText(reader, "Description");
    FProgramName = ChildText(reader, "ProgramName");
    // A segment list that is null or does not offer the reading interface is passed over, and the
    // rest of the program is still read.
    if (auto impl = Rtl::Supports<IAbtSegmentsImpl>(FSegments)) {
        auto node = Child(reader, "abtSegmentCollection");
        if (node && node->GetIsValid()) impl->ParseXML(node.get());
    }
    FIsEmpty = false;
}

// ---- TAbtPrograms

Rtl::Intf<IAbtProgram> TAbtPrograms::GetItem(std::int32_t index) {
    if (index < 0 || index >= GetSize()) RaiseIndexError("TAbtPrograms", 1186);
    return FItems[static_cast<std::size_t>(index)];
}

Rtl::Intf<IAbtProgram> TAbtPrograms::Add() {
    auto program = IntfOf<IAbtProgram>(Rtl::New<TAbtProgram>());
    // The list and the caller share one object, so whatever is set through the returned handle
    // shows up in the list.
    FItems.push_back(program);
    return program;
}

void TAbtPrograms::SetItem(std::int32_t index, IAbtProgram* program) {
    if (index < 0 || index >= GetSize()) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    FItems[static_cast<std::size_t>(index)] = program;
}

// Lets the two sections meet in the same programs. If "^Programs:" has made three, the blocks 0 to
// 2 of "^Programs2:" get those and a fourth block adds a new one. Only one program is added per
// call, so k must lie between 0 and GetSize().
Rtl::Intf<IAbtProgramImpl> TAbtPrograms::ProgramAt(std::int32_t k) {
    Rtl::Intf<IAbtProgram> program = k < GetSize() ? FItems[static_cast<std::size_t>(k)] : Add();
    return Rtl::As<IAbtProgramImpl>(program);
}

// Gives texts such as "run is a ... program with 35 cycles.", with the type name in lower case. It
// goes through the whole list after each section, because name and type come from one section and
// the cycles from the other; after "^Programs:" alone the text says "0 cycles."
void TAbtPrograms::UpdateProgramDescriptions() {
    for (auto& item : FItems) {
        auto program = Rtl::Supports<IAbtProgramImpl>(item);
        if (!program) continue;
        const std::int32_t cycles = program->GetNumCycles();
        program->SetDescription(program->GetProgramName() + " is a " +
                                Rtl::LowerCase(ProgramTypeName(program->GetProgramType())) + " program with " +
                                (cycles == 1 ? std::string("1 cycle.") : Rtl::IntToStr(cycles) + " cycles."));
    }
}

bool TAbtPrograms::ParsePrograms(const TtcStringArray& lines) {
    for (std::int32_t i = 1; i < lines.Length(); ++i) {
        const TtcStringArray fields = Split("\t", lines[i], 2);
        if (fields.Length() != 2) {
            FErrorMessage = "Wrong number of fields (" + Rtl::IntToStr(fields.Length()) +
                            ") in \"Programs\" section of .ABT file on line " + Rtl::IntToStr(i) + ".";
            return false;
        }
        auto program = ProgramAt(i - 1);
        program->SetProgramName(WithoutExtension(fields[0]));
        const std::int32_t type = StrToTrunc(fields[1]);
        // Types 0 to 5 are taken as ordinals; a 6 or a negative number becomes abtptUnknown.
        program->SetProgramType(type >= 0 && type <= 5 ? static_cast<TAbtProgramType>(type) : abtptUnknown);
        program->SetIsEmpty(false);
    }
    return true;
}

// Reads blocks made of a line starting with "[", a data line of at least five fields, and segment
// lines up to the next blank line. The index i is moved on by the body and not by the loop header,
// since a block spans a varying number of lines. On an error the blocks already read stay in the
// list.
bool TAbtPrograms::ParsePrograms2(const TtcStringArray& lines) {
    const std::int32_t n = lines.Length();
    std::int32_t k = -1;
    for (std::int32_t i = 1; i < n;) {
        const std::string& line = lines[i];
        // Blank lines between blocks are skipped first, so the test of line[0] sees a line with
        // content.
        if (Rtl::Trim(line).empty()) {
            ++i;
            continue;
        }
        if (line[0] != '[') {
            FErrorMessage = "Found program data in the Programs2 section of the .ABT file that does not match the "
                            "expected format. \"[n,0,0]\" was expected, but found \"" +
                            line + "\" on line " + Rtl::IntToStr(i) + ".";
            return false;
        }
        // A bracket line at the very end has no data line after it; without this test the read of
        // lines[i] below would run past the last line.
        if (i == n - 1) {
            FErrorMessage = "The Programs2 section of the .ABT file terminates abruptly after \"" + line +
                            "\" on line " + Rtl::IntToStr(i) + ".";
            return false;
        }
        // Blocks are numbered by their order. The numbers inside the brackets are not read, so a
        // first block headed "[7,0,0]" still fills program 0.
        ++k;
        auto program = ProgramAt(k);
        ++i;
        const TtcStringArray fields = Split("\t", lines[i]);
        if (fields.Length() < 5) {
            FErrorMessage = "Found program data in the Programs2 section of the .ABT file that does not match the "
                            "expected format. 5 fields were expected, but found " +
                            Rtl::IntToStr(fields.Length()) + " on line " + Rtl::IntToStr(i) + ".";
            return false;
        }
        // The second field is passed over; GetAsABTString writes a fixed 0 in that place.
        program->SetValue(k);
        program->SetNumCycles(StrToTrunc(fields[0]));
        program->SetAcquisitionTime(StrToTrunc(fields[2]));
        // The channels keep their low byte, as the older software stored them; an ordinal outside the
        // enumeration counts as unknown wherever it is looked up.
        program->SetNumerator(static_cast<TAbtProgramFluor>(static_cast<std::uint8_t>(StrToTrunc(fields[3]))));
        // By this cast a field of 258 is kept as 2, and -1 as 255.
        program->SetDenominator(static_cast<TAbtProgramFluor>(static_cast<std::uint8_t>(StrToTrunc(fields[4]))));
        ++i;
        std::string block;
        // Each line gets its CR LF back because the segment list splits the block on it. The blank
        // line that ends the block is left for the outer loop to skip.
        for (; i < n && !Rtl::Trim(lines[i]).empty(); ++i) block += lines[i] + ProgramsLineEnd;
        // The segment list clears itself before reading, so a repeated section replaces the
        // segments, and an empty block leaves none.
        if (auto segments = Rtl::Supports<IAbtSegmentsImpl>(program->GetSegments())) segments->SetAsABTString(block);
        program->SetIsEmpty(false);
    }
    return true;
}

void TAbtPrograms::SetAsABTString(const std::string& text) {
    const TtcStringArray lines = Split(ProgramsLineEnd, Rtl::Trim(text));
    const std::string upper = Rtl::UpperCase(text);
    bool complete = true;
    // The colon is part of both keys, which keeps "^PROGRAMS2:" from matching the first test.
    // Comparing in upper case makes the header independent of case.
    if (upper.find("^PROGRAMS:") != std::string::npos) complete = ParsePrograms(lines);
    else if (upper.find("^PROGRAMS2:") != std::string::npos) complete = ParsePrograms2(lines);
    if (complete) UpdateProgramDescriptions();
}

std::string TAbtPrograms::GetAsABTString() {
    // A recorded error holds back the whole output, since the list may then contain programs that
    // were only partly read.
    if (!FErrorMessage.empty() || FItems.empty()) return {};
    std::string text = "^Programs:" + ProgramsLineEnd;
    // The type is written as its ordinal, the form that ParsePrograms reads back.
    for (auto& program : FItems)
        text += program->GetProgramName() + "\t" + Rtl::IntToStr(program->GetProgramType()) + ProgramsLineEnd;
    text += "^Programs2:" + ProgramsLineEnd;
    for (std::size_t k = 0; k < FItems.size(); ++k) {
        auto& program = FItems[k];
        text += "[" + Rtl::IntToStr(static_cast<std::int64_t>(k)) + ",0,0]" + ProgramsLineEnd;
        text += Rtl::IntToStr(program->GetNumCycles()) + "\t0\t" + Rtl::IntToStr(program->GetAcquisitionTime()) +
                "\t" + Rtl::IntToStr(program->GetNumerator()) + "\t" + Rtl::IntToStr(program->GetDenominator()) + ProgramsLineEnd;
        auto segments = program->GetSegments();
        for (std::int32_t s = 0; segments && s < segments->GetSize(); ++s) {
            text += SegmentLine(segments->GetItem(s).get()) + ProgramsLineEnd;
        }
        // The blank line closes the block. Without it ParsePrograms2 would take the next bracket
        // line for a segment line of this program.
        text += ProgramsLineEnd;
    }
    return text;
}

std::string TAbtPrograms::GetAsXML() {
    if (FItems.empty()) return tcXML::EmptyTag("abtProgramCollection");
    std::string content;
    for (auto& item : FItems) content += item->GetAsXML();
    return tcXML::BuildXMLNode("abtProgramCollection", content);
}

void TAbtPrograms::ParseXML(IxmlReader* reader) {
    Clear();
    if (!StandsOn(reader, "abtProgramCollection")) return;
    for (std::int32_t i = 0, n = ChildCount(reader); i < n; ++i) {
        TAbtProgram* program = Rtl::New<TAbtProgram>();
        auto keep = IntfOf<IAbtProgram>(program);
        program->ParseXML(ChildAt(reader, i).get());
        // Children that did not yield a program are left out, so the positions of later ones close
        // up.
        if (!program->GetIsEmpty()) Append(keep.get());
    }
}

} // namespace BaseModelSupport
