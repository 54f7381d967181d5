/*
 * Implements the legacy sample and protocol interfaces as reference-counted records, together with
 * the lists that hold them. Samples can be changed through their interface, while protocol records
 * offer getters there and are filled through public fields. Both lists forward the general list
 * calls to TInterfaceList and add typed access on top. A protocol list has to be built from a data
 * set before it has contents, whereas a sample list grows through its own Add.
 */
#pragma once
// The legacy sample and program records, their lists and the program list that fills the program records from
// an imported ATF file set.

#include "model/support/intTNS3ATFUtil.h"
#include "platform/rtl/InterfaceList.h"

namespace BaseModelSupport {

// A plain value record: the setters store what they get, without checks and without touching
// related fields. SetRotorPosition, for example, leaves the flag for a present position as it is,
// so a caller has to set both.
class TtnSample : public Rtl::TInterfacedObject, public Itn3Sample {
    TN_CLASS(TtnSample, Rtl::TInterfacedObject, Itn3Sample)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Assign(Itn3Sample* source) override;
    void Clear() override;
    long double GetConcentration() override { return FConcentration; }
    std::int32_t GetCopyOf() override { return FCopyOf; }
    bool GetHasRotorPosition() override { return FHasRotorPosition; }
    std::int32_t GetIndex() override { return FIndex; }
    std::string GetName() override { return FName; }
    std::string GetNotes() override { return FNotes; }
    std::int32_t GetNumber() override { return FNumber; }
    std::int32_t GetRotorPosition() override { return FRotorPosition; }
    Ttn3SampleType GetSampleType() override { return FSampleType; }
    void SetConcentration(long double value) override { FConcentration = value; }
    void SetCopyOf(std::int32_t value) override { FCopyOf = value; }
    void SetHasRotorPosition(bool value) override { FHasRotorPosition = value; }
    void SetIndex(std::int32_t value) override { FIndex = value; }
    void SetName(const std::string& value) override { FName = value; }
    void SetNotes(const std::string& value) override { FNotes = value; }
    void SetNumber(std::int32_t value) override { FNumber = value; }
    void SetRotorPosition(std::int32_t value) override { FRotorPosition = value; }
    void SetSampleType(Ttn3SampleType value) override { FSampleType = value; }

private:
    long double FConcentration = 0;
    std::int32_t FCopyOf = 0;
    // Kept apart from FRotorPosition, because the 0 there is also the value of a sample that was
    // never given a position.
    bool FHasRotorPosition = false;
    std::int32_t FIndex = 0;
    std::string FName;
    std::string FNotes;
    std::int32_t FNumber = 0;
    std::int32_t FRotorPosition = 0;
    Ttn3SampleType FSampleType = stUnknown;
};

// Samples are held as untyped interfaces, and GetItem casts them on the way out. Whatever is
// stored through Put, Insert or AddItem should therefore support Itn3Sample.
class TtnSamples : public Rtl::TInterfaceList, public Itn3Samples {
    TN_CLASS(TtnSamples, Rtl::TInterfaceList, Itn3Samples)
    TN_FORWARD_IINTERFACE(Rtl::TInterfaceList)
public:
    // The forwarding calls name the base class explicitly; an unqualified call would reach the
    // override itself and recurse without end.
    Rtl::Intf<Rtl::IInterface> Get(std::int32_t index) override { return TInterfaceList::Get(index); }
    std::int32_t Count() override { return TInterfaceList::Count(); }
    void Put(std::int32_t index, Rtl::IInterface* item) override { TInterfaceList::Put(index, item); }
    void Clear() override { TInterfaceList::Clear(); }
    void Delete(std::int32_t index) override { TInterfaceList::Delete(index); }
    void Exchange(std::int32_t a, std::int32_t b) override { TInterfaceList::Exchange(a, b); }
    std::int32_t IndexOf(Rtl::IInterface* item) override { return TInterfaceList::IndexOf(item); }
    // Stores an existing item, unlike the parameterless Add, which creates the sample itself.
    std::int32_t AddItem(Rtl::IInterface* item) override { return TInterfaceList::Add(item); }
    void Insert(std::int32_t index, Rtl::IInterface* item) override { TInterfaceList::Insert(index, item); }
    std::int32_t Remove(Rtl::IInterface* item) override { return TInterfaceList::Remove(item); }
    Rtl::Intf<Itn3Sample> Add() override;
    Rtl::Intf<Itn3Samples> Clone() override;
    Rtl::Intf<Itn3Sample> GetItem(std::int32_t index) override;
    void SetItem(std::int32_t index, Itn3Sample* sample) override;
};

// Read-only for users of Itn3Protocol; writing needs a pointer to the class, as
// TtnProtocols::Build has while it fills a new record.
class TtnProtocol : public Rtl::TInterfacedObject, public Itn3Protocol {
    TN_CLASS(TtnProtocol, Rtl::TInterfacedObject, Itn3Protocol)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Ttn3YAxis GetYAxis() override { return YAxis; }
    std::string GetDescription() override { return Description; }
    std::int32_t GetProgramIndex() override { return ProgramIndex; }
    std::string GetProgramName() override { return ProgramName; }
    TAbtProgramType GetProgramType() override { return ProgramType; }
    std::int32_t GetSegmentIndex() override { return SegmentIndex; }
    std::int32_t GetSegmentValue() override { return SegmentValue; }
    long double GetStartTime() override { return StartTime; }
    long double GetEndTime() override { return EndTime; }
    bool GetIsCycling() override { return IsCycling; }

    // Written by the program list only.
    Ttn3YAxis YAxis = frUnknown;
    bool IsCycling = false;
    std::string Description;
    // Zero-based position of the program in the ABT file. As 0 is a valid position, -1 marks a
    // record that has not been filled.
    std::int32_t ProgramIndex = -1;
    std::string ProgramName;
    TAbtProgramType ProgramType = abtptUnknown;
    std::int32_t SegmentIndex = -1;
    // The segment's own number, which is compared with the segment numbers of the FLO rows.
    // SegmentIndex is its position within the program, and the two need not agree.
    std::int32_t SegmentValue = 0;
    // Taken from the times of the segment's FLO rows; a segment without rows gets the times of the
    // first and last row of the whole file.
    long double StartTime = 0;
    long double EndTime = 0;
};

// A list whose contents are derived from one data set. Its interface has no calls to add or
// replace records, so a change in the data shows only after another Build.
class TtnProtocols : public Rtl::TInterfaceList, public Itn3Protocols {
    TN_CLASS(TtnProtocols, Rtl::TInterfaceList, Itn3Protocols)
    TN_FORWARD_IINTERFACE(Rtl::TInterfaceList)
public:
    std::int32_t Count() override { return TInterfaceList::Count(); }
    // Drops the records but keeps FData, so GetData still returns the set of the last Build.
    void Clear() override { TInterfaceList::Clear(); }
    Rtl::Intf<IatfData> GetData() override { return FData; }
    Rtl::Intf<Itn3Protocol> GetItem(std::int32_t index) override;
    // Replaces the contents instead of adding to them, so it can be called again for another data
    // set; null empties the list.
    void Build(IatfData* data) override;

    // The Y axis of a numerator and a denominator channel (abtpfOne: the numerator alone).
    static Ttn3YAxis YAxisOf(TAbtProgramFluor numerator, TAbtProgramFluor denominator);

private:
    // A counted reference, which keeps the data set alive as long as this list or until the next
    // Build.
    Rtl::Intf<IatfData> FData;
};

// Holds no state: every call creates a separate list, returned as an interface so that callers
// need not know TtnSamples.
class Cotn3Samples {
public:
    static Rtl::Intf<Itn3Samples> CreateInstance();
};

class Cotn3Protocols {
public:
    // The list comes back empty and without data; call Build on it before reading records.
    static Rtl::Intf<Itn3Protocols> CreateInstance();
};

} // namespace BaseModelSupport
