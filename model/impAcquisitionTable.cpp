/*
 * Keeps the acquisition records of an experiment and moves them between three forms: record
 * objects in memory, a flat binary file, and one compressed Base64 text per column for the model's
 * streams. The read/write table owns the records; it packs the columns on request and unpacks them
 * late, at the first record access, with two flags telling which form is current. The filtered
 * table owns no records, just a list of record numbers in another table. The model object at the
 * end wraps a read/write table and streams its column texts. Concurrent users bracket their work
 * with the Start and Stop calls.
 */
#include "model/impAcquisitionTable.h"
#include "foundation/base/threads/QblSyncObjs.h"
#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/memory/tcUU.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>

namespace BaseModel {

using BaseRuntime::TEmbeddedObject;
using BaseRuntime::NelkoFmt;
using BaseRuntime::NelkoES_Warning;
using BaseRuntime::NelkoES_Error;
using Rtl::Intf;

namespace {

template <class T>
void WriteValue(Rtl::TStream* stream, T value) {
    // The stored numbers are little-endian, so a big-endian build stops here instead of writing
    // records that other machines would misread.
    static_assert(std::endian::native == std::endian::little, "records are written in the machine's byte order");
    stream->WriteBuffer(&value, sizeof(T));
}

template <class T>
T ReadValue(Rtl::TStream* stream) {
    T value{};
    stream->ReadBuffer(&value, sizeof(T));
    return value;
}

[[noreturn]] void RaiseChannelRange(std::int32_t index) {
    throw Rtl::ERangeError("Channel index " + std::to_string(index) + " out of range");
}

// Accepts the standard Base64 alphabet and the padding sign; a blank or a line break counts as
// damage. An empty text passes.
bool IsBase64Text(const std::string& text) {
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/' || c == '=';
        if (!ok) return false;
    }
    return true;
}

// One column's bytes as the Base64 text of its compressed-byte-array chunk, without padding characters.
std::string PackColumn(const std::string& bytes) {
    Rtl::TOwned<Rtl::TStringStream> source = Rtl::NewOwned<Rtl::TStringStream>(bytes);
    Intf<BaseRuntime::ItcIFF> chunk = BaseRuntime::CotcIFF::CreateInstance();
    chunk->LoadFromStream(source.get());
    const std::string chunkBytes = chunk->GetChunk()->GetAsString();
    std::string text = BaseRuntime::tcUU::Byte64Encode(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(chunkBytes.data()), chunkBytes.size()));
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

// Packs every column. The columns are independent and each packing keeps its state to itself, so large tables
// pack on a few threads at once; the texts are the same as one after another.
void PackColumns(const std::vector<std::string>& buffers, TStringDynArray& texts) {
    // Tables under 65536 bytes in total are packed on the calling thread. Above that, 9 columns on
    // 8 cores give min(9, 8, 4) = 4 workers, one of which is the calling thread.
    constexpr std::size_t ParallelFromBytes = 64 * 1024;
    constexpr unsigned MaxWorkers = 4;
    std::size_t total = 0;
    for (const auto& b : buffers) total += b.size();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = static_cast<unsigned>(std::min<std::size_t>({buffers.size(), cores, MaxWorkers}));
    if (total < ParallelFromBytes || workers < 2) {
        for (std::size_t j = 0; j < buffers.size(); ++j) texts[j] = PackColumn(buffers[j]);
        return;
    }
    // Hands out the column numbers: each worker takes the next one, so a column is packed by one
    // thread, and writes to texts and failures go to separate elements and need no lock.
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failures(buffers.size());
    auto work = [&] {
        for (std::size_t j = next++; j < buffers.size(); j = next++) {
            try {
                texts[j] = PackColumn(buffers[j]);
            } catch (...) {
                // An exception that left a thread function would terminate the process, so it is
                // kept here and thrown again on the calling thread; of several, the one with the
                // lowest column number is reported.
                failures[j] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    try {
        for (unsigned t = 1; t < workers; ++t) threads.emplace_back(work);
    } catch (...) {
        // No more threads to be had: the ones started and this one finish the work.
    }
    work();
    // Joined before anything is thrown: the threads use the local variables of this function, and
    // destroying a joinable thread terminates the process.
    for (auto& t : threads) t.join();
    for (const auto& f : failures)
        if (f) std::rethrow_exception(f);
}

// Reverse of PackColumn. Problems found here and standard exceptions from the chunk code become
// error 1038 with the column number; an EEMException passes as it is, so the message of an inner
// throw is not wrapped twice.
std::string UnpackColumn(std::int32_t column, const std::string& text) {
    const auto damaged = [column](const std::string& why) {
        return EEMException(NelkoFmt, "Compressed acquisition column %d is damaged: %s",
                            {column, why}, 1038, NelkoES_Warning);
    };
    if (!IsBase64Text(text)) throw damaged("not Base64 text");
    // The padding was cut off when packing and is rebuilt from the length: a text of 10 characters
    // gets two signs to reach 12.
    std::string padded = text;
    while (padded.size() % 4 != 0) padded += '=';
    const BaseRuntime::TtcByteArray bytes = BaseRuntime::tcUU::Byte64Decode(padded);
    Rtl::TOwned<Rtl::TStringStream> block = Rtl::NewOwned<Rtl::TStringStream>();
    try {
        Intf<BaseRuntime::ItcIFF> chunk = BaseRuntime::CotcIFF::CreateInstance();
        chunk->AssignBytes(std::span<const std::uint8_t>(bytes.Data(), static_cast<std::size_t>(bytes.Length())));
        if (chunk->GetIsEmpty() || chunk->GetHeader() != "BARZ") throw damaged("no compressed byte array");
        chunk->SaveToStream(block.get());
    } catch (const EEMException&) {
        throw;
    } catch (const std::exception& e) {
        throw damaged(e.what());
    }
    return block->DataString();
}

} // namespace

// ---- Records

void TAcquisition::Assign(TEmbeddedObject* source) {
    auto* src = dynamic_cast<TAcquisition*>(source);
    if (!src) return;
    // The channel count comes first so that the derived classes, which call this method before
    // they copy their values, have room for them.
    SetChannelCount(src->GetChannelCount());
    CycleNo = src->CycleNo;
    Error = src->Error;
    ProgramNo = src->ProgramNo;
    SampleNo = src->SampleNo;
    SegmentNo = src->SegmentNo;
    Temperature = src->Temperature;
    Time = src->Time;
}

// The order is the stored format and must match SaveToStream: four 32-bit integers and two
// doubles, 32 bytes. Error is not among them and keeps its value.
void TAcquisition::LoadFromStream(Rtl::TStream* stream) {
    SampleNo = ReadValue<std::int32_t>(stream);
    ProgramNo = ReadValue<std::int32_t>(stream);
    SegmentNo = ReadValue<std::int32_t>(stream);
    CycleNo = ReadValue<std::int32_t>(stream);
    Time = ReadValue<double>(stream);
    Temperature = ReadValue<double>(stream);
}

void TAcquisition::SaveToStream(Rtl::TStream* stream) {
    WriteValue(stream, SampleNo);
    WriteValue(stream, ProgramNo);
    WriteValue(stream, SegmentNo);
    WriteValue(stream, CycleNo);
    WriteValue(stream, Time);
    WriteValue(stream, Temperature);
}

void TAcquisition::OverrideCalculatedFluor(std::int32_t, double) {
    throw EEMException(NelkoFmt, "TAcquisition.OverrideCalculatedFluor must be overridden by %s!",
                       {std::string(ClassName())}, 1028, NelkoES_Warning);
}

// Describes the columns of the compressed form in the order in which GetFieldRefs gives the
// addresses; the two must change together, because bytes are copied by position. Two channels of 8
// bytes give 9 columns, the last named Fluor1 and Fluor2, and a record takes 4*4 + 2*8 + 1 + 2*8 =
// 49 bytes.
TAcqColInfoDynArray TAcquisition::GetColumnInfoArray() const {
    TAcqColInfoDynArray result = {{"SampleNo", 4}, {"ProgramNo", 4}, {"SegmentNo", 4}, {"CycleNo", 4},
                                  {"Time", 8},     {"Temperature", 8}, {"Error", 1}};
    const std::int32_t channels = GetChannelCount();
    for (std::int32_t i = 0; i < channels; ++i) result.push_back({"Fluor" + std::to_string(i + 1), ChannelWidth()});
    return result;
}

// The caller must size refs for all fields beforehand, as elements are assigned without growing
// it. The addresses point into this record and end with its life; a change of the channel count
// can also move the channel values.
void TAcquisition::GetFieldRefs(TAcqFieldRefs& refs, std::int32_t& count) {
    refs[0] = &SampleNo;
    refs[1] = &ProgramNo;
    refs[2] = &SegmentNo;
    refs[3] = &CycleNo;
    refs[4] = &Time;
    refs[5] = &Temperature;
    refs[6] = &Error;
    count = HeaderFieldCount;
}

// 64-bit values

void T8ByteFluorAcquisition::Assign(TEmbeddedObject* source) {
    TAcquisition::Assign(source);
    if (auto* src = dynamic_cast<T8ByteFluorAcquisition*>(source))
        for (std::int32_t i = 0; i < src->GetChannelCount(); ++i) FValues[static_cast<std::size_t>(i)] = src->GetRawFluor(i);
}

// The lenient reader: a channel that does not exist reads as 0, while GetRawFluor raises an error
// for it.
double T8ByteFluorAcquisition::GetFluor(std::int32_t index) const {
    if (index < 0 || index >= GetChannelCount()) return 0;
    return FValues[static_cast<std::size_t>(index)];
}

double T8ByteFluorAcquisition::GetRawFluor(std::int32_t index) const {
    if (index < 0 || index >= GetChannelCount()) RaiseChannelRange(index);
    return FValues[static_cast<std::size_t>(index)];
}

void T8ByteFluorAcquisition::SetRawFluor(std::int32_t index, double value) {
    if (index < 0 || index >= GetChannelCount()) RaiseChannelRange(index);
    FValues[static_cast<std::size_t>(index)] = value;
}

void T8ByteFluorAcquisition::SetChannelCount(std::int32_t value) {
    if (value < 0) value = 0;
    if (value != GetChannelCount()) FValues.resize(static_cast<std::size_t>(value), 0.0);
}

void T8ByteFluorAcquisition::LoadFromStream(Rtl::TStream* stream) {
    TAcquisition::LoadFromStream(stream);
    // The stream holds no channel count per record, so the count must be set before the load; it
    // decides how many bytes are read.
    if (!FValues.empty()) stream->ReadBuffer(FValues.data(), static_cast<std::int64_t>(FValues.size() * 8));
}

void T8ByteFluorAcquisition::SaveToStream(Rtl::TStream* stream) {
    TAcquisition::SaveToStream(stream);
    if (!FValues.empty()) stream->WriteBuffer(FValues.data(), static_cast<std::int64_t>(FValues.size() * 8));
}

TAcqColInfoDynArray T8ByteFluorAcquisition::GetColumnInfoArray() const { return TAcquisition::GetColumnInfoArray(); }

void T8ByteFluorAcquisition::GetFieldRefs(TAcqFieldRefs& refs, std::int32_t& count) {
    TAcquisition::GetFieldRefs(refs, count);
    for (std::size_t i = 0; i < FValues.size(); ++i) refs[static_cast<std::size_t>(count) + i] = &FValues[i];
    count += GetChannelCount();
}

void TRWAcquisition::OverrideCalculatedFluor(std::int32_t index, double value) { SetRawFluor(index, value); }

// 16-bit values

void T4ByteFluorAcquisition::Assign(TEmbeddedObject* source) {
    TAcquisition::Assign(source);
    if (auto* src = dynamic_cast<T4ByteFluorAcquisition*>(source)) FValues = src->FValues;
}

double T4ByteFluorAcquisition::GetFluor(std::int32_t index) const {
    if (index < 0 || index >= GetChannelCount()) return 0;
    return FValues[static_cast<std::size_t>(index)];
}

double T4ByteFluorAcquisition::GetRawFluor(std::int32_t index) const {
    if (index < 0 || index >= GetChannelCount()) RaiseChannelRange(index);
    return FValues[static_cast<std::size_t>(index)];
}

void T4ByteFluorAcquisition::SetRawFluor(std::int32_t index, double value) {
    if (index < 0 || index >= GetChannelCount()) RaiseChannelRange(index);
    // The fraction is dropped toward zero, then the integer wraps at 65536: 70000.9 becomes 70000
    // and is stored as 4464, and -1.7 becomes -1 and is stored as 65535. NaN, infinities and
    // magnitudes from 9.2e18 up are stored as 0; the limit lies just below the 64-bit range,
    // beyond which the cast is undefined.
    const double t = std::trunc(value);
    // Out-of-range and non-finite values keep their low 16 bits as the integer conversion would give them.
    const std::int64_t whole = std::isfinite(t) && std::fabs(t) < 9.2e18 ? static_cast<std::int64_t>(t) : 0;
    FValues[static_cast<std::size_t>(index)] = static_cast<std::uint16_t>(whole & 0xFFFF);
}

void T4ByteFluorAcquisition::SetChannelCount(std::int32_t value) {
    if (value < 0) value = 0;
    if (value != GetChannelCount()) FValues.resize(static_cast<std::size_t>(value), 0);
}

void T4ByteFluorAcquisition::LoadFromStream(Rtl::TStream* stream) {
    TAcquisition::LoadFromStream(stream);
    if (!FValues.empty()) stream->ReadBuffer(FValues.data(), static_cast<std::int64_t>(FValues.size() * 2));
}

void T4ByteFluorAcquisition::SaveToStream(Rtl::TStream* stream) {
    TAcquisition::SaveToStream(stream);
    if (!FValues.empty()) stream->WriteBuffer(FValues.data(), static_cast<std::int64_t>(FValues.size() * 2));
}

TAcqColInfoDynArray T4ByteFluorAcquisition::GetColumnInfoArray() const { return TAcquisition::GetColumnInfoArray(); }

void T4ByteFluorAcquisition::GetFieldRefs(TAcqFieldRefs& refs, std::int32_t& count) {
    TAcquisition::GetFieldRefs(refs, count);
    for (std::size_t i = 0; i < FValues.size(); ++i) refs[static_cast<std::size_t>(count) + i] = &FValues[i];
    count += GetChannelCount();
}

// ---- The base table

std::int32_t TBaseAcquisitionTable::CalcMaxSampleNo() {
    std::int32_t result = -1;
    const std::int32_t n = GetCount();
    for (std::int32_t i = 0; i < n; ++i) result = std::max(result, GetItems(i)->SampleNo);
    return result;
}

std::vector<std::int32_t> TBaseAcquisitionTable::CalcAcqPrograms() {
    // Flags indexed by program number give a result that is sorted and free of duplicates:
    // programs 3, 1, 3 give 1, 3. A number past the end grows the set to that number plus 10, so
    // program 12 leads to 22 flags.
    std::vector<bool> bits(10, false);
    const std::int32_t n = GetCount();
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t p = GetItems(i)->ProgramNo;
        if (p < 0) continue; // a bit set holds no negative members
        if (static_cast<std::size_t>(p) >= bits.size()) bits.resize(static_cast<std::size_t>(p) + 10, false);
        bits[static_cast<std::size_t>(p)] = true;
    }
    std::vector<std::int32_t> result;
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) result.push_back(static_cast<std::int32_t>(i));
    return result;
}

void TBaseAcquisitionTable::StartReading() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must implement StartReading");
}

void TBaseAcquisitionTable::StopReading() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must implement StopReading");
}

void TBaseAcquisitionTable::SetExperimentType(const std::string& value) {
    if (value != FExperimentType) FExperimentType = value;
}

void TBaseAcquisitionTable::SaveToStream(Rtl::TStream* stream) {
    stream->SetPosition(0);
    // Byte 0 holds the signature length and the signature follows; bytes 26 to 29 hold the
    // version, byte 30 the type length, and the type starts at 31. The signature can therefore
    // have at most 25 characters. Bytes not filled stay zero. The record count and the channel
    // count come after the header, then the records.
    std::uint8_t header[HeaderSize] = {};
    const std::size_t sigLength = std::strlen(Signature);
    header[0] = static_cast<std::uint8_t>(sigLength);
    std::memcpy(header + 1, Signature, sigLength);
    const std::int32_t version = FileVersion;
    std::memcpy(header + 26, &version, 4);
    const std::string type = FExperimentType.substr(0, MaxTypeLength);
    header[30] = static_cast<std::uint8_t>(type.size());
    std::memcpy(header + 31, type.data(), type.size());
    stream->WriteBuffer(header, HeaderSize);
    WriteValue<std::int32_t>(stream, GetCount());
    WriteValue<std::int32_t>(stream, GetChannelCount());
    const std::int32_t n = GetCount();
    for (std::int32_t i = 0; i < n; ++i) GetItems(i)->SaveToStream(stream);
}

void TBaseAcquisitionTable::SaveToFile(const std::string& fileName) {
    // Built in memory first, so an error while a record is being written leaves an existing file
    // untouched.
    Rtl::TOwned<Rtl::TMemoryStream> stream = Rtl::NewOwned<Rtl::TMemoryStream>();
    SaveToStream(stream.get());
    stream->SaveToFile(fileName);
}

void TBaseAcquisitionTable::LoadFromFile(const std::string& fileName) {
    Rtl::TOwned<Rtl::TMemoryStream> stream = Rtl::NewOwned<Rtl::TMemoryStream>();
    stream->LoadFromFile(fileName);
    stream->SetPosition(0);
    LoadFromStream(stream.get());
}

// ---- The read/write table

TRWAcquisitionTable::TRWAcquisitionTable() {
    FItems = Rtl::New<BaseRuntime::TEmbeddedObjArray>();
    FItems->SetItemClass(&TRWAcquisition::StaticClass());
    FSync = Rtl::New<BaseRuntime::TRTL_MREWSync>();
}

TRWAcquisitionTable::~TRWAcquisitionTable() {
    if (FItems) FItems->Free();
    if (FSync) FSync->Free();
}

TAcquisition* TRWAcquisitionTable::GetItems(std::int32_t index) {
    // Columns taken over by ApplyCompressedTable are unpacked here, at the first access; damage in
    // them can therefore show up as an exception from this call and not from the load.
    if (FNeedsExpand) ExpandItems();
    if (index < 0 || index >= FItems->Count())
        throw Rtl::ERangeError("Acquisition index " + std::to_string(index) + " out of range");
    return static_cast<TAcquisition*>(FItems->Items(index));
}

void TRWAcquisitionTable::StartReading() { FSync->StartReading(); }
void TRWAcquisitionTable::StopReading() { FSync->StopReading(); }
void TRWAcquisitionTable::StartWriting() { FSync->StartWriting(); }

void TRWAcquisitionTable::StopWriting() {
    // Set while the write lock is still held, so a reader that enters next already sees that the
    // column texts are out of date.
    FCompressedStale = true;
    FSync->StopWriting();
}

void TRWAcquisitionTable::SetCount(std::int32_t value) {
    const std::int32_t old = FItems->Count();
    if (value == old) return;
    FItems->SetCount(value);
    // Just the added records need channels: growing from 3 to 5 treats records 3 and 4.
    if (value > old) ResizeChannels(old, value - 1);
    FCompressedStale = true;
}

void TRWAcquisitionTable::SetChannelCount(std::int32_t value) {
    if (value == FChannelCount) return;
    FChannelCount = value;
    ResizeChannels(0, FItems->Count() - 1);
    FCompressedStale = true;
}

void TRWAcquisitionTable::ResizeChannels(std::int32_t first, std::int32_t last) {
    for (std::int32_t i = first; i <= last; ++i) static_cast<TAcquisition*>(FItems->Items(i))->SetChannelCount(FChannelCount);
}

void TRWAcquisitionTable::SetCapacity(std::int32_t value) {
    FItems->SetCapacity(value);
    FCompressedStale = true;
}

void TRWAcquisitionTable::Compact() { SetCapacity(FItems->Count()); }

void TRWAcquisitionTable::Clear() {
    SetCount(0);
    SetChannelCount(0);
}

void TRWAcquisitionTable::Assign(IAcquisitionTable* source) {
    // The source stays locked for reading during the copy, and the lock is released on both ways
    // out. This table takes no lock for itself; that is left to the caller.
    source->StartReading();
    try {
        SetCount(source->GetCount());
        SetChannelCount(source->GetChannelCount());
        const std::int32_t n = GetCount();
        for (std::int32_t i = 0; i < n; ++i) GetItems(i)->Assign(source->GetItems(i));
    } catch (...) {
        source->StopReading();
        throw;
    }
    source->StopReading();
    FCompressedStale = true;
}

void TRWAcquisitionTable::CreateCompressedTable(TStringDynArray& names, TStringDynArray& texts) {
    if (GetCount() == 0 && !FNeedsExpand) {
        names.clear();
        texts.clear();
        return;
    }
    // Texts that are still current are handed out again, so a table that was loaded and not
    // changed is saved without packing it anew.
    if (FCompressedStale) CompressItems();
    names = FColumnNames;
    texts = FColumnTexts;
}

void TRWAcquisitionTable::ApplyCompressedTable(const TStringDynArray& names, const TStringDynArray& texts,
                                               std::int32_t count, std::int32_t channelCount, std::int32_t) {
    if (names.size() != texts.size())
        throw EEMException("Number of columns doesn't equal number of column names", 1035, NelkoES_Warning);
    if (texts.empty() || texts[0].empty()) {
        Clear();
        FColumnNames.clear();
        FColumnTexts.clear();
        FCompressedStale = false;
        FNeedsExpand = false;
        return;
    }
    if (count < 0 || channelCount < 0)
        throw EEMException(NelkoFmt, "The stored acquisition table is damaged: %d records of %d channels",
                           {count, channelCount}, 1038, NelkoES_Warning);
    // The records are made now and filled later: the first column (SampleNo, 4 bytes a record, in every record
    // class) must hold them, so a damaged count is refused before gigabytes of records are made.
    if (count > 0) {
        // The other columns are not unpacked until ExpandItems checks them. For 1000 records this
        // one must hold at least 4000 bytes.
        const std::string first = UnpackColumn(0, texts[0]);
        if (static_cast<std::int64_t>(first.size()) < static_cast<std::int64_t>(count) * 4)
            throw EEMException(NelkoFmt, "Compressed acquisition column 0 holds %d bytes, %d records need %d",
                               {static_cast<std::int64_t>(first.size()), count, static_cast<std::int64_t>(count) * 4},
                               1038, NelkoES_Warning);
    }
    SetChannelCount(channelCount);
    SetCount(count);
    FColumnNames = names;
    FColumnTexts = texts;
    // Both setters above can mark the texts stale, so the flag is cleared after them; otherwise
    // the next save would pack records that are not yet filled.
    FCompressedStale = false;
    FNeedsExpand = true;
}

void TRWAcquisitionTable::CompressItems() {
    const std::int32_t n = FItems->Count();
    if (n == 0) {
        FColumnNames.clear();
        FColumnTexts.clear();
        FCompressedStale = false;
        return;
    }
    // Item 0 stands for all records: its columns set the layout, and a record with another number
    // of fields is refused below.
    const TAcqColInfoDynArray info = static_cast<TAcquisition*>(FItems->Items(0))->GetColumnInfoArray();
    const std::size_t columns = info.size();
    std::vector<std::string> buffers(columns);
    for (std::size_t j = 0; j < columns; ++j) buffers[j].reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(info[j].Width));
    TAcqFieldRefs refs;
    // Turns records into columns: the bytes of field j from all records end up next to each other
    // in buffers[j], in record order. 100 records give a SampleNo buffer of 400 bytes.
    for (std::int32_t i = 0; i < n; ++i) {
        auto* acq = static_cast<TAcquisition*>(FItems->Items(i));
        // Sized for this record, so that a record with more fields than item 0 cannot write past the array.
        refs.assign(static_cast<std::size_t>(std::max(acq->FieldCount(), TAcquisition::HeaderFieldCount)), nullptr);
        std::int32_t count = 0;
        acq->GetFieldRefs(refs, count);
        if (static_cast<std::size_t>(count) != columns)
            throw EEMException("Acquisition data does not have the correct number of fields", 1037, NelkoES_Warning);
        for (std::size_t j = 0; j < columns; ++j)
            buffers[j].append(static_cast<const char*>(refs[j]), static_cast<std::size_t>(info[j].Width));
    }
    TStringDynArray names(columns), texts(columns);
    for (std::size_t j = 0; j < columns; ++j) names[j] = info[j].Name;
    PackColumns(buffers, texts);
    // Names and texts are replaced together and not before the packing has succeeded; after an
    // exception the former texts and the stale mark remain.
    FColumnNames = std::move(names);
    FColumnTexts = std::move(texts);
    FCompressedStale = false;
}

void TRWAcquisitionTable::ExpandItems() {
    const std::int32_t n = FItems->Count();
    if (n == 0) {
        FNeedsExpand = false;
        return;
    }
    // The records are taken from FItems directly, since GetItems would call this method again
    // while the flag is set.
    const TAcqColInfoDynArray info = static_cast<TAcquisition*>(FItems->Items(0))->GetColumnInfoArray();
    const std::size_t columns = info.size();
    if (FColumnTexts.size() != columns)
        throw EEMException("Number of columns doesn't equal number of column info items", 1038, NelkoES_Warning);
    // The names guard the order: bytes are placed by column position, and two swapped columns of
    // equal width would otherwise go unnoticed. ApplyCompressedTable has made sure that there are
    // as many names as texts.
    for (std::size_t i = 0; i < columns; ++i)
        if (FColumnNames[i] != info[i].Name) {
            EEMException e(NelkoFmt, "Index %d: CompressedColumnName (%s) does not equal ColumnInfo (%s).",
                           {static_cast<std::int32_t>(i), FColumnNames[i], info[i].Name}, 1039, NelkoES_Error,
                           "Internal error in expanding the acquisition table.");
            throw e;
        }
    // All columns are unpacked and measured before a record is written, so a short column cannot
    // leave the records half filled, and the copying below stays inside its buffers. Surplus bytes
    // are ignored.
    std::vector<std::string> buffers(columns);
    for (std::size_t j = 0; j < columns; ++j) {
        buffers[j] = UnpackColumn(static_cast<std::int32_t>(j), FColumnTexts[j]);
        const std::size_t needed = static_cast<std::size_t>(n) * static_cast<std::size_t>(info[j].Width);
        if (buffers[j].size() < needed)
            throw EEMException(NelkoFmt, "Compressed acquisition column %d holds %d bytes, %d records need %d",
                               {static_cast<std::int32_t>(j), static_cast<std::int64_t>(buffers[j].size()), n,
                                static_cast<std::int64_t>(needed)},
                               1038, NelkoES_Warning);
    }
    std::vector<std::size_t> offsets(columns, 0);
    TAcqFieldRefs refs;
    for (std::int32_t i = 0; i < n; ++i) {
        auto* acq = static_cast<TAcquisition*>(FItems->Items(i));
        refs.assign(static_cast<std::size_t>(std::max(acq->FieldCount(), TAcquisition::HeaderFieldCount)), nullptr);
        std::int32_t count = 0;
        acq->GetFieldRefs(refs, count);
        if (static_cast<std::size_t>(count) != columns)
            throw EEMException("Acquisition data does not have the correct number of fields", 1040, NelkoES_Warning);
        for (std::size_t j = 0; j < columns; ++j) {
            const auto w = static_cast<std::size_t>(info[j].Width);
            std::memcpy(refs[j], buffers[j].data() + offsets[j], w);
            offsets[j] += w;
        }
    }
    // Cleared at the very end: after a failure the next access tries again and reports the
    // problem, instead of handing out unfilled records.
    FNeedsExpand = false;
}

void TRWAcquisitionTable::LoadFromStream(Rtl::TStream* stream) {
    std::uint8_t header[HeaderSize];
    stream->ReadBuffer(header, HeaderSize);
    const std::size_t typeLength = std::min<std::size_t>(header[30], MaxTypeLength);
    const std::string type(reinterpret_cast<const char*>(header + 31), typeLength);
    if (type != FExperimentType)
        throw EEMException(NelkoFmt,
                           "An error occurred while attempting to recover the experiment.\r\nExpected data type: %s "
                           "does not match actual data type: %s",
                           {FExperimentType, type}, 1036, NelkoES_Warning);
    const std::int32_t count = ReadValue<std::int32_t>(stream);
    const std::int32_t channels = ReadValue<std::int32_t>(stream);
    // The records must be in the stream before any is made: a damaged header must not allocate gigabytes.
    const std::int64_t available = stream->Size() - stream->Position();
    // The size of one record of the item class with these channels, from a first record made for the purpose.
    std::int64_t recordSize = TAcquisition::HeaderRecordSize;
    // The probe record gives the size for this item class; with 64-bit values and 2 channels it is
    // 32 + 2*8 = 48, so 10 records need 480 bytes. Emptying the table first spares resizing the
    // old records, and means that they are gone even if the check below refuses the file.
    if (channels >= 0 && channels <= 0xFFFF) {
        SetCount(0);
        SetChannelCount(channels);
        SetCount(1);
        recordSize = static_cast<TAcquisition*>(FItems->Items(0))->RecordSize();
        SetCount(0);
    }
    // The product is formed in 64 bits, so a large count cannot wrap round to a small number and
    // pass. Negative values are caught by the tests before it.
    if (count < 0 || channels < 0 || channels > 0xFFFF || static_cast<std::int64_t>(count) * recordSize > available)
        throw EEMException(NelkoFmt,
                           "The acquisition table file is damaged: %d records of %d channels do not fit in its %d "
                           "bytes of data",
                           {count, channels, available}, 1036, NelkoES_Warning);
    SetCount(count);
    SetChannelCount(channels);
    FCompressedStale = true;
    // Drops columns still waiting from an earlier ApplyCompressedTable, which would otherwise
    // overwrite the loaded records at the first GetItems.
    FNeedsExpand = false;
    for (std::int32_t i = 0; i < count; ++i) static_cast<TAcquisition*>(FItems->Items(i))->LoadFromStream(stream);
}

// ---- The filtered table

TAcquisition* TFilteredAcquisitionTable::GetItems(std::int32_t index) {
    if (!FDataSource) return nullptr;
    if (index < 0 || index >= GetCount())
        throw Rtl::ERangeError("Acquisition index " + std::to_string(index) + " out of range");
    return FDataSource->GetItems(FIndex[static_cast<std::size_t>(index)]);
}

void TFilteredAcquisitionTable::SetDataSource(IAcquisitionTable* value) {
    // Setting the same source again does not refresh; after records were added to or removed from
    // the source, Refresh has to be called to rebuild the index.
    if (value == FDataSource.get()) return;
    FDataSource = value;
    Refresh();
}

void TFilteredAcquisitionTable::SetFiltered(bool value) {
    if (value == FFiltered) return;
    FFiltered = value;
    Refresh();
}

void TFilteredAcquisitionTable::SetOnFilter(const TAcqFilterEvent& value, const void* tag) {
    // Stored functions cannot be compared, so the tag identifies the handler: the same tag with
    // both set or both empty counts as no change. A caller that exchanges the handler must pass
    // another tag.
    if (tag == FOnFilterTag && static_cast<bool>(value) == static_cast<bool>(FOnFilter)) return;
    FOnFilter = value;
    FOnFilterTag = tag;
    if (FFiltered) Refresh();
}

void TFilteredAcquisitionTable::SetOnCompare(const TAcqCompareEvent& value, const void* tag) {
    if (tag == FOnCompareTag && static_cast<bool>(value) == static_cast<bool>(FOnCompare)) return;
    FOnCompare = value;
    FOnCompareTag = tag;
    if (FSorted) Sort(nullptr);
}

void TFilteredAcquisitionTable::SetSorted(bool value) {
    if (value == FSorted) return;
    FSorted = value;
    // Switching sorting off keeps the present order until the index is next rebuilt in source
    // order.
    if (FSorted) Sort(nullptr);
}

void TFilteredAcquisitionTable::EndUpdate() {
    // A surplus call is ignored, so the count cannot fall below zero; with nested updates the
    // outermost EndUpdate does the refresh.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) Refresh();
}

void TFilteredAcquisitionTable::Refresh() {
    if (GetIsUpdating()) return;
    // The filter runs first, as it rebuilds the index in source order and would undo a sort.
    ReApplyFilter();
    if (FSorted) Sort(nullptr);
}

std::int32_t TFilteredAcquisitionTable::Compare(std::int32_t i, std::int32_t j, void* userData) {
    return FOnCompare ? FOnCompare(this, FDataSource.get(), i, j, userData) : 0;
}

void TFilteredAcquisitionTable::Filter(std::int32_t index, bool& accept) {
    if (FOnFilter) FOnFilter(this, FDataSource.get(), index, accept);
}

void TFilteredAcquisitionTable::ReApplyFilter() {
    if (!FDataSource) {
        FIndex.clear();
        return;
    }
    if (GetIsUpdating()) return;
    const std::int32_t n = FDataSource->GetCount();
    // Sized as if every record passed, then cut: when 1 and 4 of 5 records are accepted, the index
    // is 1, 4, 0, 0, 0 before the resize and 1, 4 after it. Position 1 of this view then shows
    // record 4 of the source.
    FIndex.assign(static_cast<std::size_t>(n), 0);
    std::size_t accepted = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        if (FFiltered) {
            bool accept = true;
            Filter(j, accept);
            if (accept) FIndex[accepted++] = j;
        } else {
            FIndex[static_cast<std::size_t>(j)] = j;
        }
    }
    if (FFiltered) FIndex.resize(accepted);
}

void TFilteredAcquisitionTable::Sort(void* userData) {
    if (GetCount() > 0 && !GetIsUpdating()) QuickSort(0, GetCount() - 1, userData);
}

void TFilteredAcquisitionTable::QuickSort(std::int32_t left, std::int32_t right, void* userData) {
    while (true) {
        std::int32_t i = left, j = right;
        // The pivot is kept as a record number, not as a position, because the swaps move it. It
        // also stops the two scans, which have no bounds test: the compare handler must be
        // consistent and give 0 for a record against itself, or they could run out of the index.
        // Equal records may change their order.
        const std::int32_t pivot = FIndex[static_cast<std::size_t>((left + right) / 2)];
        do {
            while (Compare(FIndex[static_cast<std::size_t>(i)], pivot, userData) < 0) ++i;
            while (Compare(FIndex[static_cast<std::size_t>(j)], pivot, userData) > 0) --j;
            if (i <= j) {
                std::swap(FIndex[static_cast<std::size_t>(i)], FIndex[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recursion sorts the left part, and the loop goes on with the right part without another
        // call.
        if (left < j) QuickSort(left, j, userData);
        if (i >= right) break;
        left = i;
    }
}

// ---- The table as a model object

namespace {
// Set while a template streams the object it carries: the records are not part of a template.
constexpr BaseRuntime::TQblStreamOptions TemplateStreaming = 16;
const Rtl::TClassRegistrar RegisterAcquisitionTableClass(TEMAcquisitionTable::StaticClass());
} // namespace

void TEMAcquisitionTable::Constructed() {
    // The table is made before the base's Constructed runs, so code called from there can already
    // use it.
    FTable = Intf<IRWAcquisitionTable>(Rtl::New<TRWAcquisitionTable>());
    TEMRoot::Constructed();
}

void TEMAcquisitionTable::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    if (FTable) FTable->Clear();
}

void TEMAcquisitionTable::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    if (source == this) return;
    // The source may be a table or a model object that carries one; a source of neither kind
    // passes just what the base class copies.
    if (auto* table = dynamic_cast<IAcquisitionTable*>(source))
        FTable->Assign(table);
    else if (auto* em = dynamic_cast<IEMAcquisitionTable*>(source))
        FTable->Assign(em->GetTable().get());
}

void TEMAcquisitionTable::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    // LoadFromStream tests the same option at the same place; the two must agree, or the reader
    // would look for entries that were not written.
    if (writer->OptionsAreSet(TemplateStreaming)) return;
    TStringDynArray names, texts;
    FTable->CreateCompressedTable(names, texts);
    writer->WriteInteger(FTable->GetCount(), "Count");
    writer->WriteInteger(FTable->GetChannelCount(), "ChannelCount");
    writer->WriteStartList(static_cast<std::int32_t>(names.size()), "Columns");
    for (std::size_t i = 0; i < names.size(); ++i) writer->WriteListItem(texts[i], names[i]);
    writer->WriteEndList();
}

void TEMAcquisitionTable::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                         std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(TemplateStreaming)) return;
    const std::int32_t count = reader->ReadInteger("Count", 0);
    const std::int32_t channels = reader->ReadInteger("ChannelCount", 0);
    TStringDynArray names, texts;
    const std::int32_t columns = reader->ReadStartList("Columns");
    // With a negative result no items are read and no list end either, and the empty name list
    // leads to the branch for a table without columns.
    if (columns >= 0) {
        for (std::int32_t i = 0; i < columns; ++i) {
            std::string name, text;
            reader->ReadListItem(name, text);
            names.push_back(std::move(name));
            texts.push_back(std::move(text));
        }
        reader->ReadEndList();
    }
    if (!names.empty()) {
        // The records are sized here, but their fields are filled at the first access.
        FTable->ApplyCompressedTable(names, texts, count, channels, version);
    } else {
        // Records without stored fields: nothing in the stream backs them, so a damaged count is refused.
        if (count < 0 || channels < 0 || count > 0)
            throw EEMException(NelkoFmt, "The stored acquisition table is damaged: %d records without columns",
                               {count}, 1038, NelkoES_Warning);
        FTable->SetChannelCount(channels);
        FTable->SetCount(count);
    }
}

} // namespace BaseModel
