#pragma once
// A carousel instrument's operation log: one item per run (experiment, user, sample count and the instrument's
// counters) with the communication log of every frame and command of that run, at most ten items kept; and the
// per-entry communication item of the older stored form, kept so that older logs load.

#include "instrument/carousel/intTNExpModel.h"
#include "instrument/impZDInstrument.h"

#include <cstdint>
#include <string>

namespace TNModel {

class TTNCommLog : public DeviceModel::impZDInstrument::TEMCommLog, public ITNCommLog {
    TN_CLASS(TTNCommLog, DeviceModel::impZDInstrument::TEMCommLog, ITNCommLog)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMCommLog)
public:
    void Constructed() override;

    // One entry, under the log's write lock; the time is relative to the log's start when its time stamps are.
    TTNCommItem2* Add(DeviceModel::intZDInstrument::TCommSender aSender, std::int64_t aTicks, double aTime,
                      TProcType aProc, std::uint8_t aCmd, const TIOCommandData& aData);
    TTNCommItem2* Add(DeviceModel::intZDInstrument::TCommSender aSender, TProcType aProc,
                      DeviceModel::IIOPortCommand* aCommand);
    // An incomplete return frame without a command part is logged with the command 0.
    TTNCommItem2* Add(DeviceModel::intZDInstrument::TCommSender aSender, ITNMsgProtocol* aProtocol);
    using DeviceModel::impZDInstrument::TEMCommLog::Add;

protected:
    DeviceModel::intZDInstrument::TEMCommLogData* InstatiateLogData() override;
};

class TTNOperationLogItem : public DeviceModel::impZDInstrument::TEMOperationLogItem, public ITNOperationLogItem {
    TN_CLASS(TTNOperationLogItem, DeviceModel::impZDInstrument::TEMOperationLogItem, ITNOperationLogItem)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMOperationLogItem)
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    std::int32_t GetMeasurementCount() { return FMeasurementCount; }
    std::int32_t GetRunCount() { return FRunCount; }
    void SetMeasurementCount(std::int32_t value);
    void SetRunCount(std::int32_t value);
    // Rtl::EAssertionFailed "The CommLog does not exist!" without a comm log; empty data is not logged.
    void Log(TProcType aProc, const TIOCommandData& aData, double aTime, std::int64_t aTicks);
    void Log(TProcType aProc, DeviceModel::IIOPortCommand* aCommand);
    void Log(ITNSendProtocol* aProtocol);
    void Log(ITNReturnProtocol* aProtocol);
    TTNCommLog* GetTNCommLog();

private:
    std::int32_t FMeasurementCount = 0;
    std::int32_t FRunCount = 0;
};

class TTNOperationLog : public DeviceModel::impZDInstrument::TEMOperationLog, public ITNOperationLog {
    TN_CLASS(TTNOperationLog, DeviceModel::impZDInstrument::TEMOperationLog, ITNOperationLog)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMOperationLog)
public:
    // The item of a new run, the oldest items dropped down to ten, the log active on the new item.
    Rtl::Intf<TTNOperationLogItem> CreateLogItem(const std::string& aExperimentName, const std::string& aUserName,
                                                 std::int32_t aSampleCount, const std::string& aExperimentObjectId,
                                                 const DeviceModel::intZDInstrument::TTimingData& aTiming);

protected:
    Rtl::Intf<DeviceModel::intZDInstrument::IEMOperationLogItem> CreateOperationLogItem() override;
};

class TTNCommItem : public DeviceModel::impZDInstrument::TEMCommItem, public ITNCommItem {
    TN_CLASS(TTNCommItem, DeviceModel::impZDInstrument::TEMCommItem, ITNCommItem)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMCommItem)
public:
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    Rtl::Intf<BaseRuntime::ItcDateTime> GetDateTime() override { return TEMCommItem::GetDateTime(); }
    std::string GetSender() override { return TEMCommItem::GetSender(); }
    void SetDateTime(BaseRuntime::ItcDateTime* value) override { TEMCommItem::SetDateTime(value); }
    void SetSender(const std::string& value) override { TEMCommItem::SetSender(value); }
    // The family extension's comment for the command on the processor; empty without the extension.
    std::string GetRemark() override;
    std::string DataAsLogString() override;
    std::uint8_t GetCmd() override { return FCmd; }
    TIOCommandData GetData() override;
    TProcType GetProcType() override { return FProcType; }
    std::string GetProc();
    void SetCmd(std::uint8_t value) override;
    void SetData(const TIOCommandData& value) override;
    void SetProcType(TProcType value) override { FProcType = value; }

private:
    std::uint8_t FCmd = 0;
    std::vector<std::uint8_t> FData;
    TProcType FProcType = ptPIC;
};

} // namespace TNModel
