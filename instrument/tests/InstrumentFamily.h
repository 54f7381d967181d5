#pragma once
// What an instrument family derives from the log bases, as the families will: a communication record with fields
// of its own, a log that uses it, an operation-log item that creates its communication log, an error item with a
// remark and an error log that makes it, a version-1 entry class, and a stored instrument with its query tool.
// Each test executable of the instrument module includes this header once.

#include "instrument/impInstrumentQuery.h"
#include "instrument/impZDInstrument.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "persistence/intQuery.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <string>

namespace InstrumentFamily {

using namespace DeviceModel::impZDInstrument;

// A record with a command code and the text that went over the line, after the base's nine bytes.
class TFamilyCommRecord : public TCommItem2 {
    TN_EMBEDDED_CLASS(TFamilyCommRecord, TCommItem2)
public:
    TFamilyCommRecord() = default;
    TFamilyCommRecord(TFamilyCommRecord&&) noexcept = default;
    std::int32_t Code = 0;
    std::string Text;

    void LoadFromStream(TEMCommLogData* logData, Rtl::TStream* stream) override {
        TCommItem2::LoadFromStream(logData, stream);
        stream->ReadBuffer(&Code, 4);
        std::uint16_t length = 0;
        stream->ReadBuffer(&length, 2);
        Text.assign(length, '\0');
        if (length) stream->ReadBuffer(Text.data(), length);
    }
    void SaveToStream(TEMCommLogData* logData, Rtl::TStream* stream) override {
        TCommItem2::SaveToStream(logData, stream);
        stream->WriteBuffer(&Code, 4);
        const auto length = static_cast<std::uint16_t>(Text.size());
        stream->WriteBuffer(&length, 2);
        if (length) stream->WriteBuffer(Text.data(), length);
    }
};

class TFamilyCommLog : public TEMCommLog {
    TN_CLASS(TFamilyCommLog, TEMCommLog)
public:
    void Constructed() override {
        TEMCommLog::Constructed();
        SetItemClass(&TFamilyCommRecord::StaticClass());
    }
    // A machine without a performance counter.
    void DropFrequency() { FFrequency = 0; }
};

class TFamilyOperationLogItem : public TEMOperationLogItem {
    TN_CLASS(TFamilyOperationLogItem, TEMOperationLogItem)
public:
    void Constructed() override {
        TEMOperationLogItem::Constructed();
        FCommLog = Rtl::As<DeviceModel::intZDInstrument::IEMCommLog>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TFamilyCommLog::StaticClass(), AsEMRoot(), std::string()));
    }
};

class TFamilyOperationLog : public TEMOperationLog {
    TN_CLASS(TFamilyOperationLog, TEMOperationLog)
protected:
    Rtl::Intf<IEMOperationLogItem> CreateOperationLogItem() override {
        return Rtl::As<IEMOperationLogItem>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TFamilyOperationLogItem::StaticClass(), AsEMRoot(), std::string()));
    }
};

class TFamilyError : public TEMInstrumentError {
    TN_CLASS(TFamilyError, TEMInstrumentError)
public:
    std::string GetRemark() override { return "Instrument code " + std::to_string(FError); }
};

class TFamilyErrorLog : public TEMInstrumentErrorLog {
    TN_CLASS(TFamilyErrorLog, TEMInstrumentErrorLog)
public:
    void Log(std::int32_t error, double dateTime, const std::string& msg) override {
        StartWriting();
        try {
            Rtl::Intf<IEMRoot> made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
                &TFamilyError::StaticClass(), AsEMRoot(), std::string());
            Rtl::Intf<IEMInstrumentError> item = Rtl::As<IEMInstrumentError>(made);
            Rtl::Intf<BaseRuntime::ItcDateTime> when = BaseRuntime::CotcDateTime::CreateInstance();
            when->SetAsDateTime(dateTime);
            item->SetDateTime(when.get());
            item->SetError(error);
            item->SetMsg(msg);
            FList->Add(made.get(), true);
        } catch (...) {
            StopWriting();
            throw;
        }
        StopWriting();
    }
};

// The entry class of version-1 data.
class TFamilyCommItemV1 : public TEMCommItem {
    TN_CLASS(TFamilyCommItemV1, TEMCommItem)
public:
    std::string GetRemark() override { return "sent by " + FSender; }
};

// A stored instrument: a name and the instrument id, under the class id "TnTestInstrument".
class TFamilyInstrument : public BaseModel::TEMPersistent {
    TN_CLASS(TFamilyInstrument, BaseModel::TEMPersistent)
public:
    std::string InstrumentId;
    void LoadFromStream(BaseRuntime::IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMPersistent::LoadFromStream(r, owner, version);
        InstrumentId = r->ReadString("InstrumentId", "");
    }
    void SaveToStream(BaseRuntime::IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistent::SaveToStream(w, owner);
        w->WriteString(InstrumentId, "InstrumentId");
    }
};

class TFamilyInstrumentQueryTool : public DeviceModel::impInstrumentQuery::TExpModelInstrumentQueryTool {
    TN_CLASS(TFamilyInstrumentQueryTool, DeviceModel::impInstrumentQuery::TExpModelInstrumentQueryTool)
public:
    std::string GetObjectClassName() override { return "TnTestInstrument"; }
};

inline const Rtl::TClassRegistrar RegisterCommLog(TFamilyCommLog::StaticClass());
inline const Rtl::TClassRegistrar RegisterItem(TFamilyOperationLogItem::StaticClass());
inline const Rtl::TClassRegistrar RegisterLog(TFamilyOperationLog::StaticClass());
inline const Rtl::TClassRegistrar RegisterError(TFamilyError::StaticClass());
inline const Rtl::TClassRegistrar RegisterErrorLog(TFamilyErrorLog::StaticClass());
inline const Rtl::TClassRegistrar RegisterCommItemV1(TFamilyCommItemV1::StaticClass());
inline const Rtl::TClassRegistrar RegisterInstrument(TFamilyInstrument::StaticClass());
inline const Rtl::TClassRegistrar RegisterTool(TFamilyInstrumentQueryTool::StaticClass());
inline const BaseModel::TModelClassIdsRegistrar FamilyClassIds(
    {{"TnTestInstrument", "Instrument of the tests", "Other", &TFamilyInstrument::StaticClass()},
     {"TnTestInstrumentQuery", "Instrument query of the tests", BaseStore::intQuery::QueryToolCategory,
      &TFamilyInstrumentQueryTool::StaticClass()},
     {"TnTestOperationLog", "Operation log of the tests", "Other", &TFamilyOperationLog::StaticClass()}});

} // namespace InstrumentFamily
