/*
 * Holds a run's measurements as a list of cycles, each owning a list of acquisitions, and moves
 * them to and from object streams and an append-only backup file. Saving a backup writes just the
 * records added since the last save, and recovery rebuilds the cycles from the record sequence.
 * The base store caches result cubes per program under its own mutex, while a read/write lock
 * guards the store's data. Lists own their items outright, so reference counting is switched off
 * for counted items that enter them. Two zlib helpers at the end compress and decompress whole
 * streams.
 */
#include "model/samples/impAcquisitionStore.h"

#include "foundation/base/threads/QblSyncObjs.h"
#include "model/samples/impZDSample.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace BaseModel {

using BaseRuntime::IQblStreamReader;
using BaseRuntime::IQblStreamWriter;
using BaseRuntime::IQblStreamable;
using BaseRuntime::NelkoES_Warning;
using BaseRuntime::NelkoFmt;
using Rtl::Intf;

namespace {

// Option of a reader: log an item's error and go on with the next item.
constexpr BaseRuntime::TQblStreamOptions LogItemErrorsOption = 32;

// The record markers of the backup file.
constexpr std::int32_t CycleMarker = 0;
// Each marker is a four-byte integer in front of its record. The values are part of the file
// format, so changing them makes existing backup files unreadable.
constexpr std::int32_t AcquisitionMarker = 1;

// Null is accepted because a list slot may hold no object.
void FreeItem(Rtl::TObject* item) {
    if (item) item->Free();
}

// The item's streamable interface without taking a reference.
IQblStreamable* StreamableOf(Rtl::TObject* item) {
    // Looks the interface up in the item's class table and adjusts the pointer by hand, so no
    // count changes. The result is null for a null item or a class without the interface, and it
    // is valid only while the item lives.
    const Rtl::TInterfaceEntry* entry = item ? item->ClassType().GetInterfaceEntry(IQblStreamable::IID) : nullptr;
    return entry ? static_cast<IQblStreamable*>(entry->Cast(item)) : nullptr;
}

// Copies the value's bytes as they lie in memory, so T must be a plain value type and the file
// takes on the machine's byte order.
template <class T>
void WriteRaw(Rtl::TStream* stream, const T& value) {
    stream->WriteBuffer(&value, sizeof(T));
}

// ReadBuffer raises EReadError when fewer than sizeof(T) bytes are left. RecoverAcquisitionData
// relies on that to notice a record that was cut off.
template <class T>
T ReadRaw(Rtl::TStream* stream) {
    T value{};
    stream->ReadBuffer(&value, sizeof(T));
    return value;
}

} // namespace

// ---- TAcqStoreList

void TAcqStoreList::SetItems(std::int32_t index, Rtl::TObject* item) {
    // A negative index becomes a huge unsigned one, so at() rejects it like an index past the end.
    // Storing the object already in the slot must change nothing, since the exchange below would
    // otherwise free the object just stored.
    Rtl::TObject*& slot = FItems.at(static_cast<std::size_t>(index));
    if (slot == item) return;
    TakeOver(item);
    FreeItem(std::exchange(slot, item));
}

std::int32_t TAcqStoreList::Add(Rtl::TObject* item) {
    TakeOver(item);
    FItems.push_back(item);
    return Count() - 1;
}

// The list frees its items itself. With counting left on, an interface reference that comes and
// goes could free an item the list still points to.
void TAcqStoreList::TakeOver(Rtl::TObject* item) {
    if (auto* counted = dynamic_cast<BaseRuntime::TIntfPersistent*>(item)) counted->SetEnableRefCount(false);
}

// at() throws for a bad index before anything changes. The slot is removed before the item is
// freed, so the list never shows a dangling pointer.
void TAcqStoreList::Delete(std::int32_t index) {
    Rtl::TObject* item = FItems.at(static_cast<std::size_t>(index));
    FItems.erase(FItems.begin() + index);
    FreeItem(item);
}

// The items are moved out first, so the list is already empty while their destructors run.
void TAcqStoreList::Clear() {
    std::vector<Rtl::TObject*> items;
    items.swap(FItems);
    for (Rtl::TObject* item : items) FreeItem(item);
}

// Makes deep copies, choosing the clone method by the item's type and descending into nested
// lists. An item of another type, or a null one, raises 1030; the copies made up to then stay in
// this list.
void TAcqStoreList::Assign(const TAcqStoreList& source) {
    Clear();
    FItems.reserve(source.FItems.size());
    for (Rtl::TObject* item : source.FItems) {
        if (auto* acq = dynamic_cast<TFloAcquisition*>(item))
            Add(acq->CloneAcquisition());
        else if (auto* cycle = dynamic_cast<TCycle*>(item))
            Add(cycle->CloneCycle());
        else if (auto* list = dynamic_cast<TAcqStoreList*>(item))
            Add(list->Clone());
        else
            throw EEMException(NelkoFmt, "Don't know how to assign objects of type %s!",
                               {item ? std::string(item->ClassName()) : std::string("nil")}, 1030, NelkoES_Warning);
    }
}

// Creates the copy through the runtime class, so a subclass clones to its own type. A half-filled
// copy is freed when copying an item fails.
TAcqStoreList* TAcqStoreList::Clone() const {
    auto* list = static_cast<TAcqStoreList*>(ClassType().Create());
    list->FName = FName;
    try {
        list->Assign(*this);
    } catch (...) {
        list->Free();
        throw;
    }
    return list;
}

void TAcqStoreList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    writer->WriteStartList(Count(), FName);
    for (Rtl::TObject* item : FItems) writer->WriteObject(StreamableOf(item), owner, "Item");
    writer->WriteEndList();
}

void TAcqStoreList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner) {
    // A negative count leaves the present items alone, while a count of 0 goes on and empties the
    // list.
    const std::int32_t n = reader->ReadStartList(FName);
    if (n < 0) return;
    Clear();
    // Room for all n items is reserved up front, so push_back below cannot fail on memory after
    // TakeOver has switched off the counting that would have freed the item.
    FItems.reserve(static_cast<std::size_t>(n));
    try {
        for (std::int32_t i = 0; i < n; ++i) {
            try {
                Intf<IQblStreamable> loaded = reader->ReadObject(owner, "Item", nullptr);
                Rtl::TObject* item = loaded ? loaded->GetAsObject() : nullptr;
                // Refused before the list takes it: the reader's reference frees it.
                if (FItemClass && (!item || !item->InheritsFrom(*FItemClass)))
                    throw EEMException(NelkoFmt, "The list %s holds an item of class %s where %s belongs.",
                                       {FName, item ? std::string(item->ClassName()) : std::string("nil"),
                                        std::string(FItemClass->ClassName())},
                                       1000, NelkoES_Warning);
                // From here the list owns the item, and the reader's reference can lapse at the
                // end of the block without freeing it.
                TakeOver(item);
                FItems.push_back(item);
            } catch (...) {
                // With the option set, a bad item is logged and skipped, so the list can end up
                // shorter than n. Otherwise the error ends the load and the items read before it
                // stay in the list.
                if (!reader->OptionsAreSet(LogItemErrorsOption)) throw;
                if (Intf<BaseRuntime::IQblStreamErrorLog> log = reader->GetErrorLog())
                    log->AddException(std::current_exception());
            }
        }
    } catch (...) {
        // The list is closed on the error path too, to match the ReadStartList above.
        reader->ReadEndList();
        throw;
    }
    reader->ReadEndList();
}

// ---- TFloAcquisition

const Rtl::TPropertyTable& TFloAcquisition::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TFloAcquisition>()
                                                 .Property("Temperature", &TFloAcquisition::Temperature)
                                                 .Property("Time", &TFloAcquisition::Time)
                                                 .Build();
    return table;
}


// Appends a 16-byte record: marker 4, temperature 8, time 4. RecoverAcquisition must read the
// fields in the same order, but without the marker, which the recovery loop has already consumed.
void TFloAcquisition::SaveAcquisition(Rtl::TStream* stream) {
    if (!stream) return;
    stream->Seek(0, Rtl::soFromEnd);
    WriteRaw(stream, AcquisitionMarker);
    WriteRaw(stream, Temperature);
    WriteRaw(stream, Time);
}

void TFloAcquisition::RecoverAcquisition(Rtl::TStream* stream) {
    Temperature = ReadRaw<double>(stream);
    Time = ReadRaw<std::uint32_t>(stream);
}

// A source of another class, or null, is passed to the base class to deal with.
void TFloAcquisition::Assign(Rtl::TPersistent* source) {
    if (auto* src = dynamic_cast<TFloAcquisition*>(source)) {
        Temperature = src->Temperature;
        Time = src->Time;
        return;
    }
    TVodRoot::Assign(source);
}

void TFloAcquisition::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    writer->Write(&Time, 4, "Time");
    writer->Write(&Temperature, 8, "Temp");
}

void TFloAcquisition::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // The current values are handed over as defaults. They are copied first because Read writes
    // into the fields themselves.
    const std::uint32_t time = Time;
    const double temp = Temperature;
    reader->Read(&Time, 4, "Time", &time);
    reader->Read(&Temperature, 8, "Temp", &temp);
}

TFloAcquisition* TFloAcquisition::CloneAcquisition() const {
    // Creates the runtime class and fills it through Assign, so a subclass with more data has to
    // extend Assign for its clones to be complete. The const_cast is needed only because Assign
    // takes a non-const source; the Assign shown here just reads it.
    auto* acq = static_cast<TFloAcquisition*>(ClassType().Create());
    acq->Assign(const_cast<TFloAcquisition*>(this));
    return acq;
}

// ---- TCycle

const Rtl::TPropertyTable& TCycle::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TCycle>()
            .ReadOnly("AcquisitionCount", [](TCycle& c) { return c.AcquisitionCount(); })
            .Property("CycleNo", &TCycle::CycleNo)
            .Property("ProgramNo", &TCycle::ProgramNo)
            .Property("SegmentNo", &TCycle::SegmentNo)
            .Build();
    return table;
}

// Naming the item class makes the list refuse, on loading, objects that are not TFloAcquisition or
// derived from it.
TCycle::TCycle() : FAcquisitions("Acquisitions", &TFloAcquisition::StaticClass()) {}


TCycle* TCycle::CloneCycle() const {
    auto* cycle = static_cast<TCycle*>(ClassType().Create());
    try {
        cycle->Assign(const_cast<TCycle*>(this));
    } catch (...) {
        cycle->Free();
        throw;
    }
    return cycle;
}

// Appends the 16-byte cycle header only; the acquisitions are written separately. The mark is set
// as soon as the header is in the given stream, which for SaveAcquisitionData is still just
// memory.
void TCycle::SaveCycleData(Rtl::TStream* stream) {
    if (!stream) return;
    stream->Seek(0, Rtl::soFromEnd);
    WriteRaw(stream, CycleMarker);
    WriteRaw(stream, ProgramNo);
    WriteRaw(stream, CycleNo);
    WriteRaw(stream, SegmentNo);
    IsBackedUp = true;
}

// Reads 12 bytes in the order program, cycle, segment. The object stream below uses program,
// segment, cycle, so the two formats must not be mixed up.
void TCycle::RecoverCycleData(Rtl::TStream* stream) {
    ProgramNo = ReadRaw<std::uint32_t>(stream);
    CycleNo = ReadRaw<std::uint32_t>(stream);
    SegmentNo = ReadRaw<std::uint32_t>(stream);
}

// Copies the numbers and clones the acquisitions. IsBackedUp and SavedIndex are left out, because
// the source's backup progress says nothing about the copy.
void TCycle::Assign(Rtl::TPersistent* source) {
    if (auto* src = dynamic_cast<TCycle*>(source)) {
        ProgramNo = src->ProgramNo;
        SegmentNo = src->SegmentNo;
        CycleNo = src->CycleNo;
        FAcquisitions.Assign(src->FAcquisitions);
        return;
    }
    TVodRoot::Assign(source);
}

void TCycle::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    writer->Write(&ProgramNo, 4, "Program");
    writer->Write(&SegmentNo, 4, "Segment");
    writer->Write(&CycleNo, 4, "Cycle");
    FAcquisitions.SaveToStream(writer, owner);
}

void TCycle::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    const std::uint32_t program = ProgramNo, segment = SegmentNo, cycle = CycleNo;
    reader->Read(&ProgramNo, 4, "Program", &program);
    reader->Read(&SegmentNo, 4, "Segment", &segment);
    reader->Read(&CycleNo, 4, "Cycle", &cycle);
    FAcquisitions.LoadFromStream(reader, owner);
}

// ---- TBaseAcquisitionStore

const Rtl::TPropertyTable& TBaseAcquisitionStore::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TBaseAcquisitionStore>()
            .ReadOnly("ChannelCount", [](TBaseAcquisitionStore& s) { return s.GetChannelCount(); })
            .ReadOnly("SampleCount", [](TBaseAcquisitionStore& s) { return s.GetSampleCount(); })
            .Build();
    return table;
}

TBaseAcquisitionStore::~TBaseAcquisitionStore() {
    if (FSync) FSync->Free();
}

// The read/write lock has to exist before any reading, writing or loading, since those methods use
// FSync without a null check.
void TBaseAcquisitionStore::Constructed() {
    FSync = Rtl::New<BaseRuntime::TRTL_MREWSync>();
    FCubeCacheEnabled = true;
    TEMRoot::Constructed();
}

void TBaseAcquisitionStore::StartReading() { FSync->StartReading(); }
void TBaseAcquisitionStore::StopReading() { FSync->StopReading(); }
void TBaseAcquisitionStore::StartWritingPrim() { FSync->StartWriting(); }
void TBaseAcquisitionStore::StopWritingPrim() { FSync->StopWriting(); }

bool TBaseAcquisitionStore::GetCubeCacheEnabled() {
    std::lock_guard<std::mutex> lock(FCubeLock);
    return FCubeCacheEnabled;
}

// Switching the cache off also drops the cubes it holds, so switching it on again starts with an
// empty cache.
void TBaseAcquisitionStore::SetCubeCacheEnabled(bool value) {
    std::lock_guard<std::mutex> lock(FCubeLock);
    if (value == FCubeCacheEnabled) return;
    FCubeCacheEnabled = value;
    if (!value) FCubeCache.clear();
}

void TBaseAcquisitionStore::CreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor,
                                                   TFloatCube& temp, TAcqTimeCube& time) {
    fluor.clear();
    temp.clear();
    time.clear();
    std::unique_lock<std::mutex> lock(FCubeLock);
    if (!FCubeCacheEnabled) {
        // Without the cache there is nothing to share, so the mutex is released and several
        // threads may build at the same time. Only the requested cube types are passed on here.
        lock.unlock();
        ++FCubeBuilds;
        doCreateAcquisitionCubes(program, types, fluor, temp, time);
        return;
    }
    // The builders take the store's read lock; the cache lock is held around them so that one program's cubes
    // are built once even when several threads ask at the same time.
    auto it = std::find_if(FCubeCache.begin(), FCubeCache.end(),
                           [&](const TCubeCache& c) { return c.Program == program; });
    // A missing entry is built with all three cubes, whatever was asked for. If program 2 is first
    // asked for temperatures, a later request for its fluorescence is answered from the same
    // entry. The entry joins the cache only after the build succeeds, so a build that throws
    // leaves nothing half-filled behind.
    if (it == FCubeCache.end()) {
        TCubeCache entry;
        entry.Program = program;
        ++FCubeBuilds;
        doCreateAcquisitionCubes(program, TAcqCubeSet{aqtFluor, aqtTemp, aqtTime}, entry.Fluor, entry.Temp,
                                 entry.Time);
        FCubeCache.push_back(std::move(entry));
        it = FCubeCache.end() - 1;
    }
    // The caller gets copies, so changing them does not alter the cached cubes. Types that were
    // not requested stay empty.
    if (types.Contains(aqtFluor)) fluor = it->Fluor;
    if (types.Contains(aqtTemp)) temp = it->Temp;
    if (types.Contains(aqtTime)) time = it->Time;
}

// The base store has no cycles to build from and returns empty cubes; subclasses override this to
// supply data.
void TBaseAcquisitionStore::doCreateAcquisitionCubes(std::int32_t, TAcqCubeSet, TFloatCube& fluor, TFloatCube& temp,
                                                     TAcqTimeCube& time) {
    fluor.clear();
    temp.clear();
    time.clear();
}

void TBaseAcquisitionStore::GetFluorCycles(std::int32_t, ISamplePosList*, TFloatCube& fluor, TFloatCube& cycles,
                                           TSampleNoArray& sampleNos) {
    fluor.clear();
    cycles.clear();
    sampleNos.clear();
}

void TBaseAcquisitionStore::GetFluorTemp(std::int32_t, ISamplePosList*, TFloatCube& fluor, TFloatCube& temp,
                                         TSampleNoArray& sampleNos, std::int32_t) {
    fluor.clear();
    temp.clear();
    sampleNos.clear();
}

// Only sets the dimensions; TAcquisitionStore extends this to drop its cycles as well.
void TBaseAcquisitionStore::Initialize(std::int32_t sampleCount, std::int32_t channelCount) {
    FSampleCount = sampleCount;
    FChannelCount = channelCount;
}

void TBaseAcquisitionStore::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    if (auto* src = dynamic_cast<TBaseAcquisitionStore*>(source)) {
        FChannelCount = src->FChannelCount;
        FSampleCount = src->FSampleCount;
    }
}

void TBaseAcquisitionStore::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteInteger(FChannelCount, "ChannelCount");
    writer->WriteInteger(FSampleCount, "SampleCount");
}

void TBaseAcquisitionStore::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    FChannelCount = reader->ReadInteger("ChannelCount", FChannelCount);
    FSampleCount = reader->ReadInteger("SampleCount", FSampleCount);
}

// Walks the fluorescence cube and reads temperature and time at the same indices, so the three
// cubes must have the same shape. Samples and acquisitions are numbered from 1 but channels from
// 0: fluor[0][0][0] appears as Sample 1, Acq 1, Chan 0.
void TBaseAcquisitionStore::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMRoot::SaveSummary(verbosity, writer);
    TFloatCube fluor, temp;
    TAcqTimeCube time;
    CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor, aqtTemp, aqtTime}, fluor, temp, time);
    const std::vector<std::string> number{"Number"};
    for (std::size_t s = 0; s < fluor.size(); ++s) {
        writer->OpenGroup("Sample", number, {std::to_string(s + 1)});
        for (std::size_t a = 0; a < fluor[s].size(); ++a) {
            writer->OpenGroup("Acq", number, {std::to_string(a + 1)});
            for (std::size_t c = 0; c < fluor[s][a].size(); ++c) {
                writer->OpenGroup("Chan", number, {std::to_string(c)});
                writer->WriteExtended(fluor[s][a][c], "Fluor");
                writer->WriteExtended(temp[s][a][c], "Temp");
                writer->WriteExtended(time[s][a][c], "Time");
                writer->CloseGroup();
            }
            writer->CloseGroup();
        }
        writer->CloseGroup();
    }
}

// ---- TAcquisitionStore

const Rtl::TPropertyTable& TAcquisitionStore::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TAcquisitionStore>()
            .ReadOnly("CycleCount", [](TAcquisitionStore& s) { return s.GetCycleCount(); })
            .Build();
    return table;
}

void TAcquisitionStore::Constructed() { TBaseAcquisitionStore::Constructed(); }

// Cycles recorded under the old dimensions are discarded, so this belongs before a run's data are
// added.
void TAcquisitionStore::Initialize(std::int32_t sampleCount, std::int32_t channelCount) {
    TBaseAcquisitionStore::Initialize(sampleCount, channelCount);
    ClearCycles();
}

// A shallow clear keeps the cycles; only a deep one removes them.
void TAcquisitionStore::DoClear(bool notify, bool deep) {
    TBaseAcquisitionStore::DoClear(notify, deep);
    if (deep) ClearCycles();
}

// The list takes ownership of the cycle. A notification goes out only when the store is not yet
// marked modified, so a series of additions need not repeat it. No lock is taken here.
std::int32_t TAcquisitionStore::AddCycle(TCycle* cycle, bool notify) {
    const std::int32_t index = FCycles.Add(cycle);
    if (notify && !GetIsModified()) Modified(nullptr, std::string(), mtUpdate);
    return index;
}

std::vector<std::int32_t> TAcquisitionStore::CalcAcqPrograms() {
    TAcqReadLock lock(this);
    // A bit per program number, grown to the number plus 10 when it does not fit.
    std::vector<bool> seen(10, false);
    for (std::int32_t i = 0; i < FCycles.Count(); ++i) {
        const std::uint32_t p = GetCycles(i)->ProgramNo;
        // Program 12 does not fit the initial 10 bits, so the vector grows to 22. Cycles with
        // programs 3, 12 and 3 give {3, 12}: each number once, in ascending order.
        if (p >= seen.size()) seen.resize(static_cast<std::size_t>(p) + 10, false);
        seen[p] = true;
    }
    std::vector<std::int32_t> programs;
    for (std::size_t p = 0; p < seen.size(); ++p)
        if (seen[p]) programs.push_back(static_cast<std::int32_t>(p));
    return programs;
}

// Reports no acquisitions at this level, with maxCount set to 0 rather than left as the caller had
// it.
std::vector<std::int32_t> TAcquisitionStore::CalcAcqsPerChannel(std::int32_t, std::int32_t& maxCount, std::int32_t) {
    maxCount = 0;
    return {};
}

// Returns the smallest acquisition count among the cycles, which is the number that every cycle
// has reached. Counts of 5, 3 and 4 give 3, an empty cycle gives 0, and a store without cycles
// gives -1.
std::int32_t TAcquisitionStore::CalcMaxAcquisitionCount() {
    TAcqReadLock lock(this);
    if (FCycles.Count() == 0) return -1;
    std::int32_t result = GetCycles(0)->AcquisitionCount();
    for (std::int32_t i = 1; i < FCycles.Count(); ++i) result = std::min(result, GetCycles(i)->AcquisitionCount());
    return result;
}

// Searches backwards past cycles that have no acquisitions yet, such as one just started. The
// answer is the time of the last acquisition by position, not the largest time, and 0 when there
// is none.
std::uint32_t TAcquisitionStore::GetLastAcqTime() {
    TAcqReadLock lock(this);
    for (std::int32_t i = FCycles.Count() - 1; i >= 0; --i) {
        TCycle* cycle = GetCycles(i);
        if (cycle->AcquisitionCount() > 0) return cycle->Acquisitions(cycle->AcquisitionCount() - 1)->Time;
    }
    return 0;
}

// The read lock is held during the callbacks, so a slow callback keeps writers waiting.
// Acquisitions are visited in list order, cycle by cycle.
void TAcquisitionStore::EnumAcquisitions(const TAcquisitionCallback& callback) {
    if (!callback) return;
    TAcqReadLock lock(this);
    for (std::int32_t i = 0; i < FCycles.Count(); ++i) {
        TCycle* cycle = GetCycles(i);
        for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a)
            processEnumCallback(callback, cycle, a, cycle->Acquisitions(a));
    }
}

namespace {
Intf<ISamplePosList> PositionsOf(ISampleList* samples) {
    return Rtl::As<ISamplePosList>(Intf<Rtl::IInterface>(samples));
}
} // namespace

// Converts the sample list to positions and calls the overload that takes positions. The outputs
// are emptied first, so a failing conversion leaves no old results.
void TAcquisitionStore::GetFluorCycles(std::int32_t program, ISampleList* samples, TFloatCube& fluor,
                                       TFloatCube& cycles, TSampleNoArray& sampleNos) {
    fluor.clear();
    cycles.clear();
    sampleNos.clear();
    Intf<ISamplePosList> positions = PositionsOf(samples);
    GetFluorCycles(program, positions.get(), fluor, cycles, sampleNos);
}

void TAcquisitionStore::GetFluorTemp(std::int32_t program, ISampleList* samples, TFloatCube& fluor, TFloatCube& temp,
                                     TSampleNoArray& sampleNos, std::int32_t fromCycle) {
    fluor.clear();
    temp.clear();
    sampleNos.clear();
    Intf<ISamplePosList> positions = PositionsOf(samples);
    GetFluorTemp(program, positions.get(), fluor, temp, sampleNos, fromCycle);
}

// The cycles are cloned, so the two stores share no cycle objects afterwards.
void TAcquisitionStore::Assign(Rtl::TPersistent* source) {
    TBaseAcquisitionStore::Assign(source);
    if (auto* src = dynamic_cast<TAcquisitionStore*>(source)) FCycles.Assign(src->FCycles);
}

void TAcquisitionStore::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAcqReadLock lock(this);
    TBaseAcquisitionStore::SaveToStream(writer, owner);
    FCycles.SaveToStream(writer, owner);
}

// The write lock keeps readers out while the cycle list is replaced, and it is released on the
// error path too. A load that fails midway may leave the cycles read up to then.
void TAcquisitionStore::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    StartWritingPrim();
    try {
        TBaseAcquisitionStore::LoadFromStream(reader, owner, version);
        FCycles.LoadFromStream(reader, owner);
    } catch (...) {
        StopWritingPrim();
        throw;
    }
    StopWritingPrim();
}

// Holds the write lock because it changes the backup marks of the cycles. An acquisition record
// carries no cycle number and belongs to the last cycle header before it in the file, so between
// saves only the last saved cycle may gain acquisitions.
void TAcquisitionStore::SaveAcquisitionData(const std::string& fileName) {
    StartWritingPrim();
    try {
        // The new records are gathered first and appended in one write: the file grows by the same bytes.
        Rtl::TMemoryStream* records = Rtl::New<Rtl::TMemoryStream>();
        std::unique_ptr<Rtl::TObject, void (*)(Rtl::TObject*)> keep(records, [](Rtl::TObject* o) { o->Free(); });
        // A cycle counts as backed up only once its records are in the file: a save that cannot open or write
        // the file leaves the marks as they were, so the next save writes those records again.
        struct TSaved {
            TCycle* Cycle;
            std::int32_t SavedIndex;
        };
        std::vector<TSaved> saved;
        for (std::int32_t i = 0; i < FCycles.Count(); ++i) {
            TCycle* cycle = GetCycles(i);
            const bool headerNew = !cycle->IsBackedUp;
            if (headerNew) {
                cycle->SaveCycleData(records);
                // SaveCycleData has set the mark although the header is only in memory so far, so
                // it is taken back until the file write succeeds.
                cycle->IsBackedUp = false;
            }
            // Starts after the acquisitions already on file. A backed-up cycle with SavedIndex 3
            // and 5 acquisitions adds records 3 and 4 and no new header, and its SavedIndex
            // becomes 5 at the end.
            for (std::int32_t a = cycle->SavedIndex; a < cycle->AcquisitionCount(); ++a)
                cycle->Acquisitions(a)->SaveAcquisition(records);
            if (headerNew || cycle->SavedIndex != cycle->AcquisitionCount())
                saved.push_back({cycle, cycle->AcquisitionCount()});
        }
        const bool exists = std::filesystem::exists(fileName);
        // An existing file is opened without being cut, so earlier records stay; a missing one is
        // created even when there is nothing to write.
        Rtl::TFileStream file(fileName, exists ? Rtl::fmOpenReadWrite | Rtl::fmShareDenyWrite : Rtl::fmCreate);
        if (records->Size() > 0) {
            // The old length is kept as the point to return to if the write fails partway.
            const std::int64_t before = file.Seek(0, Rtl::soFromEnd);
            try {
                file.WriteBuffer(records->Memory(), records->Size());
            } catch (...) {
                // Part of a record left at the end would put the next save's records out of step.
                try {
                    // A failure to shorten the file is swallowed, so the caller gets the original
                    // write error from the rethrow below.
                    if (before >= 0) file.SetSize(before);
                } catch (...) {
                }
                throw;
            }
        }
        // The marks change only now, after the write has gone through. The new indices were noted
        // while the records were gathered, so they match exactly what was written.
        for (const TSaved& s : saved) {
            s.Cycle->IsBackedUp = true;
            s.Cycle->SavedIndex = s.SavedIndex;
        }
    } catch (...) {
        StopWritingPrim();
        throw;
    }
    StopWritingPrim();
}

void TAcquisitionStore::RecoverAcquisitionData(const std::string& fileName) {
    Rtl::TFileStream file(fileName, Rtl::fmOpenRead | Rtl::fmShareDenyWrite);
    const std::int64_t size = file.Size();
    // Checked before ClearCycles, so an empty file leaves the store's present cycles untouched.
    if (size == 0)
        throw EEMException("Tried to recover acquisition data from an empty file.", 1385, NelkoES_Warning);
    ClearCycles();
    auto damaged = [&](const std::string& what, std::int64_t offset) {
        return EEMException(NelkoFmt, "The acquisition backup file %s is damaged at offset %d: %s.",
                            {fileName, static_cast<long long>(offset), what}, 1000, NelkoES_Warning);
    };
    // Reads the next marker; -1 at the end of the file or when the file ends inside the marker (a crash while
    // it was written), which ends the recovery with every whole record kept.
    auto nextMarker = [&]() -> std::int32_t {
        if (size - file.Position() < 4) return -1;
        return ReadRaw<std::int32_t>(&file);
    };
    std::int32_t marker = nextMarker();
    while (marker != -1) {
        // The marker has already been read, so the record began four bytes back; the error message
        // reports that offset.
        const std::int64_t recordStart = file.Position() - 4;
        if (marker != CycleMarker && marker != AcquisitionMarker)
            throw damaged("unknown record marker " + std::to_string(marker), recordStart);
        TCycle* cycle = Rtl::New<TCycle>();
        bool keep = false;
        bool truncated = false;
        try {
            // Each pass of the outer loop builds one cycle from a header and the acquisitions that
            // follow it. Acquisition records with no header before them are collected in a cycle
            // that keeps its initial numbers.
            if (marker == CycleMarker) {
                // A header cut off at the end of the file: that cycle never was.
                if (size - file.Position() < 12) {
                    cycle->Free();
                    return;
                }
                cycle->RecoverCycleData(&file);
                keep = true;
                marker = nextMarker();
            }
            while (marker == AcquisitionMarker) {
                const std::int64_t acqStart = file.Position() - 4;
                const std::int32_t before = cycle->AcquisitionCount();
                // The store adds an acquisition of the kind it can restore and returns the new
                // count. A count that has not grown means there is no object to read the record
                // into, and reading on would lose step with the file.
                const std::int32_t count = AddRecoverAcquisition(cycle);
                if (count <= before)
                    throw EEMException(NelkoFmt,
                                       "The acquisition backup file %s holds an acquisition record at offset %d, "
                                       "which this store (%s) cannot restore.",
                                       {fileName, static_cast<long long>(acqStart), std::string(ClassName())}, 1000,
                                       NelkoES_Warning);
                keep = true;
                try {
                    // Take a 42-byte file with a 16-byte header, one whole 16-byte acquisition and
                    // 10 bytes of a second. After the second marker 6 bytes remain, so the 8-byte
                    // temperature read fails, the second acquisition is removed and the cycle
                    // keeps the first.
                    cycle->Acquisitions(count - 1)->RecoverAcquisition(&file);
                } catch (const Rtl::EReadError&) {
                    // The record was cut off by the end of the file: keep what is whole.
                    cycle->DeleteAcquisition(count - 1);
                    truncated = true;
                    break;
                }
                marker = nextMarker();
            }
        } catch (...) {
            // On an error the cycle still goes into the store if its header or an acquisition was
            // reached; otherwise nothing else owns it and it is freed here. Cycles recovered
            // earlier stay in the store.
            if (keep)
                AddCycle(cycle, false);
            else
                cycle->Free();
            throw;
        }
        // Added without a modification notice, and before the truncation check, so the last cycle
        // is kept when the file breaks off inside it.
        AddCycle(cycle, false);
        if (truncated) return;
    }
}

// ---- Stream compression

namespace impAcquisitionStore {

// Reads from the source's current position to its end, so the caller must position it first;
// DecompressStream rewinds its source itself. An empty source still produces a valid zlib stream.
void CompressStream(Rtl::TStream* source, Rtl::TStream* dest) {
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw EEMException("Cannot start compressing the acquisition data.", 1000, NelkoES_Warning);
    std::vector<unsigned char> in(1 << 16), out(1 << 16);
    int flush = Z_NO_FLUSH;
    try {
        do {
            const std::int32_t got = source->Read(in.data(), static_cast<std::int32_t>(in.size()));
            // A read of 0 bytes marks the end of the source and makes zlib write out all it still
            // holds. If reads fill the buffer, 100000 bytes arrive as 65536, 34464 and 0, and the
            // third pass finishes the stream.
            flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(got);
            // A completely filled output buffer may mean that more output is waiting, so deflate
            // is called again until it leaves space.
            do {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                deflate(&z, flush);
                dest->WriteBuffer(out.data(), static_cast<std::int64_t>(out.size() - z.avail_out));
            } while (z.avail_out == 0);
        } while (flush != Z_FINISH);
    } catch (...) {
        deflateEnd(&z);
        throw;
    }
    deflateEnd(&z);
}

// maxBytes limits the decompressed size, and a negative value means no limit. Whatever was written
// to dest before an error stays there.
void DecompressStream(Rtl::TStream* source, Rtl::TStream* dest, std::int64_t maxBytes) {
    std::int64_t written = 0;
    source->SetPosition(0);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw EEMException("Cannot start decompressing the acquisition data.", 1000, NelkoES_Warning);
    std::vector<unsigned char> in(1 << 16), out(1 << 16);
    int rc = Z_OK;
    try {
        while (rc != Z_STREAM_END) {
            const std::int32_t got = source->Read(in.data(), static_cast<std::int32_t>(in.size()));
            // The source ran out before zlib saw the end of its stream, so the data are incomplete
            // even if all blocks up to here were good.
            if (got == 0)
                throw EEMException("The compressed acquisition data end too early.", 1000, NelkoES_Warning);
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(got);
            while (z.avail_in > 0 && rc != Z_STREAM_END) {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                rc = inflate(&z, Z_NO_FLUSH);
                // Z_BUF_ERROR means only that this call could make no progress, not that the data
                // are bad, so it is not treated as damage.
                if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                    throw EEMException("The compressed acquisition data are damaged.", 1000, NelkoES_Warning);
                const auto produced = static_cast<std::int64_t>(out.size() - z.avail_out);
                written += produced;
                // Checked before the block is written, so dest never receives more than maxBytes
                // from this call. Exactly maxBytes is still accepted.
                if (maxBytes >= 0 && written > maxBytes)
                    throw EEMException("The compressed data inflate to more than " + std::to_string(maxBytes) +
                                           " bytes.",
                                       1000, NelkoES_Warning);
                dest->WriteBuffer(out.data(), produced);
                if (rc == Z_BUF_ERROR && z.avail_out != 0) break;
            }
        }
    } catch (...) {
        inflateEnd(&z);
        throw;
    }
    inflateEnd(&z);
}

} // namespace impAcquisitionStore

namespace {
// Registers TCycle during static initialisation, so no explicit call is needed.
const Rtl::TClassRegistrar RegisterCycleClass(TCycle::StaticClass());
} // namespace

} // namespace BaseModel
