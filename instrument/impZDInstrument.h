#pragma once
// The instrument's stored logs (operation log with the communication log of each run, error log), its filter
// lists and its sample container, as family-independent bases: a family derives the concrete items (and the
// records of its communication log) and creates them in the hooks named here.

#include "instrument/intZDInstrument.h"
#include "model/impDUDuvModel.h"

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace DeviceModel::impZDInstrument {

using namespace intZDInstrument;
using BaseModel::IEMList;
using BaseModel::IEMRoot;
using BaseModel::TEMList;
using BaseModel::TEMNamedObject;
using BaseModel::TEMPersistent;
using BaseModel::TEMRoot;

// ---- Operation log

class TEMOperationLogItem : public TEMRoot, public IEMOperationLogItem {
    TN_CLASS(TEMOperationLogItem, TEMRoot, IEMOperationLogItem)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    Rtl::Intf<IEMCommLog> GetCommLog() override { return FCommLog; }
    Rtl::Intf<BaseRuntime::ItcDateTime> GetDateTime() override { return FDateTime; }
    std::string GetExperimentName() override { return FExperimentName; }
    std::int32_t GetSamples() override { return FSamples; }
    std::string GetUser() override { return FUser; }
    void SetCommLog(IEMCommLog* value) override;
    void SetDateTime(BaseRuntime::ItcDateTime* value) override;
    void SetExperimentName(const std::string& value) override;
    void SetSamples(std::int32_t value) override;
    void SetUser(const std::string& value) override;
    std::string GetExperimentObjectId() override { return FExperimentObjectId; }
    void SetExperimentObjectId(const std::string& value) override;

protected:
    Rtl::Intf<IEMCommLog> FCommLog;
    Rtl::Intf<BaseRuntime::ItcDateTime> FDateTime;
    std::string FExperimentName;
    std::string FExperimentObjectId;
    std::int32_t FSamples = 0;
    std::string FUser;
};

class TEMOperationLog : public TEMPersistent, public IEMOperationLog {
    TN_CLASS(TEMOperationLog, TEMPersistent, IEMOperationLog)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    // Clears the upgrade flag of every item's communication log.
    void DB_AfterSave(BaseStore::IPersistenceMgr* mgr) override;

    void Activate() override;
    // EInstrument 9112 while active; EInstrument when the log creates no item; nothing is added then.
    Rtl::Intf<IEMOperationLogItem> Append(bool activate) override;
    void Deactivate() override { FActiveLog = nullptr; }
    Rtl::Intf<IEMOperationLogItem> GetActiveLog() override { return FActiveLog; }
    std::int32_t GetCount() override { return FList->GetCount(); }
    bool GetIsActive() override { return FActiveLog.get() != nullptr; }
    Rtl::Intf<IEMOperationLogItem> GetItems(std::int32_t index) override;
    Rtl::Intf<IEMOperationLogItem> RemoveOldest() override;

    Rtl::Intf<IEMList> GetList() { return FList; }

protected:
    // The family's item; the base creates none.
    virtual Rtl::Intf<IEMOperationLogItem> CreateOperationLogItem() { return nullptr; }

    Rtl::Intf<IEMOperationLogItem> FActiveLog;
    Rtl::Intf<IEMList> FList;
};

// ---- Error log

class TEMInstrumentError : public TEMRoot, public IEMInstrumentError {
    TN_CLASS(TEMInstrumentError, TEMRoot, IEMInstrumentError)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    Rtl::Intf<BaseRuntime::ItcDateTime> GetDateTime() override { return FDateTime; }
    std::int32_t GetError() override { return FError; }
    std::string GetMsg() override { return FMsg; }
    // Rtl::EAssertionFailed "GetRemark must be overriden by a descendent!!!": a family explains its codes.
    std::string GetRemark() override;
    void SetDateTime(BaseRuntime::ItcDateTime* value) override;
    void SetError(std::int32_t value) override;
    void SetMsg(const std::string& value) override;

protected:
    Rtl::Intf<BaseRuntime::ItcDateTime> FDateTime;
    std::int32_t FError = 0;
    std::string FMsg;
};

class TEMInstrumentErrorLog : public TEMPersistent, public IEMInstrumentErrorLog {
    TN_CLASS(TEMInstrumentErrorLog, TEMPersistent, IEMInstrumentErrorLog)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    std::int32_t GetCount() override { return FList->GetCount(); }
    Rtl::Intf<IEMInstrumentError> GetItems(std::int32_t index) override;
    Rtl::Intf<IEMList> GetList() override { return FList; }
    // Rtl::EAssertionFailed "ErrorLog.Log must be overridden!!!": a family makes its own error item.
    void Log(std::int32_t error, double dateTime, const std::string& msg) override;
    void StartReading() override { FSync.lock_shared(); }
    void StartWriting() override { FSync.lock(); }
    void StopReading() override { FSync.unlock_shared(); }
    void StopWriting() override { FSync.unlock(); }

protected:
    std::shared_mutex FSync;
    Rtl::Intf<IEMList> FList;
};

// ---- Communication log

// An entry of version-1 data; a family derives its own.
class TEMCommItem : public TEMRoot, public IEMCommItem {
    TN_CLASS(TEMCommItem, TEMRoot, IEMCommItem)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    Rtl::Intf<BaseRuntime::ItcDateTime> GetDateTime() override { return FDateTime; }
    // Rtl::EAssertionFailed "GetRemark must be overridden!!!".
    std::string GetRemark() override;
    std::string GetSender() override { return FSender; }
    void SetDateTime(BaseRuntime::ItcDateTime* value) override;
    void SetSender(const std::string& value) override;

protected:
    Rtl::Intf<BaseRuntime::ItcDateTime> FDateTime;
    std::string FSender;
};

// Raised when stored entries cannot be read: the Base64 text, the chunk or the entry block is damaged.
TN_DECLARE_NELKO_EXCEPTION(ECommLogData, EInstrument, 9000);

class TEMCommLog : public TEMPersistent, public IEMCommLog {
    TN_CLASS(TEMCommLog, TEMPersistent, IEMCommLog)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    static std::uint16_t StaticClassVersion() { return 3; }
    ~TEMCommLog() override;
    void Constructed() override;
    // Damaged "CommItems" raise ECommLogData and leave the log as it was.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    TCommItem2* Add() override;
    virtual void Compact();
    void InitTimingData(const TTimingData& timing) override;
    void StartReading() override { FLock.lock(); }
    void StartWriting() override { FLock.lock(); }
    void StopReading() override { FLock.unlock(); }
    void StopWriting() override { FLock.unlock(); }
    std::int32_t GetCapacity() override { return FItems ? FItems->Capacity() : 0; }
    std::int32_t GetCount() override { return FItems ? FItems->Count() : 0; }
    std::int32_t GetGrowthFactor() override { return FItems ? FItems->GrowthFactor() : 0; }
    Rtl::TClass GetItemClass() override { return FItems ? FItems->ItemClass() : nullptr; }
    TCommItem2* GetItems(std::int32_t index) override;
    bool GetRelativeTimeStamps() override { return FRelativeTimeStamps; }
    double GetStartTime() override { return FStartTime; }
    bool GetUpgradingFromVersion1() override { return FUpgradingFromVersion1; }
    void SetCapacity(std::int32_t value) override;
    void SetCount(std::int32_t value) override;
    void SetGrowthFactor(std::int32_t value) override;
    void SetItemClass(Rtl::TClass value) override;
    void SetUpgradingFromVersion1(bool value) override { FUpgradingFromVersion1 = value; }

    // Milliseconds from the log's start counter to the reading (meaningful while time stamps are relative).
    double ElapsedMilliSeconds(std::int64_t counter) const;
    Rtl::Intf<IEMList> GetList() { return FCommList; }
    TEMCommLogData* GetLogData() { return FLogData; }

protected:
    virtual TEMCommLogData* InstatiateLogData();
    void DoClear(bool notify, bool deep) override;

    std::recursive_mutex FLock;
    std::int64_t FStartCounter = 0;
    std::int64_t FFrequency = 0;
    BaseRuntime::TEmbeddedObjArray* FItems = nullptr;
    TEMCommLogData* FLogData = nullptr;
    bool FRelativeTimeStamps = false;
    double FStartTime = 0;
    bool FUpgradingFromVersion1 = false;
    Rtl::Intf<IEMList> FCommList;

private:
    // The entry block's bytes read into a new array of the log's item class; raises ECommLogData.
    BaseRuntime::TEmbeddedObjArray* ReadEntries(const std::string& commItems);
};

// The stored form of the entries: Base64 text of the "BARZ" chunk of the entry block, and back (the chunk's
// bytes; raises ECommLogData for text that is not Base64 or a chunk that is not a compressed byte array).
std::string PackEntryBlock(const std::string& block);
std::string UnpackEntryBlock(const std::string& commItems);

// ---- Filters

class TEMFilter : public TEMPersistent, public IEMFilter {
    TN_CLASS(TEMFilter, TEMPersistent, IEMFilter)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    // Pos, Wavelength.
    static const Rtl::TPropertyTable& PublishedProperties();
    void AssignTo(Rtl::TPersistent* dest) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    std::int32_t GetPos() override { return FPos; }
    std::int32_t GetWavelength() override { return FWavelength; }
    void SetPos(std::int32_t value) override { FPos = value; }
    void SetWavelength(std::int32_t value) override { FWavelength = value; }

private:
    std::int32_t FPos = 0;
    std::int32_t FWavelength = 0;
};

class TEMFilterList : public TEMPersistent, public IEMFilterList {
    TN_CLASS(TEMFilterList, TEMPersistent, IEMFilterList)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    void CreateFilter(std::int32_t position, std::int32_t wavelength) override;
    void ClearAll() override { FList->Clear(true, true); }
    Rtl::Intf<IEMFilter> GetByPosition(std::int32_t position) override;
    Rtl::Intf<IEMFilter> GetByWavelength(std::int32_t wavelength) override;
    std::vector<std::uint32_t> GetWavelengths() override;
    std::int32_t IndexOf(IEMFilter* filter) override;
    Rtl::Intf<IEMList> GetList() override { return FList; }
    void SetList(IEMList* value) override;

    std::int32_t GetFilterCount() { return FList->GetCount(); }
    Rtl::Intf<IEMFilter> GetFilters(std::int32_t index);

private:
    Rtl::Intf<IEMList> FList;
};

// Registers the filter classes' schema ids ("EMFilterList", "EMFilter") and their aliases ("VKTFilterList",
// "TVKTFilterList", "VKTFilter", "TVKTFilter") where the schema registry lacks them. The library does it when it
// loads; a schema service started later is given them by whoever starts it (the instrument manager).
void EnsureFilterClasses();

// ---- Sample containers

class TEMSamplePosition : public TEMNamedObject, public IEMSamplePosition {
    TN_CLASS(TEMSamplePosition, TEMNamedObject, IEMSamplePosition)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    Rtl::Intf<Rtl::IInterface> GetSample() override { return FSample; }
    // Stores without announcing a change.
    void SetSample(Rtl::IInterface* sample) override { FSample = sample; }
    bool GetFilled() override { return FSample.get() != nullptr; }

private:
    Rtl::Intf<Rtl::IInterface> FSample;
};

class TEMSampleContainer : public TEMList, public IEMSampleContainer {
    TN_CLASS(TEMSampleContainer, TEMList, IEMSampleContainer)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    void Constructed() override;
    // From the older sample editor: the sample count becomes the editor's number of samples; nothing else.
    void Assign(Rtl::TPersistent* source) override;

    Rtl::Intf<IEMSamplePosition> GetContainerItems(std::int32_t index) override;
    std::int32_t GetSampleCount() override { return static_cast<std::int32_t>(FFilledPositions.size()); }
    // Rtl::ERangeError outside 0 .. sample count - 1.
    std::uint8_t GetFilledPositions(std::int32_t index) override;
    // Rtl::ERangeError for an index outside the table or a value outside 0 .. 255.
    void SetFilledPositions(std::int32_t index, std::int32_t value) override;
    // A negative count raises EInstrument and changes nothing.
    void SetSampleCount(std::int32_t count) override;

    std::int32_t GetSamplePositionCount() { return GetCount(); }
    // A negative count raises EInstrument and changes nothing.
    void SetSamplePositionCount(std::int32_t count);

private:
    std::vector<std::uint8_t> FFilledPositions;
};

// ---- Instrument lists and articles

class TEMInstrumentList : public TEMList, public IEMInstrumentList {
    TN_CLASS(TEMInstrumentList, TEMList, IEMInstrumentList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    // Rtl::EIntfCastError for an item that is no instrument.
    Rtl::Intf<IEMInstrument> GetInstrumentItems(std::int32_t index) override;
    void SetInstrumentItems(std::int32_t index, IEMInstrument* instrument) override;
};

class TEMInstrumentArticle : public BaseRuntime::TPubArticle, public IEMInstrumentArticle {
    TN_CLASS(TEMInstrumentArticle, BaseRuntime::TPubArticle, IEMInstrumentArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    using TPubArticle::TPubArticle;
    Rtl::Intf<IEMInstrument> GetInstrument() override { return FInstrument; }
    void SetInstrument(IEMInstrument* value) override { FInstrument = value; }

private:
    Rtl::Intf<IEMInstrument> FInstrument;
};

class TEMInstrumentListArticle : public TEMInstrumentArticle, public IEMInstrumentListArticle {
    TN_CLASS(TEMInstrumentListArticle, TEMInstrumentArticle, IEMInstrumentListArticle)
    TN_FORWARD_IINTERFACE(TEMInstrumentArticle)
public:
    using TEMInstrumentArticle::TEMInstrumentArticle;
    BaseModel::TModificationType GetModificationType() override { return FModificationType; }
    void SetModificationType(BaseModel::TModificationType value) override {
        if (value != FModificationType) FModificationType = value;
    }

private:
    BaseModel::TModificationType FModificationType = BaseModel::mtUpdate;
};

} // namespace DeviceModel::impZDInstrument
