/*
 * Records the serial traffic of a run and streams the log items and older entries to and from
 * storage. CreateLogItem appends an item, fills in the run's details, sets up the timing of its
 * comm log and activates the log; the item's Log overloads then hand commands and frames to its
 * TTNCommLog, marked as coming from the computer or the instrument. These paths all end in the
 * six-argument Add, which appends and fills one entry under the log's lock. Loading and saving
 * test the same template option, so both sides agree on which fields are in the stream.
 */
#include "instrument/carousel/impTNOperationLog.h"
#include "instrument/carousel/impTNSubClasses.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/intDUDuvModelSvc.h"

namespace TNModel {

using DeviceModel::IIOPortCommand;
using DeviceModel::intZDInstrument::csComputer;
using DeviceModel::intZDInstrument::csInstrument;
using DeviceModel::intZDInstrument::IEMCommLog;
using DeviceModel::intZDInstrument::IEMOperationLogItem;
using DeviceModel::intZDInstrument::TCommSender;
using DeviceModel::intZDInstrument::TEMCommLogData;
using DeviceModel::intZDInstrument::TTimingData;
using Rtl::Intf;

namespace {
// A template object streams no entries and counters.
constexpr BaseRuntime::TQblStreamOptions TemplateObjectOption = 16;
} // namespace

// ---- TTNCommLog

void TTNCommLog::Constructed() {
    TEMCommLog::Constructed();
    // Add casts new list items to TTNCommItem2 without a check, so the item class must be that
    // class or one derived from it.
    SetItemClass(&TTNCommItem2::StaticClass());
    FLogData->SenderStrings[csInstrument] = "TN";
}

// Add casts FLogData to TTNCommLogData unchecked, so this override must keep returning that type.
// The names stand in the same order as those in TTNCommItem::GetProc.
TEMCommLogData* TTNCommLog::InstatiateLogData() {
    auto* data = Rtl::New<TTNCommLogData>();
    data->ProcNames = {"Pic", "Step", "Temp", "Photo"};
    return data;
}

TTNCommItem2* TTNCommLog::Add(TCommSender aSender, std::int64_t aTicks, double aTime, TProcType aProc,
                              std::uint8_t aCmd, const TIOCommandData& aData) {
    // Growing the list and filling its last item must be one step: without the lock, two threads
    // could both grow it and then fill the same last entry.
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FItems->SetCount(FItems->Count() + 1);
    auto* entry = static_cast<TTNCommItem2*>(GetItems(GetCount() - 1));
    // With relative time stamps the tick count decides the time and aTime is ignored; otherwise
    // aTime is stored as given and the ticks are not used.
    const double time = GetRelativeTimeStamps() ? ElapsedMilliSeconds(aTicks) : aTime;
    entry->Init(static_cast<TTNCommLogData*>(FLogData), time, aSender, aProc, aCmd, aData);
    // Only an entry added while the log is unmodified reports the insert, so a long run of frames
    // does not send a notification for every one.
    if (!GetIsModified()) Modified(AsEMRoot(), "CommItems", BaseStore::mtInsert);
    return entry;
}

TTNCommItem2* TTNCommLog::Add(TCommSender aSender, TProcType aProc, IIOPortCommand* aCommand) {
    return Add(aSender, aCommand->GetTickCount(), aCommand->GetTimestamp(), aProc, aCommand->GetAsCommandAtom(),
               aCommand->GetCommandData());
}

// The command is the first byte of the frame's command part, or 0 when that part is nil or empty.
// Only an incomplete return frame has its read errors swallowed; for other frames they reach the
// caller.
TTNCommItem2* TTNCommLog::Add(TCommSender aSender, ITNMsgProtocol* aProtocol) {
    std::uint8_t command = 0;
    auto* returned = dynamic_cast<ITNReturnProtocol*>(aProtocol);
    if (returned && returned->GetQuality() == pqIncomplete) {
        // A frame cut before its command byte has no command part to read: it is logged with 0.
        try {
            Intf<IIOPortCommand> part = aProtocol->GetCommand();
            if (part && part->GetDataSize() > 0) command = part->GetData()[0];
        } catch (const Rtl::Exception&) {
            command = 0;
        }
    } else {
        Intf<IIOPortCommand> part = aProtocol->GetCommand();
        if (part && part->GetDataSize() > 0) command = part->GetData()[0];
    }
    return Add(aSender, aProtocol->GetTickCount(), aProtocol->GetTimestamp(), aProtocol->GetProcType(), command,
               aProtocol->GetCommandData());
}

// ---- TTNOperationLogItem

void TTNOperationLogItem::Constructed() {
    // The comm log is created before the inherited construction, which therefore finds FCommLog
    // already set.
    FCommLog = Rtl::As<IEMCommLog>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
        &TTNCommLog::StaticClass(), AsEMRoot(), std::string()));
    TEMOperationLogItem::Constructed();
}

void TTNOperationLogItem::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                         std::uint16_t version) {
    TEMOperationLogItem::LoadFromStream(reader, owner, version);
    // The counters are missing from a template's stream, so they are not read and keep their
    // present values.
    if (reader->OptionsAreSet(TemplateObjectOption)) return;
    FMeasurementCount = reader->ReadInteger("MeasurementCount", 0);
    FRunCount = reader->ReadInteger("RunCount", 0);
}

void TTNOperationLogItem::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMOperationLogItem::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(TemplateObjectOption)) return;
    writer->WriteInteger(FMeasurementCount, "MeasurementCount");
    writer->WriteInteger(FRunCount, "RunCount");
}

// Setting the present value again returns early, so the item is not reported as modified without a
// change.
void TTNOperationLogItem::SetMeasurementCount(std::int32_t value) {
    if (value == FMeasurementCount) return;
    FMeasurementCount = value;
    Modified(AsEMRoot(), "MeasurementCount", BaseStore::mtUpdate);
}

void TTNOperationLogItem::SetRunCount(std::int32_t value) {
    if (value == FRunCount) return;
    FRunCount = value;
    Modified(AsEMRoot(), "RunCount", BaseStore::mtUpdate);
}

// A comm log of another class fails the cast and raises the same error as a missing one, so
// callers never get nil.
TTNCommLog* TTNOperationLogItem::GetTNCommLog() {
    auto* log = FCommLog ? dynamic_cast<TTNCommLog*>(FCommLog.get()) : nullptr;
    if (!log) throw Rtl::EAssertionFailed("The CommLog does not exist!");
    return log;
}

void TTNOperationLogItem::Log(TProcType aProc, const TIOCommandData& aData, double aTime, std::int64_t aTicks) {
    // The log is fetched before the data is tested, so a missing comm log raises an error even for
    // empty data. The first byte serves as the command and also stays in the data: bytes 5, 1, 2
    // are logged as command 5 with all three bytes.
    TTNCommLog* log = GetTNCommLog();
    if (!aData || aData->empty()) return;
    log->Add(csComputer, aTicks, aTime, aProc, aData->front(), aData);
}

void TTNOperationLogItem::Log(TProcType aProc, IIOPortCommand* aCommand) {
    GetTNCommLog()->Add(csComputer, aProc, aCommand);
}

void TTNOperationLogItem::Log(ITNSendProtocol* aProtocol) { GetTNCommLog()->Add(csComputer, aProtocol); }

void TTNOperationLogItem::Log(ITNReturnProtocol* aProtocol) { GetTNCommLog()->Add(csInstrument, aProtocol); }

// ---- TTNOperationLog

Intf<IEMOperationLogItem> TTNOperationLog::CreateOperationLogItem() {
    return Rtl::As<IEMOperationLogItem>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
        &TTNOperationLogItem::StaticClass(), nullptr, std::string()));
}

Intf<TTNOperationLogItem> TTNOperationLog::CreateLogItem(const std::string& aExperimentName,
                                                         const std::string& aUserName, std::int32_t aSampleCount,
                                                         const std::string& aExperimentObjectId,
                                                         const TTimingData& aTiming) {
    Intf<IEMOperationLogItem> appended = Append(false);
    // The details below need the carousel item class that CreateOperationLogItem makes; an item of
    // another class is refused here.
    Intf<TTNOperationLogItem> item(dynamic_cast<TTNOperationLogItem*>(appended.get()));
    if (!item) throw Rtl::EAssertionFailed("The operation log did not create a carousel log item!");
    item->SetExperimentName(aExperimentName);
    item->SetExperimentObjectId(aExperimentObjectId);
    item->SetUser(aUserName);
    item->SetSamples(aSampleCount);
    if (Intf<IEMCommLog> comm = item->GetCommLog()) {
        // Each StartWriting needs its StopWriting, also when InitTimingData throws; hence the
        // catch that ends writing and passes the exception on.
        comm->StartWriting();
        try {
            comm->InitTimingData(aTiming);
        } catch (...) {
            comm->StopWriting();
            throw;
        }
        comm->StopWriting();
    }
    while (GetCount() > 10) RemoveOldest();
    // Trimming comes first: if the append brings the count to 12, two items are removed and ten
    // remain when the log is activated.
    Activate();
    return item;
}

// ---- TTNCommItem

void TTNCommItem::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMCommItem::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(TemplateObjectOption)) return;
    FCmd = static_cast<std::uint8_t>(reader->ReadInteger("Command", 0));
    // The processor is stored by name and the data as hex text, mirroring SaveToStream; the field
    // names must match on both sides.
    FProcType = ProcTypeOfName(reader->ReadString("Processor", ""));
    FData = CommDataFromHex(reader->ReadString("Data", ""));
}

void TTNCommItem::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMCommItem::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(TemplateObjectOption)) return;
    writer->WriteInteger(FCmd, "Command");
    writer->WriteString(GetProc(), "Processor");
    writer->WriteString(CommDataToHex(FData), "Data");
}

// The names are indexed by the enum value, so their order must follow TProcType up to
// ptPHOTOMETER. A value above it gives "Pic" instead of reading past the array.
std::string TTNCommItem::GetProc() {
    static const char* const names[] = {"Pic", "Step", "Temp", "Photo"};
    return FProcType <= ptPHOTOMETER ? names[FProcType] : "Pic";
}

// The extension is looked up on every call, not kept. A nil at any stage or a standard exception
// leads to the empty string, so showing a log does not depend on the service.
std::string TTNCommItem::GetRemark() {
    try {
        if (BaseRuntime::NelkoInstalled())
            if (auto nelko = BaseRuntime::Nelko())
                if (auto manager = nelko->GetServiceManager())
                    if (auto extension =
                            Rtl::Supports<ITNExpModelExtension>(manager->FindService(ITNExpModelExtension::IID)))
                        return extension->LookupCmdComment(FCmd, FProcType);
    } catch (const std::exception&) {
        // Without the family extension an item has no comment.
    }
    return std::string();
}

// Bytes are written in decimal, each followed by a space, the last one too: 10 and 255 give "10
// 255 ".
std::string TTNCommItem::DataAsLogString() {
    std::string text;
    for (auto b : FData) text += std::to_string(int(b)) + " ";
    return text;
}

// The caller gets a copy; changing it leaves the entry as it was until it is passed to SetData.
TIOCommandData TTNCommItem::GetData() { return std::make_shared<std::vector<std::uint8_t>>(FData); }

void TTNCommItem::SetCmd(std::uint8_t value) {
    if (value == FCmd) return;
    FCmd = value;
    Modified(AsEMRoot(), "Command", BaseStore::mtUpdate);
}

// Nil counts as empty data, so passing nil to an entry without data changes and reports nothing.
void TTNCommItem::SetData(const TIOCommandData& value) {
    std::vector<std::uint8_t> data = value ? *value : std::vector<std::uint8_t>();
    if (data == FData) return;
    FData = std::move(data);
    Modified(AsEMRoot(), "Data", BaseStore::mtUpdate);
}

} // namespace TNModel

namespace {
// Stored logs name these classes; they stream while the library is loaded.
const Rtl::TClassRegistrar RegisterOperationLog(TNModel::TTNOperationLog::StaticClass());
const Rtl::TClassRegistrar RegisterOperationLogItem(TNModel::TTNOperationLogItem::StaticClass());
const Rtl::TClassRegistrar RegisterCommLog(TNModel::TTNCommLog::StaticClass());
const Rtl::TClassRegistrar RegisterCommItem(TNModel::TTNCommItem::StaticClass());
} // namespace
