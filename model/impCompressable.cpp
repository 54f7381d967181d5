/*
 * Holds measured acquisitions, temperature log entries and integer sets, and stores them field by
 * field in a stream or, for lists of the first two, as a table of columns. ExtractCompressedTable
 * lets each item write its row into shared columns of doubles and packs each column into one text.
 * ApplyCompressedTable unpacks the texts, creates an item per row through a callback and lets it
 * read that row back. Items address columns by index, so writing and reading must agree on the
 * order. The integer set wraps a TIntegerSet and calls Modified when an edit changes it.
 */
#include "model/impCompressable.h"
#include "foundation/base/objects/QblDataList.h"
#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/memory/tcMemoryBlock.h"
#include "platform/rtl/Exceptions.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace BaseModel {

using BaseRuntime::NelkoES_Warning;
using BaseRuntime::NelkoFmt;
using Rtl::Intf;

namespace {

const Rtl::TClassRegistrar RegisterIntegerSetClass(TEMIntegerSet::StaticClass());
const Rtl::TClassRegistrar RegisterAcquisitionClass(TEMAcquisition::StaticClass());
const Rtl::TClassRegistrar RegisterAcquisitionLogItemClass(TEMAcquisitionLogItem::StaticClass());
const Rtl::TClassRegistrar RegisterAcquisitionListClass(TEMAcquisitionList::StaticClass());
const Rtl::TClassRegistrar RegisterAcquisitionLogClass(TEMAcquisitionLog::StaticClass());

// Cuts off the fraction before the range test, so 2147483647.9 still gives 2147483647. The test is
// a negation so that NaN, which fails both comparisons, is rejected too; casting such a value to
// an integer would be undefined.
std::int32_t ToInt32(double v) {
    const double t = std::trunc(v);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) throw Rtl::ERangeError("Column value out of the integer range");
    return static_cast<std::int32_t>(t);
}

} // namespace

// ---- Acquisition

TEMChannelData& TEMAcquisition::At(std::int32_t index) {
    if (index < 0 || index >= GetChannelCount())
        throw Rtl::ERangeError("Channel index " + std::to_string(index) + " out of range");
    return FChannelData[static_cast<std::size_t>(index)];
}

// Channels that remain keep their values and added ones start with the defaults of TEMChannelData;
// a negative count gives zero channels.
void TEMAcquisition::UpdateChannelCount(std::int32_t value) {
    FChannelData.resize(static_cast<std::size_t>(std::max(0, value)));
}

// Raw 500 with gain 2 gives 250. A gain of 0 can still arrive through a stream, a text or a table,
// which bypass SetGains; the raw value is then returned instead of a division by zero.
double TEMAcquisition::GetFluorescence(std::int32_t index) {
    const TEMChannelData& d = At(index);
    return d.Gain != 0 ? d.Raw / d.Gain : d.Raw;
}

void TEMAcquisition::SetGains(std::int32_t index, double value) {
    if (value == 0)
        throw EEMException(NelkoFmt, "Attempted to set Gain %d to a value of 0!", {index}, 1253, NelkoES_Warning);
    At(index).Gain = value;
}

// The order here fixes the column indexes used by GetDecimalArray, AddToColumns and
// ApplyCompressedTable, so the four must change together. Channel i, counted from 0, takes columns
// 5 + 2i and 6 + 2i, and Error comes last: two channels give ten columns, with Error at index 9.
TStringArray TEMAcquisition::GetColumnNameArray() {
    TStringArray names = {"ProgramNo", "SegmentNo", "CycleNo", "Time", "Temperature"};
    for (std::int32_t i = 0; i < GetChannelCount(); ++i) {
        names.push_back("Fluor" + std::to_string(i + 1));
        names.push_back("Gain" + std::to_string(i + 1));
    }
    names.push_back("Error");
    return names;
}

TIntegerArray TEMAcquisition::GetDecimalArray() {
    TIntegerArray d = {0, 0, 0, 0, 5};
    for (std::int32_t i = 0; i < GetChannelCount(); ++i) {
        d.push_back(5);
        d.push_back(5);
    }
    d.push_back(0);
    return d;
}

// The caller must have sized the columns for this channel count, since no index is checked here.
// ExtractCompressedTable ensures that by comparing the column names first.
void TEMAcquisition::AddToColumns(TCompressableColumns& columns, std::int32_t row) {
    const auto r = static_cast<std::size_t>(row);
    columns[0][r] = ProgramNo;
    columns[1][r] = SegmentNo;
    columns[2][r] = CycleNo;
    columns[3][r] = Time;
    columns[4][r] = Temperature;
    const std::size_t n = FChannelData.size();
    for (std::size_t i = 0; i < n; ++i) {
        columns[5 + 2 * i][r] = FChannelData[i].Raw;
        columns[6 + 2 * i][r] = FChannelData[i].Gain;
    }
    columns[2 * n + 5][r] = Error ? 1 : 0;
}

void TEMAcquisition::ApplyCompressedTable(const TStringArray&, const TCompressableColumns& columns, std::int32_t row,
                                          std::int32_t version) {
    // Another version, or a table without the five fixed columns, leaves the item as it is.
    if (version != 1 || columns.size() < 5) return;
    const auto r = static_cast<std::size_t>(row);
    ProgramNo = ToInt32(columns[0][r]);
    SegmentNo = ToInt32(columns[1][r]);
    CycleNo = ToInt32(columns[2][r]);
    Time = columns[3][r];
    Temperature = columns[4][r];
    // The division drops the Error column: ten columns give (10 - 5) / 2 = 2 channels. Nine
    // columns, a table without Error, give 2 as well, and Error is then set to false below.
    const std::size_t n = (columns.size() - 5) / 2;
    UpdateChannelCount(static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        FChannelData[i].Raw = columns[5 + 2 * i][r];
        FChannelData[i].Gain = columns[6 + 2 * i][r];
    }
    Error = columns.size() > 2 * n + 5 ? columns[2 * n + 5][r] != 0 : false;
}

void TEMAcquisition::DoClear(bool notify, bool deep) {
    TEMCompressable::DoClear(notify, deep);
    // The channel count survives a clear; only the values return to their defaults.
    for (TEMChannelData& d : FChannelData) d = TEMChannelData{};
    CycleNo = ProgramNo = SegmentNo = 0;
    Temperature = Time = 0;
}

void TEMAcquisition::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMCompressable::SaveToStream(writer, owner);
    writer->WriteInteger(CycleNo, "CycleNo");
    writer->WriteInteger(ProgramNo, "ProgramNo");
    writer->WriteInteger(SegmentNo, "SegmentNo");
    writer->WriteDouble(Temperature, "Temperature");
    writer->WriteDouble(Time, "Time");
    writer->WriteStartList(GetChannelCount(), "ChannelData");
    for (const TEMChannelData& d : FChannelData) {
        writer->WriteDouble(d.Raw, "F");
        writer->WriteDouble(d.Gain, "G");
    }
    writer->WriteEndList();
    writer->WriteBoolean(Error, "Error");
}

void TEMAcquisition::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMCompressable::LoadFromStream(reader, owner, version);
    CycleNo = reader->ReadInteger("CycleNo", CycleNo);
    ProgramNo = reader->ReadInteger("ProgramNo", ProgramNo);
    SegmentNo = reader->ReadInteger("SegmentNo", SegmentNo);
    Temperature = reader->ReadDouble("Temperature", Temperature);
    Time = reader->ReadDouble("Time", Time);
    const std::int32_t count = reader->ReadStartList("ChannelData");
    // A negative count is taken as no list at all: the present channels stay and ReadEndList is
    // not called.
    if (count >= 0) {
        UpdateChannelCount(count);
        for (TEMChannelData& d : FChannelData) {
            d.Raw = reader->ReadDouble("F", d.Raw);
            d.Gain = reader->ReadDouble("G", d.Gain);
        }
        reader->ReadEndList();
    }
    Error = reader->ReadBoolean("Error", Error);
}

namespace {

// Fifteen significant digits print 0.1 as "0.1", but some doubles do not come back bit for bit.
// The decimal point follows the C locale, as it does for strtod in ParseDouble.
std::string FormatG(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// Empty fields are kept so that positions stay fixed: two tabs in a row give an empty part between
// them, and an empty text gives one empty part.
std::vector<std::string> SplitTabs(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = text.find('\t', start);
        parts.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return parts;
}

double ParseDouble(const std::vector<std::string>& parts, std::size_t i) {
    if (i >= parts.size()) throw Rtl::EConvertError("'' is not a valid floating point value");
    const std::string& t = parts[i];
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (t.empty() || end != t.c_str() + t.size()) throw Rtl::EConvertError("'" + t + "' is not a valid floating point value");
    return v;
}

std::int32_t ParseInt(const std::vector<std::string>& parts, std::size_t i) {
    if (i >= parts.size()) throw Rtl::EConvertError("'' is not a valid integer value");
    const std::string& t = parts[i];
    char* end = nullptr;
    // strtoll reports overflow through errno but does not reset it, so an old value has to be
    // cleared first. The 32-bit limits are then tested on the wider type.
    errno = 0;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (t.empty() || end != t.c_str() + t.size() || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        throw Rtl::EConvertError("'" + t + "' is not a valid integer value");
    return static_cast<std::int32_t>(v);
}

} // namespace

// Neither the channel count nor Error is part of the text; SetAsString gets the count as an
// argument and leaves Error unchanged.
std::string TEMAcquisition::GetAsString() {
    std::string text = std::to_string(ProgramNo) + "\t" + std::to_string(SegmentNo) + "\t" + std::to_string(CycleNo) +
                       "\t" + FormatG(Time) + "\t" + FormatG(Temperature);
    for (const TEMChannelData& d : FChannelData) text += "\t" + FormatG(d.Raw) + "\t" + FormatG(d.Gain);
    return text;
}

void TEMAcquisition::SetAsString(const std::string& text, std::int32_t channelCount, std::int32_t version) {
    if (version != 1) return;
    const std::vector<std::string> parts = SplitTabs(text);
    ProgramNo = ParseInt(parts, 0);
    SegmentNo = ParseInt(parts, 1);
    CycleNo = ParseInt(parts, 2);
    Time = ParseDouble(parts, 3);
    // Throws unless there are at least five parts, which keeps parts.size() - 5 below from
    // wrapping around. Nine parts then hold (9 - 5) / 2 = 2 channels.
    Temperature = ParseDouble(parts, 4);
    // Only channels the text holds: a channel count beyond it is a conversion error, not a large allocation.
    if (channelCount < 0 || static_cast<std::size_t>(channelCount) > (parts.size() - 5) / 2)
        throw Rtl::EConvertError("The acquisition text holds fewer channels than " + std::to_string(channelCount));
    UpdateChannelCount(channelCount);
    for (std::int32_t i = 0; i < channelCount; ++i) {
        FChannelData[static_cast<std::size_t>(i)].Raw = ParseDouble(parts, 5 + 2 * static_cast<std::size_t>(i));
        FChannelData[static_cast<std::size_t>(i)].Gain = ParseDouble(parts, 6 + 2 * static_cast<std::size_t>(i));
    }
}

// ---- Acquisition log item

void TEMAcquisitionLogItem::SetTemperature(double value) {
    // Setting an equal value sends no notification. Loading, clearing and reading a table write
    // the field directly and do not pass through here.
    if (value == FTemperature) return;
    FTemperature = value;
    Modified(AsEMRoot(), "Temperature", mtUpdate);
}

void TEMAcquisitionLogItem::SetTimeStamp(double value) {
    if (value == FTimeStamp) return;
    FTimeStamp = value;
    Modified(AsEMRoot(), "Timestamp", mtUpdate);
}

void TEMAcquisitionLogItem::AddToColumns(TCompressableColumns& columns, std::int32_t row) {
    columns[0][static_cast<std::size_t>(row)] = FTimeStamp;
    columns[1][static_cast<std::size_t>(row)] = FTemperature;
}

void TEMAcquisitionLogItem::ApplyCompressedTable(const TStringArray&, const TCompressableColumns& columns,
                                                 std::int32_t row, std::int32_t version) {
    // Log items accept version 2 where acquisitions accept version 1, so the version given to the
    // list must fit the class of its items.
    if (version != 2 || columns.size() < 2) return;
    FTimeStamp = columns[0][static_cast<std::size_t>(row)];
    FTemperature = columns[1][static_cast<std::size_t>(row)];
}

void TEMAcquisitionLogItem::DoClear(bool notify, bool deep) {
    TEMCompressable::DoClear(notify, deep);
    FTemperature = FTimeStamp = 0;
}

void TEMAcquisitionLogItem::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMCompressable::SaveToStream(writer, owner);
    writer->WriteDouble(FTemperature, "Temperature");
    writer->WriteDouble(FTimeStamp, "Timestamp");
}

void TEMAcquisitionLogItem::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                           std::uint16_t version) {
    TEMCompressable::LoadFromStream(reader, owner, version);
    FTemperature = reader->ReadDouble("Temperature", FTemperature);
    FTimeStamp = reader->ReadDouble("Timestamp", FTimeStamp);
}

// ---- Compressable lists

void TEMCompressableList::Constructed() {
    TEMList::Constructed();
    SetDuplicates(Rtl::dupAccept);
}

Intf<IEMCompressable> TEMCompressableList::GetCompressableItems(std::int32_t index) {
    return Rtl::Supports<IEMCompressable>(GetItems(index));
}

// Turns the rows of the list into one text per column. The output arrays are filled only after all
// items have passed the column check, so both stay empty for an empty list and when that check
// throws.
void TEMCompressableList::ExtractCompressedTable(TStringArray& names, TStringArray& texts) {
    names.clear();
    texts.clear();
    const std::int32_t count = GetCount();
    if (count == 0) return;
    Intf<IEMCompressable> first = GetCompressableItems(0);
    const TStringArray firstNames = first->GetColumnNameArray();
    TCompressableColumns columns(firstNames.size(), TCompressableColumnData(static_cast<std::size_t>(count), 0.0));
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IEMCompressable> item = i == 0 ? first : GetCompressableItems(i);
        // An item of another class or channel count would write past the columns.
        if (!item || (i > 0 && item->GetColumnNameArray() != firstNames))
            throw EEMException(NelkoFmt, "Item %d does not have the columns of item 0; the list cannot be compressed",
                               {i}, 1037, NelkoES_Warning);
        item->AddToColumns(columns, i);
    }
    const TIntegerArray decimals = first->GetDecimalArray();
    names = firstNames;
    texts.resize(names.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        BaseRuntime::TtcDoubleArray a;
        a.SetLength(count);
        for (std::int32_t r = 0; r < count; ++r) a[r] = columns[c][static_cast<std::size_t>(r)];
        Intf<BaseRuntime::ItcIFF> chunk = BaseRuntime::CotcIFF::CreateInstance();
        // Temperature in an acquisition, with 5 decimals, passes -5; a column without an entry in
        // decimals passes 2147483647.
        chunk->WriteAsDoubleArray(a, c < decimals.size() ? -decimals[c] : 2147483647);
        texts[c] = chunk->GetChunk()->GetAsByte64();
    }
}

void TEMCompressableList::ApplyCompressedTable(const TCreateCompressableItem& createItem, const TStringArray& names,
                                               const TStringArray& texts, bool notify, std::int32_t version) {
    // The old items go before anything is decoded, so a damaged table does not leave the former
    // content in place.
    Clear(notify, true);
    if (names.empty()) return;
    TCompressableColumns columns;
    columns.reserve(texts.size());
    for (const std::string& text : texts) {
        Intf<BaseRuntime::ItcMemoryBlock> block = BaseRuntime::CotcMemoryBlock::CreateInstance();
        block->SetAsByte64(text);
        Intf<BaseRuntime::ItcIFF> chunk = BaseRuntime::CotcIFF::CreateInstance();
        chunk->SetChunk(block.get());
        const BaseRuntime::TtcDoubleArray a = chunk->GetAsDoubleArray();
        columns.emplace_back(a.begin(), a.begin() + a.Length());
    }
    if (columns.empty()) return;
    // Every item reads one row of every column: rows beyond the shortest column are not there.
    std::size_t rows = columns[0].size();
    // The first column sets the row count: a shorter one throws before any item is added, while
    // surplus rows of a longer one are ignored.
    for (const auto& c : columns)
        if (c.size() < rows)
            throw EEMException(NelkoFmt, "The compressed list is damaged: a column holds %d of %d rows",
                               {static_cast<std::int64_t>(c.size()), static_cast<std::int64_t>(rows)}, 1038,
                               NelkoES_Warning);
    for (std::size_t r = 0; r < rows; ++r) {
        Intf<IEMCompressable> item = createItem();
        item->ApplyCompressedTable(names, columns, static_cast<std::int32_t>(r), version);
        // The reference returned by Supports lives until the end of this statement, so the raw
        // pointer stays valid during the call of Add.
        Add(Rtl::Supports<IEMRoot>(item).get(), notify);
    }
}

Intf<IEMAcquisition> TEMAcquisitionList::GetAcqItems(std::int32_t index) {
    return Rtl::Supports<IEMAcquisition>(GetItems(index));
}

void TEMAcquisitionList::SetAcqItems(std::int32_t index, IEMAcquisition* item) {
    SetItems(index, Rtl::Supports<IEMRoot>(item).get());
}

Intf<IEMAcquisitionLogItem> TEMAcquisitionLog::GetAcquisitionLogItems(std::int32_t index) {
    return Rtl::Supports<IEMAcquisitionLogItem>(GetItems(index));
}

void TEMAcquisitionLog::SetAcquisitionLogItems(std::int32_t index, IEMAcquisitionLogItem* item) {
    SetItems(index, Rtl::Supports<IEMRoot>(item).get());
}

// ---- Integer set

void TEMIntegerSet::Constructed() {
    // Made before the base class runs its own Constructed, so that an override called from there
    // already finds the set.
    FSet = Intf<BaseRuntime::TIntegerSet>(Rtl::New<BaseRuntime::TIntegerSet>());
    TEMRoot::Constructed();
}

std::int32_t TEMIntegerSet::Include(std::int32_t value, bool notify) {
    // Here -1 means that the number was already in the set; nothing changes and Modified is not
    // called.
    if (FSet->InSet(value)) return -1;
    const std::int32_t result = FSet->Include(value);
    if (notify) Modified(AsEMRoot(), FName, mtUpdate);
    return result;
}

std::int32_t TEMIntegerSet::Exclude(std::int32_t value) {
    const std::int32_t result = FSet->RemoveInteger(value);
    if (result < 0) return -1;
    Modified(AsEMRoot(), FName, mtUpdate);
    return result;
}

void TEMIntegerSet::IncludeRange(std::int32_t low, std::int32_t high) {
    if (high < low) return;
    bool missing = false;
    // The 64-bit counter lets the loop end when high is 2147483647, where a 32-bit one would
    // overflow. With 1, 2 and 3 in the set, the range 1 to 3 changes nothing, while 1 to 4 finds 4
    // missing and calls Modified once for the whole range.
    for (std::int64_t v = low; v <= high && !missing; ++v) missing = !FSet->InSet(static_cast<std::int32_t>(v));
    if (!missing) return;
    FSet->IncludeRange(low, high);
    Modified(AsEMRoot(), FName, mtUpdate);
}

void TEMIntegerSet::ExcludeRange(std::int32_t low, std::int32_t high) {
    if (high < low) return;
    bool any = false;
    // Scans the numbers held, not the range, so the width of the range does not affect the cost of
    // this test.
    for (std::int32_t i = 0; i < FSet->GetCount() && !any; ++i) {
        const std::int32_t v = FSet->GetItems(i);
        any = v >= low && v <= high;
    }
    if (!any) return;
    FSet->ExcludeRange(low, high);
    Modified(AsEMRoot(), FName, mtUpdate);
}

bool TEMIntegerSet::InSet(std::int32_t value) { return FSet->InSet(value); }
std::int32_t TEMIntegerSet::GetCount() { return FSet->GetCount(); }
std::int32_t TEMIntegerSet::GetItems(std::int32_t index) { return FSet->GetItems(index); }

void TEMIntegerSet::SetItems(std::int32_t index, std::int32_t value) {
    if (FSet->GetItems(index) == value) return;
    FSet->SetItems(index, value);
    Modified(AsEMRoot(), "Items", mtUpdate);
}

// Removes the numbers outside low to high within one update bracket, which is closed on the
// exception path too. If low is above high, every number counts as outside and is removed.
void TEMIntegerSet::EnsureRange(std::int32_t low, std::int32_t high) {
    BeginUpdate();
    try {
        // Runs backwards because Exclude shortens the set: with 1, 5, 9 and the range 2 to 6, 9
        // goes first, 5 stays and 1 goes last, and no removal shifts an index still to be visited.
        for (std::int32_t i = FSet->GetCount() - 1; i >= 0; --i) {
            const std::int32_t v = FSet->GetItems(i);
            if (v < low || v > high) Exclude(v);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TEMIntegerSet::GetAsString() {
    std::string text;
    for (std::int32_t i = 0; i < FSet->GetCount(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(FSet->GetItems(i));
    }
    return text;
}

void TEMIntegerSet::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    // A source of another class hands over only what TEMRoot::Assign takes from it, and assigning
    // a set to itself leaves its numbers alone.
    if (auto* src = dynamic_cast<TEMIntegerSet*>(source); src && src != this) FSet->Assign(src->FSet.get());
}

void TEMIntegerSet::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    // A shallow clear keeps the numbers. The null test covers a clear that comes before
    // Constructed has made the set.
    if (deep && FSet) FSet->Clear();
}

void TEMIntegerSet::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    FSet->SaveToStream(writer, owner);
}

void TEMIntegerSet::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    FSet->LoadFromStream(reader, owner, version);
}

} // namespace BaseModel
