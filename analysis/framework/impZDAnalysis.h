/*
 * Builds analyses in layers, each adding one concern to the one below: calculation and its thread,
 * experiment data, subset and colour compensation, acquisition, then samples, run program and
 * channel. Control starts in TBaseAnalysis, whose PerformCalculation calls protected hooks that
 * the layers override, possibly on the calculation thread. Setup objects are built up in a
 * matching tower and handed to Initialize. Filter controllers and socket lists work on the
 * analysis samples for display. Some links, such as those to the experiment data, are raw pointers
 * and must be cleared before their target goes.
 */
#pragma once
// The classes of the analysis framework's base: the analysis base with its calculation states and background
// thread, the data-aware and subset analyses, results and analysis samples with their lists, the setup
// information, the program selection and the reference-experiment property.

#include "analysis/framework/intZDAnalysis.h"
#include "model/impDUDuvModel.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSampleProperty.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Rtl {
// The members below are only pointers to it, so a declaration is enough. Code that uses or deletes
// the list needs the full type from platform/rtl/Lists.h.
class TStringList;
}

namespace AnalysisModel {

using BaseModel::IEMRoot;
using BaseModel::IEMTemplate;
using BaseModel::TModificationType;

// ---- The analysis base

class TBaseAnalysis : public BaseModel::TEMPersistentProperty,
                      public virtual IBaseAnalysis,
                      public IBaseAnalysisConversion,
                      public IBaseAnalysisTestAccess {
    TN_CLASS(TBaseAnalysis, BaseModel::TEMPersistentProperty, BaseModel::ICoreAnalysis, IBaseAnalysis,
             IBaseAnalysisConversion, IBaseAnalysisTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistentProperty)
public:
    // Frees the guards and the error list. The calculation thread uses both, so it must have ended
    // by now, which BeforeDestruction sees to.
    ~TBaseAnalysis() override;
    // Creates the guards and the error list. The state methods use FGuard without a test, so none
    // of them may be called earlier.
    void Constructed() override;
    // The calculation thread may still run the derived calculation: it is stopped and waited for here, while
    // every part of the object still exists.
    void BeforeDestruction() override;

    // ICoreAnalysis
    bool GetIgnoreTemplateCC() override { return FIgnoreTemplateCC; }
    // Sets the flag and nothing more: no announcement and no invalidation follow.
    void SetIgnoreTemplateCC(bool value) override { FIgnoreTemplateCC = value; }
    // Leaves csAborted behind, also for an analysis that was already calculated. The next
    // Calculate takes it back to not calculated and starts again.
    void AbortCalculation(bool wait) override;
    // Does nothing for a calculated analysis. Without background calculation it returns when the
    // work is done, whatever wait says; with it, wait decides between waiting for the result and
    // returning at once.
    void Calculate(bool wait) override;
    // Calls nest, so two of them need two EnableCalculation calls. Only the automatic restart
    // after an invalidation is held back; an explicit Calculate does not look at the count.
    void DisableCalculation() override { ++FDisableCount; }
    void EnableCalculation() override;
    bool GetAutoCalc() override { return FAutoCalc; }
    // After an error or an abort both this and GetCalculating answer false, so "not calculating"
    // does not mean that results exist.
    bool GetCalculated() override { return GetCalculationState() == csCalculated; }
    bool GetCalculating() override { return GetCalculationState() == csCalculating; }
    std::string GetDisplayName() override;
    // Hands out the live list, which the analysis owns, and takes no lock. Each PerformCalculation
    // empties it first, so it holds the messages of the latest run only.
    Rtl::TStrings* GetErrorList() override;
    void GetMacroReportCompatibility(bool& compatible, std::string& message) override;
    std::string GetNotes() override { return FNotes; }
    // True from the first successful DoPrepare until DoClear; an invalidation does not reset it.
    bool GetPrepared() override { return FPrepared; }
    std::string GetShortName() override { return FShortName; }
    void Initialize(Rtl::IInterface* setupInfo) override;
    // Switching it on calculates at once; switching it off leaves a running calculation alone.
    void SetAutoCalc(bool value) override;
    void SetNotes(const std::string& value) override;
    void SetShortName(const std::string& value) override;

    // IBaseAnalysis
    void WaitForCalculation(bool processMessages) override;
    TEMCalculationState GetCalculationState() override;
    // A second guard beside FGuard. This class creates and frees it but never locks it; the
    // pointer stays owned by the analysis.
    BaseRuntime::TRTL_MREWSync* GetDataGuard() override { return FDataGuard; }
    BaseRuntime::TRTL_MREWSync* GetGuard() override { return FGuard; }
    std::string GetInformation() override { return {}; }
    bool GetUseBackgroundCalculation() override { return FUseBackgroundCalculation.load(); }
    // Switching on starts a calculation only with automatic calculation on. Switching off stops
    // the thread without waiting, so it may still be running on return.
    void SetUseBackgroundCalculation(bool value) override;
    TInformationChangedEvent GetOnInformationChanged() override { return FOnInformationChanged; }
    // Acts only on a calculated analysis that is not being loaded; a running, failed or aborted
    // one is left as it is. The change is announced last, so without background calculation the
    // automatic recalculation is already over when listeners hear of it.
    void InvalidateCalculation() override;
    // Does the whole calculation on the calling thread, whether that is the main or the
    // calculation thread. Failures of the hooks do not come out as exceptions but as csError with
    // a message.
    void PerformCalculation() override;
    void Prepare() override;
    // There is one handler: a new one replaces the old, and an empty one switches the event off.
    void SetOnInformationChanged(TInformationChangedEvent handler) override { FOnInformationChanged = std::move(handler); }

    // IBaseAnalysisConversion, IBaseAnalysisTestAccess
    void SetCalculationState(TEMCalculationState value) override;
    // Stores the state without lock or announcement, so listeners do not learn of it and no hook
    // runs.
    void SetCalculatedForTest() override { FCalculationState.store(csCalculated); }

    // Persistent object
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void BeforeLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void AfterCreateObject() override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    std::string GetSummaryRoot() override { return "analysis"; }
    void SetName(const std::string& value) override;
    // Gives the short name. The description of the analysis's kind comes from its object class
    // instead, as GetDisplayName and ApplyDefaultName use it.
    std::string GetDescription() override { return FShortName; }

    // Calculation control beyond the interfaces.
    void RestartCalculation();
    // Starts a thread, or asks for one rerun if a thread is still set. Five calls during one run
    // lead to a single rerun.
    void ScheduleBackgroundCalculation();
    // The thread of the previous run must be gone, else this raises 7002. It starts nothing when
    // the state is calculating or calculated.
    void KickOffBackgroundCalculation();
    // Drops a queued rerun and turns an unfinished state into csAborted. Without wait, the thread
    // may go on after the return and stays in FCalcThread until its end is handled.
    void StopBackgroundCalculation(bool wait);
    // Passes the output through BeforeUseOutput, DoUseOutput and AfterUseOutput in that order.
    // Nothing is caught, so an exception in one of them skips the rest.
    void UseOutput(BaseModel::ICalcOutput* output);
    void InformationChanged();
    bool GetLoading() const { return FLoading; }
    bool GetRerunRequested() const { return FRerunRequested; }
    bool GetCalcPending() const { return FCalcPending; }
    std::int32_t GetDisableCount() const { return FDisableCount; }
    // The running thread (nil when none) and the one that ended last.
    Rtl::Intf<ISampleAnalysisCalcThread> GetCalcThread() { return FCalcThread; }
    // Set when a thread's end is handled, and nil again after StopBackgroundCalculation. Check for
    // nil before use.
    Rtl::Intf<ISampleAnalysisCalcThread> GetLastCalcThread() { return FLastCalcThread; }
    // The run-time terminate handler of the calculation thread (main thread).
    void HandleCalcThreadTerminated(Rtl::TObject* sender);

    // IBaseAnalysis is a virtual base, so a static_cast leads up to it but not back down; keep the
    // object pointer where the class is needed later.
    IBaseAnalysis* AsBaseAnalysis() { return static_cast<IBaseAnalysis*>(this); }

protected:
    // Hooks of the calculation (the base's do nothing).
    virtual void AfterCalculate() {}
    virtual void AfterUseOutput(BaseModel::ICalcOutput* output) {}
    // Goes through SetName, so an empty short name takes the default as well.
    virtual void ApplyDefaultName();
    // Called once the state is csCalculating and ReadyToCalculate has agreed, on the calculation
    // thread in background mode. An exception here skips DoCalculate and AfterCalculate.
    virtual void BeforeCalculate() {}
    virtual void BeforeUseOutput(BaseModel::ICalcOutput* output) {}
    // The actual work. An abort changes the state and asks the thread to end but does not cut this
    // method short, so a stop that waits lasts until it returns.
    virtual void DoCalculate() {}
    // Called with the state already csNotCalculated and before an automatic restart, so marks set
    // here are in place when the new calculation reads them.
    virtual void DoInvalidateCalculation() {}
    // Asked again at each calculation until it answers true, then not until the next DoClear.
    // False puts the analysis into csError.
    virtual bool DoPrepare() { return true; }
    virtual void DoUseOutput(BaseModel::ICalcOutput* output) {}
    // Called when the end of a thread is handled: FCalcThread is already nil and a queued rerun
    // has not started yet.
    virtual void NotifyCalcThreadTerminated() {}
    // Asked before each calculation, unlike DoPrepare. On false the text left in message goes to
    // the error list and the state becomes csError, so an override should fill it.
    virtual bool ReadyToCalculate(std::string& message);
    void DoClear(bool notify, bool deep) override;
    // The schema entry's short name, empty without an entry.
    std::string SchemaShortName();
    void AddError(const std::string& message);

private:
    // An invalidation happened while calculation was disabled. The EnableCalculation that brings
    // the count to zero uses it up.
    bool FCalcPending = false;
    // A flag and not a count: any number of requests during a run make one rerun. Stopping clears
    // it.
    bool FRerunRequested = false;
    // Disables not yet matched by an enable; above zero, an invalidation is noted in FCalcPending
    // instead of restarting.
    std::int32_t FDisableCount = 0;
    Rtl::Intf<ISampleAnalysisCalcThread> FLastCalcThread;
    bool FAutoCalc = false;
    TInformationChangedEvent FOnInformationChanged;
    // Written by the calculation thread and the main thread: one atomic byte.
    std::atomic<TEMCalculationState> FCalculationState{csNotCalculated};
    // Set from the start of a thread until its end is handled, so it can still name a thread whose
    // calculation is over. While it is set, new requests are queued.
    Rtl::Intf<ISampleAnalysisCalcThread> FCalcThread;
    BaseRuntime::TRTL_MREWSync* FDataGuard = nullptr;
    // Owned, and deleted in the destructor. Written under FGuard, because the calculation thread
    // adds messages too.
    Rtl::TStringList* FErrorList = nullptr;
    // Guards the error list and those state changes that depend on the old state. Some code reads
    // or stores the atomic state without it.
    BaseRuntime::TRTL_MREWSync* FGuard = nullptr;
    bool FIgnoreTemplateCC = false;
    std::string FNotes;
    bool FPrepared = false;
    std::string FShortName;
    // Atomic because the calculation thread reads it too, when its calculation fails.
    std::atomic<bool> FUseBackgroundCalculation{false};
    // Set between BeforeLoad and AfterLoad; it keeps InvalidateCalculation from acting on
    // half-loaded data.
    bool FLoading = false;
    // Set by the first BeforeDestruction, so the waiting stop runs once.
    bool FStopped = false;
};

// Runs one calculation for one analysis and ends; each further run gets a new thread object. Its
// owner creates it suspended, sets the terminate handler and the analysis, and then resumes it.
// Whatever way the run ends, it forgets the analysis.
class TSampleAnalysisCalcThread : public BaseRuntime::TQblDispatcherAwareThread,
                                  public virtual ISampleAnalysisCalcThread {
    TN_CLASS(TSampleAnalysisCalcThread, BaseRuntime::TQblDispatcherAwareThread, ISampleAnalysisCalcThread)
public:
    // Pass true for createSuspended when SetAnalysis follows: a thread already running could find
    // no analysis and end without calculating.
    TSampleAnalysisCalcThread(bool createSuspended, const std::string& threadName)
        : TQblDispatcherAwareThread(createSuspended, threadName) {}
    // Returns a counted reference made from the uncounted pointer, nil once the run is over.
    // Holding it on the calculation thread could make that thread destroy the analysis.
    Rtl::Intf<IBaseAnalysis> GetAnalysis() override;
    // Nil clears the link. The reference is not kept, so the caller must make sure the analysis
    // outlives the run.
    void SetAnalysis(Rtl::IInterface* analysis) override;

protected:
    // Calculates only if the analysis is still csNotCalculated, so an abort that came before the
    // start leaves nothing to do.
    void DoExecute() override;

private:
    // Not counted: the analysis owns the thread and stops it before it goes.
    std::atomic<IBaseAnalysis*> FAnalysis{nullptr};
};

// ---- Data-aware and subset analyses

class TDataAwareAnalysis : public TBaseAnalysis, public BaseModel::IExpDataAware, public virtual IDataAwareAnalysis {
    // Adds the binding to an experiment's data, which the layers above reach through ExpData and
    // Run. Both can give nil, so every use needs a test.
    TN_CLASS(TDataAwareAnalysis, TBaseAnalysis, BaseModel::IExpDataAware, IDataAwareAnalysis)
    TN_FORWARD_IINTERFACE(TBaseAnalysis)
public:
    void BeforeDestruction() override;
    Rtl::Intf<BaseModel::IExperimentDataSource> GetExpData() override { return FExpData; }
    void SetExpData(BaseModel::IExperimentDataSource* data) override;
    // The bare pointer, for use on the spot. It may be nil and does not keep the data alive;
    // GetExpData gives a counted reference.
    BaseModel::IExperimentDataSource* ExpData() const { return FExpData; }
    // Its own manager; an analysis not filed yet (new in a filed experiment) works through its experiment's.
    Rtl::Intf<BaseModel::IPersistenceMgr> GetPersistenceMgr() override;
    void Initialize(Rtl::IInterface* setupInfo) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    // The subset, acquisition, program and channel layers override this again. An override that
    // leaves out its inherited call cuts off the inputs of the layers below it.
    virtual void SetCalcInputs(BaseModel::ICalcInput* input);
    void InitUID();

protected:
    bool DoPrepare() override;
    bool ReadyToCalculate(std::string& message) override;
    virtual void ExpDataChanged();
    virtual void ExpDataChanging();
    // Does nothing here; TSampleAnalysis overrides it to follow changes of the sample information.
    virtual void HandleSampleInfoModified(Rtl::TObject* sender, IEMRoot* root, const std::string& propertyName,
                                          TModificationType type) {}
    // The run of the bound data (nil without data or run).
    Rtl::Intf<BaseModel::IBaseRun> Run();
    Rtl::Intf<BaseModel::IBaseRunProgramList> RunPrograms();

private:
    // A fixed, private target for the event. It hands on to the virtual method, so a derived class
    // changes the reaction without touching the subscription.
    void OnSampleInfoModified(Rtl::TObject* sender, IEMRoot* root, const std::string& propertyName,
                              TModificationType type) {
        HandleSampleInfoModified(sender, root, propertyName, type);
    }
    Rtl::Intf<IEMRoot> SampleInfoRoot();
    // Not counted, so the data must be unbound here before it is destroyed.
    BaseModel::IExperimentDataSource* FExpData = nullptr;
};

class TSubsetAnalysis : public TDataAwareAnalysis,
                        public BaseModel::IUseSubset,
                        public ICCAwareAnalysis,
                        public IReportSubsetAware,
                        public ISubsetAware,
                        public virtual ISubsetAnalysis {
    // Adds the sample subsets and the colour compensation. FSubset and FReportSubset are separate
    // selections: by default a change of the first invalidates the calculation, and the hook for
    // the second does nothing.
    TN_CLASS(TSubsetAnalysis, TDataAwareAnalysis, BaseModel::IUseSubset, ICCAwareAnalysis, IReportSubsetAware,
             ISubsetAware, ISubsetAnalysis)
    TN_FORWARD_IINTERFACE(TDataAwareAnalysis)
public:
    ~TSubsetAnalysis() override;
    void BeforeDestruction() override;

    bool IsSubsetUsed(BaseModel::ISampleSubset* subset) override;
    Rtl::Intf<BaseModel::IColorCompensation> GetCC() override { return FCC; }
    // Answers from its own field and not from the object, so an id can be known while GetCC still
    // gives nil.
    std::string GetCCID() override { return FCCID; }
    std::string GetCCName() override;
    std::string GetCCDesc();
    bool GetIsCCChannelEnabled(std::int32_t channel) override;
    // Depends on the object alone; a known id without its object counts as not enabled.
    bool GetIsCCCEnabled() override { return FCC.get() != nullptr; }
    Rtl::Intf<BaseModel::ISampleSubset> GetReportSubset() override { return FReportSubset; }
    Rtl::Intf<BaseModel::ISampleSubset> GetSubset() override { return FSubset; }
    void SetReportSubset(BaseModel::ISampleSubset* subset) override;
    void SetSubset(BaseModel::ISampleSubset* subset) override;
    void ApplyNewCC(BaseModel::IColorCompensation* cc) override;
    // The overloads differ only in the pointer type, so a bare nullptr is ambiguous; cast it to
    // the one meant.
    void ApplyNewCC(BaseModel::IExternalCC* external);
    void SelectCC(BaseModel::IColorCompensation* cc) override;
    void SetCC(BaseModel::IColorCompensation* cc);
    void SetCCID(const std::string& id);
    bool IsNewCC(BaseModel::IColorCompensation* cc);
    void CheckCCChange();

    void Initialize(Rtl::IInterface* setupInfo) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    bool CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    void SetCalcInputs(BaseModel::ICalcInput* input) override;

protected:
    void DoClear(bool notify, bool deep) override;
    bool DoPrepare() override;
    bool ReadyToCalculate(std::string& message) override;
    // Allows the change unless a derived class refuses it.
    virtual bool CanChangeCC() { return true; }
    virtual void DoCCChanged() {}
    // Does not invalidate, unlike DoSubsetChanged. A derived class whose results depend on the
    // report subset has to do so itself.
    virtual void DoReportSubsetChanged() {}
    virtual void DoSetCC(BaseModel::IColorCompensation* cc) {}
    virtual void DoSetCCPrim(BaseModel::IColorCompensation* cc) {}
    // Discards the result, which restarts the calculation if automatic calculation is on. An
    // override that neither calls this nor invalidates keeps results of the old subset.
    virtual void DoSubsetChanged() { InvalidateCalculation(); }
    virtual void HandleSubsetModified(Rtl::TObject* sender, IEMRoot* root, const std::string& propertyName,
                                      TModificationType type) {}
    bool SetSubsetPrim(BaseModel::ISampleSubset* subset);
    // Whether a template's channels are active channels of the run's detection format.
    bool IsTemplateChannelRatioValid(BaseModel::IChannelRatio* ratio, Rtl::TStrings* reasons);
    void SetCCPrim(BaseModel::IColorCompensation* cc);
    void LookupColorCompObj();

private:
    // Fixed entry for the subset's change event; the reaction belongs in HandleSubsetModified.
    void OnSubsetModified(Rtl::TObject* sender, IEMRoot* root, const std::string& propertyName, TModificationType type) {
        HandleSubsetModified(sender, root, propertyName, type);
    }
    BaseModel::TModificationEvent SubsetHandler();
    std::string ObjectClassName();
    Rtl::Intf<BaseModel::ISampleSubsetList> SubsetList();
    Rtl::Intf<BaseModel::IColorCompensationList> CCList();
    Rtl::Intf<BaseModel::IColorCompensation> FCC;
    std::string FCCID;
    // Counted references: a subset stays alive while it is selected here, even if its list drops
    // it.
    Rtl::Intf<BaseModel::ISampleSubset> FSubset;
    Rtl::Intf<BaseModel::ISampleSubset> FReportSubset;
};

// ---- Results and analysis samples

class TResult : public BaseModel::TEMRoot, public virtual IResult {
    // One result with its status, kept as two texts side by side: codes for programs and
    // descriptions for readers. AddStatusPrim takes a pair, so the two can grow together.
    TN_CLASS(TResult, BaseModel::TEMRoot, IResult)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    std::string GetStatus() override;
    std::string GetStatusCodes() override { return FStatusCodes; }
    std::string GetStatusDesc() override { return FStatusDesc; }
    void SetStatusCodes(const std::string& value, bool notify);
    void SetStatusDesc(const std::string& value, bool notify);
    // The announcing form. Use AddStatusPrim with notify false to add several entries without an
    // announcement for each.
    void AddStatus(const std::string& code, const std::string& desc) { AddStatusPrim(code, desc, true); }
    void AddStatusPrim(const std::string& code, const std::string& desc, bool notify);
    virtual void ClearCalculations();
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

protected:
    std::string FStatusCodes;
    std::string FStatusDesc;
};

class TResultList : public BaseModel::TEMList, public virtual IResultList {
    // A list of results that has a status of its own, besides the status each result carries.
    TN_CLASS(TResultList, BaseModel::TEMList, IResultList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    Rtl::Intf<IResult> GetResult(std::int32_t index) override;
    std::string GetStatus() override;
    void UpdateStatus() override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;

protected:
    void DoClear(bool notify, bool deep) override;
    std::string FStatus;
};

class TAnalysisSample : public TResult,
                        public virtual IAnalysisSample,
                        public IAnalysisSampleImpl,
                        public BaseModel::IEMOrderedSamplePosition,
                        public IEMSampleError,
                        public BaseModel::IEMComparable {
    // One sample as an analysis sees it: the link to the experiment's sample information, the
    // inclusion, an error text and the status inherited from TResult. Properties found in the
    // sample information are cached and must be dropped whenever that information changes.
    TN_CLASS(TAnalysisSample, TResult, IBaseAnalysisSample, IAnalysisSample, IAnalysisSampleImpl,
             BaseModel::IEMOrderedSamplePosition, BaseModel::IEMSamplePosition, IEMSampleError, BaseModel::IEMComparable)
    TN_FORWARD_IINTERFACE(TResult)
public:
    // What sample tables show of an analysis sample: its name, position text and inclusion.
    static const Rtl::TPropertyTable& PublishedProperties();
    ~TAnalysisSample() override;
    void Constructed() override;

    // IAnalysisSample, positions
    bool GetIsIncluded() override { return FIsIncluded; }
    std::int32_t GetPosition() override;
    void SetIsIncluded(bool value) override;
    std::int32_t GetBasePosition() override;
    std::string GetErrorMsg() override { return FErrorMsg; }
    // There is no separate error flag: the text decides. SetError with an empty text therefore
    // clears the error, just as ClearError does.
    bool GetHasError() override { return !FErrorMsg.empty(); }
    std::string GetName() override;
    std::string GetPosAsStr() override;
    std::string GetSampleTypeDesc() override;
    void ClearError() override { SetErrorMsg(std::string()); }
    void Initialize(BaseModel::IEMSample* sample, BaseModel::ISampleInfo* info) override;
    void Invalidate(bool notify) override;
    void SetError(const std::string& message) override { SetErrorMsg(message); }
    std::int32_t Order(BaseModel::TSampleListSortOrder sortOrder) override;
    // IAnalysisSampleImpl
    void ClearSampleProperties() override;
    void SetSampleInfo(BaseModel::ISampleInfo* info) override;
    // IEMComparable: positions in the order asked for.
    std::int16_t GetComparableCounts(const std::string& name) override { return 2; }
    void* GetComparisonMethod(const std::string& name, std::int16_t index) override;

    void SetErrorMsg(const std::string& message);
    void ClearStatus();
    Rtl::Intf<BaseModel::ISampleInfo> GetSampleInfo() { return FSampleInfo; }
    Rtl::Intf<BaseModel::IEMSample> GetSample() { return FSample; }
    Rtl::Intf<BaseModel::IProperty> GetSampleProperty(const std::string& name);

    void Assign(Rtl::TPersistent* source) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void BeforeApplyTemplate(IEMTemplate* aTemplate) override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    std::string GetSummaryRoot() override { return "AnalysisSample"; }

protected:
    void DoClear(bool notify, bool deep) override;
    // Drops the cached properties, since they belong to the former sample information. An override
    // has to keep this step or the sample goes on showing old values.
    virtual void DoSampleInfoChanged() { ClearSampleProperties(); }
    virtual void DoSampleInfoModified(IEMRoot* item, const std::string& propertyName, TModificationType type) {}
    virtual void DoSampleModified(const std::string& propertyName);
    // Fixed entry for the change event. It drops the sender and leaves the reaction to
    // DoSampleInfoModified.
    void HandleSampleInfoModified(Rtl::TObject* sender, IEMRoot* item, const std::string& propertyName,
                                  TModificationType type) {
        DoSampleInfoModified(item, propertyName, type);
    }

private:
    Rtl::Intf<BaseModel::IEMSample> FSample;
    std::string FErrorMsg;
    // A new sample takes part until it is excluded.
    bool FIsIncluded = true;
    Rtl::Intf<BaseModel::ISampleInfo> FSampleInfo;
    Rtl::Intf<BaseModel::IProperty> FNameProperty;
    Rtl::Intf<BaseModel::IProperty> FReplicateProperty;
    Rtl::Intf<BaseModel::IProperty> FPositionProperty;
    // A nil property cannot tell a lookup not yet made from one that found nothing; this flag can.
    bool FPropertiesLooked = false;
    // Starts at -1, which is no position, so it can be told apart from position 0.
    std::int32_t FStoredPosition = -1;
    void LookupProperties();
    bool SameInstanceOf(BaseModel::ISampleInfo* info);
};

// The samples of an analysis in list order, with a sorted index for finding one by its position.
// The index is not kept up with each change but marked stale, so a series of changes costs no more
// than one.
class TAnalysisSampleList : public TResultList, public virtual IAnalysisSampleList, public BaseModel::ISamplePosList {
    TN_CLASS(TAnalysisSampleList, TResultList, IAnalysisSampleList, BaseModel::ISamplePosList)
    TN_FORWARD_IINTERFACE(TResultList)
public:
    void AfterConstruction() override;
    Rtl::Intf<IAnalysisSample> GetSample(std::int32_t index) override;
    // Gives a list index, not a position. With positions 5, 2, 5 at indices 0, 1, 2 the position
    // index holds (2, 1) and (5, 0), so position 5 answers 0.
    std::int32_t IndexOfPosition(std::int32_t position) override;
    Rtl::Intf<BaseModel::IEMSamplePosition> GetPosItem(std::int32_t index) override;
    // Both the list and the position interface ask for a count; this one override serves them both
    // from the list.
    std::int32_t GetCount() override { return TResultList::GetCount(); }
    std::string GetSummaryRoot() override { return "AnalysisSamples"; }
    bool IndexStale() const { return FIndexStale; }
    // Every change of the items (also unannounced ones) makes the position index stale.
    std::int32_t Add(IEMRoot* item, bool notify = true) override;
    void Delete(std::int32_t index, bool notify = true) override;
    void Insert(std::int32_t index, IEMRoot* item) override;
    // Replacing an item leaves the count unchanged, so a stale index cannot be noticed by
    // comparing sizes; the flag has to be set.
    void SetItems(std::int32_t index, IEMRoot* item) override;

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;

private:
    std::int32_t HandleCompareSamples(const void* a, const void* b);
    // Position to list index: pairs sorted by position, one per position (the first in list order), searched by
    // halving, as the base library's integer hash answers but without its per-comparison calls.
    std::vector<std::pair<std::int32_t, std::int32_t>> FPositionIndex;
    // Starts true, because the index is empty until it is first built.
    bool FIndexStale = true;
};

// ---- Setup information and program selection

class TCoreAnlsSetupInfo : public BaseModel::TEMRoot, public virtual BaseModel::ICoreAnlsSetupInfo {
    // Collects what a new analysis needs and checks it before TBaseAnalysis::Initialize takes the
    // name from it. Descendants extend it through the hooks DoInitialized, DoConstructName and
    // DoIsValid.
    TN_CLASS(TCoreAnlsSetupInfo, BaseModel::TEMRoot, BaseModel::ICoreAnlsSetupInfo)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    void Constructed() override;
    std::string GetAnalysisName() override { return FAnalysisName; }
    // True at this level; the subset setup answers false, and with it the program and two-channel
    // setups.
    bool GetAutoCreate() override { return true; }
    Rtl::Intf<BaseModel::IExperimentDataSource> GetExpData() override { return FExpData; }
    bool GetWhenUsed() override { return false; }
    void SetAnalysisName(const std::string& value) override;
    void Initialize(BaseModel::IExperimentDataSource* data, BaseModel::IAnalysisType* analysisType,
                    BaseModel::ICoreAnalysisList* analyses) override;
    // Takes an experiment as a plain interface, and has no list of existing analyses, unlike the
    // overload above.
    void Initialize(Rtl::IInterface* experiment, BaseModel::IAnalysisType* analysisType) override;
    bool IsValid() override;
    // The form TBaseAnalysis::Initialize uses: on false it raises an exception that carries the
    // reasons.
    bool IsValid(std::string& reasons) override;
    void ConstructName();
    bool GetAutoName() const { return FAutoName; }
    Rtl::Intf<BaseModel::IAnalysisType> GetAnalysisType() { return FAnalysisType; }

protected:
    virtual std::string DoConstructName();
    virtual void DoInitialized() {}
    // Has no result of its own: an override objects by adding a text to reasons. It should call
    // the inherited method, or the checks of the lower layers are lost.
    virtual void DoIsValid(std::string& reasons);
    // Changes the text passed in, so several checks can each leave their reason in one string.
    static void AddReason(std::string& reasons, const std::string& message);
    // Counted here, unlike in the data-aware analysis: the setup keeps the data alive while it
    // exists.
    Rtl::Intf<BaseModel::IExperimentDataSource> FExpData;
    Rtl::Intf<BaseModel::IAnalysisType> FAnalysisType;
    std::string FAnalysisName;
    bool FAutoName = false;
    Rtl::Intf<BaseModel::ICoreAnalysisList> FAnalysisList;
};

// Adds the sample subset to the setup. As it needs a choice that may not be made yet,
// GetAutoCreate answers false.
class TSubsetSetupInfo : public TCoreAnlsSetupInfo, public virtual ISubsetSetupInfo {
    TN_CLASS(TSubsetSetupInfo, TCoreAnlsSetupInfo, ISubsetSetupInfo)
    TN_FORWARD_IINTERFACE(TCoreAnlsSetupInfo)
public:
    bool GetAutoCreate() override { return false; }
    Rtl::Intf<BaseModel::ISampleSubset> GetSubset() override { return FSubset; }
    // Keeps a counted reference to the subset, which stays alive as long as the setup holds it.
    void SetSubset(BaseModel::ISampleSubset* subset) override;
    void Assign(Rtl::TPersistent* source) override;

protected:
    std::string DoConstructName() override;
    void DoInitialized() override;
    void DoIsValid(std::string& reasons) override;
    Rtl::Intf<BaseModel::ISampleSubset> FSubset;
};

// Whether a run program suits an analysis class (program analyses register their class-level test here;
// a class without one, and without an ancestor with one, accepts no program).
void RegisterValidProgram(Rtl::TClass analysisClass, TValidProgramTest test);
// Afterwards the class follows its nearest registered ancestor again, or accepts no program if
// there is none.
void UnregisterValidProgram(Rtl::TClass analysisClass);
// The registered test of the class or its nearest registered ancestor; none answers false.
bool ClassAcceptsProgram(Rtl::TClass analysisClass, BaseModel::IEMRunProgram* program);

// Adds the run program to the subset setup. The number starts at -1, so a program that was never
// chosen can be told from program 0.
class TProgramSetupInfo : public TSubsetSetupInfo, public virtual IProgramSetupInfo {
    TN_CLASS(TProgramSetupInfo, TSubsetSetupInfo, IProgramSetupInfo)
    TN_FORWARD_IINTERFACE(TSubsetSetupInfo)
public:
    void Constructed() override;
    std::int32_t GetProgramNo() override { return FProgramNo; }
    // Stores the number as it comes, without a check or an announcement.
    void SetProgramNo(std::int32_t value) override { FProgramNo = value; }
    bool ValidProgram(BaseModel::IEMRunProgram* program) override;
    void Assign(Rtl::TPersistent* source) override;

protected:
    void DoIsValid(std::string& reasons) override;
    std::int32_t FProgramNo = -1;
};

// Adds two channel ratios to the program setup. Both are nil until they are set, so callers have
// to test them.
class TTwoChannelSetupInfo : public TProgramSetupInfo, public virtual ITwoChannelSetupInfo {
    TN_CLASS(TTwoChannelSetupInfo, TProgramSetupInfo, ITwoChannelSetupInfo)
    TN_FORWARD_IINTERFACE(TProgramSetupInfo)
public:
    void Constructed() override;
    Rtl::Intf<BaseModel::IChannelRatio> GetChannelOne() override { return FChannelOne; }
    Rtl::Intf<BaseModel::IChannelRatio> GetChannelTwo() override { return FChannelTwo; }

protected:
    void DoInitialized() override;
    void DoIsValid(std::string& reasons) override;
    // Virtual so that a derived setup can call its channels by the role they play there.
    virtual std::string ChannelOneDescription() { return "Channel One"; }
    virtual std::string ChannelTwoDescription() { return "Channel Two"; }
    Rtl::Intf<BaseModel::IChannelRatio> FChannelOne;
    Rtl::Intf<BaseModel::IChannelRatio> FChannelTwo;
};

class TProgramInfo : public BaseModel::TEMRoot,
                     public IProgramAwareImpl,
                     public IProgramAware,
                     public BaseModel::IExpDataAware {
    // Holds the selected run program and the program numbers of the bound data. TProgramAnalysis
    // and TSampleProgramAnalysis each own such a part through an interface, so program handling
    // sits in one place.
    TN_CLASS(TProgramInfo, BaseModel::TEMRoot, IProgramAwareImpl, IProgramAware, BaseModel::IExpDataAware)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    std::string GetProgramDesc() override;
    std::int32_t GetSelectedProgram() override { return FSelectedProgram; }
    void SetSelectedProgram(std::int32_t value) override;
    bool TemplateProgramValid(IProgramAware* aTemplate, const TValidProgramTest& validProgram,
                              Rtl::TStrings* reasons) override;
    // Counts the listed numbers; it says nothing about which numbers they are. Use
    // ProgramNumberToProgramIndex to go from a number to its place.
    std::int32_t GetProgramCount() override { return static_cast<std::int32_t>(FProgramNumbers.size()); }
    std::int32_t ProgramNumberToProgramIndex(std::int32_t number) override;
    // Writes the field alone, with no check or announcement, in contrast to the overridable path
    // through SetSelectedProgram.
    void SetFromData(std::int32_t number) override { FSelectedProgram = number; }
    Rtl::Intf<BaseModel::IExperimentDataSource> GetExpData() { return FExpData; }
    void SetExpData(BaseModel::IExperimentDataSource* data) override;

    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    BaseModel::IExperimentDataSource* FExpData = nullptr; // not counted: the experiment outlives it
    // A program number, not an index into FProgramNumbers; -1 while none is selected.
    std::int32_t FSelectedProgram = -1;
    std::vector<std::int32_t> FProgramNumbers;
};

// ---- The reference-experiment property

class TExtExpProperty : public BaseModel::TExpDataProperty, public IExtExpProperty {
    // A property whose value is the path of another experiment. The path is also its text form, so
    // editors that work on text need no special case.
    TN_CLASS(TExtExpProperty, BaseModel::TExpDataProperty, IExtExpProperty)
    TN_FORWARD_IINTERFACE(BaseModel::TExpDataProperty)
public:
    std::string GetExtExpPath() override { return FExtExpPath; }
    void SetExtExpPath(const std::string& value) override;
    std::string GetAsString() override { return FExtExpPath; }
    // Goes through SetExtExpPath, so a path entered as text is handled like one set directly.
    void SetAsString(const std::string& text) override { SetExtExpPath(text); }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    std::string FExtExpPath;
};

// ---- Acquisition-aware and program analyses

class TAcqAwareAnalysis : public TSubsetAnalysis, public virtual IAcqAwareAnalysis {
    // Adds the acquisition provider and, taken from there or from the data, the channel count and
    // the sample limit.
    TN_CLASS(TAcqAwareAnalysis, TSubsetAnalysis, IAcqAwareAnalysis)
    TN_FORWARD_IINTERFACE(TSubsetAnalysis)
public:
    void Constructed() override;
    Rtl::Intf<BaseModel::IAcquisitionProvider> GetAcquisitionProvider() override;
    std::int32_t GetChannelCount() override;
    // A second name for the virtual GetChannelCount; override that one and both follow.
    std::int32_t GetNumChannels() { return GetChannelCount(); }
    // Zero until it has been filled in, so zero does not mean that the experiment has no room for
    // samples.
    std::int32_t MaxPossibleSamples() const { return FMaxPossibleSamples; }
    // Another stored experiment by its folder path: from the root folder, else from the active user's home
    // folder; 7157 without a persistence manager, 7156 when neither holds it.
    Rtl::Intf<BaseModel::IEMExperiment> LoadExperiment(const std::string& name);
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SetCalcInputs(BaseModel::ICalcInput* input) override;

protected:
    void ExpDataChanged() override;
    void DoSetCC(BaseModel::IColorCompensation* cc) override;
    void DoSetCCPrim(BaseModel::IColorCompensation* cc) override;

private:
    Rtl::Intf<BaseModel::IAcquisitionProvider> FAcquisitionProvider;
    std::int32_t FMaxPossibleSamples = 0;
};

class TProgramAnalysis : public TAcqAwareAnalysis, public virtual IProgramAnalysis {
    // Adds the program selection to an analysis without a sample list. TSampleProgramAnalysis does
    // the same on top of the sample analysis, and neither derives from the other, so a change to
    // program handling usually belongs in both.
    TN_CLASS(TProgramAnalysis, TAcqAwareAnalysis, IProgramAnalysis)
    TN_FORWARD_IINTERFACE(TAcqAwareAnalysis)
public:
    void Constructed() override;
    Rtl::Intf<IProgramAware> GetProgramInfo() override { return FProgramInfo; }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    bool CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    std::string GetInformation() override;
    void Initialize(Rtl::IInterface* setupInfo) override;
    void SetCalcInputs(BaseModel::ICalcInput* input) override;
    // Whether the analysis class accepts the program: the test registered for the class or its nearest
    // ancestor (program analyses register one that accepts every program).
    virtual bool ValidProgram(BaseModel::IEMRunProgram* program);

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    bool ReadyToCalculate(std::string& message) override;
    void ExpDataChanged() override;
    // Separate from DoModified, so a derived class can react to a program change without sorting
    // through the other modifications.
    virtual void DoProgramChanged();

private:
    // Counted and held through the interface, so the part can be reached only by what
    // IProgramAware offers.
    Rtl::Intf<IProgramAware> FProgramInfo;
};

// ---- Sample analyses

class TSampleAnalysis : public TAcqAwareAnalysis, public virtual ISampleAnalysis, public ISampleAnalysisImpl {
    // Keeps one sample object per used position and passes calculated output on to them. The
    // derived classes shape it through hooks: which positions count, what a new sample gets, which
    // properties matter and what happens before and after output is used.
    TN_CLASS(TSampleAnalysis, TAcqAwareAnalysis, ISampleAnalysis, ISampleAnalysisImpl)
    TN_FORWARD_IINTERFACE(TAcqAwareAnalysis)
public:
    void Constructed() override;
    void BeforeDestruction() override;
    // ISampleAnalysis
    bool GetHasError() override;
    TTemplateEvent GetOnTemplateEvent() override { return FOnTemplateEvent; }
    // A list apart from GetSampleList, so what a report shows can differ from what is calculated.
    Rtl::Intf<IAnalysisSampleList> GetReportSampleList() override { return FReportSampleList; }
    std::string GetSampleClass() override;
    Rtl::Intf<IAnalysisSampleList> GetSampleList() override { return FSampleList; }
    void SetOnTemplateEvent(TTemplateEvent handler) override { FOnTemplateEvent = std::move(handler); }
    // ISampleAnalysisImpl
    std::string GetCCID() override { return TSubsetAnalysis::GetCCID(); }
    // Makes the plain accessor of the acquisition layer available through the interface.
    std::int32_t GetMaxPossibleSamples() override { return MaxPossibleSamples(); }
    // Answers that changing a sample's inclusion spoils the calculation. A derived class whose
    // results do not depend on inclusion can answer false.
    bool IncludeInvalidatesCalc() override { return true; }

    // The loading methods receive a version to tell older layouts apart, so a change to what is
    // streamed needs a higher number here.
    std::uint16_t GetClassVersion() override { return 2; }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void AfterApplyTemplate(IEMTemplate* aTemplate) override;
    void BeforeApplyTemplate(IEMTemplate* aTemplate) override;
    bool CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    std::string GetInformation() override;

    void UseOutputData(std::int32_t index, BaseModel::IBaseOutputData* data);
    void UpdateSampleList(bool notify);
    void DoTemplateEvent(TTemplateEventType type);

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    void DoCalculate() override;
    // Called by InvalidateCalculation before a restart, so old results are dealt with before new
    // ones can arrive.
    void DoInvalidateCalculation() override;
    void DoUseOutput(BaseModel::ICalcOutput* output) override;
    void HandleSampleInfoModified(Rtl::TObject* sender, IEMRoot* root, const std::string& propertyName,
                                  TModificationType type) override;
    void DoReportSubsetChanged() override;
    void DoSubsetChanged() override;
    void HandleSubsetModified(Rtl::TObject* sender, IEMRoot* root, const std::string& propertyName,
                              TModificationType type) override;

    // Lets a derived class finish a new sample; the channel analysis overrides it.
    virtual void AfterSampleCreation(IAnalysisSample* sample) {}
    virtual void AfterUseOutputData(std::int32_t k, IAnalysisSample* sample, std::int32_t index,
                                    BaseModel::IBaseOutputData* data) {}
    virtual void BeforeUseOutputData(std::int32_t k, IAnalysisSample* sample, std::int32_t index,
                                     BaseModel::IBaseOutputData* data) {}
    virtual void DoSampleIncludedChanged(IEMRoot* sample) {}
    virtual void DoSampleListChanged() {}
    virtual void DoSamplePropertyChanged(BaseModel::ISampleProperty* property, const std::string& propertyName,
                                         TModificationType type);
    virtual void DoSampleTemplateApplied() {}
    // Accepts every position. An override narrows the choice by position alone, since no sample is
    // passed.
    virtual bool IncludeSample(std::int32_t position) { return true; }
    virtual bool IsSamplePropertyUsed(BaseModel::ISampleProperty* property);

    // The sample information of a position (nil without experiment data).
    Rtl::Intf<BaseModel::ISampleInfo> SampleInfoAt(std::int32_t position);
    // A new analysis sample of the analysis's sample class, owned by the sample list.
    Rtl::Intf<IAnalysisSample> NewAnalysisSample();

private:
    void ApplySamplePropertyRule(IEMRoot* item, const std::string& propertyName, TModificationType type);
    Rtl::Intf<IAnalysisSampleList> FSampleList;
    Rtl::Intf<IAnalysisSampleList> FReportSampleList;
    TTemplateEvent FOnTemplateEvent;
};

class TSampleProgramAnalysis : public TSampleAnalysis, public virtual ISampleProgramAnalysis {
    // Joins the sample list and the program selection. It repeats the program part of
    // TProgramAnalysis because that class has no samples.
    TN_CLASS(TSampleProgramAnalysis, TSampleAnalysis, ISampleProgramAnalysis)
    TN_FORWARD_IINTERFACE(TSampleAnalysis)
public:
    void Constructed() override;
    Rtl::Intf<IProgramAware> GetProgramInfo() override { return FProgramInfo; }
    // Gives an empty text while no program part exists, so it can be called early.
    std::string GetProgramDesc() { return FProgramInfo ? FProgramInfo->GetProgramDesc() : std::string(); }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    bool CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    std::string GetInformation() override;
    void Initialize(Rtl::IInterface* setupInfo) override;
    void SetCalcInputs(BaseModel::ICalcInput* input) override;
    virtual bool ValidProgram(BaseModel::IEMRunProgram* program);

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    void ExpDataChanged() override;
    virtual void DoProgramChanged();

private:
    Rtl::Intf<IProgramAware> FProgramInfo;
};

// ---- Channel analyses

class TChannelAnalysis : public TSampleProgramAnalysis, public virtual IChannelAnalysis {
    // Adds the channel ratio that the samples are read through. The samples carry a current
    // channel of their own, so a new numerator has to be passed on to them as well as stored here.
    TN_CLASS(TChannelAnalysis, TSampleProgramAnalysis, IChannelAnalysis)
    TN_FORWARD_IINTERFACE(TSampleProgramAnalysis)
public:
    void Constructed() override;
    Rtl::Intf<BaseModel::IChannelRatio> GetChannelRatio() override { return FChannelRatio; }
    // Empty text without a ratio, so callers need no test of their own.
    std::string GetChannelRatioDesc() { return FChannelRatio ? FChannelRatio->AsString() : std::string(); }
    void SetNumeratorPrim(BaseModel::IChannel* channel);
    void SetDenominatorPrim(BaseModel::IChannel* channel);
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    bool CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    void Initialize(Rtl::IInterface* setupInfo) override;
    void SetCalcInputs(BaseModel::ICalcInput* input) override;
    // An older stream's "Numerator" text: a channel name of the detection format, else a whole number inside the
    // active channels; anything else (and no experiment data) gives -1.
    std::int32_t ResolveNumeratorText(const std::string& text);

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    bool ReadyToCalculate(std::string& message) override;
    void ExpDataChanged() override;
    // Overrides the sample hook because a new sample starts with channel -1 and needs the
    // analysis's channel.
    void AfterSampleCreation(IAnalysisSample* sample) override;
    void DoSampleListChanged() override;
    bool IsSamplePropertyUsed(BaseModel::ISampleProperty* property) override;
    virtual void DoDenominatorChanged();
    virtual void DoNumeratorChanged();

private:
    void MoveSamplesToNumerator();
    Rtl::Intf<BaseModel::IDetectionFormat> RunFormat();
    Rtl::Intf<BaseModel::IChannelRatio> FChannelRatio;
};

class TChannelAnalysisSample : public TAnalysisSample, public virtual IChannelAnalysisSample {
    // An analysis sample that looks at one channel at a time. The property cache inherited from
    // TAnalysisSample holds values for that channel, so changing the channel drops it.
    TN_CLASS(TChannelAnalysisSample, TAnalysisSample, IChannelAnalysisSample)
    TN_FORWARD_IINTERFACE(TAnalysisSample)
public:
    Rtl::Intf<BaseModel::IProperty> GetSampleChannelProperty(const std::string& name) override;
    // The form that is not silent; SetCurrentChannelPrim with silent true is there for changes
    // made in bulk or while loading.
    void SetCurrentChannel(std::int32_t index) override { SetCurrentChannelPrim(index, false); }
    void SetCurrentChannelPrim(std::int32_t index, bool silent) override;
    std::int32_t GetCurrentChannel() const { return FCurrentChannel; }
    void Assign(Rtl::TPersistent* source) override;

protected:
    void DoClear(bool notify, bool deep) override;
    // Properties cached for the former channel no longer fit. An override must still clear them.
    virtual void DoChannelChanged() { ClearSampleProperties(); }

private:
    // Starts at -1, no channel, as channel 0 is a real one.
    std::int32_t FCurrentChannel = -1;
};

// ---- Filter controllers and socket information

class TBaseFilterController : public Rtl::TInterfacedObject,
                              public virtual IAnalysisFilterController,
                              public BaseModel::ISampleColorAware {
    // Decides which samples a view shows and in which colours, for one analysis at a time. Derived
    // controllers supply the rule in FilterIncludesSamplePrim and follow the analysis through
    // HandleAnalysisModifications.
    TN_CLASS(TBaseFilterController, Rtl::TInterfacedObject, BaseModel::ISampleDecorationAware,
             BaseModel::ISampleColorAware, IAnalysisFilterController)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TBaseFilterController();
    // Never raises: an analysis still set is reported to the error handler and unsubscribed.
    ~TBaseFilterController() override;

    std::int32_t GetCount() override;
    std::int32_t GetSampleColor(std::int32_t index) override;
    std::int32_t GetSampleColorByPosition(std::int32_t position) override;
    // The index is ignored: samples differ by colour only, with one line style, one width and no
    // point marks, unless a derived controller overrides this.
    std::int32_t GetLineStyle(std::int32_t index) override { return 0; }
    std::int32_t GetLineWidth(std::int32_t index) override { return 1; }
    std::int32_t GetPointStyle(std::int32_t index) override { return BaseModel::psNothing; }
    bool FilterIncludesSample(std::int32_t index, std::int32_t position) override;
    // Gives a counted reference although the controller holds none, so a caller can keep the
    // analysis alive for as long as it needs it.
    Rtl::Intf<IDataAwareAnalysis> GetAnalysis() override { return Rtl::Intf<IDataAwareAnalysis>(FAnalysis); }
    Rtl::TStrings* GetCaptions() override;
    // Returns a copy; changing it has no effect on the filter.
    std::vector<bool> GetCheckedValues() override { return FCheckedValues; }
    std::vector<std::int32_t> GetColors() override;
    std::string GetDescription() override;
    Rtl::TNotifyEvent GetOnFilterChange() override { return FOnFilterChange; }
    bool IsSampleSelected(BaseModel::IEMSample* sample) override { return true; }
    bool RefreshWhenModified(Rtl::TObject* sender, IEMRoot* item, const std::string& propertyName,
                             TModificationType type) override;
    // Pass nil before the analysis is destroyed, because the controller does not keep it alive.
    void SetAnalysis(IDataAwareAnalysis* analysis) override;
    void SetOnFilterChange(Rtl::TNotifyEvent handler) override { FOnFilterChange = std::move(handler); }

    Rtl::Intf<IAnalysisSample> AnalysisSampleAtPosition(std::int32_t position);
    Rtl::Intf<BaseModel::ISampleInfo> GetSampleInfo(std::int32_t index);

protected:
    virtual void AnalysisChanging();
    virtual void AnalysisChanged();
    // Lets every sample through; this is the place for a derived rule, behind the public
    // FilterIncludesSample.
    virtual bool FilterIncludesSamplePrim(std::int32_t index, std::int32_t position) { return true; }
    virtual void HandleAnalysisModifications(Rtl::TObject* sender, IEMRoot* item, const std::string& propertyName,
                                             TModificationType type) {}
    virtual void doFilterChange();
    // Replaces the values and tells no one; the derived class calls doFilterChange when the views
    // should follow.
    void SetCheckedValues(std::vector<bool> values) { FCheckedValues = std::move(values); }
    IDataAwareAnalysis* FAnalysis = nullptr; // not counted: the owner clears it before the analysis goes

private:
    // Fixed entry for the analysis's change event; it calls the virtual handler, so the
    // subscription stays the same for every controller.
    void OnAnalysisModified(Rtl::TObject* sender, IEMRoot* item, const std::string& propertyName,
                            TModificationType type) {
        HandleAnalysisModifications(sender, item, propertyName, type);
    }
    BaseModel::TModificationEvent AnalysisHandler();
    Rtl::Intf<IAnalysisSampleList> SampleListOfAnalysis();
    Rtl::TStringList* FCaptions = nullptr;
    std::vector<bool> FCheckedValues;
    std::vector<std::int32_t> FColors;
    Rtl::TNotifyEvent FOnFilterChange;
};

// The per-position entry class of a socket list: makes the entry of one analysis sample.
using TAnalysisInfoClass = Rtl::Intf<BaseModel::ISocketInfo> (*)(IAnalysisSample* sample,
                                                                 IAnalysisFilterController* controller);

// Base of the entries shown for one position. It has no items itself, so GetCount is 0 and
// GetSocketItems gives nil; a descendant must override both together.
class TAnalysisInfo : public Rtl::TInterfacedObject, public BaseModel::ISocketInfo {
    TN_CLASS(TAnalysisInfo, Rtl::TInterfacedObject, BaseModel::ISocketInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Keeps the controller only. A descendant that needs the sample has to store it itself.
    TAnalysisInfo(IAnalysisSample* sample, IAnalysisFilterController* controller) : FController(controller) {}
    std::int32_t GetCount() override { return 0; }
    Rtl::Intf<BaseModel::ISocketInfoItem> GetSocketItems(std::int32_t index) override { return nullptr; }
    // The colour of an entry's item: the controller's sample colour for the first item, else no colour.
    std::int32_t calcColor(std::int32_t itemIndex, std::int32_t position);
    // The entry class of T (a descendant whose constructor takes the sample and the controller).
    template <class T>
    static Rtl::Intf<BaseModel::ISocketInfo> Create(IAnalysisSample* sample, IAnalysisFilterController* controller) {
        // The address of this function for a given T fits TAnalysisInfoClass. T must derive from
        // ISocketInfo and have a constructor taking sample and controller, or it does not compile.
        return Rtl::Intf<BaseModel::ISocketInfo>(static_cast<BaseModel::ISocketInfo*>(Rtl::New<T>(sample, controller)));
    }

protected:
    // Counted, so an entry still in use keeps its controller alive even after the list has been
    // given another one.
    Rtl::Intf<IAnalysisFilterController> FController;
};

// One line of an entry: a name, a value and a colour, all fixed as texts when it is made. It does
// not follow the sample; only the value can be replaced later.
class TAnalysisInfoItem : public Rtl::TInterfacedObject, public BaseModel::ISocketInfoItem {
    TN_CLASS(TAnalysisInfoItem, Rtl::TInterfacedObject, BaseModel::ISocketInfoItem)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TAnalysisInfoItem(std::string name, std::string value, std::int32_t color)
        : FColor(color), FName(std::move(name)), FValue(std::move(value)) {}
    std::int32_t GetColor() override { return FColor; }
    std::string GetName() override { return FName; }
    std::string GetValue() override { return FValue; }
    void SetValue(const std::string& value) override { FValue = value; }

private:
    std::int32_t FColor;
    std::string FName;
    std::string FValue;
};

// An entry made from a position alone, with one item and no need for an analysis sample or a
// controller.
class TDefaultInfo : public Rtl::TInterfacedObject, public BaseModel::ISocketInfo {
    TN_CLASS(TDefaultInfo, Rtl::TInterfacedObject, BaseModel::ISocketInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TDefaultInfo(std::int32_t position) : FPosition(position) {}
    std::int32_t GetCount() override { return 1; }
    Rtl::Intf<BaseModel::ISocketInfoItem> GetSocketItems(std::int32_t index) override;

private:
    std::int32_t FPosition;
};

// Supplies the entries of the positions to a view. It keeps the sample list and the controller
// alive, makes entries through the function that GetAnalysisInfoClass names, and leaves the change
// listeners to a separate object.
class TAnalysisInfoList : public Rtl::TInterfacedObject, public virtual IAnlsSocketInfoList {
    TN_CLASS(TAnalysisInfoList, Rtl::TInterfacedObject, BaseModel::ISocketInfoList, IAnlsSocketInfoList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TAnalysisInfoList(IAnalysisSampleList* sampleList);
    std::int32_t GetCount() override;
    Rtl::Intf<BaseModel::ISocketInfo> GetSocketInfoItems(std::int32_t position) override;
    // Uses FListeners without a test, so it must be there from construction on.
    void AddChgListener(Rtl::IInterface* listener) override { FListeners->AddChgListener(listener); }
    void RemoveChgListener(Rtl::IInterface* listener) override { FListeners->RemoveChgListener(listener); }
    Rtl::Intf<IAnalysisFilterController> GetController() override { return FController; }
    // Swaps the controller and does not inform the listeners. Entries handed out earlier keep the
    // controller they were made with.
    void SetController(IAnalysisFilterController* controller) override { FController = controller; }
    Rtl::Intf<BaseModel::ISocketInfoListListeners> GetListeners() { return FListeners; }

protected:
    // The point where a derived list chooses its kind of entry, usually TAnalysisInfo::Create of
    // its own class.
    virtual TAnalysisInfoClass GetAnalysisInfoClass();

private:
    Rtl::Intf<BaseModel::ISocketInfoListListeners> FListeners;
    Rtl::Intf<IAnalysisFilterController> FController;
    Rtl::Intf<IAnalysisSampleList> FSampleList;
};

} // namespace AnalysisModel

// ---- Threaded channel analysis
namespace AnalysisModel {
// Raised by clearing and by invalidation, lowered only through SetIsDirty; derived melting analyses read it in
// their calculation (possibly in the calculation thread) to know whether their calculator must run again. Not
// streamed.
class TEMThreadedAnalysis : public TChannelAnalysis, public virtual IEMThreadedAnalysis {
    // Adds the dirty mark to the channel analysis. The mark is apart from the calculation state: a
    // new run can be due while the calculator's own results still hold.
    TN_CLASS(TEMThreadedAnalysis, TChannelAnalysis, IEMThreadedAnalysis)
    TN_FORWARD_IINTERFACE(TChannelAnalysis)
public:
    bool GetIsDirty() override;
    void SetIsDirty(bool value) override;
    // Whether channel ratios stored under this class version must be converted; none here.
    virtual bool ConvertRatios(std::uint16_t version) { return false; }

protected:
    void DoClear(bool notify, bool deep) override;
    // InvalidateCalculation calls this before it restarts, so the mark is up by the time a new
    // thread can read it.
    void DoInvalidateCalculation() override;

private:
    bool FIsDirty = false;
};
} // namespace AnalysisModel
