#pragma once
// The samples of an ABT file (and of a sample file): name, carousel position, type, the sample copied,
// concentration and notes, read from the older "^Samples:" rows or the "^Sample Data:" rows (several sections
// merge into one list by position), always written as "^Sample Data:" rows, and carried as XML.

#include "model/support/intImpExpABT.h"
#include "platform/rtl/Classes.h"

#include <vector>

namespace BaseModelSupport {

class TAbtSample : public Rtl::TInterfacedObject, public IAbtSample, public IAbtSampleImpl {
    TN_CLASS(TAbtSample, Rtl::TInterfacedObject, IAbtSample, IAbtSampleImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Clear() override;
    std::string GetAsXML() override;
    double GetConcentration() override { return FConcentration; }
    std::int32_t GetCopyOf() override { return FCopyOf; }
    bool GetHasRotorPosition() override { return FHasRotorPosition; }
    std::string GetName() override { return FName; }
    std::string GetNotes() override { return FNotes; }
    std::int32_t GetRotorPosition() override { return FRotorPosition; }
    TAbtSampleType GetSampleType() override { return FSampleType; }
    void SetConcentration(double value) override { FConcentration = value; }
    void SetCopyOf(std::int32_t value) override { FCopyOf = value; }
    void SetHasRotorPosition(bool value) override { FHasRotorPosition = value; }
    void SetName(const std::string& value) override { FName = value; }
    void SetNotes(const std::string& value) override { FNotes = value; }
    void SetRotorPosition(std::int32_t value) override { FRotorPosition = value; }
    void SetSampleType(TAbtSampleType value) override { FSampleType = value; }
    void ParseXML(IxmlReader* reader);

private:
    double FConcentration = 0;
    std::int32_t FCopyOf = 0;
    bool FHasRotorPosition = false;
    std::string FName;
    std::string FNotes;
    std::int32_t FRotorPosition = 0;
    TAbtSampleType FSampleType = abtstUnknown;
};

class TAbtSamples : public Rtl::TInterfacedObject, public IAbtSamples, public IAbtSamplesImpl {
    TN_CLASS(TAbtSamples, Rtl::TInterfacedObject, IAbtSamples, IAbtSamplesImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Clear() override { FItems.clear(); }
    // One "^Sample Data:" row per sample, each ending in CR LF.
    std::string GetAsABTString() override;
    std::string GetAsXML() override;
    bool GetIsEmpty() override { return FItems.empty(); }
    Rtl::Intf<IAbtSample> GetItem(std::int32_t index) override;
    // The sample's name is "Sample <index + 1>".
    bool GetSampleIsEmpty(std::int32_t index) override;
    std::int32_t GetSize() override { return static_cast<std::int32_t>(FItems.size()); }
    void ParseXML(IxmlReader* reader) override;
    // A whole section, header line first; adds to the list or updates it by position, never clears it.
    void SetAsABTString(const std::string& text) override;
    Rtl::Intf<IAbtSampleImpl> Add();
    void Append(IAbtSample* sample) { FItems.emplace_back(sample); }

private:
    void ReadOlderRows(const BaseRuntime::TtcStringArray& lines);
    void ReadDataRows(const BaseRuntime::TtcStringArray& lines);

    std::vector<Rtl::Intf<IAbtSample>> FItems;
};

} // namespace BaseModelSupport
