/*
 * Implements the stored parts of an instrument: operation, error and communication logs, filters,
 * sample positions and the instrument list. Streaming follows one pattern: the base class goes
 * first, then the class's own keys, unless the stream is writing or reading a template object; the
 * communication log departs from this order when loading. Loads assign fields directly, while the
 * log setters compare, store and then report through Modified. Communication entries travel as one
 * binary block, wrapped in a chunk and written as Base64 text, and are checked at each layer on
 * the way back. The filter classes register themselves with the schema during static
 * initialisation, and EnsureFilterClasses can repeat that later.
 */
#include "instrument/impZDInstrument.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/memory/tcUU.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSample.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/Streams.h"

#include <cstring>
#include <limits>

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::IInterface;
using Rtl::Intf;

namespace DeviceModel::impZDInstrument {

namespace {

// Set while a template streams its template object: the classes here then stream none of their own keys.
constexpr TQblStreamOptions TemplateObjectOption = 16;

// Returns a bare pointer after the temporary reference is gone, so the caller must keep obj alive
// by a reference of its own. The result is null when obj is not streamable.
IQblStreamable* Streamable(IInterface* obj) { return Rtl::Supports<IQblStreamable>(obj).get(); }

// The list is made by the model service, so that service has to be available before a log or
// filter list is constructed.
Intf<IEMList> NewModelList(IEMRoot* owner) {
    return Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TEMList::StaticClass(), owner, std::string()));
}

Intf<ItcDateTime> NowDateTime() {
    Intf<ItcDateTime> result = CotcDateTime::CreateInstance();
    result->SetAsLocal(Rtl::Now());
    return result;
}

// A missing time is written as an empty string, so the key is present in the stream either way.
void WriteDateTimeText(IQblStreamWriter* writer, ItcDateTime* value, const std::string& key) {
    writer->WriteString(value ? value->AsISO8601(true) : std::string(), key);
}

// The value already held serves as the default, so an item whose stream lacks the key keeps the
// time it had. The time object is changed in place, and anyone else holding it sees the new value.
void ReadDateTimeText(IQblStreamReader* reader, Intf<ItcDateTime>& value, const std::string& key) {
    if (!value) value = CotcDateTime::CreateInstance();
    value->SetAsISO8601(reader->ReadString(key, value->AsISO8601(true)));
}

// The object's interface (the class's table; a reference is added), nil when it has none.
template <class I>
Intf<I> ObjectIntf(Rtl::TPersistent* object) {
    void* p = nullptr;
    // GetInterface has already added a reference, and Adopt takes that one over. Wrapping the
    // pointer in the ordinary way would add a second one that nobody releases.
    if (object && object->GetInterface(I::IID, &p)) return Intf<I>::Adopt(static_cast<I*>(p));
    return nullptr;
}

// Goes from the highest byte down: 2C 01 00 00 gives 0, 0, 1 and then 1 * 256 + 44 = 300. The cast
// to uint8_t keeps a negative char from spreading its sign bits. The caller must make sure that
// four bytes exist from the given position.
std::int32_t ReadLE32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(v);
}

// The counterpart of ReadLE32: 300 with size 4 is written as 2C 01 00 00. Size may be at most 8,
// the length of the buffer and of the value.
void WriteLE(Rtl::TStream* stream, std::uint64_t value, int size) {
    std::uint8_t bytes[8];
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    stream->WriteBuffer(bytes, size);
}

// Strips at most two trailing '=' and then allows only the Base64 alphabet, so line breaks and a
// third '=' are refused. Missing padding is accepted: "QUI=" and "QUI" both leave three
// characters.
bool IsBase64Text(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '=' && text.size() - end < 2) --end;
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!ok) return false;
    }
    // One character left over after groups of four carries just 6 bits, too few for a byte. Five
    // characters give 5 % 4 = 1 and are refused; two or three left over are fine.
    return end % 4 != 1;
}

} // namespace

// ---- TEMOperationLogItem

void TEMOperationLogItem::Constructed() {
    // Set before the base class runs its part, so the item already has a time object when that
    // code executes.
    FDateTime = NowDateTime();
    TEMRoot::Constructed();
}

// Fields are assigned directly and not through the setters, so reading an item back does not
// report it as modified for these keys.
void TEMOperationLogItem::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(TemplateObjectOption)) return;
    ReadDateTimeText(reader, FDateTime, "DateTime");
    FExperimentName = reader->ReadString("ExperimentName", "");
    FSamples = reader->ReadInteger("Samples", 0);
    FUser = reader->ReadString("User", "");
    // Read into the communication log the item made for itself; an item without one cannot take it.
    if (reader->HasName("CommLog")) reader->ReadObject(Streamable(FCommLog.get()), this, "CommLog");
    FExperimentObjectId = reader->ReadString("ExperimentObjectId", "");
}

void TEMOperationLogItem::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(TemplateObjectOption)) return;
    WriteDateTimeText(writer, FDateTime.get(), "DateTime");
    writer->WriteString(FExperimentName, "ExperimentName");
    writer->WriteInteger(FSamples, "Samples");
    writer->WriteString(FUser, "User");
    // The key is left out when there is no log, and the HasName test on loading relies on that.
    if (FCommLog) writer->WriteObject(Streamable(FCommLog.get()), this, "CommLog");
    writer->WriteString(FExperimentObjectId, "ExperimentObjectId");
}

void TEMOperationLogItem::SetCommLog(IEMCommLog* value) {
    if (value == FCommLog.get()) return;
    FCommLog = value;
    Modified(AsEMRoot(), "CommLog", mtUpdate);
}

// Compares the objects, not the times. Another object holding the same time counts as a change,
// while altering the time inside the current object goes unreported.
void TEMOperationLogItem::SetDateTime(ItcDateTime* value) {
    if (value == FDateTime.get()) return;
    FDateTime = value;
    Modified(AsEMRoot(), "DateTime", mtUpdate);
}

void TEMOperationLogItem::SetExperimentName(const std::string& value) {
    if (value == FExperimentName) return;
    FExperimentName = value;
    Modified(AsEMRoot(), "ExperimentName", mtUpdate);
}

void TEMOperationLogItem::SetSamples(std::int32_t value) {
    if (value == FSamples) return;
    FSamples = value;
    Modified(AsEMRoot(), "Samples", mtUpdate);
}

void TEMOperationLogItem::SetUser(const std::string& value) {
    if (value == FUser) return;
    FUser = value;
    Modified(AsEMRoot(), "User", mtUpdate);
}

void TEMOperationLogItem::SetExperimentObjectId(const std::string& value) {
    if (value == FExperimentObjectId) return;
    FExperimentObjectId = value;
    Modified(AsEMRoot(), "ExperimentObjectId", mtUpdate);
}

// ---- TEMOperationLog

void TEMOperationLog::Constructed() {
    FList = NewModelList(AsEMRoot());
    TEMPersistent::Constructed();
}

void TEMOperationLog::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(TemplateObjectOption)) return;
    reader->ReadObject(Streamable(FList.get()), this, "OperationList");
}

void TEMOperationLog::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(TemplateObjectOption)) return;
    writer->WriteObject(Streamable(FList.get()), this, "OperationList");
}

// Once the log is saved, its entries exist in the current form, so the mark that TEMCommLog sets
// when it converts version 1 data is taken back. Items without a communication log are skipped.
void TEMOperationLog::DB_AfterSave(IPersistenceMgr* mgr) {
    TEMPersistent::DB_AfterSave(mgr);
    for (std::int32_t i = 0; i < FList->GetCount(); ++i)
        if (Intf<IEMOperationLogItem> item = GetItems(i))
            if (Intf<IEMCommLog> commLog = item->GetCommLog()) commLog->SetUpgradingFromVersion1(false);
}

// Append adds at the end, so the last item is the newest and becomes the active one. An empty list
// is refused first, since the index would be -1.
void TEMOperationLog::Activate() {
    if (FList->GetCount() == 0)
        throw EInstrument("Can't activate the operation log until there's at least one log item in the list!", 9111,
                          NelkoES_Warning);
    FActiveLog = GetItems(FList->GetCount() - 1);
}

// Refuses to run while an item is active, so the active log has to be released first. With
// activate false the new item is only listed, and another append may follow.
Intf<IEMOperationLogItem> TEMOperationLog::Append(bool activate) {
    if (FActiveLog)
        throw EInstrument("Can't append the operationlog while there's an active log item!", 9112, NelkoES_Warning);
    Intf<IEMOperationLogItem> item = CreateOperationLogItem();
    // Checked before anything is added: a descendant whose CreateOperationLogItem yields nothing
    // usable gets an error and the list stays unchanged.
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(item);
    if (!root)
        throw EInstrument(NelkoFmt, "%s cannot append: it creates no operation log item!", {std::string(ClassName())},
                          NelkoES_Warning);
    FList->Add(root.get(), true);
    // Must follow the Add, because Activate picks the last entry. With three items present, the
    // new one lands at index 3 and GetCount() - 1 is 3.
    if (activate) Activate();
    return item;
}

Intf<IEMOperationLogItem> TEMOperationLog::GetItems(std::int32_t index) {
    return Rtl::Supports<IEMOperationLogItem>(FList->GetItems(index));
}

Intf<IEMOperationLogItem> TEMOperationLog::RemoveOldest() {
    if (FList->GetCount() == 0) return nullptr;
    // The reference is taken before the deletion, so the item survives leaving the list and can be
    // handed to the caller. An empty list returns null instead.
    Intf<IEMOperationLogItem> oldest = GetItems(0);
    FList->Delete(0, true);
    return oldest;
}

// ---- TEMInstrumentError

void TEMInstrumentError::Constructed() {
    FDateTime = NowDateTime();
    TEMRoot::Constructed();
}

void TEMInstrumentError::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(TemplateObjectOption)) return;
    FError = reader->ReadInteger("Error", 0);
    ReadDateTimeText(reader, FDateTime, "DateTime");
    FMsg = reader->ReadString("Message", "");
}

void TEMInstrumentError::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(TemplateObjectOption)) return;
    writer->WriteInteger(FError, "Error");
    WriteDateTimeText(writer, FDateTime.get(), "DateTime");
    writer->WriteString(FMsg, "Message");
}

// Stands in for an abstract method: a descendant that forgets to override it still compiles and
// fails at the first call.
std::string TEMInstrumentError::GetRemark() {
    throw Rtl::EAssertionFailed("GetRemark must be overriden by a descendent!!!");
}

void TEMInstrumentError::SetDateTime(ItcDateTime* value) {
    if (value == FDateTime.get()) return;
    FDateTime = value;
    Modified(AsEMRoot(), "DateTime", mtUpdate);
}

void TEMInstrumentError::SetError(std::int32_t value) {
    if (value == FError) return;
    FError = value;
    Modified(AsEMRoot(), "Error", mtUpdate);
}

void TEMInstrumentError::SetMsg(const std::string& value) {
    if (value == FMsg) return;
    FMsg = value;
    Modified(AsEMRoot(), "Message", mtUpdate);
}

// ---- TEMInstrumentErrorLog

void TEMInstrumentErrorLog::Constructed() {
    FList = NewModelList(AsEMRoot());
    TEMPersistent::Constructed();
}

void TEMInstrumentErrorLog::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(TemplateObjectOption)) return;
    reader->ReadObject(Streamable(FList.get()), this, "ErrorList");
}

void TEMInstrumentErrorLog::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(TemplateObjectOption)) return;
    writer->WriteObject(Streamable(FList.get()), this, "ErrorList");
}

Intf<IEMInstrumentError> TEMInstrumentErrorLog::GetItems(std::int32_t index) {
    return Rtl::Supports<IEMInstrumentError>(FList->GetItems(index));
}

// The arguments are unnamed because this level stores nothing; creating the error entry is left to
// the descendant.
void TEMInstrumentErrorLog::Log(std::int32_t, double, const std::string&) {
    throw Rtl::EAssertionFailed("ErrorLog.Log must be overridden!!!");
}

// ---- TEMCommItem

void TEMCommItem::Constructed() {
    // Unlike the operation log item and the error entry, the time object is only created here and
    // not set to the current time.
    FDateTime = CotcDateTime::CreateInstance();
    TEMRoot::Constructed();
}

void TEMCommItem::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(TemplateObjectOption)) return;
    ReadDateTimeText(reader, FDateTime, "DateTime");
    FSender = reader->ReadString("Sender", "");
}

void TEMCommItem::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(TemplateObjectOption)) return;
    WriteDateTimeText(writer, FDateTime.get(), "DateTime");
    writer->WriteString(FSender, "Sender");
}

std::string TEMCommItem::GetRemark() { throw Rtl::EAssertionFailed("GetRemark must be overridden!!!"); }

void TEMCommItem::SetDateTime(ItcDateTime* value) {
    if (value == FDateTime.get()) return;
    FDateTime = value;
    Modified(AsEMRoot(), "DateTime", mtUpdate);
}

void TEMCommItem::SetSender(const std::string& value) {
    if (value == FSender) return;
    FSender = value;
    Modified(AsEMRoot(), "Sender", mtUpdate);
}

// ---- The stored form of the entry block

std::string PackEntryBlock(const std::string& block) {
    // The block is read into a chunk, and the chunk's complete bytes, header included, are what
    // gets encoded. UnpackEntryBlock reverses these steps in the opposite order.
    Rtl::TOwned<Rtl::TStringStream> source = Rtl::NewOwned<Rtl::TStringStream>(block);
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
    chunk->LoadFromStream(source.get());
    // Kept in a named variable because the span below only points into it; a span over a temporary
    // string would dangle.
    const std::string bytes = chunk->GetChunk()->GetAsString();
    return tcUU::Byte64Encode(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string UnpackEntryBlock(const std::string& commItems) {
    // No text means no block, which ReadEntries turns into an empty list and not into an error.
    if (commItems.empty()) return std::string();
    // Tested before decoding, so damaged text is reported as such and never reaches the decoder.
    if (!IsBase64Text(commItems))
        throw ECommLogData("The communication log's entries are damaged: \"CommItems\" is not Base64 text.", 0,
                           NelkoES_Warning);
    const TtcByteArray bytes = tcUU::Byte64Decode(commItems);
    Rtl::TOwned<Rtl::TStringStream> block = Rtl::NewOwned<Rtl::TStringStream>();
    try {
        Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
        chunk->AssignBytes(std::span<const std::uint8_t>(bytes.Data(), static_cast<std::size_t>(bytes.Length())));
        // The emptiness test stands first, so the header is asked for only when there is a chunk.
        // Any other kind of chunk is refused before its content is used.
        if (chunk->GetIsEmpty() || chunk->GetHeader() != "BARZ")
            throw ECommLogData("The communication log's entries are damaged: \"CommItems\" holds no compressed "
                               "byte array.", 0, NelkoES_Warning);
        chunk->SaveToStream(block.get());
    } catch (const ECommLogData&) {
        // Passed on unchanged; the general handler below would put the "entries are damaged" text
        // in front of it a second time.
        throw;
    } catch (const std::exception& e) {
        throw ECommLogData(NelkoFmt, "The communication log's entries are damaged: %s", {std::string(e.what())},
                           NelkoES_Warning);
    }
    return block->DataString();
}

// ---- TEMCommLog

TEMCommLog::~TEMCommLog() {
    // The log owns these two as plain objects and frees them itself, whereas FCommList is released
    // by its reference. The tests allow for a log whose construction did not get as far as
    // creating them.
    if (FLogData) FLogData->Free();
    if (FItems) FItems->Free();
}

void TEMCommLog::Constructed() {
    FCommList = NewModelList(AsEMRoot());
    FItems = Rtl::New<TEmbeddedObjArray>();
    FItems->SetItemClass(&TCommItem2::StaticClass());
    // Has to exist before any entry is loaded or saved, because each record is given this object
    // when it streams itself.
    FLogData = InstatiateLogData();
    FLogData->SenderStrings[csComputer] = "PC";
    FLogData->SenderStrings[csInstrument] = "IN";
    // Counter ticks per second, the divisor in ElapsedMilliSeconds. InitTimingData accepts
    // relative time stamps only when it is positive.
    FFrequency = PerformanceFrequency();
    TEMPersistent::Constructed();
}

TEMCommLogData* TEMCommLog::InstatiateLogData() { return Rtl::New<TEMCommLogData>(); }

void TEMCommLog::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    // Drops the entries but keeps the array with its item class and growth factor, so new entries
    // can be added straight away.
    if (FItems) FItems->SetCount(0);
    FStartTime = 0;
}

// Builds the entries in a new array that the caller then owns, leaving FItems in place. The block
// is a four-byte count followed by the records, and both have to agree exactly.
TEmbeddedObjArray* TEMCommLog::ReadEntries(const std::string& commItems) {
    const std::string block = UnpackEntryBlock(commItems);
    std::int32_t count = 0;
    if (!block.empty()) {
        if (block.size() < 4)
            throw ECommLogData(NelkoFmt, "The communication log's entries are damaged: the block of %d bytes holds "
                               "no count.", {static_cast<std::int64_t>(block.size())}, NelkoES_Warning);
        count = ReadLE32(block, 0);
        const std::size_t records = block.size() - 4;
        // Limits the count before SetCount allocates for it. If the smallest record took 20 bytes,
        // a block of 104 would leave 100, so 5 entries pass and 6 are refused. Dividing the bytes
        // instead of multiplying the count cannot overflow.
        if (count < 0 || static_cast<std::size_t>(count) > records / TCommItem2::BaseRecordSize)
            throw ECommLogData(NelkoFmt, "The communication log's entries are damaged: %d entries cannot fit in %d "
                               "bytes.", {static_cast<std::int64_t>(count), static_cast<std::int64_t>(records)},
                               NelkoES_Warning);
    }
    Rtl::TOwned<TEmbeddedObjArray> items = Rtl::NewOwned<TEmbeddedObjArray>();
    // The class must be known before SetCount, which fills the array with objects of that class;
    // the loop below casts them to TCommItem2 and loads them in place.
    items->SetItemClass(FItems->ItemClass());
    items->SetGrowthFactor(FItems->GrowthFactor());
    items->SetCount(count);
    Rtl::TOwned<Rtl::TStringStream> stream = Rtl::NewOwned<Rtl::TStringStream>(block);
    // Skips the count. For an empty block the count is 0, so the loop reads nothing and the end
    // check below is passed over.
    stream->SetPosition(4);
    try {
        for (std::int32_t i = 0; i < count; ++i)
            static_cast<TCommItem2*>(items->Items(i))->LoadFromStream(FLogData, stream.get());
    } catch (const std::exception&) {
        throw ECommLogData(NelkoFmt, "The communication log's entries are damaged: entry block ends inside its %d "
                           "entries.", {static_cast<std::int64_t>(count)}, NelkoES_Warning);
    }
    // Bytes left over mean that the count and the records disagree, so the whole block is refused
    // and not just its tail ignored.
    if (!block.empty() && stream->Position() != stream->Size())
        throw ECommLogData(NelkoFmt, "The communication log's entries are damaged: %d bytes follow the last entry.",
                           {stream->Size() - stream->Position()}, NelkoES_Warning);
    // Ownership goes to the caller here; on any exception above, the owning wrapper frees the
    // half-filled array.
    return items.release();
}

void TEMCommLog::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    if (reader->OptionsAreSet(TemplateObjectOption)) {
        TEMPersistent::LoadFromStream(reader, owner, version);
        return;
    }
    // Version 1 holds one object per entry under "CommList". They are loaded into FCommList and
    // converted one by one into the compact entries that the rest of the class works with.
    if (version == 1) {
        TEMPersistent::LoadFromStream(reader, owner, version);
        reader->ReadObject(Streamable(FCommList.get()), this, "CommList");
        Rtl::TOwned<TEmbeddedObjArray> items = Rtl::NewOwned<TEmbeddedObjArray>();
        items->SetItemClass(FItems->ItemClass());
        items->SetGrowthFactor(FItems->GrowthFactor());
        // Sized like the old list, so entry i is converted into slot i and the order is kept.
        items->SetCount(FCommList->GetCount());
        for (std::int32_t i = 0; i < FCommList->GetCount(); ++i)
            static_cast<TCommItem2*>(items->Items(i))
                ->UpgradeFromVersion1(FLogData, Rtl::Supports<IEMCommItem>(FCommList->GetItems(i)).get());
        // Runs only after the loop, which still reads from this list. From here on the entries
        // live in FItems alone.
        FCommList->Clear(false, true);
        FItems->Free();
        FItems = items.release();
        // Remembered until the operation log's DB_AfterSave clears it.
        FUpgradingFromVersion1 = true;
        return;
    }
    // The entries are read completely before anything of the log changes: damaged ones leave it as it was.
    Rtl::TOwned<TEmbeddedObjArray> items(ReadEntries(reader->ReadString("CommItems", "")));
    TEMPersistent::LoadFromStream(reader, owner, version);
    // A start time is read only from version 3 on, and its presence makes the time stamps
    // relative. A version 2 stream leaves both fields as they are.
    if (version >= 3) {
        FStartTime = reader->ReadDateTime("StartTime", FStartTime);
        FRelativeTimeStamps = true;
    }
    // Swapped last, after every read that can throw, so a failed load still leaves FItems pointing
    // to a valid array.
    FItems->Free();
    FItems = items.release();
}

// Writes only the compact form, never "CommList", so data loaded as version 1 leaves in the new
// layout.
void TEMCommLog::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(TemplateObjectOption)) return;
    writer->WriteDateTime(FStartTime, "StartTime");
    Rtl::TOwned<Rtl::TStringStream> block = Rtl::NewOwned<Rtl::TStringStream>();
    // The count leads the block, where ReadEntries looks for it: three entries begin it with 03 00
    // 00 00.
    WriteLE(block.get(), static_cast<std::uint32_t>(GetCount()), 4);
    for (std::int32_t i = 0; i < GetCount(); ++i) GetItems(i)->SaveToStream(FLogData, block.get());
    writer->WriteString(PackEntryBlock(block->DataString()), "CommItems");
}

// The new entry is created by the growing array and stays its property; the caller fills it in but
// must not free it.
TCommItem2* TEMCommLog::Add() {
    SetCount(GetCount() + 1);
    return GetItems(GetCount() - 1);
}

void TEMCommLog::Compact() {
    if (FItems) FItems->Compact();
}

void TEMCommLog::InitTimingData(const TTimingData& timing) {
    // All three values must be positive, otherwise no elapsed time could be computed. The start
    // values are stored in either case.
    FRelativeTimeStamps = timing.StartTime > 0 && timing.Counter > 0 && FFrequency > 0;
    FStartTime = timing.StartTime;
    FStartCounter = timing.Counter;
}

// The cast relies on SetItemClass having been given TCommItem2 or a class derived from it.
TCommItem2* TEMCommLog::GetItems(std::int32_t index) {
    return FItems ? static_cast<TCommItem2*>(FItems->Items(index)) : nullptr;
}

void TEMCommLog::SetCapacity(std::int32_t value) {
    if (FItems) FItems->SetCapacity(value);
}

void TEMCommLog::SetCount(std::int32_t value) {
    if (!FItems || value == FItems->Count()) return;
    FItems->SetCount(value);
    // Reports only when the log is not yet marked modified, so filling it entry by entry does not
    // send a notification for each one.
    if (!GetIsModified()) Modified(AsEMRoot(), "Count", mtUpdate);
}

void TEMCommLog::SetGrowthFactor(std::int32_t value) {
    if (FItems) FItems->SetGrowthFactor(value);
}

void TEMCommLog::SetItemClass(Rtl::TClass value) {
    if (FItems) FItems->SetItemClass(value);
}

double TEMCommLog::ElapsedMilliSeconds(std::int64_t counter) const {
    if (FFrequency <= 0) return 0;
    // Multiplies before dividing, to keep fractions of a millisecond: 25,000 ticks at 10,000,000
    // per second give 25,000,000 / 10,000,000 = 2.5. A counter from before the start gives a
    // negative result.
    return static_cast<double>((counter - FStartCounter) * 1000) / static_cast<double>(FFrequency);
}

// ---- TEMFilter

const Rtl::TPropertyTable& TEMFilter::PublishedProperties() {
    using P = TEMFilter;
    // Built once, on the first call, and shared by all filters. Writing goes through the setters,
    // so a change made by property name takes the same path as one made in code.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("Pos", [](P& o) { return o.GetPos(); }, [](P& o, std::int32_t v) { o.SetPos(v); })
            .Property("Wavelength", [](P& o) { return o.GetWavelength(); },
                      [](P& o, std::int32_t v) { o.SetWavelength(v); })
            .Build();
    return table;
}

// Looks for the filter interface and not for a certain class, so any implementation can receive
// the values. A target without it is left unchanged and no error is raised.
void TEMFilter::AssignTo(Rtl::TPersistent* dest) {
    if (Intf<IEMFilter> filter = ObjectIntf<IEMFilter>(dest)) {
        filter->SetPos(FPos);
        filter->SetWavelength(FWavelength);
    }
}

void TEMFilter::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(TemplateObjectOption)) return;
    // A missing key sets the field to 0 instead of keeping the value it had before loading.
    FPos = reader->ReadInteger("Pos", 0);
    FWavelength = reader->ReadInteger("Wavelength", 0);
}

void TEMFilter::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(TemplateObjectOption)) return;
    writer->WriteInteger(FPos, "Pos");
    writer->WriteInteger(FWavelength, "Wavelength");
}

// ---- TEMFilterList

void TEMFilterList::Constructed() {
    TEMPersistent::Constructed();
    // Here the base class goes first and the list is created afterwards, the reverse of the order
    // in the logs.
    FList = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TEMList::StaticClass(), AsEMRoot(), std::string()));
}

void TEMFilterList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(TemplateObjectOption)) return;
    reader->ReadObject(Streamable(FList.get()), this, "FilterList");
}

void TEMFilterList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(TemplateObjectOption)) return;
    writer->WriteObject(Streamable(FList.get()), this, "FilterList");
}

void TEMFilterList::CreateFilter(std::int32_t position, std::int32_t wavelength) {
    // Wrapped in a counted reference at once, so the filter is released if a later step throws;
    // the list then keeps its own. Duplicates are not looked for: of two filters at one position,
    // GetByPosition returns the first.
    Intf<IEMFilter> filter(static_cast<IEMFilter*>(Rtl::New<TEMFilter>()));
    filter->SetPos(position);
    filter->SetWavelength(wavelength);
    FList->Add(Rtl::As<IEMRoot>(filter).get(), true);
}

Intf<IEMFilter> TEMFilterList::GetFilters(std::int32_t index) { return Rtl::Supports<IEMFilter>(FList->GetItems(index)); }

Intf<IEMFilter> TEMFilterList::GetByPosition(std::int32_t position) {
    for (std::int32_t i = 0; i < FList->GetCount(); ++i)
        if (Intf<IEMFilter> f = GetFilters(i); f && f->GetPos() == position) return f;
    return nullptr;
}

Intf<IEMFilter> TEMFilterList::GetByWavelength(std::int32_t wavelength) {
    for (std::int32_t i = 0; i < FList->GetCount(); ++i)
        if (Intf<IEMFilter> f = GetFilters(i); f && f->GetWavelength() == wavelength) return f;
    return nullptr;
}

// Keeps the list's order and repeats a wavelength that occurs twice. Entries that are not filters
// are skipped, in which case the positions no longer match the list's indexes.
std::vector<std::uint32_t> TEMFilterList::GetWavelengths() {
    std::vector<std::uint32_t> result;
    for (std::int32_t i = 0; i < FList->GetCount(); ++i)
        if (Intf<IEMFilter> f = GetFilters(i)) result.push_back(static_cast<std::uint32_t>(f->GetWavelength()));
    return result;
}

// Compares position and wavelength, not identity: a separate filter object with 2 and 490 finds
// the entry that holds 2 and 490. Null and no match both give -1.
std::int32_t TEMFilterList::IndexOf(IEMFilter* filter) {
    if (!filter) return -1;
    for (std::int32_t i = 0; i < FList->GetCount(); ++i)
        if (Intf<IEMFilter> f = GetFilters(i);
            f && f->GetPos() == filter->GetPos() && f->GetWavelength() == filter->GetWavelength())
            return i;
    return -1;
}

void TEMFilterList::SetList(IEMList* value) {
    if (value != FList.get()) FList = value;
}

namespace {
// Objects at namespace scope in one source file are initialised from top to bottom, so these class
// registrations are done before the aliases at the end are attempted.
const Rtl::TClassRegistrar RegisterFilterList(TEMFilterList::StaticClass());
const Rtl::TClassRegistrar RegisterFilter(TEMFilter::StaticClass());
const TModelClassIdsRegistrar FilterClassIds({{"EMFilterList", "Filter List", "Other", &TEMFilterList::StaticClass()},
                                              {"EMFilter", "Filter", "Other", &TEMFilter::StaticClass()}});

// May run more than once, at static initialisation and again through EnsureFilterClasses, so it
// looks up each name before adding it. When the registry does not expose its lists, nothing counts
// as known and everything is registered.
void RegisterFilterAliases() {
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    Intf<ISchemaRegistryImpl> impl = Rtl::Supports<ISchemaRegistryImpl>(registry);
    auto known = [&](const std::string& name) { return impl && impl->GetClassList()->FindObjectClass(name); };
    if (!known("EMFilterList"))
        registry->RegisterObjectClass("EMFilterList", "Filter List", &TEMFilterList::StaticClass(), "Other", false, "");
    if (!known("EMFilter")) registry->RegisterObjectClass("EMFilter", "Filter", &TEMFilter::StaticClass(), "Other", false, "");
    // Each class gets two further names, with and without the leading T. The classes are
    // registered above first, since the aliases refer to them.
    const char* const aliases[][2] = {{"VKTFilterList", "EMFilterList"},
                                      {"TVKTFilterList", "EMFilterList"},
                                      {"VKTFilter", "EMFilter"},
                                      {"TVKTFilter", "EMFilter"}};
    for (const auto& alias : aliases)
        if (!impl || impl->GetAliasList()->IndexOfName(alias[0]) < 0) registry->RegisterObjectClassAlias(alias[0], alias[1]);
}

// Its constructor runs during static initialisation, where an escaping exception would end the
// process; that is why everything is caught.
struct TFilterAliases {
    TFilterAliases() {
        try {
            RegisterFilterAliases();
        } catch (const std::exception&) {
            // No schema registry in this process yet: the instrument manager registers them when it starts.
        }
    }
};
const TFilterAliases FilterAliases;
} // namespace

// Has no handler of its own, so unlike the attempt at static initialisation a failure here reaches
// the caller.
void EnsureFilterClasses() { RegisterFilterAliases(); }

// ---- TEMSampleContainer

void TEMSampleContainer::Constructed() {
    TEMList::Constructed();
    // Lets the list hold entries that count as equal, set after the base class has been
    // constructed.
    SetDuplicates(Rtl::dupAccept);
}

// Takes over only the number of samples, not their data. A source that is no sample editor changes
// nothing, while an editor without a list sets the count to 0.
void TEMSampleContainer::Assign(Rtl::TPersistent* source) {
    Intf<ISampleEditor> editor = ObjectIntf<ISampleEditor>(source);
    if (!editor) return;
    Intf<IEMList> samples = Rtl::Supports<IEMList>(editor);
    SetSampleCount(samples ? samples->GetCount() : 0);
}

Intf<IEMSamplePosition> TEMSampleContainer::GetContainerItems(std::int32_t index) {
    return Rtl::As<IEMSamplePosition>(GetItems(index));
}

std::uint8_t TEMSampleContainer::GetFilledPositions(std::int32_t index) {
    if (index < 0 || index >= GetSampleCount()) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return FFilledPositions[static_cast<std::size_t>(index)];
}

void TEMSampleContainer::SetFilledPositions(std::int32_t index, std::int32_t value) {
    // The value is stored in one byte, so 0 to 255 is accepted; without the test, 256 would
    // silently become 0.
    if (index < 0 || index >= GetSampleCount() || value < 0 || value > 255)
        throw Rtl::ERangeError(Rtl::Messages::RangeError);
    FFilledPositions[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value);
}

void TEMSampleContainer::SetSampleCount(std::int32_t count) {
    if (count < 0)
        throw EInstrument(NelkoFmt, "The sample count cannot be negative (%d).", {static_cast<std::int64_t>(count)},
                          NelkoES_Warning);
    // New places start at 0 and surplus ones are cut off at the end. Going from 8 to 4 and back to
    // 8 therefore brings the last four back as 0.
    if (count != GetSampleCount()) FFilledPositions.resize(static_cast<std::size_t>(count), 0);
}

// Counts position objects, which are separate from the samples counted by SetSampleCount. Missing
// ones are created by the model service and surplus ones removed from the end, so the remaining
// positions keep their indexes.
void TEMSampleContainer::SetSamplePositionCount(std::int32_t count) {
    if (count < 0)
        throw EInstrument(NelkoFmt, "The number of sample positions cannot be negative (%d).",
                          {static_cast<std::int64_t>(count)}, NelkoES_Warning);
    while (GetCount() < count) {
        Intf<IEMRoot> position =
            intDUDuvModelSvc::ExpModel()->CreateObject(&TEMSamplePosition::StaticClass(), AsEMRoot(), std::string());
        Add(position.get(), true);
    }
    while (GetCount() > count) Delete(GetCount() - 1, true);
}

// ---- TEMInstrumentList

Intf<IEMInstrument> TEMInstrumentList::GetInstrumentItems(std::int32_t index) {
    return Rtl::As<IEMInstrument>(GetItems(index));
}

void TEMInstrumentList::SetInstrumentItems(std::int32_t index, IEMInstrument* instrument) {
    // The temporary reference lives until the call returns, so the bare pointer stays valid for
    // SetItems. An instrument without the root interface arrives there as null.
    SetItems(index, Rtl::Supports<IEMRoot>(instrument).get());
}

} // namespace DeviceModel::impZDInstrument
