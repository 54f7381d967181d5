/*
 * Holds a run protocol as nested, reference-counted objects: a program list, its programs, one
 * segment list in each program, and the segments. Each class offers one interface mainly for
 * reading values and a second one through which the parsers fill it. Text enters at the program
 * list, which sets the program fields itself and passes segment lines down, whereas in XML each
 * class reads its own element. Emptiness flags travel the other way: they tell the enclosing list
 * whether to keep an entry.
 */
#pragma once
// The run protocol of an ABT file: segments, a program's segment list, programs and the program list, read
// from the "^Programs:" and "^Programs2:" sections (in either order, filling the same programs by position),
// written back as both sections, described in one line each, and carried as XML.

#include "model/support/intImpExpABT.h"
#include "platform/rtl/Classes.h"

#include <vector>

namespace BaseModelSupport {

// One temperature step. The setters do not touch FIsEmpty, which changes only in Clear and the two
// readers, so a segment filled through setters alone still counts as empty and is written to XML
// as a bare tag.
class TAbtSegment : public Rtl::TInterfacedObject, public IAbtSegment, public IAbtSegmentImpl {
    TN_CLASS(TAbtSegment, Rtl::TInterfacedObject, IAbtSegment, IAbtSegmentImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Clear();
    TAbtSegmentMode GetAcquisitionMode() override { return FAcquisitionMode; }
    std::string GetAsXML() override;
    double GetIncubationTime() override { return FIncubationTime; }
    bool GetIsEmpty() override { return FIsEmpty; }
    double GetSecondaryTemp() override { return FSecondaryTemp; }
    double GetStepDelay() override { return FStepDelay; }
    double GetStepSize() override { return FStepSize; }
    double GetTargetTemp() override { return FTargetTemp; }
    double GetTempTransRate() override { return FTempTransRate; }
    std::int32_t GetValue() override { return FValue; }
    void ParseXML(IxmlReader* reader) override;
    // One tab-separated line; fewer than seven fields or a target temperature of 0 leave the segment empty.
    void SetAsABTString(const std::string& line) override;
    void SetAcquisitionMode(TAbtSegmentMode value) override { FAcquisitionMode = value; }
    void SetIncubationTime(double value) override { FIncubationTime = value; }
    void SetSecondaryTemp(double value) override { FSecondaryTemp = value; }
    void SetStepDelay(double value) override { FStepDelay = value; }
    void SetStepSize(double value) override { FStepSize = value; }
    void SetTargetTemp(double value) override { FTargetTemp = value; }
    void SetTempTransRate(double value) override { FTempTransRate = value; }
    void SetValue(std::int32_t value) override { FValue = value; }
    // The segment's line of the "^Programs2:" section, without line end.
    std::string GetAsABTString();

private:
    TAbtSegmentMode FAcquisitionMode = abtsmUnknown;
    double FIncubationTime = 0;
    // Read by TAbtSegments right after parsing to decide whether the segment is kept.
    bool FIsEmpty = true;
    double FSecondaryTemp = 0;
    double FStepDelay = 0;
    double FStepSize = 0;
    double FTargetTemp = 0;
    double FTempTransRate = 0;
    // Set by the list after a text line has been parsed, or read from the Value element; 0 after
    // Clear.
    std::int32_t FValue = 0;
};

// An ordered list of shared segment handles. Both readers clear it first, so each read replaces
// the former content.
class TAbtSegments : public Rtl::TInterfacedObject, public IAbtSegments, public IAbtSegmentsImpl {
    TN_CLASS(TAbtSegments, Rtl::TInterfacedObject, IAbtSegments, IAbtSegmentsImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Releases only the list's own references; a segment still held elsewhere lives on.
    void Clear() override { FItems.clear(); }
    std::string GetAsXML() override;
    bool GetIsEmpty() override { return FItems.empty(); }
    Rtl::Intf<IAbtSegment> GetItem(std::int32_t index) override;
    std::int32_t GetSize() override { return static_cast<std::int32_t>(FItems.size()); }
    // Takes the segment as it is; the check for empty ones is made by the readers before they call
    // this.
    void Append(IAbtSegment* segment) override { FItems.emplace_back(segment); }
    void ParseXML(IxmlReader* reader) override;
    // Lines separated by CR LF; each line's 1-based position becomes its segment's Value, dropped lines count.
    void SetAsABTString(const std::string& text) override;

private:
    std::vector<Rtl::Intf<IAbtSegment>> FItems;
};

// Unlike a segment, a program has a setter for its empty flag: TAbtPrograms fills it field by
// field through the interface and marks it as filled when a row or block is complete.
class TAbtProgram : public Rtl::TInterfacedObject, public IAbtProgram, public IAbtProgramImpl {
    TN_CLASS(TAbtProgram, Rtl::TInterfacedObject, IAbtProgram, IAbtProgramImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TAbtProgram();
    void Clear();
    std::int32_t GetAcquisitionTime() override { return FAcquisitionTime; }
    std::string GetAsXML() override;
    TAbtProgramFluor GetDenominator() override { return FDenominator; }
    std::string GetDescription() override { return FDescription; }
    bool GetIsEmpty() override { return FIsEmpty; }
    std::int32_t GetNumCycles() override { return FNumCycles; }
    TAbtProgramFluor GetNumerator() override { return FNumerator; }
    std::string GetProgramName() override { return FProgramName; }
    TAbtProgramType GetProgramType() override { return FProgramType; }
    // Hands out the program's own list and not a copy. TAbtPrograms relies on this when it reads
    // segment lines into the result.
    Rtl::Intf<IAbtSegments> GetSegments() override { return FSegments; }
    std::int32_t GetValue() override { return FValue; }
    void ParseXML(IxmlReader* reader) override;
    void SetAcquisitionTime(std::int32_t value) override { FAcquisitionTime = value; }
    void SetDenominator(TAbtProgramFluor value) override { FDenominator = value; }
    void SetDescription(const std::string& value) override { FDescription = value; }
    void SetIsEmpty(bool value) override { FIsEmpty = value; }
    void SetNumCycles(std::int32_t value) override { FNumCycles = value; }
    void SetNumerator(TAbtProgramFluor value) override { FNumerator = value; }
    void SetProgramName(const std::string& value) override { FProgramName = value; }
    void SetProgramType(TAbtProgramType value) override { FProgramType = value; }
    // Replaces the whole list object; null is possible, and Clear, GetAsXML and the text writer
    // test for it.
    void SetSegments(IAbtSegments* value) override { FSegments = value; }
    void SetValue(std::int32_t value) override { FValue = value; }

private:
    std::int32_t FAcquisitionTime = 0;
    TAbtProgramFluor FDenominator = abtpfUnknown;
    // Derived text from TAbtPrograms::UpdateProgramDescriptions, or the stored text when read from
    // XML.
    std::string FDescription;
    bool FIsEmpty = true;
    std::int32_t FNumCycles = 0;
    TAbtProgramFluor FNumerator = abtpfUnknown;
    std::string FProgramName;
    TAbtProgramType FProgramType = abtptUnknown;
    // Created by the constructor, so the parsers find a list to fill in a new program.
    Rtl::Intf<IAbtSegments> FSegments;
    // The 0-based position of the block in "^Programs2:", whereas a segment's value counts from 1.
    std::int32_t FValue = 0;
};

// SetAsABTString is called once per section and does not clear the list, since the second section
// has to find the programs of the first. ParseXML does clear it.
class TAbtPrograms : public Rtl::TInterfacedObject, public IAbtPrograms, public IAbtProgramsImpl {
    TN_CLASS(TAbtPrograms, Rtl::TInterfacedObject, IAbtPrograms, IAbtProgramsImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Empties the list; the error message stays.
    void Clear() override { FItems.clear(); }
    std::string GetAsABTString() override;
    std::string GetAsXML() override;
    std::string GetErrorMessage() override { return FErrorMessage; }
    bool GetIsEmpty() override { return FItems.empty(); }
    Rtl::Intf<IAbtProgram> GetItem(std::int32_t index) override;
    std::int32_t GetSize() override { return static_cast<std::int32_t>(FItems.size()); }
    Rtl::Intf<IAbtProgram> Add() override;
    void ParseXML(IxmlReader* reader) override;
    // One whole section, header line first: "^Programs:" or "^Programs2:".
    void SetAsABTString(const std::string& text) override;
    void Append(IAbtProgram* program) { FItems.emplace_back(program); }
    // Rtl::ERangeError outside the list.
    void SetItem(std::int32_t index, IAbtProgram* program);
    // Setters do not refresh the description, so this has to run again after a name, type or cycle
    // count has been changed.
    void UpdateProgramDescriptions();

private:
    // Accepts k from 0 to GetSize(), the upper end adding a program.
    Rtl::Intf<IAbtProgramImpl> ProgramAt(std::int32_t k);
    // Both parsers return false once they have set FErrorMessage, and the descriptions are then
    // not rebuilt.
    bool ParsePrograms(const BaseRuntime::TtcStringArray& lines);
    bool ParsePrograms2(const BaseRuntime::TtcStringArray& lines);

    // While this is not empty, GetAsABTString returns an empty string.
    std::string FErrorMessage;
    std::vector<Rtl::Intf<IAbtProgram>> FItems;
};

} // namespace BaseModelSupport
