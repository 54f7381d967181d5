/*
 * Loads a run file of '^' keyword sections into fields, writes it back in the same form, and
 * converts the same data to and from XML. Import goes from ImportFile to DoImportFile, which
 * offers each section to ReadSection; the derived class lets the base try first, then matches its
 * own keywords. Export and XML follow the same pattern through WriteSections, GetAsXMLSections and
 * ParseXMLSections. Samples, programs, coefficients and standards live in child collections that
 * hold their own text and XML rules. Both loading paths begin with Clear, and ExportFile and
 * GetAsXML give real content only once FIsValid is set.
 */
#include "model/support/uFileABT.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/xml/tcXML.h"
#include "model/support/uAbtCCCoef.h"
#include "model/support/uAbtExternalStandards.h"
#include "model/support/uAbtPrograms.h"
#include "model/support/uAbtSamples.h"
#include "model/support/uAbtXMLUtil.h"
#include "model/support/uAtfFileUtil.h"
#include "model/support/uBase_FileABTIO.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace BaseModelSupport {

using namespace uAbtText;
using namespace uAbtXMLUtil;
namespace tcXML = BaseRuntime::tcXML;

namespace {

// Also written between a keyword and a multi-line body, so that the body starts on the line below
// the keyword.
const std::string AbtFileLineEnd = "\r\n";

// Tells ReadBody how to gather a section: Single for one-line values, Optional for notes and
// comments, LinesOnly for bodies that export places under the keyword line, Whole for samples and
// programs.
enum class TLineMode { Single, Optional, LinesOnly, Whole };

// Whole leaves the switch and shares the final return, so every path yields a configuration.
TAbtSectionConfig ConfigOf(TLineMode mode) {
    switch (mode) {
    case TLineMode::Single: return abtSingleLine;
    case TLineMode::Optional: return abtMultiLineOptPostTag;
    case TLineMode::LinesOnly: return abtMultiLineNoFirstLine;
    case TLineMode::Whole: break;
    }
    return abtMultiLineFirstLine;
}

// The text starts empty, so a section from which the reader stores nothing gives an empty string.
std::string ReadBody(IBase_FileABTReader* reader, const std::string& keyword, TLineMode mode) {
    std::string value;
    reader->ReadSection(keyword, ConfigOf(mode), value);
    return value;
}

// Case and surrounding blanks do not count: " enabled " is true, while an empty body or "Yes" is
// false. Export relies on this by writing an empty string for false.
bool IsEnabled(const std::string& body) { return Rtl::UpperCase(Rtl::Trim(body)) == "ENABLED"; }

// AbtNoDate is passed as the default, the same value Clear uses for "no date".
Rtl::TDateTime ChildDate(IxmlReader* reader, const std::string& child) {
    const std::array<std::string, 1> path = {child};
    return reader->GetRipper()->RipAsDateTime(path, AbtNoDate);
}

// Counterpart of EnabledTag. The comparison is exact, so "True" or "1" reads as false, as does a
// missing element or attribute.
bool ChildEnabled(IxmlReader* reader, const std::string& child) {
    Rtl::Intf<IxmlReader> node = Child(reader, child);
    return node && node->GetIsValid() && node->GetAttributes()->GetValue("enabled") == "true";
}

// A missing or empty element leaves the array untouched, so the caller must have zeroed it first;
// Clear does that before the sections are parsed. This pairs with BuildXMLGains, which omits the
// element when all gains are zero.
void ReadXMLGains(IxmlReader* reader, const std::string& child, double (&gains)[3]) {
    Rtl::Intf<IxmlReader> node = Child(reader, child);
    if (!node || !node->GetIsValid() || node->GetIsEmptyTag()) return;
    gains[0] = ChildFloat(node.get(), "g1");
    gains[1] = ChildFloat(node.get(), "g2");
    gains[2] = ChildFloat(node.get(), "g3");
}

// Three zeros give no element at all. One nonzero gain is enough to write all three: {0, 5, 0}
// gives g1, g2 and g3, so positions are never ambiguous when read back.
std::string BuildXMLGains(const std::string& name, const double (&gains)[3]) {
    if (gains[0] == 0 && gains[1] == 0 && gains[2] == 0) return {};
    return tcXML::BuildXMLNode(name, tcXML::BuildXMLFloat("g1", gains[0]) + tcXML::BuildXMLFloat("g2", gains[1]) +
                                         tcXML::BuildXMLFloat("g3", gains[2]));
}

// Copies the plain array into the array type handed to the writer's WriteGain.
BaseRuntime::TtcDoubleArray GainArray(const double (&gains)[3]) { return {gains[0], gains[1], gains[2]}; }

// The flag is an attribute on an empty tag, not element text, and false is written out too.
// ChildEnabled expects exactly these two spellings.
std::string EnabledTag(const std::string& name, bool value) {
    static const std::array<std::string, 1> names = {"enabled"};
    const std::array<std::string, 1> values = {value ? "true" : "false"};
    return tcXML::EmptyTag(name, names, values);
}

} // namespace

// ---- TBase_FileABT

TBase_FileABT::TBase_FileABT() {
    // FSamplesObject and FSamples refer to one object. The interface holds the reference that
    // keeps it alive, while the plain pointer gives access to the text and XML loading methods.
    // Replacing one without the other would leave them on different objects.
    FSamplesObject = Rtl::New<TAbtSamples>();
    FSamples = Rtl::Intf<IAbtSamples>(static_cast<IAbtSamples*>(FSamplesObject));
    // Must come after the samples are created, because Clear calls into them. The qualified name
    // makes it plain that only the base fields are reset here; derived members do not exist yet.
    TBase_FileABT::Clear();
}

// Empties the sample collection in place instead of creating a new one, so FSamplesObject and any
// interface already handed out stay on the same object.
void TBase_FileABT::Clear() {
    FDilutionVolume.clear();
    FElutionVolume.clear();
    FErrorMessage.Clear();
    FFileCreationDate = AbtNoDate;
    FFileName.clear();
    FIsLoaded = false;
    FIsValid = false;
    FTNCarousel.clear();
    FPostElutionProtocol.clear();
    FProtocol.clear();
    FSamples->Clear();
    FSampleVolume.clear();
    FUnits.clear();
}

bool TBase_FileABT::CheckForError(const std::string& message, std::int32_t line, const std::string& section) {
    if (message.empty()) return false;
    FErrorMessage.Join(message + " (Line " + std::to_string(line) + ", Section " + section + ")");
    return true;
}

void TBase_FileABT::ImportFile(const std::string& fileName) {
    // Numbers are read with "." by the text rules themselves: no process-wide separator is switched.
    DoImportFile(fileName);
}

// FFileName must be set before the call. Opening the file for reading is only a test that it can
// be reached; it is closed again before the date is asked for. On failure the date keeps its
// former value.
bool TBase_FileABT::QueryFileDate() {
    std::FILE* probe = std::fopen(FFileName.c_str(), "rb");
    if (!probe) {
        FErrorMessage.Join("ABT file not found.");
        return false;
    }
    std::fclose(probe);
    FFileCreationDate = uAtfFileUtil::FileDate(FFileName);
    return true;
}

// Clear comes first because it also wipes FFileName, which QueryFileDate needs. Each early return
// leaves FIsLoaded and FIsValid false, as Clear set them, with the reason in FErrorMessage. The
// error message is cleared before each of the later failures is recorded, so only that one
// remains.
void TBase_FileABT::DoImportFile(const std::string& fileName) {
    Clear();
    TBase_FileABTReader* readerObject = Rtl::New<TBase_FileABTReader>();
    Rtl::Intf<IBase_FileABTReader> reader(static_cast<IBase_FileABTReader*>(readerObject));
    FFileName = fileName;
    if (!QueryFileDate()) return;
    if (!reader->Open(fileName)) {
        FErrorMessage.Clear();
        FErrorMessage.Join("Error opening file: " +
                           BaseRuntime::tcUtil::Error_message(static_cast<std::uint16_t>(reader->GetIOError())));
        return;
    }
    if (!reader->GetNextLine()) {
        FErrorMessage.Clear();
        FErrorMessage.Join("Unexpected end of file.");
        reader->Close();
        return;
    }
    // The first line must begin with '^'. This is the whole signature test; the keyword itself is
    // not checked, so an unknown first section is accepted and skipped.
    if (reader->FirstChar() != '^') {
        FErrorMessage.Clear();
        FErrorMessage.Join("ABT file does not have correct signature.");
        reader->Close();
        return;
    }
    // Each pass handles one section and ends on the next '^' line or at the end of the file.
    while (!reader->GetIsDone()) {
        // An unrecognised section has not moved the reader. Without this step the inner loop would
        // stop at once on the same '^' line and the outer loop would never end.
        if (!ReadSection(reader.get())) reader->GetNextLine();
        while (!reader->GetIsDone() && reader->FirstChar() != '^') reader->GetNextLine();
    }
    reader->Close();
    FIsLoaded = true;
    FIsValid = true;
}

// Returns true when the section was recognised and its body taken from the reader, false when the
// reader was left where it stood. The caller depends on that difference to move on.
bool TBase_FileABT::ReadSection(IBase_FileABTReader* reader) {
    struct TSingle {
        const char* Keyword;
        std::string TBase_FileABT::*Field;
    };
    // Each row ties a keyword to the member that receives its one-line body, so a new plain text
    // section needs a row here and matching lines in WriteSections and the two XML methods.
    static const TSingle singles[] = {
        {"^Dilution-Volume:", &TBase_FileABT::FDilutionVolume},
        {"^Elution-Volume:", &TBase_FileABT::FElutionVolume},
        {"^TN Carousel:", &TBase_FileABT::FTNCarousel},
        {"^Post-Elution-Protocol:", &TBase_FileABT::FPostElutionProtocol},
        {"^Protocol:", &TBase_FileABT::FProtocol},
        {"^Sample-Volume:", &TBase_FileABT::FSampleVolume},
        {"^Units:", &TBase_FileABT::FUnits},
    };
    for (const TSingle& s : singles) {
        if (reader->SectionMatches(s.Keyword)) {
            this->*s.Field = ReadBody(reader, s.Keyword, TLineMode::Single);
            return true;
        }
    }
    // Both spellings load the same collection; export writes only "^Sample Data:".
    for (const char* keyword : {"^Sample Data:", "^Samples:"}) {
        if (reader->SectionMatches(keyword)) {
            FSamplesObject->SetAsABTString(ReadBody(reader, keyword, TLineMode::Whole) + AbtFileLineEnd);
            return true;
        }
    }
    return false;
}

// An object that holds no valid data is skipped silently: no file is created and nothing is
// thrown.
void TBase_FileABT::ExportFile(const std::string& fileName) {
    if (!FIsValid) return;
    TBase_FileABTWriter* writerObject = Rtl::New<TBase_FileABTWriter>();
    Rtl::Intf<IBase_FileABTWriter> writer(static_cast<IBase_FileABTWriter*>(writerObject));
    writer->Open(fileName);
    WriteSections(writer.get());
    writer->Close();
    // The error is asked for once, after Close, instead of after each write. When it is set, the
    // exception leaves FFileName and the date as they were.
    if (const std::int32_t error = writer->GetIOError(); error != 0) {
        // A file that could not be written is reported, never taken for written.
        throw Rtl::EInOutError("Cannot write ABT file \"" + fileName + "\": " +
                                   BaseRuntime::tcUtil::Error_message(static_cast<std::uint16_t>(error)),
                               error);
    }
    // From here on the object stands for the written file. The date is reset before the query so
    // that a failed probe cannot leave the former file's date beside the new name.
    FFileName = fileName;
    FFileCreationDate = AbtNoDate;
    QueryFileDate();
}

// The keywords must match those in ReadSection to the letter, including the mix of hyphens and
// blanks, or a written file would lose these values when read again.
void TBase_FileABT::WriteSections(IBase_FileABTWriter* writer) {
    writer->WriteStr("^Dilution-Volume:", FDilutionVolume);
    writer->WriteStr("^Elution-Volume:", FElutionVolume);
    writer->WriteStr("^TN Carousel:", FTNCarousel);
    writer->WriteStr("^Post-Elution-Protocol:", FPostElutionProtocol);
    writer->WriteStr("^Protocol:", FProtocol);
    // The line end puts the first sample row below the keyword line.
    writer->WriteStr("^Sample Data:", AbtFileLineEnd + FSamplesObject->GetAsABTString());
    writer->WriteStr("^Sample-Volume:", FSampleVolume);
    writer->WriteStr("^Units:", FUnits);
}

// Data that is not valid gives an empty element with valid="false" and no sections. The element
// name and the sections come from overridable methods, so derived classes extend the content
// without repeating this check.
std::string TBase_FileABT::GetAsXML() {
    if (!FIsValid) {
        static const std::array<std::string, 1> names = {"valid"};
        static const std::array<std::string, 1> values = {"false"};
        return tcXML::EmptyTag(XMLElementName(), names, values);
    }
    return tcXML::BuildXMLNode(XMLElementName(), GetAsXMLSections());
}

std::string TBase_FileABT::GetAsXMLSections() {
    return tcXML::BuildXMLStr("DilutionVolume", FDilutionVolume) + tcXML::BuildXMLStr("ElutionVolume", FElutionVolume) +
           tcXML::BuildXMLDateTime("FileCreationDate", FFileCreationDate) + tcXML::BuildXMLStr("FileName", FFileName) +
           tcXML::BuildXMLStr("TNCarousel", FTNCarousel) +
           tcXML::BuildXMLStr("PostElutionProtocol", FPostElutionProtocol) + tcXML::BuildXMLStr("Protocol", FProtocol) +
           FSamples->GetAsXML() + tcXML::BuildXMLStr("SampleVolume", FSampleVolume) +
           tcXML::BuildXMLStr("Units", FUnits);
}

// If the reader does not stand on the expected element, the object stays cleared and not valid.
// The flags are set only after all sections were read, so an exception during parsing also leaves
// it not valid.
void TBase_FileABT::ParseXML(IxmlReader* reader) {
    Clear();
    if (!StandsOn(reader, XMLElementName())) return;
    ParseXMLSections(reader);
    FIsValid = true;
    FIsLoaded = true;
}

void TBase_FileABT::ParseXMLSections(IxmlReader* reader) {
    FDilutionVolume = ChildText(reader, "DilutionVolume");
    FElutionVolume = ChildText(reader, "ElutionVolume");
    FFileCreationDate = ChildDate(reader, "FileCreationDate");
    FFileName = ChildText(reader, "FileName");
    FTNCarousel = ChildText(reader, "TNCarousel");
    FPostElutionProtocol = ChildText(reader, "PostElutionProtocol");
    FProtocol = ChildText(reader, "Protocol");
    // The node returned by Child is a temporary that lives until the end of the statement, which
    // keeps the plain pointer usable during ParseXML.
    FSamplesObject->ParseXML(Child(reader, "abtSampleCollection").get());
    FSampleVolume = ChildText(reader, "SampleVolume");
    FUnits = ChildText(reader, "Units");
}

// ---- TFileABT

TFileABT::TFileABT() {
    // The collections must exist before the Clear below, which calls into each of them. The base
    // constructor has already run its own Clear, so the base fields are reset twice, with the same
    // result.
    FCC = Rtl::Intf<IAbtCCCoefs>(static_cast<IAbtCCCoefs*>(Rtl::New<TAbtCCCoefs>()));
    FExternalStandards =
        Rtl::Intf<IAbtExternalStandards>(static_cast<IAbtExternalStandards*>(Rtl::New<TAbtExternalStandards>()));
    FPrograms = Rtl::Intf<IAbtPrograms>(static_cast<IAbtPrograms*>(Rtl::New<TAbtPrograms>()));
    TFileABT::Clear();
}

// Every field that a section may leave unset has to be reset here, since import writes only the
// sections it finds. A value missing from this list would carry over from the previous file.
void TFileABT::Clear() {
    TBase_FileABT::Clear();
    // If this flag survived, a file without a "^GoF:" section could be classed as aiThermion
    // because an earlier one had it.
    FGoFSectionRead = false;
    FLink.clear();
    FABTDateTime = AbtNoDate;
    FAnalysisDate = AbtNoDate;
    FAnalysisNotes.clear();
    FAnalysisVersion.clear();
    for (double& g : FCalibrationGains) g = 0;
    FCalibrationLED.clear();
    FCC->Clear();
    FComments.clear();
    FContinuousMovement = false;
    FExperimentalNotes.clear();
    FExternalStandards->Clear();
    FGotF = false;
    FInstrumentType = aiUnknown;
    FLastModBy.clear();
    FLastModOn.clear();
    FLEDSetting.clear();
    FMachineNum.clear();
    FPrograms->Clear();
    FRunVersion.clear();
    for (double& g : FStandardGains) g = 0;
    FUserName.clear();
}

// The index counts from 1: 3 gives the last array element, while 0 and 4 raise ERangeError.
double TFileABT::GetCalibrationGains(std::int32_t index) {
    if (index < 1 || index > 3)
        throw Rtl::ERangeError(std::string(ClassName()) + ".GetCalibrationGains: Index not in range 1..3");
    return FCalibrationGains[index - 1];
}

double TFileABT::GetStandardGains(std::int32_t index) {
    if (index < 1 || index > 3)
        throw Rtl::ERangeError(std::string(ClassName()) + ".GetStandardGains: Index not in range 1..3");
    return FStandardGains[index - 1];
}

// The instrument type is settled after the whole file is read, because the run version may stand
// in any place among the sections.
void TFileABT::DoImportFile(const std::string& fileName) {
    TBase_FileABT::DoImportFile(fileName);
    // The first match wins, so a run version with both names gives aiPelto. "PELTO" is found in
    // any case, "VKT" only in capitals. The mere presence of a "^GoF:" section decides when
    // neither name is found.
    if (Rtl::UpperCase(FRunVersion).find("PELTO") != std::string::npos) FInstrumentType = aiPelto;
    else if (FRunVersion.find("VKT") != std::string::npos) FInstrumentType = aiVKT;
    else if (FGoFSectionRead) FInstrumentType = aiThermion;
    else FInstrumentType = aiUnknown;
    // A failed read of the whole file is seen in the error message only.
    FIsLoaded = true;
    FIsValid = true;
}

// Expects three tab-separated whole numbers. With another count the error is recorded and the
// gains keep their former values, which are zeros after Clear.
void TFileABT::ReadGains(IBase_FileABTReader* reader, const std::string& keyword, double (&gains)[3]) {
    // Taken before the body is read, because reading moves the reader on and the message should
    // name the place where the section began.
    const std::int32_t line = reader->GetLineNumber();
    const std::string body = ReadBody(reader, keyword, TLineMode::Single);
    const BaseRuntime::TtcStringArray fields = Split("\t", body);
    if (fields.Length() != 3) {
        CheckForError("Error in .ABT: " + keyword + " must have three fields.", line, keyword);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        std::int32_t value = 0;
        // A field that cannot be converted counts as 0 and the others are still used: "12", "x",
        // "7" gives 12, 0 and 7. No error is recorded for it.
        try {
            value = StrToInt(fields[i]);
        } catch (const Rtl::EConvertError&) {
            value = 0;
        }
        gains[i] = value;
    }
}

// The base class gets the first look, so a keyword known to both would go to the base. False means
// that neither knew the section and the caller has to skip it.
bool TFileABT::ReadSection(IBase_FileABTReader* reader) {
    if (TBase_FileABT::ReadSection(reader)) return true;

    struct TText {
        const char* Keyword;
        TLineMode Mode;
        std::string TFileABT::*Field;
    };
    // Two keyword pairs share their fields: "^Editor:" with "^LastModBy:", and "^EditDate:" with
    // "^LastModOn:". If a file has both of a pair, the later one in the file wins. Export writes
    // only the "^Editor:" and "^EditDate:" forms.
    static const TText texts[] = {
        {"^Analysis Version:", TLineMode::Single, &TFileABT::FAnalysisVersion},
        {"^Calibration LED:", TLineMode::Single, &TFileABT::FCalibrationLED},
        {"^Editor:", TLineMode::Single, &TFileABT::FLastModBy},
        {"^EditDate:", TLineMode::Single, &TFileABT::FLastModOn},
        {"^LastModBy:", TLineMode::Single, &TFileABT::FLastModBy},
        {"^LastModOn:", TLineMode::Single, &TFileABT::FLastModOn},
        {"^LED Setting:", TLineMode::Single, &TFileABT::FLEDSetting},
        {"^Machine #:", TLineMode::Single, &TFileABT::FMachineNum},
        {"^Run Version:", TLineMode::Single, &TFileABT::FRunVersion},
        {"^User:", TLineMode::Single, &TFileABT::FUserName},
    };
    for (const TText& t : texts) {
        if (reader->SectionMatches(t.Keyword)) {
            this->*t.Field = ReadBody(reader, t.Keyword, t.Mode);
            return true;
        }
    }
    // Saved before any body is read, so that errors reported by the collections below point to the
    // start of the section.
    const std::int32_t line = reader->GetLineNumber();
    // Date and time come in separate sections but share one field. With day 38000 and time 0.5 the
    // result is 38000.5, whichever section comes first.
    if (reader->SectionMatches("^Date:") || reader->SectionMatches("^Time:")) {
        const bool isDate = reader->SectionMatches("^Date:");
        const std::string keyword = isDate ? "^Date:" : "^Time:";
        const std::string body = ReadBody(reader, keyword, TLineMode::Single);
        const Rtl::TDateTime d = isDate ? reader->TryToGuessDateFormat(body) : reader->TryToGuessTimeFormat(body);
        // The first part replaces AbtNoDate instead of being added to it, which keeps the marker
        // value out of the sum.
        if (FABTDateTime == AbtNoDate || d == AbtNoDate) FABTDateTime = d;
        else FABTDateTime += d;
        return true;
    }
    if (reader->SectionMatches("^AnalysisDate:")) {
        const double value = StrToFloat(ReadBody(reader, "^AnalysisDate:", TLineMode::Single));
        // Several analysis dates may occur and the latest is kept: 38000, 38005, 38002 ends as
        // 38005. AbtNoDate never takes part in the comparison.
        if (value != AbtNoDate) FAnalysisDate = FAnalysisDate == AbtNoDate ? value : std::max(FAnalysisDate, value);
        return true;
    }
    if (reader->SectionMatches("^Analysis Notes:")) {
        FAnalysisNotes = ReadBody(reader, "^Analysis Notes:", TLineMode::Optional);
        return true;
    }
    if (reader->SectionMatches("^Calibration Gains:")) {
        ReadGains(reader, "^Calibration Gains:", FCalibrationGains);
        return true;
    }
    if (reader->SectionMatches("^CCC:")) {
        const std::string body = ReadBody(reader, "^CCC:", TLineMode::LinesOnly);
        // Each "^CCC:" section adds a further set, so repeated sections accumulate. The lines have
        // to be set before ParseLines is called, as it receives no text of its own.
        Rtl::Intf<IAbtCCCoef> set = FCC->Add();
        set->GetLines()->SetText(body);
        set->ParseLines();
        return true;
    }
    if (reader->SectionMatches("^Comments:")) {
        FComments = ReadBody(reader, "^Comments:", TLineMode::Optional);
        return true;
    }
    // The spelling "Continous" is part of the file format used here and in WriteSections; changing
    // it in one place would break reading of the written files.
    if (reader->SectionMatches("^Continous movement:")) {
        FContinuousMovement = IsEnabled(ReadBody(reader, "^Continous movement:", TLineMode::Single));
        return true;
    }
    if (reader->SectionMatches("^Experimental Notes:")) {
        FExperimentalNotes = ReadBody(reader, "^Experimental Notes:", TLineMode::Optional);
        return true;
    }
    if (reader->SectionMatches("^Ext. Std.:")) {
        const std::string body = ReadBody(reader, "^Ext. Std.:", TLineMode::LinesOnly);
        // The field holds the public interface; loading from text goes through the implementation
        // interface obtained from the same object.
        Rtl::Supports<IAbtExternalStandardsImpl>(FExternalStandards)->SetAsABTString(body + AbtFileLineEnd);
        CheckForError(FExternalStandards->GetErrorMessage(), line, "^Ext. Std.:");
        return true;
    }
    if (reader->SectionMatches("^GoF:")) {
        FGotF = IsEnabled(ReadBody(reader, "^GoF:", TLineMode::Single));
        // Records that the section was present, even if its body says not enabled. DoImportFile
        // uses the presence, not the value, to pick the instrument type.
        FGoFSectionRead = true;
        return true;
    }
    if (reader->SectionMatches("^Link:")) {
        FLink = ReadBody(reader, "^Link:", TLineMode::LinesOnly);
        return true;
    }
    // Both sections feed the same program collection, in the order the file gives them. Only the
    // body of "^Programs:" gets a closing line end.
    for (const char* keyword : {"^Programs:", "^Programs2:"}) {
        if (reader->SectionMatches(keyword)) {
            const bool first = std::string(keyword) == "^Programs:";
            const std::string body = ReadBody(reader, keyword, TLineMode::Whole);
            Rtl::Supports<IAbtProgramsImpl>(FPrograms)->SetAsABTString(first ? body + AbtFileLineEnd : body);
            CheckForError(FPrograms->GetErrorMessage(), line, keyword);
            return true;
        }
    }
    if (reader->SectionMatches("^Standard Gains:")) {
        ReadGains(reader, "^Standard Gains:", FStandardGains);
        return true;
    }
    // Reading on to the end also finishes the import loop, so sections placed after this one are
    // not loaded.
    if (reader->SectionMatches("^Defaults:")) {
        // Whatever follows belongs to the older software's defaults, not to this run.
        while (reader->GetNextLine()) {
        }
        return true;
    }
    return false;
}

// The base sections go out first, then these in a fixed order. Reading does not depend on that
// order, since each section is found by its keyword.
void TFileABT::WriteSections(IBase_FileABTWriter* writer) {
    TBase_FileABT::WriteSections(writer);
    writer->WriteDate("^AnalysisDate:", FAnalysisDate, false, false);
    writer->WriteStr("^Analysis Notes:", FAnalysisNotes);
    writer->WriteStr("^Analysis Version:", FAnalysisVersion);
    writer->WriteGain("^Calibration Gains:", GainArray(FCalibrationGains));
    writer->WriteStr("^Calibration LED:", FCalibrationLED);
    writer->WriteStr("^CCC:", AbtFileLineEnd + FCC->GetAsABTString());
    writer->WriteStr("^Comments:", FComments);
    // False is written as an empty body, which IsEnabled reads back as false.
    writer->WriteStr("^Continous movement:", FContinuousMovement ? "Enabled" : "");
    writer->WriteDate("^Date:", FABTDateTime, true, true);
    writer->WriteStr("^Experimental Notes:", FExperimentalNotes);
    writer->WriteStr("^Ext. Std.:", AbtFileLineEnd + FExternalStandards->GetAsABTString());
    writer->WriteStr("^Editor:", FLastModBy);
    writer->WriteStr("^EditDate:", FLastModOn);
    writer->WriteStr("^GoF:", FGotF ? "Enabled" : "");
    writer->WriteStr("^LED Setting:", FLEDSetting);
    writer->WriteStr("^Link:", AbtFileLineEnd + FLink);
    writer->WriteStr("^Machine #:", FMachineNum);
    // No keyword is passed here, unlike for the other collections; the text of the program
    // collection is written as it comes.
    writer->WriteStr("", FPrograms->GetAsABTString());
    writer->WriteStr("^Run Version:", FRunVersion);
    writer->WriteGain("^Standard Gains:", GainArray(FStandardGains));
    // Takes its value from the same field as "^Date:" above; ReadSection joins the two again.
    writer->WriteTime("^Time:", FABTDateTime);
    writer->WriteStr("^User:", FUserName);
}

// Only forwards. The base builds the enclosing element and calls back into GetAsXMLSections, where
// this class adds its part.
std::string TFileABT::GetAsXML() { return TBase_FileABT::GetAsXML(); }

// Gains that are all zero leave no element, while both flags are written even when false.
std::string TFileABT::GetAsXMLSections() {
    return TBase_FileABT::GetAsXMLSections() + tcXML::BuildXMLDateTime("ABTDateTime", FABTDateTime) +
           tcXML::BuildXMLDateTime("AnalysisDate", FAnalysisDate) + tcXML::BuildXMLStr("AnalysisNotes", FAnalysisNotes) +
           tcXML::BuildXMLStr("AnalysisVersion", FAnalysisVersion) +
           BuildXMLGains("CalibrationGains", FCalibrationGains) + tcXML::BuildXMLStr("CalibrationLED", FCalibrationLED) +
           FCC->GetAsXML() + tcXML::BuildXMLStr("Comments", FComments) +
           EnabledTag("ContinuousMovement", FContinuousMovement) + FExternalStandards->GetAsXML() +
           tcXML::BuildXMLStr("ExperimentalNotes", FExperimentalNotes) + EnabledTag("fGotF", FGotF) +
           tcXML::BuildXMLStr("LastModBy", FLastModBy) + tcXML::BuildXMLStr("LastModOn", FLastModOn) +
           tcXML::BuildXMLStr("LEDSetting", FLEDSetting) + tcXML::BuildXMLStr("MachineNum", FMachineNum) +
           FPrograms->GetAsXML() + tcXML::BuildXMLStr("RunVersion", FRunVersion) +
           BuildXMLGains("StandardGains", FStandardGains) + tcXML::BuildXMLStr("UserName", FUserName);
}

// Only forwards. The base clears, checks the element and sets the flags, and reaches the method
// below for the contents.
void TFileABT::ParseXML(IxmlReader* reader) { TBase_FileABT::ParseXML(reader); }

// Relies on the Clear done by the base ParseXML: ReadXMLGains leaves the gains alone when their
// element is absent.
void TFileABT::ParseXMLSections(IxmlReader* reader) {
    TBase_FileABT::ParseXMLSections(reader);
    FABTDateTime = ChildDate(reader, "ABTDateTime");
    FAnalysisDate = ChildDate(reader, "AnalysisDate");
    FAnalysisNotes = ChildText(reader, "AnalysisNotes");
    FAnalysisVersion = ChildText(reader, "AnalysisVersion");
    ReadXMLGains(reader, "CalibrationGains", FCalibrationGains);
    FCalibrationLED = ChildText(reader, "CalibrationLED");
    FComments = ChildText(reader, "Comments");
    FContinuousMovement = ChildEnabled(reader, "ContinuousMovement");
    Rtl::Supports<IAbtExternalStandardsImpl>(FExternalStandards)->ParseXML(Child(reader, "abtExternalStandardCollection").get());
    FExperimentalNotes = ChildText(reader, "ExperimentalNotes");
    FGotF = ChildEnabled(reader, "fGotF");
    FLastModBy = ChildText(reader, "LastModBy");
    FLastModOn = ChildText(reader, "LastModOn");
    FLEDSetting = ChildText(reader, "LEDSetting");
    FMachineNum = ChildText(reader, "MachineNum");
    Rtl::Supports<IAbtProgramsImpl>(FPrograms)->ParseXML(Child(reader, "abtProgramCollection").get());
    FRunVersion = ChildText(reader, "RunVersion");
    ReadXMLGains(reader, "StandardGains", FStandardGains);
    FUserName = ChildText(reader, "UserName");
    // The instrument type is not among the XML sections. It is worked out only in DoImportFile, so
    // data loaded from XML has it unknown even when the run version names an instrument.
    FInstrumentType = aiUnknown;
}

// Hands the new object out as an interface, whose reference count then governs its lifetime.
Rtl::Intf<IFileABT> CoFileABT::CreateInstance() {
    return Rtl::Intf<IFileABT>(static_cast<IFileABT*>(Rtl::New<TFileABT>()));
}

} // namespace BaseModelSupport
