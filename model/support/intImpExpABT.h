/*
 * Contracts only, with no state or logic behind them here. Records nest: lists hand out items by
 * index, a program leads to its segments, and a compensation record to its header and polynomials.
 * Two text forms run through them, the ABT text and XML, with getters that render and setters or
 * parsers that fill. The reader and the writer stand at the file's two ends and deal in tagged
 * sections and lines; each has to be opened before use and closed afterwards.
 */
#pragma once
// The interfaces of the records of the older carousel software's ABT files: run protocol (segments and
// programs), colour-compensation header, records, polynomials and coefficient sets, external standards,
// samples, and the line reader and writer. Every record is a reference-counted interface object with a read
// interface and an internal one (its name ending in Impl) that carries its parsers and setters. Texts are UTF-8
// in memory; the files themselves are Windows-1252, decoded by the reader and encoded by the writer.

#include "foundation/util/arrays/tcUtil.h"
#include "model/support/uAbtCommon.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <string>

namespace Rtl {
// Used below only as a pointer, so the forward declaration is enough; code that fills the list
// needs the full type.
class TStrings;
}

namespace BaseRuntime {
// Also named only through pointers here; an implementation of ParseXML has to include its
// definition.
struct IxmlReader;
}

namespace BaseModelSupport {

using BaseRuntime::IxmlReader;
using BaseRuntime::TtcDoubleArray;
using BaseRuntime::TtcFloatMatrix;

// aiUnknown is the last value, 4, and not zero. A zero-initialised variable therefore reads as
// aiThermion, so an undetermined instrument has to be set to aiUnknown explicitly.
enum TABTInstrumentType : std::uint8_t { aiThermion, aiPelto, aiVKT, aiQLMX, aiUnknown };

// 9999-12-31: the date-time that stands for "no date".
inline constexpr double AbtNoDate = 2958465.0;

// ---- Run protocol

struct IAbtSegment : Rtl::IInterface {
    // Rtl::Supports finds an interface through this identifier, so each interface, the internal
    // ones included, needs one of its own.
    TN_INTERFACE(IAbtSegment, "{3888AB57-6B53-4E71-BCA2-0A50BB27B6B6}");
    // Getters only: code that holds just this interface cannot change the segment and has to ask
    // the object for IAbtSegmentImpl first.
    virtual TAbtSegmentMode GetAcquisitionMode() = 0;
    virtual std::string GetAsXML() = 0;
    virtual double GetIncubationTime() = 0;
    // Has no setter in either segment interface, unlike a program, whose emptiness can be set
    // through SetIsEmpty.
    virtual bool GetIsEmpty() = 0;
    virtual double GetSecondaryTemp() = 0;
    virtual double GetStepDelay() = 0;
    virtual double GetStepSize() = 0;
    virtual double GetTargetTemp() = 0;
    virtual double GetTempTransRate() = 0;
    virtual std::int32_t GetValue() = 0;
};

// Does not derive from IAbtSegment but repeats its getters. A class that implements both serves
// the two with one override as long as the signatures are identical; change one here and the other
// must follow.
struct IAbtSegmentImpl : Rtl::IInterface {
    TN_INTERFACE(IAbtSegmentImpl, "{373D1A48-0750-4C0A-B03A-F2AFD521F62F}");
    virtual TAbtSegmentMode GetAcquisitionMode() = 0;
    virtual void ParseXML(IxmlReader* reader) = 0;
    // Takes the one line of a single segment, whereas IAbtSegmentsImpl takes the text of the whole
    // list.
    virtual void SetAsABTString(const std::string& line) = 0;
    virtual std::string GetAsXML() = 0;
    virtual double GetIncubationTime() = 0;
    virtual bool GetIsEmpty() = 0;
    virtual double GetSecondaryTemp() = 0;
    virtual double GetStepDelay() = 0;
    virtual double GetStepSize() = 0;
    virtual double GetTargetTemp() = 0;
    virtual double GetTempTransRate() = 0;
    virtual std::int32_t GetValue() = 0;
    virtual void SetAcquisitionMode(TAbtSegmentMode value) = 0;
    virtual void SetIncubationTime(double value) = 0;
    virtual void SetSecondaryTemp(double value) = 0;
    virtual void SetStepDelay(double value) = 0;
    virtual void SetStepSize(double value) = 0;
    virtual void SetTargetTemp(double value) = 0;
    virtual void SetTempTransRate(double value) = 0;
    virtual void SetValue(std::int32_t value) = 0;
};

// Valid indexes run from 0 to GetSize() - 1: with three segments 0, 1 and 2 work and 3 raises
// 1185, and an empty list has no valid index at all. The returned reference is counted, so an item
// stays alive while the caller holds it, even after Clear.
struct IAbtSegments : Rtl::IInterface {
    TN_INTERFACE(IAbtSegments, "{45A729FF-6FE1-4E56-8BBE-95DBFA7F9643}");
    // Part of the read interface, so any holder of the list can empty it without asking for the
    // internal one.
    virtual void Clear() = 0;
    virtual std::string GetAsXML() = 0;
    // Separate from GetSize, and the items have a GetIsEmpty of their own; do not take one answer
    // for the other.
    virtual bool GetIsEmpty() = 0;
    // EEMException 1185 outside 0 .. Size - 1.
    virtual Rtl::Intf<IAbtSegment> GetItem(std::int32_t index) = 0;
    virtual std::int32_t GetSize() = 0;
};

struct IAbtSegmentsImpl : Rtl::IInterface {
    TN_INTERFACE(IAbtSegmentsImpl, "{021D77C1-80D2-43FE-B0E0-E571191AE799}");
    // Adds a segment the caller has already made. The program list works the other way round: its
    // Add makes the item and returns it.
    virtual void Append(IAbtSegment* segment) = 0;
    virtual void ParseXML(IxmlReader* reader) = 0;
    virtual void SetAsABTString(const std::string& text) = 0;
};

// Segments are reached in two steps, GetSegments() and then GetItem(i), with i bounded by that
// list's own size.
struct IAbtProgram : Rtl::IInterface {
    TN_INTERFACE(IAbtProgram, "{7C0689FE-3176-4FDA-99D7-51246F36C7A4}");
    virtual std::int32_t GetAcquisitionTime() = 0;
    virtual std::string GetAsXML() = 0;
    // Has the same type as GetNumerator, so the compiler will not notice when the two are
    // exchanged.
    virtual TAbtProgramFluor GetDenominator() = 0;
    virtual std::string GetDescription() = 0;
    virtual bool GetIsEmpty() = 0;
    virtual std::int32_t GetNumCycles() = 0;
    virtual TAbtProgramFluor GetNumerator() = 0;
    virtual std::string GetProgramName() = 0;
    virtual TAbtProgramType GetProgramType() = 0;
    virtual Rtl::Intf<IAbtSegments> GetSegments() = 0;
    virtual std::int32_t GetValue() = 0;
};

// Offers XML parsing and single setters but no ABT text: that form is read for all programs
// together, through IAbtProgramsImpl.
struct IAbtProgramImpl : Rtl::IInterface {
    TN_INTERFACE(IAbtProgramImpl, "{76B6A15B-A806-4C2E-B759-274369C71DCE}");
    virtual std::int32_t GetAcquisitionTime() = 0;
    virtual TAbtProgramFluor GetDenominator() = 0;
    virtual std::string GetDescription() = 0;
    virtual bool GetIsEmpty() = 0;
    virtual std::int32_t GetNumCycles() = 0;
    virtual TAbtProgramFluor GetNumerator() = 0;
    virtual std::string GetProgramName() = 0;
    virtual TAbtProgramType GetProgramType() = 0;
    virtual Rtl::Intf<IAbtSegments> GetSegments() = 0;
    virtual std::int32_t GetValue() = 0;
    virtual void ParseXML(IxmlReader* reader) = 0;
    virtual void SetAcquisitionTime(std::int32_t value) = 0;
    virtual void SetDenominator(TAbtProgramFluor value) = 0;
    virtual void SetDescription(const std::string& value) = 0;
    // The flag is set apart from the other values, so code that fills a program through the
    // setters has to consider it too.
    virtual void SetIsEmpty(bool value) = 0;
    virtual void SetNumCycles(std::int32_t value) = 0;
    virtual void SetNumerator(TAbtProgramFluor value) = 0;
    virtual void SetProgramName(const std::string& value) = 0;
    virtual void SetProgramType(TAbtProgramType value) = 0;
    // Passes a whole list; single segments are added to a list through IAbtSegmentsImpl::Append.
    virtual void SetSegments(IAbtSegments* value) = 0;
    virtual void SetValue(std::int32_t value) = 0;
};

struct IAbtPrograms : Rtl::IInterface {
    TN_INTERFACE(IAbtPrograms, "{1DCA1559-4C19-43B9-851C-3FDDFEC01A58}");
    virtual void Clear() = 0;
    virtual std::string GetAsABTString() = 0;
    virtual std::string GetAsXML() = 0;
    // SetAsABTString returns nothing, so apart from an exception this text is the only way these
    // two interfaces offer to report a problem.
    virtual std::string GetErrorMessage() = 0;
    virtual bool GetIsEmpty() = 0;
    // EEMException 1186 outside 0 .. Size - 1.
    virtual Rtl::Intf<IAbtProgram> GetItem(std::int32_t index) = 0;
    virtual std::int32_t GetSize() = 0;
};

struct IAbtProgramsImpl : Rtl::IInterface {
    TN_INTERFACE(IAbtProgramsImpl, "{3AD0A4B8-6B60-4C6E-850C-038755127794}");
    // The new program comes back through its read interface; to fill it, ask the object for
    // IAbtProgramImpl.
    virtual Rtl::Intf<IAbtProgram> Add() = 0;
    virtual std::string GetAsABTString() = 0;
    virtual void ParseXML(IxmlReader* reader) = 0;
    virtual void SetAsABTString(const std::string& text) = 0;
};

// ---- Colour compensation

struct IAbtPolynomial : Rtl::IInterface {
    // With all four coefficients in use, index i belongs to the power 4 - i: index 1 to x cubed,
    // index 4 to the constant. Coefficients 0, 2, 0, 5 thus mean 2x² + 5, which is 13 at x = 2.
    // The index starts at 1, unlike the lists, and a bad one raises ERangeError, not EEMException.
    TN_INTERFACE(IAbtPolynomial, "{46E6CECD-FC64-4AA5-AE4E-8C348C7DDF85}");
    virtual void Clear() = 0;
    virtual std::string GetAsXML() = 0;
    virtual std::string GetAsABTString() = 0;
    // Index 1 to 4 (highest power first); Rtl::ERangeError otherwise.
    virtual double GetCoefficient(std::int32_t index) = 0;
    virtual std::int32_t GetDegree() = 0;
};

// Coefficients enter only as a set, from an ABT line or from XML; there is no setter for a single
// one.
struct IAbtPolynomialImpl : Rtl::IInterface {
    TN_INTERFACE(IAbtPolynomialImpl, "{B3CE64A2-B9DC-4E14-A274-837BDDEB9DA6}");
    virtual void Clear() = 0;
    virtual std::string GetAsABTString() = 0;
    virtual void ParseXML(IxmlReader* reader) = 0;
    virtual void SetAsABTString(const std::string& line) = 0;
};

struct IAbtCCHeaderInfo : Rtl::IInterface {
    TN_INTERFACE(IAbtCCHeaderInfo, "{3900DFDF-4D01-41B6-A192-30BE16FAD6C3}");
    virtual void Clear() = 0;
    virtual std::string GetAsXML() = 0;
    virtual std::string GetAsABTString() = 0;
    // AbtNoDate is this header's mark for a missing date, so compare with it before showing the
    // value or calculating with it.
    virtual Rtl::TDateTime GetCalibrationABTDateTime() = 0;
    virtual std::string GetComments() = 0;
    virtual std::string GetDestinationFile() = 0;
    virtual bool GetIsEmpty() = 0;
    virtual std::string GetTNDAVersion() = 0;
    virtual std::string GetSourceFile() = 0;
};

// A header is filled from its ABT line alone; this interface has no XML parser.
struct IAbtCCHeaderInfoImpl : Rtl::IInterface {
    TN_INTERFACE(IAbtCCHeaderInfoImpl, "{CA5C7BA2-ADB3-4B19-A1C2-2C5B1F91B839}");
    virtual std::string GetAsABTString() = 0;
    virtual void SetAsABTString(const std::string& line) = 0;
};

// The polynomials have a getter each, so a wrong name fails at compile time, while the gains go by
// an index that is checked only at run time.
struct IAbtCC : Rtl::IInterface {
    TN_INTERFACE(IAbtCC, "{74051AA0-443D-4D42-82D2-186CB7C0670A}");
    virtual std::string GetAsABTString() = 0;
    virtual std::string GetAsXML() = 0;
    virtual Rtl::Intf<IAbtPolynomial> GetA1() = 0;
    virtual Rtl::Intf<IAbtPolynomial> GetA2() = 0;
    virtual Rtl::Intf<IAbtPolynomial> GetA3() = 0;
    virtual Rtl::Intf<IAbtPolynomial> GetC1() = 0;
    virtual Rtl::Intf<IAbtPolynomial> GetC2() = 0;
    virtual Rtl::Intf<IAbtPolynomial> GetC3() = 0;
    virtual Rtl::Intf<IAbtPolynomial> GetF1() = 0;
    virtual Rtl::Intf<IAbtPolynomial> GetF2() = 0;
    virtual Rtl::Intf<IAbtPolynomial> GetF3() = 0;
    // Index 1 to 3; Rtl::ERangeError otherwise.
    virtual double GetGains(std::int32_t index) = 0;
    // The header as one text; GetHeaderInfo gives the same subject as separate fields.
    virtual std::string GetHeader() = 0;
    virtual Rtl::Intf<IAbtCCHeaderInfo> GetHeaderInfo() = 0;
    virtual bool GetIsValid() = 0;
    virtual Rtl::Intf<IAbtPolynomial> GetJ1() = 0;
    virtual Rtl::Intf<IAbtPolynomial> GetJ2() = 0;
    virtual Rtl::Intf<IAbtPolynomial> GetJ3() = 0;
};

struct IAbtCCs : Rtl::IInterface {
    TN_INTERFACE(IAbtCCs, "{87B69793-FC3A-4649-8ADB-01F80BCDC6E3}");
    virtual std::string GetAsABTString() = 0;
    virtual std::string GetAsXML() = 0;
    virtual bool GetIsEmpty() = 0;
    // EEMException 1191 outside 0 .. Size - 1.
    virtual Rtl::Intf<IAbtCC> GetItem(std::int32_t index) = 0;
    virtual std::int32_t GetSize() = 0;
};

// Parsing XML is the only way these interfaces offer to fill the list: neither has an Add, a Clear
// or a setter for ABT text.
struct IAbtCCsImpl : Rtl::IInterface {
    TN_INTERFACE(IAbtCCsImpl, "{3AF92C8B-AC03-4C22-AD22-B7355CB9CEE0}");
    virtual void ParseXML(IxmlReader* reader) = 0;
};

struct IAbtCCCoef : Rtl::IInterface {
    // Has no internal partner, so reading and filling share this interface. The order is to fill
    // the list from GetLines, call ParseLines, and only then read the gains, header and values.
    TN_INTERFACE(IAbtCCCoef, "{2CD1859A-62E1-43C0-8AC6-23797AA22D28}");
    // The set's lines, each followed by CR LF.
    virtual std::string GetAsABTString() = 0;
    virtual std::string GetAsXML() = 0;
    // All gains at once as an array, whereas IAbtCC hands them out singly by an index from 1.
    virtual TtcDoubleArray GetGains() = 0;
    virtual Rtl::Intf<IAbtCCHeaderInfo> GetHeaderInfo() = 0;
    virtual bool GetIsValid() = 0;
    // The line list itself, for the caller to fill.
    virtual Rtl::TStrings* GetLines() = 0;
    virtual TtcFloatMatrix GetValues() = 0;
    // Call it again after changing the lines: they are plain text in a list that the caller edits
    // directly.
    virtual void ParseLines() = 0;
};

struct IAbtCCCoefs : Rtl::IInterface {
    // The separator stands only between sets: three sets give two "^CCC:" lines, a single set
    // gives none, and the first set has no tag before it.
    TN_INTERFACE(IAbtCCCoefs, "{77481BC0-A850-4499-9988-EC67CFC7872C}");
    // Returns the new set for the caller to fill through GetLines and ParseLines.
    virtual Rtl::Intf<IAbtCCCoef> Add() = 0;
    virtual void Clear() = 0;
    // The sets' texts joined by "^CCC:" CR LF.
    virtual std::string GetAsABTString() = 0;
    virtual std::string GetAsXML() = 0;
    virtual std::int32_t GetCount() = 0;
    // No error is promised for a bad index, unlike in the other lists, so keep it within 0 to
    // GetCount() - 1.
    virtual Rtl::Intf<IAbtCCCoef> GetItem(std::int32_t index) = 0;
    virtual void ParseXML(IxmlReader* reader) = 0;
};

// ---- External standards

struct IAbtExternalStandard : Rtl::IInterface {
    TN_INTERFACE(IAbtExternalStandard, "{C52F9918-A8D6-4743-98C4-F10AE6B570AE}");
    virtual std::string GetAsABTString() = 0;
    virtual std::string GetAsXML() = 0;
    virtual TAbtYAxis GetChannel() = 0;
    virtual std::string GetComment() = 0;
    // Concerns this one standard; the list has an error message of its own.
    virtual std::string GetErrorMessage() = 0;
    virtual std::string GetFileName() = 0;
    virtual double GetIntercept() = 0;
    virtual std::string GetMenuName() = 0;
    virtual TAbtQVMethod GetMethod() = 0;
    virtual double GetSlope() = 0;
    virtual double GetThresh() = 0;
};

// A single standard is filled from ABT text only; XML is parsed at the level of the list.
struct IAbtExternalStandardImpl : Rtl::IInterface {
    TN_INTERFACE(IAbtExternalStandardImpl, "{2DD1E26F-D9A4-4CE0-BC45-3FB9A6208BF7}");
    virtual std::string GetAsABTString() = 0;
    virtual void SetAsABTString(const std::string& text) = 0;
};

struct IAbtExternalStandards : Rtl::IInterface {
    TN_INTERFACE(IAbtExternalStandards, "{8CE529C0-E10D-4FAF-B662-7D21BC21C0A2}");
    virtual std::string GetAsABTString() = 0;
    virtual std::string GetAsXML() = 0;
    virtual void Clear() = 0;
    virtual std::string GetErrorMessage() = 0;
    virtual bool GetIsEmpty() = 0;
    // EEMException 1192 outside 0 .. Size - 1.
    virtual Rtl::Intf<IAbtExternalStandard> GetItem(std::int32_t index) = 0;
    virtual std::int32_t GetSize() = 0;
};

struct IAbtExternalStandardsImpl : Rtl::IInterface {
    TN_INTERFACE(IAbtExternalStandardsImpl, "{B473CB6D-2EBF-4BB0-AAAE-5487D59CF185}");
    virtual std::string GetAsABTString() = 0;
    virtual void ParseXML(IxmlReader* reader) = 0;
    virtual void SetAsABTString(const std::string& text) = 0;
};

// ---- Samples

struct IAbtSample : Rtl::IInterface {
    TN_INTERFACE(IAbtSample, "{FE5296EB-4042-452D-A439-B2A558D5AAB7}");
    virtual void Clear() = 0;
    virtual std::string GetAsXML() = 0;
    virtual double GetConcentration() = 0;
    virtual std::int32_t GetCopyOf() = 0;
    // Ask this before GetRotorPosition, which returns a plain integer and defines no value for "no
    // position".
    virtual bool GetHasRotorPosition() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetNotes() = 0;
    virtual std::int32_t GetRotorPosition() = 0;
    virtual TAbtSampleType GetSampleType() = 0;
};

// Offers setters but no parsers: both the ABT text and the XML of samples are read by
// IAbtSamplesImpl.
struct IAbtSampleImpl : Rtl::IInterface {
    TN_INTERFACE(IAbtSampleImpl, "{255C1A7E-C17F-4ABD-9ABD-64C188477EAA}");
    virtual double GetConcentration() = 0;
    virtual std::int32_t GetCopyOf() = 0;
    virtual bool GetHasRotorPosition() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetNotes() = 0;
    virtual std::int32_t GetRotorPosition() = 0;
    virtual TAbtSampleType GetSampleType() = 0;
    virtual void SetConcentration(double value) = 0;
    virtual void SetCopyOf(std::int32_t value) = 0;
    // Nothing in the contract links this to SetRotorPosition, so set both. A position of 5 with
    // the flag left false still reads as a sample without a position.
    virtual void SetHasRotorPosition(bool value) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetNotes(const std::string& value) = 0;
    virtual void SetRotorPosition(std::int32_t value) = 0;
    virtual void SetSampleType(TAbtSampleType value) = 0;
};

struct IAbtSamples : Rtl::IInterface {
    TN_INTERFACE(IAbtSamples, "{AF9F555B-336D-4AFA-8571-819E426A8932}");
    virtual void Clear() = 0;
    virtual std::string GetAsABTString() = 0;
    virtual std::string GetAsXML() = 0;
    virtual bool GetIsEmpty() = 0;
    // EEMException 1193 outside 0 .. Size - 1.
    virtual Rtl::Intf<IAbtSample> GetItem(std::int32_t index) = 0;
    // Asked of the list by index because a sample has no GetIsEmpty of its own; GetIsEmpty above
    // answers for the whole list.
    virtual bool GetSampleIsEmpty(std::int32_t index) = 0;
    virtual std::int32_t GetSize() = 0;
};

struct IAbtSamplesImpl : Rtl::IInterface {
    TN_INTERFACE(IAbtSamplesImpl, "{18D5E19F-6604-4281-9FB5-715312A4F3B8}");
    virtual std::string GetAsABTString() = 0;
    virtual void ParseXML(IxmlReader* reader) = 0;
    virtual void SetAsABTString(const std::string& text) = 0;
};

// ---- Line reader and writer

struct IBase_FileABTReader : Rtl::IInterface {
    // The usual course is Open, then GetNextLine with GetCurrentLine or ReadSection, then Close.
    TN_INTERFACE(IBase_FileABTReader, "{A06B2E44-5658-44FC-99EF-B55A502FDB18}");
    virtual void Close() = 0;
    // The first byte of the current line, or 0 when the line is empty.
    virtual char FirstChar() = 0;
    virtual std::string GetCurrentLine() = 0;
    // Open only answers true or false; this number is where the cause of a failure can be asked
    // for.
    virtual std::int32_t GetIOError() = 0;
    // Use this to detect the end, not a FirstChar of 0, which an empty line in the middle of the
    // file gives as well.
    virtual bool GetIsDone() = 0;
    virtual bool GetIsFileOpen() = 0;
    virtual std::int32_t GetLineNumber() = 0;
    virtual bool GetNextLine() = 0;
    virtual std::string GetRaw() = 0;
    virtual bool Open(const std::string& fileName) = 0;
    // The text comes back through value, so the caller's string is the only result; the function
    // itself reports nothing.
    virtual void ReadSection(const std::string& tag, TAbtSectionConfig config, std::string& value) = 0;
    virtual bool SectionMatches(const std::string& tag) = 0;
    // The answer is a guess by nature: "03/04/2005" can mean 3 April or 4 March, and the text
    // alone does not decide it.
    virtual Rtl::TDateTime TryToGuessDateFormat(const std::string& text) = 0;
    virtual Rtl::TDateTime TryToGuessTimeFormat(const std::string& text) = 0;
};

struct IBase_FileABTWriter : Rtl::IInterface {
    TN_INTERFACE(IBase_FileABTWriter, "{8AF93E28-D986-4B6C-A95A-08FF00BC0D57}");
    virtual void Close() = 0;
    virtual bool GetIsFileOpen() = 0;
    // The write calls return nothing, so check this number after them to learn of a failure.
    virtual std::int32_t GetIOError() = 0;
    virtual bool Open(const std::string& fileName) = 0;
    virtual void WriteStr(const std::string& tag, const std::string& value) = 0;
    // Two flags of the same type stand side by side, dateOnly first and asText second; the
    // compiler will not notice them exchanged.
    virtual void WriteDate(const std::string& tag, Rtl::TDateTime value, bool dateOnly, bool asText) = 0;
    virtual void WriteTime(const std::string& tag, Rtl::TDateTime value) = 0;
    // Takes the whole array, the same type that IAbtCCCoef::GetGains returns.
    virtual void WriteGain(const std::string& tag, const TtcDoubleArray& gains) = 0;
};

} // namespace BaseModelSupport
