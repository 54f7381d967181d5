/*
 * Implements the stored objects of the plate instrument: block types with their list and
 * container, the communication, operation and error logs, and the sample tray. Objects are made
 * through the model service, by class id or by class, which is why the registrations at the end
 * belong to the working of the code above them. Block type setters announce their changes, while
 * assigning, loading and clearing write the fields directly. The container delegates copying,
 * streaming and its modified state to the list it creates on construction. Packets reach a
 * communication log through the operation log item that holds it.
 */
#include "instrument/plate/impVKTInstrument.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/logs/intNelkoLogService.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "instrument/anyport/impIOPortClasses.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/settings/SettingsStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

using namespace BaseRuntime;
using namespace BaseModel;
using namespace DeviceModel::intZDInstrument;
using Rtl::Intf;

namespace VKTModel::impVKTInstrument {

namespace {

// With this option set, a block type's own stream data ends after its id, row count and column
// count. Writer and reader must agree on it.
constexpr BaseRuntime::TQblStreamOptions TemplateOption = 16;

Intf<IEMExpModelService> Model() { return intDUDuvModelSvc::ExpModel(); }

// The pattern must hold one %s followed by one %lld, in that order. Text beyond 511 characters is
// cut off by snprintf.
std::string Printf(const char* pattern, const std::string& a, long long b) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, a.c_str(), b);
    return buffer;
}

// The sizes are compared first because std::equal takes its length from the first string alone.
// The casts to unsigned char are needed because tolower is undefined for negative char values.
bool SameTextAscii(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// The current user's setting wins over the machine's. An empty value counts as missing, so the
// search goes on to the next root and finally to the built-in address.
std::string DefaultInstrumentAddress() {
    for (auto root : {Settings::TRootKey::CurrentUser, Settings::TRootKey::LocalMachine}) {
        // The try sits inside the loop, so a failure in the current user's store still lets the
        // machine's store be read.
        try {
            Settings::TSettingsStore store(root);
            if (store.OpenKeyReadOnly("\\Software\\Thermion7\\VKT\\Instrument") && store.ValueExists("DefaultIPAddress")) {
                const std::string value = store.ReadString("DefaultIPAddress");
                if (!value.empty()) return value;
            }
        } catch (const std::exception&) {
            // An unreadable store falls back to the built-in address.
        }
    }
    return DefaultInstrumentAddressFallback;
}

// ---- TVKTBlockType

const Rtl::TPropertyTable& TVKTBlockType::PublishedProperties() {
    using P = TVKTBlockType;
    // Built once, on the first call. Writes go through the setters, so a change made by property
    // name is announced like any other. TypeDescription has no setter because it is derived from
    // the id.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("ColCount", [](P& o) { return o.GetColCount(); }, [](P& o, std::int32_t v) { o.SetColCount(v); })
            .Property("Id", [](P& o) { return o.GetId(); }, [](P& o, std::string v) { o.SetId(v); })
            .Property("OvershootDownDelay", [](P& o) { return o.GetOvershootDownDelay(); },
                      [](P& o, double v) { o.SetOvershootDownDelay(v); })
            .Property("OvershootUpDelay", [](P& o) { return o.GetOvershootUpDelay(); },
                      [](P& o, double v) { o.SetOvershootUpDelay(v); })
            .Property("RampRateMaxDown", [](P& o) { return o.GetRampRateMaxDown(); },
                      [](P& o, double v) { o.SetRampRateMaxDown(v); })
            .Property("RampRateMaxUp", [](P& o) { return o.GetRampRateMaxUp(); },
                      [](P& o, double v) { o.SetRampRateMaxUp(v); })
            .Property("ReactionVolumeMax", [](P& o) { return o.GetReactionVolumeMax(); },
                      [](P& o, std::int32_t v) { o.SetReactionVolumeMax(v); })
            .Property("ReactionVolumeMin", [](P& o) { return o.GetReactionVolumeMin(); },
                      [](P& o, std::int32_t v) { o.SetReactionVolumeMin(v); })
            .Property("ReactionVolumeDefault", [](P& o) { return o.GetReactionVolumeDefault(); },
                      [](P& o, std::int32_t v) { o.SetReactionVolumeDefault(v); })
            .Property("RowCount", [](P& o) { return o.GetRowCount(); }, [](P& o, std::int32_t v) { o.SetRowCount(v); })
            .ReadOnly("TypeDescription", [](P& o) { return o.GetTypeDescription(); })
            .Build();
    return table;
}

// The common path of the setters: an equal value returns early, so setting the same value again
// neither marks the object as changed nor notifies anyone. The name given is the one used in the
// stream, which can differ from the published property name, as with "OvershootDnDelay" and
// OvershootDownDelay.
template <class T>
void TVKTBlockType::Change(T& field, const T& value, const char* name) {
    if (field == value) return;
    field = value;
    Modified(AsEMRoot(), name, mtUpdate);
}

void TVKTBlockType::SetId(const std::string& value) { Change(FId, value, "Id"); }
void TVKTBlockType::SetRowCount(std::int32_t value) { Change(FRowCount, value, "RowCount"); }
void TVKTBlockType::SetColCount(std::int32_t value) { Change(FColCount, value, "ColCount"); }
void TVKTBlockType::SetOvershootDownDelay(double value) { Change(FOvershootDownDelay, value, "OvershootDnDelay"); }
void TVKTBlockType::SetOvershootUpDelay(double value) { Change(FOvershootUpDelay, value, "OvershootUpDelay"); }
void TVKTBlockType::SetRampRateMaxDown(double value) { Change(FRampRateMaxDown, value, "RampRateMaxDn"); }
void TVKTBlockType::SetRampRateMaxUp(double value) { Change(FRampRateMaxUp, value, "RampRateMaxUp"); }
void TVKTBlockType::SetReactionVolumeMin(std::int32_t value) { Change(FReactionVolumeMin, value, "ReactionVolMin"); }
void TVKTBlockType::SetReactionVolumeMax(std::int32_t value) { Change(FReactionVolumeMax, value, "ReactionVolMax"); }
void TVKTBlockType::SetReactionVolumeDefault(std::int32_t value) {
    Change(FReactionVolumeDefault, value, "ReactionVolDefault");
}
void TVKTBlockType::SetHorVertCrosstalkCoefficient(double value) {
    Change(FHorVert, value, "HorVertCrosstalkCoefficient");
}
void TVKTBlockType::SetDiagCrosstalkCoefficient(double value) { Change(FDiag, value, "DiagCrosstalkCoefficent"); }

// Only the last character of the id decides, and case matters: "96S" gives "Silver", while "96"
// and "96s" give "Aluminum".
std::string TVKTBlockType::GetTypeDescription() {
    if (FId.empty()) return "(unknown)";
    return FId.back() == 'S' ? "Silver" : "Aluminum";
}

// Copies the fields without going through the setters, so no notice is raised per field. A source
// of another class gets only the base class's treatment.
void TVKTBlockType::Assign(Rtl::TPersistent* source) {
    TEMContainer::Assign(source);
    if (auto* other = dynamic_cast<TVKTBlockType*>(source)) {
        FId = other->FId;
        FRowCount = other->FRowCount;
        FColCount = other->FColCount;
        FOvershootDownDelay = other->FOvershootDownDelay;
        FOvershootUpDelay = other->FOvershootUpDelay;
        FRampRateMaxDown = other->FRampRateMaxDown;
        FRampRateMaxUp = other->FRampRateMaxUp;
        FReactionVolumeMin = other->FReactionVolumeMin;
        FReactionVolumeMax = other->FReactionVolumeMax;
        FReactionVolumeDefault = other->FReactionVolumeDefault;
        FHorVert = other->FHorVert;
        FDiag = other->FDiag;
    }
}

// Hands the values to a destination that offers the device's IBlockType interface. A null
// destination or one without that interface goes to the base class instead. A field added to this
// class has to be added here as well as in Assign, the two stream methods and DoClear.
void TVKTBlockType::AssignTo(Rtl::TPersistent* dest) {
    Intf<intVKTDevice::IBlockType> record;
    void* found = nullptr;
    if (dest && dest->GetInterface(intVKTDevice::IBlockType::IID, &found) && found)
        record = Intf<intVKTDevice::IBlockType>::Adopt(static_cast<intVKTDevice::IBlockType*>(found));
    if (!record) {
        TEMContainer::AssignTo(dest);
        return;
    }
    record->SetColCount(FColCount);
    record->SetId(FId);
    record->SetOvershootDownDelay(FOvershootDownDelay);
    record->SetOvershootUpDelay(FOvershootUpDelay);
    record->SetRampRateMaxDown(FRampRateMaxDown);
    record->SetRampRateMaxUp(FRampRateMaxUp);
    record->SetReactionVolumeMin(FReactionVolumeMin);
    record->SetReactionVolumeMax(FReactionVolumeMax);
    record->SetReactionVolumeDefault(FReactionVolumeDefault);
    record->SetRowCount(FRowCount);
    record->SetHorVertCrosstalkCoefficient(FHorVert);
    record->SetDiagCrosstalkCoefficient(FDiag);
}

// The keys are part of the stored format and must match those in LoadFromStream letter for letter,
// so renaming one here alone would cut the reader off from the value.
void TVKTBlockType::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMContainer::SaveToStream(writer, owner);
    writer->WriteString(FId, "Id");
    writer->WriteInteger(FRowCount, "RowCount");
    writer->WriteInteger(FColCount, "ColCount");
    if (writer->OptionsAreSet(TemplateOption)) return;
    writer->WriteDouble(FOvershootDownDelay, "OvershootDnDelay");
    writer->WriteDouble(FOvershootUpDelay, "OvershootUpDelay");
    writer->WriteDouble(FRampRateMaxDown, "RampRateMaxDn");
    writer->WriteDouble(FRampRateMaxUp, "RampRateMaxUp");
    writer->WriteDouble(FReactionVolumeMin, "ReactionVolMin");
    writer->WriteDouble(FReactionVolumeMax, "ReactionVolMax");
    writer->WriteDouble(FReactionVolumeDefault, "ReactionVolDefault");
    writer->WriteDouble(FHorVert, "HorVertCrosstalkCoefficient");
    writer->WriteDouble(FDiag, "DiagCrosstalkCoefficent");
}

// Each read passes the field's current value along as its second argument. The results go straight
// into the fields, so loading does not announce a change for each value as the setters would.
void TVKTBlockType::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMContainer::LoadFromStream(reader, owner, version);
    FId = reader->ReadString("Id", FId);
    FRowCount = reader->ReadInteger("RowCount", FRowCount);
    FColCount = reader->ReadInteger("ColCount", FColCount);
    // A template carries no more than the id and the dimensions, so the delays, rates, volumes and
    // coefficients keep the values they had before the load.
    if (reader->OptionsAreSet(TemplateOption)) return;
    FOvershootDownDelay = reader->ReadDouble("OvershootDnDelay", FOvershootDownDelay);
    FOvershootUpDelay = reader->ReadDouble("OvershootUpDelay", FOvershootUpDelay);
    FRampRateMaxDown = reader->ReadDouble("RampRateMaxDn", FRampRateMaxDown);
    FRampRateMaxUp = reader->ReadDouble("RampRateMaxUp", FRampRateMaxUp);
    FReactionVolumeMin = reader->ReadInteger("ReactionVolMin", FReactionVolumeMin);
    FReactionVolumeMax = reader->ReadInteger("ReactionVolMax", FReactionVolumeMax);
    FReactionVolumeDefault = reader->ReadInteger("ReactionVolDefault", FReactionVolumeDefault);
    FHorVert = reader->ReadDouble("HorVertCrosstalkCoefficient", FHorVert);
    FDiag = reader->ReadDouble("DiagCrosstalkCoefficent", FDiag);
}

// Resets the fields directly and leaves any notice to the base class. Afterwards the column count
// is zero, a state that CalcPosAsStr and Order check for before they divide.
void TVKTBlockType::DoClear(bool notify, bool deep) {
    TEMContainer::DoClear(notify, deep);
    FId.clear();
    FRowCount = FColCount = 0;
    FOvershootDownDelay = FOvershootUpDelay = FRampRateMaxDown = FRampRateMaxUp = 0;
    FReactionVolumeMin = FReactionVolumeMax = FReactionVolumeDefault = 0;
    FHorVert = FDiag = 0;
}

// Turns a zero-based position, counted row by row, into a well name: with 12 columns, position 13
// is row 1, column 1, hence "B2". A negative position gives an empty string, and with no columns
// set the result is "A1" for any other position.
std::string TVKTBlockType::CalcPosAsStr(std::int32_t position) {
    if (position < 0) return std::string();
    const std::int32_t row = FColCount == 0 ? 0 : position / FColCount;
    const std::int32_t column = FColCount == 0 ? 0 : position % FColCount;
    // Row 25 is "Z"; a higher row would run past the letters, so it raises an exception instead.
    if (row >= 26) throw Rtl::EAssertionFailed("TVKTBlockType right now doesn't support more than 26 rows");
    return std::string(1, static_cast<char>('A' + row)) + std::to_string(column + 1);
}

// The reverse of CalcPosAsStr: with 12 columns, "B2" gives (2 - 1) + 12 * 1 = 13. Text of fewer
// than two characters gives -1, while a bad column raises an exception. The first character is
// expected to be an upper-case row letter of this plate, which ValidPosFromStr can establish
// beforehand.
std::int32_t TVKTBlockType::CalcPosFromStr(const std::string& text) {
    if (text.size() < 2) return -1;
    const std::string columnPart = text.substr(1);
    std::int32_t column = 0;
    if (!Rtl::TryStrToInt(columnPart, column))
        throw Rtl::Exception(Rtl::Format("Invalid column identifier \"%s\".", columnPart));
    if (column < 1 || column > FColCount)
        throw Rtl::EAssertionFailed(Printf("Column part of PosAsStr (%s) is out of range (1-%lld).", columnPart, FColCount));
    return (column - 1) + FColCount * (static_cast<unsigned char>(text[0]) - 'A');
}

// Reports a bad well name through the message instead of an exception, so it suits text that is
// still being entered. The message is empty whenever the result is true. Text of fewer than two
// characters passes, and CalcPosFromStr turns such text into -1.
bool TVKTBlockType::ValidPosFromStr(const std::string& text, std::string& message) {
    message.clear();
    if (text.size() < 2) return true;
    // 64 is the code just before "A", so 8 rows give "H". With no rows the limit lies below "A"
    // and each row letter is refused.
    const char last = static_cast<char>(64 + FRowCount);
    if (text[0] < 'A' || text[0] > last) {
        message = "Invalid row: \"" + std::string(1, text[0]) + "\" is outside the range \"A\" through \"" +
                  std::string(1, last) + "\".";
        return false;
    }
    const std::string columnPart = text.substr(1);
    std::int32_t column = 0;
    if (!Rtl::TryStrToInt(columnPart, column)) {
        message = "Invalid column: \"" + columnPart + "\" could not be converted to an integer.";
        return false;
    }
    if (column < 1 || column > FColCount) {
        message = "Invalid column: " + std::to_string(column) + " is outside the range 1 to " +
                  std::to_string(FColCount) + ".";
        return false;
    }
    return true;
}

// Sort order 1 counts down the columns instead of along the rows. On a plate of 8 rows and 12
// columns, position 12 (B1) becomes 1 and position 1 (A2) becomes 8. Other sort orders, and a
// block type without columns, are left to the base class, which also avoids dividing by zero.
std::int32_t TVKTBlockType::Order(std::int32_t position, std::int32_t sortOrder) {
    if (sortOrder != 1 || FColCount == 0) return TEMContainer::Order(position, sortOrder);
    return position / FColCount + FRowCount * (position % FColCount);
}

// ---- TBlockTypeList

Intf<IVKTBlockType> TBlockTypeList::AddNewBlockType(const std::string& aId) {
    // The class id must be one listed in the registration table at the end. The new block type
    // gets its id before it joins the list, so whoever reacts to the insert can already read it.
    // This method does not look for an existing entry with the same id; a caller that wants ids to
    // be unique asks ById first.
    Intf<IEMRoot> made = Model()->CreateObject("VKTBlockType", AsEMRoot(), std::string());
    Intf<IVKTBlockType> blockType = Rtl::As<IVKTBlockType>(made);
    blockType->SetId(aId);
    Add(made.get(), true);
    return blockType;
}

// Ignores the case of ASCII letters and returns the first match, or null when there is none.
// Entries that are not block types come back from GetBlockTypeItems as null and are skipped.
Intf<IVKTBlockType> TBlockTypeList::ById(const std::string& aId) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IVKTBlockType> item = GetBlockTypeItems(i);
        if (item && SameTextAscii(item->GetId(), aId)) return item;
    }
    return nullptr;
}

Intf<IVKTBlockType> TBlockTypeList::GetBlockTypeItems(std::int32_t aIndex) {
    return Rtl::Supports<IVKTBlockType>(TEMList::GetItems(aIndex));
}

void TBlockTypeList::SetBlockTypeItems(std::int32_t aIndex, IVKTBlockType* aItem) {
    // The temporary interface reference lives until the end of the statement, which keeps the raw
    // pointer valid during the call.
    TEMList::SetItems(aIndex, Rtl::Supports<IEMRoot>(Intf<IVKTBlockType>(aItem)).get());
}

// ---- TBlockTypeContainer

const Rtl::TPropertyTable& TBlockTypeContainer::PublishedProperties() {
    using P = TBlockTypeContainer;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .ReadOnly("BlockTypes", [](P& o) { return Intf<IInterface>(o.GetBlockTypes()); })
            .Build();
    return table;
}

// The list is created once, with this container as its owner, and needs the model service to be
// available. Assign and the two stream methods use the list without a null check, so they may run
// only after this step.
void TBlockTypeContainer::Constructed() {
    TEMPersistent::Constructed();
    FBlockTypes = Rtl::As<IBlockTypeList>(Model()->CreateObject("BlockTypes", AsEMRoot(), std::string()));
}

// Copies the content into the container's own list instead of taking over the other's pointer, so
// the two containers do not end up sharing one list object.
void TBlockTypeContainer::Assign(Rtl::TPersistent* source) {
    TEMPersistent::Assign(source);
    if (auto* other = dynamic_cast<TBlockTypeContainer*>(source))
        Rtl::As<IEMRoot>(FBlockTypes)->AssignIntf(Rtl::As<IIntfPersistent>(other->FBlockTypes).get());
}

void TBlockTypeContainer::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::As<IQblStreamable>(FBlockTypes).get(), this, "BlockTypes");
}

// Reads into the list made by Constructed, so references to that list held elsewhere remain
// references to this container's list.
void TBlockTypeContainer::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    reader->ReadObject(Rtl::As<IQblStreamable>(FBlockTypes).get(), this, "BlockTypes");
}

// The list's flag has to be cleared too, because GetIsModified reports the container as changed as
// long as either of the two is.
void TBlockTypeContainer::ClearModified() {
    TEMPersistent::ClearModified();
    if (FBlockTypes) Rtl::As<IEMRoot>(FBlockTypes)->ClearModified();
}

bool TBlockTypeContainer::GetIsModified() {
    return TEMPersistent::GetIsModified() || (FBlockTypes && Rtl::As<IEMRoot>(FBlockTypes)->GetIsModified());
}

// A shallow clear leaves the block types alone. A deep one clears the list but keeps the list
// object, on which the other methods depend.
void TBlockTypeContainer::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    if (deep && FBlockTypes) Rtl::As<IEMRoot>(FBlockTypes)->Clear(notify, deep);
}

// ---- Logs

void TVKTCommLog::Constructed() {
    TEMCommLog::Constructed();
    // Sets the class of the entries the base log creates. Add relies on it when it casts a new
    // entry to TVKTCommItem2 without a check.
    SetItemClass(&TVKTCommItem2::StaticClass());
}

// Appends a packet, stamped with this computer's current time, while the log is held for writing.
// The change notice is sent only after writing has ended, so its receivers don't run inside the
// write section.
TVKTCommItem2* TVKTCommLog::Add(intVKTDevice::IVKTDataPacket* aPacket) {
    TVKTCommItem2* entry = nullptr;
    // Must be read before the insert, which may itself mark the log as changed; read later, it
    // could suppress the first notice.
    const bool wasModified = GetIsModified();
    StartWriting();
    try {
        entry = static_cast<TVKTCommItem2*>(TEMCommLog::Add());
        entry->Init(GetLogData(), Rtl::Now(), csComputer, aPacket);
    } catch (...) {
        // Writing has to be ended on failure as well, or the log would stay held after the
        // exception has left this method.
        StopWriting();
        throw;
    }
    StopWriting();
    // Once the log is marked changed, a notice per packet would change nothing but cost the activity thread a
    // round trip to the main thread for every packet of a run: the first packet after a save announces the insert.
    if (!wasModified) Modified(AsEMRoot(), "CommItems", mtInsert);
    return entry;
}

// The plate's communication log is set before the base class's Constructed runs, so the base
// already finds it in place. The other Constructed methods here call the base first.
void TVKTOperationLogItem::Constructed() {
    SetCommLog(Rtl::As<IEMCommLog>(Model()->CreateObject(&TVKTCommLog::StaticClass(), AsEMRoot(), std::string())).get());
    TEMOperationLogItem::Constructed();
}

// Fails with an assertion both when there is no communication log and when it is of another kind,
// since the interface query gives null in either case.
void TVKTOperationLogItem::Log(intVKTDevice::IVKTDataPacket* aPacket) {
    Intf<IVKTCommLog> comm = Rtl::Supports<IVKTCommLog>(GetCommLog());
    if (!comm) throw Rtl::EAssertionFailed("The CommLog does not exist!");
    comm->Add(aPacket);
}

// Supplies the plate's own item class, whose Constructed brings along a TVKTCommLog. The item is
// created without an owner.
Intf<IEMOperationLogItem> TVKTOperationLog::CreateOperationLogItem() {
    return Rtl::As<IEMOperationLogItem>(Model()->CreateObject(&TVKTOperationLogItem::StaticClass(), nullptr, std::string()));
}

// Starts the log entry for a run and then drops the oldest entries until ten remain, the new one
// included. The trimming is a loop, so a log that was longer for any reason also shrinks to ten.
// Activate comes last, when the entry already has its names, sample count and timing data.
void TVKTOperationLog::CreateLogItem(const std::string& aExpName, const std::string& aUser, std::int32_t aSamples,
                                     const std::string& aExpObjectId, const TTimingData& aTiming) {
    Intf<IEMOperationLogItem> item = Append(false);
    item->SetExperimentName(aExpName);
    item->SetExperimentObjectId(aExpObjectId);
    item->SetUser(aUser);
    item->SetSamples(aSamples);
    if (Intf<IEMCommLog> comm = item->GetCommLog()) comm->InitTimingData(aTiming);
    while (GetCount() > 10) RemoveOldest();
    Activate();
}

void TVKTInstrumentError::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMInstrumentError::LoadFromStream(reader, owner, version);
    // Passes 0 as the second argument instead of the current value, unlike the block type's reads.
    FMsgId = reader->ReadInteger("MsgId", 0);
}

void TVKTInstrumentError::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMInstrumentError::SaveToStream(writer, owner);
    writer->WriteInteger(FMsgId, "MsgId");
}

// The entry is created and filled in before writing starts, so the log is held only for the insert
// itself. As in TVKTCommLog, writing is ended on both the normal and the failing path.
void TVKTInstrumentErrorLog::Log(std::int32_t error, double dateTime, const std::string& msg) {
    Intf<IEMRoot> made = Model()->CreateObject(&TVKTInstrumentError::StaticClass(), nullptr, std::string());
    Intf<IEMInstrumentError> item = Rtl::As<IEMInstrumentError>(made);
    Intf<ItcDateTime> when = CotcDateTime::CreateInstance();
    when->SetAsDateTime(dateTime);
    item->SetDateTime(when.get());
    item->SetError(error);
    item->SetMsg(msg);
    StartWriting();
    try {
        FList->Add(made.get(), true);
    } catch (...) {
        StopWriting();
        throw;
    }
    StopWriting();
}

// ---- Tray, detector, self test

void TVKTTray::Constructed() {
    TEMSampleContainer::Constructed();
    SetSamplePositionCount(384);
}

// "VKTInstrument" is resolved through the class id table below to TVKTInstrument. The new
// instrument has no owner, so the caller's reference is what this method leaves holding it.
Intf<IEMInstrument> TVKTInstrumentDetector::CreateInstrumentObject() {
    return Rtl::As<IEMInstrument>(Model()->CreateObject("VKTInstrument", nullptr, std::string()));
}

// Wraps the device's result in a new object on each call, so two calls with the same index return
// different objects. The index is passed on unchecked.
Intf<ISelfTestModuleResult> TSelfTestInfo::GetModuleResult(std::int32_t aIndex) {
    return Intf<ISelfTestModuleResult>(Rtl::New<TSelfTestModuleResult>(FInfo->GetModuleResult(aIndex).get()));
}

// ---- Registration

namespace {
// These objects do their work in their constructors during static initialization. Within this unit
// they are built in the order written, so the classes are registered before the class id table
// that refers to them.
const Rtl::TClassRegistrar RegisterBlockType(TVKTBlockType::StaticClass());
const Rtl::TClassRegistrar RegisterBlockTypeList(TBlockTypeList::StaticClass());
const Rtl::TClassRegistrar RegisterBlockTypeContainer(TBlockTypeContainer::StaticClass());
const Rtl::TClassRegistrar RegisterCommLog(TVKTCommLog::StaticClass());
const Rtl::TClassRegistrar RegisterOperationLogItem(TVKTOperationLogItem::StaticClass());
const Rtl::TClassRegistrar RegisterOperationLog(TVKTOperationLog::StaticClass());
const Rtl::TClassRegistrar RegisterInstrumentError(TVKTInstrumentError::StaticClass());
const Rtl::TClassRegistrar RegisterInstrumentErrorLog(TVKTInstrumentErrorLog::StaticClass());
const Rtl::TClassRegistrar RegisterTray(TVKTTray::StaticClass());
const Rtl::TClassRegistrar RegisterDetector(TVKTInstrumentDetector::StaticClass());
const Rtl::TClassRegistrar RegisterSubClass(TVKTInstrumentSubClass::StaticClass());
const Rtl::TClassRegistrar RegisterInstrument(TVKTInstrument::StaticClass());
// The first text of each row is the id given to CreateObject, so "VKTBlockType", "BlockTypes" and
// "VKTInstrument" must stay equal to the names used above. TVKTCommLog has no row because it is
// created by its class. The bytes C2 AE are the registered sign in UTF-8, and the space after them
// ends the hex escape; without it the 7 would be read as another hex digit.
const TModelClassIdsRegistrar InstrumentClassIds({
    {"VKTInstrument", "Thermion\xC2\xAE 7 Instrument", "Instrument", &TVKTInstrument::StaticClass()},
    {"TVKTOperationLog", "Thermion\xC2\xAE 7 Instrument Operation Log", "InstrumentLog", &TVKTOperationLog::StaticClass()},
    {"TVKTOperationLogItem", "Thermion\xC2\xAE 7 Instrument Operation Log Item", "InstrumentLog",
     &TVKTOperationLogItem::StaticClass()},
    {"TVKTInstrumentErrorLog", "Thermion\xC2\xAE 7 Instrument Error Log", "InstrumentLog",
     &TVKTInstrumentErrorLog::StaticClass()},
    {"VKTInstrumentDetector", "Thermion\xC2\xAE 7 Instrument Detector", "Other", &TVKTInstrumentDetector::StaticClass()},
    {"VKTInstrumentSubClass", "Thermion\xC2\xAE 7 Instrument SubClass", "Other", &TVKTInstrumentSubClass::StaticClass()},
    {"TVKTInstrumentError", "Thermion\xC2\xAE 7 Instrument Error", "InstrumentLog", &TVKTInstrumentError::StaticClass()},
    {"VKTBlockType", "Thermion\xC2\xAE 7 Block Type", "Other", &TVKTBlockType::StaticClass()},
    {"BlockTypes", "Block Type List", "Other", &TBlockTypeList::StaticClass()},
    {"BlockTypeContainer", "Block Type Container", "Other", &TBlockTypeContainer::StaticClass()},
});
} // namespace

} // namespace VKTModel::impVKTInstrument
