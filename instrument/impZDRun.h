#pragma once
// The run protocol of an experiment: segments, segment lists, programs, the program list with the settings its
// programs share (detection formats, channel count, instrument sub-class, sample container, positions to seek)
// and the stored protocol; the run's events on their way to the main thread and the run articles.

#include "instrument/intZDInstrument.h"
#include "model/impDUDuvModel.h"
#include "model/impAcquisitionTable.h"
#include "model/impTemperatureLog.h"
#include "model/intRunFacts.h"
#include "model/samples/impAcquisitionStore.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace DeviceModel::impZDRun {

// ---- Protocol model

class TEMRunSegment : public BaseModel::TEMRoot, public virtual BaseModel::IEMRunSegment {
    TN_CLASS(TEMRunSegment, BaseModel::TEMRoot, BaseModel::IEMRunSegment)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    // Hold, Slope, StepDelay, StepSize, Target, Target2: what the segment grids edit by name.
    static const Rtl::TPropertyTable& PublishedProperties();

    // IEMRunSegment
    double GetDefaultSlope() override { return 0; }
    bool GetHasAcquisitions() override { return false; }
    bool GetIsHighResolution() override { return false; }
    std::uint16_t GetHold() override { return FHold; }
    std::uint8_t GetHoldHigh() override { return static_cast<std::uint8_t>(FHold >> 8); }
    std::uint8_t GetHoldLow() override { return static_cast<std::uint8_t>(FHold & 0xFF); }
    double GetMinSlope() override { return FMinSlope; }
    double GetMaxSlope() override { return FMaxSlope; }
    double GetSlope() override { return FSlope; }
    std::int32_t GetStepDelay() override { return FStepDelay; }
    double GetStepSize() override { return FStepSize; }
    std::int32_t GetTarget() override { return FTarget; }
    std::int32_t GetTarget2() override { return FTarget2; }
    std::uint16_t MinHold() override { return 0; }
    void SetHold(std::uint16_t value) override;
    void SetHoldHigh(std::uint8_t value) override;
    void SetHoldLow(std::uint8_t value) override;
    void SetMinSlope(double value) override;
    void SetMaxSlope(double value) override;
    void SetSlope(double value) override;
    void SetStepDelay(std::int32_t value) override;
    void SetStepSize(double value) override;
    void SetTarget(std::int32_t value) override;
    void SetTarget2(std::int32_t value) override;

    // Both limits at once (the families' slope range); with checkSlope a slope outside them becomes the default.
    void SetSlopeRange(double minimum, double maximum, bool checkSlope);
    // The family sets its limits here; nothing in the base.
    virtual void UpdateSlopeRange(bool checkSlope) {}

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;
    // Stores and announces a double unless it is unchanged or either value is NaN.
    void ChangeDouble(double& field, double value, const char* name, BaseModel::TModificationType type);

private:
    std::uint16_t FHold = 0;
    double FMaxSlope = 0;
    double FMinSlope = 0;
    double FSlope = 0;
    std::int32_t FStepDelay = 0;
    double FStepSize = 0;
    std::int32_t FTarget = 0;
    std::int32_t FTarget2 = 0;
};

class TEMRunSegmentList : public BaseModel::TEMList, public BaseModel::IEMRunSegmentList {
    TN_CLASS(TEMRunSegmentList, BaseModel::TEMList, BaseModel::IEMRunSegmentList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    Rtl::Intf<BaseModel::IEMRunSegment> GetSegments(std::int32_t index) override;
};

class TEMRunProgram : public BaseModel::TEMNamedObject, public virtual BaseModel::IEMRunProgram {
    TN_CLASS(TEMRunProgram, BaseModel::TEMNamedObject, BaseModel::IEMRunProgram)
    TN_FORWARD_IINTERFACE(BaseModel::TEMNamedObject)
public:
    // Segments (read only): what a report's segment list follows under its program.
    static const Rtl::TPropertyTable& PublishedProperties();
    ~TEMRunProgram() override;
    void Constructed() override;

    // IEMRunProgram
    Rtl::Intf<BaseModel::IEMRunSegment> CreateSegment() override;
    std::string GetAnalysisMode() override { return FAnalysisMode; }
    std::int32_t GetCycles() override { return FCycles; }
    std::string GetDescription() override;
    bool GetHasAcquisitions() override;
    Rtl::Intf<BaseModel::IEMRunSegmentList> GetSegments() override { return FSegments; }
    bool GetUseContinuousInQuants() override { return FUseContinuousInQuants; }
    // "Unknown AnalysisMode: <mode>" (a plain exception) for a mode outside the four known ones.
    std::uint32_t GetValidAcquisitionModes() override;
    Rtl::TStrings* GetValidAcquisitionModeStrings() override;
    bool IsValidAcquisitionMode(BaseModel::TATAcquisitionMode mode) override;
    void SetAnalysisMode(const std::string& value) override;
    void SetCycles(std::int32_t value) override;
    void SetUseContinuousInQuants(bool value) override { FUseContinuousInQuants = value; }

    // The family reacts to a new analysis mode; nothing here.
    virtual void AnalysisModeChanged(const std::string& mode) {}
    // The segment's own list, for the program's classes.
    BaseModel::IEMList* SegmentList();

    void Assign(Rtl::TPersistent* source) override;
    void ClearModified() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    std::string FAnalysisMode = "None";
    std::int32_t FCycles = 0;
    Rtl::Intf<BaseModel::IEMRunSegmentList> FSegments;
    Rtl::TStringList* FModeStrings = nullptr;
    bool FUseContinuousInQuants = false;
};

// Beside its own interface it answers the model's format container, so that code above the model reaches the
// run's detection formats without the instrument model.
class TEMRunProgramList : public BaseModel::TEMList,
                          public virtual intZDInstrument::IEMRunProgramList,
                          public BaseModel::ZDTFormatContainer {
    TN_CLASS(TEMRunProgramList, BaseModel::TEMList, intZDInstrument::IEMRunProgramList, BaseModel::IBaseRunProgramList,
             BaseModel::ZDTFormatContainer)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    static std::uint16_t StaticClassVersion() { return 5; }
    ~TEMRunProgramList() override;
    void Constructed() override;

    // IBaseRunProgramList
    std::int32_t GetCount() override { return TEMList::GetCount(); }
    Rtl::Intf<BaseModel::IDetectionFormat> GetDetectionFormat() override;
    Rtl::Intf<BaseModel::IEMContainer> GetContainer() override;
    // IEMRunProgramList
    Rtl::Intf<BaseModel::IEMRunProgram> CreateProgram() override;
    std::int32_t LastCCProgram() override;
    Rtl::TStrings* GetAnalysisModes() override { return FAnalysisModes; }
    std::int32_t GetChannelCount() override { return FChannelCount; }
    Rtl::Intf<BaseModel::IDetectionFormatList> GetDetectionFormats() override { return FDetectionFormats; }
    Rtl::Intf<intZDInstrument::IEMInstrumentSubClass> GetInstrumentSubClass() override { return FInstrumentSubClass; }
    std::int32_t GetMaxPossibleSamples() override { return 0; }
    Rtl::Intf<BaseModel::IEMRunProgram> GetPrograms(std::int32_t index) override;
    void InitializeNew(Rtl::IInterface* instrument) override;
    bool IsModifiedFormat(BaseModel::IDetectionFormat* format) override;
    void SetChannelCount(std::int32_t value) override;
    void SetInstrumentSubClass(intZDInstrument::IEMInstrumentSubClass* value) override {
        SetInstrumentSubClassPrim(value, true);
    }
    double MaxRampRate(std::int32_t programIndex, std::int32_t segmentIndex) override;
    double OvershootDelay(std::int32_t programIndex, std::int32_t segmentIndex) override;
    bool IsTempGoingDown(std::int32_t programIndex, std::int32_t segmentIndex) override;
    std::int32_t EstimateAcquisitionCount(const std::vector<std::int32_t>& samples) override;
    BaseModel::TXYDynArray GetAcquisitionsPreview(const std::vector<std::int32_t>&) override { return {}; }
    std::int32_t GetMaxPositionsToSeek() override { return FMaxPositionsToSeek; }
    BaseModel::TXYDynArray GetTemperaturePreview(const std::vector<std::int32_t>&) override { return {}; }
    void SetMaxPositionsToSeek(std::int32_t value) override;

    // The first program holding that very segment object, or nil.
    Rtl::Intf<BaseModel::IEMRunProgram> FindProgramWithSegment(BaseModel::IEMRunSegment* segment);
    void SetInstrumentSubClassPrim(intZDInstrument::IEMInstrumentSubClass* value, bool notify);
    // Makes the current default format the only format (and likewise in the reference formats).
    virtual void TrimDetectionFormats();
    virtual Rtl::Intf<BaseModel::IEMContainer> CreateContainer();
    virtual void EnforceValidSampleVolume() {}
    // EInstException 9019: every usable program-list class names its default sub-class.
    virtual Rtl::Intf<intZDInstrument::IEMInstrumentSubClass> GetDefInstrumentSubClass();
    // "T" + the part of the class name between its first letter and the first "Run" + "DetectionFormat".
    virtual std::string GetDetectionFormatClassname();
    virtual void InstrumentSubClassChanged() {}
    virtual void UpdateChannelCount();

    void Assign(Rtl::TPersistent* source) override;
    void ClearModified() override;
    // Refused for a template of anything but a program list, and when the template's default format uses a
    // wavelength the own default format does not offer.
    bool CanApplyTemplate(BaseModel::IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    void InitNewObject(BaseModel::IEMRoot* item) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(BaseModel::IEMRoot* target, const std::string& propertyName,
                    BaseModel::TModificationType type) override;
    virtual void DoInitializeNew(Rtl::IInterface* instrument);
    // The program's segment S target; 0 when there is none.
    std::int32_t TargetOf(std::int32_t programIndex, std::int32_t segmentIndex);

private:
    void ReadDetectionFormats(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version);
    void WriteDetectionFormats(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner);

    Rtl::Intf<BaseModel::IDetectionFormatList> FRefFormats;
    bool FUpdatingFormats = false;
    Rtl::TStringList* FAnalysisModes = nullptr;
    std::int32_t FChannelCount = 0;
    Rtl::Intf<BaseModel::IEMContainer> FContainer;
    Rtl::Intf<BaseModel::IDetectionFormatList> FDetectionFormats;
    Rtl::Intf<intZDInstrument::IEMInstrumentSubClass> FInstrumentSubClass;
    std::int32_t FMaxPositionsToSeek = 0;
};

class TEMRunProtocol : public BaseModel::TEMPersistent, public virtual intZDInstrument::IEMRunProtocol {
    TN_CLASS(TEMRunProtocol, BaseModel::TEMPersistent, intZDInstrument::IEMRunProtocol, BaseModel::IBaseRunProtocol)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    void Constructed() override;

    // IBaseRunProtocol
    Rtl::Intf<BaseModel::IBaseRunProgramList> GetPrograms() override;
    // IEMRunProtocol
    std::int32_t GetChannelCount() override;
    void InitializeNew(Rtl::IInterface* instrument) override;
    void SetChannelCount(std::int32_t value) override;
    void AssignSampleCount(std::int32_t) override {}
    Rtl::IInterface* GetExperiment() override { return FExperiment; }
    void SetExperiment(Rtl::IInterface* value) override { FExperiment = value; }

    // The program list of the protocol's class, made by the model service from the class name
    // "TEMRunProgramList" (families register theirs under it).
    virtual Rtl::Intf<intZDInstrument::IEMRunProgramList> CreateRunProgramList();
    virtual void DoInitializeNew(Rtl::IInterface*) {}
    intZDInstrument::IEMRunProgramList* ProgramList() { return FPrograms.get(); }

    void ApplyDefault() override;
    void Assign(Rtl::TPersistent* source) override;
    void ClearModified() override;
    // A run protocol's template is judged by the program list with a template of the other's program list.
    bool CanApplyTemplate(BaseModel::IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    Rtl::IInterface* FExperiment = nullptr;
    Rtl::Intf<intZDInstrument::IEMRunProgramList> FPrograms;
};

// The program list's IEMList, the segment list's IEMList.
Rtl::Intf<BaseModel::IEMList> ListOf(Rtl::IInterface* obj);

// ---- Run events and articles

// Carries one run event through the run's dispatcher to the main thread, where it calls the run's OnRunEvent.
class TEMRunEventObject : public BaseRuntime::TQblThreadEvent {
    TN_CLASS(TEMRunEventObject, BaseRuntime::TQblThreadEvent)
public:
    TEMRunEventObject(intZDInstrument::IEMRun* run, const intZDInstrument::TEMRunEventData& data,
                      intZDInstrument::TEMRunEventType type)
        : FEventData(data), FEventType(type), FRun(run) {}

protected:
    void DoDispatchEvent() override;

private:
    intZDInstrument::TEMRunEventData FEventData;
    intZDInstrument::TEMRunEventType FEventType;
    Rtl::Intf<intZDInstrument::IEMRun> FRun;
};

// Queues the event for the run at the dispatcher. ERun (number 9000) when there is no dispatcher: an event that could
// never reach the main thread is refused at once rather than lost.
void PublishRunEvent(BaseRuntime::IQblDispatcherThread* dispatcher, intZDInstrument::IEMRun* run,
                     intZDInstrument::TEMRunEventType type, const intZDInstrument::TEMRunEventData& data);

class TEMBaseRunArticle : public BaseRuntime::TPubArticle, public virtual intZDInstrument::IEMBaseRunArticle {
    TN_CLASS(TEMBaseRunArticle, BaseRuntime::TPubArticle, intZDInstrument::IEMBaseRunArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TEMBaseRunArticle() = default;
    TEMBaseRunArticle(const std::string& author, const std::string& name, intZDInstrument::IEMRun* run)
        : TPubArticle(author, name, 0), FRun(run) {}
    Rtl::Intf<intZDInstrument::IEMRun> GetRun() override { return FRun; }
    void SetRun(intZDInstrument::IEMRun* value) override { FRun = value; }

private:
    Rtl::Intf<intZDInstrument::IEMRun> FRun;
};

class TEMRunArticle : public TEMBaseRunArticle, public virtual intZDInstrument::IEMRunArticle {
    TN_CLASS(TEMRunArticle, TEMBaseRunArticle, intZDInstrument::IEMRunArticle)
    TN_FORWARD_IINTERFACE(TEMBaseRunArticle)
public:
    using TEMBaseRunArticle::TEMBaseRunArticle;
    Rtl::Intf<intZDInstrument::IEMRun> GetRun() override { return TEMBaseRunArticle::GetRun(); }
    void SetRun(intZDInstrument::IEMRun* value) override { TEMBaseRunArticle::SetRun(value); }
    intZDInstrument::TEMRunEventType GetEventType() override { return FEventType; }
    void SetEventType(intZDInstrument::TEMRunEventType value) override { FEventType = value; }
    intZDInstrument::TEMRunEventData GetEventData() override { return FEventData; }
    void SetEventData(const intZDInstrument::TEMRunEventData& value) override { FEventData = value; }

private:
    intZDInstrument::TEMRunEventData FEventData;
    intZDInstrument::TEMRunEventType FEventType = intZDInstrument::retStart;
};

class TEMRunAcquisitionArticle : public TEMBaseRunArticle, public virtual intZDInstrument::IEMRunAcquisitionArticle {
    TN_CLASS(TEMRunAcquisitionArticle, TEMBaseRunArticle, intZDInstrument::IEMRunAcquisitionArticle)
    TN_FORWARD_IINTERFACE(TEMBaseRunArticle)
public:
    using TEMBaseRunArticle::TEMBaseRunArticle;
    Rtl::Intf<intZDInstrument::IEMRun> GetRun() override { return TEMBaseRunArticle::GetRun(); }
    void SetRun(intZDInstrument::IEMRun* value) override { TEMBaseRunArticle::SetRun(value); }
    double GetElapsedTime() override { return FElapsedTime; }
    double GetTemperature() override { return FTemperature; }
    void SetElapsedTime(double value) override { FElapsedTime = value; }
    void SetTemperature(double value) override { FTemperature = value; }

private:
    double FElapsedTime = 0;
    double FTemperature = 0;
};

class TEMRunSampleAcqArticle : public TEMBaseRunArticle, public virtual intZDInstrument::IEMRunSampleAcqArticle {
    TN_CLASS(TEMRunSampleAcqArticle, TEMBaseRunArticle, intZDInstrument::IEMRunSampleAcqArticle)
    TN_FORWARD_IINTERFACE(TEMBaseRunArticle)
public:
    using TEMBaseRunArticle::TEMBaseRunArticle;
    Rtl::Intf<intZDInstrument::IEMRun> GetRun() override { return TEMBaseRunArticle::GetRun(); }
    void SetRun(intZDInstrument::IEMRun* value) override { TEMBaseRunArticle::SetRun(value); }
    std::int32_t GetAcqTblIndex() override { return FAcqTblIndex; }
    void SetAcqTblIndex(std::int32_t value) override { FAcqTblIndex = value; }

private:
    std::int32_t FAcqTblIndex = 0;
};

// ---- The run

class TEMRunEventObject;
class TRunThreadHolder;

// What the detection of a chosen instrument on its port found: valid when the id and the channel count match.
struct TCIValidationResult {
    bool IsValid = false;
    bool Detected = false;
    std::string DetectedId;
    Rtl::Intf<intZDInstrument::IEMInstrumentSubClass> DetectedSubClass;
    bool IdMatches = false;
    bool ChannelsMatch = false;
};

// The run of an experiment: which instrument ran its protocol, when, by whom and with which outcome; its events,
// its end (Finish) and its stored form. The state, start and end time are guarded by the state lock; the state
// is also kept in an atomic, so that GetRunning and GetRestartable read it without the lock.
class TEMRun : public BaseModel::TEMPersistentProperty,
               public virtual intZDInstrument::IEMRun,
               public BaseModel::IEMRunInternal,
               public intZDInstrument::IPolicyValidation,
               public BaseModel::IRunAcquisitions,
               public BaseModel::IRawAcquisitionSource,
               public BaseModel::IRunFacts {
    TN_CLASS(TEMRun, BaseModel::TEMPersistentProperty, intZDInstrument::IEMRun, BaseModel::IBaseRun,
             BaseModel::IEMRunInternal, intZDInstrument::IPolicyValidation, BaseModel::IRunAcquisitions,
             BaseModel::IRawAcquisitionSource, BaseModel::IRunFacts)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistentProperty)
public:
    static std::uint16_t StaticClassVersion() { return 7; }
    ~TEMRun() override;
    void Constructed() override;
    void AfterCreateObject() override;
    void BeforeDestruction() override;
    void Finalize() override;

    // IBaseRun
    Rtl::Intf<BaseModel::IBaseRunProtocol> GetProtocol() override;
    void SetExperiment(Rtl::IInterface* experiment) override;
    BaseModel::TEMRunState GetState() override;
    void SetInstrumentID(const std::string& value) override;
    void SetInstrumentVersion(const std::string& value) override;
    void SetInstrumentCalibrationDate(double value) override;
    void InitializeNew(Rtl::IInterface* instrument) override;
    // IEMRunInternal: the state written directly, without lock or notification.
    void SetInitialRunState(BaseModel::TEMRunState state) override;

    // IEMRun
    void Abort() override;
    void AddRunFinishedListener(intZDInstrument::IRunFinishedListener* listener) override;
    void RemoveRunFinishedListener(intZDInstrument::IRunFinishedListener* listener) override;
    intZDInstrument::TEMRunEvent GetOnRunEvent() override;
    void SetOnRunEvent(intZDInstrument::TEMRunEvent value) override;
    std::int32_t GetCompletedProgramNo() override { return FCompletedProgramNo; }
    void SetCompletedProgramNo(std::int32_t value) override { FCompletedProgramNo = value; }
    void PublishEvent(intZDInstrument::TEMRunEventType type, const intZDInstrument::TEMRunEventData& data) override;
    void UpdateInstrumentCalibrationDate() override;
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> GetRunDispatcher() override;
    void SetRunDispatcher(BaseRuntime::IQblDispatcherThread* value) override;
    void SetState(BaseModel::TEMRunState value) override;
    double GetStartTime() override;
    void SetStartTime(double value) override;
    double GetEndTime() override;
    void SetEndTime(double value) override;
    bool GetRunning() override { return FStateValue.load() == BaseModel::rsActive; }
    bool GetRestartable() override { return FStateValue.load() != BaseModel::rsCompleted; }
    void RecalculateColorCompensations() override;
    void Finish() override;
    Rtl::Intf<intZDInstrument::IEMInstrument> GetInstrument() override { return FInstrument; }
    void SetInstrument(intZDInstrument::IEMInstrument* value) override;
    bool ValidateProtocol(Rtl::TStrings* errors) override;
    void WaitForRunThreadStart(std::uint32_t timeoutMs) override;

    // Accessors of the stored fields.
    std::string GetInstrumentId() { return FInstrumentId; }
    std::string GetInstrumentName() { return FInstrumentName; }
    std::string GetInstrumentVersion() { return FInstrumentVersion; }
    double GetInstrumentCalibrationDate() { return FInstrumentCalibrationDate; }
    std::string GetTechnician() { return FTechnician; }
    // EInstException 9048 once a technician is set; the first name is stored without notification.
    void SetTechnician(const std::string& value);
    std::string GetNotes() { return FNotes; }
    void SetNotes(const std::string& value);
    std::string GetLotNo() override { return FLotNo; }
    void SetLotNo(const std::string& value);
    std::string GetTestID() override { return FTestID; }
    void SetTestID(const std::string& value);
    std::string GetUserColorCompID() { return FUserColorCompID; }
    void SetUserColorCompID(const std::string& value);
    std::string GetColorCompId() { return FColorCompId; }
    // Stores the id and looks the compensation object up in the experiment's list.
    void SetColorCompId(const std::string& value);
    // The run's colour compensation: one of its experiment's list, found by the id the run keeps.
    void LookupColorCompObj() override;
    Rtl::Intf<BaseModel::IColorCompensation> GetColorCompObj() override { return FColorCompObj; }
    // Takes the object's id (empty for nil); the object itself only when the experiment's list holds it.
    void SetColorCompObj(BaseModel::IColorCompensation* value);
    bool GetColorCompIsActive() { return static_cast<bool>(FColorCompObj); }
    Rtl::IInterface* GetExperiment() { return FExperiment; }
    BaseStore::IPersistenceMgr* GetRunPersistenceMgr() { return FRunPersistenceMgr.get(); }
    void SetRunPersistenceMgr(BaseStore::IPersistenceMgr* value) { FRunPersistenceMgr = value; }
    void SetAutoBackupHandler(BaseModel::IAutoBackupHandler* value) { FAutoBackupHandler = value; }
    bool GetDisableInstrumentReservation() { return FDisableInstrumentReservation; }
    void SetDisableInstrumentReservation(bool value) { FDisableInstrumentReservation = value; }
    std::uint32_t GetReservation() { return FReservation; }
    void SetReservation(std::uint32_t value) { FReservation = value; }
    void SetLockFlags(bool instrument, bool operationLog, bool errorLog);
    bool GetInstrumentLocked() { return FInstrumentLocked; }
    void SetOnBeforeRunFinish(intZDInstrument::TEMRunMethod value) { FOnBeforeRunFinish = std::move(value); }
    void SetOnAfterRunFinish(intZDInstrument::TEMRunMethod value) { FOnAfterRunFinish = std::move(value); }
    void SetOnContinueWithNoAcqs(std::function<bool(Rtl::TObject*)> value) { FOnContinueWithNoAcqs = std::move(value); }
    std::string GetBackupIter() { return FBackupIter; }
    void InitBackupIter() { FBackupIter = "B"; }
    void ToggleBackupIter() { FBackupIter = FBackupIter == "B" ? "A" : "B"; }
    // The two file names the next automatic backup writes in the folder ("/" paths).
    std::pair<std::string, std::string> NextAutoBackupFiles(const std::string& folder);
    // The acquisition store and the temperature log the run owns.
    Rtl::Intf<BaseModel::IBaseAcquisitionStore> GetAcquisitionStore() override { return FAcquisitionStore; }
    Rtl::Intf<BaseModel::IEMTemperatureLog> GetTemperatureLog() override { return FTemperatureLog; }
    // Reads the run's store through the colour compensation in use (none: the store's own fluorescence).
    Rtl::Intf<BaseModel::IAcquisitionProvider> GetAcquisitionProvider() { return FAcquisitionProvider; }
    virtual std::string GetAcquisitionStoreClass() { return "TAcquisitionStore"; }
    // Writes the temperature log and the acquisition store as the next file pair of the automatic backup:
    // "AutoBackupA.tem" and "AutoBackupA.acq" first, then B, then A again; the model's backup folder by default.
    void PerformAutoBackup();
    void PerformAutoBackupTo(const std::string& folder);
    // Replaces an empty store of a completed run (EAssertionFailed otherwise).
    void AssignAcquisitionStore(BaseModel::IBaseAcquisitionStore* store);
    Rtl::Intf<BaseModel::IBaseAcquisitionStore> CreateAcquisitionStore(const std::string& className);
    // Owns the thread (made by the instrument, or given by tests); freed by Abort and Finalize.
    void SetRunThread(BaseRuntime::TQblThread* thread);
    BaseRuntime::TQblThread* GetRunThread() { return FRunThread; }

    // ---- The start road (main thread only)
    // Chooses, reserves, locks and connects the instrument, saves and backs up the experiment, checks the
    // database locks and starts the run thread. ERun 9033 off the main thread, 9034 without a persistence
    // manager, and before anything is reserved or locked an ERun when the auto-backup service is missing.
    // Virtual: a family adds its activity after the common road, also when the run is started as a plain run.
    virtual void Execute(const std::string& id, const std::string& name, const std::string& portName,
                         intZDInstrument::IEMInstrumentSubClass* subClass);
    void SetInstrumentFinder(intZDInstrument::IInstrumentFinder* value) { FInstrumentFinder = value; }
    Rtl::Intf<intZDInstrument::IInstrumentFinder> GetInstrumentFinder() { return FInstrumentFinder; }
    // Asked to save an instrument that was never saved; false cancels the start silently.
    void SetOnSaveRunInstrument(std::function<bool(Rtl::TObject*)> value) { FOnSaveRunInstrument = std::move(value); }
    // Detection on the port: EInstrumentAlreadyOpen with advice for a port held elsewhere, ERun 9055 when the
    // sub-class detected is not the one given.
    virtual TCIValidationResult ValidateSelectedInstrument(const std::string& id, const std::string& portName,
                                                           intZDInstrument::IEMInstrumentSubClass* subClass);
    void SetReStarting(bool value) { FReStarting = value; }
    bool GetReStarting() { return FReStarting; }
    void SetOnSaveRunExperiment(std::function<bool(Rtl::TObject*)> value) { FOnSaveRunExperiment = std::move(value); }
    // Chooses the run's instrument without starting: ERun 9040 off the main thread, 9041 without a persistence
    // manager, 9042 for a sub-class of another channel count.
    bool SearchForInstrument(const std::string& id, const std::string& name, const std::string& portName,
                             intZDInstrument::IEMInstrumentSubClass* subClass);
    // The instrument's self test (or OnExecuteSelftest): the same checks with 9049, 9050, 9051; the instrument is
    // reserved, locked and connected for it and given back afterwards.
    bool StartSelftest(const std::string& id, const std::string& name, const std::string& portName,
                       intZDInstrument::IEMInstrumentSubClass* subClass);
    void SetOnExecuteSelftest(intZDInstrument::TEMRunMethod value) { FOnExecuteSelftest = std::move(value); }
    virtual bool SelectInstrument(const std::string& id, const std::string& name, const std::string& portName,
                                  intZDInstrument::IEMInstrumentSubClass* subClass);
    virtual bool OkayToRun() { return true; }
    virtual void CheckInstrumentState();
    virtual void PrepareInstrument(intZDInstrument::TRunPrepareForType prepareFor);
    virtual void DoPrepareInstrument(intZDInstrument::TRunPrepareForType) {}
    virtual void PrepareExperiment();
    void SaveExperimentBeforeRun(const std::string& comment);
    void SaveSelectedInstrument();
    virtual void DoRun();
    virtual Rtl::Intf<intZDInstrument::IEMInstrument> CreateNewInstrument();
    // The model's "TExpInstrumentReport" (a family may register its own under the name).
    Rtl::Intf<Rtl::IInterface> CreateInstrumentReport() override;

    // The overridable steps.
    // ERun 9027 with the message unless the run has not started.
    virtual void CheckNotStarted(const std::string& message);
    virtual bool DoValidateProtocol(Rtl::TStrings* errors);
    // ERun 9052 for an active run, 9053 for a completed one, EInvalidRunProtocol 9054 for a protocol with errors,
    // a silent abort when the protocol was refused without errors.
    virtual void ValidateReadyForRun();
    virtual Rtl::Intf<BaseModel::IBaseRunProtocol> CreateProtocol() { return {}; }
    virtual void Backup() {}
    virtual void DoBeforeFinish() {}
    // The acquisition store's cube cache is switched on again.
    virtual void DoAfterFinish();
    virtual void WrapUpInstrument(bool disconnect);
    void UnlockInstrument();
    // ERun 9028 without a persistence manager, 9029 when it is not connected.
    void CheckPersistenceConnected();
    // ERun 9030 unless the object holds a write or exclusive lock of this session.
    void CheckSafeLockState(Rtl::IInterface* object, const std::string& what);
    // ERun 9024, 9025 or 9026 for an instrument object another session holds or changed.
    void CheckNoExtInstrumentLocks();
    void NotifyRunFinishedListeners();

    void Assign(Rtl::TPersistent* source) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    std::string GetSummaryRoot() override { return "run"; }
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    void ApplyDefault() override;
    void ClearModified() override;
    // Refused for a started run and for a template that does not carry a run; otherwise the protocol decides.
    bool CanApplyTemplate(BaseModel::IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    // The protocol is checked too while the run is not completed.
    bool ValidateConsistency(Rtl::TStrings* messages) override;
    // IPolicyValidation: a policy run is checked by the program list when it can judge one.
    bool IsValidPolicy(Rtl::IInterface* policy) override;

    // The raw acquisitions (child "AcquisitionTable", read from older streams); filled from the acquisition store
    // when empty and the store has cycles. Nil without the raw acquisition object.
    Rtl::Intf<BaseModel::IAcquisitionTable> GetRawAcquisitions() override;
    Rtl::Intf<BaseModel::IEMAcquisitionTable> GetRawAcquisitionObject() { return FRawAcquisitions; }
    // A family converts the acquisitions of a stream of class version 2.
    virtual void ConvertOldAcquistionList() {}
    // The cycle, program and segment of the last acquisition; -1 after PrepareExperiment (a family keeps them).
    std::int32_t FLastCycleIndex = -1, FLastProgramIndex = -1, FLastSegmentIndex = -1;

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(BaseModel::IEMRoot* target, const std::string& propertyName,
                    BaseModel::TModificationType type) override;
    // After loading a started run: a detection format named as the current one whose active channels differ from
    // the store's channel count is renamed "Invalid Detection Format - <name>"; then the formats are trimmed.
    void RepairDetectionFormats();
    void UpdateTemplateDisablers();
    // The lock of the state, the start and the end time (a family writes its own run fields under it too).
    std::shared_mutex& StateLock() { return FStateLock; }
    void DoCheckSampleChanges(Rtl::TObject* sender, BaseModel::IEMRoot* root, const std::string& property,
                              BaseModel::TModificationType type);
    bool FSamplesChanged = false;

private:
    void StoreState(BaseModel::TEMRunState value);

    std::string FBackupIter;
    bool FErrorLogLocked = false;
    bool FInstrumentLocked = false;
    bool FOperationLogLocked = false;
    std::mutex FListenerLock;
    std::vector<Rtl::Intf<intZDInstrument::IRunFinishedListener>> FRunFinishedListeners;
    std::string FColorCompId;
    Rtl::Intf<BaseModel::IColorCompensation> FColorCompObj;
    std::int32_t FCompletedProgramNo = -1;
    bool FDisableInstrumentReservation = false;
    std::mutex FEventLock; // the dispatcher and the event handler, which other threads read
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> FDispatcher;
    intZDInstrument::TEMRunEvent FOnRunEvent;
    double FEndTime = 0;
    Rtl::IInterface* FExperiment = nullptr;
    Rtl::Intf<intZDInstrument::IEMInstrument> FInstrument;
    double FInstrumentCalibrationDate = 0;
    std::string FInstrumentId;
    std::string FInstrumentName;
    std::string FInstrumentVersion;
    std::string FLotNo;
    std::string FNotes;
    intZDInstrument::TEMRunMethod FOnAfterRunFinish;
    std::function<bool(Rtl::TObject*)> FOnContinueWithNoAcqs;
    intZDInstrument::TEMRunMethod FOnBeforeRunFinish;
    Rtl::Intf<BaseModel::IBaseRunProtocol> FProtocol;
    Rtl::Intf<BaseStore::IPersistenceMgr> FRunPersistenceMgr;
    Rtl::Intf<BaseModel::IAutoBackupHandler> FAutoBackupHandler;
    BaseRuntime::TQblThread* FRunThread = nullptr;
    double FStartTime = 0;
    std::atomic<BaseModel::TEMRunState> FStateValue{BaseModel::rsNotStarted};
    std::string FTechnician;
    std::string FTestID;
    std::shared_mutex FStateLock;
    std::uint32_t FReservation = 0;
    std::string FUserColorCompID;
    Rtl::Intf<intZDInstrument::IInstrumentFinder> FInstrumentFinder;
    bool FReStarting = false;
    std::function<bool(Rtl::TObject*)> FOnSaveRunExperiment;
    std::function<bool(Rtl::TObject*)> FOnSaveRunInstrument;
    intZDInstrument::TEMRunMethod FOnExecuteSelftest;
    Rtl::Intf<BaseModel::IBaseAcquisitionStore> FAcquisitionStore;
    Rtl::Intf<BaseModel::IAcquisitionProvider> FAcquisitionProvider;
    Rtl::Intf<BaseModel::IEMTemperatureLog> FTemperatureLog;
    Rtl::Intf<BaseModel::IEMAcquisitionTable> FRawAcquisitions;
};

// The common ancestor of the runs of controller-driven instruments.
class TXRLRun : public TEMRun {
    TN_CLASS(TXRLRun, TEMRun)
};

} // namespace DeviceModel::impZDRun

namespace DeviceModel::impZDRun {

// ---- The instrument report of a completed experiment ("System Query Data"): the experiment, the experiment run
// on the same instrument before it, the instrument with its logs and the user who made the report.
// UpdateReport (of the model's part): EExpInstrRpt 9114 without a source experiment; EExpInstrRptInstrument 9113
// when its run names no stored instrument.
struct IExpInstrumentReport : BaseModel::IEMInstrumentReport {
    TN_INTERFACE(IExpInstrumentReport, "{FD90C19D-5A05-42BC-9966-AED1E1153F1A}");
    virtual Rtl::Intf<intZDInstrument::IEMInstrument> GetInstrument() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetLastExperiment() = 0;
    virtual std::string GetReportCreatedBy() = 0;
};

class TExpInstrumentReport : public BaseModel::TEMPersistent, public IExpInstrumentReport {
    TN_CLASS(TExpInstrumentReport, BaseModel::TEMPersistent, IExpInstrumentReport, BaseModel::IEMInstrumentReport)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    Rtl::Intf<intZDInstrument::IEMInstrument> GetInstrument() override { return FInstrument; }
    Rtl::Intf<Rtl::IInterface> GetLastExperiment() override { return FLastExperiment; }
    Rtl::Intf<Rtl::IInterface> GetSourceExperiment() override { return FSourceExperiment; }
    void SetSourceExperiment(Rtl::IInterface* value) override;
    void UpdateReport(BaseStore::IPersistenceMgr* mgr) override;
    std::string GetReportCreatedBy() override { return FReportCreatedBy; }
    // The creator the report states is the user who updated it.
    std::string GetCreatedBy() override { return FReportCreatedBy; }

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    Rtl::Intf<intZDInstrument::IEMInstrument> FInstrument;
    Rtl::Intf<Rtl::IInterface> FLastExperiment;
    Rtl::Intf<Rtl::IInterface> FSourceExperiment;
    std::string FReportCreatedBy;
};

} // namespace DeviceModel::impZDRun
