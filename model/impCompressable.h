/*
 * Declares model items that can be laid out as rows of numeric columns, the lists that pack such
 * items into texts and build them again, and a set of integers with change notices. An item names
 * its columns, gives a decimal count for each, and reads or writes its own row of a table shared
 * by the whole list. The list interface speaks of items through IEMCompressable alone and so names
 * neither acquisitions nor log entries. Names, decimals and columns belong together by position,
 * which makes their order part of the contract between item and list.
 */
#pragma once
// Acquisitions and temperature-log entries as small model objects in lists, which store themselves as a
// compressed column table (one packed column of doubles per field, Base64 text each); and a persistent set of
// integers that announces its changes.

#include "model/impDUDuvModel.h"
#include "model/intDUDuvModel.h"
#include "model/intPropertyTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace BaseRuntime {
// Declared by name only, which is enough for the Intf member FSet below; code that calls into the
// set needs its full definition.
class TIntegerSet;
}

namespace BaseModel {

using TCompressableColumnData = std::vector<double>;
using TCompressableColumns = std::vector<TCompressableColumnData>;
using TStringArray = std::vector<std::string>;
using TIntegerArray = std::vector<std::int32_t>;

// One item's view of the table: row selects its entry in each column, while the name and decimal
// arrays describe the columns themselves and do not depend on a row.
struct IEMCompressable : Rtl::IInterface {
    TN_INTERFACE(IEMCompressable, "{DBB6C956-35A9-47D4-85D2-1D1211CA36C0}");
    virtual void AddToColumns(TCompressableColumns& columns, std::int32_t row) = 0;
    virtual void ApplyCompressedTable(const TStringArray& names, const TCompressableColumns& columns, std::int32_t row,
                                      std::int32_t version) = 0;
    virtual TStringArray GetColumnNameArray() = 0;
    virtual TIntegerArray GetDecimalArray() = 0;
};

// Supplies an item without columns: both arrays are empty and the row methods do nothing. A
// subclass with data has to override all four together, since names without matching decimals or
// row access would describe columns that nobody fills.
class TEMCompressable : public TEMRoot, public IEMCompressable {
    TN_CLASS(TEMCompressable, TEMRoot, IEMCompressable)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    void AddToColumns(TCompressableColumns&, std::int32_t) override {}
    void ApplyCompressedTable(const TStringArray&, const TCompressableColumns&, std::int32_t, std::int32_t) override {}
    TStringArray GetColumnNameArray() override { return {}; }
    TIntegerArray GetDecimalArray() override { return {}; }
};

// Both values start at 0. SetGains refuses a gain of 0, so once a gain is set this initial state
// cannot be restored through that setter.
struct TEMChannelData {
    double Raw = 0;
    double Gain = 0;
};
using TEMChannelDataArray = std::vector<TEMChannelData>;

struct IEMAcquisition : Rtl::IInterface {
    TN_INTERFACE(IEMAcquisition, "{2156A633-D8AF-40EE-B5FF-7F00677909D2}");
    virtual std::int32_t GetChannelCount() = 0;
    virtual void UpdateChannelCount(std::int32_t value) = 0;
    virtual double GetFluorescence(std::int32_t index) = 0;
    virtual double GetRawFluorescence(std::int32_t index) = 0;
    virtual void SetRawFluorescence(std::int32_t index, double value) = 0;
    virtual double GetGains(std::int32_t index) = 0;
    // Raises EEMException 1253 for a gain of 0.
    virtual void SetGains(std::int32_t index, double value) = 0;
};

// One reading over all channels, with two stored forms besides its stream form: a row of table
// columns for the list, and a tab-separated text. FChannelData holds the per-channel part, the
// public fields the part that exists once per acquisition.
class TEMAcquisition : public TEMCompressable, public IEMAcquisition {
    TN_CLASS(TEMAcquisition, TEMCompressable, IEMAcquisition)
    TN_FORWARD_IINTERFACE(TEMCompressable)
public:
    static std::uint16_t StaticClassVersion() { return 1; }

    std::int32_t GetChannelCount() override { return static_cast<std::int32_t>(FChannelData.size()); }
    void UpdateChannelCount(std::int32_t value) override;
    double GetFluorescence(std::int32_t index) override;
    double GetRawFluorescence(std::int32_t index) override { return At(index).Raw; }
    // Assigns without calling Modified, so this setter tells no listener about the change.
    void SetRawFluorescence(std::int32_t index, double value) override { At(index).Raw = value; }
    double GetGains(std::int32_t index) override { return At(index).Gain; }
    void SetGains(std::int32_t index, double value) override;
    // Hands out the live array, not a copy: a reference or iterator into it may become invalid
    // when the number of channels changes.
    const TEMChannelDataArray& GetChannelData() const { return FChannelData; }
    // "ProgramNo\tSegmentNo\tCycleNo\tTime\tTemperature" and "\traw\tgain" per channel (15 significant digits).
    std::string GetAsString();
    // Reads that text for version 1 (other versions change nothing); a malformed field raises EConvertError.
    void SetAsString(const std::string& text, std::int32_t channelCount, std::int32_t version);

    void AddToColumns(TCompressableColumns& columns, std::int32_t row) override;
    void ApplyCompressedTable(const TStringArray& names, const TCompressableColumns& columns, std::int32_t row,
                              std::int32_t version) override;
    TStringArray GetColumnNameArray() override;
    TIntegerArray GetDecimalArray() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // Plain public members: assigning one raises no change notice and undergoes no check.
    std::int32_t CycleNo = 0;
    bool Error = false;
    std::int32_t ProgramNo = 0;
    std::int32_t SegmentNo = 0;
    double Temperature = 0;
    double Time = 0;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    // Raises ERangeError outside the channels.
    TEMChannelData& At(std::int32_t index);
    TEMChannelDataArray FChannelData;
};

struct IEMAcquisitionLogItem : Rtl::IInterface {
    TN_INTERFACE(IEMAcquisitionLogItem, "{29E4A506-0893-4F38-ADFE-F0F798381B4D}");
    virtual double GetTemperature() = 0;
    virtual void SetTemperature(double value) = 0;
    virtual double GetTimeStamp() = 0;
    virtual void SetTimeStamp(double value) = 0;
};

// A time and temperature pair stored as two columns. Unlike the plain fields of TEMAcquisition,
// both values are private, so outside code has to go through the setters.
class TEMAcquisitionLogItem : public TEMCompressable, public IEMAcquisitionLogItem {
    TN_CLASS(TEMAcquisitionLogItem, TEMCompressable, IEMAcquisitionLogItem)
    TN_FORWARD_IINTERFACE(TEMCompressable)
public:
    static std::uint16_t StaticClassVersion() { return 2; }

    double GetTemperature() override { return FTemperature; }
    void SetTemperature(double value) override;
    double GetTimeStamp() override { return FTimeStamp; }
    void SetTimeStamp(double value) override;

    void AddToColumns(TCompressableColumns& columns, std::int32_t row) override;
    void ApplyCompressedTable(const TStringArray& names, const TCompressableColumns& columns, std::int32_t row,
                              std::int32_t version) override;
    // The order matters: GetDecimalArray below answers by the same positions, so 0 belongs to Time
    // and 5 to Temperature. A column added here needs its entry there as well.
    TStringArray GetColumnNameArray() override { return {"Time", "Temperature"}; }
    TIntegerArray GetDecimalArray() override { return {0, 5}; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    double FTemperature = 0;
    double FTimeStamp = 0;
};

using TCreateCompressableItem = std::function<Rtl::Intf<IEMCompressable>()>;

// Converts the list as a whole: names[i] and texts[i] belong to the same column. The caller
// supplies createItem because the table carries only names and numbers, nothing that says which
// class a row should become.
struct IEMCompressableList : Rtl::IInterface {
    TN_INTERFACE(IEMCompressableList, "{65962315-9548-42C7-9B50-B255F251FC5E}");
    virtual void ApplyCompressedTable(const TCreateCompressableItem& createItem, const TStringArray& names,
                                      const TStringArray& texts, bool notify, std::int32_t version) = 0;
    // Raises EEMException 1037 for an item whose columns differ from item 0's.
    virtual void ExtractCompressedTable(TStringArray& names, TStringArray& texts) = 0;
    virtual Rtl::Intf<IEMCompressable> GetCompressableItems(std::int32_t index) = 0;
};

class TEMCompressableList : public TEMList, public IEMCompressableList {
    TN_CLASS(TEMCompressableList, TEMList, IEMCompressableList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    void Constructed() override;
    void ApplyCompressedTable(const TCreateCompressableItem& createItem, const TStringArray& names,
                              const TStringArray& texts, bool notify, std::int32_t version) override;
    void ExtractCompressedTable(TStringArray& names, TStringArray& texts) override;
    Rtl::Intf<IEMCompressable> GetCompressableItems(std::int32_t index) override;
};

struct IEMAcquisitionList : Rtl::IInterface {
    TN_INTERFACE(IEMAcquisitionList, "{81ABA9C6-9A6E-45BF-B413-6E736E98AB54}");
    virtual Rtl::Intf<IEMAcquisition> GetAcqItems(std::int32_t index) = 0;
    virtual void SetAcqItems(std::int32_t index, IEMAcquisition* item) = 0;
};

// Adds typed access to the inherited items and no storage, so an index means the same here as in
// TEMList.
class TEMAcquisitionList : public TEMCompressableList, public IEMAcquisitionList {
    TN_CLASS(TEMAcquisitionList, TEMCompressableList, IEMAcquisitionList)
    TN_FORWARD_IINTERFACE(TEMCompressableList)
public:
    Rtl::Intf<IEMAcquisition> GetAcqItems(std::int32_t index) override;
    void SetAcqItems(std::int32_t index, IEMAcquisition* item) override;
};

// Declares no interface of its own, so the typed accessors can be reached only through the class,
// not through an interface pointer.
class TEMAcquisitionLog : public TEMCompressableList {
    TN_CLASS(TEMAcquisitionLog, TEMCompressableList)
public:
    Rtl::Intf<IEMAcquisitionLogItem> GetAcquisitionLogItems(std::int32_t index);
    void SetAcquisitionLogItems(std::int32_t index, IEMAcquisitionLogItem* item);
};

// A persistent set of integers (ascending, no duplicates); its changes carry Name as the property name. The
// reading side is IEMIntegerSet, which property lists and sample information already use.
class TEMIntegerSet : public TEMRoot, public IEMIntegerSet {
    TN_CLASS(TEMIntegerSet, TEMRoot, IEMIntegerSet)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    void Constructed() override;
    std::int32_t GetCount() override;
    // An index is a position in ascending order and therefore shifts as members come and go: in
    // {3, 8} the 8 has index 1, and after Include(5, false) it has index 2.
    std::int32_t GetItems(std::int32_t index) override;

    // -1 when the value is present already.
    std::int32_t Include(std::int32_t value, bool notify);
    // -1 when the value is absent.
    std::int32_t Exclude(std::int32_t value);
    void IncludeRange(std::int32_t low, std::int32_t high);
    void ExcludeRange(std::int32_t low, std::int32_t high);
    bool InSet(std::int32_t value);
    void SetItems(std::int32_t index, std::int32_t value);
    // Excludes every member outside low..high, in one update.
    void EnsureRange(std::int32_t low, std::int32_t high);
    std::string GetAsString();
    std::string GetName() { return FName; }
    void SetName(const std::string& value) { FName = value; }

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    Rtl::Intf<BaseRuntime::TIntegerSet> FSet;
    std::string FName;
};

} // namespace BaseModel
