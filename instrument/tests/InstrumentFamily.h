#pragma once
// What an instrument family derives from the log bases, as the families will: a communication record with fields
// of its own, a log that uses it, an operation-log item that creates its communication log, an error item with a
// remark and an error log that makes it, a version-1 entry class, and a stored instrument with its query tool.
// Each test executable of the instrument module includes this header once.

#include "instrument/impATRun.h"
#include "instrument/impZDInstrumentActivity.h"
#include "model/impExpModelExtension.h"
#include "instrument/impInstrumentQuery.h"
#include "instrument/impZDInstrument.h"
#include "instrument/impZDInstrumentEntity.h"
#include "instrument/intIOPort.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "persistence/intQuery.h"
#include "platform/rtl/Streams.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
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

// ---- The line family: an instrument that identifies itself over a serial port, its detector and query tool.

// "ID-0042:A" as the line instrument answers "I": its id, a colon and the letter of its sub-class.
inline std::string Hex(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The line family's controller only hosts the instrument's activities: the line instrument talks over its serial
// port itself.
class TLineController : public DeviceModel::impXRL::TController {
    TN_CLASS(TLineController, DeviceModel::impXRL::TController)
};

// The instrument of the tests' line family: opens its port, asks "I" and takes id and sub-class from the answer;
// a port where nothing answers identifies nothing.
class TLineInstrument : public TXRLInstrument {
    TN_CLASS(TLineInstrument, TXRLInstrument)
public:
    std::vector<std::string> PortErrors;

protected:
    Rtl::Intf<DeviceModel::intXRL::IController> InstantiateController() override {
        return Rtl::Intf<DeviceModel::intXRL::IController>(Rtl::New<TLineController>());
    }
    void HandleIOPortError(int error, const std::string& msg) override {
        PortErrors.push_back(std::to_string(error) + " " + msg);
    }
    void DoConnect() override {
        Rtl::Intf<DeviceModel::IIOPort> port = DeviceModel::IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
        port->SetName(GetIOPortName());
        port->Open();
        SetIOPort(port.get());
        auto expect = Rtl::As<DeviceModel::IExpectedReturnStrategy>(port->CreateWriteStrategy("ExpectReturn", 1500));
        expect->SetExpected("ID-????:?");
        try {
            port->Write(std::string("I"), expect.get());
        } catch (const DeviceModel::EIOPort&) {
            port->Close();
            SetIOPort(nullptr);
            throw DeviceModel::intZDInstrument::EUnableToIdentifySubclass("Nothing identified itself on the port.", 9000,
                                                              BaseRuntime::NelkoES_Warning);
        }
        const std::string answer = expect->GetReturnedValue();
        SetId(answer.substr(0, 7));
        auto subClasses = DeviceModel::intZDInstrument::InstrumentManager()->GetInstrumentSubClasses();
        SetSubClass(Rtl::Supports<DeviceModel::intZDInstrument::IEMInstrumentSubClass>(subClasses->ByObjectName("TnLine" + answer.substr(8, 1))).get());
    }
    void DoDisconnect(bool) override {
        if (Rtl::Intf<DeviceModel::IIOPort> port = GetIOPort()) port->Close();
        SetIOPort(nullptr);
    }
    Rtl::Intf<IEMInstrumentErrorLog> InstantiateErrorLog() override {
        return Rtl::Supports<IEMInstrumentErrorLog>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TFamilyErrorLog::StaticClass(), AsEMRoot(), std::string()));
    }
    Rtl::Intf<IEMOperationLog> CreateOperationLog() override {
        return Rtl::Supports<IEMOperationLog>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TFamilyOperationLog::StaticClass(), AsEMRoot(), std::string()));
    }
};

class TLineDetector : public TEMInstrumentDetector {
    TN_CLASS(TLineDetector, TEMInstrumentDetector)
public:
    Rtl::Intf<IEMInstrument> CreateInstrumentObject() override {
        return Rtl::Supports<IEMInstrument>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TLineInstrument::StaticClass(), nullptr, std::string()));
    }
};

// An instrument without a controller side.
class TPlainInstrument : public TEMInstrument {
    TN_CLASS(TPlainInstrument, TEMInstrument)
protected:
    Rtl::Intf<IEMInstrumentErrorLog> InstantiateErrorLog() override {
        return Rtl::Supports<IEMInstrumentErrorLog>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TFamilyErrorLog::StaticClass(), AsEMRoot(), std::string()));
    }
    Rtl::Intf<IEMOperationLog> CreateOperationLog() override {
        return Rtl::Supports<IEMOperationLog>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TFamilyOperationLog::StaticClass(), AsEMRoot(), std::string()));
    }
};

// The stored line instruments are found by id through the model's instrument query tool.
class TLineInstrumentQueryTool : public DeviceModel::impInstrumentQuery::TExpModelInstrumentQueryTool {
    TN_CLASS(TLineInstrumentQueryTool, DeviceModel::impInstrumentQuery::TExpModelInstrumentQueryTool)
public:
    std::string GetObjectClassName() override { return "TnLineInstrument"; }
};

inline const Rtl::TClassRegistrar RegisterLineInstrument(TLineInstrument::StaticClass());
inline const Rtl::TClassRegistrar RegisterLineDetector(TLineDetector::StaticClass());
inline const Rtl::TClassRegistrar RegisterPlainInstrument(TPlainInstrument::StaticClass());
inline const Rtl::TClassRegistrar RegisterLineTool(TLineInstrumentQueryTool::StaticClass());
inline const BaseModel::TModelClassIdsRegistrar LineClassIds(
    {{"TnLineInstrument", "Line instrument of the tests", "Instrument", &TLineInstrument::StaticClass()},
     {"TnPlainInstrument", "Plain instrument of the tests", "Instrument", &TPlainInstrument::StaticClass()},
     {"TnLineInstrumentQuery", "Line instrument query of the tests", BaseStore::intQuery::QueryToolCategory,
      &TLineInstrumentQueryTool::StaticClass()}});

// ---- The run protocol of the tests' family: segments with a default slope of 1.5 and a least hold of 2, ramps of
// 3 degrees per second up and 1.5 down with overshoot delays of 4 and 6 seconds. The list is registered as the
// model's "TEMRunProgramList", as a family registers its own.

class TFamilyRunSegment : public DeviceModel::impATRun::TATRunSegment {
    TN_CLASS(TFamilyRunSegment, DeviceModel::impATRun::TATRunSegment)
public:
    double GetDefaultSlope() override { return 1.5; }
    std::uint16_t MinHold() override { return 2; }
};

class TFamilyRunProgram : public DeviceModel::impATRun::TATRunProgram {
    TN_CLASS(TFamilyRunProgram, DeviceModel::impATRun::TATRunProgram)
public:
    Rtl::Intf<BaseModel::IEMRunSegment> CreateSegment() override {
        return Rtl::As<BaseModel::IEMRunSegment>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TFamilyRunSegment::StaticClass(), AsEMRoot(), std::string()));
    }
};

class TFamilyRunProgramList : public DeviceModel::impATRun::TATRunProgramList,
                              public DeviceModel::intZDInstrument::IPolicyValidation {
    TN_CLASS(TFamilyRunProgramList, DeviceModel::impATRun::TATRunProgramList,
             DeviceModel::intZDInstrument::IPolicyValidation)
    TN_FORWARD_IINTERFACE(DeviceModel::impATRun::TATRunProgramList)
public:
    // Judges a policy's program list as told, and remembers the last one.
    bool AcceptPolicies = true;
    Rtl::IInterface* LastPolicy = nullptr;
    bool IsValidPolicy(Rtl::IInterface* policy) override {
        LastPolicy = policy;
        return AcceptPolicies;
    }
    Rtl::Intf<BaseModel::IEMRunProgram> CreateProgram() override {
        return Rtl::As<BaseModel::IEMRunProgram>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TFamilyRunProgram::StaticClass(), nullptr, std::string()));
    }
    // Set to see the base's answer.
    bool AskBase = false;
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrumentSubClass> GetDefInstrumentSubClass() override {
        return AskBase ? TATRunProgramList::GetDefInstrumentSubClass() : nullptr;
    }
    std::string GetDetectionFormatClassname() override { return "DetectionFormat"; }
    double MaxRampRate(std::int32_t p, std::int32_t s) override { return IsTempGoingDown(p, s) ? 1.5 : 3.0; }
    double OvershootDelay(std::int32_t p, std::int32_t s) override { return IsTempGoingDown(p, s) ? 6.0 : 4.0; }
};

inline const Rtl::TClassRegistrar RegisterRunSegment(TFamilyRunSegment::StaticClass());
inline const Rtl::TClassRegistrar RegisterRunProgram(TFamilyRunProgram::StaticClass());
inline const Rtl::TClassRegistrar RegisterRunProgramList(TFamilyRunProgramList::StaticClass());
inline const BaseModel::TModelClassIdsRegistrar RunClassIds(
    {{"TEMRunProgramList", "Run program list of the tests", "Other", &TFamilyRunProgramList::StaticClass()}});

// The family's run: checked against the model extension's base limits (targets 37 to 99, slopes up to 20).
class TFamilyRun : public DeviceModel::impATRun::TATRun {
    TN_CLASS(TFamilyRun, DeviceModel::impATRun::TATRun)
protected:
    Rtl::Intf<BaseModel::IExpModelExtension> ValidationExtension() override {
        if (!FExtension) FExtension = Rtl::Intf<BaseModel::IExpModelExtension>(Rtl::New<BaseModel::TExpModelExtension>());
        return FExtension;
    }

private:
    Rtl::Intf<BaseModel::IExpModelExtension> FExtension;
};

// The family's run thread: reports a protocol acquisition and a sample acquisition, then ends as told: completed,
// failing, or waiting until the run is aborted.
class TFamilyRunThread : public DeviceModel::impZDInstrumentActivity::TRunActivityThread {
    TN_CLASS(TFamilyRunThread, DeviceModel::impZDInstrumentActivity::TRunActivityThread)
public:
    using TRunActivityThread::TRunActivityThread;
    enum TEnd { Complete, Fail, WaitForAbort } End = Complete;
    // The data block the producer reuses after each event.
    DeviceModel::intZDInstrument::TEMRunEventData Buffer;

protected:
    bool PerformRun() override {
        using namespace DeviceModel::intZDInstrument;
        for (std::size_t i = 0; i < sizeof Buffer.Bytes; ++i) Buffer.Bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
        Buffer.Set(0, 12.5);
        Buffer.Set(8, 61.25);
        PublishEvent(retAcquisition, Buffer);
        Buffer.Set(0, std::int32_t(17));
        PublishEvent(retSampleAcquisition, Buffer);
        std::memset(Buffer.Bytes, 0xEE, sizeof Buffer.Bytes);
        if (End == Fail) throw Rtl::Exception("the cycler stopped");
        if (End == WaitForAbort)
            while (!GetAborted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return End == Complete;
    }
};

inline const Rtl::TClassRegistrar RegisterRun(TFamilyRun::StaticClass());

} // namespace InstrumentFamily
