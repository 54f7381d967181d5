#pragma once
// Acquisition records and the tables that hold them. One record is one reading of one sample position at one
// moment of a run with one value per detection channel; records live inline in one block of an embedded-object
// array. A read/write table keeps its records and, for storing, a column-compressed form of them (each column
// packed on its own), converting lazily in either direction. A filtered table shows a chosen, ordered subset of
// another table's records.

#include "foundation/base/objects/QblEmbeddedObjArray.h"
#include "model/intDUDuvModel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace BaseRuntime {
class TRTL_MREWSync;
}
namespace Rtl {
class TStream;
}

namespace BaseModel {

struct TAcqColInfo {
    std::string Name;
    std::int32_t Width = 0;
};
using TAcqColInfoDynArray = std::vector<TAcqColInfo>;
using TRawDataArray = std::vector<double>;
using TWordDynArray = std::vector<std::uint16_t>;
using TAcqFieldRefs = std::vector<void*>;

// One reading without channel values: the header fields every variant shares.
class TAcquisition : public BaseRuntime::TEmbeddedObject {
    TN_EMBEDDED_CLASS(TAcquisition, BaseRuntime::TEmbeddedObject)
public:
    // The bytes of the header in the binary record (the error flag is not part of it).
    static constexpr std::int32_t HeaderRecordSize = 32;
    static constexpr std::int32_t HeaderFieldCount = 7;

    TAcquisition() = default;
    explicit TAcquisition(std::int32_t /*channelCount*/) {}
    TAcquisition(TAcquisition&&) noexcept = default;

    void Assign(BaseRuntime::TEmbeddedObject* source) override;
    virtual std::int32_t GetChannelCount() const { return 0; }
    virtual double GetFluor(std::int32_t /*index*/) const { return 0; }
    virtual double GetRawFluor(std::int32_t /*index*/) const { return 0; }
    // Reads the binary record; the channel count must already be set. Raises the stream's read error when the
    // stream ends inside the record.
    virtual void LoadFromStream(Rtl::TStream* stream);
    virtual void SetChannelCount(std::int32_t /*value*/) {}
    // Raises EEMException 1028 except where calculated and raw values are one value.
    virtual void OverrideCalculatedFluor(std::int32_t index, double value);
    virtual TAcqColInfoDynArray GetColumnInfoArray() const;
    // Writes the field addresses in column order into `refs` (already sized) and sets `count`.
    virtual void GetFieldRefs(TAcqFieldRefs& refs, std::int32_t& count);
    virtual void SaveToStream(Rtl::TStream* stream);
    virtual void SetRawFluor(std::int32_t /*index*/, double /*value*/) {}
    // The width of one channel value in the binary record.
    virtual std::int32_t ChannelWidth() const { return 0; }

    bool HasError() const { return Error != 0; }
    // The number of field references GetFieldRefs gives.
    virtual std::int32_t FieldCount() const { return HeaderFieldCount + GetChannelCount(); }
    // Bytes a record class writes after the channel values.
    virtual std::int32_t RecordTailSize() const { return 0; }
    // The size of this record's binary form.
    std::int32_t RecordSize() const { return HeaderRecordSize + GetChannelCount() * ChannelWidth() + RecordTailSize(); }

    std::int32_t CycleNo = 0;
    std::uint8_t Error = 0;
    std::int32_t ProgramNo = 0;
    std::int32_t SampleNo = 0;
    std::int32_t SegmentNo = 0;
    double Temperature = 0;
    double Time = 0;
};

// A reading with one 64-bit value per channel.
class T8ByteFluorAcquisition : public TAcquisition {
    TN_EMBEDDED_CLASS(T8ByteFluorAcquisition, TAcquisition)
public:
    T8ByteFluorAcquisition() = default;
    explicit T8ByteFluorAcquisition(std::int32_t channelCount) { SetChannelCount(channelCount); }
    T8ByteFluorAcquisition(T8ByteFluorAcquisition&&) noexcept = default;

    void Assign(BaseRuntime::TEmbeddedObject* source) override;
    std::int32_t GetChannelCount() const override { return static_cast<std::int32_t>(FValues.size()); }
    double GetFluor(std::int32_t index) const override;
    // Raises ERangeError for an index outside the channels.
    double GetRawFluor(std::int32_t index) const override;
    void LoadFromStream(Rtl::TStream* stream) override;
    void SetChannelCount(std::int32_t value) override;
    void GetFieldRefs(TAcqFieldRefs& refs, std::int32_t& count) override;
    TAcqColInfoDynArray GetColumnInfoArray() const override;
    void SaveToStream(Rtl::TStream* stream) override;
    // Raises ERangeError for an index outside the channels.
    void SetRawFluor(std::int32_t index, double value) override;
    std::int32_t ChannelWidth() const override { return 8; }

protected:
    TRawDataArray FValues;
};

// A reading with one 16-bit unsigned value per channel.
class T4ByteFluorAcquisition : public TAcquisition {
    TN_EMBEDDED_CLASS(T4ByteFluorAcquisition, TAcquisition)
public:
    T4ByteFluorAcquisition() = default;
    explicit T4ByteFluorAcquisition(std::int32_t channelCount) { SetChannelCount(channelCount); }
    T4ByteFluorAcquisition(T4ByteFluorAcquisition&&) noexcept = default;

    void Assign(BaseRuntime::TEmbeddedObject* source) override;
    std::int32_t GetChannelCount() const override { return static_cast<std::int32_t>(FValues.size()); }
    double GetFluor(std::int32_t index) const override;
    double GetRawFluor(std::int32_t index) const override;
    void LoadFromStream(Rtl::TStream* stream) override;
    void SetChannelCount(std::int32_t value) override;
    void GetFieldRefs(TAcqFieldRefs& refs, std::int32_t& count) override;
    TAcqColInfoDynArray GetColumnInfoArray() const override;
    void SaveToStream(Rtl::TStream* stream) override;
    // Stores the value truncated toward zero, its low 16 bits.
    void SetRawFluor(std::int32_t index, double value) override;
    std::int32_t ChannelWidth() const override { return 2; }

private:
    TWordDynArray FValues;
};

// A reading whose calculated values are its raw values: overriding a calculated value stores it.
class TRWAcquisition : public T8ByteFluorAcquisition {
    TN_EMBEDDED_CLASS(TRWAcquisition, T8ByteFluorAcquisition)
public:
    TRWAcquisition() = default;
    explicit TRWAcquisition(std::int32_t channelCount) : T8ByteFluorAcquisition(channelCount) {}
    TRWAcquisition(TRWAcquisition&&) noexcept = default;

    void OverrideCalculatedFluor(std::int32_t index, double value) override;
};

// ---- Tables

struct IAcquisitionTable : Rtl::IInterface {
    TN_INTERFACE(IAcquisitionTable, "{F12167AF-57C9-45FA-81C7-53B6406E86AC}");
    virtual std::int32_t CalcMaxSampleNo() = 0;
    virtual std::vector<std::int32_t> CalcAcqPrograms() = 0;
    virtual std::int32_t GetChannelCount() = 0;
    virtual std::int32_t GetCount() = 0;
    virtual TAcquisition* GetItems(std::int32_t index) = 0;
    virtual Rtl::TClass GetItemClass() = 0;
    virtual void StartReading() = 0;
    virtual void StopReading() = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual std::string GetExperimentType() = 0;
    virtual void SetExperimentType(const std::string& value) = 0;
};

using TStringDynArray = std::vector<std::string>;

struct IRWAcquisitionTable : IAcquisitionTable {
    TN_INTERFACE(IRWAcquisitionTable, "{A1DD2DE9-691F-43C2-A26D-5D39710CB910}");
    virtual void ApplyCompressedTable(const TStringDynArray& names, const TStringDynArray& texts, std::int32_t count,
                                      std::int32_t channelCount, std::int32_t version) = 0;
    virtual void CreateCompressedTable(TStringDynArray& names, TStringDynArray& texts) = 0;
    virtual void Assign(IAcquisitionTable* source) = 0;
    virtual void Clear() = 0;
    virtual void Compact() = 0;
    virtual std::int32_t GetCapacity() = 0;
    virtual std::int32_t GetGrowthFactor() = 0;
    virtual void SetCapacity(std::int32_t value) = 0;
    virtual void SetChannelCount(std::int32_t value) = 0;
    virtual void SetCount(std::int32_t value) = 0;
    virtual void SetGrowthFactor(std::int32_t value) = 0;
    virtual void SetItemClass(Rtl::TClass value) = 0;
    virtual void StartWriting() = 0;
    virtual void StopWriting() = 0;
};

struct IFilteredAcquisitionTable;
using TAcqCompareEvent = std::function<std::int32_t(IFilteredAcquisitionTable* sender, IAcquisitionTable* source,
                                                    std::int32_t index1, std::int32_t index2, void* userData)>;
using TAcqFilterEvent = std::function<void(IFilteredAcquisitionTable* sender, IAcquisitionTable* source,
                                           std::int32_t index, bool& accept)>;

struct IFilteredAcquisitionTable : IAcquisitionTable {
    TN_INTERFACE(IFilteredAcquisitionTable, "{E884DBD8-660B-4E96-B694-D26BE138C43B}");
    virtual Rtl::Intf<IAcquisitionTable> GetDataSource() = 0;
    virtual bool GetFiltered() = 0;
    virtual TAcqCompareEvent GetOnCompare() = 0;
    virtual TAcqFilterEvent GetOnFilter() = 0;
    virtual bool GetSorted() = 0;
    virtual void Refresh() = 0;
    virtual void SetDataSource(IAcquisitionTable* value) = 0;
    virtual void SetFiltered(bool value) = 0;
    // A handler is identified by the tag given with it: setting the same tag again changes nothing.
    virtual void SetOnCompare(const TAcqCompareEvent& value, const void* tag) = 0;
    virtual void SetOnFilter(const TAcqFilterEvent& value, const void* tag) = 0;
    virtual void SetSorted(bool value) = 0;
    virtual void Sort(void* userData) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual bool GetIsUpdating() = 0;
};

class TBaseAcquisitionTable : public Rtl::TInterfacedObject, public IAcquisitionTable {
    TN_CLASS(TBaseAcquisitionTable, Rtl::TInterfacedObject, IAcquisitionTable)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The file's signature: its length byte and text.
    static constexpr const char* Signature = "KORAL2 Raw Data Stream";
    static constexpr std::int32_t HeaderSize = 56;
    static constexpr std::int32_t FileVersion = 1;
    static constexpr std::size_t MaxTypeLength = 25;

    std::int32_t GetChannelCount() override { return 0; }
    std::int32_t GetCount() override { return 0; }
    std::int32_t CalcMaxSampleNo() override;
    std::vector<std::int32_t> CalcAcqPrograms() override;
    TAcquisition* GetItems(std::int32_t) override { return nullptr; }
    Rtl::TClass GetItemClass() override { return nullptr; }
    void StartReading() override;
    void StopReading() override;
    void SaveToFile(const std::string& fileName) override;
    void LoadFromFile(const std::string& fileName) override;
    std::string GetExperimentType() override { return FExperimentType; }
    void SetExperimentType(const std::string& value) override;

    // The acquisition table file from position 0.
    virtual void SaveToStream(Rtl::TStream* stream);
    virtual void LoadFromStream(Rtl::TStream* /*stream*/) {}

protected:
    std::string FExperimentType;
};

class TRWAcquisitionTable : public TBaseAcquisitionTable, public IRWAcquisitionTable {
    TN_CLASS(TRWAcquisitionTable, TBaseAcquisitionTable, IRWAcquisitionTable)
    TN_FORWARD_IINTERFACE(TBaseAcquisitionTable)
public:
    TRWAcquisitionTable();
    ~TRWAcquisitionTable() override;

    std::int32_t CalcMaxSampleNo() override { return TBaseAcquisitionTable::CalcMaxSampleNo(); }
    std::vector<std::int32_t> CalcAcqPrograms() override { return TBaseAcquisitionTable::CalcAcqPrograms(); }
    std::int32_t GetChannelCount() override { return FChannelCount; }
    std::int32_t GetCount() override { return FItems->Count(); }
    TAcquisition* GetItems(std::int32_t index) override;
    Rtl::TClass GetItemClass() override { return FItems->ItemClass(); }
    void StartReading() override;
    void StopReading() override;
    void SaveToFile(const std::string& fileName) override { TBaseAcquisitionTable::SaveToFile(fileName); }
    void LoadFromFile(const std::string& fileName) override { TBaseAcquisitionTable::LoadFromFile(fileName); }
    std::string GetExperimentType() override { return FExperimentType; }
    void SetExperimentType(const std::string& value) override { TBaseAcquisitionTable::SetExperimentType(value); }

    void ApplyCompressedTable(const TStringDynArray& names, const TStringDynArray& texts, std::int32_t count,
                              std::int32_t channelCount, std::int32_t version) override;
    void CreateCompressedTable(TStringDynArray& names, TStringDynArray& texts) override;
    void Assign(IAcquisitionTable* source) override;
    void Clear() override;
    void Compact() override;
    std::int32_t GetCapacity() override { return FItems->Capacity(); }
    std::int32_t GetGrowthFactor() override { return FItems->GrowthFactor(); }
    void SetCapacity(std::int32_t value) override;
    void SetChannelCount(std::int32_t value) override;
    void SetCount(std::int32_t value) override;
    void SetGrowthFactor(std::int32_t value) override { FItems->SetGrowthFactor(value); }
    void SetItemClass(Rtl::TClass value) override { FItems->SetItemClass(value); }
    void StartWriting() override;
    // Ends a write bracket; the records may have changed inside it, so the compressed columns are stale.
    void StopWriting() override;

    // Raises EEMException 1036 for a file of another experiment type; a record count that the stream cannot
    // hold gives a clear error before any record is made.
    void LoadFromStream(Rtl::TStream* stream) override;

    bool CompressedStale() const { return FCompressedStale; }
    bool NeedsExpand() const { return FNeedsExpand; }

protected:
    virtual void ResizeChannels(std::int32_t first, std::int32_t last);
    void CompressItems();
    void ExpandItems();

    bool FCompressedStale = false;
    bool FNeedsExpand = false;
    TStringDynArray FColumnNames;
    TStringDynArray FColumnTexts;
    std::int32_t FChannelCount = 0;
    BaseRuntime::TEmbeddedObjArray* FItems = nullptr;
    BaseRuntime::TRTL_MREWSync* FSync = nullptr;
};

class TFilteredAcquisitionTable : public TBaseAcquisitionTable, public IFilteredAcquisitionTable {
    TN_CLASS(TFilteredAcquisitionTable, TBaseAcquisitionTable, IFilteredAcquisitionTable)
    TN_FORWARD_IINTERFACE(TBaseAcquisitionTable)
public:
    std::int32_t CalcMaxSampleNo() override { return TBaseAcquisitionTable::CalcMaxSampleNo(); }
    std::vector<std::int32_t> CalcAcqPrograms() override { return TBaseAcquisitionTable::CalcAcqPrograms(); }
    std::int32_t GetChannelCount() override { return FDataSource ? FDataSource->GetChannelCount() : 0; }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FIndex.size()); }
    TAcquisition* GetItems(std::int32_t index) override;
    Rtl::TClass GetItemClass() override { return FDataSource ? FDataSource->GetItemClass() : nullptr; }
    void StartReading() override { if (FDataSource) FDataSource->StartReading(); }
    void StopReading() override { if (FDataSource) FDataSource->StopReading(); }
    void SaveToFile(const std::string& fileName) override { TBaseAcquisitionTable::SaveToFile(fileName); }
    void LoadFromFile(const std::string& fileName) override { TBaseAcquisitionTable::LoadFromFile(fileName); }
    std::string GetExperimentType() override { return FExperimentType; }
    void SetExperimentType(const std::string& value) override { TBaseAcquisitionTable::SetExperimentType(value); }

    Rtl::Intf<IAcquisitionTable> GetDataSource() override { return FDataSource; }
    bool GetFiltered() override { return FFiltered; }
    TAcqCompareEvent GetOnCompare() override { return FOnCompare; }
    TAcqFilterEvent GetOnFilter() override { return FOnFilter; }
    bool GetSorted() override { return FSorted; }
    void Refresh() override;
    void SetDataSource(IAcquisitionTable* value) override;
    void SetFiltered(bool value) override;
    void SetOnCompare(const TAcqCompareEvent& value, const void* tag) override;
    void SetOnFilter(const TAcqFilterEvent& value, const void* tag) override;
    void SetSorted(bool value) override;
    void Sort(void* userData) override;
    void BeginUpdate() override { ++FUpdateCount; }
    void EndUpdate() override;
    bool GetIsUpdating() override { return FUpdateCount > 0; }

protected:
    virtual std::int32_t Compare(std::int32_t i, std::int32_t j, void* userData);
    virtual void Filter(std::int32_t index, bool& accept);
    void ReApplyFilter();

private:
    void QuickSort(std::int32_t left, std::int32_t right, void* userData);

    Rtl::Intf<IAcquisitionTable> FDataSource;
    std::vector<std::int32_t> FIndex;
    std::int32_t FUpdateCount = 0;
    bool FFiltered = false;
    bool FSorted = false;
    TAcqCompareEvent FOnCompare;
    TAcqFilterEvent FOnFilter;
    const void* FOnCompareTag = nullptr;
    const void* FOnFilterTag = nullptr;
};

// ---- The table as a model object

struct IEMAcquisitionTable : Rtl::IInterface {
    TN_INTERFACE(IEMAcquisitionTable, "{5C0E7A41-9B2D-4F6E-8A13-2D4B6C8E0F71}");
    virtual Rtl::Intf<IRWAcquisitionTable> GetTable() = 0;
    virtual Rtl::TClass GetItemClass() = 0;
    virtual void SetItemClass(Rtl::TClass value) = 0;
};

// An experiment's acquisition table: its records are stored as "Count", "ChannelCount" and the list "Columns" of
// the column-compressed form, compressed on saving and expanded on the first read after loading.
class TEMAcquisitionTable : public TEMRoot, public IEMAcquisitionTable {
    TN_CLASS(TEMAcquisitionTable, TEMRoot, IEMAcquisitionTable)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    static std::uint16_t StaticClassVersion() { return 1; }

    void Constructed() override;
    Rtl::Intf<IRWAcquisitionTable> GetTable() override { return FTable; }
    Rtl::TClass GetItemClass() override { return FTable->GetItemClass(); }
    void SetItemClass(Rtl::TClass value) override { FTable->SetItemClass(value); }

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    Rtl::Intf<IRWAcquisitionTable> FTable;
};

} // namespace BaseModel
